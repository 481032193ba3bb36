// V13 operations: trimmed names, drive-curve limits, the tool value, wire-EDM events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/k130.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Writes consecutive integers from the given item on, adding the record first if the entity has
// none of that code. The count is reset to 1 before the write because rm206 gets it by pointer and
// may change it.
void put_ints(tag_t e, int index, int item, std::vector<int> v) {
  int code = rtc(index), one = 1, n = static_cast<int>(v.size());
  if (rm503(&e, &code, nullptr) == 0) rm206(&e, &code, &one);
  one = 1;
  rm432(&e, &code, &one, &item, &n, v.data());
}
void put_reals(tag_t e, int index, int item, std::vector<double> v) {
  int code = rtc(index), one = 1, n = static_cast<int>(v.size());
  if (rm503(&e, &code, nullptr) == 0) rm206(&e, &code, &one);
  one = 1;
  rm433(&e, &code, &one, &item, &n, v.data());
}
// Takes the same index as put_reals, but hands it to read_items as it is, without going through
// rtc.
double real_at(tag_t e, int index, int item) {
  double v = 0;
  varnel::cam::read_items(e, index, 1, item, 1, &v);
  return v;
}

TEST(K130Opers, TrailingBlanksLeaveTheNamesOfOperationAndOwnParameterSet) {
  struct Case {
    const char* name;
    const char* want;
  };
  // Only blanks at the end go: "A B " keeps its inner blank. The set is named PS at first, so it
  // shows whether the operation's new name was carried over, which happens only when trimming
  // changed something.
  const Case cases[] = {{"OP  ", "OP"}, {"OP", "OP"}, {"", ""}, {"A B ", "A B"}};
  PartBuilder b;
  b.workPart();
  int i = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(i++);
    b.entity(107, 110).as("ps" + k).name("PS");
    b.entity(100, 110).as("op" + k).name(c.name);
  }
  b.build();
  for (int j = 0; j < i; ++j)
    zjhost::cam::link_parameter_set(b.tag("op" + std::to_string(j)), b.tag("ps" + std::to_string(j)));
  K130_cam_convert_opers();
  i = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(i++);
    EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("op" + k)), c.want) << c.name;
    const bool trimmed = std::string(c.name) != c.want;
    EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("ps" + k)), trimmed ? c.want : "PS") << c.name;
  }
}

// A surface-contour operation with its set and a drive curve of the given limits.
struct ContourOp {
  tag_t op, pset, drive;
};
// Builds the part on each call, so entities added to the builder earlier, such as the tool in a
// later test, get their tags here too.
ContourOp contour_op(PartBuilder& b, const std::string& k, double s, double e) {
  b.entity(107, 210).as("ps" + k);
  b.entity(100, 210).as("op" + k);
  b.build();
  ContourOp c{b.tag("op" + k), b.tag("ps" + k), NULL_TAG};
  zjhost::cam::link_parameter_set(c.op, c.pset);
  zjhost::cam::add_operation_header(c.op, 210);
  Orv::OM::Object* o = OM_create_object(Orv::DPCV_omClassId);
  RM_init_entity(o, CONTEXT_ask_work_part());
  c.drive = o->GetTag();
  OM_set_real(o, Orv::DPCV_om::start_percAttId, s);
  OM_set_real(o, Orv::DPCV_om::end_percAttId, e);
  int code = rtc(1668), partner = rtc(1669), one = 1, record = 0;
  rm241(&c.pset, &code, &partner, &one, &c.drive, &record);
  return c;
}

