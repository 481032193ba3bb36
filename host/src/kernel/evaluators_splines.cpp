// Splines of the host: prototypes, defining data as a structure, validation answers
// and error messages, kept per prototype for the tests that set them.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {

// The factory and the view further down are both registered under this one code, so the object
// made for such a record is of the class that fill_old_point can fill.
constexpr int kOldPointCode = 855458;

// The prototypes map is keyed by the spline, while splines and appended are keyed by the
// prototype; a caller holding an occurrence must resolve it through prototypes first. The live set
// holds the addresses of structures given out and not yet freed; it tracks them but owns none of
// them.
struct Store {
  std::map<tag_t, tag_t> prototypes;  // spline -> prototype
  std::map<tag_t, zjhost::spline::Spline> splines;
  std::map<tag_t, std::vector<zjhost::spline::Appended>> appended;
  std::map<int, std::string> messages;
  std::set<const BCDF_s*> live;
};
Store& store() {
  static Store s;
  return s;
}
// A reset replaces the whole store, live included, so a structure read before the reset is no
// longer known to BCDF_free_structure after it.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("evaluators.splines", [] { store() = Store{}; }), true);

// A saved part keeps the defining data es0928s appended to a spline (the old
// defining-point records it replaces are gone): per call its count and entries.
using SavedJson = zjhost::saved::json;
// Null stands for nothing to save. An empty list has to count as nothing too, because merely
// asking spline::appended for a prototype leaves an empty entry behind.
SavedJson appended_value(tag_t prototype, const zjhost::saved::Codec&) {
  auto it = store().appended.find(prototype);
  if (it == store().appended.end() || it->second.empty()) return nullptr;
  SavedJson calls = SavedJson::array();
  for (const zjhost::spline::Appended& a : it->second)
    calls.push_back({{"count", a.count}, {"ints", a.ints}, {"reals", a.reals}, {"flags", a.flags}});
  return calls;
}
// Each call is checked and collected in a local list, and the store is assigned last, so a
// BadValue thrown halfway leaves the earlier data in place. The saved list replaces what the
// prototype had instead of adding to it.
void read_appended(tag_t prototype, const SavedJson& v, const zjhost::saved::Codec&) {
  using namespace zjhost::saved;
  std::vector<zjhost::spline::Appended> calls;
  for (const SavedJson& c : as_list(v, 0, "spline_appended")) {
    as_object(c, {"count", "ints", "reals", "flags"}, "call");
    const int count = as_int(c.value("count", SavedJson()), "count");
    // Counts below zero are treated as zero entries, as es0928s does, while the count itself is
    // kept as given. A count of 2 needs 2 ints, 6 reals and 2 flags; a count of -1 needs three
    // empty lists.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    auto exactly = [](const char* what, std::size_t got, std::size_t want) {
      if (got != want) throw BadValue(std::string(what) + " must be a list of " + std::to_string(want));
    };
    zjhost::spline::Appended a{count, as_ints(c.value("ints", SavedJson()), 0, "ints"),
                               as_reals(c.value("reals", SavedJson()), 0, "reals"),
                               as_ints(c.value("flags", SavedJson()), 0, "flags")};
    exactly("ints", a.ints.size(), n);
    exactly("reals", a.reals.size(), 3 * n);
    exactly("flags", a.flags.size(), n);
    calls.push_back(std::move(a));
  }
  store().appended[prototype] = std::move(calls);
}
[[maybe_unused]] const bool kAppendedSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"spline_appended", &appended_value, &read_appended});

// Items -> the object view of an old defining-point record.
void fill_old_point(Orv::RM_complex_record* object, const zjhost::rm::Record& r) {
  // An object of another class fails the cast and is left untouched.
  auto* p = dynamic_cast<Orv::BC_old_point_record*>(object);
  if (p == nullptr) return;
  // Items 0 to 2 are the point and item 3 the value. A short record is padded: with two items,
  // point[2] becomes 0.0 and value becomes 0.
  for (std::size_t k = 0; k < 3; ++k) p->point[k] = k < r.elements.size() ? r.elements[k].as_real() : 0.0;
  p->value = r.elements.size() > 3 ? r.elements[3].as_int() : 0;
}
std::unique_ptr<Orv::RM_complex_record> make_old_point() { return std::make_unique<Orv::BC_old_point_record>(); }

[[maybe_unused]] const bool kOldPointRecords = [] {
  zjhost::rm::register_complex_factory(
      kOldPointCode, zjhost::register_host_class("Orv::BC_old_point_record", "Orv::RM_complex_record"),
      &make_old_point);
  zjhost::rm::register_complex_view(kOldPointCode, &fill_old_point);
  return true;
}();

// At least one element is allocated, so an empty vector still gives a non-null array, and the
// trailing parentheses zero it. Ownership passes to the caller; BCDF_free_structure releases these
// arrays with delete[], which must stay matched to the new[] here.
template <class T>
T* copy_of(const std::vector<T>& v) {
  T* out = new T[std::max<std::size_t>(v.size(), 1)]();
  std::copy(v.begin(), v.end(), out);
  return out;
}

}  // namespace

