// Views family: section lines, segments and sections of the V13 to V17 model - their
// classes and members, old arrays, associations, segment data, break lines and
// pictorial lines, boundaries and the section's solid visibility.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using Orv::OM::AttributeId;
using Orv::OM::ClassId;

// Keeps the data of section lines, segments and sections, and answers the calls that ask for it or
// set it. Two sources feed the answers: the tag-keyed maps behind sx(), filled by the setters and
// the zjhost::views functions, and the records stored on the entities, read through assoc_item and
// first_link. An entry point first calls enter or enter_j, and where that yields a result the
// stored data is not touched. A reset empties the maps. Four of them, the numbered data, hinge
// vectors, pictorial matrices and segment data, are also registered as members of a saved part.
ClassId RM_displayable_entityClassId = zjhost::register_host_class("RM_displayable_entity", "Orv::RM_entity");
ClassId SX_lineClassId = zjhost::register_host_class("SX_line", "RM_displayable_entity");
ClassId SX_simple_lineClassId = zjhost::register_host_class("SX_simple_line", "SX_line");
ClassId SX_stepped_lineClassId = zjhost::register_host_class("SX_stepped_line", "SX_line");
ClassId SX_aligned_lineClassId = zjhost::register_host_class("SX_aligned_line", "SX_line");
ClassId SX_half_lineClassId = zjhost::register_host_class("SX_half_line", "SX_line");
ClassId SX_unfolded_lineClassId = zjhost::register_host_class("SX_unfolded_line", "SX_line");
ClassId SX_breaklineClassId = zjhost::register_host_class("SX_breakline", "SX_line");
ClassId SX_folded_lineClassId = zjhost::register_host_class("SX_folded_line", "SX_line");
ClassId SX_segmentClassId = zjhost::register_host_class("SX_segment", "RM_displayable_entity");
ClassId SX_arrow_segmentClassId = zjhost::register_host_class("SX_arrow_segment", "SX_segment");
ClassId SX_cut_segmentClassId = zjhost::register_host_class("SX_cut_segment", "SX_segment");
ClassId SX_bend_segmentClassId = zjhost::register_host_class("SX_bend_segment", "SX_segment");
ClassId SXE_sectionClassId = zjhost::register_host_class("SXE_section", "DEDGE_group");

// Ids of the members, each looked up by class name and member name. SXE_section declares only
// sxline here; view, solid and xform are looked up on its parent class DEDGE_group, which is why
// SXE_ask_view_of_section reads DEDGE_group::viewAttId.
AttributeId SX_line::parent_viewAttId = zjhost::attribute_id("SX_line", "parent_view", true);
AttributeId SX_line::hinge_lineAttId = zjhost::attribute_id("SX_line", "hinge_line", true);
AttributeId SX_line::sxln_notesAttId = zjhost::attribute_id("SX_line", "sxln_notes", true);
AttributeId SX_line::realsAttId = zjhost::attribute_id("SX_line", "reals", true);
AttributeId SX_aligned_line::rotation_pointAttId = zjhost::attribute_id("SX_aligned_line", "rotation_point", true);
AttributeId SX_segment::attach_pointAttId = zjhost::attribute_id("SX_segment", "attach_point", true);
AttributeId SX_breakline::hl_hatchingAttId = zjhost::attribute_id("SX_breakline", "hl_hatching", true);
AttributeId DEDGE_group::viewAttId = zjhost::attribute_id("DEDGE_group", "view", true);
AttributeId DEDGE_group::solidAttId = zjhost::attribute_id("DEDGE_group", "solid", true);
AttributeId DEDGE_group::xformAttId = zjhost::attribute_id("DEDGE_group", "xform", true);
AttributeId SXE_section::sxlineAttId = zjhost::attribute_id("SXE_section", "sxline", true);

