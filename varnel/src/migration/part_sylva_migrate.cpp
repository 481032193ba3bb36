// The migration driver: brings one Sylva item into a host part through the stage
// table, with the undo mark, the error record, the report item, the migrated-geometry
// reference set, the status attributes and the report file; and the services on
// migrated parts (migration information, attributes, deletion of migration data,
// item map, session options and their log).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "migration/sylva.h"
#include "migration/sylva_report.h"
#include "support/support.h"
#include "zjhost/files.h"
#include "zjhost/migration.h"
#include "zjhost/motion.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"
#include "zjhost/kernel.h"

namespace {

// Runs a migration in nested layers: PART_sylva_migrate owns the error record,
// PART__sylva_migrate_item owns the session set-up, and run_stages calls the stage handlers slot
// by slot. What has been changed is noted in a Progress record, so that the failure path and
// finish can undo just that much. A small module state tells the foreign-part handlers which
// document and part are being migrated, and they decline to answer outside a migration. The
// results stay on the part as attributes, which the information, deletion and empty-part services
// later read, remove or write. Session options live in a record held by the preferences and are
// created with defaults on first need.
constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_migrate";

// Host file type of XPK packages.
constexpr int kPackageFileType = 154;
// Host error of an undo mark that cannot be deleted.
constexpr int kUndoMarkNotDeleted = 641011;
// The one kind of resolved reference that PART__sylva_migrate_resolve_foreign_ref turns into a
// part file name; other kinds are declined.
constexpr int kPartKindOfReference = 3;

// Used both for the default reference set of the session and for the set created in the part, so
// the two must stay the same text.
constexpr const char* kRefSetName = "MIGRATEDGEOMETRY";
constexpr const char* kAttrItemId = "ZJII_DATA_MIG_ITEM_ID";
constexpr const char* kAttrItemVersionId = "ZJII_DATA_MIG_ITEM_VERSION_ID";
constexpr const char* kAttrMigrateDate = "ZJII_DATA_MIG_ITEM_MIGRATE_DATE";
constexpr const char* kAttrQjVersion = "ZJII_DATA_MIG_ITEM_QJ_VERSION";
constexpr const char* kAttrStatus = "ZJII_DATA_MIG_ITEM_STATUS";
// Read as a fallback when a part has no attribute under kAttrStatus; the code here does not write
// it.
constexpr const char* kAttrStatusMisspelt = "ZJII_DATA_MIG_ITEM_STAUS";
constexpr const char* kAttrItemName = "ZJII_DATA_MIG_ITEM_NAME";
constexpr const char* kAttrItemNumber = "ZJII_DATA_MIG_ITEM_NUMBER";
constexpr const char* kAttrSylvaVersion = "ZJII_DATA_MIG_SYLVA_VERSION";
// The item id and version id are stored twice, under the ZJII name that is read back here and
// under this second title.
constexpr const char* kTitleSylvaItemId = "SYLVA ITEM ID";
constexpr const char* kTitleSylvaItemVersionId = "SYLVA ITEM VERSION ID";
// The migration attributes removed together, in this order; null ends the list.
const char* const kMigrationAttributes[] = {kAttrItemId,    kAttrItemVersionId, kAttrMigrateDate,
                                            kAttrQjVersion, kAttrStatus,        kAttrItemName,
                                            kAttrItemNumber, kAttrSylvaVersion, nullptr};

// The three status texts are written to the part and later compared with what is read from it.
// Changing one would make parts already carrying the old text read as incomplete, the default.
constexpr const char* kStatusComplete = "Complete";
constexpr const char* kStatusIncomplete = "Incomplete";
constexpr const char* kStatusPending = "Incomplete - Tasks are pending";

// ---- module state --------------------------------------------------------
struct ModuleState {
  // Guards the foreign-part handlers: while it is false they return without looking at the other
  // members.
  bool in_progress = false;
  // Points at the expanded file name owned by Progress, so it has to be cleared before finish
  // frees that text.
  const char* document_file = nullptr;  // borrowed
  tag_t part = NULL_TAG;
  PART_foreign_file_type_fns_s handlers{};
};
// Function-local static, so the state is built on first use and does not depend on the order in
// which static objects are initialised.
ModuleState& module_state() {
  static ModuleState s;
  return s;
}
// The comma expression registers the hook while static objects are initialised and yields true
// just to have a value to store. The hook resets the whole state, the handler table included.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("varnel migration state", [] { module_state() = ModuleState{}; }), true);

// Leaves the handler table as it is: the callers clear the state before they remove the overriding
// handlers, which are still registered from that table at this point.
void clear_module_state() {
  ModuleState& s = module_state();
  s.in_progress = false;
  s.document_file = nullptr;
  s.part = NULL_TAG;
}

// ---- small helpers -------------------------------------------------------
// SM_free gives the text back before it reports an error; a destructor does not
// pass that error on (it would end the process).
struct SmFree {
  // The catch keeps the noexcept promise for host errors; without it such an error would call
  // std::terminate.
  void operator()(void* p) const noexcept {
    try {
      SM_free(p);
    } catch (const Orv::Error::Exception&) {
      // given back all the same
    }
  }
};
using HostText = std::unique_ptr<char, SmFree>;

// Keeps the first error of a clean-up sequence and lets every later step run.
class FirstError {
 public:
  // Later errors are dropped once one is held, so the caller sees the original cause and not a
  // follow-up failure of the clean-up.
  void keep(std::exception_ptr e) {
    if (!first_) first_ = std::move(e);
  }
  // Catches whatever the step throws, so a sequence of run calls goes on to its end; rethrow then
  // has to be called to let the error out.
  template <class F>
  void run(F&& step) {
    try {
      step();
    } catch (...) {
      keep(std::current_exception());
    }
  }
  // Does nothing when no step failed, so it can stand unconditionally at the end of a sequence.
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::exception_ptr first_;
};

// A null text stays null and is not an error; a null result for a real text goes to
// storage_or_raise. The copy belongs to the caller.
char* text_copy(const char* text) {
  return text == nullptr ? nullptr : varnel::storage_or_raise(SM_string_copy(text), kSourceFile, __LINE__, "a text");
}

// Takes ownership of the returned text at once; callers treat a null result as a missing
// attribute.
HostText get_attribute(tag_t part, const char* title) {
  return HostText(PART_sylva_ask_part_attribute_value_utf8(part, title));
}
// A null value writes nothing, so an attribute already on the part keeps its old value instead of
// being emptied.
void set_attribute(tag_t part, const char* title, const char* value) {
  if (value != nullptr) PART_sylva_set_part_attribute_value(part, title, value);
}

// The buffer is made an empty string before the host call and its last byte is forced to zero
// afterwards, so callers get a terminated text whether the host writes nothing or fills all 257
// bytes.
void PART__sylva_migrate_date_string(char buffer[257]) {
  CLOCK_decoded_time_s now{};
  CLOCK_local_decoded_time(&now);
  buffer[0] = '\0';
  CLOCK_get_date_string(&now, 0, buffer);
  buffer[256] = '\0';
}

// What the driver has set up and must undo, beyond the handler data.
struct Progress {
  // Work part, root part and moniker setting are recorded before the migration changes them; the
  // restoring code puts back these values, not fixed defaults.
  tag_t work = NULL_TAG;
  tag_t root = NULL_TAG;
  bool monikers = false;
  // This flag and the ones like it are set after the change succeeded and cleared after it was
  // undone. The undo code can therefore run twice, first in run_stages or report_failure and then
  // in finish, without repeating a step.
  bool monikers_changed = false;
  bool reports_off = false;
  // Owned here and freed in finish. The handler data and the module state borrow the same pointer,
  // so it must outlive both uses.
  char* expanded = nullptr;
  bool timer_live = false;
  bool mark_set = false;
  UNDO_mark_t mark = 0;
  bool document_unloaded = false;
  bool module_released = false;
};

// ---- report item -----------------------------------------------------------
// Releases item descriptions and report messages through the migration support.
struct DescriptionPair {
  // Both descriptions start zeroed, so the destructor has defined contents to release even when
  // the init call fails before filling them.
  SYLVA_MIG_item_description_s source{};
  SYLVA_MIG_item_description_s target{};
  ~DescriptionPair() {
    // Each description is released, also when releasing the other one failed.
    for (SYLVA_MIG_item_description_s* d : {&source, &target}) {
      varnel::clean_up("SYLVA_MIG_RELEASE_ITEM_DESCRIPTION", [d] {
        varnel::mig::support<SYLVA_MIG_item_description_fn>(SYLVA_MIG_RELEASE_ITEM_DESCRIPTION)(d);
      });
    }
  }
};
// Null texts are skipped one by one, so a call with only an item id leaves the version, name and
// number attributes untouched.
void PART__sylva_migrate_set_item_attributes(tag_t part, const char* item_id, const char* version_id, const char* name,
                         const char* number) {
  if (item_id != nullptr) {
    set_attribute(part, kAttrItemId, item_id);
    set_attribute(part, kTitleSylvaItemId, item_id);
  }
  if (version_id != nullptr) {
    set_attribute(part, kAttrItemVersionId, version_id);
    set_attribute(part, kTitleSylvaItemVersionId, version_id);
  }
  set_attribute(part, kAttrItemName, name);
  set_attribute(part, kAttrItemNumber, number);
}

void PART__sylva_migrate_report_item(tag_t part, const char* package_file, SYLVA_MIG_report* report, koraxml60::DocumentBase* document,
                 SYLVA_MIG_report_item** out) {
  *out = nullptr;
  // Declared before the first host call that can fail, so its destructor releases the copied texts
  // on every way out, including the early returns below.
  DescriptionPair d;
  auto init = varnel::mig::support<SYLVA_MIG_item_description_fn>(SYLVA_MIG_INIT_ITEM_DESCRIPTION);
  init(&d.source);
  init(&d.target);
  HostText block;
  // The document is null when loading it failed and report_failure calls this method. The item
  // then carries format and location but no source names or ids.
  if (document != nullptr) {
    void* extra = nullptr;
    varnel::mig::gateway<SYLVA_ask_item_data_fn>(SYLVA_ASK_ITEM_DATA)(
        package_file, document, &d.source.name, &d.source.number, &d.source.text4, &d.source.text5, &extra,
        &d.source.item_id, &d.source.item_version_id);
    // The extra block comes back through an untyped pointer; from here it is given back with
    // SM_free when the method ends.
    block.reset(static_cast<char*>(extra));
  }
  d.source.format = text_copy(nat110("Item in XPK format"));
  d.source.location = PART_ask_uri_for_filename(package_file);
  // The attributes are set before the report is looked at, so the part is marked with its item
  // even when there is no report.
  PART__sylva_migrate_set_item_attributes(part, d.source.item_id, d.source.item_version_id, d.source.name, d.source.number);
  // With the manager active the target number and revision are decoded from the part's file name;
  // otherwise the target takes over the name and number of the source.
  if (RTENV_ask_zjmanager_active()) {
    char number[129] = {}, revision[129] = {}, type[43] = {}, name[129] = {};
    ZJMGR_decode_part_filename(PART_ask_filename_of_part(part), number, revision, type, name);
    // Each last byte is forced to zero, so the copies below stop inside the arrays even if a
    // decoded field fills its buffer.
    number[128] = revision[128] = type[42] = name[128] = '\0';
    d.target.number = text_copy(number);
    d.target.revision = text_copy(revision);
    d.target.format = text_copy(nat110("Migrated QJ part in Dossiery"));
  } else {
    d.target.name = text_copy(d.source.name);
    d.target.number = text_copy(d.source.number);
    d.target.format = text_copy(nat110("Migrated QJ part on file system"));
  }
  d.target.location = varnel::mig::koraxml<ZJKORAXML_part_uri_fn>(ZJKORAXML_PART_URI)(part, 1, 0);
  if (report == nullptr) return;
  // When no item is created, out stays null, and PART__sylva_migrate_write_report then skips the
  // elapsed time.
  SYLVA_MIG_report_item* item = report->NewItem();
  *out = item;
  if (item == nullptr) return;
  item->SetSource(&d.source);
  item->SetTarget(&d.target);
}

// ---- foreign-part handlers ------------------------------------------------
int answer_three() { return 3; }
int answer_two() { return 2; }

// The table is filled with the host's initial entries first and five are replaced afterwards. In
// the other order PART_foreign_init_fns would run over the replacements.
void PART__sylva_migrate_reg_foreign_handlers() {
  PART_foreign_file_type_fns_s& h = module_state().handlers;
  PART_foreign_init_fns(&h);
  h.load_stub = &PART__sylva_migrate_no_op_foreign;
  h.resolve_reference = &PART__sylva_migrate_resolve_foreign_ref;
  h.file_kind = &answer_three;
  h.ask_item_id = &PART__sylva_migrate_ask_item_id;
  h.reference_kind = &answer_two;
  PART_sylva_reg_overriding_foreign_part_handlers(&h);
}

// ---- stage preparation, completion and clean-up ----------------------------
void PART__sylva_migrate_set_default_refset() {
  // Names the set before it exists in the part; PART__sylva_migrate_create_geometry_refset creates
  // it after the stages, provided there is geometry to put in it.
  const char* names[] = {kRefSetName};
  ASSY_set_default_ref_sets(1, names);
  ASSY_set_ref_set_override(1);
}

void PART__sylva_migrate_shade_canned_views(tag_t part, bool shaded) {
  // Walks all views of the part but changes only the canned ones, and regenerates the display once
  // after the loop instead of once per view.
  Orv::Part::TypeIterator views(part, RM_TYPE_VIEW);
  for (tag_t view = views.Begin(); view != NULL_TAG; view = views.Next())
    if (VIEW_is_canned(view)) ES_set_shading_type(view, shaded ? 4 : 1);
  DSS_REGEN_regenerate_display(1, nullptr);
}

// Linear search, run once for each migrated body against the members of the model set.
bool holds(const varnel::HostArray<tag_t>& members, tag_t tag) {
  for (int i = 0; i < members.count(); ++i)
    if (members[i] == tag) return true;
  return false;
}

// A curve counts as a feature curve when a string attribute titled FEATCRV is found on it; such
// curves are kept out of the migrated-geometry set.
bool is_feature_curve(tag_t curve) {
  // Holding the title in an object frees it on every exit, also when the attribute search raises a
  // host error.
  struct Title {
    TEXT_t text = TEXT_init_string("FEATCRV");
    ~Title() {
      varnel::clean_up("TEXT_free", [this] { TEXT_free(text); });
    }
  } title;
  return ES_find_att_seq_number(curve, ES_ATT_STRING, title.text) != 0;
}

void PART__sylva_migrate_create_geometry_refset(SYLVA_MIG_module* module, tag_t part) {
  // Parts that are not piece parts get no migrated-geometry set at all.
  if (!ASSY_is_piece_part(part)) return;
  ZJKORAXML_init();
  varnel::HostArray<tag_t> bodies;
  if (module != nullptr) module->AskMigratedBodies(bodies.count_out(), bodies.out());
  varnel::HostArray<tag_t> curves;
  HOST_pvtbl_entry<ZJKORAXML_CGEOM_ask_curves_fn>(ZJKORAXML_CGEOM_ask_pvtbl(), ZJKORAXML_CGEOM_ASK_CURVES)(
      part, curves.count_out(), curves.out());
  // With neither bodies nor curves the method stops before creating the matrix and the set, so the
  // part does not gain an empty one.
  if (bodies.count() == 0 && curves.count() == 0) return;
  tag_t model = REFSET_ask_model(part);
  // An identity orientation and a zero origin place the set on the part's own axes.
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tag_t matrix = ES_create_matrix_in_part(part, identity, 3, 3);
  const double origin[3] = {0.0, 0.0, 0.0};
  tag_t set = REFSET_create(part, kRefSetName, matrix, origin);
  varnel::HostArray<tag_t> model_members;
  if (model != NULL_TAG) ES_ask_members_of_reference_set(model, model_members.count_out(), model_members.out());
  for (int i = 0; i < bodies.count(); ++i) {
    OCC_add_to_reference_set(set, bodies[i], false);
    // A body goes into the model set only if it was not a member before. With members {A} and
    // bodies {A, B}, both join the new set but only B is added here.
    if (model != NULL_TAG && !holds(model_members, bodies[i])) OCC_add_to_reference_set(model, bodies[i], false);
  }
  // The model set as it stands now, migrated bodies included: a condemned one moves too.
  model_members.reset();
  if (model != NULL_TAG) ES_ask_members_of_reference_set(model, model_members.count_out(), model_members.out());
  for (int i = 0; i < model_members.count(); ++i) {
    tag_t m = model_members[i];
    // The tests run from general to specific: the tag must be a displayable entity, then a solid
    // of subtype 0, before its state is asked for.
    if (!RM_is_rm_entity(m) || !RM_is_entity_displayable(m)) continue;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(m, &type, &subtype);
    if (type != RM_TYPE_SOLID || subtype != 0) continue;
    // Only the two low bits of the entity state are compared, so other bits that may be set do not
    // hide a condemned solid.
    if ((RM_ask_entity_state(m) & 3) != RM_STATE_CONDEMNED) continue;
    OCC_add_to_reference_set(set, m, false);
    // Safe to do inside the loop because model_members is a list fetched beforehand, not the live
    // set. The body is added to the new set first, so it is not without a set in between.
    OCC_remove_from_reference_set(model, m);
  }
  for (int i = 0; i < curves.count(); ++i)
    if (!is_feature_curve(curves[i])) OCC_add_to_reference_set(set, curves[i], false);
  bodies.reset();
  curves.reset();
  model_members.reset();
  UPDATE_do_update_no_message();
}

void PART__sylva_migrate_set_status_attributes(PART_sylva_migration_handler_data_s& data) {
  // A missing report counts as status 3. Since only 0 means complete, a part migrated without a
  // report can not be marked Complete.
  int report_status = data.report != nullptr ? data.report->AskOverallStatus() : 3;
  // The null argument asks for the count alone; PART_sylva_migrate_ask_migration_info passes a
  // pointer to get the task ids as well.
  int pending = varnel::mig::support<SYLVA_MIG_pending_tasks_fn>(SYLVA_MIG_PENDING_TASKS)(nullptr);
  char date[257];
  PART__sylva_migrate_date_string(date);
  set_attribute(data.part, kAttrMigrateDate, date);
  set_attribute(data.part, kAttrQjVersion, ENV_ask_version());
  PART_sylva_migrate_set_sylva_relase_info(data.part,
                                           varnel::mig::gateway<SYLVA_ask_release_fn>(SYLVA_ASK_RELEASE)());
  // Pending tasks outrank the report. With 2 tasks and report status 0 the part gets the pending
  // text and the mismatch is noted; with 0 tasks, status 0 gives Complete and status 1 gives
  // Incomplete.
  if (pending >= 1) {
    set_attribute(data.part, kAttrStatus, kStatusPending);
    if (report_status == 0)
      ERROR_note(kSourceFile, __LINE__, "%s",
                 "The part has entities with pending tasks but the status in the report is complete."
                 "                         This needs to be corrected");
  } else {
    set_attribute(data.part, kAttrStatus, report_status == 0 ? kStatusComplete : kStatusIncomplete);
  }
  UPDATE_do_update_no_message();
}

void PART__sylva_migrate_write_report(PART_sylva_migration_handler_data_s& data) {
  // Comes before the early returns, so the part carries its status even when no report file is
  // asked for.
  PART__sylva_migrate_set_status_attributes(data);
  if (data.report == nullptr || data.report_options == nullptr) return;
  // The location is a character array of its own size; read no further than that.
  char location[ZF_SYLVA_REPORT_LOCATION_SIZE + 1];
  std::size_t n = strnlen(data.report_options->report_location, ZF_SYLVA_REPORT_LOCATION_SIZE);
  std::memcpy(location, data.report_options->report_location, n);
  location[n] = '\0';
  // An empty location means that no report file is wanted; that is not an error.
  if (n == 0) return;
  HostText expanded(CFI_expand_filename(location, -1));
  if (!expanded)
    ERROR_raise_internal(kSourceFile, __LINE__, "Unable to expand specfied migration report location: %s", location);
  // The timer must still exist here, which is why this method runs before
  // PART__sylva_migrate_cleanup deletes it.
  double seconds = CLOCK_read_timer(data.timer, 0);
  char elapsed[64];
  // The whole time goes into the seconds field, with hours and minutes fixed at 0: 75.5 seconds
  // becomes PT0H0M75.50S.
  std::snprintf(elapsed, sizeof elapsed, "PT0H0M%.2lfS", seconds);
  if (data.report_item != nullptr) data.report_item->SetElapsedTime(elapsed);
  data.report->WriteToFile(expanded.get());
}

// Each block sets its flag only after its calls returned. If one raises, the later blocks are
// skipped here, and the next call starts again at the block that failed.
void PART__sylva_migrate_cleanup(PART_sylva_migration_handler_data_s& data, Progress& p) {
  if (data.package_file != nullptr && !p.document_unloaded) {
    varnel::mig::gateway<SYLVA_unload_document_fn>(SYLVA_UNLOAD_DOCUMENT)(data.package_file);
    p.document_unloaded = true;
    // The pointer is dropped together with the unloading, so a report item made later does not ask
    // the unloaded document for item data.
    data.document = nullptr;
  }
  if (data.module != nullptr && !p.module_released) {
    data.module->ReleaseTranslators();
    data.module->ReleaseData();
    p.module_released = true;
  }
  if (p.timer_live) {
    CLOCK_delete_timer(data.timer);
    p.timer_live = false;
  }
}

// The ending for a migration that did not get through: report and clean-up, without the reference
// set, the module's completion or the checks.
void PART__sylva_migrate_report_and_cleanup(PART_sylva_migration_handler_data_s& data, Progress& p) {
  PART__sylva_migrate_write_report(data);
  PART__sylva_migrate_cleanup(data, p);
}

void PART__sylva_migrate_complete(PART_sylva_migration_handler_data_s& data) {
  // The reference set is made from the module's migrated bodies, so it comes while the module
  // still holds its data.
  PART__sylva_migrate_create_geometry_refset(data.module, data.part);
  if (data.module != nullptr) data.module->Complete(data.part, data.document);
  // Without session options the flags are 0 and neither check runs. The bits are tested
  // independently, so one, both or none of the checks may run.
  int flags = data.session_options != nullptr ? data.session_options->check_flags : 0;
  if ((flags & SYLVA_MIG_CHECK_WORLD) != 0) OM_check_world();
  if ((flags & SYLVA_MIG_CHECK_GEOMETRY_VALIDITY) != 0)
    varnel::mig::support<SYLVA_MIG_validity_checks_fn>(SYLVA_MIG_VALIDITY_CHECKS)();
  // Written last, so the overall status stored on the part is read after completion and the checks
  // have run.
  PART__sylva_migrate_write_report(data);
}

void PART__sylva_migrate_init_handler_data(char* expanded, ZF_SYLVA_migration_options_s* options,
                       PART_sylva_migration_handler_data_s& data) {
  QJG_PREF_preferences* prefs = varnel::mig::preferences();
  // Stored before the document is loaded; PART__sylva_migrate_cleanup uses this pointer to decide
  // whether to unload.
  data.package_file = expanded;
  data.options = options;
  data.document = varnel::mig::gateway<SYLVA_load_document_fn>(SYLVA_LOAD_DOCUMENT)(expanded);
  if (data.document == nullptr) ERROR_raise_internal(kSourceFile, __LINE__, "Unable to load Kora XML document");
  ZF_SYLVA_migration_session_options_internal_s* session = prefs != nullptr ? prefs->AskSessionOptions() : nullptr;
  // First use in a session: the default record is created and given to the preferences, so later
  // migrations find the same record.
  if (session == nullptr) {
    session = varnel::mig::new_default_session_options();
    if (prefs != nullptr) varnel::mig::hand_over_session_options(prefs, session);
  }
  data.session_options = session;
  data.assembly_data = static_cast<OCC_update_migrate_assy_data_s*>(SM_alloc_persistent(sizeof(OCC_update_migrate_assy_data_s)));
  // Raises instead of going on, because the memset below would write through the null pointer.
  if (data.assembly_data == nullptr) varnel::no_storage(kSourceFile, __LINE__, "the assembly data");
  // Empty before the host fills it: released whatever happens next.
  std::memset(static_cast<void*>(data.assembly_data), 0, sizeof(OCC_update_migrate_assy_data_s));
  OCC_update_init_assy_data(data.assembly_data);
}

// Step 8: the stage preparation, the stages and their completion.
int run_stages(tag_t part, ZF_SYLVA_migration_options_s* options, ZF_SYLVA_migration_error_s* errors,
               PART_sylva_migration_handler_data_s& data, Progress& p) {
  // The migrated part becomes root and work part for the stages; the parts recorded in Progress
  // are put back by report_failure or finish.
  CONTEXT_set_root_part_quiet(part);
  CONTEXT_set_work_part_quiet(part);
  data.module = varnel::mig::support<SYLVA_MIG_ask_module_fn>(SYLVA_MIG_ASK_MODULE)();
  data.report = data.module != nullptr ? data.module->AskReport() : nullptr;
  // Must come before the report item: it loads the document from which the item's names and ids
  // are read.
  PART__sylva_migrate_init_handler_data(p.expanded, options, data);
  PART__sylva_migrate_report_item(part, p.expanded, data.report, data.document, &data.report_item);
  if (data.module != nullptr) data.module->Start();
  // Each session setting is changed first and its flag set right after, so an error between two
  // settings leaves only the finished ones to be undone.
  UPDATE_set_report_failures(false);
  p.reports_off = true;
  MONIKER_set_moniker_allowed(true);
  p.monikers_changed = true;
  // Views are created before the shading step, which works on the views that exist in the part at
  // that moment.
  if (data.session_options->create_default_views) PART_create_views_for_sylva_part(part);
  PART__sylva_migrate_shade_canned_views(part, data.session_options->shaded_views);

  int result = 0;
  bool stage0_failed = false;
  for (int slot = 0; slot < varnel::mig::kStageSlots; ++slot) {
    varnel::mig::StageHandler handler = varnel::mig::stage_handler(slot);
    // Slots without a registered handler are passed over and leave the result as it was.
    if (handler == nullptr) continue;
    result = handler(&data, errors);
    // Only slot 0 can stop the sequence with its result. Later stages run on whatever the one
    // before returned, and the result is that of the last stage run: answers 0, 4, 0 return 0,
    // while 7 from slot 0 returns 7 at once.
    if (result != 0 && slot == 0) {
      stage0_failed = true;
      break;
    }
  }

  // Monikers and failure reports are back as they should be before the completion runs, so only
  // the stages work under the changed settings.
  MONIKER_set_moniker_allowed(p.monikers);
  p.monikers_changed = false;
  UPDATE_set_report_failures(true);
  p.reports_off = false;
  // A failed slot 0 gets a report and attributes, but no reference set and no completion of the
  // module.
  if (stage0_failed) {
    PART__sylva_migrate_report_and_cleanup(data, p);
  } else {
    PART__sylva_migrate_complete(data);
    PART__sylva_migrate_cleanup(data, p);
  }
  return result;
}

// Step 9: a host error out of step 8 goes into the report and becomes the result.
int report_failure(Orv::Error::Exception& e, tag_t part, PART_sylva_migration_handler_data_s& data, Progress& p) {
  // Adds this place to the exception's trail before its code and text are read.
  e.AddFileAndLine(kSourceFile, __LINE__);
  int code = e.askCode();
  {
    varnel::mig::ReportMessage m;
    // Makes a fresh report item, also when run_stages had already made one. The expanded name is
    // still valid here, as finish frees it only later.
    PART__sylva_migrate_report_item(part, p.expanded, data.report, data.document, &data.report_item);
    m.set_status(2);
    const char* decoded = ERROR_decode(code);
    // The host's text for the code is preferred; the text carried by the exception is used when
    // the code has none.
    m.add(decoded != nullptr ? decoded : e.askText().c_str());
    if (data.report != nullptr) data.report->AddMessage(m.get());
  }
  // Ends the migration for the foreign-part handlers before the documents are unloaded. The
  // message object above is already gone, because its block has closed.
  clear_module_state();
  OCC_set_sylva_migration_in_progress(false);
  PART_sylva_remove_overriding_foreign_part_handlers();
  // If this raises, the settings below are not reached here; their flags are then still set, and
  // finish restores them.
  PART__sylva_migrate_report_and_cleanup(data, p);
  UPDATE_set_report_failures(true);
  p.reports_off = false;
  MONIKER_set_moniker_allowed(p.monikers);
  p.monikers_changed = false;
  CONTEXT_set_root_part_quiet(p.root);
  CONTEXT_set_work_part_quiet(p.work);
  return code;
}

// Step 10 and the clean-up every exit shares: nothing the migration set up
// outlives it, whatever ended it; the first error is kept for the caller.
void finish(PART_sylva_migration_handler_data_s& data, Progress& p, FirstError& first) {
  // After a normal run, or after report_failure got to its end, this flag is already clear and the
  // step is skipped.
  if (p.reports_off) first.run([&] {
      UPDATE_set_report_failures(true);
      p.reports_off = false;
    });
  if (p.monikers_changed) first.run([&] {
      MONIKER_set_moniker_allowed(p.monikers);
      p.monikers_changed = false;
    });
  first.run([&] { PART__sylva_migrate_cleanup(data, p); });
  // Reached with a live timer only if the clean-up above raised before it got to the timer.
  if (p.timer_live) first.run([&] {
      CLOCK_delete_timer(data.timer);
      p.timer_live = false;
    });
  // Drops the borrowed file name before the text behind it is freed further down.
  clear_module_state();
  first.run([] { OCC_set_sylva_migration_in_progress(false); });
  first.run([] { PART_sylva_remove_overriding_foreign_part_handlers(); });
  int mark_status = 0;
  // The status is only remembered here; it becomes an error at the very end, so a mark that cannot
  // be deleted does not keep the parts and storage from being restored.
  if (p.mark_set) first.run([&] { mark_status = UNDO_ZJ_delete_mark(p.mark); });
  first.run([&] { CONTEXT_set_root_part_quiet(p.root); });
  first.run([&] { CONTEXT_set_work_part_quiet(p.work); });
  // Comes after the clean-up, which passes this same text to the unload call.
  SM_free(p.expanded);
  p.expanded = nullptr;
  data.package_file = nullptr;
  // Released here and not in PART__sylva_migrate_cleanup, so the assembly data lasts until after
  // the report and the restoring of the parts.
  varnel::mig::release_assembly_data(data.assembly_data);
  data.assembly_data = nullptr;
  if (mark_status != 0)
    first.run([&] {
      // Raised inside run, so it reaches the caller only if no earlier error is held.
      ERROR_raise(kSourceFile, __LINE__, kUndoMarkNotDeleted, "Couldn't delete UNDO mark, status = %d", mark_status);
    });
}

// The migration data of every body of the work part.
void PART__sylva_migrate_delete_body_data() {
  auto delete_body = varnel::mig::support<SYLVA_MIG_delete_body_data_fn>(SYLVA_MIG_DELETE_BODY_DATA);
  // Works on the work part and takes no part argument, so the caller has to make the right part
  // current first.
  Orv::Part::TypeIterator solids(CONTEXT_ask_work_part(), RM_TYPE_SOLID);
  for (tag_t solid = solids.Begin(); solid != NULL_TAG; solid = solids.Next())
    if (RM_ask_entity_subtype(solid) == 0) delete_body(ES_solid_ask_kernix_tag(solid));
}

// Looks at the three counts only, not at the pointers.
bool record_empty(const ZF_SYLVA_migration_error_s* r) {
  return r->n_message_pairs == 0 && r->n_codes == 0 && r->n_messages == 0;
}

// Steps 3 and 4 of the export: code 13 after new signal errors; an empty record is
// freed. Returns the error of the signal-error count, if any.
std::exception_ptr finish_record(ZF_SYLVA_migration_error_s*& record, ZF_SYLVA_migration_error_s** out,
                                 int signal_errors) {
  std::exception_ptr err;
  try {
    // Compares with the count taken before the migration: 4 before and 5 after adds the code, 4
    // and 4 adds nothing.
    if (ERROR_ask_count_of_signal_errors() > signal_errors)
      varnel::mig::append_code(record, ZF_SYLVA_MIG_ERR_SIGNAL_OR_EXCEPTION);
  } catch (...) {
    // The error is returned instead of thrown, so the record below is still dealt with and a
    // caller already handling another error can ignore this one.
    err = std::current_exception();
  }
  // A record nobody can receive is freed even when it holds errors. The reference parameter and
  // the caller's pointer are both set to null, so neither keeps a freed address.
  if (record != nullptr && (record_empty(record) || out == nullptr)) {
    PART_sylva_migrate_free_error_info(record);
    record = nullptr;
    if (out != nullptr) *out = nullptr;
  }
  return err;
}

void free_pairs(char** pairs, int n) {
  if (pairs == nullptr) return;
  // A pair is two consecutive texts in one flat array, so 3 pairs mean 6 texts, at indexes 0 to 5.
  for (int i = 0; i < 2 * n; ++i) SM_free(pairs[i]);
  SM_free(pairs);
}

}  // namespace

