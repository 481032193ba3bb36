// Drafting data access: one table of record layouts drives every reader and writer;
// the occurrence rule and the pattern-data branch each live in one place.
#include "drafting/ann_data_access.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "drafting/record_access.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Record-code indexes of the drafting records.
enum : int {
  // These are indexes, not record codes: code() turns one into the code the rm routines take, so
  // passing an index straight to an rm call would name a different record. Bare numbers further
  // down, such as 1070 and 1368, are indexes of the same sort.
  kDraftDoubles = 2,
  kDraftInts = 4,
  kArc = 34,
  kLinks = 38,
  kAidPoint = 40,
  kLine = 44,
  kDimInt = 46,
  kDimDouble = 62,
  kLineSegment = 100,
  kArcSegment = 102,
  kTextLine = 104,
  kLength = 106,
  kSymbol = 1128,
  kArrow = 1116,
  kSymbolBlock = 1200,
  kText = 1202,
  kXhatch = 1218,
  kCrosshatchAssoc = 1328,
  kAidAssoc = 1330,
  kDimParms = 1362,
  kDim1366 = 1366,
  kDimLengths = 1372,
  kDim1556 = 1556,
  kReadOnlyAssoc = 1560,
  kSubtype18List = 1562,
  kSubtype18First = 1564,
  kDim1566 = 1566,
};

// The entity type ann_add_assoc tests for when it links an object to a subtype 18 dimension; an
// object of this type gets no kSubtype18First record.
constexpr int kOrdinateMarginType = 135;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::elements_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;

// The rm routines take their arguments by address, so the code goes into a local and the by-value
// parameters supply the rest. Records and fields count from 1, and out needs room for count
// values.
void read_ints(tag_t entity, int index, int record, int first, int count, int* out) {
  int c = code(index);
  rm422(&entity, &c, &record, &first, &count, out);
}

void read_reals(tag_t entity, int index, int record, int first, int count, double* out) {
  int c = code(index);
  rm423(&entity, &c, &record, &first, &count, out);
}

// Writes to the tag as given, without looking for a prototype or testing for an occurrence; the
// callers have to run ES__reject_occurrence before they get here.
void write_ints(tag_t entity, int index, int record, int first, int count, const int* values) {
  int c = code(index);
  rm432(&entity, &c, &record, &first, &count, values);
}

void write_reals(tag_t entity, int index, int record, int first, int count, const double* values) {
  int c = code(index);
  rm433(&entity, &c, &record, &first, &count, values);
}

// ---------------------------------------------------------------------------
// Record layouts: which fields of a record fill the int and double outputs
// ---------------------------------------------------------------------------
struct Run {
  // Field number counted from 1. A run whose count stays 0 is an unused slot of the layout's array
  // and is skipped by both read_layout and write_layout.
  int first = 0;
  int count = 0;
};

// Runs are packed back to back in the output, so a position there differs from the field number.
// kSymbolLayout, for example, puts fields 2 to 4 into ints[0..2] and fields 5 and 9 into reals[0]
// and reals[1]. The two masks count output positions, so reordering runs means revising the masks
// as well.
struct Layout {
  int index;                  // record-code index
  std::array<Run, 2> ints;    // fields read into the int output, in order
  std::array<Run, 7> reals;   // fields read into the double output, in order
  unsigned lengths = 0;       // bit i: double output i is a length
  unsigned points = 0;        // bit i: double outputs i and i + 1 are a 2D point
};

// A mask of count ones starting at bit first: bits(0, 2) is ((1 << 2) - 1) << 0 = 3. The count
// must stay below 32, because shifting a 32-bit unsigned by its full width is undefined.
constexpr unsigned bits(int first, int count) { return ((1u << count) - 1u) << first; }

// Layouts without masks give the stored values unchanged even when read through an occurrence.
// Here fields 1 to 6 fill six ints and fields 7 to 10 fill four doubles; the array sizes in the
// matching reader and writer signatures must agree with these counts.
const Layout kParms1194{1194, {{{1, 6}}}, {{{7, 4}}}};
const Layout kParms1192{1192, {{{1, 23}}}, {{{24, 6}}}};
const Layout kParms1190{1190, {{{1, 23}}}, {{{24, 5}}}};
const Layout kParms1188{1188, {{{1, 23}}}, {{{24, 6}}}};
const Layout kParms1196{1196, {{{1, 5}}}, {{{6, 6}}}};
const Layout kParms1182{1182, {{{1, 5}}}, {{{6, 7}}}};
const Layout kParms1222{1222, {{{1, 5}}}, {{{6, 7}}}};
const Layout kParms1364{1364, {{{1, 6}}}, {{{7, 9}}}};
const Layout kParms1176{1176, {{{1, 22}}}, {}};
// The int run starts at field 7; the string of this record is item 1 and travels separately,
// through rm425 and rm435.
const Layout kParms1218{kXhatch, {{{7, 9}}}, {{{16, 13}}}};
const Layout kParms1070{1070, {{{1, 3}}}, {{{4, 2}}}, bits(0, 2)};
// bits(0, 14) is 0x3FFF, and dropping bit 11 leaves 0x37FF. Double output 11, which is field 33 +
// 11 = 44, is therefore not scaled for an occurrence while the other thirteen are.
const Layout kParms1362{kDimParms, {{{1, 32}}}, {{{33, 14}}}, bits(0, 14) & ~(1u << 11)};
const Layout kParms1566{kDim1566, {{{1, 1}}}, {{{2, 1}, {6, 1}}}};
const Layout kParms1556{kDim1556, {{{1, 5}}}, {}};
const Layout kParms1372{kDimLengths, {}, {{{1, 4}}}, bits(0, 2)};
const Layout kSymbolLayout{kSymbol, {{{2, 3}}}, {{{5, 1}, {9, 1}}}, bits(0, 2)};
// Field 1 is left out because the record's link is handled apart, by link_of when reading and by
// add_link when writing.
const Layout kSymbolBlockLayout{kSymbolBlock, {{{2, 4}}}, {{{6, 1}, {10, 2}}}};
const Layout kAidPointLayout{kAidPoint, {}, {{{1, 2}}}, 0, 1u};
// Bits 0 and 2 mark outputs 0-1 and 2-3 as the two end points of the segment, each transformed as
// a pair.
const Layout kSegmentLayout{kLineSegment, {}, {{{1, 4}}}, 0, 1u | 4u};
// Centre and radius lie in the same arc record but have a layout each, so either can be read or
// written without touching the other.
const Layout kArcCentre{kArc, {}, {{{4, 2}}}, 0, 1u};
const Layout kArcRadius{kArc, {}, {{{12, 1}}}, 1u};
// Text data in the order the callers use: 19, 15, 7-8, 23-25, 35, 39, 43.
const Layout kTextData{kText, {}, {{{19, 1}, {15, 1}, {7, 2}, {23, 3}, {35, 1}, {39, 1}, {43, 1}}}};
// Text sizes 19, 35, 39, 43: all but 35 are lengths.
const Layout kTextSizes{kText, {}, {{{19, 1}, {35, 1}, {39, 1}, {43, 1}}}, 1u | 4u | 8u};
// Six doubles from fields 4, 5, 12, 16, 20 and 24. The first int is a packed word: its two low
// bytes are separate values, which the readers split and ann_set_arrow_data expects already
// joined.
const Layout kArrowData{kArrow, {{{1, 3}}}, {{{4, 2}, {12, 1}, {16, 1}, {20, 1}, {24, 1}}}};

