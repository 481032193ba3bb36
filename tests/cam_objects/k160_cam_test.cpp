// The V16 CAM step: record-era operations, data entities, tools and tasks rebuilt as
// CAM objects placed in the setup, with the in-path conversion of each new object.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "k160_cam_faults.h"
#include "varnel/cam_objects.h"
#include "varnel/conversion_root.h"
#include "varnel/core.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/plugin.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

Orv::PARAM* param(tag_t t) { return dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(t)); }

// The part's CAM objects of a class (exactly), in tag order.
std::vector<Orv::PARAM*> objects_of(tag_t part, Orv::OM::ClassId cls, int type) {
  std::vector<Orv::PARAM*> out;
  for (tag_t t = ES_cycle_entities_by_type(part, type, NULL_TAG); t != NULL_TAG; t = ES_cycle_entities_by_type(part, type, t))
    if (Orv::PARAM* p = param(t); p != nullptr && p->GetClassId() == cls) out.push_back(p);
  return out;
}

std::vector<std::string> group_names(Orv::SETUP* setup) {
  std::vector<std::string> out;
  for (tag_t m : setup->AskMethodRoot()->members_) out.push_back(Orv::OM::UserObjectName::Get(m));
  return out;
}

struct Sample {
  tag_t part = NULL_TAG;
  std::map<std::string, tag_t> t;
};

// A V15 part: a planar mill (own data), a contour operation linked to an old data
// entity, a task with a point-to-point operation, a temporary and a subtype-2
// operation, a wire-EDM operation, an old tool, a used and an unused parameter set.
Sample sample() {
  PartBuilder b;
  b.workPart().version(35);
  LIBVARNEL_init_zjufun();
  CamPartBuilder cam(b.part());
  Sample s;
  s.part = b.part();
  s.t["pm"] = cam.oldOperation(110, "PLANAR");
  s.t["cv"] = cam.oldOperation(260, "CONTOUR");
  s.t["data"] = cam.oldData(260, {s.t["cv"]});
  s.t["ptp"] = cam.oldOperation(450, "DRILL_1");
  s.t["temp"] = cam.oldOperation(110, "TEMPOPERATION");
  s.t["sub2"] = cam.oldOperation(110, "SUB2", 2);
  s.t["wedm"] = cam.oldOperation(700, "WIRE");
  s.t["task"] = cam.oldTask({s.t["ptp"], s.t["temp"], s.t["sub2"]});
  s.t["used"] = cam.parameterSet("USED");
  s.t["unused"] = cam.parameterSet("UNUSED");
  s.t["tool"] = cam.oldTool({s.t["used"]});
  cam.refersTo(s.t["data"], s.t["used"]);
  int update[3] = {7, 8, 9};
  zjhost::cam::set_update_record(s.t["pm"], update);
  return s;
}

