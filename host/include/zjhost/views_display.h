// The display of views: translucency and hatching of the V9 face conversion, the
// layout conversion with its caches, the pre-V10.6 view transforms, and the display
// root with its settings, the drawing views of pre-V10 drawings and the view
// specialties. Part of zjhost/views.h, which includes it; include that header
// rather than this one.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

struct DSS_perspective_t;  // zjhost/views.h
class DRAWINGS_root;       // zjhost/views.h

// ---------------------------------------------------------------------------
// Translucency, display data and hatching of the V9 face conversion
// ---------------------------------------------------------------------------
// Whether the display root is null (false unless a test sets it), and the current
// translucency that new bodies take over (0 at start).
ZJHOST_API logical DISPLAY_is_root_null();
ZJHOST_API int DISPLAY_ask_translucency();
ZJHOST_API void DISPLAY_set_translucency(int translucency);
// The translucency of an old face (0 unless a test sets it).
ZJHOST_API int es1611(const tag_t* face);
// Writes an object's display data (as RM_set_display_data).
ZJHOST_API void ES_set_object_display_data(tag_t object, const RM_display_data_t* data);
// Removes the hatching of a face (recorded).
ZJHOST_API void ES_remove_hatching(tag_t face);
namespace zjhost::views {
ZJHOST_API void set_display_root_null(bool on);
ZJHOST_API void set_face_translucency(tag_t face, int translucency);
}  // namespace zjhost::views
// A model point seen in a view: the view's matrix (rows its axes) applied to it.
ZJHOST_API void MAP_model_point_to_drawing_view(tag_t view, const double model[3], double drawing[3]);

// ---------------------------------------------------------------------------
// Layout conversion: old layouts, layout caches, the display root, layers
// ---------------------------------------------------------------------------
// The display root entity of the work part (0 when none; zjhost::views::set_display_root).
ZJHOST_API tag_t DISPLAY_ask_root_tag();
// True when the entity has a user name.
ZJHOST_API logical ES_is_entity_named(tag_t entity);
// The layout's object brought to the layout class (recorded).
ZJHOST_API void LAYOUT_repair_class(tag_t layout);
// Appends a view at the bounds, as LAYOUT_add_view_to_layout.
ZJHOST_API void LAYOUT__add_view_to_layout(tag_t layout, tag_t view, const double bounds[4]);
ZJHOST_API void LAYOUT_set_current_work_view(tag_t layout, tag_t view);

