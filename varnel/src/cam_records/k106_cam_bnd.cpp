// V10.6 boundaries: the old boundary entity of an operation (rings and boundary
// headers) becomes one boundary geometry holding a boundary entity per boundary with
// its header and members; the material side of the first boundary of a boundary on
// the part is found by sampling it.
#include <cmath>
#include <string>

#include "cam_records/k106.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using varnel::cam::BoundaryWorkingCopy;

// Replaces an operation's old boundary entity by a boundary geometry with one entity per boundary.
// K106_cam_convert_boundary drives the work in two passes over the rings: the first only decides
// whether the old entity must be kept, the second creates boundaries and members. Both passes read
// into the working copy in State, whose header part stays in place from ring to ring while its
// ring part is refilled each time. Side sampling needs the finished member records, so it follows
// the second pass, and only then is the old link taken out and the new geometry linked.
// K106_cam_convert_oper_330 stands apart and only resets a link in an existing geometry.
constexpr const char* kSource = "varnel/no/ind/k106_cam_bnd";
// These are indices into the host's table of record codes, not codes themselves, and must go
// through code_at before any rm call. For kHeader and kMember the next index (1581 and 1583) gives
// the partner code used when a link is written.
constexpr int kLinkList = 592;
constexpr int kRing = 1262;
constexpr int kOldHeader = 1550;
constexpr int kHeader = 1580;
constexpr int kMember = 1582;
constexpr int kGroupList = 1676;
constexpr int kGroupMembers = 1512;
constexpr int kFaceToolPosition = 1680;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
int code_at(int index) { return RM__record_type_codes[index]; }
int count_of(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// Snaps a value within the number tolerance of 0, 1 or -1 to it.
double snap(double v) {
  // The tolerance is inclusive. With a tolerance of 0.001, for instance, 0.9995 becomes 1 while
  // 0.99 is returned unchanged.
  double tol = EQ_ask_number_tolerance();
  for (double target : {0.0, 1.0, -1.0})
    if (std::fabs(v - target) <= tol) return target;
  return v;
}

// What the conversion of one operation keeps between rings.
struct State {
  BoundaryWorkingCopy copy;
  // The face of the latest boundary that was created on a subtype-2 solid entity. A later boundary
  // whose header names a subtype-3 entity is attached to this face instead, so boundaries must be
  // created in ring order. It is null until the first such face is met.
  tag_t last_face = NULL_TAG;
  // Fallback tolerances for sampling, taken from the globap block before any ring is read.
  double default_tolerances[2] = {0, 0};
};

tag_t read_link(tag_t entity, int code, int record) {
  tag_t tag = NULL_TAG;
  int one = 1;
  rm407(&entity, &code, &record, &one, &tag);
  return tag;
}

// Old header n into the working copy; false when it does not exist.
bool K106_cam_read_boundary_header(tag_t old, int n, BoundaryWorkingCopy* copy) {
  int code = code_at(kOldHeader);
  // Headers are numbered from 1. A number out of range leaves the copy untouched, so whatever
  // header it held before is still there.
  if (n < 1 || n > count_of(old, code)) return false;
  copy->header_entity = read_link(old, code, n);
  int i12 = 12, i5 = 5, r16 = 16, item2 = 2, item14 = 14, item62 = 62, item67 = 67;
  rm422(&old, &code, &n, &item2, &i12, copy->header_ints);
  rm423(&old, &code, &n, &item14, &i12, copy->header_reals);
  rm422(&old, &code, &n, &item62, &i5, copy->header_ints2);
  rm423(&old, &code, &n, &item67, &r16, copy->header_reals2);
  // Items 74 to 82 lie at indices 7 to 15. The first six of them become reals 3 to 8 of the new
  // header, the two axes from which the plane normal is computed, so near-exact components are
  // made exact here.
  for (int item = 74; item <= 82; ++item) copy->header_reals2[item - 67] = snap(copy->header_reals2[item - 67]);
  return true;
}

// Ring i of the old boundary entity into the working copy.
void K106_cam_read_ring(tag_t old, int i, BoundaryWorkingCopy* copy) {
  tag_t ring = et0122(&old, &i);
  // Only the ring fields are cleared; the header fields must survive, because later rings of the
  // same boundary rely on them. A ring without a record therefore comes back with a null object
  // and boundary number 0, which the callers test.
  copy->ring_object = NULL_TAG;
  for (double& r : copy->ring_reals) r = 0;
  for (int& v : copy->ring_ints) v = 0;
  copy->ring_item62 = copy->ring_item63 = 0;
  for (double& r : copy->ring_place) r = 0;
  int code = code_at(kRing), one = 1;
  if (ring == NULL_TAG || count_of(ring, code) < 1) return;
  copy->ring_object = read_link(ring, code, 1);
  int i12 = 12, two = 2, r15 = 15, item2 = 2, item50 = 50, item62 = 62, item64 = 64, v[2];
  rm423(&ring, &code, &one, &item2, &i12, copy->ring_reals);
  rm422(&ring, &code, &one, &item50, &i12, copy->ring_ints);
  rm422(&ring, &code, &one, &item62, &two, v);
  copy->ring_item62 = v[0];
  copy->ring_item63 = v[1];
  rm423(&ring, &code, &one, &item64, &r15, copy->ring_place);
}

// Builds the boundary from the header part of the working copy, so the header must have been read
// first. Gives null when the host creates no entity; on a face it also updates last_face for the
// boundaries that follow.
tag_t K106_cam_create_boundary(State* s) {
  const BoundaryWorkingCopy& c = s->copy;
  int kind = 5;
  tag_t f = NULL_TAG;
  et1800(&kind, &f);
  if (f == NULL_TAG) return NULL_TAG;
  K106BoundaryHeader h;
  h.ints[0] = c.header_ints2[0];
  int plane = c.header_ints2[1];
  // Old plane codes 2 and 3 become 0 and 1; other values pass through unchanged.
  h.ints[1] = plane == 2 ? 0 : plane == 3 ? 1 : plane;
  bool closed_type = c.subtype == 110 || c.subtype == 210 || c.subtype == 211;
  // The result is 2 only when old header item 2 is 1 and the subtype is 110, 210 or 211; otherwise
  // it is 1.
  h.ints[2] = closed_type && c.header_int(2) == 1 ? 2 : 1;
  h.ints[3] = 0;
  h.entity = c.header_entity;
  if (h.entity != NULL_TAG && RM_is_rm_entity(h.entity) && RM_ask_entity_type(h.entity) == RM_TYPE_SOLID) {
    int sub = RM_ask_entity_subtype(h.entity);
    if (sub == 2) {
      s->last_face = h.entity;
      h.ints[3] = 1;
      int pair[2] = {c.header_int(3), c.header_int(4)};
      int code = code_at(kFaceToolPosition), one = 1;
      if (count_of(f, code) == 0) {
        rm202(&f, &code, &one, pair);
      } else {
        rm412(&f, &code, &one, &one, pair);
      }
      MGAP_write_global_face_tool_pos(f, blk("millgp").get_int(1136), blk("millgp").get_int(1140));
    } else if (sub == 3) {
      // The sign records whether either of header items 3 and 4 is 1: items (0, 1) give -2, items
      // (0, 0) give 2. The entity itself is then exchanged for the last face.
      h.ints[3] = c.header_int(3) == 1 || c.header_int(4) == 1 ? -2 : 2;
      h.entity = s->last_face;
    }
  }
  // Old items 71 to 79 become reals 0 to 8. Reals 9 to 11 stay 0 here; 9 and 10 may be filled
  // later from the rings.
  for (int k = 0; k < 9; ++k) h.reals[k] = c.header_reals2[71 - 67 + k];
  // Written as a new record: the link (a null one while there is none), ints and reals.
  int code = code_at(kHeader), partner = code_at(kHeader + 1), one = 1, record = 0;
  // The record has to exist before K106_cam_write_header is called, since that function returns
  // without writing when the boundary has no header record.
  rm241(&f, &code, &partner, &one, &h.entity, &record);
  K106_cam_write_header(f, h);
  return f;
}

// The record of a boundary member: its CAD object, 2 ints and 9 reals.
struct MemberRecord {
  tag_t object = NULL_TAG;
  int ints[2] = {0, 0};
  double reals[9] = {};
};

// The member's record; false (an empty record) when it has none.
bool K106_cam_read_member(tag_t member, MemberRecord* m) {
  *m = MemberRecord{};
  int code = code_at(kMember), one = 1, two = 2, nine = 9, item2 = 2, item4 = 4;
  if (count_of(member, code) < 1) return false;
  m->object = read_link(member, code, 1);
  rm422(&member, &code, &one, &item2, &two, m->ints);
  rm423(&member, &code, &one, &item4, &nine, m->reals);
  return true;
}

// A new member's record, linking its CAD object.
void K106_cam_write_member(tag_t member, const MemberRecord& m) {
  int code = code_at(kMember), partner = code_at(kMember + 1), one = 1, record = 0;
  tag_t object = m.object;
  rm241(&member, &code, &partner, &one, &object, &record);
  int two = 2, nine = 9, item2 = 2, item4 = 4;
  rm432(&member, &code, &record, &item2, &two, m.ints);
  rm433(&member, &code, &record, &item4, &nine, m.reals);
}

// The tool position is the low three bits of ring item 62, so 13 gives 5; it is set even when no
// member can be created. Of the ring's place values only the first six go into the member record,
// whose ints and last three reals stay 0.
tag_t K106_cam_create_member(tag_t boundary, const BoundaryWorkingCopy& c, int* tool_position) {
  *tool_position = c.ring_item62 & 7;
  tag_t m = NULL_TAG;
  et0120(&m);
  if (m == NULL_TAG) return NULL_TAG;
  et0121(&boundary, &m);
  MemberRecord record;
  record.object = c.ring_object;
  for (int k = 0; k < 6; ++k) record.reals[k] = c.ring_place[k];
  K106_cam_write_member(m, record);
  return m;
}

// Tolerances the sampling asks per item: the member's own, else the boundary's defaults.
struct SampleTolerances {
  // Position k in the members list belongs to ring item k + 1, which is how the callback finds the
  // member of an item.
  double defaults[2];
  std::vector<tag_t> members;
};
void tolerance_callback(void* data, int item, double tolerances[2]) {
  auto* t = static_cast<SampleTolerances*>(data);
  // The defaults are put in first, so an item number outside the list, or a member without
  // tolerances of its own, still gets usable values.
  tolerances[0] = t->defaults[0];
  tolerances[1] = t->defaults[1];
  if (item < 1 || item > static_cast<int>(t->members.size())) return;
  double in = 0, out = 0;
  if (MGAP_read_tolerances(t->members[static_cast<std::size_t>(item - 1)], &in, &out)) {
    tolerances[0] = in;
    tolerances[1] = out;
  }
}

bool asleep(tag_t object) { return RM_is_rm_entity(object) && RM_ask_sleep_state(object); }
bool stub(tag_t object) {
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
  // A tag that yields no object pointer counts as a stub, which also avoids asking OM_is_stub
  // about a null pointer.
  return o == nullptr || OM_is_stub(o);
}

// Fills the ring object from the boundary; false (with the CAM error cell set) on bad
// input or a member whose CAD object sleeps or is a stub.
bool K106_cam_build_bnd_ring(tag_t boundary, BND_ring_s* ring, SampleTolerances* tols, bool* sleeping) {
  *sleeping = false;
  // Each failure returns false, but only a sleeping or stub member also sets *sleeping. The caller
  // needs the difference: sleeping forces a side, other failures leave the side as it was.
  if (ring == nullptr) {
    CERR__set_error_code(1, "Invalid pointer to boundary ring");
    return false;
  }
  if (boundary == NULL_TAG) {
    CERR__set_error_code(1, "Cam boundary entity is nulent");
    return false;
  }
  int n = count_of(boundary, code_at(kGroupMembers));
  if (n == 0) {
    CERR__set_error_code(1, "No members in the cam boundary entity");
    return false;
  }
  K106BoundaryHeader h;
  K106_cam_read_header(boundary, &h);
  double axes[6] = {h.reals[3], h.reals[4], h.reals[5], h.reals[6], h.reals[7], h.reals[8]};
  const double* x = axes;
  const double* y = axes + 3;
  // The normal is the cross product of the header's two axes, x (reals 3 to 5) by y (reals 6 to
  // 8): (1, 0, 0) and (0, 1, 0) give (0, 0, 1). Exchanging the axes would turn the normal round.
  double normal[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  double point[3];
  h636(axes, &h.reals[2], point);
  const double trim[2] = {h.reals[0], h.reals[1]};
  BND_set_plane(ring, h.entity, h.ints[0], h.ints[1], trim, normal, point);
  double in = 0, out = 0;
  // Tolerances stored on the boundary replace the operation's defaults for all its members that
  // have none of their own. This must come before the loop, which copies the defaults into each
  // member's application data.
  if (MGAP_read_tolerances(boundary, &in, &out)) {
    tols->defaults[0] = in;
    tols->defaults[1] = out;
  }
  int code = code_at(kGroupMembers);
  for (int i = 1; i <= n; ++i) {
    tag_t member = read_link(boundary, code, i);
    MemberRecord record;
    K106_cam_read_member(member, &record);
    tag_t object = record.object;
    // The order of the tests matters: a null tag is caught before it is looked up, and the sleep
    // state is asked only of a tag that has an object.
    bool bad = object == NULL_TAG || TAG_ask_pointer_of_tag(object) == nullptr || asleep(object);
    if (!bad) {
      // An occurrence is looked at through its prototype; any other object itself.
      tag_t prototype = OCC_is_occurrence(object) ? OCC_ask_prototype_of_occ(object) : NULL_TAG;
      bad = prototype != NULL_TAG ? asleep(prototype) || stub(prototype) : stub(object);
    }
    if (bad) {
      *sleeping = true;
      CERR__set_error_code(1, "Boundary member has a sleeping cad object");
      return false;
    }
    const double* reals = record.reals;
    int item = BND_ITEM__append_to_end(ring, object, &reals[0], &reals[2], &reals[4]);
    // Pushed once for each appended item, in the same order, so that list positions and item
    // numbers stay in step for tolerance_callback.
    tols->members.push_back(member);
    // Member callback: application data and the member's tolerances.
    BND_member_app_s* app = BNDCreateInitMemberAppData(ring, item, 19);
    double t[2] = {tols->defaults[0], tols->defaults[1]};
    double mi = 0, mo = 0;
    if (MGAP_read_tolerances(member, &mi, &mo)) t[0] = mi, t[1] = mo;
    BNDPutMemberAppTolerances(app, t[0], t[1]);
  }
  CERR__set_error_code(0, "");
  return true;
}

// Deletes the pool on every exit.
struct PoolGuard {
  void* pool;
  ~PoolGuard() {
    varnel::clean_up("CMEM_private_delete_pool", [this] { CMEM_private_delete_pool(pool); });
  }
};

// Settles the side (header int 2) of the first boundary. When header int 0 is 1 the side comes
// straight from millgp; otherwise the boundary is sampled. If the ring cannot be built, sampling
// gives no answer or a reported error occurs, the side set at creation remains.
void K106_cam_sample_side(tag_t holder, tag_t first, State* s) {
  K106BoundaryHeader h;
  K106_cam_read_header(first, &h);
  zjhost::GlobalBlock& mg = blk("millgp");
  if (h.ints[0] == 1) {
    h.ints[2] = mg.get_int(1032);
    K106_cam_write_header(first, h);
    return;
  }
  int side = h.ints[2];
  {
    // Declared outside the try block so that the pool, from which the ring is created, outlives
    // the handlers and is still deleted if one of them passes the error on.
    PoolGuard pool{CMEM_private_create_pool("k106_cam_bnd-part conversion", 8)};
    try {
      BND_ring_s* ring = BND_create(pool.pool);
      SampleTolerances tols{{s->default_tolerances[0], s->default_tolerances[1]}, {}};
      bool sleeping = false;
      bool built = K106_cam_build_bnd_ring(first, ring, &tols, &sleeping);
      if (sleeping) {
        // A sleeping member rules out sampling, so the holder gets attribute 5 and the side is
        // fixed at 2.
        CAM_add_attr(holder, 5);
        side = 2;
      } else if (built) {
        const double vector[3] = {mg.get_real(592), mg.get_real(600), mg.get_real(608)};
        int mode = mg.get_int(1032) == 2 ? 1 : 3, orientation[2] = {0, 0};
        if (BND_sample(ring, vector, mode, &tolerance_callback, &tols, orientation)) {
          // Only the pairs (1, -1) and (3, 1) mean side 1. Any other answer, such as (1, 1) or (3,
          // -1), gives side 2.
          bool one = (orientation[0] == 1 && orientation[1] == -1) || (orientation[0] == 3 && orientation[1] == 1);
          side = one ? 1 : 2;
        }
      }
    } catch (Orv::Error::Exception& e) {
      // Sampling failures never stop the conversion (storage refused excepted): reported,
      // the side keeps its value.
      e.AddFileAndLine(kSource, __LINE__);
      varnel::pass_on_no_storage(e);
      ERROR_note(kSource, __LINE__, "Boundary sampling failed with error %d: %s", e.askCode(), e.askText().c_str());
    } catch (...) {
      // The library's own storage refused (a std::bad_alloc of its lists) ends the run as
      // the host's does.
      varnel::pass_on_no_storage(Orv::Error::Severe::Convert(std::current_exception()));
      ERROR_note(kSource, __LINE__, "Boundary sampling failed");
    }
  }
  K106_cam_read_header(first, &h);
  h.ints[2] = side;
  K106_cam_write_header(first, h);
}

// The format must contain exactly one %s, for the operation's name. Nothing is logged for an
// operation without a name.
void log_line(tag_t operation, const char* format) {
  std::string name = Orv::OM::UserObjectName::Get(operation);
  if (!name.empty()) ERROR_lprintf(format, name.c_str());
}

}  // namespace

// The output is reset first, so a boundary without a header record yields a null entity and zeros
// rather than old contents.
void K106_cam_read_header(tag_t boundary, K106BoundaryHeader* header) {
  *header = K106BoundaryHeader{};
  int code = code_at(kHeader), one = 1, four = 4, twelve = 12, item2 = 2, item6 = 6;
  if (count_of(boundary, code) < 1) return;
  header->entity = read_link(boundary, code, 1);
  rm422(&boundary, &code, &one, &item2, &four, header->ints);
  rm423(&boundary, &code, &one, &item6, &twelve, header->reals);
  for (int k = 3; k <= 8; ++k) header->reals[k] = snap(header->reals[k]);
}

// Updates an existing record only. A null entity in the header does not clear the stored link: the
// link is rewritten only when the new entity is non-null and differs from the stored one.
void K106_cam_write_header(tag_t boundary, const K106BoundaryHeader& header) {
  int code = code_at(kHeader), partner = code_at(kHeader + 1), one = 1, four = 4, twelve = 12, item2 = 2, item6 = 6;
  if (count_of(boundary, code) < 1) return;
  if (read_link(boundary, code, 1) != header.entity && header.entity != NULL_TAG) {
    tag_t entity = header.entity;
    rm434(&boundary, &code, &partner, &one, &entity);
  }
  double reals[12];
  // The same reals, 3 to 8, are snapped here as on reading, in a local copy because the caller's
  // header is const.
  for (int k = 0; k < 12; ++k) reals[k] = k >= 3 && k <= 8 ? snap(header.reals[k]) : header.reals[k];
  rm432(&boundary, &code, &one, &item2, &four, header.ints);
  rm433(&boundary, &code, &one, &item6, &twelve, reals);
}

// Boundaries are counted from 1 in group-list order. The number returned through the pointer is
// the one stored in the record and need not equal n; it is 0 when n is out of range.
tag_t K106_cam_nth_boundary(tag_t geometry, int n, int* number) {
  *number = 0;
  int code = code_at(kGroupList), one = 1, item2 = 2;
  if (n < 1 || n > count_of(geometry, code)) return NULL_TAG;
  rm422(&geometry, &code, &n, &item2, &one, number);
  return read_link(geometry, code, n);
}

// Handles subtypes 110, 210 and 211 and returns at once for others. The operation is left with its
// old boundary when the check pass finds the first ring outside boundary 1 or a boundary number
// without a header.
void K106_cam_convert_boundary(tag_t operation, int subtype) {
  State s;
  K106_cam_reset_working_copy(&s.copy, subtype);
  if (subtype != 110 && subtype != 210 && subtype != 211) return;
  int seven = 7, one = 1;
  pe3000(&subtype, &seven, &operation, &one);
  int pattern = subtype == 110 ? blk("pockep").get_int(248) : blk("contup").get_int(248);
  bool on_part = pattern == 5 || pattern == 6;
  s.default_tolerances[0] = blk("globap").get_real(200);
  s.default_tolerances[1] = blk("globap").get_real(208);

  tag_t holder = K106_cam_data_holder(operation);
  // Finds the first link of kind 1 and its position. A kind 5 link met earlier ends the search
  // with null; 5 is also the kind under which the new geometry is linked at the end. Links that
  // report an error are passed over.
  auto find_old = [&](int* index) {
    int n = count_of(holder, code_at(kLinkList));
    for (int i = 1; i <= n; ++i) {
      int kind = 0, error = 0;
      tag_t tag = NULL_TAG;
      et0133(&holder, &i, &kind, &tag, &error);
      if (error != 0) continue;
      if (kind == 5) return NULL_TAG;
      if (kind == 1) {
        *index = i;
        return tag;
      }
    }
    return NULL_TAG;
  };
  int index = 0;
  tag_t old = find_old(&index);
  if (old == NULL_TAG) return;
  blk("mgeom").set_tag(496, old);

  // Checked before anything is built: a boundary that would be discarded keeps the
  // operation's old boundary entity.
  int count = et11b0(&old);
  {
    // g is the highest boundary number met so far, so each header is probed once. Rings numbered
    // 1, 1, 2 probe headers 1 and 2; a first ring numbered 2, or one without a record (number 0),
    // keeps the old entity.
    int g = 0;
    bool keep = false;
    for (int i = 1; i <= count && !keep; ++i) {
      K106_cam_read_ring(old, i, &s.copy);
      int b = s.copy.ring_int(51);
      if (i == 1 && b != 1) keep = true;
      if (keep || s.copy.ring_object == NULL_TAG || b <= g) continue;
      // A separate copy takes the probed header, leaving the header fields of the working copy
      // alone during the check.
      BoundaryWorkingCopy probe;
      if (!K106_cam_read_boundary_header(old, b, &probe)) keep = true;
      g = b;
    }
    if (keep) {
      log_line(operation, "k106_cam_bnd: Operation %s boundaries not converted, old boundary kept\n");
      return;
    }
  }

  K106_cam_remove_duplicate_links(operation);
  // The position found earlier may no longer fit once duplicate links are removed, and it is used
  // below to delete the link, so the search is repeated.
  old = find_old(&index);
  if (old == NULL_TAG) return;
  blk("edblkp").set_tag(0, operation);
  int kind5 = 5, mode0 = 0, error = 0;
  tag_t geometry = NULL_TAG;
  gmib00(&kind5, &mode0, &geometry, &error);

  int g = 0;
  tag_t f = NULL_TAG, first = NULL_TAG;
  bool reported = false;
  for (int i = 1; i <= count; ++i) {
    K106_cam_read_ring(old, i, &s.copy);
    int b = s.copy.ring_int(51);
    // Rings without a CAD object are dropped, and the message is logged once per operation however
    // many are dropped.
    if (s.copy.ring_object == NULL_TAG) {
      if (!reported) log_line(operation, "k106_cam_bnd: Operation %s had invalid boundary members removed\n");
      reported = true;
      continue;
    }
    // A rising number starts a new boundary; a ring with an equal or lower number joins the one
    // created last. For rings 1, 1, 2 a boundary is created at the first and third ring.
    if (b > g) {
      K106_cam_read_boundary_header(old, b, &s.copy);
      g = b;
      f = K106_cam_create_boundary(&s);
      if (b == 1) first = f;
      K106_cam_write_boundary_appdata(f, s.copy);
      if (geometry != NULL_TAG && f != NULL_TAG) K106_cam_add_group_to_matrix(geometry, f, 1);
    }
    if (f == NULL_TAG) continue;
    int tool_position = 0;
    tag_t member = K106_cam_create_member(f, s.copy, &tool_position);
    K106_cam_write_member_appdata(member, s.copy, tool_position);
    double r6 = s.copy.ring_real(6), r7 = s.copy.ring_real(7);
    // Positive ring reals 6 and 7 override header reals 9 and 10. The header is shared by all
    // members of the boundary, so the last ring with a positive value wins.
    if (r6 > 0 || r7 > 0) {
      K106BoundaryHeader h;
      K106_cam_read_header(f, &h);
      if (r6 > 0) h.reals[9] = r6;
      if (r7 > 0) h.reals[10] = r7;
      K106_cam_write_header(f, h);
    }
  }
  // Sampling reads the member records and the stored header, so it has to wait until the loop has
  // written them.
  if (on_part && first != NULL_TAG) K106_cam_sample_side(holder, first, &s);
  int list = code_at(kLinkList);
  // The link is removed by position, so this must happen before the new geometry is linked to the
  // same holder.
  rm310(&holder, &list, &index);
  if (es0022(&old) != 0) UPDATE_log_entity_to_delete(old);
  if (geometry != NULL_TAG) {
    // When no boundary was added, for example because every ring lacked its object, the empty
    // geometry is deleted instead of being linked.
    if (count_of(geometry, code_at(kGroupList)) == 0) {
      UPDATE_log_entity_to_delete(geometry);
    } else {
      et0103(&holder, &geometry, &kind5);
    }
  }
}

// Acts only on a kind 3 geometry that has both group members and old boundary headers, and writes
// a null tag as the link of its first old header record. In other cases nothing is written to the
// geometry.
void K106_cam_convert_oper_330(tag_t operation) {
  BoundaryWorkingCopy copy;
  K106_cam_reset_working_copy(&copy, 330);
  blk("edblkp").set_tag(0, operation);
  int kind = 3, error = 0;
  tag_t geometry = NULL_TAG;
  gmi136(&kind, &error, &geometry);
  if (geometry == NULL_TAG) return;
  int headers = code_at(kOldHeader);
  if (count_of(geometry, code_at(kGroupMembers)) == 0 || count_of(geometry, headers) == 0) return;
  int partner = 0, one = 1;
  tag_t none = NULL_TAG;
  rm417(&geometry, &headers, &partner, &one, &one, &none);
}
