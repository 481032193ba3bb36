// Shading materials and textures: entities whose objects hold the record members as
// attributes, the assignment links of objects in link order (indexed both ways so
// that clearing one object's links does not walk a long list), the host's standard
// materials and textures and the combined names of material/texture pairs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace Orv::Display {
// Namespace-scope objects in one source are initialised in the order they are defined. So Material
// is registered before CgfxMaterial, which names it as its parent, and the class ids come before
// the attribute ids. Keep that order when adding a class.
OM::ClassId MaterialClassId = zjhost::register_host_class("Orv::Display::Material", "Orv::RM_entity");
OM::ClassId CgfxMaterialClassId = zjhost::register_host_class("Orv::Display::CgfxMaterial", "Orv::Display::Material");
OM::ClassId TextureClassId = zjhost::register_host_class("Orv::Display::Texture", "Orv::RM_entity");
OM::AttributeId Material::typeAttId = zjhost::attribute_id("Orv::Display::Material", "type", true);
OM::AttributeId Material::flagsAttId = zjhost::attribute_id("Orv::Display::Material", "flags", true);
OM::AttributeId Material::maskAttId = zjhost::attribute_id("Orv::Display::Material", "mask", true);
OM::AttributeId CgfxMaterial::flagAttId = zjhost::attribute_id("Orv::Display::CgfxMaterial", "flag", true);
OM::AttributeId Texture::typeAttId = zjhost::attribute_id("Orv::Display::Texture", "type", true);
OM::AttributeId Texture::modeAttId = zjhost::attribute_id("Orv::Display::Texture", "mode", true);
OM::AttributeId Texture::masksAttId = zjhost::attribute_id("Orv::Display::Texture", "masks", true);
OM::AttributeId Texture::spaceAttId = zjhost::attribute_id("Orv::Display::Texture", "space", true);
}  // namespace Orv::Display

namespace {

using Orv::Display::CgfxMaterial;
using Orv::Display::Material;
using Orv::Display::Texture;

// The comma expression runs the declarations once at load, and the constant exists only to carry
// them. It has to stand below the attribute ids because it reads them. Each kind must agree with
// the accessors used further down: mode goes through OM_set_real, masks through OM_set_ints, and
// the others through OM_set_int.
[[maybe_unused]] const bool kKinds = (zjhost::declare_attribute_kind<int>(Material::typeAttId),
                                      zjhost::declare_attribute_kind<int>(Material::flagsAttId),
                                      zjhost::declare_attribute_kind<int>(Material::maskAttId),
                                      zjhost::declare_attribute_kind<int>(CgfxMaterial::flagAttId),
                                      zjhost::declare_attribute_kind<int>(Texture::typeAttId),
                                      zjhost::declare_attribute_kind<double>(Texture::modeAttId),
                                      zjhost::declare_array(Texture::masksAttId, zjhost::ArrayKind::Ints),
                                      zjhost::declare_attribute_kind<int>(Texture::spaceAttId), true);

// Links of one kind: by material (or texture) and by object, each keyed by the link's
// sequence number, so both sides list in link order.
struct LinkTable {
  // Every link stands in both maps under the same number, so link and clear must change both
  // together. Linking object 7 to material 3 as number 1 gives objects[3] = {1: 7} and links[7] =
  // {1: 3}.
  std::unordered_map<tag_t, std::map<std::uint64_t, tag_t>> objects;  // mattex -> seq -> object
  std::unordered_map<tag_t, std::map<std::uint64_t, tag_t>> links;    // object -> seq -> mattex
};

struct MattexState {
  LinkTable materials, textures;
  // One counter serves both tables, so the numbers within a table can have gaps: material link 1,
  // texture link 2, material link 3. Only their order matters. The counter does not go back when
  // links are cleared.
  std::uint64_t seq = 0;
  std::vector<SH_material_s> standard_materials;
  std::vector<SH_texture_s> standard_textures;
};
// Made on first use, so code that runs during static initialisation can already reach it. It is
// never deleted, so no destructor takes it away from code still running at exit.
MattexState& state() {
  static auto* s = new MattexState;
  return *s;
}
// Assigning a fresh value drops the links and the standard lists and restarts the sequence at 0.
// The object itself stays in place, so references to it remain valid, but pointers to entries of
// its maps do not.
[[maybe_unused]] const bool kMattexReset =
    (zjhost::register_reset_hook("views.materials", [] { state() = MattexState{}; }), true);

// A tag without an object answers false. Subclasses count as well, so a CgfxMaterial passes a test
// for Material, and code that must tell the two apart has to ask for CgfxMaterialClassId.
bool is_of(tag_t tag, Orv::OM::ClassId cls) {
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), cls);
}

