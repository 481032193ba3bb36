// V9 drafting aids: parameter records of each subtype into their V10 codes, the
// subtype-10 link record, crosshatch materials and the drafting-parameter entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <tuple>
#include <string>
#include <vector>

#include "drafting/ann_data_access.h"
#include "drafting/ann_v9.h"
#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::record_text;

// Ints go in first and reals after them, the same order in which expected() writes its text.
std::vector<Element> mixed(const std::vector<int>& ints, const std::vector<double>& reals) {
  std::vector<Element> out;
  for (int v : ints) out.push_back(Element::Int(v));
  for (double v : reals) out.push_back(Element::Real(v));
  return out;
}
std::vector<int> iota(int n, int from) {
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}
std::vector<double> reals(int n, double from) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}
// The text form of a mixed record of these ints and reals.
std::string expected(const std::vector<int>& ints, const std::vector<double>& rs) {
  std::string s;
  // The first int has no leading blank but each real has one, so the list of ints must not be
  // empty if the text is to match. For example, {1, 2} and {0.5} give "i:1 i:2 r:0.5".
  for (int v : ints) s += (s.empty() ? "" : " ") + std::string("i:") + std::to_string(v);
  for (double v : rs) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    s += std::string(" r:") + buf;
  }
  return s;
}
int count(tag_t e, int code) {
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}

// The display values are ordered width, font, colour from index 1, the reverse of the parameters:
// colour 7, font 5 and width 3 are stored as {1, 3, 5, 7, 1}.
void colour_font_width(tag_t e, int colour, int font, int width) {
  RM_display_data_t d{{1, width, font, colour, 1}, {0, 0, 0, 0, 0, 0}};
  RM_set_display_data(e, &d);
}

struct AidCase {
  int subtype, old_code, old_ints, old_reals, new_code;
  std::vector<int> new_ints;  // after the old ints were given 1, 2, 3, ...
  std::vector<double> new_reals;
};

}  // namespace

