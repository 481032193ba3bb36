// Part merge: the two entry points, the host import sequence, parts lists, the
// feature-model and solid fix-ups, the unit and scale decision, the module state
// and the merge-part callbacks.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "migration/part_merge.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"

namespace {

// Host error codes and texts of the merge.
constexpr int kScaleRefused = 641061;
// The codes from here on are raised as errors, which ends the merge. kScaleRefused above is
// different: it comes back as the return value of a merge that has run to its end.
constexpr int kMixedUnitsWithExpressions = 641081;
constexpr int kLoadFailed = 641110;
constexpr int kEnforcedPiecePart = 720016;
constexpr int kAddCmodDataFailure = 670008;
constexpr int kInternalFailure = 640000;  // a load that gave neither part nor code

constexpr int kLoadOptions = 400;
// Used in both directions by decide_scale: as it stands for an inch source, and as its reciprocal
// for a millimetre source.
constexpr double kMmPerInch = 25.4;
constexpr int kTransformableStep = 512;  // tags added to the list's capacity at a time

constexpr int kTypeTabularNote = 165;
constexpr int kSubtypePartsList = 11;
constexpr int kTypeSketch = 134;
constexpr int kTypeFacetBody = 139;
constexpr int kTypePmtextReference = 218;

// Module state: one merge at a time.
int g_solids_not_scalable = 0;
// Null means that no array has been allocated. The first collected entity allocates it, and the
// count and the capacity describe this array alone.
tag_t* g_transformable = nullptr;
int g_transformable_count = 0;
int g_transformable_capacity = 0;

// Drops the pointer without calling SM_free, so it suits the storage manager's reset only. Code
// inside a merge has to use PART__merge_free_transformable instead.
void reset_module_state() {
  g_solids_not_scalable = 0;
  g_transformable = nullptr;  // the storage manager's reset frees the array
  g_transformable_count = 0;
  g_transformable_capacity = 0;
}
// The comma expression turns the registration into an initializer, so the hook is registered while
// this file's static objects are set up, without a call from anywhere else.
const bool kResetRegistered = (zjhost::register_reset_hook("part merge", &reset_module_state), true);

// Called from catch blocks with the caller's __LINE__. As it does not return, the statements after
// such a catch block run on the success path only.
[[noreturn]] void rethrow_here(int line) { varnel::stamp_and_rethrow(kPartMergeSourceFile, line); }

// Restores the update lock's state on every path.
class UpdateLockScope {
 public:
  // Keeps what UPDATE_lock returns, and the destructor hands that same value back. Leaving the
  // scope therefore restores the state found on entry instead of forcing the lock off.
  UpdateLockScope() : was_(UPDATE_lock()) {}
  // A failing restore must not hide the failure that unwinds: it is recorded, and storage
  // it lacked on a path with no error of its own fails the call (support.h).
  ~UpdateLockScope() {
    varnel::clean_up("UPDATE_set_lock_state", [this] { UPDATE_set_lock_state(was_); });
  }
  // A copy would run the restore twice, so the scope can be neither copied nor assigned.
  UpdateLockScope(const UpdateLockScope&) = delete;
  UpdateLockScope& operator=(const UpdateLockScope&) = delete;

