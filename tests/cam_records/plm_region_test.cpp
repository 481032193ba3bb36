// The region grid of planar-milling operations: cells matched across their shared
// edges, orientations, boundary edges and region limits in the region work unit, the
// start cell and parameters, the one-cell region, the failures that make the grid
// unusable, and the point iteration on old surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cam_records/mgeom_item.h"
#include "cam_records/plm_region.h"
#include "drive_geometry_fixture.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
namespace mg = varnel::cam::mgeom;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// A cell record of the region work unit, decoded.
struct Record {
  int surface[3];
  double box[4];
  int orientation[4];
  int bits;
  double limits[4];
  int boxes;
  double box_reals[40];
};

Record record(int n) {
  const std::vector<unsigned char> bytes = zjhost::cam::work_unit_record(2, n);
  Record r{};
  EXPECT_EQ(bytes.size(), 9u * 4 + 48u * 8) << "record " << n;
  if (bytes.size() != 9u * 4 + 48u * 8) return r;
  const unsigned char* p = bytes.data();
  auto take = [&p](void* out, std::size_t n) {
    std::memcpy(out, p, n);
    p += n;
  };
  take(r.surface, 12);
  take(r.box, 32);
  take(r.orientation, 16);
  take(&r.bits, 4);
  take(r.limits, 32);
  take(&r.boxes, 4);
  take(r.box_reals, 320);
  return r;
}

std::vector<int> orientation(const Record& r) { return {r.orientation[0], r.orientation[1], r.orientation[2], r.orientation[3]}; }

// A region of P x Q unit squares in the plane z = 0: the cell at position (a, b)
// covers [a - 1, a] x [b - 1, b]. Item n is the face of position ((n - 1) mod P + 1,
// (n - 1) div P + 1). A rotated cell runs its u along +y and its v along -x.
class Region : public ::testing::Test {
 protected:
  void grid(int p, int q, std::vector<int> rotated_items = {}, int shift_item = 0) {
    pb_.workPart();
    pb_.entity(100, 220).as("op").entity(RM_TYPE_CAM_GEOMETRY, 2).as("g");
    for (int n = 1; n <= p * q; ++n) pb_.entity(70, 2).as("f" + std::to_string(n));
    pb_.build();
    const tag_t op = pb_.tag("op"), g = pb_.tag("g");
    const int kind = 2;
    et0103(&op, &g, &kind);
    blk("edblkp").set_tag(0, op);
    const double unit[4] = {0.0, 1.0, 0.0, 1.0};
    for (int n = 1; n <= p * q; ++n) {
      const int a = (n - 1) % p + 1, b = (n - 1) / p + 1;
      zjhost::kernel::SurfaceShape s;
      bool rotated = false;
      for (int r : rotated_items) rotated = rotated || r == n;
      const double x0 = a - 1 + (n == shift_item ? 10.0 : 0.0), y0 = b - 1;
      if (rotated) {
        const double origin[3] = {x0 + 1, y0, 0}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
        std::copy(origin, origin + 3, s.origin);
        std::copy(x, x + 3, s.x);
        std::copy(y, y + 3, s.y);
      } else {
        s.origin[0] = x0;
        s.origin[1] = y0;
      }
      const int kf = zjhost::kernel::add_face(0, zjhost::kernel::add_surface(s), unit);
      zjhost::kernel::set_kernel_tag(face(n), kf);
      drive_fixture::add_item(g, 2, drive_fixture::Item(n == faceless_ ? NULL_TAG : face(n), item_ints_[n],
                                                        item_reals_[n]));
    }
    zjhost::GlobalBlock& m = blk("plmp");
    m.set_int(296, p);
    m.set_int(300, q);
    m.set_int(272, 2);
  }
  // Marks item n as the start (ints 448 = 230, 456 = corner code; reals 248, 256) or
  // the end (int 452 = 230; reals 264, 272).
  void start_item(int n, double u, double v, int code) {
    item_ints_[n].resize(8, 0);
    item_ints_[n][2] = 230;
    item_ints_[n][4] = code;
    item_reals_[n].resize(4, 0.0);
    item_reals_[n][0] = u;
    item_reals_[n][1] = v;
  }
  void end_item(int n, double u, double v) {
    item_ints_[n].resize(8, 0);
    item_ints_[n][3] = 230;
    item_reals_[n].resize(4, 0.0);
    item_reals_[n][2] = u;
    item_reals_[n][3] = v;
  }
  void cells(int sa, int sb, int ea, int eb) {
    zjhost::GlobalBlock& m = blk("plmp");
    m.set_int(280, sa);
    m.set_int(284, sb);
    m.set_int(288, ea);
    m.set_int(292, eb);
  }
  void setup(int flag = 1) { plm_region_setup(&flag); }
  tag_t face(int n) const { return pb_.tag("f" + std::to_string(n)); }
  int items() { return blk("plmt").get_int(108); }

