// Part merge: names and views of the imported entities. Clashing names are
// declashed, imported views are kept, deleted, demoted, renamed or replaced by an
// equal existing view, cameras get valid names, and the view dependence the pass
// decided is applied.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "migration/part_merge.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Works from the first imported entity of a type: what precedes it in part order counts as already
// there, and what follows is renamed, demoted, matched or marked for deletion. The view step fills
// a table of pairs, each an imported view and the earlier view of the same name and matrix that
// replaces it. Layout slots, view dependence and pattern links are then redirected through that
// table, so it has to be built before those functions run and stay allocated until the last is
// done. Views to delete are logged or collected in a set, and other code carries the deletion out.
constexpr int kCodeViewDisplay = 32;
constexpr int kCodeViewLink = 88;
constexpr int kCodeSheetView = 179;
constexpr int kCodeDrawingView = 1466;
constexpr int kSubtypeOrdinateSet = 18;
constexpr int kViewTypeSheet = 10;
constexpr int kViewTypeDemoted = 7;
constexpr int kViewKindByName = 4;
constexpr int kSketchNameLimit = 30;
constexpr int kMaxSketchCandidates = 10000;

// The index is a place in the host's record-code table, not a code itself, so it goes through rtc
// before the count is asked.
int records_of(tag_t e, int index) {
  const int code = zjhost::rm::rtc(index);
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}

// View types whose clashing names take the separator '@'.
bool at_sign_view_type(int t) { return (t >= 0 && t <= 6) || t == 10 || t == 12 || t == 14 || t == 15; }

// The part of an entity: its record-manager part's owner.
tag_t part_of(tag_t e) { return PART_ask_part_of_object(e); }

// A name set of the names of the type's entities that come before `first`.
ES_name_set_t names_before(tag_t first, int type) {
  ES_name_set_t set = ES_create_name_set();
  const tag_t part = part_of(first);
  // Stopping at `first` keeps the imported names out of the set. With P, Q and R in part order and
  // R as `first`, the set gets the names of P and Q.
  for (tag_t e = ES_cycle_entities_by_type(part, type, NULL_TAG); e != NULL_TAG && e != first;
       e = ES_cycle_entities_by_type(part, type, e))
    ES_add_to_name_set(set, Orv::OM::UserObjectName::Get(e).c_str());
  return set;
}

// Owns one host name set for the length of a scope. Copying is disabled because two owners would
// delete the same set.
class NameSet {
 public:
  NameSet(tag_t first, int type) : set_(names_before(first, type)) {}
  ~NameSet() { varnel::clean_up("ES_delete_name_set", [this] { ES_delete_name_set(set_); }); }
  NameSet(const NameSet&) = delete;
  NameSet& operator=(const NameSet&) = delete;
  ES_name_set_t get() const { return set_; }

 private:
  ES_name_set_t set_;
};

// Gives a clashing ordinate set the first free name of the form ORDINATE1, ORDINATE2 and so on. If
// the set already holds ORDINATE1 and ORDINATE2, the entity becomes ORDINATE3.
void rename_ordinate_set(tag_t e, ES_name_set_t set) {
  const std::string name = Orv::OM::UserObjectName::Get(e);
  if (ES_exists_in_name_set(set, name.c_str())) {
    std::string candidate;
    for (int k = 1;; ++k) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "ORDINATE%d", k);
      candidate = buffer;
      if (!ES_exists_in_name_set(set, candidate.c_str())) break;
    }
    Orv::Attr::UserName::Set(e, candidate);
    at020(&e, candidate.c_str());
    // The new name joins the set at once, so the next clashing ordinate set can't be given the
    // same one.
    ES_add_to_name_set(set, candidate.c_str());
  }
  // Reached with or without a rename. Occurrences and stubs are left out of the update.
  if (!OCC_is_occurrence(e) && !OM_is_stub(TAG_ask_pointer_of_tag(e))) RM_set_out_of_date_state(e, true);
}

// Turns a view into one of type 7 under a declashed name. The view's dedge groups are logged for
// deletion before the type changes. A second call would run the declash again, so callers keep
// track of the views they have demoted.
void demote_view(tag_t view, ES_name_set_t set) {
  ES_declash_entity_name(view, set, '@', "_X_");
  varnel::HostArray<tag_t> groups;
  VIEW_ask_dedge_groups(view, groups.count_out(), groups.out());
  for (int i = 0; i < groups.count(); ++i) UPDATE_log_entity_to_delete(groups[i]);
  VIEW_change_type(view, kViewTypeDemoted);
}

