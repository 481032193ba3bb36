// CAM records of the host stand-in: the records of old operations that the V16 in-path
// converters read (transformation, display, feeds, counts, names, events, paths).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// Host codes of the records, by role.
enum Role : int {
  // The position of a role selects its entry in the two arrays of code_of and is added to the base
  // key, so the order here and there must stay the same and kRoles must stay last.
  kTransform, kPair, kDisplay, kFeed, kCounts, kEvents1, kEvents2, kNames, kPathUpdate, kPlanar, kContour, kDrilling,
  kRoles
};

int code_of(Role role) {
  // Runs once, at the first use of any role, and registers the codes of all roles in one go.
  static const std::array<int, kRoles> codes = [] {
    const char* names[kRoles] = {"old transformation", "pair of an operation", "display record", "feed records",
                                 "counts of an operation", "first event list", "second event list",
                                 "type names of an operation", "path update of an operation", "planar-milling block",
                                 "contour block", "drilling block"};
    // These strings fix the item numbers used below. "i8 r8 c1" puts the ints at 1 to 8, the reals
    // at 9 to 16 and the text at 17. The "i40 r40" layouts must agree with kOldBlockInts and
    // kOldBlockReals, since the block routines address the reals from kOldBlockInts + 1.
    const char* kinds[kRoles] = {"r16", "r2 i1", "i8 r8 c1", "i2", "i2", "i1", "i1", "c1", "i1", "i40 r40", "i40 r40",
                                 "i40 r40"};
    std::array<int, kRoles> out{};
    for (int i = 0; i < kRoles; ++i) {
      zjhost::rm::CodeSpec spec;
      spec.name = names[i];
      spec.kinds = kinds[i];
      out[static_cast<std::size_t>(i)] = zjhost::rm::register_code(0x4F503130 + i, spec);
    }
    return out;
  }();
  return codes[static_cast<std::size_t>(role)];
}

int count_of(tag_t entity, Role role) {
  // Anything that is not an entity counts as having no records, which lets the readers below use
  // this count as their only check.
  if (!RM_is_rm_entity(entity)) return 0;
  int code = code_of(role);
  return rm503(&entity, &code, nullptr);
}

// A fresh record of the role on the entity (the old ones of the role go when `only`).
int new_record(tag_t entity, Role role, bool only) {
  int code = code_of(role), record = 0;
  // The readers of single-record roles look at record 1, so their writers clear the role first.
  // Lists pass false and grow by one record.
  if (only) rm221(&entity, &code);
  rm206(&entity, &code, &record);
  return record;
}

// These four wrappers take plain values and hand their addresses to the rm routines, which expect
// pointers. Records and items count from 1, and the readers' callers check count_of beforehand.
void read_ints(tag_t entity, Role role, int record, int item, int n, int* out) {
  int code = code_of(role);
  rm422(&entity, &code, &record, &item, &n, out);
}
void read_reals(tag_t entity, Role role, int record, int item, int n, double* out) {
  int code = code_of(role);
  rm423(&entity, &code, &record, &item, &n, out);
}
void write_ints(tag_t entity, Role role, int record, int item, int n, const int* values) {
  int code = code_of(role);
  rm432(&entity, &code, &record, &item, &n, values);
}
void write_reals(tag_t entity, Role role, int record, int item, int n, const double* values) {
  int code = code_of(role);
  rm433(&entity, &code, &record, &item, &n, values);
}
// The text of record `record` of the role, bounded and terminated.
void read_text(tag_t entity, Role role, int record, int item, char* out, int capacity) {
  // One byte of the capacity is reserved for the terminator: a capacity of 201 reads at most 200
  // characters.
  int code = code_of(role), length = 0, cap = capacity - 1;
  std::vector<char> buffer(static_cast<std::size_t>(cap));
  rm425(&entity, &code, &record, &item, &cap, buffer.data(), &length);
  // The reported length is bounded before it is used, so the copy stays inside the buffer and the
  // terminator lands at out[cap] at the latest.
  length = std::clamp(length, 0, cap);
  std::memcpy(out, buffer.data(), static_cast<std::size_t>(length));
  out[length] = '\0';
}

}  // namespace

