// Basic types shared by every family of host services.
#pragma once
#include <cstdint>

// Identifier of a host object or record-manager entity; 0 is the null tag.
using tag_t = std::uint32_t;
constexpr tag_t NULL_TAG = 0;

// Old routines pass logicals as ints.
using logical = bool;

// Host services are visible to the plug-in and to the test programs.
#define ZJHOST_API __attribute__((visibility("default")))

// The host's name specification (file names, object names): a length, then that many
// characters, not terminated. Passed by value or by address.
constexpr int FSPEC_MAX_CHARS = 256;
struct FSPEC {
  int length = 0;
  char text[FSPEC_MAX_CHARS] = {};
};
