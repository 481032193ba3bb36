// Fitted spline surfaces of V9 faces: the finishing pipeline's pole diagnosis, split
// creation and box restriction; the ruled, blend and mesh converters with their
// fallbacks; old B-surfaces normalised to [0, 1]; foreign surfaces; the rebuild of an
// offset surface; the net curves of a converted mesh face; and nothing left behind
// when a host call fails.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {
constexpr int kReparamCode = 202376768;

// A straight ruling B-curve of order 2 from a to b (kind 9).
struct Line {
  double knots[4] = {0, 0, 1, 1};
  double poles[8];
  EVC_bcurve_s bcurve;
  ZF_CURVE_struct_s curve;
  Line(double ax, double ay, double az, double bx, double by, double bz)
      : poles{ax, ay, az, 1.0, bx, by, bz, 1.0} {
    bcurve.order = 2;
    bcurve.n_poles = 2;
    bcurve.knots = knots;
    bcurve.poles = poles;
    curve.kind = 9;
    curve.bcurve = &bcurve;
  }
};

// A quarter circle of radius 10 about the z axis at height z, a rational quadratic
// (no bicubic matches it exactly).
struct Arc {
  double knots[6] = {0, 0, 0, 1, 1, 1};
  double poles[12];
  EVC_bcurve_s bcurve;
  ZF_CURVE_struct_s curve;
  explicit Arc(double z) {
    const double w = std::sqrt(0.5);
    const double p[12] = {10, 0, z, 1, 10 * w, 10 * w, z * w, w, 0, 10, z, 1};
    std::copy(p, p + 12, poles);
    bcurve.order = 3;
    bcurve.n_poles = 3;
    bcurve.knots = knots;
    bcurve.poles = poles;
    curve.kind = 9;
    curve.bcurve = &bcurve;
  }
};

// An old spline along x through points at the parameters given, at height (y, z).
struct OldSpline {
  std::vector<double> points;
  ZF_CURVE_elements_s elements;
  ZF_CURVE_struct_s c;
  OldSpline(std::vector<double> t, double y, double z) {
    for (double x : t) points.insert(points.end(), {x, x, y, z, 1.0, 0.0, 0.0});
    c.kind = 8;
    elements.count = static_cast<int>(t.size());
    elements.elements = points.data();
    c.spline = &elements;
  }
};

struct FreshHost {
  FreshHost() { zjhost::reset_all(); }
};

// An old face of a subtype on a surface of a type whose evaluator record is a ruled
// surface (kind 21) between two lines 10 units apart: a plane the host can refit.
struct FittedFace : FreshHost {
  zjhost::testing::PartBuilder pb;
  tag_t face = NULL_TAG, surface = NULL_TAG, c1 = NULL_TAG, c2 = NULL_TAG;
  Line l1{0, 0, 0, 10, 0, 0}, l2{0, 10, 0, 10, 10, 0};
  SURF record;
  double tolerances[2] = {0.01, 0.001};
  explicit FittedFace(int subtype, int surface_type = 0, int record_kind = 21) {
    pb.workPart().entity(9).as("c1").entity(9).as("c2");
    pb.entity(surface_type != 0 ? surface_type : subtype).as("s").entity(71, subtype).as("f");
    pb.link(73665, 536944577, "s").build();
    face = pb.tag("f");
    surface = pb.tag("s");
    c1 = pb.tag("c1");
    c2 = pb.tag("c2");
    zjhost::block("pxsfac")->set_real(0, 1.0);
    zjhost::block("pxsfac")->set_real(8, 1.0);
    zjhost::geo::OldEntity s;
    s.defining = {c1, c2};
    zjhost::geo::set_old_entity(surface, s);
    record.kind = record_kind;
    record.curves[0] = &l1.curve;
    record.curves[1] = &l2.curve;
    set_record();
  }
  void set_record() { zjhost::ev::set_old_surface(face, record); }
  void face_box(double u0, double u1, double v0, double v1, bool trimmed = false) {
    zjhost::geo::OldEntity e;
    e.box[0] = e.stored_box[0] = u0;
    e.box[1] = e.stored_box[1] = u1;
    e.box[2] = e.stored_box[2] = v0;
    e.box[3] = e.stored_box[3] = v1;
    e.untrimmed = trimmed ? 0 : 1;
    zjhost::geo::set_old_entity(face, e);
  }
  void fraction_box(double u0, double u1, double v0, double v1) {
    const int code = 202388928, four = 4;
    const double box[4] = {u0, u1, v0, v1};
    rm203(&face, &code, &four, box);
  }
};

