// The stages of a migration: the fourteen-slot stage table and delete table, their
// one-time registration, the stage handlers that hand their work to the host's
// translators, and the recording of a stage's failure in the error record.
#include <cstring>

#include "migration/sylva.h"
#include "support/support.h"
#include "zjhost/migration.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace {

using varnel::mig::DeleteHandler;
using varnel::mig::kStageSlots;
using varnel::mig::StageHandler;

// Marks a slot whose stage does not pass through code_of. The value is not filtered later:
// record_failure would append -1 like any other code.
constexpr int kNoCode = -1;
constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_migrate";

// The slots as registered: stage handler, the error-record code it records a failure
// under (kNoCode when it records none itself), delete handler.
struct Slot {
  int slot;
  StageHandler stage;
  int code;
  DeleteHandler remove;
};
// Rows are found by their slot field, not by their index. Slots 4, 8 and 9 have no row, so the
// fifth row belongs to slot 5.
const Slot kSlots[] = {
    {0, &PART__sylva_migrate_assembly_handler, ZF_SYLVA_MIG_ERR_ASSEMBLY, nullptr},
    {1, &PART__sylva_migrate_part_handler, ZF_SYLVA_MIG_ERR_PART_GEOMETRY, &PART__sylva_migrate_no_op},
    {2, &PART__sylva_migrate_cgeom_handler, ZF_SYLVA_MIG_ERR_CONSTRUCTION_GEOMETRY,
     &PART__sylva_migrate_cgeom_delete_handler},
    {3, &PART__sylva_migrate_feature_handler, kNoCode, &PART__sylva_migrate_no_op},
    {5, &PART__sylva_migrate_harness_handler, ZF_SYLVA_MIG_ERR_HARNESS, nullptr},
    {6, &PART__sylva_migrate_ann3d_handler, ZF_SYLVA_MIG_ERR_ANNOTATIONS_3D, nullptr},
    {7, &PART__sylva_migrate_drawing_handler, ZF_SYLVA_MIG_ERR_DRAWINGS, &PART__sylva_migrate_drawing_delete_handler},
    {10, &PART__sylva_migrate_org_data_handler, kNoCode, nullptr},
    {11, &PART__sylva_migrate_assembly_final_handler, ZF_SYLVA_MIG_ERR_ASSEMBLY, nullptr},
    {12, &PART__sylva_migrate_delete_assembly_handler, kNoCode, nullptr},
    {13, &PART__sylva_migrate_mechanism_handler, ZF_SYLVA_MIG_ERR_MECHANISMS, nullptr},
};
// The order in which the registration stores them.
const int kStageOrder[] = {0, 1, 2, 3, 11, 12, 5, 6, 7, 10, 13};
// Lists exactly the slots whose row has a delete handler. A slot added here or to kStageOrder
// needs a row in kSlots, because the registration uses the looked-up row without a null check.
const int kDeleteOrder[] = {7, 1, 3, 2};

// Gives null for a slot without a row, such as 4, 8 or 9.
const Slot* slot_entry(int slot) {
  for (const Slot& s : kSlots)
    if (s.slot == slot) return &s;
  return nullptr;
}
// Precondition: the slot has a row in kSlots. The handlers below pass their own slot number, so a
// handler moved to another slot needs its argument changed too.
int code_of(int slot) { return slot_entry(slot)->code; }

// The member initialisers are the complete starting state: null slots and all three flags set.
// reset_stage_tables relies on this when it assigns a fresh object.
struct Tables {
  StageHandler stages[kStageSlots] = {};
  bool stages_first_use = true;
  DeleteHandler deletes[kStageSlots] = {};
  bool deletes_first_use = true;
  bool registration_pending = true;
};
// The static is built on the first call, so code that runs during the initialisation of other
// statics still finds a constructed table.
Tables& tables() {
  static Tables t;
  return t;
}

// The comma expression runs the hook registration while statics are initialised and then yields
// true. The constant exists only for that side effect.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("varnel migration stage tables", &varnel::mig::reset_stage_tables), true);

bool valid_slot(int slot) { return slot >= 0 && slot < kStageSlots; }

// Grows an array of the error record in persistent storage.
void* grow_persistent(void* block, std::size_t size) {
  // The first element has no block to grow, so it gets a new one; later elements resize the
  // existing block.
  return block == nullptr ? SM_alloc_persistent(size) : SM_realloc(block, size);
}

}  // namespace

