// The V16 in-path converter of old-style operation data whose host class converter is
// the gssm one: the clearance plane and lower-limit plane settings of the operation.
// The plane rows are shared with the point-to-point and zig-zag-surface converters.
#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {
constexpr const char* kSource = "varnel/no/ind/k160_cam_gssm";

// A plane of the common block: its transformation, or none with the note for a zero
// normal under the converter's own file and line (the flag written before keeps its value).
void write_plane(Orv::PARAM* data, tag_t part, int index, const double* z, const double* origin, const char* note,
                 const char* source, int line) {
  tag_t plane = k160_xform_from_z(part, z, origin);
  if (plane != NULL_TAG) {
    data->SetTag(index, plane);
  } else if (MACH__checking_level > 0) {
    ERROR_note(source, line, "%s", note);
  }
}
}  // namespace

bool k160_read_common_block(tag_t old, tag_t* pset, int ints[kMillBlockInts], double reals[kMillBlockReals]) {
  *pset = et0136(&old, &kOne);
  if (*pset == NULL_TAG) return false;
  int error = 0;
  et0733(pset, ints, reals, &error);
  return error == 0;
}

void k160_write_planes(Orv::PARAM* data, tag_t part, const int* I, const double* R, bool with_planes,
                       const char* source, int line) {
  data->SetInt(220, I[0]);
  data->SetInt(221, I[1]);
  if (with_planes && I[0] != 0)
    write_plane(data, part, 1200, &R[0], &R[3], "The normal of clearance plane is zero vector", source, line);
  data->SetInt(226, I[26]);
  data->SetInt(229, I[38]);
  if (with_planes && I[26] != 0)
    write_plane(data, part, 1201, &R[27], &R[30], "The normal of lower limit plane is zero vector", source, line);
}

}  // namespace varnel::cam

void K160_cam_convert_gssm_data(Orv::OLDOPR_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  tag_t pset = NULL_TAG;
  int ints[kMillBlockInts];
  double reals[kMillBlockReals];
  if (!k160_read_common_block(old_operation, &pset, ints, reals)) return;
  const double pair[2] = {reals[25], reals[33]};
  data->SetPair2(109, pair);
  k160_write_planes(data, PART_ask_part_of_object(old_operation), ints, reals, true, kSource, __LINE__);
}
