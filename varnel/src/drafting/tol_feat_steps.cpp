// Steps of the tolerance-feature conversion on the features themselves: components
// of other parts, planar cross sections, sub-tolerance and face names, validation by
// the GD&T rules, the interrupted keyword, pattern tolerance types, and keyword texts
// of features saved before 18.0.5.0.
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Converts the tolerance features of a part in place, asking and setting their data through host
// calls. The part-level functions walk the type-251 entities with the helpers below, which narrow
// the walk to tolerance features or leave out the model, and hand an entity to a lambda or to a
// feature-level function. Results stay in the host's objects as status flags, changed attribute
// values and entries in the update log. Geometry definitions, datum types and feature specs come
// as blocks the caller must free, so each is released on the normal path and in a catch block that
// rethrows.
constexpr const char* kSourceFile = "varnel/no/ind/tol_feat_steps";

// Forwards to tol_feat_for_each_entity with this source's name filled in; `each` is handed on as
// an lvalue, so it is not moved from here.
template <class Each>
void for_each_entity(tag_t part, int type, Each&& each) {
  tol_feat_for_each_entity(kSourceFile, part, type, each);
}
// Type 251 alone is too wide a test, since the tolerance model has that type too;
// TOL_FEAT_is_tolerance_feature decides which entities reach `each`.
template <class Each>
void for_each_tolerance_feature(tag_t part, Each&& each) {
  for_each_entity(part, 251, [&](tag_t entity) {
    if (TOL_FEAT_is_tolerance_feature(entity)) each(entity);
  });
}
// Every type-251 entity but the tolerance model.
template <class Each>
void for_each_feature_but_model(tag_t part, Each&& each) {
  for_each_entity(part, 251, [&](tag_t entity) {
    if (!tol_feat_is_a(entity, TOL_FEAT_specificationClassId)) each(entity);
  });
}

// Copies the elements, so the result stays valid whatever becomes of the host array; a count of 0
// gives an empty vector.
template <class T>
std::vector<T> taken(varnel::HostArray<T>& array) {
  return std::vector<T>(array.get(), array.get() + array.count());
}

// One non-null entry of the two is enough.
bool has_opposed_parameter(tag_t feature) {
  tag_t parms[2];
  TOL_FEAT_ask_opposed_parms(feature, parms);
  return parms[0] != NULL_TAG || parms[1] != NULL_TAG;
}

// Runs `check` on the feature and logs it when it became modified by it.
template <class Check>
void log_when_newly_modified(tag_t feature, Check&& check) {
  // The state is sampled before the check runs: a feature that was already modified on entry is
  // not logged here, even if the check changes it further.
  const bool before = TOL_FEAT_is_modified(feature);
  check();
  if (!before && TOL_FEAT_is_modified(feature)) UPDATE_log_entity_to_update(feature);
}

// Callback for TOL_FEAT__for_all_instances. The instance gets flag 21 in every case; the object
// behind it gets the flag too, but only for type 248 with subtype 0 and when there is an object.
void flag_instance_21(tag_t instance, void* /*data*/) {
  TOL_FEAT_set_status_flag(instance, 21);
  if (RM_ask_entity_type(instance) == 248 && RM_ask_entity_subtype(instance) == 0) {
    tag_t object = TOL_FEAT_instance_ask_object(instance);
    if (object != NULL_TAG) TOL_FEAT_set_status_flag(object, 21);
  }
}

// Accepts a null tag, so callers can pass the answer of an ask routine straight in. The present
// text is read, run through the fixup and written back to the same object.
void fix_keyword_text(tag_t object) {
  if (object == NULL_TAG) return;
  TOL_FEAT_set_keyword_text(object, TOL_FEAT_fixup_keyword_text(TOL_FEAT_ask_keyword_text(object)));
}

}  // namespace

