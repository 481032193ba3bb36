// The QJ5 non-cutting moves of surface-contour operations: the old non-cutting-move
// record below the operation's data entity, with its numbered move elements and their
// move records, becomes the operation's six move sets.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "cam_objects/kqj5_cam.h"
#include "support/support.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

using Orv::PARAM;
using Orv::Cam::Ncm;
using kqj5::kZero;
using kqj5::kDegrees;
using kqj5::kPercent;
using kqj5::kAbsolute;
constexpr int kTypeXform = 219;

using kqj5::in;
// These element numbers turn the sign of the second angle: convert_move_record takes sigma as -1
// when either the requested element or the supplying one is in this list.
bool odd_element(int e) { return in(e, {3, 5, 7, 9, 11}); }

// What the conversion of one operation carries along.
struct Scopr {
  PARAM* op = nullptr;
  // Stays null when no record is found; the numbered elements are then not read and the sets get
  // defaults.
  tag_t old = NULL_TAG;  // the old non-cutting-move record
  tag_t part = NULL_TAG;
  // Set once a converted record has a non-zero flag (i[4] on engage and retract records, i[7] on
  // approach, departure and traverse ones), never cleared, and written to set 0 at the end as
  // parameter 5550.
  bool w = false;
  // True for an operation of type code 211: its approach records then also give an axis and a
  // swing limit.
  bool flag211 = false;
};

// A clearance of a move record: none, a point, a plane or another kind (only reported).
struct Clearance {
  enum Kind { None, Point, Plane, Other } kind = None;
  tag_t point = NULL_TAG;
  tag_t plane = NULL_TAG;  // a transformation, or 0 with the point and direction below
  double origin[3] = {};
  double direction[3] = {};
};

// Selects the table of reference_target: the same kind number leads to different elements in the
// two families.
enum class Family { Engage, Approach };

// The element a reference of `kind` at element `e` leads to (0: none).
int reference_target(int e, int kind, Family family) {
  // Here the target depends on the kind alone, so e plays no part.
  if (family == Family::Approach) {
    switch (kind) {
      case 210: return 13;
      case 220: return 14;
      case 225: return 15;
      case 230: return 16;
      case 240: return 17;
      case 250: return 18;
      default: return 0;
    }
  }
  // References keep the parity of the element: kind 210 leads element 7 to 3 and element 8 to 4.
  // Only kind 300 crosses over, from an even element to the odd one just below it, as from 6 to 5.
  const bool odd = e % 2 == 1;
  switch (kind) {
    case 210: return odd ? 3 : 4;
    case 220: return odd ? 5 : 6;
    case 230: return odd ? 7 : 8;
    case 240: return odd ? 9 : 10;
    case 250: return odd ? 11 : 12;
    case 300: return odd ? 0 : e - 1;
    default: return 0;
  }
}

// Follows references from element e to an element of kind 100 with its record: at most
// two references (three reads). False when none is found.
bool follow(const Scopr& c, int e, Family family, int* supplier, tag_t* record) {
  int current = e;
  // The bound also ends references that lead in a circle. Example: element 6 of kind 210 leads to
  // 4, element 4 of kind 300 to 3, and element 3 must be of kind 100, because no fourth read
  // follows.
  for (int reads = 0; reads < 3 && current != 0; ++reads) {
    const int kind = kqj5_element_kind(c.old, current);
    if (kind == 100) {
      *supplier = current;
      *record = kqj5_element_tag(c.old, current);
      // The supplier is already set here, so a caller can see a supplier other than 0 together
      // with a false result when the element has kind 100 but no record.
      return *record != NULL_TAG;
    }
    current = reference_target(current, kind, family);
  }
  return false;
}

bool env_right_hand_rule() {
  return kEnvSwingAngleRightHandRule.defined() && !kEnvSwingAngleRightHandRule.equals("0");
}

// An angle in radians in degrees, held to the largest finite value: an angle beyond about
// 3.1e306 radians has no finite value in degrees, and a real written to the operation
// stays a number.
double in_degrees(double radians) {
  const double degrees = radians * kDegrees;
  if (std::isinf(degrees) && std::isfinite(radians)) return std::copysign(DBL_MAX, degrees);
  return degrees;
}

// |r0| in degrees modulo 180, mirrored when the whole number of half turns is odd. Both
// remainders are exact (fmod rounds nothing), so the parity holds for any finite angle,
// where a rounded quotient of half turns may land on the next integer and above 2^53 is
// always even; an angle that is no finite number has no remainder and stays not a number.
// An angle whose degrees pass the double range is taken at 1/64 of its size (a power of
// two scales the rounded product exactly) and its remainder modulo 360 doubled back six
// times, each doubling exact: the same remainder the product would have had.
double reduced_angle(double r0) {
  const double degrees = std::fabs(r0) * kDegrees;
  double full = 0.0;  // the remainder modulo 360
  if (std::isinf(degrees) && std::isfinite(r0)) {
    full = std::fmod(std::ldexp(std::fabs(r0), -6) * kDegrees, 360.0);
    for (int i = 0; i < 6; ++i) full = std::fmod(2.0 * full, 360.0);
  } else {
    full = std::fmod(degrees, 360.0);
  }
  // Example: 200 degrees leave 200, which is one whole half turn and 20 more, so the result is
  // 160; 380 degrees leave 20 and stay 20. Exactly 180 gives 180, not 0.
  const bool odd = full >= 180.0;
  const double a = odd ? full - 180.0 : full;
  return odd ? 180.0 - a : a;
}

