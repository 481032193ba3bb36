// Old geometry of entities as the text form keeps it: what a test or a reader set for
// an entity, null when nothing was set. Internal to the stand-in.
#pragma once

#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

namespace zjhost::geo {
const OldEntity* find_old_entity(tag_t entity);
const AnalyticSurface* find_analytic_surface(tag_t entity);
// The entity's old geometry and surface data to change (made when missing).
OldEntity& old_entity_for_update(tag_t entity);
AnalyticSurface& analytic_surface_for_update(tag_t entity);
// The old curve data of a boundary curve (null when none was set).
const zjhost::evc::OldCurve* find_old_curve(tag_t curve);
// Gives a new surface the old one's axes, frame origin and scale and its matrix link.
void copy_surface_frame(tag_t from, tag_t to);
// Gives `to` what `from` has of the old geometry the text form keeps: its old entity
// data, evaluator data and conic.
void copy_old_geometry(tag_t from, tag_t to);
// Gives a copy of an old surface the fields and curve-mesh data the surface fix-ups
// keep of the surface.
void copy_old_surface_fields(tag_t from, tag_t to);
}  // namespace zjhost::geo
namespace zjhost::ev {
// The evaluator data of an object (eu42).
const std::vector<double>* find_old_data(tag_t object);
// Gives a copy of an old B-surface the surface's B-surface data.
void copy_old_bsurface(tag_t from, tag_t to);
}  // namespace zjhost::ev
namespace zjhost::evc {
// Gives a copy of a plane the plane's scale, when one was set.
void copy_plane_scale(tag_t from, tag_t to);
}  // namespace zjhost::evc
