// V16 conversion of drafting aids and dimensions: records folded or removed per
// subtype, old parameter objects handed to the objects' setters, both routes
// (ladder and record pass) converting each entity once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Takes the record index, not the record type; rtc() does the mapping. A result of 0 means that
// the records were removed.
std::size_t count_of(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }
// Counts conversions of one entity by the first argument of each call. A count of 2 would mean
// that both routes converted it.
std::size_t subent_calls(tag_t e) {
  std::size_t n = 0;
  for (const zjhost::Call& c : zjhost::journal().calls_of("ANN_SUBENT_convert"))
    if (c.args[0] == std::to_string(e)) ++n;
  return n;
}
// Empty when the entity has no value for that setter, which lets the tests tell "never set" from
// "set to 0".
std::optional<double> own(tag_t e, const char* setter) { return zjhost::annot::own_setting(e, setter); }

// One entity per rule of the per-subtype steps.
struct V16Part {
  PartBuilder b;
  explicit V16Part(int version) {
    b.workPart().version(version);
    // Carries the general record 42, the retain record 1728 and the note records 40, so a single
    // entity shows the common steps and the subtype step together.
    b.entity(25, 1).as("note").simpleInts(rtc(42), {1}).simpleInts(rtc(1728), {1}).simpleInts(rtc(40), {1, 2});
    b.entity(25, 2).as("label").simpleInts(rtc(796), {1, 2, 3});
    b.entity(25, 6).as("hatch").simpleInts(rtc(1180), {1, 2});
    b.entity(25, 7).as("length_aid").simpleReals(rtc(108), {12.5});
    b.entity(25, 37).as("point").simpleInts(rtc(42), {1}).simpleInts(rtc(1728), {1});
    b.entity(25, 1).as("with_origin").simpleInts(rtc(42), {1}).simpleInts(rtc(1728), {1}).simpleInts(rtc(40), {1});
    b.entity(25, 1).as("occurrence").simpleInts(rtc(40), {1});
    b.entity(26, 6).as("angular").simpleInts(rtc(42), {1});
    b.entity(26, 15).as("length_dim").simpleReals(rtc(108), {7.0, 8.0});
    b.build();
    // Done after the build because it needs tags. From here on the entity counts as an occurrence
    // and the ladder step must pass it by.
    zjhost::occ::set_occurrence(tag("occurrence"), true);
    // Any origin will do; the hatch merely serves as a valid tag. Its presence is what keeps
    // records 42 and 1728 on this entity.
    OM_set_tag(zjhost::object_of_tag(tag("with_origin")), ANNOT_annotation::originAttId, tag("hatch"));
  }
  tag_t tag(const char* label) const { return b.tag(label); }
};

