// The lathe converters of the V4 and V5 parameter entities: Rough, Finish, Groove,
// Thread and DRILL, each a column of one copy table plus the block of its own kind,
// all translating the old post-processor settings into the post blocks' bit words.
#include <iterator>

#include "pe_file.h"
#include "zjhost/system.h"

namespace {

using varnel::cam::Fixed;
using varnel::cam::In;
using varnel::cam::kKeep;
using varnel::cam::OldValues;
using varnel::cam::pe_block;
using varnel::cam::Rn;
using varnel::cam::Source;
using varnel::cam::Target;

// Old P1, P6 and P7 values equal to this are still stored in their post fields, and the equality
// only withholds the flag bit. A value past the old entity's end reads 0, not -939, so it does get
// its flag.
constexpr int kUnset = -939;
constexpr int kMarkBit = 14;  // a bit word is marked by its bit 14
constexpr int kMetric = 1;    // `acom` int 4988

// These values index Row::source and kPost, so a reordering here must be matched in the columns of
// kCopies and the rows of kPost. kColumns is the array size and has to stay last.
enum Column { kRough, kFinish, kGroove, kThread, kDrill, kColumns };

struct Row {
  Target target;
  // A row written with fewer sources than columns leaves the rest default-built, which is the same
  // as kKeep.
  Source source[kColumns];
};

// The shared copy table, one row per target, columns Rough, Finish, Groove, Thread,
// DRILL. The `globap` doubles 16, 32 and 64 that depend on I3 and I4 go by rule.
const Row kCopies[] = {
    {{"globap", 488, 'i', 1}, {In(1), In(1), kKeep, kKeep, kKeep}},
    {{"globap", 0, 'd', 1}, {Rn(20), kKeep, kKeep, kKeep, kKeep}},
    {{"globap", 8, 'd', 1}, {Rn(1), Rn(1), Rn(1), Rn(15), Rn(1)}},
    {{"globap", 16, 'd', 1}, {kKeep, kKeep, kKeep, Fixed(0), kKeep}},
    {{"globap", 24, 'd', 1}, {Rn(2), Rn(2), Rn(2), kKeep, Rn(2)}},
    {{"globap", 32, 'd', 1}, {kKeep, kKeep, kKeep, Fixed(0), kKeep}},
    {{"globap", 40, 'd', 1}, {Rn(5), Fixed(0), kKeep, Fixed(0), kKeep}},
    {{"globap", 48, 'd', 1}, {kKeep, kKeep, kKeep, Rn(16), kKeep}},
    {{"globap", 56, 'd', 1}, {kKeep, kKeep, kKeep, Fixed(0), kKeep}},
    {{"globap", 64, 'd', 1}, {kKeep, kKeep, kKeep, Fixed(0), kKeep}},
    {{"globap", 216, 'd', 1}, {Rn(10), Rn(10), Rn(8), Rn(17), Rn(4)}},
    {{"lathep", 608, 'i', 1}, {In(37), In(37), kKeep, Fixed(2), kKeep}},
    {{"lathep", 624, 'i', 1}, {kKeep, kKeep, kKeep, In(50), kKeep}},
    {{"lathep", 628, 'i', 1}, {kKeep, kKeep, kKeep, In(1), kKeep}},
    {{"lathep", 632, 'i', 1}, {kKeep, kKeep, kKeep, In(18), kKeep}},
    {{"lathep", 640, 'i', 1}, {In(38), In(38), In(37), Fixed(2), kKeep}},
    {{"lathep", 656, 'i', 6}, {kKeep, kKeep, kKeep, In(3), In(34)}},
    {{"lathep", 112, 'd', 1}, {Rn(18), kKeep, Rn(16), Rn(20), Rn(12)}},
    {{"lathep", 120, 'd', 2}, {Rn(8), Rn(8), kKeep, kKeep, kKeep}},
    {{"lathep", 136, 'd', 2}, {Rn(6), Rn(6), kKeep, kKeep, kKeep}},
    {{"lathep", 184, 'd', 3}, {kKeep, kKeep, kKeep, Rn(1), kKeep}},
    {{"lathep", 216, 'd', 2}, {Rn(26), Rn(19), Rn(6), kKeep, kKeep}},
    {{"lathep", 232, 'd', 2}, {Rn(24), Rn(17), Rn(4), kKeep, kKeep}},
    {{"lathep", 248, 'd', 1}, {Rn(15), Rn(14), kKeep, kKeep, kKeep}},
    {{"lathep", 256, 'd', 2}, {Rn(16), Rn(15), Fixed(0), kKeep, kKeep}},
    {{"lathep", 344, 'd', 6}, {kKeep, kKeep, kKeep, Rn(5), Rn(17)}},
};

// Blocks of one kind (the conditional DRILL fields go by rule).
struct Copy {
  Target target;
  Source source;
};
// A run takes consecutive old values: the last entry puts R21 at byte 0 of `rought` and R22 at
// byte 8.
const Copy kRoughCopies[] = {
    {{"roughp", 164, 'i', 1}, In(2)}, {{"roughp", 16, 'd', 1}, Rn(19)}, {{"roughp", 48, 'd', 1}, Rn(23)},
    {{"rought", 0, 'd', 2}, Rn(21)},
};
const Copy kFinishCopies[] = {{{"finisp", 168, 'i', 1}, In(33)}};
// The run at 176 takes R17 and R18, while 340 gets a fixed 1 whatever the old entity holds.
const Copy kGrooveCopies[] = {
    {{"groovp", 32, 'd', 1}, Rn(15)},  {{"groovp", 320, 'i', 1}, In(36)}, {{"groovp", 332, 'i', 1}, In(21)},
    {{"groovp", 176, 'd', 2}, Rn(17)}, {{"groovp", 340, 'i', 1}, Fixed(1)},
};
// Neighbouring runs join up in the block: R30 to R35 fill bytes 32 to 72 and R36 follows at 80,
// just as I11 to I16 fill 336 to 356.
const Copy kThreadCopies[] = {
    {{"threap", 0, 'd', 1}, Rn(4)},    {{"threap", 336, 'i', 6}, In(11)}, {{"threap", 32, 'd', 6}, Rn(30)},
    {{"threap", 80, 'd', 1}, Rn(36)},  {{"threap", 88, 'd', 3}, Rn(21)},  {{"threap", 112, 'd', 1}, Rn(19)},
    {{"threap", 160, 'd', 1}, Rn(12)}, {{"threap", 168, 'd', 3}, Rn(24)}, {{"threap", 192, 'd', 1}, Rn(14)},
    {{"threap", 200, 'd', 1}, Rn(13)}, {{"threap", 208, 'd', 1}, Rn(38)}, {{"threap", 240, 'd', 1}, Rn(41)},
    {{"threap", 248, 'd', 1}, Rn(37)}, {{"threap", 256, 'd', 3}, Rn(27)}, {{"threap", 364, 'i', 1}, In(2)},
    {{"threap", 368, 'i', 1}, In(17)}, {{"threap", 372, 'i', 1}, In(10)}, {{"threap", 380, 'i', 1}, Fixed(3)},
    {{"threap", 384, 'i', 1}, In(48)}, {{"threap", 388, 'i', 1}, In(49)},
};
// Bytes 8 and 168 of `drillp` are absent because they depend on I19 and I43; convert() sets them
// afterwards.
const Copy kDrillCopies[] = {
    {{"drillp", 164, 'i', 1}, In(19)}, {{"drillp", 16, 'd', 1}, Rn(16)}, {{"drillp", 24, 'd', 1}, Rn(5)},
    {{"drillp", 32, 'd', 1}, Rn(11)},  {{"drillp", 40, 'd', 1}, Rn(9)},  {{"drillp", 48, 'd', 1}, Rn(10)},
    {{"drillp", 172, 'i', 1}, In(33)},
};

// Where each converter's post settings P1 to P12 lie: old ints, but P6 and P7 old
// reals; 0 for P11 and P12 where the converter has none.
struct PostPositions {
  int p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12;
};
// The same number can name two different values: in the Thread row 42 is real R42 because it
// stands in the P6 column, while 35 in the P1 column is int I35.
constexpr PostPositions kPost[kColumns] = {
    {21, 22, 19, 8, 36, 12, 13, 34, 35, 23, 39, 40},  // Rough
    {20, 21, 18, 7, 36, 12, 13, 34, 35, 22, 0, 0},    // Finish
    {19, 20, 17, 6, 35, 10, 11, 33, 34, 22, 38, 39},  // Groove
    {35, 36, 33, 22, 53, 42, 43, 51, 52, 37, 0, 0},   // Thread
    {20, 21, 17, 6, 42, 13, 14, 40, 41, 22, 44, 45},  // DRILL
};

// A bit word of a post block.
class BitWord {
 public:
  BitWord(const char* block, std::size_t byte) : block_(pe_block(block)), byte_(byte) {}
  BitWord& set(int bit) { return apply(mbtst, bit); }
  BitWord& clear(int bit) { return apply(mbtcl, bit); }
  BitWord& mark() { return set(kMarkBit); }

