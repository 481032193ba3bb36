// The per-kind converters of the V4 and V5 parameter entities, checked field by field
// against the copy tables, written here line by line as the field lists read:
//   "<block> <i|d><byte> <source>", the source "I<n>", "R<n>", "R<a>..R<b>" (a run of
//   fields 4 (ints) or 8 (doubles) bytes apart), "rad R<n>", "I<n>+1" or "=<value>".
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Builds a part with old parameter entities, runs the converter over it and reads the results back
// from the global parameter blocks. Old supplies numbered values, convert() builds, presets and
// converts, and then expect_fields() checks copied values and expect_kept() checks fields that
// must stay untouched. Both checks read the shared blocks, so they must follow convert() directly,
// and a test that converts more than once resets the host in between. The tests at the end vary
// single inputs to pin the rules by which a value is chosen rather than copied.
constexpr double kDegree = 0.01745329251994328;
// Negative and exactly representable, so it can be compared with == and can't be mistaken for a
// numbered old real, which starts at 1.25.
constexpr double kLoaded = -7.25;  // what a field the converter leaves holds
// The numbered ints start at 501, so a copied one never looks like this mark.
constexpr int kLoadedInt = -77;

// The old values of the converted entity: In = 500 + n, Rn = 0.25 + n, unless set.
struct Old {
  std::vector<int> ints;
  std::vector<double> reals;
  // Each number gets its own value, for example I1 = 501 and R1 = 1.25, so a field copied from the
  // wrong source fails. The quarter is exact in binary, which permits exact comparison, and keeps
  // a real from equalling an int.
  Old(int n_ints, int n_reals) {
    for (int n = 1; n <= n_ints; ++n) ints.push_back(500 + n);
    for (int n = 1; n <= n_reals; ++n) reals.push_back(0.25 + n);
  }
  // n counts from 1 as in the field lists and must lie within the size given to the constructor,
  // as nothing checks it. Returning *this lets the settings be chained.
  Old& I(int n, int v) {
    ints[static_cast<std::size_t>(n - 1)] = v;
    return *this;
  }
  // Same 1-based numbering and chaining as I(), for the reals.
  Old& R(int n, double v) {
    reals[static_cast<std::size_t>(n - 1)] = v;
    return *this;
  }
};

// Converts a part holding the global data, the lathe or mill global (`global`
// subtype) and one entity of `subtype`, every parameter block preset to kLoaded /
// kLoadedInt words so that untouched fields show. Gives the new entity's name.
std::string convert(int global, int subtype, const Old& old, const std::vector<std::string>& presets = {},
                    const std::function<void()>& before = {}) {
  PartBuilder b;
  b.workPart().version(5);
  // The global entities hold zeros only, so a nonzero value found later comes from the entity
  // under test or from a preset.
  b.oldParameterEntity(1, std::vector<int>(13, 0), std::vector<double>(6, 0.0));
  // Subtype 2 is the lathe global and 8 the mill global, each with its own number of ints and
  // reals; another value of `global` would add neither.
  if (global == 2) b.oldParameterEntity(2, std::vector<int>(4, 0), std::vector<double>(11, 0.0));
  if (global == 8) b.oldParameterEntity(8, std::vector<int>(21, 0), std::vector<double>(28, 0.0));
  b.oldParameterEntity(subtype, old.ints, old.reals);
  b.build();
  // Presets go in after the build and before the conversion, so the marks are what the converter
  // finds in the blocks. Only the fields listed by the caller are marked.
  for (const std::string& p : presets) {
    std::istringstream in(p);
    std::string block, field;
    in >> block >> field;
    // The letter gives the type and the rest the byte offset: "d208" is the double at byte 208.
    const std::size_t byte = std::stoul(field.substr(1));
    if (field[0] == 'i') zjhost::block(block)->set_int(byte, kLoadedInt);
    if (field[0] == 'd') zjhost::block(block)->set_real(byte, kLoaded);
  }
  // Last chance to change the host's state before the conversion; the post settings use it to
  // choose the units.
  if (before) before();
  convert_parameter_entity_file();
  // Takes the first entity of type 107. If there is none, the name is empty and the caller's name
  // check fails instead of a null tag being looked up.
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), 107);
  const tag_t made = it.Begin();
  return made == NULL_TAG ? "" : Orv::OM::UserObjectName::Get(made);
}

