// CAM objects of the host stand-in: surface grids of surface-area drives, read from a
// group of CAM geometry items on surfaces, and the scripted surface evaluation.
#include <algorithm>
#include <cmath>

#include "system/hand_out.h"
#include "cam_objects_internal.h"
#include "zjhost/cam_objects.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// Both numbers are indices that rtc turns into record codes; they are not passed to the record
// calls directly.
constexpr int kGroupMembers = 1512;
constexpr int kItemLink = 1674;

struct Normal {
  double v[3] = {0.0, 0.0, 1.0};
};
// The static inside the function is built on first use, so the normal is ready whichever
// initialiser asks for it first.
Normal& scripted() {
  static Normal n;
  return n;
}
// The comma expression registers the hook during static initialisation; the value true is only
// there to initialise the constant. A reset brings the normal back to 0, 0, 1.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("cam_objects.grid", [] { scripted() = Normal{}; }), true);

// Reads the first link record of the entity under the given index, or gives NULL_TAG when the
// count shows there is none.
tag_t first_link(tag_t entity, int index) {
  int code = zjhost::rm::rtc(index), one = 1;
  if (rm503(&entity, &code, nullptr) < 1) return NULL_TAG;
  tag_t tag = NULL_TAG;
  rm407(&entity, &code, &one, &one, &tag);
  return tag;
}

SGRID_cell_s* cell_at(const SGRID_list_s* grid, int column, int row) {
  if (grid == nullptr) return nullptr;
  // The position counts only once has_cutapp is set. New cells go to the head of the chain, so if
  // two cells hold the same position the one created last is found.
  for (SGRID_cell_s* c = grid->cells; c != nullptr; c = c->next)
    if (c->has_cutapp && c->cutapp.position[0] == column && c->cutapp.position[1] == row) return c;
  return nullptr;
}

}  // namespace

// Calls list_cb once, then item_cb and toler_cb for each item, then last_cb. The result is 1 when
// the group is not an entity or the pool gives no item, else 0. If the pool fails midway, the
// items read so far stay in the ring and last_cb is not called.
int zjhost::cam::read_item_group(tag_t group, CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb,
                                 CAMGEOM_item_cb_t item_cb, CAMGEOM_toler_cb_t toler_cb, CAMGEOM_list_cb_t last_cb,
                                 void* data) {
  if (!RM_is_rm_entity(group)) return 1;
  int code = zjhost::rm::rtc(kGroupMembers), one = 1;
  const int n = rm503(&group, &code, nullptr);
  if (list_cb != nullptr) list_cb(list, group, data);
  // Record positions count from 1, so the last one is n itself.
  for (int i = 1; i <= n; ++i) {
    tag_t member = NULL_TAG;
    rm407(&group, &code, &i, &one, &member);
    // Such members get neither an item nor callbacks, so the ring can gain fewer than n items.
    if (member == NULL_TAG || !RM_is_rm_entity(member)) continue;
    auto* item = zjhost::detail::take_in_pool<CAMGEOM_item_s>(list->pool, 1, "a geometry item");
    if (item == nullptr) return 1;
    // The item keeps both tags: the group's member and the entity that member links to, which is
    // NULL_TAG if it has no link.
    item->stored = member;
    item->entity = first_link(member, kItemLink);
    item->scale = 1.0;
    RING_node_s* node = zjhost::detail::ring_insert(list->ring, list->ring->tail, item);
    if (item_cb != nullptr) item_cb(list, node, member, data);
    double intol = 0.0, outtol = 0.0;
    if (toler_cb != nullptr) toler_cb(list, node, member, data, &intol, &outtol);
  }
  if (last_cb != nullptr) last_cb(list, group, data);
  return 0;
}

