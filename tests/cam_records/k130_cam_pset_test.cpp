// V13 parameter sets: tool data from SCDATA, drive patterns, type 220, wire EDM, type 450.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cam_records/k130.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// The record is made only when rm503 finds none at the index, so several calls for one index add
// to a single record; one test writes items 517 and up and later reads others of the same record
// 1272.
void put_reals(tag_t e, int index, int item, std::vector<double> v) {
  int code = rtc(index), one = 1, n = static_cast<int>(v.size());
  if (rm503(&e, &code, nullptr) == 0) rm206(&e, &code, &one);
  // rm206 took this variable by address, so it is set again to make sure the values go to record
  // 1.
  one = 1;
  rm433(&e, &code, &one, &item, &n, v.data());
}
void put_ints(tag_t e, int index, int item, std::vector<int> v) {
  int code = rtc(index), one = 1, n = static_cast<int>(v.size());
  if (rm503(&e, &code, nullptr) == 0) rm206(&e, &code, &one);
  one = 1;
  rm432(&e, &code, &one, &item, &n, v.data());
}
// Reads n values in a row from the first record, so element i of the result is item number item +
// i. The vector starts zeroed, so an element the host leaves alone reads as 0.
std::vector<double> get_reals(tag_t e, int index, int item, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  int code = rtc(index), one = 1;
  rm423(&e, &code, &one, &item, &n, v.data());
  return v;
}
std::vector<int> get_ints(tag_t e, int index, int item, int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  int code = rtc(index), one = 1;
  rm422(&e, &code, &one, &item, &n, v.data());
  return v;
}
// The type code goes in as the third integer. Callers pass the same number they gave the entity as
// its subtype, and do so after build, when the tag exists.
void add_id(tag_t pset, int type_code) {
  const int ints[4] = {2, 0, type_code, 0};
  et0701(&pset, ints);
}

TEST(K130Psets, Mode450IsRenumbered) {
  // Each pair is the mode before and the mode expected after. 1 to 4 form a closed ring, so the
  // new mode has to come from the old one in a single step: mapping 1 to 4 and then applying the
  // rule for 4 would end at 3. 5 and 0 stay.
  const int modes[][2] = {{1, 4}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {0, 0}};
  PartBuilder b;
  b.workPart();
  for (const auto& m : modes) b.entity(107, 450).as("p" + std::to_string(m[0]));
  b.entity(107, 110).as("other");
  b.build();
  for (const auto& m : modes) {
    tag_t p = b.tag("p" + std::to_string(m[0]));
    add_id(p, 450);
    put_ints(p, 1272, 525, {m[0]});
  }
  add_id(b.tag("other"), 110);
  // Mode 1 would turn into 4 in a 450 set, so a 1 left here shows that the type code is checked.
  put_ints(b.tag("other"), 1272, 525, {1});
  K130_cam_convert_psets_450();
  for (const auto& m : modes) EXPECT_EQ(get_ints(b.tag("p" + std::to_string(m[0])), 1272, 525, 1)[0], m[1]) << m[0];
  EXPECT_EQ(get_ints(b.tag("other"), 1272, 525, 1)[0], 1);
}

