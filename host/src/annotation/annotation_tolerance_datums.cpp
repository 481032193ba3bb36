// Member lists of tolerance instances, datums of features, keyword tables and GD&T
// rules tables of the tolerance stand-in: classes and attributes where the conversion
// names them, the rest kept in the tolerance objects by tag; the tolerancing
// application's own work is recorded.
#include <map>
#include <string>
#include <vector>

#include "annotation/annotation_saved_b.h"
#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

// Answers queries about tolerance datums, labels, keyword tables and rules tables from in-memory
// state, and makes the objects behind them. An entry point typically passes its name and arguments
// to zjhost::enter or zjhost::enter_j first and, when that yields a value, leaves early with that
// status or a neutral result. Reads go through view and writes through zjhost::tol::object, while
// relations such as part to datums or model to table sit in one DatumStore reached through ds().
// Some results come from zjhost::answers() with a fallback. Static initializers hook the store
// into reset and into the saving and reading of parts.
Orv::OM::ClassId TOL_FEAT_dir_dim_membersClassId =
    zjhost::register_host_class("TOL_FEAT_dir_dim_members", "ANNOT_base_member_list");
Orv::OM::ClassId TOL_FEAT_callout_membersClassId =
    zjhost::register_host_class("TOL_FEAT_callout_members", "ANNOT_base_member_list");
Orv::OM::ClassId TOL_FEAT_complex_membersClassId =
    zjhost::register_host_class("TOL_FEAT_complex_members", "ANNOT_base_member_list");
Orv::OM::AttributeId TOL_FEAT_feature_instance::is_dir_dimAttId =
    zjhost::attribute_id("TOL_FEAT_feature_instance", "is_dir_dim", true);
Orv::OM::AttributeId TOL_FEAT_feature_instance::dim_copyAttId =
    zjhost::attribute_id("TOL_FEAT_feature_instance", "dim_copy", true);
Orv::OM::AttributeId TOL_FEAT_feature_instance::fcf_copiesAttId =
    zjhost::attribute_id("TOL_FEAT_feature_instance", "fcf_copies", true);

Orv::OM::ClassId TOL_FEAT_ref_datum_messageClassId =
    zjhost::register_host_class("TOL_FEAT_ref_datum_message", "Orv::OM::TaggedObject");
Orv::OM::ClassId TOL_FEAT_datum_ident_parmsClassId =
    zjhost::register_host_class("TOL_FEAT_datum_ident_parms", "Orv::OM::TaggedObject");
Orv::OM::ClassId TOL_FEAT_co_datum_parmsClassId =
    zjhost::register_host_class("TOL_FEAT_co_datum_parms", "Orv::OM::TaggedObject");
Orv::OM::ClassId TOL_FEAT_datumClassId = zjhost::register_host_class("TOL_FEAT_datum", "Orv::OM::TaggedObject");
Orv::OM::ClassId FEAT_annotationClassId = zjhost::register_host_class("FEAT_annotation", "Orv::OM::TaggedObject");
Orv::OM::ClassId TOL_FEAT_multiple_referenceClassId =
    zjhost::register_host_class("TOL_FEAT_multiple_reference", "Orv::OM::TaggedObject");
Orv::OM::ClassId AXIS_ClassId = zjhost::register_host_class("AXIS", "Orv::OM::TaggedObject");
Orv::OM::AttributeId TOL_FEAT_ref_datum_message::datumsAttId =
    zjhost::attribute_id("TOL_FEAT_ref_datum_message", "datums", true);
Orv::OM::AttributeId TOL_FEAT_feature::parmsAttId = zjhost::attribute_id("TOL_FEAT_feature", "parms", true);
// TOL_FEAT_DATUM_wants_types follows this attribute from a datum to its parms object, which holds
// the flag it reports.
Orv::OM::AttributeId TOL_FEAT_datum::parmsAttId = zjhost::attribute_id("TOL_FEAT_datum", "parms", true);

