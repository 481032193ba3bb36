// CAM objects of the host stand-in.
#include "zjhost/cam_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
namespace {
// Registers CAM classes and holds the data the CAM calls work on: application data per item,
// boundary rings, tools and curves made from edges. Application data is a list of named groups of
// doubles; the MGAP, MCE and ENGRET writers fill it, the readers look groups up by name, and
// zjhost::cam gives access to the whole list. Rings are created by BND_create, filled item by item
// or by BND_read, and then sampled with a scripted result. The store, the rings and the script are
// cleared by reset hooks, after which old ring pointers are invalid.
OM::ClassId dp_class(const char* name, const char* parent, int subtype) {
  return cam_classes::cam_class(name, parent, RM_TYPE_DRIVE_PATTERN, subtype);
}
}  // namespace

// These two use type 111 directly, since dp_class would give them the drive-pattern type.
OM::ClassId CAMGM_itemClassId = cam_classes::cam_class("Orv::CAMGM_item", "Orv::RM_entity", 111, 0);
OM::ClassId CAMGM_listClassId = cam_classes::cam_class("Orv::CAMGM_list", "Orv::RM_entity", 111, 0);
OM::ClassId DP_omClassId = dp_class("Orv::DP_om", "Orv::RM_entity", 50);
// The classes down to DPUD_om derive from DP_om, which is therefore registered first; they are
// told apart by subtype.
OM::ClassId DPPT_omClassId = dp_class("Orv::DPPT_om", "Orv::DP_om", 10);
OM::ClassId DPCV_omClassId = dp_class("Orv::DPCV_om", "Orv::DP_om", 20);
OM::ClassId DPSA_omClassId = dp_class("Orv::DPSA_om", "Orv::DP_om", 30);
OM::ClassId DPBD_omClassId = dp_class("Orv::DPBD_om", "Orv::DP_om", 40);
OM::ClassId DPRC_omClassId = dp_class("Orv::DPRC_om", "Orv::DP_om", 60);
OM::ClassId DPSP_omClassId = dp_class("Orv::DPSP_om", "Orv::DP_om", 70);
OM::ClassId DPUD_omClassId = dp_class("Orv::DPUD_om", "Orv::DP_om", 80);
// Starts a second branch under Orv::PARAM, and the DPM classes that follow derive from this one.
OM::ClassId DPMClassId = dp_class("Orv::DPM", "Orv::PARAM", 100);
OM::ClassId DPMAMClassId = dp_class("Orv::DPMAM", "Orv::DPM", 110);
OM::ClassId DPMCVClassId = dp_class("Orv::DPMCV", "Orv::DPM", 120);
OM::ClassId DPMSAClassId = dp_class("Orv::DPMSA", "Orv::DPM", 130);
OM::ClassId DPMBDClassId = dp_class("Orv::DPMBD", "Orv::DPM", 140);
OM::ClassId DPMTPClassId = dp_class("Orv::DPMTP", "Orv::DPM", 150);
OM::ClassId DPMRCClassId = dp_class("Orv::DPMRC", "Orv::DPM", 160);
OM::ClassId DPMSPClassId = dp_class("Orv::DPMSP", "Orv::DPM", 170);
OM::ClassId DPMUDClassId = dp_class("Orv::DPMUD", "Orv::DPM", 180);
OM::ClassId DPMLINEClassId = dp_class("Orv::DPMLINE", "Orv::DPM", 191);
OM::ClassId DPMARCClassId = dp_class("Orv::DPMARC", "Orv::DPM", 192);
OM::ClassId DPMCMClassId = dp_class("Orv::DPMCM", "Orv::DPM", 200);

