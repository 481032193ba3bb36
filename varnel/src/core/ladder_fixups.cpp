// Ladder record fix-ups: the small record-level steps the version ladder runs to
// rewrite or remove records and entities that older releases left behind, the
// per-entity tolerance relay the host may also call, and the sequence of surface
// fix-ups of the oldest parts.
//
// Every step works on the work part through the record manager and catches
// nothing: a host error ends the step and goes on to the ladder. Entities are only
// logged for deletion here; they go when the host processes its update log.
#include <cctype>
#include <cstddef>
#include <vector>

#include "support/support.h"
#include "varnel/core.h"
#include "varnel/geometry.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Record codes named by their index into the host's record-code table.
constexpr int kIdxFlagRecord = 4;          // the old parameters' flag
constexpr int kIdxType86Records = 300;
constexpr int kIdxType87Records = 314;
constexpr int kIdxToleranceRecord = 326;
constexpr int kIdxName = 938;              // name text of a type-141 entity
constexpr int kIdxOldToleranceParms = 1484;
constexpr int kIdxToleranceParms = 1590;

// Literal codes of the oldest tolerance parameters and of their converted form.
constexpr int kOldestToleranceParms = 3085506;
constexpr int kConvertedToleranceParms = 5463234;

// Old records of that code are removed in one fixed run of 19, whatever is present.
constexpr int kOldestToleranceParmsDeleteCount = 19;

// Capacity of the name text read from a code-938 record.
constexpr int kNameCapacity = 100;

// The stamp of this file in notes the host sees.
constexpr const char* kSourceFile = "varnel/no/ind/ladder_fixups";

// Byte offset of the part's length unit (a double) in the host block "acom".
constexpr std::size_t kAcomLengthUnit = 1040;

const int* code_at(int index) { return &RM__record_type_codes[index]; }

int count_records(tag_t tag, const int* code) {
  int count = 0;
  rm503(&tag, code, &count);
  return count;
}

// Reads the int elements 1..11 of record 1: elements 1, 2 and 3 one at a time,
// then 4 to 11 in one run.
void read_parameter_ints(tag_t tag, const int* code, int (&ints)[11]) {
  const int record = 1;
  const int one = 1;
  for (int item = 1; item <= 3; ++item) rm422(&tag, code, &record, &item, &one, &ints[item - 1]);
  const int item4 = 4;
  const int eight = 8;
  rm422(&tag, code, &record, &item4, &eight, &ints[3]);
}

// The next entity of the type after `tag` in a tag-based cycle (0 at the end).
tag_t next_of_type(int type, tag_t tag) {
  tag_t next = tag;
  es0064(&type, &next);
  return next;
}

bool in_range(int value, int lo, int hi) { return lo <= value && value <= hi; }

// ---------------------------------------------------------------------------
// Per-entity rewrites
// ---------------------------------------------------------------------------

// Type 89 goes; type 85 gets its oldest tolerance parameters in the converted
// layout, the nine reals followed by nine reals of 1.0.
void ES_convert_type85_record_v10(tag_t* tag, int* type, int* /*subtype*/) {
  if (*type == RM_TYPE_89) {
    UPDATE_log_entity_to_delete(*tag);
    return;
  }
  if (*type != RM_TYPE_85) return;
  const int old_code = kOldestToleranceParms;
  if (count_records(*tag, &old_code) < 1) return;

  int ints[11] = {};
  read_parameter_ints(*tag, &old_code, ints);
  double reals[18] = {};
  const int record = 1;
  const int item12 = 12;
  const int nine = 9;
  rm423(tag, &old_code, &record, &item12, &nine, reals);
  for (int i = 9; i < 18; ++i) reals[i] = 1.0;

  const int new_code = kConvertedToleranceParms;
  int new_record = 0;
  rm206(tag, &new_code, &new_record);
  const int item1 = 1;
  const int eleven = 11;
  const int eighteen = 18;
  rm432(tag, &new_code, &new_record, &item1, &eleven, ints);
  rm433(tag, &new_code, &new_record, &item12, &eighteen, reals);

  const int delete_count = kOldestToleranceParmsDeleteCount;
  rm222(tag, &old_code, &item1, &delete_count);
}

