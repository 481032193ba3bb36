// V9 arrow and line sides of drafting aids and dimensions.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "drafting/ann_v9.h"
#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

namespace dr = zjhost::testing::drafting;
using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using Segment = std::array<double, 4>;

constexpr int kLineObjects = 0x4c0302c3;
constexpr int kSegments = 0xc100640;

struct ResetFirst {
  ResetFirst() { zjhost::testing::reset(); }
};
// A V9 drafting entity with its placement, FAENT links, line objects and arrows.
struct SidesPart : ResetFirst {
  PartBuilder b;
  tag_t e = NULL_TAG;
  SidesPart(int type, int subtype, int placement, std::vector<std::string> faent = {"a", "b"}) {
    b.workPart().version(14);
    b.entity(3).as("a");
    b.entity(3).as("b");
    b.entity(type, subtype).as("e");
    if (type == 26) {
      std::vector<Element> parms;
      for (int k = 1; k <= 32; ++k) parms.push_back(Element::Int(k == 27 ? placement : 0));
      for (int k = 0; k < 14; ++k) parms.push_back(Element::Real(0));
      b.record(5788962, parms);
    }
    b.build();
    e = b.tag("e");
    for (const std::string& f : faent) dr::add_link(e, 38, f.empty() ? NULL_TAG : b.tag(f));
  }
  tag_t line(int kind, int attribute, const std::vector<Segment>& segments) {
    tag_t sub = zjhost::rm::create_entity(zjhost::rm_part_of(CONTEXT_ask_work_part()), 28, 0);
    for (const Segment& s : segments) {
      zjhost::rm::Record r;
      for (double v : s) r.elements.push_back(Element::Real(v));
      zjhost::rm::add_record(sub, kSegments, r, false);
    }
    zjhost::rm::Record r;
    r.elements = {Element::Tag(sub), Element::Int(kind), Element::Int(attribute)};
    zjhost::rm::add_record(e, kLineObjects, r, false);
    return sub;
  }
  void arrow(int word, double x, double y) { dr::add_arrow(e, {word, 0, 0}, {x, y, 0, 0, 0, 0}); }
  // Item 2 of every line object, item 1 of every arrow.
  std::vector<int> words(int c) const {
    std::vector<int> out;
    tag_t t = e;
    int n = 0;
    rm503(&t, &c, &n);
    for (int r = 1; r <= n; ++r) {
      int item = c == kLineObjects ? 2 : 1;
      int one = 1;
      int v = 0;
      rm422(&t, &c, &r, &item, &one, &v);
      out.push_back(v);
    }
    return out;
  }
  std::vector<int> lines() const { return words(kLineObjects); }
  std::vector<int> arrows() const { return words(rtc(1116)); }
};

}  // namespace

TEST(AnnSetV9Sides, SubtypeFifteenAndAidsTakeSideOne) {
  for (auto [type, subtype] : {std::pair{26, 15}, std::pair{25, 3}}) {
    SidesPart p(type, subtype, 3);
    p.line(4, 0, {{0, 0, 1, 0}, {1, 0, 2, 0}});
    p.line(5, 0, {{0, 0, 1, 1}});
    p.line(4, 0, {{0, 0, 1, 0}});
    p.arrow(2, 0, 0);
    p.arrow(9, 1, 0);
    ann_set_v9_arrow_sides(&p.e);
    ann_set_v9_line_sides(&p.e);
    EXPECT_EQ(p.lines(), (std::vector<int>{0x104, 0x105, 0x104})) << subtype;
    EXPECT_EQ(p.arrows(), (std::vector<int>{0x102, 0x101})) << subtype;
  }
}

// One-segment kind-4 lines: W 1 and 2 give side 1, 3 gives 2, any other keeps the side
// of the line object before (0 before any).
TEST(AnnSetV9Sides, OneSegmentLinesKeepThePreviousSideForOtherPlacements) {
  for (auto [w, expected] : std::vector<std::pair<int, std::vector<int>>>{
           {4, {0x004, 0x004, 0x104}}, {3, {0x204, 0x204, 0x204}}, {2, {0x104, 0x104, 0x104}}}) {
    SidesPart p(26, 1, w);
    p.line(4, 0, {{0, 0, 1, 0}});
    p.line(4, 0, {{0, 0, 1, 0}});
    p.line(4, 0, {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}});
    ann_set_v9_line_sides(&p.e);
    EXPECT_EQ(p.lines(), expected) << w;
  }
}

