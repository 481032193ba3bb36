// Start corners, directions, points and boxes of machining data carried from an old
// face's parameter space into that of its converted solid face.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cam_records/cam_accessors.h"
#include "cam_records/corner_codes.h"
#include "cam_records/drive_geometry.h"
#include "cam_records/mgeom_item.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using namespace varnel::cam;

namespace {

// The face's parameter map; false (error set) when it cannot be built.
bool face_map(const tag_t* face, KC_face_param_map* map, tag_t* reference, int* error) {
  double value = 0.0;
  // The reference tag has to be fetched first, since the map is built between it and the face. The
  // real that comes with it is not used.
  es_ask_ref_tag_and_real(face, reference, &value);
  kc_init_face_param_map(*reference, *face, map, error);
  return *error == 0;
}

struct Orientation {
  int swap = 0, u_reversed = 0, v_reversed = 0;
  bool identity() const { return swap == 0 && u_reversed == 0 && v_reversed == 0; }
};

bool orientation_of(const KC_face_param_map& map, Orientation* o, int* error) {
  int s = 0, u = 0, v = 0;
  kc_ask_face_map_orientation(&map, &s, &u, &v, error);
  if (*error != 0) return false;
  // The flags are brought to exactly 0 or 1, because later code compares them with 1 and builds a
  // table index from them.
  o->swap = s != 0 ? 1 : 0;
  o->u_reversed = u != 0 ? 1 : 0;
  o->v_reversed = v != 0 ? 1 : 0;
  return true;
}

// The face's orientation; false (error set) without map or orientation.
bool face_orientation(const tag_t* face, Orientation* o, int* error) {
  KC_face_param_map map;
  tag_t reference = NULL_TAG;
  return face_map(face, &map, &reference, error) && orientation_of(map, o, error);
}

bool is_corner_code(int code) { return code >= 1 && code <= 8; }

}  // namespace

// *code_out is written only on success. When there is a row for the orientation, a code outside 1
// to 8 also leaves it as it was, so the caller should give it a value beforehand or pass the same
// variable for both.
void cam_reorient_corner_code(const tag_t* face, const int* code_in, int* code_out, int* error) {
  Orientation o;
  if (!face_orientation(face, &o, error)) return;
  const int* row = corner_code_row(o.swap, o.u_reversed, o.v_reversed);
  if (row == nullptr)
    *code_out = *code_in;
  else if (is_corner_code(*code_in))
    *code_out = row[*code_in - 1];
}

void cam_reorient_corner_code_strip(const tag_t* face, const int* code_in, int* code_out, int* error) {
  Orientation o;
  if (!face_orientation(face, &o, error)) return;
  if (o.identity())
    *code_out = *code_in;
  else if (is_corner_code(*code_in))
    *code_out = kStripCornerCodes[*code_in - 1];
}

// Changes the two codes in place. An error from the map is not reported; the codes then stay as
// they are.
void cam_reorient_direction_codes(const tag_t* face, int* first, int* second, const int* u_flag, const int* v_flag) {
  Orientation o;
  int error = 0;
  if (!face_orientation(face, &o, &error)) return;
  const bool u_on = *u_flag == 1, v_on = *v_flag == 1;
  int p[4] = {1, 2, 3, 4};
  if (u_on && v_on) {
    // The three flags form a row number from 0 to 7: swap 1, u_reversed 0 and v_reversed 1 select
    // row 5.
    const int* row = kDirectionCodePermutations[o.swap * 4 + o.u_reversed * 2 + o.v_reversed];
    for (int k = 0; k < 4; ++k) p[k] = row[k];
  } else if (u_on || v_on) {
    // With only one direction on, its two codes change places or nothing happens. They do so for a
    // reversal without swap or a swap without reversal; swap together with a reversal leaves them.
    // For u alone, codes 1 and 2 are exchanged while 3 and 4 stay.
    const bool t = (o.swap == 0 && (o.u_reversed == 1 || o.v_reversed == 1)) ||
                   (o.swap == 1 && o.u_reversed == 0 && o.v_reversed == 0);
    if (!t) return;
    if (u_on) std::swap(p[0], p[1]);
    if (v_on) std::swap(p[2], p[3]);
  } else {
    return;
  }
  for (int* code : {first, second})
    if (*code >= 1 && *code <= 4) *code = p[*code - 1];
}

