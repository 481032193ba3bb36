// Boundary member helpers of the early boundary conversion: the boundary library's part
// geometry built from an operation's face items and written back as geometry items, the
// checks that leave conversion attributes on an operation, and small fixes of the pocket
// and cavity parameter blocks.
#include "cam_records/bndml_convert.h"

#include <cmath>

#include "cam_records/mgeom_item.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Carries boundaries between the boundary library's part geometry and the host's geometry items,
// and checks or adjusts operation parameters. One path reads items with gmib31 and builds
// boundaries from their faces; the other walks the boundary ring and loads each boundary, then its
// members, into the shared mgeom block right before a gmib01 call. The checks and fixes work on
// named global blocks, which stand in for arguments, so their contents must belong to the
// operation at hand. The block offsets in the code are byte offsets.
constexpr const char* kSource = "varnel/no/ind/bndml_convert";
constexpr int kCurveType = 9;
// Put into the twelve member reals by bndml_clear_member_block. The loaders then set some of them
// to 0.0: six for a member, four for a boundary. The rest keep this value.
constexpr double kUnset = -939.0;
// Cosine of one degree, as the old checks compare it.
constexpr double kOneDegree = 0.9998477;

// The name must be one the host has a block for, because the pointer is dereferenced at once.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
zjhost::GlobalBlock& mgeom() { return blk(varnel::cam::mgeom::kBlock); }

struct Vec {
  double x = 0, y = 0, z = 0;
};
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Three neighbouring reals, 8 bytes apart: offset 392 reads 392, 400 and 408.
Vec real3(const char* block, std::size_t offset) {
  zjhost::GlobalBlock& b = blk(block);
  return {b.get_real(offset), b.get_real(offset + 8), b.get_real(offset + 16)};
}
int swap12(int v) { return v == 1 ? 2 : v == 2 ? 1 : v; }

bool is_pocket_or_cavity(int subtype) { return subtype == 110 || subtype == 260; }

// Face, face-side and tool-position item kinds of a subtype (0 when it has none).
int face_kind(int subtype) {
  // The two related kinds follow the face kind directly, so 110 uses 10, 11 and 12, and 210 or 211
  // use 14, 15 and 16. bndml_apply_face_loops relies on this spacing.
  if (subtype == 110) return 10;
  if (subtype == 210 || subtype == 211) return 14;
  return 0;
}

// The first boundary node of the part geometry whose boundary has the entity.
BND_boundary_s* boundary_of(BND_part_geom_s* pg, tag_t entity) {
  for (RING_node_s* n = pg->boundaries != nullptr ? pg->boundaries->head : nullptr; n != nullptr; n = n->next) {
    auto* b = static_cast<BND_boundary_s*>(n->element);
    if (b != nullptr && b->entity == entity) return b;
  }
  return nullptr;
}

// The first member node, in any boundary, with the entity.
BND_member_s* member_of(BND_part_geom_s* pg, tag_t entity) {
  for (RING_node_s* n = pg->boundaries != nullptr ? pg->boundaries->head : nullptr; n != nullptr; n = n->next) {
    // Members are not in the boundary ring itself: each boundary node has its own subring, which
    // may be missing.
    RING_list_s* members = RING_ask_node_subring(pg->boundaries, n);
    for (RING_node_s* m = members != nullptr ? members->head : nullptr; m != nullptr; m = m->next) {
      auto* member = static_cast<BND_member_s*>(m->element);
      if (member != nullptr && member->entity == entity) return member;
    }
  }
  return nullptr;
}

}  // namespace

