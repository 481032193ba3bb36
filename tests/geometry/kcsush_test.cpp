// One old face as a kernel sheet: converted cleanly, with warnings, replaced by a
// placeholder, rebuilt, trimmed by its curves or a second attempt, the 3D trim, and
// every setting and kernel list given back when a host call fails.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"

namespace {
constexpr char kPlaceholderValue[] = "UNABLE TO CONVERT, REPLACED WITH PLACEHOLDER";

// An old face of a subtype on an old surface of a type: a plane of 10 x 10 units
// whose kernel surface (when a converter answers one) is the same plane.
struct OldFace {
  zjhost::testing::PartBuilder pb;
  tag_t face = NULL_TAG, surface = NULL_TAG;
  OldFace(int subtype, int surface_type, int font = 1) {
    pb.workPart().entity(surface_type).as("s").entity(71, subtype).as("f").link(73665, 536944577, "s").display(2, font);
    pb.build();
    face = pb.tag("f");
    surface = pb.tag("s");
    zjhost::ev::OldFaceShape shape;
    shape.shape.x[0] = 10.0;
    shape.shape.y[1] = 10.0;
    zjhost::ev::set_old_face(face, shape);
    // The driver keeps kernel option 12 on for the run.
    int ifail = 0;
    const int option = 12, on = 1;
    const double zero = 0.0;
    seintp(&option, &on, &zero, &ifail);
  }
  // The kernel plane a converter answers, parameterised like the old face.
  int kernel_plane() const {
    zjhost::kernel::SurfaceShape plane;
    plane.x[0] = 10.0;
    plane.y[1] = 10.0;
    return zjhost::kernel::add_surface(plane);
  }
  void trimmed() const {
    zjhost::geo::OldEntity e;
    e.untrimmed = 0;
    e.loops = {{1, NULL_TAG}};
    zjhost::geo::set_old_entity(face, e);
  }
  // Trimmed by one loop of one edge that closes on itself, whose 2-D curve runs
  // across the face.
  void trimmed_by_a_curve() const {
    const tag_t rm = zjhost::rm_part_of(zjhost::work_part());
    const tag_t edge = zjhost::rm::create_entity(rm, 15, 0), curve = zjhost::rm::create_entity(rm, 3, 0);
    zjhost::geo::OldEntity e;
    e.second_curve = curve;
    e.next = edge;
    zjhost::geo::set_old_entity(edge, e);
    zjhost::geo::set_old_entity(curve, zjhost::geo::OldEntity{});
    zjhost::ev::set_spcurve(curve, {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0});
    zjhost::geo::OldEntity f;
    f.untrimmed = 0;
    f.loops = {{1, edge}};
    zjhost::geo::set_old_entity(face, f);
  }
  struct Result {
    tag_t body = NULL_TAG;
    int status = -7, error = -7;
  };
  Result convert(int trim_3d = 0, int given = 0, double tolerance = 0.01) const {
    unsigned f = face, body = 0;
    double tolerances[2] = {tolerance, tolerance / 10.0};
    Result r;
    kcsush(&f, tolerances, &given, &trim_3d, &body, &r.status, &r.error);
    r.body = body;
    return r;
  }
};

// The face's evaluator record: a ruled surface between two lines 10 units apart
// (z = 0 and z = 10 when `curved`: quarter circles of radius 10, which no bicubic
// refit matches to 1e-12).
void ruled_record(tag_t face, bool curved = false) {
  static double knots2[4] = {0, 0, 1, 1};
  static double knots3[6] = {0, 0, 0, 1, 1, 1};
  static double lines[2][8] = {{0, 0, 0, 1, 10, 0, 0, 1}, {0, 10, 0, 1, 10, 10, 0, 1}};
  static double arcs[2][12];
  static EVC_bcurve_s b[2];
  static ZF_CURVE_struct_s c[2];
  const double w = 0.7071067811865476;
  for (int i = 0; i < 2; ++i) {
    const double z = 10.0 * i;
    const double a[12] = {10, 0, z, 1, 10 * w, 10 * w, z * w, w, 0, 10, z, 1};
    std::copy(a, a + 12, arcs[i]);
    b[i].order = curved ? 3 : 2;
    b[i].n_poles = curved ? 3 : 2;
    b[i].knots = curved ? knots3 : knots2;
    b[i].poles = curved ? arcs[i] : lines[i];
    c[i] = ZF_CURVE_struct_s{};
    c[i].kind = 9;
    c[i].bcurve = &b[i];
  }
  SURF record;
  record.kind = 21;
  record.curves[0] = &c[0];
  record.curves[1] = &c[1];
  zjhost::ev::set_old_surface(face, record);
}

std::string suspect(tag_t body) {
  TEXT_t value = nullptr;
  if (!ES_read_att_by_title(body, ES_ATT_STRING, "SUSPECT939", &value)) return "<none>";
  std::string text = TEXT_ask_chars(value);
  TEXT_free(value);
  return text;
}

bool log_has(const std::string& text) { return zjhost::system_log().find(text) != std::string::npos; }

TEST(FaceToSheet, FaceWithoutConverterGetsAPlaceholderThroughItsBox) {
  OldFace f(30, 30);
  zjhost::journal().watch("e8000");
  const OldFace::Result r = f.convert();
  EXPECT_NE(r.body, NULL_TAG);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(suspect(r.body), kPlaceholderValue);
  EXPECT_EQ(zjhost::testing::simple_ints(f.face, 81280), std::vector<int>{43});
  EXPECT_TRUE(log_has("WARNING, unable to convert, replaced with placeholder, eid " + std::to_string(f.face)));
  // The nine poles lie at 10 %, 40 % and 90 % of the box in each direction.
  std::set<std::string> at;
  for (const auto& call : zjhost::journal().calls_of("e8000")) at.insert(call.args[0] + "," + call.args[1]);
  for (const char* u : {"0.10000000000000001", "0.40000000000000002", "0.90000000000000002"})
    for (const char* v : {"0.10000000000000001", "0.40000000000000002", "0.90000000000000002"})
      EXPECT_TRUE(at.count(std::string(u) + "," + v)) << u << "," << v;
  EXPECT_NE(es7010(&r.body), 0);
}

TEST(FaceToSheet, PlaneConvertsCleanlyWithoutAttribute) {
  OldFace f(22, 22);
  const OldFace::Result r = f.convert();
  ASSERT_NE(r.body, NULL_TAG);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(suspect(r.body), "<none>");
  EXPECT_TRUE(zjhost::testing::simple_ints(f.face, 81280).empty());
  // The sheet spans the face's box in the kernel's parameters (the plane's are lengths).
  const int kernel_body = es7010(&r.body);
  const std::vector<int> faces = zjhost::kernel::body_faces(kernel_body);
  ASSERT_EQ(faces.size(), 1u);
  double box[4];
  int ifail = 0;
  enpben(&faces[0], box, &ifail);
  const double spanned[4] = {0.0, 10.0, 0.0, 10.0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], spanned[k], 1e-9) << k;
  EXPECT_EQ(zjhost::kernel::option(12), 1);  // back on after the body check
}

