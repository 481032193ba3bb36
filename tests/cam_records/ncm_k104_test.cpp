// Non-cutting moves built from the old block settings of parts before V10.4.
#include <gtest/gtest.h>

#include <string>

#include "cam_records/ncm_k104.h"
#include "zjhost/cam_objects.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Writes old settings at byte offsets straight into the shared global blocks, has
// NCM_K104_read_old_parms build the non-cutting moves from them, and compares parts of the
// resulting text, log or entity links. The blocks keep their values between calls, so within a
// test each step builds on the settings made before it. The calls follow a fixed order: read, then
// take the text or write the entity, then release.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// Matches a part of the text only, so an expectation says nothing about what stands around its
// part; those that must end a line carry the "\n" themselves.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class NcmK104 : public ::testing::Test {
 protected:
  // The tag is fetched after build() because the name "pset" is only a label in the builder until
  // the part is built.
  void SetUp() override {
    b.workPart();
    b.entity(107, 210).as("pset");
    b.build();
    pset = b.tag("pset");
  }
  // Builds the NCM of the set from the blocks as they stand and gives it as text.
  std::string built() {
    // The text has to be taken between the two calls: the reference belongs to the NCM that the
    // release gives up, while the returned string is a copy.
    NCM_K104_read_old_parms(pset);
    std::string text = zjhost::cam::ncm_text(NCM_get_reference());
    NCM_K104_release();
    return text;
  }
  PartBuilder b;
  tag_t pset = NULL_TAG;
};

TEST_F(NcmK104, GougeFlagsGiveTheirCheckAndABadOneIsNoted) {
  struct Case {
    int flag;
    const char* check;
    bool noted;
  };
  // Flag 1 with the distance 0.25 must read "g(10,0.25,0)". Flag 3 is out of range: it falls back
  // to the 0 of flag 0, keeps the distance and is logged.
  const Case cases[] = {{0, "g(0,", false}, {1, "g(10,", false}, {2, "g(20,", false}, {3, "g(0,", true}};
  for (const Case& c : cases) {
    // Cleared on each pass, so that the check for the note sees only what this flag caused.
    zjhost::clear_system_log();
    blk("millgp").set_int(1160, c.flag);
    blk("millgp").set_real(784, 0.25);
    std::string text = built();
    EXPECT_TRUE(has(text, std::string(c.check) + "0.25,0)")) << c.flag << "\n" << text;
    EXPECT_EQ(has(zjhost::system_log(), "Invalid pre-V10.4 Gouge Flag"), c.noted) << c.flag;
  }
}

TEST_F(NcmK104, FromAndGohomeStatuses) {
  blk("globap").set_real(128, 1.0);  // FROM point x
  blk("globap").set_real(176, 7.0);  // GOHOME point x
  blk("globap").set_int(504, 1);
  blk("globap").set_int(556, 1);
  // The vector starts at byte 248 and its doubles are 8 bytes wide, so + 16 is z; it comes back as
  // (0,0,-1) in the FROM status only.
  blk("globap").set_real(248 + 16, -1.0);
  // GOHOME status 3 reuses the FROM point, hence point(1,0,0) although x = 7 is set at 176; status
  // 4 below takes its own point.
  blk("globap").set_int(516, 3);
  std::string text = built();
  EXPECT_TRUE(has(text, "FROM status(20,1,20,(0,0,-1))point(1,0,0)")) << text;
  EXPECT_TRUE(has(text, "GOHOME status(20,1,0,(0,0,1))point(1,0,0)")) << text;

  blk("globap").set_int(516, 4);
  EXPECT_TRUE(has(built(), "GOHOME status(10,1,0,(0,0,1))point(7,0,0)"));
  zjhost::clear_system_log();
  blk("globap").set_int(504, 7);
  blk("globap").set_int(516, 9);
  text = built();
  // The bad status zeroes the first two numbers, while the third stays 20 as in the first build,
  // with 556 still 1.
  EXPECT_TRUE(has(text, "FROM status(0,0,20,"));
  EXPECT_TRUE(has(zjhost::system_log(), "Invalid pre-V10.4 FROM Status"));
  EXPECT_TRUE(has(zjhost::system_log(), "Invalid pre-V10.4 GOHOME Status"));
}