 private:
  // Reads the word, changes one bit in a local copy and writes it back at once, so the bits loaded
  // as defaults survive and a chain such as set(1).mark() builds on the step before.
  BitWord& apply(void (*routine)(int*, const int*), int bit) {
    int word = block_.get_int(byte_);
    routine(&word, &bit);
    block_.set_int(byte_, word);
    return *this;
  }
  zjhost::GlobalBlock& block_;
  std::size_t byte_;
};

// Works on top of the defaults pe_load_kind has put into the post blocks. A setting that fails its
// test mostly leaves its bits as loaded, so this has to run after the load and before the entity
// is created.
void translate_post_settings(const OldValues& v, const PostPositions& at) {
  zjhost::GlobalBlock& postlp = pe_block("postlp");
  zjhost::GlobalBlock& postgp = pe_block("postgp");
  BitWord lathe_flags("postlp", 256), lathe_modes("postlp", 260);
  BitWord post_flags("postgp", 652), coolant("postgp", 524);

  const int p1 = v.I(at.p1);
  postlp.set_int(248, p1);
  if (p1 != kUnset) lathe_flags.set(1).mark();
  // P11 has precedence: both settings share real 64, and when both are nonzero P12 is not looked
  // at. A position of 0 marks a converter without the setting.
  if (at.p11 != 0 && v.I(at.p11) != 0) {
    postlp.set_real(64, v.I(at.p11));
    coolant.set(3).set(13);  // both bits of the one word
  } else if (at.p12 != 0 && v.I(at.p12) != 0) {
    postlp.set_real(64, v.I(at.p12));
    coolant.set(2).set(13);
  }
  if (v.I(at.p2) == 1) post_flags.set(10).mark();
  if (v.I(at.p2) == 2) post_flags.set(11).mark();
  if (const int p3 = v.I(at.p3); p3 != 0) {
    postlp.set_int(312, p3);
    lathe_flags.set(0).mark();
  }
  // P4 from 1 to 4 selects bits 0 to 3 of the word at 260, so 3 sets bit 2. The mark goes into the
  // other word, at 256.
  if (const int p4 = v.I(at.p4); p4 >= 1 && p4 <= 4) {
    lathe_flags.mark();
    lathe_modes.set(p4 - 1);
  }
  const int p5 = v.I(at.p5);
  // The value is stored even when it is 0, which replaces the loaded default; the flag bit depends
  // on it being nonzero.
  postgp.set_real(416, p5);
  if (p5 != 0) post_flags.set(13).mark();
  const double p6 = v.R(at.p6), p7 = v.R(at.p7);
  postlp.set_real(48, p6);
  postlp.set_real(56, p7);
  if (p6 != kUnset) lathe_flags.set(6).mark();
  if (p7 != kUnset) lathe_flags.set(7).mark();
  if (const int p8 = v.I(at.p8); p8 > 0) {
    postgp.set_real(424, p8);
    post_flags.set(1).mark();
  }
  // P8 and P9 share real 424, and P9 comes second so that it wins. With P8 = 5 and P9 = 7 the
  // field ends as 7, bit 1 is taken back, and bit 3 (metric) or bit 2 is set instead.
  if (const int p9 = v.I(at.p9); p9 > 0) {
    postgp.set_real(424, p9);
    post_flags.clear(1).mark().set(pe_block("acom").get_int(4988) == kMetric ? 3 : 2);
  }
  if (const int p10 = v.I(at.p10); p10 >= 1 && p10 <= 4) {
    postgp.set_int(660, p10);
    post_flags.set(12).mark();
  }
}

// The side flag of an old int: 1 for 1 or 3, 2 for 2 or 4, else unchanged.
void side_flag(std::size_t byte, int old) {
  // Other old values, including the 0 read past the end, keep the loaded flag.
  if (old == 1 || old == 3) pe_block("globap").set_int(byte, 1);
  if (old == 2 || old == 4) pe_block("globap").set_int(byte, 2);
}

// Per converter: its kind, name, column, block of one kind and the two old ints of
// its side flags.
struct Converter {
  int kind;
  const char* name;
  Column column;
  // Points at a file-level table, so the converter does not own it; own_count must be that table's
  // size because the copy loop has no other end.
  const Copy* own;
  std::size_t own_count;
  int side_first;
  int side_second;
};

// The order matters: the load fills the blocks with defaults, the copies and rules overwrite
// chosen fields, and the entity is created last from whatever the blocks then hold.
void convert(const Converter& c, int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(c.kind, 12, position, int_count, real_count, file);
  translate_post_settings(v, kPost[c.column]);
  for (const Row& row : kCopies) varnel::cam::pe_copy(v, row.target, row.source[c.column]);
  for (std::size_t k = 0; k < c.own_count; ++k) varnel::cam::pe_copy(v, c.own[k].target, c.own[k].source);

  zjhost::GlobalBlock& globap = pe_block("globap");
  zjhost::GlobalBlock& lathep = pe_block("lathep");
  side_flag(584, v.I(c.side_first));
  side_flag(588, v.I(c.side_second));
  // When I3 and I4 differ, the doubles below are set to 0 rather than left at their defaults. An
  // entity too short to hold either int reads 0 for both and counts as equal.
  const bool same_side = v.I(3) == v.I(4);
  // The table keeps these targets in the columns named here, so the rule is their one source: with
  // I3 equal to I4, Rough and Finish get R4 at 16 and R3 at 32, and DRILL gets R3 at 64.
  if (c.column == kRough || c.column == kFinish) globap.set_real(16, same_side ? v.R(4) : 0.0);
  if (c.column == kRough || c.column == kFinish || c.column == kGroove) globap.set_real(32, same_side ? v.R(3) : 0.0);
  if (c.column == kDrill) globap.set_real(64, same_side ? v.R(3) : 0.0);

  switch (c.column) {
    case kRough:
      lathep.set_int(616, v.R(18) < 0 ? 1 : 2);
      // The comparison is exact, so 90 gives 2 but 90.001 gives 1.
      lathep.set_int(684, v.R(19) == 90 || v.R(19) == 270 ? 2 : 1);
      pe_block("roughp").set_int(172, v.R(14) != -1 ? 2 : 1);
      break;
    case kGroove:
      lathep.set_int(616, v.R(16) < 0 ? 1 : 2);
      // Overrides the choice just made from the sign of R16. A missing R15 reads 0 and therefore
      // also ends as 3.
      if (v.R(15) == 0 || v.R(15) == 180) lathep.set_int(616, 3);
      break;
    case kThread:
      lathep.set_int(616, v.R(20) < 0 ? 1 : 2);
      if (v.R(37) == 90 || v.R(37) == 270) lathep.set_int(616, 3);
      break;
    case kDrill: {
      zjhost::GlobalBlock& drillp = pe_block("drillp");
      // I19 crosses over to the reals: 1 takes R7 and 2 takes R6. Other values leave double 8 at
      // its default, and I43 below works the same way, with 2 stored as 3.
      if (v.I(19) == 1) drillp.set_real(8, v.R(7));
      if (v.I(19) == 2) drillp.set_real(8, v.R(6));
      if (v.I(43) == 1) drillp.set_int(168, 1);
      if (v.I(43) == 2) drillp.set_int(168, 3);
      break;
    }
    default:
      break;
  }
  varnel::cam::pe_create_named_entity(c.kind, c.name);
}

}  // namespace

