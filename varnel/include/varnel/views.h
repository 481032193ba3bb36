// View, layout and display conversion: the steps and services that the conversion
// core calls (the version ladder, the record pass and the conversion root). Unless a
// line says otherwise a step works on the host's current work part, returns nothing
// and lets every host exception pass to its caller.
#pragma once

#include <string>

#include "varnel/export.h"

struct ES_name_set_s;
struct SH_light_t;
class UString;
namespace Orv::OM {
class TagSet;
}

// A null list of views given with a positive count (VIEW_convert_partials).
constexpr int VIEW_ERROR_NO_VIEW_LIST = 9991601;

// Cameras renamed to their canned view names; acts for revision 45 only.
void Display_Camera_ConvertCameras(int revision);
// The canned view name of a camera name QJ5 wrote (exact case), else empty.
std::string Display_Camera__map_camera_name(const std::string& name);
void DISPLAY_convert_adv_vis_update_mode();
void DISPLAY_convert_background();
void DISPLAY_validate_root();
void DISPLAY_convert_face_edge_options_v43(int version);
void DISPLAY_set_conversion_defaults();
void DSS_convert_prev106_views();
void ES_fixup_views(int version);
void f9062();
void HWLIT_convert_lights();
// Default lights, shininess and two-sided lighting of every modeling view of the root part.
void HWLIT_convert_view_lights();
void drawing_layout_convert();
// The steps of drawing_layout_convert, in the order it runs them: layouts lose the
// work views of drawings to TOP; drawings get their drawing views and member copies
// (a view's dependent geometry rotated out of its orientation, the view given the
// identity matrix entity); drawing and special member views leave the active views.
void kc6204_replace_drawing_views_in_layouts();
void kc6204();
void kc6204_transform_view_dependents(unsigned view, unsigned identity_matrix);
void kc6204_fix_active_views();
// The argument (the version) is not read.
void LAYER_fix_layers(int version);
void LAYOUT_convert_drawing_layouts(int version);
void LAYOUT_convert_layouts(int version);
// which: 1 the work part, else the root part.
void dc_util(int which);
// Drawings relinked to their "@0" views (made when missing), given valid defaults.
void dc_util_relink_drawings(unsigned part);
// The next entity of the type the drawing repair takes (cursor 0 starts; 0 at the end).
void dc_util_next_entity(unsigned part, int type, unsigned* cursor);
int dc_util_count_entities(unsigned part, int type);
// 1 and the first such entity bearing the name exactly, else 0 (an empty name: 0).
int dc_util_find_by_name(unsigned part, const std::string& name, int type, unsigned* found);
void dc_util_set_drawing_defaults(unsigned drawing);
void VIEW_remove_specialty_view_dependents();
void SHEET_METAL_convert_fp_data(unsigned part, int revision);
// Its steps, in the order it runs them (only the flat-pattern views take the
// revision: 45 and 46 also convert their visibility data).
void SHEET_METAL__convert_fp_prefs(unsigned part);
void TEMPLATE__convert_auto_populate_templates(unsigned part);
void SHEET_METAL__convert_fp_features(unsigned part);
void SHEET_METAL__convert_fp_views(unsigned part, int revision);
void CALLOUT__remember_leader_ends(unsigned part);
void VIEW_convert_envs_of_part();
struct VIEW_env_wall_rec_t;
struct VIEW_wall_tex_rec_t;
// Replaces the image file name in the buffer (at least 272 characters) by the
// environment list file to use: a list of the user environment folder, else the
// default folder's "letter.lst"; a folder the host refuses leaves it unchanged.
void VIEW_find_env_lst_file(char* name);
// Fills the six walls and their texture frames of a cube of size x; returns the
// last value computed.
double VIEW_build_env_cube_faces(VIEW_env_wall_rec_t* walls, VIEW_wall_tex_rec_t* textures, double x);
void SH_MATTEX_qj2_convert_to_same_mattex_name();
void SH_MATTEX_convert_material_flags_v40();
void SH_MATTEX_qj6_fix_multiple_mattex_assignment();
void SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting();
void VIEW_convert_views(int version);
// One view in the old record form to a view object with its view data.
void VIEW_convert_view_record(unsigned view);
void VIEW__convert_old_matrix(unsigned view);
void VIEW_convert_view_class(unsigned view);
// True when the view's name is a canned view name and this view holds it.
bool VIEW__convert_canned_name(unsigned view);
// The view type the old records of a view imply.
int VIEW__ask_old_view_type(unsigned view);
void VIEW_convert_view_fields(unsigned view);
void VIEW__convert_old_view_data(unsigned view);
// Reports (at checking level above 0) what a converted view still holds of the old form.
void VIEW_check_converted_view(unsigned view);
// The old lighting attributes of a modeling view applied (when the shininess is
// usable) and removed.
void VIEW__convert_hwlit_attributes(unsigned view);

