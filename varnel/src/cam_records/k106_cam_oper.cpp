// V10.6 operation conversion: the geometry members of an operation become CAM
// geometry items in groups of one matrix geometry, the face check of subtype 230, the
// cut levels of subtype 260, the linked-entity chains of 220, 460 and 461, and the
// surface-contour operations whose drive-pattern objects get the attributes of their
// drive method.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "cam_records/tag_set.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSource = "varnel/no/ind/k106_cam_oper";
// The constants from here down to kChainLinks are positions in RM__record_type_codes and have to
// go through code_at before a record call takes them. For some lists the entry one position
// further on is used as the partner code of the link.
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
// This one is a record code itself, not a position in the table, so it is passed to the record
// calls directly and must not go through code_at.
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

// Records count from 1, so h runs from 1 to the record count. Three reads of the same record fill
// the tag, the reals and the ints.
Member read_member(tag_t old, int h) {
  Member m;
  int code = code_at(kMembers), one = 1, twelve = 12, ritem = 2, iitem = 50;
  rm407(&old, &code, &h, &one, &m.tag);
  rm423(&old, &code, &h, &ritem, &twelve, m.reals);
  rm422(&old, &code, &h, &iitem, &twelve, m.ints);
  return m;
}

// The order within a pair matters: write_orientation asks with the contup ints at 256 and 264,
// while tool_side asks with 264 first. Swapping the arguments would pick other rows.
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
  // Counted only for subtypes 210 and 211 with at least one member; otherwise it stays 0, which
  // write_engage_retract takes as having no slots to read.
  int slots = 0;   // link-list records of the old geometry entity
};

// Avoidance value of a member: kind 2 takes I52.
int avoidance(const Member& m, int kind) { return kind == 2 ? m.I(52) : m.I(61); }

// Writes the orientation for drive methods 4 and 5; with another method the item gets none. It can
// also change the side kept in the contup block, which outlives the call.
void write_orientation(const Conversion& c, tag_t item, const Member& m, int kind) {
  zjhost::GlobalBlock& cu = blk("contup");
  if (c.method == 4 && (kind == 3 || kind == 13)) {
    int a = m.I(59), b = m.I(60);
    // Only a pair of zeros is replaced: 0 and 0 become 1 and 1, but 0 and 2 are written as they
    // are.
    if (a == 0 && b == 0) a = b = 1;
    MGAP_write_orientation(item, a, b);
  } else if (c.method == 5) {
    MGAP_write_orientation(item, 1, 1);
  }
  static const int kMoves[][2] = {{1, 4}, {4, 2}, {2, 3}, {3, 1}};
  if (kind == 3 && c.method == 4 && in_pairs(cu.get_int(256), cu.get_int(264), kMoves, 4)) {
    int side = cu.get_int(296);
    // Sides 1 and 2 change places, and so do 3 and 4: 1 gives 2, 3 gives 4, and 2 and 4 each drop
    // by one. The new value stays in the block, where K106_cam_set_area_drive later takes the tool
    // position from it.
    cu.set_int(296, side == 1 ? 2 : side == 3 ? 4 : varnel::saturating_sub(side, 1));
  }
}

// Engage/retract slot r of the old geometry entity: its tag and type.
void read_slot(tag_t old, int r, tag_t* tag, int* type) {
  int code = code_at(kLinkList), one = 1, item = 2;
  rm407(&old, &code, &r, &one, tag);
  rm422(&old, &code, &r, &item, &one, type);
}

// Handles the slots p and p + 1 as one unit. If both types equal def, nothing is written and the
// old links stay; if only one does, both are still written to the item.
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
    // The slot's link is overwritten with a null tag once the item has the data, before
    // K106_cam_convert_members gets to deleting the old geometry entity.
    rm417(&old, &list, &partner, &r, &one, &none);
  }
}

void write_engage_retract(const Conversion& c, tag_t item, const Member& m, int kind, int h) {
  // The first of the member's six slots: a stored real outside the int range is held
  // to that range, and the bounds are tested without adding to d.
  int d = varnel::saturating_int(m.R(11));
  // A start outside 1 to slots - 5 falls back to the member's place in the list: member 1 starts
  // at slot 1, member 2 at slot 7. With 12 slots the highest start that leaves room for six is 7.
  if ((d <= 0 || d > c.slots - 5) && c.slots > 0) d = 6 * h - 5;
  // The fallback start can lie past the end too: member 3 of a list with 12 slots would start at
  // 13. Such a member has no stored slots, and at most a default record is written for it.
  if (d > c.slots - 5 || c.slots == 0) {
    if ((kind != 2 && kind != 12) || avoidance(m, kind) == 0) return;
    // Written as a negated comparison, so a sum that is not a number also ends here instead of
    // reaching the data record.
    if (!(m.R(6) + m.R(7) > -EQ_ask_length_tolerance())) return;
    zjhost::GlobalBlock& mg = blk("millgp");
    int mode = mg.get_int(1160) == 1 ? 10 : mg.get_int(1160) == 2 ? 20 : 0;
    const int ints[12] = {20, 0, 10, 10, mode, 0, 0, 0, 0, 0, 0, 0};
    double reals[12] = {};
    reals[5] = m.R(6) + m.R(7);
    reals[7] = mg.get_real(784);
    // The arc cosine of -1 is pi, so this real is a quarter turn in radians.
    reals[8] = std::acos(-1.0) / 2.0;
    // The data record is written anew on each pass, so the call that makes it runs once for each
    // of the two engage/retract entries of the item.
    for (int k = 0; k < 2; ++k) MGAP_write_engage_retract(item, ENGRET_write_data_record(ints, reals), 100, 30);
    return;
  }
  // The six slots are three pairs. Kinds 1 and 11 use d to d + 3, the other kinds that get here, 2
  // and 12, use d + 4 and d + 5. The bound tested above keeps d + 5 within the list.
  if (kind == 1 || kind == 11) {
    write_slot_pair(c.old, item, d, 240, 10);
    write_slot_pair(c.old, item, d + 2, 250, 20);
  } else {
    write_slot_pair(c.old, item, d + 4, 230, 30);
  }
}

