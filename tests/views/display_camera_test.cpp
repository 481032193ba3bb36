// Cameras of QJ5 parts renamed to canned view names, and the view-dependent records of
// objects shown in specialty drafting views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/views.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Exercises the name mapping alone, then the conversion that applies it to the cameras of a part,
// then the removal of view-dependent records from objects shown in specialty views. Each test
// builds a part whose entities carry labels, runs one step and reads names or records back through
// those labels. The conversion acts at revision 45 only and must leave the transient mark as it
// was, also when a host call fails midway. The removal looks at what each view shows, so the shown
// lists have to be set before it is called.
std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

class SmallViewSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::set_strict(true);
  }
};

TEST_F(SmallViewSteps, CameraNamesMapExactlyToCannedViewNames) {
  // An empty result means that no canned name applies. The last four rows show that the match is
  // exact: other case, a name already canned, a trailing blank and an empty name all give nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Back", "BACK"},       {"Bottom", "BOTTOM"},     {"Front", "FRONT"},       {"Left", "LEFT"},
      {"Right", "RIGHT"},     {"Isometric", "TFR-ISO"}, {"Trimetric", "TFR-TRI"}, {"Top", "TOP"},
      {"front", ""},          {"TOP", ""},              {"Top ", ""},             {"", ""},
  };
  for (const auto& [name, becomes] : cases) EXPECT_EQ(Display_Camera__map_camera_name(name), becomes) << name;
}

// A QJ5 part with cameras Front, FRONT, Top, front, Camera7 and one unnamed.
struct Cameras {
  PartBuilder b;
  tag_t part = NULL_TAG;
  Cameras() {
    b.workPart().version(45);
    // Front would become FRONT, but the next camera already has that name, so it must stay. Top
    // has no such rival and becomes TOP.
    b.entity(59, 0).as("front").name("Front");
    b.entity(59, 0).as("FRONT").name("FRONT");
    b.entity(59, 0).as("top").name("Top");
    b.entity(59, 0).as("lower").name("front");
    b.entity(59, 0).as("other").name("Camera7");
    b.entity(59, 0).as("unnamed");
    part = b.build();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const char* l : {"front", "FRONT", "top", "lower", "other", "unnamed"}) out.push_back(name_of(b.tag(l)));
    return out;
  }
};

TEST_F(SmallViewSteps, Qj5CamerasTakeCannedNamesUnlessACameraHasItAlready) {
  Cameras f;
  MACH__checking_level = 1;
  zjhost::set_debug_flag("CAMERA", 1);

  Display_Camera_ConvertCameras(45);

  MACH__checking_level = 0;
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Front", "FRONT", "TOP", "front", "Camera7", ""}));
  EXPECT_FALSE(zjhost::part_transient(f.part));
  const std::string& trace = zjhost::trace_log();
  EXPECT_NE(trace.find("releaseNumber 45"), std::string::npos);
  EXPECT_NE(trace.find("We already have a camera [FRONT]"), std::string::npos);
  EXPECT_NE(trace.find("Changing camera name to [TOP]"), std::string::npos);
  EXPECT_NE(trace.find("cameraName [NULL]"), std::string::npos);
}

TEST_F(SmallViewSteps, OtherRevisionsTouchNoCamera) {
  // The neighbours on both sides of 45 show that the step tests for equality and not for a range.
  for (int revision : {44, 46}) {
    zjhost::testing::reset();
    Cameras f;
    Display_Camera_ConvertCameras(revision);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Front", "FRONT", "Top", "front", "Camera7", ""})) << revision;
  }
}

TEST_F(SmallViewSteps, AnErrorAmongTheCamerasClearsTheMarkAndCarriesTheLine) {
  Cameras f;
  // The third call fails, so the error arrives while the step is cycling through the cameras and
  // its transient mark is set.
  zjhost::faults().raise("ES_cycle_entities_by_type", 4711, 3);
  try {
    Display_Camera_ConvertCameras(45);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
    EXPECT_EQ(e.Locations(), (std::vector<std::pair<std::string, int>>{{"varnel/no/ind/display_camera", 171}}));
  }
  EXPECT_FALSE(zjhost::part_transient(f.part));

  // A mark set before the step stays.
  zjhost::faults().clear();
  PART_set_transient_mod(f.part);
  Display_Camera_ConvertCameras(45);
  EXPECT_TRUE(zjhost::part_transient(f.part));
}

TEST_F(SmallViewSteps, SpecialtyViewsLoseTheDependentRecordsOfNonOccurrenceObjects) {
  PartBuilder b;
  b.workPart().version(45);
  b.entity(60, 3).as("special").name("SH1@1");
  b.entity(60, 3).as("plain").name("SH1@2");
  b.entity(60, 7).as("model").name("MODEL");
  b.entity(52, 0).as("vdg").link(rtc(25), 0, "special");
  // The curve depends on two views. Only its record for the specialty view may go, and the one for
  // the plain view must survive.
  b.entity(3, 0).as("curve").link(rtc(25), 0, "special").link(rtc(25), 0, "plain");
  b.entity(3, 0).as("occ").link(rtc(25), 0, "special");
  b.entity(3, 0).as("free");
  b.entity(3, 0).as("kept").link(rtc(25), 0, "plain");
  b.build();
  tag_t special = b.tag("special"), plain = b.tag("plain"), model = b.tag("model");
  for (tag_t v : {special, plain}) zjhost::views::set_drafting_member(v, true);
  zjhost::views::set_specialty_view(special, true);
  zjhost::views::set_specialty_view(model, true);  // not a drafting member: left
  zjhost::occ::set_occurrence(b.tag("occ"), true);
  // The occurrence keeps its record although it is shown in the same view as the curve, and the
  // free object shows that having no record does no harm.
  const std::vector<tag_t> shown = {b.tag("vdg"), b.tag("curve"), b.tag("occ"), b.tag("free")};
  zjhost::views::set_shown_objects(special, shown);
  // This view is a drafting member but not a specialty view, while the model view is the reverse.
  // An object shown in both keeps its record, so both conditions are needed.
  zjhost::views::set_shown_objects(plain, {b.tag("kept")});
  zjhost::views::set_shown_objects(model, {b.tag("kept")});
  // The same view-dependent entity shown twice is removed once.
  zjhost::views::set_shown_objects(special, {b.tag("vdg"), b.tag("curve"), b.tag("occ"), b.tag("free"), b.tag("vdg")});

  VIEW_remove_specialty_view_dependents();

  EXPECT_FALSE(RM_is_rm_entity(b.tag("vdg")));
  auto links = [](tag_t e) {
    std::vector<tag_t> out;
    for (const auto& r : zjhost::rm::records(e, rtc(25))) out.push_back(r.elements[0].as_tag());
    return out;
  };
  EXPECT_EQ(links(b.tag("curve")), std::vector<tag_t>{plain});
  EXPECT_EQ(links(b.tag("occ")), std::vector<tag_t>{special});
  EXPECT_EQ(links(b.tag("kept")), std::vector<tag_t>{plain});
  // The shown list names vdg twice, and the repeated entry must not add a third call.
  EXPECT_EQ(zjhost::journal().calls_of("ES_VDG_remove").size(), 2u);
}

}  // namespace
