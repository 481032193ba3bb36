// The object-era CAM steps' shared walk and the next-release step: cost per entity of
// cam_cycle_live_entities over parts of 10^3 to 10^6 operation entities, half of
// them logged for deletion, of KQJX_cam_convert over 10^3 to 10^5 operations
// (each with its data entity, in groups of a setup tree), and of K160_cam_convert over
// 10^3 to 10^5 old operations (half of them linked to old data entities, a task holding
// every tenth, tools and parameter sets, surface contours with their drive methods,
// non-cutting moves and flow cuts), of K170_cam_convert, K180_cam_convert and
// K190_cam_convert in ladder order over 10^3 to 10^5 operations (wire-EDM operations in
// open geometry groups of a hundred, turning operations, surface contours with drive
// methods and paths, and planar mills with dialog items of the V17 numbering, a tool
// per hundred operations), of KQJ2_cam_convert, KQJ3_cam_convert and KQJ4_cam_convert over 10^3 to 10^5
// operations (face mills, area-driven surface contours, planar mills with a region,
// cavity mills), of KQJ5_cam_convert over 10^3 to 10^5 surface contours and planar
// mills, next to the floor of one plain copy of the
// part's records. The cost per entity must stay flat as the part
// grows (at most 1.5 times from the smallest size measured to the largest).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <utility>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"
#include "varnel/conversion_root.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"

namespace {

struct Built {
  tag_t part = NULL_TAG;
};

// n operation entities, every other one logged for deletion.
Built walk_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_walk.prt")};
  tag_t rm = PART_ask_rm_part_of_part(b.part);
  for (int k = 0; k < n; ++k) {
    tag_t e = zjhost::rm::create_entity(rm, varnel::cam::kTypeOperation, 110);
    if (k % 2 == 1) UPDATE_log_entity_to_delete(e);
  }
  return b;
}

// n operations with their data entities, in groups of 100 under the program root.
Built mapping_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_kqjx.prt")};
  zjhost::set_part_version(b.part, 47);
  zjhost::set_save_history(b.part, {"ZJ QJ 7.0", "ZJ QJ 7.0.1"});
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* group = nullptr;
  for (int k = 0; k < n; ++k) {
    if (k % 100 == 0) group = cam.group(Orv::NCTASKClassId, program);
    cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  }
  return b;
}

// n old operations of a V15 part: every other one linked to an old data entity, every
// tenth in the task, a parameter set per ten operations used by a tool or not at all;
// each surface contour with a parameter set of its own holding an SCDATA record, a
// boundary drive pattern and a non-cutting-move entity, every other one a flow cut
// with its flow-cut record.
void surface_contour_set(zjhost::testing::CamPartBuilder& cam, tag_t operation, bool flow_cut) {
  using zjhost::rm::Element;
  tag_t pset = cam.parameterSet();
  cam.refersTo(operation, pset);
  zjhost::rm::Record scdata, flow;
  for (int k = 1; k <= 90; ++k)
    scdata.elements.push_back(k <= 80 ? Element::Real(0.5) : Element::Int(k == 81 ? 40 : k == 82 && flow_cut ? 10 : 0));
  for (int k = 1; k <= 50; ++k) flow.elements.push_back(k <= 40 ? Element::Real(0.25) : Element::Int(1));
  zjhost::rm::add_record(pset, zjhost::rm::rtc(1686), std::move(scdata));
  if (flow_cut) zjhost::rm::add_record(pset, zjhost::rm::rtc(266), std::move(flow));
  Orv::OM::Object* pattern = OM_create_object(Orv::DPBD_omClassId);
  RM_init_entity(pattern, cam.part());
  for (auto [index, target] : {std::pair{1668, pattern->GetTag()}, {592, cam.oldEntity(120, 10)}}) {
    zjhost::rm::Record link;
    link.elements.push_back(Element::Tag(target));
    zjhost::rm::add_record(pset, zjhost::rm::rtc(index), std::move(link));
  }
}

