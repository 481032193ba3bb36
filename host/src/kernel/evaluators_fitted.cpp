// Old surface evaluator records and the B-curve and B-surface data services of the
// fitted spline surfaces: knot normalisation, knot repairs, continuity and pole
// checks (answered as a test queued them), curve fits and trims.
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "evaluators_internal.h"
#include "old_geometry_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"

namespace {
// Keeps old surface records per face and hands out heap copies of them with their own curve
// evaluators, beside services that build, reverse, check and fit B-curve and B-surface data. A
// record set for a face is turned into plain levels and rebuilt on storage the store owns; evsrfu
// copies that chain and evsrff gives the copy back with its evaluators. Evaluators made later are
// tied to the record opened last, so they go with it. Data blocks come from the labelled allocator
// and return through evfree, while records and evaluators use new and delete. Several checks
// return queued answers instead of computing them.
struct Store {
  std::map<tag_t, SURF> records;                  // per face, as a test set it
  std::map<tag_t, std::vector<ZF_CURVE_struct_s>> curves;  // their curves (3 per level)
  std::map<tag_t, zjhost::ev::OldBsurface> bsurfaces;
  // Keyed by outermost records only; inner ones are reached through their inner pointers, and
  // their evaluators are listed under the outermost record.
  std::map<SURF*, std::vector<ZF_CURVE_struct_s*>> live;   // record -> its curve evaluators
  std::set<ZF_CURVE_struct_s*> evaluators;        // every curve evaluator made here
  std::set<ZF_CURVE_struct_s*> owning;            // those that own their B-curve data
  std::map<tag_t, std::vector<SURF>> inners;      // the inner records a test set
  // The curve data of records set from plain data (the text form's), kept per face.
  struct KeptCurve {
    // The pointers in bcurve and elements lead into the vectors below, so a KeptCurve must stay at
    // one address; hence the unique_ptr in kept.
    EVC_bcurve_s bcurve;
    ZF_CURVE_elements_s elements;
    std::vector<double> knots, poles, points;
  };
  std::map<tag_t, std::vector<std::unique_ptr<KeptCurve>>> kept;
  SURF* latest = nullptr;                         // the record opened last
  // Rebuild words of the record given back last and of its first inner record; -1 stands where
  // there was none.
  int rebuild[2] = {-1, -1};
};
Store& store() {
  static auto* s = new Store;
  return *s;
}
void forget() {
  Store& s = store();
  for (auto& [record, curves] : s.live) {
    for (SURF* r = record; r != nullptr;) {
      SURF* inner = r->inner;
      delete r;
      r = inner;
    }
  }
  // This set also covers evaluators made while no record was open, which no entry in live lists.
  // Owned B-curve data goes first because its pointer is read from the evaluator.
  for (ZF_CURVE_struct_s* c : s.evaluators) {
    if (s.owning.count(c) != 0) ev0952(c->bcurve);
    delete c;
  }
  s = Store{};
}
[[maybe_unused]] const bool kReset = (zjhost::register_reset_hook("evaluator surface records", forget), true);

// Blocks given back unless kept (a refused or failing allocation leaves nothing).
struct Held {
  std::vector<void*> blocks;
  // An exception leaving a destructor would end the program, so each failure is caught separately
  // and the remaining blocks still get their turn.
  ~Held() {
    for (void* p : blocks) {
      try {
        evfree(p);
      } catch (...) {
        // a block the host could not take back stays with it
      }
    }
  }
  void keep() { blocks.clear(); }
};

double* labelled_copy(const char* label, const double* from, std::size_t count) {
  // An empty array still asks for one double, so the request is never for zero bytes.
  const std::size_t bytes = (count == 0 ? 1 : count) * sizeof(double);
  auto* p = static_cast<double*>(evallo(label, &bytes));
  if (p != nullptr && count > 0) std::memcpy(p, from, count * sizeof(double));
  return p;
}

// B-curve data in labelled blocks (the header too); null when refused.
EVC_bcurve_s* new_bcurve(const char* label, int order, int n_poles, const double* knots, const double* poles) {
  // Header, knots and poles are three separate blocks because ev0952 later frees them one by one.
  // If either array is refused, Held gives back what was taken.
  const std::size_t bytes = sizeof(EVC_bcurve_s);
  void* block = evallz(label, &bytes);
  if (block == nullptr) return nullptr;
  Held held;
  held.blocks.push_back(block);
  auto* b = new (block) EVC_bcurve_s();
  b->order = order;
  b->n_poles = n_poles;
  b->knots = labelled_copy(label, knots, static_cast<std::size_t>(n_poles + order));
  held.blocks.push_back(b->knots);
  b->poles = labelled_copy(label, poles, static_cast<std::size_t>(4 * n_poles));
  held.blocks.push_back(b->poles);
  if (b->knots == nullptr || b->poles == nullptr) return nullptr;
  held.keep();
  return b;
}

// Order 2 through points (three doubles each) at ascending parameters.
EVC_bcurve_s* polyline(const char* label, const std::vector<double>& params, const std::vector<double>& points) {
  const int n = static_cast<int>(params.size());
  if (n < 2) return nullptr;
  std::vector<double> knots, poles;
  // Order 2 needs n + 2 knots, so the end parameters are doubled: 0, 0.5, 1 gives 0, 0, 0.5, 1, 1.
  // With weight 1.0 on every pole, the curve passes through each point at its own parameter.
  knots.push_back(params.front());
  for (double t : params) knots.push_back(t);
  knots.push_back(params.back());
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) poles.push_back(points[static_cast<std::size_t>(3 * i + k)]);
    poles.push_back(1.0);
  }
  return new_bcurve(label, 2, n, knots.data(), poles.data());
}

