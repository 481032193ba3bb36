// Tolerance instances and size tolerances: appended text of corrupted instances,
// V35 instance flags, origins and children, value types of size tolerances, and the
// instances a feature makes its slaves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

zjhost::tol::Object& obj(tag_t t) { return zjhost::tol::object(t); }

// Shared setup for the instance tests. The part tag must be set before entity is called, since
// each new entity is created in that part.
struct InstancePart {
  tag_t part = NULL_TAG;
  // A class of 0 leaves the entity with the class the host gave it at creation; any other value
  // replaces that class right away.
  tag_t entity(int type, int subtype, Orv::OM::ClassId cls = 0) {
    tag_t e = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part), type, subtype);
    if (cls != 0) RM_change_entity_class(e, cls, -1, nullptr);
    return e;
  }
};

InstancePart instance_part() {
  // The reset also keeps loops over table rows independent, as each row calls this function again
  // and so drops the journal, answers and notes of the row before.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(33);
  InstancePart p;
  p.part = b.build();
  return p;
}

TEST(TolFeatInstanceText, FeatureInstancesWithoutAppendedTextGetIt) {
  InstancePart p = instance_part();
  // Three instances cover the three outcomes: this one lacks the text and gets it, the next
  // already has a text and keeps it, and the ident instance is passed over. That is why exactly
  // one text is initialised.
  tag_t bare = p.entity(248, 0, TOL_FEAT_tolerance_instanceClassId);
  tag_t with_text = p.entity(248, 0, TOL_FEAT_feature_instanceClassId);
  zjhost::set_object_attribute(with_text, TOL_FEAT_feature_instance::app_text_text_dataAttId.id, tag_t{77});
  p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  // The queued 6 comes back as the first of the three compared arguments of
  // TC_DRAFT_set_text_data; the slice leaves out the argument before it.
  zjhost::answers().push_int("ANN_GBL_ask_appended_text_cfw", 6);
  tol_feat_fixup_instance_text(p.part);
  ASSERT_EQ(zjhost::journal().count("TC_DRAFT_init_text_data"), 1u);
  const auto set = zjhost::journal().calls_of("TC_DRAFT_set_text_data");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(set[0].args.begin() + 1, set[0].args.begin() + 4),
            (std::vector<std::string>{"6", "1", "1"}));  // width one less
  EXPECT_NE(OM_ask_tag(TAG_ask_pointer_of_tag(bare), TOL_FEAT_feature_instance::app_text_text_dataAttId), NULL_TAG);
  // The whole log is compared, so the message must appear exactly once and nothing else may be
  // logged.
  EXPECT_EQ(zjhost::system_log(), "Attempting to fixup annotation data of a corrupted part\n");
}

TEST(TolFeatInstancesV35, FlagsOriginsAndChildren) {
  // Both versions run the same setup, because only the flag change depends on the version: 20
  // becomes 21 at 35 and stays 20 at 34. Origins and children are handled alike at both.
  for (int version : {34, 35}) {
    SCOPED_TRACE(version);
    InstancePart p = instance_part();
    tag_t flagged = p.entity(248, 2);
    obj(flagged).flags = {20};
    // This instance is given no origin of its own, so it ends up with the origin of the object it
    // refers to.
    tag_t far = p.entity(248, 1);
    tag_t near = p.entity(248, 1);
    tag_t object = p.entity(25, 0);
    const double at[3] = {1.0, 2.0, 0.0};
    // The y values differ by only 0.00005, which counts as equal. The instance therefore keeps
    // 2.00005, and an exact comparison afterwards shows that it was not moved onto the object.
    const double close[3] = {1.0, 2.00005, 0.0};
    ANN_BASE_set_mapped_origin(object, at);
    ANN_BASE_set_mapped_origin(near, close);
    obj(far).refers_to = object;
    obj(near).refers_to = object;
    tag_t parent = p.entity(248, 0);
    tag_t child = p.entity(25, 0);
    // The instance has subtype 0, unlike the others here, and its child must end up condemned.
    obj(parent).children = {child};
    tol_feat_fix_instances_v35(p.part, version);
    EXPECT_EQ(obj(flagged).flags, version == 35 ? std::set<int>{21} : std::set<int>{20});
    double origin[3];
    ANN_ask_origin(far, origin);
    EXPECT_EQ(std::vector<double>(origin, origin + 3), std::vector<double>(at, at + 3));
    ANN_ask_origin(near, origin);
    EXPECT_EQ(std::vector<double>(origin, origin + 3), std::vector<double>(close, close + 3));
    EXPECT_EQ(RM_ask_entity_state(child), RM_STATE_CONDEMNED);
  }
}

