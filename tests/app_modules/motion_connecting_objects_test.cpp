// Names and connecting objects of interference, measure and trace objects, the link
// a geometry belongs to, and the motion steps run by the version ladder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/motion_records.h"
#include "varnel/app_modules.h"
#include "varnel/core.h"
#include "zjhost/kernel.h"
#include "zjhost/motion.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace vm = varnel::motion;

// No entity stands behind this tag. The tests use it to tell mechanisms apart, with kMechanism + 1
// as the foreign one.
constexpr tag_t kMechanism = 4242;

// A part with links in the current mechanism, each owning one solid (type 70, subtype
// 0) through its owner lists, and faces (type 70, subtype 1) of those solids.
class ConnectingObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.workPart();
    zjhost::motion::set_current_mech(kMechanism);
    for (const char* l : {"link1", "link2"}) b_.entity(RM_TYPE_87).as(l).record(vm::kLinkMechanism, {Element::Tag(kMechanism)});
    // The two solids name their links through different owner lists, so the tests cover both
    // kOwnerLinks and kOwnerLinks2.
    b_.entity(RM_TYPE_SOLID, 0).as("solid1").link(vm::kOwnerLinks, 0, "link1");
    b_.entity(RM_TYPE_SOLID, 0).as("solid2").link(vm::kOwnerLinks2, 0, "link2");
    b_.entity(RM_TYPE_SOLID, 1).as("face1");
  }
  // Adds what the builder calls above do not set: the scenario mark, without which the conversion
  // leaves the part alone, and the kernel owner that leads from face1 to solid1. A test adds its
  // entities before calling this.
  tag_t build() {
    tag_t part = b_.build();
    zjhost::set_scenario_part(part, true);
    zjhost::kernel::set_owner(b_.tag("face1"), b_.tag("solid1"));
    return part;
  }
  // The record goes onto the entity added last, so this has to follow directly after that
  // b_.entity() call. The labels must already have tags, which they do before build().
  void geometries(int index, std::vector<std::string> labels) {
    std::vector<Element> tags;
    for (const auto& l : labels) tags.push_back(Element::Tag(b_.tag(l)));
    b_.record(rtc(index), tags);
  }
  std::string name(const std::string& label) { return Orv::OM::UserObjectName::Get(b_.tag(label)); }
  // Goes from the object's state through its packaging number to the connecting data. Null means
  // that there is no state or that no connecting object is found for the number.
  const KMC_connecting_object_data_t* connecting(const std::string& label) {
    const auto* s = zjhost::motion::object_state(b_.tag(label));
    return s == nullptr ? nullptr : zjhost::motion::connecting_object(s->packaging);
  }
  PartBuilder b_;
};

TEST_F(ConnectingObjects, ObjectsAreNamedPerTypeFromOneAndConnectTheLinksOfTheirGeometries) {
  // Three objects of one type show the counter rising to In003, while the single measure and trace
  // objects start again at 001, so each type counts for itself.
  for (const char* l : {"in1", "in2", "in3"}) {
    b_.entity(RM_TYPE_211).as(l);
    geometries(vm::kInterferenceGeometriesIndex, {"face1", "solid2"});
  }
  b_.entity(RM_TYPE_209).as("me1");
  // The geometries are listed in reverse, so link1 of the result must be the link named "link2":
  // the connecting object follows the order of the list.
  geometries(vm::kMeasureGeometriesIndex, {"solid2", "solid1"});
  b_.entity(RM_TYPE_210).as("tr1");
  geometries(vm::kTraceGeometryIndex, {"solid2"});
  const tag_t part = build();
  // Limits the later count of KMC__convert_contact_method to this conversion.
  zjhost::journal().clear();
  motion_convert_connecting_objects();

  EXPECT_EQ(name("in1"), "In001");
  EXPECT_EQ(name("in2"), "In002");
  EXPECT_EQ(name("in3"), "In003");
  EXPECT_EQ(name("me1"), "Me001");
  EXPECT_EQ(name("tr1"), "Tr001");
  for (const char* l : {"in1", "in3"}) {
    ASSERT_NE(connecting(l), nullptr) << l;
    EXPECT_EQ(connecting(l)->type, 0);
    EXPECT_EQ(connecting(l)->link1, b_.tag("link1"));  // a face: through its solid
    EXPECT_EQ(connecting(l)->link2, b_.tag("link2"));
  }
  ASSERT_NE(connecting("me1"), nullptr);
  EXPECT_EQ(connecting("me1")->link1, b_.tag("link2"));
  EXPECT_EQ(connecting("me1")->link2, b_.tag("link1"));
  ASSERT_NE(connecting("tr1"), nullptr);
  EXPECT_EQ(connecting("tr1")->link1, b_.tag("link2"));
  // A trace object has one geometry, so the second link stays null.
  EXPECT_EQ(connecting("tr1")->link2, NULL_TAG);
  // One call for the whole conversion, although five objects were handled.
  EXPECT_EQ(zjhost::journal().count("KMC__convert_contact_method"), 1u);
  EXPECT_FALSE(zjhost::part_transient(part));
}

