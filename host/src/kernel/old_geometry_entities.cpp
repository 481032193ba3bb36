// Entity services of the old geometry routines: subtypes, the system data entity,
// matrices of faces and arcs and their copies, and 2-D point lists.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zjhost/evaluators.h"

#include "rm/rm_internal.h"
#include "rm/rm_move_hooks.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm_codes.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "old_geometry_internal.h"

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT

namespace {
zjhost::kernel::MatrixValuesHook matrix_values_hook = nullptr;  // set at load
constexpr int kMatrixLink = 73665;
constexpr int kPointPairs = 202643200;
}  // namespace

int es0002(const tag_t* entity) {
  if (auto st = zjhost::enter("es0002", entity)) return *st;
  const Entity* e = need_entity("es0002", entity);
  return e == nullptr ? 0 : e->subtype_;
}

void es5353() {
  if (auto st = zjhost::enter_j("es5353")) return;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "es5353: no work part");
    return;
  }
  create_entity(rm_part, 53, 32);
}

tag_t es7111(const tag_t* entity) {
  if (auto st = zjhost::enter("es7111", entity)) return NULL_TAG;
  Entity* e = need_entity("es7111", entity);
  if (e == nullptr || record_count(*e, kMatrixLink) < 1) return NULL_TAG;
  tag_t link = NULL_TAG;
  const int code = kMatrixLink, one = 1;
  rm424(entity, &code, &one, &link);
  return link;
}

void es0730(const tag_t* list, int* count) {
  if (count != nullptr) *count = 0;
  if (auto st = zjhost::enter("es0730", list)) return;
  if (!need_args("es0730", {list, count})) return;
  const int code = kPointPairs;
  rm503(list, &code, count);
}

void es0710(const tag_t* list, const int* i, double entry[5]) {
  for (int k = 0; k < 5; ++k) entry[k] = 0.0;
  if (auto st = zjhost::enter("es0710", list, i)) return;
  if (!need_args("es0710", {list, i})) return;
  Entity* e = need_entity("es0710", list);
  if (e == nullptr || *i < 1 || *i > record_count(*e, kPointPairs)) return;
  const int code = kPointPairs, first = 1, five = 5;
  rm423(list, &code, i, &first, &five, entry);
}

void es0003(const tag_t* entity, int* layer) {
  const int word = 1;
  rmrdsp(entity, &word, layer);
}
void es0033(const tag_t* entity, const int* layer) {
  const int word = 1;
  rmwdsp(entity, &word, layer);
}
void es0004(const tag_t* entity, int* value) {
  const int word = 2;
  rmrdsp(entity, &word, value);
}
void es0034(const tag_t* entity, const int* value) {
  const int word = 2;
  rmwdsp(entity, &word, value);
}

logical RM_ask_alive_state(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_alive_state", entity)) return *st != 0;
  const Entity* e = lookup(entity);
  return e != nullptr && (e->state_ & 3) == 3;
}

namespace {
constexpr int kOldFaceType = 71;
constexpr int kPeriodicityCode = 663458;
std::unordered_map<tag_t, zjhost::geo::OldEntity>& old_entities() {
  static auto* m = new std::unordered_map<tag_t, zjhost::geo::OldEntity>;
  return *m;
}
[[maybe_unused]] const bool kOldReset =
    (zjhost::register_reset_hook("old geometry entities", [] { old_entities().clear(); }), true);
// The host keeps an old face's loops in topology records of the face that no keep
// list names, so a replacement moves them to the successor with the other records;
// here they are kept beside the records and go with the first record move from the
// condemned face, after any loops the successor has.
void carry_loops(tag_t from, tag_t to, int) {
  const Entity* e = zjhost::rm::find_entity(from);
  if (e == nullptr || (e->state() & 3) != RM_STATE_CONDEMNED) return;
  auto it = old_entities().find(from);
  if (it == old_entities().end() || it->second.loops.empty()) return;
  std::vector<std::pair<int, tag_t>> loops = std::move(it->second.loops);
  it->second.loops.clear();
  auto& kept = old_entities()[to].loops;
  kept.insert(kept.end(), loops.begin(), loops.end());
}
[[maybe_unused]] const bool kLoopsMove =
    (zjhost::rm::detail::register_move_hook("old face loops", &carry_loops), true);
// Entities whose periodicity es7104 wrote.
std::unordered_map<tag_t, bool>& periodicity_written() {
  static auto* m = new std::unordered_map<tag_t, bool>;
  return *m;
}
[[maybe_unused]] const bool kPeriodicityReset =
    (zjhost::register_reset_hook("old periodicity records", [] { periodicity_written().clear(); }), true);
const zjhost::geo::OldEntity& old_entity(tag_t entity) {
  static const zjhost::geo::OldEntity kNone;
  auto it = old_entities().find(entity);
  return it == old_entities().end() ? kNone : it->second;
}
}  // namespace

