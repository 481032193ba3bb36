// The QJ4 step of CAM data on the whole part: machine kinematics and turrets, milling
// track points, event maps, the simulation time display, teach-mode machine data, and
// the step itself with its wire-EDM operations, its save-history test and its frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Strings = std::vector<std::string>;
using Orv::OM::Object;

// Flattens each journalled call of that name into one string, its arguments joined by single
// spaces, so one comparison of the result checks the number of calls, their order and their
// arguments together. An empty result means the call was not made.
Strings args_of(const char* call) {
  Strings out;
  for (const auto& c : zjhost::journal().calls_of(call)) {
    std::string line;
    for (const std::string& a : c.args) line += (line.empty() ? "" : " ") + a;
    out.push_back(line);
  }
  return out;
}
// The tag as decimal text, which is how the expected journal lines below name an object.
std::string t(const Object* o) { return std::to_string(o->GetTag()); }

// Tests here add their objects first, then call b.build(), clear the journal and run the
// conversion. Clearing after the build matters, because the journal would otherwise still hold
// calls made while the part was being set up.
struct Qj4Part : ::testing::Test {
  PartBuilder b;
  // Made in SetUp because it needs the part that b owns. As the later member it is also destroyed
  // before b.
  std::unique_ptr<CamPartBuilder> cam;
  void SetUp() override {
    b.workPart().version(41);
    cam = std::make_unique<CamPartBuilder>(b.part());
  }
  // A machine with a tool carrier and a simulation machine whose time settings and
  // kinematics holder are given (null: none).
  Orv::PARAM* machine(Orv::PARAM* carrier, Object* settings, Object* holder) {
    Orv::PARAM* m = cam->object(Orv::NCMACHINEClassId);
    if (carrier != nullptr) OM_set_pointer(m, Orv::NCMACHINE::tool_carrierAttId, carrier);
    Object* sim = OM_create_object(Orv::SIM_machineClassId);
    OM_set_pointer(m, Orv::NCMACHINE::sim_machineAttId, sim);
    if (settings != nullptr) OM_set_pointer(sim, Orv::SIM_machine::time_settingsAttId, settings);
    if (holder != nullptr) OM_set_pointer(sim, Orv::SIM_machine::kim_holderAttId, holder);
    return m;
  }
  // Links a component both ways, by its parent pointer and by an entry in the parent's children.
  // With attached false there is no SIM_kim_object for a flag, so flag_of is used only on
  // components made with attached true.
  Object* component(Object* parent, int kind, const std::string& name, bool attached) {
    Object* c = OM_create_object(Orv::SIM_kim_componentClassId);
    OM_set_int(c, Orv::SIM_kim_component::kindAttId, kind);
    OM_set_string(c, Orv::SIM_kim_component::nameAttId, name.c_str());
    if (attached) OM_set_pointer(c, Orv::SIM_kim_component::attachedAttId, OM_create_object(Orv::SIM_kim_objectClassId));
    if (parent != nullptr) {
      OM_set_pointer(c, Orv::SIM_kim_component::parentAttId, parent);
      // Appends by growing the array one place and writing at the old length: with two children
      // present n is 2, the length becomes 3 and the new pointer goes to index 2.
      const int n = OM_ask_array_length(parent, Orv::SIM_kim_component::childrenAttId);
      OM_set_array_length(parent, Orv::SIM_kim_component::childrenAttId, n + 1, nullptr, nullptr);
      Object* const one[1] = {c};
      OM_set_pointers(parent, Orv::SIM_kim_component::childrenAttId, n, 1, one);
    }
    return c;
  }
  // The root is reached in two steps, from the holder to its model and from the model to the root
  // component.
  Object* holder_with(Object* root) {
    Object* holder = OM_create_object(Orv::SIM_kim_holderClassId);
    Object* model = OM_create_object(Orv::SV_KIMClassId);
    OM_set_pointer(holder, Orv::SIM_kim_holder::modelAttId, model);
    OM_set_pointer(model, Orv::SV_KIM::rootAttId, root);
    return holder;
  }
  // The name goes to text index 2010 of the turret. The conversion is expected to carry it to 2033
  // and 2034, cut to 79 characters.
  Orv::PARAM* turret(Orv::PARAM* carrier, const std::string& name) {
    Orv::PARAM* tu = cam->object(Orv::NCMCT_turretClassId, carrier);
    cam->textValue(tu, 2010, name);
    return tu;
  }
};

