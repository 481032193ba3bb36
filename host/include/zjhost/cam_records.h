// CAM records of the host: the old parameter blocks of the machining application and
// the numbered routines that read and write the machining records of operations,
// parameter sets and CAM geometry entities.
//
// CAM geometry entities are entities of type 111 whose subtype is their geometry kind.
// The link list of an operation, parameter set or CAM entity is record code index 592:
// one record per link, element 1 the linked tag and int element 2 the link kind.
// Event links of an entity are records of code index 1508: element 1 the linked tag,
// int elements 2 and 3 its kind and one more word.
#pragma once
#include <string>
#include <vector>

#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

// Type of the host's CAM geometry entities.
constexpr int RM_TYPE_CAM_GEOMETRY = 111;
namespace Orv {
// Record types of CAM objects.
enum : int {
  RM_TYPE_CAM_OPERATION = 100,
  RM_TYPE_CAM_GROUP = 105,
  RM_TYPE_CAM_TOOL = 109,
  RM_TYPE_CAM_OPERATION_DATA = 115,
  RM_TYPE_CAM_TASK = 121,
};
}  // namespace Orv

// Creates a CAM geometry entity of `kind` in the work part for the operation that the
// block `edblkp` (int at byte 0) holds. Mode 1 also links it to that operation with
// the link kind `kind`; mode 0 leaves it unlinked. *error 0 on success.
ZJHOST_API void gmib00(const int* kind, const int* mode, tag_t* tag, int* error);
// Number of links of the entity (records of code index 592).
ZJHOST_API int gmi138(const tag_t* entity);
// Link `i` of the holder's link list: its kind and tag; *error 1 when there is no link i.
ZJHOST_API void et0133(const tag_t* holder, const int* i, int* kind, tag_t* tag, int* error);
// Record-slot writer of an operation. Selector 4 removes `count` links from link `c`
// on; other selectors are recorded only.
ZJHOST_API void et0199(const tag_t* entity, const int* selector, const int* c, const int* count);
// Event link `i` of the entity: its tag, kind and further word (zeros when absent).
ZJHOST_API void et1650(const tag_t* entity, const int* i, tag_t* tag, int* kind, int* word);
// Adds an event link to the entity (appended last).
ZJHOST_API void et1620(const tag_t* entity, const tag_t* tag, const int* kind);

// ---------------------------------------------------------------------------
// Parameter sets and parameter blocks
// ---------------------------------------------------------------------------
// The identification record M0701C of a parameter set (four ints: kind, class,
// subtype, spare). et0731 reads occurrence `occurrence` (*error 1 when absent,
// ints zero); et0701 appends one.
ZJHOST_API void et0731(const tag_t* pset, const int* occurrence, int ints[4], int* error);
ZJHOST_API void et0701(const tag_t* pset, const int ints[4]);

// Each parameter entity (operation or parameter set) keeps an image of every
// parameter block (millgp, contup, globap, pockep, cavitp, groovp, lathep, plmp, zzsurp,
// drillp, finisp, roughp, threap, rtdp). pe3000 copies the entity's images into the
// global blocks (a block the entity has no image of reads as zeros); pe4000 stores the
// global blocks as the entity's images. Subtype, mode and flag are the host's.
ZJHOST_API void pe3000(const int* subtype, const int* mode, const tag_t* entity, const int* flag);
ZJHOST_API void pe4000(const int* subtype, const int* mode, const tag_t* entity, const int* flag);
// The same load in the older argument order (entity, flag, subtype, selector).
ZJHOST_API void pe1000(const tag_t* entity, const int* flag, const int* subtype, const int* selector);

// ---------------------------------------------------------------------------
// CAM geometry entities, groups and links
// ---------------------------------------------------------------------------
// Creates a CAM geometry entity (group) of the kind in the work part.
ZJHOST_API void et1800(const int* kind, tag_t* tag);
// Appends an item or member to a group (a link record of code index 1512).
ZJHOST_API void et0121(const tag_t* group, const tag_t* item);
// Detaches an entity from what it belongs to (recorded).
ZJHOST_API void et1191(const tag_t* entity);
// Links a geometry to a holder with a link kind (a link-list record).
ZJHOST_API void et0103(const tag_t* holder, const tag_t* geometry, const int* kind);
// The geometry of the kind that the operation in `edblkp` links (its first link of that
// kind; when it links none, the first of the entity it takes its data from, um0815); *error 1 and a null tag when none. The tag also goes to the `mgeom` int at 496.
ZJHOST_API void gmi136(const int* kind, int* error, tag_t* tag);
// Curve entries of a CAM geometry (code index 1584): kCurveEntryReals reals each.
constexpr int kCurveEntryReals = 8;
// Entry i of the geometry; *error 1 when absent.
ZJHOST_API void et1134(const tag_t* geometry, const int* i, double entry[kCurveEntryReals], int* error);
// Appends an entry.
ZJHOST_API void et1104(const tag_t* geometry, const double entry[kCurveEntryReals]);
// Adds a conversion attribute number to the entity (a set of numbers per entity).
ZJHOST_API void CAM_add_attr(tag_t entity, int number);

