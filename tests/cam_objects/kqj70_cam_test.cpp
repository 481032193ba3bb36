// The QJ6 -> QJ7.0 step of CAM data: the frame and the mapping before the fixes, the 2D
// in-process-workpiece chain and its pre-release skip, a broken chain, the undercut
// option, flow-cut reference tools and their items, dwell values of cycle events, the
// closed-area engage kinds, in-process-workpiece items and behaviour under host errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj7_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Items = std::vector<int>;
using cam_test::codes_of;
using cam_test::list_of;

// Called as writes(object, index), this gives the values written at that index as strings, oldest
// first. convert() clears the journal beforehand, so values set up by a test do not show in it.
const auto writes = cam_test::writes_of;
using cam_test::tag_value;

// The helpers below build operations and tools on the part of StepPart, and convert() runs the
// step on it. A test that loops over cases calls restart() first, so pointers from an earlier case
// must not be reused.
struct Qj70 : cam_test::StepPart {
  Qj70() : StepPart(46) {}
  // The environment belongs to the process, so a test stopped halfway by an ASSERT would otherwise
  // pass its variable on to the next one. The caches are dropped after the variable is removed.
  void TearDown() override {
    unsetenv("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM");
    varnel::reset_process_caches();
  }
  // Resolves the tag of the operation's data to a pointer and also stores that pointer in the
  // operation, so the call has a side effect. The result is null if the object is not a PARAM.
  Orv::PARAM* data_of(Orv::PARAM* o) {
    auto* data = dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(cam->data_of(o)));
    OM_set_pointer(o, Orv::OPR::oper_dataAttId, data);
    return data;
  }
  // A planar mill in the 2D in-process-workpiece chain (340 = 1 when chained).
  Orv::PARAM* pm(double length_326, int in_chain, Orv::PARAM* previous = nullptr) {
    Orv::PARAM* o = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    cam->lengthValue(o, 326, length_326, 0).intValue(o, 340, in_chain);
    // The link is stored as a tag, and only when a previous operation is given; the head of a
    // chain has no value at this index.
    if (previous != nullptr) cam->value(o, zjhost::cam::kPrevIpwIndex, tag_value(previous->GetTag()));
    return o;
  }
  // A flow cut of method 10 with drive option 418 = 2 and a tool of diameter 10.
  Orv::PARAM* flow_cut(bool true_ref) {
    Orv::PARAM* o = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    o->type_code_ = 210;
    // data_of attaches the data to the operation and returns it, so the flow-cut object ends up
    // reachable from the operation through its data.
    OM_set_pointer(data_of(o), Orv::SCOPR_data::fcutAttId, cam->object(Orv::FCUTClassId));
    cam->intValue(o, 373, 10).intValue(o, 418, 2).intValue(o, zjhost::cam::kTrueRefToolIndex, true_ref ? 1 : 0);
    return o;
  }
  // Without a group the tool is created with a null parent; tests that look for tools in the
  // machine group must pass that group. Index 1000 holds the diameter.
  Orv::PARAM* tool(double diameter, Orv::PARAM* group = nullptr) {
    Orv::PARAM* t = cam->object(Orv::CUTTERClassId, group, 1);
    cam->lengthValue(t, 1000, diameter, 0);
    return t;
  }
  void convert() {
    // The part must be complete before the journal is cleared, so that the journal holds the calls
    // of the conversion and not those of the setup.
    pb->build();
    zjhost::journal().clear();
    KQJ70_cam_convert();
  }
};

