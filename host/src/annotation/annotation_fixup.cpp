// Annotation services of the drafting fix-up pass: crosshatch settings, labels of
// the letter table, origin points, attributes by class and title, embedded symbols,
// containers, plane-check answers, associativities and drafting-point markers.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

// The class ids below are initialised from top to bottom, which puts Centerline and BaseDimension
// ahead of the classes that name them as parent.
Orv::OM::ClassId ANNOT_labelClassId = zjhost::register_host_class("ANNOT_label", "ANNOT_annotation");
Orv::OM::ClassId ANN_ORIGIN_relative_to_geomClassId =
    zjhost::register_host_class("ANN_ORIGIN_relative_to_geom", "Orv::SO_parms");
namespace Orv::Annot {
OM::ClassId CenterlineClassId = zjhost::register_host_class("Orv::Annot::Centerline", "ANNOT_annotation");
OM::ClassId CircleCenterlineClassId =
    zjhost::register_host_class("Orv::Annot::CircleCenterline", "Orv::Annot::Centerline");
OM::ClassId CylinderCenterlineClassId =
    zjhost::register_host_class("Orv::Annot::CylinderCenterline", "Orv::Annot::Centerline");
OM::ClassId BaseDimensionClassId = zjhost::register_host_class("Orv::Annot::BaseDimension", "ANNOT_annotation");
OM::ClassId PerpendicularDimensionClassId =
    zjhost::register_host_class("Orv::Annot::PerpendicularDimension", "Orv::Annot::BaseDimension");
const char* const Utils::draftingPointIntAttrTitle = "DRAFTING_POINT_PARAMETER_FIXED";
}  // namespace Orv::Annot
Orv::OM::AttributeId Orv::ANN_ORIGIN_relative_to_geom::offset_pointAttId =
    zjhost::attribute_id("ANN_ORIGIN_relative_to_geom", "offset_point", true);

