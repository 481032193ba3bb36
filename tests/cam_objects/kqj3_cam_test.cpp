// The QJ2 -> QJ3 step of CAM data: regions and their patterns, surface-contour drive
// settings, machine data of turning boundaries and operations, parameters of new kinds
// and its behaviour under host errors.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Object = Orv::OM::Object;
using Strings = std::vector<std::string>;

// Checks KQJ3_cam_convert on version-40 parts: what it does to regions, drive methods, parameters
// and machine data, and how it behaves when a host call fails. The fixture's helpers build
// operations, regions and patterns directly through the host's object calls, since the conversion
// works on those stored attributes. Results are read in two ways: sets() lists the parameter
// writes of one object from the journal in call order, and pointers() reads an object array back
// from the host. The journal is cleared just before the conversion, so writes made while building
// do not count.
Strings sets(tag_t object) {
  Strings out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object)) {
      std::string v = c.args.at(3);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(c.args.at(1) + "=" + v);
    }
  return out;
}

// Reads the whole array in stored order. A length of zero or less gives an empty vector and skips
// the read, so the caller can compare sizes without a check of its own.
std::vector<Object*> pointers(const Object* o, const Orv::OM::AttributeId& att) {
  const int n = OM_ask_array_length(o, att);
  std::vector<Object*> out(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) OM_ask_pointers(o, att, 0, n, out.data());
  return out;
}

