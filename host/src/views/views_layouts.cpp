// Layout conversion services: layout caches and their view caches, view
// perspectives per layout, the display's open state and free display sequences,
// the display root tag, the work layer and the blocks laycom and canlay.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/om.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using Orv::OM::ClassId;

namespace {
// Creates tagged cache objects for layouts and their views and finds them again by tag.
// LAYOUT__create_view_cache makes the layout's cache when there is none, then records the new view
// cache both in that object and in the shared layout record, which LAYOUT_ask_num_cached_views
// reads. Perspectives, the open state and the display root live in a Layouts state local to this
// code, and the perspectives are also written to saved parts. Classes, attributes, blocks, the
// reset hook and the saved member are registered during static initialization.
const ClassId kViewCacheClass = zjhost::register_host_class("Orv::LAYOUT_view_cache", "Orv::OM::TaggedObject");
const ClassId kCacheClass = zjhost::register_host_class("Orv::LAYOUT_cache", "Orv::OM::TaggedObject");
const ClassId kPerspectiveClass =
    zjhost::register_host_class("VIEW_perspective_relative", "Orv::OM::TaggedObject");

// Holds tags, not the cache objects themselves, so a reset here forgets the caches without
// deleting them. Whether a layout counts as cached is kept apart, in the shared layout record.
struct Layouts {
  tag_t root = NULL_TAG;
  int open_state = 0;
  std::map<tag_t, tag_t> caches;  // layout -> its cache object
  // Keyed by layout, then view, so the entries of one layout lie next to each other; saving
  // depends on that order.
  std::map<std::pair<tag_t, tag_t>, DSS_perspective_t> perspectives;
};
Layouts& state() {
  static auto* s = new Layouts;
  return *s;
}
// A part shows and selects every layer until its masks say otherwise.
void all_layers_on() {
  zjhost::GlobalBlock& laycom = zjhost::register_block("laycom", LAYCOM_BYTES);
  // Writing -1 sets every bit of a word. The loop covers two masks' worth of words from the start
  // of the block, four bytes apart: w = 3 writes at offset 12.
  for (std::size_t w = 0; w < 2 * LAYCOM_MASK_WORDS; ++w) laycom.set_int(4 * w, -1);
}
// The comma expression runs left to right and ends in true. The hook must refill the laycom masks
// as well as clear the state, or layer changes would survive a reset.
[[maybe_unused]] const bool kLayoutsRegistered = (all_layers_on(), zjhost::register_block("canlay", CANLAY_BYTES),
                                                  zjhost::register_reset_hook("views.layouts",
                                                                              [] {
                                                                                state() = Layouts{};
                                                                                all_layers_on();
                                                                              }),
                                                  true);

// Hands a new object to the host's object store and returns a plain pointer to it. The store owns
// the object, so callers must not delete it, and cls must be the class registered for T.
template <class T>
T* make(ClassId cls) {
  auto object = std::make_unique<T>();
  // Taken before the move, which leaves the unique_ptr empty.
  T* raw = object.get();
  zjhost::adopt_object(std::move(object), cls);
  return raw;
}
}  // namespace

Orv::OM::AttributeId Orv::LAYOUT_view_cache::perspective_settingAttId =
    zjhost::attribute_id("Orv::LAYOUT_view_cache", "perspective_setting", true);
Orv::OM::AttributeId Orv::LAYOUT_view_cache::layer_maskAttId =
    zjhost::attribute_id("Orv::LAYOUT_view_cache", "layer_mask");
Orv::OM::AttributeId Orv::LAYOUT_view_cache::perspectiveAttId =
    zjhost::attribute_id("Orv::LAYOUT_view_cache", "perspective", true);
// Must stay below the definition of layer_maskAttId: initialization within a file follows the
// order of definition, and earlier the id would still be zero.
[[maybe_unused]] const bool kLayerMaskArray =
    (zjhost::declare_array(Orv::LAYOUT_view_cache::layer_maskAttId, zjhost::ArrayKind::Ints), true);

Orv::LAYOUT_view_cache::~LAYOUT_view_cache() = default;
Orv::LAYOUT_cache::~LAYOUT_cache() = default;
Orv::VIEW_perspective_relative::~VIEW_perspective_relative() = default;
// Each setter also appends its name to calls, which thus records the order in which they were
// used.
void Orv::VIEW_perspective_relative::SetOn(bool v) {
  on = v;
  calls.emplace_back("SetOn");
}
void Orv::VIEW_perspective_relative::SetFactor(double v) {
  factor = v;
  calls.emplace_back("SetFactor");
}
void Orv::VIEW_perspective_relative::SetVector(const double v[3]) {
  std::copy(v, v + 3, vector);
  calls.emplace_back("SetVector");
}