// Type 86 loses its code-300 records, type 87 its code-314 records.
void ES_remove_type86_87_record(tag_t* tag, int* type, int* /*subtype*/) {
  const int* code = nullptr;
  if (*type == RM_TYPE_86) {
    code = code_at(kIdxType86Records);
  } else if (*type == RM_TYPE_87) {
    code = code_at(kIdxType87Records);
  } else {
    return;
  }
  const int count = count_records(*tag, code);
  if (count < 1) return;
  const int first = 1;
  rm222(tag, code, &first, &count);
}

// Moves the old tolerance parameters (code 1484) and their flag (code 4) into one
// relaid parameter record (code 1590).
void km_v103_relay_parm_record(tag_t tag) {
  const int* old_code = code_at(kIdxOldToleranceParms);
  int ints[11] = {};
  read_parameter_ints(tag, old_code, ints);
  double reals[18] = {};
  const int record = 1;
  const int item1 = 1;
  const int item12 = 12;
  const int eighteen = 18;
  rm423(&tag, old_code, &record, &item12, &eighteen, reals);
  const int old_count = count_records(tag, old_code);
  rm222(&tag, old_code, &item1, &old_count);

  int flag = 0;
  const int* flag_code = code_at(kIdxFlagRecord);
  const int flag_count = count_records(tag, flag_code);
  if (flag_count > 0) {
    int value = 0;
    const int one = 1;
    rm402(&tag, flag_code, &record, &one, &value);
    rm222(&tag, flag_code, &item1, &flag_count);
    flag = value == 1 ? 1 : 0;
  }

  const int* new_code = code_at(kIdxToleranceParms);
  int new_record = 0;
  rm206(&tag, new_code, &new_record);
  const int one = 1;
  const int eleven = 11;
  rm432(&tag, new_code, &new_record, &item1, &eleven, ints);
  rm433(&tag, new_code, &new_record, &item12, &eighteen, reals);
  const int item84 = 84;
  const double unit = 1.0;
  rm433(&tag, new_code, &new_record, &item84, &one, &unit);
  const int item88 = 88;
  const int zero = 0;
  rm432(&tag, new_code, &new_record, &item88, &one, &zero);
  const int item89 = 89;
  rm432(&tag, new_code, &new_record, &item89, &one, &flag);
}

// Resets the tolerance record (code 326): ints 6..11 to 0, 0, 1, 0, 0, 0 and the
// real 12 to a millionth of the part's length unit. An entity without the record
// keeps its relaid parameters and is noted: there is nothing to reset.
void km_v103_set_tolerance(tag_t tag) {
  const int* code = code_at(kIdxToleranceRecord);
  if (count_records(tag, code) < 1) {
    ERROR_note(kSourceFile, __LINE__, "entity %u has no tolerance record; its tolerance is left unset", tag);
    return;
  }
  const int record = 1;
  const int item1 = 1;
  const int eleven = 11;
  int ints[11] = {};
  rm422(&tag, code, &record, &item1, &eleven, ints);
  const int reset[6] = {0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) ints[5 + i] = reset[i];
  rm432(&tag, code, &record, &item1, &eleven, ints);

  zjhost::GlobalBlock* acom = zjhost::block("acom");
  const double length_unit = acom != nullptr ? acom->get_real(kAcomLengthUnit) : 0.0;
  const double tolerance = length_unit * 1e-6;
  const int item12 = 12;
  const int one = 1;
  rm433(&tag, code, &record, &item12, &one, &tolerance);
}

// ---------------------------------------------------------------------------
// Purge of obsolete entities
// ---------------------------------------------------------------------------

// Obsolete types whose entities are purged by result 1, by version.
constexpr int kObsoleteUpToV3[] = {37, 38, 39, 40};
constexpr int kObsoleteV4ToV15[] = {151, 152, 153, 155, 156, 157, 160, 161, 162, 163, 164};
// Obsolete types purged by result 2.
constexpr int kObsoleteAnyVersion[] = {56, 57, 58, 59, 91, 92, 93, 94, 95, 96, 171, 172, 173, 174};

// Logs every entity of the type for deletion; whether there was one.
bool log_all_of_type(int type) {
  bool any = false;
  tag_t tag = NULL_TAG;
  while (es0079(&type, &tag) != NULL_TAG) {
    UPDATE_log_entity_to_delete(tag);
    any = true;
  }
  return any;
}

// Entities whose relationships may hold records that depend on them.
bool has_dependents(int type) {
  return in_range(type, 85, 99) || in_range(type, 56, 58) || in_range(type, 171, 174);
}

