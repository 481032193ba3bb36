// V11 associativity records: old links of dimensions, drafting aids, draft points
// and section lines into [1726] records, shared draft points, waking entities and
// the annotation retain parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::record_text;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;
using zjhost::rm::Element;

// Takes the index and not the code: rtc() is applied here, so passing an already converted code
// would look up something else.
std::size_t count_of(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }

// An old link record: the linked entity and its two words.
void old_link(PartBuilder& b, int index, const std::string& target, int w2, int w3) {
  // The index is a parameter because owners keep their old links under different codes: 38, 1328
  // or 1330 in the tests below.
  b.record(rtc(index), {Element::Tag(target.empty() ? NULL_TAG : b.tag(target)), Element::Int(w2), Element::Int(w3)});
}

// A record with its back-link code (0: one-way).
zjhost::rm::Record rec(std::vector<Element> elements, int partner = rtc(1727)) {
  // The default partner 1727 suits the owner's side of an association. For the record on the
  // linked entity, pass rtc(1726), which points the other way.
  zjhost::rm::Record r;
  r.elements = elements;
  r.partner = partner;
  return r;
}

std::string assoc(tag_t owner, int record) { return record_text(owner, rtc(1726), record); }
// The five items of a converted record: target, the two old words, the record's number counted
// from 1, and a flag that is 1 when the link is broken.
std::string link_text(tag_t target, int w2, int w3, int number, int broken) {
  return "t:" + std::to_string(target) + " i:" + std::to_string(w2) + " i:" + std::to_string(w3) + " i:" +
         std::to_string(number) + " i:" + std::to_string(broken) + " (partner " + std::to_string(rtc(1727)) + ")";
}

// One owner per row: which old code it carries and whether its link to an entity
// logged for deletion (or to nothing) breaks.
struct LinkCase {
  const char* name;
  int type, subtype, index;
  bool target_deleted;  // else the link is null
  bool sketch;          // a sketch dimension
  // When true, the second record is expected with its flag set and both words cleared to 0. When
  // false, it keeps 5 and 1.
  bool breaks;
};

