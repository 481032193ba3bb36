// Feature steps of the tolerance-feature conversion: components of other parts, planar
// cross sections, sub-tolerance names, validation by rules and keyword texts.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Runs the feature steps of the tolerance conversion on hand-built parts and checks flags, logged
// tags and journalled calls. make_part resets the host, builds a part with a chosen last save and
// sets its model; Part then adds features and other entities. Tests put the starting state in
// through obj and push scripted answers for host calls before the step runs, since answers are
// used up in the order they were pushed. Some steps depend on the last save and others on a
// version number passed in, and tests loop over both sides of such a limit.
zjhost::tol::Object& obj(tag_t t) { return zjhost::tol::object(t); }
std::string str(tag_t t) { return std::to_string(t); }

struct Part {
  tag_t part = NULL_TAG;
  tag_t model = NULL_TAG;
  // The defaults give an ordinary feature. make_part passes the specification class instead to
  // create the model, which is of type 251 as well.
  tag_t feature(int subtype = 0, Orv::OM::ClassId cls = TOL_FEAT_featureClassId) {
    tag_t f = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part), 251, subtype);
    RM_change_entity_class(f, cls, -1, nullptr);
    return f;
  }
  // With cls 0 the entity keeps the class it was created with.
  tag_t entity(int type, Orv::OM::ClassId cls = 0) {
    tag_t e = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part), type, 0);
    if (cls != 0) RM_change_entity_class(e, cls, -1, nullptr);
    return e;
  }
};

// The default save is one for which the cross-section step still does its work; the same step does
// nothing for 18.0.6.0. The part version is 33 whatever save is given.
Part make_part(const char* last_save = "Velkor V18.0.3.0") {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(33).history({"x", last_save});
  Part p;
  p.part = b.build();
  p.model = p.feature(0, TOL_FEAT_specificationClassId);
  zjhost::pmi::set_tolerance_model(p.part, p.model, NULL_TAG, {}, NULL_TAG, {});
  return p;
}

TEST(TolFeatComponents, FeaturesOfLoadedComponentsAreLogged) {
  // Three parts have to exist together, so this test builds them itself: calling make_part after
  // the first two would reset the host and drop them.
  zjhost::testing::reset();
  PartBuilder other;
  other.entity(25, 0).as("object");
  other.build();
  PartBuilder lazy;
  lazy.partiallyLoaded().entity(25, 0).as("object");
  lazy.build();
  PartBuilder b;
  b.workPart().version(36).history({"x", "Velkor V18.0.3.0"});
  Part p;
  p.part = b.build();
  p.model = p.feature(0, TOL_FEAT_specificationClassId);
  zjhost::pmi::set_tolerance_model(p.part, p.model, NULL_TAG, {}, NULL_TAG, {});
  // The logged feature has one tolerance, matching this count of 1; the case made with two
  // tolerances does not.
  obj(p.model).model_counts = {1};
  obj(p.model).owner_kind = 4;
  // The first feature made is the one to be logged, and each call after it changes exactly one
  // condition, so a wrongly logged tag points at the condition that was missed.
  auto make = [&](tag_t object, int owner_kind, int tolerances) {
    tag_t f = p.feature();
    obj(f).referenced_object = object;
    obj(f).owner_kind = owner_kind;
    obj(f).tolerances.assign(static_cast<std::size_t>(tolerances), 1);
    return f;
  };
  tag_t logged = make(other.tag("object"), 0, 1);
  make(lazy.tag("object"), 0, 1);       // partially loaded part
  make(other.tag("object"), 4, 1);      // owner kind 4
  make(other.tag("object"), 0, 2);      // counts differ
  make(p.entity(25), 0, 1);             // an object of the part itself
  tol_feat_update_component_features(p.part);
  EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{logged});
}

