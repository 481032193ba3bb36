// Tolerance instances and size tolerances: member lists of instances and their
// dimensions made tolerance-feature dimensions, appended text of corrupted instances,
// instance flags and origins of V35 parts, the value type of size tolerances counted
// from their instances, the instances of a feature made slaves of it, and the children
// of tolerance instances condemned.
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/tol_feat.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/tol_feat_instances";
constexpr int kInstanceType = 248;

template <class Each>
void for_each_entity(tag_t part, int type, Each&& each) {
  tol_feat_for_each_entity(kSourceFile, part, type, each);
}

// Copies the host's array into a vector, so a caller walks a fixed list even while it changes the
// instances or the feature. A feature without instances gives an empty vector, and the loops over
// it do nothing.
std::vector<tag_t> instances_of(tag_t feature) {
  varnel::HostArray<tag_t> instances;
  TOL_FEAT_ask_instances(feature, instances.count_out(), instances.out());
  return std::vector<tag_t>(instances.get(), instances.get() + instances.count());
}

// Condemns the direct children only; the instance itself stays. Both the V35 fix and the
// condemning of a whole feature's tolerance instances end here.
void condemn_children(tag_t instance) {
  varnel::HostArray<tag_t> children;
  TOL_FEAT_instance_ask_children(instance, children.count_out(), children.out());
  for (int i = 0; i < children.count(); ++i) RM_condemn_entity(children[i]);
}

// Datum parameters of an ident instance's symbol; a symbol that is no GDT symbol is
// noted and left.
void apply_datum_parms(tag_t symbol, tag_t instance, const GDT_datum_parms_s& parms, int line) {
  // A symbol that fails this test costs only its own parameters: the note is written and the
  // caller's loop goes on with the next instance. The line number comes from the caller, so the
  // note points at the place that asked.
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(symbol);
  if (object == nullptr || !tol_feat_is_a(symbol, GdtSymbolClassId)) {
    ERROR_note(kSourceFile, line, "Couldn't part convert datum %u of instance %u", symbol, instance);
    return;
  }
  Orv::GdtSymbol::CreateDatumParms(object, parms);
}

// The value type of a size tolerance from the counts of its tolerance instances by type.
int size_value_type(tag_t feature, const int counts[4]) {
  // Slots 1 to 3 hold the number of instances per value type; slot 0 is not read. Without type 1
  // the larger of types 2 and 3 wins and a tie goes to 3: counts of 3 and 1 give 2, counts of 2
  // and 2 give 3, and no counted instance at all also gives 3.
  if (counts[1] == 0) return counts[3] >= counts[2] ? 3 : 2;
  // Type 1 mixed with type 2 or 3 can't be settled by counting, so the host infers the value type,
  // told whether the feature has a design. Type 1 alone falls through to 1.
  if (counts[2] > 0 || counts[3] > 0) return TOL_FEAT_infer_value_type(feature, TOL_FEAT_ask_design(feature) != NULL_TAG);
  return 1;
}

// Changes one field of the feature's dimension specification by a round trip: fetch the whole
// specification, set the value type, apply it back. The fetched specification belongs to this
// function and has to be freed on the normal path and on the error path.
void write_value_type(tag_t feature, int value_type) {
  TOL_FEAT_dimension_spec_s* spec = nullptr;
  TOL_FEAT_ask_dimension_spec(feature, &spec);
  // A feature without a dimension specification is left unchanged, and there is nothing to free.
  if (spec == nullptr) return;
  try {
    // The kind is tested only when the checking level is above zero. Otherwise the value type is
    // written whatever the kind is.
    if (MACH__checking_level > 0 && spec->kind != 1 && spec->kind != 2 && spec->kind != 3)
      ERROR_assertion_failed(kSourceFile, __LINE__, "size, radial or limits and fits tolerance");
    spec->value_type = value_type;
    TOL_FEAT_apply_dimension_spec(feature, spec);
  } catch (...) {
    // The specification is freed before the error travels on, because the free after the try block
    // is not reached on this path.
    varnel::clean_up("TOL_FEAT_free_dimension_spec", [spec] { TOL_FEAT_free_dimension_spec(spec); });
    throw;
  }
  TOL_FEAT_free_dimension_spec(spec);
}

}  // namespace

