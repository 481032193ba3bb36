// Old FEM solver identification, element and load tables, the reconciliation of the
// master's load-type records and the matching of the oldest element-type names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/reset.h"
#include "qbx_image.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::record_text;
namespace vf = varnel::fem;

// Every test starts from a reset host and a builder holding only the work part. SetUp runs once
// per test, so a test that loops over cases has to repeat its three steps for each case, or the
// master of the previous case would still be in the builder. Tags can be asked by label once
// build() has run.
class SolverTables : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    b_ = PartBuilder{};
    b_.workPart();
  }
  // A FEM master naming the solver (item 2 of its solver record).
  PartBuilder& master(const std::string& solver) {
    // The name is item 2 because an integer fills item 1. The builder stays on this entity, so a
    // record() or text() chained to the result, or called on b_ next, goes to the master until
    // another entity() is started.
    b_.entity(vf::kTypeMaster).as("master").record(vf::kSolverNameCode, {Element::Int(0), Element::Chars(solver)});
    return b_;
  }
  // A load-type record: name, items 2 to 6 open, enabled flag, then `flags`.
  static Element name(const std::string& n) { return Element::Chars(n + std::string(20 - n.size(), ' ')); }
  // The name, five open items and the enabled flag make seven items, so flags[0] becomes item 8.
  // The name may have at most 20 characters, as its padding is computed as 20 - n.size() in
  // unsigned arithmetic.
  std::vector<Element> load_type(const std::string& n, std::vector<int> flags) {
    std::vector<Element> e{name(n), {}, {}, {}, {}, {}, Element::Int(1)};
    for (int f : flags) e.push_back(Element::Int(f));
    return e;
  }
  PartBuilder b_;
};

