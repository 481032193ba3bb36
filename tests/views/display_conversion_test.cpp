// The display root and display data: old display-root entities merged into one root
// with their records, the old view list formulas, tolerances and reflection settings
// by revins; the display settings steps (curve tolerance recomputed from cached
// views, surface-analysis slots, face-edge options, defaults); and the rebuild and
// validation of the display root's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "varnel/views.h"
#include "views/display_internal.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::views::display_root_data;

// Builds small parts with old display records, runs one conversion step and compares the display
// root, the layouts and the host's journal with expected values. The first group feeds old records
// to sys39 and its helpers, the second runs the settings steps on an existing root, and the third
// rebuilds and validates the root and its layout. Many gates read the global revins, so it is set
// just before the call. The root has to exist before layouts, tolerances or analysis data are
// stored in it, and loops over cases reset the host first, since root and journal are shared by
// the whole process.
int as_int(tag_t t) { return static_cast<int>(t); }

// Items count from 1, as positions in the old records do: filled(47, {{47, 3}}) gives 46 zeros and
// then a 3. An item must lie in 1 to count.
std::vector<int> filled(int count, std::vector<std::pair<int, int>> at) {
  std::vector<int> v(static_cast<std::size_t>(count), 0);
  for (auto [item, value] : at) v[static_cast<std::size_t>(item - 1)] = value;
  return v;
}
// The single-item form for reals, also counted from 1: filled_reals(99, 99, 0.25) puts 0.25 into
// the last of 99 places.
std::vector<double> filled_reals(int count, int item, double value) {
  std::vector<double> v(static_cast<std::size_t>(count), 0.0);
  v[static_cast<std::size_t>(item - 1)] = value;
  return v;
}

// Keeps the order of the layout and repeated views, which the duplicate repair tests rely on.
std::vector<tag_t> views_of(tag_t layout) {
  std::vector<tag_t> out;
  for (const auto& lv : zjhost::views::layout(layout).views) out.push_back(lv.view);
  return out;
}

// The same view may be given more than once; that is how the tests make layouts with duplicates.
void add_views(tag_t layout, std::vector<tag_t> views) {
  const double bounds[4] = {0, 1, 0, 1};
  for (tag_t v : views) LAYOUT__add_view_to_layout(layout, v, bounds);
}

class DisplayConversion : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
  // Several tests raise the checking level without lowering it, and a failed ASSERT leaves a test
  // early, so the level is lowered here for the next one.
  void TearDown() override { MACH__checking_level = 0; }
};

// ---------------------------------------------------------------------------
// Old display data
// ---------------------------------------------------------------------------

// Two old roots, the first without records: a new root takes the second one's
// records (current layout, curve tolerance at 46n+7, font mode at 23n+1, analysis
// data), both old ones are logged for deletion and the drawing defaults are set.
TEST_F(DisplayConversion, MergesOldRootsIntoANewRootWithTheirRecords) {
  PartBuilder b;
  b.workPart().version(20);
  const tag_t layout = b.entity(61, 0).last();
  const tag_t view = b.entity(60, 7).last();
  const tag_t empty = b.entity(53, 21).last();
  // Five tags in #88 make n = (5 - 1) / 2 = 2 views. The curve tolerance is then item 46 x 2 + 7 =
  // 99 of the reals and the font mode item 23 x 2 + 1 = 47 of the ints, which is why those records
  // have just these lengths.
  const tag_t old = b.entity(53, 21)
                        .simpleTags(rtc(88), {layout, 0, 0, view, 0})
                        .simpleReals(rtc(2), filled_reals(99, 99, 0.25))
                        .simpleInts(rtc(4), filled(47, {{47, 3}}))
                        .complex(rtc(66), DISPLAY_OLD_ANALYSIS_CLASS, 0)
                        .last();
  b.build();
  auto* rec = dynamic_cast<Orv::DISPLAY_old_analysis_record*>(
      RM_ask_complex_record(old, rtc(66), 1, DISPLAY_OLD_ANALYSIS_CLASS, 1));
  ASSERT_NE(rec, nullptr);
  rec->a0 = 4;
  // Distinct values show which source each target field took: a[0] to a[5] arrive in e as 1 to 6,
  // and a[8] arrives in f[2] as 9. The ints below work alike, so i[0] = 10 ends in w1 and i[6] =
  // 16 in k[2].
  for (int k = 0; k < 9; ++k) rec->a[k] = k + 1;
  rec->r1 = 0.5;
  rec->r2 = 0.75;
  rec->g1 = 3;
  rec->g2 = 4;
  for (int k = 0; k < 7; ++k) rec->i[k] = 10 + k;

  revins = 20;
  sys39();

  const tag_t root = DISPLAY_ask_root_tag();
  ASSERT_NE(root, NULL_TAG);
  EXPECT_NE(root, empty);
  EXPECT_NE(root, old);
  EXPECT_STREQ(OM_ask_user_class_name(TAG_ask_pointer_of_tag(root)), "DISPLAY_root");
  // The old roots are only logged for deletion at this point, so they can still be asked about by
  // tag.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(empty));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old));
  EXPECT_EQ(varnel::views::count_of(root, 88), 5);
  // The analysis record is not carried over as a record: its values are moved into the root's own
  // data, checked below.
  EXPECT_EQ(varnel::views::count_of(root, 66), 0);
  EXPECT_EQ(DISPLAY_ask_current_layout(), layout);
  EXPECT_DOUBLE_EQ(DISPLAY_ask_curve_tol(), 0.25);
  EXPECT_EQ(DISPLAY_ask_font_mode(), 3);

  const auto& d = display_root_data(root);
  ASSERT_TRUE(d.has_analysis);
  EXPECT_EQ(d.analysis.m0, 4);
  EXPECT_DOUBLE_EQ(d.analysis.e[0], 1);
  EXPECT_DOUBLE_EQ(d.analysis.e[5], 6);
  EXPECT_DOUBLE_EQ(d.analysis.f[2], 9);
  EXPECT_DOUBLE_EQ(d.analysis.r2, 0.75);
  EXPECT_DOUBLE_EQ(d.analysis.g1, 3);
  EXPECT_EQ(d.analysis.w1, 10);
  EXPECT_EQ(d.analysis.mode, 11);
  EXPECT_EQ(d.analysis.t, 12);
  EXPECT_EQ(d.analysis.u, 13);
  EXPECT_EQ(d.analysis.k[2], 16);
  // Fields the old record does not map stay zero.
  EXPECT_EQ(d.analysis.x, 0);
  EXPECT_DOUBLE_EQ(d.analysis.slots[0].g1, 0.0);

  EXPECT_EQ(d.foreground_color, 216);
  EXPECT_EQ(d.background_color, 7);
  EXPECT_EQ(d.system_color, -1);
  EXPECT_TRUE(d.drawing_width_display);
  EXPECT_TRUE(d.triad_visible);
  // revins 20: shaded tolerances from the curve tolerance.
  double edge = 0, chord = 0, angle = 1;
  DISPLAY_ask_shaded_tol(&edge, &chord, &angle);
  EXPECT_DOUBLE_EQ(edge, 0.25);
  EXPECT_DOUBLE_EQ(chord, 0.25);
  EXPECT_DOUBLE_EQ(angle, 0.0);
}

