// Display properties of solid bodies and their faces, and the faces of a body.
#include <map>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// Keeps display properties per tag, with faces and bodies sharing one map, and a separate face
// list for each body. The ES_ functions first pass their arguments to zjhost::enter or enter_j;
// when that yields a value they end there, otherwise they read or write the record reached through
// of(). The zjhost::views functions reach the same records without that step, and the saved member
// at the end goes over them with a field table. A reset empties both maps at once.
struct Props {
  std::map<tag_t, zjhost::views::DisplayProps> props;
  std::map<tag_t, std::vector<tag_t>> faces;
};
// Built on first use and not destroyed, so static initialisers can reach it whatever order they
// run in.
Props& props() {
  static auto* p = new Props;
  return *p;
}
// The comma expression runs the registration for its side effect and yields true. The hook assigns
// a fresh Props into the existing object, so a reference got from of() before a reset must not be
// used after it.
[[maybe_unused]] const bool kPropsReset =
    (zjhost::register_reset_hook("display properties", [] { props() = Props{}; }), true);
// Indexing the map creates a default record for an unknown tag, so even a plain read leaves an
// entry behind. Adding other tags does not move a record, as std::map keeps its elements in place.
zjhost::views::DisplayProps& of(tag_t t) { return props().props[t]; }
}  // namespace

int ES_ask_color_with_inheritance(tag_t face) {
  if (auto st = zjhost::enter("ES_ask_color_with_inheritance", face)) return *st;
  return of(face).color;
}
int ES_read_solid_color(tag_t body) {
  if (auto st = zjhost::enter("ES_read_solid_color", body)) return *st;
  return of(body).color;
}
void ES_write_face_color_inherit_conv(tag_t face) {
  if (zjhost::enter_j("ES_write_face_color_inherit_conv", face)) return;
  of(face).color = 0x7fff;
}
// The output is zeroed before enter, so it is defined on the early return too. The function result
// is the validity flag; the value is handed over whatever that flag says.
int ES_ask_translucency_with_inheritance(tag_t face, int* value) {
  *value = 0;
  if (auto st = zjhost::enter("ES_ask_translucency_with_inheritance", face)) return *st;
  *value = of(face).translucency;
  return of(face).translucency_valid;
}
void ES_write_translucency_inherit_conv(tag_t face) {
  if (zjhost::enter_j("ES_write_translucency_inherit_conv", face)) return;
  // Sets the value alone; translucency_valid keeps its former state.
  of(face).translucency = 254;
}
void ES_write_translucency_conv(tag_t body, int value) {
  if (zjhost::enter_j("ES_write_translucency_conv", body, value)) return;
  of(body).translucency = value;
}
int ES_read_translucency(tag_t body, int* value) {
  *value = 0;
  if (auto st = zjhost::enter("ES_read_translucency", body)) return *st;
  *value = of(body).translucency;
  return of(body).translucency_valid;
}
int ES_ask_partial_shading_with_inheritance(tag_t face) {
  if (auto st = zjhost::enter("ES_ask_partial_shading_with_inheritance", face)) return *st;
  return of(face).partial_shading;
}
void ES_set_partial_shading_with_inheritance(tag_t face, int value) {
  if (zjhost::enter_j("ES_set_partial_shading_with_inheritance", face, value)) return;
  of(face).partial_shading = value;
}
void ES_write_shaded(tag_t body, int value) {
  if (zjhost::enter_j("ES_write_shaded", body, value)) return;
  of(body).shaded = value;
}
int ES_read_shaded(tag_t body) {
  if (auto st = zjhost::enter("ES_read_shaded", body)) return *st;
  return of(body).shaded;
}
int ES_ask_face_analysis_with_inheritance(tag_t face) {
  if (auto st = zjhost::enter("ES_ask_face_analysis_with_inheritance", face)) return *st;
  return of(face).face_analysis;
}
void ES_set_face_analysis_with_inheritance(tag_t face, int value) {
  if (zjhost::enter_j("ES_set_face_analysis_with_inheritance", face, value)) return;
  of(face).face_analysis = value;
}
void ES_write_srfanl(tag_t body, int value) {
  if (zjhost::enter_j("ES_write_srfanl", body, value)) return;
  of(body).srfanl = value;
}
int ES_read_srfanl(tag_t body) {
  if (auto st = zjhost::enter("ES_read_srfanl", body)) return *st;
  return of(body).srfanl;
}
void ES_read_grid_counts(tag_t entity, int counts[2]) {
  // Cleared first because the function has no result to tell the caller of an early return, which
  // therefore shows as two zeros.
  counts[0] = counts[1] = 0;
  if (zjhost::enter("ES_read_grid_counts", entity)) return;
  counts[0] = of(entity).grid[0];
  counts[1] = of(entity).grid[1];
}
void ES_write_grid_counts(tag_t entity, const int counts[2]) {
  // Both counts are read to make this call, so the array must hold two readable values even when
  // the write is then skipped.
  if (zjhost::enter_j("ES_write_grid_counts", entity, counts[0], counts[1])) return;
  of(entity).grid[0] = counts[0];
  of(entity).grid[1] = counts[1];
}
void ES_solid_ask_faces(tag_t body, int kind, int* count, tag_t** faces) {
  *count = 0;
  *faces = nullptr;
  if (zjhost::enter("ES_solid_ask_faces", body, kind)) return;
  // find is used instead of indexing, so asking about an unknown body adds no empty list and
  // leaves the count 0 and the pointer null.
  auto it = props().faces.find(body);
  if (it != props().faces.end()) zjhost::detail::hand_out(it->second, count, faces);
}
void FACET_synchronize_display_props(tag_t body, int mode) {
  // The call goes no further than enter_j: no stored property changes, whatever the mode.
  zjhost::enter_j("FACET_synchronize_display_props", body, mode);
}
namespace zjhost::views {
DisplayProps& display_props(tag_t entity) { return of(entity); }
// Replaces the whole earlier list of the body; nothing is merged with it.
void set_body_faces(tag_t body, std::vector<tag_t> faces) { props().faces[body] = std::move(faces); }
}  // namespace zjhost::views