TEST_F(NcmK104, LocalEngageFlagChoosesTheInheritance) {
  struct Case {
    int loceng;
    const char* engage;
    const char* retract;
  };
  // The flag acts like two bits: 1 turns the retract parent from 2230 to 2220, 2 turns the engage
  // parent from 2130 to 2120, and 3 does both.
  const Case cases[] = {{0, "2130", "2230"}, {1, "2130", "2220"}, {2, "2120", "2230"}, {3, "2120", "2220"}};
  for (const Case& c : cases) {
    blk("contup").set_int(332, c.loceng);
    std::string text = built();
    EXPECT_TRUE(has(text, std::string("slot 2140 inherit(") + c.engage + ")")) << c.loceng;
    EXPECT_TRUE(has(text, std::string("slot 2240 inherit(") + c.retract + ")")) << c.loceng;
    EXPECT_TRUE(has(text, "slot 2150 inherit(2140)\n") && has(text, "slot 2250 inherit(2240)\n"));
  }
  zjhost::clear_system_log();
  blk("contup").set_int(332, 5);
  std::string text = built();
  EXPECT_TRUE(has(zjhost::system_log(), "Invalid pre-V10.4 LOCENG flag"));
  // A bad flag leaves slot 2140 out, yet 2150 still names it as parent. The "slot " prefix keeps
  // "inherit(2140)" from matching here.
  EXPECT_FALSE(has(text, "slot 2140"));
  EXPECT_TRUE(has(text, "slot 2150 inherit(2140)\n") && has(text, "slot 2250 inherit(2240)\n"));
}

TEST_F(NcmK104, EngageTypesTable) {
  blk("millgp").set_real(72, 90.0);
  blk("millgp").set_real(80, 180.0);
  blk("millgp").set_real(88, 2.5);
  blk("millgp").set_real(160, 3.0);
  blk("millgp").set_real(168, 4.0);
  struct Case {
    int type;
    const char* setting;
  };
  // Type 1 gets its distance from the vector, d5 being the length of (3,4,0); types 4, 6 and 8
  // take the 2.5 of byte 88. The angles are 90 and 180 degrees in radians with a slightly short
  // factor (pi/2 would end in 8966), so a more exact factor in the conversion would break these
  // strings.
  const Case cases[] = {
      {1, "slot 2120 manual(10,0,0,0,d5,kind30,anglesnone,dir(3,4,0),"},
      {2, "slot 2120 clgeom(item1,10,0,0,0,kind30,anglesnone,dir(3,4,0),"},
      {3, "slot 2120 clgeom(item1,10,0,0,0,kind40,angles(1.5707963267948954,3.1415926535897909),dirnone,"},
      {4, "slot 2120 manual(10,0,0,0,d2.5,kind40,angles(1.5707963267948954,3.1415926535897909),dirnone,"},
      {5, "slot 2120 none\n"},
      {6, "slot 2120 manual(10,0,0,0,d2.5,kind20,anglesnone,dirnone,"},
      {7, "slot 2120 clgeom(item1,10,0,0,0,kind0,"},
      {8, "slot 2120 manual(10,0,0,0,d2.5,kind10,"},
  };
  for (const Case& c : cases) {
    blk("millgp").set_int(1012, c.type);
    std::string text = built();
    EXPECT_TRUE(has(text, c.setting)) << c.type << "\n" << text;
  }
}

TEST_F(NcmK104, ClearancePlaneAndTransfers) {
  // Clearance plane active with no clearance distance: case 40 moves on the plane.
  blk("millgp").set_int(1000, 1);
  blk("millgp").set_real(24 + 16, 50.0);
  blk("millgp").set_real(16, 1.0);
  // The 100 here and the 2 at byte 588 show up together as feed(20,100,2).
  blk("globap").set_real(16, 100.0);
  blk("globap").set_int(588, 2);
  std::string text = built();
  EXPECT_TRUE(has(text, "item1 2 plane(0,0,50)(0,0,1)")) << text;
  EXPECT_TRUE(has(text, "case 40 master\n  approach end traverse(0,0,none,10,0,0,")) << text;
  EXPECT_TRUE(has(text, "  approach clgeom(item1,0,15,none,0,feed(20,100,2),10,0,0,")) << text;
  EXPECT_TRUE(has(text, "case 60 inherit 50")) << text;

  // A clearance distance and a minimum clearance: manual moves on both slots and case 40.
  blk("millgp").set_real(672, 5.0);
  // The 1.5 becomes d1.5 in slot 2130, and the 5.0 of millgp 672 becomes d5 in the departure move.
  blk("globap").set_real(216, 1.5);
  text = built();
  EXPECT_TRUE(has(text, "slot 2130 manual(10,0,0,0,d1.5,kind10,")) << text;
  EXPECT_TRUE(has(text, "  departure manual(0,10,none,d5,0,feed(20,0,0),")) << text;
}