 private:
  logical was_;
};

// ---------------------------------------------------------------------------
// Feature-model preparation and fix-ups
// ---------------------------------------------------------------------------
bool PART__merge_collect_feature_records(tag_t target, tag_t source, std::vector<tag_t>* frecs,
                                         std::vector<tag_t>* brefs) {
  tag_t target_cm = CM_ask_cm_part(target);
  tag_t source_cm = CM_ask_cm_part(source);
  // Applies only when the source alone carries the no-history flag. In the other three
  // combinations both vectors stay as they were and the caller skips the conversion.
  if (CM_part_ask_no_history(target_cm) || !CM_part_ask_no_history(source_cm)) return false;
  // The tags are gathered before the import because the source's part object is deleted during it,
  // while the conversion that needs them runs afterwards.
  auto fi = Orv::CM_feature_record_iteratorFactory::object(source_cm);
  for (tag_t t = fi.Next(); t != NULL_TAG; t = fi.Next()) frecs->push_back(t);
  auto bi = Orv::CM_object_iteratorFactory::object(source_cm, "BREF");
  for (tag_t t = bi.Next(); t != NULL_TAG; t = bi.Next()) brefs->push_back(t);
  return true;
}

// Covers the reverse of PART__merge_collect_feature_records: the target has the no-history flag
// and the source does not. A true result obliges the caller to call
// PART__merge_rebuild_feature_mode later, or to set the flag again if the merge fails. The two
// functions cannot both return true for the same pair of parts.
bool PART__merge_suspend_feature_mode(tag_t target, tag_t source) {
  tag_t target_cm = CM_ask_cm_part(target);
  if (!CM_part_ask_no_history(target_cm) || CM_part_ask_no_history(CM_ask_cm_part(source))) return false;
  Orv::OM::OM__log(TAG_ask_pointer_of_tag(target_cm));
  CM_part_set_no_history(target_cm, false);
  return true;
}

void PART__merge_rebuild_feature_mode(tag_t target) {
  tag_t cm = CM_ask_cm_part(target);
  Orv::OM::OM__log(TAG_ask_pointer_of_tag(cm));
  // The flag is meant to be up only while the rebuild runs, so it is lowered on the success path
  // and in the handler alike.
  CM_part_set_rebuild_flag(cm, true);
  try {
    CM_part_rebuild_history_free(cm);
  } catch (...) {
    // A failure to lower the flag is swallowed here, so the rebuild's own failure is the one that
    // travels on.
    try {
      CM_part_set_rebuild_flag(cm, false);
    } catch (...) {
    }
    rethrow_here(__LINE__);
  }
  CM_part_set_rebuild_flag(cm, false);
}

void PART__merge_convert_to_history(tag_t target, const std::vector<tag_t>& frecs, const std::vector<tag_t>& brefs) {
  tag_t cm = CM_ask_cm_part(target);
  // The conversion runs with the target as the current CM part. The previous part is kept and put
  // back on both paths, since callers go on working with it.
  tag_t previous = CM__set_current_part_ptr(cm);
  try {
    Orv::CM_part::ConvertDataToHistory(cm, frecs, brefs);
  } catch (...) {
    try {
      CM__set_current_part_ptr(previous);
    } catch (...) {
    }
    rethrow_here(__LINE__);
  }
  CM__set_current_part_ptr(previous);
}

// True when the source has a constant expression, or an expression that an object
// other than an expression refers to.
bool PART__merge_has_referenced_exps(tag_t source) {
  // A true result has two effects in PART_merge_part: it rules out a merge of parts with different
  // units, and it makes decide_scale refuse any scale other than 1. One constant expression is
  // enough, so the slower walk over references is skipped then.
  tag_t ep = EXP__ask_exp_part_of_part(source);
  varnel::HostArray<tag_t> consts;
  EXP_ask_const_exps(ep, consts.count_out(), consts.out());
  if (consts.count() > 0) return true;
  varnel::HostArray<tag_t> exps;
  EXP_ask_exps(ep, exps.count_out(), exps.out());
  for (int i = 0; i < exps.count(); ++i) {
    varnel::HostArray<tag_t> refs;
    EXP_ask_refs_of_exp(exps[i], 0, refs.count_out(), refs.out());
    for (int k = 0; k < refs.count(); ++k) {
      Orv::OM::Object* o = TAG_ask_pointer_of_tag(refs[k]);
      // References whose tag has no object are passed over. An expression used only by other
      // expressions does not count, because its users are expressions too.
      if (o != nullptr && !OM_IsSubClass(o->GetClassId(), Orv::EXPRESSIONClassId)) return true;
    }
  }
  return false;
}

// Instance nodes are the instances of the work part's occurrence part, in order.
tag_t PART__merge_last_instance(tag_t part) {
  // Called before the import to mark where the target's own instances end. NULL_TAG means that the
  // part has none.
  tag_t occ = PART_ask_occ_part_of_part(part);
  tag_t last = NULL_TAG;
  for (tag_t i = OCC_cycle_instances_of_part(occ, 1, NULL_TAG); i != NULL_TAG; i = OCC_cycle_instances_of_part(occ, 1, i))
    last = i;
  return last;
}

// Cycling on from the last old instance gives the first one added since. If A and B were there and
// the import appended C and D, last_instance is B and the result is C. With last_instance NULL_TAG
// the cycle starts at the beginning, so the first instance of all counts as new.
tag_t PART__merge_first_new_instance(tag_t part, tag_t last_instance) {
  return OCC_cycle_instances_of_part(PART_ask_occ_part_of_part(part), 1, last_instance);
}

// The same kind of marker for clearance datasets: taken before the import, it later tells the
// placement step where the target's own datasets end.
tag_t PART__merge_last_clearance_dataset(tag_t part) {
  tag_t last = NULL_TAG;
  for (tag_t d = CLEAR_ask_next_dataset(part, NULL_TAG); d != NULL_TAG; d = CLEAR_ask_next_dataset(part, d)) last = d;
  return last;
}

// ---------------------------------------------------------------------------
// Parts lists
// ---------------------------------------------------------------------------
struct PartsLists {
  // Each slot holds the first parts list found in cycle order, or NULL_TAG when there is none.
  // Further lists in the same slot are ignored.
  tag_t on_layer_0 = NULL_TAG;
  tag_t on_other_layer = NULL_TAG;
};

PartsLists find_parts_lists(tag_t part) {
  PartsLists found;
  for (tag_t t = ES_cycle_entities_by_subtype(part, kTypeTabularNote, kSubtypePartsList, NULL_TAG); t != NULL_TAG;
       t = ES_cycle_entities_by_subtype(part, kTypeTabularNote, kSubtypePartsList, t)) {
    // The reference selects the slot by layer, so the test and the assignment below serve both
    // slots. The walk stops as soon as both are filled.
    tag_t& slot = ES_ask_layer(t) == 0 ? found.on_layer_0 : found.on_other_layer;
    if (slot == NULL_TAG) slot = t;
    if (found.on_layer_0 != NULL_TAG && found.on_other_layer != NULL_TAG) break;
  }
  return found;
}

// Reads the preferences of `from`, sets their state flag and writes them to `to`
// (and to its first section when asked).
void write_prefs_with_state(tag_t from, tag_t to, int state, bool first_section = false) {
  // The preferences belong to this function once fetched, so they are freed after the writes and
  // also when a write throws. A list without preferences is left untouched.
  PLIST_prefs_s* prefs = PLIST_ask_prefs(from);
  if (prefs == nullptr) return;
  prefs->state_flag = state;
  try {
    PLIST_set_prefs(to, prefs);
    if (first_section) PLIST_set_section_prefs(to, 0, prefs);
  } catch (...) {
    PLIST_free_prefs(prefs);
    throw;
  }
  PLIST_free_prefs(prefs);
}
// Source and destination are the same list, so the preferences go back as they were read, apart
// from the state flag.
void rewrite_state_flag(tag_t plist, int state) { write_prefs_with_state(plist, plist, state); }

void move_plist_to_layer_0(tag_t plist) {
  ES_set_layer(plist, 0);
  // The list's objects have layers of their own and do not move with it here, so each one is set
  // to layer 0 as well.
  varnel::HostArray<tag_t> objects;
  PLIST_ask_objects(plist, objects.count_out(), objects.out());
  for (int i = 0; i < objects.count(); ++i) ES_set_layer(objects[i], 0);
  PLIST_reset_columns(plist);
}

void log_symbol_and_list_for_deletion(tag_t plist) {
  // The symbol is asked from the list while the list is still intact, and goes before it. A list
  // without a symbol is simply deleted.
  tag_t symbol = PLIST_ask_symbol(plist);
  if (symbol != NULL_TAG) UPDATE_log_entity_to_delete(symbol);
  UPDATE_log_entity_to_delete(plist);
}

// A new layer-0 parts list of the target made from `from`.
tag_t make_layer_0_parts_list(tag_t target, tag_t from) {
  const double origin[3] = {0.0, 0.0, 0.0};
  tag_t made = Orv::PLISTFactory::object(target, origin, nullptr, NULL_TAG, false, false, false);
  // Preferences and flags are read from `from`, so that list must still exist and must not yet be
  // logged for deletion when this function is called.
  write_prefs_with_state(from, made, 0);
  logical flags[3] = {false, false, false};
  PLIST_ask_flags(from, flags);
  PLIST_set_flags(made, flags);
  move_plist_to_layer_0(made);
  TABNOT_log_for_edit_operation(made);
  return made;
}

}  // namespace