// A host error in the merge passes on and leaves no host array behind.
TEST_F(DisplayConversion, MergeErrorLeavesNoStorage) {
  PartBuilder b;
  b.workPart();
  b.entity(53, 21).simpleTags(rtc(88), {0, 0, 0});
  b.entity(53, 21);
  b.build();
  const std::size_t before = zjhost::live_blocks();
  // There are two old roots, so the second logging call fails when the first root is already dealt
  // with and the merge is under way.
  zjhost::faults().raise("UPDATE_log_entity_to_delete", 4711, 2);
  revins = 20;
  EXPECT_THROW(sys39(), Orv::Error::Exception);
  EXPECT_EQ(zjhost::live_blocks(), before);
}

// A DISPLAY_root with a current layout stays the root; an older one is logged for
// deletion without losing its records to it.
TEST_F(DisplayConversion, KeepsTheRootThatHasALayout) {
  PartBuilder b;
  b.workPart().version(20);
  const tag_t layout = b.entity(61, 0).last();
  const tag_t current = b.entity(53, 21).last();
  const tag_t older = b.entity(53, 21).simpleTags(rtc(88), {layout, 0, 0}).last();
  b.build();
  zjhost::views::make_display_root(current);
  // The layout is stored in the root's data. The older entity names the same layout only in its
  // #88 record, and that does not make it the root to keep.
  display_root_data(current).current_layout = layout;

  revins = 20;
  sys39();
  EXPECT_EQ(DISPLAY_ask_root_tag(), current);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(current));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(older));
  EXPECT_EQ(varnel::views::count_of(older, 88), 3);
  EXPECT_EQ(varnel::views::count_of(current, 88), 0);
}

// The view count and ids of the two forms of the old view list, held to 0..50 and
// to the items the records hold.
TEST_F(DisplayConversion, OldViewListFormulas) {
  struct Case {
    const char* what;
    std::vector<tag_t> tags88;
    std::vector<int> ints4;
    int n;
    std::vector<unsigned> ids;
  };
  std::vector<tag_t> long_list(301, 0);
  // Index 151 is item 152, where the views of a 150-view list begin: (301 - 1) / 2 = 150 views,
  // starting at item 150 + 2. The five-tag row follows the same rule, with 2 views from item 4.
  for (int i = 0; i < 50; ++i) long_list[static_cast<std::size_t>(151 + i)] = static_cast<tag_t>(1000 + i);
  const Case cases[] = {
      {"list form, 2 views", {7, 0, 0, 11, 12}, {}, 2, {11, 12}},
      {"two-record form, 80 ints", {7}, filled(80, {{75, 21}, {76, 22}, {77, 23}}), 3, {21, 22, 23}},
      {"nothing", {}, {}, 0, {}},
      {"two-record form, too few ints", {7}, filled(4, {}), 0, {}},
      {"150 views held to 50", long_list, {}, 50, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(20);
    b.entity(53, 21);
    if (!c.tags88.empty()) b.simpleTags(rtc(88), c.tags88);
    if (!c.ints4.empty()) b.simpleInts(rtc(4), c.ints4);
    const tag_t root = b.last();
    b.build();
    EXPECT_EQ(DISPLAY__ask_old_num_views(root), c.n);
    unsigned ids[50] = {};
    // Starts at -1 so that an expected count of 0 proves the call wrote it.
    int n = -1;
    DISPLAY__ask_old_view_ids(root, ids, &n);
    EXPECT_EQ(n, c.n);
    for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(ids[i], c.ids[i]);
  }
  // The 150-view list gives views from item 52: the first 50 tags there.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  const tag_t root = b.entity(53, 21).simpleTags(rtc(88), long_list).last();
  b.build();
  unsigned ids[50] = {};
  int n = 0;
  DISPLAY__ask_old_view_ids(root, ids, &n);
  // The count is held to 50 before the start is worked out, so reading begins at item 50 + 2 = 52
  // and ends at item 101. Those items are zero; the tags from 1000 on lie further back and are not
  // reached.
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[49], 0u);

  // A curve tolerance past the end of its record is not read.
  DISPLAY_create_root_object();
  DISPLAY_set_curve_tol(0.5);
  zjhost::testing::reset();
  PartBuilder s;
  s.workPart();
  const tag_t short_root =
      s.entity(53, 21).simpleTags(rtc(88), {0, 0, 0, 0, 0}).simpleReals(rtc(2), filled_reals(10, 1, 9.0)).last();
  s.build();
  DISPLAY_set_curve_tol(0.5);
  // Five tags mean 2 views, so the tolerance would be item 99, but the record has only 10 reals.
  // The value set before must stay, and the 9.0 in item 1 must not be taken instead.
  DISPLAY__convert_old_curve_tol(short_root);
  EXPECT_DOUBLE_EQ(DISPLAY_ask_curve_tol(), 0.5);
}

