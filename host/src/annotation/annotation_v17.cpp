// Annotation model of V17 in the host stand-in: text-block types, text sub-object
// and ID-symbol classes, ID-symbol elements, the annotation root, old appended-text
// placements and the members annotations carry.
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Registers the annotation classes and attribute ids while statics are initialised, then answers
// annotation queries from one in-memory store keyed by tag. Most entry points first pass their
// name and arguments to zjhost::enter or enter_j, and a truthy result ends the call before the
// store is touched. The setters in zjhost::annot write the same store directly, without that step.
// State leaves the store by the reset hook, moves to another tag by the replace hook, and for text
// types also passes through saved parts. Text lines are not in the store: they are read and
// written through the ANN_TEXT and rm calls.
Orv::OM::ClassId sub_class(const char* name) {
  Orv::OM::ClassId c = zjhost::register_host_class(name, "Orv::RM_entity");
  zjhost::rm::set_class_entity_type(c, zjhost::annot::kSubEntityType, 0);
  return c;
}
// Gives each ID-symbol class the same entity type and subtype, 25 and 3, so that pair cannot tell
// one shape from another; only the class id can. The default parent suits the shapes, while the
// base class has to pass its own parent.
Orv::OM::ClassId idsym_class(const char* name, const char* parent = "Orv::Annot::IdSymbol") {
  Orv::OM::ClassId c = zjhost::register_host_class(name, parent);
  zjhost::rm::set_class_entity_type(c, 25, 3);
  return c;
}
Orv::OM::AttributeId opt(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

}  // namespace

namespace Orv::Annot {
// Must stay above the shapes below: statics in one file are initialised from top to bottom, and
// each shape names this class as its parent when it registers.
OM::ClassId IdSymbolClassId = idsym_class("Orv::Annot::IdSymbol", "Orv::RM_entity");
OM::ClassId CircleIdSymbolClassId = idsym_class("Orv::Annot::CircleIdSymbol");
OM::ClassId DividedCircleIdSymbolClassId = idsym_class("Orv::Annot::DividedCircleIdSymbol");
OM::ClassId SquareIdSymbolClassId = idsym_class("Orv::Annot::SquareIdSymbol");
OM::ClassId DividedSquareIdSymbolClassId = idsym_class("Orv::Annot::DividedSquareIdSymbol");
OM::ClassId HexagonIdSymbolClassId = idsym_class("Orv::Annot::HexagonIdSymbol");
OM::ClassId DividedHexagonIdSymbolClassId = idsym_class("Orv::Annot::DividedHexagonIdSymbol");
OM::ClassId TriangleUpIdSymbolClassId = idsym_class("Orv::Annot::TriangleUpIdSymbol");
OM::ClassId TriangleDownIdSymbolClassId = idsym_class("Orv::Annot::TriangleDownIdSymbol");
OM::ClassId QuadrantCircleIdSymbolClassId = idsym_class("Orv::Annot::QuadrantCircleIdSymbol");
OM::ClassId RoundedBoxIdSymbolClassId = idsym_class("Orv::Annot::RoundedBoxIdSymbol");
}  // namespace Orv::Annot

Orv::OM::ClassId ANN_TEXT_other_text_c = sub_class("ANN_TEXT_other_text");
Orv::OM::ClassId ANN_TEXT_app_text_above_c = sub_class("ANN_TEXT_app_text_above");
Orv::OM::ClassId ANN_TEXT_app_text_below_c = sub_class("ANN_TEXT_app_text_below");
Orv::OM::ClassId ANN_TEXT_app_text_before_c = sub_class("ANN_TEXT_app_text_before");
Orv::OM::ClassId ANN_TEXT_app_text_after_c = sub_class("ANN_TEXT_app_text_after");
// Registered under Orv::OM::TaggedObject and, unlike the classes above, given no entity type.
Orv::OM::ClassId ANNOT_root_c = zjhost::register_host_class("ANNOT_root", "Orv::OM::TaggedObject");

