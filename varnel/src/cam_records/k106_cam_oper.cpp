// V10.6 operation conversion: the geometry members of an operation become CAM
// geometry items in groups of one matrix geometry, the face check of subtype 230, the
// cut levels of subtype 260 and the linked-entity chains of 220, 460 and 461.
#include <algorithm>
#include <cmath>
#include <set>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kLinkList = 592;
constexpr int kMembers = 1278;
constexpr int kCurveEntries = 1584;
constexpr int kGroupMembers = 1512;
constexpr int kItemLink = 1674;
constexpr int kItemSecondary = 1644;
constexpr int kGroupList = 1676;
constexpr int kLevels = 1672;
constexpr int kLevelHeader = 1756;
constexpr int kChainLinks = 1586;
constexpr int kOldChainCode = 1275224867;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
int code_at(int index) { return RM__record_type_codes[index]; }
int count_of(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// One old member record: its tag, reals items 2..13 and ints items 50..61.
struct Member {
  tag_t tag = NULL_TAG;
  double reals[12] = {};
  int ints[12] = {};
  double R(int item) const { return reals[item - 2]; }
  int I(int item) const { return ints[item - 50]; }
};

Member read_member(tag_t old, int h) {
  Member m;
  int code = code_at(kMembers), one = 1, twelve = 12, ritem = 2, iitem = 50;
  rm407(&old, &code, &h, &one, &m.tag);
  rm423(&old, &code, &h, &ritem, &twelve, m.reals);
  rm422(&old, &code, &h, &iitem, &twelve, m.ints);
  return m;
}

bool in_pairs(int x, int y, const int (*pairs)[2], int n) {
  for (int i = 0; i < n; ++i)
    if (pairs[i][0] == x && pairs[i][1] == y) return true;
  return false;
}

// What the member conversion of one operation shares.
struct Conversion {
  tag_t operation = NULL_TAG;
  tag_t old = NULL_TAG;
  int method = 0;  // drive method, contup int at 260
  int slots = 0;   // link-list records of the old geometry entity
};

// Avoidance value of a member: kind 2 takes I52.
int avoidance(const Member& m, int kind) { return kind == 2 ? m.I(52) : m.I(61); }

void write_orientation(const Conversion& c, tag_t item, const Member& m, int kind) {
  zjhost::GlobalBlock& cu = blk("contup");
  if (c.method == 4 && (kind == 3 || kind == 13)) {
    int a = m.I(59), b = m.I(60);
    if (a == 0 && b == 0) a = b = 1;
    MGAP_write_orientation(item, a, b);
  } else if (c.method == 5) {
    MGAP_write_orientation(item, 1, 1);
  }
  static const int kMoves[][2] = {{1, 4}, {4, 2}, {2, 3}, {3, 1}};
  if (kind == 3 && c.method == 4 && in_pairs(cu.get_int(256), cu.get_int(264), kMoves, 4)) {
    int side = cu.get_int(296);
    cu.set_int(296, side == 1 ? 2 : side == 3 ? 4 : side - 1);
  }
}

// Engage/retract slot r of the old geometry entity: its tag and type.
void read_slot(tag_t old, int r, tag_t* tag, int* type) {
  int code = code_at(kLinkList), one = 1, item = 2;
  rm407(&old, &code, &r, &one, tag);
  rm422(&old, &code, &r, &item, &one, type);
}

void write_slot_pair(tag_t old, tag_t item, int p, int def, int code) {
  tag_t tags[2];
  int types[2];
  read_slot(old, p, &tags[0], &types[0]);
  read_slot(old, p + 1, &tags[1], &types[1]);
  if (types[0] == def && types[1] == def) return;
  for (int k = 0; k < 2; ++k) MGAP_write_engage_retract(item, tags[k], types[k], code);
  int list = code_at(kLinkList), partner = 0, one = 1;
  for (int k = 0; k < 2; ++k) {
    if (tags[k] == NULL_TAG) continue;
    int r = p + k;
    tag_t none = NULL_TAG;
    rm417(&old, &list, &partner, &r, &one, &none);
  }
}

void write_engage_retract(const Conversion& c, tag_t item, const Member& m, int kind, int h) {
  int d = static_cast<int>(m.R(11));
  if ((d <= 0 || d + 5 > c.slots) && c.slots > 0) d = 6 * h - 5;
  if (d + 5 > c.slots || c.slots == 0) {
    if ((kind != 2 && kind != 12) || avoidance(m, kind) == 0) return;
    if (!(m.R(6) + m.R(7) > -EQ_ask_length_tolerance())) return;
    zjhost::GlobalBlock& mg = blk("millgp");
    int mode = mg.get_int(1160) == 1 ? 10 : mg.get_int(1160) == 2 ? 20 : 0;
    const int ints[12] = {20, 0, 10, 10, mode, 0, 0, 0, 0, 0, 0, 0};
    double reals[12] = {};
    reals[5] = m.R(6) + m.R(7);
    reals[7] = mg.get_real(784);
    reals[8] = std::acos(-1.0) / 2.0;
    for (int k = 0; k < 2; ++k) MGAP_write_engage_retract(item, ENGRET_write_data_record(ints, reals), 100, 30);
    return;
  }
  if (kind == 1 || kind == 11) {
    write_slot_pair(c.old, item, d, 240, 10);
    write_slot_pair(c.old, item, d + 2, 250, 20);
  } else {
    write_slot_pair(c.old, item, d + 4, 230, 30);
  }
}

void write_surface_contour(const Conversion& c, tag_t item, const Member& m, int kind, int h) {
  if (m.I(53) != 0 && std::fabs(m.R(2) + m.R(3)) > EQ_ask_length_tolerance())
    MGAP_write_tolerances(item, m.R(2), m.R(3));
  if (m.I(54) != 0) {
    const double stock[3] = {m.R(9), m.R(4), m.R(10)};
    MGAP_write_cut_stock(item, stock);
  }
  if ((kind == 1 || kind == 3 || kind == 11 || kind == 13) && m.I(55) != 0)
    MGAP_write_feedrate(item, m.I(55) - 1, m.R(5));
  int avoid = avoidance(m, kind);
  if ((kind == 2 || kind == 3 || kind == 12 || kind == 13) && avoid != 0) MGAP_write_avoidance(item, avoid);
  if (kind == 3 || kind == 13) {
    write_orientation(c, item, m, kind);
  } else {
    write_engage_retract(c, item, m, kind, h);
  }
}

void write_260(tag_t item, const Member& m) {
  MGAP_write_tool_position(item, m.I(50) != 1 ? 1 : 0);
  if (m.I(53) != 0) MGAP_write_tolerances(item, m.R(2), m.R(3));
  if (m.I(54) != 0) MGAP_write_stock(item, m.R(4));
}

tag_t new_group() {
  int kind = 9;
  tag_t g = NULL_TAG;
  et1800(&kind, &g);
  return g;
}

bool has_members(tag_t group) { return group != NULL_TAG && count_of(group, code_at(kGroupMembers)) > 0; }

void log_delete_if_alive(tag_t entity) {
  if (es0022(&entity) != 0) UPDATE_log_entity_to_delete(entity);
}

// Deletes the pool on every exit.
struct PoolGuard {
  void* pool;
  ~PoolGuard() {
    try {
      CMEM_private_delete_pool(pool);
    } catch (...) {
    }
  }
};

void convert_chains(tag_t holder, std::set<tag_t>* visited) {
  if (!visited->insert(holder).second) return;
  int old = kOldChainCode, n = count_of(holder, old);
  int chain = code_at(kChainLinks), partner = 0, one = 1, item = 2;
  for (int k = 0; k < n; ++k) {
    int first = 1, value = 0;
    tag_t tag = NULL_TAG;
    rm407(&holder, &old, &first, &one, &tag);
    rm422(&holder, &old, &first, &item, &one, &value);
    rm310(&holder, &old, &first);
    if (tag == NULL_TAG) continue;
    int record = 0;
    rm241(&holder, &chain, &partner, &one, &tag, &record);
    rm432(&holder, &chain, &record, &item, &one, &value);
    // A chain that leads back to an entity already converted ends there.
    if (RM_is_rm_entity(tag)) convert_chains(tag, visited);
  }
}

}  // namespace

