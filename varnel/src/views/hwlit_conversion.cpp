// Lights of modeling views: views of old parts whose lighting was one orientation of
// the display get a default distant and ambient light, an unset shininess repaired
// and the two-sided-light flag of the customer default; the exported helpers find a
// light source by name and fill a light description with the defaults.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Walks the root part's views of type 7 and converts each in turn: names of lights already linked
// are read into one shared record, and only a view without lights under a non-default old
// orientation gets the two default lights. Lights are matched by name, so a light source made for
// one view is found again and linked for the next. Each added name is followed by a rebuild of the
// view's links from the record, which is why the record has to be read before anything is added.
// Shininess and the two-sided flag are set afterwards, whether or not lights were added.
constexpr const char* kFile = "varnel/no/ind/hwlit_conversion";
// Light names are kept in buffers of this size.
constexpr int kNameLength = 40;
constexpr const char* kDistantName = "Hw Distant";
constexpr const char* kAmbientName = "Hw Ambient";

// The lights of the view being converted: one process-wide record that holds data
// only while one view is processed.
struct HWLIT_light_list {
  tag_t view = NULL_TAG;
  int count = 0;
  // Owned array of count separately allocated name buffers; null while the list is empty.
  char** names = nullptr;
};

HWLIT_light_list& light_list() {
  static HWLIT_light_list list;
  return list;
}
// The host's storage is gone after a reset: the record is only forgotten.
[[maybe_unused]] const bool kLightListReset =
    (zjhost::register_reset_hook("varnel light list", [] { light_list() = HWLIT_light_list{}; }), true);

// Detaches the array and zeroes the count before freeing, so the record is already empty while
// storage is released and a second call does nothing.
void free_names(HWLIT_light_list* list) noexcept {
  char** names = std::exchange(list->names, nullptr);
  const int count = std::exchange(list->count, 0);
  if (names == nullptr) return;
  for (int i = 0; i < count; ++i)
    if (names[i] != nullptr) varnel::clean_up("SM_free", [&] { SM_free(names[i]); });
  varnel::clean_up("SM_free", [&] { SM_free(names); });
}

// The list set up for one view and freed and reset on every way out.
class ViewLightList {
 public:
  // Holders share the one static record, so two must not be alive together: the second would free
  // the first one's names and replace its view.
  explicit ViewLightList(tag_t view) : list_(light_list()) {
    free_names(&list_);
    list_.view = view;
  }
  ~ViewLightList() {
    free_names(&list_);
    list_.view = NULL_TAG;
  }
  ViewLightList(const ViewLightList&) = delete;
  ViewLightList& operator=(const ViewLightList&) = delete;
  HWLIT_light_list* get() { return &list_; }

 private:
  HWLIT_light_list& list_;
};

void append_name(HWLIT_light_list* list, const UString& name) {
  // The array is persistent from its first block on; growing it keeps it so.
  const std::size_t size = static_cast<std::size_t>(list->count + 1) * sizeof(char*);
  auto* grown = static_cast<char**>(list->names == nullptr ? SM_alloc_persistent(size) : SM_realloc_persistent(list->names, size));
  if (grown == nullptr) varnel::no_storage(kFile, __LINE__, "the light list of view %u", list->view);
  // Stored before the next allocation, because the old array pointer may no longer be valid after
  // growing. The count rises only once the buffer is filled, so a failure in between leaves no
  // half-made entry counted.
  list->names = grown;
  list->names[list->count] = nullptr;
  auto* buffer = static_cast<char*>(SM_alloc_persistent(kNameLength));
  if (buffer == nullptr) varnel::no_storage(kFile, __LINE__, "the light list of view %u", list->view);
  TemporaryNameString::Write(name.utf8(), buffer, kNameLength);
  list->names[list->count++] = buffer;
}

}  // namespace

// Returns the first light source of that name in the root part, or NULL_TAG, in which case the
// description is left untouched.
unsigned HWLIT_conv_find_light_by_name(const UString& name, SH_light_t* light) {
  Orv::Part::UserNameIterator it(CONTEXT_ask_root_part(), RM_TYPE_LIGHT_SOURCE, name.utf8());
  const tag_t found = it.Begin();
  if (found != NULL_TAG) ES_read_light_source(found, light);
  return found;
}

// A null name is looked up as an empty one; the result is 1 when found and 0 otherwise, with the
// tag written either way.
int HWLIT_conv_find_light_by_name(char* name, unsigned* tag, SH_light_t* light) {
  *tag = HWLIT_conv_find_light_by_name(UString(name != nullptr ? name : ""), light);
  return *tag != NULL_TAG ? 1 : 0;
}

void HWLIT_conv_light_initialize(SH_light_t* light, const UString& name, int type) {
  light->name = name;
  light->type = type;
  light->on = 1;
  // Type 0 starts at 0.2, every other type at full intensity.
  light->intensity = type != 0 ? 1.0 : 0.2;
  for (int i = 0; i < 3; ++i) {
    light->colour[i] = 1.0;
    light->direction[i] = i == 2 ? 1.0 : 0.0;
    light->position[i] = 0.0;
  }
  light->ints[0] = 1;
  light->ints[1] = 256;
  light->ints[2] = 4;
  light->scale = 1.0;
  light->flag = 0;
  light->cone[0] = 60.0;
  light->cone[1] = 5.0;
  light->cone[2] = 2.0;
}

void HWLIT_conv_light_initialize(SH_light_t* light, char* name, int type) {
  HWLIT_conv_light_initialize(light, UString(name != nullptr ? name : ""), type);
}

