// Shading of modeling views: the environment cube and the shading environment
// folders, light sources and the old light orientation, and the shading materials
// and textures with their assignment to objects. Part of zjhost/views.h, which
// includes it; include that header rather than this one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Environment cube of a modeling view and the shading environment folders
// ---------------------------------------------------------------------------
// One wall of the cube (two edge directions and a corner), its texture frame (normal,
// direction, far corner) and its display settings; the host's other fields are
// not part of these records.
struct VIEW_env_wall_rec_t {
  double d0[3] = {};
  double d1[3] = {};
  double p[3] = {};
};
struct VIEW_wall_tex_rec_t {
  double n[3] = {};
  double d1[3] = {};
  double q[3] = {};
};
struct VIEW_wall_info_t {
  int image_kind = 0;
  std::int64_t image = 0;
  int tile = 0, mirror = 0, visible = 0, lit = 0;
  double size = 0.0;
};
constexpr int VIEW_ENV_WALLS = 6;
// Folder and file names the shading services hand out are written into buffers of
// this size (a name that does not fit is written as the empty name).
constexpr int SH_ENV_NAME_SIZE = 272;

// Whether the view carries showroom environment data (set per view by tests).
ZJHOST_API logical VIEW_has_environment_showroom_data(tag_t view);
// Gives the view its environment cube (recorded with the view, list file, size and
// the four settings; the cube is kept per view for tests).
ZJHOST_API void VIEW_update_env_cube_info(tag_t view, const char* list_file, const double matrix[9],
                                          const double origin[3], double size, int a, int b, int c, logical d,
                                          const VIEW_wall_info_t infos[VIEW_ENV_WALLS],
                                          const VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS],
                                          const VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS]);
// The default and the user environment folders (null when the host has none).
ZJHOST_API const char* SH_get_default_env_path();
ZJHOST_API const char* SH_get_udf_env_path();
// Creates a new empty list file in the folder ("<folder>\udf_<n>.lst", the smallest
// n from 1 not taken) and writes its name (the empty name when none could be made).
ZJHOST_API void SH_create_new_udf_lst_filename(const char* folder, char name[SH_ENV_NAME_SIZE]);
// The text after the last "/" or "\" (SM_alloc'ed; null for a null name).
ZJHOST_API char* SH_get_leaf_name(const char* name);
// The user list file of an image: "<user folder>\<leaf>.lst" (empty without a folder).
ZJHOST_API void SH_get_udf_file_name(const char* leaf, char name[SH_ENV_NAME_SIZE], const char* none);
// Non-zero when the user list file exists as a file of the folder; its name is
// then written into `found`.
ZJHOST_API int SH_get_lst_file_in_dir(const char* user_file, char found[SH_ENV_NAME_SIZE], const char* folder);
// Appends the image name as a line of the existing list file; non-zero when done.
ZJHOST_API int SH_copy_udf_lst_entry(const char* list_file, const char* name);
namespace zjhost::views {
// The cube a view was last given (VIEW_update_env_cube_info).
struct ZJHOST_API EnvCube {
  std::string list_file;
  double matrix[9] = {};
  double origin[3] = {};
  double size = 0.0;
  int a = 0, b = 0, c = 0;
  bool d = false;
  VIEW_wall_info_t infos[VIEW_ENV_WALLS];
  VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS];
  VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS];
};
ZJHOST_API const EnvCube* env_cube(tag_t view);
ZJHOST_API void set_showroom_data(tag_t view, bool on);
// The folders SH_get_default_env_path and SH_get_udf_env_path give (nullopt: none).
ZJHOST_API void set_env_folders(std::optional<std::string> default_folder, std::optional<std::string> user_folder);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Light sources (type 182) of modeling views and the old light orientation
// ---------------------------------------------------------------------------
// A light description: the name, the type (1 distant, 0 ambient), a second int, ten
// doubles (intensity, three further values, a direction and a position), three
// ints, a double, an int and three doubles.
struct SH_light_t {
  UString name;
  int type = 0;
  int on = 0;
  double intensity = 0.0;
  double colour[3] = {};
  double direction[3] = {};
  double position[3] = {};
  int ints[3] = {};
  double scale = 0.0;
  int flag = 0;
  double cone[3] = {};
};
constexpr int RM_TYPE_LIGHT_SOURCE = 182;
// Reads a light source into the description.
ZJHOST_API void ES_read_light_source(tag_t light, SH_light_t* out);
// Creates a light source in the part (0: the work part) from the description's
// members by group: name, type, second int, the ten doubles, the three ints, the
// double, the int, the last three doubles. The name becomes the light's user name.
ZJHOST_API tag_t ES_create_light_source(tag_t part, const UString& name, int type, int on,
                                        const double doubles[10], const int ints[3], double scale, int flag,
                                        const double cone[3]);
