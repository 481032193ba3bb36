// Parts of the host: the part object with its record-manager part, occurrence part
// and part record; the work part; load state, units, save history, file name and
// part-file version; the transient-modification and modified flags; and the update
// log whose deletion list UPDATE_do_update applies.
//
// A part counts as modified when a record of one of its entities changes, unless
// the part is marked transiently modified at the time or the entity was set not
// to mark it (RM_set_dont_mark_as_modified, for its next change only).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

namespace Orv {
// Class-identifier cell of the part class.
extern ZJHOST_API OM::ClassId PART_partClassId;
}  // namespace Orv

namespace Orv {

// A part as the host's part library holds it (class "Orv::PART_part").
class ZJHOST_API PART_part : public OM::TaggedObject {
 public:
  ~PART_part() override;
  // The record-manager part ("Orv::RM_part") that holds the part's entities.
  tag_t rmPart() const { return rm_part_; }
  // The occurrence part ("Orv::OCC_part").
  tag_t occPart() const { return occ_part_; }
  // The part record ("Orv::PART_part"): the part object itself.
  tag_t partRecord() const { return GetTag(); }

  // Stand-in state.
  tag_t rm_part_ = NULL_TAG;
  tag_t occ_part_ = NULL_TAG;
  bool partially_loaded_ = false;
  int units_ = 0;  // 0 metric, 1 inch
  int version_ = 48;
  std::string file_name_;
  std::vector<std::string> history_;  // program texts of the save records, entry 0 first
  std::vector<int> history_versions_;  // part-file version of each save record (0 when unset)
  bool transient_mod_ = false;
  bool modified_ = false;
  int application_type_ = 0;  // AP_is_type answers for this one type only
  bool scenario_ = false;     // holds scenario entities (PART_is_scenario_part)
};

namespace Part {

// Cycle over the entities of one type of a part, in creation order; removing the
// current entity skips nothing.
class ZJHOST_API TypeIterator {
 public:
  TypeIterator(tag_t part, int type);
  tag_t Begin();  // the first entity, 0 when none
  tag_t Next();   // the next entity, 0 at the end

 private:
  tag_t part_;
  int type_;
  RM_type_cursor_t cursor_{};
};

// Cycle over the entities of one type of a part that bear a user name exactly, in
// creation order (answered from the object manager's index of names).
class ZJHOST_API UserNameIterator {
 public:
  UserNameIterator(tag_t part, int type, std::string name);
  tag_t Begin();  // the first entity, 0 when none
  tag_t Next();   // the next entity, 0 at the end
  // Looks for another name from now on (the next Begin or Next starts afresh).
  void ResetUserName(std::string name);

 private:
  void Collect();
  tag_t part_;
  int type_;
  std::string name_;
  std::vector<tag_t> found_;
  std::size_t next_ = 0;
  bool started_ = false;
};

}  // namespace Part
}  // namespace Orv

// The save history of a part as a list the caller creates and deletes.
struct PART_history_list_s;
using PART_history_list_t = PART_history_list_s*;

// ---------------------------------------------------------------------------
// Context and parts
// ---------------------------------------------------------------------------
ZJHOST_API tag_t CONTEXT_ask_work_part();
ZJHOST_API Orv::PART_part* CONTEXT_ask_work_part_p();
ZJHOST_API void CONTEXT_set_work_part(tag_t part);

ZJHOST_API tag_t PART_ask_rm_part_of_part(tag_t part);
// The part that owns an object (an entity, a record-manager part or the part itself);
// 0 when none, also for a tag that names no object.
ZJHOST_API tag_t PART_ask_part_of_object(tag_t object);
ZJHOST_API logical PART_partially_loaded(tag_t part);
// Whether the part is being loaded now (false unless a test says so: zjhost::set_being_loaded).
ZJHOST_API logical PART_is_being_loaded(tag_t part);
// The release number the part was saved with: the stand-in gives its part-file version.
ZJHOST_API int PART_ask_release_number(tag_t part);
// 0 metric, 1 inch.
ZJHOST_API int PART_ask_units(tag_t part);
// The part's file name (owned by the part; empty when it has none).
ZJHOST_API const char* PART_ask_filename_of_part(tag_t part);
// The occurrence part of a part (0 when the tag is no part).
ZJHOST_API tag_t PART_ask_occ_part_of_part(tag_t part);

