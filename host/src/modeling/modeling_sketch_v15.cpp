// Old sketch services of the pre-V15 sketch conversion: element kinds and states,
// dimension members and their point tags, sketch frames, element creation and the
// plane maths of sketches.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/saved_state.h"
#include "zjhost/views.h"

namespace Orv {
OM::ClassId SKETCH_line_slope_varClassId = zjhost::register_host_class("Orv::SKETCH_line_slope_var", "Orv::RM_entity");
OM::ClassId SKETCH_arc_radius_varClassId = zjhost::register_host_class("Orv::SKETCH_arc_radius_var", "Orv::RM_entity");
OM::ClassId SKETCH_1_var_equClassId = zjhost::register_host_class("Orv::SKETCH_1_var_equ", "Orv::RM_entity");
OM::ClassId SKETCH_geo_equClassId = zjhost::register_host_class("Orv::SKETCH_geo_equ", "Orv::RM_entity");
}  // namespace Orv

namespace {
// An element that has no entry reads as state 0, zero words and null geometry, the same values as
// these defaults, so readers need not tell the two apart.
struct Element {
  int state = 0;
  int words[2] = {0, 0};
  tag_t geometry = NULL_TAG;
};
struct MemberPoints {
  int layout = 0;
  std::vector<tag_t> tags;
};
// The keys differ by table: members is keyed by the geometry that a caller passes as a handle,
// points by the member, and frames by the sketch.
struct Store {
  std::map<tag_t, Element> elements;
  std::map<tag_t, std::vector<zjhost::sketch::Member>> members;
  std::map<tag_t, MemberPoints> points;
  std::map<tag_t, std::array<double, 9>> frames;
  std::map<tag_t, int> old_sketch_counts;
};
Store& store() {
  static auto* s = new Store;
  return *s;
}
// The class id is defined earlier in this file, so it is initialised before this line uses it.
// Type 82 is also the type es8200 gives the entities it creates.
[[maybe_unused]] const bool kRegistered =
    (zjhost::rm::set_class_entity_type(Orv::SKETCH_geo_equClassId, 82, 0),
     zjhost::register_reset_hook("old sketches", [] { store() = Store{}; }), true);
constexpr int kKindCode = 153536;
constexpr int kOldItemCode = 134429955;
}  // namespace

// The two answers come from different places: the kind from the records of the entity, the state
// from the store that es8221 and set_element fill. Both are zero when nothing is found or enter
// ends the call.
void es8219(const tag_t* element, int* kind, int* state) {
  *kind = *state = 0;
  if (zjhost::enter("es8219", *element)) return;
  int n = 0;
  const int one = 1, two = 2;
  // The item under kKindCode, which es8200 writes, takes precedence. The old item is consulted
  // when that one is absent, and its record length must be at least 2 before the kind is read from
  // it.
  if (rm503(element, &kKindCode, &n) > 0) {
    rm402(element, &kKindCode, &one, &one, kind);
  } else if (rm503(element, &kOldItemCode, &n) > 0 && RM_ask_record_length(*element, kOldItemCode, 1) >= 2) {
    rm422(element, &kOldItemCode, &one, &two, &one, kind);
  }
  auto it = store().elements.find(*element);
  if (it != store().elements.end()) *state = it->second.state;
}
void es8221(const tag_t* element, const int* state) {
  if (zjhost::enter("es8221", *element, *state)) return;
  // An element not yet in the store gets an entry here, with zero words and null geometry. An
  // existing entry keeps its words and geometry.
  store().elements[*element].state = *state;
}
void es8223(const tag_t* element, int words[2]) {
  // Cleared before enter, so an early return or an unknown element leaves zeros and not the
  // caller's old values.
  words[0] = words[1] = 0;
  if (zjhost::enter("es8223", *element)) return;
  auto it = store().elements.find(*element);
  if (it == store().elements.end()) return;
  words[0] = it->second.words[0];
  words[1] = it->second.words[1];
}
void es8217(const tag_t* element, tag_t* geometry) {
  *geometry = NULL_TAG;
  if (zjhost::enter("es8217", *element)) return;
  auto it = store().elements.find(*element);
  if (it != store().elements.end()) *geometry = it->second.geometry;
}
void estc12(const tag_t* sketch, double frame[9]) {
  // Identity by default: the indexes divisible by 4, which are 0, 4 and 8, form the diagonal of
  // the 3 by 3 frame.
  for (int i = 0; i < 9; ++i) frame[i] = i % 4 == 0 ? 1.0 : 0.0;
  if (zjhost::enter("estc12", *sketch)) return;
  auto it = store().frames.find(*sketch);
  if (it != store().frames.end()) std::copy(it->second.begin(), it->second.end(), frame);
}
void estc30(const tag_t* entity, const int* mode) { zjhost::enter_j("estc30", *entity, *mode); }

