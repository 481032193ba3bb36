// Routing library of the host stand-in: stock data of stocks, sweep definitions,
// cross-section curves, stock transform parameters and route sweeps.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "routing_internal.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {
using zjhost::detail::hand_out;
using zjhost::routing::construct;
using zjhost::routing::set_tags_of;
using zjhost::routing::tags_of;
// Serves routing data of stocks, cross sections, sweep definitions and sweeps by tag. The usual
// accessor first passes its name and arguments to zjhost::enter, which can end the call, then
// resolves the tag to an object and reads or writes one attribute, with null, zero or an empty
// list as the answer when there is no object. The attribute and class ids it uses are set during
// static initialisation. State kept outside the objects is the map behind synced_xforms:
// set_synced_xform fills it and ROUTE_stock_sync_sweep_def uses up one entry per stock.
// create_sweep_def builds a sweep definition and links it to its stock, where
// ROUTE_stock_ask_stock_slave finds it.
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

Orv::OM::Object* object(tag_t t) { return zjhost::object_of_tag(t); }

// Transforms a stock's next sweep synchronisation gives a new matrix.
std::map<tag_t, std::pair<tag_t, std::array<double, 16>>>& synced_xforms() {
  // A function-local static is built on the first call, so callers in other translation units can
  // use it whatever the order of static initialisation. The key is the stock; the value pairs the
  // transform's tag with its 16 matrix values.
  static std::map<tag_t, std::pair<tag_t, std::array<double, 16>>> m;
  return m;
}
// The comma expression registers the hook as a side effect of setting a constant, which makes it
// run at static initialisation. Without the hook, matrices still waiting for a sync would outlive
// a reset.
[[maybe_unused]] const bool kSyncedReset =
    (zjhost::register_reset_hook("routing synced transforms", [] { synced_xforms().clear(); }), true);
}  // namespace