// The copy is shallow: bcurve and spline still point at the source's data, which must outlive the
// evaluator. Without a record it is listed in evaluators alone.
ZF_CURVE_struct_s* own(SURF* record, const ZF_CURVE_struct_s& curve) {
  auto* c = new ZF_CURVE_struct_s(curve);
  store().evaluators.insert(c);
  if (record != nullptr) store().live[record].push_back(c);
  return c;
}

// top is null for the outermost record and is passed down the recursion, so that all evaluators of
// the chain are listed under that one record.
SURF* copy_record(SURF* top, const SURF& from) {
  auto* r = new SURF(from);
  // The plain copy still points at the store's own inner record and curves; these are replaced by
  // copies, since giving the record back deletes what it holds.
  r->inner = nullptr;
  for (auto*& c : r->curves)
    if (c != nullptr) c = own(top != nullptr ? top : r, *c);
  // Creates the entry even for a record without curves; give_back_record refuses a record that has
  // none.
  if (top == nullptr) store().live[r];
  if (from.inner != nullptr) r->inner = copy_record(top != nullptr ? top : r, *from.inner);
  return r;
}
}  // namespace

SURF* evsrfu(const tag_t* face) {
  if (zjhost::enter_j("evsrfu", *face)) return nullptr;
  auto it = store().records.find(*face);
  if (it == store().records.end()) return nullptr;
  store().latest = copy_record(nullptr, it->second);
  return store().latest;
}

