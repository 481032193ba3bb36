// Surfaces of the oldest revisions and their replacements: the old surface fields,
// re-pointing defining and net curves, spline defining points, new surfaces with
// their loops and edges, curve copies and the recorded completion routines.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "old_geometry_internal.h"
#include "rm/rm_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT

namespace Orv {
// The two class ids are filled by initialisers that run at load time, so initialisers in other
// source files cannot count on them being set yet.
OM::ClassId ES_geom_tr_spline_closedClassId =
    zjhost::register_host_class("Orv::ES_geom_tr_spline_closed", "Orv::RM_entity");
OM::ClassId ES_geom_tr_bnd_planeClassId = zjhost::register_host_class("Orv::ES_geom_tr_bnd_plane", "Orv::RM_entity");
}  // namespace Orv

namespace {
// Each Curves code goes to repoint_net together with the Users code below it and the matching list
// of OldEntity. The three have to stay matched, or the record and the list would name different
// curves.
constexpr int kDefiningCurves = 67489;
constexpr int kDefiningUsers = 536938401;
constexpr int kMeshUCurves = 67713;
constexpr int kMeshUUsers = 536938625;
constexpr int kMeshVCurves = 67681;
constexpr int kMeshVUsers = 536938593;
constexpr int kLineType = 3;
constexpr int kParamLineSubtype = 7;
constexpr int kEdgeType = 72;

// Net data of a curve mesh. The vectors are stored from 0 but callers number parameters from 1;
// corners is keyed by the caller's (i, j) as given and holds (du, dv).
struct MeshData {
  std::vector<double> u, v;
  std::map<std::pair<int, int>, std::pair<double, double>> corners;
};
// Side data kept by entity tag, apart from the entities themselves, so a copied entity has none of
// it until copy_old_surface_fields is called.
struct FixupStore {
  std::unordered_map<tag_t, zjhost::geo::OldSurfaceFields> fields;
  std::unordered_map<tag_t, MeshData> meshes;
  std::unordered_map<tag_t, zjhost::geo::OldEntity> topology;  // new edges, loops and boxes
};
// The store is made at the first call, so static initialisers may use it in any order, and it is
// not destroyed at exit.
FixupStore& fixups() {
  static auto* s = new FixupStore;
  return *s;
}
// The comma expression runs the registration at load time and yields true for the constant. The
// hook puts an empty store in place of the old one, so references into the maps must not be held
// across a reset.
[[maybe_unused]] const bool kFixupReset =
    (zjhost::register_reset_hook("old surface fix-up data", [] { fixups() = FixupStore{}; }), true);

// A saved part keeps a curve mesh's net parameters (es2429 and es2428 rewrite them):
// the u parameters of its u curves and the v parameters of its v curves.
using SavedJson = zjhost::saved::json;
// Gives JSON null when the surface has no mesh entry or both lists are empty, and leaves out a
// list that is empty: u = {0, 1} with no v gives an object with only "u". Corner derivatives are
// not part of this value.
SavedJson mesh_params_value(tag_t surface, const zjhost::saved::Codec&) {
  auto it = fixups().meshes.find(surface);
  if (it == fixups().meshes.end() || (it->second.u.empty() && it->second.v.empty())) return nullptr;
  SavedJson j = SavedJson::object();
  if (!it->second.u.empty()) j["u"] = it->second.u;
  if (!it->second.v.empty()) j["v"] = it->second.v;
  return j;
}
// Both lists are parsed before the store is touched, so an exception while reading leaves the mesh
// unchanged. A missing list replaces the stored one with an empty one; corners already set stay.
void read_mesh_params(tag_t surface, const SavedJson& v, const zjhost::saved::Codec&) {
  using namespace zjhost::saved;
  as_object(v, {"u", "v"}, "mesh_params");
  std::vector<double> u = v.contains("u") ? as_reals(v["u"], 0, "u") : std::vector<double>{};
  std::vector<double> w = v.contains("v") ? as_reals(v["v"], 0, "v") : std::vector<double>{};
  MeshData& mesh = fixups().meshes[surface];
  mesh.u = std::move(u);
  mesh.v = std::move(w);
}
[[maybe_unused]] const bool kMeshParamsSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item, {"mesh_params", &mesh_params_value, &read_mesh_params});

