// Lights of modeling views: default lights for views without lights whose old
// orientation is turned, found by name for the next view, shininess and two-sided
// lighting repaired, the light list emptied on every way out; the exported helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/views.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;

// The names follow the order in which light_links yields the links, so comparing the result with a
// vector checks the order of the lights as well as which ones are there.
std::vector<std::string> light_names(tag_t view) {
  std::vector<std::string> out;
  for (tag_t l : zjhost::views::light_links(view)) out.push_back(Orv::OM::UserObjectName::Get(l));
  return out;
}

// A result of 1 means the light was found. The check is an EXPECT, so a missing light is reported
// by name and the caller's field checks still run, on whatever the struct then holds.
SH_light_t read_light(const char* name) {
  SH_light_t light;
  unsigned tag = 0;
  EXPECT_EQ(HWLIT_conv_find_light_by_name(const_cast<char*>(name), &tag, &light), 1) << name;
  return light;
}

TEST(HwlitConversion, ModelingViewsGetDefaultLightsOnceAndTheRepairs) {
  zjhost::reset_all();
  PartBuilder b;
  b.workPart().version(29);
  b.entity(60, 7).as("first");
  b.entity(60, 7).as("second");
  b.entity(60, 7).as("lit");
  b.entity(60, 10).as("drawing");
  b.entity(182, 0).as("own").name("Own light");
  b.build();
  zjhost::views::settings(b.tag("first")).shininess = -1.0;
  zjhost::views::settings(b.tag("second")).shininess = 0.5;
  zjhost::views::settings(b.tag("lit")).shininess = -1.0;
  zjhost::views::settings(b.tag("drawing")).shininess = -1.0;
  const double own_doubles[10] = {0.5, 1, 1, 1, 0, 0, 1, 0, 0, 0};
  const int ints[3] = {1, 256, 4};
  const double cone[3] = {60, 5, 2};
  const tag_t own = ES_create_light_source(NULL_TAG, UString("Own light"), 1, 1, own_doubles, ints, 1.0, 0, cone);
  // This link, made before the run, is what sets "lit" apart: it must end with its own light
  // alone, yet its shininess and two-sided lighting are repaired like those of the other modeling
  // views.
  ES_link_light_source(b.tag("lit"), own);
  // The angles are radians. A turn by a about Y has the third column (sin a, 0, cos a), which for
  // 90 degrees is (1, 0, 0), the direction expected of the distant light below.
  zjhost::views::set_old_light_angles(0.0, 1.5707963267948966, 0.0);  // 90 degrees about Y

  HWLIT_convert_lights();

  EXPECT_EQ(light_names(b.tag("first")), (std::vector<std::string>{"Hw Distant", "Hw Ambient"}));
  EXPECT_EQ(light_names(b.tag("second")), (std::vector<std::string>{"Hw Distant", "Hw Ambient"}));
  // This compares tags, because two separate sets of lights with the same names would still pass
  // the two name checks above.
  EXPECT_EQ(zjhost::views::light_links(b.tag("first")), zjhost::views::light_links(b.tag("second")));  // found, not made twice
  EXPECT_EQ(light_names(b.tag("lit")), (std::vector<std::string>{"Own light"}));
  EXPECT_TRUE(zjhost::views::light_links(b.tag("drawing")).empty());

  const SH_light_t distant = read_light("Hw Distant");
  EXPECT_EQ(distant.type, 1);
  // The converted distant light is off, although HWLIT_conv_light_initialize gives on = 1 for the
  // same type, as the last test here checks.
  EXPECT_EQ(distant.on, 0);
  EXPECT_EQ(distant.intensity, 1.0);
  // The tolerance is needed because the cosine of the rounded angle is about 6e-17 and not exactly
  // 0.
  EXPECT_NEAR(distant.direction[0], 1.0, 1e-12);  // third column of the rotation about Y
  EXPECT_NEAR(distant.direction[1], 0.0, 1e-12);
  EXPECT_NEAR(distant.direction[2], 0.0, 1e-12);
  const SH_light_t ambient = read_light("Hw Ambient");
  EXPECT_EQ(ambient.type, 0);
  EXPECT_EQ(ambient.intensity, 0.2);
  // The ambient light is not turned: with the rotation applied, this component would be about 0.
  EXPECT_EQ(ambient.direction[2], 1.0);

  const auto& s = zjhost::views::settings;
  // Only the negative value is replaced: -1 becomes 0.7 and 0.5 stays. The drawing view keeps its
  // -1, since views of type 10 are passed over.
  EXPECT_EQ(s(b.tag("first")).shininess, 0.7);
  EXPECT_EQ(s(b.tag("second")).shininess, 0.5);
  EXPECT_EQ(s(b.tag("lit")).shininess, 0.7);
  EXPECT_EQ(s(b.tag("drawing")).shininess, -1.0);
  for (const char* v : {"first", "second", "lit"}) EXPECT_EQ(s(b.tag(v)).two_sided_light, 1) << v;
  EXPECT_EQ(s(b.tag("drawing")).two_sided_light, 0);
}