namespace {

// An unknown tag yields one shared default object, so a query gets default values without a null
// check and without creating state. The result is const; code that changes an object has to go
// through zjhost::tol::object.
const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  const zjhost::tol::Object* o = zjhost::tol::find(tag);
  return o == nullptr ? kNone : *o;
}

// An entry holds three texts in the order name, text, text2. TOL_FEAT__ask_keyword_id compares the
// first one, and TOL_FEAT_KEYWORD_TABLE_ask_keyword hands them out in this order.
std::map<int, std::vector<std::string>> default_keywords() {
  return {{TOL_FEAT_INTERRUPTED, {"INTERRUPTED", "INTERRUPTED", "<INT>"}}};
}

// Holds the links between tags that the tolerance objects do not hold themselves. Note the
// differing keys: datums and label tables are keyed by part, keyword and rules tables by model,
// and labels by the tag of the label table, not by the part.
struct DatumStore {
  std::map<tag_t, std::vector<tag_t>> datums;          // part -> its datums
  std::map<tag_t, tag_t> keyword_tables, rules_tables;  // model -> table
  std::map<tag_t, tag_t> label_tables;                  // part -> table
  std::map<tag_t, std::map<std::string, tag_t>> labels;  // table -> label -> FEAT_annotation
  std::map<int, std::vector<std::string>> defaults = default_keywords();
};
// The store is made on first use, so static initializers can reach it in whatever order they run.
// It is never deleted, so it also stays usable while other statics are destroyed at exit.
DatumStore& ds() {
  static DatumStore* s = new DatumStore;
  return *s;
}
// The comma expression runs the registration during static initialization and leaves true as the
// value. The hook assigns a fresh DatumStore, which drops the links and also brings back the
// built-in default keywords, because the member initializer of defaults runs again.
[[maybe_unused]] const bool kDatumsRegistered =
    (zjhost::register_reset_hook("annotation tolerance datums", [] { ds() = DatumStore{}; }), true);

// The members attribute is set only when the object was made and count is above zero. With a count
// of 0 the caller still gets a list object, and members is not read, so it may be null then.
Orv::OM::Object* member_list(Orv::OM::ClassId cls, int count, const tag_t* members) {
  Orv::OM::Object* list = OM_create_object(cls);
  if (list != nullptr && count > 0) OM_set_tags(list, ANNOT_base_member_list::membersAttId, 0, count, members);
  return list;
}

// A table object of the class made once per model when the model has that table.
tag_t table_of(std::map<tag_t, tag_t>& tables, tag_t model, const char* cls) {
  // The first ask for a key makes the table and remembers it; later asks return the same tag. The
  // class name matters only on that first ask. The map is passed in so that label, keyword and
  // rules tables share this logic.
  auto it = tables.find(model);
  if (it != tables.end()) return it->second;
  tag_t table = zjhost::tol::new_object(zjhost::register_host_class(cls, "Orv::OM::TaggedObject"));
  tables[model] = table;
  return table;
}

// A null text and a text without characters both become an empty string, since building a
// std::string from a null pointer is undefined.
std::string text_of(TEXT_t text) {
  const char* chars = text == nullptr ? nullptr : TEXT_ask_chars(text);
  return chars == nullptr ? std::string() : std::string(chars);
}

// Joins the six values with commas for the recorded call, so {3,0,1,0,0,2} becomes "3,0,1,0,0,2".
// The test on i keeps a comma from leading the text.
std::string values_text(const int values[6]) {
  std::string out;
  for (int i = 0; i < 6; ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out;
}

}  // namespace

// --- Member lists and dimensions ----------------------------------------------------

