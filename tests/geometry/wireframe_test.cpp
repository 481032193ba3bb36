// The oldest wireframe: type-8 curves replaced by new curves, and bounded planes
// rebuilt on their loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/old_curves.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {
constexpr int kParameterReference = -1275000063;
constexpr std::size_t kRebuildWord = 4820;

int acom_word() { return zjhost::block("acom")->get_int(kRebuildWord); }

// Type-8 curves given by (first parameter, last parameter) and their defining points
// along x; curve "c<i>" holds one parameter reference to "t<i>".
struct Type8Part {
  zjhost::testing::PartBuilder pb;
  std::vector<tag_t> curves, targets;
  explicit Type8Part(const std::vector<std::pair<double, double>>& ranges) {
    pb.workPart();
    for (std::size_t i = 0; i < ranges.size(); ++i) pb.entity(3).as("t" + std::to_string(i));
    for (std::size_t i = 0; i < ranges.size(); ++i)
      pb.entity(8).as("c" + std::to_string(i)).record(kParameterReference, {zjhost::rm::Element::Tag(NULL_TAG)});
    pb.build();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      tag_t c = pb.tag("c" + std::to_string(i)), t = pb.tag("t" + std::to_string(i));
      curves.push_back(c);
      targets.push_back(t);
      const auto [t0, t1] = ranges[i];
      zjhost::evc::set_type8_points(c, {t0, 1.0 + i, 2.0, 3.0, 1, 0, 0, t1, 4.0 + i, 2.0, 3.0, 1, 0, 0});
    }
  }
};

std::vector<std::string> calls_named(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& line : zjhost::journal().lines())
    for (const std::string& n : names)
      if (line.rfind(n + "(", 0) == 0) out.push_back(line);
  return out;
}

TEST(Type8Curves, EachCurveIsReplacedOrDeletedAndLoggedOnlyOnceTheCycleMovedOn) {
  zjhost::reset_all();
  // A curve of no length, an ordinary one, one the conversion refuses, one already
  // on its way out.
  Type8Part p({{2.0, 2.0}, {1.0, 3.0}, {0.0, 5.0}, {0.0, 1.0}});
  UPDATE_log_entity_to_delete(p.curves[3]);
  zjhost::answers().push_int("k09003", 0);
  zjhost::answers().push_int("k09003", 7);
  zjhost::journal().watch("UPDATE_log_entity_to_delete");
  zjhost::clear_system_log();
  zjhost::block("acom")->set_int(kRebuildWord, 5);
  convert_type8_curves();
  EXPECT_EQ(acom_word(), 5);
  for (tag_t c : p.curves) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(c)) << c;

  // The curve of no length: an order-2 B-curve on two equal poles at its first point.
  const std::vector<zjhost::Call> links = zjhost::journal().calls_of("es0044");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].args[0], zjhost::fmt_arg(p.curves[0]));
  const tag_t point_curve = static_cast<tag_t>(std::stoul(links[0].args[1]));
  const zjhost::evc::MadeBcurve* b = zjhost::evc::made_bcurve(point_curve);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->order, 2);
  EXPECT_EQ(b->n_poles, 2);
  EXPECT_EQ(b->flag, 0);
  EXPECT_EQ(b->knots, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(b->poles, (std::vector<double>{1, 2, 3, 1, 1, 2, 3, 1}));
  const int code = kParameterReference;
  EXPECT_EQ(rm503(&point_curve, &code, nullptr), 1);

  // The ordinary curve goes through the conversion and hands its records over.
  EXPECT_EQ(links[1].args[0], zjhost::fmt_arg(p.curves[1]));
  const tag_t converted = static_cast<tag_t>(std::stoul(links[1].args[1]));
  EXPECT_EQ(es0001(&converted), 9);
  EXPECT_EQ(rm503(&converted, &code, nullptr), 1);
  EXPECT_EQ(rm503(&p.curves[1], &code, nullptr), 0);

  // The refused curve keeps its records, is deleted all the same and is reported.
  EXPECT_EQ(rm503(&p.curves[2], &code, nullptr), 1);
  EXPECT_NE(zjhost::system_log().find("Curve [" + std::to_string(p.curves[2]) +
                                      "] could not be converted (status 7) and was deleted\n"),
            std::string::npos)
      << zjhost::system_log();
  EXPECT_EQ(zjhost::journal().count("k09003"), 2u);  // none for the curve already logged

  // Each curve is logged after the next one's work began, the last after the cycle.
  const std::vector<std::string> order = calls_named({"k09003", "es0900", "UPDATE_log_entity_to_delete"});
  const std::vector<std::string> expected = {"es0900(2, 2, 0)",
                                             "UPDATE_log_entity_to_delete(" + zjhost::fmt_arg(p.curves[0]) + ")",
                                             "k09003(" + zjhost::fmt_arg(p.curves[1]) + ", 1)",
                                             "UPDATE_log_entity_to_delete(" + zjhost::fmt_arg(p.curves[1]) + ")",
                                             "k09003(" + zjhost::fmt_arg(p.curves[2]) + ", 1)",
                                             "UPDATE_log_entity_to_delete(" + zjhost::fmt_arg(p.curves[2]) + ")"};
  EXPECT_EQ(order, expected);
}

// A host error anywhere in the step reaches the caller with the rebuild flag back.
TEST(Type8Curves, AHostErrorLeavesTheRebuildFlagAsItWas) {
  for (const char* service : {"es0814", "k09003", "es0900", "RM_move_records", "UPDATE_log_entity_to_delete"}) {
    SCOPED_TRACE(service);
    zjhost::reset_all();
    Type8Part p({{2.0, 2.0}, {1.0, 3.0}});
    zjhost::block("acom")->set_int(kRebuildWord, 0);
    zjhost::faults().raise(service, 4711);
    EXPECT_THROW(convert_type8_curves(), Orv::Error::Exception);
    EXPECT_EQ(acom_word(), 0);
  }
}

}  // namespace
