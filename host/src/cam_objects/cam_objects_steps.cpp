// CAM objects of the host stand-in: what the V17 to V19 release steps ask of tools,
// turning groups, the machine-tool tree, feed values and user-defined event entities.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "cam_records/cam_internal.h"
#include "rm/rm_internal.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/saved_state.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT

namespace {
// Gives null for a tag without an object and for an object that is not a PARAM, so callers need a
// single null check.
Orv::PARAM* param_at(tag_t tag) { return dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(tag)); }

constexpr int kGroupKinds = 4;  // program, method, geometry, machine
}  // namespace

namespace Orv {

// The count is the fixed number of group kinds, not the number of parents the tool has.
// AskParentAt passes its position on as the kind, so a caller walks positions 0 to 3 and must
// expect null for a kind with no group. What enter returns is ignored in these three queries.
int CUTTER::AskParentCount() const {
  zjhost::enter("CUTTER::AskParentCount", tag_);
  return kGroupKinds;
}
PARAM* CUTTER::AskParentAt(int position) const {
  zjhost::enter("CUTTER::AskParentAt", tag_, position);
  return AskGroupOfKind(position);
}
int CUTTER::AskMemberCount() const {
  zjhost::enter("CUTTER::AskMemberCount", tag_);
  return static_cast<int>(members_.size());
}

int CPARAM_feed_value::AskDisplayCode() const {
  if (auto st = zjhost::enter("CPARAM_feed_value::AskDisplayCode", tag_)) return *st;
  return display_code_;
}

// Null comes back for a null feed or when no object could be created. The value map and display
// code are assigned directly, and the value, unit and third item go through their own accessors.
CPARAM_feed_value* CPARAM_feed_valueFactory::dup(const CPARAM_feed_value* feed) {
  if (zjhost::enter_j("Orv::CPARAM_feed_valueFactory::dup", feed != nullptr ? feed->GetTag() : NULL_TAG)) return nullptr;
  if (feed == nullptr) return nullptr;
  auto* copy = dynamic_cast<CPARAM_feed_value*>(OM_create_object(CPARAM_feed_valueClassId));
  if (copy == nullptr) return nullptr;
  copy->values_ = feed->values_;
  copy->display_code_ = feed->display_code_;
  // These setters come after the assignment of values_, so whatever they store in the copy cannot
  // be overwritten by it.
  CPARAM_feed_value_set(copy, CPARAM_feed_value_ask_value(feed), CPARAM_feed_value_ask_unit(feed));
  CPARAM_feed_value_set_third(copy, CPARAM_feed_value_ask_third(feed));
  return copy;
}

}  // namespace Orv

namespace {
// The arguments a and b serve only the call report. The result is filled before enter can end the
// call, so the caller gets the tool and groove type with a zero last field even then. A tag that
// is no PARAM also keeps that zero.
void map_tool(const char* fn, tag_t tool, int a, int b, int groove_type, TURN_tool_proc_s* proc) {
  *proc = TURN_tool_proc_s{tool, groove_type, 0};
  if (zjhost::enter_j(fn, tool, a, b, groove_type)) return;
  if (Orv::PARAM* t = param_at(tool)) proc->tla = t->AskInt(zjhost::cam::kToolTlaIndex);
}
}  // namespace

void TURNRF__map_turn_tool_to_proc(tag_t tool, int a, int b, TURN_tool_proc_s* proc) {
  // A plain turning tool shares the groove mapping with groove type 0.
  map_tool("TURNRF__map_turn_tool_to_proc", tool, a, b, 0, proc);
}
void TURNRF__map_groove_tool_to_proc(tag_t tool, int a, int b, int groove_type, TURN_tool_proc_s* proc) {
  map_tool("TURNRF__map_groove_tool_to_proc", tool, a, b, groove_type, proc);
}
int TURN_acc_tla(const TURN_tool_proc_s* proc) {
  if (auto st = zjhost::enter("TURN_acc_tla")) return *st;
  return proc != nullptr ? proc->tla : 0;
}