// The light sources a view is linked to, in link order (SM_alloc'ed; null when none).
ZJHOST_API void ES_read_view_light_sources(tag_t view, int* count, tag_t** lights);
ZJHOST_API void ES_clear_light_source_links(tag_t view);
ZJHOST_API void ES_link_light_source(tag_t view, tag_t light);
ZJHOST_API void ES_read_light_source_name(tag_t light, UString* name);
ZJHOST_API double VIEW_ask_hwlit_shininess(tag_t view);
// The display's old light orientation: three angles (radians) about X, Y and Z.
ZJHOST_API void dsp535(double angles[3]);
// The rotation by `angle` (radians) about a unit axis, as a row-major 3x3 matrix.
ZJHOST_API void h923(const double axis[3], const double* angle, double matrix[9]);
namespace zjhost::views {
ZJHOST_API void set_old_light_angles(double a, double b, double c);
// The light sources a view is linked to, in link order.
ZJHOST_API std::vector<tag_t> light_links(tag_t view);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Shading materials (type 180) and textures (type 181): their records, their
// assignment to objects, the standard materials and textures and combined names
// ---------------------------------------------------------------------------
// A material entity's object is of class Orv::Display::Material (a compiled-effect
// material: Orv::Display::CgfxMaterial), a texture's of Orv::Display::Texture; the
// record members are attributes of those objects and the name is the entity's user
// name. An object's links to materials and textures are kept in link order; the
// objects of a material or texture are listed in the order their links were made,
// an object linked twice listed twice.
constexpr int RM_TYPE_SHADING_MATERIAL = 180;
constexpr int RM_TYPE_SHADING_TEXTURE = 181;
// Size of the name member of both records (a longer name is cut to fit).
constexpr int SH_MATTEX_NAME_SIZE = 128;
struct SH_material_s {
  char name[SH_MATTEX_NAME_SIZE] = {};
  int type = 0;
  int flags = 0;  // the flag word
  int mask = 0;   // the mask word
};
struct SH_texture_s {
  char name[SH_MATTEX_NAME_SIZE] = {};
  int type = 0;
  double mode = 0.0;
  int mask[4] = {};  // w1..w4
  int space = 0;     // the texture space
};
namespace Orv::Display {
extern ZJHOST_API OM::ClassId MaterialClassId;      // "Orv::Display::Material", an Orv::RM_entity
extern ZJHOST_API OM::ClassId CgfxMaterialClassId;  // "Orv::Display::CgfxMaterial", a Material
extern ZJHOST_API OM::ClassId TextureClassId;       // "Orv::Display::Texture", an Orv::RM_entity
struct ZJHOST_API Material {
  static OM::AttributeId typeAttId;   // int
  static OM::AttributeId flagsAttId;  // int
  static OM::AttributeId maskAttId;   // int
};
struct ZJHOST_API CgfxMaterial {
  static OM::AttributeId flagAttId;  // int: 0 while the effect's settings are unset
};
struct ZJHOST_API Texture {
  static OM::AttributeId typeAttId;   // int
  static OM::AttributeId modeAttId;   // real
  static OM::AttributeId masksAttId;  // four ints
  static OM::AttributeId spaceAttId;  // int
};
}  // namespace Orv::Display
// The records of a material or texture (a tag of the other kind is a misuse).
ZJHOST_API void MATTEX_read_material(tag_t material, SH_material_s* record);
ZJHOST_API void MATTEX_update_material(tag_t material, const SH_material_s* record);
ZJHOST_API void MATTEX_read_texture(tag_t texture, SH_texture_s* record);
ZJHOST_API void MATTEX_update_texture(tag_t texture, const SH_texture_s* record);
// The first material of the work part (in creation order) bearing the name; 0 when none.
ZJHOST_API tag_t MATTEX_find_material_by_name(const char* name);
// Assignment links of an object (a body, face or occurrence).
ZJHOST_API void ES_link_material(tag_t object, tag_t material);
ZJHOST_API void ES_link_texture(tag_t object, tag_t texture);
ZJHOST_API void ES_clear_material_links(tag_t object);
ZJHOST_API void ES_clear_texture_links(tag_t object);
// The objects of a material or texture: `list` 0 gives the count only, 1 also the
// array (SM_alloc'ed, null when none; on a storage failure null with the count).
ZJHOST_API void ES_read_material_objects(tag_t material, int list, int* count, tag_t** objects);
ZJHOST_API void ES_read_texture_objects(tag_t texture, int list, int* count, tag_t** objects);
// The materials or textures of an object in link order (SM_alloc'ed, null when none;
// on a storage failure null with the count).
ZJHOST_API void ES_read_object_material(tag_t object, int* count, tag_t** materials);
ZJHOST_API void ES_read_object_texture(tag_t object, int* count, tag_t** textures);
// A copy of a material or texture in the work part: its records and its name, no links.
ZJHOST_API tag_t ES_copy_material_object(tag_t material_or_texture);
// Takes the user name off an entity.
ZJHOST_API void ES_remove_entity_name(tag_t entity);
// The standard materials and textures of the host: the callback gets each one's name
// and record (zjhost::views::set_standard_materials, set_standard_textures).
using SH_MATTEX_std_material_fn = void (*)(const char* name, const SH_material_s* data);
using SH_MATTEX_std_texture_fn = void (*)(const char* name, const SH_texture_s* data);
ZJHOST_API void SH_MATTEX_delete_std_materials(SH_MATTEX_std_material_fn callback);
ZJHOST_API void SH_MATTEX_delete_std_textures(SH_MATTEX_std_texture_fn callback);
// Whether a part's material or texture differs from the standard one (recorded; the
// records' members other than the name are compared).
ZJHOST_API logical SH_MATTEX_has_different_material_attrs(const SH_material_s* standard, const SH_material_s* part);
ZJHOST_API logical SH_MATTEX_has_different_texture_attrs(const SH_texture_s* standard, const SH_texture_s* part);
// Converts an unassigned material or texture to the combined form (recorded).
ZJHOST_API void SH_MATTEX_convert_to_mattex_material(int mode, tag_t material, void* reserved, const char* name);
ZJHOST_API void SH_MATTEX_convert_to_mattex_texture(int mode, tag_t texture, void* reserved, const char* name);
// The combined name of a material/texture pair: "<material>/<texture>", cut to fit.
ZJHOST_API void SH_MATTEX_construct_combined_name(const char* material, const char* texture,
                                                  char name[SH_MATTEX_NAME_SIZE]);
// A new material or texture of the name in the work part, with zero records.
ZJHOST_API tag_t SH_MATTEX_create_new_material(const char* name);
ZJHOST_API tag_t SH_MATTEX_create_new_texture(const char* name);
// Tells the lightweight display that a material/texture pair replaced another (recorded).
ZJHOST_API void SH_lwrt_replace_old_tag(tag_t old_material, tag_t new_material, tag_t old_texture, tag_t new_texture);
namespace zjhost::views {
// A material or texture in a part (its record's name becomes the user name).
ZJHOST_API tag_t create_material(tag_t part, const SH_material_s& record, bool cgfx = false, int cgfx_flag = 0);
ZJHOST_API tag_t create_texture(tag_t part, const SH_texture_s& record);
ZJHOST_API void set_standard_materials(std::vector<SH_material_s> materials);
ZJHOST_API void set_standard_textures(std::vector<SH_texture_s> textures);
// The materials or textures an object is linked to, in link order.
ZJHOST_API std::vector<tag_t> material_links(tag_t object);
ZJHOST_API std::vector<tag_t> texture_links(tag_t object);
// The objects of a material or texture in link order.
ZJHOST_API std::vector<tag_t> mattex_objects(tag_t material_or_texture);
}  // namespace zjhost::views