// Turns a tag into its object only when the class fits. Otherwise the misuse is reported under the
// caller's name and nullptr comes back, on which the callers leave before touching a record or a
// link.
Orv::OM::Object* checked(const char* fn, tag_t tag, Orv::OM::ClassId cls) {
  if (!is_of(tag, cls)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "%s: %u is no %s", fn, tag, zjhost::class_name(cls).c_str());
    return nullptr;
  }
  return TAG_ask_pointer_of_tag(tag);
}

void copy_name(char out[SH_MATTEX_NAME_SIZE], const std::string& name) {
  // One byte is kept for the terminator, so a longer name is cut to SH_MATTEX_NAME_SIZE - 1 bytes.
  // The cut counts bytes, not characters. Bytes behind the terminator keep what they held.
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(SH_MATTEX_NAME_SIZE - 1));
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}
std::string name_of(const char name[SH_MATTEX_NAME_SIZE]) {
  // strnlen stops at the array's end, so a name that fills the whole array with no terminator is
  // still read within bounds.
  return std::string(name, strnlen(name, SH_MATTEX_NAME_SIZE));
}

tag_t make_entity(tag_t part, int type, Orv::OM::ClassId cls, const char name[SH_MATTEX_NAME_SIZE]) {
  // A null part means the current work part. The copy and create functions that pass NULL_TAG
  // depend on this.
  const tag_t owner = part != NULL_TAG ? part : CONTEXT_ask_work_part();
  const tag_t entity = zjhost::rm::create_entity(PART_ask_rm_part_of_part(owner), type, 0);
  if (entity == NULL_TAG) return NULL_TAG;
  // The entity is created by its type number and only then given its class. The create functions
  // write the attributes after this returns, when the object already has the class that owns them.
  zjhost::set_object_class(TAG_ask_pointer_of_tag(entity), cls);
  Orv::OM::UserObjectName::Set(entity, name_of(name));
  return entity;
}

// Shared by creation and update, so a new record member needs adding here and in
// MATTEX_read_material. The name is not written here because it is kept as the user object name,
// not as an attribute.
void write_material(Orv::OM::Object* o, const SH_material_s& r) {
  OM_set_int(o, Material::typeAttId, r.type);
  OM_set_int(o, Material::flagsAttId, r.flags);
  OM_set_int(o, Material::maskAttId, r.mask);
}
void write_texture(Orv::OM::Object* o, const SH_texture_s& r) {
  OM_set_int(o, Texture::typeAttId, r.type);
  OM_set_real(o, Texture::modeAttId, r.mode);
  // Writes four masks starting at index 0. The reader asks for the same range, so the two must
  // change together.
  OM_set_ints(o, Texture::masksAttId, 0, 4, r.mask);
  OM_set_int(o, Texture::spaceAttId, r.space);
}

// The number is raised before use, so the first link gets 1. Nothing looks for an existing link:
// linking object 7 to material 3 twice stores numbers 1 and 2, and material 3 then lists object 7
// twice.
void link(LinkTable& table, tag_t object, tag_t mattex) {
  const std::uint64_t seq = ++state().seq;
  table.objects[mattex].emplace(seq, object);
  table.links[object].emplace(seq, mattex);
}
// Walks only the object's own links and removes each from the other side by its number, so the
// cost does not grow with a scan of all objects that share a material. An object without links is
// left alone.
void clear(LinkTable& table, tag_t object) {
  auto it = table.links.find(object);
  if (it == table.links.end()) return;
  for (const auto& [seq, mattex] : it->second) {
    auto o = table.objects.find(mattex);
    if (o == table.objects.end()) continue;
    o->second.erase(seq);
    // An emptied entry is dropped, so find gives nullptr for a material or texture with no links
    // left. mattex_objects depends on that to go on to the textures.
    if (o->second.empty()) table.objects.erase(o);
  }
  // This has to come after the loop, which is still iterating over the map held by this entry.
  table.links.erase(it);
}
// The tags of a link map in link order. A link to a material, texture or object that
// was deleted went with it.
std::vector<tag_t> values(const std::map<std::uint64_t, tag_t>* from) {
  // Deleted tags are skipped at each reading and stay in the table, so a map's size can exceed the
  // number of tags returned. Three links with one deleted object give two tags. A null map gives
  // an empty list.
  std::vector<tag_t> out;
  if (from != nullptr)
    for (const auto& entry : *from)
      if (TAG_ask_pointer_of_tag(entry.second) != nullptr) out.push_back(entry.second);
  return out;
}
// Hands out the tags of a link map as an SM_alloc'ed array (the storage error when the
// storage fails).
void hand_out(const std::map<std::uint64_t, tag_t>* from, int* count, tag_t** out) {
  *count = 0;
  *out = nullptr;
  const std::vector<tag_t> linked = values(from);
  zjhost::detail::hand_out(linked, count, out);
}
// Looks up without operator[], so a question does not add an empty entry. The pointer leads into
// the table itself and holds only until that entry is erased or the state is reset.
const std::map<std::uint64_t, tag_t>* find(const std::unordered_map<tag_t, std::map<std::uint64_t, tag_t>>& m,
                                           tag_t key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}