// Gives a fresh text data object to feature instances that have none. Its settings come from the
// part's appended-text values and drafting character parameters, so they are the part's current
// ones and not those the instance once had.
void tol_feat_fixup_instance_text(tag_t part) {
  for_each_entity(part, kInstanceType, [part](tag_t instance) {
    if (!tol_feat_is_a(instance, TOL_FEAT_feature_instanceClassId)) return;
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(instance);
    // An instance that already refers to text data is skipped, so existing text is not
    // overwritten.
    if (object == nullptr || OM_ask_tag(object, TOL_FEAT_feature_instance::app_text_text_dataAttId) != NULL_TAG) return;
    int cfw[3] = {0, 0, 0};
    ANN_GBL_ask_appended_text_cfw(part, cfw);
    cfw[2] -= 1;
    ANN_GBL_char_parms_s parms;
    ANN_GBL_ask_drafting_char_parms(part, &parms);
    tag_t text_data = TC_DRAFT_init_text_data(0);
    TC_DRAFT_set_text_data(text_data, cfw, &parms);
    ANNOT_root_set_text_data(ANNOT_ask_root(), instance, text_data);
    ERROR_lprintf("Attempting to fixup annotation data of a corrupted part\n");
  });
}

void tol_feat_fix_instances_v35(tag_t part, int version) {
  for_each_entity(part, kInstanceType, [version](tag_t instance) {
    // The version test stands first, so that in older parts flag 20 is not even cleared. In a
    // version 35 part the flag moves from 20 to 21, and only on instances that had 20 set.
    if (version == 35 && tol_feat_clear_flag_if_set(instance, 20)) TOL_FEAT_set_status_flag(instance, 21);
    const int subtype = RM_ask_entity_subtype(instance);
    // Subtype 1 and subtype 0 get different repairs, an origin correction and the condemning of
    // children. Other subtypes get only the flag change above.
    if (subtype == 1) {
      tag_t object = TOL_FEAT_instance_ask_object(instance);
      double own[3], theirs[3];
      ANN_ask_origin(instance, own);
      ANN_ask_origin(object, theirs);
      double squared = 0.0;
      for (int i = 0; i < 3; ++i) squared += (own[i] - theirs[i]) * (own[i] - theirs[i]);
      const double tolerance = EQ_ask_length_tolerance();
      // Compares squares, which spares the root. Offsets of 0.3, 0.4 and 0 give 0.25, a distance
      // of 0.5; with a tolerance of 0.01 the limit is 0.0001, so the instance takes the object's
      // origin. A smaller difference leaves the origin untouched.
      if (squared > tolerance * tolerance) ANN_BASE_set_mapped_origin(instance, theirs);
    } else if (subtype == 0) {
      condemn_children(instance);
    }
  });
}

// Handles two matters in one walk over the instances of each subtype 1 feature: ident instances
// get datum parameters on their symbols, and tolerance instances are counted by value type. The
// counts are used after the walk, and only if the feature has a size tolerance.
void tol_feat_convert_size_value_types(tag_t part) {
  for_each_entity(part, 251, [](tag_t feature) {
    if (RM_ask_entity_subtype(feature) != 1) return;
    const bool ident = TOL_FEAT_is_datum_ident_feature(feature) && TOL_FEAT_has_datum_ident(feature);
    const bool sized = TOL_FEAT_ask_tol_of_size(feature) != NULL_TAG;
    // Either property is enough to enter the loop. Once inside, both kinds of instance are
    // handled, whichever property let the feature in.
    if (!ident && !sized) return;
    // Indexed directly by value type, hence four slots with slot 0 unused. The counts start afresh
    // for each feature.
    int counts[4] = {0, 0, 0, 0};
    for (tag_t instance : instances_of(feature)) {
      if (tol_feat_is_a(instance, TOL_FEAT_ident_instanceClassId)) {
        tag_t symbol = TOL_FEAT_instance_ask_datum_symbol(instance);
        // Ident instances without a symbol, or with one that is not an associated dimension's
        // datum ident, are passed over; the remaining instances are still counted.
        if (symbol == NULL_TAG || !ANN_DATUM_is_assoc_dim_datum_ident(symbol)) continue;
        const GDT_datum_parms_s parms{6, ANN_DATUM_compute_dim_refpt(symbol), ANN_DATUM_ask_ext_line_assoc(symbol), 0};
        apply_datum_parms(symbol, instance, parms, __LINE__);
      } else if (tol_feat_is_a(instance, TOL_FEAT_tolerance_instanceClassId)) {
        const int type = TOL_FEAT__ask_dim_value_type(TOL_FEAT_instance_ask_dimension(instance));
        // The range test keeps the index inside the array. A dimension with another value type has
        // no influence on the result.
        if (type >= 1 && type <= 3) ++counts[type];
      }
    }
    if (sized) write_value_type(feature, size_value_type(feature, counts));
  });
}

