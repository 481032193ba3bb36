// Routing conversion drivers: the record pass, which the version ladder runs once
// per part, and the modeling pass, which the modeling version steps run. Both walk
// a fixed table of steps; every library step tests its own version gate, and the
// table gates only the host's own fixes.
#include <climits>
#include <iterator>
#include <optional>

#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/part.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/route_varnel";
constexpr const char* kOxuVariable = "ZJII_ROUTING_OXU_PART_CONVERSION";

// Versions a step runs for, both ends included.
struct Gate {
  int first;
  int last;
  bool admits(int version) const { return first <= version && version <= last; }
};
constexpr Gate kAlways{INT_MIN, INT_MAX};
constexpr Gate up_to(int last) { return {INT_MIN, last}; }
constexpr Gate from(int first) { return {first, INT_MAX}; }
constexpr Gate only(int version) { return {version, version}; }

using Step = void (*)(int version, tag_t rm_part);
struct PassStep {
  Step run;
  Gate gate;
};

// Steps that take only the record part, or nothing.
template <void (*F)(tag_t)>
void rm_part_only(int, tag_t rm_part) {
  F(rm_part);
}
template <void (*F)()>
void no_args(int, tag_t) {
  F();
}

// Whether the OXU conversion mode is wanted: asked of the environment on first use
// and kept for the life of the process (the test reset forgets it).
struct OxuFlag {
  std::optional<Orv::System::EnvironmentVariable> variable;
  std::optional<bool> set;
};
OxuFlag& oxu() {
  static OxuFlag flag;
  return flag;
}
bool oxu_flag() {
  OxuFlag& f = oxu();
  if (!f.set) {
    if (!f.variable) f.variable.emplace(kOxuVariable);
    f.set = f.variable->IsSet();
  }
  return *f.set;
}
[[maybe_unused]] const bool kOxuReset =
    (zjhost::register_reset_hook("varnel routing OXU flag", [] { oxu() = OxuFlag{}; }), true);

void set_oxu_mode(int, tag_t) { SetOXUPartConversion(oxu_flag()); }

constexpr PassStep kRecordPass[] = {
    {ROUTE_convert_ports, kAlways},
    {ROUTE_check_segment_rcps, kAlways},
    {ROUTE_convert_rcps, kAlways},
    {ROUTE_convert_positions, kAlways},
    {ROUTE_convert_corners, kAlways},
    {ROUTE_fix_corner_rcps, kAlways},
    {ROUTE_convert_connections, kAlways},
    {ROUTE_convert_stock_data, kAlways},
    {ROUTE_convert_cross_sections, kAlways},
    // The routing lists are converted by the library's own step at this place.
    {route_convert_routing_lists, kAlways},
    {ROUTE_delete_null_port_connections, kAlways},
    {rm_part_only<ROUTE_convert_formboard_route_objects>, kAlways},
    {ROUTE_delete_empty_harnesses, kAlways},
    {ROUTE_delete_stocks_without_data, kAlways},
    {rm_part_only<ROUTE_set_wire_route_ends>, kAlways},
    {rm_part_only<ROUTE_fix_fixed_length_segment_ends>, kAlways},
    {rm_part_only<ROUTE_snap_line_segment_ends>, kAlways},
    {ROUTE_fix_points_on_curves, kAlways},
    {rm_part_only<ROUTE_localize_fixed_length_curve_points>, kAlways},
    {rm_part_only<ROUTE_delete_obsolete_route_objects>, kAlways},
    {rm_part_only<ROUTE_delete_part_type_down_direction_parms>, kAlways},
    {ROUTE_dcm3_attach_segment_ends, kAlways},
    {ROUTE_clear_piggyback_dcm3, kAlways},
    {ROUTE_clear_interior_segment_links, kAlways},
    {ROUTE_fix_logical_connections, kAlways},
    {rm_part_only<ROUTE_delete_fixed_length_point_parms>, kAlways},
    {ROUTE_dcm3_fix_attachments, kAlways},
    {rm_part_only<ROUTE_dcm3_release_rcp_parms>, kAlways},
    {ROUTE_remove_obsolete_stock_attributes_qj6, kAlways},
    {ROUTE_update_part_type_qj6, kAlways},
    {ROUTE_dcm3_delete_unconstrained_extensions, kAlways},
    {no_args<ROUTE_dcm3_fixup_bond_and_fix_proto_geometry>, up_to(46)},
    {no_args<ROUTE_update_electrical_data_root>, kAlways},
    {rm_part_only<ROUTE_dcm3_fixup_BIP_bonds>, only(46)},
    {rm_part_only<ROUTE_convert_fixed_length_scalars>, kAlways},
    {ROUTE_update_segment_parms, kAlways},
    {ROUTE_convert_bom_parts_lists, kAlways},
};

// The modeling pass inside its exception bracket.
constexpr PassStep kModelingBracket[] = {
    {set_oxu_mode, kAlways},
    {Orv::Routing::ReplaceSegmentStubs, kAlways},
    {ROUTE_replace_foreign_segment_end_rcps, kAlways},
    {rm_part_only<ROUTE_fixup_ostock_timestamps>, from(39)},
    {ROUTE_convert_rcp_points, kAlways},
    {ROUTE_convert_segment_follow_links, kAlways},
    {ROUTE_convert_segments, kAlways},
    {ROUTE_convert_stocks, kAlways},
    {ROUTE_convert_cope_features, kAlways},
    {ROUTE_convert_run_udos, kAlways},
    {rm_part_only<ROUTE_check_old_bend_corners>, kAlways},
    {rm_part_only<ROUTE_detach_segment_follow_segments>, kAlways},
    {rm_part_only<ROUTE_cycle_route_sweeps>, kAlways},
};

void run_steps(const PassStep* first, const PassStep* last, int version, tag_t rm_part) {
  for (const PassStep* s = first; s != last; ++s)
    if (s->gate.admits(version)) s->run(version, rm_part);
}

// Parts whose route part type has a formboard part get the host's formboard
// conversion.
void convert_formboard(tag_t part, tag_t rm_part, int version) {
  Orv::ROUTE_part_type* type = ROUTE_ask_route_part(part, false);
  if (type == nullptr || type->GetFormboardPart() == NULL_TAG) return;
  Orv::Formboard::FormboardAPI::GetInterface()->ConvertPart(rm_part, version);
}

}  // namespace

void ROUTE_part_convert(int version) {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  if (version <= 30) return;  // routing data of V12 and older parts stays as it is
  run_steps(std::begin(kRecordPass), std::end(kRecordPass), version, rm_part);
}

void ROUTE_cm_part_convert(int version) {
  if (version <= 30) return;
  tag_t part = CONTEXT_ask_work_part();
  tag_t rm_part = PART_ask_rm_part_of_part(part);
  oxu_flag();
  std::optional<Orv::Error::Exception> failure;
  try {
    run_steps(std::begin(kModelingBracket), std::end(kModelingBracket), version, rm_part);
  } catch (...) {
    try {
      varnel::stamp_and_rethrow(kSourceFile, __LINE__);
    } catch (const Orv::Error::Exception& e) {
      failure = e;
    }
  }
  if (failure) {
    // The step's error is the one the caller must see; a failing switch-off is recorded.
    varnel::clean_up("SetOXUPartConversion", [] { SetOXUPartConversion(false); }, true);
    throw *failure;
  }
  SetOXUPartConversion(false);
  ROUTE_dcm3_fix_pr_1718827(version, rm_part);
  if (version >= 47) convert_formboard(part, rm_part, version);
}
