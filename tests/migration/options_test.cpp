// Session and tool options: defaults, the option log, reading and writing option
// documents (parsers, formatters, the visitor) and options files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/files.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using Session = ZF_SYLVA_migration_session_options_internal_s;

Session defaults() {
  Session s{};
  PART_sylva_migrate_init_session_options(&s);
  return s;
}

std::string option(const std::string& key, const std::string& value) {
  return "<OptionValue unique=\"" + key + "\" value=\"" + value + "\"/>";
}

// Reads a document of option elements into the records given.
void read(const std::string& options, Session* session, MET_options_s* tool) {
  koraxml60::DocumentBase* doc = zjhost::mig::parse_document("<Options>" + options + "</Options>");
  ASSERT_NE(doc, nullptr);
  PART_sylva_mig_read_options_from_doc(doc, session, tool);
  zjhost::mig::delete_document(doc);
}

// Writes the records into a document holding one element of `key`; its "value" after.
std::string write(const std::string& key, Session* session, MET_options_s* tool) {
  koraxml60::DocumentBase* doc = zjhost::mig::parse_document("<Options>" + option(key, "old") + "</Options>");
  PART_sylva_mig_write_options_to_doc(doc, session, tool);
  std::string text = zjhost::mig::document_text(doc);
  zjhost::mig::delete_document(doc);
  std::size_t at = text.find("value=\"");
  if (at == std::string::npos) return "<none>";
  return text.substr(at + 7, text.find('"', at + 7) - at - 7);
}

TEST(MigrationOptions, DefaultsSetOnlyTheirMembers) {
  Session s{};
  s.evaluation[2].upper_bounds = 7.5;
  s.views_with_user_clipping = 1;
  PART_sylva_migrate_init_session_options(&s);
  EXPECT_EQ(s.evaluation[2].upper_bounds, 7.5);
  EXPECT_EQ(s.views_with_user_clipping, 1);
  EXPECT_EQ(s.ref_geom_layer, 151);
  EXPECT_EQ(s.ref_geom_colour, 31);
  EXPECT_EQ(s.wf_layer, 150);
  EXPECT_EQ(s.wf_colour, 36);
  EXPECT_EQ(s.check_flags, 0x200);
  EXPECT_TRUE(s.feature_history);
  EXPECT_FALSE(s.brep_feature);
  EXPECT_EQ(s.brep_layer, 2);
  EXPECT_EQ(s.feature_completion, 1);
  EXPECT_EQ(s.drawing_completion, 1);
  EXPECT_EQ(s.feature_unsupport_limit, 20);
  EXPECT_TRUE(s.ignore_mechanism_failure);
  EXPECT_EQ(s.assy_constraint_fidelity_tol, 1e-7);
  EXPECT_EQ(s.drawing_cosmetic_tol, 0.001);
  EXPECT_EQ(s.sm_gap_tolerance, 0.0001);
  EXPECT_EQ(s.sm_geometry_colour, 67);
  EXPECT_EQ(s.sm_geometry_layer, 152);
}

