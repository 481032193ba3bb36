// Modeling of the host: sketches and their dimensions, the sketch vertices of the
// constraint solver (CS2), user-defined objects, groups, the curve classes of
// wireframe entities and the attributes of mesh-geometry complex records.
//
// Sketch data the stand-in keeps per entity (tests set it): whether a sketch is a
// drafting sketch, its dimension display behaviour, its dimensions, the sketch an
// object belongs to, and the geometry links of a sketch vertex. CS2_remove_vertex
// deletes the vertex entity at once. The other services are recorded calls.
#pragma once
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {
// Class identifiers of curve entities (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId ARCClassId;
extern ZJHOST_API OM::ClassId BCURVEClassId;
namespace WireFrame {
extern ZJHOST_API OM::ClassId LineClassId;
}  // namespace WireFrame

// Attributes of the mesh-geometry complex records: the usage and the mesh direction.
namespace MRMGY {
extern ZJHOST_API OM::AttributeId usageAttId;
extern ZJHOST_API OM::AttributeId meshdirAttId;
}  // namespace MRMGY
}  // namespace Orv

// Sketches.
namespace Orv::Sketch {
ZJHOST_API bool IsDraftingSketch(tag_t sketch);
// Sets the sleep state of the object and of everything that depends on it (recorded).
ZJHOST_API void SetAndPropagateSleepState(tag_t object, bool sleeping);
}  // namespace Orv::Sketch
// Marks a curve as a sketch reference (recorded).
ZJHOST_API void SKET_set_ref_bit_state(tag_t curve, logical on);
// The sketch an object belongs to, 0 when none.
ZJHOST_API tag_t SKET_ask_sketch_of_anything(tag_t object);
// The dimension display behaviour of a sketch (0 when never set); the setter keeps it.
ZJHOST_API int sket_ask_dim_display_behavior(tag_t sketch);
ZJHOST_API void sket_set_dim_display_behavior(tag_t sketch, int behavior);
// The dimensions of a sketch: an array from SM_alloc (null when the count is 0) that
// the caller frees with SM_free.
ZJHOST_API void ES_read_sketch_dim_members(tag_t sketch, int* count, tag_t** dimensions);

// Sketch vertices of the constraint solver.
ZJHOST_API int CS2_ask_geom_blcount_of_vertex(tag_t vertex);
// The n-th (from 1) geometry linked to the vertex, 0 past the end.
ZJHOST_API tag_t CS2_ask_geom_blink_of_vertex(tag_t vertex, int n);
// Removes the vertex entity now.
ZJHOST_API void CS2_remove_vertex(tag_t vertex);

// User-defined objects (recorded).
ZJHOST_API void UDOBJ_convert_pre_v102_ge(tag_t object);
ZJHOST_API void UDOBJ_convert_ge_to_udo(tag_t object);

// Groups (recorded).
ZJHOST_API void ES_convert_group_v10_4(tag_t group);
ZJHOST_API void ES_move_layer_0_group(tag_t group);
ZJHOST_API void GROUP_clean_group_member(tag_t group);

// Geometry entities (recorded).
ZJHOST_API void ES_fix_conic_subtype(tag_t conic);
ZJHOST_API void MATRIX_ortho_normalize_single(tag_t matrix, int version);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::modeling {

ZJHOST_API void set_drafting_sketch(tag_t sketch, bool on);
ZJHOST_API void set_sketch_dimensions(tag_t sketch, std::vector<tag_t> dimensions);
ZJHOST_API void set_sketch_of(tag_t object, tag_t sketch);
ZJHOST_API void set_vertex_geometry(tag_t vertex, std::vector<tag_t> geometry);

}  // namespace zjhost::modeling
