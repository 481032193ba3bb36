// V10.6 parameter sets: M0701C, cut directions and defaults, SCDATA with its new
// drive-pattern object, and the groove settings of subtype 330.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Tests also write through this to sets that have had no block image so far, so absence is checked
// with has_entity_block and not with this helper.
zjhost::GlobalBlock& image(tag_t entity, const char* block) { return *zjhost::cam::entity_block(entity, block); }

// M0701C of a parameter set (zeros when absent).
std::vector<int> id_record(tag_t pset) {
  // An error from et0731 gives an empty vector, which the task test takes as proof that no record
  // was added.
  int one = 1, ints[4], error = 0;
  et0731(&pset, &one, ints, &error);
  if (error != 0) return {};
  return {ints[0], ints[1], ints[2], ints[3]};
}

// A parameter set of `subtype` that already has M0701C.
tag_t pset_of(PartBuilder& b, int subtype, const std::string& label) {
  // This only declares the entity. Its tag can be looked up by label once b.build() has run, and
  // the test then adds M0701C with add_id.
  b.entity(107, subtype).as(label);
  return 0;
}
// The four ints have the layout the conversion itself writes: 2, the class, the subtype and 0. The
// class is left at 0 here.
void add_id(tag_t pset, int subtype) {
  const int ints[4] = {2, 0, subtype, 0};
  et0701(&pset, ints);
}

// Offsets count bytes, so a vector at 904 has its parts at 904, 912 and 920.
std::vector<double> reals3(zjhost::GlobalBlock& b, std::size_t offset) {
  return {b.get_real(offset), b.get_real(offset + 8), b.get_real(offset + 16)};
}

// The expected values come from cosines and divisions, so they are compared within 1e-12 and not
// exactly. Both vectors must hold at least three values.
void expect_near3(const std::vector<double>& got, std::vector<double> want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-12);
}

// A single entity of type 121 makes the conversion return before it touches a set: neither the
// record nor a millgp image may appear.
TEST(K106Psets, APartWithATaskIsLeftAlone) {
  PartBuilder b;
  b.workPart();
  b.entity(121).as("task");
  pset_of(b, 110, "pset");
  b.build();
  K106_cam_convert_psets();
  EXPECT_TRUE(id_record(b.tag("pset")).empty());
  EXPECT_FALSE(zjhost::cam::has_entity_block(b.tag("pset"), "millgp"));
}

TEST(K106Psets, MissingIdentificationRecordIsAddedWithItsClass) {
  struct Case {
    int subtype;
    int cls;
  };
  // Neighbours 460 and 461 fall into classes 1 and 3, which pins the limit between them. Subtypes
  // 800 and 10 belong to no numbered class and still get a record, with class 0.
  const Case cases[] = {{15, 5}, {150, 1}, {460, 1}, {250, 2}, {461, 3}, {470, 4}, {650, 6}, {800, 0}, {10, 0}};
  PartBuilder b;
  b.workPart();
  for (const Case& c : cases) b.entity(107, c.subtype).as(std::to_string(c.subtype)).name("PS" + std::to_string(c.subtype));
  b.entity(107, 461).as("unnamed");
  b.build();

  K106_cam_convert_psets();

  for (const Case& c : cases)
    EXPECT_EQ(id_record(b.tag(std::to_string(c.subtype))), (std::vector<int>{2, c.cls, c.subtype, 0})) << c.subtype;
  EXPECT_EQ(id_record(b.tag("unnamed")), (std::vector<int>{2, 3, 461, 0}));
  const std::string& log = zjhost::system_log();
  EXPECT_NE(log.find("k106_cam_pset: Parameter Set PS461 had missing record M0701C added\n"), std::string::npos);
  std::size_t lines = 0;
  // Searching again from p + 1 steps past the match just found; starting from p would find the
  // same one for ever.
  for (std::size_t p = log.find("had missing record M0701C"); p != std::string::npos;
       p = log.find("had missing record M0701C", p + 1))
    ++lines;
  EXPECT_EQ(lines, std::size(cases));  // none for the unnamed set
  // Subtype 461 gets no per-subtype work.
  EXPECT_FALSE(zjhost::cam::has_entity_block(b.tag("461"), "millgp"));
}

TEST(K106Psets, CutDirectionIsAUnitVectorOrRebuiltFromTheAngle) {
  PartBuilder b;
  b.workPart();
  pset_of(b, 260, "zero");
  pset_of(b, 110, "long");
  b.build();
  tag_t zero = b.tag("zero"), lng = b.tag("long");
  add_id(zero, 260);
  add_id(lng, 110);
  // The cut direction at 904 is left all zero, so it has no length to divide by and is rebuilt
  // from the angle: 30 degrees about +z gives about (0.866, 0.5, 0).
  image(zero, "millgp").set_real(608, 1.0);  // vector (0, 0, 1)
  image(zero, "cavitp").set_real(0, 30.0);   // degrees
  // The length of (3, 4, 0) is 5, which gives (0.6, 0.8, 0). Dividing by the sum of squares, 25,
  // would give (0.12, 0.16, 0).
  image(lng, "millgp").set_real(904, 3.0);
  image(lng, "millgp").set_real(912, 4.0);

  K106_cam_convert_psets();

  const double a = 30.0 * varnel::cam::kDegreesToRadians;
  expect_near3(reals3(image(zero, "millgp"), 904), {std::cos(a), std::sin(a), 0.0});
  // Divided by its length, not by the sum of squares.
  expect_near3(reals3(image(lng, "millgp"), 904), {0.6, 0.8, 0.0});
}

