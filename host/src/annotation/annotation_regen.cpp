// Annotations of type-63 entities, note parameters and text colour, the arrowhead
// settings, and the annotation temporary data with the dimension routines of the
// regeneration data.
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {

// The defaults are the identity: scale 1, a unit 3x3 matrix and a zero origin. es0181 copies a
// default instance to its outputs, so changing these initialisers changes what an entity without a
// stored transform reports.
struct OccurrenceTransform {
  double scale = 1.0;
  std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> origin{0, 0, 0};
};

// Each table is keyed by tag, and a missing key means that nothing was recorded. Readers go
// through find rather than operator[], because operator[] would insert an entry and make a mere
// query look like stored data.
struct RegenStore {
  std::map<tag_t, std::array<double, 3>> old_points;
  std::map<tag_t, OccurrenceTransform> transforms;
  // The order of each list matters, since es6331 addresses it by position.
  std::map<tag_t, std::vector<tag_t>> hung;
  std::map<tag_t, tag_t> owners;
  std::map<tag_t, std::vector<double>> reference_coordinates;
  std::map<tag_t, DIM_ANG_line_s> angular_lines;
  std::map<tag_t, double> oblique_angles;
  std::map<tag_t, double> origin_distances;
};
// The store is created on first use, so static initialisers can reach it whatever order they run
// in. It is never deleted, so code running during program exit can still use it.
RegenStore& store() {
  static RegenStore* s = new RegenStore;
  return *s;
}
// The comma expression exists to run the registration during static initialisation; the bool only
// gives it somewhere to live. The hook assigns a fresh RegenStore in place, so references to the
// store stay valid and a newly added table is cleared without further work.
[[maybe_unused]] const bool kRegenRegistered =
    (zjhost::register_reset_hook("annotation regeneration", [] { store() = RegenStore{}; }), true);

std::map<std::string, double>& work_settings() { return zjhost::annot::settings(zjhost::work_part()); }
// A name that was never set reads as 0.0, and the lookup does not add it to the part's settings.
double work_setting(const char* name) {
  auto& t = work_settings();
  auto it = t.find(name);
  return it == t.end() ? 0.0 : it->second;
}

// A right angle in radians, which fixes the unit of the extension line angle it is added to.
constexpr double kHalfPi = 1.5707963267948966;

}  // namespace

// The point is zeroed before anything can return, so the caller gets defined coordinates both when
// enter ends the call and when no old point is stored.
void es2588(const tag_t* annotation, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("es2588", *annotation)) return;
  auto it = store().old_points.find(*annotation);
  if (it != store().old_points.end()) std::copy(it->second.begin(), it->second.end(), point);
}

void es6316(const tag_t* entity, double* scale) {
  *scale = 1.0;
  if (zjhost::enter("es6316", *entity)) return;
  auto it = store().transforms.find(*entity);
  if (it != store().transforms.end()) *scale = it->second.scale;
}

// Both outputs are set to the identity first, so either early return leaves a usable transform
// rather than untouched caller memory. The caller must supply room for nine and three doubles.
void es0181(const tag_t* entity, double matrix[9], double origin[3]) {
  const OccurrenceTransform identity;
  std::copy(identity.matrix.begin(), identity.matrix.end(), matrix);
  std::copy(identity.origin.begin(), identity.origin.end(), origin);
  if (zjhost::enter("es0181", *entity)) return;
  auto it = store().transforms.find(*entity);
  if (it == store().transforms.end()) return;
  std::copy(it->second.matrix.begin(), it->second.matrix.end(), matrix);
  std::copy(it->second.origin.begin(), it->second.origin.end(), origin);
}

// The pair is only passed to enter_j. The hung table that es6331 and es6332 read is not changed
// here; set_hung_annotations fills it.
void es6330(const tag_t* entity, const tag_t* annotation) { zjhost::enter_j("es6330", *entity, *annotation); }

void es6331(const tag_t* entity, const int* index, tag_t* annotation) {
  *annotation = NULL_TAG;
  if (zjhost::enter("es6331", *entity, *index)) return;
  auto it = store().hung.find(*entity);
  // The index counts from 1. With three annotations, index 3 reads element 2, while 0 or 4 leaves
  // NULL_TAG. The end test must come first because the size test dereferences the iterator.
  if (it == store().hung.end() || *index < 1 || static_cast<std::size_t>(*index) > it->second.size()) return;
  *annotation = it->second[static_cast<std::size_t>(*index - 1)];
}

