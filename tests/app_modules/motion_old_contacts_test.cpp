// Old point-to-face contacts of scenario parts: converted, deleted as duplicates or
// reported, on request of ZJII_CONVERT_OLD_MOTION_CONTACTS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/motion_records.h"
#include "varnel/app_modules.h"
#include "zjhost/kernel.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::ScopedEnv;
namespace vm = varnel::motion;
using Lines = std::vector<std::string>;

// The tests set this variable through ScopedEnv, so the value holds only for the scope that
// declares it.
constexpr const char* kVariable = "ZJII_CONVERT_OLD_MOTION_CONTACTS";
constexpr tag_t kSmartObject = 777;

// Each test first describes its contacts with contact(), then calls build(), which creates the
// part and gives the labelled geometry its bodies and links. Labels are turned into tags by t(),
// so whatever needs a tag, such as contact geometry or a smart object's parent, is set after
// build().
class OldContacts : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.workPart();
    // The sheet starts as the same entity type as the solids; only the sheet flag that build()
    // puts on its body sets it apart.
    for (const char* s : {"solid1", "solid2", "solid3", "sheet"}) b_.entity(RM_TYPE_SOLID).as(s);
    b_.entity(RM_TYPE_63).as("component");
    b_.entity(RM_TYPE_87).as("link");
  }
  // A point-to-face contact with candidate first geometries, second geometries and
  // the reals of its old record (reals 1 to 9).
  void contact(const char* label, std::vector<std::string> first, std::vector<std::string> second,
               bool with_reals = true) {
    // The 3 makes this a contact the conversion takes up; the "force" entity below has the same
    // type with a 1 and is left alone. The name "C_" plus label is what the listing lines quote.
    b_.entity(RM_TYPE_145, 3).as(label).name(std::string("C_") + label);
    // Links are added in the order of the vectors, so that order is the order of the candidates.
    for (const auto& f : first) b_.link(vm::kJointCurves, 0, f);
    for (const auto& s : second) b_.link(rtc(vm::kContactGeometriesIndex), 0, s);
    // Real n has the value n, so a parameter of the new contact shows which real it came from.
    if (with_reals) b_.reals(rtc(vm::kInitialVelocityIndex), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  }
  tag_t build() {
    tag_t part = b_.build();
    zjhost::set_scenario_part(part, true);
    // Each geometry gets a body of its own, at its tag plus 1000. The sheet flag below has to use
    // the same offset to reach the right body.
    for (const char* s : {"solid1", "solid2", "solid3", "sheet"}) zjhost::kernel::set_solid_body(t(s), t(s) + 1000);
    zjhost::kernel::set_sheet_body(t("sheet") + 1000, true);
    zjhost::motion::set_link_geom_in_component(t("component"), t("solid3"));
    // solid2 and the sheet get no link, which is why a contact with solid2 as its only first
    // geometry cannot be converted.
    for (const char* s : {"solid1", "solid3", "component"}) zjhost::motion::set_link_of_geom(t(s), t("link"));
    return part;
  }
  tag_t t(const std::string& label) const { return b_.tag(label); }
  PartBuilder b_;
};

TEST_F(OldContacts, OnlyAWholeNonZeroIntegerConverts) {
  contact("c", {"solid1"}, {"solid2"});
  build();
  // The refused values include a zero written with two digits, trailing text and a leading blank.
  // A refused value leaves the contact untouched and the listing empty, so the same contact serves
  // the next value.
  const struct {
    const char* value;
    bool converts;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"00", false}, {"abc", false},
               {"1x", false},    {" 1", false}, {"1", true}, {"-2", true},  {"+10", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    ScopedEnv env(kVariable, c.value);
    motion_convert_old_contacts();
    EXPECT_EQ(UPDATE_is_entity_logged_to_delete(t("c")), c.converts);
    EXPECT_EQ(zjhost::listing_window_lines().size(), c.converts ? 1u : 0u);
    if (c.converts) return;
  }
}

