// File names of real files: expansion and existence of files and directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "system/hand_out.h"
#include "zjhost/files.h"
#include "zjhost/system.h"

// Answers questions about names on the real file system and deletes what they name. Folder and
// file checks, like both deletions, first pass the name through native_name, so backslash paths
// work and an empty result counts as a failure before the disk is touched. Expansion calls it just
// for names holding a backslash, then puts the working directory before a relative result. The
// functions share no state.
char* CFI_expand_filename(const char* name, int file_type) {
  if (zjhost::enter("CFI_expand_filename", name, file_type)) return nullptr;
  if (name == nullptr || name[0] == '\0' || std::strlen(name) >= 4096) return nullptr;
  std::string full = std::strchr(name, '\\') != nullptr ? zjhost::files::native_name(name) : std::string(name);
  if (full.empty()) return nullptr;
  if (full[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
    full = std::string(cwd) + "/" + full;
  }
  if (full.size() >= 4096) return nullptr;
  return zjhost::detail::copied_or_raise(SM_string_copy(full.c_str()));
}

bool CFI_is_file(const char* name) {
  if (auto st = zjhost::enter("CFI_is_file", name)) return *st != 0;
  struct stat sb {};
  return name != nullptr && stat(name, &sb) == 0 && S_ISREG(sb.st_mode);
}

// Folds by text alone, without looking at the disk: "a\.\b\..\c\" becomes "a/./b/../c/", then
// "a/c/", and the loop below leaves "a/c". Null and empty names give an empty string, which
// callers test for.
std::string zjhost::files::native_name(const char* name) {
  if (name == nullptr) return std::string();
  std::string s = name;
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.empty()) return s;
  std::string folded = std::filesystem::path(s).lexically_normal().string();
  // A folder name keeps no trailing separator (the root excepted).
  while (folded.size() > 1 && folded.back() == '/') folded.pop_back();
  return folded;
}

int CFI_ask_directory_exist(const char* name) {
  if (auto st = zjhost::enter("CFI_ask_directory_exist", name)) return *st;
  std::string n = zjhost::files::native_name(name);
  struct stat sb {};
  return !n.empty() && stat(n.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) ? 0 : CFI_ERR_NOT_FOUND;
}

int CFI_ask_file_exist(const char* name) {
  if (auto st = zjhost::enter("CFI_ask_file_exist", name)) return *st;
  std::string n = zjhost::files::native_name(name);
  struct stat sb {};
  return !n.empty() && stat(n.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) ? 0 : CFI_ERR_NOT_FOUND;
}

// The result is cleared before anything can fail, so a caller sees null on every error.
int CFI_get_simple_name(const char* path, int file_type, char** name) {
  if (name != nullptr) *name = nullptr;
  if (auto st = zjhost::enter("CFI_get_simple_name", path, file_type)) return *st;
  if (path == nullptr || name == nullptr) return CFI_ERR_NAME;
  const char* simple = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') simple = p + 1;
  // A path ending in a separator, such as "a/b/", has no last part and is refused.
  if (*simple == '\0') return CFI_ERR_NAME;
  *name = zjhost::detail::copied_or_raise(SM_string_copy(simple));
  return *name != nullptr ? 0 : CFI_ERR_GENERIC;
}

int CFI_delete_file(const char* name, int file_type) {
  if (auto st = zjhost::enter("CFI_delete_file", name, file_type)) return *st;
  std::string n = zjhost::files::native_name(name);
  struct stat sb {};
  // stat follows a symbolic link, so a link to a regular file passes, while unlink then removes
  // the link and not its target.
  if (n.empty() || stat(n.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return CFI_ERR_NOT_FOUND;
  return ::unlink(n.c_str()) == 0 ? 0 : CFI_ERR_ACCESS;
}

int CFI_delete_directory_recursively(const char* name) {
  if (auto st = zjhost::enter_j("CFI_delete_directory_recursively", name)) return *st;
  namespace fs = std::filesystem;
  std::string n = zjhost::files::native_name(name);
  if (n.empty() || n[0] != '/') return CFI_ERR_ACCESS;
  const char* tmp = std::getenv("TMPDIR");
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp"), ec);
  if (ec) return CFI_ERR_ACCESS;
  // Both paths are resolved through symbolic links before they are compared, so a link inside the
  // temporary directory that leads elsewhere is judged by where it leads.
  fs::path target = fs::weakly_canonical(fs::path(n), ec);
  if (ec) return CFI_ERR_ACCESS;
  // Strictly inside the temporary directory.
  fs::path rel = target.lexically_relative(root);
  // With root /tmp, "/tmp/a/b" gives "a/b" and passes, "/tmp" itself gives "." and "/var/x" gives
  // "../var/x"; both are refused.
  if (rel.empty() || rel == "." || *rel.begin() == "..") return CFI_ERR_ACCESS;
  struct stat sb {};
  if (lstat(target.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return CFI_ERR_NOT_FOUND;
  fs::remove_all(target, ec);
  return ec ? CFI_ERR_ACCESS : 0;
}