// Looks up with find, so reading adds no entry; a surface without fields gets one shared default
// object. Callers may only read through the reference.
const zjhost::geo::OldSurfaceFields& fields_of(tag_t surface) {
  static const zjhost::geo::OldSurfaceFields kNone;
  auto it = fixups().fields.find(surface);
  return it == fixups().fields.end() ? kNone : it->second;
}

// The stand-in's old geometry of an entity, changed and put back (set_old_entity
// also keeps the arc data as evaluator data: left as it was).
template <class Change>
void change_old_entity(tag_t entity, Change&& change) {
  // Works on a copy, so the change does not touch the stored entity until set_old_entity puts the
  // whole back. An entity without old geometry starts from the defaults and has some afterwards.
  const zjhost::geo::OldEntity* now = zjhost::geo::find_old_entity(entity);
  zjhost::geo::OldEntity e = now != nullptr ? *now : zjhost::geo::OldEntity{};
  const std::vector<double>* data = zjhost::ev::find_old_data(entity);
  // Copied by value before set_old_entity, which writes evaluator data too and could overwrite
  // what the pointer refers to.
  const std::vector<double> kept = data != nullptr ? *data : std::vector<double>{};
  // Kept apart from the vector so that data set to an empty list is told from no data at all.
  const bool had_data = data != nullptr;
  change(e);
  zjhost::geo::set_old_entity(entity, e);
  if (had_data) zjhost::ev::set_old_data(entity, kept);
}

// Shared body of es1646, es2426 and es2427. The member pointer chooses which curve list of the old
// geometry is changed along with the record of the given code.
void repoint_net(const char* fn, const tag_t* surface, const int* i, const tag_t* curve, int code, int users,
                 std::vector<tag_t> zjhost::geo::OldEntity::*list) {
  if (zjhost::enter(fn, *surface, *i, *curve)) return;
  Entity* e = need_entity(fn, surface);
  if (e == nullptr) return;
  // The curve is named by the record, by the old geometry's list, or by both.
  const zjhost::geo::OldEntity* old = zjhost::geo::find_old_entity(*surface);
  // Curve numbers start at 1. The lower test is needed for 0, which would pass the size test and
  // then index one before the start of the list.
  const bool in_list = old != nullptr && *i >= 1 && static_cast<std::size_t>(*i) <= (old->*list).size();
  // Record and list are tested separately, as their lengths may differ. With 2 records and 3 list
  // entries, curve 2 changes in both, curve 3 in the list only, and curve 4 is reported as misuse.
  if (*i >= 1 && *i <= record_count(*e, code)) {
    repoint(fn, *e, code, users, *i, *curve);
    touch(*e);
  } else if (!in_list) {
    zjhost::misuse(zjhost::kStrictNoRecord, "%s: no curve %d", fn, *i);
    return;
  }
  if (in_list)
    change_old_entity(*surface,
                      [&](zjhost::geo::OldEntity& o) { (o.*list)[static_cast<std::size_t>(*i - 1)] = *curve; });
}
}  // namespace

