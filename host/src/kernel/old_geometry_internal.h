// Old geometry of entities as the text form keeps it: what a test or a reader set for
// an entity, null when nothing was set. Internal to the stand-in.
#pragma once

#include <utility>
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
// An old face's evaluator record as plain data, level by level (the top record first,
// then the one below it): per level its kind, box, closed flags, rebuild word and up to
// three curves. A curve is a point (kind 2), an old spline (kind 8: its elements, seven
// doubles each) or B-curve data (kind 9: order, knots, homogeneous poles, the extend
// word and the polynomial flag), with the start and scale of its parameter.
struct OldSurfaceCurve {
  int kind = 0;
  double point[3] = {0.0, 0.0, 0.0};
  double start = 0.0;
  double scale = 1.0;
  int polynomial = 0;
  // B-curve data (a header without poles too, as a test may give one) and old spline
  // elements (a list of none too).
  bool has_bcurve = false;
  int order = 0;
  int n_poles = 0;
  int extend = 0;
  std::vector<double> knots;
  std::vector<double> poles;
  bool has_spline = false;
  std::vector<double> elements;
};
struct OldSurfaceLevel {
  int kind = 0;
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  int closed[2] = {0, 0};
  int rebuild = 0;
  std::vector<std::pair<int, OldSurfaceCurve>> curves;  // (slot 0..2, curve)
};
// The record a test or the text form set for the face (empty when none).
std::vector<OldSurfaceLevel> old_surface_levels(tag_t face);
// Sets the face's record from plain data; the stand-in keeps the curves' data.
void set_old_surface_levels(tag_t face, const std::vector<OldSurfaceLevel>& levels);
// The evaluator data of an object (eu42).
const std::vector<double>* find_old_data(tag_t object);
// Gives a copy of an old B-surface the surface's B-surface data.
void copy_old_bsurface(tag_t from, tag_t to);
}  // namespace zjhost::ev
namespace zjhost::evc {
// Gives a copy of a plane the plane's scale, when one was set.
void copy_plane_scale(tag_t from, tag_t to);
}  // namespace zjhost::evc