struct Converted {
  int surface = -7, status = -7, error = -7, fit = -7, poles = -7, knots = -7;
};

Converted run21(FittedFace& f) {
  Converted c;
  kc21sh(f.face, f.tolerances, &c.surface, &c.status, &c.error, &c.fit, &c.poles, &c.knots);
  return c;
}
Converted run23(FittedFace& f) {
  Converted c;
  kc23sh(f.face, f.tolerances, &c.surface, &c.status, &c.error, &c.poles);
  return c;
}
Converted run24(FittedFace& f) {
  Converted c;
  kc24sh(f.face, f.tolerances, &c.surface, &c.status, &c.error, &c.fit, &c.poles);
  return c;
}
Converted run43(FittedFace& f) {
  Converted c;
  kc43sh(f.face, &c.surface, &c.status, &c.error, &c.knots, &c.poles);
  return c;
}

// An old B-surface of 2 x 2 poles (a 10 x 10 plane) with knots over [a, b] in u.
zjhost::ev::OldBsurface plane_bsurface(double a = 0.0, double b = 1.0, double weight = 1.0) {
  zjhost::ev::OldBsurface d;
  d.knots_u = {a, a, b, b};
  d.knots_v = {0, 0, 1, 1};
  d.poles = {0, 0, 0, 1, 0, 10, 0, 1, 10, 0, 0, 1, 10, 10, 0, weight};
  return d;
}

int calls(const char* name) { return static_cast<int>(zjhost::journal().calls_of(name).size()); }

bool surface_alive(int surface) { return surface != 0 && zjhost::kernel::surface(surface) != nullptr; }

void expect_nothing_left() {
  EXPECT_EQ(zjhost::ev::live_surface_records(), 0);
  EXPECT_EQ(zjhost::ev::live_curve_evaluators(), 0);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
}

TEST(FittedSurfaces, SplineParametersAscendTable) {
  struct Case {
    std::vector<double> params;
    int want;
  } cases[] = {
      {{}, 0},                       // no element: nothing read
      {{0.5}, 0},                    // one element
      {{0, 0.5, 1}, 1},              // ascending
      {{0, 0.5, 0.5, 1}, 1},         // equal neighbours
      {{0, 0.5, 0.5 - 5e-11, 1}, 1},  // a drop within 1e-10
      {{0, 0.5, 0.5 - 2e-10, 1}, 0},  // a real drop
      {{1, 2, 3, 1}, 0},              // first and last coincide
      {{0, 1e-11}, 0},                // ends within 1e-10
  };
  for (const Case& c : cases) {
    std::vector<double> elements;
    for (double p : c.params) elements.insert(elements.end(), {p, 0, 0, 0, 0, 0, 0});
    ZF_CURVE_elements_s block;
    block.count = static_cast<int>(c.params.size());
    block.elements = elements.empty() ? nullptr : elements.data();
    ZF_CURVE_struct_s curve;
    curve.kind = 8;
    curve.spline = &block;
    EXPECT_EQ(curve_struct_params_ascending(&curve), c.want) << c.params.size();
  }
  EXPECT_EQ(curve_struct_params_ascending(nullptr), 0);
}