Built old_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_k160.prt")};
  zjhost::set_part_version(b.part, 35);
  LIBVARNEL_init_zjufun();
  zjhost::testing::CamPartBuilder cam(b.part);
  static const int kCodes[] = {110, 260, 450, 220, 210};
  std::vector<tag_t> in_task;
  std::vector<tag_t> used;
  for (int k = 0; k < n; ++k) {
    tag_t op = cam.oldOperation(kCodes[k % 5]);
    if (kCodes[k % 5] == 210 && k % 2 == 0) surface_contour_set(cam, op, k % 4 == 0);
    if (k % 2 == 1) cam.oldData(kCodes[k % 5], {op});
    if (k % 10 == 0) in_task.push_back(op);
    if (k % 10 == 5) {
      tag_t pset = cam.parameterSet();
      if (k % 20 == 5) used.push_back(pset);
    }
  }
  cam.oldTool(used);
  cam.oldTask(in_task);
  return b;
}

// n operations of a V16 part for the V17, V18 and V19 steps.
Built v16_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_k170.prt")};
  zjhost::set_part_version(b.part, 36);
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* geometry = cam.root(Orv::CAM_GROUP_GEOMETRY);
  Orv::PARAM* machine = cam.root(Orv::CAM_GROUP_MACHINE);
  Orv::PARAM* group = nullptr;
  for (int k = 0; k < n; ++k) {
    if (k % 100 == 0) {
      group = cam.group(Orv::WEDM_openClassId, geometry);
      cam.intValue(group, 930, 4).intValue(cam.object(Orv::CUTTERClassId, machine, 4), zjhost::cam::kToolTlaIndex, 4);
    }
    Orv::PARAM* op = nullptr;
    switch (k % 4) {
      case 0: {
        op = cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, program);
        op->type_code_ = 700;
        group->Add(2, op);
        cam.intValue(op, zjhost::cam::kWedmKindIndex, 3);
        auto* data = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(cam.data_of(op)));
        // The data object knows its groups, as V16 data does.
        data->groups_[Orv::CAM_GROUP_PROGRAM] = program->GetTag();
        data->groups_[Orv::CAM_GROUP_METHOD] = cam.root(Orv::CAM_GROUP_METHOD)->GetTag();
        data->groups_[Orv::CAM_GROUP_GEOMETRY] = group->GetTag();
        data->groups_[Orv::CAM_GROUP_MACHINE] = machine->GetTag();
        break;
      }
      case 1:
        op = cam.operation(Orv::TROPRClassId, Orv::OLDOPR_dataClassId, program);
        op->type_code_ = 520;
        cam.intValue(op, 2590, 4).realValue(op, 3501, 30);
        break;
      case 2:
      {
        op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
        op->type_code_ = 210;
        cam.lengthValue(op, 294, 2.0, 0).items(op, {{1001, "CONTOUR"}, {2007, ""}});
        auto* data = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(cam.data_of(op)));
        Orv::PARAM* drive = cam.object(Orv::DPMClassId, nullptr, 140);
        OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
        OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, drive);
        cam.intValue(drive, 270, 30).lengthValue(drive, 272, 1.5, 0).intValue(drive, 334, 2);
        zjhost::cam::make_path(op->GetTag(), 2, 1);
        break;
      }
      default:
        op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
        cam.items(op, {{4078, ""}, {1001, "FACE"}});
        break;
    }
  }
  return b;
}

void BM_K170ToK190CamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, v16_part, [](const Built&) {
    K170_cam_convert();
    K180_cam_convert();
    K190_cam_convert();
  });
}