// Class and member are passed as strings, so the compiler does not check them against the C++
// names; a renamed member needs its string checked by hand.
Orv::OM::AttributeId ANN_SUBENT::colorAttId = opt("ANN_SUBENT", "color");
Orv::OM::AttributeId ANN_SUBENT::fontAttId = opt("ANN_SUBENT", "font");
Orv::OM::AttributeId ANN_SUBENT::line_widthAttId = opt("ANN_SUBENT", "line_width");
Orv::OM::AttributeId ANN_SUBENT_text::horiz_justAttId = opt("ANN_SUBENT_text", "horiz_just");
Orv::OM::AttributeId ANN_SUBENT_text::vert_justAttId = opt("ANN_SUBENT_text", "vert_just");
Orv::OM::AttributeId ANN_SUBENT_text::originAttId = opt("ANN_SUBENT_text", "origin");
Orv::OM::AttributeId ANN_SUBENT_text::angleAttId = opt("ANN_SUBENT_text", "angle");
Orv::OM::AttributeId ANN_SUBENT_text::lengthAttId = opt("ANN_SUBENT_text", "length");
Orv::OM::AttributeId ANN_SUBENT_text::heightAttId = opt("ANN_SUBENT_text", "height");
Orv::OM::AttributeId ANN_SUBENT_text::dist_to_topAttId = opt("ANN_SUBENT_text", "dist_to_top");
Orv::OM::AttributeId ANN_SUBENT_text::aspect_ratioAttId = opt("ANN_SUBENT_text", "aspect_ratio");
Orv::OM::AttributeId ANN_SUBENT_text::gap_factorAttId = opt("ANN_SUBENT_text", "gap_factor");
Orv::OM::AttributeId ANN_SUBENT_text::line_spacing_factorAttId = opt("ANN_SUBENT_text", "line_spacing_factor");
Orv::OM::AttributeId ANN_SUBENT_text::header_word1AttId = opt("ANN_SUBENT_text", "header_word1");
Orv::OM::AttributeId ANN_SUBENT_text::header_word2AttId = opt("ANN_SUBENT_text", "header_word2");
Orv::OM::AttributeId ANN_BASE::feature_assocAttId = opt("ANN_BASE", "feature_assoc");
// The string names ANNOT_annotation although the C++ scope is ANNOT_annotation_members; the ids
// are registered under the string.
Orv::OM::AttributeId ANNOT_annotation_members::boxAttId = opt("ANNOT_annotation", "box");
Orv::OM::AttributeId ANNOT_annotation_members::origin_cacheAttId = opt("ANNOT_annotation", "origin_cache");
Orv::OM::AttributeId ANNOT_annotation_members::flag1AttId = opt("ANNOT_annotation", "flag1");
Orv::OM::AttributeId ANNOT_annotation_members::flag2AttId = opt("ANNOT_annotation", "flag2");
Orv::OM::AttributeId ANNOT_annotation_members::byteAttId = opt("ANNOT_annotation", "byte");
Orv::OM::AttributeId ANNOT_annotation_members::word1AttId = opt("ANNOT_annotation", "word1");
Orv::OM::AttributeId ANNOT_annotation_members::word2AttId = opt("ANNOT_annotation", "word2");
Orv::OM::AttributeId ANNOT_annotation_members::word3AttId = opt("ANNOT_annotation", "word3");
Orv::OM::AttributeId ANNOT_annotation_members::leadersAttId = opt("ANNOT_annotation", "leaders");
Orv::OM::AttributeId ANNOT_annotation_members::parentAttId = opt("ANNOT_annotation", "parent");
Orv::OM::AttributeId ANNOT_annotation_members::symbol_display_dataAttId =
    opt("ANNOT_annotation", "symbol_display_data");
Orv::OM::AttributeId ANNOT_annotation_members::text_display_dataAttId = opt("ANNOT_annotation", "text_display_data");
Orv::OM::AttributeId ANNOT_annotation_members::cond_drawAttId = opt("ANNOT_annotation", "cond_draw");
Orv::OM::AttributeId ANNOT_annotation_members::tool_notify_dataAttId = opt("ANNOT_annotation", "tool_notify_data");
Orv::OM::AttributeId ANNOT_root::angular_tolerance_formatAttId = opt("ANNOT_root", "angular_tolerance_format");
Orv::OM::AttributeId ANNOT_root::angular_suppress_zerosAttId = opt("ANNOT_root", "angular_suppress_zeros");

