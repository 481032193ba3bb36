// Migration support of the host: the Sylva gateway, the migration support with its
// module, report and report tree, the feature migration and the translators, the
// drawing migration table, the Kora XML document interface and the preference object
// that keeps the session's migration options.
//
// The host hands most of these services out as function tables: a host function
// returns an array of entries counted from 0, and the caller converts the entry it
// needs to the entry's own type (HOST_pvtbl_entry). Entry types are declared below
// next to their numbers.
//
// Kora XML documents are DOMs of a packaged XML library that never processes a
// document type definition (no outside files, no entity expansion) and keeps no
// process-wide state; a document that does not parse is not loaded (null).
//
// Translators are recorded calls: each is journaled as "<table>[<entry>]" (for
// example "SYLVA_MIG_ask_pvtbl[22]") and returns the int answer a test queued under
// that name, 0 when none.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zjhost/system.h"
#include "zjhost/types.h"

namespace koraxml60 {
// A loaded Kora XML document.
class DocumentBase;
// An element of a loaded document (a handle; valid while its document lives).
struct Element;
}  // namespace koraxml60

// Records of the migration library the host only passes on.
struct PART_sylva_migration_handler_data_s;
struct ZF_SYLVA_migration_session_options_internal_s;
struct ZF_SYLVA_migration_error_s;
struct OCC_update_migrate_assy_data_s;

// ---------------------------------------------------------------------------
// Function tables
// ---------------------------------------------------------------------------
using HOST_pvtbl_fn = void (*)();
using HOST_pvtbl_t = const HOST_pvtbl_fn*;
template <class F>
F HOST_pvtbl_entry(HOST_pvtbl_t table, int index) {
  return reinterpret_cast<F>(table[index]);
}

// ---------------------------------------------------------------------------
// Sylva gateway (SYLVA_ask_pvtbl)
// ---------------------------------------------------------------------------
ZJHOST_API void SYLVA_init();
ZJHOST_API HOST_pvtbl_t SYLVA_ask_pvtbl();
// 9: unloads the package document of a file (nothing when none is loaded).
using SYLVA_unload_document_fn = void (*)(const char* package_file);
// 14: loads the package document of a file (the gateway keeps it until it is
// unloaded; loading a file again gives the same document); null when it cannot.
using SYLVA_load_document_fn = koraxml60::DocumentBase* (*)(const char* file);
// 15: item data of a package document: the texts of its "Item" element's attributes
// "name", "number", "text1", "text2", "id", "versionId" (SM_alloc'ed, null when
// missing; the caller frees them) and an extra block the caller frees with SM_free.
using SYLVA_ask_item_data_fn = void (*)(const char* package_file, koraxml60::DocumentBase* document, char** name,
                                        char** number, char** text1, char** text2, void** block, char** item_id,
                                        char** item_version_id);
// 16: identity of a document: its root element's attributes "document" and
// "instance" (SM_alloc'ed, null when missing).
using SYLVA_ask_identity_fn = void (*)(koraxml60::DocumentBase* document, char** first, char** second);
// 94: the release of the source product (host-owned, null when unknown).
using SYLVA_ask_release_fn = const char* (*)();
struct KORAXML_reference_s;
// 58: the host entities of a resolved reference (those a test registered for the
// reference's text): true with an SM_alloc'ed array, false when it names none.
using SYLVA_reference_entities_fn = bool (*)(const KORAXML_reference_s* reference, int* count, tag_t** entities);
// 76: packs a drawing file into a package: copies the input (an existing file) to the
// package file and writes an export file; 0, or a host status (CFI_ERR_NOT_FOUND for a
// missing input, or the int answer a test queued under "SYLVA_ask_pvtbl[76]" after the
// files are written). Recorded with its four texts.
using SYLVA_build_package_fn = int (*)(const char* input_file, const char* options_file, const char* package_file,
                                       const char* export_file);