void type_of(PARAM* m, int type) { m->SetInt(6100, type); }

// Writes a move length. A value of -1 in the record means that no length was given; then, or when
// use is set, the length becomes a percentage: 100 at index 6101, or 200 at 6102 when second is
// set. Only a given length with use unset is written as absolute.
void rule_L(PARAM* m, double x, bool use, bool second) {
  const int index = second ? 6102 : 6101;
  if (!use && std::fabs(x + 1.0) > kZero)
    kqj5_length_twice(m, index, x, kAbsolute);
  else
    kqj5_length(m, index, second ? 200.0 : 100.0, kPercent);
}

// Like rule_L for the pair 6106 and 6108, but the record's flag decides whether x counts. Index
// 6108 takes twice the value in both branches: x of 3 becomes 6 absolute there, against 3 at 6106,
// and 100 percent becomes 200.
void rule_W(PARAM* m, bool flag, double x, bool second) {
  if (flag && x >= kZero)
    kqj5_length(m, second ? 6108 : 6106, second ? 2.0 * x : x, kAbsolute);
  else
    kqj5_length(m, second ? 6108 : 6106, second ? 200.0 : 100.0, kPercent);
}

// A is expected in degrees already, while r1 comes in radians and is converted here and signed
// with sigma. Both parameters first get -1 and then their real value; keep that order, as the last
// write is the one that stays.
void angle_pair(PARAM* m, double A, double r1, double sigma) {
  m->SetReal(6105, -1.0);
  m->SetReal(1341, -1.0);
  m->SetReal(6105, A);
  m->SetReal(1341, in_degrees(r1) * sigma);
}

// With the environment setting on, the angle keeps its sign and its full size, and 6128 tells the
// move so; otherwise it is folded into 0 to 180. An angle of -200 degrees gives -200 in the first
// case and 160 in the second.
double swing_angle(PARAM* m, double r0) {
  if (env_right_hand_rule()) {
    m->SetInt(6128, 1);
    return in_degrees(r0);
  }
  return reduced_angle(r0);
}

// The direction belongs with the move object; the host's factory takes the part that
// owns it, which for a move object is the work part.
void vector_of(const Scopr& c, PARAM* m, const double v[3], bool flip) {
  const double origin[3] = {0.0, 0.0, 0.0};
  double d[3] = {v[0], v[1], v[2]};
  // Flipping reverses the direction and also sets 6131 on the move, so the two must stay together.
  if (flip) d[0] = -d[0], d[1] = -d[1], d[2] = -d[2];
  m->SetTag(6104, DIRR_create_doubles(c.part, 2, origin, d));
  if (flip) kqj5_int_twice(m, 6131, 1);
}

int ramp_type(const Scopr& c, bool i5) {
  PARAM* tool = kqj_param_of(c.op->AskTool());
  // A missing tool, a tool that is no cutter and a cutter whose parameter 1042 is 1 all count as
  // not plain, which swaps the two ramp types.
  const bool plain = tool != nullptr && kqj_is_a(tool, Orv::CUTTERClassId) && tool->AskInt(1042) != 1;
  if (plain) return i5 ? 520 : 510;
  return i5 ? 510 : 520;
}

// Reads the clearance that lies the given number of chain steps from the old record. Fewer than
// one step, no record, an unreadable record or a non-zero i[2] gives kind None, so callers need to
// test only the kind.
Clearance record_clearance(const Scopr& c, int steps) {
  Clearance out;
  if (steps < 1) return out;
  const tag_t entity = kqj5_clearance_record(c.old, steps, true);
  Kqj5MoveRecord r;
  if (entity == NULL_TAG || !kqj5_read_move_record(entity, &r) || r.i[2] != 0) return out;
  switch (r.i[0]) {
    case 10:
      out.kind = Clearance::Point;
      // An existing point is used as it is; without one, a point is created in the work part from
      // the first three reals.
      out.point = r.t != NULL_TAG ? r.t : ES_create_point_in_part_condemn(c.part, r.r);
      break;
    case 20:
      out.kind = Clearance::Plane;
      // The tag is checked to be an entity before its type is asked. With a transformation only
      // the z direction is filled in and the origin stays zero; otherwise point and direction come
      // from reals 0 to 2 and 3 to 5.
      if (r.t != NULL_TAG && RM_is_rm_entity(r.t) && RM_ask_entity_type(r.t) == kTypeXform) {
        out.plane = r.t;
        XFORM_ask_z_direction(r.t, out.direction);
      } else {
        std::copy(r.r, r.r + 3, out.origin);
        std::copy(r.r + 3, r.r + 6, out.direction);
      }
      break;
    case 30:
    case 40:
      out.kind = Clearance::Other;
      break;
    default:
      break;
  }
  return out;
}

// Engage or retract from the clearance plane; true when it used the clearance.
bool from_plane(const Scopr& c, PARAM* m, const Clearance& clr) {
  // Without a usable transformation a plane is built from the stored point and direction. The
  // function also sets length 6102 to 0, so it has to run after rule_L, whose 200 percent at that
  // index would otherwise remain.
  if (clr.kind != Clearance::Plane) return false;
  tag_t plane = clr.plane;
  if (plane == NULL_TAG || !RM_is_rm_entity(plane) || RM_ask_entity_type(plane) != kTypeXform)
    plane = CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(c.part, clr.origin, clr.direction);
  m->SetTag(6117, plane);
  m->SetInt(6129, 2);
  kqj5_length_twice(m, 6102, 0.0, kAbsolute);
  return true;
}

