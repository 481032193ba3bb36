// varnel-convert on the shipped samples and fixtures, as a user runs it: what each
// release step makes of the data of its release, in the part written, the log and
// the journal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert_runner.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

using varnel_test::convert;
using varnel_test::line_count;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;
using varnel_test::temp_file;

// An old inch part whose tolerance parameters are converted: the entity without a
// tolerance record leaves a note in the system log; the one with a record gets a
// millionth of the part's length unit (25.4 mm) as its tolerance.
TEST(VarnelConvert, ToleranceConversionNotesAMissingRecordAndUsesTheLengthUnit) {
  const std::string parms = "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, "
                            "10.5, 11.5, 12.5, 13.5, 14.5, 15.5, 16.5, 17.5]";
  std::string part = temp_file("tol.json", R"({"version": 18, "units": 1, "entities": [
    {"id": 1, "type": 85, "records": [{"code": "#1484", "records": [)" + parms + R"(]}]},
    {"id": 2, "type": 85, "records": [{"code": "#1484", "records": [)" + parms + R"(]},
      {"code": "#326", "records": [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.0]]}]}]})");
  std::string log = scratch("tol.log");
  Outcome r = convert(part + " --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = slurp(log);
  const std::string note = "NOTE varnel/no/ind/ladder_fixups:";
  const auto at = text.find(note);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << text;  // a line of its own
  const std::string line = text.substr(at, text.find('\n', at) - at);
  EXPECT_NE(line.find(": entity "), std::string::npos) << line;
  EXPECT_NE(line.find(" has no tolerance record; its tolerance is left unset"), std::string::npos) << line;
  EXPECT_NE(r.out.find("[1, 2, 3, 4, 5, 0, 0, 1, 0, 0, 0, 2.5399999999999997e-05]"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The shipped motion sample: a version-37 scenario part whose interference, measure
// and trace objects get names and connecting objects, and whose drivers, force and
// link initial velocity become motion objects.
TEST(VarnelConvert, TheMotionSampleShowsNamesAndNewMotionObjects) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/motion-v37.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity 5 -> 13 \"In001\" type 211 subtype 0\n  name: + \"In001\"\n",
                           "entity 6 -> 11 \"Me001\" type 209 subtype 0\n  name: + \"Me001\"\n",
                           "entity 7 -> 12 \"Tr001\" type 210 subtype 0\n  name: + \"Tr001\"\n",
                           "object created -> 14 \"J1_MOTION\" class KMC_function\n  name: + \"J1_MOTION\"\n"
                           "  attribute KMC_function::text: + \"SIN(TIME)*10   \"\n",
                           "  name: + \"PUSH_MAG\"\n", "object created -> 17 class KMC_link_init_vel\n",
                           "object created -> 18 class KMC_connecting_object\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // the old driver record goes, its text now the driver's function
  EXPECT_NE(r.out.find("entity 8 \"J1\" -> 4 type 86 subtype 3\n  motion_object: + {\"driver\": {\"kind\": 3, "
                       "\"function\": {\"tag\": 14}, \"values\": [0.0, 0.0, 0.0, 0.0]}}\n  record 3085126 removed\n"
                       "    - [1, \"SIN(TIME)*10   \"]\n"),
            std::string::npos)
      << r.out;
}

// The shipped revision-12 sample carries a concept-model and an expression section:
// the text form shows the feature record with its objects and the expressions.
TEST(VarnelConvert, TheFeatureSampleShowsConceptModelAndExpressions) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/features-r12.prt");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* cls : {"Orv::FEATURE_RECORD", "Orv::BLOCK_PARMS", "Orv::FACE_REFERENCE", "Orv::HIERARCHY",
                          "Orv::TRANSFORM", "Orv::CM_matrix", "Orv::ESS_part", "Orv::CONST", "Orv::VARIABLE"})
    EXPECT_NE(r.out.find(std::string("\"class\": \"") + cls + "\""), std::string::npos) << cls << "\n" << r.out;
  EXPECT_NE(r.out.find("\"BLOCK\""), std::string::npos) << r.out;
}

