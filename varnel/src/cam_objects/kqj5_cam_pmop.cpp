// The QJ5 non-cutting moves of planar-mill operations: engage, retract and traverse
// parameters of the operation become its default, initial, final and local move sets.
#include <algorithm>
#include <cmath>

#include "cam_objects/kqj5_cam.h"
#include "support/support.h"
#include "zjhost/cam_records.h"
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
using kqj5::kAbsolute;
using kqj5::kPercent;
// Index into RM__record_type_codes for the start point records; the entry right after it is the
// partner type that receives the created points.
constexpr int kStartPointIndex = 1584;

using kqj5::in;

// What the engage and retract rules read of the operation, gathered once.
struct Pmop {
  // KQJ5_cam_convert_pmop_ncm fills the fields down to zl before the first rule runs. The rules
  // take the struct by reference so that boundary answers found for the engage also serve the
  // retract.
  PARAM* op = nullptr;
  int P = 0;
  bool pme = false;
  // True only for a pm operation with its own 341 at 1, 230 at 0 or 1, and 2401 at 1 or -1.
  bool check = false;
  bool pm = false;
  bool zl = false;
  // Boundary queries, asked when first needed.
  int first_boundary_status = -1;  // -1 not asked; 0 none found
  tag_t first_boundary = NULL_TAG;
  // -1 means not asked, 0 no, 1 yes.
  int tool_position_zero = -1;
};

// A null move is skipped, so the rules can run for a move set that does not exist.
void type_twice(PARAM* move, int type) {
  if (move != nullptr) kqj5_int_twice(move, 6100, type);
}
void length_abs(PARAM* move, int index, double value) {
  if (move != nullptr) kqj5_length(move, index, value, kAbsolute);
}

// The first boundary of the operation's geometry list 3003 that the boundary read
// accepts, and its status.
void find_first_boundary(Pmop& p) {
  if (p.first_boundary_status >= 0) return;
  // Set before the early returns, so an operation without usable geometry is remembered as
  // answered and not searched again.
  p.first_boundary_status = 0;
  const tag_t geometry = p.op->AskTag(3003);
  if (geometry == NULL_TAG || !RM_is_rm_entity(geometry)) return;
  const int n = OPER_ask_count_geom_list_recs(geometry);
  for (int i = 1; i <= n; ++i) {
    int flag = 0, kind = 0;
    tag_t member = NULL_TAG;
    OPER_read_geom_list_record(geometry, i, &flag, &kind, &member);
    // Records count from 1. Only members of kind 1 are tried, and one that et1850 answers with a
    // nonzero status gives way to the next.
    if (kind != 1 || member == NULL_TAG) continue;
    int ints[4] = {}, status = 0;
    double reals[4] = {};
    et1850(&member, ints, reals, &status);
    if (status != 0) continue;
    p.first_boundary = member;
    // 1 when the first integer read is 1, otherwise 2; both mean that a boundary was found.
    p.first_boundary_status = ints[0] == 1 ? 1 : 2;
    return;
  }
}

bool boundary_status_1(Pmop& p) {
  // Other classes get false without their geometry being searched.
  if (!p.pm) return false;
  find_first_boundary(p);
  return p.first_boundary_status == 1;
}

bool boundary_on_tool_position(Pmop& p) {
  if (p.tool_position_zero >= 0) return p.tool_position_zero != 0;
  find_first_boundary(p);
  // Stored before the boundary is read, so a missing ring or a reported exception leaves "no" as
  // the remembered answer.
  p.tool_position_zero = 0;
  if (p.first_boundary == NULL_TAG) return false;
  try {
    KqjPool pool("BND-KQJ5__bnd_on_tool_position");
    BND_ring_s* ring = BND_create(pool.get());
    if (ring == nullptr) return false;
    BND_read(ring, p.first_boundary);
    const int n = BND_ask_item_count(ring);
    for (int i = 1; i <= n && p.tool_position_zero == 0; ++i) {
      int position = 0;
      // The return value has to be tested too: position starts at 0, so an item that gave no
      // position would otherwise look like a match.
      if (MGAP_read_tool_position(BND_ask_item(ring, i), &position) != 0 && position == 0) p.tool_position_zero = 1;
    }
  } catch (Orv::Error::Exception& e) {
    e.AddFileAndLine(kKqj5File, __LINE__);
    varnel::pass_on_no_storage(e);
    e.Report();
  }
  return p.tool_position_zero != 0;
}

