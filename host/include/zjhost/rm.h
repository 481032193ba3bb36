// Record manager of the host: the entities of a part and their records.
//
// Entities
//   An entity is a host object (tag) of a record-manager part with a record type
//   (1..255), a subtype and a state: 3 alive, 2 condemned. Sleeping is kept apart
//   and RM_ask_entity_state adds the value 4 (RM_STATE_SLEEPING) for a sleeping
//   entity: 7 alive and sleeping, 6 condemned and sleeping. Entities of one type are
//   kept in creation order in a per-type index of their part, so cycling one type
//   costs what that type holds.
//
// Records
//   An entity holds, per record code (in the order the codes were first written),
//   a list of records numbered from 1. Deleting a record moves the later ones down.
//   A record is one 1-based element space: each position holds one int, real, tag
//   or text. The kind of a position is fixed by the code's layout where the code
//   has one (see rm_codes.h), else by the first write of that position. Ints and
//   reals are "counted separately" only in that separate routines read and write
//   them. The simple-code routines rm402..rm414 address the code's elements as one
//   sequence over its records in record order (an empty record counts as one open
//   element), so for a code of one element per record `first` and `count` count
//   records. A code with the whole-record mark (CodeInfo::whole) is addressed by
//   record instead: `first` and `count` count records, each read or written whole.
//
// Links
//   A link record holds tags. When written with a partner code, each tag element
//   is one end of a link pair: its target entity gets a back-reference record under
//   the partner code (holding the source tag, its own partner being the link code).
//   Every tag element of a partnered record has exactly one back-reference and every
//   back-reference has its element; deleting or overwriting either side removes only
//   that pair (a record left without its one tag goes, in a record of several tags
//   the element becomes the null tag). When an entity is deleted, its back-references
//   on others go and every link element that pointed at it becomes the null tag in
//   place. Partner codes are always the caller's; they are never derived from the
//   code. A link with partner code 0 is one-way. Removing a pair costs constant
//   amortized time however many links point at the target (see host/src/rm/README.md).
//
// Tolerances and strict mode
//   A delete with a count above the records present deletes those present. Reading
//   or writing a position of another kind than it holds, a record or element past
//   the end, an unknown code or entity are misuses (zjhost::misuse with the
//   kStrict* codes): host errors in strict mode, otherwise logged and tolerated
//   (reads then give zeros, never stale buffer contents).
//
// Cycles
//   Tag-based cycles (es0064, es0079, rm611) continue after the tag they are given;
//   continuing from an entity that was deleted meanwhile is a strict-mode misuse
//   (kStrictDeletedCursor). Cursor-based cycles (RM_cycle_entities_by_type and
//   RM_start_type_cycle_in_part) remember their position, so removing the current
//   entity skips nothing. Every cycle yields alive, condemned and sleeping entities;
//   entities logged for deletion stay until the update log runs.
//
// Every numbered routine takes all its arguments by pointer; errors are raised as
// Orv::Error::Exception.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm_codes.h"
#include "zjhost/types.h"

// Entity states as RM_ask_entity_state gives them.
enum : int { RM_STATE_CONDEMNED = 2, RM_STATE_ALIVE = 3, RM_STATE_SLEEPING = 4 };

// Record types of the host's entities (1..255). Types the conversions know only by
// number keep their number in the name.
enum : int {
  RM_TYPE_FIRST = 1,
  RM_TYPE_POINT = 2,
  RM_TYPE_LINE = 3,
  RM_TYPE_ARC = 5,
  RM_TYPE_CONIC = 6,
  RM_TYPE_B_CURVE = 9,
  RM_TYPE_GROUP = 15,
  RM_TYPE_DRAFTING_AID = 25,
  RM_TYPE_DIMENSION = 26,
  RM_TYPE_COORDINATE_SYSTEM = 45,
  RM_TYPE_PARTS_LIST = 48,
  RM_TYPE_52 = 52,
  RM_TYPE_53 = 53,
  RM_TYPE_MATRIX = 55,
  RM_TYPE_VIEW = 60,
  RM_TYPE_LAYOUT = 61,
  RM_TYPE_DRAWING = 62,
  RM_TYPE_63 = 63,
  RM_TYPE_REFERENCE_SET = 64,
  RM_TYPE_68 = 68,
  RM_TYPE_SOLID = 70,
  RM_TYPE_85 = 85,
  RM_TYPE_86 = 86,
  RM_TYPE_87 = 87,
  RM_TYPE_89 = 89,
  RM_TYPE_90 = 90,
  RM_TYPE_97 = 97,
  RM_TYPE_99 = 99,
  RM_TYPE_SKETCH = 134,
  RM_TYPE_MATERIAL = 136,
  RM_TYPE_TRANSLUCENCY = 139,
  RM_TYPE_145 = 145,
  RM_TYPE_150 = 150,
  RM_TYPE_176 = 176,
  RM_TYPE_UDO = 191,
  RM_TYPE_209 = 209,
  RM_TYPE_210 = 210,
  RM_TYPE_211 = 211,
  RM_TYPE_SMART_OBJECT = 219,
  RM_TYPE_ROUTE_CONTROL_POINT = 220,
  RM_TYPE_ROUTE_PORT = 221,
  RM_TYPE_ROUTE_OLD_SEGMENT = 222,
  RM_TYPE_ROUTE_CONNECTION = 223,
  RM_TYPE_ROUTE_STOCK = 224,
  RM_TYPE_ROUTE_POSITION = 225,
  RM_TYPE_ROUTE_CROSS_SECTION = 226,
  RM_TYPE_ROUTE_STOCK_DATA = 227,
  RM_TYPE_ROUTE_CORNER = 228,
  RM_TYPE_ROUTE_PART_TYPE = 229,
  RM_TYPE_233 = 233,  // mesh recipes
  RM_TYPE_SIM_MESH = 234,
  RM_TYPE_SIM_MESH_GEOMETRY = 235,  // every subtype
  RM_TYPE_SIM_LOAD = 237,
  RM_TYPE_SIM_BNDCOND = 238,
  RM_TYPE_SIM_PROPERTY = 239,  // subtype 1 generic properties, 2 material property sets
  RM_TYPE_PROPERTY_NAME = 240,
  RM_TYPE_SKETCH_VERTEX = 242,
  RM_TYPE_LAST = 255,
};

// Number of display words of an entity (rmrdsp / rmwdsp, words 1..27).
constexpr int RM_DISPLAY_WORDS = 27;

// Position of a cursor-based cycle over the entities of one type. The caller owns
// it (usually on the stack); it needs no clean-up.
struct RM_type_cursor_t {
  tag_t rm_part = NULL_TAG;
  int type = 0;
  int state = 0;                 // 0 not started, 1 running, 2 ended
  unsigned long long seq = 0;    // creation number of the current entity
  unsigned long long epoch = 0;  // index layout the slot belongs to
  std::size_t slot = 0;          // position of the current entity in the type index
};

// Callback of RM_change_entity_class, called with the entity after the change.
using RM_change_class_cb_t = void (*)(tag_t entity);

// ---------------------------------------------------------------------------
// Counts and codes
// ---------------------------------------------------------------------------
// Number of records of the code (0 when none); also returned.
ZJHOST_API int rm503(const tag_t* entity, const int* code, int* count);
// Number of all records of the entity, every code.
ZJHOST_API void rm501(const tag_t* entity, int* count);
// Code of the i-th record of the entity (codes in first-write order, records in order).
ZJHOST_API void rm502(const tag_t* entity, const int* i, int* code);
// Number of elements of record `record` (1-based) of the code; 0 when there is no
// such record.
ZJHOST_API int RM_ask_record_length(tag_t entity, int code, int record);

// ---------------------------------------------------------------------------
// Simple codes: elements first .. first+count-1 of the code's element sequence
// (its records' elements in record order; whole records for a whole-record code)
// ---------------------------------------------------------------------------
ZJHOST_API void rm402(const tag_t* entity, const int* code, const int* first, const int* count, int* values);
ZJHOST_API void rm403(const tag_t* entity, const int* code, const int* first, const int* count, double* values);
ZJHOST_API void rm404(const tag_t* entity, const int* code, const int* first, const int* count, tag_t* values);
// Overwrite them. A tag written into a partnered record moves its link pair: the old
// target loses its back-reference, the new one gets one.
ZJHOST_API void rm412(const tag_t* entity, const int* code, const int* first, const int* count, const int* values);
ZJHOST_API void rm413(const tag_t* entity, const int* code, const int* first, const int* count,
                      const double* values);
ZJHOST_API void rm414(const tag_t* entity, const int* code, const int* first, const int* count,
                      const tag_t* values);

// ---------------------------------------------------------------------------
// Elements of one record
// ---------------------------------------------------------------------------
// `count` int / real elements of the record from element `item`.
ZJHOST_API void rm422(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
                      int* values);
ZJHOST_API void rm423(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
                      double* values);
// Write them; the record grows when needed.
ZJHOST_API void rm432(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
                      const int* values);
