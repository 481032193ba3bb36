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
// mills, of KQJ6_cam_convert over 10^3 to 10^5 operations of a QJ5 part (planar, face
// and plunge mills, surface contours, rough turning and centreline drilling, a type-4
// tool per hundred), of KQJ7_cam_convert over 10^3 to 10^5 operations of a QJ7.0 part
// (planar mills with clearance-plane traverses, surface contours with engage data,
// teach-mode turning, cavity mills), and of KQJ6_cam_convert_dpmcv_geometry_list on one curve drive of
// 10^2 to 10^4 curves, next to the floor of one plain copy of the part's records. The cost per entity must stay flat as
// the part grows (at most 1.5 times from the smallest size measured to the largest).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <utility>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"
#include "varnel/conversion_root.h"
#include "zjhost/cam_objects.h"
#include "zjhost/evaluators.h"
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

// n operations of a QJ5 part (version 45), the classes the QJ6 step treats in turn;
// the later steps of the ladder start from the same part.
Built qj5_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_qj5.prt")};
  zjhost::set_part_version(b.part, 45);
  zjhost::set_save_history(b.part, {"ZJ QJ 5.0.1", "ZJ QJ 4.0.2"});
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  const std::vector<double> stepovers = {1.0, 0.5};
  for (int k = 0; k < n; ++k) {
    if (k % 100 == 0) {
      Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, nullptr, 4);
      cam.intValue(tool, 1072, 5).intValue(tool, 1071, 1);
    }
    switch (k % 6) {
      case 0: {
        Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
        cam.intValue(op, zjhost::cam::kProfileKindIndex, 1).intValue(op, 300, 9).intValue(op, 277, 2);
        cam.intValue(op, 202, 4);
        op->SetRealList(274, 2, stepovers.data());
        break;
      }
      case 1: {
        Orv::PARAM* op = cam.operation(Orv::PMOP_fcClassId, Orv::PMOP_pm_dataClassId, program);
        cam.intValue(op, 329, 1).intValue(op, 300, 2);
        break;
      }
      case 2:
        cam.items(cam.operation(Orv::PMOP_plClassId, Orv::PMOP_pm_dataClassId, program),
                  {{1001, "PLUNGE_MILLING"}, {4190, ""}, {7, ""}});
        break;
      case 3: {
        Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
        op->type_code_ = 210;
        cam.intValue(op, 291, 120).lengthValue(op, 3018, 2.5, 0).lengthValue(op, 265, 1.0, 0);
        break;
      }
      case 4: {
        Orv::PARAM* op = cam.operation(Orv::TROPRClassId, Orv::OLDOPR_dataClassId, program);
        cam.items(op, {{1001, "ROUGH_TURN_OD"}, {2024, ""}, {6013, ""}, {10, ""}, {11, ""}, {10, ""}});
        cam.realValue(op, 273, 0.4).intValue(op, 2800, 5).intValue(op, 2818, 1);
        break;
      }
      default:
        cam.items(cam.operation(Orv::TCDOPRClassId, Orv::OLDOPR_dataClassId, program), {{5, ""}, {7, ""}});
        break;
    }
  }
  return b;
}

void BM_Kqj6CamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, qj5_part, [](const Built&) { KQJ6_cam_convert(); });
}

// n operations of a QJ7.0 part (version 47): planar mills whose default move set has a
// clearance-plane traverse, surface contours of method 10 with engage data and the
// old method items, teach-mode turning with old items and cavity mills.
Built qj70_part(int n) {
  Built b{varnel_bench::fresh_work_part("cam_objects_qj70.prt")};
  zjhost::set_part_version(b.part, 47);
  zjhost::set_save_history(b.part, {"ZJ QJ 7.0.2", "ZJ QJ 6.0.1"});
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  const double point[3] = {0.0, 0.0, 10.0}, normal[3] = {1.0, 0.0, 0.0087};
  auto tag_value = [](tag_t t) { return Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {t}, {}}; };
  for (int k = 0; k < n; ++k) {
    switch (k % 4) {
      case 0: {
        Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
        Orv::Cam::Ncm* sets[6] = {Orv::Cam::NcmFactory::Create(b.part)};
        Orv::PARAM* traverse = Orv::Cam::TravDataFactory::Create(b.part);
        OM_set_pointer(sets[0], Orv::Cam::Ncm::m_traverseAttId, traverse);
        cam.intValue(traverse, 6100, 710);
        OPR_set_ncms(op, sets);
        Orv::Cam::Clrgeom* plane = Orv::Cam::ClrgeomPlaneFactory::Create(
            b.part, CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(b.part, point, normal));
        CAM_set_clearance_list(sets[0], 1, &plane);
        break;
      }
      case 1: {
        Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
        cam.intValue(op, 291, 0).intValue(op, 373, 10).intValue(op, 424, 0).intValue(op, 423, 1);
        cam.intValue(op, 418, 1).intValue(op, 1713, 7).items(op, {{1001, "CONTOUR"}, {2, ""}, {3, ""}});
        Orv::PARAM* d0 = Orv::Cam::EngRetDataFactory::Create(b.part);
        Orv::PARAM* d1 = Orv::Cam::EngRetDataFactory::Create(b.part);
        cam.value(op, zjhost::cam::kScEngageIndex, tag_value(d0->GetTag()))
            .value(op, zjhost::cam::kScEngageIndex + 1, tag_value(d1->GetTag()))
            .value(op, zjhost::cam::kScEngageOwnerIndex, tag_value(d1->GetTag()));
        break;
      }
      case 2:
        cam.items(cam.operation(Orv::TTMOPRClassId, Orv::OLDOPR_dataClassId, program), {{1, ""}, {0, ""}, {2, ""}});
        break;
      default:
        cam.intValue(cam.operation(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId, program), 300, 9);
        break;
    }
  }
  return b;
}