// Pole diagnosis: counts 0, 1 and 10 pass, 2 to 9 and above 10 reject the ruled and
// B-surface kinds with 999; blend and mesh kinds take any count. The kind gives the
// poles flag.
TEST(FittedSurfaces, PoleDiagnosisCountAndKind) {
  struct Case {
    int count, kind;
    bool rejected;
    int poles;
  } cases[] = {{0, 0, false, 0}, {1, 2, false, 2}, {10, 33, false, 3}, {2, 5, true, 0},
               {9, 22, true, 0}, {11, 30, true, 0}, {10, 20, false, 2}, {1, 7, false, 1}};
  for (const Case& c : cases) {
    for (int converter : {21, 43, 24, 23}) {
      FittedFace f(converter);
      if (converter == 43) zjhost::ev::set_old_bsurface(f.surface, plane_bsurface());
      zjhost::kernel::queue_check_faults({13806});  // the trial sheet
      zjhost::answers().push_int("kc43dg.count", c.count);
      zjhost::answers().push_int("kc43dg.kind", c.kind);
      const Converted r = converter == 21   ? run21(f)
                          : converter == 43 ? run43(f)
                          : converter == 24 ? run24(f)
                                            : run23(f);
      const bool counted = converter == 21 || converter == 43;
      SCOPED_TRACE(std::to_string(converter) + " count " + std::to_string(c.count));
      if (counted && c.rejected) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error, 999);
        EXPECT_EQ(r.surface, 0);
      } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.error, 0);
        EXPECT_TRUE(surface_alive(r.surface));
        if (!c.rejected) {
          EXPECT_EQ(r.poles, c.poles);
        }
      }
      expect_nothing_left();
    }
  }
}

TEST(FittedSurfaces, CleanTrialSheetSkipsDiagnosisAndSplitCountsChooseTheCreation) {
  struct Case {
    int cu, cv;
    bool split;
  } cases[] = {{0, 0, false}, {3, 0, true}, {0, 2, true}};
  for (const Case& c : cases) {
    FittedFace f(24);
    zjhost::journal().watch("pxbss2");
    zjhost::journal().watch("pxbss1");
    zjhost::answers().push_int("kc43ck.u", c.cu);
    zjhost::answers().push_int("kc43ck.v", c.cv);
    const Converted r = run24(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(surface_alive(r.surface));
    EXPECT_EQ(calls("kc43dg"), 0);
    EXPECT_EQ(calls("pxbss2"), c.split ? 1 : 0);
    EXPECT_EQ(calls("pxbss1"), c.split ? 1 : 2);  // the trial sheet, then the surface
  }
}

// A ruled surface: a positive v count alone does not split, a closed surface takes
// the split count of its rulings and skips the continuity check.
TEST(FittedSurfaces, RuledSplitCounts) {
  {
    FittedFace f(21);
    zjhost::answers().push_int("kc43ck.v", 2);
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(calls("pxbss2"), 0);
  }
  {
    // Closed in u: the rulings' split count, without the continuity check.
    FittedFace f(21);
    f.record.closed[0] = 1;
    f.set_record();
    zjhost::journal().watch("pxbss2");
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(calls("kc43ck"), 0);
    const auto splits = zjhost::journal().calls_of("pxbss2");
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].args[0], "2");
    EXPECT_EQ(splits[0].args[1], "0");
  }
  {
    // No storage for the ruled B-surface's data: the storage error, not a refit that
    // would make another surface; nothing is left taken.
    FittedFace f(21);
    f.record.closed[0] = 1;
    f.set_record();
    zjhost::faults().status("ev43p0", 1);
    int code = 0;
    try {
      run21(f);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    zjhost::faults().clear();
    EXPECT_EQ(code, SM_ERROR_NO_MEMORY);
    EXPECT_EQ(calls("kc43ck"), 0);
    expect_nothing_left();
  }
  double zeros[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  Line flat(0, 0, 0, 0, 0, 0);
  std::copy(zeros, zeros + 8, flat.poles);
  ZF_CURVE_struct_s a = flat.curve, b = flat.curve;
  EXPECT_EQ(kc21sh_ask_split_count(&a, &b), 1);
  Line l(0, 0, 0, 10, 0, 0);
  EXPECT_EQ(kc21sh_ask_split_count(&l.curve, &l.curve), 2);
}

// The u range of a ruled face reaches its fraction box below 0 or above 1 only past
// 1e-10; both rulings are trimmed to it (exchanged for a reversed curve).
TEST(FittedSurfaces, RuledRangeExtendsRulingsBeyondTheUnitRange) {
  {
    FittedFace f(21);
    f.fraction_box(-0.5, 1.0, 0.0, 1.0);
    zjhost::geo::AnalyticSurface a;
    a.orientation = 2;  // curve 2 runs reversed
    zjhost::geo::set_analytic_surface(f.surface, a);
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 0);
    const auto trims = zjhost::journal().calls_of("crvtrm_edit_curve");
    ASSERT_EQ(trims.size(), 2u);
    EXPECT_EQ(std::stod(trims[0].args[0]), -0.5);
    EXPECT_EQ(std::stod(trims[0].args[1]), 1.0);
    EXPECT_EQ(std::stod(trims[1].args[0]), 1.0);
    EXPECT_EQ(std::stod(trims[1].args[1]), -0.5);
    expect_nothing_left();
  }
  {
    FittedFace f(21);
    f.fraction_box(-1e-11, 1.0, 0.0, 1.0);
    EXPECT_EQ(run21(f).status, 0);
    EXPECT_EQ(calls("crvtrm_edit_curve"), 0);
  }
  {
    FittedFace f(21);
    f.fraction_box(-0.5, 1.0, 0.0, 1.0);
    zjhost::faults().status("crvtrm_edit_curve", 1);
    const Converted r = run21(f);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.surface, 0);
    expect_nothing_left();
  }
}

