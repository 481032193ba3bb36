// Product manufacturing information: the global set filled from PMI entities and the
// tolerance model, product definitions split per attribute with display annotations,
// display instances, datum targets, region tracking and reading directions, and what
// a host error leaves behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drafting/pmi.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Compared with the file recorded at an exception's locations, so a test can tell that the
// conversion passed the error on and left its own mark.
constexpr const char* kStamp = "varnel/no/ind/pmi_convert";

// A retired entity is logged, and its tag still answers queries: the tests read a model's
// attributes after this has returned true for it.
bool logged(tag_t t) { return UPDATE_is_entity_logged_to_delete(t); }
// Holds the calls of one function name, so comparing two results says nothing about the order
// between different functions.
std::vector<std::string> journal_of(const char* name) {
  std::vector<std::string> lines;
  for (const zjhost::Call& c : zjhost::journal().calls_of(name)) lines.push_back(c.line());
  return lines;
}
// Builds the text the journal gives a call whose arguments are all tags: line("f", {5, 7}) is
// "f(5, 7)". Calls that also take flags or numbers are spelled out in the tests instead.
std::string line(const std::string& name, std::vector<tag_t> args) {
  std::string s = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::to_string(args[i]);
  return s + ")";
}
// The builder sets type and subtype; the class is changed afterwards because this needs a tag,
// which the tests look up after build().
void as_class(tag_t entity, Orv::OM::ClassId cls) { RM_change_entity_class(entity, cls, -1, nullptr); }
// Copies the host's array and frees it at once, so the caller owns nothing and the block counts
// are not disturbed. A count of zero gives an empty vector.
std::vector<tag_t> attributes_of(tag_t model) {
  int n = 0;
  tag_t* a = nullptr;
  SMRT_MODEL_ask_attributes(model, &n, &a);
  std::vector<tag_t> v(a, a + n);
  SM_free(a);
  return v;
}
bool stamped(const Orv::Error::Exception& e) {
  for (const auto& [file, line] : e.Locations())
    if (file == kStamp) return true;
  return false;
}

// Three runs, with a reset between them so that the part and the journal start afresh: no
// qualifying entity, a full mix, and a host that returns no set.
TEST(PmiGlobalSet, PmiEntitiesAndTheToleranceModelJoinTheSetMadeForThem) {
  {
    PartBuilder b;
    b.workPart().version(42).entity(25, 1);
    tag_t part = b.build();
    pmi_populate_globalset();
    EXPECT_EQ(zjhost::journal().count("PMI_GLOBALSET_create"), 0u);
    EXPECT_EQ(zjhost::pmi::global_set(part), NULL_TAG);
  }
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(42);
  // Three subtypes of 158, of which 0 and 1 are expected in the set and 2 is not. The 155 entities
  // vary in subtype and class: "tolerance" shares subtype 4 with "att" and differs by class, so
  // subtype alone must not admit it.
  b.entity(158, 0).as("d0").entity(158, 1).as("d1").entity(158, 2).as("d2");
  b.entity(155, 4).as("att").entity(155, 5).as("model_att").entity(155, 4).as("tolerance").entity(155, 6).as("other");
  tag_t part = b.build();
  as_class(b.tag("att"), SMSP_ATTClassId);
  as_class(b.tag("model_att"), SMRT_MODEL_attributesClassId);
  as_class(b.tag("tolerance"), TOL_FEAT_toleranceClassId);
  // These numbers belong to no entity of the builder, so finding them among the members shows that
  // they came from the tolerance model.
  zjhost::pmi::set_tolerance_model(part, 901, 911, {912, 913}, 921, {922});

  pmi_populate_globalset();

  tag_t set = zjhost::pmi::global_set(part);
  ASSERT_NE(set, NULL_TAG);
  // Compared in order as well as content: the 158 entities, then the 155 entities, then the
  // tolerance model's tags. "d2", "tolerance" and "other" must be absent.
  EXPECT_EQ(zjhost::pmi::global_set_members(set),
            (std::vector<tag_t>{b.tag("d0"), b.tag("d1"), b.tag("att"), b.tag("model_att"), 901, 911, 912, 913, 921, 922}));
  // "att" joins the set too but gets no requirement number.
  EXPECT_EQ(journal_of("SMRT_MODEL_assign_requirement_number"),
            std::vector<std::string>{line("SMRT_MODEL_assign_requirement_number", {b.tag("model_att")})});
  EXPECT_FALSE(zjhost::part_transient(part));

  // A host that makes no set: nothing is added.
  zjhost::testing::reset();
  PartBuilder c;
  // Subtype 0 qualifies, as "d0" did above, so the step gets as far as asking for a set.
  c.workPart().version(42).entity(158, 0);
  part = c.build();
  zjhost::answers().push_int("PMI_GLOBALSET_create", 0);
  pmi_populate_globalset();
  EXPECT_EQ(zjhost::journal().count("PMI_GLOBALSET_add_member"), 0u);
}

