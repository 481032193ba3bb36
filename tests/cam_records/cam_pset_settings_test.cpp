// Parameter-set settings of V10-era operations and the groove settings of version 23.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/k130.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Runs three conversions of parameter sets and operations over small parts built in memory and
// reads the results back. Each test declares its entities, calls build(), and then seeds values
// through image(), which hands out a named block of an entity by reference, and through add_id().
// The conversions take no argument and find their entities themselves, so the setup must be
// complete before the call. Afterwards the blocks are read at fixed offsets, which are not always
// the offsets where a value was put.
zjhost::GlobalBlock& image(tag_t e, const char* block) { return *zjhost::cam::entity_block(e, block); }
// The type code goes at index 2 of the four ints. The tests pass the entity's own subtype, for
// example 210 for a 107/210 entity.
void add_id(tag_t pset, int type_code) {
  const int ints[4] = {2, 0, type_code, 0};
  et0701(&pset, ints);
}

TEST(GssmOpers, SubtypesBecome220OfTheGougeCheckClass) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 460).as("ps460");
  b.entity(100, 460).as("op460");
  b.entity(100, 460).as("bare460");
  b.entity(100, 222).as("op222");
  b.entity(100, 220).as("op220");
  b.entity(100, 110).as("op110");
  b.build();
  // Only op460 has a parameter set; bare460 has the same subtype without one and must be converted
  // as well.
  zjhost::cam::link_parameter_set(b.tag("op460"), b.tag("ps460"));
  for (const char* op : {"op460", "bare460", "op222", "op220", "op110"})
    zjhost::cam::add_operation_header(b.tag(op), RM_ask_entity_subtype(b.tag(op)));
  image(b.tag("ps460"), "globap").set_real(200, 3.5);
  image(b.tag("ps460"), "globap").set_real(208, 4.5);

  cam_convert_gssm_opers();

  for (const char* op : {"op460", "bare460", "op222"}) {
    int one = 1, header[kOperationHeaderInts], error = 0;
    tag_t t = b.tag(op);
    et0132(&t, &one, header, &error);
    EXPECT_EQ(header[2], 220) << op;
    EXPECT_EQ(TAG_ask_pointer_of_tag(t)->GetClassId(), Orv::MACHINING_krnx_gssm_mainClassId) << op;
  }
  // op220 already has the target subtype, yet it must not receive the class: the old subtypes 460
  // and 222 select an operation, not the 220 it ends with.
  EXPECT_NE(TAG_ask_pointer_of_tag(b.tag("op220"))->GetClassId(), Orv::MACHINING_krnx_gssm_mainClassId);
  EXPECT_NE(TAG_ask_pointer_of_tag(b.tag("op110"))->GetClassId(), Orv::MACHINING_krnx_gssm_mainClassId);
  // The 3.5 keeps its offset 200 and changes only the block, while the 4.5 also moves from 208 to
  // 264.
  zjhost::GlobalBlock& m = image(b.tag("ps460"), "millgp");
  EXPECT_EQ(m.get_real(200), 3.5);
  EXPECT_EQ(m.get_real(264), 4.5);
  // Offsets 584 and 1108 are not seeded by the test, so the conversion supplies both values.
  // EXPECT_EQ wants the double exactly, not just a near one.
  EXPECT_EQ(m.get_real(584), 0.0017453292519943283);
  EXPECT_EQ(m.get_int(1108), 1);
}

