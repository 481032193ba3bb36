// The QJ4 -> QJ5 step of CAM data: move sets of surface-contour and planar-mill
// operations, their defaults and inheritance, clearance geometry, the conversion of old
// moves, dialog item fixes, parameter fixes and behaviour under host errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj5_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

// The process state of a new host session, with the variable set to `value` (null: unset).
void restart_with(const char* name, const char* value) {
  zjhost::testing::reset();
  varnel::reset_process_caches();
  // The variable is removed first, so a null value leaves it absent, which is not the same as
  // empty, and no value of the previous case remains.
  unsetenv(name);
  if (value != nullptr) setenv(name, value, 1);
}


using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Items = std::vector<int>;
using cam_test::codes_of;

// The values written to one index of an object, in order ("value/unit").
std::vector<std::string> writes(const Orv::PARAM* object, int index) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object->GetTag()) && c.args.at(1) == std::to_string(index))
    {
      // Takes one pair of quotes off a text value, as the journal writes it; numbers pass
      // unchanged.
      std::string v = c.args.at(3);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(v + "/" + c.args.at(4));
    }
  return out;
}

// Returns the class of the first clearance geometry of an object, or 0 when the list is empty or
// its first entry is null. The length goes to `count` if the caller wants it, which tells an
// emptied list from one with a null entry.
Orv::OM::ClassId clearance_class(const Orv::PARAM* object, int* count = nullptr) {
  int n = 0;
  Orv::Cam::Clrgeom** list = nullptr;
  CAM_ask_clearance_list(object, &n, &list);
  if (count != nullptr) *count = n;
  Orv::OM::ClassId cls = n > 0 && list[0] != nullptr ? list[0]->GetClassId() : 0;
  SM_free(list);
  return cls;
}

struct Qj5 : ::testing::Test {
  PartBuilder b;
  std::unique_ptr<CamPartBuilder> cam;
  Orv::PARAM* program = nullptr;
  void SetUp() override {
    b.workPart().version(44);
    cam = std::make_unique<CamPartBuilder>(b.part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
  }
  // Environment variables outlive a test, so the ones set here are removed, and the caches are
  // dropped after that. Tests that use another variable must remove it themselves.
  void TearDown() override {
    for (const char* v : {"ZJII_CAM_QJ5_DEF_PERC_REGION_DISTANCE", "ZJII_CAM_QJ5_DEF_VAL_REGION_DISTANCE",
                          "ZJII_CAM_CLR_MOVE_RAPID_ABOVE_BLANK_PLANE", "ZJII_CAM_SWING_ANGLE_RIGHT_HAND_RULE"})
      unsetenv(v);
    varnel::reset_process_caches();
  }
  Orv::PARAM* op(Orv::OM::ClassId cls, Orv::OM::ClassId data = Orv::OPR_dataClassId) {
    return cam->operation(cls, data, program);
  }
  Orv::PARAM* scopr() { return op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId); }
  // Builds the part, clears the journal and converts, in this order, so that writes() shows just
  // what the conversion wrote and not the values the builder set.
  void convert() {
    b.build();
    zjhost::journal().clear();
    KQJ5_cam_convert();
  }
  // The value -99 stands for a missing move. A null pointer then shows up as a failed comparison
  // with a readable value and does not stop the test program.
  static int type(const Orv::PARAM* move) { return move != nullptr ? move->AskInt(6100) : -99; }
};

// Converts one operation of each kind without old moves, so that everything found comes from the
// defaults. It checks which sets exist, which sub-objects each has and that the values of the
// other sets come from set 0.
TEST_F(Qj5, SurfaceContourGetsSixSetsAndPlanarMillFourWithTheirSubObjectsAndInheritance) {
  Orv::PARAM* sc = scopr();
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  convert();
  for (int n = 0; n < 6; ++n) EXPECT_NE(OPR_ask_ncm(sc, n), nullptr) << n;
  for (int n : {0, 1, 2, 4}) EXPECT_NE(OPR_ask_ncm(pm, n), nullptr) << n;
  EXPECT_EQ(OPR_ask_ncm(pm, 3), nullptr);
  EXPECT_EQ(OPR_ask_ncm(pm, 5), nullptr);
  Orv::Cam::Ncm* s0 = OPR_ask_ncm(sc, 0);
  Orv::Cam::Ncm* s1 = OPR_ask_ncm(sc, 1);
  Orv::Cam::Ncm* s2 = OPR_ask_ncm(sc, 2);
  // Not all sets have all sub-objects: on a surface contour set 0 has no closed-area engage, set 1
  // has an approach but no retract, and set 2 has a departure but no engage.
  EXPECT_EQ(s0->GetEngageClosed(), nullptr);
  EXPECT_NE(s1->GetApproach(), nullptr);
  EXPECT_EQ(s1->GetRetract(), nullptr);
  EXPECT_EQ(s2->GetEngage(), nullptr);
  EXPECT_NE(s2->GetDeparture(), nullptr);
  // Defaults live on set 0; the other sets inherit them.
  EXPECT_EQ(s1->GetEngage()->AskInt(6100), 100);
  // Set 1 answers 100, but the state shows that the value comes from its parent. A copy of the
  // value would pass the line above and fail here, and a later change on set 0 would no longer
  // reach set 1.
  EXPECT_EQ(s1->GetEngage()->AskState(6100), Orv::PARAM_STATE_INHERITED);
  EXPECT_EQ(s0->GetDeparture()->AskInt(6100), 111);
  EXPECT_EQ(s0->GetTraverse()->AskInt(6100), 700);
  EXPECT_DOUBLE_EQ(s0->AskLength(6123), 200.0);
  EXPECT_EQ(s0->AskLengthUnit(6123), Orv::PARAM_UNIT_PERCENT);
  // Planar mill: set 0's closed-area engage, engage and retract defaults.
  Orv::Cam::Ncm* p0 = OPR_ask_ncm(pm, 0);
  EXPECT_NE(p0->GetEngageClosed(), nullptr);
  EXPECT_EQ(OPR_ask_ncm(pm, 1)->GetEngageClosed()->AskParent(), p0->GetEngageClosed());
  // The default of 6102 takes four writes: -1 in units 0 and 5, then 50 in units 5 and 4. Unit 4
  // is the percentage, so the default ends as 50 percent.
  const std::vector<std::string> placeholder{"-1/0", "-1/5", "50/5", "50/4"};
  const auto w6102 = writes(p0->GetEngage(), 6102);
  ASSERT_GE(w6102.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(w6102.begin(), w6102.begin() + 4), placeholder);
  EXPECT_EQ(writes(p0->GetEngageClosed(), 1341).at(1), "15/0");
  EXPECT_EQ(p0->GetRetract()->AskState(6119), Orv::PARAM_STATE_INHERITED);  // no 6119 on type 2000
}

// The percentage variable comes first when both are set. For "-5" and "3" the result is 0 percent:
// the negative value is held to 0 and the absolute 3 is not used. Infinity and NaN also give 0, in
// the unit of the variable that held them.
TEST_F(Qj5, RegionDistanceFollowsTheTwoVariables) {
  struct Case {
    const char* perc;
    const char* val;
    double value;
    int unit;
  };
  const Case cases[] = {{nullptr, nullptr, 200.0, Orv::PARAM_UNIT_PERCENT},
                        {"-5", "3", 0.0, Orv::PARAM_UNIT_PERCENT},
                        {nullptr, "3", 3.0, Orv::PARAM_UNIT_ABSOLUTE},
                        {"inf", nullptr, 0.0, Orv::PARAM_UNIT_PERCENT},
                        {nullptr, "nan", 0.0, Orv::PARAM_UNIT_ABSOLUTE}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    varnel::reset_process_caches();
    unsetenv("ZJII_CAM_QJ5_DEF_PERC_REGION_DISTANCE");
    unsetenv("ZJII_CAM_QJ5_DEF_VAL_REGION_DISTANCE");
    if (c.perc != nullptr) setenv("ZJII_CAM_QJ5_DEF_PERC_REGION_DISTANCE", c.perc, 1);
    if (c.val != nullptr) setenv("ZJII_CAM_QJ5_DEF_VAL_REGION_DISTANCE", c.val, 1);
    // The reset has emptied the host that the fixture's builders work on, so each case makes its
    // own builders and part.
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* sc = cb.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    pb.build();
    KQJ5_cam_convert();
    Orv::Cam::Ncm* s0 = OPR_ask_ncm(sc, 0);
    ASSERT_NE(s0, nullptr);
    EXPECT_DOUBLE_EQ(s0->AskLength(6123), c.value) << (c.perc ? c.perc : "-") << " " << (c.val ? c.val : "-");
    EXPECT_EQ(s0->AskLengthUnit(6123), c.unit);
  }
}