// 85 (a flag) and 89 (a text and the cmm folder): set-up of the gateway (recorded).
using SYLVA_set_mode_fn = void (*)(int flag);
using SYLVA_set_folders_fn = void (*)(const char* text, const char* cmm_folder);
// 100: the gateway's work folder (host-owned; null when it has none): a fresh folder
// made under the temporary directory on first request, and again once it is gone.
using SYLVA_ask_work_folder_fn = const char* (*)();
// 21: describes a package instance into a record the caller passes on unread; 96:
// creates a container instance from a description and a foreign flag: an instance of
// class "zj_rq_sylva_container" named "<parent chain><name>_container:" next to the
// package instance, with a knowledge link in its part's concept-model part; 0 when
// the description names no instance.
struct SYLVA_instance_description_s {
  tag_t instance;
  int reserved[4];
};
using SYLVA_describe_instance_fn = void (*)(tag_t instance, SYLVA_instance_description_s* description);
using SYLVA_create_container_fn = tag_t (*)(const SYLVA_instance_description_s* description, bool foreign);
enum : int {
  SYLVA_DESCRIBE_INSTANCE = 21,
  SYLVA_CREATE_CONTAINER = 96,
  SYLVA_BUILD_PACKAGE = 76,
  SYLVA_SET_MODE = 85,
  SYLVA_SET_FOLDERS = 89,
  SYLVA_ASK_WORK_FOLDER = 100,
};
enum : int {
  SYLVA_UNLOAD_DOCUMENT = 9,
  SYLVA_LOAD_DOCUMENT = 14,
  SYLVA_ASK_ITEM_DATA = 15,
  SYLVA_ASK_IDENTITY = 16,
  SYLVA_REFERENCE_ENTITIES = 58,
  SYLVA_ASK_RELEASE = 94,
};

// ---------------------------------------------------------------------------
// Migration support (SYLVA_MIG_ask_pvtbl): module, report, report tree
// ---------------------------------------------------------------------------
// Records the migration library fills (texts from the storage manager; the
// release entries free them).
struct SYLVA_MIG_report_message_s {
  int status;  // 0 success, 1 incomplete, 2 failed
  char** texts;
  int n_texts;
};
struct SYLVA_MIG_detail_entry_s {
  char* name;
  char* category;
  int kind;
  char** texts;
  int n_texts;
  tag_t entity;
};
struct SYLVA_MIG_item_description_s {
  char* name;
  char* number;
  char* revision;
  char* text4;
  char* text5;
  char* item_id;
  char* item_version_id;
  char* location;
  char* format;
};
struct SYLVA_MIG_table_cell_s {
  int flag1;
  char* text;
  int flag2;
};
struct SYLVA_MIG_table_row_s {
  SYLVA_MIG_table_cell_s cells[2];
};
struct SYLVA_MIG_section_status_s {
  int status;    // 0, or 3 when incomplete
  int severity;  // 0 none, 1 warnings, 4 failures
};

// A fidelity check (entry 14 initialises it, entry 8 adds it with a message): a
// description, the failure items with their count, and a state (0 no failure, 3
// failures). The library owns its texts and the item array; entry 16 initialises a
// failure item and entry 21 releases its three texts.
struct SYLVA_MIG_failure_item_s {
  char* check;
  char* caption;
  char* detail;
};
struct SYLVA_MIG_fidelity_check_s {
  char* description;
  SYLVA_MIG_failure_item_s* items;
  int n_items;
  int state;
};

class SYLVA_MIG_section;

// One item of a report: the source and target descriptions and the elapsed time.
class ZJHOST_API SYLVA_MIG_report_item {
 public:
  void SetSource(const SYLVA_MIG_item_description_s* description);
  void SetTarget(const SYLVA_MIG_item_description_s* description);
  void SetElapsedTime(const char* text);
};

// The migration report.
class ZJHOST_API SYLVA_MIG_report {
 public:
  // A new report item (it replaces the previous one).
  SYLVA_MIG_report_item* NewItem();
  void AddMessage(const SYLVA_MIG_report_message_s* message);
  // 0 when the migration is complete: no message and no section above status 0
  // (or the int answer queued under "SYLVA_MIG_report::AskOverallStatus").
  int AskOverallStatus();
  // Writes the report as text to a file; raises host error 1020003 when the file
  // cannot be written.
  void WriteToFile(const char* file_name);
};

// The migration module: its report and its operations on a migration.
class ZJHOST_API SYLVA_MIG_module {
 public:
  SYLVA_MIG_report* AskReport();
  // Starts a migration: the report is emptied (recorded).
  void Start();
  // The migrated bodies a test set: an SM_alloc'ed array (null when none).
  void AskMigratedBodies(int* count, tag_t** bodies);
  void Complete(tag_t part, koraxml60::DocumentBase* document);  // recorded
  void ReleaseTranslators();                                     // recorded
  void ReleaseData();                                            // recorded
  void RemoveMigrationData(tag_t part);                          // recorded
  void FinishRemoval();                                          // recorded
};