// Where a reader reads and how its values are carried into an occurrence. This is
// the one place of the occurrence rule: a proto source reads the prototype and
// leaves the values; an occ source of an occurrence reads the prototype and carries
// lengths (OCC_transform_length) and 2D points (ES__xform_dim_2d_point, with the
// prototype's origin and matrix) into the occurrence.
class Source {
 public:
  // With no occurrence kept, length(), point() and carry() return at once, so the values come out
  // exactly as the prototype stores them.
  static Source proto(tag_t tag) { return Source(ES__find_prototype_of_occ(tag), NULL_TAG); }
  static Source occ(tag_t tag) {
    // An entity that is not an occurrence is its own source and needs no transformation, so the
    // origin and matrix are not fetched for it.
    if (!OCC_is_occurrence(tag)) return Source(tag, NULL_TAG);
    Source s(OCC_ask_prototype_of_occ(tag), tag);
    ANN_ask_origin(s.read_, s.origin_);
    s.matrix_ = ES_ask_matrix_tag_of_entity(s.read_);
    return s;
  }

  tag_t entity() const { return read_; }
  tag_t occurrence() const { return occ_; }

  void length(double* v) const {
    if (occ_ == NULL_TAG) return;
    // The result starts as the input, so the value survives if the call leaves its output alone.
    double out = *v;
    OCC_transform_length(*v, occ_, &out);
    *v = out;
  }
  void point(double* p) const {
    if (occ_ == NULL_TAG) return;
    // A separate result array keeps p intact as the input while the call runs, and both
    // coordinates are stored together afterwards.
    double out[2] = {p[0], p[1]};
    ES__xform_dim_2d_point(p, occ_, origin_, matrix_, out);
    p[0] = out[0];
    p[1] = out[1];
  }
  // Carries the lengths and points a layout names into the occurrence.
  void carry(const Layout& l, double* reals) const {
    // Returning here keeps stored values exact for an entity that is not an occurrence. Past this
    // point, a point bit i also covers position i + 1, so adjacent point bits, or a length bit on
    // a point's coordinate, would transform the same value twice.
    if (occ_ == NULL_TAG) return;
    for (int i = 0; i < 32; ++i) {
      if (l.lengths & (1u << i)) length(&reals[i]);
      if (l.points & (1u << i)) point(&reals[i]);
    }
  }

 private:
  Source(tag_t read, tag_t occ) : read_(read), occ_(occ) {}
  tag_t read_;
  tag_t occ_;
  double origin_[3] = {0, 0, 0};
  tag_t matrix_ = NULL_TAG;
};

// Reads record `record` of an entity by a layout (ints and reals may be null when
// the layout has none) and carries the values into the occurrence.
void read_layout(const Source& src, tag_t entity, const Layout& l, int record, int* ints, double* reals) {
  // at is the next free output position and grows by each run's count. With kTextData, field 19
  // lands at 0, field 15 at 1, fields 7-8 at 2-3, fields 23-25 at 4-6, and fields 35, 39 and 43 at
  // 7, 8 and 9.
  int at = 0;
  for (const Run& r : l.ints) {
    if (r.count == 0) continue;
    read_ints(entity, l.index, record, r.first, r.count, ints + at);
    at += r.count;
  }
  // The doubles have an output array of their own, so packing starts again at 0.
  at = 0;
  for (const Run& r : l.reals) {
    if (r.count == 0) continue;
    read_reals(entity, l.index, record, r.first, r.count, reals + at);
    at += r.count;
  }
  // Carrying waits until every run is read, because the masks refer to positions in the finished
  // output. Layouts without doubles pass null and are skipped.
  if (reals != nullptr) src.carry(l, reals);
}

// The mirror of read_layout without the carry step: the length and point masks are not consulted,
// so values must already be in the entity's own terms. Doubles read through an occurrence source
// cannot simply be written back to the prototype.
void write_layout(tag_t entity, const Layout& l, int record, const int* ints, const double* reals) {
  int at = 0;
  for (const Run& r : l.ints) {
    if (r.count == 0) continue;
    write_ints(entity, l.index, record, r.first, r.count, ints + at);
    at += r.count;
  }
  at = 0;
  for (const Run& r : l.reals) {
    if (r.count == 0) continue;
    write_reals(entity, l.index, record, r.first, r.count, reals + at);
    at += r.count;
  }
}

// The kinds of writers.
int create_record(tag_t entity, int index) {
  // rm206 hands back the number of the new record, which the caller needs to address the fields it
  // fills next.
  int c = code(index);
  int record = 0;
  rm206(&entity, &c, &record);
  return record;
}

// Record number = the prototype's count of the code; one record made first when none.
int create_if_none(tag_t entity, int index) {
  // With three records this returns 3, so the caller rewrites the last one; with none it creates
  // one and returns its number. Repeated calls therefore do not pile up records, unlike
  // write_created.
  int n = count_of(ES__find_prototype_of_occ(entity), index);
  return n == 0 ? create_record(entity, index) : n;
}

// Adds a record on each call rather than updating an existing one. The occurrence check has to
// come first, or a record could be created before the entity is refused.
void write_created(tag_t tag, const Layout& l, const int* ints, const double* reals) {
  ES__reject_occurrence(tag);
  write_layout(tag, l, create_record(tag, l.index), ints, reals);
}

// ---------------------------------------------------------------------------
// Objects and their sub-entities
// ---------------------------------------------------------------------------
int kind_index(int kind) {
  // The default covers lines and also any unknown kind, so a wrong kind is read as a line instead
  // of being reported.
  switch (kind) {
    case ANN_OBJ_ARC: return kArc;
    case ANN_OBJ_TEXT: return kText;
    case ANN_OBJ_ARROW: return kArrow;
    default: return kLine;
  }
}

// Slot 0 of the block holds the entity the current-object readers work on. Those readers take it
// from here and not from their handle argument, so a reader that ignores its handle depends on the
// block already being set to the right object.
tag_t current_entity() { return zjhost::block("eddba")->get_tag(0); }
// Slot 4 passes the symbol sub-entity from ann_obj_ask_symbol_count to ann_obj_ask_symbol, so it
// holds the result of the latest count call.
void set_symbol_entity(tag_t sub) { zjhost::block("eddba")->set_tag(4, sub); }
tag_t symbol_entity() { return zjhost::block("eddba")->get_tag(4); }

// While this holds, the current-object readers that test it take their data from the pat_ routines
// instead of from the entity's records.
bool pattern_on() { return patflg() == 1; }

void use_handle(const int* handle) { du101(handle); }