// Save history: create a list, fill it from a part (returns the list to use), count
// and read entries (program text first; the other outputs are null or 0), delete it.
ZJHOST_API PART_history_list_t PART_create_history_list();
ZJHOST_API PART_history_list_t PART_ask_history_of_part(tag_t part, PART_history_list_t list);
ZJHOST_API int PART_ask_number_of_histories(PART_history_list_t list);
ZJHOST_API void PART_ask_info_of_nth_history(PART_history_list_t list, int n, const char** program,
                                             const char** text2, int* int1, int* int2, int* int3,
                                             const char** text3);
ZJHOST_API void PART_delete_history_list(PART_history_list_t list);
// The part-file versions an object was created and last modified with (0 and 0 for an
// object the stand-in was told nothing of).
ZJHOST_API void PART_ask_tag_cre_mod_vers(tag_t object, int* created, int* modified);

// Marks the part transiently modified; answers whether it already was.
ZJHOST_API logical PART_set_transient_mod(tag_t part);
ZJHOST_API void PART_clear_transient_mod(tag_t part);

// Application types of a part: 1 is the motion (scenario) application.
using AP_type_t = int;
constexpr AP_type_t AP_TYPE_MOTION = 1;
// Whether the part's application type is `type` (each part has one, 0 unless set).
ZJHOST_API logical AP_is_type(tag_t part, AP_type_t type);
// Whether the part holds scenario entities; both names answer the same state.
ZJHOST_API logical PART_is_scenario_part(tag_t part);
ZJHOST_API logical PART_are_any_scenario_ents(tag_t part);
// Makes a (prototype) part fully loaded (recorded call).
ZJHOST_API void PART_ensure_this_part_fully_loaded(tag_t part);

// The host's current part revision (48 unless a test sets it; distinct from revins).
ZJHOST_API int ZJ_ask_current_part_revision();

// The displayed (root) part: the work part unless a test set another (0 when none).
ZJHOST_API tag_t CONTEXT_ask_root_part();
ZJHOST_API void CONTEXT_set_root_part(tag_t part);
// Creates a new part of that name (inch when `inch`, else metric) and makes it the
// displayed and work part; *part is its tag. Recorded as
// "BASE_new_display_part(<name>, <inch>)"; a null or empty name raises 641018.
ZJHOST_API void BASE_new_display_part(const char* name, bool inch, tag_t* part);
// A part's name as the user sees it: the file name without its directories; `mode`
// 0 is the only mode. Owned by the host until the next call.
ZJHOST_API const char* PART_name_for_display(const char* name, int mode);
// Saves a solid body's bounding box with its part (recorded; faults inject the
// kernel errors a failed box gives).
ZJHOST_API void PART__save_bounding_box(tag_t part, tag_t body);
// Mass-property units of a part from the customer defaults (recorded call).
ZJHOST_API void MASSPR_set_uos_from_defaults(tag_t part_record);
// The light-weight mode of QJ7.5 (off unless a test sets it).
ZJHOST_API logical cdUIQJ75LightWeightEnabled();
// The customer default for adding components to reference sets automatically (off
// unless a test sets it).
ZJHOST_API logical REFSET_auto_add_comps_default();
// The work coordinate system (a tag, or an old id while a pre-V10 part is read).
ZJHOST_API void WCS_set_tag(tag_t wcs);
ZJHOST_API tag_t WCS_ask_tag();
// The origin and the orientation matrix (rows X, Y, Z) of the work coordinate system:
// those of the coordinate system WCS_ask_tag names, else the origin and the identity.
ZJHOST_API void WCS_ask_origin(double origin[3]);
ZJHOST_API void WCS_ask_matrix(double matrix[9]);

