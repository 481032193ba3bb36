// Task and operation template sets of V10.6 parts, and the reference-set lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

constexpr int kNeverFollowed = 336619683;
constexpr int kOperationData = 872502529;

// A relationship of the entity: one one-way link record of the code per member.
void add_relationship(tag_t from, int code, int k1, int k2, const std::vector<tag_t>& to) {
  for (tag_t m : to) {
    int partner = 0, one = 1, record = 0;
    rm241(&from, &code, &partner, &one, &m, &record);
  }
  zjhost::rm::set_relationship_kind(from, code, k1, k2);
}

tag_t set_named(tag_t part, const std::string& name, int subtype) {
  tag_t rm_part = zjhost::rm_part_of(part);
  for (tag_t s : zjhost::rm::entities_of_type(rm_part, RM_TYPE_REFERENCE_SET))
    if (Orv::OM::UserObjectName::Get(s) == name && RM_ask_entity_subtype(s) == subtype) return s;
  return NULL_TAG;
}
int sets_in(tag_t part) {
  return static_cast<int>(zjhost::rm::entities_of_type(zjhost::rm_part_of(part), RM_TYPE_REFERENCE_SET).size());
}

class Templates : public ::testing::Test {
 protected:
  // op1 depends on its parameter set (which leads to its drive pattern and back),
  // a tool, operation data and, through a never-followed relationship, a line; its
  // sub-entities are a line and a group.
  void Build(bool task) {
    b_.workPart();
    b_.entity(107, 110).as("pset");
    b_.entity(125, 40).as("dp");
    b_.entity(109).as("tool");
    b_.entity(115).as("data");
    b_.entity(111, 9).as("skipped");
    b_.entity(RM_TYPE_LINE).as("line");
    b_.entity(RM_TYPE_GROUP).as("group");
    if (task) b_.entity(121).as("task");
    b_.entity(100, 110).as("op1").name("OP1");
    b_.entity(100, 110).as("temp").name("TEMPOPERATION");
    b_.build();
    auto rel = [&](const char* from, int code, int k1, int k2, std::vector<tag_t> to) {
      add_relationship(t(from), code, k1, k2, to);
    };
    const int kFollowed = zjhost::testing::rtc(592);  // followed as a relationship of the first kind
    rel("op1", kFollowed, 2, 1, {t("pset"), t("tool"), t("temp")});
    rel("op1", kNeverFollowed, 2, 1, {t("skipped")});
    rel("op1", kOperationData, 6, 2, {t("data"), t("tool")});
    rel("pset", kFollowed, 2, 3, {t("dp")});
    rel("dp", kFollowed, 2, 1, {t("pset")});
    zjhost::occ::set_sub_entities(t("op1"), {t("line"), NULL_TAG, t("group")});
  }
  tag_t t(const char* label) const { return b_.tag(label); }
  std::vector<tag_t> members(tag_t set) { return zjhost::occ::members(set); }
  PartBuilder b_;
};

TEST_F(Templates, APartWithoutATaskGetsCamTaskAndOneSetPerOperation) {
  Build(false);

  K106_cam_build_task_template();

  tag_t task_set = set_named(b_.part(), "CAM-TASK", 4);
  ASSERT_NE(task_set, NULL_TAG);
  // The line came with op1 and went again; the group never came.
  EXPECT_EQ(members(task_set), (std::vector<tag_t>{t("op1"), t("data")}));
  tag_t op_set = set_named(b_.part(), "OP1", 3);
  ASSERT_NE(op_set, NULL_TAG);
  EXPECT_EQ(members(op_set), (std::vector<tag_t>{t("op1"), t("line"), t("pset"), t("dp"), t("tool"), t("data")}));
  EXPECT_EQ(set_named(b_.part(), "TEMPOPERATION", 3), NULL_TAG);
  EXPECT_EQ(sets_in(b_.part()), 2);
  EXPECT_NE(zjhost::occ::reference_set_matrix(op_set), NULL_TAG);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
}

TEST_F(Templates, ATaskGoesIntoTheTaskTemplateSetThatExists) {
  Build(true);
  tag_t existing = zjhost::occ::create_reference_set(b_.part(), 4, {t("line")});

  K106_cam_build_task_template();

  EXPECT_EQ(members(existing), (std::vector<tag_t>{t("task"), t("op1"), t("data")}));
  EXPECT_EQ(set_named(b_.part(), "CAM-TASK", 4), NULL_TAG);
}

