// The milling converters of the V4 and V5 parameter entities: Profile, Pocket,
// Zigzag, Plm, Rtd and Zzsurf, each a column of one copy table plus the block of its
// own kind.
#include <iterator>

#include "pe_file.h"

namespace {

using varnel::cam::Fixed;
using varnel::cam::In;
using varnel::cam::InPlus1;
using varnel::cam::kKeep;
using varnel::cam::OldValues;
using varnel::cam::Radians;
using varnel::cam::Rn;
using varnel::cam::Source;
using varnel::cam::Target;

// The values index Row::source, so the order must agree with the columns of kCopies. The first
// three are separate columns although their converters create the same kind, 110.
enum Column { kProfile, kPocket, kZigzag, kPlm, kRtd, kZzsurf, kColumns };

struct Row {
  Target target;
  // For a run, a source names the first old value: the row of `millgp` 72 with count 3 gives Plm
  // R13, R14 and R15 at bytes 72, 80 and 88.
  Source source[kColumns];
};

// The shared copy table, one row per target, columns Profile, Pocket, Zigzag, Plm,
// Rtd, Zzsurf. The doubles 592 to 608 of Plm and Zzsurf go by rule (see below).
const Row kCopies[] = {
    {{"globap", 448, 'i', 1}, {In(1), In(1), kKeep, kKeep, kKeep, kKeep}},
    {{"globap", 488, 'i', 1}, {In(6), In(4), In(1), kKeep, kKeep, kKeep}},
    {{"globap", 0, 'd', 1}, {Rn(51), Rn(51), Rn(1), kKeep, kKeep, kKeep}},
    {{"globap", 8, 'd', 4}, {Rn(41), Rn(41), Rn(22), Rn(8), Rn(3), Rn(4)}},
    {{"globap", 40, 'd', 1}, {Rn(46), Rn(46), Rn(27), Fixed(0), Fixed(0), Fixed(0)}},
    {{"globap", 48, 'd', 1}, {kKeep, kKeep, kKeep, Fixed(0), Fixed(0), Fixed(0)}},
    {{"globap", 56, 'd', 1}, {Rn(45), Rn(45), Rn(26), Fixed(0), Fixed(0), Fixed(0)}},
    {{"millgp", 1004, 'i', 1}, {Fixed(1), Fixed(1), Fixed(1), Fixed(1), Fixed(1), Fixed(1)}},
    {{"millgp", 1012, 'i', 1}, {In(10), In(8), In(5), In(6), In(4), In(4)}},
    {{"millgp", 1032, 'i', 1}, {In(2), kKeep, kKeep, kKeep, kKeep, kKeep}},
    {{"millgp", 1044, 'i', 1}, {Fixed(4), Fixed(4), Fixed(4), kKeep, kKeep, kKeep}},
    {{"millgp", 1048, 'i', 1}, {Fixed(1), Fixed(1), Fixed(1), kKeep, kKeep, kKeep}},
    {{"millgp", 1052, 'i', 1}, {Fixed(2), Fixed(2), Fixed(2), kKeep, kKeep, kKeep}},
    {{"millgp", 1060, 'i', 1}, {In(12), In(10), In(10), In(8), In(6), In(6)}},
    {{"millgp", 1088, 'i', 1}, {In(7), In(5), In(14), kKeep, kKeep, kKeep}},
    {{"millgp", 1100, 'i', 1}, {In(16), In(14), In(13), In(9), Fixed(0), In(7)}},
    {{"millgp", 72, 'd', 3}, {Rn(1), Rn(1), Rn(3), Rn(13), Rn(21), Rn(9)}},
    {{"millgp", 112, 'd', 3}, {Rn(6), Rn(6), Rn(9), Rn(18), Rn(26), Rn(14)}},
    {{"millgp", 136, 'd', 3}, {Rn(9), Rn(9), Rn(16), Rn(21), Rn(29), Rn(17)}},
    {{"millgp", 160, 'd', 3}, {Rn(12), Rn(12), Rn(19), Rn(24), Rn(32), Rn(20)}},
    {{"millgp", 192, 'd', 1}, {Rn(47), Rn(47), Rn(28), Rn(7), kKeep, Rn(3)}},
    {{"millgp", 208, 'd', 1}, {kKeep, kKeep, kKeep, Radians(45), kKeep, Radians(41)}},
    {{"millgp", 320, 'd', 3}, {Rn(38), Rn(38), Rn(31), kKeep, kKeep, kKeep}},
    {{"millgp", 392, 'd', 6}, {Rn(29), Rn(29), Rn(56), kKeep, kKeep, kKeep}},
    {{"millgp", 440, 'd', 3}, {Rn(15), Rn(15), Rn(34), Rn(27), Rn(35), Rn(23)}},
    {{"millgp", 480, 'd', 3}, {Rn(20), Rn(20), Rn(40), Rn(32), Rn(40), Rn(28)}},
    {{"millgp", 504, 'd', 3}, {Rn(23), Rn(23), Rn(47), Rn(35), Rn(43), Rn(31)}},
    {{"millgp", 528, 'd', 3}, {Rn(26), Rn(26), Rn(50), Rn(38), Rn(46), Rn(34)}},
    {{"millgp", 552, 'd', 1}, {Rn(49), Rn(49), Rn(53), kKeep, kKeep, kKeep}},
    {{"millgp", 560, 'd', 1}, {Rn(48), Rn(48), Rn(54), kKeep, kKeep, Rn(51)}},
    {{"millgp", 568, 'd', 1}, {Rn(50), Rn(50), Rn(55), kKeep, kKeep, kKeep}},
    {{"millgp", 592, 'd', 3}, {Rn(35), Rn(35), Rn(62), kKeep, kKeep, kKeep}},
    {{"millgp", 664, 'd', 1}, {kKeep, kKeep, kKeep, Radians(44), kKeep, Radians(40)}},
    {{"pockep", 248, 'i', 1}, {Fixed(5), Fixed(4), In(16), kKeep, kKeep, kKeep}},
    {{"pockep", 252, 'i', 1}, {InPlus1(8), InPlus1(6), kKeep, kKeep, kKeep, kKeep}},
    {{"pockep", 256, 'i', 1}, {In(3), kKeep, kKeep, kKeep, kKeep, kKeep}},
    {{"pockep", 0, 'd', 1}, {kKeep, kKeep, Rn(2), kKeep, kKeep, kKeep}},
    {{"pockep", 8, 'd', 1}, {kKeep, kKeep, Rn(29), kKeep, kKeep, kKeep}},
    {{"pockep", 16, 'd', 1}, {kKeep, kKeep, Rn(30), kKeep, kKeep, kKeep}},
};

// Blocks of one kind.
struct Copy {
  Target target;
  Source source;
};
// I1 to I4 go to bytes 240 to 252 and I13 to I16 follow directly at 256 to 268, while R1 to R6
// fill bytes 0 to 40.
const Copy kPlmCopies[] = {
    {{"plmp", 240, 'i', 4}, In(1)},  {{"plmp", 256, 'i', 4}, In(13)}, {{"plmp", 0, 'd', 6}, Rn(1)},
    {{"plmp", 48, 'd', 3}, Rn(46)}, {{"plmp", 72, 'd', 2}, Rn(52)},
};
// The old order is not kept: R9 to R20 come first in the block, at bytes 0 to 88, and R1 and R2
// follow at 96 and 104.
const Copy kRtdCopies[] = {
    {{"rtdp", 0, 'd', 12}, Rn(9)},
    {{"rtdp", 96, 'd', 2}, Rn(1)},
    {{"rtdp", 160, 'i', 2}, In(1)},
};
const Copy kZzsurfCopies[] = {
    {{"zzsurp", 0, 'd', 2}, Rn(1)},    {{"zzsurp", 16, 'd', 3}, Rn(42)}, {{"zzsurp", 40, 'd', 2}, Rn(48)},
    {{"zzsurp", 56, 'd', 1}, Rn(50)},  {{"zzsurp", 160, 'i', 1}, In(13)}, {{"zzsurp", 164, 'i', 1}, In(1)},
    {{"zzsurp", 168, 'i', 1}, In(11)}, {{"zzsurp", 172, 'i', 1}, In(14)}, {{"zzsurp", 176, 'i', 1}, In(12)},
    {{"zzsurp", 180, 'i', 1}, In(9)},  {{"zzsurp", 184, 'i', 1}, In(2)},
};

// Per converter: its kind, name, column, the old int that sets the `globap` side flags
// 584 and 588, the old int choosing where Plm and Zzsurf put their three reals (and
// that first real), and its block of one kind.
struct Converter {
  int kind;
  const char* name;
  Column column;
  // Any nonzero value of this int sets both side flags to 1, and zero sets both to 0.
  int flag_int;
  int choice_int;   // 0: none
  int choice_real;  // first of the three reals the choice places
  const Copy* own;
  std::size_t own_count;
};
// The value of the choice int that sends the three reals to bytes 616 to 632 of `millgp`; other
// values send them to 592 to 608.
constexpr int kChoiceToSecond = 8;

// Loads the defaults first, since a kKeep source relies on them, then lays the shared table, the
// kind's own table and the rules over them. The entity is created last because it is built from
// the finished blocks.
void convert(const Converter& c, int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(c.kind, 12, position, int_count, real_count, file);
  for (const Row& row : kCopies) varnel::cam::pe_copy(v, row.target, row.source[c.column]);
  for (std::size_t k = 0; k < c.own_count; ++k) varnel::cam::pe_copy(v, c.own[k].target, c.own[k].source);

  zjhost::GlobalBlock& globap = varnel::cam::pe_block("globap");
  zjhost::GlobalBlock& millgp = varnel::cam::pe_block("millgp");
  // Both flags are written in either case, so the loaded defaults of 584 and 588 do not survive.
  const int side = v.I(c.flag_int) != 0 ? 1 : 0;
  globap.set_int(584, side);
  globap.set_int(588, side);
  // Has to follow the table copy, which has just put this converter's old int at 1100: I16 for
  // Profile, I14 for Pocket, I13 for Zigzag. When that int is not 1, the loaded value at 1096
  // stays.
  if ((c.column == kProfile || c.column == kPocket || c.column == kZigzag) && millgp.get_int(1100) == 1)
    millgp.set_int(1096, 4);
  if (c.choice_int != 0) {
    // The choice int is the one the table also copies to `millgp` 1100. For Plm, I9 = 8 puts R41
    // to R43 at 616, 624 and 632, and I9 = 3 puts them at 592, 600 and 608. The three fields not
    // chosen keep their loaded values.
    const int byte = v.I(c.choice_int) == kChoiceToSecond ? 616 : 592;
    varnel::cam::pe_copy(v, {"millgp", byte, 'd', 3}, Rn(c.choice_real));
  }
  varnel::cam::pe_create_named_entity(c.kind, c.name);
}

}  // namespace

