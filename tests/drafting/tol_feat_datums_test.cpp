// Member lists of tolerance instances and their dimensions, datums made for features
// with parameters (references redirected to them), the interrupted keyword and the
// tolerance types of patterns.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Builds small parts by hand in the zjhost test host, runs steps of the tolerance-feature
// conversion on them and compares object state, logged tags and journalled calls with what is
// expected. TolPart makes typed entities in a part, the list helpers read and write the member
// list behind a container, and DatumPart adds a feature that has parameters. The state lives in
// the host and is looked up from a tag by obj and ptr, so a test begins with a host reset, mostly
// through tol_part. The text-form test at the end runs the complete conversion on a part read from
// a fixture.
zjhost::tol::Object& obj(tag_t t) { return zjhost::tol::object(t); }
// Attributes are reached through the object pointer, while the tolerance state is reached through
// obj, so setting up one object often takes both.
Orv::OM::Object* ptr(tag_t t) { return TAG_ask_pointer_of_tag(t); }

// Copying this copies two tags and not the part behind them, which lets datum_part assign one into
// the base of a DatumPart.
struct TolPart {
  tag_t part = NULL_TAG;
  tag_t model = NULL_TAG;
  // Creates the entity with subtype 0 and then changes its class, so part has to be set before the
  // call. The tests pair type 248 with instance classes, 251 with features and the model, 254 with
  // FCF and 159 with single frames.
  tag_t entity(int type, Orv::OM::ClassId cls) {
    tag_t e = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part), type, 0);
    RM_change_entity_class(e, cls, -1, nullptr);
    return e;
  }
  // Shares type 251 with the model; only the class tells the two apart, which is how the text-form
  // test finds its model.
  tag_t feature() { return entity(251, TOL_FEAT_featureClassId); }
};

// Resets the host first, so whatever a test needs must be created after this call. With with_model
// false, model stays NULL_TAG and no tolerance model is set on the part.
TolPart tol_part(bool with_model = true) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(37);
  TolPart t;
  t.part = b.build();
  if (with_model) {
    t.model = t.entity(251, TOL_FEAT_specificationClassId);
    // Creating the entity only gives the part an object of that class; this call makes it the
    // part's tolerance model.
    zjhost::pmi::set_tolerance_model(t.part, t.model, NULL_TAG, {}, NULL_TAG, {});
  }
  return t;
}

// Copies the members in stored order and keeps NULL_TAG slots, so positions can be compared. A
// container without a list gives an empty vector, the same as a list without members.
std::vector<tag_t> members_of(tag_t container) {
  Orv::OM::Object* list = ANNOT_container_ask_member_list(ptr(container));
  if (list == nullptr) return {};
  const int n = OM_ask_array_length(list, ANNOT_base_member_list::membersAttId);
  std::vector<tag_t> out(static_cast<std::size_t>(n));
  // With no members the read is skipped, because data() of an empty vector may be null.
  if (n > 0) OM_ask_tags(list, ANNOT_base_member_list::membersAttId, 0, n, out.data());
  return out;
}
// Needs a container that has a list: the list pointer is passed on without the null check that
// members_of makes.
Orv::OM::ClassId list_class(tag_t container) {
  return OM_ask_object_class(ANNOT_container_ask_member_list(ptr(container)));
}
// Fills a new list of exactly the given class and then sets it as the container's list pointer.
// The class is free to choose, so a test can start from a class that the step has to change. For
// empty members the attribute is left unset.
void give_list(tag_t container, Orv::OM::ClassId cls, const std::vector<tag_t>& members) {
  Orv::OM::Object* list = OM_create_object(cls);
  if (!members.empty())
    OM_set_tags(list, ANNOT_base_member_list::membersAttId, 0, static_cast<int>(members.size()), members.data());
  OM_set_pointer(ptr(container), ANNOT_container::listAttId, list);
}
tag_t dimension() { return zjhost::tol::new_object(Orv::Annot::BaseDimensionClassId); }
// Returns the journalled conversion calls in call order, so one comparison checks which dimensions
// were converted, against which feature and in what sequence.
std::vector<std::string> conversions() {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("TOL_FEAT_DIM_convert_to_tol_feat")) out.push_back(c.line());
  return out;
}
// Rebuilds the text that line() gives for such a call and has to match it to the character: tags 5
// and 3 give "TOL_FEAT_DIM_convert_to_tol_feat(5, 3)".
std::string conversion(tag_t dim, tag_t feature) {
  return "TOL_FEAT_DIM_convert_to_tol_feat(" + std::to_string(dim) + ", " + std::to_string(feature) + ")";
}