// In a part whose last version is a pre-release of this step and whose operation already has set
// 0, the conversion does just one thing: the clearance list moves from the operation to set 0.
TEST_F(Qj5, PreReleasePartWithDefaultSetsOnlyMovesClearanceLists) {
  b.history({"ZJ QJ 4.0", "ZJ QJ 5 pre"});
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  cam->intValue(pm, 6113, 1).intValue(pm, 241, 1);
  // Just set 0 is filled. If the part were converted in full, set 1 would appear, and the check
  // below for a null set 1 would notice it.
  Orv::Cam::Ncm* sets[6] = {Orv::Cam::NcmFactory::Create(b.part()), nullptr, nullptr, nullptr, nullptr, nullptr};
  OPR_set_ncms(pm, sets);
  Orv::Cam::Clrgeom* plane = Orv::Cam::ClrgeomAutoPlaneFactory::Create(b.part(), 7.0);
  CAM_set_clearance_list(pm, 1, &plane);
  convert();
  EXPECT_EQ(clearance_class(sets[0]), Orv::Cam::ClrgeomAutoPlaneClassId);
  // The count starts at -1, so the 0 checked below must have been stored by the call; it shows
  // that the list was moved and not copied.
  int count = -1;
  clearance_class(pm, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(OPR_ask_ncm(pm, 1), nullptr);  // not converted again

  // One operation without its default set sends the whole part through the conversion.
  Orv::PARAM* sc = scopr();
  // The new contour has no set 0, so the part no longer counts as already converted. The planar
  // mill then goes through the conversion as well and gets the set 1 it did not have before.
  KQJ5_cam_convert();
  EXPECT_NE(OPR_ask_ncm(sc, 0), nullptr);
  EXPECT_NE(OPR_ask_ncm(pm, 1), nullptr);
}

// Runs the item fixes on two operation kinds and two groups at once. Lists can shrink, as {1, 5,
// 9, 44, 7} does to {1, 2032}, or grow, as the two group items do to four, so code that walks a
// list must not count on its old length.
TEST_F(Qj5, DialogItemsOfPlanarMillsAndGroupsAreRewritten) {
  Orv::PARAM* fc = op(Orv::PMOP_fcClassId);
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId);
  Orv::PARAM* group = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  Orv::PARAM* quiet = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  cam->items(fc, {{1, ""}, {5, ""}, {9, ""}, {44, ""}, {7, ""}});
  cam->items(pm, {{3014, ""}, {1012, ""}, {2024, ""}});
  cam->items(group, {{4003, ""}, {1013, ""}});
  cam->items(quiet, {{1, ""}, {2, ""}});
  convert();
  EXPECT_EQ(codes_of(fc->GetTag()), (Items{1, 2032}));
  EXPECT_EQ(codes_of(pm->GetTag()), (Items{1019, 2029, 2031, 2030}));
  EXPECT_EQ(codes_of(group->GetTag()), (Items{4003, 4002, 4229, 1018}));
  EXPECT_EQ(codes_of(quiet->GetTag()), (Items{1, 2}));
  // The group without affected items must not be written at all; comparing its codes alone would
  // not show a needless write of the same list.
  for (const auto& c : zjhost::journal().calls_of("OPER_write_dialog_custom_data"))
    EXPECT_NE(c.args.at(0), std::to_string(quiet->GetTag()));
}