// et0136 answers first the parameter set that the entity's record of code index 596
// names (record 1, element 1), when it has one.
// The parameter set of an operation: a one-way link record of the host's own code
// (zjhost::cam::pset_link_code). um0815 gives the number of such links (above 0 when
// the operation has a parameter set); et014b and et0136 (operation, 1) its tag, 0 when none.
ZJHOST_API int um0815(const tag_t* operation);
ZJHOST_API tag_t et014b(const tag_t* operation);
ZJHOST_API tag_t et0136(const tag_t* operation, const int* which);
// The operation at `position` (from 1) of the operation list (link records of code
// index 1360) of an operation-data entity; *status non-zero and a null tag when there
// is none.
ZJHOST_API void et0148(const tag_t* entity, const int* position, tag_t* result, int* status);

// Rings of an old boundary entity are its group members (code index 1512): et11b0 gives
// their number, et0122 ring i (0 when absent).
ZJHOST_API int et11b0(const tag_t* boundary);
ZJHOST_API tag_t et0122(const tag_t* boundary, const int* i);
// Makes a new boundary member entity (type 111, subtype 0) in the work part.
ZJHOST_API void et0120(tag_t* member);
// The CAM error cell: a code (0 clears) and its message; one cell under both names.
ZJHOST_API void CERR_set_error_code(int code, const char* message);
ZJHOST_API void CERR__set_error_code(int code, const char* message);

// ---------------------------------------------------------------------------
// Parameter entities and tools of the oldest CAM data (V4 and V5)
// ---------------------------------------------------------------------------
// The parameter-entity routine. Mode 1 loads the defaults of the kind for the
// selector into the blocks: the `globap` double at byte 640 becomes kind + selector /
// 100, and nothing else changes. Mode 2 creates a parameter entity of the kind (a
// type-107 entity of subtype `kind` in the work part) holding images of the parameter
// blocks as they stand (as pe4000 stores them) and gives its tag; other modes only
// journal. *tag is 0 unless an entity is made.
ZJHOST_API void pe0000(tag_t* tag, const int* mode, const int* kind, const int* selector);
// Global CAM data are final: journaled only.
ZJHOST_API void um0031();
// Initialises the tool block `mdcmt` for a tool kind: the block is zeroed and its int
// at byte 144 becomes 100 + kind.
ZJHOST_API void um0262(const int* kind);
// The tool defaults of the kind into `mdcmt`: array element k (the double at byte
// 16 + 8k, k = 0 to 14) becomes kind + k / 100, the int at byte 140 becomes `value`.
ZJHOST_API void tool_ftn_init_defaults(int kind, int value);

namespace zjhost::cam {
// Byte offset of the `globap` double that pe0000 mode 1 writes.
constexpr std::size_t kDefaultsMarkByte = 640;
}  // namespace zjhost::cam

