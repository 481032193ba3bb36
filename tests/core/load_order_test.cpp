// The tool's part loader: the calls the host makes into the plug-in when it opens an
// old part, in the loader's order and each left out when the plug-in lacks it, and
// what the host's FEM module takes from a part once it is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pre_v10.h"
#include "whole_path.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using Calls = std::vector<std::string>;

Calls& calls() {
  static Calls c;
  return c;
}

void note(const std::string& what) { calls().push_back(what); }
void note(const std::string& what, int version) { note(what + " " + std::to_string(version)); }

// A plug-in whose every entry point only notes that it was called (and with which version).
varnel_convert::EntryPoints noting_plugin() {
  varnel_convert::EntryPoints e;
  e.init = [] { note("init"); };
  e.obsolete_classes = [] { note("obsolete classes"); };
  e.surface_fixups = [] { note("surface fix-ups"); };
  e.ladder = [](int v) { note("ladder", v); };
  e.record_pass = [](Orv::PART_part*, int v) { note("record pass", v); };
  e.modeling = [](int v, unsigned, Orv::PSLOAD_data*, int*) { note("modeling", v); };
  e.link_repair = [](unsigned) { note("link repair"); };
  e.feature_caches = [](int v) { note("feature caches", v); };
  e.display_data = [] { note("display data"); };
  e.display_root = [] { note("display root"); };
  e.cae_to_qj4 = [](int v) { note("cae qj4", v); };
  e.cae = [](int v) { note("cae", v); };
  e.motion = [](int v) { note("motion", v); };
  e.tolerancing = [](int v) { note("tolerancing", v); };
  e.optimization_wizard = [](int v) { note("optimization wizard", v); };
  e.shading_tolerance = [] { note("shading tolerance"); };
  return e;
}

TEST(PartLoader, MakesTheHostsCallsInItsOrderAndLeavesOutWhatThePluginLacks) {
  zjhost::testing::reset();
  const varnel_convert::EntryPoints plugin = noting_plugin();
  calls().clear();
  varnel_convert::start_up(plugin);
  EXPECT_EQ(calls(), Calls{"obsolete classes"});

  // A part with a layout has its display root built, one with a concept model its modeling
  // version steps; one without either has no display to build and no model to convert.
  const tag_t part = zjhost::text_form::read(
      R"({"version": 21, "entities": [{"id": 1, "type": 61}], "objects": [{"id": 2, "class": "Orv::CM_part", )"
      R"("of_part": true}]})");
  calls().clear();
  varnel_convert::convert_on_load(plugin, part);
  EXPECT_EQ(calls(), (Calls{"init", "surface fix-ups", "display data", "display root", "ladder 21", "record pass 21",
                            "modeling 21", "link repair", "feature caches 21", "cae qj4 21", "cae 21", "motion 21",
                            "tolerancing 21", "optimization wizard 21", "shading tolerance"}));
  const tag_t bare = zjhost::text_form::read(R"({"version": 12, "entities": [{"id": 1, "type": 70}]})");
  calls().clear();
  varnel_convert::convert_on_load(plugin, bare);
  EXPECT_EQ(calls(), (Calls{"init", "surface fix-ups", "display data", "ladder 12", "record pass 12", "link repair",
                            "feature caches 12", "cae qj4 12", "cae 12", "motion 12", "tolerancing 12",
                            "optimization wizard 12", "shading tolerance"}));

  // A plug-in of some of the calls: the others are left out.
  varnel_convert::EntryPoints some = noting_plugin();
  some.init = nullptr;
  some.surface_fixups = nullptr;
  some.ladder = nullptr;
  some.record_pass = nullptr;
  some.link_repair = nullptr;
  some.cae = nullptr;
  some.feature_caches = nullptr;
  EXPECT_TRUE(varnel_convert::has_any_entry_point(some));
  calls().clear();
  varnel_convert::convert_on_load(some, part);
  EXPECT_EQ(calls(), (Calls{"display data", "display root", "modeling 21", "cae qj4 21", "motion 21",
                            "tolerancing 21", "optimization wizard 21", "shading tolerance"}));

  const varnel_convert::EntryPoints none;
  EXPECT_FALSE(varnel_convert::has_any_entry_point(none));
  for (const char* name : {"K160_init_obsoleted_om_modules", "fixsrf", "sys39", "DISPLAY_build_root",
                           "CAE_part_convert_to_qj4", "CAE_part_convert", "MOTION_part_convert",
                           "TOL_FEAT_part_convert", "OPTWIZ_convert", "FEAT_CACHE_part_convert",
                           "DISPLAY_reset_shaded_tol"})
    EXPECT_NE(varnel_convert::entry_point_names().find(name), std::string::npos) << name;
}

