// Services of the drawing views of pre-V10 drawings and of the small view, layout and
// camera steps: layout bounds by position, done lists, member copies of model views,
// the old display's active drawings, specialty views and the objects a view shows.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// State behind the old-drawing calls below. The zjhost::views setters further down fill most of it
// and the calls read it back; the done lists are the exception, being made, filled and ended by
// the lm_ calls themselves.
struct OldDrawings {
  std::set<int> spmemv;                   // sequences with the special-member flag
  std::map<int, tag_t> active_drawings;   // sequence -> drawing
  std::set<tag_t> specialty;              // specialty views
  std::map<tag_t, std::vector<tag_t>> shown;  // view -> objects it shows
  // Keyed by list id. An entry with an empty set is a live list in which nothing is marked yet; a
  // missing entry is an ended or unknown list.
  std::map<int, std::set<tag_t>> done_lists;
  // Ids only count up and are not given again when a list ends, so an ended id stays unknown until
  // a reset starts over at 1.
  int next_list = 1;
};
// Made on first use, so a call during static initialization finds a finished object whatever the
// order of the source files, and never deleted, so static destructors can still reach it.
OldDrawings& state() {
  static auto* s = new OldDrawings;
  return *s;
}
// The reset assigns over the one object instead of replacing it, so its address stays the same
// while every entry goes and next_list returns to 1.
[[maybe_unused]] const bool kOldDrawingsRegistered =
    (zjhost::register_reset_hook("views.old_drawings", [] { state() = OldDrawings{}; }), true);

bool valid_sequence(int sequence) { return sequence >= 1 && sequence <= DSS_VIEW_SEQUENCES; }
}  // namespace

// The zeros are written before anything can return, so a call that enter stops or that names no
// view still leaves four defined numbers.
void LAYOUT_ask_nth_view_bounds(tag_t layout, int n, double bounds[4]) {
  std::fill(bounds, bounds + 4, 0.0);
  if (zjhost::enter("LAYOUT_ask_nth_view_bounds", layout, n)) return;
  const auto& views = zjhost::views::layout(layout).views;
  // n counts from 1: with 3 views, n = 3 reads element 2. The n < 1 test is what stops 0, which
  // would pass the size comparison and then index before the first element.
  if (n < 1 || static_cast<std::size_t>(n) > views.size()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "LAYOUT_ask_nth_view_bounds: no view %d in layout %u", n, layout);
    return;
  }
  const auto& b = views[static_cast<std::size_t>(n - 1)].bounds;
  std::copy(b.begin(), b.end(), bounds);
}

void layout_ftn_fixup_type(tag_t layout) { zjhost::enter_j("layout_ftn_fixup_type", layout); }

// The search covers the work part only; a null name is answered with NULL_TAG before the iterator
// is built.
tag_t ES_find_layout_from_name(const char* name) {
  if (zjhost::enter("ES_find_layout_from_name", name)) return NULL_TAG;
  if (name == nullptr) return NULL_TAG;
  return Orv::Part::UserNameIterator(zjhost::work_part(), 61, name).Begin();
}

void DSS_VIEW_update_db_from_cache(int sequence, tag_t view) {
  zjhost::enter_j("DSS_VIEW_update_db_from_cache", sequence, view);
}

void DISPLAY_ask_conversion_spmemv(logical flags[DSS_VIEW_SEQUENCES]) {
  std::fill(flags, flags + DSS_VIEW_SEQUENCES, false);
  if (zjhost::enter("DISPLAY_ask_conversion_spmemv")) return;
  // set_conversion_spmemv lets in only sequences from 1 to DSS_VIEW_SEQUENCES, so s - 1 stays
  // inside flags; sequence 1 sets flags[0].
  for (int s : state().spmemv) flags[s - 1] = true;
}

// A sequence out of range is reported as misuse, while a valid one with no drawing recorded
// quietly gives NULL_TAG.
tag_t DSS_VIEW_ask_active_dwg_of_vseq(int sequence) {
  if (zjhost::enter("DSS_VIEW_ask_active_dwg_of_vseq", sequence)) return NULL_TAG;
  if (!valid_sequence(sequence)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "DSS_VIEW_ask_active_dwg_of_vseq: sequence %d", sequence);
    return NULL_TAG;
  }
  auto it = state().active_drawings.find(sequence);
  return it == state().active_drawings.end() ? NULL_TAG : it->second;
}