// Checks the fields of the lines against the old values.
void expect_fields(const Old& old, const std::vector<std::string>& lines) {
  // Each line is turned into a list of wanted values, which are then compared with consecutive
  // fields starting at the given byte.
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string block, field, source;
    in >> block >> field >> source;
    const bool is_int = field[0] == 'i';
    std::size_t byte = std::stoul(field.substr(1));
    // The lists count from 1 and the vectors from 0, hence n - 1.
    const auto int_at = [&](int n) { return old.ints[static_cast<std::size_t>(n - 1)]; };
    const auto real_at = [&](int n) { return old.reals[static_cast<std::size_t>(n - 1)]; };
    // Ints pass through this list as doubles too; values this small survive the trip exactly.
    std::vector<double> want;
    if (source == "rad") {
      in >> source;
      // "rad" is a word of its own, so the number comes from the next word. The comparison is
      // exact, so kDegree has to be the very factor the converter uses; pi/180 to full precision
      // is another double.
      want.push_back(real_at(std::stoi(source.substr(1))) * kDegree);
    } else if (source[0] == '=') {
      want.push_back(std::stod(source.substr(1)));
    } else if (source.find("..") != std::string::npos) {
      // For "R41..R44", stoi stops at the first dot and gives 41; + 3 skips the two dots and the
      // second letter to reach 44. At "globap d8" this checks bytes 8, 16, 24 and 32.
      const int a = std::stoi(source.substr(1)), b = std::stoi(source.substr(source.find("..") + 3));
      for (int n = a; n <= b; ++n) want.push_back(source[0] == 'I' ? int_at(n) : real_at(n));
    } else if (source.back() == '1' && source.find('+') != std::string::npos) {
      // In "I8+1" stoi stops at the plus sign, so the result is I8 + 1, that is 509 with the
      // default numbering.
      want.push_back(int_at(std::stoi(source.substr(1))) + 1);
    } else {
      const int n = std::stoi(source.substr(1));
      want.push_back(source[0] == 'I' ? int_at(n) : real_at(n));
    }
    for (double w : want) {
      if (is_int) {
        // Exact comparison, then a step by the size of the type, so a run covers neighbouring
        // fields without gaps.
        EXPECT_EQ(zjhost::block(block)->get_int(byte), static_cast<int>(w)) << line;
        byte += 4;
      } else {
        EXPECT_EQ(zjhost::block(block)->get_real(byte), w) << line;
        byte += 8;
      }
    }
  }
}

// Fields the converter must leave as loaded.
void expect_kept(const std::vector<std::string>& fields) {
  // Works only for fields that were also passed to convert() as presets; without the mark there
  // the comparison has nothing to find.
  for (const std::string& f : fields) {
    std::istringstream in(f);
    std::string block, field;
    in >> block >> field;
    const std::size_t byte = std::stoul(field.substr(1));
    if (field[0] == 'i') {
      EXPECT_EQ(zjhost::block(block)->get_int(byte), kLoadedInt) << f;
    } else {
      EXPECT_EQ(zjhost::block(block)->get_real(byte), kLoaded) << f;
    }
  }
}

