// The V9 face conversion driver: its log lines, settings set and given back on every
// exit, the three passes, the end-of-run dialog, the record transfer onto the new
// body, the deletion of old faces and the translucency notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../cam_records/drive_geometry_fixture.h"
#include "core/pre_v10.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"

namespace {
constexpr char kBegin[] = "Surface Conversion: begin surface conversion.\n";
constexpr char kEnd[] = "Surface Conversion: end surface conversion.\n";

bool log_has(const std::string& text) { return zjhost::system_log().find(text) != std::string::npos; }
bool logged(tag_t entity) { return UPDATE_is_entity_logged_to_delete(entity); }

void plane_face(tag_t face) {
  zjhost::ev::OldFaceShape shape;
  shape.shape.x[0] = 10.0;
  shape.shape.y[1] = 10.0;
  zjhost::ev::set_old_face(face, shape);
}

void settings_before(int pswrld_word) {
  zjhost::block("acom")->set_int(4820, 7);
  zjhost::block("pswrld")->set_int(8, pswrld_word);
  DISPLAY_set_translucency(3);
}
void expect_settings_back(int option10) {
  EXPECT_EQ(zjhost::block("acom")->get_int(4820), 7);
  EXPECT_EQ(zjhost::kernel::option(10), option10);
  EXPECT_EQ(zjhost::kernel::option(12), 0);
  EXPECT_EQ(DISPLAY_ask_translucency(), 3);
}

TEST(V9FaceDriver, PartWithoutFacesLogsBothEndsAndRestoresItsSettings) {
  zjhost::testing::PartBuilder pb;
  pb.workPart().version(12).entity(3);
  pb.build();
  settings_before(5);
  kc7170();
  EXPECT_EQ(zjhost::system_log(), std::string(kBegin) + kEnd);
  expect_settings_back(0);
  EXPECT_EQ(zjhost::block("pswrld")->get_int(8), 0);  // forced
  EXPECT_TRUE(zjhost::dialogs().empty());
  settings_before(1);
  kc7170();
  expect_settings_back(1);
}

TEST(V9FaceDriver, FacesConvertOrGetPlaceholdersAndTheRunReportsThem) {
  zjhost::testing::PartBuilder pb;
  pb.workPart()
      .version(12)
      .entity(60, 7)
      .as("view")
      .entity(22)
      .as("plane")
      .entity(3)
      .as("c1")
      .entity(15)
      .as("e1")
      .ints(1342775299, {1})
      .entity(3)
      .as("c2")
      .entity(71, 22)
      .as("f1")
      .link(73665, 536944577, "plane")
      .ints(81280, {5})
      .ints(872500961, {9})
      .ints(542790, {4})
      .ints(604059745, {1})
      .ints(855334, {6})
      .entity(30)
      .as("other")
      .entity(71, 30)
      .as("f2")
      .link(73665, 536944577, "other")
      .entity(71, 22)
      .as("bare");
  pb.build();
  const tag_t f1 = pb.tag("f1"), f2 = pb.tag("f2");
  plane_face(f1);
  plane_face(f2);
  zjhost::geo::OldEntity face;
  face.untrimmed = 1;
  face.loops = {{1, pb.tag("e1")}};
  zjhost::geo::set_old_entity(f1, face);
  zjhost::geo::OldEntity edge;
  edge.curve = pb.tag("c1");
  edge.second_curve = pb.tag("c2");
  edge.next = pb.tag("e1");
  zjhost::geo::set_old_entity(pb.tag("e1"), edge);
  zjhost::geo::OldEntity plane;
  plane.defining = {pb.tag("c1")};
  zjhost::geo::set_old_entity(pb.tag("plane"), plane);
  // CAM items: a surface-contour item and a pair of parameter points on f1, the same on
  // a face that is not converted.
  tag_t cam = NULL_TAG;
  const int cam_kind = 2;
  et1800(&cam_kind, &cam);
  for (tag_t face_of_item : {f1, pb.tag("bare")}) {
    drive_fixture::add_item(cam, 2, {face_of_item, {0, 211, 1, 0, 4, 0, 1, 1}});
    drive_fixture::add_item(cam, 2, {face_of_item, {0, 0, 230, 230, 1}, {0.1, 0.2, 0.3, 0.4}});
  }
  int v9_id = 4711;
  {
    TEXT_t title = TEXT_init_string("KVB_V9_EID");
    ES_add_attribute(f1, title, ES_ATT_INTEGER, &v9_id);
    const double weight = 2.5;
    TEXT_t real_title = TEXT_init_string("WEIGHT");
    ES_add_attribute(f1, real_title, ES_ATT_REAL, &weight);
    TEXT_free(title);
    TEXT_free(real_title);
  }
  kc7170();

  // Both faces were handled and logged for deletion with the first's surface, edge and curves.
  for (const char* label : {"f1", "f2", "bare", "plane", "e1", "c1", "c2"}) EXPECT_TRUE(logged(pb.tag(label))) << label;
  EXPECT_TRUE(log_has("WARNING, unable to convert, replaced with placeholder, eid " + std::to_string(f2)));
  EXPECT_FALSE(log_has("eid " + std::to_string(pb.tag("bare"))));  // no surface: silent
  ASSERT_EQ(zjhost::dialogs().size(), 1u);
  EXPECT_EQ(zjhost::dialogs()[0].lines,
            (std::vector<std::string>{"SURFACE CONVERSION", "WARNING: Look for objects with the SUSPECT939 attribute"}));
  EXPECT_TRUE(log_has(kEnd));

  // The plane's body took the records: the face's own onto its face, the others onto
  // the body; the staying codes stayed.
  tag_t body = NULL_TAG, body_face = NULL_TAG;
  tag_t solid = NULL_TAG;
  int state = 0;
  const int solid_type = 70;
  for (rm610(&solid_type, &solid, &state); solid != NULL_TAG; rm611(&solid, &state)) {
    if (es0002(&solid) == 0 && zjhost::testing::simple_ints(solid, 855334) == std::vector<int>{6}) body = solid;
  }
  ASSERT_NE(body, NULL_TAG);
  const int face_class = 4000;
  es7033(&body, &face_class, &body_face);
  EXPECT_EQ(zjhost::testing::simple_ints(body_face, 542790), std::vector<int>{4});
  EXPECT_EQ(zjhost::testing::simple_ints(f1, 81280), std::vector<int>{5});
  EXPECT_EQ(zjhost::testing::simple_ints(f1, 604059745), std::vector<int>{1});
  EXPECT_EQ(zjhost::rm::v9_tag_map_target(v9_id), body_face);
  EXPECT_EQ(ES_ask_v9_eid_attr(f1), 0);
  double weight = 0.0;
  EXPECT_TRUE(ES_read_att_by_title(body, ES_ATT_REAL, "WEIGHT", &weight));
  EXPECT_EQ(weight, 2.5);
  // Edge data moved: the CAM items of f1 now refer to the new face and were carried
  // over to its parameters (the plane keeps them: the surface-contour item only changes
  // class); those of the face left alone are untouched.
  const double points[4] = {0.1, 0.2, 0.3, 0.4};
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(drive_fixture::read_item(cam, 2, i));
    const auto& image = drive_fixture::image();
    EXPECT_EQ(image.get_tag(488), i <= 2 ? body_face : pb.tag("bare")) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(image.get_int(444), i == 1 ? 212 : 211);
      EXPECT_EQ(image.get_int(448), 1);
      EXPECT_EQ(image.get_int(456), 4);
    } else {
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(image.get_real(248 + 8 * k), points[k], 1e-12) << i;
    }
  }
  // No solid before the run: type-7 views get solid display 2, 1.
  const auto display = zjhost::journal().calls_of("ES_set_solid_display_params");
  ASSERT_EQ(display.size(), 1u);
  EXPECT_EQ(display[0].args[2], "2");
  EXPECT_EQ(display[0].args[3], "1");
}