// The four lists here start in a class other than the one expected afterwards, so lists that are
// left alone cannot pass.
TEST(TolFeatMemberLists, ListsTakeTheirInstanceClassAndDimensionsBecomeToleranceFeatureDimensions) {
  TolPart t = tol_part();
  tag_t feature = t.feature();
  tag_t sub7 = t.feature();
  // Only index 7 is filled, so a later member that is converted against the feature itself shows
  // up as a wrong tag in the journal.
  obj(feature).subfeatures[7] = sub7;
  tag_t d1 = dimension(), d2 = dimension(), d3 = dimension(), done = dimension();
  // This mark is what ends the walk through the plain instance's list further down.
  obj(done).tol_feat_dim = true;

  // A directed-dimension instance with a callout list; a plain one with a list of
  // another class whose members stop at a converted dimension.
  tag_t directed = t.entity(248, TOL_FEAT_tolerance_instanceClassId);
  obj(directed).feature = feature;
  // The flag, not the instance class, selects the directed list class: the next test uses the same
  // class without the flag and gets a callout list.
  OM_set_logical(ptr(directed), TOL_FEAT_feature_instance::is_dir_dimAttId, true);
  give_list(directed, TOL_FEAT_callout_membersClassId, {d1});
  tag_t plain = t.entity(248, TOL_FEAT_target_instanceClassId);
  obj(plain).feature = feature;
  // Traced in order: d2 is member 0 and goes to the feature, d3 goes to sub-feature 7, and done
  // ends the walk. The fresh dimension behind done is therefore not converted, although it carries
  // no mark.
  give_list(plain, ANNOT_base_member_list_c, {d2, d3, done, dimension()});
  // A member instance, a complex instance and a directed ident instance.
  tag_t member = t.entity(248, TOL_FEAT_member_instanceClassId);
  obj(member).feature = feature;
  tag_t note = zjhost::tol::new_object(TOL_FEAT_featureClassId);
  tag_t d4 = dimension();
  // The list starts with an object of the feature class, so d4 in second place must not be
  // converted.
  give_list(member, TOL_FEAT_dir_dim_membersClassId, {note, d4});
  tag_t complex = t.entity(248, TOL_FEAT_complex_instanceClassId);
  // d4 is used a second time, so its absence from the expected calls covers both the member and
  // the complex instance.
  give_list(complex, TOL_FEAT_callout_membersClassId, {d4});
  tag_t ident = t.entity(248, TOL_FEAT_dir_ident_instanceClassId);
  tag_t d5 = dimension();
  obj(ident).feature = feature;
  // This instance gets no member list; its dimension reaches the conversion through this field and
  // gives the last expected call.
  obj(ident).dimension = d5;

  // One call handles all five instances. The expected conversions d1, d2, d3, d5 follow the order
  // in which the instances were created.
  tol_feat_convert_instance_member_lists(t.part);
  EXPECT_EQ(list_class(directed), TOL_FEAT_dir_dim_membersClassId);
  EXPECT_EQ(members_of(directed), std::vector<tag_t>{d1});
  EXPECT_EQ(list_class(plain), TOL_FEAT_callout_membersClassId);
  EXPECT_EQ(members_of(plain)[0], d2);
  EXPECT_EQ(list_class(member), TOL_FEAT_callout_membersClassId);
  EXPECT_EQ(list_class(complex), TOL_FEAT_complex_membersClassId);
  // Member 0 goes to the feature, later ones to its sub-feature 7; a member instance
  // whose first member is no dimension converts none; the complex one none.
  EXPECT_EQ(conversions(), (std::vector<std::string>{conversion(d1, feature), conversion(d2, feature),
                                                     conversion(d3, sub7), conversion(d5, feature)}));
}