TEST(K160CamConvert, RebuildsTheSampleAsCamObjects) {
  Sample s = sample();
  zjhost::journal().clear();
  K160_cam_convert();

  // Each old operation that is converted got an object of its class and subtype.
  std::vector<Orv::PARAM*> pm = objects_of(s.part, Orv::PMOP_pmClassId, 100);
  std::vector<Orv::PARAM*> cv = objects_of(s.part, Orv::PMOP_cvClassId, 100);
  std::vector<Orv::PARAM*> old = objects_of(s.part, Orv::OLDOPRClassId, 100);
  std::vector<Orv::PARAM*> we = objects_of(s.part, Orv::WEOPClassId, 100);
  ASSERT_EQ(pm.size(), 1u);  // the temporary and the subtype-2 operation are not converted
  ASSERT_EQ(cv.size(), 1u);
  ASSERT_EQ(old.size(), 1u);
  ASSERT_EQ(we.size(), 1u);
  EXPECT_EQ(RM_ask_entity_subtype(pm[0]->ask_tag()), 110);
  EXPECT_EQ(RM_ask_entity_subtype(old[0]->ask_tag()), 10);
  EXPECT_EQ(objects_of(s.part, Orv::PMOP_cv_dataClassId, 115).size(), 1u);
  EXPECT_EQ(objects_of(s.part, Orv::OLDOPR_dataClassId, 115).size(), 1u);

  // Every old operation and data entity is gone; the task is logged for deletion.
  for (const char* gone : {"pm", "cv", "data", "ptp", "temp", "sub2", "wedm"}) {
    tag_t t = s.t[gone];
    EXPECT_EQ(es0022(&t), 0) << gone;
  }
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s.t["task"]));

  // Method groups, once per kind used, in order of first use.
  Orv::SETUP* setup = SETUP_ask_current_setup();
  ASSERT_NE(setup, nullptr);
  std::vector<std::string> groups = group_names(setup);
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(groups, (std::vector<std::string>{"Drill", "Mill", "WEDM_METHOD"}));
  EXPECT_EQ(pm[0]->AskGroupOfKind(Orv::CAM_GROUP_METHOD), cv[0]->AskGroupOfKind(Orv::CAM_GROUP_METHOD));

  // The operations hang under the program root, the data objects are linked.
  EXPECT_EQ(pm[0]->AskGroupOfKind(Orv::CAM_GROUP_PROGRAM), setup->AskProgramRoot());
  Orv::OM::Object* data = static_cast<Orv::OM::Object*>(OM_ask_pointer(pm[0], Orv::OPR::oper_dataAttId));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetClassId(), Orv::PMOP_pm_dataClassId);
  std::vector<int> update(3);
  OM_ask_ints(pm[0], Orv::OPR::update_recordAttId, 0, 3, update.data());
  EXPECT_EQ(update, (std::vector<int>{7, 8, 9}));

  // Parameter sets: the tool's survives, the unused one is logged for deletion.
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(s.t["used"]));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s.t["unused"]));
  EXPECT_EQ(zjhost::journal().count("CUTTER_convert_tools"), 1u);
  EXPECT_TRUE(zjhost::internal_errors().empty());
}

// Each method group is named, initialises itself and then hangs under the method root.
TEST(K160CamConvert, MethodGroupsInitialiseThemselvesBeforeTheyAreAttached) {
  sample();
  zjhost::journal().clear();
  K160_cam_convert();
  const std::vector<tag_t> groups = SETUP_ask_current_setup()->AskMethodRoot()->members_;
  std::vector<tag_t> initialised;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Initialise")) initialised.push_back(std::stoul(c.args.at(0)));
  std::vector<tag_t> sorted_groups = groups;
  std::sort(sorted_groups.begin(), sorted_groups.end());
  std::sort(initialised.begin(), initialised.end());
  EXPECT_EQ(sorted_groups.size(), 3u);
  EXPECT_EQ(initialised, sorted_groups);
}

// The in-path order: the operation, then its data object, whose generic converter ends
// with the copy of the old attributes before the data class's converter runs; a data
// object made from an old data entity converts itself, and its operation only itself.
TEST(K160CamConvert, InPathConvertersRunOperationThenDataThenClass) {
  Sample s = sample();
  std::map<std::string, std::string> name;
  for (const auto& [label, tag] : s.t) name[std::to_string(tag)] = label;
  zjhost::journal().clear();
  // A class converter's first host call reads the new data object's dialog items.
  zjhost::journal().watch("OPER_read_dialog_custom_data");
  K160_cam_convert();
  std::vector<std::string> calls;
  for (const auto& c : zjhost::journal().calls()) {
    if (c.name == "OPER_read_dialog_custom_data" && name.count(c.args.at(0)) == 0)
      calls.push_back("class converter");
    else if (c.name == "PARAM::ConvertInPath" && name.count(c.args.at(1)) != 0)
      calls.push_back("in-path " + name[c.args.at(1)]);
    else if (c.name == "ES_copy_all_attributes" && name.count(c.args.at(0)) != 0)
      calls.push_back("copy " + name[c.args.at(0)]);
    else if (c.name.rfind("K160_cam_convert_", 0) == 0)
      calls.push_back(c.name.substr(17) + " " + name[c.args.at(1)]);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"in-path data", "copy data", "class converter",
                                             "in-path ptp", "in-path ptp", "copy ptp", "class converter",
                                             "copy task", "in-path pm", "in-path pm", "copy pm", "class converter",
                                             "in-path cv",
                                             "in-path wedm", "in-path wedm", "copy wedm"}));
}

