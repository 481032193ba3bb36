// Fuzz target of the drafting conversions: the first input byte picks the entry.
//   0: a drafting aid or dimension built from the input bytes (subtype, occurrence
//      or not, counts and lengths of every record read, text lines of any length,
//      pattern data on or off) read through every accessor of the drafting data
//      access, then repaired by DRAFT_AID_fix_part and DRAFT_AID_fix_text.
//   1: weld-symbol attribute strings of any length and bytes (no digit, blanks only,
//      empty) and integer attributes on a weld member, read by WELD__read_text_member
//      and WELD__split_prefix_text, and the strings trimmed by WELD__trim_blanks:
//      every field of the weld data stays terminated, nothing is written past a buffer.
//   2: a parts list whose mode and column texts (any length and bytes, titles that
//      may begin with "CALLOUT") go through the parts-list writers, then
//      plist_convert_callout_title and plist_truncate_attribute_title; and drafting
//      aids and dimensions with any number of old link and [1726] records of any
//      content through ann_pc_v11_convert_assoc_records: no stored text over 133
//      bytes, the old title an argument of the log line (never its format).
//   3: views, a drawing, section lines, sections, crosshatch, offset and numbered
//      aids, draft points and angular dimensions with any number of the records the
//      section and V11 aid steps read, of any content, through
//      ann_pc_v11_convert_drafting_aids, SX_convert_xhatch, SX_validate_section_lines
//      and SX_convert_section_edge_display, then ann_pcon_k266a and
//      ann_pick_nearer_assoc on entities of the part.
//   4: save-history program texts of any bytes through TOL_FEAT_parse_release_string,
//      as a part's save history gives them: a count from 0 to 5, numbers below 10000,
//      nothing read past the end of the text.
//   5: the lines of a drafting aid's text blocks (any bytes, up to a record's 133),
//      with a version, option words and a save history, through the annotation text
//      fixes (collection, rewrite, split and write-back), and any line of any length
//      through the split alone: no record and no piece above 133 bytes.
//   6: save-history program texts of any bytes through the release parse and the
//      creation release test.
//   7: views, faces, bodies, curves, silhouettes and V9 silhouette
//      groups with any number of the records the silhouette steps read (old data,
//      points, matrices, members, B-curve headers, knots and poles, face, body and
//      curve links), of any content, kernel entities and view dependence at random:
//      SL__ask_old_data on every silhouette, then the V9 group conversion, the
//      modeling-view clean-up, the type offset, SL_convert_to_sil_parms and copies:
//      the interaction mode is restored, no copy bracket or group set stays open.
//   8: view letters of old drawings: label notes and other notes of arbitrary text
//      (built from fragments such as "<W@SXLNLT", ">", "-" and any bytes) and letter
//      attributes of arbitrary values through DRAFT_convert_part at version 36, with
//      the rotation letter from arbitrary label-table texts.
//   9: a text entity of up to eight lines of any bytes
//      and lengths up to 133, of any kind, stacking on or off, through
//      ann_convert_v9_text_lines, and ann_find_text_split on each line with any
//      bounds: no line over 133 characters written, no cut moved forward. Then, when
//      bytes remain, ordinate dimensions with any number of the records the ordinate
//      conversion reads (base points, old parameters, FAENT and view links, origin
//      point, line objects), of any content, old margin lines and views, and any
//      results of the host's origin and margin routines, through the V9 driver or the
//      V10 ladder step: the origin table is closed (its storage freed, the mode 0).
//  10: Kanji code lists of any length and content (counts, negative counts, codes
//      inside and outside the table, raw values) through both encoders, then as a
//      Kanji entity through kanji_convert_to_notes in either code set: nothing read
//      past the values or written past a line, every byte inside its code set's
//      ranges, every note line at most 132 bytes.
//  11: a drafting aid or dimension of any subtype with parameter records of any values,
//      up to 30 crosshatch line records, text objects of any draft type, line lengths
//      up to 133 and a user name of any length, read into the old drafting parameter
//      blocks and written back by k2523p onto a fresh entity: no access outside a
//      block field or area.
//  12: the drafting fix-up pass at any version over drafting aids and dimensions of
//      any subtype (datum symbols among them), margins, tables, drawings and views
//      with any number of the records the pass reads, of any content, datum state at
//      random: a host error reaches the caller, the history list is deleted and the
//      transient mark is as it was.
//  13: a drafting aid or dimension of any subtype (type 13 now and then) with objects,
//      records, associated draft points and member annotations built from the input,
//      in a view with any clip box, matrix and drawing scale, through kc6068 with any
//      flags and through kc6068b: no read or write past a record or a buffer, a host
//      error reaches the caller.
// Bad records must give the host's record error or the documented 0 values, never a
// crash, a hang, or a read or write past a record or a buffer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <array>
#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/ann_data_access.h"
#include "drafting/ann_v9.h"
#include "drafting/dim_param_blocks.h"
#include "drafting/draft_fixup.h"
#include "drafting/kanji.h"
#include "drafting/record_access.h"
#include "drafting/plist.h"
#include "drafting/tol_feat.h"
#include "drafting/weld_symbol.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

namespace drafting = zjhost::testing::drafting;
using zjhost::rm::Element;
using zjhost::testing::rtc;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  int u8() { return empty() ? 0 : *p_++; }
  int i16() { return static_cast<std::int16_t>(u8() | (u8() << 8)); }
  // Small values mostly; every eighth value comes raw from eight bytes (NaN, infinities ...).
  double real() {
    int b = u8();
    if ((b & 7) != 7) return (b - 128) / 4.0;
    double v = 0;
    std::uint8_t raw[8];
    for (std::uint8_t& r : raw) r = static_cast<std::uint8_t>(u8());
    std::memcpy(&v, raw, sizeof v);
    return v;
  }
  std::string text(int max) {
    int n = std::min(u8(), max);
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(u8()));
    return s;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Records whose layouts the accessors read, written with arbitrary element counts
// and kinds.
constexpr int kRecordIndexes[] = {2,    4,    40,   42,   46,   62,   106,  1070, 1176, 1182, 1188, 1190, 1192,
                                  1194, 1196, 1200, 1218, 1222, 1328, 1330, 1362, 1364, 1366, 1372, 1382,
                                  1461, 1556, 1560, 1562, 1564, 1566, 38,   174,  1116};
constexpr int kOldCodes[] = {608704, 1460898, 3099266, 1901218, 1073807457};