TEST(FittedSurfaces, RuledFailuresAndFallbacks) {
  {  // an old spline ruling whose parameters do not ascend: bad knots
    FittedFace f(21);
    std::vector<double> elements = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ZF_CURVE_elements_s block{3, elements.data()};
    ZF_CURVE_struct_s spline;
    spline.kind = 8;
    spline.spline = &block;
    f.record.curves[0] = &spline;
    f.set_record();
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, 999);
  }
  {  // closed in v: no ruled B-surface, the refit of the whole face
    FittedFace f(21);
    f.record.closed[1] = 1;
    f.set_record();
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(surface_alive(r.surface));
    EXPECT_EQ(zjhost::ev::allocations("ruled_bsurf:1"), 0);
    EXPECT_EQ(calls("kc43ck"), 1);
  }
  {  // a ruling without B-curve data and a status of 1 or more: the refit, past tolerance
    FittedFace f(21);
    zjhost::answers().push_int("em0961", 3);
    zjhost::journal().watch("em0961");
    f.tolerances[0] = 1e-9;
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(surface_alive(r.surface));
    EXPECT_EQ(calls("ruled_bsurf"), 0);
  }
  {  // no ruled B-surface (closed in v) and the refit finds nothing to fit: nothing made
    FittedFace f(21, 21, 16);
    f.record.closed[1] = 1;
    f.set_record();
    const Converted r = run21(f);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.surface, 0);
    expect_nothing_left();
  }
  {  // a knot check that fails ends it
    FittedFace f(21);
    zjhost::answers().push_int("em0929", 2);
    EXPECT_EQ(run21(f).status, -1);
    expect_nothing_left();
  }
}

