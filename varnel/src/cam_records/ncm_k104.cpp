// Non-cutting moves (approach, departure, transfers, engage and retract, FROM and GOHOME)
// from the old parameter-block settings of parts before V10.4 into an NCM entity.
#include "cam_records/ncm_k104.h"

#include <cmath>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Turns the old parameter blocks into an NCM entity in three steps that share the host's current
// NCM reference: read, write, release. The read step takes the NCM from an entity the set already
// links; only when there is none does Builder fill a new one from the blocks. Builder works in a
// fixed order, because its moves use whichever geometry item is current at that moment and because
// later slots inherit from earlier ones. An NCM whose entity could not be read is remembered, so
// that the write step leaves the set's links alone.
constexpr const char* kSource = "varnel/no/ind/ncm_k104";
// An index into RM__record_type_codes, not a record code itself; code_at must translate it before
// any rm call.
constexpr int kLinkList = 592;

int code_at(int index) { return RM__record_type_codes[index]; }

// The reference whose entity could not be read: its parameter set keeps its links.
const HAND_s* unread_reference = nullptr;

// The references are bound when a Builder is constructed, so the three host blocks must exist and
// already hold the parameter set by then.
struct Blocks {
  zjhost::GlobalBlock& millgp = *zjhost::block("millgp");
  zjhost::GlobalBlock& globap = *zjhost::block("globap");
  zjhost::GlobalBlock& contup = *zjhost::block("contup");
};

struct Vec3 {
  double v[3];
};
// Reads three consecutive 8-byte reals: offset 128 takes bytes 128, 136 and 144.
Vec3 vec3(zjhost::GlobalBlock& b, std::size_t offset) {
  return {{b.get_real(offset), b.get_real(offset + 8), b.get_real(offset + 16)}};
}

// Statuses of the FROM and GOHOME holders: (status, flag).
struct PointStatus {
  int status;
  bool flag;
};

// The engage and retract settings of one slot.
struct EngRet {
  // Apart from the slot number, the members are byte offsets into `millgp`, so one routine serves
  // both engage and retract.
  int slot;
  int type_offset;
  std::size_t angle1, angle2, distance, normal, point, direction;
};
const EngRet kEngage = {2120, 1012, 72, 80, 88, 112, 136, 160};
const EngRet kRetract = {2220, 1060, 440, 448, 456, 480, 504, 528};

// Inheritance of slots 2140 and 2240 by the LOCENG flag 0..3.
struct LocEng {
  int engage_from;
  int retract_from;
};
// Indexed directly by the flag, so the row order matters: flag 1 makes 2140 inherit from 2130 and
// 2240 from 2220.
const LocEng kLocEng[] = {{2130, 2230}, {2130, 2220}, {2120, 2230}, {2120, 2220}};

class Builder {
 public:
  explicit Builder(HAND_s* ncm) : ncm_(ncm) {}

