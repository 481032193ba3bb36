// Annotations, dimensions and section objects of the host: the display behaviour of
// sketch dimensions, the release conversion of a part's section objects, the
// annotation classes and their queries, text blocks, origins and boxes, arrows,
// the part's drafting preferences, the text-box computation, the old drafting
// routines du100 / du101 with their blocks, and the pattern data.
//
// Drafting entities (types 25 and 26) keep their content in records (see the
// drafting data access of the library). Their text blocks are the text objects of
// the entity: record 1202 number b is text block b, its link the block's
// sub-entity, which holds one record 104 per line (or, for a block without records
// 104, records 1774 linking to PMTEXT objects that hold the lines). Sub-entities the
// stand-in makes are entities of type zjhost::annot::kSubEntityType.
#pragma once
#include <cstddef>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

namespace Orv::Annot {
// Class identifiers of "Orv::Annot::DraftPoint", "Orv::Annot::BasicNote" and
// "Orv::Annot::LabelObject" (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId DraftPointClassId;
extern ZJHOST_API OM::ClassId BasicNoteClassId;
extern ZJHOST_API OM::ClassId LabelObjectClassId;
}  // namespace Orv::Annot

namespace Orv {
// Class identifier of "Orv::PMTEXT", the text object of one line of a text block.
extern ZJHOST_API OM::ClassId PMTEXTClassId;
}  // namespace Orv

namespace Orv::SI {
// Brings the section objects of a part (given by its object tag) up to date (recorded).
ZJHOST_API void SC_section_do_part_conversion(tag_t part);
}  // namespace Orv::SI

// Sets the display behaviour of a sketch dimension (recorded).
ZJHOST_API void DIM_set_skdim_disp_behavior(tag_t dimension, int behavior);

// ---------------------------------------------------------------------------
// Part merge: parts lists, fonts, annotation and PMI post-merge routines
// ---------------------------------------------------------------------------
#include <vector>

// Parts lists are tabular notes (record type 165) of subtype 11.
struct PLIST_prefs_s {
  int state_flag;  // the parts-list state flag
  int style;
};
// The preferences of a parts list (from SM_alloc; free with PLIST_free_prefs).
ZJHOST_API PLIST_prefs_s* PLIST_ask_prefs(tag_t plist);
ZJHOST_API void PLIST_set_prefs(tag_t plist, const PLIST_prefs_s* prefs);
ZJHOST_API void PLIST_free_prefs(PLIST_prefs_s* prefs);
// The preferences of section `section` (0 the first) of a parts list: asked (from
// SM_alloc; free with PLIST_free_prefs) and set. A section never set has the defaults.
ZJHOST_API PLIST_prefs_s* PLIST_ask_section_prefs(tag_t plist, int section);
ZJHOST_API void PLIST_set_section_prefs(tag_t plist, int section, const PLIST_prefs_s* prefs);
ZJHOST_API logical PLIST_update_symbols_with_plist_state_in_on();  // answer, default false
ZJHOST_API void PLIST_ask_position(tag_t plist, double position[3]);
ZJHOST_API void PLIST_set_position(tag_t plist, const double position[3]);
ZJHOST_API tag_t PLIST_ask_symbol(tag_t plist);
ZJHOST_API void PLIST_ask_flags(tag_t plist, logical flags[3]);
ZJHOST_API void PLIST_set_flags(tag_t plist, const logical flags[3]);
// The objects of a parts list: its sections, their rows and cells, its columns and
// its other member lists with their members (SM_alloc array).
ZJHOST_API void PLIST_ask_objects(tag_t plist, int* count, tag_t** objects);
ZJHOST_API void PLIST_reset_columns(tag_t plist);
ZJHOST_API tag_t PLIST_create_from_legacy_format(tag_t part);
ZJHOST_API void TABNOT_log_for_edit_operation(tag_t tabnot);
// Routing bill-of-materials parts lists. The routing settings, in the order they
// are set (setting, value), and the routing BOM default preferences (SM_alloc; free
// with PLIST_free_prefs: state flag 1, style 7).
enum : int {
  PLIST_ROUTING_FIRST = 0,
  PLIST_ROUTING_LENGTH = 1,
  PLIST_ROUTING_FABRICATION = 2,
  PLIST_ROUTING_QUANTITY = 3,
  PLIST_ROUTING_EXTRA1 = 4,
  PLIST_ROUTING_EXTRA2 = 5,
  PLIST_ROUTING_EXTRA3 = 6,
  PLIST_ROUTING_USER_OBJECTS = 7,
  PLIST_ROUTING_LAST = 8,
};
ZJHOST_API void PLIST_set_routing_setting(tag_t plist, int setting, int value);
ZJHOST_API PLIST_prefs_s* PLIST_routing_bom_ask_default_prefs();
// Columns of a parts list are objects of class "Orv::PLIST_general_col" or
// "Orv::PLIST_qty_col" (or another column class); rows hold objects and one text
// cell per column. Rows in order (SM_alloc array), the objects of a row (SM_alloc
// array), the text of a row's cell in a column (SM_alloc, null when none).
namespace Orv {
extern ZJHOST_API OM::ClassId PLIST_general_colClassId;
extern ZJHOST_API OM::ClassId PLIST_qty_colClassId;
}  // namespace Orv
ZJHOST_API void PLIST_ask_rows(tag_t plist, int* count, tag_t** rows);
ZJHOST_API void PLIST_ask_row_objects(tag_t row, int* count, tag_t** objects);
ZJHOST_API char* PLIST_ask_cell_text(tag_t row, tag_t column);
namespace Orv::Routing {
// The length and item columns of a routing parts list (0 when none).
ZJHOST_API tag_t Routing_GetLengthColumn(tag_t plist);
ZJHOST_API tag_t Routing_GetItemColumn(tag_t plist);
}  // namespace Orv::Routing
// The attribute a cell text names ("<W$=NAME>" or "$NAME"; SM_alloc, null when none).
ZJHOST_API char* PMTEXT_get_attribute_from_string(const char* text);
namespace zjhost::annotation {
// The routing settings of a parts list in the order set.
ZJHOST_API std::vector<std::pair<int, int>> routing_settings(tag_t plist);
// A column of the class (length column when `role` is 1, item column when 2).
ZJHOST_API tag_t add_plist_column(tag_t plist, Orv::OM::ClassId cls, int role);
// A row with its objects and cell texts by column.
ZJHOST_API tag_t add_plist_row(tag_t plist, std::vector<tag_t> objects,
                               std::vector<std::pair<tag_t, std::string>> cells);
}  // namespace zjhost::annotation
ZJHOST_API tag_t TABNOT_copy(tag_t tabnot, tag_t part);
namespace Orv {
struct ZJHOST_API PLISTFactory {
  // A new parts list of the part at the point (entity 165/11 on layer 1).
  static tag_t object(tag_t part, const double point[3], const PLIST_prefs_s* prefs, tag_t occurrence, bool flag1,
                      bool flag2, bool flag3);
};
}  // namespace Orv
namespace Orv::Note::Table {
ZJHOST_API void TabnotFixupPmtextReferences(int count, const tag_t* entities);
}  // namespace Orv::Note::Table

// Fonts: the merged font table gives whether fonts changed and a map (SM_alloc).
ZJHOST_API tag_t ZJFONT_ask_fte_tag_of_part(tag_t part);
ZJHOST_API void ZJFONT_add_merged_fonts(tag_t new_table, tag_t target_table, logical* changed, int** map);
ZJHOST_API void ZJFONT_map_entity(tag_t entity, const int* map);

// Post-merge routines of annotation, PMI and tolerance features (answers where they give one).
ZJHOST_API logical ANNOT_root_post_process_merge(tag_t entity);
ZJHOST_API logical PMI_GLOBALSET_post_process_merge(tag_t entity);
ZJHOST_API void PMI_FILTER_post_process_merge(tag_t entity);
ZJHOST_API void TOL_FEAT_post_process_merge(tag_t entity);
ZJHOST_API void ANNOT_annotation_post_merge(tag_t annotation);
ZJHOST_API void PMTEXT_post_merge(tag_t pmtext);
ZJHOST_API logical ANN_USRSYM_is_unified_symbol_piece(tag_t entity);
namespace Orv::Annot::CustomSymbolUtil {
ZJHOST_API bool IsTextSymbol(tag_t entity);
ZJHOST_API bool IsSymbolMember(tag_t entity);
ZJHOST_API void MakeAlive(tag_t entity);
}  // namespace Orv::Annot::CustomSymbolUtil
namespace Orv::Annot::ANASOCandAssociation {
ZJHOST_API bool HasAssociation(tag_t target);
}  // namespace Orv::Annot::ANASOCandAssociation
struct ANNOT_associativity_s {
  int kind;  // compared with 5
  tag_t view;
};
ZJHOST_API void ANN_TARGET_ask_associativity(tag_t target, int code, ANNOT_associativity_s* out);
ZJHOST_API void ANN_TARGET_reattach_to_view(tag_t target, tag_t view, int code);
// The flag byte of an image (class "Orv::Annot::Image").
ZJHOST_API bool ANNOT_image_ask_flag(tag_t image);
ZJHOST_API void ANNOT_image_set_flag(tag_t image, bool on);
namespace Orv::Drawing::SectionLine {
ZJHOST_API void FixupLabelsForPartMerge(tag_t entity);
}  // namespace Orv::Drawing::SectionLine
ZJHOST_API void pat_merge_list_table(tag_t entity);
ZJHOST_API tag_t et9409(const tag_t* entity);
ZJHOST_API int inq_udf_status(tag_t entity);
// Loads a tolerance-settings entity's settings into the block tolcom.
ZJHOST_API void es5397(const tag_t* entity);

namespace zjhost::annotation {
ZJHOST_API void set_plist_objects(tag_t plist, std::vector<tag_t> objects);
// Settings es5397 loads for an entity: ints by tolcom int position.
ZJHOST_API void set_tolerance_settings(tag_t entity, std::vector<std::pair<int, int>> ints);
}  // namespace zjhost::annotation
// Class queries
// ---------------------------------------------------------------------------
// Whether the object is of class Orv::Annot::DraftPoint (or a subclass).
ZJHOST_API logical ANN_DRFPT_is_draft_point(tag_t object);
// Whether the note is a vertical note (stand-in state per annotation, default false).
ZJHOST_API logical ANN_NOTE_is_vertical_note(tag_t note);

// ---------------------------------------------------------------------------
// Origin, box and arrows (stand-in state per annotation; zeros until set)
// ---------------------------------------------------------------------------
ZJHOST_API void ANN_ask_origin(tag_t annotation, double origin[3]);
ZJHOST_API void ANN_BASE_set_mapped_origin(tag_t annotation, const double origin[3]);
// The two corners of the annotation's box: corners[0] lower left, corners[1] upper right.
ZJHOST_API void ANN_BASE_ask_box_corners(tag_t annotation, double corners[2][3]);
// The same two corners as the crosshatch conversion reads and writes them.
ZJHOST_API void ANN_ask_box_corners(tag_t annotation, double corners[2][3]);
ZJHOST_API void ANN_set_box_corners(tag_t annotation, const double corners[2][3]);
// The number of arrows: the records of code index 1116 the annotation holds.
ZJHOST_API int ANN_ARROW_ask_num_arrows(tag_t annotation);
// The annotation's own text setting that the drafting text settings are prepared
// with (an operation of the host annotation class; stand-in state, default 0).
ZJHOST_API int ANN_BASE_ask_text_setting(tag_t annotation);