TEST_F(SolverTables, SolverCodesFromTheMasterAndFromAName) {
  // The two lookups do not share one list: MSC_Nv67 and MSC_Nv68 have codes of their own when read
  // from the master, but give 1000, the code of no known solver, when looked up by name.
  // "Nastran2" shows that the eighth character counts too.
  struct Case {
    const char* name;
    int from_master;
    int from_name;
  } cases[] = {{"Nastran ", 1, 1}, {"ANSYS   ", 2, 2},       {"Neutral ", 3, 3},   {"Moldflow", 60, 60},
               {"Boundary", 7, 7}, {"Gfemfea ", 50, 50},    {"MSC_Nv67", 70, 1000}, {"MSC_Nv68", 71, 1000},
               {"Nastran2", 1000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    b_ = PartBuilder{};
    b_.workPart();
    master(c.name).build();
    char name[8];
    // The eight characters leave no room for a terminator, so the buffer is compared by length;
    // the fill shows that all of them were written.
    std::memset(name, '?', sizeof name);
    int code = 0;
    FEM_ask_solver_code(name, &code);
    EXPECT_EQ(code, c.from_master);
    EXPECT_EQ(std::string(name, 8), c.name);
    FEM_solver_code_of_name(c.name, &code);
    EXPECT_EQ(code, c.from_name);
  }
  EXPECT_EQ(FEM_solver_orientation(2), -1);
  EXPECT_EQ(FEM_solver_orientation(1), 1);
}

// A solver record that holds no name (an empty record, or item 1 alone) names no
// solver; the master is read only as far as it holds (strict mode refuses more).
TEST_F(SolverTables, SolverRecordWithoutItsNameNamesNoSolver) {
  for (const std::vector<Element>& record : {std::vector<Element>{}, std::vector<Element>{Element::Int(0)}}) {
    SCOPED_TRACE(record.size());
    zjhost::testing::reset();
    b_ = PartBuilder{};
    b_.workPart();
    b_.entity(vf::kTypeMaster).as("master").record(vf::kSolverNameCode, record).build();
    char name[8];
    std::memset(name, '?', sizeof name);
    int code = 0;
    FEM_ask_solver_code(name, &code);
    EXPECT_EQ(code, 1000);
    EXPECT_EQ(std::string(name, 8), "????????");
  }
}

TEST_F(SolverTables, ElementDescriptorsOfTheBuiltInTables) {
  struct Case {
    const char* solver;
    int j;
    const char* name;
    int shape, node_template;
    // Edge mask, face mask, then three property masks. Hexa-8 has twelve low bits (0xFFF) for its
    // edges and six (0x3F) for its faces; Quad4 has four edge bits and one face bit.
    int masks[5];
  } cases[] = {
      {"Nastran ", 1, "Bar         ", 3, 4, {1 << 12 | 1, 0, 0, 0, 30}},
      {"Nastran ", 10, "Hexa-8      ", 17, 27, {1 << 13 | 0xFFF, 1 << 13 | 0x3F, 0, 0, 0}},
      {"Nastran ", 15, "Quad4       ", 7, 10, {1 << 13 | 0xF, 1 << 12 | 1, 0, 7, 0}},
      {"ANSYS   ", 23, "Shell63     ", 31, 11, {1 << 13 | 0xF, 1 << 12 | 1, 0, 1, 0}},
      {"ANSYS   ", 15, "Plane42     ", 31, 10, {1 << 13 | 0xF, 1 << 12 | 1, 0, 0, 1}},
      {"ANSYS   ", 68, "Solid92     ", 34, 44, {1 << 13 | 0x3F, 1 << 13 | 0xF, 0, 0, 0}},
      {"Neutral ", 7, "Nbox        ", 17, 27, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.solver) + std::to_string(c.j));
    char name[12];
    // The masks start at -1 so that an expected 0 proves the call wrote it.
    int shape = 0, node_template = 0, masks[5] = {-1, -1, -1, -1, -1}, zero = 0;
    FEM_element_descriptor(c.solver, &c.j, &zero, name, &shape, &node_template, masks);
    EXPECT_EQ(std::string(name, 12), c.name);
    EXPECT_EQ(shape, c.shape);
    EXPECT_EQ(node_template, c.node_template);
    EXPECT_EQ(std::vector<int>(masks, masks + 5), std::vector<int>(c.masks, c.masks + 5));
  }
  // Table positions count from 1, so the case j = 68 above is the last ANSYS entry.
  for (auto [solver, size] : {std::pair{"Nastran ", 40}, {"ANSYS   ", 68}, {"Neutral ", 26}}) {
    int n = 0;
    FEM_element_table_size(solver, &n);
    EXPECT_EQ(n, size) << solver;
  }
  EXPECT_EQ(FEM_shape_family(1), 4);
  EXPECT_EQ(FEM_shape_family(33), 1);
  EXPECT_EQ(FEM_shape_family(31), 2);
  EXPECT_EQ(FEM_shape_family(34), 3);
}

TEST_F(SolverTables, SolversWithoutTablesReadTheQbxDataAndReportItsAbsence) {
  char name[12];
  std::memset(name, 'x', sizeof name);
  int shape = -1, node_template = -1, masks[5] = {-1, -1, -1, -1, -1}, size = 0, j = 1, zero = 0;
  FEM_element_table_size("Moldflow", &size);  // not the three-entry code-4 table
  EXPECT_EQ(size, 0);
  FEM_element_descriptor("Moldflow", &j, &zero, name, &shape, &node_template, masks);
  EXPECT_EQ(shape, -1);
  EXPECT_EQ(std::string(name, 12), "xxxxxxxxxxxx");
  EXPECT_EQ(zjhost::system_log(), "TSERR Error Reading QBX File  \nTSERR Error Reading QBX File  \n");
}