// The flag is an optional attribute, so its presence is asked before it is read. A result of 0
// therefore covers both a flag that was never set and one stored as 0.
int flag_of(const Object* component) {
  const auto* attached = static_cast<const Object*>(OM_ask_pointer(component, Orv::SIM_kim_component::attachedAttId));
  return OM_is_opt_att_present(attached, Orv::SIM_kim_object::flagAttId)
             ? OM_ask_int(attached, Orv::SIM_kim_object::flagAttId)
             : 0;
}

// The tree is BASE with two branches, SLIDE carrying the axis of kind 4, and C of kind 3. Only the
// axis is named, while the flag is expected on the axis and on its ancestors SLIDE and BASE, but
// not on the side branch C.
TEST_F(Qj4Part, LinearAxesAreNamedAndTurretsGetTheirTextsCutTo79) {
  Object* root = component(nullptr, 1, "BASE", true);
  Object* slide = component(root, 2, "SLIDE", true);
  const std::string long_name(40, 'X');
  Object* axis = component(slide, 4, long_name, true);
  Object* rotary = component(root, 3, "C", true);
  Object* holder = holder_with(root);
  Orv::PARAM* carrier = cam->object(Orv::NCMCTClassId, cam->root(Orv::CAM_GROUP_MACHINE));
  Orv::PARAM* long_turret = turret(carrier, std::string(100, 'T'));
  Orv::PARAM* short_turret = turret(carrier, "FRONT");
  // This object sits under the carrier and has a text at 2010 like the turrets, but it is not of
  // the turret class. Its 2033 must stay unset, which shows that the class decides and not the
  // text.
  Orv::PARAM* pocket = cam->object(Orv::NCMCTClassId, carrier);
  cam->textValue(pocket, 2010, "POCKET");
  machine(carrier, nullptr, holder);
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_convert_machine(b.part());

  // The 40 characters of the axis name are cut to 31. The holder is expected to receive the same
  // shortened name as the axis.
  const std::string cut(31, 'X');
  EXPECT_EQ(args_of("SIM_kim_component::SetName"), (Strings{t(axis) + " \"" + cut + "\""}));
  EXPECT_EQ(args_of("SIM_kim_holder::Name"), (Strings{t(holder) + " \"" + cut + "\""}));
  EXPECT_EQ((std::vector<int>{flag_of(axis), flag_of(slide), flag_of(root), flag_of(rotary)}),
            (std::vector<int>{1, 1, 1, 0}));
  char text[CAM_ITEM_TEXT_SIZE];
  long_turret->AskText(2033, text);
  EXPECT_EQ(std::string(text), std::string(79, 'T'));
  EXPECT_EQ(PARAM_ask_text_list(long_turret, 2034), (Strings{std::string(79, 'T')}));
  EXPECT_EQ(long_turret->AskInt(2035), 1);
  EXPECT_EQ(PARAM_ask_text_list(short_turret, 2034), (Strings{"FRONT"}));
  EXPECT_EQ(pocket->AskState(2033), Orv::PARAM_STATE_NONE);
}

