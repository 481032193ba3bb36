// Old loads into GFEM loads: the two factories, the load-set records, the
// application cells, and the conversion of each old load of a part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fem_fixture.h"
#include "varnel/app_modules.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/testing/reset.h"

namespace {

using femtest::Element;
using femtest::FemPart;
using zjhost::testing::record_text;
namespace vf = varnel::fem;

// The tag t is both input and output of es0064: starting from NULL_TAG it steps to the next entity
// of the type, and the walk ends when the call returns NULL_TAG.
int entities_of_type(int type) {
  int n = 0;
  tag_t t = NULL_TAG;
  while (es0064(&type, &t) != NULL_TAG) ++n;
  return n;
}

std::string class_of(tag_t tag) { return zjhost::class_name(TAG_ask_pointer_of_tag(tag)->GetClassId()); }

TEST(Es3170, CreatesTheLoadOfItsSubtypeWithItsFirstRecordAndDisplayValue) {
  FemPart fem;
  fem.build();
  auto* femcom = zjhost::block("femcom");
  auto* abfem = zjhost::block("abfem");
  // Three different values, so the numbers recorded for es0034 tell which of the three words
  // supplied each display value.
  femcom->set_int(1212, 41);
  femcom->set_int(2408, 7);
  femcom->set_int(2412, 5);
  const char* classes[] = {"Orv::GFEM_load_force",        "Orv::GFEM_load_moment",        "Orv::GFEM_load_displacement",
                           "Orv::GFEM_load_rotation",     "Orv::GFEM_load_nodal_temp",    "Orv::GFEM_load_edge_pressure",
                           "Orv::GFEM_load_face_pressure"};
  // The counts below are exact, so calls recorded up to this point must go first.
  zjhost::journal().clear();
  for (int subtype = 1; subtype <= 7; ++subtype) {
    // Display value: the load word, then the abridged form's two words by its switch.
    abfem->set_int(4, subtype <= 3 ? 0 : 1);
    femcom->set_int(2396, subtype <= 5 ? 1 : 0);
    const int first = 0, old_integer = 30 + subtype, cells[3] = {4, 5, 6};
    tag_t load = 99;
    es3170(&first, &old_integer, cells, &subtype, &load);
    ASSERT_NE(load, NULL_TAG);
    EXPECT_EQ(class_of(load), classes[subtype - 1]);
    EXPECT_EQ(RM_ask_entity_type(load), 31);
    EXPECT_EQ(RM_ask_entity_subtype(load), subtype);
    EXPECT_EQ(record_text(load, vf::kCodeLoadMain, 1), "i:0 i:" + std::to_string(30 + subtype) + " i:4 i:5 i:6");
  }
  std::vector<std::string> display;
  for (const auto& c : zjhost::journal().calls_of("es0034")) display.push_back(c.args[0]);
  // Subtypes 1 to 3 run with the abfem word 0 and show 41. From 4 on it is 1, and the switch at
  // 2396 decides: 1 gives 7 for subtypes 4 and 5, 0 gives 5 for 6 and 7.
  EXPECT_EQ(display, (std::vector<std::string>{"41", "41", "41", "7", "7", "5", "5"}));
  ASSERT_EQ(zjhost::journal().count("es0042"), 7u);
  EXPECT_EQ(zjhost::journal().calls_of("es0042")[0].args[0], "1");
}

TEST(Es3170, BadSubtypeIsAnInternalErrorAndCreatesNothing) {
  FemPart fem;
  fem.build();
  // The two values just outside the valid range 1 to 7.
  for (int subtype : {0, 8}) {
    const int first = 0, old_integer = 1, cells[3] = {0, 0, 0};
    // Starts as something other than NULL_TAG, so the check shows that es3170 clears the output
    // itself when it fails.
    tag_t load = 99;
    es3170(&first, &old_integer, cells, &subtype, &load);
    EXPECT_EQ(load, NULL_TAG);
  }
  EXPECT_EQ(entities_of_type(31), 0);
  ASSERT_EQ(zjhost::internal_errors().size(), 2u);
  // Entry 1 is the second error, raised for subtype 8; its text carries the rejected number.
  EXPECT_EQ(zjhost::internal_errors()[1].file, "varnel/no/ind/es3170");
  EXPECT_EQ(zjhost::internal_errors()[1].line, 108);
  EXPECT_EQ(zjhost::internal_errors()[1].text, "Invalid GFEM load subtype: 8");
}

TEST(Es8000, CreatesTheCoordinateSystemWithFrameAndIdentifier) {
  FemPart fem;
  fem.build();
  zjhost::block("femcom")->set_int(1220, 4);
  const double origin[3] = {1, 2, 3}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const char* classes[] = {"Orv::GFEM_local_csys_rect", "Orv::GFEM_local_csys_cyl", "Orv::GFEM_local_csys_spher"};
  for (int subtype = 1; subtype <= 3; ++subtype) {
    // Identifiers 11, 12 and 13 for subtypes 1, 2 and 3; the search at the end gets the expected
    // subtype back as identifier minus 10.
    int id = 10 + subtype;
    tag_t csys = 0;
    es8000(&subtype, origin, x, y, &id, &csys);
    ASSERT_NE(csys, NULL_TAG);
    EXPECT_EQ(class_of(csys), classes[subtype - 1]);
    EXPECT_EQ(RM_ask_entity_type(csys), 80);
    // One record of nine reals: the origin, then the x direction, then the y direction.
    EXPECT_EQ(record_text(csys, vf::kCodeCsysFrame, 1), "r:1 r:2 r:3 r:1 r:0 r:0 r:0 r:1 r:0");
    EXPECT_EQ(record_text(csys, vf::kCodeCsysIdentifier, 1), "i:" + std::to_string(id));
    EXPECT_EQ(zjhost::journal().calls_of("es010").back().line(), "es010(3, 4, 1, 0)");
  }
  int bad = 4, id = 1;
  tag_t csys = 99;
  es8000(&bad, origin, x, y, &id, &csys);
  EXPECT_EQ(csys, NULL_TAG);
  // The three made in the loop; the failed call adds none.
  EXPECT_EQ(entities_of_type(80), 3);
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/es8000");
  EXPECT_EQ(zjhost::internal_errors()[0].line, 94);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Invalid gfem local csys subtype: 4");

  // The first coordinate system of an identifier.
  for (int wanted : {12, 13, 7}) {
    // Neither start value is a valid answer, so the checks show that both outputs are written,
    // also for identifier 7, which matches nothing and must give 0 and NULL_TAG.
    int found = -1;
    tag_t t = 99;
    FEM_find_local_csys(&wanted, &found, &t);
    EXPECT_EQ(found, wanted == 7 ? 0 : 1);
    // The null test comes first so that the subtype is asked for a found entity only.
    EXPECT_EQ(t == NULL_TAG ? 0 : RM_ask_entity_subtype(t), wanted == 7 ? 0 : wanted - 10);
  }
}

TEST(FemPositionCells, CellsInTheOptionBox) {
  // Option 55 is N, the cells on each side of the middle, and options 56 to 61 are the lowest and
  // highest value of each axis in turn. A position maps linearly from its range onto -N to N: x =
  // 5 in [-10, 10] gives 5, y = 2 in [0, 4] gives 0, and y = 3.9 gives 9.5, cut to 9.
  zjhost::fem::set_option(55, 10);
  const double box[6] = {-10, 10, 0, 4, 5, 5};  // x in [-10, 10], y in [0, 4], z the single value 5
  for (int i = 0; i < 6; ++i) zjhost::fem::set_option(56 + i, box[i]);
  struct Case {
    double position[3];
    int cells[3];
  };
  const Case cases[] = {
      {{5, 2, 5}, {5, 0, 10}},        // z's box has no width: N
      {{-3.3, 3.9, 5}, {-3, 9, 10}},  // truncated toward zero
      {{10, 0, 5}, {10, -10, 10}},
      {{0, 4.5, 5}, {12, 12, 12}},    // outside on one axis: all N + 2
      {{11, 2, 5}, {12, 12, 12}},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a cell left unwritten makes the comparison fail.
    int cells[3] = {-1, -1, -1};
    FEM_position_cells(c.position, cells);
    EXPECT_EQ(std::vector<int>(cells, cells + 3), std::vector<int>(c.cells, c.cells + 3))
        << c.position[0] << " " << c.position[1];
  }
}

// An old load of the subtype: record 68488227 (loaded entity, integer, value at 6,
// direction from 10) or, for 10 and 11, record 68553731 (element, integer, second
// integer at 6, value at 7).
tag_t old_load(FemPart& fem, int subtype, tag_t loaded, int integer, double value, std::vector<double> direction,
               int second = 0) {
  // The new entity becomes the builder's current one: the record added below attaches to it, and
  // last() returns its tag.
  fem.b.entity(vf::kTypeOldLoad, subtype);
  if (subtype == 10 || subtype == 11) {
    fem.b.record(vf::kCodeOldPressureLoad, {Element::Tag(loaded), Element::Int(integer), Element::Int(0),
                                            Element::Int(0), Element::Int(0), Element::Int(second),
                                            Element::Real(value)});
  } else {
    // Nine items come before the direction, which puts the value at 6 and the first component at
    // 10. With an empty direction the record ends at item 9, as for the nodal temperature.
    std::vector<Element> r{Element::Tag(loaded), Element::Int(integer), Element::Int(0), Element::Int(0),
                           Element::Int(0), Element::Real(value), Element::Int(0), Element::Int(0), Element::Int(0)};
    for (double d : direction) r.push_back(Element::Real(d));
    fem.b.record(vf::kCodeOldLoad, r);
  }
  return fem.b.last();
}

TEST(FemConvertOldLoads, EachOldLoadBecomesAGfemLoad) {
  FemPart fem("Nastran ");
  tag_t node = fem.node(1, 2, 3);
  tag_t hex = fem.element_at(17, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
  struct Case {
    int subtype;
    tag_t loaded;
    double value;
    std::vector<double> direction;
    int second;
    const char* cls;
    const char* main;         // record 1122882: 0, integer, cells, direction
    std::string application;  // records 139904
    const char* values;       // 202384032 or 201588768
  };
  // The last three reals of the main record are value times direction: 1.5 * (0, 0, 2) gives 0 0
  // 3. An all-zero direction becomes 1 0 0, and the displacement component -32760.3276 turns into
  // another marker value instead of being doubled. The pressure's cells 0 0 1 are the centre (0.5,
  // 0.5, 1) of the cube's face at z = 1, truncated.
  const std::vector<Case> cases = {
      {1, node, 2.0, {0, 0, 0}, 0, "Orv::GFEM_load_force", "i:0 i:21 i:1 i:2 i:3 r:1 r:0 r:0", "1",
       "r:2 r:0 r:0 r:0"},
      {2, node, 2.0, {0, 1, 0}, 0, "Orv::GFEM_load_moment", "i:0 i:22 i:1 i:2 i:3 r:0 r:2 r:0", "1",
       "r:2 r:0 r:1 r:0"},
      {3, node, 2.0, {1, -32760.3276, 3}, 0, "Orv::GFEM_load_displacement",
       "i:0 i:23 i:1 i:2 i:3 r:2 r:-32766.3 r:6", "1", "r:0 r:2 r:-32766.3 r:6"},
      {7, node, 50.0, {}, 0, "Orv::GFEM_load_nodal_temp", "i:0 i:27 i:1 i:2 i:3 r:50 r:0 r:0", "1", "r:50"},
      {11, hex, 4.0, {}, 2, "Orv::GFEM_load_face_pressure", "i:0 i:31 i:0 i:0 i:1 r:0 r:0 r:4", "3 2", "r:4"},
      {12, node, 1.5, {0, 0, 2}, 0, "Orv::GFEM_load_force", "i:0 i:32 i:1 i:2 i:3 r:0 r:0 r:3", "1",
       "r:1.5 r:0 r:0 r:2"},
  };
  std::vector<tag_t> olds;
  // Made in the order of the cases, since the checks below pair old loads, new loads and cases by
  // index.
  for (const Case& c : cases) olds.push_back(old_load(fem, c.subtype, c.loaded, 20 + c.subtype, c.value, c.direction, c.second));
  // A load already logged for deletion and a blanked one are left alone.
  tag_t removed = old_load(fem, 1, node, 1, 1.0, {1, 0, 0});
  tag_t blanked = old_load(fem, 1, node, 1, 1.0, {1, 0, 0});
  // Applies to the blanked load alone, the last entity made: layer 5, and word 8 set to 1 to blank
  // it.
  fem.b.display(1, 5).display(8, 1);
  fem.build();
  zjhost::rm::set_displayable_type(31, true);
  for (tag_t t : olds) {
    const int word = 1, layer = 1;
    rmwdsp(&t, &word, &layer);
  }
  // With N = 10 and a range of -10 to 10 on each axis, one cell is one unit long, so the node at
  // (1, 2, 3) gets cells 1 2 3.
  for (int i = 0; i < 3; ++i) {
    zjhost::fem::set_option(56 + 2 * i, -10);
    zjhost::fem::set_option(57 + 2 * i, 10);
  }
  zjhost::fem::set_option(55, 10);
  const int one = 1;
  const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  tag_t csys = 0;
  // The same 1 serves as subtype and as identifier; the vector loads are expected to link to the
  // system with identifier 1.
  es8000(&one, origin, x, y, &one, &csys);
  UPDATE_log_entity_to_delete(removed);

  zjhost::journal().watch("UPDATE_do_update");
  FEM_convert_old_loads();

  // Exactly the convertible loads in their order, without the removed and the blanked one.
  EXPECT_EQ(zjhost::fem::work_set("LOADSC"), olds);
  // One update for each converted load, not a single one at the end.
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), cases.size());
  for (tag_t t : olds) EXPECT_FALSE(RM_is_entity(t));
  EXPECT_TRUE(RM_is_entity(blanked));