Orv::BC_old_point_record::~BC_old_point_record() = default;

namespace zjhost::spline {
// A spline without a prototype is its own. Data is stored under the prototype: after setting
// splines 12 and 13 with prototype 30, both resolve to 30 and the second call's data has replaced
// the first's.
void set_spline(tag_t spline, const Spline& data) {
  const tag_t prototype = data.prototype != NULL_TAG ? data.prototype : spline;
  store().prototypes[spline] = prototype;
  store().splines[prototype] = data;
  // The caller's data may carry a null prototype, so the resolved one is written into the stored
  // copy.
  store().splines[prototype].prototype = prototype;
}
// The pointer leads into the stored data, so changes through it last. Adding other splines does
// not move a map node, but a reset ends its life.
Spline* find(tag_t prototype) {
  auto it = store().splines.find(prototype);
  return it == store().splines.end() ? nullptr : &it->second;
}
// Asking creates an empty entry for an unknown prototype, which is what lets this return a
// reference in every case.
const std::vector<Appended>& appended(tag_t prototype) { return store().appended[prototype]; }
void set_error_message(int code, const std::string& text) { store().messages[code] = text; }
int live_structures() { return static_cast<int>(store().live.size()); }
}  // namespace zjhost::spline

// An unknown spline is answered with itself, matching set_spline, where a spline without a
// prototype is its own.
tag_t BC_ask_spline_proto_eid(tag_t spline) {
  if (auto st = zjhost::enter("BC_ask_spline_proto_eid", spline)) return NULL_TAG;
  auto it = store().prototypes.find(spline);
  return it == store().prototypes.end() ? spline : it->second;
}

// Completeness and an injected status come back through the same return value; an unknown
// prototype gives 0.
int BC_is_defining_data_complete(tag_t prototype) {
  if (auto st = zjhost::enter("BC_is_defining_data_complete", prototype)) return *st;
  const zjhost::spline::Spline* s = zjhost::spline::find(prototype);
  return s == nullptr ? 0 : s->completeness;
}

void df_delete_dims(tag_t prototype) {
  if (zjhost::enter_j("df_delete_dims", prototype)) return;
  if (zjhost::spline::Spline* s = zjhost::spline::find(prototype)) s->dims_deleted = true;
}

// Clearing has_defining_data makes BC_read_df_data_internal answer null from now on, although
// points and slopes stay stored. Structures already handed out hold their own copies and do not
// change.
void BC_delete_df_data(tag_t prototype) {
  if (zjhost::enter_j("BC_delete_df_data", prototype)) return;
  if (zjhost::spline::Spline* s = zjhost::spline::find(prototype)) {
    s->data_deleted = true;
    s->has_defining_data = false;
  }
}

// The lookup uses the tag as given, without going through prototypes, so an occurrence with a
// separate prototype gets three zeros. The zeros are written first to cover the injected status as
// well.
void es0911(const tag_t* spline, int kinds[3]) {
  kinds[0] = kinds[1] = kinds[2] = 0;
  if (zjhost::enter("es0911", *spline)) return;
  if (const zjhost::spline::Spline* s = zjhost::spline::find(*spline)) std::memcpy(kinds, s->kinds, sizeof s->kinds);
}

// The caller's arrays must hold count ints, count flags and three reals per entry: a count of 2
// reads six reals. Each call becomes its own Appended, so the order and the grouping of calls
// survive, and a call with count 0 is recorded too.
void es0928s(const tag_t* prototype, const int* count, const int* ints, const double* reals, const int* flags) {
  if (zjhost::enter_j("es0928s", *prototype, *count)) return;
  const std::size_t n = *count > 0 ? static_cast<std::size_t>(*count) : 0;
  zjhost::spline::Appended a{*count, std::vector<int>(ints, ints + n), std::vector<double>(reals, reals + 3 * n),
                             std::vector<int>(flags, flags + n)};
  store().appended[*prototype].push_back(std::move(a));
}

// Builds an independent copy of the stored spline, which the caller gives back through
// BCDF_free_structure. Coordinates are flat triples, so six reals in points make num_points 2.
BCDF_s* BC_read_df_data_internal(tag_t prototype) {
  if (zjhost::enter("BC_read_df_data_internal", prototype)) return nullptr;
  const zjhost::spline::Spline* s = zjhost::spline::find(prototype);
  if (s == nullptr || !s->has_defining_data) return nullptr;
  // Null says "no defining data" only: storage it cannot take is the storage error.
  if (zjhost::faults().allocation_fails()) zjhost::detail::raise_no_storage("the defining data of a spline");
  auto* df = new BCDF_s;
  df->num_points = static_cast<int>(s->points.size() / 3);
  df->num_slopes = static_cast<int>(s->slopes.size() / 3);
  df->points = copy_of(s->points);
  df->slopes = copy_of(s->slopes);
  // Types and points may be listed for fewer slopes than there are, so copies are brought to
  // exactly num_slopes entries. With three slopes and the single type 2, the array becomes 2, 1,
  // 1; missing points become 0.
  std::vector<int> types = s->slope_types, at = s->slope_points;
  types.resize(static_cast<std::size_t>(df->num_slopes), 1);
  at.resize(static_cast<std::size_t>(df->num_slopes), 0);
  df->slope_types = copy_of(types);
  df->slope_points = copy_of(at);
  // Three reals per point are guaranteed here, which lets BCDF_CALC_auto_slope index with no check
  // beyond the point number.
  std::vector<double> autos = s->auto_slopes;
  autos.resize(3 * static_cast<std::size_t>(df->num_points), 0.0);
  df->auto_slopes = copy_of(autos);
  store().live.insert(df);
  return df;
}