TEST(FaceToSheet, FailedConversionsAndExhaustedMemory) {
  {
    // A converter that made nothing (status -1) failed like any other: placeholder.
    OldFace f(21, 21);
    zjhost::answers().push_int("kc21sh.status", -1);
    const OldFace::Result r = f.convert();
    EXPECT_NE(r.body, NULL_TAG);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), kPlaceholderValue);
  }
  {
    // Only error 901 ends the call, with no placeholder.
    OldFace f(66, 66);
    zjhost::answers().push_int("pxfgsu", 901);
    const OldFace::Result r = f.convert();
    EXPECT_EQ(r.body, NULL_TAG);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, 901);
    EXPECT_TRUE(zjhost::testing::simple_ints(f.face, 81280).empty());
  }
  {
    // A foreign face without evaluator data gets no placeholder.
    OldFace f(66, 66);
    zjhost::ev::OldFaceShape shape;
    shape.kind = 66;  // and no evaluator data
    zjhost::ev::set_old_face(f.face, shape);
    const OldFace::Result r = f.convert();
    EXPECT_EQ(r.body, NULL_TAG);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, 1023);
  }
  {
    // A surface the kernel check rejects goes to the placeholder.
    OldFace f(22, 22);
    zjhost::kernel::queue_check_faults({13808});
    const OldFace::Result r = f.convert();
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), kPlaceholderValue);
  }
}