void dsp813(int* sequence) { zjhost::enter_j("dsp813", sequence); }

void DSS_LYT_add_member_view(tag_t layout, tag_t drawing, int sequence, logical flag1, logical flag2) {
  zjhost::enter_j("DSS_LYT_add_member_view", layout, drawing, sequence, flag1, flag2);
}

// Compares two n by n matrices; same turns 1 only after all n * n elements agree within 1e-12, so
// 9 of them for n = 3. A null pointer or a negative n leaves it 0, and n = 0 compares nothing and
// gives 1.
void v1103(const int* n, const double* a, const double* b, int* same) {
  *same = 0;
  if (n == nullptr || a == nullptr || b == nullptr || *n < 0) return;
  const int count = *n * *n;
  // The negated <= makes a NaN difference count as unequal; a plain > test would let it pass as
  // equal.
  for (int i = 0; i < count; ++i)
    if (!(std::fabs(a[i] - b[i]) <= 1e-12)) return;
  *same = 1;
}

// Gives a times the transpose of b, row i of a dotted with row j of b: out[1] is a[0]*b[3] +
// a[1]*b[4] + a[2]*b[5]. out must not overlap a or b, because elements are written while both are
// still being read.
void MTX3_multiply_t(const double a[9], const double b[9], double out[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * b[3 * j] + a[3 * i + 1] * b[3 * j + 1] + a[3 * i + 2] * b[3 * j + 2];
}

int DC_read_doiv_flag() { return static_cast<int>(zjhost::recorded_answer("DC_read_doiv_flag", 0)); }

// The saved view settings leave out an empty mask, so after this the part is written without a
// layer_mask for the view.
void VIEW_delete_layer_mask(tag_t view) {
  if (zjhost::enter_j("VIEW_delete_layer_mask", view)) return;
  zjhost::views::settings(view).layer_mask.clear();
}

tag_t DMV_copy_model_view(int type, tag_t view, logical flag) {
  if (zjhost::enter_j("DMV_copy_model_view", type, view, flag)) return NULL_TAG;
  // The copy goes into the rm part belonging to the view's own part, not the work part. Finding
  // none is taken to mean that the tag is no view, and nothing is created.
  tag_t rm_part = zjhost::rm_part_of(PART_ask_part_of_object(view));
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "DMV_copy_model_view: tag %u is no view", view);
    return NULL_TAG;
  }
  tag_t copy = zjhost::rm::create_entity(rm_part, RM_TYPE_VIEW, type);
  // Held by value, so the assignment below does not depend on a reference into the settings store
  // outliving the lookup for the copy.
  zjhost::views::ViewSettings settings = zjhost::views::settings(view);
  zjhost::views::settings(copy) = settings;
  // The subclass follows the type argument and not the source view, so a copy can take over the
  // settings of a view of another type.
  zjhost::views::set_view_data(copy, VIEW_ask_subclass_from_type(type));
  zjhost::views::set_drafting_member(copy, true);
  return copy;
}

void DMV_copy_view_objects(tag_t drawing, tag_t from, tag_t to, logical f1, logical f2, logical f3, logical f4,
                           logical f5) {
  zjhost::enter_j("DMV_copy_view_objects", drawing, from, to, f1, f2, f3, f4, f5);
}

void es6065(const tag_t* from, const tag_t* to) { zjhost::enter_j("es6065", from, to); }

