// Repair of inter-part links on fixture parts: which records go, the lines written
// to the system log, sections without a boundary, and the "Part fixup report".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/core.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"

namespace varnel::iplinks {
// Builds small parts whose entities carry broken links, runs the repair through
// RM_fixup_bad_iplinks for a part or RM_fixup_bad_iplinks_of_entity for one entity, and compares
// the records left, the system log and the report dialog. This declaration lets one test also ask
// the link check directly. The host's state is shared by the whole process, so a test that loops
// over rows resets it, registers the codes again and only then builds its parts. Expected log and
// report lines are put together from the tags and names of the entities just built.
bool RM__link_needs_clearing(tag_t entity, int code, int index);
}

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::ScopedEnv;

// Link codes of the three link kinds (bits 29 and 30), a complex code, and
// foreign-link codes (bit 15), one-way and two-way.
constexpr int kKind0 = 0x01230001;
// The kind is the number formed by bits 30 and 29: 0x21230005 has bit 29 set and is of kind 1,
// 0x41230009 has bit 30 set and is of kind 2, and 0x01230001 has neither and is of kind 0.
constexpr int kKind1 = 0x21230005;
constexpr int kKind2 = 0x41230009;
constexpr int kComplex = 0x01230013;
constexpr int kForeign = 0x01238000;
constexpr int kForeignBack = 0x01238004;
constexpr int kForeignTwoWay = 0x01238008;
// Codes the report names in words of its own.
constexpr int kRefSetMembers = 134290657;
constexpr int kViewErasures = 671166945;
constexpr int kViewModifications = 671166977;
constexpr int kSilent = 671161569;

// Must run before a part with these codes is built, and again after zjhost::testing::reset(), as
// the tests that loop over rows do. The two-way code names kForeignBack as its partner.
void register_codes() {
  for (int code : {kKind0, kKind1, kKind2, kComplex, kForeign, kRefSetMembers, kViewErasures, kViewModifications,
                   kSilent})
    zjhost::rm::register_code(code, {});
  zjhost::rm::CodeSpec two_way;
  two_way.partner = kForeignBack;
  zjhost::rm::register_code(kForeignTwoWay, two_way);
  zjhost::rm::register_code(kForeignBack, {});
}

int count_of(tag_t entity, int code) { return static_cast<int>(zjhost::rm::records(entity, code).size()); }

std::vector<tag_t> tags_of(tag_t entity, int code) { return zjhost::testing::simple_tags(entity, code); }

// The log line for one removed record. A test that expects two removals of the same code joins
// this line twice.
std::string broken_line(tag_t entity, int code) {
  return "RM_fixup_bad_iplinks: " + std::to_string(entity) + " " + RM_ask_rtc_name(code) + " broken link\n";
}

// The report line for an entity and a code. The class name is read through the entity's tag, so
// the entity must still exist; for an entity without a name the caller passes "TAG " and the tag
// number.
std::string class_line(tag_t entity, int code, const std::string& name) {
  return std::string(OM_ask_user_class_name(TAG_ask_pointer_of_tag(entity))) + " \"" + name +
         "\" has had a bad record type \"" + RM_ask_rtc_name(code) + "\" removed";
}

class LinkRepairTest : public ::testing::Test {
 protected:
  void SetUp() override { register_codes(); }

  // Another loaded part with one entity, the target of links that cross parts.
  tag_t other_part_entity() {
    // The builder ends with this call, but the part stays loaded and the tag returned can still be
    // linked to. Tests call this before they build the part under repair, which needs the tag.
    PartBuilder other;
    other.fileName("other.prt").entity(70).as("body");
    other.build();
    return other.tag("body");
  }

  // Both switches are unset for the length of a test, so that a value in the developer's
  // environment cannot turn the repair off.
  ScopedEnv link_env_{"ZJII_DISABLE_IP_LINK_FIXUP", nullptr};
  ScopedEnv section_env_{"ZJII_DISABLE_SECTION_FIXUP", nullptr};
};