namespace {
// Gives a record back with its inner records and every curve evaluator made for it.
void give_back_record(SURF* record) {
  Store& s = store();
  auto it = s.live.find(record);
  if (it == s.live.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "evsrff: not an evaluator record");
    return;
  }
  // Read before the chain is deleted, for last_rebuild_words.
  s.rebuild[0] = record->rebuild;
  s.rebuild[1] = record->inner != nullptr ? record->inner->rebuild : -1;
  // Joins the evaluators listed for this record with those now in its curve slots, since a caller
  // may have put another one there. The set removes duplicates, and pointers not made here are
  // left alone.
  std::set<ZF_CURVE_struct_s*> held(it->second.begin(), it->second.end());
  for (SURF* r = record; r != nullptr; r = r->inner)
    for (ZF_CURVE_struct_s* c : r->curves)
      if (c != nullptr && s.evaluators.count(c) != 0) held.insert(c);
  for (ZF_CURVE_struct_s* c : held) {
    // An evaluator can already be gone if it was given back from another record's slot; its
    // pointer must then not be followed.
    if (s.evaluators.erase(c) == 0) continue;
    if (s.owning.erase(c) != 0) ev0952(c->bcurve);
    delete c;
  }
  s.live.erase(it);
  // Otherwise the next evaluator made would be listed under a deleted record.
  if (s.latest == record) s.latest = nullptr;
  for (SURF* r = record; r != nullptr;) {
    SURF* inner = r->inner;
    delete r;
    r = inner;
  }
}
}  // namespace

// A service that gives something back: an error injected into it is raised after the
// record is given back, as `zjhost::releasing` does (recorded in the journal as before).
void evsrff(SURF* record) {
  if (record == nullptr) return;
  zjhost::releasing_j("evsrff", [record] { give_back_record(record); });
}

void h0910(const int* order, const int* count, double* knots) {
  if (zjhost::enter("h0910", *order, *count)) return;
  const int k = *order, n = *count;
  // Here n counts knots, not poles. At least 2k of them keeps the lower end, index k - 1, below
  // the upper end, index n - k.
  if (knots == nullptr || k < 1 || n < 2 * k) return;
  const double a = knots[k - 1], b = knots[n - k];
  // Refuses an empty or descending range, and NaN as well, before the division.
  if (!(b > a)) return;
  // Maps the curve's valid range to 0..1, so knots outside it leave that interval: order 2 with 0,
  // 2, 4, 6 becomes -1, 0, 1, 2. The ends were copied first because the loop overwrites them.
  for (int i = 0; i < n; ++i) knots[i] = (knots[i] - a) / (b - a);
}

// Both results come from the answer queue, under separate names for u and v; the surface supplies
// just its n_u for the journal and the tolerance is not applied.
void kc43ck(const BSURF_DATA* data, const double* tolerance, int* cu, int* cv) {
  *cu = *cv = 0;
  if (zjhost::enter_j("kc43ck", data != nullptr ? data->n_u : 0, *tolerance)) return;
  *cu = static_cast<int>(zjhost::answers().pop_int("kc43ck.u", 0));
  *cv = static_cast<int>(zjhost::answers().pop_int("kc43ck.v", 0));
}

void kc43dg(BSURF_DATA* data, const double* tolerance, int* count, int* kind) {
  *count = *kind = 0;
  if (zjhost::enter_j("kc43dg", data != nullptr ? data->n_u : 0, *tolerance)) return;
  *count = static_cast<int>(zjhost::answers().pop_int("kc43dg.count", 0));
  *kind = static_cast<int>(zjhost::answers().pop_int("kc43dg.kind", 0));
}

void kc43fx(BSURF_DATA* data, int* result) {
  *result = static_cast<int>(zjhost::recorded_answer("kc43fx", 0, data != nullptr ? data->n_u : 0));
}

void kc43fx_old(BSURF_DATA* data, int* result) {
  *result = static_cast<int>(zjhost::recorded_answer("kc43fx_old", 0, data != nullptr ? data->n_u : 0));
}

