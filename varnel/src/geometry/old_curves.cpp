// Old curves replaced by new ones: their dependent records move to the new curve
// and the curve parameters stored through them are rescaled.
#include "geometry/old_curves.h"

#include <algorithm>
#include <vector>

#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr int kStaysOnOldCurve = 1836770;
constexpr int kParameterReference = -1275000063;
// Each reference code goes with one record code and one item: 872500929 with 342249155 and item
// 43, 872500961 with 343625443 and item 64. Mixing the sets would read the wrong record.
constexpr int kStartEndReference = 872500929;
constexpr int kSecondStartEndReference = 872500961;
constexpr int kStartEndRecord = 342249155;
constexpr int kSecondStartEndRecord = 343625443;
constexpr int kStartEndItem = 43;
constexpr int kSecondStartEndItem = 64;
constexpr int kStartEndReals = 15;
constexpr int kParameterFields = 9;
constexpr int kLeftForDeletion[] = {536938401, 536938593, 536938625};
constexpr int kAlive = 3;
constexpr std::size_t kMgeomEntityWord = 496;
constexpr std::size_t kAcomRebuildWord = 4820;
constexpr int kOldCurveType = 8;
constexpr int kConvertMode = 1;
// These are objects rather than literals because the rm routines take their arguments by address.
const int kOne = 1;
const int kIndexItem = 2;

// The codes through which curve parameters are stored. If none of them moves, no stored parameter
// depends on the new curve and the rescaling is skipped.
bool rescales(int code) {
  return code == kParameterReference || code == kStartEndReference || code == kSecondStartEndReference;
}

// Moves the old curve's records, last to first, but the codes that stay; whether a
// parameter reference moved.
template <class Stays>
bool move_records(tag_t old_curve, tag_t new_curve, Stays stays) {
  int records = 0;
  rm501(&old_curve, &records);
  std::vector<int> codes;
  // Gathers the distinct codes before anything moves, since moving records while reading them by
  // index would shift the indexes. Records with codes A, B, A are read from the third down and
  // give the list A, B, so each code is moved once.
  for (int i = records; i >= 1; --i) {
    int code = 0;
    rm502(&old_curve, &i, &code);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  bool rescale = false;
  for (int code : codes) {
    if (stays(code)) continue;
    RM_move_records(old_curve, new_curve, code);
    rescale = rescale || rescales(code);
  }
  return rescale;
}

// The parameters at an item of the records that a reference of the new curve names
// (entity, record index), the index checked against the entity's records.
void rescale_start_end(tag_t new_curve, int reference, int record_code, int item, double (*map)(const void*, double),
                       const void* context) {
  const int references = rm503(&new_curve, &reference, nullptr);
  for (int r = 1; r <= references; ++r) {
    tag_t entity = NULL_TAG;
    int j = 0;
    rm424(&new_curve, &reference, &r, &entity);
    rm422(&new_curve, &reference, &r, &kIndexItem, &kOne, &j);
    // Record indexes count from 1, so 0 or a number above the entity's record count names no
    // record and the reference is passed over.
    if (entity == NULL_TAG || j < 1 || j > rm503(&entity, &record_code, nullptr)) continue;
    zjhost::GlobalBlock& mgeom = *zjhost::block("mgeom");
    double values[kStartEndReals];
    rm423(&entity, &record_code, &j, &item, &kStartEndReals, values);
    // Only the first two of the fifteen reals are curve parameters; the other thirteen go back
    // unchanged.
    for (int k = 0; k < 2; ++k) values[k] = map(context, values[k]);
    // The block receives the already rescaled values, one every eight bytes from its start, and
    // the entity's tag at byte 496, all before the record itself is written.
    for (int k = 0; k < kStartEndReals; ++k) mgeom.set_real(static_cast<std::size_t>(k) * sizeof(double), values[k]);
    mgeom.set_tag(kMgeomEntityWord, entity);
    rm433(&entity, &record_code, &j, &item, &kStartEndReals, values);
  }
}
}  // namespace

// Must run after the records have moved, because it finds them through the new curve, and while
// the old curve can still give its range. It must run once per move: with a range of [2,6] a
// parameter 3 becomes 0.25, but a second run would turn that 0.25 into -0.4375.
void curve_rescale_dependent_params(tag_t old_curve, tag_t new_curve) {
  struct Range {
    double t0 = 0.0, t1 = 0.0;
    bool empty = false;
  } range;
  double ends[2];
  es0330(&old_curve, ends);
  range.t0 = ends[0];
  range.t1 = ends[1];
  const double span = ends[1] - ends[0];
  // A point curve spans nothing: every stored parameter goes to its start.
  range.empty = eqz(&span) != 0;
  // Captures nothing, so it converts to the plain function pointer that rescale_start_end takes;
  // the range travels separately as the context pointer.
  auto map = [](const void* context, double t) {
    const auto* r = static_cast<const Range*>(context);
    return r->empty ? 0.0 : (t - r->t0) * (1.0 / (r->t1 - r->t0));
  };
  const int references = rm503(&new_curve, &kParameterReference, nullptr);
  for (int r = 1; r <= references; ++r) {
    tag_t target = NULL_TAG;
    int index = 0;
    rm506(&new_curve, &kParameterReference, &r, &target);
    rm422(&new_curve, &kParameterReference, &r, &kIndexItem, &kOne, &index);
    if (target == NULL_TAG) continue;
    double values[kParameterFields];
    es1412(&target, &index, values);
    // Of the nine fields read, the first two are parameters; the rest are written back as they
    // were.
    for (int k = 0; k < 2; ++k) values[k] = map(&range, values[k]);
    es1413(&target, &index, values);
  }
  rescale_start_end(new_curve, kStartEndReference, kStartEndRecord, kStartEndItem, map, &range);
  rescale_start_end(new_curve, kSecondStartEndReference, kSecondStartEndRecord, kSecondStartEndItem, map, &range);
}

