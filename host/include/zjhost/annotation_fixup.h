// Services of the annotation family that the drafting fix-up pass uses on single
// drafting aids and dimensions: the part's crosshatch settings, labels, origins and
// their relative-origin parameters, embedded symbols, surface-finish attributes,
// container membership, drafting points and their marker, associativities and the
// centreline and dimension classes. Part of zjhost/annotation.h, which includes it;
// include that header rather than this one.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
extern ZJHOST_API Orv::OM::ClassId ANNOT_labelClassId;                  // an ANNOT_annotation
extern ZJHOST_API Orv::OM::ClassId ANN_ORIGIN_relative_to_geomClassId;  // an Orv::SO_parms
namespace Orv::Annot {
// Centrelines and dimensions of the V16 model (all ANNOT_annotation subclasses):
// "Orv::Annot::Centerline" and its "CircleCenterline" and "CylinderCenterline";
// "Orv::Annot::PerpendicularDimension" (a BaseDimension).
extern ZJHOST_API OM::ClassId CenterlineClassId;
extern ZJHOST_API OM::ClassId CircleCenterlineClassId;
extern ZJHOST_API OM::ClassId CylinderCenterlineClassId;
extern ZJHOST_API OM::ClassId BaseDimensionClassId;
extern ZJHOST_API OM::ClassId PerpendicularDimensionClassId;
}  // namespace Orv::Annot

// ---------------------------------------------------------------------------
// Crosshatch settings of the work part (ANN_GBL_ settings "xhatch_angle", degrees,
// and "xhatch_distance"; 0 until set)
// ---------------------------------------------------------------------------
ZJHOST_API double ANN_GBL_ask_xhatch_angle();
ZJHOST_API void ANN_GBL_set_xhatch_angle(double degrees);
ZJHOST_API double ANN_GBL_ask_xhatch_distance();
ZJHOST_API void ANN_GBL_set_xhatch_distance(double distance);
// Brings the drafting-parameter entity (type 53, subtype 16) up to the part's
// crosshatch settings (recorded).
ZJHOST_API void es5311(tag_t parameter_entity);

// ---------------------------------------------------------------------------
// Labels, letter table
// ---------------------------------------------------------------------------
class ANNOT_label_table;
// The member set of the drawing root's letter table: the labels of its letters in
// letter order, then its further members (zjhost::annot::add_letter_table_member).
// A tag set owned by nobody; the caller deletes it with OM_delete_object.
ZJHOST_API Orv::OM::TagSet* ANNOT_label_table_ask_member_set(const ANNOT_label_table* table);
// A label's text, its lines joined by line feeds (SM_alloc; "" without lines).
ZJHOST_API char* ANN_LABEL_ask_label_text(tag_t label);

// ---------------------------------------------------------------------------
// Sketch and RPO dimensions
// ---------------------------------------------------------------------------
// Whether a dimension is an RPO dimension (the state DIM_is_rpo_dimension reads).
ZJHOST_API logical RPO_is_rpo_dim(tag_t dimension);

// ---------------------------------------------------------------------------
// Origins
// ---------------------------------------------------------------------------
// The point object the annotation's origin is given by (0 when none; stand-in state).
ZJHOST_API tag_t ANN_ORIGIN_ask_origin_point_tag(tag_t annotation);
namespace Orv {
// Parameters (an Orv::SO_parms of class ANN_ORIGIN_relative_to_geom) of a point placed
// relative to geometry: their offset point, the tag member "offset_point".
struct ZJHOST_API ANN_ORIGIN_relative_to_geom {
  static OM::AttributeId offset_pointAttId;  // tag, optional
  static tag_t GetOffsetTagPoint(const OM::Object* parms);
};
}  // namespace Orv

// ---------------------------------------------------------------------------
// Old drafting routines
// ---------------------------------------------------------------------------
// The four doubles of a drafting entity's view-plane data (recorded; reals queued
// under "es269a", else the doubles of its first record 1372).
ZJHOST_API void es269a(const tag_t* entity, double values[4]);

// ---------------------------------------------------------------------------
// Attributes by class and title (the entity attributes of ES_add_attribute, titled
// "<class>/<title>")
// ---------------------------------------------------------------------------
// Reads the value into *value (an int attribute's value, a real's truncated);
// answers false when the entity has none.
ZJHOST_API logical ATTR_ask_value(tag_t entity, const char* cls, const char* title, int* value);
// Replaces the value (adds the attribute when there is none).
ZJHOST_API void ATTR_set_value(tag_t entity, const char* cls, const char* title, int value);
// Whether the drafting aid is a surface-finish symbol (stand-in state, default false).
ZJHOST_API logical ANN_FINISH_is_finish_symbol(tag_t aid);