// On a feature 2577 goes from 3 to 2, while 0 stays and is not written again. On the avoidance
// object 2512 goes from 0 to 2 with a tag in 2513, and 2518 from 5 to 1, after which the object is
// regenerated once.
TEST_F(Qj5, TurningFeaturesAndAvoidanceObjects) {
  Orv::PARAM* feature = cam->object(Orv::TURN_featrClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  Orv::PARAM* unchanged = cam->object(Orv::TURN_featrClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  Orv::PARAM* avoidance = cam->object(Orv::TURN_avoidanceClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  cam->intValue(feature, 2577, 3).intValue(unchanged, 2577, 0);
  cam->intValue(avoidance, 2512, 0).value(avoidance, 2513, [] {
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {77};
    return v;
  }());
  cam->intValue(avoidance, 2518, 5);
  convert();
  EXPECT_EQ(feature->AskInt(2577), 2);
  EXPECT_EQ(unchanged->AskInt(2577), 0);
  EXPECT_TRUE(writes(unchanged, 2577).empty());
  EXPECT_EQ(avoidance->AskInt(2512), 2);
  EXPECT_EQ(avoidance->AskInt(2518), 1);
  EXPECT_EQ(zjhost::journal().calls_of("TURN_avoidance::Regenerate").size(), 1u);
}

// Converts a planar mill, then asks for its reconversion alone. The sets must be new objects, not
// the old ones with new values.
TEST_F(Qj5, ReconvertRebuildsTheSetsOfOneOperation) {
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  OM_set_pointer(pm, Orv::OPR::oper_dataAttId, TAG_ask_pointer_of_tag(cam->data_of(pm)));
  convert();
  Orv::Cam::Ncm* before = OPR_ask_ncm(pm, 0);
  ASSERT_NE(before, nullptr);
  zjhost::journal().clear();
  KQJ5_cam_reconvert_opr(static_cast<Orv::OPR*>(pm));
  // The reset of 7024 has to come first among the resets of the reconversion.
  EXPECT_EQ(zjhost::journal().calls_of("PARAM::Reset").front().args.at(1), "7024");
  EXPECT_NE(OPR_ask_ncm(pm, 0), before);
  Orv::PARAM* turning = op(Orv::TROPRClassId);
  zjhost::journal().clear();
  // An operation of a class without move sets, here a turning one, and a null pointer are both
  // ignored without a write.
  KQJ5_cam_reconvert_opr(static_cast<Orv::OPR*>(turning));
  KQJ5_cam_reconvert_opr(nullptr);
  EXPECT_TRUE(zjhost::journal().calls_of("PARAM::Set").empty());
}

TEST_F(Qj5, SurfaceContourEngagesAndRetractsFollowTheOldElements) {
  Orv::PARAM* sc = scopr();
  const tag_t data = cam->data_of(sc);
  // Element 4 holds a direct retract record; element 10 refers to it (kind 210).
  const tag_t retract = cam->moveRecord({20, 0, 25}, {});
  // Old records hold angles in radians, so 400 degrees are divided by the degrees in one radian.
  // The method 21 in the third integer leads to engage type 421, and one full turn comes off the
  // angle: 400 - 360 = 40.
  const tag_t engage = cam->moveRecord({20, 0, 21, 40}, {400.0 / 57.29577951308235, 0.5});
  std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
  elements[3] = {retract, 100};
  elements[8] = {engage, 100};
  elements[9] = {NULL_TAG, 210};
  elements[4] = {NULL_TAG, 240};  // set 1's engage refers to the default engage: inherits
  cam->oldNcm(data, elements);
  convert();
  Orv::Cam::Ncm* s0 = OPR_ask_ncm(sc, 0);
  EXPECT_EQ(type(s0->GetRetract()), 450);
  EXPECT_EQ(type(s0->GetEngage()), 421);
  EXPECT_NEAR(s0->GetEngage()->AskReal(6105), 40.0, 1e-9);  // 400 degrees reduced
  EXPECT_EQ(OPR_ask_ncm(sc, 1)->GetEngage()->AskState(6100), Orv::PARAM_STATE_INHERITED);
}

// Kinds 300 and 240 in element 10 come without a record of their own, and both end as retract type
// 2000. The second half gives one operation two old records, which cannot both hold.
TEST_F(Qj5, SurfaceContourRetractOfLastResortAndCorruptRecords) {
  struct Case {
    int kind10;
    int expected;
  };
  for (const Case& c : {Case{300, 2000}, Case{240, 2000}}) {
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* sc = cb.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    elements[9] = {NULL_TAG, c.kind10};
    cb.oldNcm(cb.data_of(sc), elements);
    pb.build();
    KQJ5_cam_convert();
    EXPECT_EQ(type(OPR_ask_ncm(sc, 0)->GetRetract()), c.expected) << c.kind10;
  }
  // Two old records: a note, and the defaults all the same.
  zjhost::testing::reset();
  PartBuilder pb;
  pb.workPart().version(44);
  CamPartBuilder cb(pb.part());
  Orv::PARAM* sc = cb.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
  cb.oldNcm(cb.data_of(sc), {});
  cb.oldNcm(cb.data_of(sc), {});
  pb.build();
  KQJ5_cam_convert();
  EXPECT_NE(zjhost::system_log().find("Invalid number of NCM, database corrupted"), std::string::npos);
  EXPECT_NE(zjhost::system_log().find("varnel/no/ind/kqj5_cam"), std::string::npos);
  EXPECT_EQ(type(OPR_ask_ncm(sc, 0)->GetEngage()), 100);
  // Even with the old data refused, the sets are linked in full: the engage of set 3 still has
  // that of set 0 as its parent.
  EXPECT_EQ(OPR_ask_ncm(sc, 3)->GetEngage()->AskParent(), OPR_ask_ncm(sc, 0)->GetEngage());
}

// By default 200 degrees become 360 - 200 = 160 and 6128 is 0. With the variable at "1" the angle
// stays 200 and 6128 becomes 1. The value "0" counts the same as no variable.
TEST_F(Qj5, SwingAnglesAreReducedUnlessTheRightHandRuleIsSet) {
  struct Case {
    const char* env;
    double angle;
    int rule;
  };
  for (const Case& c : {Case{nullptr, 160.0, 0}, Case{"0", 160.0, 0}, Case{"1", 200.0, 1}}) {
    restart_with("ZJII_CAM_SWING_ANGLE_RIGHT_HAND_RULE", c.env);
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* sc = cb.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    elements[8] = {cb.moveRecord({20, 0, 10, 40}, {200.0 / 57.29577951308235}), 100};
    cb.oldNcm(cb.data_of(sc), elements);
    pb.build();
    KQJ5_cam_convert();
    Orv::PARAM* e = OPR_ask_ncm(sc, 0)->GetEngage();
    EXPECT_EQ(e->AskInt(6100), 121);
    EXPECT_NEAR(e->AskReal(6105), c.angle, 1e-9) << (c.env ? c.env : "unset");
    EXPECT_EQ(e->AskInt(6128), c.rule);
  }
}

// The reduced angle of a swing (method 10, sub-method 40) and of a helical engage
// (method 21): any real angle, however large, and one that is no number.
TEST_F(Qj5, ReducedAnglesOfAnyRealAngle) {
  constexpr double kDeg = 57.29577951308235;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Huge angles take the exact parity of their count of half turns, which no integer
  // holds: 1e17 and 1e20 radians are an odd count (a rounded quotient says even), with
  // remainders of 172 and 68 degrees; 1e300 an even one, with a remainder of 8.
  struct Case {
    double r0;
    double angle;  // NaN: not a number
    Orv::PARAM* swing = nullptr;
    Orv::PARAM* helix = nullptr;
  };
  // The angle is folded into 0 to 180 by its half turns: with an even count the remainder is the
  // result, with an odd one 180 less the remainder. So 400 is two half turns and gives 40, 200 is
  // one with 20 left and gives 160, 540 is three with 0 left and gives 180. For 1e20 radians the
  // odd count and the remainder 68 give 112. The sign does not matter.
  Case cases[] = {{400.0 / kDeg, 40.0},  {200.0 / kDeg, 160.0}, {-200.0 / kDeg, 160.0}, {180.0 / kDeg, 180.0},
                  {360.0 / kDeg, 0.0},   {540.0 / kDeg, 180.0}, {0.0, 0.0},             {1e300, 8.0},
                  {-1e300, 8.0},         {1e20, 112.0},         {1e17, 8.0},            {inf, nan},
                  {-inf, nan},           {nan, nan},
                  // Beyond about 3.1e306 radians the degrees pass the double range; the
                  // remainder is still the one of the rounded product.
                  {1e308, 72.0},         {-1e308, 72.0},        {DBL_MAX, 136.0}};
  for (Case& c : cases) {
    // Two operations per case, since the swing and the helical engage both use the reduced angle
    // and must agree on it.
    c.swing = scopr();
    c.helix = scopr();
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    elements[8] = {cam->moveRecord({20, 0, 10, 40}, {c.r0}), 100};
    cam->oldNcm(cam->data_of(c.swing), elements);
    elements[8] = {cam->moveRecord({20, 0, 21, 40}, {c.r0}), 100};
    cam->oldNcm(cam->data_of(c.helix), elements);
  }
  convert();
  for (const Case& c : cases) {
    for (Orv::PARAM* sc : {c.swing, c.helix}) {
      Orv::PARAM* e = OPR_ask_ncm(sc, 0)->GetEngage();
      EXPECT_EQ(type(e), sc == c.swing ? 121 : 421) << c.r0;
      const double angle = e->AskReal(6105);
      // NaN is unequal to itself, so it needs its own test. An angle that is infinite or no number
      // must come out as NaN, with the engage type still set.
      if (std::isnan(c.angle)) {
        EXPECT_TRUE(std::isnan(angle)) << c.r0 << " gives " << angle;
      } else {
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.r0;
        // The tolerance above would let a result slightly outside the range pass; this line holds
        // it to 0 to 180 exactly.
        EXPECT_TRUE(angle >= 0.0 && angle <= 180.0) << c.r0;
      }
    }
  }
}

// Angles whose degrees pass the double range: the swing angle as stored (right-hand
// rule), the second angle of the pair and the ramp angle are held to the largest real.
TEST_F(Qj5, AnglesBeyondTheRangeOfDegreesStayFinite) {
  for (const char* env : {static_cast<const char*>(nullptr), "1"}) {
    restart_with("ZJII_CAM_SWING_ANGLE_RIGHT_HAND_RULE", env);
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* swing = cb.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    Orv::PARAM* ramp = cb.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    // At 1e308 radians the product with 57.3 passes the largest double, about 1.8e308. The first
    // real is the swing angle, which is either reduced to 72 or, under the right-hand rule, held
    // at DBL_MAX; the second real is stored in 1341 and held in both runs.
    elements[8] = {cb.moveRecord({20, 0, 10, 40}, {1e308, 1e308}), 100};
    cb.oldNcm(cb.data_of(swing), elements);
    elements[8] = {cb.moveRecord({20, 0, 30, 10}, {0, 0, 0, 0, 0, -1, 0, 0, -1e308}), 100};
    cb.oldNcm(cb.data_of(ramp), elements);
    pb.build();
    KQJ5_cam_convert();
    const std::string at = env ? "right-hand rule" : "reduced";
    Orv::PARAM* e = OPR_ask_ncm(swing, 0)->GetEngage();
    EXPECT_EQ(e->AskReal(6105), env ? DBL_MAX : 72.0) << at;
    EXPECT_EQ(std::fabs(e->AskReal(1341)), DBL_MAX) << at;
    // The ramp angle comes from the ninth real. It is never reduced, so both runs expect the same
    // value, and the sign is kept when it is held to the range.
    EXPECT_EQ(OPR_ask_ncm(ramp, 0)->GetEngage()->AskReal(6125), -DBL_MAX) << at;
  }
}

// Follows two chains of old records: the clearance chain, from a point to a plane, and the chain
// of approach, departure and traverse, which here leads back to its start. The walk has to notice
// the loop and stop, or the conversion would not end.
TEST_F(Qj5, ApproachChainWithEqualStepsGivesATraverseFromTheClearance) {
  Orv::PARAM* sc = scopr();
  const tag_t first = cam->moveRecord({10}, {1, 2, 3});
  const tag_t second = cam->moveRecord({20}, {0, 0, 5, 0, 0, 1});
  cam->chain(first, second);
  const tag_t approach = cam->moveRecord({20, 10, 2, 10}, {});
  const tag_t departure = cam->moveRecord({10, 10, 2, 15}, {});
  const tag_t traverse = cam->moveRecord({31}, {});
  cam->chain(approach, departure).chain(departure, traverse).chain(traverse, approach);  // a cycle ends the walk
  std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
  elements[17] = {approach, 100};
  elements[18] = {first, 0};
  cam->oldNcm(cam->data_of(sc), elements);
  convert();
  Orv::Cam::Ncm* s0 = OPR_ask_ncm(sc, 0);
  EXPECT_EQ(type(s0->GetApproach()), 130);
  EXPECT_EQ(type(s0->GetDeparture()), 130);
  EXPECT_EQ(type(s0->GetTraverse()), 710);
  EXPECT_EQ(clearance_class(s0->GetTraverse()), Orv::Cam::ClrgeomPlaneClassId);  // two steps: the plane
  EXPECT_EQ(clearance_class(s0->GetApproach()), Orv::Cam::ClrgeomPlaneClassId);
}

// A direct approach (method 20) by sub-method: 10, 15 or a null vector give a length,
// 20 with a vector goes along it; any other sub-method with a vector has no rule and
// the approach keeps its default.
TEST_F(Qj5, DirectApproachBySubMethod) {
  struct Case {
    int i3;
    double z;  // the vector (0, 0, z)
    int type;
    int index;
    double length;
    int unit;
    Orv::PARAM* sc = nullptr;
  };
  const int abs = Orv::PARAM_UNIT_ABSOLUTE, pct = Orv::PARAM_UNIT_PERCENT;
  // The default of 6102 is 200 percent, so the last two mixed rows, sub-methods 0 and 30 with a
  // vector, show by that value that nothing was converted. Sub-method 20 gives type 110 with its
  // length in 6101 for a real vector, but type 111 with 6102 when the vector is null.
  Case cases[] = {{10, 1.0, 111, 6102, 4.0, abs}, {15, 1.0, 111, 6102, 4.0, abs}, {20, 0.0, 111, 6102, 4.0, abs},
                  {0, 0.0, 111, 6102, 4.0, abs},  {20, 1.0, 110, 6101, 4.0, abs}, {0, 1.0, 111, 6102, 200.0, pct},
                  {30, 1.0, 111, 6102, 200.0, pct}};
  for (Case& c : cases) {
    c.sc = scopr();
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    // The sub-method is the fourth integer of the record, the vector its first three reals and the
    // length the fourth.
    elements[17] = {cam->moveRecord({20, 20, 0, c.i3}, {0.0, 0.0, c.z, 4.0}), 100};
    cam->oldNcm(cam->data_of(c.sc), elements);
  }
  convert();
  for (const Case& c : cases) {
    Orv::PARAM* p = OPR_ask_ncm(c.sc, 0)->GetApproach();
    EXPECT_EQ(type(p), c.type) << c.i3 << " " << c.z;
    EXPECT_DOUBLE_EQ(p->AskLength(c.index), c.length) << c.i3 << " " << c.z;
    EXPECT_EQ(p->AskLengthUnit(c.index), c.unit) << c.i3 << " " << c.z;
  }
}

TEST_F(Qj5, StartPointsOfPlanarMills) {
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  const tag_t geometry = cam->oldEntity(111, 4);
  Orv::ParamValue v;
  v.kind = Orv::ParamKind::Tag;
  v.tags = {geometry};
  cam->value(pm, zjhost::cam::kGeomOfTypeBase + 4, v).intValue(pm, 240, 3).intValue(pm, 321, 1);
  const double xyz[3] = {1, 2, 3};
  // Two start points on one geometry, first of kind 1 and then of kind 0. With 321 = 1 and 240 = 3
  // just the kind-1 record is kept, so the count below is 1.
  cam->startPoint(geometry, NULL_TAG, xyz, 1).startPoint(geometry, NULL_TAG, xyz, 0);
  convert();
  const int code = zjhost::rm::rtc(1584);
  EXPECT_EQ(rm503(&geometry, &code, nullptr), 1);  // the kind-0 record goes: 240 is not 8
  tag_t point = NULL_TAG;
  const int one = 1;
  // Reads field 1 of the remaining record. The start point was made with coordinates and no
  // entity, so a tag found here is a point the conversion created.
  rm407(&geometry, &code, &one, &one, &point);
  EXPECT_NE(point, NULL_TAG);
  EXPECT_EQ(pm->AskInt(3042), 0);
  EXPECT_EQ(pm->AskInt(322), 1);
  EXPECT_EQ(pm->AskInt(3052), 1);
}

// Every start point that is kept gets a point entity in field 1, whatever its kind; only
// kinds 0 and 1 clear the start flags. A record that names a point keeps it.
TEST_F(Qj5, EveryKeptStartPointGetsAPointAndOnlyKindsZeroAndOneClearTheFlags) {
  struct Case {
    int kind;
    bool names_point;
    int want3042, want3052, want322;
    Orv::PARAM* pm;
    tag_t geometry, named;
  };
  // Both flags start at 1. Kind 0 clears 3052, kind 1 clears 3042 and sets 322, and kinds 2, 3, 7
  // and -1 change none of them. The row with a named point checks that an existing entity is kept.
  std::vector<Case> cases = {{0, false, 1, 0, 0, nullptr, NULL_TAG, NULL_TAG},
                             {1, false, 0, 1, 1, nullptr, NULL_TAG, NULL_TAG},
                             {2, false, 1, 1, 0, nullptr, NULL_TAG, NULL_TAG},
                             {7, false, 1, 1, 0, nullptr, NULL_TAG, NULL_TAG},
                             {-1, false, 1, 1, 0, nullptr, NULL_TAG, NULL_TAG},
                             {3, true, 1, 1, 0, nullptr, NULL_TAG, NULL_TAG}};
  for (Case& c : cases) {
    c.pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    c.geometry = cam->oldEntity(111, 4);
    c.named = c.names_point ? cam->oldEntity(2) : NULL_TAG;
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {c.geometry};
    // With the flag set, 320 and 321 keep the records of kinds 0 and 1.
    cam->value(c.pm, zjhost::cam::kGeomOfTypeBase + 4, v).intValue(c.pm, 320, 1).intValue(c.pm, 321, 1);
    cam->intValue(c.pm, 3042, 1).intValue(c.pm, 3052, 1);
    const double xyz[3] = {1, 2, 3};
    cam->startPoint(c.geometry, c.named, xyz, c.kind);
  }
  b.build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Calls the routine itself, not the whole step, so that the flag can be passed and no other
    // fix touches these indexes.
    varnel::cam::KQJ5_cam_convert_pmop_points(c.pm, true);
    const int code = zjhost::rm::rtc(1584), one = 1;
    ASSERT_EQ(rm503(&c.geometry, &code, nullptr), 1);
    tag_t point = NULL_TAG;
    rm407(&c.geometry, &code, &one, &one, &point);
    ASSERT_NE(point, NULL_TAG);
    EXPECT_EQ(RM_ask_entity_type(point), 2);
    if (c.names_point) {
      // The entity must be the very one that was named, not a new point at the same place.
      EXPECT_EQ(point, c.named);
    }
    EXPECT_EQ(c.pm->AskInt(3042), c.want3042);
    EXPECT_EQ(c.pm->AskInt(3052), c.want3052);
    EXPECT_EQ(c.pm->AskInt(322), c.want322);
  }
}

// Converts one clearance record of each kind into the list of a target set. Kind 50 has no
// matching geometry: the routine answers false and leaves the list empty.
TEST_F(Qj5, ClearanceFromOldRecordsByKind) {
  Orv::PARAM* sc = scopr();
  b.build();
  Orv::Cam::Ncm* target = Orv::Cam::NcmFactory::Create(b.part());
  struct Case {
    int kind;
    Orv::OM::ClassId cls;
  };
  for (const Case& c : {Case{10, Orv::Cam::ClrgeomPointClassId}, Case{20, Orv::Cam::ClrgeomPlaneClassId},
                        Case{30, Orv::Cam::ClrgeomSphereClassId}, Case{40, Orv::Cam::ClrgeomCylinderClassId},
                        Case{50, 0}}) {
    // Empties the list before each kind; otherwise the geometry of the previous kind would remain
    // and the kind-50 case could not show an empty list.
    CAM_set_clearance_list(target, 0, nullptr);
    const tag_t clearance = cam->moveRecord({c.kind}, {1, 2, 3, 0, 0, 1, 4.5});
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    elements[18] = {clearance, 0};
    const tag_t old = cam->oldNcm(cam->data_of(sc), elements);
    EXPECT_EQ(varnel::cam::KQJ5_cam_clearance_from_record(sc, old, 1, false, nullptr, target), c.cls != 0) << c.kind;
    EXPECT_EQ(clearance_class(target), c.cls) << c.kind;
  }
  const double extra = 2.0;
  cam->lengthValue(sc, 376, 1.0, 0).lengthValue(sc, 265, 2.0, 0).lengthValue(sc, 42, 3.0, 0);
  // Without an old record, and with the last-resort flag and an extra distance given, the routine
  // still succeeds and makes an automatic plane.
  EXPECT_TRUE(varnel::cam::KQJ5_cam_clearance_from_record(sc, NULL_TAG, 0, true, &extra, target));
  EXPECT_EQ(clearance_class(target), Orv::Cam::ClrgeomAutoPlaneClassId);
}

TEST_F(Qj5, PlanarMillEngageMethods) {
  struct Case {
    int i240, i241;
    int set0_engage, set0_closed, set1_engage;
  };
  // With 240 = 8 and 241 = 0, set 0 gets engage types 200 and 600, and set 1 has no engage type of
  // its own. With 3 and 1 all three are set: 2010, 111 for the closed area and 133 on set 1.
  const Case cases[] = {{8, 0, 200, 600, -99}, {3, 1, 2010, 111, 133}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* pm = cb.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    cb.intValue(pm, 240, c.i240).intValue(pm, 241, c.i241).intValue(pm, 300, 1).lengthValue(pm, 259, 3.0, 0);
    cb.lengthValue(pm, 258, 2.0, 0).intValue(pm, 251, 5).intValue(pm, 250, 0);
    pb.build();
    KQJ5_cam_convert();
    Orv::Cam::Ncm* s0 = OPR_ask_ncm(pm, 0);
    Orv::Cam::Ncm* s1 = OPR_ask_ncm(pm, 1);
    EXPECT_EQ(s0->GetEngage()->AskInt(6100), c.set0_engage) << c.i240;
    EXPECT_EQ(s0->GetEngageClosed()->AskInt(6100), c.set0_closed) << c.i240;
    // AskInt would also answer with an inherited value, so the type of set 1 is read just when it
    // is the set's own; -99 stands for inherited.
    const int own1 = s1->GetEngage()->AskState(6100) == Orv::PARAM_STATE_OWN ? s1->GetEngage()->AskInt(6100) : -99;
    EXPECT_EQ(own1, c.set1_engage) << c.i240;
  }
}

TEST_F(Qj5, PlanarMillSwingOnTheFirstBoundaryFollowsTheSampleAndIndex306) {
  // A planar mill whose swing sense comes from sampling its first boundary (279 = 2):
  // engage method 4 keeps the swing angle when the sense is true and negates it
  // otherwise. Its data carries 109 in the second pair form, as an old parameter set
  // of the contour kind leaves it.
  struct Case {
    int i306, status;
    bool sense;
    bool refused = false;  // the sampling meets refused storage, which ends the run
  };
  // The sense is true for 306 = 1 with status 3 and for 306 = 2 with status 1; the opposite pairs
  // give false, and so does 306 = 0. The last row raises an error in the sampling itself.
  const Case cases[] = {{1, 3, true}, {2, 3, false}, {2, 1, true}, {1, 1, false}, {0, 3, false}, {1, 3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "306 = " << c.i306 << ", sample status " << c.status);
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* pm = cb.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    const tag_t geometry = cb.oldEntity(RM_TYPE_CAM_GEOMETRY, 3), member = cb.oldEntity(RM_TYPE_CAM_GEOMETRY, 0);
    {
      // Gives the boundary member the record the sampling looks for: rm206 makes it and returns
      // its number, then rm432 writes four integers from field 2 on. These calls take their
      // arguments by address, hence the named variables.
      int code = zjhost::rm::rtc(1580), record = 0, at = 2, four = 4;
      const int header[4] = {2, 1, 1, 1};
      rm206(&member, &code, &record);
      rm432(&member, &code, &record, &at, &four, header);
    }
    zjhost::cam::add_geom_list_record(geometry, member, 1, 1);
    auto* data = dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(cb.data_of(pm)));
    ASSERT_NE(data, nullptr);
    const double pair[2] = {0.5, 0.25};
    data->SetPair2(109, pair);
    cb.supplier(pm, data);
    cb.intValue(pm, 240, 4).intValue(pm, 241, 3).intValue(pm, 300, 3).intValue(pm, 279, 2).intValue(pm, 306, c.i306);
    pm->SetTag(3003, geometry);
    const double angles[2] = {30.0, 10.0};
    pm->SetPair(246, angles);
    pb.build();
    // Queues the status that the host's sampling call will answer, so it must be set before the
    // conversion runs.
    zjhost::answers().push_int("MCHN_sample_one_bnd", c.status);
    if (c.refused) {
      zjhost::faults().raise("MCHN_sample_one_bnd", SM_ERROR_NO_MEMORY);
      EXPECT_EQ(zjhost::testing::error_code([] { KQJ5_cam_convert(); }), SM_ERROR_NO_MEMORY);
      // The run ended with the error, so there is no converted engage to look at in this case.
      continue;
    }
    KQJ5_cam_convert();
    // The angle 30 is the first of the pair in 246; its sign alone tells the sense that was found.
    EXPECT_DOUBLE_EQ(OPR_ask_ncm(pm, 0)->GetEngage()->AskReal(6105), c.sense ? 30.0 : -30.0);
    EXPECT_TRUE(zjhost::error_table().empty());
    EXPECT_EQ(zjhost::system_log(), "");
  }
}

// The check for a cutcom event on the start of path: a host error is reported and the
// check answers "none", but refused storage ends the step.
TEST_F(Qj5, CutcomCheckReportsAHostErrorAndPassesRefusedStorageOn) {
  Orv::PARAM* sc = scopr();
  auto* start = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(b.part(), Orv::PATH_ud_entityClassId));
  ASSERT_NE(start, nullptr);
  Orv::ParamValue list;
  list.kind = Orv::ParamKind::Tag;
  list.tags = {start->GetTag()};
  // The check needs both values to get as far as the event list: the start-of-path object in 114
  // and the status that goes with it.
  cam->value(sc, 114, list).intValue(sc, zjhost::cam::kStartStatusIndex, 1);
  b.build();
  zjhost::faults().raise("PATH_ud_ask_cevent_list", 4242);
  // The error 4242 is not passed on: the answer is true, meaning no such event, and the error
  // table has one entry. The second call below must throw instead and add no entry, so the table
  // still counts one.
  EXPECT_TRUE(varnel::cam::KQJ5_cam_has_no_cutcom_event(sc, 1));
  EXPECT_EQ(zjhost::error_table().size(), 1u);
  zjhost::faults().raise("PATH_ud_ask_cevent_list", SM_ERROR_NO_MEMORY);
  EXPECT_EQ(zjhost::testing::error_code([&] { varnel::cam::KQJ5_cam_has_no_cutcom_event(sc, 1); }), SM_ERROR_NO_MEMORY);
  EXPECT_EQ(zjhost::error_table().size(), 1u);
}