// The 16-bit reader keeps each word of #88 as an int record of its own: the current
// layout and the list form's view tags still read from them.
TEST_F(DisplayConversion, OldViewListKeptAsIntsByThe16BitReader) {
  PartBuilder b;
  b.workPart();
  const tag_t layout = b.entity(61, 0).last();
  const tag_t view = b.entity(60, 7).last();
  b.build();
  // rm070 is given no part, so the current part is set first. The entity it makes is then found
  // again through its old id, 501.
  RM_set_current_part(b.rmPart());
  int descriptor[9] = {53, 21, 0, 0, 0, 0, 0, 0, 0};
  int old_id = 501;
  rm070(descriptor, &old_id);
  const tag_t root = RM_ask_new_tag_of_entity(old_id);
  ASSERT_NE(root, NULL_TAG);
  // Each word becomes a record with one element, where the builder's form has one record with
  // five. Both must read as the same five items.
  for (tag_t t : {layout, tag_t{0}, tag_t{0}, view, tag_t{0}}) {
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Int(as_int(t)));
    zjhost::rm::add_record(root, rtc(88), std::move(r));
  }
  DISPLAY_create_root_object();
  DISPLAY__convert_old_current_layout(root);
  EXPECT_EQ(DISPLAY_ask_current_layout(), layout);
  unsigned ids[50] = {};
  int n = 0;
  DISPLAY__ask_old_view_ids(root, ids, &n);
  // Five items again give 2 views, items 4 and 5. The zero in item 5 is returned as an id; leaving
  // it out is up to the caller.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ids[0], view);
  EXPECT_EQ(ids[1], 0u);
}

TEST_F(DisplayConversion, AnalysisFacetTolerancesByFineness) {
  const std::pair<int, double> cases[] = {{1, 0.075}, {2, 0.02}, {3, 0.007}, {9, 0.3}};
  for (auto [fineness, width] : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.build();
    const tag_t root = DISPLAY_create_root_object();
    auto& d = display_root_data(root);
    d.has_face_analysis = true;
    d.face_analysis.fineness = fineness;
    // Three different tolerances show where each one goes: 0.1 to the edge, 0.2 to the chord and
    // 0.3 to the angle. The width comes from the fineness the row had before the reset, and that
    // fineness is then replaced by 5.
    DISPLAY_set_shaded_tol(5, 0.1, 0.2, 0.3);
    DISPLAY_reset_analysis_facet_tols();
    EXPECT_DOUBLE_EQ(d.face_analysis.width_tol, width) << fineness;
    EXPECT_DOUBLE_EQ(d.face_analysis.chord_tol, 0.2);
    EXPECT_DOUBLE_EQ(d.face_analysis.edge_tol, 0.1);
    EXPECT_DOUBLE_EQ(d.face_analysis.angle_tol, 0.3);
    EXPECT_EQ(d.face_analysis.fineness, 5);
  }
}

// Reflection types remapped; type 3 takes the old photo image from the folder of
// ZJII_REFL_IMAGE_DIR, and a folder too long for the name gives no name.
TEST_F(DisplayConversion, ReflectionTypeAndImage) {
  // Declared ahead of the table because a row keeps a pointer into this string, which has to live
  // as long as the rows do.
  const std::string long_dir(270, 'd');
  struct Case {
    int type;
    const char* dir;
    int expected_type;
    std::string name;
  };
  const Case cases[] = {
      {3, "C:\\img\\", 15, "C:\\img\\refl_old_photo_horizon.tif"},
      {3, nullptr, 15, "refl_old_photo_horizon.tif"},
      {3, long_dir.c_str(), 15, ""},
      {4, "C:\\img\\", 5, ""},
      {1, nullptr, 2, ""},
      {7, nullptr, 7, ""},
  };
  for (const auto& c : cases) {
    zjhost::testing::reset();
    zjhost::testing::ScopedEnv env("ZJII_REFL_IMAGE_DIR", c.dir);
    PartBuilder b;
    b.workPart();
    b.build();
    const tag_t root = DISPLAY_create_root_object();
    auto& d = display_root_data(root);
    d.has_face_analysis = true;
    d.face_analysis.refl_type = c.type;
    // A name is present beforehand, so the empty results show that it is cleared. That holds even
    // for type 7, whose type does not change.
    d.face_analysis.refl_image_name = "old";
    DISPLAY_convert_refl_analysis_type();
    EXPECT_EQ(d.face_analysis.refl_type, c.expected_type) << c.type;
    EXPECT_EQ(d.face_analysis.refl_image_name, c.name) << c.type;
  }
}

