// Layouts and layers of old parts: old layouts with their view lists and the old
// view data of the current layout, unnamed layouts, cached perspectives and shade
// data, the drawing-layout repairs by version, and the work layer and part
// attribute layer with their reports.
#include <gtest/gtest.h>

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
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// Keeps the layout's own order and its repeats, so tests can compare views by position.
std::vector<tag_t> views_of(tag_t layout) {
  std::vector<tag_t> out;
  for (const auto& lv : zjhost::views::layout(layout).views) out.push_back(lv.view);
  return out;
}

// Field order is the view tag, then x from and to, then y from and to. The same order shows up in
// a layout view's bounds, where bounds[1] is the upper x.
std::vector<Element> old_entry(tag_t view, double x0, double x1, double y0, double y1) {
  return {Element::Tag(view), Element::Real(x0), Element::Real(x1), Element::Real(y0), Element::Real(y1)};
}

// SetUp runs once per test, not once per loop pass, so tests that loop over cases call reset()
// again themselves.
class LayoutConversion : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
};

// Old, old, converted, old: the first two are converted (old view list moved, second
// model-view occurrences copied); unnamed layouts are named when current or holding
// views, else logged for deletion, and the pass ends although the host's cycle still
// yields logged layouts.
TEST_F(LayoutConversion, OldLayoutsUpToTheFirstConvertedOneAndUnnamedLayouts) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(60, 7).as("v1").name("V1");
  b.entity(60, 3).as("d1").name("D1");
  // The tags are needed before build() because the old entries below hold them as values.
  const tag_t v1 = b.tag("v1"), d1 = b.tag("d1");
  // A's old view list: v1 twice, d1 twice and a missing view.
  b.entity(61, 0).as("A");
  // Five entries go in but four views come out, as the entry with NULL_TAG is dropped.
  for (const auto& entry : {old_entry(v1, 0, .5, 0, .5), old_entry(v1, .5, 1, 0, .5), old_entry(d1, 0, .5, .5, 1),
                            old_entry(d1, .5, 1, .5, 1), old_entry(NULL_TAG, 0, 1, 0, 1)})
    b.record(rtc(18), entry);
  b.entity(61, 0).as("B");
  b.entity(61, 0).as("C").name("C");
  b.entity(61, 0).as("D");
  b.build();
  const tag_t A = b.tag("A"), B = b.tag("B"), C = b.tag("C"), D = b.tag("D");
  double bounds[4] = {0, 1, 0, 1};
  // A view added through the current interface is what marks C as converted. D comes after C, so
  // it is not repaired although it is as old as A and B.
  LAYOUT_add_view_to_layout(C, v1, bounds);
  zjhost::views::display().current_layout = B;

  // 29 is a version at which the old conversion still runs; the next test passes 30 and expects it
  // to be skipped.
  LAYOUT_convert_layouts(29);

  auto repaired = zjhost::journal().calls_of("LAYOUT_repair_class");
  ASSERT_EQ(repaired.size(), 2u);
  EXPECT_EQ(repaired[0].args[0], std::to_string(A));
  EXPECT_EQ(repaired[1].args[0], std::to_string(B));
  std::vector<tag_t> a = views_of(A);
  ASSERT_EQ(a.size(), 4u);
  // The first use of a model view keeps its tag and the second gets a new view, still of type 7.
  // The view d1 has type 3 and is not copied, so its tag stands twice.
  EXPECT_EQ(a[0], v1);
  EXPECT_NE(a[1], v1);
  EXPECT_EQ(VIEW_ask_type(a[1]), 7);
  EXPECT_EQ(a[2], d1);
  EXPECT_EQ(a[3], d1);
  // The copy has the bounds of its own entry, with upper x 1.0, and not the 0.5 of the first v1
  // entry.
  EXPECT_DOUBLE_EQ(zjhost::views::layout(A).views[1].bounds[1], 1.0);
  EXPECT_EQ(varnel::views::count_of(A, 18), 0);
  // A is named because it holds views, and B because it is current although it is empty. D is
  // neither, so it stays nameless and is logged for deletion.
  EXPECT_EQ(name_of(A), "UNNAMED_NAME_1");
  EXPECT_EQ(name_of(B), "UNNAMED_NAME_2");
  EXPECT_EQ(name_of(C), "C");
  EXPECT_TRUE(name_of(D).empty());
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(D));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(B));
  // The current layout had no old view data: an empty cache.
  EXPECT_TRUE(LAYOUT_is_cached(B));
  EXPECT_EQ(zjhost::journal().count("VLL_update_all"), 1u);
}