// The machine has its own kinematics with axis Z and the builder brings others with axis X. The
// single expected SetName is for X, so the machine's own tree must not be touched when the builder
// has one. Both roots have no attached object, so naming must work without one.
TEST_F(Qj4Part, TheMachineToolBuildersKinematicsComeFirstAndNoMachineIsNoWork) {
  Object* own_root = component(nullptr, 4, "Z", false);
  Object* builder_root = component(nullptr, 4, "X", false);
  Object* builder = OM_create_object(Orv::SV_MTBClassId);
  OM_set_pointer(builder, Orv::SV_MTB::kim_holderAttId, holder_with(builder_root));
  machine(nullptr, OM_create_object(Orv::SIM_time_settingsClassId), holder_with(own_root));
  b.build();
  zjhost::cam::set_machine_tool_builder(b.part(), builder);
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_convert_machine(b.part());
  EXPECT_EQ(args_of("SIM_kim_component::SetName"), (Strings{t(builder_root) + " \"X\""}));

  // The second half starts from a reset host and a new part of its own, with a machine group but
  // no machine in it. Both functions must then return without writing anything.
  zjhost::testing::reset();
  PartBuilder bare;
  bare.workPart().version(41);
  CamPartBuilder(bare.part()).root(Orv::CAM_GROUP_MACHINE);
  bare.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_convert_machine(bare.part());
  varnel::cam::KQJ4_cam_set_simulation_time_display(bare.part());
  EXPECT_TRUE(args_of("PARAM::SetTextList").empty());
  EXPECT_TRUE(args_of("SIM_time_settings::SetMaxTimeIncrement").empty());
  EXPECT_TRUE(args_of("SIM_kim_component::SetName").empty());
}

// The same settings object is converted twice. Without customer defaults the increment is 1 and
// the display goes by motion; with CAM_ISV_DisplayByTime set to 1 it goes by time instead. The
// value 4 is the same either way, and only one of the two display setters may be called in a run.
TEST_F(Qj4Part, TheTimeDisplayFollowsTheCustomerDefaults) {
  Object* settings = OM_create_object(Orv::SIM_time_settingsClassId);
  machine(nullptr, settings, nullptr);
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_set_simulation_time_display(b.part());
  EXPECT_EQ(args_of("SIM_time_settings::SetMaxTimeIncrement"), (Strings{t(settings) + " 1"}));
  EXPECT_EQ(args_of("SIM_time_settings::SetDisplayByMotion"), (Strings{t(settings) + " 4"}));
  EXPECT_TRUE(args_of("SIM_time_settings::SetDisplayByTime").empty());

  zjhost::set_default("CAM_ISV_MaxTimeIncrement", "0.25");
  zjhost::set_default("CAM_ISV_DisplayByTime", "1");
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_set_simulation_time_display(b.part());
  EXPECT_EQ(args_of("SIM_time_settings::SetMaxTimeIncrement"), (Strings{t(settings) + " 0.25"}));
  EXPECT_EQ(args_of("SIM_time_settings::SetDisplayByTime"), (Strings{t(settings) + " 4"}));
  EXPECT_TRUE(args_of("SIM_time_settings::SetDisplayByMotion").empty());
}

// AskTagList hands over an allocated array, so the tags are copied into the vector before SM_free
// releases it. With a count of 0 and a null pointer the copy is simply empty.
std::vector<tag_t> tags_of(const Orv::PARAM* object, int index) {
  int count = 0;
  tag_t* tags = nullptr;
  object->AskTagList(index, &count, &tags);
  std::vector<tag_t> out(tags, tags + count);
  SM_free(tags);
  return out;
}