// Holds an open version-40 part for each test. region() and pattern() create bare host objects, so
// a pattern takes part only once it is handed to region(), which hangs it on an operation.
struct Qj3 : ::testing::Test {
  PartBuilder b;
  std::unique_ptr<CamPartBuilder> cam;
  Orv::PARAM* program = nullptr;
  void SetUp() override {
    b.workPart().version(40);
    cam = std::make_unique<CamPartBuilder>(b.part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
  }
  // The data class can be changed together with the operation class, as some operations need a
  // matching one; the MEOP operations below pass 0 for it.
  Orv::PARAM* op(int type_code, Orv::OM::ClassId cls = Orv::OPRClassId, Orv::OM::ClassId data = Orv::OPR_dataClassId) {
    Orv::PARAM* o = cam->operation(cls, data, program);
    o->type_code_ = type_code;
    return o;
  }
  // Appends a region to the operation's own list, where the conversion finds it. Number 3 and
  // level 2 are fixed, which is why each renamed region is expected as region_3_level_2.
  Object* region(Orv::PARAM* o, const char* name, int type, const std::vector<Object*>& patterns) {
    Object* r = OM_create_object(Orv::PMOP_regionClassId);
    OM_set_string(r, Orv::PMOP_region::nameAttId, name);
    OM_set_int(r, Orv::PMOP_region::numberAttId, 3);
    OM_set_int(r, Orv::PMOP_region::levelAttId, 2);
    OM_set_int(r, Orv::PMOP_region::pattern_typeAttId, type);
    OM_set_array_length(r, Orv::PMOP_region::pattern_listAttId, static_cast<int>(patterns.size()), nullptr, nullptr);
    // An empty vector has no elements to point to, so the list is then left at length zero.
    if (!patterns.empty())
      OM_set_pointers(r, Orv::PMOP_region::pattern_listAttId, 0, static_cast<int>(patterns.size()), patterns.data());
    const int n = OM_ask_array_length(o, Orv::PMOP::region_listAttId);
    // The list grows by one and the new region takes index n, the old length: with two regions
    // present the length becomes 3 and index 2 is filled, so earlier regions stay.
    OM_set_array_length(o, Orv::PMOP::region_listAttId, n + 1, nullptr, nullptr);
    OM_set_pointers(o, Orv::PMOP::region_listAttId, n, 1, &r);
    return r;
  }
  // Sets the stepover kind to 1, the same kind the first test gives its operation. A caller that
  // needs another kind overwrites it afterwards, as the zig patterns do with 3.
  Object* pattern(Orv::OM::ClassId cls, int zig_type = 0) {
    Object* p = OM_create_object(cls);
    OM_set_int(p, Orv::PMOP_pat_auto::zig_cut_typeAttId, zig_type);
    OM_set_int(p, Orv::PMOP_pat_auto::stepover_kindAttId, 1);
    return p;
  }
};

TEST_F(Qj3, RegionsGetTheirNamesAndPatternTypesAndMoveIntoTheDataObject) {
  Orv::PARAM* o = op(261);
  Orv::PARAM* data = dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(cam->data_of(o)));
  // The regions move into the object linked here, so without this link they would have no place to
  // go.
  OM_set_pointer(o, Orv::OPR::oper_dataAttId, data);
  cam->intValue(o, zjhost::cam::kPmopStpfl, 1).realValue(o, zjhost::cam::kPmopStep, 2.5);
  Object* folper = pattern(Orv::PMOP_pat_folperClassId);
  // The same 2.5 as on the operation, with the same stepover kind 1, so this pattern counts as
  // matching and its region is regenerated.
  OM_set_reals(folper, Orv::PMOP_pat_auto::stepover_valuesAttId, 0, 1, std::vector<double>{2.5}.data());
  Object* none = pattern(Orv::PMOP_pat_noneClassId);
  Object* after_none = pattern(Orv::PMOP_pat_mnClassId);
  struct Case {
    const char* name;
    int type;
    std::vector<Object*> patterns;
    const char* new_name;
    int new_type;
    std::size_t patterns_left;
  };
  // Names that start with "reg_" in any case are renamed; "REGX7" and "Reg7_" lack the underscore
  // in that place and stay. A type of 0 is filled in from the patterns, while the 5 of the second
  // row is kept. In the third row all three patterns leave the list.
  const std::vector<Case> cases = {
      {"reg_7", 0, {pattern(Orv::PMOP_pat_zigClassId, 4), folper}, "region_3_level_2", 4, 2},  // zig 4 passed over
      {"ReG_x", 5, {pattern(Orv::PMOP_pat_mnClassId)}, "region_3_level_2", 5, 1},              // type kept
      {"REGX7", 0, {pattern(Orv::CGAP_itemClassId), none, after_none}, "REGX7", 0, 0},
      {"Reg7_", 0, {}, "Reg7_", 0, 0},
  };
  std::vector<Object*> regions;
  for (const Case& c : cases) regions.push_back(region(o, c.name, c.type, c.patterns));
  b.build();
  zjhost::journal().clear();
  KQJ3_cam_convert();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_STREQ(OM_ask_string(regions[i], Orv::PMOP_region::nameAttId), cases[i].new_name);
    EXPECT_EQ(OM_ask_int(regions[i], Orv::PMOP_region::pattern_typeAttId), cases[i].new_type);
    EXPECT_EQ(pointers(regions[i], Orv::PMOP_region::pattern_listAttId).size(), cases[i].patterns_left);
  }
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(none->GetTag()));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(after_none->GetTag()));
  // Only the follow-periphery region whose stepover matches is regenerated.
  const auto updates = zjhost::journal().calls_of("PMOP_region_update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].args.at(0), std::to_string(regions[0]->GetTag()));
  // The data object must hold the very same regions in the same order, so they are moved and not
  // copied. The operation's list has to be empty afterwards, or two lists would refer to one
  // region.
  EXPECT_EQ(pointers(data, Orv::PMOP_data::db_region_listAttId), regions);
  EXPECT_EQ(OM_ask_array_length(o, Orv::PMOP::region_listAttId), 0);
}