void et0146(const tag_t* entity, double values[16], int* error) {
  // The error-reporting readers in this file share this pattern: clear the outputs, set error to
  // 1, let a status from enter replace it, and set 0 only at the end. A caller therefore finds
  // zeros whenever the record is missing.
  std::fill(values, values + 16, 0.0);
  *error = 1;
  if (auto st = zjhost::enter("et0146", *entity)) {
    *error = *st;
    return;
  }
  if (count_of(*entity, kTransform) < 1) return;
  read_reals(*entity, kTransform, 1, 1, 16, values);
  *error = 0;
}

void et0141(const tag_t* entity, double values[2], int* kind, int* error) {
  values[0] = values[1] = 0.0;
  *kind = 0;
  *error = 1;
  if (auto st = zjhost::enter("et0141", *entity)) {
    *error = *st;
    return;
  }
  if (count_of(*entity, kPair) < 1) return;
  read_reals(*entity, kPair, 1, 1, 2, values);
  // The kind is item 3 because the two reals take items 1 and 2; set_pair_record writes the same
  // layout.
  read_ints(*entity, kPair, 1, 3, 1, kind);
  *error = 0;
}

void et0140(const tag_t* entity, int ints[8], double reals[8], char name[201], int* error) {
  std::fill(ints, ints + 8, 0);
  std::fill(reals, reals + 8, 0.0);
  name[0] = '\0';
  *error = 1;
  if (auto st = zjhost::enter("et0140", *entity)) {
    *error = *st;
    return;
  }
  if (count_of(*entity, kDisplay) < 1) return;
  read_ints(*entity, kDisplay, 1, 1, 8, ints);
  read_reals(*entity, kDisplay, 1, 9, 8, reals);
  // The capacity matches the name[201] parameter, so a longer stored name is cut to 200
  // characters.
  read_text(*entity, kDisplay, 1, 17, name, 201);
  *error = 0;
}

void et0138(const tag_t* entity, const int* position, int ints[2], int* error) {
  ints[0] = ints[1] = 0;
  *error = 1;
  if (auto st = zjhost::enter("et0138", *entity, *position)) {
    *error = *st;
    return;
  }
  // Feed positions are record numbers, counted from 1; 0 or a position past the last record leaves
  // error at 1 and both ints at 0.
  if (*position < 1 || *position > count_of(*entity, kFeed)) return;
  read_ints(*entity, kFeed, *position, 1, 2, ints);
  *error = 0;
}

int et0149(const tag_t* entity) {
  if (auto st = zjhost::enter("et0149", *entity)) return *st;
  int counts[2] = {0, 0};
  // et0149 and et0144 read the same two-int record and return its first and second value. Without
  // a record the answer is 0.
  if (count_of(*entity, kCounts) > 0) read_ints(*entity, kCounts, 1, 1, 2, counts);
  return counts[0];
}

int et0144(const tag_t* entity) {
  if (auto st = zjhost::enter("et0144", *entity)) return *st;
  int counts[2] = {0, 0};
  if (count_of(*entity, kCounts) > 0) read_ints(*entity, kCounts, 1, 1, 2, counts);
  return counts[1];
}

void et0115(const tag_t* data, const tag_t* templ) {
  if (zjhost::enter_j("et0115", *data, *templ)) return;
  // A tool becomes the operation's tool link, anything else its template.
  const int selector = RM_is_rm_entity(*templ) && RM_ask_entity_type(*templ) == Orv::RM_TYPE_CAM_TOOL ? 1 : 2;
  // Selector 1 is reached only when `templ` is an entity of the tool type; a tag that is no entity
  // is linked under selector 2.
  zjhost::cam::set_operation_link(*data, selector, *templ);
}