namespace zjhost::geo {
void set_old_surface_fields(tag_t surface, const OldSurfaceFields& fields) { fixups().fields[surface] = fields; }
// Copies fields and mesh data independently; where the source has none, the target keeps what it
// had. Inserting the target may rehash the map, which invalidates iterators but not references to
// elements, so it->second can still be read for the assignment.
void copy_old_surface_fields(tag_t from, tag_t to) {
  FixupStore& f = fixups();
  if (auto it = f.fields.find(from); it != f.fields.end()) f.fields[to] = it->second;
  if (auto it = f.meshes.find(from); it != f.meshes.end()) f.meshes[to] = it->second;
}
// The defining points are the curve's records of code kType8DefiningPoint.
void set_spline_points(tag_t curve, std::vector<SplinePoint> points) {
  const int code = kType8DefiningPoint;
  rm221(&curve, &code);
  // One record per point, seven reals in the order t, point x y z, tangent x y z. spline_points,
  // es0810 and es0820 rely on this order, so all four must change together.
  for (const SplinePoint& p : points)
    add_record(
        curve, code,
        Record{{Element::Real(p.t), Element::Real(p.point[0]), Element::Real(p.point[1]), Element::Real(p.point[2]),
                Element::Real(p.tangent[0]), Element::Real(p.tangent[1]), Element::Real(p.tangent[2])}});
}
// Reads back what set_spline_points stored, one point per record in record order; a curve without
// such records gives an empty vector.
std::vector<SplinePoint> spline_points(tag_t curve) {
  std::vector<SplinePoint> points;
  const int code = kType8DefiningPoint, first = 1, seven = 7;
  const int n = rm503(&curve, &code, nullptr);
  for (int i = 1; i <= n; ++i) {
    double v[7];
    // Record and element numbers count from 1 here, so first = 1 and seven = 7 fetch the whole
    // record.
    rm423(&curve, &code, &i, &first, &seven, v);
    SplinePoint p;
    p.t = v[0];
    std::copy(v + 1, v + 4, p.point);
    std::copy(v + 4, v + 7, p.tangent);
    points.push_back(p);
  }
  return points;
}
// Replaces both lists whole and makes the mesh entry when needed; the corner derivatives are left
// alone.
void set_mesh_params(tag_t surface, std::vector<double> u, std::vector<double> v) {
  fixups().meshes[surface].u = std::move(u);
  fixups().meshes[surface].v = std::move(v);
}
// The [] lookup makes an empty mesh entry for a surface that has none. Such an entry still saves
// as null, and its corners still read as 1.0.
std::vector<double> mesh_u_params(tag_t surface) { return fixups().meshes[surface].u; }
std::vector<double> mesh_v_params(tag_t surface) { return fixups().meshes[surface].v; }
// The indices are not checked or shifted: es2417 and es2418 find the pair only under the same i
// and j.
void set_mesh_derivatives(tag_t surface, int i, int j, double du, double dv) {
  fixups().meshes[surface].corners[{i, j}] = {du, dv};
}
}  // namespace zjhost::geo

// The result is set to 0 before enter is asked, so the caller gets a defined value even when the
// call ends early. The other readers with output arguments do the same.
void es1612(const tag_t* surface, double* value) {
  *value = 0.0;
  if (zjhost::enter("es1612", *surface)) return;
  *value = fields_of(*surface).value12;
}
void es1614(const tag_t* surface, int* value) {
  *value = 0;
  if (zjhost::enter("es1614", *surface)) return;
  *value = fields_of(*surface).value14;
}
int es1615(const tag_t* surface) {
  // When enter supplies a status, that status is the function's result in place of the flag.
  if (auto st = zjhost::enter("es1615", *surface)) return *st;
  return fields_of(*surface).flag15;
}
// The box comes from the old entity data, not from the surface fields, so a surface made by es7100
// gives back the box passed there. Without old geometry all four values are 0.
void es1616(const tag_t* surface, double box[4]) {
  std::fill(box, box + 4, 0.0);
  if (zjhost::enter("es1616", *surface)) return;
  if (const zjhost::geo::OldEntity* e = zjhost::geo::find_old_entity(*surface)) std::copy(e->box, e->box + 4, box);
}
void es1813(const tag_t* surface, double* value) {
  *value = 0.0;
  if (zjhost::enter("es1813", *surface)) return;
  *value = fields_of(*surface).sphere_value;
}
void es2311(const tag_t* surface, double* value) {
  *value = 0.0;
  if (zjhost::enter("es2311", *surface)) return;
  *value = fields_of(*surface).blend[0];
}
void es2312(const tag_t* surface, double* value) {
  *value = 0.0;
  if (zjhost::enter("es2312", *surface)) return;
  *value = fields_of(*surface).blend[1];
}

// The curve is replaced, never added: a number beyond both the records and the list is misuse.
void es1646(const tag_t* surface, const int* i, const tag_t* curve) {
  repoint_net("es1646", surface, i, curve, kDefiningCurves, kDefiningUsers, &zjhost::geo::OldEntity::defining);
}
// Only the curve changes; its parameter in the mesh data stays until es2429 rewrites it.
void es2426(const tag_t* surface, const int* i, const tag_t* curve) {
  repoint_net("es2426", surface, i, curve, kMeshUCurves, kMeshUUsers, &zjhost::geo::OldEntity::u_curves);
}
void es2427(const tag_t* surface, const int* i, const tag_t* curve) {
  repoint_net("es2427", surface, i, curve, kMeshVCurves, kMeshVUsers, &zjhost::geo::OldEntity::v_curves);
}