TEST(K130Psets, ScdataMovesIntoToolDataAndDefaultsFollowTheUnits) {
  PartBuilder b;
  b.workPart().units(1);
  b.entity(107, 210).as("ps");
  b.build();
  tag_t p = b.tag("ps");
  add_id(p, 210);
  std::vector<double> r(20);
  // Each real holds its own item number, which makes every change visible: item 16 goes in as 16
  // and must come out as 2.
  for (int i = 0; i < 20; ++i) r[static_cast<std::size_t>(i)] = i + 1;
  r[11] = std::numeric_limits<double>::quiet_NaN();  // R12
  put_reals(p, 1686, 1, r);
  // The list starts at item 81, so the 3 is item 82, and 7, 8, 9 and 11 are items 87 to 90, the
  // four expected to be zero afterwards.
  put_ints(p, 1686, 81, {10, 3, 0, 0, 0, 0, 7, 8, 9, 11});
  put_ints(p, 1272, 524, {0});

  K130_cam_convert_psets();

  std::vector<double> s = get_reals(p, 1686, 1, 20);
  EXPECT_DOUBLE_EQ(s[11], 2.356194490192343);
  EXPECT_DOUBLE_EQ(s[14], 0.7853981633974477);
  EXPECT_EQ(s[15], 2.0);
  EXPECT_EQ(s[16], 3.0);
  // These three went in as 18, 19 and 20.
  EXPECT_EQ(s[17] + s[18] + s[19], 0.0);
  EXPECT_EQ(get_ints(p, 1686, 87, 4), (std::vector<int>{0, 0, 0, 0}));
  // I82 is not 10: the default tool data of an inch part.
  EXPECT_EQ(get_reals(p, 266, 1, 10), (std::vector<double>{179.0, 0, 0, 0.1, 1.0, 0, 0, 0, 0, 0}));
  // Record 266 keeps its reals from item 1 and its integers from item 41, so the two reads cover
  // different items of one record.
  EXPECT_EQ(get_ints(p, 266, 41, 10), (std::vector<int>{0, 1, 3, 0, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(get_ints(p, 1272, 524, 1)[0], 2);
  EXPECT_EQ(get_reals(p, 1272, 73, 1)[0], 1.0e10);
}

TEST(K130Psets, ExistingToolDataIsKeptAndShiftedWhenItsInt45IsZero) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 211).as("ps");
  b.build();
  tag_t p = b.tag("ps");
  add_id(p, 211);
  put_reals(p, 1686, 1, std::vector<double>(20, 1.0));
  // Item 82 is 10 here, against 3 in the test above, and the tool record is already there. The
  // defaults, whose first real is 179, must not replace it.
  put_ints(p, 1686, 81, {10, 10});
  put_reals(p, 266, 1, {6.9, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  put_ints(p, 266, 41, {1, 2, 3, 4, 0});
  K130_cam_convert_psets();
  // The leading 6.9 is taken out, items 2 to 7 move down by one and the freed item 7 becomes 0,
  // while items 8 to 10 keep their places.
  EXPECT_EQ(get_reals(p, 266, 1, 10), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 7, 8, 9}));
  // Item 45 was 0 and receives the 6.9 cut down to 6; rounding would have given 7.
  EXPECT_EQ(get_ints(p, 266, 41, 5), (std::vector<int>{1, 2, 3, 4, 6}));
}

TEST(K130Psets, Type220IsResetOnlyWhenOutOfRangeAndItsOperationMarked) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 220).as("good");
  b.entity(107, 220).as("bad");
  b.entity(100, 220).as("op_good");
  b.entity(100, 220).as("op_bad");
  b.build();
  tag_t good = b.tag("good"), bad = b.tag("bad");
  // The mark is expected on the operation, not on the set, so each set needs an operation linked
  // to it.
  zjhost::cam::link_parameter_set(b.tag("op_good"), good);
  zjhost::cam::link_parameter_set(b.tag("op_bad"), bad);
  for (tag_t p : {good, bad}) {
    add_id(p, 220);
    // The sets differ only in item 520, where 2 is the value out of range. The reset must then
    // clear items 517 to 520 and put 1 in item 521.
    put_ints(p, 1272, 517, {0, 1, 1, p == good ? 0 : 2, 0});
  }
  // 1 stands for metric, and the six reals of the reset set are expected under that setting.
  zjhost::block("acom")->set_int(4988, 1);
  K130_cam_convert_psets();
  EXPECT_EQ(get_ints(good, 1272, 517, 5), (std::vector<int>{0, 1, 1, 0, 0}));
  EXPECT_TRUE(zjhost::cam::conversion_attributes(b.tag("op_good")).empty());
  EXPECT_EQ(get_ints(bad, 1272, 517, 5), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_EQ(get_reals(bad, 1272, 35, 6), (std::vector<double>{5.0, 175.0, 0.5, 25.0, 110.0, 12.5}));
  EXPECT_EQ(zjhost::cam::conversion_attributes(b.tag("op_bad")), (std::vector<int>{140}));
}