TEST_F(ConnectingObjects, MissingGeometriesExistingConnectionsAndDeletedObjectsAreLeft) {
  b_.entity(RM_TYPE_211).as("null_geometry");
  // The first geometry does lead to a link, yet with a null second one no connecting object may be
  // made.
  b_.record(rtc(vm::kInterferenceGeometriesIndex), {Element::Tag(b_.tag("solid1")), Element::Tag(NULL_TAG)});
  b_.entity(RM_TYPE_211).as("no_list");
  b_.entity(RM_TYPE_211).as("connected");
  geometries(vm::kInterferenceGeometriesIndex, {"solid1", "solid2"});
  b_.entity(RM_TYPE_211).as("deleted");
  geometries(vm::kInterferenceGeometriesIndex, {"solid1", "solid2"});
  b_.entity(RM_TYPE_211).as("last");
  geometries(vm::kInterferenceGeometriesIndex, {"solid1", "solid2"});
  build();
  // A packaging number that is already set must survive. 999 is an arbitrary value that the check
  // below can recognise.
  zjhost::motion::set_packaging(b_.tag("connected"), 999);
  UPDATE_log_entity_to_delete(b_.tag("deleted"));
  motion_convert_connecting_objects();

  // Naming does not depend on the connection: objects without usable geometries still get a name
  // and use up a number.
  EXPECT_EQ(name("null_geometry"), "In001");
  EXPECT_EQ(connecting("null_geometry"), nullptr);
  EXPECT_EQ(name("no_list"), "In002");
  EXPECT_EQ(connecting("no_list"), nullptr);
  EXPECT_EQ(name("connected"), "In003");
  EXPECT_EQ(zjhost::motion::object_state(b_.tag("connected"))->packaging, 999u);
  EXPECT_EQ(name("deleted"), "");
  // The deleted object was created just before this one and took no number, so In004 follows In003
  // without a gap.
  EXPECT_EQ(name("last"), "In004");
  EXPECT_NE(connecting("last"), nullptr);
}

TEST_F(ConnectingObjects, APartThatIsNoScenarioPartIsLeftAlone) {
  b_.entity(RM_TYPE_211).as("in1");
  geometries(vm::kInterferenceGeometriesIndex, {"solid1", "solid2"});
  const tag_t part = build();
  // build() sets the scenario mark, so it has to be taken back before the conversion.
  zjhost::set_scenario_part(part, false);
  motion_convert_connecting_objects();
  EXPECT_EQ(name("in1"), "");
  EXPECT_EQ(zjhost::journal().count("KMC__convert_contact_method"), 0u);
}

TEST_F(ConnectingObjects, AnErrorInTheLoopRestoresTheTransientMark) {
  b_.entity(RM_TYPE_211).as("in1");
  geometries(vm::kInterferenceGeometriesIndex, {"solid1", "solid2"});
  const tag_t part = build();
  // The fault strikes while the connecting object of in1 is being created, in the middle of the
  // loop. The part carried no mark before, so it must carry none after the exception.
  zjhost::faults().raise("KMC_connecting_object_create_object", 5150);
  EXPECT_THROW(motion_convert_connecting_objects(), Orv::Error::Exception);
  EXPECT_FALSE(zjhost::part_transient(part));
}