ZJHOST_API void rm433(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
                      const double* values);

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
// The link of the record (its element 1).
ZJHOST_API void rm424(const tag_t* entity, const int* code, const int* record, tag_t* link);
// `count` tags from element 1 of the record; tags past its end are read on from the
// following records (so record r, count n reads a run of one-tag records too).
ZJHOST_API void rm407(const tag_t* entity, const int* code, const int* record, const int* count, tag_t* tags);
// Re-point `count` link records from `record` on to `tag` (null allowed), moving the
// back-references to the partner code given (0: none).
ZJHOST_API void rm417(const tag_t* entity, const int* code, const int* partner, const int* record,
                      const int* count, const tag_t* tag);
// Re-point one link record.
ZJHOST_API void rm434(const tag_t* entity, const int* code, const int* partner, const int* record,
                      const tag_t* tag);

// ---------------------------------------------------------------------------
// Characters
// ---------------------------------------------------------------------------
// The text of the record (its element 1): at most `capacity` bytes, not terminated;
// `length` gets the bytes copied.
ZJHOST_API void rm405(const tag_t* entity, const int* code, const int* record, const int* capacity, char* chars,
                      int* length);
// Write the text of the record (its element 1).
ZJHOST_API void rm415(const tag_t* entity, const int* code, const int* record, const int* length,
                      const char* chars);
// The text at element `item` of the record, as rm405. For a structured code (layout
// kind 1 with texts) `item` is a word position of the item: the leading integer is
// word 1, each text takes 6 words (and is one element), so texts sit at words
// 2, 8, 14 ... (1, 7, 13 ... without a leading integer).
ZJHOST_API void rm425(const tag_t* entity, const int* code, const int* record, const int* item,
                      const int* capacity, char* chars, int* length);
// Write a text at element `item` (a word position for structured codes, as rm425)
// of the record; its other elements stay.
ZJHOST_API void rm435(const tag_t* entity, const int* code, const int* record, const int* item,
                      const int* length, const char* chars);

// ---------------------------------------------------------------------------
// Appending records
// ---------------------------------------------------------------------------
// Append `count` records of one int / real each (of a whole-record code: records
// sized by its layout, each filled whole from consecutive values).
ZJHOST_API void rm202(const tag_t* entity, const int* code, const int* count, const int* values);
ZJHOST_API void rm203(const tag_t* entity, const int* code, const int* count, const double* values);
// Append `count` link records of one tag each; targets get back-references under `partner`.
ZJHOST_API void rm204(const tag_t* entity, const int* code, const int* partner, const int* count,
                      const tag_t* tags);
// Append one text record of `length` bytes.
ZJHOST_API void rm205(const tag_t* entity, const int* code, const int* length, const char* chars);
// Append an empty record (sized and typed by the code's layout when it has one); its number out.
ZJHOST_API void rm206(const tag_t* entity, const int* code, int* record);
// Insert an empty record after record `record` (0: at the front); later ones move up.
ZJHOST_API void rm216(const tag_t* entity, const int* code, const int* record);
// Add one link record to `tag` (back-reference under `partner`, 0 none); its number out.
ZJHOST_API void rm208(const tag_t* entity, const int* code, const int* partner, const tag_t* tag, int* record);
// Add one link record holding `count` tags; its number out.
ZJHOST_API void rm241(const tag_t* entity, const int* code, const int* partner, const int* count,
                      const tag_t* tags, int* record);

// ---------------------------------------------------------------------------
// Deleting records (later records move down; back-references go with their links)
// ---------------------------------------------------------------------------
// Every record of the code.
ZJHOST_API void rm221(const tag_t* entity, const int* code);
// Removes every entry (record) of the relationship code of the entity, with the
// back-references they made.
ZJHOST_API void RM_delete_all_relationships(tag_t entity, int code);
// Removes `count` entries (records) of the relationship code from position `first`
// (1-based) on, with their back-references; later entries move down.
ZJHOST_API void RM_delete_relationships(tag_t entity, int code, int first, int count);
// Records first .. first+count-1 (a count above those present deletes those present).
ZJHOST_API void rm222(const tag_t* entity, const int* code, const int* first, const int* count);
// One record (rm310 is used for link records and single items; all three delete one record).
ZJHOST_API void rm310(const tag_t* entity, const int* code, const int* record);
ZJHOST_API void rm311(const tag_t* entity, const int* code, const int* record);
ZJHOST_API void rm312(const tag_t* entity, const int* code, const int* record);

// ---------------------------------------------------------------------------
// Entity data
// ---------------------------------------------------------------------------
ZJHOST_API void rm515(const tag_t* entity, int* type, int* subtype);
// Display word `index` (1..27) of the entity.
ZJHOST_API void rmrdsp(const tag_t* entity, const int* index, int* value);
ZJHOST_API void rmwdsp(const tag_t* entity, const int* index, const int* value);
// The display record (code 335234, five halfwords) of an entity as its display words
// (27; halfword k is word k, the others 0; all 0 when it has none).
ZJHOST_API void rm406(const tag_t* entity, const int* code, int words[27]);

ZJHOST_API int RM_ask_entity_type(tag_t entity);
ZJHOST_API int RM_ask_entity_subtype(tag_t entity);
ZJHOST_API void RM_ask_entity_type_and_subtype(tag_t entity, int* type, int* subtype);
// 3 alive or 2 condemned, plus RM_STATE_SLEEPING (4) when sleeping: 7 or 6.
ZJHOST_API int RM_ask_entity_state(tag_t entity);
// Changes the entity's object class; a subtype of 0 or more replaces the subtype
// (-1 keeps it); class 0 changes nothing. The callback, when given, is called after.
ZJHOST_API void RM_change_entity_class(tag_t entity, Orv::OM::ClassId cls, int subtype,
                                       RM_change_class_cb_t callback);
// Tells the record manager which object class stands for the records of a record
// type and subtype when a part is loaded (the callback, when given, runs on each such
// entity). Registering a pair again replaces its mapping. Kept for the process.
ZJHOST_API void RM_set_type_class_mapping(int type, int subtype, Orv::OM::ClassId cls, RM_change_class_cb_t callback);
namespace Orv {
// Class-identifier cells of the record manager's classes.
extern ZJHOST_API OM::ClassId RM_entityClassId;
extern ZJHOST_API OM::ClassId RM_partClassId;
// The entity subtype as an int attribute of an entity's object: OM_set_int of it
// changes the subtype the record manager answers.
struct ZJHOST_API RM_entity {
  static OM::AttributeId entity_subtypeAttId;
};
}  // namespace Orv

namespace zjhost::rm {
// The class mapped to a type and subtype (0 when none), and the registrations in call order.
struct TypeClassMapping {
  int type;
  int subtype;
  Orv::OM::ClassId cls;
  RM_change_class_cb_t callback;
};
ZJHOST_API Orv::OM::ClassId mapped_class(int type, int subtype);
ZJHOST_API const std::vector<TypeClassMapping>& type_class_registrations();
// What the record manager does as a part is read: an entity its file names no class for
// takes the class mapped to its type and subtype, when there is one (its callback, when
// given, runs on the entity then, before its records are read). Both readers call it
// on each entity they make without a class.
ZJHOST_API void give_mapped_class(tag_t entity, int type, int subtype);
}  // namespace zjhost::rm
// Marks the entity out of date (1) for the next update, or clears the mark (0).
ZJHOST_API void RM_set_out_of_date_state(tag_t entity, int state);
namespace zjhost::rm {
// The out-of-date mark of an entity (0 when never set).
ZJHOST_API int out_of_date_state(tag_t entity);
}  // namespace zjhost::rm
// Condemned (2) back to alive (3).
ZJHOST_API void RM_uncondemn_entity(tag_t entity);
// Whether the entity is condemned (state 2).
ZJHOST_API logical RM_ask_condemned_state(tag_t entity);
ZJHOST_API logical RM_ask_sleep_state(tag_t entity);
ZJHOST_API void RM_set_sleep_state(tag_t entity, logical sleeping);
// Whether the object is hidden (false unless a test hides it: zjhost::rm::set_hidden).
ZJHOST_API logical RM_is_hidden(tag_t object);
namespace zjhost::rm {
ZJHOST_API void set_hidden(tag_t object, bool on);
}  // namespace zjhost::rm
// The next change to the entity's records does not mark its part as modified.
ZJHOST_API void RM_set_dont_mark_as_modified(tag_t entity);

// ---------------------------------------------------------------------------
// Cycles
// ---------------------------------------------------------------------------
// Next entity of the type in the work part after *tag (0 starts); 0 at the end.
// *tag is updated and also returned.
ZJHOST_API tag_t es0064(const int* type, tag_t* tag);
ZJHOST_API tag_t es0079(const int* type, tag_t* tag);
// Next entity of the type (and subtype) in the part after *tag (0 starts); 0 at the
// end. *tag is updated and also returned. Continuing from an entity deleted
// meanwhile is a misuse (9990006), as for es0064.
ZJHOST_API tag_t ES_cycle_entities_by_type(tag_t part, int type, tag_t* tag);
ZJHOST_API tag_t ES_cycle_entities_by_subtype(tag_t part, int type, int subtype, tag_t* tag);