TEST(K130Psets, WireEdmBlockIsRewritten) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 700).as("ps");
  b.build();
  tag_t p = b.tag("ps");
  add_id(p, 700);
  std::vector<int> ints(40, 0);
  std::vector<double> reals(40, 0.0);
  ints[1] = 3;
  ints[16] = 9;
  // Each real equals its own index, so finding 9 to 13 at indexes 24 to 28 proves both the move
  // and its order.
  for (int k = 9; k <= 13; ++k) reals[static_cast<std::size_t>(k)] = k;
  zjhost::cam::set_old_block(p, 1230, ints, reals);
  K130_cam_convert_psets();
  // error starts at 1, so the assertion below passes only if et0741 has cleared it.
  int out_i[kOldBlockInts], error = 1;
  double out_r[kOldBlockReals];
  et0741(&p, out_i, out_r, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(out_i[16], 0);
  EXPECT_EQ(out_i[32], 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(out_r[24 + k], 9 + k);
  int code = rtc(1230);
  // Still one record: the block is rewritten without a second one being added.
  EXPECT_EQ(rm503(&p, &code, nullptr), 1);
}

// A drive pattern of the class in the work part, linked from record 1668 of the set.
tag_t drive_of(Orv::OM::ClassId cls, tag_t pset) {
  Orv::OM::Object* o = OM_create_object(cls);
  // The object is made an entity of the work part first; only then is its tag asked for and used
  // in the link.
  RM_init_entity(o, CONTEXT_ask_work_part());
  tag_t d = o->GetTag();
  int code = rtc(1668), partner = rtc(1669), one = 1, record = 0;
  rm241(&pset, &code, &partner, &one, &d, &record);
  return d;
}

TEST(K130Psets, PointDriveBecomesADriveCurveWithItsPointList) {
  PartBuilder b;
  b.workPart();
  b.entity(111, 5).as("points");
  b.entity(111, 9).as("geom").link(rtc(1676), 0, "points");
  b.entity(107, 210).as("ps");
  b.entity(107, 210).as("ps2");
  b.build();
  tag_t old_tag = drive_of(Orv::DPPT_omClassId, b.tag("ps"));
  tag_t bare = drive_of(Orv::DPPT_omClassId, b.tag("ps2"));
  {
    // This completes the chain the conversion has to follow: set, record 1668, old drive, record
    // 592, geometry, record 1676, point list. The second drive gets no geometry.
    int code = rtc(592), zero = 0, one = 1, record = 0;
    tag_t g = b.tag("geom");
    rm241(&old_tag, &code, &zero, &one, &g, &record);
  }
  tag_t points = b.tag("points");
  for (double x : {1.0, 2.0}) {
    // Only x differs between the two points, so the first item read back shows whether their order
    // was kept.
    double entry[kCurveEntryReals] = {x, 10.0, 20.0};
    et1104(&points, entry);
  }
  // Old drive patterns carry every drive-pattern attribute.
  auto fill = [](tag_t drive, int cut_pattern) {
    using namespace Orv::DP_om;
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(drive);
    const double v[3] = {0.0, 0.0, 1.0};
    OM_set_int(o, cut_patternAttId, cut_pattern);
    OM_set_int(o, proj_typeAttId, 1);
    for (const auto* att : {&proj_vectorAttId, &proj_pointAttId, &proj_directionAttId}) OM_set_reals(o, *att, 0, 3, v);
    OM_set_int(o, stepover_typeAttId, 2);
    for (const auto* att : {&stepover_sizeAttId, &stepover_maximumAttId, &stepover_minimumAttId, &stepover_percentAttId,
                            &stepover_scallopAttId})
      OM_set_real(o, *att, 0.5);
    OM_set_int(o, stepover_numberAttId, 3);
  };
  // Pattern 7 is looked for again on the new drive, which shows that the common settings are
  // carried over.
  fill(old_tag, 7);
  fill(bare, 1);
  add_id(b.tag("ps"), 210);
  add_id(b.tag("ps2"), 210);

  K130_cam_convert_psets();

  tag_t n = varnel::cam::first_link_at(b.tag("ps"), 1668);
  ASSERT_NE(n, NULL_TAG);
  // The class of the drive changes by way of a new object, so the set must now link to another
  // tag.
  ASSERT_NE(n, old_tag);
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(n);
  EXPECT_TRUE(OM_IsSubClass(o->GetClassId(), Orv::DPCV_omClassId));
  EXPECT_EQ(OM_ask_real(o, Orv::DPCV_om::end_percAttId), 100.0);
  EXPECT_EQ(OM_ask_int(o, Orv::DPCV_om::step_typeAttId), 20);
  EXPECT_EQ(OM_ask_int(o, Orv::DP_om::cut_patternAttId), 7);
  tag_t g = varnel::cam::first_link_at(n, 592);
  tag_t list = varnel::cam::first_link_at(g, 1676);
  ASSERT_NE(list, NULL_TAG);
  int code = rtc(1512);
  // One link for each of the two points.
  ASSERT_EQ(rm503(&list, &code, nullptr), 2);
  tag_t item = varnel::cam::first_link_at(list, 1512);
  EXPECT_EQ(get_reals(item, 1674, 2, 3), (std::vector<double>{1.0, 10.0, 20.0}));
  // The old drive is logged for deletion, so its tag can still be asked about here.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old_tag));

  // Without geometry: still a drive curve.
  tag_t n2 = varnel::cam::first_link_at(b.tag("ps2"), 1668);
  ASSERT_NE(n2, NULL_TAG);
  EXPECT_NE(n2, bare);
}

TEST(K130Psets, ADrivePatternOfAnotherTypeIsOnlyNoted) {
  PartBuilder b;
  b.workPart();
  b.entity(111, 10).as("notdp");
  b.entity(107, 210).as("ps").link(rtc(1668), 0, "notdp");
  b.build();
  add_id(b.tag("ps"), 210);
  K130_cam_convert_psets();
  EXPECT_NE(zjhost::system_log().find("DP type mismatch"), std::string::npos);
  // The link stays on the foreign entity; the mismatch is logged and nothing is put in its place.
  EXPECT_EQ(varnel::cam::first_link_at(b.tag("ps"), 1668), b.tag("notdp"));
}

}  // namespace