namespace {
// Numbers count from 1 and anything outside the list reads as 0.0: for {0, 0.5, 1}, i = 2 gives
// 0.5, while i = 0 and i = 4 give 0.
double nth_param(const std::vector<double>& v, int i) {
  return i >= 1 && static_cast<std::size_t>(i) <= v.size() ? v[static_cast<std::size_t>(i - 1)] : 0.0;
}
// Grows the list with zeros up to i: setting number 3 to 0.9 in {0.2} gives {0.2, 0, 0.9}. Numbers
// below 1 are ignored.
void set_nth_param(std::vector<double>& v, int i, double value) {
  if (i < 1) return;
  if (v.size() < static_cast<std::size_t>(i)) v.resize(static_cast<std::size_t>(i), 0.0);
  v[static_cast<std::size_t>(i - 1)] = value;
}
// A corner nobody set reads as (1, 1), not (0, 0), whether the whole mesh entry or just this
// corner is missing.
std::pair<double, double> corner(tag_t surface, int i, int j) {
  auto it = fixups().meshes.find(surface);
  if (it == fixups().meshes.end()) return {1.0, 1.0};
  auto c = it->second.corners.find({i, j});
  return c == it->second.corners.end() ? std::pair<double, double>{1.0, 1.0} : c->second;
}
}  // namespace

void es2414(const tag_t* surface, const int* i, double* u) {
  *u = 0.0;
  if (zjhost::enter("es2414", *surface, *i)) return;
  auto it = fixups().meshes.find(*surface);
  if (it != fixups().meshes.end()) *u = nth_param(it->second.u, *i);
}
// The higher number of each pair, es2414 and es2429, works on u; es2413 and es2428 work on v.
void es2413(const tag_t* surface, const int* i, double* v) {
  *v = 0.0;
  if (zjhost::enter("es2413", *surface, *i)) return;
  auto it = fixups().meshes.find(*surface);
  if (it != fixups().meshes.end()) *v = nth_param(it->second.v, *i);
}
// Makes the mesh entry if there is none and may lengthen the list. The new value is what
// mesh_params_value writes to a saved part.
void es2429(const tag_t* surface, const int* i, const double* u) {
  if (zjhost::enter("es2429", *surface, *i, *u)) return;
  set_nth_param(fixups().meshes[*surface].u, *i, *u);
}
void es2428(const tag_t* surface, const int* i, const double* v) {
  if (zjhost::enter("es2428", *surface, *i, *v)) return;
  set_nth_param(fixups().meshes[*surface].v, *i, *v);
}
// Gives the first half of the corner pair, es2418 the second. An unset corner gives 1.0; 0.0 is
// left when enter ends the call early.
void es2417(const tag_t* surface, const int* i, const int* j, double* du) {
  *du = 0.0;
  if (zjhost::enter("es2417", *surface, *i, *j)) return;
  *du = corner(*surface, *i, *j).first;
}
void es2418(const tag_t* surface, const int* i, const int* j, double* dv) {
  *dv = 0.0;
  if (zjhost::enter("es2418", *surface, *i, *j)) return;
  *dv = corner(*surface, *i, *j).second;
}

int es0830(const tag_t* curve) {
  if (auto st = zjhost::enter("es0830", *curve)) return *st;
  const int code = kType8DefiningPoint;
  return rm503(curve, &code, nullptr);
}
void es0810(const tag_t* curve, const int* i, double* t, double point[3], double tangent[3]) {
  *t = 0.0;
  std::fill(point, point + 3, 0.0);
  std::fill(tangent, tangent + 3, 0.0);
  if (zjhost::enter("es0810", *curve, *i)) return;
  const int code = kType8DefiningPoint, first = 1, seven = 7;
  // A number out of range is not reported here: the caller gets zeros. es0820 reports the same
  // case as misuse.
  if (*i < 1 || *i > rm503(curve, &code, nullptr)) return;
  double v[7];
  rm423(curve, &code, i, &first, &seven, v);
  *t = v[0];
  std::copy(v + 1, v + 4, point);
  std::copy(v + 4, v + 7, tangent);
}
// Overwrites an existing point in place and cannot append one; set_spline_points sets the number
// of points.
void es0820(const tag_t* curve, const int* i, const double* t, const double point[3], const double tangent[3]) {
  if (zjhost::enter("es0820", *curve, *i, *t)) return;
  const int code = kType8DefiningPoint, first = 1, seven = 7;
  if (*i < 1 || *i > rm503(curve, &code, nullptr)) {
    zjhost::misuse(zjhost::kStrictNoRecord, "es0820: no defining point %d", *i);
    return;
  }
  const double v[7] = {*t, point[0], point[1], point[2], tangent[0], tangent[1], tangent[2]};
  rm433(curve, &code, i, &first, &seven, v);
}

