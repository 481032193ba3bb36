// The V16 in-path converters of planar-milling and contour operation data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/smart_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

// Keeps just the codes, in the order the host returns the items. They are copied out before
// SM_free releases the item array, so the result does not depend on host memory.
std::vector<int> codes_of(tag_t entity) {
  int n = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &n, &items);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(items[i].code);
  SM_free(items);
  return out;
}

// pset stays NULL_TAG when make gets a negative subtype. The item and face-point tests use that to
// convert without a parameter set.
struct Made {
  Orv::PARAM* data = nullptr;
  tag_t old = NULL_TAG, pset = NULL_TAG;
};
// A data object of the class, its old operation and (with a subtype) a parameter set of
// that subtype whose common milling block holds the ints given.
Made make(Orv::OM::ClassId cls, int pset_subtype, const std::vector<std::pair<int, int>>& ints) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Made m;
  // Subtype 260 gives a contour operation; any other value, -1 included, gives an operation of
  // type 110.
  m.old = cam.oldOperation(pset_subtype == 260 ? 260 : 110);
  m.data = cam.object(cls);
  // With a negative subtype the ints are ignored as well, since there is no block to put them in.
  if (pset_subtype >= 0) {
    m.pset = cam.oldEntity(107, pset_subtype);
    cam.refersTo(m.old, m.pset);
    zjhost::GlobalBlock* g = zjhost::cam::entity_block(m.pset, "millgp");
    // Ints start at offset 1000 and take 4 bytes each, so element 3 goes to 1012.
    for (auto [i, v] : ints) g->set_int(1000 + 4 * static_cast<std::size_t>(i), v);
  }
  return m;
}

TEST(K160CamConvertPmop, CommonBlockIntegersTakeTheirRangesAndDefaults) {
  // element and value go into the common block; index is where the data object must then hold
  // want.
  struct Case {
    int element, value, index, want;
  };
  // Values that pass are mixed with values that are replaced. For element 3, 7 is kept, while 5,
  // -1 and 9 all become 8; for element 10, 4 is kept and 3 becomes 1.
  for (const Case& c : std::vector<Case>{{3, 5, 240, 8},   {3, -1, 240, 8},  {3, 7, 240, 7},  {3, 9, 240, 8},
                                         {10, 3, 247, 1},  {10, 4, 247, 4},  {20, -3, 210, 1}, {22, 0, 270, 4},
                                         {1, 6, 221, 1},   {49, 5, 236, 0},  {4, 2, 262, 2}}) {
    SCOPED_TRACE(std::to_string(c.element) + "=" + std::to_string(c.value));
    // Each case gets a new data object and parameter set, so a value stored by an earlier case
    // cannot satisfy a later one.
    Made m = make(Orv::PMOP_pm_dataClassId, 110, {{c.element, c.value}});
    K160_cam_convert_pmop_pm_data(dynamic_cast<Orv::PMOP_pm_data*>(m.data), m.old);
    EXPECT_EQ(m.data->AskInt(c.index), c.want);
    // 302 is 1 whatever the element holds. The regrouping test below, which has no parameter set,
    // expects no value there.
    EXPECT_EQ(m.data->AskInt(302), 1);
  }
}

TEST(K160CamConvertPmop, ContourBlockAndSubtypeValues) {
  Made m = make(Orv::PMOP_cv_dataClassId, 260, {});
  std::vector<int> ints(40, 0);
  ints[18] = 0;
  ints[1] = 9;  // outside 0..4: 1
  // Each element holds its own position, so a shifted or reordered copy would show in the list
  // read from 275.
  for (int i = 11; i <= 16; ++i) ints[static_cast<std::size_t>(i)] = i;
  // The three reals differ, so 1.5 at 317 can come from the first one alone.
  zjhost::cam::set_old_block(m.pset, 743, ints, {1.5, 2.0, 3.0});
  K160_cam_convert_pmop_cv_data(dynamic_cast<Orv::PMOP_cv_data*>(m.data), m.old);
  EXPECT_EQ(m.data->AskInt(303), 2);
  EXPECT_EQ(m.data->AskInt(305), 1);
  EXPECT_EQ(m.data->AskReal(317), 1.5);
  int n = 0;
  int* list = nullptr;
  m.data->AskIntList(275, &n, &list);
  EXPECT_EQ(std::vector<int>(list, list + n), (std::vector<int>{11, 12, 13, 14, 15, 16}));
  SM_free(list);
  EXPECT_EQ(m.data->AskInt(346), 1);  // R24 and R70 both 0
}

