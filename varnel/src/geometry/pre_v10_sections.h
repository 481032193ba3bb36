// Layout of the concept-model (CM) and expression (ESS) sections of pre-V10 part
// files, as tables. The machine-representation copy walks the sections by the field
// layouts below; the section reader builds the host's concept-model and expression
// objects from the same record and field tables.
//
// A section is a run of items, each opened by one tag character. Counts, ids, codes,
// sizes and terminators of the section's own structure ("structure ints") are 16
// bits wide (sign-extended) up to part revision 12 and 32 bits from revision 13 on;
// global values and every field inside a record body are 32-bit words, reals inside
// bodies 64-bit doubles. The layout is the one the reader sees after any conversion:
// little-endian integers, IEEE doubles.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnel::pre_v10 {

// A read-only view of one table.
template <class T>
struct Table {
  const T* items = nullptr;
  int count = 0;
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
  const T& operator[](int i) const { return items[i]; }
};

// ---------------------------------------------------------------------------
// Sections and items
// ---------------------------------------------------------------------------
// Section codes of the part file's section headers.
constexpr int kSectionConceptModel = 3;
constexpr int kSectionExpressions = 4;
enum class Section { ConceptModel, Expressions };

// Item tags.
constexpr char kItemSkipRun = 'F';    // structure ints up to and including one of -1; not used
constexpr char kItemGlobals = 'G';    // a count, then that many global words
constexpr char kItemBodyCount = 'T';  // one structure int: Kernix bodies of the part (CM only)
constexpr char kItemIgnored = 'U';    // one structure int, not used
constexpr char kItemRecords = 'X';    // entity records until an id of -1
constexpr char kItemEnd = 'E';        // the section ends
// Any other tag character is ignored and the next tag is read.

// Width in bytes of a structure int at a part revision.
constexpr int structure_int_bytes(int revision) { return revision <= 12 ? 2 : 4; }

// Number of globals a `G` item must hold: 40 in a CM section; in an ESS section 6 up
// to revision 10 and 7 above.
constexpr int expected_global_count(Section section, int revision) {
  return section == Section::ConceptModel ? 40 : (revision <= 10 ? 6 : 7);
}
// Most globals the copy's field-type table describes per section.
constexpr int kMaxGlobalsConceptModel = 40;
constexpr int kMaxGlobalsExpressions = 7;

// ---------------------------------------------------------------------------
// Entity records of an `X` item: id, code, size (structure ints), then `size` bytes
// ---------------------------------------------------------------------------
enum RecordCode : int {
  kRecordString = 1,          // NUL-terminated characters (bounded by the body size)
  kRecordListNode = 2,        // word 0 the element, word 1 the next node's id (0 at the end)
  kRecordListHeader = 3,      // word 1 the first node's id (0: empty list)
  kRecordExpression = 4,      // EXPRESSION
  kRecordSkipped = 5,         // accepted and skipped
  kRecordPair = 6,            // words 0 and 1, not used by the conversion
  kRecordCurve = 7,           // invalid in a part file
  kRecordFeature = 8,         // FEATURE_RECORD, 78 words
  kRecordFaceReference = 9,   // FACE_REFERENCE
  kRecordEdgeReference = 10,  // EDGE_REFERENCE
  kRecordDimension = 11,      // invalid in a part file
  kRecordTransform = 12,      // TRANSFORM
  kRecordHierarchy = 13,      // HIERARCHY
  kRecordParmConstraint = 14, // PARM_CONSTRAINT, 20 words
  kRecordMatrix = 15,         // 16 doubles
};
constexpr int kFirstRecordCode = 1;
constexpr int kLastRecordCode = 15;
// The end of an `X` item: a record id of -1 (no code, size or body follow).
constexpr int kEndOfRecords = -1;

// Host error of bad section data, and its read-error twin.
constexpr int kErrorBadSectionData = 670006;
constexpr int kErrorSectionRead = 670007;

struct RecordInfo {
  int code;
  const char* name;          // the host class the record becomes (null: none)
  int layout_bytes;          // bytes of the body the reader's layout covers (0: the whole body)
  bool shared_ids;           // ids looked up in the maps shared by both sections
  const char* invalid_text;  // 670006 text for a code invalid in a part file, else null
};
// The record of a code 1..15; null for any other code (the reader's internal error
// "Invalid CMOD entity in v9 part").
const RecordInfo* record_info(int code);

