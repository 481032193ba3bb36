// The shipped V4 and V5 CAM parts in the text form, run through the tool and
// parameter-entity steps directly: old tools become tools, old parameter entities
// become the named entities of their kinds, the old ones go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/files.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;

// The counts of the old parameter entities by subtype.
struct Kind {
  int subtype, ints, reals;
  const char* label;
};
const Kind kKinds[] = {{1, 13, 6, "global"},   {2, 4, 11, "lathe"},  {3, 51, 32, "rough"},   {4, 51, 25, "finish"},
                       {5, 50, 26, "groove"},  {6, 65, 48, "thread"}, {7, 56, 31, "drill"},  {8, 21, 28, "mill"},
                       {9, 20, 53, "profile"}, {10, 18, 53, "pocket"}, {11, 16, 68, "zigzag"}, {12, 12, 49, "s12"},
                       {13, 16, 53, "plm"},    {14, 7, 48, "rtd"},    {27, 14, 56, "zzsurf"}};

std::vector<int> small_ints(int count, int seed) {
  std::vector<int> v;
  for (int n = 1; n <= count; ++n) v.push_back((seed * 7 + n) % 5);  // side flags, choices, bits
  return v;
}
std::vector<double> small_reals(int count, int seed) {
  std::vector<double> v;
  for (int n = 1; n <= count; ++n) v.push_back(seed + n * 0.5);
  return v;
}

// Version 4: two old tools and a parameter entity of every accepted subtype, one of
// subtype 3 with an int short and one of subtype 16. Version 5: two old tools and the
// lathe kinds without the global data.
tag_t make_part(int version) {
  PartBuilder b;
  b.workPart().version(version).units(1).fileName(version == 4 ? "mill4.prt" : "lathe5.prt");
  b.oldTool({10.0, 99.0, 0.0, 4.0, 30.0}).name("BALL10");
  b.oldTool({6.0, 0.0, 0.5, 1.0, 15.0}).name("END6");
  for (const Kind& k : kKinds) {
    if (version == 5 && (k.subtype == 1 || k.subtype >= 8)) continue;
    b.oldParameterEntity(k.subtype, small_ints(k.ints, k.subtype), small_reals(k.reals, k.subtype));
  }
  if (version == 4) {
    b.oldParameterEntity(3, small_ints(50, 3), small_reals(32, 3));
    b.oldParameterEntity(16, small_ints(40, 16), small_reals(52, 16));
  }
  return b.build();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::string fixture(int version) { return std::string(VARNEL_FIXTURES) + "/cam-v0" + std::to_string(version) + ".json"; }

struct Seen {
  std::vector<std::string> names;  // of type-107 entities, in order
  std::vector<int> subtypes_left;  // of type-53 entities
  int old_tools = 0;
};
Seen look(tag_t part) {
  Seen s;
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 107))
    s.names.push_back(Orv::OM::UserObjectName::Get(e));
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 53)) {
    int type = 0, subtype = 0;
    rm515(&e, &type, &subtype);
    s.subtypes_left.push_back(subtype);
  }
  s.old_tools = static_cast<int>(zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 41).size());
  return s;
}

TEST(CamOldestFixtures, WriteShippedV4AndV5) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  for (int v : {4, 5}) {
    zjhost::testing::reset();
    std::ofstream(std::string(folder) + "/cam-v0" + std::to_string(v) + ".json") << zjhost::text_form::write(make_part(v));
  }
}

TEST(CamOldestFixtures, TheShippedV4AndV5PartsAreTheBuiltOnes) {
  for (int v : {4, 5}) {
    zjhost::testing::reset();
    EXPECT_EQ(zjhost::text_form::write(make_part(v)), slurp(fixture(v))) << v;
  }
}

TEST(CamOldestFixtures, Version4ToolsAndEveryParameterKind) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(fixture(4)));
  zjhost::journal().watch("UPDATE_do_update");
  convert_old_tools();
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), 1u);
  convert_parameter_entity_file();
  EXPECT_EQ(zjhost::files::open_file_count(), 0);

  std::vector<std::pair<std::string, int>> tools;
  for (tag_t t : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 109)) {
    int type = 0, kind = 0;
    rm515(&t, &type, &kind);
    tools.emplace_back(Orv::OM::UserObjectName::Get(t), kind);
  }
  EXPECT_EQ(tools, (std::vector<std::pair<std::string, int>>{{"BALL10", 2}, {"END6", 1}}));

  const Seen s = look(part);
  EXPECT_EQ(s.old_tools, 0);
  EXPECT_EQ(s.names, (std::vector<std::string>{"Rough", "Finish", "Groove", "Thread", "DRILL", "Profile", "Pocket",
                                               "Zigzag", "Plm", "Rtd", "Zzsurf"}));
  EXPECT_EQ(s.subtypes_left, std::vector<int>{16});  // the one of a subtype not taken
}

TEST(CamOldestFixtures, Version5WithoutGlobalDataConvertsNoParameterEntity) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(fixture(5)));
  convert_old_tools();
  convert_parameter_entity_file();
  const Seen s = look(part);
  EXPECT_EQ(s.old_tools, 0);
  EXPECT_TRUE(s.names.empty());
  EXPECT_EQ(s.subtypes_left, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

}  // namespace