namespace Orv {
// These ids are set at run time, in the order written here. Code in another translation unit that
// runs during static initialisation may see them before they are set.
OM::AttributeId StockFields::stockDataAttId = att("Orv::ROUTE_stock", "stock_data");
// Holds the tag of the stock's ROUTE_sweep_def. create_sweep_def writes it and
// ROUTE_stock_ask_stock_slave reads it; the attribute's own name is "sweep_def".
OM::AttributeId StockFields::slaveAttId = att("Orv::ROUTE_stock", "sweep_def");
OM::AttributeId StockFields::updateStateAttId = att("Orv::ROUTE_stock", "update_state");
OM::AttributeId StockFields::crossAttId = att("Orv::ROUTE_stock", "cross");
OM::AttributeId StockFields::portsAttId = att("Orv::ROUTE_stock", "ports");
OM::AttributeId StockFields::substockAttId = att("Orv::ROUTE_stock", "substock");
OM::AttributeId StockFields::versionAttId = att("Orv::ROUTE_stock", "stock_version");
OM::AttributeId StockFields::profileFlagAttId = att("Orv::ROUTE_stock", "profile_flag");
OM::AttributeId StockFields::rotationAttId = att("Orv::ROUTE_stock", "rotation");
OM::AttributeId StockFields::flipAttId = att("Orv::ROUTE_stock", "flip");
OM::AttributeId StockFields::featuresAttId = att("Orv::ROUTE_stock", "features");
OM::AttributeId StockFields::lengthAttId = att("Orv::ROUTE_stock", "length");
OM::AttributeId StockFields::originalLengthAttId = att("Orv::ROUTE_stock", "original_length");
OM::AttributeId StockFields::overstockTypeAttId = att("Orv::ROUTE_stock", "overstock_type");
OM::AttributeId StockFields::overstockLengthAttId = att("Orv::ROUTE_stock", "overstock_length");
OM::AttributeId StockFields::wrappedLengthAttId = att("Orv::ROUTE_stock", "wrapped_length");
OM::AttributeId StockFields::bundledAttId = att("Orv::ROUTE_stock", "bundled");
OM::AttributeId StockFields::fillerAttId = att("Orv::ROUTE_stock", "filler");
OM::AttributeId StockFields::overstockAttId = att("Orv::ROUTE_stock", "overstock");
OM::AttributeId StockFields::candidatesAttId = att("Orv::ROUTE_stock", "merge_candidates");
// Belongs to the cross section class, so it is read with a cross section's tag and not with a
// stock's, although it sits in StockFields.
OM::AttributeId StockFields::circularAttId = att("Orv::ROUTE_cross", "circular");
// Stored as a negative: 0 means the stock data is a bundle. ES_ROUTE_ask_stock_data_is_bundle
// turns it round.
OM::AttributeId StockFields::bundleAttId = att("Orv::ROUTE_stock_data", "not_bundle");
OM::AttributeId ROUTE_sweep_def::secondAttId = att("Orv::ROUTE_sweep_def", "second");
OM::AttributeId ROUTE_sweep_def::xformsAttId = att("Orv::ROUTE_sweep_def", "xforms");
OM::AttributeId SweepFields::profilesAttId = att("Orv::ROUTE_sweep", "profiles");
OM::AttributeId SweepFields::algorithmVersionAttId = att("Orv::ROUTE_sweep", "algorithm_version");
OM::AttributeId SweepFields::tolAttId = att("Orv::ROUTE_sweep", "tol");
OM::AttributeId CrossSectionFields::curvesAttId = att("Orv::ROUTE_cross", "curves");
// Must stay above kSweepDef, which uses this id: initialisers within one translation unit run from
// top to bottom.
OM::ClassId ROUTE_sweep_defClassId = zjhost::register_host_class("Orv::ROUTE_sweep_def", "Orv::OM::TaggedObject");
OM::AttributeId ROUTE_sweep_def::sweepsAttId = att("Orv::ROUTE_sweep_def", "sweeps");
OM::ClassId ROUTE_stock_xform_parmsClassId = zjhost::register_host_class("ROUTE_stock_xform_parms", "Orv::SO_parms");
OM::ClassId ROUTE_sweepClassId = zjhost::register_host_class("Orv::ROUTE_sweep", "Orv::OM::TaggedObject");
OM::AttributeId SweepFields::routeSweepAttId = att("Orv::ROUTE_sweep", "is_route_sweep");
OM::AttributeId SweepFields::stockAttId = att("Orv::ROUTE_sweep", "stock");
OM::AttributeId SweepFields::guidesAttId = att("Orv::ROUTE_sweep", "guides");
// A separate attribute from "tol" above. ROUTE_sweep_set_tolerance writes this one and leaves
// "tol" as it is.
OM::AttributeId SweepFields::toleranceAttId = att("Orv::ROUTE_sweep", "tolerance");
namespace WireFrame {
OM::ClassId CurveExtractParmsClassId = zjhost::register_host_class("WireFrame::CurveExtractParms", "Orv::SO_parms");
}  // namespace WireFrame
namespace {
// Gives the class the function and the size for building a real ROUTE_sweep_def. The type matters
// to ROUTE_stock_ask_stock_slave, whose dynamic_cast yields null for an object of another type.
[[maybe_unused]] const bool kSweepDef =
    (zjhost::set_host_class_constructor(ROUTE_sweep_defClassId, &construct<ROUTE_sweep_def>, sizeof(ROUTE_sweep_def)),
     true);
}  // namespace
ROUTE_sweep_def::~ROUTE_sweep_def() = default;
std::vector<tag_t> ROUTE_sweep_def::AskSweeps() const {
  if (zjhost::enter("Orv::ROUTE_sweep_def::AskSweeps", GetTag())) return {};
  return tags_of(this, sweepsAttId);
}
// Replaces the whole list instead of adding to it. A count of zero or less, or a null array,
// empties the list; otherwise the array must hold count tags, which are copied into a vector
// first.
void ROUTE_sweep_def::SetSweeps(int count, const tag_t* sweeps) {
  if (zjhost::enter("Orv::ROUTE_sweep_def::SetSweeps", GetTag(), count)) return;
  set_tags_of(this, sweepsAttId, count > 0 && sweeps != nullptr ? std::vector<tag_t>(sweeps, sweeps + count)
                                                                 : std::vector<tag_t>{});
}
// Reads the "second" list, which is separate from "sweeps", so SetSweeps does not change what
// comes back here.
std::vector<tag_t> ROUTE_sweep_def::AskSecondList() const {
  if (zjhost::enter("Orv::ROUTE_sweep_def::AskSecondList", GetTag())) return {};
  return tags_of(this, secondAttId);
}
std::vector<tag_t> ROUTE_sweep_def::AskTransforms() const {
  if (zjhost::enter("Orv::ROUTE_sweep_def::AskTransforms", GetTag())) return {};
  return tags_of(this, xformsAttId);
}
void ROUTE_sweep_def::RemoveObsoleteAttributesQJ6() {
  zjhost::enter_j("Orv::ROUTE_sweep_def::RemoveObsoleteAttributesQJ6", GetTag());
}
// A null pointer is passed on as NULL_TAG, because GetTag cannot be called on it.
void RemoveObsoleteAttributesQJ6(SO_parms* stock_xform_parms) {
  zjhost::enter_j("Orv::ROUTE_stock_xform_parms::RemoveObsoleteAttributesQJ6",
                  stock_xform_parms == nullptr ? NULL_TAG : stock_xform_parms->GetTag());
}
}  // namespace Orv