// The outputs are cleared before enter is asked, so a stopped call still leaves a count of 0 and a
// null array. The objects pointer may be null, but count is written without a test and must be
// valid.
void read_objects(const char* fn, LinkTable& table, tag_t mattex, int list, int* count, tag_t** objects) {
  if (objects != nullptr) *objects = nullptr;
  *count = 0;
  if (zjhost::enter(fn, mattex, list)) return;
  const auto* from = find(table.objects, mattex);
  // Counting only still goes through values, so the count leaves out deleted objects and agrees
  // with the length of the array a listing call would give.
  if (list == 0 || objects == nullptr) {
    *count = static_cast<int>(values(from).size());
    return;
  }
  hand_out(from, count, objects);
}
}  // namespace

void MATTEX_read_material(tag_t material, SH_material_s* record) {
  if (zjhost::enter("MATTEX_read_material", material)) return;
  // With a wrong class the function returns before writing, so the record keeps whatever the
  // caller had in it.
  Orv::OM::Object* o = checked("MATTEX_read_material", material, Orv::Display::MaterialClassId);
  if (o == nullptr) return;
  copy_name(record->name, Orv::OM::UserObjectName::Get(material));
  record->type = OM_ask_int(o, Material::typeAttId);
  record->flags = OM_ask_int(o, Material::flagsAttId);
  record->mask = OM_ask_int(o, Material::maskAttId);
}

void MATTEX_update_material(tag_t material, const SH_material_s* record) {
  if (zjhost::enter("MATTEX_update_material", material)) return;
  Orv::OM::Object* o = checked("MATTEX_update_material", material, Orv::Display::MaterialClassId);
  if (o == nullptr) return;
  // The name is set only when it differs, so an update that changes just the attributes makes no
  // naming call.
  if (name_of(record->name) != Orv::OM::UserObjectName::Get(material))
    Orv::OM::UserObjectName::Set(material, name_of(record->name));
  // Writes type, flags and mask. The flag attribute of a CgfxMaterial is not part of the record
  // and keeps its value.
  write_material(o, *record);
}

void MATTEX_read_texture(tag_t texture, SH_texture_s* record) {
  if (zjhost::enter("MATTEX_read_texture", texture)) return;
  Orv::OM::Object* o = checked("MATTEX_read_texture", texture, Orv::Display::TextureClassId);
  if (o == nullptr) return;
  copy_name(record->name, Orv::OM::UserObjectName::Get(texture));
  record->type = OM_ask_int(o, Texture::typeAttId);
  record->mode = OM_ask_real(o, Texture::modeAttId);
  OM_ask_ints(o, Texture::masksAttId, 0, 4, record->mask);
  record->space = OM_ask_int(o, Texture::spaceAttId);
}

void MATTEX_update_texture(tag_t texture, const SH_texture_s* record) {
  if (zjhost::enter("MATTEX_update_texture", texture)) return;
  Orv::OM::Object* o = checked("MATTEX_update_texture", texture, Orv::Display::TextureClassId);
  if (o == nullptr) return;
  if (name_of(record->name) != Orv::OM::UserObjectName::Get(texture))
    Orv::OM::UserObjectName::Set(texture, name_of(record->name));
  write_texture(o, *record);
}

tag_t MATTEX_find_material_by_name(const char* name) {
  if (auto st = zjhost::enter("MATTEX_find_material_by_name", name)) return NULL_TAG;
  // Needed before the loop, because comparing a string with a null pointer is undefined.
  if (name == nullptr) return NULL_TAG;
  // Only the work part is searched and the match is exact. When several materials share the name,
  // the first one in the order of entities_of_type wins.
  for (tag_t m :
       zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()), RM_TYPE_SHADING_MATERIAL))
    if (Orv::OM::UserObjectName::Get(m) == name) return m;
  return NULL_TAG;
}