namespace {

// Codes pass through rtc before they reach the record calls. A record of this one holds the
// associated object, its type and its modf value as elements 1 to 3, and is addressed by a number
// j that counts from 1.
constexpr int kAssocCode = 38;
constexpr int kMarginOriginCode = 1560;
// Found on the point's side: the first element of such a record is the tag of an annotation.
constexpr int kAssocBackCode = 39;
// Parallel to the associativity records: view record j belongs to associativity j, which is why
// ANN_ASSOC_set_assoc_view fills gaps before it writes.
constexpr int kAssocViewCode = 1382;
constexpr int kSymbolCode = 1128;
constexpr int kLinesCode = 104;
// The first element is the tag of a text block, and the lines of text are that block's own
// kLinesCode records.
constexpr int kLabelTextCode = 1202;

// State of the fix-up pass that is not held in entity records. The ordered maps matter: saving
// attributes depends on the entries of one tag being adjacent, and ANN_BASE_ask_containers reports
// containers in ascending tag order because of it.
struct FixupStore {
  std::map<tag_t, tag_t> origin_points;
  std::vector<tag_t> letter_table_members;
  std::set<tag_t> finish_symbols;
  // The first flag is what ANN_BASE_ask_plane_check returns, and the second is what it writes to
  // its output.
  std::map<tag_t, std::pair<bool, bool>> plane_checks;
  std::set<tag_t> on_drawing;
  std::map<tag_t, int> assoc_status;
  // One table serves two kinds of key, "class/title" from ATTR_set_value and the bare title from
  // SetIntAttrOfTitle. A value stored in one way is therefore not found by asking in the other.
  std::map<std::pair<tag_t, std::string>, int> attributes;
  std::map<tag_t, std::vector<tag_t>> containers;  // container -> members, in order
};
FixupStore& fs() {
  static FixupStore* s = new FixupStore;
  return *s;
}
// Assigning a fresh store drops the contents of every table at once, so a new member of FixupStore
// is reset without further code.
[[maybe_unused]] const bool kFixupRegistered =
    (zjhost::register_reset_hook("annotation fixup", [] { fs() = FixupStore{}; }), true);

namespace saved = zjhost::saved;

// What a saved entity keeps of the fix-up pass: its integer attributes, as pairs of
// the key ("class/title", or the title alone) and the value, by key.
[[maybe_unused]] const bool kSavedAttributes = saved::add_member(
    saved::Scope::item,
    {"annotation_int_attributes",
     [](tag_t t, const saved::Codec& codec) -> saved::json {
       saved::json out = saved::json::array();
       const auto& all = fs().attributes;
       // Keys sort by tag first and text second, so one entity's attributes form a single run. The
       // scan enters at the start of that run and leaves at the first key with another tag.
       for (auto it = all.lower_bound({t, std::string()}); it != all.end() && it->first.first == t; ++it)
         out.push_back({codec.text(it->first.second), it->second});
       // An entity without attributes yields a null value instead of an empty list.
       return out.empty() ? saved::json() : out;
     },
     [](tag_t t, const saved::json& v, const saved::Codec& codec) {
       // Pairs are gathered here before the store is touched, so a malformed value or a repeated
       // key throws without leaving half of the attributes set.
       std::map<std::string, int> read;
       for (const saved::json& a : saved::as_list(v, 0, "annotation_int_attributes")) {
         const saved::json& pair = saved::as_list(a, 2, "attribute");
         std::string key = codec.text(pair[0]);
         // emplace reports false when the key is already present, which is how a repeated
         // attribute is noticed.
         if (!read.emplace(key, saved::as_int(pair[1], "attribute value")).second)
           throw saved::BadValue("attribute " + key + " is given twice");
       }
       for (auto& [key, value] : read) fs().attributes[{t, key}] = value;
     }});

// And of a container: its members, in order (an emptied container stays one).
[[maybe_unused]] const bool kSavedContainers = saved::add_member(
    saved::Scope::item,
    {"container_members",
     [](tag_t t, const saved::Codec& codec) -> saved::json {
       auto it = fs().containers.find(t);
       // Null marks an entity that is no container, as distinct from the empty list written for a
       // container that has lost its members.
       if (it == fs().containers.end()) return nullptr;
       saved::json out = saved::json::array();
       for (tag_t m : it->second) out.push_back(codec.link(m));
       return out;
     },
     [](tag_t t, const saved::json& v, const saved::Codec& codec) {
       // Tags are resolved into a local list first. If one of them throws, the container keeps the
       // members it had.
       std::vector<tag_t> members;
       for (const saved::json& m : saved::as_list(v, 0, "container_members")) members.push_back(codec.tag(m));
       fs().containers[t] = std::move(members);
     }});

// Gives a reference into the settings of whatever part is the work part at the time of the call,
// so the setters can assign through it. A value set under one work part belongs to that part's
// settings.
double& setting(const char* name) { return zjhost::annot::settings(CONTEXT_ask_work_part())[name]; }

// Record numbers count from 1: n = 1 is keep[0], while 0 or a number past the end gives null. The
// result points into keep, so the caller must leave that vector alive and unchanged while using
// it.
const zjhost::rm::Record* record_of(tag_t entity, int index, int n, std::vector<zjhost::rm::Record>& keep) {
  keep = zjhost::rm::records(entity, zjhost::rm::rtc(index));
  return n >= 1 && static_cast<std::size_t>(n) <= keep.size() ? &keep[static_cast<std::size_t>(n - 1)] : nullptr;
}
// Item numbers count from 1 as well. A null record or a missing item gives a default element,
// which lets callers chain this onto record_of without a check of their own. The element is
// returned by value and does not depend on keep.
zjhost::rm::Element element(const zjhost::rm::Record* r, std::size_t item) {
  return r != nullptr && item >= 1 && item <= r->elements.size() ? r->elements[item - 1] : zjhost::rm::Element();
}

}  // namespace

double ANN_GBL_ask_xhatch_angle() {
  if (auto st = zjhost::enter("ANN_GBL_ask_xhatch_angle")) return *st;
  return setting("xhatch_angle");
}
void ANN_GBL_set_xhatch_angle(double degrees) {
  if (zjhost::enter_j("ANN_GBL_set_xhatch_angle", degrees)) return;
  setting("xhatch_angle") = degrees;
}
double ANN_GBL_ask_xhatch_distance() {
  if (auto st = zjhost::enter("ANN_GBL_ask_xhatch_distance")) return *st;
  return setting("xhatch_distance");
}
void ANN_GBL_set_xhatch_distance(double distance) {
  if (zjhost::enter_j("ANN_GBL_set_xhatch_distance", distance)) return;
  setting("xhatch_distance") = distance;
}
void es5311(tag_t parameter_entity) { zjhost::enter_j("es5311", parameter_entity); }