TEST_F(NcmK104, StartPointIsTheFirstApproachMove) {
  blk("globap").set_int(532, 1);
  blk("globap").set_real(224, 9.0);
  blk("millgp").set_int(1004, 5);
  blk("globap").set_real(216, 2.0);
  std::string text = built();
  EXPECT_TRUE(has(text, "item1 1 point(9,0,0)")) << text;
  // The start point, then a traverse whose move is the manual one of transfer method 5.
  EXPECT_TRUE(has(text, "case 20 master\n  approach end traverse(0,0,none,10,0,0,g(0,0,0))\n"
                        "  approach clgeom(item1,0,0,none,0,feednone,10,0,0,g(0,0,0))\n"
                        "  approach manual(0,15,none,d2,0,feednone,10,0,0,g(0,0,0))\n"))
      << text;
}

TEST_F(NcmK104, WrittenAsAnEntityReplacingTheOldLinks) {
  PartBuilder p;
  p.workPart();
  p.entity(120, 10).as("old");
  p.entity(107, 210).as("set").link(rtc(592), 0, "old");
  p.build();
  tag_t set = p.tag("set");
  tag_t old = p.tag("old");
  blk("millgp").set_int(1160, 1);

  NCM_K104_read_old_parms(set);  // the old entity is no NCM the host can read
  NCM_K104_write_entity(set);
  NCM_K104_release();
  EXPECT_TRUE(has(zjhost::system_log(), "Fail to read from NCM entity"));
  tag_t linked = NULL_TAG;
  int one = 1, code = rtc(592);
  rm407(&set, &code, &one, &one, &linked);
  // The failed read must not cost the set its old link, so the write leaves both link and entity
  // alone.
  EXPECT_EQ(linked, old) << "an unreadable NCM entity stays linked";
  EXPECT_TRUE(RM_is_rm_entity(old));

  // A set without NCM entity: a new one is written and linked.
  rm221(&set, &code);
  // With the link removed by rm221, the read finds no entity and builds from the blocks, where the
  // gouge flag is still 1.
  NCM_K104_read_old_parms(set);
  NCM_K104_write_entity(set);
  NCM_K104_release();
  rm407(&set, &code, &one, &one, &linked);
  ASSERT_NE(linked, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_type(linked), 120);
  // Kept as a string because the entity itself is gone by the time of the last comparison.
  const std::string first = zjhost::cam::ncm_entity_text(linked);
  EXPECT_TRUE(has(first, "g(10,")) << first;

  // A set that links an NCM entity gets it re-read, re-written and re-linked.
  blk("millgp").set_int(1160, 2);
  // The flag is now 2, but the text must still equal the first one: a readable linked entity wins
  // over the blocks.
  NCM_K104_read_old_parms(set);
  NCM_K104_write_entity(set);
  NCM_K104_release();
  tag_t again = NULL_TAG;
  rm407(&set, &code, &one, &one, &again);
  EXPECT_NE(again, linked);
  EXPECT_FALSE(RM_is_rm_entity(linked));
  EXPECT_EQ(zjhost::cam::ncm_entity_text(again), first);
  int count = 0;
  rm503(&set, &code, &count);
  // One link, so the new entity took the place of the old one instead of being added beside it.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(zjhost::cam::ncm_live(), 0);
}

TEST_F(NcmK104, WriteFailuresLeaveTheLinks) {
  // Nothing has been read yet, so there is no NCM to write and the call only logs.
  NCM_K104_write_entity(pset);
  EXPECT_TRUE(has(zjhost::system_log(), "Invalid NCM pointer"));
  NCM_K104_read_old_parms(pset);
  zjhost::faults().status("NCM_write_ncm", 0);
  NCM_K104_write_entity(pset);
  // Needed after the failed write too, since the NCM that was read is still held.
  NCM_K104_release();
  EXPECT_TRUE(has(zjhost::system_log(), "Can not create NCM entity"));
  int count = 0, code = rtc(592);
  rm503(&pset, &code, &count);
  EXPECT_EQ(count, 0);
}

}  // namespace
