// The CAM fixes of version-6 and version-7 parts: name suffixes trimmed, lathe tool
// angles and offsets by tool kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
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

constexpr int kToolRecord = 4403808;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kPi = 3.141592653589793;

// A tool record of `length` words: d, A, B at words 1, 5, 7, the offset at 13, the
// angle at 19 (doubles) and word 53.
struct Words {
  std::vector<int> w;
  explicit Words(int length = 60) : w(static_cast<std::size_t>(length), 0) {}
  Words& real(int word, double d) {
    std::memcpy(&w[static_cast<std::size_t>(word - 1)], &d, sizeof d);
    return *this;
  }
  Words& set(int word, int v) {
    w[static_cast<std::size_t>(word - 1)] = v;
    return *this;
  }
};

std::vector<int> record_of(tag_t tool) {
  const int code = kToolRecord, one = 1;
  std::vector<int> out(static_cast<std::size_t>(RM_ask_record_length(tool, code, 1)), 0);
  rm402(&tool, &code, &one, &one, out.data());
  return out;
}
double real_at(const std::vector<int>& w, int word) {
  double d = 0;
  std::memcpy(&d, &w[static_cast<std::size_t>(word - 1)], sizeof d);
  return d;
}

TEST(CamV6Names, LoseTheirLastThreeCharacters) {
  PartBuilder b;
  b.workPart().version(6);
  struct Case {
    int type;
    const char* name;  // null: none
    const char* want;
  };
  // Characters, not bytes: "\xC3\x89" is one character (E acute), "\xE2\x82\xAC" another.
  const Case cases[] = {{100, "ABCDEF", "ABC"},
                        {107, "XYZ", ""},
                        {109, "AB", "AB"},
                        {109, "T", "T"},
                        {100, nullptr, ""},
                        {111, "GEOM01", "GEOM01"},
                        {100, "A\xC3\x89" "12", "A"},
                        {107, "OP\xE2\x82\xAC\xC3\x89" "1", "OP"},
                        {109, "\xC3\x89\xC3\x89", "\xC3\x89\xC3\x89"},
                        {100, "\xC3\x89" "AB", ""}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    b.entity(cases[i].type).as("e" + std::to_string(i));
    if (cases[i].name != nullptr) b.name(cases[i].name);
  }
  b.build();
  cam_trim_entity_names_v6();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("e" + std::to_string(i))), cases[i].want) << i;
}

TEST(CamV6LatheTools, AnglesAndOffsetsByKind) {
  const double quarter = kPi / 4;
  PartBuilder b;
  b.workPart().version(6);
  b.entity(109, 3).as("k3").ints(kToolRecord, Words().set(53, 7).w);
  b.entity(109, 4).as("k4").ints(kToolRecord, Words().real(19, 9.0).set(53, 7).w);
  b.entity(109, 5).as("k5").ints(kToolRecord, Words().real(1, 2.0).real(5, quarter).real(7, quarter).set(53, 7).w);
  // An angle of 0 would give an infinite cotangent: the two doubles stay.
  b.entity(109, 5).as("flat").ints(kToolRecord, Words().real(1, 2.0).real(5, 0.0).real(7, quarter).real(13, 1.5)
                                                     .real(19, 2.5).set(53, 7).w);
  b.entity(109, 2).as("other").ints(kToolRecord, Words().real(19, 9.0).set(53, 7).w);
  // Too short to hold word 53, or two records: left alone.
  b.entity(109, 3).as("short").ints(kToolRecord, Words(52).set(52, 7).w);
  b.entity(109, 3).as("two").ints(kToolRecord, Words().set(53, 7).w).ints(kToolRecord, Words().w);
  b.build();
  cam_fix_lathe_tool_angles_v6();

  std::vector<int> w = record_of(b.tag("k3"));
  EXPECT_EQ(w[52], 0);
  EXPECT_EQ(real_at(w, 19), kThreeHalfPi);
  w = record_of(b.tag("k4"));
  EXPECT_EQ(real_at(w, 19), 0.0);
  EXPECT_EQ(w[52], 0);
  w = record_of(b.tag("k5"));
  EXPECT_NEAR(real_at(w, 19), 2.0, 1e-12);
  EXPECT_NEAR(real_at(w, 13), 4.0, 1e-12);
  w = record_of(b.tag("flat"));
  EXPECT_EQ(real_at(w, 19), 2.5);
  EXPECT_EQ(real_at(w, 13), 1.5);
  EXPECT_EQ(w[52], 0);
  w = record_of(b.tag("other"));
  EXPECT_EQ(real_at(w, 19), 9.0);
  EXPECT_EQ(w[52], 0);
  EXPECT_EQ(record_of(b.tag("short"))[51], 7);
  EXPECT_EQ(record_of(b.tag("two"))[52], 7);
}

