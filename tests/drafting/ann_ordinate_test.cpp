// Ordinate dimensions of V9 and V10 parts: shared origins, margins, the display
// record, failures of the host's origin and margin routines, and the old ordinate
// routines that fill the ordinate blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "drafting/ann_v9.h"
#include "step_faults.h"
#include "support/pending.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

namespace dr = zjhost::testing::drafting;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

int count(tag_t e, int index) {
  int c = rtc(index);
  int n = 0;
  rm503(&e, &c, &n);
  return n;
}
tag_t link(tag_t e, int index, int r) {
  int c = rtc(index);
  tag_t t = NULL_TAG;
  rm424(&e, &c, &r, &t);
  return t;
}
std::array<int, 2> link_ints(tag_t e, int r) {
  std::array<int, 2> v{};
  int c = rtc(38);
  int item = 2;
  int two = 2;
  rm422(&e, &c, &r, &item, &two, v.data());
  return v;
}
std::vector<tag_t> of_type(int type, int subtype) {
  std::vector<tag_t> out;
  for (tag_t t : zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(CONTEXT_ask_work_part())))
    if (RM_ask_entity_type(t) == type && RM_ask_entity_subtype(t) == subtype) out.push_back(t);
  return out;
}
std::vector<tag_t> origins() { return of_type(26, 18); }
std::vector<tag_t> margins() { return of_type(135, 14); }

// An ordinate dimension with its base point (x, y) in [40] and its old parameters
// (origin kind, display flag) in [64].
void ordinate(PartBuilder& b, int subtype, const std::string& label, double x, double y, int kind, int flag = 0) {
  b.entity(26, subtype).as(label).reals(rtc(40), {x, y}).ints(rtc(64), {kind, flag});
}

// Dimensions on one old margin line (end points (0, 0) and (3, 4)): "a" and "b" of
// kind 1 at one base point (within the host's zero tolerance), "c" of kind 2 there.
std::map<std::string, tag_t> build_three(int version = 14) {
  PartBuilder b;
  b.workPart().version(version);
  b.entity(29).as("margin line");
  ordinate(b, 13, "a", 1.0, 2.0, 1);
  ordinate(b, 14, "b", 1.0 + 1e-12, 2.0, 1);
  ordinate(b, 13, "c", 1.0, 2.0, 2);
  b.build();
  zjhost::ev::set_old_data(b.tag("margin line"), {0, 0, 0, 3, 4, 0});
  std::map<std::string, tag_t> t;
  for (const char* l : {"margin line", "a", "b", "c"}) t[l] = b.tag(l);
  for (const char* d : {"a", "b", "c"}) dr::add_assoc(t[d], 38, t["margin line"], 2, 0);
  return t;
}

void run_pass(int mode, const std::vector<tag_t>& dimensions) {
  ann_open_ordinate_origin_table(&mode);
  for (tag_t d : dimensions) ann_convert_v9_ordinate_dimension(&d);
  ann_close_ordinate_origin_table();
}

}  // namespace

