// The shipped version-29 views part (tests/fixtures/views-v29.json): old layouts
// with their old view lists, an unnamed empty layout and a named one, and two old
// display-root entities, one of them holding the old display data. Read back and
// taken through the host's order: the old display data first, then the layouts,
// the rebuild and the validation of the display root, whose changes to the part
// show in its before/after comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

constexpr const char* kFixture = "views-v29.json";

std::vector<Element> old_entry(const std::string& view, PartBuilder& b, double x0, double x1) {
  return {Element::Tag(b.tag(view)), Element::Real(x0), Element::Real(x1), Element::Real(0.0), Element::Real(1.0)};
}

// Two model views; layout 1 lists TOP, FRONT and TOP again, layout 2 is unnamed and
// empty, layout 3 is named and lists FRONT. The first old display root is empty; the
// second holds two view slots without ids and no current layout, the font mode at
// 23n+1 and the curve tolerance at 46n+7 (n = 2).
tag_t make_part() {
  PartBuilder b;
  b.workPart().version(29).units(1).fileName("views29.prt");
  b.entity(60, 7).as("top").name("TOP");
  b.entity(60, 7).as("front").name("FRONT");
  b.entity(61, 0).as("L1");
  for (const auto& entry : {old_entry("top", b, 0, .5), old_entry("front", b, .5, 1), old_entry("top", b, 0, 1)})
    b.record(rtc(18), entry);
  b.entity(61, 0).as("L2");
  b.entity(61, 0).as("L3").name("FRONT_ONLY").record(rtc(18), old_entry("front", b, 0, 1));
  b.entity(53, 21).as("old_root_empty");
  std::vector<int> ints(49, 0);
  ints[46] = 3;  // font mode
  std::vector<double> reals(99, 0.0);
  reals[98] = 0.25;  // curve tolerance
  b.entity(53, 21).as("old_root").simpleTags(rtc(88), {0, 0, 0, 0, 0}).simpleInts(rtc(4), ints).simpleReals(rtc(2), reals);
  // A solid with its old material and texture links, assigned the material "Steel"
  // (old flag word 0x16) and the texture "Wood" separately.
  b.entity(70, 0).as("body").ints(rtc(1522), {1}).ints(rtc(1520), {1});
  const tag_t part = b.build();
  SH_material_s steel;
  std::strcpy(steel.name, "Steel");
  steel.flags = 0x16;
  SH_texture_s wood;
  std::strcpy(wood.name, "Wood");
  wood.space = 3;
  ES_link_material(b.tag("body"), zjhost::views::create_material(part, steel));
  ES_link_texture(b.tag("body"), zjhost::views::create_texture(part, wood));
  revins = 29;  // saved by the release of its version
  return part;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::string fixture() { return std::string(VARNEL_FIXTURES) + "/" + kFixture; }

std::vector<tag_t> of_type(tag_t part, int type) { return zjhost::rm::entities_of_type(zjhost::rm_part_of(part), type); }
std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }
std::vector<tag_t> views_of(tag_t layout) {
  std::vector<tag_t> out;
  for (const auto& lv : zjhost::views::layout(layout).views) out.push_back(lv.view);
  return out;
}

class ViewsFixture : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
  void TearDown() override { MACH__checking_level = 0; }
};

TEST_F(ViewsFixture, WriteShipped) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/" + kFixture) << zjhost::text_form::write(make_part());
}

TEST_F(ViewsFixture, TheShippedPartIsTheBuiltOne) {
  EXPECT_EQ(zjhost::text_form::write(make_part()), slurp(fixture()));
}

