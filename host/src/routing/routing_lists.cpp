// Routing library of the host stand-in: routing lists (entities of type 167) with
// named, typed fields and their records, reference tags and record hash.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "routing_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {
using zjhost::detail::hand_out;
// create_rlist passes this number to rm::attach_entity as the entity type of each list it builds.
constexpr int kTypeRoutingList = 167;

// The ids at namespace scope in this file are filled through this helper during static
// initialisation, top to bottom.
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

using zjhost::routing::construct;
using zjhost::routing::set_tags_of;
using zjhost::routing::tags_of;

// The dynamic_cast tests the real class, so a tag without an object and a tag of another class
// both end as null. The misuse report may return, therefore callers must test the result.
Orv::RLIST* list_of(const char* fn, tag_t list) {
  auto* l = dynamic_cast<Orv::RLIST*>(zjhost::object_of_tag(list));
  if (l == nullptr) zjhost::misuse(zjhost::kStrictBadArgument, "%s: tag %u is no routing list", fn, list);
  return l;
}
Orv::TBL_record* record_of(const char* fn, tag_t record) {
  auto* r = dynamic_cast<Orv::TBL_record*>(zjhost::object_of_tag(record));
  if (r == nullptr) zjhost::misuse(zjhost::kStrictBadArgument, "%s: tag %u is no table record", fn, record);
  return r;
}


// A record's texts are its own storage (not the session's), so that a part's table
// records hold no storage handed out by SM_alloc; readers get copies.
char* own_text(const char* text) {
  // The extra byte carries the terminating zero: "abc" takes 4 bytes and memcpy copies all 4.
  const std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Only type 4 owns its text; the other types keep a null pointer there. Clearing the pointer makes
// a second call harmless, since delete[] accepts null.
void free_field(TBL_field_s& f) {
  if (f.type == 4) delete[] f.s;
  f.s = nullptr;
}

// Takes ownership of the field's text. With a valid record the pointer moves into its vector and
// is freed by the record's destructor; with a bad tag it is freed here. Callers must not free it
// in either case.
void append(const char* fn, tag_t record, TBL_field_s f) {
  if (Orv::TBL_record* r = record_of(fn, record)) {
    r->fields.push_back(f);
  } else {
    free_field(f);
  }
}
}  // namespace

namespace Orv {
OM::ClassId RLISTClassId = zjhost::register_host_class("Orv::RLIST", "Orv::RM_entity");
OM::ClassId TBL_recordClassId = zjhost::register_host_class("Orv::TBL_record", "Orv::OM::TaggedObject");
OM::AttributeId RLIST::kindAttId = att("Orv::RLIST", "kind");
OM::AttributeId RLIST::namesAttId = att("Orv::RLIST", "names");
OM::AttributeId RLIST::recordsAttId = att("Orv::RLIST", "records");
OM::AttributeId RLIST::refTagsAttId = att("Orv::RLIST", "ref_tags");
OM::AttributeId RLIST::hashedAttId = att("Orv::RLIST", "hashed");
namespace {
// The comma expression exists to run both calls during static initialisation. It must stay below
// the two class ids, because it reads them and initialisation follows the order of the text.
[[maybe_unused]] const bool kClasses =
    (zjhost::set_host_class_constructor(RLISTClassId, &construct<RLIST>, sizeof(RLIST)),
     zjhost::set_host_class_constructor(TBL_recordClassId, &construct<TBL_record>, sizeof(TBL_record)), true);
}  // namespace
// Counterpart of the rm::attach_entity call in create_rlist, made with the same tag.
RLIST::~RLIST() { zjhost::rm::forget_entity(GetTag()); }
// Frees the type 4 texts, so a pointer obtained from TBL_ask_field_ptr, and the text behind it,
// ends with the record.
TBL_record::~TBL_record() {
  for (TBL_field_s& f : fields) free_field(f);
}

int RLIST::AskKind() const {
  if (zjhost::enter("Orv::RLIST::AskKind", GetTag())) return 0;
  return OM_ask_int(this, kindAttId);
}
// The caller owns the array and gives it back through RLIST_free_string_array.
void RLIST::AskFieldNames(int* count, char*** names) const {
  TBL_ask_table_field_names(GetTag(), count, names);
}
// Adds the tag at the end without looking for an equal one, so adding it twice stores it twice.
// RLIST_find_obj_in_ref_tags searches this same cell.
void RLIST::AddReferenceTag(tag_t tag) {
  if (zjhost::enter("Orv::RLIST::AddReferenceTag", GetTag(), tag)) return;
  std::vector<tag_t> v = tags_of(this, refTagsAttId);
  v.push_back(tag);
  set_tags_of(this, refTagsAttId, v);
}
}  // namespace Orv