namespace varnel::mig {

// These three read the module state, which is cleared when a migration ends; the file name is
// borrowed and must not be freed or kept.
bool migration_in_progress() { return module_state().in_progress; }
const char* migration_document_file() { return module_state().document_file; }
tag_t migrated_part() { return module_state().part; }

QJG_PREF_preferences* preferences() {
  return HOST_pvtbl_entry<QJG_PREF_ask_preferences_fn>(QJG_PREF_ask_pvtbl(), QJG_PREF_ASK_PREFERENCES)();
}

}  // namespace varnel::mig

// ---------------------------------------------------------------------------
int PART__sylva_migrate_item(tag_t part, const char* package_file, ZF_SYLVA_migration_options_s* options,
                             ZF_SYLVA_migration_error_s* errors) {
  Progress p;
  PART_sylva_migration_handler_data_s data{};
  // The old values are read outside the try block: an error this early leaves directly, with
  // nothing set up that would need undoing.
  p.work = CONTEXT_ask_work_part();
  p.root = CONTEXT_ask_root_part();
  p.monikers = MONIKER_ask_moniker_allowed();
  int rq_status = 0;
  // Two answers are checked, the return value and the status argument; either one being non-zero
  // ends the migration.
  if (KBL_init_part(0, part, &rq_status) != 0 || rq_status != 0)
    ERROR_raise_internal(kSourceFile, __LINE__, "Unable to initialize RQ");

  int result = 0;
  FirstError first;
  try {
    // The name is expanded inside the try block because from here on finish has to free it.
    p.expanded = CFI_expand_filename(package_file, kPackageFileType);
    ModuleState& s = module_state();
    // Set before the foreign-part handlers are registered, because they decline every request
    // while this is false.
    s.in_progress = true;
    OCC_set_sylva_migration_in_progress(true);
    s.document_file = p.expanded;
    s.part = part;
    data.timer = CLOCK_create_timer(true);
    // Set only once the timer exists, so the clean-up does not delete a timer that was never
    // created.
    p.timer_live = true;
    data.report_options = options;
    data.part = part;
    PART__sylva_migrate_reg_foreign_handlers();
    // Fills the stage table that run_stages walks, so it has to come first.
    PART__sylva_migrate_register_handlers();
    PART__sylva_migrate_set_default_refset();
    int mark_status = UNDO_ZJ_set_mark(UNDO_VISIBLE, "SYLVA item migration", &p.mark);
    if (mark_status != 0) ERROR_raise_internal(kSourceFile, __LINE__, "Failed to set mark - code  %d", mark_status);
    // Set only after the status was checked; without it finish would try to delete a mark that was
    // not made.
    p.mark_set = true;
    bool important = false;
    UNDO_ZJ_set_mark_importance(p.mark, nullptr, &important);
    // The inner try turns host errors of the stages into a report entry and a return code. Any
    // other exception, or an error raised by report_failure itself, goes to the outer catch and is
    // thrown again after finish.
    try {
      result = run_stages(part, options, errors, data, p);
    } catch (Orv::Error::Exception& e) {
      result = report_failure(e, part, data, p);
    }
  } catch (...) {
    first.keep(std::current_exception());
  }
  // Runs on success and on failure alike, before any held error is let out, so the caller gets the
  // session back in either case.
  finish(data, p, first);
  first.rethrow();
  return result;
}

