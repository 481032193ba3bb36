// Parts lists: callout title and style, attribute titles cut to the records' limit,
// the callout symbol's offset, fourteen columns and the member records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/plist.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

constexpr int kMode = 1055654;
constexpr int kColumn = 1776510;
constexpr int kOldMember = 135011207;
constexpr int kMember = 135095271;

// Records are numbered from 1, so loops over a vector add one to their index.
Orv::RM_complex_record* object(tag_t e, int code, int record) { return RM_ask_complex_record(e, code, record, 0, 0); }

// The record must already exist, so this runs after build(). The vector needs at least six ints,
// since six are read from its data. The real 2.5 is a marker that the truncation test looks for
// again.
void set_mode(tag_t plist, const std::string& title, std::vector<int> ints) {
  Orv::RM_complex_record* r = object(plist, kMode, 1);
  OM_set_string(r, RPMODS::stitleAttId, title.c_str());
  OM_set_real(r, RPMODS::valueAttId, 2.5);
  OM_set_ints(r, RPMODS::intsAttId, 0, 6, ints.data());
}
std::vector<int> mode_ints(tag_t plist) {
  std::vector<int> v(6);
  OM_ask_ints(object(plist, kMode, 1), RPMODS::intsAttId, 0, 6, v.data());
  return v;
}
// The column number is also stored as the first int, which makes the columns differ even with
// equal titles.
void set_column(tag_t plist, int j, const std::string& title, const std::string& lin1 = "H1") {
  Orv::RM_complex_record* r = object(plist, kColumn, j);
  OM_set_string(r, RPFLDS::lin1AttId, lin1.c_str());
  OM_set_string(r, RPFLDS::lin2AttId, "H2");
  OM_set_string(r, RPFLDS::atitleAttId, title.c_str());
  OM_set_string(r, RPFLDS::frmtAttId, "%d");
  const int ints[3] = {j, 2, 3};
  OM_set_ints(r, RPFLDS::intsAttId, 0, 3, ints);
}
std::string column_title(tag_t plist, int j) { return OM_ask_string(object(plist, kColumn, j), RPFLDS::atitleAttId); }

// A parts list with a mode record and one column record per title.
tag_t parts_list(PartBuilder& b, const std::vector<std::string>& titles, int subtype = 0) {
  // Only the number of titles matters here: one empty column record is made for each. Their texts
  // need a tag and are written by fill() after build().
  b.entity(48, subtype).as("plist").complex(kMode, 0, 0);
  for (std::size_t j = 0; j < titles.size(); ++j) b.complex(kColumn, 0, 0);
  // No tag exists before build(), so callers ask the builder for "plist" later and ignore this
  // value.
  return NULL_TAG;
}
void fill(tag_t plist, const std::vector<std::string>& titles, std::vector<int> mode = {0, 0, 0, 0, 0, 0}) {
  set_mode(plist, "MODE", mode);
  for (std::size_t j = 0; j < titles.size(); ++j) set_column(plist, static_cast<int>(j) + 1, titles[j]);
}

// The frame as logged for the old title CALLOUT-NO. All of its lines must appear in this order,
// with nothing before or after them.
const char* const kFrame[] = {
    "\n**********      Part Conversion      **************\n",
    "***      Pre-Version 11.0 part converted        ***\n",
    "**********        Parts List         **************\n",
    "*** Setting old attribute title 'CALLOUT-NO'\n",
    "*** To new attribute title      'CALLOUT'\n",
    "**********                           **************\n",
    "**********      Part Conversion      **************\n\n",
};