// ---------------------------------------------------------------------------
// Embedded symbols: record `index` (from 1) of code 1128 of a sub-entity holds ints
// 2-5 and doubles 6-7 of the symbol's data.
// ---------------------------------------------------------------------------
ZJHOST_API void ANN_USRSYM_ask_embedded_symbol_data(tag_t sub_entity, int index, int ints[4], double doubles[2]);

// ---------------------------------------------------------------------------
// Containers: the containers (ANNOT_container objects) that list an annotation, and
// a container's member list (duplicates kept; es0153 / es0151 answer it).
// ---------------------------------------------------------------------------
ZJHOST_API void ANN_BASE_ask_containers(tag_t annotation, int* count, tag_t** containers);  // SM_alloc
ZJHOST_API void ANNOT_container_remove_member(tag_t container, tag_t member);  // the first occurrence
ZJHOST_API void ANNOT_container_add_member(tag_t container, tag_t member);     // at the end

// ---------------------------------------------------------------------------
// Plane of an annotation and drawings
// ---------------------------------------------------------------------------
// Whether the plane check applies to the annotation, and its flag (stand-in state:
// neither until a test set them; zjhost::annot::set_plane_check).
ZJHOST_API logical ANN_BASE_ask_plane_check(tag_t annotation, logical* flag);
// Whether an object lies on a drawing (stand-in state, default false).
ZJHOST_API logical DWG_is_object_on_drawing(tag_t object);
// Whether the annotation is a note (an Orv::Annot::BasicNote).
ZJHOST_API logical ANN_NOTE_is_note(tag_t annotation);

// ---------------------------------------------------------------------------
// Associativities: record j (from 1) of code 38 holds associativity j: its object
// (link), its type (int 2) and modifier (int 3); its view is the link of record j
// of code 1382 (ANN_ASSOC_ask_assoc_view).
// ---------------------------------------------------------------------------
ZJHOST_API tag_t ANN_ASSOC_ask_assoc_obj(tag_t annotation, int j);
ZJHOST_API int ANN_ASSOC_ask_type(tag_t annotation, int j);
// Re-points associativity j to a view: writes the link of record j of code 1382.
ZJHOST_API void ANN_ASSOC_set_assoc_view(tag_t annotation, int j, tag_t view);
// The annotations a drafting point is associated to: their number and the i-th
// (from 1), the objects whose associativities (records 38) name the point.
ZJHOST_API int ANN_ASSOC_ask_num_ann_obj(tag_t point);
ZJHOST_API tag_t ANN_ASSOC_ask_ann_obj(tag_t point, int i);
// Whether an object is a dimension (an entity of type 26).
ZJHOST_API logical DIM_is_dimension(tag_t object);

// ---------------------------------------------------------------------------
// Drafting points, associativity status, markers
// ---------------------------------------------------------------------------
// Associativity records of drafting points: complex records of code 470117347 of the
// class ANASOC (class number ANASOC_CLASS); the geometry object is the record's link.
constexpr int ANASOC_RECORD_CODE = 470117347;
constexpr int ANASOC_CLASS = 2117;
namespace Orv::Annot {
struct ZJHOST_API AssociativityUtils {
  // The associativity status of an object (stand-in state, 0 until set).
  static int GetAssociativityStatus(tag_t object, int mode);
};
struct ZJHOST_API Utils {
  // The title of the integer attribute that marks a repaired drafting point.
  static const char* const draftingPointIntAttrTitle;
  static bool HasIntAttrOfTitle(tag_t object, const char* title);
  static void SetIntAttrOfTitle(tag_t object, const char* title, int value);
};
}  // namespace Orv::Annot

namespace zjhost::annot {
ZJHOST_API void set_origin_point(tag_t annotation, tag_t point);
ZJHOST_API void add_letter_table_member(tag_t member);
ZJHOST_API void set_finish_symbol(tag_t aid, bool on);
ZJHOST_API void set_plane_check(tag_t annotation, bool applies, bool flag);
ZJHOST_API void set_on_drawing(tag_t object, bool on);
ZJHOST_API void set_associativity_status(tag_t object, int status);
// A container's members, duplicates kept; setting them makes the container list
// each of them among its annotation's containers.
ZJHOST_API void set_container_members(tag_t container, std::vector<tag_t> members);
ZJHOST_API std::vector<tag_t> container_members(tag_t container);
ZJHOST_API bool is_container(tag_t tag);
}  // namespace zjhost::annot

