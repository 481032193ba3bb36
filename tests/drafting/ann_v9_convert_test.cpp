// The V9 drafting driver: each subtype's steps in their order, dimensions (parameter
// record, FAENT check, colour-font-width, condemned ones) and the drafting-parameter entity.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/ann_v9.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

namespace dr = zjhost::testing::drafting;
using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using Calls = std::vector<std::string>;

std::vector<Element> mixed(int ints, int reals) {
  std::vector<Element> out;
  for (int k = 0; k < ints; ++k) out.push_back(Element::Int(k == 2 ? 1 : 0));
  for (int k = 0; k < reals; ++k) out.push_back(Element::Real(0.5));
  return out;
}
int count(tag_t e, int code) {
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}

// The host call that marks each step.
const std::map<std::string, Calls>& markers() {
  static const std::map<std::string, Calls> m = {
      {"parms", {"es011", "rm206"}},
      {"link parms", {"es011", "rm208"}},
      {"cfw", {"es011", "DRF_AID_set_cfw"}},
      {"sides", {"es2682"}},
      {"arcs", {"ANN_ARC_ask_type_and_sequence_number"}},
      {"centerline", {"ANN_DRFPT_create", "rm208", "rm208"}},  // the association, the new line object
      {"crosshatch", {"es011", "rm206", "ANN_XHATCH_add_crosshatch_definition_data"}},
      {"font", {"ES_write_font"}},
      {"kc252d", {"du100"}},
  };
  return m;
}

}  // namespace