// Compares the nine matrix elements pair by pair through the host's own comparison, where a result
// of 0 counts as different. One differing element is enough to reject the match.
bool same_matrix(tag_t a, tag_t b) {
  double ma[9], mb[9];
  VIEW_ask_matrix(a, ma);
  VIEW_ask_matrix(b, mb);
  const int mode = 0;
  for (int i = 0; i < 9; ++i)
    if (h805(&ma[i], &mb[i], &mode) == 0) return false;
  return true;
}

// The separator depends on the view type: type 5 gets '@', type 7 gets '_'. The set then decides
// whether the name has to change.
void rename_view(tag_t view, ES_name_set_t set) {
  VIEW_set_view_name_attr(view);
  if (at_sign_view_type(VIEW_ask_type(view)))
    ES_declash_entity_name(view, set, '@', "@");
  else
    ES_declash_entity_name(view, set, '_', "_");
}

}  // namespace

// Takes the type from the first imported entity and walks from it to the last entity of that type.
// A null tag means nothing of the type was imported.
void PART__merge_declash_names(tag_t first_new) {
  if (first_new == NULL_TAG) return;
  const int type = RM_ask_entity_type(first_new);
  NameSet set(first_new, type);
  const tag_t part = part_of(first_new);
  for (tag_t e = first_new; e != NULL_TAG; e = ES_cycle_entities_by_type(part, type, e)) {
    if (type == RM_TYPE_DIMENSION && RM_ask_entity_subtype(e) == kSubtypeOrdinateSet) {
      rename_ordinate_set(e, set.get());
    } else if (type == 61) {
      // Canned and special layouts are not renamed. They are marked as deletable here, and the
      // later pass over layouts logs them for deletion.
      if (LAYOUT_is_cached(e)) LAYOUT_delete_cache(e);
      if (LAYOUT_is_canned(e) || LAYOUT_is_special_layout(e))
        LAYOUT_mark_layout_ok_for_delete(e);
      else
        ES_declash_entity_name(e, set.get(), '_', "_");
    } else {
      ES_declash_entity_name(e, set.get(), '_', "_");
    }
  }
}

