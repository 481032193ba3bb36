// Dissolution of the form-feature entities of parts before version 11, and the
// bookkeeping of kernel changes: host faces and edges brought in line with what the
// kernel created, deleted and changed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using varnel::geo::CodePair;

namespace {
constexpr const char* kSource = "varnel/no/ind/px_check_face_srf_edges";
constexpr int kFeatureType = 73;
// A feature's record naming its user entity is the back-reference of the user's
// record naming the feature.
constexpr CodePair kUserFeature{339562467, 872501217};
constexpr int kObsoleteFeatureCode = 1208042593;
constexpr int kErrorFlagVkierr = 14;
const int kOne = 1;

// A kernel list deleted on every path.
class KernelList {
 public:
  // out() hands over the address without releasing a list already held, so it is meant for a
  // holder that is still empty. A kernel call that fails and leaves the value at 0 leaves nothing
  // to delete.
  KernelList() = default;
  ~KernelList() { release(); }
  KernelList(const KernelList&) = delete;
  KernelList& operator=(const KernelList&) = delete;
  int* out() { return &list_; }
  const int* get() const { return &list_; }
  // The handle is zeroed before delent runs, so an explicit release followed by the destructor
  // deletes the list once. The clean-up gets its own copy of the handle.
  void release() noexcept {
    if (list_ == 0) return;
    const int list = list_;
    list_ = 0;
    varnel::clean_up("delent", [list] {
      int ifail = 0;
      delent(&list, &ifail);
    });
  }

 private:
  int list_ = 0;
};

// The host face of a kernel feature's first member (0 when none); *ifail the kernel's
// error, handed to the host, when the members cannot be read.
tag_t first_member_face(int feature, int* ifail) {
  KernelList members;
  oufeat(&feature, members.out(), ifail);
  int member = 0;
  if (*ifail == 0) gttgli(members.get(), &kOne, &member, ifail);
  if (*ifail != 0) {
    // The error is reported here. Callers therefore only test *ifail and return; passing it to
    // pxerr again would report it twice.
    pxerr(*ifail);
    return NULL_TAG;
  }
  return pxlook(member);
}

// Record number of the first record of the code on the entity that names `target` (0 none).
int record_naming(tag_t entity, int code, tag_t target) {
  // Records are numbered from 1, which leaves 0 free to mean "none". With several records naming
  // the target, the lowest number is returned.
  int n = 0;
  rm503(&entity, &code, &n);
  for (int i = 1; i <= n; ++i) {
    tag_t t = NULL_TAG;
    rm407(&entity, &code, &i, &kOne, &t);
    if (t == target) return i;
  }
  return 0;
}

// One row of the bulletin board: a kernel tag and its class (0 once taken out).
struct Row {
  int tag = 0;
  int class_token = 0;
};
// The bulletin board of one px_process_bulletin_board call and the row its handlers work on.
struct Board {
  std::vector<Row> created, deleted, changed, pairs;
  // The handlers take no arguments. px_process_bulletin_board puts a row here before each call,
  // and each handler copies it on entry.
  Row current;
  // These two flags are found once per run, so the handlers can skip the membership work in parts
  // that have no such entities.
  bool has_reference_sets = false;
  bool has_groups = false;
  // Set by px_bb_delete_entity. It makes the update run once after all deleted rows and before the
  // changed ones.
  bool update_first = false;
  // A handler that meets an inconsistency sets this and returns. The remaining rows are still
  // handled, and the error is raised at the end of the run.
  bool error = false;
};
// One board serves the whole run and is reset at its start. Its vectors are being iterated while
// the handlers run, so a handler must not start another run.
Board board;

// The search starts from a null tag, so the first entity of the type answers the question and
// nothing is counted.
bool part_has(int type) {
  tag_t t = NULL_TAG;
  return es0064(&type, &t) != NULL_TAG;
}
bool is_edge_or_face(int class_token) {
  return class_token == KI_CLASS_EDGE || class_token == KI_CLASS_FACE;
}
// Layer and second display word of an entity taken from its body.
void copy_display(tag_t entity, tag_t body) {
  int layer = 0, word = 0;
  es0003(&body, &layer);
  es0033(&entity, &layer);
  es0004(&body, &word);
  es0034(&entity, &word);
}
tag_t body_of(tag_t entity) {
  tag_t body = NULL_TAG;
  es7009(&entity, &body);
  return body;
}
}  // namespace

// The entity is brought in line with its body, in two independent halves, each gated by its flag
// in the board. In the group half the entity's own group is dealt with before the body's group is
// looked up, so an entity whose body has no group still has its old one handled.
void px_bb_copy_memberships(tag_t entity, tag_t body) {
  if (board.has_reference_sets) {
    es6468(&entity);
    for (tag_t set : Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(body)) es6401(&set, &entity);
  }
  if (board.has_groups) {
    tag_t group = NULL_TAG;
    es6312(&entity, &group);
    if (group != NULL_TAG) {
      es6313(&entity);
      es6368(&entity);
    }
    tag_t body_group = NULL_TAG;
    es6312(&body, &body_group);
    if (body_group != NULL_TAG) es6301(&body_group, &entity);
  }
}

// Makes the entity's owner equal to its body's and touches it only when they differ. With entity
// owner A and body owner B, A is taken off and B is set; with A and no body owner, A is only taken
// off; with equal owners, or none on both sides, nothing is called. es0009 is asked first, so
// es0152 runs only on entities for which it answers non-zero.
void px_bb_copy_owner(tag_t entity, tag_t body) {
  const tag_t own = es0009(&entity) != 0 ? es0152(&entity) : NULL_TAG;
  const tag_t bodys = es0009(&body) != 0 ? es0152(&body) : NULL_TAG;
  if (bodys != NULL_TAG && own != bodys) {
    if (own != NULL_TAG) es0159(&entity);
    es0150(&entity, &bodys);
  } else if (bodys == NULL_TAG && own != NULL_TAG) {
    es0159(&entity);
  }
}

// Only edges and faces get a host entity here; created rows of other classes are passed over
// without an error. A created kernel tag that already has a host entity contradicts the board, so
// it sets the error flag and no second entity is made.
void px_bb_create_entity() {
  const Row row = board.current;
  if (!is_edge_or_face(row.class_token)) return;
  if (pxlook(row.tag) != NULL_TAG) {
    board.error = true;
    return;
  }
  tag_t entity = NULL_TAG;
  es7006(&row.tag, &row.class_token, &entity);
  UPDATE_log_entity_to_update(entity);
  UPDATE_log_entity_int_app_data(entity, -1, 0);
  pxadtb(&row.tag, &entity);
  // The body is asked of the new entity itself, so this has to follow es7006. Display, owner and
  // memberships all come from that body.
  const tag_t body = body_of(entity);
  copy_display(entity, body);
  px_bb_copy_owner(entity, body);
  if (board.has_reference_sets || board.has_groups) px_bb_copy_memberships(entity, body);
}

