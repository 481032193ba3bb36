// varnel-convert --diff on the old-layout CAM parts: the whole ladder runs the record
// layout steps, the geometry clean-up and marking, and the tool steps on them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <utility>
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

// Converts the fixture, and then the part that conversion wrote: the two texts written
// (both empty when a conversion fails).
std::pair<std::string, std::string> convert_twice(const std::string& fixture) {
  const std::string first = scratch("first.json"), second = scratch("second.json");
  const Outcome r =
      convert(std::string(VARNEL_FIXTURES) + "/" + fixture + ".json -o " + first + " --log " + first + ".log");
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status != 0) return {};
  const Outcome again = convert(first + " -o " + second + " --log " + second + ".log");
  EXPECT_EQ(again.status, 0) << again.err;
  if (again.status != 0) return {};
  return {slurp(first), slurp(second)};
}

// The old tools' sizes reach the tools of the converted part (the reals at bytes 0 and
// 8, the array from byte 16, the kind's angle in radians, the limited element), and a
// second conversion of the written part keeps them.
TEST(VarnelConvertOldCam, OldToolsKeepTheirSizes) {
  const auto [first, second] = convert_twice("cam-v04");
  ASSERT_FALSE(first.empty());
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
    const std::vector<unsigned char> block = tool_block_of(first, c.name);
    ASSERT_EQ(block.size(), 148u);
    EXPECT_DOUBLE_EQ(real_at(block, 0), c.first);
    EXPECT_DOUBLE_EQ(real_at(block, 8), c.second);
    EXPECT_DOUBLE_EQ(real_at(block, 16), c.element0);
    EXPECT_DOUBLE_EQ(real_at(block, 16 + 8 * static_cast<std::size_t>(c.kind)), c.angle);
    EXPECT_DOUBLE_EQ(real_at(block, 16 + 8 * static_cast<std::size_t>(c.limited)), c.limited_value);
    EXPECT_EQ(int_at(block, 140), -939);
    EXPECT_EQ(int_at(block, 144), 100 + c.kind);
    EXPECT_EQ(tool_block_of(second, c.name), block);
  }
}

// The elements of the first record of a code of the tool records the written tool of
// that name (none: "") carries; empty when it carries none of the code.
nlohmann::json tool_record_of(const std::string& text, const std::string& name, int code) {
  const nlohmann::json part = nlohmann::json::parse(text);
  for (const auto& e : part.at("entities")) {
    if (e.at("type") != 109 || e.value("class", "") != "Orv::CUTTER" || e.value("name", "") != name) continue;
    for (const auto& records : e.value("cam_tool_records", nlohmann::json::array()))
      if (records.at("code") == code) return records.at("records").at(0);
  }
  return nlohmann::json::array();
}

// The old tools of part-file versions 6 and 7 reach the tools of the converted part with
// their tool records as the conversion rewrote them (record 5328966: the text at item 1,
// the reals from item 7, the ints from item 67), and a second conversion of the written
// part changes nothing.
TEST(VarnelConvertOldCam, OldRecordToolsKeepTheirSizes) {
  constexpr double kPi = 3.141592653589793;
  struct Case {
    const char* fixture;
    const char* name;
    double d, offset, angle;  // reals 1, 7 and 10 (items 7, 13 and 16)
    int first, kept, at168;   // ints 1, 7 and 12 (items 67, 73 and 78)
    const char* text;         // item 1, when it is plain text
  };
  const Case cases[] = {
      // The text is that of the old record's bytes 228 to 247.
      {"cam-old-v06", "T1", 10.0, 0.0, 0.0, 100, 0, 42, "MILL 10      END    "},
      // Version 6 sets the lathe tools' angles by kind (5: from d and the two angles of
      // pi/4) and clears int 7; version 7 sets a kind-3 angle by int 7.
      {"cam-v06", "LATHE5", 2.0, 4.000000000000001, 2.0000000000000004, 0, 0, 0, nullptr},
      {"cam-v06", "LATHE3", 0.0, 0.0, 1.5 * kPi, 0, 0, 0, nullptr},
      {"cam-v06", "T4", 0.0, 0.0, 0.0, 0, 0, 0, nullptr},
      {"cam-v06", "", 0.0, 0.0, 9.0, 0, 0, 0, nullptr},
      {"cam-v07", "FACE_TOOL", 0.0, 0.0, kPi, 0, 2, 0, nullptr},
      {"cam-v07", "OD_TOOL", 0.0, 0.0, 1.5 * kPi, 0, 1, 0, nullptr},
      {"cam-v07", "ID_TOOL", 0.0, 0.0, 0.0, 0, 7, 0, nullptr},
      {"cam-v07", "GROOVE", 0.0, 0.0, 9.0, 0, 7, 0, nullptr},
  };
  std::string fixture, first, second;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.name);
    if (fixture != c.fixture) {
      fixture = c.fixture;
      std::tie(first, second) = convert_twice(fixture);
      ASSERT_FALSE(first.empty());
      EXPECT_TRUE(second == first) << "a second conversion changes the part";
    }
    const nlohmann::json record = tool_record_of(first, c.name, 5328966);
    ASSERT_EQ(record.size(), 81u) << record.dump();
    EXPECT_EQ(record[6], c.d);
    EXPECT_EQ(record[12], c.offset);
    EXPECT_DOUBLE_EQ(record[15].get<double>(), c.angle);
    for (std::size_t item = 16; item < 21; ++item) EXPECT_EQ(record[item], -939.0) << item;
    EXPECT_EQ(record[66], c.first);
    EXPECT_EQ(record[72], c.kept);
    EXPECT_EQ(record[77], c.at168);
    EXPECT_EQ(record[80], -939);
    if (c.text != nullptr) {
      EXPECT_EQ(record[0], c.text);
    }
    EXPECT_EQ(tool_record_of(second, c.name, 5328966), record);
  }
}