// Dimensions of one base point, view and kind share an origin; another kind makes a
// second. Each gets a margin on its origin and its FAENT links re-pointed; the old
// base point and parameter records go. In mode 1 what is made has no view links.
TEST(AnnOrdinate, DimensionsOfOneBasePointAndKindShareAnOrigin) {
  zjhost::testing::reset();
  std::map<std::string, tag_t> t = build_three();
  zjhost::journal().watch("drf_Ordinate_CreateOrigin");
  zjhost::journal().watch("drf_Ordinate_CreateMargin");
  const std::size_t blocks = zjhost::live_blocks();
  ann_convert_drafting_v9_to_v10();
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  EXPECT_EQ(zjhost::block("dimspc")->get_int(496), 0);

  const std::vector<tag_t> o = origins();
  const std::vector<tag_t> m = margins();
  ASSERT_EQ(o.size(), 2u);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(o[0]), "ORIGIN_1");
  EXPECT_EQ(Orv::OM::UserObjectName::Get(o[1]), "ORIGIN_2");
  for (tag_t x : {o[0], o[1]}) EXPECT_EQ(count(x, 25), 0);
  for (tag_t x : {o[0], o[1], m[0], m[1], m[2]}) EXPECT_EQ(count(x, 1382), 0);
  const std::map<std::string, std::pair<tag_t, tag_t>> expected = {
      {"a", {o[0], m[0]}}, {"b", {o[0], m[1]}}, {"c", {o[1], m[2]}}};
  for (const auto& [label, om] : expected) {
    SCOPED_TRACE(label);
    const tag_t d = t[label];
    ASSERT_EQ(count(d, 38), 2);
    EXPECT_EQ(link(d, 38, 1), om.first);
    EXPECT_EQ(link_ints(d, 1), (std::array<int, 2>{1, 0}));
    EXPECT_EQ(link(d, 38, 2), om.second);
    EXPECT_EQ(link_ints(d, 2), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(count(d, 40), 0);
    EXPECT_EQ(count(d, 64), 0);
    EXPECT_EQ(count(d, 1566), 1);
    // The margin of an old margin line keeps only its origin link.
    EXPECT_EQ(count(om.second, 1560), 1);
    EXPECT_EQ(link(om.second, 1560, 1), om.first);
  }
  // Margin kinds by subtype; point and direction from the old line; no margin link.
  std::vector<std::string> calls;
  for (const std::string& line : zjhost::journal().lines())
    if (line.rfind("drf_", 0) == 0) calls.push_back(line);
  ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[1], "drf_Ordinate_CreateMargin(1, " + std::to_string(o[0]) + ", 0, 0, 0, 0, 3, 4, 0)");
  EXPECT_EQ(calls[2], "drf_Ordinate_CreateMargin(2, " + std::to_string(o[0]) + ", 0, 0, 0, 0, 3, 4, 0)");
  EXPECT_EQ(calls[3].rfind("drf_Ordinate_CreateOrigin(", 0), 0u);
  EXPECT_NE(calls[3].find(", 0, 1, 0, 2, 1, 2)"), std::string::npos) << calls[3];  // kind 2
}

// The display record: with display flag 2 the first segment of line 1 gives y2 - y1
// (subtype 13) or x2 - x1 (subtype 14); the angle is the old code's, not pi/4.
TEST(AnnOrdinate, DisplayRecordOfTheOldParameters) {
  for (int subtype : {13, 14}) {
    SCOPED_TRACE(subtype);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(14);
    ordinate(b, subtype, "d", 0.0, 0.0, 1, 2);
    b.build();
    const tag_t d = b.tag("d");
    dr::add_line(d, 1, 0, {{1.0, 2.0, 4.0, 7.5}});
    run_pass(1, {d});
    int c = rtc(1566);
    int record = 1;
    int item = 1;
    int one = 1;
    int flag = 0;
    rm422(&d, &c, &record, &item, &one, &flag);
    double reals[5];
    int five = 5;
    item = 2;
    rm423(&d, &c, &record, &item, &five, reals);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(reals[0], 0.7853981633974477);
    EXPECT_EQ(reals[4], subtype == 13 ? 5.5 : 3.0);
    EXPECT_EQ(zjhost::block("dimstc")->get_real(1184), 0.7853981633974477);
    EXPECT_EQ(zjhost::block("dimspc")->get_int(484), 1);
  }
}

// Results of the host's origin and margin routines: 99 asks for a new origin once
// (a second 99 fails the margin); a failed margin still re-points the links; a failed
// origin leaves the dimension's base point, old records and links as they were.
TEST(AnnOrdinate, OriginAndMarginFailures) {
  struct Case {
    const char* what;
    std::vector<int> origin_answers, margin_answers;
    std::size_t origins, margins;
    bool converted;
  };
  const std::vector<Case> cases = {
      {"99 then done", {}, {99, 0}, 2, 1, true},
      {"99 twice", {}, {99, 99}, 2, 0, true},
      {"margin fails", {}, {7}, 1, 0, true},
      {"origin fails", {3}, {}, 0, 0, false},
      {"99, then the new origin fails", {0, 4}, {99}, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(14);
    b.entity(29).as("line");
    ordinate(b, 13, "d", 1.0, 2.0, 1, 0);
    b.build();
    const tag_t d = b.tag("d");
    dr::add_assoc(d, 38, b.tag("line"), 2, 0);
    for (int a : c.origin_answers) zjhost::answers().push_int("drf_Ordinate_CreateOrigin", a);
    for (int a : c.margin_answers) zjhost::answers().push_int("drf_Ordinate_CreateMargin", a);
    zjhost::clear_system_log();
    run_pass(1, {d});
    EXPECT_EQ(origins().size(), c.origins);
    EXPECT_EQ(margins().size(), c.margins);
    EXPECT_EQ(count(d, 1566), 1);  // written before the origin is looked for
    if (c.converted) {
      ASSERT_EQ(count(d, 38), 2);
      EXPECT_EQ(link(d, 38, 1), origins().back());
      EXPECT_EQ(link(d, 38, 2), c.margins == 1 ? margins().back() : NULL_TAG);
      EXPECT_EQ(count(d, 40), 0);
      EXPECT_EQ(count(d, 64), 0);
    } else {
      ASSERT_EQ(count(d, 38), 1);
      EXPECT_EQ(link(d, 38, 1), b.tag("line"));
      EXPECT_EQ(link_ints(d, 1), (std::array<int, 2>{2, 0}));
      EXPECT_EQ(count(d, 40), 1);
      EXPECT_EQ(count(d, 64), 1);
      EXPECT_NE(zjhost::system_log().find("Ordinate dimension " + std::to_string(d) + " not converted: no origin\n"),
                std::string::npos)
          << zjhost::system_log();
      // The draft point (subtype 37) made for the failed origin goes.
      ASSERT_FALSE(of_type(25, 37).empty());
      EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(of_type(25, 37).back()));
    }
  }
}