TEST_F(Qj3, ZigPatternsMatchOnTheirCutSettingsAndVariableStepovers) {
  Orv::PARAM* o = op(261);
  using namespace zjhost::cam;
  // These are the settings a pattern is compared with: stepover kind 3, angle 0.5, the direction
  // along x, and the stepovers 1.0 twice and 2.0 three times.
  cam->intValue(o, kPmopStpfl, 3).intValue(o, kPmopOptan, 0).realValue(o, kPmopCutan, 0.5);
  cam->value(o, kPmopStpszValues, {Orv::ParamKind::RealList, 0, {1.0, 2.0}, {}, {}, ""});
  cam->value(o, kPmopStpszCounts, {Orv::ParamKind::IntList, 0, {}, {2, 3}, {}, ""});
  cam->value(o, kPmopZigcut, {Orv::ParamKind::Vector, 0, {1.0, 0.0, 0.0}, {}, {}, ""});
  // Makes a pattern that agrees with the operation except for the two arguments, so that each
  // region which fails to match does so for one reason.
  auto zig = [&](double angle, int second_count) {
    Object* p = pattern(Orv::PMOP_pat_zigClassId, 2);
    OM_set_int(p, Orv::PMOP_pat_auto::stepover_kindAttId, 3);
    const double values[2] = {1.0, 2.0};
    const int counts[2] = {2, second_count};
    OM_set_reals(p, Orv::PMOP_pat_auto::stepover_valuesAttId, 0, 2, values);
    OM_set_ints(p, Orv::PMOP_pat_auto::stepover_countsAttId, 0, 2, counts);
    OM_set_real(p, Orv::PMOP_pat_auto::cut_angle_valueAttId, angle);
    const double direction[3] = {1.0, 0.0, 0.0};
    OM_set_reals(p, Orv::PMOP_pat_auto::cut_angle_directionAttId, 0, 3, direction);
    return p;
  };
  // All three regions already have type 2 and hold a zig pattern of type 2, so the type cannot be
  // what tells them apart.
  Object* matching = region(o, "A", 2, {zig(0.5, 3)});
  region(o, "B", 2, {zig(0.7, 3)});  // another angle
  region(o, "C", 2, {zig(0.5, 4)});  // another repeat count
  b.build();
  zjhost::journal().clear();
  KQJ3_cam_convert();
  const auto updates = zjhost::journal().calls_of("PMOP_region_update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].args.at(0), std::to_string(matching->GetTag()));
}

TEST_F(Qj3, SurfaceContourDriveSettingsFollowTheDriveMethod) {
  // Builds one surface-contour operation with its drive method. The first argument chooses between
  // the DPMSA and DPMCM classes; the attributes and the codes are set the same way for both.
  auto contour = [&](int subtype_class_is_sa, int drive_code, int passes = 3, int other_passes = 0) {
    Orv::PARAM* o = op(211, Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    Object* data = TAG_ask_pointer_of_tag(cam->data_of(o));
    OM_set_pointer(o, Orv::OPR::oper_dataAttId, data);
    Orv::PARAM* dpm = subtype_class_is_sa ? Orv::DPMSAFactory::object(b.part())
                                          : cam->object(Orv::DPMCMClassId, nullptr);
    OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
    OM_set_int(dpm, Orv::DPMSA::data_typeAttId, 6);
    OM_set_int(dpm, Orv::DPMSA::interpolation_methodAttId, 2);
    cam->intValue(o, 291, drive_code).intValue(o, 1833, 5).intValue(o, 1834, passes).intValue(o, 1836, other_passes);
    return o;
  };
  b.build();
  Orv::PARAM* by30 = contour(1, 30);
  Orv::PARAM* by120 = contour(1, 120);
  Orv::PARAM* cm = contour(0, 30);
  // A pass count at the bottom of the int range stays there rather than wrapping round.
  Orv::PARAM* lowest = contour(1, 120, INT_MIN, INT_MAX);
  zjhost::journal().clear();
  KQJ3_cam_convert();
  // With code 30 on a DPMSA the settings of the drive method, data type 6 and interpolation 2, are
  // copied to the operation as 1778 and 1779, and the pass counts are not touched.
  EXPECT_EQ(sets(by30->ask_tag()), (Strings{"1778=6", "1779=2"}));
  // The 3 passes in 1834 become 2. The other count is 0, so 1840 is first set to 1 and then back
  // to 0, and 1836 is not written.
  EXPECT_EQ(sets(by120->ask_tag()), (Strings{"1833=1", "1839=1", "1834=2", "1840=1", "1840=0"}));
  // Code 30 has its special meaning only together with a DPMSA; on a DPMCM it leads to the same
  // writes as code 120.
  EXPECT_EQ(sets(cm->ask_tag()), sets(by120->ask_tag()));
  // Counts go down by one, so INT_MAX becomes 2147483646, while INT_MIN has no lower value and is
  // written back unchanged. As the other count is not 0 here, 1836 is written in place of 1840=0.
  EXPECT_EQ(sets(lowest->ask_tag()), (Strings{"1833=1", "1839=1", "1834=-2147483648", "1840=1", "1836=2147483646"}));
  EXPECT_EQ(by120->AskState(1833), Orv::PARAM_STATE_OWN);
}

TEST_F(Qj3, ParametersOfOperationsAndToolsTakeTheirNewKinds) {
  Orv::PARAM* face = op(110);
  cam->intValue(face, zjhost::cam::kPmopCutty, 9);
  Orv::PARAM* cavity = op(263);
  // The length 4.0 in 258 is to replace the 1.0 in 42. The next operation also has 258 but carries
  // 221=5, and it is marked with attribute 2000 where this one is not.
  cam->value(cavity, 375, {Orv::ParamKind::Logical, 0, {}, {1}, {}, ""}).lengthValue(cavity, 258, 4.0, 0).lengthValue(cavity, 42, 1.0, 0);
  Orv::PARAM* rest = op(263);
  cam->value(rest, 375, {Orv::ParamKind::Logical, 0, {}, {1}, {}, ""}).lengthValue(rest, 258, 4.0, 0).intValue(rest, 221, 5);
  Orv::PARAM* sync = op(260);
  cam->lengthValue(sync, 342, 7.0, 0);
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 1);
  cam->realValue(tool, 1049, 12.5);
  Orv::PARAM* meop = op(0, Orv::MEOPClassId, 0);
  tag_t geometry = cam->oldEntity(111, 1);
  cam->value(sync, zjhost::cam::kGeomOfTypeBase + 11, {Orv::ParamKind::Tag, 0, {}, {}, {geometry}, ""});
  tag_t empty_feature = cam->oldEntity(111, 14);
  tag_t list_feature = cam->oldEntity(111, 14);
  // Made like the empty feature before it and different only in class, so its survival shows that
  // the class decides and not the entity's type numbers.
  zjhost::set_object_class(TAG_ask_pointer_of_tag(list_feature), Orv::NCFEAT_LISTClassId);
  b.build();
  const int code = RM__record_type_codes[1672];
  const double reals[5] = {1, 2, 3, 4, 5};
  // Fills two records of the geometry with 1 to 5, so that the sync operation's length 7.0 can be
  // told from the old numbers when the second record is read back.
  for (int record : {1, 2}) {
    const int item = 1, count = 5;
    int made = 0;
    rm206(&geometry, &code, &made);
    rm433(&geometry, &code, &record, &item, &count, reals);
  }
  // The conversion deletes this operation, so its tag is taken now; afterwards the pointer must
  // not be used, and only a lookup by tag can show that the object is gone.
  const tag_t meop_tag = meop->ask_tag();
  zjhost::journal().clear();
  KQJ3_cam_convert();
  EXPECT_EQ(PMOP_ask_faceml(face), 1);
  EXPECT_DOUBLE_EQ(cavity->AskLength(42), 4.0);
  EXPECT_EQ(zjhost::cam::conversion_attributes(rest->ask_tag()), (std::vector<int>{2000}));
  EXPECT_TRUE(zjhost::cam::conversion_attributes(cavity->ask_tag()).empty());
  double read[4];
  const int record = 2, item = 2, count = 4;
  rm423(&geometry, &code, &record, &item, &count, read);
  EXPECT_DOUBLE_EQ(read[3], 7.0);
  EXPECT_EQ(sets(tool->ask_tag()), (Strings{"1049=12.5"}));
  EXPECT_EQ(TAG_ask_pointer_of_tag(meop_tag), nullptr);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(empty_feature));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(list_feature));
}

