// Internal helpers shared by the CAM families of the stand-in.
#pragma once

#include "zjhost/cam_records.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

namespace zjhost::cam {
// Loads geometry item `record` of the code into the block `mgeom`'s item image.
void load_mgeom_item(zjhost::GlobalBlock& mgeom, tag_t geometry, int code, int record);
// Called whenever a group's list of members changes: walks of a group's descendants
// made before are out of date.
void note_membership_change();
// The boundary work's part geometry: made with its pool when the work opens (false
// when it is open already), freed with it when the work closes. It belongs to the
// boundary library of the CAM object families, which registers both; unregistered,
// the work does not open.
struct PartGeometryHooks {
  bool (*open)() = nullptr;
  void (*close)() = nullptr;
};
void set_part_geometry_hooks(PartGeometryHooks hooks);
bool open_part_geometry();
void close_part_geometry();
}  // namespace zjhost::cam
