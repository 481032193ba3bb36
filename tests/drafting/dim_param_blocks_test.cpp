// The old drafting parameter blocks: an entity read into the blocks and written back
// by k2523p onto a fresh entity, with the expected records derived from the reader's
// and the writer's tables; the bounded text fields and crosshatch lines; the
// faults of the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drafting/ann_data_access.h"
#include "drafting/dim_param_blocks.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

namespace pb = varnel::drafting::param_blocks;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

// The blocks are looked up by name and outlive a test, so the tests call this right after the host
// reset. A value left from an earlier round could otherwise pass for one the reader had just
// placed, and the writer's fallbacks count on finding 0.
void clear_blocks() {
  for (const char* name : {"dimswa", "dimstc", "dmcfww", "xhatch", "dimspc"}) zjhost::block(name)->clear();
}

// A simulated block: the values the tables put at each place.
using Key = std::pair<int, int>;
// The block's enumerator becomes an int so that the pair has the plain ordering std::map needs.
Key key(pb::Place p) { return {static_cast<int>(p.blk), p.offset}; }

// Holds only the places that some slot has filled. A place missing from the maps means "not
// known", which is different from 0: write() then returns false and the caller skips that
// comparison.
struct Sim {
  std::map<Key, int> ints;
  std::map<Key, double> reals;
  // One slot may feed several places, and slots without a known value are passed over. Low2 and
  // High2 split a four-bit value over two places: 117 has the low four bits 0101, so both halves
  // become 1.
  void place(const std::vector<pb::SlotPlace>& places, const std::map<int, int>& slots) {
    for (const pb::SlotPlace& p : places) {
      auto it = slots.find(p.slot);
      if (it == slots.end()) continue;
      const int v = it->second;
      ints[key(p.place)] = p.op == pb::Op::Low2 ? v & 3 : p.op == pb::Op::High2 ? (v >> 2) & 3 : v;
    }
    // a style outside 1 to 3 falls back on the entry value (0 here): 1
    auto st = ints.find({static_cast<int>(pb::Blk::Swa), 2112});
    // The tests fill their records with values from 100 up, so a style that came straight from a
    // record falls back to 1 here.
    if (st != ints.end() && (st->second < 1 || st->second > 3)) st->second = 1;
  }
  // Reals are stored whole, so the operation of the place does not matter here.
  void place(const std::vector<pb::SlotPlace>& places, const std::map<int, double>& slots) {
    for (const pb::SlotPlace& p : places) {
      auto it = slots.find(p.slot);
      if (it != slots.end()) reals[key(p.place)] = it->second;
    }
  }
  // The writer's value of a field, when every place it reads is known.
  bool write(const pb::Source& s, int* out) const {
    // Tells whether the place is known and leaves the output untouched when it is not, so a
    // missing place can never be read as 0.
    auto at = [&](pb::Place p, int* v) {
      auto it = ints.find(key(p));
      if (it == ints.end()) return false;
      *v = it->second;
      return true;
    };
    int v = 0, high = 0;
    // One and Zero need no place and can always be predicted. The other operations succeed only
    // when the places they read have been filled.
    switch (s.op) {
      case pb::Op::One: *out = 1; return true;
      case pb::Op::Zero: *out = 0; return true;
      case pb::Op::Copy: return at(s.place, out);
      case pb::Op::Low2:
        if (!at(s.place, &v)) return false;
        *out = v & 3;
        return true;
      // The high half is not predicted on its own; it takes part only through Pack.
      case pb::Op::High2: return false;
      case pb::Op::Pack:
        // The low half comes from the source's own place, the high half from one fixed place
        // whatever the source says. Halves of 1 and 1 give 1 | (1 << 2) = 5, the low four bits of
        // 117.
        if (!at(s.place, &v) || !at({pb::Blk::Swa, 2164}, &high)) return false;
        *out = (v & 3) | ((high & 3) << 2);
        return true;
    }
    return false;
  }
  bool write(const pb::Source& s, double* out) const {
    auto it = reals.find(key(s.place));
    if (it == reals.end()) return false;
    *out = it->second;
    return true;
  }
};