// The instance has only its copy attributes. The step has to build the list from them, empty them,
// and then convert the dimension as it does for a list that was there before.
TEST(TolFeatMemberLists, AnInstanceWithoutListGetsOneFromItsCopies) {
  TolPart t = tol_part();
  tag_t feature = t.feature();
  tag_t dim = dimension();
  tag_t fcf1 = t.entity(254, FCFClassId), fcf2 = t.entity(254, FCFClassId);
  tag_t instance = t.entity(248, TOL_FEAT_tolerance_instanceClassId);
  obj(instance).feature = feature;
  OM_set_tag(ptr(instance), TOL_FEAT_feature_instance::dim_copyAttId, dim);
  const tag_t copies[2] = {fcf1, fcf2};
  OM_set_tags(ptr(instance), TOL_FEAT_feature_instance::fcf_copiesAttId, 0, 2, copies);

  tol_feat_convert_instance_member_lists(t.part);
  EXPECT_EQ(list_class(instance), TOL_FEAT_callout_membersClassId);
  // Slot 0 holds the dimension, slot 1 stays empty and the FCF copies start at slot 2. Two copies
  // therefore need 2 + 2 = 4 slots, the 4 passed to the factory below.
  EXPECT_EQ(members_of(instance), (std::vector<tag_t>{dim, NULL_TAG, fcf1, fcf2}));
  EXPECT_EQ(zjhost::journal().calls_of("Orv::TOL_FEAT_callout_membersFactory::from_data")[0].line(),
            "Orv::TOL_FEAT_callout_membersFactory::from_data(4, \"Ask Feat Inst Methods CB\")");
  // The copies move into the list and are not kept twice: the tag is cleared here and the array is
  // emptied below.
  EXPECT_EQ(OM_ask_tag(ptr(instance), TOL_FEAT_feature_instance::dim_copyAttId), NULL_TAG);
  EXPECT_EQ(OM_ask_array_length(ptr(instance), TOL_FEAT_feature_instance::fcf_copiesAttId), 0);
  // Once for the instance, not once for each of the three objects placed in its list.
  EXPECT_EQ(zjhost::journal().count("ANN_BASE_refresh_origin_cache"), 1u);
  EXPECT_EQ(conversions(), std::vector<std::string>{conversion(dim, feature)});
}

// A conversion that fails part way must not cost the instance a member: the error reaches the
// caller, and the list still has to hold the dimension afterwards.
TEST(TolFeatMemberLists, AFailedConversionPutsTheDimensionBack) {
  TolPart t = tol_part();
  tag_t feature = t.feature();
  tag_t dim = dimension();
  tag_t instance = t.entity(248, TOL_FEAT_tolerance_instanceClassId);
  obj(instance).feature = feature;
  give_list(instance, TOL_FEAT_callout_membersClassId, {dim});
  // Set up after the list has been built, so the error can only strike inside the step.
  zjhost::faults().raise("TOL_FEAT_DIM_convert_to_tol_feat", 4711);
  EXPECT_THROW(tol_feat_convert_instance_member_lists(t.part), Orv::Error::Exception);
  EXPECT_EQ(members_of(instance), std::vector<tag_t>{dim});
}

// --- Datums -------------------------------------------------------------------------

struct DatumPart : TolPart {
  // The trailing underscore keeps the inherited feature() usable; a field of that same name would
  // hide the method.
  tag_t feature_ = NULL_TAG;
  tag_t parms = NULL_TAG;
};