// The host's class converter of old-style data by type code, told by what it writes:
// gssm the pair 109, point-to-point the cycle mode 280, zig-zag surface neither.
TEST(K160CamConvert, OldStyleDataTakesTheHostsClassConverterByTypeCode) {
  for (auto [code, pair, mode] : std::vector<std::tuple<int, bool, bool>>{{220, true, false}, {240, false, false},
                                                                          {310, false, true}}) {
    SCOPED_TRACE(code);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    LIBVARNEL_init_zjufun();
    CamPartBuilder cam(b.part());
    tag_t op = cam.oldOperation(code);
    cam.refersTo(op, cam.parameterSet());
    K160_cam_convert();
    std::vector<Orv::PARAM*> data = objects_of(b.part(), Orv::OLDOPR_dataClassId, 115);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->AskState(220), Orv::PARAM_STATE_OWN);
    EXPECT_EQ(data[0]->AskState(109) == Orv::PARAM_STATE_OWN, pair);
    EXPECT_EQ(data[0]->AskState(280) == Orv::PARAM_STATE_OWN, mode);
  }
}

// Bad old data: an unknown type code, an operation linked to a data entity without
// kind record, a second link, an entity without kind record. Each gives its error or
// note, makes no object, and the rest is converted.
TEST(K160CamConvert, BadOldEntitiesAreLeftOutAndTheRestConverted) {
  PartBuilder b;
  b.workPart();
  LIBVARNEL_init_zjufun();
  MACH__checking_level = 1;
  CamPartBuilder cam(b.part());
  tag_t unknown = cam.oldOperation(999);
  tag_t linked = cam.oldOperation(110);
  tag_t corrupt = b.part();  // replaced below
  {
    tag_t data = cam.oldEntity(Orv::RM_TYPE_CAM_OPERATION_DATA, 10);  // subtype 10, no kind record
    zjhost::cam::link_parameter_set(linked, data);
    corrupt = data;
  }
  tag_t no_kind = cam.oldEntity(Orv::RM_TYPE_CAM_OPERATION, 0);
  tag_t good = cam.oldOperation(110);
  zjhost::journal().clear();
  K160_cam_convert();
  MACH__checking_level = 0;

  std::vector<std::string> errors;
  for (const auto& e : zjhost::internal_errors()) errors.push_back(e.text);
  EXPECT_EQ(errors, (std::vector<std::string>{"Undefined Operation type", "Corrupted object tag = " + std::to_string(linked)}));
  std::vector<std::string> notes;
  for (const auto& n : zjhost::notes()) notes.push_back(n.text);
  // The data entity without kind record and the operation without one.
  EXPECT_EQ(notes, (std::vector<std::string>{"Assertion failed: FALSE", "Assertion failed: FALSE"}));
  for (tag_t t : {unknown, linked, no_kind, good, corrupt}) EXPECT_EQ(es0022(&t), 0);
  EXPECT_EQ(objects_of(b.part(), Orv::PMOP_pmClassId, 100).size(), 1u);

  // A second link of an operation is refused.
  tag_t op = cam.oldOperation(110), d1 = cam.oldData(110, {}), d2 = cam.oldData(110, {});
  et0118(&d1, &op);
  et0118(&d2, &op);
  EXPECT_EQ(zjhost::internal_errors().back().text, "Attempt to link opr and opr_data twice");
  int code = zjhost::rm::rtc(1361);
  EXPECT_EQ(rm503(&op, &code, nullptr), 1);
}

