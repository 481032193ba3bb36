// Internal helpers shared by the CAM families of the stand-in.
#pragma once

#include "zjhost/system.h"
#include "zjhost/types.h"

namespace zjhost::cam {
// Loads geometry item `record` of the code into the block `mgeom`'s item image.
void load_mgeom_item(zjhost::GlobalBlock& mgeom, tag_t geometry, int code, int record);
// Called whenever a group's list of members changes: walks of a group's descendants
// made before are out of date.
void note_membership_change();
}  // namespace zjhost::cam