TEST(PlistConvertCalloutTitle, OnlyASingleLongerCalloutColumnIsRenamedWithTheFramedNote) {
  struct Case {
    const char* name;
    std::vector<std::string> titles;
    std::vector<std::string> after;
  };
  // A title counts when it starts with CALLOUT and goes on after it. CALLOUT itself needs no
  // change and CALLOU is too short. With two such titles, as in the second case, neither is
  // renamed, so two columns never end up with the same title.
  const Case cases[] = {
      {"one", {"QTY", "CALLOUT-NO"}, {"QTY", "CALLOUT"}},
      {"two", {"CALLOUT-NO", "CALLOUTS"}, {"CALLOUT-NO", "CALLOUTS"}},
      {"exactly", {"CALLOUT", "PART"}, {"CALLOUT", "PART"}},
      {"too short", {"CALLOU"}, {"CALLOU"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(27);
    parts_list(b, c.titles);
    b.build();
    tag_t plist = b.tag("plist");
    fill(plist, c.titles);

    plist_convert_callout_title(plist);

    for (std::size_t j = 0; j < c.after.size(); ++j) EXPECT_EQ(column_title(plist, static_cast<int>(j) + 1), c.after[j]);
    std::string frame;
    // Only a rename writes the frame, so the cases that change nothing expect an empty log.
    if (c.after != c.titles)
      for (const char* line : kFrame) frame += line;
    EXPECT_EQ(zjhost::system_log(), frame);
  }
  // The old title is an argument of the note, never its format, and goes to the log
  // in the locale's characters.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(27);
  parts_list(b, {"CALLOUT%s%n"});
  b.build();
  // The title holds format directives. If it were used as a format, the text in the log would
  // change or the call would read arguments that were never passed.
  fill(b.tag("plist"), {"CALLOUT%s%n"});
  zjhost::journal().watch("to_locale");
  plist_convert_callout_title(b.tag("plist"));
  EXPECT_NE(zjhost::system_log().find("'CALLOUT%s%n'"), std::string::npos);
  const std::vector<zjhost::Call> converted = zjhost::journal().calls_of("to_locale");
  // One conversion is expected, for the old title, which is the only text here that comes from the
  // part.
  ASSERT_EQ(converted.size(), 1u);
  EXPECT_EQ(converted[0].line(), "to_locale(\"CALLOUT%s%n\")");
}

TEST(PlistWriteColumn, TextsOfTheLimitOrLongerAreCutAndReported) {
  // These lengths sit around the limit of 133: 132 passes silently, 133 is stored whole but still
  // reported, and 200 is cut to 133. The report thus starts at the limit itself, not one past it.
  const std::string at132(132, 'a');
  const std::string at133(133, 'b');
  const std::string longer(200, 'c');
  // The level changes only how the length is reported. At 0 a truncation line goes to the log, and
  // at 1 an internal error is raised instead. The stored texts are the same.
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    zjhost::testing::reset();
    MACH__checking_level = level;
    PartBuilder b;
    b.workPart();
    parts_list(b, {"A", "B", "C"});
    b.build();
    tag_t plist = b.tag("plist");
    const int ints[3] = {1, 2, 3};
    // The texts go in as header line one, header line two, attribute title and format, so this
    // call tries both checked fields just below the limit.
    plist_write_column(plist, 1, at132, "", at132, "", ints);
    EXPECT_EQ(zjhost::system_log(), "");
    EXPECT_TRUE(zjhost::internal_errors().empty());
    plist_write_column(plist, 2, at133, "", "", "", ints);
    plist_write_column(plist, 3, "", "", longer, "", ints);
    EXPECT_EQ(std::string(OM_ask_string(object(plist, kColumn, 1), RPFLDS::lin1AttId)), at132);
    EXPECT_EQ(std::string(OM_ask_string(object(plist, kColumn, 2), RPFLDS::lin1AttId)), at133);
    // Cutting keeps the start of the text.
    EXPECT_EQ(std::string(OM_ask_string(object(plist, kColumn, 3), RPFLDS::atitleAttId)), longer.substr(0, 133));
    if (level == 0) {
      EXPECT_EQ(zjhost::system_log(),
                "Truncating parts list header to 133 bytes\nTruncating parts list attribute to 133 bytes\n");
    } else {
      // The size is asserted first because the two entries are then read by index.
      ASSERT_EQ(zjhost::internal_errors().size(), 2u);
      EXPECT_EQ(zjhost::internal_errors()[0].text, "Header line one length is 133 which exceeds maximum of 133");
      EXPECT_EQ(zjhost::internal_errors()[1].text,
                "Parts list attribute title length is 200 which exceeds maximum of 133");
      EXPECT_EQ(zjhost::system_log().find("Truncating"), std::string::npos);
    }
  }
  // The level is a global, so the last value of the loop must not be left for later tests.
  MACH__checking_level = 0;
}

TEST(PlistTruncateAttributeTitle, SetsInt3AndWritesBackTheValuesRead) {
  PartBuilder b;
  b.workPart().version(31);
  parts_list(b, {});
  b.build();
  tag_t plist = b.tag("plist");
  // The title is seven characters over the limit. Int 3 is 0 so that the change to 1 can be seen,
  // and the other ints differ from each other so that a swapped or lost value would show.
  set_mode(plist, std::string(140, 't'), {7, 2, 0, 4, 5, 6});

  plist_truncate_attribute_title();

  // The reader repairs int 1 in the record, but the step writes back what it read.
  EXPECT_EQ(mode_ints(plist), (std::vector<int>{7, 2, 1, 4, 5, 6}));
  EXPECT_EQ(std::string(OM_ask_string(object(plist, kMode, 1), RPMODS::stitleAttId)), std::string(133, 't'));
  // The real is part of the same record and must survive the rewrite.
  EXPECT_EQ(OM_ask_real(object(plist, kMode, 1), RPMODS::valueAttId), 2.5);
}

// Both steps have to skip a list without a mode record, and they must not create one while asking
// for it.
TEST(PlistLadderSteps, APartsListWithoutItsModeRecordIsLeftAsItIs) {
  PartBuilder b;
  b.workPart().version(14);
  b.entity(48, 0).as("plist");
  b.build();
  tag_t plist = b.tag("plist");

  plist_truncate_attribute_title();
  plist_convert_callout_style();

  int code = kMode;
  // Starts at -1 so that the 0 below has to come from rm503.
  int n = -1;
  rm503(&plist, &code, &n);
  EXPECT_EQ(n, 0);
}

// Int 6 of the mode record switches the callout mode on and afterwards holds the style. An empty
// list keeps 1, members without a symbol give 7, and a symbol found on a face gives that symbol's
// style, here 12. With the mode off it stays 0.
TEST(PlistConvertCalloutStyle, StyleFromTheFirstMemberWithAnIdSymbol) {
  struct Case {
    const char* name;
    int members;  // 0 none; 1 a curve with no symbol; 2 also a solid whose face has one
    int mode6;
    int style;
  };
  const Case cases[] = {{"no members", 0, 1, 1}, {"no symbols", 1, 1, 7}, {"face symbol", 2, 1, 12},
                        {"not callout mode", 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(14);
    b.entity(25, 3).as("symbol");
    b.entity(70, 2).as("face").link(rtc(1331), 0, "symbol");
    b.entity(3).as("curve");
    b.entity(70, 0).as("solid");
    parts_list(b, {});
    // The curve is linked before the solid and has no symbol, so the search must go past the first
    // member.
    if (c.members >= 1) b.link(rtc(1598), rtc(1599), "curve");
    if (c.members >= 2) b.link(rtc(1598), rtc(1599), "solid");
    b.build();
    tag_t plist = b.tag("plist");
    set_mode(plist, "M", {0, 0, 0, 0, 0, c.mode6});
    // Among the pairs that begin with 8, the expected 12 is neither the first nor the last, so
    // taking either end of the list would fail.
    zjhost::annot::set_sub_items(b.tag("symbol"), {{3, 12}, {8, 5}, {8, 12}, {8, 9}});
    const int body = zjhost::kernel::add_body();
    // The walk over the body has to pass over this face and go on to the next, which is bound to
    // the part's face and so leads to the symbol.
    zjhost::kernel::add_entity(body, 5002);  // a face without a solid face entity
    const int face = zjhost::kernel::add_entity(body, 5002);
    zjhost::kernel::set_body_solid(face, b.tag("face"));
    // Ties the solid in the part to the kernel body built above. It is queued in every case, also
    // where no solid is a member.
    zjhost::answers().push_int("ES_solid_ask_kernix_tag", body);

    plist_convert_callout_style();

    EXPECT_EQ(mode_ints(plist)[5], c.style);
  }
}

TEST(PlistOffsetCalloutSymbol, MovesTheNoteDownByHalfOrAllOfTheTextHeight) {
  // The note starts at y 10. Style 5 moves it down by 3 to 7 and style 8 by 6 to 4, half and all
  // of a text height of 6. Styles 3 and 12 leave it at 10.
  const std::pair<int, double> cases[] = {{3, 10.0}, {5, 7.0}, {8, 4.0}, {12, 10.0}};
  for (const auto& [style, y] : cases) {
    SCOPED_TRACE(style);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(32);
    b.entity(25, 1).as("note");
    std::vector<Element> gendat;
    // Seventeen ints come before the reals, so x is element 17 and y element 18 counted from zero.
    for (int i = 1; i <= 17; ++i) gendat.push_back(Element::Int(0));
    for (double v : {1.0, 10.0, 2.0}) gendat.push_back(Element::Real(v));
    b.record(rtc(42), gendat);
    parts_list(b, {});
    b.link(rtc(111), 0, "note");
    b.build();
    zjhost::annot::set_tmp_data(b.tag("note"), style, 2.0, 3.0);

    plist_offset_callout_symbol();

    std::vector<zjhost::rm::Record> r = zjhost::rm::records(b.tag("note"), rtc(42));
    EXPECT_EQ(r.at(0).elements[18].as_real(), y);
    // The move is downward only, so x stays at 1.
    EXPECT_EQ(r.at(0).elements[17].as_real(), 1.0);
  }
}

TEST(PlistTrimColumnRecords, ThePartsListOfSubtype11KeepsFourteenColumns) {
  PartBuilder b;
  b.workPart().version(36);
  b.entity(48, 0).as("other");
  // Both lists get sixteen records with the values 0 to 15, so only the subtype can explain a
  // difference between them.
  for (int j = 0; j < 16; ++j) b.simpleInts(rtc(438), {j});
  b.entity(48, 11).as("plist");
  for (int j = 0; j < 16; ++j) b.simpleInts(rtc(438), {j});
  b.build();

  plist_trim_column_records();

  EXPECT_EQ(zjhost::testing::simple_ints(b.tag("plist"), rtc(438)).size(), 14u);
  // The last value left is 13, so the two surplus records were taken from the end and the first
  // fourteen kept.
  EXPECT_EQ(zjhost::testing::simple_ints(b.tag("plist"), rtc(438)).back(), 13);
  EXPECT_EQ(zjhost::testing::simple_ints(b.tag("other"), rtc(438)).size(), 16u);
}

TEST(PlistConvertMemberRecords, LoadedMembersMoveToNewRecordsUnloadedOnesStay) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(3).as("curve");
  b.entity(48).as("plist");
  // The null tag makes the first old record one without a member. It must vanish without a new
  // record, since only the stub is left below.
  b.record(kOldMember, {Element::Tag(NULL_TAG)});
  b.build();
  tag_t plist = b.tag("plist");
  tag_t stub = zjhost::make_stub("other.prt");
  // These two are added after build() because their tags are not known earlier, which puts the
  // curve in record 2 and the stub in record 3.
  zjhost::rm::add_record(plist, kOldMember, zjhost::rm::Record{{Element::Tag(b.tag("curve"))}});
  zjhost::rm::add_record(plist, kOldMember, zjhost::rm::Record{{Element::Tag(stub)}});
  Orv::RM_complex_record* old = object(plist, kOldMember, 2);
  OM_set_int(old, RPMEM::iqtyAttId, 3);
  OM_set_real(old, RPMEM::rqtyAttId, 1.5);
  OM_set_string(old, RPMEM::sqtyAttId, "3 PCS");

  plist_convert_member_records(plist);

  // One link is left under code 1600 as well, matching the single member that was moved.
  EXPECT_EQ(zjhost::rm::records(plist, rtc(1600)).size(), 1u);
  std::vector<zjhost::rm::Record> left = zjhost::rm::records(plist, kOldMember);
  ASSERT_EQ(left.size(), 1u);
  // The stub stands for a member in a part that is not loaded, so its old record has to be kept
  // for later.
  EXPECT_EQ(left[0].elements[0].as_tag(), stub);
  EXPECT_EQ(zjhost::testing::simple_tags(plist, kMember), std::vector<tag_t>{b.tag("curve")});
  Orv::RM_complex_record* made = object(plist, kMember, 1);
  // The three quantities are copied field by field from the old record, whereas ival was never set
  // there and comes out as 0.
  EXPECT_EQ(OM_ask_int(made, RPMEMB::iqtyAttId), 3);
  EXPECT_EQ(OM_ask_real(made, RPMEMB::rqtyAttId), 1.5);
  EXPECT_EQ(OM_ask_int(made, RPMEMB::ivalAttId), 0);
  EXPECT_EQ(std::string(OM_ask_string(made, RPMEMB::sqtyAttId)), "3 PCS");
}

TEST(PlistLadderSteps, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  // Both sweeps share this setup. The symbol hangs directly on the curve, so the style search
  // reaches it without a solid or a kernel body.
  auto build = [] {
    PartBuilder b;
    b.workPart().version(14);
    b.entity(25, 3).as("symbol");
    b.entity(3).as("curve").link(rtc(1331), 0, "symbol");
    parts_list(b, {});
    b.link(rtc(1598), rtc(1599), "curve");
    b.build();
    // Int 6 is 1, which turns the callout mode on. With 0 the style step would leave the style as
    // it is and the sweep would not reach the symbol.
    set_mode(b.tag("plist"), "M", {0, 0, 0, 0, 0, 1});
    zjhost::annot::set_sub_items(b.tag("symbol"), {{8, 9}});
  };
  drafting_test::sweep_host_errors(build, [] { plist_convert_callout_style(); });
  drafting_test::sweep_host_errors(build, [] { plist_truncate_attribute_title(); });
}

}  // namespace
