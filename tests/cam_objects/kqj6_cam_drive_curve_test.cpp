// The drive-curve geometry list of a surface-contour operation: old curves with their
// own machine data become sections, the drive's references move onto the operation
// and the drive's link to its geometry is replaced.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using Orv::PARAM;
using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

// One old curve along x from x0 to x1, with its machine data.
struct Curve {
  double x0;
  double x1;
  int feed_kind = 1;
  double feed = 100.0;
  int lift = 0;
  int cut_dir = 0;
};

int count_of(tag_t entity, int index) {
  int code = zjhost::rm::rtc(index);
  return rm503(&entity, &code, nullptr);
}

struct Drive {
  PartBuilder b;
  CamPartBuilder cam{b.workPart().part()};
  PARAM* op = nullptr;
  PARAM* dpm = nullptr;
  tag_t geometry = NULL_TAG;
  tag_t old_list = NULL_TAG;
  std::vector<tag_t> curves;

  // `link`: the code index of the drive entity's link to its old list (0: none).
  explicit Drive(const std::vector<Curve>& old, int link = 592, int first_type = 3,
                 const std::vector<double>& scales = {}) {
    op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    auto* data = dynamic_cast<PARAM*>(CSO_ask_object_of_tag(cam.data_of(op)));
    dpm = cam.object(Orv::DPMCVClassId);
    OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
    OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
    b.build();
    const tag_t rm_part = zjhost::rm_part_of(cam.part());
    for (std::size_t i = 0; i < old.size(); ++i) {
      const tag_t curve = zjhost::rm::create_entity(rm_part, i == 0 ? first_type : 3, 0);
      zjhost::evc::CurveGeometry g;
      g.start[0] = old[i].x0;
      g.end[0] = old[i].x1;
      zjhost::evc::set_curve(curve, g);
      curves.push_back(curve);
    }
    old_list = zjhost::cam::make_geom_list(cam.part(), curves, scales);
    const std::vector<tag_t> items = zjhost::cam::geom_list_items(old_list);
    for (std::size_t i = 0; i < old.size(); ++i) {
      MGAP_write_feedrate(items[i], old[i].feed_kind, old[i].feed);
      zjhost::cam::set_local_lift(items[i], old[i].lift);
      MGAP_write_cut_dir(items[i], old[i].cut_dir);
    }
    geometry = zjhost::rm::create_entity(rm_part, 130, 0);
    link_to(geometry, 1676, old_list);
    dpm->SetTag(zjhost::cam::kDriveGeometryIndex, geometry);
    if (link != 0) link_to(dpm->GetTag(), link, old_list);
  }
  static void link_to(tag_t entity, int index, tag_t target) {
    int code = zjhost::rm::rtc(index), partner = 0, record = 0;
    rm208(&entity, &code, &partner, &target, &record);
  }
  void convert() {
    zjhost::journal().clear();
    KQJ6_cam_convert_dpmcv_geometry_list(static_cast<Orv::OPR*>(op));
  }
  // The list the drive entity links to last (record code index 1676).
  tag_t new_list() const {
    tag_t drive = dpm->GetTag();
    int code = zjhost::rm::rtc(1676), n = count_of(drive, 1676);
    tag_t list = NULL_TAG;
    if (n > 0) rm424(&drive, &code, &n, &list);
    return list;
  }
  // Per section of the new list, the parent curves of its edges.
  std::vector<std::vector<tag_t>> sections() const {
    std::vector<std::vector<tag_t>> out;
    for (tag_t item : zjhost::cam::geom_list_items(new_list())) {
      auto* section = dynamic_cast<Orv::SC_section*>(CSO_ask_object_of_tag(zjhost::cam::geom_item_entity(item)));
      std::vector<tag_t> parents;
      for (int n = 0; section != nullptr && n < section->AskEdgeCount(); ++n)
        parents.push_back(section->AskEdge(n)->parent_);
      out.push_back(parents);
    }
    return out;
  }
};

using Sections = std::vector<std::vector<tag_t>>;