TEST(MillParameterEntities, Profile) {
  // No line below copies I4, so its value can show only in the fixed results. I16 is copied to
  // millgp 1100 and, being 1, goes with the 4 in millgp 1096.
  const Old old = Old(20, 53).I(4, 3).I(16, 1);
  const std::vector<std::string> kept = {"millgp d208", "millgp d616", "millgp d664", "pockep d0", "globap d48"};
  EXPECT_EQ(convert(8, 9, old, kept), "Profile");
  // Runs often end where the next line begins: R29..R34 at millgp 392 fills six doubles up to byte
  // 440, where R15..R17 start.
  expect_fields(old, {
      "globap i448 I1", "globap i488 I6", "globap d0 R51", "globap d8 R41..R44", "globap d40 R46",
      "globap d56 R45", "millgp i1004 =1", "millgp i1012 I10", "millgp i1032 I2", "millgp i1044 =4",
      "millgp i1048 =1", "millgp i1052 =2", "millgp i1060 I12", "millgp i1088 I7", "millgp i1100 I16",
      "millgp d72 R1..R3", "millgp d112 R6..R8", "millgp d136 R9..R11", "millgp d160 R12..R14",
      "millgp d192 R47", "millgp d320 R38..R40", "millgp d392 R29..R34", "millgp d440 R15..R17",
      "millgp d480 R20..R22", "millgp d504 R23..R25", "millgp d528 R26..R28", "millgp d552 R49",
      "millgp d560 R48", "millgp d568 R50", "millgp d592 R35..R37", "pockep i248 =5", "pockep i252 I8+1",
      "pockep i256 I3", "globap i584 =1", "globap i588 =1", "millgp i1096 =4"});
  expect_kept(kept);
}

TEST(MillParameterEntities, Pocket) {
  // I14 = 2 lands in millgp 1100, and here 1096 stays as loaded, unlike in Profile, where that
  // value is 1. I3 = 0 isn't copied; globap 584 and 588 come out as 0.
  const Old old = Old(18, 53).I(3, 0).I(14, 2);
  const std::vector<std::string> kept = {"millgp i1032", "millgp i1096", "pockep i256", "pockep d8"};
  EXPECT_EQ(convert(8, 10, old, kept), "Pocket");
  expect_fields(old, {
      "globap i448 I1", "globap i488 I4", "globap d0 R51", "globap d8 R41..R44", "globap d40 R46",
      "globap d56 R45", "millgp i1004 =1", "millgp i1012 I8", "millgp i1044 =4", "millgp i1048 =1",
      "millgp i1052 =2", "millgp i1060 I10", "millgp i1088 I5", "millgp i1100 I14", "millgp d72 R1..R3",
      "millgp d112 R6..R8", "millgp d136 R9..R11", "millgp d160 R12..R14", "millgp d192 R47",
      "millgp d320 R38..R40", "millgp d392 R29..R34", "millgp d440 R15..R17", "millgp d480 R20..R22",
      "millgp d504 R23..R25", "millgp d528 R26..R28", "millgp d552 R49", "millgp d560 R48",
      "millgp d568 R50", "millgp d592 R35..R37", "pockep i248 =4", "pockep i252 I6+1", "globap i584 =0",
      "globap i588 =0"});
  expect_kept(kept);
}

TEST(MillParameterEntities, Zigzag) {
  // I13 = 1 again comes with the 4 in millgp 1096, and the uncopied I15 = 0 with zeros in globap
  // 584 and 588, as in Pocket.
  const Old old = Old(16, 68).I(15, 0).I(13, 1);
  const std::vector<std::string> kept = {"globap i448", "pockep i252", "millgp d208"};
  EXPECT_EQ(convert(8, 11, old, kept), "Zigzag");
  // The numbering differs from Profile and Pocket: I1 goes to globap 488 here, and 448, which they
  // fill from I1, keeps its mark.
  expect_fields(old, {
      "globap i488 I1", "globap d0 R1", "globap d8 R22..R25", "globap d40 R27", "globap d56 R26",
      "millgp i1004 =1", "millgp i1012 I5", "millgp i1044 =4", "millgp i1048 =1", "millgp i1052 =2",
      "millgp i1060 I10", "millgp i1088 I14", "millgp i1100 I13", "millgp d72 R3..R5", "millgp d112 R9..R11",
      "millgp d136 R16..R18", "millgp d160 R19..R21", "millgp d192 R28", "millgp d320 R31..R33",
      "millgp d392 R56..R61", "millgp d440 R34..R36", "millgp d480 R40..R42", "millgp d504 R47..R49",
      "millgp d528 R50..R52", "millgp d552 R53", "millgp d560 R54", "millgp d568 R55",
      "millgp d592 R62..R64", "pockep i248 I16", "pockep d0 R2", "pockep d8 R29", "pockep d16 R30",
      "globap i584 =0", "globap i588 =0", "millgp i1096 =4"});
  expect_kept(kept);
}

