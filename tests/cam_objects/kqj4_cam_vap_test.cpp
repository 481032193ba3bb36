// The version-43 dialog item fix of surface-contour operations driven by code 120.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Items = std::vector<std::pair<int, std::string>>;

// Returns the dialog items with their texts as well as their codes, so a comparison also notices a
// text lost during the renumbering. The array read from the host is freed here.
Items items_of(tag_t entity) {
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &count, &items);
  Items out;
  for (int i = 0; i < count; ++i) out.emplace_back(items[i].code, items[i].text);
  SM_free(items);
  return out;
}

struct VapPart {
  tag_t data = NULL_TAG;
  Orv::PARAM* op = nullptr;
};
// Builds a version-43 part with one operation and returns its tag and pointer. Both are used after
// the builders have gone out of scope, since the objects belong to the host and stay until the
// next reset.
VapPart build(int type_code, int drive, const Items& items) {
  PartBuilder b;
  b.workPart().version(43);
  CamPartBuilder cam(b.part());
  VapPart p;
  p.op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, cam.root(Orv::CAM_GROUP_PROGRAM));
  p.op->type_code_ = type_code;
  cam.intValue(p.op, 291, drive);
  p.data = cam.data_of(p.op);
  cam.items(varnel::cam::kqj_param_of(p.data), items);
  b.build();
  return p;
}

// The first case has item 129 twice, and both must change. The others differ from it in the drive
// code, the type code or the items, and must be left as they are.
TEST(KQJ4CamVapConvert, RenumbersItems129And130OfCode120SurfaceContours) {
  struct Case {
    int type_code, drive;
    Items before, after;
    bool written;
  } cases[] = {
      {211, 120, {{1001, "SC"}, {129, ""}, {5, ""}, {130, ""}, {129, ""}},
       {{1001, "SC"}, {4199, ""}, {5, ""}, {4200, ""}, {4199, ""}}, true},
      {211, 30, {{129, ""}, {130, ""}}, {{129, ""}, {130, ""}}, false},    // another drive code
      {210, 120, {{129, ""}, {130, ""}}, {{129, ""}, {130, ""}}, false},   // no surface contour
      {211, 120, {{1001, "SC"}, {7, ""}}, {{1001, "SC"}, {7, ""}}, false}, // nothing to change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type_code) + "/" + std::to_string(c.drive));
    // The conversion takes no argument and works on what the session holds, so each case starts
    // from an empty host with one part.
    zjhost::testing::reset();
    VapPart p = build(c.type_code, c.drive, c.before);
    zjhost::journal().clear();
    // These two calls are watched before the conversion runs, so that the checks below can count
    // them.
    zjhost::journal().watch("rm202");
    zjhost::journal().watch("PARAM_set_need_update");
    KQJ4_cam_vap_convert();
    EXPECT_EQ(items_of(p.data), c.after);
    // Three items are renumbered in the first case, yet one rm202 call is expected: the list is
    // written once as a whole, and not at all when nothing changes.
    EXPECT_EQ(zjhost::journal().calls_of("rm202").size(), c.written ? 1u : 0u);
    EXPECT_TRUE(zjhost::journal().calls_of("PARAM_set_need_update").empty());  // update is not touched
    EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  }
}

// Neither a null tag nor an entity that is no parameter object may reach the item code. The
// missing pool creation shows that the routine returns before it takes any memory.
TEST(KQJ4CamVapConvert, RemapIgnoresNullAndNonParameterTags) {
  PartBuilder b;
  b.workPart();
  b.entity(70).as("body");
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_vap_remap_items(NULL_TAG);
  varnel::cam::KQJ4_cam_vap_remap_items(b.tag("body"));
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_TRUE(zjhost::journal().calls_of("CMEM_private_create_pool").empty());
}

TEST(KQJ4CamVapConvert, AHostErrorAtAnyCallRestoresTheMapFlagAndFreesThePool) {
  build(211, 120, {{129, ""}, {130, ""}});
  // A run without faults first counts the host calls. These names and counts then drive the loop,
  // so a call added to the routine later is covered without a change here.
  zjhost::faults().count_calls(true);
  KQJ4_cam_vap_convert();
  auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  // Makes sure that the counted run really got as far as the item code; with an early return the
  // loop would test next to nothing.
  ASSERT_GT(counts.count("CMEM_private_create_pool"), 0u);
  counts.erase("SM_free");
  for (const auto& [call, n] : counts) {
    // The error is raised at the first and at the last use of a call. Where a call is used once,
    // both rounds test the same place.
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build(211, 120, {{129, ""}, {130, ""}});
      zjhost::faults().raise(call, 5150, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { KQJ4_cam_vap_convert(); }), 5150);
      // The fault is cleared before the checks, since they call the host themselves and could run
      // into it.
      zjhost::faults().clear();
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    }
  }
}

}  // namespace