TEST(FaceToSheet, ConverterWarningsAndChecksEndInTheAttribute) {
  OldFace f(21, 21);
  ruled_record(f.face, true);
  zjhost::answers().push_int("em0961", 3);             // no ruling data: the general refit
  zjhost::kernel::queue_check_faults({13806});         // the trial sheet
  zjhost::answers().push_int("kc43dg.kind", 2);        // poles pulled together
  zjhost::kernel::queue_check_faults({13805});  // the surface check
  for (int iso = 0; iso < 4; ++iso) zjhost::kernel::queue_check_faults({});  // the B-surface's iso-curves
  zjhost::kernel::queue_check_faults({13827});  // the body check
  const OldFace::Result r = f.convert(0, 0, 1e-12);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(suspect(r.body),
            "SURFACE SELF-INTERSECTS*TOLERANCE NOT ACHIEVED FOR RULED*BSURF POLES PULLED TOGETHER*SURFACE NOT SMOOTH*");
  EXPECT_TRUE(log_has("WARNING, tolerance not achieved for ruled surface, eid "));
  EXPECT_TRUE(log_has("WARNING, b-surface poles pulled together, eid "));
  EXPECT_TRUE(log_has("WARNING, surface not smooth, eid "));
}

// The knot repair of an old B-surface: knots it changed and bad knots it left each
// end in their report and phrase.
TEST(FaceToSheet, KnotRepairOfAnOldBsurfaceIsReported) {
  struct Case {
    int repaired;
    const char* phrase;
    const char* log;
  } cases[] = {{2, "BAD KNOTS, B-SURF CHANGED*", "WARNING, bad knots, b-surface changed, eid "},
               {1, "BAD KNOTS, B-SURF UNCHANGED*", "WARNING, bad knots, b-surface unchanged, eid "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repaired);
    zjhost::reset_all();
    OldFace f(43, 43);
    zjhost::ev::OldBsurface d;
    d.knots_u = d.knots_v = {0, 0, 1, 1};
    d.poles = {0, 0, 0, 1, 10, 0, 0, 1, 0, 10, 0, 1, 10, 10, 0, 1};
    zjhost::ev::set_old_bsurface(f.surface, d);
    zjhost::answers().push_int("kc43fx", c.repaired);
    const OldFace::Result r = f.convert();
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), c.phrase);
    EXPECT_TRUE(log_has(c.log));
  }
}

TEST(FaceToSheet, OffsetThatCannotBeMadeIsRebuiltOrReplaced) {
  for (int rebuild : {0, 1}) {
    SCOPED_TRACE(rebuild);
    OldFace f(65, 22);  // an offset face on a plane base surface
    for (int value : {0, 0, rebuild}) zjhost::answers().push_int("cdUIaskV9SURFdefaults", value);
    kc_load_v9_surface_defaults();
    zjhost::answers().push_int("crofsu", 5);
    ruled_record(f.face);
    const OldFace::Result r = f.convert();
    ASSERT_NE(r.body, NULL_TAG);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), rebuild != 0 ? "OFFSET REPLACED BY B-SURFACE*" : kPlaceholderValue);
    EXPECT_EQ(log_has("WARNING, replaced offset surface with b-surface, eid "), rebuild != 0);
    zjhost::reset_all();
  }
}

