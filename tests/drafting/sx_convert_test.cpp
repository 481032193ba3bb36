// Section-line steps of the version ladder: the oldest line record and leg numbers,
// segment int records, and the view dependence of section curves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::record_text;
using zjhost::testing::rtc;

std::vector<Element> oldest_record() {
  std::vector<Element> e;
  for (int i = 1; i <= 6; ++i) e.push_back(Element::Int(i == 5 ? 2 : i));
  for (int k = 1; k <= 26; ++k) e.push_back(Element::Real(k + 0.5));
  return e;
}

TEST(SxConvertSectionLineRecordsV16, OldestRecordMovesOnAndSegmentsGetTheirLegs) {
  // Int 5 of the line record names the last segment of the first leg: with 2 and
  // three segments the legs are 1, 1, 2; with 0 every segment is on leg 1.
  for (int last_of_first : {2, 0}) {
    SCOPED_TRACE(last_of_first);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(16);
    for (const char* s : {"s1", "s2", "s3"}) b.entity(200).as(s).ints(152256, {7, 0, 9});
    b.entity(202).as("line");
    if (last_of_first == 2) {
      b.record(7230178, oldest_record());
    } else {
      std::vector<Element> e(7, Element::Int(0));
      for (int k = 0; k < 26; ++k) e.push_back(Element::Real(0));
      b.record(7298402, e);
    }
    for (const char* s : {"s1", "s2", "s3"}) b.link(402740449, 0, s);
    b.build();
    tag_t line = b.tag("line");

    SX_convert_section_line_records_v16();

    EXPECT_TRUE(zjhost::rm::records(line, 7230178).empty());
    ASSERT_EQ(zjhost::rm::records(line, 7298402).size(), 1u);
    if (last_of_first == 2) {
      std::string text = record_text(line, 7298402, 1);
      EXPECT_EQ(text.substr(0, 31), "i:1 i:2 i:3 i:4 i:2 i:6 i:1 r:1");
    }
    const int legs[2][3] = {{1, 1, 2}, {1, 1, 1}};
    int k = 0;
    for (const char* s : {"s1", "s2", "s3"}) {
      EXPECT_EQ(record_text(b.tag(s), 152256, 1),
                "i:7 i:" + std::to_string(legs[last_of_first == 2 ? 0 : 1][k]) + " i:9")
          << s;
      ++k;
    }
  }
}

TEST(SxConvertType200RecordsV27, OldIntRecordBecomesTheNewOneWhileRevinsIsOld) {
  for (int rev : {27, 28}) {
    SCOPED_TRACE(rev);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(27);
    b.entity(200).as("segment").ints(rtc(1324), {5, 6, 7, 8}).ints(rtc(1324), {1, 1, 1, 1});
    b.entity(200).as("bare");
    b.build();
    revins = rev;

    SX_convert_type200_records_v27();

    tag_t segment = b.tag("segment");
    if (rev == 27) {
      EXPECT_TRUE(zjhost::rm::records(segment, rtc(1324)).empty());
      EXPECT_EQ(record_text(segment, rtc(1770), 1), "i:5 i:6 i:1 i:0");
    } else {
      EXPECT_EQ(zjhost::rm::records(segment, rtc(1324)).size(), 2u);
      EXPECT_TRUE(zjhost::rm::records(segment, rtc(1770)).empty());
    }
    EXPECT_TRUE(zjhost::rm::records(b.tag("bare"), rtc(1770)).empty());
  }
}

TEST(SxFixSectionMemberDependencies, CurvesWithoutAViewFollowTheirLineOrSection) {
  PartBuilder b;
  b.workPart().version(30);
  b.entity(60).as("view").entity(60).as("other_view");
  b.entity(3).as("free").state(RM_STATE_CONDEMNED);
  b.entity(3).as("placed");
  b.entity(3).as("edge_curve");
  b.entity(200).as("segment").link(rtc(1356), 0, "free");
  b.entity(200).as("segment2").link(rtc(1356), 0, "placed");
  b.entity(200).as("no_curve");
  b.entity(202).as("line").link(rtc(1358), 0, "segment").link(rtc(1358), 0, "segment2").link(rtc(1358), 0, "no_curve");
  b.entity(199).as("edge").link(rtc(1356), 0, "edge_curve");
  b.entity(198).as("section").link(rtc(1474), 0, "edge");
  b.build();
  ES_VDG_make_dependent(b.tag("line"), b.tag("view"));
  ES_VDG_make_dependent(b.tag("section"), b.tag("view"));
  ES_VDG_make_dependent(b.tag("placed"), b.tag("other_view"));

  SX_fix_section_member_dependencies();

  tag_t free = b.tag("free");
  EXPECT_EQ(ES_VDG_ask_first_view(free), b.tag("view"));
  int word = 5;
  int value = 0;
  rmrdsp(&free, &word, &value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(RM_ask_entity_state(free), RM_STATE_ALIVE);
  EXPECT_EQ(ES_VDG_ask_first_view(b.tag("placed")), b.tag("other_view"));
  EXPECT_EQ(ES_VDG_ask_first_view(b.tag("edge_curve")), b.tag("view"));
}

TEST(SxCopySxlineFieldsV29, OldVectorsMoveToTheirNewFieldsBelowVersion30) {
  for (int version : {29, 30}) {
    SCOPED_TRACE(version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    b.entity(202).as("line");
    b.entity(202).as("unset");
    b.build();
    const double v7[2] = {1.5, -2.0};
    const double v8[2] = {0.25, 4.0};
    SX_set_sxline_field(b.tag("line"), 7, 2, v7);
    SX_set_sxline_field(b.tag("line"), 8, 2, v8);
    const std::size_t blocks = zjhost::live_blocks();

    SX_copy_sxline_fields_v29(version);

    auto field = [](tag_t line, int f) {
      int n = 0;
      double* v = nullptr;
      SX_ask_sxline_field(line, f, &n, &v);
      std::vector<double> out(v, v + n);
      if (v != nullptr) SM_free(v);
      return out;
    };
    EXPECT_EQ(field(b.tag("line"), 12), version == 29 ? std::vector<double>({1.5, -2.0}) : std::vector<double>{});
    EXPECT_EQ(field(b.tag("line"), 13), version == 29 ? std::vector<double>({0.25, 4.0}) : std::vector<double>{});
    EXPECT_TRUE(field(b.tag("unset"), 12).empty());
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST(SxConvertSectionLineRecordsV16, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  drafting_test::sweep_host_errors(
      [] {
        PartBuilder b;
        b.workPart().version(16);
        b.entity(200).as("s1").ints(152256, {7, 0, 9});
        b.entity(202).as("line").record(7230178, oldest_record()).link(402740449, 0, "s1");
        b.build();
      },
      [] { SX_convert_section_line_records_v16(); });
}

}  // namespace
