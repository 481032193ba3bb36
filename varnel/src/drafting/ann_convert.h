// Annotation conversion routines that other drafting converters reuse.
#pragma once
#include "zjhost/types.h"

namespace Orv::OM {
class Object;
}

// The length an aid or dimension kept in its old length record (item 1 of record 1
// of [108]); for an occurrence the prototype's value as the occurrence shows it.
// 0.0 when the entity has no such record.
double ann_ask_length_record(tag_t entity);
// Old parameter flag (versions 34, 35) and angular units (36 and below) of an
// angular dimension.
void ann_convert_angular_dimension_v16(tag_t dimension, int version);
// ID symbols to their V17 classes (versions up to 38); version 36 also keeps only
// the first line of the symbol's text.
void ann_idsym_convert_by_version(tag_t id_symbol, int version);
// The text-above-leader setting of a label as the part of that version holds it.
int ann_label_ask_text_above_leader(tag_t label, int version);
// Swaps a container's member list for a new one of `list_class`, members and
// member methods kept.
void annot_change_member_list_class(Orv::OM::Object* container, int list_class);
// Recomputes an annotation's associative origin when its cache is out of date.
void ann_refresh_origin_cache(Orv::OM::Object* annotation);
// Gives the callouts of the part the callout member-list class.
void callout_convert_member_lists(tag_t part);
// The old link records of a section line and of its segments into associativity
// records (links of section lines never break).
void ann_pc_v11_convert_section_line_links(tag_t line);
// The point (transformed by the 3x3 matrix) that an associativity of the type and
// modifier designates on the object; the result itself carries nothing.
double ann_pcon_k266a(const tag_t* object, const double matrix[9], const int* assoc_type, const int* modifier,
                      double point[3]);
// The object of the annotation's first two associations that lies nearer to the
// point (the first unless the second is nearer by more than 1e-10); null without one.
void ann_pick_nearer_assoc(const tag_t* annotation, const double point[3], tag_t* out);
// The number of FAENT records (38) of the entity; 0 for a null pointer or tag.
void ANN_count_faent_records(const tag_t* entity, int* count);
// Removes FAENT record `index` of a non-null entity when 1 <= index <= their count.
void ANN_remove_faent_record(const tag_t* entity, int index);
// Item 2 of every old arc record (0x4c0f0223) of a V9 aid or dimension := its V10 arc
// type, by the entity's type and subtype.
void ann_set_v9_arc_types(const tag_t* entity);
// The default colour-font-width of a V9 aid (none when it has them already): the
// entity's colour and width + 1, widths of its arrowhead, line and arc records.
void ann_set_v9_aid_cfw(const tag_t* entity);