bool flip_swing(Pmop& p) {
  find_first_boundary(p);
  const int i306 = p.op->AskInt(306);
  if (p.first_boundary == NULL_TAG || (i306 != 1 && i306 != 2)) return false;
  try {
    KqjPool pool("BND-KQJ5__flip_swing");
    BND_ring_s* ring = BND_create(pool.get());
    if (ring == nullptr) return false;
    BND_read(ring, p.first_boundary);
    double axis[3], matrix[9] = {};
    PMOP_ask_tool_axis(p.op, axis);
    // The operation's matrix parameter 109 is kept in the second pair form: so the
    // generic operation data write it, and so does the contour block of an old
    // parameter set of the contour kind, which a planar mill may carry as well. It is
    // asked in that form, its two values leading the matrix and the rest zero; an
    // operation without it samples with a zero matrix.
    p.op->AskPair2(109, matrix);
    MCHN_sample_s data{};
    MCHN_init_sample_bnd_data(axis, matrix, &data);
    // P 5 and 6 sample with -1, the others with 1. Status 3 then answers yes for 306 at 1, status
    // 1 answers yes for 306 at 2, and other statuses answer no.
    const int status = MCHN_sample_one_bnd(ring, &data, in(p.P, {5, 6}) ? -1 : 1);
    if (status == 3) return i306 == 1;
    return i306 == 2 && status == 1;
  } catch (Orv::Error::Exception& e) {
    e.AddFileAndLine(kKqj5File, __LINE__);
    varnel::pass_on_no_storage(e);
    e.Report();
    return false;
  }
}

PARAM* tool_of(const PARAM* op) { return kqj_param_of(op->AskTool()); }

// Starts from whether 305 is 2, or from false for P 9, and inverts that unless the tool is a
// cutter with 1042 at 1. For a pm operation with 279 at 2, flip_swing decides alone and the tool
// is not consulted.
bool swing_sense(Pmop& p) {
  bool f = false;
  if (p.P != 9) {
    if (p.op->AskInt(279) == 2 && p.pm) return flip_swing(p);
    f = p.op->AskInt(305) == 2;
  }
  PARAM* tool = tool_of(p.op);
  if (tool != nullptr && kqj_is_a(tool, Orv::CUTTERClassId) && tool->AskInt(1042) == 1) return f;
  return !f;
}

double swing_fix(Pmop& p, double x) {
  if (boundary_status_1(p)) return x;
  const bool fc = kqj_is_exactly(p.op, Orv::PMOP_fcClassId);
  const bool cv = kqj_is_exactly(p.op, Orv::PMOP_cvClassId);
  bool turn = false;
  // For the fc class, P 5 turns only while 383 is not positive. Otherwise P 4 to 6 turn, and so
  // does every P of a class that is neither pm nor cv.
  if (fc)
    turn = p.P == 4 || p.P == 6 || (p.P == 5 && p.op->AskInt(383) <= 0);
  else
    turn = in(p.P, {4, 5, 6}) || (!p.pm && !cv);
  if (!turn) return x;
  // An angle of 30 becomes 60. An angle of -270 would become 360 and is written as 0.
  const double r = 90.0 - x;
  return std::fabs(r - 360.0) <= 1e-6 ? 0.0 : r;
}

// The angle whose cosine is (a - b) / a: a 10 with b 5 gives 60 degrees, b 10 gives 90, and b from
// about 20 on gives 180. The first test prevents a division by zero, and the clamp keeps the
// argument within what acos accepts.
double ramp_angle(double a, double b) {
  if (a <= kZero) return 90.0;
  if (b > 2.0 * a - kZero) return 180.0;
  return std::acos(std::clamp((a - b) / a, -1.0, 1.0)) * kDegrees;
}

double tool_radius(const PARAM* op) {
  PARAM* tool = tool_of(op);
  // Zero without a tool, so adding the radius then changes nothing.
  return tool != nullptr ? tool->AskLength(1000) / 2.0 : 0.0;
}

bool perpendicular(const PARAM* op, tag_t v) {
  if (v == NULL_TAG) return false;
  double axis[3], m[9], d[3];
  PMOP_ask_tool_axis(op, axis);
  MTX3_init_z(axis, m);
  DIRR_ask_direction(v, d);
  // The product of the third matrix row, built from the tool axis, with the direction; near zero
  // means that they are at right angles. A missing direction was already answered with false.
  return std::fabs(m[6] * d[0] + m[7] * d[1] + m[8] * d[2]) <= kZero;
}

bool closed_area_geometry(const PARAM* op, int index) {
  // For index 3001 a 380 of 3 or 4 is enough, whatever the list holds.
  if (index == 3001 && in(op->AskInt(380), {3, 4})) return true;
  // Lists 3000 and 3003 are searched for members of kind 1, the others for kind 3.
  const int wanted = (index == 3000 || index == 3003) ? 1 : 3;
  const tag_t geometry = op->AskTag(index);
  if (geometry == NULL_TAG || !RM_is_rm_entity(geometry)) return false;
  const int n = OPER_ask_count_geom_list_recs(geometry);
  for (int i = 1; i <= n; ++i) {
    int flag = 0, kind = 0;
    tag_t member = NULL_TAG;
    OPER_read_geom_list_record(geometry, i, &flag, &kind, &member);
    if (member != NULL_TAG && kind == wanted) return true;
  }
  return false;
}

