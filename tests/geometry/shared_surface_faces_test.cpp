// Old faces that share one surface, converted by varnel-convert as a user runs it:
// face preparation gives the first plain face and the offset face on it a copy of
// the surface, and every face then converts on its own surface or follows its
// primary face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../plugin/convert_runner.h"

namespace {
using json = nlohmann::ordered_json;
using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Argument n (1-based) of the first call of `call` in a journal; empty when none.
std::string argument(const std::string& journal, const std::string& call, int n) {
  std::size_t at = journal.find("\n" + call);
  if (at == std::string::npos) return "";
  at += call.size() + 1;
  for (int i = 1; i < n && at != std::string::npos; ++i)
    if ((at = journal.find(", ", at)) != std::string::npos) at += 2;
  return at == std::string::npos ? "" : journal.substr(at, journal.find_first_of(",)", at) - at);
}

json face_on(int id, int subtype, int surface) {
  return {{"id", id},
          {"type", 71},
          {"subtype", subtype},
          {"state", 3},
          {"records",
           json::array({{{"code", 73665},
                         {"records", json::array({{{"partner", 536944577},
                                                   {"elements", json::array({{{"tag", surface}}})}}})}}})}};
}

// The shipped part of one face on each old surface type, with a second plain face and
// an offset face (subtype 65) on the surface of `type`. Its faces: the shipped six and
// the two added.
std::string part_with_shared_surface(int type) {
  json part = json::parse(slurp(std::string(VARNEL_FIXTURES) + "/surfaces-v12.json"));
  json& entities = part["entities"];
  int last = 0;
  for (const json& e : entities) last = std::max(last, e["id"].get<int>());
  for (json& e : entities) {
    if (e["type"] != type) continue;
    const int surface = e["id"];
    for (json& code : e["records"])
      if (code["code"] == 536944577)
        for (int id : {last + 1, last + 2})
          code["records"].push_back({{"partner", 73665}, {"elements", json::array({{{"tag", id}}})}});
    entities.push_back(face_on(last + 1, type, surface));
    entities.push_back(face_on(last + 2, 65, surface));
    break;
  }
  return part.dump(1);
}

// Each surface type that converts: every face converts (none is replaced by a
// placeholder or fails), the offset face is tied to the first plain face on its
// surface, the log names no host misuse, and the converted part converts again to
// itself.
TEST(SharedSurfaceFaces, EveryFaceConvertsAndTheOffsetFollowsItsPrimaryOnEachSurfaceType) {
  for (int type : {16, 17, 18, 19, 20, 22}) {
    SCOPED_TRACE("surface type " + std::to_string(type));
    const std::string in = scratch("in.json"), out = scratch("out.json"), again = scratch("again.json"),
                      log = scratch("log"), journal = scratch("journal");
    std::ofstream(in) << part_with_shared_surface(type);
    Outcome r = convert(in + " -o " + out + " --log " + log + " --journal " + journal);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = slurp(log) + r.err, written = slurp(out), calls = slurp(journal);
    for (const char* fault : {"unable to convert", "CONVERSION ERROR", "host misuse"})
      EXPECT_EQ(text.find(fault), std::string::npos) << fault << "\n" << text;
    // Eight old faces, eight sheets, no placeholder and no old face left; one face
    // of the form of an offset face.
    std::size_t sheets = 0, old_faces = 0, offsets = 0;
    const json converted = json::parse(written);
    for (const json& e : converted["entities"]) {
      sheets += e.contains("kernel") ? 1 : 0;
      old_faces += e["type"] == 71 ? 1 : 0;
      offsets += e.value("entity_form", 0) == 28 ? 1 : 0;
    }
    EXPECT_EQ(sheets, 8u);
    EXPECT_EQ(old_faces, 0u);
    EXPECT_EQ(offsets, 1u);
    EXPECT_EQ(written.find("PLACEHOLDER"), std::string::npos);
    // The offset face's sheet is tied to the new face of its primary, which is the
    // first face converted (before the offset face and the other plain face).
    EXPECT_EQ(count_of(calls, "set_ssoffset_data("), 1u);
    EXPECT_EQ(argument(calls, "set_ssoffset_data(", 3), argument(calls, "ES_write_grid_counts(", 1)) << calls;
    r = convert(out + " -o " + again + " --log " + log);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(again), written);
    EXPECT_EQ(slurp(log).find("host misuse"), std::string::npos) << slurp(log);
  }
}
}  // namespace