// Gives the feature parameters but no datum, the starting point from which the step creates one.
// The class of the parameters selects the kind of datum feature under test.
DatumPart datum_part(Orv::OM::ClassId parms_class) {
  DatumPart p;
  // Assigns only the base, leaving the two added fields to the lines below. It has to come first,
  // because tol_part resets the host.
  static_cast<TolPart&>(p) = tol_part();
  p.feature_ = p.feature();
  p.parms = zjhost::tol::new_object(parms_class);
  OM_set_tag(ptr(p.feature_), TOL_FEAT_feature::parmsAttId, p.parms);
  return p;
}

// Covers two runs: the first creates the datum, hands it the parameters and redirects references;
// the second finds the datum in place and must reuse it.
TEST(TolFeatDatums, AFeatureWithParametersGetsADatumAndReferencesFollowIt) {
  DatumPart p = datum_part(TOL_FEAT_datum_ident_parmsClassId);
  obj(p.feature_).owner_kind = 1;
  obj(p.feature_).has_label = true;
  obj(p.feature_).label = "A";
  obj(p.parms).wants_types = true;
  tag_t ident = p.entity(248, TOL_FEAT_ident_instanceClassId);
  tag_t other = p.entity(248, TOL_FEAT_tolerance_instanceClassId);
  obj(p.feature_).instances = {ident, other};
  // A message naming a feature goes, one naming other objects stays.
  tag_t stale = zjhost::tol::new_object(TOL_FEAT_ref_datum_messageClassId);
  tag_t kept = zjhost::tol::new_object(TOL_FEAT_ref_datum_messageClassId);
  // stale takes both entries and kept only the first, the parameters. Naming the feature is thus
  // what removes a message, even when the feature is not the first entry.
  const tag_t named[2] = {p.parms, p.feature_};
  OM_set_tags(ptr(stale), TOL_FEAT_ref_datum_message::datumsAttId, 0, 2, named);
  OM_set_tags(ptr(kept), TOL_FEAT_ref_datum_message::datumsAttId, 0, 1, named);
  obj(p.feature_).messages = {stale, kept};
  // A transform holds the feature twice; an axis directly and, in an attribute walked
  // before, through a nested object; a multiple reference in a pointer array.
  const Orv::OM::AttributeId ref = zjhost::attribute_id("XFORM", "tol_ref", true);
  const Orv::OM::AttributeId ref2 = zjhost::attribute_id("XFORM", "tol_ref2", true);
  const Orv::OM::AttributeId inner = zjhost::attribute_id("AXIS", "tol_inner", true);
  const Orv::OM::AttributeId nested_ref = zjhost::attribute_id("TOL_NESTED_holder", "tol_ref", true);
  const Orv::OM::AttributeId multi = zjhost::attribute_id("TOL_FEAT_multiple_reference", "tol_refs", true);
  // The attributes written below with OM_set_tag get type 9, and the one written with
  // OM_set_pointers gets type 4.
  zjhost::set_attribute_type(ref, 9);
  zjhost::set_attribute_type(ref2, 9);
  zjhost::set_attribute_type(inner, 9);
  zjhost::set_attribute_type(nested_ref, 9);
  zjhost::set_attribute_type(multi, 4);
  // Of the attributes here only inner gets this property, and the reference behind it, in nested,
  // is the one expected to move.
  zjhost::modeling::set_attribute_property(inner, 0x10000);
  tag_t xform = zjhost::tol::new_object(Orv::XFORM_ClassId);
  OM_set_tag(ptr(xform), ref, p.feature_);
  OM_set_tag(ptr(xform), ref2, p.feature_);
  tag_t axis = zjhost::tol::new_object(AXIS_ClassId);
  tag_t nested = zjhost::tol::new_object(zjhost::register_host_class("TOL_NESTED_holder", "Orv::OM::TaggedObject"));
  OM_set_tag(ptr(axis), inner, nested);
  OM_set_tag(ptr(nested), nested_ref, p.feature_);
  // The axis refers to itself, so a walk that followed this reference without noting where it had
  // been would not end.
  OM_set_tag(ptr(axis), zjhost::attribute_id("AXIS", "tol_loop", true), axis);
  const Orv::OM::AttributeId direct = zjhost::attribute_id("AXIS", "tol_direct", true);
  OM_set_tag(ptr(axis), direct, p.feature_);
  tag_t multiple = zjhost::tol::new_object(TOL_FEAT_multiple_referenceClassId);
  // The null entry comes first, so the replacement has to pass over it and happen at index 1.
  Orv::OM::Object* const pointers[2] = {nullptr, ptr(p.feature_)};
  OM_set_pointers(ptr(multiple), multi, 0, 2, pointers);

  tol_feat_create_datums(p.part);
  ASSERT_EQ(obj(p.feature_).datums.size(), 1u);
  const tag_t datum = obj(p.feature_).datums[0];
  EXPECT_EQ(OM_ask_tag(ptr(datum), TOL_FEAT_datum::parmsAttId), p.parms);
  // The parameters move instead of being shared: the datum now has them and the feature's
  // attribute is cleared.
  EXPECT_EQ(OM_ask_tag(ptr(p.feature_), TOL_FEAT_feature::parmsAttId), NULL_TAG);
  // The next test gets 102 alone, without the owner kind, label and wants_types set up above, so
  // 113 depends on that setup.
  EXPECT_EQ(obj(datum).flags, (std::set<int>{102, 113}));
  EXPECT_EQ(obj(datum).datum_types, std::vector<int>{4});
  EXPECT_EQ(obj(ident).datum, datum);
  // Both instances belong to the same feature, but only the one of the ident class is given the
  // datum.
  EXPECT_EQ(obj(other).datum, NULL_TAG);
  EXPECT_EQ(obj(p.feature_).messages, std::vector<tag_t>{kept});
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_link_user_defined_object"), 1u);
  // The walk of an object stops at its first replacement.
  EXPECT_EQ(OM_ask_tag(ptr(xform), ref), datum);
  EXPECT_EQ(OM_ask_tag(ptr(xform), ref2), p.feature_);
  // For the axis the first replacement lies inside nested, which is why its own direct reference,
  // checked next, still names the feature.
  EXPECT_EQ(OM_ask_tag(ptr(nested), nested_ref), datum);
  EXPECT_EQ(OM_ask_tag(ptr(axis), direct), p.feature_);
  Orv::OM::Object* after[2];
  OM_ask_pointers(ptr(multiple), multi, 0, 2, after);
  EXPECT_EQ(after[1], ptr(datum));
  // Only the new datum is logged; the feature and the objects whose references moved are not.
  EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{datum});

  // Run again: the feature has its datum, the label is replaced in the table.
  OM_set_tag(ptr(p.feature_), TOL_FEAT_feature::parmsAttId, p.parms);
  tol_feat_create_datums(p.part);
  EXPECT_EQ(obj(p.feature_).datums.size(), 1u);
  const auto labels = zjhost::journal().calls_of("TOL_FEAT_LABEL_TABLE_new_label");
  ASSERT_EQ(labels.size(), 2u);
  // The third argument is 0 while the datum is new and something else once it existed before the
  // run.
  EXPECT_EQ(labels[0].args[2], "0");
  EXPECT_NE(labels[1].args[2], "0");
}

