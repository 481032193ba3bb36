// Path events of the QJ2 step: event lists with linked events, user-defined events
// with their parameters and maps, markers, and the host's conversions of old events.
#include <unordered_set>

#include "cam_objects/cam_objects_classes.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
namespace {

// The list's two ends (pointers to events; null when empty).
const OM::AttributeId& first_att() {
  // The id is looked up on the first call and kept in the static, so later calls give the same id
  // without asking again.
  static OM::AttributeId id = zjhost::attribute_id("Orv::PATH_ud_entity", "first_event", true);
  return id;
}
const OM::AttributeId& last_att() {
  static OM::AttributeId id = zjhost::attribute_id("Orv::PATH_ud_entity", "last_event", true);
  return id;
}

// The cast is unchecked, so the attribute must be one that holds a PATH_event or null, such as a
// list's two ends or an event's next and prev.
PATH_event* event_at(const OM::Object* object, const OM::AttributeId& att) {
  return static_cast<PATH_event*>(OM_ask_pointer(object, att));
}

// Gives null both when nothing is created and when the class makes an object that is not a T. The
// new event is in no list yet; linking it is left to the caller.
template <class T>
T* make_event(OM::ClassId cls, const std::string& name) {
  auto* event = dynamic_cast<T*>(OM_create_object(cls));
  if (event != nullptr) event->name_ = name;
  return event;
}

void append(PATH_ud_entity* list, PATH_event* event) {
  // The old last event is read before the end is moved, since it becomes the new event's prev.
  // Appending C to A, B gives C prev B, B next C and last C, while first stays A.
  PATH_event* last = event_at(list, last_att());
  OM_set_pointer(event, PATH_event::prevAttId, last);
  OM_set_pointer(event, PATH_event::nextAttId, nullptr);
  // Without a last event the list is empty, so the new event becomes its first as well as its
  // last.
  if (last != nullptr)
    OM_set_pointer(last, PATH_event::nextAttId, event);
  else
    OM_set_pointer(list, first_att(), event);
  OM_set_pointer(list, last_att(), event);
}

}  // namespace

// Initialisers in one source file run from top to bottom, so PATH_event is registered before the
// two classes that name it as their parent. Keep this order.
OM::ClassId PATH_eventClassId =
    cam_classes::cam_class("Orv::PATH_event", "Orv::OM::TaggedObject", 0, 0, ZJ_CAM_TYPED(PATH_event));
OM::ClassId PATH_udeClassId = cam_classes::cam_class("Orv::PATH_ude", "Orv::PATH_event", 0, 0, ZJ_CAM_TYPED(PATH_ude));
OM::ClassId PATH_markerClassId =
    cam_classes::cam_class("Orv::PATH_marker", "Orv::PATH_event", 0, 0, ZJ_CAM_TYPED(PATH_marker));
OM::AttributeId PATH_event::nextAttId = zjhost::attribute_id("Orv::PATH_event", "next", true);
OM::AttributeId PATH_event::prevAttId = zjhost::attribute_id("Orv::PATH_event", "prev", true);
OM::AttributeId PATH_ude::mapAttId = zjhost::attribute_id("Orv::PATH_ude", "map", true);

PATH_event::~PATH_event() = default;
PATH_ude::~PATH_ude() = default;
PATH_marker::~PATH_marker() = default;

// The pointer leads into the event's own string and holds until the name changes or the event is
// destroyed.
const char* PATH_event::AskName() const { return name_.c_str(); }
const char* PATH_ude::AskLabel() const { return label_.c_str(); }
int PATH_ude::AskParamCount() const { return static_cast<int>(params_.size()); }
// Positions count from 0: with three parameters 0 to 2 are valid, and -1 or 3 gives null. The
// pointer leads into the event's vector, so replacing the parameters invalidates it.
const PATH_ude_param* PATH_ude::AskParam(int n) const {
  return n >= 0 && n < AskParamCount() ? &params_[static_cast<std::size_t>(n)] : nullptr;
}
void* PATH_ude::AskMap() const {
  if (zjhost::enter("PATH_ude::AskMap", GetTag())) return nullptr;
  return OM_ask_pointer(this, mapAttId);
}

