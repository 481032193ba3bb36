// Placeholders of the steps of geometry and modeling conversion that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/geometry.h"
#include "zjhost/system.h"

void kc7170() {
  zjhost::enter_j("kc7170");
}
VARNEL_PENDING(kc7170);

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

void convert_spline_defining_data() {
  zjhost::enter_j("convert_spline_defining_data");
}
VARNEL_PENDING(convert_spline_defining_data);

void check_bad_splines() {
  zjhost::enter_j("check_bad_splines");
}
VARNEL_PENDING(check_bad_splines);


void kc16shb(unsigned curve1, unsigned curve2, int orientation_code, double radius, double* matrix, int offset_face, int untrimmed, int* surface, int* body, double* centre_distance, int* error) {
  zjhost::enter_j("kc16shb", curve1, curve2, orientation_code, radius, matrix, offset_face, untrimmed, surface, body, centre_distance, error);
}
VARNEL_PENDING(kc16shb);

// Until the face parameter box lands, the unit pair stands for itself.
double face_param_from_unit(const tag_t* face, const double* unit, double* param) {
  zjhost::enter_j("face_param_from_unit", face, unit);
  if (unit == nullptr || param == nullptr) return 0.0;
  param[0] = unit[0];
  param[1] = unit[1];
  return param[0];
}
VARNEL_PENDING(face_param_from_unit);
