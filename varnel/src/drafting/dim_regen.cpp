// Regeneration data of dimensions that old link records associate with their
// defining geometry: the associativity data for regeneration and the origin distance
// (the signed distance of the dimension origin from its reference geometry), for
// parts below version 15 and for the angular sketch dimensions of version 16.
#include <cmath>

#include "drafting/ann_data_access.h"
#include "drafting/ann_old_data.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/dim_regen";

using varnel::drafting::count_of;

enum : int { kLinks = 38, kOldDimParameters = 1362 };
// An old record of a dimension whose first item, when not null, marks associativity
// to rebuild.
constexpr int kOldAssociativity = 0x28013da1;
// Item 23 of the old dimension parameter record: a dimension is rebuilt only when it
// is at most 1.
constexpr int kParameterCountIndex = 22;

struct Assoc {
  tag_t object = NULL_TAG;
  int type = 0;
  int modifier = 0;
};

// What a dimension's regeneration starts from.
struct Loaded {
  Assoc first, second;
  double matrix[9];
  double origin[3];
};

// The step's temporary data: freed when the step ends; an error of that release
// reaches the caller unless another error is already on its way.
class TempData {
 public:
  TempData()
      : p_(varnel::storage_or_raise(ANN_TMP_allocate_temp_data(), kSourceFile, __LINE__,
                                    "the temporary data of the dimensions")) {}
  ~TempData() {
    if (p_ == nullptr) return;
    try {
      ANN_TMP_free_temp_data(p_);
    } catch (...) {
    }
  }
  TempData(const TempData&) = delete;
  TempData& operator=(const TempData&) = delete;
  ANN_TMP_data_s* get() const { return p_; }
  void release() {
    ANN_TMP_data_s* p = p_;
    p_ = nullptr;
    if (p != nullptr) ANN_TMP_free_temp_data(p);
  }

 private:
  ANN_TMP_data_s* p_;
};

Assoc nth_assoc(tag_t dimension, int n) {
  Assoc a;
  ann_ask_nth_assoc(&dimension, &n, &a.object, &a.type, &a.modifier);
  return a;
}

// Step 1: the associations (the second one empty with one link record), the matrix
// and the origin; the temporary data is loaded with the dimension. False when the
// dimension has no link record.
bool load(ANN_TMP_data_s* temp, tag_t dimension, Loaded* out) {
  const int links = count_of(dimension, kLinks);
  if (links == 0) return false;
  out->first = nth_assoc(dimension, 1);
  if (links >= 2) out->second = nth_assoc(dimension, 2);
  const tag_t matrix = ES_ask_matrix_tag_of_entity(dimension);
  ANN_MATRIX_ask_matrix(matrix, out->matrix);
  ANN_ask_origin(dimension, out->origin);
  temp->annotation = dimension;
  temp->matrix = matrix;
  temp->type = RM_TYPE_DIMENSION;
  temp->subtype = RM_ask_entity_subtype(dimension);
  return true;
}

DIM_assoc_eval_s evaluate(tag_t object) {
  DIM_assoc_eval_s eval{};
  if (object == NULL_TAG) return eval;
  int error = 0;
  e7009(&object, eval.range, eval.ends, &error);
  return eval;
}

// Step 5: the angular associations and the angular origin distance.
void rebuild_angular(ANN_TMP_data_s* temp, tag_t dimension, const Loaded& l) {
  DIM_ANG_line_s line1{};
  DIM_ANG_line_s line2{};
  DIM_ANG_transfer_assoc_temp_for_regen(temp, l.first.object, l.first.type, l.first.modifier, l.second.object,
                                        l.second.type, l.second.modifier, &line1, &line2);
  DIM_MODL_set_origin_distance(dimension,
                               dim_angular_origin_distance(l.first.type, l.second.type, l.origin, &line1, &line2));
}

