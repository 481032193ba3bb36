// Drawing names of old parts in upper case, "_FX" appended when the name is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Builds a work part with one drawing per name ("" for an unnamed drawing).
std::vector<tag_t> drawings(const std::vector<std::string>& names) {
  PartBuilder b;
  b.workPart().version(20);
  std::vector<tag_t> out;
  for (const std::string& n : names) {
    b.entity(RM_TYPE_DRAWING);
    if (!n.empty()) b.name(n);
    // The tags are collected in the order of names, so the entry at index i belongs to names[i];
    // the tests below compare by that position.
    out.push_back(b.last());
  }
  b.build();
  return out;
}

std::vector<std::string> names_of(const std::vector<tag_t>& tags) {
  std::vector<std::string> out;
  for (tag_t t : tags) out.push_back(Orv::OM::UserObjectName::Get(t));
  return out;
}

TEST(DrawingNamesToUpper, NamesGoUpperCaseWithTheSuffixOnAClash) {
  struct Case {
    const char* what;
    std::vector<std::string> before, after;
  };
  // The drawing that already holds the upper-case name keeps it, whatever the order: "sh1" gets
  // the suffix both before and after "SH1". With "a" twice and no "A", the first becomes "A" and
  // the second then finds that name taken, which gives "A_FX".
  const Case cases[] = {
      {"sh1 beside SH1", {"sh1", "SH1"}, {"SH1_FX", "SH1"}},
      {"SH1 before sh1", {"SH1", "sh1"}, {"SH1", "SH1_FX"}},
      // The suffixed name is not looked up: both drawings "a" become "A_FX".
      {"a, a and A", {"a", "a", "A"}, {"A_FX", "A_FX", "A"}},
      {"two a alone", {"a", "a"}, {"A", "A_FX"}},
      {"unnamed", {"", "Sheet 2"}, {"", "SHEET 2"}},
      {"multibyte letters", {"plan \xC3\xA9t\xC3\xA9 \xD0\xB4", "\xE6\x97\xA5x"},
       {"PLAN \xC3\x89T\xC3\x89 \xD0\x94", "\xE6\x97\xA5X"}},
      {"bytes of no character kept", {"a\xFF" "b"}, {"A\xFF" "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    std::vector<tag_t> d = drawings(c.before);

    drawing_names_to_upper();

    EXPECT_EQ(names_of(d), c.after);
  }
}

TEST(DrawingNamesToUpper, NameAlreadyUpperCaseIsNotWritten) {
  zjhost::testing::reset();
  std::vector<tag_t> d = drawings({"SHEET1", "sheet2"});

  drawing_names_to_upper();

  // Writing "SHEET1" over "SHEET1" would leave the names the same, so the journal has to show that
  // the single write went to d[1].
  const std::vector<zjhost::Call> sets = zjhost::journal().calls_of("Orv::Attr::UserName::Set");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].args.at(0), std::to_string(d[1]));
  EXPECT_EQ(names_of(d), (std::vector<std::string>{"SHEET1", "SHEET2"}));
}

TEST(DrawingNamesToUpper, DrawingsOfOtherPartsAndOtherTypesDoNotClash) {
  zjhost::testing::reset();
  // This builder does not call workPart(), so its drawing "SH1" lies in a part other than the work
  // part. The view "SH1" below is in the work part but of another type; neither may cost "sh1" its
  // plain upper-case name.
  PartBuilder other;
  other.entity(RM_TYPE_DRAWING).name("SH1");
  other.build();
  PartBuilder b;
  b.workPart().version(20);
  b.entity(RM_TYPE_VIEW).name("SH1");
  b.entity(RM_TYPE_DRAWING).as("d").name("sh1");
  b.build();

  drawing_names_to_upper();

  EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("d")), "SH1");
}

TEST(DrawingNamesToUpper, HostErrorsReachTheCaller) {
  // "sh1" runs into "SH1" while "b" is free to become "B", so the sweep covers a clash and a plain
  // renaming.
  drafting_test::sweep_host_errors([] { drawings({"sh1", "SH1", "b"}); }, [] { drawing_names_to_upper(); });
}

}  // namespace