TEST(MigrationOptions, TheOptionLogOfTheDefaults) {
  Session s = defaults();
  zjhost::clear_system_log();
  PART__sylva_migrate_print_session_options(&s);
  EXPECT_EQ(zjhost::system_log(),
            "\n\n ****************************** DATA MIGRATION: QJ IMPORT OPTIONS "
            "************************************* \n\n"
            "Reference Geometry Layer:   151\n"
            "Reference Geometry Color:   31\n\n"
            "Wireframe Geometry Layer:   150\n"
            "Wireframe Geometry Color:   36\n"
            "Following checking options are ON \n\n"
            "Fidelity check \n"
            "\n"
            "Import feature history:   true\n"
            "Import geometry feautre:  false\n"
            "Geometry feature layer:   2\n"
            "Import annotations:       true\n"
            "Drawing associativity flag:   Associative\n"
            "\n"
            "Feature migration completion criteria:   Features with geometry\n"
            "\n"
            "Drawing completion criteria:   Item level associativity\n"
            "\n"
            "Unsupported feature limit:     20\n"
            "Heal geometry:                 false\n"
            "Brep for subtree:              false\n"
            "Calculate Mass Properties:              false\n"
            "\n"
            "Migrate assembly constraints:  true\n"
            "Migrate pre-RV6 assembly constraints: false\n"
            "Migrate assembly constraint names: true \n"
            "Migrate assembly mechanism names: true \n"
            "\n"
            "Ignore assembly sequence migration failure:   false\n"
            "Ignore assembly constraint migration failure: false\n"
            "Ignore assembly mechanism migration failure: true\n"
            "\n"
            "Assembly constraint fidelity tolerance: 0.000000\n"
            "Drawing manufacturing fidelity tolernace: 1.000000e-05 \n"
            "Drawing cosmetic fidelity tolerance: 1.000000e-03 \n"
            "Drawing geometric fidelity tolerance: 1.000000e-05 \n"
            "\n"
            "Create default Sylva views: false \n"
            "Save parts with shaded view: false \n"
            "\n*********************************************************************************************\n");

  // Every check, the item map and the drawing texts; bits 0x1 and 0x2 are not listed.
  s.check_flags = 0x3ff;
  std::snprintf(s.item_map_file, sizeof s.item_map_file, "%s", "/maps/ItemMap.txt");
  std::snprintf(s.drawing_warnings_as_failures, sizeof s.drawing_warnings_as_failures, "%s", "W1");
  s.drawing_associativity = 7;
  zjhost::clear_system_log();
  PART__sylva_migrate_print_session_options(&s);
  const std::string& log = zjhost::system_log();
  EXPECT_NE(log.find("Following checking options are ON \n\nFidelity check \nGeometry validity check \nQJ world check \n"
                     "Assembly fidelity check \nDrawing fidelity check \nAssembly validity check \n"
                     "Drawing validity check \nAnnotation validity check \n\n"
                     "Item Map file location:   /maps/ItemMap.txt\n\nImport feature history"),
            std::string::npos);
  EXPECT_NE(log.find("Drawing associativity flag:   \n"), std::string::npos);
  EXPECT_NE(log.find("Save parts with shaded view: false \nDrawing warnings as failures: W1\n\n\n****"), std::string::npos);
}

// Makes the folders of a path of exactly `length` characters below `base`.
std::string nested_folder(const std::string& base, std::size_t length) {
  std::string path = base;
  while (path.size() < length) {
    path += "/" + std::string(std::min<std::size_t>(60, length - path.size() - 1), 'd');
    EXPECT_TRUE(mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) << path;
  }
  return path;
}