// Works in three passes over one copied list: units for all instances, then the slave link and
// target ball size, then the update flag. The last pass therefore sees every instance after the
// earlier changes have been made to all of them.
void tol_feat_convert_feature_instances(tag_t feature, int units) {
  const std::vector<tag_t> instances = instances_of(feature);
  for (tag_t instance : instances) TOL_FEAT_instance_set_units(instance, units);
  for (tag_t instance : instances) {
    // An instance with flag 0 set is neither made a slave nor given a ball size, but it has
    // received the units above and still takes part in the last pass.
    if (TOL_FEAT_ask_status_flag(instance, 0)) continue;
    TOL_FEAT__make_it_a_slave(instance, feature);
    if (!tol_feat_is_a(instance, TOL_FEAT_target_instanceClassId)) continue;
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(instance);
    // Only a ball size of exactly 0.0 is filled in; a size already stored is kept.
    if (object == nullptr || OM_ask_real(object, TOL_FEAT_target_instance::target_ball_sizeAttId) != 0.0) continue;
    double values[6];
    TOL_FEAT_target_instance_ask_size_values(instance, values);
    // The size is derived from the fourth of the six size values: 2.0 there gives a ball size of
    // 7.0.
    OM_set_real(object, TOL_FEAT_target_instance::target_ball_sizeAttId, 3.5 * values[3]);
  }
  // Both conditions are needed. An instance that needs an update under an unmodified feature gets
  // no flag.
  for (tag_t instance : instances)
    if (TOL_FEAT_instance_needs_update(instance) && TOL_FEAT_is_modified(feature)) TOL_FEAT_set_status_flag(instance, 2);
}

// Collects first and condemns afterwards, so no child is condemned until each instance has been
// normalized and the members of the complex ones have been read.
void tol_feat_condemn_instance_children(tag_t feature) {
  std::vector<tag_t> tolerance_instances;
  for (tag_t instance : instances_of(feature)) {
    TOL_FEAT_instance_normalize(instance);
    if (tol_feat_is_a(instance, TOL_FEAT_tolerance_instanceClassId)) {
      tolerance_instances.push_back(instance);
    } else if (tol_feat_is_a(instance, TOL_FEAT_complex_instanceClassId)) {
      varnel::HostArray<tag_t> members;
      TOL_FEAT_complex_instance_ask_members(instance, members.count_out(), members.out());
      // Opens complex instances one level deep: members that are tolerance instances join the
      // list, others are ignored, including a complex instance inside a complex one.
      for (int i = 0; i < members.count(); ++i)
        if (tol_feat_is_a(members[i], TOL_FEAT_tolerance_instanceClassId)) tolerance_instances.push_back(members[i]);
    }
  }
  for (tag_t instance : tolerance_instances) condemn_children(instance);
}

// --- Features and instances of V36 parts -------------------------------------------------

void tol_feat_convert_directed_size(tag_t feature) {
  const int kind = TOL_FEAT_ask_dimension_kind(feature);
  // Features of another dimension kind, or without a size, are left alone, and their face
  // references are not read.
  if ((kind != 0 && kind != 1) || !TOL_FEAT_has_size(feature)) return;
  varnel::HostArray<int> own;
  TOL_FEAT_ask_dim_face_refs(feature, own.count_out(), own.out());
  // Without face references of its own the feature is not edited, even if its design has faces.
  // The directed dimension below is still converted.
  if (own.count() > 0) {
    std::vector<int> refs;
    if (tag_t design = TOL_FEAT_ask_design(feature); design != NULL_TAG) {
      varnel::HostArray<int> faces;
      FEAT_design_ask_faces(design, faces.count_out(), faces.out());
      refs.assign(faces.get(), faces.get() + faces.count());
    }
    // The design's faces come first, then the feature's own references, each with flag 1. Two
    // design faces and three own references give five references and five flags.
    refs.insert(refs.end(), own.get(), own.get() + own.count());
    const std::vector<int> flags(refs.size(), 1);
    TOL_FEAT__edit_feature_atts(feature, static_cast<int>(refs.size()), refs.data(), flags.data());
  }
  tag_t dimension = TOL_FEAT_ask_directed_dimension(feature);
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(dimension);
  if (object == nullptr) return;
  OM_set_tag(object, TOL_FEAT_directed_dim::originAttId, NULL_TAG);
  // The origin tag is dropped and the value type depends on the dimension alone: 5 when it is
  // directed angular, otherwise 1.
  OM_set_int(object, TOL_FEAT_directed_dim::m_valueTypeAttId, TOL_FEAT_is_directed_angular(dimension) ? 5 : 1);
}