void raw_record(Bytes& in, tag_t entity, int code, tag_t other) {
  zjhost::rm::Record r;
  int n = in.u8() % 48;
  for (int i = 0; i < n; ++i) {
    switch (in.u8() % 5) {
      case 0: r.elements.push_back(Element::Int(in.i16())); break;
      case 1: r.elements.push_back(Element::Real(in.real())); break;
      case 2: r.elements.push_back(Element::Tag(i == 0 ? other : NULL_TAG)); break;
      case 3: r.elements.push_back(Element::Chars(in.text(200))); break;
      default: r.elements.emplace_back(); break;
    }
  }
  zjhost::rm::add_record(entity, code, std::move(r), false);
}

std::vector<drafting::Symbol> symbols(Bytes& in, tag_t other) {
  std::vector<drafting::Symbol> out(static_cast<std::size_t>(in.u8() % 3));
  for (drafting::Symbol& s : out) s = {in.u8() % 2 ? other : NULL_TAG, {in.i16(), in.i16(), in.i16()}, {in.real(), in.real()}};
  return out;
}

zjhost::annot::PatternData pattern(Bytes& in, int flags) {
  zjhost::annot::PatternData p;
  p.pat = flags & 1;
  p.lns = (flags >> 1) & 1;
  p.ars = (flags >> 2) & 1;
  p.txs = (flags >> 3) & 1;
  p.draft_type = in.i16();
  for (int i = in.u8() % 9; i > 0; --i) p.line_points.push_back(in.real());
  p.arc_segments = in.u8() % 3;
  p.arc_radius = in.real();
  for (int i = in.u8() % 4; i > 0; --i) p.text_lines.push_back({in.i16(), in.text(255)});
  for (int i = in.u8() % 3; i > 0; --i) p.line_symbols.push_back({{in.i16(), in.i16(), in.i16(), in.i16()}, {in.real(), in.real()}});
  for (int i = in.u8() % 3; i > 0; --i) p.symbol_blocks.push_back({{0, in.i16(), in.i16(), in.i16(), in.i16()}, {in.real(), in.real(), in.real()}});
  return p;
}

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const Orv::Error::Exception&) {
  }
}

void read_everything(tag_t tag) {
  int h = 0;
  du100(&tag, &h);
  int cursor[3] = {0, 0, 0};
  int mask = ANN_OBJ_MASK_ALL;
  int kind = 0;
  guarded([&] { ann_obj_start(&h, cursor, &mask, &kind); });
  for (int guard = 0; kind != 0 && guard < 64; ++guard) {
    int v = 0;
    double d[16];
    int ints[8];
    char chars[ANN_TEXT_LINE_MAX + 1];
    int state[2];
    tag_t link = 0;
    int first = 1;
    int count = 0;
    guarded([&] { ann_obj_ask_draft_type(&h, cursor, &v); });
    guarded([&] { ann_obj_ask_attribute(&h, cursor, &v); });
    guarded([&] { ann_obj_ask_line_segment_count(&h, cursor, &count); });
    count = std::clamp(count, 0, 3);
    guarded([&] { ann_obj_ask_line_segments(&h, cursor, &first, &count, d); });
    guarded([&] { ann_obj_ask_arc(&h, cursor, d, d + 2, d + 3, d + 4); });
    guarded([&] { ann_obj_ask_text_data(&h, cursor, d); });
    guarded([&] { ann_obj_ask_text_font(&h, cursor, &v); });
    guarded([&] { ann_obj_ask_text_just(&h, cursor, &v); });
    guarded([&] { ann_obj_ask_text_first_line(&h, cursor, &v, &count, chars, state); });
    guarded([&] { ann_obj_ask_text_sizes(&h, cursor, d, d + 1, d + 2, d + 3); });
    guarded([&] { ann_obj_ask_text_field15(&h, cursor, d); });
    guarded([&] { ann_obj_ask_text_field6(&h, cursor, &v); });
    guarded([&] { ann_obj_ask_arrow_data(&h, cursor, ints, d); });
    guarded([&] { ann_obj_ask_symbol_count(&h, cursor, &v); });
    guarded([&] { ann_obj_ask_symbol(&h, cursor, &first, &link, ints, d); });
    guarded([&] { ann_obj_next(&h, cursor, &mask, &kind); });
  }
  for (int i = 1; i <= 3; ++i) {
    int v = 0;
    int w = 0;
    double d[16];
    int ints[40];
    char chars[ANN_TEXT_LINE_MAX + 1];
    char hatch[ANN_XHATCH_STRING_MAX + 1];
    tag_t link = 0;
    std::uint64_t bits = 0;
    guarded([&] { ann_ask_object_count(&tag, &i, &v); });
    guarded([&] { ann_ask_line_segment(&tag, &i, &i, d); });
    guarded([&] { ann_ask_arc_segment(&tag, &i, &i, d); });
    guarded([&] { ann_ask_arc_center(&tag, &i, d); });
    guarded([&] { ann_ask_arc_radius(&tag, &i, d); });
    guarded([&] { ann_ask_text_line(&tag, &i, &i, &v, &w, chars); });
    guarded([&] { ann_ask_text_line_count(&tag, &i, &v); });
    guarded([&] { ann_ask_text_sizes(&tag, &i, d, d + 1); });
    guarded([&] { ann_ask_arrow_type(&tag, &i, &v, &w); });
    guarded([&] { ann_ask_line_symbol_count(&tag, &i, &link, &v); });
    guarded([&] { ann_ask_symbol(&link, &i, &link, ints, d); });
    guarded([&] { ann_ask_symbol_block(&tag, &i, ints, d); });
    guarded([&] { ann_ask_aid_point(&tag, &i, d); });
    guarded([&] { ann_ask_nth_assoc(&tag, &i, &link, &v, &w); });
    guarded([&] { ann_ask_parms_1194(&tag, ints, d); });
    guarded([&] { ann_ask_parms_1192(&tag, ints, d); });
    guarded([&] { ann_ask_parms_1218(&tag, &v, hatch, ints, d); });
    guarded([&] { ann_ask_parms_1070(&tag, ints, d); });
    guarded([&] { ann_ask_parms_1362(&tag, ints, d); });
    guarded([&] { ann_ask_parms_1366(&tag, d, &bits, &v); });
    guarded([&] { ann_ask_parms_1566(&tag, &v, d, d + 1); });
    guarded([&] { ann_ask_parms_1556(&tag, ints); });
    guarded([&] { ann_ask_parms_62(&tag, d); });
    guarded([&] { ann_ask_parms_106(&tag, d); });
    guarded([&] { ann_ask_parms_1372(&tag, d, &v); });
  }
  int ints[ANN_DRAFT_POINT_MAX_INTS];
  double doubles[ANN_DRAFT_POINT_MAX_DOUBLES];
  int ni = 0;
  int nd = 0;
  tag_t links[2];
  int count = 0;
  guarded([&] { ann_ask_assoc_count(&tag, &count); });
  guarded([&] { ann_ask_draft_point(&tag, ints, &ni, doubles, &nd, links); });
  guarded([&] { ann_set_draft_point(&tag, &ni, ints, &nd, doubles, links); });
}