ZJHOST_API void SYLVA_MIG_init();
ZJHOST_API HOST_pvtbl_t SYLVA_MIG_ask_pvtbl();
using SYLVA_MIG_ask_module_fn = SYLVA_MIG_module* (*)();                                               // 1
using SYLVA_MIG_ask_section_fn = SYLVA_MIG_section* (*)(const char* name);                             // 2
using SYLVA_MIG_ask_sub_section_fn = SYLVA_MIG_section* (*)(SYLVA_MIG_section* section, const char* name);  // 3
using SYLVA_MIG_set_message_fn = void (*)(SYLVA_MIG_section* sub, const SYLVA_MIG_report_message_s* message);  // 5
using SYLVA_MIG_set_message_detail_fn = void (*)(SYLVA_MIG_section* sub, const SYLVA_MIG_report_message_s* message,
                                                 const SYLVA_MIG_detail_entry_s* detail, int count);  // 6
using SYLVA_MIG_add_detail_fn = void (*)(SYLVA_MIG_section* sub, const SYLVA_MIG_detail_entry_s* detail);  // 7
using SYLVA_MIG_set_status_fn = void (*)(SYLVA_MIG_section* sub, const SYLVA_MIG_section_status_s* status);  // 10
using SYLVA_MIG_item_description_fn = void (*)(SYLVA_MIG_item_description_s* description);  // 11, 17
using SYLVA_MIG_report_message_fn = void (*)(SYLVA_MIG_report_message_s* message);          // 12, 18
using SYLVA_MIG_detail_entry_fn = void (*)(SYLVA_MIG_detail_entry_s* detail);               // 13, 19
using SYLVA_MIG_part_geometry_fn = int (*)(const char* package_file, koraxml60::DocumentBase* document);  // 22
using SYLVA_MIG_fidelity_check_fn = int (*)();                                                            // 23
using SYLVA_MIG_add_table_row_fn = void (*)(SYLVA_MIG_section* sub, int cells, const SYLVA_MIG_table_row_s* row,
                                            int header);                                         // 26
using SYLVA_MIG_start_table_fn = void (*)(SYLVA_MIG_section* sub, const char* const* title);     // 27
// 33: the text pairs of a pending task: an SM_alloc'ed array of 2 n SM_alloc'ed texts.
using SYLVA_MIG_task_texts_fn = int (*)(int task, char*** pairs, int flags);
// 35: the pending tasks of the work part: their number, and an SM_alloc'ed id array
// when `ids` is not null.
using SYLVA_MIG_pending_tasks_fn = int (*)(int** ids);
using SYLVA_MIG_validity_checks_fn = void (*)();                                             // 37
using SYLVA_MIG_ask_status_fn = bool (*)(SYLVA_MIG_section* sub, SYLVA_MIG_section_status_s* status);  // 46
using SYLVA_MIG_add_fidelity_check_fn = void (*)(SYLVA_MIG_section* sub, const SYLVA_MIG_report_message_s* message,
                                                 const SYLVA_MIG_fidelity_check_s* check);          // 8
using SYLVA_MIG_init_fidelity_check_fn = void (*)(SYLVA_MIG_fidelity_check_s* check);               // 14
using SYLVA_MIG_failure_item_fn = void (*)(SYLVA_MIG_failure_item_s* item);                         // 16, 21
using SYLVA_MIG_start_table4_fn = void (*)(SYLVA_MIG_section* sub, const char* title);              // 39
using SYLVA_MIG_add_table_row4_fn = void (*)(SYLVA_MIG_section* sub, int cells, const char* const* texts,
                                             int header);                                          // 40