namespace zjhost::geo {
void set_old_entity(tag_t entity, const OldEntity& data) {
  old_entities()[entity] = data;
  // An old arc's centre and radius are its evaluator data.
  zjhost::ev::set_old_data(entity, std::vector<double>(data.arc, data.arc + 4));
}
void copy_old_geometry(tag_t from, tag_t to) {
  // Copied before they are stored: storing may move the originals.
  if (const OldEntity* o = find_old_entity(from)) {
    const OldEntity kept = *o;
    set_old_entity(to, kept);
  }
  if (const std::vector<double>* d = zjhost::ev::find_old_data(from)) zjhost::ev::set_old_data(to, *d);
  if (const zjhost::evc::Conic* k = zjhost::evc::conic(from)) zjhost::evc::set_conic(to, *k);
}
}  // namespace zjhost::geo

// ---------------------------------------------------------------------------
// Copies of matrices
// ---------------------------------------------------------------------------
namespace {
// Whether a record of an entity is the back-reference of a link another entity holds
// (the users of a matrix are such). A link waiting for its mirror counts as one when
// its code is a back-link code and its partner's is not.
bool back_reference(int code, const Record& r) {
  if (r.partner == 0) return false;
  if (r.ends_ != 0) {
    const LinkEnd& end = store().ends[r.ends_];
    if (end.mate != 0) return end.back;
  }
  return (code & kCodeBackLink) != 0 && (r.partner & kCodeBackLink) == 0;
}

// Texts and links of a kept member as they are: a value handed from one entity to
// another of the same part.
class SamePart : public zjhost::saved::Codec {
 public:
  zjhost::saved::json link(tag_t t) const override { return t; }
  tag_t tag(const zjhost::saved::json& link) const override {
    if (!link.is_number_unsigned()) throw zjhost::saved::BadValue("not a tag");
    return link.get<tag_t>();
  }
  zjhost::saved::json text(const std::string& s) const override { return s; }
  std::string text(const zjhost::saved::json& j) const override {
    if (!j.is_string()) throw zjhost::saved::BadValue("not a text");
    return j.get<std::string>();
  }
};

// Gives `to` every value the families keep of `from` beside its records.
void copy_kept_members(tag_t from, tag_t to) {
  const SamePart codec;
  for (const zjhost::saved::Member& member : zjhost::saved::members(zjhost::saved::Scope::item)) {
    zjhost::saved::json value = member.write(from, codec);
    if (value.is_null()) continue;
    try {
      member.read(to, value, codec);
    } catch (const zjhost::saved::BadValue&) {
      // A value its own family will not take for another entity stays with the original.
    }
  }
}
}  // namespace

