// The README's list of the library's source files whose stamp (the name a host error
// gives for its source file, "varnel/no/ind/<name>") is not their own name, against
// the stamps the sources use: a stamp written in the file itself, or a constant that a
// header the file includes makes known (defines, or declares extern while a source
// defines it) and the file names; and no source names its place by the compiler's
// file name instead of a stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The repository's root: the samples lie in its folder `samples`.
const fs::path& root() {
  static const fs::path path = fs::path(VARNEL_SAMPLES).parent_path();
  return path;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Stamps = std::set<std::string>;

// Whether `text` includes the header of file name `header`.
bool includes(const std::string& text, const std::string& header) {
  return text.find("/" + header + "\"") != std::string::npos || text.find("\"" + header + "\"") != std::string::npos;
}

// The stamps each source file of the library uses, by its path below varnel/src.
std::map<std::string, Stamps> stamps_by_file() {
  const fs::path src = root() / "varnel" / "src";
  const std::regex literal(R"re("varnel/no/ind/(\w+)")re");
  const std::regex constant(R"re((\w+)\s*(?:\[\])?\s*=\s*"varnel/no/ind/(\w+)")re");
  const std::regex declared(R"re(\bextern\b[^;=]*?\b(\w+)\s*(?:\[\s*\])?\s*;)re");
  struct Definition {
    std::string name, stamp, text;  // text: of the file that defines it
    bool extern_written = false;
  };
  std::vector<Definition> definitions;
  // The stamp constants each header makes known, by the header's file name.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> constants;
  std::map<std::string, std::vector<std::string>> externs;  // by the header's file name
  std::vector<fs::path> sources;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    if (ext == ".cpp") sources.push_back(entry.path());
    const std::string text = read(entry.path());
    const std::string name = entry.path().filename().string();
    for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m) {
      if (ext == ".h") constants[name].emplace_back((*m)[1], (*m)[2]);
      const auto at = static_cast<std::size_t>(m->position());
      const std::size_t line = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
      definitions.push_back({(*m)[1], (*m)[2], text, text.substr(line, at - line).find("extern") != std::string::npos});
    }
    if (ext == ".h")
      for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m)
        externs[name].push_back((*m)[1]);
  }
  // A constant a header declares extern is the one a source defines that sees the
  // declaration (a const of namespace scope has external linkage only when declared
  // extern) or says extern itself.
  for (const auto& [header, names] : externs)
    for (const std::string& name : names)
      for (const Definition& d : definitions)
        if (d.name == name && (d.extern_written || includes(d.text, header)))
          constants[header].emplace_back(d.name, d.stamp);
  std::map<std::string, Stamps> out;
  for (const fs::path& source : sources) {
    const std::string text = read(source);
    Stamps stamps;
    for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) stamps.insert((*m)[1]);
    for (const auto& [header, named] : constants) {
      if (!includes(text, header)) continue;
      for (const auto& [name, stamp] : named)
        if (std::regex_search(text, std::regex("\\b" + name + "\\b"))) stamps.insert(stamp);
    }
    if (!stamps.empty()) out[fs::relative(source, src).generic_string()] = stamps;
  }
  return out;
}

// One entry of the README's list: the stamps before its colon, the files after it (a
// bare file name lies in the folder of the file named before it), and whether it says
// that the stamp's own file uses it "also".
struct Entry {
  std::string text;
  Stamps stamps;
  std::set<std::string> files;
  bool also = false;
};

std::vector<Entry> readme_entries() {
  std::istringstream readme(read(root() / "README.md"));
  std::vector<Entry> entries;
  bool in_list = false;
  for (std::string line; std::getline(readme, line);) {
    if (!in_list) {
      in_list = line.find("but not always:") != std::string::npos;
      continue;
    }
    if (line.rfind("  - ", 0) == 0) {
      entries.push_back({});
    } else if (line.rfind("    ", 0) != 0 || entries.empty()) {
      break;
    }
    entries.back().text += line + "\n";
  }
  const std::regex quoted("`([^`]+)`");
  for (Entry& e : entries) {
    const std::size_t colon = e.text.find(':');
    e.also = e.text.compare(colon, 7, ": also ") == 0;
    std::string folder;
    for (std::sregex_iterator m(e.text.begin(), e.text.end(), quoted), end; m != end; ++m) {
      const std::string word = (*m)[1];
      if (static_cast<std::size_t>(m->position()) < colon) {
        e.stamps.insert(word);
      } else if (word.size() > 4 && word.compare(word.size() - 4, 4, ".cpp") == 0) {
        const std::size_t slash = word.rfind('/');
        if (slash != std::string::npos) folder = word.substr(0, slash + 1);
        e.files.insert(slash != std::string::npos ? word : folder + word);
      }
    }
  }
  return entries;
}

TEST(ReadmeStamps, TheListNamesEveryFileWhoseStampIsNotItsOwnName) {
  const std::map<std::string, Stamps> used = stamps_by_file();
  ASSERT_FALSE(used.empty());
  // The files whose stamps are not their own name, and the stamps so used.
  std::map<std::string, Stamps> others;
  for (const auto& [file, stamps] : used) {
    const std::string own = fs::path(file).stem().string();
    if (stamps != Stamps{own}) others[file] = stamps;
  }
  const std::vector<Entry> entries = readme_entries();
  ASSERT_FALSE(entries.empty()) << "no list of stamps in README.md";
  std::set<std::string> listed;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.text);
    EXPECT_FALSE(e.stamps.empty());
    EXPECT_FALSE(e.files.empty());
    Stamps of_files;
    for (const std::string& file : e.files) {
      listed.insert(file);
      const auto found = used.find(file);
      if (found == used.end()) {
        ADD_FAILURE() << file << " uses no stamp";
        continue;
      }
      of_files.insert(found->second.begin(), found->second.end());
    }
    EXPECT_EQ(of_files, e.stamps);
    // "also": the file named after the stamp uses it too.
    for (const std::string& stamp : e.stamps) {
      const bool own_file_uses_it = std::any_of(used.begin(), used.end(), [&](const auto& u) {
        return fs::path(u.first).stem() == stamp && u.second.count(stamp) != 0;
      });
      EXPECT_EQ(own_file_uses_it, e.also) << stamp;
    }
  }
  std::set<std::string> expected;
  for (const auto& [file, stamps] : others) expected.insert(file);
  EXPECT_EQ(listed, expected);
}

// A host error names its source file by its stamp: no source of the library passes the
// compiler's file name (its path on the build machine) in its place.
TEST(ReadmeStamps, NoSourcePassesItsBuildPathAsItsPlace) {
  std::vector<std::string> offenders;
  for (const char* folder : {"src", "include"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root() / "varnel" / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string text = read(entry.path());
      if (text.find("__FILE__") != std::string::npos) offenders.push_back(entry.path().generic_string());
    }
  }
  EXPECT_EQ(offenders, std::vector<std::string>{});
}

}  // namespace