// A single frame (a frame base too) naming the feature follows the datum for both kinds
// of parameters; its datum members are walked only for a co-datum feature.
TEST(TolFeatDatums, CoDatumFeaturesRedirectSingleFramesThroughTheirDatumMembers) {
  // Each pass builds a new part, since datum_part resets the host, so the datum count of 1 holds
  // for both passes.
  for (bool co_datum : {true, false}) {
    SCOPED_TRACE(co_datum ? "co-datum" : "datum identifier");
    DatumPart p = datum_part(co_datum ? TOL_FEAT_co_datum_parmsClassId : TOL_FEAT_datum_ident_parmsClassId);
    const Orv::OM::AttributeId ref = zjhost::attribute_id("TOL_FEAT_drf_single", "tol_ref", true);
    const Orv::OM::AttributeId member_ref = zjhost::attribute_id("TOL_DATUM_member", "tol_ref", true);
    tag_t frame = p.entity(159, TOL_FEAT_drf_singleClassId);
    OM_set_tag(ptr(frame), ref, p.feature_);
    tag_t member = zjhost::tol::new_object(zjhost::register_host_class("TOL_DATUM_member", "Orv::OM::TaggedObject"));
    OM_set_tag(ptr(member), member_ref, p.feature_);
    // The member is reachable from the frame only through this list, so its reference shows
    // whether the datum members were walked.
    obj(frame).datum_members = {member};
    tag_t plain = zjhost::tol::new_object(zjhost::register_host_class("TOL_PLAIN_holder", "Orv::OM::TaggedObject"));
    // A reference held by a class registered just for this test; it must stay on the feature,
    // because redirection is limited to certain classes.
    OM_set_tag(ptr(plain), zjhost::attribute_id("TOL_PLAIN_holder", "tol_ref", true), p.feature_);

    tol_feat_create_datums(p.part);
    ASSERT_EQ(obj(p.feature_).datums.size(), 1u);
    const tag_t datum = obj(p.feature_).datums[0];
    EXPECT_EQ(obj(datum).flags, std::set<int>{102});
    EXPECT_EQ(OM_ask_tag(ptr(frame), ref), datum);
    EXPECT_EQ(OM_ask_tag(ptr(member), member_ref), co_datum ? datum : p.feature_);
    EXPECT_EQ(OM_ask_tag(ptr(plain), zjhost::attribute_id("TOL_PLAIN_holder", "tol_ref", true)), p.feature_);
  }
}

