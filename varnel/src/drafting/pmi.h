// Product manufacturing information conversion: routines shared with other
// drafting conversions and those the tests reach.
#pragma once
#include "zjhost/system.h"
#include "zjhost/types.h"

namespace varnel {
// The status a step answers when storage it must hand out cannot be had: the host's
// storage error.
constexpr int kOutOfMemory = SM_ERROR_NO_MEMORY;
}  // namespace varnel

// Whether `key` is among the first `count` tags.
bool pmi_tag_in_list(tag_t key, int count, const tag_t* tags);

// The PMI entities of the part (types 155 and 158) and smart-model attributes join
// its global set, made when the part has PMI and no set yet.
void pmi_add_globalset_members(tag_t part, tag_t rm_part);
// The part's tolerance model and its sets of kind 1 and 0 with their members join the
// global set.
void pmi_add_tolerance_model(tag_t part);
// Every product definition of the work part, one by one.
void pmi_convert_product_definitions();
// One smart model: one product definition per attribute (an occurrence's are made
// from its prototype's), a display annotation per instance and attribute, the
// instances and (unless reference sets still need it) the model's attribute list
// retired. Host errors come back stamped with this file, the update lock restored.
void pmi_convert_product_definition(tag_t model);
bool pmi_ask_occurrence_pds(tag_t model, tag_t* part_occurrence, tag_t* prototype, int* count, tag_t** pds);
void pmi_create_attribute_pd(tag_t model, tag_t attribute, tag_t* pd);
void pmi_create_instance_display(tag_t pd, tag_t attribute, tag_t instance, tag_t* annotation);
// Aligns the annotation under the previous one at minus the previous one's size
// value over its text value (0 when that value is 0).
void pmi_align_display(tag_t attribute, tag_t instance, tag_t annotation, tag_t previous);
void pmi_update_reading_directions();