// The attribute records of the old face move to a body that has none of its own; a body
// that has some keeps them and gets the old face's attributes added.
TEST(V9FaceDriver, AttributeRecordsMoveOrAttributesAreAdded) {
  for (const bool body_has_own : {false, true}) {
    zjhost::reset_all();
    zjhost::testing::PartBuilder pb;
    pb.workPart().version(12).entity(71, 22).as("old").ints(852462, {7}).entity(70, 2).as("face").entity(70).as("body");
    if (body_has_own) pb.ints(852462, {3});
    pb.build();
    const tag_t old_face = pb.tag("old"), body = pb.tag("body");
    zjhost::kernel::set_owner(pb.tag("face"), body);
    const int weight = 8;
    TEXT_t title = TEXT_init_string("WEIGHT");
    ES_add_attribute(old_face, title, ES_ATT_INTEGER, &weight);
    TEXT_free(title);
    int error = -1;
    kc_transfer_surface_data(&old_face, &body, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(zjhost::testing::simple_ints(body, 852462), std::vector<int>{body_has_own ? 3 : 7}) << body_has_own;
    int got = 0;
    EXPECT_TRUE(ES_read_att_by_title(body, ES_ATT_INTEGER, "WEIGHT", &got)) << body_has_own;
    EXPECT_EQ(got, 8) << body_has_own;
  }
}

TEST(V9FaceDriver, InvalidSurfacesCountAsProblems) {
  zjhost::testing::PartBuilder pb;
  // A cylinder surface (type 17) without its defining curve.
  pb.workPart().version(12).entity(17).as("s").entity(71, 17).as("f").link(73665, 536944577, "s");
  pb.build();
  kc7170();
  EXPECT_TRUE(log_has("*** CONVERSION ERROR *** surface eid " + std::to_string(pb.tag("f"))));
  EXPECT_TRUE(logged(pb.tag("f")));
  ASSERT_EQ(zjhost::dialogs().size(), 1u);
  EXPECT_EQ(zjhost::dialogs()[0].lines,
            (std::vector<std::string>{"SURFACE CONVERSION", "ERROR: Look for conversion error message in syslog"}));
}

TEST(V9FaceDriver, ExhaustedMemoryEndsTheRunWithEverySettingBack) {
  zjhost::testing::PartBuilder pb;
  pb.workPart().version(12).entity(66).as("s").entity(71, 66).as("f").link(73665, 536944577, "s");
  pb.build();
  settings_before(1);
  zjhost::answers().push_int("pxfgsu", 901);  // the foreign surface's conversion
  try {
    kc7170();
    ADD_FAILURE() << "no error raised";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 820901);
  }
  expect_settings_back(1);
  EXPECT_FALSE(log_has(kEnd));
}