// First entity of the type in the work part with its state (tag 0 when none).
ZJHOST_API void rm610(const int* type, tag_t* tag, int* state);
// Next entity of the same type after *tag with its state (tag 0 at the end).
ZJHOST_API void rm611(tag_t* tag, int* state);
// Starts a cycle over the type in a record-manager part (a part tag is also taken):
// the first entity in *tag; false (and tag 0) when there is none.
ZJHOST_API logical RM_cycle_entities_by_type(tag_t rm_part, int type, tag_t* tag, RM_type_cursor_t* cursor);
// The next entity in *tag; false (and tag 0) at the end.
ZJHOST_API logical RM_next_entity_of_type(RM_type_cursor_t* cursor, tag_t* tag);
// Whether the entity chain of a type of a record-manager part (a part tag is also
// taken) is unloaded: false unless a test says so (zjhost::rm::set_chain_unloaded).
ZJHOST_API logical RM_entity_chain_is_unloaded(tag_t rm_part, int type);
namespace zjhost::rm {
ZJHOST_API void set_chain_unloaded(tag_t rm_part, int type, bool unloaded);
}  // namespace zjhost::rm
// Puts an entity on its type chain (recorded; the stand-in's entities always are).
ZJHOST_API void RM_put_on_type_chain(tag_t entity);
// The same pair by return value: first / next entity of the type of a part (or
// record-manager part), 0 at the end.
ZJHOST_API tag_t RM_start_type_cycle_in_part(tag_t part, int type, RM_type_cursor_t* cursor);
ZJHOST_API tag_t RM_next_entity_by_type(RM_type_cursor_t* cursor);
// Every entity of the type in cycle order: an array from SM_alloc (null when the
// count is 0) that the caller frees with SM_free.
ZJHOST_API void RM_ask_all_entities_by_type(tag_t rm_part, int type, int* count, tag_t** entities);

// ---------------------------------------------------------------------------
// Complex records
// ---------------------------------------------------------------------------
namespace Orv {
// The complex record of one record (class "Orv::RM_complex_record"): an object of
// the object manager that belongs to its record. It moves with the record when
// records before it are deleted or inserted, and goes when the record goes.
class ZJHOST_API RM_complex_record : public OM::TaggedObject {
 public:
  ~RM_complex_record() override;
  // The complex-record class number the record was created with.
  int complexClass = 0;
  // The one int member that the complex-record classes share (converters copy it
  // from an old complex record to its new one).
  int value = 0;
  // The int beside it (the record's second word; old element records carry both).
  int value2 = 0;
  // A link held inside the complex record: null, a stub or a loaded object. Its
  // byte offset from the start of the object is int 6 of the entry
  // RM__lookup_entry_by_ftn_offset gives.
  OM::Object* link = nullptr;

  // Stand-in bookkeeping: the entity and code of the record it belongs to.
  tag_t entity_ = NULL_TAG;
  int code_ = 0;
};
}  // namespace Orv

// The complex record of record `index` (1-based) of the code. Access 1 reads: null
// when the record has none. Access 0 is for writing: the object is created (of the
// class number given) when the record has none. A record past the end is a misuse.
ZJHOST_API Orv::RM_complex_record* RM_ask_complex_record(tag_t entity, int code, int index, int cls, int access);


// Repair of the records of one code on the entities of a type of a part (recorded).
ZJHOST_API void RM_fix_record_for_view(tag_t part, int type, int code);

// Line-width fix-up of old entities (recorded call, nothing visible).
ZJHOST_API void RM_fix_line_width(tag_t entity);

// ---------------------------------------------------------------------------
// Relationships
// ---------------------------------------------------------------------------
// A relationship of an entity is one code of its link records: the tags its records
// of that code hold are its members, read with rm407 (record 1, the count: reading
// continues into the following records, so member i is also record i of a code of
// one tag per record). Each relationship has a kind pair (k1, k2) that the code's
// link kind gives unless a test set it (zjhost::rm::set_relationship_kind).
struct RM_relationship_cycle_s;
using RM_relationship_cycle_t = RM_relationship_cycle_s*;
// First output: the number of record codes of the entity; third argument: the
// number of its relationships (a test can make it over-report).
ZJHOST_API void rm517(const tag_t* entity, int* codes, int* relationships);
// Starts a relationship cycle over a snapshot of the entity's relationships; the
// cycle is null when the entity has none.
ZJHOST_API void RM_init_relationship_cycle(tag_t entity, RM_relationship_cycle_t* cycle);
// The next relationship: its code, kind pair and member count. At the end the code
// is 0 (the rest 0) and the cycle is freed and set to null.
ZJHOST_API void RM_cycle_relationships(RM_relationship_cycle_t* cycle, int* code, int* kind1, int* kind2,
                                       int* count);
// Ends a cycle early (frees it; null is ignored) and sets it to null.
ZJHOST_API void RM_abort_relationship_cycle(RM_relationship_cycle_t* cycle);

// ---------------------------------------------------------------------------
// Part creation and the 16-bit load path
// ---------------------------------------------------------------------------
struct TAG_file_s;  // the host's tag file a part reader carries
// Creates a new, empty record-manager part for the part (a PART_part tag: it becomes
// that part's record-manager part; any other id gives a part of its own).
ZJHOST_API tag_t RM_create_part(tag_t part_id, TAG_file_s* file, logical flag);
// The part rm070 and the 16-bit routines work in (a part tag is also taken).
ZJHOST_API void RM_set_current_part(tag_t rm_part);
ZJHOST_API tag_t RM_ask_current_part();
ZJHOST_API void RM_set_load_state(logical on);
ZJHOST_API void RM_clear_load_state();
ZJHOST_API void RM_set_16bit_flag(logical on);

// Creates an entity in the current part under its old id. descriptor: type, subtype,
// display kind, e4, display words 1..3, 0, 0. The display kind and e4 are kept as
// display words 4 and 5 (see rmrdsp), the three display words as words 1..3.
ZJHOST_API void rm070(const int* descriptor, const int* old_id);
// The tag of the entity created under the old id in the current part; 0 when none.
ZJHOST_API tag_t RM_ask_new_tag_of_entity(int old_id);
// Whether entities of the entity's type have display data (a per-type table).
ZJHOST_API logical RM_is_entity_displayable(tag_t entity);
// Whether a tag names a record-manager entity (any other tag: false, no misuse).
ZJHOST_API logical RM_is_rm_entity(tag_t tag);

// The host entity method a part reader calls on every entity it creates (a recorded
// call; its work is the host's).
ZJHOST_API void RM_entity_loaded(Orv::OM::Object* entity);

// Appends `count` structured items (records sized by the code's layout).
ZJHOST_API void rm207(const tag_t* entity, const int* code, const int* count);
// 16-bit routines, addressing the entity by its old id in the current part. Numbers
// are decoded by the number type of the code's layout (rm507 int 3): 1 an int16
// widened with sign; 3 an int32 from two halfwords, high first; 4 a real from four
// halfwords taken as the eight bytes of a local double.
// Appends `count` items of the code's halfword count each: a simple code (halfword
// count giving one number) gets one record per number, a structured code one record
// per item holding its numbers.
ZJHOST_API void rm232_16(const int* old_id, const int* code, const int* count, const short* halfwords);
// Writes the numbers of item `item` from `halfwords` (the code's halfword count),
// from number `first` (1 = the first number after the leading integer and texts).
ZJHOST_API void rm416_16(const int* old_id, const int* code, const int* item, const int* first,
                         const short* halfwords);
// Writes the leading integer of item `item` (field 0) from one halfword, widened
// without sign extension.
ZJHOST_API void rm434_16(const int* old_id, const int* code, const int* field, const int* item,
                         const short* halfword);
// The V10 record code of an old code (the code itself when the table has no other).
ZJHOST_API int RM__ask_v10_rtc_of_rtc(int code);

// Old name and event-text conversions of the pre-V10 reader (recorded calls; the
// identity unless a test queues a text under the routine's name, which is cut to
// the count given).
ZJHOST_API void et9130(int* count, char* chars);
ZJHOST_API void mce_ftn_convert_9_to_10(char* chars, int* count);