tag_t DISPLAY_ask_root_tag() {
  if (auto st = zjhost::enter("DISPLAY_ask_root_tag")) return static_cast<tag_t>(*st);
  return state().root;
}
logical ES_is_entity_named(tag_t entity) {
  if (auto st = zjhost::enter("ES_is_entity_named", entity)) return *st != 0;
  // An entity whose user object name is empty counts as unnamed.
  return !Orv::OM::UserObjectName::Get(entity).empty();
}
void LAYOUT_repair_class(tag_t layout) { zjhost::enter_j("LAYOUT_repair_class", layout); }
void LAYOUT__add_view_to_layout(tag_t layout, tag_t view, const double bounds[4]) {
  if (zjhost::enter("LAYOUT__add_view_to_layout", layout, view)) return;
  zjhost::views::LayoutView lv;
  lv.view = view;
  std::copy(bounds, bounds + 4, lv.bounds.begin());
  // Appends without looking for the view, so adding it twice lists it twice.
  zjhost::views::layout(layout).views.push_back(lv);
}
void LAYOUT_set_current_work_view(tag_t layout, tag_t view) {
  if (zjhost::enter("LAYOUT_set_current_work_view", layout, view)) return;
  zjhost::views::layout(layout).work_view = view;
}

Orv::LAYOUT_cache* LAYOUT_create_cache(tag_t layout) {
  if (zjhost::enter("LAYOUT_create_cache", layout)) return nullptr;
  auto* cache = make<Orv::LAYOUT_cache>(kCacheClass);
  // A second call for the same layout points it to the new cache object; the view tags held by the
  // former one are not carried over.
  state().caches[layout] = cache->GetTag();
  zjhost::views::layout(layout).cached = true;
  return cache;
}
Orv::LAYOUT_cache* LAYOUT_ask_cache(tag_t layout) {
  if (zjhost::enter("LAYOUT_ask_cache", layout)) return nullptr;
  auto it = state().caches.find(layout);
  // A stored tag is not enough: a layout no longer marked as cached gets null even though its tag
  // is still in the map.
  if (it == state().caches.end() || !LAYOUT_is_cached(layout)) return nullptr;
  return dynamic_cast<Orv::LAYOUT_cache*>(TAG_ask_pointer_of_tag(it->second));
}
namespace zjhost::views::detail {
// Does not go through enter or LAYOUT_ask_cache, so an internal lookup is not announced as a
// service call. The casts give null for a tag whose object has another class.
const Orv::LAYOUT_view_cache* view_cache(tag_t layout, tag_t view) {
  auto it = state().caches.find(layout);
  if (it == state().caches.end() || !zjhost::views::layout(layout).cached) return nullptr;
  const auto* cache = dynamic_cast<const Orv::LAYOUT_cache*>(zjhost::object_of_tag(it->second));
  if (cache == nullptr) return nullptr;
  auto v = cache->views.find(view);
  return v == cache->views.end() ? nullptr
                                 : dynamic_cast<const Orv::LAYOUT_view_cache*>(zjhost::object_of_tag(v->second));
}
}  // namespace zjhost::views::detail