// Returns 1 when the coordinate system was found and 0 when not. Both arrays are zeroed first, so
// they are defined on each return path, including the one where enter supplies the status.
int TURN__eval_scs_from_mcs_and_wcs(tag_t csys, double origin[3], double axes[9]) {
  std::fill(origin, origin + 3, 0.0);
  std::fill(axes, axes + 9, 0.0);
  if (auto st = zjhost::enter("TURN__eval_scs_from_mcs_and_wcs", csys)) return *st;
  const zjhost::so::Csys* c = zjhost::so::find_csys(csys);
  if (c == nullptr) return 0;
  std::copy(c->origin, c->origin + 3, origin);
  std::copy(c->matrix, c->matrix + 9, axes);
  return 1;
}

// Looks only at the direct members of the machine root and returns the first whose class is
// exactly NCMCT; an object of a derived class with its own id does not match. With no such member
// the root itself is the answer, so null means there is no setup or no machine root, or that enter
// ended the call.
Orv::PARAM* SETUP_ask_mct_null() {
  if (zjhost::enter("SETUP_ask_mct_null")) return nullptr;
  Orv::SETUP* setup = SETUP_ask_current_setup();
  Orv::PARAM* machine = setup != nullptr ? setup->AskRoot(Orv::CAM_GROUP_MACHINE) : nullptr;
  if (machine == nullptr) return nullptr;
  for (tag_t m : machine->members_)
    if (Orv::PARAM* p = param_at(m); p != nullptr && p->GetClassId() == Orv::NCMCTClassId) return p;
  return machine;
}

// Walks the owner's records under code 1882, numbered from 1, and reports the first two linked
// entities of type 116 with the number of event records on each. Slots that are not filled stay at
// NULL_TAG and 0.
void PATH_ud_entity_read(tag_t owner, tag_t* first, int* first_count, tag_t* second, int* second_count) {
  *first = *second = NULL_TAG;
  *first_count = *second_count = 0;
  if (zjhost::enter("PATH_ud_entity_read", owner)) return;
  int code = rtc(1882), events = rtc(1508);
  // The owner is looked up first, so an unknown tag gives a count of zero and the loop does not
  // run.
  const int n = find_entity(owner) != nullptr ? rm503(&owner, &code, nullptr) : 0;
  tag_t* slots[2] = {first, second};
  int* counts[2] = {first_count, second_count};
  int found = 0;
  for (int r = 1; r <= n && found < 2; ++r) {
    tag_t t = NULL_TAG;
    rm424(&owner, &code, &r, &t);
    // Skipped records do not use up a slot. With links to another type, then E1, then E2, r=1 is
    // passed over, r=2 fills the first slot and r=3 the second.
    if (t == NULL_TAG || find_entity(t) == nullptr || RM_ask_entity_type(t) != 116) continue;
    *slots[found] = t;
    *counts[found] = rm503(&t, &events, nullptr);
    ++found;
  }
}

// Links the given entities to the owner under the code that PATH_ud_entity_read walks. The two
// counts are only reported, because the reader counts the event records on the entities
// themselves.
void PATH_ud_entity_write(tag_t owner, tag_t first, int first_count, tag_t second, int second_count) {
  if (zjhost::enter_j("PATH_ud_entity_write", owner, first, first_count, second, second_count)) return;
  int code = rtc(1882), none = 0;
  // The order matters, since the reader tells first from second only by record order. A null tag
  // writes no record and leaves no gap.
  for (tag_t t : {first, second}) {
    if (t == NULL_TAG) continue;
    int record = 0;
    rm208(&owner, &code, &none, &t, &record);
  }
}

// Makes a new event list in the part of the source entity, with the caller's subtype and owner
// rather than those of the source, and gives it copies of the source's plain records.
tag_t PATH_ud_entity_dup(tag_t entity, int subtype, tag_t owner) {
  if (zjhost::enter_j("PATH_ud_entity_dup", entity, subtype, owner)) return NULL_TAG;
  const Entity* e = find_entity(entity);
  if (e == nullptr) return NULL_TAG;
  // The records are copied out before create_object adds to the part, so the entity pointer is not
  // needed after that point.
  std::vector<std::pair<int, Record>> copied = plain_record_copies(*e);
  auto* list = dynamic_cast<Orv::PATH_ud_entity*>(
      zjhost::cam::create_object(PART_ask_part_of_object(entity), Orv::PATH_ud_entityClassId, subtype));
  if (list == nullptr) return NULL_TAG;
  list->owner_ = owner;
  const tag_t copy = list->GetTag();
  // Each record is moved out of the temporary vector and added in its old order under its old
  // code.
  for (auto& [code, record] : copied) add_record(copy, code, std::move(record));
  return copy;
}