// revins gates: the width flag cleared below 10 before a new root takes it; the
// tolerances and reflection defaults up to 33, the reflection type up to 38; no
// null display root set without a display-root entity.
TEST_F(DisplayConversion, Sys39GatesByRevins) {
  for (int r : {9, 20}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.build();
    zjhost::block("acom")->set_int(4896, 1);
    revins = r;
    // The part has no display-root entity, yet at revins 9 and 20 a root is made, and it takes its
    // width setting from the flag put into acom above.
    sys39();
    EXPECT_EQ(display_root_data(DISPLAY_ask_root_tag()).width_display, r == 20) << r;
  }

  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.build();
  // At 35 a part without a display root stays without one, unlike at 9 and 20 above.
  revins = 35;
  sys39();
  EXPECT_EQ(zjhost::journal().count("PART_set_dss_root_of_part"), 0u);
  EXPECT_EQ(DISPLAY_ask_root_tag(), NULL_TAG);

  const tag_t root = DISPLAY_create_root_object();
  auto& d = display_root_data(root);
  d.has_face_analysis = true;
  d.face_analysis.refl_type = 4;
  d.face_analysis.fineness = 2;
  // 38 still remaps the reflection type, 4 to 5, but lies above the limit of 33 for the defaults,
  // so the fineness of 2 survives and no shaded tolerance is set.
  revins = 38;
  sys39();
  EXPECT_EQ(d.face_analysis.refl_type, 5);
  EXPECT_EQ(d.face_analysis.fineness, 2);
  EXPECT_EQ(zjhost::journal().count("DISPLAY_set_shaded_tol"), 0u);
  revins = 39;
  sys39();
  EXPECT_EQ(d.face_analysis.refl_type, 5);
  revins = 33;
  // The default has to be in place before sys39 runs, which reads it at 33 and stores the text "0"
  // as the number 0.
  zjhost::set_default("ZJ_reflSmoothLines", "0");
  sys39();
  EXPECT_EQ(d.face_analysis.fineness, 5);
  EXPECT_EQ(d.face_analysis.reflectivity, 100);
  EXPECT_EQ(d.face_analysis.refl_smooth_lines, 0);
  EXPECT_EQ(d.face_analysis.refl_type, 0);
}

// ---------------------------------------------------------------------------
// Display settings release steps
// ---------------------------------------------------------------------------

class CurveTolerance : public DisplayConversion {
 protected:
  // A metric part at revins r whose current layout caches views proposing the
  // tolerances given (0.01 now); history as given.
  void build(std::vector<std::string> history, std::vector<double> proposals, bool bad_view = false) {
    PartBuilder b;
    b.workPart().units(0).history(std::move(history));
    const tag_t layout = b.entity(61, 0).last();
    std::vector<tag_t> views;
    // With bad_view there is one view more than there are proposals, and the loop below gives that
    // last view the zero denominator.
    for (std::size_t i = 0; i < proposals.size() + (bad_view ? 1 : 0); ++i) views.push_back(b.entity(60, 7).last());
    b.build();
    DISPLAY_create_root_object();
    DISPLAY_set_current_layout(layout);
    DISPLAY_set_curve_tol(0.01);
    LAYOUT_create_cache(layout);
    const double zero[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < views.size(); ++i) {
      LAYOUT__create_view_cache(layout, views[i]);
      // The clip height undoes the formula so that a view proposes exactly the number asked for.
      // For 0.2 it is 0.2 x 2 x 25.4 = 10.16, and 10.16 x 0.5 / 25.4 is 0.2 again.
      if (i < proposals.size()) {
        // d = (clip4 - clip3) x 0.5 / 25.4 for zero bounds and scale 1.
        const double clip[4] = {0, 0, 0, proposals[i] * 2 * 25.4};
        zjhost::views::set_view_curve_data(views[i], 1.0, zero, clip);
      } else {
        // Bounds height -62.5 gives a zero denominator.
        const double bounds[4] = {0, 0, 0, -62.5}, clip[4] = {0, 0, 0, 1.0};
        zjhost::views::set_view_curve_data(views[i], 1.0, bounds, clip);
      }
    }
  }
};

TEST_F(CurveTolerance, SmallestProposalAboveTheToleranceWins) {
  // With a current tolerance of 0.01, the proposal 0.005 is too small to count, and 0.2 is the
  // smaller of the two that remain.
  build({}, {0.5, 0.2, 0.005});
  revins = 31;
  DISPLAY_reset_shaded_tol();
  EXPECT_NEAR(DISPLAY_ask_curve_tol(), 0.2, 1e-12);
  double edge = 0, chord = 0, angle = 0;
  DISPLAY_ask_shaded_tol(&edge, &chord, &angle);
  EXPECT_NEAR(edge, 0.2, 1e-12);
}

TEST_F(CurveTolerance, NothingAboveTheToleranceAndAZeroDenominatorChangeNothing) {
  build({}, {0.005}, true);
  revins = 31;
  DISPLAY_reset_shaded_tol();
  EXPECT_DOUBLE_EQ(DISPLAY_ask_curve_tol(), 0.01);
  // When no view offers a usable value the shaded tolerances are not set again either, so the step
  // leaves no trace.
  EXPECT_EQ(zjhost::journal().count("DISPLAY_set_shaded_tol"), 0u);
}