  // The new loads, in the order of the old ones.
  std::vector<tag_t> created;
  const int type = 31;
  tag_t t = NULL_TAG;
  // The blanked old load is still there and has the same type, so the walk meets it and must skip
  // it.
  while (es0064(&type, &t) != NULL_TAG)
    if (t != blanked) created.push_back(t);
  // Stops the test on a mismatch, because the loop below indexes created by case.
  ASSERT_EQ(created.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    tag_t load = created[i];
    std::string what = "old subtype " + std::to_string(c.subtype);
    EXPECT_EQ(class_of(load), c.cls) << what;
    EXPECT_EQ(record_text(load, vf::kCodeLoadMain, 1), c.main) << what;
    std::string application;
    for (int a : zjhost::testing::simple_ints(load, vf::kCodeApplication))
      application += (application.empty() ? "" : " ") + std::to_string(a);
    EXPECT_EQ(application, c.application) << what;
    bool pressure = c.subtype == 11;
    // Force, moment, displacement and rotation carry a magnitude with three components and a
    // coordinate system; temperature and pressure carry a plain real and no such link.
    bool vector = c.subtype <= 4 || c.subtype == 12;
    EXPECT_EQ(record_text(load, vector ? vf::kCodeLoadVectors : vf::kCodeLoadReals, 1), c.values) << what;
    EXPECT_EQ(zjhost::testing::simple_tags(load, pressure ? vf::kCodeLoadElements : vf::kCodeLoadNodes),
              std::vector<tag_t>{c.loaded})
        << what;
    // Loads without a direction have no link at all, an empty list, which differs from a link
    // holding NULL_TAG.
    EXPECT_EQ(zjhost::testing::simple_tags(load, vf::kCodeLoadCsys),
              vector ? std::vector<tag_t>{csys} : std::vector<tag_t>{})
        << what;
    if (c.subtype == 3) {
      // The free component exactly (the record text shows six digits).
      double component = 0;
      // Item 1 is the magnitude and items 2 to 4 the components, so item 3 is the y component.
      const int code = vf::kCodeLoadVectors, record = 1, item = 3, one = 1;
      rm423(&load, &code, &record, &item, &one, &component);
      EXPECT_EQ(component, -32766.32766);
    }
    if (pressure) {
      EXPECT_EQ(zjhost::testing::simple_ints(load, vf::kCodeLoadFaceNumber), std::vector<int>{2});
    }
  }
}

}  // namespace