// The host call takes its arguments by address, hence the local code and the by-value parameters.
// Records and items are counted from 1, while the returned vector is indexed from 0.
std::vector<int> ints_of(tag_t e, int index, int record, int count, int item = 1) {
  std::vector<int> v(static_cast<std::size_t>(count));
  int c = rtc(index);
  rm422(&e, &c, &record, &item, &count, v.data());
  return v;
}
// Ints and reals share one item numbering, so `first` must skip the ints: in a record of 5 ints
// the first real is item 6.
std::vector<double> reals_of(tag_t e, int index, int record, int first, int count) {
  std::vector<double> v(static_cast<std::size_t>(count));
  int c = rtc(index);
  rm423(&e, &c, &record, &first, &count, v.data());
  return v;
}
int count_of(tag_t e, int index) {
  int c = rtc(index), n = 0;
  rm503(&e, &c, &n);
  return n;
}

// Writes an aid's record with values 100 + k (ints) and 0.5 + k (reals).
void write_aid_record(tag_t e, int record, std::vector<int>& I, std::vector<double>& C) {
  // Each field gets its own value, so a swap of two fields shows up. The ints run from 100 and the
  // reals from 0.5, each in steps of 1.
  for (std::size_t k = 0; k < I.size(); ++k) I[k] = 100 + static_cast<int>(k);
  for (std::size_t k = 0; k < C.size(); ++k) C[k] = 0.5 + static_cast<double>(k);
  switch (record) {
    case 1192: ann_set_parms_1192(&e, I.data(), C.data()); break;
    case 1190: ann_set_parms_1190(&e, I.data(), C.data()); break;
    case 1188: ann_set_parms_1188(&e, I.data(), C.data()); break;
    case 1182: ann_set_parms_1182(&e, I.data(), C.data()); break;
    case 1196: ann_set_parms_1196(&e, I.data(), C.data()); break;
    case 1222: ann_set_parms_1222(&e, I.data(), C.data()); break;
    case 1194: ann_set_parms_1194(&e, I.data(), C.data()); break;
    case pb::kCenterlineData: ann_set_parms_1364(&e, I.data(), C.data()); break;
    case 1200: {
      PartBuilder link;
      link.entity(3, 0);
      I[0] = static_cast<int>(link.last());
      ann_set_symbol_block(&e, I.data(), C.data());
      break;
    }
    case 1218: {
      const int length = 5;
      ann_set_parms_1218(&e, &length, "HATCH", I.data(), C.data());
      break;
    }
    // A subtype whose table row names record 0 has nothing to write.
    default: break;
  }
}

struct Shape {
  int ints;
  int reals;
};
// The setters receive bare pointers, so these counts fix how long the caller's vectors must be.
// They also give the first real's item number for the records that start at item 1. An unknown
// record gives empty vectors.
Shape shape_of(int record) {
  switch (record) {
    case 1192:
    case 1188: return {23, 6};
    case 1190: return {23, 5};
    case 1182:
    case 1222: return {5, 7};
    case 1196: return {5, 6};
    case 1194: return {6, 4};
    case pb::kCenterlineData: return {6, 9};
    case 1200: return {5, 3};
    case 1218: return {9, 13};
    default: return {0, 0};
  }
}