TEST_F(Templates, AHostErrorWhileSavingEndsTheStepWithEverythingReleased) {
  Build(false);
  zjhost::faults().raise("rm407", 4711, 3);  // inside the parameter set's relationships

  try {
    K106_cam_build_task_template();
    FAIL() << "no error";
  } catch (Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
    EXPECT_NE(std::string(e.what()).find("Fail to save objects to operation template"), std::string::npos);
  }
  zjhost::faults().clear();
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
  // The module flag is down again: an add takes the sub-entities along.
  tag_t set = zjhost::occ::create_reference_set(b_.part(), 3);
  K106_cam_add_to_set(set, t("op1"));
  EXPECT_EQ(members(set), (std::vector<tag_t>{t("op1"), t("line")}));
}

TEST_F(Templates, AnEntityThatResolvesToNothingIsNotAdded) {
  Build(false);
  tag_t set = zjhost::occ::create_reference_set(b_.part(), 3);
  tag_t dead = t("line");
  zjhost::rm::delete_entity(dead);

  K106_cam_add_member(set, dead);

  EXPECT_TRUE(members(set).empty());
  ASSERT_FALSE(zjhost::internal_errors().empty());
  EXPECT_EQ(zjhost::internal_errors().back().text, "Tag " + std::to_string(dead) + " resolve to NULL");
}

// What one operation's template set gets: entities by label and type, the followed
// relationships between them, the sub-entities of some, and the members saved.
struct SaveCase {
  const char* what;
  std::vector<std::pair<const char*, int>> entities;
  std::vector<std::pair<const char*, std::vector<const char*>>> relationships;
  std::vector<std::pair<const char*, std::vector<const char*>>> subs;
  std::vector<const char*> saved;
};

TEST(TemplateSaves, WhatAnOperationTemplateSetGets) {
  const SaveCase cases[] = {
      {"a line passed over outside the set is followed once a sub-entity brings it in; what leads back ends",
       {{"op1", 100}, {"x", RM_TYPE_LINE}, {"y", 125}, {"w", 125}, {"tool", 109}},
       {{"op1", {"x", "y"}}, {"y", {"x"}}, {"x", {"w", "tool", "y"}}},
       {{"y", {"x"}}},
       {"op1", "y", "x", "w", "tool"}},
      {"a line that never joins the set leads nowhere, however often it is met",
       {{"op1", 100}, {"x", RM_TYPE_LINE}, {"y", 125}, {"w", 125}},
       {{"op1", {"x", "y"}}, {"y", {"x"}}, {"x", {"w"}}},
       {},
       {"op1", "y"}},
      {"an entity followed before a line joined the set is followed again when met, and now leads on through it",
       {{"op1", 100}, {"p", 125}, {"y", 125}, {"x", RM_TYPE_LINE}, {"w", 125}},
       {{"op1", {"p", "y"}}, {"p", {"x"}}, {"y", {"p"}}, {"x", {"w"}}},
       {{"y", {"x"}}},
       {"op1", "p", "y", "x", "w"}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    PartBuilder b;
    b.workPart();
    for (const auto& [label, type] : c.entities) b.entity(type).as(label);
    b.build();
    auto tags = [&b](const std::vector<const char*>& labels) {
      std::vector<tag_t> out;
      for (const char* l : labels) out.push_back(b.tag(l));
      return out;
    };
    for (const auto& [from, to] : c.relationships) add_relationship(b.tag(from), zjhost::testing::rtc(592), 2, 1, tags(to));
    for (const auto& [of, subs] : c.subs) zjhost::occ::set_sub_entities(b.tag(of), tags(subs));
    tag_t set = zjhost::occ::create_reference_set(b.part(), 3);

    K106_cam_save_to_template(b.tag("op1"), set);

    EXPECT_EQ(zjhost::occ::members(set), tags(c.saved));
    EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
    zjhost::testing::reset();
  }
}

// The record-manager part of an empty work part.
tag_t empty_rm_part(PartBuilder& b) {
  b.workPart();
  b.build();
  return zjhost::rm_part_of(b.part());
}

TEST(TemplateChains, ALongChainOfRelationshipsIsSavedWhole) {
  PartBuilder b;
  tag_t rm = empty_rm_part(b);
  const int n = 50000;
  std::vector<tag_t> chain;
  for (int i = 0; i < n; ++i) chain.push_back(zjhost::rm::create_entity(rm, 125, 40));
  for (int i = 0; i + 1 < n; ++i) add_relationship(chain[i], zjhost::testing::rtc(592), 2, 1, {chain[i + 1]});
  tag_t set = zjhost::occ::create_reference_set(b.part(), 3);

  K106_cam_save_to_template(chain[0], set);

  EXPECT_EQ(zjhost::occ::members(set), chain);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
}

// Every entity leads to every other and to a line that joins the set only with the next
// entity: each entity, and each line once it joined, is followed once.
TEST(TemplateChains, ADenseGraphWhoseSetGrowsIsWalkedABoundedNumberOfTimes) {
  PartBuilder b;
  tag_t rm = empty_rm_part(b);
  const int n = 400;
  std::vector<tag_t> entities, lines;
  for (int i = 0; i < n; ++i) {
    entities.push_back(zjhost::rm::create_entity(rm, 125, 40));
    lines.push_back(zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0));
  }
  for (int i = 0; i < n; ++i) {
    std::vector<tag_t> to{lines[i]};
    for (int j = 0; j < n; ++j)
      if (j != i) to.push_back(entities[j]);
    add_relationship(entities[i], zjhost::testing::rtc(592), 2, 1, to);
    if (i > 0) zjhost::occ::set_sub_entities(entities[i], {lines[i - 1]});
  }
  tag_t set = zjhost::occ::create_reference_set(b.part(), 3);
  zjhost::faults().count_calls(true);

  K106_cam_save_to_template(entities[0], set);

  const auto& counts = zjhost::faults().call_counts();
  const auto cycles = counts.find("RM_init_relationship_cycle");
  ASSERT_NE(cycles, counts.end());
  EXPECT_LE(cycles->second, 2 * n);
  zjhost::faults().clear();
  std::vector<tag_t> saved = zjhost::occ::members(set);
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(2 * n - 1));  // the last line never joins
  EXPECT_EQ(std::count(saved.begin(), saved.end(), lines[n - 1]), 0);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
}