// The fc class always answers yes. The cv class looks in list 3001 and then in its geometry of
// type 5, pm looks in 3004, and other classes answer no.
bool has_closed_areas(const PARAM* op) {
  if (kqj_is_exactly(op, Orv::PMOP_fcClassId)) return true;
  if (kqj_is_exactly(op, Orv::PMOP_cvClassId)) {
    if (closed_area_geometry(op, 3001)) return true;
    const tag_t geometry = NCGEOM_ask_geom_tag_of_type(op, 5);
    if (geometry == NULL_TAG || !RM_is_rm_entity(geometry)) return false;
    const int n = OPER_ask_count_geom_list_recs(geometry);
    for (int i = 1; i <= n; ++i) {
      int flag = 0, kind = 0;
      tag_t member = NULL_TAG;
      OPER_read_geom_list_record(geometry, i, &flag, &kind, &member);
      if (member != NULL_TAG && kind == 3) return true;
    }
    return false;
  }
  if (kqj_is_exactly(op, Orv::PMOP_pmClassId)) return closed_area_geometry(op, 3004);
  return false;
}

// Default method of a choice: 0 -> 8, 1 -> 6, 2 -> 0, any other -> the given method.
int default_method(int choice, int method) {
  switch (choice) {
    case 0: return 8;
    case 1: return 6;
    case 2: return 0;
    default: return method;
  }
}