void curve_move_dependent_records(tag_t old_curve, tag_t new_curve) {
  kc_move_v9_tag_map(&old_curve, &new_curve);
  if (move_records(old_curve, new_curve, [](int code) { return code == kStaysOnOldCurve; }))
    curve_rescale_dependent_params(old_curve, new_curve);
  if (es0022(&old_curve) != kAlive) UPDATE_log_entity_to_delete(new_curve);
}

void curve_move_dependent_records_and_delete(tag_t old_curve, tag_t new_curve) {
  const bool rescale = move_records(old_curve, new_curve, [](int code) {
    return code == kStaysOnOldCurve ||
           std::find(std::begin(kLeftForDeletion), std::end(kLeftForDeletion), code) != std::end(kLeftForDeletion);
  });
  if (rescale) curve_rescale_dependent_params(old_curve, new_curve);
  if (es0022(&old_curve) != kAlive) UPDATE_log_entity_to_delete(new_curve);
  // Logged last, after the rescaling has read the old curve's range and the test above has read
  // its state.
  UPDATE_log_entity_to_delete(old_curve);
}

// Saves the word before setting it, so brackets can nest: an inner one puts back 1 and the outer
// one puts back the original value.
RebuildFlagBracket::RebuildFlagBracket() : saved_(zjhost::block("acom")->get_int(kAcomRebuildWord)) {
  zjhost::block("acom")->set_int(kAcomRebuildWord, 1);
}

RebuildFlagBracket::~RebuildFlagBracket() {
  varnel::clean_up("restoring the rebuild flag", [this] { zjhost::block("acom")->set_int(kAcomRebuildWord, saved_); });
}

void curve_make_point_bcurve(tag_t old_curve, tag_t* new_curve) {
  const int first = 1;
  double p[3];
  es0812(&old_curve, &first, p);
  const int order = 2, poles = 2, flag = 0;
  // These knots give the curve the range [0,1], the same range onto which stored parameters are
  // rescaled.
  const double knots[] = {0.0, 0.0, 1.0, 1.0};
  // Each pole is x, y, z and weight 1. A point (2,3,4) gives 2,3,4,1 twice, so the curve stays at
  // that point for every parameter.
  const double homogeneous[] = {p[0], p[1], p[2], 1.0, p[0], p[1], p[2], 1.0};
  es0900(&order, &poles, &flag, knots, homogeneous, new_curve);
}

void convert_type8_curves() {
  // Lives until the function returns, so the flag is set for every conversion and also for the
  // last deletion entry.
  RebuildFlagBracket rebuilding;
  // Each curve is logged for deletion only once the cycle has moved past it.
  tag_t to_delete = NULL_TAG;
  tag_t curve = NULL_TAG;
  int state = 0;
  for (rm610(&kOldCurveType, &curve, &state); curve != NULL_TAG; rm611(&curve, &state)) {
    if (UPDATE_is_entity_logged_to_delete(curve)) continue;
    // Logs the curve of the previous step. With curves A and B, A is logged when the cycle reaches
    // B, and B after the loop.
    if (to_delete != NULL_TAG) UPDATE_log_entity_to_delete(to_delete);
    to_delete = curve;
    double ends[2];
    es0814(&curve, ends);
    const double length = ends[1] - ends[0];
    tag_t replacement = NULL_TAG;
    // Stays 0 on the point-curve branch, where the replacement tag alone decides whether the
    // conversion worked.
    int status = 0;
    if (eqz(&length) != 0)
      curve_make_point_bcurve(curve, &replacement);
    else
      k09003(&curve, &kConvertMode, &replacement, &status);
    if (status == 0 && replacement != NULL_TAG) {
      es0044(&curve, &replacement);
      curve_move_dependent_records(curve, replacement);
    } else {
      // The failed curve is already held in to_delete, so it is logged for deletion like a
      // converted one, but its records have not been moved.
      ERROR_lprintf("Curve [%u] could not be converted (status %d) and was deleted\n", curve, status);
    }
  }
  // The last curve has no later step to log it.
  if (to_delete != NULL_TAG) UPDATE_log_entity_to_delete(to_delete);
}