// A model and its instances in a version-42 work part.
struct Model {
  tag_t part = NULL_TAG;
  tag_t view = NULL_TAG;
  tag_t model = NULL_TAG;
  std::vector<tag_t> attributes;
  // In creation order; the second, when there is one, is the view-dependent one.
  std::vector<tag_t> instances;
};
// Builds the part first and the model on top of its tags. Every instance refers to the first
// attribute, so after a split one new definition matches the instance's own attribute and the
// others do not. Zero is allowed for either count.
Model make_model(int attributes, int instances) {
  Model m;
  PartBuilder b;
  b.workPart().version(42);
  for (int i = 0; i < attributes; ++i) b.entity(155, 4).as("a" + std::to_string(i));
  b.entity(60).as("view");
  m.part = b.build();
  m.view = b.tag("view");
  for (int i = 0; i < attributes; ++i) {
    m.attributes.push_back(b.tag("a" + std::to_string(i)));
    as_class(m.attributes.back(), SMSP_ATTClassId);
  }
  m.model = zjhost::pmi::add_product_definition(m.part, true, m.attributes);
  for (int i = 0; i < instances; ++i) {
    zjhost::pmi::Instance inst;
    inst.attribute = m.attributes.empty() ? NULL_TAG : m.attributes[0];
    // A different value per instance, 7 then 8, lets a test trace a display back to the instance
    // it came from.
    inst.settings[0] = 7 + i;
    inst.objects = {m.view};
    if (i == 1) inst.views = {m.view};
    m.instances.push_back(zjhost::pmi::add_instance(m.model, inst));
  }
  return m;
}