// N is the set's engage and C its closed-area engage; either may be null. In the cases before
// method 8 one of them carries the move and the other gets just type 2000 or 2010. The degenerate
// result later steers the traverse rules.
void KQJ5_cam_convert_pmop_engage(Pmop& p, int method, PARAM* N, PARAM* C, bool* degenerate, bool* lift_out) {
  PARAM* op = p.op;
  *degenerate = false;
  if (lift_out != nullptr) *lift_out = false;
  // The lift needs P 7 and a 327 that has a value and is 1. It is reported to the caller only from
  // method 8 with type 200 or 400.
  const bool lift = PMOP_ask_lift(op) != 0 && op->AskState(327) != Orv::PARAM_STATE_NONE && op->AskInt(327) == 1 &&
                    p.P == 7;
  const double l259 = op->AskLength(259);
  switch (method) {
    case 0:
      type_twice(C, 0);
      type_twice(N, 2010);
      *degenerate = true;
      return;
    case 1: {
      type_twice(N, 110);
      const tag_t v = op->AskTag(1209);
      double d = op->AskLength(244);
      // A length of -5 along a direction is written as 5 along the flipped one. The flip changes
      // the direction itself while 244 stays negative, so a second pass would turn it back; the
      // caller's test for the initial set keeps method 1 from running for both engage sets.
      if (d < 0.0) {
        if (v != NULL_TAG) DIRR_flip_direction(v);
        d = -d;
      }
      *degenerate = std::fabs(d) <= kZero || perpendicular(op, v);
      if (N != nullptr) N->SetTag(6104, v);
      length_abs(N, 6101, d);
      length_abs(N, 6102, l259);
      type_twice(C, 2000);
      return;
    }
    case 2:
      type_twice(N, 132);
      if (N != nullptr) N->SetTag(6104, op->AskTag(1209)), N->SetTag(6117, op->AskTag(1208));
      *degenerate = perpendicular(op, op->AskTag(1209));
      type_twice(C, 2000);
      return;
    case 3: {
      type_twice(N, 133);
      double ab[2];
      op->AskPair(246, ab);
      // The engage negates the angle when the sense is false, the retract when it is true, so
      // equal angles swing to opposite sides.
      if (!swing_sense(p)) ab[0] = -ab[0];
      if (N != nullptr) {
        N->SetTag(6117, op->AskTag(1208));
        // With a pair of 30 and 10 and a false sense, the angle is -30; if swing_fix turns it, 90
        // + 30 = 120 is written. Method 4 writes the angle without this turn.
        N->SetReal(6105, swing_fix(p, ab[0]));
        N->SetReal(1341, -ab[1]);
      }
      *degenerate = std::fabs(ab[1]) <= kZero;
      type_twice(C, 2000);
      return;
    }
    case 4: {
      type_twice(N, 120);
      const double l244 = op->AskLength(244);
      double ab[2];
      op->AskPair(246, ab);
      if (!swing_sense(p)) ab[0] = -ab[0];
      length_abs(N, 6101, l244);
      if (N != nullptr) N->SetReal(6105, ab[0]), N->SetReal(1341, -ab[1]);
      length_abs(N, 6102, l259);
      *degenerate = std::fabs(l244) <= kZero || (std::fabs(ab[1]) <= kZero && std::fabs(l259) <= kZero);
      length_abs(N, 6119, 0.0);
      if (N != nullptr) N->SetInt(6109, 0);
      type_twice(C, 2000);
      length_abs(C, 6119, 0.0);
      return;
    }
    case 6: {
      type_twice(N, 2010);
      type_twice(C, 111);
      // The engage takes the larger of the two lengths, whereas the retract's method 6 uses 254
      // alone.
      const double d = std::max(op->AskLength(244), l259);
      length_abs(C, 6102, d);
      *degenerate = std::fabs(d) <= kZero;
      return;
    }
    case 7: {
      type_twice(N, 131);
      const tag_t point = op->AskTag(1207);
      if (N != nullptr && point != NULL_TAG) N->SetTagList(6112, 1, &point);
      length_abs(N, 6102, l259);
      if (N != nullptr) N->SetInt(6120, 0);
      length_abs(N, 6106, 0.0);
      type_twice(C, 2000);
      return;
    }
    case 8:
      break;
    // Both moves keep what they held, which for set 0 are the defaults written before the
    // conversion.
    default:  // 5 and anything else: nothing
      return;
  }
  // Method 8: ramp from a length (type 200) or type 400, then the closed-area engage.
  double extra = 0.0;
  const double l258 = op->AskLength(258);
  if (p.pme) {
    type_twice(N, 2010);
  } else {
    const int i277 = op->AskInt(277);
    // Type 200 applies when 214 is 0, for P 1 to 3, and for P 4 or 9 with 277 at 1. It also
    // applies to P 5 to 8, or 9 with 277 at 2, when 217 is negative and neither zl nor check
    // holds. So P 7 with 214 at 1 gets 200 for a 217 of -2, but 400 for a 217 of 0.
    const bool type200 =
        op->AskInt(214) == 0 || in(p.P, {1, 2, 3}) || (in(p.P, {4, 9}) && i277 == 1) ||
        ((in(p.P, {5, 6, 7, 8}) || (p.P == 9 && i277 == 2)) && !p.zl && !p.check && op->AskLength(217) < -kZero);
    type_twice(N, type200 ? 200 : 400);
    if (!type200) length_abs(N, 6106, op->AskLength(216));
    if (N != nullptr) N->SetInt(6109, 1);
    // A lift writes zero here, yet the degenerate answer still follows length 259.
    length_abs(N, 6102, lift ? 0.0 : l259);
    *degenerate = std::fabs(l259) <= kZero;
    length_abs(N, 6119, l258);
    if (type200) {
      const int i277b = op->AskInt(277);
      // The tool radius is added for a boundary of status 1 with P 5 or 6, or for one on the tool
      // position with the P values below. With 258 at 3 and length 1000 at 10, 6101 becomes 3 + 5
      // = 8 while 6119 stays 3.
      if (in(p.P, {5, 6}) && boundary_status_1(p))
        extra = tool_radius(op);
      else if (p.pm && (in(p.P, {1, 2, 7, 9}) || (p.P == 4 && i277b == 1)) && boundary_on_tool_position(p))
        extra = tool_radius(op);
      length_abs(N, 6101, l258 + extra);
    } else if (in(p.P, {5, 6}) && boundary_status_1(p) && N != nullptr) {
      N->SetReal(6107, ramp_angle(op->AskLength(216), l258));
    }
    if (lift && lift_out != nullptr) *lift_out = true;
  }
  // Must precede the zero-length rule: these operations keep type 200 or 400 on N even when 258 is
  // zero.
  if (in(p.P, {5, 6}) && has_closed_areas(op)) {
    type_twice(C, 2000);
    return;
  }
  // Without any length the engage carries no move of its own, so its type is replaced and the
  // degenerate answer withdrawn. The added radius counts, so a zero 258 alone does not lead here.
  if (std::fabs(l258 + extra) <= kZero) {
    type_twice(N, 2010);
    *degenerate = false;
  }
  if (C == nullptr) return;
  const double A = op->AskReal(219);
  // An angle of 90 or more, or a negative one, is written as a 90 degree move with 224 at zero
  // percent; an angle such as 5 is kept and goes to the branch below.
  if (A > 89.9999999999 || A < kZero) {
    type_twice(C, 600);
    kqj5_length_twice(C, 224, 0.0, kPercent);
    C->SetReal(1341, 90.0);
    length_abs(C, 6102, -1.0);
  } else {
    // Type 500 needs 218 at 3 and is ruled out for pme and for P 1 to 3; all else gets 600.
    if (!p.pme && op->AskInt(218) == 3 && !in(p.P, {1, 2, 3})) {
      type_twice(C, 500);
      kqj5_length(C, 6108, op->AskReal(225), kPercent);
    } else {
      type_twice(C, 600);
    }
    kqj5_length_twice(C, 224, op->AskReal(224), kPercent);
    C->SetReal(1341, A);
  }
  length_abs(C, 6102, l259);
  length_abs(C, 6119, 0.0);
}