TEST_F(Qj5, PlanarMillVectorEngageIsFlippedForANegativeDistance) {
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  b.build();
  const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  const tag_t v = DIRR_create_doubles(b.part(), 2, origin, x);
  // A distance of -5 along (1, 0, 0) is the same move as 5 along (-1, 0, 0). The conversion stores
  // the positive length and turns the direction entity round in place, so anything else that uses
  // this entity sees the new direction as well.
  cam->intValue(pm, 240, 1).intValue(pm, 241, 3).lengthValue(pm, 244, -5.0, 0);
  Orv::ParamValue tag;
  tag.kind = Orv::ParamKind::Tag;
  tag.tags = {v};
  cam->value(pm, 1209, tag);
  zjhost::journal().clear();
  KQJ5_cam_convert();
  Orv::PARAM* e = OPR_ask_ncm(pm, 0)->GetEngage();
  EXPECT_EQ(e->AskInt(6100), 110);
  EXPECT_DOUBLE_EQ(e->AskLength(6101), 5.0);
  double d[3];
  DIRR_ask_direction(v, d);
  EXPECT_DOUBLE_EQ(d[0], -1.0);
}

// Just mode "3" writes the rule 6130, and it takes the length 80 from 259 by way of the
// closed-area engage. With no variable or with "4" the index must have no state at all, not even
// an inherited one.
TEST_F(Qj5, ClearanceMoveRuleByMode) {
  for (const char* mode : {"", "4", "3"}) {
    restart_with("ZJII_CAM_CLR_MOVE_RAPID_ABOVE_BLANK_PLANE", *mode != '\0' ? mode : nullptr);
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* pm = cb.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    cb.intValue(pm, 304, 1).lengthValue(pm, 259, 80.0, 0).intValue(pm, 241, 1).intValue(pm, 240, 6);
    pb.build();
    KQJ5_cam_convert();
    Orv::PARAM* t0 = OPR_ask_ncm(pm, 0)->GetTraverse();
    if (std::string(mode) == "3") {
      EXPECT_EQ(t0->AskInt(6130), 3);
      EXPECT_DOUBLE_EQ(t0->AskLength(6119), 80.0);  // the closed-area engage's 6102
      EXPECT_EQ(t0->AskLengthUnit(6119), Orv::PARAM_UNIT_ABSOLUTE);
    } else {
      EXPECT_EQ(t0->AskState(6130), Orv::PARAM_STATE_NONE) << mode;
    }
  }
}

