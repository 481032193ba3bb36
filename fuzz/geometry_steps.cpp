// Fuzz target of the early modeling steps. The input is a part: its version (3 to
// 14), then up to 24 entities, each a type choice (73, 111, 131, 140, 155, 82, 83,
// 3, 5, 134, 52, 53, 70), a subtype byte and up to 12 records, each a code choice
// and its elements (int, real, tag of an entity made so far, or text). Then the
// steps of versions 3 to 14 run on it in ladder order, the pre-V15 sketch step with
// the current revision taken from one more byte.
//
// An input whose first byte is 'B' feeds the B-spline utilities instead: degrees,
// span counts, knot vectors (as increments, some of them zero or negative) and
// parameter values go into the basis, the knot routines, the interpolation sites and
// the grid interpolation; bad ones end in a math error, never outside the vectors.
//
// An input whose first byte is 'F' feeds the V9 face conversion: a version-12 part of
// up to 8 old faces, each of a subtype with or without converter, on a surface of a
// type or on none, with its geometry (a plane, cylinder, cone or sphere over a
// parameter map), loops of edges that may not close or point anywhere, a few records,
// and what its converter answers (a kernel surface or none, an error, a status); then
// the driver runs over them: every setting back, nothing left open.
//
// An input whose first byte is 'T' feeds the trim curves of an old face's loops:
// edges with 2-D and 3D curves from the bytes (short, backwards, missing, loops that
// never close), a kernel surface, a map, check faults and spline answers; the face's
// trim curves carried through the map, projected, and over the host's face structure:
// no list and no evaluator block left.
// An input whose first byte is 'S' feeds the surface converters: one old face on a
// ruled surface, a cone, a surface of revolution, an extrusion or a plane, the
// surface's defining curves (arcs, ellipses, lines or none, over ranges of the
// bytes), its axis, point, angle and matrix, the face's boxes and loops of edges, and
// what the kernel answers where it only can judge; then the face-to-sheet conversion
// runs on it: nothing left open, whatever it made or refused. A type byte from 250 on
// chooses a sphere, whose arcs also get a plane matrix from the bytes. Bytes left over
// give a second face on a fitted spline surface (ruled, blend, mesh, B-, foreign or
// offset).
//
// An input whose first byte is 'R' feeds the ruled and blend B-surfaces: an old
// surface of a kind (ruled, ruled through a record, blend or another), its box and
// closed flags, and up to three defining curves from the bytes (points, old splines
// of a few points at parameters that may repeat or fall back, B-curves of an order and
// pole count with knots as increments, rational or not); then both rebuilds run on it:
// no labelled block, storage or math error left, whatever they made.
//
// An input whose first byte is 'W' feeds the oldest wireframe: a part of version 2 to
// 8 with type-8 curves (defining points at parameters that may repeat, fall back or be
// NaN, references to parameters stored elsewhere with record indexes in or out of
// range), lines, arcs and points, and bounded planes whose loops name those curves,
// other entities or nothing, with back-references that make curves shared; a host
// error may be injected into one service. Then the bounded planes and the type-8
// curves are converted: the rebuild flag is back, whatever happened.
//
// An input whose first byte is 'X' feeds the surface fix-ups of the oldest revisions:
// up to 14 entities (points, lines, arcs, splines of either subtype, alive or
// condemned, with ranges, end points and defining points from the bytes; old surfaces
// of every type with defining, u and v curve links to any entity made or to none;
// faces of blend and mesh subtypes and edges naming curves; bounded planes with loops
// and members), what the curve kinds answer, and a revision; then the replacement of
// the old surfaces, both unshare steps and the bounded-plane rebuild of versions 5 to
// 7 run on it: the rebuild flag comes back, and no host misuse, whatever they made.
//
// An input whose first byte is 'P' feeds the boundary curves in plane space: one curve
// of a type (line, point set, arc, conic of a subtype, plane-space curve, type-8 curve,
// B-curve or another) with its data from the bytes (raw reals, so NaN and infinities
// too, zero ranges, repeated or falling parameters, B-curves of an order and pole
// count with knots as increments), a plane matrix, frame origin and scale and a
// tolerance; the curve is mapped into plane space, then a list of entries from the
// bytes (coincident, not finite, up to 300) is reduced: no list or work file left,
// every kept entry one of the list's, the ends kept.
// An input whose first byte is 'K' feeds the spline steps: up to 16 splines with what
// the host answers for them (completeness, validation and its code, kind words,
// deletion), their defining data (points, slopes at points of the bytes' choosing,
// slope types, automatic slopes) and old defining-point records of any length; then
// the defining-data step and the spline check run: no structure or storage left.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "geometry/bounded_planes.h"
#include "geometry/fixsrf.h"
#include "geometry/legacy_geometry.h"
#include "geometry/plane_space.h"
#include "geometry/spline_check.h"
#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using varnel_fuzz::Bytes;

const int kTypes[] = {73, 111, 131, 140, 155, 82, 83, 3, 5, 134, 52, 53, 70};
const int kSubtypes[] = {0, 1, 2, 3, 4, 20, 32, 34};
// Literal codes the steps read and write.
const int kCodes[] = {65600,     134429955, 153536,    148608,    1073857665, 67196833,  604067745, 1073808769,
                      67196897,  134299073, 335632225, 872503137, 134299041,  67190177,  67190049,  67190113,
                      604060961, 81280,     201588768, 203694240, 1196006,    671169985, 394660,    1318466,
                      1208957955, 1208041057, 73665,   536944577};

