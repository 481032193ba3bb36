// The ladder's record fix-ups on fixture parts: the rewrites of old tolerance
// parameters, lower-cased names, removed type-86/87 records, the purge of obsolete
// entities with its result and update log, and the surface fix-up sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/pending.h"
#include "varnel/core.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// The oldest layout: 11 ints and 9 reals. The conversion moves it to kConvertedParms, which holds
// 18 reals, the added nine being 1.0.
constexpr int kOldestParms = 3085506;
constexpr int kConvertedParms = 5463234;

// The values of one record, element by element (ints and reals as doubles).
std::vector<double> values(tag_t entity, int code, int record = 1) {
  // Records are counted from 1, as the host counts them, so record 1 is rs[0].
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(entity, code);
  std::vector<double> out;
  // A record that is not there gives an empty vector, which fails a comparison with expected
  // values. A caller that indexes the result needs the record to exist.
  if (record < 1 || static_cast<std::size_t>(record) > rs.size()) return out;
  for (const Element& e : rs[static_cast<std::size_t>(record - 1)].elements) {
    // An element that is not a real is read as an int, so a text record must not come here. A
    // 32-bit int fits a double exactly, so callers can compare with EXPECT_EQ.
    out.push_back(e.kind() == zjhost::rm::Kind::Real ? e.as_real() : e.as_int());
  }
  return out;
}

std::size_t count_of(tag_t entity, int code) { return zjhost::rm::records(entity, code).size(); }

bool logged(tag_t entity) { return UPDATE_is_entity_logged_to_delete(entity); }

// A record of 11 ints (1..11 plus `base`) followed by `reals` reals (0.5, 1.5, ...).
std::vector<Element> parameters(int base, int reals) {
  // For example, base 100 with 18 reals gives 101 to 111 and then 0.5 to 17.5, 29 elements in all.
  // The base tells apart the records of different entities.
  std::vector<Element> e;
  for (int i = 1; i <= 11; ++i) e.push_back(Element::Int(base + i));
  for (int i = 0; i < reals; ++i) e.push_back(Element::Real(i + 0.5));
  return e;
}

// ---------------------------------------------------------------------------
// The ladder runs the real steps
// ---------------------------------------------------------------------------