// Reads back the owner that PATH_ud_entity_dup stored. Any object other than an event list gives
// NULL_TAG.
tag_t zjhost::cam::event_owner(tag_t entity) {
  const auto* list = dynamic_cast<const Orv::PATH_ud_entity*>(zjhost::object_of_tag(entity));
  return list != nullptr ? list->owner_ : NULL_TAG;
}

// Goes one step only: the supplier is returned when its own value map holds the index, and the
// supplier's own supplier is not searched.
Orv::PARAM* Orv::PARAM::AskSupplier(int index) const {
  zjhost::enter("PARAM::AskSupplier", tag_, index);
  PARAM* s = param_at(supplier_);
  return s != nullptr && s->values_.count(index) != 0 ? s : nullptr;
}

namespace {
// The parameter object a surface-contour operation's data object names in `att`.
Orv::PARAM* scopr_data_object(const char* fn, const Orv::PARAM* operation, const Orv::OM::AttributeId& att) {
  // Follows two pointers, from the operation to its data object and from there to the object named
  // by att. Each optional attribute is tested for presence before it is read, and a gap at either
  // step gives null.
  if (zjhost::enter(fn, operation != nullptr ? operation->GetTag() : NULL_TAG)) return nullptr;
  if (operation == nullptr || !OM_is_opt_att_present(operation, Orv::OPR::oper_dataAttId)) return nullptr;
  auto* data = static_cast<Orv::OM::Object*>(OM_ask_pointer(operation, Orv::OPR::oper_dataAttId));
  // The attribute yields an untyped pointer. It is used as an object only once the host knows a
  // tag for it.
  if (data == nullptr || zjhost::tag_of_pointer(data) == NULL_TAG) return nullptr;
  if (!OM_is_opt_att_present(data, att)) return nullptr;
  auto* object = static_cast<Orv::OM::Object*>(OM_ask_pointer(data, att));
  // The same tag test comes before dynamic_cast, because the cast itself reads the object. An
  // object that is not a PARAM gives null.
  return object != nullptr && zjhost::tag_of_pointer(object) != NULL_TAG ? dynamic_cast<Orv::PARAM*>(object) : nullptr;
}
}  // namespace

Orv::PARAM* SCOPR_ask_dpm(const Orv::PARAM* operation) {
  return scopr_data_object("SCOPR_ask_dpm", operation, Orv::SCOPR_data::dpmAttId);
}
Orv::PARAM* SCOPR_ask_fcut(const Orv::PARAM* operation) {
  return scopr_data_object("SCOPR_ask_fcut", operation, Orv::SCOPR_data::fcutAttId);
}