// Writes to the item what the member's flags I53, I54 and I55 switch on, then its avoidance. Kinds
// 3 and 13 end with an orientation, the others with engage and retract data, so one item never
// gets both from here.
void write_surface_contour(const Conversion& c, tag_t item, const Member& m, int kind, int h) {
  // The flag alone is not enough: tolerances whose sum is within the length tolerance of zero are
  // left out, for example 0.03 and -0.03.
  if (m.I(53) != 0 && std::fabs(m.R(2) + m.R(3)) > EQ_ask_length_tolerance())
    MGAP_write_tolerances(item, m.R(2), m.R(3));
  if (m.I(54) != 0) {
    const double stock[3] = {m.R(9), m.R(4), m.R(10)};
    MGAP_write_cut_stock(item, stock);
  }
  // The stored flag is one higher than the value written, so I55 = 1 writes 0, and 0 means the
  // member has no feed rate of its own. The saturating subtraction keeps the lowest int from
  // wrapping round.
  if ((kind == 1 || kind == 3 || kind == 11 || kind == 13) && m.I(55) != 0)
    MGAP_write_feedrate(item, varnel::saturating_sub(m.I(55), 1), m.R(5));
  int avoid = avoidance(m, kind);
  if ((kind == 2 || kind == 3 || kind == 12 || kind == 13) && avoid != 0) MGAP_write_avoidance(item, avoid);
  if (kind == 3 || kind == 13) {
    write_orientation(c, item, m, kind);
  } else {
    write_engage_retract(c, item, m, kind, h);
  }
}

// K106_cam_convert_members calls this for kinds 0 and 1 only, so kind 1 gives tool position 0 and
// kind 0 gives 1. Unlike the surface-contour case, the tolerances are written on the flag alone,
// and the stock is a single real.
void write_260(tag_t item, const Member& m) {
  MGAP_write_tool_position(item, m.I(50) != 1 ? 1 : 0);
  if (m.I(53) != 0) MGAP_write_tolerances(item, m.R(2), m.R(3));
  if (m.I(54) != 0) MGAP_write_stock(item, m.R(4));
}

// The new group hangs on nothing yet. K106_cam_convert_members has to link it to the matrix
// geometry, hand it to its caller or delete it.
tag_t new_group() {
  int kind = 9;
  tag_t g = NULL_TAG;
  et1800(&kind, &g);
  return g;
}

bool has_members(tag_t group) { return group != NULL_TAG && count_of(group, code_at(kGroupMembers)) > 0; }

// The entity may be gone already after an earlier step, so es0022 is asked before the deletion is
// logged.
void log_delete_if_alive(tag_t entity) {
  if (es0022(&entity) != 0) UPDATE_log_entity_to_delete(entity);
}

// Deletes the pool on every exit.
struct PoolGuard {
  void* pool;
  ~PoolGuard() {
    varnel::clean_up("CMEM_private_delete_pool", [this] { CMEM_private_delete_pool(pool); });
  }
};

// Rewrites the old chain links of an entity; the entities they lead to are added to
// `todo`.
void convert_chain_links(tag_t holder, std::vector<tag_t>* todo) {
  // The count is taken before the loop because the loop removes the records as it goes. Each pass
  // reads record 1 and then deletes it, which brings the next one to the front; stepping through
  // by k would skip every second link.
  int old = kOldChainCode, n = count_of(holder, old);
  int chain = code_at(kChainLinks), partner = 0, one = 1, item = 2;
  for (int k = 0; k < n; ++k) {
    int first = 1, value = 0;
    tag_t tag = NULL_TAG;
    rm407(&holder, &old, &first, &one, &tag);
    rm422(&holder, &old, &first, &item, &one, &value);
    rm310(&holder, &old, &first);
    // A null link loses its old record and gets no new one.
    if (tag == NULL_TAG) continue;
    int record = 0;
    rm241(&holder, &chain, &partner, &one, &tag, &record);
    rm432(&holder, &chain, &record, &item, &one, &value);
    // A tag that is no RM entity is still linked anew above, but it is not queued, as its records
    // cannot be walked.
    if (RM_is_rm_entity(tag)) todo->push_back(tag);
  }
}

}  // namespace