// A conic of subtype 4 is fitted through the host's curve fit, and so is its partner
// arc; other rulings go through the host's B-curve conversion.
TEST(FittedSurfaces, FittedConicRulings) {
  struct Case {
    int type1, subtype1, type2;
    int fits;
  } cases[] = {{6, 4, 5, 2}, {5, 0, 6, 0}, {6, 4, 3, 1}};
  for (const Case& c : cases) {
    FittedFace f(21);
    const tag_t rm = zjhost::rm_part_of(zjhost::work_part());
    zjhost::geo::OldEntity s;
    s.defining = {zjhost::rm::create_entity(rm, c.type1, c.subtype1), zjhost::rm::create_entity(rm, c.type2, 0)};
    zjhost::geo::set_old_entity(f.surface, s);
    const Converted r = run21(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(calls("crvfit"), c.fits);
    EXPECT_EQ(calls("em0961"), 2 - c.fits);
    expect_nothing_left();
  }
}

TEST(FittedSurfaces, BlendSplitsClosedDirectionsAndFallsBack) {
  {  // closed both ways, no blend B-surface: the refit drops the split counts
    FittedFace f(23);
    f.record.closed[0] = f.record.closed[1] = 1;
    f.set_record();
    const Converted r = run23(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(calls("pxbss2"), 0);
    EXPECT_EQ(calls("kc43ck"), 1);
    EXPECT_EQ(calls("kc43fx"), 1);
  }
  {  // storage for the blend's poles refused: the storage error, nothing made or left
    OldSpline a({0, 1}, 0, 0), b({0, 1}, 1, 0), c({0, 1}, 0, 2);
    auto blend_face = [&] {
      auto f = std::make_unique<FittedFace>(23, 23, 23);
      f->record.curves[0] = &a.c;
      f->record.curves[1] = &b.c;
      f->record.curves[2] = &c.c;
      f->set_record();
      return f;
    };
    int nth = 0;
    {
      auto f = blend_face();
      zjhost::journal().watch("evallo");
      EXPECT_EQ(run23(*f).status, 0);  // the blend itself converts
      EXPECT_EQ(zjhost::ev::allocations("fillet:1"), 1);
      const auto allocations = zjhost::journal().calls_of("evallo");
      for (std::size_t i = 0; i < allocations.size() && nth == 0; ++i)
        if (allocations[i].line() == "evallo(\"fillet:1\")") nth = static_cast<int>(i) + 1;
    }
    ASSERT_GT(nth, 0);
    zjhost::reset_all();
    auto f = blend_face();
    zjhost::faults().status("evallo", 1, nth);
    int code = 0;
    try {
      run23(*f);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    zjhost::faults().clear();
    EXPECT_EQ(code, SM_ERROR_NO_MEMORY);
    expect_nothing_left();
  }
  {  // nothing to refit
    FittedFace f(23, 23, 23);
    EXPECT_EQ(run23(f).status, -1);
    expect_nothing_left();
  }
}

TEST(FittedSurfaces, MeshFitFlagAndFailure) {
  {
    FittedFace f(24);
    Arc a1(0), a2(10);
    f.record.curves[0] = &a1.curve;
    f.record.curves[1] = &a2.curve;
    f.set_record();
    f.tolerances[0] = 1e-12;
    f.tolerances[1] = 1e-12;
    const Converted r = run24(f);
    EXPECT_EQ(r.fit, 1);
    EXPECT_EQ(r.status, 0);
  }
  {
    FittedFace f(24, 24, 16);
    EXPECT_EQ(run24(f).status, -1);
  }
  {
    FittedFace f(24);
    zjhost::faults().status("pxbss1", 5, 2);  // the surface, after the trial sheet
    const Converted r = run24(f);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, 5);
    EXPECT_EQ(r.surface, 0);
    expect_nothing_left();
  }
}

// A bad fault in the result of a trimmed face remakes the surface over its box clamped
// into [0, 1], with the unclamped box as the reparameterisation record; a face that is
// not trimmed on its own, or a clean check, keeps the surface.
TEST(FittedSurfaces, BoxRestriction) {
  for (int fault : {13806, 13808, 0}) {
    for (bool trimmed : {true, false}) {
      FittedFace f(24);
      f.face_box(-0.25, 0.75, 0.25, 1.5, trimmed);
      zjhost::kernel::queue_check_faults({});  // the trial sheet
      if (fault != 0) zjhost::kernel::queue_check_faults({fault});
      zjhost::journal().watch("pxbss1");
      const Converted r = run24(f);
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(surface_alive(r.surface));
      const bool restricted = trimmed && fault != 0;
      EXPECT_EQ(calls("em4341"), restricted ? 1 : 0) << fault << trimmed;
      EXPECT_EQ(calls("pxbss1"), restricted ? 3 : 2);
      const std::vector<double> record = zjhost::testing::simple_reals(f.surface, kReparamCode);
      if (restricted) {
        EXPECT_EQ(record, (std::vector<double>{-0.25, 0.75, 0.25, 1.5}));
      } else {
        EXPECT_TRUE(record.empty());
      }
      expect_nothing_left();
    }
  }
  {  // the restricted data cannot be made: the first surface stays
    FittedFace f(24);
    f.face_box(-0.25, 0.75, 0.25, 1.5, true);
    zjhost::kernel::queue_check_faults({});
    zjhost::kernel::queue_check_faults({13806});
    zjhost::faults().status("em4341", 1);
    const Converted r = run24(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(surface_alive(r.surface));
    EXPECT_TRUE(zjhost::testing::simple_reals(f.surface, kReparamCode).empty());
  }
}

TEST(FittedSurfaces, OldBsurfaceDomainNormalised) {
  FittedFace f(43);
  f.face_box(2.0, 5.0, 0.0, 1.0);
  zjhost::ev::set_old_bsurface(f.surface, plane_bsurface(2.0, 5.0));
  const Converted r = run43(f);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(surface_alive(r.surface));
  EXPECT_EQ(zjhost::testing::simple_reals(f.surface, kReparamCode), (std::vector<double>{2, 5, 0, 1}));
  double box[4];
  es7153(&f.face, box);
  EXPECT_DOUBLE_EQ(box[0], 0.0);
  EXPECT_DOUBLE_EQ(box[1], 1.0);
  EXPECT_EQ(calls("em4341"), 0);  // nothing to extend
  // Already on [0, 1]: no record, the box kept.
  FittedFace g(43);
  g.face_box(0.25, 0.5, 0.0, 1.0);
  zjhost::ev::set_old_bsurface(g.surface, plane_bsurface());
  EXPECT_EQ(run43(g).status, 0);
  EXPECT_TRUE(zjhost::testing::simple_reals(g.surface, kReparamCode).empty());
  es7153(&g.face, box);
  EXPECT_DOUBLE_EQ(box[0], 0.25);
}

TEST(FittedSurfaces, OldBsurfaceWeightsKnotRepairsAndExtension) {
  {
    FittedFace f(43);
    zjhost::ev::set_old_bsurface(f.surface, plane_bsurface(0, 1, 0.0));
    const Converted r = run43(f);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, 999);
    expect_nothing_left();
  }
  struct Case {
    int fx, fx_old, status, knots;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}, {0, 1, 0, 2}, {-1, 0, -1, 0}, {0, -1, -1, 0}};
  for (const Case& c : cases) {
    FittedFace f(43);
    zjhost::ev::set_old_bsurface(f.surface, plane_bsurface());
    zjhost::answers().push_int("kc43fx", c.fx);
    zjhost::answers().push_int("kc43fx_old", c.fx_old);
    const Converted r = run43(f);
    EXPECT_EQ(r.status, c.status) << c.fx << " " << c.fx_old;
    EXPECT_EQ(r.knots, c.knots) << c.fx << " " << c.fx_old;
    expect_nothing_left();
  }
  {  // no old data
    FittedFace f(43);
    EXPECT_EQ(run43(f).status, -1);
  }
  {  // a face box beyond [0, 1] extends the data
    FittedFace f(43);
    f.face_box(-0.5, 1.0, 0.0, 1.0 + 1e-12);
    zjhost::ev::set_old_bsurface(f.surface, plane_bsurface());
    zjhost::journal().watch("em4341");
    EXPECT_EQ(run43(f).status, 0);
    const auto ext = zjhost::journal().calls_of("em4341");
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(std::stod(ext[0].args[0]), -0.5);
    EXPECT_EQ(std::stod(ext[0].args[3]), 1.0);
    expect_nothing_left();
  }
  double box[4] = {-0.5, 1.0 + 1e-10, 0.0, 1.0 + 2e-10};
  kc43sh_clamp_box(box);
  EXPECT_EQ(box[1], 1.0);       // 1e-10 / 1.5 of the width
  EXPECT_EQ(box[3], 1.0 + 2e-10);  // 2e-10 of the width
}

TEST(FittedSurfaces, ForeignSurface) {
  {
    FittedFace f(66, 66);
    const tag_t target = f.c1;
    const int code = 87041, one = 1;
    rm204(&f.surface, &code, &code, &one, &target);
    const Converted r = [&] {
      Converted c;
      kc66sh(f.face, &c.surface, &c.status, &c.error);
      return c;
    }();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(surface_alive(r.surface));
    EXPECT_TRUE(zjhost::testing::simple_tags(f.surface, 87041).empty());
    EXPECT_EQ(zjhost::testing::simple_tags(f.surface, 201415841), std::vector<tag_t>{target});
  }
  struct Case {
    int kind, word, status, error;
  } cases[] = {{66, 0, -2, 1023}, {65, 1, -2, 1023}, {66, 1, 0, 0}, {65, 0, 0, 0}};
  for (const Case& c : cases) {
    FittedFace f(66, 66);
    zjhost::ev::OldFaceShape shape;
    shape.kind = c.kind;
    shape.data_word = c.word;
    zjhost::ev::set_old_face(f.face, shape);
    Converted r;
    kc66sh(f.face, &r.surface, &r.status, &r.error);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
  }
  FittedFace f(66, 66);
  zjhost::answers().push_int("pxfgsu", 12);
  Converted r;
  kc66sh(f.face, &r.surface, &r.status, &r.error);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.error, 12);
  EXPECT_EQ(r.surface, 0);
}