TEST(MillParameterEntities, PlmWithItsRealsInTheSecondPlace) {
  // With I9 = 8 in millgp 1100, R41..R43 go to bytes 616 to 632 and the places from 592 to 608
  // stay untouched. Zzsurf shows the opposite choice.
  const Old old = Old(16, 53).I(9, 8);
  const std::vector<std::string> kept = {"millgp d592", "millgp d600", "millgp d608", "millgp i1096",
                                         "globap i448", "millgp d552", "pockep i248"};
  EXPECT_EQ(convert(8, 13, old, kept), "Plm");
  // The angles R44 and R45 are stored in radians: R45 is 45.25 degrees, so millgp 208 must hold
  // about 0.79.
  expect_fields(old, {
      "globap d8 R8..R11", "globap d40 =0", "globap d48 =0", "globap d56 =0", "millgp i1004 =1",
      "millgp i1012 I6", "millgp i1060 I8", "millgp i1100 I9", "millgp d72 R13..R15", "millgp d112 R18..R20",
      "millgp d136 R21..R23", "millgp d160 R24..R26", "millgp d192 R7", "millgp d208 rad R45",
      "millgp d440 R27..R29", "millgp d480 R32..R34", "millgp d504 R35..R37", "millgp d528 R38..R40",
      "millgp d616 R41..R43", "millgp d664 rad R44", "plmp i240 I1..I4", "plmp i256 I13..I16",
      "plmp d0 R1..R6", "plmp d48 R46..R48", "plmp d72 R52..R53", "globap i584 =1", "globap i588 =1"});
  expect_kept(kept);
}

TEST(MillParameterEntities, Rtd) {
  // No overrides: millgp 1100 is a fixed 0 for this kind, and both places for the three reals, 592
  // and 616, are left alone or unlisted.
  const Old old = Old(7, 48);
  const std::vector<std::string> kept = {"millgp d192", "millgp d208", "millgp d592", "millgp d664", "globap d0"};
  EXPECT_EQ(convert(8, 14, old, kept), "Rtd");
  expect_fields(old, {
      "globap d8 R3..R6", "globap d40 =0", "globap d48 =0", "globap d56 =0", "millgp i1004 =1",
      "millgp i1012 I4", "millgp i1060 I6", "millgp i1100 =0", "millgp d72 R21..R23", "millgp d112 R26..R28",
      "millgp d136 R29..R31", "millgp d160 R32..R34", "millgp d440 R35..R37", "millgp d480 R40..R42",
      "millgp d504 R43..R45", "millgp d528 R46..R48", "rtdp d0 R9..R20", "rtdp d96 R1..R2",
      "rtdp i160 I1..I2", "globap i584 =1", "globap i588 =1"});
  expect_kept(kept);
}