TEST_F(SolverTables, LoadLookupsAndTheRecordsTheyMatch) {
  master("ANSYS   ").record(vf::kLoadTypeCode, load_type("Force", {})).record(vf::kLoadTypeCode,
                                                                             load_type("Gravity Vector", {}));
  b_.build();
  int j = 0;
  // The first argument is the record's position on the master, the result its position in the
  // solver's table: Force is entry 1, Gravity Vector has no ANSYS entry (-1), and there is no
  // third record (0).
  for (auto [i, want] : {std::pair{1, 1}, {2, -1}, {3, 0}}) {
    FEM_find_load_type(&i, &j);
    EXPECT_EQ(j, want) << i;
  }
  int k = 11, enabled = -1, application = -1, ints = -1, reals = -1, vectors = -1, mode = -1, position = -1;
  FEM_load_application(&k, &enabled, &application);
  FEM_load_value_counts(&k, &ints, &reals, &vectors);
  EXPECT_EQ((std::vector<int>{enabled, application, ints, reals, vectors}), (std::vector<int>{1, 3, 0, 2, 0}));
  k = 13;  // outside: application 0 and 0, the others unchanged
  FEM_load_application(&k, &enabled, &application);
  FEM_load_direction_mode(&k, &application, &mode, &position);
  EXPECT_EQ((std::vector<int>{enabled, application, mode, position}), (std::vector<int>{0, 0, -1, -1}));

  // A table entry without a record gets one: name, flag, first triple, then -1s.
  int i = 0;
  k = 3;
  FEM_find_or_add_load_type(&k, &i);
  EXPECT_EQ(i, 3);
  std::string want = "c:\"Displacement        \" - - - - - i:1 i:1 i:1 i:0";
  // The record has 45 flag items after the enabled flag; the first triple fills three, which
  // leaves 42 at -1.
  for (int n = 0; n < 42; ++n) want += " i:-1";
  EXPECT_EQ(record_text(b_.tag("master"), vf::kLoadTypeCode, 3), want);
  FEM_find_or_add_load_type(&k, &i);
  EXPECT_EQ(i, 3);
  k = 1;
  FEM_find_or_add_load_type(&k, &i);
  EXPECT_EQ(i, 1);
}

TEST_F(SolverTables, LoadTypeReconciliationFillsUnsetFlagsAndRemovesTheUnmatchedLoad) {
  // A flag of -1 counts as unset. flags[1] is the second item after the enabled flag, inside the
  // first triple, the part the table fills.
  std::vector<int> flags(45, -1);
  flags[1] = 5;  // set in the file: kept
  master("ANSYS   ").record(vf::kLoadTypeCode, load_type("Gravity Vector", flags));
  b_.record(vf::kLoadTypeCode, load_type("Force", flags));
  // The numbers 1 and 2 match the positions of the load-type records: load 1 belongs to Gravity
  // Vector, which ANSYS lacks, and load 2 to Force.
  b_.entity(vf::kTypeOldLoad, 1).as("load");
  b_.entity(vf::kTypeOldLoad, 2).as("other");
  b_.build();
  FEM_convert_load_types();
  tag_t m = b_.tag("master");
  int n = 0, code = vf::kLoadTypeCode;
  rm503(&m, &code, &n);
  EXPECT_EQ(n, 13);  // the two records and the eleven other ANSYS loads
  // The 55 characters end after the fourth flag: the first and third went from -1 to 1, the 5
  // stayed, and the fourth is still -1.
  EXPECT_EQ(record_text(m, code, 2).substr(0, 55), "c:\"Force               \" - - - - - i:1 i:1 i:5 i:1 i:-1");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b_.tag("load")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b_.tag("other")));
}

TEST_F(SolverTables, OldestElementTypeNamesMatchTheSolverTable) {
  master("ANSYS   ").text(vf::kOldElementNameCode, "Plane42     ").text(vf::kOldElementNameCode, "Bogus       ");
  b_.text(vf::kOldElementNameCode, "Solid92     ");
  tag_t part = b_.build();
  // The conversion takes no arguments, so the part's legacy mark and the global revins must be set
  // before it is called.
  zjhost::fem::set_legacy_data(part, 1);
  revins = 3;
  FEM_convert_legacy_data();
  tag_t m = b_.tag("master");
  int n = 0, code = vf::kElementTypeCode;
  rm503(&m, &code, &n);
  // "Bogus" matches no table entry and leaves no gap: Solid92, the third name, becomes record 2.
  ASSERT_EQ(n, 2);
  // These are the built-in values of Plane42: 8207 is 1 << 13 | 0xF and 4097 is 1 << 12 | 1.
  // Element-type records have no enabled flag, so the shape is item 7.
  EXPECT_EQ(record_text(m, code, 1), "c:\"Plane42     \" - - - - - i:31 i:10 i:8207 i:4097 i:0 i:0 i:1");
  EXPECT_EQ(record_text(m, code, 2).substr(0, 28), "c:\"Solid92     \" - - - - - i");
}