Orv::OM::Object* Orv::TOL_FEAT_dir_dim_membersFactory::from_data(int count, const tag_t* members,
                                                               const char* function) {
  // A null function name is replaced by an empty string before it is passed on. The name takes no
  // part in the list that is made.
  if (zjhost::enter_j("Orv::TOL_FEAT_dir_dim_membersFactory::from_data", count, function ? function : "")) return nullptr;
  return member_list(TOL_FEAT_dir_dim_membersClassId, count, members);
}
Orv::OM::Object* Orv::TOL_FEAT_callout_membersFactory::from_data(int count, const tag_t* members,
                                                               const char* function) {
  if (zjhost::enter_j("Orv::TOL_FEAT_callout_membersFactory::from_data", count, function ? function : "")) return nullptr;
  return member_list(TOL_FEAT_callout_membersClassId, count, members);
}
logical TOL_FEAT_DIM_is_tol_feat(tag_t dimension) {
  if (zjhost::enter("TOL_FEAT_DIM_is_tol_feat", dimension)) return false;
  return view(dimension).tol_feat_dim;
}
// Sets the flag that TOL_FEAT_DIM_is_tol_feat reads. The feature is passed to enter_j and is not
// stored with the dimension.
void TOL_FEAT_DIM_convert_to_tol_feat(tag_t dimension, tag_t feature) {
  if (zjhost::enter_j("TOL_FEAT_DIM_convert_to_tol_feat", dimension, feature)) return;
  zjhost::tol::object(dimension).tol_feat_dim = true;
}
tag_t TOL_FEAT_ask_subfeature(tag_t feature, int index) {
  if (zjhost::enter("TOL_FEAT_ask_subfeature", feature, index)) return NULL_TAG;
  // Both calls to view return the same object, even for an unknown tag, so comparing the iterator
  // with the second call's end() is valid. An index without an entry gives NULL_TAG.
  auto it = view(feature).subfeatures.find(index);
  return it == view(feature).subfeatures.end() ? NULL_TAG : it->second;
}

// --- Datums -------------------------------------------------------------------------