void HWLIT__create_light(const SH_light_t& light) {
  // The order is fixed by position: intensity at 0, colour at 1 to 3, direction at 4 to 6,
  // position at 7 to 9.
  const double doubles[10] = {light.intensity,    light.colour[0],    light.colour[1],    light.colour[2],
                              light.direction[0], light.direction[1], light.direction[2], light.position[0],
                              light.position[1],  light.position[2]};
  ES_create_light_source(NULL_TAG, light.name, light.type, light.on, doubles, light.ints, light.scale, light.flag,
                         light.cone);
}

// Drops all links of the view and links again from the names in the list, so a light missing from
// the list loses its link. Names with no light source in the part are skipped.
void HWLIT__relink_view_lights(HWLIT_light_list* list) {
  ES_clear_light_source_links(list->view);
  for (int i = 0; i < list->count; ++i) {
    SH_light_t found;
    unsigned light = NULL_TAG;
    if (HWLIT_conv_find_light_by_name(list->names[i], &light, &found) != 0) ES_link_light_source(list->view, light);
  }
}

// An existing light of the same name is reused unchanged, and the values passed in are then
// ignored. Otherwise a new one starts from the defaults: type 1 takes over the on state,
// direction, position and intensity, any other type only the intensity.
void HWLIT__add_view_light(HWLIT_light_list* list, const SH_light_t& light) {
  SH_light_t existing;
  if (HWLIT_conv_find_light_by_name(light.name, &existing) == NULL_TAG) {
    SH_light_t made;
    if (light.type == 1) {
      HWLIT_conv_light_initialize(&made, light.name, 1);
      made.on = light.on;
      for (int i = 0; i < 3; ++i) {
        made.direction[i] = light.direction[i];
        made.position[i] = light.position[i];
      }
    } else {
      HWLIT_conv_light_initialize(&made, light.name, 0);
    }
    made.intensity = light.intensity;
    HWLIT__create_light(made);
  }
  append_name(list, light.name);
  HWLIT__relink_view_lights(list);
}

void HWLIT__read_view_lights(HWLIT_light_list* list) {
  // Emptied first so that reading again does not duplicate names; a null view thus ends with an
  // empty list.
  free_names(list);
  if (list->view == NULL_TAG) return;
  varnel::HostArray<tag_t> lights;
  ES_read_view_light_sources(list->view, lights.count_out(), lights.out());
  for (int i = 0; i < lights.count() && lights.get() != nullptr; ++i) {
    UString name;
    ES_read_light_source_name(lights[i], &name);
    append_name(list, name);
  }
}

void HWLIT__ask_old_light_matrix(double matrix[9]) {
  static const double kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};
  double angles[3] = {};
  dsp535(angles);
  double rx[9], ry[9], rz[9], xy[9];
  h923(kX, &angles[0], rx);
  h923(kY, &angles[1], ry);
  h923(kZ, &angles[2], rz);
  // The product is taken as (rx * ry) * rz; changing the order changes the resulting orientation.
  MTX3_multiply(rx, ry, xy);
  MTX3_multiply(xy, rz, matrix);
}

bool HWLIT__is_default_orientation(const double matrix[9]) {
  for (int i = 0; i < 9; ++i) {
    const double identity = i % 4 == 0 ? 1.0 : 0.0;
    // Indices 0, 4 and 8 are the diagonal. The negated comparison makes a NaN element count as not
    // default.
    if (!(std::fabs(matrix[i] - identity) <= 1e-10)) return false;
  }
  return true;
}

void HWLIT_conv_create_default_lights(HWLIT_light_list* list) {
  HWLIT__read_view_lights(list);
  if (list->count > 0) return;
  double m[9];
  HWLIT__ask_old_light_matrix(m);
  if (HWLIT__is_default_orientation(m)) return;
  SH_light_t distant;
  distant.name = UString(kDistantName);
  distant.type = 1;
  distant.on = 0;
  distant.intensity = 1.0;
  // Elements 2, 5 and 8 give the direction; an identity matrix would yield (0, 0, 1), the
  // direction the initializer sets anyway.
  distant.direction[0] = m[2];
  distant.direction[1] = m[5];
  distant.direction[2] = m[8];
  HWLIT__add_view_light(list, distant);
  SH_light_t ambient;
  ambient.name = UString(kAmbientName);
  // The on state is not set here because it is not copied for type 0: a newly made ambient light
  // is on, while the distant one above is created off.
  ambient.type = 0;
  ambient.intensity = 0.2;
  HWLIT__add_view_light(list, ambient);
}

void HWLIT_convert_view_lights() {
  // Read on every run; without a value every modeling view gets two-sided lighting.
  int two_sided = 1;
  // Any result other than 1 restores the default, even if the call has changed the variable.
  if (cdUIgetDefault("ZJ_twoSidedLight", CD_KIND_INT0, 0, &two_sided) != 1) two_sided = 1;
  RM_type_cursor_t cursor;
  tag_t view = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(CONTEXT_ask_root_part()), RM_TYPE_VIEW, &view,
                                             &cursor);
       more; more = RM_next_entity_of_type(&cursor, &view)) {
    if (VIEW_ask_type(view) != 7) continue;
    {
      // The inner scope empties the shared record before the next view is taken up.
      ViewLightList list(view);
      HWLIT_conv_create_default_lights(list.get());
    }
    // Exactly -1.0 marks an unset shininess; other values are kept.
    if (VIEW_ask_hwlit_shininess(view) == -1.0) VIEW_set_hwlit_shininess(view, 0.7);
    VIEW_set_two_sided_light(view, two_sided);
  }
}

void HWLIT_convert_lights() { HWLIT_convert_view_lights(); }