TEST(AnnPcV11ConvertAssocRecords, OldLinksBecomeAssociativityRecordsBrokenWhereTheyMay) {
  // The first two rows differ in the sketch flag alone, which is enough to keep the link from
  // breaking. The last row is the exception that is not converted at all.
  const LinkCase cases[] = {
      {"dimension to a deleted entity", 26, 1, 38, true, false, true},
      {"sketch dimension to a deleted entity", 26, 1, 38, true, true, false},
      {"label with a null link", 25, 2, 1330, false, false, false},
      {"centreline aid 13 to a deleted entity", 25, 13, 1330, true, false, true},
      {"crosshatch with a null link", 25, 6, 1328, false, false, true},
      {"aid 18 with a null link", 25, 18, 38, false, false, true},
      {"aid 7 keeps its old links", 25, 7, 38, true, false, false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(27);
    b.entity(2).as("gone");
    b.entity(2).as("kept");
    b.entity(c.type, c.subtype).as("owner");
    // A link to a live entity comes first in each case. It must come through with its words 7 and
    // 2, so a break of the second link cannot hide damage to the first.
    old_link(b, c.index, "kept", 7, 2);
    old_link(b, c.index, c.target_deleted ? "gone" : "", 5, 1);
    b.build();
    // The entity is only logged for deletion and its tag stays valid, so the broken record can
    // still be expected to name it.
    UPDATE_log_entity_to_delete(b.tag("gone"));
    if (c.sketch) zjhost::annot::set_sketch_dimension(b.tag("owner"), true);

    ann_pc_v11_convert_assoc_records();

    tag_t owner = b.tag("owner");
    // This aid keeps both records under the old code, and the checks further down do not apply to
    // it.
    if (c.subtype == 7) {
      EXPECT_EQ(count_of(owner, 38), 2u);
      EXPECT_EQ(count_of(owner, 1726), 0u);
      continue;
    }
    EXPECT_EQ(count_of(owner, c.index), 0u);
    ASSERT_EQ(count_of(owner, 1726), 2u);
    EXPECT_EQ(assoc(owner, 1), link_text(b.tag("kept"), 7, 2, 1, 0));
    tag_t second = c.target_deleted ? b.tag("gone") : NULL_TAG;
    EXPECT_EQ(assoc(owner, 2), c.breaks ? link_text(second, 0, 0, 2, 1) : link_text(second, 5, 1, 2, 0));
    // Exactly one back-link is expected on the live target, so converting the owner must neither
    // forget it nor add it twice.
    EXPECT_EQ(zjhost::testing::simple_tags(b.tag("kept"), rtc(1727)), std::vector<tag_t>{owner});
  }
}

// The number of links decides: with two nothing happens, with three the middle one moves. The
// moved link gets number 1, since it is the owner's first record of the new kind, and the outer
// two stay under the old code in their order.
TEST(AnnPcV11ConvertAssocRecords, OrdinateDimensionsConvertOnlyTheMiddleOfThreeLinks) {
  PartBuilder b;
  b.workPart().version(27);
  b.entity(2).as("a").entity(2).as("b").entity(2).as("c");
  b.entity(26, 13).as("two");
  old_link(b, 38, "a", 1, 0);
  old_link(b, 38, "b", 2, 0);
  b.entity(26, 14).as("three");
  old_link(b, 38, "a", 1, 0);
  old_link(b, 38, "b", 3, 2);
  old_link(b, 38, "c", 1, 1);
  b.build();

  ann_pc_v11_convert_assoc_records();

  EXPECT_EQ(count_of(b.tag("two"), 38), 2u);
  EXPECT_EQ(count_of(b.tag("two"), 1726), 0u);
  tag_t three = b.tag("three");
  ASSERT_EQ(count_of(three, 1726), 1u);
  EXPECT_EQ(assoc(three, 1), link_text(b.tag("b"), 3, 2, 1, 0));
  EXPECT_EQ(zjhost::testing::simple_tags(three, rtc(38)), (std::vector<tag_t>{b.tag("a"), b.tag("c")}));
}

TEST(AnnPcV11ConvertAssocRecords, RetainParametersComeFromCustomerDefaultsOnce) {
  zjhost::set_default("Drafting_retainAnnotationObjects", "1");
  zjhost::set_default("Drafting_retainColor", "42");
  zjhost::set_default("Drafting_retainFont", "3");
  zjhost::set_default("Drafting_retainWidth", "2");
  PartBuilder b;
  b.workPart().version(27);
  b.build();

  ann_pc_v11_convert_assoc_records();
  // The second run must find the entity made by the first and not create another, which the size
  // check below confirms.
  ann_pc_v11_convert_assoc_records();

  std::vector<tag_t> made;
  // The cycle starts from NULL_TAG and returns NULL_TAG after the last entity, so the same value
  // serves as start and end mark.
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(b.part(), 53, &e) != NULL_TAG;) made.push_back(e);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(RM_ask_entity_subtype(made[0]), 40);
  EXPECT_EQ(zjhost::class_name(zjhost::class_of_tag(made[0])), "ANNOT_retain_parameter");
  // The four defaults arrive as text and are stored as integers in the order retain, colour, font,
  // width.
  EXPECT_EQ(record_text(made[0], rtc(4), 1), "i:1 i:42 i:3 i:2");
}