TEST_F(LinkRepairTest, KindOneNullLinkIsDeletedAndReportedOnce) {
  PartBuilder b;
  b.fileName("/parts/a.prt").entity(70).as("target");
  // Records 1 and 3 are null and record 2 has a target, so the repair has to delete on both sides
  // of a record that stays.
  b.entity(25).as("e").name("bracket").record(kKind1, {Element::Tag(NULL_TAG)}).link(kKind1, 0, "target")
      .record(kKind1, {Element::Tag(NULL_TAG)});
  b.entity(25).as("kind0").record(kKind0, {Element::Tag(NULL_TAG)});
  b.build();
  tag_t e = b.tag("e");

  RM_fixup_bad_iplinks(b.rmPart());

  EXPECT_EQ(tags_of(e, kKind1), std::vector<tag_t>{b.tag("target")});
  EXPECT_EQ(count_of(b.tag("kind0"), kKind0), 1);  // a missing link of kind 0 is no fault
  // The log has a line for each of the two deleted records, while the dialog below has a single
  // line for the entity and code.
  EXPECT_EQ(zjhost::system_log(), broken_line(e, kKind1) + broken_line(e, kKind1));
  ASSERT_EQ(zjhost::dialogs().size(), 1u);
  const zjhost::Dialog& d = zjhost::dialogs()[0];
  EXPECT_EQ(d.kind, "mtInformationDialog");
  EXPECT_EQ(d.title, "Part fixup report");
  EXPECT_EQ(d.lines, (std::vector<std::string>{"Part fixup report for \"a.prt\"", "", class_line(e, kKind1, "bracket")}));
}

TEST_F(LinkRepairTest, LinksIntoOtherPartsAreReadUnlessOfKindTwo) {
  tag_t body = other_part_entity();
  PartBuilder b;
  b.entity(25).as("k2").linkTag(kKind2, 0, body);
  b.entity(25).as("k0").linkTag(kKind0, 0, body).linkTag(kKind0, 0, body);
  b.build();
  // Records are numbered from 1 here: this marks the second of the two links of k0, and the first
  // can still be read.
  zjhost::rm::mark_link(b.tag("k0"), kKind0, 2, RM_ERROR_DANGLING_LINK);
  zjhost::journal().watch("rm506");
  zjhost::journal().watch("Orv::RM_link_record_area::SetValue");

  RM_fixup_bad_iplinks(b.rmPart());

  EXPECT_EQ(count_of(b.tag("k2"), kKind2), 0);
  // The first link goes as well, though reading it gives no error: it leads into another part.
  EXPECT_EQ(count_of(b.tag("k0"), kKind0), 0);
  // Kind 2 is deleted unread; of kind 0 both are read, and only the dangling one is
  // cleared before its record goes.
  ASSERT_EQ(zjhost::journal().count("rm506"), 2u);
  // The entity is passed to rm506 by address, which the journal writes as "&" and the value.
  for (const auto& call : zjhost::journal().calls_of("rm506")) EXPECT_EQ(call.args[0], "&" + std::to_string(b.tag("k0")));
  auto cleared = zjhost::journal().calls_of("Orv::RM_link_record_area::SetValue");
  ASSERT_EQ(cleared.size(), 1u);
  // The index of the cleared link counts from 0, so 1 is record 2, the one marked above.
  EXPECT_EQ(cleared[0].args[1], "1");
}