// ---------------------------------------------------------------------------
// Conversion types: how the reader resolves a field
// ---------------------------------------------------------------------------
enum ConversionType : int {
  kConvNotStored = 0,           // (globals only) read and not stored
  kConvValue = 1,               // a plain value
  kConvKernixTag = 3,           // a Kernix persistent tag of the old part
  kConvObject = 4,              // id of an object record (codes 8, 9, 10, 12, 13, 14)
  kConvExpression = 5,          // id of an EXPRESSION record
  kConvEntity = 6,              // an old entity id of the part file
  kConvFaceIndex = 8,           // a face index that may stand for a face tag
  kConvMatrix = 9,              // id of a matrix record (code 15)
  kConvCmString = 10,           // id of a CM string record
  kConvEssString = 11,          // id of an ESS string record
  kConvCmListKernixTags = 12,   // CM list header of Kernix persistent tags
  kConvCmListEntities = 13,     // CM list header of old entity ids
  kConvCmListObjects = 14,      // CM list header of object record ids
  kConvCmListOfObjectLists = 15,  // CM list header of CM list headers of object record ids
  kConvEssListExpressions = 17,   // ESS list header of expression ids
};
// Types the reader resolves; 2, 7 and 16 are also valid in its fix-up queue and have
// no effect there; every other value is invalid.
bool resolvable_conversion_type(int type);
bool valid_queue_conversion_type(int type);

// ---------------------------------------------------------------------------
// Globals: the k-th word of a `G` item and the attribute of the section's part object
// ---------------------------------------------------------------------------
struct GlobalField {
  int index;
  const char* attribute;  // null: present in the file, not stored
  int conversion;
  int min_revision;       // stored only above this revision (0: always)
};
// CM_part: time_stamp, part_list, body_tag_list, body_eid_list (32 and 33 not stored).
Table<GlobalField> concept_model_globals();
// ESS_part: immedeval, explist, dimension_number, merge_count (2 not stored).
Table<GlobalField> expression_globals();

// ---------------------------------------------------------------------------
// Fields of record bodies, by byte offset
// ---------------------------------------------------------------------------
struct BodyField {
  int offset;             // first byte
  int elements;           // number of words (or doubles, for doubles)
  const char* attribute;  // null: not used
  int conversion;         // one of ConversionType; -1 for a field the reader handles itself
};
constexpr int kConvSpecial = -1;

Table<BodyField> feature_record_fields();   // code 8, 312 bytes
Table<BodyField> face_reference_fields();   // code 9
Table<BodyField> edge_reference_fields();   // code 10
Table<BodyField> transform_fields();        // code 12
Table<BodyField> hierarchy_fields();        // code 13
Table<BodyField> parm_constraint_fields();  // code 14, 80 bytes
Table<BodyField> expression_fields();       // code 4 (header words; the value and words a..d below)

// FEATURE_RECORD words with a meaning of their own.
constexpr int kFeatureBodyTagFallbackWord = 1;  // body tag when word 2 is 0
constexpr int kFeatureBodyTagWord = 2;
constexpr int kFeatureTypeNameWord = 5;          // id of the CM string naming the feature type
constexpr int kFeatureInstancePointsWord = 22;   // INSTANCE: 0 means the two points are absent
constexpr int kFeatureFirstParameterWord = 23;
constexpr int kFeatureLastParameterWord = 72;
constexpr int kFeatureRecordWords = 78;
constexpr int kFeatureRecordWordsRevision9 = 73;  // revisions 9 and 10
// HIERARCHY name: NUL-terminated within its 32 bytes.
constexpr int kHierarchyNameBytes = 32;
// Matrix record and the TRANSFORM matrix: 16 doubles.
constexpr int kMatrixDoubles = 16;

// ---------------------------------------------------------------------------
// EXPRESSION (code 4)
// ---------------------------------------------------------------------------
// Words 0 kind (0..22), 2 evaluation flag, 3 value type: 0 the value is the word at
// bytes 16-19 (`l`), non-zero the double at bytes 16-23 (`d`); words a, b, c, d at
// bytes 24, 28, 32, 36.
constexpr int kExpressionKindOffset = 0;
constexpr int kExpressionEvalOffset = 8;
constexpr int kExpressionValueTypeOffset = 12;
constexpr int kExpressionValueOffset = 16;
constexpr int kExpressionWordsOffset = 24;  // word a; b, c, d follow
constexpr int kExpressionBytes = 40;
constexpr int kLastExpressionKind = 22;

