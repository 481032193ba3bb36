// Operations that use flagged CAM geometry: which operations, linked entities and
// geometry get marked, and `edblkp` and the subtype word of `globap` kept on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

constexpr int kLinked = 1342333731;    // entities linked to an operation or linked entity
constexpr int kGeometry = 1073882371;  // geometry links of an operation
constexpr unsigned kMark = 4;

// How an operation of the subtype reaches geometry entity "g".
enum class Via { GeometryLink, DrivePattern, LinkedEntity };

struct Case {
  int status;  // of the geometry
  int subtype;
  Via via;
  bool marked;
};

bool marked(tag_t e) { return (zjhost::cam::status_word(e) & kMark) != 0; }
void status(tag_t e, int word) {
  const int values[3] = {word, 0, 0};
  zjhost::cam::set_update_record(e, values);
}

// A work part with geometry "g" and operation "op" reaching it the given way (the
// linked entity "l", the parameter set "ps" and drive pattern "dp" as needed).
PartBuilder part(int geometry_status, int subtype, Via via) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(18);
  b.entity(111, 1).as("g");
  b.entity(111, 1).as("other");
  b.entity(100, subtype).as("op");
  if (via == Via::GeometryLink) b.link(kGeometry, 0, "other").link(kGeometry, 0, "g");
  if (via == Via::LinkedEntity) b.link(kLinked, 0, "other").link(kLinked, 0, "l");
  b.entity(107, subtype).as("ps");
  if (via == Via::DrivePattern) b.link(rtc(1668), 0, "dp");
  b.entity(111, 10).as("dp").link(rtc(592), 0, "g");
  b.entity(115, 0).as("l").link(kLinked, 0, "other").link(kLinked, 0, "g");
  b.build();
  status(b.tag("g"), geometry_status);
  status(b.tag("other"), 0);
  status(b.tag("op"), 0);
  zjhost::cam::add_operation_header(b.tag("op"), subtype);
  zjhost::cam::link_parameter_set(b.tag("op"), b.tag("ps"));
  return b;
}

TEST(CamGeometryLinks, OperationsUsingFlaggedGeometryAreMarked) {
  const Case cases[] = {
      {1, 110, Via::GeometryLink, true},  {0, 110, Via::GeometryLink, false}, {2, 110, Via::GeometryLink, false},
      {1, 210, Via::DrivePattern, true},  {1, 211, Via::DrivePattern, true},  {1, 110, Via::DrivePattern, false},
      {0, 210, Via::DrivePattern, false}, {1, 220, Via::LinkedEntity, true},  {1, 460, Via::LinkedEntity, true},
      {1, 461, Via::LinkedEntity, true},  {2, 461, Via::LinkedEntity, false}, {1, 110, Via::LinkedEntity, false},
      {1, 220, Via::GeometryLink, false},
  };
  for (const Case& c : cases) {
    PartBuilder b = part(c.status, c.subtype, c.via);
    cam_convert_geometry_links();
    const std::string what =
        std::to_string(c.status) + "/" + std::to_string(c.subtype) + "/" + std::to_string(static_cast<int>(c.via));
    EXPECT_EQ(marked(b.tag("op")), c.marked) << what;
    // Through linked entities the linked entity and the geometry are marked too.
    const bool all = c.marked && c.via == Via::LinkedEntity;
    EXPECT_EQ(marked(b.tag("l")), all) << what;
    EXPECT_EQ(marked(b.tag("g")), all) << what;
    EXPECT_FALSE(marked(b.tag("other"))) << what;
  }
}

TEST(CamGeometryLinks, AMarkedOperationIsNotExaminedAgain) {
  // Marked before the step: the linked entity is not looked at.
  PartBuilder b = part(1, 220, Via::LinkedEntity);
  status(b.tag("op"), 4);
  cam_convert_geometry_links();
  EXPECT_FALSE(marked(b.tag("l")));
  EXPECT_FALSE(marked(b.tag("g")));

  // Marked for the first flagged geometry: the second one does not read it again.
  b = part(1, 110, Via::GeometryLink);
  status(b.tag("other"), 1);
  zjhost::faults().count_calls(true);
  cam_convert_geometry_links();
  EXPECT_TRUE(marked(b.tag("op")));
  EXPECT_EQ(zjhost::faults().call_counts().at("gmi135"), 3);  // the operation and its two links, once
  zjhost::faults().clear();

  // A second run finds the marked geometry no longer flagged.
  b = part(1, 461, Via::LinkedEntity);
  cam_convert_geometry_links();
  zjhost::journal().watch("umi178");
  cam_convert_geometry_links();
  EXPECT_EQ(zjhost::journal().count("umi178"), 0u);
}

TEST(CamGeometryLinks, AHostErrorAtEachCallPassesWithTheBlocksRestored) {
  struct Call {
    const char* service;
    Via via;
    int nth;
  };
  const Call calls[] = {
      {"es0064", Via::LinkedEntity, 3}, {"et1158", Via::LinkedEntity, 3}, {"gmi135", Via::LinkedEntity, 1},
      {"et1750", Via::LinkedEntity, 2}, {"umi178", Via::LinkedEntity, 2}, {"rm503", Via::LinkedEntity, 2},
      {"gmi135", Via::GeometryLink, 2}, {"et0136", Via::DrivePattern, 1}, {"rm407", Via::DrivePattern, 1}};
  for (const auto& [service, via, nth] : calls) {
    PartBuilder b = part(1, via == Via::LinkedEntity ? 460 : via == Via::DrivePattern ? 210 : 110, via);
    zjhost::block("edblkp")->set_tag(0, b.tag("ps"));
    zjhost::block("globap")->set_int(520, 77);
    zjhost::faults().raise(service, 4711, nth);
    try {
      cam_convert_geometry_links();
      ADD_FAILURE() << service << ": the error did not pass";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 4711) << service;
    }
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::block("edblkp")->get_tag(0), b.tag("ps")) << service;
    EXPECT_EQ(zjhost::block("globap")->get_int(520), 77) << service;
  }
}

TEST(CamGeometryLinks, AStatusFromTheHostEndsTheOperationQuietly) {
  PartBuilder b = part(1, 110, Via::GeometryLink);
  zjhost::faults().status("gmi135", 1, 1);
  cam_convert_geometry_links();
  zjhost::faults().clear();
  EXPECT_FALSE(marked(b.tag("op")));
  EXPECT_EQ(zjhost::block("edblkp")->get_tag(0), NULL_TAG);
}

}  // namespace