// ---------------------------------------------------------------------------
// Update log
// ---------------------------------------------------------------------------
// Logs an entity (or object) for deletion, once per tag; it stays readable and
// cyclable until UPDATE_do_update. The log services take a tag that names no
// object as nothing to log (not logged, lists unchanged).
ZJHOST_API void UPDATE_log_entity_to_delete(tag_t entity);
ZJHOST_API logical UPDATE_is_entity_logged_to_delete(tag_t entity);
// Takes an entity off the deletion log (nothing when it is not on it).
ZJHOST_API void UPDATE_unlog_entity_from_delete(tag_t entity);
// Logs an object that is no entity for deletion (the same log).
ZJHOST_API void UPDATE_log_object_to_delete(tag_t object);
ZJHOST_API void UPDATE_log_entity_to_update(tag_t entity);
// Takes an entity off the update list when it is on it (nothing otherwise).
ZJHOST_API void UPDATE_unlog_entity(tag_t entity);
// Integer application data of an entity on the update list (recorded).
ZJHOST_API void UPDATE_log_entity_int_app_data(tag_t entity, int first, int second);
// Deletes every entity logged for deletion (in log order) and empties both lists; 0.
ZJHOST_API int UPDATE_do_update();

namespace Orv {
// An iterator over a snapshot of one update list (class "Orv::UPDATE_list_iterator"),
// deleted by its caller with OM_delete_object.
class ZJHOST_API UPDATE_list_iterator : public OM::TaggedObject {
 public:
  ~UPDATE_list_iterator() override;
  // The next object of the list (its tag), 0 at the end.
  tag_t Next();
  // Starts again at the first.
  void Reset() { pos_ = 0; }
  std::size_t Count() const { return items_.size(); }

  std::vector<tag_t> items_;
  std::size_t pos_ = 0;
};
class ZJHOST_API UPDATE_list_iteratorFactory {
 public:
  // An iterator over the list of the event: 7 the entities logged for deletion.
  // Other events give an empty iterator.
  static UPDATE_list_iterator* object(int event);
};
}  // namespace Orv

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost {

// Creates a part with its record-manager part and occurrence part.
ZJHOST_API tag_t create_part(const std::string& file_name = {});
// The part object of a tag, null when the tag is no part.
ZJHOST_API Orv::PART_part* find_part(tag_t part);
// Every part, in creation order.
ZJHOST_API std::vector<tag_t> all_parts();
// The work part (0 when none), without going through a host service.
ZJHOST_API tag_t work_part();
// The record-manager part of a part or of a record-manager part itself (0 when neither).
ZJHOST_API tag_t rm_part_of(tag_t part_or_rm_part);

ZJHOST_API void set_part_version(tag_t part, int version);
ZJHOST_API int part_version(tag_t part);
ZJHOST_API void set_part_units(tag_t part, int units);
ZJHOST_API void set_application_type(tag_t part, int type);
ZJHOST_API void set_scenario_part(tag_t part, bool on);
// Byte offset in `acom` of the part's length unit, a double: millimetres per unit.
constexpr std::size_t kAcomLengthUnit = 1040;
// The part's length unit: 1.0 for a metric part, 25.4 for an inch part.
ZJHOST_API double length_unit(tag_t part);
// Puts the part's length unit into `acom` (the part loader and the text-form reader
// do this for the part they load, before any conversion runs).
ZJHOST_API void load_length_unit(tag_t part);
ZJHOST_API void set_partially_loaded(tag_t part, bool on);
ZJHOST_API void set_being_loaded(tag_t part, bool on);
ZJHOST_API void set_part_file_name(tag_t part, const std::string& name);
ZJHOST_API void set_save_history(tag_t part, std::vector<std::string> program_texts);
// The part-file version of each save record (the first int of PART_ask_info_of_nth_history).
ZJHOST_API void set_save_history_versions(tag_t part, std::vector<int> versions);
// What PART_ask_tag_cre_mod_vers answers for an object.
ZJHOST_API void set_tag_versions(tag_t object, int created, int modified);
// Save-history lists created and not yet deleted.
ZJHOST_API int live_history_lists();
ZJHOST_API bool part_transient(tag_t part);
ZJHOST_API bool part_modified(tag_t part);
ZJHOST_API void set_part_modified(tag_t part, bool on);
ZJHOST_API void set_current_part_revision(int revision);
// The two customer switches the record pass reads.
ZJHOST_API void set_lightweight_enabled(bool on);
ZJHOST_API void set_refset_auto_add_default(bool on);
// Update-list iterators not yet deleted.
ZJHOST_API int open_update_iterators();

// Called by the record manager when a record of an entity of the record-manager
// part changes: marks the owning part modified unless it is transiently modified.
ZJHOST_API void note_part_change(tag_t rm_part);

// The update log as it stands.
ZJHOST_API const std::vector<tag_t>& logged_to_delete();
ZJHOST_API const std::vector<tag_t>& logged_to_update();
// An entity that lives only through links to it: when a record linking to it is
// deleted (rm310, rm311, rm312), the host logs it for deletion.
ZJHOST_API void set_dies_with_links(tag_t entity, bool on = true);
// A file that PART_ensure_parts_fully_loaded can load, giving that part.
ZJHOST_API void set_loadable(const std::string& file_name, tag_t part);
// Called by the record manager for each tag of a deleted record.
ZJHOST_API void note_link_removed(tag_t target);

}  // namespace zjhost