void TOL_FEAT_ask_update_messages(tag_t feature, int* count, tag_t** messages) {
  // The outputs are set to an empty list before enter is asked, so the early return leaves the
  // caller with defined values. The other list queries here follow the same order.
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, messages);
  if (zjhost::enter("TOL_FEAT_ask_update_messages", feature)) return;
  zjhost::detail::hand_out(view(feature).messages, count, messages);
}
void TOL_FEAT_delete_update_message(tag_t feature, tag_t message) {
  if (zjhost::enter_j("TOL_FEAT_delete_update_message", feature, message)) return;
  // Removes the first match and stops. The break is needed because erase invalidates the iterator
  // the loop would advance; a message listed twice keeps its second entry. A message that is not
  // in the list changes nothing.
  std::vector<tag_t>& list = zjhost::tol::object(feature).messages;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == message) {
      list.erase(it);
      break;
    }
}
logical TOL_FEAT_has_label(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_has_label", feature)) return false;
  return view(feature).has_label;
}
std::string TOL_FEAT_ask_label(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_label", feature)) return std::string();
  return view(feature).label;
}
tag_t TOL_FEAT_ask_label_table(tag_t part) {
  if (zjhost::enter("TOL_FEAT_ask_label_table", part)) return NULL_TAG;
  // Asking is enough to create the table: unlike the keyword and rules tables, no flag on the part
  // is consulted first.
  return table_of(ds().label_tables, part, "ANNOT_label_table");
}
tag_t TOL_FEAT_LABEL_TABLE_find(tag_t table, const std::string& label) {
  if (zjhost::enter("TOL_FEAT_LABEL_TABLE_find", table, label)) return NULL_TAG;
  // The index operator adds an empty label map for a table not seen before. This does not reach a
  // saved part, because the writer of "labels" skips empty maps.
  const auto& labels = ds().labels[table];
  auto it = labels.find(label);
  return it == labels.end() ? NULL_TAG : it->second;
}
// Makes a new annotation and points the label at it, so a label already in the table then leads to
// the new annotation and the earlier object stays undeleted here. The old tag goes to enter_j and
// has no effect on the result.
tag_t TOL_FEAT_LABEL_TABLE_new_label(tag_t table, const std::string& label, tag_t old) {
  if (zjhost::enter_j("TOL_FEAT_LABEL_TABLE_new_label", table, label, old)) return NULL_TAG;
  tag_t annotation = zjhost::tol::new_object(FEAT_annotationClassId);
  ds().labels[table][label] = annotation;
  return annotation;
}
void TOL_FEAT_link_user_defined_object(tag_t feature, tag_t object) {
  zjhost::enter_j("TOL_FEAT_link_user_defined_object", feature, object);
}
// Makes the datum, gives it its kind and appends it to the part's list. TOL_FEAT_ask_datums
// searches that list by kind, so a datum made without this step would not be found for the part.
tag_t zjhost::tol::new_datum(tag_t part, int kind) {
  tag_t datum = new_object(TOL_FEAT_datumClassId);
  object(datum).kind = kind;
  ds().datums[part].push_back(datum);
  return datum;
}
tag_t Orv::TOL_FEAT_datumFactory::create_datum(tag_t part) {
  if (zjhost::enter_j("Orv::TOL_FEAT_datumFactory::create_datum", part)) return NULL_TAG;
  // The kind is taken from the prepared answers, with 126 as the fallback when there is none.
  return zjhost::tol::new_datum(
      part, static_cast<int>(zjhost::answers().pop_int("Orv::TOL_FEAT_datumFactory::create_datum", 126)));
}
void TOL_FEAT_add_datum(tag_t feature, tag_t datum) {
  if (zjhost::enter_j("TOL_FEAT_add_datum", feature, datum)) return;
  // Datums are appended without a look for duplicates, so adding the same one twice lists it
  // twice, in the order of the calls.
  zjhost::tol::object(feature).datums.push_back(datum);
}
void TOL_FEAT_ident_instance_set_datum(tag_t instance, tag_t datum) {
  if (zjhost::enter_j("TOL_FEAT_ident_instance_set_datum", instance, datum)) return;
  zjhost::tol::object(instance).datum = datum;
}
// The flag is read from the parms object, not from the datum itself. The presence of the attribute
// is checked before its tag is asked, and a datum without an object or without parms answers
// false.
logical TOL_FEAT_DATUM_wants_types(tag_t datum) {
  if (zjhost::enter("TOL_FEAT_DATUM_wants_types", datum)) return false;
  Orv::OM::Object* o = zjhost::object_of_tag(datum);
  if (o == nullptr || !OM_is_opt_att_present(o, TOL_FEAT_datum::parmsAttId)) return false;
  return view(OM_ask_tag(o, TOL_FEAT_datum::parmsAttId)).wants_types;
}
void TOL_FEAT_DATUM_set_types(tag_t datum, int count, const int* types) {
  // A negative count is treated as 0. Without the clamp, a count of -1 would give the vector a
  // range whose end lies before its start. With 0 the pointer is not read, so types may be null,
  // and the datum's types become empty.
  std::vector<int> v(types, types + (count > 0 ? count : 0));
  if (zjhost::enter_j("TOL_FEAT_DATUM_set_types", datum, count)) return;
  zjhost::tol::object(datum).datum_types = v;
}
void TOL_FEAT_ask_datums(tag_t part, int kind, int* count, tag_t** datums) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, datums);
  if (zjhost::enter("TOL_FEAT_ask_datums", part, kind)) return;
  std::vector<tag_t> out;
  // The part's list can still name datums whose objects are gone, so an entry counts only when its
  // tag leads to an object. The kind must match exactly, and the order of creation is kept.
  for (tag_t d : ds().datums[part])
    if (zjhost::object_of_tag(d) != nullptr && view(d).kind == kind) out.push_back(d);
  zjhost::detail::hand_out(out, count, datums);
}
void TOL_FEAT_drf_single_ask_datum_members(tag_t frame, int* count, tag_t** members) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, members);
  if (zjhost::enter("TOL_FEAT_drf_single_ask_datum_members", frame)) return;
  zjhost::detail::hand_out(view(frame).datum_members, count, members);
}

// --- Keyword tables -------------------------------------------------------------------

