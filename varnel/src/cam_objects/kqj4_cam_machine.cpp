// The QJ4 release step of CAM data on the whole part: the machine's kinematic
// components and turrets, the milling track points that replace the old ones, the
// parameter lists of event maps and the simulation time display; and the machine data
// of teach-mode turning profiles.
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace varnel::cam {

namespace {

// Goes to storage_or_raise together with the line number, to name the place if the ring for the
// boundary geometry cannot be created.
constexpr char kSource[] = "varnel/no/ind/kqj4_cam";
using Orv::PARAM;
using Orv::OM::Object;
constexpr int kTypeEventMap = 103;
constexpr int kTypeMachine = 122;
constexpr int kTypeTrackPoint = 178;
constexpr int kLinearAxisKind = 4;
// These four belong to a turret: the name is read from 2010, its shortened copy goes to 2033 and
// as a list of one to 2034, and 2035 is set to 1.
constexpr int kTurretName = 2010;
constexpr int kTurretText = 2033;
constexpr int kTurretTexts = 2034;
constexpr int kTurretFlag = 2035;
// The same mode is handed over whether the display goes by time or by motion.
constexpr int kDisplayMode = 4;
// A position in RM__record_type_codes, not a record code itself; both users look the code up
// first.
constexpr int kCodeEventRecords = 1882;

// The object of the first type-122 entity of the part (null when none).
Object* part_machine(tag_t part) {
  tag_t entity = NULL_TAG;
  cam_cycle_live_entities(part, kTypeMachine, &entity);
  return entity != NULL_TAG ? CSO_ask_object_of_tag(entity) : nullptr;
}

// Names every linear-axis component after itself, in the component and in the holder,
// and flags the attached objects of its chain of parents.
class NameLinearAxes : public SIM_kim_visitor {
 public:
  explicit NameLinearAxes(Object* holder) : holder_(holder) {}
  // Returns false for every component, whether it was a linear axis or not. The name passes
  // through one buffer of 32 bytes, so the component and the holder receive the same text even if
  // it was cut to fit.
  bool Visit(Object* component) override {
    if (!SIM_kim_component_is_kind(component, kLinearAxisKind)) return false;
    char name[32];
    SIM_kim_component_ask_name(component, name, static_cast<int>(sizeof name));
    SIM_kim_component_set_name(component, name);
    SIM_kim_holder_name(holder_, name);
    std::set<const Object*> seen;  // a parent chain that comes back on itself ends there
    // Starts at the component itself, so its own attached object is flagged too. With parents A,
    // B, A the second A is already in the set, and the loop ends after flagging A and B once.
    for (Object* c = component; c != nullptr && seen.insert(c).second; c = SIM_kim_component_ask_parent(c))
      if (Object* attached = SIM_kim_component_ask_attached(c)) SIM_kim_object_set_flag(attached, 1);
    return false;
  }

 private:
  // Borrowed: the holder must outlive the visitor.
  Object* holder_;
};

// A growable array of tags (CARR_create_array with 4, 50, 50), freed when its scope ends;
// a failure to free it reaches the caller unless another error is passing.
class TagArray {
 public:
  // Remembers how many exceptions are in flight now. If the destructor sees another number, the
  // scope is being left by an exception.
  TagArray() : array_(CARR_create_array(static_cast<int>(sizeof(tag_t)), 50, 50)), uncaught_(std::uncaught_exceptions()) {}
  // Destructors are noexcept unless told otherwise, so noexcept(false) is what lets a failure out.
  // During unwinding a second exception would end the program, hence the way through clean_up
  // there.
  ~TagArray() noexcept(false) {
    CARR_array_t a = array_;
    if (std::uncaught_exceptions() != uncaught_)
      clean_up("CARR_free_array", [a] { CARR_free_array(a); });
    else
      CARR_free_array(a);
  }
  // A copy would free the same array twice.
  TagArray(const TagArray&) = delete;
  TagArray& operator=(const TagArray&) = delete;
  void append(tag_t tag) { CARR_append_to_array(array_, &tag); }
  int length() const { return CARR_ask_length(array_); }
  // An element that cannot be found reads as NULL_TAG instead of being dereferenced.
  tag_t at(int i) const {
    const auto* tag = static_cast<const tag_t*>(CARR_ask_element(array_, i));
    return tag != nullptr ? *tag : NULL_TAG;
  }

 private:
  CARR_array_t array_;
  int uncaught_;
};

// An id of 0 or an attribute that the object does not carry reads as 0.0. The id is tested first,
// so OM is not asked about an attribute without one. The same holds for int_of below.
double real_of(const Object* object, const Orv::OM::AttributeId& att) {
  return att.id != 0 && OM_is_opt_att_present(object, att) ? OM_ask_real(object, att) : 0.0;
}
int int_of(const Object* object, const Orv::OM::AttributeId& att) {
  return att.id != 0 && OM_is_opt_att_present(object, att) ? OM_ask_int(object, att) : 0;
}

// Rewrites the own tag list of the index on every object of the entity type, each old
// track point replaced by its new one.
void replace_track_points(tag_t part, int type, int index, const TagArray& old_points, const TagArray& new_points) {
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, type, &entity); entity != NULL_TAG; cam_cycle_live_entities(part, type, &entity)) {
    PARAM* object = kqj_param_of(entity);
    // Inherited or supplied lists are not rewritten, as setting a list is meant only for objects
    // that hold one themselves.
    if (object == nullptr || object->AskState(index) != Orv::PARAM_STATE_OWN) continue;
    HostArray<tag_t> list;
    object->AskTagList(index, list.count_out(), list.out());
    std::vector<tag_t> tags;
    for (int i = 0; i < list.count(); ++i) {
      tag_t tag = list[i];
      for (int k = 0; k < old_points.length(); ++k)
        if (old_points.at(k) == tag) {
          tag = new_points.at(k);
          break;
        }
      tags.push_back(tag);
    }
    object->SetTagList(index, static_cast<int>(tags.size()), tags.data());
  }
}