// Each subtype goes from a source entity through the blocks onto an empty copy. The result is
// checked twice: against a prediction made from the tables, and directly against the input values.
// The second check catches a table that is wrong in the same way as the code that uses it.
TEST(DraftingParameterBlocks, AidsOfEverySubtypeComeBackThroughTheTables) {
  for (int subtype = 1; subtype <= 20; ++subtype) {
    SCOPED_TRACE(subtype);
    zjhost::reset_all();
    clear_blocks();
    PartBuilder b;
    b.entity(25, subtype);
    const tag_t source = b.last();
    b.entity(25, subtype);
    const tag_t copy = b.last();
    const pb::AidRead& read = pb::aid_read_row(subtype);
    const pb::AidWrite& write = pb::aid_write_row(subtype);
    // The item-by-item comparison below makes sense only when the reader and the writer work on
    // the same record.
    ASSERT_EQ(read.record, write.record);
    const Shape shape = shape_of(read.record);
    std::vector<int> I(static_cast<std::size_t>(shape.ints));
    std::vector<double> C(static_cast<std::size_t>(shape.reals));
    write_aid_record(source, read.record, I, C);

    const int type = 25;
    DIM_read_dimension_blocks(&source, &type);
    int st = subtype, zero = 0;
    unsigned target = copy;
    k2523p(const_cast<int*>(&type), &st, &target, &zero, &zero);

    // slots the row fills plainly; the derived ones are checked below
    std::map<int, int> A;
    std::map<int, double> R;
    // The tables count items from 1, so item 1 is I[0]. A later row overwrites a slot that an
    // earlier one filled, which is why the tail is taken after the subtype's own row.
    auto take = [&](const pb::AidRead& row) {
      for (const pb::SlotMap& m : row.ints) A[m.slot] = I[static_cast<std::size_t>(m.item - 1)];
      for (const pb::SlotMap& m : row.reals) R[m.slot] = C[static_cast<std::size_t>(m.item - 1)];
    };
    take(read);
    if (read.tail) take(pb::aid_read_tail());
    // Slots whose value is not a plain copy are taken out again. Their places stay unknown to the
    // simulation, and the fields that depend on them are not compared with a wrong prediction.
    for (int derived : {1, 7}) A.erase(derived);
    if (subtype == 2 || subtype == 3) A.erase(4);
    if (subtype == 2) A.erase(2);
    Sim sim;
    sim.place(pb::aid_int_places(subtype), A);
    sim.place(pb::aid_real_places(subtype), R);

    // Without a record of its own the aid leaves only its size to check, which must be the real
    // the block holds at 48. The checks below all need a record, so the round ends here.
    if (read.record == 0) {
      EXPECT_EQ(reals_of(copy, 108, 1, 1, 1)[0], zjhost::block("dimswa")->get_real(48));
      continue;
    }
    ASSERT_EQ(count_of(copy, read.record), 1);
    // In record 1218 the nine ints begin at item 7, which puts the first real at 7 + 9 = 16.
    // Record 1200 is read from item 2 because item 1 is the link tag.
    const int first_int = read.record == 1218 ? 7 : read.record == 1200 ? 2 : 1;
    const int first_real = read.record == 1218 ? 16 : read.record == 1200 ? 6 : shape.ints + 1;
    const std::vector<int> got_ints =
        ints_of(copy, read.record, 1, read.record == 1200 ? shape.ints - 1 : shape.ints, first_int);
    std::size_t checked = 0;
    // For record 1200 the link tag is left out of the comparison, so int k of the table is found
    // at k - 1 in what was read.
    for (std::size_t k = read.record == 1200 ? 1 : 0; k < write.ints.size(); ++k) {
      int expected = 0;
      if (sim.write(write.ints[k], &expected)) {
        ++checked;
        EXPECT_EQ(got_ints[read.record == 1200 ? k - 1 : k], expected) << "int " << k + 1;
      }
    }
    std::vector<double> got_reals;
    // The three reals of this record are not adjacent: they are items 6, 10 and 11, so two reads
    // are joined.
    if (read.record == 1200) {
      got_reals = reals_of(copy, read.record, 1, 6, 1);
      auto more = reals_of(copy, read.record, 1, 10, 2);
      got_reals.insert(got_reals.end(), more.begin(), more.end());
    } else {
      got_reals = reals_of(copy, read.record, 1, first_real, shape.reals);
    }
    for (std::size_t k = 0; k < write.reals.size(); ++k) {
      double expected = 0;
      if (sim.write(write.reals[k], &expected)) {
        ++checked;
        EXPECT_EQ(got_reals[k], expected) << "real " << k + 1;
      }
    }
    // Guards against a round that passes because nothing could be predicted. A row of 23 ints and
    // 6 reals must yield at least 11 + 5 = 16 comparisons.
    EXPECT_GE(checked, write.ints.size() / 2 + write.reals.size() - 1);
    // every field that is not derived comes back as it was
    std::set<int> derived;
    // The numbers are items counted from 1, as in the tables; the loop below adds 1 to its index
    // before looking them up.
    switch (subtype) {
      case 1: derived = {2, 4, 5, 6}; break;
      case 2: derived = {2, 3, 4, 5, 7, 15, 16, 17, 18, 19, 20, 22, 23}; break;
      case 3: derived = {7, 15, 16, 17, 18, 19, 20}; break;
      case 4: derived = {3, 7, 15, 16, 17, 18, 19, 20}; break;
      case 6:
      case 12: derived = {5}; break;
      case 11: derived = {2}; break;
      default: break;
    }
    for (std::size_t k = read.record == 1200 ? 1 : 0; k < I.size(); ++k) {
      if (derived.count(static_cast<int>(k) + 1) == 0) {
        EXPECT_EQ(got_ints[read.record == 1200 ? k - 1 : k], I[k]) << "int " << k + 1;
      }
    }
    // Exact equality is right here, since the reals are only copied and never calculated with.
    EXPECT_EQ(got_reals, C);
    if (subtype == 1) {
      EXPECT_EQ(got_ints[4], 1);
      EXPECT_EQ(got_ints[3], 0);  // the appended-text slot, empty without a text
      EXPECT_EQ(got_ints[5], 0);
    }
    if (subtype == 11) {  // its colour place is kept
      EXPECT_EQ(got_ints[3], I[3]);
    }
    // No line records were put on the source, so none may appear on the copy.
    if (subtype == 12) {
      EXPECT_EQ(count_of(copy, 1176), 0);
    }
  }
}

