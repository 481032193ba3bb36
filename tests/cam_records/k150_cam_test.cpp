// V15 CAM conversion: PLM operations handed on, the value change of pocket and cavity
// parameter sets, and the custom-release attribute that names the customer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cam_records/k150.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// The two values differ, so reading the target tells the outcome: 7.5 after a copy, 1.25 when the
// set was left alone.
constexpr double kSource = 7.5;
constexpr double kTarget = 1.25;

void add_attribute(tag_t entity, const std::string& title, const std::string& value) {
  // The text belongs to this helper and is freed here; otherwise the later checks for zero live
  // texts would count it.
  TEXT_t t = TEXT_init_string(title.c_str());
  ES_add_attribute(entity, t, ES_ATT_STRING, value.c_str());
  TEXT_free(t);
}

// A work part with a part-attribute entity carrying `attributes` and one parameter
// set per type code, its millgp image holding the source and target doubles and mode 2.
struct Fixture {
  PartBuilder b;
  std::vector<tag_t> psets;
  tag_t attributes = NULL_TAG;

  Fixture(const Attributes& atts, const std::vector<int>& type_codes) {
    b.workPart();
    b.entity(11).as("attributes");
    for (std::size_t i = 0; i < type_codes.size(); ++i) b.entity(107, type_codes[i]).as("p" + std::to_string(i));
    b.build();
    attributes = b.tag("attributes");
    // Attributes are added in the order given. The cases about a later attribute depend on that
    // order.
    for (const auto& [title, value] : atts) add_attribute(attributes, title, value);
    for (std::size_t i = 0; i < type_codes.size(); ++i) {
      tag_t p = b.tag("p" + std::to_string(i));
      const int ints[4] = {2, 0, type_codes[i], 0};
      et0701(&p, ints);
      // The values go into the block image kept with this one set, so each set can be checked
      // separately after the run.
      zjhost::GlobalBlock* m = zjhost::cam::entity_block(p, "millgp");
      m->set_real(192, kSource);
      m->set_real(560, kTarget);
      m->set_int(1120, 2);
      psets.push_back(p);
    }
  }
  double target(std::size_t i) const { return zjhost::cam::entity_block(psets[i], "millgp")->get_real(560); }
  int mode(std::size_t i) const { return zjhost::cam::entity_block(psets[i], "millgp")->get_int(1120); }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& a : zjhost::rm::attributes_of(attributes)) out.push_back(a.title);
    return out;
  }
};

// The title is a fixed prefix, a separator and the customer. The cases below vary each of these in
// turn.
const std::string kCorvanta = "CUSTOM RELEASE PART - CORVANTA";