// The old point is named three times, twice in the operation's list and once in the tool's. Only
// one new point may be made for it, and the three places must get that same tag.
TEST_F(Qj4Part, OldTrackPointsBecomeMillingTrackPointsWhereverTheyAreNamed) {
  Orv::PARAM* old_point = cam->object(Orv::TRACKPOINTClassId);
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 1);
  OM_set_real(old_point, Orv::TRACKPOINT::tmp_diameterAttId, 10.0);
  OM_set_real(old_point, Orv::TRACKPOINT::tmp_lengthAttId, 50.0);
  OM_set_real(old_point, Orv::TRACKPOINT::tmp_z_offsetAttId, 2.5);
  OM_set_int(old_point, Orv::TRACKPOINT::tmp_z_offset_usedAttId, 1);
  // The owner is stored as a tag, and the factory call is expected to receive exactly this tag as
  // its argument.
  OM_set_tag(old_point, Orv::TRACKPOINT::ownerAttId, tool->ask_tag());
  const double further[4] = {1.0, 2.0, 3.0, 4.0};
  OM_set_reals(old_point, Orv::TRACKPOINT::valuesAttId, 0, 4, further);
  Orv::OM::UserObjectName::Set(old_point->ask_tag(), "TP_1");
  // A milling track point that exists already must be left alone; further down it is checked that
  // it is not logged for deletion.
  Orv::PARAM* milling_point = cam->object(Orv::MILL_TRACKPOINTClassId);
  const tag_t other = cam->oldEntity(2);
  const tag_t old_tag = old_point->ask_tag();
  Orv::PARAM* op = cam->operation(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId, cam->root(Orv::CAM_GROUP_PROGRAM));
  // The old tag stands on both sides of a foreign one, so the check covers repeated entries, the
  // order of the list and an entry that must pass through unchanged.
  cam->value(op, 1061, {Orv::ParamKind::TagList, 0, {}, {}, {old_tag, other, old_tag}, ""});
  cam->value(tool, 1060, {Orv::ParamKind::TagList, 0, {}, {}, {old_tag}, ""});
  // This operation has no list of its own and takes 1061 from its parent op. Its state must still
  // be inherited afterwards: writing the replaced list into it would cut it off from later changes
  // in the parent.
  Orv::PARAM* inheriting = cam->operation(Orv::PMOP_cvClassId, 0, op);
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_convert_track_points(b.part());

  const auto made = args_of("Orv::MILL_TRACKPOINTFactory::object");
  ASSERT_EQ(made, (Strings{std::to_string(tool->ask_tag())}));
  const std::vector<tag_t> list = tags_of(op, 1061);
  ASSERT_EQ(list.size(), 3u);
  const tag_t new_tag = list[0];
  EXPECT_NE(new_tag, old_tag);
  EXPECT_EQ(list, (std::vector<tag_t>{new_tag, other, new_tag}));
  EXPECT_EQ(tags_of(tool, 1060), (std::vector<tag_t>{new_tag}));
  Object* point = TAG_ask_pointer_of_tag(new_tag);
  EXPECT_EQ(point->GetClassId(), Orv::MILL_TRACKPOINTClassId);
  EXPECT_EQ(args_of("MILL_TRACKPOINT::Set"),
            (Strings{std::to_string(new_tag) + " \"diameter\" 10", std::to_string(new_tag) + " \"length\" 50",
                     std::to_string(new_tag) + " \"z_offset\" 2.5", std::to_string(new_tag) + " \"z_offset_used\" 1",
                     std::to_string(new_tag) + " \"value0\" 1", std::to_string(new_tag) + " \"value1\" 2",
                     std::to_string(new_tag) + " \"value2\" 3", std::to_string(new_tag) + " \"value3\" 4"}));
  // Read back from the object itself, so the stored value is checked and not just the journalled
  // call.
  EXPECT_EQ(OM_ask_int(point, Orv::TRACKPOINT::tmp_z_offset_usedAttId), 1);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(new_tag), "TP_1");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old_tag));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(milling_point->ask_tag()));
  EXPECT_EQ(inheriting->AskState(1061), Orv::PARAM_STATE_INHERITED);
  EXPECT_EQ(zjhost::carr_live_arrays(), 0);
}

// Only the last entry is judged and at most one is removed. Two missing entries therefore leave a
// length of 1, with the first missing one still in place, and an empty list stays empty.
TEST_F(Qj4Part, EventMapsLoseALastParameterThatIsMissingOrOfAnotherClass) {
  struct Case {
    std::vector<Orv::OM::ClassId> params;  // 0: a missing entry
    int length_after;
  };
  const Case cases[] = {
      {{Orv::PATH_udepmClassId, Orv::PATH_udepmClassId}, 2},
      {{Orv::PATH_udepmClassId, 0}, 1},
      {{Orv::PATH_udepmClassId, Orv::SIM_kim_objectClassId}, 1},
      {{0, 0}, 1},
      {{}, 0},
  };
  std::vector<Orv::PARAM*> maps;
  for (const Case& c : cases) {
    Orv::PARAM* map = cam->object(Orv::PATH_udemClassId);
    std::vector<Object*> params;
    for (Orv::OM::ClassId cls : c.params) params.push_back(cls != 0 ? OM_create_object(cls) : nullptr);
    // For the case without parameters the array is left as the object was created, so no
    // zero-length write is needed.
    if (!params.empty()) {
      OM_set_array_length(map, Orv::PATH_udem::paramsAttId, static_cast<int>(params.size()), nullptr, nullptr);
      OM_set_pointers(map, Orv::PATH_udem::paramsAttId, 0, static_cast<int>(params.size()), params.data());
    }
    maps.push_back(map);
  }
  b.build();
  varnel::cam::KQJ4_cam_trim_event_map_params(b.part());
  for (std::size_t i = 0; i < maps.size(); ++i)
    EXPECT_EQ(OM_ask_array_length(maps[i], Orv::PATH_udem::paramsAttId), cases[i].length_after) << "case " << i;
}