void es6332(const tag_t* entity, int* count) {
  *count = 0;
  // The status from enter goes out through count, unlike in es6331, where an early return leaves
  // the default in place.
  if (auto st = zjhost::enter("es6332", *entity)) {
    *count = *st;
    return;
  }
  auto it = store().hung.find(*entity);
  if (it != store().hung.end()) *count = static_cast<int>(it->second.size());
}

// The mode is passed to enter but plays no part in the lookup, so the stored owner is the same for
// each mode.
void esrgeo(const tag_t* entity, const int* mode, tag_t* owner) {
  *owner = NULL_TAG;
  if (zjhost::enter("esrgeo", *entity, *mode)) return;
  auto it = store().owners.find(*entity);
  if (it != store().owners.end()) *owner = it->second;
}

// A later write for the same annotation replaces the earlier one. The value can be read back
// through reference_coordinate and is written out with a saved part.
void ANN_BASE_write_reference_coordinate(tag_t annotation, const double point[3]) {
  if (zjhost::enter("ANN_BASE_write_reference_coordinate", annotation, point[0], point[1], point[2])) return;
  store().reference_coordinates[annotation] = {point[0], point[1], point[2]};
}

// The integers occupy items 1 to 6 of the record and the reals items 7 to 10. Only record 1 is
// read, and if rm503 leaves the count at zero the outputs stay all zero.
void ANN_NOTE_ask_parameters(tag_t note, int ints[6], double reals[4]) {
  std::fill(ints, ints + 6, 0);
  std::fill(reals, reals + 4, 0.0);
  if (zjhost::enter("ANN_NOTE_ask_parameters", note)) return;
  int c = RM__record_type_codes[1194];
  int n = 0;
  rm503(&note, &c, &n);
  if (n == 0) return;
  int record = 1, item = 1, count = 6;
  rm422(&note, &c, &record, &item, &count, ints);
  item = 7;
  count = 4;
  rm423(&note, &c, &record, &item, &count, reals);
}

// The item layout must stay in step with ANN_NOTE_ask_parameters: six integers from item 1, then
// four reals from item 7. The record variable is passed to rm206 by address first, and both writes
// then use it.
void ANN_NOTE_add_parameter_record(tag_t note, const int ints[6], const double reals[4]) {
  if (zjhost::enter("ANN_NOTE_add_parameter_record", note)) return;
  int c = RM__record_type_codes[1194];
  int record = 0;
  rm206(&note, &c, &record);
  int item = 1, count = 6;
  rm432(&note, &c, &record, &item, &count, ints);
  item = 7;
  count = 4;
  rm433(&note, &c, &record, &item, &count, reals);
}

// When enter yields a status, that status is returned in place of a colour.
int ANN_TEXT_ask_color(tag_t annotation, int block) {
  if (auto st = zjhost::enter("ANN_TEXT_ask_color", annotation, block)) return *st;
  ANN_TEXT_parms_s parms;
  ANN_TEXT_ask_text_parms(annotation, block, &parms);
  return parms.colour;
}

// The value belongs to whichever part is the work part at the time of the call, so switching the
// work part switches the settings in use.
void ANN_GBL_set_symbol_arrow_size(double size) {
  if (zjhost::enter("ANN_GBL_set_symbol_arrow_size", size)) return;
  work_settings()["symbol_arrow_size"] = size;
}
// The key must match the one in the setter exactly, since a misspelt name would quietly read as
// 0.0.
double ANN_GBL_ask_arrowhead_fill_distance() {
  if (zjhost::enter("ANN_GBL_ask_arrowhead_fill_distance")) return 0.0;
  return work_setting("arrowhead_fill_distance");
}
void ANN_GBL_set_arrowhead_fill_distance(double distance) {
  if (zjhost::enter("ANN_GBL_set_arrowhead_fill_distance", distance)) return;
  work_settings()["arrowhead_fill_distance"] = distance;
}
double ANN_GBL_ask_arrowhead_angle() {
  if (zjhost::enter("ANN_GBL_ask_arrowhead_angle")) return 0.0;
  return work_setting("arrowhead_angle");
}
// The angle is kept in degrees as given, with no conversion, unlike the extension line angle,
// which is handled in radians.
void ANN_GBL_set_arrowhead_angle(double degrees) {
  if (zjhost::enter("ANN_GBL_set_arrowhead_angle", degrees)) return;
  work_settings()["arrowhead_angle"] = degrees;
}