// Has to run after the engage conversion, because it reads the types and angle that were written
// to `paired`. The default retract is paired with set 0's engage, the final one with set 1's.
void KQJ5_cam_convert_pmop_retract(Pmop& p, int method, int paired_method, PARAM* set0_engage, PARAM* paired,
                                   PARAM* R, bool* degenerate) {
  PARAM* op = p.op;
  *degenerate = false;
  const double l259 = op->AskLength(259);
  auto plain_111 = [&] {
    type_twice(R, 111);
    length_abs(R, 6102, l259);
    *degenerate = std::fabs(l259) <= kZero;
  };
  auto same_as_engage = [&] {
    // For the default set nothing is written, and the retract keeps the default 2000 it was given
    // beforehand.
    if (paired != set0_engage) type_twice(R, 2000);
  };
  switch (method) {
    case 0:
      type_twice(R, 0);
      *degenerate = true;
      return;
    case 1: {
      type_twice(R, 110);
      const tag_t v = op->AskTag(1212);
      double d = op->AskLength(254);
      if (d < 0.0) {
        if (v != NULL_TAG) DIRR_flip_direction(v);
        d = -d;
      }
      *degenerate = std::fabs(d) <= kZero || perpendicular(op, v);
      if (R != nullptr) R->SetTag(6104, v);
      length_abs(R, 6101, d);
      length_abs(R, 6102, l259);
      return;
    }
    case 2:
      type_twice(R, 132);
      if (R != nullptr) R->SetTag(6104, op->AskTag(1212)), R->SetTag(6117, op->AskTag(1211));
      *degenerate = perpendicular(op, op->AskTag(1212));
      return;
    case 3: {
      type_twice(R, 133);
      double ab[2];
      op->AskPair(256, ab);
      if (swing_sense(p)) ab[0] = -ab[0];
      if (R != nullptr) {
        R->SetTag(6117, op->AskTag(1211));
        R->SetReal(6105, swing_fix(p, ab[0]));
        R->SetReal(1341, ab[1]);
      }
      *degenerate = std::fabs(ab[1]) <= kZero;
      return;
    }
    case 4: {
      type_twice(R, 120);
      const double l254 = op->AskLength(254);
      double ab[2];
      op->AskPair(256, ab);
      if (swing_sense(p)) ab[0] = -ab[0];
      length_abs(R, 6101, l254);
      if (R != nullptr) R->SetReal(6105, ab[0]), R->SetReal(1341, ab[1]);
      *degenerate = std::fabs(ab[1]) <= kZero || std::fabs(l254) <= kZero;
      length_abs(R, 6102, 0.0);
      // Here the retract also changes set 0's engage. Method 4 has already zeroed this length
      // itself, and method 8 needs the 258 it stored there, so both are left out.
      if (paired_method != 8 && paired_method != 4) length_abs(set0_engage, 6119, 0.0);
      if (R != nullptr) R->SetInt(6109, 0);
      return;
    }
    case 6: {
      type_twice(R, 111);
      const double d = op->AskLength(254);
      length_abs(R, 6102, d);
      *degenerate = d <= kZero;  // a negative length too, unlike the engage's
      return;
    }
    case 7: {
      type_twice(R, 131);
      const tag_t point = op->AskTag(1210);
      if (R != nullptr && point != NULL_TAG) R->SetTagList(6112, 1, &point);
      length_abs(R, 6102, 0.0);
      if (R != nullptr) R->SetInt(6120, 0);
      length_abs(R, 6106, 0.0);
      return;
    }
    case 8:
      break;
    default:
      return;
  }
  if (p.pme) return;
  const int P = p.P;
  // Only P 1, 2 and 4 to 9 go on to the rules below.
  if (P < 1 || P == 3 || P >= 10) {
    plain_111();
    return;
  }
  const int i277 = op->AskInt(277);
  const bool paired_8 = paired_method == 8 && paired != nullptr;
  if (P >= 4) {
    // The type-400 rule, unless it gives way to the plain rule.
    const bool gives_way = (in(P, {4, 9}) && i277 == 1) || op->AskInt(214) != 1 ||
                           (!p.zl && !p.check && op->AskLength(217) < -kZero);
    if (!gives_way) {
      // The engage can be shared only while its angle does not exceed 90 degrees; beyond that the
      // retract gets its own move with a held angle.
      if (paired_8 && paired->AskInt(6100) == 400 && paired->AskReal(6107) <= 90.0000000001) {
        same_as_engage();
        return;
      }
      type_twice(R, 400);
      length_abs(R, 6106, op->AskLength(216));
      if (R != nullptr) R->SetInt(6109, 1);
      length_abs(R, 6102, l259);
      *degenerate = std::fabs(l259) <= kZero;
      if (in(P, {5, 6}) && boundary_status_1(p) && R != nullptr) {
        double angle = ramp_angle(op->AskLength(216), op->AskLength(258));
        // With 216 at 10 and 258 at 15 the engage has acos(-0.5) = 120 degrees, and the retract is
        // held to 90.
        if (angle > 89.9999999999) angle = 90.0;
        R->SetReal(6107, angle);
      }
      return;
    }
  }
  // The plain rule.
  const bool pm_fc_cv = p.pm || kqj_is_exactly(op, Orv::PMOP_fcClassId) || kqj_is_exactly(op, Orv::PMOP_cvClassId);
  // With check set, only P 4 or 9 with 277 at 1 leads to type 111. Without it, the operation must
  // be pm, fc or cv, have 349 at 1, and have a P other than 5 and 6 to get past this test.
  if ((in(P, {9, 4}) && i277 == 1) || (!p.check && (!pm_fc_cv || op->AskInt(349) != 1 || in(P, {5, 6})))) {
    plain_111();
    return;
  }
  if (paired_8 && paired->AskInt(6100) == 200) {
    // In this case the engage length includes the tool radius, so it is not shared with the
    // retract.
    if (p.pm && in(P, {1, 2, 7, 9}) && boundary_on_tool_position(p))
      plain_111();
    else
      same_as_engage();
    return;
  }
  type_twice(R, 200);
  length_abs(R, 6101, op->AskLength(258));
  if (R != nullptr) R->SetInt(6109, 1);
  length_abs(R, 6102, l259);
  *degenerate = std::fabs(l259) <= kZero;
}

}  // namespace

