// CAM stand-in services of the QJ4 step: the machine with its turrets, kinematics and
// simulation time settings, track points, event maps, the wire position of wire-EDM
// operations and the machine data of teach-mode profiles.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "cam_objects/cam_objects_classes.h"
#include "zjhost/cam_objects.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace Orv {
using cam_classes::cam_class;
using cam_classes::tag_array_attribute;

// Models a machine as linked objects and offers functions that follow the links, from machine to
// simulation machine, kinematics holder, model and root component. The link queries share
// ask_pointer, which checks the class of what it finds, while most setters write one attribute
// after their entry call. Builders, text lists and teach-mode machine data live in Qj4State
// instead, which the reset hook replaces, and the machine data are also saved with a part and
// loaded from it. The rest reads event records and builds rings of boundary members.
OM::ClassId NCMACHINEClassId = cam_class("Orv::NCMACHINE", "Orv::PARAM", 122, 0);
OM::ClassId NCMCT_turretClassId = cam_class("Orv::NCMCT_turret", "Orv::NCMCT", 105, 60);
OM::ClassId TRACKPOINTClassId = cam_class("Orv::TRACKPOINT", "Orv::PARAM", 178, 0);
OM::ClassId MILL_TRACKPOINTClassId = cam_class("Orv::MILL_TRACKPOINT", "Orv::TRACKPOINT", 178, 1);
OM::ClassId PATH_udemClassId = cam_class("Orv::PATH_udem", "Orv::PARAM", 103, 0);
OM::ClassId PATH_udepmClassId = cam_class("Orv::PATH_udepm", "Orv::OM::TaggedObject");
OM::ClassId SV_MTBClassId = cam_class("Orv::SV_MTB", "Orv::OM::TaggedObject");
OM::ClassId SIM_machineClassId = cam_class("Orv::SIM_machine", "Orv::OM::TaggedObject");
OM::ClassId SIM_time_settingsClassId = cam_class("Orv::SIM_time_settings", "Orv::OM::TaggedObject");
OM::ClassId SIM_kim_holderClassId = cam_class("Orv::SIM_kim_holder", "Orv::OM::TaggedObject");
OM::ClassId SV_KIMClassId = cam_class("Orv::SV_KIM", "Orv::OM::TaggedObject");
OM::ClassId SIM_kim_componentClassId = cam_class("Orv::SIM_kim_component", "Orv::OM::TaggedObject");
OM::ClassId SIM_kim_objectClassId = cam_class("Orv::SIM_kim_object", "Orv::OM::TaggedObject");

ZJ_CAM_ATT(NCMACHINE, tool_carrier)
ZJ_CAM_ATT(NCMACHINE, sim_machine)
ZJ_CAM_ATT(SV_MTB, kim_holder)
ZJ_CAM_ATT(SIM_machine, kim_holder)
ZJ_CAM_ATT(SIM_machine, time_settings)
ZJ_CAM_ATT(SIM_time_settings, max_time_incr)
ZJ_CAM_ATT(SIM_time_settings, display_by_time)
ZJ_CAM_ATT(SIM_time_settings, display_by_motion)
ZJ_CAM_ATT(SIM_kim_holder, model)
ZJ_CAM_ATT(SIM_kim_holder, names)
ZJ_CAM_ATT(SV_KIM, root)
ZJ_CAM_ATT(SIM_kim_component, kind)
ZJ_CAM_ATT(SIM_kim_component, name)
ZJ_CAM_ATT(SIM_kim_component, parent)
ZJ_CAM_ATT(SIM_kim_component, attached)
ZJ_CAM_ATT(SIM_kim_object, flag)
ZJ_CAM_ATT(TRACKPOINT, tmp_diameter)
ZJ_CAM_ATT(TRACKPOINT, tmp_length)
ZJ_CAM_ATT(TRACKPOINT, tmp_z_offset)
ZJ_CAM_ATT(TRACKPOINT, tmp_z_offset_used)
ZJ_CAM_ATT(TRACKPOINT, owner)
ZJ_CAM_ATT(TOPR, pool)
OM::AttributeId SIM_kim_component::childrenAttId = tag_array_attribute("Orv::SIM_kim_component", "children");
OM::AttributeId PATH_udem::paramsAttId = tag_array_attribute("Orv::PATH_udem", "params");
// The lambda runs at once during static initialisation, so the attribute is declared as a list of
// reals before its id can be used by the value functions below.
OM::AttributeId TRACKPOINT::valuesAttId = [] {
  OM::AttributeId id = zjhost::attribute_id("Orv::TRACKPOINT", "values", true);
  zjhost::declare_attribute_kind<std::vector<double>>(id);
  return id;
}();

