// Simulation object model of the host stand-in, the services the V17 form needs:
// recipe data and vectors, the faces and edges of bodies, nodes and elements on
// geometry, the element-normal check, property values, attribute-editor entries and
// the design variables of a property.
//
// A recipe's kind field, dimension byte, element-type word and mesher byte are its
// stand-in member `kind`, `ATT_dimension__SFEM7094`, stand-in member `element_type`
// and `ATT_mesher__SFEM8606`. The faces of a body and the edges of a face or body are
// the children of the geometry object (zjhost::sim::set_children) of subtype 2 and 3.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "simulation_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

using Orv::OM::AttributeId;
using Orv::OM::Object;

namespace zjhost::sim {
// The children of a geometry object as a test set them (simulation_mesh.cpp).
std::vector<tag_t> children_facts(tag_t object);
}  // namespace zjhost::sim

namespace {

AttributeId member(const char* name) { return zjhost::attribute_id("Orv::SFEM_object", name); }

// Shared by three sorts of object: SFOM_set_mesh_recipe stores a recipe's kind under it, and
// SFOM_create_csys and SFOM_create_vector store the kind from their data there too.
const AttributeId kRecipeKind = member("kind");
const AttributeId kElementType = member("element_type");
const AttributeId kNormalMode = member("normal_mode");
const AttributeId kVector = member("vector");
const AttributeId kXform = member("xform");
const AttributeId kCsys = member("csys");
const AttributeId kFlag = member("flag");
const AttributeId kComponents[3] = {member("x_component"), member("y_component"), member("z_component")};
const AttributeId kDesignVariables = member("design_variables");

// Has to stay below the ids it lists. Namespace-scope objects of one source file are initialised
// in the order of their definition, so further up it would declare ids that are not set yet.
const bool kKindsDeclared = [] {
  for (const AttributeId* att : {&kElementType, &kNormalMode, &kFlag}) zjhost::declare_attribute_kind<int>(*att);
  for (const AttributeId* att : {&kVector, &kXform, &kCsys, &kComponents[0], &kComponents[1], &kComponents[2]})
    zjhost::declare_attribute_kind<tag_t>(*att);
  return true;
}();

// Facts kept beside the objects, keyed by tag, and dropped together by the reset hook. The two
// maps with a pair as key are ordered ones, as the standard library has no hash for std::pair; uvs
// also needs the order, because saving a node walks its faces as one run of neighbouring keys.
struct V17State {
  std::unordered_map<tag_t, std::vector<tag_t>> nodes_on_geometry;
  std::map<std::pair<tag_t, tag_t>, std::vector<tag_t>> elements_on_geometry;  // (recipe, geometry)
  std::unordered_map<tag_t, bool> reversed;                                    // face -> normals reversed
  std::map<std::pair<tag_t, tag_t>, std::pair<double, double>> uvs;            // (node, face)
};
// Built on the first call and never deleted, so it can be used from static initialisers that run
// early and from code that runs late at exit.
V17State& state() {
  static auto* s = new V17State;
  return *s;
}
// The comma expression is there to run the registration while statics are initialised; the bool
// only gives it a place to stand. The hook assigns a new value to the same object, so the address
// state() returns stays valid.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("simulation V17 facts", [] { state() = V17State{}; }), true);

using zjhost::sim::detail::value_or;

// The parameters a node was given on faces (SFOM_set_node_uv), kept with the node: a
// list of [face, u, v] in the order of the faces' places in the part. Which nodes lie
// on a geometry is the host's mesh, which tests set, and is not written.
using zjhost::saved::json;
// One callback turns a node's parameters into JSON, the other puts them back under the node's tag.
// Faces travel as links of the codec, not as raw tags.
[[maybe_unused]] const bool kNodeParametersSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"node_face_parameters",
     [](tag_t node, const zjhost::saved::Codec& c) -> json {
       std::vector<std::pair<json, std::pair<double, double>>> found;
       // Keys sort by node first, then face, and 0 is the lowest value of an unsigned tag. With
       // the keys (7,3), (7,9) and (8,1), node 7 starts at (7,3) and stops at (8,1).
       for (auto it = state().uvs.lower_bound({node, 0}); it != state().uvs.end() && it->first.first == node; ++it)
         found.emplace_back(c.link(it->first.second), it->second);
       if (found.empty()) return nullptr;
       // Outside links (null) first, then by id, so that a part written again reads the same.
       std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
         const json& x = a.first["tag"];
         const json& y = b.first["tag"];
         // A null link counts as -1 and so comes before ids from 0 up: null, 12, 4 becomes null,
         // 4, 12. Several null links compare equal and keep the order of the map, which is why the
         // sort has to be stable.
         const long long ix = x.is_null() ? -1 : x.get<long long>(), iy = y.is_null() ? -1 : y.get<long long>();
         return ix < iy;
       });
       json out = json::array();
       for (const auto& [face, uv] : found) out.push_back(json::array({face, uv.first, uv.second}));
       return out;
     },
     [](tag_t node, const json& v, const zjhost::saved::Codec& c) {
       // Decoded into a local list first. If an entry throws halfway, the stored parameters have
       // not been touched.
       std::vector<std::pair<tag_t, std::pair<double, double>>> read;
       for (const json& p : zjhost::saved::as_list(v, 0, "node_face_parameters")) {
         const json& entry = zjhost::saved::as_list(p, 3, "a face's parameters");
         // This v hides the JSON parameter v for the rest of the loop body. The list being walked
         // was taken from the parameter before that.
         const double u = zjhost::saved::as_real(entry[1], "u"), v = zjhost::saved::as_real(entry[2], "v");
         read.push_back({c.tag(entry[0]), {u, v}});
       }
       // Assignment overwrites, so a face listed twice keeps its last pair, and pairs held for
       // faces not in the list stay.
       for (const auto& [face, uv] : read) state().uvs[{node, face}] = uv;
     }});