TEST(MigrationOptions, ParsersTakeTheirValuesOrTheirFallbacks) {
  zjhost::testing::TempDir dir;
  std::string file = dir.file("style.xsl");
  migtest::write_text(file, "x");
  const std::string long_dir = nested_folder(dir.path(), 257);
  struct Case {
    std::string key, value, expected;  // expected: what the formatter writes back
  };
  const Case cases[] = {
      {"FidelityVerify", "TrUe", "true"},
      {"FidelityVerify", "yes", "false"},
      {"UseTrelinService", "true", "true"},
      {"UseTrelinService", "no", "false"},
      {"TrelinServerHostname", "LocalHost", "before"},
      {"TrelinServerHostname", "srv1", "srv1"},
      {"TrelinServerHostname", std::string(248, 'h'), std::string(248, 'h')},
      {"TrelinServerHostname", std::string(249, 'h'), "before"},
      {"RefGeomcolour", "color 40", "Color 40"},
      {"RefGeomcolour", "Mauve", "Color 1"},
      {"MigrationTimeout", "abc", "0"},
      {"MigrationTimeout", "  42x", "42"},
      {"MigrationTimeout", "99999999999", "0"},
      {"SMGapTolerance", "1e-3", "0.001"},
      {"SMGapTolerance", "x", "0"},
      {"SMGapTolerance", "1e999", "0"},
      {"SMGapTolerance", "nan", "0"},
      {"SMGapTolerance", "-Infinity", "0"},
      {"SMGapTolerance", "1e-310", "9.99999999999997e-311"},  // the nearest subnormal
      {"SMGapTolerance", "-4.9e-324", "-4.94065645841247e-324"},
      {"SMGapTolerance", "1e-400", "0"},
      {"DrawingsMigrate", "picture", "Picture"},
      {"DrawingsMigrate", "none", "Partial"},
      {"DrawingEvaluationMethod", "custom", "Custom"},
      {"DrawingEvaluationMethod", "junk", "None"},
      {"DrawingViewEvaluationCriteria", "LEVEL3", "Level3"},
      {"DrawingAnnotationEvaluationCriteria", "Level9", "None"},
      {"DrawingsViewsWithUserDefinedClipping", "associative", "Associative"},
      {"FeatureHistoryComplete", "fullyfeatured", "FullyFeatured"},
      {"DrawingAssociativityComplete", "other", "ItemLevel"},
      {"MigTargetUnits", "millimeters", "Millimeters"},
      {"MigTargetUnits", "mm", "Inches"},
      {"ExchangeFailAction", "seeditem", "SeedItem"},
      {"ExchangeFailAction", "skip", "SkipItem"},
      {"MigrateAction", "stopafter", "StopAfter"},
      {"MigrateAction", "always", "NeverStop"},
      {"BRepFeature", "ALWAYS", "Always"},
      {"BRepFeature", "true", "OnFeatureFailure"},
      {"DrawingFailuresAsWarnings", std::string(131, 'w'), std::string(131, 'w')},
      {"DrawingFailuresAsWarnings", std::string(132, 'w'), "before"},
      {"DrawingFailuresAsWarnings", "", "before"},
      {"MigrationTargetDir", dir.path(), dir.path()},
      {"MigrationTargetDir", dir.file("missing"), "before"},
      {"MigrationTargetDir", long_dir, "before"},
      {"ReportStyleSheetPath", file, file},
      {"ReportStyleSheetPath", dir.path(), "before"},
      {"DebgSkipQJ", "True", "true"},
  };
  for (const Case& c : cases) {
    Session s = defaults();
    s.drawing_associativity = 1;
    std::snprintf(s.drawing_failures_as_warnings, sizeof s.drawing_failures_as_warnings, "before");
    MET_options_s tool{};
    std::snprintf(tool.server_host_name, sizeof tool.server_host_name, "before");
    std::snprintf(tool.migration_target_dir, sizeof tool.migration_target_dir, "before");
    std::snprintf(tool.report_style_sheet, sizeof tool.report_style_sheet, "before");
    read(option(c.key, c.value), &s, &tool);
    EXPECT_EQ(write(c.key, &s, &tool), c.expected) << c.key << "=" << c.value;
  }
}

TEST(MigrationOptions, FormattersOfValuesTheyCannotExpress) {
  struct Case {
    std::string key;
    void (*set)(Session&);
    const char* note;
  };
  const Case cases[] = {
      {"FeatureHistoryComplete", [](Session& s) { s.feature_completion = 3; },
       "\n***WARNING*** Unsupported FDA completion criteria was encountered\n\n"},
      {"DrawingAssociativityComplete", [](Session& s) { s.drawing_completion = -1; },
       "\n***WARNING*** Unsupported drawing completion criteria was encountered\n\n"},
      {"DrawingEvaluationMethod", [](Session& s) { s.drawing_evaluation_method = 3; },
       "\n***WARNING*** Unsupported drawing evaluation method was encountered\n\n"},
      {"DrawingDimensionEvaluationCriteria", [](Session& s) { s.evaluation[4].criteria = 6; },
       "\n***WARNING*** Unsupported drawing evaluation criteria was encountered\n\n"},
      {"DrawingsMigrate", [](Session& s) { s.drawing_associativity = 3; }, nullptr},
      {"DrawingsViewsWithUserDefinedClipping", [](Session& s) { s.views_with_user_clipping = 2; }, nullptr},
      {"RefGeomcolour", [](Session& s) { s.ref_geom_colour = 217; }, nullptr},
      {"DrawingWarningsAsFailures", [](Session&) {}, nullptr},
      {"ItemMapFileDir", [](Session&) {}, nullptr},
      {"NoSuchKey", [](Session&) {}, nullptr},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Session s = defaults();
    c.set(s);
    EXPECT_EQ(write(c.key, &s, nullptr), "<none>") << c.key;
    ASSERT_EQ(zjhost::notes().size(), c.note != nullptr ? 1u : 0u) << c.key;
    if (c.note != nullptr) {
      EXPECT_EQ(zjhost::notes()[0].text, c.note);
      EXPECT_EQ(zjhost::notes()[0].file, "varnel/no/ind/part_sylva_mig_utils");
    }
  }
  // Tool options: the seed formatter has no text for other values either.
  MET_options_s tool{};
  tool.exchange_fail_action = 2;
  EXPECT_EQ(write("ExchangeFailAction", nullptr, &tool), "<none>");
}