int PART_sylva_migrate(tag_t part, const char* package_file, ZF_SYLVA_migration_options_s* options,
                       ZF_SYLVA_migration_error_s** error_out) {
  // Cleared first, so the caller does not read an old pointer if an error comes before the record
  // exists.
  if (error_out != nullptr) *error_out = nullptr;
  // Taken before any work; finish_record compares with it to find signal errors raised during this
  // call.
  int signal_errors = ERROR_ask_count_of_signal_errors();
  ZF_SYLVA_migration_error_s* record = nullptr;
  int result = 0;
  try {
    record = varnel::storage_or_raise(
        static_cast<ZF_SYLVA_migration_error_s*>(SM_alloc_persistent(sizeof(ZF_SYLVA_migration_error_s))), kSourceFile,
        __LINE__, "the error record of a migration");
    *record = {};
    // Handed out before the migration starts, so the entries gathered so far reach the caller even
    // if an exception ends it. The caller gives the record back with
    // PART_sylva_migrate_free_error_info.
    if (error_out != nullptr) *error_out = record;
    result = PART__sylva_migrate_item(part, package_file, options, record);
  } catch (zjhost::StructuredException& e) {
    // When the filter accepts the exception, it ends here: the code is added to the record and
    // returned as the result. Otherwise the record is tidied and the exception travels on.
    if (ERROR_filter_exception(e.code(), &e) != 0) {
      varnel::mig::append_code(record, ZF_SYLVA_MIG_ERR_SIGNAL_OR_EXCEPTION);
      if (error_out == nullptr) PART_sylva_migrate_free_error_info(record);
      return static_cast<int>(e.code());
    }
    // The error that finish_record may return is dropped on purpose, as the one being handled
    // takes precedence.
    finish_record(record, error_out, signal_errors);
    throw;
  } catch (...) {
    // A host error leaving the migration hands back no empty record.
    finish_record(record, error_out, signal_errors);
    throw;
  }
  // On the normal path no other error is under way, so a failure to count signal errors is raised
  // to the caller.
  if (std::exception_ptr err = finish_record(record, error_out, signal_errors)) std::rethrow_exception(err);
  return result;
}

