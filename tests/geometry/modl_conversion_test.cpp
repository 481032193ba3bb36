// Display properties of old solid bodies: body values from the faces, faces
// inheriting where they match, already converted bodies, occurrences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/geometry.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/views.h"

using zjhost::testing::PartBuilder;
using zjhost::views::display_props;

namespace {

// Converts small solid bodies whose faces carry their own display values, and checks which values
// rise to the body and which faces are left inheriting. The fixture makes a part at version 30,
// and body() adds a body with one face per translucency given. A test then alters single
// properties, converts one body or the whole part, and reads the outcome from display_props, the
// host journal and the logs. Inheriting shows as a marker value: 0x7fff for colour, 254 for
// translucency, 2 for partial shading. The checking level and raised faults outlive a conversion,
// so the tests put them back. The last test covers the hand-over of physical materials.
struct DisplayProps : ::testing::Test {
  tag_t part = 0;
  tag_t rm = 0;
  // A body with faces of the given translucencies.
  tag_t body(std::vector<int> translucencies, int color = 5) {
    const tag_t b = zjhost::rm::create_entity(rm, 70, 0);
    display_props(b).color = color;
    std::vector<tag_t> faces;
    for (int t : translucencies) {
      const tag_t f = zjhost::rm::create_entity(rm, 70, 2);
      display_props(f).translucency = t;
      // Faces share the body's colour and are shaded, so they match the body and end up inheriting
      // unless a test changes one of these values.
      display_props(f).color = color;
      display_props(f).partial_shading = 1;
      display_props(f).face_analysis = 2;
      display_props(f).grid[0] = 4;
      display_props(f).grid[1] = 6;
      faces.push_back(f);
    }
    zjhost::views::set_body_faces(b, faces);
    return b;
  }
  std::vector<tag_t> faces_of(tag_t b) {
    int n = 0;
    tag_t* f = nullptr;
    ES_solid_ask_faces(b, 1, &n, &f);
    // The tags are copied out first because SM_free gives the array back.
    std::vector<tag_t> out(f, f + n);
    SM_free(f);
    return out;
  }
  void SetUp() override {
    PartBuilder pb;
    pb.workPart().version(30);
    part = pb.build();
    rm = zjhost::rm_part_of(part);
  }
};

// The least of 30 and 10 goes to the body. The face with 10 then equals the body and becomes 254,
// while the face with 30 keeps its own value. Colour and shading agree on both faces, so both
// inherit them.
TEST_F(DisplayProps, BodyTakesTheLeastTranslucencyAndMatchingFacesInherit) {
  const tag_t b = body({30, 10});
  EXPECT_FALSE(MODL_convert_body_disp_props(30, b));
  const auto f = faces_of(b);
  EXPECT_EQ(display_props(b).translucency, 10);
  EXPECT_EQ(display_props(f[0]).translucency, 30);
  EXPECT_EQ(display_props(f[1]).translucency, 254);
  for (tag_t face : f) {
    EXPECT_EQ(display_props(face).color, 0x7fff);
    EXPECT_EQ(display_props(face).partial_shading, 2);
    EXPECT_EQ(display_props(face).face_analysis, 1);
  }
  EXPECT_EQ(display_props(b).shaded, 1);
  EXPECT_EQ(display_props(b).srfanl, 1);
  EXPECT_EQ(display_props(b).grid[0], 4);
  EXPECT_EQ(display_props(b).grid[1], 6);
  // The call reports whether the mark was already set, so false means that the conversion left
  // none behind.
  EXPECT_FALSE(PART_set_transient_mod(part)) << "the mark is cleared again";
}

TEST_F(DisplayProps, NoTranslucencyWriteAndAFaceWithoutShadingLeavesTheBodyUnshaded) {
  const tag_t b = body({0, 0});
  const auto f = faces_of(b);
  // Partial shading 0 is off and 1 is on. One face that is off keeps the body off, so the other
  // face must hold its own 1 to stay on.
  display_props(f[1]).partial_shading = 0;
  MODL_convert_body_disp_props(30, b);
  EXPECT_EQ(zjhost::journal().count("ES_write_translucency_conv"), 0u);
  EXPECT_EQ(display_props(b).shaded, 0);
  EXPECT_EQ(display_props(f[0]).partial_shading, 1) << "on, while the body is off";
  EXPECT_EQ(display_props(f[1]).partial_shading, 2) << "off like the body";
}

TEST_F(DisplayProps, AnInheritedColourStopsTheLadderAfterThatBody) {
  const tag_t first = body({10});
  // A face that already has the inherited colour ends the pass at its body: the first body is
  // still synchronized, but the second is not converted.
  display_props(faces_of(first)[0]).color = 0x7fff;
  const tag_t second = body({10});
  MACH__checking_level = 1;
  MODL_convert_face_disp_props(30);
  // Put back ahead of the ASSERT below, which would leave the test early with the level still
  // raised.
  MACH__checking_level = 0;
  EXPECT_EQ(zjhost::system_log().find("has no usable faces"), std::string::npos) << "the marked face counted";
  EXPECT_EQ(display_props(first).translucency, 0);
  EXPECT_EQ(display_props(second).translucency, 0) << "not reached";
  const auto syncs = zjhost::journal().calls_of("FACET_synchronize_display_props");
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_EQ(syncs[0].args[0], std::to_string(first));
}

TEST_F(DisplayProps, AnInheritedColourOnALightweightFaceDoesNotStop) {
  const tag_t b = body({10});
  const tag_t face = faces_of(b)[0];
  display_props(face).color = 0x7fff;
  // Once lightweight, the face no longer ends the conversion by its colour. Its 10 still reaches
  // the body, but the face is not rewritten to 254 although it matches.
  RM_change_entity_class(face, Orv::OCC_light_weight_occClassId, -1, nullptr);
  EXPECT_FALSE(MODL_convert_body_disp_props(30, b));
  EXPECT_EQ(display_props(b).translucency, 10);
  EXPECT_EQ(display_props(face).translucency, 10) << "lightweight faces are not written";
}

TEST_F(DisplayProps, BodyDisplayRecordsKeepTheBodyValues) {
  const tag_t b = body({30, 10});
  const int one = 1, value = 1, code = RM__record_type_codes[494];
  rm202(&b, &code, &one, &value);
  // 30 is deliberately not the least face value. A body computed from its faces would get 10 and
  // the second face would inherit; with the display record present the 30 stands, so the first
  // face becomes 254 instead.
  display_props(b).translucency = 30;
  EXPECT_FALSE(MODL_convert_body_disp_props(30, b));
  const auto f = faces_of(b);
  EXPECT_EQ(display_props(f[0]).translucency, 254);
  EXPECT_EQ(display_props(f[1]).translucency, 10);
  EXPECT_EQ(zjhost::journal().count("ES_write_translucency_conv"), 0u);
  EXPECT_EQ(zjhost::journal().count("ES_write_shaded"), 0u);
}

TEST_F(DisplayProps, AnOccurrenceBodyNeitherReadsNorWritesGridCounts) {
  const tag_t b = body({10});
  zjhost::occ::set_occurrence(b, true);
  zjhost::journal().watch("ES_read_grid_counts");
  MODL_convert_body_disp_props(30, b);
  EXPECT_EQ(zjhost::journal().count("ES_read_grid_counts"), 0u);
  EXPECT_EQ(zjhost::journal().count("ES_write_grid_counts"), 0u);
}

TEST_F(DisplayProps, NewerPartsAreLeftAlone) {
  const tag_t b = body({10});
  // Version 39 answers true and changes nothing, whereas the bodies converted at version 30 answer
  // false.
  EXPECT_TRUE(MODL_convert_body_disp_props(39, b));
  MODL_convert_face_disp_props(39);
  EXPECT_EQ(display_props(b).translucency, 0);
  EXPECT_EQ(zjhost::journal().count("FACET_synchronize_display_props"), 0u);
}

TEST_F(DisplayProps, AHostErrorClearsTheMarkAndFreesTheFaces) {
  const std::size_t before = zjhost::live_blocks();
  for (const char* service : {"ES_ask_partial_shading_with_inheritance", "ES_write_translucency_inherit_conv",
                              "ES_write_srfanl"}) {
    // Each service gets a new body, since a conversion broken off by the error may leave the
    // previous one partly changed.
    const tag_t b = body({30, 10});
    zjhost::faults().raise(service, 4711);
    EXPECT_EQ(zjhost::testing::error_code([&] { MODL_convert_body_disp_props(30, b); }), 4711) << service;
    EXPECT_FALSE(PART_set_transient_mod(part)) << service;
    // The check above has itself set the mark, so it is taken off before the next round.
    PART_clear_transient_mod(part);
    EXPECT_EQ(zjhost::live_blocks(), before) << service;
    zjhost::faults().clear();
  }
}

TEST_F(DisplayProps, UnusableFacesAreReportedAndTracesWritten) {
  MACH__checking_level = 2;
  zjhost::set_debug_flag("MODL_conversion", 1);
  const tag_t b = zjhost::rm::create_entity(rm, 70, 0);
  const tag_t dead = zjhost::rm::create_entity(rm, 70, 2, RM_STATE_CONDEMNED);
  // Neither face is usable: one is no tag at all, the other is condemned. The body is reported,
  // but the pass is not told to quit.
  zjhost::views::set_body_faces(b, {NULL_TAG, dead});
  MODL_convert_face_disp_props(30);
  MACH__checking_level = 0;
  ASSERT_EQ(zjhost::notes().size(), 2u);
  EXPECT_NE(zjhost::notes()[0].text.find("ES_solid_ask_faces returned NULL_TAG, body: " + std::to_string(b) +
                                         ", idx: 0"),
            std::string::npos);
  EXPECT_NE(zjhost::system_log().find("Body " + std::to_string(b) + " has no usable faces\n"), std::string::npos);
  EXPECT_NE(zjhost::trace_log().find("faces[0] is NULL_TAG"), std::string::npos);
  EXPECT_NE(zjhost::trace_log().find("quit_converting: FALSE"), std::string::npos);
}

}  // namespace

namespace {
// The whole journal is compared, so one more journalled call would fail the test. Version 39,
// which the display conversion leaves alone, is still handed on here.
TEST(PhysicalMaterials, BothArgumentsGoToTheHostsMigration) {
  PHYMAT_part_conv(39, 77u);
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{"Orv::Part::PhysMat::Migration::MigrateMatls(39, 77)"}));
}
}  // namespace
