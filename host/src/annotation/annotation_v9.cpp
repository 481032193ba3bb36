// What the V9 drafting conversion asks of the annotation family: entity colour,
// font and width, crosshatch pattern lines, creation display data, the blocks
// of the V9 drafting defaults, and the origins and margins of ordinate dimensions.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "rm/rm_internal.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Both maps are keyed by entity tag, and a missing key means nothing was set, so the readers below
// use find and supply their own default. The save member at the end of the file covers crosshatch
// and not assoc_mode.
struct V9Store {
  std::map<tag_t, std::vector<zjhost::annot::CrosshatchLine>> crosshatch;
  std::map<tag_t, int> assoc_mode;
};
// The store is made on first use and not deleted, so it can be used by static initialisers, which
// register hooks and save members before main, and by code that runs at exit, whatever their
// order.
V9Store& store() {
  static V9Store* s = new V9Store;
  return *s;
}
// The comma expression runs the registrations during static initialisation and then yields true.
// The hook assigns a fresh V9Store into the same object, so references obtained from store() stay
// usable after a reset. ANN_DRFPT_create reads the block tniopg registered here.
[[maybe_unused]] const bool kV9Registered =
    (zjhost::register_reset_hook("annotation v9", [] { store() = V9Store{}; }),
     zjhost::register_block("dmcfwp", 512), zjhost::register_block("dimspc", 1024),
     zjhost::register_block("xhatch", 4096), zjhost::register_block("tniopg", 128), true);

// This has to match the array size in ANN_XHATCH_add_crosshatch_definition_data, which copies this
// many values whatever count says. The loader of saved lines asks for the same number.
constexpr int kCrosshatchValues = 20;

}  // namespace

void es011(const tag_t* entity, int* colour, int* font, int* width) {
  // Display words: 1 the layer, 2 the width, 3 the font, 4 the colour.
  RM_display_data_t data{{1, 1, 1, 2, 1}, {0, 0, 0, 0, 0, 0}};
  *colour = data.values[3];
  *font = data.values[2];
  *width = data.values[1];
  // The outputs are already filled from the preset words at this point, so a return here leaves
  // the caller with defined values. After the real read they are filled a second time from the
  // same positions.
  if (zjhost::enter("es011", *entity)) return;
  RM_ask_display_data(*entity, false, &data);
  *colour = data.values[3];
  *font = data.values[2];
  *width = data.values[1];
}

// Lines pile up in call order, and a repeated definition becomes a further line, not a
// replacement. The caller's array must hold 20 values; they are copied, so it may be reused
// afterwards.
void ANN_XHATCH_add_crosshatch_definition_data(tag_t crosshatch, int offset, int count, const int values[20]) {
  if (zjhost::enter("ANN_XHATCH_add_crosshatch_definition_data", crosshatch, offset, count)) return;
  zjhost::annot::CrosshatchLine line;
  line.offset = offset;
  line.count = count;
  line.values.assign(values, values + kCrosshatchValues);
  store().crosshatch[crosshatch].push_back(std::move(line));
}

void es_ftn_ask_creation_disp_data(const tag_t* part, const int* a, const int* b, const int* c, int* colour,
                                   int* font, int* third) {
  *colour = *font = *third = 1;
  // The three answers are taken from the queue of the same name in the order colour, font, third.
  // Reordering the statements below would hand the queued values to the wrong outputs.
  if (zjhost::enter_j("es_ftn_ask_creation_disp_data", *part, *a, *b, *c)) return;
  *colour = static_cast<int>(zjhost::answers().pop_int("es_ftn_ask_creation_disp_data", 1));
  *font = static_cast<int>(zjhost::answers().pop_int("es_ftn_ask_creation_disp_data", 1));
  *third = static_cast<int>(zjhost::answers().pop_int("es_ftn_ask_creation_disp_data", 1));
}

void es5310(int* out) {
  *out = 0;
  // The result of enter_j can be ignored because nothing follows: the output is 0 either way.
  zjhost::enter_j("es5310");
}

