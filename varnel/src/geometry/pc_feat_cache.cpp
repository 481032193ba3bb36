// Feature caches and physical materials of old parts.
#include "varnel/geometry.h"
#include "zjhost/release_steps.h"

void PHYMAT_part_conv(int version, unsigned part) { Orv::Part::PhysMat::Migration::MigrateMatls(version, part); }