// Follows the same path for dimensions: the common record 1362 plus the extra record that belongs
// to the subtype. The values differ from record to record, so a value that lands in the wrong
// record is noticed.
TEST(DraftingParameterBlocks, DimensionsOfEveryCaseComeBackThroughTheTables) {
  for (int subtype : {1, 2, 3, 6, 7, 13, 14, 15, 16, 17, 18}) {
    SCOPED_TRACE(subtype);
    zjhost::reset_all();
    clear_blocks();
    PartBuilder b;
    b.entity(26, subtype);
    tag_t source = b.last();
    b.entity(26, subtype);
    const tag_t copy = b.last();
    int I[33];
    double C[14];
    for (int k = 0; k < 33; ++k) I[k] = 100 + k;
    I[32] = 7;  // the byte packed into int 32
    for (int k = 0; k < 14; ++k) C[k] = 0.5 + k;
    // Subtype 15 goes without the common record, and the copy must not gain one either.
    if (subtype != 15) ann_set_parms_1362(&source, I, C);
    const int i1070[3] = {11, 12, 13};
    const double r1070[2] = {1.25, 2.25};
    ann_set_parms_1070(&source, i1070, r1070);
    const double lengths[4] = {3.5, 4.5, 5.5, 6.5};
    ann_set_parms_1372(&source, lengths);
    const double size = 7.75;
    ann_set_parms_106(&source, &size);
    // The offset 0.005 for subtype 1 is small enough to be dropped by the writer, while subtype 2
    // uses 0.5, which must survive.
    const double r62 = 0.005, r1368 = 8.5, r1566a = 9.5, r1566b = 10.5, r1366 = 11.5, height = 2.5;
    const int i46 = 41, i1566 = 42, i1556[4] = {51, 52, 53, 54};
    // The two 32-bit halves differ and both are non-zero, so a loss or a swap of either half would
    // be seen.
    const std::uint64_t bits = 0x1234567890ABCDEFull;
    switch (subtype) {
      case 1: ann_set_parms_62(&source, &r62); break;
      case 2: {
        const double big = 0.5;
        ann_set_parms_62(&source, &big);
        break;
      }
      case 6:
      case 7: ann_set_parms_46(&source, &i46); break;
      case 13:
      case 14: ann_set_parms_1566(&source, &i1566, &r1566a, &r1566b); break;
      case 15: es2574(&source, &height); break;
      case 16: ann_set_parms_1366(&source, &r1366, &bits); break;
      case 17: ann_set_parms_1368(&source, &r1368); break;
      case 18: ann_set_parms_1556(&source, i1556); break;
      default: break;
    }
    const int type = 26;
    DIM_read_dimension_blocks(&source, &type);
    int st = subtype, one = 1;
    unsigned target = copy;
    k2523p(const_cast<int*>(&type), &st, &target, &one, &one);

    // the extras and the size come back whole
    EXPECT_EQ(reals_of(copy, 106, 1, 1, 1)[0], size);
    EXPECT_EQ(reals_of(copy, 1372, 1, 1, 4), std::vector<double>(lengths, lengths + 4));
    const std::vector<int> got1070 = ints_of(copy, 1070, 1, 3);
    EXPECT_EQ(got1070[0], 11);
    EXPECT_EQ(got1070[1], 0);  // int 2 of a dimension has no place
    EXPECT_EQ(got1070[2], 13);
    // Only the text height is left to compare for this subtype, and reading the missing record
    // 1362 below would have no meaning.
    if (subtype == 15) {
      EXPECT_EQ(count_of(copy, 1362), 0);
      EXPECT_EQ(reals_of(copy, 108, 1, 1, 1)[0], height);
      continue;
    }
    std::map<int, int> D;
    std::map<int, double> E;
    for (const pb::SlotMap& m : pb::dim_1362_int_slots()) D[m.slot] = I[m.item - 1];
    for (const pb::SlotMap& m : pb::dim_1362_real_slots()) E[m.slot] = C[m.item - 1];
    D[21] = 1;  // an arrow type outside 1 to 6
    // For subtype 18 two slots are filled from the last two ints of record 1556, so ints 27 and 28
    // come back as 53 and 54 and not as 126 and 127.
    if (subtype == 18) {
      D[28] = i1556[2];
      D[31] = i1556[3];
    }
    Sim sim;
    sim.place(pb::dim_int_places(), D);
    sim.place(pb::dim_real_places(), E);
    // This has to follow both place() calls, which would otherwise put the value from int 1 back.
    // The direct comparison leaves int 1 out for the same reason.
    if (subtype == 13 || subtype == 14) sim.ints[{static_cast<int>(pb::Blk::Swa), 2116}] = 5;
    int ints[33];
    double reals[14];
    ann_ask_parms_1362(&copy, ints, reals);
    for (std::size_t k = 0; k < 33; ++k) {
      int expected = 0;
      if (sim.write(pb::dim_1362_int_sources()[k], &expected)) {
        EXPECT_EQ(ints[k], expected) << "int " << k + 1;
      }
    }
    EXPECT_EQ(ints[21], 1);
    // Leaves out the fields the round trip changes: the masked int 18, the two that fall back to a
    // default, ints 20 and 22, and those that the subtype replaces.
    for (int k = 0; k < 33; ++k) {
      const bool replaced = ((subtype == 13 || subtype == 14) && k == 0) || (subtype == 18 && (k == 26 || k == 27));
      if (k != 17 && k != 19 && k != 21 && !replaced) {
        EXPECT_EQ(ints[k], I[k]) << "int " << k + 1;
      }
    }
    // Int 18 went in as 117 and only its low four bits have a place in the blocks, so 5 comes
    // back.
    EXPECT_EQ(ints[17], I[17] & 15);
    EXPECT_EQ(ints[19], 1);  // a style outside 1 to 3, the block held 0
    EXPECT_EQ(std::vector<double>(reals, reals + 14), std::vector<double>(C, C + 14));
    for (std::size_t k = 0; k < 14; ++k) {
      double expected = 0;
      if (sim.write(pb::dim_1362_real_sources()[k], &expected)) {
        EXPECT_EQ(reals[k], expected) << "real " << k + 1;
      }
    }
    switch (subtype) {
      case 1: EXPECT_EQ(count_of(copy, 62), 0); break;  // 0.005 is no offset
      case 2: EXPECT_EQ(reals_of(copy, 62, 1, 1, 1)[0], 0.5); break;
      case 6:
      case 7: EXPECT_EQ(ints_of(copy, 46, 1, 1)[0], i46); break;
      case 13:
      case 14: {
        int v = 0;
        double a = 0, c = 0;
        ann_ask_parms_1566(&copy, &v, &a, &c);
        EXPECT_EQ(v, i1566);
        EXPECT_EQ(a, r1566a);
        break;
      }
      case 16: {
        double v = 0;
        std::uint64_t got = 0;
        int n = 0;
        // The bit pattern is asked for separately from the real and compared in all its 64 bits.
        ann_ask_parms_1366(&copy, &v, &got, &n);
        EXPECT_EQ(v, r1366);
        EXPECT_EQ(got, bits);
        break;
      }
      case 17: {
        double v = 0;
        ann_ask_parms_1368(&copy, &v);
        EXPECT_EQ(v, r1368);  // read into the block, no longer lost
        break;
      }
      case 18: EXPECT_EQ(ints_of(copy, 1556, 1, 4), std::vector<int>(i1556, i1556 + 4)); break;
      default: break;
    }
  }
}