// Runs before the import, while the lists of the two parts can still be told apart by the part
// that owns them. Mode 0 drops the source's lists, mode 2 leaves everything alone, and modes 1 and
// 3 reconcile the two sides so that no more than one of the examined lists stays on layer 0. Any
// other mode does nothing.
void PART__merge_parts_lists(tag_t target, tag_t source, const PART_import_modes_s* modes) {
  const int mode = modes->parts_list_mode;
  if (mode < 0 || mode > 3) return;
  const PartsLists t = find_parts_lists(target);
  const PartsLists s = find_parts_lists(source);
  // The letter names the part, t for target and s for source. The digit is 0 for the list on layer
  // 0 and 1 for the list on another layer.
  const tag_t t0 = t.on_layer_0, t1 = t.on_other_layer, s0 = s.on_layer_0, s1 = s.on_other_layer;
  auto delete_if = [](tag_t x) {
    if (x != NULL_TAG) UPDATE_log_entity_to_delete(x);
  };
  if (mode == 0) {
    delete_if(s0);
    delete_if(s1);
    return;
  }
  if (mode == 2) return;

  if (s0 != NULL_TAG) rewrite_state_flag(s0, 0);
  if (t1 != NULL_TAG && s1 != NULL_TAG) {
    // Only two lists off layer 0 ask whether symbols follow the parts-list state.
    const bool update_symbols = PLIST_update_symbols_with_plist_state_in_on();
    // In mode 1 the source's list takes the place of the target's, so the target list's position
    // is read before that list is logged for deletion. In the other cases both lists stay, and the
    // source's gets state 1.
    if (update_symbols && mode == 1) {
      double position[3] = {0.0, 0.0, 0.0};
      PLIST_ask_position(t1, position);
      log_symbol_and_list_for_deletion(t1);
      PLIST_set_position(s1, position);
      TABNOT_log_for_edit_operation(s1);
    } else {
      rewrite_state_flag(s1, 1);
    }
    // The target's layer-0 list always gives way here: to s0 if the source has one, otherwise to a
    // new list made from s1.
    delete_if(t0);
    if (s0 == NULL_TAG) {
      // Must come before s1 is logged for deletion, because the new list takes its preferences and
      // flags from s1.
      make_layer_0_parts_list(target, s1);
      if (mode == 3 && update_symbols) log_symbol_and_list_for_deletion(s1);
    }
  } else if (t1 != NULL_TAG) {
    // The target's layer-0 list is dropped only when the source brings one to replace it. With s0
    // missing, t0 stays.
    if (s0 != NULL_TAG && t0 != NULL_TAG) UPDATE_log_entity_to_delete(t0);
    double position[3] = {0.0, 0.0, 0.0};
    // Read before the deletion below, since in mode 1 the list created from the legacy format is
    // put at this position.
    PLIST_ask_position(t1, position);
    if (mode == 1) log_symbol_and_list_for_deletion(t1);
    if (s0 != NULL_TAG) {
      tag_t made = make_layer_0_parts_list(target, s0);
      if (mode == 1) {
        tag_t legacy = PLIST_create_from_legacy_format(target);
        PLIST_set_position(legacy, position);
        write_prefs_with_state(s0, legacy, 0, true);
        TABNOT_log_for_edit_operation(legacy);
        UPDATE_log_entity_to_delete(made);
      }
    }
  } else if (s1 != NULL_TAG) {
    // The target has no list off layer 0 here. Its layer-0 list gives way either to s0 or to s1,
    // which is moved to layer 0 when s0 is missing.
    delete_if(t0);
    if (s0 != NULL_TAG) {
      if (mode == 1) log_symbol_and_list_for_deletion(s1);
      if (mode == 3) rewrite_state_flag(s1, 1);
      TABNOT_log_for_edit_operation(s1);
    } else {
      // The copy has to be taken before s1 changes its state flag and layer. It is made in mode 3
      // only, and only when both parts use the same units.
      if (mode == 3 && PART_ask_units(target) == PART_ask_units(source)) TABNOT_copy(s1, source);
      rewrite_state_flag(s1, 0);
      move_plist_to_layer_0(s1);
      TABNOT_log_for_edit_operation(s1);
    }
  } else if (s0 != NULL_TAG && t0 != NULL_TAG) {
    // Both parts have just a layer-0 list, and the source's wins. When only one of the two exists,
    // there is nothing to settle.
    UPDATE_log_entity_to_delete(t0);
  }
}