void PART__merge_rename_sketches(tag_t first_new_sketch) {
  if (first_new_sketch == NULL_TAG) return;
  // Names are looked up in the work part, while the walk below runs over the part that owns the
  // imported sketches.
  const tag_t work = CONTEXT_ask_work_part();
  // The sketches of each name in the work part, in part order, kept true as sketches
  // are renamed, and the first view of each name (no view is renamed here), so each
  // lookup costs what one name costs. They answer as the host's look-up by user name
  // does, which finds no entity by an empty name: an unnamed sketch is never the first
  // sketch of its name, so it clashes and gets a name.
  std::unordered_map<std::string, std::vector<tag_t>> sketches;
  for (tag_t e = ES_cycle_entities_by_type(work, RM_TYPE_SKETCH, NULL_TAG); e != NULL_TAG;
       e = ES_cycle_entities_by_type(work, RM_TYPE_SKETCH, e)) {
    std::string name = Orv::OM::UserObjectName::Get(e);
    if (!name.empty()) sketches[std::move(name)].push_back(e);
  }
  std::unordered_map<std::string, tag_t> views;
  for (tag_t e = ES_cycle_entities_by_type(work, RM_TYPE_VIEW, NULL_TAG); e != NULL_TAG;
       e = ES_cycle_entities_by_type(work, RM_TYPE_VIEW, e)) {
    std::string name = Orv::OM::UserObjectName::Get(e);
    // emplace leaves an existing entry alone, so the first view of a name in part order is the one
    // kept.
    if (!name.empty()) views.emplace(std::move(name), e);
  }
  auto first_sketch = [&sketches](const std::string& name) {
    auto it = sketches.find(name);
    // A name can have an empty list once its last bearer has been renamed, and that counts as a
    // free name.
    return it == sketches.end() || it->second.empty() ? tag_t{NULL_TAG} : it->second.front();
  };
  auto first_view = [&views](const std::string& name) {
    auto it = views.find(name);
    return it == views.end() ? tag_t{NULL_TAG} : it->second;
  };
  const tag_t part = part_of(first_new_sketch);
  for (tag_t s = first_new_sketch; s != NULL_TAG; s = ES_cycle_entities_by_type(part, RM_TYPE_SKETCH, s)) {
    // Sketches without both low state bits set keep their names.
    if ((RM_ask_entity_state(s) & 3) != 3) continue;
    const std::string name = Orv::OM::UserObjectName::Get(s);
    // The earliest bearer of a name keeps it. If an existing sketch and an imported one are both
    // called S1, the lookup returns the existing one, and the imported sketch clashes.
    bool clash = first_sketch(name) != s;
    if (!clash) {
      const tag_t view = first_view(name);
      // A view with the sketch's name is no clash when it belongs to this very sketch.
      clash = view != NULL_TAG && estt32(&view) != s;
    }
    if (!clash) continue;
    // The name is cut by characters, never inside one, and a cut once lowered stays
    // for the next candidates. A candidate holds its cut and more, and no measure of a
    // name's length counts a character as less than one, so a cut of more characters
    // than the limit never fits: the search starts at the limit's count, and each
    // shorter cut drops the last character of the one before, a character as the
    // whole name counts them.
    const bool utf8 = varnel::is_utf8(name);
    std::string cut = varnel::first_characters(name, static_cast<std::size_t>(kSketchNameLimit));
    bool renamed = false;
    // Tries the suffixes _0 to _9999 and stops at the first candidate that is free and that the
    // host accepts.
    for (int i = 0; i < kMaxSketchCandidates && !renamed; ++i) {
      const std::string number = "_" + std::to_string(i);
      std::string candidate;
      for (;;) {
        candidate = cut + number;
        // An empty cut ends the shortening even if the candidate is still too long, since nothing
        // is left to drop. Where each character measures one, a 30-character name is cut to 28 to
        // make room for "_0", and to 27 for "_10".
        if (cut.empty() || Orv::TemporaryNameLength(candidate, kSketchNameLimit)) break;
        varnel::drop_last_character(cut, utf8);
      }
      if (first_sketch(candidate) != NULL_TAG) continue;
      // Only sketches of type 0 also have to avoid the names of views.
      if (SKET_ask_sketch_type(s) == 0 && first_view(candidate) != NULL_TAG) continue;
      // Zero means success. After a refusal the search goes on with the next number.
      renamed = SKET_rename_sketch(s, candidate.c_str()) == 0;
      if (renamed) {
        // Moves the sketch from its old name to the new one in the map, so that later sketches see
        // the current names. An unnamed sketch has no entry to remove.
        auto bearers = sketches.find(name);
        if (bearers != sketches.end()) {
          auto at = std::find(bearers->second.begin(), bearers->second.end(), s);
          if (at != bearers->second.end()) bearers->second.erase(at);
        }
        sketches[candidate].push_back(s);
      }
    }
    if (!renamed) ERROR_lprintf("Sketch [%u] could not be renamed, name kept\n", s);
  }
}