namespace {
using zjhost::views::DisplayProps;
// The display properties the conversion writes; the validity of the translucency is
// the host's own answer and is not kept, nor are the faces a body is known to hold.
const std::vector<zjhost::views::detail::SavedField<DisplayProps>>& prop_fields() {
  using zjhost::views::detail::saved_value;
  using zjhost::views::detail::saved_values;
  // Built once, at the first call. The names are given apart from the members and can differ from
  // them, as surface_analysis does for srfanl, so renaming a member need not change a name.
  static const std::vector<zjhost::views::detail::SavedField<DisplayProps>> fields = {
      saved_value("color", &DisplayProps::color),
      saved_value("translucency", &DisplayProps::translucency),
      saved_value("partial_shading", &DisplayProps::partial_shading),
      saved_value("face_analysis", &DisplayProps::face_analysis),
      saved_values("grid", &DisplayProps::grid),
      saved_value("shaded", &DisplayProps::shaded),
      saved_value("surface_analysis", &DisplayProps::srfanl),
  };
  return fields;
}
[[maybe_unused]] const bool kSavedProps = zjhost::saved::add_member(
    zjhost::saved::Scope::item, zjhost::views::detail::record_member<DisplayProps>(
                                    "display_props",
                                    [](tag_t t) -> const DisplayProps* {
                                      // Looks up without creating, unlike of(), which is passed
                                      // below as the accessor that makes a missing record.
                                      auto it = props().props.find(t);
                                      return it == props().props.end() ? nullptr : &it->second;
                                    },
                                    &of, &prop_fields));
}  // namespace