TEST(TolFeatCrossSections, PlanarCrossSectionsFlagTheirFeature) {
  for (const char* save : {"Velkor V18.0.3.0", "Velkor V18.0.6.0"}) {
    SCOPED_TRACE(save);
    Part p = make_part(save);
    tag_t planar = p.feature();
    tag_t curved = p.feature();
    tag_t section1 = p.entity(25);
    tag_t section2 = p.entity(25);
    tag_t owner1 = p.feature();
    tag_t owner2 = p.feature();
    // owner2 starts with flag 12 and owner1 without it, so one run shows both that the flag is set
    // for a planar section and that it is removed for one that is not.
    obj(owner2).flags = {12};
    for (auto [f, s, o] : {std::tuple{planar, section1, owner1}, std::tuple{curved, section2, owner2}}) {
      // The step goes from the feature to its section and on to the feature that the section
      // names. That last one receives the flag, although planar is set on the first.
      obj(f).geom_def_type = 2;
      obj(f).geometric_definition = s;
      obj(s).feature = o;
    }
    obj(planar).planar = true;
    tol_feat_convert_planar_xsects(p.part);
    const bool converted = std::string(save) == "Velkor V18.0.3.0";
    // One curve map for each of the two features, planar or not.
    EXPECT_EQ(zjhost::journal().count("TOL_FEAT__create_and_set_curve_map"), converted ? 2u : 0u);
    EXPECT_EQ(obj(owner1).flags, converted ? std::set<int>{12} : std::set<int>{});
    EXPECT_EQ(obj(owner2).flags, converted ? std::set<int>{} : std::set<int>{12});
    // Both owners are logged, the one that lost the flag as well as the one that gained it.
    EXPECT_EQ(zjhost::logged_to_update(), converted ? (std::vector<tag_t>{owner1, owner2}) : std::vector<tag_t>{});
  }
}

TEST(TolFeatSubtolerances, NamesUnitsInstancesAndRules) {
  Part p = make_part();
  zjhost::tol::set_part_units(p.part, 2);
  tag_t f = p.feature();
  // An arbitrary handle that is only passed through; it comes back as the first argument of the
  // expected call with 555.
  obj(f).size_parms = 555;
  tag_t design = zjhost::tol::new_design(f);
  tag_t instance = p.entity(248, TOL_FEAT_tolerance_instanceClassId);
  obj(f).instances = {instance};
  // The version 33 given here returns as the last argument of that size parameter call, and the
  // part's unit 2 as the one before it.
  tol_feat_name_subtolerances(p.part, 33);
  std::vector<std::string> calls;
  for (const zjhost::Call& c : zjhost::journal().calls())
    if (c.name != "TOL_FEAT__make_it_a_slave") calls.push_back(c.line());
  // The order matters: both names are created before units, faces, rules and tolerance names
  // follow. The second argument of the rule conversion is taken from the journal itself, so its
  // value is not checked, and the step must have made that call for the expectation to be built.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "TOL_FEAT__create_subtol_name(" + str(p.part) + ", 1)",
                       "TOL_FEAT__create_subtol_name(" + str(p.part) + ", 0)",
                       "TOL_FEAT_size_parms_set_units(555, 2, 33)",
                       "TOL_FEAT_instance_set_units(" + str(instance) + ", 2)",
                       "TOL_FEAT__assign_face_names_for_feature(" + str(f) + ")",
                       "FEAT_design_convert_rules(" + str(design) + ", " +
                           zjhost::journal().calls_of("FEAT_design_convert_rules")[0].args[1] + ")",
                       "TOL_FEAT__assign_tol_names_for_feature(" + str(f) + ")",
                   }));
}