// Members of such relationships that go with them.
bool is_dependent_member(int type) { return in_range(type, 85, 90) || in_range(type, 97, 99); }

// The update-list event of the entities logged for deletion.
constexpr int kDeletionEvent = 7;

// The relationship kind (2, 2) whose members depend on the entity.
constexpr int kDependentsKind1 = 2;
constexpr int kDependentsKind2 = 2;

// Ends a relationship cycle left open on every path.
class RelationshipCycle {
 public:
  explicit RelationshipCycle(tag_t entity) { RM_init_relationship_cycle(entity, &cycle_); }
  ~RelationshipCycle() {
    if (cycle_ != nullptr)
      varnel::clean_up("RM_abort_relationship_cycle", [this] { RM_abort_relationship_cycle(&cycle_); });
  }
  RelationshipCycle(const RelationshipCycle&) = delete;
  RelationshipCycle& operator=(const RelationshipCycle&) = delete;
  // The next relationship; false at the end of the cycle.
  bool next(int* code, int* kind1, int* kind2, int* members) {
    if (cycle_ == nullptr) return false;
    RM_cycle_relationships(&cycle_, code, kind1, kind2, members);
    return *code != 0;
  }

 private:
  RM_relationship_cycle_t cycle_ = nullptr;
};

// Deletes the update-list iterator on every path.
struct IteratorOwner {
  Orv::UPDATE_list_iterator* it;
  ~IteratorOwner() {
    if (it != nullptr) varnel::clean_up("OM_delete_object", [this] { OM_delete_object(it); });
  }
};

// Logs the members of the entity's relationships of kind (2, 2) that are of a
// dependent type. The walk stops after as many such relationships as the record
// manager counts, or when the cycle ends, whichever comes first.
void log_dependent_members(tag_t entity) {
  int codes = 0;
  int relationships = 0;
  rm517(&entity, &codes, &relationships);
  if (relationships <= 0) return;

  RelationshipCycle cycle(entity);
  int seen = 0;
  int code = 0;
  int kind1 = 0;
  int kind2 = 0;
  int members = 0;
  while (seen < relationships && cycle.next(&code, &kind1, &kind2, &members)) {
    if (kind1 != kDependentsKind1 || kind2 != kDependentsKind2) continue;
    ++seen;
    if (members <= 0) continue;
    // Members 1..n, read from record 1 on, whether the code holds one tag per
    // record or all of them in one.
    std::vector<tag_t> tags(static_cast<std::size_t>(members), NULL_TAG);
    const int first = 1;
    rm407(&entity, &code, &first, &members, tags.data());
    for (tag_t member : tags) {
      if (member == NULL_TAG) continue;
      int type = 0;
      int subtype = 0;
      rm515(&member, &type, &subtype);
      if (is_dependent_member(type)) UPDATE_log_entity_to_delete(member);
    }
  }
}