// A kernel tag without a host entity is simply skipped, unlike in px_bb_update_entity, where it is
// an error. The entity is taken off the update log before it is logged for deletion; the update in
// px_process_bulletin_board then acts on that log.
void px_bb_delete_entity() {
  const Row row = board.current;
  tag_t entity = pxlook(row.tag);
  if (entity == NULL_TAG) return;
  UPDATE_unlog_entity(entity);
  UPDATE_log_entity_to_delete(entity);
  board.update_first = true;
  // A body's listed entities are those es_delete_listed_entities reads (code 1208041057,
  // the features the body names), not its code 536944577 back-links.
  if (row.class_token == zjhost::kernel::KI_CLASS_BODY) es_delete_listed_entities(&entity);
}

// Handles a changed edge or face. It must already have a host entity, otherwise the error flag is
// set. For a face the edge check records are removed as well, since they were made for the
// geometry before the change.
void px_bb_update_entity() {
  const Row row = board.current;
  if (!is_edge_or_face(row.class_token)) return;
  tag_t entity = pxlook(row.tag);
  if (entity == NULL_TAG) {
    board.error = true;
    return;
  }
  UPDATE_log_entity_to_update(entity);
  if (row.class_token == KI_CLASS_FACE) es_remove_edge_check_records(&entity);
  const tag_t body = body_of(entity);
  copy_display(entity, body);
  if (board.has_reference_sets || board.has_groups) px_bb_copy_memberships(entity, body);
  px_bb_copy_owner(entity, body);
}

// More lenient than px_bb_update_entity: a missing entity or body is skipped without an error, and
// any class is accepted. Only edges and faces go to the update log, and edge check records are
// left alone.
void px_bb_update_pair_entity() {
  const Row row = board.current;
  const tag_t entity = pxlook(row.tag);
  if (entity == NULL_TAG) return;
  if (is_edge_or_face(row.class_token)) UPDATE_log_entity_to_update(entity);
  const tag_t body = body_of(entity);
  if (body == NULL_TAG) return;
  copy_display(entity, body);
  if (board.has_reference_sets || board.has_groups) px_bb_copy_memberships(entity, body);
  px_bb_copy_owner(entity, body);
}

// Reads the kernel's events into four vectors and then runs the handlers in a fixed order:
// created, deleted, one update if something was deleted, changed, pairs. The kernel lists are read
// completely before the first handler runs, so handlers work from copies.
void px_process_bulletin_board() {
  // Clears the rows and flags of the previous run; without this an old error or update_first would
  // carry over.
  board = Board{};
  int count = 0, ifail = 0;
  KernelList kinds, entries, classes;
  KI_oubbev(&count, kinds.out(), entries.out(), classes.out(), &ifail);
  if (ifail != 0) pxerr(ifail);
  if (count <= 0) return;
  board.has_reference_sets = part_has(64);
  board.has_groups = part_has(63);

  {
    // The event kinds, entry tags and classes copied out of the kernel lists.
    varnel::HostArray<int> kind(static_cast<int*>(SM_alloc(sizeof(int) * static_cast<std::size_t>(count))), count);
    if (kind.get() == nullptr) varnel::no_storage(kSource, __LINE__, "%d bulletin board events", count);
    int wanted = 0;
    for (int i = 1; i <= count; ++i) {
      gttgli(kinds.get(), &i, &kind[i - 1], &ifail);
      if (ifail != 0) kind[i - 1] = 0;
      const int k = kind[i - 1];
      // Counts the entries the events occupy: a pair takes two, a kind from created to changed
      // takes one, anything else none. Created, pair, changed gives 1 + 2 + 1 = 4 entries. The
      // same rule must stand in the sorting loop below, or kinds and entries would drift apart.
      wanted += k == zjhost::kernel::KI_EVENT_PAIR ? 2 : (k >= zjhost::kernel::KI_EVENT_CREATED && k <= zjhost::kernel::KI_EVENT_CHANGED) ? 1 : 0;
    }
    // At least one int is requested even when no entry is wanted, so a null pointer can only mean
    // that storage ran out.
    const auto bytes = sizeof(int) * static_cast<std::size_t>(wanted > 0 ? wanted : 1);
    varnel::HostArray<int> tag(static_cast<int*>(SM_alloc(bytes)), wanted);
    varnel::HostArray<int> cls(static_cast<int*>(SM_alloc(bytes)), wanted);
    if (tag.get() == nullptr || cls.get() == nullptr)
      varnel::no_storage(kSource, __LINE__, "%d bulletin board entries", wanted);
    int have = 0;
    for (int i = 1; i <= wanted; ++i) {
      int f1 = 0, f2 = 0;
      gttgli(entries.get(), &i, &tag[i - 1], &f1);
      gttgli(classes.get(), &i, &cls[i - 1], &f2);
      if (f1 != 0 || f2 != 0) break;  // the lists hold fewer entries than the kinds call for
      have = i;
    }
    int next = 0;
    for (int i = 0; i < count; ++i) {
      const int k = kind[i];
      const int take = k == zjhost::kernel::KI_EVENT_PAIR ? 2 : (k >= zjhost::kernel::KI_EVENT_CREATED && k <= zjhost::kernel::KI_EVENT_CHANGED) ? 1 : 0;
      if (take == 0) continue;
      // An event whose entries were not all read ends the sorting, so no row is built from a
      // half-read pair.
      if (next + take > have) break;
      // Only the first entry of a pair becomes a row; the second is stepped over. For created,
      // pair, changed the rows come from entries 0, 1 and 3.
      const Row row{tag[next], cls[next]};
      next += take;
      switch (k) {
        case zjhost::kernel::KI_EVENT_CREATED: board.created.push_back(row); break;
        case zjhost::kernel::KI_EVENT_DELETED: board.deleted.push_back(row); break;
        case zjhost::kernel::KI_EVENT_CHANGED: board.changed.push_back(row); break;
        default: board.pairs.push_back(row); break;
      }
    }
  }
  // An entity that changed is handled as changed only.
  for (const Row& c : board.changed)
    for (Row& p : board.pairs)
      if (p.tag == c.tag) p.class_token = 0;

  for (const Row& r : board.created) {
    board.current = r;
    px_bb_create_entity();
  }
  for (const Row& r : board.deleted) {
    board.current = r;
    px_bb_delete_entity();
  }
  // One update covers all deletions. It runs before the changed rows, so their handlers look up
  // host entities after the deleted ones have been processed.
  if (board.update_first) UPDATE_do_update();
  for (const Row& r : board.changed) {
    board.current = r;
    px_bb_update_entity();
  }
  for (const Row& r : board.pairs) {
    if (r.class_token == 0) continue;
    board.current = r;
    px_bb_update_pair_entity();
  }
  // The kernel lists go before the error is raised.
  kinds.release();
  entries.release();
  classes.release();
  // The flag is looked at only after every row has had its turn, so one inconsistent row does not
  // keep the others from being handled.
  if (board.error) {
    vkierr = kErrorFlagVkierr;
    pxerr(kErrorFlagVkierr);
  }
}