// Gives 2 when the contup ints at 264 and 256 form a pair listed for side s, else 1. With 264 = 1
// and 256 = 4, side 2 gives 2 but side 3 gives 1. Sides other than 2 and 3 give 1 whatever the
// block holds. The block is only read.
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

// The links of an operation may sit on another entity. Code that reads or removes link records has
// to use this holder, not the operation, or the record numbers would belong to a different list.
tag_t K106_cam_data_holder(tag_t operation) {
  if (um0815(&operation) > 0) return et014b(&operation);
  return operation;
}

// Returns the first link of the given kind, with its record number counted from 1 and the entity
// that holds the list. Callers need the last two to remove the link later.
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
  // Without a match the tag can still hold what the last et0133 call wrote. An index of 0 is the
  // sign that nothing was found, which is why callers test the index as well as the tag.
  return tag;
}

void K106_cam_copy_drive_curves(tag_t operation, tag_t old_geometry) {
  int index = 0;
  tag_t holder = NULL_TAG;
  tag_t existing = K106_cam_find_linked_entity(operation, 4, &index, &holder);
  // Drive curves that the operation already has are kept, so converting does not add the same
  // entries a second time.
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
    // An entry that cannot be read is left out and the copying goes on with the next.
    if (e == 0) et1104(&geometry, entry);
  }
}

// Makes the item in the work part, puts it into the group, links the member to it and stores the
// values in that link record: f at real item 2, a and b at int items 14 and 15. The remaining
// items are set to 0.
tag_t K106_cam_create_item(tag_t group, tag_t member, int a, int b, double f) {
  Orv::OM::Object* object = OM_create_object(Orv::CAMGM_itemClassId);
  if (object == nullptr) varnel::no_storage(kSource, __LINE__, "a geometry item");
  RM_init_entity_with_subtype(object, CONTEXT_ask_work_part(), 9);
  tag_t item = object->GetTag();
  et0121(&group, &item);
  int code = code_at(kItemLink), partner = code_at(kItemLink + 1), one = 1, three = 3, record = 0;
  // This link returns the record number that the two writes below use, so it has to come before
  // them.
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

// The number is stored with the link and tells the groups of one matrix apart.
// K106_cam_convert_members passes 1 for its first group and 2 for its second.
void K106_cam_add_group_to_matrix(tag_t matrix, tag_t group, int number) {
  int code = code_at(kGroupList), partner = code_at(kGroupList + 1), one = 1, record = 0, item = 2;
  rm241(&matrix, &code, &partner, &one, &group, &record);
  rm432(&matrix, &code, &record, &item, &one, &number);
}

// Puts attribute 110 on the target when REMAP_needed says so for the face. Anything but a solid
// entity of subtype 2 is passed over, and so is everything when revins is above 20.
void K106_cam_check_face_reparam(tag_t target, tag_t face) {
  if (revins > 20) return;
  if (face == NULL_TAG || !RM_is_rm_entity(face)) return;
  int type = 0, subtype = 0;
  RM_ask_entity_type_and_subtype(face, &type, &subtype);
  if (type != RM_TYPE_SOLID || subtype != 2) return;
  tag_t surface = NULL_TAG;
  es70sf2(&face, &surface);
  // A surface of subtype 66 has es70sf3 run on its face first, before kfp000 and REMAP_needed look
  // at that face.
  if (surface != NULL_TAG && RM_is_rm_entity(surface) && RM_ask_entity_subtype(surface) == 66) es70sf3(&face);
  // The guard owns the pool from here on, so the pool is deleted whether the check succeeds, fails
  // or throws.
  PoolGuard pool{CMEM_private_create_pool("k106_cam_oper-reparam check", 8)};
  double tolerance = 0.05;
  int error = 0;
  kfp000(&face, &tolerance, &error);
  // If kfp000 reports an error, REMAP_needed is not asked and the target gets no attribute.
  if (error == 0 && REMAP_needed(face, pool.pool, 0)) CAM_add_attr(target, 110);
}

// Turns the member records of the old geometry into items in up to three groups, then removes the
// old entity. The first two groups go under the matrix geometry. The third is returned unlinked
// when it has members, and the caller must attach it; otherwise the result is null. The contup
// block has to hold this operation's values already, so callers run pe3000 first.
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
  // Set once more after the drive curves are copied, because gmib00 below is given no operation
  // and the block must name this one.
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
      // Only drive methods 2, 4 and 5 have a third group, the one for members of kinds 3 and 13.
      if (c.method == 2 || c.method == 4 || c.method == 5) groups[2] = new_group();
      c.slots = count_of(c.old, code_at(kLinkList));
    }
    // The item that following kind 21 or 22 members attach to: the last one made, provided its b
    // was 2. Those members become secondary links of that item and get no item of their own.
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
          // The last digit of the kind selects the group: 1 and 11 go to the first, 2 and 12 to
          // the second.
          item = K106_cam_create_item(groups[kind % 10 == 1 ? 0 : 1], m.tag, a, b, 0.0);
          write_surface_contour(c, item, m, kind, h);
        } else if (kind == 3 || kind == 13) {
          // With drive method 4 such a member is no geometry. Kind 13 carries settings that go
          // into the contup block, where later members and K106_cam_set_area_drive read them, and
          // no item is made for either kind.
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
          // For kind 3 the sides 1 and 3 give 1 and all others give 2; kind 13 brings the value in
          // I52. With drive method 2 the value stays 0.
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
          // A stored -1 is turned into 2; any other value is taken over unchanged.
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
      // Reached only after an item was made, since the skipped members continue the loop earlier.
      // A kind 11 member with I52 = 2 followed by two kind 21 members therefore gets both as
      // links, and the next item with another b ends the run.
      last_b2 = b == 2 ? item : NULL_TAG;
    }
    if (contour && has_members(groups[0]) && blk("contup").get_int(320) == 1) CAM_add_attr(operation, 100);
    // The third group is left out on purpose, as it belongs to the drive pattern and not to the
    // matrix. A group without members is deleted, so the matrix never links to an empty one.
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
  // The old link goes by the record number found at the start. Then the old entity is released and
  // deleted if it is still alive. This also happens when it had no members at all.
  rm310(&holder, &list, &index);
  et1191(&c.old);
  log_delete_if_alive(c.old);
  if (matrix != NULL_TAG) {
    // A matrix that received no group is deleted instead of being attached to the holder.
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

// Nothing is converted for this subtype: the faces are only checked, and the attribute lands on
// the data holder, not on the operation itself.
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

// Converts the members, then builds the cut levels from the millgp and cavitp blocks. The two
// pe3000 calls differ: the first is made for the data holder before the members are read, the
// second for the operation before the levels are.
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
  // Levels that exist already are kept as they are; building them again would add a second set of
  // records.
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
    // rm206 returns the number of the new record, which the writes below fill. Only the top level
    // also gets the value 4 at item 18.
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
    // Depths start at offset 80 and the second values at 160, each list ten reals of 8 bytes long.
    // An eleventh depth would be read from the second list, and an eleventh second value from the
    // top point at 240.
    double depth = cv.get_real(80 + 8 * static_cast<std::size_t>(i));
    // The depth is measured from the top point against the direction. With the top at (0, 0, 10),
    // direction (0, 0, 1) and depth 3, the level lies at (0, 0, 7).
    const double point[4] = {top[0] - depth * dir[0], top[1] - depth * dir[1], top[2] - depth * dir[2],
                             cv.get_real(160 + 8 * static_cast<std::size_t>(i))};
    add_level(point, false);
  }
}