namespace varnel::mig {

// An out-of-range slot and an empty slot both give null, so a caller cannot tell them apart.
StageHandler stage_handler(int slot) { return valid_slot(slot) ? tables().stages[slot] : nullptr; }
DeleteHandler delete_handler(int slot) { return valid_slot(slot) ? tables().deletes[slot] : nullptr; }
// Since registration_pending becomes true again, the next PART__sylva_migrate_register_handlers
// runs in full.
void reset_stage_tables() { tables() = Tables{}; }

// The array grows by one element per call. With n_codes at 2 it is resized to 3 ints, the code
// goes to index 2 and the count becomes 3. The writes after the storage check rely on no_storage
// not returning.
void append_code(ZF_SYLVA_migration_error_s* errors, int code) {
  if (errors == nullptr) return;
  // A code that cannot be recorded would report the failure as success.
  auto* grown = static_cast<int*>(grow_persistent(errors->codes, sizeof(int) * static_cast<std::size_t>(errors->n_codes + 1)));
  if (grown == nullptr) varnel::no_storage(kSourceFile, __LINE__, "the error code %d of a migration", code);
  errors->codes = grown;
  errors->codes[errors->n_codes++] = code;
}

// The text is copied before the array grows, and the count rises only once the pointer is stored,
// so a storage failure leaves the count as it was. The copy includes the terminator: "abc" takes 4
// bytes.
void append_message(ZF_SYLVA_migration_error_s* errors, const char* text) {
  if (errors == nullptr || text == nullptr) return;
  std::size_t n = std::strlen(text);
  auto* copy = varnel::storage_or_raise(static_cast<char*>(SM_alloc_persistent(n + 1)), kSourceFile, __LINE__,
                                        "a message of a migration");
  std::memcpy(copy, text, n + 1);
  auto* grown =
      static_cast<char**>(
      grow_persistent(errors->messages, sizeof(char*) * static_cast<std::size_t>(errors->n_messages + 1)));
  if (grown == nullptr) {
    // The copy is not in the array yet, so no one else could free it once the error is raised.
    SM_free(copy);
    varnel::no_storage(kSourceFile, __LINE__, "the messages of a migration");
  }
  errors->messages = grown;
  errors->messages[errors->n_messages++] = copy;
}

// Returns the status unchanged so that a handler can end with this call. Zero leaves the record
// untouched.
int record_failure(ZF_SYLVA_migration_error_s* errors, int status, int code) {
  if (status == 0) return 0;
  const char* text = ERROR_decode(status);
  append_code(errors, code);
  // Codes and messages do not pair up by index: a null text adds no message, and the part handler
  // appends some codes without a text.
  append_message(errors, text);
  return status;
}

}  // namespace varnel::mig

using varnel::mig::append_code;
using varnel::mig::record_failure;

// The first call clears the table and drops the flag, even when its slot is out of range; such a
// slot is otherwise ignored. Later calls replace one entry, and a null handler empties it.
void PART__sylva_migrate_set_stage_handler(int slot, StageHandler handler) {
  Tables& t = tables();
  if (t.stages_first_use) {
    for (auto& s : t.stages) s = nullptr;
    t.stages_first_use = false;
  }
  if (valid_slot(slot)) t.stages[slot] = handler;
}

// The delete table has its own first-use flag, so the first registration in one table does not
// clear the other.
void PART__sylva_migrate_set_delete_handler(int slot, DeleteHandler handler) {
  Tables& t = tables();
  if (t.deletes_first_use) {
    for (auto& s : t.deletes) s = nullptr;
    t.deletes_first_use = false;
  }
  if (valid_slot(slot)) t.deletes[slot] = handler;
}

// The flag is cleared last: if a step throws, the next call starts again from the beginning. After
// a complete run further calls return at once, so a handler that was replaced in the meantime
// stays in place.
void PART__sylva_migrate_register_handlers() {
  Tables& t = tables();
  if (!t.registration_pending) return;
  SYLVA_init();
  SYLVA_MIG_init();
  RDEBUG_register_token("SYLVA_feature_sketch");
  RDEBUG_register_token("SYLVA_MIG_keep_body_in_layer");
  for (int slot : kStageOrder) PART__sylva_migrate_set_stage_handler(slot, slot_entry(slot)->stage);
  for (int slot : kDeleteOrder) PART__sylva_migrate_set_delete_handler(slot, slot_entry(slot)->remove);
  t.registration_pending = false;
}

// Only the geometry migration decides the returned status. The two optional checks after it can
// add codes to the record but do not change the result.
int PART__sylva_migrate_part_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors) {
  int status = varnel::mig::support<SYLVA_MIG_part_geometry_fn>(SYLVA_MIG_PART_GEOMETRY)(data->package_file,
                                                                                         data->document);
  // A tolerated status is recorded as well, with its code and text, although the stage then goes
  // on to the checks.
  record_failure(errors, status, code_of(1));
  if (status != 0 && status != SYLVA_MIG_GEOMETRY_TOLERATED) return status;
  const ZF_SYLVA_migration_session_options_internal_s* options = data->session_options;
  if (options == nullptr) return status;
  // Both checks are skipped when feature history is migrated. The order of the conditions matters,
  // because the check itself is the last operand and runs only when the earlier ones hold.
  if ((options->check_flags & SYLVA_MIG_CHECK_FIDELITY) != 0 && !options->feature_history &&
      varnel::mig::support<SYLVA_MIG_fidelity_check_fn>(SYLVA_MIG_FIDELITY_CHECK)() != 0)
    append_code(errors, ZF_SYLVA_MIG_ERR_FEATURE_FIDELITY);
  if (options->calc_mass_properties && !options->feature_history) {
    SYLVA_FEAT_init();
    if (HOST_pvtbl_entry<SYLVA_FEAT_mass_check_fn>(SYLVA_FEAT_ask_pvtbl(), SYLVA_FEAT_MASS_CHECK)(data->document) != 0)
      append_code(errors, ZF_SYLVA_MIG_ERR_MASS_PROPERTIES);
  }
  return status;
}