  PartBuilder pb_;
  int faceless_ = 0;  // an item that names no face
  std::vector<int> item_ints_[32];
  std::vector<double> item_reals_[32];
};

TEST(RegionPairs, CellEdgeNumbersRotationsAndPairs) {
  struct Case {
    int orientation[4];
    int own[4];
  };
  for (const Case& c : {Case{{0, 0, 1, 0}, {1, 2, 3, 4}}, Case{{1, 1, 0, 1}, {3, 4, 1, 2}},
                        Case{{0, 1, 0, 0}, {4, 1, 2, 3}}}) {
    for (int g = 1; g <= 4; ++g) {
      int e = 0;
      plm_cell_edge_number(c.orientation, &g, &e);
      EXPECT_EQ(e, c.own[g - 1]) << c.orientation[0] << c.orientation[1] << c.orientation[2] << c.orientation[3]
                                 << " edge " << g;
    }
  }
  const int pairs[4] = {0, 1, 1, 1};  // X = (0, 1), Y = (1, 1)
  struct Rot {
    int d[2];
    int want[4];
  };
  for (const Rot& r : {Rot{{0, -1}, {0, 1, 1, 1}}, Rot{{0, 1}, {1, 0, 0, 0}}, Rot{{1, 0}, {1, 1, 1, 0}},
                       Rot{{-1, 0}, {0, 0, 0, 1}}, Rot{{0, 0}, {7, 7, 7, 7}}}) {
    int out[4] = {7, 7, 7, 7};
    plm_rotate_pairs(r.d, pairs, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>(r.want, r.want + 4)) << r.d[0] << "," << r.d[1];
  }
  int a[2] = {3, 1}, b[2] = {2, 4}, c[2];
  int_pair_min_max(a, b);
  EXPECT_EQ(std::vector<int>({a[0], a[1], b[0], b[1]}), std::vector<int>({2, 1, 3, 4}));
  int_pair_complement(a, c);
  EXPECT_EQ(std::vector<int>({c[0], c[1]}), std::vector<int>({-1, 0}));
}

// A 2 x 2 region with its last cell rotated: every cell matched, the rotated one's
// orientation found, the region's outer edges cleared, its limits carried from the
// start point and the end point across the cells, and the start from the corner code.
TEST_F(Region, TwoByTwoWithARotatedCell) {
  start_item(1, 0.25, 0.5, 5);
  end_item(4, 0.5, 0.25);
  grid(2, 2, {4});
  cells(1, 1, 2, 2);
  zjhost::journal().watch("wf130");
  setup();
  EXPECT_EQ(items(), 4);
  EXPECT_EQ(zjhost::journal().count("umi183"), 1u);
  EXPECT_EQ(zjhost::journal().count("gt201"), 3u);
  EXPECT_EQ(zjhost::journal().count("wf130"), 1u);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
  EXPECT_EQ(zjhost::cam::work_unit_records(2), 4);
  const std::vector<int> identity = {0, 0, 1, 0};
  EXPECT_EQ(orientation(record(1)), identity);
  EXPECT_EQ(orientation(record(2)), identity);
  EXPECT_EQ(orientation(record(3)), identity);
  EXPECT_EQ(orientation(record(4)), std::vector<int>({0, 1, 0, 0}));
  const int bits[4] = {24, 18, 12, 18};
  const double limits[4][4] = {{0.25, 0.5, 1, 1}, {0, 0.5, 0.75, 1}, {0.25, 0, 1, 0.5}, {0, 0.25, 0.5, 1}};
  for (int n = 1; n <= 4; ++n) {
    const Record r = record(n);
    EXPECT_EQ(static_cast<tag_t>(r.surface[1]), face(n));
    EXPECT_EQ(r.bits, bits[n - 1]) << n;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.limits[k], limits[n - 1][k], 1e-6) << n << " " << k;
    EXPECT_EQ(r.boxes, 0);
  }
  // Corner code 5: the high cell, the complement of its first pair: the end point.
  EXPECT_EQ(blk("plmt").get_int(100), 2);
  EXPECT_EQ(blk("plmt").get_int(104), 2);
  EXPECT_NEAR(blk("plmt").get_real(72), 0.5, 1e-6);
  EXPECT_NEAR(blk("plmt").get_real(80), 0.25, 1e-6);
  EXPECT_DOUBLE_EQ(blk("plmp").get_real(104), 0.25);
  EXPECT_DOUBLE_EQ(blk("plmp").get_real(96), 0.25);
  EXPECT_EQ(blk("plmp").get_int(276), 5);
}