// Line 1 .. of the text's sub-entity: record 104 int 7 and its string (bounded).
void text_line_of(tag_t sub, int line, int* word, int* length, char* chars) {
  // The buffer must hold ANN_TEXT_LINE_MAX + 1 characters: the capacity passed to rm425 leaves out
  // the terminator, and the returned length is clamped before it is used as the index of that
  // terminator.
  read_ints(sub, kTextLine, line, 7, 1, word);
  int c = code(kTextLine);
  int item = 1;
  int capacity = ANN_TEXT_LINE_MAX;
  *length = 0;
  rm425(&sub, &c, &line, &item, &capacity, chars, length);
  *length = std::clamp(*length, 0, ANN_TEXT_LINE_MAX);
  chars[*length] = '\0';
}

void symbol_count_of(const tag_t* tag, int index, int object, tag_t* sub, int* count) {
  // Link and count are read from the prototype, where the records are. A missing sub-entity gives
  // a null tag and a count of 0.
  Source src = Source::occ(*tag);
  *sub = entity_link_of(src.entity(), index, object);
  *count = *sub == NULL_TAG ? 0 : count_of(*sub, kSymbol);
  // This has to follow the count, which needs the prototype's sub-entity. Handing out an
  // occurrence of it lets ann_ask_symbol, given this tag, carry the symbol's lengths into the
  // occurrence too.
  if (src.occurrence() != NULL_TAG && *sub != NULL_TAG) *sub = OCC_establish_occurrence(src.occurrence(), *sub);
}

// ---------------------------------------------------------------------------
// Associativity code pairs by entity type and subtype
// ---------------------------------------------------------------------------
struct AssocPair {
  // The subtype range includes both ends; a type with separate ranges has one row for each.
  int type;
  int first_subtype;
  int last_subtype;
  int index;  // the link code; its back-reference is index + 1
};
const AssocPair kAssocPairs[] = {
    {RM_TYPE_DRAFTING_AID, 2, 4, kAidAssoc},         {RM_TYPE_DRAFTING_AID, 13, 17, kAidAssoc},
    {RM_TYPE_DRAFTING_AID, 6, 6, kCrosshatchAssoc},  {RM_TYPE_DRAFTING_AID, 11, 12, kCrosshatchAssoc},
};
// The code lists of associativities, in the order they are looked for.
constexpr int kAssocLists[] = {kLinks, kAidAssoc, kCrosshatchAssoc, kReadOnlyAssoc};

// An aid of subtype 14 falls into 13-17 and gives kAidAssoc; one of subtype 5 matches no row and
// gives kLinks, as does any entity that is not an aid. This choice is made when adding; the
// readers search kAssocLists for the first list with records instead.
int assoc_index(int type, int subtype) {
  for (const AssocPair& p : kAssocPairs)
    if (p.type == type && subtype >= p.first_subtype && subtype <= p.last_subtype) return p.index;
  return kLinks;
}

bool is_subtype_18_dimension(tag_t tag) {
  int type = 0;
  int subtype = 0;
  RM_ask_entity_type_and_subtype(tag, &type, &subtype);
  return type == RM_TYPE_DIMENSION && subtype == 18;
}