// The owner only goes to the entry call. The point is created in the work part and its owner
// attribute is not written here.
OM::Object* MILL_TRACKPOINTFactory::object(tag_t owner) {
  if (zjhost::enter_j("Orv::MILL_TRACKPOINTFactory::object", owner)) return nullptr;
  tag_t part = zjhost::work_part();
  return zjhost::cam::create_object(part, MILL_TRACKPOINTClassId, -1);
}

}  // namespace Orv

namespace {

using Orv::OM::Object;

// One call of a teach-mode profile's setters: whether of a member, the boundary, the
// member (0 for the boundary's own record) and the record (zeroed when given none).
struct ProfileMachineData {
  // Decides between the two forms on its own. The text and the saved data test this flag and not
  // the member tag.
  bool of_member;
  tag_t boundary;
  tag_t member;
  // Held by value, so the caller may change or discard its own record after the call. The events
  // inside are still tags of other objects.
  GM_APP_machine_data_s record;
};

struct Qj4State {
  // Holds the builder's tag and not its pointer, so each lookup goes through
  // TAG_ask_pointer_of_tag.
  std::map<tag_t, tag_t> builders;                                    // part -> builder
  // The key is the object's tag with the parameter index, so one object can hold a text list per
  // index.
  std::map<std::pair<tag_t, int>, std::vector<std::string>> texts;     // text lists
  std::map<tag_t, std::vector<ProfileMachineData>> profile_data;      // by profile, in order set
};
Qj4State& state() {
  static Qj4State s;
  return s;
}
[[maybe_unused]] const bool kQj4MachineReset =
    (zjhost::register_reset_hook("cam objects qj4 machine", [] { state() = Qj4State{}; }), true);

tag_t tag_of(const Object* object) { return object != nullptr ? object->GetTag() : NULL_TAG; }

// A pointer attribute that names an object of the class (null otherwise).
Object* pointer_of(const Object* object, const Orv::OM::AttributeId& att, Orv::OM::ClassId cls) {
  // Presence is tested before the read because the attribute is optional.
  if (object == nullptr || !OM_is_opt_att_present(object, att)) return nullptr;
  // The attribute holds an untyped pointer, so this cast is right only if an Object* was stored.
  // The class test on the next line then relies on it.
  auto* target = static_cast<Object*>(OM_ask_pointer(object, att));
  return target != nullptr && Orv::OM::IsSubClass(target->GetClassId(), cls) ? target : nullptr;
}

// Shared path of the link queries. The public name goes to the entry call, and null stands for an
// early return, a null object, an unset link and a target of another class alike.
Object* ask_pointer(const char* fn, const Object* object, const Orv::OM::AttributeId& att, Orv::OM::ClassId cls) {
  if (zjhost::enter(fn, tag_of(object))) return nullptr;
  return pointer_of(object, att, cls);
}

// "bnd <boundary>" or "member <boundary> <member>", then the record's values.
std::string data_text(const ProfileMachineData& d) {
  const GM_APP_machine_data_s& r = d.record;
  char text[256];
  // The stock is written as present, value, kind but the feed as present, kind, value. A zeroed
  // record for boundary 12 reads "bnd 12 flag 0 stock 0 0 0 feed 0 0 0 start 0 0 0 end 0 0 0". %g
  // keeps six significant digits, so reals that differ only beyond those give the same text.
  std::snprintf(text, sizeof text, "flag %d stock %d %g %d feed %d %d %g start %d %u %d end %d %u %d", r.flag,
                r.stock_present, r.stock, r.stock_kind, r.feed_present, r.feed_kind, r.feed, r.start_count,
                r.start_events, r.start_record, r.end_count, r.end_events, r.end_record);
  return (d.of_member ? "member " + std::to_string(d.boundary) + " " + std::to_string(d.member)
                      : "bnd " + std::to_string(d.boundary)) +
         " " + text;
}

using zjhost::saved::Codec;
using zjhost::saved::json;

// A saved part holds what the setters gave a teach-mode profile, per call: the
// boundary, the member (a member's record), the flag, [present, value, kind] of the
// stock, [present, kind, value] of the feed rate and [count, events, record] of the
// start and end events.
[[maybe_unused]] const bool kMachineDataSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_machine_data",
     [](tag_t t, const Codec& c) -> json {
       auto it = state().profile_data.find(t);
       // A profile that was given no machine data yields a null value instead of an empty list.
       if (it == state().profile_data.end()) return nullptr;
       json list = json::array();
       for (const ProfileMachineData& d : it->second) {
         const GM_APP_machine_data_s& r = d.record;
         json j;
         // Tags go through the codec in both directions: link on saving and tag on loading. The
         // event tags of start and end are treated in the same way.
         j["boundary"] = c.link(d.boundary);
         // The presence of this key is what marks a member's record. The loader sets of_member
         // from it, so it has to be written for a member and left out for a boundary.
         if (d.of_member) j["member"] = c.link(d.member);
         j["flag"] = r.flag;
         // These small arrays are read back by position, so their order has to match the loader's
         // indexes.
         j["stock"] = json::array({r.stock_present, r.stock, r.stock_kind});
         j["feed"] = json::array({r.feed_present, r.feed_kind, r.feed});
         j["start"] = json::array({r.start_count, c.link(r.start_events), r.start_record});
         j["end"] = json::array({r.end_count, c.link(r.end_events), r.end_record});
         list.push_back(std::move(j));
       }
       return list;
     },
     [](tag_t t, const json& v, const Codec& c) {
       using namespace zjhost::saved;  // NOLINT
       // Machine data are accepted only for an object that is an Orv::PARAM.
       if (dynamic_cast<const Orv::PARAM*>(zjhost::object_of_tag(t)) == nullptr)
         throw BadValue("belongs to a CAM object");
       // Filled aside and stored at the end, so a BadValue thrown halfway leaves the profile's
       // present data as they were.
       std::vector<ProfileMachineData> list;
       for (const json& d : as_list(v, 0, "machine data")) {
         as_object(d, {"boundary", "member", "flag", "stock", "feed", "start", "end"}, "machine data");
         // Fetches a required field, and a missing one throws a BadValue that names it. The
         // returned reference points into d, which outlives its uses in this pass of the loop.
         auto need = [&d](const char* name) -> const json& {
           if (!d.contains(name)) throw BadValue(std::string("machine data need \"") + name + "\"");
           return d.at(name);
         };
         // Initialised by position, so a change in the order of the struct's fields has to be made
         // here and in the two profile setters too.
         ProfileMachineData data{d.contains("member"), c.tag(need("boundary")), NULL_TAG, GM_APP_machine_data_s{}};
         if (data.of_member) data.member = c.tag(d.at("member"));
         GM_APP_machine_data_s& r = data.record;
         r.flag = as_int(need("flag"), "flag");
         const json& stock = as_list(need("stock"), 3, "stock [present, value, kind]");
         r.stock_present = as_int(stock[0], "stock present");
         r.stock = as_real(stock[1], "stock value");
         r.stock_kind = as_int(stock[2], "stock kind");
         const json& feed = as_list(need("feed"), 3, "feed [present, kind, value]");
         r.feed_present = as_int(feed[0], "feed present");
         r.feed_kind = as_int(feed[1], "feed kind");
         r.feed = as_real(feed[2], "feed value");
         const json& start = as_list(need("start"), 3, "start [count, events, record]");
         r.start_count = as_int(start[0], "start count");
         r.start_events = c.tag(start[1]);
         r.start_record = as_int(start[2], "start record");
         const json& end = as_list(need("end"), 3, "end [count, events, record]");
         r.end_count = as_int(end[0], "end count");
         r.end_events = c.tag(end[1]);
         r.end_record = as_int(end[2], "end record");
         list.push_back(data);
       }
       // Replaces the profile's whole list. An empty one makes no entry, which agrees with the
       // saver giving null when there is none.
       if (!list.empty()) state().profile_data[t] = std::move(list);
     }});

}  // namespace

