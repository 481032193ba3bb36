// What a saved part keeps of the layers, view dependence and owners of its entities.
// The merge's other facts (views' cameras, which the camera objects' links hold, the
// matrices named in place of coordinate-system records, view displays, layouts,
// duplicates and coordinate systems) are the host's own and are not kept here.
#include "views_internal.h"
#include "zjhost/saved_state.h"

namespace {
using zjhost::saved::json;
using zjhost::saved::Scope;
using zjhost::views::detail::mv;

// A link of an entity kept in one of the merge's maps; present with no link too.
zjhost::saved::Member link_member(const char* name, std::map<tag_t, tag_t>& (*map)()) {
  return {name,
          [map](tag_t t, const zjhost::saved::Codec& c) -> json {
            auto it = map().find(t);
            return it == map().end() ? json() : c.link(it->second);
          },
          [map](tag_t t, const json& j, const zjhost::saved::Codec& c) { map()[t] = c.tag(j); }};
}

[[maybe_unused]] const bool kSavedMerge =
    zjhost::saved::add_member(Scope::item,
                              {"entity_layer",
                               [](tag_t t, const zjhost::saved::Codec&) -> json {
                                 auto it = mv().layers.find(t);
                                 return it == mv().layers.end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& j, const zjhost::saved::Codec&) {
                                 mv().layers[t] = zjhost::saved::as_int(j, "entity_layer");
                               }}) &&
    zjhost::saved::add_member(Scope::item, link_member("view_dependent", []() -> std::map<tag_t, tag_t>& {
                                return mv().dependent;
                              })) &&
    zjhost::saved::add_member(Scope::item,
                              link_member("entity_owner", []() -> std::map<tag_t, tag_t>& { return mv().owners; }));
}  // namespace
