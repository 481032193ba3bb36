// The V16 in-path converter of point-to-point operation data: the geometry lists with
// their cycle records, the dialog item list, the drilling block, and the clearance and
// lower-limit planes.
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {
constexpr const char* kSource = "varnel/no/ind/k160_cam_ptpop";
// Cycle records of point-to-point geometry lists: a literal record code.
constexpr int kCycleRecordCode = 339562467;
// The global block's integer 36 (ints from byte 448).
constexpr std::size_t kGlobalInt36 = 448 + 4 * 36;
}  // namespace

// The six reals are a point (values 0 to 2) followed by a normal (3 to 5). The result is NULL_TAG
// when the normal has no usable length, so a caller that stores the result may store a null tag.
tag_t K160_cam_xform_from_point_normal(tag_t part, const double values[6]) {
  const double* point = values;
  const double* normal = values + 3;
  // The test is on the squared length, so a normal of length 1e-10 or less counts as zero. The
  // null result does not depend on the checking level; only the note does.
  if (squared3(normal) <= 1e-20) {
    if (MACH__checking_level > 0) ERROR_note(kSource, __LINE__, "The normal vector supplied is the zero vector");
    return NULL_TAG;
  }
  double m[9];
  // The normal becomes the z direction of the matrix, and its first two rows of three reals are
  // then handed on as the axes of the transform.
  MTX3_init_z(normal, m);
  return XFORM_create_doubles(part, 0, point, &m[0], &m[3], 1.0);
}

// Walks the geometry entries, numbered from 1. Kind 4 gives tag 3010 directly, while kind 2 is a
// list whose cycle records are read one by one. When several entries or records lead to the same
// index, the last one read is the last one written.
void K160_cam_convert_ptpop_geometry(Orv::PARAM* data) {
  tag_t self = data->ask_tag();
  const tag_t part = PART_ask_part_of_object(self);
  const int n = gmi138(&self);
  for (int i = 1; i <= n; ++i) {
    int kind = 0, error = 0;
    tag_t geometry = NULL_TAG;
    et0133(&self, &i, &kind, &geometry, &error);
    if (error != 0 || geometry == NULL_TAG) continue;
    if (kind == 4) {
      data->SetTag(3010, geometry);
    } else if (kind == 2) {
      int code = kCycleRecordCode;
      const int records = rm503(&geometry, &code, nullptr);
      for (int r = 1; r <= records; ++r) {
        tag_t tag = NULL_TAG;
        // The record calls take their arguments by address, so even the constants need variables.
        // Each record supplies a tag, two integers from item 2 on and six reals from item 4 on.
        int ints[2] = {0, 0}, two = 2, six = 6, item_ints = 2, item_reals = 4;
        double reals[6] = {0, 0, 0, 0, 0, 0};
        rm424(&geometry, &code, &r, &tag);
        rm422(&geometry, &code, &r, &item_ints, &two, ints);
        rm423(&geometry, &code, &r, &item_reals, &six, reals);
        // The first integer picks the target: 1 writes 856 and 3011, 2 writes 857 and 3012.
        // Records with another value are skipped.
        if (ints[0] != 1 && ints[0] != 2) continue;
        const int tag_index = ints[0] == 1 ? 856 : 857;
        if (ints[1] >= 1 && ints[1] <= 3)
          data->SetTag(tag_index, tag != NULL_TAG ? tag : K160_cam_xform_from_point_normal(part, reals));
        // The second integer is stored even when it lies outside 1 to 3. In that case the matching
        // tag index is left as it was.
        data->SetInt(ints[0] == 1 ? 3011 : 3012, ints[1]);
      }
    }
  }
}

