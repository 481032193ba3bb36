// The V16 in-path converters of old-style operation data: gssm, point-to-point and
// zig-zag surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

// Holds raw pointers into the host's part, not copies. They outlive the builders that make() drops
// on return, but not a zjhost::testing::reset(), so a reset has to come before make().
struct Made {
  tag_t part = NULL_TAG, old = NULL_TAG, pset = NULL_TAG;
  Orv::OLDOPR_data* data = nullptr;
  zjhost::GlobalBlock* mill = nullptr;
};
// The converters get only the data object and the old operation, so the reference from the old
// operation to the parameter set is what leads them to the blocks the tests fill.
Made make(int code) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Made m;
  m.part = b.part();
  m.old = cam.oldOperation(code);
  m.pset = cam.parameterSet();
  cam.refersTo(m.old, m.pset);
  m.data = dynamic_cast<Orv::OLDOPR_data*>(cam.object(Orv::OLDOPR_dataClassId));
  m.mill = zjhost::cam::entity_block(m.pset, "millgp");
  return m;
}
// Integer i of the block lies at byte 1000 + 4 * i and real i at byte 8 * i: integer 26 is at
// 1104, real 29 at 232. Reals from index 125 on would overlap the integers.
void set_int(zjhost::GlobalBlock* b, int i, int v) { b->set_int(1000 + 4 * static_cast<std::size_t>(i), v); }
void set_real(zjhost::GlobalBlock* b, int i, double v) { b->set_real(8 * static_cast<std::size_t>(i), v); }

