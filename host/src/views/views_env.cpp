// Environment cubes of modeling views and the shading environment folders: list
// files are real files in the folders a test names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "zjhost/files.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
struct EnvState {
  std::map<tag_t, zjhost::views::EnvCube> cubes;
  std::set<tag_t> showroom;
  std::optional<std::string> default_folder, user_folder;
};
EnvState& state() {
  static auto* s = new EnvState;
  return *s;
}
[[maybe_unused]] const bool kEnvReset = (zjhost::register_reset_hook("views.env", [] { state() = EnvState{}; }), true);

// Writes a name into an out buffer; one that does not fit becomes the empty name.
void put_name(char out[SH_ENV_NAME_SIZE], const std::string& name) {
  if (name.size() >= static_cast<std::size_t>(SH_ENV_NAME_SIZE)) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
}

bool is_regular_file(const char* name) {
  struct stat sb {};
  const std::string n = zjhost::files::native_name(name);
  return !n.empty() && stat(n.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}
}  // namespace

logical VIEW_has_environment_showroom_data(tag_t view) {
  if (auto st = zjhost::enter("VIEW_has_environment_showroom_data", view)) return *st != 0;
  return state().showroom.count(view) != 0;
}

void VIEW_update_env_cube_info(tag_t view, const char* list_file, const double matrix[9], const double origin[3],
                               double size, int a, int b, int c, logical d,
                               const VIEW_wall_info_t infos[VIEW_ENV_WALLS],
                               const VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS],
                               const VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS]) {
  if (zjhost::enter_j("VIEW_update_env_cube_info", view, list_file, size, a, b, c, d)) return;
  zjhost::views::EnvCube cube;
  cube.list_file = list_file != nullptr ? list_file : "";
  std::memcpy(cube.matrix, matrix, sizeof cube.matrix);
  std::memcpy(cube.origin, origin, sizeof cube.origin);
  cube.size = size;
  cube.a = a;
  cube.b = b;
  cube.c = c;
  cube.d = d;
  for (int i = 0; i < VIEW_ENV_WALLS; ++i) {
    cube.infos[i] = infos[i];
    cube.textures[i] = textures[i];
    cube.walls[i] = walls[i];
  }
  state().cubes[view] = cube;
}

const char* SH_get_default_env_path() {
  if (zjhost::enter("SH_get_default_env_path")) return nullptr;
  return state().default_folder ? state().default_folder->c_str() : nullptr;
}

const char* SH_get_udf_env_path() {
  if (zjhost::enter("SH_get_udf_env_path")) return nullptr;
  return state().user_folder ? state().user_folder->c_str() : nullptr;
}

void SH_create_new_udf_lst_filename(const char* folder, char name[SH_ENV_NAME_SIZE]) {
  name[0] = '\0';
  if (zjhost::enter("SH_create_new_udf_lst_filename", folder) || folder == nullptr) return;
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = std::string(folder) + "\\udf_" + std::to_string(n) + ".lst";
    if (candidate.size() >= static_cast<std::size_t>(SH_ENV_NAME_SIZE)) return;
    const std::string path = zjhost::files::native_name(candidate.c_str());
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      ::close(fd);
      put_name(name, candidate);
      return;
    }
    if (errno != EEXIST) return;
  }
}

char* SH_get_leaf_name(const char* name) {
  if (zjhost::enter("SH_get_leaf_name", name) || name == nullptr) return nullptr;
  const char* leaf = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') leaf = p + 1;
  return SM_string_copy(leaf);
}

void SH_get_udf_file_name(const char* leaf, char name[SH_ENV_NAME_SIZE], const char* none) {
  name[0] = '\0';
  if (zjhost::enter("SH_get_udf_file_name", leaf, none) || leaf == nullptr || !state().user_folder) return;
  put_name(name, *state().user_folder + "\\" + leaf + ".lst");
}

int SH_get_lst_file_in_dir(const char* user_file, char found[SH_ENV_NAME_SIZE], const char* folder) {
  if (auto st = zjhost::enter("SH_get_lst_file_in_dir", user_file, folder)) return *st;
  if (user_file == nullptr || folder == nullptr || !is_regular_file(user_file)) return 0;
  const std::string file = zjhost::files::native_name(user_file);
  const std::string dir = zjhost::files::native_name(folder);
  const auto slash = file.rfind('/');
  if (slash == std::string::npos || file.substr(0, slash) != dir) return 0;
  put_name(found, user_file);
  return found[0] != '\0' ? 1 : 0;
}

int SH_copy_udf_lst_entry(const char* list_file, const char* name) {
  if (auto st = zjhost::enter("SH_copy_udf_lst_entry", list_file, name)) return *st;
  if (list_file == nullptr || name == nullptr || !is_regular_file(list_file)) return 0;
  std::FILE* f = std::fopen(zjhost::files::native_name(list_file).c_str(), "a");
  if (f == nullptr) return 0;
  const bool ok = std::fprintf(f, "%s\n", name) >= 0;
  return std::fclose(f) == 0 && ok ? 1 : 0;
}

namespace zjhost::views {
const EnvCube* env_cube(tag_t view) {
  auto it = state().cubes.find(view);
  return it == state().cubes.end() ? nullptr : &it->second;
}
void set_showroom_data(tag_t view, bool on) {
  if (on)
    state().showroom.insert(view);
  else
    state().showroom.erase(view);
}
void set_env_folders(std::optional<std::string> default_folder, std::optional<std::string> user_folder) {
  state().default_folder = std::move(default_folder);
  state().user_folder = std::move(user_folder);
}
}  // namespace zjhost::views