// The copy is the same surface over the same definition: its own records (the links
// it holds, to its defining curves say, name the same entities, which gain the copy as
// a user), its display, its old geometry and the data the families keep beside it.
// Its users and the links others hold to it stay with the original.
void k710c(const tag_t* matrix, tag_t* copy) {
  if (copy != nullptr) *copy = NULL_TAG;
  if (auto st = zjhost::enter("k710c", matrix)) return;
  if (!need_args("k710c", {matrix, copy})) return;
  const Entity* m = need_entity("k710c", matrix);
  if (m == nullptr) return;
  // Gather first: creating the copy may move the store's entities. The records are
  // read where they lie, removed ones skipped: copying leaves the matrix's records as
  // they are, so that copies made one after another as users leave it cost no
  // compaction of its users each.
  std::vector<std::pair<int, Record>> records;
  for (const CodeRecords& a : m->codes_) {
    for (const Record& r : a.records) {
      if (r.dead_ || back_reference(a.code, r)) continue;
      Record c;
      c.elements = r.elements;
      c.partner = r.partner;
      records.emplace_back(a.code, std::move(c));
    }
  }
  const tag_t rm_part = m->rm_part_;
  const int type = m->type_, subtype = m->subtype_;
  std::unique_ptr<std::array<int, RM_DISPLAY_WORDS>> display;
  if (m->display_) display = std::make_unique<std::array<int, RM_DISPLAY_WORDS>>(*m->display_);
  *copy = create_entity(rm_part, type, subtype);
  Entity* c = lookup(*copy);
  if (c == nullptr) return;
  if (display) c->display_ = std::move(display);
  for (auto& [code, record] : records) add_record(*copy, code, std::move(record));
  zjhost::geo::copy_old_geometry(*matrix, *copy);
  if (periodicity_written().count(*matrix) != 0) periodicity_written()[*copy] = true;
  if (const zjhost::geo::AnalyticSurface* a = zjhost::geo::find_analytic_surface(*matrix)) {
    const zjhost::geo::AnalyticSurface kept = *a;
    zjhost::geo::analytic_surface_for_update(*copy) = kept;
  }
  zjhost::evc::copy_plane_scale(*matrix, *copy);
  zjhost::geo::copy_old_surface_fields(*matrix, *copy);
  zjhost::ev::copy_old_bsurface(*matrix, *copy);
  copy_kept_members(*matrix, *copy);
}

void es7141(const tag_t* matrix, double values[9]) {
  for (int i = 0; i < 9; ++i) values[i] = i % 4 == 0 ? 1.0 : 0.0;
  if (zjhost::enter("es7141", *matrix)) return;
  if (matrix_values_hook != nullptr) matrix_values_hook(*matrix, values);
}
void es7153(const tag_t* entity, double box[4]) {
  std::fill(box, box + 4, 0.0);
  if (zjhost::enter("es7153", *entity)) return;
  std::copy(old_entity(*entity).box, old_entity(*entity).box + 4, box);
}
void es1640(const tag_t* entity, const int* i, tag_t* defining) {
  *defining = NULL_TAG;
  if (zjhost::enter("es1640", *entity, *i)) return;
  const auto& d = old_entity(*entity).defining;
  if (*i >= 1 && static_cast<std::size_t>(*i) <= d.size()) *defining = d[static_cast<std::size_t>(*i - 1)];
}
void es1811(const tag_t* entity, double* value) {
  *value = 0.0;
  if (zjhost::enter("es1811", *entity)) return;
  *value = old_entity(*entity).limits[0];
}
void es1812(const tag_t* entity, double* value) {
  *value = 0.0;
  if (zjhost::enter("es1812", *entity)) return;
  *value = old_entity(*entity).limits[1];
}
void es7114(const tag_t* face, int* u_flag, double* u_period, int* v_flag, double* v_period) {
  *u_flag = *v_flag = 0;
  *u_period = *v_period = 0.0;
  if (zjhost::enter("es7114", *face)) return;
  // A face reads its surface's periodicity once es7104 wrote it there and not on the face.
  tag_t from = *face;
  if (periodicity_written().count(from) == 0) {
    Entity* e = lookup(from);
    tag_t surface = NULL_TAG;
    if (e != nullptr && e->type_ == kOldFaceType) {
      const std::vector<zjhost::rm::Record> links = zjhost::rm::records(from, kMatrixLink);
      if (!links.empty() && !links[0].elements.empty()) surface = links[0].elements[0].as_tag();
    }
    if (surface != NULL_TAG && periodicity_written().count(surface) != 0) from = surface;
  }
  const auto& e = old_entity(from);
  *u_flag = e.periodic[0];
  *v_flag = e.periodic[1];
  *u_period = e.periods[0];
  *v_period = e.periods[1];
}