// A first FAENT link that is no old margin line is the margin's link (kept as its
// second [1560] link); a dimension without a base point is logged for deletion; a
// null second FAENT link of kind 6 gets a draft point at the second reference point.
TEST(AnnOrdinate, MarginLinksSecondPointsAndDimensionsWithoutBasePoint) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(3).as("edge");
  ordinate(b, 14, "d", 1.0, 2.0, 1);
  b.reals(rtc(40), {5.0, 6.0});
  b.entity(26, 13).as("no base").ints(rtc(64), {1, 0});
  b.build();
  const tag_t d = b.tag("d");
  dr::add_assoc(d, 38, b.tag("edge"), 2, 0);
  dr::add_assoc(d, 38, NULL_TAG, 6, 0);
  zjhost::journal().watch("drf_Ordinate_CreateMargin");
  run_pass(1, {d, b.tag("no base")});

  ASSERT_EQ(margins().size(), 1u);
  const tag_t m = margins()[0];
  EXPECT_EQ(count(m, 1560), 2);
  EXPECT_EQ(link(m, 1560, 2), b.tag("edge"));
  EXPECT_EQ(zjhost::journal().lines().back(), "drf_Ordinate_CreateMargin(2, " + std::to_string(origins()[0]) + ", " +
                                                 std::to_string(b.tag("edge")) + ", 0, 0, 0, 0, 0, 0)");
  // FAENT: 1 the origin, 2 the new draft point at (5, 6), 3 the margin.
  ASSERT_EQ(count(d, 38), 3);
  const tag_t point = link(d, 38, 2);
  ASSERT_NE(point, NULL_TAG);
  EXPECT_TRUE(ANN_DRFPT_is_draft_point(point));
  EXPECT_EQ(zjhost::testing::simple_reals(point, rtc(2)), (std::vector<double>{5.0, 6.0, 0.0}));
  EXPECT_EQ(link_ints(d, 2), (std::array<int, 2>{1, 100}));
  EXPECT_EQ(link(d, 38, 3), m);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("no base")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(d));
}

// Mode 2 (the ladder step of versions 15 to 17, directly and through the ladder): the
// origin depends on the dimension's view and takes its member view; the draft point
// depends on the member view; the margin takes the member view too.
TEST(AnnOrdinate, TheV10StepGivesMemberViews) {
  for (bool through_ladder : {false, true}) {
    SCOPED_TRACE(through_ladder);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(15);
    b.entity(60, 1).as("view");
    b.entity(60, 2).as("member");
    b.entity(29).as("line");
    ordinate(b, 13, "d", 1.0, 2.0, 1);
    b.build();
    const tag_t d = b.tag("d");
    const tag_t member = b.tag("member");
    dr::add_assoc(d, 38, b.tag("line"), 2, 0);
    dr::add_link(d, 25, b.tag("view"));
    dr::add_link(d, 1382, member);
    if (through_ladder) {
      f3509(15);
    } else {
      ann_convert_ordinate_dims_v10();
    }
    ASSERT_EQ(origins().size(), 1u);
    ASSERT_EQ(margins().size(), 1u);
    EXPECT_EQ(zjhost::block("dimspc")->get_int(496), 0);
    EXPECT_EQ(count(d, 40), 0);
    // Later steps of the ladder turn the links into associativity records.
    if (through_ladder) continue;
    const tag_t o = origins()[0];
    const tag_t m = margins()[0];
    EXPECT_EQ(link(d, 38, 1), o);
    EXPECT_TRUE(ES_VDG_is_dependent_in_view(o, b.tag("view")));
    EXPECT_EQ(count(o, 25), 0);
    EXPECT_EQ(zjhost::testing::simple_tags(o, rtc(1382)), std::vector<tag_t>{member});
    EXPECT_EQ(zjhost::testing::simple_tags(m, rtc(1382)), std::vector<tag_t>{member});
    EXPECT_EQ(zjhost::testing::simple_tags(d, rtc(1382)), std::vector<tag_t>{member});
    const tag_t point = link(o, 38, 1);
    EXPECT_TRUE(ES_VDG_is_dependent_in_view(point, member));
  }
}