void K106_cam_convert_linked_chains(tag_t holder) {
  // Every entity of the chains once: a chain that leads back to an entity already
  // converted ends there, and a long chain needs no deeper call stack.
  varnel::cam::TagSet visited;
  std::vector<tag_t> todo{holder};
  while (!todo.empty()) {
    tag_t next = todo.back();
    todo.pop_back();
    // An entity can be queued more than once, as several links may lead to it. The insert succeeds
    // only the first time, so its old links are rewritten once.
    if (visited.insert(next)) convert_chain_links(next, &todo);
  }
}

namespace {

// ---- Surface-contour operations and drive-pattern attributes ----

// The drive-pattern object, null when the tag is no entity.
Orv::OM::Object* object_of(tag_t dp) { return RM_ask_entity_of_tag(dp); }

// Attributes of a class go only onto objects of that class (or a subclass): cells of
// one drive-pattern class written into an object of another would corrupt it.
bool is_a(const Orv::OM::Object* o, Orv::OM::ClassId cls) { return o != nullptr && OM_IsSubClass(o->GetClassId(), cls); }

// Offsets are in bytes: reals lie 8 apart and the ints read by ints_at 4 apart. The caller's array
// must have room for n values.
void reals_at(zjhost::GlobalBlock& b, std::size_t offset, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = b.get_real(offset + 8 * static_cast<std::size_t>(i));
}
void ints_at(zjhost::GlobalBlock& b, std::size_t offset, int n, int* out) {
  for (int i = 0; i < n; ++i) out[i] = b.get_int(offset + 4 * static_cast<std::size_t>(i));
}

// Boundary-drive attributes that copy one block value.
struct RealCell {
  // A pointer and not the id itself, so the id is read when the attribute is set and not when the
  // table is built.
  const Orv::OM::AttributeId* att;
  const char* block;
  std::size_t offset;
};
struct IntCell {
  const Orv::OM::AttributeId* att;
  const char* block;
  std::size_t offset;
};
// Logical attributes: a block int compared with a value (equal, or greater when `greater`).
struct LogicalCell {
  const Orv::OM::AttributeId* att;
  const char* block;
  std::size_t offset;
  int value;
  bool greater;
};
struct FixedLogical {
  const Orv::OM::AttributeId* att;
  bool value;
};

const RealCell kBoundaryDpReals[] = {
    {&Orv::DP_om::stepover_maximumAttId, "millgp", 576},
    {&Orv::DP_om::stepover_minimumAttId, "millgp", 568},
    {&Orv::DP_om::stepover_percentAttId, "millgp", 704},
    {&Orv::DP_om::stepover_scallopAttId, "millgp", 552},
};
const RealCell kBoundaryReals[] = {
    {&Orv::DPBD_om::cut_angleAttId, "contup", 48},
    {&Orv::DPBD_om::side_stockAttId, "contup", 56},
    {&Orv::DPBD_om::finish_stockAttId, "millgp", 184},
};
const IntCell kBoundaryInts[] = {
    {&Orv::DPBD_om::progressionAttId, "millgp", 1112},
    {&Orv::DPBD_om::side_specAttId, "millgp", 1084},
    {&Orv::DPBD_om::mat_sideAttId, "millgp", 1032},
};
// For example, reverse_dir is true only when the contup int at 256 is exactly 2, while
// region_connect is true from 3 upwards.
const LogicalCell kBoundaryLogicals[] = {
    {&Orv::DPBD_om::reverse_dirAttId, "contup", 256, 2, false},
    {&Orv::DPBD_om::region_connectAttId, "globap", 448, 2, true},
    {&Orv::DPBD_om::island_cleanAttId, "millgp", 1124, 2, false},
    {&Orv::DPBD_om::auto_cut_angleAttId, "contup", 264, 1, false},
    {&Orv::DPBD_om::scallop_removalAttId, "millgp", 1156, 1, false},
    {&Orv::DPBD_om::finish_passAttId, "millgp", 1016, 2, false},
};
const FixedLogical kBoundaryFixed[] = {
    {&Orv::DPBD_om::custom_startAttId, false},      {&Orv::DPBD_om::disp_tool_endAttId, false},
    {&Orv::DPBD_om::disp_contactAttId, false},      {&Orv::DPBD_om::disp_contact_normalAttId, false},
    {&Orv::DPBD_om::disp_tool_end_projAttId, true}, {&Orv::DPBD_om::auto_pat_centerAttId, true},
};

// Stepover type and size by the millgp int at 1088.
struct StepoverRow {
  int selector;
  int type;
  std::size_t offset;
};
// The last row is the default: K106_cam_set_boundary_drive starts from index 3 and replaces it
// only on a match. Selector 3 gives type 40 with the size at 576; an unlisted selector such as 7
// gives type 10 with the size at 568. A new row must not push the default from its place.
const StepoverRow kStepover[] = {{2, 30, 552}, {3, 40, 576}, {4, 20, 704}, {0, 10, 568}};

// Drive-pattern subtype a drive method expects.
int expected_subtype(int method) {
  switch (method) {
    case 1: return 10;
    case 2: return 20;
    case 3: return 40;
    case 4:
    case 5: return 30;
    // Zero means that no subtype is expected, and K106_cam_convert_oper_210 then skips its
    // comparison.
    default: return 0;
  }
}

}  // namespace