// ---------------------------------------------------------------------------
// Wire EDM, copies of operations, turning sub-operations and spindle systems
// ---------------------------------------------------------------------------
namespace Orv {
namespace {
// The four wire EDM classes share parent class, entity type and subtype 20, so the class name is
// what tells them apart.
OM::ClassId wedm_class(const char* name) {
  return cam_classes::cam_class(name, "Orv::NCGEOM", RM_TYPE_CAM_GROUP, 20);
}
}  // namespace
OM::ClassId WEDM_extClassId = wedm_class("Orv::WEDM_ext");
OM::ClassId WEDM_intClassId = wedm_class("Orv::WEDM_int");
OM::ClassId WEDM_openClassId = wedm_class("Orv::WEDM_open");
OM::ClassId WEDM_nocoreClassId = wedm_class("Orv::WEDM_nocore");

// Creates an object of the same class and copies its values, type code and tool. Members, supplier
// and link are not carried over; a caller that wants the copy linked to its original calls LinkTo
// on it.
PARAM* PARAM::CopyOperation(const char* name) {
  if (zjhost::enter_j("PARAM::CopyOperation", tag_, name != nullptr ? name : "")) return nullptr;
  const auto* e = find_entity(tag_);
  if (e == nullptr) return nullptr;
  auto* copy = dynamic_cast<PARAM*>(OM_create_object(GetClassId()));
  if (copy == nullptr) return nullptr;
  // The copy needs an entity of its own, and it gets the original's part, type and subtype.
  zjhost::rm::attach_entity(copy->GetTag(), e->rm_part(), e->type(), e->subtype());
  copy->values_ = values_;
  copy->type_code_ = type_code_;
  copy->tool_ = tool_;
  copy->SetName(name);
  return copy;
}
// The link is kept as a tag, not a pointer, and a null original removes it.
void PARAM::LinkTo(PARAM* original) {
  if (zjhost::enter_j("PARAM::LinkTo", tag_, original != nullptr ? original->tag_ : NULL_TAG)) return;
  linked_to_ = original != nullptr ? original->tag_ : NULL_TAG;
}
// Adds a member directly after another one. A null object or the group itself is refused before
// anything changes.
void PARAM::AddBeside(PARAM* beside, PARAM* added) {
  if (zjhost::enter_j("PARAM::AddBeside", tag_, beside != nullptr ? beside->tag_ : NULL_TAG,
                      added != nullptr ? added->tag_ : NULL_TAG))
    return;
  if (added == nullptr || added == this) return;
  Add(2, added);  // last, then moved right after `beside`
  // Add has put the new tag last. With members A, B and beside A, adding C gives A, B, C; the last
  // tag is dropped and put back after A, giving A, C, B. If beside is not a member, C simply stays
  // last.
  auto it = std::find(members_.begin(), members_.end(), beside != nullptr ? beside->tag_ : NULL_TAG);
  if (it == members_.end()) return;
  members_.pop_back();
  members_.insert(it + 1, added->tag_);
  // The member list was edited directly here, after Add had finished, so the change of order has
  // to be announced separately.
  zjhost::cam::note_membership_change();
}
}  // namespace Orv

namespace {
// A saved copy of an operation holds the operation it is linked to (LinkTo): a link to a
// CAM object of the part.
[[maybe_unused]] const bool kLinkedToSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_linked_to",
     [](tag_t t, const zjhost::saved::Codec& c) -> zjhost::saved::json {
       const auto* p = dynamic_cast<const Orv::PARAM*>(zjhost::object_of_tag(t));
       // An object without a link yields an empty value instead of a link to NULL_TAG.
       return p == nullptr || p->linked_to_ == NULL_TAG ? zjhost::saved::json() : c.link(p->linked_to_);
     },
     [](tag_t t, const zjhost::saved::json& v, const zjhost::saved::Codec& c) {
       auto* p = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(t));
       if (p == nullptr) throw zjhost::saved::BadValue("belongs to a CAM object");
       const tag_t original = c.tag(v);
       const Orv::OM::Object* o = zjhost::object_of_tag(original);
       // Only an existing object of another kind is rejected. A tag that has no object at this
       // moment is accepted and stored.
       if (o != nullptr && dynamic_cast<const Orv::PARAM*>(o) == nullptr)
         throw zjhost::saved::BadValue("links to a CAM object");
       p->linked_to_ = original;
     }});
}  // namespace

namespace {
// Shared body of the integer queries below. A value from enter takes precedence over the stored
// one, and a null object answers 0.
int wedm_int(const char* fn, const Orv::PARAM* object, int index) {
  if (auto st = zjhost::enter(fn, object != nullptr ? object->GetTag() : NULL_TAG)) return *st;
  return object != nullptr ? object->AskInt(index) : 0;
}
// Any value from enter suppresses the write, and a null object is ignored.
void set_wedm_int(const char* fn, Orv::PARAM* object, int index, int value) {
  if (zjhost::enter(fn, object != nullptr ? object->GetTag() : NULL_TAG, value)) return;
  if (object != nullptr) object->SetInt(index, value);
}
}  // namespace