double length_of(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Converts a move record into the move object; the status: 1 converted, -1 explicit
// none, 0 nothing (the record could not be read).
int convert_move_record(Scopr& c, PARAM* m, int e, int s, tag_t record) {
  Kqj5MoveRecord r;
  if (m == nullptr || !kqj5_read_move_record(record, &r)) return 0;
  const int i0 = r.i[0], i2 = r.i[2], i3 = r.i[3];
  const bool i6 = r.i[6] != 0;
  // A retract that borrows an engage's record, such as e 6 with s 5, also gets the negative sign,
  // because either number is enough.
  const double sigma = (odd_element(e) || odd_element(s)) ? -1.0 : 1.0;
  // The direction occupies reals 2 to 4, so real 5 right after it is the length. Approach records
  // lay out their reals differently.
  const double* v = r.r + 2;
  const bool direct = i0 == 20;
  if (i0 == 0) {
    kqj5_int_twice(m, 6100, 0);
    return -1;
  }
  // Any kind but none counts its flag, also one that has no conversion of its own.
  if (r.i[4] != 0) c.w = true;
  // The remaining kinds write no move parameters but still return 1, so the caller takes the
  // element as converted and does not look for a substitute.
  if (i0 != 10 && i0 != 20) return 1;
  Clearance clr;
  if (!direct) clr = record_clearance(c, r.i[1]);
  if (direct && i2 == 10) kqj5_int_twice(m, 6129, 0);
  bool used = false;
  // Applies a plane clearance and remembers that it was used, which keeps the report at the end
  // from being made. Direct moves have no clearance and skip it.
  auto plane_rule = [&] {
    if (!direct) used = from_plane(c, m, clr) || used;
  };
  // With a clearance the record's own length is ignored and rule_L writes percentages.
  const bool use = !direct;
  bool point_case = false;
  if (i2 == 10) {
    // A point clearance decides the move by itself, ahead of the direction choice in i[3].
    if (!direct && clr.kind == Clearance::Point) {
      type_of(m, 131);
      m->SetTagList(6112, 1, &clr.point);
      m->SetInt(6120, 0);
      point_case = true;
    } else if (i3 == 10) {
      if (in(e, {7, 8})) {
        type_of(m, 100);
        m->SetReal(6105, 180.0);
        m->SetReal(1341, 45.0);
        rule_L(m, r.r[5], use, false);
      } else {
        type_of(m, 111);
        rule_L(m, r.r[5], use, true);
      }
      plane_rule();
    } else if (i3 == 20 || (i3 == 30 && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 1e-20)) {
      type_of(m, 111);
      rule_L(m, r.r[5], use, true);
      plane_rule();
    } else if (i3 == 30) {
      type_of(m, 110);
      // For a move with a clearance the vector is reversed; a direct move keeps it as stored.
      vector_of(c, m, v, !direct);
      bool square = false;
      if (!direct && clr.kind == Clearance::Plane && length_of(clr.direction) > kZero && length_of(v) > kZero) {
        const double dot = (clr.direction[0] * v[0] + clr.direction[1] * v[1] + clr.direction[2] * v[2]) /
                           (length_of(clr.direction) * length_of(v));
        // The cosine between move and plane normal is near 0 when the move runs parallel to the
        // plane, as with v (1,0,0) and normal (0,0,1). Such a move gets length 0 instead of 100
        // percent. Both lengths were tested above, so the division cannot be by zero.
        square = std::fabs(dot) <= 1e-6;
      }
      if (square)
        kqj5_length(m, 6101, 0.0, kAbsolute);
      else
        rule_L(m, r.r[5], use, false);
      plane_rule();
    } else if (i3 == 40) {
      type_of(m, 121);
      angle_pair(m, swing_angle(m, r.r[0]), r.r[1], sigma);
      rule_L(m, r.r[5], use, false);
      plane_rule();
    }
  } else if (in(e, {7, 8})) {
    type_of(m, 100);
    m->SetReal(6105, 180.0);
    m->SetReal(1341, 45.0);
    rule_L(m, r.r[5], true, false);
  } else if (in(i2, {21, 23, 24, 25})) {
    if (i2 == 21) {
      if (i3 == 20) {
        type_of(m, 430);
      } else {
        type_of(m, 421);
        // The folded angle is used here whatever the environment setting says, unlike in the i[3]
        // 40 case above.
        angle_pair(m, reduced_angle(r.r[0]), r.r[1], sigma);
      }
    } else if (i2 == 23) {
      type_of(m, i3 == 40 ? 421 : 430);
    } else {
      type_of(m, i2 == 24 ? 440 : 450);
    }
    rule_W(m, i6, r.r[6], false);
    if (i2 != 25) m->SetReal(6107, 90.0);
    double last = 0.0;
    // What remains of the total length after real 6 is taken off, held at 0 or more: 10 and 4 give
    // 6, while 3 and 4 give 0. Without a given length, without the i[6] flag, for i[2] 25 or with
    // a clearance it stays 0.
    if (direct && i2 != 25 && std::fabs(r.r[5] + 1.0) > kZero && i6) {
      last = r.r[5] - r.r[6];
      if (last < kZero) last = 0.0;
    }
    kqj5_length(m, 6122, last, kAbsolute);
    if (i2 == 23) {
      m->SetReal(6105, -1.0);
      m->SetReal(6105, 0.0);
    } else if (i2 == 24) {
      m->SetReal(1341, -1.0);
      m->SetReal(1341, 0.0);
    }
  } else if (in(e, {4, 6, 10, 12})) {
    type_of(m, 111);
    rule_L(m, r.r[5], true, true);
  } else if (i2 == 30) {
    // Real 8 is an angle in radians. At 90 degrees, that is pi/2, no ramp is needed and type 111
    // is written; 0.2618 radians, about 15 degrees, gives a ramp with 6125 near 15.
    const double B = in_degrees(r.r[8]);
    if (std::fabs(B - 90.0) > kZero) {
      type_of(m, ramp_type(c, r.i[5] != 0));
      rule_W(m, i6, r.r[6], true);
      m->SetReal(6125, B);
    } else {
      type_of(m, 111);
    }
    rule_L(m, r.r[5], !direct, true);
    plane_rule();
  }
  // Reports a clearance that the move did not take over, for instance a point together with i[2]
  // 21, or a clearance of kind Other.
  if (!direct && !point_case && clr.kind != Clearance::None && !used) CAM_add_attr(c.op->ask_tag(), 2104);
  return 1;
}

// Converts element e into m, from its own record first and, with resolve set, through references
// after that. ue and ur are the elements that supplied set 0's engage and retract. The supplier
// stays 0 unless a record was converted with status 1, so an explicit none or a kind 300 reports
// no supplier.
void KQJ5_cam_convert_scopr_element(Scopr& c, int e, bool resolve, int ue, int ur, PARAM* m, int* status,
                                    int* supplier) {
  *status = 0;
  *supplier = 0;
  if (m == nullptr) return;
  const tag_t tag = kqj5_element_tag(c.old, e);
  const int kind = kqj5_element_kind(c.old, e);
  if (kind == 100 && tag != NULL_TAG) {
    *status = convert_move_record(c, m, e, e, tag);
    if (*status == 1) *supplier = e;
    return;
  }
  if (!resolve) return;
  // A kind 300 at the element itself becomes type 2000 without being followed; follow crosses to
  // the odd neighbour only when it meets kind 300 further along.
  if (kind == 300) {
    type_of(m, 2000);
    *status = 1;
    return;
  }
  int s = 0;
  tag_t record = NULL_TAG;
  const bool found = follow(c, e, Family::Engage, &s, &record);
  const bool odd = e % 2 == 1;
  // A reference that ends at the element which already supplied set 0 writes nothing and leaves
  // status 0. Example: element 5 leads to 3 and ue is 3. An even element is compared with ur, or
  // with ue when ur is 0, since kind 300 may have led it to an odd element.
  if (found || s != 0) {
    if (odd && ue % 2 == 1 && ue == s) return;
    if (!odd && ur != 0 && ur % 2 == 0 && ur == s) return;
    if (!odd && ur == 0 && ue % 2 == 1 && ue == s) return;
  }
  if (!found) return;
  *status = convert_move_record(c, m, e, s, record);
  if (*status == 1) *supplier = s;
}

// The lowest swing limit the approach records give (degrees; 0 while none).
struct ApproachOutcome {
  bool approach = false;
  bool departure = false;
  // The two step counts come from records with i[1] 10. When they are equal and not 0, approach
  // and departure share one clearance and the traverse is set to use it too.
  int approach_steps = 0;
  int departure_steps = 0;
  double limit = 0.0;
  bool limit_seen = false;
};

// Takes an angle in radians and keeps the smallest in degrees; values of zero or below do not
// count. limit_seen lets the first one replace the initial 0, which would otherwise be below any
// of them.
void lower_limit(ApproachOutcome& out, double r9) {
  if (r9 <= kZero) return;
  const double degrees = r9 * kDegrees;
  if (!out.limit_seen || degrees < out.limit) out.limit = degrees;
  out.limit_seen = true;
}

void convert_feed(Scopr& c, int index, const Kqj5MoveRecord& r) {
  PARAM* op = c.op;
  const double value = r.r[7];
  const int unit = r.i[6];
  PARAM* feed = op->AskObject(index);
  if (feed == nullptr) {
    CAM_add_attr(op->ask_tag(), 2101);
    auto* created = dynamic_cast<PARAM*>(OM_create_object(Orv::CPARAM_feed_valueClassId));
    if (created == nullptr) varnel::no_storage(kKqj5File, __LINE__, "a feed value");
    CPARAM_feed_value_set(created, value, unit);
    op->SetObject(index, created);
    return;
  }
  const double old = CPARAM_feed_value_ask_value(feed);
  // An equal feed in the same unit is left alone and not reported; any other difference is
  // reported even when the old value is then kept.
  if (CPARAM_feed_value_ask_unit(feed) == unit && std::fabs(old - value) <= kZero) return;
  CAM_add_attr(op->ask_tag(), 2101);
  // An existing feed is only filled in or lowered: in the same unit, 30 replaces 50 or an unset 0,
  // but 80 leaves 50 in place, and so does a new value of zero.
  if (!(value > kZero && (old == 0.0 || old > value))) return;
  // A supplied feed is not changed in place; the operation gets a new object instead.
  if (op->AskState(index) == Orv::PARAM_STATE_SUPPLIED) {
    auto* created = dynamic_cast<PARAM*>(OM_create_object(Orv::CPARAM_feed_valueClassId));
    if (created == nullptr) varnel::no_storage(kKqj5File, __LINE__, "a feed value");
    CPARAM_feed_value_set(created, value, unit);
    op->SetObject(index, created);
  } else {
    CPARAM_feed_value_set(feed, value, unit);
  }
}

void convert_traverse_feed(Scopr& c, const Kqj5MoveRecord& r) {
  PARAM* op = c.op;
  PARAM* feed = op->AskObject(16);
  if (feed == nullptr) {
    CAM_add_attr(op->ask_tag(), 2101);
    return;
  }
  // A feed that is not the operation's own is duplicated first, and the copy takes the record's
  // value without comparison. An own feed is only lowered, and only when the units agree.
  if (op->AskState(16) != Orv::PARAM_STATE_OWN) {
    Orv::CPARAM_feed_value* copy =
        Orv::CPARAM_feed_valueFactory::dup(dynamic_cast<Orv::CPARAM_feed_value*>(feed));
    if (copy == nullptr) return;
    CPARAM_feed_value_set(copy, r.r[7], r.i[6]);
    op->SetObject(16, copy);
    return;
  }
  if (CPARAM_feed_value_ask_unit(feed) == r.i[6]) {
    if (r.r[7] < CPARAM_feed_value_ask_value(feed)) CPARAM_feed_value_set(feed, r.r[7], r.i[6]);
  } else {
    CAM_add_attr(op->ask_tag(), 2101);
  }
}

// The rule of an approach (i0 20) or departure (i0 10) record on move object m.
void approach_rule(Scopr& c, PARAM* m, const Kqj5MoveRecord& r, bool* flag, int* steps, ApproachOutcome& out) {
  *flag = true;
  const int i1 = r.i[1], i3 = r.i[3];
  // Here the vector is in reals 0 to 2 and the length in real 3, unlike in the engage records.
  const double* v = r.r;
  const bool null_vector = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 1e-20;
  switch (i1) {
    case 0:
      // An explicit none clears the flag again, so the caller still tries its fallback elements.
      // The return also skips the axis, event and feed steps below.
      kqj5_int_twice(m, 6100, 0);
      *flag = false;
      return;
    case 10:
      if (i3 == 10 || i3 == 15 || (i3 == 20 && null_vector)) {
        type_of(m, 130);
      } else if (i3 == 20) {
        type_of(m, 135);
        // The moves that start from or end at a clearance reverse the vector; the direct type 110
        // below does not.
        vector_of(c, m, v, true);
      } else {
        type_of(m, 134);
      }
      if (r.i[2] > 0) {
        KQJ5_cam_clearance_from_record(c.op, c.old, r.i[2], false, nullptr, m);
        *steps = r.i[2];
      }
      break;
    case 20:
      // Another sub-method along a vector has no direct move: the defaults stay.
      if (i3 == 20 && !null_vector) {
        type_of(m, 110);
        vector_of(c, m, v, false);
        kqj5_length(m, 6101, r.r[3], kAbsolute);
      } else if (i3 == 10 || i3 == 15 || null_vector) {
        type_of(m, 111);
        kqj5_length_twice(m, 6102, r.r[3], kAbsolute);
      }
      break;
    case 40: {
      double extra = 0.0;
      if (i3 != 20 || null_vector) {
        type_of(m, 130);
        // The distance is passed on only for type 130; along a vector extra stays 0. This case
        // leaves the step count alone, so it cannot link the traverse to a shared clearance.
        if (std::fabs(r.r[3]) > kZero) extra = r.r[3];
      } else {
        type_of(m, 135);
        vector_of(c, m, v, true);
      }
      KQJ5_cam_clearance_from_record(c.op, c.old, 0, true, &extra, m);
      break;
    }
    default:
      break;
  }
  if (c.flag211 && r.i[4] == 20) {
    double axis[3] = {r.r[4], r.r[5], r.r[6]};
    // A missing axis becomes the z axis, because a direction needs a length above zero.
    if (length_of(axis) <= kZero) axis[0] = 0.0, axis[1] = 0.0, axis[2] = 1.0;
    const double origin[3] = {0.0, 0.0, 0.0};
    m->SetTag(1202, DIRR_create_doubles(c.part, 2, origin, axis));
    lower_limit(out, r.r[9]);
  }
  // The move receives a copy of the record's events made for the move itself, so the old record
  // keeps its own.
  if (r.t != NULL_TAG) m->SetTag(1600, PATH_ud_entity_dup(r.t, 3, m->ask_tag()));
  // Feed 13 belongs to approach records and feed 14 to departure ones.
  if (r.i[5] == 20) convert_feed(c, r.i[0] == 20 ? 13 : 14, r);
  if (r.i[7] != 0) c.w = true;
}

// Walks the chain of records that starts at element e and converts each one by i[0]. A null P, D
// or T leaves that part out, which the caller uses to protect what an earlier call gave. When
// several records have the same i[0], the later ones write over the earlier.
ApproachOutcome KQJ5_cam_convert_scopr_approach(Scopr& c, int e, bool resolve, Ncm* set, PARAM* P, PARAM* D,
                                                PARAM* T) {
  ApproachOutcome out;
  if (set == nullptr) return out;
  tag_t head = NULL_TAG;
  if (kqj5_element_kind(c.old, e) == 100) {
    head = kqj5_element_tag(c.old, e);
  } else if (resolve) {
    int s = 0;
    if (!follow(c, e, Family::Approach, &s, &head)) head = NULL_TAG;
  }
  if (head == NULL_TAG) return out;
  std::set<tag_t> seen;
  // The next record is element 1 of the current one. The set of visited tags ends the walk if the
  // chain returns to a record already converted.
  for (tag_t record = head; record != NULL_TAG && seen.insert(record).second; record = kqj5_element_tag(record, 1)) {
    Kqj5MoveRecord r;
    if (!kqj5_read_move_record(record, &r)) break;
    switch (r.i[0]) {
      case 10:
        if (D != nullptr) approach_rule(c, D, r, &out.departure, &out.departure_steps, out);
        break;
      case 20:
        if (P != nullptr) approach_rule(c, P, r, &out.approach, &out.approach_steps, out);
        break;
      case 30:
        CAM_add_attr(c.op->ask_tag(), 2100);
        break;
      case 31:
        if (T == nullptr) break;
        type_of(T, 700);
        if (c.flag211)
          lower_limit(out, r.r[9]);
        else
          T->SetInt(6121, r.i[8]);
        if (r.t != NULL_TAG) T->SetTag(1600, PATH_ud_entity_dup(r.t, 3, T->ask_tag()));
        if (r.i[5] == 20) convert_traverse_feed(c, r);
        if (r.i[7] != 0) c.w = true;
        break;
      default:
        break;
    }
  }
  if (c.flag211 && out.limit_seen) {
    // The limit may only reduce an existing positive 6115. Records of 90 and 45 degrees give 45,
    // which replaces 60 but not 30; a limit above 360 is dropped.
    const double limit = out.limit > 360.0 ? 0.0 : out.limit;
    const double current = set->AskReal(6115);
    if (limit > kZero && current > kZero && limit < current) set->SetReal(6115, limit);
  }
  if (out.approach_steps != 0 && out.approach_steps == out.departure_steps && T != nullptr) {
    type_of(T, 710);
    KQJ5_cam_clearance_from_record(c.op, c.old, out.approach_steps, false, nullptr, T);
  }
  return out;
}

// Approach or departure from the clearance of an engage-family element; the chain
// steps (0 when it did not convert).
int clearance_approach(Scopr& c, int e, PARAM* m) {
  if (m == nullptr) return 0;
  tag_t record = NULL_TAG;
  if (kqj5_element_kind(c.old, e) == 100) record = kqj5_element_tag(c.old, e);
  if (record == NULL_TAG) {
    int s = 0;
    if (!follow(c, e, Family::Engage, &s, &record)) return 0;
  }
  Kqj5MoveRecord r;
  if (!kqj5_read_move_record(record, &r) || r.i[0] != 10 || r.i[1] <= 0) return 0;
  // For i[2] 10 and 30 convert_move_record already moves to or from the plane, so a plane, or no
  // clearance at all, yields no separate approach here.
  if (r.i[2] == 10 || r.i[2] == 30) {
    const Clearance clr = record_clearance(c, r.i[1]);
    if (clr.kind == Clearance::None || clr.kind == Clearance::Plane) return 0;
  }
  const double* v = r.r + 2;
  if (r.i[3] == 30 && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 1e-20) {
    type_of(m, 135);
    vector_of(c, m, v, true);
  } else if (r.i[3] == 30 || r.i[3] == 20) {
    type_of(m, 130);
  } else {
    type_of(m, 136);
  }
  KQJ5_cam_clearance_from_record(c.op, c.old, r.i[1], false, nullptr, m);
  return r.i[1];
}

void convert_point(Scopr& c, int p) {
  PARAM* op = c.op;
  const int flag_index = p == 1 ? 27 : 34;
  const tag_t tag = kqj5_element_tag(c.old, p);
  Kqj5MoveRecord r;
  // Only point 2 records its absence, as 3 in parameter 34; for point 1 nothing is written.
  if (kqj5_element_kind(c.old, p) != 100 || tag == NULL_TAG) {
    if (p == 2) op->SetInt(34, 3);
    return;
  }
  if (!kqj5_read_move_record(tag, &r)) return;
  if (r.i[0] == 0) {
    op->SetInt(flag_index, 0);
  } else if (r.i[0] == 10 && p == 2) {
    op->SetInt(34, 4);
  } else if (r.i[0] == 20) {
    tag_t point = NULL_TAG;
    // A point of another part is copied into the work part. If there is no usable point, one is
    // created from reals 3 to 5, so the operation is given a point in either case.
    if (r.t != NULL_TAG && r.i[3] != 0 && RM_is_rm_entity(r.t))
      point = PART_ask_part_of_object(r.t) == c.part ? r.t : PARAM_copy_smart_object(r.t, c.part);
    if (point == NULL_TAG) point = ES_create_point_in_part_condemn(c.part, r.r + 3);
    op->SetTag(p == 1 ? 1205 : 1206, point);
    op->SetInt(flag_index, r.i[1]);
    if (r.i[2] == 20) {
      // Reals 0 to 2 hold a direction; one within the length tolerance is treated as absent and
      // only clears the flag.
      if (length_of(r.r) > EQ_ask_length_tolerance()) {
        const double origin[3] = {0.0, 0.0, 0.0};
        op->SetInt(p == 1 ? 29 : 36, 1);
        op->SetTag(p == 1 ? 1215 : 1216, DIRR_create_doubles(c.part, 2, origin, r.r));
      } else {
        op->SetInt(p == 1 ? 29 : 36, 0);
      }
    }
  }
}

// With one of these move types the engage or retract is kept, and no approach or departure is
// derived from its clearance in sets 1 and 2.
bool stops_initial_approach(int type) {
  return in(type, {131, 300, 301, 310, 320, 330, 400, 410, 420, 421, 430, 440, 450});
}

PARAM* engage_of(Ncm* s) { return s != nullptr ? s->GetEngage() : nullptr; }
PARAM* retract_of(Ncm* s) { return s != nullptr ? s->GetRetract() : nullptr; }

}  // namespace