// The block is zeroed bytewise, so ANN_TMP_data_s has to remain a plain struct without members
// that need constructors. The caller owns the result and gives it back through
// ANN_TMP_free_temp_data.
ANN_TMP_data_s* ANN_TMP_allocate_temp_data() {
  if (zjhost::enter("ANN_TMP_allocate_temp_data")) return nullptr;
  void* p = zjhost::detail::take_or_raise<ANN_TMP_data_s>(1, "an annotation's temporary data");
  std::memset(p, 0, sizeof(ANN_TMP_data_s));
  return static_cast<ANN_TMP_data_s*>(p);
}

// SM_free sits inside the callback, so releasing controls whether and when it runs. The pointer
// must not be used afterwards.
void ANN_TMP_free_temp_data(ANN_TMP_data_s* temp) {
  zjhost::releasing("ANN_TMP_free_temp_data", [temp] { SM_free(temp); });
}

// The angle stored here is the input of both DIM_LINEAR_compute_ext_angle and
// DIM_LINEAR_compute_dim_angle, so it has to be set before they are called.
void ANN_TMP_set_ext_line_angle(ANN_TMP_data_s* temp, double angle) {
  if (zjhost::enter("ANN_TMP_set_ext_line_angle", angle)) return;
  temp->ext_line_angle = angle;
}

// The point comes from the annotation named in the block, not from the block itself. A newly
// allocated block has that field zeroed, so it must be filled in first.
void ANN_TMP_ask_ref_point(const ANN_TMP_data_s* temp, int n, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("ANN_TMP_ask_ref_point", n)) return;
  ANN_BASE_ask_nth_reference_point(temp->annotation, n, point);
}

// Nothing is written to the block. Both evaluation pointers and temp are dereferenced while the
// arguments are built, so they must be valid, and of the matrix only elements 0 and 4 are passed
// on.
void DIM_LINEAR_set_assoc_data_for_regen(ANN_TMP_data_s* temp, tag_t object1, const DIM_assoc_eval_s* eval1,
                                         int type1, int modifier1, tag_t object2, const DIM_assoc_eval_s* eval2,
                                         int type2, int modifier2, const double matrix[9]) {
  zjhost::enter_j("DIM_LINEAR_set_assoc_data_for_regen", temp->annotation, object1, eval1->ends[0], eval1->ends[1],
                  type1, modifier1, object2, eval2->ends[0], eval2->ends[1], type2, modifier2, matrix[0], matrix[4]);
}

void DIM_PERP_write_assoc_block(tag_t object1, const DIM_assoc_eval_s* eval2, int type2, int modifier2,
                                const double matrix[9], int modifier1, ANN_TMP_data_s* temp) {
  zjhost::enter_j("DIM_PERP_write_assoc_block", object1, eval2->ends[0], eval2->ends[1], type2, modifier2,
                  matrix[0], matrix[4], modifier1, temp->annotation);
}

// The two objects are looked up independently, so one line can be filled while the other keeps its
// default value. Types and modifiers go to enter_j only and do not affect the lookup.
void DIM_ANG_transfer_assoc_temp_for_regen(ANN_TMP_data_s* temp, tag_t object1, int type1, int modifier1,
                                           tag_t object2, int type2, int modifier2, DIM_ANG_line_s* line1,
                                           DIM_ANG_line_s* line2) {
  *line1 = DIM_ANG_line_s{};
  *line2 = DIM_ANG_line_s{};
  if (zjhost::enter_j("DIM_ANG_transfer_assoc_temp_for_regen", temp->annotation, object1, type1, modifier1, object2,
                      type2, modifier2))
    return;
  auto a = store().angular_lines.find(object1);
  if (a != store().angular_lines.end()) *line1 = a->second;
  auto b = store().angular_lines.find(object2);
  if (b != store().angular_lines.end()) *line2 = b->second;
}

// A result of 0.0 can mean a stored zero angle, no stored angle, or a call ended by enter.
double DIM_LINEAR_ask_oblique_angle(tag_t dimension) {
  if (zjhost::enter("DIM_LINEAR_ask_oblique_angle", dimension)) return 0.0;
  auto it = store().oblique_angles.find(dimension);
  return it == store().oblique_angles.end() ? 0.0 : it->second;
}