TEST_F(CurveTolerance, RevinsAndReleaseOfCreation) {
  struct Case {
    int revins;
    std::vector<std::string> history;
    bool recomputed;
  };
  const Case cases[] = {
      {31, {}, true},
      {32, {"Velkor V12.0.0.0", "Velkor V13.0.3.1"}, true},
      {32, {"Velkor V12.0.0.0", "Velkor V13.0.2.9"}, true},
      {32, {"Velkor V12.0.0.0", "Velkor V13.0.3.2"}, false},
      {32, {"Velkor V13.0.3.1"}, false},
      {32, {"x", "Velkor V13.0.3"}, false},
      {33, {}, false},
  };
  for (const auto& c : cases) {
    zjhost::testing::reset();
    build(c.history, {0.5});
    revins = c.revins;
    DISPLAY_reset_shaded_tol();
    EXPECT_EQ(DISPLAY_ask_curve_tol() > 0.01, c.recomputed) << c.revins << " " << c.history.size();
    // The history list must be released on each path, including those where the release rules the
    // step out.
    EXPECT_EQ(zjhost::live_history_lists(), 0);
  }
}

class SurfaceAnalysis : public DisplayConversion {
 protected:
  void SetUp() override {
    DisplayConversion::SetUp();
    PartBuilder b;
    b.workPart();
    part_ = b.build();
    root_ = DISPLAY_create_root_object();
  }
  // Returns a reference into the root's data, so calls after a conversion see what the conversion
  // wrote.
  SRFANL_data_s& data() { return display_root_data(root_).analysis; }
  tag_t part_ = NULL_TAG;
  tag_t root_ = NULL_TAG;
};

TEST_F(SurfaceAnalysis, TypeSixMovesIntoItsSlotWithTheOldBlendColours) {
  SRFANL_data_s d{};
  d.t = 6;
  d.mode = 1;
  d.r1 = 0.5;
  d.r2 = 0.7;
  d.g1 = 3;
  d.g2 = 4;
  d.f[0] = 1;
  d.f[1] = 2;
  d.f[2] = 3;
  DISPLAY_set_analysis_data(&d);
  const int sharp = 5;
  TEXT_t title = TEXT_init_string("BLENDSHARPCOLOR");
  // The attribute hangs on the root under a fixed title. The conversion takes its 5 into the slot
  // as blend_sharp_color and then removes the attribute.
  ES_add_attribute(root_, title, ES_ATT_INTEGER, &sharp);

  DISPLAY_convert_face_analysis_data();
  // Type 6 is kept at index 7 of slots while current_slot holds 6, so the two numbers must not be
  // mixed up.
  const SRFANL_slot_s& slot = data().slots[7];
  EXPECT_EQ(slot.mode, 1);
  EXPECT_DOUBLE_EQ(slot.r1, 0.5);
  EXPECT_DOUBLE_EQ(slot.g2, 4);
  EXPECT_DOUBLE_EQ(slot.extra[2], 3);
  EXPECT_EQ(slot.blend_sharp_color, 5);
  EXPECT_EQ(slot.num_colors, 2);
  // Once moved into the slot, the values at the top level go back to their resting state: zeros,
  // with 100000 for g1. The slots that received nothing carry the same 100000.
  EXPECT_DOUBLE_EQ(data().f[0], 0.0);
  EXPECT_DOUBLE_EQ(data().g1, 100000.0);
  EXPECT_EQ(data().mode, 0);
  EXPECT_EQ(data().current_slot, 6);
  EXPECT_EQ(data().x, 10);
  EXPECT_DOUBLE_EQ(data().slots[0].g1, 100000.0);
  EXPECT_EQ(ES_find_att_seq_number(root_, ES_ATT_INTEGER, title), 0);
  // The journal holds arguments as text with 17 significant digits, so 0.7 reads
  // 0.69999999999999996, while 0.5 is exact in binary and stays short.
  EXPECT_EQ(zjhost::journal().calls_of("DISPLAY_set_trans_scalar_data").at(0).args,
            (std::vector<std::string>{"0.5", "0.69999999999999996"}));
  EXPECT_FALSE(zjhost::part_transient(part_));
  TEXT_free(title);
}

TEST_F(SurfaceAnalysis, ModeTwoBecomesTypeTenWithoutScalarData) {
  SRFANL_data_s d{};
  d.t = 3;
  d.mode = 2;
  DISPLAY_set_analysis_data(&d);
  // Reaches the analysis conversion through the step that also sets the defaults, so one call has
  // to show both results.
  DISPLAY_set_conversion_defaults();
  EXPECT_EQ(data().t, 10);
  EXPECT_EQ(data().x, 2);
  EXPECT_EQ(data().mode, 0);
  EXPECT_EQ(zjhost::journal().count("DISPLAY_set_trans_scalar_data"), 0u);
  // The defaults of the same step.
  EXPECT_TRUE(display_root_data(root_).random_color_object);
  EXPECT_EQ(display_root_data(root_).foreground_color, 216);
}

// A host error restores the root part and the transient mark, then passes on.
TEST_F(SurfaceAnalysis, HostErrorRestoresRootPartAndMark) {
  PartBuilder other;
  const tag_t other_part = other.build();
  // The root part is a different part from the one being converted, so a step that failed to put
  // it back would be noticed.
  CONTEXT_set_root_part_quiet(other_part);
  SRFANL_data_s d{};
  DISPLAY_set_analysis_data(&d);
  zjhost::faults().raise("SRFANL_read_rec", 4711);
  EXPECT_THROW(DISPLAY_convert_face_analysis_data(), Orv::Error::Exception);
  EXPECT_EQ(CONTEXT_ask_root_part(), other_part);
  EXPECT_FALSE(zjhost::part_transient(part_));
}