// Copies the whole surface; the box is passed to the journal call and does not cut anything.
BSURF_DATA* em4341(const BSURF_DATA* data, const double box[4]) {
  if (zjhost::enter_j("em4341", box[0], box[1], box[2], box[3])) return nullptr;
  if (data == nullptr) return nullptr;
  const std::size_t nku = static_cast<std::size_t>(data->n_u + data->order_u);
  const std::size_t nkv = static_cast<std::size_t>(data->n_v + data->order_v);
  const std::size_t np = 4 * static_cast<std::size_t>(data->n_u) * static_cast<std::size_t>(data->n_v);
  Held held;
  double* ku = labelled_copy("em4341", data->knots_u, nku);
  held.blocks.push_back(ku);
  double* kv = labelled_copy("em4341", data->knots_v, nkv);
  held.blocks.push_back(kv);
  double* p = labelled_copy("em4341", data->poles, np);
  held.blocks.push_back(p);
  if (ku == nullptr || kv == nullptr || p == nullptr) return nullptr;
  BSURF_DATA* out = ev43p0(&data->order_u, &data->order_v, &data->n_u, &data->n_v, ku, kv, p);
  if (out == nullptr) return nullptr;
  // From here the new surface holds the three blocks. On each earlier return Held gives them back,
  // so the source data is never shared with the result.
  held.keep();
  out->closed_u = data->closed_u;
  out->closed_v = data->closed_v;
  return out;
}

EVC_bcurve_s* em0961(const ZF_CURVE_struct_s* curve, const int* sense, const double* tolerances, int* status) {
  (void)tolerances;
  *status = 0;
  if (auto st = zjhost::enter_j("em0961", *sense)) {
    *status = *st;
    return nullptr;
  }
  // A nonzero queued answer makes the call fail with that value as status; otherwise a curve that
  // yields no data, or refused storage, reports 1.
  const long long queued = zjhost::answers().pop_int("em0961", 0);
  EVC_bcurve_s* out = nullptr;
  if (queued == 0 && curve != nullptr) {
    if (curve->bcurve != nullptr && curve->bcurve->knots != nullptr && curve->bcurve->poles != nullptr) {
      out = new_bcurve("em0961", curve->bcurve->order, curve->bcurve->n_poles, curve->bcurve->knots,
                       curve->bcurve->poles);
    } else if (curve->spline != nullptr && curve->spline->elements != nullptr) {
      std::vector<double> params, points;
      for (int i = 0; i < curve->spline->count; ++i) {
        // Each element starts with its parameter, followed by the three coordinates; the rest of
        // the stride is not used here.
        const double* e = curve->spline->elements + kZfCurveElementDoubles * i;
        params.push_back(e[0]);
        points.insert(points.end(), e + 1, e + 4);
      }
      out = polyline("em0961", params, points);
    }
  }
  if (out == nullptr) {
    *status = queued != 0 ? static_cast<int>(queued) : 1;
    return nullptr;
  }
  // Reverses the new data in place, so the evaluator passed in keeps its direction.
  if (*sense < 0) em0919(out);
  return out;
}

ZF_CURVE_struct_s* ev09p1(EVC_bcurve_s* data) {
  if (zjhost::enter_j("ev09p1")) return nullptr;
  if (data == nullptr) return nullptr;
  ZF_CURVE_struct_s c;
  c.kind = 9;
  c.bcurve = data;
  if (data->knots != nullptr && data->order >= 1 && data->n_poles >= data->order) {
    // The valid range runs from knot order - 1 to knot n_poles: order 2 with 3 poles and knots 2,
    // 2, 3, 5, 5 gives start 2 and scale 3.
    c.start = data->knots[data->order - 1];
    c.scale = data->knots[data->n_poles] - c.start;
  }
  ZF_CURVE_struct_s* made = own(store().latest, c);
  // From here the evaluator owns the data, and ev0952 is run on it when the evaluator goes; the
  // caller must not free it too. On a null return the data stays with the caller.
  store().owning.insert(made);
  return made;
}

void ev0952(EVC_bcurve_s* data) {
  if (data == nullptr) return;
  zjhost::ev::evfree_all({data->knots, data->poles, data});
}

