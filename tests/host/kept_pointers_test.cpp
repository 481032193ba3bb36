// Pointers the stand-in keeps to objects outside attribute cells (a feature record's
// class and parameters, the conversion root, a template head's applications and an
// application's prototypes, a layout's view caches) name nothing once their object is
// deleted, even when a newer object took its address.
#include <gtest/gtest.h>

#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/plugin.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views_display.h"

namespace {

namespace AP = Orv::SheetMetal::AutoPopulate;

class KeptPointers : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::set_strict(true);
  }
};

// Objects of the class are made after each deletion: where freed places are taken
// again at once (builds without AddressSanitizer), one lies at the deleted one's address.
constexpr int kMadeAfter = 64;

TEST_F(KeptPointers, ADeletedFeatureRecordAnswersNoClassAndNoParameters) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(46);
  tag_t part = b.build();
  zjhost::modeling::set_cm_part(part, zjhost::modeling::make_cm_part());
  Orv::CM_part* cm_part = PART_ask_cm_part_of_part_p(part);
  Orv::SheetMetal::FlatPattern* fp = zjhost::modeling::make_flat_pattern();
  Orv::FEATURE_RECORD* frec = FREC_create_frec(cm_part);
  zjhost::modeling::set_feature(frec, Orv::SheetMetal::FlatPatternClassId, fp);
  ASSERT_EQ(FEAT_ask_class_of_feature(frec), Orv::SheetMetal::FlatPatternClassId);
  ASSERT_EQ(FREC_ask_parms(frec), fp);

  Orv::FEATURE_RECORD* const address = frec;  // asked by address only, never read
  OM_delete_object(frec);
  EXPECT_EQ(FEAT_ask_class_of_feature(address), 0);
  EXPECT_EQ(FREC_ask_parms(address), nullptr);
  for (int i = 0; i < kMadeAfter; ++i) {
    Orv::FEATURE_RECORD* made = FREC_create_frec(cm_part);
    EXPECT_EQ(FEAT_ask_class_of_feature(made), 0);
    EXPECT_EQ(FREC_ask_parms(made), nullptr);
  }
}

TEST_F(KeptPointers, ADeletedConversionRootNamesNothing) {
  Orv::OM::Object* root = zjhost::modeling::make_flat_pattern();
  Orv::Part::RegisterConversionRoot(root);
  ASSERT_EQ(zjhost::conversion_root(), root);

  OM_delete_object(root);
  EXPECT_EQ(zjhost::conversion_root(), nullptr);
  for (int i = 0; i < kMadeAfter; ++i) {
    zjhost::modeling::make_flat_pattern();
    EXPECT_EQ(zjhost::conversion_root(), nullptr);
  }
  EXPECT_FALSE(zjhost::call_conversion_service(0, nullptr, 0));

  // A root the object manager did not make has no tag to be kept by: refused.
  Orv::OM::TaggedObject loose;
  EXPECT_EQ(zjhost::testing::error_code([&] { Orv::Part::RegisterConversionRoot(&loose); }), zjhost::kStrictBadArgument);
  EXPECT_EQ(zjhost::conversion_root(), nullptr);
}

TEST_F(KeptPointers, ADeletedApplicationOrPrototypeIsNeitherCountedNorAnswered) {
  AP::TemplateHead* head = zjhost::modeling::make_template_head(NULL_TAG);
  AP::TemplateApp* a1 = zjhost::modeling::make_template_app(head);
  AP::TemplateApp* a2 = zjhost::modeling::make_template_app(head);
  AP::TemplateProto* q1 = zjhost::modeling::make_template_proto(a1);
  AP::TemplateProto* q2 = zjhost::modeling::make_template_proto(a1);
  AP::TemplateAppMap* apps = head->GetApplications();
  ASSERT_EQ(apps->Count(), 2);
  ASSERT_EQ(a1->IteratePrototypes(nullptr), q1);

  OM_delete_object(q1);
  OM_delete_object(a2);
  AP::TemplateHead* other = zjhost::modeling::make_template_head(NULL_TAG);
  for (int i = 0; i < kMadeAfter; ++i) zjhost::modeling::make_template_proto(zjhost::modeling::make_template_app(other));
  EXPECT_EQ(apps->Count(), 1);
  EXPECT_EQ(apps->Nth(0), a1);
  EXPECT_EQ(a1->IteratePrototypes(nullptr), q2);
  EXPECT_EQ(a1->IteratePrototypes(q2), nullptr);
  EXPECT_EQ(zjhost::testing::error_code([&] { apps->Nth(1); }), zjhost::kStrictBadArgument);
}

TEST_F(KeptPointers, ADeletedViewCacheIsNotFoundInItsLayoutsCache) {
  const tag_t layout = zjhost::modeling::make_flat_pattern()->GetTag(), view = 5;
  Orv::LAYOUT_view_cache* vc = LAYOUT__create_view_cache(layout, view);
  Orv::LAYOUT_cache* cache = LAYOUT_ask_cache(layout);
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(OM_lookup_in_set(cache, view), vc);

  OM_delete_object(vc);
  EXPECT_EQ(OM_lookup_in_set(cache, view), nullptr);
}

}  // namespace