// ===========================================================================
// Tabular notes and parts lists of the fix-up pass. Tables, sections and arrays are
// entities of type 165, cells of type 218. A table (TABNOT; a parts list is a PLIST)
// lists its rows, columns and sections; an array (TABNOT_array; rows and columns are
// arrays) and a section list their members; these lists are tag-array members of the
// objects, so OM_ask_referencing_top_objects finds who lists an object. Position j of
// a row or column is its member j (from 1). The other relations are stand-in state.
// ===========================================================================
extern ZJHOST_API Orv::OM::ClassId TABNOTClassId;          // an entity class
extern ZJHOST_API Orv::OM::ClassId PLISTClassId;           // a TABNOT
extern ZJHOST_API Orv::OM::ClassId TABNOT_sectionClassId;  // an entity class
extern ZJHOST_API Orv::OM::ClassId TABNOT_arrayClassId;    // an entity class
extern ZJHOST_API Orv::OM::ClassId TABNOT_rowClassId;      // a TABNOT_array
extern ZJHOST_API Orv::OM::ClassId TABNOT_colClassId;      // a TABNOT_array
extern ZJHOST_API Orv::OM::ClassId TABNOT_cellClassId;     // an entity class
extern ZJHOST_API Orv::OM::ClassId TABNOT_ss_cellClassId;  // a TABNOT_cell
extern ZJHOST_API Orv::OM::ClassId XS_spreadsheetClassId;  // an entity class
struct ZJHOST_API TABNOT_lists {
  static Orv::OM::AttributeId rowsAttId, colsAttId, sectionsAttId;  // of a TABNOT
  static Orv::OM::AttributeId membersAttId;                         // of an array
  static Orv::OM::AttributeId section_membersAttId;                 // of a section
  static Orv::OM::AttributeId qty_membersAttId;                     // of a PLIST_qty_col
};

// A table's rows, columns and sections; an array's or section's members (SM_alloc).
ZJHOST_API void TABNOT_ask_rows(tag_t tabnot, int* count, tag_t** rows);
ZJHOST_API void TABNOT_ask_columns(tag_t tabnot, int* count, tag_t** columns);
ZJHOST_API void TABNOT_ask_sections(tag_t tabnot, int* count, tag_t** sections);
ZJHOST_API void TABNOT_array_ask_members(tag_t array, int* count, tag_t** members);
ZJHOST_API tag_t TABNOT_array_ask_first_member(tag_t array);  // 0 when none
// Places the object at position `position` (from 1) of a row or column.
ZJHOST_API void TABNOT_array_set_member(tag_t array, int position, tag_t object);
// The row that lists a cell (0 when none).
ZJHOST_API tag_t TABNOT_cell_ask_row(tag_t cell);
// Whether a section is still valid (stand-in state, true unless a test said not).
ZJHOST_API logical TABNOT_section_is_valid(tag_t section);
// Removes a table's references to sections that are gone (recorded).
ZJHOST_API void TABNOT_delete_invalid_section_references(tag_t tabnot);

// Parts lists: the objects chained from a row, the companion object, the second
// member chain and the operation called on its objects (recorded), the cell of a
// row object in a column, a column's own layer operation (recorded, and sets the
// layer), the pending members, and the insertion of a quantity column (a new
// Orv::PLIST_qty_col object appended to the columns).
ZJHOST_API void PLIST_row_ask_chain(tag_t row, int* count, tag_t** objects);
ZJHOST_API tag_t PLIST_ask_companion(tag_t plist);
ZJHOST_API void PLIST_ask_member_chain(tag_t plist, int* count, tag_t** objects);
ZJHOST_API void PLIST_member_refresh(tag_t object, int a, int b);
ZJHOST_API tag_t PLIST_ask_cell_at_row_col(tag_t row_object, tag_t column);
ZJHOST_API void TABNOT_col_set_layer(tag_t column, int layer, int flag);
ZJHOST_API void PLIST_ask_pending_members(tag_t plist, int* count, tag_t** members);
ZJHOST_API void PLIST_add_qty_column(tag_t plist);
ZJHOST_API void PLIST_add_pending_member(tag_t plist, tag_t member);  // recorded
// Layers of objects (the layer ES_ask_layer reads; ES_ask_entity_layer is the views family's).
ZJHOST_API void ES_set_object_layer(tag_t object, int layer);