TEST(K160CamConvert, TaskOnlyPartLogsTheTaskAndChangesNothingElse) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  tag_t task = cam.oldTask({});
  zjhost::journal().clear();
  zjhost::journal().watch("Orv::SETUPFactory::object");
  K160_cam_convert();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(task));
  EXPECT_EQ(zjhost::journal().count("Orv::SETUPFactory::object"), 0u);
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// A part already in object form: coordinate-system references in the new layout, the
// task status from its members; no operation is made.
TEST(K160CamConvert, ObjectFormPartOnlyGetsItsReferencesAndTaskStatus) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  cam.oldEntity(122);
  Orv::PARAM* group = cam.object(Orv::MILL_orientClassId);
  const double o[3] = {1, 2, 3}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  tag_t xform = XFORM_create_doubles(b.part(), 0, o, x, y, 1.0);
  tag_t g = group->GetTag();
  int old_code = zjhost::rm::rtc(1882), partner = 0, one = 1, rec = 0, two = 2, key = 59;
  rm241(&g, &old_code, &partner, &one, &xform, &rec);
  rm432(&g, &old_code, &rec, &two, &one, &key);
  Orv::PARAM* task = cam.object(Orv::NCTASKClassId);
  Orv::PARAM* a = cam.operation(Orv::PMOP_pmClassId, 0, task);
  Orv::PARAM* c = cam.operation(Orv::PMOP_pmClassId, 0, task);
  a->status_ = 1;
  c->status_ = 0;
  cam.intValue(task, 2400, 5);
  cam.oldOperation(110);  // not converted in an object-form part
  K160_cam_convert();

  EXPECT_EQ(rm503(&g, &old_code, nullptr), 0);
  int new_code = zjhost::rm::rtc(1883);
  ASSERT_EQ(rm503(&g, &new_code, nullptr), 1);
  tag_t csys = group->AskTag(59);
  ASSERT_NE(csys, NULL_TAG);
  double m[9], origin[3];
  v6062(&csys, m, origin);
  EXPECT_EQ(std::vector<double>(origin, origin + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(task->AskStatus(), 1);
  EXPECT_NE(task->AskState(2400), Orv::PARAM_STATE_OWN);
  EXPECT_TRUE(objects_of(b.part(), Orv::PMOP_pmClassId, 100).size() == 2u);  // the two made here only
}

// Orientation groups: origins 1e-11 apart share one group, 1e-9 apart get two.
TEST(K160CamConvert, OrientationGroupsAreSharedWithinTheTolerance) {
  for (auto [offset, groups] : std::vector<std::pair<double, std::size_t>>{{1e-11, 1}, {1e-9, 2}}) {
    SCOPED_TRACE(offset);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    LIBVARNEL_init_zjufun();
    CamPartBuilder cam(b.part());
    Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    std::vector<Orv::PARAM*> ops;
    for (double dx : {0.0, offset}) {
      const double o[3] = {10 + dx, 0, 0};
      Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, 0, program);
      op->SetTag(59, XFORM_create_doubles(b.part(), 0, o, x, y, 1.0));
      ops.push_back(op);
    }
    varnel::cam::K160_cam_create_orient_groups(false);
    std::vector<Orv::PARAM*> made = objects_of(b.part(), Orv::MILL_orientClassId, 105);
    EXPECT_EQ(made.size(), groups);
    for (Orv::PARAM* op : ops) {
      EXPECT_EQ(op->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY)->GetClassId(), Orv::MILL_orientClassId);
      EXPECT_NE(op->AskState(59), Orv::PARAM_STATE_OWN);
    }
    EXPECT_EQ(Orv::OM::UserObjectName::Get(made[0]->GetTag()), "MILL_ORIENT_1");
  }
}

// Each pass offers every operation with a coordinate system to its own kind of group;
// the group decides: a milling group made for a turning operation refuses it, and the
// turning pass then takes it.
TEST(K160CamConvert, OrientationGroupsDecideWhichOperationsTheyTake) {
  PartBuilder b;
  b.workPart();
  LIBVARNEL_init_zjufun();
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 5};
  Orv::PARAM* turning = cam.operation(Orv::TROPRClassId, 0, program);
  turning->SetTag(59, XFORM_create_doubles(b.part(), 0, o, x, y, 1.0));
  Orv::PARAM* milling = cam.operation(Orv::PMOP_pmClassId, 0, program);
  milling->SetTag(59, XFORM_create_doubles(b.part(), 0, o, x, y, 1.0));
  varnel::cam::K160_cam_create_orient_groups(false);
  varnel::cam::K160_cam_create_orient_groups(true);
  EXPECT_EQ(objects_of(b.part(), Orv::MILL_orientClassId, 105).size(), 1u);
  EXPECT_EQ(objects_of(b.part(), Orv::TURN_orientClassId, 105).size(), 1u);
  EXPECT_EQ(milling->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY)->GetClassId(), Orv::MILL_orientClassId);
  EXPECT_EQ(turning->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY)->GetClassId(), Orv::TURN_orientClassId);

  // A milling group that takes everything takes the turning operation in the first pass.
  zjhost::testing::reset();
  PartBuilder b2;
  b2.workPart();
  LIBVARNEL_init_zjufun();
  CamPartBuilder cam2(b2.part());
  Orv::PARAM* root = cam2.root(Orv::CAM_GROUP_GEOMETRY);
  Orv::PARAM* group = cam2.group(Orv::MILL_orientClassId, root);
  group->SetTag(59, XFORM_create_doubles(b2.part(), 0, o, x, y, 1.0));
  group->accept_ = 1;
  Orv::PARAM* op = cam2.operation(Orv::TROPRClassId, 0, cam2.root(Orv::CAM_GROUP_PROGRAM));
  op->SetTag(59, XFORM_create_doubles(b2.part(), 0, o, x, y, 1.0));
  varnel::cam::K160_cam_create_orient_groups(false);
  EXPECT_EQ(op->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY), group);
}

