// Work files of the old routines: named lists of tags, opened and closed inside one
// step.
#include <map>
#include <string>
#include <vector>

#include "zjhost/files.h"
#include "zjhost/system.h"

namespace {
// Keeps named lists of tags in memory and lets callers reach them by integer id. Opening hands out
// an id, and later calls resolve it through find, which reports misuse for a null or unopened id.
// Closing drops the list with its entries. One process-wide table holds the open lists, and a
// reset hook empties it.
struct WorkFile {
  std::string name;
  std::vector<tag_t> entries;
};
struct WorkFiles {
  std::map<int, WorkFile> open;
  // Ids start at 1, so the 0 that wf101 stores up front can mean no file. A closed id is not given
  // out again before a reset.
  int next = 1;
};
WorkFiles& work_files() {
  // The table is not deleted, so it remains usable while other static objects are destroyed at
  // exit.
  static auto* w = new WorkFiles;
  return *w;
}
[[maybe_unused]] const bool kWorkFilesReset =
    (zjhost::register_reset_hook("work files", [] { work_files() = WorkFiles{}; }), true);

WorkFile* find(const char* fn, const int* file) {
  if (file == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null work file", fn);
    return nullptr;
  }
  auto it = work_files().open.find(*file);
  if (it == work_files().open.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: work file %d is not open", fn, *file);
    return nullptr;
  }
  return &it->second;
}
}  // namespace

void wf101(const char* name, int* file) {
  // Cleared before anything can return, so a failed open leaves 0 in the caller's id.
  if (file != nullptr) *file = 0;
  if (auto st = zjhost::enter("wf101", name)) return;
  if (name == nullptr || file == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "wf101: null argument");
    return;
  }
  for (const auto& [id, w] : work_files().open)
    if (w.name == name) {
      zjhost::misuse(zjhost::kStrictBadArgument, "wf101: work file \"%s\" is open already", name);
      return;
    }
  *file = work_files().next++;
  work_files().open[*file] = WorkFile{name, {}};
}

void wf224(const int* file, const tag_t* value) {
  if (auto st = zjhost::enter("wf224", file, value)) return;
  if (WorkFile* w = find("wf224", file); w != nullptr && value != nullptr) w->entries.push_back(*value);
}

void wf214(const int* file, const int* index, tag_t* value) {
  if (value != nullptr) *value = NULL_TAG;
  if (auto st = zjhost::enter("wf214", file, index)) return;
  WorkFile* w = find("wf214", file);
  if (w == nullptr || index == nullptr || value == nullptr) return;
  // Positions count from 1: with three entries, 1 to 3 are valid, while 0 or 4 leaves NULL_TAG
  // without a misuse report.
  if (*index >= 1 && static_cast<std::size_t>(*index) <= w->entries.size())
    *value = w->entries[static_cast<std::size_t>(*index - 1)];
}

void wf230(const int* file, int* count) {
  if (count != nullptr) *count = 0;
  if (auto st = zjhost::enter("wf230", file)) return;
  WorkFile* w = find("wf230", file);
  if (w != nullptr && count != nullptr) *count = static_cast<int>(w->entries.size());
}

void wf131(const int* file) {
  zjhost::releasing(
      "wf131",
      [file] {
        // find runs first so that closing an id that is not open is reported.
        if (find("wf131", file) != nullptr) work_files().open.erase(*file);
      },
      file);
}

namespace zjhost::files {
int open_work_files() { return static_cast<int>(work_files().open.size()); }
}  // namespace zjhost::files
