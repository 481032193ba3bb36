// Organisation data of a migrated item (stage slot 10): part attributes, design
// groups and the colour table, with their report sub-sections.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

// A document with the organisation data the tests ask for, and the work part it goes to.
struct OrgFixture {
  // Borrowed by data below; the part is built as the work part before the document is parsed.
  tag_t part = NULL_TAG;
  // Owned by the fixture: made by parse_document and given back by delete_document in the
  // destructor.
  koraxml60::DocumentBase* document = nullptr;
  // What the handler receives. It points at the same document and part as the two fields above, so
  // the fixture has to outlive each run.
  PART_sylva_migration_handler_data_s data{};

  // The product text goes inside a ProductDefinition element, so an empty string still gives a
  // document that has a product definition. A document without one has to be built by hand, as the
  // end of the first test does.
  explicit OrgFixture(const std::string& product) {
    part = zjhost::testing::PartBuilder{}.workPart().fileName("org.prt").build();
    document = zjhost::mig::parse_document("<Package><ProductDefinition>" + product + "</ProductDefinition></Package>");
    data.document = document;
    data.part = part;
  }
  ~OrgFixture() { zjhost::mig::delete_document(document); }
  // A copy would hold the same document pointer, and both destructors would delete it.
  OrgFixture(const OrgFixture&) = delete;
  OrgFixture& operator=(const OrgFixture&) = delete;
  int run() { return PART__sylva_migrate_org_data_handler(&data, nullptr); }
  // Creates the entity in the fixture's own part, where the handler's groups are later looked up.
  tag_t entity(int type, int subtype = 0) { return zjhost::rm::create_entity(zjhost::rm_part_of(part), type, subtype); }
};

// Looks only inside sections named "Organization" and gives null when no sub-section has the name,
// so the tests assert on the pointer before reading through it. The pointer leads into the report,
// so it is asked for again after each reset.
const zjhost::mig::ReportSection* sub(const char* name) {
  for (const auto& s : zjhost::mig::report().sections)
    if (s.name == "Organization")
      for (const auto& x : s.subs)
        if (x.name == name) return &x;
  return nullptr;
}

std::string attribute(tag_t part, const char* title) {
  char* v = PART_sylva_ask_part_attribute_value_utf8(part, title);
  std::string s = v == nullptr ? "<none>" : v;
  SM_free(v);
  return s;
}

std::vector<std::string> note_texts() {
  std::vector<std::string> out;
  for (const auto& n : zjhost::notes()) out.push_back(n.text);
  return out;
}

// Six entries, of which the first test expects two to migrate: PartNo through the map and Free
// under its own title FINISH. The second PartNo has no value, and the last entry has a value but
// no title to store it under. The types are written in different case on purpose of the match:
// 'system' and 'USER' are both recognised.
const char* kAttributes =
    "<MigUserData type='system'>"
    "  <MigUserValue systemTitle='PartNo' value='BR-1'/>"
    "  <MigUserValue systemTitle='Owner' value='ann' title='OWNER'/>"
    "  <MigUserValue systemTitle='PartNo' title='no value'/>"
    "</MigUserData>"
    "<MigUserData type='USER'>"
    "  <MigUserValue systemTitle='Skipped' value='x' title='SKIPPED'/>"
    "  <MigUserValue systemTitle='Free' value='blue' title='FINISH'/>"
    "  <MigUserValue value='no title'/>"
    "</MigUserData>";

