// Writing the old drafting parameter blocks back as the V10 parameter records of one
// drafting aid or dimension, with the aid's colour, font and width.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drafting/ann_data_access.h"
#include "drafting/dim_param_blocks.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace pb = varnel::drafting::param_blocks;
using pb::Blk;
using pb::Op;
using pb::Place;

namespace {

// Turns values held in the parameter blocks into setter calls on one existing entity, with k2523p
// as the entry point. Type 25 goes to write_aid, where a table row from pb::aid_write_row names
// the sources and the record; type 26 goes to write_dimension, which writes a common record and
// then extras by subtype. Both resolve their sources through value_of, ints_of and reals_of, whose
// order becomes the order of the setter's arrays. The blocks are shared state that must be filled
// before the call, and the crosshatch path also corrects counts in them.
constexpr const char* kSourceFile = "varnel/no/ind/k2523p";

constexpr Place swa(int o) { return {Blk::Swa, o}; }
constexpr Place stc(int o) { return {Blk::Stc, o}; }
constexpr Place xh(int o) { return {Blk::Xh, o}; }

// One and Zero ignore the place, while Low2 and High2 split one packed int: a stored 9 (binary
// 1001) gives 1 and 2. Pack goes the other way, taking its upper two bits from swa(2164): 1 at the
// place and 2 there give 1 | 8 = 9.
int value_of(const pb::Source& s) {
  switch (s.op) {
    case Op::One: return 1;
    case Op::Zero: return 0;
    case Op::Low2: return pb::get_int(s.place) & 3;
    case Op::High2: return (pb::get_int(s.place) >> 2) & 3;
    case Op::Pack: return (pb::get_int(s.place) & 3) | ((pb::get_int(swa(2164)) & 3) << 2);
    case Op::Copy: break;
  }
  return pb::get_int(s.place);
}

std::vector<int> ints_of(const std::vector<pb::Source>& sources) {
  std::vector<int> out;
  for (const pb::Source& s : sources) out.push_back(value_of(s));
  return out;
}

std::vector<double> reals_of(const std::vector<pb::Source>& sources) {
  std::vector<double> out;
  for (const pb::Source& s : sources) out.push_back(pb::get_real(s.place));
  return out;
}

// Each of the four line counts below 1 becomes 0; their sum is the number of
// lines, of which at most the 20 that the block holds are written.
void write_crosshatch_lines(tag_t e) {
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    const Place count = xh(pb::kXhatchLineCounts + 4 * k);
    // The corrected count is stored back, so later readers of the block see 0 too.
    if (pb::get_int(count) < 1) pb::set_int(count, 0);
    // Capping each count at 1000 keeps the sum at 4000 or less, so it cannot overflow. Counts of
    // 12, -3, 5 and 9 add up to 26, of which 20 lines are written.
    n += std::min(pb::get_int(count), 1000);
  }
  if (n > pb::kXhatchLineCapacity) {
    ERROR_lprintf("k2523p: crosshatch line count %d above 20, 20 written\n", n);
    n = pb::kXhatchLineCapacity;
  }
  for (int i = 0; i < n; ++i) {
    const int at = pb::kXhatchLines + pb::kXhatchLineBytes * i;
    const int offset = pb::get_int(xh(at));
    const int count = pb::get_int(xh(at + 4));
    int values[20];
    // All 20 values are read and passed whatever the line's own count says.
    for (int k = 0; k < 20; ++k) values[k] = pb::get_int(xh(at + 8 + 4 * k));
    ann_set_parms_1176(&e, &offset, &count, values);
  }
}

void write_crosshatch(tag_t e, const std::vector<int>& ints, const std::vector<double>& reals) {
  zjhost::GlobalBlock& block = *zjhost::block("xhatch");
  // The name is stored as an int length followed by its characters. Clamping the length keeps the
  // copy inside the array, and the zero fill leaves a terminator even at full length.
  int length = std::clamp(pb::get_int(xh(pb::kXhatchName)), 0, ANN_XHATCH_STRING_MAX);
  char name[ANN_XHATCH_STRING_MAX + 1] = {};
  std::memcpy(name, block.data() + pb::kXhatchName + 4, static_cast<std::size_t>(length));
  ann_set_parms_1218(&e, &length, name, ints.data(), reals.data());
}