// Gives the object a pool of a conversion while it runs: the operation's pool
// attribute names it until the scope ends, on every path.
class PoolOfOperation {
 public:
  // The object must be created after the pool and in the same scope or an inner one. Destruction
  // runs in reverse, so the attribute is cleared before the pool goes away.
  PoolOfOperation(PARAM* op, void* pool) : op_(op), uncaught_(std::uncaught_exceptions()) {
    OM_set_pointer(op_, Orv::TOPR::poolAttId, pool);
  }
  // Clearing is idempotent: a failed clear is tried once more, and on an ordinary exit
  // the failure still reaches the caller.
  ~PoolOfOperation() noexcept(false) {
    PARAM* op = op_;
    auto clear = [op] { OM_set_pointer(op, Orv::TOPR::poolAttId, nullptr); };
    if (std::uncaught_exceptions() != uncaught_) {
      clean_up("OM_set_pointer", clear, true);
      return;
    }
    try {
      clear();
    } catch (...) {
      clean_up("OM_set_pointer", clear);
      throw;
    }
  }
  PoolOfOperation(const PoolOfOperation&) = delete;
  PoolOfOperation& operator=(const PoolOfOperation&) = delete;

 private:
  PARAM* op_;
  int uncaught_;
};

// Moves the stock from the entity to the record: once read it is deleted, so a second call for the
// same entity finds none. When there is none, the record stays as it was initialised.
bool read_stock(tag_t entity, GM_APP_machine_data_s* record) {
  double stock = 0.0;
  if (!MGAP_read_stock(entity, &stock)) return false;
  record->stock_present = 1;
  record->stock = stock;
  MGAP_delete_stock(entity);
  return true;
}

// Moves the feed rate in the same way and into separate fields, so one record can take both a
// stock and a feed rate.
bool read_feedrate(tag_t entity, GM_APP_machine_data_s* record) {
  int kind = 0;
  double feed = 0.0;
  if (!MGAP_read_feedrate(entity, &kind, &feed)) return false;
  record->feed_present = 1;
  record->feed_kind = kind;
  record->feed = feed;
  MGAP_delete_feedrate(entity);
  return true;
}

