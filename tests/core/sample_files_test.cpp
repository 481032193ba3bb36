// The shipped sample old parts: a small V9 part file, in the local representation
// and as written by a big-endian machine of that time (its reals in the old format;
// files before revision 11 do not record the machine, the open recognises it). Run with VARNEL_WRITE_SAMPLES=<folder> to write them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/pre_v10.h"
#include "zjhost/files.h"
#include "zjhost/rm_codes.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

using zjhost::testing::HwFileBuilder;

// A bracket saved by V9: two curves and a planar face with names, the face's plane, a
// display entity and the old display parameters. A record of this format keeps a link
// as a plain number, the old id of the entity named; the stand-in's reader takes that
// number as the tag the entity got on load, so the plane's old id is the tag it gets
// (the sixth entity read; the tags before the first are the part's own).
constexpr int kPlaneId = 10;

HwFileBuilder sample_part(int representation) {
  HwFileBuilder b;
  b.rep(representation).revision(9).chains(2);
  b.entity(8).chain(1).id(3).record(PART16_NAME_RECORD_CODE).text("EDGE1");
  b.entity(8).chain(1).id(4).record(PART16_NAME_RECORD_CODE).text("EDGE2");
  auto& face = b.entity(71, 22).chain(2).id(5);
  face.record(PART16_NAME_RECORD_CODE).text("FACE1");
  face.record(73665).numbers({kPlaneId});  // the face's surface
  b.entity(20).id(6).kind(3).record(PART16_DISPLAY_RECORD_CODE).numbers({1, 2, 3, 4, 5});
  auto& display_parms = b.entity(53, 21).id(7);
  auto& parms = display_parms.record(PART16_DISPLAY_PARM_REALS_CODE);
  for (int i = 1; i <= 30; ++i) parms.numbers({i == 26 ? 3.0 : 0.25 * i});
  // The display-parameter references: a head of 5 and one entry of 25, whose two
  // references (positions 26 and 27) name the display entity and nothing.
  auto& references = display_parms.record(zjhost::rm::rtc(4));
  for (int i = 1; i <= 30; ++i) references.numbers({i == 26 ? 6.0 : 0.0});
  b.entity(22).chain(2).id(kPlaneId);
  return b;
}

TEST(SampleFiles, WriteShippedSamples) {
  const char* folder = std::getenv("VARNEL_WRITE_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_SAMPLES not set";
  sample_part(MACH_REP_LOCAL).write(std::string(folder) + "/sample-v9.prt");
  sample_part(MACH_REP_FOREIGN).write(std::string(folder) + "/sample-v9-big-endian.prt");
}

}  // namespace