TEST(FittedSurfaces, ForeignSurfacesClosingPass) {
  FittedFace f(66, 66);
  zjhost::answers().push_int("es6732", 1);
  zjhost::answers().push_int("es6732", 0);
  zjhost::journal().watch("es6734");
  kc_finish_foreign_surfaces();
  const auto done = zjhost::journal().calls_of("es6734");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].args[0], std::to_string(f.surface));
}

// The rebuild fits the face's box widened to the surface's bounds, marks the face
// whenever the fit was not negative (also when the creation fails), and sets the
// rebuild words of the surface and its base.
TEST(FittedSurfaces, RebuildOfAnOffsetSurface) {
  struct Case {
    double tolerance;
    int fault;
    int status;
    bool mark;
  } cases[] = {{0.01, 0, 0, true}, {1e-12, 0, 2, true}, {0.01, 7, 1, true}};
  for (const Case& c : cases) {
    FittedFace f(65, 21);
    Arc a1(0), a2(10);
    f.record.curves[0] = &a1.curve;
    f.record.curves[1] = &a2.curve;
    SURF base = f.record;
    f.record.inner = &base;
    f.set_record();
    f.tolerances[0] = f.tolerances[1] = c.tolerance;
    if (c.fault != 0) zjhost::faults().status("pxbss1", c.fault);
    Converted r;
    kc_rebuild_bsurface(f.face, f.tolerances, &r.surface, &r.status, &r.error);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.fault);
    EXPECT_EQ(surface_alive(r.surface), c.fault == 0);
    EXPECT_EQ(zjhost::testing::simple_ints(f.face, 81280), std::vector<int>{43});
    int words[2];
    zjhost::ev::last_rebuild_words(words);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 1);
    expect_nothing_left();
  }
  FittedFace f(65, 21, 16);  // nothing to fit: no mark
  Converted r;
  kc_rebuild_bsurface(f.face, f.tolerances, &r.surface, &r.status, &r.error);
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(zjhost::testing::simple_ints(f.face, 81280).empty());
}

