// Bicubic refit of an old surface: the parameter grid is refined until Hermite
// patches over its cells keep to the distance and angle tolerances, then the patches
// become one B-surface of order 4 with every interior knot doubled.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "zjhost/evaluators.h"

namespace {
constexpr int kMaxSpans = 32;  // per direction
constexpr int kSamples = 9;    // cells are sampled at i/9
constexpr double kShortest = 1e-10;
constexpr int kPointKind = 19;
constexpr int kNormalKind = 7;
constexpr int kGridWords = 12;  // point, derivative in u, in v, cross derivative
constexpr const char* kSource = "varnel/no/ind/legacy_refit";

// Labelled blocks of one refit, given back unless handed to the result.
class Blocks {
 public:
  Blocks() = default;
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() {
    for (void* p : held_)
      if (p != nullptr) varnel::clean_up("evfree", [p] { evfree(p); });
  }
  template <class T>
  T* take(const char* label, std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    // Storage refused is the storage error: the refit never ends as if it had no surface.
    void* p = evallz(label, &bytes);
    if (p == nullptr) varnel::no_storage(kSource, __LINE__, "the %zu values of a surface refit", count);
    if (used_ < 12) held_[used_++] = p;
    return static_cast<T*>(p);
  }
  void release(const void* p) {
    for (void*& h : held_)
      if (h == p) h = nullptr;
  }

 private:
  void* held_[12] = {};
  int used_ = 0;
};

// The sample grid: n + 1 ascending parameters per direction, a split flag per span,
// the surface data (kGridWords) at every grid point.
struct Grid {
  int nu = 1;
  int nv = 1;
  double* u = nullptr;
  double* v = nullptr;
  int* u_flags = nullptr;
  int* v_flags = nullptr;
  double* data = nullptr;
  const double* at(int i, int j) const { return data + kGridWords * (i * (kMaxSpans + 1) + j); }
  double* at(int i, int j) { return data + kGridWords * (i * (kMaxSpans + 1) + j); }
};

// Largest deviations of one cell: interior, edges of fixed u, edges of fixed v.
struct Deviation {
  double distance[3] = {0.0, 0.0, 0.0};
  double angle[3] = {0.0, 0.0, 0.0};
};

double length(double x) { return std::max(x, kShortest); }

bool em4355_initial_grid(const double box[4], Blocks& blocks, Grid* g) {
  g->u = blocks.take<double>("em4355:4", kMaxSpans + 1);
  g->v = blocks.take<double>("em4355:4", kMaxSpans + 1);
  g->u_flags = blocks.take<int>("em4355:4", kMaxSpans);
  g->v_flags = blocks.take<int>("em4355:4", kMaxSpans);
  g->data = blocks.take<double>("em4355:4", static_cast<std::size_t>(kGridWords) * (kMaxSpans + 1) * (kMaxSpans + 1));
  if (g->u == nullptr || g->v == nullptr || g->u_flags == nullptr || g->v_flags == nullptr || g->data == nullptr)
    return false;
  g->nu = g->nv = 1;
  g->u[0] = box[0];
  g->u[1] = box[1];
  g->v[0] = box[2];
  g->v[1] = box[3];
  g->u_flags[0] = g->v_flags[0] = 1;
  return true;
}

// The Hermite corners of cell (i, j): twelve doubles per corner, derivatives times
// the cell's lengths.
void cell_corners(const Grid& g, int i, int j, double corners[48]) {
  const double du = length(g.u[i + 1] - g.u[i]), dv = length(g.v[j + 1] - g.v[j]);
  for (int cu = 0; cu < 2; ++cu)
    for (int cv = 0; cv < 2; ++cv) {
      const double* p = g.at(i + cu, j + cv);
      double* c = corners + 12 * (2 * cu + cv);
      for (int k = 0; k < 3; ++k) {
        c[k] = p[k];
        c[3 + k] = p[3 + k] * du;
        c[6 + k] = p[6 + k] * dv;
        c[9 + k] = p[9 + k] * du * dv;
      }
    }
}

// Deviation of the patch from the surface at cell parameters (s, t) into slot `where`.
bool sample(const SURF* surface, const Grid& g, int i, int j, const double patch[48], double s, double t, int where,
            Deviation* d) {
  double fitted[6], exact[6];
  e8024(patch, &s, &t, fitted);
  const double u = g.u[i] + s * (g.u[i + 1] - g.u[i]), v = g.v[j] + t * (g.v[j + 1] - g.v[j]);
  int error = 0;
  evsrfe(surface, &kNormalKind, &u, &v, exact, &error);
  if (error != 0) return false;
  double dx[3];
  for (int k = 0; k < 3; ++k) dx[k] = fitted[k] - exact[k];
  const double dist = std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
  d->distance[where] = std::max(d->distance[where], dist);
  d->angle[where] = std::max(d->angle[where], h061(fitted + 3, exact + 3));
  return true;
}

bool em4355_cell_deviation(const SURF* surface, const Grid& g, int i, int j, const double patch[48], Deviation* d) {
  for (int a = 1; a < kSamples; ++a)
    for (int b = 1; b < kSamples; ++b)
      if (!sample(surface, g, i, j, patch, a / double(kSamples), b / double(kSamples), 0, d)) return false;
  const bool last_column = i == g.nu - 1, last_row = j == g.nv - 1;
  for (int k = 1; k < kSamples; ++k) {
    const double t = k / double(kSamples);
    if (!sample(surface, g, i, j, patch, 0.0, t, 1, d)) return false;
    if (last_column && !sample(surface, g, i, j, patch, 1.0, t, 1, d)) return false;
    if (!sample(surface, g, i, j, patch, t, 0.0, 2, d)) return false;
    if (last_row && !sample(surface, g, i, j, patch, t, 1.0, 2, d)) return false;
  }
  return true;
}

// Split code of a cell: 0 both directions, 1 the v span (the fixed-u edges, which run
// along v, deviate), 2 the u span (the fixed-v edges deviate); -1 within tolerance.
int split_code(const Deviation& d, double tol_p, double tol_a) {
  auto exceeds = [&](int w) { return d.distance[w] > tol_p || d.angle[w] > tol_a; };
  const bool interior = exceeds(0), e_u = exceeds(1), e_v = exceeds(2);
  if (!interior && !e_u && !e_v) return -1;
  if (interior && e_u && e_v) return 0;
  if (e_v && !e_u) return 2;
  if (e_u && !e_v) return 1;
  return d.distance[2] > d.distance[1] ? 2 : 1;
}

// Sampling result: 0 within tolerance, 2 too many spans, 3 a span too short to
// split, 1 the surface could not be evaluated.
int em4355_sample_grid(const SURF* surface, double tol_p, double tol_a, Grid* g) {
  int new_u[kMaxSpans], new_v[kMaxSpans];
  for (;;) {
    for (int i = 0; i <= g->nu; ++i)
      for (int j = 0; j <= g->nv; ++j) {
        int error = 0;
        evsrfe(surface, &kPointKind, &g->u[i], &g->v[j], g->at(i, j), &error);
        if (error != 0) return 1;
      }
    std::fill(new_u, new_u + kMaxSpans, 0);
    std::fill(new_v, new_v + kMaxSpans, 0);
    for (int i = 0; i < g->nu; ++i)
      for (int j = 0; j < g->nv; ++j) {
        if (g->u_flags[i] == 0 && g->v_flags[j] == 0) continue;
        double corners[48], patch[48];
        cell_corners(*g, i, j, corners);
        h7103(corners, patch);
        Deviation d;
        if (!em4355_cell_deviation(surface, *g, i, j, patch, &d)) return 1;
        const int code = split_code(d, tol_p, tol_a);
        if (code == 0 || code == 2) new_u[i] = 1;
        if (code == 0 || code == 1) new_v[j] = 1;
      }
    std::copy(new_u, new_u + g->nu, g->u_flags);
    std::copy(new_v, new_v + g->nv, g->v_flags);
    int au = 0, av = 0;
    h7105(&g->nu, g->u, g->u_flags, &kMaxSpans, &au);
    h7105(&g->nv, g->v, g->v_flags, &kMaxSpans, &av);
    if (au == 2 || av == 2) return 2;
    if (au == 3 || av == 3) return 3;
    if (au == 0 && av == 0) return 0;
    if (au != 1 && av != 1) return 1;
  }
}

double* em4355_corner_data(const Grid& g, Blocks& blocks) {
  double* corners = blocks.take<double>("em4355:4", static_cast<std::size_t>(48) * g.nu * g.nv);
  if (corners == nullptr) return nullptr;
  for (int i = 0; i < g.nu; ++i)
    for (int j = 0; j < g.nv; ++j) cell_corners(g, i, j, corners + 48 * (i * g.nv + j));
  return corners;
}

// 4 zeros, each interior parameter normalised twice, 4 ones.
double* knots(const double* params, int n, const char* label, Blocks& blocks) {
  double* k = blocks.take<double>(label, static_cast<std::size_t>(2 * n + 6));
  if (k == nullptr) return nullptr;
  const double lo = params[0], span = length(params[n] - params[0]);
  int at = 0;
  for (int r = 0; r < 4; ++r) k[at++] = 0.0;
  for (int i = 1; i < n; ++i) {
    const double x = (params[i] - lo) / span;
    k[at++] = x;
    k[at++] = x;
  }
  for (int r = 0; r < 4; ++r) k[at++] = 1.0;
  return k;
}
}  // namespace

