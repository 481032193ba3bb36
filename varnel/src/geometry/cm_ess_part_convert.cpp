// Reader of the concept-model (CM) and expression (ESS) sections of pre-V10 parts.
//
// The host's loader calls CM_part_convert with the CM section and then
// ESS_part_convert with the ESS section. The CM call reads its section into the
// part's CM part and remembers that part; the ESS call reads its section and then
// completes the conversion: saved feature records and constraints get their
// parameter objects, every reference made by an old id is resolved, old face-group
// attributes move onto faces and edges, unused Kernix bodies are stripped and the
// host's post-conversion actions run. Data that proves unreadable, or features
// without expressions, make the reader remove all features and tell the user.
//
// The reader's state lives in process-wide statics from the CM call to the end of
// the ESS call; the expressions map alone lives on until
// cm_ess_erase_expression_table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/pre_v10_sections.h"
#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"

namespace {

namespace pv = varnel::pre_v10;
using Orv::OM::AttributeId;
using Orv::OM::Object;

constexpr const char* kStamp = "varnel/no/ind/cm_ess_part_convert";

// Error texts of bad section data (host error 670006).
constexpr const char* kHashError = "Error from hash_server when adding key.";
constexpr const char* kReadError = "CFI read error during part convert";

// Most bytes of a string record the reader keeps; the rest of the body is skipped.
constexpr int kMaxStringBytes = 1 << 16;
// Largest initial capacity the `T` count may ask of the body map.
constexpr int kMaxBodyMapCapacity = 1 << 16;
// Bytes read at a time while a body is consumed.
constexpr int kReadChunk = 4096;

// Formats through "%s", so a percent sign inside a text is printed and not taken as a conversion.
// A raise with this code is turned into feature removal only while the saved records are being
// converted; elsewhere it leaves the reader through guarded.
[[noreturn]] void bad_data(const char* text) { ERROR_raise(kStamp, __LINE__, pv::kErrorBadSectionData, "%s", text); }

// Attribute cells by class and member name; the names are interned so that the
// cells' pointers stay valid.
const char* intern(const std::string& text) {
  // A set node does not move when other names are added, and entries are not erased, so the
  // returned pointer stays good for the life of the process. A repeated name gives back the same
  // pointer, because insert then returns the existing element.
  static auto* names = new std::set<std::string>;
  return names->insert(text).first->c_str();
}
// Adds the "Orv::" prefix that the class names carry in attribute cells. Code that compares
// att.cls, such as the two-byte case of cm_ess_set_attribute, has to use the prefixed form.
AttributeId att_of(const char* cls, const char* member) {
  return AttributeId{0, intern(std::string("Orv::") + cls), intern(member)};
}

// One queued reference.
struct cm_ess_fixup_s {
  // The object whose attribute is to be filled, not the object referred to. The pointer is raw, so
  // entries have to be dropped when the object is deleted, as cm_ess_remove_corrupt_features does.
  Object* object;
  AttributeId attribute;
  // Old id as read from the file; which map it is looked up in depends on the conversion. Zero
  // means no reference and is not queued.
  int value;
  int conversion;
  // Array element to fill, or -1 when the attribute holds a single value.
  int element;
  // Old id of the owning feature record for a face index; 0 for the other conversions.
  int extra;
  // Tells which section queued the entry. After the features are removed, only entries from the
  // ESS section are still resolved.
  bool queued_in_ess;
};

// A feature record (kind 0) or parameter constraint (kind 1) with a copy of its body.
struct cm_ess_saved_record_s {
  Object* object;
  int kind;
  // Kept because the parameters can be converted only once the type name is found in the CM string
  // table, which happens after both sections are read.
  std::vector<unsigned char> body;
};

template <class V>
using IdMap = std::unordered_map<int, V>;

// Linked lists and strings of one section, keyed by old id. The CM and ESS sections each have
// their own set, so the same id may occur in both without a clash. A next node of 0 ends a list,
// and so does a node without an entry, since find_in gives 0 for it.
struct Lists {
  IdMap<int> headers;   // list header -> first node
  IdMap<int> next;      // node -> next node
  IdMap<int> element;   // node -> element word
  IdMap<std::string> strings;
  void clear() {
    headers.clear();
    next.clear();
    element.clear();
    strings.clear();
  }
};

struct ReaderState {
  int channel = 0;
  int revision = 0;
  Orv::PSLOAD_data* data = nullptr;
  bool reading_ess = false;
  // Set by the first call of a load and cleared by cleanup. It keeps the ESS call from clearing
  // what belongs to the load that the CM call began.
  bool maps_initialised = false;
  Orv::CM_part* cm_part = nullptr;
  Object* section_part = nullptr;      // the part object of the section being read
  const char* section_class = nullptr;  // its class ("CM_part" or "ESS_part")
  Orv::ESS_part* ess_part = nullptr;
  std::vector<cm_ess_fixup_s> fixups;         // oldest first; walked from the back (newest first)
  std::vector<cm_ess_saved_record_s> saved;  // oldest first; popped from the back
  // The section being read picks the member through section_lists; the fix-up pass picks it by
  // conversion type, since by then no section is being read.
  Lists cm, ess;
  // Old id to the object made for it, for feature records, references, transforms, hierarchies and
  // constraints alike. They share one id space, so an id used twice among them raises an error.
  IdMap<Object*> objects;
  // Matrices stay plain numbers here; a CM_matrix object is made for each reference when the
  // fix-ups run.
  IdMap<std::array<double, pv::kMatrixDoubles>> matrices;
  // Old persistent tag to current Kernix entity tag, filled from the bodies themselves and not
  // from the section's records.
  IdMap<int> body_map;
  bool body_map_made = false;
};

// Built on first use, so the reset hook or an early call finds it ready whatever the order of
// static initialisation. It is not destroyed at exit.
ReaderState& state() {
  static auto* s = new ReaderState;
  return *s;
}
IdMap<Object*>& expressions() {
  static auto* m = new IdMap<Object*>;
  return *m;
}

// Returns the reader to idle. The maps hold raw pointers, so clearing them deletes no objects. The
// expressions map is left alone because old expression ids may still be asked for after the load.
// The channel, revision and section class are not reset, as the next call overwrites them before
// reading.
void cm_ess_cleanup() {
  ReaderState& s = state();
  s.cm.clear();
  s.ess.clear();
  s.objects.clear();
  s.matrices.clear();
  s.body_map.clear();
  s.body_map_made = false;
  s.maps_initialised = false;
  s.fixups.clear();
  s.fixups.shrink_to_fit();
  s.saved.clear();
  s.saved.shrink_to_fit();
  s.cm_part = nullptr;
  s.ess_part = nullptr;
  s.section_part = nullptr;
  s.reading_ess = false;
  s.data = nullptr;
}

// The comma expression registers the hook during static initialisation and yields true for the
// constant. Unlike cleanup alone, the hook also empties the expressions map.
[[maybe_unused]] const bool kResetRegistered = (zjhost::register_reset_hook("cm_ess_part_convert", [] {
                                                  cm_ess_cleanup();
                                                  expressions().clear();
                                                }),
                                                true);

template <class V>
void add_to_map(IdMap<V>& map, int id, V value) {
  // emplace does not replace an existing entry, so a repeated id raises an error and the first
  // value stays in the map.
  if (!map.emplace(id, std::move(value)).second) bad_data(kHashError);
}
template <class V>
V find_in(const IdMap<V>& map, int id) {
  // An id without an entry gives a default value: a null pointer, 0 or an empty string. Callers
  // can't tell that from a stored default, so those that must leave an attribute untouched for an
  // unknown id look in the map directly.
  auto it = map.find(id);
  return it == map.end() ? V{} : it->second;
}

// ---------------------------------------------------------------------------
// Stream reads
// ---------------------------------------------------------------------------
void check_read(int status) {
  // Only a negative status counts as a failure. The error code differs from that of bad_data, and
  // the handlers in cm_ess_convert_part do not name it, so a failed read ends the load.
  if (status < 0) ERROR_raise(kStamp, __LINE__, pv::kErrorSectionRead, "%s", kReadError);
}

char read_char() {
  char c = 0;
  int status = 0;
  fm1103(&state().channel, &c, &status);
  check_read(status);
  return c;
}

// Reads the numbers that frame the section: ids, codes, sizes and counts. Their width depends on
// the part's revision. The two-byte form is signed, so a stored 0xFFFF comes back as -1 and end
// markers compare equal in both widths.
int read_int() {
  int status = 0;
  const int one = 1;
  if (pv::structure_int_bytes(state().revision) == 2) {
    std::int16_t v = 0;
    fm1107(&state().channel, &one, &v, &status);
    check_read(status);
    return v;
  }
  int v = 0;
  fm1104(&state().channel, &one, &v, &status);
  check_read(status);
  return v;
}

// Four bytes at any revision, unlike read_int. The values of globals are read this way; using
// read_int for them would lose the stream position in revisions with two-byte structure integers.
int read_word() {
  int status = 0;
  const int one = 1;
  int v = 0;
  fm1104(&state().channel, &one, &v, &status);
  check_read(status);
  return v;
}

// Reads `count` bytes into `out` (null: the bytes are skipped), in chunks of even
// length so that the stream's byte order is kept, the odd last byte by itself.
void read_bytes(long long count, unsigned char* out) {
  unsigned char scratch[kReadChunk];
  long long done = 0;
  while (count - done >= 2) {
    // Clearing the low bit rounds the remainder down to an even number. For 4099 bytes the chunks
    // are 4096 and 2, and the last byte is left for the single-character read below.
    int n = static_cast<int>(std::min<long long>(kReadChunk, (count - done) & ~1LL));
    int status = 0;
    // When skipping, each chunk overwrites the same scratch buffer, so the length of a skipped
    // body does not matter.
    char* target = reinterpret_cast<char*>(out != nullptr ? out + done : scratch);
    fm1100a(&state().channel, &n, target, &status);
    check_read(status);
    done += n;
  }
  if (done < count) {
    char c = 0;
    int status = 0;
    fm1103(&state().channel, &c, &status);
    check_read(status);
    if (out != nullptr) out[done] = static_cast<unsigned char>(c);
  }
}

// A record body: `size` bytes from the stream in a zero-filled buffer of `keep`
// bytes; bytes past `keep` are skipped, bytes short of it read 0.
std::vector<unsigned char> read_body(int size, int keep) {
  // With size 10 and keep 16, ten bytes are read and six stay 0; with size 20 and keep 16, sixteen
  // are kept and four skipped. In both cases exactly `size` bytes leave the stream, so the next
  // record starts where it should, and fields beyond a short body read as 0.
  std::vector<unsigned char> body(static_cast<std::size_t>(keep), 0);
  int kept = std::min(size, keep);
  read_bytes(kept, body.data());
  read_bytes(static_cast<long long>(size) - kept, nullptr);
  return body;
}

// A string body: the characters up to the first NUL or the end of the body.
std::string read_string_body(int size) {
  // Caps the memory a size word can ask for, while read_body still consumes the full record. The
  // length is then found with a bounded search, since the body need not hold a NUL.
  int keep = std::min(size, kMaxStringBytes);
  std::vector<unsigned char> body = read_body(size, keep);
  if (body.empty()) return std::string();
  auto* begin = reinterpret_cast<const char*>(body.data());
  return std::string(begin, strnlen(begin, body.size()));
}

// Builds the word from its bytes, lowest first, so the result does not depend on the machine's
// byte order or on alignment. The bytes 01 02 00 00 give 1 + 2 * 256 = 513. Shifting unsigned
// values keeps a set top bit from overflowing a signed int.
int word_at(const unsigned char* data) {
  std::uint32_t v = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                    (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return static_cast<int>(v);
}
double double_at(const unsigned char* data) {
  std::uint64_t v = 0;
  // Goes from the highest byte down, so that byte 0 ends up lowest, as in word_at. The bits are
  // then copied with memcpy, because reading them through a cast pointer would break the aliasing
  // rules.
  for (int i = 7; i >= 0; --i) v = (v << 8) | data[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
float float_at(const unsigned char* data) {
  std::uint32_t v = static_cast<std::uint32_t>(word_at(data));
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
// The index counts four-byte words, not bytes, and is not checked: the layout size of the record
// has to cover it.
int word(const std::vector<unsigned char>& body, int index) {
  return word_at(body.data() + 4 * static_cast<std::size_t>(index));
}

// ---------------------------------------------------------------------------
// Attributes and the fix-up queue
// ---------------------------------------------------------------------------
void cm_ess_add_fixup(Object* object, const AttributeId& att, int value, int conversion, int element, int extra) {
  // Plain values and unstored fields have nothing to resolve, and 0 is no reference. The attribute
  // then keeps what it had when the object was made.
  if (conversion == pv::kConvNotStored || conversion == pv::kConvValue || value == 0) return;
  state().fixups.push_back(cm_ess_fixup_s{object, att, value, conversion, element, extra, state().reading_ess});
}

bool is_reference_type(int om_type) { return om_type == 4 || om_type == 9 || om_type == 13 || om_type == 17; }

// Stores one value (count 0) or elements 0..count-1 read from `data` by the
// attribute's type; references are queued with the conversion type.
void cm_ess_set_attribute(Object* object, const AttributeId& att, const unsigned char* data, int count,
                          int conversion) {
  if (object == nullptr) return;
  int om_type = OM_ask_attribute_type(att);
  // A count of 0 and a count of 1 both read one value, but 0 stores it as a single value (element
  // -1) and 1 stores it as element 0 of an array. Callers therefore turn a field of one element
  // into 0.
  int n = count == 0 ? 1 : count;
  for (int i = 0; i < n; ++i) {
    int element = count == 0 ? -1 : i;
    // Whatever the reference later becomes, the file holds it as a four-byte old id, so the step
    // is 4 and nothing is stored yet.
    if (is_reference_type(om_type)) {
      cm_ess_add_fixup(object, att, word_at(data + 4 * i), conversion, element, 0);
      continue;
    }
    int ivalue = 0;
    switch (om_type) {
      case 0: ivalue = word_at(data + 4 * i) != 0; break;
      // Two one-byte types that differ in sign: the byte 0xFF becomes -1 here and 255 in case 7.
      case 1: ivalue = static_cast<signed char>(data[i]); break;
      case 7: ivalue = data[i]; break;
      case 2: {
        // Array elements of this type lie two bytes apart, but these two single fields of a
        // feature record fill a whole word. For the bytes 00 00 01 00 a two-byte read would give
        // 0, while the word is 65536. The comparison needs the "Orv::" prefix that att_of adds.
        bool whole = count == 0 && std::strcmp(att.cls, "Orv::FEATURE_RECORD") == 0 &&
                     (std::strcmp(att.member, "subtype") == 0 || std::strcmp(att.member, "sign") == 0);
        ivalue = whole ? word_at(data) : static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        break;
      }
      case 3: ivalue = word_at(data + 4 * i); break;
      case 5:
      case 6: {
        double d = om_type == 5 ? float_at(data + 4 * i) : double_at(data + 8 * i);
        if (element < 0) OM_set_real(object, att, d);
        else OM_set_reals(object, att, element, 1, &d);
        // Reals are stored already; falling out of the switch would also store the integer 0 over
        // them.
        continue;
      }
      default: bad_data("Bad OM_type");
    }
    if (element < 0) OM_set_int(object, att, ivalue);
    else OM_set_int_elem(object, att, element, ivalue);
  }
}

// Copies the plain fields of a body by table. Fields without an attribute and kConvSpecial fields
// are passed over; what a record needs beyond the table is done by its own reader.
void set_fields(Object* object, const char* cls, pv::Table<pv::BodyField> fields, const std::vector<unsigned char>& body) {
  for (const pv::BodyField& f : fields) {
    if (f.attribute == nullptr || f.conversion == pv::kConvSpecial) continue;
    cm_ess_set_attribute(object, att_of(cls, f.attribute), body.data() + f.offset, f.elements == 1 ? 0 : f.elements,
                         f.conversion);
  }
}

// A face index: stored as read, and queued with the feature record that owns it.
void set_face_index(Object* object, const char* cls, const pv::BodyField& f, const std::vector<unsigned char>& body,
                    int feature_offset) {
  // The value is stored at once because it may be a true index, which needs no change. It is also
  // queued with its feature record, since only that record can tell whether the number is an old
  // id instead; cm_ess_fixup_face_indexes decides this at the end.
  AttributeId att = att_of(cls, f.attribute);
  for (int i = 0; i < f.elements; ++i) {
    int element = f.elements == 1 ? -1 : i;
    int value = word_at(body.data() + f.offset + 4 * i);
    if (element < 0) OM_set_int(object, att, value);
    else OM_set_int_elem(object, att, element, value);
    // Element i takes its feature record from the i-th word at feature_offset, so the two arrays
    // run in parallel. With two elements and offset 0, the records come from bytes 0 and 4.
    cm_ess_add_fixup(object, att, value, pv::kConvFaceIndex, element, word_at(body.data() + feature_offset + 4 * i));
  }
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
Lists& section_lists() { return state().reading_ess ? state().ess : state().cm; }

// Bytes of a body the reader keeps: its layout's size (0 for a body it skips).
int keep_bytes(const pv::RecordInfo* info) { return info == nullptr ? 0 : info->layout_bytes; }

// Makes the expression and the sub-object that holds the fields of its kind. Entries go into the
// expressions map and not into the objects map, so the same id may stand for an object and an
// expression.
void read_expression(int id, const std::vector<unsigned char>& body) {
  Object* expr = ESS_create_object(state().ess_part, "EXPRESSION");
  add_to_map(expressions(), id, expr);
  // Only plain values are taken from the table.
  for (const pv::BodyField& f : pv::expression_fields())
    if (f.attribute != nullptr && f.conversion == pv::kConvValue)
      cm_ess_set_attribute(expr, att_of("EXPRESSION", f.attribute), body.data() + f.offset, 0, f.conversion);
  // The value-type word picks which of two attributes takes the bytes at the same offset. The
  // attribute's own type then decides how many bytes are read and how.
  if (word_at(body.data() + pv::kExpressionValueTypeOffset) == 0)
    cm_ess_set_attribute(expr, att_of("EXPRESSION", "l"), body.data() + pv::kExpressionValueOffset, 0, pv::kConvValue);
  else
    cm_ess_set_attribute(expr, att_of("EXPRESSION", "d"), body.data() + pv::kExpressionValueOffset, 0, pv::kConvValue);
  const pv::ExpressionKind* kind = pv::expression_kind(word_at(body.data() + pv::kExpressionKindOffset));
  if (kind == nullptr) bad_data("Invalid expression type");
  Object* sub = ESS_create_sub_object(expr, kind->sub_class);
  OM_set_pointer(expr, att_of("EXPRESSION", "info"), sub);
  for (int i = 0; i < kind->field_count; ++i) {
    // Field positions count words from kExpressionWordsOffset, so a field with word 2 starts 8
    // bytes after it. References among the fields are queued on the sub-object, not on the
    // expression.
    const pv::ExpressionSubField& f = kind->fields[i];
    cm_ess_set_attribute(sub, att_of(kind->sub_class, f.attribute), body.data() + pv::kExpressionWordsOffset + 4 * f.word,
                         0, f.conversion);
  }
}

// Lets a feature record be dropped with a log line when no concept-model part was remembered,
// instead of ending the load.
Orv::CM_part* cm_part_for_record(int id) {
  if (state().cm_part != nullptr) return state().cm_part;
  ERROR_lprintf("... Feature record %d skipped: no concept-model part\n", id);
  return nullptr;
}

// Takes the body by value because it is moved into the saved list at the end; everything read from
// it has to come before that move. A record for which no object is made is not mapped either, so
// later references to its id become null.
void read_feature_record(int id, std::vector<unsigned char> body) {
  Orv::CM_part* cm = cm_part_for_record(id);
  if (cm == nullptr) return;
  Orv::FEATURE_RECORD* frec = FREC_create_frec(cm);
  if (frec == nullptr) return;
  // The type argument is needed: deduction would find Object* from the map and FEATURE_RECORD*
  // from the pointer, and fail.
  add_to_map<Object*>(state().objects, id, frec);
  set_fields(frec, "FEATURE_RECORD", pv::feature_record_fields(), body);
  // When the usual word is 0, the tag is taken from a second word. If that is 0 too, nothing is
  // queued, as cm_ess_add_fixup drops zero values.
  if (word(body, pv::kFeatureBodyTagWord) == 0)
    cm_ess_set_attribute(frec, att_of("FEATURE_RECORD", "body_tag"), body.data() + 4 * pv::kFeatureBodyTagFallbackWord,
                         0, pv::kConvKernixTag);
  cm->SetIsSorted(false);
  state().saved.push_back(cm_ess_saved_record_s{frec, 0, std::move(body)});
}

Object* create_cm_object(const char* cls) { return CM_create_object(state().cm_part, cls); }

// Shared by face and edge references, which differ only in class and field table. The final 0
// given to set_face_index says that the owning feature records are named from the start of the
// body.
void read_reference(int id, const char* cls, pv::Table<pv::BodyField> fields, const std::vector<unsigned char>& body) {
  Object* ref = create_cm_object(cls);
  add_to_map(state().objects, id, ref);
  for (const pv::BodyField& f : fields) {
    if (f.conversion == pv::kConvFaceIndex) set_face_index(ref, cls, f, body, 0);
    else if (f.attribute != nullptr && f.conversion != pv::kConvSpecial)
      cm_ess_set_attribute(ref, att_of(cls, f.attribute), body.data() + f.offset, f.elements == 1 ? 0 : f.elements,
                           f.conversion);
  }
}

void read_transform(int id, const std::vector<unsigned char>& body) {
  Object* transform = create_cm_object("TRANSFORM");
  add_to_map(state().objects, id, transform);
  Object* matrix = create_cm_object("CM_matrix");
  double elements[pv::kMatrixDoubles];
  for (int i = 0; i < pv::kMatrixDoubles; ++i) elements[i] = double_at(body.data() + 8 * i);
  OM_set_reals(matrix, att_of("CM_matrix", "elements"), 0, pv::kMatrixDoubles, elements);
  OM_set_pointer(transform, att_of("TRANSFORM", "matrix"), matrix);
  cm_ess_set_attribute(transform, att_of("TRANSFORM", "type"), body.data() + pv::kTransformTypeOffset, 0, pv::kConvValue);
  const pv::TransformType* type = pv::transform_type(word_at(body.data() + pv::kTransformTypeOffset));
  // Two different failures: a type word that the table does not know, and a known type that
  // carries its own error text. Both raise an error. A type without a parameter class is valid and
  // leaves "parms" unset.
  if (type == nullptr) bad_data("Invalid transform type in TRANSFORM_ENTITY");
  if (type->error_text != nullptr) bad_data(type->error_text);
  if (type->parms_class == nullptr) return;
  Object* parms = create_cm_object(type->parms_class);
  OM_set_pointer(transform, att_of("TRANSFORM", "parms"), parms);
  for (int i = 0; i < type->field_count; ++i) {
    const pv::BodyField& f = type->fields[i];
    cm_ess_set_attribute(parms, att_of(type->parms_class, f.attribute), body.data() + f.offset,
                         f.elements == 1 ? 0 : f.elements, f.conversion);
  }
}

void read_hierarchy(int id, const std::vector<unsigned char>& body) {
  Object* hierarchy = create_cm_object("HIERARCHY");
  add_to_map(state().objects, id, hierarchy);
  auto* name = reinterpret_cast<const char*>(body.data());
  // The name is a fixed-size field that may fill its bytes without a NUL, so its length is
  // searched only within kHierarchyNameBytes.
  OM_set_string(hierarchy, att_of("HIERARCHY", "name"), std::string(name, strnlen(name, pv::kHierarchyNameBytes)).c_str());
  set_fields(hierarchy, "HIERARCHY", pv::hierarchy_fields(), body);
}

// The common fields are stored now; the parameters wait in the saved list, as for features,
// because their class depends on a type name in the string table.
void read_constraint(int id, std::vector<unsigned char> body) {
  Object* constraint = create_cm_object("PARM_CONSTRAINT");
  add_to_map(state().objects, id, constraint);
  set_fields(constraint, "PARM_CONSTRAINT", pv::parm_constraint_fields(), body);
  if (constraint != nullptr) state().saved.push_back(cm_ess_saved_record_s{constraint, 1, std::move(body)});
}

void read_record(int id, int code, int size) {
  if (size < 0) bad_data("Bad record size in part file");
  const pv::RecordInfo* info = pv::record_info(code);
  // Strings come first because their length is the record's own size and not that of a fixed
  // layout.
  if (code == pv::kRecordString) {
    add_to_map(section_lists().strings, id, read_string_body(size));
    return;
  }
  // The whole body leaves the stream before the code is looked at, so every case below, including
  // those that do nothing, leaves the reader at the next record. Without a layout nothing is kept,
  // and words must not be taken from the body.
  std::vector<unsigned char> body = read_body(size, keep_bytes(info));
  switch (code) {
    case pv::kRecordListNode:
      // Word 0 of a node is its element and word 1 the next node. The element's meaning depends on
      // the conversion that later walks the list: an object, an expression, a tag or another list
      // header.
      add_to_map(section_lists().next, id, word(body, 1));
      add_to_map(section_lists().element, id, word(body, 0));
      return;
    case pv::kRecordListHeader: add_to_map(section_lists().headers, id, word(body, 1)); return;
    case pv::kRecordExpression: read_expression(id, body); return;
    case pv::kRecordSkipped:
    case pv::kRecordPair: return;
    case pv::kRecordFeature: read_feature_record(id, std::move(body)); return;
    case pv::kRecordFaceReference: read_reference(id, "FACE_REFERENCE", pv::face_reference_fields(), body); return;
    case pv::kRecordEdgeReference: read_reference(id, "EDGE_REFERENCE", pv::edge_reference_fields(), body); return;
    case pv::kRecordTransform: read_transform(id, body); return;
    case pv::kRecordHierarchy: read_hierarchy(id, body); return;
    case pv::kRecordParmConstraint: read_constraint(id, std::move(body)); return;
    case pv::kRecordMatrix: {
      std::array<double, pv::kMatrixDoubles> m{};
      for (int i = 0; i < pv::kMatrixDoubles; ++i) m[static_cast<std::size_t>(i)] = double_at(body.data() + 8 * i);
      add_to_map(state().matrices, id, m);
      return;
    }
    default:
      if (info != nullptr && info->invalid_text != nullptr) bad_data(info->invalid_text);
      // A code outside 1..15: the record (already consumed) is skipped.
      ERROR_internal(kStamp, __LINE__, "Invalid CMOD entity in v9 part");
      return;
  }
}

// A record starts with id, code and size, each read at the revision's width. The end marker stands
// in the place of an id, so no code or size follows it.
void cm_ess_read_entities() {
  for (int id = read_int(); id != pv::kEndOfRecords; id = read_int()) {
    int code = read_int();
    int size = read_int();
    read_record(id, code, size);
  }
  FREC_set_global_feature_record(nullptr);
}

// The section's (attribute, conversion type) pairs of its globals.
pv::Table<pv::GlobalField> cm_ess_init_global_table(bool concept_model) {
  return concept_model ? pv::concept_model_globals() : pv::expression_globals();
}

void cm_ess_read_globals() {
  bool cm = !state().reading_ess;
  pv::Section section = cm ? pv::Section::ConceptModel : pv::Section::Expressions;
  pv::Table<pv::GlobalField> table = cm_ess_init_global_table(cm);
  int count = read_int();
  // The count is checked against the revision because the globals carry no names: a value is known
  // only by its position, and a wrong count would shift the meaning of the rest.
  if (count != pv::expected_global_count(section, state().revision)) bad_data("Number of globals in file is wrong.");
  for (int k = 0; k < count; ++k) {
    int value = read_word();
    // The loop has no break, so one stored word may fill several attributes. A word without a row
    // in the table has still been read, which keeps the positions in step.
    for (const pv::GlobalField& g : table) {
      if (g.index != k || g.attribute == nullptr || g.conversion == pv::kConvNotStored) continue;
      // The revision must be strictly greater than the limit: with a limit of 5, revision 5 skips
      // the field and revision 6 stores it.
      if (g.min_revision > 0 && state().revision <= g.min_revision) continue;
      // Lays the word out lowest byte first, as word_at expects. The four zero bytes behind it
      // keep an eight-byte read inside the array.
      unsigned char data[8] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                               static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
      cm_ess_set_attribute(state().section_part, att_of(state().section_class, g.attribute), data, 0, g.conversion);
    }
  }
}

// ---------------------------------------------------------------------------
// Kernix bodies: the body map, old face-group attributes, stripping
// ---------------------------------------------------------------------------
// Maps the entity's old persistent tag to its current tag and deletes the old
// attribute; false when the deletion fails.
bool map_ptag(int entity) {
  // An entity without the attribute, or with an unreadable one, counts as success, since there is
  // nothing to map. The value is read before the attribute is deleted and enters the map only
  // after the deletion worked. If two entities carry the same old tag, the later one replaces the
  // earlier, unlike in add_to_map.
  int def = CM_ATTR_ask_ptag_attribute();
  int attribute = 0, ifail = 0;
  KI_outatt(&entity, &def, &attribute, &ifail);
  if (ifail != 0 || attribute == 0) return true;
  int value = 0, count = 0;
  const int one = 1;
  KI_gtinli(&attribute, &one, &count, &value, &ifail);
  if (ifail != 0 || count < 1) return true;
  KI_delent(&one, &attribute, &ifail);
  if (ifail != 0) return false;
  state().body_map[value] = entity;
  return true;
}

std::vector<int> contents_of(int entity, int class_token) {
  int count = 0, ifail = 0;
  int* items = nullptr;
  KI_idcoen(&entity, &class_token, &count, &items, &ifail);
  // Copies the list and frees the kernel's array before the status is reported. The copy also lets
  // callers delete groups or attributes while they go through it.
  std::vector<int> out(items, items + count);
  SM_free(items);
  if (ifail != 0) pxerr(ifail);
  return out;
}

bool has_dummy_zero(int entity) {
  // Starts at 1 so that an entity without the attribute is not taken for one that holds 0.
  int value = 1;
  return get_int_attribute(entity, CM_ATTR_ask_dumy_attribute(), 1, &value) >= 1 && value == 0;
}

// Maps the body, then its groups, faces and edges. A failed deletion stops the mapping for this
// body only. Groups not marked with a zero are passed over here; cm_ess_convert_body_attributes
// moves their data onto their members and deletes them.
void cm_ess_map_body_ptags(int body, void*) {
  if (!map_ptag(body)) return;
  for (int group : contents_of(body, KI_CLASS_GROUP))
    if (has_dummy_zero(group) && !map_ptag(group)) return;
  for (int face : contents_of(body, KI_CLASS_FACE))
    if (!map_ptag(face)) return;
  for (int edge : contents_of(body, KI_CLASS_EDGE))
    if (!map_ptag(edge)) return;
}

void cm_ess_convert_body_attributes(int body, void*) {
  for (int group : contents_of(body, KI_CLASS_GROUP)) {
    if (has_dummy_zero(group)) continue;
    int fref[2] = {0, 0}, eref[4] = {0, 0, 0, 0}, caps = 0, curv = 0;
    bool has_fref = get_int_attribute(group, CM_ATTR_ask_fref_attribute(), 2, fref) >= 0;
    bool has_eref = get_int_attribute(group, CM_ATTR_ask_eref_attribute(), 4, eref) >= 0;
    bool has_caps = get_int_attribute(group, CM_ATTR_ask_caps_attribute(), 1, &caps) >= 0;
    bool has_curv = get_int_attribute(group, CM_ATTR_ask_curv_attribute(), 1, &curv) >= 0;
    std::vector<int> members = contents_of(group, KI_CLASS_FACE);
    // A group is taken as one of faces, or of edges when it holds no faces. Its values go to every
    // member.
    if (members.empty()) members = contents_of(group, KI_CLASS_EDGE);
    for (int member : members) {
      if (has_fref) put_int_attribute_unconverted(member, "facr", 2, fref);
      if (has_eref) put_int_attribute_unconverted(member, "edgr", 4, eref);
      if (has_caps) {
        // The old value is deleted first, so that the group's value replaces it and does not stand
        // beside it.
        del_attrs(member, "scps");
        put_int_attribute_unconverted(member, "scps", 1, &caps);
      }
      if (has_curv) {
        del_attrs(member, "scrv");
        put_int_attribute_unconverted(member, "scrv", 1, &curv);
      }
    }
    const int one = 1;
    int ifail = 0;
    // The group goes last, after its attributes and members have been read.
    KI_delent(&one, &group, &ifail);
    if (ifail != 0) pxerr(ifail);
  }
}

// A body stays if the concept-model part lists it, if its solid has a subtype other than 0, or if
// it has no solid but is the tool body of a feature record. Others are stripped. The tool bodies
// are not looked at for a body that has a solid.
void cm_ess_strip_unused_body(int body, void* context) {
  auto* cm = static_cast<Orv::CM_part*>(context);
  for (int tag : cm->KernixTags())
    if (tag == body) return;
  tag_t solid = pxlook(body);
  if (solid != NULL_TAG) {
    if (RM_ask_entity_subtype(solid) == 0) strip_zj_body(body);
    return;
  }
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords())
    if (FREC_ask_tool_body(frec) == body) return;
  strip_zj_body(body);
}

// Translates an old feature record id for the host's post-conversion actions, with 0 for an
// unknown id. It reads the objects map, so the actions have to run before cleanup.
int cm_ess_post_conv_callback(int old_frec_id, Orv::PSLOAD_data*, void*) {
  Object* object = find_in(state().objects, old_frec_id);
  if (object == nullptr) return 0;
  return TAG_ask_sub_file_id_of_tag(CM_ask_eid_of_object(object));
}

// ---------------------------------------------------------------------------
// Completion: saved records, the two fix-up passes, face indexes
// ---------------------------------------------------------------------------

void set_flagged_word(Object* parms, const AttributeId& att, const std::vector<unsigned char>& body, int w, int flag_w,
                      int count, int element) {
  // The conversion is not fixed by the table but read from the parameter's flag word in the body.
  // A negative element handles `count` words under one flag; otherwise the single word is queued
  // for that array element.
  int conv = pv::flagged_conversion(word(body, flag_w));
  const unsigned char* data = body.data() + 4 * static_cast<std::size_t>(w);
  if (element < 0) {
    cm_ess_set_attribute(parms, att, data, count, conv);
    return;
  }
  cm_ess_add_fixup(parms, att, word_at(data), conv, element, 0);
}

void convert_feature(const cm_ess_saved_record_s& r) {
  // The body holds the id of a string, and the string names the type. An unknown id and an unknown
  // name both raise bad data, which the caller answers by removing all features.
  auto it = state().cm.strings.find(word(r.body, pv::kFeatureTypeNameWord));
  const pv::FeatureType* type = it == state().cm.strings.end() ? nullptr : pv::feature_type(it->second);
  if (type == nullptr) bad_data("Bad feature type in feature record");
  AttributeId parms_att = att_of("FEATURE_RECORD", "parms");
  if (type->parms_class == nullptr) {
    OM_set_pointer(r.object, parms_att, nullptr);
    return;
  }
  Object* parms = create_cm_object(type->parms_class);
  OM_set_pointer(r.object, parms_att, parms);
  // The flags follow the parameter words as a block of the same length, so the flag of word w is
  // at w + n. Take a one-word parameter and then a two-word one under a single flag, starting at
  // word F: n is 3, the first uses F with flag F + 3, the second F + 1 and F + 2 with flag F + 4.
  int n = pv::flagged_word_count(*type);
  // An instance whose points word is 0 gets none of its flagged parameters; the fixed ones below
  // are still stored.
  bool no_points = std::strcmp(type->name, "INSTANCE") == 0 && word(r.body, pv::kFeatureInstancePointsWord) == 0;
  int w = pv::kFeatureFirstParameterWord;
  for (int p = 0; p < type->flagged_count; ++p) {
    const pv::FlaggedParameter& fp = type->flagged[p];
    AttributeId att = att_of(type->parms_class, fp.attribute);
    if (!no_points) {
      if (fp.flag_per_word) {
        for (int j = 0; j < fp.words; ++j) set_flagged_word(parms, att, r.body, w + j, w + j + n, 0, j);
      } else {
        set_flagged_word(parms, att, r.body, w, w + n, fp.words == 1 ? 0 : fp.words, -1);
      }
    }
    w += fp.words;
  }
  for (int i = 0; i < type->fixed_count; ++i) {
    const pv::FixedParameter& f = type->fixed[i];
    // Fixed parameters carry their own word position and conversion, so they do not depend on the
    // flagged words before them.
    cm_ess_set_attribute(parms, att_of(type->parms_class, f.attribute), r.body.data() + 4 * f.word,
                         f.words == 1 ? 0 : f.words, f.conversion);
  }
}

// Works like convert_feature, but the type name's string id is word 0 and the conversions come
// from the table, without flag words.
void convert_constraint(const cm_ess_saved_record_s& r) {
  auto it = state().cm.strings.find(word(r.body, 0));
  const pv::ConstraintType* type = it == state().cm.strings.end() ? nullptr : pv::constraint_type(it->second);
  if (type == nullptr) bad_data("Bad type in parm constraint record");
  Object* parms = create_cm_object(type->parms_class);
  OM_set_pointer(r.object, att_of("PARM_CONSTRAINT", "parms"), parms);
  for (int i = 0; i < type->field_count; ++i) {
    const pv::BodyField& f = type->fields[i];
    cm_ess_set_attribute(parms, att_of(type->parms_class, f.attribute), r.body.data() + f.offset,
                         f.elements == 1 ? 0 : f.elements, f.conversion);
  }
}

void cm_ess_convert_saved_features() {
  auto& saved = state().saved;
  while (!saved.empty()) {
    // Taken off the list before it is converted, newest first. The conversion adds entries to the
    // fix-up queue, so the list has to be emptied before either fix-up pass runs.
    cm_ess_saved_record_s r = std::move(saved.back());
    saved.pop_back();
    if (r.object == nullptr) continue;
    if (r.kind == 0) convert_feature(r);
    else if (r.kind == 1) convert_constraint(r);
    else bad_data("Bad type of feature in save feature list");
  }
}

// Resolves only entity tags, ahead of the other references, because error 630030 raised here makes
// the caller remove the features. The walk goes from newest to oldest, so if two entries name the
// same attribute, the one queued first is written last and stays.
void cm_ess_fixup_entity_tags() {
  auto& q = state().fixups;
  for (auto it = q.rbegin(); it != q.rend(); ++it) {
    const cm_ess_fixup_s& f = *it;
    if (f.value == 0) continue;
    // Stands before the test for kConvEntity so that each nonzero entry reached is checked, not
    // just the entity ones. An error raised here is not absorbed by the caller and ends the load.
    if (f.conversion < 0 || f.conversion > pv::kConvEssListExpressions) bad_data("Invalid conversion type in fixup list");
    if (f.conversion != pv::kConvEntity) continue;
    tag_t tag = RM_ask_new_tag_of_entity(f.value);
    if (f.element < 0) OM_set_tag(f.object, f.attribute, tag);
    else OM_set_tag_elem(f.object, f.attribute, f.element, tag);
  }
}

Orv::CM_LIST* build_object_list(int header) {
  Orv::CM_LIST* list = nullptr;
  // Guards against a list that leads back into itself. With header 5 -> 1, 1 -> 2 and 2 -> 1,
  // nodes 1 and 2 are added, the second visit to 1 is logged and the walk ends with two elements.
  std::set<int> seen;
  for (int node = find_in(state().cm.headers, header); node != 0; node = find_in(state().cm.next, node)) {
    if (!seen.insert(node).second) {
      ERROR_lprintf("... Cyclic list %d ended at node %d\n", header, node);
      break;
    }
    // An element whose id is unknown still adds a node, with a null object, so the list keeps its
    // length and order.
    Object* o = find_in(state().objects, find_in(state().cm.element, node));
    CM_add_node_to_tail(&list, o);
  }
  return list;
}

// Builds the list a header id stands for. The conversion is the same for the whole walk, so at
// most one of the two lists gets nodes; an unknown header or an empty list gives null. The result
// is untyped because the two list classes go into the same kind of pointer attribute.
void* cm_ess_fixup_list(int header, int conversion) {
  if (conversion == pv::kConvCmListObjects) return build_object_list(header);
  Lists& lists = conversion == pv::kConvEssListExpressions ? state().ess : state().cm;
  Orv::CM_LIST* cm_list = nullptr;
  Orv::ESS_LIST* ess_list = nullptr;
  std::set<int> seen;
  for (int node = find_in(lists.headers, header); node != 0; node = find_in(lists.next, node)) {
    if (!seen.insert(node).second) {
      ERROR_lprintf("... Cyclic list %d ended at node %d\n", header, node);
      break;
    }
    int element = find_in(lists.element, node);
    switch (conversion) {
      case pv::kConvCmListKernixTags: CM_add_ki_node_to_tail(&cm_list, find_in(state().body_map, element)); break;
      case pv::kConvCmListEntities: CM_add_eid_node_to_tail(&cm_list, RM_ask_new_tag_of_entity(element)); break;
      // Here each element is itself the id of a list header, so the outer list holds one inner
      // list of objects per node.
      case pv::kConvCmListOfObjectLists: CM_add_node_to_tail(&cm_list, build_object_list(element)); break;
      case pv::kConvEssListExpressions: ESS_add_node_to_tail(&ess_list, find_in(expressions(), element)); break;
      default: bad_data("Bad conversion type in fixup_list");
    }
  }
  if (ess_list != nullptr) return ess_list;
  return cm_list;
}

// Resolves everything except entity tags and face indexes. After a removal, entries from the CM
// section are passed over; an object reference queued by the ESS section then becomes null, since
// the objects map has been emptied.
void cm_ess_fixup_references(bool features_removed) {
  auto& q = state().fixups;
  for (auto it = q.rbegin(); it != q.rend(); ++it) {
    const cm_ess_fixup_s& f = *it;
    if (f.value == 0 || (features_removed && !f.queued_in_ess)) continue;
    switch (f.conversion) {
      case pv::kConvKernixTag: {
        int tag = find_in(state().body_map, f.value);
        if (f.element < 0) OM_set_ki_tag(f.object, f.attribute, tag);
        else OM_set_ki_tag_elem(f.object, f.attribute, f.element, tag);
        break;
      }
      case pv::kConvObject:
      case pv::kConvExpression: {
        // An unknown id sets the pointer to null, in contrast to matrices and strings, where the
        // attribute is left as it is.
        Object* target = find_in(f.conversion == pv::kConvObject ? state().objects : expressions(), f.value);
        if (f.element < 0) OM_set_pointer(f.object, f.attribute, target);
        else OM_set_pointer_elem(f.object, f.attribute, target, 1, &f.element);
        break;
      }
      case pv::kConvMatrix: {
        auto m = state().matrices.find(f.value);
        if (m == state().matrices.end()) break;
        // A new object is made per reference, so two owners that name the same matrix id do not
        // share one and can be changed or deleted apart.
        Object* matrix = create_cm_object("CM_matrix");
        OM_set_reals(matrix, att_of("CM_matrix", "elements"), 0, pv::kMatrixDoubles, m->second.data());
        if (f.element < 0) OM_set_pointer(f.object, f.attribute, matrix);
        else OM_set_pointer_elem(f.object, f.attribute, matrix, 1, &f.element);
        break;
      }
      case pv::kConvCmString:
      case pv::kConvEssString: {
        // String ids are unique only within their section, so the conversion type has to pick the
        // table.
        Lists& lists = f.conversion == pv::kConvCmString ? state().cm : state().ess;
        auto s = lists.strings.find(f.value);
        if (s != lists.strings.end()) OM_set_string(f.object, f.attribute, s->second.c_str());
        break;
      }
      case pv::kConvCmListKernixTags:
      case pv::kConvCmListEntities:
      case pv::kConvCmListObjects:
      case pv::kConvCmListOfObjectLists:
      case pv::kConvEssListExpressions:
        OM_set_pointer(f.object, f.attribute, cm_ess_fixup_list(f.value, f.conversion));
        break;
      default:
        // Entity and face-index entries arrive here and are left alone. The range is tested again
        // because the first pass does not run, or stops early, when the features were removed.
        if (f.conversion < 0 || f.conversion > pv::kConvEssListExpressions)
          bad_data("Invalid conversion type in fixup list");
        break;
    }
  }
}

void cm_ess_fixup_face_indexes() {
  for (auto it = state().fixups.rbegin(); it != state().fixups.rend(); ++it) {
    const cm_ess_fixup_s& f = *it;
    if (f.conversion != pv::kConvFaceIndex || f.value == 0) continue;
    // The queued id may name another kind of object or none. The cast then gives null and the
    // number stays as read, as it does when the record says that its face index is not a tag.
    auto* frec = dynamic_cast<Orv::FEATURE_RECORD*>(find_in(state().objects, f.extra));
    if (frec == nullptr || !CM__face_index_is_tag(frec)) continue;
    Object* labelled = find_in(state().objects, f.value);
    if (labelled == nullptr) continue;  // no object under that index: it stays as read
    int index = CM_convert_tag_to_int(labelled);
    if (f.element < 0) OM_set_int(f.object, f.attribute, index);
    else OM_set_int_elem(f.object, f.attribute, f.element, index);
  }
}

// ---------------------------------------------------------------------------
// Feature removal
// ---------------------------------------------------------------------------
enum class RemovalReason { NoExpressions, Unreadable };

// Has to run before the object is deleted, since the lists are found through its pointers. SM_free
// releases only the array of pointers; the lists themselves go in the loop.
void delete_lists_of(Object* object) {
  int count = 0;
  Object** lists = nullptr;
  OM_ask_all_pointer_references(object, Orv::CM_ask_class_id("CM_LIST"), &count, &lists);
  for (int i = 0; i < count; ++i) CM_delete_node_list(static_cast<Orv::CM_LIST*>(lists[i]));
  SM_free(lists);
}

void cm_ess_remove_corrupt_features(RemovalReason reason, Orv::CM_part* cm) {
  bool none = reason == RemovalReason::NoExpressions;
  ERROR_lprintf("... Removing corrupt features %s\n",
                none ? "because there are no expressions" : "because data is unreadable");
  const char* line = none ? "Pre-V10 part had features but no expressions, features removed"
                          : "Pre-V10 part had corrupt features, features removed";
  mtErrorDialog("Bad ZJ-Concept data", &line, 1);
  // The objects deleted here: no queued reference or expression entry may name them.
  std::set<const Object*> deleted;
  // Each object loses its lists, is taken out of the part and is noted as deleted before
  // OM_delete_object runs. The set is used below only to compare addresses, so the pointers in it
  // are not followed.
  if (cm != nullptr) {
    for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
      delete_lists_of(frec);
      cm->RemoveFeatureRecord(frec);
      deleted.insert(frec);
      OM_delete_object(frec);
    }
    for (Object* o : cm->Objects()) {
      delete_lists_of(o);
      cm->RemoveObject(o);
      deleted.insert(o);
      OM_delete_object(o);
    }
    for (Object* o : cm->BodyReferences()) {
      delete_lists_of(o);
      cm->RemoveBodyReference(o);
      deleted.insert(o);
      OM_delete_object(o);
    }
    for (Object* o : cm->FaceReferences()) {
      delete_lists_of(o);
      cm->RemoveFaceReference(o);
      deleted.insert(o);
      OM_delete_object(o);
    }
    for (Object* o : cm->EdgeReferences()) {
      delete_lists_of(o);
      cm->RemoveEdgeReference(o);
      deleted.insert(o);
      OM_delete_object(o);
    }
    delete_lists_of(cm);
    cm->ResetFeatureCount(0);
    cm->ResetTimeStamp(0);
    // The part's lists have just been deleted, so these pointers must not go on naming them.
    OM_set_pointer(cm, att_of("CM_part", "body_tag_list"), nullptr);
    OM_set_pointer(cm, att_of("CM_part", "body_eid_list"), nullptr);
  }
  // Objects deleted above may still be named by queued references: forget them.
  state().objects.clear();
  std::vector<cm_ess_fixup_s> kept;
  // An entry stays only if the ESS section queued it and its object was not deleted above. The
  // later reference pass writes through these pointers.
  for (const cm_ess_fixup_s& f : state().fixups)
    if (f.queued_in_ess && deleted.count(f.object) == 0) kept.push_back(f);
  state().fixups.swap(kept);
  for (auto it = expressions().begin(); it != expressions().end();) {
    if (deleted.count(it->second) != 0)
      it = expressions().erase(it);
    else
      ++it;
  }
  // The saved records point at deleted objects, so records not yet converted when the error came
  // must not be taken up again.
  state().saved.clear();
  tag_t work = CONTEXT_ask_work_part();
  if (work == NULL_TAG) return;
  // The tags are gathered first, so that es7077 does not act on the solids while the type cursor
  // is still stepping through them.
  std::vector<tag_t> solids;
  RM_type_cursor_t cursor{};
  for (tag_t s = RM_start_type_cycle_in_part(work, RM_TYPE_SOLID, &cursor); s != NULL_TAG;
       s = RM_next_entity_by_type(&cursor))
    if (RM_ask_entity_subtype(s) == 1) solids.push_back(s);
  for (tag_t s : solids) es7077(s);
}

// ---------------------------------------------------------------------------
// The section reader
// ---------------------------------------------------------------------------
// Integers up to and including one of -1.
void cm_ess_skip_ints() {
  // The empty body is intended: the condition does the reading, and the -1 is consumed too.
  while (read_int() != -1) {
  }
}

void cm_ess_read_sections() {
  // Items may come in any order and may repeat; each starts with one character. An unknown
  // character is passed over by itself, without any data being consumed for it.
  for (char tag = read_char(); tag != pv::kItemEnd; tag = read_char()) {
    switch (tag) {
      case pv::kItemSkipRun: cm_ess_skip_ints(); break;
      case pv::kItemGlobals: cm_ess_read_globals(); break;
      case pv::kItemBodyCount: {
        int count = read_int();
        if (!state().reading_ess) {
          state().body_map.clear();
          // The stored count is only a hint for the capacity, limited at both ends: -5 reserves
          // nothing and 100000 reserves 65536. The entries come from walking the bodies, so a
          // wrong count loses none. In the ESS section the count is read and not used.
          state().body_map.reserve(static_cast<std::size_t>(std::clamp(count, 0, kMaxBodyMapCapacity)));
          state().body_map_made = true;
          PSLOAD_for_all_bodies(state().data, cm_ess_map_body_ptags, nullptr);
        }
        break;
      }
      case pv::kItemIgnored: read_int(); break;
      case pv::kItemRecords: cm_ess_read_entities(); break;
      default: break;
    }
  }
}

bool has_absorbed_code(const Orv::Error::Exception& e, std::initializer_list<int> codes) {
  for (int c : codes)
    if (e.askCode() == c) return true;
  return false;
}

// Runs once per section. The CM call stops after reading and leaves its state for the ESS call,
// which goes on to complete the conversion and then cleans up.
void cm_ess_convert_part(Orv::PSLOAD_data* data, int channel, int section_type, Object* part) {
  ReaderState& s = state();
  s.channel = channel;
  s.data = data;
  s.revision = revins;
  if (!s.maps_initialised) {
    // Any expressions map left from an earlier load names objects that may be gone.
    expressions().clear();
    s.maps_initialised = true;
  }
  bool ess = section_type == pv::kSectionExpressions;
  s.section_part = part;
  s.section_class = ess ? "ESS_part" : "CM_part";
  if (ess) s.ess_part = static_cast<Orv::ESS_part*>(part);
  else s.cm_part = static_cast<Orv::CM_part*>(part);
  s.reading_ess = ess;
  cm_ess_read_sections();
  s.reading_ess = false;
  // No cleanup here: the saved records, maps and queue of the CM section are needed by the ESS
  // call.
  if (!ess) return;

  Orv::CM_part* cm = s.cm_part;
  // The test looks at the expressions of the part, not at the map of old ids. Without a CM part
  // there are no features to remove, and the state is just dropped.
  if (s.ess_part == nullptr || s.ess_part->expressions.empty()) {
    if (cm != nullptr) cm_ess_remove_corrupt_features(RemovalReason::NoExpressions, cm);
    cm_ess_cleanup();
    return;
  }
  bool removed = false;
  try {
    cm_ess_convert_saved_features();
  } catch (const Orv::Error::Exception& e) {
    // Only these codes mean that the features can be given up and the rest of the part kept.
    // Others go on to guarded.
    if (!has_absorbed_code(e, {580048, 630030, pv::kErrorBadSectionData})) throw;
    cm_ess_remove_corrupt_features(RemovalReason::Unreadable, cm);
    removed = true;
  }
  if (!removed) {
    try {
      cm_ess_fixup_entity_tags();
    } catch (const Orv::Error::Exception& e) {
      if (e.askCode() != 630030) throw;
      cm_ess_remove_corrupt_features(RemovalReason::Unreadable, cm);
      removed = true;
    }
  }
  // Runs after a removal as well, because references made by the ESS section still need their
  // targets. It comes before stripping and the post-conversion actions, which work on the part as
  // completed here.
  cm_ess_fixup_references(removed);
  if (!removed) {
    cm_ess_fixup_face_indexes();
    PSLOAD_for_all_bodies(data, cm_ess_convert_body_attributes, nullptr);
  }
  // Also done after a removal, when bodies may be left that nothing in the part uses any more.
  if (cm != nullptr) PSLOAD_for_all_bodies(data, cm_ess_strip_unused_body, cm);
  if (!removed && cm != nullptr) CM_kernix_post_conv_actions(cm, data, cm_ess_post_conv_callback, nullptr);
  cm_ess_cleanup();
}

// Runs a call of the reader; every exception leaves it idle, with this file's
// place added. `drop_expressions`: the expressions map goes too.
template <class Body>
void guarded(Body&& body, int line, bool drop_expressions) {
  try {
    body();
  } catch (...) {
    // The current exception has to be taken inside the handler. Cleanup follows, so the next load
    // does not meet half-filled maps or pointers into this part.
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kStamp, line);
    cm_ess_cleanup();
    if (drop_expressions) expressions().clear();
    e.reThrow();
  }
}

}  // namespace

void CM_part_convert(Orv::PSLOAD_data* data, int channel, unsigned cm_part_tag) {
  guarded(
      [&] {
        // A new load: the expressions map of an earlier one is stale.
        expressions().clear();
        // The part pointer is looked up inside the guarded call, so a failure there is reported
        // and cleaned up like one during reading.
        cm_ess_convert_part(data, channel, pv::kSectionConceptModel, CM__ask_part_ptr_of_tag(cm_part_tag));
      },
      __LINE__, false);
}

// Expects the state left by CM_part_convert for the same load. If it fails, the expressions map is
// emptied too, as its objects may belong to a part that was not completed.
void ESS_part_convert(Orv::PSLOAD_data* data, int channel, unsigned ess_part_tag) {
  guarded([&] { cm_ess_convert_part(data, channel, pv::kSectionExpressions, ESS__ask_part(ess_part_tag)); }, __LINE__,
          true);
}

// Gives the same value through the result and through `eid`, which may be null. A null or unknown
// old id gives 0. Answers are there from the ESS call until the map is erased, reset or cleared by
// the next load.
unsigned cm_ess_ask_expression_eid(const int* old_expression_id, unsigned* eid) {
  Object* expr = old_expression_id == nullptr ? nullptr : find_in(expressions(), *old_expression_id);
  unsigned value = expr == nullptr ? 0u : ESS_ask_eid_of_object(expr);
  if (eid != nullptr) *eid = value;
  return value;
}

// Forgets the old ids only; the expression objects are not deleted.
void cm_ess_erase_expression_table() { expressions().clear(); }