void es7104(const tag_t* entity, const int* u_flag, const double* u_period, const int* v_flag,
            const double* v_period) {
  if (zjhost::enter("es7104", *entity, *u_flag, *u_period, *v_flag, *v_period)) return;
  if (need_entity("es7104", entity) == nullptr) return;
  auto& e = old_entities()[*entity];
  e.periodic[0] = *u_flag;
  e.periodic[1] = *v_flag;
  e.periods[0] = *u_period;
  e.periods[1] = *v_period;
  periodicity_written()[*entity] = true;
  if (zjhost::rm::records(*entity, kPeriodicityCode).empty())
    zjhost::rm::add_record(*entity, kPeriodicityCode,
                           zjhost::rm::Record{{zjhost::rm::Element::Int(*u_flag), zjhost::rm::Element::Real(*u_period),
                                               zjhost::rm::Element::Int(*v_flag), zjhost::rm::Element::Real(*v_period)}});
}

void es4311(const tag_t* surface, int* u_flag, int* v_flag) {
  *u_flag = *v_flag = 0;
  if (zjhost::enter("es4311", *surface)) return;
  const auto& e = old_entity(*surface);
  *u_flag = e.periodic[0];
  *v_flag = e.periodic[1];
}

int es0017(const tag_t* entity) { return static_cast<int>(zjhost::recorded_answer("es0017", 1, *entity)); }
void es7216(const tag_t* entity, tag_t* next) {
  *next = NULL_TAG;
  if (zjhost::enter("es7216", *entity)) return;
  *next = old_entity(*entity).next;
}

int ES_ask_entity_type(tag_t entity) {
  if (auto st = zjhost::enter("ES_ask_entity_type", entity)) return *st;
  const Entity* e = find_entity(entity);
  return e == nullptr ? 0 : e->type_;
}

bool ES_solid_is_a_face(tag_t entity) {
  if (auto st = zjhost::enter("ES_solid_is_a_face", entity)) return *st != 0;
  const Entity* e = find_entity(entity);
  return e != nullptr && e->type_ == 70 && e->subtype_ == 2;
}

// ---------------------------------------------------------------------------
// Old faces: trimming, loops and the curves of their edges
// ---------------------------------------------------------------------------
namespace {
zjhost::geo::OldEntity& old_entity_rw(tag_t entity) { return old_entities()[entity]; }
}  // namespace