TEST(AnnV16, LadderStepConvertsEachSubtype) {
  V16Part p(35);
  zjhost::annot::attach_old_parameters(p.tag("note"), 0x1ff);     // an 8-bit value
  zjhost::annot::attach_old_parameters(p.tag("label"), 0x18000);  // a signed 16-bit value
  // The tag is kept so that the test can check later that the parameter object itself is gone, not
  // just its link.
  tag_t dim_parms = zjhost::annot::attach_old_parameters(p.tag("angular"), 0x100, true);  // byte 0: flag off
  zjhost::answers().push_int("DIM_ANG_ask_angular_units", 3);
  zjhost::journal().clear();

  ann_convert_drafting_to_v16(35);

  tag_t note = p.tag("note"), label = p.tag("label");
  EXPECT_EQ(count_of(note, 42), 0u);
  EXPECT_EQ(count_of(note, 1728), 0u);
  EXPECT_EQ(count_of(note, 40), 0u);
  EXPECT_TRUE(ANN_RETAIN_is_retained(note));
  // Only the low byte of the stored value counts: 0x1ff is 511, and its low eight bits are 0xff,
  // or 255.
  EXPECT_EQ(own(note, "ANN_NOTE_set_old_parameter"), 255.0);
  // The pointer must be cleared once the value has been taken over, otherwise the note would still
  // refer to the old parameters.
  EXPECT_EQ(OM_ask_pointer(zjhost::object_of_tag(note), Orv::Annot::AnnotationObject::parmsAttId), nullptr);
  EXPECT_EQ(count_of(label, 796), 0u);
  // The low sixteen bits of 0x18000 are 0x8000, which as a signed 16-bit number is -32768.
  EXPECT_EQ(ANN_LABEL_ask_text_above_leader(label), -32768);
  EXPECT_EQ(count_of(p.tag("hatch"), 1180), 0u);
  EXPECT_EQ(count_of(p.tag("length_aid"), 108), 0u);
  EXPECT_EQ(OM_ask_real(zjhost::object_of_tag(p.tag("length_aid")), ANNOT_annotation::lengthAttId), 12.5);
  // The record holds 7.0 and 8.0; the first real is the length and the second is dropped.
  EXPECT_EQ(OM_ask_real(zjhost::object_of_tag(p.tag("length_dim")), ANNOT_annotation::lengthAttId), 7.0);
  // A draft point gets no common step; an entity with an origin keeps its old
  // general and retain records but its subtype step still runs.
  EXPECT_EQ(count_of(p.tag("point"), 42), 1u);
  EXPECT_EQ(count_of(p.tag("point"), 1728), 1u);
  EXPECT_EQ(count_of(p.tag("with_origin"), 42), 1u);
  EXPECT_EQ(count_of(p.tag("with_origin"), 1728), 1u);
  EXPECT_EQ(count_of(p.tag("with_origin"), 40), 0u);
  EXPECT_FALSE(ANN_RETAIN_is_retained(p.tag("with_origin")));
  // The occurrence keeps its note record, although the same record is removed from ordinary notes
  // of this subtype.
  EXPECT_EQ(count_of(p.tag("occurrence"), 40), 1u);
  EXPECT_EQ(own(p.tag("angular"), "DIM_ANG_set_old_parameter_flag"), 0.0);
  EXPECT_EQ(own(p.tag("angular"), "DIM_ANG_set_angular_units"), 3.0);
  EXPECT_EQ(zjhost::object_of_tag(dim_parms), nullptr);
  // Eight entities, each converted exactly once. The draft point is among them: it misses the
  // common steps but not this call.
  for (const char* l : {"note", "label", "hatch", "length_aid", "point", "with_origin", "angular", "length_dim"})
    EXPECT_EQ(subent_calls(p.tag(l)), 1u) << l;
  EXPECT_EQ(subent_calls(p.tag("occurrence")), 0u);
  EXPECT_EQ(zjhost::journal().calls_of("ANN_SUBENT_convert")[0].args[1], "35");
  EXPECT_FALSE(zjhost::part_transient(p.b.part()));
}

TEST(AnnV16, ParameterObjectsActOnlyForVersions34And35) {
  // Version 35 is covered by the ladder test above. Here 33 and 36 are the neighbours at which old
  // parameters must be left unread.
  for (int version : {33, 34, 36}) {
    zjhost::testing::reset();
    V16Part p(version);
    zjhost::annot::attach_old_parameters(p.tag("note"), 7);
    zjhost::annot::attach_old_parameters(p.tag("angular"), 1, true);
    // Calls the entity routines directly, so version 36 can be tried even though the ladder does
    // not reach it. False means that the part is not partially loaded.
    ann_convert_drafting_aid_v16(p.tag("note"), version, false);
    ann_convert_angular_dimension_v16(p.tag("angular"), version);
    bool acts = version == 34;
    EXPECT_EQ(own(p.tag("note"), "ANN_NOTE_set_old_parameter").has_value(), acts) << version;
    EXPECT_EQ(own(p.tag("angular"), "DIM_ANG_set_old_parameter_flag").has_value(), acts) << version;
    EXPECT_TRUE(own(p.tag("angular"), "DIM_ANG_set_angular_units").has_value()) << version;  // up to 36
    // The old note records go for every version up to 35 (the ladder never calls later).
    EXPECT_EQ(count_of(p.tag("note"), 40), version <= 35 ? 0u : 2u) << version;
  }
}