TEST(TolFeatRevalidate, FeaturesNewlyModifiedByTheirValidationAreLogged) {
  // Each row scripts one result of the check and lists its effects. Result 6 gives flag 50; result
  // 4 gives flag 51 unless the validation set holds the feature; result 5 gives flag 70 and an
  // edit; result 0 gives only the edit.
  struct Case {
    const char* name;
    int result;          // of the feature-specification check
    bool in_set;
    std::set<int> flags;
    bool edited;
  } cases[] = {
      {"result 6", 6, false, {50}, false},
      {"result 4 outside the set", 4, false, {51}, false},
      {"result 4 in the set", 4, true, {}, false},
      {"result 5", 5, false, {70}, true},
      {"result 0", 0, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Part p = make_part();
    tag_t f = p.feature();
    obj(f).face_ref_count = 1;
    if (c.in_set) obj(f).validation_set = {f};
    tag_t instance = p.entity(248);
    tag_t target = p.entity(25);
    obj(instance).refers_to = target;
    obj(f).instances = {instance};
    // Pushed after make_part, because that call resets the host and the answer has to be there
    // when the step runs.
    zjhost::answers().push_int("TOL_FEAT__validate_feat_spec", c.result);
    zjhost::answers().push_int("TOL_FEAT_validate_using_rules", 1);  // the validation modifies it
    const std::size_t blocks = zjhost::live_blocks();
    tol_feat_revalidate_features(p.part, 34);
    EXPECT_EQ(obj(f).flags, c.flags);
    EXPECT_EQ(zjhost::journal().count("TOL_FEAT__edit_feature"), c.edited ? 1u : 0u);
    // The instance and the object it refers to are both flagged in all five cases, whatever the
    // check returned.
    EXPECT_EQ(obj(instance).flags, std::set<int>{21});
    EXPECT_EQ(obj(target).flags, std::set<int>{21});
    // The feature was not modified at the start and is modified by the validation, and that change
    // is what gets it logged.
    EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{f});
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
  // Circularity and opposed parameters; a feature modified before is not logged.
  Part p = make_part();
  tag_t f = p.feature();
  obj(f).circular = true;
  obj(f).has_size = true;
  obj(f).size_problem = true;
  // Only the second of the opposed entries is filled, so looking at the first alone would miss it.
  obj(f).opposed[1] = 77;
  // Already modified before the step, so unlike the cases above the feature must not be logged,
  // although it does receive flags.
  obj(f).modified = true;
  tol_feat_revalidate_features(p.part, 34);
  EXPECT_EQ(obj(f).flags, (std::set<int>{60, 61, 69}));
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_break_circular_references"), 1u);
  EXPECT_TRUE(zjhost::logged_to_update().empty());
}

TEST(TolFeatKeywordTexts, KeywordTextsAreFixedAndInstancesLogged) {
  // The limit is tested with the number passed to the step; the part itself has version 33 in both
  // passes.
  for (int version : {36, 37}) {
    SCOPED_TRACE(version);
    Part p = make_part();
    tag_t f = p.feature();
    tag_t size = p.entity(25);
    tag_t tolerance = zjhost::tol::new_object(TOL_FEAT_toleranceClassId);
    tag_t other = p.entity(25);
    tag_t fcf = p.entity(254, FCFClassId);
    tag_t instance = p.entity(248);
    obj(f).tol_of_size = size;
    obj(f).tolerances = {tolerance, other};
    obj(f).fcfs = {fcf};
    obj(f).instances = {instance};
    // Each object starts with its own tag as text, for example "<12>" for tag 12, so an untouched
    // text can be told from a replaced one.
    for (tag_t t : {size, tolerance, other, fcf}) obj(t).keyword_text = "<" + str(t) + ">";
    // The answers are used in order: S for the size, T for the tolerance, F for the frame. If
    // other, which is not of the tolerance class, asked for a text too, it would take F and the
    // frame's check would fail.
    zjhost::answers().push_text("TOL_FEAT_fixup_keyword_text", "S");
    zjhost::answers().push_text("TOL_FEAT_fixup_keyword_text", "T");
    zjhost::answers().push_text("TOL_FEAT_fixup_keyword_text", "F");
    tol_feat_fixup_keyword_texts(p.part, version);
    // Below version 37 the answers stay unused and the texts unchanged.
    if (version < 37) {
      EXPECT_EQ(obj(size).keyword_text, "<" + str(size) + ">");
      continue;
    }
    EXPECT_EQ(obj(size).keyword_text, "S");
    EXPECT_EQ(obj(tolerance).keyword_text, "T");
    EXPECT_EQ(obj(other).keyword_text, "<" + str(other) + ">");
    EXPECT_EQ(obj(fcf).keyword_text, "F");
    // The log holds the feature's instance only, not the objects whose texts changed.
    EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{instance});
  }
}

}  // namespace