// ---------------------------------------------------------------------------
// Loading a part for a merge, the update lock, callback lists and the part
// services a part merge calls
// ---------------------------------------------------------------------------
// Load status of PART_load: the failure flag and the status codes of the load.
struct ZF_PART_load_status_s {
  logical failed;
  int n_statuses;
  int statuses[16];
};
ZJHOST_API void PART_init_load_status(ZF_PART_load_status_s* status);
// Makes parts fully loaded: a loaded part (its tag given) is; a part not loaded
// (tag 0) is loaded from its file when the stand-in may load that file
// (zjhost::set_loadable), its tag then given back. Another file fails: status
// 641110 and the failure flag.
ZJHOST_API void PART_ensure_parts_fully_loaded(int options, int count, tag_t* parts, const char* const* file_names,
                                               int* statuses, ZF_PART_load_status_s* load_status);
// The file name of the part of an object, or of the file that holds an object of
// a part not loaded (SM_alloc text, null when none).
ZJHOST_API char* PART_ask_filename_of_tag(tag_t object);
// Loads a part file in the stand-in's text form. A file whose name a loaded part
// already has gives that part. A file that cannot be read or parsed gives part 0,
// the failure flag and code 641110 (the work part stays). Tests queue further
// codes ("PART_load.status") and a failure flag ("PART_load.failed").
ZJHOST_API int PART_load(const char* file_name, int options, tag_t* part, ZF_PART_load_status_s* status);
ZJHOST_API void PART_process_load_status(const char* file_name, int mode, ZF_PART_load_status_s* status);

namespace Orv::Part::Foreign {
// A foreign-format load request for a merge.
struct MergeData {
  const char* file_name;
  ZF_PART_load_status_s* status;
  tag_t target;
  double origin[3];
  double matrix[9];
  double scale;
};
}  // namespace Orv::Part::Foreign
// True when a foreign-format translator loaded the file (its part in *part);
// the stand-in knows none (answer "PART__load_foreign_part_for_merge", default 0).
ZJHOST_API logical PART__load_foreign_part_for_merge(Orv::Part::Foreign::MergeData* data, tag_t* part);

ZJHOST_API void CONTEXT_set_work_part_quiet(tag_t part);
ZJHOST_API logical PART_ask_enforce_piece_part(tag_t part);  // answer, default false
// Families of a part: 0 or a host error code; the array from SM_alloc.
ZJHOST_API int PART_ask_families(tag_t part, int* count, tag_t** families);
ZJHOST_API void FAM_delete_family(tag_t family);
ZJHOST_API void PART_del_incomplete_all_mod_data(tag_t part);
ZJHOST_API void PART_set_modified(tag_t part);
ZJHOST_API void PART_merge_latent_bodies(tag_t target, tag_t source);
ZJHOST_API void PART__delete_foreign_part(tag_t part);
ZJHOST_API tag_t PART__ask_non_null_part(tag_t part);
// Deletes a part object (its record-manager part must be empty by then).
ZJHOST_API void PART__delete_part_object(tag_t part);
ZJHOST_API void PART_set_merged_part_mesw(int units);
// The leaf of a file name without folder and extension (from SM_alloc); null for null.
ZJHOST_API char* PART_get_stripped_leaf(const char* file_name);
ZJHOST_API int ZJMGR_patt_part_for_display(const char* name);  // answer, default 0
ZJHOST_API void PART_foreign_wipe_jt_association(tag_t entity);
ZJHOST_API void PART_PMI_post_process_merge(tag_t entity);
// A new partition of a part with its file name (from SM_alloc); returns the partition's file.
ZJHOST_API tag_t PART_create_partition(tag_t part, int kind, char** name);
ZJHOST_API void MASSPR_part_changed(tag_t part);