Orv::OM::AttributeId ATT_field_table__RLIST9229 = att("Orv::RLIST", "field_table");
Orv::OM::AttributeId ATT_from_comp_table__RLIST5335 = att("Orv::RLIST", "from_comp_table");
Orv::OM::AttributeId ATT_to_comp_table__RLIST7606 = att("Orv::RLIST", "to_comp_table");
Orv::OM::AttributeId ATT_tbl_field_types__RLIST1463 = att("Orv::RLIST", "tbl_field_types");
Orv::OM::AttributeId ATT_tbl_forwardlinks__RLIST1689 = att("Orv::RLIST", "tbl_forwardlinks");
namespace {
// Stands after the definition of the field types id, which it reads during static initialisation.
[[maybe_unused]] const bool kIntArrays =
    (zjhost::declare_array(ATT_tbl_field_types__RLIST1463, zjhost::ArrayKind::Ints), true);
}  // namespace

namespace {
// Field names are kept as one text of names each ended by a newline.
std::vector<std::string> split_names(const Orv::RLIST* l) {
  std::vector<std::string> out;
  const char* all = OM_ask_string(l, Orv::RLIST::namesAttId);
  // A null text counts as no names, which gives an empty vector.
  std::string s = all == nullptr ? std::string() : std::string(all);
  std::size_t at = 0;
  // With "a\nbc\n" the first pass takes "a" and moves to 2, the second takes "bc" and moves to 5,
  // the size, so the last newline adds no empty name. An empty name in the middle is kept, which
  // preserves the positions of those after it.
  while (at < s.size()) {
    std::size_t nl = s.find('\n', at);
    // A last name without its newline still counts: it runs to the end of the text, and the next
    // position then lies past the size and ends the loop.
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}
}  // namespace

// Takes back what TBL_ask_table_field_names hands out. The count limits how many texts are
// released, which lets that function return a partly filled array.
void RLIST_free_string_array(int count, char** names) {
  zjhost::releasing(
      "RLIST_free_string_array", [&] { zjhost::detail::free_text_array(count, names); }, count);
}

void TBL_ask_table_field_names(tag_t list, int* count, char*** names) {
  *count = 0;
  *names = nullptr;
  if (zjhost::enter("TBL_ask_table_field_names", list)) return;
  Orv::RLIST* l = list_of("TBL_ask_table_field_names", list);
  if (l == nullptr) return;
  std::vector<std::string> v = split_names(l);
  // A list without names answers 0 and null, not an allocated array of length zero.
  if (v.empty()) return;
  auto** out = static_cast<char**>(SM_alloc(v.size() * sizeof(char*)));
  if (out == nullptr) zjhost::detail::raise_no_storage("the field names of a table");
  // A copy that fails gives back what was handed out so far, the array too.
  std::size_t made = 0;
  try {
    for (; made < v.size(); ++made) out[made] = zjhost::detail::copied_or_raise(SM_string_copy(v[made].c_str()));
  } catch (...) {
    // made is the index of the copy that failed. If the third copy fails it is 2, so slots 0 and 1
    // are freed and the slots never written are left alone.
    RLIST_free_string_array(static_cast<int>(made), out);
    throw;
  }
  *names = out;
  *count = static_cast<int>(v.size());
}

// The first record under a key pair wins; a later one with the same pair is dropped without a
// report. Null keys count as empty texts.
void RLIST_insert_record_into_hash_of_hash(const char* key1, const char* key2, Orv::OM::StringObjectMap* table,
                                           tag_t record) {
  if (zjhost::enter("RLIST_insert_record_into_hash_of_hash", key1 == nullptr ? "" : key1,
                    key2 == nullptr ? "" : key2, record))
    return;
  if (table == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RLIST_insert_record_into_hash_of_hash: no table");
    return;
  }
  // The keys stay a pair instead of one joined text, so "ab" with "c" and "a" with "bc" remain
  // different.
  std::pair<std::string, std::string> key{key1 == nullptr ? "" : key1, key2 == nullptr ? "" : key2};
  for (const auto& e : table->entries)
    if (e.first == key) return;
  table->entries.emplace_back(key, record);
}

// Gives the zero-based position of the first equal name, or -1 for an unknown name, a null name or
// a bad list. The position serves as a column for TBL_ask_field when the record's fields were
// appended in the order of the names.
int RLIST_ask_list_fld_offset(tag_t list, const char* name) {
  if (auto st = zjhost::enter("RLIST_ask_list_fld_offset", list, name)) return *st;
  Orv::RLIST* l = list_of("RLIST_ask_list_fld_offset", list);
  if (l == nullptr || name == nullptr) return -1;
  std::vector<std::string> v = split_names(l);
  auto it = std::find(v.begin(), v.end(), std::string(name));
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void RLIST_ask_list_records(tag_t list, int* count, tag_t** records) {
  // Handing out an empty vector first gives the early returns below a defined answer.
  hand_out(std::vector<tag_t>{}, count, records);
  if (zjhost::enter("RLIST_ask_list_records", list)) return;
  if (Orv::RLIST* l = list_of("RLIST_ask_list_records", list)) hand_out(tags_of(l, Orv::RLIST::recordsAttId), count, records);
}

void RLIST_delete_record(tag_t list, tag_t record) {
  if (zjhost::enter("RLIST_delete_record", list, record)) return;
  Orv::RLIST* l = list_of("RLIST_delete_record", list);
  if (l == nullptr) return;
  std::vector<tag_t> v = tags_of(l, Orv::RLIST::recordsAttId);
  auto it = std::find(v.begin(), v.end(), record);
  // A record that is not in this list is reported and not destroyed, as it may belong to another
  // list.
  if (it == v.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RLIST_delete_record: %u is no record of %u", record, list);
    return;
  }
  v.erase(it);
  set_tags_of(l, Orv::RLIST::recordsAttId, v);
  std::vector<tag_t> h = tags_of(l, Orv::RLIST::hashedAttId);
  // Removes every occurrence, because RLIST_insert_record_into_list_hash adds a record without
  // checking for an earlier entry.
  h.erase(std::remove(h.begin(), h.end(), record), h.end());
  set_tags_of(l, Orv::RLIST::hashedAttId, h);
  // Destroying comes last, when the record's tag has been taken out of both cells of the list.
  zjhost::destroy_object(record);
}

bool RLIST_find_obj_in_ref_tags(tag_t list, tag_t tag) {
  if (zjhost::enter("RLIST_find_obj_in_ref_tags", list, tag)) return false;
  Orv::RLIST* l = list_of("RLIST_find_obj_in_ref_tags", list);
  if (l == nullptr) return false;
  std::vector<tag_t> v = tags_of(l, Orv::RLIST::refTagsAttId);
  return std::find(v.begin(), v.end(), tag) != v.end();
}

void RLIST_insert_record_into_list_hash(tag_t list, tag_t record) {
  if (zjhost::enter("RLIST_insert_record_into_list_hash", list, record)) return;
  if (Orv::RLIST* l = list_of("RLIST_insert_record_into_list_hash", list)) {
    std::vector<tag_t> h = tags_of(l, Orv::RLIST::hashedAttId);
    h.push_back(record);
    set_tags_of(l, Orv::RLIST::hashedAttId, h);
  }
}

// The caller owns a text returned here, as it is a copy made by SM_string_copy. A bad record or a
// column outside 0 to size - 1 leaves type 2, so column 3 of a record with 3 fields gives no
// value.
void TBL_ask_field(tag_t record, int column, TBL_field_s* value) {
  *value = TBL_field_s{2, 0.0, 0, nullptr, NULL_TAG};
  if (zjhost::enter("TBL_ask_field", record, column)) return;
  Orv::TBL_record* r = record_of("TBL_ask_field", record);
  if (r == nullptr || column < 0 || static_cast<std::size_t>(column) >= r->fields.size()) return;
  // The copy is made first: a failing copy leaves the answer "nothing", never the
  // record's own text.
  TBL_field_s field = r->fields[static_cast<std::size_t>(column)];
  if (field.type == 4) field.s = zjhost::detail::copied_or_raise(SM_string_copy(field.s == nullptr ? "" : field.s));
  *value = field;
}

// Points into the record's own vector. Appending a field may move that storage and destroying the
// record ends it, so the pointer must not be kept across either. The text stays the record's
// property.
TBL_field_s* TBL_ask_field_ptr(tag_t record, int column) {
  if (zjhost::enter("TBL_ask_field_ptr", record, column)) return nullptr;
  Orv::TBL_record* r = record_of("TBL_ask_field_ptr", record);
  if (r == nullptr || column < 0 || static_cast<std::size_t>(column) >= r->fields.size()) return nullptr;
  return &r->fields[static_cast<std::size_t>(column)];
}

// NULL_TAG starts the walk. With records 11 and 12 the answers are 11, then 12, then NULL_TAG. A
// tag not in the list also ends the walk, so fetch the next record before deleting the current
// one.
tag_t TBL_cycle_records(tag_t list, tag_t record) {
  if (zjhost::enter("TBL_cycle_records", list, record)) return NULL_TAG;
  Orv::RLIST* l = list_of("TBL_cycle_records", list);
  if (l == nullptr) return NULL_TAG;
  std::vector<tag_t> v = tags_of(l, Orv::RLIST::recordsAttId);
  if (record == NULL_TAG) return v.empty() ? NULL_TAG : v.front();
  auto it = std::find(v.begin(), v.end(), record);
  return it == v.end() || it + 1 == v.end() ? NULL_TAG : *(it + 1);
}

// The record starts without fields and joins no list here; TBL_append_record does that.
tag_t TBL_create_record(tag_t list) {
  if (zjhost::enter("TBL_create_record", list)) return NULL_TAG;
  return zjhost::adopt_object(std::make_unique<Orv::TBL_record>(), Orv::TBL_recordClassId);
}

void TBL_append_double(tag_t record, double value) {
  if (zjhost::enter("TBL_append_double", record, value)) return;
  // The first number tells which member holds the value: 1 the double, 3 the int, 4 the text, 5
  // the tag, while 2 is the empty answer of TBL_ask_field.
  append("TBL_append_double", record, TBL_field_s{1, value, 0, nullptr, NULL_TAG});
}
void TBL_append_int(tag_t record, int value) {
  if (zjhost::enter("TBL_append_int", record, value)) return;
  append("TBL_append_int", record, TBL_field_s{3, 0.0, value, nullptr, NULL_TAG});
}
void TBL_append_string(tag_t record, const char* value) {
  if (zjhost::enter("TBL_append_string", record, value == nullptr ? "" : value)) return;
  // own_text allocates before the record is checked; append frees the copy if the tag is no
  // record.
  append("TBL_append_string", record, TBL_field_s{4, 0.0, 0, own_text(value == nullptr ? "" : value), NULL_TAG});
}
void TBL_append_tag(tag_t record, tag_t value) {
  if (zjhost::enter("TBL_append_tag", record, value)) return;
  append("TBL_append_tag", record, TBL_field_s{5, 0.0, 0, nullptr, value});
}
void TBL_append_record(tag_t list, tag_t record) {
  if (zjhost::enter("TBL_append_record", list, record)) return;
  Orv::RLIST* l = list_of("TBL_append_record", list);
  // Both tags are checked before the list is changed.
  if (l == nullptr || record_of("TBL_append_record", record) == nullptr) return;
  std::vector<tag_t> v = tags_of(l, Orv::RLIST::recordsAttId);
  v.push_back(record);
  set_tags_of(l, Orv::RLIST::recordsAttId, v);
}

namespace zjhost::routing {
std::vector<tag_t> tags_of(const Orv::OM::Object* object, const Orv::OM::AttributeId& att) {
  std::vector<tag_t> out(static_cast<std::size_t>(OM_ask_array_length(object, att)));
  if (!out.empty()) OM_ask_tags(object, att, 0, static_cast<int>(out.size()), out.data());
  return out;
}
void set_tags_of(Orv::OM::Object* object, const Orv::OM::AttributeId& att, const std::vector<tag_t>& tags) {
  // Cutting the length to 0 first drops the old entries, so replacing 3 tags by 2 leaves no third
  // one behind. An empty vector stops here.
  OM_set_array_length(object, att, 0, nullptr, nullptr);
  if (!tags.empty()) OM_set_tags(object, att, 0, static_cast<int>(tags.size()), tags.data());
}

tag_t create_rlist(tag_t part_or_rm_part, int subtype, int kind, const std::vector<std::string>& names) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_rlist: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  auto owned = std::make_unique<Orv::RLIST>();
  // The raw pointer is taken before the move; the object keeps its address when ownership passes
  // to adopt_object.
  Orv::RLIST* l = owned.get();
  tag_t tag = adopt_object(std::move(owned), Orv::RLISTClassId);
  if (tag == NULL_TAG) return NULL_TAG;
  rm::attach_entity(tag, rm_part, kTypeRoutingList, subtype);
  OM_set_int(l, Orv::RLIST::kindAttId, kind);
  std::string all;
  // Names "a" and "bc" become "a\nbc\n", the form split_names reads. A name must not contain a
  // newline itself, or it would come back as two names and shift the later columns.
  for (const std::string& n : names) all += n + "\n";
  OM_set_string(l, Orv::RLIST::namesAttId, all.c_str());
  return tag;
}

void append_record_field(tag_t record, const TBL_field_s& field) {
  TBL_field_s copy = field;
  // The caller keeps its own text; the record gets a separate copy, which append then owns.
  if (copy.type == 4) copy.s = own_text(field.s == nullptr ? "" : field.s);
  append("append_record_field", record, copy);
}
tag_t add_rlist_record(tag_t list, const std::vector<TBL_field_s>& fields) {
  tag_t record = TBL_create_record(list);
  for (const TBL_field_s& f : fields) append_record_field(record, f);
  // The record joins the list after its fields are in place, so the list gains it complete.
  TBL_append_record(list, record);
  return record;
}
}  // namespace zjhost::routing
