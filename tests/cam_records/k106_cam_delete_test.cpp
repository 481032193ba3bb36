// Obsolete type-101 entities and orphaned NCM entities of V10.6 parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

void add_link(tag_t holder, int code, tag_t target, int value) {
  int partner = 0, one = 1, record = 0, item = 2;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &item, &one, &value);
}

TEST(ObsoleteEntities, DeletedOnlyWithoutATask) {
  // Two entities are used to show that deletion does not stop at the first; a single type-121
  // entity is enough to keep both.
  for (bool task : {false, true}) {
    PartBuilder b;
    b.workPart();
    b.entity(101).as("a");
    b.entity(101).as("b");
    if (task) b.entity(121);
    b.build();
    K106_cam_delete_obsolete_entities();
    EXPECT_EQ(UPDATE_is_entity_logged_to_delete(b.tag("a")), !task);
    EXPECT_EQ(UPDATE_is_entity_logged_to_delete(b.tag("b")), !task);
  }
}

// "used" is kept by the link from the parameter set, while "other" has no such link and stays
// because of its subtype 20. The level changes the messages and not what is deleted.
TEST(OrphanNcm, UnreferencedOnesGoWithTheFirstMembersOfTheirChains) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    zjhost::clear_system_log();
    PartBuilder b;
    b.workPart();
    b.entity(120, 10).as("used");
    b.entity(120, 10).as("orphan");
    b.entity(120, 20).as("other");
    b.entity(107, 210).as("pset");
    for (const char* e : {"c1", "c2", "m1", "m2", "m3", "x"}) b.entity(111, 0).as(e);
    b.build();
    auto t = [&](const char* l) { return b.tag(l); };
    add_link(t("pset"), rtc(592), t("used"), 0);
    // Slots 1..12 are not walked; slot 13 holds a chain c1 -> c2 -> c1 (a cycle).
    for (int s = 1; s <= 12; ++s) add_link(t("orphan"), rtc(1508), t("x"), 100);
    // The value 100 makes the slot count as a chain. Slot 14 holds 99 and is no start of its own,
    // although c2 is still reached through c1.
    add_link(t("orphan"), rtc(1508), t("c1"), 100);
    add_link(t("orphan"), rtc(1508), t("c2"), 99);  // slot 14: not 100
    add_link(t("c1"), rtc(1278), t("m1"), 0);
    add_link(t("c1"), rtc(1508), t("c2"), 0);
    add_link(t("c2"), rtc(1278), t("m2"), 0);
    // m3 is the second member of c2 and must stay: the walk takes the first member of each link,
    // m1 from c1 and m2 from c2.
    add_link(t("c2"), rtc(1278), t("m3"), 0);
    // This closes the ring back to c1, so the walk has to notice where it has been or it would not
    // end.
    add_link(t("c2"), rtc(1508), t("c1"), 0);
    MACH__checking_level = level;

    K106_cam_delete_orphan_ncm();

    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("orphan")));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("used")));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("other")));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("m1")));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("m2")));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("m3")));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("x")));
    std::vector<std::string> notes;
    for (const auto& n : zjhost::notes()) notes.push_back(n.text);
    const std::string& log = zjhost::system_log();
    // Deletion at level 0 is silent; at level 1 there is one note, a count in the log and a line
    // with the tag of the orphan.
    if (level == 0) {
      EXPECT_TRUE(notes.empty());
      EXPECT_EQ(log.find("orphan"), std::string::npos);
    } else {
      EXPECT_EQ(notes, std::vector<std::string>{"Delete orphan NCM entities"});
      EXPECT_NE(log.find("): 1 of orphan NCM entities will be deleted\n"), std::string::npos);
      EXPECT_NE(log.find("): Orphan NCM entity " + std::to_string(t("orphan")) + " deleted\n"), std::string::npos);
    }
    MACH__checking_level = 0;
    // The notes are compared as a whole, so the next round needs a fresh state; the call at the
    // top clears the log alone.
    zjhost::testing::reset();
  }
}

// A failed append is noted once when the list is built and once by the deletion, yet the orphan
// already listed is still deleted.
TEST(OrphanNcm, AShortArrayIsNotedTwiceAndFreed) {
  PartBuilder b;
  b.workPart();
  b.entity(120, 10).as("first");
  b.entity(120, 10).as("second");
  b.build();
  zjhost::faults().status("CARR_append_to_array", 1, 2);  // the second orphan is not listed

  K106_cam_delete_orphan_ncm();

  zjhost::faults().clear();
  std::vector<std::string> notes;
  for (const auto& n : zjhost::notes()) notes.push_back(n.text);
  EXPECT_EQ(notes, (std::vector<std::string>{"Problem with array of entities", "Problem with deletion of orphan NCM"}));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("first")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("second")));
  // The array must be released on this path too, not just when every append succeeds.
  EXPECT_EQ(zjhost::carr_live_arrays(), 0);
}

}  // namespace
