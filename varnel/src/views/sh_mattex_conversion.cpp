// Shading materials and textures of old parts: up to QJ1 an object carried a material
// and a texture separately; from QJ2 on it carries one material/texture pair under a
// combined name. The steps here rebuild the assigned pairs, drop standard materials
// and textures that differ from the host's, repack the material flag word of QJ2
// parts, and repair double texture assignments and the texture space of unset
// compiled-effect materials of QJ6 parts.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drafting/tag_set.h"
#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kFile = "varnel/no/ind/sh_mattex_conversion";
// Materials and textures made from raster images are never converted.
constexpr const char kRasterPrefix[] = "ZJraster_image";
constexpr std::size_t kRasterPrefixLength = sizeof kRasterPrefix - 1;
// Halves of a combined name that stand for a missing material or texture.
constexpr const char* kTextured = "Textured";
constexpr const char* kUntextured = "Untextured";
// Old link records of an object's real occurrence (record-code table indexes).
constexpr int kOldMaterialLink = 1522;
constexpr int kOldTextureLink = 1520;
constexpr int kRasterMaterialType = 4;
constexpr int kCgfxMaterialType = 18;
constexpr int kImageTextureType = 2;
constexpr int kCgfxTextureSpace = 11;
constexpr int kAllMaskBits = 0xfffff;
constexpr double kModeTolerance = 1e-10;
// The host's growable array of distinct textures: 4-byte elements, 3 at a time.
constexpr int kTagSize = 4;
constexpr int kTagGrowth = 3;

// Set when a material of type 4 is met while candidates are collected.
bool& type4_flag() {
  static bool flag = false;
  return flag;
}
[[maybe_unused]] const bool kType4Reset =
    (zjhost::register_reset_hook("varnel material type-4 flag", [] { type4_flag() = false; }), true);

tag_t work_rm_part() { return PART_ask_rm_part_of_part(CONTEXT_ask_work_part()); }

std::vector<tag_t> entities_of(tag_t rm_part, int type) {
  std::vector<tag_t> out;
  RM_type_cursor_t cursor;
  tag_t entity = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, type, &entity, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &entity))
    out.push_back(entity);
  return out;
}

std::string record_name(const char (&name)[SH_MATTEX_NAME_SIZE]) {
  return std::string(name, strnlen(name, SH_MATTEX_NAME_SIZE));
}

std::string name_of(int type, tag_t mattex) {
  if (type == RM_TYPE_SHADING_MATERIAL) {
    SH_material_s r;
    MATTEX_read_material(mattex, &r);
    return record_name(r.name);
  }
  SH_texture_s r;
  MATTEX_read_texture(mattex, &r);
  return record_name(r.name);
}

// The first texture of the part bearing the name (an empty name too: it finds the
// first unnamed texture, as the host's material look-up finds the first unnamed
// material); 0 when none.
tag_t find_texture_by_name(tag_t rm_part, const std::string& name) {
  for (tag_t texture : entities_of(rm_part, RM_TYPE_SHADING_TEXTURE))
    if (name_of(RM_TYPE_SHADING_TEXTURE, texture) == name) return texture;
  return NULL_TAG;
}

tag_t find_material_by_name(const std::string& name) { return MATTEX_find_material_by_name(name.c_str()); }

int count_objects(int type, tag_t mattex) {
  int count = 0;
  if (type == RM_TYPE_SHADING_MATERIAL)
    ES_read_material_objects(mattex, 0, &count, nullptr);
  else
    ES_read_texture_objects(mattex, 0, &count, nullptr);
  return count;
}

varnel::HostArray<tag_t> read_objects(int type, tag_t mattex) {
  varnel::HostArray<tag_t> objects;
  if (type == RM_TYPE_SHADING_MATERIAL)
    ES_read_material_objects(mattex, 1, objects.count_out(), objects.out());
  else
    ES_read_texture_objects(mattex, 1, objects.count_out(), objects.out());
  if (objects.count() > 0 && objects.get() == nullptr) varnel::no_storage(kFile, __LINE__, "the objects of a material");
  return objects;
}