void et0732(const tag_t* pset, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("et0732", *pset)) {
    *error = *st;
    return;
  }
  if (!RM_is_rm_entity(*pset)) return;
  zjhost::GlobalBlock* global = zjhost::block("globap");
  // The set's own image of the block replaces the global contents. A set without one is no error:
  // the global block is cleared instead.
  if (zjhost::cam::has_entity_block(*pset, "globap")) {
    const zjhost::GlobalBlock* image = zjhost::cam::entity_block(*pset, "globap");
    // Copies the smaller of the two sizes, so an image longer than the global block cannot run
    // past its end.
    std::copy(image->data(), image->data() + std::min(image->size(), global->size()), global->data());
  } else {
    // Clearing keeps the values of a previously loaded set from showing through.
    global->clear();
  }
  *error = 0;
}

void MCE_read_parm_entity(tag_t pset, void* pool, int counts[2], int* lists[2], int extras[2]) {
  // Both halves start out empty, so each `continue` below leaves a valid result with a zero count
  // and a null list.
  for (int k = 0; k < 2; ++k) {
    counts[k] = 0;
    lists[k] = nullptr;
    extras[k] = 0;
  }
  if (zjhost::enter("MCE_read_parm_entity", pset)) return;
  for (int k = 0; k < 2; ++k) {
    const Role role = k == 0 ? kEvents1 : kEvents2;
    const int n = count_of(pset, role);
    if (n < 1) continue;
    // Record 1 holds the extra value and the events start at record 2. With four records,
    // extras[k] comes from record 1, out[0] to out[2] come from records 2 to 4, and counts[k] is
    // 3.
    read_ints(pset, role, 1, 1, 1, &extras[k]);
    if (n < 2) continue;
    // The array is taken from the caller's pool. If that yields null, the list stays empty
    // although its extra value has already been delivered.
    auto* out = zjhost::detail::take_in_pool<int>(pool, n - 1, "the events of a machine-control parameter set");
    if (out == nullptr) continue;
    for (int r = 2; r <= n; ++r) read_ints(pset, role, r, 1, 1, &out[r - 2]);
    counts[k] = n - 1;
    lists[k] = out;
  }
}

namespace {
bool type_name(const char* fn, tag_t operation, int record, char name[CAM_NAME_SIZE]) {
  name[0] = '\0';
  if (zjhost::enter(fn, operation)) return false;
  // Record 1 is the type name and record 2 the subtype name, in the order set_type_names stores
  // them, so an operation with a single record has no subtype name.
  if (count_of(operation, kNames) < record) return false;
  read_text(operation, kNames, record, 1, name, CAM_NAME_SIZE);
  // An empty stored name is reported as false, just like a missing one.
  return name[0] != '\0';
}
}  // namespace

bool OPER_id_ask_opt_type_name(tag_t operation, char name[CAM_NAME_SIZE]) {
  return type_name("OPER_id_ask_opt_type_name", operation, 1, name);
}
bool OPER_id_ask_opt_subtype_name(tag_t operation, char name[CAM_NAME_SIZE]) {
  return type_name("OPER_id_ask_opt_subtype_name", operation, 2, name);
}

tag_t OPER_id_ask_master_eid(tag_t operation) {
  if (zjhost::enter("OPER_id_ask_master_eid", operation)) return NULL_TAG;
  // The stand-in's old operations are their own master entities.
  return RM_is_rm_entity(operation) ? operation : NULL_TAG;
}

int OPER_read_om_path_update(tag_t operation) {
  if (auto st = zjhost::enter("OPER_read_om_path_update", operation)) return *st;
  int flag = 0;
  // Without a record the flag stays 0, so an unset flag and a stored 0 give the same answer.
  if (count_of(operation, kPathUpdate) > 0) read_ints(operation, kPathUpdate, 1, 1, 1, &flag);
  return flag;
}

