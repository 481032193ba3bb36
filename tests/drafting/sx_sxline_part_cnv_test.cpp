// Section-line record layout: the older geometry record into the current one, the
// direction computed from the line's vector, and the old link records converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/sx.h"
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

constexpr int kOlder = 7298402;
constexpr int kCurrent = 9661314;

// A geometry record: ints 1-7, then `reals` reals with r at reals 4-6 and v at 24-26.
std::vector<Element> geometry(int reals, const double r[3], const double v[3]) {
  std::vector<Element> e;
  for (int i = 1; i <= 7; ++i) e.push_back(Element::Int(10 + i));
  for (int k = 1; k <= reals; ++k) {
    double x = k;
    if (k >= 4 && k <= 6) x = r[k - 4];
    if (k >= 24 && k <= 26) x = v[k - 24];
    // From real 27 on the value is 99, a mark that shows whether the conversion wrote the computed
    // direction there; a record of 26 reals has no such slot.
    e.push_back(Element::Real(k >= 27 ? 99.0 : x));
  }
  return e;
}

std::vector<double> reals_of(tag_t line, int code) {
  std::vector<double> out;
  const std::vector<zjhost::rm::Record> records = zjhost::rm::records(line, code);
  // Ints are skipped, so index 0 of the result is real 1; at(0) throws if the line has no record
  // of this code.
  for (const Element& e : records.at(0).elements)
    if (e.kind() == zjhost::rm::Kind::Real) out.push_back(e.as_real());
  return out;
}

TEST(SxConvertSxlineRecords, OlderRecordMovesToTheCurrentLayoutWithItsDirection) {
  struct Case {
    const char* name;
    double r[3], v[3];
    // `d` is the expected direction. The cases fit (v.y, -v.x, 0), turned if it points against r:
    // v = (0, -1, 0) gives (-1, 0, 0), which becomes (1, 0, 0); v along z has no such direction
    // and gives zeros.
    double d[3];
  };
  const Case cases[] = {
      {"d against r is turned", {1, 0, 0}, {0, -1, 0}, {1, 0, 0}},
      {"d along r", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {"v along z", {1, 0, 0}, {0, 0, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(27);
    b.entity(202).as("line").record(kOlder, geometry(26, c.r, c.v));
    b.build();
    tag_t line = b.tag("line");

    SX_convert_sxline_records(27);

    // The line ends with one record in the current layout and none in the older one, so the data
    // is moved and not copied.
    EXPECT_TRUE(zjhost::rm::records(line, kOlder).empty());
    ASSERT_EQ(zjhost::rm::records(line, kCurrent).size(), 1u);
    const zjhost::rm::ElementList items = zjhost::rm::records(line, kCurrent)[0].elements;
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i - 1)].as_int(), 10 + i);
    std::vector<double> reals = reals_of(line, kCurrent);
    ASSERT_EQ(reals.size(), 35u);
    EXPECT_EQ(reals[0], 1.0);
    EXPECT_EQ(reals[22], 23.0);
    // Indexes run from 0: the computed direction sits in reals 27 to 29, and the six after it are
    // new and zero.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(reals[static_cast<std::size_t>(26 + k)], c.d[k]) << k;
    for (int k = 29; k < 35; ++k) EXPECT_EQ(reals[static_cast<std::size_t>(k)], 0.0) << k;
  }
}

TEST(SxConvertSxlineRecords, VersionGatesLayoutAndLinks) {
  // With these vectors the direction is (0, 1, 0), which already agrees with r and needs no
  // turning.
  const double r[3] = {0, 1, 0};
  const double v[3] = {-1, 0, 0};
  struct Case {
    int version;
    int code;
    bool direction, links;
  };
  // 28 with the older record: links only; 29 with the current record: the direction
  // only; 31 with the current record: nothing.
  const Case cases[] = {{28, kOlder, false, true}, {29, kCurrent, true, false}, {31, kCurrent, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.version);
    b.entity(2).as("target");
    // The older layout has 26 reals and the current one 35, so only the latter has the slots that
    // start as 99.
    b.entity(202).as("line").record(c.code, geometry(c.code == kOlder ? 26 : 35, r, v));
    b.record(rtc(38), {Element::Tag(b.tag("target")), Element::Int(1), Element::Int(0)});
    b.build();
    tag_t line = b.tag("line");

    SX_convert_sxline_records(c.version);

    EXPECT_EQ(zjhost::rm::records(line, c.code).size(), 1u);
    std::vector<double> reals = reals_of(line, c.code);
    // The older record ends at real 26, so reading index 26 from it would run past the end.
    if (c.code == kCurrent) {
      EXPECT_EQ(reals[26], c.direction ? 0.0 : 99.0);
      EXPECT_EQ(reals[27], c.direction ? 1.0 : 99.0);
    }
    // A converted link moves from index 38 to 1726; otherwise it stays where it was.
    EXPECT_EQ(zjhost::rm::records(line, rtc(38)).size(), c.links ? 0u : 1u);
    EXPECT_EQ(zjhost::rm::records(line, rtc(1726)).size(), c.links ? 1u : 0u);
  }
}

TEST(SxCnvSxlineRecord, RefusesWhatCannotBeConvertedWithAnInternalError) {
  const double z[3] = {0, 0, 0};
  PartBuilder b;
  b.workPart().version(27);
  b.entity(202).as("line").record(kOlder, geometry(26, z, z));
  b.build();
  tag_t line = b.tag("line");

  EXPECT_EQ(sx_cnv_sxline_record(line, kCurrent, kOlder), nullptr);  // no such record: quietly nothing
  EXPECT_TRUE(zjhost::internal_errors().empty());
  EXPECT_EQ(sx_cnv_sxline_record(line, kOlder, kOlder), nullptr);
  Orv::RM_complex_record* record = RM_ask_complex_record(line, kOlder, 1, 0, 1);
  ASSERT_NE(record, nullptr);
  // 4711 is neither of the two record codes, so the copy is refused with the second error.
  copy_record_elements(record, 4711, record);
  ASSERT_EQ(zjhost::internal_errors().size(), 2u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "sx_cnv_sxline_record: 'from_rec' and 'to_rec' are same.");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/sx_sxline_part_cnv");
  EXPECT_EQ(zjhost::internal_errors()[1].text, "copy_record_elements: Unknown record type 'old_rec_ptr'.");
  // Neither refusal may remove the older record or add a second one.
  EXPECT_EQ(zjhost::rm::records(line, kOlder).size(), 1u);
}

}  // namespace