struct ExpressionSubField {
  int word;  // 0 a, 1 b, 2 c, 3 d
  const char* attribute;
  int conversion;
};
struct ExpressionKind {
  int first_kind;
  int last_kind;
  const char* sub_class;  // the sub-object of `info`
  const ExpressionSubField* fields;
  int field_count;
};
// The sub-object of an expression kind; null for a kind outside 0..22 (670006
// "Invalid expression type").
const ExpressionKind* expression_kind(int kind);

// ---------------------------------------------------------------------------
// Feature types (word 5 of a FEATURE_RECORD) and their parameter blocks
// ---------------------------------------------------------------------------
// A feature type with N flagged value words keeps them at words 23 .. 22+N in the
// order of its flagged parameters, then N flag words 23+N .. 22+2N, one per value
// word. A parameter of several words uses the flag of its first word unless it has
// a flag per word. Flag 1: the words are expression ids (type 5); any other flag:
// ids of object records (type 4). Fixed parameters stand at the words given, with the
// type given and no flag.
struct FlaggedParameter {
  const char* attribute;
  int words;           // 1, or 3 for a point or vector
  bool flag_per_word;  // each word uses its own flag
};
struct FixedParameter {
  const char* attribute;
  int word;
  int words;
  int conversion;
};
struct FeatureType {
  const char* name;         // compared as a whole, case-sensitive
  const char* parms_class;  // null: `parms` is set to null
  const FlaggedParameter* flagged;
  int flagged_count;
  const FixedParameter* fixed;
  int fixed_count;
};
// Number of flagged value words (N) of a feature type.
int flagged_word_count(const FeatureType& type);
// The feature type of a name; null for any other name (670006 "Bad feature type in
// feature record").
const FeatureType* feature_type(std::string_view name);
Table<FeatureType> feature_types();
// Conversion type of a flagged parameter word by its flag.
constexpr int flagged_conversion(int flag) { return flag == 1 ? kConvExpression : kConvObject; }

// ---------------------------------------------------------------------------
// TRANSFORM (code 12)
// ---------------------------------------------------------------------------
constexpr int kTransformParametersOffset = 128;  // expression ids, by transform type
constexpr int kTransformTypeOffset = 156;
constexpr int kTransformBytes = 160;
struct TransformType {
  int type;
  const char* parms_class;  // null: no parameters
  const BodyField* fields;  // expression ids (type 5)
  int field_count;
  const char* error_text;   // 670006 text for an invalid type, else null
};
// Types 0..4; null for a negative type or one above 4 (670006 "Invalid transform
// type in TRANSFORM_ENTITY").
const TransformType* transform_type(int type);

// ---------------------------------------------------------------------------
// PARM_CONSTRAINT (code 14): constraint types by the name of word 0
// ---------------------------------------------------------------------------
struct ConstraintType {
  const char* name;
  const char* parms_class;
  const BodyField* fields;
  int field_count;
};
// Null for any other name (670006 "Bad type in parm constraint record").
const ConstraintType* constraint_type(std::string_view name);
Table<ConstraintType> constraint_types();

// ---------------------------------------------------------------------------
// Field layouts of `X` records for the machine-representation copy
// ---------------------------------------------------------------------------
// Field kinds of the copy: a 32-bit integer, a real, one byte, a text that takes the
// whole record (its size in bytes).
enum class FieldKind : char { Int = 'i', Real = 'r', Byte = 'b', Text = 't' };
struct FieldRun {
  FieldKind kind;
  int count;
};
// A field with several variants: its kind depends on the value of an earlier 32-bit
// field of the same record.
struct FieldVariant {
  int condition_field;
  int condition_value;
  FieldKind kind;
};
struct XRecordLayout {
  int code;
  // Fields in order; a run of count 0 ends the list. A field with variants is a run
  // of kind Int and count 1 at `variant_field`.
  FieldRun runs[4];
  int variant_field;  // -1 when none
  FieldVariant variants[2];
  int variant_count;
};
// Extra 32-bit value that follows field `field` of a record of code `code` when field
// `condition_field` holds `condition_value`.
struct ExtraField {
  int code;
  int field;
  int condition_field;
  int condition_value;
};
constexpr int kMaxXRecordCode = 15;  // X-record codes 0..15 have a layout
constexpr int kMaxFieldsPerRecord = 78;
constexpr int kMaxVariants = 7;
constexpr int kMaxConditionPairs = 5;

// The copy's layout of X-record code 0..15 at a file revision (revisions 9 and 10
// have their own); null for any other code.
const XRecordLayout* x_record_layout(int code, int revision);
// Number of fields of a layout.
int x_record_field_count(const XRecordLayout& layout);
// Extra fields (the same at every revision).
Table<ExtraField> extra_fields();

}  // namespace varnel::pre_v10