void command(Bytes& in, tag_t tag, tag_t part, tag_t other) {
    switch (in.u8() % 8) {
      case 0: {
        std::vector<std::array<double, 4>> segs(static_cast<std::size_t>(in.u8() % 4));
        for (auto& s : segs) s = {in.real(), in.real(), in.real(), in.real()};
        drafting::add_line(tag, in.i16(), in.i16(), segs, symbols(in, other));
        break;
      }
      case 1: {
        std::vector<std::array<double, 2>> segs(static_cast<std::size_t>(in.u8() % 4));
        for (auto& s : segs) s = {in.real(), in.real()};
        drafting::add_arc(tag, in.i16(), in.i16(), {in.real(), in.real()}, in.real(), segs, symbols(in, other));
        break;
      }
      case 2: {
        drafting::TextSpec t;
        for (int& v : t.ints) v = in.i16();
        t.reals[19] = in.real();
        for (int n = in.u8() % 4; n > 0; --n) t.lines.push_back(in.text(255));
        tag_t sub = drafting::add_text(tag, t);
        if (in.u8() % 4 == 0) raw_record(in, sub, rtc(104), other);
        break;
      }
      case 3: drafting::add_arrow(tag, {in.i16(), in.i16(), in.i16()}, {in.real(), 0, 0, 0, 0, in.real()}); break;
      case 4: {
        int index = kRecordIndexes[static_cast<std::size_t>(in.u8()) % std::size(kRecordIndexes)];
        raw_record(in, tag, rtc(index), other);
        break;
      }
      case 5: zjhost::rm::add_record(tag, kOldCodes[in.u8() % 5], {{Element::Int(1)}}); break;
      case 6: {
        const double origin[3] = {in.real(), in.real(), in.real()};
        ANN_BASE_set_mapped_origin(tag, origin);
        break;
      }
      default: {
        const double box[2][3] = {{in.real(), 0, 0}, {in.real(), 0, 0}};
        zjhost::annot::set_box_corners(tag, box[0], box[1]);
        zjhost::annot::preferences(part).centerline.width = in.i16();
        break;
      }
    }
}

void drafting_entity(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(in.u8() % 21);
  b.entity(3).as("other");
  int type_byte = in.u8();
  b.entity(type_byte & 1 ? RM_TYPE_DIMENSION : RM_TYPE_DRAFTING_AID, (type_byte >> 1) % 20);
  tag_t tag = b.last();
  tag_t part = b.build();
  tag_t other = b.tag("other");
  int flags = in.u8();
  if (flags & 0x10) RM_change_entity_class(tag, Orv::Annot::DraftPointClassId, -1, nullptr);
  if (flags & 0x0F) zjhost::annot::install_pattern(pattern(in, flags));
  while (!in.empty()) {
    guarded([&] { command(in, tag, part, other); });
  }
  tag_t read = tag;
  if (flags & 0x20) {
    zjhost::occ::Transform t;
    t.scale = 2;
    read = zjhost::occ::create_occurrence(tag, part, t);
  }
  read_everything(read);
  if (flags & 0x20) read_everything(tag);
  zjhost::annot::clear_pattern();
  guarded([&] { DRAFT_AID_fix_part(20); });
  guarded([&] { DRAFT_AID_fix_text(20, tag); });
}

// A text of up to 600 bytes (NUL bytes become blanks: attributes are C strings).
std::string weld_text(Bytes& in) {
  int n = in.u8();
  if (n >= 250) n = (n - 250) * 100 + in.u8();
  std::string s;
  for (int i = 0; i < n && !in.empty(); ++i) {
    char c = static_cast<char>(in.u8());
    s.push_back(c == '\0' ? ' ' : c);
  }
  return s;
}