// A draft point whose own link broke is freed from the owner that shares it: an
// aid of subtype 19 or 20, or a dimension that is neither a sketch nor an RPO one.
TEST(AnnPcV11ConvertAssocRecords, BrokenDraftPointsAreFreedFromTheirSharingOwners) {
  struct Case {
    const char* name;
    int type, subtype;
    bool rpo;
    // False gives the point a back-link to an owner whose own records name something else, so
    // there is nothing left to free.
    bool owner_names_point;
    bool freed;
  };
  const Case cases[] = {
      {"aid 19", 25, 19, false, true, true},
      {"aid 9", 25, 9, false, true, false},
      {"dimension", 26, 1, false, true, true},
      {"RPO dimension", 26, 1, true, true, false},
      {"owner no longer names the point", 25, 20, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(27);
    b.entity(2).as("other");
    b.entity(25, 37).as("point");
    b.entity(c.type, c.subtype).as("owner");
    b.build();
    tag_t point = b.tag("point");
    tag_t owner = b.tag("owner");
    // The conversion treats the entity as a draft point by its class, which has to be set before
    // the records are added and the step runs.
    RM_change_entity_class(point, Orv::Annot::DraftPointClassId, -1, nullptr);
    // The point already has a broken associativity; the owner links to it (or to
    // another entity) through its [1726] records with back-links [1727].
    zjhost::rm::add_record(point, rtc(1726), rec({Element::Tag(NULL_TAG), Element::Int(0), Element::Int(0)}));
    tag_t named = c.owner_names_point ? point : b.tag("other");
    // A leftover back-link: it leads from the point to the owner, but the owner's second record
    // names "other". The conversion has to compare the names and not trust the back-link.
    if (!c.owner_names_point) zjhost::rm::add_record(point, rtc(1727), rec({Element::Tag(owner)}, rtc(1726)), false);
    // The owner's first record names another entity and must stay whole in each case, which shows
    // that just the record naming the point is changed.
    zjhost::rm::add_record(owner, rtc(1726),
                           rec({Element::Tag(b.tag("other")), Element::Int(1), Element::Int(0), Element::Int(1),
                                Element::Int(0)}));
    zjhost::rm::add_record(
        owner, rtc(1726),
        rec({Element::Tag(named), Element::Int(1), Element::Int(0), Element::Int(2), Element::Int(0)}));
    if (c.rpo) zjhost::annot::set_rpo_dimension(owner, true);

    ann_pc_v11_convert_assoc_records();

    EXPECT_EQ(assoc(owner, 1), link_text(b.tag("other"), 1, 0, 1, 0));
    // Freeing replaces the target by NULL_TAG and sets the broken flag, but keeps the words 1 and
    // 0. A link to an entity logged for deletion behaves differently: it keeps its target and
    // loses its words.
    if (c.freed)
      EXPECT_EQ(assoc(owner, 2), link_text(NULL_TAG, 1, 0, 2, 1));
    else
      EXPECT_EQ(assoc(owner, 2), link_text(named, 1, 0, 2, 0));
  }
}

TEST(AnnPcV11ConvertAssocRecords, SleepingEntitiesWakeUnlessTheyMustStayAsleep) {
  PartBuilder b;
  b.workPart().version(27);
  b.entity(25, 37).as("point").sleeping();
  b.entity(26, 1).as("dim").sleeping();
  old_link(b, 38, "point", 1, 0);
  // The integer record 986 with value 1 is what keeps this dimension asleep. Without it, the
  // entity would be in the same position as "dim", which wakes.
  b.entity(26, 1).as("stays").sleeping().simpleInts(rtc(986), {1});
  b.build();
  RM_change_entity_class(b.tag("point"), Orv::Annot::DraftPointClassId, -1, nullptr);

  ann_pc_v11_convert_assoc_records();

  tag_t dim = b.tag("dim");
  EXPECT_FALSE(RM_ask_sleep_state(dim));
  // Waking does not make the dimension visible: it is expected to come out blanked.
  EXPECT_EQ(ES_ask_blank_status(dim), 1);
  // The point was still asleep when the dimension woke: the link is broken and the
  // point condemned; the point itself wakes afterwards.
  EXPECT_EQ(assoc(dim, 1), link_text(b.tag("point"), 1, 0, 1, 1));
  // The mask keeps the two low bits, where the state is compared, so other bits that may be set do
  // not disturb the check.
  EXPECT_EQ(RM_ask_entity_state(b.tag("point")) & 3, RM_STATE_CONDEMNED);
  EXPECT_FALSE(RM_ask_sleep_state(b.tag("point")));
  EXPECT_TRUE(RM_ask_sleep_state(b.tag("stays")));
}

// Both kinds of target that break links of dimensions appear here, a null one and one logged for
// deletion. Section lines and their segments are expected to keep words and target, with the flag
// at 0.
TEST(AnnPcV11ConvertSectionLineLinks, LinesAndSegmentsKeepTheirWordsAndNeverBreak) {
  PartBuilder b;
  b.workPart().version(27);
  b.entity(2).as("gone");
  b.entity(200).as("segment");
  old_link(b, 38, "gone", 4, 2);
  b.entity(202).as("line");
  old_link(b, 38, "", 3, 1);
  // The step is called for the line alone, so the segment has to be reached through this link.
  b.link(rtc(1358), 0, "segment");
  b.build();
  UPDATE_log_entity_to_delete(b.tag("gone"));

  ann_pc_v11_convert_section_line_links(b.tag("line"));

  EXPECT_EQ(assoc(b.tag("line"), 1), link_text(NULL_TAG, 3, 1, 1, 0));
  EXPECT_EQ(assoc(b.tag("segment"), 1), link_text(b.tag("gone"), 4, 2, 1, 0));
  EXPECT_EQ(count_of(b.tag("segment"), 38), 0u);
}

// The first function rebuilds the part and the second runs the step, so each injected error starts
// from the same state.
TEST(AnnPcV11ConvertAssocRecords, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  drafting_test::sweep_host_errors(
      [] {
        PartBuilder b;
        b.workPart().version(27);
        b.entity(2).as("a");
        b.entity(25, 37).as("point");
        b.entity(26, 1).as("dim").sleeping();
        old_link(b, 38, "a", 1, 0);
        b.entity(25, 19).as("aid");
        old_link(b, 38, "point", 1, 0);
        b.build();
        // Gives the point an association to nothing, added after build() because it is written
        // straight to the records.
        zjhost::rm::add_record(b.tag("point"), rtc(1726), rec({Element::Tag(NULL_TAG), Element::Int(0)}));
      },
      [] { ann_pc_v11_convert_assoc_records(); });
}

}  // namespace
