// Bounded planes of parts saved before version 8: each is rebuilt as a new plane whose
// loops hold its boundary curves mapped into the plane's own parameter space.
#pragma once

#include "zjhost/types.h"

// One bounded plane of a part of version 4 or older: its boundary curves unshared,
// its frame and kind read, its old plane records removed, its loops rebuilt on a new
// plane (in *new_plane) that then takes the old one's place.
void bplane_convert_pre_v5(tag_t* plane, int* current_revision, int* version, tag_t* new_plane);
// Creates the new plane of the kind record {kind word, 0, 0, 1} and rebuilds the old
// plane's loops on it, consuming the old loop and member records.
void bplane_rebuild_loops(tag_t* plane, int kind[4], int* matrix_ref, tag_t* new_plane);
