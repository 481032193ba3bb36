// The QJ7.0 -> QJ7.5 step of CAM data: the direction of a planar-milling operation,
// traverse kinds against the clearance plane, the engage data of surface contours by
// engage kind, the frame with the mapping before the fixes, NC-feature rebuilds and
// behaviour under host errors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cam_objects/kqj7_cam.h"
#include "item_lists.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using cam_test::codes_of;
using cam_test::list_of;
using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

constexpr double kPi = 3.14159265358979323846;

// Gives the values written at an index as strings in order of writing; tests that compare them
// clear the journal after setup.
const auto writes = cam_test::writes_of;
using cam_test::tag_value;

// The helpers create single move sets, planes and directions on the current part. Several tests
// call one conversion function directly instead of the whole step, to check its result apart from
// the mapping.
struct Qj75Step : cam_test::StepPart {
  Qj75Step() : StepPart(47) {}
  // A move set of the number with a traverse of the kind.
  Orv::PARAM* traverse(Orv::Cam::Ncm* sets[6], int number, int kind) {
    // Writes into the caller's array of six, so the number must be 0 to 5. The sets belong to no
    // operation until the caller passes the array to OPR_set_ncms.
    sets[number] = Orv::Cam::NcmFactory::Create(pb->part());
    Orv::PARAM* t = Orv::Cam::TravDataFactory::Create(pb->part());
    OM_set_pointer(sets[number], Orv::Cam::Ncm::m_traverseAttId, t);
    cam->intValue(t, 6100, kind);
    return t;
  }
  // A clearance plane whose normal lies at the angle (degrees) to Z, in the XZ plane.
  Orv::Cam::Clrgeom* plane_at(double degrees) {
    const double point[3] = {0.0, 0.0, 10.0};
    // The normal has unit length for any angle: 0 degrees gives (0, 0, 1), 90 gives (1, 0, 0), and
    // beyond 90 the Z component turns negative.
    const double normal[3] = {std::sin(degrees * kPi / 180.0), 0.0, std::cos(degrees * kPi / 180.0)};
    const tag_t plane = CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(pb->part(), point, normal);
    return Orv::Cam::ClrgeomPlaneFactory::Create(pb->part(), plane);
  }
  tag_t direction(double x, double y, double z) {
    const double origin[3] = {0.0, 0.0, 0.0}, v[3] = {x, y, z};
    return DIRR_create_doubles(pb->part(), 0, origin, v);
  }
};

TEST_F(Qj75Step, TraverseKindsFollowTheAngleOfTheClearancePlane) {
  // A plane, an automatic plane and no clearance are kept apart because only a real plane has an
  // angle that can change the kind.
  enum Clearance { Plane, AutoPlane, None };
  struct Case {
    const char* what;
    Orv::OM::ClassId cls;
    Clearance clearance;
    double degrees;
    int expected;
  } cases[] = {
      {"planar mill, plane at 89.5 degrees", Orv::PMOP_pmClassId, Plane, 89.5, 770},
      {"planar mill, plane facing away", Orv::PMOP_pmClassId, Plane, 90.5, 770},
      {"planar mill, plane at 80 degrees", Orv::PMOP_pmClassId, Plane, 80.0, 710},
      {"planar mill with edges, plane upright", Orv::PMOP_pmeClassId, Plane, 90.0, 770},
      {"cavity mill, plane at 45 degrees", Orv::PMOP_cvClassId, Plane, 45.0, 710},
      {"cavity mill, plane at 50 degrees", Orv::PMOP_cvClassId, Plane, 50.0, 770},
      {"planar mill, automatic plane", Orv::PMOP_pmClassId, AutoPlane, 0.0, 710},
      {"planar mill, no clearance", Orv::PMOP_pmClassId, None, 0.0, 710},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Orv::PARAM* o = op(c.cls);
    Orv::Cam::Ncm* sets[6] = {};
    Orv::PARAM* first = traverse(sets, 0, 710);
    // Sets 0 and 4 start with the same kind and must change together, while set 2 with kind 600
    // must stay as it is.
    Orv::PARAM* local = traverse(sets, 4, 710);
    Orv::PARAM* other = traverse(sets, 2, 600);
    OPR_set_ncms(o, sets);
    Orv::Cam::Clrgeom* clearance = c.clearance == Plane ? plane_at(c.degrees)
                                   : c.clearance == AutoPlane
                                       ? Orv::Cam::ClrgeomAutoPlaneFactory::Create(pb->part(), 5.0)
                                       : nullptr;
    // The clearance is given to set 0 alone, yet the traverse of set 4 is expected to follow it
    // too. Without a clearance no list is set.
    if (clearance != nullptr) CAM_set_clearance_list(sets[0], 1, &clearance);
    varnel::cam::KQJ7_cam_fix_traverse_planes(o);
    EXPECT_EQ(first->AskInt(6100), c.expected);
    EXPECT_EQ(local->AskInt(6100), c.expected);
    EXPECT_EQ(other->AskInt(6100), 600);
  }
}