// Cells: their preferences (released with TABNOT_cell_free_prefs; counted while
// held, zjhost::annot::open_cell_prefs), text and replacement.
struct TABNOT_cell_prefs_t {
  tag_t spreadsheet = NULL_TAG;
  int style = 0;
};
ZJHOST_API void TABNOT_cell_ask_prefs(tag_t cell, TABNOT_cell_prefs_t* prefs);
ZJHOST_API void TABNOT_cell_free_prefs(TABNOT_cell_prefs_t* prefs);
ZJHOST_API char* TABNOT_cell_ask_text(tag_t cell);  // SM_alloc; "" without text
ZJHOST_API void TABNOT_cell_set_text(tag_t cell, const char* text);
// Puts the new cell in every row and column in place of the old one.
ZJHOST_API void TABNOT_replace_cell(tag_t old_cell, tag_t new_cell);
namespace Orv {
struct ZJHOST_API TABNOT_cellFactory {
  // A plain cell (type 218, class TABNOT_cell) in the work part with the preferences.
  static tag_t object(const TABNOT_cell_prefs_t* prefs);
};
}  // namespace Orv

namespace zjhost::annot {
// A table entity of the class (TABNOT, PLIST, section, array, row, column) and a cell.
ZJHOST_API tag_t make_table_object(tag_t part, Orv::OM::ClassId cls);
ZJHOST_API tag_t make_cell(tag_t part, const std::string& text, tag_t spreadsheet = NULL_TAG);
ZJHOST_API void set_table_list(tag_t object, const Orv::OM::AttributeId& list, std::vector<tag_t> members);
ZJHOST_API std::vector<tag_t> table_list(tag_t object, const Orv::OM::AttributeId& list);
ZJHOST_API void set_row_chain(tag_t row, std::vector<tag_t> objects);
ZJHOST_API void set_companion(tag_t plist, tag_t companion);
ZJHOST_API void set_member_chain(tag_t plist, std::vector<tag_t> objects);
ZJHOST_API void set_cell_at(tag_t row_object, tag_t column, tag_t cell);
ZJHOST_API void set_pending_members(tag_t plist, std::vector<tag_t> members);
ZJHOST_API void set_section_valid(tag_t section, bool valid);
ZJHOST_API int open_cell_prefs();
}  // namespace zjhost::annot

// ===========================================================================
// Datum feature symbols of the fix-up pass (`annotation_datum.cpp`). A datum symbol
// is an entity whose object is a GdtSymbol; its datum parameters are the object its
// AnnotationObject::parms points to (else GdtSymbol::cached_parms), of one of the
// three parameter classes below. What the stand-in cannot derive is state per symbol
// (zjhost::annot::DatumSymbol) that a test sets; zeros and false until then.
// ===========================================================================
namespace Orv::Annot {
// "Orv::Annot::DatumParms" and its three subclasses.
extern ZJHOST_API OM::ClassId DatumParmsClassId;
extern ZJHOST_API OM::ClassId DatumOnDimensionParmsClassId;
extern ZJHOST_API OM::ClassId DatumOnFeatureParmsClassId;
extern ZJHOST_API OM::ClassId DatumOnExtensionLineParmsClassId;
struct ZJHOST_API DatumParms {
  static OM::AttributeId parameterAttId;  // real, optional
};
struct ZJHOST_API DatumOnDimensionParms {
  static OM::AttributeId offsetAttId;          // real, optional
  static OM::AttributeId extension_lineAttId;  // int, optional (1 or 2)
  static OM::AttributeId scaleAttId;           // real, optional
};
// Parameter objects made free-standing (the caller attaches them).
struct ZJHOST_API DatumOnDimensionParmsFactory {
  static OM::Object* object(double scale, int extension_line, double offset);
};
struct ZJHOST_API DatumOnFeatureParmsFactory {
  static OM::Object* object(double parameter);
};
struct ZJHOST_API DatumOnExtensionLineParmsFactory {
  static OM::Object* object(double parameter);
};
// Where a symbol's leader ends: the object, its view and the point.
class ZJHOST_API LeaderDefinition {
 public:
  tag_t GetTerminatorObject() const { return object_; }
  tag_t GetTerminatorView() const { return view_; }
  void GetTerminatorPoint(double point[3]) const;
  tag_t object_ = NULL_TAG;
  tag_t view_ = NULL_TAG;
  double point_[3] = {0.0, 0.0, 0.0};
};
}  // namespace Orv::Annot

