// The V9 surface converters over growing parts: cost per face of kc7170 over 10^3 to
// 10^5 old faces of the surface types that convert (the cylinder through two arcs, the
// cone of a line, the sphere of an arc, the revolution of an arc cut where it crosses
// its axis, the extrusion of a line, the plane), each on its own old surface with its
// geometry, next to the floor of one plain copy of the part's records, and their
// ratio. The cost per face must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "v9_faces_support.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr double kPi = 3.141592653589793;

zjhost::evc::Conic arc(double cx, double cy, double cz, double radius, double start, double end) {
  zjhost::evc::Conic c;
  c.centre[0] = cx;
  c.centre[1] = cy;
  c.centre[2] = cz;
  c.along = c.across = radius;
  c.start = start;
  c.end = end;
  return c;
}

// One face of the surface type on its own old surface, `k` moving it along x.
void add_face(tag_t rm, int type, int k) {
  const double x = k % 100;
  const tag_t surface = zjhost::rm::create_entity(rm, type, 0);
  varnel_bench::put_face_on_surface(zjhost::rm::create_entity(rm, 71, type), surface);
  zjhost::geo::OldEntity old;
  zjhost::geo::AnalyticSurface data;
  data.point[0] = x;
  auto curve = [rm](int curve_type) { return zjhost::rm::create_entity(rm, curve_type, 0); };
  switch (type) {
    case 16: {
      const tag_t a = curve(5), b = curve(5);
      zjhost::evc::set_conic(a, arc(x, 0, 0, 1, 0, kPi));
      zjhost::evc::set_conic(b, arc(x, 0, 5, 1, 0, kPi));
      old.defining = {a, b};
      data.value = 1.0;
      break;
    }
    case 17: {
      const tag_t line = curve(3);
      zjhost::ev::set_old_data(line, {x, 3, 0, x, 1, 4});
      old.defining = {line};
      data.angle = 0.3;
      break;
    }
    case 18: {
      const tag_t a = curve(5);
      zjhost::evc::set_conic(a, arc(x, 2, 3, 1.5, 0, kPi));
      old.defining = {a};
      break;
    }
    case 19: {
      const tag_t a = curve(5);
      zjhost::evc::Conic profile = arc(x + 1, 0, 0, 2, 0, 0);
      profile.y[1] = 0.0;
      profile.y[2] = 1.0;
      zjhost::evc::set_conic(a, profile);
      zjhost::geo::OldEntity range;
      range.range[1] = 2.5;
      zjhost::geo::set_old_entity(a, range);
      zjhost::geo::AnalyticSurface plane;
      const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
      std::copy(rows, rows + 9, plane.matrix);
      zjhost::geo::set_analytic_surface(a, plane);
      old.defining = {a};
      break;
    }
    case 20: {
      const tag_t line = curve(3);
      zjhost::ev::set_old_data(line, {x, 0, 0, x + 3, 0, 0});
      old.defining = {line};
      old.vector[2] = 2.0;
      break;
    }
    default:
      break;
  }
  zjhost::geo::set_old_entity(surface, old);
  zjhost::geo::set_analytic_surface(surface, data);
}

tag_t surfaces_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("surface_convert_bench.prt");
  zjhost::set_part_version(part, 12);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int types[6] = {16, 17, 18, 19, 20, 22};
  for (int k = 0; k < n; ++k) add_face(rm, types[k % 6], k);
  return part;
}

[[maybe_unused]] const bool kRegistered =
    varnel_bench::register_face_sizes<surfaces_part>("BM_SurfaceConvert", {{1000, 5}, {10000, 2}, {100000, 1}});

}  // namespace

BENCHMARK_MAIN();