TEST_F(LinkRepairTest, ReadingALinkDropsOnlyDanglingAndInvalidErrors) {
  struct Row {
    int error;
    bool raises;
  } rows[] = {{RM_ERROR_DANGLING_LINK, false}, {RM_ERROR_INVALID_LINK, false}, {630001, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    zjhost::testing::reset();
    register_codes();
    tag_t body = other_part_entity();
    PartBuilder b;
    // Type 20 is walked before type 25, so this record is already gone when the link of e raises
    // its error.
    b.entity(20).as("first").record(kKind1, {Element::Tag(NULL_TAG)});
    b.entity(25).as("e").linkTag(kKind0, 0, body);
    b.build();
    zjhost::rm::mark_link(b.tag("e"), kKind0, 1, row.error);
    // e has no record of this code, so there is nothing to clear. In the call below, index 0 means
    // record 1, the one marked.
    EXPECT_EQ(varnel::iplinks::RM__link_needs_clearing(b.tag("e"), kKind2, 0), false);
    if (!row.raises) {
      // The error is dropped inside the check and turns into the answer true, so the repair that
      // follows deletes the record.
      EXPECT_TRUE(varnel::iplinks::RM__link_needs_clearing(b.tag("e"), kKind0, 0));
      RM_fixup_bad_iplinks(b.rmPart());
      EXPECT_EQ(count_of(b.tag("e"), kKind0), 0);
      continue;
    }
    try {
      RM_fixup_bad_iplinks(b.rmPart());
      ADD_FAILURE() << "no exception";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 630001);
      ASSERT_FALSE(e.Locations().empty());
      EXPECT_EQ(e.Locations().back(), (std::pair<std::string, int>{"varnel/no/ind/rm_fixup_bad_iplinks", 335}));
    }
    EXPECT_EQ(count_of(b.tag("first"), kKind1), 0);  // removed before the failure, stays removed
    // The link whose reading raised stays in place, and since the exception leaves before the
    // report, no dialog appears even for the record already removed.
    EXPECT_EQ(count_of(b.tag("e"), kKind0), 1);
    EXPECT_TRUE(zjhost::dialogs().empty());
  }
}

