// A fixture migration: a piece part, a package document on disk and the per-call
// options with a report location in a fresh temporary directory.
#pragma once
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "migration/sylva.h"
#include "varnel/migration.h"
#include "zjhost/migration.h"
#include "zjhost/part.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

namespace migtest {

constexpr const char* kPackage =
    "<Package document=\"DOC-1\" instance=\"A\">\n"
    "  <Item name=\"Bracket\" number=\"BR-100\" text1=\"t1\" text2=\"t2\" id=\"ID-7\" versionId=\"V-3\"/>\n"
    "</Package>\n";

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Every host call a run makes (the storage manager's left out), in order, each with
// its count so far: a test injects a fault into exactly that call of a new run.
inline std::vector<std::pair<std::string, int>> host_calls(const std::function<void()>& run) {
  zjhost::journal().watch_all(true);
  run();
  zjhost::journal().watch_all(false);
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> seen;
  for (const auto& c : zjhost::journal().calls())
    if (c.name.rfind("SM_", 0) != 0) calls.emplace_back(c.name, ++seen[c.name]);
  return calls;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Fixture {
  zjhost::testing::TempDir dir;
  tag_t part = NULL_TAG;
  std::string package;
  ZF_SYLVA_migration_options_s options{};

  explicit Fixture(const std::string& package_text = kPackage) {
    part = zjhost::testing::PartBuilder{}.workPart().fileName(dir.file("bracket.prt")).build();
    package = dir.file("item.xpk");
    write_text(package, package_text);
    set_report(dir.file("report.txt"));
  }
  void set_report(const std::string& location) {
    std::snprintf(options.report_location, sizeof options.report_location, "%s", location.c_str());
  }
  int migrate(ZF_SYLVA_migration_error_s** errors) {
    return PART_sylva_migrate(part, package.c_str(), &options, errors);
  }
  std::string attribute(const char* title) const {
    char* v = PART_sylva_ask_part_attribute_value_utf8(part, title);
    std::string s = v == nullptr ? "<none>" : v;
    SM_free(v);
    return s;
  }
};

// A sub-section of the report's "Assembly" section, null when there is none.
inline const zjhost::mig::ReportSection* sub(const char* name) {
  for (const auto& s : zjhost::mig::report().sections)
    if (s.name == "Assembly")
      for (const auto& x : s.subs)
        if (x.name == name) return &x;
  return nullptr;
}
// The messages of a report section as "<status> <text>", one per text.
inline std::vector<std::string> texts(const zjhost::mig::ReportSection* s) {
  std::vector<std::string> out;
  for (const auto& m : s->messages)
    for (const auto& t : m.texts) out.push_back(std::to_string(m.status) + " " + t);
  return out;
}

}  // namespace migtest