// Optional: an old drive pattern answers every member, an unset one as zero.
ZJ_CAM_ATT(DP_om, cut_pattern) ZJ_CAM_ATT(DP_om, proj_type) ZJ_CAM_ATT(DP_om, proj_vector) ZJ_CAM_ATT(DP_om, proj_point)
ZJ_CAM_ATT(DP_om, proj_direction) ZJ_CAM_ATT(DP_om, stepover_type) ZJ_CAM_ATT(DP_om, stepover_size)
ZJ_CAM_ATT(DP_om, stepover_maximum) ZJ_CAM_ATT(DP_om, stepover_minimum) ZJ_CAM_ATT(DP_om, stepover_percent)
ZJ_CAM_ATT(DP_om, stepover_scallop) ZJ_CAM_ATT(DP_om, stepover_number) ZJ_CAM_ATT(DP_om, stepover_var_sizes)
ZJ_CAM_ATT(DP_om, stepover_var_numbers)
ZJ_CAM_ATT(DPCV_om, step_type) ZJ_CAM_ATT(DPCV_om, step_tol) ZJ_CAM_ATT(DPCV_om, num_segs) ZJ_CAM_ATT(DPCV_om, dir)
ZJ_CAM_ATT(DPCV_om, start_perc) ZJ_CAM_ATT(DPCV_om, end_perc)
ZJ_CAM_ATT(DPSA_om, boundary_method) ZJ_CAM_ATT(DPSA_om, cut_percentages) ZJ_CAM_ATT(DPSA_om, cut_direction)
ZJ_CAM_ATT(DPSA_om, stepover_direction) ZJ_CAM_ATT(DPSA_om, step_method) ZJ_CAM_ATT(DPSA_om, step_points)
ZJ_CAM_ATT(DPSA_om, step_intol) ZJ_CAM_ATT(DPSA_om, step_outtol) ZJ_CAM_ATT(DPSA_om, drive_stock)
ZJ_CAM_ATT(DPSA_om, tool_position) ZJ_CAM_ATT(DPSA_om, gouge_check) ZJ_CAM_ATT(DPSA_om, horizontal_limit)
ZJ_CAM_ATT(DPSA_om, vertical_limit)
ZJ_CAM_ATT(DPBD_om, zig_cut_dir) ZJ_CAM_ATT(DPBD_om, region_tols) ZJ_CAM_ATT(DPBD_om, approx_tols)
ZJ_CAM_ATT(DPBD_om, cut_angle)
ZJ_CAM_ATT(DPBD_om, side_stock) ZJ_CAM_ATT(DPBD_om, finish_stock) ZJ_CAM_ATT(DPBD_om, progression)
ZJ_CAM_ATT(DPBD_om, side_spec)
ZJ_CAM_ATT(DPBD_om, mat_side) ZJ_CAM_ATT(DPBD_om, reverse_dir) ZJ_CAM_ATT(DPBD_om, region_connect)
ZJ_CAM_ATT(DPBD_om, island_clean) ZJ_CAM_ATT(DPBD_om, auto_cut_angle) ZJ_CAM_ATT(DPBD_om, scallop_removal)
ZJ_CAM_ATT(DPBD_om, finish_pass) ZJ_CAM_ATT(DPBD_om, entire_part) ZJ_CAM_ATT(DPBD_om, custom_start)
ZJ_CAM_ATT(DPBD_om, disp_tool_end) ZJ_CAM_ATT(DPBD_om, disp_tool_end_proj) ZJ_CAM_ATT(DPBD_om, disp_contact)
ZJ_CAM_ATT(DPBD_om, disp_contact_normal) ZJ_CAM_ATT(DPBD_om, auto_pat_center)
}  // namespace Orv

namespace {

// Application data per item: per kind its values, in the order the kinds were first written.
using AppValue = zjhost::cam::AppDatum;
using AppStore = std::map<tag_t, std::vector<AppValue>>;
// Created on first use, so the reset hook and the writers do not depend on when this file is
// initialised.
AppStore& app_store() {
  static AppStore store;
  return store;
}
[[maybe_unused]] const bool kAppDataReset =
    (zjhost::register_reset_hook("cam_objects.app_data", [] { app_store().clear(); }), true);

// Keeps one group per kind: an existing group has its values replaced and keeps its place, a new
// kind goes to the end. Writing stock, tolerances and then stock again leaves stock first, with
// the new value.
void put(tag_t item, const char* kind, std::vector<double> values) {
  auto& list = app_store()[item];
  for (auto& v : list)
    if (v.kind == kind) {
      v.values = std::move(values);
      return;
    }
  list.push_back({kind, std::move(values)});
}

// The pointer leads into the item's vector, so a later write or delete on that item can make it
// invalid. Copy the values before calling put.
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
  // Intol goes first and outtol second, the order MGAP_read_tolerances relies on.
  put(item, "tolerances", {intol, outtol});
}

void MGAP_write_stock(tag_t item, double stock) {
  if (zjhost::enter("MGAP_write_stock", item, stock)) return;
  put(item, "stock", {stock});
}