void em0919(EVC_bcurve_s* data) {
  if (data == nullptr || data->knots == nullptr || data->poles == nullptr) return;
  zjhost::enter("em0919", data->n_poles);
  const int n = data->n_poles, m = n + data->order;
  if (n < 1 || m < 2) return;
  for (int i = 0; i < n / 2; ++i)
    for (int k = 0; k < 4; ++k) std::swap(data->poles[4 * i + k], data->poles[4 * (n - 1 - i) + k]);
  // Reversing the poles needs mirrored knots: 0, 0, 0.25, 1, 1 is turned round and subtracted from
  // a + b, giving 0, 0, 0.75, 1, 1. The range is unchanged, and a and b are saved before the array
  // moves.
  const double a = data->knots[0], b = data->knots[m - 1];
  std::reverse(data->knots, data->knots + m);
  for (int i = 0; i < m; ++i) data->knots[i] = a + b - data->knots[i];
}

int em0929(const int* order, const int* n_poles, const double* knots, const double* poles) {
  (void)poles;
  if (auto st = zjhost::enter_j("em0929", *order, *n_poles)) return *st;
  const long long queued = zjhost::answers().pop_int("em0929", 0);
  if (queued != 0) return static_cast<int>(queued);
  // After an injected status and a queued answer, the checks made here report 1 for unusable
  // counts or missing knots and 2 for a descending knot. Equal neighbours pass, as repeated knots
  // are legal.
  if (*order < 1 || *n_poles < *order || knots == nullptr) return 1;
  for (int i = 1; i < *n_poles + *order; ++i)
    if (knots[i] < knots[i - 1]) return 2;
  return 0;
}

void evugcrv(const ZF_CURVE_struct_s* curve, const double* t, double point[3]) { ev0800(curve, t, point); }

EVC_bcurve_s* crvfit(const ZF_CURVE_struct_s* curve, CRVFIT_callback callback, const double range[2],
                     const double* tolerances, const int* max_points, int* status) {
  (void)tolerances;
  *status = 0;
  if (auto st = zjhost::enter_j("crvfit", range[0], range[1], *max_points)) {
    *status = *st;
    return nullptr;
  }
  const long long queued = zjhost::answers().pop_int("crvfit", 0);
  if (queued != 0 || curve == nullptr || callback == nullptr) {
    *status = queued != 0 ? static_cast<int>(queued) : 1;
    return nullptr;
  }
  // Between 2 and 17 samples whatever is asked: 1 becomes 2, 100 becomes 17. Two is the least
  // polyline accepts, and it keeps n - 1 from being zero.
  const int n = std::max(2, std::min(*max_points, 17));
  std::vector<double> params, points;
  for (int i = 0; i < n; ++i) {
    const double t = range[0] + (range[1] - range[0]) * i / (n - 1);
    double p[3];
    callback(curve, &t, p);
    // The fitted curve runs over 0..1 and not over range: with 5 points on 2..6, the second sample
    // is taken at t = 3 and stored at 0.25.
    params.push_back(static_cast<double>(i) / (n - 1));
    points.insert(points.end(), p, p + 3);
  }
  EVC_bcurve_s* out = polyline("crvfit", params, points);
  if (out == nullptr) *status = 1;
  return out;
}

ZF_CURVE_struct_s* crvtrm_edit_curve(const ZF_CURVE_struct_s* curve, const double range[2]) {
  if (zjhost::enter_j("crvtrm_edit_curve", range[0], range[1])) return nullptr;
  if (curve == nullptr || curve->kind == 2) return nullptr;
  // Only start and scale change, so 0.2..0.7 gives start 0.2 and scale 0.5. The trimmed copy
  // shares the original's B-curve data without owning it, so that data is not freed twice.
  ZF_CURVE_struct_s c = *curve;
  c.start = range[0];
  c.scale = range[1] - range[0];
  return own(store().latest, c);
}