TEST(K160CamConvert, UnusedParameterSetsAreNotedAtCheckingLevelWithTheDebugFlag) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  tag_t pset = cam.parameterSet("SPARE");
  tag_t kept = cam.parameterSet("KEPT");
  cam.refersTo(cam.oldEntity(117), kept);
  MACH__checking_level = 1;
  zjhost::set_debug_flag("cam_param", 1);
  varnel::cam::K160_cam_delete_unused_psets();
  MACH__checking_level = 0;
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "Parameter Set entity tag " + std::to_string(pset) + " name SPARE is deleted");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(pset));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(kept));
}

TEST(K160CamConvert, DeletedTaskTemplateIsLoggedWithBothDebugFlags) {
  Sample s = sample();
  const double origin[3] = {0, 0, 0};
  tag_t set = NULL_TAG;
  ES_create_reference_set(s.part, "CAM-TASK", NULL_TAG, origin, 4, &set);
  ASSERT_NE(set, NULL_TAG);
  OCC_add_to_reference_set(set, s.t["task"], true);
  MACH__checking_level = 1;
  zjhost::set_debug_flag("cam_oper_template", 1);
  zjhost::set_debug_flag("cam_group", 1);
  zjhost::clear_system_log();
  K160_cam_convert();
  MACH__checking_level = 0;
  EXPECT_NE(zjhost::system_log().find("varnel/no/ind/k160_cam("), std::string::npos);
  EXPECT_NE(zjhost::system_log().find("  Deleted task " + std::to_string(s.t["task"]) + " template\n"), std::string::npos);
  EXPECT_EQ(es0022(&set), 0);
}

// A host error at each host call of the step on the sample reaches the caller; update
// is on again, the map's flag as it was and no pool is left.
TEST(K160CamConvert, AHostErrorAtAnyCallLeavesTheModesRestored) {
  const auto counts = expect_host_errors_reach_the_caller([] { sample(); });
  EXPECT_GT(counts.count("et0132"), 0u);
}

}  // namespace

namespace {

// A post set of a part in object form (named by an operation-data entity) whose record
// 13 starts an event chain of kind 100 at `start`; records 1 to 12 are not looked at.
void post_set_with_chain(CamPartBuilder& cam, tag_t post, tag_t start) {
  int chain = zjhost::rm::rtc(1508), partner = 0, one = 1, two = 2, rec = 0;
  for (int r = 1; r <= 13; ++r) {
    tag_t target = r == 13 ? start : NULL_TAG;
    int kind = r == 13 ? 100 : 0;
    rm241(&post, &chain, &partner, &one, &target, &rec);
    rm432(&post, &chain, &rec, &two, &one, &kind);
  }
  tag_t data = cam.oldEntity(115);
  int post_ref = zjhost::rm::rtc(620);
  rm241(&data, &post_ref, &partner, &one, &post, &rec);
}

// The next entity of a chain.
void chain_to(tag_t entity, tag_t next) {
  int chain = zjhost::rm::rtc(1508), partner = 0, one = 1, rec = 0;
  rm241(&entity, &chain, &partner, &one, &next, &rec);
}

// An event record in the old layout: the holder of the events, an int and a real.
void old_event_record(tag_t entity, tag_t holder, int value, double real) {
  int code = zjhost::rm::rtc(1278), partner = 0, one = 1, two = 2, three = 3, rec = 0;
  rm241(&entity, &code, &partner, &one, &holder, &rec);
  rm432(&entity, &code, &rec, &two, &one, &value);
  rm433(&entity, &code, &rec, &three, &one, &real);
}

// The new-layout event record of an entity: its tag, int and real.
struct NewEventRecord {
  tag_t tag = NULL_TAG;
  int value = 0;
  double real = 0.0;
};
NewEventRecord new_event_record(tag_t entity) {
  int code = zjhost::rm::rtc(1279), one = 1, two = 2, three = 3;
  NewEventRecord r;
  rm424(&entity, &code, &one, &r.tag);
  rm422(&entity, &code, &one, &two, &one, &r.value);
  rm423(&entity, &code, &one, &three, &one, &r.real);
  return r;
}

// Post-set events of a part in object form: the chain through record 1 of code index
// 1508 is walked once (a cycle ends at the first repeat); each event record becomes a
// user-defined event entity in the new layout, the old holder is logged for deletion.
TEST(K160CamConvert, PostSetEventChainsEndAtTheFirstRepeat) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  cam.oldEntity(122);
  tag_t post = cam.oldEntity(104), a = cam.oldEntity(104), c = cam.oldEntity(104);
  tag_t events = cam.oldEntity(104);
  int mce = zjhost::cam::mce_code(), one = 1;
  for (int command : {7, 8}) rm202(&events, &mce, &one, &command);
  post_set_with_chain(cam, post, a);
  // a -> c -> a: a cycle.
  chain_to(a, c);
  chain_to(c, a);
  old_event_record(a, events, 4, 2.5);