// Frees the pairs, codes and messages and then the record itself, so the pointer is dead
// afterwards. Null is accepted, and the result is 0 in both cases.
int PART_sylva_migrate_free_error_info(ZF_SYLVA_migration_error_s* record) {
  if (record == nullptr) return 0;
  free_pairs(record->message_pairs, record->n_message_pairs);
  SM_free(record->codes);
  if (record->messages != nullptr) {
    for (int i = 0; i < record->n_messages; ++i) SM_free(record->messages[i]);
    SM_free(record->messages);
  }
  SM_free(record);
  return 0;
}

bool PART_sylva_migrate_ask_migration_info(tag_t part, ZF_SYLVA_migration_info_s* info) {
  // Never fails: a host error is noted and the record keeps what was read.
  HostText item_id;
  // The item id decides whether the part counts as migrated; if it cannot be read or is missing,
  // the answer is false and info is left untouched.
  try {
    item_id = get_attribute(part, kAttrItemId);
  } catch (Orv::Error::Exception& e) {
    ERROR_note(kSourceFile, __LINE__, "%s", e.what());
    return false;
  }
  if (!item_id || info == nullptr) return false;
  *info = {};
  info->status = ZF_SYLVA_MIG_INCOMPLETE;
  // Each release passes a text to the caller's record, to be given back with
  // PART_sylva_migrate_free_migration_info.
  info->item_id = item_id.release();
  try {
    HostText status = get_attribute(part, kAttrStatus);
    if (!status) status = get_attribute(part, kAttrStatusMisspelt);
    info->item_version_id = get_attribute(part, kAttrItemVersionId).release();
    info->qj_version = get_attribute(part, kAttrQjVersion).release();
    info->migrate_date = get_attribute(part, kAttrMigrateDate).release();
    info->item_name = get_attribute(part, kAttrItemName).release();
    info->item_number = get_attribute(part, kAttrItemNumber).release();
    info->source_release = get_attribute(part, kAttrSylvaVersion).release();
    if (status) {
      // Whole texts are compared without regard to case, so the pending text does not match
      // Incomplete although it begins with that word. An unknown text leaves the status at
      // incomplete.
      if (strcasecmp(status.get(), kStatusComplete) == 0) info->status = ZF_SYLVA_MIG_COMPLETE;
      if (strcasecmp(status.get(), kStatusIncomplete) == 0) info->status = ZF_SYLVA_MIG_INCOMPLETE;
      if (strcasecmp(status.get(), kStatusPending) == 0) info->status = ZF_SYLVA_MIG_TASKS_PENDING;
    }
  } catch (Orv::Error::Exception& e) {
    ERROR_note(kSourceFile, __LINE__, "%s", e.what());
    // Still true: the item id was found, and the members not reached are null from the reset
    // above.
    return true;
  }
  // Only the pending state needs the migration modules, so other parts are answered from their
  // attributes alone.
  if (info->status != ZF_SYLVA_MIG_TASKS_PENDING) return true;

  tag_t work = NULL_TAG;
  bool status_shown = false;
  bool switched = false;
  try {
    mtSetStatusArea("Initializing migration modules");
    status_shown = true;
    SYLVA_init();
    SYLVA_MIG_init();
    // Cleared before the call, so a failure while clearing the status area does not lead to a
    // second attempt below.
    status_shown = false;
    mtClearStatusArea();
    work = CONTEXT_ask_work_part();
    // The queries for tasks and their texts name no part, so the part asked about is made the work
    // part first.
    CONTEXT_set_work_part_quiet(part);
    switched = true;
    varnel::HostArray<int> ids;
    int n = varnel::mig::support<SYLVA_MIG_pending_tasks_fn>(SYLVA_MIG_PENDING_TASKS)(ids.out());
    // Attribute and module disagree: this is noted, and the caller gets the pending status with an
    // empty task list.
    if (n <= 0 || ids.get() == nullptr) {
      ERROR_note(kSourceFile, __LINE__, "%s", "Part attribute indicates that there are pending tasks but none were found");
    } else {
      // Storage refused ends the listing with a note that names it.
      info->tasks = varnel::storage_or_raise(
          static_cast<ZF_SYLVA_migration_task_s*>(SM_alloc(sizeof(ZF_SYLVA_migration_task_s) * static_cast<std::size_t>(n))),
          kSourceFile, __LINE__, "the pending tasks");
      {
        auto texts = varnel::mig::support<SYLVA_MIG_task_texts_fn>(SYLVA_MIG_TASK_TEXTS);
        for (int i = 0; i < n; ++i) {
          ZF_SYLVA_migration_task_s& t = info->tasks[i];
          // The entry is emptied before it is counted and counted before its texts are fetched. If
          // the fetch for the second of 3 tasks raises, n_tasks is 2 and freeing touches only
          // entries that were set up.
          t = {};
          t.task_id = ids[i];
          ++info->n_tasks;
          t.n_pairs = texts(t.task_id, &t.pairs, 0);
          // Keeps count and pointer in step, so a reader that trusts n_pairs does not index a null
          // array.
          if (t.pairs == nullptr) t.n_pairs = 0;
        }
      }
    }
  } catch (Orv::Error::Exception& e) {
    ERROR_note(kSourceFile, __LINE__, "%s", e.what());
  }
  // The status area and the work part as they were, whatever ended the listing.
  try {
    if (status_shown) mtClearStatusArea();
  } catch (Orv::Error::Exception& e) {
    ERROR_note(kSourceFile, __LINE__, "%s", e.what());
  }
  try {
    // Goes back only if the switch took place; otherwise work may still be null and must not be
    // made the work part.
    if (switched) CONTEXT_set_work_part_quiet(work);
  } catch (Orv::Error::Exception& e) {
    ERROR_note(kSourceFile, __LINE__, "%s", e.what());
  }
  return true;
}