  void build() {
    const double tol = EQ_ask_length_tolerance();
    const int m1000 = b_.millgp.get_int(1000);
    const int m1004 = b_.millgp.get_int(1004);
    // The plane move counts as a clearance move only when the distance at 672 is zero within the
    // length tolerance.
    const bool clearance = std::fabs(b_.millgp.get_real(672)) <= tol && m1000 == 1;
    // Value 5 at 1004 forces the approach and 4 the departure; 3 suppresses the approach and 2 the
    // departure. With 1000 equal to 1 and 1004 equal to 0 both are on; with 1004 equal to 2 only
    // the approach is.
    const bool approach_on = m1004 == 5 || (m1004 != 3 && m1000 == 1);
    const bool departure_on = m1004 == 4 || (m1004 != 2 && m1000 == 1);
    // Must run before the first move is set, since the moves below are all given gouge_.
    set_gouge();

    NCM_set_end_traverse_move(NCM_ask_approach(NCM_ask_trnsfr(ncm_, 10)), 0, 0, nullptr, 10, 0, 0, &gouge_);
    set_from_point();
    set_gohome_point();

    const int start = b_.globap.get_int(532);
    if (start == 1 || start == 2) {
      current_ = point_item(vec3(b_.globap, 224));
      // This has to precede the plane below, which would otherwise replace the start point as the
      // current item.
      if (start == 1) clgeom_move(NCM_ask_approach(prepare(20)), 0);
    }
    if (m1000 == 1 || m1000 == 2) current_ = plane_item(vec3(b_.millgp, 24), vec3(b_.millgp, 0));

    if (approach_on) {
      NCM_moves_s* approach = NCM_ask_approach(prepare(20));
      // Start value 1 may already have put the point move into this approach, so a traverse is
      // inserted before the next move is set.
      if (NCM_moves_hold_move(approach)) NCM_insert_traverse(approach);
      if (m1004 != 5) {
        // Reached only with 1000 equal to 1, so the current item is the plane here, not the start
        // point.
        clgeom_move(approach, 30);
      } else if (NCM_ask_node_kind(approach) == 20) {
        NCM_set_trnsfr_move_manual(approach, 0, 15, nullptr, b_.globap.get_real(216), 0, nullptr, 10, 0, 0, &gouge_);
      }
    }
    if (departure_on) {
      NCM_moves_s* departure = NCM_ask_departure(prepare(30));
      if (m1004 == 4) {
        NCM_set_trnsfr_move_manual(departure, 0, 10, nullptr, b_.globap.get_real(216), 0, nullptr, 10, 0, 0, &gouge_);
      } else {
        clgeom_move(departure, 30);
      }
    }

    // Picks the moves of case 50. With flag 2, approach on and clearance true, the approach gets
    // direction 30 from the first test and the departure direction 10 from the second. Flag 3
    // ignores clearance and depends only on approach_on and departure_on.
    const int loceng = b_.contup.get_int(332);
    if ((approach_on && (loceng == 2 || loceng == 3)) || ((loceng == 0 || loceng == 1) && clearance))
      clgeom_move(NCM_ask_approach(prepare(50)), approach_on && (loceng == 2 || loceng == 3) ? 30 : 15);
    if ((departure_on && (loceng == 1 || loceng == 3)) || ((loceng == 0 || loceng == 2) && clearance))
      clgeom_move(NCM_ask_departure(prepare(50)), departure_on && (loceng == 1 || loceng == 3) ? 30 : 10);

    const NCM_feed_s approach_feed = {20, b_.globap.get_real(16), b_.globap.get_int(588)};
    const NCM_feed_s departure_feed = {20, b_.globap.get_real(32), b_.globap.get_int(596)};
    if (clearance) {
      NCM_trnsfr_s* c40 = prepare(40);
      clgeom_move(NCM_ask_approach(c40), 15, &approach_feed);
      clgeom_move(NCM_ask_departure(c40), 10, &departure_feed);
    }
    NCM_trnsfr_s* c50 = NCM_ask_trnsfr(ncm_, 50);
    NCM_trnsfr_s* c60 = NCM_ask_trnsfr(ncm_, 60);
    if (c50 != nullptr && c60 != nullptr) NCM_set_trnsfr_inherit(c60, c50);

    const int approach_point = b_.globap.get_int(512);
    if (approach_point == 1 || approach_point == 2) {
      // Replaces the plane as the current item, so it must stay after the plane moves of cases 20
      // to 50.
      current_ = point_item(vec3(b_.globap, 152));
      if (approach_point == 1) {
        NCM_moves_s* departure = NCM_ask_departure(prepare(30));
        if (NCM_moves_hold_move(departure)) NCM_insert_traverse(departure);
        clgeom_move(departure, 0);
      }
    }

    // Slots 2120 to 2230 are filled before set_inheritance names them as sources for 2140 and
    // 2240.
    set_engret(kEngage);
    set_engret(kRetract);
    set_clearance_slots(clearance, tol, approach_feed, departure_feed);
    set_inheritance(loceng);
  }

 private:
  // Maps flags 0, 1 and 2 to checks 0, 10 and 20. Another flag is reported and leaves the check at
  // 0, while the two values are copied in every case.
  void set_gouge() {
    const int flag = b_.millgp.get_int(1160);
    gouge_.check = 0;
    if (flag == 1) {
      gouge_.check = 10;
    } else if (flag == 2) {
      gouge_.check = 20;
    } else if (flag != 0) {
      ERROR_note(kSource, __LINE__, "Invalid pre-V10.4 Gouge Flag");
    }
    gouge_.values[0] = b_.millgp.get_real(784);
    gouge_.values[1] = b_.millgp.get_real(792);
  }