// The last two numbers are the old ints of the side flags, here I3 and I4, which end up at
// `globap` 584 and 588.
void pe_convert_rough(int position, int int_count, int real_count, const int* file) {
  convert({310, "Rough", kRough, kRoughCopies, std::size(kRoughCopies), 3, 4}, position, int_count, real_count, file);
}
void pe_convert_finish(int position, int int_count, int real_count, const int* file) {
  convert({320, "Finish", kFinish, kFinishCopies, std::size(kFinishCopies), 2, 3}, position, int_count, real_count,
          file);
}
void pe_convert_groove(int position, int int_count, int real_count, const int* file) {
  convert({330, "Groove", kGroove, kGrooveCopies, std::size(kGrooveCopies), 1, 2}, position, int_count, real_count,
          file);
}
// Thread takes its side flags from I9 and I54, because I3 to I8 already fill the six ints from
// `lathep` 656 on.
void pe_convert_thread(int position, int int_count, int real_count, const int* file) {
  convert({340, "Thread", kThread, kThreadCopies, std::size(kThreadCopies), 9, 54}, position, int_count, real_count,
          file);
}
void pe_convert_drill(int position, int int_count, int real_count, const int* file) {
  convert({350, "DRILL", kDrill, kDrillCopies, std::size(kDrillCopies), 1, 2}, position, int_count, real_count, file);
}
