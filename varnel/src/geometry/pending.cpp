// Placeholders of the steps of geometry and modeling conversion that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include <string>

#include "support/pending.h"
#include "geometry/face_param_maps.h"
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

// ---------------------------------------------------------------------------
// Surface converters, trim curves and the pass helpers of the V9 face conversion.
// A placeholder answers what a test queued under "<name>.<field>": the surface (or
// body) made (0: none), the error (0), the status (0 with a surface, else 1) and the
// converter's flags (0).
// ---------------------------------------------------------------------------
namespace {
int pending_answer(const char* name, const char* field, int fallback) {
  return static_cast<int>(zjhost::answers().pop_int(std::string(name) + field, fallback));
}
void pending_surface(const char* name, int* surface, int* error, int* status = nullptr) {
  *surface = pending_answer(name, ".surface", 0);
  *error = pending_answer(name, ".error", 0);
  if (status != nullptr) *status = pending_answer(name, ".status", *surface != 0 ? 0 : 1);
}
}  // namespace

void kc21sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* fit_flag, int* poles_flag,
            int* knots_flag) {
  zjhost::enter_j("kc21sh", face, tolerances);
  pending_surface("kc21sh", surface, error, status);
  *fit_flag = pending_answer("kc21sh", ".fit", 0);
  *poles_flag = pending_answer("kc21sh", ".poles", 0);
  *knots_flag = pending_answer("kc21sh", ".knots", 0);
}
VARNEL_PENDING(kc21sh);

void kc23sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* poles_flag) {
  zjhost::enter_j("kc23sh", face, tolerances);
  pending_surface("kc23sh", surface, error, status);
  *poles_flag = pending_answer("kc23sh", ".poles", 0);
}
VARNEL_PENDING(kc23sh);

void kc24sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* fit_flag, int* poles_flag) {
  zjhost::enter_j("kc24sh", face, tolerances);
  pending_surface("kc24sh", surface, error, status);
  *fit_flag = pending_answer("kc24sh", ".fit", 0);
  *poles_flag = pending_answer("kc24sh", ".poles", 0);
}
VARNEL_PENDING(kc24sh);

void kc43sh(unsigned face, int* surface, int* status, int* error, int* knots_flag, int* poles_flag) {
  zjhost::enter_j("kc43sh", face);
  pending_surface("kc43sh", surface, error, status);
  *knots_flag = pending_answer("kc43sh", ".knots", 0);
  *poles_flag = pending_answer("kc43sh", ".poles", 0);
}
VARNEL_PENDING(kc43sh);

void kc66sh(unsigned face, int* surface, int* status, int* error) {
  zjhost::enter_j("kc66sh", face);
  pending_surface("kc66sh", surface, error, status);
}
VARNEL_PENDING(kc66sh);

void kc_rebuild_bsurface(unsigned face, double* tolerances, int* surface, int* status, int* error) {
  zjhost::enter_j("kc_rebuild_bsurface", face, tolerances);
  pending_surface("kc_rebuild_bsurface", surface, error, status);
}
VARNEL_PENDING(kc_rebuild_bsurface);

void kc24sh_finish_curve_mesh(unsigned* face, unsigned* body, double* tolerances, double* unused, int* error) {
  (void)unused;
  zjhost::enter_j("kc24sh_finish_curve_mesh", *face, *body, tolerances);
  *error = pending_answer("kc24sh_finish_curve_mesh", ".error", 0);
}
VARNEL_PENDING(kc24sh_finish_curve_mesh);

void kc_finish_foreign_surfaces() {
  zjhost::enter_j("kc_finish_foreign_surfaces");
}
VARNEL_PENDING(kc_finish_foreign_surfaces);