TEST_F(SurfaceAnalysis, UpdateModeAndBackground) {
  auto& d = display_root_data(root_);
  d.shade_update_mode = 4;
  DISPLAY_convert_adv_vis_update_mode();
  EXPECT_EQ(d.adv_vis_update_mode, 4);
  d.shade_update_mode = 6;
  DISPLAY_convert_adv_vis_update_mode();
  // Mode 6 is not carried over, so the 4 from the call before remains.
  EXPECT_EQ(d.adv_vis_update_mode, 4);

  d.background_object = true;
  revins = 31;
  DISPLAY_convert_background();
  EXPECT_EQ(zjhost::journal().count("DISPLAY_set_background_type"), 0u);
  revins = 30;
  DISPLAY_convert_background();
  EXPECT_EQ(d.background_type[0], 2);
}

class FaceEdges : public DisplayConversion {
 protected:
  void SetUp() override {
    DisplayConversion::SetUp();
    PartBuilder b;
    b.workPart();
    parametric_ = b.entity(60, 7).last();
    // A second view of the same type that is not parametric. The steps must pass it by, which the
    // single journal call for parametric_ shows.
    plain_ = b.entity(60, 7).last();
    b.build();
    zjhost::views::set_parametric(parametric_, true);
    DISPLAY_create_root_object();
    root_ = DISPLAY__ask_root_object();
  }
  tag_t parametric_ = NULL_TAG, plain_ = NULL_TAG;
  DISPLAY_root* root_ = nullptr;
};

TEST_F(FaceEdges, AbsentOptionsAtVersion43DoNothingAt42InitialiseViews) {
  DISPLAY_convert_face_edge_options_v43(44);
  DISPLAY_convert_face_edge_options_v43(43);
  EXPECT_EQ(zjhost::journal().count("VIEW_init_shaded_edge_attributes"), 0u);
  EXPECT_EQ(zjhost::journal().count("DISPLAY__init_hidden_color"), 0u);
  // 42 is the first version tried that acts when the options are absent. It gives the parametric
  // view its initial edge attributes but sets no style, as there is no option to take one from.
  DISPLAY_convert_face_edge_options_v43(42);
  const auto calls = zjhost::journal().calls_of("VIEW_init_shaded_edge_attributes");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.at(0), std::to_string(parametric_));
  EXPECT_EQ(zjhost::journal().count("VIEW_set_shaded_edge_style"), 0u);
}

TEST_F(FaceEdges, OptionsMoveOntoParametricViews) {
  OM_set_logical(root_, DISPLAY_root_atts::show_face_edgesAttId, true);
  OM_set_logical(root_, DISPLAY_root_atts::face_edges_displayAttId, true);
  OM_set_int(root_, DISPLAY_root_atts::face_edges_colorAttId, 300);
  OM_set_int(root_, DISPLAY_root_atts::hidden_face_edgesAttId, -1);
  DISPLAY_convert_face_edge_options_v43(43);
  const std::string v = std::to_string(parametric_);
  // Showing face edges gives style 0. The colour 300 leads to no colour call, whereas 40 in the
  // second run does.
  EXPECT_EQ(zjhost::journal().calls_of("VIEW_set_shaded_edge_style").at(0).args, (std::vector<std::string>{v, "0"}));
  EXPECT_EQ(zjhost::journal().count("VIEW_set_shaded_edge_color"), 0u);
  // A hidden value of -1 gives style 2 and is not a colour, so the hidden colour is initialised
  // but not set.
  EXPECT_EQ(zjhost::journal().calls_of("VIEW_set_hidden_edge_style").at(0).args, (std::vector<std::string>{v, "2"}));
  EXPECT_EQ(zjhost::journal().count("DISPLAY__init_hidden_color"), 1u);
  EXPECT_EQ(zjhost::journal().count("DISPLAY_set_hidden_color"), 0u);
  EXPECT_FALSE(OM_is_opt_att_present(root_, DISPLAY_root_atts::show_face_edgesAttId));
  EXPECT_FALSE(OM_is_opt_att_present(root_, DISPLAY_root_atts::hidden_face_edgesAttId));

  // Show off gives style 2; a hidden value other than -1, -2 gives 1 and, as a colour,
  // the root's hidden colour.
  zjhost::journal().clear();
  OM_set_int(root_, DISPLAY_root_atts::hidden_colorAttId, -1);
  // The first run removed the options from the root, so they have to be put back before the second
  // one has anything to move.
  OM_set_logical(root_, DISPLAY_root_atts::show_face_edgesAttId, false);
  OM_set_int(root_, DISPLAY_root_atts::hidden_face_edgesAttId, 12);
  OM_set_int(root_, DISPLAY_root_atts::face_edges_colorAttId, 40);
  DISPLAY_convert_face_edge_options_v43(40);
  EXPECT_EQ(zjhost::journal().calls_of("VIEW_set_shaded_edge_style").at(0).args.at(1), "2");
  EXPECT_EQ(zjhost::journal().calls_of("VIEW_set_shaded_edge_color").at(0).args.at(1), "40");
  EXPECT_EQ(zjhost::journal().calls_of("VIEW_set_hidden_edge_style").at(0).args.at(1), "1");
  EXPECT_EQ(OM_ask_int(root_, DISPLAY_root_atts::hidden_colorAttId), 12);
}