void tol_feat_convert_cyl_targets(tag_t feature) {
  if (!TOL_FEAT_is_datum_target(feature) || TOL_FEAT_ask_target_kind(feature) != 7) return;
  double area[2];
  TOL_FEAT_ask_target_area(feature, area);
  // Both values have to be exactly zero; a target with either one set keeps its area.
  if (area[0] != 0.0 || area[1] != 0.0) return;
  // The flag is set on the feature before its instances recompute their areas, and the feature is
  // logged for update once they have all done so.
  TOL_FEAT_set_status_flag(feature, 80);
  for (tag_t instance : instances_of(feature)) TOL_FEAT_instance_update_area(instance);
  UPDATE_log_object_to_update(feature);
}

void tol_feat_convert_datum_parms(tag_t instance) {
  tag_t symbol = TOL_FEAT_instance_ask_datum_symbol(instance);
  GDT_datum_parms_s parms{};
  // The dimension decides first, so a generic datum that also has a dimension gets the fixed 0.5
  // and its own percentage is not read.
  if (TOL_FEAT_instance_ask_dimension(instance) != NULL_TAG) {
    parms = {1, 0.5, NULL_TAG, 1};
  } else if (ANN_DATUM_is_generic_datum(symbol)) {
    // The percentage is stored as a fraction: 25 becomes 0.25.
    parms = {3, ANN_DATUM_ask_param_percent(symbol) * 0.01, NULL_TAG, 1};
  } else {
    return;
  }
  // The class is tested before the destroy call, so a symbol of another class is noted and left
  // whole.
  if (!tol_feat_is_a(symbol, GdtSymbolClassId)) {
    ERROR_note(kSourceFile, __LINE__, "Couldn't part convert datum %u of instance %u", symbol, instance);
    return;
  }
  // The new parameters must be complete by now, since the percentage was read from this same
  // symbol.
  ANN_DATUM_destroy(symbol);
  Orv::GdtSymbol::CreateDatumParms(TAG_ask_pointer_of_tag(symbol), parms);
  UPDATE_log_object_to_update(symbol);
}

// Makes two passes, features first and then instances, so the instance steps see features that
// have already been converted.
void tol_feat_convert_v36_features(tag_t part) {
  for_each_entity(part, 251, [](tag_t feature) {
    if (!TOL_FEAT_is_tolerance_feature(feature)) return;
    tol_feat_convert_directed_size(feature);
    tol_feat_convert_cyl_targets(feature);
    tag_t design = TOL_FEAT_ask_design(feature);
    // A design that can't be converted doesn't stop the pass; its feature is marked with flag 81.
    // The design's faces were already read by the directed size step, before this conversion.
    if (design != NULL_TAG && !FEAT_convert_to_v17(design)) TOL_FEAT_set_status_flag(feature, 81);
  });
  for_each_entity(part, kInstanceType, [](tag_t instance) {
    if (tol_feat_is_a(instance, TOL_FEAT_target_instanceClassId) && TOL_FEAT_need_to_convert_leaders(instance))
      TOL_FEAT_make_leaders_attach_center(instance);
    if (tol_feat_is_a(instance, TOL_FEAT_ident_instanceClassId)) tol_feat_convert_datum_parms(instance);
  });
}

// --- Size tolerances to tolerances -------------------------------------------------------