// A teach-mode profile whose boundary and members carry old machine data.
struct TeachMode {
  Orv::PARAM* op;
  Orv::PARAM* profile;
  // The boundary holds a stock and a feedrate, stocked only a stock, evented only event records,
  // and bare nothing. The unrelated tag is an event on evented that is neither its start nor its
  // end and must survive.
  tag_t boundary, stocked, evented, bare, unrelated;
};

// Builds an operation with two members that differ in parameter 3250. Only the one with the value
// 2 is given a boundary list at 9122, and it is the profile whose records the test reads.
TeachMode teach_mode(CamPartBuilder& cam) {
  TeachMode m{};
  m.op = cam.operation(Orv::TTMOPRClassId, Orv::OPR_dataClassId, cam.root(Orv::CAM_GROUP_PROGRAM));
  Orv::PARAM* linear = cam.object(Orv::OPRClassId);
  cam.intValue(linear, 3210, 6).intValue(linear, 3250, 1);
  m.profile = cam.object(Orv::OPRClassId);
  cam.intValue(m.profile, 3210, 6).intValue(m.profile, 3250, 2);
  m.op->members_.push_back(linear->GetTag());
  m.op->members_.push_back(m.profile->GetTag());
  m.boundary = cam.oldEntity(14);
  m.stocked = cam.oldEntity(3);
  m.evented = cam.oldEntity(3);
  m.bare = cam.oldEntity(3);
  for (tag_t member : {m.stocked, m.evented, m.bare}) zjhost::cam::add_geom_list_record(m.boundary, member, 1, 0);
  cam.value(m.profile, 9122, {Orv::ParamKind::TagList, 0, {}, {}, {m.boundary}, ""});
  MGAP_write_stock(m.boundary, 0.5);
  MGAP_write_feedrate(m.boundary, 3, 250.0);
  MGAP_write_stock(m.stocked, 0.25);
  const tag_t start = cam.object(Orv::PATH_ud_entityClassId, nullptr, 1)->ask_tag();
  const tag_t end = cam.object(Orv::PATH_ud_entityClassId, nullptr, 2)->ask_tag();
  m.unrelated = cam.object(Orv::PATH_ud_entityClassId, nullptr, 3)->ask_tag();
  // The rm calls take their arguments by address, hence the local variables. The events are
  // written under one code in the order start, unrelated, end, so the record that must stay lies
  // between the two that must go.
  int code = zjhost::rm::rtc(1882), none = 0, record = 0;
  for (tag_t events : {start, m.unrelated, end}) rm208(&m.evented, &code, &none, &events, &record);
  return m;
}