// ---------------------------------------------------------------------------
// Text blocks
// ---------------------------------------------------------------------------
ZJHOST_API int ANN_TEXT_ask_text_block_count(tag_t annotation);
// Lines of text block `block` (1-based): its records 104, else its records 1774.
ZJHOST_API int ANN_TEXT_ask_line_count(tag_t annotation, int block);
// Line `line` of block `block`: the block's sub-entity and the line's text (from
// SM_alloc, terminated; the caller frees it with SM_free).
ZJHOST_API void ANN_TEXT_ask_text_data(tag_t annotation, int block, int line, tag_t* text_block, char** text);
// Whether a line of a block holds a character other than a blank, a line feed, a
// carriage return or character 3.
ZJHOST_API logical ANN_TEXT_has_displayable_text(tag_t annotation);
// The text sizes of a block: doubles 19, 35, 39 and 43 of its record 1202.
ZJHOST_API void ANN_TEXT_ask_text_sizes(tag_t annotation, int block, double sizes[4]);
ZJHOST_API void ANN_TEXT_set_text_sizes(tag_t annotation, int block, const double sizes[4]);

// What a new text block is made of.
struct ANN_TEXT_block_data_s {
  std::string text;
  double origin[3] = {0, 0, 0};
  double angle = 0.0;  // radians
  double char_size = 0.0;
  double aspect_ratio = 0.0;
  double gap_size = 0.0;
  double line_spacing = 0.0;
  int font = 0;
  int width = 0;
  int justification = 0;
  int colour = 0;
};
// Appends a text block: a new sub-entity with one record 104 per line of the text
// (lines split at line feeds) and a record 1202 linking to it, holding font (int 3),
// justification (int 5), colour (int 6), origin (doubles 7-8), angle (15), size
// (19), aspect ratio (35), gap (39), line spacing (43) and width (int 4).
ZJHOST_API void ANN_TEXT_create_text_block(tag_t annotation, const ANN_TEXT_block_data_s* data);
namespace zjhost::annot {
// Appends a text block as ANN_TEXT_create_text_block does, for the stand-in's own
// objects (no call recorded).
ZJHOST_API void add_text_block(tag_t annotation, const ANN_TEXT_block_data_s& data);
}  // namespace zjhost::annot

// Gives a PMTEXT object its text.
ZJHOST_API void PMTEXT_set_text(tag_t pmtext, const char* text);

// ---------------------------------------------------------------------------
// Text-box computation (recorded; answers queued under the routine's name)
// ---------------------------------------------------------------------------
struct TC_text_data_s {
  int line_count = 0;
  int symbol_count = 0;
  double sizes[4] = {0, 0, 0, 0};
  double box[4] = {0, 0, 0, 0};
};
// The text, box and symbol data of an annotation's last block.
ZJHOST_API void TC_ask_text_data(tag_t annotation, TC_text_data_s* data);
// The host's drafting text settings; each set made must be released with
// TC_DRAFT_free_settings (the stand-in counts the open ones).
struct TC_DRAFT_settings_s;
ZJHOST_API TC_DRAFT_settings_s* TC_DRAFT_init_settings(tag_t part, logical vertical, int annotation_setting);
ZJHOST_API void TC_DRAFT_free_settings(TC_DRAFT_settings_s* settings);
// The box of the lines: box[0] is its first value; queued reals under
// "TC_calc_text_box" give box[0] .. box[3] (default: the data's first size, 0, 0, 0).
ZJHOST_API void TC_calc_text_box(TC_DRAFT_settings_s* settings, const TC_text_data_s* data, int line_count,
                                 const char* const* lines, double box[4]);

// ---------------------------------------------------------------------------
// The part's drafting preferences (stand-in state per part)
// ---------------------------------------------------------------------------
struct ANN_GBL_cfw_s {
  int colour = 0;
  int font = 0;
  int width = 0;
};
struct ANN_GBL_char_parms_s {
  double char_size = 0.0;
  double aspect_ratio = 0.0;
  double gap_size = 0.0;
  double line_spacing = 0.0;
  int font = 0;
  int width = 0;
  int justification = 0;
};
ZJHOST_API void ANN_GBL_ask_centerline_cfw(tag_t part, ANN_GBL_cfw_s* cfw);
ZJHOST_API void ANN_GBL_set_centerline_cfw(tag_t part, const ANN_GBL_cfw_s* cfw);
ZJHOST_API void ANN_GBL_ask_xhatch_cfw(tag_t part, ANN_GBL_cfw_s* cfw);
ZJHOST_API void ANN_GBL_set_xhatch_cfw(tag_t part, const ANN_GBL_cfw_s* cfw);
ZJHOST_API double ANN_GBL_ask_dimension_text_angle(tag_t part);  // degrees
ZJHOST_API double ANN_GBL_ask_drafting_aid_angle(tag_t part);    // degrees
ZJHOST_API void ANN_GBL_ask_drafting_char_parms(tag_t part, ANN_GBL_char_parms_s* parms);
ZJHOST_API logical ANN_GBL_is_grip_composite_gdt(tag_t part);
ZJHOST_API logical ANN_GBL_ask_fill_fp_arrowheads(tag_t part);
ZJHOST_API double ANN_GBL_ask_frame_size(tag_t part);
ZJHOST_API double ANN_GBL_ask_fp_arrow_fill_dist(tag_t part);

// Frame settings of an annotation (recorded).
ZJHOST_API void es2594(const tag_t* annotation, const int* grip_composite, const int* fill_arrowheads,
                       const double* frame_size, const double* fill_distance);
// The part's creation colour, font and width (recorded; answers queued as ints
// under the routine's name, default 1, 1, 1).
ZJHOST_API void ES_ask_creation_display_data(int* colour, int* font, int* width);

// ---------------------------------------------------------------------------
// Old drafting routines and blocks
// ---------------------------------------------------------------------------
// Block "eddba" (64 bytes): word 0 (byte 0) the tag of the current drafting entity,
// word 1 (byte 4) the sub-entity holding the symbols of the current line or arc.
// Block "cdcom" (1024 bytes): the drafting defaults (int at byte 940 the centreline
// width, at 984 the crosshatch width).
// Makes the entity the current drafting entity; the handle names it for du101.
ZJHOST_API void du100(const tag_t* entity, int* handle);
// Makes the entity of the handle current again (eddba word 0).
ZJHOST_API void du101(const int* handle);