// The feature has no parameters, so no datum is created for it, and its message names no object,
// so no message has to go.
TEST(TolFeatDatums, NothingChangedLogsNoDatum) {
  TolPart t = tol_part();
  tag_t feature = t.feature();
  // This datum is not tied to the feature; its mere presence must not cause logging. 126 is also
  // the kind that the text-form test shows for a created datum.
  zjhost::tol::new_datum(t.part, 126);
  obj(feature).messages = {zjhost::tol::new_object(TOL_FEAT_ref_datum_messageClassId)};
  tol_feat_create_datums(t.part);
  EXPECT_TRUE(zjhost::logged_to_update().empty());
  EXPECT_EQ(zjhost::journal().count("Orv::TOL_FEAT_datumFactory::create_datum"), 0u);
}

// --- The interrupted keyword and pattern types -------------------------------------------

TEST(TolFeatInterrupted, TheKeywordIsAddedOnceAndFeaturesWithDesignsMarked) {
  TolPart t = tol_part();
  obj(t.model).keyword_table = true;
  // designed has a design, by_definition reaches one through another object, plain has none, and
  // kind2 has one of kind 2. Only the first two are to be marked.
  tag_t designed = t.feature(), plain = t.feature(), by_definition = t.feature(), kind2 = t.feature();
  obj(designed).design = zjhost::tol::new_design(designed);
  obj(kind2).design = zjhost::tol::new_design(kind2);
  zjhost::tol::design(obj(kind2).design).kind = 2;
  tag_t definition = zjhost::tol::new_object(TOL_FEAT_featureClassId);
  // The path to follow is by_definition, then definition, then designed, whose design counts for
  // by_definition too.
  obj(definition).feature = designed;
  obj(by_definition).geometric_definition = definition;
  // Compared again after the step, so texts allocated while the keyword is copied have to be
  // freed.
  const int texts = zjhost::rm::live_texts();

  tol_feat_add_interrupted_keyword(t.part);
  const tag_t table = TOL_FEAT_MODEL_ask_keyword_table(t.model);
  EXPECT_TRUE(TOL_FEAT_KEYWORD_TABLE_has_keyword(table, 20));
  // The status 20 is the same number as the keyword added to the table.
  EXPECT_EQ(obj(designed).update_status, std::set<int>{20});
  EXPECT_EQ(obj(by_definition).update_status, std::set<int>{20});
  EXPECT_TRUE(obj(plain).update_status.empty());
  EXPECT_TRUE(obj(kind2).update_status.empty());
  // Every tolerance feature refreshes its keywords, the model too.
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_refresh_keywords"), 5u);
  ASSERT_EQ(zjhost::logged_to_delete().size(), 1u);
  // The table logged for deletion is the temporary one the keyword came from, not the one the
  // model keeps.
  EXPECT_NE(zjhost::logged_to_delete()[0], table);
  EXPECT_EQ(zjhost::rm::live_texts(), texts);

  // The table has the keyword now: nothing more is made.
  tol_feat_add_interrupted_keyword(t.part);
  // The journal still holds the first run's call, so a count of 1 means that the second run
  // created no table.
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT__create_keyword_table"), 1u);
}