// Creates the link together with its partner code at index + 1 and returns the new record's
// number. The callers then fill that record from field 2 on, so the index must be one whose
// neighbour really is its back-reference.
int add_link(tag_t entity, int index, tag_t object) {
  int c = code(index);
  int partner = code(index + 1);
  int record = 0;
  rm208(&entity, &c, &partner, &object, &record);
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------
// Current-object readers
// ---------------------------------------------------------------------------
void ann_obj_start(const int* handle, int cursor[3], const int* mask, int* kind) {
  // The cursor is {kind, object number within the kind, number of objects of that kind}. Zeroing
  // it makes ann_obj_next begin at kind 1, so this call already delivers the first object. The
  // kind pointer may be null here, but ann_obj_next writes through its own unconditionally.
  use_handle(handle);
  cursor[0] = 0;
  cursor[1] = 0;
  cursor[2] = 0;
  int ignored = 0;
  ann_obj_next(handle, cursor, mask, kind != nullptr ? kind : &ignored);
}

// Steps through the objects of one kind, then looks for the next kind in the mask that has
// objects. With just bit 1 set and two objects of kind 1, the cursors are {1,1,2} and {1,2,2},
// then {0,0,0} with ANN_OBJ_NONE. Calling again after that starts over from kind 1.
void ann_obj_next(const int* handle, int cursor[3], const int* mask, int* kind) {
  use_handle(handle);
  if (cursor[1] < cursor[2]) {
    ++cursor[1];
    *kind = cursor[0];
    return;
  }
  tag_t entity = current_entity();
  for (;;) {
    // The max keeps a negative kind in the caller's cursor from reaching the shift below; the
    // search then begins at kind 1.
    cursor[0] = std::max(cursor[0], 0) + 1;
    // The count must be cleared for every kind: a kind outside the mask is not counted, and a
    // count left over from the previous kind would make it look present.
    cursor[1] = 0;
    cursor[2] = 0;
    // ANN_OBJ_ARROW is the highest kind, so passing it ends the walk. Adding a kind above it means
    // moving this limit.
    if (cursor[0] > ANN_OBJ_ARROW) {
      cursor[0] = 0;
      *kind = ANN_OBJ_NONE;
      return;
    }
    if (*mask & (1 << cursor[0])) ann_ask_object_count(&entity, &cursor[0], &cursor[2]);
    if (cursor[2] != 0) {
      cursor[1] = 1;
      *kind = cursor[0];
      return;
    }
  }
}

void ann_obj_ask_draft_type(const int* handle, const int cursor[3], int* type) {
  (void)handle;
  if (pattern_on()) {
    pat_draft_type(type);
    return;
  }
  // The type sits in field 1 for arrows and in field 2 for the other kinds. For lines, arcs and
  // arrows only the low byte is returned, as the rest of the word can hold other data; for text
  // the whole field is the type.
  tag_t entity = ES__find_prototype_of_occ(current_entity());
  int word = 0;
  switch (cursor[0]) {
    case ANN_OBJ_TEXT: read_ints(entity, kText, cursor[1], 2, 1, type); return;
    case ANN_OBJ_ARROW: read_ints(entity, kArrow, cursor[1], 1, 1, &word); break;
    default: read_ints(entity, kind_index(cursor[0]), cursor[1], 2, 1, &word); break;
  }
  *type = word & 0xFF;
}

void ann_obj_ask_attribute(const int* handle, const int cursor[3], int* attribute) {
  (void)handle;
  tag_t entity = ES__find_prototype_of_occ(current_entity());
  // Field 4 for text, 2 for arrows, 3 for lines and arcs. For an arrow this is the same value that
  // ann_obj_ask_arrow_data returns as ints[2] when it reads the records.
  int field = cursor[0] == ANN_OBJ_TEXT ? 4 : cursor[0] == ANN_OBJ_ARROW ? 2 : 3;
  read_ints(entity, kind_index(cursor[0]), cursor[1], field, 1, attribute);
}

void ann_obj_ask_line_segment_count(const int* handle, const int cursor[3], int* count) {
  (void)handle;
  if (pattern_on()) {
    pat_line_num_segs(count);
    return;
  }
  tag_t entity = current_entity();
  ann_ask_line_segment_count(&entity, &cursor[1], count);
}

void ann_obj_ask_line_segments(const int* handle, const int cursor[3], const int* first, const int* count,
                               double* points) {
  use_handle(handle);
  // A count of zero or less leaves points untouched.
  if (*count <= 0) return;
  if (pattern_on()) {
    pat_line_endpoints(first, count, points);
    return;
  }
  tag_t entity = current_entity();
  // Four doubles for each segment: first = 3 and count = 2 put segment 3 into points[0..3] and
  // segment 4 into points[4..7], so the caller needs room for 4 * count values.
  for (int s = 0; s < *count; ++s) {
    int segment = *first + s;
    ann_ask_line_segment(&entity, &cursor[1], &segment, points + 4 * s);
  }
}

void ann_obj_ask_arc(const int* handle, const int cursor[3], double centre[2], double* radius, double* start,
                     double* end) {
  use_handle(handle);
  if (pattern_on()) {
    int segments = 0;
    pat_arc_num_segs(&segments);
    pat_arc_data(centre, radius, start, end);
    // For a single segment the angles of that segment replace the ones pat_arc_data gave; for any
    // other number of segments those stand.
    if (segments == 1) {
      double angles[2] = {0, 0};
      pat_arc_angles(&segments, angles);
      *start = angles[0];
      *end = angles[1];
    }
    return;
  }
  tag_t entity = current_entity();
  ann_ask_arc_center(&entity, &cursor[1], centre);
  ann_ask_arc_radius(&entity, &cursor[1], radius);
  // The angles are read from the prototype's sub-entity and stay as stored, while centre and
  // radius above have been carried into the occurrence.
  tag_t sub = entity_link_of(ES__find_prototype_of_occ(entity), kArc, cursor[1]);
  int n = sub == NULL_TAG ? 0 : count_of(sub, kArcSegment);
  *start = 0.0;
  *end = 0.0;
  if (n == 0) return;
  // The arc runs from field 1 of its first segment to field 2 of its last. Segments 0 to 1, 1 to 2
  // and 2 to 3 give start 0 and end 3. An arc without segments has already returned with both at
  // 0.
  read_reals(sub, kArcSegment, 1, 1, 1, start);
  read_reals(sub, kArcSegment, n, 2, 1, end);
}

void ann_obj_ask_text_data(const int* handle, const int cursor[3], double data[10]) {
  use_handle(handle);
  if (pattern_on()) {
    pat_text_data(data);
    return;
  }
  // The ten values come out as the prototype stores them, even for an occurrence.
  // ann_obj_ask_text_sizes does carry fields 19, 39 and 43, so the two readers can differ for
  // those fields on the same text.
  tag_t entity = ES__find_prototype_of_occ(current_entity());
  read_layout(Source::proto(entity), entity, kTextData, cursor[1], nullptr, data);
}

void ann_obj_ask_text_font(const int* handle, const int cursor[3], int* font) {
  (void)handle;
  if (pattern_on()) {
    pat_text_font(font);
    return;
  }
  tag_t entity = current_entity();
  ann_ask_text_font(&entity, &cursor[1], font);
}

void ann_obj_ask_text_just(const int* handle, const int cursor[3], int* justification) {
  (void)handle;
  if (pattern_on()) {
    pat_text_just(justification);
    return;
  }
  tag_t entity = current_entity();
  ann_ask_text_just(&entity, &cursor[1], justification);
}

void ann_obj_ask_text_first_line(const int* handle, const int cursor[3], int* word, int* length,
                                 char chars[ANN_TEXT_LINE_MAX + 1], int state[2]) {
  // Word, length and string are set to empty values first, so a text without lines still gives the
  // caller a terminated string.
  use_handle(handle);
  *word = 0;
  *length = 0;
  chars[0] = '\0';
  int lines = 0;
  if (pattern_on()) {
    pat_text_line_count(&lines);
    if (lines > 0) {
      int one = 1;
      int capacity = ANN_TEXT_LINE_MAX;
      pat_text_string(&one, &capacity, word, length, chars);
      *length = std::clamp(*length, 0, ANN_TEXT_LINE_MAX);
      chars[*length] = '\0';
    }
  } else {
    tag_t entity = current_entity();
    ann_ask_text_line_count(&entity, &cursor[1], &lines);
    if (lines > 0) {
      int one = 1;
      ann_ask_text_line(&entity, &cursor[1], &one, word, length, chars);
    }
  }
  // Tells the caller how to go on after the first line: five lines give {5, 2}, the total and the
  // next line to read; one line or none gives {0, 0}, nothing more to fetch.
  state[0] = lines > 1 ? lines : 0;
  state[1] = lines > 1 ? 2 : 0;
}

void ann_obj_ask_text_sizes(const int* handle, const int cursor[3], double* size19, double* size35,
                            double* size39, double* size43) {
  use_handle(handle);
  tag_t entity = current_entity();
  double sizes[3] = {0, 0, 0};
  ann_ask_text_sizes(&entity, &cursor[1], size19, sizes);
  *size35 = sizes[0];
  *size39 = sizes[1];
  *size43 = sizes[2];
}

void ann_obj_ask_text_field15(const int* handle, const int cursor[3], double* value) {
  use_handle(handle);
  tag_t entity = current_entity();
  ann_ask_text_field15(&entity, &cursor[1], value);
}

void ann_obj_ask_text_field6(const int* handle, const int cursor[3], int* value) {
  (void)handle;
  read_ints(ES__find_prototype_of_occ(current_entity()), kText, cursor[1], 6, 1, value);
}

void ann_obj_ask_arrow_data(const int* handle, const int cursor[3], int ints[4], double doubles[6]) {
  use_handle(handle);
  if (pattern_on()) {
    pat_arrow_data(ints, doubles);
    return;
  }
  tag_t entity = ES__find_prototype_of_occ(current_entity());
  // The three stored words become four outputs, because the first packs two values. A first word
  // of 0x0203 gives ints[0] = 3 and ints[1] = 2; fields 2 and 3 follow as ints[2] and ints[3].
  int words[3] = {0, 0, 0};
  read_layout(Source::proto(entity), entity, kArrowData, cursor[1], words, doubles);
  ints[0] = words[0] & 0xFF;
  ints[1] = (words[0] >> 8) & 0xFF;
  ints[2] = words[1];
  ints[3] = words[2];
}

void ann_obj_ask_symbol_count(const int* handle, const int cursor[3], int* count) {
  (void)handle;
  // Any kind other than a line is treated as an arc. Lines and arcs also have pattern flags of
  // their own, lnsflg and arsflg, separate from the one pattern_on tests.
  bool line = cursor[0] == ANN_OBJ_LINE;
  if (line ? lnsflg() == 1 : arsflg() == 1) {
    if (line)
      pat_lns_num_syms(count);
    else
      pat_ars_num_syms(count);
    // Clears what an earlier count left in slot 4. ann_ask_symbol tests the same flags before it
    // looks at the sub-entity, so the null tag is not read while the flag stays on.
    set_symbol_entity(NULL_TAG);
    return;
  }
  tag_t entity = current_entity();
  tag_t sub = NULL_TAG;
  if (line)
    ann_ask_line_symbol_count(&entity, &cursor[1], &sub, count);
  else
    ann_ask_arc_symbol_count(&entity, &cursor[1], &sub, count);
  set_symbol_entity(sub);
}

void ann_obj_ask_symbol(const int* handle, const int cursor[3], const int* index, tag_t* link, int ints[3],
                        double doubles[2]) {
  int count = 0;
  // Called for its effect on slot 4, which the next line reads; the count itself is not used.
  ann_obj_ask_symbol_count(handle, cursor, &count);
  tag_t sub = symbol_entity();
  ann_ask_symbol(&sub, index, link, ints, doubles);
}

// ---------------------------------------------------------------------------
// Entity readers
// ---------------------------------------------------------------------------
void ann_ask_object_count(const tag_t* tag, const int* kind, int* count) {
  *count = count_of(ES__find_prototype_of_occ(*tag), kind_index(*kind));
}

void ann_ask_line_segment_count(const tag_t* tag, const int* line, int* count) {
  tag_t sub = entity_link_of(ES__find_prototype_of_occ(*tag), kLine, *line);
  *count = sub == NULL_TAG ? 0 : count_of(sub, kLineSegment);
}

void ann_ask_line_segment(const tag_t* tag, const int* line, const int* segment, double points[4]) {
  Source src = Source::occ(*tag);
  tag_t sub = link_of(src.entity(), kLine, *line);
  // The segment records belong to the line's sub-entity, but the transformation uses the
  // occurrence, origin and matrix of the entity that owns the line, which is why source and entity
  // are passed separately.
  read_layout(src, sub, kSegmentLayout, *segment, nullptr, points);
}

void ann_ask_arc_segment_count(const tag_t* tag, const int* arc, int* count) {
  tag_t sub = entity_link_of(ES__find_prototype_of_occ(*tag), kArc, *arc);
  *count = sub == NULL_TAG ? 0 : count_of(sub, kArcSegment);
}

void ann_ask_arc_center(const tag_t* tag, const int* arc, double centre[2]) {
  Source src = Source::occ(*tag);
  read_layout(src, src.entity(), kArcCentre, *arc, nullptr, centre);
}

void ann_ask_arc_segment(const tag_t* tag, const int* arc, const int* segment, double angles[2]) {
  tag_t sub = link_of(ES__find_prototype_of_occ(*tag), kArc, *arc);
  read_reals(sub, kArcSegment, *segment, 1, 2, angles);
}

void ann_ask_arc_radius(const tag_t* tag, const int* arc, double* radius) {
  Source src = Source::occ(*tag);
  read_layout(src, src.entity(), kArcRadius, *arc, nullptr, radius);
}

void ann_ask_text_font(const tag_t* tag, const int* text, int* font) {
  read_ints(ES__find_prototype_of_occ(*tag), kText, *text, 3, 1, font);
}

void ann_ask_text_just(const tag_t* tag, const int* text, int* justification) {
  read_ints(ES__find_prototype_of_occ(*tag), kText, *text, 5, 1, justification);
}

void ann_ask_text_line(const tag_t* tag, const int* text, const int* line, int* word, int* length,
                       char chars[ANN_TEXT_LINE_MAX + 1]) {
  tag_t sub = link_of(ES__find_prototype_of_occ(*tag), kText, *text);
  text_line_of(sub, *line, word, length, chars);
}

void ann_ask_text_line_count(const tag_t* tag, const int* text, int* count) {
  tag_t sub = entity_link_of(ES__find_prototype_of_occ(*tag), kText, *text);
  *count = sub == NULL_TAG ? 0 : count_of(sub, kTextLine);
}

void ann_ask_text_sizes(const tag_t* tag, const int* text, double* size19, double sizes[3]) {
  Source src = Source::occ(*tag);
  double all[4] = {0, 0, 0, 0};
  read_layout(src, src.entity(), kTextSizes, *text, nullptr, all);
  *size19 = all[0];
  // Outputs 1 to 3 are fields 35, 39 and 43, in that order; field 19 goes out on its own.
  std::copy(all + 1, all + 4, sizes);
}

void ann_ask_text_field15(const tag_t* tag, const int* text, double* value) {
  read_reals(ES__find_prototype_of_occ(*tag), kText, *text, 15, 1, value);
}

void ann_ask_arrow_type(const tag_t* tag, const int* arrow, int* low_byte, int* second_byte) {
  int word = 0;
  read_ints(ES__find_prototype_of_occ(*tag), kArrow, *arrow, 1, 1, &word);
  *low_byte = word & 0xFF;
  *second_byte = (word >> 8) & 0xFF;
}

void ann_ask_line_symbol_count(const tag_t* tag, const int* line, tag_t* sub_entity, int* count) {
  symbol_count_of(tag, kLine, *line, sub_entity, count);
}

void ann_ask_arc_symbol_count(const tag_t* tag, const int* arc, tag_t* sub_entity, int* count) {
  symbol_count_of(tag, kArc, *arc, sub_entity, count);
}

void ann_ask_symbol(const tag_t* sub_entity, const int* index, tag_t* link, int ints[3], double doubles[2]) {
  // If both flags are on, the line data win. In this branch the sub-entity is not read at all, and
  // the four words are the link followed by the three ints, the same division the record branch
  // delivers.
  bool lines = lnsflg() == 1;
  if (lines || arsflg() == 1) {
    int words[4] = {0, 0, 0, 0};
    if (lines)
      pat_lns_sym_block_data(index, words, doubles);
    else
      pat_ars_sym_block_data(index, words, doubles);
    *link = static_cast<tag_t>(words[0]);
    std::copy(words + 1, words + 4, ints);
    return;
  }
  Source src = Source::occ(*sub_entity);
  *link = link_of(src.entity(), kSymbol, *index);
  read_layout(src, src.entity(), kSymbolLayout, *index, ints, doubles);
}

void ann_ask_symbol_block(const tag_t* tag, const int* record, int link_and_ints[5], double doubles[3]) {
  // Both branches fill the same shape, a link in slot 0 and four ints after it, so callers need
  // not know which one ran. txsflg matters only once pattern data are on.
  if (pattern_on()) {
    if (txsflg() == 1)
      pat_txs_sym_block_data(record, link_and_ints, doubles);
    else
      pat_sym_block_data(record, link_and_ints, doubles);
    return;
  }
  Source src = Source::proto(*tag);
  // The tag travels through the int array as a plain int; ann_set_symbol_block casts it back. Link
  // and ints must stay in this order for a read block to be written again.
  link_and_ints[0] = static_cast<int>(link_of(src.entity(), kSymbolBlock, *record));
  read_layout(src, src.entity(), kSymbolBlockLayout, *record, link_and_ints + 1, doubles);
}

void ann_ask_aid_point_count(const tag_t* tag, int* count) {
  *count = count_of(ES__find_prototype_of_occ(*tag), kAidPoint);
}

void ann_ask_aid_point(const tag_t* tag, const int* point, double xy[2]) {
  Source src = Source::occ(*tag);
  read_layout(src, src.entity(), kAidPointLayout, *point, nullptr, xy);
}

namespace {
// Reads record 1 without counting first, so the entity is expected to have the record. Readers of
// records that may be absent, such as ann_ask_parms_1070, count before they read.
void ask_proto_parms(const tag_t* tag, const Layout& l, int* ints, double* reals) {
  Source src = Source::proto(*tag);
  read_layout(src, src.entity(), l, 1, ints, reals);
}
}  // namespace

void ann_ask_parms_1194(const tag_t* tag, int ints[6], double doubles[4]) {
  ask_proto_parms(tag, kParms1194, ints, doubles);
}
void ann_ask_parms_1192(const tag_t* tag, int ints[23], double doubles[6]) {
  ask_proto_parms(tag, kParms1192, ints, doubles);
}
void ann_ask_parms_1190(const tag_t* tag, int ints[23], double doubles[5]) {
  ask_proto_parms(tag, kParms1190, ints, doubles);
}
void ann_ask_parms_1188(const tag_t* tag, int ints[23], double doubles[6]) {
  ask_proto_parms(tag, kParms1188, ints, doubles);
}
void ann_ask_parms_1196(const tag_t* tag, int ints[5], double doubles[6]) {
  ask_proto_parms(tag, kParms1196, ints, doubles);
}
void ann_ask_parms_1182(const tag_t* tag, int ints[5], double doubles[7]) {
  ask_proto_parms(tag, kParms1182, ints, doubles);
}
void ann_ask_parms_1222(const tag_t* tag, int ints[5], double doubles[7]) {
  ask_proto_parms(tag, kParms1222, ints, doubles);
}

void ann_ask_parms_1218(const tag_t* tag, int* length, char string[ANN_XHATCH_STRING_MAX + 1], int ints[9],
                        double doubles[13]) {
  Source src = Source::proto(*tag);
  tag_t entity = src.entity();
  int c = code(kXhatch);
  int record = 1;
  int item = 1;
  // The capacity excludes the terminator, so the caller's buffer holds one character more;
  // clamping the length keeps the terminator inside it.
  int capacity = ANN_XHATCH_STRING_MAX;
  *length = 0;
  rm425(&entity, &c, &record, &item, &capacity, string, length);
  *length = std::clamp(*length, 0, ANN_XHATCH_STRING_MAX);
  string[*length] = '\0';
  read_layout(src, entity, kParms1218, 1, ints, doubles);
}

void ann_ask_parms_1070(const tag_t* tag, int ints[3], double doubles[2]) {
  // Zeroed before the count, so an entity without this record yields zeros instead of leaving the
  // caller's values in place.
  std::fill(ints, ints + 3, 0);
  std::fill(doubles, doubles + 2, 0.0);
  Source src = Source::occ(*tag);
  if (count_of(src.entity(), 1070) > 0) read_layout(src, src.entity(), kParms1070, 1, ints, doubles);
}

void ann_ask_parms_1362(const tag_t* tag, int ints[33], double doubles[14]) {
  Source src = Source::occ(*tag);
  read_layout(src, src.entity(), kParms1362, 1, ints, doubles);
  // The small value rides in bits 8-15 of output [31] (field 32), the word the
  // writer packs it into.
  ints[32] = (ints[31] >> 8) & 0xFF;
  // A stored word of 0x1205 comes out as ints[32] = 0x12 and ints[31] = 0x05; bits 16 and up stay
  // in ints[31]. The extraction must come before this line, which erases those bits.
  ints[31] &= ~0xFF00;
}

void ann_ask_parms_1366(const tag_t* tag, double* value, std::uint64_t* bits, int* count) {
  tag_t entity = ES__find_prototype_of_occ(*tag);
  *count = count_of(entity, kDim1366);
  // With any count other than 1, value and bits are left as they were, so the caller has to test
  // the count before using them.
  if (*count != 1) return;
  read_reals(entity, kDim1366, 1, 1, 1, value);
  double raw = 0.0;
  read_reals(entity, kDim1366, 1, 5, 1, &raw);
  // Field 5 is stored as a double but used as 64 raw bits. Copying the bytes keeps the pattern,
  // where a cast would convert the number.
  std::memcpy(bits, &raw, sizeof raw);
}

void ann_ask_parms_1566(const tag_t* tag, int* value, double* value2, double* value6) {
  *value = 0;
  *value2 = 0.0;
  *value6 = 0.0;
  Source src = Source::proto(*tag);
  // The count doubles as the record number, so the last record is read, the same one
  // ann_set_parms_1566 rewrites through create_if_none.
  int n = count_of(src.entity(), kDim1566);
  if (n == 0) return;
  double reals[2] = {0, 0};
  read_layout(src, src.entity(), kParms1566, n, value, reals);
  *value2 = reals[0];
  *value6 = reals[1];
}

void ann_ask_parms_1556(const tag_t* tag, int ints[4]) {
  read_ints(ES__find_prototype_of_occ(*tag), kDim1556, 1, 1, 4, ints);
}

void ann_ask_parms_46(const tag_t* tag, int* value) {
  read_ints(ES__find_prototype_of_occ(*tag), kDimInt, 1, 1, 1, value);
}

void ann_ask_parms_62(const tag_t* tag, double* value) {
  tag_t entity = ES__find_prototype_of_occ(*tag);
  *value = 0.0;
  if (count_of(entity, kDimDouble) > 0) read_reals(entity, kDimDouble, 1, 1, 1, value);
}

void ann_ask_parms_1368(const tag_t* tag, double* value) {
  tag_t entity = ES__find_prototype_of_occ(*tag);
  *value = 0.0;
  if (count_of(entity, 1368) > 0) read_reals(entity, 1368, 1, 1, 1, value);
}

void ann_ask_parms_106(const tag_t* tag, double* value) {
  Source src = Source::occ(*tag);
  *value = 0.0;
  if (count_of(src.entity(), kLength) == 0) return;
  read_reals(src.entity(), kLength, 1, 1, 1, value);
  src.length(value);
}

void ann_ask_parms_1372(const tag_t* tag, double doubles[4], int* count) {
  std::fill(doubles, doubles + 4, 0.0);
  Source src = Source::occ(*tag);
  *count = count_of(src.entity(), kDimLengths);
  // The doubles are filled for exactly one record; any other count leaves them zero. For an
  // occurrence the first two are carried as lengths and the last two stay as stored.
  if (*count == 1) read_layout(src, src.entity(), kParms1372, 1, nullptr, doubles);
}

// ---------------------------------------------------------------------------
// Entity writers
// ---------------------------------------------------------------------------
void ann_set_line_segment(const tag_t* tag, const int* line, const int* segment, const double points[4]) {
  // Writers address the tag itself and do not redirect to a prototype, so an occurrence has to be
  // refused before anything is looked up or changed. The line and segment must exist already: this
  // overwrites a record and creates none.
  ES__reject_occurrence(*tag);
  write_layout(link_of(*tag, kLine, *line), kSegmentLayout, *segment, nullptr, points);
}

void ann_set_arc_center(const tag_t* tag, const int* arc, const double centre[2]) {
  ES__reject_occurrence(*tag);
  write_layout(*tag, kArcCentre, *arc, nullptr, centre);
}

void ann_set_arc_radius(const tag_t* tag, const int* arc, const double* radius) {
  ES__reject_occurrence(*tag);
  write_layout(*tag, kArcRadius, *arc, nullptr, radius);
}

// Takes the ten values in the order ann_obj_ask_text_data returns them. Since that reader does not
// transform them, values read from an entity's records can be written back unchanged.
void ann_set_text_data(const tag_t* tag, const int* text, const double data[10]) {
  ES__reject_occurrence(*tag);
  write_layout(*tag, kTextData, *text, nullptr, data);
}

// Expects the three stored words, with the two bytes of the first already joined, not the four
// split ints of ann_obj_ask_arrow_data. To write 3 and 2 back, pass 3 | (2 << 8) = 0x0203 as
// ints[0].
void ann_set_arrow_data(const tag_t* tag, const int* arrow, const int ints[3], const double doubles[6]) {
  ES__reject_occurrence(*tag);
  write_layout(*tag, kArrowData, *arrow, ints, doubles);
}

void ann_set_aid_point(const tag_t* tag, const int* point, const double xy[2]) {
  ES__reject_occurrence(*tag);
  write_layout(*tag, kAidPointLayout, *point, nullptr, xy);
}

void ann_set_parms_1194(const tag_t* tag, const int ints[6], const double doubles[4]) {
  write_created(*tag, kParms1194, ints, doubles);
}
void ann_set_parms_1192(const tag_t* tag, const int ints[23], const double doubles[6]) {
  write_created(*tag, kParms1192, ints, doubles);
}
void ann_set_parms_1190(const tag_t* tag, const int ints[23], const double doubles[5]) {
  write_created(*tag, kParms1190, ints, doubles);
}
void ann_set_parms_1188(const tag_t* tag, const int ints[23], const double doubles[6]) {
  write_created(*tag, kParms1188, ints, doubles);
}
void ann_set_parms_1196(const tag_t* tag, const int ints[5], const double doubles[6]) {
  write_created(*tag, kParms1196, ints, doubles);
}
void ann_set_parms_1182(const tag_t* tag, const int ints[5], const double doubles[7]) {
  write_created(*tag, kParms1182, ints, doubles);
}
void ann_set_parms_1222(const tag_t* tag, const int ints[5], const double doubles[7]) {
  write_created(*tag, kParms1222, ints, doubles);
}
void ann_set_parms_1364(const tag_t* tag, const int ints[6], const double doubles[9]) {
  write_created(*tag, kParms1364, ints, doubles);
}
void ann_set_parms_1070(const tag_t* tag, const int ints[3], const double doubles[2]) {
  write_created(*tag, kParms1070, ints, doubles);
}

void ann_set_parms_1176(const tag_t* tag, const int* int1, const int* int2, const int ints[20]) {
  // Joins the two separate ints and the array into fields 1 to 22: int1 is field 1, int2 field 2,
  // and ints[0] field 3.
  int all[22];
  all[0] = *int1;
  all[1] = *int2;
  std::copy(ints, ints + 20, all + 2);
  write_created(*tag, kParms1176, all, nullptr);
}

void ann_set_parms_1218(const tag_t* tag, const int* length, const char* string, const int ints[9],
                        const double doubles[13]) {
  ES__reject_occurrence(*tag);
  tag_t entity = *tag;
  // The record is made first because the string and the numeric fields are written by separate
  // calls that must address the same record number.
  int record = create_record(entity, kXhatch);
  int c = code(kXhatch);
  int item = 1;
  rm435(&entity, &c, &record, &item, length, string);
  write_layout(entity, kParms1218, record, ints, doubles);
}

void ann_set_symbol_block(const tag_t* tag, const int link_and_ints[5], const double doubles[3]) {
  ES__reject_occurrence(*tag);
  // Creating the record and setting its link are one step here; the layout then fills the fields
  // from 2 on and leaves the link alone.
  int record = add_link(*tag, kSymbolBlock, static_cast<tag_t>(link_and_ints[0]));
  write_layout(*tag, kSymbolBlockLayout, record, link_and_ints + 1, doubles);
}

void ann_set_parms_1362(const tag_t* tag, int ints[33], const double doubles[14]) {
  ES__reject_occurrence(*tag);
  int record = create_if_none(*tag, kDimParms);
  // Packs the small value into bits 8-15: ints[31] = 0x05 with ints[32] = 0x12 is stored as
  // 0x1205. Only the low byte of ints[32] fits, so 0x112 would be stored as 0x12.
  ints[31] = (ints[31] & ~0xFF00) | ((ints[32] & 0xFF) << 8);
  write_layout(*tag, kParms1362, record, ints, doubles);
  // Takes the packed byte out again, so the caller's array has the split form ann_ask_parms_1362
  // returns. The array is modified during the call, and bits 8-15 of ints[31] are clear afterwards
  // whatever they held before.
  ints[31] &= ~0xFF00;
}

void ann_set_parms_1566(const tag_t* tag, const int* value, const double* value2, const double* value6) {
  ES__reject_occurrence(*tag);
  int record = create_if_none(*tag, kDim1566);
  const double reals[2] = {*value2, *value6};
  write_layout(*tag, kParms1566, record, value, reals);
}

void ann_set_parms_1366(const tag_t* tag, const double* value, const std::uint64_t* bits) {
  ES__reject_occurrence(*tag);
  // The returned number is dropped because both writes below address record 1; the call just makes
  // sure a record exists.
  create_if_none(*tag, kDim1366);
  double raw = 0.0;
  std::memcpy(&raw, bits, sizeof raw);
  // The raw bits go into field 5 as a double, copied byte for byte as in the reader, and field 6
  // is set to 0.
  const double reals[2] = {raw, 0.0};
  write_reals(*tag, kDim1366, 1, 1, 1, value);
  write_reals(*tag, kDim1366, 1, 5, 2, reals);
}

void ann_set_parms_1556(const tag_t* tag, const int ints[4]) {
  // The layout writes five ints, so a fifth one of 0 is supplied; ann_ask_parms_1556 returns the
  // first four.
  const int all[5] = {ints[0], ints[1], ints[2], ints[3], 0};
  write_created(*tag, kParms1556, all, nullptr);
}

namespace {
// For records of one value: rm202 takes the count and the value in a single call, so no layout or
// separate fill step is needed.
void append_int(const tag_t* tag, int index, int value) {
  ES__reject_occurrence(*tag);
  int c = code(index);
  int one = 1;
  rm202(tag, &c, &one, &value);
}
void append_real(const tag_t* tag, int index, double value) {
  ES__reject_occurrence(*tag);
  int c = code(index);
  int one = 1;
  rm203(tag, &c, &one, &value);
}
}  // namespace

void ann_set_parms_46(const tag_t* tag, const int* value) { append_int(tag, kDimInt, *value); }
void ann_set_parms_62(const tag_t* tag, const double* value) { append_real(tag, kDimDouble, *value); }
void ann_set_parms_106(const tag_t* tag, const double* value) { append_real(tag, kLength, *value); }
void ann_set_parms_1368(const tag_t* tag, const double* value) { append_real(tag, 1368, *value); }
// This layout has no int runs, so write_layout does not touch the null int pointer.
void ann_set_parms_1372(const tag_t* tag, const double doubles[4]) {
  write_created(*tag, kParms1372, nullptr, doubles);
}

// ---------------------------------------------------------------------------
// Associativities and draft points
// ---------------------------------------------------------------------------
void ann_ask_nth_assoc(const tag_t* tag, const int* n, tag_t* object, int* type, int* modifier) {
  *object = NULL_TAG;
  *type = 0;
  *modifier = 0;
  for (int index : kAssocLists) {
    // The first list that has records decides, and n counts within that list alone; later lists
    // are not added to the numbering.
    if (count_of(*tag, index) == 0) continue;
    *object = link_of(*tag, index, *n);
    read_ints(*tag, index, *n, 2, 1, type);
    read_ints(*tag, index, *n, 3, 1, modifier);
    return;
  }
  if (!is_subtype_18_dimension(*tag)) return;
  // The two lists of a subtype 18 dimension are numbered as one: n = 1 is the kSubtype18First
  // record and n = 3 is record 2 of kSubtype18List. Entries of the second list have no type or
  // modifier read, so those stay 0.
  if (*n == 1) {
    if (count_of(*tag, kSubtype18First) == 0) return;
    *object = link_of(*tag, kSubtype18First, 1);
    read_ints(*tag, kSubtype18First, 1, 2, 1, type);
    read_ints(*tag, kSubtype18First, 1, 3, 1, modifier);
  } else if (*n > 1) {
    *object = link_of(*tag, kSubtype18List, *n - 1);
  }
}

void ann_ask_assoc_count(const tag_t* tag, int* count) {
  // Searches in the same order as ann_ask_nth_assoc, so the count and the numbers accepted there
  // match. When all four lists are empty the two subtype 18 lists are summed: one first record and
  // two list records give 3.
  for (int index : kAssocLists) {
    *count = count_of(*tag, index);
    if (*count > 0) return;
  }
  *count = count_of(*tag, kSubtype18First) + count_of(*tag, kSubtype18List);
}

void ann_add_assoc(const tag_t* tag, const tag_t* object, const int* type, const int* modifier) {
  ES__reject_occurrence(*tag);
  int entity_type = 0;
  int subtype = 0;
  RM_ask_entity_type_and_subtype(*tag, &entity_type, &subtype);
  // Type and modifier go to fields 2 and 3, behind the link, where ann_ask_nth_assoc reads them.
  const int words[2] = {*type, *modifier};
  if (entity_type == RM_TYPE_DIMENSION && subtype == 18) {
    // The null test comes first so that the entity type is not asked for a null tag.
    if (*object == NULL_TAG || RM_ask_entity_type(*object) != kOrdinateMarginType) {
      int record = add_link(*tag, kSubtype18First, *object);
      write_ints(*tag, kSubtype18First, record, 2, 2, words);
    }
    int c = code(kSubtype18List);
    int partner = code(kSubtype18List + 1);
    int one = 1;
    rm204(tag, &c, &partner, &one, object);
    return;
  }
  int index = assoc_index(entity_type, subtype);
  int record = add_link(*tag, index, *object);
  write_ints(*tag, index, record, 2, 2, words);
}

void ann_ask_draft_point(const tag_t* tag, int ints[ANN_DRAFT_POINT_MAX_INTS], int* int_count,
                         double doubles[ANN_DRAFT_POINT_MAX_DOUBLES], int* double_count, tag_t links[2]) {
  std::fill(doubles, doubles + ANN_DRAFT_POINT_MAX_DOUBLES, 0.0);
  *int_count = 0;
  *double_count = 0;
  // For any other entity both counts are 0 and the doubles are zero, while ints and links are left
  // as the caller had them.
  if (!ANN_DRFPT_is_draft_point(*tag)) return;
  int first = 1;
  // Counted in words, whether each record holds one value or one record holds them all.
  *int_count = std::min(elements_of(*tag, kDraftInts), ANN_DRAFT_POINT_MAX_INTS);
  if (*int_count > 0) {
    int c = code(kDraftInts);
    // first and the count run over the words of all records together, not over the fields of one
    // record, which is why this is not read_ints.
    rm402(tag, &c, &first, int_count, ints);
  }
  *double_count = std::min(elements_of(*tag, kDraftDoubles), ANN_DRAFT_POINT_MAX_DOUBLES);
  if (*double_count > 0) {
    int c = code(kDraftDoubles);
    rm403(tag, &c, &first, double_count, doubles);
  }
  links[0] = NULL_TAG;
  links[1] = NULL_TAG;
  int n = count_of(*tag, kLinks);
  // Replaces the first stored int with the actual number of links, so this must come after rm402.
  // It is written even when int_count is 0. ann_set_draft_point takes ints[0] as the number of
  // links to create.
  ints[0] = n;
  if (n >= 1) links[0] = link_of(*tag, kLinks, 1);
  if (n == 2) links[1] = link_of(*tag, kLinks, 2);
}

void ann_set_draft_point(const tag_t* tag, const int* int_count, const int* ints, const int* double_count,
                         const double* doubles, const tag_t links[2]) {
  ES__reject_occurrence(*tag);
  if (!ANN_DRFPT_is_draft_point(*tag)) return;
  // Negative counts are treated as nothing to write.
  int ni = std::max(*int_count, 0);
  int nd = std::max(*double_count, 0);
  int ci = code(kDraftInts);
  int cd = code(kDraftDoubles);
  // The absence of double records marks a draft point that has not been filled yet: data and links
  // are added. Otherwise the code below overwrites what is there.
  if (count_of(*tag, kDraftDoubles) == 0) {
    if (ni > 0) rm202(tag, &ci, &ni, ints);
    if (nd > 0) rm203(tag, &cd, &nd, doubles);
    const int one = 1;
    // ints[0] says how many links to make: 1 adds links[0], 2 adds both, 0 adds none. Each gets
    // type 1 and modifier 1.
    if (ni > 0 && ints[0] >= 1) ann_add_assoc(tag, &links[0], &one, &one);
    if (ni > 0 && ints[0] == 2) ann_add_assoc(tag, &links[1], &one, &one);
    return;
  }
  int first = 1;
  // Overwriting is limited to the words already stored: with four stored and six given, the first
  // four are written and the other two dropped.
  int wi = std::min(ni, elements_of(*tag, kDraftInts));
  int wd = std::min(nd, elements_of(*tag, kDraftDoubles));
  if (wi > 0) rm412(tag, &ci, &first, &wi, ints);
  if (wd > 0) rm413(tag, &cd, &first, &wd, doubles);
  int c = code(kLinks);
  int partner = code(kLinks + 1);
  int n = count_of(*tag, kLinks);
  // Points the existing links at the new objects, at most two because links has two places. Links
  // are neither added nor removed here, so a draft point with one link takes links[0] alone,
  // whatever ints[0] says.
  for (int r = 1; r <= std::min(n, 2); ++r) rm434(tag, &c, &partner, &r, &links[r - 1]);
}
