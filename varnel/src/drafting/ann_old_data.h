// Routines of the oldest drafting steps that tests and other drafting converters
// reach: reference coordinates of annotations on type-63 entities, the V10 record
// fix-ups of drafting entities, and the regeneration data of associative dimensions.
#pragma once
#include "zjhost/annotation.h"
#include "zjhost/types.h"

// One type-63 entity in mode 1 or 2 (other modes change nothing).
void ann_convert_reference_coords_of(tag_t entity, int mode);
// out = matrix x (scale x point) + origin, with the entity's scale, matrix and origin.
void ann_map_occurrence_point(tag_t entity, const double point[3], double out[3]);

// V10 record fix-ups of one entity of type 25, 26, 42, 53, 61 or 201 (others: nothing).
void ann_fixup_entity(tag_t entity, int type);
void ann_fixup_note(tag_t note);
void ann_fixup_crosshatch_like(tag_t aid, int subtype);
void ann_fixup_aid_colour(tag_t aid);
void ann_fixup_aid_cfw(tag_t aid);
void ann_fixup_dim_cfw(tag_t dimension);

// Regeneration data of one dimension (subtypes 1 to 7; the temporary data is only
// reloaded), and of an angular one without evaluating its associations.
void dim_rebuild_regen_data(ANN_TMP_data_s* temp, tag_t dimension);
void dim_rebuild_angular_regen_data(ANN_TMP_data_s* temp, tag_t dimension, int subtype);
// Signed distance of the origin of an angular dimension from its vertex arc, and of a
// linear dimension from the line through its reference points.
double dim_angular_origin_distance(int type1, int type2, const double origin[3], const DIM_ANG_line_s* line1,
                                   const DIM_ANG_line_s* line2);
double dim_linear_origin_distance(ANN_TMP_data_s* temp, tag_t dimension, const double origin[3]);
