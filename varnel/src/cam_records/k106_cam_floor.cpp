// V10.6 floor checks of pocketing operations (subtype 110): after their boundaries
// are converted, the boundary planes are compared with the tool axis and the floor
// direction, and boundaries off the floor level are moved to it with their members
// re-projected into the new plane. What was found is left on the operation as
// conversion attributes: 7 (first boundary not normal to the tool axis), 4 (reference
// normal not along the floor direction), 5 (a boundary to move has an unusable member).
#include <cmath>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kGroupList = 1676;
constexpr int kGroupMembers = 1512;
constexpr int kMember = 1582;
constexpr int kOldMembers = 1278;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
int code_at(int index) { return RM__record_type_codes[index]; }
int count_of(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec real3(zjhost::GlobalBlock& b, std::size_t offset) {
  return {b.get_real(offset), b.get_real(offset + 8), b.get_real(offset + 16)};
}
bool parallel(const Vec& a, const Vec& b) { return !(length(cross(a, b)) > EQ_ask_length_tolerance()); }

// The plane of a boundary from its header: normal (first axis x second axis) and point.
struct Plane {
  Vec normal;
  Vec point;
};
Plane plane_of(const K106BoundaryHeader& h) {
  const double* r = h.reals;
  Plane p;
  p.normal = cross({r[3], r[4], r[5]}, {r[6], r[7], r[8]});
  double point[3];
  h636(&r[3], &r[2], point);
  p.point = {point[0], point[1], point[2]};
  return p;
}

// An object a member can be re-projected from: it exists, is awake and is no stub.
bool usable(tag_t object) {
  if (object == NULL_TAG) return false;
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
  if (o == nullptr || OM_is_stub(o)) return false;
  return !(RM_is_rm_entity(object) && RM_ask_sleep_state(object));
}

tag_t first_link(tag_t entity, int code, int record) {
  tag_t tag = NULL_TAG;
  int one = 1;
  rm407(&entity, &code, &record, &one, &tag);
  return tag;
}

std::vector<tag_t> members_of(tag_t boundary) {
  int code = code_at(kGroupMembers);
  std::vector<tag_t> out;
  for (int i = 1, n = count_of(boundary, code); i <= n; ++i) out.push_back(first_link(boundary, code, i));
  return out;
}

tag_t member_object(tag_t member) {
  int code = code_at(kMember);
  return member != NULL_TAG && count_of(member, code) > 0 ? first_link(member, code, 1) : NULL_TAG;
}

// The tool axis: the millgp vector, or for a face-normal axis the normal of the first
// face member of the operation's part geometry (kind 2) at the millgp point, read
// through the mgeom block.
Vec tool_axis(zjhost::GlobalBlock& mg) {
  Vec v = real3(mg, 392);
  int axis = mg.get_int(1052);
  if (axis != 1 && axis != 3) return v;
  int kind = 2, error = 0;
  tag_t geometry = NULL_TAG;
  gmi136(&kind, &error, &geometry);
  if (geometry == NULL_TAG) return v;
  zjhost::GlobalBlock& mgeom = blk("mgeom");
  int code = code_at(kOldMembers), twelve = 12, ritem = 2, iitem = 50;
  for (int h = 1, n = count_of(geometry, code); h <= n; ++h) {
    double reals[12];
    int ints[12];
    tag_t face = first_link(geometry, code, h);
    rm423(&geometry, &code, &h, &ritem, &twelve, reals);
    rm422(&geometry, &code, &h, &iitem, &twelve, ints);
    for (int k = 0; k < 12; ++k) {
      mgeom.set_real(248 + 8 * static_cast<std::size_t>(k), reals[k]);
      mgeom.set_int(440 + 4 * static_cast<std::size_t>(k), ints[k]);
    }
    mgeom.set_tag(488, face);
    if (mgeom.get_int(440) != 1) continue;
    // The first face member decides: a sleeping or stub face keeps the millgp vector.
    if (!usable(face)) return v;
    const double point[3] = {mg.get_real(416), mg.get_real(424), mg.get_real(432)};
    double normal[3];
    int status = 0;
    pxnorm(&face, point, normal, &status);
    if (status == 1) v = {normal[0], normal[1], normal[2]};
    return v;
  }
  return v;
}

Vec floor_direction(tag_t operation, zjhost::GlobalBlock& mg, const Vec& v) {
  int kind = mg.get_int(1100);
  if (kind == 1) return real3(mg, 592);
  if (kind == 2) return v;
  double f[9];
  int one = 1, error = 0;
  et0142(&operation, &one, f, &error);
  double third = f[3] * f[7] - f[4] * f[6];
  if (error != 0) return {0.0, 1.0, third};
  return {f[5], f[8], third};
}

// Re-projects a member into the new plane of its boundary: its placement values
// (mid point and direction in plane coordinates) from the end data of its curve.
void reproject_member(tag_t member, const double plane[9]) {
  tag_t object = member_object(member);
  tag_t curve = object, temporary = NULL_TAG;
  if (BNDMemberIsSolidBcurveEdge(object, &temporary) && temporary != NULL_TAG) curve = temporary;
  double range[2], ends[6];
  int error = 0;
  e7009(&curve, range, ends, &error);
  if (temporary != NULL_TAG) UPDATE_log_entity_to_delete(temporary);
  if (error != 0) return;
  double start[2], end[2];
  ba106(&ends[0], plane, start);
  ba106(&ends[3], plane, end);
  int code = code_at(kMember), one = 1, item6 = 6, four = 4;
  const double placement[4] = {(start[0] + end[0]) / 2.0, (start[1] + end[1]) / 2.0, end[0] - start[0],
                               end[1] - start[1]};
  rm433(&member, &code, &one, &item6, &four, placement);
}

// Moves a boundary to the level E along the floor direction d.
void move_boundary(tag_t boundary, K106BoundaryHeader h, double e, const Vec& d) {
  Vec normal = cross({h.reals[3], h.reals[4], h.reals[5]}, {h.reals[6], h.reals[7], h.reals[8]});
  h.reals[2] = dot(normal, d) < 0 ? -e : e;
  h.ints[1] = 0;
  K106_cam_write_header(boundary, h);
  K106_cam_read_header(boundary, &h);
  double point[3];
  h636(&h.reals[3], &h.reals[2], point);
  const double plane[9] = {point[0],   point[1],   point[2],   h.reals[3], h.reals[4],
                           h.reals[5], h.reals[6], h.reals[7], h.reals[8]};
  for (tag_t member : members_of(boundary)) reproject_member(member, plane);
}

}  // namespace