// A converted mesh face: without a layer default the body enters the concept model
// and the net curves are logged for deletion; with one, they are kept on the layer,
// blanked when asked, grouped, spline curves re-made, and the mesh is registered.
TEST(FittedSurfaces, MeshCurvesKeptOrDropped) {
  for (int layer : {0, 7}) {
    FittedFace f(24);
    const tag_t rm = zjhost::rm_part_of(zjhost::work_part());
    const tag_t u1 = zjhost::rm::create_entity(rm, 8, 0), u2 = zjhost::rm::create_entity(rm, 3, 0);
    const tag_t v1 = zjhost::rm::create_entity(rm, 3, 0);
    zjhost::geo::OldEntity s;
    s.u_curves = {u1, u2};
    s.v_curves = {v1};
    zjhost::geo::set_old_entity(f.surface, s);
    zjhost::answers().push_int("cdUIaskV9SURFdefaults", layer);
    zjhost::answers().push_int("cdUIaskV9SURFdefaults", 1);
    zjhost::answers().push_int("cdUIaskV9SURFdefaults", 0);
    kc_load_v9_surface_defaults();
    unsigned face = f.face, body = 0;
    int error = -1;
    kc24sh_finish_curve_mesh(&face, &body, f.tolerances, &f.tolerances[1], &error);
    EXPECT_EQ(error, 0);
    if (layer == 0) {
      EXPECT_EQ(calls("es1500"), 0);
      for (tag_t c : {u1, u2, v1}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(c));
      continue;
    }
    ASSERT_EQ(calls("k09003"), 1);
    const std::vector<tag_t> members = zjhost::rm::group_members(
        static_cast<tag_t>(std::stoul(zjhost::journal().calls_of("es1502")[0].args[0])));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_NE(members[0], u1);  // the re-made spline
    EXPECT_EQ(members[1], u2);
    EXPECT_EQ(members[2], v1);
    for (tag_t c : members) {
      int on = 0;
      es0003(&c, &on);
      EXPECT_EQ(on, 7);
      EXPECT_EQ(ES_ask_blank_status(c), 1);
    }
  }
}

