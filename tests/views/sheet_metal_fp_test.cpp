// Sheet-metal flat-pattern data: preferences, templates, features, flat-pattern views
// of drawings and auto-populate callouts asked to convert themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "varnel/views.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
namespace AP = Orv::SheetMetal::AutoPopulate;

// Matches come back in journal order, so comparing the result with a whole vector checks which
// calls were made, how often and in what sequence.
std::vector<std::string> lines_with(const std::string& fragment) {
  std::vector<std::string> out;
  for (const std::string& line : zjhost::journal().lines())
    if (line.find(fragment) != std::string::npos) out.push_back(line);
  return out;
}

class FlatPatternData : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::set_strict(true);
  }
};

// A specialties object with a flat-pattern view (id) and another specialty.
Orv::Drawing::ViewSpecialties* specialties_with_fp_view(int id) {
  // The argument asks for an object that has a list, since two items are pushed into it; the test
  // of deletion further down passes false to get one without.
  Orv::Drawing::ViewSpecialties* s = zjhost::views::make_view_specialties(true);
  auto fp = std::make_unique<AP::DrawingFPView>();
  // The journal prints this id between the parentheses of each DrawingFPView line, so views made
  // with different ids can be told apart there.
  fp->id_ = id;
  s->items_.push_back(std::move(fp));
  // The base-class item makes the list a mixed one, so the conversion has to pick out the
  // flat-pattern view by its class.
  s->items_.push_back(std::make_unique<Orv::Drawing::ViewSpecialty>());
  return s;
}

TEST_F(FlatPatternData, APartWithoutSheetMetalDataIsLeft) {
  PartBuilder b;
  b.workPart().version(46);
  b.entity(60, 3).name("SH1@1");
  b.entity(25, 0);
  tag_t part = b.build();
  // Building the part may itself write to the journal; after this clear, the empty results below
  // speak for the conversion alone.
  zjhost::journal().clear();

  SHEET_METAL_convert_fp_data(part, 45);

  EXPECT_TRUE(lines_with("Convert").empty());
  EXPECT_TRUE(lines_with("RememberLeaderEnd").empty());
  EXPECT_TRUE(lines_with("UPDATE_log").empty());
}

// The expected list fixes the order of the walk: preferences of contexts 0 and 1, then the
// template head, then the prototypes application by application, and last the flat-pattern
// features.
TEST_F(FlatPatternData, PreferencesTemplatesAndFeaturesConvertThemselves) {
  PartBuilder b;
  b.workPart().version(46);
  tag_t part = b.build();
  Orv::SBSM_PREF* p0 = zjhost::modeling::make_sbsm_pref(part, 0);
  zjhost::modeling::make_sbsm_pref(part, 0);  // only the first of a context
  Orv::SBSM_PREF* p1 = zjhost::modeling::make_sbsm_pref(part, 1);
  zjhost::modeling::make_sbsm_pref(part, 2);  // another context is not converted
  // One head holds two applications, the first with two prototypes and the second with one, so a
  // walk that stopped after the first application or the first prototype would lose a line.
  AP::TemplateHead* head = zjhost::modeling::make_template_head(part);
  AP::TemplateApp* a1 = zjhost::modeling::make_template_app(head);
  AP::TemplateApp* a2 = zjhost::modeling::make_template_app(head);
  AP::TemplateProto* q1 = zjhost::modeling::make_template_proto(a1);
  AP::TemplateProto* q2 = zjhost::modeling::make_template_proto(a1);
  AP::TemplateProto* q3 = zjhost::modeling::make_template_proto(a2);
  // The features belong to this cm part and not to the part itself. It has to be linked before
  // PART_ask_cm_part_of_part_p is asked for it.
  tag_t cm = zjhost::modeling::make_cm_part();
  zjhost::modeling::set_cm_part(part, cm);
  Orv::CM_part* cm_part = PART_ask_cm_part_of_part_p(part);
  Orv::SheetMetal::FlatPattern* fp1 = zjhost::modeling::make_flat_pattern();
  Orv::SheetMetal::FlatPattern* fp2 = zjhost::modeling::make_flat_pattern();
  zjhost::modeling::set_feature(FREC_create_frec(cm_part), Orv::SheetMetal::FlatPatternClassId, fp1);
  zjhost::modeling::set_feature(FREC_create_frec(cm_part), 0, fp2);  // another feature class
  // The class id is right but there is no object behind it. The walk must skip this feature and go
  // on, which fp3, placed after it, proves.
  zjhost::modeling::set_feature(FREC_create_frec(cm_part), Orv::SheetMetal::FlatPatternClassId, nullptr);
  Orv::SheetMetal::FlatPattern* fp3 = zjhost::modeling::make_flat_pattern();
  zjhost::modeling::set_feature(FREC_create_frec(cm_part), Orv::SheetMetal::FlatPatternClassId, fp3);
  zjhost::journal().clear();

  SHEET_METAL_convert_fp_data(part, 44);

  // Journal lines name objects by tag, so the expected text is built from the tag of each pointer.
  auto t = [](const Orv::OM::Object* o) { return std::to_string(o->GetTag()); };
  // A prototype's line carries a second argument, the application it hangs on, which shows that
  // each was converted with its own owner.
  const std::string proto = "Orv::SheetMetal::AutoPopulate::TemplateProto::ConvertTypesList(";
  // Comparing the complete list also proves the absences: the second preference of context 0, the
  // one of context 2 and fp2 have no line.
  EXPECT_EQ(lines_with("Convert"),
            (std::vector<std::string>{
                "Orv::SBSM_PREF::PartConvertFPPrefData(" + t(p0) + ")",
                "Orv::SBSM_PREF::PartConvertFPPrefData(" + t(p1) + ")",
                "Orv::SheetMetal::AutoPopulate::TemplateHead::ConvertTypesList(" + t(head) + ")",
                proto + t(q1) + ", " + t(a1) + ")",
                proto + t(q2) + ", " + t(a1) + ")",
                proto + t(q3) + ", " + t(a2) + ")",
                "Orv::SheetMetal::FlatPattern::PartConvertFPData(" + t(fp1) + ")",
                "Orv::SheetMetal::FlatPattern::PartConvertFPData(" + t(fp3) + ")",
            }));
}