// sys39 merges the old roots into a new root with the old data; the layouts before
// the first converted one take their old view lists (the second TOP becomes a copy),
// the layout holding views is named and the empty unnamed one is logged; without a
// current layout the rebuild loads the first layout; the validation reports itself.
TEST_F(ViewsFixture, OldDisplayDataLayoutsRebuildAndValidation) {
  const tag_t part = zjhost::text_form::read(slurp(fixture()));
  const std::vector<tag_t> layouts = of_type(part, 61);
  const std::vector<tag_t> roots = of_type(part, 53);
  ASSERT_EQ(layouts.size(), 3u);
  ASSERT_EQ(roots.size(), 2u);
  const std::vector<tag_t> views = of_type(part, 60);
  ASSERT_EQ(views.size(), 2u);
  const tag_t top = name_of(views[0]) == "TOP" ? views[0] : views[1];
  const tag_t front = top == views[0] ? views[1] : views[0];
  const tag_t L1 = layouts[0], L2 = layouts[1], L3 = layouts[2];

  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  sys39();
  const tag_t root = DISPLAY_ask_root_tag();
  ASSERT_NE(root, NULL_TAG);
  EXPECT_NE(root, roots[0]);
  EXPECT_NE(root, roots[1]);
  EXPECT_STREQ(OM_ask_user_class_name(TAG_ask_pointer_of_tag(root)), "DISPLAY_root");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(roots[0]));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(roots[1]));
  EXPECT_DOUBLE_EQ(DISPLAY_ask_curve_tol(), 0.25);
  EXPECT_EQ(DISPLAY_ask_font_mode(), 3);
  EXPECT_EQ(DISPLAY_ask_current_layout(), NULL_TAG);

  LAYOUT_convert_layouts(29);
  const std::vector<tag_t> in_L1 = views_of(L1);
  ASSERT_EQ(in_L1.size(), 3u);
  EXPECT_EQ(in_L1[0], top);
  EXPECT_EQ(in_L1[1], front);
  EXPECT_NE(in_L1[2], top);
  EXPECT_EQ(VIEW_ask_type(in_L1[2]), 7);
  EXPECT_EQ(views_of(L3), std::vector<tag_t>{front});
  for (tag_t layout : {L1, L3}) EXPECT_EQ(varnel::views::count_of(layout, 18), 0);
  EXPECT_EQ(name_of(L1), "UNNAMED_NAME_1");
  EXPECT_EQ(name_of(L3), "FRONT_ONLY");
  EXPECT_TRUE(name_of(L2).empty());
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(L2));

  DISPLAY_build_root();
  const auto loads = zjhost::journal().calls_of("DSS_LYT_load_layout");
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.front().args[0], std::to_string(L1));
  EXPECT_EQ(zjhost::journal().count("DISPLAY__delete_conversion_data"), 1u);

  MACH__checking_level = 2;
  const std::size_t logged = zjhost::system_log().size();
  DISPLAY_validate_root();
  EXPECT_NE(zjhost::system_log().find("Validating DISPLAY_root....\n", logged), std::string::npos);

  // In the part: the new root in place of both old ones (its records moved in,
  // read and, as stray records, deleted by the validation) and the layout changes.
  UPDATE_do_update();
  const std::string changes = zjhost::text_form::diff(before, zjhost::text_form::snapshot(part));
  for (const char* line : {"entity created -> 1 type 53 subtype 21\n  state: + 3\n  class: + \"DISPLAY_root\"\n"
                           "  attribute DISPLAY_root::hidden_color: + -1\n  display_root_data: + {\"curve_tol\": 0.25, \"font_mode\": 3,",
                           "entity 1 -> deleted type 53 subtype 21\n  state: - 3\nentity 2 -> deleted type 53 subtype 21\n",
                           "  name: + \"TOP_1\"\n", "  name: + \"UNNAMED_NAME_1\"\n  layout_views: + {\"views\": [{\"view\": {\"tag\": 5}, \"bounds\": [0.0, 0.5, 0.0, 1.0]}, "
                           "{\"view\": {\"tag\": 6}, \"bounds\": [0.5, 1.0, 0.0, 1.0]}, {\"view\": {\"tag\": 7}, \"bounds\": "
                           "[0.0, 1.0, 0.0, 1.0]}]}\n  record #18 removed\n",
                           "entity 6 -> deleted type 61 subtype 0\n"})
    EXPECT_NE(changes.find(line), std::string::npos) << line << "\n" << changes;
}

// The solid's separate material and texture become the pairs "Steel/Wood" (copies
// of both) and "Textured/Wood" (a new material, a copy of the texture); the old
// entities and the solid's old link records go, and the V40 step repacks the flag
// words of the copies.
TEST_F(ViewsFixture, MaterialsAndTexturesBecomeCombinedPairs) {
  const tag_t part = zjhost::text_form::read(slurp(fixture()));
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  SH_MATTEX_qj2_convert_to_same_mattex_name();
  SH_MATTEX_convert_material_flags_v40();
  UPDATE_do_update();
  const std::string changes = zjhost::text_form::diff(before, zjhost::text_form::snapshot(part));
  for (const char* line : {"  name: + \"Steel/Wood\"\n  class: + \"Orv::Display::Material\"\n",
                           "  attribute Orv::Display::Material::flags: + 7\n",
                           "  name: + \"Textured/Wood\"\n  class: + \"Orv::Display::Texture\"\n",
                           "  attribute Orv::Display::Texture::space: + 3\n", " -> deleted type 180 subtype 0\n",
                           " -> deleted type 181 subtype 0\n",
                           "  material_links: [{\"tag\": ", "  record #1522 removed\n", "  record #1520 removed\n"})
    EXPECT_NE(changes.find(line), std::string::npos) << line << "\n" << changes;
}

}  // namespace
