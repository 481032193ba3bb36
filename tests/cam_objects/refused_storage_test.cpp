// Storage refused to the CAM release steps, one allocation at a time over the steps'
// whole run on the CAM parts of the fixtures: a refusal the step meets ends it with the
// storage error; it never goes on with a list it could not read or keep (the 2D
// in-process-workpiece lengths, the event lists, the regions, a drive chain, the
// members of a feature geometry, the old tools, a profile's boundary geometry).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../refused_storage.h"
#include "cam_objects/k180_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

struct Step {
  const char* name;
  int last_version;  // the ladder runs the step on parts up to this version
  void (*run)();
};
const Step kSteps[] = {
    {"K160_cam_convert", 35, &K160_cam_convert},     {"K170_cam_convert", 36, &K170_cam_convert},
    {"K180_cam_convert", 37, &K180_cam_convert},     {"K190_cam_convert", 38, &K190_cam_convert},
    {"KQJ2_cam_convert", 39, &KQJ2_cam_convert},     {"KQJ3_cam_convert", 40, &KQJ3_cam_convert},
    {"KQJ4_cam_convert", 41, &KQJ4_cam_convert},     {"KQJ5_cam_convert", 44, &KQJ5_cam_convert},
    {"KQJ6_cam_convert", 45, &KQJ6_cam_convert},     {"KQJ70_cam_convert", 46, &KQJ70_cam_convert},
    {"KQJ7_cam_convert", 47, &KQJ7_cam_convert},
};

struct Part {
  const char* file;
  int version;
};
const Part kParts[] = {{"cam-v35.json", 35}, {"cam-v36.json", 36}, {"cam-stepovers-v37.json", 37},
                       {"cam-contour-stepover-length.json", 38}, {"cam-v39.json", 39}, {"cam-v44.json", 44},
                       {"cam-v45.json", 45}, {"cam-v47.json", 47}};

TEST(CamRefusedStorage, EveryRefusalTheStepsMeetEndsTheStepWithTheStorageError) {
  int runs = 0, library = 0, failed = 0;
  for (const Part& part : kParts) {
    const std::string text = refused_storage::file_text(std::string(VARNEL_FIXTURES) + "/" + part.file);
    for (const Step& step : kSteps) {
      if (part.version > step.last_version) continue;
      SCOPED_TRACE(std::string(part.file) + ", " + step.name);
      const refused_storage::Tally t = refused_storage::each_refusal(
          [&] { return refused_storage::read_part(text); }, step.run, refused_storage::fails_with_the_storage_error);
      runs += t.allocations;
      library += t.library;
      failed += t.failed;
    }
  }
  std::printf("[ refused  ] %d runs, %d refusals met by the steps, %d of them failing the step\n", runs, library,
              failed);
  EXPECT_GT(library, 0);
}

// Parts the fixtures lack, built for the steps' own storage: the regions of an
// operation, the members of a feature geometry, a teach-mode profile on a boundary.
struct Built {
  std::unique_ptr<zjhost::testing::PartBuilder> b;
  std::unique_ptr<zjhost::testing::CamPartBuilder> cam;
  Orv::PARAM* program = nullptr;
  tag_t start(int version) {
    cam.reset();
    b.reset();
    zjhost::testing::reset();
    b = std::make_unique<zjhost::testing::PartBuilder>();
    b->workPart().version(version);
    cam = std::make_unique<zjhost::testing::CamPartBuilder>(b->part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
    return b->part();
  }
};

TEST(CamRefusedStorage, StepsOfBuiltPartsFailWithTheStorageError) {
  Built p;
  struct Case {
    const char* name;
    std::function<tag_t()> prepare;
    std::function<void()> step;
  };
  Orv::PARAM* teach = nullptr;
  const Case cases[] = {
      {"the regions of an operation",
       [&] {
         const tag_t part = p.start(40);
         Orv::PARAM* o = p.cam->operation(Orv::OPRClassId, Orv::OPR_dataClassId, p.program);
         o->type_code_ = 261;
         OM_set_pointer(o, Orv::OPR::oper_dataAttId, TAG_ask_pointer_of_tag(p.cam->data_of(o)));
         Orv::OM::Object* r = OM_create_object(Orv::PMOP_regionClassId);
         OM_set_string(r, Orv::PMOP_region::nameAttId, "reg_7");
         OM_set_array_length(o, Orv::PMOP::region_listAttId, 1, nullptr, nullptr);
         OM_set_pointers(o, Orv::PMOP::region_listAttId, 0, 1, &r);
         p.b->build();
         return part;
       },
       &KQJ3_cam_convert},
      {"the members of a feature geometry",
       [&] {
         const tag_t part = p.start(39);
         Orv::PARAM* bnd = p.cam->object(Orv::TURN_bndClassId, p.cam->root(Orv::CAM_GROUP_GEOMETRY));
         auto* fbm = dynamic_cast<Orv::FBM_geom*>(p.cam->object(Orv::FBM_geomClassId, p.cam->root(Orv::CAM_GROUP_GEOMETRY)));
         fbm->current_ = 6;
         fbm->members_in_ = {bnd->GetTag()};
         p.b->build();
         return part;
       },
       &KQJ2_cam_convert},
      {"the boundary geometry of a teach-mode profile",
       [&] {
         const tag_t part = p.start(38);
         teach = p.cam->operation(Orv::TTMOPRClassId, Orv::OPR_dataClassId, p.program);
         teach->type_code_ = 530;
         const tag_t closed = p.cam->oldEntity(3);
         zjhost::cam::set_closed_profile(closed, true);
         Orv::PARAM* source = p.cam->object(Orv::OPRClassId);  // 3252 comes from elsewhere
         p.cam->intValue(source, 3252, 1);
         Orv::PARAM* s = p.cam->object(Orv::OPRClassId);
         p.cam->supplier(s, source).intValue(s, 3210, 6).intValue(s, 3265, 1).intValue(s, 3250, 2);
         p.cam->value(s, 9122, Orv::ParamValue{Orv::ParamKind::TagList, 0, {}, {}, {closed}, {}});
         teach->members_.push_back(s->GetTag());
         p.b->build();
         return part;
       },
       [&] { K190_cam_move_turning_lengths(teach, 530); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const refused_storage::Tally t =
        refused_storage::each_refusal(c.prepare, c.step, refused_storage::fails_with_the_storage_error);
    EXPECT_GT(t.library, 0);
    EXPECT_EQ(t.failed, t.library);
  }
}

}  // namespace