// Dissolves one feature per pass. The references of its user and body are moved or removed first,
// then the kernel feature is deleted, then the host feature. Every pass searches again from a null
// tag, which works only because the feature of the previous pass is gone by then.
void convert_pre_v11_features() {
  tag_t previous = NULL_TAG;
  for (;;) {
    tag_t feature = NULL_TAG;
    es0064(&kFeatureType, &feature);
    if (feature == NULL_TAG) return;
    // The update log removes each dissolved feature; one it kept would come back forever.
    if (feature == previous) {
      ERROR_lprintf("convert_pre_v11_features: feature %u was not removed, step ended\n", feature);
      return;
    }
    previous = feature;

    tag_t user = NULL_TAG;
    int n = 0;
    // The user stays NULL_TAG when the feature has no back-reference, and the re-pointing further
    // down is then skipped.
    if (rm503(&feature, &kUserFeature.partner, &n) > 0) rm424(&feature, &kUserFeature.partner, &kOne, &user);
    es_remove_edge_check_records(&feature);
    rm503(&feature, &kObsoleteFeatureCode, &n);
    // Always removes record 1, because the records behind it move up. With three records, number 1
    // is removed three times; counting upwards would step over records.
    for (int i = 0; i < n; ++i) rm310(&feature, &kObsoleteFeatureCode, &kOne);

    // A kernel error is handed to the host and ends the step: the feature and every
    // later one stay as they are.
    const int kernel = es7010(&feature);
    int members = 0, ifail = 0;
    auto failed = [&ifail] {
      if (ifail == 0) return false;
      pxerr(ifail);
      return true;
    };
    // A host feature without a kernel counterpart skips all kernel work and is only deleted from
    // the part.
    if (kernel != 0) {
      cofeat(&kernel, &members, &ifail);
      if (failed()) return;
      const tag_t face = first_member_face(kernel, &ifail);
      if (ifail != 0) return;
      // The body is reached through the feature's first member face. Without a face there is no
      // body to merge and no record to remove, but the user reference and the kernel feature are
      // still dealt with.
      const tag_t body = face == NULL_TAG ? NULL_TAG : body_of(face);
      if (body != NULL_TAG) {
        int kernel_body = ES_solid_ask_kernix_tag(body);
        if (cm_zj_solid(body)) {
          cm_merge_body_topology(&kernel_body);
        } else {
          // Outside cm_merge_body_topology this code has to bring the host up to date itself:
          // pxibul comes before the merge and the bulletin board is read after it, so that the
          // merge's changes reach the host faces and edges.
          pxibul();
          mergen(&kernel_body, &ifail);
          if (failed()) return;
          px_process_bulletin_board();
        }
        // Takes away the body's record of this feature before the feature is deleted, so the body
        // does not go on naming it.
        if (const int r = record_naming(body, varnel::geo::kListedEntitiesCode, feature))
          rm310(&body, &varnel::geo::kListedEntitiesCode, &r);
      }
      if (user != NULL_TAG) {
        // The first member is read again because the merge may have changed the faces, so the face
        // found earlier cannot be relied on. This needs the kernel feature, which is why delent
        // comes only after it.
        const tag_t now = first_member_face(kernel, &ifail);
        if (ifail != 0) return;
        // The user's record that named the feature is overwritten in place to name the face, so
        // the user keeps a reference after the feature is gone.
        if (const int r = record_naming(user, kUserFeature.code, feature))
          rm417(&user, &kUserFeature.code, &kUserFeature.partner, &r, &kOne, &now);
      }
      delent(&kernel, &ifail);
      if (failed()) return;
    }
    // The update runs at once rather than after the loop, since the next search would otherwise
    // find this same feature again.
    UPDATE_log_entity_to_delete(feature);
    UPDATE_do_update();
  }
}

// ---------------------------------------------------------------------------
// Trim curves of old faces and the checks of new kernel surfaces
// ---------------------------------------------------------------------------
namespace {
constexpr int kOptionSelfIntersection = 10;
constexpr int kCheckOption = 16602;
constexpr int kFaultSelfIntersection = 13805;
constexpr int kIsoFirst = 13715;
constexpr int kIsoSecond = 13716;
constexpr int kNoIsoBound1 = 13733;
constexpr int kNoIsoBound2 = 13741;
constexpr int kClassTwoIsoCurves = 4007;
constexpr int kSurfaceErrorFirst = 820001;
constexpr int kSurfaceErrorLast = 820999;
}  // namespace

// Reorders the curves of each loop so that each one starts near the end of the one before. On
// success the input lists are consumed and *chained replaces them; on failure the input still
// belongs to the caller. Curves are only reordered, never reversed.
void px_chain_loop_curves(int loops, int* chained, int* error) {
  *chained = 0;
  *error = 0;
  // Lists made here are deleted again when the chaining fails or a host error ends
  // it: the input stays as it was.
  struct Made {
    std::vector<int> lists;
    ~Made() {
      for (int list : lists)
        varnel::clean_up("delent", [list] {
          int ifail = 0;
          delent(&list, &ifail);
        });
    }
  } made;
  int result = 0;
  crlist(&KI_LIST_LISTS, &result, error);
  if (*error != 0) return;
  made.lists.push_back(result);
  std::vector<int> replaced;
  for (int loop : kc_list_items(loops)) {
    std::vector<int> curves = kc_list_items(loop);
    int entry = loop;
    // One or two curves are already in cyclic order whichever comes first, so such a loop's own
    // list goes into the result unchanged and must not be deleted with the replaced ones.
    if (curves.size() > 2) {
      struct Ends {
        double start[3];
        double end[3];
      };
      std::vector<Ends> ends(curves.size());
      for (std::size_t i = 0; i < curves.size(); ++i) {
        int basis = 0;
        double t0 = 0.0, t1 = 0.0;
        outrcu(&curves[i], &basis, ends[i].start, ends[i].end, &t0, &t1, error);
        if (*error != 0) return;
      }
      // Curve 0 opens the chain, then a greedy search follows. With curves running 0 to 1, 5 to 0
      // and 1 to 5 along a line, the end at 1 picks index 2 at distance 0 over index 1 at distance
      // 4, which gives the order 0, 2, 1.
      std::vector<std::size_t> order{0};
      std::vector<bool> taken(curves.size(), false);
      taken[0] = true;
      while (order.size() < curves.size()) {
        const double* from = ends[order.back()].end;
        // The nearest start wins, however far the curves lie apart.
        double best = std::numeric_limits<double>::infinity();
        std::size_t next = 0;
        for (std::size_t i = 0; i < curves.size(); ++i) {
          if (taken[i]) continue;
          const double d = std::hypot(ends[i].start[0] - from[0], ends[i].start[1] - from[1],
                                      ends[i].start[2] - from[2]);
          // Index 0 is taken from the start, so next == 0 means that nothing has been picked yet.
          // The first free curve is accepted whatever its distance, even one that is not a number,
          // so every pass adds a free curve and the loop ends.
          if (next == 0 || d < best) {
            best = d;
            next = i;
          }
        }
        taken[next] = true;
        order.push_back(next);
      }
      crlist(&KI_LIST_TAGS, &entry, error);
      if (*error != 0) return;
      made.lists.push_back(entry);
      for (std::size_t i : order) {
        pttgli(&entry, &kOne, &curves[i], error);
        if (*error != 0) return;
      }
      // The old list is only noted here. Deleting it now would damage the input if a later loop
      // failed.
      replaced.push_back(loop);
    }
    pttgli(&result, &kOne, &entry, error);
    if (*error != 0) return;
  }
  // The chained lists hold every curve now: the old lists go.
  made.lists.clear();
  // The clean-up list was emptied just before, so the new lists survive the return. Only the
  // replaced lists and the outer input list are deleted, not the curves, which the new lists hold.
  // Errors of these deletions do not reach the caller.
  for (int list : replaced) {
    int ifail = 0;
    delent(&list, &ifail);
  }
  if (loops != 0) {
    int ifail = 0;
    delent(&loops, &ifail);
  }
  *chained = result;
}