Orv::LAYOUT_view_cache* LAYOUT__create_view_cache(tag_t layout, tag_t view) {
  if (zjhost::enter("LAYOUT__create_view_cache", layout, view)) return nullptr;
  // Reusing an existing cache keeps the view caches already in it.
  Orv::LAYOUT_cache* cache = LAYOUT_ask_cache(layout);
  if (cache == nullptr) cache = LAYOUT_create_cache(layout);
  auto* vc = make<Orv::LAYOUT_view_cache>(kViewCacheClass);
  // These two records must stay in step: this one leads to the object, the next feeds the count of
  // cached views. Creating a cache again for the same view replaces both entries, so the count
  // does not grow.
  cache->views[view] = vc->GetTag();
  zjhost::views::layout(layout).cache[view] = zjhost::views::LayoutCacheEntry{};
  return vc;
}
Orv::OM::Object* OM_lookup_in_set(Orv::LAYOUT_cache* cache, tag_t key) {
  // enter comes first in the test, so a call with a null cache is still announced.
  if (zjhost::enter("OM_lookup_in_set", key) || cache == nullptr) return nullptr;
  auto it = cache->views.find(key);
  return it == cache->views.end() ? nullptr : zjhost::object_of_tag(it->second);
}
void LAYOUT_ask_num_cached_views(tag_t layout, int* count, tag_t** views) {
  *count = 0;
  *views = nullptr;
  if (zjhost::enter("LAYOUT_ask_num_cached_views", layout)) return;
  const auto& cache = zjhost::views::layout(layout).cache;
  // With nothing cached the count stays 0 and the pointer null.
  if (cache.empty()) return;
  std::vector<tag_t> out;
  for (const auto& cached : cache) out.push_back(cached.first);
  zjhost::detail::hand_out(out, count, views);
}
void LAYOUT_ask_view_perspective(tag_t layout, tag_t view, DSS_perspective_t* perspective) {
  if (zjhost::enter("LAYOUT_ask_view_perspective", layout, view)) return;
  // A pair that was never set reads as a value-initialized perspective and is not added to the
  // map.
  auto it = state().perspectives.find({layout, view});
  *perspective = it == state().perspectives.end() ? DSS_perspective_t{} : it->second;
}
void LAYOUT_set_view_perspective(tag_t layout, tag_t view, const DSS_perspective_t* perspective) {
  if (zjhost::enter("LAYOUT_set_view_perspective", layout, view)) return;
  state().perspectives[{layout, view}] = *perspective;
}
Orv::OM::Object* VIEW_perspective_relativeFactory() {
  if (zjhost::enter("VIEW_perspective_relativeFactory")) return nullptr;
  return make<Orv::VIEW_perspective_relative>(kPerspectiveClass);
}
int DSS_LYT_find_available_vseq() {
  if (auto st = zjhost::enter("DSS_LYT_find_available_vseq")) return *st;
  const auto& active = zjhost::views::display().active;
  // Picks the lowest free sequence: with 1, 2 and 4 active it returns 3. When all 50 are taken the
  // result is 0, which is no valid sequence.
  for (int seq = 1; seq <= 50; ++seq) {
    bool taken = std::any_of(active.begin(), active.end(), [seq](const auto& a) { return a.second == seq; });
    if (!taken) return seq;
  }
  return 0;
}
int DSS_ask_open_state() {
  if (auto st = zjhost::enter("DSS_ask_open_state")) return *st;
  return state().open_state;
}
void DSS_set_open_state(int s) {
  if (zjhost::enter_j("DSS_set_open_state", s)) return;
  state().open_state = s;
}
void VLL_update_all() { zjhost::enter_j("VLL_update_all"); }
void DSS_LYT_load_layout(tag_t layout, int sequence, logical regenerate, logical fit) {
  zjhost::enter_j("DSS_LYT_load_layout", layout, sequence, regenerate, fit);
}
void DSS_VIEW_delete(tag_t view) { zjhost::enter_j("DSS_VIEW_delete", view); }
int LAYER_ask_global_work() {
  if (auto st = zjhost::enter("LAYER_ask_global_work")) return *st;
  // Starts at 0 so that the result is defined whatever dsp451 does with it.
  int layer = 0;
  dsp451(&layer);
  return layer;
}

namespace zjhost::views {
// Sets what DISPLAY_ask_root_tag answers until the next reset.
void set_display_root(tag_t root) { state().root = root; }
}  // namespace zjhost::views

// A saved part keeps the perspective of each view of a layout, on the layout, its views
// in the order of their ids in the part.
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

[[maybe_unused]] const bool kPerspectivesSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"layout_view_perspectives",
     [](tag_t t, const Codec& c) -> json {
       const auto& all = state().perspectives;
       std::vector<json> list;
       // Starts at the layout's first key and stops at the next layout. With keys (7,2), (7,5) and
       // (8,1) and t = 7, it takes the first two.
       for (auto it = all.lower_bound({t, NULL_TAG}); it != all.end() && it->first.first == t; ++it)
         list.push_back(zjhost::views::detail::object_of("view", c.link(it->first.second), "flags", it->second.flags,
                                                         "distance", it->second.distance));
       // Null says that this item has no perspectives to keep.
       if (list.empty()) return nullptr;
       // The map is ordered by session tag, which need not match the ids in the part, so the
       // entries are sorted to keep the text steady.
       zjhost::views::detail::sort_by_view(list);
       return json(std::move(list));
     },
     [](tag_t t, const json& v, const Codec& c) {
       for (const json& p : zjhost::saved::as_list(v, 0, "layout view perspectives")) {
         const std::string what = "a view perspective";
         zjhost::saved::as_object(p, {"view", "flags", "distance"}, what);
         DSS_perspective_t perspective;
         perspective.flags = zjhost::saved::as_int(zjhost::saved::need(p, "flags", what), "flags");
         perspective.distance = zjhost::saved::as_real(zjhost::saved::need(p, "distance", what), "distance");
         // Stored only once all three members are read, so an exception leaves this pair as it
         // was; entries earlier in the list are already in place.
         state().perspectives[{t, c.tag(zjhost::saved::need(p, "view", what))}] = perspective;
       }
     }});
}  // namespace
