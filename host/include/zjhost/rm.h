// Record manager of the host: the entities of a part and their records.
//
// Entities
//   An entity is a host object (tag) of a record-manager part with a record type
//   (1..255), a subtype and a state: 3 alive, 2 condemned. Sleeping is kept apart
//   and RM_ask_entity_state adds the bit of value 16 (RM_STATE_SLEEPING) for a
//   sleeping entity. Entities of one type are kept in creation order in a per-type
//   index of their part, so cycling one type costs what that type holds.
//
// Records
//   An entity holds, per record code (in the order the codes were first written),
//   a list of records numbered from 1. Deleting a record moves the later ones down.
//   A record is one 1-based element space: each position holds one int, real, tag
//   or text. The kind of a position is fixed by the code's layout where the code
//   has one (see rm_codes.h), else by the first write of that position. Ints and
//   reals are "counted separately" only in that separate routines read and write
//   them. Simple codes (one value per record) are addressed by record with
//   rm402..rm414: `first` and `count` count records, and element 1 of each is used.
//
// Links
//   A link record holds tags. When written with a partner code, each target entity
//   gets a back-reference record under the partner code (holding the source tag,
//   its own partner being the link code). Partner codes are always the caller's;
//   they are never derived from the code. Deleting or re-pointing a link record
//   removes the back-reference it made. A link with partner code 0 is one-way.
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
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm_codes.h"
#include "zjhost/types.h"

// Entity states as RM_ask_entity_state gives them.
enum : int { RM_STATE_CONDEMNED = 2, RM_STATE_ALIVE = 3, RM_STATE_SLEEPING = 16 };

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

// ---------------------------------------------------------------------------
// Simple codes: element 1 of records first .. first+count-1
// ---------------------------------------------------------------------------
ZJHOST_API void rm402(const tag_t* entity, const int* code, const int* first, const int* count, int* values);
ZJHOST_API void rm403(const tag_t* entity, const int* code, const int* first, const int* count, double* values);
ZJHOST_API void rm404(const tag_t* entity, const int* code, const int* first, const int* count, tag_t* values);
// Overwrite them (tags without back-references: use rm417/rm434 to re-point links).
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
// The first `count` tags of the record (elements 1..count).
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
// The text at element `item` of the record, as rm405.
ZJHOST_API void rm425(const tag_t* entity, const int* code, const int* record, const int* item,
                      const int* capacity, char* chars, int* length);
// Write a text at element `item` of the record; its other elements stay.
ZJHOST_API void rm435(const tag_t* entity, const int* code, const int* record, const int* item,
                      const int* length, const char* chars);

// ---------------------------------------------------------------------------
// Appending records
// ---------------------------------------------------------------------------
// Append `count` records of one int / real each.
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

ZJHOST_API int RM_ask_entity_type(tag_t entity);
ZJHOST_API int RM_ask_entity_subtype(tag_t entity);
ZJHOST_API void RM_ask_entity_type_and_subtype(tag_t entity, int* type, int* subtype);
// 3 alive or 2 condemned, plus RM_STATE_SLEEPING (16) when sleeping.
ZJHOST_API int RM_ask_entity_state(tag_t entity);
// Changes the entity's object class; a subtype of 0 or more replaces the subtype
// (-1 keeps it); class 0 changes nothing. The callback, when given, is called after.
ZJHOST_API void RM_change_entity_class(tag_t entity, Orv::OM::ClassId cls, int subtype,
                                       RM_change_class_cb_t callback);
// Condemned (2) back to alive (3).
ZJHOST_API void RM_uncondemn_entity(tag_t entity);
ZJHOST_API logical RM_ask_sleep_state(tag_t entity);
ZJHOST_API void RM_set_sleep_state(tag_t entity, logical sleeping);
// The next change to the entity's records does not mark its part as modified.
ZJHOST_API void RM_set_dont_mark_as_modified(tag_t entity);