// The faces are checked at the mean of the scallop and step tolerances: two tolerances
// past half the double range still give the host a number.
TEST_F(Region, TolerancesPastHalfTheDoubleRangeGiveTheFacesANumber) {
  start_item(1, 0.25, 0.5, 5);
  grid(2, 2, {4});
  cells(1, 1, 2, 2);
  blk("plmp").set_real(72, 1e308);
  blk("plmp").set_real(80, 1.5e308);
  zjhost::journal().watch("kfp000");
  setup();
  const std::vector<zjhost::Call> checks = zjhost::journal().calls_of("kfp000");
  ASSERT_FALSE(checks.empty());
  for (const zjhost::Call& c : checks) EXPECT_EQ(c.args.back(), "1.25e+308") << c.line();
}

// The second cell met across the first cell's edge v = v min: the first cell is
// re-oriented in its record, and the second keeps the grid's direction along a.
TEST_F(Region, TurnedFirstCellIsReoriented) {
  start_item(1, 0.0, 1.0, 1);  // the region's corner (0, 0) in the turned cell's parameters
  grid(2, 1, {1});
  cells(1, 1, 2, 1);
  setup();
  EXPECT_EQ(items(), 2);
  EXPECT_EQ(orientation(record(1)), std::vector<int>({0, 1, 0, 0}));
  EXPECT_EQ(orientation(record(2)), std::vector<int>({0, 0, 1, 0}));
  // Start corner code 1 on the turned cell: its own corner (u min, v max).
  EXPECT_NEAR(blk("plmt").get_real(72), 0.0, 1e-9);
  EXPECT_NEAR(blk("plmt").get_real(80), 1.0, 1e-9);
}

// The boundary is displayed unless the flag says otherwise: two outer edges per cell.
TEST_F(Region, FlagZeroDisplaysTheBoundaryEdges) {
  start_item(1, 0.0, 0.0, 0);
  grid(2, 2, {4});
  cells(1, 1, 2, 2);
  setup(0);
  EXPECT_EQ(items(), 4);
  EXPECT_EQ(zjhost::journal().count("evdspc"), 8u);
  // Corner code 0: the low cell and its first pair.
  EXPECT_EQ(blk("plmt").get_int(100), 1);
  EXPECT_EQ(blk("plmt").get_int(104), 1);
}

// Start and end in one cell: all four bits of that cell cleared, its limits the start
// and end points, an inverted pair swapped.
TEST_F(Region, StartAndEndInOneCell) {
  start_item(1, 0.6, 0.7, 1);
  end_item(1, 0.2, 0.9);
  grid(2, 2);
  cells(1, 1, 1, 1);
  setup();
  EXPECT_EQ(items(), 4);
  const Record r = record(1);
  EXPECT_EQ(r.bits, 0);
  const double want[4] = {0.2, 0.7, 0.6, 0.9};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.limits[k], want[k], 1e-9) << k;
  EXPECT_EQ(record(2).bits, 30);
  EXPECT_NEAR(blk("plmt").get_real(72), 0.2, 1e-9);
  EXPECT_NEAR(blk("plmt").get_real(80), 0.7, 1e-9);
}

