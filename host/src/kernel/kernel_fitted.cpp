// B-surfaces made with split counts, the foreign-surface conversion, and the entity
// services of mesh-surface net curves and foreign surfaces.
#include <map>
#include <vector>

#include "kernel_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
// Keeps an ordered member list for each group entity, and makes surfaces and plain entities for
// the conversion services. es1500 creates a group with an empty list, es1502 appends to it and
// group_members hands out a copy. The same map is written to and read from a saved part by
// group_value and read_group, and the reset hook clears it.
std::map<tag_t, std::vector<tag_t>>& groups() {
  static auto* g = new std::map<tag_t, std::vector<tag_t>>;
  return *g;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("fitted surface groups", [] { groups().clear(); }), true);

// A saved part keeps the members es1502 gave each group es1500 made, in order.
using SavedJson = zjhost::saved::json;
// A group without a list and a group with an empty list both give null. Otherwise members are
// stored as codec links, which read_group turns back into tags.
SavedJson group_value(tag_t group, const zjhost::saved::Codec& codec) {
  auto it = groups().find(group);
  if (it == groups().end() || it->second.empty()) return nullptr;
  SavedJson members = SavedJson::array();
  for (tag_t m : it->second) members.push_back(codec.link(m));
  return members;
}
void read_group(tag_t group, const SavedJson& v, const zjhost::saved::Codec& codec) {
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(group);
  // Type 15 is the type es1500 creates. The check comes before any change to the map.
  if (e == nullptr || e->type() != 15) throw zjhost::saved::BadValue("only a group (type 15) has group members");
  std::vector<tag_t> members;
  for (const SavedJson& m : zjhost::saved::as_list(v, 0, "members")) members.push_back(codec.tag(m));
  // The list is complete before it replaces the old one, so an exception while reading a member
  // leaves the group as it was.
  groups()[group] = std::move(members);
}
[[maybe_unused]] const bool kGroupsSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"fitted_group_members", &group_value, &read_group});
}  // namespace

void pxbss2(const BSURF_DATA* data, const int* cu, const int* cv, int* surface, int* ifail) {
  *surface = 0;
  if (auto st = zjhost::enter_j("pxbss2", *cu, *cv)) {
    *ifail = *st;
    return;
  }
  // bsurface_shape reads the first pole and the last one in each direction, so both counts must be
  // at least 2 for these to differ.
  if (data == nullptr || data->n_u < 2 || data->n_v < 2 || data->poles == nullptr) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  *surface = zjhost::kernel::detail::bsurface_shape(data);
}

void pxfgsu(const tag_t* face, int* surface, int* work, int* ifail) {
  (void)work;
  *surface = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("pxfgsu", 0, *face));
  // A recorded failure code ends the call here with the surface still 0.
  if (*ifail != 0) return;
  *surface = zjhost::kernel::add_surface(zjhost::kernel::SurfaceShape{});
}

// The new entity takes only the type and subtype of the given curve; no geometry is handed over in
// this function. Without a work part, or with type 0, the result stays NULL_TAG.
void k09003(const tag_t* curve, tag_t* new_curve) {
  *new_curve = NULL_TAG;
  if (zjhost::enter_j("k09003", *curve)) return;
  int type = 0, subtype = 0;
  rm515(curve, &type, &subtype);
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part != NULL_TAG && type != 0) *new_curve = zjhost::rm::create_entity(rm_part, type, subtype);
}

void es0044(const tag_t* face, const tag_t* curve) { zjhost::enter_j("es0044", *face, *curve); }

void es1500(tag_t* group) {
  *group = NULL_TAG;
  if (zjhost::enter_j("es1500")) return;
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part != NULL_TAG) *group = zjhost::rm::create_entity(rm_part, 15, 0);
  // Indexing the map is enough to create the empty list.
  if (*group != NULL_TAG) groups()[*group];
}

void es1502(const tag_t* group, const tag_t* member) {
  if (zjhost::enter_j("es1502", *group, *member)) return;
  // Members keep the order of the calls, and duplicates are kept. A group tag that has no list yet
  // gets one here.
  groups()[*group].push_back(*member);
}

int es6732(const tag_t* entity) { return static_cast<int>(zjhost::recorded_answer("es6732", 0, *entity)); }

void es6734(const tag_t* entity, const int* value) { zjhost::enter_j("es6734", *entity, *value); }

namespace zjhost::rm {
std::vector<tag_t> group_members(tag_t group) {
  auto it = groups().find(group);
  return it == groups().end() ? std::vector<tag_t>{} : it->second;
}
}  // namespace zjhost::rm