namespace {

// State shared by the calls below, keyed by entity tag. A missing key means nothing was recorded,
// and each reader turns that into its own default: zeros, NULL_TAG, an empty list, false, or true
// for visibility.
struct SxLines {
  std::map<tag_t, std::pair<std::array<int, SX_FTN_INTS>, std::array<double, SX_FTN_REALS>>> ftn;
  std::map<tag_t, std::vector<double>> hinge;
  std::map<tag_t, SX_sxseg_data_s> seg_data;
  // From a section to its crosshatch, so the opposite question needs a scan of the values.
  std::map<tag_t, tag_t> xhatch;
  std::map<tag_t, std::vector<tag_t>> breaklines;
  // Being a key here is what makes a line pictorial; pictorial_set holds only matrices and has no
  // part in that test.
  std::map<tag_t, SX_line_data_s> pictorial;
  std::map<tag_t, std::vector<double>> pictorial_set;
  // Keyed by solid first, then view. Only pairs that were set are present.
  std::map<std::pair<tag_t, tag_t>, bool> visible;
};
// Built at the first call and never deleted, so it can be used while other globals are being
// initialised or destroyed.
SxLines& sx() {
  static auto* s = new SxLines;
  return *s;
}
// The comma expression exists to run the registration during static initialisation. The hook
// assigns a fresh SxLines, which empties all the maps at once while references to the struct
// itself stay valid.
[[maybe_unused]] const bool kSxLinesReset =
    (zjhost::register_reset_hook("views section lines", [] { sx() = SxLines{}; }), true);

// Item `item` of [1726] record n of an entity (an open element when absent).
zjhost::rm::Element assoc_item(tag_t entity, int n, std::size_t item) {
  // Both n and item count from 1. With two records, n = 2 reads rs[1], and n = 0 or 3 gives the
  // open element.
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(entity, zjhost::rm::rtc(1726));
  if (n < 1 || static_cast<std::size_t>(n) > rs.size()) return {};
  const zjhost::rm::Record& r = rs[static_cast<std::size_t>(n - 1)];
  if (item < 1 || item > r.elements.size()) return {};
  return r.elements[item - 1];
}

// Tag in element 1 of the entity's first record under this index. Later records are ignored, and
// no record or an empty one gives NULL_TAG.
tag_t first_link(tag_t entity, int index) {
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(entity, zjhost::rm::rtc(index));
  if (rs.empty() || rs[0].elements.empty()) return NULL_TAG;
  return rs[0].elements[0].as_tag();
}

}  // namespace

// Both arrays are zeroed before anything can return, so a line without data, or a call that enter
// answers, leaves the caller with zeros and not with stale values.
void sx_ftn_ask_sxline(tag_t line, int ints[SX_FTN_INTS], double reals[SX_FTN_REALS]) {
  std::fill(ints, ints + SX_FTN_INTS, 0);
  std::fill(reals, reals + SX_FTN_REALS, 0.0);
  if (zjhost::enter("sx_ftn_ask_sxline", line)) return;
  auto it = sx().ftn.find(line);
  if (it == sx().ftn.end()) return;
  std::copy(it->second.first.begin(), it->second.first.end(), ints);
  std::copy(it->second.second.begin(), it->second.second.end(), reals);
}
// Replaces the line's whole data, creating the entry if needed. The caller must supply the full
// SX_FTN_INTS and SX_FTN_REALS values, because the copies run over the fixed sizes.
void sx_ftn_set_sxline(tag_t line, const int ints[SX_FTN_INTS], const double reals[SX_FTN_REALS]) {
  if (zjhost::enter("sx_ftn_set_sxline", line)) return;
  auto& v = sx().ftn[line];
  std::copy(ints, ints + SX_FTN_INTS, v.first.begin());
  std::copy(reals, reals + SX_FTN_REALS, v.second.begin());
}

// Keeps the two components as a list of length 2, the length that the saved member
// sxline_hinge_vector asks for on reading.
void SX_set_cached_hinge_vector(tag_t line, const double vector[2]) {
  if (zjhost::enter_j("SX_set_cached_hinge_vector", line)) return;
  sx().hinge[line] = {vector[0], vector[1]};
}