// Frees the contents but not the record, which belongs to the caller. The final reset leaves it as
// empty as a new one, so it can be filled again.
void PART_sylva_migrate_free_migration_info(ZF_SYLVA_migration_info_s* info) {
  if (info == nullptr) return;
  char* texts[] = {info->item_id,   info->item_version_id, info->qj_version,    info->migrate_date,
                   info->item_name, info->item_number,     info->source_release};
  for (char* t : texts) SM_free(t);
  if (info->tasks != nullptr) {
    for (int i = 0; i < info->n_tasks; ++i) free_pairs(info->tasks[i].pairs, info->tasks[i].n_pairs);
    SM_free(info->tasks);
  }
  *info = {};
  info->status = ZF_SYLVA_MIG_INCOMPLETE;
}

int PART_sylva_migrate_set_empty_part_info(tag_t part, ZF_SYLVA_migration_info_s* info) {
  // Read outside the try block, so a host error here reaches the caller as an exception, while
  // those below are noted and returned as a code.
  HostText item_id = get_attribute(part, kAttrItemId);
  const char* release = varnel::mig::gateway<SYLVA_ask_release_fn>(SYLVA_ASK_RELEASE)();
  try {
    // A part that already has an item id is refused before anything is written, which protects the
    // data of an earlier migration.
    if (item_id)
      ERROR_raise_internal(kSourceFile, __LINE__, "Migration info is being set on a part that is already has some");
    int status = PART_sylva_migrate_set_sylva_relase_info(part, release);
    // The release attribute is written first; if that fails, the method returns with none of the
    // other attributes set.
    if (status != 0) {
      const char* text = ERROR_decode(status);
      ERROR_note(kSourceFile, __LINE__, "%s", text != nullptr ? text : "");
      return status;
    }
    set_attribute(part, kAttrStatus, kStatusIncomplete);
    // Without info the part still gets release, status, version and date, but no item data.
    if (info != nullptr) PART__sylva_migrate_set_item_attributes(part, info->item_id, info->item_version_id, info->item_name, info->item_number);
    set_attribute(part, kAttrQjVersion, ENV_ask_version());
    char date[257];
    PART__sylva_migrate_date_string(date);
    set_attribute(part, kAttrMigrateDate, date);
    return 0;
  } catch (Orv::Error::Exception& e) {
    ERROR_note(kSourceFile, __LINE__, "%s", e.what());
    return e.askCode();
  }
}

