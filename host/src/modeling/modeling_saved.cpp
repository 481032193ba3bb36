// What a saved part holds beside its concept-model objects and sketches: a sketch's
// dimension display behaviour, a feature record's expression array, the parent body
// of a solid face or edge, a CM part's (entity, kernel tag) pairs and the face labels
// of kernel faces.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "modeling_internal.h"
#include "modeling_saved.h"
#include "zjhost/modeling.h"
#include "zjhost/saved_state.h"

namespace {
namespace ms = zjhost::modeling_saved;
using zjhost::modeling::detail::find_or;
using zjhost::modeling::detail::params;
using zjhost::modeling::detail::steps;
using zjhost::modeling::detail::store;
using ms::json;
using zjhost::saved::Codec;
using zjhost::saved::Scope;

json write_dim_display(tag_t t, const Codec&) {
  const int behavior = find_or(store().dim_behavior, t, 0);
  return behavior == 0 ? json() : json(behavior);
}
void read_dim_display(tag_t t, const json& v, const Codec&) {
  store().dim_behavior[t] = zjhost::saved::as_int(v, "sketch_dim_display");
}

// A record's array as FREC_ask_exps_of_frec answers it (null elements stay).
json write_frec_exps(tag_t t, const Codec& c) {
  auto it = steps().frec_exps.find(t);
  return it == steps().frec_exps.end() || it->second.empty() ? json() : ms::links(it->second, c);
}
void read_frec_exps(tag_t t, const json& v, const Codec& c) {
  steps().frec_exps[t] = ms::read_links(v, "feature_expressions", c);
}

json write_parent_body(tag_t t, const Codec& c) {
  auto it = steps().parent_bodies.find(t);
  return it == steps().parent_bodies.end() ? json() : c.link(it->second);
}
void read_parent_body(tag_t t, const json& v, const Codec& c) { steps().parent_bodies[t] = c.tag(v); }

// The CM part's (entity, kernel tag) pairs in order; kernel tags are the numbers the
// concept model keeps (as a record's tool body).
json write_tag_pairs(tag_t t, const Codec& c) {
  auto it = steps().tag_pairs.find(t);
  if (it == steps().tag_pairs.end() || it->second.empty()) return nullptr;
  json out = json::array();
  for (const Orv::CM_tag_pair& p : it->second) out.push_back(json::array({c.link(p.entity), p.ki_tag}));
  return out;
}
void read_tag_pairs(tag_t t, const json& v, const Codec& c) {
  std::vector<Orv::CM_tag_pair> pairs;
  for (const json& p : zjhost::saved::as_list(v, 0, "cm_tag_pairs")) {
    const json& pair = zjhost::saved::as_list(p, 2, "an (entity, kernel tag) pair");
    pairs.push_back({c.tag(pair[0]), zjhost::saved::as_int(pair[1], "kernel tag")});
  }
  steps().tag_pairs[t] = std::move(pairs);
}

// The face labels of kernel faces, by face number: the owning record and the index.
json write_face_labels(tag_t, const Codec& c) {
  if (params().face_labels.empty()) return nullptr;
  json out = json::array();
  for (const auto& [face, label] : params().face_labels)
    out.push_back(json::array({face, c.link(label.first), label.second}));
  return out;
}
void read_face_labels(tag_t, const json& v, const Codec& c) {
  std::map<int, std::pair<tag_t, int>> labels;
  for (const json& l : zjhost::saved::as_list(v, 0, "face_labels")) {
    const json& label = zjhost::saved::as_list(l, 3, "a face label");
    const int face = zjhost::saved::as_int(label[0], "face");
    const tag_t frec = c.tag(label[1]);
    if (frec != NULL_TAG && dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(frec)) == nullptr)
      throw zjhost::saved::BadValue("a face label links to a feature record");
    if (!labels.emplace(face, std::make_pair(frec, zjhost::saved::as_int(label[2], "index"))).second)
      throw zjhost::saved::BadValue("face " + std::to_string(face) + " labelled twice");
  }
  for (const auto& [face, label] : labels) params().face_labels[face] = label;
}

[[maybe_unused]] const bool kSavedModeling =
    zjhost::saved::add_member(Scope::item, {"cm_tag_pairs", write_tag_pairs, read_tag_pairs}) &&
    zjhost::saved::add_member(Scope::part, {"face_labels", write_face_labels, read_face_labels}) &&
    zjhost::saved::add_member(Scope::item, {"sketch_dim_display", write_dim_display, read_dim_display}) &&
    zjhost::saved::add_member(Scope::item, {"feature_expressions", write_frec_exps, read_frec_exps}) &&
    zjhost::saved::add_member(Scope::item, {"parent_body", write_parent_body, read_parent_body});
}  // namespace