// Creates an element entity in the part of the sketch and stores its kind where es8219 looks
// first. The remaining arguments appear just in the call record. The element stays null when
// enter_j ends the call or the sketch has no rm part.
void es8200(const int* kind, const int* a, const tag_t* sketch, const int* b, const int* c, const tag_t* curve,
            const int* d, const int* e, tag_t* element) {
  *element = NULL_TAG;
  if (zjhost::enter_j("es8200", *kind, *a, *sketch, *b, *c, *curve, *d, *e)) return;
  const tag_t rm_part = zjhost::rm_part_of(PART_ask_part_of_object(*sketch));
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es8200: sketch %u is no entity", *sketch);
    return;
  }
  *element = zjhost::rm::create_entity(rm_part, 82, 0);
  const int one = 1;
  rm202(element, &kKindCode, &one, kind);
}

// Lists the members set for a geometry into three parallel arrays. The handle is an int that
// carries the geometry's tag.
void du161(const int* handle, const int* capacity, int* count, tag_t* members, int* end_codes, int* end_flags) {
  *count = 0;
  if (zjhost::enter("du161", *handle)) return;
  auto it = store().members.find(static_cast<tag_t>(*handle));
  if (it == store().members.end()) return;
  for (const auto& m : it->second) {
    // The caller's capacity bounds the copy, and count tells how many were written, not how many
    // exist: three members with a capacity of 2 give a count of 2.
    if (*count >= *capacity) break;
    members[*count] = m.tag;
    end_codes[*count] = m.end_code;
    end_flags[*count] = m.end_flag;
    ++*count;
  }
}
void es8319a(const tag_t* member, int* layout) {
  *layout = 0;
  if (zjhost::enter("es8319a", *member)) return;
  auto it = store().points.find(*member);
  if (it != store().points.end()) *layout = it->second.layout;
}
// The ten slots are set to null first, so those past count are null. At most ten tags are copied:
// of twelve stored tags the first ten come back.
void es8319c(const tag_t* member, int* count, tag_t tags[10]) {
  *count = 0;
  std::fill(tags, tags + 10, NULL_TAG);
  if (zjhost::enter("es8319c", *member)) return;
  auto it = store().points.find(*member);
  if (it == store().points.end()) return;
  for (tag_t t : it->second.tags) {
    if (*count == 10) break;
    tags[(*count)++] = t;
  }
}