namespace {

// Text types are keyed by (annotation, block), so the blocks of one annotation lie next to each
// other in ascending order. move_state and the save code rely on this to walk one annotation from
// a lower_bound. Elements keep the order in which they were added.
struct V17Store {
  std::map<std::pair<tag_t, int>, int> text_types;
  std::map<tag_t, int> placements;
  std::map<tag_t, std::vector<ANN_element_s>> elements;
  std::map<int, Orv::OM::ClassId> idsym_classes;
  std::map<tag_t, tag_t> roots;  // part -> root object
};

// Created on first call, so it can also be used while other statics are still being initialised.
V17Store& store() {
  static V17Store* s = new V17Store;  // never destroyed: late object destructors may reach it
  return *s;
}

// Empties the maps but keeps the store object itself, so references from store() stay valid. A map
// added to V17Store must be cleared here too, or its entries outlive a reset.
void reset_v17() {
  V17Store& s = store();
  s.text_types.clear();
  s.placements.clear();
  s.elements.clear();
  s.idsym_classes.clear();
  s.roots.clear();
}

// Runs during static initialisation and has to follow the definition of leadersAttId above,
// because declare_array needs the finished id. The bool exists only to make the lambda run.
[[maybe_unused]] const bool kRegistered = [] {
  zjhost::register_reset_hook("annotation_v17", &reset_v17);
  zjhost::declare_array(ANNOT_annotation_members::leadersAttId, zjhost::ArrayKind::Tags);
  return true;
}();

}  // namespace

// The root belongs to the current work part, so the answer changes when the work part does. A part
// without an entry from make_root gives nullptr.
Orv::OM::Object* ANNOT_ask_root() {
  if (zjhost::enter("ANNOT_ask_root")) return nullptr;
  auto it = store().roots.find(zjhost::work_part());
  return it == store().roots.end() ? nullptr : TAG_ask_pointer_of_tag(it->second);
}

void ANN_BASE_prepare_for_replace(Orv::OM::Object* old_object) {
  zjhost::enter_j("ANN_BASE_prepare_for_replace", OM_ask_object_tag(old_object));
}

void OCC_delete_occurrences(tag_t object) { zjhost::enter_j("OCC_delete_occurrences", object); }

int ANN_TEXT_ask_type(tag_t annotation, int block) {
  // A truthy result carries the answer itself, which is returned in place of the stored type.
  if (auto st = zjhost::enter("ANN_TEXT_ask_type", annotation, block)) return *st;
  // Looks up with find, because operator[] would add an entry for every block that is merely asked
  // about, and such entries would then be saved with the part.
  auto it = store().text_types.find({annotation, block});
  return it == store().text_types.end() ? 0 : it->second;
}
void ANN_TEXT_set_type(tag_t annotation, int block, int type) {
  if (zjhost::enter("ANN_TEXT_set_type", annotation, block, type)) return;
  store().text_types[{annotation, block}] = type;
}

// Finds the first block, counting from 1, whose recorded type matches, and hands back its lines,
// sizes and text tag. The line outputs are cleared before anything can return, so a caller sees 0
// and nullptr when nothing is found. params is written only on a match. On success the line array
// and its strings belong to the caller.
tag_t ANN_TEXT_ask_text_of_type(tag_t annotation, int type, int* line_count, char*** lines,
                                ANN_TEXT_params_s* params) {
  *line_count = 0;
  *lines = nullptr;
  if (zjhost::enter("ANN_TEXT_ask_text_of_type", annotation, type)) return NULL_TAG;
  int blocks = ANN_TEXT_ask_text_block_count(annotation);
  for (int b = 1; b <= blocks; ++b) {
    auto it = store().text_types.find({annotation, b});
    // A block with no recorded type is passed over, even when type is 0.
    if (it == store().text_types.end() || it->second != type) continue;
    int n = ANN_TEXT_ask_line_count(annotation, b);
    tag_t text = NULL_TAG;
    // A matching block without lines still counts as found: the array stays nullptr, the count is
    // 0, and the block number and sizes are filled in.
    if (n > 0) {
      // Every line or none: what was taken goes back when a line cannot be had.
      char** taken = zjhost::detail::take_or_raise<char*>(static_cast<std::size_t>(n), "the lines of a text");
      int got = 0;
      try {
        // got counts the lines already taken and is advanced only after a call succeeds. With n =
        // 3 and a failure on the third line, got is 2, so exactly two strings and the array are
        // released; *lines is still nullptr when the exception leaves.
        for (; got < n; ++got) ANN_TEXT_ask_text_data(annotation, b, got + 1, &text, &taken[got]);
      } catch (...) {
        zjhost::detail::free_text_array(got, taken);
        throw;
      }
      *lines = taken;
    }
    *line_count = n;
    params->block = b;
    ANN_TEXT_ask_text_sizes(annotation, b, params->sizes);
    int code = RM__record_type_codes[1202];
    // text goes in by address after the line loop may have set it, so what it holds after this
    // call is what the caller receives.
    rm424(&annotation, &code, &b, &text);
    return text;
  }
  return NULL_TAG;
}