TEST_F(Qj3, MachineDataOfTurningBoundariesAndOperationsAndBadTagsAreRenewed) {
  Orv::PARAM* bnd = cam->object(Orv::TURN_bndClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  tag_t geometry = cam->oldEntity(111, 1);
  cam->value(bnd, zjhost::cam::kGeomOfTypeBase + 5, {Orv::ParamKind::Tag, 0, {}, {}, {geometry}, ""});
  Orv::PARAM* o = op(100);
  cam->intValue(o, zjhost::cam::kMachineDataModeIndex, 4);
  Orv::PARAM* data = dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(cam->data_of(o)));
  // Parameter 77 refers to the boundary and is listed as a bad index further down. The conversion
  // has to reset it once and still leave it pointing to the same boundary.
  cam->value(data, 77, {Orv::ParamKind::Tag, 0, {}, {}, {bnd->ask_tag()}, ""});
  b.build();
  tag_t entity = NULL_TAG, with_offset = NULL_TAG, without = NULL_TAG;
  et0120(&entity);
  et0120(&with_offset);
  et0120(&without);
  zjhost::cam::add_geom_list_record(geometry, entity, 1, 0);
  et0121(&entity, &with_offset);
  et0121(&entity, &without);
  // Only one of the entity's two members gets an offset, and only that member is expected to have
  // an item in the new list.
  MGAP_write_offset(with_offset, 0.25);
  Object* list = OM_create_object(Orv::CGAP_listClassId);
  Object* live = OM_create_object(Orv::CGAP_itemClassId);
  Object* dead = OM_create_object(Orv::CGAP_itemClassId);
  // A dead item next to a live one in the operation's list: the live one is written, the dead one
  // must be passed over.
  zjhost::mark_tombstone(dead->GetTag());
  Object* items[2] = {live, dead};
  OM_set_pointers(list, Orv::CGAP_list::itemsAttId, 0, 2, items);
  OM_set_pointers(o, Orv::OPR_machine_data::list_machine_dataAttId, 0, 1, &list);
  zjhost::cam::set_bad_indexes(data->ask_tag(), {77});
  zjhost::journal().clear();
  KQJ3_cam_convert();
  const auto lists = pointers(bnd, Orv::NCGEOM::list_machine_dataAttId);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(OM_ask_tag(lists[0], Orv::CGAP_list::entityAttId), entity);
  const auto made = pointers(lists[0], Orv::CGAP_list::itemsAttId);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(OM_ask_tag(made[0], Orv::CGAP_item::memberAttId), with_offset);
  const auto set_calls = zjhost::journal().calls_of("CGAP_item::Set");
  // Two writes in all, one for the boundary's new item and one for the live item of the operation,
  // so the dead item got none.
  ASSERT_EQ(set_calls.size(), 2u);
  EXPECT_EQ(set_calls[0].args, (Strings{std::to_string(made[0]->GetTag()), "0", std::to_string(with_offset)}));
  EXPECT_EQ(set_calls[1].args, (Strings{std::to_string(live->GetTag()), "4", "0"}));
  EXPECT_EQ(zjhost::journal().calls_of("PARAM::Reset").size(), 1u);
  EXPECT_EQ(data->AskTag(77), bnd->ask_tag());
}

