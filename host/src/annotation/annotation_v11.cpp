// What the V11 drafting conversions ask of the annotation family: dimension kinds,
// the annotation retain parameters, parts-list blocks and old drafting sub-items.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// Registered during static initialisation, so the id is set without an explicit set-up call.
Orv::OM::ClassId ANNOT_retain_parameterClassId =
    zjhost::register_host_class("ANNOT_retain_parameter", "Orv::RM_entity");

namespace {

struct TmpData {
  int style = 0;
  double size280 = 0.0, size32 = 0.0;
};
// State behind the V11 questions. The current entity and the cursor are shared by du180, du181 and
// du182, so one walk can be under way at a time.
struct V11Store {
  std::set<tag_t> rpo, sketch;
  std::map<tag_t, TmpData> tmp;
  std::map<tag_t, std::vector<std::pair<int, int>>> sub_items;
  tag_t current = NULL_TAG;  // the entity whose sub-items du180 walks
  std::size_t cursor = 0;
};
V11Store& store() {
  static V11Store* s = new V11Store;
  return *s;
}
// The hook swaps in a fresh store, which also ends a walk in progress. The comma expression
// registers both global blocks in the same initialisation and ends in true.
[[maybe_unused]] const bool kV11Registered =
    (zjhost::register_reset_hook("annotation v11", [] { store() = V11Store{}; }),
     zjhost::register_block("dimswa", 4352), zjhost::register_block("dimstc", 6912), true);

// Positions inside global blocks: the sub-item number belongs to "eddba", the other three to
// "dimswa".
constexpr std::size_t kSymbolStyle = 2116;
constexpr std::size_t kSubItemNumber = 8;
constexpr std::size_t kSize280 = 280;
constexpr std::size_t kSize32 = 32;

// Moves the sub-item cursor to the next of the kind from `from`; the status.
int seek(int kind, std::size_t from) {
  V11Store& s = store();
  auto it = s.sub_items.find(s.current);
  if (it == s.sub_items.end()) return 0;
  for (std::size_t i = from; i < it->second.size(); ++i)
    if (it->second[i].first == kind) {
      s.cursor = i;
      // The sub-item's number among those of its kind (a text block's number).
      int number = 0;
      for (std::size_t k = 0; k <= i; ++k) number += it->second[k].first == kind ? 1 : 0;
      zjhost::block("eddba")->set_int(kSubItemNumber, number);
      return 3;
    }
  // Parking the cursor at the end makes du182 answer 0 after a failed search.
  s.cursor = it->second.size();
  return 0;
}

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
  tag_t entity = zjhost::rm::create_entity(zjhost::rm_part_of(part), type, subtype);
  // The class is changed only when the creation gave an entity and a class was named; with class 0
  // the entity keeps what create_entity gave it.
  if (entity != NULL_TAG && cls != 0) RM_change_entity_class(entity, cls, -1, nullptr);
  return entity;
}

namespace zjhost::annot {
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

void ANN_TMP_set_type(int type) { zjhost::enter_j("ANN_TMP_set_type", type); }

void ANN_TMP_init_from_object(tag_t object, const char* settings_block) {
  if (zjhost::enter_j("ANN_TMP_init_from_object", object, settings_block)) return;
  zjhost::GlobalBlock* b = zjhost::block("dimswa");
  if (b == nullptr) return;
  // An object without stored data gets zeros, so values left in the block by an earlier object are
  // overwritten.
  TmpData d;
  auto it = store().tmp.find(object);
  if (it != store().tmp.end()) d = it->second;
  b->set_int(kSymbolStyle, d.style);
  b->set_real(kSize280, d.size280);
  b->set_real(kSize32, d.size32);
}

// Starts a walk; du181 continues it and du182 reads the item found. With items (5,10), (7,20),
// (5,30) and kind 5, du180 gives status 3 and number 1, and du182 gives 10. du181 then gives
// status 3 and number 2, and du182 gives 30. Another du181 gives status 0.
void du180(const int* handle, const int* kind, int* status) {
  if (zjhost::enter("du180", *handle, *kind)) return;
  store().current = static_cast<tag_t>(*handle);
  *status = seek(*kind, 0);
}
void du181(const int* handle, const int* kind, int* status) {
  if (zjhost::enter("du181", *handle, *kind)) return;
  *status = store().current == static_cast<tag_t>(*handle) ? seek(*kind, store().cursor + 1) : 0;
}
void du182(const int* handle, int* draft_type) {
  if (zjhost::enter("du182", *handle)) return;
  *draft_type = 0;
  V11Store& s = store();
  auto it = s.sub_items.find(static_cast<tag_t>(*handle));
  // The cursor is applied to the items of the handle given here, so the handle must be the one
  // du180 or du181 last searched.
  if (it != s.sub_items.end() && s.cursor < it->second.size()) *draft_type = it->second[s.cursor].second;
}

namespace zjhost::annot {
void set_tmp_data(tag_t object, int symbol_style, double size280, double size32) {
  store().tmp[object] = TmpData{symbol_style, size280, size32};
}
void set_sub_items(tag_t entity, std::vector<std::pair<int, int>> items) { store().sub_items[entity] = std::move(items); }
}  // namespace zjhost::annot
