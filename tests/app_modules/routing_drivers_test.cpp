// The routing drivers: the record pass and the modeling pass over stand-in work
// parts, compared with the expected call sequences; the OXU mode, its cache and the
// exception bracket of the modeling pass; the formboard conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/app_modules.h"
#include "zjhost/part.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::ScopedEnv;
using Lines = std::vector<std::string>;

// The record pass in order: a step's arguments are "v" (version and record part),
// "r" (record part), "p" (the part) or "" (none); host steps carry their versions. A step marked
// "-" is built and makes no host call on a part without routing entities.
struct Expected {
  const char* name;
  const char* args;
  int first = 0;
  int last = 99;
};
const Expected kRecordPass[] = {
    {"ROUTE_convert_ports", "-"},
    {"ROUTE_check_segment_rcps", "-"},
    {"ROUTE_convert_rcps", "-"},
    {"ROUTE_convert_positions", "-"},
    {"ROUTE_convert_corners", "-"},
    {"ROUTE_fix_corner_rcps", "-"},
    {"ROUTE_convert_connections", "-"},
    {"ROUTE_convert_stock_data", "-"},
    {"ROUTE_convert_cross_sections", "-"},
    {"route_convert_routing_lists", "-"},
    {"ROUTE_delete_null_port_connections", "-"},
    {"ROUTE_convert_formboard_route_objects", "-"},
    {"ROUTE_delete_empty_harnesses", "-"},
    {"ROUTE_delete_stocks_without_data", "-"},
    {"ROUTE_set_wire_route_ends", "-"},
    {"ROUTE_fix_fixed_length_segment_ends", "-"},
    {"ROUTE_snap_line_segment_ends", "-"},
    {"ROUTE_fix_points_on_curves", "-"},
    {"ROUTE_localize_fixed_length_curve_points", "-"},
    {"ROUTE_delete_obsolete_route_objects", "-"},
    {"ROUTE_delete_part_type_down_direction_parms", "-"},
    {"ROUTE_dcm3_attach_segment_ends", "-"},
    {"ROUTE_clear_piggyback_dcm3", "-"},
    {"ROUTE_clear_interior_segment_links", "-"},
    {"ROUTE_fix_logical_connections", "-"},
    {"ROUTE_delete_fixed_length_point_parms", "-"},
    {"ROUTE_dcm3_fix_attachments", "-"},
    {"ROUTE_dcm3_release_rcp_parms", "-"},
    {"ROUTE_remove_obsolete_stock_attributes_qj6", "-"},
    {"ROUTE_update_part_type_qj6", "-"},
    {"ROUTE_dcm3_delete_unconstrained_extensions", "-"},
    {"ROUTE_dcm3_fixup_bond_and_fix_proto_geometry", "", 0, 46},
    {"ROUTE_update_electrical_data_root", "-"},
    {"ROUTE_dcm3_fixup_BIP_bonds", "r", 46, 46},
    {"ROUTE_convert_fixed_length_scalars", "-"},
    {"ROUTE_update_segment_parms", "-"},
    {"ROUTE_convert_bom_parts_lists", "-"},
};
const Expected kModelingBracket[] = {
    {"Orv::Routing::ReplaceSegmentStubs", "v"},
    {"ROUTE_replace_foreign_segment_end_rcps", "-"},
    {"ROUTE_fixup_ostock_timestamps", "r", 39, 99},
    {"ROUTE_convert_rcp_points", "-"},
    {"ROUTE_convert_segment_follow_links", "-"},
    {"ROUTE_convert_segments", "-"},
    {"ROUTE_remove_unused_stock_data", "p"},  // the stock loop's host call after its loop
    {"ROUTE_convert_cope_features", "-"},
    {"ROUTE_convert_run_udos", "-"},
    {"ROUTE_check_old_bend_corners", "-"},
    {"ROUTE_detach_segment_follow_segments", "-"},
    {"ROUTE_cycle_route_sweeps", "-"},
};

class RoutingDrivers : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("route.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
    zjhost::journal().clear();
  }

  template <std::size_t N>
  Lines expected(const Expected (&steps)[N], int v) const {
    Lines out;
    for (const Expected& s : steps) {
      if (v < s.first || v > s.last || s.args == std::string("-")) continue;
      std::string args = s.args == std::string("v")   ? std::to_string(v) + ", " + std::to_string(rm_)
                         : s.args == std::string("r") ? std::to_string(rm_)
                         : s.args == std::string("p") ? std::to_string(part_)
                                                      : "";
      out.push_back(std::string(s.name) + "(" + args + ")");
    }
    return out;
  }
  Lines modeling_expected(int v, bool oxu) const {
    Lines out{std::string("SetOXUPartConversion(") + (oxu ? "true" : "false") + ")"};
    for (const std::string& l : expected(kModelingBracket, v)) out.push_back(l);
    out.push_back("SetOXUPartConversion(false)");
    out.push_back("ROUTE_dcm3_fix_pr_1718827(" + std::to_string(v) + ", " + std::to_string(rm_) + ")");
    return out;
  }
  static Lines journal() { return zjhost::journal().lines(); }

  tag_t part_ = 0;
  tag_t rm_ = 0;
};

TEST_F(RoutingDrivers, RecordPassRunsItsStepsInOrderWithTheHostGates) {
  for (int v : {31, 37, 38, 45, 46, 47, 48}) {
    SCOPED_TRACE(v);
    zjhost::journal().clear();
    ROUTE_part_convert(v);
    EXPECT_EQ(journal(), expected(kRecordPass, v));
  }
  // Version 31 runs every step but the host fix of version 46 alone.
  zjhost::journal().clear();
  ROUTE_part_convert(31);
  EXPECT_EQ(journal().size(), 1u);  // 36 calls, 35 of them built steps
}