// Builds a new set on each call from the table's own labels and the members added through
// add_letter_table_member. A null table is allowed and contributes nothing.
Orv::OM::TagSet* ANNOT_label_table_ask_member_set(const ANNOT_label_table* table) {
  if (zjhost::enter("ANNOT_label_table_ask_member_set")) return nullptr;
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  if (set == nullptr) return nullptr;
  if (table != nullptr)
    for (const auto& [letter, label] : table->labels_) OM_insert_into_tag_set(set, label);
  for (tag_t m : fs().letter_table_members) OM_insert_into_tag_set(set, m);
  return set;
}

// Follows two levels: the label's records name text blocks, and the blocks' records hold the
// lines. Blocks with lines "A", "B" and then "C" give "A\nB\nC". A label without text gives an
// empty string, not null.
char* ANN_LABEL_ask_label_text(tag_t label) {
  if (zjhost::enter("ANN_LABEL_ask_label_text", label)) return nullptr;
  std::string text;
  for (const auto& r : zjhost::rm::records(label, zjhost::rm::rtc(kLabelTextCode))) {
    tag_t block = r.elements.empty() ? NULL_TAG : r.elements[0].as_tag();
    if (block == NULL_TAG) continue;
    for (const auto& line : zjhost::rm::records(block, zjhost::rm::rtc(kLinesCode))) {
      // The break is put in front of a line once there is some text, so the result neither starts
      // with a break nor gets an extra one between blocks. Empty lines at the very beginning leave
      // no trace.
      if (!text.empty()) text += '\n';
      // Elements of other kinds are skipped, and the character elements of one line are joined
      // without a separator.
      for (const auto& e : line.elements)
        if (e.kind() == zjhost::rm::Kind::Chars) text += e.as_chars();
    }
  }
  return zjhost::detail::copy_text_or_raise(text);
}

logical RPO_is_rpo_dim(tag_t dimension) {
  if (zjhost::enter("RPO_is_rpo_dim", dimension)) return false;
  return DIM_is_rpo_dimension(dimension);
}

tag_t ANN_ORIGIN_ask_origin_point_tag(tag_t annotation) {
  if (zjhost::enter("ANN_ORIGIN_ask_origin_point_tag", annotation)) return NULL_TAG;
  auto it = fs().origin_points.find(annotation);
  return it == fs().origin_points.end() ? NULL_TAG : it->second;
}
tag_t Orv::ANN_ORIGIN_relative_to_geom::GetOffsetTagPoint(const OM::Object* parms) {
  if (zjhost::enter("Orv::ANN_ORIGIN_relative_to_geom::GetOffsetTagPoint", OM_ask_object_tag(parms))) return NULL_TAG;
  return parms == nullptr ? NULL_TAG : OM_ask_tag(parms, offset_pointAttId);
}

// The entity comes by address and is dereferenced, so the pointer must be valid. The values start
// from elements 1 to 4 of the entity's first 1372 record.
void es269a(const tag_t* entity, double values[4]) {
  if (zjhost::enter_j("es269a", entity)) return;
  std::vector<zjhost::rm::Record> keep;
  const zjhost::rm::Record* r = record_of(*entity, 1372, 1, keep);
  // One answer is requested per value, in index order, so queued answers have to be supplied in
  // that same order.
  for (std::size_t i = 0; i < 4; ++i)
    values[i] = zjhost::answers().pop_real("es269a", element(r, i + 1).as_real());
}

// Class "A" and title "B" are looked up as "A/B". When the result is false, value has not been
// written, so the caller must not read it unless it was set beforehand. Both strings must be
// non-null to form the key.
logical ATTR_ask_value(tag_t entity, const char* cls, const char* title, int* value) {
  if (zjhost::enter("ATTR_ask_value", entity, cls, title)) return false;
  auto it = fs().attributes.find({entity, std::string(cls) + "/" + title});
  if (it == fs().attributes.end()) return false;
  *value = it->second;
  return true;
}
void ATTR_set_value(tag_t entity, const char* cls, const char* title, int value) {
  if (zjhost::enter_j("ATTR_set_value", entity, cls, title, value)) return;
  fs().attributes[{entity, std::string(cls) + "/" + title}] = value;
}
logical ANN_FINISH_is_finish_symbol(tag_t aid) {
  if (zjhost::enter("ANN_FINISH_is_finish_symbol", aid)) return false;
  return fs().finish_symbols.count(aid) != 0;
}

