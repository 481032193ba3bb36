// Work files of the old routines: named lists of tags, opened and closed inside one
// step. A work file that is also written with words ("PEFILE") keeps them on a real
// temporary file, made at the first word written and gone when the work file closes.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "files_internal.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Work-file identifiers start above any work set's (work sets are numbered from 1),
// so wf241 and wf242 tell the two apart by the identifier.
constexpr int kFirstWorkFile = 100001;

struct WorkFile {
  std::string name;
  std::vector<tag_t> entries;
  std::FILE* words = nullptr;  // the temporary file of the words, null until written
  long read_at = 0;            // byte position of the next read
  bool attribute = false;      // attribute work file 5
  bool ended = false;          // its writing ended (wf130), its records kept
  ~WorkFile() {
    if (words != nullptr) std::fclose(words);
  }
  explicit WorkFile(std::string n) : name(std::move(n)) {}
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
};
struct WorkFiles {
  std::map<int, WorkFile> open;
  int next = kFirstWorkFile;
};
WorkFiles& work_files() {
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
  work_files().open.try_emplace(*file, name);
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
        if (find("wf131", file) != nullptr) work_files().open.erase(*file);
      },
      file);
}

namespace {
bool is_work_file(const int* id) { return id != nullptr && *id >= kFirstWorkFile; }

// The temporary file of the words, made when first needed.
std::FILE* words_of(WorkFile* w) {
  if (w->words == nullptr) {
    w->words = std::tmpfile();
    if (w->words == nullptr) zjhost::misuse(zjhost::kStrictBadArgument, "work file %s: no temporary file", w->name.c_str());
  }
  return w->words;
}

// Appends count items of `size` bytes.
void write_words(const char* fn, const int* file, const int* count, const void* values, std::size_t size) {
  WorkFile* w = find(fn, file);
  if (w == nullptr || count == nullptr || *count < 0 || (*count > 0 && values == nullptr)) return;
  if (w->ended) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: writing of %s has ended", fn, w->name.c_str());
    return;
  }
  std::FILE* fp = words_of(w);
  if (fp == nullptr) return;
  const auto n = static_cast<std::size_t>(*count);
  if (std::fseek(fp, 0, SEEK_END) != 0 || std::fwrite(values, size, n, fp) != n)
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: work file %s not written", fn, w->name.c_str());
}

// Reads count items of `size` bytes from the read position on; what lies past the
// end of the file reads as zeros and is a misuse.
void read_words(const char* fn, const int* file, const int* count, void* values, std::size_t size) {
  if (count == nullptr || *count <= 0 || values == nullptr) return;
  const auto n = static_cast<std::size_t>(*count);
  std::memset(values, 0, n * size);
  WorkFile* w = find(fn, file);
  if (w == nullptr) return;
  std::FILE* fp = words_of(w);
  if (fp == nullptr) return;
  std::size_t got = 0;
  if (std::fseek(fp, w->read_at, SEEK_SET) == 0) got = std::fread(values, size, n, fp);
  w->read_at += static_cast<long>(got * size);
  if (got != n) zjhost::misuse(zjhost::kStrictNoRecord, "%s: read past the end of work file %s", fn, w->name.c_str());
}
}  // namespace

void wf242(const int* id, int* position) {
  if (position != nullptr) *position = 0;
  if (zjhost::enter("wf242", id)) return;
  if (!is_work_file(id)) {
    zjhost::files::detail::open_or_close_work_set(id, true);
    return;
  }
  WorkFile* w = find("wf242", id);
  if (w == nullptr || position == nullptr) return;
  std::FILE* fp = words_of(w);
  if (fp == nullptr || std::fseek(fp, 0, SEEK_END) != 0) return;
  *position = static_cast<int>(std::ftell(fp));
}

void wf241(const int* id, const int* position) {
  if (zjhost::enter("wf241", id, position)) return;
  if (!is_work_file(id)) {
    zjhost::files::detail::open_or_close_work_set(id, false);
    return;
  }
  WorkFile* w = find("wf241", id);
  if (w == nullptr || position == nullptr) return;
  if (*position < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "wf241: position %d in work file %s", *position, w->name.c_str());
    return;
  }
  w->read_at = *position;
}