  void set_from_point() {
    PointStatus s = {0, false};
    switch (b_.globap.get_int(504)) {
      case 0: break;
      case 1: s = {20, true}; break;
      case 2: s = {20, false}; break;
      default: ERROR_note(kSource, __LINE__, "Invalid pre-V10.4 FROM Status");
    }
    CLGEOM_item_s* from = NCM_ask_from_point(ncm_);
    set_holder(from, s, 556, 248);
    // The coordinates are stored even when the status is 0 or invalid.
    const Vec3 p = vec3(b_.globap, 128);
    CLGEOM_set_point_data(from, p.v);
  }

  void set_gohome_point() {
    const int status = b_.globap.get_int(516);
    PointStatus s = {0, false};
    switch (status) {
      case 0: break;
      case 1:
      case 3: s = {20, true}; break;
      case 2: s = {20, false}; break;
      case 4: s = {10, true}; break;
      default: ERROR_note(kSource, __LINE__, "Invalid pre-V10.4 GOHOME Status");
    }
    CLGEOM_item_s* gohome = NCM_ask_gohome_point(ncm_);
    set_holder(gohome, s, 560, 272);
    // GOHOME status 3 reuses the FROM point at 128 instead of reading its own at 176.
    const Vec3 p = vec3(b_.globap, status == 3 ? 128 : 176);
    CLGEOM_set_point_data(gohome, p.v);
  }

  void set_holder(CLGEOM_item_s* holder, PointStatus s, std::size_t axis_given, std::size_t axis) {
    // Without a given axis the holder gets +Z together with axis status 0; a given one is stored
    // with status 20.
    Vec3 a = {{0.0, 0.0, 1.0}};
    int axis_status = 0;
    if (b_.globap.get_int(axis_given) != 0) {
      axis_status = 20;
      a = vec3(b_.globap, axis);
    }
    NCM_set_point_data(holder, s.status, s.flag, axis_status, a.v);
  }

  CLGEOM_item_s* point_item(const Vec3& p) {
    // Each call creates a new item under the NCM, so moves and slots do not share one unless
    // current_ is reused.
    CLGEOM_item_s* item = CLGEOM_create_item(ncm_, 1);
    CLGEOM_set_point_data(item, p.v);
    return item;
  }
  CLGEOM_item_s* plane_item(const Vec3& point, const Vec3& normal) {
    CLGEOM_item_s* item = CLGEOM_create_item(ncm_, 2);
    CLGEOM_set_plane_data(item, point.v, normal.v);
    return item;
  }

  // Makes the case its own master, with the end traverse move of its approach.
  NCM_trnsfr_s* prepare(int number) {
    NCM_trnsfr_s* t = NCM_ask_trnsfr(ncm_, number);
    // The master flag doubles as an already-prepared mark. Case 20 can be requested for the start
    // point and again for the approach, and the second request must not set its end traverse move
    // again.
    if (!NCM_ask_trnsfr_master(t)) {
      NCM_set_trnsfr_master(t, true);
      NCM_set_end_traverse_move(NCM_ask_approach(t), 0, 0, nullptr, 10, 0, 0, &gouge_);
    }
    return t;
  }

  // Uses current_ as it stands at the call, so the caller must have chosen the point or plane
  // beforehand.
  void clgeom_move(NCM_moves_s* moves, int direction, const NCM_feed_s* feed = nullptr) {
    NCM_set_trnsfr_move_clgeom(moves, current_, 0, direction, nullptr, 0, feed, 10, 0, 0, &gouge_);
  }