void MGAP_write_feedrate(tag_t item, int index, double value) {
  if (zjhost::enter("MGAP_write_feedrate", item, index, value)) return;
  // The index is stored as a value and is not part of the kind, so an item holds one feed rate:
  // writing (1, 10) and then (2, 20) leaves only (2, 20).
  put(item, "feedrate", {static_cast<double>(index), value});
}

void MGAP_write_tool_position(tag_t item, int position) {
  if (zjhost::enter("MGAP_write_tool_position", item, position)) return;
  // Ints are held as doubles, which represent every 32-bit int exactly, so the cast back on
  // reading gives the same number.
  put(item, "tool_position", {static_cast<double>(position)});
}

// The array parameter is a plain pointer, and three doubles are read from it before enter has
// answered.
void MGAP_write_cut_stock(tag_t item, const double stock[3]) {
  if (zjhost::enter("MGAP_write_cut_stock", item, stock[0], stock[1], stock[2])) return;
  put(item, "cut_stock", {stock[0], stock[1], stock[2]});
}

void MGAP_write_avoidance(tag_t item, int value) {
  if (zjhost::enter("MGAP_write_avoidance", item, value)) return;
  put(item, "avoidance", {static_cast<double>(value)});
}

void MGAP_write_orientation(tag_t item, int first, int second) {
  if (zjhost::enter("MGAP_write_orientation", item, first, second)) return;
  put(item, "orientation", {static_cast<double>(first), static_cast<double>(second)});
}

void MGAP_write_engage_retract(tag_t item, tag_t tag, int type, int code) {
  if (zjhost::enter("MGAP_write_engage_retract", item, tag, type, code)) return;
  // Code comes before type in the name, the reverse of the parameter order: type 2 with code 7
  // gives "engret7_2".
  std::string kind = "engret" + std::to_string(code) + "_" + std::to_string(type);
  // The list is extended directly because put would replace the first value of a pair that shares
  // one kind.
  auto& list = app_store()[item];
  // Each write of one code adds a value (a pair of slots gives two).
  list.push_back({kind, {static_cast<double>(tag)}});
}

// Creates an entity of type 123 in the work part and hangs the data on it. Without a work part
// that has an rm part, nothing is created and NULL_TAG is returned.
tag_t ENGRET_write_data_record(const int ints[12], const double reals[12]) {
  if (zjhost::enter("ENGRET_write_data_record")) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return NULL_TAG;
  tag_t record = zjhost::rm::create_entity(rm_part, 123, 0);
  std::vector<double> values(ints, ints + 12);
  // The 12 ints fill places 0 to 11 and the 12 reals places 12 to 23, which makes the 24 values
  // app_datum_fits expects.
  values.insert(values.end(), reals, reals + 12);
  put(record, "engret_data", std::move(values));
  return record;
}

void MGAP_write_global_face_tool_pos(tag_t item, int first, int second) {
  if (zjhost::enter("MGAP_write_global_face_tool_pos", item, first, second)) return;
  put(item, "global_face_tool_pos", {static_cast<double>(first), static_cast<double>(second)});
}

void MGAP_write_cut_dir(tag_t item, int direction) {
  if (zjhost::enter("MGAP_write_cut_dir", item, direction)) return;
  put(item, "cut_dir", {static_cast<double>(direction)});
}

// Links accumulate in one group, five values per call: event, three ints, real. Two calls give 10
// values with the events at places 0 and 5, the places app_value_is_tag reports as tags.
void MGAP_write_mce_links(tag_t holder, tag_t event, const int values[3], double real) {
  if (zjhost::enter("MGAP_write_mce_links", holder, event, values[0], values[1], values[2], real)) return;
  const AppValue* old = get(holder, "mce_links");
  // Works on a copy, since put replaces the very values that old points to.
  std::vector<double> all = old != nullptr ? old->values : std::vector<double>{};
  for (double v : {static_cast<double>(event), static_cast<double>(values[0]), static_cast<double>(values[1]),
                   static_cast<double>(values[2]), real})
    all.push_back(v);
  put(holder, "mce_links", std::move(all));
}