// Checks the fixes on plain parameters: 5700 goes from 2 to 1, the unit of 5701 becomes absolute,
// and the finish passes are counted from the range and the stepover.
TEST_F(Qj5, ParameterFixes) {
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  cam->intValue(pm, 5700, 2).lengthValue(pm, 5701, 4.0, 4);
  // Finish passes: R = 10, an absolute stepover 3 with a tool of diameter 4 (half 2,
  // full 4): the counting step is 2, six passes, the value 3.
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE));
  cam->lengthValue(tool, 1000, 4.0, 0);
  // The tool is set on the operation directly; its diameter of 4 decides the counting step of 2.
  // The range of 10 is then five steps, counted as six passes.
  pm->tool_ = tool->GetTag();
  cam->intValue(pm, 300, 7).lengthValue(pm, 217, 10.0, 0).intValue(pm, 230, 1).intValue(pm, 270, 1);
  cam->lengthValue(pm, 272, 3.0, 0);
  Orv::PARAM* fc = op(Orv::PMOP_fcClassId);
  convert();
  EXPECT_EQ(pm->AskInt(5700), 1);
  EXPECT_EQ(pm->AskLengthUnit(5701), Orv::PARAM_UNIT_ABSOLUTE);
  EXPECT_EQ(pm->AskInt(931), 6);
  EXPECT_DOUBLE_EQ(pm->AskLength(5767), 3.0);
  // An operation without finish passes still gets 5767 by three writes that end at 5 percent, but
  // no count in 931.
  EXPECT_EQ(writes(fc, 5767), (std::vector<std::string>{"-1/0", "5/0", "5/4"}));
  EXPECT_EQ(fc->AskState(931), Orv::PARAM_STATE_NONE);
}