TEST_F(Qj75Step, TheDirectionOfAnOperationByItsKind280) {
  // Names where the direction should come from in a case; several sources share one value of 280
  // and differ in what else the operation holds.
  enum Source { Mcs, Direction, NoDirection, ProfilePoint, Geometry, Fbm, FloorItem, Boundary, NoFace };
  struct Case {
    const char* what;
    int kind;
    Source source;
    double expected[3];
  } cases[] = {
      {"MCS", 0, Mcs, {0.0, 1.0, 0.0}},
      {"direction", 1, Direction, {0.6, 0.0, 0.8}},
      {"no direction", 1, NoDirection, {0.0, 0.0, 1.0}},
      {"profile drive point", 2, ProfilePoint, {0.0, 1.0, 0.0}},
      {"geometry against the MCS", 2, Geometry, {0.0, 1.0, 0.0}},
      {"feature face", 3, Fbm, {1.0, 0.0, 0.0}},
      {"floor item", 3, FloorItem, {0.0, 0.0, -1.0}},
      {"boundary face", 3, Boundary, {0.0, 0.0, 1.0}},
      {"no planar face", 3, NoFace, {0.0, 1.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Orv::PARAM* o = op(Orv::PMOP_pmClassId);
    cam->intValue(o, 280, c.kind);
    // The MCS Z axis is +Y (a frame turned about X), with a tiny X to be dropped.
    const double origin[3] = {0.0, 0.0, 0.0};
    // Read in threes, the last row is the Z axis, (1e-12, 1, 0). The fallback cases should
    // therefore return exactly 0 in X.
    const double matrix[9] = {1.0, 0.0, 0.0, 0.0, 0.0, -1.0, 1e-12, 1.0, 0.0};
    cam->value(o, 59, tag_value(ES_create_csys(origin, matrix)));
    // Two faces of the same type: the cases that need a planar face give the first one a normal,
    // while the second stays without one.
    const tag_t face = cam->oldEntity(70, 2);
    const tag_t curved = cam->oldEntity(70, 2);
    const double normals[][3] = {{1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}};
    switch (c.source) {
      case Direction:
        cam->value(o, 1202, tag_value(direction(0.6, 0.0, 0.8)));
        break;
      case ProfilePoint:
        cam->intValue(o, zjhost::cam::kProfileDrivePointIndex, 1);
        // The direction (1, 0, 0) is set, but with the profile drive point switched on the
        // expected result is still the MCS axis (0, 1, 0).
        cam->value(o, 3007, tag_value(direction(1.0, 0.0, 0.0)));
        break;
      case Geometry:
        // This direction points against the MCS axis, so it is expected reversed: (0, -1, 0)
        // becomes (0, 1, 0).
        cam->value(o, 3007, tag_value(direction(0.0, -1.0, 0.0)));
        break;
      case Fbm:
        cam->intValue(o, zjhost::cam::kUsingFbmIndex, 1).value(o, zjhost::cam::kFbmPlanarFaceIndex, tag_value(face));
        zjhost::cam::set_planar_face(face, normals[0]);
        break;
      case FloorItem:
        // The face without a normal comes first, so the search has to go past it to find the
        // planar one.
        cam->value(o, 3008, tag_value(zjhost::cam::make_geom_list(pb->part(), {curved, face})));
        zjhost::cam::set_planar_face(face, normals[1]);
        break;
      case Boundary: {
        // The floor list holds no planar face here, which leaves the boundaries as the source of
        // the direction.
        const tag_t geometry = zjhost::cam::make_geom_list(pb->part(), {curved});
        cam->value(o, 3008, tag_value(geometry));
        const tag_t member = cam->oldEntity(113);
        // The boundary's data names the face it lies on.
        int code = zjhost::rm::rtc(1580), record = 0, at = 2, four = 4;
        // The tag of the face is the first of the four integers written to the boundary's record.
        const int data[4] = {static_cast<int>(face), 0, 0, 0};
        rm206(&member, &code, &record);
        rm432(&member, &code, &record, &at, &four, data);
        // The first boundary names no face, so the lookup must continue to the second one.
        zjhost::cam::set_boundaries(geometry, {cam->oldEntity(113), member});
        zjhost::cam::set_planar_face(face, normals[2]);
        break;
      }
      case NoFace:
        cam->value(o, 3008, tag_value(zjhost::cam::make_geom_list(pb->part(), {curved})));
        break;
      default:
        break;
    }
    double d[3];
    varnel::cam::KQJ7_cam_operation_direction(o, d);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.expected[i], 1e-12) << i;
    // The tolerance above would let 1e-12 through, so X is compared exactly where 0 is expected.
    // Otherwise d[0] is compared with itself, which holds for any number.
    EXPECT_EQ(d[0], c.expected[0] == 0.0 ? 0.0 : d[0]);  // no tiny component left
  }
}

TEST_F(Qj75Step, EngageDataFollowsTheEngageKind) {
  struct Case {
    const char* what;
    int kind, v423;
    // The lists are compared write by write. The pair -1, 7 is the trace of a copy, as 7 is the
    // operation's own value of 1713; a further 2 is written after the copy.
    std::vector<std::string> d0, d1;  // the writes of 1713
    bool copied0, copied1;
  } cases[] = {
      {"kind 0, 423 = 1", 0, 1, {"-1", "7"}, {"-1", "7", "2"}, true, true},
      {"kind 0, 423 = 3", 0, 3, {"-1", "7"}, {"23"}, true, false},
      {"kind 1", 1, 3, {"0"}, {"-1", "7"}, false, true},
      {"kind 2", 2, 3, {"-1", "7"}, {"-1", "0"}, true, false},
      {"other kind", 5, 3, {}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Orv::PARAM* o = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    Orv::PARAM* d0 = Orv::Cam::EngRetDataFactory::Create(pb->part());
    Orv::PARAM* d1 = Orv::Cam::EngRetDataFactory::Create(pb->part());
    cam->intValue(o, 373, 10).intValue(o, 424, c.kind).intValue(o, 423, c.v423).intValue(o, 1713, 7);
    // These values differ from one another so that a mix-up in the copy shows. The length carries
    // its unit, 4, which has to be copied with it.
    cam->intValue(o, 418, 1).intValue(o, 405, 3).intValue(o, 420, 4).lengthValue(o, 272, 2.5, 4);
    cam->value(o, zjhost::cam::kScEngageIndex, tag_value(d0->GetTag()));
    // The second engage object is stored at the index right after the first.
    cam->value(o, zjhost::cam::kScEngageIndex + 1, tag_value(d1->GetTag()));
    // The other engage object is D1 here, so that its mark counts in the copy.
    cam->value(o, zjhost::cam::kScEngageOwnerIndex, tag_value(d1->GetTag()));
    pb->build();
    // Setting up the operation and the engage objects writes values too; clearing here leaves the
    // conversion's writes for the comparison.
    zjhost::journal().clear();
    varnel::cam::KQJ7_cam_convert_engage_data(o);
    EXPECT_EQ(writes(d0, 1713), c.d0);
    EXPECT_EQ(writes(d1, 1713), c.d1);
    // The mark is expected in each case, even for kind 5, which copies nothing.
    EXPECT_EQ(CAM_ask_engage_mark(d1), 1);
    for (auto [g, copied] : {std::pair{d0, c.copied0}, std::pair{d1, c.copied1}}) {
      using Writes = std::vector<std::string>;
      // A named empty list gives both arms of the conditional the same type. The parentheses in
      // the checks below keep the comma in the braces from splitting the macro argument.
      const Writes none;
      EXPECT_EQ(writes(g, 270), (copied ? Writes{"-1", "1"} : none));
      EXPECT_EQ(writes(g, 423), (copied ? Writes{"-1", std::to_string(c.v423)} : none));
      if (!copied) continue;
      EXPECT_EQ(g->AskInt(405), 3);
      EXPECT_EQ(g->AskInt(420), 4);
      // The operation has no value set at 421, so the copy must not turn it into a value of the
      // engage object's own.
      EXPECT_NE(g->AskState(421), Orv::PARAM_STATE_OWN);
      EXPECT_DOUBLE_EQ(g->AskLength(272), 2.5);
      EXPECT_EQ(g->AskLengthUnit(272), 4);
    }
    // Whatever the kind was, the operation ends with 424 at -1 and 436 at 1, including the case
    // that changes no engage data.
    EXPECT_EQ(o->AskInt(424), -1);
    EXPECT_EQ(o->AskInt(436), 1);
  }
}

TEST_F(Qj75Step, TheStepMapsEachOperationFirstAndRebuildsFeaturesUnlessAQj7BuildSavedThePart) {
  for (bool pre : {false, true}) {
    SCOPED_TRACE(pre ? "saved by a QJ7 build" : "saved by QJ7.0");
    // The histories decide about the rebuild: the one with the QJ 7.5 pre entry makes the step
    // leave the NC features alone.
    restart(pre ? std::vector<std::string>{"ZJ QJ 7.0", "ZJ QJ 7.5 pre"} : std::vector<std::string>{});
    Orv::PARAM* sc = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    cam->intValue(sc, 291, 0).intValue(sc, 373, 3).items(sc, list_of({2, 7, 3}));
    const tag_t feature = cam->oldEntity(111, 14);
    // The entity is given the NC-feature class so that the step has a feature to rebuild.
    zjhost::set_object_class(TAG_ask_pointer_of_tag(feature), Orv::NCFEATClassId);
    pb->build();
    zjhost::journal().clear();
    for (const char* name : {"PARAM_set_need_update", "ParamMap::SetAllowMapping"}) zjhost::journal().watch(name);
    KQJ7_cam_convert();
    std::vector<std::string> order;
    // Filters by the tag of the operation, so mappings and writes of other objects do not disturb
    // the order. A write to 291 stands for the conversion of the drive code.
    for (const auto& c : zjhost::journal().calls()) {
      if (c.name == "PARAM_set_need_update" || c.name == "ParamMap::SetAllowMapping")
        order.push_back(c.name + "(" + c.args.at(0) + ")");
      else if (c.name == "ParamMap::DoDirectMapping" && c.args.at(0) == std::to_string(sc->GetTag()))
        order.push_back("map");
      else if (c.name == "PARAM::Set" && c.args.at(0) == std::to_string(sc->GetTag()) && c.args.at(1) == "291")
        order.push_back("drive code");
      else if (c.name == "NCFEAT::Rebuild")
        order.push_back("rebuild");
    }
    // The drive code comes after the mapping, as it works on mapped data, and while both modes are
    // still off.
    std::vector<std::string> expected{"PARAM_set_need_update(false)", "ParamMap::SetAllowMapping(false)", "map",
                                      "drive code"};
    // The rebuild goes before the two closing entries, so it too has to run before the modes are
    // restored.
    if (!pre) expected.push_back("rebuild");
    expected.insert(expected.end(), {"PARAM_set_need_update(true)", "ParamMap::SetAllowMapping(true)"});
    EXPECT_EQ(order, expected);
    // Of the items 2, 7, 3, item 7 survives and a single 4037 stands ahead of it; 2 and 3 are
    // gone.
    EXPECT_EQ(codes_of(sc->GetTag()), (std::vector<int>{4037, 7}));
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  }
}

TEST_F(Qj75Step, AHostErrorAtEachCallPassesOnWithTheModesRestoredAndNothingLeft) {
  // The part below combines a planar mill, a surface contour and an NC feature, because no single
  // one of them would lead the step to these different calls.
  const char* services[] = {"ParamMap::DoDirectMapping", "CMEM_private_create_pool",  "CAM_ask_clearance_list",
                            "XFORM_ask_z_direction",     "SCOPR_ask_engage_data",     "CAM_set_engage_mark",
                            "CAMGEOM_ask_items",         "PX_get_planar_face_normal", "BND_ask_boundaries",
                            "NCFEAT::Rebuild",           "SETUP_ask_current_setup",   "ES_cycle_entities_by_subtype",
                            "SV_MTB_find_in_part"};
  for (const char* service : services) {
    SCOPED_TRACE(service);
    restart();
    Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    // Kind 3 looks for a planar face. The listed face has no normal set, so the search can go on
    // to the boundary given below.
    cam->intValue(pm, 280, 3);
    const tag_t geometry = zjhost::cam::make_geom_list(pb->part(), {cam->oldEntity(70, 2)});
    cam->value(pm, 3008, tag_value(geometry));
    zjhost::cam::set_boundaries(geometry, {cam->oldEntity(113)});
    Orv::Cam::Ncm* sets[6] = {};
    traverse(sets, 0, 710);
    OPR_set_ncms(pm, sets);
    // At 89.5 degrees this is one of the planes that changes the traverse kind of a planar mill.
    Orv::Cam::Clrgeom* plane = plane_at(89.5);
    CAM_set_clearance_list(sets[0], 1, &plane);
    Orv::PARAM* sc = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    cam->intValue(sc, 373, 10).intValue(sc, 424, 1).items(sc, list_of({2}));
    Orv::PARAM* d0 = Orv::Cam::EngRetDataFactory::Create(pb->part());
    // The same engage object is both the first engage and the other one, so a single object serves
    // for reading the data and for setting the mark.
    cam->value(sc, zjhost::cam::kScEngageIndex, tag_value(d0->GetTag()));
    cam->value(sc, zjhost::cam::kScEngageOwnerIndex, tag_value(d0->GetTag()));
    zjhost::set_object_class(TAG_ask_pointer_of_tag(cam->oldEntity(111, 14)), Orv::NCFEATClassId);
    pb->build();
    // Takes the whole step rather than one conversion function, since the modes to be restored are
    // set by the step.
    cam_test::expect_error_passes(KQJ7_cam_convert, service);
  }
}

}  // namespace