TEST(FaceToSheet, TrimmedSheetsAndTheSecondAttempt) {
  {
    // A trimmed face with gaps that pass the check.
    OldFace f(22, 22);
    f.trimmed_by_a_curve();
    zjhost::answers().push_int("crtsfa.state", 16403);
    const OldFace::Result r = f.convert();
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), "GAPS BETWEEN EDGES*");
    EXPECT_EQ(zjhost::journal().count("crtsfa"), 1u);
    EXPECT_EQ(zjhost::journal().count("crbyge"), 0u);
  }
  zjhost::reset_all();
  {
    // The trimmed sheet fails; the untrimmed sheet is cut by the loop's curve.
    OldFace f(22, 22);
    f.trimmed_by_a_curve();
    zjhost::answers().push_int("crtsfa", 3);
    const OldFace::Result r = f.convert();
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), "SECOND TRY ON BAD TRIMMED SURFACE*");
    EXPECT_TRUE(log_has("WARNING, making second attempt to convert trimmed surface, eid "));
    EXPECT_EQ(zjhost::journal().count("trimsh"), 1u);
    EXPECT_EQ(zjhost::kernel::live_lists(), 0);
    EXPECT_EQ(zjhost::files::open_work_files(), 0);
    EXPECT_EQ(es7149(&f.face), 0);
  }
  zjhost::reset_all();
  {
    // Without curves the second attempt cannot cut: the face stays untrimmed.
    OldFace f(22, 22);
    f.trimmed();
    zjhost::answers().push_int("crtsfa", 3);
    const OldFace::Result r = f.convert();
    EXPECT_EQ(suspect(r.body), "SURFACE TRIM REMOVED*");
    EXPECT_TRUE(log_has("WARNING, trimmed surface failed, create untrimmed, eid "));
    EXPECT_NE(es7149(&f.face), 0);
  }
}

TEST(FaceToSheet, ThreeDTrimOnlyForTrimmedFacesAndItsFailure) {
  {
    OldFace f(22, 22);
    const OldFace::Result r = f.convert(1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(zjhost::journal().count("KI_imprint_curves_on_sheet"), 0u);
  }
  zjhost::reset_all();
  {
    // No edge has a 3D curve: the caught error leaves the untrimmed sheet.
    OldFace f(22, 22);
    f.trimmed();
    const OldFace::Result r = f.convert(1);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(suspect(r.body), "SURFACE TRIM REMOVED*");
    EXPECT_EQ(zjhost::journal().count("crtsfa"), 0u);
  }
}

TEST(FaceToSheet, ThreeDTrimImprintsAndKeepsTheFaceHit) {
  zjhost::testing::PartBuilder pb;
  pb.workPart().entity(22).as("s").entity(71, 22).as("f").link(73665, 536944577, "s").entity(15).as("edge").entity(3).as(
      "curve");
  pb.build();
  zjhost::geo::OldEntity face;
  face.untrimmed = 0;
  face.loops = {{1, pb.tag("edge")}};
  zjhost::geo::set_old_entity(pb.tag("f"), face);
  zjhost::geo::OldEntity edge;
  edge.curve = pb.tag("curve");
  edge.next = pb.tag("edge");
  zjhost::geo::set_old_entity(pb.tag("edge"), edge);
  const int surface = zjhost::kernel::add_surface(zjhost::kernel::SurfaceShape{});
  int body = 0, ifail = 0;
  const int none = 0;
  crbyge(&surface, &none, nullptr, &none, &none, &body, &ifail);
  int failed = -1;
  kc_trim_sheet_3d(pb.tag("f"), &body, 0.01, &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(zjhost::journal().count("KI_trim_sheet_to_face"), 1u);
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
  // An error the kernel interface raises inside is caught and the sheet restored,
  // except exhausted kernel memory, a kernel error and exhausted storage, which pass on.
  zjhost::faults().raise("KI_rayfir", 77);
  const int before = body;
  kc_trim_sheet_3d(pb.tag("f"), &body, 0.01, &failed);
  EXPECT_EQ(failed, 1);
  EXPECT_NE(body, before);  // the backup took its place
  EXPECT_TRUE(zjhost::kernel::exists(body));
  EXPECT_FALSE(zjhost::kernel::exists(before));
  for (int code : {820901, 903, SM_ERROR_NO_MEMORY}) {
    zjhost::faults().raise("em7105", code);
    EXPECT_EQ(zjhost::testing::error_code([&] { kc_trim_sheet_3d(pb.tag("f"), &body, 0.01, &failed); }), code);
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::files::open_work_files(), 0);
    EXPECT_TRUE(zjhost::kernel::exists(body));
  }
}

TEST(FaceToSheet, BadLineFontBecomesSolidAndIsAnnouncedWhenChecking) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    OldFace f(22, 22, 9);
    const OldFace::Result r = f.convert();
    RM_display_data_t display = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    RM_ask_display_data(r.body, false, &display);
    EXPECT_EQ(display.values[1], 1);
    const std::string line = "Changing bad line font 9 of solid " + std::to_string(r.body) + " to SOLID";
    EXPECT_EQ(log_has(line), level > 0);
    if (level > 0) {
      const std::string& log = zjhost::system_log();
      const std::string block = log.substr(log.find(std::string(54, '@')), 10 * 55);
      for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(block[55 * i + 54], '\n');
    }
    zjhost::reset_all();
  }
  MACH__checking_level = 0;
}

