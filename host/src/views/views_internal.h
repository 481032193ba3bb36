// What the views family's files share: the state the part merge gives views.
#pragma once
#include <array>
#include <map>
#include <utility>

#include "zjhost/views.h"

namespace zjhost::views::detail {

struct MergeViews {
  tag_t work_view = NULL_TAG;
  int work_layer = 1;
  std::map<tag_t, int> layers;
  std::map<tag_t, tag_t> dependent;  // entity -> view
  std::map<tag_t, zjhost::views::ViewData> views;
  std::map<tag_t, tag_t> owners;
  std::map<tag_t, tag_t> displays;  // entity -> view of its view display
  std::map<tag_t, zjhost::views::LayoutData> layouts;
  std::map<tag_t, tag_t> matrix_of;
  std::map<tag_t, tag_t> duplicates;
  std::map<tag_t, std::pair<std::array<double, 3>, std::array<double, 9>>> csys;
  std::map<tag_t, bool> ineligible;
};
MergeViews& mv();

}  // namespace zjhost::views::detail

namespace zjhost::views::detail {
// The annotation family's note origin (set_annotation_hooks), null until registered.
extern NoteOriginHook note_origin_hook;
}  // namespace zjhost::views::detail