void ANN_TEXT_replace_text(tag_t annotation, tag_t text, int line_count, const char* const* lines,
                           const ANN_TEXT_params_s* params) {
  if (zjhost::enter_j("ANN_TEXT_replace_text", annotation, text, line_count, params->block)) return;
  int code = RM__record_type_codes[104];
  int n = 0;
  // n starts at 0 and is passed by address, so if the call leaves it alone both loops below do
  // nothing.
  rm503(&text, &code, &n);
  // Drops the surplus records from the highest number down, so the numbers still to be visited
  // stay valid even if a removal renumbers those after it. With n = 5 and line_count = 3, records
  // 5 and 4 go, and 1 to 3 are then overwritten.
  for (int r = n; r > line_count; --r) rm310(&text, &code, &r);
  int item = 1;
  for (int r = 1; r <= line_count && r <= n; ++r) {
    // Records count from 1 and lines from 0, hence r - 1. The length leaves out the terminating
    // null, and each line must be a valid null-terminated string.
    int length = static_cast<int>(std::strlen(lines[r - 1]));
    rm435(&text, &code, &r, &item, &length, lines[r - 1]);
  }
}

int DIM_ask_old_appended_text_placement(tag_t dimension) {
  if (auto st = zjhost::enter("DIM_ask_old_appended_text_placement", dimension)) return *st;
  auto it = store().placements.find(dimension);
  return it == store().placements.end() ? 0 : it->second;
}

// Visits matching elements in the order they were added and stops at the first nonzero callback
// result. For types 4, 7, 4 and a request for 4, the callback sees the first and third, or just
// the first if it returns nonzero there.
void ANN_for_all_elements_of_type(tag_t annotation, int type, ANN_element_cb_t callback, void* data) {
  if (zjhost::enter("ANN_for_all_elements_of_type", annotation, type)) return;
  auto it = store().elements.find(annotation);
  if (it == store().elements.end()) return;
  const std::vector<ANN_element_s> elements = it->second;  // the callback may change the symbol
  // The callback gets a pointer into the local copy, so it must not keep that pointer after this
  // function returns.
  for (const ANN_element_s& e : elements)
    if (e.type == type && callback(annotation, &e, data)) return;
}

// Returns 0 for a subtype that has no class set, so callers must test for 0 before using the id.
Orv::OM::ClassId ANN_IDSYM_ask_class_of_text_subtype(int subtype) {
  if (auto st = zjhost::enter("ANN_IDSYM_ask_class_of_text_subtype", subtype)) return *st;
  auto it = store().idsym_classes.find(subtype);
  return it == store().idsym_classes.end() ? 0 : it->second;
}

void ANN_ORIGIN_relate_to_view(tag_t note, tag_t view) { zjhost::enter_j("ANN_ORIGIN_relate_to_view", note, view); }