// Two attributes and two instances give two definitions and 2 x 2 = 4 displays. They come instance
// by instance: displays 0 and 1 from the first, 2 and 3 from the second, each pair following the
// order of the definitions.
TEST(PmiProductDefinitions, AModelIsSplitPerAttributeWithADisplayPerInstance) {
  Model m = make_model(2, 2);
  pmi_convert_product_definitions();

  const std::vector<tag_t>& pds = zjhost::pmi::created_pds();
  ASSERT_EQ(pds.size(), 2u);
  EXPECT_EQ(attributes_of(pds[0]), std::vector<tag_t>{m.attributes[0]});
  EXPECT_EQ(attributes_of(pds[1]), std::vector<tag_t>{m.attributes[1]});
  // Two displays per instance, the second aligned under the first.
  std::vector<zjhost::Call> made = zjhost::journal().calls_of("SMSP_PD_create_display_annotation");
  ASSERT_EQ(made.size(), 4u);
  std::vector<tag_t> displays;
  tag_t rm = PART_ask_rm_part_of_part(m.part);
  // The fixture has no entity of type 158, so whatever this walk finds was made by the conversion.
  // The walk starts from the null tag and ends when the null tag comes back.
  for (tag_t e = ES_cycle_entities_by_type(rm, 158, NULL_TAG); e != NULL_TAG; e = ES_cycle_entities_by_type(rm, 158, e))
    displays.push_back(e);
  ASSERT_EQ(displays.size(), 4u);
  zjhost::pmi::Display first = zjhost::pmi::display(displays[0]);
  EXPECT_EQ(first.pd, pds[0]);
  EXPECT_EQ(first.settings[0], 7);
  EXPECT_EQ(first.objects, std::vector<tag_t>{m.view});  // the instance's own attribute
  // This display belongs to the second attribute, while the instance refers to the first, so the
  // instance's objects are not copied to it.
  EXPECT_TRUE(zjhost::pmi::display(displays[1]).objects.empty());
  // The second instance's setting, 7 + 1, reaches the display of its second definition as well.
  EXPECT_EQ(zjhost::pmi::display(displays[3]).settings[0], 8);
  EXPECT_FALSE(ES_VDG_is_dependent(displays[0]));
  EXPECT_TRUE(ES_VDG_is_dependent_in_view(displays[2], m.view));  // the view-dependent instance
  // Alignment stays within an instance: 1 hangs on 0 and 3 on 2, and nothing ties 2 to 1.
  EXPECT_EQ(journal_of("ANN_ORIGIN_align_at_an_offset"),
            (std::vector<std::string>{
                "ANN_ORIGIN_align_at_an_offset(" + std::to_string(displays[1]) + ", " + std::to_string(displays[0]) +
                    ", 1, 0, -1, true)",
                "ANN_ORIGIN_align_at_an_offset(" + std::to_string(displays[3]) + ", " + std::to_string(displays[2]) +
                    ", 1, 0, -1, true)"}));
  // Instances and the model retired; the update lock as found.
  for (tag_t i : m.instances) EXPECT_TRUE(logged(i));
  EXPECT_TRUE(logged(m.model));
  // The attributes now sit in the new definitions, so the retired model must no longer hold them.
  EXPECT_TRUE(attributes_of(m.model).empty());
  EXPECT_FALSE(UPDATE_ask_lock_state());
}

// Two reasons for a model to survive. With a single attribute there is nothing to split, and its
// instance stays too. With reference set links the displays are still made and the instance is
// retired, but the model keeps its attributes.
TEST(PmiProductDefinitions, OneAttributeOrReferenceSetLinksKeepTheModel) {
  {
    Model m = make_model(1, 1);
    pmi_convert_product_definitions();
    EXPECT_EQ(zjhost::journal().count("SMSP_PD_create_display_annotation"), 0u);
    EXPECT_FALSE(logged(m.instances[0]));
    EXPECT_FALSE(logged(m.model));
    EXPECT_EQ(attributes_of(m.model), m.attributes);
  }
  zjhost::testing::reset();
  Model m = make_model(2, 1);
  zjhost::pmi::set_ref_set_links(m.model, 1);
  pmi_convert_product_definitions();
  // One instance times two attributes.
  EXPECT_EQ(zjhost::journal().count("SMSP_PD_create_display_annotation"), 2u);
  EXPECT_TRUE(logged(m.instances[0]));
  EXPECT_FALSE(logged(m.model));
  EXPECT_EQ(attributes_of(m.model), m.attributes);
}