void KQJ5_cam_convert_pmop_points(PARAM* op, bool flag) {
  const tag_t geometry = NCGEOM_ask_geom_tag_of_type(op, 4);
  if (geometry == NULL_TAG || !RM_is_rm_entity(geometry)) return;
  const int code = RM__record_type_codes[kStartPointIndex];
  const int partner = RM__record_type_codes[kStartPointIndex + 1];
  bool kind0 = false, kind1 = false;
  // Runs from the last record to the first, so that dropping one does not shift the numbers of
  // those still to be visited.
  for (int record = rm503(&geometry, &code, nullptr); record >= 1; --record) {
    // The kind is read from item 42, which a shorter record does not have; such records stay as
    // they are.
    if (RM_ask_record_length(geometry, code, record) < 42) continue;
    const int one = 1, item42 = 42;
    int kind = -1;
    rm422(&geometry, &code, &record, &item42, &one, &kind);
    // A start point of kind 0 stays only when the caller's flag is set, meaning engage method 8,
    // and 320 is not zero.
    if (kind == 0 && !(flag && op->AskInt(320) != 0)) {
      rm312(&geometry, &code, &record);
      continue;
    }
    if (kind == 1 && op->AskInt(321) == 0) {
      rm312(&geometry, &code, &record);
      continue;
    }
    // Every start point that stays gets its point; only kinds 0 and 1 clear the flags.
    if (kind == 0) kind0 = true;
    if (kind == 1) kind1 = true;
    tag_t tag = NULL_TAG;
    rm407(&geometry, &code, &record, &one, &tag);
    // A record that already refers to an entity of type 2 needs no new point, though its kind has
    // been counted above.
    if (tag != NULL_TAG && RM_is_rm_entity(tag) && RM_ask_entity_type(tag) == 2) continue;
    tag_t point = NULL_TAG;
    if (tag != NULL_TAG) {
      // Another entity gives its conic centre; without an entity the point is made from the three
      // reals that start at item 2.
      point = POINT_create_center_of_conic(op->ask_tag(), 2, tag);
    } else {
      const int two = 2, three = 3;
      double xyz[3] = {};
      rm423(&geometry, &code, &record, &two, &three, xyz);
      point = ES_create_point_condemned(xyz);
    }
    // The point goes into the partner record with the same number, so the two record types stay in
    // step.
    rm417(&geometry, &code, &partner, &record, &one, &point);
  }
  // These zeros must come after the caller's own writes of 1 to 3052 and 3042, or they would be
  // lost.
  if (kind0) op->SetInt(3052, 0);
  if (kind1) {
    op->SetInt(3042, 0);
    if (op->AskInt(322) == 0) op->SetInt(322, 1);
  }
}