// Returns 1 and the fault's position when a curve along one of the surface's parameter bounds
// intersects itself, otherwise 0 with the point at the origin. A surface whose parameter ranges
// cannot be read also gives 0, so 0 means "nothing found" rather than "proved sound".
int px_check_srf_iso_curves(int kernel_surface, double* point) {
  point[0] = point[1] = point[2] = 0.0;
  try {
    int class_token = 0, ifail = 0;
    KI_enenty(&kernel_surface, &class_token, &ifail);
    if (class_token >= KI_CLASS_PLANE && class_token <= KI_CLASS_SPHERE) return 0;
    int saved = 0;
    double saved_real = 0.0;
    KI_ouintp(&kOptionSelfIntersection, &saved, &saved_real, &ifail);
    std::optional<varnel::ModeGuard> restore;
    // The option is put back only if its old value could be read. The guard is set up before the
    // option is changed, so a throw from any later step restores it too.
    if (ifail == 0) {
      // Given back however the check ends.
      restore.emplace([saved, saved_real] {
        int status = 0;
        seintp(&kOptionSelfIntersection, &saved, &saved_real, &status);
      });
    }
    const double zero = 0.0;
    seintp(&kOptionSelfIntersection, &kOne, &zero, &ifail);
    double ranges[4];
    int kinds[4];
    KI_ensupa(&kernel_surface, ranges, kinds, &ifail);
    if (ifail != 0) return 0;
    // Bounds 0 and 1 belong to the first parameter and 2 and 3 to the second, matching the order
    // of ranges. For kClassTwoIsoCurves only the first two are tried.
    const int bounds = class_token == kClassTwoIsoCurves ? 2 : 4;
    for (int b = 0; b < bounds; ++b) {
      if (kinds[b] == kNoIsoBound1 || kinds[b] == kNoIsoBound2) continue;
      const int kind = b < 2 ? kIsoFirst : kIsoSecond;
      KcKernelEntity curve;
      KI_crcpcu(&kernel_surface, &kind, &ranges[b], curve.out(), &ifail);
      // A bound that gives no curve is passed over, and the remaining bounds are still checked.
      if (ifail != 0) continue;
      int n_faults = 0;
      double where[3];
      KcKernelEntity faults;
      KI_chcken(curve.ptr(), &kOne, &kCheckOption, &n_faults, faults.out(), where, &ifail);
      for (int fault : kc_list_items(faults.get())) {
        if (fault != kFaultSelfIntersection) continue;
        for (int q = 0; q < 3; ++q) point[q] = where[q];
        return 1;
      }
    }
    return 0;
  } catch (...) {
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSource, __LINE__);
    // Errors from 820001 to 820999 count as "no fault found"; 821000, for instance, is thrown on
    // with this place added to it.
    if (e.askCode() >= kSurfaceErrorFirst && e.askCode() <= kSurfaceErrorLast) return 0;
    e.reThrow();
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The parameter box of a kernel face
// ---------------------------------------------------------------------------
namespace {
constexpr int kContainedInside = 5701;
// The unit point (0.5, 0.5) asks for a box whose centre lies on the face.
bool is_unit_centre(const double unit[2]) {
  // The tolerance of 2^-52 admits just the few doubles next to 0.5. A value such as 0.4999 is an
  // ordinary point and keeps the kernel's box.
  constexpr double kExact = 0x1p-52;
  return std::fabs(unit[0] - 0.5) <= kExact && std::fabs(unit[1] - 0.5) <= kExact;
}
}  // namespace

// Gives the kernel's box of the face, except for the unit centre when the box's middle falls
// outside the face, as it can when the face has a hole there; then a box is built from extreme
// points of the face. The ranges are zero if the first kernel call fails, and hold the kernel's
// box if a later one does.
void px_face_param_box(const tag_t* face, const double unit[2], double u_range[2], double v_range[2]) {
  u_range[0] = u_range[1] = v_range[0] = v_range[1] = 0.0;
  int kernel_face = es7010_occ(face);
  double box[4];
  int ifail = 0;
  // A kernel error is reported and ends the routine with what it has.
  auto failed = [&ifail] {
    if (ifail == 0) return false;
    pxerr(ifail);
    return true;
  };
  enpben(&kernel_face, box, &ifail);
  if (failed()) return;
  u_range[0] = box[0];
  u_range[1] = box[1];
  v_range[0] = box[2];
  v_range[1] = box[3];
  if (!is_unit_centre(unit)) return;
  int surface = 0;
  idsoff(&kernel_face, &surface, &ifail);
  if (failed()) return;
  // box holds the low and high u, then the low and high v. A box of 0 to 4 by 2 to 6 has its
  // centre at (2, 4).
  const double centre[2] = {0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3])};
  const int no_derivatives = 0, derivatives = 1;
  double at[12];
  enpops(&surface, centre, &no_derivatives, at, &ifail);
  if (failed()) return;
  {
    KcKernelEntity point;
    crcapo(at, point.out(), &ifail);
    if (failed()) return;
    int answer = 0;
    encont(&kernel_face, point.ptr(), &answer, &ifail);
    if (failed() || answer == kContainedInside) return;
  }
  // The box from the face's extremes seen from each corner of the old box.
  double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double hi[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // Corners 0 to 3 are low-low, high-low, low-high and high-high in (u, v).
  for (int corner = 0; corner < 4; ++corner) {
    const bool low_u = corner % 2 == 0, low_v = corner < 2;
    const double uv[2] = {low_u ? box[0] : box[1], low_v ? box[2] : box[3]};
    enpops(&surface, uv, &derivatives, at, &ifail);
    if (failed()) return;
    double along_u[3], along_v[3];
    for (int k = 0; k < 3; ++k) {
      // at holds the point in 0 to 2, the u derivative in 3 to 5 and the v derivative in 6 to 8.
      // On a low side the derivative is negated, so both directions point out of the box at that
      // corner.
      along_u[k] = low_u ? -at[3 + k] : at[3 + k];
      along_v[k] = low_v ? -at[6 + k] : at[6 + k];
    }
    const double* orders[2][2] = {{along_u, along_v}, {along_v, along_u}};
    // Each corner is tried with either direction leading, because the two can end at different
    // points of the face. Four corners give eight extreme points in all.
    for (const auto& order : orders) {
      double extreme[3], parameters[2];
      enexen(&kernel_face, order[0], order[1], extreme, &ifail);
      if (failed()) return;
      enpaps(&surface, extreme, parameters, &ifail);
      if (failed()) return;
      for (int k = 0; k < 2; ++k) {
        // The results gather in lo and hi and are copied out only after all eight points. A
        // failure halfway leaves the caller with the complete kernel box instead of a mixed one.
        lo[k] = std::min(lo[k], parameters[k]);
        hi[k] = std::max(hi[k], parameters[k]);
      }
    }
  }
  u_range[0] = lo[0];
  u_range[1] = hi[0];
  v_range[0] = lo[1];
  v_range[1] = hi[1];
}