namespace {

// The deletions are only logged in the loop, and the update at the end processes them, so these
// entities are out of the source before the caller prepares the occurrence data.
void PART__merge_delete_unmergeable(tag_t source) {
  tag_t rm = PART_ask_rm_part_of_part(source);
  for (int type : {213, 186})
    for (tag_t e = ES_cycle_entities_by_type(rm, type, NULL_TAG); e != NULL_TAG; e = ES_cycle_entities_by_type(rm, type, e))
      UPDATE_log_entity_to_delete(e);
  tag_t first = ES_cycle_entities_by_subtype(source, RM_TYPE_53, 42, NULL_TAG);
  if (first != NULL_TAG) RM_condemn_entity_quick(first);
  Orv::Display::DynamicSectionCut::DeleteNonMergeableCuts(source);
  UPDATE_do_update();
}

bool insert_sub_file_id(tag_t tag, void* data) {
  // Runs for the tags of the source's RM file before RM_import_part, so the map holds the ids as
  // they were in the source. CM_import_part reads the map afterwards.
  OM_tag_int_map_insert(static_cast<OM_tag_int_map_t>(data), tag, TAG_ask_sub_file_id_of_tag(tag));
  return true;
}

// The members of the sketch set that get datums in one run.
void attach_datums(Orv::OM::AutoSet* sketches, tag_t frec, bool member_view_run) {
  varnel::HostArray<tag_t> members;
  OM_ask_auto_set_members(sketches, members.count_out(), members.out());
  // A function-local static, so the class is registered once, on the first call, and later calls
  // reuse the id.
  static const Orv::OM::ClassId sketch_class = zjhost::register_host_class("Orv::SKETCH_new_sketch", "Orv::RM_entity");
  std::vector<tag_t> counted;
  for (int i = 0; i < members.count(); ++i) {
    tag_t s = members[i];
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(s);
    // An object qualifies either by its class or by its entity type. Set members that no longer
    // have an object are skipped first, because the class test needs the pointer.
    if (o == nullptr || !(OM_IsSubClass(o->GetClassId(), sketch_class) || RM_ask_entity_type(s) == kTypeSketch))
      continue;
    // The two runs pick different sketches: one takes member view sketches, the other takes
    // sketches that belong to no drawing. A sketch that already has a feature record is left out
    // of either run.
    bool in_run = member_view_run ? SKET_is_a_member_view_sketch(s) == 1 : SKET_ask_drawing(s) == NULL_TAG;
    if (!in_run || frec_by_eid(s) != NULL_TAG || FREC_in_frec_copy_mode()) continue;
    counted.push_back(s);
  }
  if (MACH__checking_level > 0 && counted.size() > static_cast<std::size_t>(members.count()))
    ERROR_assertion_failed(kPartMergeSourceFile, __LINE__, "sketch_index == n_merged_sketches");
  // A run that counts no sketch still hands its empty array to the host.
  SKET_create_and_attach_datums(static_cast<int>(counted.size()), counted.data(), frec, member_view_run);
}

void PART__merge_new_sketch_datums(Orv::OM::AutoSet* sketches, tag_t root_frec) {
  // The mode is read before it is changed, and the restore object puts it back when the function
  // ends, even if one of the two runs throws.
  int mode = 0;
  cu0007(&mode);
  const int merge_mode = 1;
  cu0008(&merge_mode);
  MergeRestore restore([mode] { cu0008(&mode); });
  attach_datums(sketches, root_frec, false);
  attach_datums(sketches, NULL_TAG, true);
}

// The host import sequence, ending with the post-processing pass.
void PART__merge_import_part_data(tag_t target, tag_t source, const char* source_name,
                                  const PART_import_modes_s* modes, tag_t last_instance, tag_t* out_group, tag_t* imported_csys, EXP_declash_mode_e declash_mode, bool warn) {
  const tag_t source_occ = PART_ask_occ_part_of_part(source);
  const tag_t target_occ = PART_ask_occ_part_of_part(target);
  // Asked once at the start because the answer is needed again after the preparation steps, when
  // the component set is established.
  const bool source_has_instance = OCC_cycle_instances_of_part(source_occ, 1, NULL_TAG) != NULL_TAG;
  // Checked before the source or the target is changed, so this refusal leaves both as they were.
  // A source without instances passes even when the target is an enforced piece part.
  if (source_has_instance && PART_ask_enforce_piece_part(target))
    ERROR_raise(kPartMergeSourceFile, __LINE__, kEnforcedPiecePart, "Cannot add components to enforced piece part");

  // Name clashes are settled while the expressions are still in two separate parts.
  // EXP_import_part later gets the same declash mode, and the two calls have to agree.
  EXP_rename_imported_exps(EXP__ask_exp_part_of_part(target), EXP__ask_exp_part_of_part(source), declash_mode);
  FIELDS_pre_import_part(target, source);
  PART_del_incomplete_all_mod_data(source);
  KLINK_delete_rq_data(source);
  {
    varnel::HostArray<tag_t> families;
    int code = PART_ask_families(source, families.count_out(), families.out());
    if (code != 0) ERROR_raise(kPartMergeSourceFile, __LINE__, code, "Asking families of part %u failed", source);
    for (int i = 0; i < families.count(); ++i) FAM_delete_family(families[i]);
  }
  OCC_delete_sequences_in_part(source);
  if (OccAskDeleteableMatingConditionsExist(target, true))
    COMPOS_delete_all_constraints(source_occ);
  else
    COMPOS_prepare_for_import(target_occ, source_occ);
  if (OccAskAssemblyConstraintsExist(target)) OccDeleteMatingConditions(source, true);
  PART__merge_delete_unmergeable(source);
  COMPOS_empty_caches_before_import(source_occ);
  // Built after the deletions above, so it reflects what is really going to be imported.
  // OCC_import_part needs it further down.
  const tag_t object_map = OCC_prepare_for_import(target_occ, source_occ);
  // Carries out the pending deletions before the update lock is taken below.
  UPDATE_do_delete_no_update();

  // Both sets outlive the locked block, because they are used after the update. This function owns
  // them and deletes them on success and on failure.
  Orv::OM::AutoSet* created = nullptr;
  Orv::OM::AutoSet* sketches = nullptr;
  tag_t root_frec = NULL_TAG;
  {
    // The lock covers the stretch in which the two parts are only partly joined. The update runs
    // after the block has ended and the lock state is restored.
    UpdateLockScope lock;
    OM_tag_int_map_t map = OM_create_tag_int_map();
    try {
      created = Orv::OM::AutoSetFactory::create();
      const tag_t source_rm = PART_ask_rm_part_of_part(source);
      for (tag_t e = ES_cycle_entities_by_type(source_rm, kTypeFacetBody, NULL_TAG); e != NULL_TAG;
           e = ES_cycle_entities_by_type(source_rm, kTypeFacetBody, e))
        if (FACET_is_body(e)) FACET_body_post_merge(e);
      OM_merge_rogs(target_occ, source_occ);
      *out_group = modes->group_mode == 1 ? ES_create_group(target) : NULL_TAG;
      PART_set_modified(target);
      // Has to precede RM_import_part: the ids are asked for the source's tags while these still
      // belong to the source.
      TAG_apply_to_tags_in_file(source_rm, &insert_sub_file_id, map);
      if (source_has_instance) CSET_establish_current_comp_set(target);
      UNIT_copy_custom_units_from_part(target, source);
      // RM_import_part fills this array, indexed by entity type. Entry 134, for example, is the
      // first new sketch, and cycling on from it by type reaches the later ones.
      tag_t first_new[256];
      RM_import_part(PART_ask_rm_part_of_part(target), source_rm, first_new);
      PART_merge_latent_bodies(target, source);
      const tag_t occ_result = OCC_import_part(target_occ, source_occ, object_map);
      root_frec = CM_import_part(CM_ask_cm_part(target), CM_ask_cm_part(source), map);
      EXP_import_part(EXP__ask_exp_part_of_part(target), EXP__ask_exp_part_of_part(source), declash_mode);
      DUC_import_part(target, source);
      COMPOS_import_part(target_occ);
      PART__delete_foreign_part(source);
      // The callbacks run after the data has been imported but before the source's part object is
      // deleted, so they can still be given both tags. The source tag must not be used as a part
      // once the next line has run.
      PART_call_merge_part_callbacks(target, source);
      PART__delete_part_object(PART__ask_non_null_part(source));
      // Without a new sketch the set stays null, which later skips the datum step altogether.
      if (first_new[kTypeSketch] != NULL_TAG) {
        sketches = OM_create_auto_set();
        for (tag_t s = first_new[kTypeSketch]; s != NULL_TAG; s = ES_cycle_entities_by_type(target, kTypeSketch, s))
          OM_insert_into_tag_set(sketches, s);
      }
      const tag_t first_new_instance = PART__merge_first_new_instance(target, last_instance);
      PART__merge_post_process_imported(modes, target, *out_group, first_new, occ_result, first_new_instance,
                                        source_name, warn, imported_csys, created);
    } catch (...) {
      // Each clean-up is shielded so that none hides the failure or skips the others.
      try {
        OM_delete_tag_int_map(map);
      } catch (...) {
      }
      try {
        if (created != nullptr) OM_delete_object(created);
        if (sketches != nullptr) OM_delete_object(sketches);
      } catch (...) {
      }
      rethrow_here(__LINE__);
    }
    OM_delete_tag_int_map(map);
  }

  try {
    // Runs with the lock released, and before the notifications. The update may remove created
    // objects, so only members that still have an object are announced.
    UPDATE_do_update();
    varnel::HostArray<tag_t> members;
    OM_ask_auto_set_members(created, members.count_out(), members.out());
    for (int i = 0; i < members.count(); ++i)
      if (TAG_ask_pointer_of_tag(members[i]) != nullptr) PN_notify_object_created(members[i]);
    members.reset();
    OM_delete_object(created);
    // Set to null after the deletion so that the handler below does not delete the set a second
    // time.
    created = nullptr;
    if (sketches != nullptr) {
      PART__merge_new_sketch_datums(sketches, root_frec);
      OM_delete_object(sketches);
      sketches = nullptr;
    }
    tolr27();
    mtClearStatusArea();
  } catch (...) {
    if (created != nullptr) OM_delete_object(created);
    if (sketches != nullptr) OM_delete_object(sketches);
    throw;
  }
}

// Brings the merged solids into shape after the update and finds out whether they can be scaled.
// It must run before decide_scale, which reads the flag set here, and before the list is freed.
// The loop uses a copy, so entities added to the module's list meanwhile cannot disturb it.
void PART__merge_fixup_solids() {
  const std::vector<tag_t> list = PART__merge_transformables();
  for (tag_t t : list) {
    // Entities may have vanished since they were collected, for instance in the update, so each
    // tag is tested before anything else is asked of it.
    if (!RM_is_entity(t) || TAG_ask_pointer_of_tag(t) == nullptr || es0022(&t) == 0) continue;
    s8007(&t);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    const bool solid_body = type == RM_TYPE_SOLID && subtype == 0;
    // Two kinds go on: solid bodies of subtype 0 that are not dependent, and special solid objects
    // of whatever type. A dependent body that is not special stops here.
    if (!(solid_body && !ES_VDG_is_dependent(t)) && !SX_is_special_solid_object(t)) continue;
    const int kernel = ES_solid_ask_kernix_tag(t);
    tag_t bref = BREF_ask_bref_of_eidbody(t);
    if (kernel != 0 && !cm_zj_solid(t)) {
      int status = 0;
      ui_add_cmod_data(t, &status);
      if (status != 0)
        ERROR_raise(kPartMergeSourceFile, __LINE__, kAddCmodDataFailure, "Add cmod data failure in merging solid");
      // Asked again because adding the data may have given the body a bref that it lacked before.
      bref = BREF_ask_bref_of_eidbody(t);
    }
    if (bref == NULL_TAG) {
      ERROR_internal(kPartMergeSourceFile, __LINE__, "Cannot cope with ZJ solid tool-body %u which has no bref", t);
      continue;
    }
    // One body that cannot be scaled is enough to raise the flag for the whole merge. Bodies that
    // can be scaled never lower it.
    if (!xform_is_bref_scalable(bref)) PART__merge_set_solids_not_scalable(1);
  }
}

void show_import_dialog(bool warning, const char* line) {
  const char* lines[] = {line};
  if (warning)
    mtWarningDialog(nat110("Import Part"), lines, 1);
  else
    mtInformationDialog(nat110("Import Part"), lines, 1);
}

// The unit and scale decision: one row per case.
struct ScaleCase {
  // The first two fields are the key a row is found by, and the others are the outcome.
  bool refused;
  bool units_differ;
  bool warning;           // the dialog's kind: a warning, else information
  const char* line;       // null: no dialog
  bool keep_scale;        // the overall scale includes the requested scale
  bool result_refused;    // 641061
};
// The four rows hold each combination of the two key fields exactly once, so their order does not
// matter.
constexpr ScaleCase kScaleCases[] = {
    {true, true, true, "Cannot scale solids or components, only performing units conversion", false, true},
    {true, false, true, "Cannot scale solids, components, or expressions - ignoring scale", false, true},
    {false, false, false, nullptr, true, false},
    {false, true, false, "Metric-English units conflict, automatically scaling part", true, false},
};

struct ScaleDecision {
  // Already contains unit_factor, so the two must not be multiplied together again.
  double overall_scale;
  double unit_factor;
  int result;
};

ScaleDecision decide_scale(double scale, bool units_differ, bool source_inch, bool new_instance,
                           bool referenced_exps, bool show_messages) {
  // The length tolerance also serves for the scale: a request this close to 1 counts as no scaling
  // and is never refused.
  const double tolerance = EQ_ask_length_tolerance();
  const bool refused = (g_solids_not_scalable != 0 || new_instance || referenced_exps) && std::fabs(scale - 1.0) > tolerance;
  const double conversion = source_inch ? kMmPerInch : 1.0 / kMmPerInch;
  for (const ScaleCase& c : kScaleCases) {
    if (c.refused != refused || c.units_differ != units_differ) continue;
    if (show_messages && c.line != nullptr) show_import_dialog(c.warning, c.line);
    // Inch source, millimetre target, scale 2: if accepted, the overall scale is 2 * 25.4 = 50.8
    // and the result is 0. If refused, the conversion still applies, so the overall scale is 25.4
    // and the result is 641061. With equal units a refused scale gives 1.0.
    const double unit_factor = units_differ ? conversion : 1.0;
    const double overall = (c.keep_scale ? scale : 1.0) * unit_factor;
    return ScaleDecision{overall, unit_factor, c.result_refused ? kScaleRefused : 0};
  }
  // The table has a row for every combination, so the loop returns before this line is reached.
  return ScaleDecision{1.0, 1.0, 0};
}

}  // namespace

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
void PART__merge_collect_transformable(tag_t entity) {
  // The array starts with room for 512 tags and grows by 512 whenever it is full, so the 513th tag
  // raises the capacity to 1024. Tags keep the order in which they arrive, and duplicates are not
  // filtered out.
  if (g_transformable == nullptr) {
    g_transformable = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * kTransformableStep));
    if (g_transformable == nullptr) varnel::no_storage(kPartMergeSourceFile, __LINE__, "the transformable entities");
    g_transformable_capacity = kTransformableStep;
    g_transformable_count = 0;
  } else if (g_transformable_count == g_transformable_capacity) {
    const int capacity = g_transformable_capacity + kTransformableStep;
    // The result goes into a local first, so a null does not overwrite the pointer to the existing
    // array and PART__merge_free_transformable can still reach it.
    auto* grown = static_cast<tag_t*>(SM_realloc(g_transformable, sizeof(tag_t) * static_cast<std::size_t>(capacity)));
    if (grown == nullptr) varnel::no_storage(kPartMergeSourceFile, __LINE__, "%d transformable entities", capacity);
    g_transformable = grown;
    g_transformable_capacity = capacity;
  }
  g_transformable[g_transformable_count++] = entity;
}