void tol_feat_convert_size_tolerance(tag_t feature) {
  tag_t size_tolerance = TOL_FEAT_ask_tol_of_size(feature);
  if (size_tolerance == NULL_TAG) return;
  tag_t model = TOL_FEAT_ask_tolerance_model(PART_ask_part_of_object(feature));
  if (model == NULL_TAG) return;
  tag_t tolerance = Orv::TOL_FEAT_toleranceFactory::create_tolerance(CONTEXT_ask_work_part());
  TOL_FEAT_tolerance_take_size_tolerance(tolerance, size_tolerance);
  // The content has been taken over by this point. The local tag keeps the size tolerance
  // reachable for the next calls after the feature has let go of it.
  TOL_FEAT_clear_tol_of_size(feature);
  TOL_FEAT__remove_subfeature_from_set(feature, size_tolerance, 1);
  TOL_FEAT_add_tolerance(feature, tolerance);
  const int index = TOL_FEAT_ask_subfeature_index(size_tolerance);
  // A negative index means there is none to hand on, and the model's counter then stays as it is.
  if (index >= 0) {
    TOL_FEAT_set_subfeature_index(tolerance, index);
    Orv::OM::Object* m = TAG_ask_pointer_of_tag(model);
    // The counter in the model goes up by one, for example from 4 to 5, and stays at the largest
    // integer instead of wrapping round.
    if (m != nullptr) OM_set_int(m, TOL_FEAT_model_atts::subtol_indexAttId,
                                 varnel::saturating_add(OM_ask_int(m, TOL_FEAT_model_atts::subtol_indexAttId), 1));
  }
  // A feature of subtype 7 is initialized again as subtype 4 on the same object, as the last step,
  // when the new tolerance is already in place.
  if (RM_ask_entity_subtype(feature) == 7)
    RM_init_entity_with_subtype(TAG_ask_pointer_of_tag(feature), PART_ask_part_of_object(feature), 4);
}

// --- Member lists of instances ------------------------------------------------------------

namespace {

constexpr const char* kMemberMethods = "Ask Feat Inst Methods CB";

// The dimension in member slot `index` of the list made a dimension of the feature;
// the slot is empty while it converts and holds the dimension again afterwards.
void convert_member_dimension(Orv::OM::Object* list, int index, tag_t dimension, tag_t feature) {
  if (MACH__checking_level > 0) {
    if (feature == NULL_TAG) ERROR_assertion_failed(kSourceFile, __LINE__, "feature_tag != NULL_TAG");
    if (dimension == NULL_TAG) ERROR_assertion_failed(kSourceFile, __LINE__, "dim_tag != NULL_TAG");
    if (TOL_FEAT_DIM_is_tol_feat(dimension))
      ERROR_assertion_failed(kSourceFile, __LINE__, "!TOL_FEAT_DIM_is_tol_feat_tag(dim_tag)");
  }
  // A dimension is never handed to no feature.
  if (feature == NULL_TAG || dimension == NULL_TAG) return;
  // Without a list there is no slot to empty and restore, so the dimension is converted directly.
  // Directed ident instances come this way.
  if (list == nullptr) {
    TOL_FEAT_DIM_convert_to_tol_feat(dimension, feature);
    return;
  }
  OM_set_tag_elem(list, ANNOT_base_member_list::membersAttId, index, NULL_TAG);
  try {
    TOL_FEAT_DIM_convert_to_tol_feat(dimension, feature);
  } catch (...) {
    // Puts the dimension back in its slot when the conversion fails; otherwise the list would lose
    // the member while the error travels on.
    varnel::clean_up("OM_set_tag_elem",
                     [&] { OM_set_tag_elem(list, ANNOT_base_member_list::membersAttId, index, dimension); });
    throw;
  }
  OM_set_tag_elem(list, ANNOT_base_member_list::membersAttId, index, dimension);
}

// A dimension that is already a tolerance-feature dimension answers false, which keeps a repeated
// run from converting it twice.
bool is_convertible_dimension(tag_t dimension) {
  return tol_feat_is_a(dimension, Orv::Annot::BaseDimensionClassId) && !TOL_FEAT_DIM_is_tol_feat(dimension);
}

// The members of the instance's list, from the first, up to the first that is no
// dimension or already a tolerance-feature dimension: member 0 goes to the instance's
// feature, the others to its sub-feature 7.
void convert_dimension_members(tag_t instance, Orv::OM::Object* list) {
  if (list == nullptr) return;
  const int count = OM_ask_array_length(list, ANNOT_base_member_list::membersAttId);
  if (count <= 0) return;
  std::vector<tag_t> members(static_cast<std::size_t>(count));
  // The tags are copied out before the loop because the conversion empties and refills the slots
  // of the list itself.
  OM_ask_tags(list, ANNOT_base_member_list::membersAttId, 0, count, members.data());
  const tag_t feature = TOL_FEAT_ask_feature_of_object(instance);
  for (int i = 0; i < count; ++i) {
    const tag_t dimension = members[static_cast<std::size_t>(i)];
    // Stops at the first unsuitable member instead of skipping it. With dimension, dimension,
    // frame, dimension, members 0 and 1 are converted and member 3 is not.
    if (!is_convertible_dimension(dimension)) break;
    convert_member_dimension(list, i, dimension, i == 0 ? feature : TOL_FEAT_ask_subfeature(feature, 7));
  }
}

// A member list of the class for the container: its list changes class, or, when it
// has none, a new list is built from the container's dimension and frame copies.
void give_member_list(Orv::OM::Object* container, Orv::OM::ClassId cls) {
  Orv::OM::Object* list = ANNOT_container_ask_member_list(container);
  if (list != nullptr) {
    if (OM_ask_object_class(list) != cls) annot_change_member_list_class(container, cls);
    return;
  }
  const int copies = OM_ask_array_length(container, TOL_FEAT_feature_instance::fcf_copiesAttId);
  // Slot 0 takes the dimension copy, slot 1 stays null and the frame copies start at slot 2. Three
  // frame copies give five entries, and no copies still give two.
  std::vector<tag_t> data(static_cast<std::size_t>(copies > 0 ? copies : 0) + 2, NULL_TAG);
  data[0] = OM_ask_tag(container, TOL_FEAT_feature_instance::dim_copyAttId);
  if (copies > 0) OM_ask_tags(container, TOL_FEAT_feature_instance::fcf_copiesAttId, 0, copies, data.data() + 2);
  const int count = static_cast<int>(data.size());
  Orv::OM::Object* built = cls == TOL_FEAT_dir_dim_membersClassId
                               ? Orv::TOL_FEAT_dir_dim_membersFactory::from_data(count, data.data(), kMemberMethods)
                               : Orv::TOL_FEAT_callout_membersFactory::from_data(count, data.data(), kMemberMethods);
  // Without a new list the copies stay where they are.
  if (built == nullptr) return;
  // The new list is attached before the old attributes are emptied, so the copies are held by the
  // container in one form or the other. The origin cache is refreshed last, when the contents are
  // final.
  OM_set_pointer(container, ANNOT_container::listAttId, built);
  OM_set_tag(container, TOL_FEAT_feature_instance::dim_copyAttId, NULL_TAG);
  OM_set_array_length(container, TOL_FEAT_feature_instance::fcf_copiesAttId, 0, nullptr, nullptr);
  ANN_BASE_refresh_origin_cache(container);
}

}  // namespace

