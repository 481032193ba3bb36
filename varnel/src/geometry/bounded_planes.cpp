// Bounded planes of parts saved before version 8, rebuilt on their loops: every
// boundary curve is mapped into the plane's parameter space, chained in its loop with
// its sense, and the loops go onto a new plane that replaces the old one.
#include "geometry/bounded_planes.h"

#include <algorithm>
#include <vector>

#include "geometry/fixsrf.h"
#include "geometry/legacy_geometry.h"
#include "geometry/old_curves.h"
#include "geometry/plane_space.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
using varnel::geo::kBplaneIntCode;
using varnel::geo::kBplaneLoopCode;
using varnel::geo::kBplaneRealCode;
using varnel::geo::kLoopMemberCode;
constexpr int kPlaneType = 22;
constexpr int kRemovedCode = 67648;
constexpr int kMemberBackReference = 536939073;
constexpr int kOtherUses[] = {536938401, 536938625, 536938593};
constexpr int kCondemned = 2;
constexpr std::size_t kCdcomWord = 524;
constexpr std::size_t kAcomWord = 4872;
constexpr double kMappingTolerance = 0.01;
const int kOne = 1;
const int kZero = 0;
const double kZeroReal = 0.0;

int records_of(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// A member curve is copied unless it is a condemned curve that this member alone uses.
bool used_elsewhere(tag_t curve) {
  if (es0022(&curve) != kCondemned || records_of(curve, kMemberBackReference) > 1) return true;
  return std::any_of(std::begin(kOtherUses), std::end(kOtherUses),
                     [curve](int code) { return records_of(curve, code) > 0; });
}

void unshare_boundary_curves(tag_t plane) {
  const int loops = es_count_bplane_loops(&plane);
  for (int i = 1; i <= loops; ++i) {
    tag_t loop = NULL_TAG;
    es_ask_bplane_loop(&plane, &i, &loop);
    if (loop == NULL_TAG) continue;
    const int members = es_count_loop_members(&loop);
    for (int j = 1; j <= members; ++j) {
      tag_t curve = NULL_TAG;
      rm424(&loop, &kLoopMemberCode, &j, &curve);
      if (curve == NULL_TAG || !used_elsewhere(curve)) continue;
      tag_t copy = NULL_TAG;
      k7410(&curve, &copy);
      rm434(&loop, &kLoopMemberCode, &kMemberBackReference, &j, &copy);
    }
  }
}

// The sense of a member along its loop: +1 when the curve's tangent at the member's
// point turns onto the member's direction counter-clockwise in the plane.
int member_sense(tag_t plane, const double matrix[9], tag_t curve, const double point[2], const double direction[2]) {
  double height = 0.0;
  es2216(&plane, &height);
  const double local[3] = {point[0], point[1], height};
  double model[3], nearest[3], t = 0.0;
  h105(matrix, local, model);
  em36(&curve, model, nearest, &t);
  double range[2], ends[6], tangent[3], in_plane[3], cross[3];
  int error = 0;
  e7009(&curve, range, ends, &error);
  e7001(&t, tangent);
  h100(matrix, tangent, in_plane);
  vunt3(in_plane);
  const double along[3] = {direction[0], direction[1], 0.0};
  vcru3(in_plane, along, cross);
  return cross[2] > 0.0 ? 1 : -1;
}

void widen(double box[4], const double curve_box[4]) {
  box[0] = std::min(box[0], curve_box[0]);
  box[1] = std::max(box[1], curve_box[1]);
  box[2] = std::min(box[2], curve_box[2]);
  box[3] = std::max(box[3], curve_box[3]);
}
}  // namespace