TEST(MillParameterEntities, ZzsurfWithItsRealsInTheFirstPlace) {
  // With 3 in millgp 1100 the three reals go to bytes 592 to 608, and 616 to 632 keep their marks.
  const Old old = Old(14, 56).I(7, 3);
  const std::vector<std::string> kept = {"millgp d616", "millgp d624", "millgp d632", "millgp d552", "millgp d568"};
  EXPECT_EQ(convert(8, 27, old, kept), "Zzsurf");
  // The seven ints from zzsurp 160 to 184 come from scattered sources (I13, I1, I11, I14, I12, I9,
  // I2), so each needs its own line instead of a run.
  expect_fields(old, {
      "globap d8 R4..R7", "globap d40 =0", "globap d48 =0", "globap d56 =0", "millgp i1004 =1",
      "millgp i1012 I4", "millgp i1060 I6", "millgp i1100 I7", "millgp d72 R9..R11", "millgp d112 R14..R16",
      "millgp d136 R17..R19", "millgp d160 R20..R22", "millgp d192 R3", "millgp d208 rad R41",
      "millgp d440 R23..R25", "millgp d480 R28..R30", "millgp d504 R31..R33", "millgp d528 R34..R36",
      "millgp d560 R51", "millgp d592 R37..R39", "millgp d664 rad R40", "zzsurp d0 R1..R2",
      "zzsurp d16 R42..R44", "zzsurp d40 R48..R49", "zzsurp d56 R50", "zzsurp i160 I13", "zzsurp i164 I1",
      "zzsurp i168 I11", "zzsurp i172 I14", "zzsurp i176 I12", "zzsurp i180 I9", "zzsurp i184 I2",
      "globap i584 =1", "globap i588 =1"});
  expect_kept(kept);
}

TEST(LatheParameterEntities, Rough) {
  // I3 and I4 are equal, and globap 16 and 32 then receive R4 and R3. RoughRules covers the case
  // where they differ.
  const Old old = Old(51, 32).I(3, 2).I(4, 2);
  const std::vector<std::string> kept = {"globap d48", "globap d56", "globap d64", "lathep i624", "lathep d184",
                                         "lathep d344", "lathep i656"};
  EXPECT_EQ(convert(2, 3, old, kept), "Rough");
  expect_fields(old, {
      "globap i488 I1", "globap d0 R20", "globap d8 R1", "globap d16 R4", "globap d24 R2", "globap d32 R3",
      "globap d40 R5", "globap d216 R10", "lathep i608 I37", "lathep i640 I38", "lathep d112 R18",
      "lathep d120 R8..R9", "lathep d136 R6..R7", "lathep d216 R26..R27", "lathep d232 R24..R25",
      "lathep d248 R15", "lathep d256 R16..R17", "roughp i164 I2", "roughp d16 R19", "roughp d48 R23",
      "roughp i172 =2", "rought d0 R21..R22", "lathep i616 =2", "lathep i684 =1", "globap i584 =2",
      "globap i588 =2"});
  expect_kept(kept);
}

TEST(LatheParameterEntities, RoughRules) {
  struct Case {
    double cut_angle, r18, r14;
    int i4;
    int want684, want616, want172;
  };
  // The rows sit on the limits. Angles 90 and 270 stand with 2 in lathep 684, but 89.9 with 1. For
  // lathep 616, r18 = -1 gives 1, while 0 and 1 give 2. An r14 of 0 stands with 2 in roughp 172,
  // and -1 with 1.
  const Case cases[] = {{90, -1, -1, 2, 2, 1, 1}, {89.9, 1, 0, 5, 1, 2, 2}, {270, 0, -1, 3, 2, 2, 1}};
  for (const Case& c : cases) {
    // The blocks are shared by the whole process, so without the reset a row could pass on the
    // results of the row before.
    zjhost::testing::reset();
    const Old old = Old(51, 32).I(3, 3).I(4, c.i4).R(19, c.cut_angle).R(18, c.r18).R(14, c.r14);
    convert(2, 3, old);
    // I3 is fixed at 3, so only the last row has I3 equal to I4.
    const bool same = c.i4 == 3;
    EXPECT_EQ(zjhost::block("lathep")->get_int(684), c.want684) << c.cut_angle;
    EXPECT_EQ(zjhost::block("lathep")->get_int(616), c.want616) << c.cut_angle;
    EXPECT_EQ(zjhost::block("roughp")->get_int(172), c.want172) << c.cut_angle;
    // reals[3] is R4, so the last row expects 4.25 here and 3.25 (R3) at byte 32; the other rows
    // expect 0 in both.
    EXPECT_EQ(zjhost::block("globap")->get_real(16), same ? old.reals[3] : 0.0) << c.cut_angle;
    EXPECT_EQ(zjhost::block("globap")->get_real(32), same ? old.reals[2] : 0.0) << c.cut_angle;
  }
}

