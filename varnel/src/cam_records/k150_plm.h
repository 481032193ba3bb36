// Planar-line milling to surface contouring: the settings of the surface-area drive
// and the surface-contour records a PLM operation's parameter set gets, from the old
// PLM blocks (`plmp`, `millgp`, `globap`) the host loaded for the operation.
#pragma once
#include "zjhost/om.h"
#include "zjhost/types.h"

// The direction pairs of a start direction (stdir) 1..8; other values leave them.
void K150__stdir_directions(int stdir, int a[2], int b[2]);
// The drive pattern's settings (an object of class Orv::DPSA_om).
void K150__set_surface_area_drive(Orv::OM::Object* drive);
// The tool axis and the machining data of record 1272, when the set has one.
void K150__fix_tool_axis(tag_t pset);
// SCDATA (record 1686) and record 1230.
void K150__write_scdata(tag_t pset);
void K150__write_record_1230(tag_t pset);