tag_t TOL_FEAT_MODEL_ask_keyword_table(tag_t model) {
  if (zjhost::enter("TOL_FEAT_MODEL_ask_keyword_table", model)) return NULL_TAG;
  // A model has a table only when its keyword_table flag is set; otherwise NULL_TAG is returned
  // and nothing is made. The table made here gets no keywords from this function, unlike one from
  // TOL_FEAT__create_keyword_table.
  if (model == NULL_TAG || !view(model).keyword_table) return NULL_TAG;
  return table_of(ds().keyword_tables, model, "TOL_FEAT_keyword_table");
}
logical TOL_FEAT_KEYWORD_TABLE_has_keyword(tag_t table, int id) {
  if (zjhost::enter("TOL_FEAT_KEYWORD_TABLE_has_keyword", table, id)) return false;
  return view(table).keywords.count(id) != 0;
}
int TOL_FEAT__create_keyword_table(tag_t model, tag_t* table) {
  *table = NULL_TAG;
  if (auto st = zjhost::enter_j("TOL_FEAT__create_keyword_table", model)) return *st;
  // A prepared nonzero status stands for failure and is returned before any object is made, so the
  // table output stays NULL_TAG. With no prepared answer the status is 0.
  const int status = static_cast<int>(zjhost::answers().pop_int("TOL_FEAT__create_keyword_table", 0));
  if (status != 0) return status;
  *table = zjhost::tol::new_object(zjhost::register_host_class("TOL_FEAT_keyword_table", "Orv::OM::TaggedObject"));
  // The new table gets its own copy of the defaults, so keywords added to it later do not change
  // the defaults or other tables. The table is not entered in keyword_tables; the caller receives
  // it through the output alone.
  zjhost::tol::object(*table).keywords = ds().defaults;
  return 0;
}
void TOL_FEAT_KEYWORD_TABLE_ask_keyword(tag_t table, int id, TEXT_t* name, TEXT_t* text, TEXT_t* text2) {
  *name = *text = *text2 = nullptr;
  if (zjhost::enter("TOL_FEAT_KEYWORD_TABLE_ask_keyword", table, id)) return;
  auto it = view(table).keywords.find(id);
  if (it == view(table).keywords.end()) return;
  // Works on a copy padded to three texts, so the indexes below are valid for a shorter entry:
  // {"A"} is handed out as "A", "" and "". For an unknown id the three outputs stay null.
  std::vector<std::string> t = it->second;
  t.resize(3);
  *name = TEXT_init_string(t[0].c_str());
  *text = TEXT_init_string(t[1].c_str());
  *text2 = TEXT_init_string(t[2].c_str());
}
int TOL_FEAT_KEYWORD_TABLE_add_keyword(tag_t table, TEXT_t name, TEXT_t text, TEXT_t text2,
                                       TOL_FEAT_keyword_id_fn id_fn) {
  const std::string n = text_of(name);
  if (auto st = zjhost::enter_j("TOL_FEAT_KEYWORD_TABLE_add_keyword", table, n, text_of(text), text_of(text2)))
    return *st;
  // The callback chooses the id. Without one, or when it returns a negative id, nothing is stored
  // and the negative value goes back to the caller. An id that is already in the table has its
  // texts replaced.
  const int id = id_fn == nullptr ? -1 : id_fn(table, n.c_str());
  if (id >= 0) zjhost::tol::object(table).keywords[id] = {n, text_of(text), text_of(text2)};
  return id;
}
// Searches the default keywords and not the given table, which is only passed to enter. The match
// is exact and on the first text, so "INTERRUPTED" gives TOL_FEAT_INTERRUPTED with the built-in
// defaults. If two entries share a name the lower id wins, as the map is ordered. A null or
// unknown name gives -1.
int TOL_FEAT__ask_keyword_id(tag_t table, const char* name) {
  if (auto st = zjhost::enter("TOL_FEAT__ask_keyword_id", table)) return *st;
  for (const auto& [id, texts] : ds().defaults)
    if (!texts.empty() && name != nullptr && texts[0] == name) return id;
  return -1;
}
// Affects tables created afterwards and the lookup in TOL_FEAT__ask_keyword_id. Tables that
// already exist keep their copy, and a reset brings back the built-in set.
void zjhost::tol::set_default_keywords(std::map<int, std::vector<std::string>> keywords) {
  ds().defaults = std::move(keywords);
}
void TOL_FEAT_refresh_keywords(tag_t feature) { zjhost::enter_j("TOL_FEAT_refresh_keywords", feature); }
int FEAT_design_ask_kind(tag_t design) {
  if (auto st = zjhost::enter("FEAT_design_ask_kind", design)) return *st;
  return zjhost::tol::design(design).kind;
}