void PART_sylva_migrate_remove_attributes(tag_t part) {
  // Walks to the null at the end of the table, so a new attribute must be added before that entry.
  for (const char* const* title = kMigrationAttributes; *title != nullptr; ++title)
    PART_sylva_delete_part_attribute(part, *title);
}

int PART_sylva_migrate_delete_data_in_part(tag_t part) {
  tag_t work = CONTEXT_ask_work_part();
  UNDO_mark_t mark = 0;
  bool mark_set = false;
  try {
    // The delete handlers looked up below come from the same registration as the stages, so it
    // must be done first.
    PART__sylva_migrate_register_handlers();
    int status = UNDO_ZJ_set_mark(UNDO_INVISIBLE, nat110("Delete Migration Information"), &mark);
    if (status != 0) ERROR_raise_internal(kSourceFile, __LINE__, "Failed to set mark - code  %d", status);
    // Tells the catch block that there is a mark to go back to; an error before this point changes
    // nothing that the mark could undo.
    mark_set = true;
    bool important = false;
    UNDO_ZJ_set_mark_importance(mark, nullptr, &important);
    for (int slot = 0; slot < varnel::mig::kStageSlots; ++slot)
      if (varnel::mig::DeleteHandler handler = varnel::mig::delete_handler(slot)) handler(part);
    // Needed by PART__sylva_migrate_delete_body_data, which takes its bodies from the work part.
    CONTEXT_set_work_part(part);
    int rq_status = 0;
    if (KBL_init_part(0, part, &rq_status) != 0 || rq_status != 0)
      ERROR_raise_internal(kSourceFile, __LINE__, "Unable to initialize RQ");
    SYLVA_MIG_module* module = varnel::mig::support<SYLVA_MIG_ask_module_fn>(SYLVA_MIG_ASK_MODULE)();
    if (module != nullptr) {
      module->RemoveMigrationData(part);
      module->FinishRemoval();
    }
    PART_sylva_migrate_remove_attributes(part);
    PART__sylva_migrate_delete_body_data();
    CONTEXT_set_work_part(work);
    return 0;
  } catch (Orv::Error::Exception& e) {
    // Undoing and switching back are both attempted, and their own errors are dropped, so the code
    // returned is that of the failure that started it.
    FirstError ignored;
    if (mark_set) ignored.run([&] { UNDO_ZJ_undo_to_mark_no_status(mark); });
    ignored.run([&] { CONTEXT_set_work_part(work); });
    return e.askCode();
  }
}