SGRID_list_s* SGRID_create_init_list(void* pool) {
  if (zjhost::enter("SGRID_create_init_list")) return nullptr;
  auto* grid = zjhost::detail::take_in_pool<SGRID_list_s>(pool, 1, "a grid list");
  if (grid == nullptr) return nullptr;
  // The pool is remembered because later items and cells are taken from it as well. The grid and
  // its contents must not be used after the pool is gone.
  grid->geometry.pool = pool;
  grid->geometry.ring = zjhost::detail::ring_in_pool(0, pool);
  return grid->geometry.ring != nullptr ? grid : nullptr;
}

SGRID_cell_s* SGRID_ask_cell(SGRID_list_s* grid, const RING_node_s* node) {
  if (grid == nullptr || node == nullptr) return nullptr;
  for (SGRID_cell_s* c = grid->cells; c != nullptr; c = c->next)
    if (c->node == node) return c;
  return nullptr;
}

// Position and tolerances must not be null. A node gets its cell on the first call; later calls
// for the same node reuse that cell.
void CAMGEOM_init_item_cutapp(SGRID_list_s* grid, RING_node_s* node, tag_t surface, const double tolerances[2],
                              int material_side, int feed, const int position[2], int value) {
  if (zjhost::enter("CAMGEOM_init_item_cutapp", surface, position[0], position[1])) return;
  if (grid == nullptr || node == nullptr) return;
  SGRID_cell_s* cell = SGRID_ask_cell(grid, node);
  if (cell == nullptr) {
    cell = zjhost::detail::take_in_pool<SGRID_cell_s>(grid->geometry.pool, 1, "a grid cell");
    if (cell == nullptr) return;
    cell->node = node;
    cell->next = grid->cells;
    grid->cells = cell;
  }
  cell->has_cutapp = true;
  // The whole record is replaced, so no earlier value survives. The left and down neighbours
  // belong to the cell and are kept.
  cell->cutapp =
      SGRID_cutapp_s{surface, {tolerances[0], tolerances[1]}, material_side, feed, {position[0], position[1]}, value};
}

RING_node_s* SGRID_get_item(SGRID_list_s* grid, int column, int row) {
  if (zjhost::enter("SGRID_get_item", column, row)) return nullptr;
  SGRID_cell_s* c = cell_at(grid, column, row);
  return c != nullptr ? c->node : nullptr;
}

RING_node_s* SGRID_get_item_left(SGRID_list_s* grid, int column, int row) {
  if (zjhost::enter("SGRID_get_item_left", column, row)) return nullptr;
  // Left means one row lower in the same column: from column 2, row 3 it looks for column 2, row
  // 2.
  SGRID_cell_s* c = cell_at(grid, column, row - 1);
  return c != nullptr ? c->node : nullptr;
}

RING_node_s* SGRID_get_item_down(SGRID_list_s* grid, int column, int row) {
  if (zjhost::enter("SGRID_get_item_down", column, row)) return nullptr;
  // Down means one column lower in the same row: from column 2, row 3 it looks for column 1, row
  // 3.
  SGRID_cell_s* c = cell_at(grid, column - 1, row);
  return c != nullptr ? c->node : nullptr;
}

// Both nodes need a cell already, otherwise the result is 1 and nothing is linked. Only the node's
// own cell is changed, not the neighbour's.
int SGRID_add_item(SGRID_list_s* grid, RING_node_s* node, RING_node_s* neighbour, double tolerance) {
  if (auto st = zjhost::enter("SGRID_add_item", tolerance)) return *st;
  SGRID_cell_s* cell = SGRID_ask_cell(grid, node);
  SGRID_cell_s* other = SGRID_ask_cell(grid, neighbour);
  if (cell == nullptr || other == nullptr) return 1;
  // The same column means a left neighbour, as in SGRID_get_item_left. For a cell at 2, 3 a
  // neighbour at 2, 2 is left and one at 1, 3 is down.
  if (other->cutapp.position[0] == cell->cutapp.position[0])
    cell->left = neighbour;
  else
    cell->down = neighbour;
  return 0;
}