namespace {

TEST(FemConvertOldLoads, WithoutTheCoordinateSystemOfIdentifierOneTheLinkIsNull) {
  FemPart fem("Nastran ");
  tag_t node = fem.node(0, 0, 0);
  tag_t old = old_load(fem, 1, node, 5, 2.0, {1, 0, 0});
  fem.b.display(1, 1);  // on layer 1
  fem.build();
  FEM_convert_old_loads();
  EXPECT_FALSE(RM_is_entity(old));
  const int type = 31;
  tag_t load = NULL_TAG;
  // The old load is gone by now, so the first entity of type 31 is the converted one.
  ASSERT_NE(es0064(&type, &load), NULL_TAG);
  // The link is still written, with one null entry, and the conversion of the load goes through.
  EXPECT_EQ(zjhost::testing::simple_tags(load, vf::kCodeLoadCsys), std::vector<tag_t>{NULL_TAG});
  EXPECT_EQ(record_text(load, vf::kCodeLoadVectors, 1), "r:2 r:1 r:0 r:0");
}

}  // namespace

namespace {

// The conversion of a revision-3 part: its old loads become GFEM loads that refer
// to the coordinate system the conversion makes, and the old loads go.
TEST(FemConvertOldLoads, RevisionThreePartThroughTheConversion) {
  FemPart fem("Nastran ");
  tag_t node = fem.node(1, 2, 3);
  tag_t old = old_load(fem, 2, node, 9, 3.0, {0, 0, 1});
  fem.b.display(1, 1);
  tag_t part = fem.build();
  zjhost::fem::set_legacy_data(part, 7);
  revins = 3;
  FEM_convert_legacy_data();

  EXPECT_FALSE(RM_is_entity(old));
  const int type = 31;
  tag_t load = NULL_TAG;
  ASSERT_NE(es0064(&type, &load), NULL_TAG);
  EXPECT_EQ(class_of(load), "Orv::GFEM_load_moment");
  int found = 0;
  tag_t csys = NULL_TAG;
  const int one = 1;
  // This test creates no coordinate system itself, so the one found here comes from the
  // conversion, and the load's link must hold its tag.
  FEM_find_local_csys(&one, &found, &csys);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(zjhost::testing::simple_tags(load, vf::kCodeLoadCsys), std::vector<tag_t>{csys});
  EXPECT_EQ(record_text(load, vf::kCodeLoadVectors, 1), "r:3 r:0 r:0 r:1");
  // Compares just the leading 0 and the old load's integer 9, as this test sets no option box for
  // the cells. The closing blank keeps a number such as 90 from matching.
  EXPECT_EQ(record_text(load, vf::kCodeLoadMain, 1).substr(0, 8), "i:0 i:9 ");
}

}  // namespace