TEST(K106Psets, Subtype260DefaultsFollowTheUnits) {
  for (int units : {1, 0}) {
    SCOPED_TRACE(units);
    PartBuilder b;
    b.workPart();
    pset_of(b, 260, "pset");
    b.build();
    tag_t pset = b.tag("pset");
    add_id(pset, 260);
    zjhost::block("acom")->set_int(4988, units);
    image(pset, "millgp").set_real(928, 0.05);  // below the smallest angle
    image(pset, "millgp").set_real(840, 7.0);
    image(pset, "cavitp").set_int(424, 9);
    // This is already a unit cut direction, so the set needs no rebuild from the angle.
    image(pset, "millgp").set_real(904, 1.0);

    K106_cam_convert_psets();

    zjhost::GlobalBlock& m = image(pset, "millgp");
    EXPECT_EQ(m.get_real(928), 6.0);
    // The int at 4988 of acom selects the unit default: 0.6 for 1 and 0.02 for 0. The angle
    // default of 6.0 is the same for both.
    EXPECT_EQ(m.get_real(936), units == 1 ? 0.6 : 0.02);
    EXPECT_EQ(m.get_real(840), 0.0);
    EXPECT_EQ(m.get_int(1016), 1);
    EXPECT_EQ(image(pset, "cavitp").get_int(424), 0);
  }
}

TEST(K106Psets, SurfaceContourSetGetsScdataAndItsDrivePattern) {
  PartBuilder b;
  b.workPart();
  pset_of(b, 210, "pset");
  // The builder adds this record to the entity declared last, so the call has to follow pset_of.
  // The conversion then has a 125-real record to fill in.
  b.reals(rtc(1272), std::vector<double>(125, 0.0));
  b.build();
  tag_t pset = b.tag("pset");
  add_id(pset, 210);
  zjhost::block("acom")->set_int(4988, 1);
  zjhost::GlobalBlock& m = image(pset, "millgp");
  zjhost::GlobalBlock& c = image(pset, "contup");
  c.set_int(260, 3);  // boundary drive
  c.set_int(248, 2);
  c.set_int(324, 11);
  c.set_int(304, 12);
  c.set_int(344, 13);
  c.set_real(0, 0.25);
  c.set_int(272, 4);
  m.set_real(88, 5.0);
  m.set_real(192, 2.0);
  m.set_real(200, 0.01);
  m.set_int(1048, 3);
  m.set_real(336, 1.0);  // projection vector (0, 0, 1)
  // At 90 degrees the direction is the frame's Y axis alone, since the cosine that weights X is
  // zero up to rounding.
  c.set_real(48, 90.0);   // cut angle in degrees
  m.set_real(344, 7.0);
  m.set_int(1092, 1);

  K106_cam_convert_psets();

  int scdata = rtc(1686), one = 1, twenty = 20, ten = 10, item81 = 81;
  ASSERT_EQ(rm503(&pset, &scdata, nullptr), 1);
  double r[20];
  int i[10];
  // Reals are read from item 1 and ints from item 81, so r[k] is item k + 1 and i[k] is item 81 +
  // k. The 11, 12 and 13 set in contup at 324, 304 and 344 come back as items 83, 86 and 90.
  rm423(&pset, &scdata, &one, &one, &twenty, r);
  rm422(&pset, &scdata, &one, &item81, &ten, i);
  EXPECT_EQ(r[0], 60.0);
  EXPECT_EQ(r[3], 0.6);
  EXPECT_EQ(r[5], 0.01);
  EXPECT_EQ(r[9], 5.0);  // the larger of millgp 88 and 192
  EXPECT_EQ(r[18], 1.5);
  EXPECT_EQ(std::vector<int>(i, i + 10), (std::vector<int>{40, 0, 11, 0, 0, 12, 0, 0, 0, 13}));
  // Cut direction rebuilt from the negated projection vector: Y of the frame of (0, 0, -1).
  expect_near3(reals3(image(pset, "millgp"), 904), {0.0, -1.0, 0.0});
  // The 125-real record: real 73 is 100 by millgp 1092 = 1, real 118 the unit default.
  int big = rtc(1272), n125 = 125;
  double rr[125];
  rm423(&pset, &big, &one, &one, &n125, rr);
  EXPECT_EQ(rr[72], 100.0);
  EXPECT_EQ(rr[116], 6.0);
  EXPECT_EQ(rr[117], 0.6);

  auto dplink = zjhost::testing::simple_tags(pset, rtc(1668));
  // The size is asserted before the first element is used, so a missing link ends the test instead
  // of reading past the end.
  ASSERT_EQ(dplink.size(), 1u);
  tag_t dp = dplink[0];
  EXPECT_EQ(RM_ask_entity_type(dp), 125);
  // Drive method 3 gives subtype 40, the same number that stands in int item 81 of SCDATA, and the
  // object behind the entity must be of the matching class.
  EXPECT_EQ(RM_ask_entity_subtype(dp), 40);
  Orv::OM::Object* o = RM_ask_entity_of_tag(dp);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetClassId(), Orv::DPBD_omClassId);
  EXPECT_EQ(OM_ask_int(o, Orv::DP_om::cut_patternAttId), 2);
  EXPECT_EQ(OM_ask_int(o, Orv::DP_om::proj_typeAttId), 3);
  EXPECT_EQ(OM_ask_real(o, Orv::DP_om::stepover_sizeAttId), 0.0);

  // Converted again: one SCDATA already, nothing changes.
  K106_cam_convert_psets();
  // A second object here would mean that the run did not stop at the existing SCDATA record.
  EXPECT_EQ(zjhost::testing::simple_tags(pset, rtc(1668)).size(), 1u);
}