// The occurrence has no attributes of its own, so the definitions must come from its prototype,
// while the instance to convert hangs on the occurrence. The prototype has no instances, so each
// display counted here stems from the occurrence's one.
TEST(PmiProductDefinitions, AnOccurrenceTakesItsPrototypesDefinitions) {
  Model proto = make_model(2, 0);
  // Definitions beside the prototype model that hold its attributes.
  tag_t other0 = zjhost::pmi::add_product_definition(proto.part, false, {proto.attributes[0]}, false);
  tag_t other1 = zjhost::pmi::add_product_definition(proto.part, false, {proto.attributes[1]}, false);
  tag_t occurrence = zjhost::pmi::add_product_definition(proto.part, true, {}, false);
  zjhost::occ::set_occurrence(occurrence, true);
  zjhost::occ::set_prototype(occurrence, proto.model);
  // Expected again as the last argument of each link call below.
  zjhost::occ::set_parent_occurrence(occurrence, 777);
  zjhost::pmi::Instance inst;
  inst.attribute = proto.attributes[1];
  tag_t instance = zjhost::pmi::add_instance(occurrence, inst);

  {
    // The prototype part not loaded: nothing happens.
    zjhost::pmi::set_proto_part_loaded(occurrence, false);
    // This run must leave the fixture untouched, because the same occurrence is converted again
    // once the part counts as loaded.
    pmi_convert_product_definition(occurrence);
    EXPECT_TRUE(zjhost::pmi::created_pds().empty());
    zjhost::pmi::set_proto_part_loaded(occurrence, true);
  }
  pmi_convert_product_definition(occurrence);

  const std::vector<tag_t>& pds = zjhost::pmi::created_pds();
  ASSERT_EQ(pds.size(), 2u);
  // Each converted definition is linked to the first other definition of its attribute
  // (the prototype model, which holds both, is skipped).
  const char* link = "Orv::SMSP_PD_pre_qj4_refFactory::from_source_and_assembly_pd";
  EXPECT_EQ(journal_of(link), (std::vector<std::string>{line(link, {other0, pds[0], 777}), line(link, {other1, pds[1], 777})}));
  EXPECT_EQ(zjhost::journal().count("SMSP_PD_create_display_annotation"), 2u);
  EXPECT_TRUE(logged(instance));
  // Converting the occurrence also retires the prototype model and empties it, since its
  // attributes have moved to the new definitions.
  EXPECT_TRUE(logged(proto.model));
  EXPECT_TRUE(attributes_of(proto.model).empty());
}

// Each allocation of an occurrence's conversion fails in turn: the list of converted
// definitions it cannot hand out raises out of memory, never a write through null, and
// the update lock and the storage are as they were.
TEST(PmiProductDefinitions, AFailedAllocationRestoresTheUpdateLock) {
  int out_of_memory = 0;
  // Once nth exceeds the number of allocations in the run, no refusal happens and the call
  // completes; the checks after the call hold for that case too.
  for (int nth = 1; nth <= 30; ++nth) {
    SCOPED_TRACE(nth);
    zjhost::testing::reset();
    Model proto = make_model(2, 0);
    zjhost::pmi::add_product_definition(proto.part, false, {proto.attributes[0]}, false);
    tag_t occurrence = zjhost::pmi::add_product_definition(proto.part, true, {}, false);
    zjhost::occ::set_occurrence(occurrence, true);
    zjhost::occ::set_prototype(occurrence, proto.model);
    // Taken after the fixture is built and before the fault is armed, so neither the baseline nor
    // the count towards nth includes the fixture's own allocations.
    std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().fail_allocation(nth);
    try {
      pmi_convert_product_definition(occurrence);
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), SM_ERROR_NO_MEMORY);
      ++out_of_memory;
    }
    // A fault that was never reached is still armed here and could otherwise strike the checks.
    zjhost::faults().clear();
    EXPECT_FALSE(UPDATE_ask_lock_state());
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
  // Without this the test would pass even if no refusal had ever surfaced as an exception.
  EXPECT_GE(out_of_memory, 1);
}