void BCDF_free_structure(BCDF_s* df) {
  zjhost::releasing(
      "BCDF_free_structure",
      [df] {
        if (df == nullptr) return;
        // Erasing serves as both the check and the bookkeeping: a pointer already freed is no
        // longer in the set, erase returns 0, and the misuse is reported before any delete runs.
        if (store().live.erase(df) == 0)
          zjhost::misuse(zjhost::kStrictUnknownPointer, "BCDF_free_structure: a structure not handed out");
        delete[] df->points;
        delete[] df->slopes;
        delete[] df->slope_types;
        delete[] df->slope_points;
        delete[] df->auto_slopes;
        delete df;
      },
      static_cast<const void*>(df));
}

// Returns the index of the first slope at the point, so a second slope at the same point is not
// reported. The value -1 means no slope, and also an injected status.
int BCDF_slope_at_point(const BCDF_s* df, int point) {
  if (auto st = zjhost::enter("BCDF_slope_at_point", point)) return -1;
  for (int k = 0; k < df->num_slopes; ++k)
    if (df->slope_points[k] == point) return k;
  return -1;
}

// Slope 2 is read from reals 6 to 8. On an injected status or an index out of range, out keeps
// what the caller had in it.
void BCDF_copy_single_3d_slope(const BCDF_s* df, int slope, double out[3]) {
  if (zjhost::enter("BCDF_copy_single_3d_slope", slope)) return;
  if (slope < 0 || slope >= df->num_slopes)
    return zjhost::misuse(zjhost::kStrictBadArgument, "BCDF_copy_single_3d_slope: no slope %d", slope);
  std::copy(df->slopes + 3 * slope, df->slopes + 3 * slope + 3, out);
}

void BCDF_CALC_auto_slope(const BCDF_s* df, int point, double out[3]) {
  if (zjhost::enter("BCDF_CALC_auto_slope", point)) return;
  if (point < 0 || point >= df->num_points)
    return zjhost::misuse(zjhost::kStrictBadArgument, "BCDF_CALC_auto_slope: no point %d", point);
  std::copy(df->auto_slopes + 3 * point, df->auto_slopes + 3 * point + 3, out);
}

// This is the structure's own array, not a copy: it ends with BCDF_free_structure and must not be
// released separately. BCDF_create_slope_pos_array differs, as its array is separate from the
// structure.
int* BCDF_return_slope_type_array(BCDF_s* df) {
  if (zjhost::enter("BCDF_return_slope_type_array")) return nullptr;
  return df->slope_types;
}

double* BCDF_return_slope_array(BCDF_s* df) {
  if (zjhost::enter("BCDF_return_slope_array")) return nullptr;
  return df->slopes;
}

// The copy stays usable after the structure is freed. One element is requested even when there are
// no slopes, so the size asked for is never zero.
int* BCDF_create_slope_pos_array(const BCDF_s* df) {
  if (zjhost::enter("BCDF_create_slope_pos_array")) return nullptr;
  auto* out = zjhost::detail::take_or_raise<int>(static_cast<std::size_t>(std::max(df->num_slopes, 1)),
                                                "the slope positions of a spline");
  std::copy(df->slope_points, df->slope_points + df->num_slopes, out);
  return out;
}

// The code is set only for a validation of 1; other results leave it at 0. A prototype without
// stored data validates as 0.
int BC_validate_bcurve_entity(tag_t prototype, int* code) {
  *code = 0;
  if (auto st = zjhost::enter("BC_validate_bcurve_entity", prototype)) return *st;
  const zjhost::spline::Spline* s = zjhost::spline::find(prototype);
  if (s == nullptr) return 0;
  if (s->validation == 1) *code = s->error_code;
  return s->validation;
}

// The default text is written into the store instead of a local string, because the returned
// pointer must outlive the call. Code 7 without a text gives "Curve error 7". The pointer holds
// until that message is set again or the store is reset.
const char* CRV_ERRORS_return_error_msg(int code) {
  zjhost::enter("CRV_ERRORS_return_error_msg", code);
  std::string& text = store().messages[code];
  if (text.empty()) text = "Curve error " + std::to_string(code);
  return text.c_str();
}