// The new surface takes its part and subtype from the old one, its type, box and sense from the
// arguments, and its frame from copy_surface_frame. The matrix is only noted as given or null, and
// the remaining values are only passed to enter_j.
void es7100(const tag_t* old, const int* type, const double box[4], const double* matrix, const int* sense,
            const int* value, const int* flags, const int* word1, const int* word2, tag_t* created) {
  *created = NULL_TAG;
  if (zjhost::enter_j("es7100", *old, *type, box[0], box[1], box[2], box[3], matrix != nullptr, *sense, *value, *flags,
                      *word1, *word2))
    return;
  Entity* e = need_entity("es7100", old);
  if (e == nullptr || !valid_type("es7100", *type)) return;
  // Read out before create_entity, since adding an entity may move the stored ones and leave e
  // dangling.
  const tag_t rm_part = e->rm_part_;
  const int subtype = e->subtype_;
  *created = create_entity(rm_part, *type, subtype);
  zjhost::geo::OldEntity n;
  std::copy(box, box + 4, n.box);
  n.sense = *sense;
  zjhost::geo::set_old_entity(*created, n);
  zjhost::geo::copy_surface_frame(*old, *created);
}

// The end points are only passed to enter_j; the line entity itself does not hold them. Without a
// part to create in, the result stays NULL_TAG.
void es07l(const double from[2], const double to[2], tag_t* line) {
  *line = NULL_TAG;
  if (zjhost::enter_j("es07l", from[0], from[1], to[0], to[1])) return;
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part != NULL_TAG) *line = create_entity(rm_part, kLineType, kParamLineSubtype);
}
// Edges are built in steps: this call makes one in the curve's part with its curve, line and
// sense, es7206 links it to the next edge, and es7102 hangs the first edge on a surface.
void es7200(const tag_t* curve, const tag_t* line, const int* sense, tag_t* edge) {
  *edge = NULL_TAG;
  if (zjhost::enter_j("es7200", *curve, *line, *sense)) return;
  Entity* c = need_entity("es7200", curve);
  if (c == nullptr) return;
  *edge = create_entity(c->rm_part_, kEdgeType, 0);
  zjhost::geo::OldEntity e;
  e.curve = *curve;
  e.second_curve = *line;
  e.sense = *sense;
  zjhost::geo::set_old_entity(*edge, e);
}
void es7206(const tag_t* edge, const tag_t* next) {
  if (zjhost::enter("es7206", *edge, *next)) return;
  if (need_entity("es7206", edge) == nullptr) return;
  change_old_entity(*edge, [&](zjhost::geo::OldEntity& o) { o.next = *next; });
}
// Replaces the curve given to es7200; the line, sense and next link stay.
void es7204(const tag_t* edge, const tag_t* member) {
  if (zjhost::enter("es7204", *edge, *member)) return;
  if (need_entity("es7204", edge) == nullptr) return;
  change_old_entity(*edge, [&](zjhost::geo::OldEntity& o) { o.curve = *member; });
}
// Each call appends a loop, so calling twice with the same edge gives two entries, and loops keep
// the order of the calls.
void es7102(const tag_t* surface, const int* kind, const tag_t* first_edge) {
  if (zjhost::enter("es7102", *surface, *kind, *first_edge)) return;
  if (need_entity("es7102", surface) == nullptr) return;
  change_old_entity(*surface, [&](zjhost::geo::OldEntity& o) { o.loops.emplace_back(*kind, *first_edge); });
}