// ---------------------------------------------------------------------------
// Texts and entity attributes
// ---------------------------------------------------------------------------
// A host text (UTF-8). Made by TEXT_init_string, freed by TEXT_free (null ignored).
struct TEXT_s;
using TEXT_t = TEXT_s*;
ZJHOST_API TEXT_t TEXT_init_string(const char* chars);
ZJHOST_API void TEXT_free(TEXT_t text);
ZJHOST_API const char* TEXT_ask_chars(TEXT_t text);  // "" for null
// A new text formatted like printf, where "%T" takes a TEXT_t (see UString::format).
ZJHOST_API TEXT_t TEXT_format_string(const char* format, ...);
// Appends to a text in place.
ZJHOST_API void TEXT_append(TEXT_t text, const char* more);
// Cuts a text in place to at most `max_bytes` bytes, never inside a UTF-8 character.
ZJHOST_API void TEXT_truncate(TEXT_t text, int max_bytes);
// Walking a text. Offsets and lengths are in bytes; a character is a UTF-8 lead byte
// with its continuation bytes (a byte that begins no valid sequence is one character).
// Its length in bytes (0 for null).
ZJHOST_API int TEXT_strlen(TEXT_t text);
// The host's current multibyte code set: 2 EUC-JP, 3 Shift_JIS, other values other
// sets. Recorded; the int answer queued under its name, 1 (another set) when none.
ZJHOST_API int TEXT_cs_get_codeset();
namespace zjhost::detail {
// The host's current multibyte code set (TEXT_cs_get_codeset when no answer is
// queued): 1 after a reset; a part file's "code_set" sets it.
void set_code_set(int code_set);
}  // namespace zjhost::detail
// The offset `count` characters after (count > 0) or before (count < 0) the character
// at `offset`, kept within 0 .. TEXT_strlen.
ZJHOST_API int TEXT_skip_characters(TEXT_t text, int offset, int count);
// The code point of the character at `offset`; 0 at or past the end. A byte that
// begins no valid sequence gives its own value.
ZJHOST_API int TEXT_to_rune(TEXT_t text, int offset);
// The offset of the first occurrence of `what` at or after `offset`; -1 when none.
ZJHOST_API int TEXT_find_string(TEXT_t text, int offset, const char* what);
// A new text of the bytes from `from` up to (not including) `to`, both kept within the text.
ZJHOST_API TEXT_t TEXT_extract_between(TEXT_t text, int from, int to);
// Removes every occurrence of the ASCII string `what` in place; answers how many went.
ZJHOST_API int TEXT_remove_ascii_substrings(TEXT_t text, const char* what);
// The text in the locale's character set: a new string from the storage manager
// (SM_free); null for a null text. The stand-in's locale is UTF-8: the bytes are copied.
ZJHOST_API char* TEXT_to_locale(TEXT_t text);

// Attribute types of entity attributes.
enum : int { ES_ATT_INTEGER = 0, ES_ATT_REAL = 1, ES_ATT_STRING = 4 };
// Adds (or replaces) the attribute of that title and type. value points to an int
// (type 0), a double (1) or is a const char* (4).
ZJHOST_API void ES_add_attribute(tag_t entity, TEXT_t title, int type, const void* value);
// Number of the entity's attributes of the type.
ZJHOST_API int ES_find_attribute_count(tag_t entity, int type);
// 1-based sequence number of the attribute among those of its type; 0 when none.
ZJHOST_API int ES_find_att_seq_number(tag_t entity, int type, TEXT_t title);
// The value of attribute `seq` of the type into value: an int, a double, or (type 4)
// a TEXT_t the caller frees with TEXT_free.
ZJHOST_API void ES_read_attribute_value(tag_t entity, int type, int seq, void* value);
// The title of attribute `seq` of the type (a new text; the caller frees it).
ZJHOST_API TEXT_t ES_read_attribute_title(tag_t entity, int type, int seq);
// The value of the entity's attribute of that type and title into `value` (as
// ES_read_attribute_value gives it); false, with the value zeroed, when there is none.
ZJHOST_API bool ES_read_att_by_title(tag_t entity, int type, const char* title, void* value);
// Removes the attribute of that type and title (none: nothing).
ZJHOST_API void ES_remove_attribute(tag_t entity, int type, TEXT_t title);
// Copies every entity attribute of `from` to `to` (an attribute of the same title and
// type is replaced); the flag is recorded. Journaled.
ZJHOST_API void ES_copy_all_attributes(tag_t from, tag_t to, bool flag);
// Makes `to` a user of every attribute `from` uses (recorded).
ZJHOST_API void ATTR_copy_all_users(tag_t from, tag_t to);

// ---------------------------------------------------------------------------
// Machine-representation descriptors
// ---------------------------------------------------------------------------
// Room st000 needs in its output.
constexpr int ST000_MAX = 64;
// Item descriptor of a structured code: d0 (1: items start with an int16), d1 (text
// count), then runs (positive: that many int16s; negative: that many reals) ending
// in 0. All 0 when the code has no descriptor.
ZJHOST_API void st000(const int* code, int* descriptor);

// ---------------------------------------------------------------------------
// Record areas (the link repair walks them)
// ---------------------------------------------------------------------------
// Each entity is also seen as a chain of record areas, one per code that has
// records, in the entity's code order: objects of the object manager that are a
// VIEW of the entity's records of their code (reading and writing through them reads
// and writes the records). The class of an area follows the code and the number of
// records when the chain is made: foreign-link codes (bit 15) give
// RM_one_one_way_flink_ra / RM_one_two_way_flink_ra (one record, partner 0 / not)
// or RM_one_way_flink_ra / RM_two_way_flink_ra; complex codes (bit 1)
// RM_one_complex_record_area or RM_complex_record_area; link codes (bit 0)
// RM_one_link_record_area or RM_link_record_area; others RM_record_area.
namespace Orv {
class RM_complex_record;
class ZJHOST_API RM_record_area : public OM::TaggedObject {
 public:
  ~RM_record_area() override;
  int code() const { return code_; }
  // The next area of the entity (null ends the list). Read it before deleting this one.
  RM_record_area* next() const { return next_; }
  tag_t entity() const { return entity_; }
  int count() const;  // records of the code the entity holds now

  // Stand-in bookkeeping.
  tag_t entity_ = NULL_TAG;
  int code_ = 0;
  int kind_ = 0;
  RM_record_area* next_ = nullptr;

  // A repair walk makes an area per entity and code: areas come from blocks of their
  // own, one after another, not from an allocation each.
  static void* operator new(std::size_t size);
  static void operator delete(void* place, std::size_t size) noexcept;
};
// Links: element 1 of each record as an object (null, a stub or a loaded object).
class ZJHOST_API RM_link_record_area : public RM_record_area {
 public:
  ~RM_link_record_area() override;
  // The pointer array of the links (element i is record i + 1).
  OM::Object* GetValue(int i) const;
  // Sets element i (null clears the link; its back-reference goes).
  void SetValue(int i, OM::Object* link);
};
class ZJHOST_API RM_one_link_record_area : public RM_record_area {
 public:
  ~RM_one_link_record_area() override;
  OM::Object* link() const;            // record 1's link
  void set_link(OM::Object* link);     // null clears it
};
class ZJHOST_API RM_complex_record_area : public RM_record_area {
 public:
  ~RM_complex_record_area() override;
  RM_complex_record* GetValue(int i) const;  // record i + 1's complex record (null when none)
};
class ZJHOST_API RM_one_complex_record_area : public RM_record_area {
 public:
  ~RM_one_complex_record_area() override;
  RM_complex_record* record() const;
};
// Foreign links: element 1 of each record as a tag.
class ZJHOST_API RM_one_one_way_flink_ra : public RM_record_area {
 public:
  ~RM_one_one_way_flink_ra() override;
  tag_t record() const;
};
class ZJHOST_API RM_one_two_way_flink_ra : public RM_one_one_way_flink_ra {
 public:
  ~RM_one_two_way_flink_ra() override;
};
class ZJHOST_API RM_one_way_flink_ra : public RM_record_area {
 public:
  ~RM_one_way_flink_ra() override;
  int size() const { return count(); }
  tag_t records(int i) const;  // element i (0-based)
};
class ZJHOST_API RM_two_way_flink_ra : public RM_one_way_flink_ra {
 public:
  ~RM_two_way_flink_ra() override;
};
}  // namespace Orv

// The entity object of the tag; raises (host error 630001) when the tag names no entity.
ZJHOST_API Orv::OM::Object* RM_ask_non_null_entity(tag_t entity);
// The first record area of an entity object (its optional attribute
// first_record_area); null when it has no records. Makes the chain afresh.
ZJHOST_API Orv::RM_record_area* RM_ask_first_record_area(Orv::OM::Object* entity);
// The record area of the code in the entity (null when the entity has no records of it).
ZJHOST_API Orv::RM_record_area* RM_find_record_area(Orv::OM::Object* entity, int code);
// Deletes an area: every record of its code in the entity (with back-references and
// complex records) and the area object; the chain is relinked.
ZJHOST_API void RM__delete_record_area_object(Orv::RM_record_area* area);
// The record-table entry of a complex code: int 6 (entry[5]) is the byte offset of
// the link inside its complex records (RM_complex_record::link). Null (misuse) for a
// code without bit 1. `which` must be 1.
ZJHOST_API const int* RM__lookup_entry_by_ftn_offset(int code, int which);
// Reads link record `position` of the code: raises 630017 when the link names an
// object that no longer exists or was marked dangling, 630055 when marked invalid
// (zjhost::rm::mark_link). The link goes to *link when given.
ZJHOST_API void rm506(const tag_t* entity, const int* code, const int* position, tag_t* link = nullptr);
constexpr int RM_ERROR_DANGLING_LINK = 630017;
constexpr int RM_ERROR_INVALID_LINK = 630055;
constexpr int RM_ERROR_NO_ENTITY = 630001;
// The file head of an object's root object: the record-manager part object of the
// part that owns it; null for a stub or an object of no part.
ZJHOST_API Orv::OM::Object* RM_ask_file_head_of_object(const Orv::OM::Object* object);