// Scales x and y by the single value frame_value points at and drops z: (2, 3, 9) with 0.5 gives
// (1, 1.5).
void tol21b(const double point[3], const double* frame_value, double out[2]) {
  out[0] = out[1] = 0.0;
  if (zjhost::enter("tol21b")) return;
  out[0] = point[0] * *frame_value;
  out[1] = point[1] * *frame_value;
}
// Gives the counterclockwise turn from a to b in radians. From 3π/2 to π/2 the difference is -π,
// which becomes π.
double tol53b(const double* a, const double* b) {
  if (zjhost::enter("tol53b")) return 0.0;
  double d = std::fmod(*b - *a, 2 * M_PI);
  // fmod keeps the sign of its first operand, so a negative remainder needs one full turn added.
  if (d < 0) d += 2 * M_PI;
  return d;
}
double h201(const double a[3], const double b[3]) {
  if (zjhost::enter("h201")) return 0.0;
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
// Projects a point onto the line through a and b, which is not limited to the piece between them.
// For point (3,4), a (0,0) and b (2,0), t is 6/4 = 1.5 and the result is (3,0), beyond b.
void h400(const double point[2], const double a[2], const double b[2], double out[2]) {
  out[0] = a[0];
  out[1] = a[1];
  if (zjhost::enter("h400")) return;
  const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
  // Coinciding points define no direction, so out keeps the value of a set above and the division
  // by zero is avoided.
  if (len2 == 0.0) return;
  const double t = ((point[0] - a[0]) * dx + (point[1] - a[1]) * dy) / len2;
  out[0] = a[0] + t * dx;
  out[1] = a[1] + t * dy;
}
// The angle in radians from the x axis, between -π and π; (0,1) gives π/2 and (0,-1) gives -π/2.
double h053(const double v[2]) {
  if (zjhost::enter("h053")) return 0.0;
  return std::atan2(v[1], v[0]);
}

void es2608(const tag_t* member, int* count) {
  *count = 0;
  // An answer supplied through enter becomes the count and takes precedence over the stored one.
  if (auto st = zjhost::enter("es2608", *member)) {
    *count = *st;
    return;
  }
  auto it = store().old_sketch_counts.find(*member);
  if (it != store().old_sketch_counts.end()) *count = it->second;
}

namespace zjhost::sketch {
void set_old_sketch_count(tag_t member, int count) { store().old_sketch_counts[member] = count; }
// Overwrites the whole entry, unlike es8221, which changes the state alone.
void set_element(tag_t element, int state, int word1, int word2, tag_t geometry) {
  Element& e = store().elements[element];
  e.state = state;
  e.words[0] = word1;
  e.words[1] = word2;
  e.geometry = geometry;
}
// Reads the store directly, without the zjhost::enter call that es8219 makes.
int element_state(tag_t element) {
  auto it = store().elements.find(element);
  return it == store().elements.end() ? 0 : it->second.state;
}
void set_members(tag_t geometry, std::vector<Member> members) { store().members[geometry] = std::move(members); }
void set_member_points(tag_t member, int layout, std::vector<tag_t> tags) {
  store().points[member] = MemberPoints{layout, std::move(tags)};
}
// The nine values are copied, so the caller's array may go away after the call.
void set_frame(tag_t sketch, const double frame[9]) {
  std::array<double, 9> f;
  std::copy(frame, frame + 9, f.begin());
  store().frames[sketch] = f;
}
}  // namespace zjhost::sketch

// Linear constraints of sketches.
Orv::OM::ClassId LinearConstraintClassId = zjhost::register_host_class("Orv::LinearConstraint", "Orv::RM_entity");
// An answer from enter is taken as it is; otherwise the object's class is tested. A null tag or
// one without an object gives false.
logical CONSTRAINT_is_linear(tag_t object) {
  if (auto st = zjhost::enter("CONSTRAINT_is_linear", object)) return *st != 0;
  const Orv::OM::Object* o = object == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(object);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), LinearConstraintClassId);
}
// Tests whether a point lies within the length tolerance of a constraint's line, measured in a
// view. Both ends of the line are mapped into the view while the point is used as given, so the
// caller must pass it in view coordinates.
logical CONSTRAINT_is_point_on_line(tag_t constraint, tag_t view, const double point[3]) {
  if (auto st = zjhost::enter("CONSTRAINT_is_point_on_line", constraint, view)) return *st != 0;
  double line[6];
  ES_ask_coordinates_of_line(constraint, line);
  double s[3], e[3];
  MAP_model_point_to_drawing_view(view, line, s);
  MAP_model_point_to_drawing_view(view, line + 3, e);
  double d[3], v[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = e[i] - s[i];
    v[i] = point[i] - s[i];
  }
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // t is not clamped, so the line counts as endless. If both ends map to the same place, t is 0
  // and the distance to that place is measured.
  const double t = dd > 0.0 ? (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd : 0.0;
  double dist2 = 0.0;
  // Sums the squares of what is left beside the line. With d = (2,0,0) and v = (5,0.001,0), t is
  // 10/4 = 2.5 and the remainder (0,0.001,0) gives 0.000001.
  for (int i = 0; i < 3; ++i) dist2 += (v[i] - t * d[i]) * (v[i] - t * d[i]);
  const double tol = EQ_ask_length_tolerance();
  // Comparing squares avoids the root; a distance equal to the tolerance still counts as on the
  // line.
  return dist2 <= tol * tol;
}

// What a saved part holds of an old sketch element beside its records: the state
// es8221 gave it (its words and geometry are what the host reads from the sketch).
namespace {
// State 0 gives an empty value, which loses nothing because a missing entry also reads as state 0.
zjhost::saved::json write_element_state(tag_t t, const zjhost::saved::Codec&) {
  auto it = store().elements.find(t);
  return it == store().elements.end() || it->second.state == 0 ? zjhost::saved::json() : zjhost::saved::json(it->second.state);
}
// Restores the state alone, creating the entry if needed and leaving its words and geometry as
// they are.
void read_element_state(tag_t t, const zjhost::saved::json& v, const zjhost::saved::Codec&) {
  store().elements[t].state = zjhost::saved::as_int(v, "sketch_element_state");
}
[[maybe_unused]] const bool kSavedElementStates = zjhost::saved::add_member(
    zjhost::saved::Scope::item, {"sketch_element_state", write_element_state, read_element_state});
}  // namespace