// Stores the directions and rebuilds the box from the highest positions; the order of the cells
// does not change. Cells reaching column 3 and row 2 give the box 0, 3, 0, 2. Run it again after
// adding cells, because SGRID_map_grid_to_row takes its limits from the box.
void SGRID_rearrange_list(SGRID_list_s* grid, int cut_direction, int stepover_direction) {
  if (zjhost::enter("SGRID_rearrange_list", cut_direction, stepover_direction)) return;
  if (grid == nullptr) return;
  grid->cut_direction = cut_direction;
  grid->stepover_direction = stepover_direction;
  int columns = 0, rows = 0;
  for (const SGRID_cell_s* c = grid->cells; c != nullptr; c = c->next) {
    columns = std::max(columns, c->cutapp.position[0]);
    rows = std::max(rows, c->cutapp.position[1]);
  }
  grid->box[0] = 0.0;
  grid->box[1] = columns;
  grid->box[2] = 0.0;
  grid->box[3] = rows;
}

void SGRID_set_material_side(SGRID_list_s* grid, int side) {
  if (zjhost::enter("SGRID_set_material_side", side)) return;
  if (grid == nullptr) return;
  grid->material_side = side;
  // Only existing cells are changed; a cell initialised later brings its own side.
  for (SGRID_cell_s* c = grid->cells; c != nullptr; c = c->next) c->cutapp.material_side = side;
}

void SGRID_map_grid_to_row(const SGRID_list_s* grid, const double point[2], int* column, int* row) {
  *column = *row = 0;
  if (zjhost::enter("SGRID_map_grid_to_row", point[0], point[1])) return;
  if (grid == nullptr) return;
  const int columns = static_cast<int>(grid->box[1]), rows = static_cast<int>(grid->box[3]);
  if (columns < 1 || rows < 1 || !std::isfinite(point[0]) || !std::isfinite(point[1])) return;
  const auto index = [](double x, int n) {
    // The value is limited before the cast, as a double beyond the range of int cannot be
    // converted. With n = 3, 1.4 gives 2, -0.5 gives 1 and 7.0 gives 3.
    return std::clamp(static_cast<int>(std::max(0.0, std::min(x, 1e9))) + 1, 1, n);
  };
  *column = index(point[0], columns);
  *row = index(point[1], rows);
  // A direction of 2 mirrors the columns and 4 mirrors the rows, whichever of the two fields holds
  // it. Of three columns, column 1 becomes 3 and column 2 stays.
  const auto reversed = [grid](int d) { return grid->cut_direction == d || grid->stepover_direction == d; };
  if (reversed(2)) *column = columns + 1 - *column;
  if (reversed(4)) *row = rows + 1 - *row;
}

void SGRID_map_grid_param_to_surface(const SGRID_list_s* grid, const RING_node_s* node, const double point[2],
                                     double uv[2]) {
  uv[0] = uv[1] = 0.0;
  if (zjhost::enter("SGRID_map_grid_param_to_surface", point[0], point[1])) return;
  if (grid == nullptr || node == nullptr) return;
  // Keeps the part within the cell, from 0 up to 1: 2.25 gives 0.25, -0.25 gives 0.75 and 3.0
  // gives 0. A value that is not finite gives 0.
  for (int k = 0; k < 2; ++k) uv[k] = std::isfinite(point[k]) ? point[k] - std::floor(point[k]) : 0.0;
}

void CAMGEOM_eval_surface(const CAMGEOM_item_s* item, const double uv[2], double point[3], double normal[3]) {
  for (int k = 0; k < 3; ++k) point[k] = normal[k] = 0.0;
  if (zjhost::enter("CAMGEOM_eval_surface", item != nullptr ? item->entity : NULL_TAG, uv[0], uv[1])) return;
  // The point is simply u, v, 0 for any item, and the normal is the scripted one.
  point[0] = uv[0];
  point[1] = uv[1];
  for (int k = 0; k < 3; ++k) normal[k] = scripted().v[k];
}

// The three values are kept as given, without scaling to unit length, and apply to every item
// until the next call or reset.
void zjhost::cam::script_surface_normal(const double normal[3]) {
  for (int k = 0; k < 3; ++k) scripted().v[k] = normal[k];
}