TEST_F(Qj70, FrameMapsEachOperationBeforeItsFixes) {
  Orv::PARAM* a = pm(1.0, 0);
  cam->items(a, list_of({23}));
  pb->build();
  zjhost::journal().clear();
  // These names are watched explicitly, after the clear and before the step, because the order
  // check below depends on finding their calls.
  for (const char* name : {"PARAM_set_need_update", "ParamMap::SetAllowMapping", "CMEM_private_create_pool"})
    zjhost::journal().watch(name);
  KQJ70_cam_convert();
  // Reduces the journal to the calls whose order matters. Mappings of objects other than a are
  // dropped by tag, and pools are kept only if their name contains 2dipw.
  std::vector<std::string> order;
  for (const auto& c : zjhost::journal().calls()) {
    if (c.name == "PARAM_set_need_update" || c.name == "ParamMap::SetAllowMapping")
      order.push_back(c.name + "(" + c.args.at(0) + ")");
    else if (c.name == "ParamMap::DoDirectMapping" && c.args.at(0) == std::to_string(a->GetTag()))
      order.push_back("map op");
    else if (c.name == "CMEM_private_create_pool" && c.args.at(0).find("2dipw") != std::string::npos)
      order.push_back("items");
  }
  // Both modes go off before the mapping and come back on after the item work. The mapping stands
  // before the items, since the later work expects mapped data.
  const std::vector<std::string> expected{"PARAM_set_need_update(false)", "ParamMap::SetAllowMapping(false)", "map op",
                                          "items", "PARAM_set_need_update(true)", "ParamMap::SetAllowMapping(true)"};
  EXPECT_EQ(order, expected);
  // The single item 23 is replaced by two items, 56 and then 55, in that order.
  EXPECT_EQ(codes_of(a->GetTag()), (Items{56, 55}));
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(zjhost::carr_live_arrays(), 0);
}

TEST_F(Qj70, TheChainTakesThePreviousLengthUnlessAQj7BuildSavedThePart) {
  for (bool pre : {false, true}) {
    SCOPED_TRACE(pre ? "saved by a QJ7 build" : "saved by QJ6");
    // The two histories differ in their second entry: the QJ 7.0 pre entry is what makes the step
    // skip the chain.
    restart(pre ? std::vector<std::string>{"ZJ QJ 6.0", "ZJ QJ 7.0 pre"}
                : std::vector<std::string>{"ZJ QJ 6.0", "ZJ QJ 5.0"});
    Orv::PARAM* a = pm(1.0, 0);
    Orv::PARAM* b = pm(2.0, 1, a);
    Orv::PARAM* c = pm(3.0, 1, b);
    // Gives a an undercut option of its own, so that the check of 329 below can tell an operation
    // that has one from b and c, which do not.
    cam->intValue(a, 329, 1);
    convert();
    if (pre) {
      // With the chain skipped, 351 is not written and c keeps its own length 3.0 instead of
      // taking the 2.0 of b.
      EXPECT_TRUE(writes(c, 351).empty());
      EXPECT_DOUBLE_EQ(c->AskLength(326), 3.0);
    } else {
      // The lengths start as a = 1.0, b = 2.0 and c = 3.0. The last operation, c, ends with 351 =
      // 3 and takes 2.0 from b, the operation it names as previous.
      EXPECT_EQ(writes(c, 351), (std::vector<std::string>{"3"}));
      EXPECT_DOUBLE_EQ(c->AskLength(326), 2.0);
      // b is first written 3 and then 0, so the final value alone would hide the first write. Its
      // length stays 2.0; it does not take the 1.0 of a.
      EXPECT_EQ(writes(b, 351), (std::vector<std::string>{"3", "0"}));
      EXPECT_DOUBLE_EQ(b->AskLength(326), 2.0);
      EXPECT_EQ(writes(a, 351), (std::vector<std::string>{"0"}));
    }
    // The per-operation fixes run either way (here the undercut option of b and c).
    EXPECT_EQ(writes(b, 329), (std::vector<std::string>{"-1", "0"}));
    EXPECT_TRUE(writes(a, 329).empty());
    EXPECT_EQ(zjhost::carr_live_arrays(), 0);
  }
}

TEST_F(Qj70, ABrokenChainRecordsTheInternalErrorAndTheStepGoesOn) {
  // c names a previous operation that comes after it in the task.
  Orv::PARAM* c = pm(3.0, 1);
  Orv::PARAM* later = pm(5.0, 1);
  cam->value(c, zjhost::cam::kPrevIpwIndex, tag_value(later->GetTag()));
  Orv::PARAM* other = pm(1.0, 0);
  cam->items(other, list_of({4082, 7}));
  convert();
  // An ASSERT, because the next lines read element 0, which does not exist if no error was
  // recorded.
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "convert2DIpw: Failed to find previous overlap");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/kqj70_cam");
  // c still gets 351 = 3 but keeps its own length 3.0, as no previous length was found; it does
  // not take the 5.0 of the later operation.
  EXPECT_EQ(c->AskInt(351), 3);
  EXPECT_DOUBLE_EQ(c->AskLength(326), 3.0);
  EXPECT_EQ(later->AskInt(351), 0);
  // Item 4082 is removed from an operation outside the chain, which shows that the work after the
  // recorded error was still done.
  EXPECT_EQ(codes_of(other->GetTag()), (Items{7}));
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(Qj70, TheUndercutOptionFollowsTheVariable) {
  // An undefined variable and the text 0 both give 0, whereas 00 gives 1, so the value is not read
  // as a number.
  const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"0", 0}, {"00", 1}, {"1", 1}, {"", 1}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value != nullptr ? value : "(undefined)");
    restart();
    if (value != nullptr) setenv("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM", value, 1);
    Orv::PARAM* a = pm(1.0, 0);
    Orv::PARAM* own = pm(1.0, 0);
    // An operation with its own value for 329 must stay unwritten whatever the variable says.
    cam->intValue(own, 329, 2);
    convert();
    // Two writes are expected, -1 and then the option. The extra parentheses keep the comma inside
    // the braces from splitting the macro argument.
    EXPECT_EQ(writes(a, 329), (std::vector<std::string>{"-1", std::to_string(expected)}));
    EXPECT_TRUE(writes(own, 329).empty());
    unsetenv("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM");
  }
}