// The cut angle 267, which the V19 step writes as a real, becomes a percentage of the
// same value: an operation's own one by its unit alone, an inherited one written again.
TEST_F(Qj5, TheCutAngleBecomesAPercentageOfItsValue) {
  Orv::PARAM* own = op(Orv::PMOP_cvClassId);
  cam->realValue(own, 267, 70.0);
  Orv::PARAM* group = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  Orv::PARAM* inheriting = op(Orv::PMOP_cvClassId);
  // The operation is made a member of the group as well, and so takes 267 from it until the
  // conversion gives it a value of its own.
  group->Add(2, inheriting);
  cam->realValue(group, 267, 55.0);
  convert();
  EXPECT_EQ(writes(own, 267), (std::vector<std::string>{"70/4"}));
  // Just the last write is compared, as an inherited value may take more than one step to become
  // the operation's own.
  EXPECT_EQ(writes(inheriting, 267).back(), "55/4");
  for (const Orv::PARAM* o : {own, inheriting}) {
    EXPECT_EQ(o->AskState(267), Orv::PARAM_STATE_OWN);
    EXPECT_EQ(o->AskLengthUnit(267), Orv::PARAM_UNIT_PERCENT);
  }
  EXPECT_DOUBLE_EQ(own->AskLength(267), 70.0);
  EXPECT_DOUBLE_EQ(inheriting->AskLength(267), 55.0);
}

// Variable stepovers (270 = 3) are lengths: with a tool of diameter 4 the stepover 3
// counts by the half width 2 (six passes over R = 10, the pass limit 7 not reached) and
// 5767 keeps the absolute 3.
TEST_F(Qj5, VariableStepoversCountFinishPassesAsLengths) {
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE));
  cam->lengthValue(tool, 1000, 4.0, 0);
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  pm->tool_ = tool->GetTag();
  cam->intValue(pm, 300, 7).lengthValue(pm, 217, 10.0, 0).intValue(pm, 230, 1).intValue(pm, 270, 3);
  Orv::ParamValue counts;
  counts.kind = Orv::ParamKind::IntList;
  // Counts and sizes belong together by position. The first pair has the count 0 and is passed
  // over, so its size 9 plays no part; the second gives the stepover 3 with a limit of 7 passes.
  counts.ints = {0, 7};
  cam->value(pm, 275, counts);
  Orv::ParamValue sizes;
  sizes.kind = Orv::ParamKind::RealList;
  sizes.reals = {9.0, 3.0};
  cam->value(pm, 274, sizes);
  convert();
  EXPECT_EQ(pm->AskInt(931), 6);
  EXPECT_DOUBLE_EQ(pm->AskLength(5767), 3.0);
  EXPECT_NE(pm->AskLengthUnit(5767), Orv::PARAM_UNIT_PERCENT);
}

// A range or stepover of any value a part can hold gives a count an int holds: a count
// beyond it is held to the largest, the pass limit still applies, and a range or step
// that is no number counts one pass.
TEST_F(Qj5, FinishPassesOfUnboundedRangesAndStepsHoldToAnInt) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double l217, l265, step;
    int option_230, limit, passes;
  };
  // The count is one more than the number of steps. In the third row 1e300 / 1e-9 overflows to
  // infinity, and converting such a value to int is undefined, so it has to be held to INT_MAX
  // before the conversion. An infinite stepover gives no steps and so one pass, the same as a
  // range or step that is NaN.
  const Case cases[] = {
      {"a depth beyond any count", 0.0, -1e300, 3.0, 0, 0, INT_MAX},
      {"an infinite range", inf, 0.0, 3.0, 1, 0, INT_MAX},
      {"a quotient that overflows", 1e300, 0.0, 1e-9, 1, 0, INT_MAX},
      {"the pass limit of a huge range", 0.0, -1e300, 3.0, 1, 5, 5},
      {"a range that is no number", nan, 0.0, 3.0, 2, 0, 1},
      {"a stepover that is no number", 10.0, 0.0, nan, 1, 0, 1},
      {"an infinite stepover", 10.0, 0.0, inf, 1, 0, 1},
  };
  std::vector<Orv::PARAM*> ops;
  for (const Case& c : cases) {
    Orv::PARAM* o = op(Orv::PMOP_cvClassId);
    cam->intValue(o, 300, 4).intValue(o, 230, c.option_230);
    cam->lengthValue(o, 217, c.l217, 0).lengthValue(o, 265, c.l265, 0);
    // A pass limit exists just for variable stepovers, where it is the count in 275, so the row
    // with a limit uses 270 = 3 and the others a plain stepover in 272.
    if (c.limit > 0) {
      cam->intValue(o, 270, 3);
      cam->value(o, 275, Orv::ParamValue{Orv::ParamKind::IntList, 0, {}, {c.limit}, {}, {}});
      cam->value(o, 274, Orv::ParamValue{Orv::ParamKind::RealList, 0, {c.step}, {}, {}, {}});
    } else {
      cam->intValue(o, 270, 1).lengthValue(o, 272, c.step, 0);
    }
    ops.push_back(o);
  }
  convert();
  for (std::size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(ops[i]->AskInt(931), cases[i].passes);
  }
}