// Whether the dimension's old parameter record allows the rebuild (a dimension
// without one is left alone).
bool parameter_count_allows(tag_t dimension) {
  if (count_of(dimension, kOldDimParameters) == 0) return false;
  int ints[33];
  double reals[14];
  ann_ask_parms_1362(&dimension, ints, reals);
  return ints[kParameterCountIndex] <= 1;
}

bool has_associativity_to_rebuild(tag_t dimension) {
  int c = kOldAssociativity;
  int n = 0;
  rm503(&dimension, &c, &n);
  if (n == 0) return false;
  int first = 1;
  int one = 1;
  tag_t tag = NULL_TAG;
  rm404(&dimension, &c, &first, &one, &tag);
  return tag != NULL_TAG;
}

bool belongs_to_sketch(tag_t dimension) {
  int count = 0;
  tag_t* sketches = nullptr;
  ES_find_sketch_of_member(dimension, &count, &sketches);
  varnel::HostArray<tag_t> owner(sketches);
  if (count > 0 && sketches != nullptr && sketches[0] != NULL_TAG) return true;
  int old_count = 0;
  es2608(&dimension, &old_count);
  return old_count > 0;
}

void point_on(const double from[3], double angle, double out[3]) {
  out[0] = from[0] + std::cos(angle);
  out[1] = from[1] + std::sin(angle);
  out[2] = from[2];
}

void midpoint(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = 0.5 * (a[k] + b[k]);
}

// Where the dimension line meets an extension line; the extension line's reference
// point when the two do not meet.
void meet(const double o[3], const double o_dir[3], const double p[3], const double p_dir[3], double out[3]) {
  int status = 0;
  h600(o, o_dir, p, p_dir, out, &status);
  if (status != 0)
    for (int k = 0; k < 3; ++k) out[k] = p[k];
}

bool unit_between(const double from[2], const double to[2], double unit[2]) {
  const double v[2] = {to[0] - from[0], to[1] - from[1]};
  return VEC2_unitize(v, EQ_ask_length_tolerance(), unit) != 0;
}

}  // namespace

double dim_angular_origin_distance(int type1, int type2, const double origin[3], const DIM_ANG_line_s* line1,
                                   const DIM_ANG_line_s* line2) {
  // Each line gives two points: its two stored points, or its point and that point
  // moved along its direction.
  double a[2][3];
  double b[2][3];
  const DIM_ANG_line_s* lines[2] = {line1, line2};
  const int types[2] = {type1, type2};
  for (int i = 0; i < 2; ++i) {
    const bool two_points = types[i] == 1 || types[i] == 5;
    for (int k = 0; k < 3; ++k) {
      a[i][k] = lines[i]->point1[k];
      b[i][k] = two_points ? lines[i]->point2[k] : lines[i]->point1[k] + lines[i]->direction[k];
    }
  }
  double s[3] = {0.0, 0.0, 0.0};
  int status = 0;
  h600(a[0], b[0], a[1], b[1], s, &status);
  if (status != 0) midpoint(a[0], a[1], s);
  const double r = h201(origin, s);
  const double* reference = a[0];
  double u[2] = {0.0, 0.0};
  double theta = 0.0;
  if (unit_between(s, a[0], u)) {
    theta = h053(u);
  } else if (unit_between(s, b[0], u)) {
    reference = b[0];
    theta = h053(u);
  } else {
    // Both points of line 1 lie at the vertex: no direction to measure from.
    reference = b[0];
  }
  double q[3];
  h220(s, r, theta, q);
  const double d = h201(q, reference);
  const int side = h203(reference, q, s);
  if (side == 2) return -d;
  if (side == 3) return 0.0;
  return d;
}

