// Routing library of the host stand-in: stock data of stocks, sweep definitions,
// cross-section curves, stock transform parameters and route sweeps.
#include <memory>
#include <new>
#include <vector>

#include "hand_out.h"
#include "routing_internal.h"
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
// Serves a smaller set of routing queries by tag or feature record: stock data, sweep definitions,
// cross section curves and the stock, guides and tolerance of sweeps. Calls go through
// zjhost::enter, which can end them early; the rest read or write an attribute whose id was set
// during static initialisation. create_sweep_def makes a definition and stores its tag on the
// stock, and ROUTE_stock_ask_stock_slave follows that tag back. The data lives in the objects, so
// these functions share no other state than the ids.
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

Orv::OM::Object* object(tag_t t) { return zjhost::object_of_tag(t); }
}  // namespace

namespace Orv {
OM::AttributeId StockFields::stockDataAttId = att("Orv::ROUTE_stock", "stock_data");
// Links a stock to its sweep definition; the stored value is a tag and not a pointer, so reading
// it takes a second lookup.
OM::AttributeId StockFields::slaveAttId = att("Orv::ROUTE_stock", "sweep_def");
OM::AttributeId CrossSectionFields::curvesAttId = att("Orv::ROUTE_cross", "curves");
// Must be set before kSweepDef below uses it, which the top to bottom order of these initialisers
// ensures.
OM::ClassId ROUTE_sweep_defClassId = zjhost::register_host_class("Orv::ROUTE_sweep_def", "Orv::OM::TaggedObject");
OM::AttributeId ROUTE_sweep_def::sweepsAttId = att("Orv::ROUTE_sweep_def", "sweeps");
OM::ClassId ROUTE_stock_xform_parmsClassId = zjhost::register_host_class("ROUTE_stock_xform_parms", "Orv::SO_parms");
OM::ClassId ROUTE_sweepClassId = zjhost::register_host_class("Orv::ROUTE_sweep", "Orv::OM::TaggedObject");
OM::AttributeId SweepFields::routeSweepAttId = att("Orv::ROUTE_sweep", "is_route_sweep");
OM::AttributeId SweepFields::stockAttId = att("Orv::ROUTE_sweep", "stock");
OM::AttributeId SweepFields::guidesAttId = att("Orv::ROUTE_sweep", "guides");
OM::AttributeId SweepFields::toleranceAttId = att("Orv::ROUTE_sweep", "tolerance");
namespace WireFrame {
OM::ClassId CurveExtractParmsClassId = zjhost::register_host_class("WireFrame::CurveExtractParms", "Orv::SO_parms");
}  // namespace WireFrame
namespace {
// The comma expression lets a constant's initialiser make the call, so the constructor is in place
// without an explicit start-up step.
[[maybe_unused]] const bool kSweepDef =
    (zjhost::set_host_class_constructor(ROUTE_sweep_defClassId, &construct<ROUTE_sweep_def>, sizeof(ROUTE_sweep_def)),
     true);
}  // namespace
ROUTE_sweep_def::~ROUTE_sweep_def() = default;
std::vector<tag_t> ROUTE_sweep_def::AskSweeps() const {
  if (zjhost::enter("Orv::ROUTE_sweep_def::AskSweeps", GetTag())) return {};
  return tags_of(this, sweepsAttId);
}
// The new list takes the place of the old one. For count 2 the first two tags are copied; for
// count 0, a negative count or a null array the list becomes empty.
void ROUTE_sweep_def::SetSweeps(int count, const tag_t* sweeps) {
  if (zjhost::enter("Orv::ROUTE_sweep_def::SetSweeps", GetTag(), count)) return;
  set_tags_of(this, sweepsAttId, count > 0 && sweeps != nullptr ? std::vector<tag_t>(sweeps, sweeps + count)
                                                                 : std::vector<tag_t>{});
}
void ROUTE_sweep_def::RemoveObsoleteAttributesQJ6() {
  zjhost::enter_j("Orv::ROUTE_sweep_def::RemoveObsoleteAttributesQJ6", GetTag());
}
void RemoveObsoleteAttributesQJ6(SO_parms* stock_xform_parms) {
  zjhost::enter_j("Orv::ROUTE_stock_xform_parms::RemoveObsoleteAttributesQJ6",
                  stock_xform_parms == nullptr ? NULL_TAG : stock_xform_parms->GetTag());
}
}  // namespace Orv