// Settles the imported views in two passes: the first deletes, demotes, renames or pairs them, and
// the second catches drafting members without a drawing and unusable sheets. The outputs are null
// and zero when there is nothing to do. Otherwise the caller owns the pair table and releases it
// with SM_free.
void PART__merge_process_views(tag_t first_new_view, int import_views, bool import_drawing_records,
                               Orv::OM::TagSet* deletion_set, PART__merge_pair_s** pairs, int* count) {
  *pairs = nullptr;
  *count = 0;
  if (import_views == 0 || first_new_view == NULL_TAG) return;
  NameSet set(first_new_view, RM_TYPE_VIEW);
  const tag_t part = part_of(first_new_view);
  // The views are listed first because the loops below change their names and types. The list also
  // sizes the pair table, and as a view adds at most one pair, the table can't overrun.
  std::vector<tag_t> new_views;
  for (tag_t v = first_new_view; v != NULL_TAG; v = ES_cycle_entities_by_type(part, RM_TYPE_VIEW, v)) new_views.push_back(v);
  *pairs = static_cast<PART__merge_pair_s*>(SM_alloc(sizeof(PART__merge_pair_s) * new_views.size()));
  if (*pairs == nullptr) varnel::no_storage(kPartMergeSourceFile, __LINE__, "%zu view name pairs", new_views.size());
  std::vector<tag_t> demoted;
  for (tag_t v : new_views) {
    const bool member = VIEW_is_drafting_member(v) != 0;
    // A view tied to a sketch is left alone unless it is a drafting member.
    if (estt32(&v) != NULL_TAG && !member) continue;
    const int sections = VIEW_count_referencing_sections(v);
    const int view_type = VIEW_ask_type(v);
    const bool has_1466 = records_of(v, kCodeDrawingView) > 0;
    // Four cases go: drawing view records that are not wanted, a type 0 view without such a
    // record, a view referenced by sections without one, and a sheet view without its sheet
    // record.
    if ((!import_drawing_records && has_1466) || (view_type == 0 && !has_1466) || (sections > 0 && !has_1466) ||
        (view_type == kViewTypeSheet && records_of(v, kCodeSheetView) == 0)) {
      UPDATE_log_entity_to_delete(v);
      continue;
    }
    if (view_type == kViewTypeSheet) continue;
    if (!import_drawing_records && member && view_type != 0 && sections == 0) {
      demote_view(v, set.get());
      demoted.push_back(v);
      continue;
    }
    const std::string name = Orv::OM::UserObjectName::Get(v);
    if (name.empty()) continue;
    tag_t match = NULL_TAG;
    // The search ends at the view itself, so a match lies earlier in the part. It may be another
    // imported view that was handled before this one.
    for (tag_t e = ES_find_next_view_in_part(part, name.c_str(), kViewKindByName, NULL_TAG); e != NULL_TAG && e != v;
         e = ES_find_next_view_in_part(part, name.c_str(), kViewKindByName, e))
      if (same_matrix(e, v)) {
        match = e;
        break;
      }
    if (match == NULL_TAG) {
      rename_view(v, set.get());
      continue;
    }
    // With drawing records imported, these view types stay separate views even when an equal one
    // exists, and get a distinct name instead.
    if (import_drawing_records && at_sign_view_type(view_type)) {
      rename_view(v, set.get());
      continue;
    }
    (*pairs)[(*count)++] = PART__merge_pair_s{v, match};
    ES_VIEW_copy_vmods(v, match);
    int n = 0;
    es0153(&v, &n);
    // The dependents are collected before any is moved, because removing a dependence changes the
    // list that the index counts through.
    std::vector<tag_t> dependents;
    for (int i = 1; i <= n; ++i) {
      tag_t d = NULL_TAG;
      es0151(&v, &i, &d);
      if (d != NULL_TAG) dependents.push_back(d);
    }
    for (tag_t d : dependents) {
      ES_VDG_remove(d, 0);
      ES_VDG_make_dependent(d, match);
      if (MACH__checking_level > 0 && !ES_VDG_is_dependent_in_view(d, match))
        ERROR_assertion_failed(kPartMergeSourceFile, __LINE__, "ES_VDG_is_dependent_in_view( dependent_entity, existing_view)");
    }
    OM_insert_into_tag_set(deletion_set, v);
  }
  // Views that the first pass only logged for deletion or renamed are looked at again here.
  for (tag_t v : new_views) {
    // A view demoted above is settled: demoting it again would rename it twice.
    if (OM_is_in_tag_set(deletion_set, v) || std::find(demoted.begin(), demoted.end(), v) != demoted.end()) continue;
    const int view_type = VIEW_ask_type(v);
    if (VIEW_is_drafting_member(v) && DMV_ask_drawing_of_view(v) == NULL_TAG) {
      // A drafting member with no drawing is worth keeping only if it has a type other than 0 and
      // no section refers to it.
      if (view_type != 0 && VIEW_count_referencing_sections(v) == 0)
        demote_view(v, set.get());
      else
        OM_insert_into_tag_set(deletion_set, v);
    } else if (view_type == kViewTypeSheet && (records_of(v, kCodeSheetView) == 0 || !import_drawing_records)) {
      OM_insert_into_tag_set(deletion_set, v);
    }
  }
}

void PART__merge_rename_cameras(tag_t first_new_camera, int import_views) {
  if (import_views == 0 || first_new_camera == NULL_TAG) return;
  Orv::Part::TypeIterator it(part_of(first_new_camera), 59);
  bool reached = false;
  for (tag_t c = it.Begin(); c != NULL_TAG; c = it.Next()) {
    // The iterator starts at the part's first camera, so the flag holds back the work until the
    // first imported one. From there on it stays set.
    reached = reached || c == first_new_camera;
    if (!reached) continue;
    const std::string name = Orv::OM::UserObjectName::Get(c);
    if (name.empty()) continue;
    const std::string valid = Orv::Display::Camera::InsureValidName(name, false);
    if (valid != name) Orv::Attr::UserName::Set(c, valid);
  }
}