varnel::HostArray<tag_t> object_textures(tag_t object) {
  varnel::HostArray<tag_t> textures;
  ES_read_object_texture(object, textures.count_out(), textures.out());
  if (textures.count() > 0 && textures.get() == nullptr) varnel::no_storage(kFile, __LINE__, "the textures of an object");
  return textures;
}

bool has_material(tag_t object) {
  varnel::HostArray<tag_t> materials;
  ES_read_object_material(object, materials.count_out(), materials.out());
  return materials.count() > 0;
}

// Removes the old material (or texture) link records of the object's real occurrence.
void delete_old_links(tag_t object, int index) {
  const tag_t real = OCC_ask_real_occurrence(object);
  if (real != NULL_TAG) varnel::views::delete_all(real, index);
}

// A copy of a material or texture under the combined name.
tag_t copy_under_name(tag_t source, const char* name) {
  const tag_t copy = ES_copy_material_object(source);
  if (copy == NULL_TAG) varnel::no_storage(kFile, __LINE__, "a copy of a material");
  ES_remove_entity_name(copy);
  Orv::OM::UserObjectName::Set(copy, name);
  return copy;
}

// An array of the host's array utility, given back on every path.
class DistinctTags {
 public:
  DistinctTags() = default;
  ~DistinctTags() {
    if (area_.data != nullptr) varnel::clean_up("SM_free", [this] { SM_free(area_.data); });
  }
  DistinctTags(const DistinctTags&) = delete;
  DistinctTags& operator=(const DistinctTags&) = delete;
  // Appends the tag unless it is held already.
  void add(tag_t tag) {
    for (int i = 0; i < area_.count; ++i)
      if (at(i) == tag) return;
    if (ARRAY_chg_siz_area(&area_, area_.count + 1, kTagSize, kTagGrowth) != 0)
      varnel::no_storage(kFile, __LINE__, "the textures of an object");
    static_cast<tag_t*>(area_.data)[area_.count - 1] = tag;
  }
  int count() const { return area_.count; }
  tag_t at(int i) const { return static_cast<const tag_t*>(area_.data)[i]; }

 private:
  ARRAY_area_s area_;
};
static_assert(sizeof(tag_t) == kTagSize, "tags are 4-byte elements");

}  // namespace

bool MATTEX__is_convertible(int type, tag_t mattex) {
  if (UPDATE_is_entity_logged_to_delete(mattex)) return false;
  std::string name;
  if (type == RM_TYPE_SHADING_MATERIAL) {
    SH_material_s r;
    MATTEX_read_material(mattex, &r);
    if (r.type == kRasterMaterialType) {
      type4_flag() = true;
      return false;
    }
    name = record_name(r.name);
  } else {
    SH_texture_s r;
    MATTEX_read_texture(mattex, &r);
    if (r.type == kImageTextureType) return false;
    name = record_name(r.name);
  }
  return name.compare(0, kRasterPrefixLength, kRasterPrefix) != 0;
}

bool moved_link_from_shadow_to_real_occ(int type, tag_t mattex, tag_t shadow, tag_t* real) {
  *real = OCC_ask_real_occurrence(shadow);
  if (*real == NULL_TAG) return false;
  if (type == RM_TYPE_SHADING_MATERIAL) {
    if (has_material(*real)) return false;
    ES_link_material(*real, mattex);
    return true;
  }
  if (object_textures(*real).count() > 0) return false;
  ES_link_texture(*real, mattex);
  return true;
}

void MATTEX__fix_shadow_occurrence_links(int type, tag_t mattex, varnel::HostArray<tag_t>* objects) {
  varnel::drafting::TagSetOwner set;
  if (set.get() == nullptr) varnel::no_storage(kFile, __LINE__, "a tag set");
  for (int i = 0; i < objects->count(); ++i) {
    const tag_t object = (*objects)[i];
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
    if (o == nullptr || OM_is_stub(o)) continue;
    if (!OCC_is_shadow_occurrence(object)) {
      if (!OM_insert_into_tag_set(set.get(), object))
        ERROR_lprintf(
            "Materials/Texures Conversion: eliminated improper duplicate material/texture assignment to >>%d\n",
            static_cast<int>(object));
      continue;
    }
    tag_t real = NULL_TAG;
    if (moved_link_from_shadow_to_real_occ(type, mattex, object, &real)) {
      OM_insert_into_tag_set(set.get(), real);
      ERROR_lprintf("Materials/Texures Conversion: moved association from shadow to real occurrence >>%d\n",
                    static_cast<int>(object));
    }
  }
  varnel::HostArray<tag_t> kept = set.flatten_and_delete();
  if (kept.count() > 0 && kept.get() == nullptr) varnel::no_storage(kFile, __LINE__, "the objects of a material");
  *objects = std::move(kept);
}