TEST(VarnelConvert, TheSimulationSampleShowsTheV14ToV18Steps) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/simulation-v32.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  // The recipe's item (its V14 mesh direction 1) ends as mesh-geometry information.
  for (const char* line : {"  attribute SFEM::mesher: 0 -> 10\n", "class Orv::SFEM_mr_mg_info\n",
                           "  attribute SFEM::mg_meshdir: + 1\n", "  attribute SFEM::ntype: 0 -> 1\n",
                           "  attribute SFEM::name: \"old\" -> \"Trans/Rotation\"\n",
                           "  attribute SFEM::name: \"Coeffecient of Friction\" -> \"Coefficient of Friction\"\n",
                           "entity created -> 5 \"Steel\" type 136 subtype 0\n  state: + 3\n  name: + \"Steel\"\n  class: + \"Orv::PHYS_material\"\n",
                           "class Orv::SFMAT_material_iso\n", "  attribute SFEM::dc_type: 0 -> 3\n",
                           // the old property values go
                           "object 22 -> deleted class Orv::SFEM_text_value\n  attribute SFEM::value: - \"Steel\"\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The V16 simulation sample: its analysis environment of the host's own solver gives
// way to NASTRAN, the report goes to the listing window (not the system log), the
// recipe and the beam section take their V17 form (the recipe's mesher its V19 form),
// and the mesh geometry that nothing uses goes in V19.
TEST(VarnelConvert, TheV16SimulationSampleSwitchesToNastranAndReportsInTheListingWindow) {
  const std::string log = scratch("log");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/simulation-v36.json --diff --log " + log);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string separator = "listing window: " + std::string(119, '=') + "\n";
  const std::string report = separator + "listing window: Environment\nlisting window: ZJ/FEA/Linear Statics Plus\n" +
                             "listing window: is replaced by current\nlisting window: NASTRAN/Linear Statics Plus\n" +
                             "listing window:  \n" + separator + "listing window: Objects types moved from/to -\n" +
                             "listing window:  \nlisting window: Force\nlisting window: Nodal Force\n";
  EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
  const std::string logged = slurp(log);
  EXPECT_EQ(logged.find("is replaced by current"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("misuse"), std::string::npos) << logged;
  for (const char* line : {"  attribute SFEM::language: {\"tag\": 21} -> {\"tag\": 20}\n",
                           "object 21 -> deleted class Orv::SFEM_FEA_Language\n  attribute SFEM::name: - \"ZJ/FEA/Linear Statics Plus\"\n",
                           "  attribute SFEM::mesher: 1 -> 17\n",
                           "class Orv::SFSEC_hollow_circle\n", "  attribute SFEM::des_var_name: \"R\" -> \"B1(r - Radius)\"\n",
                           // V19: the mesh geometry nothing uses goes
                           "entity 3 -> deleted type 235 subtype 0\n", "  attribute SFEM::original_see: + 1\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The V18 simulation sample: solver controls of its NASTRAN language, its load case
// split into a load group and the shared "BC Group", the post-processing defaults
// handed back as "view_1", and a V19 mesher.
TEST(VarnelConvert, TheV18SimulationSampleGetsSolverControlsAndGroups) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/simulation-v38.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"object created -> 15 class Orv::SFEM_nastran_controls\n",
                           "  attribute SFEM::default_tem: + 70.0\n", "  attribute SFEM::upper_limit: + 10000.0\n",
                           "  attribute SFEM::name: + \"Load Group 1\"\n", "  attribute SFEM::name: + \"BC Group\"\n",
                           "entity 3 -> deleted type 15 subtype 0\n", "  attribute SFEM::name: + \"view_1\"\n",
                           "  attribute SFEM::mesher: 14 -> 16\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The empty "default lbc case" stays.
  EXPECT_EQ(r.out.find("entity 2 -> deleted type 15"), std::string::npos) << r.out;
}

// The V19 simulation sample: languages of the Lorvane Suite environment are written
// with a blank, the Halvenor Suite language gets that solver, handlers hold the mesh
// geometries of recipes and loads, and mesher 12 becomes 16.
TEST(VarnelConvert, TheV19SimulationSampleGetsQJ2LanguageNamesAndHandlers) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/simulation-v39.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  attribute SFEM::name: \"LorvaneSuite/Normal Modes\" -> \"Lorvane Suite/Normal Modes\"\n",
                           "  attribute SFEM::solver: \"LorvaneSuite\" -> \"Lorvane Suite\"\n",
                           "  attribute SFEM::solver: \"Halvenor Suite\" -> \"Lorvane Suite\"\n",
                           "object created -> 10 class Orv::SFEM_mesh_geom_handler\n",
                           "  attribute SFEM::mesher: 12 -> 16\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The shipped old-FEM sample: a revision-3 ANSYS part whose old element-type names,
// load sets, node records and old loads take their current form.
TEST(VarnelConvert, TheFemSampleShowsNewElementTypesLoadSetsNodeRecordsAndGfemLoads) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/fem-v03.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  record 860582 added\n    + [\"Plane42     \", null, null, null, null, null, 31, 10,",
                           "  record 14885346 added\n", "    + [2, 0, 7, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 0.0,",
                           "  record 3416774 changed\n",
                           "    + [\"Moment              \", null, null, null, null, null, 1, 1, 0, 1, -1,",
                           "    + [2, 0, 0.0, 0.0, null, null, null, null, null, null, 0, 10.0, 0.0, 0.0]\n",
                           // the old load becomes a GFEM force with its direction record
                           "entity 4 -> deleted type 31 subtype 1\n", "  class: + \"Orv::GFEM_load_force\"\n",
                           "  record 202384032 added\n    + [250.0, 0.0, -1.0, 0.0]\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("Bogus       \", null"), std::string::npos);  // no table entry: dropped
}

TEST(VarnelConvert, TheSimulationSamplesJournalShowsEachStepsFrame) {
  const std::string journal = scratch("simulation-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/simulation-v32.json --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(journal);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t frames = 0;
  for (std::size_t at = text.find("SFOM__uncache_sfem_main()"); at != std::string::npos;
       at = text.find("SFOM__uncache_sfem_main()", at + 1))
    ++frames;
  EXPECT_EQ(frames, 7u) << text;
  EXPECT_NE(text.find("SFOM_LANG_add_load_type("), std::string::npos);
}

}  // namespace

namespace {

// A version-35 drawing: notes, a label, a crosshatch, angular and length dimensions
// and an ID symbol lose their old records; the host's sub-entity conversion runs
// once per entity that the drafting fix-up pass left (it converts the ID symbol).
TEST(VarnelConvert, TheDraftingSampleLosesItsOldRecordsAndConvertsEachEntityOnce) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/drafting-v35.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity 1 -> 1 type 25 subtype 1\n  annotation: + {\"converted_v16\": true, \"retained\": true}\n  record #1202 added\n",
                           "  record #40 removed\n    - [1]\n    - [2]\n  record #1728 removed\n",
                           "entity 2 -> 2 type 25 subtype 2\n  annotation: + {\"converted_v16\": true}\n  record #796 removed\n",
                           "entity 3 -> 3 type 25 subtype 6\n  annotation: + {\"converted_v16\": true}\n  record #1180 removed\n",
                           "entity 4 -> 4 type 26 subtype 6\n  annotation: + {\"converted_v16\": true, \"own\": {\"DIM_ANG_set_angular_units\": 0.0}}\n  record #42 removed\n",
                           "entity 5 -> 5 type 26 subtype 15\n  annotation: + {\"converted_v16\": true}\n  record #108 removed\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  const std::string journal = scratch("drafting-journal.txt");
  r = convert(std::string(VARNEL_FIXTURES) + "/drafting-v35.json --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(journal);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t calls = 0;
  for (std::size_t at = text.find("ANN_SUBENT_convert("); at != std::string::npos;
       at = text.find("ANN_SUBENT_convert(", at + 1))
    ++calls;
  // The ID symbol is converted by the drafting fix-up pass before the V16 step.
  EXPECT_EQ(calls, 5u) << text;
}

// A version-14 drawing: the V9 aid parameter records, crosshatch and dimension
// parameter record become their V10 records, the drafting-parameter entity goes, and
// the ordinate dimension links to a new origin (at its base point) and margin in
// place of its base point and old margin line; the old margin itself becomes a line.
TEST(VarnelConvert, TheV9DraftingFixtureShowsTheV10Records) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/drafting-v14.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 1 -> 2 type 25 subtype 1\n  annotation: + {\"converted_v16\": true}\n  record #1194 added\n    + [1, 2, 3, 2, 1, 2, 0.5, 1.5, 2.5, 3.5]\n",
        "  record #1110 removed\n",
        "entity 2 -> 3 type 25 subtype 6\n  annotation: + {\"converted_v16\": true}\n"
        "  crosshatch_lines: + [[0, 1, [1, 0, ",
        "0, 0, 0, 0, 0]]]\n  record #1218 added\n    + [\"Aluminum/Magnesium\", null, null, null, null, "
        "null, 11, 12, 14, 2, 0, 1, 2, 0, 0, 1.0, 2.0, 1.0, 0.0, 0.0, 3.0, 1.5707963267948966, 0.0, 0.0, 4.0, 5.0, 6.0, "
        "7.0]\n  record #1114 removed\n",
        "  record #1196 added\n    + [1, 2, 3, 0, 1, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5]\n  record #1112 removed\n",
        // The V10 parameter record becomes the dimension's preferences (two more ints).
        "entity 4 -> 6 type 26 subtype 9\n  annotation: + {\"converted_v16\": true}\n",
        "  record #1576 added\n    + [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
        "15, 16, 17, 18, 19, 20, 21, 22, 2, 24, 2, 26, 27, 28, 29, 1, 31, 0, 0, 0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, "
        "9.0, 10.0, 11.0, 12.0, 13.0,\n        1.0]\n",
        "entity 6 -> deleted type 53 subtype 16\n",
        "entity 8 -> 8 type 26 subtype 13\n  annotation: + {\"converted_v16\": true}\n  record #38 changed\n"
        "    - {\"partner\": \"#39\", \"elements\": [{\"tag\": 7}, 2, 0]}\n"
        "    + {\"partner\": \"#39\", \"elements\": [{\"tag\": 9}, 1, 0]}\n"
        "    + {\"partner\": \"#39\", \"elements\": [{\"tag\": 33}, 0, 0]}\n",
        "  record #1566 added\n    + [2, 0.7853981633974477, 0.0, 0.0, 0.0, 0.0]\n  record #1576 added\n",
        "  record #40 removed\n    - [1.5, 2.5]\n  record #64 removed\n    - [1, 2]\n",
        "entity created -> 5 type 25 subtype 37\n  state: + 2\n  annotation: + {\"converted_v16\": true}\n  class: + \"Orv::Annot::DraftPoint\"\n"
        "  record #2 added\n    + [1.5]\n    + [2.5]\n    + [0.0]\n",
        "entity created -> 9 \"ORIGIN_1\" type 26 subtype 18\n  state: + 3\n  annotation: + {\"converted_v16\": true}\n  name: + \"ORIGIN_1\"\n",
        "entity created -> 33 type 135 subtype 14\n  state: + 3\n  record #1560 added\n"
        "    + {\"partner\": \"#1561\", \"elements\": [{\"tag\": 9}]}\n",
        "entity created -> 1 \"MARGIN1\" type 3 subtype 0\n  state: + 3\n  name: + \"MARGIN1\"\n",
        "entity 7 -> deleted type 29 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // A dimension of subtype 15 gets no colour-font-width record (it only loses its
  // general data to the V16 model).
  EXPECT_NE(r.out.find("entity 5 -> 7 type 26 subtype 15\n  annotation: + {\"converted_v16\": true}\n  record #42 removed\n    - [1]\nentity 8"), std::string::npos)
      << r.out;
}

// A version-7 part: the pre-V8, pre-V10, V10 and pre-V13 record steps feed the V9
// conversion, so the old records end in their V10 layouts.
TEST(VarnelConvert, TheV7DraftingFixtureShowsTheRecordsOfEveryStep) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/drafting-v07.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 1 -> 2 type 25 subtype 4\n  annotation: + {\"converted_v16\": true}\n  record #1188 added\n    + [1, 2, 3, 4, 5, 7, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, "
        "0, 0, 0, 0, 2, 2, 1, 0.5, 1.5, 2.5, 0.02, 0.33029735482925, 0.05]\n",
        "  record 1787330 added\n    + [2, 7, 2, 1.5, 2.5, null, null, null, null, null, null, 11.5, null, null, null, "
        "0.02, null, null, null, 2.09439510230319, null, null, null, 0.4]\n",
        "  record #1194 added\n    + [1, 2, 2, 2, 1, 2, 4.0, 0.02, 0.33029735482925, 0.4]\n",
        ", 1.0, null, null, null, 1.0, null, null, null, 1.0]\n",
        "  record 738018 added\n    + [0, 0, 0, 7.25, 0.002]\n",
        "entity 3 -> 6 type 26 subtype 1\n  annotation: + {\"converted_v16\": true}\n  record #1008 added\n    + [2.5]\n  record 202397120 added\n"
        "    + [1.5, 2.5, 0.0, 0.0]\n",
        // The V10 parameter record becomes the dimension's preferences (two more ints).
        "  record #1576 added\n    + [1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 11, 12, 13, 14, 3, 16, 17, 12, 19, 20, 21, 2, 23, "
        "24, 2, 26, 1, 0, 2, 1, 2, 0, 0, 0, 5.0, 39.37007874015748, 78.74015748031496, 4.0, 5.0, 6.0, 7.0, 6.0, 1.0, 2.0,\n"
        "        0.02, 2.09439510230319, 0.5, 1.0]\n",
        "  record 3539746 removed\n",
        "entity 5 -> deleted type 53 subtype 16\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// A version-26 drawing with old links, a section line without parent or section
// view, a crosshatch in a section view and a parts list with a "CALLOUT..." column:
// the links become associativity records, the crosshatch moves into its view, aid
// lines carry their V11 numbers, the line goes with its notes and the parts list's
// column takes its new title with the framed log block.
TEST(VarnelConvert, TheSectionsFixtureShowsLinksSectionsAndThePartsList) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/sections-v26.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 2 -> 4 type 26 subtype 1\n  annotation: + {\"converted_v16\": true}\n  record #1726 added\n"
        "    + {\"partner\": \"#1727\", \"elements\": [{\"tag\": 1}, 1, 0, 1, 0]}\n"
        "    + {\"partner\": \"#1727\", \"elements\": [{\"tag\": 0}, 0, 0, 2, 1]}\n  record #38 removed\n",
        "entity 3 -> 2 type 25 subtype 19\n  annotation: + {\"converted_v16\": true}\n  record #44 changed\n    - [{\"tag\": 1}, 7, 0]\n"
        "    + [{\"tag\": 1}, 263, 0]\n",
        "entity 10 -> 3 type 25 subtype 6\n  annotation: + {\"converted_v16\": true}\n  blank_status: + 1\n"
        "  record #1461 changed\n    - [{\"tag\": 9}]\n    + [{\"tag\": null}]\n"
        "  record #25 changed\n"
        "    - {\"partner\": \"#24\", \"elements\": [{\"tag\": 5}]}\n"
        "    + {\"partner\": \"#24\", \"elements\": [{\"tag\": 15}]}\n  record #1382 removed\n",
        // The drawing without a drawing view gets one from the drafting fix-up pass.
        "entity created -> 16 \"DWG_1@0\" type 60 subtype 10\n",
        "  record #1594 removed\n    - [1]\n    - [2]\n    - [3]\n  record #798 removed\n",
        "entity 4 -> deleted type 202 subtype 0\n",
        // The column record's complex record, shown with its record.
        "    - {\"complex\": {\"class\": 0, \"value\": 0, \"attributes\": {\"RPFLDS::atitle\": \"CALLOUT-NO\"}}, "
        "\"elements\": []}\n    + {\"complex\": {\"class\": 0, \"value\": 0, \"attributes\": {\"RPFLDS::lin1\": \"\", "
        "\"RPFLDS::lin2\": \"\", \"RPFLDS::atitle\": \"CALLOUT\","})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char* line : {"NOTE varnel/no/ind/sx_convert:", " A section line was deleted because it had no parent view.\n",
                           " A section line was deleted because it had no section view.\n",
                           "**********        Parts List         **************\n"
                           "*** Setting old attribute title 'CALLOUT-NO'\n"
                           "*** To new attribute title      'CALLOUT'\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
}

// A version-29 drawing through the drafting fix-up pass: the aid without general data,
// the dimension without dimension data and the margin without associativities go;
// the V10 centreline and the old-style dimension lose their old records; a note line
// that its T codes grow past a record is split; the drawing without a view gets its
// drawing view; the parts list becomes view independent.
TEST(VarnelConvert, TheFixupFixtureShowsTheDraftingRepairs) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/draft-fixup-v29.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 3 -> deleted type 25 subtype 5\n", "entity 6 -> deleted type 26 subtype 3\n",
        "entity 8 -> deleted type 135 subtype 14\n  state: - 3\n  record #1563 removed\n",
        "entity 4 -> 2 type 25 subtype 13\n  annotation: + {\"converted_v16\": true}\n  record #42 removed\n    - [1]\n  record #1180 removed\n",
        "entity 7 -> 4 type 26 subtype 15\n  annotation: + {\"converted_v16\": true}\n  record #42 removed\n    - [1]\n  record #1184 removed\n",
        "    + [\"<T1!>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA<T2!>BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB<T3!>"
        "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC<N>\\n\", null, null, null, null, null, 5]\n"
        "    + [{\"bytes\": \"43434343434303\"}, null, null, null, null, null, 5]\n",
        "  name: + \"SHEET1@0\"\n  class: + \"VIEW_base\"\n"
        "  view_settings: + {\"xy_clip\": [-0.0001, 0.0001, -0.0001, 0.0001]}\n  record #179 added\n",
        "entity 9 \"SHEET1\" -> 14 type 62 subtype 0\n  record #178 added\n",
        "entity 11 -> 15 type 165 subtype 0\n",
        "  record #25 removed\n    - {\"partner\": \"#24\", \"elements\": [{\"tag\": 10}]}\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The note, its valid aid and dimension stay.
  for (const char* gone : {"entity 1 -> deleted", "entity 4 -> deleted", "entity 5 -> deleted", "entity 7 -> deleted"})
    EXPECT_EQ(r.out.find(gone), std::string::npos) << gone << "\n" << r.out;
}

// The version-29 views part through the ladder: the old layouts take their old view
// lists (the second TOP in the first layout becomes the copy TOP_1), the layout
// holding views is named, the unnamed empty one goes and the named one keeps its
// name; the display settings steps run in their order; the solid's material and
// texture become combined pairs. The V9 sample has neither
// layouts nor display roots: only the display settings steps run on it.
TEST(VarnelConvert, TheViewsFixtureShowsTheLayoutAndDisplaySteps) {
  const std::string journal = scratch("views-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/views-v29.json --diff --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"type 60 subtype 7\n  state: + 3\n  name: + \"TOP_1\"\n  class: + \"VIEW_base\"\n",
        "type 61 subtype 0\n  name: + \"UNNAMED_NAME_1\"\n"
        "  layout_views: + {\"views\": [{\"view\": {\"tag\": 8}, \"bounds\": [0.0, 0.5, 0.0, 1.0]}, "
        "{\"view\": {\"tag\": 9}, \"bounds\": [0.5, 1.0, 0.0, 1.0]}, {\"view\": {\"tag\": 10}, "
        "\"bounds\": [0.0, 1.0, 0.0, 1.0]}]}\n  record #18 removed\n"
        "    - [{\"tag\": 3}, 0.0, 0.5, 0.0, 1.0]\n    - [{\"tag\": 4}, 0.5, 1.0, 0.0, 1.0]\n"
        "    - [{\"tag\": 3}, 0.0, 1.0, 0.0, 1.0]\n",
        "type 61 subtype 0\n"
        "  layout_views: + {\"views\": [{\"view\": {\"tag\": 9}, \"bounds\": [0.0, 1.0, 0.0, 1.0]}]}\n"
        "  record #18 removed\n    - [{\"tag\": 4}, 0.0, 1.0, 0.0, 1.0]\n",
        " -> deleted type 61 subtype 0\n",
        // The solid's separate material and texture become combined pairs.
        "  name: + \"Steel/Wood\"\n  class: + \"Orv::Display::Material\"\n", " -> deleted type 180 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find("entity 7 \"FRONT_ONLY\" -> "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("name: \"FRONT_ONLY\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("name: - \"FRONT_ONLY\""), std::string::npos) << r.out;
  const std::string calls = slurp(journal);
  EXPECT_NE(calls.find("LAYOUT_replace_nth_view("), std::string::npos) << calls;
  EXPECT_NE(calls.find("SH_lwrt_replace_old_tag("), std::string::npos) << calls;
  std::size_t at = 0;
  for (const char* call : {"LAYOUT_repair_class(", "LAYOUT_repair_class(", "LAYOUT_repair_class(",
                           "DISPLAY_set_default_background()\nDISPLAY_set_background_type(0, 2)\n",
                           "DISPLAY_set_default_random_color()\n"}) {
    const std::size_t found = calls.find(call, at);
    ASSERT_NE(found, std::string::npos) << call << "\n" << calls;
    at = found + 1;
  }

  const std::string sample_journal = scratch("sample-v9-journal.txt");
  r = convert(std::string(VARNEL_SAMPLES) + "/sample-v9.prt --diff --journal " + sample_journal);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("type 61 "), std::string::npos) << r.out;
  const std::string sample_calls = slurp(sample_journal);
  EXPECT_EQ(sample_calls.find("LAYOUT_repair_class("), std::string::npos) << sample_calls;
  EXPECT_NE(sample_calls.find("DISPLAY_set_default_background()\nDISPLAY_set_background_type(0, 2)\n"),
            std::string::npos)
      << sample_calls;
}

// Two calls of the host's application modules, each on a part it changes: the feature
// caches of a V19 part get the length parameters of their pocket's feature type and the
// thread parameters of their hole's; a V11 part's cached view gives the display a coarser
// curve tolerance, with which the shading tolerance is set again (sys39 set it from the old
// curve tolerance 0.01 first).
TEST(VarnelConvert, TheFeatureCacheAndShadingFixturesShowTheHostModulesOwnConversions) {
  const struct {
    const char* fixture;
    std::vector<const char*> lines;
    std::vector<const char*> calls;
  } cases[] = {
      {"feature-caches-v39",
       {"entity 1 \"POCKET_CACHE\" -> 4 type 236 subtype 0\n  feature_cache: {\"feature_record\": {\"tag\": 3}} -> "
        "{\"feature_record\": {\"tag\": 6}, \"parameters\": [[33, {\"tag\": 8}], [34, {\"tag\": 9}], [35, {\"tag\": 10}]]}\n",
        "entity 2 \"HOLE_CACHE\" -> 5 type 236 subtype 0\n  feature_cache: {\"feature_record\": {\"tag\": 4}} -> "
        "{\"feature_record\": {\"tag\": 7}, \"parameters\": [[29, {\"tag\": 11}], [30, {\"tag\": 12}], [31, {\"tag\": 13}], "
        "[32, {\"tag\": 14}]]}\n",
        "object created -> 10 class Orv::FEAT_CACHE_param_length\n",
        "object created -> 13 class Orv::FEAT_CACHE_param_direct_r\n"},
       {"FEAT_CACHE_param_lengthFactory::object(", "FEAT_CACHE_param_thd_formFactory::object("}},
      {"shading-v29",
       {"\"curve_tol\": 0.049999999999999996, \"font_mode\": 3, \"shaded_tol\": [0.049999999999999996, "
        "0.049999999999999996, 0.0]",
        "object created -> 10 class Orv::LAYOUT_view_cache\n"},
       {"DISPLAY_set_shaded_tol(5, 0.01, 0.01, 0)\n", "DISPLAY_set_shaded_tol(5, 0.049999999999999996, "
                                                      "0.049999999999999996, 0)\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string journal = scratch(std::string(c.fixture) + "-journal.txt");
    const Outcome r = convert(std::string(VARNEL_FIXTURES) + "/" + c.fixture + ".json --diff --journal " + journal);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    const std::string calls = slurp(journal);
    std::size_t at = 0;
    for (const char* call : c.calls) {
      const std::size_t found = calls.find(call, at);
      ASSERT_NE(found, std::string::npos) << call << "\n" << calls;
      at = found + 1;
    }
  }
}

// A version-37 part holding one old weld symbol (a reference-line group with two arrowed leaders and a text group):
// one weld symbol replaces it. Its members, invalid aids the fix-up logs, go with the top group at the weld step's
// first update and leave their groups; the two sub-groups so emptied go too: no group is left.
TEST(VarnelConvert, TheWeldFixtureBecomesOneWeldSymbol) {
  const std::string journal = scratch("weld-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/weld-v37.json --diff --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity 12 -> deleted type 15 subtype 0\n  state: - 3\n  entity attribute \"SG_symbol_type\": - \"ws\"\n"
                           "  members: - [{\"tag\": 10}, {\"tag\": 11}]\n",
                           "entity 10 -> deleted type 15 subtype 0\n  state: - 3\n"
                           "  entity attribute \"SG_symbol_type\": - \"ws_ref_line\"\n",
                           "entity 11 -> deleted type 15 subtype 0\n  state: - 3\n"
                           "  entity attribute \"SG_symbol_type\": - \"ws_text\"\n",
                           "entity 4 -> deleted type 25 subtype 7\n", "entity created -> 1 type 25 subtype 18\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find(" -> 1 type 15"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" -> 2 type 15"), std::string::npos) << r.out;
  const std::string calls = slurp(journal);
  std::size_t at = calls.find("WELD_SYM_create_weld_symbol(0, \"ISO\", 19, \"3 (5)\")\n");
  ASSERT_NE(at, std::string::npos) << calls;
  EXPECT_EQ(calls.find("WELD_SYM_create_weld_symbol", at + 1), std::string::npos);  // the second run finds none
  EXPECT_NE(calls.find("ANN_GBL_set_weld_symbol_std("), std::string::npos);
}

// A version-35 part with Kanji text entities (EUC-JP, the host's code set in the
// file): each becomes a note and is deleted; the margin and the drawings "a", "a"
// and "A" are left to older versions. The same part as version 20 in Shift_JIS also
// turns its margin into the line MARGIN1, flags the subtype-4 dimension that measures
// from a margin aid, and upper-cases the drawing names, both "a" becoming "A_FX".
TEST(VarnelConvert, TheKanjiFixtureBecomesNotesLinesAndUpperCaseNames) {
  const std::string fixture = std::string(VARNEL_FIXTURES) + "/kanji-v35.json";
  Outcome r = convert(fixture + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity created -> 2 type 25 subtype 1\n  state: + 3\n  annotation: + {\"converted_v16\": true}\n"
                           "  class: + \"Orv::Annot::BasicNote\"\n",
                           "entity created -> 3 type 25 subtype 1\n", "entity 2 -> deleted type 13 subtype 0\n",
                           "entity 3 -> deleted type 13 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char* untouched : {"MARGIN", "A_FX", "type 29"}) EXPECT_EQ(r.out.find(untouched), std::string::npos) << untouched;
  EXPECT_EQ(r.err, "");

  std::string text = slurp(fixture);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"version\": 35", "\"version\": 20"},
                                 {"\"code_set\": 2", "\"code_set\": 3"}}) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const std::string v20 = scratch("kanji-v20.json");
  std::ofstream(v20) << text;
  r = convert(v20 + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"  name: + \"MARGIN1\"\n  class: + \"Orv::WireFrame::Line\"\n  blank_status: + 1\n  record #2 added\n"
        "    + [0.0, 0.0, 0.0, 50.0, 0.0, 0.0]\n",
        "entity 4 -> deleted type 29 subtype 0\n",
        "    + [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0]\n",
        "entity 7 \"a\" -> 20 \"A_FX\" type 62 subtype 0\n  name: \"a\" -> \"A_FX\"\n",
        "entity 8 \"a\" -> 21 \"A_FX\" type 62 subtype 0\n  name: \"a\" -> \"A_FX\"\n",
        "entity 2 -> deleted type 13 subtype 0\n", "entity 3 -> deleted type 13 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.err, "");
}

// A version-14 part with a pre-V15 sketch: its element, dimension, line and sketch
// records are recoded, a full type-131 entity and the system data of 210 int records
// (more than 200) are re-laid, the records past its end read as 0; the short type-131
// entity and a type-83 entity without records are left unchanged, each with a line
// in the log.
TEST(VarnelConvert, TheModelingSampleRecodesTheOldSketch) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/modeling-v14.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 7 -> 1 type 1 subtype 0\n  class: + \"Orv::SKETCH_line_slope_var\"\n",
        "entity 2 -> 2 type 3 subtype 0\n  record 872503137 added\n",
        "  record 67190177 added\n    + {\"partner\": 604061089, \"elements\": [{\"tag\": 32}]}\n",
        "entity 8 -> 6 type 53 subtype 34\n  record 65600 changed\n",
        "    + [0]\n  record 394660 added\n    + [{\"bytes\": \"060000000700000008000000090000000a0000000b0000000c0000000d0000000e0000000f000000\"}]\n",
        "entity 3 -> 27 type 82 subtype 0\n  record 65600 changed\n    - [7]\n    - [8]\n"
        "  record 67196833 added\n",
        "  record 153536 added\n    + [2]\n",
        "entity 4 -> 28 type 83 subtype 0\n  record 671169985 added\n",
        "  record 67196897 added\n    + {\"partner\": 604067809, \"elements\": [{\"tag\": 29}]}\n"
        "  record 1073808769 removed\n",
        "entity 9 -> 31 type 131 subtype 0\n  record 65600 changed\n    - [21]\n",
        "  record 394660 added\n",
        "entity 1 -> 32 type 134 subtype 0\n  record 134299073 added\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find(" -> 30 type 131"), std::string::npos) << r.out;  // the short type-131 entity
  std::size_t lines = 0;
  for (std::size_t at = r.err.find("has too few records, left unchanged\n"); at != std::string::npos;
       at = r.err.find("has too few records, left unchanged\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << r.err;
}

// The shipped version-22 CAM part: the whole ladder runs the V10.6 steps on it, and the
// V16 step rebuilds its operations as CAM objects.
TEST(VarnelConvert, TheCamSampleShowsTheV106Steps) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v22.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity created -> 14 \"CAM-TASK\" type 64 subtype 4\n  state: + 3\n  name: + \"CAM-TASK\"\n",
                           "  class: + \"Orv::DPBD_om\"\n", "  class: + \"Orv::DPSA_om\"\n", "  class: + \"Orv::CAMGM_item\"\n",
                           "entity 4 \"POCKET  \" -> deleted type 100 subtype 110\n  state: - 3\n  name: - \"POCKET  \"\n",
                           " type 100 subtype 110\n  state: + 3\n  name: + \"POCKET\"\n  class: + \"Orv::PMOP_pm\"\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.err.find("k106_cam_pset: Parameter Set PS_SC_AREA had missing record M0701C added"), std::string::npos)
      << r.err;
}

// The shipped version-36 CAM part: the V17 and V18 steps convert its wire-EDM
// operations once (a trim finish for the kind-4 cutoff, the marker on every data
// object, emptied geometry groups gone) and remove leftovers and orphan tools; the V19
// step moves the contour's drive values onto it and renumbers the hole-making items.
TEST(VarnelConvert, TheV36CamSampleShowsTheV17ToV19Steps) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v36.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity created -> 22 \"EXTERNAL_TRIM_FINISH\" type 100 subtype 700\n  state: + 3\n  name: + \"EXTERNAL_TRIM_FINISH\"\n",
                           "  cam 918: + {\"kind\": \"length\", \"value\": [-5877.0], \"unit\": 0}\n",
                           "  cam 1406: 20.0 -> 160.0\n",
                           "entity 7 -> deleted type 14 subtype 0\n", "entity 9 -> deleted type 51 subtype 1\n",
                           "  name: - \"WEDM_GEOM_3\"\n", "  name: - \"ORPHAN_TOOL\"\n",
                           "entity 37 -> deleted type 109 subtype 0\n",
                           "  cam 270: + {\"kind\": \"int\", \"value\": [2]}\n",
                           "  cam items: [[0, \"\"], [1001, \"HOLES\"], [7, \"\"]] -> [[4167, \"\"], [1001, \"HOLES\"], [4161, \"\"]]\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("entity 8 -> deleted type 51"), std::string::npos) << r.out;  // the first one stays
}

// The shipped version-39 CAM part: the QJ3 step copies the area drive's data type,
// turns the pass counts of the contour-driven operations, carries the cavity mill's
// length over, gives the tool its length kind and removes the MEOP operation and the
// empty NC feature; the QJ4 step names the turret and the linear axis, sets the time
// display and replaces the old track point.
TEST(VarnelConvert, TheV39CamSampleShowsTheQj3AndQj4Steps) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v39.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  cam 1778: + {\"kind\": \"int\", \"value\": [6]}\n",
                           "  cam 1833: {\"kind\": \"int\", \"value\": [1]} -> {\"kind\": \"logical\", \"value\": [1]}\n"
                           "  cam 1834: 3 -> 2\n",
                           "  cam 9231: + {\"kind\": \"int\", \"value\": [1]}\n", "  cam 42: 1.0 -> 4.0\n",
                           "  cam 1049: {\"kind\": \"real\", \"value\": [75.0]} -> {\"kind\": \"length\", \"value\": [75.0], "
                           "\"unit\": 0}\n",
                           "  name: - \"OLD_MEOP\"\n", "-> deleted type 111 subtype 14\n",
                           "  cam 2033: + {\"kind\": \"text\", \"value\": \"FRONT_TURRET\"}\n",
                           "  class: + \"Orv::MILL_TRACKPOINT\"\n",
                           "  attribute Orv::SIM_time_settings::display_by_motion: + 4\n",
                           "  attribute Orv::SIM_kim_holder::names: + \"X_AXIS\\n\"\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The shipped version-44 CAM part: the QJ5 step gives its surface contour and planar
// mills their non-cutting-move sets and rewrites their dialog items.
TEST(VarnelConvert, TheV44CamSampleShowsTheQj5Step) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v44.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"-> [[1001, \"CONTOUR_AREA\"], [6, \"\"], [8, \"\"]]\n",
                           "-> [[1001, \"FACE_MILLING\"], [2032, \"\"]]\n", "[1019, \"More\"]",
                           "  cam 7024: + {\"kind\": \"tag_list\"", "class Orv::Cam::Ncm\n",
                           "class Orv::Cam::TravData\n", "  cam 2577: 3 -> 2\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The shipped version-45 CAM part: the QJ6 step moves its planar mill's lengths and
// rewrites the turning and plunge-milling items, and the QJ7.0 step gives the planar
// mill its undercut option and takes it out of the in-process-workpiece chain.
TEST(VarnelConvert, TheV45CamSampleShowsTheQj6AndQj70Steps) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v45.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  cam 1690: + {\"kind\": \"length_list\", \"value\": [1.0, 0.5], \"unit\": 0}\n",
                           "[4190, \"\"], [4232, \"\"], [7, \"\"]",
                           "[100, \"\"], [6027, \"\"], [6026, \"\"], [2001,",
                           "  cam 329: + {\"kind\": \"int\", \"value\": [0]}\n  cam 351: + {\"kind\": \"int\", \"value\": [0]}\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The shipped version-35 CAM part: the V16 step rebuilds its operations as CAM objects
// (each converting itself in path), and the old operations are gone.
TEST(VarnelConvert, TheV35CamSampleBecomesCamObjects) {
  const std::string journal = scratch("cam-v35-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v35.json --diff --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  class: + \"Orv::PMOP_pm\"\n", "  class: + \"Orv::SCOPR\"\n", "  class: + \"Orv::OLDOPR\"\n",
                           "  class: + \"Orv::WEOP\"\n", "  class: + \"Orv::OLDOPR_data\"\n",
                           "  class: + \"Orv::DRILL_mthd\"\n", "  name: - \"PLANAR_MILL\"\n",
                           "entity 12 \"PS_UNUSED\" -> deleted type 107 subtype 0\n", "  class: + \"Orv::DPMSA\"\n",
                           "  class: + \"Orv::FCUT\"\n", "  attribute Orv::DPMSA::drive_stock: + 0.25\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::string calls = slurp(journal);
  EXPECT_NE(calls.find("PARAM::ConvertInPath("), std::string::npos) << calls;
  EXPECT_NE(calls.find("SETUP::PlaceOperation("), std::string::npos);
  EXPECT_NE(calls.find("NCM_duplicate_tag("), std::string::npos);
  EXPECT_NE(calls.find("Orv::FCUTFactory::create_fcut("), std::string::npos);
}

// The shipped version-33 CAM part: the V15 step turns both PLM operations into
// surface-contour operations of type 211 over surface-area drives (the V16 step then
// rebuilds them as CAM objects): the grid's drive has one item per cell on its face,
// cut percentages from the start and end cells and the tool side turned; the drive of
// the grid with too few surfaces stays empty. Each set gets a new NCM entity and the
// custom-release attribute goes.
TEST(VarnelConvert, TheV33CamSampleTurnsPlmIntoSurfaceContours) {
  const std::string journal = scratch("cam-v33-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v33.json --diff --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"  entity attribute \"CUSTOM RELEASE PART - CORVANTA\": - \"KVR 2\"\n",
        "type 100 subtype 211\n  state: + 3\n  name: + \"PLM_GRID\"\n  class: + \"Orv::SCOPR\"\n",
        "type 100 subtype 211\n  state: + 3\n  name: + \"PLM_SHORT\"\n  class: + \"Orv::SCOPR\"\n",
        "  record #1674 added\n    + {\"partner\": \"#1675\", \"elements\": [{\"tag\": 5}, 0.0, 0.0, 0.0,",
        "  attribute Orv::DPSA_om::cut_percentages: + {\"reals\": [0.125, 0.875, 0.125, 0.875, 0.25, 0.75]}\n",
        "  attribute Orv::DPSA_om::cut_percentages: + {\"reals\": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0]}\n",
        "  attribute Orv::DPSA_om::tool_position: + 4\n", "  attribute Orv::DPSA_om::tool_position: + 3\n",
        "type 120 subtype 10\n", "entity 6 \"PLM_GRID\" -> deleted type 100 subtype 230\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::string calls = slurp(journal);
  std::size_t edited = 0;
  for (std::size_t at = calls.find("OPER_id_set_edited_record_to_op("); at != std::string::npos;
       at = calls.find("OPER_id_set_edited_record_to_op(", at + 1))
    ++edited;
  EXPECT_EQ(edited, 2u);
}

// The shipped version-20 CAM part: its old post commands become event lists (the contour
// set's start list with the PPRINT texts in front, in number order), and its crafted
// non-cutting-move flags are noted.
TEST(VarnelConvert, TheV20CamSampleShowsPostCommandsAsEventLists) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v20.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  record 1296254273 (event list) added\n    + [228, 0, 1, \"FROM THE OPERATION\"]\n"
                           "    + [228, 0, 1, \"SECOND TEXT\"]\n    + [228, 0, 1, \"TENTH TEXT\"]\n"
                           "    + [202, 0, 0, \"goto 1 1 1\"]\n    + [206, 0, 0, \"origin 4\"]\n",
                           "    + [234, 0, 0, \"\"]\n    + [211, 1, 0, \"spindle_on_lathe 4 1\"]\n",
                           "  entity attribute \"PPRINT10\": - \"tenth text\"\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char* note : {"ncm_k104:142: Invalid pre-V10.4 Gouge Flag", "Invalid pre-V10.4 GOHOME Status",
                           "Invalid pre-V10.4 LOCENG flag"})
    EXPECT_NE(r.err.find(note), std::string::npos) << note << "\n" << r.err;
}

// The shipped CAM parts of versions 23, 31 and 32: the V13 steps trim the names and note
// the crafted drive pattern, the V14 step notes the operation without header; the task of
// the version-32 part is at revision 1400 already, so neither runs on it.
TEST(VarnelConvert, TheV23ToV32CamSamplesShowTheV13AndV14Steps) {
  for (int v : {23, 31, 32}) {
    Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v" + std::to_string(v) + ".json --diff");
    EXPECT_EQ(r.status, 0) << v << r.err;
    const bool v13 = v <= 31;
    EXPECT_EQ(r.out.find("  name: + \"ROUGH\"\n") != std::string::npos, v13) << v << "\n" << r.out;
    EXPECT_EQ(r.err.find("k130_cam_pset:259: DP type mismatch") != std::string::npos, v13) << v << r.err;
    EXPECT_EQ(r.err.find("k140_cam_convert:62: Corrupted operation entity") != std::string::npos, v13) << v << r.err;
  }
}

// The routing sample: a version-38 part with a concept model, so that both passes
// run. Its port, RCPs and position get position parameters from their old derive
// data; the old segments go; stocks, corners, design rules, the routing list and the
// route sweeps are converted; a connection with one port and a cope corner with one
// stock go with their notes.
TEST(VarnelConvert, TheRoutingSampleShowsBothRoutingPasses) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/routing-v38.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"object created -> 32 class ROUTE_pos_at_pt_parms\n", "object created -> 33 class ROUTE_pos_at_port_parms\n",
        "object created -> 34 class ROUTE_pos_at_seg_end_parms\n", "  attribute ROUTE_pos_parms::seg_end: + 1\n",
        "object created -> 35 class ROUTE_pos_on_axis_parms\n",
        "entity 14 -> 17 type 221 subtype 0\n  attribute Orv::ROUTE_position::revision: + 1\n"
        "  attribute Orv::ROUTE_position::parms: + {\"tag\": 32}\n"
        "  attribute Orv::ROUTE_position::old_derive_method: 1 -> -1\n",
        "  attribute Orv::ROUTE_port::type: + 1\n  attribute Orv::ROUTE_port::rotate_flag: 1 -> 0\n",
        "entity 16 -> deleted type 222 subtype 0\n  state: - 3\n  class: - \"Orv::ROUTE_segment\"\n",
        // Stocks: converted before V19, their lengths kept, the overstock's wrapped
        // length set; the flagged stock goes.
        "entity 19 -> 19 type 224 subtype 0\n  attribute Orv::ROUTE_stock::update_state: + 2\n"
        "  attribute Orv::ROUTE_stock::original_length: + 250.0\n",
        "  attribute Orv::ROUTE_stock::original_length: + 40.0\n  attribute Orv::ROUTE_stock::wrapped_length: + 12.5\n",
        "entity 21 -> deleted type 224 subtype 0\n",
        // Corners: the old bend corner's RCP and bend curve, the cope corner's stocks.
        "entity 24 -> 23 type 228 subtype 0\n  attribute Orv::Routing::Corner::m_rcp: + {\"tag\": 14}\n"
        "  attribute Orv::Routing::Corner::m_bendSegment: + {\"tag\": 2}\n"
        "  attribute Orv::Routing::Corner::bend_radius: 5.0 -> 0.0\n",
        "entity 25 -> 24 type 228 subtype 2\n  attribute Orv::Routing::Corner::m_rcp: + {\"tag\": 15}\n"
        "  attribute Orv::Routing::Corner::objects: + {\"tags\": [19, 20]}\n",
        "entity 26 -> deleted type 228 subtype 2\n", "entity 18 -> deleted type 223 subtype 0\n",
        // Design rules: objects without the null one, the function and the override.
        "entity 7 -> 10 type 188 subtype 0\n  attribute Orv::Routing::DesignRule::m_function: + {\"tag\": 11}\n"
        "  attribute Orv::Routing::DesignRule::objects: + {\"tags\": [14, 15]}\n  record #1870 removed\n",
        "entity 9 -> 12 type 188 subtype 1\n  attribute Orv::Routing::DesignRuleViolation::m_override: + {\"tag\": 13}\n"
        "  attribute Orv::Routing::DesignRuleViolation::objects: + {\"tags\": [19]}\n",
        // The routing list: its tables, text multiplier and offset, one link less.
        "  attribute Orv::RLIST::tbl_field_types: + {\"ints\": [0, 0, 0, 0, 4, 4]}\n"
        "  attribute Orv::RLIST::tbl_forwardlinks: {\"tags\": [34, 0, 34]} -> {\"tags\": [31, 0]}\n",
        "object created -> 39 class Orv::TBL_record\n  fields: + [[4, \"C1\"], [4, \"J1\"], [4, \"C2\"], [4, \"J2\"], "
        "[4, \"2.500000\"], [4, \"-0.125000\"], [5, {\"tag\": 17}]]\n",
        // Route sweeps: the listed one meets the thresholds, the unlisted one loses its stock.
        "object 29 -> 27 class Orv::FEATURE_RECORD\n  attribute Orv::ROUTE_sweep::algorithm_version: 150 -> 200\n"
        "  attribute Orv::ROUTE_sweep::tol: 1e-09 -> 2.54e-09\n",
        "object 30 -> 28 class Orv::FEATURE_RECORD\n  attribute Orv::ROUTE_sweep::stock: {\"tag\": 20} -> {\"tag\": 0}\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char* note : {"An invalid cope corner was found that does not reference any stocks!",
                           "is referenced by connection list", "Found 1 connection(s) referencing a NULL port: DELETED"})
    EXPECT_NE(r.err.find(note), std::string::npos) << note << "\n" << r.err;
}

// Version-6 and version-7 CAM parts through the whole ladder: names lose their
// three-character suffix (version 6), lathe tool records get their angle and offset
// words by tool kind. Doubles sit in word pairs, low word first: 2 and 4 (one unit in
// the last place above) for kind 5 with A = B = pi/4 and d = 2, 3 pi / 2 for kind 3,
// pi for kind 3 with word 53 = 2 (version 7).
TEST(VarnelConvert, TheOldestLatheSamplesShowTheirNameAndToolFixes) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v06.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {// The old tools, fixed and renamed, become tools and go with the V18 step.
        "  name: + \"LATHE5\"\n  class: + \"Orv::CUTTER\"\n", "  name: + \"LATHE3\"\n  class: + \"Orv::CUTTER\"\n",
        "entity 3 \"LATHE5XYZ\" -> deleted type 109 subtype 5\n", "entity 4 \"LATHE3XYZ\" -> deleted type 109 subtype 3\n",
        "entity 5 \"T4\" -> deleted type 109 subtype 4\n",
        // The operation and parameter set become CAM objects under their fixed names.
        "entity 1 \"ROUGH1001\" -> deleted type 100 subtype 110\n  state: - 3\n  name: - \"ROUGH1001\"\n",
        "  name: + \"ROUGH1\"\n  class: + \"Orv::ES_base_reference_set\"\n",
        "  name: + \"T4\"\n  class: + \"Orv::CUTTER\"\n"})  // two characters stay
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char* note : {"Parameter Set PSET had missing record", "Operation ROUGH1 is missing record"})
    EXPECT_NE(r.err.find(note), std::string::npos) << note << "\n" << r.err;

  r = convert(std::string(VARNEL_FIXTURES) + "/cam-v07.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 1 \"FACE_TOOL\" -> deleted type 109 subtype 3\n", "entity 3 \"ID_TOOL\" -> deleted type 109 subtype 4\n",
        "entity 4 \"GROOVE\" -> deleted type 109 subtype 5\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("subtype 5\n  record 4403808"), std::string::npos) << r.out;  // kind 5 unchanged at v7
}

// The shipped V4 and V5 CAM parts: the old tools become tools of kinds 2 and 1 under
// their names and go; the V4 part's parameter entities (every kind, one with an int
// short) go, their new named entities reaching the later CAM steps; the one of
// subtype 16, the part's V9 drafting-parameter entity, goes with the drafting
// conversion, not with the CAM steps. Without global data (V5) no parameter entity is
// touched.
TEST(VarnelConvert, TheV4AndV5CamSamplesLoseTheirOldToolsAndParameterEntities) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v04.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"type 109 subtype 0\n  state: + 3\n  name: + \"BALL10\"\n", "type 109 subtype 0\n  state: + 3\n  name: + \"END6\"\n",
        "entity 1 \"BALL10\" -> deleted type 41 subtype 0\n  state: - 3\n  name: - \"BALL10\"\n",
        "entity 3 -> deleted type 53 subtype 1\n", "entity 17 -> deleted type 53 subtype 27\n",
        "entity 5 -> deleted type 53 subtype 3\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find("entity 19 -> deleted type 53 subtype 16\n"), std::string::npos) << r.out;
  for (const char* name : {"Rough", "Finish", "Groove", "Thread", "DRILL", "Profile", "Pocket", "Zigzag", "Plm", "Rtd",
                           "Zzsurf"})
    EXPECT_NE(r.err.find(std::string("Parameter Set ") + name + " had missing record"), std::string::npos) << name;

  r = convert(std::string(VARNEL_FIXTURES) + "/cam-v05.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("entity 2 \"END6\" -> deleted type 41 subtype 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("type 53 subtype 2"), std::string::npos) << r.out;
}

}  // namespace

// The shipped QJ7.0 CAM part: its CAM objects with their values, setup tree and item
// lists come out of a conversion; --diff lists only what the steps changed, the QJ7.5
// step's drive code and items among them.
TEST(VarnelConvert, TheObjectEraCamSampleShowsItsCamObjects) {
  const std::string part = std::string(VARNEL_FIXTURES) + "/cam-v47.json";
  Outcome r = convert(part);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"\"class\": \"Orv::PMOP_pm\",", "\"class\": \"Orv::SETUP\",", "[1001, \"FACE_MILLING\"]",
                           "\"kind\": \"pair2\","})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  Outcome d = convert(part + " --diff");
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out.find("\"class\": \"Orv::PMOP_pm\""), std::string::npos) << d.out;
  // The QJ7.5 step: the surface contour's drive code and its method items.
  for (const char* line :
       {"  cam 291: 0 -> 40\n", "-> [[1001, \"CONTOUR_TEXT\"], [4037, \"\"]]\n"})
    EXPECT_NE(d.out.find(line), std::string::npos) << line << "\n" << d.out;
}