// Pattern data: when a test has installed a pattern-data object and its flag is on,
// these answer for the current drafting object (every call recorded).
ZJHOST_API int patflg();
ZJHOST_API int lnsflg();
ZJHOST_API int arsflg();
ZJHOST_API int txsflg();
ZJHOST_API void pat_draft_type(int* type);
ZJHOST_API void pat_line_num_segs(int* count);
// Segments first .. first+count-1 (1-based), four doubles each.
ZJHOST_API void pat_line_endpoints(const int* first, const int* count, double* points);
ZJHOST_API void pat_arc_num_segs(int* count);
ZJHOST_API void pat_arc_data(double centre[2], double* radius, double* start, double* end);
ZJHOST_API void pat_arc_angles(const int* segments, double angles[2]);
ZJHOST_API void pat_text_data(double data[10]);
ZJHOST_API void pat_text_font(int* font);
ZJHOST_API void pat_text_just(int* justification);
// Line `line` (1-based): its line word, length and at most `capacity` characters.
ZJHOST_API void pat_text_string(const int* line, const int* capacity, int* word, int* length, char* chars);
ZJHOST_API void pat_text_line_count(int* count);
ZJHOST_API void pat_arrow_data(int ints[4], double doubles[6]);
ZJHOST_API void pat_lns_num_syms(int* count);
ZJHOST_API void pat_ars_num_syms(int* count);
// Symbol `index` (1-based): 4 ints (the link first) and 2 doubles.
ZJHOST_API void pat_lns_sym_block_data(const int* index, int ints[4], double doubles[2]);
ZJHOST_API void pat_ars_sym_block_data(const int* index, int ints[4], double doubles[2]);
// Symbol block `index`: 5 ints (the link first) and 3 doubles.
ZJHOST_API void pat_txs_sym_block_data(const int* index, int ints[5], double doubles[3]);
ZJHOST_API void pat_sym_block_data(const int* index, int ints[5], double doubles[3]);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::annot {

// Record type of the sub-entities the stand-in makes for text blocks.
constexpr int kSubEntityType = 28;

struct SymbolData {
  int ints[4] = {0, 0, 0, 0};
  double doubles[2] = {0, 0};
};
struct SymbolBlockData {
  int ints[5] = {0, 0, 0, 0, 0};
  double doubles[3] = {0, 0, 0};
};
struct PatternText {
  int word = 0;
  std::string chars;
};
// The drafting object the pattern routines describe.
struct PatternData {
  int pat = 1, lns = 0, ars = 0, txs = 0;  // the four flags
  int draft_type = 0;
  std::vector<double> line_points;          // four doubles per segment
  int arc_segments = 1;
  double arc_centre[2] = {0, 0};
  double arc_radius = 0, arc_start = 0, arc_end = 0;
  double arc_angles[2] = {0, 0};            // what pat_arc_angles gives
  double text_data[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int text_font = 0, text_just = 0;
  std::vector<PatternText> text_lines;
  int arrow_ints[4] = {0, 0, 0, 0};
  double arrow_doubles[6] = {0, 0, 0, 0, 0, 0};
  std::vector<SymbolData> line_symbols, arc_symbols;
  std::vector<SymbolBlockData> text_symbol_blocks, symbol_blocks;
};
// Installs the pattern data (the flags then answer from it); clear_pattern removes it.
ZJHOST_API void install_pattern(const PatternData& data);
ZJHOST_API void clear_pattern();

ZJHOST_API void set_vertical_note(tag_t note, bool on);
ZJHOST_API void set_box_corners(tag_t annotation, const double lower_left[3], const double upper_right[3]);
ZJHOST_API void set_text_setting(tag_t annotation, int setting);

// The part's drafting preferences, all at once.
struct Preferences {
  ANN_GBL_cfw_s centerline{1, 1, 1};
  ANN_GBL_cfw_s xhatch{1, 1, 1};
  double dimension_text_angle = 0.0;
  double drafting_aid_angle = 0.0;
  ANN_GBL_char_parms_s chars{};
  bool grip_composite_gdt = false;
  bool fill_fp_arrowheads = false;
  double frame_size = 0.0;
  double fp_arrow_fill_dist = 0.0;
};
ZJHOST_API Preferences& preferences(tag_t part);

// A PMTEXT object holding the text; its text read back.
ZJHOST_API tag_t create_pmtext(const std::string& text);
ZJHOST_API std::string pmtext_text(tag_t pmtext);

// Drafting text settings made and not yet released.
ZJHOST_API int open_text_settings();

}  // namespace zjhost::annot

// ---------------------------------------------------------------------------
// Weld symbols: the weld data and creation services, and what the conversion of
// old weld-symbol groups reads of their drafting members
// ---------------------------------------------------------------------------
// Size of every text field of the weld data (terminator included).
constexpr int PMI_WELD_TEXT_SIZE = 133;
constexpr int WELD_SYM_MAX_LEADERS = 7;
struct PMI_WELD_data_s {
  int ref_line_type;
  int peripheral_status;
  int flag_status;
  int stagger_status;
  int fork_type;
  int basic_symbol[2];
  int additional_symbol[2];
  double symbol_size;
  double symbol_size_factor;  // the value after the size
  int prefix_code[2];
  char value_text[2][PMI_WELD_TEXT_SIZE];
  char dimension_text[2][PMI_WELD_TEXT_SIZE];
  int tail_count;
  char** tail_texts;  // tail_count texts; the array and each text from SM_alloc (the caller frees)
  double reference_point[3];
  char standard[8];
};
// Resets every value of the weld data to 0 / empty (the tail list is forgotten, not freed).
ZJHOST_API void WELD_SYM_initialize_parameters(PMI_WELD_data_s* data);
struct WELD_SYM_leader_s {
  double origin[3];
  double values[3];
};
struct WELD_SYM_leader_data_s {
  int count;
  int direction;   // 1: the leaders run to smaller x
  int peripheral;  // 1 when the weld is all round
  int reserved;
  WELD_SYM_leader_s leaders[WELD_SYM_MAX_LEADERS];
};
// The stub length of a new symbol (recorded; the real queued under the routine's
// name, 1.0 when none).
ZJHOST_API void WELD_calculate_stub_length(const PMI_WELD_data_s* data, int direction, double scale, double* stub);
struct WELD_SYM_creation_data_s {
  double origin[3];
  WELD_SYM_leader_data_s leader;
  const PMI_WELD_data_s* weld;
};
ZJHOST_API void WELD_SYM_init_creation_data(WELD_SYM_creation_data_s* creation, const double origin[3],
                                            const WELD_SYM_leader_data_s* leader, const PMI_WELD_data_s* weld);
// Creates a weld symbol in the work part: 0 and the new symbol, or the host's error
// code (see zjhost::weld::script_creation). Recorded.
ZJHOST_API int WELD_SYM_create_weld_symbol(int options, const WELD_SYM_creation_data_s* creation, tag_t* symbol);

// Line and arrow preferences of an annotation: the colours of its lines, arrows and
// extension lines first.
struct ANN_line_arrow_prefs_s {
  int colour[3];
  int font[3];
  int width[3];
};
ZJHOST_API void ANN_ask_object_line_arrow_preferences(tag_t annotation, ANN_line_arrow_prefs_s* prefs);
ZJHOST_API void ANN_set_object_line_arrow_preferences(tag_t annotation, const ANN_line_arrow_prefs_s* prefs);
// Text parameters of one text block (stand-in state per annotation and block).
struct ANN_TEXT_parms_s {
  int colour;
  int font;
  int density;
  double angle;
  double char_size;
  double aspect_ratio;
  double gap_factor;
  double line_spacing;
};
// Text blocks of a weld symbol whose parameters the conversion hands over.
constexpr int WELD_SYM_TEXT_BLOCKS = 4;
ZJHOST_API void ANN_TEXT_ask_text_parms(tag_t annotation, int block, ANN_TEXT_parms_s* parms);
ZJHOST_API void ANN_TEXT_set_text_parms(tag_t annotation, int block, const ANN_TEXT_parms_s* parms);
// Arrow `arrow` (1-based) of a drafting entity: its origin (doubles 4 and 5 of its
// record 1116; z 0). A missing arrow is a misuse (origin 0).
ZJHOST_API void ANN_ARROW_ask_origin(tag_t entity, int arrow, double origin[3]);
// Line `line` (1-based; record 44) of a drafting entity: its segment count (0 when
// the line is missing) and the end points of segment `segment` (1-based; z 0).
ZJHOST_API int ANN_LINE_ask_segment_count(tag_t entity, int line);
ZJHOST_API void ANN_LINE_ask_end_points(tag_t entity, int line, int segment, double start[3], double end[3]);
// Writes the end points (x and y) of that segment back.
ZJHOST_API void ANN_LINE_rewrite_segment(tag_t entity, int line, int segment, const double start[3],
                                         const double end[3]);
// The view of association n (1-based) of an annotation: its record n of code index
// 1382 (0 when it has none).
ZJHOST_API tag_t ANN_ASSOC_ask_assoc_view(tag_t annotation, int n);
// A model point seen in a view: the view's matrix (rows) times the point; the point
// as it is without a view. The drafting setting given is accepted and not used.
ZJHOST_API void ANN_map_point(tag_t view, const double point[3], int setting, double out[3]);
// Draft-point information: its 3-D position (reals 1-3 of its [2] records).
struct ANN_DRFPT_info_s {
  double position[3];
};
ZJHOST_API void ANN_DRFPT_ask_drf_point_info(tag_t point, ANN_DRFPT_info_s* info);
// An associativity of a line: kind 1 one object with its type and modifier; kind 2
// two draft points with their information.
struct ANN_assoc_line_s {
  int kind;
  tag_t object;
  int type;
  int modifier;
  tag_t points[2];
  ANN_DRFPT_info_s info[2];
};
ZJHOST_API void ANN_ASSOC_init_assoc_line(ANN_assoc_line_s* assoc);
// The retained colour, font and width of a part's annotations (zeros until a test
// sets them with zjhost::annot::set_retained_cfw).
ZJHOST_API void ANN_RETAIN_ask_gbl_cfw(tag_t part, int cfw[3]);
namespace zjhost::annot {
ZJHOST_API void set_retained_cfw(tag_t part, int colour, int font, int width);
}  // namespace zjhost::annot
// Dimension text angle (degrees) and weld-symbol standard of the part's drafting
// preferences (ANN_GBL_ask_dimension_text_angle reads the angle back).
ZJHOST_API void ANN_GBL_set_dimension_text_angle(tag_t part, double angle);
ZJHOST_API int ANN_GBL_ask_weld_symbol_std(tag_t part);
ZJHOST_API void ANN_GBL_set_weld_symbol_std(tag_t part, int standard);
// Regenerates an annotation (recorded).
ZJHOST_API void DSS_REGEN_regen_object(tag_t object);
// Blanks (1) or unblanks (0) an entity (display word 6; stand-in state).
ZJHOST_API void ES_write_blank_status(tag_t entity, int blanked);
ZJHOST_API int ES_ask_blank_status(tag_t entity);

namespace zjhost::weld {
// A weld symbol the stand-in made, with what it was made of.
struct Symbol {
  tag_t tag = NULL_TAG;
  double origin[3] = {0, 0, 0};
  WELD_SYM_leader_data_s leader{};
  PMI_WELD_data_s data{};              // tail_texts null; the texts are in `tails`
  std::vector<std::string> tails;
};
ZJHOST_API const std::vector<Symbol>& symbols();
// The next WELD_SYM_create_weld_symbol answers `code` and makes a symbol only when
// `make_symbol` (queued; without a script: 0 and a symbol).
ZJHOST_API void script_creation(int code, bool make_symbol);
}  // namespace zjhost::weld

// ---------------------------------------------------------------------------
// Product manufacturing information: the part's PMI global set, smart-model product
// definitions with their attributes and instances, PMI displays and objects, and
// the flipped transforms of annotations. Objects are made by tests (see zjhost::pmi)
// or by the services below; PMI entities are entities of types 155 and 158 whose
// class says what they are.
// ---------------------------------------------------------------------------
#include <functional>

extern ZJHOST_API Orv::OM::ClassId SMSP_PDClassId;                    // a tagged object
extern ZJHOST_API Orv::OM::ClassId SMRT_MODELClassId;                 // an SMSP_PD
extern ZJHOST_API Orv::OM::ClassId SMSP_ATTClassId;                   // an entity class
extern ZJHOST_API Orv::OM::ClassId SMRT_MODEL_attributesClassId;      // an SMSP_ATT
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_toleranceClassId;         // an SMSP_ATT
extern ZJHOST_API Orv::OM::ClassId SMSP_INST_instance_attr_setClassId;  // a tagged object
extern ZJHOST_API Orv::OM::ClassId SMSP_INST_combinedClassId;         // an instance set
extern ZJHOST_API Orv::OM::ClassId PMI_GLOBALSETClassId;              // a tagged object
extern ZJHOST_API Orv::OM::ClassId ANNOT_annotationClassId;           // an entity class

// The one-byte conversion member of a PMI object (written after OM__log).
struct ZJHOST_API SMSP_ATT {
  static Orv::OM::AttributeId in_conversionAttId;  // logical, optional
};

// The part's PMI global set (0 when it has none). PMI_GLOBALSET_create makes one for
// the part object (0 when a test scripted "PMI_GLOBALSET_create" to make none).
ZJHOST_API tag_t PMI_GLOBALSET_ask_pmi_globalset(tag_t part);
ZJHOST_API tag_t PMI_GLOBALSET_create(tag_t part);
// Adds a member (recorded; a member already in the set is not added again).
ZJHOST_API void PMI_GLOBALSET_add_member(tag_t set, tag_t member);
// The members in order (SM_alloc array, null when none).
ZJHOST_API void PMI_GLOBALSET_ask_members(tag_t set, int* count, tag_t** members);
ZJHOST_API void PMI_GLOBALSET_set_release_number(tag_t set, int release);    // recorded
ZJHOST_API void PMI_GLOBALSET_add_combined_instance(tag_t set, tag_t instance);  // recorded

// Smart models and product definitions.
ZJHOST_API void SMRT_MODEL_assign_requirement_number(tag_t attributes);  // recorded
// The product definitions of the part (`kind` 50: smart models), SM_alloc array.
ZJHOST_API void SMSP_PD_ask_product_definitions(tag_t part, int kind, int* count, tag_t** pds);
ZJHOST_API void SMRT_MODEL_refresh(tag_t model);  // recorded
// A product definition's attributes (its member SMSP_PD::attributes) and a model's
// instance attribute sets, in order (SM_alloc arrays).
ZJHOST_API void SMRT_MODEL_ask_attributes(tag_t model, int* count, tag_t** attributes);
ZJHOST_API void SMRT_MODEL_ask_instances(tag_t model, int* count, tag_t** instances);
ZJHOST_API void SMRT_MODEL_set_attributes(tag_t model, int count, const tag_t* attributes);
ZJHOST_API void SMRT_MODEL_ask_range(tag_t model, double range[2]);
// The model's own value for a product-definition name (stand-in state, default 0).
ZJHOST_API int SMRT_MODEL_ask_name_value(tag_t model, const char* name);
ZJHOST_API int ES_count_ref_set_links(tag_t object);
ZJHOST_API logical FEAT_is_proto_part_of_object_loaded(tag_t object);
// The next free product-definition name of the part ("PD_<n>"), at most 63 bytes.
ZJHOST_API void SMSP_PD_ask_next_name(tag_t part, char name[64]);
// An attribute's data (SM_alloc; the caller frees it).
struct SMSP_ATT_data_s {
  int kind;
  double value;
};
ZJHOST_API SMSP_ATT_data_s* SMSP_ATT_ask_data(tag_t attribute);
// What a new product definition is made of.
struct SMSP_PD_data_s {
  int attribute_count;
  const tag_t* attributes;
  const SMSP_ATT_data_s* attribute_data;
  double range[2];
  char name[64];
  int name_value;
};
namespace Orv {
struct ZJHOST_API SMSP_PDFactory {
  // A new product definition of the part holding the data's attributes (recorded).
  static tag_t create(const SMSP_PD_data_s* data, tag_t part);
  // The converted definition of one attribute (recorded; 0 when a test scripted
  // "Orv::SMSP_PDFactory::for_qj4_part_convert" to make none).
  static tag_t for_qj4_part_convert(tag_t attribute);
};
struct ZJHOST_API SMSP_PD_pre_qj4_refFactory {
  static tag_t from_source_and_assembly_pd(tag_t source, tag_t assembly_pd, tag_t part_occurrence);  // recorded
};
}  // namespace Orv

// Instance attribute sets: their attribute, display settings, objects and views.
ZJHOST_API tag_t SMSP_INST_ask_attribute(tag_t instance);
ZJHOST_API void SMSP_INST_ask_display_settings(tag_t instance, int settings[3]);
ZJHOST_API void SMSP_INST_ask_objects(tag_t instance, int* count, tag_t** objects);
ZJHOST_API logical SMSP_INST_is_view_dependent(tag_t instance);
ZJHOST_API void SMSP_INST_ask_views(tag_t instance, int* count, tag_t** views);
// The display annotation a product definition makes for an attribute: an entity of
// type 158 subtype 0, class ANNOT_annotation, in the work part (recorded).
ZJHOST_API tag_t SMSP_PD_create_display_annotation(tag_t pd, tag_t attribute);
ZJHOST_API void ANNOT_set_display_settings(tag_t annotation, const int settings[3]);
ZJHOST_API void ANNOT_add_objects(tag_t annotation, int count, const tag_t* objects);
// The two host values an aligned display's offset comes from: the annotation's size
// value and a value of its text data (stand-in state, default 1.0 each).
ZJHOST_API double ANNOT_ask_size_value(tag_t annotation);
ZJHOST_API double ANNOT_ask_text_value(tag_t annotation);
ZJHOST_API void ANN_ORIGIN_align_at_an_offset(tag_t annotation, tag_t previous, int a, int b, double offset,
                                              logical flag);  // recorded

// Tolerance models of a part: the model (0 none; the null tag asks for the work
// part's), its sets of kind 0 and 1 (0 none) and their members (SM_alloc array).
ZJHOST_API tag_t TOL_FEAT_ask_tolerance_model(tag_t part);
ZJHOST_API tag_t TOL_FEAT_MODEL_ask_set(tag_t model, int kind);
ZJHOST_API void TOL_FEAT_SET_ask_members(tag_t set, int* count, tag_t** members);

// PMI objects of a part by kind: a 6-byte mask selects kinds (bit k of byte k / 8 is
// kind k). PMI_ask_objects_in_part gives them all (SM_alloc array);
// PMI_cycle_objects_in_part the one after `previous` (0 starts; 0 at the end).
ZJHOST_API void PMI_ask_objects_in_part(tag_t part, const unsigned char mask[6], int option, int* count,
                                        tag_t** objects);
ZJHOST_API tag_t PMI_cycle_objects_in_part(tag_t part, const unsigned char mask[6], int option, tag_t previous);
ZJHOST_API logical PMI_is_pmi_display(tag_t object);
ZJHOST_API void PMI_update_reading_direction_one_symbol(tag_t annotation, const double matrix[9]);  // recorded
ZJHOST_API logical ANN_is_inherited_pmi(tag_t annotation);
namespace Orv::PMI {
// Adds the display instance of a PMI object (recorded; the display a test gave the
// object joins the part's global set).
ZJHOST_API void AddPMIDisplayInstance(tag_t object, bool flag);
namespace SMSP {
ZJHOST_API tag_t GetProductDefinition(tag_t display);
}  // namespace SMSP
namespace Target {
ZJHOST_API void ConvertDatumTargetToQj5(tag_t aid);  // recorded
ZJHOST_API void ConvertRegionTracking(tag_t object);  // recorded
}  // namespace Target
}  // namespace Orv::PMI

// Annotations of a part and their contexts.
namespace Orv::Annot {
struct QueryPropertyData {
  tag_t part = NULL_TAG;
};
class ZJHOST_API Context {
 public:
  explicit Context(bool answer) : answer_(answer) {}
  bool Test() const { return answer_; }

 private:
  bool answer_;
};
namespace Service {
// Calls `each` for every annotation (class ANNOT_annotation) of the part, in order.
ZJHOST_API void ForAllAnnotations(const QueryPropertyData& query, const std::function<void(tag_t)>& each);
// The annotation's context (null when it has none; owned by the host).
ZJHOST_API const Context* GetContext(tag_t annotation);
}  // namespace Service
}  // namespace Orv::Annot

// Transforms of annotations: a transform is an object with a 4x4 matrix (row by row);
// a flipped transform also has a base plane (another transform).
ZJHOST_API tag_t ANNOT_ask_xform(tag_t annotation);
ZJHOST_API void ANNOT_set_xform(tag_t annotation, tag_t xform);
ZJHOST_API logical XFORM_is_flipped_xform(tag_t xform);
ZJHOST_API tag_t XFORM_flipped_ask_base_plane(tag_t xform);
ZJHOST_API void XFORM_ask_xform(tag_t xform, double matrix[16]);

namespace zjhost::pmi {
// A product definition (SMSP_PD) or smart model (SMRT_MODEL) of the part with its
// attributes (listed by SMSP_PD_ask_product_definitions when `listed`).
ZJHOST_API tag_t add_product_definition(tag_t part, bool model, std::vector<tag_t> attributes, bool listed = true);
// An instance attribute set of a model (combined: of class SMSP_INST_combined).
struct Instance {
  tag_t attribute = NULL_TAG;
  int settings[3] = {0, 0, 0};
  std::vector<tag_t> objects;
  std::vector<tag_t> views;  // view dependent when not empty
  bool combined = false;
};
ZJHOST_API tag_t add_instance(tag_t model, const Instance& instance);
ZJHOST_API void set_ref_set_links(tag_t object, int count);
ZJHOST_API void set_proto_part_loaded(tag_t object, bool loaded);
ZJHOST_API void set_tolerance_model(tag_t part, tag_t model, tag_t set1, std::vector<tag_t> members1, tag_t set0,
                                    std::vector<tag_t> members0);
// A PMI object of the part of kind 0..47.
ZJHOST_API void add_pmi_object(tag_t part, tag_t object, int kind);
ZJHOST_API void set_pmi_display(tag_t object, tag_t product_definition);
// The display AddPMIDisplayInstance adds for an object.
ZJHOST_API void set_display_of(tag_t object, tag_t display);
ZJHOST_API void set_inherited(tag_t annotation, bool on);
ZJHOST_API void set_context(tag_t annotation, bool answer);
ZJHOST_API void set_values(tag_t annotation, double size, double text);
// A transform object with its matrix (flipped when it has a base plane).
ZJHOST_API tag_t add_xform(const double matrix[16], tag_t base_plane = NULL_TAG);
// Replaces the matrix of a transform object (add_xform).
ZJHOST_API void set_xform_matrix(tag_t xform, const double matrix[16]);
ZJHOST_API tag_t global_set(tag_t part);
ZJHOST_API std::vector<tag_t> global_set_members(tag_t set);
ZJHOST_API int release_number_of(tag_t set);
struct Display {
  tag_t pd = NULL_TAG, attribute = NULL_TAG;
  int settings[3] = {0, 0, 0};
  std::vector<tag_t> objects;
};
ZJHOST_API Display display(tag_t annotation);
// Objects made by the factories, in order.
ZJHOST_API const std::vector<tag_t>& created_pds();
}  // namespace zjhost::pmi
// ===========================================================================
// Annotation model of V16 and later: conversion flags, parameter objects, retain
// state, the part's annotation settings table, datum identifiers and the
// object-level setters the release conversions hand old values to.
// ===========================================================================
namespace Orv::Annot {
// The old parameter object of a note or label (Orv::Annot::AnnotationObject::parms)
// and of an angular dimension (Orv::Annot::BaseDimension::parms): a pointer member
// of the entity's object naming an object of class "Orv::Annot::OldParameters",
// whose first value is its int member OldParameters::first.
extern ZJHOST_API OM::ClassId OldParametersClassId;
struct ZJHOST_API AnnotationObject {
  static OM::AttributeId parmsAttId;  // pointer, optional
};
struct ZJHOST_API BaseDimension {
  static OM::AttributeId parmsAttId;  // pointer, optional
};
struct ZJHOST_API OldParameters {
  static OM::AttributeId firstAttId;  // int
};
}  // namespace Orv::Annot

// The V16 origin object of an annotation (ANNOT_annotation::origin; optional tag,
// null while the annotation has none) and the annotation's own length member
// (ANNOT_annotation::length, the value the old record [108] held).
struct ZJHOST_API ANNOT_annotation {
  static Orv::OM::AttributeId originAttId;  // tag, optional
  static Orv::OM::AttributeId lengthAttId;  // real, optional
};

// Whether the entity was already brought to the V16 annotation model: true once
// ANN_SUBENT_convert ran on it (stand-in state per entity).
ZJHOST_API logical ANN_BASE_is_converted_to_v16(tag_t entity);
// The host's conversion of an entity's sub-entities (recorded); marks it converted.
ZJHOST_API void ANN_SUBENT_convert(tag_t entity, int version);
// Folds the old general-data record [42] into the object (recorded); the stand-in
// deletes the entity's [42] records.
ZJHOST_API void ANN_BASE__convert_away_GENDAT_record(Orv::OM::Object* object, tag_t entity, logical remove);
// Whether an aid is a datum identifier (stand-in state per entity, default false).
ZJHOST_API logical ANN_DATUM_is_datum_identifier(tag_t aid);
// Retain state of an annotation (stand-in state per entity, default not retained).
ZJHOST_API void ANN_RETAIN_force_retain(tag_t annotation);
ZJHOST_API void ANN_RETAIN_remove_force_retain(tag_t annotation);
ZJHOST_API logical ANN_RETAIN_is_retained(tag_t annotation);
// Whether the annotation is force-retained (the same retain state).
ZJHOST_API logical ANN_RETAIN_is_force_retained(tag_t annotation);
// Detaches the old parameter object of a note or label and deletes it.
ZJHOST_API void DRF_AID_remove_parms(Orv::OM::Object* object);
// The angular units a dimension had in the old model (recorded; int answer queued
// under the name, default 0).
ZJHOST_API int DIM_ANG_ask_angular_units(tag_t dimension);
ZJHOST_API void ANN_NOTE_set_vertical_note(tag_t note, logical on);
// Text above the leader of a label (stand-in state per label, default 0).
ZJHOST_API int ANN_LABEL_ask_text_above_leader(tag_t label);

// The objects' own setters the old values go to (each recorded under its name and
// kept as state per entity).
ZJHOST_API void ANN_NOTE_set_old_parameter(tag_t note, std::uint8_t value);
ZJHOST_API void ANN_LABEL_set_text_above_leader(tag_t label, std::int16_t value);
ZJHOST_API void DIM_ANG_set_old_parameter_flag(tag_t dimension, logical flag);
ZJHOST_API void DIM_ANG_set_angular_units(tag_t dimension, int units);

// The part's annotation settings (ANN_GBL_*): a table per part; an ask answers the
// last value set (0 before). Asks and sets act on the work part.
ZJHOST_API void ANN_GBL_set_drafting_aid_angle(double degrees);  // also the preferences' aid angle
ZJHOST_API void ANN_GBL_set_angular_dim_precision(int precision);
ZJHOST_API void ANN_GBL_set_angular_tol_precision(int precision);
ZJHOST_API void ANN_GBL_set_upper_angular_tolerance(double value);
ZJHOST_API void ANN_GBL_set_lower_angular_tolerance(double value);
ZJHOST_API int ANN_GBL_ask_angular_units();
ZJHOST_API double ANN_GBL_ask_symbol_arrow_size();
ZJHOST_API double ANN_GBL_ask_line_past_arrow_dis();
// Drafting defaults that the oldest parts get (user-defined symbols, text, arrowheads,
// GD&T, centerlines): each goes to the settings table under its name.
ZJHOST_API void ANN_GBL_set_ud_symbol_scale(double scale);
ZJHOST_API void ANN_GBL_set_ud_aspect_ratio(double ratio);
ZJHOST_API void ANN_GBL_set_ud_symbol_length(double length);
ZJHOST_API void ANN_GBL_set_ud_symbol_height(double height);
ZJHOST_API void ANN_GBL_set_ud_symbol_size_flag(int flag);
ZJHOST_API void ANN_GBL_set_vertical_text_just(int justification);
ZJHOST_API void ANN_GBL_set_filled_arrowhead(int arrowhead);
ZJHOST_API void ANN_GBL_set_all_around_symbol(int symbol);
ZJHOST_API void ANN_GBL_set_gdt_fill_arrowhead(int fill);
ZJHOST_API void ANN_GBL_set_arc_length_symbol(int symbol);
ZJHOST_API void ANN_GBL_set_radius_dim_type(int type);
ZJHOST_API void ANN_GBL_set_gdt_arrow_fill_dist(double distance);
ZJHOST_API void ANN_GBL_set_cl_ext_distance(double distance);
ZJHOST_API void ANN_GBL_set_cl_gap_size(double size);
ZJHOST_API void ANN_GBL_set_cl_cross_size(double size);
ZJHOST_API void ANN_GBL_set_cl_angle(double angle);
ZJHOST_API void ANN_GBL_set_intersection_dist(double distance);
ZJHOST_API void ANN_GBL_set_target_point_angle(double angle);

// User attributes and their definitions (minimal: the ones the annotation
// conversions ask about). A definition is a (class, title) pair of the work part; a
// user attribute a (class, title) pair of an entity.
ZJHOST_API logical ATTR_ask_user_exist(tag_t entity, const char* cls, const char* title);
ZJHOST_API logical ATTR_ask_def_exist(const char* title, const char* cls);
ZJHOST_API void ATTR_delete_attr(const char* cls, const char* title);
// The users of an attribute definition (SM_alloc array, null when none). The answer
// is a queued one (answer name "ATTR_ask_users"), else 2 without the definition, 8
// for a definition without users and 0 with users.
ZJHOST_API int ATTR_ask_users(const char* cls, const char* title, int* count, tag_t** users);
// Removes the attribute from one user.
ZJHOST_API void ATTR_delete_user(tag_t entity, const char* cls, const char* title);

namespace zjhost::annot {
// The part's annotation settings table, by the ANN_GBL_ name without its prefix
// ("angular_dim_precision", ...).
ZJHOST_API std::map<std::string, double>& settings(tag_t part);
ZJHOST_API void set_datum_identifier(tag_t aid, bool on);
ZJHOST_API void set_converted_to_v16(tag_t entity, bool on);
// An old parameter object whose first value is `first`, attached to the entity
// (as a dimension's parameters when `dimension`). Returns its tag.
ZJHOST_API tag_t attach_old_parameters(tag_t entity, int first, bool dimension = false);
// The values the objects' own setters were given (absent: never set).
ZJHOST_API std::optional<double> own_setting(tag_t entity, const std::string& setter);
ZJHOST_API void add_user_attribute(tag_t entity, const std::string& cls, const std::string& title);
ZJHOST_API void add_attribute_definition(const std::string& cls, const std::string& title);
ZJHOST_API bool has_attribute_definition(const std::string& cls, const std::string& title);

// What the V16 annotation model keeps of an entity beside its records and objects,
// for the text form: the converted mark, the datum identifier and retain state, the
// text-above-leader setting, the values of the objects' own setters and the user
// attributes (class, title) the entity bears.
struct ZJHOST_API V16EntityState {
  bool converted_v16 = false;
  bool datum_identifier = false;
  bool retained = false;
  int text_above_leader = 0;
  std::map<std::string, double> own;
  std::set<std::pair<std::string, std::string>> user_attributes;
  bool empty() const {
    return !converted_v16 && !datum_identifier && !retained && text_above_leader == 0 && own.empty() &&
           user_attributes.empty();
  }
};
ZJHOST_API V16EntityState v16_entity_state(tag_t entity);
ZJHOST_API void set_v16_entity_state(tag_t entity, const V16EntityState& state);
// The attribute definitions (class, title) of a part.
ZJHOST_API std::set<std::pair<std::string, std::string>> attribute_definitions(tag_t part);
ZJHOST_API void set_attribute_definitions(tag_t part, const std::set<std::pair<std::string, std::string>>& defs);
}  // namespace zjhost::annot

// ===========================================================================
// Annotation model of V17: text-block types and text sub-object classes, ID-symbol
// classes and elements, annotation members, the annotation root.
// ===========================================================================
namespace Orv::Annot {
// "Orv::Annot::IdSymbol" and its ten shapes (entities of type 25, subtype 3).
extern ZJHOST_API OM::ClassId IdSymbolClassId;
extern ZJHOST_API OM::ClassId CircleIdSymbolClassId;
extern ZJHOST_API OM::ClassId DividedCircleIdSymbolClassId;
extern ZJHOST_API OM::ClassId SquareIdSymbolClassId;
extern ZJHOST_API OM::ClassId DividedSquareIdSymbolClassId;
extern ZJHOST_API OM::ClassId HexagonIdSymbolClassId;
extern ZJHOST_API OM::ClassId DividedHexagonIdSymbolClassId;
extern ZJHOST_API OM::ClassId TriangleUpIdSymbolClassId;
extern ZJHOST_API OM::ClassId TriangleDownIdSymbolClassId;
extern ZJHOST_API OM::ClassId QuadrantCircleIdSymbolClassId;
extern ZJHOST_API OM::ClassId RoundedBoxIdSymbolClassId;
}  // namespace Orv::Annot

// Classes of text sub-objects (entities of type zjhost::annot::kSubEntityType):
// "ANN_TEXT_other_text", "ANN_TEXT_app_text_above", "..._below", "..._before", "..._after".
extern ZJHOST_API Orv::OM::ClassId ANN_TEXT_other_text_c;
extern ZJHOST_API Orv::OM::ClassId ANN_TEXT_app_text_above_c;
extern ZJHOST_API Orv::OM::ClassId ANN_TEXT_app_text_below_c;
extern ZJHOST_API Orv::OM::ClassId ANN_TEXT_app_text_before_c;
extern ZJHOST_API Orv::OM::ClassId ANN_TEXT_app_text_after_c;

// Members of a text sub-object (optional; zero until set).
struct ZJHOST_API ANN_SUBENT {
  static Orv::OM::AttributeId colorAttId, fontAttId, line_widthAttId;  // ints
};
struct ZJHOST_API ANN_SUBENT_text {
  static Orv::OM::AttributeId horiz_justAttId, vert_justAttId;           // ints
  static Orv::OM::AttributeId originAttId;                               // 3 reals
  static Orv::OM::AttributeId angleAttId, lengthAttId, heightAttId, dist_to_topAttId, aspect_ratioAttId,
      gap_factorAttId, line_spacing_factorAttId;                         // reals
  static Orv::OM::AttributeId header_word1AttId, header_word2AttId;     // the two 16-bit words after the header
};
// Members of an annotation object moved when an ID symbol changes class (optional).
struct ZJHOST_API ANN_BASE {
  static Orv::OM::AttributeId feature_assocAttId;  // tag
};
struct ZJHOST_API ANNOT_annotation_members {
  static Orv::OM::AttributeId boxAttId;           // 4 reals
  static Orv::OM::AttributeId origin_cacheAttId;  // 3 reals
  static Orv::OM::AttributeId flag1AttId, flag2AttId, byteAttId, word1AttId, word2AttId, word3AttId;  // ints
  static Orv::OM::AttributeId leadersAttId;       // tag array
  static Orv::OM::AttributeId parentAttId, symbol_display_dataAttId, text_display_dataAttId, cond_drawAttId,
      tool_notify_dataAttId;                      // tags
};
// The annotation root of the work part (an object of class "ANNOT_root", made by
// tests; null when the part has none) and its angular settings (ints).
struct ZJHOST_API ANNOT_root {
  static Orv::OM::AttributeId angular_tolerance_formatAttId;
  static Orv::OM::AttributeId angular_suppress_zerosAttId;
};
extern ZJHOST_API Orv::OM::ClassId ANNOT_root_c;
ZJHOST_API Orv::OM::Object* ANNOT_ask_root();

// The host's own operation on an annotation object that is about to be replaced
// (recorded).
ZJHOST_API void ANN_BASE_prepare_for_replace(Orv::OM::Object* old_object);
// Deletes the occurrences of an object (recorded).
ZJHOST_API void OCC_delete_occurrences(tag_t object);

// Text-block types (stand-in state per annotation and block, 0 until set).
ZJHOST_API int ANN_TEXT_ask_type(tag_t annotation, int block);
ZJHOST_API void ANN_TEXT_set_type(tag_t annotation, int block, int type);
// The text of the first block of that type: its sub-entity (null when none), its
// lines (each and the array from SM_alloc; the caller frees them) and the block's
// text parameters.
struct ANN_TEXT_params_s {
  int block = 0;
  double sizes[4] = {0, 0, 0, 0};
  int line = 0;  // the line member of a label's text
};
ZJHOST_API tag_t ANN_TEXT_ask_text_of_type(tag_t annotation, int type, int* line_count, char*** lines,
                                           ANN_TEXT_params_s* params);
// Replaces the lines of the text (recorded; the sub-entity keeps the given lines).
ZJHOST_API void ANN_TEXT_replace_text(tag_t annotation, tag_t text, int line_count, const char* const* lines,
                                      const ANN_TEXT_params_s* params);
// The placement of a dimension's old appended text, 1 to 6 (stand-in state, 0).
ZJHOST_API int DIM_ask_old_appended_text_placement(tag_t dimension);

// Elements of an annotation: the callback sees each element of the type in order
// and answers true to stop.
struct ANN_element_s {
  int type = 0;
  int text_subtype = 0;
};
using ANN_element_cb_t = bool (*)(tag_t annotation, const ANN_element_s* element, void* data);
ZJHOST_API void ANN_for_all_elements_of_type(tag_t annotation, int type, ANN_element_cb_t callback, void* data);
// The class an ID-symbol text subtype stands for (0 when none).
ZJHOST_API Orv::OM::ClassId ANN_IDSYM_ask_class_of_text_subtype(int subtype);
// Relates a note to a view (recorded).
ZJHOST_API void ANN_ORIGIN_relate_to_view(tag_t note, tag_t view);
// The first view an entity depends on (0 when none).
ZJHOST_API tag_t ES_VDG_ask_first_view(tag_t entity);

namespace zjhost::annot {
ZJHOST_API void set_text_type(tag_t annotation, int block, int type);
ZJHOST_API void set_old_appended_text_placement(tag_t dimension, int placement);
ZJHOST_API void add_element(tag_t annotation, ANN_element_s element);
ZJHOST_API void set_idsym_text_class(int subtype, Orv::OM::ClassId cls);
// Makes the work part's annotation root (an object of class ANNOT_root); null removes it.
ZJHOST_API Orv::OM::Object* make_root(bool present = true);
// Hands the annotation state kept by tag (text-block types, placement, elements) from
// a replaced object to its successor (the family's replace hook, run by
// OM_replace_object).
ZJHOST_API void move_state(tag_t from, tag_t to);
}  // namespace zjhost::annot

// ===========================================================================
// Annotation containers and member lists
// ===========================================================================
// Classes "ANNOT_container" (parent "Orv::RM_entity"), "CALLOUT" (a container; entities
// of type 154), "ANNOT_member_list", "ANNOT_base_member_list" and "CALLOUT_member_list"
// (member lists; plain objects).
extern ZJHOST_API Orv::OM::ClassId ANNOT_container_c;
extern ZJHOST_API Orv::OM::ClassId CALLOUT_c;
extern ZJHOST_API Orv::OM::ClassId ANNOT_member_list_c;
extern ZJHOST_API Orv::OM::ClassId ANNOT_base_member_list_c;
extern ZJHOST_API Orv::OM::ClassId CALLOUT_member_list_c;
struct ZJHOST_API ANNOT_container {
  static Orv::OM::AttributeId listAttId;  // pointer to the member list, optional
};
struct ZJHOST_API ANNOT_base_member_list {
  static Orv::OM::AttributeId membersAttId;  // tag array
};
struct ZJHOST_API ANNOT_member_list {
  static Orv::OM::AttributeId m_ask_member_methodsAttId;  // function descriptor
};
// A host function descriptor (two words); all zero is the empty descriptor.
struct OM_function_t {
  std::uintptr_t words[2] = {0, 0};
};
// Function-valued members (stand-in state per object and member; empty until set).
ZJHOST_API void OM_ask_function(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, OM_function_t* value);
ZJHOST_API void OM_set_function(Orv::OM::Object* object, const Orv::OM::AttributeId& att, const OM_function_t* value);
ZJHOST_API Orv::OM::ClassId OM_ask_object_class(const Orv::OM::Object* object);
ZJHOST_API bool OM_is_subclass(Orv::OM::ClassId cls, Orv::OM::ClassId parent);
// The container's own member-list query: its list member (null when none).
ZJHOST_API Orv::OM::Object* ANNOT_container_ask_member_list(const Orv::OM::Object* container);

// ===========================================================================
// Annotation release steps V18 to QJ6: dimension setters, ordinate origins and
// margins, datum symbols, stack and zero-display preferences, origin caches.
// ===========================================================================
// The annotation objects are of class "ANNOT_annotation" (ANNOT_annotationClassId,
// parent "Orv::RM_entity"); notes ("Orv::Annot::BasicNote") derive from it.

// The dimension's own spacing setters (recorded, the value kept as own setting).
ZJHOST_API void DIM_set_tolerance_spacing(tag_t dimension, double value);
ZJHOST_API void DIM_set_appended_text_spacing(tag_t dimension, double value);
ZJHOST_API void DIM_set_dim_to_dim_line_spacing(tag_t dimension, double value);
ZJHOST_API void DIM_set_trim_dim_line_style(tag_t dimension, int style);  // recorded
// The old parameter record of an ordinate origin: its origin code first (asked:
// recorded, int answer queued under the name, default 0; the other outputs 0).
ZJHOST_API void DIM_OORIG_ask_parameter_record(tag_t origin, int* code, int* second, double* third);
ZJHOST_API void DIM_OORIG_set_positive_direction(tag_t origin, logical positive);  // recorded
ZJHOST_API void DIM_OORIG_set_axis_flip(tag_t origin, int flip);                   // recorded
// The margin's row of reals (stand-in state per margin, zeros until set; at least 8 values).
constexpr int ORD_MARGIN_DATA_SIZE = 8;
ZJHOST_API void ORD_MARGIN_ask_margin_data(tag_t margin, double data[ORD_MARGIN_DATA_SIZE]);
ZJHOST_API void ORD_MARGIN_set_offset_distance(tag_t margin, double distance);  // recorded
ZJHOST_API void DIM_ORD_convert_old_dogleg(tag_t dimension);                   // recorded
ZJHOST_API void ANN_DATUM_convert(tag_t datum_symbol, int version);             // recorded
// The annotation root's own setter of the datum leg length (recorded; kept on the root
// as its real member ANNOT_root::datum_leg_length).
ZJHOST_API void ANNOT_root_set_datum_leg_length(Orv::OM::Object* root, double length);
namespace Orv::Annot {
struct ZJHOST_API GlobalPreference {
  // The host's default stack preference (stand-in setting "stack_preference_default" of
  // the work part).
  static int AskStackPreferenceDefault();
};
struct ZJHOST_API Dimension {
  // Recorded under "Orv::Annot::Dimension::<name>".
  static void DimSetLeadingZeroForDimension(tag_t dimension, bool on);
  static void DimSetLeadingZeroForTolerance(tag_t dimension, bool on);
  static void DimSetZeroToleranceDisplayStyle(tag_t dimension, int style);
};
}  // namespace Orv::Annot
// The stack-preference setter of an annotation (recorded).
ZJHOST_API void ANNOT_annotation_set_stack_preference(Orv::OM::Object* annotation, int preference);
// A dimension's own preferences (the ones its [1576] record holds) and its units
// format preferences: first values as tests set them (default 0).
struct ANN_dimension_prefs_s {
  int values[4] = {0, 0, 0, 0};
};
ZJHOST_API ANN_dimension_prefs_s* ANN_ask_object_dimension_preferences(tag_t dimension);  // SM_alloc'd
ZJHOST_API void ANN_GBL_free_dimensions_prefs(ANN_dimension_prefs_s* prefs);
struct ANN_units_format_prefs_s {
  int values[4] = {0, 0, 0, 0};
};
ZJHOST_API void ANN_ask_object_units_format_preferences(tag_t dimension, ANN_units_format_prefs_s* prefs);

// Origins of annotations (stand-in state per annotation as tests set it).
ZJHOST_API logical ANN_BASE_has_origin(Orv::OM::Object* annotation);
ZJHOST_API int ANN_ORIGIN_ask_associative_origin_type(tag_t annotation);
namespace Orv::Annot {
struct ZJHOST_API Base {
  static bool IsOriginCacheOutOfDate(Orv::OM::Object* annotation);
};
}  // namespace Orv::Annot
// The associated object of the annotation's origin and its 2D origin.
ZJHOST_API void ANN_ORIGIN_ask_associated_origin(tag_t annotation, tag_t* object, double origin[2]);
// The matrix entity of the annotation (its plane).
ZJHOST_API tag_t ANN_ask_matrix_entity(tag_t annotation);
// The annotation's origin update from a model point and its associated object, and
// the refresh of its origin cache from the result (both recorded; the refresh marks
// the cache up to date).
ZJHOST_API void ANN_ORIGIN_update_origin(Orv::OM::Object* annotation, const double point[3], tag_t associated);
ZJHOST_API void ANN_BASE_refresh_origin_cache(Orv::OM::Object* annotation);

namespace zjhost::annot {
ZJHOST_API void set_margin_data(tag_t margin, std::vector<double> data);
ZJHOST_API void set_dimension_prefs(tag_t dimension, int first);
ZJHOST_API void set_units_format_prefs(tag_t dimension, int first);
struct OriginData {
  bool has_origin = true;
  int associative_type = 1;
  bool out_of_date = true;
  tag_t associated = NULL_TAG;
  double origin[2] = {0, 0};
  tag_t matrix = NULL_TAG;
};
ZJHOST_API void set_origin_data(tag_t annotation, const OriginData& data);
}  // namespace zjhost::annot

// ===========================================================================
// Release conversions of annotation objects (QJ6, QJ7.5)
// ===========================================================================
// The annotation class's QJ6 and QJ7.5 conversion methods and the annotation root's
// QJ7.5 conversion method (recorded; a test injects failures by these names).
ZJHOST_API void ANNOT_annotation_convert_to_qj6(Orv::OM::Object* annotation);
ZJHOST_API void ANNOT_annotation_convert_to_qj75(Orv::OM::Object* annotation);
ZJHOST_API void ANNOT_root_convert_to_qj75(Orv::OM::Object* root);

// ===========================================================================
// V11 associativity records: dimension kinds and the annotation retain parameters
// ===========================================================================
// Whether a dimension is a dimension of an RPO constraint or of a sketch (stand-in
// state per dimension, default false).
ZJHOST_API logical DIM_is_rpo_dimension(tag_t dimension);
ZJHOST_API logical DIM_is_sketch_dimension(tag_t dimension);
// "ANNOT_retain_parameter": the part's annotation retain parameters (entities of
// type 53, subtype 40).
extern ZJHOST_API Orv::OM::ClassId ANNOT_retain_parameterClassId;
// Creates a general entity of the class in the part (its record-manager part),
// of the type and subtype given; returns its tag.
ZJHOST_API tag_t ES_create_gde_in_part(tag_t part, int type, int subtype, Orv::OM::ClassId cls);
namespace zjhost::annot {
ZJHOST_API void set_rpo_dimension(tag_t dimension, bool on);
ZJHOST_API void set_sketch_dimension(tag_t dimension, bool on);
}  // namespace zjhost::annot

// ===========================================================================
// Parts lists: the annotation temporary data and old drafting sub-items
// ===========================================================================
// Blocks "dimswa" (4352 bytes) and "dimstc" (6912 bytes), registered by the family.
// The type of the annotation temporary data (recorded).
ZJHOST_API void ANN_TMP_set_type(int type);
// Loads the annotation temporary data of an object into the block "dimswa" (the
// settings block given, "dimstc", is journaled): int 2116 the callout symbol style,
// doubles 280 and 32 (their product the text height), as a test set them for the
// object (zjhost::annot::set_tmp_data); zeros otherwise.
ZJHOST_API void ANN_TMP_init_from_object(tag_t object, const char* settings_block);
// Old drafting sub-items of the current drafting entity (du100): du180 starts at the
// first sub-item of a kind, du181 goes to the next; *status is 3 while a sub-item is
// current, 0 past the last. du182 gives the draft type of the current sub-item.
ZJHOST_API void du180(const int* handle, const int* kind, int* status);
ZJHOST_API void du181(const int* handle, const int* kind, int* status);
ZJHOST_API void du182(const int* handle, int* draft_type);
namespace zjhost::annot {
ZJHOST_API void set_tmp_data(tag_t object, int symbol_style, double size280, double size32);
// The sub-items of a drafting entity: (kind, draft type) in order.
ZJHOST_API void set_sub_items(tag_t entity, std::vector<std::pair<int, int>> items);
}  // namespace zjhost::annot

// ===========================================================================
// Type-155 subtype-4 objects: a base type text, a kind text and an int property
// ===========================================================================
namespace Orv::Annot {
// The properties of one type-155 subtype-4 object (a view over its tag). The getters
// hand out a new text that the caller frees (TEXT_free); the setters copy the text.
class ZJHOST_API BaseTypeObject {
 public:
  explicit BaseTypeObject(tag_t object) : object_(object) {}
  TEXT_t AskBaseType() const;
  void SetBaseType(TEXT_t text);
  TEXT_t AskKind() const;
  void SetKind(TEXT_t text);
  int AskValue() const;
  void SetValue(int value);

 private:
  tag_t object_;
};
}  // namespace Orv::Annot
namespace zjhost::annot {
struct BaseTypeData {
  std::string base_type;
  std::string kind;
  int value = 0;
};
ZJHOST_API void set_base_type_data(tag_t object, const BaseTypeData& data);
ZJHOST_API BaseTypeData base_type_data(tag_t object);
}  // namespace zjhost::annot

#include "zjhost/annotation_tolerance.h"
#include "zjhost/annotation_fixup.h"
// ---------------------------------------------------------------------------
// Drafting release conversions: long text lines, crosshatch sections and maps
// ---------------------------------------------------------------------------
// Splits a drafting text line into pieces of at most `limit` bytes, at blanks where
// it can (the rule of "Text in records"); SM_alloc array of SM_alloc strings.
ZJHOST_API void DRF_split_drafting_text(const char* text, int limit, int* count, char*** pieces);
// Crosshatch objects (class ANN_HATCH below Orv::RM_entity: OM_create_object makes
// one, RM_init_entity_with_subtype a drafting aid of type 25): the sections and maps
// of the old record form (rm_sections_, rm_maps_, set by a test) and the new ones;
// the Get operations hand out SM_alloc arrays.
extern ZJHOST_API Orv::OM::ClassId ANN_HATCHClassId;
class ZJHOST_API ANN_HATCH : public Orv::OM::TaggedObject {
 public:
  ~ANN_HATCH() override;
  virtual void GetRMSections(int* count, tag_t** sections) const;
  virtual void SetSections(int count, const tag_t* sections);
  virtual void RemoveRMSections();
  virtual int GetNumberRMMaps() const;
  virtual void GetRMMaps(int* count, tag_t** maps) const;
  virtual void SetMaps(int count, const tag_t* maps);
  virtual void RemoveRMMaps();
  std::vector<tag_t> rm_sections_, rm_maps_, sections_, maps_;
};
namespace Orv::Annot {
class ZJHOST_API HatchUtils {
 public:
  // Whether the crosshatch is a custom-symbol one (set by a test).
  static bool IsCustomSymbolCrosshatch(tag_t crosshatch);
  // The host's repair of corrupt crosshatch maps (recorded).
  static void RemoveCorruptCrosshatchMaps();
};
}  // namespace Orv::Annot
// The host's removal of unused tabular-note cells of parts before QJ2 (recorded).
ZJHOST_API void TABNOT_delete_unused_pre_qj2_cells();
namespace zjhost::annot {
ZJHOST_API void set_custom_symbol_crosshatch(tag_t crosshatch, bool on);
}  // namespace zjhost::annot

// The lines of a note: its [104] records (each and the array from SM_alloc), and the
// attribute titles its lines reference ("<W@" title ">"), in order of appearance.
ZJHOST_API void ANN_TEXT_ask_text(tag_t note, int* line_count, char*** lines);
ZJHOST_API void ANN_TEXT_ask_referenced_attrs(tag_t note, int* count, char*** titles);
// The reference string of an attribute of an entity: "<W@" title ">" (SM_alloc).
ZJHOST_API char* PMTEXT_make_attr_ref_string(tag_t entity, const char* title, int kind);
// ---------------------------------------------------------------------------
// V9 drafting conversion: entity colour, font and width, crosshatch lines, creation
// display data and the V9 drafting blocks
// ---------------------------------------------------------------------------
// Blocks: "dmcfwp" (512 bytes, drafting colour-font-width defaults: reals 0-15 at
// bytes 0-127, ints 32-80 at bytes 128-323), "dimspc" (1024 bytes, dimension
// settings), "xhatch" (2560 bytes, crosshatch settings; int at 1920 the file-name
// length, characters from 1924), "tniopg" (128 bytes, draft-point creation data).
// The entity's colour, font and width (its display words 4, 3 and 2; 2, 1, 1 when it
// has none). ES_write_font is in the views family (zjhost/views.h).
ZJHOST_API void es011(const tag_t* entity, int* colour, int* font, int* width);
// Adds one pattern line (offset, count and 20 values) to the crosshatch's definition.
ZJHOST_API void ANN_XHATCH_add_crosshatch_definition_data(tag_t crosshatch, int offset, int count,
                                                          const int values[20]);
// Creation display data of a part (recorded; answers queued as ints under its name,
// colour, font and the third value, 1 each by default).
ZJHOST_API void es_ftn_ask_creation_disp_data(const tag_t* part, const int* a, const int* b, const int* c,
                                              int* colour, int* font, int* third);
// Applies the drafting blocks (recorded; its output is 0).
ZJHOST_API void es5310(int* out);
// Line `line` of text block `block` of the entity (record 104 of the block's
// sub-entity): a buffer of 134 bytes from SM_alloc (the caller frees it) holding the
// line's characters, and their number (an empty line when there is none).
ZJHOST_API void es2633(const tag_t* entity, const int* block, const int* line, char** chars, int* length);
// Ends the line in the buffer (134 bytes from SM_alloc, allocated when null) with the
// end-of-text character 3: appended, or in place of the last of 133 characters.
ZJHOST_API void k262b(char** chars, int* length);
// (du180 / du181 put the number of the current sub-item among those of its kind, a
// text block's number for kind 8, in the int at byte 8 of "eddba".)

// Old line and arrow objects of a V9 drafting entity. es2682: how many objects of a
// kind the entity has (kind 1 its line objects, link records 0x4c0302c3; kind 4 its
// arrows, records 1116; 0 for other kinds).
ZJHOST_API void es2682(const tag_t* entity, const int* kind, int* count);
// The link of FAENT record i (record 38) of the entity; 0 past the last.
ZJHOST_API void ES_faent_read(tag_t entity, int i, tag_t* tag);
// Arrow `arrow` (record 1116): ints[0] its type (low byte of int 1), ints[1] its side
// (second byte); reals its origin (doubles 4 and 5). Zeros past the last arrow.
ZJHOST_API void ANN_ARROW_ask_arrow_data(tag_t entity, int arrow, int ints[2], double reals[2]);
// A new line sub-entity (type 28) of the entity's part for a line of the kind.
ZJHOST_API void ANN_SUBENT_line_create(tag_t entity, int kind, int a, int b, tag_t* sub_entity);
// Appends a segment (two 2-D end points) to a line sub-entity: a record 0xc100640.
ZJHOST_API void ANN_LINE_append_segment(tag_t sub_entity, const double segment[4]);
// Adds a line object to the entity: link record 0x4c0302c3 to the sub-entity with
// int 2 = the kind with the side in bits 8-15 and int 3 = the attribute word.
ZJHOST_API void ANN_LINE_add_line_block(tag_t entity, int kind, int attribute, int side, tag_t sub_entity);

// The type and sequence word of old arc record `arc` (item 2 of record 0x4c0f0223).
ZJHOST_API int ANN_ARC_ask_type_and_sequence_number(tag_t entity, int arc);
// Writes an aid's colour-font-width triples (lines, arcs, arrows): one record 608704
// of nine ints, replacing one there was.
ZJHOST_API void DRF_AID_set_cfw(tag_t aid, const int triples[9]);
// Writes a dimension's six colour-font-width triples: its record 1184 (18 ints).
ZJHOST_API void DIM__rewrite_DIMCFW_record(tag_t dimension, const int triples[18]);

// The associativity mode of an annotation: 1 associative (stand-in state per
// annotation, 1 unless a test set another; zjhost::annot::set_assoc_mode).
ZJHOST_API int ANN_ask_assoc_mode(tag_t annotation);
// Creates a draft point from the block "tniopg" (reals at bytes 16, 24, 32 its
// position; ints at 76 and 80 its ints 1 and 2): an entity of type 25, subtype 0, of
// class Orv::Annot::DraftPoint in the work part, with records 2 (x, y, z) and 4.
ZJHOST_API void ANN_DRFPT_create(int a, int b, int c, double d, double e, tag_t* point);
// The number of associativities of an annotation (its FAENT records, 38).
ZJHOST_API int ANN_ASSOC_ask_num_assoc(tag_t annotation);

// Ordinate dimensions of old parts: origins and margins, reference points, the
// current drafting matrix and draft points without offset.
// Creates an ordinate origin (type 26, subtype 18) at the draft point: 0 and the
// origin with its name, or the result a test queued under the routine's name (above
// 0 a failure: no origin). A new origin has one FAENT link (38) to the draft point
// (ints 2 and 3 zero) and one view link each of [25] and [1382] (to no view). Recorded.
ZJHOST_API int drf_Ordinate_CreateOrigin(tag_t draft_point, int a, int b, int c, int kind, int d, int e,
                                         std::string* name, tag_t* origin);
// Creates an ordinate margin (type 135, subtype 14) of the kind (1 horizontal, 2
// vertical) on the origin: 0 and the margin, or the result a test queued under the
// routine's name (99: the origin cannot take it, another one is needed; other:
// failure). A new margin links to the origin and to the link given (records 1560, in
// that order, the link's even when null) and has one view link each of [25] and
// [1382] (to no view). Recorded.
ZJHOST_API int drf_Ordinate_CreateMargin(int kind, tag_t origin, tag_t link, int a, const double point[3],
                                         const double direction[3], double offset, tag_t* margin);
// Reference point n (1-based) of an annotation: x and y of its [40] record n, z 0;
// zeros past the last.
ZJHOST_API void ANN_BASE_ask_nth_reference_point(tag_t annotation, int n, double point[3]);
// The nine values (rows) of a matrix entity; for 0 those of the current drafting
// entity's matrix (eddba word 0), the identity when it has none.
ZJHOST_API void ANN_MATRIX_ask_matrix(tag_t matrix, double values[9]);
// A draft point (type 25, subtype 0, class Orv::Annot::DraftPoint) of the work part
// at the point: records 2 (x, y, z) and 4 (0, 0).
ZJHOST_API void ANN_DRFPT_create_without_offset_or_link(const double point[3], tag_t* draft_point);
// Adds the view to the annotation's associated views (a [1382] link, back-reference
// [1383]) unless it is one of them already.
ZJHOST_API void ANN_ASSOC_add_assoc_view(tag_t annotation, tag_t view);
// The current annotation temporary data (a handle, 1) and the reset of its text
// block pointers (recorded).
ZJHOST_API int ANN_TMP_ask_current_temp_data();
ZJHOST_API void ANN_TMP_init_text_block_pointers(int temp_data);
namespace Orv::Annot {
// Class identifier of "Orv::Annot::LineCenterline" (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId LineCenterlineClassId;
}  // namespace Orv::Annot

namespace zjhost::annot {
// One pattern line of a crosshatch definition.
struct CrosshatchLine {
  int offset = 0;
  int count = 0;
  std::vector<int> values;  // 20
};
// The pattern lines added to a crosshatch, in order.
ZJHOST_API std::vector<CrosshatchLine> crosshatch_lines(tag_t crosshatch);
ZJHOST_API void set_assoc_mode(tag_t annotation, int mode);
}  // namespace zjhost::annot

// ---------------------------------------------------------------------------
// Inherited dimensions, Kanji text entities, fonts, notes from note data, margins
// ---------------------------------------------------------------------------
// The sketch dimension a dimension inherits from (0 when none), whether it is
// inherited, and the break of that inheritance (stand-in state per dimension).
ZJHOST_API tag_t ANN_INH_ask_sketch_dim(tag_t dimension);
ZJHOST_API logical ANN_INH_is_inherited(tag_t dimension);
ZJHOST_API void ANN_INH_break_relationship(tag_t dimension);
namespace zjhost::annot {
// Makes a dimension inherited, from `sketch_dimension` (0: inherited without one).
ZJHOST_API void set_inherited(tag_t dimension, tag_t sketch_dimension);
}  // namespace zjhost::annot
// Whether an entity is blanked (the status ES_write_blank_status wrote; 0 when none).
ZJHOST_API int es0007(tag_t entity);
// Old margins (type 29): the line (two points) and the kind and offset of a margin,
// read from its geometry record [2] (reals 1-6 the line, 7 the offset, 8 the kind;
// 0 for what the record does not hold).
ZJHOST_API void es2901(tag_t margin, double points[6]);
ZJHOST_API void es2902(tag_t margin, int* kind, double* offset);
// Kanji text entities (type 13). The stand-in keeps an entity's data in its geometry
// record [2]: int 1 the orientation kind (2 vertical), then the reals height, angle
// (radians), origin x, y, z, and the factors a, b, c, then the ints of its code list.
ZJHOST_API int es1302(tag_t kanji);
ZJHOST_API double es1303(tag_t kanji);
ZJHOST_API double es1304(tag_t kanji);
ZJHOST_API void es1305(tag_t kanji, double origin[3]);
ZJHOST_API double es1306(tag_t kanji);
ZJHOST_API double es1307(tag_t kanji);
ZJHOST_API double es1308(tag_t kanji);
// The number of values of the code list (`list` 3, `item` 1 as the callers pass them)
// and the values themselves (at most `capacity`).
ZJHOST_API int es1321(tag_t kanji, int list, int item);
ZJHOST_API void es1309(tag_t kanji, int capacity, int* values);
// The line width of an entity (display word 1 as RM_ask_display_data gives it; 0 when
// it has none).
ZJHOST_API int ES_ask_line_width(tag_t entity);
// Font table of a part (the first entity of type 27): adds a font by name (its index
// when it is already there; indexes from 1) and gives a font's header of 9 reals (all
// 1.0 unless a test set them; real 7 is the width unit).
ZJHOST_API int ZJFONT_add_font(tag_t font_table, const char* name);
ZJHOST_API void ZJFONT_ask_font_header(tag_t font_table, int font, double header[9]);
// Note data of a new note. The host structure's fields lie at its byte offsets: text
// lines 0, line count 8, origin 16, 24, 32, colour 40, font 44, width 48, character
// height 56, width factor 64, real 72, line spacing 80, orientation (a pointer to an
// int) 88, angle (degrees) 96, vertical flag 144. A 64-bit pointer fills bytes 88 to
// 95, so the int the host keeps at 92 lies at 104 here.
struct ANN_NOTE_data_s {
  TEXT_t* lines;
  int line_count;
  double origin[3];
  int colour;
  int font;
  int width;
  double char_height;
  double char_width_factor;
  double real_72;
  double line_spacing;
  int* orientation;
  double angle;
  int int_92;
  unsigned char reserved[36];
  unsigned char vertical;
};
static_assert(offsetof(ANN_NOTE_data_s, line_count) == 8 && offsetof(ANN_NOTE_data_s, origin) == 16 &&
                  offsetof(ANN_NOTE_data_s, colour) == 40 && offsetof(ANN_NOTE_data_s, font) == 44 &&
                  offsetof(ANN_NOTE_data_s, width) == 48 && offsetof(ANN_NOTE_data_s, char_height) == 56 &&
                  offsetof(ANN_NOTE_data_s, char_width_factor) == 64 && offsetof(ANN_NOTE_data_s, real_72) == 72 &&
                  offsetof(ANN_NOTE_data_s, line_spacing) == 80 && offsetof(ANN_NOTE_data_s, orientation) == 88 &&
                  offsetof(ANN_NOTE_data_s, angle) == 96 && offsetof(ANN_NOTE_data_s, vertical) == 144,
              "note data at the host's offsets");
// Creation defaults (from the storage manager: the structure and its orientation int;
// no lines; colour, font and width 1, heights and factors 1.0); freed with everything
// it holds (the lines with TEXT_free, their array with SM_free) by ANN_NOTE_free_data.
ZJHOST_API ANN_NOTE_data_s* ANN_NOTE_init_creation_defaults();
ZJHOST_API void ANN_NOTE_free_data(ANN_NOTE_data_s* data);
namespace Orv::Annot {
class ZJHOST_API BasicNoteFactory {
 public:
  // A note (type 25, subtype 1, of class BasicNote) in the work part from the data:
  // 0 and the note, or the error code a test queued under the service's name and 0.
  static int FromNoteData(const ANN_NOTE_data_s* data, tag_t* note);
};
}  // namespace Orv::Annot
namespace zjhost::annot {
// What a note made from note data holds (lines as their bytes).
struct NoteFromData {
  std::vector<std::string> lines;
  double origin[3];
  int colour, font, width, orientation, int_92;
  double char_height, char_width_factor, real_72, line_spacing, angle;
  bool vertical;
};
ZJHOST_API const NoteFromData* note_from_data(tag_t note);
ZJHOST_API void set_font_header(tag_t font_table, const std::string& name, const double header[9]);
}  // namespace zjhost::annot

// ===========================================================================
// Drafting parameter blocks of the old drafting routines. Block "dmcfww" (512
// bytes): colour-font-width triples at bytes 128 to 188 and 200 to 272, text-object
// slots (ints 288 to 332, reals 0 to 120). "dimswa" chars 4192 and 4224 are 32-byte
// text fields, "dimstc" chars 6308 a 96-byte name field; "xhatch" holds 20 pattern
// lines of 88 bytes from byte 2264 and the pattern name (an int length and 60 chars)
// from byte 4024.
// The arrowhead type of the work part's settings table ("arrowhead1_type").
ZJHOST_API int ANN_GBL_ask_arrowhead1_type();
// The pre-V16 arrow size of the work part's settings table ("pre_v16_arrow_size").
ZJHOST_API double ANN_ASSORT_ask_pre_v16_arrow_size();
// The centerline data of a drafting aid (record 1364): 6 ints, 9 reals; zeros when
// the aid has none.
ZJHOST_API void ANN_CLINE_ask_data(tag_t aid, int ints[6], double reals[9]);
// Pattern line `line` (1-based, record 1176) of a crosshatch: zeros past the last.
ZJHOST_API void ANN_XHATCH_ask_crosshatch_line(tag_t crosshatch, int line, int* offset, int* count, int values[20]);
// Replaces the text with its diameter and radius symbols fixed up (a new text; the
// old one is freed). The stand-in replaces what zjhost::annot::set_dia_rad_fixup set.
ZJHOST_API void ANN_GBL_fixup_dia_rad_utf8_str(TEXT_t* text);
// The nine colour-font-width ints of a drafting aid (three triples; 1 when not set).
ZJHOST_API void es267b(const tag_t* aid, int cfw[9]);
// The six colour-font-width triples of a dimension's leader parts (1 when not set).
ZJHOST_API void DIM__ask_leader_cfw_data(tag_t dimension, int cfw[18]);
// Writes the entity's length record [108] (item 1 of record 1; made when none).
ZJHOST_API void es2574(const tag_t* entity, const double* value);
namespace zjhost::annot {
ZJHOST_API void set_dia_rad_fixup(const std::string& from, const std::string& to);
ZJHOST_API void set_aid_cfw(tag_t aid, const std::array<int, 9>& cfw);
ZJHOST_API void set_leader_cfw(tag_t dimension, const std::array<int, 18>& cfw);
}  // namespace zjhost::annot

#include "zjhost/annotation_regen.h"

// --- Annotation transfer into drawing views -----------------------------------------
// Writes the two corners of the annotation's box (the state ANN_BASE_ask_box_corners reads).
ZJHOST_API void ANN_BASE_set_box_corners(tag_t annotation, const double corners[2][3]);
// Moves the dimensions of an ordinate origin to the view (recorded).
ZJHOST_API void DIM_OORIG_move_dimensions_to_view(tag_t dimension, tag_t view);
// The host's own transfers of an object or annotation seen in views[0] / views[1]
// into the drawing (recorded): the int answer queued under the routine's name, 1
// (transferred) when none.
ZJHOST_API logical ANN_transfer_object_to_drawing(tag_t object, const tag_t views[2], tag_t drawing,
                                                  logical a, logical b);
ZJHOST_API logical ANN_transfer_annotation_to_drawing(tag_t annotation, const tag_t views[2], tag_t drawing);