// Kind 1 looks at the engage option and any other kind at the retract option. A path without start
// events gives true, and so does a reported error, because nothing was found by then.
bool KQJ5_cam_has_no_cutcom_event(PARAM* op, int kind) {
  if (OPR_ask_status_of_start(op) != 1) return true;
  Orv::PATH_ud_entity* start = OPR_ask_start_of_path(op);
  if (start == nullptr) return true;
  bool found = false;
  try {
    KqjPool pool("MKQJ5__has_no_cutcom_ude");
    int count = 0;
    Orv::PATH_event** events = nullptr;
    PATH_ud_ask_cevent_list(start, pool.get(), &count, &events);
    const char* name = kind == 1 ? "on_option" : "off_option";
    const char* before = kind == 1 ? "BEFORE EACH ENGAGE" : "BEFORE EACH RETRACT";
    const char* after = kind == 1 ? "AFTER EACH ENGAGE" : "AFTER EACH RETRACT";
    for (int i = 0; i < count && !found; ++i) {
      auto* ude = dynamic_cast<Orv::PATH_ude*>(events[i]);
      if (ude == nullptr || PATH_event_ask_type(ude) != 244) continue;
      const char* event_name = ude->AskName();
      if (event_name == nullptr || std::strcmp(event_name, "cutcom") != 0) continue;
      for (int k = 0; k < ude->AskParamCount() && !found; ++k) {
        const Orv::PATH_ude_param* param = ude->AskParam(k);
        if (param == nullptr || param->type != 'o' || param->name != name) continue;
        // Works on a copy of at most 255 characters, so converting it to upper case leaves the
        // event's text unchanged.
        std::string value = param->text.substr(0, 255);
        ZJ_STRING_upper_case(value.data());
        found = value == before || value == after;
      }
    }
  } catch (Orv::Error::Exception& e) {
    e.AddFileAndLine(kKqj5File, __LINE__);
    varnel::pass_on_no_storage(e);
    e.Report();
  }
  return !found;
}