// --- GD&T rules tables -----------------------------------------------------------------

tag_t TOL_FEAT_MODEL_ask_rules_table(tag_t model) {
  if (zjhost::enter("TOL_FEAT_MODEL_ask_rules_table", model)) return NULL_TAG;
  // The same gate as for keyword tables: without the rules_table flag on the model no table is
  // made.
  if (model == NULL_TAG || !view(model).rules_table) return NULL_TAG;
  return table_of(ds().rules_tables, model, "GDT_RULES_table");
}
void GDT_RULES_ask_available_tolerance_types(tag_t table, const int values[6], logical allowed[GDT_RULES_TYPE_COUNT]) {
  // The whole array is cleared before enter is asked, so an early return reads as nothing allowed.
  for (int t = 0; t < GDT_RULES_TYPE_COUNT; ++t) allowed[t] = false;
  if (zjhost::enter("GDT_RULES_ask_available_tolerance_types", table, values_text(values))) return;
  // The answer depends on the table alone; the six values only go into the recorded call. The
  // range check keeps a type outside 0 to GDT_RULES_TYPE_COUNT - 1 from writing past the caller's
  // array.
  for (int t : view(table).allowed_types)
    if (t >= 0 && t < GDT_RULES_TYPE_COUNT) allowed[t] = true;
}
logical GDT_RULES_has_rule(tag_t table, const int values[6]) {
  if (zjhost::enter("GDT_RULES_has_rule", table, values_text(values))) return false;
  // A rule matches only when all six values are equal in the same positions.
  const std::vector<int> key(values, values + 6);
  for (const auto& r : view(table).rules)
    if (r == key) return true;
  return false;
}
void GDT_RULES_copy_rule(tag_t table, const int values[6], int type) {
  if (zjhost::enter_j("GDT_RULES_copy_rule", table, values_text(values), type)) return;
  std::vector<int> rule(values, values + 6);
  // The copy differs from the given values at index 1 alone: {4,2,0,0,0,0} with type 7 is stored
  // as {4,7,0,0,0,0}, which GDT_RULES_has_rule then finds. Neither the presence of the source rule
  // nor an existing copy is checked.
  rule[1] = type;
  zjhost::tol::object(table).rules.push_back(rule);
}
int TOL_FEAT_ask_pattern_kind(tag_t feature) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_pattern_kind", feature)) return *st;
  return view(feature).pattern_kind;
}
int TOL_FEAT_conv_feature_type(int feature_type) {
  if (auto st = zjhost::enter("TOL_FEAT_conv_feature_type", feature_type)) return *st;
  // The input is its own fallback, so without a prepared answer the type comes back unchanged. The
  // two conversions below work the same way.
  return static_cast<int>(zjhost::answers().pop_int("TOL_FEAT_conv_feature_type", feature_type));
}
int TOL_FEAT_conv_geometric_definition(const TOL_FEAT_geom_def_s* definition) {
  // The type is read before enter because it is part of the recorded call; a null definition
  // counts as type 0.
  const int type = definition == nullptr ? 0 : definition->type;
  if (auto st = zjhost::enter("TOL_FEAT_conv_geometric_definition", type)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("TOL_FEAT_conv_geometric_definition", type));
}
int TOL_FEAT_conv_pattern_type(int pattern_type) {
  if (auto st = zjhost::enter("TOL_FEAT_conv_pattern_type", pattern_type)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("TOL_FEAT_conv_pattern_type", pattern_type));
}