TEST(K150Psets, CavitySetsCopyUnlessTheCustomReleaseAlreadyCarriesTheChange) {
  struct Case {
    const char* name;
    Attributes atts;
    bool copied;  // the cavity sets' target takes the source
    bool attribute_left;
  };
  // For the known customer the release number decides: 3.1 and 4 keep the target, while 2.9 and an
  // empty value copy the source. The attribute is removed either way. A title that names no known
  // customer copies and stays.
  const Case cases[] = {
      {"corvanta at KVR 3", {{kCorvanta, "KVR 3.1"}}, false, false},
      {"corvanta at KVR 4", {{kCorvanta, "KVR 4"}}, false, false},
      {"corvanta before KVR 3", {{kCorvanta, "KVR 2.9"}}, true, false},
      {"corvanta, empty release", {{kCorvanta, ""}}, true, false},
      {"no attribute", {}, true, false},
      {"another customer", {{"CUSTOM RELEASE PART - OTHERCO", "KVR 3.1"}}, true, true},
      {"separator ends the title", {{"CUSTOM RELEASE PART -", "KVR 3.1"}}, true, true},
      {"no separator", {{"CUSTOM RELEASE PARTCORVANTA", "KVR 3.1"}}, true, true},
      {"a later unknown customer forgets the match", {{kCorvanta, "KVR 3.1"}, {"CUSTOM RELEASE PART - X", "KVR 3.1"}},
       true, true},
      {"a later title without separator keeps it", {{kCorvanta, "KVR 3.1"}, {"CUSTOM RELEASE PART", "KVR 3.2"}}, false,
       false},
      {"other titles are not looked at", {{"MATERIAL", "KVR 1"}, {kCorvanta, "KVR 3.0"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::reset_all();
    // Sets 0 and 2 are cavity sets with a pocket set between them, so the answer about the release
    // has to hold for the whole run and not just for the first set that asks.
    Fixture f(c.atts, {260, 110, 260});
    K150__convert_milling_psets();
    EXPECT_EQ(f.target(0), c.copied ? kSource : kTarget);
    EXPECT_EQ(f.target(2), c.copied ? kSource : kTarget);
    // Pocket sets take the change whatever the custom release: only cavity sets ask.
    EXPECT_EQ(f.target(1), kSource);
    // Only the attribute naming the customer goes.
    std::size_t left = c.atts.size();
    if (!c.attribute_left) --left;
    // Without attributes there is nothing to count, and left, being unsigned, has just wrapped
    // from 0 to its largest value, so the comparison is skipped.
    if (!c.atts.empty()) {
      EXPECT_EQ(f.titles().size(), left);
    }
    // Titles and values read on the way must all have been freed, whichever path the case took.
    EXPECT_EQ(zjhost::rm::live_texts(), 0);
  }
}

TEST(K150Psets, ModeTwoBecomesThreeOnlyForRevisions32And33) {
  // 31 and 34 lie just outside the two revisions and show that the range is closed on both sides.
  for (int rev : {31, 32, 33, 34}) {
    zjhost::reset_all();
    // Type 211 is neither a pocket nor a cavity set, so both its mode and its target must stay as
    // they were.
    Fixture f({}, {110, 260, 211});
    revins = rev;
    K150__convert_milling_psets();
    const int expected = rev == 32 || rev == 33 ? 3 : 2;
    EXPECT_EQ(f.mode(0), expected) << rev;
    EXPECT_EQ(f.mode(1), expected) << rev;
    EXPECT_EQ(f.mode(2), 2) << rev;
    EXPECT_EQ(f.target(2), kTarget) << rev;
  }
}

TEST(K150Psets, AReleaseWithoutValueCountsAsBeforeTheChange) {
  Fixture f({{kCorvanta, "KVR 3.1"}}, {260});
  // The title still matches but its value cannot be read. With the value 3.1 the target would have
  // stayed at 1.25; now the source is copied, and the attribute is removed all the same.
  zjhost::faults().status("ES_read_attribute_value", 0);
  K150__convert_milling_psets();
  EXPECT_EQ(f.target(0), kSource);
  EXPECT_TRUE(f.titles().empty());
  EXPECT_EQ(zjhost::rm::live_texts(), 0);
}

TEST(K150Custom, TheValueOfTheLastCustomReleaseAttributeIsHandedOut) {
  // The first title names the customer and the third has no separator, so the third replaces the
  // value but not the match: the result is index 0 together with "KVR 5".
  Fixture f({{kCorvanta, "KVR 2"}, {"NOTE", "n"}, {"CUSTOM RELEASE PART", "KVR 5"}}, {});
  TEXT_t text = nullptr;
  EXPECT_EQ(part_ask_custom_release(&text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(TEXT_ask_chars(text), "KVR 5");
  // The text handed out belongs to the caller, who frees it.
  TEXT_free(text);
  EXPECT_EQ(zjhost::rm::live_texts(), 0);

  // Another index leaves the attribute; its own removes it.
  part_remove_custom_release(1);
  part_remove_custom_release(-1);
  EXPECT_EQ(f.titles().size(), 3u);
  part_remove_custom_release(0);
  // The third title starts with the same prefix but names no customer, so it survives the removal.
  EXPECT_EQ(f.titles(), (std::vector<std::string>{"NOTE", "CUSTOM RELEASE PART"}));
  EXPECT_EQ(zjhost::rm::live_texts(), 0);
}

TEST(K150Custom, APartWithoutAttributeEntityHasNoCustomRelease) {
  PartBuilder b;
  b.workPart();
  b.entity(107, 260).as("p");
  b.build();
  // The pointer starts as a non-null dummy, so the null found afterwards must have been written by
  // the call. It is never followed here.
  TEXT_t text = reinterpret_cast<TEXT_t>(&b);
  EXPECT_EQ(part_ask_custom_release(&text), -1);
  EXPECT_EQ(text, nullptr);
}

TEST(K150Custom, AHostErrorLeavesNoTextBehind) {
  // Two matching titles make the walk read more than one, so the error can arrive when a text from
  // an earlier step is still held.
  Fixture f({{kCorvanta, "KVR 3.1"}, {"CUSTOM RELEASE PART - X", "KVR 3.1"}}, {260});
  zjhost::faults().raise("ES_read_attribute_title", 123, 2);
  EXPECT_THROW(K150_cam_convert(), Orv::Error::Exception);
  EXPECT_EQ(zjhost::rm::live_texts(), 0);
}

TEST(K150, PlmOperationsAreHandedOnWithTheirHeaderThenTheSetsConvert) {
  PartBuilder b;
  b.workPart();
  b.entity(100, 230).as("plm");
  b.entity(100, 210).as("contour");
  // This one has the PLM subtype but no header, and the contour operation has a header of another
  // type. Both must be left out.
  b.entity(100, 230).as("no header");
  b.entity(100, 230).as("plm2");
  b.build();
  zjhost::cam::add_operation_header(b.tag("plm"), 230);
  zjhost::cam::add_operation_header(b.tag("contour"), 210);
  zjhost::cam::add_operation_header(b.tag("plm2"), 230);
  // Clearing here keeps calls made by the setup out of the counts.
  zjhost::journal().clear();
  K150_cam_convert();
  // Only the operations whose header says PLM are converted (marked 150 and edited).
  const auto calls = zjhost::journal().calls_of("OPER_id_set_edited_record_to_op");
  ASSERT_EQ(calls.size(), 2u);
  // The operations are handed on in the order in which they were built.
  EXPECT_EQ(calls[0].args[0], std::to_string(b.tag("plm")));
  EXPECT_EQ(calls[1].args[0], std::to_string(b.tag("plm2")));
  for (const char* name : {"plm", "plm2"})
    EXPECT_EQ(zjhost::cam::conversion_attributes(b.tag(name)), std::vector<int>{150}) << name;
  // No mark may appear on an operation that was passed over.
  for (const char* name : {"contour", "no header"})
    EXPECT_TRUE(zjhost::cam::conversion_attributes(b.tag(name)).empty()) << name;
}

}  // namespace