TEST(KQJ6DriveCurve, ChainsBecomeSectionsByFeedAndLocalLift) {
  zjhost::testing::reset();
  {
    SCOPED_TRACE("one feed, no lift: one section");
    zjhost::testing::reset();
    Drive d({{0, 1}, {1, 2}, {2, 3}});
    d.convert();
    EXPECT_EQ(d.sections(), (Sections{{d.curves[0], d.curves[1], d.curves[2]}}));
    const std::vector<tag_t> items = zjhost::cam::geom_list_items(d.new_list());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(zjhost::cam::app_data_text(items[0]), "feedrate(1,100) change_dir(0) cut_dir(0)");
  }
  {
    SCOPED_TRACE("a local lift on the third of five curves");
    zjhost::testing::reset();
    Drive d({{0, 1}, {1, 2}, {2, 3, 1, 100.0, 1}, {3, 4}, {4, 5}});
    d.convert();
    EXPECT_EQ(d.sections(), (Sections{{d.curves[0], d.curves[1], d.curves[2]}, {d.curves[3], d.curves[4]}}));
    EXPECT_TRUE(zjhost::journal().calls_of("k0390").empty());
  }
  {
    SCOPED_TRACE("a feed change between touching curves");
    zjhost::testing::reset();
    Drive d({{0, 1}, {1, 2, 1, 50.0}});
    d.convert();
    EXPECT_EQ(d.sections(), (Sections{{d.curves[0]}, {d.curves[1]}}));
    EXPECT_TRUE(zjhost::journal().calls_of("k0390").empty());
  }
  {
    SCOPED_TRACE("a feed change between curves 0.1 apart: a link line leads the second section");
    zjhost::testing::reset();
    Drive d({{0, 1}, {1.1, 2, 2, 100.0}, {2, 3, 2, 100.0}});
    d.convert();
    const Sections s = d.sections();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (std::vector<tag_t>{d.curves[0]}));
    ASSERT_EQ(s[1].size(), 3u);
    EXPECT_EQ(zjhost::evc::curve(s[1][0]).start[0], 1.0);
    EXPECT_EQ(zjhost::evc::curve(s[1][0]).end[0], 1.1);
    EXPECT_EQ(s[1][1], d.curves[1]);
    ASSERT_EQ(zjhost::journal().calls_of("k0390").size(), 1u);
  }
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(zjhost::cam::geom_lists_live(), 0);
}

// The drive keeps its old list when its first item is of record type 113; a drive
// entity without a unique link record gets the note and the new link all the same.
TEST(KQJ6DriveCurve, UnconvertibleListsAndMissingLinks) {
  zjhost::testing::reset();
  {
    Drive d({{0, 1}, {1, 2}}, 592, 113);
    d.convert();
    EXPECT_EQ(d.op->AskState(1789), Orv::PARAM_STATE_NONE);
    EXPECT_EQ(d.op->AskState(1790), Orv::PARAM_STATE_NONE);
    EXPECT_EQ(count_of(d.dpm->GetTag(), 592), 1);
    EXPECT_EQ(count_of(d.dpm->GetTag(), 1676), 0);
    EXPECT_TRUE(zjhost::journal().calls_of("CAMGEOM_write").empty());
  }
  struct Case {
    int link;
    int links_592;
    int links_1676;
    bool note;
  };
  for (const Case& c : {Case{592, 0, 1, false}, Case{1676, 0, 1, false}, Case{0, 0, 1, true}}) {
    SCOPED_TRACE(c.link);
    zjhost::testing::reset();
    Drive d({{0, 1}, {1, 2}}, c.link);
    d.convert();
    EXPECT_EQ(count_of(d.dpm->GetTag(), 592), c.links_592);
    EXPECT_EQ(count_of(d.dpm->GetTag(), 1676), c.links_1676);
    EXPECT_NE(d.new_list(), d.old_list);
    bool noted = false;
    for (const auto& n : zjhost::notes())
      if (n.text == "Invalid link to geometry" && n.file == "varnel/no/ind/kqj6_cam_drive_curve") noted = true;
    EXPECT_EQ(noted, c.note);
    EXPECT_EQ(d.sections().size(), 1u);
  }
}