// Replaces the old items 2, 4 and 5 by one group, bracketed by 4088 and 4089, and keeps the codes
// of the other items in order. For codes 2, 7, 4, 2 the result is 4088, 4101, 4102, 4089, 7, 4088,
// 4101, 4102, 4089.
void K160_cam_convert_ptpop_items(Orv::PARAM* data) {
  const tag_t self = data->ask_tag();
  HostArray<CAM_item_id_s> items;
  OPER_read_dialog_custom_data(self, items.count_out(), items.out());
  const int n = items.count();
  if (n <= 0) return;
  if (items.get() == nullptr) no_storage(kSource, __LINE__, "%d dialog items", n);
  const CAM_item_id_s* a = items.get();
  // Collected in a pass of its own, because the group is written at the first of these items and
  // must already name the ones that come later.
  bool has[3] = {false, false, false};  // 2, 4, 5
  for (int i = 0; i < n; ++i) {
    if (a[i].code == 2) has[0] = true;
    if (a[i].code == 4) has[1] = true;
    if (a[i].code == 5) has[2] = true;
  }
  std::vector<CAM_item_id_s> out;
  out.reserve(static_cast<std::size_t>(n) + 4);
  int maker = 0;  // the code of the item that made the group
  for (int i = 0; i < n; ++i) {
    const int code = a[i].code;
    if (code == 2 || code == 4 || code == 5) {
      // Only the code that made the first group can make another one. Items with the other two
      // codes are dropped, as the group already stands for them.
      if (maker != 0 && code != maker) continue;
      maker = code;
      out.push_back(k160_item(4088, ""));
      if (has[0]) out.push_back(k160_item(4101, ""));
      if (has[1]) out.push_back(k160_item(4102, ""));
      if (has[2]) out.push_back(k160_item(4103, ""));
      out.push_back(k160_item(4089, ""));
      continue;
    }
    out.push_back(k160_item(code, ""));
  }
  // The true count: a repeated group makes the list longer than the old one.
  OPER_write_dialog_custom_data(self, static_cast<int>(out.size()), out.data());
}

}  // namespace varnel::cam

void K160_cam_convert_ptpop_data(Orv::OLDOPR_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  K160_cam_convert_ptpop_geometry(data);
  K160_cam_convert_ptpop_items(data);
  // et0136 takes the address of a tag, so the operation number is first put into a tag_t.
  const tag_t old = old_operation;
  tag_t pset = et0136(&old, &kOne);
  if (pset == NULL_TAG) return;

  // The drilling block's integers 2 to 6 take the global integer 36 for cycle modes 1, 2.
  int error = 0, global_error = 0;
  // This call has to succeed before the global block is read below; its error is kept apart so
  // that the later calls do not overwrite it.
  et0732(&pset, &global_error);
  int drill_ints[kOldBlockInts];
  double drill_reals[kOldBlockReals];
  et0746(&pset, drill_ints, drill_reals, &error);
  if (global_error == 0 && error == 0 && (drill_ints[13] == 1 || drill_ints[13] == 2)) {
    const int global36 = zjhost::block("globap")->get_int(kGlobalInt36);
    // The new values are written back to the parameter set at once, so the second et0746 call
    // further down reads the block after this change.
    for (int i = 2; i <= 6; ++i) drill_ints[i] = global36;
    et0776(&pset, drill_ints, drill_reals);
  }

  int ints[kMillBlockInts];
  double reals[kMillBlockReals];
  et0733(&pset, ints, reals, &error);
  if (error != 0) return;
  const tag_t part = PART_ask_part_of_object(old);
  const int mode = clamp_or(ints[25], 0, 2, 0);
  data->SetInt(280, mode);
  // The direction is taken over in mode 1 only, and 1202 keeps its value when no direction can be
  // made from reals 74 to 76.
  if (mode == 1)
    if (tag_t direction = k160_direction(part, &reals[74]); direction != NULL_TAG) data->SetTag(1202, direction);
  k160_write_planes(data, part, ints, reals, true, kSource, __LINE__);

  et0746(&pset, drill_ints, drill_reals, &error);
  data->SetInt(3013, drill_ints[0] == 1 ? 1 : 0);
}