TEST(AnnV16, RecordPassThenLadderConvertEachEntityOnce) {
  V16Part p(35);
  // The record pass comes first and with the partial-load flag on; the ladder then meets entities
  // that were already converted and must recognise them.
  ann_convert_drafting_aid_v16(p.tag("note"), 35, true);
  ann_convert_dimension_v16(p.tag("angular"), 35, true);
  // A partially loaded part keeps its general-data record; the retain record is replaced.
  EXPECT_EQ(count_of(p.tag("note"), 42), 1u);
  EXPECT_EQ(count_of(p.tag("angular"), 42), 1u);
  EXPECT_EQ(count_of(p.tag("note"), 1728), 0u);
  EXPECT_TRUE(ANN_RETAIN_is_retained(p.tag("note")));

  ann_convert_drafting_to_v16(35);
  // The ladder must not remove the general record which the record pass kept on purpose.
  EXPECT_EQ(count_of(p.tag("note"), 42), 1u);
  EXPECT_EQ(subent_calls(p.tag("note")), 1u);
  EXPECT_EQ(subent_calls(p.tag("angular")), 1u);
  // The label was not part of the record pass, so its one conversion comes from the ladder:
  // skipping the finished entities does not skip the rest.
  EXPECT_EQ(subent_calls(p.tag("label")), 1u);
}

TEST(AnnV16, DatumSymbolDefinitionsGoOnlyWithADatumIdentifier) {
  for (bool datum : {false, true}) {
    zjhost::testing::reset();
    V16Part p(35);
    for (const char* t : {"Symbol Type", "Parameter Percent", "Ext Line Associativity"})
      zjhost::annot::add_attribute_definition("ANN Datum Symbol", t);
    // Shares its title with one of the definitions to be deleted but belongs to another category,
    // so deleting by title alone would be caught.
    zjhost::annot::add_attribute_definition("Other", "Symbol Type");
    // One label with a datum identifier is enough to trigger the deletion for the whole part.
    if (datum) zjhost::annot::set_datum_identifier(p.tag("label"), true);
    zjhost::journal().clear();
    ann_convert_drafting_to_v16(35);
    std::vector<std::string> deleted;
    for (const zjhost::Call& c : zjhost::journal().calls_of("ATTR_delete_attr")) deleted.push_back(c.line());
    // The deletions are compared in order as well as in content. Without a datum identifier not a
    // single call may appear.
    if (datum)
      EXPECT_EQ(deleted, (std::vector<std::string>{R"(ATTR_delete_attr("ANN Datum Symbol", "Symbol Type"))",
                                                   R"(ATTR_delete_attr("ANN Datum Symbol", "Parameter Percent"))",
                                                   R"(ATTR_delete_attr("ANN Datum Symbol", "Ext Line Associativity"))"}));
    else
      EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(zjhost::annot::has_attribute_definition("Other", "Symbol Type"));
  }
}

TEST(AnnV16, AngularDefaultsAreSetInOrder) {
  PartBuilder b;
  tag_t part = b.workPart().version(35).build();
  zjhost::annot::preferences(part).dimension_text_angle = 30.0;
  // The whole journal is compared below, so the setters are watched by name to have each of them
  // recorded.
  for (const char* n : {"ANN_GBL_set_drafting_aid_angle", "ANN_GBL_set_angular_dim_precision",
                        "ANN_GBL_set_angular_tol_precision", "ANN_GBL_set_upper_angular_tolerance",
                        "ANN_GBL_set_lower_angular_tolerance"})
    zjhost::journal().watch(n);
  ann_set_angular_defaults_v16();
  // The drafting aid angle is taken from the dimension text angle preference, 30. The precisions
  // and the tolerances of plus and minus 0.5 do not come from anything set here.
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{"ANN_GBL_set_drafting_aid_angle(30)", "ANN_GBL_set_angular_dim_precision(1)",
                                      "ANN_GBL_set_angular_tol_precision(1)",
                                      "ANN_GBL_set_upper_angular_tolerance(0.5)",
                                      "ANN_GBL_set_lower_angular_tolerance(-0.5)"}));
  EXPECT_EQ(ANN_GBL_ask_drafting_aid_angle(part), 30.0);
  EXPECT_EQ(zjhost::annot::settings(part)["lower_angular_tolerance"], -0.5);
}

