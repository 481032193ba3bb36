// The shipped version-35 CAM part in the text form: record-era machining data as the
// V16 step finds it (a planar mill, a surface contour with its SCDATA record, a
// point-to-point operation, a wire-EDM operation with sub-operations, a task, a tool
// and an unused parameter set; the contour with its drive pattern and non-cutting-move
// entity, and a flow cut with its boundary), made by the CAM part builder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v35.json";

void link(tag_t holder, int index, tag_t target, int value) {
  int code = zjhost::rm::rtc(index), partner = 0, one = 1, two = 2, record = 0;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &two, &one, &value);
}

tag_t make_part() {
  PartBuilder b;
  b.workPart().version(35).fileName("cam-v35.prt");
  CamPartBuilder cam(b.part());
  tag_t planar = cam.oldOperation(110, "PLANAR_MILL");
  tag_t contour = cam.oldOperation(210, "SURFACE_CONTOUR");
  tag_t flow_cut = cam.oldOperation(211, "FLOW_CUT");
  tag_t drill = cam.oldOperation(450, "DRILLING");
  tag_t wire = cam.oldOperation(700, "WIRE_EDM");
  std::vector<tag_t> subs = {cam.oldOperation(700, "WIRE_SUB_1"), cam.oldOperation(700, "WIRE_SUB_2")};
  for (std::size_t i = 0; i < subs.size(); ++i) {
    link(wire, 1646, subs[i], static_cast<int>(i) + 1);
    link(subs[i], 1647, wire, static_cast<int>(i) + 1);
  }
  cam.oldTask({planar, contour, flow_cut, drill});

  // Parameter sets: the planar mill's (used by the tool too), the contour's with its
  // SCDATA record, the drilling's with its drilling block, and one nothing uses.
  tag_t pm_set = cam.oldEntity(107, 110), sc_set = cam.oldEntity(107, 210), pt_set = cam.oldEntity(107, 450);
  tag_t fc_set = cam.oldEntity(107, 211);
  Orv::OM::UserObjectName::Set(pm_set, "PS_PLANAR");
  cam.parameterSet("PS_UNUSED");
  cam.refersTo(planar, pm_set).refersTo(contour, sc_set).refersTo(drill, pt_set).refersTo(flow_cut, fc_set);
  cam.oldTool({pm_set});
  zjhost::GlobalBlock* mill = zjhost::cam::entity_block(pm_set, "millgp");
  mill->set_int(1000 + 4 * 3, 5);  // I3 = 5: 240 becomes 8
  mill->set_real(8 * 11, 2.5);
  zjhost::cam::entity_block(pm_set, "globap")->set_real(0, 0.75);
  zjhost::cam::set_old_block(pm_set, 741, {0, 1, 3}, {0.5, 1.0, 2.0});
  std::vector<double> scdata(20, 0.0);
  scdata[4] = 0.05;  // S4 below its floor: 6.0
  {
    int sc = zjhost::rm::rtc(1686), rec = 0, first = 1, n = 20, at = 81, m = 10;
    const int t[10] = {30, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    rm206(&sc_set, &sc, &rec);
    rm433(&sc_set, &sc, &rec, &first, &n, scdata.data());
    rm432(&sc_set, &sc, &rec, &at, &m, t);
  }
  // The contour's surface-area drive pattern and its non-cutting-move entity.
  Orv::OM::Object* pattern = OM_create_object(Orv::DPSA_omClassId);
  RM_init_entity(pattern, b.part());
  const int step_points[5] = {1, 2, 3, 4, 5};
  OM_set_ints(pattern, Orv::DPSA_om::step_pointsAttId, 0, 5, step_points);
  OM_set_real(pattern, Orv::DPSA_om::drive_stockAttId, 0.25);
  OM_set_int(pattern, Orv::DP_om::cut_patternAttId, 2);
  link(sc_set, 1668, pattern->GetTag(), 0);
  link(sc_set, 592, cam.oldEntity(120, 10), 0);
  // The flow cut: its SCDATA (drive kind 10), its flow-cut record and a boundary list
  // with one member.
  {
    int sc = zjhost::rm::rtc(1686), fc = zjhost::rm::rtc(266), rec = 0, first = 1, n = 20, at = 81, m = 10, ten = 10,
        at_ints = 41;
    const int t[10] = {0, 10, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<double> f(10, 0.5);
    const int u[10] = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0};
    rm206(&fc_set, &sc, &rec);
    rm433(&fc_set, &sc, &rec, &first, &n, scdata.data());
    rm432(&fc_set, &sc, &rec, &at, &m, t);
    rm206(&fc_set, &fc, &rec);
    rm433(&fc_set, &fc, &rec, &first, &ten, f.data());
    rm432(&fc_set, &fc, &rec, &at_ints, &ten, u);
  }
  link(fc_set, 592, cam.oldEntity(120, 10), 0);
  tag_t boundary = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 3), member = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 0);
  int three = 3;
  et0103(&flow_cut, &boundary, &three);
  {
    int code = zjhost::rm::rtc(1580), rec = 0, at = 2, four = 4;
    const int data[4] = {1, 1, 1, 1};
    rm206(&member, &code, &rec);
    rm432(&member, &code, &rec, &at, &four, data);
  }
  zjhost::cam::add_geom_list_record(boundary, member, 1, 1);
  std::vector<int> drilling(40, 0);
  drilling[13] = 1;
  zjhost::cam::set_old_block(pt_set, 746, drilling, {});
  // The drilling's cycle list.
  tag_t cycles = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 2);
  int kind = 2;
  et0103(&drill, &cycles, &kind);
  int code = 339562467, partner = 0, one = 1, two = 2, six = 6, record = 0, at_ints = 2, at_reals = 4;
  const int ints[2] = {1, 2};
  const double reals[6] = {10, 20, 0, 0, 0, 1};
  tag_t none = NULL_TAG;
  rm241(&cycles, &code, &partner, &one, &none, &record);
  rm432(&cycles, &code, &record, &at_ints, &two, ints);
  rm433(&cycles, &code, &record, &at_reals, &six, reals);
  // Dialog items of the planar mill.
  CAM_item_id_s items[3] = {};
  items[0].code = 1001;
  std::snprintf(items[0].text, sizeof items[0].text, "PLANAR");
  items[1].code = 2000;
  items[2].code = 5;
  OPER_write_dialog_custom_data(planar, 3, items);
  // Dialog items of the contour.
  CAM_item_id_s contour_items[4] = {};
  contour_items[0].code = 1001;
  std::snprintf(contour_items[0].text, sizeof contour_items[0].text, "CONTOUR");
  contour_items[1].code = 1;
  contour_items[2].code = 63;
  contour_items[3].code = 2024;
  OPER_write_dialog_custom_data(contour, 4, contour_items);
  return b.build();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(K160CamFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v35.json") << zjhost::text_form::write(make_part());
}

TEST(K160CamFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

}  // namespace