// Version 6 stops at the first tool with its record whose kind cannot be asked; a
// tool without the record does not count. Version 7 goes on.
TEST(CamV6LatheTools, AnErrorStopsVersion6ButNotVersion7) {
  for (int version : {6, 7}) {
    SCOPED_TRACE(version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    b.entity(109, 4).as("bare");
    b.entity(109, 4).as("first").ints(kToolRecord, Words().real(19, 9.0).w);
    b.entity(109, 4).as("failing").ints(kToolRecord, Words().real(19, 9.0).w);
    b.entity(109, 4).as("after").ints(kToolRecord, Words().real(19, 9.0).w);
    b.build();
    if (version == 6) {
      // Version 6 asks every tool: the bare one, then (the second call after it) the
      // failing one.
      zjhost::faults().status("et0931", 1, 1);
      zjhost::faults().status("et0931", 1, 2);
      cam_fix_lathe_tool_angles_v6();
    } else {
      // Version 7 asks only tools with the record; the failing one's kind is unknown.
      zjhost::faults().status("et0931", 1, 2);
      cam_fix_lathe_tool_angles_v7();
    }
    zjhost::faults().clear();
    EXPECT_EQ(real_at(record_of(b.tag("first")), 19), 0.0);
    EXPECT_EQ(real_at(record_of(b.tag("failing")), 19), 9.0);
    EXPECT_EQ(real_at(record_of(b.tag("after")), 19), version == 6 ? 9.0 : 0.0);
  }
}

TEST(CamV7LatheTools, Kind3AngleFollowsWord53AndEveryRecordIsWrittenBack) {
  PartBuilder b;
  b.workPart().version(7);
  const int flags[] = {0, 1, 2, 5};
  const double want[] = {kThreeHalfPi, kThreeHalfPi, kPi, 9.0};
  for (int i = 0; i < 4; ++i)
    b.entity(109, 3).as("k3_" + std::to_string(i)).ints(kToolRecord, Words().real(19, 9.0).set(53, flags[i]).w);
  b.entity(109, 4).as("k4").ints(kToolRecord, Words().real(19, 9.0).set(53, 7).w);
  b.entity(109, 5).as("k5").ints(kToolRecord, Words().real(19, 9.0).set(53, 7).w);
  b.build();
  zjhost::journal().watch("rm412");
  cam_fix_lathe_tool_angles_v7();
  for (int i = 0; i < 4; ++i) {
    std::vector<int> w = record_of(b.tag("k3_" + std::to_string(i)));
    EXPECT_EQ(real_at(w, 19), want[i]) << flags[i];
    EXPECT_EQ(w[52], flags[i]);
  }
  EXPECT_EQ(real_at(record_of(b.tag("k4")), 19), 0.0);
  EXPECT_EQ(real_at(record_of(b.tag("k5")), 19), 9.0);
  EXPECT_EQ(record_of(b.tag("k5"))[52], 7);
  EXPECT_EQ(zjhost::journal().count("rm412"), 6u);
}

}  // namespace