tag_t ROUTE_stock_ask_stock_data(tag_t stock) {
  if (zjhost::enter("ROUTE_stock_ask_stock_data", stock)) return NULL_TAG;
  Orv::OM::Object* o = object(stock);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, Orv::StockFields::stockDataAttId);
}
void ROUTE_stock_set_stock_data(tag_t stock, tag_t stock_data) {
  if (zjhost::enter("ROUTE_stock_set_stock_data", stock, stock_data)) return;
  if (Orv::OM::Object* o = object(stock)) OM_set_tag(o, Orv::StockFields::stockDataAttId, stock_data);
}
// A null result covers an unknown stock, a stored tag without an object and an object of another
// class, so callers must test the pointer. It stays owned by the object system.
Orv::ROUTE_sweep_def* ROUTE_stock_ask_stock_slave(tag_t stock) {
  if (zjhost::enter("ROUTE_stock_ask_stock_slave", stock)) return nullptr;
  Orv::OM::Object* o = object(stock);
  return o == nullptr ? nullptr
                      : dynamic_cast<Orv::ROUTE_sweep_def*>(object(OM_ask_tag(o, Orv::StockFields::slaveAttId)));
}
void ES_ROUTE_convert_stock_data(tag_t stock_data) { zjhost::enter_j("ES_ROUTE_convert_stock_data", stock_data); }
void ES_ROUTE_convert_cross(tag_t cross_section) { zjhost::enter_j("ES_ROUTE_convert_cross", cross_section); }
void ES_ROUTE_ask_cross_curves(tag_t cross_section, int* count, tag_t** curves) {
  // Sets the outputs to an empty list first; an ended call or an unknown cross section then still
  // leaves them defined.
  hand_out(std::vector<tag_t>{}, count, curves);
  if (zjhost::enter("ES_ROUTE_ask_cross_curves", cross_section)) return;
  if (Orv::OM::Object* o = object(cross_section)) hand_out(tags_of(o, Orv::CrossSectionFields::curvesAttId), count, curves);
}

bool ROUTE_is_route_sweep(Orv::FEATURE_RECORD* feature) {
  // The order of the two tests matters, because GetTag is called on the feature while the
  // arguments of enter are built.
  if (feature == nullptr || zjhost::enter("ROUTE_is_route_sweep", feature->GetTag())) return false;
  return OM_ask_int(feature, Orv::SweepFields::routeSweepAttId) != 0;
}
void ROUTE_ask_sweep_guide(Orv::FEATURE_RECORD* sweep, int* count, tag_t** guides) {
  // Comes before the null test on sweep, so that a null sweep also yields an empty list.
  hand_out(std::vector<tag_t>{}, count, guides);
  if (sweep == nullptr || zjhost::enter("ROUTE_ask_sweep_guide", sweep->GetTag())) return;
  hand_out(tags_of(sweep, Orv::SweepFields::guidesAttId), count, guides);
}
tag_t ROUTE_sweep_ask_stock(Orv::FEATURE_RECORD* sweep) {
  if (sweep == nullptr || zjhost::enter("ROUTE_sweep_ask_stock", sweep->GetTag())) return NULL_TAG;
  return OM_ask_tag(sweep, Orv::SweepFields::stockAttId);
}
// A null sweep is ignored. The stock's tag is stored as given, with no check here that it names a
// stock.
void ROUTE_sweep_set_stock(Orv::FEATURE_RECORD* sweep, tag_t stock) {
  if (sweep == nullptr || zjhost::enter("ROUTE_sweep_set_stock", sweep->GetTag(), stock)) return;
  OM_set_tag(sweep, Orv::SweepFields::stockAttId, stock);
}
void ROUTE_sweep_set_tolerance(Orv::FEATURE_RECORD* sweep, double tolerance) {
  if (sweep == nullptr || zjhost::enter("ROUTE_sweep_set_tolerance", sweep->GetTag(), tolerance)) return;
  OM_set_real(sweep, Orv::SweepFields::toleranceAttId, tolerance);
}

namespace zjhost::routing {
tag_t create_sweep_def(tag_t stock, std::vector<tag_t> sweeps) {
  auto owned = std::make_unique<Orv::ROUTE_sweep_def>();
  // The raw pointer is needed after ownership has moved to adopt_object, where owned can no longer
  // be used.
  Orv::ROUTE_sweep_def* def = owned.get();
  tag_t tag = adopt_object(std::move(owned), Orv::ROUTE_sweep_defClassId);
  set_tags_of(def, Orv::ROUTE_sweep_def::sweepsAttId, sweeps);
  // The link is made only if the stock resolves to an object; the tag is returned either way, so
  // the caller can still reach the definition.
  if (Orv::OM::Object* o = object(stock)) OM_set_tag(o, Orv::StockFields::slaveAttId, tag);
  return tag;
}
}  // namespace zjhost::routing