namespace {

TEST(TolFeatDetails, SizeTolerancesLengthsDatumBodiesUnitsAndAssemblyRules) {
  Part p = make_part();
  // The model's index starts at 4 and is expected at 5, one step for the single tolerance that the
  // test makes the step create.
  zjhost::set_object_attribute(p.model, TOL_FEAT_model_atts::subtol_indexAttId.id, 4);
  // A size tolerance of a feature of subtype 7 becomes a tolerance.
  tag_t sized = p.feature(7);
  tag_t old_size = p.entity(25);
  obj(sized).tol_of_size = old_size;
  // The new tolerance must take over this index 2, so it keeps its place among the sub-features.
  obj(old_size).subfeature_index = 2;
  // A length to move into the feature caches of the design.
  tag_t lengthy = p.feature();
  tag_t design = zjhost::tol::new_design(lengthy);
  // One cache in the design means one expected length call, which carries the identifier 3 and the
  // value 12.5 set on the feature below.
  zjhost::tol::design(design).caches = {601};
  obj(lengthy).fc_length_ident = 3;
  obj(lengthy).has_size_attr = true;
  obj(lengthy).size_attr = 12.5;
  // A datum feature of kind 6 with two bodies, and frames without a unit.
  tag_t datum = p.feature();
  obj(datum).datum_kind = 6;
  obj(datum).datum_bodies = {801, 802, 803};
  // Only body 801 has records, so the first retype call lists 901 and 902. Body 802 still gets a
  // call of its own, and 803, the third, gets none.
  obj(801).frecs = {901, 902};
  tag_t fcf = p.entity(254, FCFClassId);
  tag_t inch_fcf = p.entity(254, FCFClassId);
  // A unit that is already set has to survive; only the frame without one takes the part's unit.
  obj(inch_fcf).fcf_unit = 1;
  obj(datum).fcfs = {fcf, inch_fcf};
  // An assembly feature whose rule's face map differs from its design's.
  tag_t assembly = p.feature();
  tag_t assembly_design = zjhost::tol::new_design(assembly);
  zjhost::tol::new_rule(assembly_design, true);
  obj(assembly).assembly = true;
  // Differs from the face map of the rule, which is what triggers the fix-up; the value has to
  // arrive there as the second argument.
  obj(assembly_design).face_map = 4711;
  const std::size_t blocks = zjhost::live_blocks();

  tol_feat_convert_feature_details(p.part);
  ASSERT_EQ(obj(sized).tolerances.size(), 1u);
  tag_t tolerance = obj(sized).tolerances[0];
  EXPECT_EQ(obj(sized).tol_of_size, NULL_TAG);
  EXPECT_EQ(obj(tolerance).subfeature_index, 2);
  EXPECT_EQ(OM_ask_int(TAG_ask_pointer_of_tag(p.model), TOL_FEAT_model_atts::subtol_indexAttId), 5);
  // The sized feature was created with subtype 7 and ends with subtype 4 once its size has become
  // a tolerance.
  EXPECT_EQ(RM_ask_entity_subtype(sized), 4);
  EXPECT_EQ(zjhost::journal().calls_of("TOL_FEAT__remove_subfeature_from_set")[0].line(),
            "TOL_FEAT__remove_subfeature_from_set(" + str(sized) + ", " + str(old_size) + ", 1)");
  const auto cache = zjhost::journal().calls_of("FEAT_CACHE_add_length_param");
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache[0].args[1], "3");
  EXPECT_EQ(cache[0].args[3], "12.5");
  // The length has moved into the cache, so the attribute is gone from the feature.
  EXPECT_FALSE(obj(lengthy).has_size_attr);
  const auto retyped = zjhost::journal().calls_of("TOL_FEAT_retype_model_features");
  ASSERT_EQ(retyped.size(), 2u);  // the first two bodies
  EXPECT_EQ(retyped[0].line(), "TOL_FEAT_retype_model_features(2, \"901,902\")");
  EXPECT_EQ(obj(fcf).fcf_unit, 2);  // a metric part
  EXPECT_EQ(obj(inch_fcf).fcf_unit, 1);
  const auto fixups = zjhost::journal().calls_of("FEAT_design_fixup_assy_rule_data");
  ASSERT_EQ(fixups.size(), 1u);
  EXPECT_EQ(fixups[0].line(), "FEAT_design_fixup_assy_rule_data(" + str(assembly_design) + ", 4711, 0, false)");
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_SPLINE_GEAR_add_rules"), 1u);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

}  // namespace