// For each logged entity of a dependents-bearing type, logs the dependent members
// of its relationships. The walk runs over a copy of the list as it stands when the
// walk starts: members logged on the way are not walked themselves.
void log_dependents_of_logged_entities() {
  IteratorOwner owner{Orv::UPDATE_list_iteratorFactory::object(kDeletionEvent)};
  if (owner.it == nullptr) return;
  std::vector<tag_t> logged;
  for (tag_t entity = owner.it->Next(); entity != NULL_TAG; entity = owner.it->Next()) logged.push_back(entity);
  for (tag_t entity : logged) {
    int type = 0;
    int subtype = 0;
    rm515(&entity, &type, &subtype);
    if (has_dependents(type)) log_dependent_members(entity);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Ladder steps
// ---------------------------------------------------------------------------

void names_to_lower_case() {
  const int* code = code_at(kIdxName);
  int type = 141;
  tag_t tag = NULL_TAG;
  while (es0064(&type, &tag) != NULL_TAG) {
    if (count_records(tag, code) < 1) continue;
    // One byte beyond the capacity for the terminator, whatever length comes back.
    char name[kNameCapacity + 1] = {};
    const int record = 1;
    const int capacity = kNameCapacity;
    int length = 0;
    rm405(&tag, code, &record, &capacity, name, &length);
    if (length < 0) length = 0;
    if (length > kNameCapacity) length = kNameCapacity;
    name[length] = '\0';
    for (int i = 0; i < length && name[i] != '\0'; ++i) {
      name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    rm415(&tag, code, &record, &length, name);
  }
}

void ES_convert_type85_89_v10() {
  for (const int cycled : {RM_TYPE_85, RM_TYPE_89}) {
    int type = cycled;
    tag_t tag = NULL_TAG;
    es0064(&type, &tag);
    while (tag != NULL_TAG) {
      int entity_type = 0;
      int subtype = 0;
      rm515(&tag, &entity_type, &subtype);
      // The cycle moves on before the entity may be logged for deletion.
      const tag_t next = next_of_type(cycled, tag);
      tag_t current = tag;
      ES_convert_type85_record_v10(&current, &entity_type, &subtype);
      tag = next;
    }
  }
}

void ES_remove_86_87_records_v16() {
  const tag_t work_part = CONTEXT_ask_work_part();
  for (const int type : {RM_TYPE_86, RM_TYPE_87}) {
    Orv::Part::TypeIterator it(work_part, type);
    for (tag_t tag = it.Begin(); tag != NULL_TAG; tag = it.Next()) {
      int entity_type = 0;
      int subtype = 0;
      rm515(&tag, &entity_type, &subtype);
      tag_t current = tag;
      ES_remove_type86_87_record(&current, &entity_type, &subtype);
    }
  }
}

void ES_remove_obsolete_86_87_records() {
  int type = RM_TYPE_86;
  tag_t tag = NULL_TAG;
  es0064(&type, &tag);
  while (tag != NULL_TAG) {
    int entity_type = 0;
    int subtype = 0;
    rm515(&tag, &entity_type, &subtype);
    tag_t current = tag;
    ES_remove_type86_87_record(&current, &entity_type, &subtype);
    tag = next_of_type(RM_TYPE_86, tag);
    if (entity_type == RM_TYPE_86 && in_range(subtype, 17, 20)) UPDATE_log_entity_to_delete(current);
  }
}

void PART__purge_obsolete_records(int* version, int* result) {
  *result = 0;
  if (*version >= 16) return;

  bool first_kind = false;
  int type53 = RM_TYPE_53;
  tag_t tag = NULL_TAG;
  while (es0079(&type53, &tag) != NULL_TAG) {
    int type = 0;
    int subtype = 0;
    rm515(&tag, &type, &subtype);
    if (subtype == 18 || subtype == 31) {
      UPDATE_log_entity_to_delete(tag);
      first_kind = true;
    }
  }
  if (*version <= 3) {
    for (const int type : kObsoleteUpToV3) first_kind = log_all_of_type(type) || first_kind;
  } else {
    for (const int type : kObsoleteV4ToV15) first_kind = log_all_of_type(type) || first_kind;
  }
  if (first_kind) *result = 1;

  bool second_kind = false;
  for (const int type : kObsoleteAnyVersion) second_kind = log_all_of_type(type) || second_kind;
  if (second_kind) *result += 2;

  if (*result == 0) return;
  log_dependents_of_logged_entities();
}

void km_v103_parm_convert_all() {
  int type = 85;
  tag_t tag = NULL_TAG;
  while (es0064(&type, &tag) != NULL_TAG) km_v103_parm_convert(tag);
}

bool PART__delete_obsolete_type53_records() {
  RM_type_cursor_t cursor{};
  tag_t tag = RM_start_type_cycle_in_part(CONTEXT_ask_work_part(), 53, &cursor);
  while (tag != NULL_TAG) {
    int type = 0;
    int subtype = 0;
    rm515(&tag, &type, &subtype);
    if (subtype == 14) {
      RM_set_dont_mark_as_modified(tag);
      UPDATE_log_entity_to_delete(tag);
    }
    tag = RM_next_entity_by_type(&cursor);
  }
  return tag != NULL_TAG;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

void km_v103_parm_convert(unsigned entity) {
  if (count_records(entity, code_at(kIdxOldToleranceParms)) < 1) return;
  km_v103_relay_parm_record(entity);
  km_v103_set_tolerance(entity);
}

void fixsrf() {
  if (revins <= 3) {
    int current_part_revision = ZJ_ask_current_part_revision();
    fixsrf_convert_surfaces(&current_part_revision, &revins);
  }
  fixsrf_unshare_defining_curves();
  fixsrf_unshare_boundary_curves();
}