TEST_F(LayoutConversion, NoLayoutsChangeNothingAndNewerPartsSkipTheOldConversion) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(61, 0).as("L");
  b.build();
  // The layout has no name, so at version 30 both the repair and the naming would show if either
  // ran.
  LAYOUT_convert_layouts(30);
  EXPECT_EQ(zjhost::journal().count("LAYOUT_repair_class"), 0u);
  EXPECT_TRUE(name_of(b.tag("L")).empty());

  zjhost::testing::reset();
  PartBuilder empty;
  empty.workPart().version(20);
  empty.build();
  LAYOUT_convert_layouts(29);
  EXPECT_EQ(zjhost::journal().count("LAYOUT_repair_class"), 0u);
}

// The old view data of the current layout on the display root, in form A (tags in
// #88) or form B (tags in the integer array).
struct OldData {
  // n is the number of views, and tags must hold at least n entries. work_index counts from 1, so
  // with two views an index of 2 means the second.
  int n;
  bool form_b;
  std::vector<tag_t> tags;
  int work_index;
};

// Lays the arrays out one quantity after another, with offsets in multiples of n. For n = 2, form
// A has 49 integers and form B 55, and both have 92 reals. drop_reals cuts that many reals off the
// end to make an array that is too short.
void write_old_data(PartBuilder& b, const OldData& d, int drop_reals = 0) {
  const int n = d.n;
  std::vector<int> ints(static_cast<std::size_t>((d.form_b ? 25 : 23) * n + 3), 0);
  std::vector<tag_t> tags88;
  if (d.form_b) {
    tags88 = {0};
    // For n = 2 the tags sit at integers 50 and 51, just before the work view index at 52. The two
    // zeros pushed afterwards bring the length to 55.
    for (int i = 0; i < n; ++i) ints[static_cast<std::size_t>(24 * n + 2 + i)] = static_cast<int>(d.tags[static_cast<std::size_t>(i)]);
    ints.push_back(0);
    ints.push_back(0);
  } else {
    tags88.assign(static_cast<std::size_t>(2 * n + 1), 0);
    // For n = 2 the array has 5 tags and the views take places 3 and 4, the last two.
    for (int i = 0; i < n; ++i) tags88[static_cast<std::size_t>(n + 1 + i)] = d.tags[static_cast<std::size_t>(i)];
  }
  // View 1: layer mask 1..17, P 7, Q 8; view 2: no mask.
  ints[static_cast<std::size_t>(n)] = 1;
  // A mask is 17 words. For n = 2, view 1 fills integers 4 to 20, and the masks of both views end
  // at 38, where the P values begin. The distinct values 1 to 17 reveal a shifted or shortened
  // copy.
  for (int k = 0; k < 17; ++k) ints[static_cast<std::size_t>(2 * n + k)] = k + 1;
  ints[static_cast<std::size_t>(19 * n)] = 7;
  ints[static_cast<std::size_t>(20 * n)] = 8;
  // This is the last integer of form A, at 48 for n = 2. In form B it is at 52, followed by two
  // more.
  ints[static_cast<std::size_t>((d.form_b ? 25 : 23) * n + 2)] = d.work_index;
  std::vector<double> reals(static_cast<std::size_t>(46 * n), 0.0);
  for (int i = 0; i < n; ++i) {
    reals[static_cast<std::size_t>(20 * n + i)] = i == 0 ? 0.0 : 2.0;  // R3
    reals[static_cast<std::size_t>(28 * n + i)] = i == 0 ? 3.0 : 0.0;  // R6
    // The 4x4 matrices start at real 4n with 16 reals per view. For n = 2 they take 8 to 23 and 24
    // to 39, so R3 follows directly at 40.
    const std::size_t m = static_cast<std::size_t>(4 * n + 16 * i);
    // View 1 holds 100 to 115 and view 2 holds 200 to 215, so an expected value tells both the
    // view and the element it came from.
    for (int k = 0; k < 16; ++k) reals[m + static_cast<std::size_t>(k)] = 100.0 * (i + 1) + k;
    // A zero vector in elements 12 to 14 stands for a view without perspective.
    if (i > 0) reals[m + 12] = reals[m + 13] = reals[m + 14] = 0.0;
  }
  if (n > 0) {
    // The vector (3, 4, 0) has length 5, which gives the perspective factor 1/5 = 0.2 expected for
    // view 1.
    reals[static_cast<std::size_t>(4 * n + 12)] = 3.0;
    reals[static_cast<std::size_t>(4 * n + 13)] = 4.0;
    reals[static_cast<std::size_t>(4 * n + 14)] = 0.0;
  }
  reals.resize(reals.size() - static_cast<std::size_t>(drop_reals));
  b.entity(160, 0).as("root").simpleTags(rtc(88), tags88).simpleInts(rtc(4), ints).simpleReals(rtc(2), reals);
}