TEST(AnnV16, LengthRecordOfEntityAndOccurrence) {
  PartBuilder b;
  b.workPart().version(35);
  b.entity(26, 15).as("with").simpleReals(rtc(108), {4.0});
  b.entity(26, 15).as("without");
  b.entity(26, 15).as("occ");
  b.build();
  zjhost::occ::set_occurrence(b.tag("occ"), true);
  // The occurrence has no length record of its own and must get the value through its prototype.
  zjhost::occ::set_prototype(b.tag("occ"), b.tag("with"));
  zjhost::occ::Transform t;
  t.scale = 2.5;
  zjhost::occ::set_transform(b.tag("occ"), t);
  zjhost::set_strict(true);  // a read past the records would throw
  EXPECT_EQ(ann_ask_length_record(b.tag("with")), 4.0);
  // A dimension without the record gives 0.0 and no error.
  EXPECT_EQ(ann_ask_length_record(b.tag("without")), 0.0);
  // The prototype's 4.0 times the occurrence's scale of 2.5 gives 10.0, so the length is returned
  // at the occurrence's size.
  EXPECT_EQ(ann_ask_length_record(b.tag("occ")), 10.0);
}

TEST(AnnV16, VerticalNoteFromItsUserAttribute) {
  PartBuilder b;
  b.workPart().version(33);
  b.entity(25, 1).as("vertical");
  b.entity(25, 1).as("plain");
  b.build();
  zjhost::annot::add_user_attribute(b.tag("vertical"), "ZJ$ ANN Drafting Note", "Vertical Orientation");
  // Same title under another category: both parts of the name have to match before a note is made
  // vertical.
  zjhost::annot::add_user_attribute(b.tag("plain"), "Other", "Vertical Orientation");
  ann_set_vertical_note(b.tag("vertical"));
  ann_set_vertical_note(b.tag("plain"));
  EXPECT_TRUE(ANN_NOTE_is_vertical_note(b.tag("vertical")));
  EXPECT_FALSE(ANN_NOTE_is_vertical_note(b.tag("plain")));
  // The attribute is read and not used up; it must still exist after the note has been set.
  EXPECT_TRUE(ATTR_ask_user_exist(b.tag("vertical"), "ZJ$ ANN Drafting Note", "Vertical Orientation"));
}

TEST(AnnV16, HostErrorLeavesTheMarkAsFoundAndIsStamped) {
  // The part has nine entities and the occurrence is skipped, which leaves eight conversions; the
  // eighth is thus the last.
  for (int nth : {1, 4, 8}) {  // first, a middle and the last entity's conversion
    zjhost::testing::reset();
    V16Part p(35);
    // Counted once the part is built, so the check at the end shows that the step frees its own
    // memory when it is cut short.
    const std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().raise("ANN_SUBENT_convert", 4242, nth);
    try {
      ann_convert_drafting_to_v16(35);
      ADD_FAILURE() << nth;
    } catch (const Orv::Error::Exception& e) {
      // The host's code must arrive unchanged; the step adds its location to the error but does
      // not replace it.
      EXPECT_EQ(e.askCode(), 4242);
      ASSERT_FALSE(e.Locations().empty());
      EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/ann_convert_v16");
    }
    EXPECT_FALSE(zjhost::part_transient(p.b.part())) << nth;
    EXPECT_EQ(zjhost::live_blocks(), blocks) << nth;
  }
}

}  // namespace