TEST(OrgData, AttributesMappedAndUser) {
  zjhost::testing::reset();
  // The action is in capitals here and written "Map" in the failure test below; both have to map,
  // so the comparison ignores case.
  zjhost::mig::set_attribute_map("PartNo", "DB_PART_NO", "MAP");
  zjhost::mig::set_attribute_map("Skipped", "DB_SKIPPED", "Ignore");
  OrgFixture f(kAttributes);
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(attribute(f.part, "DB_PART_NO"), "BR-1");
  EXPECT_EQ(attribute(f.part, "FINISH"), "blue");
  // An action other than "Map" neither maps nor counts as a user attribute.
  EXPECT_EQ(attribute(f.part, "DB_SKIPPED"), "<none>");
  // The entry has a title of its own, so it could have arrived under either name; both are
  // checked.
  EXPECT_EQ(attribute(f.part, "SKIPPED"), "<none>");
  EXPECT_EQ(attribute(f.part, "OWNER"), "<none>");  // a system attribute without map entry
  const auto* s = sub("System and User Attributes");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->tables, std::vector<std::string>{"Sylva System Attribute to QJ Part Attribute Map Table"});
  // Rows starting with h are headings and those with d are data. Only the mapped PartNo gets a
  // data row; the user attribute FINISH is counted in the message but not listed.
  EXPECT_EQ(s->rows, (std::vector<std::string>{"h|Sylva System Attribute|QJ Part Attribute", "d|PartNo|DB_PART_NO"}));
  ASSERT_EQ(s->messages.size(), 1u);
  EXPECT_EQ(s->messages[0].texts,
            (std::vector<std::string>{
                "Sylva system attributes and user attributes have been successfully migrated as QJ part attributes",
                "Number of system attributes migrated: 1", "Number of user attributes migrated: 1"}));
  EXPECT_EQ(s->details, std::vector<std::string>{
                            "Import|System attributes|0|Sylva system attributes have been mapped to corresponding QJ "
                            "part attributes.;Refer to the Sylva to QJ system attribute map table for details "
                            "regarding the map."});
  EXPECT_TRUE(s->has_status);
  EXPECT_EQ(s->status, 0);
  // Checked while the document still exists, so a table has to be given back by the handler itself
  // and not by the fixture's destructor.
  EXPECT_EQ(zjhost::live_hash_tables(), 0);

  // Nothing to migrate: one text, no table; no product definition: no sub-section.
  zjhost::testing::reset();
  OrgFixture g("");
  EXPECT_EQ(g.run(), 0);
  ASSERT_NE(sub("System and User Attributes"), nullptr);
  EXPECT_TRUE(sub("System and User Attributes")->tables.empty());
  EXPECT_EQ(sub("System and User Attributes")->messages[0].texts,
            std::vector<std::string>{"The Sylva item does not contain any system or user attribute that can be migrated"});
  zjhost::testing::reset();
  // OrgFixture would add a ProductDefinition, so the part, the document and the handler data are
  // put together by hand, and the document is deleted by hand at the end.
  tag_t part = zjhost::testing::PartBuilder{}.workPart().fileName("bare.prt").build();
  PART_sylva_migration_handler_data_s bare{};
  bare.document = zjhost::mig::parse_document("<Package/>");
  bare.part = part;
  EXPECT_EQ(PART__sylva_migrate_org_data_handler(&bare, nullptr), 0);
  EXPECT_TRUE(zjhost::mig::report().sections.empty());
  zjhost::mig::delete_document(bare.document);
}

// The role is in lower case here and in mixed case in the second half of the test; both are found.
// '#holder' names the element with that id. The four groups cover a reference that resolves to
// entities, members given only by entity type, no members at all, and references that cannot be
// resolved, one of them without a locationRef.
const char* kGroups =
    "<AssociatedDataRef role='designgroups' dataRef='#holder'/>"
    "<Holder id='holder'>"
    "  <DesignGroup name='Brackets' id='G-1'>"
    "    <DesignGroupRef locationRef='ref1'/>"
    "  </DesignGroup>"
    "  <DesignGroup name='Faces'>"
    "    <LocatorRef entityType='Face' locationRef='f1'/>"
    "    <LocatorRef entityType='edge' locationRef='f2'/>"
    "  </DesignGroup>"
    "  <DesignGroup name='Empty'/>"
    "  <DesignGroup name='Lost'><DesignGroupRef locationRef='nowhere'/><DesignGroupRef/></DesignGroup>"
    "</Holder>";