TEST(LatheParameterEntities, Finish) {
  // I3 and I4 match again, so globap 16 and 32 take R4 and R3. Byte 40 is a fixed 0 here, where
  // Rough copies R5.
  const Old old = Old(51, 25).I(2, 3).I(3, 2).I(4, 2);
  // lathep 616 is marked because Finish must not write it, though Rough, Groove and Thread do.
  const std::vector<std::string> kept = {"globap d0", "lathep d112", "lathep i616", "postlp d64"};
  EXPECT_EQ(convert(2, 4, old, kept), "Finish");
  expect_fields(old, {
      "globap i488 I1", "globap d8 R1", "globap d16 R4", "globap d24 R2", "globap d32 R3", "globap d40 =0",
      "globap d216 R10", "lathep i608 I37", "lathep i640 I38", "lathep d120 R8..R9", "lathep d136 R6..R7",
      "lathep d216 R19..R20", "lathep d232 R17..R18", "lathep d248 R14", "lathep d256 R15..R16",
      "finisp i168 I33", "globap i584 =1", "globap i588 =2"});
  expect_kept(kept);
}

TEST(LatheParameterEntities, Groove) {
  // I1 to I4 are not copied by the lines below, so they matter only for the fixed values. R15 and
  // R16 are both copied and set by hand: 180 goes to groovp 32 and -1 to lathep 112.
  const Old old = Old(50, 26).I(1, 4).I(2, 1).I(3, 7).I(4, 7).R(15, 180).R(16, -1);
  const std::vector<std::string> kept = {"globap i488", "globap d16", "globap d40", "lathep i608", "lathep d248"};
  EXPECT_EQ(convert(2, 5, old, kept), "Groove");
  expect_fields(old, {
      "globap d8 R1", "globap d24 R2", "globap d32 R3", "globap d216 R8", "lathep i640 I37", "lathep d112 R16",
      "lathep d216 R6..R7", "lathep d232 R4..R5", "lathep d256 =0", "lathep d264 =0", "groovp d32 R15",
      "groovp i320 I36", "groovp i332 I21", "groovp d176 R17..R18", "groovp i340 =1", "lathep i616 =3",
      "globap i584 =2", "globap i588 =1"});
  expect_kept(kept);
}

TEST(LatheParameterEntities, Thread) {
  // I9 and I54 appear in no line, so they can act only on the fixed results, while R37 = 90 is
  // also copied, to threap 248.
  const Old old = Old(65, 48).I(9, 1).I(54, 4).R(37, 90);
  const std::vector<std::string> kept = {"globap d0", "globap d24", "globap i488", "postlp d64"};
  EXPECT_EQ(convert(2, 6, old, kept), "Thread");
  // Several runs of six are checked, such as I3..I8 in lathep 656 to 676 and R5..R10 in lathep 344
  // to 384.
  expect_fields(old, {
      "globap d8 R15", "globap d16 =0", "globap d32 =0", "globap d40 =0", "globap d48 R16", "globap d56 =0",
      "globap d64 =0", "globap d216 R17", "lathep i608 =2", "lathep i624 I50", "lathep i628 I1",
      "lathep i632 I18", "lathep i640 =2", "lathep i656 I3..I8", "lathep d112 R20", "lathep d184 R1..R3",
      "lathep d344 R5..R10", "threap d0 R4", "threap i336 I11..I16", "threap d32 R30..R35", "threap d80 R36",
      "threap d88 R21..R23", "threap d112 R19", "threap d160 R12", "threap d168 R24..R26", "threap d192 R14",
      "threap d200 R13", "threap d208 R38", "threap d240 R41", "threap d248 R37", "threap d256 R27..R29",
      "threap i364 I2", "threap i368 I17", "threap i372 I10", "threap i380 =3", "threap i384 I48",
      "threap i388 I49", "lathep i616 =3", "globap i584 =1", "globap i588 =2"});
  expect_kept(kept);
}