// Compares the feature's number of tolerances with the model's count for 0. A part without a
// tolerance model gives false, so its features are passed over by
// tol_feat_update_component_features.
bool tol_feat_counts_match(tag_t feature) {
  varnel::HostArray<tag_t> tolerances;
  TOL_FEAT_ask_tolerances(feature, tolerances.count_out(), tolerances.out());
  tag_t model = TOL_FEAT_ask_tolerance_model(PART_ask_part_of_object(feature));
  return model != NULL_TAG && tolerances.count() == TOL_FEAT_MODEL_ask_count(model, 0);
}

void tol_feat_update_component_features(tag_t part) {
  for_each_tolerance_feature(part, [part](tag_t feature) {
    // Both tests come before the referenced object is looked up: owner kind 4 and features whose
    // counts differ from the model are left alone.
    if (TOL_FEAT_ask_owner_kind(feature) == 4 || !tol_feat_counts_match(feature)) return;
    tag_t object = TOL_FEAT_ask_referenced_object(feature);
    tag_t other = object == NULL_TAG ? NULL_TAG : PART_ask_part_of_object(object);
    // Only a reference into a different part counts, and that part must not be partially loaded. A
    // feature without a referenced object has `other` null and is skipped.
    if (other != NULL_TAG && other != part && !PART_partially_loaded(other)) UPDATE_log_object_to_update(feature);
  });
}

void tol_feat_convert_planar_xsects(tag_t part) {
  if (tol_feat_saved_after_18_0_5_0(part, false)) return;
  for_each_tolerance_feature(part, [](tag_t feature) {
    if (TOL_FEAT_ask_geom_def_type(feature) != 2) return;
    tag_t cross_section = TOL_FEAT_ask_geometric_definition(feature);
    // The curve map is made before the owning feature is looked up, so it is set even when the
    // cross section turns out to have no feature to flag.
    TOL_FEAT__create_and_set_curve_map(cross_section, feature);
    tag_t flagged = TOL_FEAT_ask_feature_of_object(cross_section);
    if (flagged == NULL_TAG) return;
    // Flag 12 is brought in line with the planar test in both directions, so a flag left from
    // earlier is cleared when the feature is not planar. The flag sits on the feature of the cross
    // section, not on the feature that is walked.
    if (TOL_FEAT_is_planar(feature)) {
      TOL_FEAT_set_status_flag(flagged, 12);
    } else {
      TOL_FEAT_clear_status_flag(flagged, 12);
    }
    UPDATE_log_object_to_update(flagged);
  });
}

