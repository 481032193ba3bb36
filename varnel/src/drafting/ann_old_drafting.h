// Drafting aids (type 25) and dimensions (type 26) of parts older than V13 brought to
// the V9 record layout release by release, and the text links of the first V10
// dimensions. Entities and types are passed by pointer, as the release steps of the
// version ladder hand them on.
#pragma once
#include "zjhost/types.h"

// Pre-V8: a dimension's old parameter records into the converted dimension record;
// an aid or dimension with an arrow record gets its arrow length record.
void ann_convert_pre_v8_entity(const tag_t* entity, const int* type);
// Pre-V10: the parameter records of aids of subtypes 2 to 5 and of dimensions into
// their wider layouts; the misc record into the flags record.
void ann_convert_pre_v10_entity(const tag_t* entity, const int* type);
// V10: arrow and text-size values in the parameter records, dual units of dimensions,
// text links and arrowhead records.
void ann_set_v10_entity_defaults(const tag_t* entity, const int* type);
// Pre-V13: point records, the curve flag of draft points and the label bits of aids
// of subtype 2.
void ann_convert_pre_v13_entity(const tag_t* entity, const int* type);

// Real item 19 of every text link of a first-V10 dimension set to that of its first
// text of kind 1.
void ann_unify_dimension_text_angle(const tag_t* dimension);
