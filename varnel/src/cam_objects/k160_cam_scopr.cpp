// The V16 in-path converters of this file: zig-zag-surface operation data (the four
// plane settings without geometry).
#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"

void K160_cam_convert_zzs_data(Orv::OLDOPR_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  tag_t pset = NULL_TAG;
  int ints[kMillBlockInts];
  double reals[kMillBlockReals];
  if (!k160_read_common_block(old_operation, &pset, ints, reals)) return;
  k160_write_planes(data, PART_ask_part_of_object(old_operation), ints, reals, false);
}