void KQJ5_cam_convert_scopr_ncm(PARAM* op, tag_t data) {
  if (op == nullptr || data == NULL_TAG || !kqj5_is_scopr(op)) return;
  KQJ5_cam_create_ncm_sets(op);
  Ncm* sets[6];
  for (int n = 0; n < 6; ++n) sets[n] = OPR_ask_ncm(op, n);
  Ncm* s0 = sets[0];
  if (s0 == nullptr) return;
  Scopr c;
  c.op = op;
  c.part = CONTEXT_ask_work_part();
  c.flag211 = op->AskTypeCode() == 211;

  // The old record; without a usable one the sets keep their defaults.
  const int code = RM__record_type_codes[kOldNcmIndex];
  const int records = RM_is_rm_entity(data) ? rm503(&data, &code, nullptr) : 0;
  if (records >= 2) ERROR_note(kKqj5File, __LINE__, "Invalid number of NCM, database corrupted");
  if (records == 1 && RM_ask_record_length(data, code, 1) >= 1) {
    const int one = 1;
    rm407(&data, &code, &one, &one, &c.old);
  }
  // The defaults go in before the conversion so that what the old record gives can overwrite them.
  kqj5_set_scopr_engage_defaults(engage_of(s0));
  // The conversion below addresses elements up to 18, hence the minimum of 19.
  if (records >= 2 || c.old == NULL_TAG || kqj5_element_count(c.old) < 19) {
    // The move flag is the old moves' and there are none: set 0 leaves it unwritten.
    KQJ5_cam_set_scopr_defaults(s0);
    KQJ5_cam_link_scopr_ncm(op);
    return;
  }

  // Default engage and retract.
  int st_e = 0, el_e = 0, st_r = 0, el_r = 0;
  // Elements 9 and 10 are tried first and 3 and 4 replace them unless their status is 1, so an
  // explicit none is also replaced. The engage goes before the retract in each pair because the
  // retract needs el_e to recognise a shared supplier.
  KQJ5_cam_convert_scopr_element(c, 9, true, 0, 0, engage_of(s0), &st_e, &el_e);
  KQJ5_cam_convert_scopr_element(c, 10, true, el_e, 0, retract_of(s0), &st_r, &el_r);
  if (st_e != 1) KQJ5_cam_convert_scopr_element(c, 3, true, 0, 0, engage_of(s0), &st_e, &el_e);
  if (st_r != 1) KQJ5_cam_convert_scopr_element(c, 4, true, el_e, 0, retract_of(s0), &st_r, &el_r);
  // No supplying element means an explicit none, written as 0, or nothing usable, written as 2000.
  if (el_r == 0 && retract_of(s0) != nullptr) type_of(retract_of(s0), st_r == -1 ? 0 : 2000);

  // The other sets' engages and retracts.
  int s1 = 0, s2 = 0, st = 0, el = 0;
  // These calls need the final el_e and el_r, so set 0 must be finished first. Only s1 and s2 are
  // used later, to decide whether sets 1 and 2 may derive an approach or departure.
  KQJ5_cam_convert_scopr_element(c, 5, true, el_e, el_r, engage_of(sets[1]), &s1, &el);
  KQJ5_cam_convert_scopr_element(c, 6, true, el_e, el_r, retract_of(sets[2]), &s2, &el);
  KQJ5_cam_convert_scopr_element(c, 7, true, el_e, el_r, engage_of(sets[3]), &st, &el);
  KQJ5_cam_convert_scopr_element(c, 8, true, el_e, el_r, retract_of(sets[3]), &st, &el);
  KQJ5_cam_convert_scopr_element(c, 9, true, el_e, el_r, engage_of(sets[5]), &st, &el);
  KQJ5_cam_convert_scopr_element(c, 10, true, el_e, el_r, retract_of(sets[5]), &st, &el);

  KQJ5_cam_set_scopr_defaults(s0);

  // Approach, departure and traverse.
  ApproachOutcome o18 = KQJ5_cam_convert_scopr_approach(c, 18, false, s0, s0->GetApproach(), s0->GetDeparture(),
                                                         s0->GetTraverse());
  bool a0 = o18.approach, d0 = o18.departure;
  const bool a1 =
      sets[1] != nullptr &&
      KQJ5_cam_convert_scopr_approach(c, 14, false, sets[1], sets[1]->GetApproach(), nullptr, nullptr).approach;
  const bool d2 =
      sets[2] != nullptr &&
      KQJ5_cam_convert_scopr_approach(c, 15, false, sets[2], nullptr, sets[2]->GetDeparture(), nullptr).departure;
  if (!a0 || !d0) {
    ApproachOutcome o13 = KQJ5_cam_convert_scopr_approach(c, 13, false, s0, a0 ? nullptr : s0->GetApproach(),
                                                           d0 ? nullptr : s0->GetDeparture(), s0->GetTraverse());
    a0 = a0 || o13.approach;
    d0 = d0 || o13.departure;
  }
  int ca = 0, cd = 0;
  if (!a0) ca = clearance_approach(c, 11, s0->GetApproach());
  if (!d0) cd = clearance_approach(c, 12, s0->GetDeparture());

  if (!a1 && s1 == 1 && sets[1] != nullptr && engage_of(sets[1]) != nullptr &&
      !stops_initial_approach(engage_of(sets[1])->AskInt(6100))) {
    // The order of the tests matters: the approach is written first, and the engage is removed
    // only if that worked and no cutcom event is bound to the engage. With such an event both
    // stay.
    if (clearance_approach(c, 5, sets[1]->GetApproach()) != 0 && KQJ5_cam_has_no_cutcom_event(op, 1))
      type_of(engage_of(sets[1]), 0);
  }
  if (!d2 && s2 == 1 && sets[2] != nullptr && retract_of(sets[2]) != nullptr) {
    int type = retract_of(sets[2])->AskInt(6100);
    // Type 2000 says nothing about the shape of the move, so the engage of set 1 is consulted
    // instead.
    if (type == 2000 && engage_of(sets[1]) != nullptr) type = engage_of(sets[1])->AskInt(6100);
    if (!stops_initial_approach(type) && clearance_approach(c, 6, sets[2]->GetDeparture()) != 0 &&
        KQJ5_cam_has_no_cutcom_event(op, 2))
      type_of(retract_of(sets[2]), 0);
  }
  // Elements 3 and 4 overwrite what 11 and 12 gave, but only when they convert; otherwise the
  // earlier step counts stay valid for the comparison below.
  if (!a0) {
    const int steps = clearance_approach(c, 3, s0->GetApproach());
    if (steps != 0) ca = steps;
  }
  if (!d0) {
    const int steps = clearance_approach(c, 4, s0->GetDeparture());
    if (steps != 0) cd = steps;
  }
  if (ca != 0 && ca == cd && s0->GetTraverse() != nullptr) {
    type_of(s0->GetTraverse(), 710);
    KQJ5_cam_clearance_from_record(op, c.old, ca, false, nullptr, s0->GetTraverse());
  }

  // Points.
  convert_point(c, 1);
  if (op->AskTag(1203) != NULL_TAG) op->SetInt(47, 2);
  convert_point(c, 2);
  if (op->AskTag(1204) != NULL_TAG) op->SetInt(32, 2);

  // The only approach conversion that follows references. It runs late, but its records can still
  // set c.w, so the flag must be written after it.
  if (sets[4] != nullptr)
    KQJ5_cam_convert_scopr_approach(c, 17, true, sets[4], sets[4]->GetApproach(), sets[4]->GetDeparture(),
                                    sets[4]->GetTraverse());

  // The opposite value goes in first, so the second write always changes the parameter; c.w is
  // what remains.
  s0->SetLogical(5550, !c.w);
  s0->SetLogical(5550, c.w);
  KQJ5_cam_link_scopr_ncm(op);
}

}  // namespace varnel::cam