// A chain of n template entities, each leading back to the one before, to its line and
// to the next one; each line joins the set with the next entity. The followings (the
// relationship cycles begun) and the time the save takes.
struct ChainSave {
  int followings = 0;
  double seconds = 0.0;
};
ChainSave save_chain(int n) {
  zjhost::testing::reset();
  PartBuilder b;
  tag_t rm = empty_rm_part(b);
  std::vector<tag_t> entities, lines;
  for (int i = 0; i < n; ++i) {
    entities.push_back(zjhost::rm::create_entity(rm, 125, 40));
    lines.push_back(zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0));
  }
  for (int i = 0; i < n; ++i) {
    std::vector<tag_t> to;
    if (i > 0) to.push_back(entities[i - 1]);
    to.push_back(lines[i]);
    if (i + 1 < n) to.push_back(entities[i + 1]);
    add_relationship(entities[i], zjhost::testing::rtc(592), 2, 1, to);
    if (i > 0) zjhost::occ::set_sub_entities(entities[i], {lines[i - 1]});
  }
  tag_t set = zjhost::occ::create_reference_set(b.part(), 3);
  zjhost::faults().count_calls(true);
  const auto start = std::chrono::steady_clock::now();

  K106_cam_save_to_template(entities[0], set);

  ChainSave out;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto& counts = zjhost::faults().call_counts();
  const auto cycles = counts.find("RM_init_relationship_cycle");
  out.followings = cycles == counts.end() ? 0 : cycles->second;
  zjhost::faults().clear();
  EXPECT_EQ(zjhost::occ::members(set).size(), static_cast<std::size_t>(2 * n - 1)) << n;  // the last line stays out
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
  zjhost::testing::reset();
  return out;
}

// Each entity of the chain, and each line once it joined, is followed once: ten times
// the chain costs ten times the followings and about ten times the time.
TEST(TemplateChains, AChainWhoseLinesJoinOneByOneIsWalkedOnce) {
  const ChainSave small = save_chain(1000);
  const ChainSave large = save_chain(10000);
  EXPECT_LE(small.followings, 2 * 1000);
  EXPECT_LE(large.followings, 2 * 10000);
  // A generous ratio: the sanitizers and a busy machine slow a run, not its order.
  EXPECT_LT(large.seconds, 40.0 * std::max(small.seconds, 0.005)) << small.seconds << " s, " << large.seconds << " s";
}

TEST(RefsetPointerOfTag, TheSetObjectNullOrTheClassError) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    PartBuilder b;
    b.workPart();
    b.entity(RM_TYPE_LINE).as("line");
    b.build();
    tag_t set = zjhost::occ::create_reference_set(b.part(), 3);
    EXPECT_EQ(refset_pointer_of_tag(set), zjhost::occ::find_reference_set(set));
    EXPECT_EQ(refset_pointer_of_tag(NULL_TAG), nullptr);
    try {
      refset_pointer_of_tag(b.tag("line"));
      FAIL() << "no error";
    } catch (Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
      EXPECT_NE(std::string(e.what()).find("is not of type Orv::ES_base_reference_set"), std::string::npos);
    }
    MACH__checking_level = 0;
    zjhost::testing::reset();
  }
}

}  // namespace
