// Section lines and silhouettes of views: the section lines, sections and crosshatch
// of the V10 to V12 steps, the section lines, segments and sections of the V13 to
// V17 model, silhouette groups and copies onto the current layer, and the drafting
// release conversions (section-line parameters, view labels and letters, the host's
// own section-line and silhouette repairs). Part of zjhost/views.h, which includes
// it; include that header rather than this one.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv::Drawing {
class ViewMember;  // zjhost/views.h
}

// ---------------------------------------------------------------------------
// Section lines, sections and crosshatch of the V10 to V12 steps
// ---------------------------------------------------------------------------
// The section views of a section line, as a test listed them
// (zjhost::views::set_section_views); es202u gives the n-th (1-based, 0 past the end).
ZJHOST_API void es202vn(const tag_t* line, int* count);
ZJHOST_API void es202u(const tag_t* line, const int* n, tag_t* view);
// The status of a section view (1 out of date; kept per view).
ZJHOST_API void SX_set_status_of_sxview(tag_t view, int status);
ZJHOST_API int SX_ask_status_of_sxview(tag_t view);
// The current drawing of the display (zjhost::views::display().current_drawing).
ZJHOST_API void dsp800(tag_t* drawing);
// Makes the view shown under the display sequence the work view; removes a display
// sequence (the view shown under it leaves the active views).
ZJHOST_API void DSS_VIEW_set_work_vseq(int sequence);
ZJHOST_API void dsp591(const int* sequence);
// Layer masks: 256 layers, layer l is bit (l-1) % 32 of word (l-1) / 32. dsp454
// gives the display's current mask (every layer until a test sets one); es6041 the
// view's own mask (VIEW_set_layer_mask) and whether it has one.
constexpr int LAYER_MASK_WORDS = 8;
ZJHOST_API void dsp454(int mask[LAYER_MASK_WORDS]);
ZJHOST_API void es6041(const tag_t* view, int mask[LAYER_MASK_WORDS], int* has_mask);
// Display attributes of an entity: its layer (ES_ask_layer) and its display word 12.
ZJHOST_API void ES_ask_display_atts(tag_t entity, int atts[2]);
// Gives an entity a display value: what 1 is its colour (display word 4); the last
// two values are accepted and not used.
ZJHOST_API void es010(const tag_t* entity, const int* what, const int* value, const int* a, const int* b);
// View-dependent edits of an entity, kept per entity and view: its erased flag, its
// edit list (eight values each) and its whole-entity display {colour, font, width,
// flag}. The list handed out comes from SM_alloc (null when empty).
struct ES_VDE_edit_s {
  int values[8];
};
ZJHOST_API logical ES_VDE_is_erased_in_view(tag_t entity, tag_t view);
ZJHOST_API void ES_VDE_get_edits_in_view(tag_t entity, tag_t view, int* count, ES_VDE_edit_s** edits);
ZJHOST_API void ES_VDE_modify_entire(tag_t entity, tag_t view, const int display[4]);
ZJHOST_API void ES_VDE_insert(tag_t entity, tag_t view, const ES_VDE_edit_s* edit);
// Boundary members: the entity's link records of table index 176, one tag each.
ZJHOST_API void es1420(const tag_t* boundary, int* count);
ZJHOST_API void es1414(const tag_t* boundary, const int* n, tag_t* member);
// The part-to-drawing factor of a drawing (1 until a test sets one).
ZJHOST_API void DWG_ask_part_to_drawing_factor(tag_t drawing, double* factor);
// A drawing point into the view's space: (p - the view's reference point) divided by
// its drawing scale (1 when the scale is 0).
ZJHOST_API void map_ftn_drawing_to_view(const double point[3], const tag_t* drawing, const tag_t* view,
                                        double out[3]);

