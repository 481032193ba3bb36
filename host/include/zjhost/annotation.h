// Annotations, dimensions and section objects of the host: the display behaviour of
// sketch dimensions, the release conversion of a part's section objects and the
// class of drafting points.
#pragma once

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv::Annot {
// Class identifier of "Orv::Annot::DraftPoint" (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId DraftPointClassId;
}  // namespace Orv::Annot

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