TEST(TolFeatInterrupted, ANewTableWithoutTheKeywordOrAFailedOneAddsNothing) {
  TolPart t = tol_part();
  obj(t.model).keyword_table = true;
  tag_t feature = t.feature();
  obj(feature).design = zjhost::tol::new_design(feature);
  // The scripted answer 3 makes the creation fail in the first run. No table results, so there is
  // nothing to log for deletion.
  zjhost::answers().push_int("TOL_FEAT__create_keyword_table", 3);
  tol_feat_add_interrupted_keyword(t.part);
  EXPECT_TRUE(zjhost::logged_to_delete().empty());
  // In the second run a table is made but offers only keyword 7. It is logged for deletion, and
  // nothing is added to the model's table.
  zjhost::tol::set_default_keywords({{7, {"OTHER", "OTHER", ""}}});
  tol_feat_add_interrupted_keyword(t.part);
  EXPECT_EQ(zjhost::logged_to_delete().size(), 1u);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_KEYWORD_TABLE_add_keyword"), 0u);
  EXPECT_TRUE(obj(feature).update_status.empty());
}

TEST(TolFeatPatternTypes, PatternFeaturesGetType24RulesCopiedFromType16) {
  TolPart t = tol_part();
  obj(t.model).rules_table = true;
  const tag_t table = TOL_FEAT_MODEL_ask_rules_table(t.model);
  tag_t copied = t.feature(), present = t.feature(), none = t.feature(), single = t.feature();
  obj(copied).pattern_kind = 2;
  obj(copied).feature_type = 7;
  obj(present).pattern_kind = 3;
  obj(present).feature_type = 8;
  obj(none).pattern_kind = 2;
  obj(none).feature_type = 9;
  obj(single).pattern_kind = 1;
  // The first number is matched with the feature type and the second is the tolerance type. For
  // type 7 the row with 16 is copied with 24 in its place and the other four numbers unchanged;
  // type 8 already has its row with 24, and type 9 has no row to copy.
  obj(table).rules = {{7, 16, 0, 2, -1, 4}, {8, 24, 0, 3, -1, 4}};
  const int blocks = zjhost::live_blocks();

  tol_feat_fix_pattern_tolerance_types(t.part);
  EXPECT_EQ(obj(table).rules, (std::vector<std::vector<int>>{
                                  {7, 16, 0, 2, -1, 4}, {8, 24, 0, 3, -1, 4}, {7, 24, 0, 2, -1, 4}}));
  // Logging follows the pattern kind and not whether a rule was added: none gains no rule and is
  // still logged, while single, of kind 1, is not.
  EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{copied, present, none}));
  EXPECT_EQ(zjhost::live_blocks(), blocks);

  // Type 24 already available: nothing to do.
  obj(table).allowed_types = {24};
  tol_feat_fix_pattern_tolerance_types(t.part);
  // Still the three tags of the first run, so the second run logged nothing.
  EXPECT_EQ(zjhost::logged_to_update().size(), 3u);
}

