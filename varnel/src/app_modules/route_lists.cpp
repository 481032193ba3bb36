// Routing lists of the oldest format: lists saved up to V18 get the field and
// component lookup tables later releases expect and have their multiplier and
// offset fields rewritten as text; every list loses duplicate record links.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {

using namespace varnel::route;
using varnel::HostArray;

constexpr int kTypeRoutingList = 167;
constexpr int kConvertedSubtype = 1;
constexpr int kKindFromTo = 1;       // lists with from and to columns
constexpr int kKindConnector = 2;    // lists with "unique_id" and "connector_id" columns

// Field value types.
enum FieldType : int { kDouble = 1, kNothing = 2, kInteger = 3, kText = 4, kTag = 5 };

// The columns the lookup tables are built from, by name.
enum Column : int { kFromComp, kFromConn, kToComp, kToConn, kUniqueId, kConnectorId, kColumnCount };
constexpr const char* kColumnNames[kColumnCount] = {"from_comp", "from_conn", "to_comp",
                                                    "to_conn",   "unique_id", "connector_id"};

// The list object of an entity of type 167, class-checked (host error 580014).
Orv::RLIST* list_object(tag_t list) {
  return checked_object<Orv::RLIST>(kRouteFile, __LINE__, list, Orv::RLISTClassId, "Orv::RLIST");
}

// A field value read from a record; its text is freed on every path.
struct Field {
  TBL_field_s v{kNothing, 0.0, 0, nullptr, NULL_TAG};
  Field() = default;
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;
  Field(Field&& o) noexcept : v(o.v) { o.v.s = nullptr; }
  ~Field() { release(); }
  void release() {
    char* s = v.s;
    v.s = nullptr;
    if (v.type == kText && s != nullptr) varnel::clean_up("SM_free", [s] { SM_free(s); });
  }
};

Field read_field(tag_t record, int column) {
  Field f;
  TBL_ask_field(record, column, &f.v);
  if (f.v.type != kText) f.v.s = nullptr;
  return f;
}

// Field names handed out by the host, freed on every path.
struct Names {
  int count = 0;
  char** names = nullptr;
  ~Names() {
    if (names != nullptr) varnel::clean_up("RLIST_free_string_array", [this] { RLIST_free_string_array(count, names); });
  }
};

void insert_by_columns(tag_t record, int col1, int col2, Orv::OM::StringObjectMap* table) {
  Field a = read_field(record, col1);
  Field b = read_field(record, col2);
  RLIST_insert_record_into_hash_of_hash(a.v.s, b.v.s, table, record);
}

Orv::OM::StringObjectMap* new_component_table(Orv::RLIST* l, const Orv::OM::AttributeId& att) {
  auto* table = static_cast<Orv::OM::StringObjectMap*>(
      varnel::storage_or_raise(OM_create_object(OM_string_object_map_cClassId), kRouteFile, __LINE__, "a lookup table"));
  OM_init_tagged_object(table, l);
  OM_set_pointer(l, att, table);
  return table;
}

void route_build_rlist_hash_tables(tag_t list) {
  if (subtype_of(list) != kConvertedSubtype) return;
  Orv::RLIST* l = list_object(list);
  if (OM_ask_pointer(l, ATT_field_table__RLIST9229) != nullptr) return;
  auto* fields = static_cast<Orv::OM::IntMap*>(
      varnel::storage_or_raise(OM_create_object(OM_int_map_cClassId), kRouteFile, __LINE__, "a field table"));
  OM_init_tagged_object(fields, l);
  OM_set_pointer(l, ATT_field_table__RLIST9229, fields);

  int column[kColumnCount];
  for (int& c : column) c = -1;
  {
    Names names;
    l->AskFieldNames(&names.count, &names.names);
    for (int i = 0; i < names.count; ++i) {
      const char* name = names.names[i] == nullptr ? "" : names.names[i];
      OM_int_map_insert(fields, OM_hash_string(name), i + 1);
      for (int c = 0; c < kColumnCount; ++c)
        if (std::strcmp(name, kColumnNames[c]) == 0) column[c] = i;
    }
  }
  const int kind = l->AskKind();
  Orv::OM::StringObjectMap* from = new_component_table(l, ATT_from_comp_table__RLIST5335);
  Orv::OM::StringObjectMap* to = kind == kKindFromTo ? new_component_table(l, ATT_to_comp_table__RLIST7606) : nullptr;
  if (kind == kKindConnector && (column[kUniqueId] < 0 || column[kConnectorId] < 0)) {
    // Without both key columns the list's connector records cannot be keyed.
    ERROR_note(kRouteFile, __LINE__, "Routing list %u has no unique_id or connector_id column: not indexed\n", list);
    return;
  }
  for (tag_t record = TBL_cycle_records(list, NULL_TAG); record != NULL_TAG; record = TBL_cycle_records(list, record)) {
    if (kind == kKindFromTo) {
      if (column[kFromComp] >= 0 && column[kFromConn] >= 0) insert_by_columns(record, column[kFromComp], column[kFromConn], from);
      if (column[kToComp] >= 0 && column[kToConn] >= 0) insert_by_columns(record, column[kToComp], column[kToConn], to);
    } else if (kind == kKindConnector) {
      insert_by_columns(record, column[kUniqueId], column[kConnectorId], from);
    }
  }
}