// The start and end event lists of a boundary member into the record; whether it had any.
bool read_member_events(tag_t member, GM_APP_machine_data_s* record) {
  if (!RM_is_rm_entity(member)) return false;
  // rm503 and rm310 take the address of the code, hence the local copy.
  int code = RM__record_type_codes[kCodeEventRecords];
  const int records = rm503(&member, &code, nullptr);
  bool found = false;
  for (int r = 1; r <= records; ++r) {
    for (int kind = 1; kind <= 2; ++kind) {
      int count = 0;
      const tag_t events = PATH_ud_inpath_read(member, r, kind, &count);
      if (events == NULL_TAG || !kqj_is_a(CSO_ask_object_of_tag(events), Orv::PATH_ud_entityClassId)) continue;
      // The slot holds the number of a record, counted from 1, so 0 can stand for not found yet.
      // If record 1 has only an end list and record 2 has both kinds, end_record is 1 and
      // start_record is 2.
      int* slot = kind == 1 ? &record->start_record : &record->end_record;
      if (*slot != 0) continue;  // the first list of each kind counts
      *slot = r;
      (kind == 1 ? record->start_count : record->end_count) = count;
      (kind == 1 ? record->start_events : record->end_events) = events;
      found = true;
    }
  }
  return found;
}

}  // namespace

// Names the linear axes of the kinematic model, then fills in the turrets. The two parts are
// independent: without a holder or model the turrets are still done, and without a tool carrier
// the axes are.
void KQJ4_cam_convert_machine(tag_t part) {
  Object* machine = part_machine(part);

  Object* holder = nullptr;
  // A builder found in the part takes precedence; the simulation machine of the type-122 entity is
  // asked only when there is no builder.
  if (Object* builder = SV_MTB_find_in_part(part))
    holder = SV_MTB_ask_kim_holder(builder);
  else if (Object* sim_machine = machine != nullptr ? NCMACHINE_ask_sim_machine(machine) : nullptr)
    holder = SIM_machine_ask_kim_holder(sim_machine);
  if (Object* model = holder != nullptr ? SIM_kim_holder_ask_model(holder) : nullptr) {
    NameLinearAxes visitor(holder);
    SIM_kim_component_accept(SIM_KIM_ask_machine_root_component(model), &visitor);
  }

  PARAM* carrier = machine != nullptr ? NCMACHINE_ask_tool_carrier(machine) : nullptr;
  if (carrier == nullptr) return;
  HostArray<PARAM*> members;
  carrier->AskMembers(members.out(), members.count_out());
  for (int i = 0; i < members.count(); ++i) {
    PARAM* turret = members[i];
    if (!kqj_is_a(turret, Orv::NCMCT_turretClassId)) continue;
    char name[CAM_ITEM_TEXT_SIZE] = {};
    turret->AskText(kTurretName, name);
    char text[80];  // the turret's name cut to 79 characters
    // The search stops at 79, which leaves room for the terminator. A name of 100 characters gives
    // length 79 with the zero at text[79]; one of 10 gives the zero at text[10].
    const std::size_t length = strnlen(name, sizeof text - 1);
    std::memcpy(text, name, length);
    text[length] = '\0';
    turret->SetText(kTurretText, text);
    const char* texts[1] = {text};
    PARAM_set_text_list(turret, kTurretTexts, 1, texts);
    turret->SetInt(kTurretFlag, 1);
  }
}