TEST(LadderFixups, LadderRewritesTheOldToleranceParametersOfAVersion14Part) {
  // Set before the ladder runs, because the tolerance reset takes its last element from here: 25.4
  // comes back as 25.4e-6 in element 12 of record 326.
  zjhost::block("acom")->set_real(1040, 25.4);
  PartBuilder b;
  b.workPart().version(14);
  b.entity(85).as("oldest").record(kOldestParms, parameters(0, 9));
  b.entity(85).as("relay").record(rtc(1484), parameters(100, 18)).simpleInts(rtc(4), {1});
  // Belongs to the entity opened last, "relay". The eleven values all differ, so the check below
  // shows which ones the reset keeps and which it overwrites.
  b.ints(rtc(326), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  b.entity(89).as("gone");
  b.entity(141).as("named").text(rtc(938), "Datum PLANE");
  b.build();

  f3509(14);

  // The oldest parameters: ints 1..11, the nine reals, then nine reals of 1.0.
  const tag_t oldest = b.tag("oldest");
  EXPECT_EQ(count_of(oldest, kOldestParms), 0u);
  std::vector<double> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
  // 11 ints, 9 old reals and 9 new ones make 29 elements. Comparing the whole vector also catches
  // an element too many.
  want.insert(want.end(), 9, 1.0);
  EXPECT_EQ(values(oldest, kConvertedParms), want);

  // The relayed parameters: ints and reals moved, real 84 1.0, int 88 0, int 89 the flag.
  const tag_t relay = b.tag("relay");
  EXPECT_EQ(count_of(relay, rtc(1484)), 0u);
  EXPECT_EQ(count_of(relay, rtc(4)), 0u);
  std::vector<double> relaid = values(relay, rtc(1590));
  // Fatal on a wrong length, since the checks below index up to 88. Element numbers count from 1
  // and indexes from 0, so real 84 is relaid[83].
  ASSERT_EQ(relaid.size(), 89u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(relaid[i], 101 + i) << "int " << i + 1;
  for (int i = 0; i < 18; ++i) EXPECT_EQ(relaid[11 + i], i + 0.5) << "real " << i + 12;
  EXPECT_EQ(relaid[83], 1.0);
  EXPECT_EQ(relaid[87], 0);
  EXPECT_EQ(relaid[88], 1);
  std::vector<double> tolerance = values(relay, rtc(326));
  // The record had 11 ints. The reset keeps the first five, overwrites 6 to 11 with 0, 0, 1, 0, 0,
  // 0 and adds a real as element 12.
  ASSERT_EQ(tolerance.size(), 12u);
  EXPECT_EQ(std::vector<double>(tolerance.begin(), tolerance.begin() + 11),
            (std::vector<double>{1, 2, 3, 4, 5, 0, 0, 1, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(tolerance[11], 25.4e-6);

  EXPECT_TRUE(logged(b.tag("gone")));
  EXPECT_EQ(zjhost::testing::record_text(b.tag("named"), rtc(938), 1), "c:\"datum plane\"");

  // None of the steps is a placeholder any more.
  const std::vector<std::string>& pending = varnel::pending_steps();
  // The names must match the strings pending_steps() uses letter for letter: a misspelt one is
  // counted 0 times and passes.
  for (const char* step : {"ES_convert_type85_89_v10", "names_to_lower_case", "ES_remove_86_87_records_v16",
                           "ES_remove_obsolete_86_87_records", "PART__purge_obsolete_records",
                           "km_v103_parm_convert_all", "PART__delete_obsolete_type53_records"}) {
    EXPECT_EQ(std::count(pending.begin(), pending.end(), step), 0) << step;
  }
}

// ---------------------------------------------------------------------------
// Type 85 and 89
// ---------------------------------------------------------------------------

TEST(LadderFixups, Type85ConversionDeletesAFixedRunOf19OldRecords) {
  PartBuilder b;
  b.workPart();
  b.entity(85).as("many");
  // The first int of each record tells which one it is: i = 0 gives 1 for record 1, and i = 19
  // gives 191 for record 20.
  for (int i = 0; i < 20; ++i) b.record(kOldestParms, parameters(10 * i, 9));
  // A type 85 entity without the oldest parameters. Its 1484 record belongs to another step, so
  // this one must leave the entity untouched.
  b.entity(85).as("plain").ints(rtc(1484), {7});
  b.entity(89).as("gone").ints(rtc(300), {1});
  b.build();
  const std::string plain_before = zjhost::testing::dump_entity(b.tag("plain"));

  ES_convert_type85_89_v10();

  // The values come from record 1; the twentieth old record stays.
  const tag_t many = b.tag("many");
  EXPECT_EQ(count_of(many, kConvertedParms), 1u);
  EXPECT_EQ(values(many, kConvertedParms)[0], 1);
  ASSERT_EQ(count_of(many, kOldestParms), 1u);
  // 191 is 10 * 19 + 1, so the record left over is the twentieth and the 19 deleted ones were
  // taken from the front.
  EXPECT_EQ(values(many, kOldestParms)[0], 191);
  EXPECT_FALSE(logged(many));
  EXPECT_EQ(zjhost::testing::dump_entity(b.tag("plain")), plain_before);
  EXPECT_FALSE(logged(b.tag("plain")));
  EXPECT_TRUE(logged(b.tag("gone")));
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

TEST(LadderFixups, NamesAreLoweredUpToTheFirstZeroByteWithinTheBuffer) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Exactly as long as the name buffer, so the lowering has to stop at the capacity and not at a
  // zero byte.
  const std::string full(100, 'Q');
  // The text with a zero byte is built with its length of 5, since a plain literal would end at
  // the zero. The bytes after it keep their capitals.
  const Case cases[] = {
      {"MiXeD 12_AB", "mixed 12_ab"},
      {std::string("AB\0CD", 5), std::string("ab\0CD", 5)},
      {full, std::string(100, 'q')},
      {full + "TAIL", std::string(100, 'q')},          // only the buffer's capacity is read back
      {"\xC4\xD6 Umlaut", "\xC4\xD6 umlaut"},          // bytes above 127 are no letters here
  };
  PartBuilder b;
  b.workPart();
  std::vector<tag_t> named;
  // Each entity carries a second name record under the same code, to show that only the first one
  // is rewritten.
  for (const Case& c : cases) named.push_back(b.entity(141).text(rtc(938), c.text).text(rtc(938), "SECOND").last());
  tag_t other = b.entity(142).text(rtc(938), "OTHER").last();
  // The right type but no name record: the step must pass over it and not create one.
  tag_t bare = b.entity(141).ints(rtc(300), {5}).last();
  b.build();

  names_to_lower_case();

  for (std::size_t i = 0; i < named.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<zjhost::rm::Record> rs = zjhost::rm::records(named[i], rtc(938));
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].elements.at(0).as_chars(), cases[i].want);
    EXPECT_EQ(rs[1].elements.at(0).as_chars(), "SECOND");
  }
  EXPECT_EQ(zjhost::testing::record_text(other, rtc(938), 1), "c:\"OTHER\"");
  EXPECT_EQ(count_of(bare, rtc(938)), 0u);
}

// ---------------------------------------------------------------------------
// Types 86 and 87
// ---------------------------------------------------------------------------

TEST(LadderFixups, ObsoleteType86SubtypesLoseTheirRecordsAndAreLogged) {
  PartBuilder b;
  b.workPart();
  std::vector<tag_t> t86;
  // 16 and 21 lie just outside the range that is logged, 17 to 20, so both of its ends are
  // checked.
  for (int subtype = 16; subtype <= 21; ++subtype) {
    // simpleInts writes one record for each value and ints a single record with all of them, so
    // code 300 has three records here and code 314 has one.
    t86.push_back(b.entity(86, subtype).simpleInts(rtc(300), {1, 2, 3}).ints(rtc(314), {4}).last());
  }
  tag_t t87 = b.entity(87, 18).simpleInts(rtc(314), {1, 2}).last();
  b.build();

  ES_remove_obsolete_86_87_records();

  for (std::size_t i = 0; i < t86.size(); ++i) {
    const int subtype = 16 + static_cast<int>(i);
    SCOPED_TRACE(subtype);
    // All six subtypes lose code 300, including 16 and 21, which are not logged. Losing the
    // records and being logged are separate outcomes.
    EXPECT_EQ(count_of(t86[i], rtc(300)), 0u);
    EXPECT_EQ(count_of(t86[i], rtc(314)), 1u);
    EXPECT_EQ(logged(t86[i]), subtype >= 17 && subtype <= 20);
  }
  EXPECT_EQ(count_of(t87, rtc(314)), 2u);  // type 87 is not visited
  EXPECT_FALSE(logged(t87));
}

TEST(LadderFixups, Version16RemovesType86And87RecordsWithoutLogging) {
  PartBuilder b;
  b.workPart();
  // Each type loses its own code: 86 loses 300 and 87 loses 314. Both entities also carry one
  // record of the other's code, which must survive.
  tag_t t86 = b.entity(86, 18).simpleInts(rtc(300), {1, 2}).ints(rtc(314), {3}).last();
  tag_t t87 = b.entity(87, 18).simpleInts(rtc(314), {1, 2, 3}).ints(rtc(300), {4}).last();
  b.build();

  ES_remove_86_87_records_v16();

  EXPECT_EQ(count_of(t86, rtc(300)), 0u);
  EXPECT_EQ(count_of(t86, rtc(314)), 1u);
  EXPECT_EQ(count_of(t87, rtc(314)), 0u);
  EXPECT_EQ(count_of(t87, rtc(300)), 1u);
  // Subtype 18 is one that ES_remove_obsolete_86_87_records would log, so an empty log here tells
  // the two steps apart.
  EXPECT_TRUE(zjhost::logged_to_delete().empty());
}

// ---------------------------------------------------------------------------
// Tolerance parameters entity by entity
// ---------------------------------------------------------------------------

TEST(LadderFixups, ToleranceRelayTakesItsFlagFromTheFlagRecord) {
  struct Case {
    std::vector<int> flag_records;  // element 1 of each code-4 record
    int want_flag;
  };
  // The flag is 1 only if the first code-4 record holds 1. It is not a copy, since 2 gives 0; a
  // missing record also gives 0, and in {1, 0} the second record has no say.
  const Case cases[] = {{{1}, 1}, {{0}, 0}, {{2}, 0}, {{}, 0}, {{1, 0}, 1}};
  for (const Case& c : cases) {
    // -1 stands for the case without a flag record, where there is no first value to show.
    SCOPED_TRACE(c.flag_records.size() == 0 ? -1 : c.flag_records[0]);
    PartBuilder b;
    b.workPart();
    b.entity(85).record(rtc(1484), parameters(0, 18)).ints(rtc(326), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    if (!c.flag_records.empty()) b.simpleInts(rtc(4), c.flag_records);
    tag_t e = b.last();
    b.build();

    km_v103_parm_convert(e);

    // Every flag record goes, also the second one of the {1, 0} case that the flag was not taken
    // from.
    EXPECT_EQ(count_of(e, rtc(4)), 0u);
    std::vector<double> relaid = values(e, rtc(1590));
    ASSERT_EQ(relaid.size(), 89u);
    EXPECT_EQ(relaid[88], c.want_flag);
  }
}

TEST(LadderFixups, EntityWithoutOldParametersIsLeftAsItIs) {
  PartBuilder b;
  b.workPart();
  // Has the tolerance and flag records but no 1484 record. Without that one the step must neither
  // reset the first nor delete the second.
  tag_t e = b.entity(85).ints(rtc(326), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).simpleInts(rtc(4), {1}).last();
  b.build();
  const std::string before = zjhost::testing::dump_entity(e);

  km_v103_parm_convert(e);

  EXPECT_EQ(zjhost::testing::dump_entity(e), before);
}

TEST(LadderFixups, MissingToleranceRecordSkipsItsResetWithANote) {
  PartBuilder b;
  b.workPart();
  tag_t e = b.entity(85).record(rtc(1484), parameters(0, 18)).last();
  b.build();

  km_v103_parm_convert(e);

  // The relay itself still takes place: only the reset of record 326 is left out, and no such
  // record is created.
  EXPECT_EQ(count_of(e, rtc(1590)), 1u);
  EXPECT_EQ(count_of(e, rtc(326)), 0u);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  // The note has to name the entity by its tag in decimal. A missing record is reported this way
  // and not as an internal error.
  EXPECT_NE(zjhost::notes()[0].text.find(std::to_string(e)), std::string::npos);
  EXPECT_TRUE(zjhost::internal_errors().empty());
}

// ---------------------------------------------------------------------------
// Purge of obsolete entities
// ---------------------------------------------------------------------------

struct PurgeCase {
  const char* name;
  int version;
  std::vector<std::pair<int, int>> entities;  // (type, subtype)
  // In these cases 1 comes with type 53 subtypes 18 and 31 or with types 151 and 164, 2 with type
  // 59 alone, 3 when both kinds are present, and 0 when nothing is purged.
  int want_result;
  std::vector<int> want_logged;  // indexes into entities, in log order
};

TEST(PurgeObsoleteRecords, ResultTellsWhichKindOfEntityWasPurged) {
  // The same entities run at three versions, so that only the version makes the difference:
  // version 3 purges type 37 and keeps 151, version 4 does the reverse, and version 16 purges
  // nothing.
  const std::vector<std::pair<int, int>> mixed = {{53, 17}, {53, 18}, {37, 0}, {151, 0}, {56, 0}, {174, 0}};
  const PurgeCase cases[] = {
      {"nothing obsolete", 15, {{53, 17}, {141, 0}}, 0, {}},
      {"version 16", 16, mixed, 0, {}},
      {"version 3 table", 3, mixed, 3, {1, 2, 4, 5}},
      {"version 4 table", 4, mixed, 3, {1, 3, 4, 5}},
      {"type 53 subtypes 18 and 31", 15, {{53, 31}, {53, 14}, {53, 18}}, 1, {0, 2}},
      {"only type 59", 15, {{59, 0}, {59, 1}}, 2, {0, 1}},
      {"first table types in table order", 10, {{164, 0}, {151, 0}, {40, 0}}, 1, {1, 0}},
  };
  for (const PurgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The delete log is compared as a whole, so entries of the case before must not be left in it.
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    std::vector<tag_t> tags;
    for (const auto& [type, subtype] : c.entities) tags.push_back(b.entity(type, subtype).last());
    b.build();
    std::vector<tag_t> want;
    for (int i : c.want_logged) want.push_back(tags[static_cast<std::size_t>(i)]);

    int version = c.version;
    // Starts at a value the purge does not return, so that an expected 0 proves the result was
    // written.
    int result = -1;
    PART__purge_obsolete_records(&version, &result);

    EXPECT_EQ(result, c.want_result);
    EXPECT_EQ(version, c.version);
    // Compares the order too. In the last case 151 is logged before 164 although it was created
    // after it.
    EXPECT_EQ(zjhost::logged_to_delete(), want);
    EXPECT_EQ(zjhost::open_update_iterators(), 0);
    EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
  }
}

// Links of kind (2, 2) from obsolete entities to their dependent entities.
constexpr int kDependents = 67489;  // a link code; its kind pair is set per entity
// A second link code, so that one entity can hold links of two different kinds: the kind is set
// per entity and code.
constexpr int kOthers = 67713;

TEST(PurgeObsoleteRecords, DependentsOfPurgedEntitiesGoWithThemAndShowInTheUpdateLog) {
  PartBuilder b;
  b.workPart();
  b.entity(85).as("d85").link(kDependents, 0, "d87");  // its own dependents are not walked
  b.entity(88).as("d88");
  b.entity(97).as("d97");
  // Linked just like the purged dependents, but its type is outside 85 to 90 and 97 to 99, so it
  // stays.
  b.entity(100).as("d100");
  b.entity(86).as("other86");
  b.entity(87).as("d87");
  // Of a dependent type and linked with kind (2, 2), yet kept, because its holder is of type 59,
  // whose links are not followed.
  b.entity(89).as("under59");
  b.entity(56).as("obs56");
  for (const char* member : {"d85", "d88", "d97", "d100"}) b.link(kDependents, 0, member);
  b.link(kOthers, 0, "other86");
  b.entity(59).as("obs59").link(kDependents, 0, "under59");
  b.build();
  for (const char* holder : {"obs56", "obs59", "d85"}) {
    zjhost::rm::set_relationship_kind(b.tag(holder), kDependents, 2, 2);
  }
  // Kind (2, 1) instead of (2, 2): other86 has a matching type and is spared by the kind of its
  // link alone.
  zjhost::rm::set_relationship_kind(b.tag("obs56"), kOthers, 2, 1);

  int version = 15;
  int result = 0;
  PART__purge_obsolete_records(&version, &result);

  EXPECT_EQ(result, 2);
  // The obsolete entities by table order, then the dependents of type 85..90 and 97..99.
  const std::vector<tag_t> want = {b.tag("obs56"), b.tag("obs59"), b.tag("d85"), b.tag("d88"), b.tag("d97")};
  EXPECT_EQ(zjhost::logged_to_delete(), want);
  EXPECT_EQ(zjhost::open_update_iterators(), 0);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);

  // Processing the update log removes exactly those.
  UPDATE_do_update();
  for (tag_t gone : want) EXPECT_EQ(zjhost::rm::find_entity(gone), nullptr);
  for (const char* kept : {"d100", "other86", "d87", "under59"}) {
    EXPECT_NE(zjhost::rm::find_entity(b.tag(kept)), nullptr) << kept;
  }
}

TEST(PurgeObsoleteRecords, RelationshipWalkEndsWithTheCycleOrTheCount) {
  struct Case {
    const char* name;
    // Added to the number of relationships the host reports. With two links, 5 reports 7, 0
    // reports 2 and -1 reports 1.
    int overcount;
    bool second_walked;
    bool aborted;  // the cycle was still open when the walk had seen its count
  };
  // The record manager counts more relationships than the cycle delivers: the walk
  // ends with the cycle. It counts fewer: the walk stops early and aborts the cycle.
  const Case cases[] = {{"over-count", 5, true, false}, {"exact count", 0, true, true}, {"under-count", -1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(88).as("first");
    b.entity(89).as("second");
    b.entity(57).as("obs").link(kDependents, 0, "first").link(kOthers, 0, "second");
    b.build();
    const tag_t obs = b.tag("obs");
    zjhost::rm::set_relationship_kind(obs, kDependents, 2, 2);
    zjhost::rm::set_relationship_kind(obs, kOthers, 2, 2);
    zjhost::rm::set_relationship_overcount(obs, c.overcount);
    zjhost::journal().watch("RM_abort_relationship_cycle");

    int version = 12;
    int result = 0;
    PART__purge_obsolete_records(&version, &result);

    EXPECT_EQ(result, 2);
    EXPECT_TRUE(logged(b.tag("first")));
    EXPECT_EQ(logged(b.tag("second")), c.second_walked);
    // With the exact count the walk stops after its second link without having seen the cycle end,
    // so it must abort there as well. Only the over-count lets the cycle run out by itself.
    EXPECT_EQ(zjhost::journal().count("RM_abort_relationship_cycle"), c.aborted ? 1u : 0u);
    EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
  }
}

// ---------------------------------------------------------------------------
// Type 53
// ---------------------------------------------------------------------------

TEST(LadderFixups, Type53Subtype14IsLoggedWithoutMarkingThePart) {
  PartBuilder b;
  b.workPart();
  tag_t a = b.entity(53, 14).last();
  // Stands between the two that go, so the walk has to pass over it and carry on.
  tag_t keep = b.entity(53, 13).last();
  tag_t c = b.entity(53, 14).last();
  b.build();
  zjhost::journal().watch("RM_set_dont_mark_as_modified");
  zjhost::journal().watch("UPDATE_log_entity_to_delete");

  // The result is false although two entities are logged, so it does not tell whether anything was
  // found.
  EXPECT_FALSE(PART__delete_obsolete_type53_records());

  EXPECT_EQ(zjhost::logged_to_delete(), (std::vector<tag_t>{a, c}));
  EXPECT_FALSE(logged(keep));
  // For each entity the mark is suppressed before it is logged. The journal is compared line by
  // line, so swapping the two calls fails the test.
  const std::vector<std::string> want = {
      "RM_set_dont_mark_as_modified(" + std::to_string(a) + ")",
      "UPDATE_log_entity_to_delete(" + std::to_string(a) + ")",
      "RM_set_dont_mark_as_modified(" + std::to_string(c) + ")",
      "UPDATE_log_entity_to_delete(" + std::to_string(c) + ")",
  };
  EXPECT_EQ(zjhost::journal().lines(), want);
}

// ---------------------------------------------------------------------------
// Surface fix-ups
// ---------------------------------------------------------------------------

TEST(LadderFixups, SurfaceConversionRunsOnlyForRevision3AndOlder) {
  // A cone and an extrusion sharing their defining line.
  auto setup = [] {
    PartBuilder b;
    b.workPart().entity(3, 1).as("line");
    b.entity(17).as("cone").link(67489, 536938401, "line");
    b.entity(20).as("extrusion").link(67489, 536938401, "line");
    b.build();
    return b;
  };
  auto alive = [](int type) {
    int n = 0;
    int state = 0;
    tag_t t = NULL_TAG;
    // An entity counts as alive when both low bits of its state are set. A replaced surface is
    // still found by its tag but shows 2 there, so it is not counted.
    for (rm610(&type, &t, &state); t != NULL_TAG; rm611(&t, &state)) n += (state & 3) == 3 ? 1 : 0;
    return n;
  };
  auto defining = [](tag_t surface) {
    tag_t t = NULL_TAG;
    // The host routine takes its arguments by address, so the code and the index need variables of
    // their own.
    const int code = 67489, one = 1;
    rm424(&surface, &code, &one, &t);
    return t;
  };
  {
    PartBuilder b = setup();
    zjhost::block("cdcom")->set_int(524, 6);
    // fixsrf reads this global, so it has to be set before the call. 3 is the last revision that
    // still converts.
    revins = 3;
    fixsrf();
    // One call for the cone and one for the extrusion.
    EXPECT_EQ(zjhost::journal().count("es7100"), 2u);
    EXPECT_EQ(RM_ask_entity_state(b.tag("cone")) & 3, 2);
    EXPECT_EQ(RM_ask_entity_state(b.tag("extrusion")) & 3, 2);
    // Both old surfaces are in state 2 by now, so the two counted here are their replacements.
    EXPECT_EQ(alive(17) + alive(20), 2);
    // The 6 put into cdcom above has to arrive in acom.
    EXPECT_EQ(zjhost::block("acom")->get_int(4872), 6);
    EXPECT_NE(defining(b.tag("cone")), defining(b.tag("extrusion")));
  }
  // Empties the host, journal included, so that the count of es7100 below starts from zero.
  zjhost::reset_all();
  {
    PartBuilder b = setup();
    revins = 4;
    fixsrf();
    EXPECT_EQ(zjhost::journal().count("es7100"), 0u);
    EXPECT_EQ(alive(17) + alive(20), 2);
    EXPECT_EQ(defining(b.tag("extrusion")), b.tag("line"));
    // Even without the conversion the shared line is split: the extrusion keeps the original and
    // the cone gets another.
    EXPECT_NE(defining(b.tag("cone")), b.tag("line"));
    // The original line and the one the cone now has.
    EXPECT_EQ(alive(3), 2);
  }
}

}  // namespace