TEST_F(FlatPatternData, FlatPatternViewsOfDrawingsAndTheirVisibilityByRevision) {
  for (int revision : {44, 45, 46}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(46);
    b.entity(60, 3).as("special").name("SH1@1");
    b.entity(60, 3).as("plain").name("SH1@2");
    b.entity(60, 3).as("bare").name("SH1@3");
    tag_t part = b.build();
    zjhost::views::set_drawings_root(part, specialties_with_fp_view(1));
    // A view is converted only if it is marked as a specialty view and also has parametrics. Each
    // of the next two views lacks one of these, so id 3 must not turn up.
    zjhost::views::set_specialty_view(b.tag("special"), true);
    zjhost::views::set_view_parametrics(b.tag("special"), specialties_with_fp_view(2));
    zjhost::views::set_view_parametrics(b.tag("plain"), specialties_with_fp_view(3));  // no specialty view
    zjhost::views::set_specialty_view(b.tag("bare"), true);                             // no parametrics
    zjhost::journal().clear();

    SHEET_METAL__convert_fp_views(part, revision);

    const std::string fp = "Orv::SheetMetal::AutoPopulate::DrawingFPView::";
    std::vector<std::string> expected = {fp + "PartConvertFPData(1)", fp + "PartConvertFPData(2)"};
    // Revision 44 ends with the two data conversions, while 45 and 46 add the visibility step.
    // That step runs for id 2, which belongs to a view, and not for id 1 from the drawings root.
    if (revision != 44) expected.push_back(fp + "ConvertVisibilityData(2)");
    EXPECT_EQ(lines_with("DrawingFPView"), expected) << revision;
  }
}

TEST_F(FlatPatternData, AnEmptyOrAbsentSpecialtiesListIsLoggedForDeletion) {
  for (bool with_list : {false, true}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(46);
    tag_t part = b.build();
    // False gives an object with no list and true one whose list stays empty; both must end in the
    // same deletion.
    Orv::Drawing::ViewSpecialties* s = zjhost::views::make_view_specialties(with_list);
    zjhost::views::set_drawings_root(part, s);

    SHEET_METAL__convert_fp_views(part, 45);

    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s->GetTag())) << with_list;
  }
}

TEST_F(FlatPatternData, OnlyCalloutsOfExactlyTheCalloutClassRememberTheirLeaderEnds) {
  // A static local is initialised once per process, so running the test repeatedly does not
  // register the class name again.
  static const Orv::OM::ClassId derived =
      zjhost::register_host_class("DerivedFromCallout", "Orv::SheetMetal::AutoPopulate::Callout");
  PartBuilder b;
  b.workPart().version(46);
  b.entity(25, 0).as("callout");
  b.entity(25, 0).as("derived");
  b.entity(25, 0).as("plain");
  tag_t part = b.build();
  // All three start as the same kind of entity; only the class change sets them apart, and "plain"
  // keeps the class it was built with.
  RM_change_entity_class(b.tag("callout"), AP::CalloutClassId, -1, nullptr);
  RM_change_entity_class(b.tag("derived"), derived, -1, nullptr);
  zjhost::journal().clear();

  CALLOUT__remember_leader_ends(part);

  // The derived callout is missing on purpose: an is-a-kind-of test in place of exact class
  // equality would add a second line here.
  EXPECT_EQ(lines_with("RememberLeaderEnd"),
            std::vector<std::string>{"Orv::SheetMetal::AutoPopulate::Callout::RememberLeaderEnd(" +
                                     std::to_string(b.tag("callout")) + ")"});
}

}  // namespace