namespace Orv {
// The per-view cache of a cached layout. Members in the host's declaration order;
// the perspective setting, the layer mask (int array) and the old perspective
// vector (optional, three reals) are attribute cells.
class ZJHOST_API LAYOUT_view_cache : public OM::TaggedObject {
 public:
  ~LAYOUT_view_cache() override;
  double scale = 0.0;
  double xy_clip[4] = {};
  double center[3] = {};
  double front_clip = 0.0;
  double back_clip = 0.0;
  double clip_flags = 0.0;
  double bounds[4] = {};
  double box_min[6] = {};
  double box_max[6] = {};
  double origin[3] = {};
  double matrix[9] = {};
  int q = 0;
  int p = 0;
  static OM::AttributeId perspective_settingAttId;  // pointer
  static OM::AttributeId layer_maskAttId;           // int array
  static OM::AttributeId perspectiveAttId;          // optional, three reals
};
// A layout's cache: the tags of its view caches keyed by view tag (a deleted view cache
// names nothing).
class ZJHOST_API LAYOUT_cache : public OM::TaggedObject {
 public:
  ~LAYOUT_cache() override;
  std::map<tag_t, tag_t> views;
};
// A relative perspective setting of a view cache, set through its own setters.
class ZJHOST_API VIEW_perspective_relative : public OM::TaggedObject {
 public:
  ~VIEW_perspective_relative() override;
  void SetOn(bool on);
  void SetFactor(double factor);
  void SetVector(const double vector[3]);
  bool on = false;
  double factor = 0.0;
  double vector[3] = {};
  std::vector<std::string> calls;  // the setters in the order called
};
}  // namespace Orv
// Makes the layout cached with an empty cache (the cache object, also kept).
ZJHOST_API Orv::LAYOUT_cache* LAYOUT_create_cache(tag_t layout);
// The layout's cache, null when it has none.
ZJHOST_API Orv::LAYOUT_cache* LAYOUT_ask_cache(tag_t layout);
// A new view cache of the view in the layout's cache (LAYOUT_is_view_cached true).
ZJHOST_API Orv::LAYOUT_view_cache* LAYOUT__create_view_cache(tag_t layout, tag_t view);
// The view cache of the key in a layout's cache, null when none.
ZJHOST_API Orv::OM::Object* OM_lookup_in_set(Orv::LAYOUT_cache* cache, tag_t key);
// The cached views of a layout (SM_alloc array, null when none).
ZJHOST_API void LAYOUT_ask_num_cached_views(tag_t layout, int* count, tag_t** views);
// The perspective of a view as a layout shows it (kept per layout and view).
ZJHOST_API void LAYOUT_ask_view_perspective(tag_t layout, tag_t view, DSS_perspective_t* perspective);
ZJHOST_API void LAYOUT_set_view_perspective(tag_t layout, tag_t view, const DSS_perspective_t* perspective);
ZJHOST_API Orv::OM::Object* VIEW_perspective_relativeFactory();
// The smallest display sequence 1..50 no active view holds (0 when all are taken).
ZJHOST_API int DSS_LYT_find_available_vseq();
// The display's open state (0 at start).
ZJHOST_API int DSS_ask_open_state();
ZJHOST_API void DSS_set_open_state(int state);
// Recorded calls.
ZJHOST_API void VLL_update_all();
ZJHOST_API void DSS_LYT_load_layout(tag_t layout, int sequence, logical regenerate, logical fit);
ZJHOST_API void DSS_VIEW_delete(tag_t view);
// The global work layer (as dsp451 gives it).
ZJHOST_API int LAYER_ask_global_work();
// Block "laycom": SELLAY words 0..16, VISLAY words 17..33 (ints). Block "canlay":
// the canned-layout bounds, four reals from byte 0.
constexpr int LAYCOM_MASK_WORDS = 17, LAYCOM_SELLAY = 0, LAYCOM_VISLAY = 68, LAYCOM_BYTES = 136;
constexpr int CANLAY_BOUNDS = 0, CANLAY_BYTES = 64;
namespace zjhost::views {
ZJHOST_API void set_display_root(tag_t root);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Pre-V10.6 view transforms: the display root's HRT conversion data, the HRT
// store of the 50 view sequences, the display device and old display routines
// ---------------------------------------------------------------------------
constexpr int DSS_VIEW_SEQUENCES = 50;
// Whether the display root holds HRT conversion data (the argument is not read).
ZJHOST_API logical DISPLAY_has_conversion_hrt_data(void* root);
// The conversion data, 50 entries each in sequence order: identity flags,
// modification statuses, rotations (9 reals each), translations (3), scales.
ZJHOST_API void DISPLAY_ask_conversion_hidflg(logical flags[DSS_VIEW_SEQUENCES]);
ZJHOST_API void DISPLAY_ask_conversion_hmodif(logical statuses[DSS_VIEW_SEQUENCES]);
ZJHOST_API void DISPLAY_ask_conversion_hrotat(double rotations[DSS_VIEW_SEQUENCES * 9]);
ZJHOST_API void DISPLAY_ask_conversion_htrans(double translations[DSS_VIEW_SEQUENCES * 3]);
ZJHOST_API void DISPLAY_ask_conversion_hscale(double scales[DSS_VIEW_SEQUENCES]);
ZJHOST_API void DISPLAY_delete_HRT_conversion_data();
// The display device: whether it is of the CGPV2 kind (true unless a test says
// otherwise) and its logical capabilities (each on until switched off).
ZJHOST_API logical DSS_DVC_is_cgpv2();
ZJHOST_API void DSS_DVC_set_logical_cap(int capability, logical on);
ZJHOST_API logical DSS_DVC_ask_logical_cap(int capability);
// The HRT store, per sequence 1..50 (another sequence is a misuse). A sequence
// starts initialised: identity rotation, zero translation, scale 1, flags false;
// HRT_initialize_view brings it back to that transform (its flags stay).
ZJHOST_API void HRT_set_id_flag(int sequence, logical on);
ZJHOST_API void HRT_set_mod_status(int sequence, logical on);
ZJHOST_API void HRT_set_rotation(int sequence, const double rotation[9]);
ZJHOST_API void HRT_set_translation(int sequence, const double translation[3]);
ZJHOST_API void HRT_set_scale(int sequence, double scale);
ZJHOST_API logical HRT_ask_id_flag(int sequence);
ZJHOST_API logical HRT_ask_mod_status(int sequence);
ZJHOST_API double HRT_ask_scale(int sequence);
ZJHOST_API void HRT_ask_translation(int sequence, double translation[3]);
ZJHOST_API void HRT_ask_rotation(int sequence, double rotation[9]);
ZJHOST_API void HRT_initialize_view(int sequence);
// The view active at a display sequence (0 when none; zjhost::views::display()).
ZJHOST_API tag_t DISPLAY_ask_tag_of_active_vseq(int sequence);
// Whether the sequence shows an active member view (the sequences a test set).
ZJHOST_API int DSS_BNDS_is_act_member_view(int sequence);
// The sequences a list selector gives (the list a test set; SM_alloc, null when empty).
ZJHOST_API void DSS_VIEW_ask_list_of_any_vsn(int selector, int* count, int** sequences);
// Old display routines: dsp801 the work view sequence (queued answers "dsp801", else
// 0), dsp429 a sequence's status (queued answers "dsp429", else 0); the others recorded.
ZJHOST_API void dsp801(int* sequence);
ZJHOST_API void dsp429(const int* sequence, int* status);
ZJHOST_API void gt081(const int* sequence);
ZJHOST_API void gt088();
ZJHOST_API void gt092();
ZJHOST_API void DISPLAY_set_view_expstat_uxpmod(logical on);
ZJHOST_API void DSS_LYT_recalc_all_amvs(tag_t drawing);
namespace zjhost::views {
struct ZJHOST_API HrtConversionData {
  bool present = false;
  bool id_flag[DSS_VIEW_SEQUENCES] = {};
  bool mod_status[DSS_VIEW_SEQUENCES] = {};
  double rotation[DSS_VIEW_SEQUENCES][9] = {};
  double translation[DSS_VIEW_SEQUENCES][3] = {};
  double scale[DSS_VIEW_SEQUENCES] = {};
};
ZJHOST_API HrtConversionData& hrt_conversion_data();
ZJHOST_API void set_cgpv2(bool on);
ZJHOST_API void set_active_member_sequences(std::vector<int> sequences);
ZJHOST_API void set_vsn_list(std::vector<int> sequences);
// Called at the start of each HRT_set_id_flag (a probe of what holds during the step).
ZJHOST_API void set_hrt_probe(void (*probe)());
}  // namespace zjhost::views
// --- Annotation transfer into drawing views ---------------------------------------
// Maps a model point into the drawing's space through the view (recorded; the point
// comes back as it is unless a test queues three reals under "map525").
ZJHOST_API void map525(const double* point, const tag_t* drawing, const tag_t* view, double* out);
// The product of two 3x3 matrices given by rows: out = a b (out may alias neither).
ZJHOST_API void MTX3_multiply(const double a[9], const double b[9], double out[9]);

// ---------------------------------------------------------------------------
// Display root and display settings: the DISPLAY_root object of a 53/21 entity,
// its settings, tolerances, face analysis, surface-analysis record, face-edge
// options, conversion data and the block mvcom
// ---------------------------------------------------------------------------
// A display root is the object of an entity of type 53, subtype 21 whose class is
// DISPLAY_root; the host's own type is the entity's object.
using DISPLAY_root = Orv::OM::Object;
extern ZJHOST_API Orv::OM::ClassId DISPLAY_rootClassId;
// Optional attributes of the display root: the old face-edge options and the
// hidden colour (-1 unset; a root made by DISPLAY_create_root_object has -1).
struct ZJHOST_API DISPLAY_root_atts {
  static Orv::OM::AttributeId show_face_edgesAttId;     // logical
  static Orv::OM::AttributeId hidden_face_edgesAttId;   // int
  static Orv::OM::AttributeId face_edges_colorAttId;    // int
  static Orv::OM::AttributeId face_edges_displayAttId;  // logical
  static Orv::OM::AttributeId hidden_colorAttId;        // int
};

// The host's surface-analysis record. Slots in the order of the analysis types
// 1, 3, 2, 4, 5, 8, 9, 6, 7; a slot's extra values are three (type 6) or six (type 7).
struct SRFANL_slot_s {
  int mode;
  double r1, r2, g1, g2;
  double extra[6];
  int blend_sharp_color;
  int num_colors;
};
struct SRFANL_data_s {
  int m0;
  double e[6];
  double f[3];
  double g1, g2;
  double r1, r2;
  int t, u;
  int k[3];
  int w1, mode;
  int blend_sharp_color, num_colors;
  SRFANL_slot_s slots[9];
  int x, current_slot;
};
// An old analysis record's complex record (class 4129826 of code #66).
namespace Orv {
class ZJHOST_API DISPLAY_old_analysis_record : public RM_complex_record {
 public:
  ~DISPLAY_old_analysis_record() override;
  int a0 = 0;
  double a[9] = {};
  double r1 = 0, r2 = 0, g1 = 0, g2 = 0;
  int i[7] = {};
};
}  // namespace Orv
constexpr int DISPLAY_OLD_ANALYSIS_CLASS = 4129826;

// The face analysis of a display root (null when it has none).
struct DISPLAY_face_analysis_s;
// The display session of a root and its conversion data (null when none).
struct DISPLAY_root_session_s;
struct DISPLAY_conversion_data_s;
// The active form of a layout the display holds (null when the display shows another).
struct DISPLAY_active_layout_s;

ZJHOST_API DISPLAY_root* DISPLAY__ask_root_object();
ZJHOST_API DISPLAY_root* DISPLAY__ask_root_object_quiet();
// A new display root entity (53/21, class DISPLAY_root) in the root part; it becomes
// the part's display root.
ZJHOST_API tag_t DISPLAY_create_root_object();
ZJHOST_API void PART_set_dss_root_of_part(tag_t part, DISPLAY_root* root);
ZJHOST_API tag_t DISPLAY__ask_current_layout(DISPLAY_root* root);
ZJHOST_API logical DISPLAY__ask_root_has_rm_records(DISPLAY_root* root);
ZJHOST_API int DISPLAY_ask_vseq_of_tag(tag_t layout, tag_t view);

// Settings of the display root (the current one).
ZJHOST_API void DISPLAY_set_current_layout(tag_t layout);
ZJHOST_API void DISPLAY_set_width_display(logical on);
ZJHOST_API logical DISPLAY_ask_width_display();
ZJHOST_API double DISPLAY_ask_curve_tol();
ZJHOST_API void DISPLAY_set_curve_tol(double tol);
ZJHOST_API int DISPLAY_ask_font_mode();
ZJHOST_API void DISPLAY_set_font_mode(int mode);
ZJHOST_API void DISPLAY_set_analysis_data(const SRFANL_data_s* data);
ZJHOST_API logical DISPLAY_has_analysis_data();
ZJHOST_API void SRFANL_read_rec(SRFANL_data_s* data);
ZJHOST_API void SRFANL_write_rec(const SRFANL_data_s* data);
ZJHOST_API void DISPLAY_set_trans_scalar_data(double r1, double r2);  // recorded
ZJHOST_API void DISPLAY_set_drawing_monochrome_display(logical on);
ZJHOST_API logical DISPLAY_ask_drawing_monochrome_display();
ZJHOST_API void DISPLAY_set_drawing_system_color(int color);
ZJHOST_API void DISPLAY_set_drawing_preselection_color(int color);
ZJHOST_API void DISPLAY_set_drawing_foreground_color(int color);
ZJHOST_API void DISPLAY_set_drawing_background_color(int color);
ZJHOST_API void DISPLAY_set_drawing_width_display(logical on);
ZJHOST_API void DISPLAY_set_view_triad_visibility(logical on);
ZJHOST_API void DISPLAY_ask_shaded_tol(double* edge, double* chord, double* angle);
ZJHOST_API void DISPLAY_set_shaded_tol(int kind, double edge, double chord, double angle);
ZJHOST_API int DISPLAY_ask_adv_vis_update_mode();
ZJHOST_API void DISPLAY_set_adv_vis_update_mode(int mode);
ZJHOST_API int DISPLAY_ask_shade_update_mode();
ZJHOST_API void* DISPLAY__ask_background_object(DISPLAY_root* root);
ZJHOST_API void DISPLAY_set_default_background();
ZJHOST_API void DISPLAY_set_background_type(int which, int type);
ZJHOST_API void* DISPLAY__ask_random_color_object(DISPLAY_root* root);
ZJHOST_API void DISPLAY_set_default_random_color();
ZJHOST_API void DISPLAY__init_hidden_color();
ZJHOST_API void DISPLAY_set_hidden_color(int color);
// Recorded rendering calls.
ZJHOST_API void DSS_REND_set_hw_shading_tol(int kind, double edge, double chord, double angle);
ZJHOST_API void DSS_REND_reset_hwshade_scale();
ZJHOST_API void DISPLAY_set_shaded_upd_mode_def();
ZJHOST_API void DSS_REND_set_analysis_tol(int kind, double edge, double chord, double angle, double width);
ZJHOST_API void DSS_REND_reset_analysis_scale();

// Face analysis.
ZJHOST_API DISPLAY_face_analysis_s* DISPLAY__ask_face_analysis(DISPLAY_root* root);
ZJHOST_API int DISPLAY__ask_surf_anal_fineness(DISPLAY_face_analysis_s* fa);
ZJHOST_API void DISPLAY__set_surf_anal_fineness(DISPLAY_face_analysis_s* fa, int fineness);
ZJHOST_API void DISPLAY__set_anal_facet_chord_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API void DISPLAY__set_anal_facet_edge_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API void DISPLAY__set_anal_facet_angle_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API void DISPLAY__set_anal_facet_width_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API int DISPLAY__ask_analysis_refl_type(DISPLAY_face_analysis_s* fa);
ZJHOST_API void DISPLAY__set_analysis_refl_type(DISPLAY_face_analysis_s* fa, int type);
ZJHOST_API void DISPLAY__set_analysis_reflectivity(DISPLAY_face_analysis_s* fa, int reflectivity);
ZJHOST_API void DISPLAY__set_analysis_refl_move_type(DISPLAY_face_analysis_s* fa, int type);
ZJHOST_API void DISPLAY__set_analysis_refl_move_position(DISPLAY_face_analysis_s* fa, int position);
ZJHOST_API void DISPLAY__set_analysis_refl_smooth_lines(DISPLAY_face_analysis_s* fa, int smooth);
// The name is at most 272 characters (a longer one is a misuse).
constexpr int DISPLAY_REFL_IMAGE_NAME_MAX = 272;
ZJHOST_API void DISPLAY__set_analysis_refl_user_image_name(DISPLAY_face_analysis_s* fa, const char* name);

// Conversion data of a root's session.
ZJHOST_API DISPLAY_root_session_s* DISPLAY__ask_root_session(DISPLAY_root* root);
ZJHOST_API DISPLAY_conversion_data_s* DISPLAY__ask_conversion_data(DISPLAY_root_session_s* session);
ZJHOST_API void DISPLAY__delete_conversion_data(DISPLAY_root* root);

// Layouts, cached and active views.
using LAYOUT_cached_view_fn_t = bool (*)(tag_t view, void* data);  // false stops
ZJHOST_API void LAYOUT_for_all_cached_views(tag_t layout, LAYOUT_cached_view_fn_t fn, void* data);
using DISPLAY_view_fn_t = bool (*)(tag_t view, void* data);  // false stops
ZJHOST_API void DISPLAY_for_all_views_in_layout(tag_t layout, DISPLAY_view_fn_t fn, void* data);
ZJHOST_API logical LAYOUT_ask_persistent(tag_t layout);
ZJHOST_API void DISPLAY_delete_temporary_layout(tag_t layout);
ZJHOST_API void DISPLAY_cleanup_temporary_views(tag_t part);
ZJHOST_API DISPLAY_active_layout_s* DISPLAY__ask_layout_from_tag(DISPLAY_root* root, tag_t layout);
ZJHOST_API int DISPLAY_ask_active_layout_num_views(const DISPLAY_active_layout_s* active);
ZJHOST_API void DISPLAY_delete_active_views();
// The record code of view-dependency records (the view links ES_VDG_remove drops).
ZJHOST_API int ES_VDG_get_dependent_rtc();

// The view data the curve tolerance reads (per view; scale 1 and zeros until set).
ZJHOST_API double DSS_VIEW_ask_scale(tag_t view);
ZJHOST_API void DSS_VIEW_ask_displayed_bounds(tag_t view, double bounds[4]);
ZJHOST_API void DSS_VIEW_ask_xy_clipping(tag_t view, double clip[4]);
// Views: parametric views and their shaded-edge settings (recorded).
ZJHOST_API logical VIEW_is_parametric(tag_t view);
ZJHOST_API void VIEW_init_shaded_edge_attributes(tag_t view);
ZJHOST_API void VIEW_set_shaded_edge_style(tag_t view, int style);
ZJHOST_API void VIEW_set_shaded_edge_color(tag_t view, int color);
ZJHOST_API void VIEW_set_hidden_edge_style(tag_t view, int style);

// Block "mvcom" (8 bytes): int 0 the drawing-view switch, int 4 its display sequence.
constexpr int MVCOM_SWITCH = 0, MVCOM_DSEQ = 4, MVCOM_BYTES = 8;

namespace zjhost::views {
struct ZJHOST_API FaceAnalysis {
  int fineness = 0;
  double chord_tol = 0, edge_tol = 0, angle_tol = 0, width_tol = 0;
  int refl_type = 0, reflectivity = 0, refl_move_type = 0, refl_move_position = 0, refl_smooth_lines = 0;
  std::string refl_image_name;
};
struct ZJHOST_API DisplayRootData {
  tag_t current_layout = NULL_TAG;
  double curve_tol = 0.0;
  int font_mode = 0;
  bool width_display = false;
  bool has_analysis = false;
  SRFANL_data_s analysis{};
  double shaded_tol[3] = {};
  bool monochrome = false;
  int system_color = 0, preselection_color = 0, foreground_color = 0, background_color = 0;
  bool drawing_width_display = false;
  bool triad_visible = false;
  int adv_vis_update_mode = -1;
  int shade_update_mode = 0;
  bool background_object = false;
  int background_type[2] = {0, 0};
  bool random_color_object = false;
  bool has_face_analysis = false;
  FaceAnalysis face_analysis;
  bool conversion_data = false;
};
// The data of a display root (created on first use; tag 0: a root-less display).
ZJHOST_API DisplayRootData& display_root_data(tag_t root);
// Makes an entity's object a DISPLAY_root.
ZJHOST_API void make_display_root(tag_t entity);
// View data the curve tolerance reads.
ZJHOST_API void set_view_curve_data(tag_t view, double scale, const double bounds[4], const double clip[4]);
ZJHOST_API void set_parametric(tag_t view, bool on);
ZJHOST_API void set_layout_persistent(tag_t layout, bool on);
}  // namespace zjhost::views

// --- Drawing views of pre-V10 drawings and the small view, layout and camera steps ---
// The bounds of view n (1-based) of a layout's list of views (zeros past its end).
ZJHOST_API void LAYOUT_ask_nth_view_bounds(tag_t layout, int n, double bounds[4]);
// The host's repair of a layout's type before its views change (recorded).
ZJHOST_API void layout_ftn_fixup_type(tag_t layout);
// The first layout (type 61) of the work part bearing the name, 0 when none.
ZJHOST_API tag_t ES_find_layout_from_name(const char* name);
// The display's database brought up to date from its cache for a view (recorded).
ZJHOST_API void DSS_VIEW_update_db_from_cache(int sequence, tag_t view);
// The display root's conversion flags of special member views, one per sequence
// 1..50 (zjhost::views::set_conversion_spmemv; all false by default).
ZJHOST_API void DISPLAY_ask_conversion_spmemv(logical flags[DSS_VIEW_SEQUENCES]);
// The drawing active in view sequence 1..50 of the old display, 0 when none.
ZJHOST_API tag_t DSS_VIEW_ask_active_dwg_of_vseq(int sequence);
// Old display routine on a sequence number (recorded; the number is left).
ZJHOST_API void dsp813(int* sequence);
// Adds a drawing's member view of a sequence to a layout (recorded).
ZJHOST_API void DSS_LYT_add_member_view(tag_t layout, tag_t drawing, int sequence, logical flag1, logical flag2);
// Compares two n x n matrices (by rows): *same 1 when every entry agrees within
// 1e-12, else 0.
ZJHOST_API void v1103(const int* n, const double* a, const double* b, int* same);
// out = a b^T for 3x3 matrices given by rows (out may alias neither).
ZJHOST_API void MTX3_multiply_t(const double a[9], const double b[9], double out[9]);
// The do-it-in-view flag of drafting (queued answer "DC_read_doiv_flag", else 0).
ZJHOST_API int DC_read_doiv_flag();
// Removes a view's layer mask (VIEW_ask_layer_mask is empty afterwards).
ZJHOST_API void VIEW_delete_layer_mask(tag_t view);
// A drafting member copy of a model view in the view's part: a new view of the type
// with the view's settings, marked a drafting member; not named (the caller names it).
ZJHOST_API tag_t DMV_copy_model_view(int type, tag_t view, logical flag);
// Copies the objects of one view into another on a drawing (recorded).
ZJHOST_API void DMV_copy_view_objects(tag_t drawing, tag_t from, tag_t to, logical f1, logical f2, logical f3,
                                      logical f4, logical f5);
// Carries the view-dependent edits of one view over to another (recorded).
ZJHOST_API void es6065(const tag_t* from, const tag_t* to);
// Done lists: a new list's id, an entity marked done on it, the test, the end of the
// list (an unknown id is a misuse).
ZJHOST_API void lm_newlst(int* list);
ZJHOST_API void lm_mkdone(const int* list, const tag_t* entity);
ZJHOST_API logical lm_isdone(const int* list, const tag_t* entity);
ZJHOST_API void lm_endlst(const int* list);
// Specialty drafting views and the objects a view shows.
ZJHOST_API logical VIEW_is_specialty_view(tag_t view);
// The objects a view shows: an array from SM_alloc (null when none).
ZJHOST_API void ES_VDE_ask_showvw(tag_t view, int* count, tag_t** objects);
namespace zjhost::views {
ZJHOST_API void set_conversion_spmemv(std::vector<int> sequences);
ZJHOST_API void set_active_drawing(int sequence, tag_t drawing);
ZJHOST_API void set_specialty_view(tag_t view, bool on);
ZJHOST_API void set_shown_objects(tag_t view, std::vector<tag_t> objects);
// Done lists not ended yet.
ZJHOST_API int live_done_lists();
}  // namespace zjhost::views
// --- View specialties and the sheet-metal flat-pattern views of drawings ---------
namespace Orv::Drawing {
// One specialty of a view; the host's kinds derive from it.
class ZJHOST_API ViewSpecialty {
 public:
  virtual ~ViewSpecialty();
  int id_ = 0;  // names the specialty in the journal
};
// The view specialties of a drawings root or of a specialty view: its list of
// specialties, which may be absent.
class ZJHOST_API ViewSpecialties : public OM::TaggedObject {
 public:
  ~ViewSpecialties() override;
  bool HasList() const { return has_list_; }
  int AskCount() const { return static_cast<int>(items_.size()); }
  // Specialty i (0-based) of the list; null outside it.
  ViewSpecialty* AskNth(int i) const;
  bool has_list_ = false;
  std::vector<std::unique_ptr<ViewSpecialty>> items_;
};
}  // namespace Orv::Drawing
namespace Orv::SheetMetal::AutoPopulate {
// A flat-pattern view of a drawing; its conversions are recorded as
// "Orv::SheetMetal::AutoPopulate::DrawingFPView::PartConvertFPData(<id>)" and
// "...::ConvertVisibilityData(<id>)".
class ZJHOST_API DrawingFPView : public Drawing::ViewSpecialty {
 public:
  ~DrawingFPView() override;
  void PartConvertFPData();
  void ConvertVisibilityData();
};
}  // namespace Orv::SheetMetal::AutoPopulate
// The parametrics object of a view: it holds the view's specialties object.
class ZJHOST_API VIEW_parametrics {
 public:
  Orv::Drawing::ViewSpecialties* GetSpecialtiesObject() const;
  tag_t specialties = NULL_TAG;
};
// The parametrics object of a view, null when it has none.
ZJHOST_API VIEW_parametrics* VIEW_ask_parametrics_object(tag_t view);
// The drawings root of a part, null when the part has none (zjhost::views::set_drawings_root).
ZJHOST_API DRAWINGS_root* DRAWINGS_ask_root_of_specific_part(tag_t part);
namespace zjhost::views {
// A view-specialties object (with or without a list) owned by the object manager.
ZJHOST_API Orv::Drawing::ViewSpecialties* make_view_specialties(bool with_list);
// Gives the part a drawings root (its specialties object may be null).
ZJHOST_API void set_drawings_root(tag_t part, Orv::Drawing::ViewSpecialties* specialties);
// Gives a view a parametrics object holding the specialties object (may be null).
ZJHOST_API void set_view_parametrics(tag_t view, Orv::Drawing::ViewSpecialties* specialties);
}  // namespace zjhost::views