// The V10 step converts a dimension logged for deletion like any other: it makes the
// origin that a later dimension of the same base point shares.
TEST(AnnOrdinate, TheV10StepConvertsDimensionsLoggedForDeletion) {
  zjhost::testing::reset();
  std::map<std::string, tag_t> t = build_three(15);
  UPDATE_log_entity_to_delete(t["a"]);

  ann_convert_ordinate_dims_v10();

  EXPECT_EQ(count(t["a"], 1566), 1);
  EXPECT_EQ(count(t["a"], 40), 0);
  ASSERT_EQ(origins().size(), 2u);
  // The origin made for "a" is shared by "b"; "c" of another kind has its own.
  const tag_t shared = link(t["a"], 38, 1);
  EXPECT_EQ(origins()[0], shared);
  EXPECT_EQ(link(t["b"], 38, 1), shared);
  EXPECT_EQ(link(t["c"], 38, 1), origins()[1]);
  EXPECT_EQ(margins().size(), 3u);
}

// kc_ordim_j2517 and kc_ordim_k2619 fill their places of "dimstc", directly and
// through the conversion root's forwarding is tested with the plug-in.
TEST(AnnOrdinate, J2517AndK2619SetTheOrdinateBlock) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(15);
  b.entity(60, 1).as("view");
  b.build();
  const tag_t view = b.tag("view");
  const double matrix[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  VIEW_set_matrix(view, matrix);
  VIEW_set_scale(view, 2.0);
  const double origin[3] = {10.0, 20.0, 0.0};
  VIEW_set_origin(view, origin);
  zjhost::GlobalBlock& stc = *zjhost::block("dimstc");
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    const tag_t point = dr::add_draft_point(b.part(), {0, 0}, {1.0, 2.0, 3.0}, {});
    dr::add_link(point, 25, view);
    stc.set_int(2748, static_cast<int>(0xabcd0000u));
    stc.set_tag(2736, 77);
    ann_open_ordinate_origin_table(&mode);
    unsigned e = point;
    kc_ordim_j2517(&e);
    ann_close_ordinate_origin_table();
    if (mode == 1) {  // through the current matrix (the identity), the view link kept
      EXPECT_EQ(stc.get_real(48), 1.0);
      EXPECT_EQ(stc.get_real(56), 2.0);
      EXPECT_EQ(stc.get_real(1072), 1.0);
      EXPECT_EQ(count(point, 25), 1);
    } else {  // into the view (swapped, scaled) and onto the drawing; the view link goes
      EXPECT_EQ(stc.get_real(48), 4.0);
      EXPECT_EQ(stc.get_real(56), 2.0);
      EXPECT_EQ(stc.get_real(1072), 14.0);
      EXPECT_EQ(stc.get_real(1080), 22.0);
      EXPECT_EQ(count(point, 25), 0);
    }
    EXPECT_EQ(stc.get_tag(2736), NULL_TAG);
    EXPECT_EQ(stc.get_tag(2744), point);
    EXPECT_EQ(static_cast<unsigned>(stc.get_int(2748)), 0xabcd6401u);
  }

  for (int i = 988; i <= 994; ++i) stc.set_int(4 * static_cast<std::size_t>(i), 5);
  stc.set_int(4352, 5);
  stc.set_int(4052, 0);
  zjhost::journal().clear();
  kc_ordim_k2619();
  EXPECT_EQ(stc.get_int(4052), 1);
  for (int i = 988; i <= 994; ++i) EXPECT_EQ(stc.get_int(4 * static_cast<std::size_t>(i)), 0) << i;
  EXPECT_EQ(stc.get_int(4352), 0);
  EXPECT_EQ(zjhost::journal().lines(), (std::vector<std::string>{"ANN_TMP_init_text_block_pointers(1)"}));
}