TEST(TolFeatSizeValueTypes, TheValueTypeFollowsTheInstanceCounts) {
  // Each row traces the choice by counts. {2, 3} is a tie and gives 3, as does an empty list,
  // while {2, 2, 3} has more twos and gives 2. A lone 1 gives 1, but {1, 2} is left to inference.
  struct Case {
    std::vector<int> types;  // value types of the tolerance instances' dimensions
    int expected;
  } cases[] = {
      {{3, 3}, 3}, {{2, 3}, 3}, {{}, 3}, {{2, 2, 3}, 2}, {{1}, 1}, {{1, 2}, 9},  // 9: inferred
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.types));
    InstancePart p = instance_part();
    tag_t feature = p.entity(251, 1, TOL_FEAT_featureClassId);
    // A nonzero value makes this a feature with a size tolerance. The next test leaves it unset
    // and expects that no dimension spec is applied.
    obj(feature).tol_of_size = 5;
    for (int type : c.types) {
      tag_t instance = p.entity(248, 0, TOL_FEAT_tolerance_instanceClassId);
      tag_t dimension = p.entity(26, 0);
      // The value type sits on the dimension and not on the instance, so the conversion has to
      // follow this link to count it.
      obj(instance).dimension = dimension;
      obj(dimension).dim_value_type = type;
      obj(feature).instances.push_back(instance);
    }
    // The answer is queued for every row, but 9 occurs in no list of types, so a result of 9 can
    // only come from the inference.
    zjhost::answers().push_int("TOL_FEAT_infer_value_type", 9);
    const std::size_t blocks = zjhost::live_blocks();
    tol_feat_convert_size_value_types(p.part);
    EXPECT_EQ(obj(feature).spec_value_type, c.expected);
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST(TolFeatSizeValueTypes, DatumIdentifiersOfDimensionsBecomeDatumParameters) {
  InstancePart p = instance_part();
  tag_t feature = p.entity(251, 1, TOL_FEAT_featureClassId);
  obj(feature).datum_ident[0] = obj(feature).datum_ident[1] = true;
  tag_t good = p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  tag_t bad = p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  // The two symbols get identical values below and differ only in class. One is a GdtSymbol and is
  // converted, the other is a plain entity and must be turned down.
  tag_t symbol = zjhost::tol::new_object(GdtSymbolClassId);
  tag_t other = p.entity(25, 0);
  obj(good).datum_symbol = symbol;
  obj(bad).datum_symbol = other;
  for (tag_t s : {symbol, other}) {
    obj(s).assoc_dim_datum = true;
    obj(s).dim_refpt = 2.5;
    obj(s).ext_line_assoc = 31;
  }
  obj(feature).instances = {good, bad};
  tol_feat_convert_size_value_types(p.part);
  const auto parms = zjhost::journal().calls_of("Orv::GdtSymbol::CreateDatumParms");
  ASSERT_EQ(parms.size(), 1u);
  // The 2.5 and 31 are the reference point and extension line set above, handed on unchanged.
  EXPECT_EQ(parms[0].line(), "Orv::GdtSymbol::CreateDatumParms(" + std::to_string(symbol) + ", 6, 2.5, 31, 0)");
  // A symbol of the wrong class leaves a note naming both datum and instance, and the conversion
  // carries on without an error.
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text,
            "Couldn't part convert datum " + std::to_string(other) + " of instance " + std::to_string(bad));
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_apply_dimension_spec"), 0u);  // no size tolerance
}

TEST(TolFeatFeatureInstances, InstancesBecomeSlavesAndTargetsGetABallSize) {
  InstancePart p = instance_part();
  tag_t feature = p.entity(251, 0, TOL_FEAT_featureClassId);
  tag_t master = p.entity(248, 0, TOL_FEAT_tolerance_instanceClassId);
  // Flag 0 sets this instance apart from the other two, which are the ones made slaves. Units are
  // still set on all three.
  obj(master).flags = {0};
  tag_t target = p.entity(248, 0, TOL_FEAT_target_instanceClassId);
  // The target has no ball size stored, so it is given one, here 7.0. The other target already
  // holds 1.25 and must keep it.
  obj(target).size_values[3] = 2.0;
  obj(target).needs_update = true;
  tag_t sized = p.entity(248, 0, TOL_FEAT_target_instanceClassId);
  zjhost::set_object_attribute(sized, TOL_FEAT_target_instance::target_ball_sizeAttId.id, 1.25);
  obj(feature).instances = {master, target, sized};
  obj(feature).modified = true;
  tol_feat_convert_feature_instances(feature, 2);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_instance_set_units"), 3u);
  const auto slaves = zjhost::journal().calls_of("TOL_FEAT__make_it_a_slave");
  ASSERT_EQ(slaves.size(), 2u);
  EXPECT_EQ(slaves[0].args[0], std::to_string(target));
  EXPECT_DOUBLE_EQ(OM_ask_real(TAG_ask_pointer_of_tag(target), TOL_FEAT_target_instance::target_ball_sizeAttId), 7.0);
  EXPECT_DOUBLE_EQ(OM_ask_real(TAG_ask_pointer_of_tag(sized), TOL_FEAT_target_instance::target_ball_sizeAttId), 1.25);
  // Only the target marked as needing an update gets flag 2; the sized one ends without flags
  // although it became a slave too.
  EXPECT_EQ(obj(target).flags, std::set<int>{2});
  EXPECT_TRUE(obj(sized).flags.empty());
}

