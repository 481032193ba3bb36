// Regeneration data of associative dimensions: the angular and linear origin
// distances, the two ladder steps over a part, and host errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drafting/ann_old_data.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

// Code of the old associativity record. It is passed to the builder as it stands, while the other
// codes here go through rtc().
constexpr int kOldAssociativity = 0x28013da1;

// Every vector must have at least three elements, since they are indexed without a check. The
// direction stays zero unless given, which suits the cases where it is not used.
DIM_ANG_line_s line(std::vector<double> p1, std::vector<double> p2, std::vector<double> dir = {0, 0, 0}) {
  DIM_ANG_line_s l{};
  for (int k = 0; k < 3; ++k) {
    l.point1[k] = p1[static_cast<std::size_t>(k)];
    l.point2[k] = p2[static_cast<std::size_t>(k)];
    l.direction[k] = dir[static_cast<std::size_t>(k)];
  }
  return l;
}

TEST(DimAngularOriginDistance, VertexArcAndSign) {
  struct Case {
    const char* name;
    int type1, type2;
    DIM_ANG_line_s l1, l2;
    std::vector<double> origin;
    int side;  // h203's answer (0: the stand-in's own)
    double want;
  };
  const DIM_ANG_line_s x_axis = line({1, 0, 0}, {2, 0, 0});
  const DIM_ANG_line_s y_axis = line({0, 1, 0}, {0, 3, 0});
  // In the parallel case the vertex is (0, 1) and the origin (0, 4), so the radius is 3. The
  // reference point (0, 0) lies 1 from the vertex, which leaves 3 - 1 = 2.
  const Case cases[] = {
      // Vertex (0, 0), radius 5, q = (5, 0), reference (1, 0).
      {"left", 1, 5, x_axis, y_axis, {3, 4, 0}, 1, 4.0},
      {"right", 1, 5, x_axis, y_axis, {3, 4, 0}, 2, -4.0},
      {"on", 1, 5, x_axis, y_axis, {3, 4, 0}, 3, 0.0},
      // Point and direction for types other than 1 and 5.
      {"direction", 2, 5, line({1, 0, 0}, {9, 9, 9}, {1, 0, 0}), y_axis, {3, 4, 0}, 1, 4.0},
      // Parallel lines: the vertex is the midpoint of their first points, (0, 1).
      {"parallel", 1, 1, line({0, 0, 0}, {1, 0, 0}), line({0, 2, 0}, {1, 2, 0}), {0, 4, 0}, 1, 2.0},
      // First point at the vertex: the second point is the reference.
      {"first_at_vertex", 1, 1, line({0, 0, 0}, {2, 0, 0}), line({0, 0, 0}, {0, 1, 0}), {0, 3, 0}, 1, 1.0},
      // Line 1 without extent: no direction, angle 0.
      {"no_direction", 1, 1, line({0, 0, 0}, {0, 0, 0}), line({0, 0, 0}, {0, 1, 0}), {3, 4, 0}, 1, 5.0},
  };
  // Each case starts from a reset host and then fixes the side. Side 1 keeps the distance
  // positive, 2 makes it negative and 3 gives 0 whatever the distance is.
  for (const Case& c : cases) {
    zjhost::testing::reset();
    if (c.side != 0) zjhost::faults().status("h203", c.side);
    EXPECT_NEAR(dim_angular_origin_distance(c.type1, c.type2, c.origin.data(), &c.l1, &c.l2), c.want, 1e-12)
        << c.name;
  }
}

// A dimension of the subtype with the old records the step looks for: the old
// associativity record (to `assoc` or null), the old parameter record with item 23,
// reference points (0, 0) and (10, 0). finish_dimension adds `links` associations and
// the origin (5, oy).
void add_dimension(PartBuilder& b, const std::string& label, int subtype, int item23, const char* assoc = "c1") {
  b.entity(26, subtype).as(label);
  if (assoc != nullptr)
    b.link(kOldAssociativity, 0, assoc);
  else
    b.linkTag(kOldAssociativity, 0, NULL_TAG);
  std::vector<Element> parms;
  // Items 1 to 32 are ints and the 14 reals follow. Only item 23 varies: the tests expect 0 and 1
  // to be rebuilt and 2 to be skipped.
  for (int k = 1; k <= 32; ++k) parms.push_back(Element::Int(k == 23 ? item23 : 0));
  for (int k = 1; k <= 14; ++k) parms.push_back(Element::Real(0.0));
  b.record(rtc(1362), parms);
  b.reals(rtc(40), {0, 0}).reals(rtc(40), {10, 0});
}