// Both lines are longer than their fields. The N line is cut from 130 to 95 characters. The symbol
// line grows to 120 bytes and must end on a whole symbol.
TEST(DraftingParameterBlocks, TextLinesAreBoundedToTheirFields) {
  zjhost::reset_all();
  clear_blocks();
  PartBuilder b;
  b.entity(26, 18);
  const tag_t dim = b.last();
  int I[33] = {};
  double C[14] = {};
  ann_set_parms_1362(&dim, I, C);
  const int s[4] = {0, 0, 0, 0};
  ann_set_parms_1556(&dim, s);
  drafting::TextSpec name;
  name.ints = {1, 2, 3, 0, 4};
  name.lines = {std::string(130, 'N')};
  drafting::add_text(dim, name);
  drafting::TextSpec symbol;
  symbol.ints = {5, 2, 3, 0, 4};
  symbol.lines = {std::string(40, 'X') };
  drafting::add_text(dim, symbol);
  b.build();
  // the fix-up lengthens every X to three bytes
  zjhost::annot::set_dia_rad_fixup("X", "\xE2\x8C\x80");
  zjhost::GlobalBlock& swa = *zjhost::block("dimswa");
  // A marker that must survive the read. The field is 32 bytes long, so an eleventh symbol, ending
  // at byte 33, would overwrite it.
  swa.data()[4224 + 32] = 0x5A;  // the byte after the field
  const int type = 26;
  DIM_read_dimension_blocks(&dim, &type);
  const auto* stc = reinterpret_cast<const char*>(zjhost::block("dimstc")->data());
  // The string is built up to the first zero byte, so this checks the cut and the terminator
  // together.
  EXPECT_EQ(std::string(stc + 6308), std::string(95, 'N'));
  const std::string line(reinterpret_cast<const char*>(swa.data()) + 4224);
  EXPECT_EQ(line.size(), 30u);  // ten whole three-byte symbols
  EXPECT_EQ(swa.data()[4224 + 32], 0x5A);
  EXPECT_EQ(zjhost::block("dmcfww")->get_int(288), 4);  // dimension text: word 6
}