TEST_F(OldContacts, ContactsAreConvertedDeletedAsDuplicatesOrReported) {
  // This stands for a body to body contact that is there before the run. Its geometry pair is set
  // after build(), when the tags are known, and makes "dup" a duplicate.
  b_.entity(RM_TYPE_176).as("existing");
  contact("dup", {"solid1"}, {"solid2"});
  // The result is the pair solid1 and solid3: the smart object's parent decides the first, and in
  // the second list the sheet is passed over for solid3.
  contact("converted", {"solid3", "sheet", "solid1"}, {"sheet", "solid3"});
  contact("again", {"solid1"}, {"solid3"});  // the contact just made
  // A sheet is the only second candidate, so no usable second geometry remains and the contact is
  // reported.
  contact("no_second", {"solid1"}, {"sheet"});
  contact("no_link", {"solid2"}, {"solid1"});
  contact("no_reals", {"solid1"}, {"component"}, false);
  // The link is found for the component itself, and the component, not the solid3 inside it,
  // becomes the first geometry of the new contact.
  contact("via_component", {"component"}, {"solid2"});
  b_.entity(RM_TYPE_145, 1).as("force");
  const tag_t part = build();
  zjhost::motion::set_contact_geometry(t("existing"), t("solid1"), t("solid2"));
  // The joint's parent geometry is solid1, so it wins over solid3, which comes first.
  zjhost::motion::set_joint_smart_objects(t("converted"), {kSmartObject});
  zjhost::so::set_parents(kSmartObject, 4, {t("solid1")});
  ScopedEnv env(kVariable, "1");
  motion_convert_old_contacts();

  // The lines follow the order in which the contacts were created. "C_again" is a duplicate only
  // because "C_converted" was handled before it, and the force gives no line.
  const Lines expected = {
      "Deleted duplicate contact : C_dup !!\n",
      "Converted point to face contact : C_converted to body to body contact\n",
      "Deleted duplicate contact : C_again !!\n",
      "Unable to convert contact object : C_no_second ! Delete and recreate the contact !!\n",
      "Unable to convert contact object : C_no_link ! Delete and recreate the contact !!\n",
      "Unable to convert contact object : C_no_reals ! Delete and recreate the contact !!\n",
      "Converted point to face contact : C_via_component to body to body contact\n",
  };
  EXPECT_EQ(zjhost::listing_window_lines(), expected);
  EXPECT_FALSE(zjhost::listing_window_open());
  // One window serves the whole run: seven lines, but a single open and a single close.
  EXPECT_EQ(zjhost::journal().count("BASE_LISTWIN_open_device"), 1u);
  EXPECT_EQ(zjhost::journal().count("BASE_LISTWIN_close_device"), 1u);
  for (const char* l : {"dup", "converted", "again", "via_component"}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t(l))) << l;
  // A contact that is only reported stays in the part, so the user can still see what to recreate.
  for (const char* l : {"no_second", "no_link", "no_reals", "force"}) EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t(l))) << l;
  EXPECT_FALSE(zjhost::part_transient(part));

  // Three entities are the existing contact and the two conversions, "converted" and
  // "via_component"; duplicates and reported contacts add none. The indexes below rely on this
  // order, with the existing contact at 0.
  const auto made = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), RM_TYPE_176);
  ASSERT_EQ(made.size(), 3u);
  const KMC_contact_data_t* c = zjhost::motion::contact(made[1]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->geometry[0], t("solid1"));
  EXPECT_EQ(c->geometry[1], t("solid3"));
  EXPECT_EQ(c->name, "C_converted");
  EXPECT_EQ(Orv::OM::UserObjectName::Get(made[1]), "C_converted");
  EXPECT_EQ(std::vector<int>(c->kinds, c->kinds + 3), (std::vector<int>{0, 0, 1}));
  // Reals 2 to 5 arrive as text in their old order, while "0.85" is not taken from the record.
  EXPECT_EQ(std::vector<std::string>(c->parameters1, c->parameters1 + 5),
            (std::vector<std::string>{"2", "3", "4", "5", "0.85"}));
  // Reals 7 and 8 change places: the old order 6, 7, 8, 9 becomes 6, 8, 7, 9.
  EXPECT_EQ(std::vector<std::string>(c->parameters2, c->parameters2 + 4),
            (std::vector<std::string>{"6", "8", "7", "9"}));
  EXPECT_EQ(zjhost::motion::contact(made[2])->geometry[0], t("component"));
}

TEST_F(OldContacts, AWindowThatCannotOpenShowsNothingAndTheConversionGoesOn) {
  contact("c", {"solid1"}, {"solid2"});
  build();
  ScopedEnv env(kVariable, "1");
  // Status 0 from the open call means that no window came up, so there must be no close call
  // either.
  zjhost::faults().status("BASE_LISTWIN_open_device", 0);
  motion_convert_old_contacts();
  EXPECT_TRUE(zjhost::listing_window_lines().empty());
  EXPECT_EQ(zjhost::journal().count("BASE_LISTWIN_close_device"), 0u);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("c")));
}

TEST_F(OldContacts, AnErrorInTheLoopClosesTheWindowAndRestoresTheMark) {
  contact("c1", {"solid1"}, {"solid2"});
  contact("c2", {"solid1"}, {"solid3"});
  const tag_t part = build();
  ScopedEnv env(kVariable, "1");
  // The fault hits the second creation. c1 is converted and writes its line; c2 has another
  // geometry pair, so it is no duplicate, reaches the creation call and throws. That leaves
  // exactly one line.
  zjhost::faults().raise("KMC_create_contact", 6060, 2);
  EXPECT_THROW(motion_convert_old_contacts(), Orv::Error::Exception);
  EXPECT_FALSE(zjhost::listing_window_open());
  EXPECT_EQ(zjhost::listing_window_lines().size(), 1u);
  EXPECT_FALSE(zjhost::part_transient(part));
}

TEST_F(OldContacts, NotAScenarioPartNothingIsRead) {
  contact("c", {"solid1"}, {"solid2"});
  const tag_t part = build();
  // build() marks the part as a scenario part, so the mark has to be taken back here. The variable
  // is set to a converting value, and the count of 0 shows that the part is checked before the
  // variable is read.
  zjhost::set_scenario_part(part, false);
  ScopedEnv env(kVariable, "1");
  zjhost::journal().watch("ENV_translate_variable");
  motion_convert_old_contacts();
  EXPECT_EQ(zjhost::journal().count("ENV_translate_variable"), 0u);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("c")));
}

}  // namespace