// Three records are expected for four carriers: one for the boundary, one each for stocked and
// evented, and none for bare, which has no data. In the stock and feed groups the first number is
// 1 where old data was found and 0 where there was none.
TEST_F(Qj4Part, TeachModeProfilesKeepTheirMachineDataInTheNewRecords) {
  const TeachMode m = teach_mode(*cam);
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_convert_ttmopr_machine_data(m.op);

  const Strings stored = zjhost::cam::profile_machine_data(m.profile);
  ASSERT_EQ(stored.size(), 3u);
  const std::string bnd = std::to_string(m.boundary);
  EXPECT_EQ(stored[0], "bnd " + bnd + " flag 1 stock 1 0.5 0 feed 1 3 250 start 0 0 0 end 0 0 0");
  EXPECT_EQ(stored[1], "member " + bnd + " " + std::to_string(m.stocked) +
                           " flag 1 stock 1 0.25 2 feed 0 0 0 start 0 0 0 end 0 0 0");
  // Finding the text at position 0 means that the record starts with it. The values that follow in
  // the start group are not pinned here; the next check only looks for where that group ends and
  // the end group begins.
  EXPECT_EQ(stored[2].rfind("member " + bnd + " " + std::to_string(m.evented) + " flag 1 stock 0 0 0 feed 0 0 0 start 0 ",
                            0),
            0u)
      << stored[2];
  EXPECT_NE(stored[2].find(" 1 end 0 "), std::string::npos) << stored[2];
  double stock = 0.0;
  int kind = 0;
  // The old data must be gone once it is in the new records, so reading it back has to fail. A
  // copy that left it in place would be caught here.
  EXPECT_FALSE(MGAP_read_stock(m.boundary, &stock));
  EXPECT_FALSE(MGAP_read_feedrate(m.boundary, &kind, &stock));
  EXPECT_FALSE(MGAP_read_stock(m.stocked, &stock));
  // Both event records went, the higher first: the unrelated one stays.
  tag_t evented = m.evented;
  // Records close up after a deletion, so the unrelated one, written second, is now number 1.
  // Deleting number 1 first would have moved the end record from 3 to 2, and a deletion of number
  // 3 would then miss it.
  int code = zjhost::rm::rtc(1882), first = 1;
  EXPECT_EQ(rm503(&evented, &code, nullptr), 1);
  tag_t left = NULL_TAG;
  rm424(&evented, &code, &first, &left);
  EXPECT_EQ(left, m.unrelated);
  // The memory pool used during the conversion must be released, and the operation must not keep a
  // pointer to it.
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(OM_ask_pointer(m.op, Orv::TOPR::poolAttId), nullptr);
}

// The two wire operations differ only in cut type: type 2 must get wire position 1, while type 1
// must get no value. For the milling data, parameter 329 must go from 0 to 1.
TEST_F(Qj4Part, TheStepConvertsWireCutsAndMillingDataUnlessTheQj4ReleaseSavedThePart) {
  Orv::PARAM* program = cam->root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* wire = cam->operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, program);
  cam->intValue(wire, zjhost::cam::kWedmCutTypeIndex, 2);
  Orv::PARAM* other_wire = cam->operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, program);
  cam->intValue(other_wire, zjhost::cam::kWedmCutTypeIndex, 1);
  Orv::PARAM* face = cam->operation(Orv::PMOP_fcClassId, Orv::PMOP_fc_dataClassId, program);
  Orv::PARAM* face_data = varnel::cam::kqj_param_of(cam->data_of(face));
  cam->intValue(face_data, 329, 0);
  // Its 329 must change as well, so the step cannot rely on reaching the milling data through an
  // operation.
  Orv::PARAM* lone_data = cam->object(Orv::PMOP_fc_dataClassId);  // names no operation
  cam->intValue(lone_data, 329, 0);
  Object* settings = OM_create_object(Orv::SIM_time_settingsClassId);
  machine(nullptr, settings, nullptr);
  b.build();
  // Turned on beforehand, so that the check after the step would notice if mapping were left off.
  CAM_session_ask_ParamMap()->SetAllowMapping(true);
  zjhost::journal().clear();
  KQJ4_cam_convert();
  EXPECT_EQ(wire->AskInt(zjhost::cam::kWedmWirePosIndex), 1);
  EXPECT_EQ(other_wire->AskState(zjhost::cam::kWedmWirePosIndex), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(face_data->AskInt(329), 1);
  EXPECT_EQ(lone_data->AskInt(329), 1);
  EXPECT_EQ(args_of("SIM_time_settings::SetDisplayByMotion"), (Strings{t(settings) + " 4"}));
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());

  zjhost::testing::reset();
  PartBuilder saved;
  // This part has the same version 41 and a wire operation of cut type 2, which was converted
  // above. Here the last history entry is a QJ 4 save, and that alone must keep the step from
  // setting parameters.
  saved.workPart().version(41).history({"ZJ V19.0.1", "ZJ QJ 4.0.1"});
  CamPartBuilder saved_cam(saved.part());
  Orv::PARAM* saved_wire = saved_cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId,
                                               saved_cam.root(Orv::CAM_GROUP_PROGRAM));
  saved_cam.intValue(saved_wire, zjhost::cam::kWedmCutTypeIndex, 2);
  saved.build();
  zjhost::journal().clear();
  KQJ4_cam_convert();
  EXPECT_EQ(saved_wire->AskState(zjhost::cam::kWedmWirePosIndex), Orv::PARAM_STATE_NONE);
  EXPECT_TRUE(args_of("PARAM::Set").empty());
}