tag_t OPER_ask_template_tag(tag_t operation) {
  if (zjhost::enter("OPER_ask_template_tag", operation)) return NULL_TAG;
  // The operation's template set: the first reference set of subtype 3 that holds it.
  for (tag_t set : Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(operation))
    if (RM_ask_entity_subtype(set) == 3) return set;
  return NULL_TAG;
}

tag_t OPR_ask_path_tag(tag_t operation) {
  if (zjhost::enter("OPR_ask_path_tag", operation)) return NULL_TAG;
  int code = zjhost::rm::rtc(1684), one = 1;
  // The entity test precedes the record count, and record 1 is read only once that count shows it
  // exists.
  if (!RM_is_rm_entity(operation) || rm503(&operation, &code, nullptr) < 1) return NULL_TAG;
  tag_t path = NULL_TAG;
  rm424(&operation, &code, &one, &path);
  return path;
}

namespace zjhost::cam {

void set_old_transformation(tag_t entity, const double values[16]) {
  // Replacing the old record keeps the matrix at record 1, where et0146 looks for it.
  write_reals(entity, kTransform, new_record(entity, kTransform, true), 1, 16, values);
}
void set_pair_record(tag_t entity, double first, double second, int kind) {
  // The record is created once and both writes use its number; a second new_record call would
  // clear what the first write stored.
  int r = new_record(entity, kPair, true);
  const double v[2] = {first, second};
  write_reals(entity, kPair, r, 1, 2, v);
  write_ints(entity, kPair, r, 3, 1, &kind);
}
void set_display_record(tag_t entity, const int ints[8], const double reals[8], const std::string& name) {
  int r = new_record(entity, kDisplay, true);
  write_ints(entity, kDisplay, r, 1, 8, ints);
  write_reals(entity, kDisplay, r, 9, 8, reals);
  // The name is stored at its full length; the limit of 200 characters applies only when et0140
  // reads it.
  int code = code_of(kDisplay), item = 17, length = static_cast<int>(name.size());
  rm435(&entity, &code, &r, &item, &length, name.data());
}
void set_feed_record(tag_t entity, int position, int first, int second) {
  while (count_of(entity, kFeed) < position) new_record(entity, kFeed, false);
  const int v[2] = {first, second};
  // By now enough records exist for `position`. With two records and position 4, records 3 and 4
  // are added and only record 4 is filled; a position that already exists is overwritten in place.
  write_ints(entity, kFeed, position, 1, 2, v);
}
void set_counts(tag_t entity, int count149, int count144) {
  // The order matters: et0149 returns the first value and et0144 the second.
  const int v[2] = {count149, count144};
  write_ints(entity, kCounts, new_record(entity, kCounts, true), 1, 2, v);
}
void set_event_list(tag_t pset, int list, int extra, const std::vector<int>& commands) {
  const Role role = list == 1 ? kEvents1 : kEvents2;
  // The extra value must be written first, as its record clears the old list and becomes record 1.
  // Commands {7, 9} then follow as records 2 and 3. Any `list` other than 1 means the second list.
  write_ints(pset, role, new_record(pset, role, true), 1, 1, &extra);
  for (int c : commands) write_ints(pset, role, new_record(pset, role, false), 1, 1, &c);
}
void set_type_names(tag_t operation, const std::string& type_name, const std::string& subtype_name) {
  int code = code_of(kNames);
  // The old names are cleared once, before the loop; clearing inside it would remove the type name
  // when the subtype name is added.
  rm221(&operation, &code);
  for (const std::string* n : {&type_name, &subtype_name}) {
    int length = static_cast<int>(n->size());
    rm205(&operation, &code, &length, n->data());
  }
}
void set_path_update(tag_t operation, int flag) {
  write_ints(operation, kPathUpdate, new_record(operation, kPathUpdate, true), 1, 1, &flag);
}

}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Old milling parameter blocks and geometry records
// ---------------------------------------------------------------------------
void et0733(const tag_t* pset, int ints[kMillBlockInts], double reals[kMillBlockReals], int* error) {
  std::fill(ints, ints + kMillBlockInts, 0);
  std::fill(reals, reals + kMillBlockReals, 0.0);
  *error = 1;
  if (auto st = zjhost::enter("et0733", *pset)) {
    *error = *st;
    return;
  }
  if (!RM_is_rm_entity(*pset)) return;
  // A set without the block succeeds with all values zero; error stays 1 only for a tag that is no
  // entity or when enter returns 1.
  if (zjhost::cam::has_entity_block(*pset, "millgp")) {
    const zjhost::GlobalBlock* image = zjhost::cam::entity_block(*pset, "millgp");
    // The doubles lie from byte 0 and the ints from byte 1000: reals[3] is read at 24 and ints[3]
    // at 1012.
    for (int i = 0; i < kMillBlockReals; ++i) reals[i] = image->get_real(8 * static_cast<std::size_t>(i));
    for (int i = 0; i < kMillBlockInts; ++i) ints[i] = image->get_int(1000 + 4 * static_cast<std::size_t>(i));
  }
  *error = 0;
}

