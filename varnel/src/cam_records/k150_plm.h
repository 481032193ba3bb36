// Planar-line milling to surface contouring: the settings of the surface-area drive
// and the surface-contour records a PLM operation's parameter set gets, from the old
// PLM blocks (`plmp`, `millgp`, `globap`) the host loaded for the operation.
#pragma once
#include "zjhost/cam_objects.h"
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

// The conversion of one PLM operation: its parameter set becomes a surface-contour
// set over a surface-area drive of the region's surfaces. `header` is the operation's
// header (kOperationHeaderInts ints); its int 3 gets the new type code.
void K150_convert_plm_to_scopr(tag_t operation, int* header);
// Remembers the host blocks the conversion reads.
void K150__bind_plm_blocks();
// One CAM geometry item per region cell on the cell's surface, in a new list; 0 when
// the old geometry does not hold rows x columns surfaces.
tag_t K150__build_surface_items();
// The start and end percentages of the region from its start and end cells (boundary
// types 1 and 3), written to `plmp`.
void K150__compute_cut_percentages(const int a[2], const int b[2]);
// Turns the drive's tool position to the material side the direction `v` gives.
void K150__check_tool_position_side(Orv::OM::Object* drive, tag_t list, const double v[3]);
// Callbacks of the grid read: the cutting data of an item's cell and its links, and the
// item's tolerance pair.
void K150__init_grid_item_cb(CAMGEOM_list_s* list, RING_node_s* node, tag_t item, void* grid);
void K150__item_tolerances_cb(CAMGEOM_list_s* list, RING_node_s* node, tag_t item, void* grid, double* intol,
                              double* outtol);
void K150__add_grid_item(SGRID_list_s* grid, RING_node_s* node);

namespace varnel::cam {
// Label of the memory pool of the grid of one PLM operation.
constexpr const char* kPlmPoolLabel = "PLM2SC conversion";
// Code of the host error a grid link failure raises.
constexpr int kCannotBuildGrid = 1460001;
}  // namespace varnel::cam