void tol_feat_name_subtolerances(tag_t part, int version) {
  try {
    // These two calls work on the whole part and run before the walk over the features. Only they
    // are covered by the stamping catch here; the walk stands outside it.
    TOL_FEAT__create_subtol_name(part, 1);
    TOL_FEAT__create_subtol_name(part, 0);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  for_each_feature_but_model(part, [part, version](tag_t feature) {
    const int units = TOL_ask_part_units(part);
    // The size parameters and the instances are given the same part units. Tolerance names are
    // assigned last, after the design's rules have been converted.
    if (tag_t parms = TOL_FEAT_ask_size_parms(feature); parms != NULL_TAG)
      TOL_FEAT_size_parms_set_units(parms, units, version);
    tol_feat_convert_feature_instances(feature, units);
    TOL_FEAT__assign_face_names_for_feature(feature);
    if (tag_t design = TOL_FEAT_ask_design(feature); design != NULL_TAG) tol_feat_convert_design_rules(design);
    TOL_FEAT__assign_tol_names_for_feature(feature);
  });
}

// Validates the feature against its spec and turns the result code into flags or an edit, then
// breaks circular references. The spec is optional: without one, or with no face references, only
// the circularity step runs.
void tol_feat_validate_feature_spec(tag_t feature) {
  TOL_FEAT_feature_spec_s* spec = nullptr;
  TOL_FEAT_ask_feature_spec(feature, &spec);
  try {
    if (spec != nullptr && spec->face_ref_count > 0) {
      spec->output_count = 0;
      void* key = nullptr;
      varnel::HostArray<tag_t> set;
      int result = 0;
      try {
        result = TOL_FEAT__validate_feat_spec(spec, feature, &key, set.count_out(), set.out());
      } catch (...) {
        // Until the call has returned, nothing owns the key block, so a failure must free it by
        // hand. After success key_block takes it over.
        if (key != nullptr) varnel::clean_up("SM_free", [key] { SM_free(key); });
        throw;
      }
      varnel::HostArray<char> key_block(static_cast<char*>(key));
      const std::vector<tag_t> members = taken(set);
      // Results 6 and 4 leave the feature unedited. 6 sets flag 50; 4 sets flag 51 only when the
      // feature is not itself in the returned set. Other results write the spec back through the
      // edit, and 5 also sets flag 70.
      if (result == 6) {
        TOL_FEAT_set_status_flag(feature, 50);
      } else if (result == 4) {
        bool in_set = false;
        for (tag_t t : members) in_set = in_set || t == feature;
        if (!in_set) TOL_FEAT_set_status_flag(feature, 51);
      } else {
        TOL_FEAT__edit_feature(feature, spec);
        if (result == 5) TOL_FEAT_set_status_flag(feature, 70);
      }
    }
    // Runs after the edit above, so the references are judged as they stand once the spec has been
    // written back.
    if (TOL_FEAT_has_circularity(feature)) {
      TOL_FEAT_set_status_flag(feature, 69);
      TOL_FEAT_break_circular_references(feature);
    }
  } catch (...) {
    if (spec != nullptr) varnel::clean_up("TOL_FEAT_free_output_data", [spec] { TOL_FEAT_free_output_data(spec); });
    throw;
  }
  if (spec != nullptr) TOL_FEAT_free_output_data(spec);
}

// Flags 60 and 61 are decided independently, so one feature can get both. A feature without a size
// gets neither.
void tol_feat_flag_oppel_features(tag_t feature) {
  if (!TOL_FEAT_has_size(feature)) return;
  if (TOL_FEAT_size_has_problem(feature)) TOL_FEAT_set_status_flag(feature, 60);
  if (!TOL_FEAT_is_oppel_feature(feature) && has_opposed_parameter(feature)) TOL_FEAT_set_status_flag(feature, 61);
}

void tol_feat_revalidate_features(tag_t part, int version) {
  // First pass: units, rules, instances and spec of the features. The flags of the second pass
  // depend on sizes and opposed parameters, so they are set only when this walk has finished.
  for_each_feature_but_model(part, [version](tag_t feature) {
    log_when_newly_modified(feature, [feature, version] {
      // The units are the constant 2 here, unlike tol_feat_name_subtolerances, which passes the
      // units asked of the part.
      if (tag_t parms = TOL_FEAT_ask_size_parms(feature); parms != NULL_TAG)
        TOL_FEAT_size_parms_set_units(parms, 2, version);
      TOL_FEAT_validate_using_rules(feature, true, true, false);
      TOL_FEAT__for_all_instances(feature, flag_instance_21, nullptr);
      tol_feat_validate_feature_spec(feature);
    });
  });
  // The modified state is sampled anew for this pass, so a feature still modified from the first
  // one is not logged a second time.
  for_each_feature_but_model(part, [](tag_t feature) {
    log_when_newly_modified(feature, [feature] { tol_feat_flag_oppel_features(feature); });
  });
}

void tol_feat_fixup_keyword_texts(tag_t part, int version) {
  // Both conditions must hold for any work to be done: version 37 or higher, and a part not saved
  // after 18.0.5.0. Version 36 returns at once.
  if (version < 37 || tol_feat_saved_after_18_0_5_0(part, false)) return;
  for_each_entity(part, 251, [](tag_t feature) {
    if (!tol_feat_is_a(feature, TOL_FEAT_featureClassId)) return;
    // Design names are fixed only for features with an opposed parameter; the keyword texts below
    // are fixed for the others as well.
    if (has_opposed_parameter(feature)) {
      if (tag_t design = TOL_FEAT_ask_design(feature); design != NULL_TAG) tol_feat_fix_design_names(design);
    }
    fix_keyword_text(TOL_FEAT_ask_tol_of_size(feature));
    varnel::HostArray<tag_t> tolerances;
    TOL_FEAT_ask_tolerances(feature, tolerances.count_out(), tolerances.out());
    for (tag_t t : taken(tolerances))
      if (tol_feat_is_a(t, TOL_FEAT_toleranceClassId)) fix_keyword_text(t);
    varnel::HostArray<tag_t> fcfs;
    TOL_FEAT_ask_fcfs(feature, fcfs.count_out(), fcfs.out());
    for (tag_t f : taken(fcfs))
      if (tol_feat_is_a(f, FCFClassId)) fix_keyword_text(f);
    varnel::HostArray<tag_t> instances;
    TOL_FEAT_ask_instances(feature, instances.count_out(), instances.out());
    // Instances are logged whether or not a text changed, because the fixup does not report a
    // difference.
    for (tag_t i : taken(instances)) UPDATE_log_object_to_update(i);
  });
}

// --- Feature details ----------------------------------------------------------------------

void tol_feat_convert_fc_length(tag_t feature) {
  int ident = 0;
  if (!TOL_FEAT_should_convert_fc_length_param(feature, &ident)) return;
  double length = 0.0;
  // A missing attribute counts as length 0.0, and that 0.0 is still stored in the design under
  // `ident`.
  const bool present = TOL_FEAT_ask_size_usr_attr(feature, &length);
  if (!present) length = 0.0;
  if (tag_t design = TOL_FEAT_ask_design(feature); design != NULL_TAG) tol_feat_add_cache_length(design, ident, length);
  // The attribute goes only after the length has been handed to the design; if that step throws,
  // the value is still on the feature.
  if (present) TOL_FEAT_delete_size_usr_attr(feature);
}

namespace {

// Retypes the model features behind one body. Null tags are accepted because the callers pass
// array entries unchecked.
void retype_body(tag_t body) {
  if (body == NULL_TAG) return;
  varnel::HostArray<tag_t> frecs;
  BREF_ask_frecs_of_bref(BREF_ask_bref_of_eidbody(body), frecs.count_out(), frecs.out());
  TOL_FEAT_retype_model_features(frecs.count(), frecs.get());
}

}  // namespace

void tol_feat_retype_datum_features(tag_t feature) {
  const int kind = TOL_FEAT_ask_datum_kind(feature);
  if (kind >= 5 && kind <= 8) {
    TOL_FEAT_datum_type_s* data = nullptr;
    TOL_FEAT_ask_datum_type(feature, &data);
    if (data != nullptr) {
      try {
        // At most two bodies are read: a count of 3 gives 2, a count of 1 stays 1.
        const int bodies = data->count < 2 ? data->count : 2;
        for (int i = 0; i < bodies; ++i) retype_body(data->bodies[i]);
      } catch (...) {
        varnel::clean_up("TOL_FEAT_free_datum_type_data", [data] { TOL_FEAT_free_datum_type_data(data); });
        throw;
      }
      TOL_FEAT_free_datum_type_data(data);
    }
  }
  // The geometric definition is handled for features of any datum kind, independently of the block
  // above. Only type 3 has its bodies retyped, but the definition is freed for the other types
  // too.
  TOL_FEAT_geom_def_s* definition = nullptr;
  TOL_FEAT_ask_geom_def(feature, &definition);
  if (definition == nullptr) return;
  try {
    if (definition->type == 3)
      for (tag_t body : definition->bodies) retype_body(body);
  } catch (...) {
    varnel::clean_up("TOL_FEAT_free_geom_def", [definition] { TOL_FEAT_free_geom_def(definition); });
    throw;
  }
  TOL_FEAT_free_geom_def(definition);
}

void tol_feat_set_fcf_units(tag_t part, tag_t feature) {
  varnel::HostArray<tag_t> fcfs;
  TOL_FEAT_ask_fcfs(feature, fcfs.count_out(), fcfs.out());
  for (tag_t fcf : taken(fcfs)) {
    // A unit of 1 or 2 is kept. Anything else is derived from the part: part units 0 give 2, other
    // part units give 1. A frame with unit 0 in a part with units 0 thus gets 2.
    const int unit = FCF_ask_unit(fcf);
    if (unit != 1 && unit != 2) FCF_set_unit(fcf, PART_ask_units(part) == 0 ? 2 : 1);
  }
}

void tol_feat_fix_assy_rule_data(tag_t feature) {
  if (!TOL_FEAT_is_assembly_feature(feature)) return;
  tag_t design = TOL_FEAT_ask_design(feature);
  if (design == NULL_TAG) return;
  // For feature type 25 the face map is taken from the parent feature of the thread, while the
  // rules that may be fixed remain those of the feature's own design.
  tag_t source = TOL_FEAT_ask_feature_type(feature) == 25 ? TOL_FEAT_thd_ask_parent_feat_of_thread(feature) : feature;
  tag_t source_design = source == feature ? design : TOL_FEAT_ask_design(source);
  tag_t face_map = source_design == NULL_TAG ? NULL_TAG : FEAT_design_ask_face_map(source_design);
  // Guards the read of rule 0 below. That first rule stands for the design: the fixup runs only
  // when its face map differs from the source's.
  if (FEAT_design_ask_num_rules(design) < 1) return;
  if (face_map != FEAT_feature_rule_ask_face_map(FEAT_design_ask_nth_rule(design, 0)))
    FEAT_design_fixup_assy_rule_data(design, face_map, 0, false);
}

void tol_feat_convert_feature_details(tag_t part) {
  for_each_tolerance_feature(part, [part](tag_t feature) {
    tol_feat_convert_size_tolerance(feature);
    if (tag_t design = TOL_FEAT_ask_design(feature); design != NULL_TAG) tol_feat_fix_face_map(design);
    tol_feat_convert_fc_length(feature);
    tol_feat_retype_datum_features(feature);
    tol_feat_set_fcf_units(part, feature);
    tol_feat_condemn_instance_children(feature);
    tol_feat_fix_assy_rule_data(feature);
  });
  // Done once for the part, after the loop has gone through the features.
  tol_feat_convert_datum_update_options(part);
  try {
    TOL_FEAT_SPLINE_GEAR_add_rules(part);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// --- A global terminator of another part ---------------------------------------------------

namespace {

// One place that refers to the old terminator: the referring object and the attribute that holds
// the reference.
struct Referrer {
  Orv::OM::Object* object;
  Orv::OM::AttributeId att;
};

bool gather_referrer(Orv::OM::Object* referrer, const Orv::OM::AttributeId& att, void* data) {
  auto* list = static_cast<std::vector<Referrer>*>(data);
  // Grows the list by ten entries at a time: when 10 are full, room for 20 is reserved.
  if (list->size() == list->capacity()) list->reserve(list->size() + 10);
  list->push_back({referrer, att});
  return true;
}

// The first element of a tag array equal to `old` (-1 when none).
int first_tag_index(Orv::OM::Object* object, const Orv::OM::AttributeId& att, tag_t old) {
  const int count = OM_ask_array_length(object, att);
  if (count <= 0) return -1;
  std::vector<tag_t> tags(static_cast<std::size_t>(count));
  OM_ask_tags(object, att, 0, count, tags.data());
  for (int i = 0; i < count; ++i)
    if (tags[static_cast<std::size_t>(i)] == old) return i;
  return -1;
}

}  // namespace

// Gives the part a circle terminator of its own when the global one belongs to another part. A
// part with no terminator, or with one it already owns, is left as it is.
void tol_feat_replace_foreign_terminator(tag_t part) {
  try {
    tag_t terminator = TOL_FEAT_ask_global_terminator(part);
    if (terminator == NULL_TAG || PART_ask_part_of_object(terminator) == part) return;
    Orv::OM::Object* old = TAG_ask_pointer_of_tag(terminator);
    std::vector<Referrer> referrers;
    referrers.reserve(10);
    // References are collected first and changed afterwards, so no attribute is rewritten while
    // the host is still walking them. The new circle is created after the walk and cannot appear
    // in the list.
    if (old != nullptr) OM_for_all_referencing_objects(old, gather_referrer, &referrers);
    tag_t circle = TOL_FEAT_create_circle_terminator(part);
    if (tag_t model = TOL_FEAT_ask_tolerance_model(part); model != NULL_TAG)
      if (Orv::OM::Object* m = TAG_ask_pointer_of_tag(model))
        OM_set_tag(m, TOL_FEAT_specification::circle_terminatorAttId, circle);
    // Attributes of type 9 are written as tags and get the new circle; those of type 4 are written
    // as pointers and are set to null instead. In an array one element is replaced per record: the
    // search starts afresh each time, so a second record for the same array finds the next
    // remaining match.
    for (const Referrer& r : referrers) {
      const int type = OM_ask_attribute_type(r.att);
      const bool array = OM_ask_attribute_dimensions(r.object, r.att) == 1;
      if (type == 9) {
        if (!array) {
          OM_set_tag(r.object, r.att, circle);
        } else if (int i = first_tag_index(r.object, r.att, terminator); i >= 0) {
          OM_set_tag_elem(r.object, r.att, i, circle);
        }
      } else if (type == 4) {
        if (!array) {
          OM_set_pointer(r.object, r.att, nullptr);
        } else if (int i = first_tag_index(r.object, r.att, terminator); i >= 0) {
          OM_set_pointer_elem(r.object, r.att, nullptr, 1, &i);
        }
      }
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// --- The interrupted keyword and pattern tolerance types ----------------------------------

bool tol_feat_feature_has_design(tag_t feature) {
  // A feature with a geometric definition is judged by the feature that owns that definition,
  // which may be null and then gives false. A design of kind 2 does not count as a design here.
  tag_t owner = feature;
  if (tag_t definition = TOL_FEAT_ask_geometric_definition(feature); definition != NULL_TAG)
    owner = TOL_FEAT_ask_feature_of_object(definition);
  if (owner == NULL_TAG) return false;
  const tag_t design = TOL_FEAT_ask_design(owner);
  return design != NULL_TAG && FEAT_design_ask_kind(design) != 2;
}

void tol_feat_mark_interrupted(tag_t tag) {
  if (!TOL_FEAT_is_tolerance_feature(tag)) return;
  // Keywords are refreshed for every tolerance feature that gets here, before the tests that may
  // end the routine without adding status 20.
  TOL_FEAT_refresh_keywords(tag);
  if (TOL_FEAT_has_update_status(tag, 20) || !tol_feat_feature_has_design(tag)) return;
  TOL_FEAT_add_update_status(tag, 20);
}

namespace {

// Keyword 20 of the new table added to the model's table.
void add_interrupted_keyword(tag_t table, tag_t fresh) {
  TEXT_t name = nullptr, text = nullptr, text2 = nullptr;
  // Captures by reference, so it frees whatever texts have been filled in by the time it runs, on
  // success or after an exception.
  auto free_texts = [&] {
    TEXT_free(name);
    TEXT_free(text);
    TEXT_free(text2);
  };
  try {
    TOL_FEAT_KEYWORD_TABLE_ask_keyword(fresh, TOL_FEAT_INTERRUPTED, &name, &text, &text2);
    // The keyword must keep its number in the model's table; this is asserted only when the
    // checking level is above 0.
    const int id = TOL_FEAT_KEYWORD_TABLE_add_keyword(table, name, text, text2, TOL_FEAT__ask_keyword_id);
    if (MACH__checking_level > 0 && id != TOL_FEAT_INTERRUPTED)
      ERROR_assertion_failed(kSourceFile, __LINE__, "id == TOL_FEAT_INTERRUPTED");
  } catch (...) {
    varnel::clean_up("TEXT_free", free_texts);
    throw;
  }
  free_texts();
}

}  // namespace

void tol_feat_add_interrupted_keyword(tag_t part) {
  // Declared outside the try block so that the catch block can still log the temporary table for
  // deletion.
  tag_t fresh = NULL_TAG;
  try {
    const tag_t model = TOL_FEAT_ask_tolerance_model(part);
    if (model == NULL_TAG || !TOL_FEAT_MODEL_has_keyword_table(model)) return;
    const tag_t table = TOL_FEAT_MODEL_ask_keyword_table(model);
    if (table == NULL_TAG || TOL_FEAT_KEYWORD_TABLE_has_keyword(table, TOL_FEAT_INTERRUPTED)) return;
    // The fresh table serves only as the source of the missing keyword. Features are marked only
    // after the model's table has received it.
    if (TOL_FEAT__create_keyword_table(model, &fresh) == 0 && fresh != NULL_TAG &&
        TOL_FEAT_KEYWORD_TABLE_has_keyword(fresh, TOL_FEAT_INTERRUPTED)) {
      add_interrupted_keyword(table, fresh);
      for_each_entity(part, 251, tol_feat_mark_interrupted);
    }
  } catch (...) {
    // The temporary table goes also when the conversion stops.
    if (fresh != NULL_TAG) varnel::clean_up("UPDATE_log_object_to_delete", [fresh] { UPDATE_log_object_to_delete(fresh); });
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  if (fresh != NULL_TAG) UPDATE_log_object_to_delete(fresh);
}

void tol_feat_fix_pattern_tolerance_types(tag_t part) {
  const tag_t model = TOL_FEAT_ask_tolerance_model(part);
  if (model == NULL_TAG) return;
  const tag_t table = TOL_FEAT_MODEL_ask_rules_table(model);
  if (table == NULL_TAG) return;
  constexpr int kPatternProbe[6] = {21, 25, 5, 2, -1, 4};
  logical allowed[GDT_RULES_TYPE_COUNT];
  GDT_RULES_ask_available_tolerance_types(table, kPatternProbe, allowed);
  // If entry 24 is already available for the probe, the table needs no additions and the features
  // are not walked.
  if (allowed[24]) return;
  for_each_tolerance_feature(part, [table](tag_t feature) {
    const int pattern = TOL_FEAT_ask_pattern_kind(feature);
    if (pattern != 2 && pattern != 3) return;
    TOL_FEAT_geom_def_s* definition = nullptr;
    TOL_FEAT_ask_geom_def(feature, &definition);
    try {
      // Slot 1 is the one that changes: the rule is looked up with 24 first, then with 16. Only if
      // the 16 rule exists is it copied with 24, so a combination that has its 24 rule already is
      // not copied again.
      int values[6] = {TOL_FEAT_conv_feature_type(TOL_FEAT_ask_feature_type(feature)), 24,
                       TOL_FEAT_conv_geometric_definition(definition), TOL_FEAT_conv_pattern_type(pattern), -1, 4};
      if (!GDT_RULES_has_rule(table, values)) {
        values[1] = 16;
        if (GDT_RULES_has_rule(table, values)) GDT_RULES_copy_rule(table, values, 24);
      }
    } catch (...) {
      if (definition != nullptr)
        varnel::clean_up("TOL_FEAT_free_geom_def", [definition] { TOL_FEAT_free_geom_def(definition); });
      throw;
    }
    if (definition != nullptr) TOL_FEAT_free_geom_def(definition);
    // Logged for each feature of pattern kind 2 or 3, whether or not a rule was copied for it.
    UPDATE_log_object_to_update(feature);
  });
}