TEST(TolFeatFeatureInstances, ChildrenOfToleranceInstancesAreCondemned) {
  InstancePart p = instance_part();
  tag_t feature = p.entity(251, 0, TOL_FEAT_featureClassId);
  tag_t tolerance = p.entity(248, 0, TOL_FEAT_tolerance_instanceClassId);
  tag_t complex = p.entity(248, 0, TOL_FEAT_complex_instanceClassId);
  tag_t member = p.entity(248, 0, TOL_FEAT_tolerance_instanceClassId);
  tag_t ident = p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  std::vector<tag_t> children;
  // The complex instance gets no child of its own. Its member does, so that child can only be
  // reached by going through the members.
  for (tag_t i : {tolerance, member, ident}) {
    children.push_back(p.entity(25, 0));
    obj(i).children = {children.back()};
  }
  obj(complex).members = {member};
  obj(feature).instances = {tolerance, complex, ident};
  tol_feat_condemn_instance_children(feature);
  // Three calls are expected, although the complex instance brings the number of instances within
  // reach to four.
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_instance_normalize"), 3u);
  EXPECT_EQ(RM_ask_entity_state(children[0]), RM_STATE_CONDEMNED);
  EXPECT_EQ(RM_ask_entity_state(children[1]), RM_STATE_CONDEMNED);
  // An ident instance is listed in the feature like the others, but its child must survive because
  // only tolerance instances lose theirs.
  EXPECT_NE(RM_ask_entity_state(children[2]), RM_STATE_CONDEMNED);
}

}  // namespace

namespace {

TEST(TolFeatV36, DirectedDimensionsTargetsDesignsAndDatumParameters) {
  InstancePart p = instance_part();
  // A directed dimension whose spec names a face: rebuilt from the design's faces first.
  tag_t directed = p.entity(251, 0, TOL_FEAT_featureClassId);
  tag_t design = zjhost::tol::new_design(directed);
  // The design's faces come first and the feature's own face after them, which gives "1/1,2/1,7/1"
  // in the edit call.
  obj(design).face_refs = {1, 2};
  obj(directed).has_size = true;
  obj(directed).dim_face_refs = {7};
  tag_t dim = zjhost::tol::new_object(zjhost::register_host_class("TOL_FEAT_directed_dim", "Orv::OM::TaggedObject"));
  // The origin starts out set so that its removal can be seen at the end.
  zjhost::set_object_attribute(dim, TOL_FEAT_directed_dim::originAttId.id, tag_t{99});
  obj(directed).directed_dimension = dim;
  obj(dim).directed_angular = true;
  // The queued 0 makes the V17 conversion of the design fail. The feature is then flagged 81, and
  // its edit still goes through.
  zjhost::answers().push_int("FEAT_convert_to_v17", 0);
  // A cylindrical target without area, and one with.
  tag_t empty_target = p.entity(251, 0, TOL_FEAT_featureClassId);
  // The area is left at its default here. That is what gets the feature flag 80, while an area of
  // 0.5 in one entry keeps the third feature free of flags.
  obj(empty_target).target_kind = 7;
  tag_t target_instance = p.entity(248, 0, TOL_FEAT_target_instanceClassId);
  obj(target_instance).convert_leaders = true;
  obj(empty_target).instances = {target_instance};
  tag_t full_target = p.entity(251, 0, TOL_FEAT_featureClassId);
  obj(full_target).target_kind = 7;
  obj(full_target).target_area[1] = 0.5;
  // Ident instances: with a dimension, of a generic datum, of a symbol of another class.
  tag_t dimensioned = p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  tag_t generic = p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  tag_t foreign = p.entity(248, 0, TOL_FEAT_ident_instanceClassId);
  tag_t s1 = zjhost::tol::new_object(GdtSymbolClassId);
  tag_t s2 = zjhost::tol::new_object(GdtSymbolClassId);
  tag_t s3 = p.entity(25, 0);
  obj(dimensioned).datum_symbol = s1;
  // A dimension alone is enough for this symbol to be converted, with 1 as the first parameter.
  // The generic datum needs no dimension and is converted with 3.
  obj(dimensioned).dimension = 44;
  obj(generic).datum_symbol = s2;
  obj(s2).generic_datum = true;
  // The percentage is passed on as a fraction, so 50.0 becomes 0.5. The first symbol keeps its
  // default percentage and shows 0.5 as well.
  obj(s2).param_percent = 50.0;
  obj(foreign).datum_symbol = s3;
  // This instance has a dimension too, so only the class of its symbol keeps it from being
  // converted.
  obj(foreign).dimension = 45;

  tol_feat_convert_v36_features(p.part);
  const auto edits = zjhost::journal().calls_of("TOL_FEAT__edit_feature_atts");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].line(), "TOL_FEAT__edit_feature_atts(" + std::to_string(directed) + ", \"1/1,2/1,7/1\")");
  EXPECT_EQ(OM_ask_tag(TAG_ask_pointer_of_tag(dim), TOL_FEAT_directed_dim::originAttId), NULL_TAG);
  EXPECT_EQ(OM_ask_int(TAG_ask_pointer_of_tag(dim), TOL_FEAT_directed_dim::m_valueTypeAttId), 5);
  EXPECT_EQ(obj(directed).flags, std::set<int>{81});  // its design failed the V17 conversion
  EXPECT_EQ(obj(empty_target).flags, std::set<int>{80});
  EXPECT_TRUE(obj(full_target).flags.empty());
  EXPECT_EQ(zjhost::journal().calls_of("TOL_FEAT_instance_update_area").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("TOL_FEAT_make_leaders_attach_center").size(), 1u);
  const auto parms = zjhost::journal().calls_of("Orv::GdtSymbol::CreateDatumParms");
  ASSERT_EQ(parms.size(), 2u);
  EXPECT_EQ(parms[0].line(), "Orv::GdtSymbol::CreateDatumParms(" + std::to_string(s1) + ", 1, 0.5, 0, 1)");
  EXPECT_EQ(parms[1].line(), "Orv::GdtSymbol::CreateDatumParms(" + std::to_string(s2) + ", 3, 0.5, 0, 1)");
  // Two datums are destroyed for two converted symbols; the rejected one is not counted.
  EXPECT_EQ(zjhost::journal().calls_of("ANN_DATUM_destroy").size(), 2u);
  // The directed feature is missing from this list although it was edited and flagged.
  EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{empty_target, s1, s2}));
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text,
            "Couldn't part convert datum " + std::to_string(s3) + " of instance " + std::to_string(foreign));
}