BSURF_DATA* es4350(const tag_t* surface) {
  if (zjhost::enter("es4350", *surface)) return nullptr;
  auto it = store().bsurfaces.find(*surface);
  if (it == store().bsurfaces.end()) return nullptr;
  const zjhost::ev::OldBsurface& d = it->second;
  // A negative count would turn into a huge size in the casts below.
  if (d.n[0] < 0 || d.n[1] < 0 || d.order[0] < 0 || d.order[1] < 0) return nullptr;
  const std::size_t nku = static_cast<std::size_t>(d.n[0]) + static_cast<std::size_t>(d.order[0]);
  const std::size_t nkv = static_cast<std::size_t>(d.n[1]) + static_cast<std::size_t>(d.order[1]);
  const std::size_t np = 4 * static_cast<std::size_t>(d.n[0]) * static_cast<std::size_t>(d.n[1]);
  // Shorter arrays would be read past their end by the copies; longer ones are accepted and the
  // excess is ignored.
  if (d.knots_u.size() < nku || d.knots_v.size() < nkv || d.poles.size() < np) return nullptr;
  Held held;
  double* ku = labelled_copy("es4350", d.knots_u.data(), nku);
  held.blocks.push_back(ku);
  double* kv = labelled_copy("es4350", d.knots_v.data(), nkv);
  held.blocks.push_back(kv);
  double* p = labelled_copy("es4350", d.poles.data(), np);
  held.blocks.push_back(p);
  if (ku == nullptr || kv == nullptr || p == nullptr) return nullptr;
  BSURF_DATA* out = ev43p0(&d.order[0], &d.order[1], &d.n[0], &d.n[1], ku, kv, p);
  if (out == nullptr) return nullptr;
  held.keep();
  out->closed_u = d.closed[0];
  out->closed_v = d.closed[1];
  return out;
}