TEST(V9FaceDriver, TranslucencyFollowsTheFaceOrIsNotedAtMostAHundredTimes) {
  {
    zjhost::testing::PartBuilder pb;
    pb.workPart().version(12).entity(30).as("s").entity(71, 30).as("f").link(73665, 536944577, "s");
    pb.build();
    zjhost::views::set_face_translucency(pb.tag("f"), 40);
    zjhost::journal().watch("DISPLAY_set_translucency");
    kc7170();
    const auto calls = zjhost::journal().calls_of("DISPLAY_set_translucency");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], "40");  // the face's, then the saved one back
    EXPECT_EQ(calls[1].args[0], "0");
  }
  zjhost::reset_all();
  MACH__checking_level = 1;
  zjhost::views::set_display_root_null(true);
  zjhost::testing::PartBuilder pb;
  pb.workPart().version(12).entity(30).as("s");
  for (int i = 0; i < 120; ++i) pb.entity(71, 30).link(73665, 536944577, "s");
  pb.build();
  kc7170();
  const std::string& log = zjhost::system_log();
  std::size_t lines = 0;
  for (std::size_t at = log.find("Ignoring translucency of face"); at != std::string::npos;
       at = log.find("Ignoring translucency of face", at + 1))
    ++lines;
  EXPECT_EQ(kc_translucency_notes_written(), 100);
  EXPECT_EQ(lines, 100u);  // the first through the error note, the others straight to the log
  ASSERT_FALSE(zjhost::notes().empty());
  EXPECT_EQ(zjhost::notes()[0].file, "varnel/no/ind/kc7170");
  EXPECT_EQ(zjhost::notes()[0].line, 360);
  MACH__checking_level = 0;
}