// Called once the part is built, when the tags can be looked up by label. The two associations
// carry different numbers, 1 and 3 against 5 and 4, so the call lines show which one went where.
void finish_dimension(tag_t dim, int links, tag_t c1, tag_t c2, double oy) {
  if (links >= 1) drafting::add_assoc(dim, 38, c1, 1, 3);
  if (links >= 2) drafting::add_assoc(dim, 38, c2, 5, 4);
  const double origin[3] = {5, oy, 0};
  ANN_BASE_set_mapped_origin(dim, origin);
}

std::vector<std::string> calls(const char* name) {
  std::vector<std::string> out;
  for (const zjhost::Call& c : zjhost::journal().calls_of(name)) out.push_back(c.line());
  return out;
}

// The part mixes dimensions the step must rebuild with others that each fail one condition.
// Results are checked by the stored distance and by the calls made on the way.
TEST(AnnRegenDimensionAssocData, RebuildsTheDimensionsWithOldAssociativity) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(3).as("c1");
  b.entity(3).as("c2");
  add_dimension(b, "above", 1, 1);
  add_dimension(b, "below", 2, 0);
  add_dimension(b, "perp", 5, 1);
  add_dimension(b, "angular", 6, 1);
  add_dimension(b, "count2", 1, 2);
  add_dimension(b, "null", 1, 0, nullptr);
  add_dimension(b, "sub8", 8, 0);
  add_dimension(b, "unlinked", 3, 0);
  b.build();
  const tag_t c1 = b.tag("c1"), c2 = b.tag("c2");
  // "unlinked" is left out on purpose: it gets neither associations nor an origin.
  for (const char* d : {"above", "angular", "count2", "null", "sub8"}) finish_dimension(b.tag(d), 2, c1, c2, 3);
  // The origin lies under the line between the reference points, so the distance must come out as
  // -3.
  finish_dimension(b.tag("below"), 2, c1, c2, -3);
  finish_dimension(b.tag("perp"), 1, c1, c2, 3);
  zjhost::annot::set_angular_line(c1, line({1, 0, 0}, {2, 0, 0}));
  zjhost::annot::set_angular_line(c2, line({0, 1, 0}, {0, 3, 0}));
  zjhost::faults().status("h203", 1);
  // Taken just before the step and compared at the end, so that temporary data left allocated by
  // the step is noticed.
  const std::size_t blocks = zjhost::live_blocks();

  ann_regen_dimension_assoc_data();

  auto distance = [&](const char* d) { return zjhost::annot::origin_distance(b.tag(d)); };
  ASSERT_TRUE(distance("above").has_value());
  EXPECT_NEAR(*distance("above"), 3.0, 1e-12);
  ASSERT_TRUE(distance("below").has_value());
  EXPECT_NEAR(*distance("below"), -3.0, 1e-12);
  ASSERT_TRUE(distance("perp").has_value());
  EXPECT_NEAR(*distance("perp"), 3.0, 1e-12);
  ASSERT_TRUE(distance("angular").has_value());
  // Vertex (0, 0), radius |(5, 3)|, reference (1, 0).
  EXPECT_NEAR(*distance("angular"), std::sqrt(34.0) - 1.0, 1e-12);
  // Each of these misses one condition: item 23 is 2, the old associativity is null, the subtype
  // is 8, or there are no associations.
  for (const char* d : {"count2", "null", "sub8", "unlinked"}) EXPECT_FALSE(distance(d).has_value()) << d;

  const std::string above = std::to_string(b.tag("above"));
  const std::vector<std::string> linear = calls("DIM_LINEAR_set_assoc_data_for_regen");
  // Stops the test if the number is wrong, because the next line indexes the list. The two calls
  // belong to "above" and "below".
  ASSERT_EQ(linear.size(), 2u);
  EXPECT_EQ(linear[0].substr(0, linear[0].find(',')), "DIM_LINEAR_set_assoc_data_for_regen(" + above);
  // One link record: the second association stays empty.
  EXPECT_EQ(calls("DIM_PERP_write_assoc_block"),
            std::vector<std::string>{"DIM_PERP_write_assoc_block(" + std::to_string(c1) + ", 0, 0, 0, 0, 1, 1, 3, " +
                                     std::to_string(b.tag("perp")) + ")"});
  EXPECT_EQ(calls("DIM_ANG_transfer_assoc_temp_for_regen"),
            std::vector<std::string>{"DIM_ANG_transfer_assoc_temp_for_regen(" + std::to_string(b.tag("angular")) +
                                     ", " + std::to_string(c1) + ", 1, 3, " + std::to_string(c2) + ", 5, 4)"});
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