void K106_cam_convert_oper_110(tag_t operation) {
  K106_cam_convert_boundary(operation, 110);
  K106_cam_check_floor_110(operation);
}

void K106_cam_check_floor_110(tag_t operation) {
  blk("edblkp").set_tag(0, operation);
  int subtype = 110, six = 6, one = 1;
  pe3000(&subtype, &six, &operation, &one);
  int kind = 5, error = 0;
  tag_t geometry = NULL_TAG;
  gmi136(&kind, &error, &geometry);
  if (geometry == NULL_TAG) return;
  int entries = count_of(geometry, code_at(kGroupList));
  int number = 0;
  tag_t first = K106_cam_nth_boundary(geometry, 1, &number);
  if (entries < 1 || first == NULL_TAG || number != 1) return;

  K106BoundaryHeader h1;
  K106_cam_read_header(first, &h1);
  const Plane p1 = plane_of(h1);
  zjhost::GlobalBlock& mg = blk("millgp");
  const Vec v = tool_axis(mg);
  Vec ref_normal = p1.normal, ref_point = p1.point;
  if (mg.get_int(1116) == 1) {
    ref_normal = v;
    ref_point = real3(mg, 728);
  }
  if (!parallel(p1.normal, v)) CAM_add_attr(operation, 7);
  const Vec d = floor_direction(operation, mg, v);
  if (!parallel(ref_normal, d)) {
    CAM_add_attr(operation, 4);
    return;
  }

  const double tol = EQ_ask_length_tolerance();
  const double e = dot(ref_point, d);
  double level = 0.0;
  bool first_moved = false;
  for (int i = 1; i <= entries; ++i) {
    tag_t boundary = K106_cam_nth_boundary(geometry, i, &number);
    if (boundary == NULL_TAG || number != 1 || count_of(boundary, code_at(kGroupMembers)) == 0) continue;
    K106BoundaryHeader h;
    K106_cam_read_header(boundary, &h);
    const Plane p = plane_of(h);
    if (!parallel(p.normal, d)) continue;
    const double f = dot(p.point, d);
    bool move = false;
    if (i == 1) {
      move = f < e - tol;
      level = move ? e : f;
    } else {
      move = f > level + tol;
    }
    if (!move) continue;
    for (tag_t member : members_of(boundary)) {
      if (!usable(member_object(member))) {
        CAM_add_attr(operation, 5);
        return;
      }
    }
    move_boundary(boundary, h, e, d);
    if (i == 1) first_moved = true;
  }
  if (first_moved) {
    int four = 4;
    umi178(&operation, &four);
  }
}
