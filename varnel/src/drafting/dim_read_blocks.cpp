// Loading one drafting aid or dimension into the old drafting parameter blocks:
// its parameter records into the dimension or aid parameter set and from there into
// fixed places of "dimswa", "dimstc", "dmcfww" and "xhatch", its crosshatch lines,
// its text objects and its colour-font-width data.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "drafting/ann_convert.h"
#include "drafting/ann_data_access.h"
#include "drafting/dim_param_blocks.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace pb = varnel::drafting::param_blocks;
using pb::Blk;
using pb::Place;
using varnel::drafting::count_of;

namespace {

// Fetches the parameters of one entity through the record accessors into a flat slot array, and
// spreads that array over the blocks by the shared tables. DIM_read_dimension_blocks drives it: it
// clears "dmcfww", places the dimension or aid set, then walks the text objects, fills in default
// sizes and adds the colour-font-width ints. The order matters, since later steps read block
// values that earlier ones set and some overwrite general placements with special ones. The two
// parameter-set readers write only to the arrays they are given and can be called by themselves.
constexpr int kTextMask = 1 << ANN_OBJ_TEXT;
constexpr int kCrosshatchLine = 1176;
constexpr int kAidLinkCode = 0x14035323;
constexpr std::size_t kAcomLengthScale = 1040;
// This is 19 * pi / 180 in radians. The constant below is about 18.92 degrees, so the two are not
// interchangeable: this one serves dimensions of subtype 15, the other aids of subtype 7.
constexpr double kArrowAngle19Degrees = 0.3316125578789226;
constexpr double kArrowAngle = 0.33029735482925;

// Text-object slots of "dmcfww": ints (word 6, font, attribute) and four sizes.
struct TextSlot {
  int ints;
  int reals;
};
// The first number is the byte offset of three ints, the second that of four reals. The reals of
// the four slots fill bytes 0 to 127, directly below the triples at 128, and the ints fill 288 to
// 335.
constexpr TextSlot kDimensionText{288, 0};
constexpr TextSlot kToleranceText{300, 32};
constexpr TextSlot kAppendedText{312, 96};
constexpr TextSlot kOtherText{324, 64};

constexpr int kCfwTriples = 128;
constexpr int kSymbolLineBytes = 32;  // "dimswa" chars 4192 and 4224
constexpr int kSymbolLineChars = 26;
constexpr int kNameBytes = 96;        // "dimstc" chars 6308

constexpr Place swa(int o) { return {Blk::Swa, o}; }
constexpr Place stc(int o) { return {Blk::Stc, o}; }
constexpr Place cfw(int o) { return {Blk::Cfw, o}; }
constexpr Place xh(int o) { return {Blk::Xh, o}; }

double length_scale() { return zjhost::block("acom")->get_real(kAcomLengthScale); }

// Values outside 1 to 6 become 1: 0 and 7 both give 1, while 6 stays 6.
int arrow_type(int value) { return value < 1 || value > 6 ? 1 : value; }

int handle_of(tag_t entity) {
  int handle = 0;
  du100(&entity, &handle);
  du101(&handle);
  return handle;
}

int aid_link_count(tag_t entity) {
  // The links are counted on the prototype, not on the occurrence that was passed in.
  tag_t proto = ES__find_prototype_of_occ(entity);
  int c = kAidLinkCode;
  int n = 0;
  rm503(&proto, &c, &n);
  return n;
}

// The records of an aid's row, read into ints (1-based items) and reals.
void read_aid_record(tag_t e, const pb::AidRead& row, int I[23], double C[13], int name[16]) {
  // The caller passes zeroed arrays, so a row with record 0 leaves zeros behind. Only record 1218
  // writes to `name`.
  switch (row.record) {
    case 1192: ann_ask_parms_1192(&e, I, C); break;
    case 1190: ann_ask_parms_1190(&e, I, C); break;
    case 1188: ann_ask_parms_1188(&e, I, C); break;
    case 1182: ann_ask_parms_1182(&e, I, C); break;
    case 1196: ann_ask_parms_1196(&e, I, C); break;
    case 1222: ann_ask_parms_1222(&e, I, C); break;
    case 1194: ann_ask_parms_1194(&e, I, C); break;
    case pb::kCenterlineData: ANN_CLINE_ask_data(e, I, C); break;
    case 1200: {
      const int record = 1;
      ann_ask_symbol_block(&e, &record, I, C);
      break;
    }
    case 1218: {
      // the name buffer: a length 0 and 60 blanks, filled by the accessor
      struct {
        int length;
        char chars[pb::kXhatchNameChars];
      } buffer;
      // The struct is copied whole into 16 int slots, so its size must be exactly 4 + 60 bytes
      // with no padding.
      static_assert(sizeof buffer == 64);
      buffer.length = 0;
      std::memset(buffer.chars, ' ', sizeof buffer.chars);
      char string[ANN_XHATCH_STRING_MAX + 1] = {};
      ann_ask_parms_1218(&e, &buffer.length, string, I, C);
      std::memcpy(buffer.chars, string, static_cast<std::size_t>(buffer.length) + 1);
      std::memcpy(name, &buffer, sizeof buffer);
      break;
    }
    default: break;
  }
}

void apply(const std::vector<pb::SlotMap>& maps, const int* from, int* to) {
  for (const pb::SlotMap& m : maps) to[m.slot] = from[m.item - 1];
}
void apply(const std::vector<pb::SlotMap>& maps, const double* from, double* to) {
  for (const pb::SlotMap& m : maps) to[m.slot] = from[m.item - 1];
}

void place_ints(const std::vector<pb::SlotPlace>& places, const int* slots) {
  for (const pb::SlotPlace& p : places) {
    const int v = slots[p.slot];
    // For v = 6 the low pair is 2 and the high pair, moved down, is 1.
    pb::set_int(p.place, p.op == pb::Op::Low2 ? v & 3 : p.op == pb::Op::High2 ? (v >> 2) & 3 : v);
  }
}
void place_reals(const std::vector<pb::SlotPlace>& places, const double* slots) {
  // The operation of a place is not looked at here, so the real tables may hold plain copies only.
  for (const pb::SlotPlace& p : places) pb::set_real(p.place, slots[p.slot]);
}

void place_dimension(tag_t e, int subtype) {
  int D[pb::kDimInts];
  double E[pb::kDimReals];
  ann_read_dimension_parameter_set(&e, D, E);
  // The general tables go first, because the subtype branches below overwrite some of their
  // places, such as 2116.
  place_ints(pb::dim_int_places(), D);
  place_reals(pb::dim_real_places(), E);
  if (subtype == 13 || subtype == 14) {
    pb::set_int(swa(2116), 5);
    pb::set_int(stc(4168), D[27]);
    pb::set_real(stc(1184), E[19]);
    pb::set_real(stc(144), E[20]);
  } else if (subtype == 18) {
    pb::set_int(swa(2124), D[26]);
    pb::set_int(stc(4348), D[27]);
    pb::set_int(stc(4340), D[28]);
    pb::set_int(swa(2168), D[31]);
    // read_text_objects writes the same name field when this int is 0, so the object name and the
    // text do not compete for it.
    if (pb::get_int(stc(4348)) == 4) {
      // The byte 3 ends the name inside the field. The field keeps 95 bytes, so a name of 95 bytes
      // or more loses this mark.
      const std::string name = Orv::OM::UserObjectName::Get(e) + '\x03';
      pb::set_chars(stc(6308), kNameBytes, name.c_str());
    }
  }
}

void place_crosshatch_lines(tag_t e) {
  const int n = count_of(ES__find_prototype_of_occ(e), kCrosshatchLine);
  const int placed = std::min(n, pb::kXhatchLineCapacity);
  // beyond the capacity the lines would run over the pattern name and the block
  if (n > placed)
    ERROR_lprintf("DIM_read_dimension_blocks: crosshatch %u has %d line records, 20 placed\n",
                  static_cast<unsigned>(e), n);
  for (int i = 1; i <= placed; ++i) {
    int offset = 0, count = 0;
    // The array is zeroed for each line, so values the accessor does not fill cannot carry over
    // from the line before.
    int values[20] = {};
    ANN_XHATCH_ask_crosshatch_line(e, i, &offset, &count, values);
    const int at = pb::kXhatchLines + pb::kXhatchLineBytes * (i - 1);
    pb::set_int(xh(at), offset);
    pb::set_int(xh(at + 4), count);
    for (int k = 0; k < 20; ++k) pb::set_int(xh(at + 8 + 4 * k), values[k]);
  }
}

void place_aid(tag_t e, int subtype) {
  int A[pb::kAidInts];
  double R[pb::kAidReals];
  ann_read_aid_parameter_set(&e, A, R);
  place_ints(pb::aid_int_places(subtype), A);
  place_reals(pb::aid_real_places(subtype), R);
  place_crosshatch_lines(e);
  // This overwrites the offsets of the first three lines with 0, 1 and 1, so it has to follow the
  // placement of the lines.
  if (subtype == 12) {
    pb::set_int(xh(pb::kXhatchLines), 0);
    pb::set_int(xh(pb::kXhatchLines + pb::kXhatchLineBytes), 1);
    pb::set_int(xh(pb::kXhatchLines + 2 * pb::kXhatchLineBytes), 1);
  }
}

struct TextGuard {
  TEXT_t text = nullptr;
  // The fix-up gets the address of `text` and may replace the pointer; the guard frees whatever it
  // holds when the scope ends, on an exception too.
  ~TextGuard() { varnel::clean_up("TEXT_free", [this] { TEXT_free(text); }); }
};

// The first line of a text of draft type 5, cut to 26 characters, its diameter and
// radius symbols fixed up, into "dimswa" chars 4192 or 4224.
void read_symbol_line(const int* handle, const int cursor[3]) {
  int word = 0, length = 0, state[2] = {0, 0};
  char chars[ANN_TEXT_LINE_MAX + 1] = {};
  ann_obj_ask_text_first_line(handle, cursor, &word, &length, chars, state);
  // A negative length gives an empty line and a length of 40 is cut to 26.
  chars[std::clamp(length, 0, kSymbolLineChars)] = '\0';
  TextGuard line;
  line.text = TEXT_init_string(chars);
  ANN_GBL_fixup_dia_rad_utf8_str(&line.text);
  // the fix-up may lengthen the line: it is cut whole characters short of the field
  TEXT_truncate(line.text, kSymbolLineBytes - 1);
  // The two fields are neighbours of 32 bytes each, so a line running past the first would spoil
  // the second.
  const Place field = pb::get_int(stc(4048)) == 9 ? swa(4192) : swa(4224);
  pb::set_chars(field, kSymbolLineBytes, TEXT_ask_chars(line.text));
}

void store_text(const int* handle, const int cursor[3], TextSlot slot) {
  int attribute = 0, font = 0, word6 = 0;
  double s19 = 0, s35 = 0, s39 = 0, s43 = 0, f15 = 0;
  ann_obj_ask_attribute(handle, cursor, &attribute);
  // The "dimswa" values are shared by all texts, so the last stored text wins there. The "dmcfww"
  // slot keeps the values apart by kind of text, and within one slot the last text wins as well.
  pb::set_int(swa(2100), attribute);
  ann_obj_ask_text_font(handle, cursor, &font);
  pb::set_int(swa(2096), font);
  ann_obj_ask_text_field6(handle, cursor, &word6);
  ann_obj_ask_text_sizes(handle, cursor, &s19, &s35, &s39, &s43);
  pb::set_real(swa(32), s19);
  pb::set_real(swa(264), s35);
  pb::set_real(swa(272), s39);
  pb::set_real(swa(280), s43);
  ann_obj_ask_text_field15(handle, cursor, &f15);
  pb::set_real(swa(24), f15);
  pb::set_int(cfw(slot.ints), word6);
  pb::set_int(cfw(slot.ints + 4), font);
  pb::set_int(cfw(slot.ints + 8), attribute);
  const double sizes[4] = {s19, s35, s39, s43};
  for (int k = 0; k < 4; ++k) pb::set_real(cfw(slot.reals + 8 * k), sizes[k]);
}

void read_text_objects(tag_t e, int type, int subtype) {
  const int handle = handle_of(e);
  int cursor[3] = {0, 0, 0};
  int kind = 0;
  ann_obj_start(&handle, cursor, &kTextMask, &kind);
  // This becomes true after the first object, whatever its type. A type-5 text is therefore also
  // stored in the slot for other texts only when it comes first; later ones go through
  // read_symbol_line alone.
  bool follows_symbol_line = false;
  while (kind != ANN_OBJ_NONE) {
    // the draft type of the current text object, read through the object cursor itself
    int k = 0;
    ann_obj_ask_draft_type(&handle, cursor, &k);
    if (!(follows_symbol_line && k == 5)) {
      if (k == 1 || k == 2) {
        // For these aids the text goes to the slot at 312, from which their write rows take colour
        // and width.
        const bool appended = type == 25 && (subtype == 1 || subtype == 2 || subtype == 22);
        store_text(&handle, cursor, appended ? kAppendedText : kDimensionText);
        // The int at 4348 was set from record 1556 by place_dimension, which must have run before.
        if (!appended && type == 26 && subtype == 18 && pb::get_int(stc(4348)) == 0) {
          int word = 0, length = 0, state[2] = {0, 0};
          char chars[ANN_TEXT_LINE_MAX + 1] = {};
          ann_obj_ask_text_first_line(&handle, cursor, &word, &length, chars, state);
          pb::set_chars(stc(6308), kNameBytes, chars);
        }
      } else if (k == 3 || k == 4) {
        store_text(&handle, cursor, kToleranceText);
      } else if (k >= 7 && k <= 17) {
        store_text(&handle, cursor, kAppendedText);
        if (subtype == 3) pb::set_int(stc(4224), k);
      } else {
        store_text(&handle, cursor, kOtherText);
      }
    }
    if (k == 5) read_symbol_line(&handle, cursor);
    ann_obj_next(&handle, cursor, &kTextMask, &kind);
    follows_symbol_line = true;
  }
}

void default_size(int offset) {
  const int mode = 0;
  const double zero = 0.0;
  const double value = pb::get_real(swa(offset));
  // The same byte offset is used in "dimspc" and "dimswa", so a new default needs matching layouts
  // in both blocks.
  if (h805(&value, &zero, &mode) != 0) pb::set_real(swa(offset), zjhost::block("dimspc")->get_real(offset));
}

void read_cfw(tag_t e, int type, int subtype) {
  if (type == 25) {
    if (subtype != 2 && subtype != 3 && subtype != 4 && subtype != 22) return;
    int values[9];
    es267b(&e, values);
    // Each triple starts 24 bytes after the one before but fills only 12: triple 1 goes to 152,
    // 156 and 160, and the 12 bytes after it are not written here.
    for (int t = 0; t < 3; ++t)
      for (int k = 0; k < 3; ++k) pb::set_int(cfw(kCfwTriples + 24 * t + 4 * k), values[3 * t + k]);
    return;
  }
  int values[18];
  DIM__ask_leader_cfw_data(e, values);
  // A dimension fills all 18 ints without gaps, from 128 to 196, and so ends just below the first
  // aid triple at 200.
  for (int k = 0; k < 18; ++k) pb::set_int(cfw(kCfwTriples + 4 * k), values[k]);
}

}  // namespace