namespace zjhost::cam {
// The CAM error cell's code and message.
ZJHOST_API int cam_error_code();
ZJHOST_API std::string cam_error_message();
// Record code of the link of an operation to its parameter set.
ZJHOST_API int pset_link_code();
// Links a parameter set to an operation (tests and the text form).
ZJHOST_API void link_parameter_set(tag_t operation, tag_t pset);
// The conversion attribute numbers of an entity, ascending.
ZJHOST_API std::vector<int> conversion_attributes(tag_t entity);
// Record code of M0701C.
ZJHOST_API int m0701c_code();
// The entity's image of a parameter, post or tool block (made zeroed on first use; null
// for a name that is none of these).
ZJHOST_API GlobalBlock* entity_block(tag_t entity, const std::string& name);
// Whether the entity has an image of the block.
ZJHOST_API bool has_entity_block(tag_t entity, const std::string& name);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Operation headers, floor data and marks of the V10.6 conversion
// ---------------------------------------------------------------------------
// The operation header M102SC of an operation (eight ints; int 3 the operation's
// subtype). et0132 reads occurrence `occurrence` (*error 1 and zeros when absent).
constexpr int kOperationHeaderInts = 8;
ZJHOST_API void et0132(const tag_t* operation, const int* occurrence, int ints[kOperationHeaderInts], int* error);
// Writes occurrence `occurrence` of the header (a new one when it is the next).
ZJHOST_API void et0162(const tag_t* operation, const int* occurrence, const int ints[kOperationHeaderInts]);
namespace Orv {
// The class of gouge-check operations of subtype 220 (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId MACHINING_krnx_gssm_mainClassId;
}  // namespace Orv
// The nine floor values of an operation (*error 1 and zeros when it has none).
ZJHOST_API void et0142(const tag_t* operation, const int* which, double values[9], int* error);
// Marks the entity: sets bit n of its CAM status word.
ZJHOST_API void umi178(const tag_t* entity, const int* n);
// Tool data of a tool entity (type 109): ints[0] its type, ints[1] its kind (the
// entity's subtype); `first` and `count` are the host's selectors. *error 0, or the
// status injected for "et0931"; a tag that is no entity gives zeros and error 1.
ZJHOST_API void et0931(const tag_t* tool, const int* first, const int* count, int ints[2], int* error);

namespace zjhost::cam {
// Record code of M102SC, and a header with the subtype appended to an operation.
ZJHOST_API int m102sc_code();
ZJHOST_API void add_operation_header(tag_t operation, int subtype);
// The floor values et0142 gives for an operation (null: none, et0142 fails).
ZJHOST_API void set_floor_data(tag_t operation, const double values[9]);
// The CAM status word of an entity (0 unless umi178 set bits).
ZJHOST_API unsigned status_word(tag_t entity);
// The names of the blocks the entity has an image of (for the text form): parameter
// blocks, then post blocks, then the tool block.
ZJHOST_API std::vector<std::string> entity_block_names(tag_t entity);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Old operations and their data entities (read by the V16 conversion)
// ---------------------------------------------------------------------------
// Links a data entity to an operation: the operation's link to its data holder (the
// link um0815 counts and et014b reads) and its record of code index 1361 then name the
// data entity, and the data entity's operation list (code index 1360) gets the
// operation. An operation that already holds a record of 1361 or a data-holder link
// gets the internal error "Attempt to link opr and opr_data twice" and no second link.
ZJHOST_API void et0118(const tag_t* data, const tag_t* operation);
// A link of an operation by selector: 1 its tool, 2 its template. *error 1 and a null
// tag when it has none.
ZJHOST_API void et0145(const tag_t* entity, const int* selector, tag_t* tag, int* error);
// The tool data of a tool: two real blocks and an int block (kToolDataSize values each;
// `first` and `count` are the host's selectors). *error 1 (zeros) for a tool without
// tool data (zjhost::cam::set_tool_data) or an injected status.
constexpr int kToolDataSize = 20;
ZJHOST_API void et0932(const tag_t* tool, const int* first, const int* count, double a[kToolDataSize],
                       double b[kToolDataSize], int ints[kToolDataSize], int* error);
// Reading selector of the record-slot routine: selector 16 reads the operation's
// template name record (16 characters, blank-filled; blanks when it has none).
ZJHOST_API void et0199(const tag_t* entity, const int* selector, const int* c, const int* count, char name[16]);
// The update record of an old operation: three ints, the first the entity's status word
// (with the bits umi178 set); *error 1 (zeros) when none.
ZJHOST_API void et1158(const tag_t* entity, const int* which, int values[3], int* error);
// The rough-to-depth conversion of the operation `edblkp` names (its tag at byte 0);
// journaled. A queued answer ("gmi190") changes the word: -1 deletes the operation and
// clears the word, a tag above 0 puts that tag in its place; no answer leaves it.
ZJHOST_API void gmi190(const int* a, const int* b, const int* c);
// Deletes an old entity now (journaled); nothing for an entity already gone.
ZJHOST_API void gmi191(const tag_t* entity);

namespace zjhost::cam {
// The records et0145 and et0199 read: an operation's tool or template link, its
// template name, its update record.
ZJHOST_API void set_operation_link(tag_t operation, int selector, tag_t target);
ZJHOST_API void set_template_name(tag_t operation, const std::string& name);
ZJHOST_API void set_update_record(tag_t operation, const int values[3]);
// The tool data et0932 reads (missing values zero).
ZJHOST_API void set_tool_data(tag_t tool, const std::vector<double>& a, const std::vector<double>& b,
                              const std::vector<int>& ints);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Records of old operations read by the V16 in-path converters
// ---------------------------------------------------------------------------
// Each reads a record of a host code of its own on the old entity (the test API below
// writes them); *error 1 (zeros) when the entity has none.
constexpr int CAM_NAME_SIZE = 133;  // names of old operations: 132 characters and the end
// The old transformation: 16 reals.
ZJHOST_API void et0146(const tag_t* entity, double values[16], int* error);
// Two reals (positions 1 and 2) and their kind.
ZJHOST_API void et0141(const tag_t* entity, double values[2], int* kind, int* error);
// The display record: ints I0..I7 (I0 the display word), reals R0..R7, a name of up to
// 200 characters (terminated; `name` holds 201).
ZJHOST_API void et0140(const tag_t* entity, int ints[8], double reals[8], char name[201], int* error);
// Feed record `position` (1..15): two ints (the second the display code).
ZJHOST_API void et0138(const tag_t* entity, const int* position, int ints[2], int* error);
// Counts of an old entity (0 when none).
ZJHOST_API int et0149(const tag_t* entity);
ZJHOST_API int et0144(const tag_t* entity);
// Attaches a template to a data entity (its template link, et0145 selector 2); a tool
// (type 109) becomes the entity's tool link instead (et0145 selector 1).
ZJHOST_API void et0115(const tag_t* data, const tag_t* templ);
// Reads a parameter set's image of `globap` into the global block; *error 1 when the
// tag is no entity.
ZJHOST_API void et0732(const tag_t* pset, int* error);
// The two event lists of a parameter set: per list its count, its commands (in the
// pool) and its extra value.
ZJHOST_API void MCE_read_parm_entity(tag_t pset, void* pool, int counts[2], int* lists[2], int extras[2]);
// Optional type and subtype names of an old operation (false when none).
ZJHOST_API bool OPER_id_ask_opt_type_name(tag_t operation, char name[CAM_NAME_SIZE]);
ZJHOST_API bool OPER_id_ask_opt_subtype_name(tag_t operation, char name[CAM_NAME_SIZE]);
// The master entity of an old operation (0 when none).
ZJHOST_API tag_t OPER_id_ask_master_eid(tag_t operation);
// The path-update flag of an old operation (0 when none).
ZJHOST_API int OPER_read_om_path_update(tag_t operation);
// The template set of an operation: the first reference set of subtype 3 that holds
// it (0 when none).
ZJHOST_API tag_t OPER_ask_template_tag(tag_t operation);
// The path of an old operation (its record of code index 1684; 0 when none).
ZJHOST_API tag_t OPR_ask_path_tag(tag_t operation);

namespace zjhost::cam {
// Writes the records the routines above read.
ZJHOST_API void set_old_transformation(tag_t entity, const double values[16]);
ZJHOST_API void set_pair_record(tag_t entity, double first, double second, int kind);
ZJHOST_API void set_display_record(tag_t entity, const int ints[8], const double reals[8], const std::string& name);
ZJHOST_API void set_feed_record(tag_t entity, int position, int first, int second);
ZJHOST_API void set_counts(tag_t entity, int count149, int count144);
ZJHOST_API void set_event_list(tag_t pset, int list, int extra, const std::vector<int>& commands);
ZJHOST_API void set_type_names(tag_t operation, const std::string& type_name, const std::string& subtype_name);
ZJHOST_API void set_path_update(tag_t operation, int flag);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Old milling parameter blocks of a parameter set (read by the V16 class converters)
// ---------------------------------------------------------------------------
constexpr int kMillBlockInts = 50;     // millgp: ints from byte 1000
constexpr int kMillBlockReals = 125;   // millgp: reals from byte 0
constexpr int kOldBlockInts = 40;      // planar-milling, contour and drilling blocks
constexpr int kOldBlockReals = 40;
// The common milling block: the parameter set's image of `millgp`; *error 1 for a tag
// that is no entity.
ZJHOST_API void et0733(const tag_t* pset, int ints[kMillBlockInts], double reals[kMillBlockReals], int* error);
// The planar-milling (et0741), contour (et0743) and drilling (et0746) blocks: a record
// of a host code each on the parameter set; *error 1 (zeros) when it has none. et0776
// writes the drilling block.
ZJHOST_API void et0741(const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals], int* error);
ZJHOST_API void et0743(const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals], int* error);
ZJHOST_API void et0746(const tag_t* pset, int ints[kOldBlockInts], double reals[kOldBlockReals], int* error);
ZJHOST_API void et0776(const tag_t* pset, const int ints[kOldBlockInts], const double reals[kOldBlockReals]);
// A wire-EDM parameter set (kind 700 in its M0701C, else its subtype) keeps its block in
// the record of code index 1230 (ints 1..40, reals 41..80): et0741 reads that one. et0711
// writes the block et0741 reads (a new record when the set has none).
ZJHOST_API void et0711(const tag_t* pset, const int ints[kOldBlockInts], const double reals[kOldBlockReals]);
// Records of a CAM geometry entity (code index 1676): the count, and record i's member
// (element 1), kind (int element 2) and flag (int element 3).
ZJHOST_API int OPER_ask_count_geom_list_recs(tag_t geometry);
ZJHOST_API void OPER_read_geom_list_record(tag_t geometry, int i, int* flag, int* kind, tag_t* member);

namespace zjhost::cam {
// Blocks and geometry records as the routines above read them (`which`: 741, 743, 746,
// 1230 the wire-EDM block).
ZJHOST_API void set_old_block(tag_t pset, int which, const std::vector<int>& ints, const std::vector<double>& reals);
ZJHOST_API void add_geom_list_record(tag_t geometry, tag_t member, int kind, int flag);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Boundaries of surface-contour data (read by the V16 flow-cut conversion)
// ---------------------------------------------------------------------------
// The boundary geometry entity of a data entity: the first of its geometry lists (code
// index 592) of kind 3 and the list's position (from 1); 0 and 0 when it has none.
ZJHOST_API void OPER_get_bnd_cam_geom_entity(tag_t data, tag_t* geometry, int* position);
// The boundary data of a boundary member: record 1 of code index 1580, four ints from
// element 2 and four reals from element 6 (zeros when the record ends before them).
// *status 1 (zeros) when the member has no such record of at least five elements, else 0.
ZJHOST_API void et1850(const tag_t* member, int ints[4], double reals[4], int* status);

// Reads item `item` of the CAM geometry entity whose tag the `mgeom` word at 496 holds
// (its record `item` of code index 1278) into `mgeom`: the item's entity (element 1) at
// 488, its 12 reals from element 2 at 248 (a point, then a vector), its 12 ints from
// element 50 at 440 (zeros past the record's end). *error 1 when there is no such item.
ZJHOST_API void et1131(const int* item, int* error);

// The entity at `position` (from 1) of the link records of code index 1586 of an
// old-operation data entity; *status non-zero and a null tag when there is none.
ZJHOST_API void et1750(const tag_t* entity, const int* position, tag_t* result, int* status);
// ---------------------------------------------------------------------------
// Post blocks of old post-command entities
// ---------------------------------------------------------------------------
// Initialises the post blocks for a post-command kind (1..3 milling, -3..-1 lathe):
// `postgp`, the machine block (`postmp` for a kind above 0, else `postlp`) and `postp`
// are cleared.
ZJHOST_API void pc0001(const int* kind);
// Reads a post-command entity (type 116) into the post blocks: its images of `postgp`,
// of `postmp` (subtype above 0) or `postlp`, and of `postp` (a block without an image
// reads as zeros). Images are kept as for parameter entities (zjhost::cam::entity_block).
ZJHOST_API void pc3000(const tag_t* entity);
// Decimal places of the CL source file: 4 unless a test queues another answer under
// "CP_ask_clsf_decimal_place".
ZJHOST_API int CP_ask_clsf_decimal_place();

// ---------------------------------------------------------------------------
// Drive geometry of old operations: parameter-set blocks and geometry items
// ---------------------------------------------------------------------------
// A parameter set's image of one old parameter block (zjhost::cam::entity_block) read
// into the global block, or the global block stored as that image. The block is the
// one whose int part `ints` and real part `reals` point at: `contup` or `plmp` (ints
// from byte 240, reals from byte 0) for et0741 and et0771, `zzsurp` (ints from byte
// 160) for et0742. A set without an image reads as zeros. *error 1 (nothing read) for
// a tag that is no entity or parts that are no such block's.
ZJHOST_API void et0741(const tag_t* pset, const int* which, int* ints, double* reals, int* error);
ZJHOST_API void et0771(const tag_t* pset, const int* which, const int* ints, const double* reals);
ZJHOST_API void et0742(const tag_t* pset, const int* which, int* ints, double* reals, int* error);
// Items of the CAM geometry entity whose tag the `mgeom` word at 496 holds: class 2
// items are its records of code index 1278, class 8 items those of 1298. An item is
// a link record (element 1 the referenced entity, whose back-reference is a record of
// code index 1279 or 1299 naming the geometry entity) with 12 reals from element 2
// and 12 ints from element 50; in `mgeom` the entity sits at 488, the reals at 248,
// the ints at 440.
// gmib31 reads item `item` into `mgeom` (*error 1, the image unchanged, when there is
// no such item); gmib61 writes the image over item `item` (mode 2; *error 1 when
// absent); gmib01 appends the image as a new item.
ZJHOST_API void gmib31(const int* item_class, const int* item, int* error);
ZJHOST_API void gmib61(const int* item_class, const int* item, const int* mode, int* error);
ZJHOST_API void gmib01(const int* item_class, int* error);
// Deletes `count` items of the class from item `first` on (later items move down).
// First item and count 0 delete nothing (the call is journaled).
ZJHOST_API void et1199(const tag_t* geometry, const int* item_class, const int* first, const int* count);

// ---------------------------------------------------------------------------
// Planar-milling regions: the direct-access work unit of the region cells and the
// host's region routines that read it. See host/src/cam_records/README.md, "Planar-milling region work
// unit".
// ---------------------------------------------------------------------------
// Opens work unit `unit` of fixed records of `ints` 32-bit ints and `reals` doubles
// each (a real temporary file, counted by zjhost::files::open_file_count() while open).
// `kind`, `word` and `description` are the host's and recorded only. Records written
// before the unit was last closed are there again. *status 0, or 1 for a bad unit or
// record size.
ZJHOST_API void fm03(const int* unit, const int* kind, const int* word, const int* ints, const int* reals,
                     const int* description, int* status);
// Positions the unit on the start of record `record` (from 1).
ZJHOST_API void fm06(const int* unit, const int* record);
// Writes / reads `n` ints (fm21 / fm11) or reals (fm22 / fm12) at the position and
// moves on; fm31 / fm32 skip `n` ints / reals. Going past the record's end is a misuse
// (nothing moves); a record never written reads as zeros.
ZJHOST_API void fm21(const int* unit, const int* n, const int* values);
ZJHOST_API void fm22(const int* unit, const int* n, const double* values);
ZJHOST_API void fm11(const int* unit, const int* n, int* values);
ZJHOST_API void fm12(const int* unit, const int* n, double* values);
ZJHOST_API void fm31(const int* unit, const int* n);
ZJHOST_API void fm32(const int* unit, const int* n);
// Closes the unit: its temporary file goes, its records are kept for the next open.
ZJHOST_API void fm02(const int* unit);
// Region cells, read from the open work unit named by the `mscom1` int at 0 with the
// grid's first count at `mscom1` 2068 (record (b - 1) x count + a of position (a, b)).
// m6625 loads the cell's surface into `srfdat` (parameter box in its first four reals,
// evaluator at byte 20888, face tag at 20892, remap flag at 20896) and gives its
// orientation; m6626 gives its edge bits and region limits. m6627 readies the cell for
// a point carried onto it and m6630 takes the finished one-cell region over
// (recorded).
ZJHOST_API void m6625(const int position[2], int orientation[4]);
ZJHOST_API void m6626(const int position[2], int* edge_bits, double limits[4]);
ZJHOST_API void m6627(const int position[2]);
ZJHOST_API void m6630(const int* mode, const double* reals);
// The region's item count handed to the host (recorded).
ZJHOST_API void umi183(const int* count);
// Maps a direction pair of the grid (+1/-1 along the first or the second count) through
// the surface data of a cell as m6625 left it in `srfdat` (`block` its bytes): the pair
// in the cell's own parameters (u, v), from the cell's orientation (the two corner
// pairs at grid corners 1 and 2, kept at byte kSrfdatOrientation); (0, 0) for a pair
// that is no direction.
ZJHOST_API void m6692(const int pair[2], const unsigned char* block, int out[2]);
namespace zjhost::cam {
constexpr std::size_t kSrfdatOrientation = 20900;
}  // namespace zjhost::cam
// Marks the operation's record as edited (recorded).
ZJHOST_API void OPER_id_set_edited_record_to_op(tag_t operation);
// The host's post routines are told that the parameter set's post data (ump061) or the
// post command's print entries (ump065) are about to be converted (recorded).
ZJHOST_API void ump061(const tag_t* entity);
ZJHOST_API void ump065(const tag_t* entity);
namespace zjhost::cam {
// Bytes of the unit's record (from 1) as they stand, from the open unit or from the
// records kept when it closed; empty when the unit never held that record.
ZJHOST_API std::vector<unsigned char> work_unit_record(int unit, int record);
// The number of records the unit holds (open or kept).
ZJHOST_API int work_unit_records(int unit);
}  // namespace zjhost::cam
// Old parameter-set records (literal codes 30158784, 18364000, 7221248, 3944480, 13119552,
// 30818432, 6566208, 6566240, 19674848, 29505088, 21640704 and the type-110 records
// 4078656, 4078688) carry the word-image mark: rm402, rm412 and rm202 address them by
// 32-bit words. The number of words of record `record` of a code (0 when there is none).
ZJHOST_API int CAM_ask_record_words(const tag_t* entity, const int* code, const int* record);
// New-layout records written whole. et0702: record 19677190 of the parameter set, its
// 100-character text at item 1, 70 ints from item 2, 56 reals from item 72 (`field`,
// the text field's size in the old record's bytes, is recorded only). et0704: record 22630306, 75 reals from item 1, 45
// ints from item 301. et1007 and et1008: records 4931618 and 4931650 of a type-110 entity, 15 ints from item 1, 15
// reals from item 16.
ZJHOST_API void et0702(const tag_t* pset, const int* field, const char text[100], const int ints[70],
                       const double reals[56]);
ZJHOST_API void et0704(const tag_t* pset, const int ints[45], const double reals[75]);
ZJHOST_API void et1007(const tag_t* entity, const int ints[15], const double reals[15]);
ZJHOST_API void et1008(const tag_t* entity, const int ints[15], const double reals[15]);

// ---------------------------------------------------------------------------
// Tools and setup records of old operations
// ---------------------------------------------------------------------------
// The `setup` block is the image of an operation's setup: tool tag int 200, reals from
// byte 80, ints 220..256, text length int 264 and 30 text characters from byte 268.
// The operation's tool: its tool link (et0145 selector 1) or 0. *status 1 when the
// operation has no tool, 0 when it has one, or the status injected for "um0280".
ZJHOST_API void um0280(const tag_t* operation, tag_t* tool, int* status);
// Writes the new setup record of an operation (one per operation, replaced when it has
// one): the 10 `setup` ints from byte 220, 10 reals from byte 88, the text length and
// the text at byte 268 (at most 30 characters).
ZJHOST_API void et0110(const tag_t* operation);
// Writes the setup parameters of an operation (one record, replaced when it has one):
// the 10 `setup` reals from byte 80.
ZJHOST_API void et0117(const tag_t* operation);
// Record-slot writer, writing selectors: slot 14 (tool link record) and slot 5 (tool by
// name record) add a slot record holding the slot, `c`, `count` and `value` to the
// operation; other selectors as the four-argument form.
ZJHOST_API void et0199(const tag_t* entity, const int* selector, const int* c, const int* count, const int* value);

// The name record of an operation (record `which`, 1): its kind (12: the operation names
// its tool), time stamp (two ints), the name (at most CAM_NAME_SIZE - 1 characters, its
// length out) and more text (blank). *error 1 (zeros) when the operation has none, or the
// status injected for "et0134".
ZJHOST_API void et0134(const tag_t* operation, const int* which, int* kind, int stamp[2], int* length,
                       char name[CAM_NAME_SIZE], char more[CAM_NAME_SIZE], int* error);
// Writes the status value of an operation (one record, replaced when it has one).
ZJHOST_API void et1128(const tag_t* operation, const int* value, const int* which);

// A value of the operation that its tool link record carries: the operation's subtype
// (0 for a tag that is no entity).
ZJHOST_API int umi17t(const tag_t* operation);
// Makes a tool name fit for a tool: its first `length` characters (at most `capacity`)
// upper-cased; *value (passed on to GMI_create_tool) and *work become 0.
ZJHOST_API void um0351(char* name, const int* length, int* value, const int* capacity, int* work);
// Tool-change bookkeeping of the host: recorded only.
ZJHOST_API void gmi105(const int* which, const int* value);

namespace zjhost::cam {
// The name record et0134 reads.
ZJHOST_API void set_name_record(tag_t operation, int kind, int stamp0, int stamp1, const std::string& name);
// The stamp clkrc gives (0, 0 after a reset).
ZJHOST_API void set_clock(int stamp0, int stamp1);
// Record code of the status value et1128 writes (one int).
ZJHOST_API int status_value_code();
// Record codes of the setup record (i10 r10 i1 c1), the setup parameters (r10) and the
// slot records (i4) the routines above write.
ZJHOST_API int setup_record_code();
ZJHOST_API int setup_params_code();
ZJHOST_API int slot_record_code();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Boundary members and the boundary work of V10-era operations
// ---------------------------------------------------------------------------
// et1103 / et1102 append the `mgeom` image as a milling / lathe boundary member of the
// geometry whose tag the `mgeom` word at 496 holds: an item record as gmib01 writes
// it (entity, 12 reals from element 2, 12 ints from element 50) with the flags word
// (`mgeom` 500) at element 62 and the 15 reals from byte 0 from element 64, and a member
// record (code index 1512, counted by et11b0). *error 1 when the geometry is no entity.
ZJHOST_API void et1103(int* error);
ZJHOST_API void et1102(int* error);
// Opens / closes the host's boundary work (the current part geometry of the boundary
// library, cam_objects.h). Opening it while it is open is a misuse.
ZJHOST_API void bnd000();
ZJHOST_API void bnd999();
// Replaces the operation's link to the old geometry of the kind by the new geometry.
ZJHOST_API void bnd_ftn_modify_oper_camgeom(const tag_t* operation, const tag_t* old_geometry,
                                            const tag_t* new_geometry, const int* kind);
// The CAM error cell with the source file and line of the code that set it.
ZJHOST_API void CERR__set_error_code(int code, const char* message, const char* source, int line);
namespace zjhost::cam {
// Boundary work open now (0 or 1).
ZJHOST_API int boundary_work_open();
// Source file and line given with the last error set through the four-argument form.
ZJHOST_API std::string cam_error_source();
ZJHOST_API int cam_error_line();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Post data of V10-era parameter sets and post-command entities
// ---------------------------------------------------------------------------
// The old post records of a parameter set. Record 1 of code 25182054 is the general
// post block: its text (item 1, at most 440 characters) goes to `postgp` byte 1008, its
// 126 ints from item 7 to byte 504, its 63 reals from item 133 to byte 0. Each further
// record of that code is one print entry of `postp` (record k + 1 entry k, at most 26):
// its three ints from item 7 the entry's numbers, its text (at most 66 characters) the
// print text. Record 1 of code 10506178 is the milling or lathe post block: its 30
// reals from item 1 to byte 0, its 40 ints from item 121 to byte 240. Elements a record
// lacks, or of another kind, read as zeros.
constexpr int kPostGeneralRecordCode = 25182054;
constexpr int kPostMachineRecordCode = 10506178;
// et0750 clears `postgp` and `postp` and reads the general post block and the print
// entries of the set into them; `count` (440) is recorded only.
ZJHOST_API void et0750(const tag_t* pset, const int* occurrence, const int* count);
// et0751 clears and reads the machine post block: into `postlp` when the set's
// subtype (its M0701C int 3, else the entity subtype) is a lathe one (300 to 399),
// else into `postmp`.
ZJHOST_API void et0751(const tag_t* pset, const int* occurrence);
// The machining class of an operation subtype: 2 lathe (300 to 399), 1 milling (other
// subtypes from 1 to 999), 0 otherwise. A queued answer ("a9006") overrides it.
ZJHOST_API int a9006(const int* subtype);
// The setting the bits of a post word select: the lowest bit from `first` to `last`
// that is set in the word, -1 when none is. A queued answer ("m090") overrides it.
ZJHOST_API void m090(const int* word, const int* first, const int* last, int* out);
// Resets the general post block (`postgp` cleared); the milling flag is recorded.
ZJHOST_API void pc0000(const int* milling);
// Post settings of the subtype to the machine (recorded).
ZJHOST_API void pe1100(const int* subtype, const int* which);
// Creates a post-command entity (type 116 and the subtype given) in the work part.
ZJHOST_API void et0700(const int* type, const int* subtype, tag_t* entity);
// Writes the general post block into a post-command entity: its image of `postgp`
// from the three parts (reals to byte 504, ints to byte 1008, the int array to the
// end; `count` recorded) and its image of `postp` from the global block. et0780 is the
// rewrite (`which` recorded).
ZJHOST_API void et0720(const tag_t* entity, const int* count, const int* array, const int* ints, const double* reals);
ZJHOST_API void et0780(const tag_t* entity, const int* which, const int* count, const int* array, const int* ints,
                       const double* reals);
// Writes the machine post block into a post-command entity: its image of `postmp`
// (subtype above 0) or `postlp` from the ints (from byte 240) and reals (to byte 240).
// et0781 is the rewrite (`which` recorded).
ZJHOST_API void et0721(const tag_t* entity, const int* ints, const double* reals);
ZJHOST_API void et0781(const tag_t* entity, const int* which, const int* ints, const double* reals);
// Writes the update record of an entity (the record et1158 reads: three ints, the first
// the status word), replacing the one it has.
ZJHOST_API void et1188(const tag_t* entity, const int* which, const int values[3]);

// ---------------------------------------------------------------------------
// Geometry links of old operations
// ---------------------------------------------------------------------------
// Reads one record of the operation `edblkp` names (its tag at byte 0) into `setup`:
// (2, 1) its header: the tool link at int 200 (0 when none) and the subtype at int 212
// (the header's subtype, the entity subtype when it has no header); (3, occurrence) its
// geometry link of that occurrence (code 1073882371, one tag per record) at int 200.
// *error 1 (the block untouched) when there is no such record or `edblkp` names no
// entity, or the status injected for "gmi135".
ZJHOST_API void gmi135(const int* which, const int* occurrence, int* error);
namespace zjhost::cam {
// The code of the geometry links gmi135 (3, occurrence) reads.
ZJHOST_API int geometry_link_code();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Event slots of the old post routines (post records of V8-era parameter sets)
// ---------------------------------------------------------------------------
// Slots 1 to 37, each free or holding one event: its kind, flag 1, flag 2 and three
// reals. ump080 (1, kind, flag 1, flag 2, reals, status) records the event in the first
// free slot, *status 0, or records nothing with *status 2 when every slot is taken.
// ump080 (0, slot, ...) frees the slot, *status 0 (1 for a slot outside 1..37). Another
// mode is a misuse (*status 1).
ZJHOST_API void ump080(const int* mode, const int* which, const int* flag1, const int* flag2, const double reals[3],
                       int* status);
// Describes a slot: *used 1 for a taken slot, then its event's flag 1, kind and reals;
// zeros for a free slot or one outside 1..37.
ZJHOST_API void ump081(const int* slot, int* used, int* flag1, int* kind, double reals[3]);
namespace zjhost::cam {
constexpr int kEventSlots = 37;
struct EventSlot {
  bool used = false;
  int kind = 0, flag1 = 0, flag2 = 0;
  double reals[3] = {};
};
// The slot (1..37) as it stands; a free slot for any other number.
ZJHOST_API EventSlot event_slot(int slot);
// Fills or frees a slot (1..37) for a test.
ZJHOST_API void set_event_slot(int slot, const EventSlot& value);
}  // namespace zjhost::cam
