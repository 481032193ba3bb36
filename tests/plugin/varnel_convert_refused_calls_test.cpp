// varnel-convert on parts whose records hold less than a step reads: the host refuses
// the read (a host error of the run, never a made-up answer the conversion writes on),
// and a step that reads an item only where the record holds it reads only what is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;
using varnel_test::temp_file;

// A motion joint whose first record holds no value: the motion step's read is refused,
// the run fails with that host error on its one last line, writes no part, and the log
// holds no tolerated misuse.
TEST(VarnelConvertRefusedCalls, ReadPastARecordsEndFailsTheRun) {
  const std::string part = temp_file("joint.json", R"({"version": 37, "scenario": true, "entities": [{"id": 1,
      "type": 87, "name": "CRANK", "records": [{"code": 201593888, "records": [[]]},
      {"code": "#312", "records": [[1.0, 0.0, 0.0, 2.5, 0.0, 0.0, 0.0]]}]}]})");
  const std::string out = scratch("joint-out.json"), log = scratch("joint.log");
  const Outcome r = convert(part + " -o " + out + " --log " + log);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("conversion failed: host error 9990002: rm423: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" code 201593888 record 1 has no element 1 (0 present)"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(slurp(log).find("host misuse"), std::string::npos) << slurp(log);
}

// A V17 mesh recipe and load whose geometry lists hold a record without its geometry
// (item 1): the record names no geometry, so it gets no information object and no mesh
// geometry; the recipe's other record keeps its geometry, usage and mesh direction, and
// both old lists go.
TEST(VarnelConvertRefusedCalls, GeometryListRecordWithoutItsGeometryGetsNoMeshGeometry) {
  const std::string part = temp_file("lists.json", R"({"version": 37, "application_type": 1, "scenario": true,
    "entities": [{"id": 1, "type": 2}, {"id": 2, "type": 2},
      {"id": 3, "type": 233, "name": "R", "class": "Orv::SFEM_mesh_recipe",
       "attributes": {"SFEM::dimension": 2, "SFEM::mesher": 0},
       "records": [{"code": 469988867, "records": [
         {"complex": {"class": 0, "attributes": {"Orv::MRMGY::usage": 5, "Orv::MRMGY::meshdir": 6}},
          "elements": [{"tag": 1}]},
         {"complex": {"class": 0, "attributes": {"Orv::MRMGY::usage": 7, "Orv::MRMGY::meshdir": 8}},
          "elements": []}]}]},
      {"id": 4, "type": 237, "name": "PUSH", "class": "Orv::SFEM_load",
       "attributes": {"SFEM::ntype": 0, "SFEM::arrow_count": 0}, "records": [{"code": "#1800", "records": [[]]}]}],
    "objects": [{"id": 20, "class": "Orv::SFEM_main", "attributes": {}}]})");
  const std::string log = scratch("lists.log");
  const Outcome r = convert(part + " --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(log).find("host misuse"), std::string::npos) << slurp(log);
  const nlohmann::json written = nlohmann::json::parse(r.out);
  // The ids of the written part: the mesh geometries and what each points to.
  std::vector<int> geometries;
  std::map<int, nlohmann::json> by_id;
  for (const auto& e : written.at("entities")) {
    by_id[e.at("id").get<int>()] = e;
    if (e.at("type") == 235) geometries.push_back(e.at("attributes").at("SFEM::geometry").at("pointer").get<int>());
  }
  ASSERT_EQ(geometries.size(), 1u) << r.out;
  ASSERT_TRUE(by_id.count(geometries[0])) << r.out;
  EXPECT_EQ(by_id[geometries[0]].at("type"), 2) << r.out;
  int infos = 0;
  for (const auto& o : written.at("objects")) {
    if (o.at("class") == "Orv::SFEM_mr_mg_info") {
      ++infos;
      EXPECT_EQ(o.at("attributes").at("SFEM::mg_usage"), 5) << r.out;
      EXPECT_EQ(o.at("attributes").at("SFEM::mg_meshdir"), 6) << r.out;
    }
    EXPECT_NE(o.at("class"), "Orv::SFEM_ld_mg_info") << r.out;
  }
  EXPECT_EQ(infos, 1) << r.out;
  for (const auto& [id, e] : by_id)
    if (e.at("type") == 233 || e.at("type") == 237) {
      EXPECT_EQ(e.at("records"), nlohmann::json::array()) << e;
    }
}

}  // namespace