void convert_an_assigned_mattex(int type, tag_t old, int count, const tag_t* objects) {
  // No object left: no pair to make and none to report.
  if (count <= 0) return;
  const bool material = type == RM_TYPE_SHADING_MATERIAL;
  const std::string old_name = name_of(type, old);
  const std::string material_half = material ? old_name : kTextured;
  std::string texture_half = material ? std::string() : old_name;
  tag_t texture_to_copy = material ? NULL_TAG : old;
  tag_t new_material = NULL_TAG, new_texture = NULL_TAG;
  const tag_t rm_part = work_rm_part();
  for (int i = 0; i < count; ++i) {
    const tag_t object = objects[i];
    bool has_texture = true;
    if (material) {
      varnel::HostArray<tag_t> textures = object_textures(object);
      has_texture = textures.count() > 0;
      texture_to_copy = has_texture ? textures[0] : NULL_TAG;
      texture_half = texture_to_copy != NULL_TAG && !UPDATE_is_entity_logged_to_delete(texture_to_copy)
                         ? name_of(RM_TYPE_SHADING_TEXTURE, texture_to_copy)
                         : kUntextured;
    }
    char combined[SH_MATTEX_NAME_SIZE] = {};
    SH_MATTEX_construct_combined_name(material_half.c_str(), texture_half.c_str(), combined);

    new_material = find_material_by_name(combined);
    if (new_material != NULL_TAG) {
      delete_old_links(object, kOldMaterialLink);
    } else if (material) {
      new_material = copy_under_name(old, combined);
      delete_old_links(object, kOldMaterialLink);
    } else {
      new_material = SH_MATTEX_create_new_material(combined);
      if (new_material == NULL_TAG) varnel::no_storage(kFile, __LINE__, "a new material");
    }
    ES_link_material(object, new_material);

    new_texture = find_texture_by_name(rm_part, combined);
    if (new_texture != NULL_TAG) {
      delete_old_links(object, kOldTextureLink);
    } else if (!has_texture) {
      new_texture = SH_MATTEX_create_new_texture(combined);
      if (new_texture == NULL_TAG) varnel::no_storage(kFile, __LINE__, "a new texture");
    } else {
      new_texture = copy_under_name(texture_to_copy, combined);
      delete_old_links(object, kOldTextureLink);
    }
    ES_link_texture(object, new_texture);
  }
  SH_lwrt_replace_old_tag(material ? old : NULL_TAG, new_material, texture_to_copy, new_texture);
}

void MATTEX__convert_assigned(int type, int count, const tag_t* tags) {
  if (type != RM_TYPE_SHADING_MATERIAL && type != RM_TYPE_SHADING_TEXTURE) {
    if (MACH__checking_level > 0)
      ERROR_assertion_failed(kFile, __LINE__, "(object_type == RM_material_type) || (object_type == RM_texture_type)");
    return;
  }
  for (int i = 0; i < count; ++i) {
    const tag_t mattex = tags[i];
    if (UPDATE_is_entity_logged_to_delete(mattex)) continue;
    varnel::HostArray<tag_t> objects = read_objects(type, mattex);
    if (objects.count() > 0) {
      MATTEX__fix_shadow_occurrence_links(type, mattex, &objects);
      convert_an_assigned_mattex(type, mattex, objects.count(), objects.get());
    }
    UPDATE_log_entity_to_delete(mattex);
  }
}