// Fills the object in two steps: the stepover attributes if it is a DP_om, then the boundary
// attributes if it is a DPBD_om. A null tag or an object of another class is left untouched.
void K106_cam_set_boundary_drive(tag_t drive_pattern) {
  Orv::OM::Object* o = object_of(drive_pattern);
  zjhost::GlobalBlock& m = blk("millgp");
  zjhost::GlobalBlock& c = blk("contup");
  zjhost::GlobalBlock& g = blk("globap");
  if (is_a(o, Orv::DP_omClassId)) {
    const StepoverRow* row = &kStepover[3];
    for (const auto& r : kStepover)
      if (r.selector == m.get_int(1088)) row = &r;
    OM_set_int(o, Orv::DP_om::stepover_typeAttId, row->type);
    OM_set_real(o, Orv::DP_om::stepover_sizeAttId, m.get_real(row->offset));
    for (const auto& r : kBoundaryDpReals) OM_set_real(o, *r.att, blk(r.block).get_real(r.offset));
    int number = c.get_int(252);
    // The block counts one more than the attribute: 3 is stored as 2, and 1, 0 or a negative
    // number as 0.
    OM_set_int(o, Orv::DP_om::stepover_numberAttId, number > 0 ? number - 1 : 0);
    double sizes[6];
    int numbers[6];
    reals_at(c, 0, 6, sizes);
    ints_at(c, 272, 6, numbers);
    OM_set_reals(o, Orv::DP_om::stepover_var_sizesAttId, 0, 6, sizes);
    OM_set_ints(o, Orv::DP_om::stepover_var_numbersAttId, 0, 6, numbers);
  }
  if (!is_a(o, Orv::DPBD_omClassId)) return;
  double v[3], tols[2] = {g.get_real(200), g.get_real(208)}, approx[2];
  reals_at(m, 904, 3, v);
  reals_at(m, 712, 2, approx);
  OM_set_reals(o, Orv::DPBD_om::zig_cut_dirAttId, 0, 3, v);
  OM_set_reals(o, Orv::DPBD_om::region_tolsAttId, 0, 2, tols);
  OM_set_reals(o, Orv::DPBD_om::approx_tolsAttId, 0, 2, approx);
  for (const auto& r : kBoundaryReals) OM_set_real(o, *r.att, blk(r.block).get_real(r.offset));
  for (const auto& r : kBoundaryInts) OM_set_int(o, *r.att, blk(r.block).get_int(r.offset));
  for (const auto& r : kBoundaryLogicals) {
    int v2 = blk(r.block).get_int(r.offset);
    OM_set_logical(o, *r.att, r.greater ? v2 > r.value : v2 == r.value);
  }
  OM_set_int(o, Orv::DPBD_om::entire_partAttId, 0);
  for (const auto& r : kBoundaryFixed) OM_set_logical(o, *r.att, r.value);
}