// Leaves the state as it was before the first collected entity, so a second call does no harm and
// a later merge starts with a new array.
void PART__merge_free_transformable() {
  if (g_transformable != nullptr) SM_free(g_transformable);
  g_transformable = nullptr;
  g_transformable_count = 0;
  g_transformable_capacity = 0;
}

void PART__merge_set_solids_not_scalable(int value) { g_solids_not_scalable = value; }

std::vector<tag_t> PART__merge_transformables() {
  return g_transformable == nullptr ? std::vector<tag_t>{}
                                    : std::vector<tag_t>(g_transformable, g_transformable + g_transformable_count);
}
int PART__merge_transformable_capacity() { return g_transformable_capacity; }

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------
extern "C" VARNEL_EXPORT int PART_ask_solids_merged() { return g_solids_not_scalable; }

extern "C" VARNEL_EXPORT void PART_call_merge_part_callbacks(unsigned target, unsigned source) {
  if (MACH__checking_level > 0 && PART_merge_part_reason == nullptr)
    ERROR_assertion_failed(kPartMergeSourceFile, __LINE__, "PART_merge_part_reason != 0");
  // The data lives on the stack and is valid only while the callbacks run, so a callback that
  // needs it later must copy it.
  PART_merge_part_CB_data_s data{target, source};
  CALLBACK_call_list(PART_merge_part_reason, &data);
}

