// The display-root and display-data routines behind the exported entries and the
// ladder steps of the display conversion.
#pragma once

#include "zjhost/views.h"

// Old display data and display tolerances.
tag_t DISPLAY__find_old_root_entity();
int DISPLAY__ask_old_num_views(unsigned entity);
// At most 50 ids, only those the records hold; n receives how many.
void DISPLAY__ask_old_view_ids(unsigned entity, unsigned* ids, int* n);
DISPLAY_root* DISPLAY__ask_root_with_layout(unsigned entity);
unsigned DISPLAY__create_root();
void DISPLAY__convert_old_root_records(unsigned entity);
void DISPLAY__convert_old_current_layout(unsigned entity);
void DISPLAY__convert_old_curve_tol(unsigned entity);
void DISPLAY__convert_old_font_mode(unsigned entity);
void DISPLAY__convert_old_analysis_data(unsigned entity);
void DISPLAY_convert_data_to_v12();
void DISPLAY_reset_shaded_tols();
void DISPLAY_reset_analysis_facet_tols();
void DISPLAY_set_refl_analysis_defaults();
void DISPLAY_convert_refl_analysis_type();

// Display settings release steps.
void DISPLAY__ask_created_release_level(int* third, int* fourth);
void DISPLAY__recompute_curve_tol();
bool DISPLAY__view_curve_tol_fn(tag_t view, void* data);
void DISPLAY_convert_face_analysis_data();
void DISPLAY_convert_surface_analysis_record();
void DISPLAY__read_old_blend_colors(int* sharp, int* count);
void DISPLAY_convert_face_edge_options(int version);

// Display root rebuild and validation.
bool DISPLAY__add_cached_view_fn(tag_t view, void* data);
void DISPLAY__repair_layouts(unsigned layout);
void LAYOUT__name_unnamed_layout(unsigned layout);
void DISPLAY__delete_stray_root_records();
void DISPLAY__validate_current_layout(DISPLAY_root* root);
bool DISPLAY__check_view_fn(tag_t view, void* data);
void repair_layout_if_needed(unsigned layout);
void DISPLAY__delete_type54_entities(DISPLAY_root* root);