// The value handed to pop_real is the extension line angle turned by a right angle: 0.5 becomes
// about 2.0708. DIM_LINEAR_compute_dim_angle hands over the same field unturned.
double DIM_LINEAR_compute_ext_angle(ANN_TMP_data_s* temp) {
  if (zjhost::enter("DIM_LINEAR_compute_ext_angle")) return 0.0;
  return zjhost::answers().pop_real("DIM_LINEAR_compute_ext_angle", temp->ext_line_angle + kHalfPi);
}

double DIM_LINEAR_compute_dim_angle(ANN_TMP_data_s* temp) {
  if (zjhost::enter("DIM_LINEAR_compute_dim_angle")) return 0.0;
  return zjhost::answers().pop_real("DIM_LINEAR_compute_dim_angle", temp->ext_line_angle);
}

void DIM_MODL_set_origin_distance(tag_t dimension, double distance) {
  if (zjhost::enter_j("DIM_MODL_set_origin_distance", dimension, distance)) return;
  store().origin_distances[dimension] = distance;
}

namespace zjhost::annot {
// Like the other setters in this namespace, it writes straight to the store without going through
// enter. es2588 reads the value back.
void set_old_point(tag_t annotation, const double point[3]) {
  store().old_points[annotation] = {point[0], point[1], point[2]};
}
// An existing entry is reused, but scale, matrix and origin are all overwritten, so nothing of an
// earlier transform survives.
void set_occurrence_transform(tag_t entity, double scale, const double matrix[9], const double origin[3]) {
  OccurrenceTransform& t = store().transforms[entity];
  t.scale = scale;
  std::copy(matrix, matrix + 9, t.matrix.begin());
  std::copy(origin, origin + 3, t.origin.begin());
}
// The whole list is replaced, not extended. An empty list gives a count of 0, just as a missing
// entry does.
void set_hung_annotations(tag_t entity, std::vector<tag_t> annotations) { store().hung[entity] = std::move(annotations); }
void set_geometry_owner(tag_t entity, tag_t owner) { store().owners[entity] = owner; }
// An empty optional separates an annotation that was never written from one whose coordinate is
// (0, 0, 0).
std::optional<std::vector<double>> reference_coordinate(tag_t annotation) {
  auto it = store().reference_coordinates.find(annotation);
  if (it == store().reference_coordinates.end()) return std::nullopt;
  return it->second;
}
// The key is the measured object passed to DIM_ANG_transfer_assoc_temp_for_regen, not the
// dimension.
void set_angular_line(tag_t object, const DIM_ANG_line_s& line) { store().angular_lines[object] = line; }
void set_oblique_angle(tag_t dimension, double angle) { store().oblique_angles[dimension] = angle; }
std::optional<double> origin_distance(tag_t dimension) {
  auto it = store().origin_distances.find(dimension);
  if (it == store().origin_distances.end()) return std::nullopt;
  return it->second;
}
}  // namespace zjhost::annot

// What a saved part holds of the regeneration data: an annotation's reference
// coordinate and a dimension's origin distance.
namespace {
using zjhost::saved::json;

// The two registrations are joined by &&, so the second runs only if the first returns true. Each
// pairs a writer, which gives an empty json when the tag has no entry, with a reader that puts the
// value back in the store.
[[maybe_unused]] const bool kRegenSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"reference_coordinate",
                               [](tag_t t, const zjhost::saved::Codec&) -> json {
                                 auto it = store().reference_coordinates.find(t);
                                 return it == store().reference_coordinates.end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& v, const zjhost::saved::Codec&) {
                                 // Three reals are asked for, matching what
                                 // ANN_BASE_write_reference_coordinate stores.
                                 store().reference_coordinates[t] = zjhost::saved::as_reals(v, 3, "reference_coordinate");
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"origin_distance",
                               [](tag_t t, const zjhost::saved::Codec&) -> json {
                                 auto it = store().origin_distances.find(t);
                                 return it == store().origin_distances.end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& v, const zjhost::saved::Codec&) {
                                 store().origin_distances[t] = zjhost::saved::as_real(v, "origin_distance");
                               }});

}  // namespace