void set_column_type_text(Orv::RLIST* l, int column) {
  if (column < 0) return;
  int length = OM_ask_array_length(l, ATT_tbl_field_types__RLIST1463);
  if (column >= length) OM_set_array_length(l, ATT_tbl_field_types__RLIST1463, column + 1, nullptr, nullptr);
  const int text = kText;
  OM_set_ints(l, ATT_tbl_field_types__RLIST1463, column, 1, &text);
}

bool holds_text(tag_t record, int column) { return read_field(record, column).v.type == kText; }

// Appends one field of the old record to the new one, a multiplier or offset
// number as its "%f" text; `*appended` counts the fields the new record holds (an
// empty field appends none, so later fields sit before their old columns).
void append_field(tag_t list, tag_t record, int* appended, Field& f, bool to_text) {
  TBL_field_s& v = f.v;
  if (to_text && v.type == kDouble) {
    HostArray<char> text(varnel::storage_or_raise(SM_sprintf("%f", v.d), kRouteFile, __LINE__, "a field text"));
    TBL_append_string(record, text.get());
    ++*appended;
    return;
  }
  switch (v.type) {
    case kDouble:
      TBL_append_double(record, v.d);
      ++*appended;
      break;
    case kInteger:
      TBL_append_int(record, v.i);
      ++*appended;
      break;
    case kText:
      TBL_append_string(record, v.s == nullptr ? "" : v.s);
      ++*appended;
      f.release();
      break;
    case kTag: {
      TBL_append_tag(record, NULL_TAG);
      // The tag goes into the field just appended.
      TBL_field_s* stored = TBL_ask_field_ptr(record, (*appended)++);
      if (stored != nullptr) {
        OM__log(TAG_ask_pointer_of_tag(record));
        stored->t = v.t;
      }
      if (v.t != NULL_TAG && !RLIST_find_obj_in_ref_tags(list, v.t)) list_object(list)->AddReferenceTag(v.t);
      break;
    }
    default:
      break;  // nothing, or a type the list does not know
  }
}

void route_convert_rlist_records(tag_t list) {
  if (subtype_of(list) != kConvertedSubtype) return;
  Orv::RLIST* l = list_object(list);
  if (l->AskKind() != kKindFromTo) return;
  const int multiplier = RLIST_ask_list_fld_offset(list, "multiplier");
  const int offset = RLIST_ask_list_fld_offset(list, "offset");
  set_column_type_text(l, multiplier);
  set_column_type_text(l, offset);
  if (multiplier < 0 || offset < 0) return;

  std::vector<tag_t> records;
  {
    HostArray<tag_t> a;
    RLIST_ask_list_records(list, a.count_out(), a.out());
    records.assign(a.get(), a.get() + a.count());
  }
  bool all_text = true;
  for (tag_t r : records) all_text = all_text && holds_text(r, multiplier) && holds_text(r, offset);
  if (all_text) return;

  int m = 0;
  {
    Names names;
    TBL_ask_table_field_names(list, &names.count, &names.names);
    m = names.count;
  }
  // Every field is read before any record goes: a host error after the deletions
  // ends the record pass with the error, so no half-converted list claims success.
  std::vector<std::vector<Field>> values(records.size());
  for (std::size_t r = 0; r < records.size(); ++r)
    for (int c = 0; c < m; ++c) values[r].push_back(read_field(records[r], c));
  for (tag_t r : records) RLIST_delete_record(list, r);
  for (std::vector<Field>& fields : values) {
    tag_t record = TBL_create_record(list);
    int appended = 0;
    for (int c = 0; c < m; ++c)
      append_field(list, record, &appended, fields[static_cast<std::size_t>(c)], c == multiplier || c == offset);
    TBL_append_record(list, record);
    RLIST_insert_record_into_list_hash(list, record);
  }
}

void route_remove_duplicate_rlist_links(tag_t list) {
  if (subtype_of(list) != kConvertedSubtype) return;
  Orv::RLIST* l = list_object(list);
  if (l->AskKind() != kKindFromTo) return;
  const int n = OM_ask_array_length(l, ATT_tbl_forwardlinks__RLIST1689);
  if (n < 1) return;
  std::vector<tag_t> links(static_cast<std::size_t>(n));
  OM_ask_tags(l, ATT_tbl_forwardlinks__RLIST1689, 0, n, links.data());
  std::vector<tag_t> kept;
  std::unordered_set<tag_t> seen;
  for (tag_t link : links) {
    if (link != NULL_TAG && !seen.insert(link).second) {
      ERROR_note(kRouteFile, __LINE__, "Record %u is referenced by connection list %u multiple times", link, list);
      continue;
    }
    kept.push_back(link);
  }
  OM_replace_tag_elems(l, ATT_tbl_forwardlinks__RLIST1689, 0, n, static_cast<int>(kept.size()), kept.data());
}

}  // namespace

void route_convert_routing_lists(int version, tag_t rm_part) {
  for (tag_t list : entities_of(rm_part, kTypeRoutingList)) {
    if (version <= 38) {
      route_build_rlist_hash_tables(list);
      route_convert_rlist_records(list);
    }
    route_remove_duplicate_rlist_links(list);
  }
}
