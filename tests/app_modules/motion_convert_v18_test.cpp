// The V18 motion step on small old parts: drivers, functions, links, tolerances,
// curves and joint points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_modules/motion_records.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace vm = varnel::motion;
using Lines = std::vector<std::string>;

// Gives the state of an object, or a shared empty one when the host has none. Checks that nothing
// was converted can therefore read the fields of an untouched object without a null test.
const zjhost::motion::ObjectState& state(tag_t object) {
  static const zjhost::motion::ObjectState none;
  const auto* s = zjhost::motion::object_state(object);
  return s != nullptr ? *s : none;
}
const zjhost::motion::Function* function(tag_t f) { return zjhost::motion::find_function(f); }

TEST(MotionFunctionText, LinesBreakAtTheLastOperatorOfCharacters52To80OrAfter51) {
  const std::string plain120(120, 'a');
  std::string op60(120, 'a');
  op60[59] = '+';  // character 60
  std::string op51(120, 'a');
  op51[50] = '*';  // character 51: not among 52 to 80
  std::string two_ops(120, 'a');
  two_ops[54] = ')';
  two_ops[79] = '/';  // character 80: the last one wins
  // In two_ops the ')' is character 55 and '/' is character 80. Both lie in the range and the
  // later one wins, giving 80 and 40. The 200 characters lose 51 three times, as 149 and 98 are
  // still above 80, and leave 47. A text of exactly 80 is not broken.
  const struct {
    std::string text;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {plain120, {51, 69}},
      {op60, {60, 60}},
      {op51, {51, 69}},
      {two_ops, {80, 40}},
      {std::string(80, 'b'), {80}},
      {std::string(81, 'b'), {51, 30}},
      {std::string(200, 'c'), {51, 51, 51, 47}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto lines = vm::split_function_text(c.text);
    std::vector<std::size_t> lengths;
    std::string joined;
    for (const auto& l : lines) {
      lengths.push_back(l.size());
      joined += l;
    }
    EXPECT_EQ(lengths, c.lengths) << c.text.size();
    // The break neither drops nor adds a character, and the operator stays at the end of its line.
    EXPECT_EQ(joined, c.text);
  }
}

// Each test adds its entities to b_, calls build() and then runs the conversion. State that is
// held by the host rather than in records is set between the last two steps.
class MotionV18 : public ::testing::Test {
 protected:
  void SetUp() override { b_.workPart(); }
  tag_t build() { return part_ = b_.build(); }
  tag_t t(const std::string& label) const { return b_.tag(label); }
  PartBuilder b_;
  tag_t part_ = NULL_TAG;
};

std::vector<Element> driver_record(int selector, const std::string& text, std::vector<double> reals) {
  std::vector<Element> e{Element::Int(selector), Element::Chars(text)};
  while (e.size() < 7) e.push_back(Element::Real(0.0));
  for (double r : reals) e.push_back(Element::Real(r));
  while (e.size() < 17) e.push_back(Element::Real(0.0));
  return e;
}

TEST_F(MotionV18, DriversBecomeDriverDataOfTheirKindAndTheOldRecordGoes) {
  b_.entity(RM_TYPE_86, 3).as("fn").name("J1").record(vm::kDriverRecord, driver_record(1, "SIN(TIME)   ", {}));
  // Selector 3 becomes kind 1 and takes three reals, so the 4.5 must not turn up in the result.
  b_.entity(RM_TYPE_86, 4).as("k3").record(vm::kDriverRecord, driver_record(3, "", {1.5, 2.5, 3.5, 4.5}));
  // Selector 4 becomes kind 2 and takes four reals; the fifth is one too many on purpose.
  b_.entity(RM_TYPE_86, 5).as("k4").record(vm::kDriverRecord, driver_record(4, "", {1, 2, 3, 4, 5}));
  b_.entity(RM_TYPE_86, 6).as("k5").record(vm::kDriverRecord, driver_record(5, "", {}));
  // Selector 2 is not converted although the subtype is one that is accepted above. The next
  // entity is the reverse: an accepted selector under subtype 7. Both must keep their record.
  b_.entity(RM_TYPE_86, 6).as("unknown").record(vm::kDriverRecord, driver_record(2, "", {}));
  b_.entity(RM_TYPE_86, 7).as("other_subtype").record(vm::kDriverRecord, driver_record(5, "", {}));
  build();
  motion_convert_v18();

  const auto& fn = state(t("fn"));
  ASSERT_TRUE(fn.has_driver);
  EXPECT_EQ(fn.driver.kind, 3);
  ASSERT_NE(function(fn.driver.function), nullptr);
  EXPECT_EQ(function(fn.driver.function)->name, "J1_MOTION");
  // The three trailing blanks of the driver text are still there.
  EXPECT_EQ(function(fn.driver.function)->lines, Lines{"SIN(TIME)   "});
  EXPECT_EQ(function(fn.driver.function)->part, part_);

  const struct {
    const char* label;
    int kind;
    std::vector<double> values;
  } kinds[] = {{"k3", 1, {1.5, 2.5, 3.5, 0}}, {"k4", 2, {1, 2, 3, 4}}, {"k5", 4, {0, 0, 0, 0}}};
  for (const auto& k : kinds) {
    const auto& s = state(t(k.label));
    ASSERT_TRUE(s.has_driver) << k.label;
    EXPECT_EQ(s.driver.kind, k.kind) << k.label;
    EXPECT_EQ(std::vector<double>(s.driver.values, s.driver.values + 4), k.values) << k.label;
  }
  // The old record goes only where driver data took its place; the loop below checks that the two
  // skipped objects still have theirs.
  for (const char* l : {"fn", "k3", "k4", "k5"}) EXPECT_EQ(vm::record_count(t(l), vm::kDriverRecord), 0) << l;
  for (const char* l : {"unknown", "other_subtype"}) {
    EXPECT_FALSE(state(t(l)).has_driver) << l;
    EXPECT_EQ(vm::record_count(t(l), vm::kDriverRecord), 1) << l;
  }
}

TEST_F(MotionV18, ForceFunctionsPerAxisOrOneMagnitudeAndObjectFunctions) {
  // The mode {7, 0} leads to a single magnitude function. It is made from the third text and put
  // in the third slot, while the first two texts are not used. The mode {0, 1} below gives one
  // function for each axis.
  b_.entity(RM_TYPE_145, 1).as("mag").name("F1").ints(vm::kForceMode, {7, 0});
  for (const char* text : {"1+1", "2+2", "3*TIME"}) b_.text(vm::kFunctionTexts, text);
  b_.entity(RM_TYPE_145, 2).as("axes").name("F2").ints(vm::kForceMode, {0, 1});
  for (const char* text : {"X1", "   ", "Z1", "FOURTH", "FIFTH"}) b_.text(vm::kFunctionTexts, text);
  // Subtype 3 is not handled by this step, so its text must stay.
  b_.entity(RM_TYPE_145, 3).as("contact").text(vm::kFunctionTexts, "KEEP");
  // The three blanks are removed before the text is split: 120 characters give lines of 51 and 69,
  // whereas 123 would give 51 and 72.
  b_.entity(RM_TYPE_90).as("o90").name("S").text(vm::kFunctionTexts, std::string(120, 'q') + "   ");
  // Once its blanks are removed this text is empty, so no function is made, but the record is
  // still taken away.
  b_.entity(RM_TYPE_99).as("o99").text(vm::kFunctionTexts, "    ");
  build();
  motion_convert_v18();

  const auto& mag = state(t("mag"));
  EXPECT_EQ(mag.force_functions[0], NULL_TAG);
  EXPECT_EQ(mag.force_functions[1], NULL_TAG);
  ASSERT_NE(function(mag.force_functions[2]), nullptr);
  EXPECT_EQ(function(mag.force_functions[2])->name, "F1_MAG");
  EXPECT_EQ(function(mag.force_functions[2])->lines, Lines{"3*TIME"});

  const auto& axes = state(t("axes"));
  ASSERT_NE(function(axes.force_functions[0]), nullptr);
  EXPECT_EQ(function(axes.force_functions[0])->name, "F2_X");
  ASSERT_NE(function(axes.force_functions[1]), nullptr);  // a text of blanks is not empty
  EXPECT_EQ(function(axes.force_functions[1])->lines, Lines{"   "});
  ASSERT_NE(function(axes.force_functions[2]), nullptr);
  EXPECT_EQ(function(axes.force_functions[2])->name, "F2_Z");
  // One magnitude, three axis functions and one object function make five. A sixth would mean that
  // the fourth or fifth text of axes, or the blank text of o99, had been used.
  EXPECT_EQ(zjhost::motion::functions().size(), 5u);  // texts past the third are not used

  const auto& o90 = state(t("o90"));
  ASSERT_NE(function(o90.function), nullptr);
  EXPECT_EQ(function(o90.function)->name, "S_FUNC");
  EXPECT_EQ(function(o90.function)->lines, (Lines{std::string(51, 'q'), std::string(69, 'q')}));
  EXPECT_EQ(state(t("o99")).function, NULL_TAG);

  for (const char* l : {"mag", "axes", "o90", "o99"}) EXPECT_EQ(vm::record_count(t(l), vm::kFunctionTexts), 0) << l;
  EXPECT_EQ(vm::record_count(t("contact"), vm::kFunctionTexts), 1);
}

// Driver and force texts are taken as stored, trailing blanks included; only the
// texts of object functions lose theirs (through the host).
TEST_F(MotionV18, OnlyObjectFunctionTextsLoseTheirTrailingBlanks) {
  // Without an operator the 83 characters break after 51, leaving 27 letters and the 5 blanks.
  // With the blanks removed only 78 remain, which fit on one line, so the number of lines also
  // shows whether trimming took place.
  const std::string long_text = std::string(78, 'a') + "     ";  // 83 characters: two lines
  // A driver text of nothing but blanks still makes a function, unlike the blank object text of
  // o99 in the test before.
  b_.entity(RM_TYPE_86, 3).as("blank_driver").name("J").record(vm::kDriverRecord, driver_record(1, "    ", {}));
  b_.entity(RM_TYPE_86, 3).as("long_driver").name("K").record(vm::kDriverRecord, driver_record(1, long_text, {}));
  b_.entity(RM_TYPE_145, 2).as("force").name("F").ints(vm::kForceMode, {0, 1});
  for (const std::string& text : {long_text, std::string("  "), std::string("Z ")}) b_.text(vm::kFunctionTexts, text);
  b_.entity(RM_TYPE_90).as("object").name("S").text(vm::kFunctionTexts, long_text);
  build();
  zjhost::journal().watch("ZJ_STRING_remove_end_blanks");
  motion_convert_v18();

  const struct {
    tag_t function;
    const char* name;
    Lines lines;
  } cases[] = {
      {state(t("blank_driver")).driver.function, "J_MOTION", {"    "}},
      {state(t("long_driver")).driver.function, "K_MOTION", {std::string(51, 'a'), std::string(27, 'a') + "     "}},
      {state(t("force")).force_functions[0], "F_X", {std::string(51, 'a'), std::string(27, 'a') + "     "}},
      {state(t("force")).force_functions[1], "F_Y", {"  "}},
      {state(t("force")).force_functions[2], "F_Z", {"Z "}},
      {state(t("object")).function, "S_FUNC", {std::string(78, 'a')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(function(c.function), nullptr);
    EXPECT_EQ(function(c.function)->name, c.name);
    EXPECT_EQ(function(c.function)->lines, c.lines);
  }
  EXPECT_TRUE(state(t("blank_driver")).has_driver);
  EXPECT_EQ(vm::record_count(t("blank_driver"), vm::kDriverRecord), 0);
  // Six texts are converted and one of them belongs to an object function, so the host routine is
  // called once.
  EXPECT_EQ(zjhost::journal().count("ZJ_STRING_remove_end_blanks"), 1u);
}

TEST_F(MotionV18, LinkFlagsFollowTheOldRealOnlyWhenTheLinkSaysFalse) {
  // 1e-11 is not exactly zero but is treated as zero, so the flag becomes true just as it does for
  // the link without any record.
  b_.entity(RM_TYPE_87).as("false_zero").reals(vm::kLinkFlagReal, {1e-11});
  b_.entity(RM_TYPE_87).as("false_one").reals(vm::kLinkFlagReal, {1.0});
  b_.entity(RM_TYPE_87).as("false_none");
  b_.entity(RM_TYPE_87).as("true_one").reals(vm::kLinkFlagReal, {1.0});
  build();
  // This link has the same old real as false_one, which stays false. As its flag is already true,
  // the real must not turn it off.
  zjhost::motion::set_link_flag(t("true_one"), true);
  motion_convert_v18();
  const struct {
    const char* label;
    bool flag;
  } cases[] = {{"false_zero", true}, {"false_one", false}, {"false_none", true}, {"true_one", true}};
  for (const auto& c : cases) {
    // The flag is written on each link, even where its value does not change.
    EXPECT_TRUE(state(t(c.label)).flag_set) << c.label;
    EXPECT_EQ(state(t(c.label)).link_flag, c.flag) << c.label;
  }
}

// The seven old reals are a leading 1, three linear components and three angular ones. {1, 3, 4,
// 0, 0, 0, 2} gives the speed sqrt(9 + 16) = 5, the direction (0.6, 0.8, 0) and the angular part
// (0, 0, 2).
TEST_F(MotionV18, InitialVelocitiesBecomeVelocityObjects) {
  const int code = rtc(vm::kInitialVelocityIndex);
  b_.entity(RM_TYPE_POINT).as("pt").reals(vm::kPointCoordinates, {1, 2, 3});
  b_.entity(97, 0).as("frame").reals(vm::kPointCoordinates, {7, 8, 9}).link(vm::kMatrixLink, 0, "matrix");
  b_.entity(RM_TYPE_MATRIX).as("matrix");
  b_.entity(RM_TYPE_87).as("both").reals(code, {1, 3, 4, 0, 0, 0, 2});
  // The related point becomes the point of the direction, and the type 97 entity supplies the
  // origin and, through its matrix link, the axes of the coordinate system.
  b_.link(vm::kRelatedEntities, 0, "pt").link(vm::kRelatedEntities, 0, "frame");
  // The linear part is zero, so there is nothing to normalise and no direction is made. With no
  // related frame, the coordinate system falls back to the identity matrix.
  b_.entity(RM_TYPE_87).as("angular").reals(code, {1, 0, 0, 0, 0.5, 0, 0});
  b_.entity(RM_TYPE_87).as("not_one").reals(code, {0.5, 3, 4, 0, 0, 0, 2});
  // Nothing moves, so no velocity object is made, but the leading 1 marks the record as an old
  // velocity and it is still removed.
  b_.entity(RM_TYPE_87).as("still").reals(code, {1, 0, 0, 0, 0, 0, 0});
  build();
  // A quarter turn about z, so that a matrix copied from the frame cannot be mistaken for the
  // identity default.
  const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  zjhost::so::set_matrix(t("matrix"), m);
  motion_convert_v18();

  auto* both = dynamic_cast<KMC_link_init_vel*>(TAG_ask_pointer_of_tag(state(t("both")).initial_velocity));
  ASSERT_NE(both, nullptr);
  EXPECT_DOUBLE_EQ(both->speed_, 5.0);
  const auto* dir = zjhost::so::find_direction(both->direction_);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->option, 2);
  EXPECT_EQ(std::vector<double>(dir->point, dir->point + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_DOUBLE_EQ(dir->vector[0], 0.6);
  EXPECT_DOUBLE_EQ(dir->vector[1], 0.8);
  const auto* csys = zjhost::so::find_csys(both->csys_);
  ASSERT_NE(csys, nullptr);
  EXPECT_EQ(std::vector<double>(csys->origin, csys->origin + 3), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(std::vector<double>(csys->matrix, csys->matrix + 9), std::vector<double>(m, m + 9));
  EXPECT_EQ(std::vector<double>(both->w_, both->w_ + 3), (std::vector<double>{0, 0, 2}));

  auto* angular = dynamic_cast<KMC_link_init_vel*>(TAG_ask_pointer_of_tag(state(t("angular")).initial_velocity));
  ASSERT_NE(angular, nullptr);
  EXPECT_EQ(angular->direction_, NULL_TAG);
  const auto* identity = zjhost::so::find_csys(angular->csys_);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(std::vector<double>(identity->matrix, identity->matrix + 9),
            (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

  EXPECT_EQ(state(t("not_one")).initial_velocity, NULL_TAG);
  EXPECT_EQ(vm::record_count(t("not_one"), code), 1);  // not an old velocity: kept
  EXPECT_EQ(state(t("still")).initial_velocity, NULL_TAG);
  for (const char* l : {"both", "angular", "still"}) EXPECT_EQ(vm::record_count(t(l), code), 0) << l;
}

// Copying the bytes out avoids reading a double through an unsigned char pointer that might not be
// aligned for it. The helpers below do the same for ints and for writing.
double real_at(const unsigned char* bytes, std::size_t offset) {
  double v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}
int int_at(const unsigned char* bytes, std::size_t offset) {
  int v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}
void put_real(unsigned char* bytes, std::size_t offset, double v) { std::memcpy(bytes + offset, &v, sizeof v); }
void put_int(unsigned char* bytes, std::size_t offset, int v) { std::memcpy(bytes + offset, &v, sizeof v); }

TEST_F(MotionV18, ToleranceDefaultsByUnitsAndCountDefaultsLogTheObjectOnlyWhenNotLogged) {
  // Both tolerances are filled in only when both count as zero, and 1e-11 does. Units 0 give 0.1
  // and 0.01, units 1 give 0.001 and 0.1. The int at 304 gets 10 when it is 0, so the 3 in the
  // third row stays, and the int at 308 becomes 50.
  const struct {
    int units;
    double t80, t88;
    int i304;
    bool logged_before;
    double want80, want88;
    int want304, want308;
    std::size_t undo_entries;
  } cases[] = {
      {0, 0, 0, 0, false, 0.1, 0.01, 10, 50, 1},
      {1, 0, 1e-11, 0, false, 0.001, 0.1, 10, 50, 1},
      {0, 0.5, 0, 3, false, 0.5, 0, 3, 50, 1},   // one tolerance set: both stay
      {0, 0, 0, 0, true, 0.1, 0.01, 10, 50, 0},  // already logged: not logged again
  };
  for (const auto& c : cases) {
    // The first and third rows both trace as 0, so the values in the message have to tell them
    // apart.
    SCOPED_TRACE(c.units * 100 + (c.logged_before ? 1 : 0));
    // The undo entries are counted for each row, so a row must not inherit those of the one
    // before.
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().units(c.units).entity(RM_TYPE_85).as("o");
    b.build();
    // The same pointer is read again after the conversion, so the checks rely on the storage being
    // changed in place.
    unsigned char* bytes = KMC_ask_object_storage(b.tag("o"));
    ASSERT_NE(bytes, nullptr);
    put_real(bytes, 80, c.t80);
    put_real(bytes, 88, c.t88);
    put_int(bytes, 304, c.i304);
    // A marker directly behind the int at 308. It must still be 7 afterwards, which shows that the
    // defaults did not write past their own field.
    put_int(bytes, 312, 7);
    // Sets the bit that says the object is already logged. The defaults are still written, but no
    // undo entry may be added.
    if (c.logged_before) TAG_ask_pointer_of_tag(b.tag("o"))->stateFlags |= Orv::OM::Object::kLogged;
    motion_convert_v18();
    EXPECT_EQ(real_at(bytes, 80), c.want80);
    EXPECT_EQ(real_at(bytes, 88), c.want88);
    EXPECT_EQ(int_at(bytes, 304), c.want304);
    EXPECT_EQ(int_at(bytes, 308), c.want308);
    EXPECT_EQ(int_at(bytes, 312), 7);
    EXPECT_EQ(zjhost::undo_entries().size(), c.undo_entries);
  }
}

TEST_F(MotionV18, JointCurvesAndTwoCurveObjectsGetMotionCurves) {
  b_.entity(RM_TYPE_LINE, 3).as("c3");
  b_.entity(RM_TYPE_LINE, 1).as("c1");
  b_.entity(RM_TYPE_LINE).as("c2");
  b_.entity(RM_TYPE_B_CURVE).as("spline");
  b_.entity(RM_TYPE_B_CURVE).as("spline2");
  // The curves are linked with 0 as the back code, so at first c2 does not list the joint. The
  // conversion has to write the link again with both codes for that to happen.
  b_.entity(RM_TYPE_86, 19).as("j19").link(vm::kJointCurves, 0, "c3").link(vm::kJointCurves, 0, "c2");
  // Subtype 20 has the same curves as subtype 22 but is not rewritten, so j20 must be missing from
  // the list of c2.
  b_.entity(RM_TYPE_86, 20).as("j20").link(vm::kJointCurves, 0, "c1").link(vm::kJointCurves, 0, "c2");
  b_.entity(RM_TYPE_86, 22).as("j22").link(vm::kJointCurves, 0, "c1").link(vm::kJointCurves, 0, "c2");
  b_.link(vm::kMotionCurveLink, 0, "spline");
  b_.entity(RM_TYPE_150).as("o150").link(vm::kMotionCurveLink, 0, "spline").link(vm::kMotionCurveLink, 0, "spline2");
  // The null comes first on purpose: spline2 must end up in the second slot and not move up into
  // the first.
  b_.entity(RM_TYPE_86, 24).as("j24").linkTag(vm::kMotionCurveLink, 0, NULL_TAG).link(vm::kMotionCurveLink, 0, "spline2");
  build();
  motion_convert_v18();

  // Rewritten under the code pair: the second curve now lists the joint.
  auto back = [&](const char* curve) { return zjhost::testing::simple_tags(t(curve), vm::kJointCurvesBack); };
  // The list of c2 names the two joints in the order they were created.
  EXPECT_EQ(back("c2"), (std::vector<tag_t>{t("j19"), t("j22")}));

  auto curve_of = [](tag_t mc) -> const KMC_motion_curve* {
    // The cast gives null for an object of another class, so the checks cover the type of the
    // created object as well as its fields.
    return dynamic_cast<const KMC_motion_curve*>(TAG_ask_pointer_of_tag(mc));
  };
  const auto* j22 = curve_of(state(t("j22")).joint_curve);
  ASSERT_NE(j22, nullptr);
  EXPECT_EQ(j22->curve_, t("spline"));
  EXPECT_EQ(j22->flag_, 1);
  EXPECT_EQ(vm::record_count(t("j22"), vm::kMotionCurveLink), 0);

  const auto& o150 = state(t("o150"));
  ASSERT_NE(curve_of(o150.curves[0]), nullptr);
  EXPECT_EQ(curve_of(o150.curves[0])->curve_, t("spline"));
  EXPECT_EQ(curve_of(o150.curves[1])->curve_, t("spline2"));
  const auto& j24 = state(t("j24"));
  EXPECT_EQ(j24.curves[0], NULL_TAG);
  EXPECT_EQ(curve_of(j24.curves[1])->curve_, t("spline2"));
  EXPECT_EQ(vm::record_count(t("j24"), vm::kMotionCurveLink), 0);
}

TEST_F(MotionV18, JointPointsAreMadeFromTheirOldCoordinatesUnlessTheListHasOne) {
  auto point_reals = [&](double base) {
    // An old point record is an int followed by three reals, so point_reals(4) stores 4, 5, 6. It
    // goes onto the entity added last.
    b_.record(vm::kJointPointReals, {Element::Int(0), Element::Real(base), Element::Real(base + 1), Element::Real(base + 2)});
  };
  b_.entity(RM_TYPE_POINT).as("existing");
  b_.entity(RM_TYPE_86, 1).as("two");
  point_reals(1);
  point_reals(4);
  // Subtype 11 takes one point although two records are present: 7, 8, 9 is used and 10, 11, 12 is
  // not.
  b_.entity(RM_TYPE_86, 11).as("one");
  point_reals(7);
  point_reals(10);
  // One real point in the list is enough to stop the conversion. The null in front of it stays
  // null and the coordinates 1, 2, 3 are not used.
  b_.entity(RM_TYPE_86, 2).as("has_point").linkTag(vm::kJointPoints, vm::kJointPointsBack, NULL_TAG);
  b_.link(vm::kJointPoints, vm::kJointPointsBack, "existing");
  point_reals(1);
  // This list holds nothing but nulls, which counts as having no point, so both are made from the
  // coordinates.
  b_.entity(RM_TYPE_86, 2).as("null_list").linkTag(vm::kJointPoints, vm::kJointPointsBack, NULL_TAG);
  b_.linkTag(vm::kJointPoints, vm::kJointPointsBack, NULL_TAG);
  point_reals(13);
  point_reals(16);
  // Subtype 25 has a coordinate record too but is not one of the joints that get points.
  b_.entity(RM_TYPE_86, 25).as("j25");
  point_reals(1);
  build();
  motion_convert_v18();

  auto points = [&](const char* l) { return zjhost::testing::simple_tags(t(l), vm::kJointPoints); };
  const auto two = points("two");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(zjhost::testing::record_text(two[0], vm::kPointCoordinates, 1), "r:1 r:2 r:3");
  EXPECT_EQ(zjhost::testing::record_text(two[1], vm::kPointCoordinates, 1), "r:4 r:5 r:6");
  // The mask keeps the two low bits of the state, and the new points must be condemned there.
  EXPECT_EQ(RM_ask_entity_state(two[0]) & 3, RM_STATE_CONDEMNED);
  // The new point also lists its joint under the back code, so the link can be followed from both
  // ends.
  EXPECT_EQ(zjhost::testing::simple_tags(two[0], vm::kJointPointsBack), std::vector<tag_t>{t("two")});
  const auto one = points("one");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(zjhost::testing::record_text(one[0], vm::kPointCoordinates, 1), "r:7 r:8 r:9");
  EXPECT_EQ(points("has_point"), (std::vector<tag_t>{NULL_TAG, t("existing")}));
  const auto filled = points("null_list");
  // Still two entries: the new points take the places of the nulls and are not added behind them.
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_NE(filled[0], NULL_TAG);
  EXPECT_NE(filled[1], NULL_TAG);
  EXPECT_TRUE(points("j25").empty());
}

}  // namespace