void write_aid(tag_t e, int subtype) {
  const pb::AidWrite& row = pb::aid_write_row(subtype);
  std::vector<int> ints = ints_of(row.ints);
  const std::vector<double> reals = reals_of(row.reals);
  switch (row.record) {
    // Only the first real is passed, so a row with record 0 must list at least one.
    case 0: es2574(&e, &reals[0]); break;
    case 1194: ann_set_parms_1194(&e, ints.data(), reals.data()); break;
    case 1192: ann_set_parms_1192(&e, ints.data(), reals.data()); break;
    case 1190: ann_set_parms_1190(&e, ints.data(), reals.data()); break;
    case 1188: ann_set_parms_1188(&e, ints.data(), reals.data()); break;
    case 1182: ann_set_parms_1182(&e, ints.data(), reals.data()); break;
    case 1196: ann_set_parms_1196(&e, ints.data(), reals.data()); break;
    case 1222: ann_set_parms_1222(&e, ints.data(), reals.data()); break;
    case pb::kCenterlineData: ann_set_parms_1364(&e, ints.data(), reals.data()); break;
    case 1200: ann_set_symbol_block(&e, ints.data(), reals.data()); break;
    case 1218:
      write_crosshatch(e, ints, reals);
      // The lines go out after the name and parameters, and for this subtype alone.
      if (subtype == 6) write_crosshatch_lines(e);
      break;
    default: break;
  }
  // Without cfw the entity keeps the colour, font and width it has.
  if (!row.cfw) return;
  // A colour below 1 is raised to 1.
  ES_write_color(e, std::max(value_of(row.colour), 1));
  ES_write_font(e, value_of(row.font));
  // The block holds the width one higher than the entity does, so a stored 1 is written as 0.
  ES_write_width(e, value_of(row.width) - 1);
}

void write_dimension(tag_t e, int subtype) {
  // This subtype gets a single real and returns before the common record 1362.
  if (subtype == 15) {
    const double value = pb::get_real(swa(48));
    es2574(&e, &value);
    return;
  }
  std::vector<int> ints = ints_of(pb::dim_1362_int_sources());
  const std::vector<double> reals = reals_of(pb::dim_1362_real_sources());
  ann_set_parms_1362(&e, ints.data(), reals.data());
  switch (subtype) {
    case 1:
    case 2: {
      const double value = pb::get_real(swa(0));
      // A value within 0.01 of zero writes no record: 0.005 is skipped, -0.5 is written.
      if (std::abs(value) > 0.01) ann_set_parms_62(&e, &value);
      break;
    }
    case 6:
    case 7: {
      const int value = pb::get_int(swa(2088));
      ann_set_parms_46(&e, &value);
      break;
    }
    case 13:
    case 14: {
      const int value = pb::get_int(stc(4168));
      const double value2 = pb::get_real(stc(1184));
      // The difference keeps its sign, and the two subtypes use neighbouring pairs of reals. For
      // 13, 7.5 at 88 and 2.0 at 72 give 5.5.
      const double value6 = subtype == 13 ? pb::get_real(stc(88)) - pb::get_real(stc(72))
                                          : pb::get_real(stc(80)) - pb::get_real(stc(64));
      ann_set_parms_1566(&e, &value, &value2, &value6);
      break;
    }
    case 16: {
      const double value = pb::get_real(swa(312));
      const double raw = pb::get_real(stc(112));
      std::uint64_t bits = 0;
      // The bit pattern is passed unchanged, not converted to a number: 1.0 arrives as
      // 0x3FF0000000000000.
      std::memcpy(&bits, &raw, sizeof bits);
      ann_set_parms_1366(&e, &value, &bits);
      break;
    }
    case 17: {
      const double value = pb::get_real(swa(320));
      ann_set_parms_1368(&e, &value);
      break;
    }
    case 18: {
      const int values[4] = {pb::get_int(swa(2124)), pb::get_int(stc(4348)), pb::get_int(stc(4340)),
                             pb::get_int(swa(2168))};
      ann_set_parms_1556(&e, values);
      break;
    }
    default: break;
  }
}

}  // namespace

// Any type other than 25 or 26 returns before the flags are looked at, so nothing is written.
void k2523p(int* type, int* subtype, unsigned* entity, int* size_flag, int* extras_flag) {
  const tag_t e = *entity;
  if (*type == 25) {
    // The range is checked before the subtype is used to look up a table row.
    if (*subtype < 1 || *subtype > 20) {
      // a subtype without a layout: nothing is written over the entity's records
      ERROR_internal(kSourceFile, __LINE__, "Invalid subtype!");
      return;
    }
    write_aid(e, *subtype);
  } else if (*type == 26) {
    write_dimension(e, *subtype);
  } else {
    return;
  }
  // Both flags count only when exactly 1, and they apply to aids and dimensions alike, including
  // dimension subtype 15.
  if (*size_flag == 1) {
    const double value = pb::get_real(swa(40));
    ann_set_parms_106(&e, &value);
  }
  if (*extras_flag == 1) {
    const int ints[3] = {pb::get_int(swa(2132)), pb::get_int(swa(2136)), pb::get_int(swa(2140))};
    const double reals[2] = {pb::get_real(swa(112)), pb::get_real(swa(120))};
    ann_set_parms_1070(&e, ints, reals);
    // The order is that of the record, not of the block: 248 and 256 come before 232 and 240.
    const double lengths[4] = {pb::get_real(swa(248)), pb::get_real(swa(256)), pb::get_real(swa(232)),
                               pb::get_real(swa(240))};
    ann_set_parms_1372(&e, lengths);
  }
}