void bplane_rebuild_loops(tag_t* plane, int kind[4], int* matrix_ref, tag_t* new_plane) {
  int flags = 0;
  const int bit0 = 0, bit2 = 2;
  if (kind[0] == 1) mbtst(&flags, &bit0);
  if (kind[3] == 1) mbtst(&flags, &bit2);
  const double unit_box[4] = {0.0, 1.0, 0.0, 1.0};
  // The kind record's words from the second on go with the plane (the host keeps the first).
  es7100(plane, &kPlaneType, unit_box, nullptr, matrix_ref, kind + 1, &flags, &kOne, &kZero, new_plane);
  es7104(plane, &kZero, &kZeroReal, &kZero, &kZeroReal);

  double box[4] = {1e10, -1e10, 1e10, -1e10};
  double matrix[9];
  es0016(plane, matrix);
  const int loops = es_count_bplane_loops(plane);
  // Each loop and member done is removed, so the next one is always record 1.
  for (int i = 1; i <= loops; ++i) {
    tag_t loop = NULL_TAG;
    es_ask_bplane_loop(plane, &kOne, &loop);
    tag_t first = NULL_TAG, last = NULL_TAG;
    const int members = loop == NULL_TAG ? 0 : es_count_loop_members(&loop);
    for (int j = 1; j <= members; ++j) {
      tag_t curve = NULL_TAG;
      double point[2], direction[2];
      es_ask_loop_member(&loop, &kOne, &curve, point, direction);
      // A member that names no curve (a broken record) maps to nothing.
      int sense = 1;
      tag_t mapped = NULL_TAG;
      double curve_box[4] = {1e10, -1e10, 1e10, -1e10};
      if (curve != NULL_TAG) {
        sense = member_sense(*plane, matrix, curve, point, direction);
        CURVE_transform_by_type(&curve, matrix, &kMappingTolerance, new_plane, &mapped, curve_box);
      }
      // A member that maps to no curve (a point) takes no place in the loop.
      if (mapped != NULL_TAG) {
        widen(box, curve_box);
        if (first == NULL_TAG)
          first = mapped;
        else
          es7206(&last, &mapped);
        last = mapped;
        es7223(&mapped, &sense);
      }
      rm310(&loop, &kLoopMemberCode, &kOne);
    }
    if (first != NULL_TAG) {
      es7206(&last, &first);
      const int loop_kind = i == 1 ? 1 : 2;
      es7102(new_plane, &loop_kind, &first);
    }
    if (loop != NULL_TAG) RM_condemn_entity(loop);
    rm310(plane, &kBplaneLoopCode, &kOne);
  }
  es7154(new_plane, box);
}

void bplane_convert_pre_v5(tag_t* plane, int* current_revision, int* version, tag_t* new_plane) {
  (void)current_revision;
  if (*version > 4) return;
  RebuildFlagBracket rebuilding;
  unshare_boundary_curves(*plane);

  // The frame: the plane's offset along its normal, at scale 1.
  double matrix[9], offset = 0.0;
  es0016(plane, matrix);
  if (records_of(*plane, kBplaneRealCode) > 0) es_ask_bplane_real(plane, &offset);
  const double along_normal[3] = {0.0, 0.0, offset};
  double origin[3];
  h105(matrix, along_normal, origin);
  const double scale = 1.0;
  es2202(plane, origin, &scale);

  int kind[4] = {0, 0, 0, 1};
  if (records_of(*plane, kBplaneIntCode) > 0) es_ask_bplane_int(plane, &kind[0]);
  int matrix_ref = es1618(plane);

  if (records_of(*plane, kBplaneRealCode) > 0) rm222(plane, &kBplaneRealCode, &kOne, &kOne);
  if (records_of(*plane, kBplaneIntCode) > 0) rm222(plane, &kBplaneIntCode, &kOne, &kOne);
  rm221(plane, &kRemovedCode);

  bplane_rebuild_loops(plane, kind, &matrix_ref, new_plane);
  fixsrf_replace_by_bounded_plane(*plane, *new_plane);
}

void convert_bounded_planes(int* current_revision, int* version) {
  if (*version <= 4) zjhost::block("acom")->set_int(kAcomWord, zjhost::block("cdcom")->get_int(kCdcomWord));
  if (*version > 7) return;
  // The planes of the part as it was: the new planes join the same type.
  std::vector<tag_t> planes;
  tag_t plane = NULL_TAG;
  int state = 0;
  for (rm610(&kPlaneType, &plane, &state); plane != NULL_TAG; rm611(&plane, &state)) planes.push_back(plane);
  for (tag_t p : planes) {
    tag_t new_plane = NULL_TAG;
    if (*version <= 4)
      bplane_convert_pre_v5(&p, current_revision, version, &new_plane);
    else
      bplane_convert_v5_to_v7(p, NULL_TAG, version, &new_plane);
  }
}