TEST(TolFeatModel, NoModelMeansNoKeywordOrPatternWork) {
  TolPart t = tol_part(false);
  tag_t feature = t.feature();
  // Kind 2 gets a feature logged in the test above, where model and rules table exist, so the
  // empty log here comes from the absent model.
  obj(feature).pattern_kind = 2;
  tol_feat_add_interrupted_keyword(t.part);
  tol_feat_fix_pattern_tolerance_types(t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT__create_keyword_table"), 0u);
  EXPECT_TRUE(zjhost::logged_to_update().empty());
  EXPECT_TRUE(zjhost::logged_to_delete().empty());
}

// --- A version-38 part in its text form -------------------------------------------------

// The shipped tolerance part: a model, a feature with datum-identifier parameters and
// no datum, another feature, and a transform and a multiple reference that refer to
// the first. Its last save is older than 18.0.5.1, so the datum is made and the
// references move to it (only the first of the multiple reference's two).
TEST(TolFeatFixture, AVersion38PartGetsItsDatum) {
  zjhost::testing::reset();
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/tolerance-v38.json");
  // Stops here when the fixture cannot be opened, before an empty text reaches the reader.
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const tag_t part = zjhost::text_form::read(text.str());
  tag_t model = NULL_TAG;
  // Looks at the entities of type 251 and keeps the one of the specification class; the ordinary
  // features have the same type.
  tol_feat_for_each_entity("test", part, 251, [&model](tag_t e) {
    if (zjhost::class_of_tag(e) == TOL_FEAT_specificationClassId) model = e;
  });
  ASSERT_NE(model, NULL_TAG);
  zjhost::pmi::set_tolerance_model(part, model, NULL_TAG, {}, NULL_TAG, {});
  // Taken after the model has been set, so that setting it does not appear in the difference.
  const auto before = zjhost::text_form::snapshot(part);
  TOL_FEAT_part_convert(38);
  // The model's keyword table and the new default table it takes keyword 20 from (the
  // latter logged for deletion) appear too.
  EXPECT_EQ(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)),
            "entity 1 -> 1 type 251 subtype 0\n"
            "  keyword_table: + {\"tag\": 8}\n"
            "  tolerance: + {\"attribute_flags\": 512, \"keyword_table\": true}\n"
            "entity 2 -> 2 type 251 subtype 0\n"
            "  attribute TOL_FEAT_feature::parms: {\"tag\": 4} -> {\"tag\": 0}\n"
            "  tolerance: + {\"attribute_flags\": 512, \"datums\": [{\"tag\": 7}]}\n"
            "entity 3 -> 3 type 251 subtype 0\n"
            "  tolerance: + {\"attribute_flags\": 512}\n"
            "object 5 -> 5 class XFORM\n"
            "  attribute XFORM::feature: {\"tag\": 2} -> {\"tag\": 7}\n"
            "object 6 -> 6 class TOL_FEAT_multiple_reference\n"
            "  attribute TOL_FEAT_multiple_reference::features: {\"tags\": [3, 2, 2]} -> {\"tags\": [3, 7, 2]}\n"
            "object created -> 7 class TOL_FEAT_datum\n"
            "  attribute TOL_FEAT_datum::parms: + {\"tag\": 4}\n"
            "  tolerance: + {\"flags\": [102], \"kind\": 126}\n"
            "object created -> 8 class TOL_FEAT_keyword_table\n"
            "  tolerance: + {\"keywords\": [[20, \"INTERRUPTED\", \"INTERRUPTED\", \"<INT>\"]]}\n"
            "object created -> 9 class TOL_FEAT_keyword_table\n"
            "  tolerance: + {\"keywords\": [[20, \"INTERRUPTED\", \"INTERRUPTED\", \"<INT>\"]]}\n"
            "part tolerance_datums: + [{\"tag\": 7}]\n");
  // The difference above still shows both tables, 8 and 9, so logging an object for deletion does
  // not remove it at once.
  EXPECT_EQ(zjhost::logged_to_delete().size(), 1u);
}

}  // namespace