// Method 7 still gets an SCDATA record, but with 0 in item 81 where method 3 has the drive-pattern
// subtype, and 10 in item 82. No object is made or linked.
TEST(K106Psets, DriveMethodSevenMakesNoDrivePattern) {
  PartBuilder b;
  b.workPart();
  pset_of(b, 211, "pset");
  b.build();
  tag_t pset = b.tag("pset");
  add_id(pset, 211);
  image(pset, "contup").set_int(260, 7);
  K106_cam_convert_psets();
  int scdata = rtc(1686), one = 1, two = 2, item81 = 81, i[2];
  rm422(&pset, &scdata, &one, &item81, &two, i);
  EXPECT_EQ(i[0], 0);
  EXPECT_EQ(i[1], 10);
  EXPECT_TRUE(zjhost::testing::simple_tags(pset, rtc(1668)).empty());
}

TEST(K106Psets, UnknownDrivePatternSubtypeMakesNothing) {
  PartBuilder b;
  b.workPart();
  pset_of(b, 210, "pset");
  b.build();
  tag_t pset = b.tag("pset");
  // Counting the objects before and after shows that the bad subtype is refused without leaving a
  // half-made object behind.
  std::size_t before = zjhost::all_object_tags().size();
  EXPECT_EQ(K106_cam_create_dp_object(pset, 55), NULL_TAG);
  EXPECT_EQ(zjhost::all_object_tags().size(), before);
  EXPECT_TRUE(zjhost::testing::simple_tags(pset, rtc(1668)).empty());
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Invalid DP entity subtype 55 encountered");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/k106_cam_pset");
}

TEST(K106Psets, GrooveSettingsOfSubtype330) {
  struct Case {
    int groove;  // groovp int at 328
    int mode;    // globap int at 488 after
  };
  // Groove values 0, 1 and 2 map to modes 2, 3 and 4, and a value outside them, such as 5, gives
  // 0. Value 1 also copies the real at 40 to globap, and value 2 copies the real at 56 to 224
  // within groovp.
  for (Case c : {Case{0, 2}, Case{1, 3}, Case{2, 4}, Case{5, 0}}) {
    SCOPED_TRACE(c.groove);
    PartBuilder b;
    b.workPart();
    pset_of(b, 330, "pset");
    pset_of(b, 330, "other");
    b.build();
    tag_t pset = b.tag("pset"), other = b.tag("other");
    add_id(pset, 330);
    add_id(other, 330);
    image(pset, "groovp").set_int(372, 2);
    image(pset, "groovp").set_int(328, c.groove);
    image(pset, "groovp").set_real(40, 1.25);
    image(pset, "groovp").set_real(56, 2.5);
    // The int at 372 decides whether a set is converted: 2 in the first set, 1 here. The 9 below
    // is a mode that no case produces, so a wrong write to this set would show.
    image(other, "groovp").set_int(372, 1);
    image(other, "globap").set_int(488, 9);

    K106_cam_convert_psets();

    EXPECT_EQ(image(pset, "globap").get_int(488), c.mode);
    EXPECT_EQ(image(pset, "globap").get_real(0), c.groove == 1 ? 1.25 : 0.0);
    EXPECT_EQ(image(pset, "groovp").get_real(224), c.groove == 2 ? 2.5 : 0.0);
    EXPECT_EQ(image(pset, "groovp").get_int(376), 2);
    EXPECT_EQ(image(pset, "lathep").get_int(632), 1);
    EXPECT_EQ(image(other, "globap").get_int(488), 9);
    EXPECT_EQ(image(other, "lathep").get_int(636), 0);
  }
}

}  // namespace
