// Old finite-element data of the host's FEM module: the conversion driver and its
// helpers, the solver tables, the QBX data reader and the legacy GFEM clean-up.
// Routines with old numeric names keep the host's calling form (every argument by
// pointer).
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Conversion driver (the ladder's step; varnel/app_modules.h declares the entries)
// ---------------------------------------------------------------------------
// Reads one FEM system-data entity of subtype 24 into the system-data scratch block.
void FEM_validate_system_data_record(const tag_t* entity);
// The element record repair of the entities of type 33 (revision 27 and below).
void FEM_convert_old_element_records();
// Element record repair of one entity.
void elm_rm(const tag_t* entity);
void FEM_set_final_defaults();
// Calls `callback` with every entity of the type (the host's es0064 cycle).
void FEM_for_each_entity_of_type(int type, void (*callback)(tag_t entity));
// Cursor over the displayable entities of a type on the layers of `layer_mask`
// (kLayerMaskWords words, layer L being bit L): *entity 0 starts, 0 at the end.
// The listed cursor skips condemned entities; the plain one does not test states.
void FEM_next_listed_entity(tag_t* entity, int type, const int* layer_mask);
void FEM_next_layer_entity(tag_t* entity, int type, const int* layer_mask);
// Links a node to the local coordinate system of identifier 1 unless it has one.
void FEM_set_node_csys_reference(tag_t node);
// The FEM master: the tag femcom holds when it names a master, else the first entity
// of type 34 of the work part; 0 when there is none.
tag_t FEM_master_entity();
// The load-set records of the FEM master (code 14885346) from its old ones.
void FEM_convert_load_sets(tag_t master);

// ---------------------------------------------------------------------------
// Steps built with the GFEM loads and the ANSYS element conversion
// ---------------------------------------------------------------------------
// GFEM local coordinate system of the subtype (1 rectangular, 2 cylindrical,
// 3 spherical) with origin, X and Y directions and identifier; its tag in *out.
void es8000(const int* subtype, const double* origin, const double* x_dir, const double* y_dir, const int* id,
            tag_t* out);
// Every old load entity (type 31) becomes a GFEM load.
void FEM_convert_old_loads();
// The element types, property records and property sets of an ANSYS part.
void FEM_convert_ansys_elements();

// ---------------------------------------------------------------------------
// Solver identification and type tables
// ---------------------------------------------------------------------------
// Solver codes.
enum : int {
  kFemSolverNastran = 1,
  kFemSolverAnsys = 2,
  kFemSolverNeutral = 3,
  kFemSolverCode4 = 4,
  kFemSolverBoundary = 7,
  kFemSolverGfemfea = 50,
  kFemSolverMoldflow = 60,
  kFemSolverMscV67 = 70,
  kFemSolverMscV68 = 71,
  kFemSolverOther = 1000,
};
// The solver name (8 characters, not terminated) and code of the FEM master.
void FEM_ask_solver_code(char* name, int* code);
// The code of an 8-character name (the two "MSC_Nv" names give 1000 here).
void FEM_solver_code_of_name(const char* name, int* code);
// 1 for every solver but ANSYS (-1).
int FEM_solver_orientation(int code);
// Element-type descriptor j of the solver: name (12 characters), shape code,
// node-template index and the masks (edge, face, property 1 to 3). Outputs outside
// the table stay as the caller preset them.
void FEM_element_descriptor(const char* solver, const int* j, const int* table_set, char* name, int* shape,
                            int* node_template, int* masks);
// Number of element types of the solver.
void FEM_element_table_size(const char* solver, int* size);
// Shape family of a shape code: 1 line, 2 plane, 3 solid, 4 point, 0 unknown.
int FEM_shape_family(int shape);
// Load-type lookups for load index j of the master's solver.
void FEM_load_descriptor(const int* j, char* name, int* enabled);
void FEM_load_application(const int* j, int* enabled, int* application);
void FEM_load_value_counts(const int* j, int* ints, int* reals, int* vectors);
void FEM_load_direction_mode(const int* j, int* application, int* mode, int* position);
void FEM_load_component_flags(const int* j, int* flags);  // 45 ints
// Load index of load-type record i (0: no such record; -1: no table entry).
void FEM_find_load_type(const int* i, int* j);
// Record index of load j, appended when missing (0: no table entry j).
void FEM_find_or_add_load_type(const int* j, int* i);
int FEM_element_type_activate(const int* p);
void FEM_convert_load_types();

// ---------------------------------------------------------------------------
// QBX FEM data reader (statuses: 0 ok, 96 request longer than the record's item
// count, 97 chain or address ended, 98 empty record slot, 99 record number out of
// range)
// ---------------------------------------------------------------------------
void QBX_read_words(const int* address, const int* count, int* words, int* status);
void QBX_read_halfwords(const int* address, const int* count, short* halfwords, int* status);
void QBX_read_chars(const int* address, const int* count, char* chars, int* status);
void QBX_record_attributes(const int* record, int* attributes, int* status);
void QBX_next_record(const int* record, const int* kind, int* next, int* status);
void QBX_read_item_words(const int* record, const int* item_kind, const int* count, int* words, int* status);
void QBX_read_item_chars(const int* record, const int* item_kind, const int* count, char* chars, int* status);
// Descriptor readers of the solvers without built-in tables. Each reports a failure
// through tserr and leaves the outputs it has not filled as they were.
void QBX_element_descriptor(const int* p, char* name, int* shape, int* node_template, int* masks);
void QBX_element_table_size(int* size);
void QBX_load_application(const int* p, int* available, int* application);
void QBX_load_name(const int* p, char* name, int* enabled);
void QBX_load_value_counts(const int* p, int* ints, int* reals, int* vectors);
void QBX_load_component_flags(const int* p, int* flags);
void QBX_load_direction_mode(const int* p, int* application, int* mode, int* position);

namespace varnel::fem {
// The header state of a QBX file. The library never opens one: the reader takes the
// state the host's FEM module loaded with the part (zjhost/fem.h, block "qbxhdr");
// tests and the fuzz targets may load one with qbx_load_test_state, which holds until
// the host loads again.
struct QbxHeader {
  int fid = -1;
  int pages = 0;                // pages of the file (addresses beyond are refused)
  int highest_record = 0;
  int entries_per_page = 0;
  std::vector<int> index_pages; // halfword address of the index page of each group
  int first_record[8] = {};     // by record kind 1..7 (index 0 unused)
  int record_count[8] = {};
};
// Record kinds and item kinds of the file.
constexpr int kQbxElementKind = 3;
constexpr int kQbxLoadKinds[3] = {4, 5, 7};
constexpr int kQbxNameItem = 1;
constexpr int kQbxIntsItem = 2;
constexpr int kQbxItemKinds = 11;
constexpr int kQbxPageHalfwords = 2560;
constexpr int kQbxSlotPages = 2;
constexpr int kQbxSlots = 10;
void qbx_load_test_state(const QbxHeader& header);
void qbx_reset();
// Test access to the page cache: slot i's first page and stamp, and its dirty flag.
int qbx_slot_first_page(int slot);
void qbx_mark_slot_dirty(int slot);
}  // namespace varnel::fem

// ---------------------------------------------------------------------------
// Legacy GFEM clean-up
// ---------------------------------------------------------------------------
// Cycles the entities of a type of the part of `object` (0: the work part), calling
// `callback` until it returns true; the last result.
bool GFEM_cycle_entities_of_type(tag_t object, int type, bool (*callback)(tag_t entity, void* data), void* data);
bool log_entity_to_delete_cb(tag_t entity, void* data);
void GFEM_remove_tag_from_system_data(int type, int subtype, int code, tag_t tag);
// Removes an old load with its records and its geometry points.
void GFEM_remove_old_load(tag_t load);

namespace varnel::fem {

// Record types.
constexpr int kTypeElement = 30;
constexpr int kTypeOldLoad = 31;
constexpr int kTypeNode = 32;
constexpr int kTypePropertySet = 33;
constexpr int kTypeMaster = 34;
constexpr int kType35 = 35;
constexpr int kTypeSystemData = 53;
constexpr int kTypeLocalCsys = 80;
constexpr int kTypeGeometryPoint = 81;
constexpr int kSystemDataSubtype = 24;
constexpr int kMasterSystemDataSubtype = 23;

// Record codes of the FEM master and its entities.
constexpr int kSolverNameCode = 1212812487;
constexpr int kElementTypeCode = 860582;
constexpr int kPropertyTypeCode = 199808;
constexpr int kPropertyCode = 1208683783;
constexpr int kOldElementNameCode = 593062;
constexpr int kOldLoadSetCode = 1969378;
constexpr int kLoadSetCode = 14885346;
constexpr int kLoadTypeCode = 3416774;
constexpr int kSystemIntsCode = 65600;
constexpr int kSystemRealsCode = 201588768;
constexpr int kSystemTagsCode = 1073808769;
constexpr int kNodeCsysCode = 73793;
constexpr int kNodeCsysPartner = 536944705;
constexpr int kCsysIdCode = 73856;
constexpr int kOldNodeCode = 920642;
constexpr int kNodeCode = 1526978;
constexpr int kOldNodeLinkCode = 67193985;
constexpr int kNodeLinkCode = 134306465;
constexpr int kNodeLinkPartner = 671177377;
constexpr int kOldElementRecordCode = static_cast<int>(3355642819u);
constexpr int kElementLinkCode = static_cast<int>(2281898307u);
constexpr int kLoadNodesCode = 74273;
constexpr int kElementRecordsCode = -1476329151;
// Indexes of the host's record-code table.
constexpr int kElementLinkIndex = 20;
constexpr int kElementLinkPartnerIndex = 21;
constexpr int kPropertyLinkIndex = 186;
constexpr int kFemElementIndex = 188;
constexpr int kOldLoadIndexA = 518;
constexpr int kOldLoadIndexB = 544;
constexpr int kOldLoadIndexC = 546;
constexpr int kOldLoadIndexD = 742;

// Layer masks: layer L (1 to 256) is bit L of kFemLayerMaskWords words.
constexpr int kLayerMaskWords = 9;
constexpr int kFirstLayer = 1;
constexpr int kLastLayer = 256;
// A mask of every layer (1 to 256).
std::array<int, kLayerMaskWords> all_layers();

// Fields of the block "femcom" (byte offsets; words are 32-bit ints).
namespace femcom {
constexpr int kLocalCsysA = 1004;
constexpr int kLocalCsysB = 1008;
constexpr int kLocalCsysC = 1012;
constexpr int kMasterTag = 1000;
constexpr int kDisplayWord = 1212;
constexpr int kCsysDisplay = 1220;
constexpr int kActiveElementType = 1520;
constexpr int kActiveNodeTemplate = 1552;
constexpr int kWord1584 = 1584;
constexpr int kWord1588 = 1588;
constexpr int kWord1748 = 1748;
constexpr int kWord1752 = 1752;
constexpr int kWord1756 = 1756;
constexpr int kWord1760 = 1760;
constexpr int kBitSet1764 = 1764;
constexpr int kWord1768 = 1768;
constexpr int kWord1796 = 1796;
constexpr int kWord1800 = 1800;
constexpr int kWord1816 = 1816;
constexpr int kWord1820 = 1820;
constexpr int kWord1824 = 1824;
constexpr int kWord1916 = 1916;
constexpr int kWord2396 = 2396;
constexpr int kWord2408 = 2408;
constexpr int kWord2412 = 2412;
constexpr int kWord2456 = 2456;
constexpr int kReal552 = 552;
constexpr int kReal560 = 560;
constexpr int kReal568 = 568;
constexpr int kReal576 = 576;
constexpr int kReal584 = 584;
constexpr int kTolerance592 = 592;
constexpr int kReal952 = 952;
constexpr int kReal960 = 960;
}  // namespace femcom
// Fields of the block "abfem".
namespace abfem {
constexpr int kAbridged = 4;
constexpr int kWord36 = 36;
constexpr int kWord40 = 40;
}  // namespace abfem
// The length unit in the block "acom".
constexpr int kAcomLengthUnit = 1040;

// The system-data scratch block: filled from the FEM system data (subtype 24) and
// read by the ANSYS element conversion. Process-wide; cleared at the start of every
// conversion and by the test reset.
struct SystemScratch {
  int ints[200] = {};
  double reals[40] = {};
  std::vector<tag_t> tags;  // at least kMinScratchTags entries
};
constexpr std::size_t kMinScratchTags = 35;
SystemScratch& system_scratch();
void clear_system_scratch();

}  // namespace varnel::fem