// Colour 7, font 5, width 3 on every aid; old ints 1, 2, 3, ... and reals 0.5, 1.5, ...
TEST(AnnRewriteV9AidParms, EachSubtypeIntoItsV10Record) {
  std::vector<int> ints21 = iota(21, 1);
  // Builds the new ints from the old ones: item counts from 1 and is overwritten with value, 0
  // leaves them as they are, and tail goes on the end. With item 6, value 2 and tail {7, 5}, the
  // 21 ints become 23, with 2 in sixth place. The vector is taken by value, so ints21 can serve
  // several cases.
  auto with = [&](std::vector<int> v, int item, int value, std::vector<int> tail) {
    if (item > 0) v[static_cast<std::size_t>(item - 1)] = value;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  std::vector<double> five_zero = reals(8, 0.5);
  five_zero.push_back(0.0);
  // The old ints come first in each new record, followed by colour 7. Font 5 comes next except for
  // subtype 5, which has 0 and 1 there and a ninth real of 0. Subtype 1 has one more int, 4, and
  // subtypes 2 and 3 have one old int replaced by 2.
  const std::vector<AidCase> cases = {
      {1, 1262946, 3, 4, 1460898, {1, 2, 3, 7, 5, 4}, reals(4, 0.5)},
      {2, 2966850, 21, 6, 3099266, with(ints21, 6, 2, {7, 5}), reals(6, 0.5)},
      {3, 2704674, 21, 5, 2837090, with(ints21, 5, 2, {7, 5}), reals(5, 0.5)},
      {4, 2966786, 21, 6, 3099202, with(ints21, 0, 0, {7, 5}), reals(6, 0.5)},
      {5, 2311394, 3, 8, 2774338, {1, 2, 3, 7, 0, 1}, five_zero},
      {8, 2049218, 3, 7, 2181602, {1, 2, 3, 7, 5}, reals(7, 0.5)},
      {9, 1787266, 3, 6, 1919682, {1, 2, 3, 7, 5}, reals(6, 0.5)},
  };
  for (const AidCase& c : cases) {
    SCOPED_TRACE("subtype " + std::to_string(c.subtype));
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(14);
    b.entity(25, c.subtype).as("aid");
    b.record(c.old_code, mixed(iota(c.old_ints, 1), reals(c.old_reals, 0.5)));
    // A second old record with values from 100 on shows which one is used: the single new record
    // must hold the values of the first, and both old records must be gone.
    b.record(c.old_code, mixed(iota(c.old_ints, 100), reals(c.old_reals, 100.5)));
    b.build();
    tag_t aid = b.tag("aid");
    colour_font_width(aid, 7, 5, 3);
    ann_rewrite_v9_aid_parms(&aid, c.subtype);
    EXPECT_EQ(count(aid, c.old_code), 0);
    ASSERT_EQ(count(aid, c.new_code), 1);
    EXPECT_EQ(record_text(aid, c.new_code, 1), expected(c.new_ints, c.new_reals));
  }
}

TEST(AnnRewriteV9AidParms, SubtypeTenLinkRecord) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(25, 1).as("target");
  b.entity(25, 10).as("aid");
  b.build();
  tag_t aid = b.tag("aid");
  tag_t target = b.tag("target");
  zjhost::rm::Record r;
  // Items 1 to 9 of the old record. Colour and font are inserted after the second int, so each
  // real moves up by two: 1.5 goes from item 4 to 6, 8.5 from 8 to 10 and 9.5 from 9 to 11.
  r.elements = {Element::Tag(target), Element::Int(4), Element::Int(6), Element::Real(1.5), Element::Real(2),
                Element::Real(3), Element::Real(4), Element::Real(8.5), Element::Real(9.5)};
  zjhost::rm::add_record(aid, 0x400f4643, r, false);
  colour_font_width(aid, 7, 5, 3);
  ann_rewrite_v9_aid_parms(&aid, 10);
  EXPECT_EQ(count(aid, 0x400f4643), 0);
  ASSERT_EQ(count(aid, 0x40114b03), 1);
  const std::string text = record_text(aid, 0x40114b03, 1);
  // The text is compared up to its first real, which covers the tag and the four ints; the reals
  // are read one by one below.
  EXPECT_EQ(text.substr(0, text.find(" r:")), "t:" + std::to_string(target) + " i:4 i:6 i:7 i:5");
  tag_t e = aid;
  int c = 0x40114b03;
  int rec = 1;
  auto real_at = [&](int item) {
    double v = 0;
    int one = 1;
    rm423(&e, &c, &rec, &item, &one, &v);
    return v;
  };
  EXPECT_EQ(real_at(6), 1.5);
  EXPECT_EQ(real_at(10), 8.5);
  EXPECT_EQ(real_at(11), 9.5);
}

// An aid without its old record keeps what it has and gets no new record.
TEST(AnnRewriteV9AidParms, AidWithoutOldRecordKeepsItsRecords) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  // This aid already holds a record of the new code but none of the old one, so a conversion that
  // ran regardless would show up in the dump as a changed or added record.
  b.entity(25, 2).as("aid2").ints(3099266, {9});
  b.entity(25, 10).as("aid10");
  b.build();
  for (auto [label, subtype, code] : {std::tuple{"aid2", 2, 3099266}, std::tuple{"aid10", 10, 0x40114b03}}) {
    tag_t aid = b.tag(label);
    const std::string before = zjhost::testing::dump_entity(aid);
    ann_rewrite_v9_aid_parms(&aid, subtype);
    EXPECT_EQ(zjhost::testing::dump_entity(aid), before) << label;
    (void)code;
  }
}

namespace {

// Material is the third int of the old record. The other ints and the reals all differ from one
// another, so their places in the new record can be told apart.
tag_t crosshatch_part(PartBuilder& b, int material) {
  b.workPart().version(14);
  b.entity(25, 6).as("xh");
  b.record(2114978, mixed({11, 12, material, 14}, {1, 2, 3, 4, 5, 6, 7}));
  b.build();
  tag_t xh = b.tag("xh");
  colour_font_width(xh, 9, 1, 1);
  return xh;
}
// Writes a line as offset/count: values, for example "500/2: 1000 -1000". The loop stops at the
// shorter of count and the stored values, so a count that is too large cannot read past the end.
std::string line_text(const zjhost::annot::CrosshatchLine& l) {
  std::string s = std::to_string(l.offset) + "/" + std::to_string(l.count) + ":";
  for (int k = 0; k < l.count && k < static_cast<int>(l.values.size()); ++k) s += " " + std::to_string(l.values[k]);
  return s;
}

}  // namespace