int varnel::cam::tool_side(int s, bool* was_side) {
  zjhost::GlobalBlock& cu = blk("contup");
  int c264 = cu.get_int(264), c256 = cu.get_int(256);
  static const int kSide2[][2] = {{1, 4}, {2, 3}, {3, 1}, {4, 2}};
  static const int kSide3[][2] = {{1, 3}, {2, 4}, {3, 2}, {4, 1}};
  *was_side = s == 2 || s == 3;
  if (s == 2 && in_pairs(c264, c256, kSide2, 4)) return 2;
  if (s == 3 && in_pairs(c264, c256, kSide3, 4)) return 2;
  return 1;
}

tag_t K106_cam_data_holder(tag_t operation) {
  if (um0815(&operation) > 0) return et014b(&operation);
  return operation;
}

tag_t K106_cam_find_linked_entity(tag_t operation, int kind, int* index, tag_t* holder) {
  *holder = K106_cam_data_holder(operation);
  *index = 0;
  tag_t tag = NULL_TAG;
  int n = count_of(*holder, code_at(kLinkList));
  for (int i = 1; i <= n; ++i) {
    int k = 0, error = 0;
    et0133(holder, &i, &k, &tag, &error);
    if (error == 0 && k == kind) {
      *index = i;
      return tag;
    }
  }
  return tag;
}

