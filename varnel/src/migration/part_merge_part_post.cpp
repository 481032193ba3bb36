// Part merge: the post-processing pass over the imported entities, record type by
// record type, with the steps before it and the clean-up after it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "migration/part_merge.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/cam_objects.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"

namespace {

// Record-code table indexes the pass uses.
constexpr int kCodeViewDisplay = 32;
constexpr int kCodeViewLink = 88;
constexpr int kCodeOwnerView = 986;
constexpr int kCode194LinkA = 1128;
constexpr int kCode194LinkB = 1200;

constexpr int kLastPassIndex = 256;  // the occurrences' turn
constexpr int kTypeOccurrence = 63;
constexpr int kTypeMatrix = 55;
constexpr int kTypeFont = 27;
constexpr int kTypeLayout = 61;
constexpr int kTypeCamera = 59;
constexpr int kTypeLight = 182;
constexpr int kTypeTabularNote = 165;
constexpr int kTypeImage = 177;
constexpr int kLayerLimit = 256;
constexpr int kRefsetModel = 5;
constexpr int kRefsetLightweight = 6;
constexpr int kViewTypeDrawingSheet = 10;
// Together with the count below, this covers the integers 426 to 435.
constexpr int kTolcomFirstMergedInt = 426;
constexpr int kTolcomMergedInts = 10;

// What the per-type pass does with a record type beyond the common steps.
enum class TypeRule { Common, Pattern, GroupName, UserDefined, View, Camera, CamIfAsked, CamAlways, Csys, TopRef };

// Ties an entity type to its special rule. Types missing from the table follow the common steps
// alone.
struct TypeEntry {
  int type;
  TypeRule rule;
};
constexpr TypeEntry kTypeRules[] = {
    {10, TypeRule::Pattern},     {11, TypeRule::GroupName},  {12, TypeRule::UserDefined},
    {45, TypeRule::Csys},        {59, TypeRule::Camera},     {60, TypeRule::View},
    {100, TypeRule::CamIfAsked}, {105, TypeRule::CamIfAsked}, {106, TypeRule::CamIfAsked},
    {107, TypeRule::CamIfAsked}, {109, TypeRule::CamIfAsked}, {112, TypeRule::CamIfAsked},
    {115, TypeRule::CamIfAsked}, {121, TypeRule::CamIfAsked}, {122, TypeRule::CamAlways},
    {128, TypeRule::CamIfAsked}, {129, TypeRule::CamIfAsked}, {184, TypeRule::TopRef},
};
// A linear search over the short table, so the order of its rows doesn't matter as long as each
// type is listed once.
TypeRule rule_of(int type) {
  for (const TypeEntry& e : kTypeRules)
    if (e.type == type) return e.rule;
  return TypeRule::Common;
}

// What becomes of a non-importable entity of type 53, by subtype.
enum class Type53Rule { Delete, ToleranceMerge, ClearLinks, AnnotRoot, HostOperation, Human, PmiGlobalSet, Section, JtBody };
struct Type53Entry {
  int subtype;
  Type53Rule rule;
};
constexpr Type53Entry kType53Rules[] = {
    {34, Type53Rule::ToleranceMerge}, {38, Type53Rule::ClearLinks},   {42, Type53Rule::AnnotRoot},
    {48, Type53Rule::HostOperation},  {50, Type53Rule::Human},        {64, Type53Rule::PmiGlobalSet},
    {71, Type53Rule::Section},        {77, Type53Rule::JtBody},
};
// Subtypes missing from the table are deleted: 71 gives Section, while 35 falls through to Delete.
Type53Rule type53_rule_of(int subtype) {
  for (const Type53Entry& e : kType53Rules)
    if (e.subtype == subtype) return e.rule;
  return Type53Rule::Delete;
}

// Types importable whatever the record manager says when drawing records are imported.
constexpr int kDrawingRecordTypes[] = {62, 183, 198, 200, 201, 202, 203};

// Both low bits have to be set: states 3 and 7 count as alive, 1 and 2 do not.
bool alive(int state) { return (state & 3) == 3; }

// Whether the object is of the named class or of a subclass of it (a class the host
// never registered has no objects).
bool is_a(const Orv::OM::Object* object, const char* name) {
  if (object == nullptr) return false;
  const Orv::OM::ClassId cls = zjhost::class_id(name);
  return cls != 0 && Orv::OM::IsSubClass(object->GetClassId(), cls);
}

// The same for a class the host keeps in a cell of its own.
bool is_of(const Orv::OM::Object* object, Orv::OM::ClassId cls) {
  return object != nullptr && OM_IsSubClass(object->GetClassId(), cls);
}

// Working data of one pass.
struct Pass {
  const PART_import_modes_s* modes = nullptr;
  tag_t target = NULL_TAG;
  // Null when the imported entities are not to be grouped.
  tag_t group = NULL_TAG;
  const char* source_name = nullptr;
  bool warn = false;
  // May be null. Otherwise it collects the entities that were added to the group.
  Orv::OM::AutoSet* created = nullptr;
  tag_t* imported_csys = nullptr;
  // Views and cameras to delete once the types have all been visited. The set is created at the
  // start of the pass and released by its clean-up.
  Orv::OM::TagSet* deletion_set = nullptr;
  // Allocated by the view step and freed in the clean-up, after the pattern links have been
  // redirected through it.
  PART__merge_pair_s* view_pairs = nullptr;
  int n_view_pairs = 0;
  // Imported matrices that are still in use, each with the equal matrix that takes over its users.
  std::vector<PART__merge_pair_s> matrix_pairs;
  std::vector<PART__merge_pair_s> pairs_194;
  // Stays null when no fonts were imported. The fonts step fills it, and the pass frees it.
  int* font_map = nullptr;
  bool fonts_changed = false;
  int work_layer = 0;
  tag_t work_view = NULL_TAG;
  bool work_view_in_work_part = false;
  bool lights_flag = false;
  // Filled at the first named light, then reused for the others.
  std::unordered_map<std::string, tag_t> first_light_of_name;
  // Reset for each type, and set when a solid was made dependent on the work view.
  bool solids_warning = false;
};

tag_t rm_part(tag_t part) { return PART_ask_rm_part_of_part(part); }

// Light rule: merges a light with the first earlier light of its name. `first` maps
// each name to the first light of that name in the target, in part order.
bool light_rule(tag_t target, tag_t light, std::unordered_map<std::string, tag_t>& first) {
  const std::string name = Orv::OM::UserObjectName::Get(light);
  // An unnamed light has nothing to be matched by, so it is left as it is.
  if (name.empty()) return false;
  // The walk covers the imported lights too, and emplace keeps the earliest of each name. A light
  // whose name is new therefore finds itself and takes the path that copies its links.
  if (first.empty()) {
    Orv::Part::TypeIterator it(target, kTypeLight);
    for (tag_t l = it.Begin(); l != NULL_TAG; l = it.Next()) first.emplace(Orv::OM::UserObjectName::Get(l), l);
  }
  auto earlier = first.find(name);
  if (earlier != first.end() && earlier->second != light) {
    // With an existing light Key and imported lights Key and Fill, the imported Key is merged into
    // the existing one and logged for deletion, while Fill keeps its place. The deletion doesn't
    // depend on whether the merge succeeded.
    bool merged = ES_LIGHT_merge_dup_light(target, earlier->second, light);
    UPDATE_log_entity_to_delete(light);
    return merged;
  }
  ES_LIGHT_copy_light_links(target, light);
  return true;
}

// Tolerance merge: the target keeps its settings but takes the larger of each of
// ten integer settings of the imported entity.
void tolerance_merge(tag_t target, tag_t entity) {
  zjhost::GlobalBlock* tolcom = zjhost::block("tolcom");
  if (tolcom == nullptr) return;
  const tag_t previous = CONTEXT_ask_work_part();
  // Loading the entity overwrites the global block, so its bytes are saved first. The larger
  // values are written into this copy, and putting the copy back is what makes them take effect.
  std::vector<unsigned char> saved(tolcom->data(), tolcom->data() + tolcom->size());
  bool switched = false;
  // Puts the block back before the former work part, and also runs when a host call below throws.
  MergeRestore restore([&] {
    std::copy(saved.begin(), saved.end(), tolcom->data());
    if (switched) CONTEXT_set_work_part(previous);
  });
  if (previous != target) {
    CONTEXT_set_work_part(target);
    // Set after the call, so a failed switch isn't undone.
    switched = true;
  }
  es5397(&entity);
  for (int k = kTolcomFirstMergedInt; k < kTolcomFirstMergedInt + kTolcomMergedInts; ++k) {
    const std::size_t at = zjhost::tolcom_int(k);
    int kept = 0, loaded = tolcom->get_int(at);
    // The saved block is plain bytes, so integers are copied in and out instead of being read
    // through a cast pointer.
    std::memcpy(&kept, saved.data() + at, sizeof kept);
    // A kept 2 and a loaded 5 give 5, and a kept 5 and a loaded 3 also give 5.
    kept = std::max(kept, loaded);
    std::memcpy(saved.data() + at, &kept, sizeof kept);
  }
}

// Handles a type whose entities don't stay as they are: nearly everything is logged for deletion,
// after any data worth keeping has been passed on. Some subtypes of type 53 survive.
void non_importable(Pass& p, int type, tag_t start) {
  // Deletions are only logged, so the walk may list the entities first.
  std::vector<tag_t> entities;
  for (tag_t t = start; t != NULL_TAG; t = ES_cycle_entities_by_type(p.target, type, t)) entities.push_back(t);
  for (tag_t t : entities) {
    if (type == 101) {
      // The path has to be disconnected while the entity still exists.
      MERCAM__disconnect_path(t);
      UPDATE_log_entity_to_delete(t);
      continue;
    }
    if (type != RM_TYPE_53) {
      UPDATE_log_entity_to_delete(t);
      continue;
    }
    // Deletion is the default, and a rule has to ask for the entity to be kept.
    bool keep = false;
    switch (type53_rule_of(RM_ask_entity_subtype(t))) {
      case Type53Rule::ToleranceMerge:
        tolerance_merge(p.target, t);
        break;
      case Type53Rule::ClearLinks: {
        const int code = zjhost::rm::rtc(kCodeViewLink);
        int n = 0;
        rm503(&t, &code, &n);
        // Both links are nulled in one call that writes two values, so this is done only when
        // exactly two records are there.
        if (n == 2) {
          const int first = 1, count = 2;
          const tag_t zeros[2] = {NULL_TAG, NULL_TAG};
          rm414(&t, &code, &first, &count, zeros);
        }
        break;
      }
      case Type53Rule::AnnotRoot:
        // A true result from the hook means that the entity is no longer needed. The PMI set and
        // section rules below read their hooks the same way.
        keep = !ANNOT_root_post_process_merge(t);
        break;
      case Type53Rule::HostOperation:
        TYPE53_SUBTYPE48_post_merge(t);
        break;
      case Type53Rule::Human:
        HM_fixup_duplicated_human(HM_env_obj_ask_human(t));
        keep = true;
        break;
      case Type53Rule::PmiGlobalSet:
        keep = !PMI_GLOBALSET_post_process_merge(t);
        break;
      case Type53Rule::Section:
        keep = !Orv::Display::DynamicSection::MergeSectionRoot(t, p.target);
        break;
      case Type53Rule::JtBody:
        Orv::JT::Facet::GetBodyOperations(t);
        keep = true;
        break;
      case Type53Rule::Delete:
        break;
    }
    if (!keep) {
      UPDATE_log_entity_to_delete(t);
    } else if (MACH__checking_level > 0 && ES_ask_matrix_tag_of_entity(t) != NULL_TAG) {
      ERROR_assertion_failed(kPartMergeSourceFile, __LINE__, "a_matrix == NULL_TAG");
    }
  }
}

// Declared ahead because the function that works out the code applies the links as soon as the
// code is known.
void apply_type_10_links(const Pass& p, tag_t e, int code);

// The view-dependence code of a displayable entity. The rules by type (a pattern's
// view links, the solids warning, sketches) belong to the code worked out against the
// work view only.
int view_dependence_code(Pass& p, tag_t e, int type, int state) {
  // The views come along, so the entity stays with its own view or follows it to the equal
  // existing one.
  if (p.modes->import_views != 0) return 2;
  const int owner_code = zjhost::rm::rtc(kCodeOwnerView);
  int owner_records = 0;
  // A dimension with an owner record is settled by that owner: no owner gives 0, an owner tied to
  // a sketch gives 2, and any other owner gives 3. As views aren't imported on this path, there
  // are no pairs and 2 leaves the dimension as it is.
  if (type == RM_TYPE_DIMENSION) rm503(&e, &owner_code, &owner_records);
  if (type == RM_TYPE_DIMENSION && owner_records > 0) {
    tag_t owner = es0152(&e);
    if (owner == NULL_TAG) return 0;
    return estt32(&owner) != NULL_TAG ? 2 : 3;
  }
  // A work view in another part can't take the entity, so it becomes independent.
  if (!p.work_view_in_work_part) return 0;
  int code = 0;
  int mode = 0;
  if (ANN_USRSYM_is_unified_symbol_piece(e) || Orv::Annot::CustomSymbolUtil::IsTextSymbol(e)) {
    Orv::Annot::CustomSymbolUtil::MakeAlive(e);
    cu0007(&mode);
    // MakeAlive may have changed the state, so it is asked again here. The other branch can use
    // the state read before processing began.
    code = mode == 2 && RM_can_entity_be_view_dependent(e) && alive(RM_ask_entity_state(e)) ? 1 : 0;
  } else {
    cu0007(&mode);
    code = mode == 2 && RM_can_entity_be_view_dependent(e) && alive(state) ? 1 : 0;
  }
  if (type == 10) {
    apply_type_10_links(p, e, code);
  } else if (type == RM_TYPE_SOLID && p.warn) {
    // The warning is raised after the walk, once for the type, not for each solid.
    if (code == 1) p.solids_warning = true;
  } else if (code == 1 && (type == RM_TYPE_SKETCH || SKET_ask_parent_sketch(e) != NULL_TAG)) {
    // Sketches and the members of a sketch don't become dependent on the work view.
    code = 0;
  }
  return code;
}

void apply_type_10_links(const Pass& p, tag_t e, int code) {
  const int view_code = zjhost::rm::rtc(kCodeViewLink);
  int n = 0;
  rm503(&e, &view_code, &n);
  if (code == 0) {
    const int first = 1;
    // Deletes record 1 once for every record, as the rest move up after each deletion. Counting
    // the index upwards would skip some.
    for (int i = 0; i < n; ++i) rm3102(&e, &view_code, &first);
  } else if (code == 1) {
    const int partner = 0;
    if (n >= 1) {
      // Leaves exactly one link, to the work view. With three records, the first is rewritten and
      // record 2 is deleted twice. With none, a new record is added.
      const int first = 1, count = 1;
      rm414(&e, &view_code, &first, &count, &p.work_view);
      const int second = 2;
      for (int i = 2; i <= n; ++i) rm3102(&e, &view_code, &second);
    } else {
      const int count = 1;
      rm204(&e, &view_code, &partner, &count, &p.work_view);
    }
  }
}

// The importable path for one type, from its start entity to the last of the type.
void importable(Pass& p, int type, tag_t start, int start_state) {
  bool grouped_any = false;
  p.solids_warning = false;
  const int code_194[2] = {zjhost::rm::rtc(kCode194LinkB), zjhost::rm::rtc(kCode194LinkA)};
  tag_t next = start;
  int next_state = start_state;
  // The next entity and its state are fetched before the current one is worked on, because the
  // steps below may remove it and the walk could not go on from there.
  while (next != NULL_TAG) {
    const tag_t e = next;
    const int state = next_state;
    PN_notify_object_created(e);
    if (type == kTypeOccurrence && RM_ask_entity_subtype(e) == 1) {
      next = OCC_next_occ_by_type(e);
      // Occurrences of subtype 1 are walked by their own call, and the state is taken as 3 without
      // asking.
      next_state = 3;
    } else {
      next = ES_cycle_entities_by_type(p.target, type, e);
      if (next != NULL_TAG) rm510(&next, &next_state);
    }
    if (!p.matrix_pairs.empty()) {
      // The matrix is read once, before any replacement, so a replaced matrix isn't matched again.
      const tag_t m = ES_ask_matrix_tag_of_entity(e);
      for (const auto& pair : p.matrix_pairs)
        if (m != NULL_TAG && m == pair.new_tag) ES_replace_matrix_of_entity(e, pair.existing);
    }
    // Type rules that may end the entity's processing.
    if (type == kTypeLayout) {
      // Such layouts are logged for deletion and get none of the later steps.
      if (LAYOUT_is_canned(e) || LAYOUT_is_special_layout(e)) {
        UPDATE_log_entity_to_delete(e);
        continue;
      }
      PART__merge_replace_layout_views(e, p.view_pairs, p.n_view_pairs);
    }
    const TypeRule rule = rule_of(type);
    if (rule == TypeRule::GroupName) {
      // The imported entity passes its role to the merge's group and is then logged for deletion,
      // with or without a group. The group's name comes from the display name if its pattern check
      // gives 3, otherwise from the stripped leaf of the source name. An empty name leaves the
      // group's name alone.
      if (p.group != NULL_TAG) {
        std::string name;
        if (p.modes->display_name != nullptr && ZJMGR_patt_part_for_display(p.modes->display_name) == 3) {
          name = p.modes->display_name;
        } else if (p.source_name != nullptr) {
          char* leaf = PART_get_stripped_leaf(p.source_name);
          if (leaf != nullptr) {
            name = leaf;
            SM_free(leaf);
          }
        }
        name = Orv::TemporaryFileNameUString(name);
        // toupper is undefined for negative values other than EOF, so each character is taken as
        // unsigned.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (!name.empty()) Orv::Attr::UserName::Set(p.group, name);
        at019(&e, &p.group);
      }
      UPDATE_log_entity_to_delete(e);
      continue;
    }
    if (rule == TypeRule::UserDefined) {
      const std::string name = Orv::OM::UserObjectName::Get(e);
      bool duplicate = false;
      // Only entities before this one are compared, so the first of a name stays and later ones
      // go. Unnamed entities are never duplicates.
      for (tag_t o = ES_cycle_entities_by_type(p.target, type, NULL_TAG); !name.empty() && o != NULL_TAG && o != e;
           o = ES_cycle_entities_by_type(p.target, type, o))
        if (Orv::OM::UserObjectName::Get(o) == name) duplicate = true;
      if (duplicate || inq_udf_status(e) == 4) UPDATE_log_entity_to_delete(e);
      continue;
    }
    // Dimensions are mapped whether or not the fonts changed, drafting aids only if they did.
    if (type == RM_TYPE_DIMENSION || (type == RM_TYPE_DRAFTING_AID && p.fonts_changed)) ZJFONT_map_entity(e, p.font_map);
    if (!p.pairs_194.empty() && (type == 25 || type == 26 || type == 42)) {
      for (int code : code_194) {
        int n = 0;
        rm503(&e, &code, &n);
        // Each record that holds a replaced entity of type 194 is pointed to its equivalent. The
        // replaced ones are already logged for deletion, so a link left behind would refer to an
        // entity on its way out.
        for (int r = n; r >= 1; --r) {
          tag_t held = NULL_TAG;
          rm424(&e, &code, &r, &held);
          for (const auto& pair : p.pairs_194)
            if (held != NULL_TAG && held == pair.new_tag) {
              const int partner = 0;
              rm434(&e, &code, &partner, &r, &pair.existing);
            }
        }
      }
    }
    switch (rule) {
      case TypeRule::Pattern:
        if (RM_ask_entity_subtype(e) != 1) pat_merge_list_table(e);
        break;
      case TypeRule::View:
        // The view step does nothing when views aren't imported, so unwanted views are collected
        // here. They wait in the set until the last type is done, because entities visited later
        // may still refer to them. Views tied to a sketch stay.
        if (p.modes->import_views == 0 && estt32(&e) == NULL_TAG) OM_insert_into_tag_set(p.deletion_set, e);
        break;
      case TypeRule::Camera:
        if (p.modes->import_views == 0) OM_insert_into_tag_set(p.deletion_set, e);
        break;
      case TypeRule::CamIfAsked:
        if (p.modes->import_cam_objects) MERCAM__buildup_cam_list(type, e);
        break;
      case TypeRule::CamAlways:
        MERCAM__buildup_cam_list(type, e);
        break;
      case TypeRule::Csys:
        if (RM_ask_entity_subtype(e) == 1) {
          // The class is registered once, on first use, and the id is reused. If several entities
          // pass here, the last one is reported to the caller.
          static const Orv::OM::ClassId csys = zjhost::register_host_class("Orv::CSYSTEM", "Orv::RM_entity");
          RM_change_entity_class(e, csys, 1, nullptr);
          if ((RM_ask_entity_state(e) & 3) == RM_STATE_CONDEMNED) es0131(&e);
          *p.imported_csys = e;
        }
        break;
      case TypeRule::TopRef:
        // Kept only while some top object still refers to it.
        if (OM_count_referencing_top_objects(e, 0) == 0) UPDATE_log_entity_to_delete(e);
        break;
      default:
        break;
    }
    // Class rules: objects of the class or of a subclass of it.
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(e);
    const bool tolerance_feature = is_a(object, "Orv::TOL_FEAT_feature") || is_a(object, "Orv::TOL_FEAT_specification");
    // The tolerance classes are tested first, so an object that is also an annotation gets the
    // tolerance step and not both.
    const bool annotation = !tolerance_feature && is_a(object, "Orv::ANNOT_annotation");
    if (tolerance_feature || annotation) {
      // The lock may already be held by a caller. It is released at the end of this block, even
      // after an exception, but only if this call was the one that took it.
      const logical was_locked = UPDATE_lock();
      MergeRestore release([was_locked] {
        if (!was_locked) UPDATE_set_lock_state(false);
      });
      if (annotation)
        ANNOT_annotation_post_merge(e);
      else
        TOL_FEAT_post_process_merge(e);
    } else if (is_a(object, "Orv::PMTEXT")) {
      PMTEXT_post_merge(e);
    }
    if (type == 250) PMI_FILTER_post_process_merge(e);
    if (type == 155) PART_PMI_post_process_merge(e);
    // The light rule stands on the left so that it runs for each light. The other way round, it
    // would be skipped once the flag is set.
    if (type == kTypeLight) p.lights_flag = light_rule(p.target, e, p.first_light_of_name) || p.lights_flag;
    if (type == RM_TYPE_REFERENCE_SET) {
      const int subtype = RM_ask_entity_subtype(e);
      // With this switch on, only the target's model reference set survives. With it off, the
      // lightweight set survives as well.
      if (cdUIQJ75LightWeightEnabled()) {
        if (REFSET_ask_model(p.target) != e) {
          UPDATE_log_entity_to_delete(e);
          continue;
        }
        if (MACH__checking_level > 0 && subtype != kRefsetModel)
          ERROR_assertion_failed(kPartMergeSourceFile, __LINE__, "subtype == RM_reference_design_model_subtype");
      } else {
        if (REFSET_ask_model(p.target) != e && REFSET_ask_lightweight(p.target) != e) {
          UPDATE_log_entity_to_delete(e);
          continue;
        }
        if (MACH__checking_level > 0 && subtype != kRefsetModel && subtype != kRefsetLightweight)
          ERROR_assertion_failed(kPartMergeSourceFile, __LINE__,
                                 "subtype == RM_reference_design_model_subtype || subtype == "
                                 "RM_reference_design_lightweight_subtype");
      }
    }
    if (RM_is_entity_displayable(e)) {
      const int layer = ES_ask_layer(e);
      // Mode 0 moves entities to the work layer, except those above layer 256 and tabular notes or
      // sketch vertices on layer 0. An entity on layer 10 moves, one on layer 300 stays. Mode 1
      // keeps the layers, and other modes use the given layer if it is at most 256.
      if (p.modes->layer_mode == 0) {
        if (!(layer > kLayerLimit || ((type == kTypeTabularNote || type == RM_TYPE_SKETCH_VERTEX) && layer == 0)))
          ES_set_layer(e, p.work_layer);
      } else if (p.modes->layer_mode != 1 && p.modes->layer <= kLayerLimit) {
        ES_set_layer(e, p.modes->layer);
      }
      // Uses the state read before this entity was processed, as the steps above may have changed
      // it.
      const int code = view_dependence_code(p, e, type, state);
      PART__merge_apply_view_dependence(e, code, p.view_pairs, p.n_view_pairs);
      if (!RM_is_entity(e)) continue;  // view-dependent geometry goes with its dependence
      if (p.modes->import_views == 0) {
        // Without imported views, these symbol pieces are condemned unless they already are.
        if ((ANN_USRSYM_is_unified_symbol_piece(e) || Orv::Annot::CustomSymbolUtil::IsTextSymbol(e)) &&
            (RM_ask_entity_state(e) & 3) != RM_STATE_CONDEMNED)
          RM_condemn_entity(e);
        if (is_a(object, "Orv::ANN_TARGET") && Orv::Annot::ANASOCandAssociation::HasAssociation(e)) {
          // With code 1, a target whose associativity is of kind 5 is attached to the work view.
          // With another code, the target is attached to no view.
          if (code == 1) {
            ANNOT_associativity_s assoc{};
            ANN_TARGET_ask_associativity(e, code, &assoc);
            if (assoc.kind == 5) ANN_TARGET_reattach_to_view(e, p.work_view, code);
          } else {
            ANN_TARGET_reattach_to_view(e, NULL_TAG, 1);
          }
        }
      }
      if (type == kTypeImage) {
        varnel::HostArray<tag_t> views;
        ES_VDG_ask_all_views(e, views.count_out(), views.out());
        // An image is dropped as soon as one of its views is not a drawing sheet. An image in no
        // view survives only if it is of the image class and its flag is set, and the flag is then
        // cleared.
        bool drop = false;
        for (int i = 0; i < views.count(); ++i)
          if (VIEW_ask_type(views[i]) != kViewTypeDrawingSheet) drop = true;
        if (views.count() == 0) {
          if (is_a(object, "Orv::Annot::Image") && ANNOT_image_ask_flag(e)) {
            // The object is logged before its flag is changed, so that the log comes ahead of the
            // modification.
            Orv::OM::OM__log(object);
            ANNOT_image_set_flag(e, false);
          } else {
            drop = true;
          }
        }
        if (drop) UPDATE_log_entity_to_delete(e);
      }
      if (type == 202) Orv::Drawing::SectionLine::FixupLabelsForPartMerge(e);
    }
    PART_foreign_wipe_jt_association(e);
    if (type == RM_TYPE_TRANSLUCENCY) REFSET_model_geometry_created(p.target, e);
    bool suppressed = false;
    if (type == RM_TYPE_SOLID && RM_ask_entity_subtype(e) == 0) {
      // Finds the root feature of the body through its bref. A missing bref or feature counts as
      // not suppressed.
      const tag_t bref = BREF_ask_bref_of_eidbody(e);
      const tag_t frec = bref == NULL_TAG ? NULL_TAG : BREF_ask_root_frec_of_bref(bref);
      suppressed = frec != NULL_TAG && SUP_is_feature_suppressed(frec);
      MASSPR_part_changed(p.target);
      ES_solid_set_body_id(e, 0);
    }
    // Entities that weren't alive at the start end here, except the bodies of suppressed features
    // and SO objects, which may still have to be transformed with the rest.
    if (!alive(state) && !suppressed && !SO_is_subclass(e)) continue;
    const bool is_csys = type == RM_TYPE_COORDINATE_SYSTEM;
    if (suppressed || RM_is_entity_transformable(e)) {
      // Certain tabular notes, occurrences, coordinate systems that can't be displayed and symbol
      // pieces are not collected for the transformation.
      const bool excluded = (type == kTypeTabularNote && is_of(object, TABNOTClassId)) || type == kTypeOccurrence ||
                            (is_csys && !ES_is_eligible_for_display(e)) || ANN_USRSYM_is_unified_symbol_piece(e);
      if (!excluded) PART__merge_collect_transformable(e);
    } else if (type == RM_TYPE_UDO) {
      PART__merge_collect_transformable(e);
    }
    // A suppressed body that wasn't alive may be transformed but doesn't join the group.
    if (alive(state) && p.group != NULL_TAG && RM_is_entity_groupable(e) && (!is_csys || ES_is_eligible_for_display(e))) {
      GROUP_add_member_without_refresh(p.group, e);
      if (p.created != nullptr) OM_insert_into_tag_set(p.created, e);
      grouped_any = true;
    }
  }
  // Members were added without a refresh, so the navigator is brought up to date once for the
  // whole type.
  if (grouped_any) GROUP_refresh_group_and_owner_in_partnav(p.group);
  if (p.solids_warning) {
    const char* lines[] = {"All imported solid bodies have been made view dependent\non the drawing sheet.", "",
                           ("If this isn't what you want, then perform an Undo and\nreimport the part with the "
                            "Import Views option enabled.")};
    mtWarningDialog(nat110("Import Part"), lines, 3);
  }
}

// Cuts a view loose from its camera before logging it. The result is true on each path, so the
// caller's loop reaches the last entity.
bool visit_deleted(tag_t t) {
  if (RM_ask_entity_type(t) == RM_TYPE_VIEW) {
    // The camera is asked for before the link is cut, as it couldn't be found afterwards. Both
    // ends are cleared, so a camera that stays doesn't point to a deleted view.
    const tag_t camera = VIEW_ask_camera(t);
    VIEW_set_camera(t, NULL_TAG);
    if (camera != NULL_TAG) OM_set_two_way_tag(camera, "Orv::Camera::m_view", NULL_TAG);
    VIEW_mark_view_ok_for_delete(t);
  }
  UPDATE_log_entity_to_delete(t);
  return true;
}

// Prepares what the pass over the types relies on: settled names, the tables of replacements, the
// font map and the work view. `first_new` is indexed by entity type and holds null where nothing
// of a type was imported.
void before_the_pass(Pass& p, const tag_t* first_new, tag_t first_new_instance, tag_t* imported_csys) {
  *imported_csys = NULL_TAG;
  PART__merge_set_solids_not_scalable(0);
  PART__merge_declash_names(first_new[kTypeLayout]);
  PART__merge_declash_names(first_new[RM_TYPE_DIMENSION]);
  const int display_code = zjhost::rm::rtc(kCodeViewDisplay);
  const tag_t occ = PART_ask_occ_part_of_part(p.target);
  for (tag_t i = first_new_instance; i != NULL_TAG; i = OCC_cycle_instances_of_part(occ, 1, i)) {
    if (!RM_is_entity(i)) continue;
    int n = 0;
    rm503(&i, &display_code, &n);
    // Deleting from the last record down keeps the numbers of the remaining ones valid.
    for (int r = n; r >= 1; --r) rm3102(&i, &display_code, &r);
  }
  if (p.modes->import_drawing_records) PART__merge_declash_names(first_new[RM_TYPE_DRAWING]);
  // Sketches are renamed before the view step, so their names are checked against the views' names
  // as they were imported.
  PART__merge_rename_sketches(first_new[RM_TYPE_SKETCH]);
  PART__merge_process_views(first_new[RM_TYPE_VIEW], p.modes->import_views, p.modes->import_drawing_records,
                            p.deletion_set, &p.view_pairs, &p.n_view_pairs);
  PART__merge_rename_cameras(first_new[kTypeCamera], p.modes->import_views);
  // An imported matrix with an equal is dropped. If nothing uses it, it is logged for deletion. If
  // something does, it is condemned and paired, and its users are repointed one by one during the
  // pass.
  for (tag_t m = first_new[kTypeMatrix]; m != NULL_TAG; m = ES_cycle_entities_by_type(p.target, kTypeMatrix, m)) {
    const tag_t duplicate = Orv::MATRIX::FindDuplicateMatrix(m);
    if (duplicate == NULL_TAG) continue;
    int uses = 0;
    rm504(&m, &uses);
    if (uses <= 0) {
      UPDATE_log_entity_to_delete(m);
    } else {
      RM_condemn_entity(m);
      p.matrix_pairs.push_back({m, duplicate});
    }
  }
  for (tag_t e = first_new[194]; e != NULL_TAG; e = ES_cycle_entities_by_type(p.target, 194, e)) {
    const tag_t equivalent = et9409(&e);
    // An entity without an equivalent stays and gets no pair.
    if (equivalent == NULL_TAG) continue;
    p.pairs_194.push_back({e, equivalent});
    UPDATE_log_entity_to_delete(e);
  }
  for (int type : {180, 181})
    for (tag_t e = first_new[type]; e != NULL_TAG; e = ES_cycle_entities_by_type(p.target, type, e))
      UPDATE_log_entity_to_delete(e);
  for (tag_t e = first_new[138]; e != NULL_TAG; e = ES_cycle_entities_by_type(p.target, 138, e)) {
    const tag_t model = FACET_ask_model_of_rm_model(e);
    if (model == NULL_TAG) continue;  // no facet model object to move
    char* name = nullptr;
    // Moves the facet model into a partition of its own in the target. The new root is made and
    // the contents are imported from the old one before the old root is deleted, so the model has
    // a root throughout.
    tag_t file = PART_create_partition(p.target, 9, &name);
    TAG_establish_file(file, name);
    if (name != nullptr) SM_free(name);
    const tag_t root = OM_create_root_object(TAG_ask_pointer_of_tag(model), &file);
    const tag_t old_root = FACET_ask_root_of_model(model);
    OM_import_file(root, old_root);
    OM_set_file_head(model, model);
    OM_delete_imported_root_object(old_root);
  }
  if (first_new[kTypeFont] != NULL_TAG) {
    logical changed = false;
    ZJFONT_add_merged_fonts(first_new[kTypeFont], ZJFONT_ask_fte_tag_of_part(p.target), &changed, &p.font_map);
    p.fonts_changed = changed;
  }
  // Read after the view step, which may have changed the imported views. The entities' dependence
  // codes are worked out against this view.
  p.work_view = DSS_VIEW_ask_work_view();
  p.work_view_in_work_part = p.work_view != NULL_TAG && PART_ask_part_of_object(p.work_view) == CONTEXT_ask_work_part();
  dsp451(&p.work_layer);
  for (tag_t e = first_new[136]; e != NULL_TAG; e = ES_cycle_entities_by_type(p.target, 136, e))
    PHYS_MAT_fixup_phys_material_units_after_copy(e);
  for (tag_t e = first_new[192]; e != NULL_TAG; e = ES_cycle_entities_by_type(p.target, 192, e))
    FIELDS_post_import_field(e, p.target);
}

}  // namespace