// A null release is stored as Unknown. Host errors come back as a code, so callers that ignore the
// result, such as the status attributes, carry on without this entry.
int PART_sylva_migrate_set_sylva_relase_info(tag_t part, const char* release) {
  try {
    return PART_sylva_set_part_attribute_value(part, kAttrSylvaVersion, release != nullptr ? release : "Unknown");
  } catch (Orv::Error::Exception& e) {
    return e.askCode();
  }
}

int PART_sylva_migrate_set_item_guid_map(const char* location) {
  try {
    QJG_PREF_preferences* prefs = varnel::mig::preferences();
    // Without preferences the location is not stored, but it is still logged and the call returns
    // 0.
    if (prefs != nullptr) prefs->SetItemMapLocation(location);
    ERROR_lprintf("Item Map file location:   %s\n", location != nullptr ? location : "");
    return 0;
  } catch (Orv::Error::Exception& e) {
    return e.askCode();
  }
}

// ---- foreign-part handlers ----------------------------------------------------
bool PART__sylva_migrate_resolve_foreign_ref(const char* reference, char** file_name, int* status) {
  // Both outputs get their neutral values before the first return, so a false answer leaves no old
  // file name or code behind.
  if (file_name != nullptr) *file_name = nullptr;
  if (status != nullptr) *status = 0;
  // Outside a migration the reference is declined with status 0, which tells it apart from a host
  // error.
  if (!varnel::mig::migration_in_progress()) return false;
  bool result = false;
  try {
    KORAXML_resolved_s resolved{};
    // First way: a reference that resolves directly is settled here, by the file name of its part
    // or by a refusal, and no document is loaded.
    if (varnel::mig::koraxml<ZJKORAXML_resolve_fn>(ZJKORAXML_RESOLVE)(reference, &resolved)) {
      if (resolved.kind != kPartKindOfReference) return false;
      if (file_name != nullptr) *file_name = text_copy(PART_ask_filename_of_part(resolved.object));
      return true;
    }
    HostText doc_type(PART_uri_ask_doc_type(reference));
    // Dossiery documents are not compared with the running one.
    if (PART_is_dossiery_doc(doc_type.get())) return false;
    auto load = varnel::mig::gateway<SYLVA_load_document_fn>(SYLVA_LOAD_DOCUMENT);
    koraxml60::DocumentBase* referenced = load(reference);
    koraxml60::DocumentBase* running = load(varnel::mig::migration_document_file());
    if (referenced == nullptr || running == nullptr) return false;
    auto identity = varnel::mig::gateway<SYLVA_ask_identity_fn>(SYLVA_ASK_IDENTITY);
    char *f1 = nullptr, *s1 = nullptr, *f2 = nullptr, *s2 = nullptr;
    identity(referenced, &f1, &s1);
    // Each pair of texts is wrapped before the next call, so the first pair is given back if
    // asking for the second raises.
    HostText first1(f1), second1(s1);
    identity(running, &f2, &s2);
    HostText first2(f2), second2(s2);
    // Matches when the first texts agree and the second ones differ, ignoring case; the answer is
    // then the part being migrated. The pairs (A, 1) and (a, 2) match, (A, 1) and (A, 1) do not,
    // and a missing text rules a match out.
    if (first1 && second1 && first2 && second2 && strcasecmp(f1, f2) == 0 && strcasecmp(s1, s2) != 0) {
      if (file_name != nullptr) *file_name = text_copy(PART_ask_filename_of_part(varnel::mig::migrated_part()));
      result = true;
    }
  } catch (Orv::Error::Exception& e) {
    // A host error gives false together with its code, so a caller has to look at status to tell
    // failure from no match.
    if (status != nullptr) *status = e.askCode();
  }
  return result;
}

// Answers null outside a migration. The null-tag assertion is made only when the checking level is
// above 0; the text returned belongs to the caller.
char* PART__sylva_migrate_ask_item_id(tag_t part) {
  if (!varnel::mig::migration_in_progress()) return nullptr;
  if (MACH__checking_level > 0 && part == NULL_TAG)
    ERROR_assertion_failed(kSourceFile, __LINE__, "part_tag != NULL_TAG");
  return PART_sylva_ask_part_attribute_value_utf8(part, kAttrItemId);
}

// ---- session options -------------------------------------------------------------
namespace varnel::mig {

ZF_SYLVA_migration_session_options_internal_s* new_default_session_options() {
  auto* record = varnel::storage_or_raise(static_cast<ZF_SYLVA_migration_session_options_internal_s*>(
                                              SM_alloc_persistent(sizeof(ZF_SYLVA_migration_session_options_internal_s))),
                                          kSourceFile, __LINE__, "the session options");
  // Zeroed before the defaults go in, so the text arrays are zero beyond the single terminator
  // that the defaults write.
  std::memset(record, 0, sizeof *record);
  PART_sylva_migrate_init_session_options(record);
  return record;
}

// Ownership passes to the preferences only if the call returns; on an exception the record is
// freed here, and the caller must not use it again.
void hand_over_session_options(QJG_PREF_preferences* prefs, ZF_SYLVA_migration_session_options_internal_s* record) {
  try {
    prefs->SetSessionOptions(record);
  } catch (...) {
    SM_free(record);
    throw;
  }
}

}  // namespace varnel::mig

void PART_sylva_migrate_init_session_options(ZF_SYLVA_migration_session_options_internal_s* r) {
  if (r == nullptr) return;
  // Layers and colours keep reference geometry, wireframe and the sheet-metal members apart: 151,
  // 150 and 152 are three different layers.
  r->ref_geom_layer = 151;
  r->ref_geom_colour = 31;
  r->wf_layer = 150;
  r->wf_colour = 36;
  // Of the check bits only fidelity is on by default, so the world and validity checks of
  // PART__sylva_migrate_complete do not run unless asked for.
  r->check_flags = SYLVA_MIG_CHECK_FIDELITY;
  r->unused_64 = 0;
  // Only the first byte is written, which is enough to make the text empty; the rest of the array
  // keeps what it held.
  r->item_map_file[0] = '\0';
  r->feature_history = true;
  r->brep_feature = false;
  r->brep_layer = 2;
  r->annotations_migrate = true;
  // This and the two completion members are indexes from 0 to 2 into the texts of
  // print_session_options: 0 here prints as Associative, and feature_completion 1 prints as
  // Features with geometry.
  r->drawing_associativity = 0;
  r->feature_completion = 1;
  r->drawing_completion = 1;
  r->drawing_evaluation_method = 0;
  r->feature_unsupport_limit = 20;
  r->geometry_healing = false;
  r->assy_constraints = true;
  r->ignore_sequence_failure = false;
  r->ignore_constraint_failure = false;
  r->mechanism_design = true;
  r->ignore_mechanism_failure = true;
  r->assy_constraint_fidelity_tol = 1e-7;
  r->drawing_manufacture_tol = 1e-5;
  r->drawing_cosmetic_tol = 0.001;
  r->drawing_geometry_tol = 1e-5;
  r->create_default_views = false;
  r->shaded_views = false;
  r->pre_rv6_assy_constraints = false;
  r->assy_constraint_names = true;
  r->partially_clipped_annotation = true;
  r->brep_for_subtree = false;
  r->calc_mass_properties = false;
  r->blank_extra_entities = true;
  r->drawing_failures_as_warnings[0] = '\0';
  r->drawing_warnings_as_failures[0] = '\0';
  r->sm_gap_tolerance = 0.0001;
  r->sm_convert_if_error = true;
  r->sm_geometry_colour = 67;
  r->sm_geometry_layer = 152;
}

