// The stand-in's families stand in layers (host/layers.txt): a family includes the
// headers of its own level and below, and its objects call only what objects of its
// own level and below define. Both are read off the build: the includes of every
// source and public header, and each object's undefined symbols against the strong
// definitions of all objects of libzjhost.so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both maps are filled from the same lines, so a family found through owner also has a level.
struct Layers {
  std::map<std::string, int> level;          // family -> level
  std::map<std::string, std::string> owner;  // public header -> family
};

// Reads lines of the form "level family header...": "2 om om.h rm.h" gives om level 2 and makes it
// the owner of both headers. A header or family named again takes the later line's value. A file
// that can't be opened gives empty maps, which both tests refuse.
Layers read_layers(const std::string& path) {
  Layers layers;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int level = 0;
    std::string family, header;
    words >> level >> family;
    layers.level[family] = level;
    while (words >> header) layers.owner[header] = family;
  }
  return layers;
}

// The family a source or public header belongs to ("" when it has none).
std::string family_of(const Layers& layers, const fs::path& root, const fs::path& file) {
  // A source takes its family from the folder below src: src/om/tags.cpp gives "om". Other files
  // are looked up by bare file name, whatever folder they are in.
  const fs::path rel = fs::relative(file, root);
  auto part = rel.begin();
  if (*part == "src") return (++part)->string();
  auto it = layers.owner.find(rel.filename().string());
  return it == layers.owner.end() ? std::string() : it->second;
}

// Runs the command through the shell and gives its standard output by line. The exit status is
// dropped, so a failed command may look like one that printed nothing, and the caller has to check
// for that.
std::vector<std::string> output_lines(const std::string& command) {
  std::vector<std::string> out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return out;
  char buffer[4096];
  std::string line;
  // fgets hands over at most 4095 characters, so a longer line, as mangled names can make, arrives
  // in pieces that are joined until the newline: 5000 characters come as 4095, then 905 and the
  // newline.
  while (fgets(buffer, sizeof buffer, pipe.get())) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      out.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

std::vector<fs::path> stand_in_files(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Not recursive, unlike the walk of src: headers in folders below include/zjhost are not listed.
  for (const auto& entry : fs::directory_iterator(root / "include" / "zjhost"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

TEST(StandInLayers, EveryFileHasAFamilyAndIncludesNoFamilyAbove) {
  const fs::path root = ZJHOST_SOURCE_DIR;
  const Layers layers = read_layers((root / "layers.txt").string());
  ASSERT_FALSE(layers.level.empty());
  // Matches quoted includes; those in angle brackets are not checked. Lines are read as text with
  // no preprocessing, so an include in a branch that isn't compiled counts too.
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> faults;
  for (const auto& file : stand_in_files(root)) {
    const std::string family = family_of(layers, root, file);
    const std::string name = fs::relative(file, root).string();
    // Such a file is skipped after the report, as the lookup of its level further down would
    // throw.
    if (!layers.level.count(family)) {
      faults.push_back(name + " belongs to no family of layers.txt");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, include_line)) continue;
      const std::string target = match[1];
      std::string to;
      // Must come before the test for "zjhost/", which these paths also begin with.
      if (target.rfind("zjhost/testing/", 0) == 0) {
        faults.push_back(name + " includes the test helpers' " + target);
        continue;
      } else if (target.rfind("zjhost/", 0) == 0) {
        // Drops the seven characters of "zjhost/", so "zjhost/om.h" is looked up as "om.h".
        auto it = layers.owner.find(target.substr(7));
        to = it == layers.owner.end() ? std::string() : it->second;
      } else if (target.find('/') != std::string::npos) {
        to = target.substr(0, target.find('/'));
      } else {
        // A name without a slash counts as the includer's own family and so can't point upward.
        to = family;
      }
      if (!layers.level.count(to))
        faults.push_back(name + " includes " + target + ", of no family");
      else if (layers.level.at(to) > layers.level.at(family))
        faults.push_back(name + " (" + family + ") includes " + target + " of " + to + ", a family above");
    }
  }
  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

TEST(StandInLayers, NoObjectCallsAFamilyAbove) {
  const fs::path root = ZJHOST_SOURCE_DIR;
  const Layers layers = read_layers((root / "layers.txt").string());
  std::vector<std::string> objects;
  {
    std::ifstream in(ZJHOST_OBJECTS_LIST);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) objects.push_back(line);
  }
  // A missing or cut-off list would otherwise leave little to compare and let the test pass.
  ASSERT_GT(objects.size(), 100u);
  // The family of an object: the folder under src/ its source was in.
  auto family_of_object = [](const std::string& object) {
    // The last "/src/" counts, so a checkout that itself lies under a src folder does no harm:
    // /home/src/zj/build/src/om/a.o gives "om".
    const std::string marker = "/src/";
    const auto at = object.rfind(marker);
    if (at == std::string::npos) return std::string();
    const auto end = object.find('/', at + marker.size());
    return object.substr(at + marker.size(), end - at - marker.size());
  };
  std::unordered_map<std::string, std::string> defined_by;  // symbol -> family of its strong definition
  std::map<std::string, std::vector<std::string>> undefined;  // object -> its undefined symbols
  std::string command = std::string(ZJHOST_NM) + " -P -g -A";
  for (const auto& object : objects) {
    // Every family used below therefore has a level, and the at() lookups can't throw.
    ASSERT_TRUE(layers.level.count(family_of_object(object))) << object << " lies in no family's folder";
    command += " '" + object + "'";
  }
  // One nm over every object: external symbols only, "object: name type [value size]" a line.
  for (const auto& line : output_lines(command + " 2>/dev/null")) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string object = line.substr(0, colon);
    const auto name = colon + 2;
    const auto space = line.find(' ', name);
    if (space == std::string::npos || space + 1 >= line.size()) continue;
    const char type = line[space + 1];
    // U is a symbol the object needs; T, D, B and R are strong definitions in code, data, zeroed
    // data and read-only data. Weak ones are passed over, since inline functions and templates may
    // be emitted in many objects and belong to no single family.
    if (type == 'U')
      undefined[object].push_back(line.substr(name, space - name));
    else if (type == 'T' || type == 'D' || type == 'B' || type == 'R')
      defined_by.emplace(line.substr(name, space - name), family_of_object(object));
  }
  // The errors of nm go to /dev/null, so a failed run shows here and not as a pass with no faults.
  ASSERT_FALSE(defined_by.empty()) << "nm read no symbols";
  std::set<std::string> faults;
  for (const auto& [object, symbols] : undefined) {
    const std::string family = family_of_object(object);
    for (const auto& symbol : symbols) {
      auto it = defined_by.find(symbol);
      // Symbols with no strong definition among these objects, such as those of the C library,
      // have no family to compare.
      if (it == defined_by.end()) continue;
      if (layers.level.at(it->second) > layers.level.at(family))
        faults.insert(fs::path(object).filename().string() + " (" + family + ") calls " + symbol + " of " +
                      it->second);
    }
  }
  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " calls upward:\n" << all;
}

}  // namespace