namespace zjhost::annot {
// A later mode replaces an earlier one for the same annotation. ANN_ask_assoc_mode reads it back.
void set_assoc_mode(tag_t annotation, int mode) { store().assoc_mode[annotation] = mode; }
// The caller gets a copy, so later additions do not show in it. An unknown tag gives an empty list
// and adds no entry to the store.
std::vector<CrosshatchLine> crosshatch_lines(tag_t crosshatch) {
  auto it = store().crosshatch.find(crosshatch);
  return it == store().crosshatch.end() ? std::vector<CrosshatchLine>{} : it->second;
}
}  // namespace zjhost::annot

namespace {
// The 133 characters include the '\3' that k262b puts at the end.
constexpr int kLineCapacity = 133;
// One extra byte keeps a zero behind a full line: 133 characters fill indexes 0 to 132, and index
// 133 stays zero.
constexpr std::size_t kLineBuffer = kLineCapacity + 1;
}  // namespace

// The text is reached in two steps: the entity's link record numbered by block gives a sub-entity,
// and that sub-entity's record numbered by line holds the characters. Both numbers count from 1.
void es2633(const tag_t* entity, const int* block, const int* line, char** chars, int* length) {
  *chars = nullptr;
  *length = 0;
  if (zjhost::enter("es2633", *entity, *block, *line)) return;
  // The buffer is taken before the block and line are checked, so a number out of range still
  // gives a zeroed buffer with length 0. It passes to the caller, as nothing here releases it.
  char* buffer = zjhost::detail::take_or_raise<char>(kLineBuffer, "a text line's buffer");
  std::memset(buffer, 0, kLineBuffer);
  *chars = buffer;
  tag_t e = *entity;
  int text_links = RM__record_type_codes[1202];
  int blocks = 0;
  rm503(&e, &text_links, &blocks);
  // With no link records blocks is 0, and this test then turns away every block number.
  if (*block < 1 || *block > blocks) return;
  tag_t sub = NULL_TAG;
  rm424(&e, &text_links, block, &sub);
  if (sub == NULL_TAG) return;
  int lines_code = RM__record_type_codes[104];
  int lines = 0;
  rm503(&sub, &lines_code, &lines);
  if (*line < 1 || *line > lines) return;
  int item = 1;
  // The capacity passed on is 133, not the buffer's 134, which leaves the final zero byte alone.
  int capacity = kLineCapacity;
  rm425(&sub, &lines_code, line, &item, &capacity, buffer, length);
}

// Adds the end mark '\3' to a line such as es2633 returns and counts it in the length: length 10
// puts it at index 10 and gives 11. The buffer must have room for 133 characters. No zero is
// written after the mark.
void k262b(char** chars, int* length) {
  if (zjhost::enter("k262b", *length)) return;
  // Without a buffer the given length means nothing, so it restarts at 0 and the result is a line
  // of just the mark, length 1.
  if (*chars == nullptr) {
    *chars = zjhost::detail::take_or_raise<char>(kLineBuffer, "a text line's buffer");
    std::memset(*chars, 0, kLineBuffer);
    *length = 0;
  }
  if (*length < 0) *length = 0;
  // A full line has no room for the mark, so its last character is replaced: length 133 puts '\3'
  // at index 132 and stays 133. Length 132 still goes through the normal append below.
  if (*length >= kLineCapacity) {
    (*chars)[kLineCapacity - 1] = '\3';
    *length = kLineCapacity;
    return;
  }
  (*chars)[(*length)++] = '\3';
}

namespace {
// ANN_LINE_add_line_block writes records under this code and es2682 counts them for kind 1, so the
// two must keep sharing it.
constexpr int kLineObjects = 0x4c0302c3;
constexpr int kSegments = 0xc100640;
// The arguments are taken by value because rm503 wants addresses, which lets callers pass
// constants and table entries directly.
int records_of(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}
}  // namespace

