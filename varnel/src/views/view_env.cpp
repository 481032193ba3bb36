// Environment cubes of modeling views: the old lightweight shading environment of a
// view (an image file) becomes a cube of six textured walls around the model, with
// the environment list file that names its image.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Size of every file-name buffer of the list-file search.
constexpr std::size_t kNameSize = 272;
// Slots of the lightweight-shade records (0-based here).
constexpr int kBackgroundSlot = 0;
constexpr int kEnvironmentSlot = 2;
constexpr int kSizeReal = 7;

// The six walls: d0, d1 and the corner p in units of half the cube's size.
struct WallTemplate {
  double d0[3], d1[3], p[3];
};
constexpr WallTemplate kWalls[VIEW_ENV_WALLS] = {
    {{0, 0, 1}, {-1, 0, 0}, {1, 1, -1}},  {{0, 0, -1}, {1, 0, 0}, {-1, 1, 1}},
    {{0, 0, 1}, {0, -1, 0}, {-1, 1, -1}}, {{-1, 0, 0}, {0, 1, 0}, {1, -1, 1}},
    {{-1, 0, 0}, {0, 0, -1}, {1, 1, 1}},  {{1, 0, 0}, {0, 0, 1}, {-1, 1, -1}},
};

// Copies a name into a buffer of kNameSize; false (buffer unchanged) when it does not fit.
bool set_name(char* out, const char* name) {
  const std::size_t n = strnlen(name, kNameSize);
  if (n >= kNameSize) return false;
  std::memmove(out, name, n + 1);
  return true;
}

// A leaf name that may be joined to the user folder: not empty, no folder
// separator, no "..", no drive colon.
bool is_plain_leaf(const char* leaf) {
  if (leaf == nullptr || *leaf == '\0') return false;
  if (std::strchr(leaf, '/') != nullptr || std::strchr(leaf, '\\') != nullptr || std::strchr(leaf, ':') != nullptr)
    return false;
  return std::strstr(leaf, "..") == nullptr;
}

// True when the name is a file directly inside the folder (the folder, one
// separator, then a plain leaf).
bool is_in_folder(const char* name, const char* folder) {
  const std::size_t n = std::strlen(folder);
  if (n == 0 || std::strncmp(name, folder, n) != 0) return false;
  const char sep = name[n];
  if (sep != '\\' && sep != '/') return false;
  return is_plain_leaf(name + n + 1);
}

// The user folder's list for the image: a list found there, else a new list made
// there under the image's own list name with the image's entry. True when the name
// was replaced; `stop` is set when the folder is refused (the name then stays).
bool find_user_list(char* name, bool* stop) {
  char new_list[kNameSize] = {};
  char user_file[kNameSize] = {};
  char found[kNameSize] = {};
  const char* folder = SH_get_udf_env_path();
  if (folder == nullptr || CFI_validate_directory_specification(folder, 100) != 0) {
    *stop = true;
    return false;
  }
  varnel::HostArray<char> leaf(SH_get_leaf_name(name));
  // A stored name that is no plain file name never reaches the user folder.
  if (!is_plain_leaf(leaf.get())) return false;
  SH_create_new_udf_lst_filename(folder, new_list);
  SH_get_udf_file_name(leaf.get(), user_file, nullptr);
  if (SH_get_lst_file_in_dir(user_file, found, folder) != 0) return set_name(name, found);
  // The new list takes the image's list name only inside the user folder and never
  // in place of a file there.
  if (new_list[0] == '\0' || !is_in_folder(new_list, folder) || !is_in_folder(user_file, folder) ||
      CFI_ask_file_exist(user_file) == 0)
    return false;
  if (CFI_rename_file(new_list, 0, user_file) != 0) return false;
  if (SH_copy_udf_lst_entry(user_file, name) == 0) return false;
  return set_name(name, user_file);
}

}  // namespace