// A first run without faults counts the host calls that the step makes. Each counted call other
// than SM_free is then made to fail in a fresh part, and the clean-up is checked after every
// failure.
TEST_F(Qj4Part, AHostErrorAtAnyCallLeavesTheModesRestoredAndNoStorageBehind) {
  TeachMode m{};
  // Sets up the part anew for each round, since the reset before it drops the host state. It
  // replaces b before cam, because cam is built on the part of b, and refreshes m so that the last
  // check reads the operation of the current round.
  auto build = [this, &m] {
    b = PartBuilder();
    b.workPart().version(41);
    cam = std::make_unique<CamPartBuilder>(b.part());
    m = teach_mode(*cam);
    // Kind 4 with an attached object makes the step both name the axis and set a flag, so that
    // faults can be raised in either call.
    Object* root = component(nullptr, 4, "X", true);
    Orv::PARAM* carrier = cam->object(Orv::NCMCTClassId, cam->root(Orv::CAM_GROUP_MACHINE));
    turret(carrier, "FRONT");
    machine(carrier, OM_create_object(Orv::SIM_time_settingsClassId), holder_with(root));
    Orv::PARAM* point = cam->object(Orv::TRACKPOINTClassId);
    Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 4);
    cam->value(tool, 1060, {Orv::ParamKind::TagList, 0, {}, {}, {point->ask_tag()}, ""});
    Orv::PARAM* wire = cam->operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, cam->root(Orv::CAM_GROUP_PROGRAM));
    cam->intValue(wire, zjhost::cam::kWedmCutTypeIndex, 2);
    cam->object(Orv::PATH_udemClassId);
    b.build();
  };
  build();
  zjhost::faults().count_calls(true);
  KQJ4_cam_convert();
  auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  // These two calls lie deep in the kinematics and teach-mode work. Were they missing from the
  // counts, the loop below would pass without having tried those paths.
  ASSERT_GT(counts.count("SIM_kim_object::SetFlag"), 0u);
  ASSERT_GT(counts.count("TTMOPR_profile::SetMemberMachineData"), 0u);
  counts.erase("SM_free");
  for (const auto& [call, n] : counts) {
    // Fails the first and the last occurrence: with 5 counted calls these are number 1 and number
    // 5. A call made just once is tried twice in the same way.
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build();
      // Taken after the build, so arrays that the setup itself left alive are not blamed on the
      // step.
      const int arrays = zjhost::carr_live_arrays();
      zjhost::faults().raise(call, 5150, nth);
      const int code = zjhost::testing::error_code([] { KQJ4_cam_convert(); });
      // The fault must be cleared before the checks, because they call host functions themselves
      // and could otherwise run into it.
      zjhost::faults().clear();
      // For the calls that release storage the resulting code is left open. The checks below still
      // apply to them, so modes, pools and arrays must be in order even when a release reports an
      // error.
      if (call.rfind("CMEM_private_delete", 0) != 0 && call != "CARR_free_array") {
        EXPECT_EQ(code, 5150);
      }
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      EXPECT_EQ(zjhost::carr_live_arrays(), arrays);
      EXPECT_EQ(OM_ask_pointer(m.op, Orv::TOPR::poolAttId), nullptr);
    }
  }
}

}  // namespace
