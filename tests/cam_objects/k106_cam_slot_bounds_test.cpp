// V10.6 operation members: the first engage/retract slot a member names (its real 11)
// is held to the link list, whatever real the old part stored there.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// A link of the old geometry entity's list (code index 592) to `target` of `type`.
void add_slot(tag_t old, tag_t target, int type) {
  int code = rtc(592), partner = 0, one = 1, record = 0, item = 2;
  rm241(&old, &code, &partner, &one, &target, &record);
  rm432(&old, &code, &record, &item, &one, &type);
}

// A member record of kind `kind` with avoidance 5 and `first_slot` as its real 11.
void add_member(tag_t old, tag_t member, int kind, double first_slot) {
  int code = rtc(1278), partner = 0, one = 1, record = 0;
  rm241(&old, &code, &partner, &one, &member, &record);
  double reals[12] = {};
  int ints[12] = {};
  ints[0] = kind;
  ints[2] = 5;  // item 52
  reals[11 - 2] = first_slot;
  int twelve = 12, ritem = 2, iitem = 50;
  rm433(&old, &code, &record, &ritem, &twelve, reals);
  rm432(&old, &code, &record, &iitem, &twelve, ints);
}

TEST(K106SlotBounds, ARealOutsideTheSlotsOrTheIntRangeFallsBackToTheMembersOwnSlots) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double first_slot;
    bool own_slots;  // the member's own slots 7..12, else slots 1..6
  } cases[] = {
      {1.0, false},
      {7.0, true},
      // Slot 0, or a slot whose six run past the 12: the member's own, by its number.
      {0.0, true},
      {8.0, true},
      // Reals no int holds, or whose int overflows when the six slots are added to it.
      {1e12, true},
      {2147483647.0, true},
      {2147483643.0, true},
      {-1e12, true},
      {nan, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_slot);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(100, 210).as("op");
    b.entity(107, 210).as("pset");
    b.entity(RM_TYPE_CAM_GEOMETRY, 2).as("old");
    b.entity(RM_TYPE_SOLID, 2).as("f1");
    b.entity(RM_TYPE_SOLID, 2).as("f2");
    b.build();
    zjhost::cam::link_parameter_set(b.tag("op"), b.tag("pset"));
    add_slot(b.tag("pset"), b.tag("old"), 2);
    zjhost::block("contup")->set_int(260, 4);
    add_member(b.tag("old"), b.tag("f1"), 1, 0.0);
    add_member(b.tag("old"), b.tag("f2"), 2, c.first_slot);
    // Slots 1..6 hold defaults, so nothing is written from them; the second member's
    // kind-2 pair (slots 11 and 12) holds types of its own.
    for (int type : {240, 240, 250, 250, 230, 230, 240, 240, 250, 250, 231, 232})
      add_slot(b.tag("old"), b.tag("f1"), type);

    K106_cam_convert_members(b.tag("op"), 210);

    // The second member's item: the only one of the second group of the matrix the
    // parameter set links with kind 9.
    tag_t pset = b.tag("pset"), matrix = NULL_TAG;
    for (int i = 1, n = gmi138(&pset); i <= n; ++i) {
      int kind = 0, error = 0;
      tag_t tag = NULL_TAG;
      et0133(&pset, &i, &kind, &tag, &error);
      if (kind == 9) matrix = tag;
    }
    const std::vector<tag_t> groups = zjhost::testing::simple_tags(matrix, rtc(1676));
    ASSERT_EQ(groups.size(), 2u);
    const std::vector<tag_t> items = zjhost::testing::simple_tags(groups[1], rtc(1512));
    ASSERT_EQ(items.size(), 1u);
    const std::string f1 = std::to_string(b.tag("f1"));
    EXPECT_EQ(zjhost::cam::app_data_text(items[0]),
              c.own_slots ? "avoidance(5) engret30_231(" + f1 + ") engret30_232(" + f1 + ")" : "avoidance(5)");
  }
}

}  // namespace