namespace zjhost::ev {
namespace {
// The record's levels as plain data, read from the record (and the curve data it
// points to) as it stands.
std::vector<OldSurfaceLevel> levels_of(const SURF& record) {
  std::vector<OldSurfaceLevel> levels;
  for (const SURF* r = &record; r != nullptr; r = r->inner) {
    OldSurfaceLevel l;
    l.kind = r->kind;
    std::copy(r->box, r->box + 4, l.box);
    std::copy(r->closed, r->closed + 2, l.closed);
    l.rebuild = r->rebuild;
    for (int slot = 0; slot < 3; ++slot) {
      const ZF_CURVE_struct_s* c = r->curves[slot];
      // Empty slots are left out, so each curve carries its slot number to find its place again.
      if (c == nullptr) continue;
      OldSurfaceCurve o;
      o.kind = c->kind;
      std::copy(c->point, c->point + 3, o.point);
      o.start = c->start;
      o.scale = c->scale;
      o.polynomial = c->polynomial;
      if (const EVC_bcurve_s* b = c->bcurve) {
        o.has_bcurve = true;
        o.order = b->order;
        o.n_poles = b->n_poles;
        o.extend = b->extend;
        // Guards the pointer arithmetic against unusable counts; has_bcurve then stays true with
        // empty knots.
        const bool counted = b->n_poles >= 0 && b->order >= 0 && b->n_poles + b->order > 0;
        if (b->knots != nullptr && counted) o.knots.assign(b->knots, b->knots + b->n_poles + b->order);
        if (b->poles != nullptr && b->n_poles > 0) o.poles.assign(b->poles, b->poles + 4 * b->n_poles);
      }
      if (const ZF_CURVE_elements_s* e = c->spline) {
        o.has_spline = true;
        if (e->count > 0 && e->elements != nullptr)
          o.elements.assign(e->elements, e->elements + kZfCurveElementDoubles * e->count);
      }
      l.curves.emplace_back(slot, std::move(o));
    }
    levels.push_back(std::move(l));
  }
  return levels;
}
}  // namespace

// Going through plain levels copies everything the record points to, so the caller may release it
// afterwards.
void set_old_surface(tag_t face, const SURF& record) { set_old_surface_levels(face, levels_of(record)); }

std::vector<OldSurfaceLevel> old_surface_levels(tag_t face) {
  auto it = store().records.find(face);
  return it == store().records.end() ? std::vector<OldSurfaceLevel>{} : levels_of(it->second);
}

void set_old_surface_levels(tag_t face, const std::vector<OldSurfaceLevel>& levels) {
  // An empty list leaves whatever the face already had.
  if (levels.empty()) return;
  // Kept by value: the records (inner ones in a per-face chain beside the top record),
  // their curves and the curves' B-curve and spline data, all the store's own.
  Store& s = store();
  std::vector<std::unique_ptr<Store::KeptCurve>> kept;
  std::vector<ZF_CURVE_struct_s>& held = s.curves[face];
  held.clear();
  // The records keep addresses of elements in held, so it must not grow later. Three slots per
  // level bound it: two levels reserve six.
  held.reserve(3 * levels.size());
  std::vector<SURF> chain(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const OldSurfaceLevel& l = levels[i];
    SURF& r = chain[i];
    r.kind = l.kind;
    std::copy(l.box, l.box + 4, r.box);
    std::copy(l.closed, l.closed + 2, r.closed);
    r.rebuild = l.rebuild;
    for (const auto& [slot, o] : l.curves) {
      // Skips slots out of range and a second curve for the same slot, which also keeps held
      // within its reserved size.
      if (slot < 0 || slot > 2 || r.curves[slot] != nullptr) continue;
      auto k = std::make_unique<Store::KeptCurve>();
      ZF_CURVE_struct_s c;
      c.kind = o.kind;
      std::copy(o.point, o.point + 3, c.point);
      c.start = o.start;
      c.scale = o.scale;
      c.polynomial = o.polynomial;
      if (o.has_bcurve) {
        k->knots = o.knots;
        k->poles = o.poles;
        k->bcurve.order = o.order;
        k->bcurve.n_poles = o.n_poles;
        k->bcurve.extend = o.extend;
        k->bcurve.knots = k->knots.empty() ? nullptr : k->knots.data();
        k->bcurve.poles = k->poles.empty() ? nullptr : k->poles.data();
        c.bcurve = &k->bcurve;
      }
      if (o.has_spline) {
        k->points = o.elements;
        // Whole elements only; a partial one at the end is not counted.
        k->elements.count = static_cast<int>(o.elements.size() / kZfCurveElementDoubles);
        k->elements.elements = k->points.empty() ? nullptr : k->points.data();
        c.spline = &k->elements;
      }
      held.push_back(c);
      r.curves[slot] = &held.back();
      kept.push_back(std::move(k));
    }
  }
  std::vector<SURF>& in = s.inners[face];
  in.assign(chain.begin() + 1, chain.end());
  // Linked after the assignment, because the addresses are those of the stored vector. With three
  // levels, in holds two records: the first points to the second, and the second ends the chain.
  for (std::size_t i = 0; i < in.size(); ++i) in[i].inner = i + 1 < in.size() ? &in[i + 1] : nullptr;
  chain[0].inner = in.empty() ? nullptr : &in[0];
  s.records[face] = chain[0];
  s.kept[face] = std::move(kept);
}

void set_old_bsurface(tag_t surface, const OldBsurface& data) { store().bsurfaces[surface] = data; }
// An unknown source does nothing and leaves any data of the target in place.
void copy_old_bsurface(tag_t from, tag_t to) {
  auto it = store().bsurfaces.find(from);
  if (it != store().bsurfaces.end()) store().bsurfaces[to] = it->second;
}
// Counts outermost records; inner ones are not counted separately.
int live_surface_records() { return static_cast<int>(store().live.size()); }
int live_curve_evaluators() { return static_cast<int>(store().evaluators.size()); }
void last_rebuild_words(int words[2]) {
  words[0] = store().rebuild[0];
  words[1] = store().rebuild[1];
}
}  // namespace zjhost::ev