// Slots count from 1. An empty slot matches no pair, and the first matching pair settles a slot.
void PART__merge_replace_layout_views(tag_t layout, const PART__merge_pair_s* pairs, int count) {
  const int n = LAYOUT_ask_num_views_in_layout(layout);
  for (int slot = 1; slot <= n; ++slot) {
    const tag_t view = LAYOUT_ask_nth_view(layout, slot);
    for (int i = 0; i < count; ++i)
      if (view != NULL_TAG && pairs[i].new_tag == view) {
        LAYOUT_replace_nth_view(layout, slot, pairs[i].existing);
        break;
      }
  }
}

// Code 0 makes the entity independent of views, 1 ties it to the work view, 2 follows a replaced
// view to its existing equal, and 3 ties it to the view of its sketch. The entity may be gone
// after the call, so the caller has to check it before further use.
void PART__merge_apply_view_dependence(tag_t e, int code, const PART__merge_pair_s* pairs, int count) {
  const tag_t work_view = DSS_VIEW_ask_work_view();
  tag_t target_view = NULL_TAG;
  if (code == 3) {
    varnel::HostArray<tag_t> sketches;
    ES_find_sketch_of_member(e, sketches.count_out(), sketches.out());
    if (sketches.count() != 1) {
      ERROR_internal(kPartMergeSourceFile, __LINE__, "Sketch dimension is on %d sketches (instead of 1)", sketches.count());
    } else {
      target_view = estt31(&sketches[0]);
    }
    // Without exactly one sketch, or with a sketch that has no view, the work view stands in.
    if (target_view == NULL_TAG) target_view = work_view;
  }
  int has_display = 0;
  tag_t display_view = NULL_TAG;
  double position[3] = {0.0, 0.0, 0.0};
  es0190(&e, &has_display, &display_view, position);
  const int display_code = zjhost::rm::rtc(kCodeViewDisplay);
  const int first = 1;
  auto clear_display = [&] {
    if (records_of(e, kCodeViewDisplay) > 0) rm3102(&e, &display_code, &first);
  };
  if (has_display != 0) {
    if (code == 0 || code == 1) {
      clear_display();
      // The display record is written again only if the work view is in the entity's own part.
      if (work_view != NULL_TAG && PART_ask_part_of_object(work_view) == PART_ask_part_of_object(e))
        es0191(&e, &work_view, position);
    } else if (code == 2) {
      // A display view that was not replaced keeps its record. With no pairs, code 2 therefore
      // changes nothing.
      for (int i = 0; i < count; ++i)
        if (pairs[i].new_tag == display_view) {
          clear_display();
          es0191(&e, &pairs[i].existing, position);
          return;
        }
    } else if (code == 3) {
      clear_display();
      es0191(&e, &target_view, position);
    }
  }
  if (code == 1) {
    ES_VDG_make_dependent(e, work_view);
    ES_VDE_remove(e);
  } else if (code == 0) {
    if (!Orv::Annot::CustomSymbolUtil::IsSymbolMember(e)) {
      // Occurrences are created only when a dependence was really removed.
      if (ES_VDG_remove(e, 0)) OCC_create_and_log_occs(e);
      ES_VDE_remove(e);
    }
  } else if (code == 3) {
    if (es0154(&e, &target_view) == 0) {
      ES_VDG_make_dependent(e, target_view);
      ES_VDE_remove(e);
      UPDATE_log_entity_to_update(e);
    }
  }
}

// Repoints the first view link of each listed pattern entry from a replaced view to its existing
// equal. It reads the pair table, so it has to run before the table is released.
void PART__merge_redirect_pattern_links(const PART__merge_pair_s* pairs, int count) {
  zjhost::GlobalBlock* patern = zjhost::block("patern");
  if (patern == nullptr) return;
  int position = 0, entries = 0;
  wf243(&position);
  wf215(&entries);
  const int code = zjhost::rm::rtc(kCodeViewLink);
  for (int k = 0; k < entries; ++k) {
    // The position counts from 1 and entries are 4 bytes wide: with position 5, the first entry
    // lies 16 bytes past the start of the list.
    const std::size_t at = zjhost::kPaternFirstEntryOffset + 4 * static_cast<std::size_t>(position - 1 + k);
    if (at + 4 > zjhost::files::kPaternFlagOffset) break;  // the list ends before the pattern flag
    const tag_t entry = patern->get_tag(at);
    if (entry == NULL_TAG || !RM_is_entity(entry)) continue;
    const tag_t link = ES_ask_nth_pat_view_link(entry, 1);
    for (int i = 0; i < count; ++i)
      if (link != NULL_TAG && pairs[i].new_tag == link) {
        const int first = 1, one = 1;
        rm414(&entry, &code, &first, &one, &pairs[i].existing);
        break;
      }
  }
}
