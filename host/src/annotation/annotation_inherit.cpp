// Inherited dimensions and associated objects of annotations in the host stand-in.
#include <map>

#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Dimensions inherited from a sketch dimension (0 when inherited without one).
std::map<tag_t, tag_t>& inherited() {
  static auto* m = new std::map<tag_t, tag_t>;
  return *m;
}
[[maybe_unused]] const bool kInheritedReset =
    (zjhost::register_reset_hook("annotation inheritance", [] { inherited().clear(); }), true);

}  // namespace

tag_t ANN_INH_ask_sketch_dim(tag_t dimension) {
  if (zjhost::enter("ANN_INH_ask_sketch_dim", dimension)) return NULL_TAG;
  auto it = inherited().find(dimension);
  return it == inherited().end() ? NULL_TAG : it->second;
}

logical ANN_INH_is_inherited(tag_t dimension) {
  if (zjhost::enter("ANN_INH_is_inherited", dimension)) return false;
  return inherited().count(dimension) != 0;
}

void ANN_INH_break_relationship(tag_t dimension) {
  if (zjhost::enter("ANN_INH_break_relationship", dimension)) return;
  inherited().erase(dimension);
}

namespace zjhost::annot {
void set_inherited(tag_t dimension, tag_t sketch_dimension) { inherited()[dimension] = sketch_dimension; }
}  // namespace zjhost::annot