// The id is 0 until a list exists, and 0 never names a live list because ids start at 1.
void lm_newlst(int* list) {
  *list = 0;
  if (zjhost::enter("lm_newlst")) return;
  *list = state().next_list++;
  // The indexing alone creates the empty set; without it lm_mkdone and lm_isdone would report the
  // new id as unknown.
  state().done_lists[*list];
}
// Marking the same entity twice changes nothing, as the list is a set. The id must come from
// lm_newlst and not have been ended.
void lm_mkdone(const int* list, const tag_t* entity) {
  if (zjhost::enter("lm_mkdone", list, entity)) return;
  auto it = state().done_lists.find(*list);
  if (it == state().done_lists.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "lm_mkdone: no list %d", *list);
    return;
  }
  it->second.insert(*entity);
}
logical lm_isdone(const int* list, const tag_t* entity) {
  // enter can supply the answer itself; its number then becomes the logical and the lists are not
  // looked at.
  if (auto st = zjhost::enter("lm_isdone", list, entity)) return *st != 0;
  auto it = state().done_lists.find(*list);
  if (it == state().done_lists.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "lm_isdone: no list %d", *list);
    return false;
  }
  return it->second.count(*entity) != 0;
}
// Erasing an unknown id does nothing, so ending a list twice is harmless to the others. Marking or
// asking with an ended id is reported as misuse.
void lm_endlst(const int* list) {
  zjhost::releasing("lm_endlst", [list] { state().done_lists.erase(*list); }, list);
}

logical VIEW_is_specialty_view(tag_t view) {
  if (auto st = zjhost::enter("VIEW_is_specialty_view", view)) return *st != 0;
  return state().specialty.count(view) != 0;
}

// A view without objects gives a count of 0 and a null pointer, not an empty array. Otherwise a
// copy is handed out and the recorded list stays as it was.
void ES_VDE_ask_showvw(tag_t view, int* count, tag_t** objects) {
  *count = 0;
  *objects = nullptr;
  if (zjhost::enter("ES_VDE_ask_showvw", view)) return;
  auto it = state().shown.find(view);
  if (it == state().shown.end() || it->second.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, objects);
}


namespace zjhost::views {
// Replaces the earlier set as a whole and silently drops sequences out of range, which
// DISPLAY_ask_conversion_spmemv relies on when it indexes its array.
void set_conversion_spmemv(std::vector<int> sequences) {
  state().spmemv.clear();
  for (int s : sequences)
    if (valid_sequence(s)) state().spmemv.insert(s);
}
void set_active_drawing(int sequence, tag_t drawing) { state().active_drawings[sequence] = drawing; }
void set_specialty_view(tag_t view, bool on) {
  if (on)
    state().specialty.insert(view);
  else
    state().specialty.erase(view);
}
// Replaces the view's whole list; an empty one makes ES_VDE_ask_showvw answer as for a view that
// was never set.
void set_shown_objects(tag_t view, std::vector<tag_t> objects) { state().shown[view] = std::move(objects); }
int live_done_lists() { return static_cast<int>(state().done_lists.size()); }
}  // namespace zjhost::views

// ---- view specialties and flat-pattern views of drawings --------------------
namespace {
const Orv::OM::ClassId kViewSpecialtiesClass =
    zjhost::register_host_class("Orv::Drawing::ViewSpecialties", "Orv::OM::TaggedObject");
// Owns the root and parametrics objects handed out below, so those pointers hold only until the
// reset. The specialties objects themselves are known here by tag alone and looked up again at
// each ask.
struct Specialties {
  std::map<tag_t, tag_t> roots;  // part -> its drawings root's specialties object (0 none)
  std::map<tag_t, std::unique_ptr<DRAWINGS_root>> root_objects;
  std::map<tag_t, std::unique_ptr<VIEW_parametrics>> parametrics;
  int next_id = 1;
};
Specialties& specialties() {
  static auto* s = new Specialties;
  return *s;
}
[[maybe_unused]] const bool kSpecialtiesRegistered =
    (zjhost::register_reset_hook("views.specialties", [] { specialties() = Specialties{}; }), true);

// The dynamic_cast gives null for a tag whose object is of another class, so callers need only
// test for null.
Orv::Drawing::ViewSpecialties* specialties_of(tag_t tag) {
  return tag == NULL_TAG ? nullptr : dynamic_cast<Orv::Drawing::ViewSpecialties*>(TAG_ask_pointer_of_tag(tag));
}
}  // namespace

