// Environment cubes of modeling views and the shading environment folders: list
// files are real files in the folders a test names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/files.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// Keeps the environment cube of each view, the views marked as having showroom data and the two
// environment folders in one process-wide state. VIEW_update_env_cube_info replaces a view's cube,
// and the saved-state member at the end writes and restores the same cubes; marks and folders are
// not saved here. The SH functions work with names joined by backslashes and turn them into native
// paths through native_name before touching the disk. Setters and readers in zjhost::views reach
// the state without the entry check.
struct EnvState {
  std::map<tag_t, zjhost::views::EnvCube> cubes;
  std::set<tag_t> showroom;
  // Optional, so a folder that was never set, reported as null, differs from one set to an empty
  // text.
  std::optional<std::string> default_folder, user_folder;
};
// Created on first use and never deleted, which keeps it independent of the order in which statics
// are built and destroyed.
EnvState& state() {
  static auto* s = new EnvState;
  return *s;
}
[[maybe_unused]] const bool kEnvReset = (zjhost::register_reset_hook("views.env", [] { state() = EnvState{}; }), true);

// Writes a name into an out buffer; one that does not fit becomes the empty name.
void put_name(char out[SH_ENV_NAME_SIZE], const std::string& name) {
  // The terminator needs a byte too, so the longest name that fits has SH_ENV_NAME_SIZE - 1
  // characters.
  if (name.size() >= static_cast<std::size_t>(SH_ENV_NAME_SIZE)) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
}

bool is_regular_file(const char* name) {
  struct stat sb {};
  const std::string n = zjhost::files::native_name(name);
  // A name with no native form is refused before stat. Folders fail S_ISREG, while a symbolic link
  // to a regular file passes because stat follows links.
  return !n.empty() && stat(n.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}
}  // namespace

logical VIEW_has_environment_showroom_data(tag_t view) {
  if (auto st = zjhost::enter("VIEW_has_environment_showroom_data", view)) return *st != 0;
  return state().showroom.count(view) != 0;
}

// Only list_file may be null. The matrix must supply 9 reals, the origin 3, and each wall array
// VIEW_ENV_WALLS entries. Everything is copied, and the new cube replaces the old one whole, so
// nothing from an earlier call remains.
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

// The text belongs to the state: callers must not free it, and it ends with the next
// set_env_folders or a reset. SH_get_udf_env_path follows the same rule.
const char* SH_get_default_env_path() {
  if (zjhost::enter("SH_get_default_env_path")) return nullptr;
  return state().default_folder ? state().default_folder->c_str() : nullptr;
}

const char* SH_get_udf_env_path() {
  if (zjhost::enter("SH_get_udf_env_path")) return nullptr;
  return state().user_folder ? state().user_folder->c_str() : nullptr;
}

// Finds the first free number and also creates the empty file, so the name is taken once returned.
// With udf_1.lst and udf_2.lst present the result ends in udf_3.lst. An empty name signals
// failure, including when all numbers up to 9999 are in use.
void SH_create_new_udf_lst_filename(const char* folder, char name[SH_ENV_NAME_SIZE]) {
  name[0] = '\0';
  if (zjhost::enter("SH_create_new_udf_lst_filename", folder) || folder == nullptr) return;
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = std::string(folder) + "\\udf_" + std::to_string(n) + ".lst";
    // Higher numbers never give a shorter name, so trying further would be useless.
    if (candidate.size() >= static_cast<std::size_t>(SH_ENV_NAME_SIZE)) return;
    const std::string path = zjhost::files::native_name(candidate.c_str());
    // O_EXCL makes the existence test and the creation one step; a separate test could let two
    // callers pick the same number.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      ::close(fd);
      put_name(name, candidate);
      return;
    }
    // Only an existing file justifies trying the next number. Other errors, such as a missing
    // folder, would repeat for each candidate.
    if (errno != EEXIST) return;
  }
}

char* SH_get_leaf_name(const char* name) {
  if (zjhost::enter("SH_get_leaf_name", name) || name == nullptr) return nullptr;
  const char* leaf = name;
  // Both separators count, and the last one wins: "env\sub/udf_3.lst" gives "udf_3.lst". A name
  // ending in a separator gives an empty leaf, not null.
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') leaf = p + 1;
  return zjhost::detail::copied_or_raise(SM_string_copy(leaf));
}

