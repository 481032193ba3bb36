// File names of real files: expansion and existence of files and directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "zjhost/files.h"
#include "zjhost/system.h"

// Makes file names absolute and tells whether a path is a regular file or a directory, using
// getcwd and stat.
char* CFI_expand_filename(const char* name, int file_type) {
  if (zjhost::enter("CFI_expand_filename", name, file_type)) return nullptr;
  if (name == nullptr || name[0] == '\0' || std::strlen(name) >= 4096) return nullptr;
  std::string full = name;
  // "a.txt" in /tmp becomes /tmp/a.txt. Dot segments are kept, and the length is tested again
  // below because the prefix adds to it.
  if (full[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
    full = std::string(cwd) + "/" + full;
  }
  if (full.size() >= 4096) return nullptr;
  return SM_string_copy(full.c_str());
}

bool CFI_is_file(const char* name) {
  if (auto st = zjhost::enter("CFI_is_file", name)) return *st != 0;
  struct stat sb {};
  return name != nullptr && stat(name, &sb) == 0 && S_ISREG(sb.st_mode);
}

int CFI_ask_directory_exist(const char* name) {
  if (auto st = zjhost::enter("CFI_ask_directory_exist", name)) return *st;
  struct stat sb {};
  // The whole chain of tests is the condition: 0 means the directory exists.
  return name != nullptr && name[0] != '\0' && stat(name, &sb) == 0 && S_ISDIR(sb.st_mode) ? 0 : CFI_ERR_NOT_FOUND;
}