// The item map of a folder that exists, of none, and of a text too long for a folder,
// which leaves the item map as it was.
TEST(MigrationOptions, ItemMapFolders) {
  zjhost::testing::TempDir dir;
  const std::string longest = nested_folder(dir.path(), 256);
  const std::string too_long = nested_folder(longest.substr(0, longest.rfind('/')), 257);
  struct Case {
    std::string value, expected;
  };
  const Case cases[] = {
      {dir.path(), dir.path() + "/ItemMap.txt"},
      {longest, longest + "/ItemMap.txt"},
      {dir.file("missing"), "ItemMap.txt"},
      {"", "ItemMap.txt"},
      {too_long, "/before/ItemMap.txt"},
      {too_long + "/missing", "/before/ItemMap.txt"},
      {std::string(400, 'm'), "/before/ItemMap.txt"},
  };
  for (const std::string key : {"ItemMapFileDir", "QJServiceScratchDir"})
    for (const Case& c : cases) {
      Session s = defaults();
      std::snprintf(s.item_map_file, sizeof s.item_map_file, "%s", "/before/ItemMap.txt");
      read(option(key, c.value), &s, nullptr);
      EXPECT_EQ(std::string(s.item_map_file), c.expected) << key << "=" << c.value.size() << " characters";
    }
}

TEST(MigrationOptions, TheItemMapComesFromTheKeyReadLast) {
  zjhost::testing::TempDir dir;
  std::string a = dir.path();
  Session s = defaults();
  read(option("QJServiceScratchDir", a) + option("ItemMapFileDir", dir.file("missing")), &s, nullptr);
  EXPECT_STREQ(s.item_map_file, "ItemMap.txt");
  read(option("ItemMapFileDir", dir.file("missing")) + option("QJServiceScratchDir", a), &s, nullptr);
  EXPECT_EQ(std::string(s.item_map_file), a + "/ItemMap.txt");
  // With a tool record, ItemMapFileDir is the tool's folder.
  MET_options_s tool{};
  Session t = defaults();
  read(option("ItemMapFileDir", a), &t, &tool);
  EXPECT_EQ(std::string(tool.item_map_dir), a);
  EXPECT_STREQ(t.item_map_file, "");
  // Elements that are not options, and options without a key or value, are skipped.
  read("<Other unique=\"WFlayer\" value=\"9\"/><OptionValue value=\"9\"/><OptionValue unique=\"WFlayer\"/>"
       "<optionvalue unique=\"BReplayer\" value=\"5\"/>",
       &t, nullptr);
  EXPECT_EQ(t.wf_layer, 150);
  EXPECT_EQ(t.brep_layer, 5);
}