namespace {

TEST(TolFeatTerminator, AForeignTerminatorIsReplacedAtItsFirstReferenceOfEachAttribute) {
  zjhost::testing::reset();
  PartBuilder other;
  other.entity(25, 0).as("foreign");
  other.build();
  PartBuilder b;
  b.workPart().version(41);
  Part p;
  p.part = b.build();
  p.model = p.feature(0, TOL_FEAT_specificationClassId);
  zjhost::pmi::set_tolerance_model(p.part, p.model, NULL_TAG, {}, NULL_TAG, {});
  tag_t foreign = other.tag("foreign");
  // The terminator in use now belongs to another part, the condition under which the step makes
  // one of its own.
  zjhost::tol::set_global_terminator(p.part, foreign);
  // A holder of the terminator in a tag, a tag array (twice), a pointer and a pointer array.
  const Orv::OM::AttributeId single{zjhost::attribute_id("TOL_TERM_holder", "single", true)};
  const Orv::OM::AttributeId tags{zjhost::attribute_id("TOL_TERM_holder", "tags", true)};
  const Orv::OM::AttributeId pointer{zjhost::attribute_id("TOL_TERM_holder", "pointer", true)};
  const Orv::OM::AttributeId pointers{zjhost::attribute_id("TOL_TERM_holder", "pointers", true)};
  zjhost::set_attribute_type(single, 9);
  zjhost::set_attribute_type(tags, 9);
  zjhost::set_attribute_type(pointer, 4);
  zjhost::set_attribute_type(pointers, 4);
  tag_t holder = zjhost::tol::new_object(zjhost::register_host_class("TOL_TERM_holder", "Orv::OM::TaggedObject"));
  Orv::OM::Object* h = TAG_ask_pointer_of_tag(holder);
  Orv::OM::Object* old = TAG_ask_pointer_of_tag(foreign);
  OM_set_tag(h, single, foreign);
  // The tag 5 is unrelated and comes first, so the replacement is expected at index 1 while the
  // second foreign entry at index 2 stays.
  const tag_t twice[3] = {5, foreign, foreign};
  OM_set_tags(h, tags, 0, 3, twice);
  OM_set_pointer(h, pointer, old);
  Orv::OM::Object* const ptrs[2] = {old, old};
  OM_set_pointers(h, pointers, 0, 2, ptrs);

  tol_feat_replace_foreign_terminator(p.part);
  // The new terminator is stored on the model, and the tag found there must be the one that now
  // stands in the holder.
  tag_t circle = OM_ask_tag(TAG_ask_pointer_of_tag(p.model), TOL_FEAT_specification::circle_terminatorAttId);
  ASSERT_NE(circle, NULL_TAG);
  EXPECT_EQ(OM_ask_tag(h, single), circle);
  tag_t now[3];
  OM_ask_tags(h, tags, 0, 3, now);
  EXPECT_EQ(std::vector<tag_t>(now, now + 3), (std::vector<tag_t>{5, circle, foreign}));
  // Pointers are treated differently from tags: the first reference of each attribute is set to
  // null and not turned to the new terminator.
  EXPECT_EQ(OM_ask_pointer(h, pointer), nullptr);
  Orv::OM::Object* after[2];
  OM_ask_pointers(h, pointers, 0, 2, after);
  EXPECT_EQ(after[0], nullptr);
  EXPECT_EQ(after[1], old);

  // A terminator of the part itself is left.
  zjhost::tol::set_global_terminator(p.part, p.entity(25));
  tol_feat_replace_foreign_terminator(p.part);
  // The single creation is that of the first run, so the run with the part's own terminator made
  // none.
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_create_circle_terminator"), 1u);
}

}  // namespace
