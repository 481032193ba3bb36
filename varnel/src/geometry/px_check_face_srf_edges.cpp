// Dissolution of the form-feature entities of parts before version 11, and the
// bookkeeping of kernel changes: host faces and edges brought in line with what the
// kernel created, deleted and changed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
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
  KernelList() = default;
  ~KernelList() { release(); }
  KernelList(const KernelList&) = delete;
  KernelList& operator=(const KernelList&) = delete;
  int* out() { return &list_; }
  const int* get() const { return &list_; }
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

// The host face of a kernel feature's first member (0 when none).
tag_t first_member_face(int feature) {
  KernelList members;
  int ifail = 0;
  oufeat(&feature, members.out(), &ifail);
  if (ifail != 0) {
    pxerr(ifail);
    return NULL_TAG;
  }
  int member = 0;
  gttgli(members.get(), &kOne, &member, &ifail);
  if (ifail != 0) return NULL_TAG;
  return pxlook(member);
}

// Record number of the first record of the code on the entity that names `target` (0 none).
int record_naming(tag_t entity, int code, tag_t target) {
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
  Row current;
  bool has_reference_sets = false;
  bool has_groups = false;
  bool update_first = false;
  bool error = false;
};
Board board;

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
  const tag_t body = body_of(entity);
  copy_display(entity, body);
  px_bb_copy_owner(entity, body);
  if (board.has_reference_sets || board.has_groups) px_bb_copy_memberships(entity, body);
}

void px_bb_delete_entity() {
  const Row row = board.current;
  tag_t entity = pxlook(row.tag);
  if (entity == NULL_TAG) return;
  UPDATE_unlog_entity(entity);
  UPDATE_log_entity_to_delete(entity);
  board.update_first = true;
  if (row.class_token == zjhost::kernel::KI_CLASS_BODY) es_delete_listed_entities(&entity);
}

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

void px_process_bulletin_board() {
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
    if (kind.get() == nullptr) return;
    int wanted = 0;
    for (int i = 1; i <= count; ++i) {
      gttgli(kinds.get(), &i, &kind[i - 1], &ifail);
      if (ifail != 0) kind[i - 1] = 0;
      const int k = kind[i - 1];
      wanted += k == zjhost::kernel::KI_EVENT_PAIR ? 2 : (k >= zjhost::kernel::KI_EVENT_CREATED && k <= zjhost::kernel::KI_EVENT_CHANGED) ? 1 : 0;
    }
    const auto bytes = sizeof(int) * static_cast<std::size_t>(wanted > 0 ? wanted : 1);
    varnel::HostArray<int> tag(static_cast<int*>(SM_alloc(bytes)), wanted);
    varnel::HostArray<int> cls(static_cast<int*>(SM_alloc(bytes)), wanted);
    if (tag.get() == nullptr || cls.get() == nullptr) return;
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
      if (next + take > have) break;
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
  if (board.error) {
    vkierr = kErrorFlagVkierr;
    pxerr(kErrorFlagVkierr);
  }
}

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
    if (rm503(&feature, &kUserFeature.partner, &n) > 0) rm424(&feature, &kUserFeature.partner, &kOne, &user);
    es_remove_edge_check_records(&feature);
    rm503(&feature, &kObsoleteFeatureCode, &n);
    for (int i = 0; i < n; ++i) rm310(&feature, &kObsoleteFeatureCode, &kOne);

    const int kernel = es7010(&feature);
    int members = 0, ifail = 0;
    if (kernel != 0) {
      cofeat(&kernel, &members, &ifail);
      if (ifail != 0) pxerr(ifail);
    }
    const bool valid = kernel != 0 && ifail == 0;
    if (valid) {
      const tag_t face = first_member_face(kernel);
      const tag_t body = face == NULL_TAG ? NULL_TAG : body_of(face);
      if (body != NULL_TAG) {
        int kernel_body = ES_solid_ask_kernix_tag(body);
        if (cm_zj_solid(body)) {
          cm_merge_body_topology(&kernel_body);
        } else {
          pxibul();
          mergen(&kernel_body, &ifail);
          if (ifail != 0) pxerr(ifail);
          px_process_bulletin_board();
        }
        if (const int r = record_naming(body, varnel::geo::kListedEntitiesCode, feature))
          rm310(&body, &varnel::geo::kListedEntitiesCode, &r);
      }
      if (user != NULL_TAG) {
        const tag_t now = first_member_face(kernel);
        if (const int r = record_naming(user, kUserFeature.code, feature))
          rm417(&user, &kUserFeature.code, &kUserFeature.partner, &r, &kOne, &now);
      }
      delent(&kernel, &ifail);
    }
    UPDATE_log_entity_to_delete(feature);
    UPDATE_do_update();
  }
}

// ---------------------------------------------------------------------------
// Trim curves of old faces and the checks of new kernel surfaces
// ---------------------------------------------------------------------------
namespace {
constexpr const char* kTrimSource = "varnel/no/ind/px_check_face_srf_edges";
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
      replaced.push_back(loop);
    }
    pttgli(&result, &kOne, &entry, error);
    if (*error != 0) return;
  }
  // The chained lists hold every curve now: the old lists go.
  made.lists.clear();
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
    const int bounds = class_token == kClassTwoIsoCurves ? 2 : 4;
    for (int b = 0; b < bounds; ++b) {
      if (kinds[b] == kNoIsoBound1 || kinds[b] == kNoIsoBound2) continue;
      const int kind = b < 2 ? kIsoFirst : kIsoSecond;
      KcKernelEntity curve;
      KI_crcpcu(&kernel_surface, &kind, &ranges[b], curve.out(), &ifail);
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
    e.AddFileAndLine(kTrimSource, __LINE__);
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
  constexpr double kExact = 0x1p-52;
  return std::fabs(unit[0] - 0.5) <= kExact && std::fabs(unit[1] - 0.5) <= kExact;
}
}  // namespace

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
  for (int corner = 0; corner < 4; ++corner) {
    const bool low_u = corner % 2 == 0, low_v = corner < 2;
    const double uv[2] = {low_u ? box[0] : box[1], low_v ? box[2] : box[3]};
    enpops(&surface, uv, &derivatives, at, &ifail);
    if (failed()) return;
    double along_u[3], along_v[3];
    for (int k = 0; k < 3; ++k) {
      along_u[k] = low_u ? -at[3 + k] : at[3 + k];
      along_v[k] = low_v ? -at[6 + k] : at[6 + k];
    }
    const double* orders[2][2] = {{along_u, along_v}, {along_v, along_u}};
    for (const auto& order : orders) {
      double extreme[3], parameters[2];
      enexen(&kernel_face, order[0], order[1], extreme, &ifail);
      if (failed()) return;
      enpaps(&surface, extreme, parameters, &ifail);
      if (failed()) return;
      for (int k = 0; k < 2; ++k) {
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

double face_param_from_unit(const tag_t* face, const double* unit, double* param) {
  double u[2], v[2];
  px_face_param_box(face, unit, u, v);
  param[0] = u[0] + (u[1] - u[0]) * unit[0];
  param[1] = v[0] + (v[1] - v[0]) * unit[1];
  return param[0];
}