// The index selects the symbol record and counts from 1. Outputs start at zero, which is what they
// hold if enter ends the call.
void ANN_USRSYM_ask_embedded_symbol_data(tag_t sub_entity, int index, int ints[4], double doubles[2]) {
  for (int i = 0; i < 4; ++i) ints[i] = 0;
  doubles[0] = doubles[1] = 0.0;
  if (zjhost::enter("ANN_USRSYM_ask_embedded_symbol_data", sub_entity, index)) return;
  std::vector<zjhost::rm::Record> keep;
  const zjhost::rm::Record* r = record_of(sub_entity, kSymbolCode, index, keep);
  // Elements 2 to 5 are the integers, and the loop after this one takes elements 6 and 7 as the
  // reals. Element 1 is passed over.
  for (std::size_t i = 0; i < 4; ++i) ints[i] = element(r, i + 2).as_int();
  for (std::size_t i = 0; i < 2; ++i) doubles[i] = element(r, i + 6).as_real();
}

void ANN_BASE_ask_containers(tag_t annotation, int* count, tag_t** containers) {
  *count = 0;
  *containers = nullptr;
  if (zjhost::enter("ANN_BASE_ask_containers", annotation)) return;
  std::vector<tag_t> out;
  // Membership is stored from container to members, so this direction needs a search through the
  // containers. One that lists the annotation twice is still reported once.
  for (const auto& [c, members] : fs().containers)
    if (std::find(members.begin(), members.end(), annotation) != members.end()) out.push_back(c);
  zjhost::detail::hand_out(out, count, containers);
}
// Takes out the first match, so a member that was added twice remains once. The container keeps
// its entry when its last member goes, and is_container still answers true for it.
void ANNOT_container_remove_member(tag_t container, tag_t member) {
  if (zjhost::enter_j("ANNOT_container_remove_member", container, member)) return;
  auto& m = fs().containers[container];
  auto it = std::find(m.begin(), m.end(), member);
  if (it != m.end()) m.erase(it);
}
// Appends without looking for duplicates, so the order of calls is the order of the members. The
// first addition to a new tag makes it a container.
void ANNOT_container_add_member(tag_t container, tag_t member) {
  if (zjhost::enter_j("ANNOT_container_add_member", container, member)) return;
  fs().containers[container].push_back(member);
}

// An annotation with no stored check gives false for both the result and the flag. The caller
// needs the result to know whether the flag means anything.
logical ANN_BASE_ask_plane_check(tag_t annotation, logical* flag) {
  *flag = false;
  if (zjhost::enter("ANN_BASE_ask_plane_check", annotation)) return false;
  auto it = fs().plane_checks.find(annotation);
  if (it == fs().plane_checks.end()) return false;
  *flag = it->second.second;
  return it->second.first;
}
logical DWG_is_object_on_drawing(tag_t object) {
  if (zjhost::enter("DWG_is_object_on_drawing", object)) return false;
  return fs().on_drawing.count(object) != 0;
}
// A tag without a class gives id 0, which is turned away before the subclass test.
logical ANN_NOTE_is_note(tag_t annotation) {
  if (zjhost::enter("ANN_NOTE_is_note", annotation)) return false;
  Orv::OM::ClassId c = zjhost::class_of_tag(annotation);
  return c != 0 && OM_IsSubClass(c, Orv::Annot::BasicNoteClassId);
}

