// Placeholders of the steps of geometry and modeling conversion that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"

#include <string>

#include "geometry/face_param_maps.h"
#include "geometry/surface_converters.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"

void convert_spline_defining_data() {
  zjhost::enter_j("convert_spline_defining_data");
}
VARNEL_PENDING(convert_spline_defining_data);

void check_bad_splines() {
  zjhost::enter_j("check_bad_splines");
}
VARNEL_PENDING(check_bad_splines);

// CAM geometry that refers to a converted face: nothing re-oriented until it lands.
int cam_reorient_surface_references(tag_t* new_face, KC_linear_param_map* map) {
  zjhost::enter_j("cam_reorient_surface_references", *new_face, map->su, map->ou, map->sv, map->ov, map->swap);
  return static_cast<int>(zjhost::answers().pop_int("cam_reorient_surface_references", 0));
}
VARNEL_PENDING(cam_reorient_surface_references);
