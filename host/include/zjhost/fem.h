// The host's old FEM module: its global blocks, the FEM routines the old data
// conversions call, the GFEM classes, the FEM options, the "LOADSC" work set and the
// paged-file routines of the FEM data files.
//
// Blocks
//   "femcom" (2460 bytes) and "abfem" (44 bytes) are old global blocks (system.h),
//   addressed by byte offset; they are cleared by the test reset.
//
// Entity kinds
//   es0022 (rm.h) gives an entity's kind: 3 for a live entity, as the record manager
//   answers it; a test that needs another kind injects it as a status of "es0022".
//
// Part state
//   Whether a part has legacy FEM data (es3480's answer, the same at every call) and
//   GFEM data (GFEM_has_data) are set per part by tests and the text form.
//
// Recorded calls
//   The FEM routines whose work is the FEM module's own (es0039, es0042, es0034,
//   es010, a406, es3690, es3290, es3393, es8190, ff460b, GFEM_validate_entity_array)
//   are journaled with their arguments and change nothing.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "zjhost/files.h"
#include "zjhost/om.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Legacy FEM data, GFEM data and entity routines
// ---------------------------------------------------------------------------
// Non-zero when the work part has legacy FEM data; the answer is also stored in *data.
ZJHOST_API unsigned es3480(unsigned* data);
// Validates the tag array of a FEM system-data entity (recorded).
ZJHOST_API void GFEM_validate_entity_array(int count, tag_t* tags);
// Whether the work part has GFEM data.
ZJHOST_API logical GFEM_has_data();
// The FEM module's pass over an entity of type 35 (recorded).
ZJHOST_API void es0039(const tag_t* entity, const int* value);
// Load entity setup and display value (recorded).
ZJHOST_API void es0042(const int* value);
// The same on an entity (recorded).
ZJHOST_API void es0042(const tag_t* entity, const int* value);
ZJHOST_API void es0034(const int* value);
// Display of a coordinate system (recorded).
ZJHOST_API void es010(const int* a, const int* b, const int* c, const int* d);
// Coordinates of a node (the first three reals of its record 1526978, from item 12;
// a test may set them directly); (0, 0, 0) when it has none.
ZJHOST_API void es3206(const tag_t* node, double* xyz);
// Entities to delete with a property set: the entity itself followed by the ones a
// test registered for it. An array from SM_alloc the caller frees with SM_free.
ZJHOST_API void es3276(const tag_t* entity, int* count, tag_t** entities);
// Clean-up routines of the FEM module (recorded).
ZJHOST_API void a406(const tag_t* entity);
ZJHOST_API void es3690(const tag_t* entity);
ZJHOST_API void es3290(const tag_t* entity, const int* value);
ZJHOST_API void es3393(const tag_t* entity, const int* value);
ZJHOST_API void es8190(const tag_t* entity);
// Releases a list entry (recorded).
ZJHOST_API void ff460b(const tag_t* entity);

// ---------------------------------------------------------------------------
// FEM options
// ---------------------------------------------------------------------------
// Sets FEM option `option`: option 81 takes a block of 10 ints, every other option
// one int (option 91 a tag).
ZJHOST_API void fe011(const int* option, const int* values);
// The value of FEM option `option` (mode 1 asks the current value); 0 when unset.
ZJHOST_API double fe012(const int* option, const int* mode);

// ---------------------------------------------------------------------------
// The ordered work set of entities ("LOADSC")
// ---------------------------------------------------------------------------
// Creates (or empties) the work set of that name.
ZJHOST_API void wf100(const char* name, const int* a, const int* b);
// The identifier of the work set of that name (0 when none).
ZJHOST_API void wf120(const char* name, int* id);
// Opens the set for filling (wf242, files.h), adds an entity, closes it (wf241, files.h).
// Given a work file's identifier (wf101, files.h), appends the tag to that work file.
ZJHOST_API void wf225(const int* id, const tag_t* entity);
// Member `index` (1-based) of the set; 0 when there is none.
ZJHOST_API void wf215(const int* id, const int* index, tag_t* entity);

// ---------------------------------------------------------------------------
// Paged FEM data files on disk
// ---------------------------------------------------------------------------
// Reads / writes `bytes` bytes at `block` 512-byte blocks into the file. Status 0,
// -23 when the read ends at the end of the file (the rest of the buffer is zero),
// another negative status on failure.
ZJHOST_API void fm1120(const int* fid, const int* block, const int* bytes, void* buffer, int* status);
ZJHOST_API void fm1220(const int* fid, const int* block, const int* bytes, const void* buffer, int* status);