TEST(AnnConvertV9Crosshatch, MaterialNameCountsRealsAndPatternLines) {
  struct Case {
    int material;
    const char* name;
    std::vector<int> counts;
    double a1, b1;
    std::vector<std::string> lines;
  };
  const double half_pi = 3.14159265358979323846 / 2;
  // The counts add up to the number of pattern lines: {1, 2, 0, 0} goes with three lines and {6,
  // 0, 0, 0} with six. Where the second count is above zero, a1 is 1.0 and b1 is half pi;
  // otherwise both are 0. Names are padded with blanks to 18 characters.
  const std::vector<Case> cases = {
      {8, "Aluminum/Magnesium", {1, 2, 0, 0}, 1.0, half_pi, {"0/1: 1", "500/2: 1000 -1000", "-500/2: 1000 -1000"}},
      {7, "Lead              ", {1, 1, 0, 0}, 1.0, half_pi, {"0/1: 1", "0/1: 1"}},
      {4, "Rubber/Plastic    ", {6, 0, 0, 0}, 0, 0, {"0/1: 1", "0/1: 1", "0/1: 1", "0/1: 1", "0/1: -1", "0/1: -1"}},
      {1, "Iron/General Use  ", {1, 0, 0, 0}, 0, 0, {"0/1: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    zjhost::testing::reset();
    PartBuilder b;
    tag_t xh = crosshatch_part(b, c.material);
    ann_convert_v9_crosshatch(&xh);
    EXPECT_EQ(count(xh, 2114978), 0);
    ASSERT_EQ(count(xh, 4410406), 1);
    int length = 0;
    char name[ANN_XHATCH_STRING_MAX + 1] = {};
    int ints[9] = {};
    double rs[13] = {};
    ann_ask_parms_1218(&xh, &length, name, ints, rs);
    // The string is built from the returned length, so the trailing blanks of a padded name take
    // part in the comparison.
    EXPECT_EQ(std::string(name, static_cast<std::size_t>(length)), c.name);
    // The material is dropped from the ints, since the name now stands for it: 11, 12 and 14 close
    // up and are followed by colour 9, a 0 and the four counts.
    EXPECT_EQ(std::vector<int>(ints, ints + 9),
              (std::vector<int>{11, 12, 14, 9, 0, c.counts[0], c.counts[1], c.counts[2], c.counts[3]}));
    // The seven old reals become thirteen: a group of three starting with a1 goes in after the
    // second, and another starting with b1 after the third.
    EXPECT_EQ(std::vector<double>(rs, rs + 13),
              (std::vector<double>{1, 2, c.a1, 0, 0, 3, c.b1, 0, 0, 4, 5, 6, 7}));
    std::vector<std::string> lines;
    for (const auto& l : zjhost::annot::crosshatch_lines(xh)) lines.push_back(line_text(l));
    EXPECT_EQ(lines, c.lines);
  }
}

// Without its old record, or of a material outside 1 to 8, a crosshatch stays as it was.
TEST(AnnConvertV9Crosshatch, UnconvertibleCrosshatchKeepsItsRecord) {
  // 0 and 9 lie just outside the accepted range at either end, and -3 covers a negative number.
  for (int material : {0, 9, -3}) {
    zjhost::testing::reset();
    PartBuilder b;
    tag_t xh = crosshatch_part(b, material);
    const std::string before = zjhost::testing::dump_entity(xh);
    // Emptied here so that the message found below must come from this conversion.
    zjhost::clear_system_log();
    ann_convert_v9_crosshatch(&xh);
    EXPECT_EQ(zjhost::testing::dump_entity(xh), before);
    EXPECT_TRUE(zjhost::annot::crosshatch_lines(xh).empty());
    EXPECT_NE(zjhost::system_log().find("Crosshatch " + std::to_string(xh) + " has material " +
                                                std::to_string(material) + " outside 1 to 8; not converted\n"),
              std::string::npos);
  }
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  // The record has the new code, so the crosshatch must be left alone for want of an old record,
  // not for want of any record.
  b.entity(25, 6).as("bare").ints(4410406, {1});
  b.build();
  tag_t bare = b.tag("bare");
  const std::string before = zjhost::testing::dump_entity(bare);
  ann_convert_v9_crosshatch(&bare);
  EXPECT_EQ(zjhost::testing::dump_entity(bare), before);
  EXPECT_TRUE(zjhost::annot::crosshatch_lines(bare).empty());
}

TEST(AnnApplyV9DraftingParameterEntity, LoadsTheDraftingBlocks) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(25, 1).as("other");
  b.entity(53, 16).as("parms");
  b.link(0x40010581, 0, "other").link(0x40010581, 0, "other").ints(738018, {1, 2, 3});
  b.build();
  zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  dimspc.set_int(472, 4);
  dimspc.set_int(456, 6);
  dimspc.set_int(460, 8);
  dimspc.set_real(32, 1.5);
  dimspc.set_real(264, 2.5);
  dimspc.set_real(272, 3.5);
  dimspc.set_real(280, 4.5);
  zjhost::block("acom")->set_real(1040, 2.0);
  // The order of the two answers matters: the 11 is expected in the first int of each group below
  // and the 3 in the second int of those that use it.
  zjhost::answers().push_int("es_ftn_ask_creation_disp_data", 11);
  zjhost::answers().push_int("es_ftn_ask_creation_disp_data", 3);
  tag_t parms = b.tag("parms");
  ann_apply_v9_drafting_parameter_entity(&parms);

  const zjhost::GlobalBlock& dmcfwp = *zjhost::block("dmcfwp");
  // Reads the int with index n, counted in four-byte steps from the start of the block. Index 32
  // is byte 128, right behind the sixteen reals checked further down.
  auto dm = [&](int n) { return dmcfwp.get_int(static_cast<std::size_t>(4 * n)); };
  // Each of these triples ends in the 4 set at offset 472 of dimspc.
  for (int n : {32, 35, 38, 41, 44, 47, 50, 53, 58, 61, 64}) {
    EXPECT_EQ(std::vector<int>({dm(n), dm(n + 1), dm(n + 2)}), (std::vector<int>{11, 3, 4})) << n;
  }
  // These two pairs fill the gaps between the triples and have no third int.
  EXPECT_EQ(std::vector<int>({dm(56), dm(57), dm(67), dm(68)}), (std::vector<int>{11, 3, 11, 3}));
  // The last four triples, at 69, 72, 75 and 78, take their second and third ints from offsets 456
  // and 460 of dimspc.
  for (int n = 69; n <= 78; n += 3)
    EXPECT_EQ(std::vector<int>({dm(n), dm(n + 1), dm(n + 2)}), (std::vector<int>{11, 6, 8})) << n;
  // The four reals 1.5 to 4.5 set in dimspc are repeated four times in a row. Group 1, real 2 lies
  // at byte 8 * (4 + 2) = 48 and holds 3.5.
  for (int g = 0; g < 4; ++g)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(dmcfwp.get_real(static_cast<std::size_t>(8 * (4 * g + k))), 1.5 + k);

  const zjhost::GlobalBlock& xhatch = *zjhost::block("xhatch");
  EXPECT_EQ(xhatch.get_int(1920), 10);
  // Eleven bytes are compared, the ten characters of the name and its closing null; the length
  // stored at 1920 leaves the null out.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(xhatch.data() + 1924), 11), std::string("Xhatch.Chx\0", 11));
  EXPECT_EQ(xhatch.get_real(0), 3.14159265358979323846 / 4);
  EXPECT_EQ(xhatch.get_real(32), 0.5);
  EXPECT_EQ(xhatch.get_real(64), 0.02);
  EXPECT_EQ(xhatch.get_real(48), 1.0);
  EXPECT_EQ(dimspc.get_real(288), 1.0);
  EXPECT_EQ(dimspc.get_real(336), 1.0);
  EXPECT_EQ(dimspc.get_int(464), 2);
  EXPECT_EQ(dimspc.get_int(512), 1);
  EXPECT_EQ((std::vector<int>{dimspc.get_int(536), dimspc.get_int(544), dimspc.get_int(548)}),
            (std::vector<int>{1, 3, 0}));
  // Both link records are removed, while the entity's other record stays.
  EXPECT_EQ(count(parms, 0x40010581), 0);
  EXPECT_EQ(count(parms, 738018), 1);
  EXPECT_EQ(zjhost::journal().count("es5310"), 1u);
}