// Every aid holds its old parameter record, an old arc record and a [44] record whose
// item 2 is 9; the journal shows each subtype's steps in the order of the table.
TEST(AnnConvertV9DraftingAid, SubtypeStepsInOrder) {
  struct Case {
    int subtype;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {1, {"parms", "cfw", "sides", "kc252d"}},
      {2, {"parms", "cfw", "sides", "sides", "kc252d"}},
      {3, {"parms", "cfw", "sides", "sides", "kc252d"}},
      {4, {"parms", "cfw", "sides", "sides", "arcs", "kc252d"}},
      {5, {"parms", "centerline", "arcs", "kc252d"}},
      {6, {"crosshatch", "kc252d", "cfw"}},
      {7, {"arcs", "kc252d"}},
      {8, {"parms", "arcs", "kc252d", "cfw"}},
      {9, {"font", "parms", "kc252d", "cfw"}},
      {10, {"link parms", "kc252d", "cfw"}},
      {11, {"kc252d", "cfw"}},
  };
  const std::map<int, std::pair<int, std::vector<Element>>> old_records = {
      {1, {1262946, mixed(3, 4)}},  {2, {2966850, mixed(21, 6)}}, {3, {2704674, mixed(21, 5)}},
      {4, {2966786, mixed(21, 6)}}, {5, {2311394, mixed(3, 8)}},  {6, {2114978, mixed(4, 7)}},
      {8, {2049218, mixed(3, 7)}},  {9, {1787266, mixed(3, 6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(14);
    b.entity(5).as("arc");
    b.entity(25, c.subtype).as("aid");
    auto it = old_records.find(c.subtype);
    if (it != old_records.end()) b.record(it->second.first, it->second.second);
    b.record(0x4c0f0223, {Element::Tag(NULL_TAG), Element::Int(7), Element::Int(2)});
    if (c.subtype == 10)
      b.record(0x400f4643, {Element::Tag(NULL_TAG), Element::Int(1), Element::Int(2), Element::Real(1), Element::Real(5),
                            Element::Real(6), Element::Real(7), Element::Real(8), Element::Real(9)});
    b.build();
    tag_t aid = b.tag("aid");
    dr::add_line(aid, 9, 0, {});
    Calls expected;
    for (const std::string& step : c.steps) {
      const Calls& m = markers().at(step);
      expected.insert(expected.end(), m.begin(), m.end());
    }
    zjhost::journal().clear();
    for (const auto& [step, calls] : markers())
      for (const std::string& call : calls) zjhost::journal().watch(call);
    ann_convert_v9_drafting_aid(&aid, c.subtype);
    Calls got;
    for (const std::string& line : zjhost::journal().lines()) got.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(got, expected);
  }
}

TEST(AnnConvertV9DraftingAid, ArcTypesAndFlags) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(25, 4).as("a4").ints(738018, {1, 5, 6});
  b.record(0x4c0f0223, {Element::Tag(NULL_TAG), Element::Int(0x777), Element::Int(2)});
  b.entity(25, 8).as("a8").ints(738018, {1, 5, 6});
  b.record(0x4c0f0223, {Element::Tag(NULL_TAG), Element::Int(0x777), Element::Int(2)});
  b.entity(25, 7).as("a7");
  b.record(0x4c0f0223, {Element::Tag(NULL_TAG), Element::Int(0x777), Element::Int(2)});
  b.entity(26, 7).as("d7");
  b.record(0x4c0f0223, {Element::Tag(NULL_TAG), Element::Int(0x12345678), Element::Int(2)});
  b.entity(26, 9).as("d9");
  b.record(0x4c0f0223, {Element::Tag(NULL_TAG), Element::Int(0x777), Element::Int(2)});
  b.build();
  auto item = [](tag_t e, int c, int i) {
    int r = 1;
    int one = 1;
    int v = 0;
    rm422(&e, &c, &r, &i, &one, &v);
    return v;
  };
  for (const char* t : {"a4", "a8", "a7"}) {
    tag_t e = b.tag(t);
    ann_convert_v9_drafting_aid(&e, RM_ask_entity_subtype(e));
  }
  for (const char* t : {"d7", "d9"}) {
    tag_t e = b.tag(t);
    ann_set_v9_arc_types(&e);
  }
  EXPECT_EQ(item(b.tag("a4"), 0x4c0f0223, 2), 5);
  EXPECT_EQ(item(b.tag("a8"), 0x4c0f0223, 2), 4);
  EXPECT_EQ(item(b.tag("a7"), 0x4c0f0223, 2), 6);
  EXPECT_EQ(item(b.tag("d7"), 0x4c0f0223, 2), 0x12340104);
  EXPECT_EQ(item(b.tag("d9"), 0x4c0f0223, 2), 3);
  EXPECT_EQ(item(b.tag("a4"), 738018, 2), 5);  // a subtype-4 aid keeps its flag
  EXPECT_EQ(item(b.tag("a8"), 738018, 2), 0);
}

// A draft point gets value 0 at position 1 and value 1 at position 2 of its code-65600
// elements; a position it does not hold is appended as a record. A point with an old
// dimension link or an associativity is left alone.
TEST(AnnConvertV9DraftingAid, DraftPointsGetTheirTwoPositions) {
  using Records = std::vector<std::vector<int>>;
  struct Case {
    const char* what;
    Records before, after;
  };
  const Case cases[] = {
      {"one record", {{7}}, {{0}, {1}}},
      {"none", {}, {{0}, {1}}},
      {"three records", {{7}, {8}, {9}}, {{0}, {1}, {9}}},
      {"one record of two", {{7, 8}}, {{0, 1}}},
      {"an empty record", {{}}, {{0}, {1}}},
  };
  auto read = [](tag_t e) {
    Records out;
    for (const zjhost::rm::Record& r : zjhost::rm::records(e, 65600)) {
      out.emplace_back();
      for (const Element& x : r.elements) out.back().push_back(x.as_int());
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(14);
    b.entity(25, 37).as("point");
    for (const std::vector<int>& r : c.before) {
      std::vector<Element> elements;
      for (int v : r) elements.push_back(Element::Int(v));
      b.record(65600, elements);
    }
    b.entity(25, 37).as("linked").simpleInts(65600, {7}).link(0x4030263, 0, "point");
    b.build();
    for (const char* name : {"point", "linked"}) {
      tag_t e = b.tag(name);
      RM_change_entity_class(e, Orv::Annot::DraftPointClassId, -1, nullptr);
      ann_convert_v9_drafting_aid(&e, 37);
    }
    EXPECT_EQ(read(b.tag("point")), c.after);
    EXPECT_EQ(read(b.tag("linked")), (Records{{7}}));
  }
}

TEST(AnnConvertDraftingV9ToV10, DimensionsAndTheParameterEntity) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(3).as("line");
  std::vector<Element> parms;
  for (int k = 1; k <= 31; ++k) parms.push_back(Element::Int(k));
  for (int k = 1; k <= 13; ++k) parms.push_back(Element::Real(k));
  b.entity(26, 9).as("d9").record(5457410, parms);
  b.entity(26, 2).as("dead").state(2);
  b.entity(26, 3).as("null faent").ints(0x28013da1, {1});
  b.entity(26, 13).as("ordinate").ints(0x28013da1, {1});
  b.entity(26, 15).as("d15");
  b.entity(53, 16).as("p1");
  b.entity(53, 16).as("p2");
  b.build();
  tag_t dead = b.tag("dead");
  for (tag_t t : {dead, b.tag("line"), dead, dead}) dr::add_link(dead, 6, t);
  for (const char* d : {"null faent", "ordinate"}) {
    dr::add_link(b.tag(d), 38, b.tag("line"));
    dr::add_link(b.tag(d), 38, NULL_TAG);
    dr::add_link(b.tag(d), 38, NULL_TAG);
  }
  zjhost::block("acom")->set_int(4940, 0xfff);

  ann_convert_drafting_v9_to_v10();

  EXPECT_EQ(zjhost::block("acom")->get_int(4940), 0xfff & ~0xf8);
  // The old parameter record of a subtype-9 dimension: int 25 := 2, int 30 from int 23
  // (23 is neither 2 nor 3: unchanged), int 32 := 0, real 14 := 1.0.
  tag_t d9 = b.tag("d9");
  EXPECT_EQ(count(d9, 5457410), 0);
  int ints[32];
  double reals[14];
  ann_read_v10_dimension_parms(&d9, ints, reals);
  EXPECT_EQ(ints[24], 2);
  EXPECT_EQ(ints[29], 30);
  EXPECT_EQ(ints[31], 0);
  EXPECT_EQ(reals[12], 13.0);
  EXPECT_EQ(reals[13], 1.0);
  EXPECT_EQ(count(d9, rtc(1184)), 1);
  EXPECT_EQ(count(b.tag("d15"), rtc(1184)), 0);
  // The condemned dimension keeps only its link to another entity.
  ASSERT_EQ(count(dead, rtc(6)), 1);
  EXPECT_EQ(zjhost::testing::simple_tags(dead, rtc(6)), (std::vector<tag_t>{b.tag("line")}));
  // Null FAENT tags: below subtype 13 removed and the dimension logged; 13 keeps them.
  EXPECT_EQ(count(b.tag("null faent"), rtc(38)), 1);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("null faent")));
  EXPECT_EQ(count(b.tag("ordinate"), rtc(38)), 3);
  // Without an old base point ([40]) the ordinate pass then logs it for deletion.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("ordinate")));
  // Only the first drafting-parameter entity is applied.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("p1")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("p2")));
}

// A host error in any call of the driver reaches the caller with storage freed.
TEST(AnnConvertDraftingV9ToV10, HostErrorsReachTheCaller) {
  drafting_test::sweep_host_errors(
      [] {
        PartBuilder b;
        b.workPart().version(14);
        b.entity(25, 2).as("aid").record(2966850, mixed(21, 6));
        b.entity(25, 6).as("xh").record(2114978, mixed(4, 7));
        b.entity(26, 1).as("dim").ints(0x28013da1, {1});
        b.entity(53, 16).as("parms");
        b.build();
        dr::add_line(b.tag("aid"), 4, 0, {});
        dr::add_arrow(b.tag("dim"), {1, 0, 0}, {0, 0, 0, 0, 0, 0});
      },
      [] { ann_convert_drafting_v9_to_v10(); });
}
