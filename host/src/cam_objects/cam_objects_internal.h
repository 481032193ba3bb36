// Internal helpers shared by the CAM object families of the stand-in.
#pragma once

#include <vector>

#include "cam_records/cam_internal.h"
#include "zjhost/cam_objects.h"
#include "zjhost/types.h"

namespace zjhost::cam {
// CAMGEOM_read of a group of CAM geometry items (its members, code index 1512): a node
// per member item, whose geometry is the entity the item links (code index 1674).
// 0, or 1 when the tag is no entity or storage fails.
int read_item_group(tag_t group, CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb, CAMGEOM_item_cb_t item_cb,
                    CAMGEOM_toler_cb_t toler_cb, CAMGEOM_list_cb_t last_cb, void* data);
// The operations below `root`, depth first in member order; each group is read once,
// however many paths lead to it (a group that holds itself below included). The
// groups being read are kept on a stack of its own, so that the depth of a group tree
// cannot exhaust the call stack. Nothing for a null root.
std::vector<Orv::PARAM*> operations_below(const Orv::PARAM* root);
}  // namespace zjhost::cam