// Kinds 1 and 4 are counted; another kind leaves the count at 0 without an error.
void es2682(const tag_t* entity, const int* kind, int* count) {
  *count = 0;
  if (zjhost::enter("es2682", *entity, *kind)) return;
  if (*kind == 1) *count = records_of(*entity, kLineObjects);
  if (*kind == 4) *count = records_of(*entity, RM__record_type_codes[1116]);
}

void ES_faent_read(tag_t entity, int i, tag_t* tag) {
  *tag = NULL_TAG;
  if (zjhost::enter("ES_faent_read", entity, i)) return;
  int c = RM__record_type_codes[38];
  // The upper bound uses the same record code as ANN_ASSOC_ask_num_assoc, so a caller can loop
  // from 1 to that count. Outside it the tag stays NULL_TAG.
  if (i < 1 || i > records_of(entity, c)) return;
  rm424(&entity, &c, &i, tag);
}

void ANN_ARROW_ask_arrow_data(tag_t entity, int arrow, int ints[2], double reals[2]) {
  ints[0] = ints[1] = 0;
  reals[0] = reals[1] = 0.0;
  if (zjhost::enter("ANN_ARROW_ask_arrow_data", entity, arrow)) return;
  int c = RM__record_type_codes[1116];
  if (arrow < 1 || arrow > records_of(entity, c)) return;
  int word = 0;
  int item = 1;
  int one = 1;
  rm422(&entity, &c, &arrow, &item, &one, &word);
  // The first item packs two numbers into its low bytes: 0x0203 gives ints[0] = 3 and ints[1] = 2.
  // Higher bits are dropped.
  ints[0] = word & 0xff;
  ints[1] = (word >> 8) & 0xff;
  // The two reals are items 4 and 5 of the arrow record, the same fields ANN_ARROW_ask_origin
  // returns as x and y.
  item = 4;
  int two = 2;
  rm423(&entity, &c, &arrow, &item, &two, reals);
}

// The new entity is empty and not yet tied to the given one; entity, kind, a and b go no further
// than enter. Segments come from ANN_LINE_append_segment, and ANN_LINE_add_line_block makes the
// link.
void ANN_SUBENT_line_create(tag_t entity, int kind, int a, int b, tag_t* sub_entity) {
  *sub_entity = NULL_TAG;
  if (zjhost::enter("ANN_SUBENT_line_create", entity, kind, a, b)) return;
  *sub_entity = zjhost::rm::create_entity(zjhost::rm_part_of(CONTEXT_ask_work_part()), zjhost::annot::kSubEntityType, 0);
}

// One call adds one record of four reals, so the order of calls is the order of the segments.
void ANN_LINE_append_segment(tag_t sub_entity, const double segment[4]) {
  if (zjhost::enter("ANN_LINE_append_segment", sub_entity)) return;
  zjhost::rm::Record r;
  for (int k = 0; k < 4; ++k) r.elements.push_back(zjhost::rm::Element::Real(segment[k]));
  zjhost::rm::add_record(sub_entity, kSegments, r, false);
}

void ANN_LINE_add_line_block(tag_t entity, int kind, int attribute, int side, tag_t sub_entity) {
  if (zjhost::enter("ANN_LINE_add_line_block", entity, kind, attribute, side, sub_entity)) return;
  zjhost::rm::Record r;
  // kind takes the low byte and side the next one: kind 4 with side 2 is stored as 4 + 512 = 516.
  // The masks stop a large or negative kind from spilling into the bits of side.
  r.elements = {zjhost::rm::Element::Tag(sub_entity), zjhost::rm::Element::Int((kind & 0xff) | ((side & 0xff) << 8)),
                zjhost::rm::Element::Int(attribute)};
  zjhost::rm::add_record(entity, kLineObjects, r, false);
}

// The answer is item 2 of the arc's record. An arc number outside 1 to the record count gives 0.
int ANN_ARC_ask_type_and_sequence_number(tag_t entity, int arc) {
  if (auto st = zjhost::enter("ANN_ARC_ask_type_and_sequence_number", entity, arc)) return *st;
  int c = 0x4c0f0223;
  if (arc < 1 || arc > records_of(entity, c)) return 0;
  int item = 2;
  int one = 1;
  int value = 0;
  rm422(&entity, &c, &arc, &item, &one, &value);
  return value;
}