void VIEW_find_env_lst_file(char* name) {
  // A name that fills the whole buffer has no end: nothing is read past it.
  if (strnlen(name, kNameSize) >= kNameSize) return;
  if (CFI_ask_file_exist(name) == 0) {
    bool stop = false;
    if (find_user_list(name, &stop) || stop) return;
  }
  const char* folder = SH_get_default_env_path();
  if (folder == nullptr) return;
  char list[kNameSize];
  const int n = std::snprintf(list, sizeof list, "%s\\letter.lst", folder);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof list) return;
  set_name(name, list);
}

double VIEW_build_env_cube_faces(VIEW_env_wall_rec_t* walls, VIEW_wall_tex_rec_t* textures, double x) {
  const double h = x / 2.0;
  double last = 0.0;
  for (int w = 0; w < VIEW_ENV_WALLS; ++w) {
    VIEW_env_wall_rec_t& wall = walls[w];
    VIEW_wall_tex_rec_t& tex = textures[w];
    for (int i = 0; i < 3; ++i) {
      wall.d0[i] = kWalls[w].d0[i];
      wall.d1[i] = kWalls[w].d1[i];
      wall.p[i] = kWalls[w].p[i] * h;
    }
    tex.n[0] = wall.d1[1] * wall.d0[2] - wall.d1[2] * wall.d0[1];
    tex.n[1] = wall.d1[2] * wall.d0[0] - wall.d1[0] * wall.d0[2];
    tex.n[2] = wall.d1[0] * wall.d0[1] - wall.d1[1] * wall.d0[0];
    for (int i = 0; i < 3; ++i) {
      tex.d1[i] = wall.d1[i];
      tex.q[i] = last = wall.p[i] + x * tex.n[i];
    }
  }
  return last;
}

void VIEW_convert_env(unsigned view) {
  if (!VIEW_is_type(view, VIEW_modelingClassId) || !VIEW_has_lw_shade_data(view) || SH_get_default_env_path() == nullptr)
    return;
  VIEW_lw_data_s slots[VIEW_LW_SLOTS];
  VIEW_ask_lw_shade_data(view, slots);
  VIEW_lw_data_s& env = slots[kEnvironmentSlot];
  if (env.ints[0] != 1) return;
  env.ints[0] = 0;
  if (slots[kBackgroundSlot].ints[0] == 5) slots[kBackgroundSlot].ints[0] = 3;
  if (!(env.reals[kSizeReal] >= 1e-10)) {
    env.reals[kSizeReal] = 4.0;
    const tag_t root = CONTEXT_ask_root_part();
    if (root != NULL_TAG && PART_ask_units(root) != 1) env.reals[kSizeReal] = 100.0;
  }
  VIEW_set_lw_shade_data(view, slots);

  // The list file is looked up on a copy: the name written back stays the old one.
  char list_file[kNameSize] = {};
  std::memcpy(list_file, env.file_name, strnlen(env.file_name, sizeof env.file_name));
  VIEW_find_env_lst_file(list_file);

  const double x = env.reals[kSizeReal];
  VIEW_wall_info_t infos[VIEW_ENV_WALLS];
  for (VIEW_wall_info_t& info : infos) {
    info.image_kind = 0;
    info.image = 0;
    info.tile = 1;
    info.mirror = 0;
    info.visible = 1;
    info.lit = 1;
    info.size = x;
  }
  VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS];
  VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS];
  VIEW_build_env_cube_faces(walls, textures, x);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double origin[3] = {0, 0, 0};
  VIEW_update_env_cube_info(view, list_file, identity, origin, x, 1, 128, 1, false, infos, textures, walls);
}

void VIEW_convert_envs_of_part() {
  RM_type_cursor_t cursor;
  tag_t view = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()), RM_TYPE_VIEW, &view,
                                             &cursor);
       more; more = RM_next_entity_of_type(&cursor, &view))
    if (!VIEW_has_environment_showroom_data(view)) VIEW_convert_env(view);
}