// Here every dimension has a null old associativity, which kept "null" out of the other step, so
// this step must go by the sketch instead.
TEST(AnnRegenSketchAngularDims, RebuildsAngularDimensionsOfSketches) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(16);
  b.entity(3).as("c1");
  b.entity(3).as("c2");
  b.entity(81).as("sketch");
  add_dimension(b, "sketched", 6, 1, nullptr);
  add_dimension(b, "old_sketched", 7, 0, nullptr);
  add_dimension(b, "free", 6, 0, nullptr);
  add_dimension(b, "linear", 1, 0, nullptr);
  add_dimension(b, "count2", 7, 2, nullptr);
  b.build();
  for (const char* d : {"sketched", "old_sketched", "free", "linear", "count2"})
    finish_dimension(b.tag(d), 2, b.tag("c1"), b.tag("c2"), 3);
  // Membership comes in two forms: a sketch set on the dimension, or a non-zero old sketch count.
  // "free" has neither. "linear" and "count2" are in the sketch but fail on the subtype and on
  // item 23.
  for (const char* d : {"sketched", "linear", "count2"}) zjhost::modeling::set_sketch_of(b.tag(d), b.tag("sketch"));
  zjhost::sketch::set_old_sketch_count(b.tag("old_sketched"), 1);
  zjhost::annot::set_angular_line(b.tag("c1"), line({1, 0, 0}, {2, 0, 0}));
  zjhost::annot::set_angular_line(b.tag("c2"), line({0, 1, 0}, {0, 3, 0}));
  zjhost::faults().status("h203", 2);

  ann_regen_sketch_angular_dims();

  ASSERT_TRUE(zjhost::annot::origin_distance(b.tag("sketched")).has_value());
  // The side is forced to 2, so the angular distance of the other test, sqrt(34) - 1, appears with
  // its sign reversed.
  EXPECT_NEAR(*zjhost::annot::origin_distance(b.tag("sketched")), 1.0 - std::sqrt(34.0), 1e-12);
  EXPECT_TRUE(zjhost::annot::origin_distance(b.tag("old_sketched")).has_value());
  for (const char* d : {"free", "linear", "count2"})
    EXPECT_FALSE(zjhost::annot::origin_distance(b.tag(d)).has_value()) << d;
  EXPECT_EQ(zjhost::journal().count("DIM_LINEAR_set_assoc_data_for_regen"), 0u);
}

TEST(AnnRegenDimensionAssocData, HostErrorsReachTheCallerAndTheTemporaryDataIsFreed) {
  // A builder function rather than a finished part, so that the sweep can set up the same part
  // afresh. It holds one dimension for each of the linear, perpendicular and angular paths.
  const auto build = [] {
    PartBuilder b;
    b.workPart().version(14);
    b.entity(3).as("c1");
    b.entity(3).as("c2");
    add_dimension(b, "linear", 1, 0);
    add_dimension(b, "perp", 5, 0);
    add_dimension(b, "angular", 7, 0);
    b.build();
    for (const char* d : {"linear", "perp", "angular"}) finish_dimension(b.tag(d), 2, b.tag("c1"), b.tag("c2"), 3);
  };
  drafting_test::sweep_host_errors(build, [] { ann_regen_dimension_assoc_data(); });
  drafting_test::sweep_host_errors(build, [] { ann_regen_sketch_angular_dims(); });
}

}  // namespace