// A rapid retract of feed 0 switches integer 70 on only for a variable whose value is a
// non-zero integer.
TEST_F(Qj5, RapidRetractFollowsTheVariableReadAsAnInteger) {
  struct Case {
    const char* value;
    bool on;
  };
  // The value "0.5" is read as the integer 0 and leaves the option off, like "0" and no variable;
  // "2" shows that any non-zero integer will do, not just 1.
  const Case cases[] = {{nullptr, false}, {"0", false}, {"0.5", false}, {"2", true}};
  for (const Case& c : cases) {
    restart_with("ZJII_CAM_PREQJ5_RAPID_RETRACT_FEEDRATE", c.value);
    PartBuilder pb;
    pb.workPart().version(44);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* pm = cb.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    pb.build();
    auto* feed = dynamic_cast<Orv::PARAM*>(OM_create_object(Orv::CPARAM_feed_valueClassId));
    CPARAM_feed_value_set(feed, 0.0, 1);
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Object;
    v.tags = {feed->GetTag()};
    cb.value(pm, 12, v);
    varnel::cam::KQJ5_cam_convert_rapid_retract(pm);
    // Both the state and the value are checked, so an inherited 1 would not pass as switched on.
    EXPECT_EQ(pm->AskState(70) == Orv::PARAM_STATE_OWN && pm->AskInt(70) == 1, c.on) << (c.value ? c.value : "-");
  }
  // The fixture's TearDown does not remove this variable, so the test does it itself.
  unsetenv("ZJII_CAM_PREQJ5_RAPID_RETRACT_FEEDRATE");
}

TEST_F(Qj5, FeedsAndEngageSideOptions) {
  Orv::PARAM* sc = scopr();
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  b.build();
  // Makes a feed object from a value, a unit and a third property. The third property is given
  // apart because the test follows it from one feed to another.
  auto feed = [](double value, int unit, int third) {
    auto* f = dynamic_cast<Orv::PARAM*>(OM_create_object(Orv::CPARAM_feed_valueClassId));
    CPARAM_feed_value_set(f, value, unit);
    CPARAM_feed_value_set_third(f, third);
    return f;
  };
  Orv::ParamValue v;
  v.kind = Orv::ParamKind::Object;
  v.tags = {feed(100.0, 1, 0)->GetTag()};
  cam->value(sc, 10, v);
  v.tags = {feed(50.0, 1, 7)->GetTag()};
  Orv::PARAM* group = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  cam->value(group, 16, v);
  // Feed 10 is the operation's own 100, feed 16 is inherited as 50 with the third property 7.
  // After the step the operation has its own feed 16, with the value 100 of feed 10 and the third
  // property 7 of the old one.
  group->Add(2, sc);  // feed 16 inherited from the group, with another value
  cam->intValue(pm, 230, 1).intValue(pm, 341, 1).intValue(pm, 2401, -1).intValue(pm, 240, 1).intValue(pm, 250, 2);
  cam->lengthValue(pm, 232, 4.0, 0);
  zjhost::journal().clear();
  KQJ5_cam_convert();
  Orv::PARAM* f16 = sc->AskObject(16);
  ASSERT_NE(f16, nullptr);
  EXPECT_EQ(sc->AskState(16), Orv::PARAM_STATE_OWN);
  EXPECT_DOUBLE_EQ(CPARAM_feed_value_ask_value(f16), 100.0);
  EXPECT_EQ(CPARAM_feed_value_ask_third(f16), 7);  // the old feed 16's third property
  // On the planar mill, 230 goes from 1 to 2 and the length 232 from 4 to 0.
  EXPECT_DOUBLE_EQ(pm->AskLength(232), 0.0);
  EXPECT_EQ(pm->AskInt(230), 2);
}

// Planar mills with a generated path: an engage motion's data reaches the motion after
// it (bytes 360 to 471 and the flag 0x2000 of the word at byte 488) when both motion
// records are long enough; the new motion takes the old one's place.
TEST(KQJ5EngageEvents, EngageDataReachesTheFollowingMotionOfAGeneratedPath) {
  using Bytes = std::vector<unsigned char>;
  auto bytes = [](std::size_t size, unsigned char fill, std::uint32_t word) {
    Bytes out(size, fill);
    // The word at byte 488 takes four bytes, so a record needs 492 bytes to hold it. Shorter ones
    // get just the fill, and writing the word there would run past the end.
    if (size >= 492) std::memcpy(out.data() + 488, &word, sizeof word);
    return out;
  };
  struct Case {
    int option_341;
    int option_2401;
    bool head;
    int rewritten;  // pairs rewritten
  };
  // Data is carried over when 341 is 1, 2401 is not -1 and the path has its head; the other rows
  // take away one of these and expect no rewriting.
  const Case cases[] = {{1, 1, true, 1}, {1, -1, true, 0}, {0, 1, true, 0}, {1, 1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option_341 * 100 + c.option_2401 * 10 + c.head);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(44);
    CamPartBuilder cam(b.part());
    Orv::PARAM* pm =
        cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cam.root(Orv::CAM_GROUP_PROGRAM));
    cam.intValue(pm, 341, c.option_341).intValue(pm, 2401, c.option_2401);
    auto* feed = dynamic_cast<Orv::PARAM*>(OM_create_object(Orv::CPARAM_feed_valueClassId));
    CPARAM_feed_value_set(feed, 250.0, 1);
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Object;
    v.tags = {feed->GetTag()};
    cam.value(pm, zjhost::cam::kEventFeedIndex, v);
    b.build();
    Orv::PATH_entity* path = zjhost::cam::make_path(pm->GetTag(), 0, -1);
    if (!c.head) OM_set_pointer(path, Orv::PATH_entity::path_headAttId, nullptr);
    Orv::PATH_ud_entity* list = zjhost::cam::path_event_list(path);
    using zjhost::cam::add_motion;
    // The list has a pair that qualifies, a pair whose engage is one byte too short at 491, a
    // motion with no engage before it, and an engage followed by a motion of another class. One
    // pair at most is rewritten.
    add_motion(list, "engage", 176, 0, 0, bytes(500, 0xab, 0));
    Orv::PATH_motion* cut = add_motion(list, "cut", 0, 3, 1, bytes(492, 0, 1));
    add_motion(list, "short engage", 175, 0, 0, bytes(491, 0xcd, 0));  // too short: left alone
    Orv::PATH_motion* after_short = add_motion(list, "after short", 0, 5, 2, bytes(600, 0, 0));
    add_motion(list, "plain", 0, 3, 1, bytes(500, 0, 0));  // no engage before it
    add_motion(list, "engage 2", 179, 0, 0, bytes(500, 0xee, 0));
    Orv::PATH_motion* other = add_motion(list, "other class", 0, 4, 1, bytes(500, 0, 0));
    zjhost::journal().clear();
    KQJ5_cam_convert();
    EXPECT_EQ(zjhost::cam::event_names(list),
              (std::vector<std::string>{"engage", "cut", "short engage", "after short", "plain", "engage 2",
                                        "other class"}));
    EXPECT_EQ(zjhost::journal().calls_of("PATH_entity_cevent_to_event").size(),
              static_cast<std::size_t>(c.rewritten));
    EXPECT_EQ(zjhost::cam::cevent_live(), 0);
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    // The rewritten motion is a new object in the old one's place, so it is reached through the
    // next pointer of the first event; `cut` must not be used for it.
    auto* second = dynamic_cast<Orv::PATH_motion*>(
        static_cast<Orv::OM::Object*>(OM_ask_pointer(PATH_ud_ask_first_event(list), Orv::PATH_event::nextAttId)));
    ASSERT_NE(second, nullptr);
    // The short pair and the others keep their events and data.
    auto* third = static_cast<Orv::OM::Object*>(OM_ask_pointer(second, Orv::PATH_event::nextAttId));
    EXPECT_EQ(OM_ask_pointer(third, Orv::PATH_event::nextAttId), after_short);
    EXPECT_EQ(after_short->data_, bytes(600, 0, 0));
    EXPECT_EQ(other->data_, bytes(500, 0, 0));
    if (c.rewritten == 0) {
      EXPECT_EQ(second, cut);
      EXPECT_EQ(cut->data_, bytes(492, 0, 1));
      continue;
    }
    EXPECT_NE(second, cut);
    EXPECT_EQ(second->type_, 0);
    EXPECT_TRUE(second->has_feed_);
    EXPECT_DOUBLE_EQ(second->feed_, 250.0);
    ASSERT_EQ(second->data_.size(), 492u);
    // The old word 1 with the flag 0x2000 added gives 0x2001. Bytes 360 to 471, 112 in all, hold
    // the engage's fill 0xab, and the rest stays as it was in the cut.
    Bytes expected = bytes(492, 0, 0x2001);
    std::fill(expected.begin() + 360, expected.begin() + 472, 0xab);
    EXPECT_EQ(second->data_, expected);
    // Both events of a qualifying pair become motion records, the short pair too.
    EXPECT_EQ(zjhost::journal().calls_of("PATH_entity_event_to_cevent").size(), 4u);
  }
}

