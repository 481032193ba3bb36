// The V16 in-path converters every operation passes through: the operation object
// filled from its old operation entity, and the operation-data object (of any data
// class) filled from the old operation or operation-parameter entity: names, counts,
// geometry lists, coordinate systems, display objects, the global machining parameters
// and feeds of the old parameter set, user-defined events, the dialog item list and
// the smart-object references.
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {

// The scan stops one short of the buffer size, so a longer text is cut and the closing zero still
// fits. The item starts zero-filled, which leaves no stray bytes behind a short text. `text` must
// not be null.
CAM_item_id_s k160_item(int code, const char* text) {
  CAM_item_id_s item{};
  item.code = code;
  const std::size_t n = strnlen(text, CAM_ITEM_TEXT_SIZE - 1);
  std::memcpy(item.text, text, n);
  item.text[n] = '\0';
  return item;
}

// A count of zero gives false without touching the list, so a null list is fine in that case.
bool int_list_contains(const int* list, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return true;
  return false;
}

// The entity test runs first, so loops that take their bound from here do nothing for a tag that
// is no entity.
int count_of(tag_t entity, int index) {
  int code = rc(index);
  return RM_is_rm_entity(entity) ? rm503(&entity, &code, nullptr) : 0;
}
// The link of a record, null when the record holds none (a member record may be empty).
tag_t tag_at(tag_t entity, int index, int record) {
  // The host's record calls take their arguments by address, so the code is resolved into a local
  // first.
  int code = rc(index);
  tag_t t = NULL_TAG;
  if (RM_ask_record_length(entity, code, record) >= 1) rm424(&entity, &code, &record, &t);
  return t;
}
// Items item .. item + n - 1 of a record; `out` is left as it is when the record is shorter.
void ints_at(tag_t entity, int index, int record, int item, int n, int* out) {
  int code = rc(index);
  // Written as a subtraction so that a large `item` plus `n` cannot overflow. With item 2 and n 3,
  // a record of length 4 passes (4 - 3 >= 1) and items 2 to 4 are read; one of length 3 fails (0
  // >= 1) and the caller's defaults stay.
  if (item >= 1 && n >= 1 && RM_ask_record_length(entity, code, record) - n >= item - 1)
    rm422(&entity, &code, &record, &item, &n, out);
}
// The draining loops below read record 1, call this, and read record 1 again, so they depend on
// the next record moving up to first place.
void drop_first(tag_t entity, int index) {
  int code = rc(index), one = 1;
  if (count_of(entity, index) > 0) rm310(&entity, &code, &one);
}

namespace {

constexpr const char* kSource = "varnel/no/ind/k160_cam_opr";

// Squared length, compared with 1e-20 below; that is a length of 1e-10 without taking a root.
double squared(const double v[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// A coordinate system from a placement (origin, X axis, Y axis); degenerate axes give
// the identity axes.
tag_t csys_from_placement(tag_t part, const double placement[9]) {
  const double* origin = placement;
  double x[3] = {placement[3], placement[4], placement[5]};
  double y[3] = {placement[6], placement[7], placement[8]};
  // The cross product serves only to detect parallel axes: X (1,0,0) with Y (2,0,0) gives a zero
  // vector although neither axis is short.
  const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  // The test is phrased as "not all long enough" so that a NaN, for which each comparison is
  // false, also ends in the identity axes. The origin is kept in both cases.
  if (!(squared(x) > 1e-20 && squared(y) > 1e-20 && squared(z) > 1e-20)) {
    const double ix[3] = {1, 0, 0}, iy[3] = {0, 1, 0};
    std::memcpy(x, ix, sizeof x);
    std::memcpy(y, iy, sizeof y);
  }
  tag_t xform = XFORM_create_doubles(part, 0, origin, x, y, 1.0);
  // The callers store the result as it comes, so a null transformation puts a null tag into the
  // data object.
  return xform == NULL_TAG ? NULL_TAG : CSYSTEM_xform_create(xform, 2, NULL_TAG);
}

// The class's indexes of a data object: the guard of every write.
class ClassIndexes {
 public:
  // The list is fetched once here, so one instance is built per conversion and passed along
  // instead of asking the host for each index.
  explicit ClassIndexes(const Orv::PARAM* data) { data->AskClassIndexes(list_.count_out(), list_.out()); }
  // A data class without the index is a normal case: the converters then skip the value without a
  // note.
  bool has(int index) const { return int_list_contains(list_.get(), list_.count(), index); }

 private:
  HostArray<int> list_;
};

// A pool deleted at the end of its scope; a failure to delete it reaches the caller
// unless another error is passing.
struct Pool {
  void* pool;
  // The number of exceptions in flight at construction. Comparing it with the number at
  // destruction tells whether this scope is being unwound, even when the pool itself was made
  // while some other exception was already passing.
  int uncaught;
  explicit Pool(const char* label) : pool(CMEM_private_create_pool(label, 8)), uncaught(std::uncaught_exceptions()) {}
  // Destructors are noexcept by default, and an error leaving one would end the program;
  // noexcept(false) lets a deletion error through on the normal path.
  ~Pool() noexcept(false) {
    if (pool == nullptr) return;
    if (std::uncaught_exceptions() != uncaught)
      clean_up("CMEM_private_delete_pool", [this] { CMEM_private_delete_pool(pool); });
    else
      CMEM_private_delete_pool(pool);
  }
  // A copy would delete the same pool a second time.
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
};

// ---------------------------------------------------------------------------
// Display objects
// ---------------------------------------------------------------------------
int field(int word, int position, int width) { return mbtex(&word, &position, &width); }
int two_as_zero(int v) { return v == 2 ? 0 : v; }
// Old 0 and 1 both end as 0, 3 becomes 2, and negative values pass unchanged.
int less_one_above_zero(int v) { return v > 0 ? v - 1 : v; }

// One read of the old entity feeds all three display objects; if it fails, none of them is made.
// Each object depends on its own index, so a class may get some of them and not the others.
void convert_display(Orv::PARAM* data, const ClassIndexes& indexes, tag_t old) {
  int ints[8];
  double reals[8];
  char name[201];
  int error = 0;
  et0140(&old, ints, reals, name, &error);
  if (error != 0) return;
  // Forces an end to the name whatever the read has left in the last byte.
  name[200] = '\0';
  // Several small settings are packed in this word. The fields taken from it below lie side by
  // side without overlap: positions 0, 1-2, 3, 4, 5-8 and 9-10.
  const int word = ints[0];
  // Creates the object and attaches it to the data object before its slots are filled; the caller
  // goes on writing through the returned pointer. Null means that the class lacks the index or
  // that the object is not a display parameter, and the caller's block is skipped.
  auto make = [&](Orv::OM::ClassId cls, int index) -> Orv::CPARAM_display* {
    if (!indexes.has(index)) return nullptr;
    auto* d = dynamic_cast<Orv::CPARAM_display*>(
        varnel::storage_or_raise(OM_create_object(cls), kSource, __LINE__, "a display parameter"));
    if (d != nullptr) data->SetObject(index, d);
    return d;
  };
  if (Orv::CPARAM_display* pattern = make(Orv::CPARAM_disp_patternClassId, 7)) {
    pattern->SetSlotText(1, name);
    pattern->SetSlotValue(2, reals[5]);
    pattern->SetSlotValue(3, reals[6]);
    pattern->SetSlotValue(4, reals[7]);
    pattern->SetSlotValue(5, ints[7]);
    pattern->SetSlotValue(6, two_as_zero(ints[6]));
  }
  if (Orv::CPARAM_display* path = make(Orv::CPARAM_disp_pathClassId, 5)) {
    path->SetSlotValue(1, field(word, 1, 2));
    path->SetSlotValue(2, field(word, 5, 4));
    path->SetSlotValue(3, reals[1]);
    path->SetSlotValue(4, two_as_zero(field(word, 3, 1)));
    path->SetSlotValue(5, two_as_zero(field(word, 0, 1)));
    path->SetSlotValue(6, two_as_zero(field(word, 4, 1)));
    path->SetSlotValue(7, reals[2]);
    path->SetSlotValue(8, reals[3]);
    path->SetSlotValue(9, reals[4]);
    path->SetSlotValue(10, less_one_above_zero(ints[2]));
  }
  if (Orv::CPARAM_display* tool = make(Orv::CPARAM_disp_toolClassId, 6)) {
    tool->SetSlotValue(1, less_one_above_zero(field(word, 9, 2)));
    tool->SetSlotValue(2, ints[1]);
  }
}

// ---------------------------------------------------------------------------
// The dialog item list of the data object
// ---------------------------------------------------------------------------

void convert_items(tag_t data, tag_t old) {
  // Rebuilds the list in three steps. Codes 1000, 1500, 1001, 1001, 2000, 1000, 1600 come out as
  // 1000, 1001, 1001, 2024, 1000, 1500, 1600: the leading item stays, the run before the 2000
  // moves up in front of the new 2024 item, and the remaining items follow in their old order.
  HostArray<CAM_item_id_s> items;
  OPER_read_dialog_custom_data(old, items.count_out(), items.out());
  const int n = items.count();
  // With no old items the new data object's list is left unwritten.
  if (n <= 0) return;
  if (items.get() == nullptr) no_storage(kSource, __LINE__, "%d dialog items", n);
  const CAM_item_id_s* a = items.get();
  std::vector<CAM_item_id_s> out;
  // Old items are copied at most once, and step 2 can add two new ones.
  out.reserve(static_cast<std::size_t>(n) + 2);
  auto copy = [&out](const CAM_item_id_s& item) { out.push_back(item); };
  auto add = [&out](int code, const char* text) { out.push_back(k160_item(code, text)); };

  // 1. The leading run of 1000 and 1001 items, up to its last 1000.
  int last_1000 = -1;
  for (int i = 0; i < n && (a[i].code == 1000 || a[i].code == 1001); ++i)
    if (a[i].code == 1000) last_1000 = i;
  for (int i = 0; i <= last_1000; ++i) copy(a[i]);
  // Without a leading 1000 this is 0 and nothing has been copied yet.
  const int d0 = last_1000 + 1;

  // 2. The first 2000 item: the 1001 run before it (not reaching the last 1000 passed
  // or D0) comes first, then the group editing item.
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  // `remembered` is the lower limit for the backward walk below: d0, or the last 1000 item met
  // between d0 and the 2000 item.
  int remembered = d0, group = -1;
  for (int j = d0; j < n; ++j) {
    if (a[j].code == 1000) remembered = j;
    if (a[j].code == 2000) {
      group = j;
      break;
    }
  }
  if (group >= 0) {
    // Walks back over the 1001 items directly before the 2000 item; the run starts at k + 1 and is
    // empty when the item before the 2000 has another code.
    int k = group - 1;
    while (k > remembered && a[k].code == 1001) --k;
    for (int j = k + 1; j < group; ++j) {
      copy(a[j]);
      // Marks the item as written, so that step 3 does not copy it again.
      taken[static_cast<std::size_t>(j)] = true;
    }
    add(2024, "Group Editing");
    // Stands in, with empty text, for the 1000 item that step 3 drops after the 2000.
    if (group + 1 < n && a[group + 1].code == 1000) add(1000, "");
  }

  // 3. The rest, without 2000 items and a 1000 right after one.
  for (int j = d0; j < n; ++j) {
    // Later 2000 items are dropped as well, and no further 2024 item is added for them.
    if (taken[static_cast<std::size_t>(j)] || a[j].code == 2000) continue;
    if (a[j].code == 1000 && j > 0 && a[j - 1].code == 2000) continue;
    copy(a[j]);
  }
  // The list is written with the number of items built.
  OPER_write_dialog_custom_data(data, static_cast<int>(out.size()), out.data());
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
struct MadeEvent {
  // What is kept of one old event record between the pass that removes the old records and the
  // pass that writes the new ones. The zeros are what remains when the old record is too short to
  // hold a value.
  tag_t made = NULL_TAG;
  int count = 0;
  int ints[3] = {0, 0, 0};
  double real = 0.0;
};

}  // namespace

// Builds a new event entity for `owner` from the commands of `old`. The outputs are cleared first
// and set together, so a null `made` tells the caller that there were no commands or that no
// entity could be had. The old entity is left alone; deleting it is the caller's part.
void K160_cam_make_event_entity(int type_code, tag_t old, tag_t owner, void* pool, tag_t* made, int* count) {
  *made = NULL_TAG;
  *count = 0;
  int n = 0;
  int* commands = nullptr;
  // The commands are read with the caller's pool, which must stay alive until they have been
  // converted below; nothing is freed here.
  MCE_read_commands(old, pool, &n, &commands);
  if (n <= 0) return;
  Orv::PATH_ud_entity* events = Orv::PATH_ud_entityFactory::object(owner, 3, 0);
  if (events == nullptr) return;
  *made = events->ask_tag();
  *count = n;
  PATH_ude_convert_list(events, n, commands, type_code);
}

void K160_cam_write_event_record(tag_t holder, tag_t made, const int ints[3], double real) {
  if (made == NULL_TAG) return;
  int code = rc(1630), partner = 0, one = 1, three = 3, record = 0, item_ints = 2, item_real = 5;
  // Adds the record with the event's tag and returns its number in `record`, which the two writes
  // after it need. The three ints go to items 2 to 4 and the real to item 5, the same places
  // K160_cam_convert_event_records reads from.
  rm241(&holder, &code, &partner, &one, &made, &record);
  rm432(&holder, &code, &record, &item_ints, &three, ints);
  int reals_code = code;
  rm433(&holder, &reals_code, &record, &item_real, &one, &real);
  // For these holder types the new entity joins the reference sets its holder belongs to.
  const int type = RM_ask_entity_type(holder);
  if (type == 116 || type == kTypeParameterSet)
    for (tag_t set : Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(holder)) OCC_add_to_reference_set(set, made, true);
}

// Works in two passes: the old records are taken from the front until `count` or the end of the
// list is reached, then the new events are written in the same order. Events that gave no new
// entity are not written.
void K160_cam_convert_event_slots(int type_code, void* pool, tag_t holder, int count) {
  std::vector<MadeEvent> made;
  for (int i = 0; i < count && count_of(holder, 1508) > 0; ++i) {
    tag_t old = tag_at(holder, 1508, 1);
    MadeEvent e;
    ints_at(holder, 1508, 1, 2, 1, e.ints);
    if (old != NULL_TAG) K160_cam_make_event_entity(type_code, old, holder, pool, &e.made, &e.count);
    // The tag and the int must have been read by now, since the record is gone after this. The old
    // entity is logged for deletion after the holder has let go of it.
    drop_first(holder, 1508);
    if (old != NULL_TAG) UPDATE_log_entity_to_delete(old);
    if (e.made != NULL_TAG) made.push_back(e);
  }
  for (const MadeEvent& e : made) PATH_ud_inpath_write(holder, e.made, e.count, e.ints[0]);
}

// Old and new records share code index 1630 on the same holder. Collecting first and writing
// afterwards keeps a new record from being taken for an old one while the list is drained.
void K160_cam_convert_event_records(int type_code, void* pool, tag_t holder, int count) {
  std::vector<MadeEvent> made;
  for (int i = 0; i < count && count_of(holder, 1630) > 0; ++i) {
    tag_t old = tag_at(holder, 1630, 1);
    MadeEvent e;
    ints_at(holder, 1630, 1, 2, 3, e.ints);
    int code = rc(1630), one = 1, item = 5;
    // The real is item 5, so a record of length 4 still yields its three ints while the real stays
    // 0.
    if (RM_ask_record_length(holder, code, one) >= item) rm423(&holder, &code, &one, &item, &one, &e.real);
    if (old != NULL_TAG) K160_cam_make_event_entity(type_code, old, holder, pool, &e.made, &e.count);
    drop_first(holder, 1630);
    if (old != NULL_TAG) UPDATE_log_entity_to_delete(old);
    // Pushed even when no entity was made; K160_cam_write_event_record ignores a null tag.
    made.push_back(e);
  }
  for (const MadeEvent& e : made) K160_cam_write_event_record(holder, e.made, e.ints, e.real);
}

// Goes through the holders listed under `index`. The list itself is not shortened, so its records
// can be counted once and addressed by number; empty records and tags that are no entity are
// passed over.
void K160_cam_convert_event_lists(int type_code, tag_t entity, void* pool, int index) {
  const int n = count_of(entity, index);
  for (int i = 1; i <= n; ++i) {
    tag_t holder = tag_at(entity, index, i);
    if (holder == NULL_TAG || !RM_is_rm_entity(holder)) continue;
    // A holder with 1508 records is converted through those alone, and its 1630 records are then
    // not looked at.
    if (int slots = count_of(holder, 1508); slots > 0)
      K160_cam_convert_event_slots(type_code, pool, holder, slots);
    else
      K160_cam_convert_event_records(type_code, pool, holder, count_of(holder, 1630));
  }
}

void K160_cam_convert_geometry_events(int type_code, tag_t geometry) {
  if (geometry == NULL_TAG || !RM_is_rm_entity(geometry) || RM_ask_entity_type(geometry) != RM_TYPE_CAM_GEOMETRY) return;
  Pool pool("In-path post set conversion in file k160_cam");
  // One level deeper than a direct call: the records under `index` are entities that each have a
  // 1512 list of their own.
  auto members = [&](int index) {
    const int n = count_of(geometry, index);
    for (int i = 1; i <= n; ++i)
      if (tag_t m = tag_at(geometry, index, i); m != NULL_TAG) K160_cam_convert_event_lists(type_code, m, pool.pool, 1512);
  };
  // The subtype decides where the event holders hang. For 1 and 3 the geometry's own 1512 list
  // names the holders; for 5 and 7 that same list names members whose 1512 lists are then
  // followed.
  switch (RM_ask_entity_subtype(geometry)) {
    case 1: case 3: K160_cam_convert_event_lists(type_code, geometry, pool.pool, 1512); break;
    case 4: case 9: members(1676); break;
    case 5: members(1676); members(1512); break;
    case 7: members(1512); break;
    default: break;
  }
}

// The pool lasts for the whole walk over the entity's list and is deleted on return.
void K160_cam_convert_list_events(int type_code, tag_t entity) {
  if (entity == NULL_TAG) return;
  Pool pool("In-path post set conversion in file k160_cam_opr");
  K160_cam_convert_event_lists(type_code, entity, pool.pool, 596);
}

// ---------------------------------------------------------------------------
// Feeds and the global parameter block
// ---------------------------------------------------------------------------
void K160_cam_set_feed_value(Orv::CPARAM_feed_value* feed, Orv::PARAM* data, int index, double value, int unit,
                             int display_code) {
  feed->SetFeedValue(data, index, value, unit);
  feed->SetDisplayCode(data, index, varnel::saturating_narrow<short>(display_code));
  feed->SetThird(data, index, 0);
}

// Combines two sources: display codes come from the old operation, values and units from the
// parameter set. The latter are loaded into a block shared with the host and picked out by byte
// offset, so they must be read before anything else loads that block.
void K160_cam_convert_global_params(Orv::PARAM* data, tag_t pset, tag_t old) {
  // A position that cannot be read keeps display code 0.
  int display[15] = {};
  for (int position = 1; position <= 15; ++position) {
    int ints[2] = {0, 0}, error = 0;
    et0138(&old, &position, ints, &error);
    if (error == 0) display[position - 1] = ints[1];
  }
  int error = 0;
  et0732(&pset, &error);
  // Without a successful load the block does not hold this set's values, so nothing is written.
  if (error != 0) return;
  zjhost::GlobalBlock& g = *zjhost::block("globap");
  const ClassIndexes indexes(data);
  const tag_t part = PART_ask_part_of_object(old);
  // Offsets are in bytes and a real takes 8: a vector at 128 occupies 128, 136 and 144, and the
  // next one starts at 152.
  auto vec = [&g](std::size_t at, double v[3]) {
    for (int i = 0; i < 3; ++i) v[i] = g.get_real(at + 8 * static_cast<std::size_t>(i));
  };
  // Needs both the index in the class and a non-zero flag in the block; otherwise no point entity
  // is created.
  auto point = [&](int index, std::size_t at, std::size_t flag) {
    if (!indexes.has(index) || g.get_int(flag) == 0) return;
    double xyz[3];
    vec(at, xyz);
    data->SetTag(index, ES_create_point_in_part_condemn(part, xyz));
  };
  auto length = [&](int index, std::size_t at) {
    if (indexes.has(index)) data->SetLength(index, g.get_real(at));
  };
  auto integer = [&](int index, std::size_t at) {
    if (indexes.has(index)) data->SetInt(index, g.get_int(at));
  };
  static const double origin[3] = {0, 0, 0};

  length(20, 0);
  // The order is that of the block, not of the indexes. Step k ties together the value at 8 + 8k,
  // the unit at 584 + 4k and display code k: for k = 3, index 12 gets the value at 32, the unit at
  // 596 and the code read for position 4.
  static const int kFeeds[11] = {10, 11, 17, 12, 18, 13, 19, 14, 15, 16, 9};
  for (int k = 0; k < 11; ++k) {
    const int index = kFeeds[k];
    if (!indexes.has(index)) continue;
    Orv::CPARAM_feed_value* feed = Orv::CPARAM_feed_valueFactory::object(part);
    // One feed that cannot be created is left out; the others still follow.
    if (feed == nullptr) continue;
    data->SetObject(index, feed);
    K160_cam_set_feed_value(feed, data, index, g.get_real(8 + 8 * static_cast<std::size_t>(k)),
                            g.get_int(584 + 4 * static_cast<std::size_t>(k)), display[k]);
  }
  point(1205, 128, 504);
  point(1204, 152, 512);
  point(1206, 176, 516);
  if (indexes.has(37)) {
    const double pair[2] = {g.get_real(200), g.get_real(208)};
    data->SetPair2(37, pair);
  }
  length(42, 216);
  point(1203, 224, 532);
  {
    double v[3];
    vec(248, v);
    const int mode = g.get_int(556);
    // Mode 4 with the vector (0,0,1) gives a direction and is stored back as 1; mode 4 with a zero
    // vector, or mode 2, is stored back as 0.
    const bool made = (mode == 1 || mode == 4) && squared(v) > 1e-20;
    if (made && indexes.has(1215)) data->SetTag(1215, DIRR_create_doubles(part, 0, origin, v));
    // Changes the shared block itself. The table at the end copies offset 556 to index 29, so this
    // has to come before it.
    g.set_int(556, made ? 1 : 0);
  }
  {
    double v[3];
    vec(272, v);
    const int mode = g.get_int(560);
    const bool made = mode >= 1 && mode <= 5;
    if (made && indexes.has(1216)) data->SetTag(1216, DIRR_create_doubles(part, 0, origin, v));
    // Modes 1 to 5 keep their number, and another one such as 7 becomes 0; the table below then
    // copies the result to index 36.
    if (!made) g.set_int(560, 0);
  }
  length(54, 328);
  length(57, 336);
  if (indexes.has(58)) data->SetReal(58, g.get_real(344));
  // Pairs of index and byte offset. Offsets 504, 512, 516 and 532 are the flags that decided on
  // the points above, so they reach the data object even where no point was made.
  static const std::pair<int, std::size_t> kInts[] = {{21, 448}, {55, 644}, {24, 488}, {27, 504}, {30, 508},
                                                      {32, 512}, {34, 516}, {45, 528}, {47, 532}, {50, 544},
                                                      {51, 548}, {52, 552}, {29, 556}, {36, 560}, {43, 580},
                                                      {56, 648}};
  for (const auto& [index, at] : kInts) integer(index, at);
}

}  // namespace varnel::cam

// ---------------------------------------------------------------------------
// The exports
// ---------------------------------------------------------------------------
void K160_cam_convert_opr(Orv::OPR* opr, unsigned old_operation) {
  using namespace varnel::cam;
  // Moves the links of the old operation over to the new object one kind at a time: matrix,
  // operation data, main and sub operations, path. Tags are fetched before the old records that
  // lead to them are dropped.
  if (opr == nullptr) return;
  const tag_t old = old_operation;
  const tag_t tag = opr->ask_tag();
  tag_t self = tag;

  const std::string name = Orv::OM::UserObjectName::Get(old);
  if (!name.empty()) opr->SetName(name.c_str());

  double matrix[16];
  int error = 0;
  et0146(&old, matrix, &error);
  if (error == 0) {
    Orv::OM::Object* m =
        varnel::storage_or_raise(OM_create_object(Orv::OPR_matrixClassId), kSource, __LINE__, "an operation matrix");
    if (m != nullptr) OM_set_reals(m, Orv::OPR_matrix::elementsAttId, 0, 16, matrix);
    // The attribute is set in both branches, so a failed read leaves an explicit null rather than
    // whatever was there.
    OM_set_pointer(opr, Orv::OPR::transformationAttId, m);
  } else {
    OM_set_pointer(opr, Orv::OPR::transformationAttId, nullptr);
  }

  // The tag is held in `data` before record 1361 is removed from the old entity.
  if (tag_t data = et014b(&old); data != NULL_TAG) {
    et0118(&data, &self);
    drop_first(old, 1361);
  }

  if (WE_is_this_a_main_oper(old)) {
    // The number is taken before the loop because each round removes a record; reading sub
    // operation 1 each time therefore walks through them all.
    const int n = WE_ask_num_of_sub_opers(old);
    for (int i = 0; i < n; ++i) {
      tag_t sub = NULL_TAG;
      int sub_type = 0;
      WE_read_sub_operation(old, 1, &sub, &sub_type);
      drop_first(old, 1646);
      WE_link_main_and_sub(tag, sub, sub_type);
    }
  } else if (tag_t main = WE_ask_main_operation(old); main != old && main != NULL_TAG) {
    // Read while the old operation still has its 1647 record, which is dropped next.
    const int sub_type = WE_ask_sub_type(old);
    drop_first(old, 1647);
    WE_link_main_and_sub(main, tag, sub_type);
  }

  if (tag_t path = OPR_ask_path_tag(old); path != NULL_TAG) {
    // The old record goes before the new link is made, so the path does not stay attached to both
    // operations.
    drop_first(old, 1684);
    int code = rc(1684), partner = rc(1685), record = 0;
    rm208(&self, &code, &partner, &path, &record);
    // The path is held twice, as a record link between entities and as an object pointer; both
    // must name the same path.
    OM_set_pointer(opr, Orv::OPR::pathAttId, PATH_entity_ask_object_of_tag(path));
  }

  opr->SetPathUpdate(OPER_read_om_path_update(old));

  if (tag_t set = OPER_ask_template_tag(old); set != NULL_TAG) OCC_delete_ref_set(set);
}

void K160_cam_convert_opr_data(Orv::OPR_data* data, unsigned old_entity) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  const tag_t old = old_entity;
  int kind[kOperationHeaderInts] = {};
  int error = 0, one = 1;
  et0132(&old, &one, kind, &error);
  // A header that cannot be read gives type code 0, which is then passed to the event conversions
  // below.
  const int type_code = error == 0 ? kind[2] : 0;
  const ClassIndexes indexes(data);
  tag_t self = data->ask_tag();
  const tag_t part = PART_ask_part_of_object(old);

  // 2. Type names and count.
  char text[CAM_NAME_SIZE];
  if (OPER_id_ask_opt_type_name(old, text)) data->SetText(105, text);
  if (OPER_id_ask_opt_subtype_name(old, text)) data->SetText(106, text);
  if (indexes.has(107)) data->SetInt(107, et0149(&old));

  // 3. Geometry lists move to the data entity with their events.
  for (int left = count_of(old, 592); left > 0; --left) {
    int list_kind = 0, status = 0;
    tag_t geometry = NULL_TAG;
    et0133(&old, &one, &list_kind, &geometry, &status);
    // The list that could not be read, and those behind it, stay on the old entity.
    if (status != 0) break;
    // The list is attached to the new entity before its record is dropped from the old one.
    et0103(&self, &geometry, &list_kind);
    K160_cam_convert_geometry_events(type_code, geometry);
    drop_first(old, 592);
  }

  // 4. Lists of the master entity.
  if (tag_t master = OPER_id_ask_master_eid(old); master != NULL_TAG) {
    for (int left = count_of(master, 1586); left > 0; --left) {
      tag_t listed = tag_at(master, 1586, 1);
      int value = 0;
      ints_at(master, 1586, 1, 2, 1, &value);
      // Tag and value are already in locals, so the record can leave the master here and be
      // rebuilt under the same code index on the new entity.
      drop_first(master, 1586);
      K160_cam_convert_list_events(type_code, listed);
      int code = rc(1586), partner = 0, record = 0, two = 2;
      rm241(&self, &code, &partner, &one, &listed, &record);
      rm432(&self, &code, &record, &two, &one, &value);
    }
  }

  // 5, 6. Machine coordinate system and pair.
  double placement[9];
  et0142(&old, &one, placement, &error);
  if (error == 0 && indexes.has(59)) data->SetTag(59, csys_from_placement(part, placement));
  double pair[2];
  int pair_kind = 0;
  et0141(&old, pair, &pair_kind, &error);
  if (error == 0 && indexes.has(109)) {
    // Kind 2 keeps the order and another kind swaps it: (10, 3) is stored as (10, 3) for kind 2
    // and as (3, 10) for kind 1.
    const double values[2] = {pair_kind == 2 ? pair[0] : pair[1], pair_kind == 2 ? pair[1] : pair[0]};
    data->SetPair2(109, values);
  }

  // 7, 8. Template and display objects.
  tag_t templ = NULL_TAG;
  int selector = 2;
  et0145(&old, &selector, &templ, &error);
  if (error == 0) et0115(&self, &templ);
  convert_display(data, indexes, old);

  // 9. The parameter set.
  const tag_t pset = et0136(&old, &one);
  if (pset != NULL_TAG) {
    K160_cam_convert_global_params(data, pset, old);
    tag_t set = pset;
    // The same read as for the operation above, now on the parameter set, with the result going to
    // index 60 instead of 59.
    et0142(&set, &one, placement, &error);
    if (error == 0 && indexes.has(60)) data->SetTag(60, csys_from_placement(part, placement));

    // 10. Its two event lists.
    {
      // The two lists are read with this pool, so the block must enclose their conversion.
      Pool pool("Temp pool ");
      int counts[2];
      int* lists[2];
      int extras[2];
      MCE_read_parm_entity(pset, pool.pool, counts, lists, extras);
      // List 0 is made with number 1 and stored at index 114, list 1 with number 2 at index 115;
      // an empty list leaves its index unset.
      for (int k = 0; k < 2; ++k) {
        if (counts[k] <= 0) continue;
        Orv::PATH_ud_entity* events = Orv::PATH_ud_entityFactory::object(self, k + 1, 0);
        if (events == nullptr) continue;
        PATH_ude_convert_list(events, counts[k], lists[k], type_code);
        events->SetExtraValue(extras[k]);
        data->SetTag(k == 0 ? 114 : 115, events->ask_tag());
      }
    }
    // 11. Its post-set events go.
    for (int left = count_of(pset, 1508); left > 0; --left) {
      tag_t event = NULL_TAG;
      int event_kind = 0, word = 0;
      et1650(&set, &one, &event, &event_kind, &word);
      // A record without an event ends the loop and remains on the set, together with those after
      // it.
      if (event == NULL_TAG) break;
      drop_first(pset, 1508);
      UPDATE_log_entity_to_delete(event);
    }
  }

  // 12. The old transformation's first 13 values and a count.
  double matrix[16];
  et0146(&old, matrix, &error);
  if (error == 0) data->SetRealList(110, 13, matrix);
  if (indexes.has(111)) data->SetInt(111, et0144(&old));

  // 13. Dialog items.
  convert_items(self, old);

  // 14. Smart-object references.
  const int refs = count_of(old, 1882);
  // Runs after the global parameters on purpose of order: a reference with key 1203 to 1206
  // replaces the point made from the block for that index.
  for (int i = 1; i <= refs; ++i) {
    int key = 0;
    ints_at(old, 1882, i, 2, 1, &key);
    const tag_t ref = tag_at(old, 1882, i);
    // The key doubles as the index in the data object. 1202 is accepted without being written; an
    // unlisted key is noted and the loop goes on.
    switch (key) {
      case 1200: case 1201: case 1203: case 1204: case 1205: case 1206: data->SetTag(key, ref); break;
      case 1202: break;
      default: ERROR_note(kSource, __LINE__, "Invalid smart object type"); break;
    }
  }

  // 15.
  ES_copy_all_attributes(old, self, true);
}
