// Shared state of the kernel stand-in between its source files.
#pragma once

#include <vector>

#include "zjhost/kernel.h"
#include "zjhost/types.h"

namespace zjhost::kernel::detail {
// A new kernel entity of the class, contained in `owner` when that is an entity.
int new_entity(int class_token, int owner);
// The entity's class token; false when it does not exist.
bool entity_class(int entity, int* class_token);
// Appends to a kernel list of ints; false when the list does not exist.
bool list_append(int list, int value);
// A new empty list of ints (tags, lists) and its tag; the next free kernel tag; the
// number of int lists alive; a list of reals dropped (kernel_sheets.cpp).
int new_int_list();
int next_tag();
int int_list_count();
std::vector<int>* int_list(int list);
bool drop_real_list(int list);
// The surface under a kernel face (0 when none); the contents of an entity; a
// surface's shape to change (null when none; kernel_surfaces.cpp).
int face_surface(int face);
std::vector<int> contents(int entity);
SurfaceShape* surface_shape(int tag);
std::vector<double> face_box(int face);
// Whether a face that still exists lies on the surface (KI_delent keeps such a surface).
bool surface_in_use(int surface);
// The host faces (subtype 2) or edges (subtype 3) owned by a host body, by tag.
std::vector<tag_t> owned(tag_t body, int subtype);
// A copy of a curve of the ruled and analytic surface converters (false for any
// other entity; kernel_converters.cpp).
bool copy_converter_curve(int entity, int* copy);
// A new B-surface built from the poles of `data`, which has at least two poles each way
// (kernel_sheets.cpp).
int bsurface_shape(const BSURF_DATA* data);
}  // namespace zjhost::kernel::detail
