// Inside the Sylva migration: the stage and delete tables, the stage handlers, the
// error-record helpers, the option keyword tables and the option log.
#pragma once
#include <string>
#include <unordered_set>

#include "varnel/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace varnel::mig {

constexpr int kStageSlots = 14;

using StageHandler = int (*)(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
using DeleteHandler = int (*)(tag_t part);

// The tables as they stand (null slots stay null).
StageHandler stage_handler(int slot);
DeleteHandler delete_handler(int slot);
// Empties both tables and sets the first-use and registration flags again (the
// test reset calls it; the library itself never empties them).
void reset_stage_tables();

// Error record: append a code; append a persistent copy of a text (null: nothing).
void append_code(ZF_SYLVA_migration_error_s* errors, int code);
void append_message(ZF_SYLVA_migration_error_s* errors, const char* text);
// Records a stage's non-zero status under `code` (and its decoded text); returns it.
int record_failure(ZF_SYLVA_migration_error_s* errors, int status, int code);

// The driver's module state (one migration at a time).
bool migration_in_progress();
const char* migration_document_file();
tag_t migrated_part();

// Table lookups and helpers of the host's function tables.
template <class F>
F gateway(int entry) {
  return HOST_pvtbl_entry<F>(SYLVA_ask_pvtbl(), entry);
}
template <class F>
F support(int entry) {
  return HOST_pvtbl_entry<F>(SYLVA_MIG_ask_pvtbl(), entry);
}
template <class F>
F koraxml(int entry) {
  return HOST_pvtbl_entry<F>(ZJKORAXML_ask_pvtbl(), entry);
}
QJG_PREF_preferences* preferences();

// Option log of the session record.
void print_session_options(const ZF_SYLVA_migration_session_options_internal_s* record);
// A session record from persistent storage, zeroed and set to the defaults (the storage
// error when it cannot be had).
ZF_SYLVA_migration_session_options_internal_s* new_default_session_options();
// Gives a new session record to the preference object, or frees it when that fails.
void hand_over_session_options(QJG_PREF_preferences* prefs, ZF_SYLVA_migration_session_options_internal_s* record);

}  // namespace varnel::mig

// Stage and delete tables and their registration.
void PART__sylva_migrate_set_stage_handler(int slot, varnel::mig::StageHandler handler);
void PART__sylva_migrate_set_delete_handler(int slot, varnel::mig::DeleteHandler handler);
void PART__sylva_migrate_register_handlers();

// Stage handlers.
int PART__sylva_migrate_part_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_cgeom_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_feature_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_harness_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_ann3d_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_drawing_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_delete_assembly_handler(PART_sylva_migration_handler_data_s* data,
                                                ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_mechanism_handler(PART_sylva_migration_handler_data_s* data,
                                          ZF_SYLVA_migration_error_s* errors);
// Handlers of the assembly passes and organisation data (slots 0, 10, 11).
int PART__sylva_migrate_assembly_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_org_data_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
int PART__sylva_migrate_assembly_final_handler(PART_sylva_migration_handler_data_s* data,
                                               ZF_SYLVA_migration_error_s* errors);

// Organisation data (slot 10): its three steps and their parts.
void PART__sylva_migrate_attributes(koraxml60::DocumentBase* document);
void PART__sylva_migrate_design_groups(koraxml60::DocumentBase* document);
void PART__sylva_migrate_colour_table(koraxml60::DocumentBase* document);
void PART__sylva_migrate_design_group(koraxml60::Element* element, int* group_status, int* severity);
bool PART__sylva_migrate_check_entity_type(koraxml60::Element* reference, SYLVA_MIG_section* sub, int* skipped,
                                           int* severity);
bool PART__sylva_migrate_is_face_or_edge(const char* type);
int PART__sylva_migrate_create_group(tag_t first, const char* name, const char* identity, tag_t* group);
bool PART__sylva_migrate_map_colour(const char* name, const double rgb[3], std::unordered_set<int>& slots,
                                    std::string* out);

// Assembly passes (slots 0 and 11): the loader's callback results, the counting of
// the document's assembly data, the report and its summary tables, and the fidelity
// checks of the second pass.
enum OCC_update_action_t : int { OCC_UPDATE_ACTION_CREATE = 2 };
enum OCC_update_occ_action_t : int { OCC_UPDATE_OCC_ACTION_NONE = 0 };
bool PART__sylva_migrate_locate_component(const char* reference, bool resolve, void* user_data);
void PART__sylva_migrate_count_assembly_data(OCC_update_migrate_assy_data_s* assy, koraxml60::DocumentBase* document,
                                             const ZF_SYLVA_migration_session_options_internal_s* options);
void PART__sylva_migrate_assembly_report(tag_t work, const ZF_SYLVA_migration_session_options_internal_s* options,
                                         const OCC_update_migrate_assy_data_s* assy);
void PART__sylva_migrate_summary_table(SYLVA_MIG_section* sub, const char* title, const char* first_caption,
                                       int first_count, const char* second_caption, int second_count);
void PART__sylva_assy_fidelity_check(tag_t work, const ZF_SYLVA_migration_session_options_internal_s* options,
                                     PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors);
// Fidelity checks of the second pass: the summary table of a check and the comparison
// of a recorded "Occurrence" placement (meters) with a placement in part units.
void PART__sylva_assy_fidelity_summary(SYLVA_MIG_section* sub, const char* entity_type, int examined, int failing,
                                       double tolerance);
bool PART__sylva_assy_same_position(koraxml60::Element* occurrence, int units, double tolerance, MTX4_s placement);
namespace varnel::mig {
// Frees the assembly data of a migration with what it holds (the motion names).
void release_assembly_data(OCC_update_migrate_assy_data_s* assy);
}  // namespace varnel::mig

// Delete handlers.
int PART__sylva_migrate_cgeom_delete_handler(tag_t part);
int PART__sylva_migrate_drawing_delete_handler(tag_t part);
// The handler that does nothing, in its three roles: delete handler, member 2 of the
// foreign-part handler table, and the structure loader's occurrence-action callback.
int PART__sylva_migrate_no_op(tag_t part);
int PART__sylva_migrate_no_op_foreign();
int PART__sylva_migrate_no_op_occurrence(tag_t occurrence, bool flag);

// The driver's body and the option log.
int PART__sylva_migrate_item(tag_t part, const char* package_file, ZF_SYLVA_migration_options_s* options,
                             ZF_SYLVA_migration_error_s* errors);
void PART__sylva_migrate_print_session_options(const ZF_SYLVA_migration_session_options_internal_s* record);
bool PART__sylva_migrate_resolve_foreign_ref(const char* reference, char** file_name, int* status);
char* PART__sylva_migrate_ask_item_id(tag_t part);

// Option documents: keyword tables of the two records (null record: no table) and
// the visitor of "OptionValue" elements.
RT_HASH_table_t PART__sylva_mig_session_option_table(ZF_SYLVA_migration_session_options_internal_s* record);
RT_HASH_table_t PART__sylva_mig_met_option_table(MET_options_s* record);
int PART__sylva_mig_option_value_visitor(koraxml60::Element* element, void* context);
