// V9 drafting aids: the parameter record of each subtype rewritten into its V10
// code, crosshatch materials turned into names and pattern lines, and the part's V9
// drafting-parameter entity loaded as the drafting defaults.
#include <array>
#include <cstddef>
#include <cstring>

#include "drafting/ann_data_access.h"
#include "drafting/ann_v9.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Rewrites the old parameter data of V9 drafting aids into V10 records and fills the drafting
// defaults of the part. A parameter rewrite follows a row of kAidParms: the old ints and reals are
// read, the added ints go in between, and the old code is removed last. A crosshatch uses its
// material number as the index of parallel tables for the name, the line counts and the pattern
// lines. An aid without its old record is left as it is. The defaults step works on shared host
// blocks addressed by byte offset, reading part of dimspc to fill the others.
constexpr double kPi = 3.14159265358979323846;

int record_count(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

// What the V10 record puts after the old integers.
enum class Added { Colour, Font, WidthPlusOne, Zero, One };

// One conversion rule. Old ints start at item 1 and the old reals follow at old_ints + 1. The new
// record has added_count ints between them, so first_real must equal old_ints + added_count + 1;
// for subtype 2 that is 21 + 2 + 1 = 24.
struct AidParmsRow {
  int subtype;
  int old_code;
  int old_ints;
  int old_reals;
  int new_code;
  // Counted from 1 like the record items, so item 6 is ints[5].
  int fixed_item;   // an old int given a fixed value (0: none)
  int fixed_value;
  // Just the first added_count entries are used; the third entry of a row with a count of 2 is
  // filler and is not written.
  std::array<Added, 3> added;
  int added_count;
  int first_real;   // first real item of the new record
  bool zero_real;   // one real 0.0 after the old ones
};

constexpr AidParmsRow kAidParms[] = {
    {1, 1262946, 3, 4, 1460898, 0, 0, {Added::Colour, Added::Font, Added::WidthPlusOne}, 3, 7, false},
    {2, 2966850, 21, 6, 3099266, 6, 2, {Added::Colour, Added::Font, Added::Zero}, 2, 24, false},
    {3, 2704674, 21, 5, 2837090, 5, 2, {Added::Colour, Added::Font, Added::Zero}, 2, 24, false},
    {4, 2966786, 21, 6, 3099202, 0, 0, {Added::Colour, Added::Font, Added::Zero}, 2, 24, false},
    {5, 2311394, 3, 8, 2774338, 0, 0, {Added::Colour, Added::Zero, Added::One}, 3, 7, true},
    {8, 2049218, 3, 7, 2181602, 0, 0, {Added::Colour, Added::Font, Added::Zero}, 2, 6, false},
    {9, 1787266, 3, 6, 1919682, 0, 0, {Added::Colour, Added::Font, Added::Zero}, 2, 6, false},
};
// Sizes of the buffers in rewrite_parameter_record, which does not check a row against them. The
// largest rows need 21 + 2 = 23 ints and, for subtype 5, 8 + 1 = 9 reals; a longer row needs
// larger values here.
constexpr int kMaxInts = 24;
constexpr int kMaxReals = 9;

// Subtype 10 keeps its data in a link record.
constexpr int kOldAidLink = 0x400f4643;
constexpr int kNewAidLink = 0x40114b03;

void rewrite_parameter_record(tag_t entity, const AidParmsRow& row) {
  int old_code = row.old_code;
  if (record_count(entity, old_code) == 0) return;  // nothing to carry over
  std::array<int, kMaxInts> ints{};
  std::array<double, kMaxReals> reals{};
  int record = 1;
  int item = 1;
  int count = row.old_ints;
  rm422(&entity, &old_code, &record, &item, &count, ints.data());
  item = row.old_ints + 1;
  count = row.old_reals;
  rm423(&entity, &old_code, &record, &item, &count, reals.data());
  int colour = 0;
  int font = 0;
  int width = 0;
  es011(&entity, &colour, &font, &width);
  if (row.fixed_item > 0) ints[static_cast<std::size_t>(row.fixed_item - 1)] = row.fixed_value;
  // Runs on from the old ints and ends as the int count for rm432. Subtype 5 starts at 3, puts
  // colour, 0 and 1 into items 4 to 6 and ends at 6, so its reals begin at item 7.
  int n = row.old_ints;
  for (int k = 0; k < row.added_count; ++k) {
    int value = 0;
    switch (row.added[static_cast<std::size_t>(k)]) {
      case Added::Colour: value = colour; break;
      case Added::Font: value = font; break;
      case Added::WidthPlusOne: value = width + 1; break;
      case Added::Zero: value = 0; break;
      case Added::One: value = 1; break;
    }
    ints[static_cast<std::size_t>(n++)] = value;
  }
  int real_count = row.old_reals;
  // Set for subtype 5 alone: its 8 old reals become 9, the last being 0.0 at item 15.
  if (row.zero_real) reals[static_cast<std::size_t>(real_count++)] = 0.0;
  int new_code = row.new_code;
  int appended = 0;
  rm206(&entity, &new_code, &appended);
  item = 1;
  rm432(&entity, &new_code, &record, &item, &n, ints.data());
  item = row.first_real;
  rm433(&entity, &new_code, &record, &item, &real_count, reals.data());
  // Comes after both writes, so the old data stays in place until the new record is filled.
  rm221(&entity, &old_code);
}

// Item 1 is the linked tag. Colour and font become items 4 and 5, which moves the reals up by two:
// item 4 goes to 6, items 8 and 9 go to 10 and 11. Just the first old record is converted.
void rewrite_aid_link(tag_t entity) {
  int old_code = kOldAidLink;
  if (record_count(entity, old_code) == 0) return;  // nothing to carry over
  int record = 1;
  tag_t link = NULL_TAG;
  rm424(&entity, &old_code, &record, &link);
  std::array<int, 4> ints{};
  int item = 2;
  int count = 2;
  rm422(&entity, &old_code, &record, &item, &count, ints.data());
  double real4 = 0.0;
  std::array<double, 2> reals89{};
  item = 4;
  count = 1;
  rm423(&entity, &old_code, &record, &item, &count, &real4);
  item = 8;
  count = 2;
  rm423(&entity, &old_code, &record, &item, &count, reals89.data());
  int width = 0;
  // Colour and font land directly behind the two old ints, so the array goes out as four values
  // from item 2. The width is not stored.
  es011(&entity, &ints[2], &ints[3], &width);
  int new_code = kNewAidLink;
  int partner = 0;
  int added = 0;
  // Returns the number of the new record in added. The writes below must use that number, because
  // record still names the old one that is removed at the end.
  rm208(&entity, &new_code, &partner, &link, &added);
  item = 2;
  count = 4;
  rm432(&entity, &new_code, &added, &item, &count, ints.data());
  item = 6;
  count = 1;
  rm433(&entity, &new_code, &added, &item, &count, &real4);
  item = 10;
  count = 2;
  rm433(&entity, &new_code, &added, &item, &count, reals89.data());
  rm310(&entity, &old_code, &record);
}

// ---------------------------------------------------------------------------
// Crosshatch
// ---------------------------------------------------------------------------
constexpr int kOldCrosshatch = 2114978;
constexpr int kMaterials = 8;
constexpr int kNameLength = 18;
constexpr int kLineValues = 20;

// Eight 18-character names, each followed by "*".
constexpr char kMaterialNames[] =
    "Iron/General Use  *Steel             *Brass/Copper      *Rubber/Plastic    *"
    "Refractory        *Marble/Slate/Glass*Lead              *Aluminum/Magnesium*";
// Names are found by a stride of 18 + 1: material 3 starts at character 2 * 19 = 38. A name not
// padded to 18 characters would shift those behind it; the build stops unless the total is 8 * 19
// = 152.
static_assert(sizeof(kMaterialNames) - 1 == kMaterials * (kNameLength + 1));

// The sum of line_counts is the number of pattern lines written, so it must match the used entries
// in the same row of kPatternLines: material 8 has 1 + 2 = 3.
struct Material {
  std::array<int, 4> line_counts;
  std::array<double, 3> a;
  std::array<double, 3> b;
};
constexpr Material kMaterialTable[kMaterials] = {
    {{1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},         {{3, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{4, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},         {{6, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{4, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},         {{2, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{1, 1, 0, 0}, {1.0, 0, 0}, {kPi / 2, 0, 0}}, {{1, 2, 0, 0}, {1.0, 0, 0}, {kPi / 2, 0, 0}},
};

// A pattern line: offset, count, then the values in use (zeros after them).
struct PatternLine {
  int offset;
  int count;
  std::array<int, kLineValues> values;
};
// Width of a kPatternLines row, filled completely by material 4. The write loop also stops here
// should the counts add up to more.
constexpr int kMaxPatternLines = 6;
constexpr PatternLine kSolid{0, 1, {1}};
constexpr PatternLine kSolidBack{0, 1, {-1}};
constexpr PatternLine kDashed{0, 2, {1600, -400}};
constexpr PatternLine kDashedShifted{-1000, 2, {1600, -400}};
constexpr PatternLine kUnused{0, 0, {}};
constexpr PatternLine kPatternLines[kMaterials][kMaxPatternLines] = {
    {kSolid, kUnused, kUnused, kUnused, kUnused, kUnused},
    {kSolid, kSolid, kSolidBack, kUnused, kUnused, kUnused},
    {kSolid, kDashed, kSolid, kDashedShifted, kUnused, kUnused},
    {kSolid, kSolid, kSolid, kSolid, kSolidBack, kSolidBack},
    {kSolid, kDashed, kSolid, kSolidBack, kUnused, kUnused},
    {kDashed, kDashedShifted, kUnused, kUnused, kUnused, kUnused},
    {kSolid, kSolid, kUnused, kUnused, kUnused, kUnused},
    {kSolid, {500, 2, {1000, -1000}}, {-500, 2, {1000, -1000}}, kUnused, kUnused, kUnused},
};

// ---------------------------------------------------------------------------
// Drafting-parameter entity
// ---------------------------------------------------------------------------
constexpr int kOldParameterLinks = 0x40010581;
constexpr std::size_t kAcomLengthScale = 1040;
// dimspc places read.
constexpr std::size_t kDimspcReal32 = 32, kDimspcReal264 = 264, kDimspcReal272 = 272, kDimspcReal280 = 280;
constexpr std::size_t kDimspcFont456 = 456, kDimspcWidth460 = 460, kDimspcWidth472 = 472;
// dmcfwp ints (counted from 0) and real groups.
constexpr int kLineTriples = 32, kLineTripleCount = 8;
// Ints 32 to 80 are filled without a gap: the line triples end at 55, this pair is 56 and 57, the
// arc triples take 58 to 66, their pair 67 and 68, and the arrow triples 69 to 80.
constexpr int kLineColourFont = 56;
constexpr int kArcTriples = 58, kArcTripleCount = 3;
constexpr int kArcColourFont = 67;
constexpr int kArrowTriples = 69, kArrowTripleCount = 4;
// Four groups of four reals take 128 bytes from offset 0 and so end just below int 32, where the
// line triples begin.
constexpr int kRealGroups = 4;
// xhatch places.
constexpr std::size_t kXhatchFlag = 2184, kXhatchNameLength = 1920, kXhatchName = 1924;
constexpr std::size_t kXhatchAngle = 0, kXhatchSpacing = 32, kXhatchScales = 40, kXhatchTolerance = 64;
constexpr char kXhatchFile[] = "Xhatch.Chx";

// Byte offset of an int counted from 0, as the block accessors expect it: 32 gives 128.
std::size_t int_at(int n) { return static_cast<std::size_t>(4 * n); }

}  // namespace

void ann_rewrite_v9_aid_parms(const tag_t* entity, int subtype) {
  if (subtype == 10) {
    rewrite_aid_link(*entity);
    return;
  }
  // A subtype without a row, such as 6 or 7, runs through the loop and changes nothing.
  for (const AidParmsRow& row : kAidParms)
    if (row.subtype == subtype) {
      rewrite_parameter_record(*entity, row);
      return;
    }
}

void ann_convert_v9_crosshatch(const tag_t* entity) {
  tag_t e = *entity;
  int old_code = kOldCrosshatch;
  if (record_count(e, old_code) == 0) return;
  std::array<int, 4> old_ints{};
  std::array<double, 7> d{};
  int record = 1;
  int item = 1;
  int count = 4;
  rm422(&e, &old_code, &record, &item, &count, old_ints.data());
  item = 5;
  count = 7;
  rm423(&e, &old_code, &record, &item, &count, d.data());
  const int m = old_ints[2];
  // Has to stand before the lookups, since m - 1 indexes the names and both tables, and before the
  // first write, so that a refused crosshatch is not left half converted.
  if (m < 1 || m > kMaterials) {
    ERROR_lprintf("Crosshatch %u has material %d outside 1 to 8; not converted\n", e, m);
    return;
  }
  const Material& material = kMaterialTable[m - 1];
  int colour = 0;
  int font = 0;
  int width = 0;
  es011(&e, &colour, &font, &width);
  // The material number old_ints[2] is left out, as the name passed with these values takes its
  // place.
  const int ints[9] = {old_ints[0], old_ints[1], old_ints[3], colour, 0, material.line_counts[0],
                       material.line_counts[1], material.line_counts[2], material.line_counts[3]};
  // The seven old reals keep their order, with the material's a after the second and its b after
  // the third: 2 + 3 + 1 + 3 + 4 = 13.
  const double reals[13] = {d[0], d[1], material.a[0], material.a[1], material.a[2], d[2], material.b[0],
                            material.b[1], material.b[2], d[3], d[4], d[5], d[6]};
  int length = kNameLength;
  ann_set_parms_1218(&e, &length, kMaterialNames + (kNameLength + 1) * (m - 1), ints, reals);
  int first = 1;
  int one = 1;
  rm222(&e, &old_code, &first, &one);
  int lines = 0;
  for (int c : material.line_counts) lines += c;
  for (int i = 0; i < lines && i < kMaxPatternLines; ++i) {
    const PatternLine& line = kPatternLines[m - 1][i];
    ANN_XHATCH_add_crosshatch_definition_data(e, line.offset, line.count, line.values.data());
  }
}

void ann_apply_v9_drafting_parameter_entity(const tag_t* entity) {
  tag_t e = *entity;
  tag_t part = PART_ask_part_of_object(e);
  const int zero = 0;
  const int minus_one = -1;
  int colour = 0;
  int font = 0;
  int unused = 0;
  es_ftn_ask_creation_disp_data(&part, &zero, &minus_one, &zero, &colour, &font, &unused);

  zjhost::GlobalBlock& dmcfwp = *zjhost::block("dmcfwp");
  zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  zjhost::GlobalBlock& xhatch = *zjhost::block("xhatch");
  // The width returned with the creation colour and font is not used; lines and arcs take theirs
  // from dimspc.
  const int width = dimspc.get_int(kDimspcWidth472);
  auto triples = [&](int first, int n, int c, int f, int w) {
    for (int t = 0; t < n; ++t) {
      dmcfwp.set_int(int_at(first + 3 * t), c);
      dmcfwp.set_int(int_at(first + 3 * t + 1), f);
      dmcfwp.set_int(int_at(first + 3 * t + 2), w);
    }
  };
  triples(kLineTriples, kLineTripleCount, colour, font, width);
  dmcfwp.set_int(int_at(kLineColourFont), colour);
  dmcfwp.set_int(int_at(kLineColourFont + 1), font);
  triples(kArcTriples, kArcTripleCount, colour, font, width);
  dmcfwp.set_int(int_at(kArcColourFont), colour);
  dmcfwp.set_int(int_at(kArcColourFont + 1), font);
  // Arrows share the colour but have their own font and width places in dimspc.
  triples(kArrowTriples, kArrowTripleCount, colour, dimspc.get_int(kDimspcFont456),
          dimspc.get_int(kDimspcWidth460));

  xhatch.set_int(kXhatchFlag, 0);
  const int name_length = static_cast<int>(sizeof(kXhatchFile) - 1);
  xhatch.set_int(kXhatchNameLength, name_length);
  // Copies the 10 characters without a terminator, so the length stored above is what marks the
  // end of the name.
  movch(kXhatchFile, reinterpret_cast<char*>(xhatch.data() + kXhatchName), &name_length);
  dimspc.set_int(536, 1);
  dimspc.set_int(548, 0);
  dimspc.set_int(552, 0);
  dimspc.set_int(544, 3);

  const double group[4] = {dimspc.get_real(kDimspcReal32), dimspc.get_real(kDimspcReal264),
                           dimspc.get_real(kDimspcReal272), dimspc.get_real(kDimspcReal280)};
  // Each group receives the same four reals, at byte 8 * (4 * g + k); g = 1 and k = 2 is byte 48.
  for (int g = 0; g < kRealGroups; ++g)
    for (int k = 0; k < 4; ++k) dmcfwp.set_real(static_cast<std::size_t>(8 * (4 * g + k)), group[k]);

  const double scale = zjhost::block("acom")->get_real(kAcomLengthScale);
  xhatch.set_real(kXhatchAngle, kPi / 4);
  for (std::size_t at : {std::size_t{8}, std::size_t{16}, std::size_t{24}}) xhatch.set_real(at, 0.0);
  // Lengths are multiplied by the acom factor, while the angle and the factors of 1.0 are not. A
  // factor of 25.4 would give 6.35 here and 0.254 for the tolerance.
  xhatch.set_real(kXhatchSpacing, 0.25 * scale);
  for (std::size_t k = 0; k < 3; ++k) xhatch.set_real(kXhatchScales + 8 * k, 1.0);
  xhatch.set_real(kXhatchTolerance, 0.01 * scale);

  dimspc.set_real(296, 0.0);
  dimspc.set_real(288, 1.0);
  dimspc.set_real(336, 1.0);
  for (std::size_t at : {std::size_t{312}, std::size_t{320}, std::size_t{328}}) dimspc.set_real(at, 0.0);
  dimspc.set_int(360, 0);
  dimspc.set_int(352, 0);
  dimspc.set_int(464, 2);
  dimspc.set_int(512, 1);

  int out = 0;
  es5310(&out);
  int links = kOldParameterLinks;
  // Goes from the last record down, because a removal renumbers the records behind it and an
  // upward loop would pass over some links.
  for (int r = record_count(e, links); r >= 1; --r) rm311(&e, &links, &r);
  UPDATE_log_entity_to_delete(e);
}