int es7149(const tag_t* face) {
  if (auto st = zjhost::enter("es7149", *face)) return *st;
  return old_entity(*face).untrimmed;
}
void es7151(const tag_t* face, const int* untrimmed) {
  if (zjhost::enter("es7151", *face, *untrimmed)) return;
  old_entity_rw(*face).untrimmed = *untrimmed;
}
int es7130(const tag_t* face, const int* kind) {
  if (auto st = zjhost::enter("es7130", *face, *kind)) return 0;
  int n = 0;
  for (const auto& [k, edge] : old_entity(*face).loops) n += (*kind == 3 || k == *kind) ? 1 : 0;
  return n;
}
tag_t es7112(const tag_t* face, const int* kind, const int* i) {
  if (zjhost::enter("es7112", *face, *kind, *i)) return NULL_TAG;
  int n = 0;
  for (const auto& [k, edge] : old_entity(*face).loops)
    if ((*kind == 3 || k == *kind) && ++n == *i) return edge;
  return NULL_TAG;
}
tag_t es7215(const tag_t* edge) {
  if (zjhost::enter("es7215", *edge)) return NULL_TAG;
  return old_entity(*edge).curve;
}
tag_t es7212(const tag_t* edge) {
  if (zjhost::enter("es7212", *edge)) return NULL_TAG;
  return old_entity(*edge).second_curve;
}
int es0001(const tag_t* entity) {
  if (auto st = zjhost::enter("es0001", *entity)) return *st;
  const Entity* e = find_entity(*entity);
  return e == nullptr ? 0 : e->type_;
}
void es1650(const tag_t* face, double box[4]) {
  std::fill(box, box + 4, 0.0);
  if (zjhost::enter("es1650", *face)) return;
  std::copy(old_entity(*face).stored_box, old_entity(*face).stored_box + 4, box);
}
void es7154(const tag_t* face, const double box[4]) {
  if (zjhost::enter("es7154", *face)) return;
  std::copy(box, box + 4, old_entity_rw(*face).box);
}
void es0330(const tag_t* curve, double range[2]) {
  range[0] = range[1] = 0.0;
  if (zjhost::enter("es0330", *curve)) return;
  range[0] = old_entity(*curve).range[0];
  range[1] = old_entity(*curve).range[1];
}
void es2011(const tag_t* surface, double vector[3]) {
  std::fill(vector, vector + 3, 0.0);
  if (zjhost::enter("es2011", *surface)) return;
  std::copy(old_entity(*surface).vector, old_entity(*surface).vector + 3, vector);
}
void es6511(const tag_t* face, double* distance) {
  *distance = 0.0;
  if (zjhost::enter("es6511", *face)) return;
  *distance = old_entity(*face).offset;
}
int es1618(const tag_t* face) {
  if (auto st = zjhost::enter("es1618", *face)) return *st;
  return old_entity(*face).sense;
}
int es1630(const tag_t* entity) {
  if (auto st = zjhost::enter("es1630", *entity)) return 0;
  return static_cast<int>(old_entity(*entity).defining.size());
}
int es2430(const tag_t* surface) {
  if (auto st = zjhost::enter("es2430", *surface)) return 0;
  return static_cast<int>(old_entity(*surface).u_curves.size());
}
int es2431(const tag_t* surface) {
  if (auto st = zjhost::enter("es2431", *surface)) return 0;
  return static_cast<int>(old_entity(*surface).v_curves.size());
}
namespace {
tag_t nth(const std::vector<tag_t>& v, int i) {
  return i >= 1 && static_cast<std::size_t>(i) <= v.size() ? v[static_cast<std::size_t>(i - 1)] : NULL_TAG;
}
std::unordered_map<int, tag_t>& v9_tag_map() {
  static auto* m = new std::unordered_map<int, tag_t>;
  return *m;
}
[[maybe_unused]] const bool kV9MapReset =
    (zjhost::register_reset_hook("V9-to-V10 tag map", [] { v9_tag_map().clear(); }), true);
}  // namespace
tag_t es2411(const tag_t* surface, const int* i) {
  if (zjhost::enter("es2411", *surface, *i)) return NULL_TAG;
  return nth(old_entity(*surface).u_curves, *i);
}
tag_t es2412(const tag_t* surface, const int* i) {
  if (zjhost::enter("es2412", *surface, *i)) return NULL_TAG;
  return nth(old_entity(*surface).v_curves, *i);
}
void RM_modify_v9_to_v10_tag_map(int v9_id, tag_t entity) {
  if (zjhost::enter("RM_modify_v9_to_v10_tag_map", v9_id, entity)) return;
  v9_tag_map()[v9_id] = entity;
}
namespace zjhost::rm {
tag_t v9_tag_map_target(int v9_id) {
  auto it = v9_tag_map().find(v9_id);
  return it == v9_tag_map().end() ? NULL_TAG : it->second;
}
}  // namespace zjhost::rm
tag_t es7138(const tag_t* face, const int* i) {
  if (zjhost::enter("es7138", *face, *i)) return NULL_TAG;
  int n = 0;
  for (const auto& [k, edge] : old_entity(*face).loops)
    if (++n == *i) return edge;
  return NULL_TAG;
}
int es7115(const tag_t* face) {
  if (auto st = zjhost::enter("es7115", *face)) return *st;
  const double* box = old_entity(*face).box;
  return box[3] - box[2] + 1e-6 >= 6.283185307179586 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Edges of old faces: the sense of an edge along its loop
// ---------------------------------------------------------------------------
int es7213(const tag_t* edge) {
  if (auto st = zjhost::enter("es7213", *edge)) return *st;
  return old_entity(*edge).sense;
}

// ---------------------------------------------------------------------------
// Old geometry of entities as the text form keeps it
// ---------------------------------------------------------------------------
namespace zjhost::geo {
OldEntity& old_entity_for_update(tag_t entity) { return old_entities()[entity]; }
const OldEntity* find_old_entity(tag_t entity) {
  auto it = old_entities().find(entity);
  return it == old_entities().end() ? nullptr : &it->second;
}
}  // namespace zjhost::geo

void zjhost::kernel::set_matrix_values_hook(MatrixValuesHook hook) { matrix_values_hook = hook; }