namespace {
// Any number other than 741 and 743 selects the drilling block; et0746 relies on this.
Role block_role(int which) { return which == 741 ? kPlanar : which == 743 ? kContour : kDrilling; }
// The kind of a parameter set: the third int of its M0701C, else its subtype.
int pset_kind(tag_t pset) {
  int code = zjhost::cam::m0701c_code(), one = 1, three = 3, kind = 0;
  if (rm503(&pset, &code, nullptr) < 1) return RM_ask_entity_subtype(pset);
  // Reads one int at item 3 of record 1; the two constants give the item and the count.
  rm422(&pset, &code, &one, &three, &one, &kind);
  return kind;
}
// The record code of the block et0741 reads and et0711 writes: the wire-EDM block
// (code index 1230) of a wire-EDM set, the planar-milling block otherwise.
int own_block_code(tag_t pset, int which) {
  // The kind is looked up only for 741, so the contour and drilling blocks use their own codes
  // whatever the kind of the set.
  if (which == 741 && pset_kind(pset) == 700) return zjhost::rm::rtc(1230);
  return code_of(block_role(which));
}
void read_block(const char* fn, int which, const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals],
                int* error) {
  // Shared body of et0741, et0743 and et0746: `fn` is the name announced to enter and `which`
  // selects the record code.
  std::fill(ints, ints + kOldBlockInts, 0);
  std::fill(reals, reals + kOldBlockReals, 0.0);
  *error = 1;
  if (auto st = zjhost::enter(fn, *pset)) {
    *error = *st;
    return;
  }
  if (!RM_is_rm_entity(*pset)) return;
  int code = own_block_code(*pset, which), one = 1, n = kOldBlockInts, item = kOldBlockInts + 1;
  if (rm503(pset, &code, nullptr) < 1) return;
  rm422(pset, &code, &one, &one, &n, ints);
  // The rm routines take the count by pointer, so one variable serves the ints first and then the
  // reals, which begin right after the last int.
  n = kOldBlockReals;
  rm423(pset, &code, &one, &item, &n, reals);
  *error = 0;
}
void write_block(tag_t pset, int which, const int ints[kOldBlockInts], const double reals[kOldBlockReals]) {
  int code = own_block_code(pset, which), one = 1, record = 1, n = kOldBlockInts, item = kOldBlockInts + 1;
  // An existing block is overwritten in place as record 1; rm206 supplies a number only when the
  // set has no such record yet.
  if (rm503(&pset, &code, nullptr) < 1) rm206(&pset, &code, &record);
  rm432(&pset, &code, &record, &one, &n, ints);
  n = kOldBlockReals;
  rm433(&pset, &code, &record, &item, &n, reals);
}
}  // namespace