void MCE_write_mce003(tag_t event, int index, int value) {
  if (zjhost::enter("MCE_write_mce003", event, index, value)) return;
  // Only the latest index and value pair is kept for an event.
  put(event, "mce003", {static_cast<double>(index), static_cast<double>(value)});
}

logical MGAP_read_tolerances(tag_t item, double* intol, double* outtol) {
  *intol = *outtol = 0.0;
  if (zjhost::enter("MGAP_read_tolerances", item)) return false;
  const AppValue* v = get(item, "tolerances");
  // The size is checked because set_app_data can store a group of any length under this name. A
  // missing or short group returns false with both outputs at 0.
  if (v == nullptr || v->values.size() < 2) return false;
  *intol = v->values[0];
  *outtol = v->values[1];
  return true;
}

logical MGAP_read_orientation(tag_t item, int* first, int* second) {
  *first = *second = 0;
  if (zjhost::enter("MGAP_read_orientation", item)) return false;
  const AppValue* v = get(item, "orientation");
  if (v == nullptr || v->values.size() < 2) return false;
  *first = static_cast<int>(v->values[0]);
  *second = static_cast<int>(v->values[1]);
  return true;
}

// Returns a copy in stored order; an item without data gives an empty vector and gains no entry.
std::vector<zjhost::cam::AppDatum> zjhost::cam::app_data(tag_t item) {
  auto it = app_store().find(item);
  return it == app_store().end() ? std::vector<AppDatum>{} : it->second;
}

// Replaces the item's whole list, and an empty list removes the item. Kinds and counts are not
// checked here; app_datum_fits is the test for that.
void zjhost::cam::set_app_data(tag_t item, std::vector<AppDatum> data) {
  if (data.empty())
    app_store().erase(item);
  else
    app_store()[item] = std::move(data);
}

