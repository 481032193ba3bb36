// Old wireframe curves of the stand-in: the defining points of type-8 curves (records
// of the curve), the B-curves made for them and their conversion.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Keeps the defining points of a curve as records of seven reals, and remembers the definitions of
// the B-curves made through es0900. The read routines fetch one record through read_point, which
// fills in zeros when there is none, and split it into t, point and tangent. New curves come from
// new_entity; es0900 also stores order, knots and poles in the made table, which made_bcurve looks
// up and the reset hook empties. Point numbers are 1-based.
constexpr int kPointReals = 7;
const int kFirstItem = 1;
const int kSeven = kPointReals;

std::unordered_map<tag_t, zjhost::evc::MadeBcurve>& made() {
  static auto* m = new std::unordered_map<tag_t, zjhost::evc::MadeBcurve>;
  return *m;
}
[[maybe_unused]] const bool kMadeReset = (zjhost::register_reset_hook("made B-curves", [] { made().clear(); }), true);

int point_count(const tag_t* curve) {
  const int code = kType8DefiningPoint;
  return rm503(curve, &code, nullptr);
}

// Defining point i (1-based) as its seven reals; false past the end.
bool read_point(const tag_t* curve, int i, double values[kPointReals]) {
  // Zeroing comes before the range test so that a false return still leaves seven defined values.
  std::fill(values, values + kPointReals, 0.0);
  if (i < 1 || i > point_count(curve)) return false;
  const int code = kType8DefiningPoint;
  rm423(curve, &code, &i, &kFirstItem, &kSeven, values);
  return true;
}

tag_t new_entity(int type) {
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  return rm_part == NULL_TAG ? NULL_TAG : zjhost::rm::create_entity(rm_part, type, 0);
}
}  // namespace

void es0830(const tag_t* curve, int* count) {
  *count = 0;
  if (zjhost::enter("es0830", *curve)) return;
  *count = point_count(curve);
}

void es0810(const tag_t* curve, const int* i, double* t, double point[3], double tangent[3]) {
  double values[kPointReals];
  std::fill(values, values + kPointReals, 0.0);
  if (!zjhost::enter("es0810", *curve, *i)) read_point(curve, *i, values);
  *t = values[0];
  std::copy(values + 1, values + 4, point);
  std::copy(values + 4, values + 7, tangent);
}

void es0812(const tag_t* curve, const int* i, double point[3]) {
  double values[kPointReals];
  std::fill(values, values + kPointReals, 0.0);
  if (!zjhost::enter("es0812", *curve, *i)) read_point(curve, *i, values);
  std::copy(values + 1, values + 4, point);
}

// Gives t of the first and the last point. With no points read_point refuses index 0 and both ends
// stay 0; with one point both ends are the same.
void es0814(const tag_t* curve, double ends[2]) {
  ends[0] = ends[1] = 0.0;
  if (zjhost::enter("es0814", *curve)) return;
  double values[kPointReals];
  if (read_point(curve, 1, values)) ends[0] = values[0];
  if (read_point(curve, point_count(curve), values)) ends[1] = values[0];
}

// Overwrites an existing point and cannot append: on a curve with three points, i = 4 changes
// nothing.
void es0820(const tag_t* curve, const int* i, const double* t, const double point[3], const double tangent[3]) {
  if (zjhost::enter("es0820", *curve, *i)) return;
  if (*i < 1 || *i > point_count(curve)) return;
  double values[kPointReals] = {*t, point[0], point[1], point[2], tangent[0], tangent[1], tangent[2]};
  const int code = kType8DefiningPoint;
  rm433(curve, &code, i, &kFirstItem, &kSeven, values);
}

void es0900(const int* order, const int* n_poles, const int* flag, const double* knots, const double* poles,
            tag_t* curve) {
  *curve = NULL_TAG;
  if (zjhost::enter_j("es0900", *order, *n_poles, *flag)) return;
  if (*order < 1 || *n_poles < 1) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es0900: order %d with %d poles", *order, *n_poles);
    return;
  }
  *curve = new_entity(9);
  if (*curve == NULL_TAG) return;
  zjhost::evc::MadeBcurve& b = made()[*curve];
  b.order = *order;
  b.n_poles = *n_poles;
  b.flag = *flag;
  // There are order + n_poles knots and four reals for each pole. Order 4 with 6 poles copies 10
  // knots and 24 reals, so the caller's arrays must be at least that long.
  b.knots.assign(knots, knots + *order + *n_poles);
  b.poles.assign(poles, poles + 4 * *n_poles);
}

void k09003(const tag_t* curve, const int* mode, tag_t* new_curve, int* status) {
  *new_curve = NULL_TAG;
  *status = 0;
  if (auto st = zjhost::enter_j("k09003", *curve, *mode)) {
    *status = *st;
    return;
  }
  *status = static_cast<int>(zjhost::answers().pop_int("k09003", 0));
  if (*status == 0) *new_curve = new_entity(9);
}

namespace zjhost::evc {
void set_type8_points(tag_t curve, const std::vector<double>& points) {
  // An incomplete last group is dropped: 16 reals give the points starting at 0 and 7, and the
  // last two reals are ignored.
  for (std::size_t p = 0; p + kPointReals <= points.size(); p += kPointReals) {
    zjhost::rm::Record r;
    for (std::size_t k = 0; k < kPointReals; ++k) r.elements.push_back(zjhost::rm::Element::Real(points[p + k]));
    zjhost::rm::add_record(curve, kType8DefiningPoint, std::move(r));
  }
}

// The pointer goes stale when the reset hook clears the table; entries made for other curves leave
// it valid.
const MadeBcurve* made_bcurve(tag_t curve) {
  auto it = made().find(curve);
  return it == made().end() ? nullptr : &it->second;
}
}  // namespace zjhost::evc