// The count is also the highest n that the three calls below can resolve.
int SX_ASSOC_ask_num_assoc(tag_t entity) {
  if (auto st = zjhost::enter("SX_ASSOC_ask_num_assoc", entity)) return *st;
  return static_cast<int>(zjhost::rm::records(entity, zjhost::rm::rtc(1726)).size());
}
// Element 1 of the association record is the object, element 2 the type and element 3 the
// modifier, as the next two calls read them. An n out of range goes through the open element of
// assoc_item.
tag_t SX_ASSOC_ask_assoc_obj(tag_t entity, int n) {
  if (zjhost::enter("SX_ASSOC_ask_assoc_obj", entity, n)) return NULL_TAG;
  return assoc_item(entity, n, 1).as_tag();
}
int SX_ASSOC_ask_type(tag_t entity, int n) {
  if (auto st = zjhost::enter("SX_ASSOC_ask_type", entity, n)) return *st;
  return assoc_item(entity, n, 2).as_int();
}
int SX_ASSOC_ask_modf(tag_t entity, int n) {
  if (auto st = zjhost::enter("SX_ASSOC_ask_modf", entity, n)) return *st;
  return assoc_item(entity, n, 3).as_int();
}

// Cleared first, so a segment without stored data reads as a value-initialised struct.
void SX_ask_sxseg_data(tag_t segment, SX_sxseg_data_s* data) {
  *data = SX_sxseg_data_s{};
  if (zjhost::enter("SX_ask_sxseg_data", segment)) return;
  auto it = sx().seg_data.find(segment);
  if (it != sx().seg_data.end()) *data = it->second;
}
void SX_set_sxseg_data(tag_t segment, const SX_sxseg_data_s* data) {
  if (zjhost::enter("SX_set_sxseg_data", segment)) return;
  sx().seg_data[segment] = *data;
}
// Tells whether data was set for the segment: 1 if so, otherwise 0. A segment whose stored values
// are all zero still counts as 1.
int es200s(const tag_t* segment) {
  if (auto st = zjhost::enter("es200s", segment)) return *st;
  return segment != nullptr && sx().seg_data.count(*segment) != 0 ? 1 : 0;
}
// Segment and curve point at each other through neighbouring indices: 1356 is read on the segment,
// and 1357 on the curve by the call below.
tag_t SX_ask_curve_of_sxseg(tag_t segment) {
  if (zjhost::enter("SX_ask_curve_of_sxseg", segment)) return NULL_TAG;
  return first_link(segment, 1356);
}
tag_t SX_ask_sxseg_of_curve(tag_t curve) {
  if (zjhost::enter("SX_ask_sxseg_of_curve", curve)) return NULL_TAG;
  return first_link(curve, 1357);
}
tag_t SX_ask_sxline_of_sxseg(tag_t segment) {
  if (zjhost::enter("SX_ask_sxline_of_sxseg", segment)) return NULL_TAG;
  return first_link(segment, 1359);
}