TEST(MotionNames, OnlyTheLastThreeDigitsOfTheCounterCount) {
  // The digits come out units first: 1123 gives 3, 2, 1. The thousands are ignored, so 2000 gives
  // three zeros just as 1000 would.
  const struct {
    int counter;
    int units, tens, hundreds;
  } cases[] = {{1001, 1, 0, 0}, {1010, 0, 1, 0}, {1999, 9, 9, 9}, {2000, 0, 0, 0}, {1123, 3, 2, 1}};
  for (const auto& c : cases) {
    // Starting at -1, which is no digit, exposes an output that was not written.
    int u = -1, t = -1, h = -1;
    motion_name_counter_digits(c.counter, &u, &t, &h);
    EXPECT_EQ(u, c.units) << c.counter;
    EXPECT_EQ(t, c.tens) << c.counter;
    EXPECT_EQ(h, c.hundreds) << c.counter;
  }
  PartBuilder b;
  b.workPart().entity(RM_TYPE_210).as("tr");
  b.build();
  // The 1000th object of a type gets the name of counter 2000.
  for (int i = 1; i <= 1000; ++i) {
    // The same entity is renamed each time, so the number moves on with each call and not with
    // each distinct object. Call 999 gives Tr999 and call 1000 wraps to Tr000.
    motion_assign_object_name(b.tag("tr"), RM_TYPE_210);
    if (i == 999) {
      EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("tr")), "Tr999");
    }
  }
  EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("tr")), "Tr000");
}

TEST_F(ConnectingObjects, TheLinkSearchUsesType97OwnersAndWalksUpTheAssemblyToTheTop) {
  // Its other record names a link too, which does not count.
  b_.entity(97, 0).as("owner97").link(vm::kOwnerLinkRecord, 0, "link3").link(vm::kOwnerLink, 0, "link2");
  // An occurrence without lists of its own whose grandparent owns a link.
  b_.entity(RM_TYPE_SOLID, 0).as("occ");
  // The parent has no owner list either, so the search has to climb two levels from occ to reach
  // link1.
  b_.entity(RM_TYPE_63).as("parent");
  b_.entity(RM_TYPE_63).as("grandparent").link(vm::kOwnerLinks, 0, "link1");
  // Becomes its own parent below. The search has to notice that it is not getting higher and end
  // with null instead of looping.
  b_.entity(RM_TYPE_SOLID, 0).as("cyclic");
  b_.entity(RM_TYPE_SOLID, 0).as("other_mechanism");
  // A link of another mechanism. The solid "other" does name it as owner, but the search for
  // kMechanism must reject it and return null.
  b_.entity(RM_TYPE_87).as("link3").record(vm::kLinkMechanism, {Element::Tag(kMechanism + 1)});
  b_.entity(RM_TYPE_SOLID, 0).as("other").link(vm::kOwnerLinks, 0, "link3");
  build();
  for (const char* l : {"owner97", "occ", "parent", "grandparent", "cyclic"}) zjhost::occ::set_occurrence(b_.tag(l), true);
  zjhost::occ::set_parent_occurrence(b_.tag("occ"), b_.tag("parent"));
  zjhost::occ::set_parent_occurrence(b_.tag("parent"), b_.tag("grandparent"));
  zjhost::occ::set_parent_occurrence(b_.tag("cyclic"), b_.tag("cyclic"));
  // The last case passes a link itself as the geometry: it is not its own link, so the answer is
  // null.
  const struct {
    const char* geometry;
    tag_t link;
  } cases[] = {
      {"owner97", b_.tag("link2")},   {"face1", b_.tag("link1")}, {"occ", b_.tag("link1")},
      {"cyclic", NULL_TAG},           {"other", NULL_TAG},        {"link1", NULL_TAG},
  };
  zjhost::journal().watch("rm404");
  for (const auto& c : cases) EXPECT_EQ(vm::link_of_geometry(b_.tag(c.geometry), kMechanism), c.link) << c.geometry;
  EXPECT_EQ(vm::link_of_geometry(NULL_TAG, kMechanism), NULL_TAG);
  // The type-97 owner's record 0x4011121 is read as well.
  int reads = 0;
  // The journal shows an argument passed by address as "&" and its value, so the record code is
  // matched in that form. Among these cases only owner97 should cause such a read.
  for (const zjhost::Call& c : zjhost::journal().calls_of("rm404"))
    if (c.args.size() > 1 && c.args[1] == "&" + std::to_string(vm::kOwnerLinkRecord)) ++reads;
  EXPECT_EQ(reads, 1);
}

