// Machining data that refers to a converted face by its parameters: points, boxes,
// directions, start corners and cutting sides of the CAM geometry items on the face,
// carried over to the parameterisation of the face's new surface.
#include <cstddef>

#include "cam_records/corner_codes.h"
#include "cam_records/drive_geometry.h"
#include "cam_records/mgeom_item.h"
#include "cam_records/tag_set.h"
#include "geometry/face_param_maps.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace mg = varnel::cam::mgeom;

// Record-code indexes: the CAM entities whose drive items may refer to the face and
// their items; the CAM entities with box items on the face.
constexpr int kDriveOwnersIndex = 1279;
constexpr int kDriveItemsIndex = 1278;

// Item types at 448 and 452.
constexpr int kParameterPoint = 230;
constexpr int kDirection = 240;
// Item classes at 444: surface-contour items, and the class an item of 211 becomes.
constexpr int kContourClass = 210;
constexpr int kContourClassOld = 211;
constexpr int kContourClassNew = 212;

struct Orientation {
  int swap = 0, u_reversed = 0, v_reversed = 0;
  bool identity() const { return swap == 0 && u_reversed == 0 && v_reversed == 0; }
  int index() const { return swap * 4 + u_reversed * 2 + v_reversed; }
};

// Side codes 1..4 of a surface-contour item when only one of its side pairs is set:
// that pair's two codes exchange under the orientations of kOneSideOrientations
// (no swap with u or v reversed; swap with neither reversed), none otherwise. With both
// pairs set the codes follow the direction-code permutation of the orientation.
struct OneSideRow {
  int f1, f2;
  int codes[4];
};
constexpr OneSideRow kOneSideRows[] = {
    {0, 1, {1, 2, 4, 3}},
    {1, 0, {2, 1, 3, 4}},
};
// Bit per orientation index (swap * 4 + u reversal * 2 + v reversal).
constexpr unsigned kOneSideOrientations = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);

// The side permutation of the flags and orientation; null when the codes stay.
const int* side_row(int f1, int f2, const Orientation& o) {
  if (f1 == 1 && f2 == 1) return varnel::cam::kDirectionCodePermutations[o.index()];
  if ((kOneSideOrientations & (1u << o.index())) == 0) return nullptr;
  for (const OneSideRow& row : kOneSideRows)
    if (row.f1 == f1 && row.f2 == f2) return row.codes;
  return nullptr;
}

// A corner code through a row of the corner table; a code outside 1..8 stays.
int corner_through(const int* row, int code) { return row != nullptr && code >= 1 && code <= 8 ? row[code - 1] : code; }

double real_at(const zjhost::GlobalBlock& m, std::size_t at) { return m.get_real(at); }