  void set_engret(const EngRet& e) {
    NCM_engret_s* slot = NCM_ask_engret(ncm_, e.slot);
    // The angles are converted from degrees to radians here, and only types 3 and 4 pass them on.
    const double angles[2] = {b_.millgp.get_real(e.angle1) * varnel::cam::kDegreesToRadians,
                              b_.millgp.get_real(e.angle2) * varnel::cam::kDegreesToRadians};
    const double distance = b_.millgp.get_real(e.distance);
    const Vec3 normal = vec3(b_.millgp, e.normal);
    const Vec3 point = vec3(b_.millgp, e.point);
    const Vec3 dir = vec3(b_.millgp, e.direction);
    switch (b_.millgp.get_int(static_cast<std::size_t>(e.type_offset))) {
      case 1: {
        // Type 1 has no separate distance: the length of the direction vector serves as one, so
        // (3, 4, 0) gives 5.
        const double length = std::sqrt(dir.v[0] * dir.v[0] + dir.v[1] * dir.v[1] + dir.v[2] * dir.v[2]);
        ENGRET_set_manual(slot, 10, 0, 0, 0, length, 30, nullptr, dir.v, &gouge_);
        break;
      }
      case 2: ENGRET_set_clgeom(slot, plane_item(point, normal), 10, 0, 0, 0, 30, nullptr, dir.v, &gouge_); break;
      case 3: ENGRET_set_clgeom(slot, plane_item(point, normal), 10, 0, 0, 0, 40, angles, nullptr, &gouge_); break;
      case 4: ENGRET_set_manual(slot, 10, 0, 0, 0, distance, 40, angles, nullptr, &gouge_); break;
      case 6: ENGRET_set_manual(slot, 10, 0, 0, 0, distance, 20, nullptr, nullptr, &gouge_); break;
      case 7: ENGRET_set_clgeom(slot, point_item(point), 10, 0, 0, 0, 0, nullptr, nullptr, &gouge_); break;
      case 8: ENGRET_set_manual(slot, 10, 0, 0, 0, distance, 10, nullptr, nullptr, &gouge_); break;
      // Types without a case, 0 and 5 among them, clear the slot.
      default: ENGRET_set_none(slot);
    }
  }

  void set_clearance_slots(bool clearance, double tol, const NCM_feed_s& approach_feed,
                           const NCM_feed_s& departure_feed) {
    NCM_engret_s* engage = NCM_ask_engret(ncm_, 2130);
    NCM_engret_s* retract = NCM_ask_engret(ncm_, 2230);
    const double minimum = b_.globap.get_real(216);
    const double distance = b_.millgp.get_real(672);
    // The minimum at 216 takes precedence over the distance at 672. With a minimum of 0 and a
    // distance of 2.5, slots 2130 and 2230 get 2.5 with direction code 20; if neither exceeds the
    // tolerance, both slots are left as they are.
    if (minimum > tol) {
      ENGRET_set_manual(engage, 10, 0, 0, 0, minimum, 10, nullptr, nullptr, &gouge_);
      ENGRET_set_manual(retract, 10, 0, 0, 0, minimum, 10, nullptr, nullptr, &gouge_);
      // When clearance is true, build has already given case 40 its plane moves, and these manual
      // ones would replace them.
      if (!clearance) {
        NCM_trnsfr_s* c40 = prepare(40);
        NCM_set_trnsfr_move_manual(NCM_ask_departure(c40), 0, 10, nullptr, distance, 0, &departure_feed, 10, 0, 0,
                                   &gouge_);
        NCM_set_trnsfr_move_manual(NCM_ask_approach(c40), 0, 15, nullptr, distance, 0, &approach_feed, 10, 0, 0,
                                   &gouge_);
      }
    } else if (distance > tol) {
      ENGRET_set_manual(engage, 10, 0, 0, 0, distance, 20, nullptr, nullptr, &gouge_);
      ENGRET_set_manual(retract, 10, 0, 0, 0, distance, 20, nullptr, nullptr, &gouge_);
    }
  }