// The int at 292 decides how the curve is stepped: 1 stores a tolerance, anything else a segment
// count, which is one less than the block's number.
void K106_cam_set_curve_drive(tag_t drive_pattern) {
  Orv::OM::Object* o = object_of(drive_pattern);
  if (!is_a(o, Orv::DPCV_omClassId)) return;
  zjhost::GlobalBlock& c = blk("contup");
  using namespace Orv::DPCV_om;
  if (c.get_int(292) == 1) {
    OM_set_int(o, step_typeAttId, 20);
    OM_set_real(o, step_tolAttId, c.get_real(64));
  } else {
    OM_set_int(o, step_typeAttId, 10);
    OM_set_int(o, num_segsAttId, varnel::saturating_sub(c.get_int(272), 1));
  }
  OM_set_int(o, dirAttId, c.get_int(256) == 1 ? 10 : 20);
  // The block holds fractions and the attribute percentages, so 0.25 becomes 25.
  OM_set_real(o, start_percAttId, varnel::saturating_real(c.get_real(0) * 100.0));
  OM_set_real(o, end_percAttId, varnel::saturating_real(c.get_real(8) * 100.0));
}

// Serves drive methods 4 and 5. Method 5 values are first rewritten in the contup block in the
// form of method 4, so that one set of steps below stores both. The rewriting changes the shared
// block even when the object is of neither class.
void K106_cam_set_area_drive(tag_t drive_pattern) {
  Orv::OM::Object* o = object_of(drive_pattern);
  const bool dp = is_a(o, Orv::DP_omClassId);
  const bool sa = is_a(o, Orv::DPSA_omClassId);
  zjhost::GlobalBlock& c = blk("contup");
  zjhost::GlobalBlock& m = blk("millgp");
  if (dp) {
    if (c.get_int(268) == 1) OM_set_int(o, Orv::DP_om::stepover_typeAttId, 30);
    if (c.get_int(268) == 2) OM_set_int(o, Orv::DP_om::stepover_typeAttId, 50);
    if (c.get_int(248) == 6) OM_set_int(o, Orv::DP_om::cut_patternAttId, 7);
    OM_set_real(o, Orv::DP_om::stepover_scallopAttId, m.get_real(552));
  }
  if (c.get_int(260) == 5) {
    // The drive method 5 block rewritten as method 4 before the steps below read it.
    double d0 = c.get_real(0), d8 = c.get_real(8), d16 = c.get_real(16);
    c.set_real(16, d0);
    c.set_real(24, d8);
    c.set_real(32, 1.0 - d16);
    c.set_real(40, 1.0 - d16);
    c.set_int(240, 1);
    // From here the block says method 4, so a caller that still needs the original method must
    // have read it before the call.
    c.set_int(260, 4);
    if (dp) {
      OM_set_int(o, Orv::DP_om::proj_typeAttId, 7);
      if (c.get_int(248) == 0) OM_set_int(o, Orv::DP_om::cut_patternAttId, 1);
    }
    int side = c.get_int(296);
    bool was_side = false;
    if (side == 2 || side == 3) {
      // tool_side reads the ints at 256 and 264, which this rewriting leaves alone. Its answer 2
      // becomes side 4 and its answer 1 becomes side 3.
      c.set_int(296, varnel::cam::tool_side(side, &was_side) == 2 ? 4 : 3);
    } else {
      c.set_int(296, 1);
    }
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int dir = c.get_int(264);
    if (dir >= 1 && dir <= 4) {
      // These two ints are the last of the five step points read from offset 272 further down. A
      // direction of 1 stores -1 and 0 there; a direction outside 1 to 4 keeps what the block had.
      c.set_int(284, kSteps[dir - 1][0]);
      c.set_int(288, kSteps[dir - 1][1]);
    }
    // The one tolerance is split evenly: 0.06 becomes 0.03 on each side. The choice of tolerances
    // below then finds these two first.
    c.set_real(128, c.get_real(64) / 2.0);
    c.set_real(136, c.get_real(64) / 2.0);
  }
  if (!sa) return;
  using namespace Orv::DPSA_om;
  if (c.get_int(240) == 1) OM_set_int(o, boundary_methodAttId, 20);
  if (c.get_int(240) == 2) OM_set_int(o, boundary_methodAttId, 10);
  double percentages[6];
  reals_at(c, 0, 6, percentages);
  OM_set_reals(o, cut_percentagesAttId, 0, 6, percentages);
  OM_set_int(o, cut_directionAttId, c.get_int(256));
  OM_set_int(o, stepover_directionAttId, c.get_int(264));
  if (c.get_int(292) == 1) OM_set_int(o, step_methodAttId, 20);
  if (c.get_int(292) == 2) OM_set_int(o, step_methodAttId, 10);
  int points[5];
  ints_at(c, 272, 5, points);
  OM_set_ints(o, step_pointsAttId, 0, 5, points);
  double ntol = EQ_ask_number_tolerance();
  double in = m.get_real(200), out = m.get_real(264);
  // The first source that is set wins: the pair at 128 and 136, then the single value at 64 for
  // both sides, then the millgp values. One non-zero value is enough to take the whole pair, so
  // 0.01 and 0 are stored as they stand.
  if (std::fabs(c.get_real(128)) > ntol || std::fabs(c.get_real(136)) > ntol) {
    in = c.get_real(128);
    out = c.get_real(136);
  } else if (std::fabs(c.get_real(64)) > ntol) {
    in = out = c.get_real(64);
  }
  OM_set_real(o, step_intolAttId, in);
  OM_set_real(o, step_outtolAttId, out);
  OM_set_real(o, drive_stockAttId, c.get_real(56));
  int side = c.get_int(296);
  if (side >= 1 && side <= 4) OM_set_int(o, tool_positionAttId, side);
  // The stored check value is used only for sides from 3 up and with a positive int at 336; in all
  // other cases 0 is written.
  OM_set_int(o, gouge_checkAttId, side >= 3 && c.get_int(336) > 0 ? c.get_int(304) : 0);
  OM_set_real(o, horizontal_limitAttId, c.get_real(160));
  OM_set_real(o, vertical_limitAttId, c.get_real(168));
}