namespace zjhost::views {
struct ZJHOST_API SectionDisplay {
  bool erased = false;
  std::vector<ES_VDE_edit_s> edits;
  std::optional<std::array<int, 4>> entire;
};
// The view-dependent edits of an entity in a view (created on first use).
ZJHOST_API SectionDisplay& vde(tag_t entity, tag_t view);
// The section views of a line, in order; each view's section line becomes the line.
ZJHOST_API void set_section_views(tag_t line, std::vector<tag_t> views);
ZJHOST_API void set_current_drawing(tag_t drawing);
ZJHOST_API void set_current_layer_mask(std::vector<int> words);
ZJHOST_API void set_part_to_drawing_factor(tag_t drawing, double factor);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Section lines, segments and sections of the V13 to V17 model
// ---------------------------------------------------------------------------
// Entity classes: RM_displayable_entity (an Orv::RM_entity); SX_line and its seven
// kinds, SX_segment and its three kinds (all displayable entities); SXE_section (a
// DEDGE_group). Their members are optional attribute cells (zero until set).
extern ZJHOST_API Orv::OM::ClassId RM_displayable_entityClassId;
extern ZJHOST_API Orv::OM::ClassId SX_lineClassId, SX_simple_lineClassId, SX_stepped_lineClassId,
    SX_aligned_lineClassId, SX_half_lineClassId, SX_unfolded_lineClassId, SX_breaklineClassId, SX_folded_lineClassId;
extern ZJHOST_API Orv::OM::ClassId SX_segmentClassId, SX_arrow_segmentClassId, SX_cut_segmentClassId,
    SX_bend_segmentClassId;
extern ZJHOST_API Orv::OM::ClassId SXE_sectionClassId;
struct ZJHOST_API SX_line {
  static Orv::OM::AttributeId parent_viewAttId;  // tag
  static Orv::OM::AttributeId hinge_lineAttId;   // tag of a direction
  static Orv::OM::AttributeId sxln_notesAttId;   // two tags
  static Orv::OM::AttributeId realsAttId;        // the ten real members
};
constexpr int SX_LINE_REALS = 10;
struct ZJHOST_API SX_aligned_line {
  static Orv::OM::AttributeId rotation_pointAttId;  // pointer to an associative point
};
struct ZJHOST_API SX_segment {
  static Orv::OM::AttributeId attach_pointAttId;  // pointer to an associative point
};
struct ZJHOST_API SX_breakline {
  static Orv::OM::AttributeId hl_hatchingAttId;  // int
};
struct ZJHOST_API DEDGE_group {
  static Orv::OM::AttributeId viewAttId, solidAttId, xformAttId;  // tags
};
struct ZJHOST_API SXE_section {
  static Orv::OM::AttributeId sxlineAttId;  // tag
};

// The old arrays of a section line (kept per line; zeros until set).
constexpr int SX_FTN_INTS = 8, SX_FTN_REALS = 32;
ZJHOST_API void sx_ftn_ask_sxline(tag_t line, int ints[SX_FTN_INTS], double reals[SX_FTN_REALS]);
ZJHOST_API void sx_ftn_set_sxline(tag_t line, const int ints[SX_FTN_INTS], const double reals[SX_FTN_REALS]);
// The hinge vector a line caches (kept per line).
ZJHOST_API void SX_set_cached_hinge_vector(tag_t line, const double vector[2]);
// Associations of a line or segment: its [1726] records (item 1 the object, item 2
// the type, item 3 the modifier; n from 1; 0 for a missing record or item).
ZJHOST_API int SX_ASSOC_ask_num_assoc(tag_t entity);
ZJHOST_API tag_t SX_ASSOC_ask_assoc_obj(tag_t entity, int n);
ZJHOST_API int SX_ASSOC_ask_type(tag_t entity, int n);
ZJHOST_API int SX_ASSOC_ask_modf(tag_t entity, int n);
// Segment data (kept per segment; es200s answers 1 once a segment has it): the first
// value the segment kind, the fourth a flag.
struct SX_sxseg_data_s {
  int values[6];
};
ZJHOST_API void SX_ask_sxseg_data(tag_t segment, SX_sxseg_data_s* data);
ZJHOST_API void SX_set_sxseg_data(tag_t segment, const SX_sxseg_data_s* data);
ZJHOST_API int es200s(const tag_t* segment);
// The curve of a segment: its [1356] record 1 (0 without).
ZJHOST_API tag_t SX_ask_curve_of_sxseg(tag_t segment);
// The segment a curve belongs to (the back-reference [1357] of the segment's [1356],
// 0 without) and the section line a segment belongs to (the back-reference [1359] of
// the line's [1358], 0 without).
ZJHOST_API tag_t SX_ask_sxseg_of_curve(tag_t curve);
ZJHOST_API tag_t SX_ask_sxline_of_sxseg(tag_t segment);
// A section's view (its DEDGE_group::view), its crosshatch (set by a test) and its
// section edges (its [1474] records; SM_alloc array, null when none).
ZJHOST_API tag_t SXE_ask_view_of_section(tag_t section);
ZJHOST_API tag_t SXE_ask_xhatch_of_section(tag_t section);
ZJHOST_API void SX_ask_sxedges_of_section(tag_t section, int* count, tag_t** edges);
// The break lines of a view (set by a test; SM_alloc array); whether it has any.
ZJHOST_API logical SX_has_breakline(tag_t view, int* count, tag_t** breaklines);
// Pictorial section lines (set by a test), their line data and the recorded setters.
struct SX_line_data_s {
  double matrix[9];
  int kind;
};
ZJHOST_API logical SX_line_is_pictorial(tag_t line);
ZJHOST_API void SX_ask_line_data(tag_t line, SX_line_data_s* data);
ZJHOST_API void SX_set_pictorial(tag_t line, const double matrix[9]);
ZJHOST_API void SX__create_break_lines(tag_t line, const SX_line_data_s* data);
// Recorded: the view's kernel hatching switch.
ZJHOST_API void VIEW_set_krnx_hatching(tag_t view, int on);
// A boundary's data: its matrix (ES_ask_matrix_tag_of_entity) and member count
// (es1420). SM_alloc'ed; the caller frees it.
struct BOUND_boundary_data_s {
  tag_t matrix;
  int members;
};
ZJHOST_API void BOUND_ask_boundary_data(tag_t boundary, BOUND_boundary_data_s** data);
// Member o of a boundary (es1412 reads its [176] record o as es1414 does; es1413 is
// the recorded write of a member into place o, the records being the caller's).
ZJHOST_API void es1412(const tag_t* boundary, const int* o, tag_t* member);
ZJHOST_API void es1413(const tag_t* boundary, const int* o, const tag_t* member);
// The parameter record `index` of an entity that stores curve parameters: nine reals,
// the first two the parameters on the curve (es1412 reads, es1413 writes). The
// stand-in keeps them as real records of its own code ES_CURVE_PARAMETER_CODE; a
// record that does not exist reads as zeros and is not written.
constexpr int ES_CURVE_PARAMETER_CODE = 1275000065;
ZJHOST_API void es1412(const tag_t* entity, const int* index, double values[9]);
ZJHOST_API void es1413(const tag_t* entity, const int* index, const double values[9]);
// A drawing point into model space in a view: the view's matrix transposed times it.
ZJHOST_API void MAP_drawing_to_model(tag_t view, const double in[3], double out[3]);
// The colour of an entity (display word 4).
ZJHOST_API int ES_ask_entity_true_color(tag_t entity);

namespace zjhost::views {
ZJHOST_API void set_xhatch_of_section(tag_t section, tag_t crosshatch);
ZJHOST_API void set_breaklines(tag_t view, std::vector<tag_t> breaklines);
ZJHOST_API void set_pictorial(tag_t line, const SX_line_data_s& data);
// What SX_set_cached_hinge_vector and SX_set_pictorial were given (empty when never).
ZJHOST_API std::vector<double> cached_hinge_vector(tag_t line);
ZJHOST_API std::vector<double> pictorial_matrix(tag_t line);
}  // namespace zjhost::views

namespace zjhost::views {
// What SolidInView::AskVisibilityOfSolid answers for the pair (true until set).
ZJHOST_API void set_solid_visibility(tag_t solid, tag_t view, bool visible);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Silhouettes: groups, parameter objects, the keyed group set, copies onto the
// current layer and the curves of old silhouette groups
// ---------------------------------------------------------------------------
// SL_group: a silhouette group, an entity of type 201 (subtype 0) of class SL_group
// (below DEDGE_group, so DEDGE_group::solid / view are its members). SL_parms and
// ANN_THD_sl_parms: the classes a silhouette curve takes (DEDGE_convert_to_so).
extern ZJHOST_API Orv::OM::ClassId SL_groupClassId, SL_parmsClassId, ANN_THD_sl_parmsClassId;
class ZJHOST_API SL_group : public Orv::OM::TaggedObject {
 public:
  ~SL_group() override;
  // Adds a silhouette curve; recorded as "SL_group::AddCurve(<group>, <curve>)".
  virtual void AddCurve(tag_t curve);
  // Completes the group; recorded as "SL_group::Finish(<group>)".
  virtual void Finish();
  std::vector<tag_t> curves_;
  bool finished_ = false;
};
// The curve's class becomes `cls` (recorded).
ZJHOST_API void DEDGE_convert_to_so(tag_t curve, Orv::OM::ClassId cls);
// The silhouette data of a converted curve (kept per curve, recorded).
struct SL_data_s {
  tag_t face;
  int type, style, extra1, extra2;
};
ZJHOST_API void SL_set_data(tag_t curve, tag_t face, int type, int style, int extra1, int extra2);
// A set of groups keyed by (view, body). The stand-in hands out a handle; the set
// lives until OM_delete_set (a test reset forgets every set).
using DEDGE_set_t = int;
ZJHOST_API DEDGE_set_t DEDGE_create_set();
ZJHOST_API tag_t OM_lookup_in_set(DEDGE_set_t set, tag_t view, tag_t body);
ZJHOST_API void OM_insert_into_set(DEDGE_set_t set, tag_t view, tag_t body, tag_t group);
// Calls `fn` on every group of the set, in insertion order.
ZJHOST_API void OM_for_all_in_set(DEDGE_set_t set, void (*fn)(tag_t group, void* data), void* data);
ZJHOST_API void OM_delete_set(DEDGE_set_t set);

// Copies onto the current layer: between begin and end, ES_copy_entity_onto_layer
// makes a new entity of the same type, subtype and records (links made anew with
// their back-references) in the entity's part, on the layer (-1: the current work
// layer), and puts the pair on the list of copied entities (the list of the host's
// whole copy operation: it keeps its pairs until the test reset).
ZJHOST_API void ES_begin_copy_to_layer();
ZJHOST_API tag_t ES_copy_entity_onto_layer(tag_t entity, int layer);
ZJHOST_API void ES_end_copy_to_layer_normal();
ZJHOST_API void ES_end_copy_to_layer_upon_error();
ZJHOST_API logical LM_is_entity_on_list(tag_t entity);
ZJHOST_API tag_t LM_ask_related_entity(tag_t entity);

// Display words of an entity: es0011 the width (word 2), es0012 the font (word 3);
// ES_write_color / font / width write words 4, 3 and 2.
ZJHOST_API void es0011(const tag_t* entity, int* width);
ZJHOST_API void es0012(const tag_t* entity, int* font);
ZJHOST_API void ES_write_color(tag_t entity, int color);
ZJHOST_API void ES_write_font(tag_t entity, int font);
// The line font of an entity (display word 3, as es0012).
ZJHOST_API int ES_ask_line_font(tag_t entity);
ZJHOST_API void ES_write_width(tag_t entity, int width);
// The number of views an entity depends on (0 or 1 in the stand-in).
ZJHOST_API int ES_VDG_ask_view_count(tag_t entity);
// Copies the view-dependent edits of `from` in the view to `to` (recorded).
ZJHOST_API void ES_VDE_copy(tag_t from, tag_t view, tag_t to);
// Makes `geometry` the entity's geometry (kept per entity, recorded).
ZJHOST_API void eswgeo(const tag_t* entity, const tag_t* geometry);

namespace zjhost::views {
// What SL_set_data and eswgeo kept (null / 0 when never); whether a copy-to-layer
// bracket is open; puts a pair on the list of copied entities.
ZJHOST_API const SL_data_s* sl_data(tag_t curve);
ZJHOST_API tag_t geometry_of(tag_t entity);
ZJHOST_API bool copy_to_layer_open();
ZJHOST_API void put_on_copy_list(tag_t entity, tag_t copy);
// Sets in use (created and not deleted).
ZJHOST_API int live_sets();
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Drafting release conversions: section-line parameters, labels and letters, the
// host's own section-line and silhouette repairs, drawings and member views
// ---------------------------------------------------------------------------
// Section-line parameters: the host record SXLINETYP (kept per line; the null tag
// names the work part's defaults). The section-line style is the int at byte 140.
struct SXLINETYP {
  unsigned char bytes[256];
};
constexpr int SXLINETYP_STYLE_OFFSET = 140;
ZJHOST_API void SX_get_sxlparms(tag_t line, SXLINETYP* parms);
ZJHOST_API void SX_set_sxlparms(tag_t line, const SXLINETYP* parms);
// The host's own conversions (recorded).
ZJHOST_API void SXE_convert_to_sxe_parms(int version, tag_t rm_part);
ZJHOST_API void SL_fixup_pre_v15_sils(tag_t rm_part, int version);
ZJHOST_API void SL_fixup_pre_v18_sils(tag_t rm_part);
ZJHOST_API void SL_fixup_pre_qj2_sils(tag_t rm_part);
ZJHOST_API void SL_fixup_pre_qj7_sils(tag_t rm_part);
ZJHOST_API void SX_fixup_sxline_vdep_recs();
ZJHOST_API void SX_fixup_sxline_layer();
ZJHOST_API void SX_convert_preV18_pictorial_sxlines();
ZJHOST_API void DEDGE_cleanup_vde_in_group();
// Whether every element of the 3x3 matrix is within `tolerance` of the identity.
ZJHOST_API logical MTX3_is_identity(const double matrix[9], double tolerance);
// A section line's display type (set by a test, 0), its number of segments (its
// [1358] records) and its first section view (zjhost::views::set_section_views).
ZJHOST_API int SX_line_ask_display_type(tag_t line);
ZJHOST_API int SX_ask_num_sxsegs_of_sxline(tag_t line);
ZJHOST_API tag_t SX_line_sxview_of_sxline(tag_t line);
// Members of a section line: its labels in the label table (pointers), the offset
// toggle and background (ints) and the flag its style-1 rule clears (int).
struct ZJHOST_API SX_line_members {
  static Orv::OM::AttributeId label_in_tableAttId;
  static Orv::OM::AttributeId offset_toggleAttId;
  static Orv::OM::AttributeId offset_backgroundAttId;
  static Orv::OM::AttributeId style_one_flagAttId;
};
// The offset toggle and background an old section line keeps in its attributes (set
// by a test, 0).
ZJHOST_API int SX_GetOffsetToggle(tag_t line);
ZJHOST_API int SX_GetOffsetBackground(tag_t line);
// Whether a section line is a simple 3D section line (zjhost::views::set_simple_3d_section_line).
ZJHOST_API logical SX_line_is_simple_3d_section_line(tag_t line);
// Whether a crosshatch is the crosshatch of a section (zjhost::views::set_xhatch_of_section).
ZJHOST_API logical SXE_is_xhatch_of_section(tag_t crosshatch);
// View labels: a view's label (set by a test), the label's two flags, the dash edit
// (recorded); a view's label pointer and the text of a label (SM_alloc copy, null
// when none).
ZJHOST_API tag_t DMV_ask_view_label_of_view(tag_t view);
ZJHOST_API void DMV_view_label_ask_label_flags(tag_t label, logical* first, logical* second);
ZJHOST_API void DMV_view_label_edit_label_force_dash(tag_t view, logical first, logical second);
ZJHOST_API tag_t VIEW_ask_label_pointer(tag_t view);
ZJHOST_API void VIEW_set_label_pointer(tag_t view, tag_t label);
ZJHOST_API char* VIEW_view_label_ask_label(tag_t label);
// View settings of the release conversions (recorded).
ZJHOST_API void VIEW_set_sx_foreground(tag_t view, logical on);
ZJHOST_API void VIEW_set_adjacent_blends(tag_t view, logical on);
ZJHOST_API void VIEW_set_view_scale_attr(tag_t view);
// Logs a view-member object for change (recorded; the member keeps the mark).
ZJHOST_API void OM_OM_log(Orv::Drawing::ViewMember* member);
// Section lines and their letters: the section views of a line (SM_alloc array), the
// notes on its origin (set by a test; SM_alloc array) and the host's letter fix-ups
// (recorded).
ZJHOST_API void SX_ask_sxviews_of_sxline(tag_t line, int* count, tag_t** views);
ZJHOST_API void SX_origin_on_sxline_ask_notes(tag_t line, int* count, tag_t** notes);
ZJHOST_API void SX_fixup_prev18_line_letter(tag_t view, const char* letter, int count, const tag_t* notes);
// The label-table preferences: four texts (the host's own; a null output is skipped)
// and two ints.
ZJHOST_API void DMV_view_label_get_label_table_prefs(const char** first, const char** second, const char** third,
                                                     const char** rotation, int* i1, int* i2);
// The drawing root's letter table; its four operations by role.
class ZJHOST_API ANNOT_label_table {
 public:
  virtual ~ANNOT_label_table();
  virtual bool IsLetterInTable(const char* letter) const;
  virtual int AskLetterStatus(const char* letter) const;
  virtual bool AddLetter(const char* letter);
  virtual tag_t AskLetterLabel(const char* letter) const;
  std::map<std::string, int> status_;   // letter -> status (1820004 when absent)
  std::map<std::string, tag_t> labels_;  // letter -> label once added
  std::set<std::string> letters_;
};
// Null until a test makes one (zjhost::views::letter_table).
ZJHOST_API ANNOT_label_table* DRAWINGS_root_ask_letter_table();
ZJHOST_API void DRAWINGS_root_set_rotation_label(tag_t label);
constexpr int ANNOT_LETTER_STATUS_FREE = 1820004;

// View-label parameters (kind 3 from DMV_view_label_ask_view_parms; kept per view
// by VIEW_set_view_label_parms): the letter format, the line member and the label
// text DMV_convert_view_label_to_label_parms copied in (at most 132 bytes).
struct VIEW_LABEL_prefs_s {
  int kind;
  int letter_format;
  int line;
  char text[133];
};
ZJHOST_API void DMV_view_label_ask_view_parms(int kind, VIEW_LABEL_prefs_s* prefs);
ZJHOST_API void DMV_convert_view_label_to_label_parms(const char* line, VIEW_LABEL_prefs_s* prefs);
ZJHOST_API void VIEW_set_view_label_parms(tag_t view, const VIEW_LABEL_prefs_s* prefs);
// The tokens of a label line: each "<...>" reference one token, the text between
// references one token each (SM_alloc array of SM_alloc strings).
ZJHOST_API void DMV_view_label_create_tokens(const char* line, int* count, char*** tokens);
// The view's letter attribute (kept per view), the section-line label made with a
// letter and the letter fix-up of pre-V17 lines (recorded).
ZJHOST_API void VIEW_set_view_letter_attr(tag_t view, const char* letter);
ZJHOST_API void SX_line_create_label(tag_t line, const char* letter, logical flag);
ZJHOST_API void SX_fixup_prev17_line_letter(tag_t view, const char* letter);
// Whether a note is associated to a section line (set by a test, false).
ZJHOST_API logical SX_line_is_note_associated(tag_t note);
// Label placement: the note's offset to the view boundary at a position (the
// difference of the note's origin and the view's reference point) and the recorded
// placement of the label on the view.
ZJHOST_API void DMV__ask_note_to_vw_boundry_offset(tag_t note, tag_t view, int position, double offset[3]);
ZJHOST_API void DMV_set_label_view(tag_t note, tag_t view, const double origin[3], const double offset[3]);

namespace Orv::Drawing {
class ZJHOST_API MemberView {
 public:
  // The sketch of a view (set by a test, 0).
  static tag_t AskSketchOfView(tag_t view);
};
// The two setters of a drawing's links (recorded).
class ZJHOST_API DrawingLinks {
 public:
  static void SetDrawingView(tag_t entity, tag_t view);
  static void SetDrawingViewSketch(tag_t entity, tag_t sketch);
};
class ZJHOST_API Linework {
 public:
  // Whether the drafting add-on exists (false until a test says so).
  static bool CheckExists();
};
}  // namespace Orv::Drawing

namespace zjhost::views {
ZJHOST_API int sxline_style(tag_t line);
ZJHOST_API void set_sxline_style(tag_t line, int style);
ZJHOST_API void set_display_type(tag_t line, int type);
ZJHOST_API void set_simple_3d_section_line(tag_t line, bool simple);
ZJHOST_API void set_offset_values(tag_t line, int toggle, int background);
ZJHOST_API void set_view_label(tag_t view, tag_t label, bool first, bool second);
ZJHOST_API void set_label_pointer(tag_t view, tag_t label);
ZJHOST_API void set_label_text(tag_t label, const std::string& text);
ZJHOST_API void set_origin_notes(tag_t line, std::vector<tag_t> notes);
ZJHOST_API void set_label_table_prefs(std::string first, std::string second, std::string rotation);
ZJHOST_API ANNOT_label_table& letter_table();
ZJHOST_API tag_t rotation_label();
ZJHOST_API void set_sketch_of_view(tag_t view, tag_t sketch);
ZJHOST_API void set_linework(bool exists);
ZJHOST_API bool member_logged(tag_t view);
ZJHOST_API std::string view_letter(tag_t view);
ZJHOST_API const VIEW_LABEL_prefs_s* view_label_parms(tag_t view);
ZJHOST_API void set_note_associated(tag_t note, bool on);
}  // namespace zjhost::views