bool terminated(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void weld_texts(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(37);
  b.entity(RM_TYPE_DRAFTING_AID, 7);
  b.build();
  tag_t member = b.last();
  static const char* const kTexts[] = {"a1_text", "a2_text", "d1_text", "d2_text", "e1_text",
                                       "e2_text", "f1_text", "f2_text", "f3_text"};
  static const char* const kInts[] = {"basic_symbol_type1", "basic_symbol_type2", "addnl_symbol_type1",
                                      "addnl_symbol_type2", "symbol_size"};
  std::vector<std::string> texts;
  while (!in.empty()) {
    int pick = in.u8() % 14;
    if (pick < 9) {
      texts.push_back(weld_text(in));
      TEXT_t title = TEXT_init_string(kTexts[pick]);
      ES_add_attribute(member, title, ES_ATT_STRING, texts.back().c_str());
      TEXT_free(title);
    } else {
      int v = in.i16();
      TEXT_t title = TEXT_init_string(kInts[pick - 9]);
      ES_add_attribute(member, title, ES_ATT_INTEGER, &v);
      TEXT_free(title);
    }
  }
  PMI_WELD_data_s d{};
  WELD_read_state_s state;
  guarded([&] { WELD__read_text_member(member, &d, &state); });
  for (int side = 0; side < 2; ++side) {
    if (!terminated(d.value_text[side], sizeof d.value_text[side]) ||
        !terminated(d.dimension_text[side], sizeof d.dimension_text[side]))
      __builtin_trap();
  }
  if (d.tail_count < 0 || d.tail_count > 3) __builtin_trap();
  WELD__free_tail_texts(&d);
  for (int side = 0; side < 2; ++side) {
    // A buffer of exactly the field's size on the heap: a write past it is caught.
    std::unique_ptr<char[]> digits(new char[PMI_WELD_TEXT_SIZE]);
    int code = 0;
    guarded([&] { WELD__split_prefix_text(member, side, &code, digits.get()); });
    if (!terminated(digits.get(), PMI_WELD_TEXT_SIZE) || code < 0 || code > 6) __builtin_trap();
  }
  for (const std::string& t : texts) {
    std::unique_ptr<char[]> copy(new char[t.size() + 1]);
    std::memcpy(copy.get(), t.c_str(), t.size() + 1);
    WELD__trim_blanks(copy.get());
    if (std::strlen(copy.get()) > t.size()) __builtin_trap();
  }
}

// Parts-list texts: up to 600 bytes without NUL (the records hold C strings).
std::string plist_text(Bytes& in) {
  std::string s = (in.u8() & 1) ? "CALLOUT" : "";
  return s + weld_text(in);
}

bool fits(const Orv::OM::Object* record, const Orv::OM::AttributeId& att) {
  const char* t = OM_ask_string(record, att);
  return t == nullptr || std::strlen(t) <= 133;
}

void plist_and_links(Bytes& in) {
  constexpr int kMode = 1055654;
  constexpr int kColumn = 1776510;
  zjhost::testing::PartBuilder b;
  b.workPart().version(27);
  b.entity(3).as("other");
  b.entity(RM_TYPE_PARTS_LIST).as("plist").complex(kMode, 0, 0);
  const int columns = in.u8() % 5;
  for (int j = 0; j < columns; ++j) b.complex(kColumn, 0, 0);
  const int owners = in.u8() % 4;
  for (int k = 0; k < owners; ++k) {
    int t = in.u8();
    b.entity(t & 1 ? RM_TYPE_DIMENSION : RM_TYPE_DRAFTING_AID, (t >> 1) % 40).sleeping((t & 0x80) != 0);
  }
  tag_t part = b.build();
  tag_t plist = b.tag("plist");
  tag_t other = b.tag("other");
  MACH__checking_level = in.u8() % 2;
  int ints[6];
  for (int& v : ints) v = in.i16();
  guarded([&] { plist_write_mode_record(plist, plist_text(in), ints, in.real()); });
  for (int j = 1; j <= columns; ++j) {
    int c[3] = {in.i16(), in.i16(), in.i16()};
    std::string l1 = plist_text(in), l2 = plist_text(in), title = plist_text(in), format = plist_text(in);
    guarded([&] { plist_write_column(plist, j, l1, l2, title, format, c); });
  }
  std::vector<std::string> titles;
  for (int j = 1; j <= columns; ++j) {
    std::string l1, l2, title, format;
    int c[3];
    guarded([&] { plist_read_column(plist, j, &l1, &l2, &title, &format, c); });
    titles.push_back(title);
  }
  zjhost::clear_system_log();
  guarded([&] { plist_convert_callout_title(plist); });
  guarded([&] { plist_truncate_attribute_title(); });
  const std::string& log = zjhost::system_log();
  if (log.find("*** Setting old attribute title") != std::string::npos) {
    bool found = false;
    for (const std::string& t : titles) found = found || log.find("title '" + t + "'\n") != std::string::npos;
    if (!found) __builtin_trap();
  }
  if (Orv::RM_complex_record* mode = RM_ask_complex_record(plist, kMode, 1, 0, 1))
    if (!fits(mode, RPMODS::stitleAttId)) __builtin_trap();
  for (int j = 1; j <= columns; ++j) {
    Orv::RM_complex_record* r = RM_ask_complex_record(plist, kColumn, j, 0, 1);
    if (r == nullptr) continue;
    for (const Orv::OM::AttributeId* att : {&RPFLDS::lin1AttId, &RPFLDS::lin2AttId, &RPFLDS::atitleAttId, &RPFLDS::frmtAttId})
      if (!fits(r, *att)) __builtin_trap();
  }
  // Old links and associativity records of any count and content on the owners.
  constexpr int kLinkIndexes[] = {38, 1328, 1330, 1726, 1727, 986, 1358};
  std::vector<tag_t> entities;
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(part, RM_TYPE_DIMENSION, &e) != NULL_TAG;) entities.push_back(e);
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(part, RM_TYPE_DRAFTING_AID, &e) != NULL_TAG;) entities.push_back(e);
  while (!in.empty() && !entities.empty()) {
    tag_t owner = entities[static_cast<std::size_t>(in.u8()) % entities.size()];
    int index = kLinkIndexes[static_cast<std::size_t>(in.u8()) % std::size(kLinkIndexes)];
    tag_t target = in.u8() % 2 ? other : entities[static_cast<std::size_t>(in.u8()) % entities.size()];
    raw_record(in, owner, rtc(index), target);
  }
  guarded([&] { ann_pc_v11_convert_assoc_records(); });
  MACH__checking_level = 0;
}

void sections_and_aids(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(26);
  static const int kTypes[][2] = {{60, 6}, {60, 0}, {60, 1}, {62, 0}, {202, 0}, {198, 0}, {199, 0}, {3, 0},
                                  {70, 2}, {25, 6}, {25, 9}, {25, 18}, {25, 19}, {25, 20}, {25, 37}, {26, 6},
                                  {26, 12}, {29, 0}, {5, 0}, {196, 0}};
  const int count = 2 + in.u8() % 14;
  for (int k = 0; k < count; ++k) {
    const auto& t = kTypes[static_cast<std::size_t>(in.u8()) % std::size(kTypes)];
    b.entity(t[0], t[1]);
  }
  tag_t part = b.build();
  std::vector<tag_t> entities = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  for (tag_t e : entities) {
    if (RM_ask_entity_type(e) == 60 && in.u8() % 2)
      zjhost::views::set_section_views(entities[static_cast<std::size_t>(in.u8()) % entities.size()], {e, e});
    if (RM_ask_entity_type(e) == RM_TYPE_DRAFTING_AID && RM_ask_entity_subtype(e) == 37)
      RM_change_entity_class(e, Orv::Annot::DraftPointClassId, -1, nullptr);
  }
  zjhost::views::set_current_drawing(entities[static_cast<std::size_t>(in.u8()) % entities.size()]);
  zjhost::views::set_part_to_drawing_factor(entities[static_cast<std::size_t>(in.u8()) % entities.size()], in.real());
  constexpr int kIndexes[] = {2,    4,    6,    10,   24,   25,   38,   39,   42,   44,   100,  176,  798,  1116, 1180,
                              1328, 1356, 1357, 1382, 1457, 1461, 1462, 1465, 1474, 1594};
  while (!in.empty()) {
    tag_t owner = entities[static_cast<std::size_t>(in.u8()) % entities.size()];
    int index = kIndexes[static_cast<std::size_t>(in.u8()) % std::size(kIndexes)];
    tag_t target = entities[static_cast<std::size_t>(in.u8()) % entities.size()];
    raw_record(in, owner, rtc(index), target);
    if (in.u8() % 8 == 0) MACH__checking_level = in.u8() % 3;
  }
  guarded([&] { ann_pc_v11_convert_drafting_aids(); });
  guarded([&] { SX_convert_xhatch(); });
  guarded([&] { SX_validate_section_lines(); });
  guarded([&] { SX_convert_section_edge_display(); });
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (tag_t e : entities) {
    if (UPDATE_is_entity_logged_to_delete(e)) continue;
    for (int type : {0, 1, 2, 3, 9}) {
      const int modifier = type == 3 ? 50 : 1;
      double point[3];
      guarded([&] { ann_pcon_k266a(&e, kIdentity, &type, &modifier, point); });
    }
    const double at[3] = {1, 2, 0};
    tag_t out = NULL_TAG;
    guarded([&] { ann_pick_nearer_assoc(&e, at, &out); });
  }
  MACH__checking_level = 0;
}