// ---------------------------------------------------------------------------
// Cycles
// ---------------------------------------------------------------------------
// Next entity of the type in the work part after *tag (0 starts); 0 at the end.
// *tag is updated and also returned.
ZJHOST_API tag_t es0064(const int* type, tag_t* tag);
ZJHOST_API tag_t es0079(const int* type, tag_t* tag);
// First entity of the type in the work part with its state (tag 0 when none).
ZJHOST_API void rm610(const int* type, tag_t* tag, int* state);
// Next entity of the same type after *tag with its state (tag 0 at the end).
ZJHOST_API void rm611(tag_t* tag, int* state);
// Starts a cycle over the type in a record-manager part (a part tag is also taken):
// the first entity in *tag; false (and tag 0) when there is none.
ZJHOST_API logical RM_cycle_entities_by_type(tag_t rm_part, int type, tag_t* tag, RM_type_cursor_t* cursor);
// The next entity in *tag; false (and tag 0) at the end.
ZJHOST_API logical RM_next_entity_of_type(RM_type_cursor_t* cursor, tag_t* tag);
// The same pair by return value: first / next entity of the type of a part (or
// record-manager part), 0 at the end.
ZJHOST_API tag_t RM_start_type_cycle_in_part(tag_t part, int type, RM_type_cursor_t* cursor);
ZJHOST_API tag_t RM_next_entity_by_type(RM_type_cursor_t* cursor);
// Every entity of the type in cycle order: an array from SM_alloc (null when the
// count is 0) that the caller frees with SM_free.
ZJHOST_API void RM_ask_all_entities_by_type(tag_t rm_part, int type, int* count, tag_t** entities);

// ---------------------------------------------------------------------------
// Stand-in machinery: introspection and construction (tests, the text form)
// ---------------------------------------------------------------------------
namespace zjhost::rm {

// One element of a record.
class ZJHOST_API Element {
 public:
  Element() = default;
  static Element Int(int v);
  static Element Real(double v);
  static Element Tag(tag_t v);
  static Element Chars(std::string v);
  // A zero value of the kind (None gives an open element).
  static Element Zero(Kind kind);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  // The value; zero (or empty) when the element is of another kind.
  int as_int() const;
  double as_real() const;
  tag_t as_tag() const;
  const std::string& as_chars() const;
  bool operator==(const Element& o) const { return v_ == o.v_; }
  bool operator!=(const Element& o) const { return !(v_ == o.v_); }

 private:
  std::variant<std::monostate, int, double, tag_t, std::string> v_;
};

// One record: its elements (elements[0] is element 1) and the partner code under
// which the tags it holds keep their back-references (0 none).
struct ZJHOST_API Record {
  std::vector<Element> elements;
  int partner = 0;
};

// The records of one code of an entity, in order.
struct ZJHOST_API CodeRecords {
  int code = 0;
  std::vector<Record> records;
};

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
  const std::vector<CodeRecords>& codes() const { return codes_; }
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
  std::unique_ptr<std::array<int, RM_DISPLAY_WORDS>> display_;
};

// Record-manager parts. A part family creates one per part (see part.h).
ZJHOST_API tag_t create_rm_part(tag_t owner_part);
ZJHOST_API bool is_rm_part(tag_t tag);
ZJHOST_API tag_t owner_of_rm_part(tag_t rm_part);
// Every record-manager part, in creation order.
ZJHOST_API std::vector<tag_t> rm_parts();

// Creates an entity (an object of class "Orv::RM_entity") in a record-manager part.
ZJHOST_API tag_t create_entity(tag_t rm_part, int type, int subtype, int state = RM_STATE_ALIVE);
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

// Appends a record. With back_references, each non-null tag of a record that has
// a partner code gets its back-reference record (as rm241 does); without, the
// record is stored as given (a reader that restores both sides uses this).
// Returns the record's number.
ZJHOST_API int add_record(tag_t entity, int code, Record record, bool back_references = true);
// The records of one code (empty when none).
ZJHOST_API std::vector<Record> records(tag_t entity, int code);

}  // namespace zjhost::rm