// Gives null when the object found is not a view cache, so a non-null result also confirms its
// type.
Orv::LAYOUT_view_cache* view_cache(tag_t layout, tag_t view) {
  return dynamic_cast<Orv::LAYOUT_view_cache*>(OM_lookup_in_set(LAYOUT_ask_cache(layout), view));
}

TEST_F(LayoutConversion, OldViewDataOfTheCurrentLayoutBecomesItsCacheInBothForms) {
  for (bool form_b : {false, true}) {
    SCOPED_TRACE(form_b ? "form B" : "form A");
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(20);
    b.entity(60, 7).as("v1").name("V1");
    b.entity(60, 7).as("v2").name("V2");
    b.entity(61, 0).as("L").name("L");
    b.build();
    const tag_t v1 = b.tag("v1"), v2 = b.tag("v2"), L = b.tag("L");
    // The old data holds view tags, so the views are built first and the root is added with a
    // second build.
    write_old_data(b, {2, form_b, {v1, v2}, 2});
    b.build();
    zjhost::views::set_display_root(b.tag("root"));
    zjhost::views::display().current_layout = L;

    LAYOUT_convert_layouts(29);

    ASSERT_TRUE(LAYOUT_is_cached(L));
    EXPECT_EQ(LAYOUT_ask_work_view(L), v2);
    Orv::LAYOUT_view_cache* c1 = view_cache(L, v1);
    Orv::LAYOUT_view_cache* c2 = view_cache(L, v2);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_DOUBLE_EQ(c1->scale, 1.0e-6);  // R3 of 0 raised
    EXPECT_DOUBLE_EQ(c1->front_clip, 3.0);
    EXPECT_DOUBLE_EQ(c2->scale, 2.0);
    EXPECT_DOUBLE_EQ(c2->front_clip, 1.0e-6);  // R6 of 0 raised
    // The origin comes from the fourth element of the first three matrix rows, here 103, 107 and
    // 111. The 3x3 matrix takes the first three of each row, so matrix[3] is element 4 (104) and
    // matrix[8] of view 2 is element 10 (210).
    EXPECT_DOUBLE_EQ(c1->origin[0], 103.0);
    EXPECT_DOUBLE_EQ(c1->origin[2], 111.0);
    EXPECT_DOUBLE_EQ(c1->matrix[3], 104.0);
    EXPECT_DOUBLE_EQ(c2->matrix[8], 210.0);
    EXPECT_EQ(c1->p, 7);
    EXPECT_EQ(c1->q, 8);
    EXPECT_NE(c1->stateFlags & Orv::OM::Object::kLogged, 0u);
    EXPECT_EQ(OM_ask_array_length(c1, Orv::LAYOUT_view_cache::layer_maskAttId), 17);
    // Reading the last word, with value 17, shows that the mask was copied to its end.
    int word = 0;
    OM_ask_ints(c1, Orv::LAYOUT_view_cache::layer_maskAttId, 16, 1, &word);
    EXPECT_EQ(word, 17);
    EXPECT_EQ(OM_ask_array_length(c2, Orv::LAYOUT_view_cache::layer_maskAttId), 0);
    auto* p1 = static_cast<Orv::VIEW_perspective_relative*>(
        OM_ask_pointer(c1, Orv::LAYOUT_view_cache::perspective_settingAttId));
    auto* p2 = static_cast<Orv::VIEW_perspective_relative*>(
        OM_ask_pointer(c2, Orv::LAYOUT_view_cache::perspective_settingAttId));
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_TRUE(p1->on);
    EXPECT_DOUBLE_EQ(p1->factor, 0.2);
    EXPECT_EQ(p1->calls, (std::vector<std::string>{"SetOn", "SetFactor", "SetVector"}));
    EXPECT_FALSE(p2->on);
    EXPECT_DOUBLE_EQ(p2->factor, 0.0);
  }
}