void DRF_AID_set_cfw(tag_t aid, const int triples[9]) {
  if (zjhost::enter("DRF_AID_set_cfw", aid)) return;
  int c = 608704;
  // rm221 has to run on this code before the new record goes in; run afterwards, it would be
  // applied to the new record too.
  rm221(&aid, &c);
  zjhost::rm::Record r;
  for (int k = 0; k < 9; ++k) r.elements.push_back(zjhost::rm::Element::Int(triples[k]));
  zjhost::rm::add_record(aid, c, r, false);
}

void DIM__rewrite_DIMCFW_record(tag_t dimension, const int triples[18]) {
  if (zjhost::enter("DIM__rewrite_DIMCFW_record", dimension)) return;
  int c = RM__record_type_codes[1184];
  rm221(&dimension, &c);
  int record = 0;
  // The record number comes back from rm206 and is what rm432 fills with 18 values from item 1, so
  // the three calls depend on this order.
  rm206(&dimension, &c, &record);
  int item = 1;
  int count = 18;
  rm432(&dimension, &c, &record, &item, &count, triples);
}

// This is set by dynamic initialisation, so a static initialiser in another source file must not
// count on it being ready.
Orv::OM::ClassId Orv::Annot::LineCenterlineClassId =
    zjhost::register_host_class("Orv::Annot::LineCenterline", "Orv::RM_entity");

int ANN_ask_assoc_mode(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_ask_assoc_mode", annotation)) return *st;
  auto it = store().assoc_mode.find(annotation);
  // An annotation whose mode was not set reports 1, not 0.
  return it == store().assoc_mode.end() ? 1 : it->second;
}

namespace {
tag_t make_draft_point(const double xyz[3], const int words[2]) {
  // A drafting point of the current model: subtype 37.
  tag_t p = zjhost::rm::create_entity(zjhost::rm_part_of(CONTEXT_ask_work_part()), RM_TYPE_DRAFTING_AID, 0);
  // The entity is created as a plain drafting aid and turned into a draft point here, before its
  // three coordinates and two words are written.
  RM_change_entity_class(p, Orv::Annot::DraftPointClassId, 37, nullptr);
  int reals = RM__record_type_codes[2];
  int ints = RM__record_type_codes[4];
  int three = 3;
  int two = 2;
  rm203(&p, &reals, &three, xyz);
  rm202(&p, &ints, &two, words);
  return p;
}
}  // namespace

void ANN_DRFPT_create(int a, int b, int c, double d, double e, tag_t* point) {
  *point = NULL_TAG;
  if (zjhost::enter("ANN_DRFPT_create", a, b, c, d, e)) return;
  // The arguments are passed to enter and not used for the point. Its coordinates and words come
  // from this block, so the caller must fill it first: three reals from offset 16, two integers
  // from 76.
  const zjhost::GlobalBlock& tniopg = *zjhost::block("tniopg");
  const double xyz[3] = {tniopg.get_real(16), tniopg.get_real(24), tniopg.get_real(32)};
  const int words[2] = {tniopg.get_int(76), tniopg.get_int(80)};
  *point = make_draft_point(xyz, words);
}

int ANN_ASSOC_ask_num_assoc(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_ASSOC_ask_num_assoc", annotation)) return *st;
  return records_of(annotation, RM__record_type_codes[38]);
}