// kc_ordim_k2642: a draft point gives its mapped position and reals 9 and 10 (code 3);
// a line its end points in the order that puts the origin on the left (side 0), else
// reversed (side 100); code and side go into the third int.
TEST(AnnOrdinate, K2642GivesPointsAndLineEnds) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(3).as("up");
  b.build();
  zjhost::ev::set_old_data(b.tag("up"), {0, 0, 0, 0, 5, 0});
  const tag_t point = dr::add_draft_point(b.part(), {0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9.5, 10.5}, {});
  zjhost::GlobalBlock& stc = *zjhost::block("dimstc");
  stc.set_tag(3952, 42);
  const int mode = 1;
  ann_open_ordinate_origin_table(&mode);
  double matrix[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  double reals[4];
  int ints[3] = {0, 0, static_cast<int>(0x12340000u)};
  unsigned e = point;
  kc_ordim_k2642(&e, matrix, reals, ints);
  EXPECT_EQ(std::vector<double>(reals, reals + 4), (std::vector<double>{2, 4, 9.5, 10.5}));
  EXPECT_EQ(ints[0], static_cast<int>(point));
  EXPECT_EQ(ints[1], 42);
  EXPECT_EQ(static_cast<unsigned>(ints[2]), 0x12340003u);

  for (double x : {-1.0, 1.0}) {  // the origin left of the upward line, then right of it
    SCOPED_TRACE(x);
    stc.set_real(0, x);
    stc.set_real(8, 1.0);
    e = b.tag("up");
    kc_ordim_k2642(&e, matrix, reals, ints);
    if (x < 0) {
      EXPECT_EQ(std::vector<double>(reals, reals + 4), (std::vector<double>{0, 0, 0, 10}));
      EXPECT_EQ(static_cast<unsigned>(ints[2]), 0x12340001u);
    } else {
      EXPECT_EQ(std::vector<double>(reals, reals + 4), (std::vector<double>{0, 10, 0, 0}));
      EXPECT_EQ(static_cast<unsigned>(ints[2]), 0x12346401u);
    }
  }
  ann_close_ordinate_origin_table();
}

// A host error in any call of the ordinate pass reaches the caller with the table
// closed (its storage freed, the mode back to 0).
TEST(AnnOrdinate, HostErrorsCloseTheTable) {
  drafting_test::sweep_host_errors(
      [] {
        build_three();
        zjhost::answers().push_int("drf_Ordinate_CreateMargin", 99);
      },
      [] {
        ann_convert_drafting_v9_to_v10();
      },
      [] { EXPECT_EQ(zjhost::block("dimspc")->get_int(496), 0); });
  drafting_test::sweep_host_errors([] { build_three(15); }, [] { ann_convert_ordinate_dims_v10(); },
                                   [] { EXPECT_EQ(zjhost::block("dimspc")->get_int(496), 0); });
}

// Through the ladder at version 14 a dimension whose origin cannot be made keeps its
// base point and its link to the old margin line; the load completes and logs it.
TEST(AnnOrdinate, ALoadWhoseOriginFailsKeepsTheBasePoint) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(29).as("line");
  ordinate(b, 13, "d", 1.0, 2.0, 1, 0);
  b.build();
  const tag_t d = b.tag("d");
  dr::add_assoc(d, 38, b.tag("line"), 2, 0);
  // Its general data keeps it valid for the drafting fix-up pass.
  zjhost::rm::add_record(d, rtc(42), {{zjhost::rm::Element::Int(1)}});
  zjhost::answers().push_int("drf_Ordinate_CreateOrigin", 2);
  zjhost::clear_system_log();
  f3509(14);
  EXPECT_NE(zjhost::system_log().find("Ordinate dimension " + std::to_string(d) + " not converted: no origin\n"),
            std::string::npos);
  EXPECT_EQ(count(d, 40), 1);
  EXPECT_EQ(count(d, 64), 1);
  EXPECT_TRUE(origins().empty());
  // Its first link (later steps may carry it into an associativity record) is the line.
  const tag_t first = count(d, 38) > 0 ? link(d, 38, 1) : link(d, 1726, 1);
  EXPECT_EQ(first, b.tag("line"));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(d));
}

TEST(AnnOrdinate, TheV9DraftingStepsAreNoLongerPlaceholders) {
  const std::vector<std::string>& pending = varnel::pending_steps();
  for (const char* step : {"ann_convert_v9_solid_links", "ann_convert_drafting_v9_to_v10", "ann_convert_v9_link_records",
                           "ann_convert_ordinate_dims_v10", "kc252d", "kc_ordim_j2517", "kc_ordim_k2642",
                           "kc_ordim_k2619"})
    EXPECT_EQ(std::count(pending.begin(), pending.end(), step), 0) << step;
}