  void set_inheritance(int loceng) {
    // The range check guards the table index. For a bad flag 2140 and 2240 are left alone, yet
    // 2150 and 2250 still inherit from them.
    if (loceng >= 0 && loceng <= 3) {
      const LocEng& l = kLocEng[loceng];
      ENGRET_set_inherit(NCM_ask_engret(ncm_, 2140), NCM_ask_engret(ncm_, l.engage_from));
      ENGRET_set_inherit(NCM_ask_engret(ncm_, 2240), NCM_ask_engret(ncm_, l.retract_from));
    } else {
      ERROR_note(kSource, __LINE__, "Invalid pre-V10.4 LOCENG flag");
    }
    ENGRET_set_inherit(NCM_ask_engret(ncm_, 2150), NCM_ask_engret(ncm_, 2140));
    ENGRET_set_inherit(NCM_ask_engret(ncm_, 2250), NCM_ask_engret(ncm_, 2240));
  }

  HAND_s* ncm_;
  Blocks b_;
  NCM_gouge_s gouge_ = {0, {0.0, 0.0}};
  // Set in turn to the start point, the plane and the approach point, so its meaning depends on
  // how far build has got.
  CLGEOM_item_s* current_ = nullptr;
};

// Gives the first linked entity, or NULL_TAG when the record is absent.
tag_t first_link(tag_t entity, int code) {
  int count = 0;
  rm503(&entity, &code, &count);
  if (count <= 0) return NULL_TAG;
  const int one = 1;
  tag_t t = NULL_TAG;
  rm407(&entity, &code, &one, &one, &t);
  return t;
}

}  // namespace

void NCM_K104_read_old_parms(tag_t pset) {
  if (HAND_s* old = NCM_get_reference()) {
    // The reference is cleared before the delete so that the host never holds a deleted NCM.
    NCM_save_reference(nullptr);
    unread_reference = nullptr;
    NCM_delete(old);
  }
  HAND_s* ncm = NCM_create_in_pool(nullptr);
  try {
    NCM_save_reference(ncm);
  } catch (...) {
    // Not yet the reference: nobody else would free it.
    if (ncm != nullptr) varnel::clean_up("NCM_delete", [ncm] { NCM_delete(ncm); });
    throw;
  }
  // The reference is null in this case, so a later write reports it and a later release does
  // nothing.
  if (ncm == nullptr) return;
  const tag_t entity = first_link(pset, code_at(kLinkList));
  if (entity != NULL_TAG) {
    if (NCM_read_ncm(ncm, entity) != 1) {
      ERROR_note(kSource, __LINE__, "Fail to read from NCM entity");
      // The new NCM stays current but is marked, so the write step will not replace the link to
      // the entity. The blocks are not used as a fallback.
      unread_reference = ncm;
    }
    return;
  }
  Builder(ncm).build();
}

void NCM_K104_write_entity(tag_t pset) {
  HAND_s* ncm = NCM_get_reference();
  if (ncm == nullptr) {
    ERROR_note(kSource, __LINE__, "Invalid NCM pointer");
    return;
  }
  // An NCM entity that could not be read stays linked as it is.
  if (ncm == unread_reference) return;
  // The new entity is written before any old link is touched; if that fails, the set keeps its
  // links.
  const tag_t entity = NCM_write_ncm(ncm);
  if (entity == NULL_TAG) {
    ERROR_note(kSource, __LINE__, "Can not create NCM entity");
    return;
  }
  const int code = code_at(kLinkList);
  int count = 0;
  rm503(&pset, &code, &count);
  const int one = 1;
  // Occurrence 1 is read and removed each time because the remaining links move up; with three
  // links the loop handles 1, 1 and 1. The link goes before its entity is removed.
  for (int i = 0; i < count; ++i) {
    tag_t old = NULL_TAG;
    rm407(&pset, &code, &one, &one, &old);
    rm311(&pset, &code, &one);
    if (old != NULL_TAG) ncm_ftn_remove(&old);
  }
  const int zero = 0;
  int record = 0;
  // Linking comes after the loop, which would otherwise take the new entity for an old one.
  rm241(&pset, &code, &zero, &one, &entity, &record);
}

// A repeated call finds no reference and returns. The unread mark is cleared too, so it cannot
// match a later NCM at the same address.
void NCM_K104_release() {
  HAND_s* ncm = NCM_get_reference();
  if (ncm == nullptr) return;
  NCM_save_reference(nullptr);
  unread_reference = nullptr;
  HAND_delete_handle(ncm);
}