SIM_kim_visitor::~SIM_kim_visitor() = default;

Object* SV_MTB_find_in_part(tag_t part) {
  if (zjhost::enter("SV_MTB_find_in_part", part)) return nullptr;
  auto it = state().builders.find(part);
  // An entry can hold NULL_TAG, when the builder was set to null, and this reads the same as a
  // part without an entry.
  return it != state().builders.end() ? it->second != NULL_TAG ? TAG_ask_pointer_of_tag(it->second) : nullptr
                                      : nullptr;
}
Object* SV_MTB_ask_kim_holder(const Object* builder) {
  return ask_pointer("SV_MTB_ask_kim_holder", builder, Orv::SV_MTB::kim_holderAttId, Orv::SIM_kim_holderClassId);
}
// The link is first checked against PARAMClassId by class id. The cast then gives the typed
// pointer, and passes a null on as null.
Orv::PARAM* NCMACHINE_ask_tool_carrier(const Object* machine) {
  return dynamic_cast<Orv::PARAM*>(
      ask_pointer("NCMACHINE_ask_tool_carrier", machine, Orv::NCMACHINE::tool_carrierAttId, Orv::PARAMClassId));
}
Object* NCMACHINE_ask_sim_machine(const Object* machine) {
  return ask_pointer("NCMACHINE_ask_sim_machine", machine, Orv::NCMACHINE::sim_machineAttId,
                     Orv::SIM_machineClassId);
}
Object* SIM_machine_ask_kim_holder(const Object* sim_machine) {
  return ask_pointer("SIM_machine_ask_kim_holder", sim_machine, Orv::SIM_machine::kim_holderAttId,
                     Orv::SIM_kim_holderClassId);
}
Object* SIM_machine_ask_time_settings(const Object* sim_machine) {
  return ask_pointer("SIM_machine_ask_time_settings", sim_machine, Orv::SIM_machine::time_settingsAttId,
                     Orv::SIM_time_settingsClassId);
}
Object* SIM_kim_holder_ask_model(const Object* holder) {
  return ask_pointer("SIM_kim_holder_ask_model", holder, Orv::SIM_kim_holder::modelAttId, Orv::SV_KIMClassId);
}
// Adds a name to those the holder already has. They are kept in one string, each ended by a
// newline, so the names A and B are stored as "A\nB\n".
void SIM_kim_holder_name(Object* holder, const char* name) {
  if (zjhost::enter_j("SIM_kim_holder::Name", tag_of(holder), name != nullptr ? name : "")) return;
  if (holder == nullptr) return;
  // OM_set_string below writes the whole text, so the earlier names have to be read first. A
  // holder without the attribute starts from an empty text.
  std::string names = OM_is_opt_att_present(holder, Orv::SIM_kim_holder::namesAttId)
                          ? OM_ask_string(holder, Orv::SIM_kim_holder::namesAttId)
                          : "";
  names += name != nullptr ? name : "";
  names += '\n';
  OM_set_string(holder, Orv::SIM_kim_holder::namesAttId, names.c_str());
}
Object* SIM_KIM_ask_machine_root_component(const Object* model) {
  return ask_pointer("SIM_KIM_ask_machine_root_component", model, Orv::SV_KIM::rootAttId,
                     Orv::SIM_kim_componentClassId);
}

