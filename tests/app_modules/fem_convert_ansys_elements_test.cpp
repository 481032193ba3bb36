// Old ANSYS element numbering onto the ANSYS element table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fem_fixture.h"
#include "zjhost/om.h"
#include "zjhost/part.h"

namespace {

using femtest::Element;
using femtest::FemPart;
using zjhost::testing::record_text;
namespace vf = varnel::fem;

constexpr int kCodeProperty = 1208683783;
constexpr int kCodeValue = 855334;
constexpr int kCodePropertyType = 199808;
constexpr int kCodeElementReals = 201592160;

std::string class_of(tag_t tag) { return zjhost::class_name(TAG_ask_pointer_of_tag(tag)->GetClassId()); }

std::string type_name(tag_t master, int r) {
  char name[12];
  int length = 0;
  const int code = vf::kCodeElementType, item = 1, capacity = 12;
  rm425(&master, &code, &r, &item, &capacity, name, &length);
  return std::string(name, static_cast<std::size_t>(length));
}

// A master with element-type records of these names (each with integers 100 + r
// from item 7), property records of the same names, one property-type list per
// type, and the usage list.
FemPart ansys_part(const std::vector<std::string>& names, std::vector<int> usage) {
  std::vector<Element> tail;
  for (int i = 3; i <= 8; ++i) tail.push_back(Element::Int(0));
  tail.push_back(Element::Int(static_cast<int>(usage.size())));
  for (int u : usage) tail.push_back(Element::Int(u));
  while (tail.size() < 17) tail.push_back(Element::Int(0));
  FemPart fem("ANSYS   ", {}, tail);
  int r = 0;
  for (const std::string& n : names) {
    ++r;
    std::vector<Element> et{Element::Chars(n)};
    for (int i = 2; i <= 6; ++i) et.push_back(Element::Int(0));
    for (int i = 7; i <= 13; ++i) et.push_back(Element::Int(100 * r + i));
    fem.b.record(vf::kCodeElementType, et);
  }
  r = 0;
  for (const std::string& n : names) {
    ++r;
    std::vector<Element> p{Element::Int(0), Element::Chars(n)};
    for (int i = 3; i <= 7; ++i) p.push_back(Element::Int(0));
    for (int v : {0, 0, 0, 1000 + r}) p.push_back(Element::Int(v));
    fem.b.record(kCodeProperty, p);
    fem.b.ints(kCodePropertyType, {r, r});
  }
  return fem;
}

TEST(FemConvertAnsysElements, StifNumberingRenumbersMapsAndDeletes) {
  // Records 1..12: 42, 45, 63, 8, 14, 3, 41, 92, 95, 1, 99 (no table entry), 65.
  FemPart fem = ansys_part({"Stif42", "Stif45", "Stif63", "Stif8", "Stif14", "Stif3", "Stif41", "Stif92", "Stif95",
                            "Stif1", "Stif99", "Stif65"},
                           {1, 11, 12, 8});
  // Elements: of type 1 (Plane42, one real constant), twice of type 11 (nothing in the table).
  fem.b.entity(femtest::kTypeElement, 1).as("plane42");
  fem.b.entity(femtest::kTypeElement, 11).as("lost1");
  fem.b.entity(femtest::kTypeElement, 11).as("lost2");
  // Property sets: of type 8 (Solid92 under Stif), 12 (shifted), 11 (deleted), 2 (kept as it is).
  fem.b.entity(femtest::kTypeElement, 0).as("form8_link");
  fem.b.entity(33, 8).as("set8").record(vf::kCodeElementLink, {Element::Tag(0)});
  fem.b.entity(33, 12).as("set12");
  fem.b.entity(33, 11).as("set11");
  fem.b.entity(33, 2).as("set2");
  fem.b.entity(79).as("aux79");
  fem.build();
  tag_t m = fem.master();
  // Value records: property 1 has two (records 1, 2), property 3 one (record 3, the last).
  {
    const int code = kCodeValue;
    for (double v : {5.5, 6.5, 7.0}) {
      int record = 0;
      rm206(&m, &code, &record);
      const int item = 1, eight = 8, two = 2, four = 4, one = 1;
      rm435(&m, &code, &record, &item, &eight, "OLD     ");
      const int ints[2] = {2, 0};
      rm432(&m, &code, &record, &two, &two, ints);
      rm433(&m, &code, &record, &four, &one, &v);
    }
    const int pcode = kCodeProperty, eight = 8, three = 3;
    int r = 1;
    const int p1[3] = {0, 2, 1}, p2[3] = {0, 0, 2}, p3[3] = {0, 1, 3};
    rm432(&m, &pcode, &r, &eight, &three, p1);
    r = 2;
    rm432(&m, &pcode, &r, &eight, &three, p2);
    r = 3;
    rm432(&m, &pcode, &r, &eight, &three, p3);
  }
  tag_t link = fem.b.tag("form8_link"), set8 = fem.b.tag("set8");
  {
    const int code = vf::kCodeElementLink, record = 1;
    rm434(&set8, &code, &code, &record, &link);
  }

  FEM_convert_ansys_elements();

  // Element types 1..10 take table names; slot 7 takes Shell63 with record 8's old
  // integers and slot 8 Solid92 with its table integers; 7's Shell41 and 12's
  // Solid65 move to 11 and 12.
  std::vector<std::string> names;
  const int et_code = vf::kCodeElementType;
  int count = 0;
  for (int r = 1; r <= rm503(&m, &et_code, &count); ++r) names.push_back(type_name(m, r));
  EXPECT_EQ(names, (std::vector<std::string>{"Plane42     ", "Solid45     ", "Shell63     ", "Link8       ",
                                             "Combin14    ", "Beam3       ", "Shell63     ", "Solid92     ",
                                             "Solid95     ", "Link1       ", "Shell41     ", "Solid65     "}));
  EXPECT_EQ(record_text(m, et_code, 7), "c:\"Shell63     \" i:0 i:0 i:0 i:0 i:0 i:807 i:808 i:809 i:810 i:811 i:812 i:813");
  // Solid92's table integers: shape 34, node template 44, its edge and face masks, no property masks.
  EXPECT_EQ(record_text(m, et_code, 8), "c:\"Solid92     \" i:0 i:0 i:0 i:0 i:0 i:34 i:44 i:8255 i:8207 i:0 i:0 i:0");
  EXPECT_EQ(record_text(m, et_code, 11), "c:\"Shell41     \" i:0 i:0 i:0 i:0 i:0 i:707 i:708 i:709 i:710 i:711 i:712 i:713");

  // Usage list: 1 stays, 11 (no entry) its position 2, 12 shifted by one, 8 (Solid92) 8.
  {
    int usage[4] = {0, 0, 0, 0};
    const int code = vf::kCodeSolverName, record = 1, item = 10, four = 4;
    rm422(&m, &code, &record, &item, &four, usage);
    EXPECT_EQ(std::vector<int>(usage, usage + 4), (std::vector<int>{1, 2, 11, 8}));
  }

  // Elements: Plane42 gets its one real constant; both of type 11 are deleted.
  EXPECT_EQ(zjhost::testing::simple_reals(fem.b.tag("plane42"), kCodeElementReals), std::vector<double>{0.0});
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(fem.b.tag("lost1")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(fem.b.tag("lost2")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(fem.b.tag("plane42")));

  // Property sets: form 7 (and its linked entity's form), form 1, deleted, unchanged.
  EXPECT_EQ(class_of(set8), "Orv::GFEM_element_form_7");
  EXPECT_EQ(RM_ask_entity_subtype(set8), 8);
  EXPECT_EQ(class_of(link), "Orv::GFEM_property_set_form_7");
  EXPECT_EQ(class_of(fem.b.tag("set12")), "Orv::GFEM_element_form_1");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(fem.b.tag("set11")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(fem.b.tag("set2")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(fem.b.tag("aux79")));

  // Property values: Plane42 keeps one value under its constant's name; Shell63's
  // run (the last one) grows in place to five.
  EXPECT_EQ(record_text(m, kCodeProperty, 1).substr(0, 20), "i:0 c:\"Plane42     \"");
  EXPECT_EQ(record_text(m, kCodeValue, 1), "c:\"Thick   \" i:2 i:0 r:5.5");
  EXPECT_EQ(record_text(m, kCodeValue, 3), "c:\"Tk(I)   \" i:2 i:0 r:7");
  EXPECT_EQ(record_text(m, kCodeValue, 7), "c:\"Efs     \" i:2 i:0 r:0");
  // Solid45 has no constants: its counts become 0 and its first value record stays.
  const std::pair<int, std::vector<int>> layouts[] = {{1, {0, 1, 1}}, {2, {0, 0, 2}}, {3, {0, 5, 3}}};
  for (const auto& [record, items] : layouts) {
    int got[3] = {};
    const int code = kCodeProperty, item = 8, three = 3;
    rm422(&m, &code, &record, &item, &three, got);
    EXPECT_EQ(std::vector<int>(got, got + 3), items) << "property " << record;
  }

  for (int offset : {1584, 1588, 1748, 1752, 1756, 1760, 1816, 1820, 1520, 1528, 1532, 1536, 1540, 1544, 1548, 1560,
                     1656})
    EXPECT_EQ(zjhost::block("femcom")->get_int(static_cast<std::size_t>(offset)), 7) << offset;
}

TEST(FemConvertAnsysElements, FewElementTypesKeepTheirRecordsAndUsageIsCappedAtTen) {
  // Entries naming type 7, which the part lacks, match nothing and take their positions.
  std::vector<int> usage(10, 7);
  FemPart fem = ansys_part({"Plane42", "Beam3", "Link8"}, usage);
  fem.build();
  tag_t m = fem.master();
  {
    // The stored count says 50: only the ten entries there are read.
    const int code = vf::kCodeSolverName, record = 1, item = 9, one = 1, fifty = 50;
    rm432(&m, &code, &record, &item, &one, &fifty);
  }
  FEM_convert_ansys_elements();
  const int code = vf::kCodeElementType;
  int count = 0;
  EXPECT_EQ(rm503(&m, &code, &count), 3);
  // "Plane42" read as an old record gives "E42 ", which no table number matches: its name stays.
  EXPECT_EQ(type_name(m, 1), "Plane42");
  int entries[10] = {};
  const int rec = 1, item = 10, ten = 10, scode = vf::kCodeSolverName;
  rm422(&m, &scode, &rec, &item, &ten, entries);
  EXPECT_EQ(std::vector<int>(entries, entries + 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(FemConvertAnsysElements, NewNumberingMovesCountsAndDropsTheTypesLeftOver) {
  // 1..10: 42, 45, 3, 8, 14, 1, 10, 12, 95, 98; 11: 90 (the special slot), 12: 42
  // again (already kept), 13: 65. Slot 9 becomes Solid90 (with type 10's integers
  // and count) and slot 10 Solid98, so type 9 (Solid95) moves to 11 and 13 to 12.
  FemPart fem = ansys_part({"Elem42", "Elem45", "Elem3", "Elem8", "Elem14", "Elem1", "Elem10", "Elem12", "Elem95",
                            "Elem98", "Elem90", "Elem42", "Elem65"},
                           {});
  std::vector<int> counts;
  for (int i = 1; i <= 13; ++i) counts.push_back(i);
  fem.b.entity(76).as("counts").simpleInts(69440, counts);
  fem.b.entity(33, 10).as("set10");
  fem.b.entity(33, 13).as("set13");
  fem.build();
  tag_t m = fem.master();
  varnel::fem::system_scratch().tags[0] = fem.b.tag("counts");

  FEM_convert_ansys_elements();

  const int code = vf::kCodeElementType;
  int n = 0;
  ASSERT_EQ(rm503(&m, &code, &n), 12);
  EXPECT_EQ(type_name(m, 9), "Solid90     ");
  EXPECT_EQ(record_text(m, code, 9), "c:\"Solid90     \" i:0 i:0 i:0 i:0 i:0 i:1007 i:1008 i:1009 i:1010 i:1011 i:1012 i:1013");
  EXPECT_EQ(record_text(m, code, 10), "c:\"Solid98     \" i:0 i:0 i:0 i:0 i:0 i:34 i:44 i:8255 i:8207 i:0 i:0 i:0");
  EXPECT_EQ(record_text(m, code, 11), "c:\"Solid95     \" i:0 i:0 i:0 i:0 i:0 i:907 i:908 i:909 i:910 i:911 i:912 i:913");
  EXPECT_EQ(record_text(m, code, 12), "c:\"Solid65     \" i:0 i:0 i:0 i:0 i:0 i:1307 i:1308 i:1309 i:1310 i:1311 i:1312 i:1313");
  // Count 9 takes 10's; 10 takes 11's (the Solid90 type); 11 and 12 the counts of
  // the types that moved there (9 and 13), each as it was before any move.
  EXPECT_EQ(zjhost::testing::simple_ints(fem.b.tag("counts"), 69440),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 13, 13}));
  EXPECT_EQ(class_of(fem.b.tag("set10")), "Orv::GFEM_element_form_9");
  EXPECT_EQ(class_of(fem.b.tag("set13")), "Orv::GFEM_element_form_1");
}

TEST(FemConvertAnsysElements, DeletedPropertySetTakesTheAuxiliaryEntitiesAlong) {
  FemPart fem = ansys_part({"Elem42", "Elem99"}, {});
  for (int type : {75, 76, 78, 79}) fem.b.entity(type).as("aux" + std::to_string(type));
  fem.b.entity(30).as("scratch25");
  fem.b.entity(30).as("scratch30");
  fem.b.entity(33, 2).as("set2");
  fem.b.entity(33, 1).as("set1");
  fem.build();
  auto& scratch = varnel::fem::system_scratch().tags;
  for (std::size_t i = 0; i < 35; ++i) scratch[i] = static_cast<tag_t>(7000 + i);
  scratch[24] = fem.b.tag("scratch25");
  scratch[29] = fem.b.tag("scratch30");

  FEM_convert_ansys_elements();

  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(fem.b.tag("set2")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(fem.b.tag("set1")));
  for (const char* label : {"aux75", "aux76", "aux78", "aux79", "scratch25", "scratch30"})
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(fem.b.tag(label))) << label;
  for (std::size_t i = 0; i < 35; ++i)
    EXPECT_EQ(scratch[i], i == 29 ? fem.b.tag("scratch30") : i > 29 && i < 34 ? static_cast<tag_t>(7000 + i) : NULL_TAG)
        << "entry " << i + 1;
}

}  // namespace
