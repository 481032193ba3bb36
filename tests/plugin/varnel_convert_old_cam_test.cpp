// varnel-convert --diff on the old-layout CAM parts: the whole ladder runs the record
// layout steps, the geometry clean-up and marking, and the tool steps on them.
#include <gtest/gtest.h>

#include <string>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::Outcome;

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

}  // namespace