// The marker is made but not put into the list, which only supplies its tag to the enter call. A
// null name becomes an empty one.
PATH_marker* PATH_markerFactory::object(PATH_ud_entity* list, const char* name) {
  if (zjhost::enter_j("Orv::PATH_markerFactory::object", list != nullptr ? list->GetTag() : NULL_TAG,
                      name != nullptr ? name : "")) return nullptr;
  return make_event<PATH_marker>(PATH_markerClassId, name != nullptr ? name : "");
}

}  // namespace Orv

using Orv::PATH_event;
using Orv::PATH_ud_entity;

int CUTTER_ask_type(tag_t tool) {
  if (auto st = zjhost::enter("CUTTER_ask_type", tool)) return *st;
  auto* object = dynamic_cast<Orv::CUTTER*>(TAG_ask_pointer_of_tag(tool));
  // A tag whose object is not a CUTTER gives -1, so the subtype is asked only of real tool
  // objects.
  if (object == nullptr) return -1;
  return RM_ask_entity_subtype(tool);
}

PATH_event* PATH_ud_ask_first_event(const PATH_ud_entity* list) {
  if (zjhost::enter("PATH_ud_ask_first_event", list != nullptr ? list->GetTag() : NULL_TAG)) return nullptr;
  return list != nullptr ? Orv::event_at(list, Orv::first_att()) : nullptr;
}

PATH_event* PATH_ud_ask_last_event(const PATH_ud_entity* list) {
  if (zjhost::enter("PATH_ud_ask_last_event", list != nullptr ? list->GetTag() : NULL_TAG)) return nullptr;
  return list != nullptr ? Orv::event_at(list, Orv::last_att()) : nullptr;
}

// Puts event directly before old. Old must already be in this list, and event must be in no list,
// because its former neighbours are not relinked. The list's last end needs no change, as old
// still follows the new event.
void PATH_ud_insert_in_place(PATH_ud_entity* list, PATH_event* old, PATH_event* event) {
  if (zjhost::enter_j("PATH_ud_insert_in_place", list != nullptr ? list->GetTag() : NULL_TAG,
                      old != nullptr ? old->GetTag() : NULL_TAG, event != nullptr ? event->GetTag() : NULL_TAG))
    return;
  if (list == nullptr || old == nullptr || event == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PATH_ud_insert_in_place: null list or event");
    return;
  }
  // With A, B and old = B, prev is A and the result is A, event, B. With old = A, prev is null and
  // the list's first end moves to event.
  PATH_event* prev = Orv::event_at(old, PATH_event::prevAttId);
  OM_set_pointer(event, PATH_event::prevAttId, prev);
  OM_set_pointer(event, PATH_event::nextAttId, old);
  OM_set_pointer(old, PATH_event::prevAttId, event);
  if (prev != nullptr)
    OM_set_pointer(prev, PATH_event::nextAttId, event);
  else
    OM_set_pointer(list, Orv::first_att(), event);
}

// Unlinks the event without deleting it, so the caller can still use it or insert it elsewhere.
void PATH_ud_remove_event(PATH_ud_entity* list, PATH_event* event) {
  if (zjhost::enter_j("PATH_ud_remove_event", list != nullptr ? list->GetTag() : NULL_TAG,
                      event != nullptr ? event->GetTag() : NULL_TAG))
    return;
  if (list == nullptr || event == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PATH_ud_remove_event: null list or event");
    return;
  }
  // Both neighbours are read first because the event's own links are cleared at the end. Removing
  // B from A, B, C joins A and C.
  PATH_event* prev = Orv::event_at(event, PATH_event::prevAttId);
  PATH_event* next = Orv::event_at(event, PATH_event::nextAttId);
  if (prev != nullptr) OM_set_pointer(prev, PATH_event::nextAttId, next);
  if (next != nullptr) OM_set_pointer(next, PATH_event::prevAttId, prev);
  // The ends are compared with the event itself, so an event that is not at an end of this list
  // leaves that end alone. Removing the only event sets both ends to null.
  if (Orv::event_at(list, Orv::first_att()) == event) OM_set_pointer(list, Orv::first_att(), next);
  if (Orv::event_at(list, Orv::last_att()) == event) OM_set_pointer(list, Orv::last_att(), prev);
  OM_set_pointer(event, PATH_event::prevAttId, nullptr);
  OM_set_pointer(event, PATH_event::nextAttId, nullptr);
}