// Runs with the lock off and on, because restoring means returning to the caller's state and not
// simply unlocking.
TEST(PmiProductDefinitions, AHostErrorRestoresTheUpdateLockAndIsStamped) {
  for (bool locked_before : {false, true}) {
    SCOPED_TRACE(locked_before);
    zjhost::testing::reset();
    Model m = make_model(2, 2);
    UPDATE_set_lock_state(locked_before);
    std::size_t blocks = zjhost::live_blocks();
    // The third of four displays is the first one of the second instance, so the error arrives
    // with one instance's displays already made.
    zjhost::faults().raise("SMSP_PD_create_display_annotation", 3131, 3);
    try {
      pmi_convert_product_definitions();
      ADD_FAILURE() << "the error did not reach the caller";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 3131);
      EXPECT_TRUE(stamped(e));
    }
    EXPECT_EQ(UPDATE_ask_lock_state() != 0, locked_before);
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

// PMI objects of subtype 4 get their display instances; new definitions of the set's
// displays join the set.
struct Displays {
  // Of the two definitions, p0 holds old_display and both are members of the set beforehand; p1
  // holds display_a and display_c and is new to it.
  tag_t part, set, a, c, tolerance, p0, p1, old_display, display_a, display_c;
};
Displays make_displays() {
  Displays d{};
  PartBuilder b;
  b.workPart().version(45);
  b.entity(155, 4).as("a").entity(155, 4).as("tolerance").entity(155, 4).as("c").entity(155, 5).as("five");
  d.part = b.build();
  d.a = b.tag("a");
  d.c = b.tag("c");
  d.tolerance = b.tag("tolerance");
  // "five" has the right class with subtype 5, and "tolerance" has subtype 4 with another class.
  // Each misses one condition, so neither may be given a display instance.
  for (tag_t t : {d.a, d.c, b.tag("five")}) as_class(t, SMSP_ATTClassId);
  as_class(d.tolerance, TOL_FEAT_toleranceClassId);
  d.set = PMI_GLOBALSET_create(d.part);
  d.p0 = zjhost::pmi::add_product_definition(d.part, false, {}, false);
  d.p1 = zjhost::pmi::add_product_definition(d.part, false, {}, false);
  d.old_display = zjhost::pmi::add_instance(d.p0, {});
  zjhost::pmi::Instance combined;
  // Marks display_a alone as combined, which sets it apart from display_c under the same
  // definition.
  combined.combined = true;
  d.display_a = zjhost::pmi::add_instance(d.p1, combined);
  d.display_c = zjhost::pmi::add_instance(d.p1, {});
  for (tag_t t : {d.old_display, d.display_a, d.display_c}) zjhost::pmi::set_pmi_display(t, t == d.old_display ? d.p0 : d.p1);
  PMI_GLOBALSET_add_member(d.set, d.old_display);
  PMI_GLOBALSET_add_member(d.set, d.p0);
  zjhost::pmi::set_display_of(d.a, d.display_a);
  zjhost::pmi::set_display_of(d.c, d.display_c);
  // The setup itself calls PMI_GLOBALSET_add_member twice; without clearing, those calls would
  // appear among the step's own.
  zjhost::journal().clear();
  return d;
}

TEST(PmiDisplayInstances, EachPmiObjectGetsItsDisplayAndNewDefinitionsJoinTheSet) {
  Displays d = make_displays();
  pmi_add_display_instances();

  EXPECT_EQ(journal_of("Orv::PMI::AddPMIDisplayInstance"),
            (std::vector<std::string>{"Orv::PMI::AddPMIDisplayInstance(" + std::to_string(d.a) + ", true)",
                                      "Orv::PMI::AddPMIDisplayInstance(" + std::to_string(d.c) + ", true)"}));
  // The conversion member must not stay set once the step is over.
  EXPECT_FALSE(OM_ask_logical(TAG_ask_pointer_of_tag(d.a), SMSP_ATT::in_conversionAttId));
  const std::vector<tag_t>& undo = zjhost::undo_entries();
  EXPECT_NE(std::find(undo.begin(), undo.end(), d.c), undo.end());
  // The new definition is offered once per display; the old one, a member before, not.
  EXPECT_EQ(journal_of("PMI_GLOBALSET_add_member"),
            (std::vector<std::string>{line("PMI_GLOBALSET_add_member", {d.set, d.p1}),
                                      line("PMI_GLOBALSET_add_member", {d.set, d.p1})}));
  // display_c is not combined and so must not appear here.
  EXPECT_EQ(journal_of("PMI_GLOBALSET_add_combined_instance"),
            std::vector<std::string>{line("PMI_GLOBALSET_add_combined_instance", {d.set, d.display_a})});
  EXPECT_FALSE(UPDATE_ask_lock_state());
}

// The second call is the one for "c", so the failure comes after "a" has been handled and while
// "c" is in progress.
TEST(PmiDisplayInstances, AFailedDisplayInstanceLeavesTheMemberAndTheLockAsFound) {
  Displays d = make_displays();
  zjhost::faults().raise("Orv::PMI::AddPMIDisplayInstance", 2727, 2);
  EXPECT_THROW(pmi_add_display_instances(), Orv::Error::Exception);
  EXPECT_FALSE(OM_ask_logical(TAG_ask_pointer_of_tag(d.c), SMSP_ATT::in_conversionAttId));
  EXPECT_FALSE(UPDATE_ask_lock_state());
}

TEST(PmiReleaseSteps, DatumTargetsRegionTrackingAndTheReleaseNumber) {
  PartBuilder b;
  b.workPart().version(44);
  // The entity of subtype 1 stands between the two targets, so the step has to pass over it and
  // carry on.
  b.entity(25, 3).as("t1").entity(25, 1).entity(25, 3).as("t2");
  tag_t part = b.build();
  tag_t set = PMI_GLOBALSET_create(part);
  // Gives tags 511, 512, 519 and 520. Kinds 12 and 19 are to be converted, while their neighbours
  // 11 and 20 are not.
  for (int kind : {11, 12, 19, 20}) zjhost::pmi::add_pmi_object(part, 500 + kind, kind);

  pmi_convert_datum_targets();
  EXPECT_EQ(journal_of("Orv::PMI::Target::ConvertDatumTargetToQj5"),
            (std::vector<std::string>{line("Orv::PMI::Target::ConvertDatumTargetToQj5", {b.tag("t1")}),
                                      line("Orv::PMI::Target::ConvertDatumTargetToQj5", {b.tag("t2")})}));
  // Checked before region tracking runs, so the number on the set is the work of the datum target
  // step.
  EXPECT_EQ(zjhost::pmi::release_number_of(set), PART_ask_release_number(part));

  pmi_convert_region_tracking();
  EXPECT_EQ(journal_of("PMI_ask_objects_in_part"),
            std::vector<std::string>{"PMI_ask_objects_in_part(" + std::to_string(part) + ", \"00 F0 0F 00 00 00\", 65)"});
  EXPECT_EQ(journal_of("Orv::PMI::Target::ConvertRegionTracking"),
            (std::vector<std::string>{line("Orv::PMI::Target::ConvertRegionTracking", {512}),
                                      line("Orv::PMI::Target::ConvertRegionTracking", {519})}));
  EXPECT_FALSE(UPDATE_ask_lock_state());
  EXPECT_FALSE(zjhost::part_transient(part));
}

// One annotation per case. "plain" and "by_context" are updated; being retained, inherited,
// without a base transform, with a refusing context or of kind 46 each keeps an annotation out.
TEST(PmiReleaseSteps, FlippedAnnotationsTakeTheirBasePlane) {
  PartBuilder b;
  b.workPart().version(47);
  for (const char* name : {"plain", "retained", "inherited", "unflipped", "by_context", "no_context", "kind46"})
    b.entity(158, 0).as(name);
  tag_t part = b.build();
  CONTEXT_set_root_part(part);
  double m[16];
  // Distinct entries show which ones are passed on: the expected call has 1, 2, 3, 5, 6, 7, 9, 10,
  // 11, the first three of each of the first three groups of four.
  for (int i = 0; i < 16; ++i) m[i] = i + 1;
  tag_t base = zjhost::pmi::add_xform(m);
  std::vector<std::string> updated;
  for (const char* name : {"plain", "retained", "inherited", "unflipped", "by_context", "no_context", "kind46"}) {
    tag_t a = b.tag(name);
    as_class(a, ANNOT_annotationClassId);
    double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Each annotation gets its own identity transform that names the shared base, except
    // "unflipped", which has none to take.
    ANNOT_set_xform(a, zjhost::pmi::add_xform(identity, std::string(name) == "unflipped" ? NULL_TAG : base));
    std::string n = name;
    if (n == "plain" || n == "retained" || n == "inherited" || n == "unflipped") zjhost::pmi::add_pmi_object(part, a, 3);
    if (n == "kind46") zjhost::pmi::add_pmi_object(part, a, 46);
    // These two have no PMI object, so the context alone makes the difference between them.
    if (n == "by_context") zjhost::pmi::set_context(a, true);
    if (n == "no_context") zjhost::pmi::set_context(a, false);
  }
  ANN_RETAIN_force_retain(b.tag("retained"));
  zjhost::pmi::set_inherited(b.tag("inherited"), true);
  // Read before the step, which replaces the annotation's transform; afterwards the old one could
  // not be reached through it.
  tag_t plain_xform = ANNOT_ask_xform(b.tag("plain"));
  zjhost::journal().clear();

  pmi_convert_reading_direction();

  std::vector<std::string> got = journal_of("PMI_update_reading_direction_one_symbol");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "PMI_update_reading_direction_one_symbol(" + std::to_string(b.tag("plain")) +
                        ", 1, 2, 3, 5, 6, 7, 9, 10, 11)");
  EXPECT_NE(got[1].find("(" + std::to_string(b.tag("by_context")) + ","), std::string::npos);
  EXPECT_EQ(ANNOT_ask_xform(b.tag("plain")), base);
  EXPECT_TRUE(logged(plain_xform));
  EXPECT_NE(ANNOT_ask_xform(b.tag("retained")), base);
  EXPECT_NE(ANNOT_ask_xform(b.tag("kind46")), base);
}

}  // namespace