TEST_F(RoutingDrivers, OldPartsAreLeftAlone) {
  ScopedEnv oxu("ZJII_ROUTING_OXU_PART_CONVERSION", "1");
  for (int v : {3, 30}) {
    ROUTE_part_convert(v);
    ROUTE_cm_part_convert(v);
  }
  EXPECT_EQ(journal(), Lines{});
}

TEST_F(RoutingDrivers, ModelingPassRunsItsBracketThenTheDcm3Fix) {
  for (int v : {31, 37, 38, 39, 45, 46}) {
    SCOPED_TRACE(v);
    zjhost::journal().clear();
    ROUTE_cm_part_convert(v);
    EXPECT_EQ(journal(), modeling_expected(v, false));
  }
}

TEST_F(RoutingDrivers, OxuFlagIsReadOnceAndTheModeIsOffAfterwards) {
  {
    ScopedEnv oxu("ZJII_ROUTING_OXU_PART_CONVERSION", "");  // set, even empty
    ROUTE_cm_part_convert(40);
    EXPECT_EQ(journal(), modeling_expected(40, true));
  }
  EXPECT_FALSE(IsOXUPartConversion());
  // The variable is gone now, but the first answer holds for the process.
  zjhost::journal().clear();
  ROUTE_cm_part_convert(40);
  EXPECT_EQ(journal(), modeling_expected(40, true));
  // The test reset forgets the cached answer.
  zjhost::testing::reset();
  part_ = zjhost::create_part("route2.prt");
  CONTEXT_set_work_part(part_);
  rm_ = PART_ask_rm_part_of_part(part_);
  zjhost::journal().clear();
  ROUTE_cm_part_convert(40);
  EXPECT_EQ(journal(), modeling_expected(40, false));
}

TEST_F(RoutingDrivers, AFailingBracketStepSwitchesTheModeOffAndIsRaisedStamped) {
  ScopedEnv oxu("ZJII_ROUTING_OXU_PART_CONVERSION", "1");
  zjhost::routing::create_part_type(part_, part_);  // would get the formboard conversion
  Lines names{"SetOXUPartConversion"};
  for (const Expected& s : kModelingBracket)
    if (s.args != std::string("-")) names.push_back(s.name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    zjhost::journal().clear();
    zjhost::faults().clear();
    zjhost::faults().raise(name, 4711);
    try {
      ROUTE_cm_part_convert(47);
      ADD_FAILURE() << "no exception";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 4711);
      ASSERT_FALSE(e.Locations().empty());
      EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/route_varnel");
      EXPECT_GT(e.Locations().back().second, 0);
    }
    EXPECT_FALSE(IsOXUPartConversion());
    Lines lines = journal();
    EXPECT_EQ(lines.back(), "SetOXUPartConversion(false)");
    EXPECT_EQ(zjhost::journal().count("ROUTE_dcm3_fix_pr_1718827"), 0u);
    EXPECT_EQ(zjhost::journal().count("Orv::Formboard::FormboardAPI::GetInterface"), 0u);
  }
  // A built step fails through the host services it calls: the RCP point step of
  // an old part cycles the part's RCPs first.
  zjhost::journal().clear();
  zjhost::faults().clear();
  zjhost::faults().raise("RM_start_type_cycle_in_part", 4712);
  try {
    ROUTE_cm_part_convert(33);
    ADD_FAILURE() << "no exception";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4712);
    ASSERT_FALSE(e.Locations().empty());
    EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/route_varnel");
  }
  EXPECT_FALSE(IsOXUPartConversion());
  EXPECT_EQ(zjhost::journal().count("ROUTE_dcm3_fix_pr_1718827"), 0u);
}

// An exception that is not a host error reaches the caller as one, stamped.
TEST_F(RoutingDrivers, AForeignExceptionLeavesAsAStampedHostError) {
  zjhost::faults().structured("ROUTE_remove_unused_stock_data", 0xC0000005u);
  try {
    ROUTE_cm_part_convert(40);
    ADD_FAILURE() << "no exception";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), Orv::Error::kSevereConvertCode);
    ASSERT_FALSE(e.Locations().empty());
    EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/route_varnel");
  }
  EXPECT_EQ(journal().back(), "SetOXUPartConversion(false)");
}

TEST_F(RoutingDrivers, FormboardConversionNeedsAFormboardPartAndVersion47) {
  constexpr tag_t kBoard = 777;  // the formboard part is only handed on
  struct Case {
    int v;
    bool part_type;
    tag_t formboard_part;
    bool converted;
  } cases[] = {
      {47, false, 0, false}, {47, true, 0, false}, {46, true, kBoard, false},
      {47, true, kBoard, true}, {48, true, kBoard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    zjhost::testing::reset();
    part_ = zjhost::create_part("route.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
    if (c.part_type) zjhost::routing::create_part_type(part_, c.formboard_part);
    zjhost::journal().clear();
    ROUTE_cm_part_convert(c.v);
    Lines want = modeling_expected(c.v, false);
    if (c.converted) {
      want.push_back("Orv::Formboard::FormboardAPI::GetInterface()");
      want.push_back("Orv::Formboard::FormboardAPI::ConvertPart(" + std::to_string(rm_) + ", " +
                     std::to_string(c.v) + ")");
    }
    EXPECT_EQ(journal(), want);
  }
}

}  // namespace