int WEOP__ask_wedm_kind(const Orv::PARAM* o) { return wedm_int("WEOP__ask_wedm_kind", o, zjhost::cam::kWedmKindIndex); }
void WEOP__set_wedm_kind(Orv::PARAM* o, int kind) {
  set_wedm_int("WEOP__set_wedm_kind", o, zjhost::cam::kWedmKindIndex, kind);
}
int WEOP__ask_cutoff_flag(const Orv::PARAM* o) {
  return wedm_int("WEOP__ask_cutoff_flag", o, zjhost::cam::kWedmCutoffIndex);
}
int WEOP__ask_backburn_flag(const Orv::PARAM* o) {
  return wedm_int("WEOP__ask_backburn_flag", o, zjhost::cam::kWedmBackburnIndex);
}
int WEOP__ask_num_tabs(const Orv::PARAM* o) { return wedm_int("WEOP__ask_num_tabs", o, zjhost::cam::kWedmTabsIndex); }
void WEOP__set_num_tabs(Orv::PARAM* o, int count) {
  set_wedm_int("WEOP__set_num_tabs", o, zjhost::cam::kWedmTabsIndex, count);
}
int WEOP__ask_axis_type(const Orv::PARAM* o) {
  return wedm_int("WEOP__ask_axis_type", o, zjhost::cam::kWedmAxisTypeIndex);
}
int WEOP__ask_finish_passes(const Orv::PARAM* o) {
  return wedm_int("WEOP__ask_finish_passes", o, zjhost::cam::kWedmFinishPassesIndex);
}
int WEOP__ask_rough_passes(const Orv::PARAM* o) {
  return wedm_int("WEOP__ask_rough_passes", o, zjhost::cam::kWedmRoughPassesIndex);
}
void WEOP__set_rough_passes(Orv::PARAM* o, int passes) {
  set_wedm_int("WEOP__set_rough_passes", o, zjhost::cam::kWedmRoughPassesIndex, passes);
}
// Does not use set_wedm_int because this parameter is stored as a logical, not an integer.
void WEOP__set_non_tilt_leadin(Orv::PARAM* o, bool on) {
  if (zjhost::enter("WEOP__set_non_tilt_leadin", o != nullptr ? o->GetTag() : NULL_TAG, on)) return;
  if (o != nullptr) o->SetLogical(zjhost::cam::kWedmNonTiltLeadinIndex, on);
}

// Finds a free name by trying the base itself and then base_1, base_2 and so on. If MILL and
// MILL_1 exist, the result is MILL_2. The class and count are only reported. The name buffer must
// hold CAM_ITEM_TEXT_SIZE bytes.
void CAM_get_copy_of_name(Orv::OM::ClassId cls, const char* base, int count, char* name) {
  name[0] = '\0';
  if (zjhost::enter("CAM_get_copy_of_name", cls, base != nullptr ? base : "", count)) return;
  // Cutting the base 8 bytes short leaves room for the underscore, up to six digits (n stops at
  // 999999) and the closing zero, so snprintf cannot cut off the suffix that makes the name
  // unique.
  const std::string b = base != nullptr ? std::string(base, strnlen(base, CAM_ITEM_TEXT_SIZE - 8)) : std::string();
  std::string candidate = b;
  for (int n = 1; !zjhost::objects_named(candidate).empty() && n < 1000000; ++n) candidate = b + "_" + std::to_string(n);
  std::snprintf(name, CAM_ITEM_TEXT_SIZE, "%s", candidate.c_str());
}

// Only reports the call; the event list is not touched here.
void PATH_ud_clean_path_head(tag_t events) { zjhost::enter_j("PATH_ud_clean_path_head", events); }

// The sub-operations are the operation's members. Null and 0 are set first, so a null operation
// reads as an empty list.
void TTMOPR__retrieve_subops(const Orv::PARAM* operation, Orv::PARAM*** subops, int* count) {
  *subops = nullptr;
  *count = 0;
  if (zjhost::enter("TTMOPR__retrieve_subops", operation != nullptr ? operation->GetTag() : NULL_TAG)) return;
  if (operation != nullptr) operation->AskMembers(subops, count);
}

namespace {
// The spindle system is the coordinate system whose tag the object holds at index 59.
const zjhost::so::Csys* spindle_of(const Orv::PARAM* object) {
  return object != nullptr ? zjhost::so::find_csys(object->AskTag(59)) : nullptr;
}
}  // namespace

// The origin stays at zero when the object is null or names no known coordinate system, so a
// caller cannot tell that case from a system placed at zero.
void TURN_ask_spindleCS_origin(const Orv::PARAM* object, double origin[3]) {
  std::fill(origin, origin + 3, 0.0);
  if (zjhost::enter("TURN_ask_spindleCS_origin", object != nullptr ? object->GetTag() : NULL_TAG)) return;
  if (const zjhost::so::Csys* c = spindle_of(object)) std::copy(c->origin, c->origin + 3, origin);
}