// A host error at each host call of a converter in turn: raised as it came, and no
// evaluator record, curve evaluator, B-surface block or kernel list left behind.
TEST(FittedSurfaces, HostErrorAtEachCallLeavesNothingBehind) {
  using Setup = std::function<std::unique_ptr<FittedFace>()>;
  struct Case {
    const char* name;
    Setup setup;
    std::function<void(FittedFace&)> run;
  } cases[] = {
      {"kc21sh",
       [] {
         auto f = std::make_unique<FittedFace>(21);
         f->fraction_box(-0.5, 1.0, 0.0, 1.0);
         f->face_box(-0.5, 1.0, 0.0, 1.0, true);
         zjhost::kernel::queue_check_faults({13806});
         zjhost::kernel::queue_check_faults({13808});
         return f;
       },
       [](FittedFace& f) { run21(f); }},
      {"kc23sh", [] { return std::make_unique<FittedFace>(23); }, [](FittedFace& f) { run23(f); }},
      {"kc43sh",
       [] {
         auto f = std::make_unique<FittedFace>(43);
         f->face_box(-0.5, 1.0, 0.0, 1.0, true);
         zjhost::ev::set_old_bsurface(f->surface, plane_bsurface(2, 5));
         zjhost::kernel::queue_check_faults({13806});
         zjhost::kernel::queue_check_faults({13806});
         return f;
       },
       [](FittedFace& f) { run43(f); }},
      {"kc_rebuild_bsurface", [] { return std::make_unique<FittedFace>(65, 21); },
       [](FittedFace& f) {
         Converted r;
         kc_rebuild_bsurface(f.face, f.tolerances, &r.surface, &r.status, &r.error);
       }},
  };
  for (const Case& c : cases) {
    std::map<std::string, int, std::less<>> counts;
    {
      auto f = c.setup();
      zjhost::faults().count_calls(true);
      c.run(*f);
      counts = zjhost::faults().call_counts();
      zjhost::faults().clear();
    }
    for (const auto& [name, count] : counts) {
      if (name == "evfree" || name == "delent" || name == "KI_delent") continue;
      // The refit's own sampling calls run by the hundred: their first and last stand
      // for them.
      for (int nth = 1; nth <= count; nth = nth < 3 || nth >= count ? nth + 1 : count) {
        zjhost::reset_all();
        auto f = c.setup();
        zjhost::faults().raise(name, 777, nth);
        try {
          c.run(*f);
        } catch (const Orv::Error::Exception& e) {
          EXPECT_EQ(e.askCode(), 777) << c.name << " " << name << " #" << nth;
        }
        zjhost::faults().clear();
        SCOPED_TRACE(std::string(c.name) + " " + name + " #" + std::to_string(nth));
        expect_nothing_left();
      }
    }
  }
}
}  // namespace