// A missing part geometry counts as nothing to do and returns 1 even for a subtype that would be
// refused. Later failures set error code 1 and return 0.
int bndml_convert_members(const int* subtype, const tag_t* operation) {
  varnel::StorageMark mark;
  try {
    BND_part_geom_s* pg = BNDGetCurrentPartGeometry();
    if (pg == nullptr) {
      CERR__set_error_code(0, "", kSource, __LINE__);
      return 1;
    }
    int kind = 0;
    if (*subtype == 110 || *subtype == 210 || *subtype == 211) kind = 1;
    if (*subtype == 310 || *subtype == 320 || *subtype == 330) kind = 3;
    if (kind == 0) {
      CERR__set_error_code(1, "Invalid operation type", kSource, __LINE__);
      return 0;
    }
    int error = 0;
    tag_t old_geometry = NULL_TAG, geometry = NULL_TAG;
    gmi136(&kind, &error, &old_geometry);
    // A failed lookup is treated like no old geometry: mode becomes 1 and the replacement step at
    // the end is left out.
    if (error != 0) old_geometry = NULL_TAG;
    const int mode = old_geometry == NULL_TAG ? 1 : 0;
    gmib00(&kind, &mode, &geometry, &error);
    if (error != 0 || geometry == NULL_TAG) {
      CERR__set_error_code(1, "", kSource, __LINE__);
      return 0;
    }
    zjhost::GlobalBlock& m = mgeom();
    // Counts only the boundaries that are written. With three boundaries of which the second has
    // no data, the members of the first get number 1 and those of the third get 2.
    int number = 1;
    const int header_class = 10;
    for (RING_node_s* n = pg->boundaries != nullptr ? pg->boundaries->head : nullptr; n != nullptr; n = n->next) {
      auto* boundary = static_cast<const BND_boundary_s*>(n->element);
      if (boundary == nullptr || !boundary->has_data) continue;
      RING_list_s* members = RING_ask_node_subring(pg->boundaries, n);
      if (members == nullptr || members->head == nullptr) continue;
      m.set_tag(varnel::cam::mgeom::kGeometry, geometry);
      bndml_load_boundary(pg, boundary);
      // The boundary goes out under class 10 before its members, which go out under the
      // operation's kind. Both use the same block, so the member loads below must come after this
      // call.
      gmib01(&header_class, &error);
      for (RING_node_s* k = members->head; k != nullptr; k = k->next) {
        if (BNDMemberIsExtended(static_cast<const BND_member_s*>(k->element))) continue;
        bndml_load_member(k, &number);
        gmib01(&kind, &error);
      }
      ++number;
    }
    // Runs after the whole ring is written, so the operation is not handed over to a half-filled
    // geometry.
    if (old_geometry != NULL_TAG) bnd_ftn_modify_oper_camgeom(operation, &old_geometry, &geometry, &kind);
    CERR__set_error_code(0, "", kSource, __LINE__);
    return 1;
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void bndml_build_part_geometry(const int* subtype, const int* value1, const int* value2, const tag_t* geometry,
                               const int* count) {
  if (*subtype != 110 && *subtype != 210 && *subtype != 211) return;
  varnel::StorageMark mark;
  try {
    BND_part_geom_s* pg = BNDGetCurrentPartGeometry();
    if (pg == nullptr) return;
    // Kept here because bndml_load_boundary later copies both values into ints 444 and 448 of a
    // solid face boundary.
    pg->values[0] = *value1;
    pg->values[1] = *value2;
    const logical was_locked = UPDATE_lock();
    // Puts the earlier lock state back if the face loop work throws. The normal path restores it
    // by hand below and then releases the guard, so it is not restored twice.
    varnel::ModeGuard lock([was_locked] { UPDATE_set_lock_state(was_locked); });
    const int trimmed = bndml_apply_face_loops(subtype, geometry, count, pg);
    UPDATE_set_lock_state(was_locked);  // a failing restore is tried again by the guard
    lock.release();
    if (trimmed != 0) CERR__set_error_code(1, "", kSource, __LINE__);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

int bndml_apply_face_loops(const int* subtype, const tag_t* geometry, const int* count, BND_part_geom_s* pg) {
  // The caller reads a nonzero result as an error, so a missing part geometry reports one.
  if (pg == nullptr) return 1;
  zjhost::GlobalBlock& m = mgeom();
  m.set_tag(varnel::cam::mgeom::kGeometry, *geometry);
  const int face = face_kind(*subtype);
  const int item_class = 2;
  // Items are numbered from 1. A subtype without a face kind skips the loop, but the trimming at
  // the end still runs.
  for (int c = 1; face != 0 && c <= *count; ++c) {
    int error = 0;
    gmib31(&item_class, &c, &error);
    if (error != 0) continue;
    const int kind = m.get_int(varnel::cam::mgeom::kItemKind);
    const tag_t entity = m.get_tag(varnel::cam::mgeom::kEntity);
    // Face items must come before the side and tool position items that name their entities: those
    // look up what is already in the part geometry, and without a match they have no effect.
    if (kind == face) {
      BND_boundary_s* b = BNDCreateInitBoundaryRing(pg->pool, entity, 1, 1, 0);
      if (b == nullptr) continue;
      BNDCreateInitBoundaryAppData(b);
      BNDConnectBoundaryToPartGeom(pg, b);
      BNDAddLoopsOnFaceToPartGeom(pg, b);
      BNDConvertFaceLoopsToBnds(pg);
    } else if (kind == face + 1) {
      if (BND_boundary_s* b = boundary_of(pg, entity)) {
        // A stored 2 gives type 2 with loop flag 0; any other value gives type 0 with loop flag 1.
        // Neither is type 1, so bndml_load_boundary takes its loop branch for such a boundary when
        // it is a solid loop.
        const bool two = m.get_int(448) == 2;
        b->type = two ? 2 : 0;
        b->loop_flag = two ? 0 : 1;
      }
    } else if (kind == face + 2) {
      if (BND_member_s* member = member_of(pg, entity)) BNDPutMemberAppToolPosition(member, m.get_int(464));
    }
  }
  return BNDTrimBoundariesFromFaceLoops(pg);
}

void bndml_ask_boundary_flag(const int* subtype, int* value) {
  *value = 0;
  if (*subtype == 110) *value = blk("pockep").get_int(296);
  if (*subtype == 260) *value = blk("cavitp").get_int(400);
}

void bndml_set_boundary_flag(const int* subtype, const int* value) {
  if (*subtype == 110) blk("pockep").set_int(296, *value);
  if (*subtype == 260) blk("cavitp").set_int(400, *value);
}

// Reads parameter set 7 into the global blocks with pe3000, adjusts it there and writes it back
// with pe4000. Other subtypes return before anything is read.
void bndml_fix_cut_region_settings(const int* subtype, const tag_t* holder) {
  if (!is_pocket_or_cavity(*subtype)) return;
  const int set = 7, read = 2, write = 0;
  zjhost::GlobalBlock& millgp = blk("millgp");
  pe3000(subtype, &set, holder, &read);
  if (*subtype == 110) {
    zjhost::GlobalBlock& pockep = blk("pockep");
    // Turns 0 into 1 first, so that the test for 1 further down also holds for parameters that had
    // no value here.
    if (pockep.get_int(304) == 0) pockep.set_int(304, 1);
    // Word 0 gives 2 and word 8 gives 0. Any other word depends on int 248: word 4 gives 3 when
    // that is 5, and 1 otherwise.
    const auto region = [&](int word) {
      if (word == 0) return 2;
      if (word == 8) return 0;
      return pockep.get_int(248) == 5 ? 3 : 1;
    };
    // Both regions must be worked out before int 248 may change from 5 to 6 below; afterwards the
    // same words would give 1 instead of 3.
    millgp.set_int(1184, region(millgp.get_int(1012)));
    millgp.set_int(1188, region(millgp.get_int(1060)));
    if (blk("globap").get_int(448) == 1 && pockep.get_int(248) == 5) pockep.set_int(248, 6);
    if (pockep.get_int(304) == 1) {
      if (millgp.get_int(1012) == 8) {
        millgp.set_real(816, millgp.get_real(560));
        pe4000(subtype, &set, holder, &write);
      } else if (millgp.get_int(1060) != 8) {
        millgp.set_real(760, 0.0);
      }
    }
    // Also covers the cases the block above passes by: int 304 other than 1, or the 8 standing in
    // int 1060 alone.
    if (millgp.get_int(1012) == 8 || millgp.get_int(1060) == 8) millgp.set_real(816, millgp.get_real(560));
  } else if (blk("cavitp").get_int(396) == 1 && millgp.get_int(1012) != 8 && millgp.get_int(1060) != 8) {
    millgp.set_real(760, 0.0);
  }
  pe4000(subtype, &set, holder, &write);
}

void bndml_check_member_range(const tag_t* operation, const tag_t* geometry, const tag_t* entity, const double range[2],
                              int* flag) {
  *flag = 0;
  // The flag is already 0 here, so a null tag, an entity that is not a curve or a failed
  // evaluation reads as in range.
  if (*operation == NULL_TAG || *geometry == NULL_TAG || *entity == NULL_TAG) return;
  if (!RM_is_rm_entity(*entity) || RM_ask_entity_type(*entity) != kCurveType) return;
  double curve[2] = {}, ends[6] = {};
  int error = 0;
  e7009(entity, curve, ends, &error);
  if (error != 0) return;
  const double tol = EQ_ask_length_tolerance();
  const double a = range[0], b = range[1], lo = curve[0], hi = curve[1];
  // A range with a above b runs backwards, so a is held against the upper end and b against the
  // lower. On a curve from 0 to 10, the range 8 to 2 is inside, while 12 to 3 is out because 12
  // exceeds 10 plus the tolerance.
  const bool out = a > b ? (a > hi + tol || b < lo - tol) : (a < lo - tol || b > hi + tol);
  if (!out) return;
  *flag = 1;
  CAM_add_attr(*operation, 3);
}

void bndml_ask_floor_direction(const tag_t* operation, const int* subtype, double v[3]) {
  // For other subtypes v is left as the caller had it.
  if (!is_pocket_or_cavity(*subtype)) return;
  zjhost::GlobalBlock& millgp = blk("millgp");
  if (millgp.get_int(1100) != 0) {
    for (std::size_t k = 0; k < 3; ++k) v[k] = millgp.get_real(592 + 8 * k);
    return;
  }
  double f[9] = {};
  int error = 0;
  const int one = 1;
  et0142(operation, &one, f, &error);
  v[0] = f[5];
  v[1] = f[8];
  // The third value is the z part of the cross product of f[3..5] and f[6..8], whose own z parts
  // are the first two values. With (1,0,0) and (0,1,0) the result is (0,0,1).
  v[2] = f[3] * f[7] - f[4] * f[6];
  // Only the first two values are replaced. If et0142 left f at its zeros, v becomes (0,1,0).
  if (error != 0) {
    v[0] = 0.0;
    v[1] = 1.0;
  }
}

void bndml_check_floor_normal(const tag_t* operation, const int* subtype) {
  if (!is_pocket_or_cavity(*subtype) || blk("millgp").get_int(1000) != 1) return;
  double v[3] = {};
  bndml_ask_floor_direction(operation, subtype, v);
  const double c = std::fabs(dot({v[0], v[1], v[2]}, real3("millgp", 0)));
  const double tol = EQ_ask_length_tolerance();
  // Parallel, opposite and perpendicular directions pass, as c is then near 1 or 0. At 45 degrees
  // c is about 0.707 and the operation gets attribute 6. This needs vectors of unit length.
  if (c > tol && std::fabs(c - 1.0) > tol) CAM_add_attr(*operation, 6);
}

void bndml_check_tool_axis(const tag_t* operation, const int* subtype) {
  if (*subtype != 110) return;
  zjhost::GlobalBlock& millgp = blk("millgp");
  zjhost::GlobalBlock& pockep = blk("pockep");
  double f[3] = {};
  bndml_ask_floor_direction(operation, subtype, f);
  const Vec v{f[0], f[1], f[2]};
  const Vec axis = real3("millgp", 392);
  const Vec reference = real3("millgp", 320);
  const double tol = EQ_ask_length_tolerance();
  const bool floor_axis = millgp.get_int(1048) == 2;
  const double d = floor_axis ? dot(v, axis) : dot(reference, axis);
  // The sign does not matter here: an axis pointing the opposite way also counts as aligned.
  if (std::fabs(std::fabs(d) - 1.0) > tol) blk("globap").set_int(644, -1);
  if (floor_axis) return;
  const double c = dot(v, reference);
  // This comparison keeps the sign. Two degrees apart gives 0.99939 and attribute 1, and so does
  // an exactly opposite direction with c at -1, which may then get attribute 2 as well.
  if (c < kOneDegree) CAM_add_attr(*operation, 1);
  const int cut = pockep.get_int(248);
  if ((cut == 5 || cut == 6) && std::fabs(c + 1.0) <= tol) {
    CAM_add_attr(*operation, 2);
    // With the direction reversed, the codes 1 and 2 trade places; other codes stay. Int 1084
    // picks which pocket word is swapped too: 3 takes int 244, 2 takes int 252.
    millgp.set_int(1032, swap12(millgp.get_int(1032)));
    const int side = millgp.get_int(1084);
    if (side == 3) pockep.set_int(244, swap12(pockep.get_int(244)));
    if (side == 2) pockep.set_int(252, swap12(pockep.get_int(252)));
  }
}

void bndml_clear_member_block() {
  zjhost::GlobalBlock& m = mgeom();
  m.set_tag(varnel::cam::mgeom::kEntity, NULL_TAG);
  m.set_int(492, 0);
  for (std::size_t k = 0; k < 12; ++k) {
    m.set_int(varnel::cam::mgeom::kInts + 4 * k, 0);
    m.set_real(varnel::cam::mgeom::kReals + 8 * k, kUnset);
  }
}

void bndml_clear_boundary_block() {
  bndml_clear_member_block();
  zjhost::GlobalBlock& m = mgeom();
  m.set_int(500, 0);
  for (std::size_t k = 0; k < 15; ++k) m.set_real(8 * k, 0.0);
  for (std::size_t off = 504; off <= 520; off += 4) m.set_int(off, 0);
}

void bndml_load_member(const RING_node_s* node, const int* boundary_number) {
  bndml_clear_member_block();
  const auto* member = node != nullptr ? static_cast<const BND_member_s*>(node->element) : nullptr;
  if (member == nullptr) return;
  zjhost::GlobalBlock& m = mgeom();
  m.set_tag(varnel::cam::mgeom::kEntity, member->entity);
  m.set_int(444, *boundary_number);
  // A local copy, so packing the tool position into it for the item leaves the member's own flags
  // as they are.
  int flags = member->flags;
  const int first = 3, width = 3;
  mbtin(&flags, &first, &width, &member->tool_position);
  m.set_int(500, flags);
  for (std::size_t k = 0; k < 6; ++k) {
    m.set_real(8 * k, member->reals[k]);
    m.set_real(varnel::cam::mgeom::kReals + 8 * k, 0.0);
  }
}

void bndml_load_boundary(const BND_part_geom_s* pg, const BND_boundary_s* boundary) {
  // Clearing comes before the null test, so a missing boundary leaves an empty block and not the
  // values of the previous one.
  bndml_clear_boundary_block();
  if (pg == nullptr || boundary == nullptr) return;
  zjhost::GlobalBlock& m = mgeom();
  tag_t entity = NULL_TAG;
  int value = 0, plane_type = 0;
  double reals[4], first = 0, second = 0, plane[12];
  BNDRetrieveGlobal(pg, boundary, &entity, &value, &plane_type, reals, &first, &second, plane);
  m.set_tag(varnel::cam::mgeom::kEntity, entity);
  m.set_int(504, value);
  m.set_int(508, plane_type);
  for (std::size_t k = 0; k < 4; ++k) m.set_real(120 + 8 * k, reals[k]);
  m.set_real(152, first);
  m.set_real(160, second);
  for (std::size_t k = 0; k < 6; ++k) m.set_real(176 + 8 * k, plane[k]);
  const double origin[3] = {0.0, 0.0, 0.0};
  double distance = 0.0;
  int sense = 1;
  h6381(origin, &plane[6], &plane[9], &distance, &sense);
  // The distance of the plane from the origin gets its sign from the sense: 5.0 with sense -1 is
  // stored as -5.0.
  m.set_real(168, sense < 0 ? -distance : distance);
  m.set_int(varnel::cam::mgeom::kItemKind, boundary->type);
  if (boundary->type == 1 && BNDBoundaryIsSolidFace(boundary)) {
    m.set_int(444, pg->values[0]);
    m.set_int(448, pg->values[1]);
  } else if (boundary->type != 1 && BNDBoundaryIsSolidLoop(boundary)) {
    m.set_int(444, boundary->loop_flag);
  }
  for (std::size_t off = 452; off <= 464; off += 4) m.set_int(off, 0);
  for (std::size_t k = 0; k < 4; ++k) m.set_real(varnel::cam::mgeom::kReals + 8 * k, 0.0);
}
