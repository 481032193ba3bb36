// Reals in the text form: a real that is no finite number is never written (JSON has no
// text for it and the reader refuses what would stand in its place).
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

TEST(TextFormReals, ARealThatIsNoFiniteNumberFailsTheWrite) {
  struct Case {
    double value;
    const char* shown;  // null: written and read back as it stands
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{std::numeric_limits<double>::quiet_NaN(), "nan"}, Case{inf, "inf"},
                        Case{-inf, "-inf"}, Case{DBL_MAX, nullptr}, Case{-DBL_MAX, nullptr}}) {
    zjhost::reset_all();
    const tag_t part = zjhost::text_form::read(R"({"version": 48, "entities": []})");
    Orv::Cam::Ncm* set = Orv::Cam::NcmFactory::Create(part);
    set->SetReal(6105, c.value);
    if (c.shown == nullptr) {
      const std::string text = zjhost::text_form::write(part);
      zjhost::reset_all();
      EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text) << c.value;
      continue;
    }
    try {
      zjhost::text_form::write(part);
      ADD_FAILURE() << "written: " << c.shown;
    } catch (const zjhost::text_form::Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(std::string("a real that is no finite number cannot be written: ") + c.shown + " in "),
                std::string::npos)
          << what;
      EXPECT_NE(what.find("6105"), std::string::npos) << what;
    }
  }
}

}  // namespace