void BM_Kqj7CamConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, qj70_part, [](const Built&) { KQJ7_cam_convert(); });
}

// One surface contour whose curve drive holds n old curves end to end, each named by a
// reference of the drive (option 280 = 27: the references move onto the new curves);
// every tenth curve lifts and every 25th changes the feed, so that sections of a few
// curves form.
struct DriveBuilt {
  tag_t part = NULL_TAG;
  Orv::OPR* op = nullptr;
};

void link_to(tag_t entity, int index, tag_t target) {
  int code = zjhost::rm::rtc(index), partner = 0, record = 0;
  rm208(&entity, &code, &partner, &target, &record);
}

DriveBuilt curve_drive_part(int n) {
  DriveBuilt b{varnel_bench::fresh_work_part("cam_objects_drive_curves.prt")};
  zjhost::testing::CamPartBuilder cam(b.part);
  Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
  auto* data = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(cam.data_of(op)));
  Orv::PARAM* dpm = cam.object(Orv::DPMCVClassId);
  OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
  OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
  op->SetInt(280, 27);
  const tag_t rm_part = PART_ask_rm_part_of_part(b.part);
  std::vector<tag_t> curves;
  std::vector<double> parameters;
  for (int i = 0; i < n; ++i) {
    const tag_t curve = zjhost::rm::create_entity(rm_part, 3, 0);
    zjhost::evc::CurveGeometry g;
    g.start[0] = i;
    g.end[0] = i + 1;
    zjhost::evc::set_curve(curve, g);
    curves.push_back(curve);
    parameters.push_back(0.5);
  }
  const tag_t list = zjhost::cam::make_geom_list(b.part, curves);
  const std::vector<tag_t> items = zjhost::cam::geom_list_items(list);
  for (int i = 0; i < n; ++i) {
    MGAP_write_feedrate(items[i], 1, (i / 25) % 2 == 0 ? 100.0 : 50.0);
    zjhost::cam::set_local_lift(items[i], i % 10 == 9 ? 1 : 0);
    MGAP_write_cut_dir(items[i], 0);
  }
  const tag_t geometry = zjhost::rm::create_entity(rm_part, 130, 0);
  link_to(geometry, 1676, list);
  dpm->SetTag(zjhost::cam::kDriveGeometryIndex, geometry);
  link_to(dpm->GetTag(), 592, list);
  OM_set_tags(dpm, Orv::DPMCV::eidAttId, 0, n, curves.data());
  OM_set_reals(dpm, Orv::DPMCV::cv_parmAttId, 0, n, parameters.data());
  b.op = static_cast<Orv::OPR*>(op);
  return b;
}

void BM_Kqj6DriveCurveList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_built_parts(state, n, curve_drive_part,
                                    [](const DriveBuilt& b) { KQJ6_cam_convert_dpmcv_geometry_list(b.op); });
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
  varnel_bench::at_sizes("BM_Kqj6CamConvert", &BM_Kqj6CamConvert, true, 100000);
  varnel_bench::at_sizes("BM_Kqj7CamConvert", &BM_Kqj7CamConvert, true, 100000);
  // The drive-curve list at 10^2, 10^3 and 10^4 curves, three runs each; the floor
  // has the same sizes.
  varnel_bench::register_sizes("BM_Kqj6DriveCurveList", &BM_Kqj6DriveCurveList, {{100, 200}, {1000, 20}, {10000, 3}},
                               3);
  varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, varnel_bench::decades(100, 1000000));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
