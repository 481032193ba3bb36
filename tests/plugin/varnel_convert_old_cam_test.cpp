// varnel-convert --diff on the old-layout CAM parts: the whole ladder runs the record
// layout steps, the geometry clean-up and marking, and the tool steps on them.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

Outcome convert_fixture(const std::string& name) {
  return convert(std::string(VARNEL_FIXTURES) + "/" + name + ".json --diff");
}

// The update record the converted operation of that name carries.
std::string update_record_of(const std::string& diff, const std::string& name) {
  const std::size_t at = diff.find("  name: + \"" + name + "\"\n");
  if (at == std::string::npos) return "";
  const std::string key = "update_record: + ";
  const std::size_t record = diff.find(key, at);
  if (record == std::string::npos) return "";
  return diff.substr(record + key.size(), diff.find('\n', record) - record - key.size());
}

TEST(VarnelConvertOldCam, Version6MigratesTheOldRecordLayouts) {
  Outcome r = convert_fixture("cam-old-v06");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {"ka13sc: Geometry tag 18 had 1 invalid boundary members removed\n",
                           "ka13sc: removing 2 MA13SC corrupt back pointer records for geometry tag 18\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  for (const char* line : {"  record 4931618 added\n    + [82, 81, 81, 82, ",
                           "  record 6639206 added\n    + [\""
                           "                              \", ",
                           "  record 5918530 added\n    + [3.0, ", "entity 6 -> deleted type 104 subtype 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(VarnelConvertOldCam, Version16CleansUpTheFirstGeometry) {
  Outcome r = convert_fixture("cam-old-v16");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"  record #1278 added\n    + {\"partner\": \"#1279\", \"elements\": [{\"tag\": 1}, 0.5, 1.5, ",
        "  record 71127011 removed\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("record 69947139 removed"), std::string::npos) << "the clean-up stops at the converted one";
}

TEST(VarnelConvertOldCam, Version18MarksTheOperationsOnFlaggedGeometry) {
  Outcome r = convert_fixture("cam-v18-links");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* op : {"POCKET", "CONTOUR", "GOUGE"})
    EXPECT_EQ(update_record_of(r.out, op), "{\"ints\": [4, 0, 0]}") << op << "\n" << r.out;
  for (const char* op : {"POCKET_PLAIN", "POCKET_DP", "GOUGE_DONE"})
    EXPECT_EQ(update_record_of(r.out, op), "{\"ints\": [0, 0, 0]}") << op << "\n" << r.out;
}

TEST(VarnelConvertOldCam, Versions20And25GiveOperationsTheirTools) {
  Outcome r = convert_fixture("cam-old-v20");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* name : {"  name: + \"TOOL_0\"\n", "  name: + \"TOOL_1\"\n"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
  r = convert_fixture("cam-old-v25");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("TOOL_"), std::string::npos) << "a version-25 part gets no new tool\n" << r.out;
}

TEST(VarnelConvertOldCam, Version18RebuildsTheBoundaries) {
  Outcome r = convert_fixture("cam-v18-boundaries");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {// Old members and headers of the milling and lathe geometry give way to items.
        "  record 343625443 removed\n", "  record 342249155 removed\n", "  record 4536514 removed\n",
        // The pocket's user boundary of type 1 keeps one item per boundary number.
        "    + {\"partner\": \"#1279\", \"elements\": [{\"tag\": 6}, 1.0, 2.0, 3.0, 4.0, -939.0, ",
        "    + {\"partner\": \"#1279\", \"elements\": [{\"tag\": 8}, 2.0, 2.0, 3.0, 4.0, -939.0, ",
        // The contour's user boundary goes to the V10.6 layout.
        "  record 338518787 added\n    + {\"partner\": 872506113, \"elements\": [{\"tag\": 6}, 3.0, 2.0, 3.0, 4.0, "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("[{\"tag\": 7}, 1.0, 2.0, 3.0, 4.0, -939.0"), std::string::npos) << r.out;
}

// The image of the tool block `mdcmt` (148 bytes) the written tool of that name carries,
// rebuilt from its runs; empty when the part has no such tool or the tool no image.
std::vector<unsigned char> tool_block_of(const std::string& text, const std::string& name) {
  const nlohmann::json part = nlohmann::json::parse(text);
  for (const auto& e : part.at("entities")) {
    if (e.at("type") != 109 || e.value("name", "") != name) continue;
    if (!e.contains("blocks") || !e["blocks"].contains("mdcmt")) return {};
    std::vector<unsigned char> block(148);
    for (const auto& run : e["blocks"]["mdcmt"]) {
      const std::size_t offset = run.at(0).get<std::size_t>();
      const std::string hex = run.at(1).get<std::string>();
      for (std::size_t k = 0; k < hex.size() / 2 && offset + k < block.size(); ++k)
        block[offset + k] = static_cast<unsigned char>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    }
    return block;
  }
  return {};
}

double real_at(const std::vector<unsigned char>& block, std::size_t byte) {
  double v = 0;
  std::memcpy(&v, block.data() + byte, sizeof v);
  return v;
}

int int_at(const std::vector<unsigned char>& block, std::size_t byte) {
  int v = 0;
  std::memcpy(&v, block.data() + byte, sizeof v);
  return v;
}

// The old tools' sizes reach the tools of the converted part (the reals at bytes 0 and
// 8, the array from byte 16, the kind's angle in radians, the limited element), and a
// second conversion of the written part keeps them.
TEST(VarnelConvertOldCam, OldToolsKeepTheirSizes) {
  const std::string first = scratch("first.json"), second = scratch("second.json");
  const Outcome r = convert(std::string(VARNEL_FIXTURES) + "/cam-v04.json -o " + first + " --log " + first + ".log");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome again = convert(first + " -o " + second + " --log " + second + ".log");
  ASSERT_EQ(again.status, 0) << again.err;
  constexpr double kDegree = 0.01745329251994328;
  struct Case {
    const char* name;
    double first, second, element0;
    int kind;
    double angle;
    int limited;
    double limited_value;
  };
  // BALL10 holds 10, 99, 0, 4, 30: a kind-2 tool; END6 holds 6, 0, 0.5, 1, 15: a kind-1
  // tool whose element 5 (the default 1.05) is cut to element 0.
  for (const Case& c : {Case{"BALL10", 10.0, 0.0, 4.0, 2, 30 * kDegree, 3, 2.03},
                        Case{"END6", 6.0, 0.5, 1.0, 1, 15 * kDegree, 5, 1.0}}) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> block = tool_block_of(slurp(first), c.name);
    ASSERT_EQ(block.size(), 148u);
    EXPECT_DOUBLE_EQ(real_at(block, 0), c.first);
    EXPECT_DOUBLE_EQ(real_at(block, 8), c.second);
    EXPECT_DOUBLE_EQ(real_at(block, 16), c.element0);
    EXPECT_DOUBLE_EQ(real_at(block, 16 + 8 * static_cast<std::size_t>(c.kind)), c.angle);
    EXPECT_DOUBLE_EQ(real_at(block, 16 + 8 * static_cast<std::size_t>(c.limited)), c.limited_value);
    EXPECT_EQ(int_at(block, 140), -939);
    EXPECT_EQ(int_at(block, 144), 100 + c.kind);
    EXPECT_EQ(tool_block_of(slurp(second), c.name), block);
  }
}

}  // namespace