// A 1 x 1 region of boundary type 2: one record with bits 0 and the block's limits,
// handed to the host, no lookup.
TEST_F(Region, OneCellOfBoundaryTypeTwo) {
  grid(1, 1);
  cells(1, 1, 1, 1);
  zjhost::GlobalBlock& p = blk("plmp");
  p.set_real(0, 0.1);
  p.set_real(8, 0.9);
  p.set_real(32, 0.2);
  p.set_real(40, 0.8);
  blk("plmt").set_int(100, 77);
  blk("plmt").set_real(72, 7.5);
  setup();
  EXPECT_EQ(items(), 1);
  EXPECT_EQ(zjhost::journal().count("m6630"), 1u);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
  const Record r = record(1);
  EXPECT_EQ(r.bits, 0);
  EXPECT_EQ(std::vector<double>(r.limits, r.limits + 4), std::vector<double>({0.1, 0.2, 0.9, 0.8}));
  EXPECT_EQ(blk("plmt").get_int(100), 77);
  EXPECT_EQ(blk("plmt").get_real(72), 7.5);
}

// What makes the grid unusable: a count that does not match the items, counts below
// 1, a sleeping face, an item that names no face, a face the kernel cannot prepare, a
// cell with no neighbour, a boundary of type 1 without start cell, a start cell outside
// the grid. The work file is closed once and nothing stays open.
TEST_F(Region, UnusableGrids) {
  struct Case {
    const char* what;
    int p, q;          // counts in plmp
    int shift;         // item moved away from its neighbours
    int sleep;         // sleeping item (with `faceless`, the item that names no face)
    int start[2];
    int type;
    bool kfp_fails;
    bool records;      // whether records were written before the failure
    bool faceless = false;
  };
  const Case cases[] = {
      {"count", 3, 2, 0, 0, {1, 1}, 2, false, false},  {"zero", 0, 4, 0, 0, {1, 1}, 2, false, false},
      {"negative", -2, -2, 0, 0, {1, 1}, 2, false, false}, {"sleep", 2, 2, 0, 3, {1, 1}, 2, false, true},
      {"kfp", 2, 2, 0, 0, {1, 1}, 2, true, false},     {"apart", 2, 2, 2, 0, {1, 1}, 2, false, true},
      {"type1", 2, 2, 0, 0, {0, 1}, 1, false, true},   {"outside", 2, 2, 0, 0, {3, 1}, 2, false, true},
      {"faceless", 2, 2, 0, 3, {1, 1}, 2, false, true, true},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    pb_ = PartBuilder();
    faceless_ = c.faceless ? c.sleep : 0;
    grid(2, 2, {}, c.shift);
    blk("plmp").set_int(296, c.p);
    blk("plmp").set_int(300, c.q);
    blk("plmp").set_int(272, c.type);
    cells(c.start[0], c.start[1], 2, 2);
    if (c.sleep != 0 && !c.faceless) RM_set_sleep_state(face(c.sleep), true);
    if (c.kfp_fails) zjhost::faults().status("kfp000", 1);
    zjhost::journal().watch("wf130");
    setup();
    EXPECT_EQ(items(), 0) << c.what;
    EXPECT_EQ(zjhost::journal().count("wf130"), 1u) << c.what;
    EXPECT_EQ(zjhost::files::open_file_count(), 0) << c.what;
    EXPECT_EQ(zjhost::cam::work_unit_records(2) > 0, c.records) << c.what;
    EXPECT_EQ(zjhost::journal().count("umi183"), c.records && c.sleep == 0 && c.shift == 0 ? 1u : 0u) << c.what;
    zjhost::faults().clear();
  }
}

// A face with more class-8 items than the record holds keeps the first ten.
TEST_F(Region, TenItemBoxesAtMost) {
  item_ints_[1] = {0, 0, 0, 0, 0, 0, 0, 1};  // int 468 above 0: look for boxes
  grid(2, 1);
  cells(1, 1, 2, 1);
  for (int k = 0; k < 12; ++k)
    drive_fixture::add_item(pb_.tag("g"), 8, drive_fixture::Item(face(1), {}, {k + 0.1, k + 0.2, k + 0.3, k + 0.4}));
  drive_fixture::add_item(pb_.tag("g"), 8, drive_fixture::Item(face(2), {}, {50, 51, 52, 53}));
  setup();
  EXPECT_EQ(items(), 2);
  const Record r = record(1);
  EXPECT_EQ(r.boxes, 10);
  EXPECT_DOUBLE_EQ(r.box_reals[0], 0.1);
  EXPECT_DOUBLE_EQ(r.box_reals[39], 9.4);
  EXPECT_EQ(record(2).boxes, 0);  // int 468 is 0 there: the count is that value
}