tag_t ANN_ASSOC_ask_assoc_obj(tag_t annotation, int j) {
  if (zjhost::enter("ANN_ASSOC_ask_assoc_obj", annotation, j)) return NULL_TAG;
  std::vector<zjhost::rm::Record> keep;
  return element(record_of(annotation, kAssocCode, j, keep), 1).as_tag();
}
int ANN_ASSOC_ask_type(tag_t annotation, int j) {
  if (auto st = zjhost::enter("ANN_ASSOC_ask_type", annotation, j)) return *st;
  std::vector<zjhost::rm::Record> keep;
  return element(record_of(annotation, kAssocCode, j, keep), 2).as_int();
}
// Makes sure that record j exists and then puts the view into its first element. With one view
// record present and j = 3, two records holding a null tag are added and the third is overwritten.
// Record 2 stays null until its own view is set.
void ANN_ASSOC_set_assoc_view(tag_t annotation, int j, tag_t view) {
  if (zjhost::enter_j("ANN_ASSOC_set_assoc_view", annotation, j, view)) return;
  int code = zjhost::rm::rtc(kAssocViewCode);
  // The records are read again on each pass, so the loop ends when the stored count itself has
  // reached j.
  while (zjhost::rm::records(annotation, code).size() < static_cast<std::size_t>(j)) {
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Tag(NULL_TAG));
    zjhost::rm::add_record(annotation, code, std::move(r));
  }
  // rm414 takes its arguments by address, so the constant 1 needs a variable of its own.
  int one = 1;
  rm414(&annotation, &code, &j, &one, &view);
}
namespace {
// Drops empty records and null tags. The count and the indexed query both use this list, so their
// numbering agrees but can differ from the record numbers: tags 5, null, 9 give a count of 2, and
// i = 2 returns 9.
std::vector<tag_t> annotations_of_point(tag_t point) {
  std::vector<tag_t> out;
  for (const auto& r : zjhost::rm::records(point, zjhost::rm::rtc(kAssocBackCode)))
    if (!r.elements.empty() && r.elements[0].as_tag() != NULL_TAG) out.push_back(r.elements[0].as_tag());
  return out;
}
}  // namespace
int ANN_ASSOC_ask_num_ann_obj(tag_t point) {
  if (auto st = zjhost::enter("ANN_ASSOC_ask_num_ann_obj", point)) return *st;
  return static_cast<int>(annotations_of_point(point).size());
}
tag_t ANN_ASSOC_ask_ann_obj(tag_t point, int i) {
  if (zjhost::enter("ANN_ASSOC_ask_ann_obj", point, i)) return NULL_TAG;
  auto a = annotations_of_point(point);
  return i >= 1 && static_cast<std::size_t>(i) <= a.size() ? a[static_cast<std::size_t>(i - 1)] : NULL_TAG;
}
logical DIM_is_dimension(tag_t object) {
  if (zjhost::enter("DIM_is_dimension", object)) return false;
  // The null and entity tests come first, so the type is asked of real entities alone. Type 26 is
  // the one that counts as a dimension here.
  return object != NULL_TAG && RM_is_entity(object) && RM_ask_entity_type(object) == 26;
}

// The mode is passed to enter and has no influence on the stored status. An object without one
// reports 0.
int Orv::Annot::AssociativityUtils::GetAssociativityStatus(tag_t object, int mode) {
  if (auto st = zjhost::enter("Orv::Annot::AssociativityUtils::GetAssociativityStatus", object, mode)) return *st;
  auto it = fs().assoc_status.find(object);
  return it == fs().assoc_status.end() ? 0 : it->second;
}
// Looks for the bare title, so an attribute written by ATTR_set_value under a class is not seen
// here.
bool Orv::Annot::Utils::HasIntAttrOfTitle(tag_t object, const char* title) {
  if (zjhost::enter("Orv::Annot::Utils::HasIntAttrOfTitle", object, title)) return false;
  return fs().attributes.count({object, title}) != 0;
}
void Orv::Annot::Utils::SetIntAttrOfTitle(tag_t object, const char* title, int value) {
  if (zjhost::enter_j("Orv::Annot::Utils::SetIntAttrOfTitle", object, title, value)) return;
  fs().attributes[{object, title}] = value;
}

namespace zjhost::annot {
void set_origin_point(tag_t annotation, tag_t point) { fs().origin_points[annotation] = point; }
void add_letter_table_member(tag_t member) { fs().letter_table_members.push_back(member); }
void set_finish_symbol(tag_t aid, bool on) {
  if (on)
    fs().finish_symbols.insert(aid);
  else
    fs().finish_symbols.erase(aid);
}
void set_plane_check(tag_t annotation, bool applies, bool flag) { fs().plane_checks[annotation] = {applies, flag}; }
void set_on_drawing(tag_t object, bool on) {
  if (on)
    fs().on_drawing.insert(object);
  else
    fs().on_drawing.erase(object);
}
void set_associativity_status(tag_t object, int status) { fs().assoc_status[object] = status; }
// Replaces the whole list, and an empty one still makes the tag a container.
void set_container_members(tag_t container, std::vector<tag_t> members) {
  fs().containers[container] = std::move(members);
}
// Returns a copy, so changing it does not change the container. An empty result does not show
// whether the tag is a container at all, a question for is_container.
std::vector<tag_t> container_members(tag_t container) {
  auto it = fs().containers.find(container);
  return it == fs().containers.end() ? std::vector<tag_t>{} : it->second;
}
bool is_container(tag_t tag) { return fs().containers.count(tag) != 0; }
}  // namespace zjhost::annot