void K106_cam_copy_drive_curves(tag_t operation, tag_t old_geometry) {
  int index = 0;
  tag_t holder = NULL_TAG;
  tag_t existing = K106_cam_find_linked_entity(operation, 4, &index, &holder);
  if (existing != NULL_TAG && index != 0) return;
  int kind = 4, mode = 1, error = 0;
  tag_t geometry = NULL_TAG;
  gmib00(&kind, &mode, &geometry, &error);
  if (geometry == NULL_TAG) return;
  int n = count_of(old_geometry, code_at(kCurveEntries));
  for (int i = 1; i <= n; ++i) {
    double entry[kCurveEntryReals];
    int e = 0;
    et1134(&old_geometry, &i, entry, &e);
    if (e == 0) et1104(&geometry, entry);
  }
}

tag_t K106_cam_create_item(tag_t group, tag_t member, int a, int b, double f) {
  Orv::OM::Object* object = OM_create_object(Orv::CAMGM_itemClassId);
  if (object == nullptr) return NULL_TAG;
  RM_init_entity_with_subtype(object, CONTEXT_ask_work_part(), 9);
  tag_t item = object->GetTag();
  et0121(&group, &item);
  int code = code_at(kItemLink), partner = code_at(kItemLink + 1), one = 1, three = 3, record = 0;
  rm241(&item, &code, &partner, &one, &member, &record);
  const double reals[3] = {f, 0.0, 0.0};
  const int ints[3] = {a, b, 0};
  int ritem = 2, iitem = 14;
  rm433(&item, &code, &record, &ritem, &three, reals);
  rm432(&item, &code, &record, &iitem, &three, ints);
  return item;
}

void K106_cam_add_item_link(tag_t item, tag_t tag) {
  int code = code_at(kItemSecondary), partner = code_at(kItemSecondary + 1), one = 1, record = 0;
  rm241(&item, &code, &partner, &one, &tag, &record);
}

void K106_cam_add_group_to_matrix(tag_t matrix, tag_t group, int number) {
  int code = code_at(kGroupList), partner = code_at(kGroupList + 1), one = 1, record = 0, item = 2;
  rm241(&matrix, &code, &partner, &one, &group, &record);
  rm432(&matrix, &code, &record, &item, &one, &number);
}