// Tests the parameter set and its drive-pattern link before anything is changed, then converts the
// members and passes the drive pattern to the step for its method. An operation that fails the
// tests is left as it was, with a note unless it has no name in the second case.
void K106_cam_convert_oper_210(tag_t operation) {
  int one = 1;
  tag_t pset = et0136(&operation, &one);
  if (pset == NULL_TAG) {
    ERROR_note(kSource, __LINE__, "Invalid Parameter Set tag");
    return;
  }
  int dplink = code_at(1668);
  if (rm503(&pset, &dplink, nullptr) == 0) {
    std::string name = Orv::OM::UserObjectName::Get(operation);
    if (!name.empty())
      ERROR_note(kSource, __LINE__, "Operation %s is missing record DPLINK and may be corrupt! Submit a PR.",
                 name.c_str());
    return;
  }
  tag_t holder = K106_cam_data_holder(operation);
  int subtype = 210, seven = 7;
  pe3000(&subtype, &seven, &holder, &one);
  // Comes before the drive method steps because it can change the contup values they read and can
  // copy drive curves from the old geometry, which method 1 then looks for.
  tag_t group = K106_cam_convert_members(operation, 210);
  tag_t dp = NULL_TAG;
  rm407(&pset, &dplink, &one, &one, &dp);
  // A mismatch is only noted and the conversion goes on. The class tests in the drive functions
  // keep values from being written to an object of the wrong class.
  if (dp == NULL_TAG || !RM_is_rm_entity(dp) || RM_ask_entity_type(dp) != Orv::RM_TYPE_DRIVE_PATTERN)
    ERROR_note(kSource, __LINE__, "DP type mismatch");
  // Kept in a local variable because K106_cam_set_area_drive changes this int from 5 to 4.
  int method = blk("contup").get_int(260);
  int expected = expected_subtype(method);
  if (expected != 0 && (dp == NULL_TAG || !RM_is_rm_entity(dp) || RM_ask_entity_subtype(dp) != expected))
    ERROR_note(kSource, __LINE__, "DP type mismatch");
  switch (method) {
    case 1: {
      int index = 0;
      tag_t h = NULL_TAG;
      tag_t curves = K106_cam_find_linked_entity(operation, 4, &index, &h);
      if (curves == NULL_TAG || index == 0) return;
      int kind = 4;
      tag_t copy = NULL_TAG;
      et1800(&kind, &copy);
      int n = rm503(&curves, RM__record_type_codes + 1584, nullptr);
      for (int i = 1; i <= n; ++i) {
        double entry[kCurveEntryReals];
        int error = 0;
        et1134(&curves, &i, entry, &error);
        if (error != 0) continue;
        // The first two reals of each entry are cleared in the copy; the rest is taken over from
        // the original.
        entry[0] = entry[1] = 0.0;
        et1104(&copy, entry);
      }
      if (dp != NULL_TAG) es_link_to_entity_matrix(dp, copy);
      int list = code_at(592);
      // The link is removed from the holder before the curves it led to are deleted.
      rm310(&h, &list, &index);
      if (es0022(&curves) != 0) UPDATE_log_entity_to_delete(curves);
      return;
    }
    case 2:
      K106_cam_set_curve_drive(dp);
      break;
    case 3:
      K106_cam_set_boundary_drive(dp);
      K106_cam_convert_boundary(operation, 210);
      // No group is lost by returning here, since K106_cam_convert_members makes a third group
      // only for methods 2, 4 and 5.
      return;
    case 4:
    case 5:
      K106_cam_set_area_drive(dp);
      break;
    default:
      return;
  }
  if (group != NULL_TAG && dp != NULL_TAG) es_link_to_entity_matrix(dp, group);
}