void MATTEX__fix_type4_material_textures(tag_t part) {
  const tag_t rm_part = PART_ask_rm_part_of_part(part);
  for (tag_t material : entities_of(rm_part, RM_TYPE_SHADING_MATERIAL)) {
    SH_material_s m;
    MATTEX_read_material(material, &m);
    if (m.type != kRasterMaterialType) continue;
    const tag_t texture = find_texture_by_name(rm_part, record_name(m.name));
    if (texture == NULL_TAG) continue;
    SH_texture_s t;
    MATTEX_read_texture(texture, &t);
    if (std::fabs(t.mode - 3.0) <= kModeTolerance) {
      t.mask[1] = t.mask[2] = kAllMaskBits;
    } else if (std::fabs(t.mode - 2.0) <= kModeTolerance) {
      for (int& w : t.mask) w = kAllMaskBits;
    } else {
      continue;
    }
    m.mask = kAllMaskBits;
    MATTEX_update_texture(texture, &t);
    MATTEX_update_material(material, &m);
  }
}

void MATTEX__fix_multiple_assignments(int count, const tag_t* textures) {
  for (int i = 0; i < count; ++i) {
    varnel::HostArray<tag_t> objects = read_objects(RM_TYPE_SHADING_TEXTURE, textures[i]);
    // How often each object is listed; an object is rebuilt at its first entry.
    std::unordered_map<tag_t, int> listed;
    listed.reserve(static_cast<std::size_t>(objects.count()));
    for (int k = 0; k < objects.count(); ++k)
      if (objects[k] != NULL_TAG) ++listed[objects[k]];
    for (int k = 0; k < objects.count(); ++k) {
      const tag_t object = objects[k];
      if (object == NULL_TAG) continue;
      int& n = listed[object];
      if (n < 2) continue;
      n = 0;
      DistinctTags distinct;
      {
        varnel::HostArray<tag_t> linked = object_textures(object);
        for (int t = 0; t < linked.count(); ++t) distinct.add(linked[t]);
      }
      if (distinct.count() == 0) continue;
      ES_clear_material_links(object);
      ES_clear_texture_links(object);
      for (int t = 0; t < distinct.count(); ++t) {
        ES_link_texture(object, distinct.at(t));
        // A texture without a material of its name keeps only its own link.
        const tag_t material = find_material_by_name(name_of(RM_TYPE_SHADING_TEXTURE, distinct.at(t)));
        if (material != NULL_TAG) ES_link_material(object, material);
      }
    }
  }
}

namespace {

// Deletes a part's material that has the standard material's name when it differs
// from the standard one. A standard entry without a name stands for no material of
// the part: the part's unnamed material is not deleted on its account (nor its
// unnamed texture below).
void delete_differing_std_material(const char* name, const SH_material_s* standard) {
  if (name == nullptr || name[0] == '\0') return;
  const tag_t material = find_material_by_name(name);
  if (material == NULL_TAG || UPDATE_is_entity_logged_to_delete(material)) return;
  SH_material_s own;
  MATTEX_read_material(material, &own);
  if (SH_MATTEX_has_different_material_attrs(standard, &own)) UPDATE_log_entity_to_delete(material);
}

void delete_differing_std_texture(const char* name, const SH_texture_s* standard) {
  if (name == nullptr || name[0] == '\0') return;
  const tag_t texture = find_texture_by_name(work_rm_part(), name);
  if (texture == NULL_TAG || UPDATE_is_entity_logged_to_delete(texture)) return;
  SH_texture_s own;
  MATTEX_read_texture(texture, &own);
  if (SH_MATTEX_has_different_texture_attrs(standard, &own)) UPDATE_log_entity_to_delete(texture);
}

// The part's materials (or textures) that are convertible and have objects
// (`assigned`) or have none, in the order the part holds them.
std::vector<tag_t> candidates(tag_t rm_part, int type, bool assigned) {
  std::vector<tag_t> out;
  for (tag_t mattex : entities_of(rm_part, type))
    if ((count_objects(type, mattex) > 0) == assigned && MATTEX__is_convertible(type, mattex)) out.push_back(mattex);
  return out;
}

void convert_unassigned(int type, const std::vector<tag_t>& unassigned) {
  for (tag_t mattex : unassigned) {
    if (UPDATE_is_entity_logged_to_delete(mattex)) continue;
    const std::string name = name_of(type, mattex);
    if (type == RM_TYPE_SHADING_MATERIAL)
      SH_MATTEX_convert_to_mattex_material(0, mattex, nullptr, name.c_str());
    else
      SH_MATTEX_convert_to_mattex_texture(0, mattex, nullptr, name.c_str());
    UPDATE_log_entity_to_delete(mattex);
  }
}

}  // namespace