// Read from the object's member and not from a record. A tag with no object gives NULL_TAG.
tag_t SXE_ask_view_of_section(tag_t section) {
  if (zjhost::enter("SXE_ask_view_of_section", section)) return NULL_TAG;
  const Orv::OM::Object* o = zjhost::object_of_tag(section);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, DEDGE_group::viewAttId);
}
logical SXE_is_xhatch_of_section(tag_t crosshatch) {
  if (auto st = zjhost::enter("SXE_is_xhatch_of_section", crosshatch)) return *st != 0;
  // The map runs from section to crosshatch, so every entry is tried. The null test keeps a
  // section stored with NULL_TAG from making the null tag count as a crosshatch.
  for (const auto& [section, hatch] : sx().xhatch)
    if (hatch == crosshatch && crosshatch != NULL_TAG) return true;
  return false;
}
tag_t SXE_ask_xhatch_of_section(tag_t section) {
  if (zjhost::enter("SXE_ask_xhatch_of_section", section)) return NULL_TAG;
  auto it = sx().xhatch.find(section);
  return it == sx().xhatch.end() ? NULL_TAG : it->second;
}
// One output entry per record at 1474, in record order. An empty record still takes its place as
// NULL_TAG, so the count equals the number of records.
void SX_ask_sxedges_of_section(tag_t section, int* count, tag_t** edges) {
  *count = 0;
  *edges = nullptr;
  if (zjhost::enter("SX_ask_sxedges_of_section", section)) return;
  std::vector<tag_t> out;
  for (const zjhost::rm::Record& r : zjhost::rm::records(section, zjhost::rm::rtc(1474)))
    out.push_back(r.elements.empty() ? NULL_TAG : r.elements[0].as_tag());
  zjhost::detail::hand_out(out, count, edges);
}

logical SX_has_breakline(tag_t view, int* count, tag_t** breaklines) {
  *count = 0;
  *breaklines = nullptr;
  if (auto st = zjhost::enter("SX_has_breakline", view)) return *st != 0;
  auto it = sx().breaklines.find(view);
  // A view registered with an empty list is treated like one never registered, so a true from the
  // stored data comes with at least one breakline.
  if (it == sx().breaklines.end() || it->second.empty()) return false;
  zjhost::detail::hand_out(it->second, count, breaklines);
  return true;
}
// Looks at the data given through zjhost::views::set_pictorial. A matrix stored by
// SX_set_pictorial goes to another map and does not change this answer.
logical SX_line_is_pictorial(tag_t line) {
  if (auto st = zjhost::enter("SX_line_is_pictorial", line)) return *st != 0;
  return sx().pictorial.count(line) != 0;
}
void SX_ask_line_data(tag_t line, SX_line_data_s* data) {
  *data = SX_line_data_s{};
  if (zjhost::enter("SX_ask_line_data", line)) return;
  auto it = sx().pictorial.find(line);
  if (it != sx().pictorial.end()) *data = it->second;
}
void SX_set_pictorial(tag_t line, const double matrix[9]) {
  if (zjhost::enter_j("SX_set_pictorial", line)) return;
  // Takes exactly nine values, replacing an earlier matrix. They are read back through
  // pictorial_matrix and saved as sxline_pictorial_matrix.
  sx().pictorial_set[line].assign(matrix, matrix + 9);
}
void SX__create_break_lines(tag_t line, const SX_line_data_s* data) {
  // Passes the call and the kind to enter_j and stores nothing; null data is passed as kind 0.
  zjhost::enter_j("SX__create_break_lines", line, data == nullptr ? 0 : data->kind);
}
void VIEW_set_krnx_hatching(tag_t view, int on) { zjhost::enter_j("VIEW_set_krnx_hatching", view, on); }