// Maps a unit point linearly onto the face's box: 0.25 in a u range of 2 to 6 gives 2 + 4 * 0.25 =
// 3. The unit point also takes part in choosing the box, so (0.5, 0.5) may be measured on another
// box than its neighbours. If no box can be had, both parameters are 0. The u value is returned as
// well as stored.
double face_param_from_unit(const tag_t* face, const double* unit, double* param) {
  double u[2], v[2];
  px_face_param_box(face, unit, u, v);
  param[0] = u[0] + (u[1] - u[0]) * unit[0];
  param[1] = v[0] + (v[1] - v[0]) * unit[1];
  return param[0];
}

// ---------------------------------------------------------------------------
// Trim curves of an old face's loops on its new kernel surface
// ---------------------------------------------------------------------------
namespace {
constexpr int kTrimCurveCheck = 16611;
constexpr int kTrimCheckLevel = 3;
constexpr int kDegenerateCurve = 1057;
constexpr int kNoSplineData = 901;
// Stands both for a curve the kernel's check faults and for one that strays too far from the old
// course after clamping.
constexpr int kCurveRejected = 999;
constexpr int kNoTrimCurves = 79;
// Not an error: the edge contributes no curve and the loop goes on.
constexpr int kSkipEdge = 2;
constexpr double kShortestEdgeRange = 1e-10;
constexpr double kClampAboveOne = 1.0001;
constexpr double kClampBelowZero = -1e-4;
constexpr double kLargestDeviation = 5e-5;
constexpr int kSamplesPerKnot = 10;
const int kOuterLoops = 1;
const int kInnerLoops = 2;

// A 2-D curve of the evaluator library, given back on every path.
struct OwnedSpcurve {
  SPCURVE* curve = nullptr;
  OwnedSpcurve() = default;
  OwnedSpcurve(const OwnedSpcurve&) = delete;
  OwnedSpcurve& operator=(const OwnedSpcurve&) = delete;
  ~OwnedSpcurve() {
    SPCURVE* c = curve;
    curve = nullptr;
    varnel::clean_up("ev07rev_free", [c] { ev07rev_free(c); });
  }
};

// Deletes what a kernel list holds and then the list (the degenerate curves); the
// list goes also when its items cannot be read.
void delete_list_and_items(int list) {
  if (list == 0) return;
  std::vector<int> items;
  try {
    items = kc_list_items(list);
  } catch (...) {
    int ifail = 0;
    delent(&list, &ifail);
    throw;
  }
  for (int item : items) {
    int ifail = 0;
    delent(&item, &ifail);
  }
  int ifail = 0;
  delent(&list, &ifail);
}

// Deletes loop lists with their lists and curves; every list goes that can, the first
// error is passed on.
void delete_loops_and_curves(int list) {
  if (list == 0) return;
  std::vector<int> loops;
  try {
    loops = kc_list_items(list);
  } catch (...) {
    int ifail = 0;
    delent(&list, &ifail);
    throw;
  }
  std::exception_ptr first;
  for (int loop : loops) {
    try {
      delete_list_and_items(loop);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  int ifail = 0;
  delent(&list, &ifail);
  if (first) std::rethrow_exception(first);
}

// A kernel list deleted with what it holds (a loop list with its curves, or loop
// lists with theirs) on every path, unless handed on.
class OwnedList {
 public:
  // of_lists tells how deep a deletion goes: false for a list of curves, true for a list of such
  // lists.
  explicit OwnedList(bool of_lists = false) : of_lists_(of_lists) {}
  ~OwnedList() { reset(); }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  int* out() { return &list_; }
  int get() const { return list_; }
  const int* ptr() const { return &list_; }
  // Leaves 0 behind, so the destructor does nothing and the receiver is the only owner.
  int release() { return std::exchange(list_, 0); }
  void reset() noexcept {
    const int l = std::exchange(list_, 0);
    if (l == 0) return;
    if (of_lists_)
      varnel::clean_up("delete_loops_and_curves", [l] { delete_loops_and_curves(l); });
    else
      varnel::clean_up("delent", [l] { delete_list_and_items(l); });
  }

 private:
  int list_ = 0;
  bool of_lists_;
};

// Appends a loop list to the loop lists when it holds curves, deletes it otherwise.
void keep_loop(int result, OwnedList& loop, int* error) {
  // Three cases end here: no list, an empty list that is deleted, and a list with curves that
  // passes to the result. It is also called after an error, so curves made up to then are kept for
  // the caller to delete, and an earlier error is not overwritten by a failing append.
  if (loop.get() == 0) return;
  if (kc_list_items(loop.get()).empty()) {
    loop.reset();
    return;
  }
  int ifail = 0;
  pttgli(&result, &kOne, loop.ptr(), &ifail);
  if (ifail != 0) {
    loop.reset();
    if (*error == 0) *error = ifail;
    return;
  }
  loop.release();
}

// The (u, v) of B-spline data at t (de Boor; t held inside the knot range).
void spline_uv(const PxSpline2d& s, double t, double uv[2]) {
  uv[0] = uv[1] = 0.0;
  const int k = s.order, n = s.n_poles;
  // A non-periodic spline of order k with n poles needs n + k knots and 2n pole values. Data that
  // falls short is not evaluated: the first pole is the answer, or (0, 0) if there is not even
  // one.
  if (k < 1 || n < k || static_cast<int>(s.knots.size()) < n + k || static_cast<int>(s.poles.size()) < 2 * n) {
    if (n >= 1 && static_cast<int>(s.poles.size()) >= 2) {
      uv[0] = s.poles[0];
      uv[1] = s.poles[1];
    }
    return;
  }
  const double* kn = s.knots.data();
  if (!(kn[k - 1] <= kn[n])) {
    uv[0] = s.poles[0];
    uv[1] = s.poles[1];
    return;
  }
  // Written as a negated comparison so that a t that is not a number also ends up at the start of
  // the range.
  if (!(t >= kn[k - 1])) t = kn[k - 1];
  if (!(t <= kn[n])) t = kn[n];
  // Finds the last knot interval that starts at or before t, capped at n - 1 so that the upper end
  // still uses the last poles. With order 3, four poles and knots 0 0 0 0.5 1 1 1, t = 0.25 gives
  // span 2 and poles 0 to 2, and t = 1 gives span 3 and poles 1 to 3.
  int span = k - 1;
  while (span < n - 1 && t >= kn[span + 1]) ++span;
  std::vector<double> d(2 * static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j) {
    d[2 * static_cast<std::size_t>(j)] = s.poles[2 * static_cast<std::size_t>(span - k + 1 + j)];
    d[2 * static_cast<std::size_t>(j) + 1] = s.poles[2 * static_cast<std::size_t>(span - k + 1 + j) + 1];
  }
  // Blends neighbouring poles k - 1 times, with j running down because d[at - 2] must still hold
  // the previous round's value. In the example above t = 0.25 first gives 0.5 p0 + 0.5 p1 and 0.75
  // p1 + 0.25 p2, and then 0.25 p0 + 0.625 p1 + 0.125 p2.
  for (int r = 1; r < k; ++r)
    for (int j = k - 1; j >= r; --j) {
      const int i = span - k + 1 + j;
      const double den = kn[i + k - r] - kn[i];
      // Repeated knots make the denominator zero; the weight 0 then avoids the division.
      const double a = den > 0.0 ? (t - kn[i]) / den : 0.0;
      for (int q = 0; q < 2; ++q) {
        const auto at = 2 * static_cast<std::size_t>(j) + static_cast<std::size_t>(q);
        d[at] = (1.0 - a) * d[at - 2] + a * d[at];
      }
    }
  uv[0] = d[2 * static_cast<std::size_t>(k - 1)];
  uv[1] = d[2 * static_cast<std::size_t>(k - 1) + 1];
}

// The B-spline data of one edge's 2-D curve on the kernel surface: cut to the edge's
// range, carried through the map, oriented by the sense. 0, kSkipEdge, or 901.
int edge_spline_data(const SPCURVE* curve, const double range[2], int sense, const KC_linear_param_map* map,
                     bool swap, PxSpline2d* out) {
  // The remapping below works on this cut piece, so the edge's own curve stays as it is.
  OwnedSpcurve cut;
  int status = 0;
  em0770(curve, range, &cut.curve, &status);
  if (status != 0 || cut.curve == nullptr) return kNoSplineData;
  const double linear[4] = {map->su, map->ou, map->sv, map->ov};
  SPCURVE_remap_parameters(cut.curve, linear, swap);
  double* poles = nullptr;
  double* knots = nullptr;
  em0771(cut.curve, &sense, &out->n_poles, &out->order, &out->periodic, &poles, &knots, &status);
  // Both arrays are taken over before the status is looked at, so each return below gives them
  // back.
  varnel::HostArray<double> owned_poles(poles, 0), owned_knots(knots, 0);
  if (status == kSkipEdge) return kSkipEdge;
  if (status != 0 || poles == nullptr || knots == nullptr || out->n_poles < 1 || out->order < 1)
    return kNoSplineData;
  const auto n = static_cast<std::size_t>(out->n_poles);
  // Six poles of order 4 come with 10 knots, or with 7 when the curve is periodic.
  const std::size_t n_knots = out->periodic != 0 ? n + 1 : n + static_cast<std::size_t>(out->order);
  out->poles.assign(poles, poles + 2 * n);
  out->knots.assign(knots, knots + n_knots);
  return 0;
}

// Steps 2 to 5 for one edge's spline data: the curve on the surface, its check, its
// trimmed form into the loop list (or the degenerate list), and for a B-surface the
// verification of clamped poles against the old course.
void edge_trim_curves(PxSpline2d data, int kernel_surface, int surface_class, bool closed, int degenerate, int loop,
                      const std::function<bool(double, double*)>& old_point, int* error) {
  // Stays empty for surfaces other than B-surfaces and when no pole was clamped, and the
  // comparison at the end is then skipped. Clamping changes data in place before the kernel curve
  // is made, so the curve and the later comparison use the same poles.
  PxClampedSpans clamped;
  if (surface_class == KI_CLASS_BSURFACE)
    px_clamp_spcurve_poles(data.n_poles, data.poles.data(), static_cast<int>(data.knots.size()), data.knots.data(),
                           closed, &clamped);
  const int dimension = 2;
  KcKernelEntity curve;
  crspcu(&kernel_surface, &dimension, &data.n_poles, &data.order, &data.periodic, data.poles.data(),
         data.knots.data(), curve.out(), error);
  if (*error != 0) return;
  {
    int n_faults = 0;
    KcKernelEntity faults;
    chcken(curve.ptr(), &kTrimCheckLevel, &kOne, &kTrimCurveCheck, &n_faults, faults.out(), error);
    if (*error != 0) return;
    if (n_faults > 0) {
      // The rejected curve goes with the loop's others.
      int ifail = 0;
      pttgli(&loop, &kOne, curve.ptr(), &ifail);
      // Ownership passes only if the append worked; otherwise the holder still deletes the curve.
      if (ifail == 0) curve.release();
      *error = kCurveRejected;
      return;
    }
  }
  double range[2];
  encupa(curve.ptr(), range, error);
  if (*error != 0) return;
  KcKernelEntity trimmed;
  crtrcu(curve.ptr(), &range[0], &range[1], trimmed.out(), error);
  // A curve too degenerate to trim is no failure of the face. It is set aside in the degenerate
  // list, which the face routine deletes at its end, and the loop goes on without it.
  if (*error == kDegenerateCurve) {
    *error = 0;
    int ifail = 0;
    pttgli(&degenerate, &kOne, curve.ptr(), &ifail);
    if (ifail == 0) curve.release();
    return;
  }
  if (*error != 0) return;
  pttgli(&loop, &kOne, trimmed.ptr(), error);
  if (*error != 0) return;
  trimmed.release();
  curve.release();  // the trimmed curve's basis

  // By now the trimmed curve belongs to the loop list, so a rejection here leaves it there, to be
  // deleted with the list.
  if (!clamped.poles.empty() && px_check_clamped_spcurve(data, range[0], range[1], kernel_surface, clamped, old_point))
    *error = kCurveRejected;
}

// Walks a loop from its first edge until it comes round (or an edge repeats, which a
// corrupt loop may do), calling `each` until it asks to stop.
void walk_loop(tag_t first, const std::function<bool(tag_t)>& each) {
  std::vector<tag_t> seen;
  for (tag_t edge = first; edge != NULL_TAG;) {
    // A sequence A, B, C, B never returns to A; the second B ends the walk, where a test against
    // the first edge alone would run forever.
    if (std::find(seen.begin(), seen.end(), edge) != seen.end()) return;
    seen.push_back(edge);
    if (!each(edge)) return;
    tag_t next = NULL_TAG;
    es7216(&edge, &next);
    if (next == first) return;
    edge = next;
  }
}

// The loop lists of a face: for each loop of kind 1, then 2, `make_loop` gives a
// list, kept when it holds curves; the first error stops.
void face_loops(const tag_t* face, int result, int* error, const std::function<void(tag_t, int*, int*)>& make_loop) {
  for (const int* kind : {&kOuterLoops, &kInnerLoops}) {
    const int n = es7130(face, kind);
    for (int i = 1; i <= n; ++i) {
      tag_t first = es7112(face, kind, &i);
      if (first == NULL_TAG) continue;
      OwnedList loop;
      make_loop(first, loop.out(), error);
      // Runs before the error is tested, so the curves of a loop that failed midway still reach
      // the result and are not lost.
      keep_loop(result, loop, error);
      if (*error != 0) return;
    }
  }
}
}  // namespace

// Pulls pole coordinates that lie just outside 0 to 1 back to the bound: 1.00005 becomes 1 and
// -0.00005 becomes 0, while 1.0001 and -0.0001 themselves stay, as both limits are exclusive. Each
// touched pole is noted once with the knot interval to be checked later.
void px_clamp_spcurve_poles(int n_poles, double* poles, int n_knots, const double* knots, bool closed,
                            PxClampedSpans* clamped) {
  for (int i = 0; i < n_poles; ++i) {
    bool touched = false;
    for (int q = 0; q < 2; ++q) {
      double& c = poles[2 * i + q];
      if (c > 1.0 && c < kClampAboveOne) {
        c = 1.0;
        touched = true;
      } else if (c > kClampBelowZero && c < 0.0) {
        c = 0.0;
        touched = true;
      }
    }
    if (!touched || n_knots < 1) continue;
    // The interval runs from knot i to i + 3, or from i - 2 on a closed curve, held inside the
    // knot array. Pole 1 of a closed curve with 8 knots gives knots 0 to 4. Knot values, not
    // indices, are stored, two per noted pole.
    const int from = std::clamp(closed ? i - 2 : i, 0, n_knots - 1);
    const int to = std::min(i + 3, n_knots - 1);
    clamped->poles.push_back(i);
    clamped->intervals.push_back(knots[from]);
    clamped->intervals.push_back(knots[to]);
  }
}

// Returns true as soon as one sample lies more than 5e-5 from the old course. Only the intervals
// around clamped poles are sampled, since the rest of the curve did not change.
bool px_check_clamped_spcurve(const PxSpline2d& curve, double t0, double t1, int kernel_surface,
                              const PxClampedSpans& clamped, const std::function<bool(double, double*)>& old_point) {
  const int no_derivatives = 0;
  for (std::size_t i = 0; i + 1 < clamped.intervals.size(); i += 2) {
    // The interval is cut to the trimmed curve's range, and one that lies wholly outside is
    // skipped.
    const double lo = std::max(clamped.intervals[i], t0), hi = std::min(clamped.intervals[i + 1], t1);
    if (!(lo <= hi)) continue;
    const auto inside = std::count_if(curve.knots.begin(), curve.knots.end(),
                                      [lo, hi](double k) { return k >= lo && k <= hi; });
    // Ten samples per knot in the interval and at least ten: three knots give 30 samples, 29 equal
    // steps with both ends included.
    const int samples = kSamplesPerKnot * static_cast<int>(std::max<std::ptrdiff_t>(1, inside));
    for (int s = 0; s < samples; ++s) {
      const double t = samples > 1 ? lo + (hi - lo) * s / (samples - 1) : lo;
      double uv[2], now[12], before[3];
      spline_uv(curve, t, uv);
      int ifail = 0;
      enpops(&kernel_surface, uv, &no_derivatives, now, &ifail);
      // A sample that cannot be evaluated on either side is left out and does not count as a
      // deviation.
      if (ifail != 0 || !old_point(t, before)) continue;
      if (std::hypot(now[0] - before[0], now[1] - before[1], now[2] - before[2]) > kLargestDeviation) return true;
    }
  }
  return false;
}

// Builds the trim curves of one loop, walking its edges in order. The caller takes over *loop even
// when *error is set, because it may hold curves made before the failure.
void px_loop_trim_curves(const tag_t* first_edge, const int* kernel_surface, const KC_linear_param_map* map,
                         const int* swap, const int* degenerate, int* loop, int* error) {
  *loop = 0;
  *error = 0;
  OwnedList list;
  crlist(&KI_LIST_TAGS, list.out(), error);
  if (*error != 0) return;
  int surface_class = 0, ifail = 0;
  KI_enenty(kernel_surface, &surface_class, &ifail);
  walk_loop(*first_edge, [&](tag_t edge) {
    tag_t curve2d = es7212(&edge);
    if (curve2d == NULL_TAG) return true;
    double range[2];
    es0330(&curve2d, range);
    // The negated comparison also skips a range that is not a number.
    if (!(range[1] - range[0] > kShortestEdgeRange)) return true;
    const int sense = es7213(&edge);
    OwnedSpcurve old;
    int status = 0;
    ev07u(&curve2d, &old.curve, &status);
    if (status != 0 || old.curve == nullptr) {
      *error = kNoSplineData;
      return false;
    }
    PxSpline2d data;
    const int made = edge_spline_data(old.curve, range, sense, map, *swap != 0, &data);
    if (made == kSkipEdge) return true;
    if (made != 0) {
      *error = made;
      return false;
    }
    // The old course: the edge's 3D curve, its range laid over the edge's 2-D range
    // (run backwards for an edge against its loop).
    const tag_t curve3d = es7215(&edge);
    double range3d[2] = {0.0, 0.0};
    if (curve3d != NULL_TAG) e0710(&curve3d, range3d);
    auto old_point = [&](double t, double* p) {
      if (curve3d == NULL_TAG) return false;
      // For an edge of range 2 to 6 against its loop, t = 3 is mirrored to 5, three quarters
      // along. With a 3D range of 0 to 8 the old point is then taken at 6.
      const double along = sense < 0 ? range[0] + range[1] - t : t;
      const double s = range3d[0] + (along - range[0]) / (range[1] - range[0]) * (range3d[1] - range3d[0]);
      e0700(&curve3d, &s, p);
      return true;
    };
    tag_t next = NULL_TAG;
    es7216(&edge, &next);
    // An edge followed by itself is a loop of one closed curve, which widens the knot intervals
    // noted when its poles are clamped.
    edge_trim_curves(std::move(data), *kernel_surface, surface_class, next == edge, *degenerate, list.get(),
                     old_point, error);
    return *error == 0;
  });
  *loop = list.release();  // with the curves made so far, also on an error
}

// Gathers the loops of a face into a list of lists. *loops can be filled although *error is set,
// and it is then still the caller's to delete.
void px_face_trim_curves(const tag_t* face, int* kernel_surface, const KC_linear_param_map* map, const int* swap,
                         int* loops, int* error) {
  *loops = 0;
  *error = 0;
  KcKernelEntity degenerate;
  OwnedList result(true);
  crlist(&KI_LIST_TAGS, degenerate.out(), error);
  if (*error != 0) return;
  // Declared after the degenerate list, so it is destroyed first: it takes the handle out and
  // deletes the curves together with the list.
  struct Degenerate {
    KcKernelEntity& list;
    ~Degenerate() {
      const int l = list.release();
      varnel::clean_up("delent", [l] { delete_list_and_items(l); });
    }
  } degenerate_curves{degenerate};
  crlist(&KI_LIST_LISTS, result.out(), error);
  if (*error != 0) return;
  face_loops(face, result.get(), error, [&](tag_t first, int* loop, int* loop_error) {
    px_loop_trim_curves(&first, kernel_surface, map, swap, degenerate.ptr(), loop, loop_error);
  });
  if (*error == 0 && kc_list_items(result.get()).empty()) {
    // No loop gave a curve: the face goes on untrimmed, on a fresh copy of its surface.
    int copy = 0, ifail = 0;
    copyen(kernel_surface, &copy, &ifail);
    // The caller's handle is replaced by the copy, so after kNoTrimCurves the caller must go on
    // with *kernel_surface as it stands now. If copying fails, the handle stays as it was.
    if (ifail == 0) *kernel_surface = copy;
    *error = kNoTrimCurves;
    return;
  }
  *loops = result.release();
}

// Makes a loop's trim curves by projecting the edges' 3D curves onto the surface, for use where no
// 2-D curves are carried over. One edge may give several curves. Edges without a 3D curve are
// skipped, and *loop passes to the caller on an error too.
void px_loop_projected_curves(int kernel_surface, tag_t first_edge, double tolerance, int degenerate, int* loop,
                              int* error) {
  *loop = 0;
  *error = 0;
  OwnedList list;
  crlist(&KI_LIST_TAGS, list.out(), error);
  if (*error != 0) return;
  walk_loop(first_edge, [&](tag_t edge) {
    tag_t curve3d = es7215(&edge);
    if (curve3d == NULL_TAG) return true;
    double range[2];
    es0330(&curve3d, range);
    const int sense = es7213(&edge);
    KcKernelEntity projected;
    int n_curves = 0;
    {
      // Needed only for the projection, so the block ends its life before the results are handled.
      KcKernelEntity kernel_curve;
      pxcptc(&curve3d, &range[0], &range[1], kernel_curve.out(), error);
      if (*error != 0) return false;
      crsptc(&kernel_surface, kernel_curve.ptr(), &tolerance, &sense, &n_curves, projected.out(), error);
      if (*error != 0) return false;
    }
    // The projected curves not passed on yet are deleted however the loop ends.
    struct Pending {
      std::vector<int> curves;
      std::size_t next = 0;
      ~Pending() {
        for (std::size_t j = next; j < curves.size(); ++j) {
          const int c = curves[j];
          varnel::clean_up("delent", [c] {
            int ifail = 0;
            delent(&c, &ifail);
          });
        }
      }
    } pending{kc_list_items(projected.get())};
    // next moves on only after a curve has been handed to a list. If the second of three fails,
    // next is 1, and the second and third are deleted.
    for (; pending.next < pending.curves.size(); ++pending.next) {
      const int curve = pending.curves[pending.next];
      double r[2];
      KcKernelEntity trimmed;
      encupa(&curve, r, error);
      if (*error == 0) crtrcu(&curve, &r[0], &r[1], trimmed.out(), error);
      if (*error == kDegenerateCurve) {
        *error = 0;
        pttgli(&degenerate, &kOne, &curve, error);
      } else if (*error == 0) {
        pttgli(list.ptr(), &kOne, trimmed.ptr(), error);
        if (*error == 0) trimmed.release();  // its basis goes with it
      }
      if (*error != 0) return false;
    }
    return true;
  });
  *loop = list.release();
}

// Like px_face_trim_curves, but with projected curves and without dropping empty loops. A loop
// whose first edge is null therefore still adds an empty list.
void px_ruled_face_trim_curves(const tag_t* face, const int* kernel_surface, const double* tolerance, int* loops,
                               int* error) {
  *loops = 0;
  *error = 0;
  KcKernelEntity degenerate;
  OwnedList result(true);
  crlist(&KI_LIST_TAGS, degenerate.out(), error);
  if (*error != 0) return;
  struct Degenerate {
    KcKernelEntity& list;
    ~Degenerate() {
      const int l = list.release();
      varnel::clean_up("delent", [l] { delete_list_and_items(l); });
    }
  } degenerate_curves{degenerate};
  crlist(&KI_LIST_LISTS, result.out(), error);
  if (*error != 0) return;
  // One list per loop, also an empty one: the projected loops keep the face's loop count.
  for (const int* kind : {&kOuterLoops, &kInnerLoops}) {
    const int n = es7130(face, kind);
    for (int i = 1; i <= n && *error == 0; ++i) {
      OwnedList loop;
      px_loop_projected_curves(*kernel_surface, es7112(face, kind, &i), *tolerance, degenerate.get(), loop.out(),
                               error);
      // No list at all means that creating it failed, and *error already says so.
      if (loop.get() == 0) break;
      int ifail = 0;
      pttgli(result.ptr(), &kOne, loop.ptr(), &ifail);
      if (ifail != 0 && *error == 0) *error = ifail;
      // The list is given up only after a successful append; otherwise OwnedList deletes it with
      // its curves.
      if (ifail == 0) loop.release();
    }
    if (*error != 0) break;
  }
  *loops = result.release();
}

// ---------------------------------------------------------------------------
// The trim curves of the host's face structure
// ---------------------------------------------------------------------------
namespace {
void pxfctc_edge_curves(const ZJEDGE* edge, int kernel_surface, int surface_class, const SURF* old_surface,
                        const KC_linear_param_map* map, bool swap, int degenerate, OwnedList* list, int* error) {
  *error = 0;
  crlist(&KI_LIST_TAGS, list->out(), error);
  if (*error != 0) return;
  // The list already exists here, so an edge that is too short leaves an empty one, which
  // keep_loop deletes.
  if (!(edge->range[1] - edge->range[0] > kShortestEdgeRange)) return;
  if (edge->curve == nullptr) {
    *error = kNoSplineData;
    return;
  }
  PxSpline2d data;
  const int made = edge_spline_data(edge->curve, edge->range, edge->sense, map, swap, &data);
  if (made == kSkipEdge) return;
  if (made != 0) {
    *error = made;
    return;
  }
  const double r0 = edge->range[0], r1 = edge->range[1];
  // The old course comes from the edge's 2-D curve evaluated on the old surface, not from a 3D
  // curve as in px_loop_trim_curves. The parameter is mirrored in the same way for a negative
  // sense.
  auto old_point = [&](double t, double* p) {
    if (old_surface == nullptr) return false;
    double uv[2], out[6];
    const double along = edge->sense < 0 ? r0 + r1 - t : t;
    ev0700(edge->curve, &along, uv);
    const int kind = 7;
    int failed = 0;
    evsrfe(old_surface, &kind, &uv[0], &uv[1], out, &failed);
    if (failed != 0) return false;
    for (int q = 0; q < 3; ++q) p[q] = out[q];
    return true;
  };
  // An edge without a partner is treated as closed when its poles are clamped.
  edge_trim_curves(std::move(data), kernel_surface, surface_class, edge->partner == nullptr, degenerate,
                   list->get(), old_point, error);
}
}  // namespace

// Works from the host's face structure, where each edge gets a list of its own instead of sharing
// one per loop. A null face gives an empty list of lists and no error, and kNoTrimCurves is not
// raised here.
void pxfctc(ZJFACE* face, int* kernel_surface, const KC_linear_param_map* map, const int* swap, int* loops,
            int* error) {
  *loops = 0;
  *error = 0;
  KcKernelEntity degenerate;
  OwnedList result(true);
  crlist(&KI_LIST_TAGS, degenerate.out(), error);
  if (*error != 0) return;
  struct Degenerate {
    KcKernelEntity& list;
    ~Degenerate() {
      const int l = list.release();
      varnel::clean_up("delent", [l] { delete_list_and_items(l); });
    }
  } degenerate_curves{degenerate};
  crlist(&KI_LIST_LISTS, result.out(), error);
  if (*error != 0) return;
  int surface_class = 0, ifail = 0;
  KI_enenty(kernel_surface, &surface_class, &ifail);
  for (int a = 0; face != nullptr && a < 2 && *error == 0; ++a) {
    if (face->edges[a] == nullptr) continue;
    for (int i = 0; i < face->n_edges[a] && *error == 0; ++i) {
      OwnedList list;
      pxfctc_edge_curves(&face->edges[a][i], *kernel_surface, surface_class, face->surface, map, *swap != 0,
                         degenerate.get(), &list, error);
      // Also called after a failed edge, so that its curves reach the result before the loop
      // conditions end the work.
      keep_loop(result.get(), list, error);
    }
  }
  *loops = result.release();
}
