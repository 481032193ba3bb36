// Renaming files and checking folders on the real file system.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "zjhost/files.h"
#include "zjhost/system.h"

// Renames a regular file after checking both names, and checks a folder name's length before
// asking CFI_ask_directory_exist whether it is there.
int CFI_rename_file(const char* from, int replace, const char* to) {
  if (auto st = zjhost::enter("CFI_rename_file", from, replace, to)) return *st;
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return CFI_ERR_NAME;
  const std::string f = zjhost::files::native_name(from);
  const std::string t = zjhost::files::native_name(to);
  struct stat sb {};
  if (stat(f.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return CFI_ERR_NOT_FOUND;
  // lstat does not follow links, so even a dangling link at the destination counts as existing
  // when replacing is not allowed.
  if (replace == 0 && lstat(t.c_str(), &sb) == 0) return CFI_ERR_EXISTS;
  return std::rename(f.c_str(), t.c_str()) == 0 ? 0 : CFI_ERR_ACCESS;
}

int CFI_validate_directory_specification(const char* folder, int max_length) {
  if (auto st = zjhost::enter("CFI_validate_directory_specification", folder, max_length)) return *st;
  // The limit includes the terminating null: nine characters need a max_length of 10. A negative
  // limit counts as 0, which refuses every name.
  if (folder == nullptr || *folder == '\0' || std::strlen(folder) >= static_cast<std::size_t>(max_length < 0 ? 0 : max_length))
    return CFI_ERR_NAME;
  return CFI_ask_directory_exist(folder) == 0 ? 0 : CFI_ERR_NOT_FOUND;
}