void k7410(const tag_t* curve, tag_t* copy) {
  *copy = NULL_TAG;
  if (zjhost::enter("k7410", *curve)) return;
  // This pointer may be used only until create_entity below; part, type and subtype are therefore
  // copied out as well as the records.
  const Entity* c = need_entity("k7410", curve);
  if (c == nullptr) return;
  // Gather first: creating the copy may move the store's entities.
  std::vector<std::pair<int, Record>> records = plain_record_copies(*c);
  const tag_t rm_part = c->rm_part_;
  const int type = c->type_, subtype = c->subtype_;
  *copy = create_entity(rm_part, type, subtype);
  for (auto& [code, record] : records) add_record(*copy, code, std::move(record));
  zjhost::geo::copy_old_geometry(*curve, *copy);
  zjhost::evc::set_curve(*copy, zjhost::evc::curve(*curve));
  if (const zjhost::evc::OldCurve* o = zjhost::geo::find_old_curve(*curve)) {
    // Copied first because find_old_curve points into stored data, which adding the entry for the
    // copy may move.
    const zjhost::evc::OldCurve kept = *o;
    zjhost::evc::set_old_curve(*copy, kept);
  }
}

// Straight-line distance between two points: (0, 0, 0) and (3, 4, 0) give the root of 9 + 16,
// which is 5.
double h300(const double a[3], const double b[3]) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// This routine and those after it only hand their arguments to enter_j and change nothing on the
// surface themselves. The result is dropped because no work follows that it could skip. Pointers
// are read without a null test, so each must be valid.
void k72191(const double box[4], const tag_t* surface) {
  zjhost::enter_j("k72191", box[0], box[1], box[2], box[3], *surface);
}
void k72192(const double box[4], const tag_t* surface) {
  zjhost::enter_j("k72192", box[0], box[1], box[2], box[3], *surface);
}
void k72193(const double box[4], const int* end, const tag_t* surface) {
  zjhost::enter_j("k72193", box[0], box[1], box[2], box[3], *end, *surface);
}
void k72194(const double box[4], const int* end, const tag_t* surface) {
  zjhost::enter_j("k72194", box[0], box[1], box[2], box[3], *end, *surface);
}
void k72195(const double box[4], const tag_t* surface) {
  zjhost::enter_j("k72195", box[0], box[1], box[2], box[3], *surface);
}
void k72196(const double box[4], const tag_t* surface) {
  zjhost::enter_j("k72196", box[0], box[1], box[2], box[3], *surface);
}
void k72197(const double box[4], const tag_t* surface) {
  zjhost::enter_j("k72197", box[0], box[1], box[2], box[3], *surface);
}
// Arrays are passed element by element, so the values go in a fixed order: profile, four box
// values, three vector values, surface.
void k72201(const tag_t* profile, const double box[4], const double vector[3], const tag_t* surface) {
  zjhost::enter_j("k72201", *profile, box[0], box[1], box[2], box[3], vector[0], vector[1], vector[2], *surface);
}
void k72202(const tag_t* profile, const double box[4], const double vector[3], const tag_t* surface) {
  zjhost::enter_j("k72202", *profile, box[0], box[1], box[2], box[3], vector[0], vector[1], vector[2], *surface);
}
void k72211(const tag_t* curve1, const tag_t* curve2, const int* code, const tag_t* surface) {
  zjhost::enter_j("k72211", *curve1, *curve2, *code, *surface);
}
void k72212(const tag_t* curve1, const tag_t* curve2, const int* code, const tag_t* surface) {
  zjhost::enter_j("k72212", *curve1, *curve2, *code, *surface);
}
void k72214(const tag_t* curve1, const tag_t* curve2, const int* code, const tag_t* surface) {
  zjhost::enter_j("k72214", *curve1, *curve2, *code, *surface);
}
// Takes one curve where k72211, k72212 and k72214 take two, so its values start with curve2.
void k72215(const tag_t* curve2, const int* code, const tag_t* surface) {
  zjhost::enter_j("k72215", *curve2, *code, *surface);
}
void k72231(const tag_t* curve1, const tag_t* surface) { zjhost::enter_j("k72231", *curve1, *surface); }
void k72232(const tag_t* curve1, const tag_t* surface) { zjhost::enter_j("k72232", *curve1, *surface); }