// ---------------------------------------------------------------------------
// Display root rebuild and validation
// ---------------------------------------------------------------------------

TEST_F(DisplayConversion, BuildRootFromTheCache) {
  PartBuilder b;
  b.workPart();
  const tag_t layout = b.entity(61, 0).last();
  const tag_t temporary = b.entity(61, 0).last();
  const tag_t a = b.entity(60, 7).last();
  const tag_t drawing = b.entity(60, 10).last();
  const tag_t c = b.entity(60, 7).last();
  b.build();
  DISPLAY_create_root_object();
  DISPLAY_set_current_layout(layout);
  // Neither layout is persistent, yet only the one that is not current may be deleted; the current
  // one is kept and gets a name that begins with L1.
  zjhost::views::set_layout_persistent(layout, false);
  zjhost::views::set_layout_persistent(temporary, false);
  LAYOUT_create_cache(layout);
  int sequence = 1;
  for (tag_t v : {a, drawing, c}) {
    LAYOUT__create_view_cache(layout, v);
    // The cache is given sequences 1, 2 and 3 by hand, and the rebuild has to take them over as
    // the active sequences.
    zjhost::views::layout(layout).cache[v].sequence = sequence++;
  }
  zjhost::block("mvcom")->set_int(MVCOM_SWITCH, 1);
  // No view has sequence 9, so the 2 found afterwards, the sequence of the drawing view, must have
  // been written by the rebuild.
  zjhost::block("mvcom")->set_int(MVCOM_DSEQ, 9);
  MACH__checking_level = 1;

  DISPLAY_build_root();
  EXPECT_EQ(DSS_VIEW_ask_active_vseq_of_tag(a), 1);
  EXPECT_EQ(DSS_VIEW_ask_active_vseq_of_tag(drawing), 2);
  EXPECT_EQ(DSS_VIEW_ask_active_vseq_of_tag(c), 3);
  EXPECT_EQ(zjhost::block("mvcom")->get_int(MVCOM_DSEQ), 2);
  EXPECT_TRUE(zjhost::assertions().empty());
  EXPECT_EQ(zjhost::journal().calls_of("LAYOUT_repair_class").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("DISPLAY_delete_temporary_layout").at(0).args.at(0),
            std::to_string(temporary));
  EXPECT_EQ(Orv::OM::UserObjectName::Get(layout).rfind("L1", 0), 0u);
  EXPECT_EQ(zjhost::journal().count("DISPLAY_cleanup_temporary_views"), 1u);
}

// Without a cache the old view list of the display root gives the active views
// (an entry of 0 is skipped).
TEST_F(DisplayConversion, BuildRootFromTheOldViewList) {
  PartBuilder b;
  b.workPart();
  const tag_t layout = b.entity(61, 0).last();
  const tag_t view = b.entity(60, 7).last();
  // Five tags give 2 views, items 4 and 5. Item 4 is 0 and is skipped but still uses up its
  // number, so the view in item 5 becomes sequence 2 and is the only active one.
  const tag_t root = b.entity(53, 21).simpleTags(rtc(88), {layout, 0, 0, 0, view}).last();
  b.build();
  zjhost::views::make_display_root(root);
  zjhost::views::set_display_root(root);
  DISPLAY_set_current_layout(layout);
  revins = 48;
  DISPLAY_build_root();
  EXPECT_EQ(DSS_VIEW_ask_active_vseq_of_tag(view), 2);
  EXPECT_EQ(zjhost::views::display().active.size(), 1u);
}

// Without a current layout the first layout is loaded and the conversion data goes;
// without any layout nothing is loaded and the data stays. Either way a partially
// loaded part still has its face-edge options converted.
TEST_F(DisplayConversion, BuildRootWithoutCurrentLayout) {
  for (bool with_layout : {false, true}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().partiallyLoaded();
    const tag_t root = b.entity(53, 21).last();
    // The layout entity exists in the second round but is not made current, so the rebuild has to
    // look for it.
    const tag_t layout = with_layout ? b.entity(61, 0).last() : NULL_TAG;
    b.build();
    zjhost::views::make_display_root(root);
    zjhost::views::set_display_root(root);
    zjhost::views::hrt_conversion_data().present = true;
    OM_set_int(TAG_ask_pointer_of_tag(root), DISPLAY_root_atts::hidden_colorAttId, -1);
    revins = 42;
    DISPLAY_build_root();
    // The conversion of the face-edge options must not depend on whether a layout was found.
    EXPECT_EQ(zjhost::journal().count("DISPLAY__init_hidden_color"), 1u) << with_layout;
    const auto loads = zjhost::journal().calls_of("DSS_LYT_load_layout");
    if (with_layout) {
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(loads[0].args, (std::vector<std::string>{std::to_string(layout), "1", "false", "true"}));
      EXPECT_FALSE(zjhost::views::hrt_conversion_data().present);
      EXPECT_TRUE(zjhost::internal_errors().empty());
    } else {
      EXPECT_TRUE(loads.empty());
      EXPECT_TRUE(zjhost::views::hrt_conversion_data().present);
      ASSERT_EQ(zjhost::internal_errors().size(), 1u);
      EXPECT_EQ(zjhost::internal_errors()[0].text, "Part has no layouts!");
    }
  }
}