TEST(PartLoader, StartUpGivesTheObsoleteCamRecordSubtypesTheirClassesThatBothReadersApply) {
  zjhost::testing::reset();
  zjhost::journal().watch("RM_set_type_class_mapping");
  varnel_convert::start_up(varnel_test::linked_plugin());
  const auto mappings = zjhost::journal().calls_of("RM_set_type_class_mapping");
  ASSERT_EQ(mappings.size(), 8u);
  EXPECT_EQ(mappings[0].args[0], "125");
  EXPECT_EQ(zjhost::rm::mapped_class(125, 30), Orv::DPSA_omClassId);

  // Both readers give a record of type 125 and subtype 30 that names no class the mapped
  // class; a record of another type keeps the plain entity class, one that names its
  // class keeps it.
  const tag_t text = zjhost::text_form::read(
      R"({"version": 23, "entities": [{"id": 1, "type": 125, "subtype": 30}, {"id": 2, "type": 126, "subtype": 30}, )"
      R"({"id": 3, "type": 125, "subtype": 30, "class": "Orv::DP_om"}]})");
  const std::vector<tag_t> read = zjhost::rm::entities_of_type(zjhost::rm_part_of(text), 125);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(zjhost::class_of_tag(read[0]), Orv::DPSA_omClassId);
  EXPECT_EQ(zjhost::class_of_tag(read[1]), Orv::DP_omClassId);
  EXPECT_EQ(zjhost::class_of_tag(zjhost::rm::entities_of_type(zjhost::rm_part_of(text), 126).at(0)),
            Orv::RM_entityClassId);

  zjhost::testing::TempDir dir;
  zjhost::testing::HwFileBuilder b;
  b.entity(125, 30).chain(1);
  const tag_t binary = varnel_convert::read_binary_part(varnel_test::linked_plugin(), b.write(dir.file("dp.prt")));
  const std::vector<tag_t> loaded = zjhost::rm::entities_of_type(zjhost::rm_part_of(binary), 125);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(zjhost::class_of_tag(loaded[0]), Orv::DPSA_omClassId);
}

// Byte offset in femcom of the FEM master's tag.
constexpr std::size_t kFemcomMaster = 1000;

TEST(PartLoader, TheFemModuleTakesTheMasterOfEachPartRead) {
  zjhost::testing::reset();
  // A part in the text form: a node, then two FEM masters; the first is the master.
  const tag_t part = zjhost::text_form::read(
      R"({"version": 15, "entities": [{"id": 1, "type": 32}, {"id": 2, "type": 34}, {"id": 3, "type": 34}]})");
  const std::vector<tag_t> masters = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 34);
  ASSERT_EQ(masters.size(), 2u);
  EXPECT_EQ(zjhost::block("femcom")->get_tag(kFemcomMaster), masters[0]);

  // A part read next without a master leaves none named.
  zjhost::text_form::read(R"({"version": 15, "entities": [{"id": 1, "type": 32}]})");
  EXPECT_EQ(zjhost::block("femcom")->get_tag(kFemcomMaster), NULL_TAG);

  // An old part file read by the part loader.
  zjhost::testing::TempDir dir;
  zjhost::testing::register_layout(PART16_NAME_RECORD_CODE, {0, 0, 1, 1, 0});
  zjhost::testing::HwFileBuilder b;
  b.entity(34).chain(1).record(PART16_NAME_RECORD_CODE).text("MASTER");
  const tag_t old = varnel_convert::read_binary_part(varnel_test::linked_plugin(), b.write(dir.file("fem.prt")));
  const std::vector<tag_t> read_masters = zjhost::rm::entities_of_type(zjhost::rm_part_of(old), 34);
  ASSERT_EQ(read_masters.size(), 1u);
  EXPECT_EQ(zjhost::block("femcom")->get_tag(kFemcomMaster), read_masters[0]);
}

}  // namespace