// What a saved part holds of its datums and tables: the datums made for the part, its
// label table with the labels' annotations, and the keyword and rules tables of
// tolerance models (the tables' contents are the tables' own tolerance state).
namespace {
namespace kept = zjhost::annot::kept;
using kept::json;

// The table classes are known before a part that holds such tables is read.
const bool kTableClasses = (zjhost::register_host_class("ANNOT_label_table", "Orv::OM::TaggedObject"),
                            zjhost::register_host_class("TOL_FEAT_keyword_table", "Orv::OM::TaggedObject"),
                            zjhost::register_host_class("GDT_RULES_table", "Orv::OM::TaggedObject"), true);

// Builds the writer and reader for one of the tag-to-table maps. The map is named by a plain
// function pointer, which the capture-free lambdas below convert to, so the store is looked up at
// the time of saving or reading.
zjhost::saved::Member table_member(const char* name, std::map<tag_t, tag_t>& (*tables)()) {
  return {name,
          [tables](tag_t t, const kept::Codec& c) -> json {
            // A tag without a table gives a null json. find is used rather than the index
            // operator, so saving adds no entries to the map.
            auto it = tables().find(t);
            return it == tables().end() ? json() : c.link(it->second);
          },
          [tables, name](tag_t t, const json& v, const kept::Codec& c) {
            const tag_t table = c.tag(v);
            // The check comes before the assignment, so a value that leads to no object raises an
            // error carrying the member's name and leaves the map as it was.
            if (zjhost::object_of_tag(table) == nullptr) throw kept::BadValue(std::string(name) + " must name an object");
            tables()[t] = table;
          }};
}

// Registers the members during static initialization, in the order written; a false result stops
// the chain. Datums and label tables belong to the part scope, while the maps keyed by a model or
// a table use the item scope.
[[maybe_unused]] const bool kDatumsSaved =
    kTableClasses &&
    zjhost::saved::add_member(zjhost::saved::Scope::part,
                              {"tolerance_datums",
                               [](tag_t part, const kept::Codec& c) -> json {
                                 // An empty list counts as no datums, because TOL_FEAT_ask_datums
                                 // leaves one behind for a part it was asked about.
                                 auto it = ds().datums.find(part);
                                 return it == ds().datums.end() || it->second.empty() ? json()
                                                                                      : kept::links(it->second, c);
                               },
                               [](tag_t part, const json& v, const kept::Codec& c) {
                                 // The list read replaces the part's datums as a whole and is not
                                 // merged with them.
                                 ds().datums[part] = kept::tags(v, c, "tolerance_datums");
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part,
                              table_member("label_table", [] () -> std::map<tag_t, tag_t>& { return ds().label_tables; })) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              table_member("keyword_table", [] () -> std::map<tag_t, tag_t>& { return ds().keyword_tables; })) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              table_member("rules_table", [] () -> std::map<tag_t, tag_t>& { return ds().rules_tables; })) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"labels",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 // Labels are written as pairs of text and link, such as [["A",
                                 // link], ["B", link]], in the sorted order of the map.
                                 auto it = ds().labels.find(t);
                                 if (it == ds().labels.end() || it->second.empty()) return nullptr;
                                 json out = json::array();
                                 for (const auto& [label, annotation] : it->second)
                                   out.push_back(json::array({c.text(label), c.link(annotation)}));
                                 return out;
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) {
                                 // The map is filled locally and moved into the store at the end,
                                 // so an error in a later entry leaves the table's earlier labels
                                 // untouched. If a label occurs twice, the last pair wins.
                                 std::map<std::string, tag_t> labels;
                                 for (const json& x : zjhost::saved::as_list(v, 0, "labels")) {
                                   const json& pair = zjhost::saved::as_list(x, 2, "labels entry");
                                   labels[c.text(pair[0])] = c.tag(pair[1]);
                                 }
                                 ds().labels[t] = std::move(labels);
                               }});

}  // namespace