void PART__merge_post_process_imported(const PART_import_modes_s* modes, tag_t target, tag_t group,
                                       const tag_t* first_new_by_type, tag_t occ_import_result,
                                       tag_t first_new_instance, const char* source_name, bool warn,
                                       tag_t* imported_csys, Orv::OM::AutoSet* created_objects) {
  Pass p;
  p.modes = modes;
  p.target = target;
  p.group = group;
  p.source_name = source_name;
  p.warn = warn;
  p.created = created_objects;
  p.imported_csys = imported_csys;
  // Views and cameras are gathered here during the pass and logged for deletion after it.
  p.deletion_set = OM_create_tag_set(nullptr);
  // Runs on success and after a failure, so it copes with whatever was set up by then: each
  // pointer is tested before it is released and nulled afterwards.
  auto clean_up = [&p] {
    if (p.deletion_set != nullptr) OM_delete_object(p.deletion_set);
    p.deletion_set = nullptr;
    OM_vset_array_length(rm_part(p.target), "Orv::RM_part::m_matrices", 0);
    zjhost::GlobalBlock* patern = zjhost::block("patern");
    // The redirection needs the view pairs, so it has to come before they are freed.
    if (patern != nullptr && patern->get_int(zjhost::kPaternCountOffset) > 0 && p.n_view_pairs > 0)
      PART__merge_redirect_pattern_links(p.view_pairs, p.n_view_pairs);
    if (p.view_pairs != nullptr) SM_free(p.view_pairs);
    p.view_pairs = nullptr;
    p.matrix_pairs.clear();
    p.pairs_194.clear();
    if (p.font_map != nullptr) SM_free(p.font_map);
    p.font_map = nullptr;
  };
  try {
    before_the_pass(p, first_new_by_type, first_new_instance, imported_csys);
    for (int i = 1; i <= kLastPassIndex; ++i) {
      // Matrices were settled before the pass, and their pairs are applied to each entity as it is
      // visited.
      if (i == kTypeMatrix) continue;
      // Index 256 stands for the occurrences and starts from the occurrence import's own result.
      // The table of first entities is therefore read for 1 to 255 only.
      const int type = i < kLastPassIndex ? i : kTypeOccurrence;
      const tag_t start = i < kLastPassIndex ? first_new_by_type[i] : occ_import_result;
      if (start == NULL_TAG || !RM_is_entity(start)) continue;
      // The first entity decides for its whole type, and the rules below can override the answer.
      bool importable_type = RM_is_entity_importable(start);
      if (type == kTypeLayout && modes->import_views == 0) importable_type = false;
      // Font entities have been merged into the target's table by now, so the imported ones take
      // the deletion path.
      if (type == kTypeFont) importable_type = false;
      if (modes->import_drawing_records &&
          std::find(std::begin(kDrawingRecordTypes), std::end(kDrawingRecordTypes), type) != std::end(kDrawingRecordTypes))
        importable_type = true;
      int state = 0;
      rm510(&start, &state);
      if (importable_type) {
        importable(p, type, start, state);
      } else {
        non_importable(p, type, start);
      }
    }
    int n = 0;
    tag_t* members = nullptr;
    // Done after the last type, so the views stay in place while entities that refer to them are
    // processed.
    OM_flatten_tag_set(p.deletion_set, &n, &members);
    varnel::HostArray<tag_t> doomed(members, n);
    for (int i = 0; i < n; ++i)
      if (!visit_deleted(doomed[i])) break;
    if (p.font_map != nullptr) SM_free(p.font_map);
    // Nulled so that the clean-up doesn't free the map a second time.
    p.font_map = nullptr;
    if (p.lights_flag) HWLIT_reset_hw_light();
  } catch (...) {
    // An error in the clean-up is swallowed here, so that the caller gets the one that stopped the
    // pass.
    try {
      clean_up();
    } catch (...) {
    }
    varnel::stamp_and_rethrow(kPartMergeSourceFile, __LINE__);
  }
  // On success an exception from the clean-up isn't caught here and reaches the caller.
  clean_up();
}