// Non-square grids: item n lies at position ((n - 1) mod P + 1, (n - 1) div P + 1),
// while the start test counts (i, j) with i over P and j over Q, so on a 2 x 3 grid
// the start cell (1, 2) takes its start point from item 2, the face at (2, 1).
TEST_F(Region, NonSquareGridOrder) {
  start_item(2, 0.3, 0.4, 1);
  start_item(3, 0.9, 0.9, 1);
  grid(2, 3);
  cells(1, 2, 2, 3);
  setup();
  EXPECT_EQ(items(), 6);
  EXPECT_DOUBLE_EQ(blk("plmp").get_real(104), 0.3);
  EXPECT_DOUBLE_EQ(blk("plmp").get_real(112), 0.4);
  EXPECT_EQ(static_cast<tag_t>(record(2).surface[1]), face(2));
  EXPECT_EQ(static_cast<tag_t>(record(3).surface[1]), face(3));
  // The limits of position (1, 2) (record 3) start at the start point.
  EXPECT_NEAR(record(3).limits[0], 0.3, 1e-9);
  EXPECT_NEAR(record(3).limits[1], 0.4, 1e-9);
}

// A host error in the middle of the walk reaches the caller; nothing stays open.
TEST_F(Region, HostErrorsReachTheCaller) {
  for (const char* service : {"fm21", "fm22", "m6625", "kfp000", "gmib31", "wf225", "evfse"}) {
    zjhost::testing::reset();
    pb_ = PartBuilder();
    start_item(1, 0.25, 0.5, 1);
    grid(2, 2);
    cells(1, 1, 2, 2);
    zjhost::faults().raise(service, 4711, 3);
    EXPECT_ANY_THROW(setup()) << service;
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::files::open_file_count(), 0) << service;
    EXPECT_EQ(zjhost::files::open_work_files(), 0) << service;
  }
}

// The point iteration converges on a plane and on a bilinear patch; a point off the
// plane gives its foot.
TEST(RegionPoints, IterationConvergesOnPlaneAndBilinearPatch) {
  const double unit[4] = {0.0, 2.0, 0.0, 1.0};
  zjhost::kernel::SurfaceShape plane;
  plane.y[0] = 0.3;
  plane.y[1] = 0.5;
  plane.y[2] = 0.5;
  const int on_plane = zjhost::kernel::add_face(0, zjhost::kernel::add_surface(plane), unit);
  zjhost::kernel::SurfaceShape any;
  const int patch = zjhost::kernel::add_face(0, zjhost::kernel::add_surface(any), unit);
  const double corners[12] = {0, 0, 0, 2, 0, 0.5, 0, 1, 0.25, 2.5, 1.5, 1.0};
  zjhost::kernel::set_bilinear_face(patch, corners);
  struct Case {
    int evaluator;
    double want[2];
    double off;  // along the normal
  };
  for (const Case& c : {Case{on_plane, {1.3, 0.6}, 0.0}, Case{on_plane, {0.4, 0.9}, 0.3},
                        Case{patch, {1.7, 0.35}, 0.0}, Case{patch, {0.2, 0.8}, 0.0}}) {
    double out[12];
    int error = 0;
    const int seven = 7;
    evfse(&c.evaluator, &seven, c.want, out, &error);
    ASSERT_EQ(error, 0);
    double target[3];
    for (int k = 0; k < 3; ++k) target[k] = out[k] + c.off * out[9 + k];
    double uv[2];
    em76c(&c.evaluator, target, uv, &error);
    int status = 0;
    double p[3], du[3], dv[3], n[3];
    const double box[4] = {0, 2, 0, 1};
    cam_surface_point_iteration(&c.evaluator, box, uv, target, &status, p, du, dv, n);
    EXPECT_EQ(status, 1) << c.want[0] << " " << c.want[1];
    // Off the surface the iteration stops once the offset lies along the normal.
    const double close = c.off != 0.0 ? 3e-3 : 1e-6;
    EXPECT_NEAR(uv[0], c.want[0], close);
    EXPECT_NEAR(uv[1], c.want[1], close);
  }
}

}  // namespace
