// The stand-in's CAM geometry lists in memory: the look-up of an item by its geometry
// answers the first such item of the list as it stands, whatever was read, appended
// or given geometry before the question.
#include <gtest/gtest.h>

#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;

CAMGEOM_item_s* item_of(const RING_node_s* node) { return static_cast<CAMGEOM_item_s*>(node->element); }

CAMGEOM_item_s* found(const CAMGEOM_list_s* list, tag_t entity) {
  CAMGEOM_item_s* item = nullptr;
  const bool in = CAMGEOM_is_item_in_geom_list(list, entity, &item);
  EXPECT_EQ(in, item != nullptr);
  return item;
}

TEST(CamGeomLists, TheLookUpFollowsTheListAsItStands) {
  PartBuilder b;
  b.workPart();
  const tag_t part = b.build();
  const tag_t rm_part = zjhost::rm_part_of(part);
  std::vector<tag_t> curves;
  for (int i = 0; i < 4; ++i) curves.push_back(zjhost::rm::create_entity(rm_part, 3, 0));
  // The second curve twice: the first of the two items answers.
  const tag_t stored = zjhost::cam::make_geom_list(part, {curves[0], curves[1], curves[1]});
  void* pool = CMEM_private_create_pool("geom lists", 8);
  CAMGEOM_list_s* list = CAMGEOM_create_list_in_pool(pool);
  ASSERT_EQ(CAMGEOM_read(stored, list, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  RING_node_s* second = list->ring->head->next;
  EXPECT_EQ(found(list, curves[0]), item_of(list->ring->head));
  EXPECT_EQ(found(list, curves[1]), item_of(second));
  EXPECT_EQ(found(list, curves[2]), nullptr);

  // An item appended and given its geometry after the first question.
  RING_node_s* appended = CAMGEOM_create_item(list);
  EXPECT_EQ(found(list, curves[2]), nullptr);
  CAMGEOM_init_item(item_of(appended), curves[2]);
  EXPECT_EQ(found(list, curves[2]), item_of(appended));
  // The first of the twin items given other geometry: the second twin answers.
  CAMGEOM_init_item(item_of(second), curves[3]);
  EXPECT_EQ(found(list, curves[1]), item_of(second->next));
  EXPECT_EQ(found(list, curves[3]), item_of(second));
  // An item of another list put at the head by the ring service alone.
  CAMGEOM_list_s* extra = CAMGEOM_create_list_in_pool(pool);
  ASSERT_EQ(CAMGEOM_read(zjhost::cam::make_geom_list(part, {curves[0]}), extra, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
            0);
  EXPECT_EQ(found(list, curves[0]), item_of(list->ring->head));
  CAMGEOM_item_s* ahead = item_of(extra->ring->head);
  RING_insert_after(list->ring, nullptr, ahead);
  EXPECT_EQ(found(list, curves[0]), ahead);
  // That item given other geometry through the list that made it.
  CAMGEOM_init_item(ahead, curves[3]);
  EXPECT_EQ(found(list, curves[3]), ahead);
  EXPECT_EQ(found(list, curves[0]), item_of(list->ring->head->next));
  CAMGEOM_delete_list(extra);

  // A list ended and another made in its place knows nothing of the first.
  CAMGEOM_delete_list(list);
  CAMGEOM_list_s* other = CAMGEOM_create_list_in_pool(pool);
  EXPECT_EQ(found(other, curves[0]), nullptr);
  CAMGEOM_delete_list(other);
  CMEM_private_delete_pool(pool);
  EXPECT_EQ(zjhost::cam::geom_lists_live(), 0);
}

}  // namespace