using SYLVA_MIG_delete_body_data_fn = void (*)(int kernel_tag);                              // 48
// 38: notice of a component reference resolved (found, part) or not (false, 0).
using SYLVA_MIG_component_notice_fn = void (*)(bool found, tag_t part, const char* reference);
enum : int {
  SYLVA_MIG_ASK_MODULE = 1,
  SYLVA_MIG_ASK_SECTION = 2,
  SYLVA_MIG_ASK_SUB_SECTION = 3,
  SYLVA_MIG_SET_MESSAGE = 5,
  SYLVA_MIG_SET_MESSAGE_DETAIL = 6,
  SYLVA_MIG_ADD_DETAIL = 7,
  SYLVA_MIG_ADD_FIDELITY_CHECK = 8,
  SYLVA_MIG_SET_STATUS = 10,
  SYLVA_MIG_INIT_ITEM_DESCRIPTION = 11,
  SYLVA_MIG_INIT_REPORT_MESSAGE = 12,
  SYLVA_MIG_INIT_DETAIL_ENTRY = 13,
  SYLVA_MIG_INIT_FIDELITY_CHECK = 14,
  SYLVA_MIG_INIT_FAILURE_ITEM = 16,
  SYLVA_MIG_RELEASE_ITEM_DESCRIPTION = 17,
  SYLVA_MIG_RELEASE_REPORT_MESSAGE = 18,
  SYLVA_MIG_RELEASE_DETAIL_ENTRY = 19,
  SYLVA_MIG_RELEASE_FAILURE_ITEM = 21,
  SYLVA_MIG_PART_GEOMETRY = 22,
  SYLVA_MIG_FIDELITY_CHECK = 23,
  SYLVA_MIG_ADD_TABLE_ROW = 26,
  SYLVA_MIG_START_TABLE = 27,
  SYLVA_MIG_TASK_TEXTS = 33,
  SYLVA_MIG_PENDING_TASKS = 35,
  SYLVA_MIG_VALIDITY_CHECKS = 37,
  SYLVA_MIG_COMPONENT_NOTICE = 38,
  SYLVA_MIG_START_TABLE4 = 39,
  SYLVA_MIG_ADD_TABLE_ROW4 = 40,
  SYLVA_MIG_ASK_STATUS = 46,
  SYLVA_MIG_DELETE_BODY_DATA = 48,
};

// ---------------------------------------------------------------------------
// Feature migration and translators
// ---------------------------------------------------------------------------
ZJHOST_API void SYLVA_FEAT_init();
ZJHOST_API HOST_pvtbl_t SYLVA_FEAT_ask_pvtbl();
using SYLVA_FEAT_migrate_fn = int (*)(const char* package_file, ZF_SYLVA_migration_session_options_internal_s* options,
                                      koraxml60::DocumentBase* document, ZF_SYLVA_migration_error_s* errors);  // 1
using SYLVA_FEAT_prepare_fn = void (*)(koraxml60::DocumentBase* document);                  // 2
using SYLVA_FEAT_mass_check_fn = int (*)(koraxml60::DocumentBase* document);                // 5
enum : int { SYLVA_FEAT_MIGRATE = 1, SYLVA_FEAT_PREPARE = 2, SYLVA_FEAT_MASS_CHECK = 5 };

ZJHOST_API void ZJKORAXML_CGEOM_init();
ZJHOST_API HOST_pvtbl_t ZJKORAXML_CGEOM_ask_pvtbl();
using ZJKORAXML_CGEOM_migrate_fn = int (*)(tag_t part, koraxml60::DocumentBase* document);      // 5
// 7: the migrated construction curves of a part a test set (SM_alloc'ed, null when none).
using ZJKORAXML_CGEOM_ask_curves_fn = void (*)(tag_t part, int* count, tag_t** curves);
using ZJKORAXML_CGEOM_remove_fn = void (*)(tag_t part);                                         // 11
enum : int { ZJKORAXML_CGEOM_MIGRATE = 5, ZJKORAXML_CGEOM_ASK_CURVES = 7, ZJKORAXML_CGEOM_REMOVE = 11 };

ZJHOST_API void ZJKORAXML_ANN3D_init();
ZJHOST_API HOST_pvtbl_t ZJKORAXML_ANN3D_ask_pvtbl();
ZJHOST_API void ZJKORAXML_HARN_init();
ZJHOST_API HOST_pvtbl_t ZJKORAXML_HARN_ask_pvtbl();
using ZJKORAXML_translate_fn = int (*)(koraxml60::DocumentBase* document);  // ANN3D 2, HARN 1
enum : int { ZJKORAXML_ANN3D_MIGRATE = 2, ZJKORAXML_HARN_MIGRATE = 1 };