TEST_F(SolverTables, ActivatingAnElementTypeSetsItsOptions) {
  master("ANSYS   ").record(vf::kElementTypeCode, {Element::Chars("Plane42     "), {}, {}, {}, {}, {},
                                                   Element::Int(31), Element::Int(10), Element::Int(8207)});
  b_.entity(vf::kTypePropertySet).as("props");
  b_.build();
  tag_t m = b_.tag("master");
  int code = vf::kPropertyCode, partner = 0, record = 0;
  tag_t props = b_.tag("props");
  // The link needs the tags of both entities, so it is made after the build.
  rm208(&m, &code, &partner, &props, &record);
  zjhost::block("femcom")->set_int(1552, 10);
  int p = 1;
  EXPECT_EQ(FEM_element_type_activate(&p), 10);
  std::vector<int> block = zjhost::fem::option_ints(81);
  ASSERT_EQ(block.size(), 10u);
  EXPECT_EQ(block[0], 1);
  // The twelve name characters take up ints 1 to 3 of the block, four to an int, so the numbers
  // start at int 4.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[1]), 12), "Plane42     ");
  // The record ends with its first mask, 8207; the items it lacks come out as 0.
  EXPECT_EQ((std::vector<int>(block.begin() + 4, block.end())), (std::vector<int>{31, 10, 8207, 0, 0, 0}));
  EXPECT_EQ(zjhost::fem::option_ints(91), std::vector<int>{static_cast<int>(props)});

  // The 3 is stored first so that the 0 read back can only come from the activation.
  zjhost::block("femcom")->set_int(1520, 3);
  zjhost::block("abfem")->set_int(4, 1);
  FEM_element_type_activate(&p);
  EXPECT_EQ(zjhost::block("femcom")->get_int(1520), 0);
}

// Gfemfea takes its loads from the QBX data; with option 200 at 1 its fifth load
// stands for the sixth.
TEST_F(SolverTables, GfemfeaLoadFiveMapsToSixUnderOption200) {
  zjhost::testing::TempDir dir;
  varnel_test::QbxImage img(2);
  for (int r = 1; r <= 6; ++r) {
    // Records 1 to 6 form one chain, ended by next = 0. The blocks of record r start at 3000 +
    // 100r and 3050 + 100r, so the last, at 3650, stays within the two pages of 2560 halfwords.
    img.record(r, r < 6 ? r + 1 : 0, 30, {3000 + 100 * r, 3050 + 100 * r});
    img.block(3000 + 100 * r, 0, std::vector<int>(20, 0));
    // The text starts four halfwords into the block, and 14 blanks bring the six characters to the
    // 20 of a load name.
    img.chars(3004 + 100 * r, "Load " + std::to_string(r) + std::string(14, ' '));
    img.block(3050 + 100 * r, 0, {1, 1, 1, 0, 0, 1, 0, 0, 0, 0});
  }
  vf::QbxHeader h = img.write(dir.file("g.qbx"));
  // Records above the highest one are refused by the reader, so it must cover the whole chain.
  h.highest_record = 6;
  h.first_record[4] = 1;
  h.record_count[4] = 6;
  vf::qbx_load_test_state(h);
  master("Gfemfea ").record(vf::kLoadTypeCode, load_type("Load 5", {}));
  b_.build();
  int i = 1, j = 0;
  FEM_find_load_type(&i, &j);
  EXPECT_EQ(j, 5);
  zjhost::fem::set_option(200, 1);
  // The same record is looked up again with nothing reloaded, so the option takes effect at each
  // call.
  FEM_find_load_type(&i, &j);
  EXPECT_EQ(j, 6);
  // This fixture has no TearDown to drop the loaded QBX state, so the test does it itself.
  vf::qbx_reset();
}

}  // namespace