// Update lock: UPDATE_lock takes it and returns whether it was held before.
ZJHOST_API logical UPDATE_lock();
ZJHOST_API logical UPDATE_ask_lock_state();
ZJHOST_API void UPDATE_set_lock_state(logical locked);
ZJHOST_API void UPDATE_do_delete_no_update();
ZJHOST_API void UPDATE_log_object_to_update(tag_t object);

// Callback lists of the host: functions called in registration order with the caller's data.
struct CALLBACK_list_s;
using CALLBACK_list_t = CALLBACK_list_s*;
using CALLBACK_function_t = void (*)(void* data, void* client);
extern ZJHOST_API CALLBACK_list_t PART_merge_part_reason;
extern ZJHOST_API CALLBACK_list_t PART_merge_instance_reason;
ZJHOST_API void CALLBACK_register(CALLBACK_list_t list, CALLBACK_function_t function, void* client);
ZJHOST_API void CALLBACK_call_list(CALLBACK_list_t list, void* data);

namespace zjhost {
// Unregisters every function of the merge callback lists.
ZJHOST_API void clear_callbacks();
}  // namespace zjhost

// ---------------------------------------------------------------------------
// Services of migrated parts: part string attributes, foreign-part handlers,
// undo marks, monikers, the update log's failure reports, part URIs and the
// product-data-management names
// ---------------------------------------------------------------------------
// The type of the entity that holds a part's own attributes (one per part, made on
// first use in the part's record-manager part).
constexpr int PART_ATTRIBUTE_ENTITY_TYPE = 1;
// The part's attribute entity (0 while the part has no attribute).
ZJHOST_API tag_t ES_get_part_attribute_from_part(tag_t part);
// Sets a string attribute of the part (an attribute of its attribute entity); 0.
ZJHOST_API int PART_sylva_set_part_attribute_value(tag_t part, const char* title, const char* value);
// The value of a string attribute of the part (SM_alloc'ed, UTF-8), null when none.
ZJHOST_API char* PART_sylva_ask_part_attribute_value_utf8(tag_t part, const char* title);
// Removes a string attribute of the part (nothing when it has none).
ZJHOST_API void PART_sylva_delete_part_attribute(tag_t part, const char* title);

// Handlers of foreign part files. Members counted from 1; the host's defaults
// (PART_foreign_init_fns) answer 0 or null.
struct PART_foreign_file_type_fns_s {
  int (*member1)();
  int (*load_stub)();                                                            // 2
  bool (*resolve_reference)(const char* reference, char** file_name, int* status);  // 3
  int (*file_kind)();                                                            // 4
  int (*member5)();
  int (*member6)();
  char* (*ask_item_id)(tag_t part);                                              // 7
  int (*reference_kind)();                                                       // 8
};
ZJHOST_API void PART_foreign_init_fns(PART_foreign_file_type_fns_s* table);
// Makes a copy of the table the handlers that override the host's own.
ZJHOST_API void PART_sylva_reg_overriding_foreign_part_handlers(const PART_foreign_file_type_fns_s* table);
ZJHOST_API void PART_sylva_remove_overriding_foreign_part_handlers();

// Undo marks. Statuses: 0 success (faults inject others).
using UNDO_mark_t = int;
enum : int { UNDO_INVISIBLE = 0, UNDO_VISIBLE = 1 };
ZJHOST_API int UNDO_ZJ_set_mark(int visibility, const char* name, UNDO_mark_t* mark);
ZJHOST_API void UNDO_ZJ_set_mark_importance(UNDO_mark_t mark, const char* name, bool* important);
ZJHOST_API int UNDO_ZJ_delete_mark(UNDO_mark_t mark);
// Undoes to the mark (recorded); the marks after it go.
ZJHOST_API int UNDO_ZJ_undo_to_mark_no_status(UNDO_mark_t mark);

ZJHOST_API bool MONIKER_ask_moniker_allowed();
ZJHOST_API void MONIKER_set_moniker_allowed(bool allowed);
// Whether the update log reports failures (on by default).
ZJHOST_API void UPDATE_set_report_failures(bool on);
// UPDATE_do_update without messages.
ZJHOST_API int UPDATE_do_update_no_message();
// Setters of the work and root part that tell no one.
ZJHOST_API void CONTEXT_set_root_part_quiet(tag_t part);