TEST(FaceToSheet, SolidWithoutItsKernelBodyIsNoResult) {
  OldFace f(22, 22);
  zjhost::answers().push_int("pxsubb", 4);
  const OldFace::Result r = f.convert();
  EXPECT_EQ(r.body, NULL_TAG);
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(zjhost::logged_to_delete().size(), 1u);
  EXPECT_EQ(ES_ask_entity_type(zjhost::logged_to_delete()[0]), 70);
}

// A host error at each host call in turn: option 12 back on, no kernel list or work
// file left, and the error passes on.
TEST(FaceToSheet, HostErrorAtEachCallLeavesNothingBehind) {
  auto setup = [] {
    auto f = std::make_unique<OldFace>(22, 22);
    f->trimmed_by_a_curve();
    zjhost::answers().push_int("crtsfa", 3);
    return f;
  };
  std::map<std::string, int, std::less<>> calls;
  {
    auto f = setup();
    zjhost::faults().count_calls(true);
    f->convert();
    calls = zjhost::faults().call_counts();
    zjhost::faults().clear();
  }
  int raised = 0;
  for (const auto& [name, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      zjhost::reset_all();
      auto f = setup();
      zjhost::faults().raise(name, 777, nth);
      try {
        f->convert();
      } catch (const Orv::Error::Exception& e) {
        ++raised;
        EXPECT_EQ(e.askCode(), 777) << name << " #" << nth;
      }
      zjhost::faults().clear();
      // A failing clean-up call itself leaves what it could not give back.
      if (name == "seintp" || name == "KI_delent" || name == "wf131" || name == "evfree") continue;
      EXPECT_EQ(zjhost::kernel::option(12), 1) << name << " #" << nth;
      EXPECT_EQ(zjhost::files::open_work_files(), 0) << name << " #" << nth;
      EXPECT_EQ(zjhost::kernel::live_lists(), 0) << name << " #" << nth;
      EXPECT_EQ(zjhost::ev::live_blocks(), 0) << name << " #" << nth;
    }
  }
  EXPECT_GT(raised, 20);
}