TEST_F(ConnectingObjects, AFaceOfAnOccurrenceLoadsItsPrototypePartFirst) {
  b_.entity(RM_TYPE_SOLID, 2).as("occ_face");
  build();
  // The prototype sits in a second part that is marked as partially loaded, so the search has a
  // reason to load it.
  const tag_t proto_part = zjhost::create_part("proto.prt");
  zjhost::set_partially_loaded(proto_part, true);
  const tag_t proto = zjhost::rm::create_entity(zjhost::rm_part_of(proto_part), RM_TYPE_SOLID, 2);
  zjhost::occ::set_occurrence(b_.tag("occ_face"), true);
  zjhost::occ::set_prototype(b_.tag("occ_face"), proto);
  // The owner is set on the occurrence face itself, so the link found is that of solid2.
  zjhost::kernel::set_owner(b_.tag("occ_face"), b_.tag("solid2"));
  EXPECT_EQ(vm::link_of_geometry(b_.tag("occ_face"), kMechanism), b_.tag("link2"));
  EXPECT_EQ(zjhost::journal().count("PART_ensure_this_part_fully_loaded"), 1u);
  EXPECT_FALSE(PART_partially_loaded(proto_part));
}

}  // namespace

namespace {

// The version ladder runs the three motion steps under their gates: v <= 37 the V18
// step, v <= 38 the old contacts, v <= 40 the connecting objects.
TEST(MotionLadder, TheLadderRunsEachMotionStepForItsVersions) {
  // Each row is chosen at the edge of a gate: 37, 38 and 40 are the last versions for which one of
  // the steps runs, and 41 is the first with none.
  const struct {
    int version;
    bool v18, contacts, names;
  } cases[] = {{37, true, true, true}, {38, false, true, true}, {40, false, false, true}, {41, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Each round needs a fresh host, because it counts listing lines and expects the first name of
    // the type again.
    zjhost::testing::reset();
    zjhost::testing::ScopedEnv env("ZJII_CONVERT_OLD_MOTION_CONTACTS", "1");
    PartBuilder b;
    b.workPart().version(c.version);
    // Subtype 5 with selector 5 is a driver the V18 step accepts, so has_driver shows whether that
    // step ran.
    b.entity(RM_TYPE_86, 5).as("driver").record(vm::kDriverRecord, {Element::Int(5)});
    b.entity(RM_TYPE_145, 3).as("contact").name("C");  // reported: it has no geometries
    b.entity(RM_TYPE_211).as("interference");
    const tag_t part = b.build();
    zjhost::set_scenario_part(part, true);
    // The version is given both in the global revins and as the argument, and the two must agree
    // with the version of the part.
    revins = c.version;
    f3509(c.version);
    const auto* driver = zjhost::motion::object_state(b.tag("driver"));
    EXPECT_EQ(driver != nullptr && driver->has_driver, c.v18);
    // The contact without geometries is reported in one line, so the number of lines shows whether
    // the old contacts step ran.
    EXPECT_EQ(zjhost::listing_window_lines().size(), c.contacts ? 1u : 0u);
    EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("interference")), c.names ? "In001" : "");
  }
}

}  // namespace