// Set 0's logical 5550 ends as the flag w: any kind of move but none sets it with its
// i4, also a kind that has no conversion.
TEST_F(Qj5, SurfaceContourMoveFlagOfEveryKindButNone) {
  struct Case {
    int i0, i4;
    bool w;
    Orv::PARAM* sc;
  };
  // Kind 15 has no conversion but still sets the flag from its fifth integer, while kind 0 means
  // no move and leaves it false even when that integer is 1.
  Case cases[] = {{15, 1, true, nullptr}, {20, 1, true, nullptr}, {15, 0, false, nullptr}, {0, 1, false, nullptr}};
  for (Case& c : cases) {
    c.sc = scopr();
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    elements[8] = {cam->moveRecord({c.i0, 0, 0, 0, c.i4}, {}), 100};
    cam->oldNcm(cam->data_of(c.sc), elements);
  }
  // Without usable old moves (no record, a short list, two records) set 0 has no flag of
  // its own.
  Orv::PARAM* none = scopr();
  Orv::PARAM* short_list = scopr();
  // This record has 18 elements where 19 are needed, so its moves cannot be used.
  cam->oldNcm(cam->data_of(short_list), std::vector<std::pair<tag_t, int>>(18, {NULL_TAG, 0}));
  Orv::PARAM* two = scopr();
  cam->oldNcm(cam->data_of(two), std::vector<std::pair<tag_t, int>>(19, {NULL_TAG, 0}));
  cam->oldNcm(cam->data_of(two), std::vector<std::pair<tag_t, int>>(19, {NULL_TAG, 0}));
  convert();
  for (const Case& c : cases) {
    EXPECT_EQ(OPR_ask_ncm(c.sc, 0)->AskLogical(5550), c.w) << "i0=" << c.i0 << " i4=" << c.i4;
    // Index 5550 is written twice on set 0, a first value and then the final flag, also where both
    // are false.
    EXPECT_EQ(writes(OPR_ask_ncm(c.sc, 0), 5550).size(), 2u) << "i0=" << c.i0 << " i4=" << c.i4;
  }
  for (Orv::PARAM* sc : {none, short_list, two}) {
    // Nothing may be written here, not even false: an own value would hide that the operation had
    // no usable old moves.
    EXPECT_TRUE(writes(OPR_ask_ncm(sc, 0), 5550).empty());
    EXPECT_NE(OPR_ask_ncm(sc, 0)->AskState(5550), Orv::PARAM_STATE_OWN);
  }
}

// A retract length of method 6 at or below zero is degenerate; with a degenerate engage
// and no clearance distance the local traverse becomes 730.
TEST_F(Qj5, PlanarMillRetractLengthAtOrBelowZeroIsDegenerate) {
  struct Case {
    double l254;
    int t4;
    Orv::PARAM* pm;
  };
  // With the lengths -5 and 0 the traverse of set 4 becomes 730, with 5 it is 720. The retract
  // keeps type 111 in all three cases, so the length does not change its kind.
  Case cases[] = {{-5.0, 730, nullptr}, {0.0, 730, nullptr}, {5.0, 720, nullptr}};
  for (Case& c : cases) {
    c.pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    cam->intValue(c.pm, 240, 0).intValue(c.pm, 241, 2).intValue(c.pm, 250, 6).intValue(c.pm, 251, 1);
    cam->intValue(c.pm, 304, 2).lengthValue(c.pm, 259, 0.0, 0).lengthValue(c.pm, 254, c.l254, 0);
  }
  convert();
  for (const Case& c : cases) {
    EXPECT_EQ(type(OPR_ask_ncm(c.pm, 0)->GetRetract()), 111) << c.l254;
    EXPECT_EQ(type(OPR_ask_ncm(c.pm, 4)->GetTraverse()), c.t4) << c.l254;
  }
}

// A host error at each call of the step and of the reconversion reaches the caller with
// the modes restored and no pool left.
TEST(KQJ5CamConvertFaults, AHostErrorAtAnyCallLeavesTheModesRestored) {
  // Held outside the lambdas because each build makes a new operation; the reconversion has to get
  // the pointer of the latest one.
  Orv::PARAM* pm = nullptr;
  auto build = [&pm] {
    PartBuilder b;
    b.workPart().version(44);
    CamPartBuilder cam(b.part());
    Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
    Orv::PARAM* sc = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
    std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
    elements[8] = {cam.moveRecord({10, 1, 10, 10}, {}), 100};
    elements[18] = {cam.moveRecord({20}, {0, 0, 0, 0, 0, 1}), 0};
    cam.oldNcm(cam.data_of(sc), elements);
    pm = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
    cam.intValue(pm, 240, 8).intValue(pm, 300, 7).intValue(pm, 230, 2).intValue(pm, 304, 4);
    OM_set_pointer(pm, Orv::OPR::oper_dataAttId, TAG_ask_pointer_of_tag(cam.data_of(pm)));
    cam.items(pm, {{5, ""}, {4003, ""}});
    b.build();
  };
  for (int entry = 0; entry < 2; ++entry) {
    // The entry is captured by value and the pointer by reference, since build() replaces the
    // operation between the making of this lambda and its calls.
    auto run = [entry, &pm] {
      if (entry == 0)
        KQJ5_cam_convert();
      else
        KQJ5_cam_reconvert_opr(static_cast<Orv::OPR*>(pm));
    };
    zjhost::testing::reset();
    build();
    zjhost::faults().count_calls(true);
    run();
    auto counts = zjhost::faults().call_counts();
    zjhost::faults().clear();
    // Releasing memory is left out of the faults, as it is also used on the way out after an
    // error.
    counts.erase("SM_free");
    for (const auto& [call, n] : counts) {
      for (int raised : {5150, SM_ERROR_NO_MEMORY}) {
        SCOPED_TRACE(call + " entry " + std::to_string(entry) + " error " + std::to_string(raised));
        zjhost::testing::reset();
        build();
        zjhost::faults().raise(call, raised, 1);
        const int code = zjhost::testing::error_code(run);
        zjhost::faults().clear();
        // Refused storage is never swallowed.
        if (code != 0 || raised == SM_ERROR_NO_MEMORY) {
          EXPECT_EQ(code, raised);
        }
        // Whether the run ended with an error or not, both modes must be back on and no pool left,
        // since later work in the same session depends on them.
        EXPECT_TRUE(zjhost::cam::need_update());
        EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
        EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      }
    }
  }
}

}  // namespace