void PART_sylva_migrate_set_session_options(ZF_SYLVA_migration_session_options_internal_s* record) {
  if (record == nullptr) return;
  PART__sylva_migrate_register_handlers();
  QJG_PREF_preferences* prefs = varnel::mig::preferences();
  if (prefs == nullptr) return;
  // Layers, colours and the item map are also kept as separate preferences, so they are set one by
  // one in addition to the copy of the whole record.
  prefs->SetWireframeLayer(record->wf_layer);
  prefs->SetWireframeColor(record->wf_colour);
  prefs->SetReferenceGeometryLayer(record->ref_geom_layer);
  prefs->SetReferenceGeometryColor(record->ref_geom_colour);
  char item_map[ZF_SYLVA_ITEM_MAP_SIZE];
  // Reads at most one character less than the array holds, so there is room for the terminator
  // even when the member is full and has none of its own.
  std::size_t n = strnlen(record->item_map_file, ZF_SYLVA_ITEM_MAP_SIZE - 1);
  std::memcpy(item_map, record->item_map_file, n);
  item_map[n] = '\0';
  prefs->SetItemMapLocation(item_map);
  ZF_SYLVA_migration_session_options_internal_s* stored = prefs->AskSessionOptions();
  if (stored == nullptr) {
    stored = varnel::mig::new_default_session_options();
    varnel::mig::hand_over_session_options(prefs, stored);
  }
  // A caller may pass the very record the preferences returned; memcpy does not allow source and
  // target to overlap, so that case is skipped.
  if (stored != record) std::memcpy(stored, record, sizeof *stored);
  // Logs the stored record, which shows what later migrations will use.
  varnel::mig::print_session_options(stored);
}

void PART__sylva_migrate_print_session_options(const ZF_SYLVA_migration_session_options_internal_s* record) {
  varnel::mig::print_session_options(record);
}

namespace varnel::mig {

namespace {
const char* yes_no(bool b) { return b ? "true" : "false"; }
// A text member read no further than its size.
std::string member_text(const char* member, std::size_t size) { return std::string(member, strnlen(member, size)); }
}  // namespace

void print_session_options(const ZF_SYLVA_migration_session_options_internal_s* r) {
  if (r == nullptr) return;
  ERROR_lprintf("%s", "\n\n ****************************** DATA MIGRATION: QJ IMPORT OPTIONS "
                      "************************************* \n\n");
  ERROR_lprintf("Reference Geometry Layer:   %d\n", r->ref_geom_layer);
  ERROR_lprintf("Reference Geometry Color:   %d\n\n", r->ref_geom_colour);
  ERROR_lprintf("Wireframe Geometry Layer:   %d\n", r->wf_layer);
  ERROR_lprintf("Wireframe Geometry Color:   %d\n", r->wf_colour);
  ERROR_lprintf("%s", "Following checking options are ON \n\n");
  // Pairs each check bit with its line of text. A new check needs an entry here to show up in the
  // log; default flags print the fidelity line only.
  static const struct {
    int bit;
    const char* text;
  } kChecks[] = {{SYLVA_MIG_CHECK_FIDELITY, "Fidelity check \n"},
                 {SYLVA_MIG_CHECK_GEOMETRY_VALIDITY, "Geometry validity check \n"},
                 {SYLVA_MIG_CHECK_WORLD, "QJ world check \n"},
                 {SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY, "Assembly fidelity check \n"},
                 {SYLVA_MIG_CHECK_DRAWING_FIDELITY, "Drawing fidelity check \n"},
                 {SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY, "Assembly validity check \n"},
                 {SYLVA_MIG_CHECK_DRAWING_VALIDITY, "Drawing validity check \n"},
                 {SYLVA_MIG_CHECK_ANNOTATION_VALIDITY, "Annotation validity check \n"}};
  for (const auto& c : kChecks)
    if ((r->check_flags & c.bit) != 0) ERROR_lprintf("%s", c.text);
  ERROR_lprintf("%s", "\n");
  std::string item_map = member_text(r->item_map_file, sizeof r->item_map_file);
  // Optional texts are logged only when they are set, here and for the two drawing lists near the
  // end.
  if (!item_map.empty()) {
    ERROR_lprintf("Item Map file location:   %s\n", item_map.c_str());
    ERROR_lprintf("%s", "\n");
  }
  ERROR_lprintf("Import feature history:   %s\n", yes_no(r->feature_history));
  ERROR_lprintf("Import geometry feautre:  %s\n", yes_no(r->brep_feature));
  ERROR_lprintf("Geometry feature layer:   %d\n", r->brep_layer);
  ERROR_lprintf("Import annotations:       %s\n", yes_no(r->annotations_migrate));
  static const char* const kAssociativity[] = {"Associative\n", "Partial\n", "Picture\n"};
  static const char* const kFeatureCriteria[] = {"Fully featured\n", "Features with geometry\n", "No features\n"};
  static const char* const kDrawingCriteria[] = {"Entity level associativity\n", "Item level associativity\n",
                                                 "No associativity\n"};
  // The texts bring their own line break. Value 1 for associativity prints Partial, while a value
  // outside 0 to 2, such as 5, prints nothing after the label and does not read past the table.
  auto choice = [](const char* const* texts, int value) { return value >= 0 && value <= 2 ? texts[value] : ""; };
  ERROR_lprintf("Drawing associativity flag:   %s", choice(kAssociativity, r->drawing_associativity));
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Feature migration completion criteria:   %s", choice(kFeatureCriteria, r->feature_completion));
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Drawing completion criteria:   %s", choice(kDrawingCriteria, r->drawing_completion));
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Unsupported feature limit:     %d\n", r->feature_unsupport_limit);
  ERROR_lprintf("Heal geometry:                 %s\n", yes_no(r->geometry_healing));
  ERROR_lprintf("Brep for subtree:              %s\n", yes_no(r->brep_for_subtree));
  ERROR_lprintf("Calculate Mass Properties:              %s\n", yes_no(r->calc_mass_properties));
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Migrate assembly constraints:  %s\n", yes_no(r->assy_constraints));
  ERROR_lprintf("Migrate pre-RV6 assembly constraints: %s\n", yes_no(r->pre_rv6_assy_constraints));
  ERROR_lprintf("Migrate assembly constraint names: %s \n", yes_no(r->assy_constraint_names));
  ERROR_lprintf("Migrate assembly mechanism names: %s \n", yes_no(r->mechanism_design));
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Ignore assembly sequence migration failure:   %s\n", yes_no(r->ignore_sequence_failure));
  ERROR_lprintf("Ignore assembly constraint migration failure: %s\n", yes_no(r->ignore_constraint_failure));
  ERROR_lprintf("Ignore assembly mechanism migration failure: %s\n", yes_no(r->ignore_mechanism_failure));
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Assembly constraint fidelity tolerance: %lf\n", r->assy_constraint_fidelity_tol);
  // The drawing tolerances are printed with an exponent, so small values stay readable: the
  // default 1e-5 appears as 1.000000e-05.
  ERROR_lprintf("Drawing manufacturing fidelity tolernace: %le \n", r->drawing_manufacture_tol);
  ERROR_lprintf("Drawing cosmetic fidelity tolerance: %le \n", r->drawing_cosmetic_tol);
  ERROR_lprintf("Drawing geometric fidelity tolerance: %le \n", r->drawing_geometry_tol);
  ERROR_lprintf("%s", "\n");
  ERROR_lprintf("Create default Sylva views: %s \n", yes_no(r->create_default_views));
  ERROR_lprintf("Save parts with shaded view: %s \n", yes_no(r->shaded_views));
  // Copied with the size of the array as the limit, so a member filled to its last byte is still
  // printed correctly.
  std::string failures = member_text(r->drawing_failures_as_warnings, sizeof r->drawing_failures_as_warnings);
  std::string warnings = member_text(r->drawing_warnings_as_failures, sizeof r->drawing_warnings_as_failures);
  if (!failures.empty()) ERROR_lprintf("Drawing failures as warnings: %s\n\n", failures.c_str());
  if (!warnings.empty()) ERROR_lprintf("Drawing warnings as failures: %s\n\n", warnings.c_str());
  ERROR_lprintf("%s", "\n*********************************************************************************************\n");
}

}  // namespace varnel::mig