void steps(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_geometry_steps.prt");
  CONTEXT_set_work_part(part);
  const int version = 3 + in.u8() % 12;
  zjhost::set_part_version(part, version);
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  const int entities = in.u8() % 25;
  for (int e = 0; e < entities; ++e) {
    const int type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
    const int subtype = kSubtypes[in.u8() % (sizeof kSubtypes / sizeof kSubtypes[0])];
    made.push_back(zjhost::rm::create_entity(rm, type, subtype));
  }
  for (tag_t entity : made) {
    const int records = in.u8() % 13;
    for (int r = 0; r < records; ++r) {
      const int code = kCodes[in.u8() % (sizeof kCodes / sizeof kCodes[0])];
      zjhost::rm::Record record =
          varnel_fuzz::record_of(in, 12, [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
      zjhost::rm::add_record(entity, code, std::move(record), false);
    }
  }
  revins = 8 + in.u8() % 10;
  if (version <= 3) ensure_type53_subtype32();
  if (version <= 7) {
    fix_pre_v8_type140_records();
    purge_pre_v8_type111_entities();
  }
  if (version <= 10) convert_pre_v11_features();
  SKETCH_pre_v15_convert();
  SKETCH_pre_v15_convert_dims();
  purge_v9_obsolete_types();
  SKELETON_convert_v19(version);
  set_type155_default_texts();
  MODL_convert_face_disp_props(version);
  FEAT_CACHE_part_convert(version);
}

// A knot vector of degree p over s spans from increments of one byte each: most
// ascend, byte values above 240 step back.
std::vector<double> knots_of(Bytes& in, int p, int s) {
  std::vector<double> k(static_cast<std::size_t>(s + 2 * p + 1));
  double x = 0.0;
  for (double& v : k) {
    const int b = in.u8();
    x += b > 240 ? -(b - 240) / 8.0 : b / 64.0;
    v = x;
  }
  return k;
}

double smooth_surface(void*, double u, double v, double point[4]) {
  point[0] = u + 0.5 * v * v;
  point[1] = v - u * u * u;
  point[2] = u * v;
  point[3] = 1.0;
  return 1.0;
}

void bspline(Bytes& in) {
  const int p = in.u8() % 10;
  const int s = 1 + in.u8() % 12;
  std::vector<double> k = knots_of(in, p, s);
  std::vector<double> values(static_cast<std::size_t>(p + 1));
  for (int i = 0; i < 8; ++i) {
    const double x = k.front() + (k.back() - k.front()) * (in.u8() / 255.0) + (in.u8() % 3 - 1) * 1e-11;
    int first = 0;
    if (bspl_eval_basis(p, s, k.data(), x, &first, values.data()) && (first < 0 || first + p >= s + 2 * p + 1))
      std::abort();
  }
  const int p2 = in.u8() % 10;
  const int s2 = 1 + in.u8() % 12;
  std::vector<double> k2 = knots_of(in, p2, s2);
  double* merged = nullptr;
  int spans = 0;
  if (merge_knot_vectors(k.data(), p, s, k2.data(), p2, s2, std::max(p, p2) + in.u8() % 4, &merged, &spans) == 0)
    SM_free(merged);
  auto* extended = static_cast<double*>(SM_alloc(k.size() * sizeof(double)));
  std::copy(k.begin(), k.end(), extended);
  int se = s;
  bspl_extend_knots(k.front() - in.u8() / 16.0, k.back() + in.u8() / 16.0, &extended, p, &se);
  SM_free(extended);
  double* sites = nullptr;
  int n = 0;
  if (bspl_interpolation_sites(p, s, k.data(), &sites, &n)) SM_free(sites);
  double** rows = nullptr;
  BsplSurfaceHeader header;
  OldSurfaceEval eval;
  get_cntrlpts(&eval, smooth_surface, p, s, k.data(), p2, s2, k2.data(), &rows, &header);
  bspl_free_pole_rows(rows);
  merrorflush();
  if (zjhost::live_blocks() != 0 || zjhost::ev::live_blocks() != 0 || zjhost::ev::live_banded() != 0) std::abort();
}

// Old faces from the bytes, then the V9 face driver.
const int kFaceSubtypes[] = {17, 18, 19, 20, 21, 22, 23, 24, 30, 43, 65, 66};
const char* const kConverters[] = {"kc17sh", "kc18sh", "kc19sh", "kc20sh", "kc21sh", "kc22sh",
                                   "kc23sh", "kc24sh", "kc43sh", "kc66sh", "kc16sh", "kc_rebuild_bsurface"};
const int kConverterErrors[] = {0, 0, 901, 1023, 1024, 5, 903};
const int kConverterStatus[] = {0, 1, -1, 4};
const int kFaceCodes[] = {81280, 872501537, 542790, 604059745, 855334, 852462, 1342775299, 202388928, 1208566115};
const int kShapeClasses[] = {KI_CLASS_PLANE, KI_CLASS_CYLINDER, KI_CLASS_CONE, KI_CLASS_SPHERE};

double small_real(Bytes& in) { return (static_cast<int>(in.u8()) - 128) / 16.0; }

zjhost::kernel::SurfaceShape shape_of(Bytes& in) {
  zjhost::kernel::SurfaceShape shape;
  shape.class_token = kShapeClasses[in.u8() % 4];
  for (double& v : shape.origin) v = small_real(in);
  for (double& v : shape.x) v = small_real(in);
  for (double& v : shape.y) v = small_real(in);
  shape.radius = small_real(in);
  shape.half_angle = small_real(in) / 8.0;
  for (double& v : shape.range) v = small_real(in);
  shape.reversed = in.u8() & 1;
  return shape;
}

void faces(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_v9_faces.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, 12);
  tag_t rm = PART_ask_rm_part_of_part(part);
  zjhost::views::set_display_root_null((in.u8() & 1) != 0);
  std::vector<tag_t> made;
  const int count = in.u8() % 9;
  for (int f = 0; f < count; ++f) {
    const int subtype = kFaceSubtypes[in.u8() % (sizeof kFaceSubtypes / sizeof kFaceSubtypes[0])];
    const tag_t face = zjhost::rm::create_entity(rm, 71, subtype);
    made.push_back(face);
    const int linked = in.u8() % 4;  // 0: no surface
    if (linked != 0) {
      const int type = linked == 1 ? subtype : kFaceSubtypes[in.u8() % (sizeof kFaceSubtypes / sizeof kFaceSubtypes[0])];
      const tag_t surface = zjhost::rm::create_entity(rm, type, 0);
      made.push_back(surface);
      const int one = 1, link = 73665, users = 536944577;
      rm204(&face, &link, &users, &one, &surface);
    }
    zjhost::ev::OldFaceShape geometry;
    geometry.shape = shape_of(in);
    geometry.su = small_real(in);
    geometry.ou = small_real(in);
    geometry.sv = small_real(in);
    geometry.ov = small_real(in);
    geometry.swap = in.u8() & 1;
    zjhost::ev::set_old_face(face, geometry);
    zjhost::geo::OldEntity old;
    for (double& v : old.box) v = small_real(in);
    old.untrimmed = in.u8() % 3 == 0 ? 0 : 1;
    const int loops = in.u8() % 4;
    for (int l = 0; l < loops; ++l) {
      const int edges = in.u8() % 5;
      std::vector<tag_t> ring, curves;
      for (int e = 0; e < edges; ++e) {
        const tag_t edge = zjhost::rm::create_entity(rm, 15, 0);
        made.push_back(edge);
        ring.push_back(edge);
        tag_t curve = NULL_TAG;
        if ((in.u8() & 3) != 0) {
          curve = zjhost::rm::create_entity(rm, 3, 0);
          made.push_back(curve);
          zjhost::geo::OldEntity data;
          data.range[0] = small_real(in);
          data.range[1] = small_real(in);
          zjhost::geo::set_old_entity(curve, data);
        }
        curves.push_back(curve);
      }
      for (std::size_t e = 0; e < ring.size(); ++e) {
        zjhost::geo::OldEntity data;
        const int next = in.u8();
        data.curve = curves[e];
        // The next edge round the loop, or one the bytes name (a loop that never closes).
        data.next = next < 200 ? ring[(e + 1) % ring.size()] : varnel_fuzz::made_entity(made, static_cast<std::uint8_t>(next - 200));
        zjhost::geo::set_old_entity(ring[e], data);
      }
      old.loops.emplace_back(1 + (in.u8() & 1), ring.empty() ? NULL_TAG : ring.front());
    }
    zjhost::geo::set_old_entity(face, old);
    const int records = in.u8() % 5;
    for (int r = 0; r < records; ++r) {
      const int code = kFaceCodes[in.u8() % (sizeof kFaceCodes / sizeof kFaceCodes[0])];
      zjhost::rm::Record record =
          varnel_fuzz::record_of(in, 6, [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
      zjhost::rm::add_record(face, code, std::move(record), false);
    }
  }
  // What the converters answer, in turn.
  const int answers = in.u8() % 12;
  for (int a = 0; a < answers; ++a) {
    const std::string name = kConverters[in.u8() % (sizeof kConverters / sizeof kConverters[0])];
    if ((in.u8() & 1) != 0) zjhost::answers().push_int(name + ".surface", zjhost::kernel::add_surface(shape_of(in)));
    zjhost::answers().push_int(name + ".error", kConverterErrors[in.u8() % 7]);
    zjhost::answers().push_int(name + ".status", kConverterStatus[in.u8() % 4]);
  }
  zjhost::block("pswrld")->set_int(8, in.u8() % 3);
  zjhost::block("acom")->set_int(4820, 7);
  try {
    kc7170();
  } catch (const Orv::Error::Exception& e) {
    // Exhausted memory and the host's own errors end the run; anything the host
    // refuses as misuse is a fault of the conversion.
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  merrorflush();
  // Every setting of the run is back, and nothing is left open.
  if (zjhost::block("acom")->get_int(4820) != 7 || zjhost::kernel::option(12) != 0 ||
      zjhost::kernel::live_lists() != 0 || zjhost::live_blocks() != 0 || zjhost::ev::live_blocks() != 0 ||
      zjhost::ev::live_banded() != 0)
    std::abort();
}

// An old face's loops of edges from the bytes: each edge's 2-D curve (up to 6 entries,
// parameters stepping up or back), its range, sense and straight 3D curve, the loop
// closing or running off to another entity; then a kernel surface of a class, a map,
// queued check faults and spline answers, and the trim curves three ways: carried
// through the map, projected, and over the host's face structure of the same curves.
void trim_curves(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_trim_curves.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, 12);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const tag_t face = zjhost::rm::create_entity(rm, 71, 22);
  std::vector<tag_t> made{face}, curves2d;
  std::vector<int> senses;
  zjhost::geo::OldEntity old;
  old.untrimmed = 0;
  const int loops = in.u8() % 4;
  for (int l = 0; l < loops; ++l) {
    const int edges = in.u8() % 5;
    std::vector<tag_t> ring;
    std::vector<zjhost::geo::OldEntity> data;
    for (int e = 0; e < edges; ++e) {
      const tag_t edge = zjhost::rm::create_entity(rm, 15, 0);
      const tag_t curve2d = (in.u8() & 3) != 0 ? zjhost::rm::create_entity(rm, 3, 0) : NULL_TAG;
      const tag_t curve3d = (in.u8() & 3) != 0 ? zjhost::rm::create_entity(rm, 3, 0) : NULL_TAG;
      made.push_back(edge);
      ring.push_back(edge);
      if (curve2d != NULL_TAG) {
        zjhost::geo::OldEntity c;
        c.range[0] = small_real(in);
        c.range[1] = small_real(in);
        zjhost::geo::set_old_entity(curve2d, c);
        std::vector<double> entries;
        const int n = in.u8() % 7;
        double t = small_real(in);
        for (int k = 0; k < n; ++k) {
          entries.insert(entries.end(), {t, small_real(in) / 4.0, small_real(in) / 4.0, 0.0, 0.0});
          t += small_real(in);
        }
        zjhost::ev::set_spcurve(curve2d, entries);
        curves2d.push_back(curve2d);
      }
      if (curve3d != NULL_TAG) {
        zjhost::geo::OldEntity c;
        c.range[0] = small_real(in);
        c.range[1] = small_real(in);
        zjhost::geo::set_old_entity(curve3d, c);
        zjhost::evc::CurveGeometry g;
        for (double& v : g.start) v = small_real(in);
        for (double& v : g.end) v = small_real(in);
        zjhost::evc::set_curve(curve3d, g);
      }
      zjhost::geo::OldEntity d;
      d.second_curve = curve2d;
      d.curve = curve3d;
      d.sense = (in.u8() & 1) != 0 ? -1 : 1;
      senses.push_back(d.sense);
      data.push_back(d);
    }
    // The next edge round the loop, or one the bytes name (a loop that never closes).
    for (std::size_t e = 0; e < ring.size(); ++e) {
      const int next = in.u8();
      data[e].next = next < 200 ? ring[(e + 1) % ring.size()]
                                : varnel_fuzz::made_entity(made, static_cast<std::uint8_t>(next - 200));
      zjhost::geo::set_old_entity(ring[e], data[e]);
    }
    old.loops.emplace_back(1 + (in.u8() & 1), ring.empty() ? NULL_TAG : ring.front());
  }
  zjhost::geo::set_old_entity(face, old);

  const int classes[] = {KI_CLASS_PLANE, KI_CLASS_BSURFACE, KI_CLASS_CYLINDER, 4007};
  zjhost::kernel::SurfaceShape shape;
  shape.class_token = classes[in.u8() % 4];
  KC_linear_param_map map;
  map.su = small_real(in);
  map.ou = small_real(in);
  map.sv = small_real(in);
  map.ov = small_real(in);
  int swap = in.u8() & 1;
  const int faults = in.u8() % 4;
  for (int k = 0; k < faults; ++k) zjhost::kernel::queue_check_faults({(in.u8() & 1) != 0 ? 13700 : 13805});
  const int answers = in.u8() % 4;
  for (int k = 0; k < answers; ++k) zjhost::answers().push_int("em0771", in.u8() % 3);
  if ((in.u8() & 3) == 0) zjhost::faults().status("crtrcu", 1057, 1 + in.u8() % 4);

  try {
    int surface = zjhost::kernel::add_surface(shape), loops_out = 0, error = 0;
    px_face_trim_curves(&face, &surface, &map, &swap, &loops_out, &error);
    kc_delete_curve_lists(loops_out);
    const double tolerance = 0.01;
    px_ruled_face_trim_curves(&face, &surface, &tolerance, &loops_out, &error);
    kc_delete_curve_lists(loops_out);

    // The host's face structure over the same 2-D curves, split into two arrays.
    std::vector<SPCURVE*> spcurves;
    std::vector<ZJEDGE> edges(curves2d.size());
    for (std::size_t i = 0; i < curves2d.size(); ++i) {
      SPCURVE* c = nullptr;
      int status = 0;
      ev07u(&curves2d[i], &c, &status);
      spcurves.push_back(c);
      edges[i].curve = c;
      edges[i].sense = senses[i % senses.size()];
      edges[i].range[0] = small_real(in);
      edges[i].range[1] = small_real(in);
      if ((in.u8() & 1) != 0 && i + 1 < edges.size()) edges[i].partner = &edges[i + 1];
    }
    ZJFACE host_face;
    const int split = edges.empty() ? 0 : in.u8() % static_cast<int>(edges.size() + 1);
    host_face.n_edges[0] = split;
    host_face.n_edges[1] = static_cast<int>(edges.size()) - split;
    host_face.edges[0] = edges.data();
    host_face.edges[1] = edges.data() + split;
    pxfctc(&host_face, &surface, &map, &swap, &loops_out, &error);
    kc_delete_curve_lists(loops_out);
    for (SPCURVE* c : spcurves) ev07rev_free(c);
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  zjhost::faults().clear();
  if (zjhost::kernel::live_lists() != 0 || zjhost::ev::live_blocks() != 0) std::abort();
}

// A fitted spline surface from the bytes that follow: a face of a ruled, blend,
// mesh, B- or foreign surface type (or an offset face on a ruled base), its evaluator
// record (kind, box, closed flags, two ruling curves: points, old splines of zero to
// many elements, B-curves of any order and pole count), old B-surface data of any
// counts, the kernel's and the host's scripted answers; then kcsush.
const int kFittedTypes[] = {21, 23, 24, 43, 66, 65};
const int kRecordKinds[] = {21, 16, 23, 24};
const int kFittedFaults[] = {13805, 13806, 13808, 13827};

struct FittedCurve {
  std::vector<double> elements, knots, poles;
  ZF_CURVE_elements_s block;
  EVC_bcurve_s bcurve;
  ZF_CURVE_struct_s curve;
};

void fitted_curve(Bytes& in, FittedCurve& c) {
  const int kind = in.u8() % 3;
  c.curve.start = small_real(in);
  c.curve.scale = small_real(in);
  if (kind == 0) {
    c.curve.kind = 2;
    for (double& v : c.curve.point) v = small_real(in);
  } else if (kind == 1) {
    c.curve.kind = 8;
    const int n = in.u8() < 8 ? 300 : in.u8() % 6;  // sometimes many
    for (int i = 0; i < n * kZfCurveElementDoubles; ++i) c.elements.push_back(small_real(in));
    c.block.count = n;
    c.block.elements = c.elements.empty() ? nullptr : c.elements.data();
    c.curve.spline = &c.block;
  } else {
    c.curve.kind = 9;
    const int order = in.u8() % 5, n = in.u8() % 7;
    c.knots.resize(static_cast<std::size_t>(order + n) + 1);
    double t = 0.0;
    for (double& k : c.knots) k = t += in.u8() / 64.0;
    c.poles.resize(static_cast<std::size_t>(4 * n) + 4);
    for (double& v : c.poles) v = small_real(in);
    c.bcurve.order = order;
    c.bcurve.n_poles = n;
    c.bcurve.knots = c.knots.data();
    c.bcurve.poles = c.poles.data();
    c.curve.bcurve = &c.bcurve;
  }
}

void fitted_surfaces(Bytes& in, tag_t rm) {
  const int type = kFittedTypes[in.u8() % (sizeof kFittedTypes / sizeof kFittedTypes[0])];
  const int surface_type = type == 65 ? 21 : type;
  const tag_t face = zjhost::rm::create_entity(rm, 71, type);
  const tag_t surface = zjhost::rm::create_entity(rm, surface_type, 0);
  const int one = 1, link = 73665, users = 536944577;
  rm204(&face, &link, &users, &one, &surface);
  zjhost::geo::OldEntity old;
  for (double& v : old.box) v = small_real(in) / 8.0;
  for (double& v : old.stored_box) v = small_real(in) / 8.0;
  old.untrimmed = in.u8() % 3 == 0 ? 0 : 1;
  zjhost::geo::set_old_entity(face, old);
  FittedCurve curves[2];
  fitted_curve(in, curves[0]);
  fitted_curve(in, curves[1]);
  SURF record;
  record.kind = kRecordKinds[in.u8() % 4];
  record.curves[0] = &curves[0].curve;
  record.curves[1] = &curves[1].curve;
  for (double& v : record.box) v = small_real(in) / 8.0;
  record.closed[0] = in.u8() & 1;
  record.closed[1] = in.u8() & 1;
  SURF base = record;
  if (type == 65) record.inner = &base;
  zjhost::ev::set_old_surface(face, record);
  zjhost::geo::AnalyticSurface ruled;
  ruled.orientation = 1 + in.u8() % 4;
  zjhost::geo::set_analytic_surface(surface, ruled);
  if (type == 43) {
    zjhost::ev::OldBsurface b;
    const bool huge = in.u8() < 8;
    for (int k = 0; k < 2; ++k) {
      b.order[k] = in.u8() % 5;
      b.n[k] = huge ? 1 << 20 : in.u8() % 6;
      b.closed[k] = in.u8() & 1;
    }
    const int knots = in.u8() % 12, poles = in.u8() % 40;
    double t = small_real(in);
    for (int i = 0; i < knots; ++i) b.knots_u.push_back(t += in.u8() / 64.0);
    t = small_real(in);
    for (int i = 0; i < knots; ++i) b.knots_v.push_back(t += in.u8() / 64.0);
    for (int i = 0; i < 4 * poles; ++i) b.poles.push_back(small_real(in));
    zjhost::ev::set_old_bsurface(surface, b);
  }
  if (type == 66) {
    zjhost::ev::OldFaceShape shape;
    shape.kind = (in.u8() & 1) != 0 ? 66 : 65;
    shape.data_word = in.u8() % 3;
    zjhost::ev::set_old_face(face, shape);
  }
  // What only the host and the kernel can judge.
  const char* answered[] = {"kc43ck.u", "kc43ck.v", "kc43dg.count", "kc43dg.kind", "kc43fx", "kc43fx_old",
                            "em0961", "em0929", "crvfit", "pxfgsu", "ruled_bsurf.status", "fillet.status"};
  for (const char* name : answered)
    if ((in.u8() & 3) == 0) zjhost::answers().push_int(name, static_cast<int>(in.u8() % 14) - 2);
  const int checks = in.u8() % 4;
  for (int c = 0; c < checks; ++c) zjhost::kernel::queue_check_faults({kFittedFaults[in.u8() % 4]});
  unsigned f = face, body = 0;
  int given = 0, trim_3d = 0, status = 0, error = 0;
  double tolerances[2] = {0.01 + in.u8() / 256.0, 0.001 + in.u8() / 2048.0};
  try {
    kcsush(&f, tolerances, &given, &trim_3d, &body, &status, &error);
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  merrorflush();
  if (zjhost::kernel::live_lists() != 0 || zjhost::ev::live_blocks() != 0 || zjhost::ev::live_surface_records() != 0 ||
      zjhost::ev::live_curve_evaluators() != 0 || zjhost::ev::live_banded() != 0)
    std::abort();
}

// One old face of a surface converter's type from the bytes, then kcsush.
const int kSurfaceTypes[] = {16, 17, 19, 20, 22};
const int kCurveKinds[][2] = {{5, 0}, {6, 2}, {3, 0}, {6, 1}};

void surfaces(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_surface_converters.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, 12);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const double scale = 0.25 + in.u8() / 64.0;
  zjhost::block("pxsfac")->set_real(0, scale);
  zjhost::block("pxsfac")->set_real(8, 1.0 / scale);
  const int pick = in.u8();
  const int type = pick >= 250 ? 18 : kSurfaceTypes[pick % (sizeof kSurfaceTypes / sizeof kSurfaceTypes[0])];
  const tag_t face = zjhost::rm::create_entity(rm, 71, type);
  const tag_t surface = zjhost::rm::create_entity(rm, type, 0);
  std::vector<tag_t> made{face, surface};
  const int one = 1, link = 73665, users = 536944577;
  rm204(&face, &link, &users, &one, &surface);
  // The defining curves.
  zjhost::geo::OldEntity old_surface;
  const int curves = in.u8() % 3;
  for (int c = 0; c < curves; ++c) {
    const auto& kind = kCurveKinds[in.u8() % 4];
    const tag_t curve = zjhost::rm::create_entity(rm, kind[0], kind[1]);
    made.push_back(curve);
    old_surface.defining.push_back(curve);
    zjhost::geo::OldEntity data;
    data.range[0] = small_real(in);
    data.range[1] = small_real(in);
    zjhost::geo::set_old_entity(curve, data);
    if (kind[0] == 3) {
      std::vector<double> ends(6);
      for (double& v : ends) v = small_real(in);
      zjhost::ev::set_old_data(curve, ends);
    } else {
      zjhost::evc::Conic conic;
      conic.kind = kind[1] == 2 ? EVC_CURVE_ELLIPSE : EVC_CURVE_ARC;
      conic.closed = (in.u8() & 1) != 0;
      conic.start = data.range[0];
      conic.end = data.range[1];
      for (double& v : conic.centre) v = small_real(in);
      for (double& v : conic.x) v = small_real(in) / 8.0;
      for (double& v : conic.y) v = small_real(in) / 8.0;
      conic.along = small_real(in);
      conic.across = small_real(in);
      zjhost::evc::set_conic(curve, conic);
    }
    zjhost::geo::AnalyticSurface plane;
    for (double& v : plane.matrix) v = small_real(in) / 8.0;
    zjhost::geo::set_analytic_surface(curve, plane);
    if (type == 18) {
      const double origin[3] = {0.0, 0.0, 0.0};
      double rows[9];
      for (double& v : rows) v = small_real(in) / 8.0;
      zjhost::views::set_csys(curve, origin, rows);
    }
  }
  old_surface.periodic[0] = in.u8() & 1;
  for (double& v : old_surface.vector) v = small_real(in);
  zjhost::geo::set_old_entity(surface, old_surface);
  zjhost::geo::AnalyticSurface data;
  data.orientation = in.u8() % 5;
  data.value = small_real(in);
  for (double& v : data.axis) v = small_real(in) / 8.0;
  for (double& v : data.point) {
    v = small_real(in);
    if (in.u8() < 16) v *= 100.0;  // far out: beyond the kernel's box once scaled
  }
  data.angle = small_real(in) / 16.0;
  for (double& v : data.matrix) v = small_real(in) / 8.0;
  zjhost::geo::set_analytic_surface(surface, data);
  // The face: its boxes, trimming and loops of edges whose curves are lines.
  zjhost::ev::OldFaceShape geometry;
  geometry.shape = shape_of(in);
  zjhost::ev::set_old_face(face, geometry);
  zjhost::geo::OldEntity old;
  for (double& v : old.box) v = small_real(in) / 8.0;
  for (double& v : old.stored_box) v = small_real(in);
  old.untrimmed = in.u8() % 3 == 0 ? 0 : 1;
  const int loops = in.u8() % 4;
  for (int l = 0; l < loops; ++l) {
    const int edges = in.u8() % 6;
    std::vector<tag_t> ring, edge_curves;
    std::vector<int> edge_senses;
    for (int e = 0; e < edges; ++e) {
      const tag_t edge = zjhost::rm::create_entity(rm, 15, 0);
      made.push_back(edge);
      ring.push_back(edge);
      tag_t curve = NULL_TAG;
      if ((in.u8() & 7) != 0) {
        curve = zjhost::rm::create_entity(rm, 3, 0);
        made.push_back(curve);
        double a[3], b[3];
        for (double& v : a) v = small_real(in);
        for (double& v : b) v = small_real(in);
        zjhost::kernel::set_line_edge(curve, a, b);
        zjhost::geo::OldEntity range;
        range.range[1] = small_real(in);
        zjhost::geo::set_old_entity(curve, range);
      }
      edge_curves.push_back(curve);
      edge_senses.push_back((in.u8() & 1) != 0 ? 1 : -1);
    }
    for (std::size_t e = 0; e < ring.size(); ++e) {
      zjhost::geo::OldEntity edge;
      const int next = in.u8();
      edge.curve = edge_curves[e];
      edge.sense = edge_senses[e];
      edge.next = next < 200 ? ring[(e + 1) % ring.size()]
                             : varnel_fuzz::made_entity(made, static_cast<std::uint8_t>(next - 200));
      zjhost::geo::set_old_entity(ring[e], edge);
    }
    old.loops.emplace_back(1 + (in.u8() & 1), ring.empty() ? NULL_TAG : ring.front());
  }
  zjhost::geo::set_old_entity(face, old);
  if ((in.u8() & 3) == 0) {
    zjhost::rm::Record box;
    for (int k = 0; k < 4; ++k) box.elements.push_back(zjhost::rm::Element::Real(small_real(in) / 8.0));
    zjhost::rm::add_record(face, 202388928, std::move(box), false);
  }
  // What only the kernel can judge: crossings of a general profile, the class of a
  // surface of revolution, a bounded plane refused.
  if ((in.u8() & 1) != 0) {
    const int crossings = in.u8() % 5;
    zjhost::answers().push_int("incucu", crossings);
    for (int c = 0; c < crossings; ++c) zjhost::answers().push_real("incucu", small_real(in) / 16.0);
  }
  if ((in.u8() & 1) != 0) zjhost::answers().push_int("crrvsu.class", kShapeClasses[in.u8() % 4]);
  if ((in.u8() & 1) != 0) zjhost::answers().push_int("pxbpln", in.u8() % 3);
  int ifail = 0;
  const int option = 12, on = 1;
  const double zero = 0.0;
  seintp(&option, &on, &zero, &ifail);
  unsigned f = face, body = 0;
  int given = 0, trim_3d = 0, status = 0, error = 0;
  double tolerances[2] = {0.01, 0.001};
  try {
    kcsush(&f, tolerances, &given, &trim_3d, &body, &status, &error);
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  merrorflush();
  if (zjhost::kernel::live_lists() != 0 || zjhost::live_blocks() != 0 || zjhost::ev::live_blocks() != 0 ||
      zjhost::ev::live_banded() != 0 || zjhost::evc::live_evaluators() != 0)
    std::abort();
  // Bytes left over feed a fitted spline surface.
  if (in.more()) fitted_surfaces(in, rm);
}

// One old ruled or blend surface from the bytes, then both B-surface rebuilds.
struct FuzzCurve {
  ZF_CURVE_struct_s curve;
  EVC_bcurve_s bcurve;
  ZF_CURVE_elements_s elements;
  std::vector<double> knots, poles, points;
};

void fuzz_curve(Bytes& in, FuzzCurve* c) {
  const int kinds[] = {2, 8, 9, 5};
  c->curve.kind = kinds[in.u8() % 4];
  c->curve.start = small_real(in) / 8.0;
  c->curve.scale = small_real(in) / 8.0;
  for (double& v : c->curve.point) v = small_real(in);
  if (c->curve.kind == 8) {
    const int n = in.u8() % 7;
    double t = small_real(in);
    for (int i = 0; i < n; ++i) {
      t += (static_cast<int>(in.u8()) - 32) / 64.0;  // may repeat or fall back
      c->points.push_back(t);
      for (int k = 0; k < 6; ++k) c->points.push_back(small_real(in));
    }
    c->elements.count = n;
    c->elements.elements = c->points.empty() ? nullptr : c->points.data();
    c->curve.spline = &c->elements;
  } else if (c->curve.kind == 9) {
    const int order = 1 + in.u8() % 5;
    const int n = order + in.u8() % 5;
    double k = small_real(in);
    for (int i = 0; i < n + order; ++i) {
      k += (in.u8() % 4) / 4.0;
      c->knots.push_back(k);
    }
    for (int i = 0; i < n; ++i) {
      const double w = (in.u8() & 3) == 0 ? 0.25 + in.u8() / 64.0 : 1.0;
      for (int d = 0; d < 3; ++d) c->poles.push_back(small_real(in) * w);
      c->poles.push_back(w);
    }
    c->bcurve.order = order;
    c->bcurve.n_poles = n;
    c->bcurve.knots = c->knots.data();
    c->bcurve.poles = c->poles.data();
    c->bcurve.extend = in.u8() & 1;
    c->curve.bcurve = &c->bcurve;
    c->curve.polynomial = in.u8() & 1;
  }
}

void ruled_and_blend(Bytes& in) {
  const int kinds[] = {21, 16, 23, 22};
  FuzzCurve curves[3], inner_curves[2];
  SURF surface, inner;
  surface.kind = kinds[in.u8() % 4];
  for (double& v : surface.box) v = small_real(in) / 4.0;
  surface.closed[0] = (in.u8() % 8) == 0 ? 1 : 0;
  surface.closed[1] = (in.u8() % 8) == 0 ? 1 : 0;
  const int n = in.u8() % 4;
  for (int i = 0; i < n; ++i) {
    fuzz_curve(in, &curves[i]);
    surface.curves[i] = &curves[i].curve;
  }
  if (surface.kind == 16 && (in.u8() & 1) != 0) {
    inner.kind = 21;
    for (int i = 0; i < 2; ++i) {
      fuzz_curve(in, &inner_curves[i]);
      inner.curves[i] = &inner_curves[i].curve;
    }
    surface.inner = &inner;
  }
  if ((in.u8() & 7) == 0) zjhost::faults().status(in.u8() % 2 == 0 ? "ev43p0" : "evallo", 1, 1 + in.u8() % 4);
  for (BSURF_DATA* (*rebuild)(SURF*, int*) : {ruled_bsurf, fillet}) {
    int status = -1;
    BSURF_DATA* data = nullptr;
    try {
      data = rebuild(&surface, &status);
    } catch (const Orv::Error::Exception& e) {
      // Storage refused is the storage error; what the rebuild took is given back
      // (the live-block check below).
      if (e.askCode() != SM_ERROR_NO_MEMORY) std::abort();
      continue;
    }
    if ((data == nullptr) == (status == 0) || (data == nullptr && merrorlevel() != 0)) std::abort();
    ev4350(data);
  }
  zjhost::faults().clear();
  if (zjhost::live_blocks() != 0 || zjhost::ev::live_blocks() != 0 || zjhost::ev::live_banded() != 0) std::abort();
}

void wireframe(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_wireframe.prt");
  CONTEXT_set_work_part(part);
  int version = 2 + in.u8() % 7;
  zjhost::set_part_version(part, version);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> curves;
  const int n_curves = in.u8() % 8;
  for (int c = 0; c < n_curves; ++c) {
    const int kind = in.u8() % 4;
    const int types[] = {8, 3, 5, 4};
    const tag_t curve = zjhost::rm::create_entity(rm, types[kind], 0, (in.u8() & 3) == 0 ? 2 : 3);
    curves.push_back(curve);
    if (kind == 0) {
      std::vector<zjhost::geo::SplinePoint> points(in.u8() % 5);
      for (zjhost::geo::SplinePoint& p : points) {
        p.t = (in.u8() & 31) == 0 ? std::nan("") : small_real(in);
        for (double& v : p.point) v = small_real(in);
        for (double& v : p.tangent) v = small_real(in);
      }
      zjhost::geo::set_spline_points(curve, points);
    } else if (kind == 1) {
      zjhost::evc::CurveGeometry g;
      for (double& v : g.start) v = small_real(in);
      for (double& v : g.end) v = small_real(in);
      g.u1 = small_real(in);
      zjhost::evc::set_curve(curve, g);
    } else if (kind == 2) {
      zjhost::evc::Conic conic;
      conic.start = small_real(in);
      conic.end = small_real(in);
      conic.along = conic.across = small_real(in);
      zjhost::evc::set_conic(curve, conic);
    }
    // Parameters stored on another entity, through a record index that may be wrong.
    if ((in.u8() & 1) != 0) {
      const tag_t holder = zjhost::rm::create_entity(rm, 3, 0);
      zjhost::rm::Record stored;
      for (int k = 0; k < 57; ++k) stored.elements.push_back(zjhost::rm::Element::Real(small_real(in)));
      zjhost::rm::add_record(holder, 342249155, std::move(stored));
      zjhost::rm::add_record(
          curve, 872500929,
          zjhost::rm::Record{{zjhost::rm::Element::Tag(holder), zjhost::rm::Element::Int(in.u8() % 3)}});
    }
  }
  auto any_curve = [&]() { return curves.empty() || in.u8() % 8 == 0 ? NULL_TAG : curves[in.u8() % curves.size()]; };
  const int n_planes = in.u8() % 3;
  for (int p = 0; p < n_planes; ++p) {
    const tag_t plane = zjhost::rm::create_entity(rm, 22, 0);
    if ((in.u8() & 1) != 0) zjhost::rm::add_record(plane, 201591200, zjhost::rm::Record{{zjhost::rm::Element::Real(small_real(in))}});
    if ((in.u8() & 1) != 0) zjhost::rm::add_record(plane, 68032, zjhost::rm::Record{{zjhost::rm::Element::Int(in.u8() % 3)}});
    const int loops = in.u8() % 4;
    for (int l = 0; l < loops; ++l) {
      const tag_t loop = (in.u8() & 15) == 0 ? any_curve() : zjhost::rm::create_entity(rm, 10, 0);
      zjhost::rm::add_record(plane, 68065, zjhost::rm::Record{{zjhost::rm::Element::Tag(loop)}});
      if (loop == NULL_TAG) continue;
      const int members = in.u8() % 5;
      for (int m = 0; m < members; ++m) {
        zjhost::rm::Record r{{zjhost::rm::Element::Tag(any_curve())}};
        for (int k = 2; k <= 11; ++k) r.elements.push_back(zjhost::rm::Element::Real(small_real(in)));
        r.partner = 536939073;
        zjhost::rm::add_record(loop, 1116739, std::move(r));
      }
    }
  }
  const char* services[] = {"es0814", "k09003", "es0900", "RM_move_records", "k7410", "es7100", "es2202",
                            "em36", "e7001", "rm310", "RM_condemn_entity", "es7154"};
  const bool fault = (in.u8() & 3) == 0;
  if (fault) zjhost::faults().raise(services[in.u8() % 12], 4711, 1 + in.u8() % 3);
  zjhost::block("acom")->set_int(4820, 9);
  try {
    int revision = version;
    convert_bounded_planes(&revision, &version);
    convert_type8_curves();
  } catch (const Orv::Error::Exception& e) {
    if (!fault || e.askCode() != 4711) throw;
  }
  zjhost::faults().clear();
  if (zjhost::block("acom")->get_int(4820) != 9) std::abort();
}

void surface_fixups(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_surface_fixups.prt");
  CONTEXT_set_work_part(part);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int kEntityTypes[] = {2, 3, 5, 9, 16, 17, 18, 19, 20, 21, 23, 24, 22, 71, 72, 10};
  const int kLinks[][2] = {{67489, 536938401},       {67713, 536938625}, {67681, 536938593},
                           {1342775267, 1879646179}, {68065, 0},         {1116739, 0}};
  std::vector<tag_t> made;
  const int n = in.u8() % 15;
  for (int k = 0; k < n; ++k) {
    const int type = kEntityTypes[in.u8() % 16];
    const int subtype = type == 71 ? 23 + in.u8() % 2 : in.u8() % 3;
    made.push_back(zjhost::rm::create_entity(rm, type, subtype, (in.u8() & 7) == 0 ? 2 : 3));
  }
  for (tag_t t : made) {
    zjhost::geo::OldEntity e;
    for (double& v : e.range) v = small_real(in);
    for (double& v : e.box) v = small_real(in);
    e.next = varnel_fuzz::made_entity(made, in.u8());
    if ((in.u8() & 3) == 0) e.loops.emplace_back(1 + in.u8() % 2, varnel_fuzz::made_entity(made, in.u8()));
    for (int k = in.u8() % 4; k > 0; --k) e.u_curves.push_back(varnel_fuzz::made_entity(made, in.u8()));
    for (int k = in.u8() % 3; k > 0; --k) e.v_curves.push_back(varnel_fuzz::made_entity(made, in.u8()));
    zjhost::geo::set_old_entity(t, e);
    std::vector<double> ends(6);
    for (double& v : ends) v = small_real(in);
    zjhost::ev::set_old_data(t, ends);
    std::vector<zjhost::geo::SplinePoint> points(in.u8() % 4);
    for (auto& p : points) {
      p.t = small_real(in);
      for (double& v : p.point) v = small_real(in) / 64.0;
      for (double& v : p.tangent) v = small_real(in);
    }
    zjhost::geo::set_spline_points(t, points);
    for (int k = in.u8() % 5; k > 0; --k) {
      const auto& l = kLinks[in.u8() % 6];
      const tag_t target = varnel_fuzz::made_entity(made, in.u8());
      if (target == NULL_TAG) continue;
      const int one = 1;
      rm204(&t, &l[0], &l[1], &one, &target);
    }
  }
  for (int k = in.u8() % 6; k > 0; --k) zjhost::answers().push_int("em05", in.u8() % 3);
  zjhost::block("acom")->set_int(4820, 9);
  int current = 47, revision = in.u8() % 5;
  try {
    fixsrf_convert_surfaces(&current, &revision);
    fixsrf_unshare_defining_curves();
    fixsrf_unshare_boundary_curves();
    for (tag_t t : std::vector<tag_t>(made)) {
      if (es0001(&t) != 22 || (RM_ask_entity_state(t) & 3) != 3) continue;
      int version = 4 + in.u8() % 5;
      tag_t created = NULL_TAG;
      bplane_convert_v5_to_v7(t, NULL_TAG, &version, &created);
    }
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  if (zjhost::block("acom")->get_int(4820) != 9) std::abort();
}

// A real from the input: mostly small, sometimes raw (NaN, infinities, huge).
double plane_real(Bytes& in) { return (in.u8() & 15) == 0 ? in.value<double>() : small_real(in); }

void plane_curves(Bytes& in) {
  const int types[] = {3, 4, 5, 6, 7, 8, 9, 12};
  const int type = types[in.u8() % 8];
  const int subtype = in.u8() % 6;
  CONTEXT_set_work_part(zjhost::create_part("fuzz_plane_curves.prt"));
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  const tag_t plane = zjhost::rm::create_entity(rm_part, 22, 0);
  const tag_t curve = zjhost::rm::create_entity(rm_part, type, subtype);
  zjhost::evc::OldCurve c;
  for (double* v : {c.p0, c.p1, c.centre, c.x, c.y})
    for (int k = 0; k < 3; ++k) v[k] = plane_real(in);
  c.a = plane_real(in);
  c.b = plane_real(in);
  c.range[0] = plane_real(in);
  c.range[1] = (in.u8() & 3) == 0 ? c.range[0] : c.range[0] + plane_real(in);
  const int points = in.u8() % 24;
  double t = 0.0;
  for (int i = 0; i < points; ++i) {
    t += (in.u8() & 7) == 0 ? -small_real(in) : std::abs(small_real(in));
    c.defining.push_back(t);
    for (int k = 0; k < 6; ++k) c.defining.push_back(plane_real(in));
  }
  c.order = in.u8() % 7;
  const int poles = in.u8() % 16;
  for (int i = 0; i < poles; ++i)
    for (int k = 0; k < 4; ++k) c.poles.push_back(k == 3 && (in.u8() & 3) != 0 ? 1.0 : plane_real(in));
  double knot = 0.0;
  for (int i = 0; i < poles + c.order; ++i) {
    knot += (in.u8() & 3) == 0 ? 0.0 : std::abs(small_real(in));
    c.knots.push_back(knot);
  }
  zjhost::evc::set_old_curve(curve, c);
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if ((in.u8() & 1) != 0)
    for (double& v : matrix) v = plane_real(in);
  zjhost::geo::AnalyticSurface frame;
  for (double& v : frame.point) v = plane_real(in);
  zjhost::geo::set_analytic_surface(plane, frame);
  zjhost::evc::set_plane_scale(plane, (in.u8() & 3) == 0 ? plane_real(in) : 1.0);
  const double tolerance = (in.u8() & 3) == 0 ? plane_real(in) : 0.01;
  tag_t made = NULL_TAG;
  double box[4];
  CURVE_transform_by_type(&curve, matrix, &tolerance, &plane, &made, box);
  if (zjhost::files::open_work_files() != 0) std::abort();
  for (tag_t e : zjhost::rm::entities_of_type(rm_part, 7))
    if (e != curve && e != made && zjhost::rm::find_entity(e)->subtype() == 0) std::abort();

  // A list of entries from the bytes, reduced.
  const tag_t list = zjhost::rm::create_entity(rm_part, 7, 0);
  const int n = in.u8() + in.u8() / 6;
  std::vector<double> ts;
  for (int i = 1; i <= n; ++i) {
    double e[5];
    for (double& v : e) v = (in.u8() & 31) == 0 ? in.value<double>() : small_real(in);
    e[0] = i;
    es_write_point_pair_record(&list, &i, &e[0], e + 1, e + 3);
    ts.push_back(e[0]);
  }
  const double tol_d = (in.u8() & 3) == 0 ? plane_real(in) : 0.01;
  const double tol_a = (in.u8() & 3) == 0 ? plane_real(in) : 0.01;
  PT2D_reduce_point_list(&plane, &list, &tol_d, &tol_a);
  int kept = 0;
  es0730(&list, &kept);
  if (kept > n || (n >= 2 && kept < 2)) std::abort();
  double previous = 0.0;
  for (int i = 1; i <= kept; ++i) {
    double e[5];
    es0710(&list, &i, e);
    if (!(e[0] > previous) || std::find(ts.begin(), ts.end(), e[0]) == ts.end()) std::abort();
    if ((i == 1 && n >= 1 && e[0] != 1.0) || (i == kept && n >= 1 && e[0] != n)) std::abort();
    previous = e[0];
  }
}

}  // namespace

namespace {

void splines(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_splines.prt");
  CONTEXT_set_work_part(part);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int old_points = zjhost::rm::rtc(218), slope_records = zjhost::rm::rtc(128);
  const int count = in.u8() % 17;
  for (int i = 0; i < count; ++i) {
    const tag_t spline = zjhost::rm::create_entity(rm, 9, 0);
    const std::uint8_t flags = in.u8();
    zjhost::spline::Spline s;
    // The spline its own prototype, or another entity.
    s.prototype = (flags & 1) != 0 ? zjhost::rm::create_entity(rm, 100, 0) : spline;
    s.completeness = in.u8() % 4;
    s.validation = in.u8() % 4;
    s.error_code = in.u8();
    s.kinds[1] = (flags & 2) != 0 ? 4 : in.u8() % 8;
    s.has_defining_data = (flags & 4) == 0;
    const int points = in.u8() % 7;
    for (int k = 0; k < 3 * points; ++k) {
      s.points.push_back(in.value<double>());
      s.auto_slopes.push_back((flags & 8) != 0 ? 0.0 : in.value<double>());
    }
    const int slopes = points == 0 ? 0 : in.u8() % (points + 1);
    for (int k = 0; k < slopes; ++k) {
      s.slope_points.push_back(static_cast<std::int8_t>(in.u8()) % (points + 1));
      s.slope_types.push_back(in.u8() % 3);
      for (int c = 0; c < 3; ++c) s.slopes.push_back((flags & 8) != 0 ? 0.0 : in.value<double>());
    }
    zjhost::spline::set_spline(spline, s);
    const tag_t prototype = s.prototype;
    const int records = in.u8() % 5;
    for (int r = 0; r < records; ++r) {
      zjhost::rm::Record record;
      const int elements = in.u8() % 6;
      for (int e = 0; e < elements; ++e)
        record.elements.push_back(e < 3 ? zjhost::rm::Element::Real(in.value<double>())
                                        : zjhost::rm::Element::Int(in.value<std::int32_t>()));
      zjhost::rm::add_record(prototype, old_points, std::move(record));
    }
    if ((flags & 16) != 0)
      zjhost::rm::add_record(prototype, slope_records, zjhost::rm::Record{{zjhost::rm::Element::Int(1)}});
    if ((flags & 32) != 0) UPDATE_log_entity_to_delete(prototype);
  }
  try {
    convert_spline_defining_data();
    check_bad_splines();
  } catch (const Orv::Error::Exception& e) {
    std::fprintf(stderr, "host error %d\n", e.askCode());
    std::abort();
  }
  if (zjhost::spline::live_structures() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  if (size > 0 && data[0] == 'B') {
    in.u8();
    bspline(in);
    return 0;
  }
  if (size > 0 && data[0] == 'F') {
    in.u8();
    faces(in);
    return 0;
  }
  if (size > 0 && data[0] == 'T') {
    in.u8();
    trim_curves(in);
    return 0;
  }
  if (size > 0 && data[0] == 'R') {
    in.u8();
    ruled_and_blend(in);
    return 0;
  }
  if (size > 0 && data[0] == 'X') {
    in.u8();
    surface_fixups(in);
    return 0;
  }
  if (size > 0 && data[0] == 'P') {
    in.u8();
    plane_curves(in);
    return 0;
  }
  if (size > 0 && data[0] == 'S') {
    in.u8();
    surfaces(in);
    return 0;
  }
  if (size > 0 && data[0] == 'K') {
    in.u8();
    splines(in);
    return 0;
  }
  try {
    if (size > 0 && data[0] == 'W') {
      in.u8();
      wireframe(in);
      return 0;
    }
    steps(in);
  } catch (const Orv::Error::Exception& e) {
    // A record the host refuses to read (another kind than stored) is reported; any
    // other misuse of the host (a record or element past the end, a tag that names
    // nothing, a bad argument) is a fault of the steps.
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  return 0;
}