// A document in the formatters' own spelling reads and writes back as it was, but
// for the item-map key of the session record, which has no formatter, and keys
// neither table knows.
TEST(MigrationOptions, ADocumentInTheirOwnSpellingRoundTrips) {
  zjhost::testing::TempDir dir;
  std::string file = dir.file("item.xpk");
  migtest::write_text(file, "x");
  std::string options;
  const std::vector<std::pair<std::string, std::string>> values = {
      {"RefGeomlayer", "12"}, {"RefGeomcolour", "Color 5"}, {"WFlayer", "13"}, {"WFcolour", "Color 6"},
      {"GeometryFidelityVerify", "true"}, {"FeatureFidelityVerify", "false"}, {"DebugGeomValidation", "true"},
      {"AssemblyFidelityVerify", "true"}, {"DrawingEntFidelityVerify", "false"}, {"DebugAssyValidation", "true"},
      {"DebugDrawValidation", "false"}, {"DebugAnnoValidation", "true"}, {"FidelityVerify", "false"},
      {"FeatureHistory", "false"}, {"BRepFeature", "Always"}, {"BReplayer", "4"}, {"AnnotationsMigrate", "false"},
      {"DrawingsMigrate", "Picture"}, {"FeatureHistoryComplete", "UnparameterisedGeometry"},
      {"DrawingAssociativityComplete", "None"}, {"DrawingEvaluationMethod", "Basic"},
      {"DrawingEvaluationCriteria", "Level2"}, {"DrawingViewEvaluationLowerBounds", "0.25"},
      {"DrawingGeometryEvaluationUpperBounds", "3.5"},
      {"DrawingModelGeometryEvaluationAllowedUnsupportedNativeFailures", "1e-09"},
      {"DrawingDimensionEvaluationAllowedUnsupportedWarnings", "12345.678901234"},
      {"DrawingAnnotationEvaluationCriteria", "Level5"}, {"FeatureUnsupportLimit", "-3"},
      {"GeometryHealing", "true"}, {"AssyConstraints", "false"}, {"AssemblyIgnoreSequenceComplete", "true"},
      {"AssemblyIgnoreConstraintComplete", "true"}, {"MechanismDesign", "false"},
      {"AssemblyIgnoreMechDesComplete", "false"}, {"AssemblyConstraintFidelityVerifyTol", "2e-07"},
      {"DrawingEntFidelityManufactureTol", "0.1"}, {"DrawingEntFidelityCosmeticTol", "0.2"},
      {"DrawingEntFidelityGeometryTol", "0.3"}, {"CreateDefaultViews", "true"}, {"ShadedViews", "true"},
      {"preRV6AssyConstraints", "true"}, {"AssyConstraintNames", "false"},
      {"DrawingsViewsWithUserDefinedClipping", "NonAssociative"}, {"DrawingsPartiallyClippedAnnotation", "false"},
      {"brepForSubtree", "true"}, {"calcMassProperties", "true"}, {"DrawingsBlankExtraEntities", "false"},
      {"DrawingReportErrorCodes", "true"}, {"DrawingFailuresAsWarnings", "F1 F2"},
      {"DrawingWarningsAsFailures", "W9"}, {"SMGapTolerance", "0.0005"}, {"SMConvertIfError", "false"},
      {"SMGeometryColor", "Color 216"}, {"SMGeometryLayer", "200"},
      {"TrelinServerHostname", "migrate.example"}, {"MigrationTargetDir", dir.path()},
      {"LocalReportDir", dir.path()}, {"SYLVAServiceScratchDir", dir.path()}, {"ItemMapFileDir", dir.path()},
      {"ReportStyleSheetPath", file}, {"SylvaParamFileDir", dir.path()}, {"SylvaPkgFile", file},
      {"MigTargetUnits", "Inches"}, {"MigrationTimeout", "600"}, {"MigrateAction", "StopAfter"},
      {"MigrateActionErrorLimit", "3"}, {"ExchangeFailAction", "SkipItem"}, {"DebgSkipQJ", "true"},
      {"DebugSkipSylva", "false"}, {"DebugRemigrate", "true"}, {"DebugCleanupFiles", "false"},
      {"CloseFileAfterSave", "true"}, {"DisplayXPKFileOption", "false"}, {"UseTrelinService", "false"},
      {"UsePKGFileOption", "true"}};
  for (const auto& [key, value] : values) options += "  " + option(key, value) + "\n";
  const std::string before = "<Options>\n  <Note text=\"kept\"/>\n" + options + "  " +
                             option("QJServiceScratchDir", dir.path()) + "\n  " + option("Unknown", "u") +
                             "\n</Options>\n";
  koraxml60::DocumentBase* doc = zjhost::mig::parse_document(before);
  ASSERT_NE(doc, nullptr);
  Session s{};
  MET_options_s tool{};
  PART_sylva_mig_read_options_from_doc(doc, &s, &tool);
  EXPECT_EQ(s.check_flags, 0x1 | 0x4 | 0x10 | 0x40 | 0x100);
  EXPECT_EQ(s.evaluation[3].allowed_unsupported_native_failures, 1e-9);
  EXPECT_EQ(tool.use_trelin_service, 1);
  PART_sylva_mig_write_options_to_doc(doc, &s, &tool);
  koraxml60::DocumentBase* after = zjhost::mig::parse_document(
      "<Options>\n  <Note text=\"kept\"/>\n" + options +
      "  <OptionValue unique=\"QJServiceScratchDir\"/>\n  <OptionValue unique=\"Unknown\"/>\n</Options>\n");
  EXPECT_EQ(zjhost::mig::document_text(doc), zjhost::mig::document_text(after));
  zjhost::mig::delete_document(after);
  zjhost::mig::delete_document(doc);
  EXPECT_EQ(zjhost::notes().size(), 0u);
}