void PATH_ude_convert_spindle_tlchange_uiname(Orv::PATH_ude* event) {
  if (zjhost::enter_j("PATH_ude_convert_spindle_tlchange_uiname", event != nullptr ? event->GetTag() : NULL_TAG)) return;
  if (event != nullptr) event->label_ = event->name_;
}

// Makes a new event with the old one's name, label and parameters. The old event stays where it is
// and the new one is not linked; the list only supplies its tag to the enter call.
Orv::PATH_ude* PATH_ude_convert_cutcom_and_tlcomp(Orv::PATH_ude* event, PATH_ud_entity* list) {
  if (zjhost::enter_j("PATH_ude_convert_cutcom_and_tlcomp", event != nullptr ? event->GetTag() : NULL_TAG,
                      list != nullptr ? list->GetTag() : NULL_TAG))
    return nullptr;
  if (event == nullptr) return nullptr;
  auto* made = Orv::make_event<Orv::PATH_ude>(Orv::PATH_udeClassId, event->name_);
  if (made == nullptr) return nullptr;
  made->label_ = event->label_;
  made->params_ = event->params_;
  // Both events point to the same map object afterwards; the map itself is not duplicated.
  OM_set_pointer(made, Orv::PATH_ude::mapAttId, OM_ask_pointer(event, Orv::PATH_ude::mapAttId));
  return made;
}

namespace zjhost::cam {

Orv::PATH_ude* add_event(PATH_ud_entity* list, const std::string& name, const std::string& label,
                         std::vector<Orv::PATH_ude_param> params, bool with_map) {
  auto* event = Orv::make_event<Orv::PATH_ude>(Orv::PATH_udeClassId, name);
  if (event == nullptr) return nullptr;
  event->label_ = label;
  event->params_ = std::move(params);
  // The map of a stored event: any object stands for it.
  if (with_map) OM_set_pointer(event, Orv::PATH_ude::mapAttId, list);
  Orv::append(list, event);
  return event;
}

Orv::PATH_marker* add_marker(PATH_ud_entity* list, const std::string& name) {
  auto* marker = Orv::make_event<Orv::PATH_marker>(Orv::PATH_markerClassId, name);
  if (marker != nullptr) Orv::append(list, marker);
  return marker;
}

// Walks the list from its first event and puts a marker's name in square brackets: an event "a"
// followed by a marker "b" gives "a", "[b]".
std::vector<std::string> event_names(const PATH_ud_entity* list) {
  std::vector<std::string> out;
  std::unordered_set<const PATH_event*> seen;
  // The insert fails for an event already seen, which ends the walk if the links run in a circle.
  // A null list gives no names.
  for (PATH_event* e = list != nullptr ? Orv::event_at(list, Orv::first_att()) : nullptr; e != nullptr && seen.insert(e).second;
       e = Orv::event_at(e, PATH_event::nextAttId))
    out.push_back(dynamic_cast<Orv::PATH_marker*>(e) != nullptr ? "[" + e->name_ + "]" : e->name_);
  return out;
}

}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Drilling cycle events of the QJ7.0 step.
// ---------------------------------------------------------------------------
namespace Orv {
// The class has its own id but uses the C++ type PATH_ude, which is why make_event can cast its
// objects to that type.
OM::ClassId PATH_udc_drillClassId =
    cam_classes::cam_class("Orv::PATH_udc_drill", "Orv::PATH_ude", 0, 0, ZJ_CAM_TYPED(PATH_ude));
}  // namespace Orv

namespace zjhost::cam {
// Unlike add_event it sets neither a label nor a map.
Orv::PATH_ude* add_drill_event(Orv::PATH_ud_entity* list, const std::string& name,
                               std::vector<Orv::PATH_ude_param> params) {
  auto* event = Orv::make_event<Orv::PATH_ude>(Orv::PATH_udc_drillClassId, name);
  if (event == nullptr) return nullptr;
  event->params_ = std::move(params);
  Orv::append(list, event);
  return event;
}
}  // namespace zjhost::cam