// Subclasses of the recipe class pass too. An unknown tag and an object of another class both end
// in a misuse report under the caller's name fn and a null result, which must be tested before
// write(), since that dereferences its object.
Object* recipe_object(const char* fn, tag_t recipe) {
  Object* o = zjhost::object_of_tag(recipe);
  if (o == nullptr || !OM_IsSubClass(o->class_id_, Orv::SFEM_mesh_recipeClassId)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "%s: %u is no mesh recipe", fn, recipe);
    return nullptr;
  }
  return o;
}

// OM__log has to come before the value is replaced, and is skipped when kLogged is already set.
// The stored alternative follows the type of the argument, so callers must pass the type that
// readers ask value_or for.
void write(Object* o, const AttributeId& att, Orv::OM::AttributeValue value) {
  if ((o->stateFlags & Object::kLogged) == 0) OM__log(o);
  o->attributes_[att.id] = std::move(value);
}

// A tag without an entity gives -1, which matches neither of the subtypes 2 and 3 asked for in
// this file.
int subtype_of(tag_t t) {
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
  return e == nullptr ? -1 : e->subtype();
}

// Looks one level down and keeps the order, and any repeats, of the list given to set_children.
std::vector<tag_t> children_of_subtype(tag_t object, int subtype) {
  std::vector<tag_t> out;
  for (tag_t c : zjhost::sim::children_facts(object))
    if (c != NULL_TAG && subtype_of(c) == subtype) out.push_back(c);
  return out;
}

// The local static makes the registration happen once, on the first call; later calls return the
// same id. SFOM_create_csys can thus call it freely.
Orv::OM::ClassId csys_class() {
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::SFEM_csys", "Orv::SFEM_object");
  return cls;
}
// Known from the load on, so that a part in the text form holding such objects reads back.
[[maybe_unused]] const Orv::OM::ClassId kCsysClass = csys_class();

}  // namespace

// The outputs are zeroed before anything can return, so a caller sees 0 after an early exit as
// well. The last output stays 0 even on success, since SFOM_set_mesh_recipe keeps no value for it.
// Null outputs are skipped.
void SFOM_ask_mesh_recipe(tag_t recipe, int* kind, int* dimension, int* element_type, int* mesher, int* reserved) {
  for (int* out : {kind, dimension, element_type, mesher, reserved})
    if (out != nullptr) *out = 0;
  if (zjhost::enter("SFOM_ask_mesh_recipe", recipe)) return;
  const Object* o = recipe_object("SFOM_ask_mesh_recipe", recipe);
  if (o == nullptr) return;
  if (kind != nullptr) *kind = value_or<int>(o, kRecipeKind, 0);
  if (dimension != nullptr) *dimension = value_or<int>(o, Orv::ATT_dimension__SFEM7094, 0);
  if (element_type != nullptr) *element_type = value_or<int>(o, kElementType, 0);
  if (mesher != nullptr) *mesher = value_or<int>(o, Orv::ATT_mesher__SFEM8606, 0);
}