// The drawing-migration table; entry 0 migrates the drawings of a migration.
ZJHOST_API HOST_pvtbl_fn DMMGRTableGetItem(int index);
using DMMGR_migrate_drawings_fn = int (*)(PART_sylva_migration_handler_data_s* data);
ZJHOST_API void DWG_MIGRATION_delete_migration_data_from_part_impl(tag_t part);
// Frees what the structure loader keeps for an assembly migration (recorded).
ZJHOST_API void EXT2ZJ_delete_assembly_data(OCC_update_migrate_assy_data_s* data);

// ---------------------------------------------------------------------------
// Kora XML interface (ZJKORAXML_ask_pvtbl)
// ---------------------------------------------------------------------------
// A resolved reference: kind 3 is a part.
struct KORAXML_resolved_s {
  int kind;
  tag_t object;
};
// A reference attribute resolved by entry 37 (released by entry 42): kind 1 is an
// element of the same document ("#" and the value of its "id"), any other kind what
// a test registered for the text (set_reference).
struct KORAXML_reference_s {
  int kind;
  koraxml60::Element* element;
  tag_t object;
  char* text;  // the attribute's text
};
// A list of numbers parsed from a text by entry 32 (released by entry 22): kind 3
// when every blank-separated word is a finite number, else kind 1 with the count of
// words and no values.
struct KORAXML_number_list_s {
  int kind;
  int count;
  double* values;
};
// The identity of an element (entry 33): the element's name and its "id".
struct KORAXML_identity_s {
  char first[257];
  char second[257];
};
using KORAXML_visitor_fn = int (*)(koraxml60::Element* element, void* context);

ZJHOST_API void ZJKORAXML_init();
ZJHOST_API HOST_pvtbl_t ZJKORAXML_ask_pvtbl();
using ZJKORAXML_delete_document_fn = void (*)(koraxml60::DocumentBase* document);  // 2
// 3: loads a document from a file; *shared tells whether the host keeps it (the
// stand-in never does: the caller deletes it). Null when it does not parse.
using ZJKORAXML_load_document_fn = koraxml60::DocumentBase* (*)(const char* file, int flags, bool* shared);
// 15: the text of an attribute (SM_alloc'ed), null when the element has none.
using ZJKORAXML_ask_attribute_fn = char* (*)(koraxml60::Element* element, const char* name);
// 23: the element's name (SM_alloc'ed).
using ZJKORAXML_ask_name_fn = char* (*)(koraxml60::Element* element);
// 27: the children of an element with a name: their number and an SM_alloc'ed array.
using ZJKORAXML_children_by_name_fn = int (*)(koraxml60::Element* element, const char* name,
                                             koraxml60::Element*** children);
// 10: the product definition of a document: the root's first "ProductDefinition" child, or null.
using ZJKORAXML_product_definition_fn = koraxml60::Element* (*)(koraxml60::DocumentBase* document);
// 16: an attribute's text as a host string; false (the string untouched) when there is none.
using ZJKORAXML_ask_wide_attribute_fn = bool (*)(koraxml60::Element* element, const char* name, UString* text);
using ZJKORAXML_release_number_list_fn = void (*)(KORAXML_number_list_s* list);  // 22 (null is ignored)
// 28: the first child of a name, or null.
using ZJKORAXML_first_child_fn = koraxml60::Element* (*)(koraxml60::Element* element, const char* name);
// 32: parses a text into a number list (null for a null or blank text).
using ZJKORAXML_parse_number_list_fn = void (*)(const char* text, int flags, KORAXML_number_list_s** list);
// 33: the element's identity; false (the record emptied) when it has no "id".
using ZJKORAXML_identity_fn = bool (*)(koraxml60::Element* element, KORAXML_identity_s* identity);
// 37: resolves a reference attribute; false (null out) when it has none or it resolves to nothing.
using ZJKORAXML_resolve_attribute_fn = bool (*)(koraxml60::Element* element, const char* name,
                                               KORAXML_reference_s** reference);
