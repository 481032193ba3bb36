// Surface fix-ups of the oldest revisions: old surfaces replaced by current surface
// entities, shared defining and boundary curves given private copies, and the record
// move that bounded planes share with them.
#pragma once

#include "zjhost/types.h"

// One old surface of a part of revision 3 or older replaced by a new entity of its
// type (nothing from revision 4 on). Types 16 and unknown types take the ruled member.
void fixsrf_convert_surface(tag_t surface, int type, int current_revision, int revision);
void fixsrf_convert_ruled(tag_t surface, int current_revision, int revision);
void fixsrf_convert_cone(tag_t surface, int current_revision, int revision);
void fixsrf_convert_sphere(tag_t surface, int current_revision, int revision);
void fixsrf_convert_revolution(tag_t surface, int current_revision, int revision);
void fixsrf_convert_extrusion(tag_t surface, int current_revision, int revision);
void fixsrf_convert_fitted_ruled(tag_t surface, int current_revision, int revision);
void fixsrf_convert_blend(tag_t surface, int current_revision, int revision);
void fixsrf_convert_curve_mesh(tag_t surface, int current_revision, int revision);

// The new entity takes the old one's place: its topology goes on the type chains, the
// display record comes over, the old entity is condemned and every record but those
// that describe the old entity itself moves to the new one.
void fixsrf_replace_surface_entity(tag_t old_entity, tag_t new_entity);
// The same for a bounded plane (its own list of records that stay); the old plane
// becomes a bounded-plane entity before it is condemned.
void fixsrf_replace_by_bounded_plane(tag_t old_entity, tag_t new_entity);
void fixsrf_chain_entity_topology(tag_t entity);
// A subtype-1 spline whose first and last defining points meet with agreeing tangents
// becomes a closed spline.
void fixsrf_close_spline(tag_t curve);

// A bounded plane of versions 5 to 7 rebuilt as a current bounded plane (the second
// argument is not read); *new_plane the replacement, 0 when nothing was done.
void bplane_convert_v5_to_v7(tag_t plane, tag_t unused, int* version, tag_t* new_plane);