// The part's datum display setting (1: datums shown the old way).
ZJHOST_API int ANN_GBL_ask_drf_datum_display(tag_t part);
ZJHOST_API logical ANN_DATUM_is_datum_arrow(tag_t symbol);
ZJHOST_API logical ANN_RETAIN_is_object_retained(tag_t annotation);
// Tries to drop a retain that has no reason; answers whether the object is usable
// (recorded; int queued under its name, else the symbol's state).
ZJHOST_API logical ANN_RETAIN_fix_no_reason_retains(tag_t annotation);
ZJHOST_API int ANN_RETAIN_ask_assoc_validity(tag_t annotation);
// The symbol's datum parameters: its own, else the cached ones (null when none).
ZJHOST_API Orv::OM::Object* ANN_DATUM_ask_any_parms(tag_t symbol);
// The kind of the datum by the class of its parameters.
ZJHOST_API logical ANN_DATUM_is_assoc_dim(tag_t symbol);
ZJHOST_API logical ANN_DATUM_is_assoc_extline(tag_t symbol);
ZJHOST_API logical ANN_DATUM_is_assoc_geometry(tag_t symbol);
// New parameters of the other kind replace the symbol's own (recorded).
ZJHOST_API void ANN_DATUM_change_to_extension_line_datum(tag_t symbol);
ZJHOST_API void ANN_DATUM_change_to_on_feature_datum(tag_t symbol);
// The extension line (1 or 2) of the datum's dimension parameters.
ZJHOST_API int ANN_DATUM_ask_extline_assoc(tag_t symbol);
// The end points of that extension line, false when the symbol cannot give them.
ZJHOST_API logical ANN_DATUM_ask_dim_ext_line_endpts(tag_t symbol, double start[3], double end[3]);
// The leader orientation (1 to 4), false when the symbol has none.
ZJHOST_API logical ANN_DATUM_ask_leader_orientation(tag_t symbol, int* orientation);
// Modifier of associativity j: int 3 of its record 38.
ZJHOST_API int ANN_ASSOC_ask_modf(tag_t annotation, int j);
// The point of a curve nearest to `point` seen in `matrix`, and its curve parameter
// (recorded; the parameter is the real queued under its name, else 0; the point is
// the one given).
ZJHOST_API void ANN_BASE_ASSOC_ask_nearest_point_and_parameter(tag_t curve, const double matrix[9],
                                                               const double point[3], double nearest[3],
                                                               double* parameter);
ZJHOST_API logical ANN_ARROW_has_arrows(tag_t annotation);
// The stub of the symbol's leader: its first and second point.
ZJHOST_API void ANN_ask_stub(tag_t symbol, double first[3], double second[3]);
// `v` rotated by `angle` radians about `axis` (right-handed).
ZJHOST_API void ANN_UTILS_rotate_vec(const double v[3], double angle, const double axis[3], double out[3]);
// The two extension lines of a dimension (start and end point each).
ZJHOST_API void DIM_ask_dimension_extension_lines(tag_t dimension, double lines[2][6]);
// The symbol operations named by role: orientation matrix (rows the symbol's axes),
// text box, text angle (radians), text alignment (1 to 9), anchor point, stub angle
// (degrees), stub flip (recorded) and leader definition. The text origin is the one
// ANN_ask_origin reads and ANN_BASE_set_mapped_origin writes.
ZJHOST_API void ANN_SYMBOL_ask_orientation(tag_t symbol, double matrix[9]);
ZJHOST_API void ANN_SYMBOL_ask_text_box(tag_t symbol, double* width, double* height);
ZJHOST_API double ANN_SYMBOL_ask_text_angle(tag_t symbol);
ZJHOST_API int ANN_SYMBOL_ask_text_alignment(tag_t symbol);
ZJHOST_API void ANN_SYMBOL_ask_anchor_point(tag_t symbol, double point[3]);
ZJHOST_API double ANN_SYMBOL_ask_stub_angle(tag_t symbol);
ZJHOST_API void ANN_SYMBOL_set_stub_flip(tag_t symbol, int flip);
ZJHOST_API Orv::Annot::LeaderDefinition ANN_SYMBOL_ask_leader(tag_t symbol);