void KQJ5_cam_convert_pmop_ncm(PARAM* op) {
  if (op == nullptr || !kqj5_is_pmop_family(op)) return;
  // The sets have to be created and linked before they are asked for. Only set 0 is required; the
  // helpers below turn a missing other set into a null move.
  KQJ5_cam_create_ncm_sets(op);
  KQJ5_cam_link_pmop_ncm(op);
  Ncm* sets[6];
  for (int n = 0; n < 6; ++n) sets[n] = OPR_ask_ncm(op, n);
  Ncm* s0 = sets[0];
  if (s0 == nullptr) return;
  // Defaults come first because the conversions overwrite only part of each move, and some methods
  // write nothing.
  KQJ5_cam_set_engret_defaults(s0->GetEngage(), 200, false);
  KQJ5_cam_set_engret_defaults(s0->GetEngageClosed(), 500, true);
  KQJ5_cam_set_engret_defaults(s0->GetRetract(), 2000, false);
  KQJ5_cam_set_traverse_defaults(s0->GetTraverse());

  Pmop p;
  p.op = op;
  p.P = op->AskInt(300);
  p.pme = kqj_is_exactly(op, Orv::PMOP_pmeClassId);
  p.pm = kqj_is_exactly(op, Orv::PMOP_pmClassId);
  p.zl = kqj_is_exactly(op, Orv::PMOP_zlClassId);
  const int i230 = op->AskInt(230), i2401 = op->AskInt(2401);
  p.check = p.pm && op->AskState(341) == Orv::PARAM_STATE_OWN && op->AskInt(341) == 1 && (i230 == 0 || i230 == 1) &&
            (i2401 == 1 || i2401 == -1);
  auto engage_of = [](Ncm* s) { return s != nullptr ? s->GetEngage() : nullptr; };
  auto closed_of = [](Ncm* s) { return s != nullptr ? s->GetEngageClosed() : nullptr; };
  auto retract_of = [](Ncm* s) { return s != nullptr ? s->GetRetract() : nullptr; };
  auto traverse_of = [](Ncm* s) { return s != nullptr ? s->GetTraverse() : nullptr; };

  // Engage.
  const int i240 = op->AskInt(240), i241 = op->AskInt(241);
  // With 241 at 0 and 240 at 4, the default set gets method 8 and set 1 gets method 4.
  const int e0 = default_method(i241, i240);
  bool deg_e0 = false, deg_e1 = false, lift = false;
  KQJ5_cam_convert_pmop_engage(p, e0, engage_of(s0), closed_of(s0), &deg_e0, &lift);
  // Set 1 is converted only when a choice of 0 to 2 gives a default method that differs from 240.
  // For other choices the default set already uses 240.
  const bool set1 = (i241 == 0 && i240 != 8) || (i241 == 1 && i240 != 6) || (i241 == 2 && i240 != 0);
  if (set1) KQJ5_cam_convert_pmop_engage(p, i240, engage_of(sets[1]), closed_of(sets[1]), &deg_e1, nullptr);
  // A converted initial (or, below, final) move decides alone whether the engage (or
  // retract) side is degenerate; the default set's answer stands when it was not converted.
  const bool deg_engage = set1 ? deg_e1 : deg_e0;

  // Retract.
  const int i250 = op->AskInt(250), i251 = op->AskInt(251);
  int r0 = default_method(i251, i250);
  bool same = (i251 == 0 && i250 == 8) || (i251 == 1 && i250 == 6) || (i251 == 2 && i250 == 0) ||
              (i251 < 0 || i251 > 2);
  // In this case the default retract takes method 250 directly instead of 8. The boundary question
  // stands last, so geometry is searched only when the cheaper conditions hold.
  if (p.pm && in(p.P, {5, 6}) && i251 == 0 && i250 != 8 && op->AskInt(319) < 2 &&
      op->AskLength(217) > op->AskLength(265) - kZero && boundary_status_1(p)) {
    r0 = i250;
    same = true;
  }
  bool deg_r0 = false, deg_r2 = false;
  KQJ5_cam_convert_pmop_retract(p, r0, e0, engage_of(s0), engage_of(s0), retract_of(s0), &deg_r0);
  // Method 1 is converted for set 2 even when the default set already has it, because the final
  // retract needs a 6102 of zero while the default keeps 259.
  const bool set2 = i250 == 1 || !same;
  if (set2) {
    KQJ5_cam_convert_pmop_retract(p, i250, i240, engage_of(s0), engage_of(sets[1]), retract_of(sets[2]), &deg_r2);
    // Must follow the conversion, which has just written 259 there.
    if (i250 == 1) length_abs(retract_of(sets[2]), 6102, 0.0);
  }
  const bool deg_retract = set2 ? deg_r2 : deg_r0;

  if (p.pm && !in(i240, {0, 6, 8}) && !in(i250, {0, 6, 8})) {
    s0->SetLogical(5550, true);
    s0->SetLogical(5550, false);
  }

  // Clearance.
  const double l259 = op->AskLength(259);
  const double twice_259 = 2.0 * l259;
  KQJ5_cam_convert_clearance(op, s0, &twice_259);

  // Traverse within a region.
  PARAM* t0 = traverse_of(s0);
  PARAM* t4 = traverse_of(sets[4]);
  auto set_type = [](PARAM* t, int type) {
    if (t != nullptr) t->SetInt(6100, type);
  };
  bool check_feed = false, lift_rule = true;
  switch (op->AskInt(304)) {
    case 0:
      set_type(t0, 700);
      check_feed = true;
      break;
    case 1:
      set_type(t0, 710);
      break;
    case 2:
      set_type(t0, 720);
      length_abs(t0, 6119, l259);
      // Only when both sides are degenerate and 259 is zero does set 4 get type 730; the lift rule
      // is then skipped, as it would write the same type.
      if (deg_engage && deg_retract && std::fabs(l259) <= kZero) {
        set_type(t4, 730);
        lift_rule = false;
      }
      break;
    case 3:
      set_type(t0, 750);
      length_abs(t0, 6119, l259);
      break;
    case 4: {
      check_feed = true;
      CamArray<Orv::Cam::Clrgeom*> list;
      // Asked after the clearance conversion, which works on the same set 0; an empty list or a
      // null first entry selects type 730 for set 0.
      CAM_ask_clearance_list(s0, list.count_out(), list.out());
      if (list.count() > 0 && list[0] != nullptr) {
        set_type(t0, 710);
        set_type(t4, 730);
        length_abs(t4, 6119, l259);
      } else {
        set_type(t0, 730);
        length_abs(t0, 6119, l259);
      }
      break;
    }
    default:
      break;
  }
  // The lift comes from the default set's engage alone, since the call for set 1 passes no place
  // to report it.
  if (lift_rule && lift) set_type(t4, 730);
  if (check_feed) {
    Orv::PARAM* feed16 = op->AskObject(16);
    // Only choices 0 and 4 of 304 come with this check; a feed 16 of zero or less marks the
    // operation.
    if (feed16 != nullptr && CPARAM_feed_value_ask_value(feed16) <= kZero) CAM_add_attr(op->ask_tag(), 2103);
  }

  // Traverse between regions.
  PARAM* t1 = traverse_of(sets[1]);
  PARAM* t2 = traverse_of(sets[2]);
  const bool plane = op->AskInt(220) == 1;
  auto to750 = [&](double d) {
    if (t1 == nullptr) return;
    kqj5_int_twice(t1, 6100, 750);
    kqj5_length_twice(t1, 6119, d, kAbsolute);
  };
  auto t2_type = [&](int type) {
    if (t2 != nullptr) kqj5_int_twice(t2, 6100, type);
  };
  auto retract2_zero = [&] {
    // The final retract loses its length only if its method is 8.
    if (PARAM* r2 = retract_of(sets[2]); r2 != nullptr && i250 == 8) kqj5_length_twice(r2, 6102, 0.0, kAbsolute);
  };
  switch (op->AskInt(221)) {
    case 1:
      // A 220 of 1 suppresses both writes here. In choices 2 and 4 it suppresses only the one to
      // set 1, and in 3 and 5 only the one to set 2.
      if (!plane) to750(l259), t2_type(0);
      break;
    case 2:
      if (!plane) to750(l259);
      t2_type(0);
      retract2_zero();
      break;
    case 3:
      to750(l259);
      if (!plane) t2_type(0);
      break;
    case 4:
      if (!plane) to750(l259);
      t2_type(111);
      if (t2 != nullptr) kqj5_length_twice(t2, 6119, op->AskLength(42), kAbsolute);
      retract2_zero();
      break;
    case 5:
      to750(std::max(op->AskLength(42), l259));
      if (!plane) t2_type(0);
      break;
    default:
      break;
  }

  // Length 215 and the fixed values.
  PARAM* e = engage_of(s0);
  PARAM* r = retract_of(s0);
  const bool no_8 = i240 != 8 && i250 != 8;
  // Depends on the types written above, so it must follow both conversions; a missing move counts
  // as not being 400.
  const bool no_400 = (e == nullptr || e->AskInt(6100) != 400) && (r == nullptr || r->AskInt(6100) != 400);
  // For P 5 and 6 it is not enough that 240 and 250 differ from 8: a 241 or 251 of 0 would still
  // bring in method 8 as the default, so those must be nonzero too. A pme operation always clears
  // 215.
  if (p.pme || ((no_8 || no_400) && (!in(p.P, {5, 6}) || (no_8 && i241 != 0 && i251 != 0))))
    kqj5_length(op, 215, 0.0, kAbsolute);
  op->SetInt(3042, 1);
  kqj5_length(op, 3041, 300.0, kPercent);
  op->SetInt(3052, 1);
  kqj5_length(op, 3051, 300.0, kPercent);
  op->SetInt(239, op->AskLength(217) >= 0.0 ? 1 : 0);

  // Runs after 3042 and 3052 were set to 1, so that remaining start points can set them back to 0.
  KQJ5_cam_convert_pmop_points(op, i240 == 8);
  KQJ5_cam_clearance_move_rule(op);
}

}  // namespace varnel::cam