TEST(K160CamConvertPmop, PlanarMillItemsAreRegrouped) {
  Made m = make(Orv::PMOP_pm_dataClassId, -1, {});
  std::vector<CAM_item_id_s> items;
  // The two adjacent 1000s come out as one, and 33, 3, 4 and 2 do not appear in the result: six
  // items go in and thirteen come out.
  for (int code : {33, 3, 4, 1000, 1000, 2}) {
    // Value-initialisation leaves the text and other fields empty, so just the code is set.
    CAM_item_id_s item{};
    item.code = code;
    items.push_back(item);
  }
  OPER_write_dialog_custom_data(m.data->ask_tag(), static_cast<int>(items.size()), items.data());
  // No parameter set: the items and geometry tags only.
  CamPartBuilder cam(PART_ask_part_of_object(m.old));
  tag_t geometry = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 5);
  zjhost::cam::add_geom_list_record(geometry, NULL_TAG, 1, 1);
  zjhost::cam::add_geom_list_record(geometry, NULL_TAG, 2, 0);
  tag_t self = m.data->ask_tag();
  int kind = 5;
  // The call takes addresses, hence the local variables. The list must be attached before the
  // conversion, which finds it through the data object.
  et0103(&self, &geometry, &kind);
  K160_cam_convert_pmop_pm_data(dynamic_cast<Orv::PMOP_pm_data*>(m.data), m.old);
  EXPECT_EQ(codes_of(self), (std::vector<int>{4094, 4096, 4097, 4098, 4099, 4100, 4095, 4088, 4090, 4091, 4089, 1000, 44}));
  EXPECT_EQ(m.data->AskTag(3003), geometry);
  // The state is checked along with the tag, because a null tag alone would not show that the
  // object owns the value.
  EXPECT_EQ(m.data->AskState(3005), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(m.data->AskTag(3005), NULL_TAG);
  EXPECT_EQ(m.data->AskState(302), Orv::PARAM_STATE_NONE);
}

// A face-point item (code index 1278) of a CAM geometry entity: the item's entity, a
// point and a vector.
void add_face_point(tag_t geometry, tag_t entity, const std::vector<double>& point_and_vector) {
  int code = zjhost::rm::rtc(1278), partner = 0, one = 1, two = 2, six = 6, record = 0;
  // The entity goes into element 1, and the call returns the record number that the next call
  // needs, so the order of the two is fixed.
  rm241(&geometry, &code, &partner, &one, &entity, &record);
  // Writes six reals from element 2: the point in elements 2 to 4, the vector in 5 to 7. The
  // vector passed in must therefore hold at least six values.
  rm433(&geometry, &code, &record, &two, &six, point_and_vector.data());
}

TEST(K160CamConvertPmop, FacePointsGiveTheToolAxisTransformationAndTheirListsGo) {
  Made m = make(Orv::PMOP_pm_dataClassId, -1, {});
  const tag_t part = PART_ask_part_of_object(m.old);
  CamPartBuilder cam(part);
  tag_t self = m.data->ask_tag();
  int two = 2, five = 5;
  // A sleeping face: CAM attribute 8, the stored point and vector.
  tag_t asleep = cam.oldEntity(70, 2);
  RM_set_sleep_state(asleep, true);
  // Two lists of different kinds are attached, so the test can tell removal of the face-point list
  // from removal of all geometry.
  tag_t first = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 2), other = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 5);
  // The point (1, 2, 3) must come back as the origin of the transformation at 3007.
  add_face_point(first, asleep, {1, 2, 3, 0, 0, 1});
  et0103(&self, &first, &two);
  et0103(&self, &other, &five);
  K160_cam_convert_pmop_pm_data(dynamic_cast<Orv::PMOP_pm_data*>(m.data), m.old);
  EXPECT_EQ(zjhost::cam::conversion_attributes(self), std::vector<int>{8});
  const zjhost::so::Xform* f = zjhost::so::find_xform(m.data->AskTag(3007));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::vector<double>(f->origin, f->origin + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(gmi138(&self), 1);  // the face-point list is gone, the other stays
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(first));

  // A face with a normal, then a transformation, then an item whose vector is below the
  // length tolerance: the transformation's item wins, the last is skipped.
  Made n = make(Orv::PMOP_pm_dataClassId, -1, {});
  CamPartBuilder cam2(PART_ask_part_of_object(n.old));
  // self now names the second data object; the calls below attach to and check that one.
  self = n.data->ask_tag();
  tag_t face = cam2.oldEntity(70, 2);
  const double normal[3] = {0, 1, 0};
  // The face's stored point and vector are all zero, so this normal is what can supply a
  // direction.
  zjhost::kernel::set_face_normal(face, normal);
  const double origin[3] = {5, 6, 7}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  tag_t xform = XFORM_create_doubles(PART_ask_part_of_object(n.old), 0, origin, x, y, 1.0);
  tag_t list = cam2.oldEntity(RM_TYPE_CAM_GEOMETRY, 2);
  add_face_point(list, face, {0, 0, 0, 0, 0, 0});
  add_face_point(list, xform, {0, 0, 0, 0, 0, 0});
  // The vector's length is 1e-12. Had this item been used, the origin would be (9, 9, 9) instead
  // of (5, 6, 7).
  add_face_point(list, NULL_TAG, {9, 9, 9, 1e-12, 0, 0});
  et0103(&self, &list, &two);
  // Clears the calls made during setup, so the count below covers this conversion alone.
  zjhost::journal().clear();
  K160_cam_convert_pmop_pm_data(dynamic_cast<Orv::PMOP_pm_data*>(n.data), n.old);
  int face_transformations = 0;
  // rfind with position 0 is a prefix test. Of the three items just the face creates a
  // transformation this way, even though the later item replaces its result.
  for (const std::string& line : zjhost::journal().lines())
    face_transformations += line.rfind("XFORM_create_point_xz_dirs(", 0) == 0 ? 1 : 0;
  EXPECT_EQ(face_transformations, 1);
  const zjhost::so::Xform* g = zjhost::so::find_xform(n.data->AskTag(3007));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(std::vector<double>(g->origin, g->origin + 3), (std::vector<double>{5, 6, 7}));
  // The face-point list was the sole list here, so none remains.
  EXPECT_EQ(gmi138(&self), 0);
}

}  // namespace