// Old arrays that do not hold what the formulas need make no cache; a stored work
// view index outside 1..n sets no work view.
TEST_F(LayoutConversion, UnusableOldViewDataMakesNoCacheOrNoWorkView) {
  struct Case {
    const char* what;
    OldData data;
    int drop_reals;
    bool cached;
    bool work_view;
  };
  // With n = 2 the reals must number 92, and the first case leaves 91. Indexes 0 and 3 lie just
  // outside the valid 1 to 2. The tags stay empty here because they are known only once each
  // case's part is built.
  const Case cases[] = {
      {"reals cut short", {2, false, {}, 1}, 1, false, false},
      {"work index 0", {2, false, {}, 0}, 0, true, false},
      {"work index past n", {2, true, {}, 3}, 0, true, false},
      {"work index 1", {2, true, {}, 1}, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(20);
    b.entity(60, 7).as("v1");
    b.entity(60, 7).as("v2");
    b.entity(61, 0).as("L").name("L");
    b.build();
    OldData d = c.data;
    d.tags = {b.tag("v1"), b.tag("v2")};
    write_old_data(b, d, c.drop_reals);
    b.build();
    zjhost::views::set_display_root(b.tag("root"));
    zjhost::views::display().current_layout = b.tag("L");

    LAYOUT_convert_layouts(29);

    EXPECT_EQ(static_cast<bool>(LAYOUT_is_cached(b.tag("L"))), c.cached);
    EXPECT_EQ(LAYOUT_ask_work_view(b.tag("L")) != NULL_TAG, c.work_view);
  }
}

// Cached layouts: old perspective vectors (version 43 and below) and shade data
// (45 and below); an error moving shade data skips the rest of that layout only.
TEST_F(LayoutConversion, CachedPerspectivesAndShadeDataWithASwallowedError) {
  PartBuilder b;
  b.workPart().version(43);
  b.entity(60, 7).as("v1");
  b.entity(60, 7).as("v2");
  b.entity(61, 0).as("L1").name("L1");
  b.entity(61, 0).as("L2").name("L2");
  b.build();
  const tag_t v1 = b.tag("v1"), v2 = b.tag("v2"), L1 = b.tag("L1"), L2 = b.tag("L2");
  for (tag_t l : {L1, L2}) {
    LAYOUT_create_cache(l);
    LAYOUT__create_view_cache(l, v1);
    LAYOUT__create_view_cache(l, v2);
  }
  // Length 5 again, so the converted distance is 1/5 = 0.2.
  const double vector[3] = {0, 3, 4};
  OM_set_reals(view_cache(L1, v1), Orv::LAYOUT_view_cache::perspectiveAttId, 0, 3, vector);
  // An open state unlike the usual one shows whether the conversion puts it back, both after a
  // swallowed error and after one that escapes.
  DSS_set_open_state(5);
  zjhost::faults().raise("VIEW_move_shade_data_to_camera", 77, 1);

  LAYOUT_convert_layouts(43);

  DSS_perspective_t p;
  LAYOUT_ask_view_perspective(L1, v1, &p);
  EXPECT_EQ(p.flags & 1, 1);
  EXPECT_DOUBLE_EQ(p.distance, 0.2);
  EXPECT_FALSE(OM_is_opt_att_present(view_cache(L1, v1), Orv::LAYOUT_view_cache::perspectiveAttId));
  // L1's first move failed: its second view is skipped; L2 moves both.
  auto moves = zjhost::journal().calls_of("VIEW_move_shade_data_to_camera");
  // The three calls are the failed one for L1 and the two for L2; a fourth would mean that L1 went
  // on after its error.
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[1].args[1], std::to_string(L2));
  EXPECT_EQ(DSS_ask_open_state(), 5);

  zjhost::journal().clear();
  LAYOUT_convert_layouts(46);
  EXPECT_EQ(zjhost::journal().count("VIEW_move_shade_data_to_camera"), 0u);

  // Refused storage is not swallowed: it ends the conversion, the open state restored.
  zjhost::faults().raise("VIEW_move_shade_data_to_camera", SM_ERROR_NO_MEMORY, 1);
  EXPECT_EQ(zjhost::testing::error_code([] { LAYOUT_convert_layouts(45); }), SM_ERROR_NO_MEMORY);
  EXPECT_EQ(zjhost::journal().count("VIEW_move_shade_data_to_camera"), 1u);
  EXPECT_EQ(DSS_ask_open_state(), 5);
}