// URIs: "file:" and the name; a URI's document type is its scheme ("file" when it
// has none); "dossiery" is the product-data-management type. SM_alloc'ed texts.
ZJHOST_API char* PART_ask_uri_for_filename(const char* file_name);
ZJHOST_API char* PART_uri_ask_doc_type(const char* uri);
ZJHOST_API bool PART_is_dossiery_doc(const char* doc_type);
// Creates the default views of a migrated part (recorded).
ZJHOST_API void PART_create_views_for_sylva_part(tag_t part);
// Whether a product-data-management session is active (off unless a test sets it).
ZJHOST_API bool RTENV_ask_zjmanager_active();
// Splits a managed part name "@DB/<number>/<revision>[/<type>[/<name>]]" into buffers
// of 129, 129, 43 and 129 characters (cut to fit); 0, or 1 for another name.
ZJHOST_API int ZJMGR_decode_part_filename(const char* name, char* number, char* revision, char* type,
                                          char* part_name);

namespace zjhost {
// The attribute entity of a part (0 when it has none yet).
ZJHOST_API tag_t part_attribute_entity(tag_t part);
// Makes an entity of type PART_ATTRIBUTE_ENTITY_TYPE the part's attribute entity (a
// part read from its text form).
ZJHOST_API void set_part_attribute_entity(tag_t part, tag_t entity);
// The overriding foreign-part handlers (null when none are registered).
ZJHOST_API const PART_foreign_file_type_fns_s* overriding_foreign_handlers();
// Names of the undo marks set and not deleted, oldest first.
ZJHOST_API std::vector<std::string> undo_marks();
ZJHOST_API bool report_failures();
ZJHOST_API void set_zjmanager_active(bool on);
}  // namespace zjhost

// Whether the update may delete the object (answer "UPDATE_allow_delete", else 1).
ZJHOST_API int UPDATE_allow_delete(tag_t object);
// Loads a prototype on demand (recorded with the prototype and the option).
ZJHOST_API void PART_load_on_demand(tag_t prototype, int option);
namespace zjhost {
// A stub that PART_load_on_demand loads when asked for it.
ZJHOST_API void set_loaded_on_demand(tag_t stub);
}  // namespace zjhost

// The number of the host's current application (0 unless a test set one).
ZJHOST_API int APP_ask_current_application();
namespace zjhost {
ZJHOST_API void set_current_application(int application);
}  // namespace zjhost

// Objects logged for update (UPDATE_log_object_to_update): whether the object is, and
// its removal from the log (the flag is the host's; recorded).
ZJHOST_API logical UPDATE_is_object_logged(tag_t object);
ZJHOST_API void UPDATE_unlog_object(tag_t object, logical flag);

namespace zjhost {
// What the part services ask of the families above the base; each family registers
// its own hooks when the library loads, and a hook not registered answers nothing.
// - The part of an object the base does not hold (a concept-model part, a system
//   expression): 0 when the family knows none. Hooks are asked in the order registered.
// - The file of an object of a part that is not loaded (null when none), and the news
//   that the part of a file is loaded now.
// - The frame of a coordinate-system entity (the work coordinate system's).
// - The reader of a part's text form (PART_load): the part read, or 0 with `error`
//   (and the parser's own wording in `detail`, when it found the fault) set.
using PartOfObjectHook = tag_t (*)(tag_t object);
ZJHOST_API void register_part_of_object_hook(const char* owner, PartOfObjectHook hook);
struct UnloadedFileHooks {
  const std::string* (*file_of)(tag_t object) = nullptr;
  void (*part_loaded)(const std::string& file_name, tag_t part) = nullptr;
};
ZJHOST_API void set_unloaded_file_hooks(UnloadedFileHooks hooks);
using CsysFrameHook = void (*)(const tag_t* csys, double matrix[9], double origin[3]);
ZJHOST_API void set_csys_frame_hook(CsysFrameHook hook);
using PartReaderHook = tag_t (*)(const std::string& text, std::string* error, std::string* detail);
ZJHOST_API void set_part_reader_hook(PartReaderHook hook);
}  // namespace zjhost