void wf222(const int* file, const int* count, const int* values) {
  if (zjhost::enter("wf222", file, count)) return;
  write_words("wf222", file, count, values, sizeof(int));
}
void wf223(const int* file, const int* count, const double* values) {
  if (zjhost::enter("wf223", file, count)) return;
  write_words("wf223", file, count, values, sizeof(double));
}
void wf212(const int* file, const int* count, int* values) {
  if (zjhost::enter("wf212", file, count)) return;
  read_words("wf212", file, count, values, sizeof(int));
}
void wf213(const int* file, const int* count, double* values) {
  if (zjhost::enter("wf213", file, count)) return;
  read_words("wf213", file, count, values, sizeof(double));
}

// The region work file "SREIDF": closed with wf130, its face tags also written as
// words on its temporary file. Attribute work file 5 only ends its writing: its
// records stay for at041x until at033 closes it.
void wf130(const int* file) {
  zjhost::releasing(
      "wf130",
      [file] {
        WorkFile* w = find("wf130", file);
        if (w == nullptr) return;
        if (w->attribute)
          w->ended = true;
        else
          work_files().open.erase(*file);
      },
      file);
}

void at033(const int* mode) {
  if (mode == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "at033: null argument");
    return;
  }
  if (*mode == 1) {
    if (zjhost::enter("at033", *mode)) return;
    if (work_files().open.count(kAttributeWorkFile) != 0) {
      zjhost::misuse(zjhost::kStrictBadArgument, "at033: attribute work file 5 is open already");
      return;
    }
    WorkFile& w = work_files().open.try_emplace(kAttributeWorkFile, "attribute work file 5").first->second;
    w.attribute = true;
    return;
  }
  if (*mode != 2) {
    zjhost::misuse(zjhost::kStrictBadArgument, "at033: mode %d", *mode);
    return;
  }
  zjhost::releasing(
      "at033",
      [] {
        const int id = kAttributeWorkFile;
        if (find("at033", &id) != nullptr) work_files().open.erase(id);
      },
      *mode);
}

void at041x(const tag_t* entity, const int* count) {
  if (zjhost::enter("at041x", entity, count)) return;
  if (entity == nullptr || count == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "at041x: null argument");
    return;
  }
  const int id = kAttributeWorkFile;
  WorkFile* w = find("at041x", &id);
  if (w == nullptr || *count <= 0) return;
  std::FILE* fp = w->words;
  if (fp == nullptr || std::fseek(fp, 0, SEEK_SET) != 0) {
    zjhost::misuse(zjhost::kStrictNoRecord, "at041x: attribute work file 5 holds no record");
    return;
  }
  // One text of a record: its length, then its characters two a word.
  const auto text = [fp](std::string* out) {
    int length = 0;
    if (std::fread(&length, sizeof length, 1, fp) != 1 || length < 0) return false;
    out->assign(static_cast<std::size_t>(length), ' ');
    for (int i = 0; i < length; i += 2) {
      unsigned char word[4];
      if (std::fread(word, sizeof word, 1, fp) != 1) return false;
      (*out)[static_cast<std::size_t>(i)] = static_cast<char>(word[0]);
      if (i + 1 < length) (*out)[static_cast<std::size_t>(i + 1)] = static_cast<char>(word[1]);
    }
    return true;
  };
  for (int n = 0; n < *count; ++n) {
    std::string title, value;
    if (!text(&title) || !text(&value)) {
      zjhost::misuse(zjhost::kStrictNoRecord, "at041x: attribute work file 5 has no record %d", n + 1);
      return;
    }
    value.resize(std::strlen(value.c_str()));
    // The title text is given back on every path; a failing give-back reaches the
    // caller only when the attribute itself was made.
    TEXT_t t = TEXT_init_string(title.c_str());
    try {
      ES_add_attribute(*entity, t, ES_ATT_STRING, value.c_str());
    } catch (...) {
      try {
        TEXT_free(t);
      } catch (...) {
      }
      throw;
    }
    TEXT_free(t);
  }
}

bool zjhost::files::detail::append_work_file_tag(const int* id, tag_t tag) {
  if (!is_work_file(id)) return false;
  WorkFile* w = ::find("wf225", id);
  if (w == nullptr) return true;
  w->entries.push_back(tag);
  const int one = 1;
  const int word = static_cast<int>(tag);
  write_words("wf225", id, &one, &word, sizeof(int));
  return true;
}

namespace zjhost::files {
int open_work_files() { return static_cast<int>(work_files().open.size()); }
namespace detail {
int open_word_files() {
  int n = 0;
  for (const auto& [id, w] : work_files().open) n += w.words != nullptr ? 1 : 0;
  return n;
}
}  // namespace detail
}  // namespace zjhost::files