// The target is whatever part is the work part at the time of the call, so the work part must be
// set before this stage runs.
int PART__sylva_migrate_cgeom_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors) {
  ZJKORAXML_CGEOM_init();
  int status = HOST_pvtbl_entry<ZJKORAXML_CGEOM_migrate_fn>(ZJKORAXML_CGEOM_ask_pvtbl(), ZJKORAXML_CGEOM_MIGRATE)(
      CONTEXT_ask_work_part(), data->document);
  return record_failure(errors, status, code_of(2));
}

int PART__sylva_migrate_feature_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors) {
  SYLVA_FEAT_init();
  HOST_pvtbl_t feat = SYLVA_FEAT_ask_pvtbl();
  HOST_pvtbl_entry<SYLVA_FEAT_prepare_fn>(feat, SYLVA_FEAT_PREPARE)(data->document);
  // The translator receives the error record itself, so its status is returned without
  // record_failure; its row holds kNoCode.
  return HOST_pvtbl_entry<SYLVA_FEAT_migrate_fn>(feat, SYLVA_FEAT_MIGRATE)(data->package_file, data->session_options,
                                                                          data->document, errors);
}

int PART__sylva_migrate_harness_handler(PART_sylva_migration_handler_data_s* data,
                                        ZF_SYLVA_migration_error_s* errors) {
  ZJKORAXML_HARN_init();
  int status = HOST_pvtbl_entry<ZJKORAXML_translate_fn>(ZJKORAXML_HARN_ask_pvtbl(), ZJKORAXML_HARN_MIGRATE)(
      data->document);
  return record_failure(errors, status, code_of(5));
}

int PART__sylva_migrate_ann3d_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors) {
  // Only an existing options record with the flag off skips the stage. Without a record the
  // annotations are migrated. A skip counts as success and records nothing.
  if (data->session_options != nullptr && !data->session_options->annotations_migrate) return 0;
  ZJKORAXML_ANN3D_init();
  int status = HOST_pvtbl_entry<ZJKORAXML_translate_fn>(ZJKORAXML_ANN3D_ask_pvtbl(), ZJKORAXML_ANN3D_MIGRATE)(
      data->document);
  return record_failure(errors, status, code_of(6));
}

int PART__sylva_migrate_drawing_handler(PART_sylva_migration_handler_data_s* data,
                                        ZF_SYLVA_migration_error_s* errors) {
  // The table entry is untyped, so the compiler cannot check this cast. The function type must
  // match what entry 0 really holds.
  auto migrate = reinterpret_cast<DMMGR_migrate_drawings_fn>(DMMGRTableGetItem(0));
  int status = migrate(data);
  return record_failure(errors, status, code_of(7));
}

// The stage reports 0 in every case and leaves the error record alone, so its row needs no code.
int PART__sylva_migrate_delete_assembly_handler(PART_sylva_migration_handler_data_s* data,
                                                ZF_SYLVA_migration_error_s*) {
  EXT2ZJ_delete_assembly_data(data->assembly_data);
  return 0;
}

int PART__sylva_migrate_mechanism_handler(PART_sylva_migration_handler_data_s* data,
                                          ZF_SYLVA_migration_error_s* errors) {
  int status = KMC_migrate_sylva_mechanism(data);
  return record_failure(errors, status, code_of(13));
}

// Does its own initialisation and so does not depend on the stage handler having run first. The
// result of the removal is not passed on.
int PART__sylva_migrate_cgeom_delete_handler(tag_t part) {
  ZJKORAXML_CGEOM_init();
  HOST_pvtbl_entry<ZJKORAXML_CGEOM_remove_fn>(ZJKORAXML_CGEOM_ask_pvtbl(), ZJKORAXML_CGEOM_REMOVE)(part);
  return 0;
}

int PART__sylva_migrate_drawing_delete_handler(tag_t part) {
  DWG_MIGRATION_delete_migration_data_from_part_impl(part);
  return 0;
}

// Slots 1 and 3 register this as their delete handler, so a lookup there gives a callable function
// that reports success, unlike the null of slots without one.
int PART__sylva_migrate_no_op(tag_t) { return 0; }
int PART__sylva_migrate_no_op_foreign() { return 0; }
int PART__sylva_migrate_no_op_occurrence(tag_t, bool) { return 0; }