// Per-type rings of a record-manager part: the first entity of type (0..255), null
// when none; the next entity in the ring (after the last comes the first again).
ZJHOST_API Orv::OM::Object* RM_ask_first_entity_in_ring(const Orv::OM::Object* rm_part, int type);
ZJHOST_API Orv::OM::Object* RM_ask_next_entity_in_ring(const Orv::OM::Object* entity);

// Position (1-based) of the view among the member views of the drawing; 0 when the
// drawing does not hold it.
ZJHOST_API void es6232(const tag_t* drawing, const tag_t* view, int* position);

// ---------------------------------------------------------------------------
// Stand-in machinery: introspection and construction (tests, the text form)
// ---------------------------------------------------------------------------
namespace zjhost::rm {

// One element of a record: 16 bytes, a text held behind a pointer, so that records
// of numbers and tags stay compact.
class ZJHOST_API Element {
 public:
  Element() = default;
  Element(const Element& o) : kind_(o.kind_), v_(o.v_) {
    if (kind_ == Kind::Chars) v_.s = new std::string(*o.v_.s);
  }
  Element(Element&& o) noexcept : kind_(o.kind_), v_(o.v_) { o.kind_ = Kind::None; }
  Element& operator=(const Element& o) {
    if (this != &o) *this = Element(o);
    return *this;
  }
  Element& operator=(Element&& o) noexcept {
    if (this != &o) {
      release();
      kind_ = o.kind_;
      v_ = o.v_;
      o.kind_ = Kind::None;
    }
    return *this;
  }
  ~Element() { release(); }

  // Inline: the 16-bit reader makes one per number it reads.
  static Element Int(int v) {
    Element e;
    e.kind_ = Kind::Int;
    e.v_.i = v;
    return e;
  }
  static Element Real(double v) {
    Element e;
    e.kind_ = Kind::Real;
    e.v_.d = v;
    return e;
  }
  static Element Tag(tag_t v) {
    Element e;
    e.kind_ = Kind::Tag;
    e.v_.t = v;
    return e;
  }
  static Element Chars(std::string v);
  // A zero value of the kind (None gives an open element).
  static Element Zero(Kind kind);

  Kind kind() const { return kind_; }
  // The value; zero (or empty) when the element is of another kind.
  int as_int() const { return kind_ == Kind::Int ? v_.i : 0; }
  double as_real() const { return kind_ == Kind::Real ? v_.d : 0.0; }
  tag_t as_tag() const { return kind_ == Kind::Tag ? v_.t : NULL_TAG; }
  const std::string& as_chars() const;
  bool operator==(const Element& o) const;
  bool operator!=(const Element& o) const { return !(*this == o); }

 private:
  void release() {
    if (kind_ == Kind::Chars) delete v_.s;
    kind_ = Kind::None;
  }
  union Value {
    int i;
    double d;
    tag_t t;
    std::string* s;
  };
  Kind kind_ = Kind::None;
  Value v_{};
};

// The elements of one record, in order: up to two held in place (most records hold
// one tag or one number), more in one block of their own. The interface is that of
// the std::vector it stands for.
class ZJHOST_API ElementList {
 public:
  using value_type = Element;
  using iterator = Element*;
  using const_iterator = const Element*;
  using size_type = std::size_t;

  ElementList() = default;
  ElementList(std::initializer_list<Element> init) { assign(init.begin(), init.end()); }
  ElementList(const std::vector<Element>& v) { assign(v.begin(), v.end()); }  // NOLINT: as a vector converts
  ElementList(std::vector<Element>&& v) {                                     // NOLINT
    reserve(v.size());
    for (Element& e : v) push_back(std::move(e));
  }
  ElementList(size_type n, const Element& value = Element()) { resize(n, value); }
  ElementList(const ElementList& o) { assign(o.begin(), o.end()); }
  ElementList(ElementList&& o) noexcept { take(o); }
  ElementList& operator=(const ElementList& o) {
    if (this != &o) {
      clear();
      assign(o.begin(), o.end());
    }
    return *this;
  }
  ElementList& operator=(ElementList&& o) noexcept {
    if (this != &o) {
      free_all();
      take(o);
    }
    return *this;
  }
  ElementList& operator=(std::initializer_list<Element> init) {
    clear();
    assign(init.begin(), init.end());
    return *this;
  }
  ~ElementList() { free_all(); }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_type capacity() const { return cap_; }
  Element* data() { return cap_ > kInline ? heap_ : reinterpret_cast<Element*>(place_); }
  const Element* data() const { return cap_ > kInline ? heap_ : reinterpret_cast<const Element*>(place_); }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  Element& operator[](size_type i) { return data()[i]; }
  const Element& operator[](size_type i) const { return data()[i]; }
  Element& at(size_type i);
  const Element& at(size_type i) const;
  Element& front() { return data()[0]; }
  const Element& front() const { return data()[0]; }
  Element& back() { return data()[size_ - 1]; }
  const Element& back() const { return data()[size_ - 1]; }

  void reserve(size_type n) {
    if (n > cap_) regrow(n);
  }
  void push_back(const Element& e) { emplace_back(e); }
  void push_back(Element&& e) { emplace_back(std::move(e)); }
  template <class... A>
  Element& emplace_back(A&&... args) {
    if (size_ == cap_) regrow(cap_ * 2);
    Element* p = new (data() + size_) Element(std::forward<A>(args)...);
    ++size_;
    return *p;
  }
  void pop_back() { data()[--size_].~Element(); }
  void resize(size_type n, const Element& value = Element()) {
    while (size_ > n) pop_back();
    reserve(n);
    while (size_ < n) emplace_back(value);
  }
  void clear() {
    while (size_ > 0) pop_back();
  }
  iterator erase(const_iterator first, const_iterator last);
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator insert(const_iterator pos, Element value);

  bool operator==(const ElementList& o) const;
  bool operator!=(const ElementList& o) const { return !(*this == o); }
  operator std::vector<Element>() const { return std::vector<Element>(begin(), end()); }  // NOLINT

 private:
  static constexpr size_type kInline = 2;
  template <class It>
  void assign(It first, It last) {
    reserve(static_cast<size_type>(last - first));
    for (; first != last; ++first) emplace_back(*first);
  }
  void regrow(size_type n);  // moves the elements to room for n (n > kInline)
  void take(ElementList& o) noexcept;
  void free_all();

  union {
    alignas(Element) unsigned char place_[kInline * sizeof(Element)];
    Element* heap_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t cap_ = kInline;
};

// One record: its elements (elements[0] is element 1) and the partner code under
// which the tags it holds keep their back-references (0 none).
struct ZJHOST_API Record {
  ElementList elements;
  int partner = 0;
  // The record's complex record (RM_ask_complex_record), 0 when none. Owned by the
  // record: destroyed with it.
  tag_t complex = NULL_TAG;

  // Stand-in bookkeeping, not copied into a new record by add_record: ends_ heads
  // the list of the record's link ends (elements that are one side of a link pair;
  // 0 none); dead_ marks a record removed but not yet compacted away (readers never
  // see one).
  std::uint32_t ends_ = 0;
  bool dead_ = false;
};

// The records of one code of an entity, in order.
struct ZJHOST_API CodeRecords {
  int code = 0;
  std::vector<Record> records;
  std::size_t dead_ = 0;  // records marked dead_ (stand-in bookkeeping)
  std::size_t ones_ = 0;  // the first ones_ records are known to hold at most one element
};

struct EntityExtra;  // the stand-in's further data of an entity

// A fresh value of the stamp that an entity takes whenever its records may change.
ZJHOST_API std::uint64_t next_record_stamp();
// Moves on whenever an entity of the type is created, deleted or moved to another part,
// or its records or member views may change: whatever a family derives from all the
// entities of a type stays good while this holds.
ZJHOST_API std::uint64_t type_stamp(int type);
// Moves on whenever entities leave a part other than by deletion (a part imported
// into another, a record-manager part destroyed).
ZJHOST_API std::uint64_t moves_stamp();

// An entity of the record manager. Read it through the const accessors; the
// trailing-underscore members are the stand-in's bookkeeping.
class ZJHOST_API Entity {
 public:
  tag_t tag() const { return tag_; }
  tag_t rm_part() const { return rm_part_; }
  int type() const { return type_; }
  int subtype() const { return subtype_; }
  int state() const { return state_; }  // 3 alive, 2 condemned (without the sleep bit)
  bool sleeping() const { return sleeping_; }
  // Codes in first-write order, each with its records.
  const std::vector<CodeRecords>& codes() const;
  const CodeRecords* find(int code) const;
  // Display words 1..27 (display()[0] is word 1).
  std::array<int, RM_DISPLAY_WORDS> display() const;