TEST(TolFeatDatumTargets, TargetsTakeUpdateOptionsAndTheirDatumsFaceReferences) {
  InstancePart p = instance_part();
  auto target = [&](int kind, bool planar) {
    tag_t f = p.entity(251, 0, TOL_FEAT_featureClassId);
    obj(f).kind = 121;
    obj(f).target_kind = kind;
    obj(f).planar_target = planar;
    // Five objects are one more than the first step handles, so the last one, still at option 0,
    // shows where it stops.
    for (int i = 0; i < 5; ++i) obj(f).target_objects.push_back(p.entity(25, 0));
    return f;
  };
  tag_t cylinder = target(7, false);
  SO_set_update_option(obj(cylinder).target_objects[1], 1);  // already so: not logged
  tag_t datum = p.entity(251, 0);
  obj(datum).face_refs = {4, 5};
  // The cylinder has no face references of its own and takes 4 and 5 from its datum. The third
  // target already has one, so it is not edited.
  obj(cylinder).datums = {datum};
  tag_t planar = target(1, true);
  tag_t with_refs = target(5, false);
  obj(with_refs).face_refs = {9};
  tol_feat_convert_datum_targets(p.part);
  const auto& objects = obj(cylinder).target_objects;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SO_ask_update_option(objects[i]), i < 4 ? 1 : 0) << i;
  // No object of the other two targets appears here, so the first step leaves their options alone
  // and the second step starts on them fresh.
  EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{objects[0], objects[2], objects[3]}));
  const auto edits = zjhost::journal().calls_of("TOL_FEAT__edit_feature_atts");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].line(), "TOL_FEAT__edit_feature_atts(" + std::to_string(cylinder) + ", \"4/0,5/0\")");

  // The update options of the feature details: planar targets of kind 1 both objects
  // with option 2, non-planar ones of kind 5 their smart object with option 1.
  tol_feat_convert_datum_update_options(p.part);
  EXPECT_EQ(SO_ask_update_option(obj(planar).target_objects[0]), 2);
  EXPECT_EQ(SO_ask_update_option(obj(planar).target_objects[1]), 2);
  EXPECT_EQ(SO_ask_update_option(obj(planar).target_objects[2]), 0);
  EXPECT_EQ(SO_ask_update_option(obj(with_refs).target_objects[0]), 1);
  EXPECT_EQ(SO_ask_update_option(obj(with_refs).target_objects[1]), 0);
}

}  // namespace
