// What the V11 drafting conversions ask of the annotation family: dimension kinds,
// the annotation retain parameters, parts-list blocks and old drafting sub-items.
#include <set>

#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// Answers whether a dimension is in the rpo or sketch set, and creates drafting entities with a
// chosen class. The setters at the end fill the sets without passing enter, and the DIM queries
// read them; a reset empties both.
Orv::OM::ClassId ANNOT_retain_parameterClassId =
    zjhost::register_host_class("ANNOT_retain_parameter", "Orv::RM_entity");

namespace {

struct V11Store {
  // The two sets are independent, so one dimension can be in both or in neither.
  std::set<tag_t> rpo, sketch;
};
V11Store& store() {
  static V11Store* s = new V11Store;
  return *s;
}
[[maybe_unused]] const bool kV11Registered =
    (zjhost::register_reset_hook("annotation v11", [] { store() = V11Store{}; }), true);

}  // namespace

logical DIM_is_rpo_dimension(tag_t dimension) {
  if (zjhost::enter("DIM_is_rpo_dimension", dimension)) return false;
  return store().rpo.count(dimension) != 0;
}
logical DIM_is_sketch_dimension(tag_t dimension) {
  if (zjhost::enter("DIM_is_sketch_dimension", dimension)) return false;
  return store().sketch.count(dimension) != 0;
}

tag_t ES_create_gde_in_part(tag_t part, int type, int subtype, Orv::OM::ClassId cls) {
  if (zjhost::enter("ES_create_gde_in_part", part, type, subtype, cls)) return NULL_TAG;
  // The caller's part is first turned into its rm part, which is what create_entity takes.
  tag_t entity = zjhost::rm::create_entity(zjhost::rm_part_of(part), type, subtype);
  // The class changes only when an entity was made and a class was given; with cls 0 the entity
  // keeps the class it was created with.
  if (entity != NULL_TAG && cls != 0) RM_change_entity_class(entity, cls, -1, nullptr);
  return entity;
}

namespace zjhost::annot {
// Switching on twice or off when absent is harmless, as the set holds a tag at most once.
void set_rpo_dimension(tag_t dimension, bool on) {
  if (on)
    store().rpo.insert(dimension);
  else
    store().rpo.erase(dimension);
}
void set_sketch_dimension(tag_t dimension, bool on) {
  if (on)
    store().sketch.insert(dimension);
  else
    store().sketch.erase(dimension);
}
}  // namespace zjhost::annot