namespace {
// The counter goes up when an origin is really made, so refused calls leave no gaps in the names.
// After a reset the next name is ORIGIN_1 again.
int origins_made = 0;
[[maybe_unused]] const bool kOrdinateRegistered =
    (zjhost::register_reset_hook("annotation v9 ordinates", [] { origins_made = 0; }), true);

// A link record of code index `index` (back-reference under index + 1).
void link_by_index(tag_t entity, int index, tag_t target) {
  int c = RM__record_type_codes[index];
  // This relies on the table holding the back-reference code right after the link code: 38 pairs
  // with 39, 1560 with 1561.
  int partner = RM__record_type_codes[index + 1];
  int record = 0;
  rm208(&entity, &c, &partner, &target, &record);
}
// The view links a new origin or margin starts with: one [25] (back-reference [24])
// and one [1382] (back-reference [1383]), both to no view.
void add_new_view_links(tag_t entity) {
  // The pair 25 and 24 runs the other way round from what link_by_index assumes, so both pairs are
  // spelled out here.
  for (const auto& [c, partner] : {std::pair<int, int>{25, 24}, std::pair<int, int>{1382, 1383}}) {
    int code = RM__record_type_codes[c];
    int back = RM__record_type_codes[partner];
    const tag_t none = NULL_TAG;
    int record = 0;
    rm208(&entity, &code, &back, &none, &record);
  }
}
}  // namespace

int drf_Ordinate_CreateOrigin(tag_t draft_point, int a, int b, int c, int kind, int d, int e, std::string* name,
                              tag_t* origin) {
  *origin = NULL_TAG;
  name->clear();
  if (auto st = zjhost::enter_j("drf_Ordinate_CreateOrigin", draft_point, a, b, c, kind, d, e)) return *st;
  const int result = static_cast<int>(zjhost::answers().pop_int("drf_Ordinate_CreateOrigin", 0));
  // A positive result refuses the origin. Zero and negative results go on to make it, and the
  // result is still returned at the end.
  if (result > 0) return result;
  tag_t o = zjhost::rm::create_entity(zjhost::rm_part_of(CONTEXT_ask_work_part()), RM_TYPE_DIMENSION, 18);
  link_by_index(o, 38, draft_point);
  // The link just made is the first record of this code on the new entity, hence record 1. Its
  // items 2 and 3 are set to zero, after the link that creates the record.
  int faent = RM__record_type_codes[38];
  int record = 1;
  int item = 2;
  int two = 2;
  const int zeros[2] = {0, 0};
  rm432(&o, &faent, &record, &item, &two, zeros);
  add_new_view_links(o);
  // A new origin is a dimension of the current annotation model: converted, and with
  // its own dimension preferences [1576], as every dimension the host makes.
  zjhost::annot::set_converted_to_v16(o, true);
  const int preferences = zjhost::rm::rtc(1576);
  zjhost::rm::add_record(o, preferences, zjhost::rm::detail::new_record(preferences));
  *name = "ORIGIN_" + std::to_string(++origins_made);
  *origin = o;
  return result;
}

int drf_Ordinate_CreateMargin(int kind, tag_t origin, tag_t link, int a, const double point[3],
                              const double direction[3], double offset, tag_t* margin) {
  *margin = NULL_TAG;
  if (auto st = zjhost::enter_j("drf_Ordinate_CreateMargin", kind, origin, link, a, point[0], point[1], direction[0],
                                direction[1], offset))
    return *st;
  const int result = static_cast<int>(zjhost::answers().pop_int("drf_Ordinate_CreateMargin", 0));
  // Unlike the origin, a margin is refused on negative results as well.
  if (result != 0) return result;
  tag_t m = zjhost::rm::create_entity(zjhost::rm_part_of(CONTEXT_ask_work_part()), 135, 14);
  // Origin and link are stored under the same code, so their order is what tells them apart. The
  // point, direction and offset are not written to the margin.
  link_by_index(m, 1560, origin);
  link_by_index(m, 1560, link);
  add_new_view_links(m);
  *margin = m;
  return 0;
}

void ANN_BASE_ask_nth_reference_point(tag_t annotation, int n, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("ANN_BASE_ask_nth_reference_point", annotation, n)) return;
  int c = RM__record_type_codes[40];
  // The number is checked before the record's length is asked for, and a record with fewer than
  // two items counts as no point. The third coordinate stays 0, as two reals are read.
  if (n < 1 || n > records_of(annotation, c) || RM_ask_record_length(annotation, c, n) < 2) return;
  int item = 1;
  int two = 2;
  rm423(&annotation, &c, &n, &item, &two, point);
}