// Joins source into target and returns 0, or 641061 when the requested scale was refused. In that
// case the merge is still carried out, without the scale. Real failures are thrown after the
// restores in the handler have run. The source part is used up by the import, so the caller must
// not go on using it.
extern "C" VARNEL_EXPORT int PART_merge_part(unsigned target, unsigned source, const char* source_name,
                                             const PART_import_modes_s* modes, unsigned* out_group,
                                             const double* const matrix, const double* const origin, double scale,
                                             EXP_declash_mode_e declash_mode, bool show_messages,
                                             bool warn_view_dependent_solids) {
  const tag_t work_part = CONTEXT_ask_work_part();
  int result = 0;
  const SM_mark_t mark = SM_set_mark();
  // These flags record which states have been changed so far. The handler looks at them and undoes
  // only what was really done.
  bool merge_mode_set = false;
  bool cam_cleanup_pending = false;
  bool feature_mode_suspended = false;
  tag_t target_cm = NULL_TAG;
  std::vector<tag_t> frecs, brefs;
  try {
    // The units of both parts are read now because the source's part object no longer exists after
    // the import. Any nonzero answer counts as inch.
    const bool target_inch = PART_ask_units(target) != 0;
    const bool source_inch = PART_ask_units(source) != 0;
    const bool units_differ = target_inch != source_inch;
    const bool history_collected = PART__merge_collect_feature_records(target, source, &frecs, &brefs);
    target_cm = CM_ask_cm_part(target);
    feature_mode_suspended = PART__merge_suspend_feature_mode(target, source);
    const bool referenced_exps = PART__merge_has_referenced_exps(source);
    if (units_differ && referenced_exps)
      ERROR_raise(kPartMergeSourceFile, __LINE__, kMixedUnitsWithExpressions,
                  "Can not directly import mixed unit parts with referenced expressions");
    CONTEXT_set_work_part_quiet(target);
    EXP_rq_init_part(EXP__ask_exp_part_of_part(target));
    if (modes->import_cam_objects) MERCAM__init_cam_list();
    // Set whether or not CAM objects are imported, so a failure from here on runs f7999 in the
    // handler.
    cam_cleanup_pending = true;
    // The last instance and the last dataset have to be taken before the import, as they are what
    // separates old from new afterwards.
    const tag_t last_instance = PART__merge_last_instance(target);
    const bool had_no_instance = last_instance == NULL_TAG;
    const tag_t last_dataset = PART__merge_last_clearance_dataset(target);
    PART__merge_parts_lists(target, source, modes);
    const int mode_on = 1;
    s8006(&mode_on);
    merge_mode_set = true;
    PART_set_merged_part_mesw(source_inch ? 2 : 1);

    tag_t group = NULL_TAG;
    tag_t imported_csys = NULL_TAG;
    PART__merge_import_part_data(target, source, source_name, modes, last_instance, &group, &imported_csys,
                                 declash_mode, warn_view_dependent_solids);
    UPDATE_do_update();
    CSET_establish_all_comps_set(target);
    CSET_establish_canned_comp_sets(target);
    // Needs the collected entities, so the list is freed only after this call.
    PART__merge_fixup_solids();
    PART__merge_free_transformable();
    const int mode_fixed = 2;
    s8006(&mode_fixed);
    if (modes->parts_list_mode == 1 || modes->parts_list_mode == 3) {
      varnel::HostArray<tag_t> refs;
      RM_ask_all_entities_by_type(PART_ask_rm_part_of_part(target), kTypePmtextReference, refs.count_out(), refs.out());
      Orv::Note::Table::TabnotFixupPmtextReferences(refs.count(), refs.get());
    }
    // By now the source's lists belong to the target, so this walk logs the imported parts lists
    // for update together with the target's own.
    for (tag_t t = ES_cycle_entities_by_subtype(target, kTypeTabularNote, kSubtypePartsList, NULL_TAG); t != NULL_TAG;
         t = ES_cycle_entities_by_subtype(target, kTypeTabularNote, kSubtypePartsList, t))
      UPDATE_log_object_to_update(t);
    // Asked only after the updates. A tag other than NULL_TAG means that components came in, which
    // makes decide_scale refuse scaling.
    const tag_t first_new_instance = PART__merge_first_new_instance(target, last_instance);

    if (group != NULL_TAG) {
      // A group for which es0022 does not answer 3 is dropped, so neither the caller nor the
      // placement step receives its tag.
      if (es0022(&group) != 3) {
        group = NULL_TAG;
      } else {
        const tag_t work_view = DSS_VIEW_ask_work_view();
        // The group's display is attached only when the work view lies in the same part as the
        // group.
        if (work_view != NULL_TAG && PART_ask_part_of_object(work_view) == PART_ask_part_of_object(group)) {
          ES_add_attribute_display(group, work_view);
          ES_edit_att_display_location(group, work_view, origin);
        }
      }
    }
    // The caller may pass null if it does not want the group. NULL_TAG is stored when no group was
    // made or the group was dropped.
    if (out_group != nullptr) *out_group = group;

    // Comes after PART__merge_fixup_solids and the instance query because it depends on the
    // results of both.
    const ScaleDecision decision = decide_scale(scale, units_differ, source_inch, first_new_instance != NULL_TAG,
                                                referenced_exps, show_messages);
    result = decision.result;
    if (units_differ) f2600(&decision.unit_factor);

    {
      UpdateLockScope lock;
      try {
        if (feature_mode_suspended) PART__merge_rebuild_feature_mode(target);
        if (history_collected) {
          // The BREFs present before the conversion are remembered so that the new ones can be
          // recognised. With a and b before and a, b and c afterwards, only c's entity is passed
          // to s8007.
          std::vector<tag_t> before;
          auto it = Orv::CM_object_iteratorFactory::object(target_cm, "BREF");
          for (tag_t b = it.Next(); b != NULL_TAG; b = it.Next()) before.push_back(b);
          PART__merge_convert_to_history(target, frecs, brefs);
          auto after = Orv::CM_object_iteratorFactory::object(target_cm, "BREF");
          for (tag_t b = after.Next(); b != NULL_TAG; b = after.Next()) {
            if (std::find(before.begin(), before.end(), b) != before.end()) continue;
            tag_t eid = BREF_ask_zjeid_of_bref(b);
            s8007(&eid);
          }
        }
      } catch (...) {
        rethrow_here(__LINE__);
      }
    }

    // The placement gets the scale that was decided, not the one requested, so a refused scale
    // never reaches the geometry.
    PART__merge_transform_merged_data(matrix, origin, decision.overall_scale, decision.unit_factor, imported_csys,
                                      group, first_new_instance, had_no_instance, last_dataset);
    MERCAM__fixup_cam(modes->import_cam_objects);
    const int mode_end = 5;
    s8006(&mode_end);
    // The end mode has been sent, so a failure after this point must not make the handler send it
    // again.
    merge_mode_set = false;
    f7999();
    cam_cleanup_pending = !modes->import_cam_objects;
    // The same step as in the locked block above, now run on data that has been placed and without
    // the update lock.
    if (feature_mode_suspended) PART__merge_rebuild_feature_mode(target);
    if (history_collected) PART__merge_convert_to_history(target, frecs, brefs);
    // Restored before the storage mark is released, in the same way as at the end of the handler.
    CONTEXT_set_work_part_quiet(work_part);
    SM_free_to_mark(mark);
    return result;
  } catch (...) {
    // Every restore runs, each shielded from the others' failures; then the failure goes on.
    auto shielded = [](auto&& restore) {
      try {
        restore();
      } catch (...) {
      }
    };
    // Freed before the mark is released, so the array is handed back while the module state still
    // points to it.
    shielded([] { PART__merge_free_transformable(); });
    shielded([&] { SM_free_to_mark(mark); });
    if (merge_mode_set) shielded([] {
        const int mode_end = 5;
        s8006(&mode_end);
      });
    if (cam_cleanup_pending) shielded([] { f7999(); });
    // On failure the target gets its no-history flag back directly, without the rebuild that the
    // success path performs.
    if (feature_mode_suspended && target_cm != NULL_TAG)
      shielded([&] { CM_part_set_no_history(target_cm, true); });
    shielded([&] { CONTEXT_set_work_part_quiet(work_part); });
    rethrow_here(__LINE__);
  }
}