TEST(OrgData, DesignGroups) {
  zjhost::testing::reset();
  OrgFixture f(kGroups);
  tag_t line = f.entity(RM_TYPE_LINE);
  tag_t arc = f.entity(RM_TYPE_LINE);
  tag_t face = f.entity(RM_TYPE_SOLID, 2);
  tag_t view = f.entity(RM_TYPE_VIEW);
  // The reference has no single tag; its entities come from the list set next.
  zjhost::mig::set_reference("ref1", 2, NULL_TAG);
  // Five entities for one reference: line and arc can be grouped, face and view are refused for
  // their class, and the repeated arc makes the second add fail.
  zjhost::mig::set_reference_entities("ref1", {line, face, view, arc, arc});
  // Text for error code 1, which the failed second add of arc reports; it ends the "already a
  // member" detail below.
  zjhost::set_error_text(1, "already a member");
  EXPECT_EQ(f.run(), 0);

  // Brackets is the only group created. The other three end without a usable member, and no empty
  // group may stay in the part.
  std::vector<tag_t> groups = zjhost::rm::entities_of_type(zjhost::rm_part_of(f.part), RM_TYPE_GROUP);
  ASSERT_EQ(groups.size(), 1u);
  // The members keep the order of the reference, and arc is in the group once although it was
  // offered twice.
  EXPECT_EQ(zjhost::modeling::group_members(groups[0]), (std::vector<tag_t>{line, arc}));
  EXPECT_EQ(Orv::OM::UserObjectName::Get(groups[0]), "Brackets");
  auto attrs = zjhost::rm::attributes_of(groups[0]);
  ASSERT_EQ(attrs.size(), 1u);
  // The group keeps the id from the XML as an attribute, here 'G-1'.
  EXPECT_EQ(attrs[0].title, "ZJII_DATA_MIG_ENT_ID");
  EXPECT_EQ(attrs[0].text, "G-1");

  const auto* s = sub("Design Groups");
  ASSERT_NE(s, nullptr);
  std::string view_class = OM_ask_user_class_name(TAG_ask_pointer_of_tag(view));
  // The details follow document order. For resolved entities the refused type is the host's class
  // name; for a LocatorRef it is the entityType as written, so 'edge' stays in lower case, and the
  // entry is filed under "Design Groups" and not under the group's name. A missing locationRef is
  // reported as "Unknown". The third field is 2 for failures and 3 for warnings.
  EXPECT_EQ(s->details,
            (std::vector<std::string>{
                "Import|Brackets|3|Groups cannot contain objects of this type: " +
                    std::string(OM_ask_user_class_name(TAG_ask_pointer_of_tag(face))),
                "Import|Brackets|3|Groups cannot contain objects of this type: " + view_class,
                "Import|Brackets|2|A failure occurred while adding an entity to a group: already a member",
                "Import|Design Groups|3|Groups cannot contain objects of this type: Face",
                "Import|Design Groups|3|Groups cannot contain objects of this type: edge",
                "Import|Faces|2|The following Sylva design group was not migrated since its members cannot be added "
                "to QJ groups: Faces",
                "Import|Empty|3|The following Sylva design group was not migrated since it does not contain any "
                "members: Empty",
                "Import|Lost|2|Failed to find QJ entity for the following reference: nowhere",
                "Import|Lost|2|Failed to find QJ entity for the following reference: Unknown",
                "Import|Lost|2|Failed to create correspoding QJ group for the following Sylva design group: Lost"}));
  ASSERT_EQ(s->messages.size(), 1u);
  EXPECT_EQ(s->messages[0].status, 1);
  EXPECT_EQ(s->messages[0].texts,
            std::vector<std::string>{"The migration of Sylva design groups to QJ groups was incomplete"});
  // The failures among the details decide this: with warnings alone, as in the second half, the
  // status is 0 and the severity 1.
  EXPECT_EQ(s->status, 3);
  EXPECT_EQ(s->severity, 4);

  // Only warnings: complete with warnings, status 0; a holder that is no document object: a note.
  zjhost::testing::reset();
  OrgFixture g(
      "<AssociatedDataRef role='DesignGroups' dataRef='#h'/><AssociatedDataRef role='DesignGroups' dataRef='part'/>"
      "<H id='h'><DesignGroup name='Empty'/></H>");
  // Without the '#', the dataRef is looked up as a reference, and this one leads to the part. It
  // gives a note, while the first holder is still processed.
  zjhost::mig::set_reference("part", 3, g.part);
  EXPECT_EQ(g.run(), 0);
  EXPECT_EQ(note_texts(), std::vector<std::string>{"Data ref does not resolve to a KORAXML object"});
  const auto* t = sub("Design Groups");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->messages[0].texts, std::vector<std::string>{"The migration of Sylva design groups to QJ groups was "
                                                           "complete but some warnings were generated"});
  EXPECT_EQ(t->status, 0);
  EXPECT_EQ(t->severity, 1);
}