// With integer 280 = 27 the drive's references to old curves move onto the section's
// new curves, their parameters onto the same points; references and parameters land
// in 1789 and 1790 either way.
TEST(KQJ6DriveCurve, ReferencesMoveOntoTheNewCurves) {
  for (int option : {27, 0}) {
    SCOPED_TRACE(option);
    zjhost::testing::reset();
    // Curves over parameters 0 to 1, the first stored at scale 2, the second at 3.
    Drive d({{0, 2}, {2, 4}}, 592, 3, {2.0, 3.0});
    d.op->SetInt(280, option);
    const tag_t refs[3] = {d.curves[1], NULL_TAG, d.curves[0]};
    const double params[3] = {0.4, 0.7, 0.25};
    OM_set_tags(d.dpm, Orv::DPMCV::eidAttId, 0, 3, refs);
    OM_set_reals(d.dpm, Orv::DPMCV::cv_parmAttId, 0, 3, params);
    d.convert();
    int n = 0;
    tag_t* tags = nullptr;
    d.op->AskTagList(1789, &n, &tags);
    ASSERT_EQ(n, 3);
    std::vector<tag_t> got(tags, tags + n);
    SM_free(tags);
    double* reals = nullptr;
    d.op->AskRealList(1790, &n, &reals);
    ASSERT_EQ(n, 3);
    std::vector<double> values(reals, reals + n);
    SM_free(reals);
    if (option != 27) {
      EXPECT_EQ(got, (std::vector<tag_t>{d.curves[1], NULL_TAG, d.curves[0]}));
      EXPECT_EQ(values, (std::vector<double>{0.4, 0.7, 0.25}));
      continue;
    }
    auto* section = dynamic_cast<Orv::SC_section*>(
        CSO_ask_object_of_tag(zjhost::cam::geom_item_entity(zjhost::cam::geom_list_items(d.new_list()).at(0))));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->AskEdgeCount(), 2);
    EXPECT_EQ(got[0], section->AskEdge(1)->AskCurve(0));
    EXPECT_EQ(got[1], NULL_TAG);
    EXPECT_EQ(got[2], section->AskEdge(0)->AskCurve(0));
    // The old point, scaled: x = 0.5 x 2 lies at parameter 0.5 of the first new curve;
    // x = 2.8 x 3 lies off the second, whose parameter stays.
    EXPECT_DOUBLE_EQ(values[0], 0.4);
    EXPECT_DOUBLE_EQ(values[1], 0.7);
    EXPECT_DOUBLE_EQ(values[2], 0.5);
  }
}

// A host error at each call reaches the caller with no pool or list left behind.
TEST(KQJ6DriveCurveFaults, AHostErrorAtAnyCallLeavesNoPoolOrList) {
  const std::vector<Curve> old = {{0, 1}, {1.5, 2, 2, 50.0}, {2, 3, 2, 50.0, 1}, {3, 4}};
  zjhost::testing::reset();
  std::map<std::string, int, std::less<>> counts;
  {
    Drive d(old, 0);
    d.op->SetInt(280, 27);
    const tag_t refs[1] = {d.curves[0]};
    OM_set_tags(d.dpm, Orv::DPMCV::eidAttId, 0, 1, refs);
    zjhost::faults().count_calls(true);
    d.convert();
    counts = zjhost::faults().call_counts();
    zjhost::faults().clear();
  }
  ASSERT_FALSE(counts.empty());
  for (const auto& [call, n] : counts) {
    SCOPED_TRACE(call);
    zjhost::testing::reset();
    Drive d(old, 0);
    d.op->SetInt(280, 27);
    const tag_t refs[1] = {d.curves[0]};
    OM_set_tags(d.dpm, Orv::DPMCV::eidAttId, 0, 1, refs);
    zjhost::faults().raise(call, 5150, 1);
    const int code = zjhost::testing::error_code([&d] { d.convert(); });
    zjhost::faults().clear();
    if (code != 0) {
      EXPECT_EQ(code, 5150);
    }
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    EXPECT_EQ(zjhost::cam::geom_lists_live(), 0);
  }
}

}  // namespace