extern "C" VARNEL_EXPORT int PART_merge_part_file(const char* file_name, unsigned target,
                                                  const PART_import_modes_s* modes, unsigned* out_group,
                                                  const double* const matrix, const double* const origin,
                                                  double scale, bool show_messages,
                                                  bool warn_view_dependent_solids) {
  ZF_PART_load_status_s status;
  PART_init_load_status(&status);
  Orv::Part::Foreign::MergeData data{};
  data.file_name = file_name;
  data.status = &status;
  data.target = target;
  // The origin and the matrix are copied element by element, so the caller must supply 3 and 9
  // values. Null is not accepted for either.
  for (int i = 0; i < 3; ++i) data.origin[i] = origin[i];
  for (int i = 0; i < 9; ++i) data.matrix[i] = matrix[i];
  data.scale = scale;
  tag_t source = NULL_TAG;
  // PART_load is the fallback, used only when the foreign loader reports that it did not handle
  // the file.
  if (!PART__load_foreign_part_for_merge(&data, &source)) PART_load(file_name, kLoadOptions, &source, &status);
  // The file is the target itself, so there is nothing to merge. The function returns 0 and leaves
  // out_group unwritten.
  if (source == target && source != NULL_TAG) return 0;
  if (status.n_statuses > 0) {
    // The whole list is searched for this code first, so it takes precedence over an earlier
    // status of another kind.
    for (int i = 0; i < status.n_statuses; ++i)
      if (status.statuses[i] == kLoadFailed)
        ERROR_raise(kPartMergeSourceFile, __LINE__, kLoadFailed, "failed to load part %s", file_name);
    // Statuses that are not failures are processed here and the merge goes on. Only status.failed
    // turns them into an error, with the first code in the list.
    PART_process_load_status(file_name, 0, &status);
    if (status.failed)
      ERROR_raise(kPartMergeSourceFile, __LINE__, status.statuses[0], "failed to load part %s", file_name);
  }
  // Catches a load that ended without a part although nothing above raised. The first status
  // supplies the code, or 640000 when the list is empty.
  if (source == NULL_TAG)
    ERROR_raise(kPartMergeSourceFile, __LINE__, status.n_statuses > 0 ? status.statuses[0] : kInternalFailure,
                "failed to load part %s", file_name);
  // The change is made on a copy because the caller's modes are const and must stay as they are.
  // Merging from a file therefore never imports drawing records, whatever the caller asked for.
  PART_import_modes_s copy = *modes;
  copy.import_drawing_records = false;
  return PART_merge_part(target, source, file_name, &copy, out_group, matrix, origin, scale, EXP_DECLASH_DEFAULT,
                         show_messages, warn_view_dependent_solids);
}
