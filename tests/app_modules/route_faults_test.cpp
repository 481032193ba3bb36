// A host error at each host call the routing steps make on a part with something
// of every kind, in turn: the error reaches the caller (stamped in the modeling
// pass, with the OXU mode off) and every array, path and evaluator is given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/route_records.h"
#include "varnel/app_modules.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using Tags = std::vector<tag_t>;
using namespace varnel::route;

// Records which host services a clean run of a pass calls, then makes each of them fail in turn
// and checks what the failing run leaves behind. For each pass and version, build_part fills a
// part, run() executes the one pass and turns an exception into an Outcome, and the test compares
// blocks, path arrays and evaluators. Fault state and host data are global, so the order is fixed:
// reset, build, take the block count, arm the fault, run, clear. The part is rebuilt for each
// service because a pass changes it and an error can stop it half way.
constexpr int kFault = 4711;

void link(tag_t entity, int index, const Tags& tags) {
  ES_ROUTE__write_link_values(entity, static_cast<int>(tags.size()), tags.data(), RM__record_type_codes[index],
                              RM__record_type_codes[index + 1]);
}

// A work part with corners, connections, routes, a routing list, design rules,
// stocks, a BOM parts list, an old run object and electrical data.
void build_part(int version) {
  tag_t part = zjhost::create_part("faults.prt");
  CONTEXT_set_work_part(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  auto rcp = [&] { return zjhost::routing::create_position(rm, RM_TYPE_ROUTE_CONTROL_POINT); };
  auto segment = [&](int type, tag_t r0, tag_t r1) {
    tag_t c = zjhost::rm::create_entity(rm, type, 0);
    zjhost::routing::make_segment(c, r0, r1);
    return c;
  };
  tag_t r0 = rcp(), r1 = rcp(), r2 = rcp();
  // The arc shares both its RCPs with the first line, so the old bend corner has a bend curve with
  // RCPs at its ends.
  tag_t s1 = segment(RM_TYPE_LINE, r0, r1), s2 = segment(RM_TYPE_LINE, r1, r2), bend = segment(RM_TYPE_ARC, r0, r1);
  // Before QJ2 corners list old segments, whose guide curves the segments are.
  tag_t o1 = s1, o2 = s2;
  if (version < 39) {
    o1 = zjhost::routing::create_old_segment(rm, s1, r0, r1);
    o2 = zjhost::routing::create_old_segment(rm, s2, r1, r2);
  }
  // Only the middle RCP gets a segment list. The miter corner below has no segment link and
  // depends on this list for its two segments.
  zjhost::routing::set_rcp_segments(r1, {o1, o2});
  tag_t miter = zjhost::routing::create_corner(rm, kCornerMiter);
  link(miter, kIdxCornerRcp, {r1});
  tag_t disc = zjhost::routing::create_corner(rm, kCornerDiscontinuity);
  link(disc, kIdxCornerRcp, {r1});
  link(disc, kIdxDiscontinuityCornerSegments, {o1, o2});
  tag_t old_bend = zjhost::routing::create_corner(rm, kCornerOldBend);
  OM_set_tag(TAG_ask_pointer_of_tag(old_bend), Orv::Routing::Corner::m_bendSegmentAttId, bend);
  tag_t st1 = zjhost::rm::create_entity(rm, RM_TYPE_ROUTE_STOCK, 0), st2 = zjhost::rm::create_entity(rm, RM_TYPE_ROUTE_STOCK, 0);
  ES_ROUTE__write_link_values(st1, 1, &s1, kStockSegments, partner_of(kStockSegments));
  ES_ROUTE__write_link_values(st2, 1, &s2, kStockSegments, partner_of(kStockSegments));
  zjhost::routing::create_sweep_def(st1, {zjhost::rm::create_entity(rm, RM_TYPE_POINT, 0)});
  zjhost::routing::create_sweep_def(st2, {zjhost::rm::create_entity(rm, RM_TYPE_POINT, 0)});
  OM_set_tags(TAG_ask_pointer_of_tag(st1), Orv::StockFields::candidatesAttId, 0, 1, &st2);
  tag_t cope = zjhost::routing::create_corner(rm, kCornerCope);
  link(cope, kIdxCornerRcp, {r1});
  // Two stocks are needed here, since a cope corner with one would be deleted and its later steps
  // would not be reached.
  link(cope, kIdxCopeCornerStocks, {st1, st2});
  zjhost::routing::set_stock_feature(st1, zjhost::routing::create_cope_feature(rm));
  // The first stock has the feature that can serve as a tool and the second has the cope feature
  // for this corner, which gives the cope step a pair to connect.
  zjhost::routing::set_stock_cope_feature(st2, cope, zjhost::routing::create_cope_feature(rm));
  tag_t p0 = zjhost::routing::create_position(rm, RM_TYPE_ROUTE_PORT), p1 = zjhost::routing::create_position(rm, RM_TYPE_ROUTE_PORT);
  tag_t conn = zjhost::routing::create_connection(rm);
  const Tags ports = {p0, p1};
  ES_ROUTE__write_link_values(conn, 2, ports.data(), kConnectionPorts, partner_of(kConnectionPorts));
  zjhost::routing::create_route(rm, kRouteWire, {s1, s2});
  // A route without segments covers the empty list next to the filled one above.
  zjhost::routing::create_route(rm, kRouteHarness, {});
  tag_t list = zjhost::routing::create_rlist(rm, 1, 1, {"from_comp", "from_conn", "multiplier", "offset", "ref"});
  // The five fields follow the order of the column names above. The field struct takes a plain
  // char pointer, hence the casts; the literals behind them must not be written to or freed.
  tag_t rec = zjhost::routing::add_rlist_record(
      list, {{4, 0, 0, const_cast<char*>("C"), 0}, {4, 0, 0, const_cast<char*>("J"), 0}, {1, 2.5, 0, nullptr, 0},
             {1, 1.0, 0, nullptr, 0}, {5, 0, 0, nullptr, r0}});
  // The same record is linked twice so that the step which removes duplicate links has work to do.
  const Tags links = {rec, rec};
  OM_set_tags(TAG_ask_pointer_of_tag(list), ATT_tbl_forwardlinks__RLIST1689, 0, 2, links.data());
  tag_t rule = zjhost::routing::create_design_rule(rm, 0);
  const int zero = 0, one = 1;
  rm204(&rule, &RM__record_type_codes[1870], &zero, &one, &r0);
  const double at[3] = {0, 0, 0};
  tag_t plist = Orv::PLISTFactory::object(part, at, nullptr, NULL_TAG, false, false, false);
  Orv::OM::UserObjectName::Set(plist, "ROUTING_BOM_PLIST");
  zjhost::annotation::add_plist_column(plist, Orv::PLIST_qty_colClassId, 1);
  zjhost::annotation::add_plist_row(plist, {zjhost::occ::create_occurrence(st1, rm)}, {});
  zjhost::routing::create_run_udo(rm, "ROUTE_run_udo", "R", "T", {r0}, {r2}, {s1});
  Orv::Routing::DataRoot* root = zjhost::routing::create_data_root(rm);
  zjhost::routing::create_data_root_list(root, 1);
  tag_t curve = zjhost::rm::create_entity(rm, RM_TYPE_B_CURVE, 0);
  auto* fl = static_cast<Orv::BCURVE_fixed_length_parms*>(OM_create_object(Orv::BCURVE_fixed_length_parmsClassId));
  zjhost::so::set_parms(curve, fl->GetTag());
  // The defining point belongs to a second part, so the curve step has to copy it into the work
  // part and needs curve data for that.
  tag_t foreign = zjhost::rm::create_entity(PART_ask_rm_part_of_part(zjhost::create_part("other.prt")), RM_TYPE_POINT, 0);
  fl->SetPoints({foreign});
  // One triple of each kind is enough curve data for the single foreign point at index 0.
  zjhost::evc::set_bcurve(curve, {0, 0, 0}, {1, 1, 1});
}

// Runs the record pass (0), the modeling pass (1) or the design rules (2), reporting
// the error's code and whether it carries the routing file's stamp.
struct Outcome {
  int code = 0;
  bool stamped = false;
};
// Only host exceptions are caught. Code 0 means that the pass returned normally; another exception
// type would leave this function and fail the test.
Outcome run(int version, int pass) {
  Outcome out;
  try {
    if (pass == 0) ROUTE_part_convert(version);
    if (pass == 1) ROUTE_cm_part_convert(version);
    if (pass == 2) RULE_cm_part_convert(version);
  } catch (const Orv::Error::Exception& e) {
    out.code = e.askCode();
    // The stamp may be at any place in the list of locations, so a match is kept once found and
    // later entries cannot undo it.
    for (const auto& l : e.Locations()) out.stamped = out.stamped || l.first == "varnel/no/ind/route_varnel";
  }
  return out;
}

// Release calls get no fault, because a release that fails could not give its block back and the
// leak checks would then mean nothing. The search is case-sensitive, so both spellings of free are
// looked for.
bool releases(const std::string& name) {
  return name.find("free") != std::string::npos || name.find("destroy") != std::string::npos ||
         name == "SM_free" || name.find("Free") != std::string::npos;
}

// Calls the modeling pass makes outside its exception bracket.
bool outside_bracket(const std::string& name) {
  // An error from one of these calls must still arrive with its code; only the stamp is not asked
  // for.
  return name == "CONTEXT_ask_work_part" || name == "PART_ask_rm_part_of_part" || name == "ROUTE_dcm3_fix_pr_1718827" ||
         name.find("EnvironmentVariable") != std::string::npos || name == "ENV_translate_variable";
}

TEST(RouteFaults, EveryHostCallOfTheStepsFailsCleanly) {
  for (int pass : {0, 1, 2}) {
    for (int version : {33, 38, 45}) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", version " + std::to_string(version));
      zjhost::testing::reset();
      zjhost::testing::ScopedEnv oxu("ZJII_ROUTING_OXU_PART_CONVERSION", "1");
      build_part(version);
      // Counting starts after build_part, so services that only the set-up uses do not enter the
      // list.
      zjhost::faults().count_calls(true);
      const std::size_t before = zjhost::live_blocks();
      // The clean run must succeed first, since its call list and its block count are the measure
      // for the failing runs.
      ASSERT_EQ(run(version, pass).code, 0);
      // What a clean run leaves allocated (host data the part keeps): a failing run
      // may leave no more than that.
      const std::size_t kept = zjhost::live_blocks() - before;
      std::vector<std::string> services;
      for (const auto& [name, n] : zjhost::faults().call_counts())
        if (n > 0 && !releases(name)) services.push_back(name);
      zjhost::faults().clear();
      int raised = 0;
      for (const std::string& service : services) {
        SCOPED_TRACE(service);
        zjhost::testing::reset();
        build_part(version);
        const std::size_t blocks = zjhost::live_blocks();
        // Armed only after the part is built; otherwise build_part itself could throw, outside the
        // try block in run().
        zjhost::faults().raise(service, kFault);
        Outcome o = run(version, pass);
        // Cleared before the checks so that no host call made by them can hit the fault.
        zjhost::faults().clear();
        // A run may end with code 0 although the fault was armed. It is then not counted as raised
        // but still has to pass the leak checks below.
        if (o.code != 0) {
          ++raised;
          EXPECT_EQ(o.code, kFault);
          if (pass == 1 && !outside_bracket(service)) {
            EXPECT_TRUE(o.stamped);
          }
        }
        if (pass == 1) {
          // Checked whether or not the error came through, because the mode must not outlive the
          // pass on either path.
          EXPECT_FALSE(IsOXUPartConversion());
        }
        // The counts are signed before the subtraction, as a failing run can end with fewer blocks
        // than it began with. If a clean run goes from 100 to 103 blocks, a failing one may add at
        // most 3.
        EXPECT_LE(static_cast<long>(zjhost::live_blocks()) - static_cast<long>(blocks), static_cast<long>(kept));
        EXPECT_EQ(zjhost::routing::live_path_arrays(), 0);
        EXPECT_EQ(zjhost::evc::live_evaluators(), 0);
      }
      // Without this the loop would also pass if the service list were empty or no fault ever
      // reached the caller.
      EXPECT_GT(raised, 0);
    }
  }
}

}  // namespace