  tag_t tag_ = NULL_TAG;
  tag_t rm_part_ = NULL_TAG;
  int type_ = 0;
  int subtype_ = 0;
  int state_ = RM_STATE_ALIVE;
  bool sleeping_ = false;
  bool dont_mark_ = false;
  unsigned long long seq_ = 0;
  std::size_t slot_ = 0;
  std::vector<CodeRecords> codes_;
  std::size_t dead_ = 0;  // dead records in codes_, removed before anyone reads them
  // Taken afresh (unique over all entities) whenever the records or the member views
  // may change: whatever a family derives from the records stays good while it holds.
  std::uint64_t stamp_ = next_record_stamp();
  std::unique_ptr<std::array<int, RM_DISPLAY_WORDS>> display_;
  std::shared_ptr<EntityExtra> extra_;  // old id, attributes, relationships
  // The record-area objects made for the entity, (code, tag) by code: a view of the
  // records asked for by a repair walk over every entity, so kept beside them.
  std::vector<std::pair<int, tag_t>> areas_;
};

// Record-manager parts. A part family creates one per part (see part.h).
ZJHOST_API tag_t create_rm_part(tag_t owner_part);
ZJHOST_API bool is_rm_part(tag_t tag);
ZJHOST_API tag_t owner_of_rm_part(tag_t rm_part);
// Every record-manager part, in creation order.
ZJHOST_API std::vector<tag_t> rm_parts();

// Creates an entity (an object of class "Orv::RM_entity", or of the class a family
// set for its type) in a record-manager part.
ZJHOST_API tag_t create_entity(tag_t rm_part, int type, int subtype, int state = RM_STATE_ALIVE);
// The class of the entities of a type that create_entity makes (a family's own).
ZJHOST_API void set_type_class(int type, Orv::OM::ClassId cls);
// Makes an object another family created an entity. That family calls forget_entity
// when it destroys the object.
ZJHOST_API void attach_entity(tag_t object, tag_t rm_part, int type, int subtype);
// Drops the entity data of an object being destroyed (back-references go with it).
ZJHOST_API void forget_entity(tag_t entity);
// Deletes an entity now: its links' back-references, its index entry and its object.
ZJHOST_API void delete_entity(tag_t entity);
ZJHOST_API void set_state(tag_t entity, int state);

// The entity of a tag, null when the tag is no entity.
ZJHOST_API const Entity* find_entity(tag_t tag);
// Entities of a record-manager part: by type (1..255), then in creation order.
ZJHOST_API std::vector<tag_t> entities_of_part(tag_t rm_part);
// Entities of one type in creation order.
ZJHOST_API std::vector<tag_t> entities_of_type(tag_t rm_part, int type);

// 16-bit load state of the record manager (RM_set_load_state, RM_set_16bit_flag) and
// the current part (RM_set_current_part).
ZJHOST_API bool load_state();
ZJHOST_API bool bit16_flag();
ZJHOST_API tag_t current_part();
// The old (V9) id an entity was created under by rm070; 0 when none.
ZJHOST_API int old_id_of(tag_t entity);

// Relationships: sets the kind pair the relationship of `code` of the entity reports
// (by default k1 = 2 and k2 = the code's link kind (code >> 29) & 3); makes rm517 report `extra` relationships more than the entity has.
ZJHOST_API void set_relationship_kind(tag_t entity, int code, int kind1, int kind2);
ZJHOST_API void set_relationship_overcount(tag_t entity, int extra);
// Relationship cycles started and not yet ended or aborted.
ZJHOST_API int open_relationship_cycles();

// Marks link record `position` of the code as rm506 should see it: 0 clears the
// mark, RM_ERROR_DANGLING_LINK or RM_ERROR_INVALID_LINK (or any host code) makes
// rm506 raise that code.
ZJHOST_API void mark_link(tag_t entity, int code, int position, int error_code);

// Registers the st000 descriptor of a code (d0, d1, runs, 0); an empty one removes it.
ZJHOST_API void set_item_descriptor(int code, std::vector<int> descriptor);
// Registers the V10 code of an old code for RM__ask_v10_rtc_of_rtc.
ZJHOST_API void set_v10_code(int old_code, int v10_code);
// Whether entities of a type are displayable (types 1..255; the default table holds
// the geometry and drafting types, see rm_load16.cpp).
ZJHOST_API void set_displayable_type(int type, bool on);

// The member views of a drawing entity, in order (es6232 reads them).
ZJHOST_API void set_drawing_views(tag_t drawing, std::vector<tag_t> views);
ZJHOST_API std::vector<tag_t> drawing_views(tag_t drawing);

// Makes RM_ask_complex_record create the complex records of `code` with `make`
// (a family's typed complex record); other codes get a plain RM_complex_record.
using ComplexFactory = std::unique_ptr<Orv::RM_complex_record> (*)();
ZJHOST_API void register_complex_factory(int code, Orv::OM::ClassId cls, ComplexFactory make);
// Makes RM_ask_complex_record refresh the object view of a code's complex records
// from the items of their record each time it hands one out.
using ComplexView = void (*)(Orv::RM_complex_record* object, const Record& record);
ZJHOST_API void register_complex_view(int code, ComplexView fill);
}  // namespace zjhost::rm

// Section-line geometry records as complex records: code 7230178 of class "PBSXL",
// 7298402 and 9661314 of class "PBSXL3". Their array attributes sxlflt (reals) and
// sxlint (ints) are the record's values: the object view holds the reals first, the
// item view (rm422 / rm423) numbers the ints first (7230178: ints 1-6, reals 7-32;
// 7298402: ints 1-7, reals 8-33; 9661314: ints 1-7, reals 8-42). Writing an array
// writes the items; handing the object out reads them.
struct ZJHOST_API PBSXL {
  static Orv::OM::AttributeId sxlfltAttId;
  static Orv::OM::AttributeId sxlintAttId;
};
struct ZJHOST_API PBSXL3 {
  static Orv::OM::AttributeId sxlfltAttId;
  static Orv::OM::AttributeId sxlintAttId;
};
// Parts-list records as complex records (attributes optional, zero while absent):
// the mode record 1055654 (class "RPMODS": title text, the 64-bit value as a real,
// six ints), a column record 1776510 ("RPFLDS": header lines 1 and 2, attribute
// title and format texts, three ints), an old member record 135011207 ("RPMEM") and
// a new one 135095271 ("RPMEMB": int and real quantity, the further int, quantity
// text, pointer).
struct ZJHOST_API RPMODS {
  static Orv::OM::AttributeId stitleAttId;  // text
  static Orv::OM::AttributeId valueAttId;   // real
  static Orv::OM::AttributeId intsAttId;    // six ints
};
struct ZJHOST_API RPFLDS {
  static Orv::OM::AttributeId lin1AttId, lin2AttId, atitleAttId, frmtAttId;  // texts
  static Orv::OM::AttributeId intsAttId;                                     // three ints
};
struct ZJHOST_API RPMEM {
  static Orv::OM::AttributeId iqtyAttId;   // int
  static Orv::OM::AttributeId rqtyAttId;   // real
  static Orv::OM::AttributeId rplnkAttId;  // pointer
  static Orv::OM::AttributeId sqtyAttId;   // text
};
struct ZJHOST_API RPMEMB {
  static Orv::OM::AttributeId iqtyAttId;   // int
  static Orv::OM::AttributeId rqtyAttId;   // real
  static Orv::OM::AttributeId ivalAttId;   // int, the further int
  static Orv::OM::AttributeId sqtyAttId;   // text
  static Orv::OM::AttributeId rplnkAttId;  // pointer
};

namespace zjhost::rm {

// The complex record of a record as an object, or null (no misuse).
ZJHOST_API Orv::RM_complex_record* complex_record(tag_t entity, int code, int record);
// Whether a tag names a record-area object (areas are views, not part data).
ZJHOST_API bool is_record_area(tag_t tag);

// Entity attributes (ES_add_attribute ...): title, type and value, in the order added.
struct ZJHOST_API EsAttribute {
  std::string title;
  int type = 0;
  int int_value = 0;
  double real_value = 0.0;
  std::string text;
};
ZJHOST_API std::vector<EsAttribute> attributes_of(tag_t entity);
// Appends an attribute even when one of its title and type is there (as a part read
// from a file may hold them side by side).
ZJHOST_API void append_attribute(tag_t entity, const EsAttribute& attribute);
// A family that keeps state of its own by tag registers a hook that hands it from a
// replaced object to its successor; OM_replace_object runs the hooks, in the order
// registered, before it re-points the links. One hook per owner.
ZJHOST_API void register_replace_hook(const char* owner, void (*hook)(tag_t from, tag_t to));
// Host texts made and not yet freed.
ZJHOST_API int live_texts();

// Appends a record. With back_references, each non-null tag of a record that has
// a partner code gets its back-reference record (as rm241 does); without, the
// record is stored as given (a reader that restores both sides uses this). A
// complex record given in the record passes to it. Returns the record's number.
ZJHOST_API int add_record(tag_t entity, int code, Record record, bool back_references = true);
// The records of one code (empty when none).
ZJHOST_API std::vector<Record> records(tag_t entity, int code);

}  // namespace zjhost::rm

// ---------------------------------------------------------------------------
// Objects that become record-manager entities
// ---------------------------------------------------------------------------
// (RM_init_entity, simulation.h, makes an object an entity of the type and subtype its
// class registered.)
// Makes an object an entity of the work part, of its class's type and this subtype. An
// object that is an entity already keeps its type and records and takes the subtype.
ZJHOST_API void RM_init_entity_with_subtype(Orv::OM::Object* object, tag_t part, int subtype);
// Display data of an entity: five values (width, font, ..., colour fourth, ...) and
// six flag bytes. They are the entity's display words 1..5 and 6..11 (a byte each).
struct RM_display_data_t {
  int values[5];
  unsigned char flags[6];
};
// Reads an entity's display data into `data`; an entity without display words leaves
// what the caller preset (the usual defaults are 1, 1, 2, 2, 1 and six zero bytes).
// `of_prototype` is accepted for the callers' sake; an entity answers its own data.
ZJHOST_API void RM_ask_display_data(tag_t entity, logical of_prototype, RM_display_data_t* data);
// Writes an entity's display data (display words 1..11; the others keep their value).
ZJHOST_API void RM_set_display_data(tag_t entity, const RM_display_data_t* data);
// The object of an entity (null for the null tag or a tag that is no entity).
ZJHOST_API Orv::OM::Object* RM_ask_entity_of_tag(tag_t entity);

namespace zjhost::rm {
// Registers the record type and subtype that objects of a class take as entities.
ZJHOST_API void set_class_entity_type(Orv::OM::ClassId cls, int type, int subtype);
// The record type and subtype registered for exactly this class; {0, 0} when none.
ZJHOST_API std::pair<int, int> class_entity_type(Orv::OM::ClassId cls);
}  // namespace zjhost::rm

// ---------------------------------------------------------------------------
// Part merge: importing one record-manager part into another, entity kinds
// ---------------------------------------------------------------------------
// Moves every entity of `source_rm` into `target_rm` (type by type, in order) and
// fills first_new[type] (256 entries, index = record type) with the first entity
// moved of each type, 0 where none.
ZJHOST_API void RM_import_part(tag_t target_rm, tag_t source_rm, tag_t* first_new);
// True when the tag names a record-manager entity.
ZJHOST_API logical RM_is_entity(tag_t tag);
// True when the tag names a record-manager object (an entity of a loaded part).
ZJHOST_API logical RM_is_object(tag_t tag);
ZJHOST_API void RM_condemn_entity(tag_t entity);
ZJHOST_API void RM_condemn_entity_quick(tag_t entity);
// The entity of the type (and subtype) after `previous` (0 starts) in a part (or
// its record-manager part); 0 at the end.
ZJHOST_API tag_t ES_cycle_entities_by_type(tag_t part, int type, tag_t previous);
ZJHOST_API tag_t ES_cycle_entities_by_subtype(tag_t part, int type, int subtype, tag_t previous);
// Status of an entity: 3 alive, 2 condemned, 0 when the tag names no entity.
ZJHOST_API int es0022(const tag_t* entity);
// The entity's state (3 alive, 2 condemned) in *state.
ZJHOST_API void rm510(const tag_t* entity, int* state);
// Use count of an entity (a matrix): answer "rm504", default 1.
ZJHOST_API void rm504(const tag_t* entity, int* count);
// Deletes record `record` (1-based) of the code.
ZJHOST_API void rm3102(const tag_t* entity, const int* code, const int* record);
// Entity kinds by record type (the stand-in's tables, see host/src/rm/README.md, "Part merge").
ZJHOST_API logical RM_is_entity_importable(tag_t entity);
ZJHOST_API logical RM_is_entity_transformable(tag_t entity);
ZJHOST_API logical RM_is_entity_groupable(tag_t entity);
ZJHOST_API logical RM_can_entity_be_view_dependent(tag_t entity);
ZJHOST_API void RM_set_out_of_date_state(tag_t entity, logical out_of_date);

namespace zjhost::rm {
// Overrides the kind tables for one record type (tests).
ZJHOST_API void set_importable_type(int type, bool on);
ZJHOST_API void set_transformable_type(int type, bool on);
}  // namespace zjhost::rm

// Marks the part of the entity modified (as a change of its records does).
ZJHOST_API void RM_set_modified(tag_t entity);
// The out-of-date mark of an entity (1 out of date, 0 not).
ZJHOST_API int RM_ask_out_of_date_state(tag_t entity);

// ---------------------------------------------------------------------------
// Entity services of the old geometry routines
// ---------------------------------------------------------------------------
// The next entity of the work part after *previous (0 starts), by record type and
// then in creation order, in *next (0 at the end).
ZJHOST_API void rm600(const tag_t* previous, tag_t* next);
// The subtype of an entity (0 when the tag names none).
ZJHOST_API int es0002(const tag_t* entity);
// Creates the system data entity of type 53, subtype 32, in the work part.
ZJHOST_API void es5353();
// The matrix entity of a face or arc: the link of its record 1 of code 73665 (0 when
// none).
ZJHOST_API tag_t es7111(const tag_t* entity);
// A copy of a matrix entity in its part, the same surface: its type and subtype, its
// records (the links it holds name the same entities, which gain the copy as a user),
// display, old geometry and the values the families keep beside it; its users
// (536944577) and the links others hold to it stay with the original.
ZJHOST_API void k710c(const tag_t* matrix, tag_t* copy);
// 2-D point lists (code 202643200, five reals per entry: t, u, v, su, sv): the number
// of entries, and entry i (1-based; zeros past the end).
ZJHOST_API void es0730(const tag_t* list, int* count);
ZJHOST_API void es0710(const tag_t* list, const int* i, double entry[5]);
// Old geometry entities (arcs, faces, boundary curves) as the stand-in keeps them
// (zjhost::geo::set_old_entity): the matrix values of a matrix entity (es7141), the
// parameter box (es7153: u range, v range), the arc data (centre, radius: they become
// the arc's evaluator data, eu42 of the evaluators),
// defining entity i (es1640, 1-based; 0 past the end), the two type-specific limits
// (es1811, es1812), the periodicity words and periods (es7114: u flag, u period,
// v flag, v period) and the next curve or edge of its loop (es7216).
ZJHOST_API void es7141(const tag_t* matrix, double values[9]);
ZJHOST_API void es7153(const tag_t* entity, double box[4]);
ZJHOST_API void es1640(const tag_t* entity, const int* i, tag_t* defining);
ZJHOST_API void es1811(const tag_t* entity, double* value);
ZJHOST_API void es1812(const tag_t* entity, double* value);
ZJHOST_API void es7114(const tag_t* face, int* u_flag, double* u_period, int* v_flag, double* v_period);
// Writes an entity's periodicity (u flag, u period, v flag, v period) and gives it the
// periodicity record 663458 when it has none; es7114 on an old face reads its
// surface's once es7104 wrote the surface's and not the face's. es4311: a B-surface's
// own flags (those of zjhost::geo::OldEntity). es0017: the host's entity check (J/R:
// the int answer under "es0017", else 1).
ZJHOST_API void es7104(const tag_t* entity, const int* u_flag, const double* u_period, const int* v_flag,
                       const double* v_period);
ZJHOST_API void es4311(const tag_t* surface, int* u_flag, int* v_flag);
ZJHOST_API int es0017(const tag_t* entity);
ZJHOST_API void es7216(const tag_t* entity, tag_t* next);
namespace zjhost::geo {
struct ZJHOST_API OldEntity {
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  double arc[4] = {0.0, 0.0, 0.0, 0.0};
  std::vector<tag_t> defining;
  double limits[2] = {0.0, 0.0};
  int periodic[2] = {0, 0};
  double periods[2] = {0.0, 0.0};
  tag_t next = NULL_TAG;
  // Old faces: untrimmed (its boundary is its box), its loops (kind 1 outer, 2 inner;
  // the first edge of each); old edges: the 3D curve and the second (2-D) curve.
  int untrimmed = 1;
  std::vector<std::pair<int, tag_t>> loops;
  tag_t curve = NULL_TAG;
  tag_t second_curve = NULL_TAG;
  // The stored parameter box of an old face (es1650; es7153 is its extent), a curve's
  // parameter range (es0330) and an extrusion's vector (es2011).
  double stored_box[4] = {0.0, 1.0, 0.0, 1.0};
  double range[2] = {0.0, 1.0};
  double vector[3] = {0.0, 0.0, 0.0};
  // An old face's offset distance (es6511) and sense (es1618, 1 or -1); a mesh
  // surface's u-curves and v-curves (es2430/es2411, es2431/es2412).
  double offset = 0.0;
  int sense = 1;
  std::vector<tag_t> u_curves;
  std::vector<tag_t> v_curves;
};
ZJHOST_API void set_old_entity(tag_t entity, const OldEntity& data);
}  // namespace zjhost::geo
// Old faces and edges: es7149 non-zero when the face is untrimmed, es7151 marks it
// untrimmed (1) or trimmed (0); es7130 the number of loops of a kind (1 outer, 2 inner,
// 3 every loop), es7112 the first edge of the i-th loop (1-based) of a kind (0 past
// the end); es7215 the 3D curve of an edge, es7212 its second curve (0 when none).
ZJHOST_API int es7149(const tag_t* face);
ZJHOST_API void es7151(const tag_t* face, const int* untrimmed);
ZJHOST_API int es7130(const tag_t* face, const int* kind);
ZJHOST_API tag_t es7112(const tag_t* face, const int* kind, const int* i);
ZJHOST_API tag_t es7215(const tag_t* edge);
ZJHOST_API tag_t es7212(const tag_t* edge);
// The first edge of the i-th loop (1-based) of a face over all its loops (as es7112
// with kind 3); es7115 1 when an old face of a surface of revolution spans its full
// turn (the stand-in: when its extent's v range reaches 2 pi).
ZJHOST_API tag_t es7138(const tag_t* face, const int* i);
ZJHOST_API int es7115(const tag_t* face);
// Moves every record of one code from an entity to another (links go with them).
ZJHOST_API void RM_move_records(tag_t from, tag_t to, int code);
// Moves every record of one entity to another (in code order, each code's records in
// order); link records keep their pairs, back-references stay with their links.
ZJHOST_API void RM_move_all_records(tag_t from, tag_t to);
// Makes references to the old object reach the new one: every link record element
// naming the old entity is re-pointed at the new one (record manager links keep
// their pairs). The old object stays until deleted.
ZJHOST_API void OM_replace_object(Orv::OM::Object* old_object, Orv::OM::Object* new_object);
// The record type of an entity (es0001); an old face's stored box (es1650); sets an
// old face's extent (es7154); a curve's parameter range (es0330); an extrusion's
// vector (es2011).
ZJHOST_API int es0001(const tag_t* entity);
ZJHOST_API void es1650(const tag_t* face, double box[4]);
ZJHOST_API void es7154(const tag_t* face, const double box[4]);
ZJHOST_API void es0330(const tag_t* curve, double range[2]);
ZJHOST_API void es2011(const tag_t* surface, double vector[3]);
ZJHOST_API void es6511(const tag_t* face, double* distance);
ZJHOST_API int es1618(const tag_t* face);
// The number of defining entities of an entity (es1640 reads them).
ZJHOST_API int es1630(const tag_t* entity);
// A mesh surface's numbers of u-curves and v-curves, and its i-th (1-based) of each.
ZJHOST_API int es2430(const tag_t* surface);
ZJHOST_API int es2431(const tag_t* surface);
ZJHOST_API tag_t es2411(const tag_t* surface, const int* i);
ZJHOST_API tag_t es2412(const tag_t* surface, const int* i);
// Points the V9-to-V10 tag map's entry of an old entity id at a new entity (S;
// zjhost::rm::v9_tag_map_target reads it back).
ZJHOST_API void RM_modify_v9_to_v10_tag_map(int v9_id, tag_t entity);
namespace zjhost::rm {
ZJHOST_API tag_t v9_tag_map_target(int v9_id);
}  // namespace zjhost::rm
// Whether a text is null or empty.
ZJHOST_API logical TEXT_is_null_text(TEXT_t text);
// Whether an entity is alive (its state has both low bits set).
ZJHOST_API logical RM_ask_alive_state(tag_t entity);
// The layer (display word 1) and the second display word of an entity: ask and set.
ZJHOST_API void es0003(const tag_t* entity, int* layer);
ZJHOST_API void es0033(const tag_t* entity, const int* layer);
ZJHOST_API void es0004(const tag_t* entity, int* word);
ZJHOST_API void es0034(const tag_t* entity, const int* word);

// The record type of an entity (0 for a tag that is no entity), and whether it is a
// face of a solid (an entity of type 70, subtype 2).
ZJHOST_API int ES_ask_entity_type(tag_t entity);
ZJHOST_API bool ES_solid_is_a_face(tag_t entity);
// ---------------------------------------------------------------------------
// Foreign-surface data of old surfaces and faces
// ---------------------------------------------------------------------------
// Strings of an entity by kind (-101 the foreign key, -102 the foreign data): es7180
// writes one (replacing), es7181 reads it into `text` (at most `capacity` bytes, not
// terminated; *length the bytes copied, *found 0 and length 0 when there is none).
ZJHOST_API void es7180(const tag_t* entity, const int* kind, const char* text);
ZJHOST_API void es7181(const tag_t* entity, const int* kind, const int* capacity, char* text, int* length,
                       int* found);
// The evaluator reference of an entity by kind (-2): set, and read (*found 0 when none).
ZJHOST_API void es7182(const tag_t* entity, const int* kind, const int* number);
ZJHOST_API void es7183(const tag_t* entity, const int* kind, int* number, int* found);
// Re-evaluates an old face after its surface changed (recorded).
ZJHOST_API void k7100(const tag_t* face);

// ---------------------------------------------------------------------------
// Edges of old faces: the sense of an edge along its loop
// ---------------------------------------------------------------------------
// 1 or -1 (zjhost::geo::OldEntity::sense of the edge).
ZJHOST_API int es7213(const tag_t* edge);

// ---------------------------------------------------------------------------
// Old surface records of the ruled and analytic surface converters
// ---------------------------------------------------------------------------
// A ruled surface's orientation code (es1617, 1..4) and its value (es1613, a radius);
// an arc's data transformed to absolute space (start and end parameters, centre,
// radius; zeros for a curve that is no conic of zjhost::evc::set_conic).
ZJHOST_API void es1617(const tag_t* surface, int* code);
ZJHOST_API void es1613(const tag_t* surface, double* value);
ZJHOST_API void ES_ask_data_of_arc_transformed(tag_t arc, double data[6]);
namespace zjhost::geo {
// The data of an old analytic surface (or of an edge: its sense) as the converters
// read it.
struct ZJHOST_API AnalyticSurface {
  int orientation = 1;                   // es1617
  double value = 0.0;                    // es1613
  double axis[3] = {0.0, 0.0, 1.0};      // es1711 (cone), es1911 (revolution)
  double point[3] = {0.0, 0.0, 0.0};     // es1712, es1912, es2217 (a plane's origin)
  double angle = 0.0;                    // es1713 (a cone's half angle)
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // es0016 (rows X, Y, normal)
};
ZJHOST_API void set_analytic_surface(tag_t surface, const AnalyticSurface& data);
}  // namespace zjhost::geo
// A cone's axis direction, axis point and half angle; a revolution's axis direction
// and point; a plane's origin and orientation matrix (an edge's sense is es7213); the
// fraction box held in record `record` of code 202388928 (zeros when none); an arc's
// centre in its own coordinates (the third value its plane's offset) and radius.
ZJHOST_API void es1711(const tag_t* surface, double axis[3]);
ZJHOST_API void es1712(const tag_t* surface, double point[3]);
ZJHOST_API void es1713(const tag_t* surface, double* half_angle);
ZJHOST_API void es1911(const tag_t* surface, double axis[3]);
ZJHOST_API void es1912(const tag_t* surface, double point[3]);
ZJHOST_API void es2217(const tag_t* surface, double origin[3]);
ZJHOST_API void es0016(const tag_t* entity, double matrix[9]);
ZJHOST_API void es0915(const tag_t* face, const int* record, double box[4]);
ZJHOST_API void es0510(const tag_t* arc, double data[4]);

// ---------------------------------------------------------------------------
// Net curves of mesh surfaces and foreign-surface entities (fitted spline surfaces)
// ---------------------------------------------------------------------------
// A spline curve re-made: a new entity of the curve's type and subtype in the work part.
ZJHOST_API void k09003(const tag_t* curve, tag_t* new_curve);
// Ties a curve to a face (recorded).
ZJHOST_API void es0044(const tag_t* face, const tag_t* curve);
// A new group (an entity of type 15 in the work part) and a member added to it.
ZJHOST_API void es1500(tag_t* group);
ZJHOST_API void es1502(const tag_t* group, const tag_t* member);
// The closing pass over foreign surfaces: es6732's value (J/R: the int answer under
// "es6732", else 0) and es6734 (recorded).
ZJHOST_API int es6732(const tag_t* entity);
ZJHOST_API void es6734(const tag_t* entity, const int* value);
namespace zjhost::rm {
ZJHOST_API std::vector<tag_t> group_members(tag_t group);
}  // namespace zjhost::rm