BSURF_DATA* em4355(const SURF* surface, const double box[4], double tol_p, double tol_a, int* status) {
  *status = -1;
  Blocks blocks;
  Grid g;
  if (surface == nullptr || !em4355_initial_grid(box, blocks, &g)) return nullptr;
  const int result = em4355_sample_grid(surface, tol_p, tol_a, &g);
  int fit = -1;
  switch (result) {
    case 0: fit = 0; break;
    case 2: fit = 1; break;
    case 3: fit = 2; break;
    default: return nullptr;  // no refit is defined for any other ending
  }
  const double* corners = em4355_corner_data(g, blocks);
  if (corners == nullptr) return nullptr;
  double* knots_u = knots(g.u, g.nu, "em4355:1", blocks);
  double* knots_v = knots(g.v, g.nv, "em4355:2", blocks);
  const int n_u = 2 * g.nu + 2, n_v = 2 * g.nv + 2;
  double* poles = blocks.take<double>("em4355:3", static_cast<std::size_t>(4) * n_u * n_v);
  if (knots_u == nullptr || knots_v == nullptr || poles == nullptr) return nullptr;
  h7109(&g.nu, &g.nv, corners, poles);
  const int order = 4;
  BSURF_DATA* result_surface = varnel::storage_or_raise(ev43p0(&order, &order, &n_u, &n_v, knots_u, knots_v, poles),
                                                        kSource, __LINE__, "the data of a refitted surface");
  blocks.release(knots_u);
  blocks.release(knots_v);
  blocks.release(poles);
  *status = fit;
  return result_surface;
}