TEST(V9FaceDriver, ThreeDTrimModeIsReadOnEveryRun) {
  // A trimmed face: in 3D-trim mode its box is widened first, sampling the face's
  // derivatives across its four sides (ten stations each).
  auto run = [](bool trim_3d) {
    zjhost::reset_all();
    zjhost::testing::PartBuilder pb;
    pb.workPart().version(12).entity(22).as("s").entity(71, 22).as("f").link(73665, 536944577, "s");
    pb.build();
    plane_face(pb.tag("f"));
    zjhost::geo::OldEntity trimmed;
    trimmed.untrimmed = 0;
    zjhost::geo::set_old_entity(pb.tag("f"), trimmed);
    zjhost::journal().watch("e8001");
    if (trim_3d) {
      zjhost::testing::ScopedEnv env("ZJII_V9_3DTRIM", "1");
      kc7170();
    } else {
      kc7170();
    }
    return zjhost::journal().count("e8001");
  };
  const std::size_t with = run(true), without = run(false);
  EXPECT_GE(with, without + 40);
  EXPECT_LT(without, 40u);
}

}  // namespace

namespace {
// A host error at each host call of a run in turn: every setting of the run back and
// the error passed on.
TEST(V9FaceDriver, HostErrorAtEachCallRestoresEverySetting) {
  auto setup = [] {
    auto pb = std::make_unique<zjhost::testing::PartBuilder>();
    pb->workPart()
        .version(12)
        .entity(22)
        .as("plane")
        .entity(71, 22)
        .as("f1")
        .link(73665, 536944577, "plane")
        .ints(872500961, {9})
        .ints(855334, {6})
        .entity(30)
        .as("other")
        .entity(71, 30)
        .as("f2")
        .link(73665, 536944577, "other")
        .entity(71, 65)
        .as("f3")
        .link(73665, 536944577, "plane");
    pb->build();
    plane_face(pb->tag("f1"));
    plane_face(pb->tag("f2"));
    plane_face(pb->tag("f3"));
    settings_before(1);
    return pb;
  };
  std::map<std::string, int, std::less<>> calls;
  {
    auto pb = setup();
    zjhost::faults().count_calls(true);
    kc7170();
    calls = zjhost::faults().call_counts();
    zjhost::faults().clear();
  }
  int raised = 0;
  for (const auto& [name, count] : calls) {
    // The restoring calls themselves, and the services that read the settings back.
    if (name == "seintp" || name == "DISPLAY_set_translucency") continue;
    for (int nth = 1; nth <= count; ++nth) {
      zjhost::reset_all();
      auto pb = setup();
      zjhost::faults().raise(name, 777, nth);
      try {
        kc7170();
      } catch (const Orv::Error::Exception& e) {
        ++raised;
        EXPECT_EQ(e.askCode(), 777) << name << " #" << nth;
      }
      zjhost::faults().clear();
      if (name == "DISPLAY_ask_translucency" || name == "DISPLAY_is_root_null") continue;
      EXPECT_EQ(zjhost::block("acom")->get_int(4820), 7) << name << " #" << nth;
      EXPECT_EQ(zjhost::kernel::option(12), 0) << name << " #" << nth;
      EXPECT_EQ(DISPLAY_ask_translucency(), 3) << name << " #" << nth;
    }
  }
  EXPECT_GT(raised, 50);
}
}  // namespace