void tol_release_texts(Bytes& in) {
  // The rest of the input, cut into texts at zero bytes; each is an exact-size copy,
  // so that a read past its end is caught.
  std::vector<char> rest;
  while (!in.empty()) rest.push_back(static_cast<char>(in.u8()));
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t stop = start;
    while (stop < rest.size() && rest[stop] != '\0') ++stop;
    std::unique_ptr<char[]> text(new char[stop - start + 1]);
    std::memcpy(text.get(), rest.data() + start, stop - start);
    text[stop - start] = '\0';
    int tuple[5] = {-1, -1, -1, -1, -1};
    const int count = TOL_FEAT_parse_release_string(text.get(), tuple);
    if (count < 0 || count > 5) __builtin_trap();
    for (int v : tuple)
      if (v < 0 || v >= 10000) __builtin_trap();
    start = stop + 1;
  }
}

const char* const kOptionWords[] = {"v13_2_line_spacing", "N_IN_CONTROL_CHAR", "omit_txtyp_17_fix",
                                     "omit_v16_under_over_fix", "remove_tabs"};

void text_fixes(Bytes& in) {
  int version = 15 + in.u8() % 34;
  int options = in.u8();
  std::string value;
  for (int w = 0; w < 5; ++w)
    if ((options >> w) & 1) value += std::string(value.empty() ? "" : (options & 0x40) ? "," : " ") + kOptionWords[w];
  if (options & 0x80) {
    unsetenv("ZJII_USE_ANNOTATION_FIXES");
  } else {
    setenv("ZJII_USE_ANNOTATION_FIXES", value.c_str(), 1);
  }
  varnel::reset_process_caches();
  MACH__checking_level = in.u8() % 2;
  zjhost::testing::PartBuilder b;
  b.workPart().version(version).history({in.text(60), in.text(60)});
  b.entity(in.u8() % 2 ? 25 : 26, 1 + in.u8() % 20).as("aid");
  tag_t part = b.build();
  zjhost::set_save_history_versions(part, {in.u8() % 48, in.u8() % 48});
  tag_t aid = b.tag("aid");
  for (int blocks = in.u8() % 3 + 1; blocks > 0; --blocks) {
    drafting::TextSpec t;
    for (int lines = in.u8() % 4 + 1; lines > 0; --lines) t.lines.push_back(in.text(133));
    t.line_word = in.u8();
    tag_t block = drafting::add_text(aid, t);
    zjhost::set_tag_versions(block, in.u8() % 48, 0);
    ANN_TEXT_set_type(aid, ANN_TEXT_ask_text_block_count(aid), in.u8() % 2 ? 17 : in.u8() % 50);
  }
  PART_history_list_t history = PART_ask_history_of_part(part, PART_create_history_list());
  guarded([&] { varnel::drafting::ann_text_fix(version, in.u8() % 2 ? history : nullptr, aid); });
  PART_delete_history_list(history);
  int blocks = ANN_TEXT_ask_text_block_count(aid);
  for (int blk = 1; blk <= blocks; ++blk) {
    tag_t sub = varnel::drafting::link_of(aid, 1202, blk);
    for (const zjhost::rm::Record& r : zjhost::rm::records(sub, rtc(104)))
      for (const Element& e : r.elements)
        if (e.as_chars().size() > 133) __builtin_trap();
  }
  std::string long_line;
  for (int n = in.u8() + in.u8(); n > 0 && !in.empty(); --n) long_line.push_back(static_cast<char>(in.u8()));
  for (const std::string& piece : varnel::drafting::ann_text_split_line(long_line))
    if (piece.size() > 133) __builtin_trap();
  MACH__checking_level = 0;
  unsetenv("ZJII_USE_ANNOTATION_FIXES");
  varnel::reset_process_caches();
}

void fixup_release_texts(Bytes& in) {
  std::vector<std::string> programs;
  std::vector<int> versions;
  for (int n = in.u8() % 5 + 1; n > 0; --n) {
    programs.push_back(in.u8() % 2 ? "Velkor V" + in.text(40) : in.text(80));
    versions.push_back(in.u8() % 48);
  }
  for (const std::string& p : programs) {
    int numbers[5];
    int count = varnel::drafting::ann_text_parse_release(p.c_str(), numbers);
    if (count < 0 || count > 5) __builtin_trap();
  }
  zjhost::testing::PartBuilder b;
  b.workPart().version(29).history(programs);
  b.entity(26, 6).as("dim").ints(rtc(1576), std::vector<int>(23, in.i16()));
  tag_t part = b.build();
  zjhost::set_save_history_versions(part, versions);
  PART_history_list_t history = PART_ask_history_of_part(part, PART_create_history_list());
  varnel::drafting::ann_text_created_by_old_release(in.u8() % 48, history);
  guarded([&] { varnel::drafting::ann_text_fix_v29_history(29, history, b.tag("dim")); });
  PART_delete_history_list(history);
}