// Each component falls on a step of 0.2, and the steps make the slot: red is 5 * 36 + 0 * 6 + 0 +
// 1 = 181. For 0.98 0.02 0 the nearest steps are also 5, 0 and 0, so it meets the slot that Red
// already holds.
TEST(OrgData, ColourTable) {
  zjhost::testing::reset();
  OrgFixture f(
      "<ColourTable>"
      "  <Colour name='Red' index='4' colour='1 0 0'/>"
      "  <Colour index='5' colour='0.98 0.02 0'/>"
      "  <Colour name='Odd' index='6' colour='0 0 1 0'/>"
      "  <Colour index='7' colour='0.21 0.39 0.6'/>"
      "</ColourTable><ColourTable><Colour name='Second table' colour='0 1 0'/></ColourTable>");
  EXPECT_EQ(f.run(), 0);
  // Slot 181 (red) taken exactly; the second red is an approximate match listed
  // with the first one's name; slot 1 * 36 + 2 * 6 + 3 + 1 = 52 keeps its label.
  EXPECT_EQ(zjhost::views::palette_colour(181), (std::vector<double>{1, 0, 0}));
  // The slot takes the exact components from the XML, not the rounded 0.2 0.4 0.6.
  EXPECT_EQ(zjhost::views::palette_colour(52), (std::vector<double>{0.21, 0.39, 0.6}));
  char* label = COLOR_ask_color_label(181, 2);
  EXPECT_STREQ(label, "Red");
  SM_free(label);
  label = COLOR_ask_color_label(52, 2);
  // Only a named colour changes the label of its slot; index 7 has no name.
  EXPECT_STREQ(label, "Color 52");
  SM_free(label);
  // Slot 4 * 36 + 1 = 145 is the next darker red. The second red must not be moved there when it
  // finds 181 taken.
  EXPECT_EQ(zjhost::views::palette_colour(145), (std::vector<double>{0.8, 0, 0}));  // untouched
  // From Odd, whose colour has four components instead of three.
  EXPECT_EQ(note_texts(), std::vector<std::string>{"Incomplete information specified for Sylva color"});
  const auto* s = sub("Color Table");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->tables, std::vector<std::string>{"Sylva to QJ Color Map Table"});
  // A colour without a name is listed by its index. Exact matches get no row.
  EXPECT_EQ(s->rows, (std::vector<std::string>{"h|Sylva Color|QJ Color", "d|Color Table Index: 5|Red"}));
  ASSERT_EQ(s->messages.size(), 1u);
  // The total of 4 covers the first table with Odd included; the second ColourTable is not read.
  // Red and index 7 are the exact ones, and the other two make up the approximate count, although
  // only index 5 has a row.
  EXPECT_EQ(s->messages[0].texts,
            (std::vector<std::string>{"Sylva color table has been successfully migrated",
                                      "Total number of colors in Sylva color table: 4.",
                                      "Number of colors with an exact match: 2.",
                                      "Number of colors with an approximate match: 2.",
                                      "Refer to the Sylva to QJ Color Map Table for details regarding the approximate "
                                      "match."}));

  // No colours: a note and no message.
  zjhost::testing::reset();
  OrgFixture g("<ColourTable/>");
  EXPECT_EQ(g.run(), 0);
  EXPECT_EQ(note_texts(), std::vector<std::string>{"The Color Table in the XML does not contain any colors"});
  ASSERT_NE(sub("Color Table"), nullptr);
  EXPECT_TRUE(sub("Color Table")->messages.empty());
}