TEST_F(Qj70, FlowCutItemsAndTheReferenceToolFollowTheTrueReferenceSwitch) {
  struct Case {
    bool true_ref;
    // The items start as 78, 51, 52, 7. The switch decides just the first one: 78 becomes 2026
    // with a true reference tool and stays 78 without; the others come out the same in both cases.
    Items items;
  } cases[] = {{true, {2026, 4111, 4080, 7}}, {false, {78, 4111, 4080, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.true_ref);
    restart();
    Orv::PARAM* fc = flow_cut(c.true_ref);
    cam->items(fc, list_of({78, 51, 52, 7})).lengthValue(fc, 415, 0.4, 0);
    Orv::PARAM* ref = tool(6.0);
    cam->lengthValue(fc, 1000, 10.0, 0);
    fc->tool_ = tool(10.0)->GetTag();
    // The reference tool is linked only when the switch is off; the other case leaves the
    // operation without one.
    if (!c.true_ref) cam->value(fc, zjhost::cam::kRefToolIndex, tag_value(ref->GetTag()));
    convert();
    EXPECT_EQ(codes_of(fc->GetTag()), c.items);
    // The length 0.4 set at 415 has moved to 344, and 415 no longer counts as a value of the
    // operation's own.
    EXPECT_DOUBLE_EQ(fc->AskLength(344), 0.4);
    EXPECT_NE(fc->AskState(415), Orv::PARAM_STATE_OWN);
    if (!c.true_ref) {
      // The difference of the diameters is signed, reference minus tool: 6 - 10 = -4.
      EXPECT_DOUBLE_EQ(fc->AskLength(419), 6.0 - 10.0);
    }
  }
}

TEST_F(Qj70, AResizedCutterEqualToAnExistingToolIsNotKept) {
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing);
    restart();
    Orv::PARAM* machine = cam->root(Orv::CAM_GROUP_MACHINE);
    Orv::PARAM* fc = flow_cut(true);
    Orv::PARAM* old = tool(10.0, machine);
    cam->textValue(old, 105, "LIB").textValue(old, 106, "DESC").intValue(old, 1043, 3);
    fc->tool_ = old->GetTag();
    // 419 + (d - 1000 of the tool) = 2 + (10 - 10) = 2.
    cam->lengthValue(fc, 1000, 10.0, 0).lengthValue(fc, 419, 2.0, 0);
    // For the existing case a tool of diameter 2, the size worked out above, already stands in the
    // same machine group as the old tool.
    Orv::PARAM* same = existing ? tool(2.0, machine) : nullptr;
    convert();
    const tag_t ref = fc->AskTag(zjhost::cam::kRefToolIndex);
    ASSERT_NE(ref, NULL_TAG);
    EXPECT_DOUBLE_EQ(fc->AskLength(419), 0.0);
    if (existing) {
      EXPECT_EQ(ref, same->GetTag());
      // The one deletion is the resized cutter, given up in favour of the equal tool that was
      // already there.
      EXPECT_EQ(zjhost::journal().calls_of("PARAM::Delete").size(), 1u);
    } else {
      Orv::PARAM* made = varnel::cam::kqj_param_of(ref);
      ASSERT_NE(made, nullptr);
      EXPECT_DOUBLE_EQ(made->AskLength(1000), 2.0);
      // The new tool joins the group of the old one and carries over its text 106, while 1043,
      // which the old tool had set to 3, is not its own value here.
      EXPECT_EQ(made->AskParent(), machine);
      char text[CAM_ITEM_TEXT_SIZE] = {};
      made->AskText(106, text);
      EXPECT_STREQ(text, "DESC");
      EXPECT_NE(made->AskState(1043), Orv::PARAM_STATE_OWN);
    }
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  }
}

