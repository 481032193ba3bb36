// Boundary members of V10-era operations: members appended from the `mgeom` image, the
// host's boundary work, the replacement of an operation's geometry, the CAM error cell
// with its source line, and the plane distance the boundary data need.
#include <cmath>
#include <string>

#include "cam_internal.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// Appends the `mgeom` image to a geometry entity as a new member, exchanges one geometry reference
// of an operation for another, and measures a point's distance from a plane. Two pieces of state
// outlive the calls: whether the boundary work is open, and the source line stored with a CAM
// error. bnd000 opens the work and bnd999 closes it, both through hooks that may be unset. A reset
// clears both states without calling the close hook.
struct ErrorSource {
  std::string source;
  int line = 0;
};
// A function-local static is built on first use, so access does not depend on the order in which
// static objects are initialised.
ErrorSource& error_source() {
  static ErrorSource s;
  return s;
}
int& work_open() {
  static int n = 0;
  return n;
}
// A reset forgets the work; its pool goes with the pools' own reset.
[[maybe_unused]] const bool kReset = (zjhost::register_reset_hook("cam.boundary_work",
                                                                  [] {
                                                                    work_open() = 0;
                                                                    error_source() = ErrorSource{};
                                                                  }),
                                      true);

// The image as a member item of the geometry named at `mgeom` 496.
void append_member(const char* fn, int* error) {
  *error = 1;
  // A value from enter replaces the preset 1 and ends the call before anything is written.
  if (auto st = zjhost::enter(fn)) {
    *error = *st;
    return;
  }
  zjhost::GlobalBlock& m = *zjhost::block("mgeom");
  tag_t geometry = m.get_tag(496);
  if (!RM_is_rm_entity(geometry)) return;
  int code = zjhost::rm::rtc(1278), partner = zjhost::rm::rtc(1279), record = 0;
  // rm206 supplies the record number that all the writes below address, so it has to come first.
  rm206(&geometry, &code, &record);
  const tag_t entity = m.get_tag(488);
  // With no valid entity only the link is left out; the numbers are still stored.
  if (entity != NULL_TAG && RM_is_rm_entity(entity)) rm434(&geometry, &code, &partner, &record, &entity);
  double reals[12], boundary[15];
  int ints[12];
  for (std::size_t k = 0; k < 12; ++k) {
    reals[k] = m.get_real(248 + 8 * k);
    ints[k] = m.get_int(440 + 4 * k);
  }
  for (std::size_t k = 0; k < 15; ++k) boundary[k] = m.get_real(8 * k);
  const int flags = m.get_int(500);
  // First items and counts, held in variables because the RM calls take addresses. The reals fill
  // items 2 to 13, the ints 50 to 61, the flags 62 and the boundary reals 64 to 78, so no range
  // overlaps another.
  int two = 2, fifty = 50, twelve = 12, item62 = 62, one = 1, item64 = 64, fifteen = 15;
  rm433(&geometry, &code, &record, &two, &twelve, reals);
  rm432(&geometry, &code, &record, &fifty, &twelve, ints);
  rm432(&geometry, &code, &record, &item62, &one, &flags);
  rm433(&geometry, &code, &record, &item64, &fifteen, boundary);
  int members = zjhost::rm::rtc(1512), member = 0;
  rm206(&geometry, &members, &member);
  *error = 0;
}

}  // namespace

void et1103(int* error) { append_member("et1103", error); }
void et1102(int* error) { append_member("et1102", error); }

namespace {
zjhost::cam::PartGeometryHooks part_geometry_hooks;  // set at load
}  // namespace
void zjhost::cam::set_part_geometry_hooks(PartGeometryHooks hooks) { part_geometry_hooks = hooks; }
// False when no open hook is set or the hook refuses; bnd000 then leaves the work closed.
bool zjhost::cam::open_part_geometry() { return part_geometry_hooks.open != nullptr && part_geometry_hooks.open(); }
void zjhost::cam::close_part_geometry() {
  if (part_geometry_hooks.close != nullptr) part_geometry_hooks.close();
}

void bnd000() {
  if (zjhost::enter("bnd000")) return;
  // Opens do not nest: a second one is reported as misuse and the work already open stays as it
  // is.
  if (work_open() > 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "bnd000: the boundary work is open already");
    return;
  }
  if (zjhost::cam::open_part_geometry()) work_open() = 1;
}

void bnd999() {
  // The work is given up even when the close reports an error.
  if (work_open() > 0) {
    // Cleared before the hook runs, so a bnd999 called from inside the hook finds nothing open and
    // does not close twice.
    work_open() = 0;
    zjhost::cam::close_part_geometry();
  }
  zjhost::enter("bnd999");
}

int zjhost::cam::boundary_work_open() { return work_open(); }

void bnd_ftn_modify_oper_camgeom(const tag_t* operation, const tag_t* old_geometry, const tag_t* new_geometry,
                                 const int* kind) {
  if (zjhost::enter("bnd_ftn_modify_oper_camgeom", *operation, *old_geometry, *new_geometry, *kind)) return;
  if (!RM_is_rm_entity(*operation) || !RM_is_rm_entity(*new_geometry)) return;
  const int n = gmi138(operation);
  for (int i = 1; i <= n; ++i) {
    int k = 0, e = 0;
    tag_t t = NULL_TAG;
    et0133(operation, &i, &k, &t, &e);
    // An entry that cannot be read is skipped, and both the kind and the old geometry have to
    // match.
    if (e != 0 || k != *kind || t != *old_geometry) continue;
    int code = zjhost::rm::rtc(592), partner = 0;
    // The loop index doubles as the record number, counted from 1. Only the first match changes:
    // if entries 2 and 5 both match, 5 keeps the old geometry.
    rm434(operation, &code, &partner, &i, new_geometry);
    return;
  }
}

void CERR__set_error_code(int code, const char* message, const char* source, int line) {
  CERR__set_error_code(code, message);
  // A null source is stored as an empty string, since a std::string cannot be assigned from a null
  // pointer.
  error_source().source = source != nullptr ? source : "";
  error_source().line = line;
}
std::string zjhost::cam::cam_error_source() { return error_source().source; }
int zjhost::cam::cam_error_line() { return error_source().line; }

void h6381(const double point[3], const double plane_point[3], const double normal[3], double* distance, int* sense) {
  *distance = 0.0;
  *sense = 1;
  if (zjhost::enter("h6381")) return;
  const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  // Written as a negation so that a NaN length is caught along with zero; the caller then gets
  // distance 0 and sense 1.
  if (!(len > 0.0)) return;
  double d = 0.0;
  for (int k = 0; k < 3; ++k) d += (point[k] - plane_point[k]) * normal[k];
  // Dividing by the length lets the normal have any scale. Point (0,0,5), plane point (0,0,0) and
  // normal (0,0,-2) give -10 / 2 = -5, so distance 5 and sense -1. A point on the plane gets sense
  // 1.
  d /= len;
  *distance = std::fabs(d);
  *sense = d < 0.0 ? -1 : 1;
}