void ES_link_material(tag_t object, tag_t material) {
  if (zjhost::enter("ES_link_material", object, material)) return;
  // Only the material's class is checked. The object's tag is stored as given, and values leaves
  // it out of the lists if it has no object at reading time.
  if (checked("ES_link_material", material, Orv::Display::MaterialClassId) == nullptr) return;
  link(state().materials, object, material);
}

void ES_link_texture(tag_t object, tag_t texture) {
  if (zjhost::enter("ES_link_texture", object, texture)) return;
  if (checked("ES_link_texture", texture, Orv::Display::TextureClassId) == nullptr) return;
  link(state().textures, object, texture);
}

void ES_clear_material_links(tag_t object) {
  if (zjhost::enter("ES_clear_material_links", object)) return;
  clear(state().materials, object);
}

void ES_clear_texture_links(tag_t object) {
  if (zjhost::enter("ES_clear_texture_links", object)) return;
  clear(state().textures, object);
}

void ES_read_material_objects(tag_t material, int list, int* count, tag_t** objects) {
  // The tag's class is not checked on this side: a tag with no entry in the material table simply
  // gives a count of 0.
  read_objects("ES_read_material_objects", state().materials, material, list, count, objects);
}

void ES_read_texture_objects(tag_t texture, int list, int* count, tag_t** objects) {
  read_objects("ES_read_texture_objects", state().textures, texture, list, count, objects);
}

void ES_read_object_material(tag_t object, int* count, tag_t** materials) {
  *count = 0;
  *materials = nullptr;
  if (zjhost::enter("ES_read_object_material", object)) return;
  hand_out(find(state().materials.links, object), count, materials);
}

void ES_read_object_texture(tag_t object, int* count, tag_t** textures) {
  *count = 0;
  *textures = nullptr;
  if (zjhost::enter("ES_read_object_texture", object)) return;
  hand_out(find(state().textures.links, object), count, textures);
}

// Reads the source into a record and creates a new entity from it in the work part. The name and
// attributes come across, but assignment links do not, because no link is made for the new tag.
tag_t ES_copy_material_object(tag_t source) {
  if (zjhost::enter("ES_copy_material_object", source)) return NULL_TAG;
  if (is_of(source, Orv::Display::MaterialClassId)) {
    SH_material_s r;
    MATTEX_read_material(source, &r);
    const bool cgfx = is_of(source, Orv::Display::CgfxMaterialClassId);
    // The flag attribute belongs to CgfxMaterial, so it is read only for that class, and a plain
    // material passes 0, which create_material ignores. The copy keeps the source's kind.
    return zjhost::views::create_material(
        NULL_TAG, r, cgfx, cgfx ? OM_ask_int(TAG_ask_pointer_of_tag(source), CgfxMaterial::flagAttId) : 0);
  }
  if (is_of(source, Orv::Display::TextureClassId)) {
    SH_texture_s r;
    MATTEX_read_texture(source, &r);
    return zjhost::views::create_texture(NULL_TAG, r);
  }
  zjhost::misuse(zjhost::kStrictWrongClass, "ES_copy_material_object: %u is no material or texture", source);
  return NULL_TAG;
}

void ES_remove_entity_name(tag_t entity) {
  if (zjhost::enter("ES_remove_entity_name", entity)) return;
  Orv::OM::UserObjectName::Set(entity, "");
}

void SH_MATTEX_delete_std_materials(SH_MATTEX_std_material_fn callback) {
  if (zjhost::enter_j("SH_MATTEX_delete_std_materials")) return;
  // The loop runs over a copy, so a callback may replace the standard list without breaking the
  // iteration. The name and record pointers lead into this copy and are dead once the function
  // returns. The stored list is not changed here.
  const std::vector<SH_material_s> standard = state().standard_materials;
  for (const SH_material_s& s : standard) callback(s.name, &s);
}

void SH_MATTEX_delete_std_textures(SH_MATTEX_std_texture_fn callback) {
  if (zjhost::enter_j("SH_MATTEX_delete_std_textures")) return;
  const std::vector<SH_texture_s> standard = state().standard_textures;
  for (const SH_texture_s& s : standard) callback(s.name, &s);
}

// Compares type, flags and mask. The names are passed to enter_j but do not count as a difference,
// so two records that differ only in name answer false.
logical SH_MATTEX_has_different_material_attrs(const SH_material_s* standard, const SH_material_s* part) {
  if (auto st = zjhost::enter_j("SH_MATTEX_has_different_material_attrs", standard->name, part->name)) return *st != 0;
  return standard->type != part->type || standard->flags != part->flags || standard->mask != part->mask;
}