// The output stays null until the struct is complete. The matrix is the tag in the first
// coordinate-system record, or NULL_TAG without one, and members is the number of records at 176,
// the same records that es1412 indexes.
void BOUND_ask_boundary_data(tag_t boundary, BOUND_boundary_data_s** data) {
  *data = nullptr;
  if (zjhost::enter("BOUND_ask_boundary_data", boundary)) return;
  auto* d = zjhost::detail::take_or_raise<BOUND_boundary_data_s>(1, "a boundary's data");
  std::vector<zjhost::rm::Record> m = zjhost::rm::records(boundary, ES_CSYS_RECORD_CODE);
  d->matrix = m.empty() || m[0].elements.empty() ? NULL_TAG : m[0].elements[0].as_tag();
  d->members = static_cast<int>(zjhost::rm::records(boundary, zjhost::rm::rtc(176)).size());
  *data = d;
}
// Finds member *o of a boundary, counting from 1. The result is set to NULL_TAG before any check,
// so early returns leave a defined value. With three records, *o = 3 reads rs[2], while 0 or 4 is
// reported as misuse.
void es1412(const tag_t* boundary, const int* o, tag_t* member) {
  if (member != nullptr) *member = NULL_TAG;
  if (zjhost::enter("es1412", boundary, o) || boundary == nullptr || o == nullptr || member == nullptr) return;
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(*boundary, zjhost::rm::rtc(176));
  if (*o < 1 || static_cast<std::size_t>(*o) > rs.size()) {
    zjhost::misuse(zjhost::kStrictNoRecord, "es1412: boundary %u has no member %d", *boundary, *o);
    return;
  }
  const zjhost::rm::Record& r = rs[static_cast<std::size_t>(*o - 1)];
  *member = r.elements.empty() ? NULL_TAG : r.elements[0].as_tag();
}
void es1413(const tag_t* boundary, const int* o, const tag_t* member) {
  zjhost::enter_j("es1413", boundary, o, member);
}
// The overload for curve parameters: reads nine reals of record *index, counting from 1. They are
// zeroed first, and an index below 1 or above the count from rm503 leaves the zeros without
// reporting misuse.
void es1412(const tag_t* entity, const int* index, double values[9]) {
  std::fill(values, values + 9, 0.0);
  if (zjhost::enter("es1412", entity, index)) return;
  const int code = ES_CURVE_PARAMETER_CODE;
  if (*index < 1 || *index > rm503(entity, &code, nullptr)) return;
  const int first = 1, count = 9;
  rm423(entity, &code, index, &first, &count, values);
}
// Writing counterpart with the same code, index range and span of elements 1 to 9. It only changes
// a record that exists; an index one past the last is ignored and does not append.
void es1413(const tag_t* entity, const int* index, const double values[9]) {
  if (zjhost::enter_j("es1413", entity, index, values[0], values[1])) return;
  const int code = ES_CURVE_PARAMETER_CODE;
  if (*index < 1 || *index > rm503(entity, &code, nullptr)) return;
  const int first = 1, count = 9;
  rm433(entity, &code, index, &first, &count, values);
}

void MAP_drawing_to_model(tag_t view, const double in[3], double out[3]) {
  // Copying first makes the identity the fallback when enter answers the call or the view is null.
  for (int i = 0; i < 3; ++i) out[i] = in[i];
  if (zjhost::enter("MAP_drawing_to_model", view) || view == NULL_TAG) return;
  const double* m = zjhost::views::settings(view).matrix;
  // The rows of the matrix are weighted by the input coordinates. With rows (0,1,0), (-1,0,0),
  // (0,0,1), the input (2,0,0) gives (0,2,0). The input is read again for each component, so in
  // and out must be separate arrays.
  for (int c = 0; c < 3; ++c) out[c] = m[c] * in[0] + m[3 + c] * in[1] + m[6 + c] * in[2];
}
int ES_ask_entity_true_color(tag_t entity) {
  if (auto st = zjhost::enter("ES_ask_entity_true_color", entity)) return *st;
  // Selects the display word that rmrdsp reads; value starts at 0, so the answer is defined even
  // if nothing is written to it.
  int word = 4;
  int value = 0;
  rmrdsp(&entity, &word, &value);
  return value;
}

bool Orv::Drawing::SolidInView::AskVisibilityOfSolid(tag_t solid, tag_t view) {
  if (auto st = zjhost::enter_j("Orv::Drawing::SolidInView::AskVisibilityOfSolid", solid, view)) return *st != 0;
  auto it = sx().visible.find({solid, view});
  // Visible unless told otherwise: only a pair stored as false hides the solid, and hiding it in
  // one view leaves the other views unaffected.
  return it == sx().visible.end() || it->second;
}