// Four of the five numbers are stored, without a range check; reserved goes no further than the
// enter call.
void SFOM_set_mesh_recipe(tag_t recipe, int kind, int dimension, int element_type, int mesher, int reserved) {
  if (zjhost::enter("SFOM_set_mesh_recipe", recipe, kind, dimension, element_type, mesher, reserved)) return;
  Object* o = recipe_object("SFOM_set_mesh_recipe", recipe);
  if (o == nullptr) return;
  write(o, kRecipeKind, kind);
  write(o, Orv::ATT_dimension__SFEM7094, dimension);
  write(o, kElementType, element_type);
  write(o, Orv::ATT_mesher__SFEM8606, mesher);
}

// The third output alone has a source, the mode stored by set_recipe_normal_mode. The other five
// are 0 in every case.
void SFOM_ask_mesh_recipe_X(tag_t recipe, int* first, int* second, int* normal_mode, int* fourth, int* fifth,
                            int* sixth) {
  for (int* out : {first, second, normal_mode, fourth, fifth, sixth})
    if (out != nullptr) *out = 0;
  if (zjhost::enter("SFOM_ask_mesh_recipe_X", recipe)) return;
  const Object* o = recipe_object("SFOM_ask_mesh_recipe_X", recipe);
  if (o != nullptr && normal_mode != nullptr) *normal_mode = value_or<int>(o, kNormalMode, 0);
}

// The stored tag is returned only while it still names an object, so a vector destroyed after
// SFOM_replace_vector reads as NULL_TAG instead of a dangling tag.
tag_t SFOM_locate_vector(tag_t recipe) {
  if (zjhost::enter("SFOM_locate_vector", recipe)) return NULL_TAG;
  const tag_t v = value_or<tag_t>(recipe_object("SFOM_locate_vector", recipe), kVector, NULL_TAG);
  return zjhost::object_of_tag(v) == nullptr ? NULL_TAG : v;
}

// Stores the tag without looking at what it names; that check is made on reading, in
// SFOM_locate_vector.
void SFOM_replace_vector(tag_t recipe, tag_t vector) {
  if (zjhost::enter("SFOM_replace_vector", recipe, vector)) return;
  if (Object* o = recipe_object("SFOM_replace_vector", recipe)) write(o, kVector, vector);
}

// The object is new, so its attributes are set directly and not through write(). Nothing is
// created when data is null.
tag_t SFOM_create_csys(const SFOM_csys_data_t* data) {
  if (zjhost::enter("SFOM_create_csys")) return NULL_TAG;
  if (data == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_create_csys: no data");
    return NULL_TAG;
  }
  Object* o = OM_create_object(csys_class());
  if (o == nullptr) return NULL_TAG;
  o->attributes_[kRecipeKind.id] = data->kind;
  o->attributes_[kXform.id] = data->xform;
  return o->GetTag();
}

tag_t SFOM_create_vector(const SFOM_vector_data_t* data) {
  if (zjhost::enter("SFOM_create_vector")) return NULL_TAG;
  if (data == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_create_vector: no data");
    return NULL_TAG;
  }
  Object* o = OM_create_object(Orv::SFEM_csys_vectorClassId);
  if (o == nullptr) return NULL_TAG;
  o->attributes_[kRecipeKind.id] = data->kind;
  o->attributes_[kCsys.id] = data->csys;
  // Converted to int to agree with the kind declared for kFlag above.
  o->attributes_[kFlag.id] = static_cast<int>(data->flag);
  // The components are tags, not numbers, as declared for kComponents; they are stored without a
  // check.
  const tag_t components[3] = {data->x, data->y, data->z};
  for (int i = 0; i < 3; ++i) o->attributes_[kComponents[i].id] = components[i];
  return o->GetTag();
}

// The empty list is handed out first so that count and faces hold a defined answer if enter ends
// the call. The other list services here follow the same pattern.
void SFTOPO_body_ask_faces(tag_t body, int* count, tag_t** faces) {
  zjhost::detail::hand_out<tag_t>({}, count, faces);
  if (zjhost::enter("SFTOPO_body_ask_faces", body)) return;
  zjhost::detail::hand_out(children_of_subtype(body, 2), count, faces);
}

void SF_face_ask_edges(tag_t face, int* count, tag_t** edges) {
  zjhost::detail::hand_out<tag_t>({}, count, edges);
  if (zjhost::enter("SF_face_ask_edges", face)) return;
  zjhost::detail::hand_out(children_of_subtype(face, 3), count, edges);
}