TEST_F(LayoutConversion, CannedAndDrawingLayoutRepairsActAtTheirVersions) {
  // The versions stand on both sides of the changes: 34 and 35 for the surplus canned layouts, 36
  // and 37 for the empty layout, 37, 39, 40 and 41 for the replacement.
  for (int version : {34, 35, 36, 37, 39, 40, 41}) {
    SCOPED_TRACE(version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    b.entity(60, 7).as("cur").name("CURRENT-OBJECT");
    b.entity(60, 7).as("rep").name("REPLACEMENT-OBJECT");
    for (int i = 0; i < 7; ++i) b.entity(61, 0).as("canned" + std::to_string(i)).name("C" + std::to_string(i));
    b.entity(61, 0).as("drawing").name("!DRAWING");
    b.entity(61, 0).as("empty").name("EMPTY");
    b.entity(61, 0).as("empty_dwg").name("EMPTY_DWG");
    b.entity(61, 0).as("repl").name("REPL");
    b.entity(61, 0).as("other_order").name("OTHER");
    b.build();
    // Eight bytes past the start is the second real of the bounds, the upper x. The value 0.75
    // reappears in the view given to the empty layout, which proves where its bounds come from.
    zjhost::block("canlay")->set_real(CANLAY_BOUNDS + 8, 0.75);
    for (int i = 0; i < 7; ++i) {
      zjhost::views::layout_data(b.tag("canned" + std::to_string(i))).canned = true;
      double bounds[4] = {0, 1, 0, 1};
      LAYOUT_add_view_to_layout(b.tag("canned" + std::to_string(i)), b.tag("cur"), bounds);
    }
    double bounds[4] = {0, 1, 0, 1};
    LAYOUT_add_view_to_layout(b.tag("drawing"), b.tag("cur"), bounds);
    // This layout is as empty as "empty" but marked as a drawing layout, and so it must not
    // receive a view at any version.
    LAYOUT_set_drawing_layout(b.tag("empty_dwg"), true);
    LAYOUT_add_view_to_layout(b.tag("repl"), b.tag("cur"), bounds);
    LAYOUT_add_view_to_layout(b.tag("repl"), b.tag("rep"), bounds);
    // The same two views in the opposite order: the repair depends on the order, so this layout
    // must survive at versions 39 and 40.
    LAYOUT_add_view_to_layout(b.tag("other_order"), b.tag("rep"), bounds);
    LAYOUT_add_view_to_layout(b.tag("other_order"), b.tag("cur"), bounds);
    zjhost::views::display().current_layout = b.tag("empty");

    LAYOUT_convert_drawing_layouts(version);

    EXPECT_EQ(UPDATE_is_entity_logged_to_delete(b.tag("canned4")), false);
    // Of the seven canned layouts the sixth and seventh go at version 34, while the fifth stays.
    EXPECT_EQ(static_cast<bool>(UPDATE_is_entity_logged_to_delete(b.tag("canned5"))), version == 34);
    EXPECT_EQ(static_cast<bool>(UPDATE_is_entity_logged_to_delete(b.tag("canned6"))), version == 34);
    EXPECT_TRUE(LAYOUT_is_drawing_layout(b.tag("drawing")));
    std::vector<tag_t> empty = views_of(b.tag("empty"));
    if (version <= 36) {
      ASSERT_EQ(empty.size(), 1u);
      EXPECT_EQ(name_of(empty[0]), "TOP");
      EXPECT_DOUBLE_EQ(zjhost::views::layout(b.tag("empty")).views[0].bounds[1], 0.75);
      EXPECT_EQ(zjhost::journal().count("DSS_LYT_load_layout"), 1u);
    } else {
      EXPECT_TRUE(empty.empty());
    }
    EXPECT_TRUE(views_of(b.tag("empty_dwg")).empty());
    const bool replaced = version == 39 || version == 40;
    EXPECT_EQ(static_cast<bool>(UPDATE_is_entity_logged_to_delete(b.tag("repl"))), replaced);
    EXPECT_EQ(zjhost::journal().count("DSS_VIEW_delete"), replaced ? 2u : 0u);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("other_order")));
  }
}

