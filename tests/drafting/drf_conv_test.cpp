// Drawing-view names of V11-era drawings and the inheritance of dimensions from
// sketch dimensions that no longer match them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// A drawing "SH1" with `links` links to its view "view"; a second view "other"
// named `other_name`.
PartBuilder drawing_part(int links, const std::string& other_name) {
  PartBuilder b;
  b.workPart().version(27);
  b.entity(RM_TYPE_VIEW).as("view").name("OLD");
  b.entity(RM_TYPE_VIEW).as("other");
  if (!other_name.empty()) b.name(other_name);
  b.entity(RM_TYPE_DRAWING).as("drawing").name("SH1");
  // Three links give the targets "view", "other", "other", so the first record alone leads to
  // "view". The two types rtc(178) and rtc(179) form the link.
  for (int i = 0; i < links; ++i) b.link(rtc(178), rtc(179), i == 0 ? "view" : "other");
  b.build();
  // The builder is handed back after build() because the tests look up the tags by label through
  // it.
  return b;
}

TEST(DrfConvFixDrawingViewNames, KeepsTheFirstLinkAndNamesTheView) {
  struct Case {
    const char* what;
    int links;
    std::string other_before;
    std::string view_after, other_after;
    std::size_t records_after;
  };
  // The view of the first link is named after the drawing with "@0" added, here "SH1@0". If
  // another view holds that name, the other one gives way and gets a "1" at its end, "SH1@01". A
  // drawing with a single link is left alone, so "OLD" stays even though it does not fit the
  // pattern.
  const Case cases[] = {
      {"three links", 3, "", "SH1@0", "", 1},
      {"the name held by another view", 2, "SH1@0", "SH1@0", "SH1@01", 1},
      {"one link: nothing", 1, "SH1@0", "OLD", "SH1@0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b = drawing_part(c.links, c.other_before);

    DRF_CONV_fix_drawing_view_names(b.tag("drawing"));

    const std::vector<tag_t> links = zjhost::testing::simple_tags(b.tag("drawing"), rtc(178));
    // This has to be an ASSERT, since links[0] is read right after it.
    ASSERT_EQ(links.size(), c.records_after);
    EXPECT_EQ(links[0], b.tag("view"));
    EXPECT_EQ(name_of(b.tag("view")), c.view_after);
    EXPECT_EQ(name_of(b.tag("other")), c.other_after);
  }
}

TEST(DrfConvFixDrawingViewNames, ViewAlreadyNamedKeepsItsName) {
  zjhost::testing::reset();
  // Two links are needed here, as with one the step would do nothing and the test would prove
  // nothing. The view must not count as a clash with itself, which would change its name.
  PartBuilder b = drawing_part(2, "");
  Orv::OM::UserObjectName::Set(b.tag("view"), "SH1@0");

  DRF_CONV_fix_drawing_view_names(b.tag("drawing"));

  EXPECT_EQ(name_of(b.tag("view")), "SH1@0");
  EXPECT_EQ(name_of(b.tag("other")), "");
}

TEST(DrfConvFixDrawingViewNames, HostErrorsReachTheCaller) {
  tag_t drawing = NULL_TAG;
  // The set-up lambda writes the tag that the step lambda reads, so a set-up that runs again gives
  // the step the drawing of the new part.
  drafting_test::sweep_host_errors([&] { drawing = drawing_part(3, "SH1@0").tag("drawing"); },
                                   [&] { DRF_CONV_fix_drawing_view_names(drawing); });
}

// A dimension with associativities to `objects` (labels) inheriting from a sketch
// dimension with associativities to `sketch_objects`.
struct Inheritance {
  std::vector<std::string> objects, sketch_objects;
  // When false, the dimension is still marked as inherited but has NULL_TAG as its source.
  bool with_sketch = true;
};

PartBuilder inheritance_part(const Inheritance& in) {
  PartBuilder b;
  b.workPart().version(29);
  b.entity(2).as("a");
  b.entity(2).as("b");
  b.entity(RM_TYPE_DIMENSION).as("sketch");
  // link() belongs to the entity added last, so these links must come before the entity "dim" is
  // added.
  for (const std::string& o : in.sketch_objects) b.link(rtc(38), rtc(39), o);
  b.entity(RM_TYPE_DIMENSION).as("dim");
  for (const std::string& o : in.objects) b.link(rtc(38), rtc(39), o);
  b.build();
  // The inheritance is set after build(), once both dimensions can be looked up by label.
  zjhost::annot::set_inherited(b.tag("dim"), in.with_sketch ? b.tag("sketch") : NULL_TAG);
  return b;
}

TEST(DrfConvConvertToV12, BreaksInheritanceThatNoLongerMatches) {
  struct Case {
    const char* what;
    Inheritance in;
    bool broken;
  };
  // The order of two objects does not matter, but both must be found: {a, b} fits {b, a}, while
  // {a, a} leaves b without a partner. Equal counts are not enough when they are zero, so a sketch
  // dimension without associativities loses the link too.
  const Case cases[] = {
      {"one object, the same", {{"a"}, {"a"}}, false},
      {"one object, another", {{"a"}, {"b"}}, true},
      {"two objects pairwise", {{"a", "b"}, {"a", "b"}}, false},
      {"two objects crosswise", {{"a", "b"}, {"b", "a"}}, false},
      {"two objects, one differs", {{"a", "b"}, {"a", "a"}}, true},
      {"counts differ", {{"a", "b"}, {"a"}}, true},
      {"sketch dimension without associativities", {{}, {}}, true},
      {"inherited without a sketch dimension", {{"a"}, {}, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b = inheritance_part(c.in);
    const tag_t dim = b.tag("dim");

    DRF_CONV_convert_to_v12(29);

    EXPECT_EQ(ANN_INH_is_inherited(dim) != 0, !c.broken);
    const std::string line = "DRF_CONV_convert_to_v12, breaking sketch dim link of " + std::to_string(dim) + "\n";
    // The whole log is compared, so a second message or one for the sketch dimension would fail
    // the test as well.
    EXPECT_EQ(zjhost::system_log(), c.broken ? line : "");
  }
}

TEST(DrfConvConvertToV12, NothingFromVersion30OnOrForDimensionsNotInherited) {
  zjhost::testing::reset();
  // The objects differ, so this link is one that the step breaks. That it survives the call with
  // 30 is therefore due to the version passed in, not to a match; the part itself is built as
  // version 29 for both calls.
  PartBuilder b = inheritance_part({{"a"}, {"b"}});
  DRF_CONV_convert_to_v12(30);
  EXPECT_TRUE(ANN_INH_is_inherited(b.tag("dim")));
  // The sketch dimension itself is not inherited and is left alone.
  DRF_CONV_convert_to_v12(29);
  EXPECT_FALSE(ANN_INH_is_inherited(b.tag("dim")));
  EXPECT_EQ(zjhost::system_log(),
            "DRF_CONV_convert_to_v12, breaking sketch dim link of " + std::to_string(b.tag("dim")) + "\n");
}

TEST(DrfConvConvertToV12, HostErrorsReachTheCaller) {
  // The crosswise pair makes the step compare two objects in swapped order, and the link is kept
  // at the end.
  drafting_test::sweep_host_errors([] { inheritance_part({{"a", "b"}, {"b", "a"}}); },
                                   [] { DRF_CONV_convert_to_v12(29); });
}

}  // namespace