TEST_F(Qj70, IntegerDwellValuesBecomeRealsAndTheKnowledgeInstanceIsUnlogged) {
  Orv::PARAM* hole = op(Orv::HMOPClassId, Orv::HMOP_dataClassId);
  auto* cycle = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(pb->part(), Orv::PATH_ud_entityClassId));
  Orv::PATH_ude_param dwell;
  dwell.name = "dwell_value";
  dwell.label = "Dwell";
  dwell.type = 'i';
  dwell.toggle = 1;
  dwell.number = 3;
  // A copy that differs from the dwell parameter just in its name, to show that the name decides
  // what is converted.
  Orv::PATH_ude_param other = dwell;
  other.name = "retract";
  // The dwell goes last in the list, so the loop below can reach it in both events at index count
  // - 1.
  Orv::PATH_ude* event = zjhost::cam::add_event(cycle, "cycle", "Cycle", {other, dwell});
  auto* own = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(pb->part(), Orv::PATH_ud_entityClassId));
  Orv::PATH_ude* drill = zjhost::cam::add_drill_event(own, "drill", {dwell});
  const tag_t instance = cam->oldEntity(14);
  // The two event holders hang on the operation by different routes, the cycle at 5208 and the
  // other through the event list; the dwell must be converted on both.
  cam->value(hole, 5208, tag_value(cycle->GetTag()))
      .value(hole, zjhost::cam::kEventListIndex, tag_value(own->GetTag()))
      .value(hole, zjhost::cam::kKnowledgeIndex, tag_value(instance));
  // Set to false so that the check at the end can tell whether the step puts the caller's lock
  // state back.
  UPDATE_set_lock_state(false);
  convert();
  for (Orv::PATH_ude* e : {event, drill}) {
    const Orv::PATH_ude_param* p = e->AskParam(e->AskParamCount() - 1);
    EXPECT_EQ(p->type, 'd');
    EXPECT_FALSE(PATH_ude_is_integer_datum(e, e->AskParamCount() - 1));
    EXPECT_DOUBLE_EQ(p->number, 3.0);
    EXPECT_EQ(p->toggle, 1);
  }
  EXPECT_EQ(event->AskParam(0)->type, 'i');
  EXPECT_EQ(zjhost::journal().calls_of("PATH_udepmFactory::from_params").at(0).args.at(3), "\"0.0\"");
  // Two events were changed, yet the operation's events are updated once.
  EXPECT_EQ(zjhost::journal().calls_of("OPR_update_events").size(), 1u);
  EXPECT_FALSE(UPDATE_is_object_logged(instance));
  EXPECT_EQ(zjhost::journal().calls_of("UPDATE_unlog_object").size(), 1u);
  EXPECT_FALSE(UPDATE_ask_lock_state());
}

TEST_F(Qj70, ClosedAreaEngageKindsAndTheWireEdmKind) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      {111, {"-1", "0"}}, {500, {"-1", "1"}}, {610, {"-1", "1"}}, {7, {}}};
  for (const auto& [kind, expected] : cases) {
    SCOPED_TRACE(kind);
    restart();
    Orv::PARAM* mill = op(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId);
    Orv::Cam::Ncm* set = Orv::Cam::NcmFactory::Create(pb->part());
    Orv::PARAM* engage = Orv::Cam::EngRetDataFactory::Create(pb->part());
    OM_set_pointer(set, Orv::Cam::Ncm::m_engageClosedAttId, engage);
    cam->intValue(engage, 6100, kind);
    // The six slots correspond to the move sets; the engage under test is in slot 0 and the other
    // slots stay null.
    Orv::Cam::Ncm* sets[6] = {set, nullptr, nullptr, nullptr, nullptr, nullptr};
    OPR_set_ncms(mill, sets);
    cam->intValue(mill, 300, 9).intValue(mill, 277, 2).intValue(mill, 305, 4);
    Orv::PARAM* wire = op(Orv::WEOPClassId, Orv::WEOP_dataClassId);
    wire->type_code_ = 700;
    WEOP__set_wedm_kind(wire, 2);
    convert();
    EXPECT_EQ(writes(engage, 6129), expected);
    // With 300 = 9, 277 = 2 and 305 = 4, the mill is written 3 at 279, after a first -1, while 305
    // is left as it was.
    EXPECT_EQ(writes(mill, 279), (std::vector<std::string>{"-1", "3"}));
    EXPECT_TRUE(writes(mill, 305).empty());
    EXPECT_EQ(wire->AskInt(300), 10);
  }
}