// The work layer forced into both masks and the part attribute moved to layer 257,
// reported in the system log at checking level 0 and as notes above it.
TEST_F(LayoutConversion, LayerFixesAndTheirReportsByCheckingLevel) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    zjhost::testing::reset();
    MACH__checking_level = level;
    PartBuilder b;
    b.workPart().version(20);
    b.entity(PART_ATTRIBUTE_ENTITY_TYPE, 0).as("attr");
    b.build();
    zjhost::set_part_attribute_entity(b.part(), b.tag("attr"));
    ES_set_layer(b.tag("attr"), 3);
    // Layer 40 is bit 8 of the second mask word, since 40 = 32 + 8. That word lies 4 bytes into
    // the mask, hence the offset + 4 and the value 1 << 8.
    zjhost::views::set_work_layer(40);
    zjhost::block("laycom")->set_int(LAYCOM_VISLAY + 4, 0);
    // The bit is already set in SELLAY, so only VISLAY needs the fix and SELLAY must not be
    // reported.
    zjhost::block("laycom")->set_int(LAYCOM_SELLAY + 4, 1 << 8);

    LAYER_fix_layers(20);

    EXPECT_EQ(zjhost::block("laycom")->get_int(LAYCOM_VISLAY + 4), 1 << 8);
    EXPECT_EQ(zjhost::block("laycom")->get_int(LAYCOM_SELLAY + 4), 1 << 8);
    EXPECT_EQ(ES_ask_entity_layer(b.tag("attr")), 257);
    const std::string& log = zjhost::system_log();
    if (level == 0) {
      EXPECT_NE(log.find("LAYER_fix_layers: Work layer was not set in VISLAY\n"), std::string::npos);
      EXPECT_EQ(log.find("SELLAY"), std::string::npos);
      EXPECT_NE(log.find("LAYER_fix_layers: part_attr"), std::string::npos);
      EXPECT_TRUE(zjhost::notes().empty());
    } else {
      ASSERT_EQ(zjhost::notes().size(), 2u);
      EXPECT_EQ(zjhost::notes()[0].text, "Work layer was not set in VISLAY\n");
      EXPECT_EQ(zjhost::notes()[1].text.rfind("Part attribute ", 0), 0u);
    }

    // Everything in order: no report at all.
    zjhost::clear_system_log();
    // The notes are not cleared as the log is, so the two from the first run must still be the
    // only ones.
    LAYER_fix_layers(20);
    EXPECT_EQ(zjhost::system_log().find("LAYER_fix_layers"), std::string::npos);
    EXPECT_EQ(zjhost::notes().size(), level == 0 ? 0u : 2u);
  }
  // The loop leaves the global level at 1, so it is set back for the tests that follow.
  MACH__checking_level = 0;
}

// A work layer outside the masks' 544 bits leaves the masks alone.
TEST_F(LayoutConversion, WorkLayerOutsideTheMasksLeavesThem) {
  PartBuilder b;
  b.workPart().version(20);
  b.build();
  // The 34 words are two masks of 17 words, and 17 * 32 = 544 bits cover layers 0 to 543. Starting
  // from zero makes any bit that gets set visible.
  for (int w = 0; w < 34; ++w) zjhost::block("laycom")->set_int(4 * static_cast<std::size_t>(w), 0);
  // These are the nearest values outside the range on either side.
  for (int layer : {-1, 544}) {
    zjhost::views::set_work_layer(layer);
    LAYER_fix_layers(0);
  }
  for (int w = 0; w < 34; ++w) EXPECT_EQ(zjhost::block("laycom")->get_int(4 * static_cast<std::size_t>(w)), 0);
  EXPECT_NE(zjhost::system_log().find("outside the layer masks"), std::string::npos);
}

}  // namespace