void et0741(const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals], int* error) {
  read_block("et0741", 741, pset, ints, reals, error);
}
void et0743(const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals], int* error) {
  read_block("et0743", 743, pset, ints, reals, error);
}
void et0746(const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals], int* error) {
  read_block("et0746", 746, pset, ints, reals, error);
}
void et0711(const tag_t* pset, const int ints[kOldBlockInts], const double reals[kOldBlockReals]) {
  if (zjhost::enter_j("et0711", *pset)) return;
  // Going through write_block gives the same code choice as et0741, so a set of kind 700 gets its
  // wire-EDM record written and read alike.
  if (RM_is_rm_entity(*pset)) write_block(*pset, 741, ints, reals);
}
void et0776(const tag_t* pset, const int ints[kOldBlockInts], const double reals[kOldBlockReals]) {
  if (zjhost::enter_j("et0776", *pset)) return;
  if (!RM_is_rm_entity(*pset)) return;
  // Reuses record 1 when there is one, so repeated calls keep a single drilling block, the one
  // et0746 reads.
  int r = count_of(*pset, kDrilling) > 0 ? 1 : new_record(*pset, kDrilling, true);
  write_ints(*pset, kDrilling, r, 1, kOldBlockInts, ints);
  write_reals(*pset, kDrilling, r, kOldBlockInts + 1, kOldBlockReals, reals);
}

int OPER_ask_count_geom_list_recs(tag_t geometry) {
  if (auto st = zjhost::enter("OPER_ask_count_geom_list_recs", geometry)) return *st;
  int code = zjhost::rm::rtc(1676);
  return RM_is_rm_entity(geometry) ? rm503(&geometry, &code, nullptr) : 0;
}

void OPER_read_geom_list_record(tag_t geometry, int i, int* flag, int* kind, tag_t* member) {
  *flag = 0;
  *kind = 0;
  *member = NULL_TAG;
  if (zjhost::enter("OPER_read_geom_list_record", geometry, i)) return;
  int code = zjhost::rm::rtc(1676), two = 2, values[2] = {0, 0};
  // `i` counts from 1 up to the number given by OPER_ask_count_geom_list_recs. Outside that range
  // the outputs keep their zeros and the null tag.
  if (!RM_is_rm_entity(geometry) || i < 1 || i > rm503(&geometry, &code, nullptr)) return;
  rm424(&geometry, &code, &i, member);
  // Two ints starting at item 2, the kind first and then the flag, as add_geom_list_record writes
  // them.
  rm422(&geometry, &code, &i, &two, &two, values);
  *kind = values[0];
  *flag = values[1];
}

void zjhost::cam::set_old_block(tag_t pset, int which, const std::vector<int>& ints, const std::vector<double>& reals) {
  // The kind of the set is not consulted here, unlike in own_block_code. For a set of kind 700 the
  // caller has to pass 1230 itself, or et0741 will look under another code.
  int code = which == 1230 ? zjhost::rm::rtc(1230) : code_of(block_role(which));
  rm221(&pset, &code);
  std::vector<int> i(kOldBlockInts, 0);
  std::vector<double> d(kOldBlockReals, 0.0);
  // Short vectors are padded with zeros by the buffers above and long ones are cut at the block
  // size, so the record is always written in full.
  std::copy(ints.begin(), ints.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(ints.size(), i.size())), i.begin());
  std::copy(reals.begin(), reals.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(reals.size(), d.size())), d.begin());
  int record = 0, one = 1, n = kOldBlockInts, item = kOldBlockInts + 1;
  rm206(&pset, &code, &record);
  rm432(&pset, &code, &record, &one, &n, i.data());
  n = kOldBlockReals;
  rm433(&pset, &code, &record, &item, &n, d.data());
}

void zjhost::cam::add_geom_list_record(tag_t geometry, tag_t member, int kind, int flag) {
  int code = zjhost::rm::rtc(1676), partner = 0, one = 1, two = 2, record = 0;
  // Creates the record that ties the member to the geometry and yields its number, which the write
  // of kind and flag needs.
  rm241(&geometry, &code, &partner, &one, &member, &record);
  const int values[2] = {kind, flag};
  rm432(&geometry, &code, &record, &two, &two, values);
}