// ---- Obsolete and orphaned entities ----
namespace {

// kTask, kObsolete and kNcm are entity types, while kNcmSlots is again a position in the record
// code table.
constexpr int kTask = 121;
constexpr int kObsolete = 101;
constexpr int kNcm = 120;
constexpr int kNcmSlots = 1508;

// "<source>(<line>): <text>" to standard output and the system log.
void trace(int line, const std::string& text) {
  std::string out = std::string(kSource) + "(" + std::to_string(line) + "): " + text;
  std::fputs(out.c_str(), stdout);
  ERROR_lprintf("%s", out.c_str());
}

tag_t first_link(tag_t entity, int code) {
  if (count_of(entity, code) < 1) return NULL_TAG;
  int one = 1;
  tag_t tag = NULL_TAG;
  rm407(&entity, &code, &one, &one, &tag);
  return tag;
}

// Looks at slots 13 to 18, as far as they exist, and follows a chain from each one whose value is
// 100. Every entity on the chain loses its first member, which is deleted; the chain entities
// themselves stay. The NCM entity goes last, as its slots are needed to find the chains.
void delete_ncm(tag_t ncm) {
  int slots = code_at(kNcmSlots), members = code_at(kMembers), one = 1, item2 = 2;
  int n = count_of(ncm, slots);
  for (int r = 13; r <= 18 && r <= n; ++r) {
    tag_t tag = NULL_TAG;
    int value = 0;
    rm407(&ncm, &slots, &r, &one, &tag);
    rm422(&ncm, &slots, &r, &item2, &one, &value);
    if (tag == NULL_TAG || value != 100) continue;
    // A chain that comes back to an entity already walked ends there.
    varnel::cam::TagSet visited;
    for (tag_t cur = tag; cur != NULL_TAG && RM_is_rm_entity(cur) && visited.insert(cur);
         cur = first_link(cur, slots)) {
      tag_t member = first_link(cur, members);
      if (member == NULL_TAG) continue;
      // The member's record is taken off the entity before the member is logged for deletion.
      rm311(&cur, &members, &one);
      UPDATE_log_entity_to_delete(member);
    }
  }
  UPDATE_log_entity_to_delete(ncm);
}

}  // namespace

void K106_cam_delete_obsolete_entities() {
  tag_t part = CONTEXT_ask_work_part();
  Orv::Part::TypeIterator tasks(part, kTask);
  // A single task in the part is enough to keep all entities of the obsolete type.
  if (tasks.Begin() != NULL_TAG) return;
  Orv::Part::TypeIterator it(part, kObsolete);
  for (tag_t e = it.Begin(); e != NULL_TAG; e = it.Next()) UPDATE_log_entity_to_delete(e);
}

void K106_cam_delete_orphan_ncm() {
  tag_t part = CONTEXT_ask_work_part();
  // The NCM entities that parameter sets reference, found in one pass.
  varnel::cam::TagSet referenced;
  Orv::Part::TypeIterator psets(part, 107);
  for (tag_t p = psets.Begin(); p != NULL_TAG; p = psets.Next()) {
    // Only the first link of each parameter set counts as a reference.
    tag_t t = first_link(p, code_at(kLinkList));
    if (t != NULL_TAG) referenced.insert(t);
  }
  CARR_array_t orphans = CARR_create_array(static_cast<int>(sizeof(tag_t)), 20, 10);
  if (orphans == nullptr) return;
  // Frees the array on every way out, including an exception during the deletions.
  varnel::ModeGuard free_orphans([orphans] { CARR_free_array(orphans); });
  int counted = 0;
  Orv::Part::TypeIterator ncms(part, kNcm);
  for (tag_t e = ncms.Begin(); e != NULL_TAG; e = ncms.Next()) {
    // Orphans are gathered first and deleted afterwards, so the iterator does not run over
    // entities that are being deleted. NCM entities of a subtype other than 10 are kept,
    // referenced or not.
    if (RM_ask_entity_subtype(e) != 10 || referenced.contains(e)) continue;
    CARR_append_to_array(orphans, &e);
    ++counted;
  }
  const int length = CARR_ask_length(orphans);
  if (length != counted) ERROR_note(kSource, __LINE__, "Problem with array of entities");
  int remaining = counted;
  if (length > 0) {
    if (MACH__checking_level > 0) {
      ERROR_note(kSource, __LINE__, "Delete orphan NCM entities");
      trace(__LINE__, std::to_string(remaining) + " of orphan NCM entities will be deleted\n");
    }
    for (int i = 0; i < length; ++i) {
      const void* element = CARR_ask_element(orphans, i);
      // An element that cannot be read is skipped without lowering the remaining count, so the
      // check at the end reports it.
      if (element == nullptr) continue;
      tag_t ncm = *static_cast<const tag_t*>(element);
      delete_ncm(ncm);
      if (MACH__checking_level > 0) trace(__LINE__, "Orphan NCM entity " + std::to_string(ncm) + " deleted\n");
      --remaining;
    }
  }
  if (remaining != 0) ERROR_note(kSource, __LINE__, "Problem with deletion of orphan NCM");
}