// A two-segment kind-4 line of a W = 1 dimension becomes two one-segment lines (added
// last, the old one removed); the original line after it still gets its side once.
TEST(AnnSetV9Sides, TwoSegmentLineIsSplitAndTheNextLineStillGetsItsSide) {
  SidesPart p(26, 1, 1);
  p.arrow(0x101, 0, 0);
  p.arrow(0x202, 10, 0);
  const tag_t old_sub = p.line(4, 77, {{0, 1, 1, 1}, {9, 1, 10, 1}});
  zjhost::rm::Record end;
  end.elements = {Element::Tag(p.b.tag("a")), Element::Int(2), Element::Int(5), Element::Int(6), Element::Real(1.5),
                  Element::Real(2.5)};
  zjhost::rm::add_record(old_sub, 0x400c4683, end, false);
  p.line(4, 0, {{0, 0, 1, 0}});
  ann_set_v9_line_sides(&p.e);
  EXPECT_EQ(p.lines(), (std::vector<int>{0x104, 0x104, 0x204}));
  tag_t e = p.e;
  int c = kLineObjects;
  int n = 0;
  rm503(&e, &c, &n);
  ASSERT_EQ(n, 3);
  for (int r = 2; r <= 3; ++r) {
    tag_t sub = NULL_TAG;
    rm424(&e, &c, &r, &sub);
    int segments = 0;
    int sc = kSegments;
    rm503(&sub, &sc, &segments);
    EXPECT_EQ(segments, 1);
    int item = 3;
    int one = 1;
    int attribute = 0;
    rm422(&e, &c, &r, &item, &one, &attribute);
    EXPECT_EQ(attribute, 77);
    int ends = 0;
    int ec = 0x400c4683;
    rm503(&sub, &ec, &ends);
    EXPECT_EQ(ends, r == 3 ? 1 : 0);  // int 2 was 2: to the second line, with int 2 = 1
  }
}

TEST(AnnSetV9Sides, ArrowSides) {
  struct Case {
    const char* name;
    int subtype, w;
    std::vector<std::string> faent;
    std::vector<int> words;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"null second FAENT", 1, 1, {"a", ""}, {1, 2, 3}, {0x101, 0x202, 0x303}},
      {"no FAENT", 1, 1, {}, {1, 2}, {0x101, 0x202}},
      {"one FAENT, W 1", 1, 1, {"a"}, {1, 2, 3}, {0x101, 0x202, 0x103}},
      {"ordinate, W 3", 13, 3, {"a", "b"}, {1, 2, 3}, {0x201, 0x202, 0x103}},
      {"type outside 1 to 6", 1, 2, {"a"}, {7, 0x3f5}, {0x101, 0x101}},
  };
  for (const Case& c : cases) {
    SidesPart p(26, c.subtype, c.w, c.faent);
    for (int w : c.words) p.arrow(w, 0, 0);
    ann_set_v9_arrow_sides(&p.e);
    EXPECT_EQ(p.arrows(), c.expected) << c.name;
  }
}

// Kind-3 lines of a dimension follow the nearer associated object O: F1 gives side 1
// (2 for subtype 5), F2 side 2 (1 for subtype 5), anything else 1. Without any
// association O and F1 are both null, and so equal.
TEST(AnnSetV9Sides, KindThreeLinesFollowTheNearerAssociation) {
  struct Case {
    int type, subtype;
    bool associated;  // one association (and FAENT record) to "a"
    int expected;
  };
  const std::vector<Case> cases = {
      {26, 5, false, 0x203}, {26, 1, false, 0x103}, {26, 5, true, 0x203},
      {26, 1, true, 0x103},  {25, 5, false, 0x103},
  };
  for (const Case& c : cases) {
    SidesPart p(c.type, c.subtype, 1, {});
    if (c.associated) dr::add_assoc(p.e, 38, p.b.tag("a"), 1, 0);
    p.line(3, 0, {{5, 5, 6, 6}});
    ann_set_v9_line_sides(&p.e);
    EXPECT_EQ(p.lines(), std::vector<int>{c.expected}) << c.type << "/" << c.subtype << " " << c.associated;
  }
}