TEST(HwlitConversion, AnUnturnedOrientationGivesNoLightsAndTheDefaultSetsTwoSidedLighting) {
  zjhost::reset_all();
  PartBuilder b;
  b.workPart().version(20);
  b.entity(60, 7).as("view");
  b.build();
  zjhost::set_default("ZJ_twoSidedLight", "0");
  HWLIT_convert_lights();
  EXPECT_TRUE(zjhost::views::light_links(b.tag("view")).empty());
  EXPECT_EQ(zjhost::views::settings(b.tag("view")).two_sided_light, 0);
  // Each run reads the default as it stands.
  zjhost::set_default("ZJ_twoSidedLight", "1");
  // The second run works on the same part, so the 0 stored by the first run must be overwritten
  // and not taken as already converted.
  HWLIT_convert_lights();
  EXPECT_EQ(zjhost::views::settings(b.tag("view")).two_sided_light, 1);
}

TEST(HwlitConversion, TheLightListIsFreedWhenAHostCallFails) {
  zjhost::reset_all();
  PartBuilder b;
  b.workPart().version(20);
  b.entity(60, 7).as("view");
  b.build();
  // The orientation has to be turned, here by 0.3 about X. An unturned one gives no default
  // lights, so the failing link call would not be reached.
  zjhost::views::set_old_light_angles(0.3, 0.0, 0.0);
  zjhost::faults().count_calls(true);
  zjhost::faults().raise("ES_link_light_source", 77, 2);  // both names are in the list
  EXPECT_THROW(HWLIT_convert_lights(), Orv::Error::Exception);
  const auto& counts = zjhost::faults().call_counts();
  EXPECT_EQ(counts.at("SM_alloc_persistent"), 3);  // the array and two names
  EXPECT_EQ(counts.at("SM_realloc_persistent"), 1);  // the array grown for the second name
  EXPECT_EQ(counts.count("SM_realloc"), 0u);
  // Three frees balance the three allocations. The realloc resizes the array that is already
  // counted and adds no block of its own.
  EXPECT_EQ(counts.at("SM_free"), 3);
  zjhost::faults().clear();
  // The next run starts from an empty list.
  HWLIT_convert_lights();
  EXPECT_EQ(light_names(b.tag("view")), (std::vector<std::string>{"Hw Distant", "Hw Ambient"}));
}

TEST(HwlitConversion, TheExportedHelpersFindAndInitialise) {
  zjhost::reset_all();
  PartBuilder b;
  b.workPart().version(29);
  b.build();
  SH_light_t light;
  // The 9.0 here and the 5 below are markers: after a failed search the tag must have been cleared
  // to 0, while the light still holds its 9.0.
  light.intensity = 9.0;
  unsigned tag = 5;
  // The two overloads report a miss differently: this one returns a null tag, the other returns 0
  // and hands the tag back through its pointer.
  EXPECT_EQ(HWLIT_conv_find_light_by_name(UString("missing"), &light), 0u);
  EXPECT_EQ(HWLIT_conv_find_light_by_name(const_cast<char*>("missing"), &tag, &light), 0);
  EXPECT_EQ(tag, 0u);
  EXPECT_EQ(light.intensity, 9.0);  // untouched

  struct Case {
    int type;
    double intensity;
  } cases[] = {{1, 1.0}, {0, 0.2}, {3, 1.0}};
  // Of the fields checked, only the intensity varies apart from the type itself: type 0 starts at
  // 0.2, types 1 and 3 at 1.0.
  for (const Case& c : cases) {
    SH_light_t l;
    HWLIT_conv_light_initialize(&l, const_cast<char*>("L"), c.type);
    EXPECT_EQ(l.name.utf8(), "L");
    EXPECT_EQ(l.type, c.type);
    EXPECT_EQ(l.on, 1);
    EXPECT_EQ(l.intensity, c.intensity);
    EXPECT_EQ(std::vector<double>(l.colour, l.colour + 3), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(std::vector<double>(l.direction, l.direction + 3), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(std::vector<double>(l.position, l.position + 3), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(std::vector<int>(l.ints, l.ints + 3), (std::vector<int>{1, 256, 4}));
    EXPECT_EQ(l.scale, 1.0);
    EXPECT_EQ(l.flag, 0);
    EXPECT_EQ(std::vector<double>(l.cone, l.cone + 3), (std::vector<double>{60, 5, 2}));
  }
}

}  // namespace