namespace {
// Views take a note's origin and a container's members from here.
const bool kViewHooksRegistered = (zjhost::views::set_annotation_hooks(
                                       [](tag_t note, double origin[3]) { ANN_ask_origin(note, origin); },
                                       [](tag_t tag, std::vector<tag_t>* members) {
                                         // Asked first because container_members returns an empty
                                         // list for a tag that is no container. On false the
                                         // caller's list is left as it was.
                                         if (!zjhost::annot::is_container(tag)) return false;
                                         *members = zjhost::annot::container_members(tag);
                                         return true;
                                       }),
                                   true);
}  // namespace

int ANN_ASSOC_ask_modf(tag_t annotation, int j) {
  if (auto st = zjhost::enter("ANN_ASSOC_ask_modf", annotation, j)) return *st;
  std::vector<zjhost::rm::Record> keep;
  return element(record_of(annotation, kAssocCode, j, keep), 3).as_int();
}

namespace {
// Kept apart from FixupStore, with a reset hook of its own, so both hooks must run to clear the
// state of this file.
struct PassStore {
  std::set<tag_t> welds;
  std::map<tag_t, int> font_counts;
};
PassStore& ps() {
  static PassStore* s = new PassStore;
  return *s;
}
[[maybe_unused]] const bool kPassRegistered =
    (zjhost::register_reset_hook("annotation fixup pass", [] { ps() = PassStore{}; }), true);
}  // namespace

void ANN_BASE_change_class_of_object(tag_t annotation, Orv::OM::ClassId cls, int subtype) {
  if (zjhost::enter_j("ANN_BASE_change_class_of_object", annotation, cls, subtype)) return;
  RM_change_entity_class(annotation, cls, subtype, nullptr);
}
logical ANN_BASE_is_3d_centerline(tag_t annotation) {
  return zjhost::recorded_answer("ANN_BASE_is_3d_centerline", 0, annotation) != 0;
}
logical ANN_BASE_is_solid_centerline(tag_t annotation) {
  return zjhost::recorded_answer("ANN_BASE_is_solid_centerline", 0, annotation) != 0;
}
logical ANN_WELD_is_weld(tag_t aid) {
  if (zjhost::enter("ANN_WELD_is_weld", aid)) return false;
  return ps().welds.count(aid) != 0;
}
void ANN_RETAIN_fixup_gde(tag_t part) { zjhost::enter_j("ANN_RETAIN_fixup_gde", part); }
// Reads three integers from cfw even when enter then ends the call, so the array must hold them in
// either case.
void ANN_RETAIN_set_gbl_cfw(tag_t part, const int cfw[3]) {
  if (zjhost::enter_j("ANN_RETAIN_set_gbl_cfw", part, cfw[0], cfw[1], cfw[2])) return;
  zjhost::annot::set_retained_cfw(part, cfw[0], cfw[1], cfw[2]);
}
// The colour itself is handed over as the second argument as well as being the question, and the
// result is narrowed to int.
int COLOR_ask_closest_color_in_displayed_part(int colour) {
  return static_cast<int>(zjhost::recorded_answer("COLOR_ask_closest_color_in_displayed_part", colour, colour));
}
int ZJFONT_ask_fonts_of_part(tag_t part) {
  if (auto st = zjhost::enter("ZJFONT_ask_fonts_of_part", part)) return *st;
  auto it = ps().font_counts.find(part);
  // A part with no count set through set_font_count reports 10, not 0.
  return it == ps().font_counts.end() ? 10 : it->second;
}
// Counts whole records, including those whose object is null, so the highest j that finds a record
// can be smaller than this total when margin links are present.
int ANN_ASSOC_ask_num_all_assoc(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_ASSOC_ask_num_all_assoc", annotation)) return *st;
  // Associativity records [38] and the origin links [1560] of a margin.
  return static_cast<int>(zjhost::rm::records(annotation, zjhost::rm::rtc(kAssocCode)).size() +
                          zjhost::rm::records(annotation, zjhost::rm::rtc(kMarginOriginCode)).size());
}
void PMTEXT_convert_to_qj2() { zjhost::enter_j("PMTEXT_convert_to_qj2"); }

namespace zjhost::annot {
void set_weld(tag_t aid, bool on) {
  if (on)
    ps().welds.insert(aid);
  else
    ps().welds.erase(aid);
}
void set_font_count(tag_t part, int count) { ps().font_counts[part] = count; }
}  // namespace zjhost::annot
