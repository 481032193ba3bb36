// Views family: the numbered fields of section lines, section views, display
// sequences, layer masks and view-dependent edits of the section steps.
#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// The map is created on the first call and never deleted, so it can be used from other static
// initializers and no destructor runs for it at exit. The key is the line first and the field
// number second, which keeps the fields of one line next to each other for the saver below.
std::map<std::pair<tag_t, int>, std::vector<double>>& fields() {
  static auto* m = new std::map<std::pair<tag_t, int>, std::vector<double>>;
  return *m;
}
// The comma expression registers the hook while statics are initialized and then yields true; the
// variable is just a place to hang that call. The hook empties the map in place, so references
// from fields() stay good across a reset.
[[maybe_unused]] const bool kFieldsReset =
    (zjhost::register_reset_hook("views section-line fields", [] { fields().clear(); }), true);
}  // namespace

void SX_ask_sxline_field(tag_t line, int field, int* count, double** values) {
  *count = 0;
  *values = nullptr;
  // The outputs are cleared before this test, so a call that ends here still leaves count 0 and a
  // null pointer.
  if (zjhost::enter("SX_ask_sxline_field", line, field)) return;
  auto it = fields().find({line, field});
  // A field that was not set is no misuse: the caller sees count 0 and null. The lookup uses find,
  // because operator[] would create an empty field just by asking.
  if (it != fields().end()) zjhost::detail::hand_out(it->second, count, values);
}