void tol_feat_convert_instance_member_lists(tag_t part) {
  for_each_entity(part, kInstanceType, [](tag_t instance) {
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(instance);
    if (object == nullptr) return;
    // The first matching class decides and the later branches are not tried, so the order of these
    // tests matters if a class derives from another one listed here.
    if (tol_feat_is_a(instance, TOL_FEAT_feature_instanceClassId)) {
      const bool directed = OM_ask_logical(object, TOL_FEAT_feature_instance::is_dir_dimAttId);
      give_member_list(object, directed ? TOL_FEAT_dir_dim_membersClassId : TOL_FEAT_callout_membersClassId);
      // The list is asked for again because the call above may have built it or changed its class.
      // If there is still none, nothing is converted.
      convert_dimension_members(instance, ANNOT_container_ask_member_list(object));
    } else if (tol_feat_is_a(instance, TOL_FEAT_complex_instanceClassId)) {
      // Complex instances only have the class of an existing list corrected; their members are not
      // converted here.
      Orv::OM::Object* list = ANNOT_container_ask_member_list(object);
      if (list != nullptr && OM_ask_object_class(list) != TOL_FEAT_complex_membersClassId)
        annot_change_member_list_class(object, TOL_FEAT_complex_membersClassId);
    } else if (tol_feat_is_a(instance, TOL_FEAT_member_instanceClassId)) {
      // Unlike a feature instance, a member instance without a list is not given one.
      Orv::OM::Object* list = ANNOT_container_ask_member_list(object);
      if (list != nullptr && OM_ask_object_class(list) != TOL_FEAT_callout_membersClassId)
        annot_change_member_list_class(object, TOL_FEAT_callout_membersClassId);
      convert_dimension_members(instance, ANNOT_container_ask_member_list(object));
    } else if (tol_feat_is_a(instance, TOL_FEAT_dir_ident_instanceClassId)) {
      const tag_t dimension = TOL_FEAT_instance_ask_dimension(instance);
      if (is_convertible_dimension(dimension))
        convert_member_dimension(nullptr, 0, dimension, TOL_FEAT_ask_feature_of_object(instance));
    }
  });
}