void K106_cam_check_face_reparam(tag_t target, tag_t face) {
  if (revins > 20) return;
  if (face == NULL_TAG || !RM_is_rm_entity(face)) return;
  int type = 0, subtype = 0;
  RM_ask_entity_type_and_subtype(face, &type, &subtype);
  if (type != RM_TYPE_SOLID || subtype != 2) return;
  tag_t surface = NULL_TAG;
  es70sf2(&face, &surface);
  if (surface != NULL_TAG && RM_is_rm_entity(surface) && RM_ask_entity_subtype(surface) == 66) es70sf3(&face);
  PoolGuard pool{CMEM_private_create_pool("k106_cam_oper-reparam check", 8)};
  double tolerance = 0.05;
  int error = 0;
  kfp000(&face, &tolerance, &error);
  if (error == 0 && REMAP_needed(face, pool.pool, 0)) CAM_add_attr(target, 110);
}

tag_t K106_cam_convert_members(tag_t operation, int subtype) {
  zjhost::GlobalBlock& edblkp = blk("edblkp");
  edblkp.set_tag(0, operation);
  Conversion c;
  c.operation = operation;
  int index = 0;
  tag_t holder = NULL_TAG;
  c.old = K106_cam_find_linked_entity(operation, 2, &index, &holder);
  if (c.old == NULL_TAG || index == 0) return NULL_TAG;
  if (count_of(c.old, code_at(kCurveEntries)) > 0) K106_cam_copy_drive_curves(operation, c.old);
  edblkp.set_tag(0, operation);
  int kind9 = 9, mode0 = 0, error = 0;
  tag_t matrix = NULL_TAG;
  gmib00(&kind9, &mode0, &matrix, &error);

  const bool contour = subtype == 210 || subtype == 211;
  c.method = blk("contup").get_int(260);
  tag_t groups[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
  int n = count_of(c.old, code_at(kMembers));
  if (n > 0) {
    groups[0] = new_group();
    if (contour) {
      groups[1] = new_group();
      if (c.method == 2 || c.method == 4 || c.method == 5) groups[2] = new_group();
      c.slots = count_of(c.old, code_at(kLinkList));
    }
    tag_t last_b2 = NULL_TAG;
    for (int h = 1; h <= n; ++h) {
      Member m = read_member(c.old, h);
      int kind = m.I(50);
      tag_t item = NULL_TAG;
      int b = 0;
      if (contour) {
        int a = 0;
        bool side = false;
        if (kind == 1 || kind == 11 || kind == 2 || kind == 12) {
          if (kind == 11 && (m.I(56) != 0 || m.I(52) != 0)) b = m.I(52);
          if (kind == 12 && m.I(56) != 0) b = m.I(52);
          item = K106_cam_create_item(groups[kind % 10 == 1 ? 0 : 1], m.tag, a, b, 0.0);
          write_surface_contour(c, item, m, kind, h);
        } else if (kind == 3 || kind == 13) {
          if (c.method == 4 && m.I(51) == 212) {
            if (kind == 13) {
              zjhost::GlobalBlock& cu = blk("contup");
              cu.set_int(256, m.I(52));
              cu.set_int(264, m.I(54));
              cu.set_int(296, m.I(55));
            }
            continue;
          }
          // Without a third group (drive methods other than 2, 4, 5) the member has no place.
          if (groups[2] == NULL_TAG) continue;
          if (c.method == 4) a = kind == 3 ? (m.I(55) == 1 || m.I(55) == 3 ? 1 : 2) : m.I(52);
          if (c.method == 5) a = varnel::cam::tool_side(m.I(55), &side);
          K106_cam_check_face_reparam(operation, m.tag);
          item = K106_cam_create_item(groups[2], m.tag, a, 0, 0.0);
          if (c.method == 4) {
            write_surface_contour(c, item, m, kind, h);
          } else {
            write_orientation(c, item, m, kind);
          }
        } else if (kind == 21 || kind == 22) {
          if (last_b2 != NULL_TAG) K106_cam_add_item_link(last_b2, m.tag);
          continue;
        } else {
          continue;
        }
      } else {
        if (kind == 0 || kind == 1) {
          int a = m.I(52) == -1 ? 2 : m.I(52);
          b = m.I(60) == 1 ? 1 : 0;
          item = K106_cam_create_item(groups[0], m.tag, a, b, m.R(5));
          write_260(item, m);
        } else if (kind == 2) {
          if (last_b2 != NULL_TAG) K106_cam_add_item_link(last_b2, m.tag);
          continue;
        } else {
          continue;
        }
      }
      last_b2 = b == 2 ? item : NULL_TAG;
    }
    if (contour && has_members(groups[0]) && blk("contup").get_int(320) == 1) CAM_add_attr(operation, 100);
    for (int g = 0; g < 2; ++g) {
      if (groups[g] == NULL_TAG) continue;
      if (has_members(groups[g])) {
        K106_cam_add_group_to_matrix(matrix, groups[g], g + 1);
      } else {
        et1191(&groups[g]);
        UPDATE_log_entity_to_delete(groups[g]);
      }
    }
  }
  int list = code_at(kLinkList);
  rm310(&holder, &list, &index);
  et1191(&c.old);
  log_delete_if_alive(c.old);
  if (matrix != NULL_TAG) {
    if (count_of(matrix, code_at(kGroupList)) == 0) {
      UPDATE_log_entity_to_delete(matrix);
    } else {
      et0103(&holder, &matrix, &kind9);
    }
  }
  if (has_members(groups[2])) return groups[2];
  if (groups[2] != NULL_TAG) UPDATE_log_entity_to_delete(groups[2]);
  return NULL_TAG;
}

void K106_cam_convert_oper_230(tag_t operation) {
  if (revins > 20) return;
  int index = 0;
  tag_t holder = NULL_TAG;
  tag_t old = K106_cam_find_linked_entity(operation, 2, &index, &holder);
  if (old == NULL_TAG || index == 0) return;
  int n = count_of(old, code_at(kMembers));
  for (int h = 1; h <= n; ++h) {
    Member m = read_member(old, h);
    if (m.tag != NULL_TAG) K106_cam_check_face_reparam(holder, m.tag);
  }
}

void K106_cam_convert_oper_260(tag_t operation) {
  tag_t holder = K106_cam_data_holder(operation);
  int subtype = 260, seven = 7, six = 6, one = 1;
  pe3000(&subtype, &seven, &holder, &one);
  K106_cam_convert_members(operation, 260);
  pe3000(&subtype, &six, &operation, &one);
  blk("edblkp").set_tag(0, operation);
  int kind = 11, error = 0;
  tag_t levels = NULL_TAG;
  gmi136(&kind, &error, &levels);
  if (levels != NULL_TAG) return;
  int mode = 1;
  gmib00(&kind, &mode, &levels, &error);
  if (levels == NULL_TAG) return;
  zjhost::GlobalBlock& mg = blk("millgp");
  zjhost::GlobalBlock& cv = blk("cavitp");
  const double header[10] = {mg.get_real(592), mg.get_real(600), mg.get_real(608), -1e19, 1e19, 0, 0, 0, 0, 0};
  int head = code_at(kLevelHeader);
  rm203(&levels, &head, &one, header);
  const double top[3] = {cv.get_real(240), cv.get_real(248), cv.get_real(256)};
  const double dir[3] = {mg.get_real(592), mg.get_real(600), mg.get_real(608)};
  int code = code_at(kLevels), four = 4, item2 = 2, item18 = 18;
  auto add_level = [&](const double point[4], bool top_level) {
    int record = 0;
    rm206(&levels, &code, &record);
    rm433(&levels, &code, &record, &item2, &four, point);
    if (top_level) {
      int value = 4;
      rm432(&levels, &code, &record, &item18, &one, &value);
    }
  };
  const double top_point[4] = {top[0], top[1], top[2], 0.0};
  add_level(top_point, true);
  // The block holds ten levels; a larger count reads no further.
  int count = std::clamp(cv.get_int(388), 0, 10);
  for (int i = 0; i < count; ++i) {
    double depth = cv.get_real(80 + 8 * static_cast<std::size_t>(i));
    const double point[4] = {top[0] - depth * dir[0], top[1] - depth * dir[1], top[2] - depth * dir[2],
                             cv.get_real(160 + 8 * static_cast<std::size_t>(i))};
    add_level(point, false);
  }
}

void K106_cam_convert_linked_chains(tag_t holder) {
  std::set<tag_t> visited;
  convert_chains(holder, &visited);
}
