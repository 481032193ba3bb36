// CAM objects of the host stand-in.
#include "zjhost/cam_objects.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "zjhost/system.h"

namespace Orv {
OM::ClassId DP_omClassId = zjhost::register_host_class("Orv::DP_om", "Orv::RM_entity");
OM::ClassId DPPT_omClassId = zjhost::register_host_class("Orv::DPPT_om", "Orv::RM_entity");
OM::ClassId DPCV_omClassId = zjhost::register_host_class("Orv::DPCV_om", "Orv::RM_entity");
OM::ClassId DPSA_omClassId = zjhost::register_host_class("Orv::DPSA_om", "Orv::RM_entity");
OM::ClassId DPBD_omClassId = zjhost::register_host_class("Orv::DPBD_om", "Orv::RM_entity");
OM::ClassId DPRC_omClassId = zjhost::register_host_class("Orv::DPRC_om", "Orv::RM_entity");
OM::ClassId DPSP_omClassId = zjhost::register_host_class("Orv::DPSP_om", "Orv::RM_entity");
OM::ClassId DPUD_omClassId = zjhost::register_host_class("Orv::DPUD_om", "Orv::RM_entity");
}  // namespace Orv

namespace {

// Application data per item: per kind its values, in the order the kinds were first written.
struct AppValue {
  std::string kind;
  std::vector<double> values;
};
using AppStore = std::map<tag_t, std::vector<AppValue>>;
AppStore& app_store() {
  static AppStore store;
  return store;
}
[[maybe_unused]] const bool kAppDataReset =
    (zjhost::register_reset_hook("cam_objects.app_data", [] { app_store().clear(); }), true);

void put(tag_t item, const char* kind, std::vector<double> values) {
  auto& list = app_store()[item];
  for (auto& v : list)
    if (v.kind == kind) {
      v.values = std::move(values);
      return;
    }
  list.push_back({kind, std::move(values)});
}

const AppValue* get(tag_t item, const char* kind) {
  auto it = app_store().find(item);
  if (it == app_store().end()) return nullptr;
  for (const auto& v : it->second)
    if (v.kind == kind) return &v;
  return nullptr;
}

}  // namespace

void MGAP_write_tolerances(tag_t item, double intol, double outtol) {
  if (zjhost::enter("MGAP_write_tolerances", item, intol, outtol)) return;
  put(item, "tolerances", {intol, outtol});
}

void MGAP_write_stock(tag_t item, double stock) {
  if (zjhost::enter("MGAP_write_stock", item, stock)) return;
  put(item, "stock", {stock});
}

void MGAP_write_feedrate(tag_t item, int index, double value) {
  if (zjhost::enter("MGAP_write_feedrate", item, index, value)) return;
  put(item, "feedrate", {static_cast<double>(index), value});
}

void MGAP_write_tool_position(tag_t item, int position) {
  if (zjhost::enter("MGAP_write_tool_position", item, position)) return;
  put(item, "tool_position", {static_cast<double>(position)});
}

logical MGAP_read_tolerances(tag_t item, double* intol, double* outtol) {
  *intol = *outtol = 0.0;
  if (zjhost::enter("MGAP_read_tolerances", item)) return false;
  const AppValue* v = get(item, "tolerances");
  if (v == nullptr) return false;
  *intol = v->values[0];
  *outtol = v->values[1];
  return true;
}

std::string zjhost::cam::app_data_text(tag_t item) {
  std::string out;
  auto it = app_store().find(item);
  if (it == app_store().end()) return out;
  for (const auto& v : it->second) {
    if (!out.empty()) out += ' ';
    out += v.kind + '(';
    for (std::size_t i = 0; i < v.values.size(); ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s%g", i ? "," : "", v.values[i]);
      out += buf;
    }
    out += ')';
  }
  return out;
}