// Visits the components depth first, parent before children, with a stack of its own in place of
// recursion. For a root R with children A and B, where A has a child C, the order is R, A, C, B. A
// visitor that returns true ends the whole walk, not just the branch.
void SIM_kim_component_accept(Object* root, SIM_kim_visitor* visitor) {
  if (zjhost::enter("SIM_kim_component_accept", tag_of(root))) return;
  if (visitor == nullptr) return;
  std::set<const Object*> seen;
  std::vector<Object*> pending{root};
  while (!pending.empty()) {
    Object* c = pending.back();
    pending.pop_back();
    // Handles a null root or child, and skips an object that is no component together with all
    // that is below it. The set of seen components keeps a shared child from being visited twice
    // and a cycle from running forever.
    if (c == nullptr || !Orv::OM::IsSubClass(c->GetClassId(), Orv::SIM_kim_componentClassId) || !seen.insert(c).second)
      continue;
    if (visitor->Visit(c)) return;
    // The children are read after the visit, so the walk follows the list as the visitor leaves
    // it.
    const int n = OM_ask_array_length(c, Orv::SIM_kim_component::childrenAttId);
    std::vector<Object*> children(static_cast<std::size_t>(n));
    if (n > 0) OM_ask_pointers(c, Orv::SIM_kim_component::childrenAttId, 0, n, children.data());
    // Pushed in reverse because the stack gives back the last one first, which makes the first
    // child the next to be visited.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

bool SIM_kim_component_is_kind(const Object* component, int kind) {
  if (zjhost::enter("SIM_kim_component_is_kind", tag_of(component), kind)) return false;
  // A component without the attribute matches no kind, not even 0.
  return component != nullptr && OM_is_opt_att_present(component, Orv::SIM_kim_component::kindAttId) &&
         OM_ask_int(component, Orv::SIM_kim_component::kindAttId) == kind;
}
void SIM_kim_component_ask_name(const Object* component, char* name, int size) {
  if (name == nullptr || size <= 0) return;
  // Cleared before the entry call, so the buffer is a valid string on each later return.
  name[0] = '\0';
  if (zjhost::enter("SIM_kim_component_ask_name", tag_of(component))) return;
  if (component == nullptr || !OM_is_opt_att_present(component, Orv::SIM_kim_component::nameAttId)) return;
  // Cuts a name that does not fit and still ends it: with size 4, "turret" becomes "tur".
  std::snprintf(name, static_cast<std::size_t>(size), "%s", OM_ask_string(component, Orv::SIM_kim_component::nameAttId));
}
void SIM_kim_component_set_name(Object* component, const char* name) {
  if (zjhost::enter_j("SIM_kim_component::SetName", tag_of(component), name != nullptr ? name : "")) return;
  // A null name is stored as an empty one, which the query returns just as it does a name that was
  // never set.
  if (component != nullptr) OM_set_string(component, Orv::SIM_kim_component::nameAttId, name != nullptr ? name : "");
}
Object* SIM_kim_component_ask_parent(const Object* component) {
  return ask_pointer("SIM_kim_component_ask_parent", component, Orv::SIM_kim_component::parentAttId,
                     Orv::SIM_kim_componentClassId);
}
Object* SIM_kim_component_ask_attached(const Object* component) {
  return ask_pointer("SIM_kim_component_ask_attached", component, Orv::SIM_kim_component::attachedAttId,
                     Orv::SIM_kim_objectClassId);
}
void SIM_kim_object_set_flag(Object* object, int flag) {
  if (zjhost::enter_j("SIM_kim_object::SetFlag", tag_of(object), flag)) return;
  if (object != nullptr) OM_set_int(object, Orv::SIM_kim_object::flagAttId, flag);
}

void SIM_time_settings_set_max_time_incr(Object* settings, double increment) {
  if (zjhost::enter_j("SIM_time_settings::SetMaxTimeIncrement", tag_of(settings), increment)) return;
  if (settings != nullptr) OM_set_real(settings, Orv::SIM_time_settings::max_time_incrAttId, increment);
}
// Independent of display_by_motion: setting either one does not clear the other.
void SIM_time_settings_set_display_by_time(Object* settings, int value) {
  if (zjhost::enter_j("SIM_time_settings::SetDisplayByTime", tag_of(settings), value)) return;
  if (settings != nullptr) OM_set_int(settings, Orv::SIM_time_settings::display_by_timeAttId, value);
}
void SIM_time_settings_set_display_by_motion(Object* settings, int value) {
  if (zjhost::enter_j("SIM_time_settings::SetDisplayByMotion", tag_of(settings), value)) return;
  if (settings != nullptr) OM_set_int(settings, Orv::SIM_time_settings::display_by_motionAttId, value);
}

void PARAM_set_text_list(Orv::PARAM* object, int index, int count, const char* const* texts) {
  std::vector<std::string> list;
  // A null text becomes an empty one, so that the texts after it keep their positions. A null
  // array gives an empty list.
  for (int i = 0; i < count && texts != nullptr; ++i) list.emplace_back(texts[i] != nullptr ? texts[i] : "");
  std::string shown;
  // The joined text serves only the entry call, so the list a, b, c is shown as "a,b,c". The texts
  // themselves are stored apart, and a comma inside one does no harm there.
  for (const std::string& t : list) shown += (shown.empty() ? "" : ",") + t;
  if (zjhost::enter_j("PARAM::SetTextList", tag_of(object), index, shown)) return;
  // Replaces the earlier list at this index. The list is moved, which is possible because the
  // joined text was made beforehand.
  if (object != nullptr) state().texts[{object->GetTag(), index}] = std::move(list);
}
// Makes no entry call. A null object looks up NULL_TAG, for which the setter stores nothing, and
// so gives an empty list.
std::vector<std::string> PARAM_ask_text_list(const Orv::PARAM* object, int index) {
  auto it = state().texts.find({tag_of(object), index});
  return it != state().texts.end() ? it->second : std::vector<std::string>{};
}

tag_t TRACKPOINT_ask_owner(const Object* point) {
  if (zjhost::enter("TRACKPOINT_ask_owner", tag_of(point))) return NULL_TAG;
  return point != nullptr && OM_is_opt_att_present(point, Orv::TRACKPOINT::ownerAttId)
             ? OM_ask_tag(point, Orv::TRACKPOINT::ownerAttId)
             : NULL_TAG;
}
double TRACKPOINT_ask_value(const Object* point, int n) {
  if (zjhost::enter("TRACKPOINT_ask_value", tag_of(point), n)) return 0.0;
  // The bound is the point's actual list length, so a point whose values were never set gives 0.0
  // for each n.
  if (point == nullptr || n < 0 || n >= OM_ask_array_length(point, Orv::TRACKPOINT::valuesAttId)) return 0.0;
  double v = 0.0;
  OM_ask_reals(point, Orv::TRACKPOINT::valuesAttId, n, 1, &v);
  return v;
}
namespace {
// Shared path of the four named setters, which all enter as MILL_TRACKPOINT::Set and differ in the
// what text. With as_int the value is cut to a whole number and stored as an integer, otherwise as
// a real.
void set_point(Object* point, const char* what, const Orv::OM::AttributeId& att, double value, bool as_int) {
  if (zjhost::enter_j("MILL_TRACKPOINT::Set", tag_of(point), what, value)) return;
  if (point == nullptr) return;
  if (as_int)
    OM_set_int(point, att, static_cast<int>(value));
  else
    OM_set_real(point, att, value);
}
}  // namespace
void MILL_TRACKPOINT_set_diameter(Object* point, double value) {
  set_point(point, "diameter", Orv::TRACKPOINT::tmp_diameterAttId, value, false);
}
void MILL_TRACKPOINT_set_length(Object* point, double value) {
  set_point(point, "length", Orv::TRACKPOINT::tmp_lengthAttId, value, false);
}
void MILL_TRACKPOINT_set_z_offset(Object* point, double value) {
  set_point(point, "z_offset", Orv::TRACKPOINT::tmp_z_offsetAttId, value, false);
}
void MILL_TRACKPOINT_set_z_offset_used(Object* point, int value) {
  // The integer passes through a double and back, which a 32-bit int survives exactly.
  set_point(point, "z_offset_used", Orv::TRACKPOINT::tmp_z_offset_usedAttId, value, true);
}
void MILL_TRACKPOINT_set_value(Object* point, int n, double value) {
  const std::string what = "value" + std::to_string(n);
  if (zjhost::enter_j("MILL_TRACKPOINT::Set", tag_of(point), what, value)) return;
  // Checked after the entry call, so a call with n outside 0 to 3 is still entered but writes
  // nothing.
  if (point == nullptr || n < 0 || n > 3) return;
  // The first value set creates all four, so that a single one can be written at any place: n 2
  // with 5.0 on a new point gives 0, 0, 5, 0. Later calls find four and change only their own.
  if (OM_ask_array_length(point, Orv::TRACKPOINT::valuesAttId) < 4) {
    const double zeros[4] = {0.0, 0.0, 0.0, 0.0};
    OM_set_reals(point, Orv::TRACKPOINT::valuesAttId, 0, 4, zeros);
  }
  OM_set_reals(point, Orv::TRACKPOINT::valuesAttId, n, 1, &value);
}

int WEOP__ask_cut_type(const Orv::PARAM* operation) {
  if (auto st = zjhost::enter("WEOP__ask_cut_type", tag_of(operation))) return *st;
  return operation != nullptr ? operation->AskInt(zjhost::cam::kWedmCutTypeIndex) : 0;
}
void WEOP__set_wire_pos(Orv::PARAM* operation, int position) {
  if (zjhost::enter("WEOP__set_wire_pos", tag_of(operation), position)) return;
  // Nothing is written for a null operation, and the position is stored without a range check.
  if (operation != nullptr) operation->SetInt(zjhost::cam::kWedmWirePosIndex, position);
}

// Clears the record and sets its flag before the entry call, whose result is not used, so the
// caller gets a usable record in any case. A null record returns without an entry call.
void GM_APP_init_machine_data(GM_APP_machine_data_s* record, int flag) {
  if (record == nullptr) return;
  *record = GM_APP_machine_data_s{};
  record->flag = flag;
  zjhost::enter("GM_APP_init_machine_data", flag);
}
void TTMOPR_profile_set_bnd_machine_data(Orv::PARAM* profile, tag_t boundary, const GM_APP_machine_data_s* record) {
  // A null record stands for a zeroed one. The data are built ahead of the entry call because
  // their text is one of its arguments.
  const ProfileMachineData data{false, boundary, NULL_TAG, record != nullptr ? *record : GM_APP_machine_data_s{}};
  if (zjhost::enter_j("TTMOPR_profile::SetBndMachineData", tag_of(profile), data_text(data))) return;
  // Appended and not merged: setting the same boundary twice leaves two entries, in the order of
  // the calls.
  if (profile != nullptr) state().profile_data[profile->GetTag()].push_back(data);
}
void TTMOPR_profile_set_member_machine_data(Orv::PARAM* profile, tag_t boundary, tag_t member,
                                            const GM_APP_machine_data_s* record) {
  // Differs from the boundary form only in the flag and the member tag. Both go into the same
  // list, so their relative order is kept.
  const ProfileMachineData data{true, boundary, member, record != nullptr ? *record : GM_APP_machine_data_s{}};
  if (zjhost::enter_j("TTMOPR_profile::SetMemberMachineData", tag_of(profile), data_text(data))) return;
  if (profile != nullptr) state().profile_data[profile->GetTag()].push_back(data);
}

// Finds the events entity that a record of the given entity refers to, and returns it only if it
// is of the wanted kind. The count, which may be null, is cleared first, so it is 0 whenever
// NULL_TAG is returned.
tag_t PATH_ud_inpath_read(tag_t entity, int record, int kind, int* count) {
  if (count != nullptr) *count = 0;
  if (zjhost::enter("PATH_ud_inpath_read", entity, record, kind)) return NULL_TAG;
  if (!RM_is_rm_entity(entity)) return NULL_TAG;
  int code = zjhost::rm::rtc(1882);
  // Records count from 1, so with three of them 1 to 3 are valid, and an entity with none refuses
  // each number.
  if (record < 1 || record > rm503(&entity, &code, nullptr)) return NULL_TAG;
  tag_t events = NULL_TAG;
  rm424(&entity, &code, &record, &events);
  // The tag read may be empty or name something else, so it is checked to be an entity before its
  // type and subtype are asked.
  if (events == NULL_TAG || !RM_is_rm_entity(events) || RM_ask_entity_type(events) != 116 ||
      RM_ask_entity_subtype(events) != kind)
    return NULL_TAG;
  int event_code = zjhost::rm::rtc(1508);
  // Counts the records of the events entity itself, under a code other than the one used above.
  if (count != nullptr) *count = rm503(&events, &event_code, nullptr);
  return events;
}

void RING_recycle(RING_list_s* ring) {
  if (zjhost::enter("RING_recycle")) return;
  if (ring == nullptr) return;
  // Only the links and the count are reset. The nodes are neither walked nor freed, and the ring
  // keeps its kind and pool.
  ring->head = ring->tail = nullptr;
  ring->count = 0;
}
// Gives the ring of members below one node. For part geometry this is the ring that the boundary
// already holds, so changes to it reach the boundary. For other rings a new one is built from the
// boundary's records on each call.
RING_list_s* RING_ask_node_subring(const RING_list_s* ring, const RING_node_s* node) {
  if (zjhost::enter("RING_ask_node_subring")) return nullptr;
  // The ring's kind decides what the node's element points to, a BND_boundary_s or a tag, so it
  // has to be tested before either cast.
  if (ring == nullptr || node == nullptr || node->element == nullptr) return nullptr;
  // A boundary of the boundary work's part geometry carries its member ring.
  if (ring->kind == kBndPartGeometryRing) return static_cast<const BND_boundary_s*>(node->element)->members;
  tag_t boundary = *static_cast<const tag_t*>(node->element);
  // Taken from the parent ring's pool, as are the member slots below, so the new ring belongs with
  // its parent.
  RING_list_s* sub = zjhost::detail::ring_in_pool(0, ring->pool);
  // A tag that is no entity gives an empty ring and not null.
  if (sub == nullptr || !RM_is_rm_entity(boundary)) return sub;
  const int n = OPER_ask_count_geom_list_recs(boundary);
  // The records are numbered from 1, so the last one is n itself.
  for (int i = 1; i <= n; ++i) {
    int flag = 0, kind = 0;
    tag_t member = NULL_TAG;
    OPER_read_geom_list_record(boundary, i, &flag, &kind, &member);
    // The ring holds pointers to its elements, so each member needs a slot of its own. The local
    // variable is gone after each pass.
    auto* slot = zjhost::detail::take_in_pool<tag_t>(ring->pool, 1, "a boundary's member");
    *slot = member;
    // Inserting at the current tail keeps the members in the order of the records.
    zjhost::detail::ring_insert(sub, sub->tail, slot);
  }
  return sub;
}

// A null builder is stored as NULL_TAG, which SV_MTB_find_in_part then treats as none. A later
// call for the part replaces the earlier builder.
void zjhost::cam::set_machine_tool_builder(tag_t part, Object* builder) { state().builders[part] = tag_of(builder); }
// Gives one text per setter call, in the order of the calls and in the same form as the setters
// pass to their entry calls. A null or unknown profile gives an empty list.
std::vector<std::string> zjhost::cam::profile_machine_data(const Orv::PARAM* profile) {
  std::vector<std::string> texts;
  auto it = state().profile_data.find(tag_of(profile));
  if (it != state().profile_data.end())
    for (const ProfileMachineData& d : it->second) texts.push_back(data_text(d));
  return texts;
}