double dim_linear_origin_distance(ANN_TMP_data_s* temp, tag_t dimension, const double origin[3]) {
  ANN_TMP_set_ext_line_angle(temp, DIM_LINEAR_ask_oblique_angle(dimension));
  const double a = DIM_LINEAR_compute_ext_angle(temp);
  const double b = DIM_LINEAR_compute_dim_angle(temp);
  double p1[3];
  double p2[3];
  ANN_TMP_ask_ref_point(temp, 1, p1);
  ANN_TMP_ask_ref_point(temp, 2, p2);
  double o_dir[3];
  double e1[3];
  double e2[3];
  point_on(origin, b, o_dir);
  point_on(p1, a, e1);
  point_on(p2, a, e2);
  double i1[3];
  double i2[3];
  meet(origin, o_dir, p1, e1, i1);
  meet(origin, o_dir, p2, e2, i2);
  double m[3];
  midpoint(i1, i2, m);
  double f1[2];
  double f2[2];
  h400(m, p1, e1, f1);
  h400(m, p2, e2, f2);
  double v[2];
  if (!unit_between(p1, f1, v) && !unit_between(p2, f2, v)) {
    v[0] = std::cos(a);
    v[1] = std::sin(a);
  }
  const double along[3] = {origin[0] + v[0], origin[1] + v[1], origin[2]};
  double j[3] = {0.0, 0.0, 0.0};
  int status = 0;
  h600(p1, p2, origin, along, j, &status);
  if (status != 0) midpoint(p1, p2, j);
  const double d = h201(origin, j);
  double w1[2];
  double w2[2];
  if (!unit_between(p1, p2, w1)) w1[0] = w1[1] = 0.0;
  if (!unit_between(p1, origin, w2)) w2[0] = w2[1] = 0.0;
  return w2[1] * w1[0] - w2[0] * w1[1] >= 0.0 ? d : -d;
}

void dim_rebuild_regen_data(ANN_TMP_data_s* temp, tag_t dimension) {
  Loaded l;
  if (!load(temp, dimension, &l)) return;
  const int subtype = temp->subtype;
  if (subtype >= 1 && subtype <= 4) {
    const DIM_assoc_eval_s e1 = evaluate(l.first.object);
    const DIM_assoc_eval_s e2 = evaluate(l.second.object);
    DIM_LINEAR_set_assoc_data_for_regen(temp, l.first.object, &e1, l.first.type, l.first.modifier, l.second.object,
                                        &e2, l.second.type, l.second.modifier, l.matrix);
  } else if (subtype == 5) {
    const DIM_assoc_eval_s e2 = evaluate(l.second.object);
    DIM_PERP_write_assoc_block(l.first.object, &e2, l.second.type, l.second.modifier, l.matrix, l.first.modifier,
                               temp);
  }
  if (subtype >= 1 && subtype <= 5)
    DIM_MODL_set_origin_distance(dimension, dim_linear_origin_distance(temp, dimension, l.origin));
  else if (subtype == 6 || subtype == 7)
    rebuild_angular(temp, dimension, l);
}

void dim_rebuild_angular_regen_data(ANN_TMP_data_s* temp, tag_t dimension, int subtype) {
  Loaded l;
  if (!load(temp, dimension, &l)) return;
  temp->subtype = subtype;
  rebuild_angular(temp, dimension, l);
}

void ann_regen_dimension_assoc_data() {
  varnel::StorageMark mark;
  try {
    TempData temp;
    int type = RM_TYPE_DIMENSION;
    for (tag_t dim = NULL_TAG; es0064(&type, &dim) != NULL_TAG;)
      if (has_associativity_to_rebuild(dim) && parameter_count_allows(dim)) dim_rebuild_regen_data(temp.get(), dim);
    temp.release();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_regen_sketch_angular_dims() {
  varnel::StorageMark mark;
  try {
    TempData temp;
    int type = RM_TYPE_DIMENSION;
    for (tag_t dim = NULL_TAG; es0064(&type, &dim) != NULL_TAG;) {
      const int subtype = RM_ask_entity_subtype(dim);
      if ((subtype == 6 || subtype == 7) && parameter_count_allows(dim) && belongs_to_sketch(dim))
        dim_rebuild_angular_regen_data(temp.get(), dim, subtype);
    }
    temp.release();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