// The initial set's closed-area engage is left alone when it takes its kind from a
// supplier (state 3); with a kind of its own it is converted like the default set's.
TEST_F(Qj70, InitialClosedAreaEngageOnlyWithAKindOfItsOwn) {
  for (bool supplied : {true, false}) {
    SCOPED_TRACE(supplied);
    restart();
    Orv::PARAM* mill = op(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId);
    Orv::Cam::Ncm* set0 = Orv::Cam::NcmFactory::Create(pb->part());
    Orv::Cam::Ncm* set1 = Orv::Cam::NcmFactory::Create(pb->part());
    Orv::PARAM* engage0 = Orv::Cam::EngRetDataFactory::Create(pb->part());
    Orv::PARAM* engage1 = Orv::Cam::EngRetDataFactory::Create(pb->part());
    OM_set_pointer(set0, Orv::Cam::Ncm::m_engageClosedAttId, engage0);
    OM_set_pointer(set1, Orv::Cam::Ncm::m_engageClosedAttId, engage1);
    cam->intValue(engage0, 6100, 111);
    if (supplied)
      cam->supplier(engage1, engage0);
    else
      cam->intValue(engage1, 6100, 500);
    Orv::Cam::Ncm* sets[6] = {set0, set1, nullptr, nullptr, nullptr, nullptr};
    OPR_set_ncms(mill, sets);
    convert();
    // Checks that the conversion left the source of the kind alone; if the state had changed, the
    // write checks below would say nothing about the intended case.
    ASSERT_EQ(engage1->AskState(6100), supplied ? Orv::PARAM_STATE_SUPPLIED : Orv::PARAM_STATE_OWN);
    EXPECT_EQ(writes(engage0, 6129), (std::vector<std::string>{"-1", "0"}));
    // The supplied case expects no write even though its supplier is converted to 0. A kind of its
    // own, 500, gives 1 as in the table of the test before.
    const std::vector<std::string> expected = supplied ? std::vector<std::string>() : std::vector<std::string>{"-1", "1"};
    EXPECT_EQ(writes(engage1, 6129), expected);
  }
}

TEST_F(Qj70, AHostErrorAtEachCallPassesOnWithTheModesRestoredAndNothingLeft) {
  // One call fails per round. The part below therefore needs a chain, a flow cut with a true
  // reference tool and a hole with an integer dwell, so that the conversion has a reason to reach
  // these calls.
  const char* services[] = {"ParamMap::DoDirectMapping", "CMEM_private_create_pool", "OPR_build_operation_array",
                            "OPR_ask_previous_ipw_operation", "SETUP_ask_task_root", "CUTTER_resize",
                            "OPR_update_events", "UPDATE_lock", "SCOPR_is_fcut_using_true_ref_tool",
                            "CARR_create_array", "CARR_free_array"};
  for (const char* service : services) {
    SCOPED_TRACE(service);
    restart();
    Orv::PARAM* a = pm(1.0, 1);
    pm(2.0, 1, a);
    Orv::PARAM* fc = flow_cut(true);
    // The tool sits in the machine group and its diameter equals the 10.0 at index 1000 of the
    // operation, the same arrangement as in the resizing test.
    fc->tool_ = tool(10.0, cam->root(Orv::CAM_GROUP_MACHINE))->GetTag();
    cam->lengthValue(fc, 1000, 10.0, 0);
    Orv::PARAM* hole = op(Orv::HMOPClassId, Orv::HMOP_dataClassId);
    auto* cycle = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(pb->part(), Orv::PATH_ud_entityClassId));
    Orv::PATH_ude_param dwell;
    dwell.name = "dwell_value";
    dwell.type = 'i';
    zjhost::cam::add_event(cycle, "cycle", "Cycle", {dwell});
    cam->value(hole, 5208, tag_value(cycle->GetTag()));
    pb->build();
    cam_test::expect_error_passes(KQJ70_cam_convert, service);
  }
}

}  // namespace
