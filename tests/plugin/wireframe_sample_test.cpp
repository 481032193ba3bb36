// The shipped wireframe sample (tests/fixtures/wireframe-r3.prt): a revision-3 file
// with old surfaces, type-8 curves and a bounded plane. Run with
// VARNEL_WRITE_SAMPLES=<folder> to write it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "convert_runner.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {
using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

constexpr int kType8Point = 201590848;

void write_wireframe_sample(const std::string& path) {
  zjhost::testing::HwFileBuilder b;
  b.revision(3);
  b.entity(16).id(1);  // a ruled surface
  b.entity(17).id(2);  // a cone
  // A type-8 curve through three points, and one whose points share one parameter.
  auto& curve = b.entity(8).id(3);
  curve.record(kType8Point).numbers({0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0});
  curve.record(kType8Point).numbers({2.0, 2.0, 1.0, 0.0, 1.0, 0.0, 0.0});
  curve.record(kType8Point).numbers({4.0, 4.0, 0.0, 0.0, 1.0, 0.0, 0.0});
  auto& point = b.entity(8).id(4);
  point.record(kType8Point).numbers({1.0, 5.0, 6.0, 7.0, 0.0, 0.0, 0.0});
  point.record(kType8Point).numbers({1.0, 5.0, 6.0, 7.0, 0.0, 0.0, 0.0});
  // A bounded plane of kind 1 at offset 2.5 along its normal, with a record the
  // rebuild removes.
  auto& plane = b.entity(22).id(5);
  plane.record(201591200).numbers({2.5});
  plane.record(68032).numbers({1});
  plane.record(67648).numbers({4});
  b.write(path);
}

TEST(WireframeSample, WriteShippedSample) {
  const char* folder = std::getenv("VARNEL_WRITE_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_SAMPLES not set";
  write_wireframe_sample(std::string(folder) + "/wireframe-r3.prt");
}

// Read at revision 3, the ladder runs for the part's version: the bounded plane is
// rebuilt on a new plane that takes its place (the old one condemned, without its old
// records), and both type-8 curves give way
// to new curves (the one of no length to a point B-curve) and are deleted.
TEST(VarnelConvert, TheWireframeSampleShowsTheBoundedPlaneAndType8Steps) {
  const std::string shipped = std::string(VARNEL_FIXTURES) + "/wireframe-r3.prt";
  const std::string again = scratch("wireframe-r3.prt");
  write_wireframe_sample(again);
  EXPECT_EQ(slurp(again), slurp(shipped)) << "the shipped sample is not what the builder writes";
  const std::string journal = scratch("journal.txt");
  Outcome r = convert(shipped + " --diff --journal " + journal);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 5 -> 5 type 22 subtype 0\n  state: 3 -> 2\n  class: + \"Orv::ES_geom_tr_bnd_plane\"\n",
        "  record 201591200 removed\n    - [2.5]\n", "  record 68032 removed\n    - [1]\n",
        "  record 67648 removed\n    - [4]\n", "entity created -> 6 type 22 subtype 0\n",
        "\"point\": [0.0, 0.0, 2.5], \"angle\": 0.0, \"matrix\": [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]}}\n",
        "entity 1 -> deleted type 8 subtype 0\n", "entity 2 -> deleted type 8 subtype 0\n",
        "entity created -> 1 type 9 subtype 0\n  state: + 3\n  record 201590848 added\n"
        "    + [0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0]\n",
        "entity created -> 2 type 9 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The steps in the ladder's order: the plane (its frame, the new plane of kind 1),
  // then the curves: the one of length through the conversion, the other as a point.
  const std::string calls = slurp(journal);
  std::size_t at = 0;
  for (const char* call : {"es2202(", ", 0, 0, 2.5, 1)\n", "es7100(", ", 22, 0, 1, 0, 1, false, 1, 0, 5, 1, 0)\n",
                           "k09003(", ", 1)\nes0044(", "es0900(2, 2, 0)\nes0044("}) {
    const std::size_t found = calls.find(call, at);
    EXPECT_NE(found, std::string::npos) << call << "\n" << calls;
    if (found != std::string::npos) at = found;
  }
}
}  // namespace