void ann_read_dimension_parameter_set(const tag_t* entity, int ints[37], double reals[26]) {
  std::fill(ints, ints + pb::kDimInts, 0);
  std::fill(reals, reals + pb::kDimReals, 0.0);
  tag_t e = *entity;
  handle_of(e);
  const int subtype = RM_ask_entity_subtype(e);
  // Subtype 15 does not read record 1362. Its values are built from one length and the length
  // scale: a length of 10 gives 2 in slot 16.
  if (subtype == 15) {
    reals[0] = ann_ask_length_record(e);
    ints[34] = 2;
    reals[14] = 0.002 * length_scale();
    reals[15] = kArrowAngle19Degrees;
    reals[16] = 0.2 * reals[0];
  } else {
    int I[33] = {};
    double C[14] = {};
    ann_ask_parms_1362(&e, I, C);
    apply(pb::dim_1362_int_slots(), I, ints);
    apply(pb::dim_1362_real_slots(), C, reals);
    ints[21] = arrow_type(ints[21]);
  }
  // The records from here on are read after the 1362 maps because they share slots with them:
  // record 1556 replaces slots 28 and 31, which items 27 and 28 had filled.
  if (subtype == 6 || subtype == 7) ann_ask_parms_46(&e, &ints[26]);
  if (subtype == 13 || subtype == 14) ann_ask_parms_1566(&e, &ints[27], &reals[19], &reals[20]);
  if (subtype == 16) {
    double value = 0.0;
    std::uint64_t bits = 0;
    int count = 0;
    ann_ask_parms_1366(&e, &value, &bits, &count);
    if (count == 1) {
      reals[19] = value;
      // The 64 bits are copied as they are, not converted to a number, so the real slot only
      // carries the pattern.
      std::memcpy(&reals[20], &bits, sizeof bits);
    }
  }
  // E22 (record 1368 of subtype 17) goes to "dimswa" real 320, where k2523p takes it back.
  if (subtype == 17) ann_ask_parms_1368(&e, &reals[22]);
  if (subtype == 18) {
    int s[4] = {};
    ann_ask_parms_1556(&e, s);
    ints[26] = s[0];
    ints[27] = s[1];
    ints[28] = s[2];
    ints[31] = s[3];
  }
  int i1070[3];
  double r1070[2];
  ann_ask_parms_1070(&e, i1070, r1070);
  // The middle int of record 1070 is not used for dimensions, whereas the aid set takes all three.
  ints[29] = i1070[0];
  ints[30] = i1070[2];
  reals[9] = r1070[0];
  reals[10] = r1070[1];
  ann_ask_parms_106(&e, &reals[1]);
  double lengths[4];
  int count = 0;
  ann_ask_parms_1372(&e, lengths, &count);
  reals[17] = lengths[0];
  reals[18] = lengths[1];
  reals[24] = lengths[2];
  reals[25] = lengths[3];
  if (subtype == 1 || subtype == 2) ann_ask_parms_62(&e, &reals[8]);
}