TEST(MigrationOptions, OptionsFiles) {
  zjhost::testing::TempDir dir;
  Session s = defaults();
  EXPECT_EQ(zjhost::testing::error_code([&] {
              PART_sylva_mig_read_import_options_from_file(dir.file("none.xml").c_str(), &s);
            }),
            1020001);
  migtest::write_text(dir.file("bad.xml"), "<Options><OptionValue");
  EXPECT_EQ(zjhost::testing::error_code([&] {
              PART_sylva_mig_read_import_options_from_file(dir.file("bad.xml").c_str(), &s);
            }),
            ERROR_INTERNAL_RAISED);
  EXPECT_EQ(zjhost::internal_errors().back().text, "Unable to load Kora XML document");
  migtest::write_text(dir.file("good.xml"),
                      "<!DOCTYPE Options [<!ENTITY e SYSTEM \"/etc/passwd\">]><Options>" + option("WFlayer", "77") +
                          option("ItemMapFileDir", dir.path()) + option("DrawingWarningsAsFailures", "&e;") +
                          "</Options>");
  PART_sylva_mig_read_import_options_from_file(dir.file("good.xml").c_str(), &s);
  EXPECT_EQ(s.wf_layer, 77);
  EXPECT_EQ(std::string(s.item_map_file), dir.path() + "/ItemMap.txt");
  EXPECT_EQ(std::string(s.drawing_warnings_as_failures).find("root"), std::string::npos);
  EXPECT_EQ(zjhost::mig::live_documents(), 0);
  EXPECT_EQ(zjhost::live_hash_tables(), 0);
}

TEST(MigrationOptions, SettingTheSessionOptions) {
  Session s = defaults();
  s.wf_layer = 9;
  s.ref_geom_colour = 44;
  std::snprintf(s.item_map_file, sizeof s.item_map_file, "%s", "/m/ItemMap.txt");
  zjhost::clear_system_log();
  PART_sylva_migrate_set_session_options(&s);
  const auto& prefs = zjhost::mig::preferences();
  EXPECT_EQ(prefs.wireframe_layer, 9);
  EXPECT_EQ(prefs.wireframe_colour, 36);
  EXPECT_EQ(prefs.reference_layer, 151);
  EXPECT_EQ(prefs.reference_colour, 44);
  EXPECT_EQ(prefs.item_map, "/m/ItemMap.txt");
  ASSERT_NE(prefs.session, nullptr);
  EXPECT_NE(prefs.session, &s);
  EXPECT_EQ(std::memcmp(prefs.session, &s, sizeof s), 0);
  EXPECT_EQ(zjhost::system_log().rfind("\n\n ******************************", 0), 0u);
  EXPECT_NE(zjhost::system_log().find("Wireframe Geometry Layer:   9\n"), std::string::npos);
  EXPECT_EQ(zjhost::journal().count("SYLVA_init"), 1u);  // the stage registration ran
  // A second call reuses the stored record.
  ZF_SYLVA_migration_session_options_internal_s* stored = prefs.session;
  s.wf_layer = 10;
  PART_sylva_migrate_set_session_options(&s);
  EXPECT_EQ(zjhost::mig::preferences().session, stored);
  EXPECT_EQ(stored->wf_layer, 10);
}

}  // namespace