namespace {
// An engage or retract link: "engret<code>_<type>", code and type decimal.
bool is_engage_retract_kind(const std::string& kind) {
  const std::string prefix = "engret";
  // The comparison also fails for names shorter than the prefix, so the positions used below
  // exist.
  if (kind.compare(0, prefix.size(), prefix) != 0) return false;
  const std::size_t bar = kind.find('_', prefix.size());
  // Accepts an optional minus sign and one to ten digits, ten being the length of 2147483647. The
  // value itself is not range checked. The text must not be empty, because front is read first.
  auto number = [](const std::string& s) {
    const std::size_t digits = s.front() == '-' ? 1 : 0;
    return s.size() > digits && s.size() <= digits + 10 &&
           std::all_of(s.begin() + static_cast<std::ptrdiff_t>(digits), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The position tests come first so that number never gets an empty string. In "engret-3_12" the
  // bar is at 8, giving "-3" and "12", which passes; "engret_data" has its bar at 6, right after
  // the prefix, and fails.
  return bar != std::string::npos && bar > prefix.size() && bar + 1 < kind.size() &&
         number(kind.substr(prefix.size(), bar - prefix.size())) && number(kind.substr(bar + 1));
}
}  // namespace

// Tells whether a kind is known and may hold this many values. A name in the table is decided by
// its count alone, links need a positive multiple of five, and unknown kinds are refused. So
// mce_links accepts 10 but neither 0 nor 7.
bool zjhost::cam::app_datum_fits(const std::string& kind, std::size_t count) {
  struct Fixed {
    const char* kind;
    std::size_t count;
  };
  // A new fixed-size kind needs a row here with the count its writer stores, otherwise it is
  // refused.
  static const Fixed kFixed[] = {
      {"tolerances", 2},  {"stock", 1},       {"feedrate", 2},    {"tool_position", 1},
      {"cut_stock", 3},   {"avoidance", 1},   {"orientation", 2}, {"engret_data", 24},
      {"global_face_tool_pos", 2}, {"cut_dir", 1}, {"mce003", 2},  {"offset", 1},
      {"change_dir", 1},  {"local_lift", 1},
  };
  for (const Fixed& f : kFixed)
    if (kind == f.kind) return count == f.count;
  if (kind == "mce_links") return count > 0 && count % 5 == 0;
  return is_engage_retract_kind(kind) && count == 1;
}

// Marks the values that are tags and not plain numbers: the first of each five in mce_links, and
// an engage or retract link's value. The kind engret_data holds none, as it fails the name test.
bool zjhost::cam::app_value_is_tag(const std::string& kind, std::size_t index) {
  if (kind == "mce_links") return index % 5 == 0;
  return is_engage_retract_kind(kind);
}

// Writes the groups in stored order, for example "tolerances(0.01,0.02) stock(1.5)". An item
// without data gives an empty string.
std::string zjhost::cam::app_data_text(tag_t item) {
  std::string out;
  auto it = app_store().find(item);
  if (it == app_store().end()) return out;
  for (const auto& v : it->second) {
    if (!out.empty()) out += ' ';
    out += v.kind + '(';
    for (std::size_t i = 0; i < v.values.size(); ++i) {
      char buf[32];
      // The format keeps six significant digits, so 1234567 appears as 1.23457e+06. Even the
      // longest such number with its comma fits well inside 32 bytes.
      std::snprintf(buf, sizeof buf, "%s%g", i ? "," : "", v.values[i]);
      out += buf;
    }
    out += ')';
  }
  return out;
}

// ---------------------------------------------------------------------------
// Boundary library
// ---------------------------------------------------------------------------
struct BND_member_app_s {
  // Place 0 is intol and place 1 outtol, as BNDPutMemberAppTolerances writes them.
  double tolerances[2] = {0, 0};
};
// Items and app run in parallel: each append must push to both, with a null app entry until data
// is created. Holding app data by pointer keeps its address fixed while the vectors grow.
struct BND_ring_s {
  std::vector<tag_t> items;
  std::vector<std::unique_ptr<BND_member_app_s>> app;
};

namespace {
// Describes what the next samples answer. Unless scripted otherwise, a sample succeeds with
// orientations 1 and -1.
struct SampleScript {
  bool ok = true;
  int first = 1, second = -1;
  int last_items = 0;
};
SampleScript& sample_script() {
  static SampleScript s;
  return s;
}
// Rings live until the host is reset (pools own them in the host; the stand-in keeps them).
std::vector<std::unique_ptr<BND_ring_s>>& rings() {
  // Rings are held by pointer, so the addresses BND_create gives out stay valid when this vector
  // grows.
  static std::vector<std::unique_ptr<BND_ring_s>> r;
  return r;
}
[[maybe_unused]] const bool kBoundaryReset = (zjhost::register_reset_hook("cam_objects.boundary",
                                                                           [] {
                                                                             sample_script() = SampleScript();
                                                                             rings().clear();
                                                                           }),
                                              true);
}  // namespace

// The caller gets a plain pointer and must not delete it, as the list keeps ownership. The pool is
// only passed to enter.
BND_ring_s* BND_create(void* pool) {
  if (zjhost::enter("BND_create", pool)) return nullptr;
  rings().push_back(std::make_unique<BND_ring_s>());
  return rings().back().get();
}

void BND_set_plane(BND_ring_s* ring, tag_t entity, int type, int plane_type, const double trim[2],
                   const double normal[3], const double point[3]) {
  // The plane is not stored in the ring; the arrays are read just to pass their values on, so they
  // must hold two, three and three doubles.
  zjhost::enter("BND_set_plane", static_cast<const void*>(ring), entity, type, plane_type, trim[0], trim[1],
                normal[0], normal[1], normal[2], point[0], point[1], point[2]);
}

int BND_ITEM__append_to_end(BND_ring_s* ring, tag_t entity, const double*, const double*, const double*) {
  if (zjhost::enter("BND_ITEM__append_to_end", static_cast<const void*>(ring), entity)) return 0;
  ring->items.push_back(entity);
  ring->app.push_back(nullptr);
  // The new size is also the 1-based number of the item just added, the number
  // BNDCreateInitMemberAppData takes.
  return static_cast<int>(ring->items.size());
}

// Items count from 1, and a number outside the ring gives null. Calling it again for one item
// replaces its data with zeros and frees the old, so earlier pointers to it must be dropped.
BND_member_app_s* BNDCreateInitMemberAppData(BND_ring_s* ring, int item, int kind) {
  if (zjhost::enter("BNDCreateInitMemberAppData", static_cast<const void*>(ring), item, kind)) return nullptr;
  if (item < 1 || item > static_cast<int>(ring->items.size())) return nullptr;
  auto& slot = ring->app[static_cast<std::size_t>(item - 1)];
  slot = std::make_unique<BND_member_app_s>();
  return slot.get();
}

void BNDPutMemberAppTolerances(BND_member_app_s* data, double intol, double outtol) {
  if (zjhost::enter("BNDPutMemberAppTolerances", static_cast<const void*>(data), intol, outtol)) return;
  // Accepts the null that BNDCreateInitMemberAppData returns for a bad item number.
  if (data == nullptr) return;
  data->tolerances[0] = intol;
  data->tolerances[1] = outtol;
}

// Calls the callback once per item in ring order, with numbers from 1, and then answers from the
// script. The tolerances the callback fills in are discarded, so they have no influence on the
// result.
logical BND_sample(BND_ring_s* ring, const double vector[3], int mode, BND_tolerance_cb callback, void* data,
                   int orientation[2]) {
  orientation[0] = orientation[1] = 0;
  if (zjhost::enter_j("BND_sample", vector[0], vector[1], vector[2], mode)) return false;
  for (std::size_t i = 0; i < ring->items.size(); ++i) {
    double t[2] = {0, 0};
    if (callback != nullptr) callback(data, static_cast<int>(i + 1), t);
  }
  // Set before the scripted failure is tested, so last_sampled_items gives the count for failed
  // samples too.
  sample_script().last_items = static_cast<int>(ring->items.size());
  if (!sample_script().ok) return false;
  orientation[0] = sample_script().first;
  orientation[1] = sample_script().second;
  return true;
}

// Installs the script for later samples and also sets the count of sampled items back to 0.
void zjhost::cam::script_sample(bool ok, int first, int second) { sample_script() = {ok, first, second, 0}; }
int zjhost::cam::last_sampled_items() { return sample_script().last_items; }

// ---------------------------------------------------------------------------
// Part merge: the CAM merge list (recorded)
// ---------------------------------------------------------------------------
#include "zjhost/system.h"

// The merge calls only go to enter_j; neither the application data nor the rings are touched.
void MERCAM__init_cam_list() { zjhost::enter_j("MERCAM__init_cam_list"); }
void MERCAM__buildup_cam_list(int type, tag_t entity) { zjhost::enter_j("MERCAM__buildup_cam_list", type, entity); }
void MERCAM__disconnect_path(tag_t path) { zjhost::enter_j("MERCAM__disconnect_path", path); }
void MERCAM__fixup_cam(logical import_cam_objects) {
  zjhost::enter_j("MERCAM__fixup_cam", static_cast<bool>(import_cam_objects));
}
void MERCAM__transform_cam_objects(const double* legacy_transform, const double* unit_factor) {
  zjhost::enter_j("MERCAM__transform_cam_objects", legacy_transform, unit_factor);
}

// ---------------------------------------------------------------------------
// Boundary members on solid edges
// ---------------------------------------------------------------------------
#include "zjhost/kernel.h"

// Accepts only entities of the solid type with subtype 3. Each accepted call creates a new curve
// entity in the work part, so asking twice about one edge gives two curves.
logical BNDMemberIsSolidBcurveEdge(tag_t object, tag_t* curve) {
  *curve = NULL_TAG;
  if (zjhost::enter("BNDMemberIsSolidBcurveEdge", object)) return false;
  if (!RM_is_rm_entity(object) || RM_ask_entity_type(object) != RM_TYPE_SOLID || RM_ask_entity_subtype(object) != 3)
    return false;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return false;
  *curve = zjhost::rm::create_entity(rm_part, RM_TYPE_B_CURVE, 0);
  double range[2], ends[6];
  int error = 0;
  e7009(&object, range, ends, &error);
  // The ends are set only when e7009 reports no error; the curve is returned with a true result
  // either way.
  if (error == 0) zjhost::kernel::set_curve_ends(*curve, range, ends);
  return true;
}

// ---------------------------------------------------------------------------
// Tools of the oldest CAM data, made from the tool block `mdcmt`
// ---------------------------------------------------------------------------
// The tool keeps `mdcmt` as it stood as its image of the block, so the part holds the
// tool's sizes (the text form writes the image with the entity's other blocks).
tag_t GMI_create_tool(int kind, const char* name, int flag) {
  // A null name is passed on as an empty string, because only the later naming step tests for
  // null.
  if (auto st = zjhost::enter_j("GMI_create_tool", kind, name == nullptr ? "" : name, flag)) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return NULL_TAG;
  tag_t tool = zjhost::rm::create_entity(rm_part, Orv::RM_TYPE_CAM_TOOL, kind);
  // A null or empty name leaves the tool without a name being set.
  if (name != nullptr && *name != '\0') Orv::OM::UserObjectName::Set(tool, name);
  const zjhost::GlobalBlock* m = zjhost::block(zjhost::cam::kToolBlock);
  // Copies the bytes of the block, so it must be filled before this call. Filling it for the next
  // tool does not alter this image.
  std::copy(m->data(), m->data() + m->size(), zjhost::cam::entity_block(tool, zjhost::cam::kToolBlock)->data());
  return tool;
}

// Returns a copy of the image stored by GMI_create_tool, or an empty vector for an entity that has
// none.
std::vector<unsigned char> zjhost::cam::tool_block(tag_t tool) {
  if (!zjhost::cam::has_entity_block(tool, kToolBlock)) return {};
  const zjhost::GlobalBlock* image = zjhost::cam::entity_block(tool, kToolBlock);
  return std::vector<unsigned char>(image->data(), image->data() + image->size());
}

void TOOL_get_default_name(char name[kDefaultToolNameSize], int* length, const int* counter) {
  *length = 0;
  if (zjhost::enter("TOOL_get_default_name", *counter)) return;
  const std::string text = "TOOL_" + std::to_string(*counter);
  *length = static_cast<int>(std::min<std::size_t>(text.size(), kDefaultToolNameSize));
  // No closing zero is written, so the caller must use length: counter 12 gives "TOOL_12" with
  // length 7. Text longer than the array would be cut to its size.
  std::memcpy(name, text.data(), static_cast<std::size_t>(*length));
}

// The result separates a stored stock of 0, which returns true, from no stock at all, which
// returns false with the same 0.
logical MGAP_read_stock(tag_t item, double* stock) {
  *stock = 0.0;
  if (zjhost::enter("MGAP_read_stock", item)) return false;
  const AppValue* v = get(item, "stock");
  if (v == nullptr || v->values.empty()) return false;
  *stock = v->values[0];
  return true;
}

logical MGAP_read_offset(tag_t item, double* offset) {
  *offset = 0.0;
  if (zjhost::enter("MGAP_read_offset", item)) return false;
  const AppValue* v = get(item, "offset");
  if (v == nullptr || v->values.empty()) return false;
  *offset = v->values[0];
  return true;
}

void MGAP_write_offset(tag_t item, double offset) {
  if (zjhost::enter("MGAP_write_offset", item, offset)) return;
  put(item, "offset", {offset});
}

// ---------------------------------------------------------------------------
// Boundary reads of the QJ5 step
// ---------------------------------------------------------------------------
void BND_read(BND_ring_s* ring, tag_t boundary) {
  // Appends the members to what the ring already holds, so reading a boundary twice lists them
  // twice.
  if (zjhost::enter_j("BND_read", boundary)) return;
  if (ring == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "BND_read: null ring");
    return;
  }
  // Something that is not an rm entity counts as a boundary without records, which leaves the ring
  // unchanged.
  const int n = RM_is_rm_entity(boundary) ? OPER_ask_count_geom_list_recs(boundary) : 0;
  // Records are numbered from 1, so the loop includes n.
  for (int i = 1; i <= n; ++i) {
    int flag = 0, kind = 0;
    tag_t member = NULL_TAG;
    OPER_read_geom_list_record(boundary, i, &flag, &kind, &member);
    ring->items.push_back(member);
    // The empty app entry keeps the two vectors the same length, which BNDCreateInitMemberAppData
    // relies on when it indexes app.
    ring->app.push_back(nullptr);
  }
}
int BND_ask_item_count(const BND_ring_s* ring) { return ring != nullptr ? static_cast<int>(ring->items.size()) : 0; }
// Item numbers start at 1; a null ring or a number out of range gives NULL_TAG.
tag_t BND_ask_item(const BND_ring_s* ring, int n) {
  if (ring == nullptr || n < 1 || n > static_cast<int>(ring->items.size())) return NULL_TAG;
  return ring->items[static_cast<std::size_t>(n - 1)];
}
// Returns 1 when a position is stored and 0 otherwise, so a stored position of 0 can be told from
// a missing one.
int MGAP_read_tool_position(tag_t item, int* position) {
  *position = 0;
  if (auto st = zjhost::enter("MGAP_read_tool_position", item)) return 0;
  const AppValue* v = get(item, "tool_position");
  if (v == nullptr || v->values.empty()) return 0;
  *position = static_cast<int>(v->values[0]);
  return 1;
}
// Fills the sample data with copies, so the caller's arrays need not outlive the call. If enter
// ends the call, data is left as it was.
void MCHN_init_sample_bnd_data(const double axis[3], const double matrix[9], MCHN_sample_s* data) {
  if (zjhost::enter("MCHN_init_sample_bnd_data", axis[0], axis[1], axis[2])) return;
  for (int i = 0; i < 3; ++i) data->axis[i] = axis[i];
  for (int i = 0; i < 9; ++i) data->matrix[i] = matrix[i];
}
// Passes on the ring's item count, 0 for a null ring, and takes its result from the scripted
// answers; the sample data is not used.
int MCHN_sample_one_bnd(BND_ring_s* ring, const MCHN_sample_s*, int direction) {
  if (auto st = zjhost::enter_j("MCHN_sample_one_bnd", BND_ask_item_count(ring), direction)) return 0;
  return static_cast<int>(zjhost::answers().pop_int("MCHN_sample_one_bnd", 0));
}

// ---------------------------------------------------------------------------
// Machine data of teach-mode profiles (QJ4 step): the feed rate read and the deletes
// ---------------------------------------------------------------------------
// Machine data of drive-curve items (QJ6 curve drives)
// ---------------------------------------------------------------------------
namespace {
// Gives the first value of a group as an int, and 0 for a missing group, so a stored 0 and no data
// look the same to its callers.
int app_int(tag_t item, const char* kind) {
  const AppValue* v = get(item, kind);
  return v != nullptr && !v->values.empty() ? static_cast<int>(v->values[0]) : 0;
}
}  // namespace

// The kind returned is the index MGAP_write_feedrate stored as the first value.
logical MGAP_read_feedrate(tag_t item, int* kind, double* value) {
  *kind = 0;
  *value = 0.0;
  if (zjhost::enter("MGAP_read_feedrate", item)) return false;
  const AppValue* v = get(item, "feedrate");
  if (v == nullptr || v->values.size() < 2) return false;
  *kind = static_cast<int>(v->values[0]);
  *value = v->values[1];
  return true;
}

namespace {
// Removes the first group of that kind and leaves the others in order. The item's entry stays even
// when its list becomes empty, and app_data then returns an empty vector.
void drop(tag_t item, const char* kind) {
  auto it = app_store().find(item);
  if (it == app_store().end()) return;
  auto& list = it->second;
  for (auto v = list.begin(); v != list.end(); ++v)
    if (v->kind == kind) {
      // Erasing makes the iterator invalid, so the function must return here and not continue the
      // loop.
      list.erase(v);
      return;
    }
}
}  // namespace

void MGAP_delete_stock(tag_t item) {
  if (zjhost::enter_j("MGAP_delete_stock", item)) return;
  drop(item, "stock");
}

void MGAP_delete_feedrate(tag_t item) {
  if (zjhost::enter_j("MGAP_delete_feedrate", item)) return;
  drop(item, "feedrate");
}
int MGAP_read_local_lift(tag_t item) {
  // When enter supplies a value, that value is the answer, unlike the readers above that return 0.
  if (auto st = zjhost::enter("MGAP_read_local_lift", item)) return *st;
  return app_int(item, "local_lift");
}

int MGAP_read_change_dir(tag_t item) {
  if (auto st = zjhost::enter("MGAP_read_change_dir", item)) return *st;
  return app_int(item, "change_dir");
}

int MGAP_read_cut_dir(tag_t item) {
  if (auto st = zjhost::enter("MGAP_read_cut_dir", item)) return *st;
  return app_int(item, "cut_dir");
}

void MGAP_write_change_dir(tag_t item, int change) {
  if (zjhost::enter("MGAP_write_change_dir", item, change)) return;
  // Stored as a single value, the form MGAP_read_change_dir reads back through app_int.
  put(item, "change_dir", {static_cast<double>(change)});
}

// Sets the value without passing enter, and MGAP_read_local_lift then returns it.
void zjhost::cam::set_local_lift(tag_t item, int lift) { put(item, "local_lift", {static_cast<double>(lift)}); }