// Stray records go; a current layout the display does not show is repaired (a
// drafting member found twice removed with a log line, a model view found twice
// copied) and reloaded; type-54 entities of old parts are logged for deletion.
TEST_F(DisplayConversion, ValidateRootRepairsAndReloadsTheLayout) {
  PartBuilder b;
  b.workPart();
  const tag_t layout = b.entity(61, 0).name("LAY").last();
  const tag_t model = b.entity(60, 7).name("MODEL").last();
  const tag_t member = b.entity(60, 3).name("MEMBER").last();
  const tag_t old54 = b.entity(54, 0).last();
  // The entity becomes a display root below while still holding these records. A display root
  // keeps its values in its own data, so validation has to drop them.
  const tag_t root = b.entity(53, 21)
                         .simpleTags(rtc(88), {1, 2, 3})
                         .simpleReals(rtc(2), {1.0})
                         .simpleInts(rtc(4), {4})
                         .simpleInts(rtc(25), {5, 6})
                         .last();
  b.build();
  zjhost::views::make_display_root(root);
  zjhost::views::set_display_root(root);
  zjhost::views::set_drafting_member(member, true);
  zjhost::views::display().current_layout = layout;
  // Both views stand twice. The second model is replaced by a copy with a new tag and the second
  // member is dropped, so four entries become model, member, copy.
  add_views(layout, {model, member, model, member});
  MACH__checking_level = 2;
  // 33 is the last revision at which type-54 entities are logged for deletion; the test with 34
  // covers the other side.
  revins = 33;

  DISPLAY_validate_root();
  EXPECT_NE(zjhost::system_log().find("Validating DISPLAY_root....\n"), std::string::npos);
  EXPECT_FALSE(DISPLAY__ask_root_has_rm_records(TAG_ask_pointer_of_tag(root)));
  const auto views = views_of(layout);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0], model);
  EXPECT_EQ(views[1], member);
  EXPECT_NE(views[2], model);
  EXPECT_NE(zjhost::system_log().find("Duplicate view MEMBER [" + std::to_string(member) + "] removed from layout LAY [" +
                                      std::to_string(layout) + "]\n"),
            std::string::npos);
  EXPECT_EQ(zjhost::journal().calls_of("DSS_LYT_load_layout").at(0).args,
            (std::vector<std::string>{std::to_string(layout), "1", "true", "true"}));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old54));
}

// Each further pass of the duplicate repair is traced as a call nested in the pass
// before it, and each return is followed by "Recursive call succeeded".
TEST_F(DisplayConversion, DuplicateRepairTracesEachPassAsANestedCall) {
  PartBuilder b;
  b.workPart();
  const tag_t layout = b.entity(61, 0).name("LAY").last();
  const tag_t member = b.entity(60, 3).name("MEMBER").last();
  const tag_t root = b.entity(53, 21).last();
  b.build();
  zjhost::views::make_display_root(root);
  zjhost::views::set_display_root(root);
  zjhost::views::set_drafting_member(member, true);
  zjhost::views::display().current_layout = layout;
  // Three entries of one view need three passes: each of the first two removes one duplicate and
  // calls the repair again, and the third finds a single view and stops.
  add_views(layout, {member, member, member});
  MACH__checking_level = 1;
  zjhost::set_debug_flag("DISPLAY_conversion", 1);

  DISPLAY_validate_root();

  EXPECT_EQ(views_of(layout), std::vector<tag_t>{member});
  const std::string has = "layout " + std::to_string(layout) + " has ";
  std::vector<std::string> seen;
  std::istringstream trace(zjhost::trace_log());
  for (std::string line; std::getline(trace, line);) {
    // Indentation is stripped so that the comparison rests on the order of the lines and not on
    // how deep they are printed. A line of blanks only becomes empty and matches nothing below.
    line.erase(0, line.find_first_not_of(' '));
    if (line == "enter repair_layout_if_needed" || line == "return repair_layout_if_needed: default exit" ||
        line == "Recursive call succeeded" || line.rfind(has, 0) == 0)
      seen.push_back(line);
  }
  // The passes open one inside another with 3, 2 and 1 views and then close from the inside out.
  // The success line follows the two inner returns; the outermost pass was not called by another,
  // so its return ends the list.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter repair_layout_if_needed", has + "3 views",
                                            "enter repair_layout_if_needed", has + "2 views",
                                            "enter repair_layout_if_needed", has + "1 views",
                                            "return repair_layout_if_needed: default exit", "Recursive call succeeded",
                                            "return repair_layout_if_needed: default exit", "Recursive call succeeded",
                                            "return repair_layout_if_needed: default exit"}));
}

// A drawing layout the display shows is not examined view by view; type-54
// entities stay from revins 34.
TEST_F(DisplayConversion, ValidateRootLeavesAShownDrawingLayout) {
  PartBuilder b;
  b.workPart();
  const tag_t layout = b.entity(61, 0).last();
  const tag_t member = b.entity(60, 3).last();
  const tag_t old54 = b.entity(54, 0).last();
  b.build();
  DISPLAY_create_root_object();
  DISPLAY_set_current_layout(layout);
  LAYOUT_set_drawing_layout(layout, true);
  // The repeated member would be removed from a layout under repair. Here both entries must still
  // be there afterwards, which shows that the views were not gone through.
  add_views(layout, {member, member});
  revins = 34;
  DISPLAY_validate_root();
  EXPECT_EQ(zjhost::journal().count("DSS_LYT_load_layout"), 0u);
  EXPECT_EQ(views_of(layout).size(), 2u);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(old54));
}

}  // namespace