// NULL_TAG comes back both for a stock without an object and for a call that enter ended, so the
// result alone does not tell the two apart.
tag_t ROUTE_stock_ask_stock_data(tag_t stock) {
  if (zjhost::enter("ROUTE_stock_ask_stock_data", stock)) return NULL_TAG;
  Orv::OM::Object* o = object(stock);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, Orv::StockFields::stockDataAttId);
}
// A stock that resolves to no object is skipped without a report.
void ROUTE_stock_set_stock_data(tag_t stock, tag_t stock_data) {
  if (zjhost::enter("ROUTE_stock_set_stock_data", stock, stock_data)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_tag(o, Orv::StockFields::stockDataAttId, stock_data);
}
// Goes through two lookups: stock tag to object, then the stored tag to the definition. The result
// is null if the stock is unknown, if the stored tag leads to no object, or if that object is not
// a ROUTE_sweep_def. The pointer is borrowed, so the caller must not delete it.
Orv::ROUTE_sweep_def* ROUTE_stock_ask_stock_slave(tag_t stock) {
  if (zjhost::enter("ROUTE_stock_ask_stock_slave", stock)) return nullptr;
  Orv::OM::Object* o = object(stock);
  return o == nullptr ? nullptr
                      : dynamic_cast<Orv::ROUTE_sweep_def*>(object(OM_ask_tag(o, Orv::StockFields::slaveAttId)));
}
void ES_ROUTE_convert_stock_data(tag_t stock_data) { zjhost::enter_j("ES_ROUTE_convert_stock_data", stock_data); }
void ES_ROUTE_convert_cross(tag_t cross_section) { zjhost::enter_j("ES_ROUTE_convert_cross", cross_section); }
void ES_ROUTE_ask_cross_curves(tag_t cross_section, int* count, tag_t** curves) {
  // The empty result goes out before enter is asked, so count and curves are set on the early
  // returns too.
  hand_out(std::vector<tag_t>{}, count, curves);
  if (zjhost::enter("ES_ROUTE_ask_cross_curves", cross_section)) return;
  if (Orv::OM::Object* o = object(cross_section)) hand_out(tags_of(o, Orv::CrossSectionFields::curvesAttId), count, curves);
}

bool ROUTE_is_route_sweep(Orv::FEATURE_RECORD* feature) {
  // The null test must come first: the arguments of enter call GetTag on the feature.
  if (feature == nullptr || zjhost::enter("ROUTE_is_route_sweep", feature->GetTag())) return false;
  return OM_ask_int(feature, Orv::SweepFields::routeSweepAttId) != 0;
}
// Starts with an empty result like ES_ROUTE_ask_cross_curves, so a null sweep gives a count of
// zero.
void ROUTE_ask_sweep_guide(Orv::FEATURE_RECORD* sweep, int* count, tag_t** guides) {
  hand_out(std::vector<tag_t>{}, count, guides);
  if (sweep == nullptr || zjhost::enter("ROUTE_ask_sweep_guide", sweep->GetTag())) return;
  hand_out(tags_of(sweep, Orv::SweepFields::guidesAttId), count, guides);
}
tag_t ROUTE_sweep_ask_stock(Orv::FEATURE_RECORD* sweep) {
  if (sweep == nullptr || zjhost::enter("ROUTE_sweep_ask_stock", sweep->GetTag())) return NULL_TAG;
  return OM_ask_tag(sweep, Orv::SweepFields::stockAttId);
}
// Writes the same attribute as ES_ROUTE_set_sweep_stock, which takes the sweep's tag instead of
// its record. A change to one must be made in the other.
void ROUTE_sweep_set_stock(Orv::FEATURE_RECORD* sweep, tag_t stock) {
  if (sweep == nullptr || zjhost::enter("ROUTE_sweep_set_stock", sweep->GetTag(), stock)) return;
  OM_set_tag(sweep, Orv::SweepFields::stockAttId, stock);
}
void ROUTE_sweep_set_tolerance(Orv::FEATURE_RECORD* sweep, double tolerance) {
  if (sweep == nullptr || zjhost::enter("ROUTE_sweep_set_tolerance", sweep->GetTag(), tolerance)) return;
  OM_set_real(sweep, Orv::SweepFields::toleranceAttId, tolerance);
}

namespace {
// Shared body of the integer queries. The caller passes its own public name as fn, since that is
// the name enter receives. An unknown tag gives 0, so the yes/no queries built on this answer
// false for it.
int ask_int(const char* fn, tag_t t, const Orv::OM::AttributeId& a) {
  if (zjhost::enter(fn, t)) return 0;
  Orv::OM::Object* o = object(t);
  return o == nullptr ? 0 : OM_ask_int(o, a);
}
double ask_real(const char* fn, tag_t t, const Orv::OM::AttributeId& a) {
  if (zjhost::enter(fn, t)) return 0.0;
  Orv::OM::Object* o = object(t);
  return o == nullptr ? 0.0 : OM_ask_real(o, a);
}
tag_t ask_tag(const char* fn, tag_t t, const Orv::OM::AttributeId& a) {
  if (zjhost::enter(fn, t)) return NULL_TAG;
  Orv::OM::Object* o = object(t);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, a);
}
// Shared body of the list queries. The first hand_out gives an empty result for the early exits,
// and the second replaces it once the object is found.
void ask_tags(const char* fn, tag_t t, const Orv::OM::AttributeId& a, int* count, tag_t** tags) {
  hand_out(std::vector<tag_t>{}, count, tags);
  if (zjhost::enter(fn, t)) return;
  if (Orv::OM::Object* o = object(t)) hand_out(tags_of(o, a), count, tags);
}
using F = Orv::StockFields;
}  // namespace