void SH_get_udf_file_name(const char* leaf, char name[SH_ENV_NAME_SIZE], const char* none) {
  name[0] = '\0';
  if (zjhost::enter("SH_get_udf_file_name", leaf, none) || leaf == nullptr || !state().user_folder) return;
  put_name(name, *state().user_folder + "\\" + leaf + ".lst");
}

// Returns 1 only for an existing regular file directly inside the folder. The found buffer is
// written only once the folder matches, so callers must check the result before reading it.
int SH_get_lst_file_in_dir(const char* user_file, char found[SH_ENV_NAME_SIZE], const char* folder) {
  if (auto st = zjhost::enter("SH_get_lst_file_in_dir", user_file, folder)) return *st;
  if (user_file == nullptr || folder == nullptr || !is_regular_file(user_file)) return 0;
  const std::string file = zjhost::files::native_name(user_file);
  const std::string dir = zjhost::files::native_name(folder);
  const auto slash = file.rfind('/');
  // Compares the text before the last slash with the whole folder: "/a/b/x.lst" matches "/a/b" but
  // not "/a", so files in subfolders are refused.
  if (slash == std::string::npos || file.substr(0, slash) != dir) return 0;
  // Returns the caller's spelling, not the native path. A name too long for the buffer comes back
  // empty and turns the result into 0.
  put_name(found, user_file);
  return found[0] != '\0' ? 1 : 0;
}

int SH_copy_udf_lst_entry(const char* list_file, const char* name) {
  if (auto st = zjhost::enter("SH_copy_udf_lst_entry", list_file, name)) return *st;
  // The file must already exist, because opening in append mode would otherwise create it.
  if (list_file == nullptr || name == nullptr || !is_regular_file(list_file)) return 0;
  std::FILE* f = std::fopen(zjhost::files::native_name(list_file).c_str(), "a");
  if (f == nullptr) return 0;
  const bool ok = std::fprintf(f, "%s\n", name) >= 0;
  // Buffered output may fail only when flushed, so fclose counts as much as fprintf. It stands
  // first in the condition so the file is closed even after a failed write.
  return std::fclose(f) == 0 && ok ? 1 : 0;
}

namespace zjhost::views {
// Points into the map: a later update of the view changes the contents, and a reset ends the
// pointer's life.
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

// A saved part keeps each view's environment cube: list file, placement, size, the
// four settings and per wall its image, flags, texture and wall vectors.
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

json reals_of(const double* values, int n) { return json(std::vector<double>(values, values + n)); }
// The out array must have room for n reals.
void put_reals(const json& v, int n, const std::string& what, double* out) {
  const std::vector<double> r = zjhost::saved::as_reals(v, static_cast<std::size_t>(n), what);
  std::copy(r.begin(), r.end(), out);
}

// Three vectors of three reals each, in order.
void put_vectors(const json& v, const std::string& what, std::initializer_list<double*> outs) {
  auto it = zjhost::saved::as_list(v, outs.size(), what).begin();
  for (double* out : outs) put_reals(*it++, 3, what, out);
}

std::int64_t as_int64(const json& v, const std::string& what) {
  // A JSON integer may be unsigned and exceed the signed range, where conversion would change its
  // value. 9223372036854775807 is accepted, 9223372036854775808 is refused, and so is a real such
  // as 1.0.
  if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX))
    return v.get<std::int64_t>();
  throw BadValue(what + " must be an integer of 64 bits");
}

// One wall is spread over three parallel arrays at the same index and is joined into one object
// here. The vector order, n, d1, q and then d0, d1, p, must match read_wall, since the vectors are
// saved without names.
json wall_of(const zjhost::views::EnvCube& cube, int i) {
  const VIEW_wall_info_t& w = cube.infos[i];
  const VIEW_wall_tex_rec_t& t = cube.textures[i];
  const VIEW_env_wall_rec_t& e = cube.walls[i];
  json texture = json::array(), wall = json::array();
  for (const double* v : {t.n, t.d1, t.q}) texture.push_back(reals_of(v, 3));
  for (const double* v : {e.d0, e.d1, e.p}) wall.push_back(reals_of(v, 3));
  return zjhost::views::detail::object_of("image_kind", w.image_kind, "image", w.image, "tile", w.tile, "mirror",
                                          w.mirror, "visible", w.visible, "lit", w.lit, "size", w.size, "texture",
                                          texture, "wall", wall);
}