TEST(PsetSettingsV20, CavityPocketAndContourSettings) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 260).as("cav0");
  b.entity(107, 260).as("cav8");
  b.entity(107, 260).as("cav3");
  b.entity(107, 110).as("pocket");
  b.entity(107, 210).as("small");
  b.entity(107, 210).as("neg");
  b.entity(100, 210).as("op");
  b.build();
  // The old value at 1012 decides the new one at 1184: 0 gives 2, 8 gives 0 and 3 gives 1, matched
  // by index with the want array.
  const int olds[] = {0, 8, 3};
  const char* cavs[] = {"cav0", "cav8", "cav3"};
  for (int i = 0; i < 3; ++i) {
    add_id(b.tag(cavs[i]), 260);
    image(b.tag(cavs[i]), "millgp").set_int(1012, olds[i]);
  }
  add_id(b.tag("pocket"), 110);
  image(b.tag("pocket"), "pockep").set_int(296, 3);
  add_id(b.tag("small"), 210);
  add_id(b.tag("neg"), 210);
  // A value this close to zero must come back unchanged, while the -0.5 of the other set is reset
  // to 0.0 together with the 2.0 stored at 168.
  image(b.tag("small"), "contup").set_real(160, -1e-12);
  image(b.tag("neg"), "contup").set_real(160, -0.5);
  image(b.tag("neg"), "contup").set_real(168, 2.0);
  image(b.tag("neg"), "globap").set_int(504, 1);
  image(b.tag("neg"), "globap").set_int(532, 1);
  image(b.tag("neg"), "millgp").set_int(1004, 5);
  image(b.tag("neg"), "millgp").set_real(192, 9.0);
  // Attribute 120 is expected on the operation and not on the set, so neg needs an operation
  // linked to it.
  zjhost::cam::link_parameter_set(b.tag("op"), b.tag("neg"));

  cam_convert_pset_settings_v20();

  const int want[] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image(b.tag(cavs[i]), "millgp").get_int(1184), want[i]) << olds[i];
  EXPECT_EQ(image(b.tag("cav0"), "cavitp").get_int(396), 1);
  EXPECT_EQ(image(b.tag("pocket"), "pockep").get_int(328), 1);
  EXPECT_EQ(image(b.tag("small"), "contup").get_real(160), -1e-12);
  EXPECT_EQ(image(b.tag("neg"), "contup").get_real(160), 0.0);
  EXPECT_EQ(image(b.tag("neg"), "contup").get_real(168), 0.0);
  EXPECT_EQ(image(b.tag("neg"), "contup").get_int(348), 1);
  EXPECT_EQ(image(b.tag("neg"), "millgp").get_real(88), 9.0);
  EXPECT_EQ(zjhost::cam::conversion_attributes(b.tag("op")), (std::vector<int>{120}));
  // Surface-contour sets link a new NCM entity.
  for (const char* s : {"small", "neg"}) {
    // Both sets get the entity, even small, whose contour value is left alone.
    tag_t ncm = varnel::cam::first_link_at(b.tag(s), 592);
    ASSERT_NE(ncm, NULL_TAG) << s;
    EXPECT_EQ(RM_ask_entity_type(ncm), 120);
  }
  // The new entities stay in the part, but the NCM objects used to write them must all be released
  // by now.
  EXPECT_EQ(zjhost::cam::ncm_live(), 0);
}

TEST(PsetSettingsV20, AFailedNcmWriteReleasesTheNcmAndReachesTheCaller) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 210).as("ps");
  b.build();
  add_id(b.tag("ps"), 210);
  zjhost::faults().raise("NCM_write_ncm", 4711);
  EXPECT_THROW(cam_convert_pset_settings_v20(), Orv::Error::Exception);
  // Two separate checks: an object could be freed while the reference still points at it, or the
  // reference could be cleared while the object leaks.
  EXPECT_EQ(NCM_get_reference(), nullptr);
  EXPECT_EQ(zjhost::cam::ncm_live(), 0);
}

TEST(GroovePsets, LatheSettingsRenumberedWhenTheGrooveSettingIs2) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 330).as("g2");
  b.entity(107, 330).as("g1");
  b.build();
  for (const char* g : {"g2", "g1"}) {
    add_id(b.tag(g), 330);
    // The digit in the name is the setting: '2' - '0' gives 2 for g2, and g1 gets 1.
    image(b.tag(g), "groovp").set_int(372, g[1] - '0');
    image(b.tag(g), "lathep").set_int(632, 0);
    image(b.tag(g), "lathep").set_int(636, 3);
  }
  cam_fix_groove_psets();
  // Both sets start with 0 and 3. Setting 2 turns them into 1 and 2, setting 1 leaves them, so the
  // groove setting alone makes the difference.
  EXPECT_EQ(image(b.tag("g2"), "lathep").get_int(632), 1);
  EXPECT_EQ(image(b.tag("g2"), "lathep").get_int(636), 2);
  EXPECT_EQ(image(b.tag("g1"), "lathep").get_int(632), 0);
  EXPECT_EQ(image(b.tag("g1"), "lathep").get_int(636), 3);
}

}  // namespace