TEST(K130Opers, DriveCurveLimitsAreResetUnlessTheyRunEndToEnd) {
  struct Case {
    double s, e;
    bool reset;
  };
  // Limits pass as 0 to 100 in either direction, within a small tolerance: 1e-11 counts as 0 and
  // is left as it stands, not rounded. One wrong end is enough for a reset of both, as 0 to 99
  // shows.
  const Case cases[] = {{0, 100, false}, {100, 0, false}, {1e-11, 100, false}, {10, 90, true}, {0, 99, true}};
  PartBuilder b;
  b.workPart();
  std::vector<ContourOp> ops;
  int i = 0;
  for (const Case& c : cases) ops.push_back(contour_op(b, std::to_string(i++), c.s, c.e));
  K130_cam_convert_opers();
  i = 0;
  for (const Case& c : cases) {
    const ContourOp& op = ops[static_cast<std::size_t>(i++)];
    const Orv::OM::Object* o = TAG_ask_pointer_of_tag(op.drive);
    EXPECT_EQ(OM_ask_real(o, Orv::DPCV_om::start_percAttId), c.reset ? 0.0 : c.s) << c.s;
    EXPECT_EQ(OM_ask_real(o, Orv::DPCV_om::end_percAttId), c.reset ? 100.0 : c.e) << c.s;
    // The operation is marked with 130 only when its limits were reset.
    EXPECT_EQ(zjhost::cam::conversion_attributes(op.op), c.reset ? std::vector<int>{130} : std::vector<int>{});
  }
}

TEST(K130Opers, ToolValueComesFromTheToolUnlessTheSetKeepsIt) {
  PartBuilder b;
  b.workPart();
  b.entity(109, 1).as("tool");
  ContourOp fixed = contour_op(b, "a", 0, 100);
  ContourOp kept = contour_op(b, "b", 0, 100);
  zjhost::cam::set_tool_data(b.tag("tool"), {}, {4.0}, {});
  for (const ContourOp* c : {&fixed, &kept}) {
    zjhost::cam::set_operation_link(c->op, 1, b.tag("tool"));
    // The two values land in items 81 and 82, so the operations differ only in item 82: 10 keeps
    // the set's value, 0 lets it be replaced.
    put_ints(c->pset, 1686, 81, {0, c == &kept ? 10 : 0});
    put_reals(c->pset, 266, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  }
  K130_cam_convert_opers();
  // Item 5 held 5.0 before, so 6.0 shows a rewrite and 5.0 an untouched value.
  EXPECT_EQ(real_at(fixed.pset, 266, 5), 6.0);
  EXPECT_EQ(real_at(kept.pset, 266, 5), 5.0);
}

// Two like chains run from operation to geometry, list and item; only the geometry subtype
// differs, 5 against 6. The item at the end carries the event record.
TEST(K130Opers, WireEdmEventsBecomeLinksOnlyOnGeometryOfSubtype5Or7) {
  PartBuilder b;
  b.workPart();
  b.entity(116, 1).as("event");
  b.entity(111, 0).as("item").record(rtc(1508), {zjhost::rm::Element::Tag(NULL_TAG), zjhost::rm::Element::Int(1)});
  b.entity(111, 0).as("list").link(rtc(1512), 0, "item");
  b.entity(111, 5).as("geom").link(rtc(1512), 0, "list");
  b.entity(111, 0).as("item6").record(rtc(1508), {zjhost::rm::Element::Tag(NULL_TAG), zjhost::rm::Element::Int(1)});
  b.entity(111, 0).as("list6").link(rtc(1512), 0, "item6");
  b.entity(111, 6).as("geom6").link(rtc(1512), 0, "list6");
  b.entity(107, 700).as("ps");
  b.entity(100, 700).as("op").link(rtc(592), 0, "geom");
  b.entity(100, 700).as("op6").link(rtc(592), 0, "geom6");
  b.build();
  tag_t item = b.tag("item"), item6 = b.tag("item6"), event = b.tag("event");
  // The event's tag is known only after the build, so the records start with a null tag and get
  // the real one here.
  for (tag_t i : {item, item6}) {
    int code = rtc(1508), one = 1;
    rm414(&i, &code, &one, &one, &event);
  }
  for (const char* op : {"op", "op6"}) zjhost::cam::add_operation_header(b.tag(op), 700);
  K130_cam_convert_opers();
  EXPECT_EQ(zjhost::cam::app_data_text(item), "mce_links(" + std::to_string(event) + ",1,0,-1,0)");
  int code = rtc(1508);
  // The record is removed once its link text is written; under subtype 6 it stays and no text
  // appears.
  EXPECT_EQ(rm503(&item, &code, nullptr), 0);
  EXPECT_EQ(rm503(&item6, &code, nullptr), 1);
  EXPECT_EQ(zjhost::cam::app_data_text(item6), "");
}

}  // namespace