// n operations of the QJ2 and QJ3 steps: face mills, surface contours with an area
// drive, planar mills with a region of two patterns and cavity mills, each with its
// data entity, and a tool per hundred operations.
Built qj3_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_qj3.prt")};
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* machine = cam.root(Orv::CAM_GROUP_MACHINE);
  for (int k = 0; k < n; ++k) {
    if (k % 100 == 0) cam.realValue(cam.object(Orv::CUTTERClassId, machine, 1), 1049, 50.0);
    Orv::PARAM* op = nullptr;
    switch (k % 4) {
      case 0:
        op = cam.operation(Orv::PMOP_fcClassId, Orv::PMOP_fc_dataClassId, program);
        op->type_code_ = 110;
        cam.intValue(op, zjhost::cam::kPmopCutty, 9);
        break;
      case 1: {
        op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
        op->type_code_ = 211;
        Orv::OM::Object* data = CSO_ask_object_of_tag(cam.data_of(op));
        OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, cam.object(Orv::DPMSAClassId));
        OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
        cam.intValue(op, 291, 120).intValue(op, 1833, 1).intValue(op, 1834, 3);
        break;
      }
      case 2: {
        op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
        op->type_code_ = 261;
        OM_set_pointer(op, Orv::OPR::oper_dataAttId, CSO_ask_object_of_tag(cam.data_of(op)));
        Orv::OM::Object* region = OM_create_object(Orv::PMOP_regionClassId);
        OM_set_string(region, Orv::PMOP_region::nameAttId, "REG_1");
        Orv::OM::Object* patterns[2] = {OM_create_object(Orv::PMOP_pat_zigClassId),
                                        OM_create_object(Orv::PMOP_pat_folperClassId)};
        OM_set_pointers(region, Orv::PMOP_region::pattern_listAttId, 0, 2, patterns);
        OM_set_pointers(op, Orv::PMOP::region_listAttId, 0, 1, &region);
        break;
      }
      default:
        op = cam.operation(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId, program);
        op->type_code_ = 263;
        cam.lengthValue(op, 258, 4.0, 0).lengthValue(op, 42, 1.0, 0);
        break;
    }
  }
  return b;
}

void BM_Qj2ToQj4CamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, qj3_part, [](const Built&) {
    KQJ2_cam_convert();
    KQJ3_cam_convert();
    KQJ4_cam_convert();
  });
}

void BM_K160CamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, old_part, [](const Built&) { K160_cam_convert(); });
}

void BM_CamCycleLiveEntities(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, walk_part, [](const Built& b) {
    int live = 0;
    tag_t cursor = NULL_TAG;
    for (varnel::cam::cam_cycle_live_entities(b.part, varnel::cam::kTypeOperation, &cursor); cursor != NULL_TAG;
         varnel::cam::cam_cycle_live_entities(b.part, varnel::cam::kTypeOperation, &cursor))
      ++live;
    benchmark::DoNotOptimize(live);
  });
}

void BM_KqjxCamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, mapping_part, [](const Built&) { KQJX_cam_convert(); });
}

// n surface-contour and planar-mill operations of a QJ4 part for the QJ5 step.
Built qj4_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_kqj5.prt")};
  zjhost::set_part_version(b.part, 44);
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  for (int k = 0; k < n; ++k) {
    if (k % 2 == 0) {
      Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
      std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
      elements[8] = {cam.moveRecord({20, 0, 21, 40}, {0.5, 0.25}), 100};
      elements[9] = {NULL_TAG, 300};
      cam.oldNcm(cam.data_of(op), elements);
    } else {
      Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
      cam.intValue(op, 240, 8).intValue(op, 300, 7).lengthValue(op, 259, 3.0, 0).intValue(op, 304, 2);
    }
  }
  return b;
}

void BM_Kqj5CamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, qj4_part, [](const Built&) { KQJ5_cam_convert(); });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, walk_part(n).part, n);
}

}  // namespace

int main(int argc, char** argv) {
  varnel_bench::at_sizes("BM_CamCycleLiveEntities", &BM_CamCycleLiveEntities);
  varnel_bench::at_sizes("BM_KqjxCamConvert", &BM_KqjxCamConvert, true, 100000);
  varnel_bench::at_sizes("BM_K160CamConvert", &BM_K160CamConvert, true, 100000);
  varnel_bench::at_sizes("BM_K170ToK190CamConvert", &BM_K170ToK190CamConvert, true, 100000);
  varnel_bench::at_sizes("BM_Qj2ToQj4CamConvert", &BM_Qj2ToQj4CamConvert, true, 100000);
  varnel_bench::at_sizes("BM_Kqj5CamConvert", &BM_Kqj5CamConvert, true, 100000);
  varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