// Re-orients the drive item now in the image; false when it is none of the kinds that
// carry face parameters (then it is not written back).
bool reorient_drive_item(zjhost::GlobalBlock& m, const KC_linear_param_map* map, const Orientation& o) {
  const int item_class = m.get_int(mg::kDriveKind);
  const int first = m.get_int(mg::kDrive1), second = m.get_int(mg::kDrive2);
  int error = 0;
  if (item_class == kContourClass || item_class == kContourClassOld) {
    // E: the cutting sides.
    if (const int* row = side_row(m.get_int(mg::kDrive5), m.get_int(mg::kDrive6), o)) {
      for (std::size_t at : {mg::kDrive1, mg::kDrive3}) {
        const int code = m.get_int(at);
        if (code >= 1 && code <= 4) m.set_int(at, row[code - 1]);
      }
    }
    if (item_class == kContourClassOld) m.set_int(mg::kDriveKind, kContourClassNew);
    return true;
  }
  if (first == kParameterPoint && second == kParameterPoint) {
    // A: the box spanned by the two points, and the start corner.
    const double box[4] = {real_at(m, mg::kReal1), real_at(m, mg::kReal3), real_at(m, mg::kReal2),
                           real_at(m, mg::kReal4)};
    double out[4] = {box[0], box[1], box[2], box[3]};
    kc_map_box_linear(box, map, out, &error);
    if (error == 0) {
      m.set_real(mg::kReal1, out[0]);
      m.set_real(mg::kReal2, out[2]);
      m.set_real(mg::kReal3, out[1]);
      m.set_real(mg::kReal4, out[3]);
    }
    m.set_int(mg::kDrive3,
              corner_through(varnel::cam::corner_code_row(o.swap, o.u_reversed, o.v_reversed), m.get_int(mg::kDrive3)));
    return true;
  }
  if (first == kParameterPoint || second == kParameterPoint) {
    // B: the first point (and the start corner of a set point or side pair); C: the
    // second point.
    const std::size_t u_at = first == kParameterPoint ? mg::kReal1 : mg::kReal3;
    const double in[2] = {real_at(m, u_at), real_at(m, u_at + 8)};
    double out[2] = {in[0], in[1]};
    kc_map_point_linear(in, map, out, &error);
    if (error == 0) {
      m.set_real(u_at, out[0]);
      m.set_real(u_at + 8, out[1]);
    }
    if (first == kParameterPoint && (m.get_int(mg::kDrive4) == 1 || m.get_int(mg::kDrive5) == 1) && !o.identity())
      m.set_int(mg::kDrive3, corner_through(varnel::cam::corner_code_row(0, 0, 1), m.get_int(mg::kDrive3)));
    return true;
  }
  if (first == kDirection) {
    // D: a direction and its sense.
    const double in[2] = {real_at(m, mg::kReal1), real_at(m, mg::kReal2)};
    double out[2];
    m.set_int(mg::kDrive2, varnel::cam::reorient_direction(o.swap, o.u_reversed, o.v_reversed, in, out, second));
    m.set_real(mg::kReal1, out[0]);
    m.set_real(mg::kReal2, out[1]);
    return true;
  }
  return false;
}

}  // namespace

int cam_reorient_surface_references(tag_t* new_face, KC_linear_param_map* map) {
  const tag_t face = *new_face;
  Orientation o;
  int error = 0;
  kc_ask_linear_map_orientation(map, &o.swap, &o.u_reversed, &o.v_reversed, &error);
  if (error != 0) return error;
  o.swap = o.swap != 0 ? 1 : 0;
  o.u_reversed = o.u_reversed != 0 ? 1 : 0;
  o.v_reversed = o.v_reversed != 0 ? 1 : 0;

  zjhost::GlobalBlock& m = *zjhost::block(mg::kBlock);
  const int owners_code = RM__record_type_codes[kDriveOwnersIndex];
  const int items_code = RM__record_type_codes[kDriveItemsIndex];
  const int owners = rm503(&face, &owners_code, nullptr);
  // The face holds one back-reference per item: each entity is walked once, so that
  // no item is carried over twice.
  varnel::cam::TagSet walked;
  for (int k = 1; k <= owners; ++k) {
    const tag_t entity = cam_entity_of_back_pointer(face, owners_code, k);
    if (entity == NULL_TAG || !walked.insert(entity)) continue;
    m.set_tag(mg::kGeometry, entity);
    const int items = rm503(&entity, &items_code, nullptr);
    for (int i = 1; i <= items; ++i) {
      int item_error = 0;
      gmib31(&mg::kDriveItems, &i, &item_error);
      if (item_error != 0 || m.get_tag(mg::kEntity) != face) continue;
      if (!reorient_drive_item(m, map, o)) continue;
      const int mode = mg::kDriveItems;
      gmib61(&mg::kDriveItems, &i, &mode, &item_error);
    }
  }

  // Box items: each mapped once, as the record-era CAM conversion does.
  cam_reorient_unmapped_box_items(face, [map](const double in[4], double out[4]) {
    int box_error = 0;
    kc_map_box_linear(in, map, out, &box_error);
    return box_error == 0;
  });
  return 0;
}