// Attributes, design groups and a colour table of three colours.
std::string every_kind_of_data() {
  // The conversion to std::string comes first because two character pointers cannot be added. The
  // last colour has a single component, so the path for incomplete colours is run as well.
  return std::string(kAttributes) + kGroups +
         "<ColourTable><Colour name='Red' colour='1 0 0'/><Colour colour='0.98 0 0'/><Colour colour='1'/></ColourTable>";
}

// Every host call of the stage on a document with all three kinds of data, failed in
// turn: the stage ends with 0 or the error's code, and leaves no storage, table or
// text behind.
TEST(OrgData, AFailingHostCallLeavesNothingBehind) {
  const std::string product = every_kind_of_data();
  // Has to run again after every reset and before the handler, so that each pass makes the same
  // calls as the recorded one and the nth call of a name is the same call.
  auto prepare = [](OrgFixture& f) {
    zjhost::mig::set_attribute_map("PartNo", "DB_PART_NO", "Map");
    zjhost::mig::set_reference("ref1", 2, NULL_TAG);
    zjhost::mig::set_reference_entities("ref1", {f.entity(RM_TYPE_LINE), f.entity(RM_TYPE_SOLID, 3)});
  };
  std::vector<std::pair<std::string, int>> calls;
  {
    zjhost::testing::reset();
    OrgFixture f(product);
    prepare(f);
    calls = migtest::host_calls([&] { ASSERT_EQ(f.run(), 0); });
  }
  // A short or empty list would let the loop below pass while testing almost nothing.
  ASSERT_GT(calls.size(), 50u);
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    OrgFixture f(product);
    prepare(f);
    // The three baselines are taken after the set-up and compared while the fixture is alive, so
    // the document and the part's own data are in both numbers and only the handler's leftovers
    // show.
    std::size_t blocks = zjhost::live_blocks();
    int texts = zjhost::rm::live_texts();
    int tables = zjhost::live_hash_tables();
    zjhost::faults().raise(name, 777001, nth);
    // A value the handler is not expected to return, so a run that never got to its return is
    // noticed.
    int result = -1;
    // An ordinary host error must not leave the handler as an exception; it may only appear as the
    // result. Refused storage is treated differently, see the next test.
    EXPECT_EQ(zjhost::testing::error_code([&] { result = f.run(); }), 0);
    EXPECT_TRUE(result == 0 || result == 777001) << result;
    // Cleared before the checks and the destructor, so a fault that was not reached cannot strike
    // there.
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    EXPECT_EQ(zjhost::live_hash_tables(), tables);
    EXPECT_EQ(zjhost::rm::live_texts(), texts);
  }
}

// Storage refused at any host call: never noted as a failed attribute, group or colour
// and passed over, but the storage error out of the handler (a call of a clean-up that
// only gives back is the exception: its failure is recorded and the run goes on).
TEST(OrgData, RefusedStorageEndsTheHandler) {
  // No attribute map or reference is set here, in the recording or in the loop, so PartNo stays
  // unmapped and the Brackets reference is not resolved.
  const std::string product = every_kind_of_data();
  std::vector<std::pair<std::string, int>> calls;
  {
    zjhost::testing::reset();
    OrgFixture f(product);
    calls = migtest::host_calls([&] { ASSERT_EQ(f.run(), 0); });
  }
  int raised = 0;
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    OrgFixture f(product);
    zjhost::faults().raise(name, SM_ERROR_NO_MEMORY, nth);
    int result = -1;
    const int code = zjhost::testing::error_code([&] { result = f.run(); });
    zjhost::faults().clear();
    // The expected outcome: the storage error left the handler. The other passes have to meet the
    // stricter checks below.
    if (code == SM_ERROR_NO_MEMORY) {
      ++raised;
      continue;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(result, 0);
    // The search leaves out the first letter so that it finds both "Error occurred" and "error
    // occurred".
    for (const std::string& note : note_texts()) EXPECT_EQ(note.find("rror occurred"), std::string::npos) << note;
  }
  // Makes sure that the storage error really comes out for a good number of calls, and that the
  // loop did not pass through the exception for clean-up calls alone.
  EXPECT_GT(raised, 10);
}

}  // namespace