TEST(DraftingParameterBlocks, CrosshatchLinesStopAtTheBlocksCapacity) {
  zjhost::reset_all();
  clear_blocks();
  PartBuilder b;
  b.entity(25, 6);
  const tag_t aid = b.last();
  int I[9] = {1, 2, 3, 4, 0, 22, 0, 0, 0};
  double C[13] = {};
  const int length = 3;
  ann_set_parms_1218(&aid, &length, "ABC", I, C);
  int values[20] = {};
  // Every line record starts with its own index, so a line can be recognised later by its first
  // value.
  for (int i = 0; i < 22; ++i) {
    const int offset = i, count = 2;
    values[0] = i;
    ann_set_parms_1176(&aid, &offset, &count, values);
  }
  const int type = 25;
  DIM_read_dimension_blocks(&aid, &type);
  zjhost::GlobalBlock& xh = *zjhost::block("xhatch");
  // Index 19 is the last of the 20 lines that fit. The name's length and characters are checked
  // next, because two more lines would have run on past the table.
  EXPECT_EQ(xh.get_int(pb::kXhatchLines + 19 * pb::kXhatchLineBytes), 19);
  EXPECT_EQ(xh.get_int(pb::kXhatchName), 3);  // the name is not overwritten
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(xh.data()) + pb::kXhatchName + 4), "ABC");
  EXPECT_NE(zjhost::system_log().find("DIM_read_dimension_blocks: crosshatch " + std::to_string(aid) +
                                      " has 22 line records, 20 placed\n"),
            std::string::npos);

  // writing back: counts 22, -1, 0, 0 give 20 lines and a 0 in place of -1
  xh.set_int(pb::kXhatchLineCounts + 4, -1);
  b.entity(25, 6);
  unsigned copy = b.last();
  int t = 25, st = 6, zero = 0;
  k2523p(&t, &st, &copy, &zero, &zero);
  EXPECT_EQ(count_of(copy, 1176), 20);
  // The writer corrects the negative count in the block itself as well as in what it writes.
  EXPECT_EQ(xh.get_int(pb::kXhatchLineCounts + 4), 0);
  EXPECT_NE(zjhost::system_log().find("k2523p: crosshatch line count 22 above 20, 20 written\n"), std::string::npos);
  // The line's values begin at item 3 of the record, so the twentieth record shows index 19 there.
  EXPECT_EQ(ints_of(copy, 1176, 20, 3)[2], 19);
}

TEST(DraftingParameterBlocks, WriterFaultsAndColours) {
  zjhost::reset_all();
  clear_blocks();
  PartBuilder b;
  b.entity(25, 1);
  unsigned aid = b.last();
  // The tables cover subtypes 1 to 20, so 21 is the first value above them. The writer must log
  // the error and leave the entity without the record.
  int t = 25, st = 21, zero = 0;
  k2523p(&t, &st, &aid, &zero, &zero);
  EXPECT_EQ(count_of(aid, 1194), 0);  // nothing written over the records
  EXPECT_NE(zjhost::system_log().find("varnel/no/ind/k2523p"), std::string::npos);
  EXPECT_NE(zjhost::system_log().find("Invalid subtype!"), std::string::npos);

  // a colour place of 0 gives colour 1 and keeps the 0 in the record
  st = 8;
  // The blocks are still empty from the start of the test, so the colour place holds 0 when this
  // call reads it.
  k2523p(&t, &st, &aid, &zero, &zero);
  EXPECT_EQ(ints_of(aid, 1182, 1, 4)[3], 0);
  RM_display_data_t data{};
  RM_ask_display_data(aid, false, &data);
  EXPECT_EQ(data.values[3], 1);
}

}  // namespace