void SH_MATTEX_qj2_convert_to_same_mattex_name() {
  try {
    const tag_t part = CONTEXT_ask_work_part();
    // Here and in the QJ6 steps only a mark the step set is cleared: a caller's mark stays.
    varnel::TransientModBracket mark(part);
    type4_flag() = false;
    const tag_t rm_part = PART_ask_rm_part_of_part(part);
    const std::vector<tag_t> materials = candidates(rm_part, RM_TYPE_SHADING_MATERIAL, true);
    const std::vector<tag_t> textures = candidates(rm_part, RM_TYPE_SHADING_TEXTURE, true);
    MATTEX__convert_assigned(RM_TYPE_SHADING_MATERIAL, static_cast<int>(materials.size()), materials.data());
    MATTEX__convert_assigned(RM_TYPE_SHADING_TEXTURE, static_cast<int>(textures.size()), textures.data());
    SH_MATTEX_delete_std_materials(delete_differing_std_material);
    SH_MATTEX_delete_std_textures(delete_differing_std_texture);
    // Both lists are taken before any is converted: what a conversion makes is no candidate.
    const std::vector<tag_t> loose_materials = candidates(rm_part, RM_TYPE_SHADING_MATERIAL, false);
    const std::vector<tag_t> loose_textures = candidates(rm_part, RM_TYPE_SHADING_TEXTURE, false);
    convert_unassigned(RM_TYPE_SHADING_MATERIAL, loose_materials);
    convert_unassigned(RM_TYPE_SHADING_TEXTURE, loose_textures);
    if (type4_flag()) MATTEX__fix_type4_material_textures(part);
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, __LINE__);
  }
}

void SH_MATTEX_convert_material_flags_v40() {
  try {
    for (tag_t material : entities_of(work_rm_part(), RM_TYPE_SHADING_MATERIAL)) {
      SH_material_s m;
      MATTEX_read_material(material, &m);
      const unsigned old = static_cast<unsigned>(m.flags);
      m.flags = static_cast<int>(((old >> 1) & 1u) | (((old >> 2) & 1u) << 1) | (((old >> 4) & 1u) << 2));
      MATTEX_update_material(material, &m);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, __LINE__);
  }
}

void SH_MATTEX_qj6_fix_multiple_mattex_assignment() {
  try {
    const tag_t part = CONTEXT_ask_work_part();
    varnel::TransientModBracket mark(part);
    std::vector<tag_t> textures;
    for (tag_t texture : entities_of(PART_ask_rm_part_of_part(part), RM_TYPE_SHADING_TEXTURE))
      if (count_objects(RM_TYPE_SHADING_TEXTURE, texture) > 0) textures.push_back(texture);
    MATTEX__fix_multiple_assignments(static_cast<int>(textures.size()), textures.data());
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, __LINE__);
  }
}

void SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting() {
  try {
    const tag_t part = CONTEXT_ask_work_part();
    varnel::TransientModBracket mark(part);
    const tag_t rm_part = PART_ask_rm_part_of_part(part);
    for (tag_t material : entities_of(rm_part, RM_TYPE_SHADING_MATERIAL)) {
      SH_material_s m;
      MATTEX_read_material(material, &m);
      if (m.type != kCgfxMaterialType) continue;
      Orv::OM::Object* object = TAG_ask_pointer_of_tag(material);
      if (object == nullptr || !OM_IsSubClass(object->GetClassId(), Orv::Display::CgfxMaterialClassId) ||
          OM_ask_int(object, Orv::Display::CgfxMaterial::flagAttId) != 0)
        continue;
      const tag_t texture = find_texture_by_name(rm_part, record_name(m.name));
      if (texture == NULL_TAG) continue;
      SH_texture_s t;
      MATTEX_read_texture(texture, &t);
      if (t.space == kCgfxTextureSpace) continue;
      t.space = kCgfxTextureSpace;
      MATTEX_update_texture(texture, &t);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, __LINE__);
  }
}