void silhouettes(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(in.u8() % 40);
  static const int kTypes[][2] = {{60, 1}, {60, 7}, {70, 0}, {70, 4}, {3, 0}, {5, 0},
                                  {201, 0}, {201, 1}, {55, 0}, {9, 0}};
  const int count = 2 + in.u8() % 14;
  for (int k = 0; k < count; ++k) {
    const auto& t = kTypes[static_cast<std::size_t>(in.u8()) % std::size(kTypes)];
    b.entity(t[0], t[1]);
    if (in.u8() % 4 == 0) b.sleeping();
  }
  tag_t part = b.build();
  std::vector<tag_t> entities = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  auto any = [&] { return entities[static_cast<std::size_t>(in.u8()) % entities.size()]; };
  for (tag_t e : entities) {
    if (in.u8() % 2) ES_VDG_make_dependent(e, any());
    if (in.u8() % 3 == 0) zjhost::kernel::set_kernel_tag(e, 1 + in.u8());
    if (in.u8() % 3 == 0) zjhost::kernel::set_solid_body(e, any());
  }
  constexpr int kIndexes[] = {2, 4, 6, 38, 39, 854, 856, 860, 1122, 1123, 1356, 1458, 1459};
  while (!in.empty()) {
    tag_t owner = any();
    int index = kIndexes[static_cast<std::size_t>(in.u8()) % std::size(kIndexes)];
    raw_record(in, owner, rtc(index), any());
    if (in.u8() % 8 == 0) MACH__checking_level = in.u8() % 2;
  }
  const int mode = 3;
  cu0008(&mode);
  for (tag_t e : entities) {
    if (RM_ask_entity_type(e) != 201) continue;
    int values[5];
    guarded([&] { SL__ask_old_data(e, &values[0], &values[1], &values[2], &values[3], &values[4]); });
  }
  guarded([&] { SL_convert_v9_silhouettes(); });
  guarded([&] { SL_delete_modeling_view_silhouettes(); });
  guarded([&] { SL_offset_old_silhouette_types(); });
  guarded([&] { SL_convert_to_sil_parms(31, PART_ask_rm_part_of_part(part)); });
  for (tag_t e : entities)
    if (RM_ask_entity_type(e) == 201 && !UPDATE_is_entity_logged_to_delete(e)) guarded([&] { SL_copy_silhouette(e); });
  int now = 0;
  cu0007(&now);
  if (now != mode || zjhost::views::copy_to_layer_open() || zjhost::views::live_sets() != 0) __builtin_trap();
  MACH__checking_level = 0;
}

std::string letter_text(Bytes& in) {
  static const char* const kPieces[] = {"<W@SXLNLT", "<W@", ">", "-", "<", "1", "A", " ", "SXLNLT1"};
  std::string s;
  for (int n = in.u8() % 12; n > 0 && !in.empty(); --n) {
    const int pick = in.u8();
    s += pick < 200 ? std::string(kPieces[pick % std::size(kPieces)]) : in.text(40);
  }
  return s;
}

void view_letters(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(36);
  b.entity(11).as("holder").entity(202).as("line");
  const int views = 1 + in.u8() % 3;
  for (int v = 0; v < views; ++v) {
    b.entity(60, in.u8() % 2 == 0 ? 0 : 1).as("view" + std::to_string(v));
    b.entity(25, 1).as("label" + std::to_string(v));
    for (int l = in.u8() % 3; l > 0; --l) b.text(rtc(104), letter_text(in));
  }
  for (int n = in.u8() % 3; n > 0; --n) b.entity(25, 1).text(rtc(104), letter_text(in));
  b.build();
  for (int v = 0; v < views; ++v) {
    const tag_t view = b.tag("view" + std::to_string(v));
    zjhost::views::set_view_member(view, false)->labelNote_ = b.tag("label" + std::to_string(v));
    zjhost::views::set_section_views(b.tag("line"), {view});
  }
  for (int n = in.u8() % 4; n > 0; --n) {
    TEXT_t title = TEXT_init_string(in.u8() % 2 ? "SXLNLT1" : in.text(20).c_str());
    const std::string value = in.u8() % 4 == 0 ? std::string() : in.text(60);
    guarded([&] { ES_add_attribute(b.tag("holder"), title, ES_ATT_STRING, value.c_str()); });
    TEXT_free(title);
  }
  const std::string first = in.text(200), second = in.text(200), rotation = in.text(200);
  zjhost::views::set_label_table_prefs(first, second, rotation);
  if (in.u8() % 2) zjhost::views::letter_table();
  MACH__checking_level = in.u8() % 2;
  guarded([&] { DRAFT_convert_part(36); });
  MACH__checking_level = 0;
}

// Ordinate dimensions of a part of version 14 (the V9 driver) or 15 (the V10 step).
void v9_ordinate_dimensions(Bytes& in) {
  zjhost::testing::reset();
  const bool v10 = in.u8() % 2 != 0;
  zjhost::testing::PartBuilder b;
  b.workPart().version(v10 ? 15 : 14);
  b.entity(29).as("line");
  b.entity(60, 1).as("view");
  b.build();
  const tag_t rm = b.rmPart();
  const tag_t others[] = {b.tag("line"), b.tag("view"), NULL_TAG};
  zjhost::ev::set_old_data(b.tag("line"), {in.real(), in.real(), in.real(), in.real(), in.real(), in.real()});
  constexpr int kOrdinateIndexes[] = {40, 64, 38, 25, 1382, 42, 44, 1566};
  for (int d = in.u8() % 5; d > 0; --d) {
    const tag_t dim = zjhost::rm::create_entity(rm, 26, 13 + in.u8() % 2);
    for (int r = in.u8() % 8; r > 0; --r) {
      const int index = kOrdinateIndexes[static_cast<std::size_t>(in.u8()) % std::size(kOrdinateIndexes)];
      const tag_t other = others[static_cast<std::size_t>(in.u8()) % std::size(others)];
      if (in.u8() % 2 != 0)
        drafting::add_assoc(dim, index, other, in.i16(), in.i16());
      else
        raw_record(in, dim, rtc(index), other);
    }
  }
  for (int a = in.u8() % 4; a > 0; --a) zjhost::answers().push_int("drf_Ordinate_CreateOrigin", in.u8() % 3);
  for (int a = in.u8() % 4; a > 0; --a) {
    const int pick = in.u8() % 3;
    zjhost::answers().push_int("drf_Ordinate_CreateMargin", pick == 0 ? 0 : pick == 1 ? 99 : in.i16());
  }
  const std::size_t blocks = zjhost::live_blocks();
  guarded([&] { v10 ? ann_convert_ordinate_dims_v10() : ann_convert_drafting_v9_to_v10(); });
  if (zjhost::block("dimspc")->get_int(496) != 0 || zjhost::live_blocks() != blocks) __builtin_trap();
}