void read_wall(const json& v, int i, zjhost::views::EnvCube& cube) {
  // Messages count walls from 1, so index 0 is reported as "wall 1".
  const std::string what = "wall " + std::to_string(i + 1);
  zjhost::saved::as_object(v, {"image_kind", "image", "tile", "mirror", "visible", "lit", "size", "texture", "wall"},
                           what);
  // Fields go straight into the cube, so a refused value leaves it partly filled; the caller
  // therefore passes a cube not yet stored.
  VIEW_wall_info_t& w = cube.infos[i];
  w.image_kind = zjhost::saved::as_int(zjhost::saved::need(v, "image_kind", what), what + " image_kind");
  w.image = as_int64(zjhost::saved::need(v, "image", what), what + " image");
  w.tile = zjhost::saved::as_int(zjhost::saved::need(v, "tile", what), what + " tile");
  w.mirror = zjhost::saved::as_int(zjhost::saved::need(v, "mirror", what), what + " mirror");
  w.visible = zjhost::saved::as_int(zjhost::saved::need(v, "visible", what), what + " visible");
  w.lit = zjhost::saved::as_int(zjhost::saved::need(v, "lit", what), what + " lit");
  w.size = zjhost::saved::as_real(zjhost::saved::need(v, "size", what), what + " size");
  VIEW_wall_tex_rec_t& t = cube.textures[i];
  put_vectors(zjhost::saved::need(v, "texture", what), what + " texture", {t.n, t.d1, t.q});
  VIEW_env_wall_rec_t& e = cube.walls[i];
  put_vectors(zjhost::saved::need(v, "wall", what), what + " wall", {e.d0, e.d1, e.p});
}

[[maybe_unused]] const bool kEnvSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"view_env_cube",
     [](tag_t t, const Codec& c) -> json {
       auto it = state().cubes.find(t);
       if (it == state().cubes.end()) return nullptr;
       const zjhost::views::EnvCube& cube = it->second;
       json walls = json::array();
       for (int i = 0; i < VIEW_ENV_WALLS; ++i) walls.push_back(wall_of(cube, i));
       return zjhost::views::detail::object_of(
           "list_file", c.text(cube.list_file), "matrix", reals_of(cube.matrix, 9), "origin", reals_of(cube.origin, 3),
           "size", cube.size, "settings", json::array({cube.a, cube.b, cube.c, cube.d}), "walls", std::move(walls));
     },
     [](tag_t t, const json& v, const Codec& c) {
       const std::string what = "an environment cube";
       zjhost::saved::as_object(v, {"list_file", "matrix", "origin", "size", "settings", "walls"}, what);
       // Built locally and stored in the last step, so an exception from any check keeps the
       // view's earlier cube intact.
       zjhost::views::EnvCube cube;
       cube.list_file = c.text(zjhost::saved::need(v, "list_file", what));
       put_reals(zjhost::saved::need(v, "matrix", what), 9, "matrix", cube.matrix);
       put_reals(zjhost::saved::need(v, "origin", what), 3, "origin", cube.origin);
       cube.size = zjhost::saved::as_real(zjhost::saved::need(v, "size", what), "size");
       // The four settings have no names and rely on position: a, b and c as integers, then d as a
       // truth value, in the order the writer uses.
       auto setting = zjhost::saved::as_list(zjhost::saved::need(v, "settings", what), 4, "settings").begin();
       for (int* out : {&cube.a, &cube.b, &cube.c}) *out = zjhost::saved::as_int(*setting++, "settings");
       cube.d = zjhost::saved::as_bool(*setting, "settings");
       // One entry per wall is asked for, and the position in the list decides which wall it
       // describes.
       auto wall = zjhost::saved::as_list(zjhost::saved::need(v, "walls", what), VIEW_ENV_WALLS, "walls").begin();
       for (int i = 0; i < VIEW_ENV_WALLS; ++i) read_wall(*wall++, i, cube);
       state().cubes[t] = cube;
     }});
}  // namespace
