// What the text form's reader says of a part it refuses, read into a clean host.
#pragma once
#include <string>

#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

// The reader's message, or "read" when it takes the part.
inline std::string refusal(const std::string& text) {
  zjhost::testing::reset();
  try {
    zjhost::text_form::read(text);
  } catch (const zjhost::text_form::Error& e) {
    return e.what();
  }
  return "read";
}