void cam_reorient_point(const tag_t* face, const double in[2], double out[2], int* error) {
  KC_face_param_map map;
  tag_t reference = NULL_TAG;
  if (!face_map(face, &map, &reference, error)) return;
  // The mapping goes to a local copy, so `out` changes only on success and may be the same array
  // as `in`.
  double mapped[2] = {in[0], in[1]};
  kc_map_face_point(in, &map, mapped, error);
  if (*error == 0) {
    out[0] = mapped[0];
    out[1] = mapped[1];
  }
  // Runs even when the point itself could not be mapped, as it needs only the map. Its own
  // failures do not reach *error.
  cam_reorient_face_items(face, &map);
}

void cam_reorient_box(const tag_t* face, const double in[4], double out[4], int* error) {
  KC_face_param_map map;
  tag_t reference = NULL_TAG;
  if (!face_map(face, &map, &reference, error)) return;
  double mapped[4] = {in[0], in[1], in[2], in[3]};
  kc_map_face_box(in, &map, mapped, error);
  if (*error == 0) std::memcpy(out, mapped, sizeof mapped);
  cam_reorient_face_items(face, &map);
}

void cam_reorient_start_point(const tag_t* face, const double in[2], double out[2], const int* code_in,
                              int* code_out, int* error) {
  KC_face_param_map map;
  tag_t reference = NULL_TAG;
  if (!face_map(face, &map, &reference, error)) return;
  Orientation o;
  if (orientation_of(map, &o, error))
    *code_out = reorient_direction(o.swap, o.u_reversed, o.v_reversed, in, out, *code_in);
  // The edge records move from the reference to the face whether or not the orientation was found;
  // only a failed map prevents it.
  if (reference != NULL_TAG) kc_move_edge_records(reference, *face);
  cam_reorient_face_items(face, &map);
}

void cam_reorient_face_items(const tag_t* face, const KC_face_param_map* map) {
  cam_reorient_unmapped_box_items(*face, [map](const double in[4], double out[4]) {
    // Each box has its own error value, so one that cannot be mapped is skipped without stopping
    // the walk or reporting to the caller.
    int error = 0;
    kc_map_face_box(in, map, out, &error);
    return error == 0;
  });
}

tag_t cam_entity_of_back_pointer(tag_t face, int code, int k) {
  // A record cut short in an old part names nothing.
  if (RM_ask_record_length(face, code, k) < 1) return NULL_TAG;
  tag_t entity = NULL_TAG;
  const int one = 1;
  rm407(&face, &code, &k, &one, &entity);
  return entity;
}

// Follows the face's back pointers to the geometry entities and goes through their box items,
// mapping those that belong to this face and are not yet marked. The mark is what lets several
// reorient calls for one face come here without mapping a box twice.
void cam_reorient_unmapped_box_items(tag_t face, const std::function<bool(const double*, double*)>& map_box) {
  zjhost::GlobalBlock& image = *zjhost::block(mgeom::kBlock);
  // The caller's item is in the image again on every exit: the walk below reads other
  // items into it.
  struct Restore {
    zjhost::GlobalBlock& image;
    std::vector<unsigned char> saved;
    ~Restore() { std::memcpy(image.data(), saved.data(), saved.size()); }
  } restore{image, std::vector<unsigned char>(image.data(), image.data() + image.size())};
  const int back_code = RM__record_type_codes[1299];
  const int item_code = RM__record_type_codes[1298];
  const int owners = rm503(&face, &back_code, nullptr);
  for (int k = 1; k <= owners; ++k) {
    const tag_t geometry = cam_entity_of_back_pointer(face, back_code, k);
    if (geometry == NULL_TAG) continue;
    // gmib31 is given only the item kind and number, so the geometry must already stand in the
    // image.
    image.set_tag(mgeom::kGeometry, geometry);
    const int items = rm503(&geometry, &item_code, nullptr);
    for (int i = 1; i <= items; ++i) {
      int error = 0;
      gmib31(&mgeom::kBoxItems, &i, &error);
      if (error != 0 || image.get_tag(mgeom::kEntity) != face || image.get_int(mgeom::kItemKind) == 1) continue;
      double box[4], mapped[4];
      for (int b = 0; b < 4; ++b) box[b] = image.get_real(mgeom::kReals + 8 * static_cast<std::size_t>(b));
      // A box that fails to map is left unmarked and unchanged, so a later call can try it again.
      if (!map_box(box, mapped)) continue;
      for (int b = 0; b < 4; ++b) image.set_real(mgeom::kReals + 8 * static_cast<std::size_t>(b), mapped[b]);
      // The mark is set in the image before gmib61 is called, so that it goes with the new box
      // values.
      image.set_int(mgeom::kItemKind, 1);
      const int mode = 2;
      gmib61(&mgeom::kBoxItems, &i, &mode, &error);
    }
  }
}