using ZJKORAXML_release_reference_fn = void (*)(KORAXML_reference_s* reference);  // 42 (null is ignored)
using ZJKORAXML_has_attribute_fn = bool (*)(koraxml60::Element* element, const char* name);  // 75
// 29: calls the visitor for every element of the document in document order.
using ZJKORAXML_visit_fn = void (*)(koraxml60::DocumentBase* document, KORAXML_visitor_fn visitor, void* context);
// 38: resolves a reference text a test registered.
using ZJKORAXML_resolve_fn = bool (*)(const char* reference, KORAXML_resolved_s* result);
// 55: sets an attribute; a null text removes it.
using ZJKORAXML_set_attribute_fn = void (*)(koraxml60::Element* element, const char* name, const char* text);
// 67: the URI of a part ("part:" and its file name; SM_alloc'ed).
using ZJKORAXML_part_uri_fn = char* (*)(tag_t part, int flag1, int flag2);
enum : int {
  ZJKORAXML_DELETE_DOCUMENT = 2,
  ZJKORAXML_LOAD_DOCUMENT = 3,
  ZJKORAXML_PRODUCT_DEFINITION = 10,
  ZJKORAXML_ASK_ATTRIBUTE = 15,
  ZJKORAXML_ASK_WIDE_ATTRIBUTE = 16,
  ZJKORAXML_RELEASE_NUMBER_LIST = 22,
  ZJKORAXML_ASK_NAME = 23,
  ZJKORAXML_CHILDREN_BY_NAME = 27,
  ZJKORAXML_FIRST_CHILD = 28,
  ZJKORAXML_VISIT = 29,
  ZJKORAXML_PARSE_NUMBER_LIST = 32,
  ZJKORAXML_IDENTITY = 33,
  ZJKORAXML_RESOLVE_ATTRIBUTE = 37,
  ZJKORAXML_RESOLVE = 38,
  ZJKORAXML_RELEASE_REFERENCE = 42,
  ZJKORAXML_SET_ATTRIBUTE = 55,
  ZJKORAXML_PART_URI = 67,
  ZJKORAXML_HAS_ATTRIBUTE = 75,
};
// The root element of a document (the interface gives it no entry number); null
// for a null or empty document.
ZJHOST_API koraxml60::Element* KORAXML_ask_root_element(koraxml60::DocumentBase* document);
// Reads a "Transform" element into a 4 x 4 placement (row by row): its text holds 16
// numbers, or 12 (three rows; the fourth is 0 0 0 1), blank-separated. False (the
// matrix untouched) for a null element or any other text.
struct MTX4_s;
ZJHOST_API bool KORAXML_ask_transform(koraxml60::Element* transform, MTX4_s* matrix);

// The map from a Sylva system attribute title to the host part attribute it becomes:
// a table of string keys whose data is an entry (null when the host has no map; the
// caller deletes it with RT_HASH_delete_table, which frees the entries).
struct PART_sylva_attr_map_entry_s {
  char* part_title;
  char* action;  // "Map" maps; other actions leave the attribute alone
};
ZJHOST_API RT_HASH_table_t PART_sylva_ask_attr_map_table();