namespace zjhost::views {
void set_xhatch_of_section(tag_t section, tag_t crosshatch) { sx().xhatch[section] = crosshatch; }
void set_breaklines(tag_t view, std::vector<tag_t> breaklines) { sx().breaklines[view] = std::move(breaklines); }
void set_pictorial(tag_t line, const SX_line_data_s& data) { sx().pictorial[line] = data; }
// An empty list means no vector was cached, which a caller can tell apart from a stored zero
// vector of length 2.
std::vector<double> cached_hinge_vector(tag_t line) {
  auto it = sx().hinge.find(line);
  return it == sx().hinge.end() ? std::vector<double>{} : it->second;
}
std::vector<double> pictorial_matrix(tag_t line) {
  auto it = sx().pictorial_set.find(line);
  return it == sx().pictorial_set.end() ? std::vector<double>{} : it->second;
}
void set_solid_visibility(tag_t solid, tag_t view, bool visible) { sx().visible[{solid, view}] = visible; }
}  // namespace zjhost::views

// A saved part keeps of section lines and segments what the conversions gave them:
// a line's numbered data, cached hinge vector and pictorial matrix, and a segment's
// data.
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

// A member whose value is a list of reals kept per entity.
zjhost::saved::Member reals_member(const char* name, std::map<tag_t, std::vector<double>>& (*map)(),
                                   std::size_t n) {
  // Builds a writer and a reader around the same map. The map comes as a function and is fetched
  // on each call. The name is captured as a pointer, so it has to outlive the member; the callers
  // pass string literals.
  return {name,
          [map](tag_t t, const Codec&) -> json {
            auto it = map().find(t);
            // A null json value stands for nothing recorded, so an entity without data differs
            // from one with an empty list.
            return it == map().end() ? json() : json(it->second);
          },
          [map, name, n](tag_t t, const json& v, const Codec&) { map()[t] = zjhost::saved::as_reals(v, n, name); }};
}
std::map<tag_t, std::vector<double>>& hinges() { return sx().hinge; }
std::map<tag_t, std::vector<double>>& pictorial_matrices() { return sx().pictorial_set; }

// The registrations are joined by &&, so each runs only if the one before it returned true.
[[maybe_unused]] const bool kSxLinesSaved =
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"sxline_ftn_data",
         [](tag_t t, const Codec&) -> json {
           auto it = sx().ftn.find(t);
           if (it == sx().ftn.end()) return nullptr;
           return zjhost::views::detail::object_of("ints", it->second.first, "reals", it->second.second);
         },
         [](tag_t t, const json& v, const Codec&) {
           const std::string what = "section-line data";
           zjhost::saved::as_object(v, {"ints", "reals"}, what);
           const std::vector<int> ints = zjhost::saved::as_ints(zjhost::saved::need(v, "ints", what), SX_FTN_INTS, "ints");
           const std::vector<double> reals =
               zjhost::saved::as_reals(zjhost::saved::need(v, "reals", what), SX_FTN_REALS, "reals");
           // The entry is taken only after both lists have been read with their fixed sizes, so
           // the copies below fill the arrays exactly.
           auto& d = sx().ftn[t];
           std::copy(ints.begin(), ints.end(), d.first.begin());
           std::copy(reals.begin(), reals.end(), d.second.begin());
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item, reals_member("sxline_hinge_vector", &hinges, 2)) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              reals_member("sxline_pictorial_matrix", &pictorial_matrices, 9)) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"sxseg_data",
                               [](tag_t t, const Codec&) -> json {
                                 auto it = sx().seg_data.find(t);
                                 if (it == sx().seg_data.end()) return nullptr;
                                 // The six values are written as a plain list; the reader below
                                 // asks for the same length, so the two must change together.
                                 return std::vector<int>(it->second.values, it->second.values + 6);
                               },
                               [](tag_t t, const json& v, const Codec&) {
                                 const std::vector<int> values = zjhost::saved::as_ints(v, 6, "sxseg_data");
                                 SX_sxseg_data_s d{};
                                 std::copy(values.begin(), values.end(), d.values);
                                 sx().seg_data[t] = d;
                               }});
}  // namespace
