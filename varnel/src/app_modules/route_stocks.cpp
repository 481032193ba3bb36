// Routing stocks, stock data, cross sections and sweeps: the record-pass steps that
// link stock data to their stocks, convert cross sections and drop obsolete QJ6
// attributes, and the modeling pass's relinking of route sweeps to their stocks
// with the sweep tolerance of ZJII_ROUTE_SWEEP_TOL.
#include <set>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using namespace varnel::route;
using varnel::HostArray;

constexpr const char* kSweepToleranceVariable = "ZJII_ROUTE_SWEEP_TOL";
constexpr double kSweepToleranceMin = 1e-15;
constexpr double kSweepToleranceMax = 10.0;

// The sweep tolerance of the process: whether the variable was read, whether it
// gave a number in range, and the number.
struct SweepTolerance {
  bool read = false;
  bool valid = false;
  double value = 0.0;
};
SweepTolerance& sweep_tolerance_cache() {
  static SweepTolerance cache;
  return cache;
}
[[maybe_unused]] const bool kSweepToleranceReset =
    (zjhost::register_reset_hook("varnel route sweep tolerance", [] { sweep_tolerance_cache() = SweepTolerance{}; }),
     true);

varnel::OnceEnv& sweep_tolerance_variable() {
  static varnel::OnceEnv variable(kSweepToleranceVariable);
  return variable;
}

const SweepTolerance& sweep_tolerance() {
  SweepTolerance& c = sweep_tolerance_cache();
  if (!c.read) {
    varnel::OnceEnv& v = sweep_tolerance_variable();
    double value = 0.0;
    c.valid = v.defined() &&
              GENPOS_get_double_from_string(v.value().c_str(), kSweepToleranceMin, kSweepToleranceMax, &value) == 0;
    c.value = c.valid ? value : 0.0;
    c.read = true;
  }
  return c;
}

void condemn(tag_t entity) {
  if (!RM_ask_condemned_state(entity)) RM_condemn_entity(entity);
}

bool is_stock_xform_parms(tag_t entity) {
  Orv::SO_parms* p = SO_ask_parms(entity);
  return p != nullptr && OM_IsSubClass(p->GetClassId(), Orv::ROUTE_stock_xform_parmsClassId);
}

// Without a sweep definition, or when the definition does not list this sweep, the
// sweep loses its stock.
void relink_sweep_to_stock(Orv::FEATURE_RECORD* sweep) {
  Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(ROUTE_sweep_ask_stock(sweep));
  if (def != nullptr) {
    std::vector<tag_t> sweeps = def->AskSweeps();
    std::set<tag_t> ordered(sweeps.begin(), sweeps.end());
    if (ordered.count(sweep->GetTag()) != 0) return;
  }
  ROUTE_sweep_set_stock(sweep, NULL_TAG);
  UPDATE_log_entity_to_update(sweep->GetTag());
}

bool ROUTE_relink_sweep_stock(Orv::FEATURE_RECORD* feature) {
  if (!ROUTE_is_route_sweep(feature)) return false;
  HostArray<tag_t> guides;
  ROUTE_ask_sweep_guide(feature, guides.count_out(), guides.out());
  for (int i = 0; i < guides.count(); ++i) {
    if (SO_is_so(guides[i])) continue;
    relink_sweep_to_stock(feature);  // only the first guide that is no smart object counts
    break;
  }
  const SweepTolerance& tolerance = sweep_tolerance();
  if (tolerance.valid) ROUTE_sweep_set_tolerance(feature, tolerance.value);
  return false;  // the cycle goes on
}

}  // namespace

void ROUTE_delete_stocks_without_data(int version, tag_t rm_part) {
  if (version < 39) return;
  for (tag_t stock : entities_of(rm_part, RM_TYPE_ROUTE_STOCK))
    if (ROUTE_stock_ask_stock_data(stock) == NULL_TAG) UPDATE_log_entity_to_delete(stock);
}

void ROUTE_convert_stock_data(int version, tag_t rm_part) {
  if (version > 38) return;
  for (tag_t data : entities_of(rm_part, RM_TYPE_ROUTE_STOCK_DATA)) {
    if (version < 38) ROUTE_link_stock_data_users(data);
    ES_ROUTE_convert_stock_data(data);
  }
}

void ROUTE_link_stock_data_users(tag_t stock_data) {
  std::vector<tag_t> stocks = occ_refs(stock_data, kStockDataStocks);
  clear_literal_link(stock_data, kStockDataStocks);
  for (tag_t stock : stocks) ROUTE_stock_set_stock_data(stock, stock_data);
}

void ROUTE_convert_cross_sections(int version, tag_t rm_part) {
  RM_type_cursor_t cursor;
  const bool has_part_type = RM_start_type_cycle_in_part(rm_part, RM_TYPE_ROUTE_PART_TYPE, &cursor) != NULL_TAG;
  if (version > 39) return;
  for (tag_t cross : entities_of(rm_part, RM_TYPE_ROUTE_CROSS_SECTION)) {
    ES_ROUTE_convert_cross(cross);
    HostArray<tag_t> curves;
    ES_ROUTE_ask_cross_curves(cross, curves.count_out(), curves.out());
    if (has_part_type) continue;
    for (int i = 0; i < curves.count(); ++i) {
      ROUTE_condemn_cross_curve_extracts(curves[i]);
      condemn(curves[i]);
    }
  }
}

void ROUTE_condemn_cross_curve_extracts(tag_t curve) {
  HostArray<tag_t> users;
  OM_ask_referencing_objects(TAG_ask_pointer_of_tag(curve), users.count_out(), users.out());
  for (int i = 0; i < users.count(); ++i) {
    Orv::SO_parms* p = SO_ask_parms(users[i]);
    if (p != nullptr && p->GetClassId() == Orv::WireFrame::CurveExtractParmsClassId) condemn(users[i]);
  }
}

void ROUTE_remove_obsolete_stock_attributes_qj6(int version, tag_t rm_part) {
  if (version > 45) return;
  for (tag_t stock : entities_of(rm_part, RM_TYPE_ROUTE_STOCK))
    if (Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(stock)) def->RemoveObsoleteAttributesQJ6();
  for (tag_t entity : entities_of(rm_part, RM_TYPE_SMART_OBJECT))
    if (is_stock_xform_parms(entity)) Orv::RemoveObsoleteAttributesQJ6(SO_ask_parms(entity));
}

void ROUTE_cycle_route_sweeps(tag_t rm_part) {
  FREC_cycle_frecs(PART_ask_cm_part_of_part_p(PART_ask_part_of_object(rm_part)), &ROUTE_relink_sweep_stock);
}