// ---------------------------------------------------------------------------
// Preference object (QJG_PREF_ask_pvtbl entry 2)
// ---------------------------------------------------------------------------
class ZJHOST_API QJG_PREF_preferences {
 public:
  void SetWireframeLayer(int layer);
  void SetWireframeColor(int colour);
  void SetReferenceGeometryLayer(int layer);
  void SetReferenceGeometryColor(int colour);
  void SetItemMapLocation(const char* location);
  // The session's option record, null when nobody set one.
  ZF_SYLVA_migration_session_options_internal_s* AskSessionOptions();
  // Keeps the record (a persistent block) for the session; a record it kept
  // before is freed.
  void SetSessionOptions(ZF_SYLVA_migration_session_options_internal_s* record);
};
ZJHOST_API HOST_pvtbl_t QJG_PREF_ask_pvtbl();
using QJG_PREF_ask_preferences_fn = QJG_PREF_preferences* (*)();
enum : int { QJG_PREF_ASK_PREFERENCES = 2 };

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::mig {

// Documents of tests: parsed from text (null when it does not parse), written back
// as text, deleted.
ZJHOST_API koraxml60::DocumentBase* parse_document(const std::string& xml);
ZJHOST_API std::string document_text(const koraxml60::DocumentBase* document);
ZJHOST_API void delete_document(koraxml60::DocumentBase* document);
// Kora XML documents alive (loaded by the gateway, the interface or a test).
ZJHOST_API int live_documents();

// The source release gateway entry 94 gives (unset: "Sylva 2026").
ZJHOST_API void set_release(const char* release);
// The migrated bodies of the module and the construction curves of a part.
ZJHOST_API void set_migrated_bodies(std::vector<tag_t> bodies);
ZJHOST_API void set_construction_curves(tag_t part, std::vector<tag_t> curves);
// Pending tasks of the work part and the text pairs of a task.
ZJHOST_API void set_pending_tasks(std::vector<int> ids);
ZJHOST_API void set_task_texts(int task, std::vector<std::pair<std::string, std::string>> pairs);
// A reference text that Kora XML entries 37 and 38 resolve.
ZJHOST_API void set_reference(const std::string& reference, int kind, tag_t object);
// The host entities gateway entry 58 gives for a reference text.
ZJHOST_API void set_reference_entities(const std::string& reference, std::vector<tag_t> entities);
// One row of the attribute map table (the table exists once a row is set).
ZJHOST_API void set_attribute_map(const std::string& sylva_title, const std::string& part_title,
                                  const std::string& action);

// The work folder gateway entry 100 gives: a test may impose a text instead of the
// fresh folder (`none`: null); the folder given last ("" when none).
ZJHOST_API void set_gateway_work_folder(const std::string& path, bool none = false);
ZJHOST_API std::string gateway_work_folder();
// The assembly a package document describes, as the structure loader reads it when it
// builds from the document: components ("Instance" under "InstanceGraph" under
// "ProductDef": "id", "name", reference "partRef"), arrangements ("ProductView" with an
// "id", each "Occurrence" with its "id", "Suppressed" user value and "Transform" in
// meters), sequences ("Motion" of a "MotionGroup" with "name" and "Frame" children
// with "name") and the number of "MigConstraint" elements.
struct ZJHOST_API AssemblyOutline {
  struct Component {
    std::string id, name, reference;
  };
  struct Placement {
    std::string id;
    bool suppressed = false;
    bool has_transform = false;
    double m[16] = {};
  };
  struct View {
    std::string name;
    std::vector<Placement> occurrences;
  };
  struct Motion {
    std::string name;
    std::vector<std::string> frames;
  };
  std::vector<Component> components;
  std::vector<View> views;
  std::vector<Motion> motions;
  int constraints = 0;
};
ZJHOST_API AssemblyOutline assembly_outline(const koraxml60::DocumentBase* document);

// The containers entry 96 made, in order: "<container tag>|<foreign>".
ZJHOST_API std::vector<std::string> containers();

// The component-resolution notices (entry 38) in order: "<found>|<part>|<reference>".
ZJHOST_API const std::vector<std::string>& resolution_notices();

// The report as the library filled it.
struct ZJHOST_API ReportDescription {
  std::vector<std::string> texts;  // name, number, revision, text4, text5, id, version id, location, format
};
struct ZJHOST_API ReportMessage {
  int status = 0;
  std::vector<std::string> texts;
};
struct ZJHOST_API ReportSection {
  std::string name;
  std::vector<ReportMessage> messages;
  std::vector<std::string> details;  // "category|name|kind|text;text"
  std::vector<std::string> rows;     // "h|a|b" for header rows, "d|a|b" for data rows
  std::vector<std::string> tables;
  // Fidelity checks added with a message: "<state>|<description>|<items>", and their
  // failure items "<check>|<caption>|<detail>" in order.
  std::vector<std::string> checks;
  std::vector<std::string> failures;
  int status = 0;
  int severity = 0;
  bool has_status = false;
  std::vector<ReportSection> subs;
};
struct ZJHOST_API ReportState {
  int items = 0;  // report items made
  ReportDescription source;
  ReportDescription target;
  std::string elapsed;
  std::vector<ReportMessage> messages;
  std::vector<ReportSection> sections;
  std::vector<std::string> written;  // files written, in order
};
ZJHOST_API const ReportState& report();
// The report as WriteToFile writes it.
ZJHOST_API std::string report_text();

// What the preference object was given.
struct ZJHOST_API PreferenceState {
  int wireframe_layer = 0;
  int wireframe_colour = 0;
  int reference_layer = 0;
  int reference_colour = 0;
  std::string item_map;
  ZF_SYLVA_migration_session_options_internal_s* session = nullptr;
};
ZJHOST_API const PreferenceState& preferences();

}  // namespace zjhost::mig