void v9_texts(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(14);
  b.entity(25, 1).as("aid").ints(738018, {in.u8() % 2, 0, 0});
  b.entity(28).as("text");
  b.build();
  tag_t aid = b.tag("aid");
  tag_t text = b.tag("text");
  constexpr int kKinds[] = {17, 29, 41, 0, 3, 5};
  const int kind = kKinds[static_cast<std::size_t>(in.u8()) % std::size(kKinds)];
  const int lines = in.u8() % 9;
  int c = 460422;
  for (int k = 0; k < lines; ++k) {
    const std::string line = in.text(133);
    int record = 0;
    rm206(&text, &c, &record);
    int item = 1;
    int length = static_cast<int>(line.size());
    rm435(&text, &c, &record, &item, &length, line.data());
    int low = in.u8() - 8;
    int high = in.u8() - 8;
    const int before = high;
    ann_find_text_split(line, low, &high);
    if (high > before) __builtin_trap();
  }
  guarded([&] { ann_convert_v9_text_lines(&aid, text, kind); });
  int n = 0;
  rm503(&text, &c, &n);
  for (int r = 1; r <= n; ++r) {
    char buffer[200];
    int item = 1;
    int capacity = 200;
    int length = 0;
    rm425(&text, &c, &r, &item, &capacity, buffer, &length);
    if (length > 133) __builtin_trap();
  }
  if (!in.empty()) v9_ordinate_dimensions(in);
}

bool euc_line_ok(const unsigned char* l) {
  std::size_t n = 0;
  for (; l[n] != 0; ++n)
    if (l[n] < 0xA1 || l[n] > 0xFE) return false;
  return n % 2 == 0;
}

bool sjis_line_ok(const unsigned char* l) {
  std::size_t n = 0;
  for (; l[n] != 0; n += 2) {
    const int a = l[n], b = l[n + 1];
    if (!((a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xEF))) return false;
    if (b < 0x40 || b > 0xFC || b == 0x7F) return false;
  }
  return true;
}

void kanji_code_lists(Bytes& in) {
  const int n = in.u8();
  std::vector<int> values;
  for (int i = 0; i < n; ++i) {
    switch (in.u8() % 4) {
      case 0: values.push_back(in.u8() % 8); break;
      case 1: values.push_back((1 + in.u8() % 94) * 100 + 1 + in.u8() % 94); break;
      case 2: values.push_back(in.i16()); break;
      default: values.push_back(0); break;
    }
  }
  // Exactly the values the entity carries, so a read past them is seen.
  std::unique_ptr<int[]> exact(new int[values.size() + 1]);
  std::copy(values.begin(), values.end(), exact.get());
  for (kanji_converter_t converter : {kanji_codes_to_euc, kanji_codes_to_sjis}) {
    int count = 0, problem = 0;
    char** lines = converter(n, exact.get(), &count, &problem);
    if ((lines == nullptr) != (count == 0)) __builtin_trap();
    for (int i = 0; i < count; ++i) {
      const auto* l = reinterpret_cast<const unsigned char*>(lines[i]);
      if (std::strlen(lines[i]) > 2 * static_cast<std::size_t>(n)) __builtin_trap();
      if (!(converter == kanji_codes_to_euc ? euc_line_ok(l) : sjis_line_ok(l))) __builtin_trap();
      SM_free(lines[i]);
    }
    if (lines != nullptr) SM_free(lines);
  }
  zjhost::testing::PartBuilder b;
  b.workPart().version(35);
  b.entity(27);
  std::vector<Element> record{Element::Int(in.u8() % 3)};
  for (int i = 0; i < 8; ++i) record.push_back(Element::Real(in.real()));
  for (int v : values) record.push_back(Element::Int(v));
  b.entity(13).record(rtc(2), record);
  b.build();
  zjhost::answers().push_int("TEXT_cs_get_codeset", 2 + in.u8() % 2);
  guarded([] { kanji_convert_to_notes(); });
  for (tag_t t = ES_cycle_entities_by_type(CONTEXT_ask_work_part(), 25, NULL_TAG); t != NULL_TAG;
       t = ES_cycle_entities_by_type(CONTEXT_ask_work_part(), 25, t))
    if (const auto* note = zjhost::annot::note_from_data(t))
      for (const std::string& line : note->lines)
        if (line.size() > 132) __builtin_trap();
}

void parameter_blocks(Bytes& in) {
  zjhost::testing::PartBuilder b;
  const int type = in.u8() % 2 == 0 ? 25 : 26;
  const int subtype = in.u8() % 24;
  b.entity(type, subtype);
  tag_t e = b.last();
  b.entity(type, subtype);
  const tag_t copy = b.last();
  for (int t = in.u8() % 4; t > 0; --t) {
    drafting::TextSpec spec;
    spec.ints = {in.u8() % 20, in.i16(), in.i16(), in.i16(), in.i16()};
    spec.reals = {{19, in.real()}, {35, in.real()}, {15, in.real()}};
    for (int l = in.u8() % 3; l > 0; --l) spec.lines.push_back(in.text(133));
    drafting::add_text(e, spec);
  }
  b.build();
  Orv::OM::UserObjectName::Set(e, in.text(200));
  int ints[33];
  double reals[14];
  for (int& v : ints) v = in.i16();
  for (double& v : reals) v = in.real();
  ints[32] &= 0xFF;
  const auto pick = in.u8();
  guarded([&] {
    if (pick & 1) ann_set_parms_1362(&e, ints, reals);
    if (pick & 2) ann_set_parms_1192(&e, ints, reals);
    if (pick & 4) ann_set_parms_1194(&e, ints, reals);
    if (pick & 8) ann_set_parms_1364(&e, ints, reals);
    if (pick & 16) ann_set_parms_1556(&e, ints);
    if (pick & 32) {
      const int length = in.u8() % 31;
      const std::string name = in.text(30) + std::string(30, ' ');
      ann_set_parms_1218(&e, &length, name.c_str(), ints, reals);
    }
    if (pick & 64) ann_set_parms_1070(&e, ints, reals);
    if (pick & 128) ann_set_parms_1372(&e, reals);
  });
  for (int n = in.u8() % 31; n > 0; --n) {
    const int offset = in.i16(), count = in.i16();
    guarded([&] { ann_set_parms_1176(&e, &offset, &count, ints); });
  }
  zjhost::block("dimstc")->set_int(4048, in.u8() % 2 == 0 ? 9 : 0);
  guarded([&] { DIM_read_dimension_blocks(&e, &type); });
  int t = type, st = in.u8() % 2 == 0 ? subtype : in.i16(), size = in.u8() % 2, extras = in.u8() % 2;
  unsigned target = copy;
  guarded([&] { k2523p(&t, &st, &target, &size, &extras); });
}