// ---------------------------------------------------------------------------
// GFEM classes
// ---------------------------------------------------------------------------
namespace Orv {
// GFEM loads (entities of type 31, subtypes 1 to 7).
extern ZJHOST_API OM::ClassId GFEM_load_forceClassId;
extern ZJHOST_API OM::ClassId GFEM_load_momentClassId;
extern ZJHOST_API OM::ClassId GFEM_load_displacementClassId;
extern ZJHOST_API OM::ClassId GFEM_load_rotationClassId;
extern ZJHOST_API OM::ClassId GFEM_load_nodal_tempClassId;
extern ZJHOST_API OM::ClassId GFEM_load_edge_pressureClassId;
extern ZJHOST_API OM::ClassId GFEM_load_face_pressureClassId;
// GFEM local coordinate systems (type 80, subtypes 1 to 3).
extern ZJHOST_API OM::ClassId GFEM_local_csys_rectClassId;
extern ZJHOST_API OM::ClassId GFEM_local_csys_cylClassId;
extern ZJHOST_API OM::ClassId GFEM_local_csys_spherClassId;
// Element forms (type 33) and property set forms.
extern ZJHOST_API OM::ClassId GFEM_element_form_1ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_7ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_8ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_9ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_10ClassId;
extern ZJHOST_API OM::ClassId GFEM_property_set_form_1ClassId;
extern ZJHOST_API OM::ClassId GFEM_property_set_form_7ClassId;
// Validation objects (entities of type 44).
extern ZJHOST_API OM::ClassId VALIDATIONClassId;
}  // namespace Orv

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::fem {

// Byte sizes of the FEM blocks.
constexpr int kFemcomBytes = 2460;
constexpr int kAbfemBytes = 44;

// Part state: the legacy FEM data word es3480 answers, and the GFEM data flag.
ZJHOST_API void set_legacy_data(tag_t part, unsigned word);
ZJHOST_API void set_gfem_data(tag_t part, bool on);
ZJHOST_API unsigned legacy_data(tag_t part);
ZJHOST_API bool gfem_data(tag_t part);
// Node coordinates es3206 answers for a node (they take precedence over its records).
ZJHOST_API void set_node_coordinates(tag_t node, double x, double y, double z);
// The entities es3276 returns for a property set, after the property set itself.
ZJHOST_API void set_deletes_with(tag_t entity, std::vector<tag_t> entities);
// FEM options: the ints fe011 set (empty when none) and a value a test sets for fe012.
ZJHOST_API std::vector<int> option_ints(int option);
ZJHOST_API void set_option(int option, double value);
// The members of a work set, in order.
ZJHOST_API std::vector<tag_t> work_set(const std::string& name);
// Opens a file on disk for fm1120 / fm1220 (created empty when `create`); its
// identifier, or -1 when it cannot be opened. close_file forgets it.
ZJHOST_API int open_file(const std::string& path, bool create);
ZJHOST_API void close_file(int fid);

// ---------------------------------------------------------------------------
// The QBX data file of the work part's FEM data
// ---------------------------------------------------------------------------
// When the FEM module takes the master of a part the host has read, it also loads the
// header state of the part's QBX data file into the block "qbxhdr" (32-bit words at
// the byte offsets below), where the old FEM module's QBX reader finds it. The file is
// the one beside the part's own file (zjhost::loader::part_file) with the part file's
// name and the extension ".qbx"; it is read only. A part of no file, without a FEM
// master or with no such file beside it leaves the state empty (file identifier 0).
// The file starts with its header, halfwords big-endian from halfword 1: the characters
// "QBX1", then 32-bit values (high halfword first): the highest record number, the
// index entries per index page (1 to 80), the number n of index pages (0 to 64), the
// first record number of record kinds 1 to 7, the record count of kinds 1 to 7, and
// the halfword address of each of the n index pages. A file that is no QBX data file
// or whose header does not hold raises kBadQbxFile naming the file and the fault.
namespace qbxhdr {
constexpr std::size_t kLoads = 0;           // times the module loaded a state (the reader's cue)
constexpr std::size_t kFileId = 4;          // fm1120's file identifier; 0 when no file is loaded
constexpr std::size_t kPages = 8;           // pages of 2560 halfwords the file holds
constexpr std::size_t kHighestRecord = 12;
constexpr std::size_t kEntriesPerPage = 16;
constexpr std::size_t kIndexPageCount = 20;
constexpr std::size_t kFirstRecord = 24;    // kind k (1 to 7) at 24 + 4 (k - 1)
constexpr std::size_t kRecordCount = 52;    // kind k at 52 + 4 (k - 1)
constexpr std::size_t kIndexPages = 80;     // index page g (from 1) at 80 + 4 (g - 1)
constexpr int kMaxIndexPages = 64;
constexpr std::size_t kBytes = kIndexPages + 4 * kMaxIndexPages;
constexpr int kPageHalfwords = 2560;
constexpr int kEntryHalfwords = 32;
// A larger file is refused (its halfword addresses stay well inside an int).
constexpr int kMaxPages = 4096;
}  // namespace qbxhdr
constexpr int kBadQbxFile = 641160;

}  // namespace zjhost::fem