TEST(LatheParameterEntities, Drill) {
  const Old old = Old(56, 31).I(1, 3).I(2, 2).I(19, 2).I(43, 2);
  const std::vector<std::string> kept = {"globap d16", "globap d32", "lathep i608", "lathep i640", "lathep i616"};
  // This kind names its entity in capitals, unlike the other converters tested here.
  EXPECT_EQ(convert(2, 7, old, kept), "DRILL");
  expect_fields(old, {
      "globap d8 R1", "globap d24 R2", "globap d64 =0", "globap d216 R4", "lathep i656 I34..I39",
      "lathep d112 R12", "lathep d344 R17..R22", "drillp i164 I19", "drillp d8 R6", "drillp d16 R16",
      "drillp d24 R5", "drillp d32 R11", "drillp d40 R9", "drillp d48 R10", "drillp i168 =3",
      "drillp i172 I33", "globap i584 =1", "globap i588 =2"});
  expect_kept(kept);

  zjhost::testing::reset();
  // A second set of choices: drillp 8 and 168 and globap 584, written in the first run, must now
  // keep their marks. I3 and I4 are equal this time, and globap 64 gets R3 = 3.25 instead of 0.
  const Old other = Old(56, 31).I(1, 5).I(2, 4).I(3, 4).I(4, 4).I(19, 3).I(43, 5);
  convert(2, 7, other, {"drillp d8", "drillp i168", "globap i584"});
  expect_kept({"drillp d8", "drillp i168", "globap i584"});
  expect_fields(other, {"globap d64 R3", "drillp i164 I19", "globap i588 =2"});
}

