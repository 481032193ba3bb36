// The shipped wireframe sample (tests/fixtures/wireframe-r3.prt): a revision-3 file
// with old surfaces (without defining curves, so they stay as they are), type-8
// curves and a bounded plane; and the revision-3 surfaces part
// (tests/fixtures/surfaces-r3.json), whose surfaces are replaced. Run with
// VARNEL_WRITE_SAMPLES=<folder> to write both anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "convert_runner.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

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

// The revision-3 surfaces part (tests/fixtures/surfaces-r3.json): a ruled surface
// between two lines and a cone on a line, each linked to its defining curves. A part
// file of this revision keeps such a link as a plain number, which the stand-in's
// reader takes as a tag, not as an old id: the part is kept in the text form, whose
// links are links.
std::string surfaces_part() {
  zjhost::testing::reset();
  constexpr int kDefiningCurves = 67489, kDefiningUsers = 536938401;
  zjhost::testing::PartBuilder b;
  b.workPart().version(3).units(1).fileName("surfaces3.prt");
  b.entity(3, 0).as("first").entity(3, 0).as("second").entity(3, 0).as("axis");
  b.entity(16).as("ruled").link(kDefiningCurves, kDefiningUsers, "first").link(kDefiningCurves, kDefiningUsers, "second");
  b.entity(17).as("cone").link(kDefiningCurves, kDefiningUsers, "axis");
  const tag_t part = b.build();
  revins = 3;  // saved by the release of its revision
  const std::string text = zjhost::text_form::write(part);
  zjhost::testing::reset();
  return text;
}

TEST(WireframeSample, WriteShippedSample) {
  const char* folder = std::getenv("VARNEL_WRITE_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_SAMPLES not set";
  write_wireframe_sample(std::string(folder) + "/wireframe-r3.prt");
  std::ofstream(std::string(folder) + "/surfaces-r3.json") << surfaces_part();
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
  // Its surfaces hold no defining curves: each stays as it is, logged.
  for (const char* line : {"Surface [5] has no defining curve 1, not converted\n",
                           "Surface [6] has no defining curve 1, not converted\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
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

namespace {
// Read at revision 3, each old surface is replaced: the old one condemned, its
// defining curves given private copies that its defining-curve records name, and a
// new surface of its type made by the constructor its shape calls for (the ruled
// surface's between its two open lines, the cone's from a line that starts at its
// apex, over less than a whole turn), with its periodicity.
TEST(VarnelConvert, TheRevision3SurfacesAreReplaced) {
  const std::string shipped = std::string(VARNEL_FIXTURES) + "/surfaces-r3.json";
  EXPECT_EQ(surfaces_part(), slurp(shipped)) << "the shipped part is not what the builder writes";
  const std::string journal = scratch("journal.txt"), log = scratch("log.txt");
  Outcome r = convert(shipped + " --diff --journal " + journal + " --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(log).find("not converted"), std::string::npos) << slurp(log);
  for (const char* line :
       {"entity 4 -> 7 type 16 subtype 0\n  state: 3 -> 2\n  record 67489 changed\n"
        "    - {\"partner\": 536938401, \"elements\": [{\"tag\": 1}]}\n"
        "    - {\"partner\": 536938401, \"elements\": [{\"tag\": 2}]}\n"
        "    + {\"partner\": 536938401, \"elements\": [{\"tag\": 4}]}\n"
        "    + {\"partner\": 536938401, \"elements\": [{\"tag\": 5}]}\n",
        "entity created -> 8 type 16 subtype 0\n  state: + 3\n  old_geometry: + {\"entity\": {\"periods\": [1.0, 1.0]}}\n",
        "entity 5 -> 9 type 17 subtype 0\n  state: 3 -> 2\n  record 67489 changed\n"
        "    - {\"partner\": 536938401, \"elements\": [{\"tag\": 3}]}\n"
        "    + {\"partner\": 536938401, \"elements\": [{\"tag\": 6}]}\n",
        "entity created -> 10 type 17 subtype 0\n", "\"periods\": [1.0, 6.283185307179586], \"periodic\": [-3, 1]}}\n",
        "entity created -> 4 type 3 subtype 0\n", "entity created -> 6 type 3 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::string calls = slurp(journal);
  std::size_t at = 0;
  for (const char* call : {"es7100(", ", 16, 0, 1, 0, 1, false, 1, 0, ", "k72211(", "es7100(", ", 17, ", "k72193("}) {
    const std::size_t found = calls.find(call, at);
    EXPECT_NE(found, std::string::npos) << call << "\n" << calls;
    if (found != std::string::npos) at = found;
  }
}
}  // namespace