TEST_F(Qj3, AHostErrorAtAnyCallLeavesTheModesRestoredAndNoStorageBehind) {
  // Every turn of the sweep needs a fresh part after its reset, so the fixture's members are
  // replaced here. b has to come first, because cam is bound to the part of b and program is
  // looked up through cam.
  auto build = [this] {
    b = PartBuilder();
    b.workPart().version(40);
    cam = std::make_unique<CamPartBuilder>(b.part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
    Orv::PARAM* o = op(261);
    OM_set_pointer(o, Orv::OPR::oper_dataAttId, TAG_ask_pointer_of_tag(cam->data_of(o)));
    region(o, "REG_1", 0, {pattern(Orv::PMOP_pat_folperClassId)});
    cam->intValue(o, zjhost::cam::kPmopStpfl, 1);
    cam->intValue(op(110), zjhost::cam::kPmopCutty, 9);
    cam->realValue(cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 1), 1049, 2.0);
    cam->oldEntity(111, 14);
    op(0, Orv::MEOPClassId, 0);
    b.build();
  };
  build();
  zjhost::faults().count_calls(true);
  KQJ3_cam_convert();
  auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  // Shows that the counting run got as far as regenerating a region, so the sweep covers that late
  // call too.
  ASSERT_GT(counts.count("PMOP_region_update"), 0u);
  counts.erase("SM_free");
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build();
      // Taken after the build and before the fault, so arrays that already exist are not held
      // against the conversion.
      const int arrays = zjhost::carr_live_arrays();
      zjhost::faults().raise(call, 5150, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { KQJ3_cam_convert(); }), 5150);
      zjhost::faults().clear();
      // These must hold for a failure at the first call as well as at the last, so the modes have
      // to come back wherever the error leaves the conversion.
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::carr_live_arrays(), arrays);
    }
  }
}

}  // namespace