// View names: valid for the view's kind and held by no other view of its part. With
// a name set, a view whose name needs no change and that the set does not know is
// left as it is. A view tag of 0 does nothing.
void VIEW_make_unique_view_name(unsigned view, ES_name_set_s* set);
// Trailing blanks cut ("bad_view_name" when nothing is left); true when changed.
bool VIEW__trim_view_name(std::string& name);
// Characters the host's name check rejects replaced by '_'; true when replaced.
bool VIEW__replace_invalid_name_chars(std::string& name);

// Model views that a drawing refers to: the work view of a drawing becomes a drawing
// view, a member an imported view; either leaves every ordinary layout of the part,
// where the canned TOP view takes its place and bounds.
void change_model_view_to_drawing(unsigned part, unsigned drawing, unsigned view);
void change_model_view_to_imported(unsigned part, unsigned drawing, unsigned view);
void ES__replace_view_in_layouts(unsigned part, unsigned view);
void ES__replace_view_in_layout(unsigned layout, unsigned view);
void VIEW_fix_solid_display_record_v20(unsigned view);
void VIEW_fix_solid_display_records_v20();
void VIEW_fix_solid_display_flags_v27(unsigned view);
void VIEW_fix_all_solid_display_flags_v27();
void VIEW_convert_solid_display_records(bool oldest);
void VIEW_convert_solid_display_record(unsigned view, bool oldest);
// One view's solid-display record created, converted from the older record or
// left; the drawing view set (every member view of the part's drawings) may be null.
void VIEW__convert_solid_display(unsigned view, bool draft, Orv::OM::TagSet* drawing_views);
// The drawing view set of a part (deleted by the caller with OM_delete_object).
Orv::OM::TagSet* VIEW__collect_drawing_views(unsigned part);
// While one lives, the views converted one by one (VIEW_convert_solid_display_record)
// share one drawing view set of the work part, taken when first needed: converting a
// view's solid display changes no drawing's member views, so the set a run over all
// views of a part needs is taken once rather than once per view.
class VIEW_solid_display_run {
 public:
  VIEW_solid_display_run();
  ~VIEW_solid_display_run();
  VIEW_solid_display_run(const VIEW_solid_display_run&) = delete;
  VIEW_solid_display_run& operator=(const VIEW_solid_display_run&) = delete;
};
// The five ints of the view's older solid-display record (zeros past its end).
void es_ask_view_display_int(unsigned* view, int* out);

// Light sources of the root part by name: the first one bearing the name, read into
// `light`; 0 (light untouched) when there is none. The character form stores the tag
// and answers 1 when found, else 0.
VARNEL_EXPORT unsigned HWLIT_conv_find_light_by_name(const UString& name, SH_light_t* light);
VARNEL_EXPORT int HWLIT_conv_find_light_by_name(char* name, unsigned* tag, SH_light_t* light);
// A light description filled with the defaults of a light of that name and type
// (1 distant, 0 ambient).
VARNEL_EXPORT void HWLIT_conv_light_initialize(SH_light_t* light, const UString& name, int type);
VARNEL_EXPORT void HWLIT_conv_light_initialize(SH_light_t* light, char* name, int type);

extern "C" {
// True while DSS_convert_prev106_views runs (ConversionRoot::IsDoingDssPrev106Conversion).
VARNEL_EXPORT bool DSS_is_doing_prev106_conversion();
// Converts the views of the list not yet converted, last first (ConversionRoot::ConvertViewPartials).
VARNEL_EXPORT void VIEW_convert_partials(unsigned* views, int count);
VARNEL_EXPORT void TABNOT_convert_to_qj3();
// Active views of the current layout built after load (from its cache, else from
// the old view list of the display root).
VARNEL_EXPORT void DISPLAY_build_root();
// Old display data brought into the display root by the host's revins.
VARNEL_EXPORT void sys39();
// Curve and shading tolerances recomputed for parts of early releases.
VARNEL_EXPORT void DISPLAY_reset_shaded_tol();
// The old lightweight shading environment of a modeling view turned into an
// environment cube.
VARNEL_EXPORT void VIEW_convert_env(unsigned view);
}
namespace Orv::OM {
class Object;
}
// One tabular note: its two border space factors from the old one (above 1e-10), then
// its section positions.
void TABNOT__convert_border_space_factor(Orv::OM::Object* note);
// Sections after the first that lie within the length tolerance of the position the
// note computes take the position it proposes and are logged for update.
void TABNOT__recheck_section_positions(Orv::OM::Object* note);