Orv::Drawing::ViewSpecialty::~ViewSpecialty() = default;
Orv::Drawing::ViewSpecialties::~ViewSpecialties() = default;
// Counts from 0, unlike LAYOUT_ask_nth_view_bounds: with 2 specialties, 0 and 1 are accepted. The
// pointer stays owned by this object.
Orv::Drawing::ViewSpecialty* Orv::Drawing::ViewSpecialties::AskNth(int i) const {
  if (i < 0 || i >= AskCount()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ViewSpecialties::AskNth: no specialty %d", i);
    return nullptr;
  }
  return items_[static_cast<std::size_t>(i)].get();
}
Orv::SheetMetal::AutoPopulate::DrawingFPView::~DrawingFPView() = default;
void Orv::SheetMetal::AutoPopulate::DrawingFPView::PartConvertFPData() {
  zjhost::enter_j("Orv::SheetMetal::AutoPopulate::DrawingFPView::PartConvertFPData", id_);
}
void Orv::SheetMetal::AutoPopulate::DrawingFPView::ConvertVisibilityData() {
  zjhost::enter_j("Orv::SheetMetal::AutoPopulate::DrawingFPView::ConvertVisibilityData", id_);
}

Orv::Drawing::ViewSpecialties* DRAWINGS_root::GetSpecialtiesObject() const {
  if (zjhost::enter("DRAWINGS_root::GetSpecialtiesObject", part)) return nullptr;
  // Here specialties is the member tag, which hides the function of the same name; the lookup runs
  // at each call.
  return specialties_of(specialties);
}
Orv::Drawing::ViewSpecialties* VIEW_parametrics::GetSpecialtiesObject() const {
  if (zjhost::enter("VIEW_parametrics::GetSpecialtiesObject")) return nullptr;
  return specialties_of(specialties);
}
VIEW_parametrics* VIEW_ask_parametrics_object(tag_t view) {
  if (zjhost::enter("VIEW_ask_parametrics_object", view)) return nullptr;
  auto it = specialties().parametrics.find(view);
  return it == specialties().parametrics.end() ? nullptr : it->second.get();
}
DRAWINGS_root* DRAWINGS_ask_root_of_specific_part(tag_t part) {
  if (zjhost::enter("DRAWINGS_ask_root_of_specific_part", part)) return nullptr;
  auto it = specialties().roots.find(part);
  // A part never given to set_drawings_root has no root at all, which differs from a root without
  // specialties.
  if (it == specialties().roots.end()) return nullptr;
  // One object per part is made on the first ask and reused, so repeated asks give the same
  // pointer. Its fields are refreshed each time, and a later set_drawings_root shows up only with
  // the next ask.
  auto& root = specialties().root_objects[part];
  if (!root) root = std::make_unique<DRAWINGS_root>();
  root->part = part;
  root->specialties = it->second;
  return root.get();
}

namespace zjhost::views {
Orv::Drawing::ViewSpecialties* make_view_specialties(bool with_list) {
  auto object = std::make_unique<Orv::Drawing::ViewSpecialties>();
  // The plain pointer is taken before the move empties object; from adopt_object on, the caller
  // holds it without owning it.
  Orv::Drawing::ViewSpecialties* raw = object.get();
  raw->has_list_ = with_list;
  zjhost::adopt_object(std::move(object), kViewSpecialtiesClass);
  return raw;
}
// A null s still records a root for the part: DRAWINGS_ask_root_of_specific_part then gives a root
// whose specialties object is null.
void set_drawings_root(tag_t part, Orv::Drawing::ViewSpecialties* s) {
  specialties().roots[part] = s == nullptr ? NULL_TAG : s->GetTag();
}
void set_view_parametrics(tag_t view, Orv::Drawing::ViewSpecialties* s) {
  // An existing record is updated in place, so a pointer given earlier by
  // VIEW_ask_parametrics_object sees the new tag at once.
  auto& p = specialties().parametrics[view];
  if (!p) p = std::make_unique<VIEW_parametrics>();
  p->specialties = s == nullptr ? NULL_TAG : s->GetTag();
}
}  // namespace zjhost::views