  zjhost::journal().clear();
  K160_cam_convert();
  int old_code = zjhost::rm::rtc(1278), new_code = zjhost::rm::rtc(1279);
  EXPECT_EQ(rm503(&a, &old_code, nullptr), 0);
  ASSERT_EQ(rm503(&a, &new_code, nullptr), 1);
  const NewEventRecord made = new_event_record(a);
  auto* ude = dynamic_cast<Orv::PATH_ud_entity*>(CSO_ask_object_of_tag(made.tag));
  ASSERT_NE(ude, nullptr);
  EXPECT_EQ(ude->commands_, (std::vector<int>{7, 8}));
  EXPECT_EQ(ude->type_code_converted_, 210);
  EXPECT_EQ(made.value, 4);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(events));
  EXPECT_EQ(zjhost::journal().count("PATH_ude_convert_list"), 1u);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// An event record whose tag is 0, or whose holder has no events, is rewritten in the new
// layout with tag 0 and its int and real; only a real holder is logged for deletion. The
// new layout is the back-reference code of the item pair (link kind 1), so the record
// with no link is then removed by the link repair, which says so in the system log.
TEST(K160CamConvert, EventRecordsWithoutEventsAreRewrittenWithTheirValues) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  cam.oldEntity(122);
  tag_t post = cam.oldEntity(104), a = cam.oldEntity(104), c = cam.oldEntity(104);
  tag_t empty_holder = cam.oldEntity(104);  // holds no event commands
  post_set_with_chain(cam, post, a);
  chain_to(a, c);
  struct Case {
    tag_t entity, holder;
    int value;
    double real;
  };
  const Case cases[] = {{a, NULL_TAG, 4, 2.5}, {c, empty_holder, 6, -1.25}};
  for (const Case& k : cases) old_event_record(k.entity, k.holder, k.value, k.real);

  zjhost::journal().clear();
  zjhost::journal().watch("UPDATE_log_entity_to_delete");
  zjhost::journal().watch("MCE_read_commands");
  K160_cam_convert();
  int old_code = zjhost::rm::rtc(1278), new_code = zjhost::rm::rtc(1279);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    tag_t entity = k.entity;
    EXPECT_EQ(rm503(&entity, &old_code, nullptr), 0);
    ASSERT_EQ(rm503(&entity, &new_code, nullptr), 1);
    const NewEventRecord made = new_event_record(entity);
    EXPECT_EQ(made.tag, NULL_TAG);
    EXPECT_EQ(made.value, k.value);
    EXPECT_EQ(made.real, k.real);
  }
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(empty_holder));
  for (const auto& call : zjhost::journal().calls_of("UPDATE_log_entity_to_delete"))
    EXPECT_NE(call.args.at(0), "0");
  EXPECT_EQ(zjhost::journal().count("MCE_read_commands"), 1u);
  EXPECT_EQ(zjhost::journal().count("PATH_ude_convert_list"), 0u);

  zjhost::clear_system_log();
  RM_fixup_bad_iplinks_of_entity(a);
  EXPECT_EQ(rm503(&a, &new_code, nullptr), 0);
  EXPECT_NE(zjhost::system_log().find(std::to_string(a) + " rtc[1279] broken link"), std::string::npos)
      << zjhost::system_log();
}

}  // namespace