namespace {

// A version-38 part a Sylva migration made: its own package instance and a foreign one
// each get a container; the package already in a container and the other rule stay.
// The part read and written back converts to the same text.
TEST(VarnelConvert, TheSylvaV38FixtureWrapsItsPackages) {
  const std::string part = std::string(VARNEL_FIXTURES) + "/sylva-v38.json";
  const std::string journal = scratch("journal");
  Outcome r = convert(part + " --diff --journal " + journal);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"object 3 -> 6 class KBL_instance\n  knowledge chain: \"Root:bracket:\" -> \"Root:bracket_container:bracket:\"\n"
        "  knowledge rules: [[\"part_guid\", \"\\\"ITEM-1\\\"\"]] -> [[\"part_guid\", \"\\\"ITEM-1\\\"\"], "
        "[\"%Update\", \"false\"]]\n",
        "object 6 -> 9 class KBL_instance\n  knowledge chain: \"Root:housing:\" -> \"Root:housing_container:housing:\"\n",
        "object 16 -> 19 class Orv::KLINK\n  attribute Orv::KLINK::next: + {\"tag\": 22}\n",
        "object created -> 21 class KBL_instance\n  knowledge chain: + \"Root:bracket_container:\"\n"
        "  knowledge class: + \"zj_rq_sylva_container\"\n",
        "object created -> 25 class KBL_instance\n  knowledge chain: + \"Root:housing_container:\"\n",
        "object created -> 24 class Orv::RQ_feature_parms\n  attribute Orv::RQ_feature_parms::initialized: + 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char* untouched : {"object 9 ", "object 12 ", "object 15 "})
    EXPECT_EQ(r.out.find(untouched), std::string::npos) << untouched << "\n" << r.out;
  // The part attribute entity only moves to the part attribute layer.
  EXPECT_NE(r.out.find("entity 1 -> 1 type 1 subtype 0\n  entity_layer: + 257\nentity created"), std::string::npos)
      << r.out;
  // Containers in chain order: the part's own item is not foreign, the other one is.
  std::istringstream calls(slurp(journal));
  std::string flags;
  for (std::string call; std::getline(calls, call);)
    if (call.rfind("SYLVA_ask_pvtbl[96](", 0) == 0) flags += call.substr(call.find(", ")) + "\n";
  EXPECT_EQ(flags, ", false)\n, true)\n");

  const std::string out = scratch("out.json"), again = scratch("again.json");
  r = convert(part + " -o " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string written = slurp(out);
  for (const char* member : {"\"part_attributes\": true", "\"knowledge\": {", "\"chain\": \"Root:bracket_container:bracket:\""})
    EXPECT_NE(written.find(member), std::string::npos) << member << "\n" << written;
  r = convert(out + " -o " + again);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(again), written);
}

// What the text form says of knowledge instances, their links and the part's attribute
// entity is checked like the rest: one line and exit 1 for each fault.
TEST(VarnelConvert, ABadKnowledgeModelIsRefused) {
  const std::string head = R"({"version": 38, "entities": [{"id": 1, "type": 1, "part_attributes": true}], "objects": [
    {"id": 2, "class": "Orv::CM_part", "of_part": true, "attributes": {"Orv::CM_part::klink_chain": {"tag": 4}}},
    {"id": 5, "class": "Orv::FEATURE_RECORD"},)";
  const std::string instance = R"({"id": 3, "class": "KBL_instance", "knowledge": {"chain": "Root:a:", "class": "c"}},)";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"unknown member", head + R"({"id": 3, "class": "KBL_instance", "knowledge": {"chain": "Root:a:", "class": "c",
        "owner": 1}}, {"id": 4, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "unknown member \"owner\" of knowledge"},
      {"no knowledge", head + R"({"id": 3, "class": "KBL_instance"},
        {"id": 4, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "needs \"knowledge\""},
      {"knowledge elsewhere", head + instance + R"({"id": 4, "class": "Orv::KLINK", "knowledge": {},
        "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "knowledge belongs to a KBL_instance"},
      {"bad chain", head + R"({"id": 3, "class": "KBL_instance", "knowledge": {"chain": "Root::a:", "class": "c"}},
        {"id": 4, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "a chain is \"Root:\" and names"},
      {"chain twice", head + instance + R"({"id": 6, "class": "KBL_instance", "knowledge": {"chain": "Root:a:",
        "class": "c"}}, {"id": 4, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "two knowledge instances of one chain"},
      {"bad rule", head + R"({"id": 3, "class": "KBL_instance", "knowledge": {"chain": "Root:a:", "class": "c",
        "rules": [["part_guid"]]}}, {"id": 4, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "a rule is [name, formula]"},
      {"link of a number", head + instance + R"({"id": 4, "class": "Orv::KLINK",
        "attributes": {"Orv::KLINK::instance": 3}}]})",
       "holds a link, not an integer"},
      {"link to no instance", head + instance + R"({"id": 4, "class": "Orv::KLINK",
        "attributes": {"Orv::KLINK::instance": {"tag": 5}}}]})",
       "a knowledge link's instance is a knowledge instance"},
      {"two links", head + instance + R"({"id": 4, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3},
        "Orv::KLINK::next": {"tag": 6}}}, {"id": 6, "class": "Orv::KLINK", "attributes": {"Orv::KLINK::instance": {"tag": 3}}}]})",
       "two knowledge links of one instance"},
      {"frec of another class", head + instance + R"({"id": 4, "class": "Orv::KLINK",
        "attributes": {"Orv::KLINK::instance": {"tag": 3}, "Orv::KLINK::frec": {"tag": 2}}}]})",
       "frec is an Orv::FEATURE_RECORD"},
      {"chain in a circle", head + instance + R"({"id": 4, "class": "Orv::KLINK",
        "attributes": {"Orv::KLINK::instance": {"tag": 3}, "Orv::KLINK::next": {"tag": 4}}}]})",
       "a knowledge link comes twice in the chains"},
      {"chain through another object", head + instance + R"({"id": 4, "class": "Orv::KLINK",
        "attributes": {"Orv::KLINK::instance": {"tag": 3}, "Orv::KLINK::next": {"tag": 5}}}]})",
       "holds Orv::KLINK objects only"},
      // A link written null names nothing the part holds: refused, naming the member.
      {"chain head of nothing", R"({"version": 38, "entities": [{"id": 1, "type": 1, "part_attributes": true}],
        "objects": [{"id": 2, "class": "Orv::CM_part", "of_part": true,
        "attributes": {"Orv::CM_part::klink_chain": {"tag": null}}}]})",
       "Orv::CM_part::klink_chain: a chain of knowledge links names nothing the part holds"},
      {"next of nothing", head + instance + R"({"id": 4, "class": "Orv::KLINK",
        "attributes": {"Orv::KLINK::instance": {"tag": 3}, "Orv::KLINK::next": {"tag": null}}}]})",
       "knowledge link of id 4: Orv::KLINK::next: a chain of knowledge links names nothing the part holds"},
      {"attributes of another type", R"({"version": 38, "entities": [{"id": 1, "type": 2, "part_attributes": true}]})",
       "held by an entity of type 1"},
      {"two attribute entities", R"({"version": 38, "entities": [{"id": 1, "type": 1, "part_attributes": true},
        {"id": 2, "type": 1, "part_attributes": true}]})",
       "the part has an attribute entity already"},
      {"not a flag", R"({"version": 38, "entities": [{"id": 1, "type": 1, "part_attributes": 1}]})",
       "part_attributes must be true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_file("knowledge.json", c.text);
    Outcome r = convert(path + " --log " + scratch("log"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(line_count(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace

namespace {

// A version-31 drawing with an old silhouette, null links of a type-14 entity, the
// system-data record and a section line without parent view: the release step
// rejects the silhouette without view (its curve goes with it), drops the null links,
// clears words 1, 3 and 4 of the system data and reports the section line; its host
// conversions run in the step's order.
TEST(VarnelConvert, TheDraftingV31FixtureShowsTheReleaseStep) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/drafting-v31.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"entity 6 -> 4 type 53 subtype 16\n  record #88 changed\n"
        "    - [{\"tag\": 2}, {\"tag\": 3}, {\"tag\": 2}, {\"tag\": 3}]\n"
        "    + [{\"tag\": 0}, {\"tag\": 7}, {\"tag\": 0}, {\"tag\": 0}]\n",
        "entity 5 -> deleted type 14 subtype 0\n",  // no record 174: it goes with the V17 step
        "entity 4 -> deleted type 201 subtype 0\n", "entity 2 -> deleted type 3 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.err.find("NOTE varnel/no/ind/draft_convert:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Section line has no parent view. Delete section view to clean up the part."), std::string::npos);

  const std::string journal = scratch("drafting-v31-journal.txt");
  r = convert(std::string(VARNEL_FIXTURES) + "/drafting-v31.json --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(journal);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  for (const char* call : {"DEDGE_create_set()", "SXE_convert_to_sxe_parms(31, ", "SL_fixup_pre_v15_sils(",
                           "TABNOT_delete_unused_pre_qj2_cells()", "SX_convert_preV18_pictorial_sxlines()",
                           "SL_fixup_pre_qj2_sils(", "SX_fixup_sxline_vdep_recs()", "DEDGE_cleanup_vde_in_group()",
                           "SX_fixup_sxline_layer()", "SL_fixup_pre_qj7_sils(",
                           "Orv::Annot::HatchUtils::RemoveCorruptCrosshatchMaps()"}) {
    const std::size_t found = text.find(call, at);
    EXPECT_NE(found, std::string::npos) << call << "\n" << text;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace

namespace {
// The shipped V9 face sample (tests/fixtures/faces-v12.prt): a revision-12 file with
// old faces of a plane, of a type without converter, a face on nothing and a loose
// surface. Run with VARNEL_WRITE_SAMPLES=<folder> to write it anew.
void write_faces_sample(const std::string& path) {
  zjhost::testing::HwFileBuilder b;
  b.revision(12);
  b.entity(22).id(1);
  b.entity(71, 22).id(2);
  b.entity(71, 30).id(3);
  b.entity(71, 65).id(4);
  b.write(path);
}

TEST(FacesSample, WriteShippedSample) {
  const char* folder = std::getenv("VARNEL_WRITE_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_SAMPLES not set";
  write_faces_sample(std::string(folder) + "/faces-v12.prt");
}

TEST(VarnelConvert, TheFacesSampleRunsTheV9FaceConversion) {
  const std::string shipped = std::string(VARNEL_FIXTURES) + "/faces-v12.prt";
  const std::string again = scratch("faces-v12.prt");
  write_faces_sample(again);
  EXPECT_EQ(slurp(again), slurp(shipped)) << "the shipped sample is not what the builder writes";
  const std::string journal = scratch("faces-journal.txt"), log = scratch("faces.log");
  Outcome r = convert(shipped + " --diff --journal " + journal + " --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = slurp(log);
  EXPECT_NE(text.find("Surface Conversion: begin surface conversion.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Surface Conversion: end surface conversion.\n"), std::string::npos) << text;
  // The faces hold no surface link in the old file: each goes, and nothing is reported.
  EXPECT_EQ(text.find("CONVERSION ERROR"), std::string::npos) << text;
  const std::string calls = slurp(journal);
  for (const char* step : {"MODL_ask_aprox_tols(", "cdUIaskV9SURFdefaults("})
    EXPECT_NE(calls.find(step), std::string::npos) << step;
  for (const char* line : {"entity 2 -> deleted type 71 subtype 22\n", "entity 3 -> deleted type 71 subtype 30\n",
                           "entity 4 -> deleted type 71 subtype 65\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The same faces in the text form, with their surface links (which the old file
// format of the sample cannot hold) and a solid with its kernel body: each face
// becomes a placeholder sheet whose kernel face the diff shows, carrying the face's
// records, and the run reports it; the solid's body stays as it was.
TEST(VarnelConvert, TheFacesTextFormReportsItsSurfaceConversion) {
  const std::string log = scratch("faces-text.log");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/faces-v12.json --diff --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = slurp(log);
  for (const char* line : {"Surface Conversion: begin surface conversion.\n",
                           "Surface Conversion: WARNING, unable to convert, replaced with placeholder, eid ",
                           "NOTE varnel/no/ind/kcdebug:452: ERRORS/WARNINGS generated during surface conversion\n",
                           "Surface Conversion: end surface conversion.\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_LT(text.find("begin surface conversion"), text.find("end surface conversion"));
  for (const char* line : {"entity attribute \"SUSPECT939\": + \"UNABLE TO CONVERT, REPLACED WITH PLACEHOLDER\"\n",
                           "entity created -> 23 type 70 subtype 0\n",
                           "  kernel face 1: + {\"surface\": {\"class\": 4011, \"origin\": [0.1, 0.1, 0.0], "
                           "\"x\": [0.8, 0.0, 0.0], \"y\": [0.0, 0.8, 0.0], \"range\": [0.0, 1.0, 0.0, 1.0], "
                           "\"bounds\": [13735, 13735, 13735, 13735]},\n      \"box\": [0.0, 1.0, 0.0, 1.0]}\n",
                           "entity 4 -> deleted type 71 subtype 30\n", "entity 5 -> deleted type 71 subtype 22\n",
                           "entity 3 -> deleted type 30 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The solid read with its body (entity 6) only gains its display properties.
  EXPECT_NE(r.out.find("entity 6 -> 22 type 70 subtype 0\n  display_props: + {\"shaded\": 1, \"surface_analysis\": 1}\n"
                       "entity created"),
            std::string::npos)
      << r.out;
  // Written out, the part keeps the solid's cylinder and the placeholders' faces.
  r = convert(std::string(VARNEL_FIXTURES) + "/faces-v12.json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"class\": 4002"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"radius\": 5.0"), std::string::npos) << r.out;
}

// The shipped CAM parts of versions 14 and 16: the drive-geometry step of version 14
// keeps two contour items of four with their drive words, appends one area item,
// maps the PLM start and end points and both region boxes on the turned face (each
// once, marked), and group 81 hands the PLM operation on; the version-16 fix rewrites
// the contour items without re-orienting them and writes the PLM block back.
TEST(VarnelConvert, TheV14AndV16CamSamplesShowTheDriveGeometrySteps) {
  const std::string journal = scratch("cam-v14-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v14.json --diff --journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"13, 210, 1, 2, 3, 9, 0, 0, 0, 0, 0, 0]}\n", "3, 210, 1, 2, 3, 9, 0, 0, 0, 1, 0, 0]}\n",
                           "13, 212, 4, 4, 1, 9, 1, 1, 0, 0, 0, 0]}\n", "}, 2.0, 0.75, 0.0, 0.0, ",
                           "0, 0, 230, 0, 5, 1, 2, 0, 0, 0, 0, 0]}\n", "}, 0.0, 0.0, 4.0, 2.25, ",
                           "}, 0.8, 2.4, 0.30000000000000004, 1.2000000000000002, ", "}, 0.0, 4.0, 1.5, 2.7, "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(slurp(journal).find("OPER_id_set_edited_record_to_op("), std::string::npos);

  const std::string journal16 = scratch("cam-v16-journal.txt");
  r = convert(std::string(VARNEL_FIXTURES) + "/cam-v16.json --diff --journal " + journal16);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("13, 210, 1, 5, 3, 9, 0, 0, 0, 1, 1, 0]}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3, 210, 1, 5, 3, 9, 0, 0, 0, 0, 0, 0]}\n"), std::string::npos) << r.out;
  EXPECT_NE(slurp(journal16).find("et0771("), std::string::npos);
}

// The shipped version-14 CAM geometry: its old boundary members become ring records
// (one without geometry dropped and reported with the back pointer naming it) and its
// user boundary ends in the V10.6 layout.
TEST(VarnelConvert, TheV14CamGeometrySampleShowsTheGeometryLayoutSteps) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-geometry-v14.json --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string all = r.out + r.err;
  for (const char* line : {"had 1 invalid boundary members removed\n", "ka13sc: removing 1 MA13SC corrupt back pointer",
                           "  record #901 removed\n", "  record 872506113 added\n"})
    EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
}
}  // namespace

namespace {
// The shipped V9 surfaces (tests/fixtures/surfaces-v12.json, made by the geometry
// tests' builder): one face on each old surface type that converts. Each becomes a
// sheet on the kernel surface its converter made: the cylinder through two arcs, the
// cone of a line, the sphere of an arc turned onto the old sphere's axes, the
// revolution of an arc cut where it crosses its axis (reported), the extrusion of a
// line and the plane; no face is replaced by a placeholder.
TEST(VarnelConvert, TheSurfacesFixtureConvertsEveryFaceThroughItsConverter) {
  const std::string log = scratch("surfaces.log");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/surfaces-v12.json --diff --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = slurp(log);
  EXPECT_NE(text.find("Surface Conversion: WARNING, had to truncate surface of revolution, eid "), std::string::npos)
      << text;
  EXPECT_EQ(text.find("unable to convert"), std::string::npos) << text;
  for (const char* line :
       {"kernel face 1: + {\"surface\": {\"class\": 4002, \"origin\": [0.0, 0.0, 0.0], \"x\": [1.0, 0.0, 0.0], "
        "\"y\": [0.0, 1.0, 0.0], \"radius\": 1.0, ",
        "kernel face 1: + {\"surface\": {\"class\": 4003, \"origin\": [0.0, 0.0, 0.0], ",
        "\"radius\": 3.0, \"half_angle\": 0.3,",
        "kernel face 1: + {\"surface\": {\"class\": 4004, \"origin\": [1.0, 2.0, 3.0], \"x\": [1.0, 0.0, 0.0], "
        "\"y\": [0.0, 0.0, -1.0], \"radius\": 1.5, ",
        "entity attribute \"SUSPECT939\": + \"SURFACE OF REVOLUTION TRUNCATED*\"\n"
        "  kernel face 1: + {\"surface\": {\"class\": 4010, \"origin\": [0.0, 0.0, 0.0], \"x\": [1.0, 0.0, 0.0], "
        "\"y\": [0.0, 1.0, 0.0], \"range\": [0.0, 2.0943951023931957, 0.0, 6.283185307179586], ",
        "kernel face 1: + {\"surface\": {\"class\": 4007, \"origin\": [0.0, 0.0, 0.0], \"x\": [1.0, 0.0, 0.0], "
        "\"y\": [0.0, 0.0, 2.0], ",
        "kernel face 1: + {\"surface\": {\"class\": 4001, \"origin\": [0.0, 0.0, 1.0], ",
        "entity 15 -> deleted type 71 subtype 18\n", "entity 9 -> deleted type 18 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("PLACEHOLDER"), std::string::npos) << r.out;
}
}  // namespace

namespace {
// How often a text is in another.
std::size_t times_in(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The curves a new bounded plane's first loop chains in a conversion's difference,
// walked from the loop's first curve by their next links: each must be a live
// plane-space curve the conversion made (type 3, subtype 7) and the chain must close
// on the first. The number of curves, 0 when a link names nothing of the kind.
std::size_t live_plane_loop_curves(const std::string& diff) {
  const std::string loop = "\"loops\": [[1, {\"tag\": ", next = "\"next\": {\"tag\": ";
  const std::size_t at = diff.find(loop);
  if (at == std::string::npos) return 0;
  const int first = std::atoi(diff.c_str() + at + loop.size());
  int tag = first;
  for (std::size_t n = 1; n <= 64; ++n) {
    const std::string made = "entity created -> " + std::to_string(tag) + " type 3 subtype 7\n  state: + 3\n";
    const std::size_t curve = diff.find(made);
    if (curve == std::string::npos) return 0;
    const std::size_t end = diff.find("\nentity ", curve + made.size());
    const std::size_t link = diff.find(next, curve + made.size());
    if (link == std::string::npos || link > end) return 0;
    tag = std::atoi(diff.c_str() + link + next.size());
    if (tag == first) return n;
  }
  return 0;
}

// The box of the first bounded plane a conversion's difference shows created; NaN when
// it shows none.
std::vector<double> new_plane_box(const std::string& diff) {
  const std::string made = " type 22 subtype 0\n  state: + 3\n  old_geometry: + {\"entity\": {\"box\": [";
  const std::size_t at = diff.find(made);
  std::vector<double> box(4, std::nan(""));
  if (at == std::string::npos) return box;
  std::istringstream in(diff.substr(at + made.size(), 200));
  char comma = 0;
  for (double& x : box) in >> x >> comma;
  return box;
}

// The shipped bounded planes of versions 4 and 6: one loop of a line, an arc and a
// B-curve, at version 4 also a full turn of an ellipse alone and a line with a type-8
// arch. Each is replaced by a new plane (the old one condemned and given the
// bounded-plane class, its loop entity condemned and its members taken). A plane of
// version 4 is framed at its offset and each member becomes a curve in the new
// plane's space (the type-8 arch over its own parameters, 0 to 2), the box holding
// every curve whole (the half circle, the B-curve's bulge, the whole ellipse), and the
// new plane's loop still chains those curves, alive, after the later purge of the
// obsolete types. The plane of version 6 makes its new plane of its box, matrix, old
// record value, flags and face value; its edges are handed their members, and the new
// plane carries the old one's loop of those edges, which stay alive.
TEST(VarnelConvert, TheOldestBoundedPlanesAreRebuiltOnTheirLoops) {
  struct Case {
    const char* fixture;
    std::vector<std::string> diff;
    std::vector<std::pair<std::string, std::size_t>> calls;
    std::size_t loop_curves;   // live plane-space curves of the new plane's loop (0: not checked)
    std::vector<double> box;   // the curves' own box, which the new plane's holds
  };
  const Case cases[] = {
      {"planes-v04.json",
       {"entity 5 -> 11 type 22 subtype 0\n  state: 3 -> 2\n  class: + \"Orv::ES_geom_tr_bnd_plane\"\n",
        "entity 4 -> 10 type 10 subtype 0\n  state: 3 -> 2\n  record 1116739 removed\n",
        "entity created -> 12 type 22 subtype 0\n  state: + 3\n  old_geometry: + {\"entity\": {\"box\": [",
        "  record 201591200 removed\n    - [2.5]\n"},
       {{"es2202(", 1}, {", 0, 0, 2.5, 1)\n", 1}, {", 22, 0, 1, 0, 1, false, 1, 0, 5, 1, 0)\n", 1}, {"es7200(", 3}},
       3,
       {0.0, 3.0, 0.0, 2.140625}},
      {"planes-ellipse-v04.json",
       {"entity 3 -> 5 type 22 subtype 0\n  state: 3 -> 2\n  class: + \"Orv::ES_geom_tr_bnd_plane\"\n"},
       {{"es7200(", 1}, {", 0, 1, 0)\n", 1}},
       1,
       {-0.5, 2.5, 0.0, 2.0}},
      {"planes-type8-v04.json",
       {"entity 4 -> 8 type 22 subtype 0\n  state: 3 -> 2\n  class: + \"Orv::ES_geom_tr_bnd_plane\"\n"},
       {{"es7200(", 2}, {", 0, 2, 0)\n", 1}},
       2,
       {0.0, 2.0, 0.0, 1.5}},
      {"planes-v06.json",
       {"entity 8 -> 8 type 22 subtype 0\n  state: 3 -> 2\n  class: + \"Orv::ES_geom_tr_bnd_plane\"\n  old_geometry: "
        "{\"entity\": {\"box\": [0.0, 2.0, 0.0, 2.0], \"loops\": [[1, {\"tag\": 2}]]}",
        "-> {\"entity\": {\"box\": [0.0, 2.0, 0.0, 2.0]}, \"analytic\"",
        "entity 7 -> 7 type 10 subtype 0\n  state: 3 -> 2\n  record 1116739 removed\n",
        "entity created -> 9 type 22 subtype 0\n  state: + 3\n  old_geometry: + {\"entity\": {\"box\": [0.0, 2.0, 0.0, "
        "2.0], \"loops\": [[1, {\"tag\": 2}]]}",
        "entity 2 -> 2 type 3 subtype 7\n  old_geometry: {\"entity\": {\"next\": {\"tag\": 3}}} -> {\"entity\": "
        "{\"next\": {\"tag\": 3}, \"curve\": {\"tag\": 1}}}\n",
        "entity 3 -> 3 type 3 subtype 7\n  old_geometry: {\"entity\": {\"next\": {\"tag\": 4}}} -> {\"entity\": "
        "{\"next\": {\"tag\": 4}, \"curve\": {\"tag\": 5}}}\n",
        "entity 4 -> 4 type 3 subtype 7\n  old_geometry: {\"entity\": {\"next\": {\"tag\": 2}}} -> {\"entity\": "
        "{\"next\": {\"tag\": 2}, \"curve\": {\"tag\": 6}}}\n",
        "  record 1318466 removed\n    - [0, 0, 5, 3]\n"},
       {{"es7100(", 1}, {", 22, 0, 2, 0, 2, true, 1, 4, 5, 0, 3)\n", 1}, {"es2202(", 0}, {"es7200(", 0}},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string journal = scratch("planes-journal.txt");
    Outcome r = convert(std::string(VARNEL_FIXTURES) + "/" + c.fixture + " --diff --journal " + journal);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.diff) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find(" deleted type 3 subtype 7"), std::string::npos) << r.out;
    const std::string calls = slurp(journal);
    for (const auto& [call, times] : c.calls) EXPECT_EQ(times_in(calls, call), times) << call << "\n" << calls;
    if (c.loop_curves != 0) {
      EXPECT_EQ(live_plane_loop_curves(r.out), c.loop_curves) << r.out;
    }
    if (!c.box.empty()) {
      const std::vector<double> box = new_plane_box(r.out);
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(box[k], c.box[k], 0.02) << "box " << k << "\n" << r.out;
    }
  }
}

// The shipped CAM part of version 43: the surface contour driven by code 120 has its
// dialog items 129 and 130 renumbered 4199 and 4200; the one driven by code 30 keeps
// them.
TEST(VarnelConvert, TheV43CamSampleRenumbersTheItemsOfCode120ContoursOnly) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v43.json --diff");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  cam items: [[1001, \"CONTOUR_BOUNDARY\"], [129, \"\"], [5, \"\"], [130, \"\"]] -> "
                       "[[1001, \"CONTOUR_BOUNDARY\"], [4199, \"\"], [5, \"\"], [4200, \"\"]]\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("[[1001, \"CONTOUR_AREA\"], [129, \"\"], [5, \"\"], [130, \"\"]] ->"), std::string::npos)
      << r.out;
  r = convert(std::string(VARNEL_FIXTURES) + "/cam-v43.json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[1001, \"CONTOUR_AREA\"],\n     [129, \"\"],\n     [5, \"\"],\n     [130, \"\"]\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(times_in(r.out, "[4199, \"\"]"), 1u) << r.out;
}

// The shipped old FEM parts. The ANSYS part of revision 15 in the "Stif" numbering
// has its element types and property records renamed from the ANSYS table, and the
// property of "Plane42" laid out with its one constant. The part whose solver has no
// built-in tables, and no QBX data file beside it, reports that its solver data cannot
// be read, and its other steps run (the node's coordinates move to the new record).
TEST(VarnelConvert, TheOldFemSamplesShowTheAnsysAndTheTablelessSolver) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/fem-ansys-v15.json --diff");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  record 860582 changed\n", "    + [\"Plane42     \", 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0]\n",
                           "    + [\"Solid45     \", 0, 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0]\n",
                           "    + [0, \"Plane42     \", 0, 0, 0, 0, 0, 0, 1, 1, 1001]\n",
                           "  record 855334 added\n    + [\"Thick   \", 2, 0, 0.0]\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  const std::string log = scratch("fem-moldflow.log");
  r = convert(std::string(VARNEL_FIXTURES) + "/fem-moldflow-v03.json --diff --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(log).find("TSERR Error Reading QBX File  \n"), std::string::npos) << slurp(log);
  EXPECT_NE(r.out.find("  record 920642 removed\n    - [1, 0, 4.0, 5.0, 6.0]\n"), std::string::npos) << r.out;
}

// The Moldflow part with its QBX data beside it (fem-moldflow-qbx-v03.qbx): its old
// element name "Tri3" takes the file's descriptor ("Beam" names none and goes), the
// master gets a load-type record for each of the file's six loads, and the nodal
// temperature on a point of a plane face takes the file's fifth load, a face load
// whose direction is the face's normal at the point's parameters, negated and scaled
// by the load's value. Nothing reports the file unreadable. Beside another part's
// name the file is not found; a header that does not hold refuses the part.
TEST(VarnelConvert, TheTablelessSolverReadsItsQbxDataBesideThePart) {
  const std::string log = scratch("fem-qbx.log");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/fem-moldflow-qbx-v03.json --diff --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(log).find("TSERR"), std::string::npos) << slurp(log);
  for (const char* line :
       {"  record 860582 added\n    + [\"Tri3        \", null, null, null, null, null, 5, 7, 8199, 4097, 0, 3, 0]\n",
        "    + [\"Force               \", null, null, null, null, null, 0, 1, 0, 1, -1,",
        "    + [\"Displacement        \", null, null, null, null, null, 0, 1, 1, 0, -1,",
        "    + [\"Edge Flux           \", null, null, null, null, null, 0, -1, -1, -1,",
        "entity created -> 1 type 31 subtype 5\n  state: + 3\n  class: + \"Orv::GFEM_load_nodal_temp\"\n"
        "  record 1122882 added\n    + [0, 1, 2, 2, 2, -0.0, -0.0, -250.0]\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("Beam"), std::string::npos) << r.out;

  const std::string part = slurp(std::string(VARNEL_FIXTURES) + "/fem-moldflow-qbx-v03.json");
  const std::string elsewhere = scratch("cover.json");
  {
    std::ofstream(elsewhere) << part;
    std::ofstream(scratch("fem-moldflow-qbx-v03.qbx")) << slurp(std::string(VARNEL_FIXTURES) + "/fem-moldflow-qbx-v03.qbx");
  }
  r = convert(elsewhere + " --log " + log + " -o " + scratch("cover-out.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(log).find("TSERR Error Reading QBX File  \n"), std::string::npos) << slurp(log);
  std::ofstream(scratch("cover.qbx")) << "QBX1";
  r = convert(elsewhere + " -o " + scratch("cover-out.json"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the host refused the part: host error 641160: QBX data file " + scratch("cover.qbx") +
                       ": the file ends within its header"),
            std::string::npos)
      << r.err;
}
}  // namespace

namespace {
// The shipped V9 face that CAM geometry refers to: once the face is converted, both
// items name the new face (entity 23), the box keeps its points (the new plane keeps
// the old parameters) and the surface-contour item becomes class 212.
TEST(VarnelConvert, TheV9FaceWithCamGeometryHandsItsItemsToTheNewFace) {
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/faces-cam-v12.json --diff");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity 3 -> 24 type 111 subtype 2\n  record #1278 changed\n",
                           "    + {\"partner\": \"#1279\", \"elements\": [{\"tag\": 23}, 0.1, 0.2, 0.4, 0.6, 0.0,",
                           "null, 0, 0, 230, 230, 1, 0, 0, 0, 0, 0, 0, 0]}\n",
                           "null, 0, 212, 1, 0, 2, 0, 1, 1, 0, 0, 0, 0]}\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}
}  // namespace

namespace {
// The shipped V9 faces on a ruled (type 21) and a blend (type 23) surface: each
// becomes a sheet on a B-surface made from its old evaluator record (the ruled one the
// 10 x 10 plane between its lines), none a placeholder.
TEST(VarnelConvert, TheFittedFacesFixtureMakesBsurfacesOfItsRuledAndBlendFaces) {
  const std::string log = scratch("faces-fitted.log");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/faces-fitted-v12.json --diff --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(log), "Surface Conversion: begin surface conversion.\nSurface Conversion: end surface conversion.\n");
  for (const char* line : {"  kernel face 1: + {\"surface\": {\"class\": 4011, \"origin\": [0.0, 0.0, 0.0], \"x\": [10.0, "
                           "0.0, 0.0], \"y\": [0.0, 10.0, 0.0], ",
                           "  kernel face 1: + {\"surface\": {\"class\": 4011, \"origin\": [0.0, 1.0, 0.0], \"x\": [1.0, "
                           "0.0, 0.0], \"y\": [0.0, -1.0, 2.0], ",
                           "entity 6 -> deleted type 71 subtype 21\n", "entity 7 -> deleted type 71 subtype 23\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("PLACEHOLDER"), std::string::npos) << r.out;
}
}  // namespace

namespace {
// The shipped version-9 drawing (tests/fixtures/drawing-v09.json, written by
// OldDrawingFixture.WriteShippedFixture): its drawing gets a drawing view named after
// it, given the identity matrix entity in place of none before the view's dependents
// are turned out of its orientation, its unit scale and its projection angle from its
// record, and its orthographic member is replaced by a drafting member copy; the
// drawing's orthographic-member records go.
TEST(VarnelConvert, TheV9DrawingGetsItsDrawingView) {
  const std::string journal = scratch("drawing-v09-journal.txt");
  Outcome r = convert(std::string(VARNEL_FIXTURES) + "/drawing-v09.json --diff --journal " + journal + " --log " +
                      scratch("drawing-v09.log"));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"entity created -> 7 type 55 subtype 0\n  state: + 3\n"
                           "  matrix_values: + [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]\n",
                           "entity created -> 26 \"SH1@0\" type 60 subtype 10\n",
                           "  record #179 added\n    + {\"partner\": \"#178\", \"elements\": [{\"tag\": 28}]}\n"
                           "  record 1073807457 added\n    + [{\"tag\": 7}]\n",
                           "entity created -> 27 \"SH1@1\" type 60 subtype ",
                           "  drawing_settings: + {\"units\": 0, \"projection_angle\": 1, \"scale\": [1.0, 1.0], ",
                           "  record #10 changed\n    - [{\"tag\": 1}]\n    + [{\"tag\": 27}]\n"
                           "  record #178 added\n    + {\"partner\": \"#179\", \"elements\": [{\"tag\": 26}]}\n"
                           "  record #1146 removed\n    - [1]\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The new view takes the identity matrix entity, and again once its dependents are
  // turned; then its member is copied as an orthographic one (type 4).
  const std::string calls = slurp(journal);
  const std::size_t replaced = calls.find("ES_replace_matrix_of_entity(");
  ASSERT_NE(replaced, std::string::npos) << calls;
  const std::string call = calls.substr(replaced, calls.find('\n', replaced) - replaced + 1);
  EXPECT_EQ(calls.find(call + call + "DMV_copy_model_view(4, "), replaced) << calls;
}
}  // namespace
