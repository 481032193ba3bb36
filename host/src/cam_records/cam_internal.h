// Internal helpers shared by the CAM families of the stand-in.
#pragma once

#include "zjhost/cam_objects.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

namespace zjhost::cam {
// Loads geometry item `record` of the code into the block `mgeom`'s item image.
void load_mgeom_item(zjhost::GlobalBlock& mgeom, tag_t geometry, int code, int record);
// Called whenever a group's list of members changes: walks of a group's descendants
// made before are out of date.
void note_membership_change();
// CAMGEOM_read of a group of CAM geometry items (its members, code index 1512): a node
// per member item, whose geometry is the entity the item links (code index 1674).
// 0, or 1 when the tag is no entity or storage fails.
int read_item_group(tag_t group, CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb, CAMGEOM_item_cb_t item_cb,
                    CAMGEOM_toler_cb_t toler_cb, CAMGEOM_list_cb_t last_cb, void* data);
// The boundary work's part geometry: made with its pool when the work opens (false
// when it is open already), freed with it when the work closes.
bool open_part_geometry();
void close_part_geometry();
}  // namespace zjhost::cam