void fixup_pass(Bytes& in) {
  const int version = in.u8() % 50;
  zjhost::testing::PartBuilder b;
  b.workPart().version(version);
  static const int kTypes[][2] = {{25, 0}, {25, 1}, {25, 2}, {25, 3}, {25, 4}, {25, 5}, {25, 7}, {25, 11},
                                  {25, 19}, {25, 37}, {26, 2}, {26, 6}, {26, 9}, {26, 15}, {135, 14}, {165, 0},
                                  {218, 0}, {62, 0}, {60, 1}, {60, 10}, {28, 0}, {3, 0}};
  const int count = 2 + in.u8() % 14;
  for (int k = 0; k < count; ++k) {
    const auto& t = kTypes[static_cast<std::size_t>(in.u8()) % std::size(kTypes)];
    b.entity(t[0], t[1]);
  }
  tag_t part = b.build();
  std::vector<tag_t> entities = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  auto pick = [&] { return entities[static_cast<std::size_t>(in.u8()) % entities.size()]; };
  for (tag_t e : entities) {
    const int type = RM_ask_entity_type(e), subtype = RM_ask_entity_subtype(e);
    if (type == RM_TYPE_DRAFTING_AID && subtype == 37) RM_change_entity_class(e, Orv::Annot::DraftPointClassId, -1, nullptr);
    if (type == RM_TYPE_DRAFTING_AID && (subtype == 2 || subtype == 4) && in.u8() % 2) {
      RM_change_entity_class(e, GdtSymbolClassId, -1, nullptr);
      zjhost::annot::DatumSymbol& d = zjhost::annot::datum_symbol(e);
      d.datum_arrow = true;
      d.extline = in.u8() % 4;
      d.leader_orientation = in.u8() % 5;
      d.alignment = in.u8() % 11;
      d.box_width = in.real();
      d.text_angle = in.real();
      d.stub[0][0] = in.real();
      d.stub_angle = in.real();
      d.has_endpoints = in.u8() % 2;
      d.end[0] = in.real();
      zjhost::views::set_dependent_view(e, pick());
    }
    if (type == 60 && in.u8() % 2) zjhost::views::set_drafting_member(e, true);
  }
  constexpr int kIndexes[] = {6,    25,   38,   42,   104,  106,  178,  179,  1116, 1128, 1180, 1184, 1188,
                              1192, 1194, 1202, 1364, 1372, 1382, 1563, 1576};
  while (!in.empty()) {
    tag_t owner = pick();
    int index = kIndexes[static_cast<std::size_t>(in.u8()) % std::size(kIndexes)];
    raw_record(in, owner, rtc(index), pick());
    if (in.u8() % 8 == 0) MACH__checking_level = in.u8() % 2;
  }
  const bool marked = PART_set_transient_mod(part);
  if (!marked) PART_clear_transient_mod(part);
  guarded([&] { draft_fixup(version); });
  if (zjhost::live_history_lists() != 0) __builtin_trap();
  if (PART_set_transient_mod(part) != marked) __builtin_trap();
  MACH__checking_level = 0;
}
}  // namespace

void annotation_transfer(Bytes& in) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(in.u8() % 50);
  b.entity(3).as("other");
  b.entity(RM_TYPE_VIEW).as("source");
  b.entity(RM_TYPE_VIEW).as("member");
  b.entity(RM_TYPE_VIEW).as("sheet");
  b.entity(RM_TYPE_DRAWING).as("drawing").link(rtc(178), rtc(179), "sheet");
  const int type_byte = in.u8();
  const int type = type_byte % 11 == 0 ? 13 : (type_byte & 1 ? RM_TYPE_DIMENSION : RM_TYPE_DRAFTING_AID);
  b.entity(type, (type_byte >> 1) % 20).as("ann");
  b.entity(RM_TYPE_DRAFTING_AID, 37).as("point");
  b.entity(RM_TYPE_DIMENSION, in.u8() % 20).as("member_ann");
  tag_t part = b.build();
  tag_t ann = b.tag("ann"), other = b.tag("other"), point = b.tag("point"), member_ann = b.tag("member_ann");
  tag_t source = b.tag("source"), member = b.tag("member"), drawing = b.tag("drawing");
  RM_change_entity_class(point, Orv::Annot::DraftPointClassId, 37, nullptr);
  const double clip[4] = {in.real(), in.real(), in.real(), in.real()};
  VIEW_set_xy_clip(member, clip);
  double matrix[9];
  for (double& v : matrix) v = in.real();
  VIEW_set_matrix(member, matrix);
  VIEW_set_drawing_scale(member, in.real());
  const int links = in.u8();
  if (links & 1) drafting::add_assoc(ann, 1330, point, in.u8() % 3, 0);
  if (links & 2) drafting::add_assoc(point, 1330, other, 1, 0);
  if (links & 4) drafting::add_link(ann, 39, member_ann);
  if (links & 8) drafting::add_assoc(member_ann, 1330, point, 1, 0);
  if (links & 16) drafting::add_link(other, 25, (links & 32) ? source : b.tag("sheet"));
  if (links & 64) zjhost::annot::set_assoc_mode(ann, 0);
  for (int n = in.u8() % 8; n > 0; --n) raw_record(in, point, rtc(2), other);
  for (int n = 0; n < 24 && !in.empty(); ++n) guarded([&] { command(in, ann, part, other); });
  unsigned views[2] = {source, member};
  int skip = in.u8() % 2, identity = in.u8() % 2, result = 0;
  guarded([&] { kc6068(&ann, views, &drawing, &skip, &identity, &result); });
  guarded([&] { kc6068b(member_ann, member, drawing, identity != 0); });
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::testing::reset();
  Bytes in(data, size);
  switch (in.u8() % 14) {
    case 1: weld_texts(in); break;
    case 2: plist_and_links(in); break;
    case 3: sections_and_aids(in); break;
    case 4: tol_release_texts(in); break;
    case 5: text_fixes(in); break;
    case 6: fixup_release_texts(in); break;
    case 7: silhouettes(in); break;
    case 8: view_letters(in); break;
    case 9: v9_texts(in); break;
    case 10: kanji_code_lists(in); break;
    case 11: parameter_blocks(in); break;
    case 12: fixup_pass(in); break;
    case 13: annotation_transfer(in); break;
    default: drafting_entity(in); break;
  }
  return 0;
}