void ANN_MATRIX_ask_matrix(tag_t matrix, double values[9]) {
  // Indexes 0, 4 and 8 get 1, which makes the identity matrix. It is the answer whenever one of
  // the returns below is taken.
  for (int i = 0; i < 9; ++i) values[i] = i % 4 == 0 ? 1.0 : 0.0;
  if (zjhost::enter("ANN_MATRIX_ask_matrix", matrix)) return;
  tag_t m = matrix;
  // A null matrix means the matrix of the entity whose tag stands at the start of block eddba.
  // That tag may name an entity that no longer exists, so it is looked up first.
  if (m == NULL_TAG) {
    const tag_t current = zjhost::block("eddba")->get_tag(0);
    if (current == NULL_TAG || zjhost::rm::find_entity(current) == nullptr) return;
    m = ES_ask_matrix_tag_of_entity(current);
    if (m == NULL_TAG) return;
  }
  ES_ask_matrix_values_of_entity(m, values);
}

void ANN_DRFPT_create_without_offset_or_link(const double point[3], tag_t* draft_point) {
  *draft_point = NULL_TAG;
  if (zjhost::enter("ANN_DRFPT_create_without_offset_or_link", point[0], point[1], point[2])) return;
  const int words[2] = {0, 0};
  *draft_point = make_draft_point(point, words);
}

void ANN_ASSOC_add_assoc_view(tag_t annotation, tag_t view) {
  if (zjhost::enter("ANN_ASSOC_add_assoc_view", annotation, view)) return;
  int c = RM__record_type_codes[1382];
  // The empty view link that add_new_view_links makes counts as a record here. A real view is
  // added after it and does not replace it.
  const int n = records_of(annotation, c);
  for (int r = 1; r <= n; ++r) {
    tag_t linked = NULL_TAG;
    rm424(&annotation, &c, &r, &linked);
    // A view that is already linked is not linked twice.
    if (linked == view) return;
  }
  link_by_index(annotation, 1382, view);
}

int ANN_TMP_ask_current_temp_data() {
  if (auto st = zjhost::enter("ANN_TMP_ask_current_temp_data")) return *st;
  return 1;
}

void ANN_TMP_init_text_block_pointers(int temp_data) { zjhost::enter_j("ANN_TMP_init_text_block_pointers", temp_data); }

// What a saved part holds of a crosshatch: its pattern lines in order, each as
// [offset, count, [20 values]].
namespace {
using zjhost::saved::json;

[[maybe_unused]] const bool kV9Saved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"crosshatch_lines",
     [](tag_t t, const zjhost::saved::Codec&) -> json {
       // Null stands for a crosshatch without an entry.
       auto it = store().crosshatch.find(t);
       if (it == store().crosshatch.end()) return nullptr;
       json out = json::array();
       for (const zjhost::annot::CrosshatchLine& l : it->second)
         out.push_back(json::array({l.offset, l.count, l.values}));
       return out;
     },
     [](tag_t t, const json& v, const zjhost::saved::Codec&) {
       // The list is built aside and stored at the end, so a reader that throws on bad data leaves
       // the present lines untouched.
       std::vector<zjhost::annot::CrosshatchLine> lines;
       for (const json& j : zjhost::saved::as_list(v, 0, "crosshatch_lines")) {
         const json& l = zjhost::saved::as_list(j, 3, "crosshatch line");
         zjhost::annot::CrosshatchLine line;
         line.offset = zjhost::saved::as_int(l[0], "crosshatch line offset");
         line.count = zjhost::saved::as_int(l[1], "crosshatch line count");
         line.values = zjhost::saved::as_ints(l[2], kCrosshatchValues, "crosshatch line values");
         lines.push_back(std::move(line));
       }
       // Loading replaces the whole list, where ANN_XHATCH_add_crosshatch_definition_data appends
       // to it.
       store().crosshatch[t] = std::move(lines);
     }});

}  // namespace