int ROUTE_stock_ask_stock_update_state(tag_t stock) {
  return ask_int("ROUTE_stock_ask_stock_update_state", stock, F::updateStateAttId);
}
void ROUTE_stock_set_stock_update_state(tag_t stock, int state) {
  if (zjhost::enter("ROUTE_stock_set_stock_update_state", stock, state)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_int(o, F::updateStateAttId, state);
}
int ROUTE_ask_overstock_type(tag_t stock) { return ask_int("ROUTE_ask_overstock_type", stock, F::overstockTypeAttId); }
double ROUTE_ask_overstock_length(tag_t stock) {
  return ask_real("ROUTE_ask_overstock_length", stock, F::overstockLengthAttId);
}
// Writes "wrapped_length", while ROUTE_ask_overstock_length reads "overstock_length", so a value
// set here does not show up there.
void ROUTE_set_overstock_wrapped_length(tag_t stock, double length) {
  if (zjhost::enter("ROUTE_set_overstock_wrapped_length", stock, length)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_real(o, F::wrappedLengthAttId, length);
}
tag_t ES_ROUTE_ask_stock_cross(tag_t stock) { return ask_tag("ES_ROUTE_ask_stock_cross", stock, F::crossAttId); }
bool ES_ROUTE_is_cross_circular(tag_t cross_section) {
  return ask_int("ES_ROUTE_is_cross_circular", cross_section, F::circularAttId) != 0;
}
// The caller must supply room for two tags. A stock with one port leaves the second slot NULL_TAG,
// and entries after the second are ignored.
void ES_ROUTE_ask_stock_ports(tag_t stock, tag_t ports[2]) {
  ports[0] = ports[1] = NULL_TAG;
  if (zjhost::enter("ES_ROUTE_ask_stock_ports", stock)) return;
  Orv::OM::Object* o = object(stock);
  if (o == nullptr) return;
  std::vector<tag_t> v = tags_of(o, F::portsAttId);
  for (std::size_t i = 0; i < 2 && i < v.size(); ++i) ports[i] = v[i];
}
// Gives a unit vector perpendicular to align, by taking a fixed axis and removing its part along
// align. For align (3, 0, 4) the length is 5 and a is (0.6, 0, 0.8). The Z axis is used, d is 0.8,
// v is (-0.48, 0, 0.36) with length 0.6, and up becomes (-0.8, 0, 0.6).
void ROUTE_compute_port_up_vector(const double align[3], double up[3]) {
  up[0] = up[1] = up[2] = 0.0;
  if (zjhost::enter("ROUTE_compute_port_up_vector", align[0], align[1], align[2])) return;
  double n = std::sqrt(align[0] * align[0] + align[1] * align[1] + align[2] * align[2]);
  // A zero align has no direction and would cause a division by zero, so up stays (0, 0, 0).
  if (n == 0.0) return;
  const double a[3] = {align[0] / n, align[1] / n, align[2] / n};
  const double axes[2][3] = {{0, 0, 1}, {1, 0, 0}};
  // The axis must not be nearly parallel to align, or v would shrink towards zero. Z is used while
  // |a[2]| is below 0.9, which keeps the length of v above 0.43; otherwise X is used. An align of
  // (0, 0, 2) takes X and gives up (1, 0, 0).
  const double* axis = std::fabs(a[2]) < 0.9 ? axes[0] : axes[1];
  double d = axis[0] * a[0] + axis[1] * a[1] + axis[2] * a[2];
  double v[3] = {axis[0] - d * a[0], axis[1] - d * a[1], axis[2] - d * a[2]};
  double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The choice of axis keeps m well away from zero, so this division needs no test.
  for (int i = 0; i < 3; ++i) up[i] = v[i] / m;
}
void ROUTE_ask_sweep_profile(tag_t sweep, int* count, tag_t** profiles) {
  ask_tags("ROUTE_ask_sweep_profile", sweep, Orv::SweepFields::profilesAttId, count, profiles);
}
void ES_ROUTE_set_sweep_stock(tag_t sweep, tag_t stock) {
  if (zjhost::enter("ES_ROUTE_set_sweep_stock", sweep, stock)) return;
  if (Orv::OM::Object* o = object(sweep)) OM_set_tag(o, Orv::SweepFields::stockAttId, stock);
}
// Segments come from the stock's link records with this code and not from an attribute, unlike the
// other lists of a stock.
void ROUTE_stock_ask_segments(tag_t stock, int* count, tag_t** segments) {
  hand_out(std::vector<tag_t>{}, count, segments);
  if (zjhost::enter("ROUTE_stock_ask_segments", stock)) return;
  hand_out(zjhost::routing::link_entries(stock, 335617505), count, segments);
}
int ROUTE_stock_ask_stock_version(tag_t stock) {
  return ask_int("ROUTE_stock_ask_stock_version", stock, F::versionAttId);
}
void ROUTE_stock_convert_prev19(tag_t stock) { zjhost::enter_j("ROUTE_stock_convert_prev19", stock); }
tag_t ROUTE_stock_ask_substock(tag_t stock) { return ask_tag("ROUTE_stock_ask_substock", stock, F::substockAttId); }
int ROUTE_stock_ask_stock_profile_flag(tag_t stock) {
  return ask_int("ROUTE_stock_ask_stock_profile_flag", stock, F::profileFlagAttId);
}
// Applies the matrix that set_synced_xform left for this stock, once. A second call without a new
// set_synced_xform finds no entry and changes no matrix.
void ROUTE_stock_sync_sweep_def(tag_t stock) {
  // If enter_j ends the call, the entry stays in the map and waits for the next sync.
  if (zjhost::enter_j("ROUTE_stock_sync_sweep_def", stock)) return;
  auto it = synced_xforms().find(stock);
  if (it == synced_xforms().end()) return;
  zjhost::pmi::set_xform_matrix(it->second.first, it->second.second.data());
  // Erase only after the matrix has been passed on: the pointer given to set_xform_matrix points
  // into this entry.
  synced_xforms().erase(it);
}
void ROUTE_stock_sweep_update_so_objs(tag_t stock) { zjhost::enter_j("ROUTE_stock_sweep_update_so_objs", stock); }
double ROUTE_stock_ask_stock_rotation(tag_t stock) {
  return ask_real("ROUTE_stock_ask_stock_rotation", stock, F::rotationAttId);
}
void ROUTE_stock_set_stock_rotation(tag_t stock, double rotation) {
  if (zjhost::enter("ROUTE_stock_set_stock_rotation", stock, rotation)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_real(o, F::rotationAttId, rotation);
}
// Writes *flip only when the stock resolves to an object, so the caller must set its default
// beforehand.
void ROUTE_stock_ask_stock_flip(tag_t stock, bool* flip) {
  if (zjhost::enter("ROUTE_stock_ask_stock_flip", stock)) return;
  if (Orv::OM::Object* o = object(stock)) *flip = OM_ask_int(o, F::flipAttId) != 0;
}
void ROUTE_stock_set_stock_flip(tag_t stock, bool flip) {
  if (zjhost::enter("ROUTE_stock_set_stock_flip", stock, flip)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_int(o, F::flipAttId, flip ? 1 : 0);
}
void ROUTE_set_default_length_tol() { zjhost::enter_j("ROUTE_set_default_length_tol"); }
// Fills at most two slots and counts them. The caller must supply room for two tags, and unused
// slots hold NULL_TAG.
void ROUTE_stock_ask_merge_candidates(tag_t stock, int* count, tag_t candidates[2]) {
  *count = 0;
  candidates[0] = candidates[1] = NULL_TAG;
  if (zjhost::enter("ROUTE_stock_ask_merge_candidates", stock)) return;
  Orv::OM::Object* o = object(stock);
  if (o == nullptr) return;
  std::vector<tag_t> v = tags_of(o, F::candidatesAttId);
  // *count serves as the write position and then as the result: with one stored tag it ends at 1
  // and candidates[1] stays NULL_TAG.
  for (std::size_t i = 0; i < 2 && i < v.size(); ++i) candidates[(*count)++] = v[i];
}
// The answer is not worked out from the segments here. It comes from recorded_answer for these
// three tags, and a nonzero value means disconnected.
bool ROUTE_are_segments_disconnected(tag_t segment1, tag_t segment2, tag_t rcp) {
  return zjhost::recorded_answer("ROUTE_are_segments_disconnected", 0, segment1, segment2, rcp) != 0;
}
tag_t ROUTE_create_disc_corner_no_update(tag_t rcp, tag_t segment1, tag_t segment2) {
  if (zjhost::enter_j("ROUTE_create_disc_corner_no_update", rcp, segment1, segment2)) return NULL_TAG;
  return NULL_TAG;
}
void ROUTE_stock_ask_all_features(tag_t stock, int* count, tag_t** features) {
  ask_tags("ROUTE_stock_ask_all_features", stock, F::featuresAttId, count, features);
}
// Sets "original_length" only; ROUTE_ask_stock_length reads "length" and is not affected.
void ROUTE_stock_set_original_length(tag_t stock, double length) {
  if (zjhost::enter("ROUTE_stock_set_original_length", stock, length)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_real(o, F::originalLengthAttId, length);
}
double ROUTE_ask_stock_length(tag_t stock) { return ask_real("ROUTE_ask_stock_length", stock, F::lengthAttId); }
void ES_ROUTE_ask_stock_data_is_bundle(tag_t stock_data, bool* is_bundle) {
  if (zjhost::enter("ES_ROUTE_ask_stock_data_is_bundle", stock_data)) return;
  Orv::OM::Object* o = object(stock_data);
  // The stored flag says "not a bundle", so 0 gives true and any other value gives false. Without
  // an object *is_bundle keeps the caller's value.
  if (o != nullptr) *is_bundle = OM_ask_int(o, F::bundleAttId) == 0;
}
// This and the next two queries read three independent flags; none is derived from the others.
bool ROUTE_stock_is_bundled(tag_t stock) { return ask_int("ROUTE_stock_is_bundled", stock, F::bundledAttId) != 0; }
bool ROUTE_is_overstock(tag_t stock) { return ask_int("ROUTE_is_overstock", stock, F::overstockAttId) != 0; }
bool ROUTE_is_stock_filler(tag_t stock) { return ask_int("ROUTE_is_stock_filler", stock, F::fillerAttId) != 0; }
void ROUTE_fix_pr_1306342(tag_t stock) { zjhost::enter_j("ROUTE_fix_pr_1306342", stock); }
bool ROUTE_is_stock_component_part(tag_t part) {
  return zjhost::recorded_answer("ROUTE_is_stock_component_part", 0, part) != 0;
}
void ROUTE_remove_unused_stock_data(tag_t part) { zjhost::enter_j("ROUTE_remove_unused_stock_data", part); }
namespace Orv::Routing {
void StockDevice::AddStock(tag_t stock) { zjhost::enter_j("Orv::Routing::StockDevice::AddStock", stock); }
// Hands out one static device for every stock and name; the arguments go only to enter. The caller
// must not delete the result, and it must expect null when enter ends the call.
StockDevice* StockDeviceFactory::MechanicalGuidObject(OM::Object* stock, const char* name) {
  static StockDevice device;
  if (zjhost::enter("Orv::Routing::StockDeviceFactory::MechanicalGuidObject", stock == nullptr ? NULL_TAG : stock->GetTag(),
                    name == nullptr ? "" : name))
    return nullptr;
  return &device;
}
}  // namespace Orv::Routing

namespace zjhost::routing {
// Copies the 16 values, so the caller's array may go away before the sync. A second call for the
// same stock replaces the waiting matrix instead of queuing another one.
void set_synced_xform(tag_t stock, tag_t xform, const double matrix[16]) {
  std::array<double, 16> m{};
  std::copy(matrix, matrix + 16, m.begin());
  synced_xforms()[stock] = {xform, m};
}
tag_t create_sweep_def(tag_t stock, std::vector<tag_t> sweeps) {
  auto owned = std::make_unique<Orv::ROUTE_sweep_def>();
  // Take the raw pointer before the move, because owned cannot be relied on afterwards.
  Orv::ROUTE_sweep_def* def = owned.get();
  tag_t tag = adopt_object(std::move(owned), Orv::ROUTE_sweep_defClassId);
  set_tags_of(def, Orv::ROUTE_sweep_def::sweepsAttId, sweeps);
  // If the stock has no object, the definition still exists and its tag is still returned, but no
  // stock points to it. A stock that already had a definition now refers to the new one.
  if (Orv::OM::Object* o = object(stock)) OM_set_tag(o, Orv::StockFields::slaveAttId, tag);
  return tag;
}
}  // namespace zjhost::routing