namespace zjhost::annot {
struct DatumSymbol {
  bool datum_arrow = false;
  bool retained = false;
  bool retain_fixable = false;
  int assoc_validity = 0;
  int extline = 1;
  bool has_endpoints = false;
  double start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
  int leader_orientation = 0;  // 0: none
  double stub[2][3] = {{0, 0, 0}, {0, 0, 0}};
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double box_width = 0.0, box_height = 0.0;
  double text_angle = 0.0, stub_angle = 0.0;
  int alignment = 5;
  double anchor[3] = {0, 0, 0};
  Orv::Annot::LeaderDefinition leader;
  int stub_flip = 0;  // what ANN_SYMBOL_set_stub_flip wrote
};
ZJHOST_API DatumSymbol& datum_symbol(tag_t symbol);
ZJHOST_API void set_datum_display(tag_t part, int display);
ZJHOST_API void set_extension_lines(tag_t dimension, const double lines[2][6]);
}  // namespace zjhost::annot

// ---------------------------------------------------------------------------
// Services of the pass itself
// ---------------------------------------------------------------------------
// Changes the class of an annotation object (and its entity subtype; recorded).
ZJHOST_API void ANN_BASE_change_class_of_object(tag_t annotation, Orv::OM::ClassId cls, int subtype);
// The two queries of the annotation object whether it already is a centreline of the
// cylinder kind: of the old 3-D form and of the solid form (recorded; ints queued
// under their names, else 0).
ZJHOST_API logical ANN_BASE_is_3d_centerline(tag_t annotation);
ZJHOST_API logical ANN_BASE_is_solid_centerline(tag_t annotation);
// Whether a drafting aid is a weld symbol (stand-in state, default false).
ZJHOST_API logical ANN_WELD_is_weld(tag_t aid);
// Retained-annotation defaults: the fix-up of the part's retain parameters (recorded)
// and the writer of the retained colour, font and width (ANN_RETAIN_ask_gbl_cfw).
ZJHOST_API void ANN_RETAIN_fixup_gde(tag_t part);
ZJHOST_API void ANN_RETAIN_set_gbl_cfw(tag_t part, const int cfw[3]);
// The colour of the displayed part's palette closest to a colour (recorded; int queued
// under the name, else the colour itself).
ZJHOST_API int COLOR_ask_closest_color_in_displayed_part(int colour);
// The number of fonts of a part (stand-in state, 10 until set).
ZJHOST_API int ZJFONT_ask_fonts_of_part(tag_t part);
// All associativities of an annotation (its records 38, of any kind).
ZJHOST_API int ANN_ASSOC_ask_num_all_assoc(tag_t annotation);
// Brings the part's PMTEXT objects to QJ2 (recorded).
ZJHOST_API void PMTEXT_convert_to_qj2();

namespace zjhost::annot {
ZJHOST_API void set_weld(tag_t aid, bool on);
ZJHOST_API void set_font_count(tag_t part, int count);
}  // namespace zjhost::annot

// ===========================================================================
// Tabular notes of QJ3: the two border space factors, the old one (a 32-bit float
// member of the note, stand-in state per note, 0 until set) and the note's own
// operations (the host's virtual methods): its layout update (recorded), its sections
// (the note's section list, TABNOT_lists::sectionsAttId) and a section's position
// (stand-in state per section, zeros until set).
// ===========================================================================
namespace Orv {
class ZJHOST_API TABNOT {
 public:
  static OM::AttributeId horiz_border_space_factorAttId;  // real
  static OM::AttributeId vert_border_space_factorAttId;   // real
  static float AskBorderSpaceFactor(const OM::Object* note);
  static void UpdateLayout(OM::Object* note);
  static int AskSectionCount(const OM::Object* note);
  static tag_t AskSection(const OM::Object* note, int i);  // 0-based; 0 outside the list
  static void AskSectionPosition(const OM::Object* note, int i, double position[3]);
  static void SetSectionPosition(OM::Object* note, int i, const double position[3]);
};
}  // namespace Orv
// The computed and the proposed position of section i (0-based) of a note: what a test
// set for the section (zeros otherwise); recorded.
ZJHOST_API void TABNOT_update_section_position(Orv::OM::Object* note, int i, logical flag, double computed[3],
                                               double proposed[3]);
namespace zjhost::annot {
ZJHOST_API void set_border_space_factor(tag_t note, float factor);
ZJHOST_API void set_section_position(tag_t section, const std::array<double, 3>& position);
ZJHOST_API std::array<double, 3> section_position(tag_t section);
ZJHOST_API void set_section_update(tag_t section, const std::array<double, 3>& computed,
                                   const std::array<double, 3>& proposed);
}  // namespace zjhost::annot