void SX_set_sxline_field(tag_t line, int field, int count, const double* values) {
  if (zjhost::enter("SX_set_sxline_field", line, field, count)) return;
  // A null pointer is accepted together with count 0 and stores an empty list. A negative count
  // has to be stopped here, since values + count would then lie before values and give the vector
  // a reversed range.
  if (count < 0 || (count > 0 && values == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SX_set_sxline_field: count %d", count);
    return;
  }
  // Replaces the whole earlier list and does not merge: three values followed by a call with one
  // value leave one value.
  fields()[{line, field}] = std::vector<double>(values, values + count);
}

// ---------------------------------------------------------------------------
// Section views, display sequences, layer masks and view-dependent edits of the
// V10 to V12 section steps.
// ---------------------------------------------------------------------------
namespace {

struct SectionStore {
  std::map<tag_t, int> sxview_status;
  tag_t current_drawing = NULL_TAG;
  // Unset and empty differ: dsp454 reports an unset mask as -1 in each word, but a mask set to an
  // empty list as zeros.
  std::optional<std::vector<int>> current_mask;
  std::map<tag_t, double> part_to_drawing;
  // Keyed by entity and then view, so the views of one entity form a single run that the saver can
  // walk from lower_bound.
  std::map<std::pair<tag_t, tag_t>, zjhost::views::SectionDisplay> vde;
  // The order of each list matters: es202u numbers it from 1 and SX_line_sxview_of_sxline takes
  // its front.
  std::map<tag_t, std::vector<tag_t>> section_views;
};
SectionStore& ss() {
  static auto* s = new SectionStore;
  return *s;
}
// Assigning a fresh store puts each member back to its default together, so a member added to
// SectionStore is reset without more code here. References into the old maps and vectors do not
// survive it.
[[maybe_unused]] const bool kSectionReset =
    (zjhost::register_reset_hook("views section steps", [] { ss() = SectionStore{}; }), true);

// An unknown line gives a shared empty vector, so callers can ask for size or walk it without a
// null case, and nothing is inserted. The reference holds until set_section_views replaces that
// line's list or the store is reset.
const std::vector<tag_t>& section_views_of(tag_t line) {
  static const std::vector<tag_t> kNone;
  auto it = ss().section_views.find(line);
  return it == ss().section_views.end() ? kNone : it->second;
}

// Always writes LAYER_MASK_WORDS words: missing ones become 0 and surplus ones are dropped. A list
// holding just 5 gives 5, 0, 0 and so on; an empty list clears the mask.
void fill_mask(const std::vector<int>& words, int mask[LAYER_MASK_WORDS]) {
  for (int i = 0; i < LAYER_MASK_WORDS; ++i)
    mask[i] = static_cast<std::size_t>(i) < words.size() ? words[static_cast<std::size_t>(i)] : 0;
}

}  // namespace

void es202vn(const tag_t* line, int* count) {
  if (count != nullptr) *count = 0;
  // enter stands first in the || chain, so it is called even when a pointer is null; the null
  // tests then guard the dereference below.
  if (zjhost::enter("es202vn", line) || line == nullptr || count == nullptr) return;
  *count = static_cast<int>(section_views_of(*line).size());
}

void es202u(const tag_t* line, const int* n, tag_t* view) {
  if (view != nullptr) *view = NULL_TAG;
  if (zjhost::enter("es202u", line, n) || line == nullptr || n == nullptr || view == nullptr) return;
  const std::vector<tag_t>& views = section_views_of(*line);
  // n counts from 1: with two views, 1 reads index 0, 2 reads index 1, and 0 or 3 leave NULL_TAG.
  // The lower bound is needed because 0 would pass the size test and then index with -1 turned
  // into a huge unsigned number.
  if (*n >= 1 && static_cast<std::size_t>(*n) <= views.size()) *view = views[static_cast<std::size_t>(*n - 1)];
}

void SX_set_status_of_sxview(tag_t view, int status) {
  if (zjhost::enter("SX_set_status_of_sxview", view, status)) return;
  ss().sxview_status[view] = status;
}
int SX_ask_status_of_sxview(tag_t view) {
  // A value from enter is itself the answer. Otherwise a view without a stored status reads as 0,
  // the same as one whose status was set to 0.
  if (auto st = zjhost::enter("SX_ask_status_of_sxview", view)) return *st;
  auto it = ss().sxview_status.find(view);
  return it == ss().sxview_status.end() ? 0 : it->second;
}

void dsp800(tag_t* drawing) {
  if (drawing != nullptr) *drawing = NULL_TAG;
  if (zjhost::enter("dsp800") || drawing == nullptr) return;
  *drawing = ss().current_drawing;
}

void DSS_VIEW_set_work_vseq(int sequence) {
  if (zjhost::enter("DSS_VIEW_set_work_vseq", sequence)) return;
  // The map runs in order of view tag, so when several views share the sequence the lowest tag
  // becomes the work view. With no match the work view is left alone. Returning right after the
  // call means the loop does not go on over the map once the work view has changed.
  for (const auto& [view, seq] : zjhost::views::display().active)
    if (seq == sequence) {
      zjhost::views::set_work_view(view);
      return;
    }
}

void dsp591(const int* sequence) {
  if (zjhost::enter("dsp591", sequence) || sequence == nullptr) return;
  std::map<tag_t, int>& active = zjhost::views::display().active;
  // erase returns the iterator after the removed element, so the step forward sits in the else
  // branch; stepping in the loop header would use an iterator that erase had made invalid. Each
  // view with the sequence goes: views at 1, 2, 1 with sequence 1 leave just the one at 2.
  for (auto it = active.begin(); it != active.end();) {
    if (it->second == *sequence)
      it = active.erase(it);
    else
      ++it;
  }
}

void dsp454(int mask[LAYER_MASK_WORDS]) {
  if (mask == nullptr) return;
  // With no current mask set, each word is -1, which has every bit on. The mask is filled before
  // enter is called, so the answer does not depend on what enter yields.
  fill_mask(ss().current_mask.value_or(std::vector<int>(LAYER_MASK_WORDS, -1)), mask);
  if (zjhost::enter("dsp454")) return;
}

void es6041(const tag_t* view, int mask[LAYER_MASK_WORDS], int* has_mask) {
  if (has_mask != nullptr) *has_mask = 0;
  if (mask != nullptr) fill_mask({}, mask);
  if (zjhost::enter("es6041", view) || view == nullptr || mask == nullptr || has_mask == nullptr) return;
  const std::vector<int>& words = zjhost::views::settings(*view).layer_mask;
  // A view without a mask of its own returns has_mask 0 and a zeroed mask; the flag is what tells
  // this apart from a stored mask of zeros.
  if (words.empty()) return;
  fill_mask(words, mask);
  *has_mask = 1;
}

void ES_ask_display_atts(tag_t entity, int atts[2]) {
  atts[0] = 1;
  atts[1] = 0;
  if (zjhost::enter("ES_ask_display_atts", entity)) return;
  // The layer stays at the preset 1 when the entity has no entry, and atts[1] stays 0 when the
  // entity is not found. atts must point to two ints, as both are written before any check.
  auto layer = zjhost::views::detail::mv().layers.find(entity);
  if (layer != zjhost::views::detail::mv().layers.end()) atts[0] = layer->second;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(entity);
  if (e != nullptr) atts[1] = e->display()[11];
}

void es010(const tag_t* entity, const int* what, const int* value, const int* a, const int* b) {
  if (zjhost::enter_j("es010", entity, what, value, a, b)) return;
  if (entity == nullptr || what == nullptr || value == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es010: null argument");
    return;
  }
  // Values of what other than 1 change nothing and report no misuse. For 1 the value goes to
  // display word 4, the word ES_write_color also writes; a and b are just passed to enter_j.
  if (*what != 1) return;
  int word = 4;
  rmwdsp(entity, &word, value);
}

logical ES_VDE_is_erased_in_view(tag_t entity, tag_t view) {
  if (auto st = zjhost::enter("ES_VDE_is_erased_in_view", entity, view)) return *st != 0;
  // Looks up with find and not through vde(), which would add an entry for each pair that is
  // merely asked about.
  auto it = ss().vde.find({entity, view});
  return it != ss().vde.end() && it->second.erased;
}

void ES_VDE_get_edits_in_view(tag_t entity, tag_t view, int* count, ES_VDE_edit_s** edits) {
  *count = 0;
  *edits = nullptr;
  if (zjhost::enter("ES_VDE_get_edits_in_view", entity, view)) return;
  auto it = ss().vde.find({entity, view});
  // Hands out the list of edits alone; an entire display set by ES_VDE_modify_entire does not show
  // up in the count.
  if (it != ss().vde.end()) zjhost::detail::hand_out(it->second.edits, count, edits);
}

void ES_VDE_modify_entire(tag_t entity, tag_t view, const int display[4]) {
  // display must point to four ints: they are read as arguments of this call, before the function
  // can return.
  if (zjhost::enter_j("ES_VDE_modify_entire", entity, view, display[0], display[1], display[2], display[3])) return;
  zjhost::views::SectionDisplay& d = ss().vde[{entity, view}];
  d.entire = std::array<int, 4>{display[0], display[1], display[2], display[3]};
  // A display for the whole entity replaces the edits made so far, while the erased flag keeps its
  // value. Edits inserted afterwards are held beside the entire display.
  d.edits.clear();
}

void ES_VDE_insert(tag_t entity, tag_t view, const ES_VDE_edit_s* edit) {
  if (zjhost::enter_j("ES_VDE_insert", entity, view)) return;
  if (edit == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_VDE_insert: no edit");
    return;
  }
  // The edit is copied in at the end, and the entry is created if the pair had none. Equal edits
  // are not merged, and their order is kept when handed out and saved.
  ss().vde[{entity, view}].edits.push_back(*edit);
}

void es1420(const tag_t* boundary, int* count) {
  if (count != nullptr) *count = 0;
  if (zjhost::enter("es1420", boundary) || boundary == nullptr || count == nullptr) return;
  // es1414 takes its code from the same rtc(176) call, so the count given here is the upper end of
  // the n accepted there.
  int code = zjhost::rm::rtc(176);
  rm503(boundary, &code, count);
}

void es1414(const tag_t* boundary, const int* n, tag_t* member) {
  if (member != nullptr) *member = NULL_TAG;
  if (zjhost::enter("es1414", boundary, n) || boundary == nullptr || n == nullptr || member == nullptr) return;
  int code = zjhost::rm::rtc(176);
  int count = 0;
  // The members are counted first so that n can be checked before rm424 gets it. With three
  // members, 1 to 3 pass, while 0 and 4 are reported as misuse and leave NULL_TAG.
  rm503(boundary, &code, &count);
  if (*n < 1 || *n > count) {
    zjhost::misuse(zjhost::kStrictNoRecord, "es1414: boundary %u has no member %d", *boundary, *n);
    return;
  }
  rm424(boundary, &code, n, member);
}

void DWG_ask_part_to_drawing_factor(tag_t drawing, double* factor) {
  *factor = 1.0;
  if (zjhost::enter("DWG_ask_part_to_drawing_factor", drawing)) return;
  // A drawing without a stored factor keeps the preset 1.0, and asking adds no entry.
  auto it = ss().part_to_drawing.find(drawing);
  if (it != ss().part_to_drawing.end()) *factor = it->second;
}

void map_ftn_drawing_to_view(const double point[3], const tag_t* drawing, const tag_t* view, double out[3]) {
  // The point is copied through first, so a call that ends early returns it unchanged.
  for (int i = 0; i < 3; ++i) out[i] = point[i];
  if (zjhost::enter("map_ftn_drawing_to_view", drawing, view) || view == nullptr) return;
  const zjhost::views::ViewSettings& s = zjhost::views::settings(*view);
  // A scale of 0 is taken as 1, which avoids a division by zero and leaves a pure shift.
  const double scale = s.drawing_scale == 0.0 ? 1.0 : s.drawing_scale;
  // Works from point again, not from the copy. With point 10, reference 4 and scale 2 the result
  // is 3. Each component depends on its own input alone, so out may be the same array as point.
  for (int i = 0; i < 3; ++i) out[i] = (point[i] - s.reference_point[i]) / scale;
}

namespace zjhost::views {
// Creates a default entry when the pair has none. The reference stays good while other pairs are
// added, but not across a reset.
SectionDisplay& vde(tag_t entity, tag_t view) { return ss().vde[{entity, view}]; }
void set_section_views(tag_t line, std::vector<tag_t> views) {
  // Gives each view its link back to the line. This has to come before the move below, which takes
  // the contents of views away.
  for (tag_t view : views) settings(view).sxline = line;
  ss().section_views[line] = std::move(views);
}
void set_current_drawing(tag_t drawing) { ss().current_drawing = drawing; }
void set_current_layer_mask(std::vector<int> words) { ss().current_mask = std::move(words); }
void set_part_to_drawing_factor(tag_t drawing, double factor) { ss().part_to_drawing[drawing] = factor; }
}  // namespace zjhost::views

tag_t SX_line_sxview_of_sxline(tag_t line) {
  if (zjhost::enter("SX_line_sxview_of_sxline", line)) return NULL_TAG;
  const std::vector<tag_t>& views = section_views_of(line);
  return views.empty() ? NULL_TAG : views.front();
}
void SX_ask_sxviews_of_sxline(tag_t line, int* count, tag_t** views) {
  *count = 0;
  *views = nullptr;
  if (zjhost::enter("SX_ask_sxviews_of_sxline", line)) return;
  zjhost::detail::hand_out(section_views_of(line), count, views);
}

// What a saved part keeps of section lines and views: the numbered fields of a line,
// the state of a section view, and an entity's view-dependent edits by view (views in
// the order of their ids in the part).
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

// Writes just the members that differ from the default, so an untouched display becomes an empty
// object, which the saver tests for.
json display_of(const zjhost::views::SectionDisplay& d) {
  json j = json::object();
  if (d.erased) j["erased"] = true;
  if (d.entire) j["entire"] = *d.entire;
  if (!d.edits.empty()) {
    json edits = json::array();
    for (const ES_VDE_edit_s& e : d.edits) edits.push_back(std::vector<int>(e.values, e.values + 8));
    j["edits"] = std::move(edits);
  }
  return j;
}

// The registrations are chained with &&, so each runs only if the one before it returned true.
[[maybe_unused]] const bool kSectionsSaved =
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"sxline_fields",
         [](tag_t t, const Codec&) -> json {
           json list = json::array();
           for (auto it = fields().lower_bound({t, INT_MIN}); it != fields().end() && it->first.first == t; ++it)
             list.push_back(zjhost::views::detail::object_of("field", it->first.second, "values", it->second));
           return list.empty() ? json() : std::move(list);
         },
         [](tag_t t, const json& v, const Codec&) {
           for (const json& f : zjhost::saved::as_list(v, 0, "section-line fields")) {
             zjhost::saved::as_object(f, {"field", "values"}, "a section-line field");
             const int field = zjhost::saved::as_int(zjhost::saved::need(f, "field", "a section-line field"), "field");
             fields()[{t, field}] = zjhost::saved::as_reals(zjhost::saved::need(f, "values", "a section-line field"), 0, "values");
           }
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"sxview_status",
                               [](tag_t t, const Codec&) -> json {
                                 // A view without a status gives null, while a stored 0 is still
                                 // written, so the two remain distinct in the part.
                                 auto it = ss().sxview_status.find(t);
                                 return it == ss().sxview_status.end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& v, const Codec&) {
                                 ss().sxview_status[t] = zjhost::saved::as_int(v, "sxview_status");
                               }}) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"view_dependent_edits",
         [](tag_t t, const Codec& c) -> json {
           const auto& all = ss().vde;
           std::vector<json> list;
           for (auto it = all.lower_bound({t, NULL_TAG}); it != all.end() && it->first.first == t; ++it) {
             json d = display_of(it->second);
             if (d.empty()) continue;  // as no edits at all
             json entry = zjhost::views::detail::object_of("view", c.link(it->first.second));
             entry.update(d);
             list.push_back(std::move(entry));
           }
           if (list.empty()) return nullptr;
           // The map walks in tag order, so the list is put into its saved order here.
           zjhost::views::detail::sort_by_view(list);
           return json(std::move(list));
         },
         [](tag_t t, const json& v, const Codec& c) {
           for (const json& e : zjhost::saved::as_list(v, 0, "view-dependent edits")) {
             const std::string what = "the edits in a view";
             // Just "view" is demanded further down; the other keys may be absent, because
             // display_of leaves out defaults.
             zjhost::saved::as_object(e, {"view", "erased", "entire", "edits"}, what);
             zjhost::views::SectionDisplay d;
             if (e.contains("erased")) d.erased = zjhost::saved::as_bool(e["erased"], "erased");
             if (e.contains("entire")) {
               // The four reads below rely on as_ints delivering four numbers, as the edits rely
               // on eight: the copy into out.values goes by the length of w.
               const std::vector<int> w = zjhost::saved::as_ints(e["entire"], 4, "entire");
               d.entire = std::array<int, 4>{w[0], w[1], w[2], w[3]};
             }
             if (e.contains("edits"))
               for (const json& edit : zjhost::saved::as_list(e["edits"], 0, "edits")) {
                 const std::vector<int> w = zjhost::saved::as_ints(edit, 8, "an edit");
                 ES_VDE_edit_s out{};
                 std::copy(w.begin(), w.end(), out.values);
                 d.edits.push_back(out);
               }
             // The display is built in full first and then replaces whatever the entity had for
             // this view.
             ss().vde[{t, c.tag(zjhost::saved::need(e, "view", what))}] = std::move(d);
           }
         }});
}  // namespace