tag_t ES_VDG_ask_first_view(tag_t entity) {
  if (zjhost::enter("ES_VDG_ask_first_view", entity)) return NULL_TAG;
  int count = 0;
  tag_t* views = nullptr;
  ES_VDG_ask_all_views(entity, &count, &views);
  // The first tag is copied out before the array is freed. The array is released on its own null
  // test, so one returned with a count of 0 is freed as well.
  tag_t first = count > 0 ? views[0] : NULL_TAG;
  if (views != nullptr) SM_free(views);
  return first;
}

namespace zjhost::annot {
// Overwrites an earlier type for the same block, as the placement and class setters below do for
// their keys; add_element appends instead, so adding the same element twice makes it visited
// twice.
void set_text_type(tag_t annotation, int block, int type) { store().text_types[{annotation, block}] = type; }
void set_old_appended_text_placement(tag_t dimension, int placement) { store().placements[dimension] = placement; }
void add_element(tag_t annotation, ANN_element_s element) { store().elements[annotation].push_back(element); }
void set_idsym_text_class(int subtype, Orv::OM::ClassId cls) { store().idsym_classes[subtype] = cls; }
// Carries text types, placement and elements from one tag to another, overwriting what the target
// holds under the same keys. Maps keyed by subtype or part are left alone. A new per-annotation
// map needs its own step here, or its data stays under the replaced tag.
void move_state(tag_t from, tag_t to) {
  V17Store& s = store();
  for (auto it = s.text_types.lower_bound({from, 0}); it != s.text_types.end() && it->first.first == from;) {
    // Inserting into a std::map leaves iterators valid, and erase returns the next one, so the
    // walk can add and remove in the same pass.
    s.text_types[{to, it->first.second}] = it->second;
    it = s.text_types.erase(it);
  }
  if (auto p = s.placements.find(from); p != s.placements.end()) {
    s.placements[to] = p->second;
    s.placements.erase(p);
  }
  if (auto e = s.elements.find(from); e != s.elements.end()) {
    s.elements[to] = std::move(e->second);
    s.elements.erase(e);
  }
}
// Leaves the work part with either one fresh root or none: an existing root is deleted first, and
// with present false the function stops there and returns nullptr.
Orv::OM::Object* make_root(bool present) {
  tag_t part = work_part();
  auto it = store().roots.find(part);
  if (it != store().roots.end()) {
    // The tag may no longer lead to an object, in which case there is nothing to delete, but the
    // entry is still erased.
    if (Orv::OM::Object* o = TAG_ask_pointer_of_tag(it->second)) OM_delete_object(o);
    store().roots.erase(it);
  }
  if (!present) return nullptr;
  Orv::OM::Object* root = OM_create_object(ANNOT_root_c);
  store().roots[part] = OM_ask_object_tag(root);
  return root;
}
}  // namespace zjhost::annot

namespace {
// The annotation state kept by tag goes with an object that OM_replace_object replaces.
const bool replace_hook_registered =
    (zjhost::rm::register_replace_hook("annotation", &zjhost::annot::move_state), true);
}  // namespace

// What a saved part holds of an annotation's text blocks: each block's type, as
// [block, type] pairs in block order.
namespace {
using zjhost::saved::json;

// Saves and restores text types only; placements and elements are not part of this member. Blocks
// 1 and 2 with types 4 and 7 become [[1,4],[2,7]].
[[maybe_unused]] const bool kV17Saved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"text_types",
     [](tag_t t, const zjhost::saved::Codec&) -> json {
       json out = json::array();
       // Starting from the smallest int puts the walk at the first block of this tag, whatever its
       // number.
       for (auto it = store().text_types.lower_bound({t, std::numeric_limits<int>::min()});
            it != store().text_types.end() && it->first.first == t; ++it)
         out.push_back(json::array({it->first.second, it->second}));
       // An annotation without types yields an empty json value, not an empty array.
       return out.empty() ? json() : out;
     },
     [](tag_t t, const json& v, const zjhost::saved::Codec&) {
       for (const json& pair : zjhost::saved::as_list(v, 0, "text_types")) {
         // Each entry is read as two ints, block then type. Loading writes over matching blocks
         // and does not clear others already recorded for the tag.
         const std::vector<int> p = zjhost::saved::as_ints(pair, 2, "text_types entry");
         store().text_types[{t, p[0]}] = p[1];
       }
     }});

}  // namespace