// What the written part says of the operations' non-cutting-move sets: per set its
// operation's name, its region distance (value 6123) when set, and the class and
// distance of each geometry of its clearance list.
std::vector<std::string> clearance_of_sets(const std::string& text) {
  const nlohmann::json part = nlohmann::json::parse(text);
  std::map<int, nlohmann::json> by_id;
  for (const char* list : {"entities", "objects"})
    for (const auto& item : part.at(list)) by_id[item.at("id").get<int>()] = item;
  std::vector<std::string> facts;
  for (const auto& [id, item] : by_id) {
    if (item.value("class", "") != "Orv::Cam::Ncm" || !item.contains("cam")) continue;
    const auto& cam = item["cam"];
    if (!cam.contains("parent") || by_id.count(cam["parent"]["tag"].get<int>()) == 0) continue;
    const std::string op = by_id[cam["parent"]["tag"].get<int>()].value("name", "");
    for (const auto& v : cam.value("values", nlohmann::json::array()))
      if (v.at("index") == 6123) facts.push_back(op + " region distance " + v.at("value").dump());
    for (const auto& link : item.value("cam_clearance", nlohmann::json::array())) {
      const nlohmann::json& g = by_id[link.at("tag").get<int>()];
      const double distance = g.value("cam_clearance_geometry", nlohmann::json::object()).value("distance", 0.0);
      facts.push_back(op + " clearance " + g.value("class", "") + " at " + nlohmann::json(distance).dump());
    }
  }
  return facts;
}

// The operations' non-cutting-move sets keep their values and the automatic clearance
// planes the conversion gives the milling ones, each at its distance, and a second
// conversion of the written part keeps them.
TEST(VarnelConvertOldCam, NonCuttingMoveSetsKeepTheirClearancePlanes) {
  const auto [first, second] = convert_twice("cam-v44");
  ASSERT_FALSE(first.empty());
  const std::vector<std::string> facts = clearance_of_sets(first);
  EXPECT_EQ(facts, (std::vector<std::string>{"CONTOUR_AREA region distance [200.0]",
                                             "FACE_MILLING clearance Orv::Cam::ClrgeomAutoPlane at 6.0",
                                             "CAVITY_MILL clearance Orv::Cam::ClrgeomAutoPlane at 0.0"}));
  EXPECT_EQ(clearance_of_sets(second), facts);
}

// An old part file holds a drive-pattern record (type 125) of subtype 30 without its
// class: the tool's start-up gives the record manager the classes of the obsolete
// subtypes, and the record loads as a surface-area drive pattern object.
TEST(VarnelConvertOldCam, ARecordOfType125AndSubtype30LoadsAsItsMappedClass) {
  const std::string part =
      varnel_test::temp_file("dp-v23.json", R"({"version":23,"entities":[{"id":1,"type":125,"subtype":30}]})");
  const Outcome r = convert(part);
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json written = nlohmann::json::parse(r.out);
  int found = 0;
  for (const nlohmann::json& e : written.at("entities"))
    if (e.at("type") == 125) {
      ++found;
      EXPECT_EQ(e.at("subtype"), 30) << e.dump();
      EXPECT_EQ(e.value("class", ""), "Orv::DPSA_om") << e.dump();
    }
  EXPECT_EQ(found, 1) << r.out;
}

}  // namespace