// Edges given directly to the body come first, then those reached through its faces, leaving out
// edges already listed. A body with edge 31 and faces holding {31, 32} and {32, 33} gives 31, 32,
// 33. The search is linear, so the cost grows with the square of the edge count.
void SF_body_ask_edges(tag_t body, int* count, tag_t** edges) {
  zjhost::detail::hand_out<tag_t>({}, count, edges);
  if (zjhost::enter("SF_body_ask_edges", body)) return;
  std::vector<tag_t> out = children_of_subtype(body, 3);
  for (tag_t face : children_of_subtype(body, 2))
    for (tag_t edge : children_of_subtype(face, 3))
      if (std::find(out.begin(), out.end(), edge) == out.end()) out.push_back(edge);
  zjhost::detail::hand_out(out, count, edges);
}

// The selector is passed to enter but does not filter: the list set for the geometry is the answer
// for any value.
void SFOM_locate_nodes_on_geometry(tag_t geometry, int selector, int* count, tag_t** nodes) {
  zjhost::detail::hand_out<tag_t>({}, count, nodes);
  if (zjhost::enter("SFOM_locate_nodes_on_geometry", geometry, selector)) return;
  auto it = state().nodes_on_geometry.find(geometry);
  if (it != state().nodes_on_geometry.end()) zjhost::detail::hand_out(it->second, count, nodes);
}

// Copies the two numbers, replacing an earlier pair for the same node and face. Neither tag is
// checked. The pair is read back by node_uv and written by the saved member above.
void SFOM_set_node_uv(tag_t node, tag_t face, const double uv[2]) {
  if (zjhost::enter("SFOM_set_node_uv", node, face)) return;
  if (uv == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_set_node_uv: no parameters");
    return;
  }
  state().uvs[{node, face}] = {uv[0], uv[1]};
}

// The key is the pair in the order recipe, geometry; elements set for the same geometry under
// another recipe are not found.
void SFOM_locate_elems_on_geometry(tag_t recipe, tag_t geometry, int* count, tag_t** elements) {
  zjhost::detail::hand_out<tag_t>({}, count, elements);
  if (zjhost::enter("SFOM_locate_elems_on_geometry", recipe, geometry)) return;
  auto it = state().elements_on_geometry.find({recipe, geometry});
  if (it != state().elements_on_geometry.end()) zjhost::detail::hand_out(it->second, count, elements);
}

// An unknown tag is reported as misuse, while an object that has no node list gives an empty
// answer.
void SFOM_locate_nodes_on_element(tag_t element, int* count, tag_t** nodes) {
  zjhost::detail::hand_out<tag_t>({}, count, nodes);
  if (zjhost::enter("SFOM_locate_nodes_on_element", element)) return;
  const Object* o = zjhost::object_of_tag(element);
  if (o == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "SFOM_locate_nodes_on_element: tag %u names no object", element);
    return;
  }
  zjhost::detail::hand_out(value_or<std::vector<tag_t>>(o, Orv::ATT_nodes__SFEM9065, {}), count, nodes);
}

// The answer depends on the face alone. The nodes are checked for a sensible count and pointer but
// not read; a count of 0 with a null pointer is accepted.
logical SF_MM_are_element_normals_reversed(tag_t face, int count, const tag_t* nodes) {
  if (auto st = zjhost::enter_j("SF_MM_are_element_normals_reversed", face, count)) return *st != 0;
  if (count < 0 || (count > 0 && nodes == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SF_MM_are_element_normals_reversed: %d nodes", count);
    return false;
  }
  auto it = state().reversed.find(face);
  return it != state().reversed.end() && it->second;
}

// Turns the whole list round: {1, 2, 3, 4} becomes {4, 3, 2, 1}, and a second call restores it. It
// works on a copy, so that write() can log the object before its list changes.
void SFOM_reverse_element_conn(tag_t element) {
  if (zjhost::enter("SFOM_reverse_element_conn", element)) return;
  Object* o = zjhost::object_of_tag(element);
  if (o == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "SFOM_reverse_element_conn: tag %u names no object", element);
    return;
  }
  std::vector<tag_t> nodes = value_or<std::vector<tag_t>>(o, Orv::ATT_nodes__SFEM9065, {});
  std::reverse(nodes.begin(), nodes.end());
  write(o, Orv::ATT_nodes__SFEM9065, nodes);
}

void SF_MM_cleanup_element_normals() { zjhost::enter_j("SF_MM_cleanup_element_normals"); }

// The same attribute is used on two levels: on the property it holds a pointer to a value object,
// and on that object the number itself.
void SFOM_set_property(tag_t property, double value, void*, void*, void*) {
  if (zjhost::enter("SFOM_set_property", property, value)) return;
  const Object* p = zjhost::object_of_tag(property);
  auto* holder = static_cast<Object*>(value_or<void*>(p, Orv::ATT_value__SFEM1281, nullptr));
  if (holder == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_set_property: property %u has no value object", property);
    return;
  }
  // An integer value object must keep an int, or readers asking for one would not find it. The
  // cast drops the fraction, 2.7 to 2 and -2.7 to -2, and needs a value within the range of int.
  if (OM_IsSubClass(holder->class_id_, Orv::SFEM_int_valueClassId))
    write(holder, Orv::ATT_value__SFEM1281, static_cast<int>(value));
  else
    write(holder, Orv::ATT_value__SFEM1281, value);
}

