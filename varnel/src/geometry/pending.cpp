// Placeholders of the steps of geometry and modeling conversion that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include <string>

#include "support/pending.h"
#include "geometry/face_param_maps.h"
#include "geometry/surface_converters.h"
#include "zjhost/evaluators.h"
#include "varnel/geometry.h"
#include "zjhost/system.h"

void convert_bounded_planes(int* current_revision, int* version) {
  zjhost::enter_j("convert_bounded_planes", current_revision, version);
}
VARNEL_PENDING(convert_bounded_planes);

void fixsrf_convert_surfaces(int* current_part_revision, int* revision) {
  zjhost::enter_j("fixsrf_convert_surfaces", current_part_revision, revision);
}
VARNEL_PENDING(fixsrf_convert_surfaces);

void fixsrf_unshare_defining_curves() {
  zjhost::enter_j("fixsrf_unshare_defining_curves");
}
VARNEL_PENDING(fixsrf_unshare_defining_curves);

void fixsrf_unshare_boundary_curves() {
  zjhost::enter_j("fixsrf_unshare_boundary_curves");
}
VARNEL_PENDING(fixsrf_unshare_boundary_curves);

void convert_type8_curves() {
  zjhost::enter_j("convert_type8_curves");
}
VARNEL_PENDING(convert_type8_curves);