// Creates a MILL_TRACKPOINT with the same owner for each old point, copies its values, points the
// lists of operations and tools to the new points and then has the old ones deleted.
void KQJ4_cam_convert_track_points(tag_t part) {
  // The attributes are looked up by name once for the class; real_of and int_of then turn a
  // missing one into zero.
  const Orv::OM::AttributeId diameter = OM_lookup_attribute(Orv::TRACKPOINTClassId, "tmp_diameter");
  const Orv::OM::AttributeId length = OM_lookup_attribute(Orv::TRACKPOINTClassId, "tmp_length");
  const Orv::OM::AttributeId z_offset = OM_lookup_attribute(Orv::TRACKPOINTClassId, "tmp_z_offset");
  const Orv::OM::AttributeId z_offset_used = OM_lookup_attribute(Orv::TRACKPOINTClassId, "tmp_z_offset_used");

  TagArray old_points;
  TagArray new_points;
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTrackPoint, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeTrackPoint, &entity)) {
    Object* old_point = CSO_ask_object_of_tag(entity);
    if (!kqj_is_exactly(old_point, Orv::TRACKPOINTClassId)) continue;
    Object* point = Orv::MILL_TRACKPOINTFactory::object(TRACKPOINT_ask_owner(old_point));
    // An old point without a replacement is recorded in neither array, so lists go on naming it
    // and it is not deleted.
    if (point == nullptr) continue;
    MILL_TRACKPOINT_set_diameter(point, real_of(old_point, diameter));
    MILL_TRACKPOINT_set_length(point, real_of(old_point, length));
    MILL_TRACKPOINT_set_z_offset(point, real_of(old_point, z_offset));
    MILL_TRACKPOINT_set_z_offset_used(point, int_of(old_point, z_offset_used));
    for (int n = 0; n < 4; ++n) MILL_TRACKPOINT_set_value(point, n, TRACKPOINT_ask_value(old_point, n));
    // The new point takes over a user-given name; an empty name is not passed on.
    const std::string name = Orv::OM::UserObjectName::Get(entity);
    if (!name.empty()) Orv::OM::UserObjectName::Set(point->GetTag(), name);
    // Both arrays must grow together, since replace_track_points pairs them by position.
    old_points.append(entity);
    new_points.append(point->GetTag());
  }

  replace_track_points(part, kTypeOperation, 1061, old_points, new_points);
  replace_track_points(part, kTypeTool, 1060, old_points, new_points);
  // Comes after both replacements, so that the rewritten lists no longer name an entity logged for
  // deletion. It also stays out of the loop above, which is still cycling over these entities.
  for (int i = 0; i < old_points.length(); ++i) UPDATE_log_entity_to_delete(old_points.at(i));
}

// Shortens the parameter array of an event map by one when its last element is null or not a
// PATH_udepm. Only that element is looked at: five entries with such a last one become four, and
// earlier entries are not checked.
void KQJ4_cam_trim_event_map_params(tag_t part) {
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeEventMap, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeEventMap, &entity)) {
    Object* map = CSO_ask_object_of_tag(entity);
    if (!kqj_is_a(map, Orv::PATH_udemClassId)) continue;
    const int count = OM_ask_array_length(map, Orv::PATH_udem::paramsAttId);
    // An empty array has no last element, and count - 1 would be a negative position.
    if (count < 1) continue;
    Object* last = nullptr;
    OM_ask_pointers(map, Orv::PATH_udem::paramsAttId, count - 1, 1, &last);
    if (last != nullptr && kqj_is_a(last, Orv::PATH_udepmClassId)) continue;
    OM_set_array_length(map, Orv::PATH_udem::paramsAttId, count - 1, nullptr, nullptr);
  }
}

// Takes the time increment and the choice between time and motion from the CCD settings. Any
// missing link from the machine to its time settings ends the step without a change.
void KQJ4_cam_set_simulation_time_display(tag_t part) {
  Object* machine = part_machine(part);
  Object* sim_machine = machine != nullptr ? NCMACHINE_ask_sim_machine(machine) : nullptr;
  Object* settings = sim_machine != nullptr ? SIM_machine_ask_time_settings(sim_machine) : nullptr;
  if (settings == nullptr) return;
  SIM_time_settings_set_max_time_incr(settings, CCD_ask_isv_max_time_incr());
  if (CCD_ask_isv_display_by_time())
    SIM_time_settings_set_display_by_time(settings, kDisplayMode);
  else
    SIM_time_settings_set_display_by_motion(settings, kDisplayMode);
}