// The flags come from I4. There is no choice and no own table: the null pointer goes with a count
// of 0, so the loop over own copies does not touch it.
void pe_convert_profile(int position, int int_count, int real_count, const int* file) {
  convert({110, "Profile", kProfile, 4, 0, 0, nullptr, 0}, position, int_count, real_count, file);
}
void pe_convert_pocket(int position, int int_count, int real_count, const int* file) {
  convert({110, "Pocket", kPocket, 3, 0, 0, nullptr, 0}, position, int_count, real_count, file);
}
void pe_convert_zigzag(int position, int int_count, int real_count, const int* file) {
  convert({110, "Zigzag", kZigzag, 15, 0, 0, nullptr, 0}, position, int_count, real_count, file);
}
// The side flags come from I12, and I9 decides where R41 to R43 go.
void pe_convert_plm(int position, int int_count, int real_count, const int* file) {
  convert({230, "Plm", kPlm, 12, 9, 41, kPlmCopies, std::size(kPlmCopies)}, position, int_count, real_count, file);
}
// With a choice int of 0 the doubles from 592 to 632 of `millgp` stay as loaded, since the table
// keeps them for Rtd too.
void pe_convert_rtd(int position, int int_count, int real_count, const int* file) {
  convert({250, "Rtd", kRtd, 7, 0, 0, kRtdCopies, std::size(kRtdCopies)}, position, int_count, real_count, file);
}
// The side flags come from I10, and I7 decides where R37 to R39 go.
void pe_convert_zzsurf(int position, int int_count, int real_count, const int* file) {
  convert({240, "Zzsurf", kZzsurf, 10, 7, 37, kZzsurfCopies, std::size(kZzsurfCopies)}, position, int_count,
          real_count, file);
}