// The post settings P1 to P12, through the DRILL converter (P1 I20, P2 I21, P3 I17,
// P4 I6, P5 I42, P6 and P7 R13 and R14, P8 I40, P9 I41, P10 I22, P11 and P12 I44 and
// I45), from a base that sets nothing.
TEST(LatheParameterEntities, PostSettings) {
  // Bit 14, that is 16384. In the table it goes with each nonzero word at postlp 256 and postgp
  // 652, but not with postgp 524, whose entries carry 8192.
  constexpr int kMark = 1 << 14;
  struct Case {
    const char* what;
    // Applied on top of the base, so a row lists only what it changes.
    std::vector<std::pair<int, int>> ints;  // (n, In)
    double p6;
    bool metric;
    // The names give the byte offsets: 248 to 312 are ints of postlp, 524 to 660 ints of postgp.
    int w248, w256, w260, w312, w524, w652, w660;
    // Bytes 64 and 48 belong to postlp, 416 and 424 to postgp.
    double d64, d48, d416, d424;
  };
  // The base copies -939 to postlp 248 and 48 but sets no bits, so -939 counts as not set there.
  // P1 = 5 replaces the value and adds bit 2. When P11 and P12 are both given, P11 wins with 7 and
  // bit 8. P8 and P9 share postgp 424, where P9 prevails; its bit is 4, or 8 in metric. P4 = 3 is
  // stored as 4, whereas 5 changes nothing.
  const Case cases[] = {
      {"base", {}, -939, false, -939, 0, 0, 0, 0, 0, 0, 0, -939, 0, 0},
      {"P1", {{20, 5}}, -939, false, 5, 2 | kMark, 0, 0, 0, 0, 0, 0, -939, 0, 0},
      {"P11 before P12", {{44, 7}, {45, 9}}, -939, false, -939, 0, 0, 0, 8 | 8192, 0, 0, 7, -939, 0, 0},
      {"P12", {{45, 9}}, -939, false, -939, 0, 0, 0, 4 | 8192, 0, 0, 9, -939, 0, 0},
      {"P2 = 1", {{21, 1}}, -939, false, -939, 0, 0, 0, 0, 1024 | kMark, 0, 0, -939, 0, 0},
      {"P2 = 2", {{21, 2}}, -939, false, -939, 0, 0, 0, 0, 2048 | kMark, 0, 0, -939, 0, 0},
      {"P3", {{17, 6}}, -939, false, -939, 1 | kMark, 0, 6, 0, 0, 0, 0, -939, 0, 0},
      {"P4 = 3", {{6, 3}}, -939, false, -939, kMark, 4, 0, 0, 0, 0, 0, -939, 0, 0},
      {"P4 = 5", {{6, 5}}, -939, false, -939, 0, 0, 0, 0, 0, 0, 0, -939, 0, 0},
      {"P5", {{42, 11}}, -939, false, -939, 0, 0, 0, 0, 8192 | kMark, 0, 0, -939, 11, 0},
      {"P6", {}, 1.5, false, -939, 64 | kMark, 0, 0, 0, 0, 0, 0, 1.5, 0, 0},
      {"P8", {{40, 3}}, -939, false, -939, 0, 0, 0, 0, 2 | kMark, 0, 0, -939, 0, 3},
      {"P9 after P8", {{40, 3}, {41, 4}}, -939, false, -939, 0, 0, 0, 0, 4 | kMark, 0, 0, -939, 0, 4},
      {"P9 metric", {{41, 4}}, -939, true, -939, 0, 0, 0, 0, 8 | kMark, 0, 0, -939, 0, 4},
      {"P10", {{22, 4}}, -939, false, -939, 0, 0, 0, 0, 4096 | kMark, 4, 0, -939, 0, 0},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Old old(56, 31);
    // The default numbering would make each of these look set (I17 = 517, for instance), so they
    // are cleared first.
    for (int n : {20, 21, 17, 6, 42, 40, 41, 22, 44, 45}) old.I(n, 0);
    // P1, P6 and P7 need -939 rather than 0 as their neutral value, so I20 is set again after the
    // loop.
    old.I(20, -939).R(13, c.p6).R(14, -939);
    // Must come after the base values, or the zeros and the -939 would overwrite what the row asks
    // for.
    for (const auto& [n, v] : c.ints) old.I(n, v);
    // The units flag is set through the hook, after the part is built and just before the
    // conversion reads it.
    convert(2, 7, old, {}, [&] { zjhost::block("acom")->set_int(4988, c.metric ? 1 : 0); });
    const zjhost::GlobalBlock& postlp = *zjhost::block("postlp");
    const zjhost::GlobalBlock& postgp = *zjhost::block("postgp");
    EXPECT_EQ(postlp.get_int(248), c.w248) << c.what;
    EXPECT_EQ(postlp.get_int(256), c.w256) << c.what;
    EXPECT_EQ(postlp.get_int(260), c.w260) << c.what;
    EXPECT_EQ(postlp.get_int(312), c.w312) << c.what;
    EXPECT_EQ(postgp.get_int(524), c.w524) << c.what;
    EXPECT_EQ(postgp.get_int(652), c.w652) << c.what;
    EXPECT_EQ(postgp.get_int(660), c.w660) << c.what;
    EXPECT_EQ(postlp.get_real(64), c.d64) << c.what;
    EXPECT_EQ(postlp.get_real(48), c.d48) << c.what;
    EXPECT_EQ(postgp.get_real(416), c.d416) << c.what;
    EXPECT_EQ(postgp.get_real(424), c.d424) << c.what;
  }
}

}  // namespace