// Inner loops of a face periodic in u are shifted by whole periods only when the
// point-in-loop test places their first point inside the outer loop.
TEST(ShiftInnerLoops, OnlyALoopFoundInsideIsShifted) {
  struct Row {
    const char* name;
    std::vector<std::vector<double>> outer;  // the outer loop's points (u, v)
    double shifted_u;                        // the inner loop's first u afterwards
  };
  // Rays from (5, 2) cross the outer loop [0, 10] x [0, 4] within two periods of 4:
  // the point comes back by one period. A loop run the wrong way round is no
  // boundary the point lies inside.
  const Row rows[] = {
      {"counter-clockwise", {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}}, 1.0},
      {"clockwise", {{0, 0}, {0, 4}, {10, 4}, {10, 0}, {0, 0}}, 5.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    zjhost::reset_all();
    zjhost::testing::PartBuilder pb;
    pb.workPart().entity(19).as("s").entity(71).as("f").link(73665, 536944577, "s");
    pb.entity(9).as("outer");
    double t = 0;
    for (const auto& p : r.outer)
      pb.record(varnel::geo::kPointPairCode, {zjhost::rm::Element::Real(t++), zjhost::rm::Element::Real(p[0]),
                                               zjhost::rm::Element::Real(p[1]), zjhost::rm::Element::Real(0),
                                               zjhost::rm::Element::Real(0)});
    pb.entity(9).as("inner").record(varnel::geo::kPointPairCode,
                                    {zjhost::rm::Element::Real(0), zjhost::rm::Element::Real(5),
                                     zjhost::rm::Element::Real(2), zjhost::rm::Element::Real(5),
                                     zjhost::rm::Element::Real(2)});
    pb.entity(73).as("edge");
    pb.build();
    zjhost::geo::OldEntity periodic;
    periodic.periodic[0] = 1;
    periodic.periods[0] = 4.0;
    zjhost::geo::set_old_entity(pb.tag("s"), periodic);
    zjhost::geo::OldEntity face = periodic;
    face.untrimmed = 0;
    face.loops = {{1, pb.tag("outer")}, {2, pb.tag("edge")}};
    zjhost::geo::set_old_entity(pb.tag("f"), face);
    zjhost::geo::OldEntity edge;
    edge.second_curve = pb.tag("inner");
    zjhost::geo::set_old_entity(pb.tag("edge"), edge);
    zjhost::evc::CurveGeometry g;
    g.start[0] = g.end[0] = 5.0;
    g.start[1] = g.end[1] = 2.0;
    zjhost::evc::set_curve(pb.tag("inner"), g);
    const tag_t f = pb.tag("f");
    kc_shift_inner_loops(&f);
    const tag_t inner = pb.tag("inner");
    const int first = 1;
    double entry[5];
    es0710(&inner, &first, entry);
    EXPECT_EQ(entry[1], r.shifted_u);
    EXPECT_EQ(entry[3], r.shifted_u);
    EXPECT_EQ(entry[2], 2.0);
  }
}

// The hatch counts of an old face are reals: one beyond the ints, or no number, is held
// to the range, and so is the count a mesh surface's curves give it.
TEST(KcBodyHatching, CountsBeyondTheIntsAreHeldToTheRange) {
  struct Case {
    int surface_type;
    double u, v;
    std::vector<std::string> counts;  // empty: the hatching is removed
  };
  const Case cases[] = {{22, 1e300, 2.0, {"2147483647", "2"}},
                        {22, 3.0, std::nan(""), {"3", "0"}},
                        {22, -1e300, std::nan(""), {}},
                        {24, 2.0, 1e300, {"5", "2147483647"}}};  // 3 curves each way: 3 + 2 * 2 - 2
  for (const Case& c : cases) {
    zjhost::testing::reset();
    OldFace f(c.surface_type, c.surface_type);
    if (c.surface_type == 24) {
      zjhost::geo::OldEntity mesh;
      mesh.u_curves.assign(3, NULL_TAG);
      mesh.v_curves.assign(3, NULL_TAG);
      zjhost::geo::set_old_entity(f.surface, mesh);
    }
    const double origin[3] = {0.0, 0.0, 0.0};
    const double values[9] = {c.u, c.v, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    zjhost::views::set_csys(f.face, origin, values);
    zjhost::journal().clear();

    kc_set_body_hatching(f.face, NULL_TAG);

    const auto written = zjhost::journal().calls_of("ES_write_grid_counts");
    const auto removed = zjhost::journal().calls_of("ES_remove_hatching");
    if (c.counts.empty()) {
      EXPECT_TRUE(written.empty()) << c.u;
      EXPECT_EQ(removed.size(), 1u) << c.u;
      continue;
    }
    ASSERT_EQ(written.size(), 1u) << c.u;
    EXPECT_EQ(std::vector<std::string>(written[0].args.begin() + 1, written[0].args.end()), c.counts) << c.u;
  }
}

}  // namespace