void ann_read_aid_parameter_set(const tag_t* entity, int ints[45], double reals[22]) {
  std::fill(ints, ints + pb::kAidInts, 0);
  std::fill(reals, reals + pb::kAidReals, 0.0);
  tag_t e = *entity;
  handle_of(e);
  const int subtype = RM_ask_entity_subtype(e);
  // This is a starting value: the rows for subtypes 2, 3 and 4 replace it with an item of their
  // record.
  ints[1] = arrow_type(ANN_GBL_ask_arrowhead1_type());
  ann_ask_parms_106(&e, &reals[1]);
  int i1070[3];
  ann_ask_parms_1070(&e, i1070, &reals[5]);
  std::copy(i1070, i1070 + 3, ints + 10);
  // These lengths are read before the row is applied, so record values win where slots coincide:
  // for subtype 10, reals 2 and 3 replace slots 12 and 13.
  int count = 0;
  ann_ask_parms_1372(&e, &reals[12], &count);

  const pb::AidRead& row = pb::aid_read_row(subtype);
  int I[23] = {};
  double C[13] = {};
  read_aid_record(e, row, I, C, ints + 29);
  apply(row.ints, I, ints);
  apply(row.reals, C, reals);
  if (row.tail) {
    apply(pb::aid_read_tail().ints, I, ints);
    apply(pb::aid_read_tail().reals, C, reals);
    ints[7] = aid_link_count(e);
  }
  switch (subtype) {
    case 2: {
      const int side = I[4] & 3;
      // Only 1 and 2 are kept; 0 and 3 both become 1.
      ints[2] = side == 0 || side == 3 ? 1 : side;
      ints[3] = 2;
      // An empty bit pair gets its own default, 1 for the low and 4 for the high. An item of 0
      // gives 5, and an item of 8 gives 1 | 8 = 9.
      const int low = (I[1] & 3) != 0 ? I[1] & 3 : 1;
      const int high = (I[1] & 12) != 0 ? I[1] & 12 : 4;
      ints[4] = low | high;
      break;
    }
    case 3: {
      ints[7] = aid_link_count(e);
      const int handle = handle_of(e);
      int cursor[3] = {0, 0, 0};
      int kind = 0;
      ann_obj_start(&handle, cursor, &kTextMask, &kind);
      // Without a text object slot 4 stays 0.
      if (kind != ANN_OBJ_NONE) ann_obj_ask_text_just(&handle, cursor, &ints[4]);
      break;
    }
    case 7:
      reals[0] = ANN_ASSORT_ask_pre_v16_arrow_size();
      ints[20] = 2;
      // As for dimensions of subtype 15, the values follow from one size and the scale: a size of
      // 5 gives 1 in slot 10.
      reals[8] = 0.002 * length_scale();
      reals[9] = kArrowAngle;
      reals[10] = 0.2 * reals[0];
      break;
    default: break;
  }
  if (row.tail) ints[1] = arrow_type(ints[1]);
}

void DIM_read_dimension_blocks(const tag_t* entity, const int* type) {
  if (*type != 25 && *type != 26) return;
  const tag_t e = *entity;
  const int subtype = RM_ask_entity_subtype(e);
  // This is saved before the placement overwrites 2112, as it is the fallback further down.
  const int entry_style = pb::get_int(swa(2112));
  // no text or colour-font-width value of an earlier entity is written back
  zjhost::block("dmcfww")->clear();
  if (*type == 26)
    place_dimension(e, subtype);
  else
    place_aid(e, subtype);
  read_text_objects(e, *type, subtype);
  for (int offset : {40, 112, 120}) default_size(offset);
  const int style = pb::get_int(swa(2112));
  // A style outside 1 to 3 is replaced by the one found on entry, itself limited to that range:
  // with a placed 0, an entry value of 2 is kept, 5 becomes 3 and -1 becomes 1.
  if (style < 1 || style > 3) pb::set_int(swa(2112), entry_style > 3 ? 3 : entry_style < 1 ? 1 : entry_style);
  read_cfw(e, *type, subtype);
}