// ---------------------------------------------------------------------------
// Attribute-editor entries and design variables
// ---------------------------------------------------------------------------
namespace {
// The host's full record behind the part the callers read.
struct AeRecord {
  // Must stay the first member. Callers hold a pointer to the entry, and SFEM_AE_locate_property
  // casts that address back to the whole record to reach the key.
  SFEM_AE_entry_t entry;
  SFOM_prop_key_t key;
};
}  // namespace

// The texts and the last tag are passed to enter but not kept in the record. The pointer returned
// is the address of the record's first member.
SFEM_AE_entry_t* SFEM_AE_make_table(int value_kind, const SFOM_prop_key_t* key, double value, const char* text,
                                    const char* text2, tag_t last) {
  if (zjhost::enter("SFEM_AE_make_table", value_kind, key == nullptr ? 0 : key->id, value, text, text2, last))
    return nullptr;
  if (key == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFEM_AE_make_table: no key");
    return nullptr;
  }
  auto* record = zjhost::detail::take_or_raise<AeRecord>(1, "an analysis entry");
  record->entry = SFEM_AE_entry_t{value_kind, 0, value, NULL_TAG};
  record->key = *key;
  return &record->entry;
}

// The entry must come from SFEM_AE_make_table, because the key is read from the record around it.
// If no property is found, the entry keeps its old contents.
tag_t SFEM_AE_locate_property(tag_t owner, void*, SFEM_AE_entry_t* entry) {
  if (zjhost::enter("SFEM_AE_locate_property", owner)) return NULL_TAG;
  if (entry == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFEM_AE_locate_property: no entry");
    return NULL_TAG;
  }
  const SFOM_prop_key_t key = reinterpret_cast<AeRecord*>(entry)->key;
  int type = 0;
  double value = 0.0;
  char* text = nullptr;
  tag_t expression = NULL_TAG;
  const tag_t property = SFOM_locate_property(owner, &key, &type, &value, &text, nullptr, &expression);
  // Freed before the result is tested, so the text is released whether or not a property was
  // found.
  if (text != nullptr) SM_free(text);
  if (property == NULL_TAG) return NULL_TAG;
  entry->value_kind = type;
  entry->value = value;
  entry->expression = expression;
  return property;
}

// Walks the master's list of design variables and keeps those attached to the property, in the
// master's order.
void SFOM_locate_des_vars_on_prop(tag_t property, int* count, tag_t** variables) {
  zjhost::detail::hand_out<tag_t>({}, count, variables);
  if (zjhost::enter("SFOM_locate_des_vars_on_prop", property)) return;
  const Object* master = zjhost::object_of_tag(SFOM_locate_master(nullptr));
  std::vector<tag_t> out;
  for (tag_t v : value_or<std::vector<tag_t>>(master, kDesignVariables, {}))
    if (value_or<tag_t>(zjhost::object_of_tag(v), Orv::ATT_attached_entity_t__SFEM9265, NULL_TAG) == property)
      out.push_back(v);
  zjhost::detail::hand_out(out, count, variables);
}

namespace zjhost::sim {
// Sets the attribute with no enter call and no logging, unlike the SFOM services; a tag that names
// no object is ignored.
void set_recipe_normal_mode(tag_t recipe, int mode) {
  if (Object* o = object_of_tag(recipe)) o->attributes_[kNormalMode.id] = mode;
}
void set_nodes_on_geometry(tag_t geometry, std::vector<tag_t> nodes) {
  state().nodes_on_geometry[geometry] = std::move(nodes);
}
void set_elements_on_geometry(tag_t recipe, tag_t geometry, std::vector<tag_t> elements) {
  state().elements_on_geometry[{recipe, geometry}] = std::move(elements);
}
void set_normals_reversed(tag_t face, bool on) { state().reversed[face] = on; }
// Returns false and leaves uv untouched when the pair was never set, so a caller can tell that
// from parameters of 0, 0.
bool node_uv(tag_t node, tag_t face, double uv[2]) {
  auto it = state().uvs.find({node, face});
  if (it == state().uvs.end()) return false;
  uv[0] = it->second.first;
  uv[1] = it->second.second;
  return true;
}
}  // namespace zjhost::sim