// Only the lower-limit plane gets a nonzero normal, through real 29, so 1201 is filled while 1200
// stays unset. The flags 1 and 2 still arrive at 220 and 226, and real 25 comes back as the first
// value of pair 109.
TEST(K160CamConvertOldStyle, PlanesWithAZeroNormalKeepTheirFlagAndGetNoTransformation) {
  Made m = make(220);
  MACH__checking_level = 1;
  set_int(m.mill, 0, 1);   // clearance plane on, zero normal
  set_int(m.mill, 26, 2);  // lower-limit plane on
  set_real(m.mill, 29, 1.0);
  set_real(m.mill, 25, 0.5);
  K160_cam_convert_gssm_data(m.data, m.old);
  // The level is a global and the ASSERT below can leave the test early, so it goes back to 0
  // before the expectations.
  MACH__checking_level = 0;
  EXPECT_EQ(m.data->AskInt(220), 1);
  EXPECT_EQ(m.data->AskState(1200), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(m.data->AskInt(226), 2);
  EXPECT_NE(m.data->AskTag(1201), NULL_TAG);
  double pair[2];
  m.data->AskPair2(109, pair);
  EXPECT_EQ(pair[0], 0.5);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "The normal of clearance plane is zero vector");

  // The zig-zag-surface converter writes the four flags only.
  Made z = make(240);
  set_int(z.mill, 0, 1);
  // Real 2 is set here, yet 1200 has to stay unset, and so does 109, which the gssm converter
  // fills.
  set_real(z.mill, 2, 1.0);
  K160_cam_convert_zzs_data(z.data, z.old);
  EXPECT_EQ(z.data->AskInt(220), 1);
  EXPECT_EQ(z.data->AskState(1200), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(z.data->AskState(109), Orv::PARAM_STATE_NONE);
}

// A plane note names the file of the converter that writes the plane.
TEST(K160CamConvertOldStyle, PlaneNotesNameTheirConvertersFile) {
  struct Case {
    int code;
    void (*convert)(Orv::OLDOPR_data*, unsigned);
    const char* file;
  };
  const Case cases[] = {{220, K160_cam_convert_gssm_data, "varnel/no/ind/k160_cam_gssm"},
                        {310, K160_cam_convert_ptpop_data, "varnel/no/ind/k160_cam_ptpop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Notes pile up across conversions: without the reset the second case would also find the
    // first case's two texts.
    zjhost::testing::reset();
    Made m = make(c.code);
    MACH__checking_level = 1;
    set_int(m.mill, 0, 1);   // clearance plane on, zero normal
    set_int(m.mill, 26, 1);  // lower-limit plane on, zero normal
    c.convert(m.data, m.old);
    MACH__checking_level = 0;
    std::vector<std::string> texts;
    for (const zjhost::Report& note : zjhost::notes()) {
      texts.push_back(note.text);
      EXPECT_EQ(note.file, c.file) << note.text;
    }
    // The order counts too: the clearance plane's note comes before the lower-limit plane's.
    EXPECT_EQ(texts, (std::vector<std::string>{"The normal of clearance plane is zero vector",
                                               "The normal of lower limit plane is zero vector"}));
  }
}

// Adds one cycle record to the geometry's list. rm241 hands back the record that the two writes
// need, so it runs first. The integers take items 2 and 3, so the reals start at item 4. Six reals
// are read whatever the vector's size, so it must hold at least six.
void add_cycle(tag_t geometry, tag_t tag, int kind, int value, const std::vector<double>& reals) {
  int code = 339562467, partner = 0, one = 1, two = 2, six = 6, record = 0, item_ints = 2, item_reals = 4;
  const int ints[2] = {kind, value};
  rm241(&geometry, &code, &partner, &one, &tag, &record);
  rm432(&geometry, &code, &record, &item_ints, &two, ints);
  rm433(&geometry, &code, &record, &item_reals, &six, reals.data());
}

TEST(K160CamConvertOldStyle, PointToPointGeometryCycleRecordsAndDrillingBlock) {
  Made m = make(310);
  CamPartBuilder cam(m.part);
  tag_t self = m.data->ask_tag();
  tag_t first = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 2), second = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 2);
  tag_t none = NULL_TAG;
  int two = 2;
  // The geometries hang on the data object itself, not on the old operation. The null entry
  // between them shows that the walk goes on to the second one.
  et0103(&self, &first, &two);
  et0103(&self, &none, &two);  // no geometry: skipped
  et0103(&self, &second, &two);
  add_cycle(first, NULL_TAG, 1, 2, {1, 2, 3, 0, 0, 1});  // tag 0: a transformation from point and normal
  add_cycle(second, NULL_TAG, 2, 4, {0, 0, 0, 0, 0, 1}); // value 4: 3012 only
  std::vector<int> drill(40, 0);
  drill[13] = 2;
  drill[0] = 1;
  zjhost::cam::set_old_block(m.pset, 746, drill, {});
  zjhost::cam::entity_block(m.pset, "globap")->set_int(448 + 4 * 36, 9);
  set_int(m.mill, 25, 1);
  set_real(m.mill, 76, 1.0);
  K160_cam_convert_ptpop_data(m.data, m.old);

  // The first cycle's value 2 arrives at 3011 with a transformation at 856; the second's value 4
  // arrives at 3012 and leaves 857 unset.
  EXPECT_NE(m.data->AskTag(856), NULL_TAG);
  EXPECT_EQ(m.data->AskInt(3011), 2);
  EXPECT_EQ(m.data->AskInt(3012), 4);
  EXPECT_EQ(m.data->AskState(857), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(m.data->AskInt(280), 1);
  EXPECT_NE(m.data->AskTag(1202), NULL_TAG);
  EXPECT_EQ(m.data->AskInt(3013), 1);
  int ints[kOldBlockInts], error = 0;
  double reals[kOldBlockReals];
  et0746(&m.pset, ints, reals, &error);
  // Integers 2 to 6 of the drilling block were stored as 0, so the nines come from the converter:
  // it copies the global block's integer 36 (byte 448 + 4 * 36 = 592) into the parameter set's
  // block.
  EXPECT_EQ(std::vector<int>(ints + 2, ints + 7), std::vector<int>(5, 9));
}

TEST(K160CamConvertOldStyle, PointToPointItemsGroupTheirCycleItems) {
  struct Case {
    std::vector<int> old, want;
  };
  // Each 2 in these lists comes out as a group of four: 4088, 4101, a third code and 4089. The 4
  // or 5 leaves no item in its own place but shows in the third code, 4102 for 4 and 4103 for 5;
  // in the second row the single 5 serves both groups. Codes 1001 and 7 pass through.
  for (const Case& c : std::vector<Case>{{{1001, 4, 2, 7}, {1001, 4088, 4101, 4102, 4089, 7}},
                                         {{2, 5, 2}, {4088, 4101, 4103, 4089, 4088, 4101, 4103, 4089}}}) {
    Made m = make(310);
    std::vector<CAM_item_id_s> items;
    for (int code : c.old) {
      CAM_item_id_s item{};
      item.code = code;
      std::snprintf(item.text, sizeof item.text, "t%d", code);
      items.push_back(item);
    }
    OPER_write_dialog_custom_data(m.data->ask_tag(), static_cast<int>(items.size()), items.data());
    varnel::cam::K160_cam_convert_ptpop_items(m.data);
    int n = 0;
    CAM_item_id_s* got = nullptr;
    OPER_read_dialog_custom_data(m.data->ask_tag(), &n, &got);
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) {
      codes.push_back(got[i].code);
      // The old items carry texts such as "t1001"; none survives, not even for a code that passes
      // through.
      EXPECT_STREQ(got[i].text, "");
    }
    SM_free(got);
    EXPECT_EQ(codes, c.want);
  }
}

}  // namespace