// Moves stock, feed rate and events from the boundary and its members into machine data records of
// the profile. Only suboperations with 3210 = 6 and 3250 = 2 take part. The pool is opened first
// and named in the operation before the ring is created in it, and one ring serves all profiles.
void KQJ4_cam_convert_ttmopr_machine_data(PARAM* op) {
  if (op == nullptr) return;
  KqjPool pool("QJ3->QJ4 TTMOPR Part Conversion");
  PoolOfOperation in_use(op, pool.get());
  RING_list_s* ring = storage_or_raise(RING_create_in_pool_private(0, pool.get()), kSource, __LINE__,
                                       "the boundary geometry of a profile");
  HostArray<PARAM*> subops;
  TTMOPR__retrieve_subops(op, subops.out(), subops.count_out());
  bool earlier = false;  // a stock or a feed rate on the boundary of an earlier profile
  for (int s = 0; s < subops.count(); ++s) {
    PARAM* profile = subops[s];
    if (profile == nullptr || profile->AskInt(3210) != 6 || profile->AskInt(3250) != 2) continue;
    // Empties the ring of the previous profile before the next geometry is read into it.
    RING_recycle(ring);
    TTMOPR_profile__read_bnd_geometry(profile, ring);
    const RING_node_s* first = ring->head;
    // The first node carries the boundary's tag and its subring carries the members; if either is
    // missing, the profile is skipped.
    const tag_t boundary = first != nullptr && first->element != nullptr ? *static_cast<const tag_t*>(first->element)
                                                                         : NULL_TAG;
    const RING_list_s* members = first != nullptr ? RING_ask_node_subring(ring, first) : nullptr;
    if (members == nullptr || boundary == NULL_TAG) continue;

    GM_APP_machine_data_s record;
    GM_APP_init_machine_data(&record, 1);
    // Read ahead of the feed rate into the same record, so that one call below passes on both.
    const bool stock = read_stock(boundary, &record);
    if (read_feedrate(boundary, &record)) {
      TTMOPR_profile_set_bnd_machine_data(profile, boundary, &record);
      earlier = true;
    } else if (stock || earlier) {
      TTMOPR_profile_set_bnd_machine_data(profile, boundary, &record);
    }
    earlier = earlier || stock;

    // The walk ends at a null link or after as many nodes as the ring counts, so a ring that
    // closes on itself cannot keep it going.
    int guard = members->count;
    for (const RING_node_s* node = members->head; node != nullptr && guard-- > 0; node = node->next) {
      const tag_t member = node->element != nullptr ? *static_cast<const tag_t*>(node->element) : NULL_TAG;
      GM_APP_machine_data_s data;
      GM_APP_init_machine_data(&data, 1);
      bool found = read_stock(member, &data);
      // Set only for the stock of a member; the record of the boundary keeps its initial kind.
      if (found) data.stock_kind = 2;
      // The call stands before the || on purpose: with found first, a member with a stock would
      // skip reading its feed rate, and likewise its events in the next line.
      found = read_feedrate(member, &data) || found;
      found = read_member_events(member, &data) || found;
      if (found) TTMOPR_profile_set_member_machine_data(profile, boundary, member, &data);
      int code = RM__record_type_codes[kCodeEventRecords];
      // Orders the two record numbers so that the higher goes to rm310 first: start 1 and end 3
      // give the calls 3, then 1. A number of 0 means that no such list was found and makes no
      // call.
      const int high = data.start_record > data.end_record ? data.start_record : data.end_record;
      const int low = data.start_record > data.end_record ? data.end_record : data.start_record;
      // A copy, because rm310 takes the address of a tag and member is const.
      tag_t entity = member;
      if (high != 0) rm310(&entity, &code, &high);
      if (low != 0) rm310(&entity, &code, &low);
    }
  }
}

}  // namespace varnel::cam
