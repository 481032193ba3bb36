// Tabular notes of QJ3: border space factors and section positions.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "varnel/views.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using Point = std::array<double, 3>;

class TabularNotesQj3 : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::set_strict(true);
    b = std::make_unique<PartBuilder>();
    b->workPart().version(40);
    part = b->build();
  }
  // A note of the class with its factors set to 2 and `sections` sections.
  tag_t note(Orv::OM::ClassId cls, float old_factor, int sections) {
    tag_t n = zjhost::annot::make_table_object(part, cls);
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(n);
    OM_set_real(o, Orv::TABNOT::horiz_border_space_factorAttId, 2.0);
    OM_set_real(o, Orv::TABNOT::vert_border_space_factorAttId, 2.0);
    zjhost::annot::set_border_space_factor(n, old_factor);
    std::vector<tag_t> list;
    for (int i = 0; i < sections; ++i) list.push_back(zjhost::annot::make_table_object(part, TABNOT_sectionClassId));
    zjhost::annot::set_table_list(n, TABNOT_lists::sectionsAttId, list);
    return n;
  }
  static std::array<double, 2> factors(tag_t n) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(n);
    return {OM_ask_real(o, Orv::TABNOT::horiz_border_space_factorAttId),
            OM_ask_real(o, Orv::TABNOT::vert_border_space_factorAttId)};
  }
  std::unique_ptr<PartBuilder> b;  // made after the host's reset
  tag_t part = NULL_TAG;
};

TEST_F(TabularNotesQj3, AnOldFactorAboveTheSmallestReplacesBothNewOnes) {
  const tag_t zero = note(TABNOTClassId, 0.0f, 1);
  const tag_t tiny = note(TABNOTClassId, 1e-11f, 0);
  const tag_t half = note(TABNOTClassId, 0.5f, 1);
  const tag_t plist = note(PLISTClassId, 0.25f, 0);  // a parts list is a tabular note
  const tag_t cell = zjhost::annot::make_cell(part, "x");  // no tabular note
  (void)cell;

  TABNOT_convert_to_qj3();

  EXPECT_EQ(factors(zero), (std::array<double, 2>{2.0, 2.0}));
  EXPECT_EQ(factors(tiny), (std::array<double, 2>{2.0, 2.0}));
  EXPECT_EQ(factors(half), (std::array<double, 2>{0.5, 0.5}));
  EXPECT_EQ(factors(plist), (std::array<double, 2>{0.25, 0.25}));
  // A note with one section or none has its layout updated and no section looked at.
  EXPECT_EQ(zjhost::journal().count("Orv::TABNOT::UpdateLayout"), 4u);
  EXPECT_EQ(zjhost::journal().count("TABNOT_update_section_position"), 0u);
}

TEST_F(TabularNotesQj3, SectionsAtTheComputedPositionTakeTheProposedOne) {
  const tag_t n = note(TABNOTClassId, 0.0f, 4);
  const std::vector<tag_t> s = zjhost::annot::table_list(n, TABNOT_lists::sectionsAttId);
  for (tag_t section : s) zjhost::annot::set_section_position(section, {1, 1, 0});
  for (tag_t section : s) zjhost::annot::set_section_update(section, {1, 1, 0}, {5, 5, 0});
  zjhost::annot::set_section_update(s[2], {1, 1.001, 0}, {7, 7, 0});   // farther than the tolerance
  zjhost::annot::set_section_update(s[3], {1, 1.00005, 0}, {9, 9, 0});  // within it

  TABNOT_convert_to_qj3();

  EXPECT_EQ(zjhost::annot::section_position(s[0]), (Point{1, 1, 0}));  // the first is never looked at
  EXPECT_EQ(zjhost::annot::section_position(s[1]), (Point{5, 5, 0}));
  EXPECT_EQ(zjhost::annot::section_position(s[2]), (Point{1, 1, 0}));
  EXPECT_EQ(zjhost::annot::section_position(s[3]), (Point{9, 9, 0}));
  EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{s[1], s[3]}));
}

}  // namespace