TEST_F(LinkRepairTest, StubsIntoMarkedFilesAreClearedAndDeleted) {
  struct Row {
    const char* file;
    // A file counts as marked when its name ends in a space and a capital R; " R" is the shortest
    // such name. "own R" ends that way too, but it is the name of the part under repair, so its
    // link stays.
    bool removed;
  } rows[] = {{"xyz R", true}, {" R", true}, {"xyzR", false}, {"R", false}, {"xyz r", false}, {"own R", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    zjhost::testing::reset();
    register_codes();
    tag_t stub = zjhost::make_stub(row.file);
    tag_t kept = zjhost::make_stub("elsewhere.prt");
    PartBuilder b;
    b.fileName("own R").entity(25).as("one").linkTag(kKind0, 0, stub);
    // The good link comes first, so the result shows that just the marked one is taken out of an
    // area with two records.
    b.entity(25).as("array").linkTag(kKind0, 0, kept).linkTag(kKind0, 0, stub);
    b.build();
    zjhost::journal().watch("Orv::RM_one_link_record_area::set_link");

    RM_fixup_bad_iplinks(b.rmPart());

    EXPECT_EQ(count_of(b.tag("one"), kKind0), row.removed ? 0 : 1);
    EXPECT_EQ(tags_of(b.tag("array"), kKind0),
              (row.removed ? std::vector<tag_t>{kept} : std::vector<tag_t>{kept, stub}));
    EXPECT_EQ(zjhost::journal().count("OM_delete_stub_reference_from"), row.removed ? 2u : 0u);
    // Two stub references are deleted, one for each entity, but set_link is called once: "one"
    // holds a single link, while "array" has two and is cleared another way.
    EXPECT_EQ(zjhost::journal().count("Orv::RM_one_link_record_area::set_link"), row.removed ? 1u : 0u);
    EXPECT_EQ(zjhost::dialogs().size(), row.removed ? 1u : 0u);
  }
}

TEST_F(LinkRepairTest, ComplexRecordLinksAreClearedThroughTheTableOffset) {
  tag_t body = other_part_entity();
  tag_t stub = zjhost::make_stub("lib R");
  PartBuilder b;
  b.entity(25).as("e").ints(kComplex, {1}).ints(kComplex, {2}).ints(kComplex, {3});
  b.build();
  tag_t e = b.tag("e");
  // The builder fills these records with integers, so the links are set here by hand. Records 1
  // and 3 are to go, 1 for its stub into "lib R" and 3 for its invalid link into another part;
  // record 2 stays.
  RM_ask_complex_record(e, kComplex, 1, 7, 0)->link = TAG_ask_pointer_of_tag(stub);
  RM_ask_complex_record(e, kComplex, 2, 7, 0)->link = TAG_ask_pointer_of_tag(e);  // its own part
  Orv::RM_complex_record* third = RM_ask_complex_record(e, kComplex, 3, 7, 0);
  third->link = TAG_ask_pointer_of_tag(body);
  zjhost::rm::mark_link(e, kComplex, 3, RM_ERROR_INVALID_LINK);

  // The entity-level entry removes the same records and shows nothing.
  RM_fixup_bad_iplinks_of_entity(e);

  EXPECT_EQ(count_of(e, kComplex), 1);
  // The record left has moved up: what was record 2, with its link to e, is now record 1.
  EXPECT_EQ(RM_ask_complex_record(e, kComplex, 1, 7, 1)->link, TAG_ask_pointer_of_tag(e));
  EXPECT_EQ(zjhost::system_log(), broken_line(e, kComplex) + broken_line(e, kComplex));
  EXPECT_TRUE(zjhost::dialogs().empty());
}

TEST_F(LinkRepairTest, NullForeignLinksGoLastFirstAndEmptyAreasWithThem) {
  PartBuilder other;
  other.fileName("other.prt").entity(70).as("a").entity(70).as("c").entity(70).as("e").build();
  const tag_t a = other.tag("a"), c = other.tag("c"), e = other.tag("e");
  PartBuilder b;
  b.entity(25).as("array");
  // Five records, with the null links at 2 and 4. Deleting 4 first leaves the number of record 2
  // as it was; the other way round, the old record 4 would have become 3.
  for (tag_t t : {a, NULL_TAG, c, NULL_TAG, e}) b.record(kForeign, {Element::Tag(t)});
  b.entity(25).as("single").record(kForeignTwoWay, {Element::Tag(NULL_TAG)}).record(kKind1, {Element::Tag(NULL_TAG)});
  b.entity(25).as("alone").record(kForeign, {Element::Tag(NULL_TAG)});
  b.build();
  const tag_t array = b.tag("array"), single = b.tag("single"), alone = b.tag("alone");
  zjhost::journal().watch("RM__delete_record_area_object");

  RM_fixup_bad_iplinks(b.rmPart());

  // Records 4 and 2 go, in that order: the array keeps a, c and e.
  EXPECT_EQ(tags_of(array, kForeign), (std::vector<tag_t>{a, c, e}));
  // A single null foreign link takes its whole area, and the walk goes on to the
  // entity's next area.
  EXPECT_EQ(count_of(single, kForeignTwoWay), 0);
  EXPECT_EQ(count_of(single, kKind1), 0);
  EXPECT_EQ(count_of(alone, kForeign), 0);
  // One area for "single" and one for "alone". The null kind 1 record of "single" is deleted too,
  // but adds no call here.
  EXPECT_EQ(zjhost::journal().count("RM__delete_record_area_object"), 2u);
  auto null_line = [](tag_t t, int code) {
    return "*** " + std::to_string(t) + " has NULL " + RM_ask_rtc_name(code) + " foreign link\n";
  };
  // For "array" both null lines come before both broken lines: the area is searched to its end
  // before the first record is deleted.
  EXPECT_EQ(zjhost::system_log(),
            null_line(array, kForeign) + null_line(array, kForeign) + broken_line(array, kForeign) +
                broken_line(array, kForeign) + null_line(single, kForeignTwoWay) +
                broken_line(single, kForeignTwoWay) + broken_line(single, kKind1) + null_line(alone, kForeign) +
                broken_line(alone, kForeign));
}

TEST_F(LinkRepairTest, SwitchesAreReadOncePerEntry) {
  struct Row {
    const char* link_off;  // value of ZJII_DISABLE_IP_LINK_FIXUP, null for unset
    const char* section_off;
  } rows[] = {{nullptr, nullptr}, {"1", nullptr}, {nullptr, ""}, {"", "1"}};
  const int link_code = zjhost::testing::rtc(1460);
  const int boundary_code = zjhost::testing::rtc(1328);
  for (const Row& row : rows) {
    // A switch counts as set when the variable exists, even with an empty value, so null alone
    // leaves the repair on.
    const bool links = row.link_off == nullptr, sections = row.section_off == nullptr;
    SCOPED_TRACE(::testing::Message() << "links " << links << " sections " << sections);
    zjhost::testing::reset();
    register_codes();
    // Set after the reset and before the first repair of the row, since that first call fixes the
    // value for later ones.
    ScopedEnv link("ZJII_DISABLE_IP_LINK_FIXUP", row.link_off);
    ScopedEnv section("ZJII_DISABLE_SECTION_FIXUP", row.section_off);
    PartBuilder b;
    b.entity(70).as("unbounded");
    b.entity(70).as("bounded").record(boundary_code, {Element::Int(1)});
    // Three sections: s1 links to an entity without a boundary record, s2 to one that has it, and
    // s3 has no link. Only s1 is to be deleted, so a missing link alone is no reason to delete a
    // section.
    b.entity(198).as("s1").link(link_code, 0, "unbounded");
    b.entity(198).as("s2").link(link_code, 0, "bounded");
    b.entity(198).as("s3");
    b.entity(25).as("e").record(kKind1, {Element::Tag(NULL_TAG)});
    b.build();
    const tag_t s1 = b.tag("s1"), e = b.tag("e");

    RM_fixup_bad_iplinks(b.rmPart());

    EXPECT_EQ(count_of(e, kKind1), links ? 0 : 1);
    EXPECT_EQ(zjhost::logged_to_delete(), sections ? std::vector<tag_t>{s1} : std::vector<tag_t>{});
    // Types are walked in order: the entity of type 25 comes before the sections.
    std::string log;
    std::vector<std::string> lines;
    if (links) {
      log += broken_line(e, kKind1);
      lines.push_back(class_line(e, kKind1, "TAG " + std::to_string(e)));
    }
    if (sections) {
      log += "Deleted section " + std::to_string(s1) + "\n";
      lines.push_back("Deleted solid section with no boundary (TAG " + std::to_string(s1) + ")");
    }
    EXPECT_EQ(zjhost::system_log(), log);
    if (lines.empty()) {
      EXPECT_TRUE(zjhost::dialogs().empty());
    } else {
      ASSERT_EQ(zjhost::dialogs().size(), 1u);
      // The part was given no file name, so the heading has an empty pair of quotes.
      lines.insert(lines.begin(), {"Part fixup report for \"\"", ""});
      EXPECT_EQ(zjhost::dialogs()[0].lines, lines);
    }

    // Changing the link switch later leaves the part entry's first reading in
    // force; the entity entry reads it on its own first call.
    ScopedEnv flip("ZJII_DISABLE_IP_LINK_FIXUP", links ? "1" : nullptr);
    zjhost::rm::add_record(e, kKind1, {{Element::Tag(NULL_TAG)}});
    RM_fixup_bad_iplinks(b.rmPart());
    // With the repair on, the record just added is removed, leaving 0. With it off, the first
    // record is still there and the new one makes 2.
    EXPECT_EQ(count_of(e, kKind1), links ? 0 : 2);
    zjhost::rm::add_record(e, kKind1, {{Element::Tag(NULL_TAG)}});
    RM_fixup_bad_iplinks_of_entity(e);
    // Here the switch is read after the flip, so the outcome turns round: a row that began with
    // the repair on keeps the new record, count 1, and one that began with it off loses its three
    // records, count 0.
    EXPECT_EQ(count_of(e, kKind1), links ? 1 : 0);
  }
}

TEST_F(LinkRepairTest, ReportIsAnInformationDialogUpToFifteenLines) {
  // Two heading lines come on top of one line for each entity: 13 entities give 15 lines, the most
  // the information dialog takes, and 14 give 16, which go to the list dialog.
  for (int entities : {13, 14}) {
    SCOPED_TRACE(entities);
    zjhost::testing::reset();
    register_codes();
    PartBuilder b;
    b.fileName("/work/parts/bracket.prt");
    for (int i = 0; i < entities; ++i) b.entity(25).record(kKind1, {Element::Tag(NULL_TAG)});
    b.build();

    RM_fixup_bad_iplinks(b.rmPart());

    ASSERT_EQ(zjhost::dialogs().size(), 1u);
    const zjhost::Dialog& d = zjhost::dialogs()[0];
    EXPECT_EQ(d.title, "Part fixup report");
    ASSERT_EQ(d.lines.size(), static_cast<std::size_t>(entities + 2));
    EXPECT_EQ(d.lines[0], "Part fixup report for \"bracket.prt\"");
    EXPECT_EQ(d.lines[1], "");
    if (entities == 13) {
      EXPECT_EQ(d.kind, "mtInformationDialog");
    } else {
      EXPECT_EQ(d.kind, "mtMessageListDialog");
      EXPECT_EQ(d.options, (std::vector<int>{1, 0, 1, 1}));
    }
  }
}

TEST_F(LinkRepairTest, ReportLinesByCode) {
  PartBuilder b;
  b.fileName("views.prt");
  b.entity(60).as("held").name("FRONT").record(kViewErasures, {Element::Tag(NULL_TAG)});
  b.entity(60).as("loose").record(kViewModifications, {Element::Tag(NULL_TAG)});
  b.entity(62).as("unnamed drawing");
  b.entity(62).as("drawing").name("SHEET 1");
  // The percent signs would be taken as conversions if the name were used as a format; the report
  // must show them unchanged.
  b.entity(64).as("refset").name("%s%n 100%").linkTag(kRefSetMembers, 0, zjhost::make_stub("lib R"));
  b.entity(25).as("silent").record(kSilent, {Element::Tag(NULL_TAG)});
  b.entity(25).as("long").name(std::string(2000, 'x')).record(kKind1, {Element::Tag(NULL_TAG)});
  b.build();
  const tag_t held = b.tag("held"), loose = b.tag("loose");
  // The first tag belongs to none of the views built here, so the search has to go past it to find
  // "held" as the second.
  zjhost::rm::set_drawing_views(b.tag("drawing"), {loose + 1000, held});
  // The x, y and z of one view center, handed out by a single map526 call. "held" gets them
  // because it is in a drawing.
  for (double v : {1.5, -2.0, 0.25}) zjhost::answers().push_real("map526", v);

  RM_fixup_bad_iplinks(b.rmPart());

  const std::pair<const char*, int> removed[] = {
      {"held", kViewErasures}, {"loose", kViewModifications}, {"refset", kRefSetMembers}, {"silent", kSilent},
      {"long", kKind1}};
  // The silent code is missing from the report, but its record is removed like the others.
  for (auto [label, code] : removed) EXPECT_EQ(count_of(b.tag(label), code), 0) << label;
  ASSERT_EQ(zjhost::dialogs().size(), 1u);
  const auto& lines = zjhost::dialogs()[0].lines;
  // Two heading lines and four entries, for "long", "held", "loose" and "refset".
  ASSERT_EQ(lines.size(), 6u);
  // Lines come in the order of the walk: record type 25, then 60, then 64. No line
  // for the silent code; a long name is cut at the line's bound.
  EXPECT_EQ(lines[2].size(), 514u);
  // rfind with position 0 can match at the start of the line alone, so this is a test for a
  // prefix.
  EXPECT_EQ(lines[2].rfind(std::string(OM_ask_user_class_name(TAG_ask_pointer_of_tag(b.tag("long")))) + " \"xxx", 0),
            0u);
  EXPECT_EQ(lines[3], "View \"FRONT\" center (1.5,-2,0.25) in drawing \"SHEET 1\" had bad view erasures, may need updating");
  const std::string loose_name = "TAG " + std::to_string(loose);
  // "loose" is in no drawing: its center stays at zero, map526 is not called for it, and its own
  // name stands in the drawing's place.
  EXPECT_EQ(lines[4], "View \"" + loose_name + "\" center (0,0,0) in drawing \"" + loose_name +
                          "\" had bad view modifications, may need updating");
  EXPECT_EQ(lines[5], "Reference set \"%s%n 100%\" has had bad members removed, may need recreating");
  EXPECT_EQ(zjhost::journal().count("map526"), 1u);
}

}  // namespace