logical SH_MATTEX_has_different_texture_attrs(const SH_texture_s* standard, const SH_texture_s* part) {
  if (auto st = zjhost::enter_j("SH_MATTEX_has_different_texture_attrs", standard->name, part->name)) return *st != 0;
  // The mode is compared exactly, without a tolerance, so 0.5 and 0.51 are different. The masks
  // are compared as one block of memory over the whole array.
  return standard->type != part->type || standard->mode != part->mode || standard->space != part->space ||
         std::memcmp(standard->mask, part->mask, sizeof standard->mask) != 0;
}

void SH_MATTEX_convert_to_mattex_material(int mode, tag_t material, void* reserved, const char* name) {
  zjhost::enter_j("SH_MATTEX_convert_to_mattex_material", mode, material, reserved, name);
}

void SH_MATTEX_convert_to_mattex_texture(int mode, tag_t texture, void* reserved, const char* name) {
  zjhost::enter_j("SH_MATTEX_convert_to_mattex_texture", mode, texture, reserved, name);
}

void SH_MATTEX_construct_combined_name(const char* material, const char* texture, char name[SH_MATTEX_NAME_SIZE]) {
  // Cleared first, so a stopped call still leaves a terminated string.
  name[0] = '\0';
  if (zjhost::enter("SH_MATTEX_construct_combined_name", material, texture)) return;
  // "steel" and "brushed" give "steel/brushed". A null part counts as empty but the slash stays,
  // so a null material gives "/brushed". snprintf cuts a longer result to the array and terminates
  // it, so long pairs can end up with the same name.
  std::snprintf(name, SH_MATTEX_NAME_SIZE, "%s/%s", material != nullptr ? material : "",
                texture != nullptr ? texture : "");
}

tag_t SH_MATTEX_create_new_material(const char* name) {
  if (zjhost::enter_j("SH_MATTEX_create_new_material", name)) return NULL_TAG;
  SH_material_s r;
  // A null name is replaced first, because a std::string cannot be built from a null pointer. A
  // long name is cut to the record's size.
  copy_name(r.name, name != nullptr ? name : "");
  return zjhost::views::create_material(NULL_TAG, r);
}

tag_t SH_MATTEX_create_new_texture(const char* name) {
  if (zjhost::enter_j("SH_MATTEX_create_new_texture", name)) return NULL_TAG;
  SH_texture_s r;
  copy_name(r.name, name != nullptr ? name : "");
  return zjhost::views::create_texture(NULL_TAG, r);
}

void SH_lwrt_replace_old_tag(tag_t old_material, tag_t new_material, tag_t old_texture, tag_t new_texture) {
  zjhost::enter_j("SH_lwrt_replace_old_tag", old_material, new_material, old_texture, new_texture);
}

namespace zjhost::views {

// The entity must exist with its class before the attributes are written. cgfx picks the class,
// and cgfx_flag is stored only for a CgfxMaterial. NULL_TAG comes back when no entity could be
// made.
tag_t create_material(tag_t part, const SH_material_s& record, bool cgfx, int cgfx_flag) {
  const tag_t m = make_entity(part, RM_TYPE_SHADING_MATERIAL,
                              cgfx ? Orv::Display::CgfxMaterialClassId : Orv::Display::MaterialClassId, record.name);
  if (m == NULL_TAG) return NULL_TAG;
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(m);
  write_material(o, record);
  if (cgfx) OM_set_int(o, CgfxMaterial::flagAttId, cgfx_flag);
  return m;
}

tag_t create_texture(tag_t part, const SH_texture_s& record) {
  const tag_t t = make_entity(part, RM_TYPE_SHADING_TEXTURE, Orv::Display::TextureClassId, record.name);
  if (t != NULL_TAG) write_texture(TAG_ask_pointer_of_tag(t), record);
  return t;
}

// The setters replace the whole list instead of adding to it, so an empty vector clears it.
void set_standard_materials(std::vector<SH_material_s> materials) { state().standard_materials = std::move(materials); }
void set_standard_textures(std::vector<SH_texture_s> textures) { state().standard_textures = std::move(textures); }

// These three read the tables directly without calling enter, and return vectors the caller owns
// instead of an SM_alloc'ed array.
std::vector<tag_t> material_links(tag_t object) { return values(find(state().materials.links, object)); }
std::vector<tag_t> texture_links(tag_t object) { return values(find(state().textures.links, object)); }
std::vector<tag_t> mattex_objects(tag_t mattex) {
  const auto* m = find(state().materials.objects, mattex);
  // The material table is asked first and the textures only when it has no entry. The link
  // functions check the class, so a texture is not entered among the materials.
  return values(m != nullptr ? m : find(state().textures.objects, mattex));
}

}  // namespace zjhost::views