namespace {

// Every host call of a step fails in turn; the update lock, the transient mark and
// the conversion member are as found, and no host array is left.
template <class Prepare, class Step, class Members>
void every_call_fails(Prepare prepare, Step step, Members members) {
  tag_t part = prepare();
  zjhost::journal().clear();
  zjhost::journal().watch_all(true);
  step();
  std::vector<zjhost::Call> calls = zjhost::journal().calls();
  zjhost::journal().watch_all(false);
  ASSERT_GT(calls.size(), 5u);
  std::map<std::string, int> seen;
  for (const zjhost::Call& call : calls) {
    // Faults are addressed by name and occurrence, so a name listed three times is failed as #1,
    // #2 and #3 in separate runs.
    int nth = ++seen[call.name];
    SCOPED_TRACE(call.name + " #" + std::to_string(nth));
    part = prepare();
    std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().raise(call.name, 6060, nth);
    try {
      // The step may also finish without an exception; if one does come out, it must carry the
      // injected code.
      step();
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 6060);
    }
    // Comes before the checks because they call the host themselves.
    zjhost::faults().clear();
    EXPECT_FALSE(UPDATE_ask_lock_state());
    EXPECT_FALSE(zjhost::part_transient(part));
    // Asked for after the latest prepare, so the tags are those of the part just converted.
    for (tag_t m : members()) {
      Orv::OM::Object* o = TAG_ask_pointer_of_tag(m);
      if (o != nullptr) {
        EXPECT_FALSE(OM_ask_logical(o, SMSP_ATT::in_conversionAttId));
      }
    }
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST(PmiFaults, AHostErrorAtAnyCallLeavesLockMarkAndMemberAsFound) {
  every_call_fails(
      [] {
        zjhost::testing::reset();
        Model m = make_model(2, 2);
        zjhost::pmi::set_tolerance_model(m.part, 901, 911, {912}, 921, {922});
        return m.part;
      },
      [] { pmi_populate_globalset(); }, [] { return std::vector<tag_t>{}; });
  // Shared by reference: the prepare function refills it before every run and the members function
  // reads the current tags from it.
  Displays d{};
  every_call_fails(
      [&d] {
        zjhost::testing::reset();
        d = make_displays();
        return d.part;
      },
      [] { pmi_add_display_instances(); }, [&d] { return std::vector<tag_t>{d.a, d.c}; });
}

}  // namespace

namespace {

TEST(PmiFaults, RegionTrackingLeavesLockAndMarkAsFound) {
  every_call_fails(
      [] {
        zjhost::testing::reset();
        PartBuilder b;
        b.workPart().version(46);
        tag_t part = b.build();
        // Three objects, tags 612, 613 and 619, so a failure can also fall between one conversion
        // and the next.
        for (int kind : {12, 13, 19}) zjhost::pmi::add_pmi_object(part, 600 + kind, kind);
        return part;
      },
      [] { pmi_convert_region_tracking(); }, [] { return std::vector<tag_t>{}; });
}

}  // namespace
