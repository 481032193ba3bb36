// Fuzz program of the object-era CAM steps: the first input byte picks the entry, the
// rest is a CAM part (cam_harness.h).
//   0: every object's dialog item list read, written and read again (count 0 for no
//      list, no text over 131 characters, a list that stays as it is after one
//      write), and the five pre-release save-history tests;
//   1: the next-release step over the part's operations and setup tree;
//   2: the V16 step over record-era data that follows the CAM part: old operations of
//      any type code, old data entities with their operation lists, parameter sets,
//      tools, tasks with operation chains (cycles too), and records of the codes the
//      step reads (data links, lists, post-set chains, event records, references, item
//      lists) on any entity made, and surface-contour data: SCDATA and flow-cut
//      records, boundary data and old drive patterns of any class (names of any
//      length).
//   3: the V17 and V18 steps in ladder order over the CAM part and the objects that
//      follow it: wire-EDM operations of any kind with geometry groups of the four
//      classes (flags, tabs, dialog lists, nested groups), turning operations and their
//      sub-operations, tools of any type, surface-contour operations with drive
//      methods of any subtype, mounting-point and stock groups, event entities and the
//      leftovers of types 14, 51 and 126.
//   4: the V17, V18 and V19 steps in ladder order over the objects of entry 3 and
//      those only the V19 step reads: surface contours with drive methods of any
//      subtype (parameter values and states, drive names of any length) and flow
//      cuts, paths with their heads, event lists whose point and direction parameters
//      name any object, teach-mode sub-operations with their profiles, wire-EDM tab
//      lists and tools; the drive names reach the operation within 44 and 6 characters.
//   5: the QJ6 step over operations of the classes it treats, with dialog item lists,
//      parameter values of any kind, drive geometry, pockets below turrets and plain
//      groups, type-4 tools, and a version record and user name from the bytes, with
//      the path lock on or off; with an odd tens digit of the entry byte (15, 35, ...)
//      then the QJ7.0 and QJ7.5 steps over the same part and what they read
//      (in-process-workpiece chains, flow cuts and reference tools, cycle and drilling
//      events, engage data, teach-mode sub-operations with names of any length, the
//      undercut variable, traverses with clearance lists of any entries, direction
//      sources of any kind, engage data of surface contours, NC features).
//   6: the QJ2 step, the version-40 fix and the version-43 item fix over the CAM part
//      whose operations get type codes, event lists of any events (names, labels, type
//      letters, toggles, option values and texts of any length, broken links) and
//      entity attributes of any title and value.
//   7: the QJ2, QJ3 and QJ4 steps over the CAM part whose operations get type codes,
//      regions (names of any length) with patterns of any class and settings, data
//      objects, machine-data lists with live, missing and tombstone items, bad
//      parameter indexes, turning boundaries with geometry members and offsets, and NC
//      features without geometry groups.
//   8: the QJ4 step over the CAM part and a machine made from the bytes: kinematic
//      components of any kind with names of any length and parent links that may come
//      back on themselves, turrets with texts of any length, time settings under any
//      customer defaults, track points named by tag lists of any length, event maps
//      with parameter lists of any length and class, wire-EDM cut types and teach-mode
//      profiles whose boundary members carry stock, feed rates and event records of
//      any kind; a turret's texts stay within 79 characters.
//   9: the QJ5 step over surface contours and planar mills with old non-cutting-move
//      structures, move records and chains, planar mills with generated paths whose
//      motion events have any type, classification and motion-record size (damaged
//      lists too); then, on a flag byte, the drive-curve list of a surface contour:
//      curves of any geometry and record type, feeds, lifts, directions, gaps, link
//      records of the drive and references with their parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cam_harness.h"
#include "cam_objects/cam_conversion.h"
#include "cam_objects/k180_cam.h"
#include "cam_objects/kqj7_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "varnel/conversion_root.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/simulation.h"
#include "zjhost/smart_objects.h"

namespace {

using namespace varnel::cam;

struct List {
  std::vector<int> codes;
  std::vector<std::string> texts;
  bool operator==(const List& o) const { return codes == o.codes && texts == o.texts; }
};

void check(bool ok) {
  if (!ok) std::abort();
}

List read_list(tag_t entity, void* pool) {
  int count = -1;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(entity, pool, &count, &items);
  check(count >= 0);
  check((count == 0) == (items == nullptr));
  List out;
  for (int i = 0; i < count; ++i) {
    check(strnlen(items[i].text, CAM_ITEM_TEXT_SIZE) <= CAM_ITEM_TEXT_SIZE - 1);
    out.codes.push_back(items[i].code);
    out.texts.emplace_back(items[i].text);
  }
  return out;
}

void lists_and_histories(const varnel_fuzz::CamPart& part) {
  void* pool = CMEM_private_create_pool("fuzz item lists", 8);
  for (Orv::PARAM* object : part.objects) {
    const tag_t entity = object->GetTag();
    List first = read_list(entity, pool);
    int count = -1;
    CAM_item_id_s* items = nullptr;
    cam_read_dialog_custom_data(entity, pool, &count, &items);
    cam_write_dialog_custom_data(entity, count, items);
    List second = read_list(entity, pool);
    check(second.codes == first.codes);
    cam_read_dialog_custom_data(entity, pool, &count, &items);
    cam_write_dialog_custom_data(entity, count, items);
    check(read_list(entity, pool) == second);
  }
  CMEM_private_delete_pool(pool);
  for (auto test : {KQJ4_cam_saved_by_release, KQJ5_cam_saved_by_release, KQJ6_cam_saved_by_release,
                    KQJ7_cam_saved_by_release, KQJX_cam_saved_by_release})
    test(part.part);
  check(zjhost::live_history_lists() == 0);
}

// An SCDATA record (20 reals, then ints from element 81: a drive code of the table or
// any, drive kind 0 or 10 or any) and a flow-cut record (10 reals, 10 ints) on a
// parameter set, each record as long as the input says.
void surface_contour_records(varnel_fuzz::Bytes& in, tag_t pset) {
  using zjhost::rm::Element;
  if (pset == NULL_TAG) return;
  static const int kDrives[] = {0, 20, 30, 40, 50, 60, 70, 80, 90, 15};
  zjhost::rm::Record scdata, flow_cut;
  const std::size_t sc_length = in.u8() % 96, fc_length = in.u8() % 56;
  for (std::size_t k = 1; k <= sc_length; ++k) {
    if (k <= 80) scdata.elements.push_back(Element::Real(k <= 20 ? in.value<double>() : 0.0));
    else if (k == 81) scdata.elements.push_back(Element::Int(kDrives[in.u8() % 10]));
    else if (k == 82) scdata.elements.push_back(Element::Int(in.u8() % 3 == 0 ? 10 : in.u8() % 3 == 0 ? in.value<int>() : 0));
    else scdata.elements.push_back(Element::Int(in.value<int>()));
  }
  for (std::size_t k = 1; k <= fc_length; ++k)
    flow_cut.elements.push_back(k <= 40 ? Element::Real(in.value<double>()) : Element::Int(in.value<int>()));
  zjhost::rm::add_record(pset, zjhost::rm::rtc(1686), std::move(scdata));
  if (in.u8() & 1) zjhost::rm::add_record(pset, zjhost::rm::rtc(266), std::move(flow_cut));
}

// An old drive pattern of any class with a few of its attributes set from the input.
tag_t drive_pattern(varnel_fuzz::Bytes& in, tag_t part) {
  static const Orv::OM::ClassId* kClasses[] = {&Orv::DP_omClassId,  &Orv::DPCV_omClassId, &Orv::DPSA_omClassId,
                                               &Orv::DPBD_omClassId, &Orv::DPRC_omClassId, &Orv::DPSP_omClassId,
                                               &Orv::DPUD_omClassId, &Orv::DPPT_omClassId};
  Orv::OM::Object* dp = OM_create_object(*kClasses[in.u8() % 8]);
  if (dp == nullptr) return NULL_TAG;
  RM_init_entity(dp, part);
  const std::string env = in.text(64), entry = in.text(12);
  OM_set_string(dp, Orv::DPUD_om::env_varAttId, env.c_str());
  OM_set_string(dp, Orv::DPUD_om::entry_ptAttId, entry.c_str());
  const int n = in.u8() % 5;
  std::vector<tag_t> eid(static_cast<std::size_t>(n));
  std::vector<double> reals(static_cast<std::size_t>(in.u8() % 12));
  for (double& v : reals) v = in.value<double>();
  if (n > 0) {
    OM_set_tags(dp, Orv::DPCV_om::eidAttId, 0, n, eid.data());
    OM_set_tags(dp, Orv::DPSA_om::eidAttId, 0, n, eid.data());
  }
  if (!reals.empty()) {
    const int m = static_cast<int>(reals.size());
    OM_set_reals(dp, Orv::DPCV_om::cv_parmAttId, 0, m, reals.data());
    OM_set_reals(dp, Orv::DPBD_om::start_listAttId, 0, m, reals.data());
    OM_set_reals(dp, Orv::DP_om::proj_vectorAttId, 0, m, reals.data());
  }
  OM_set_int(dp, Orv::DP_om::cut_patternAttId, in.value<int>());
  return dp->GetTag();
}

// Record-era CAM data from the rest of the input, then the V16 step.
void v16_step(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  LIBVARNEL_init_zjufun();
  zjhost::testing::CamPartBuilder cam(part.part);
  static const int kCodes[] = {110, 210, 211, 220, 240, 310, 450, 260, 700, 800, 1100, 1200, 1300, 1400, 1500, 999};
  static const int kRecordIndexes[] = {1360, 1361, 596, 620, 1004, 1508, 1278, 1882, 1710, 1712, 592, 1646,
                                       1647, 1684, 1152, 1586, 1630, 1676, 1686, 266, 1668, 1580};
  std::vector<tag_t> made;
  auto any = [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); };
  auto code = [&] { return kCodes[in.u8() % (sizeof kCodes / sizeof kCodes[0])]; };
  while (in.more() && made.size() < 48) {
    switch (in.u8() % 11) {
      case 0: {
        const int c = code();
        const std::uint8_t name = in.u8();
        made.push_back(cam.oldOperation(c, name % 4 == 0 ? "TEMPOPERATION" : in.text(40), name % 5 == 0 ? 2 : 0));
        break;
      }
      case 1: {
        std::vector<tag_t> ops;
        for (int k = in.u8() % 4; k > 0; --k)
          if (tag_t t = any(in.u8()); t != NULL_TAG) ops.push_back(t);
        made.push_back(cam.oldData(code(), ops));
        break;
      }
      case 2: made.push_back(cam.parameterSet(in.text(40))); break;
      case 3: {
        std::vector<tag_t> psets;
        for (int k = in.u8() % 3; k > 0; --k) psets.push_back(any(in.u8()));
        made.push_back(cam.oldTool(psets));
        break;
      }
      case 4: {
        std::vector<tag_t> ops;
        for (int k = in.u8() % 4; k > 0; --k)
          if (tag_t t = any(in.u8()); t != NULL_TAG) ops.push_back(t);
        made.push_back(cam.oldTask(ops));
        if (!ops.empty() && (in.u8() & 1)) zjhost::cam::set_next_oper(ops.back(), ops.front());  // a cycle
        break;
      }
      case 5: {
        tag_t holder = any(in.u8());
        const int index = kRecordIndexes[in.u8() % (sizeof kRecordIndexes / sizeof kRecordIndexes[0])];
        zjhost::rm::Record record = varnel_fuzz::record_of(in, 12, any, 200);
        if (holder != NULL_TAG) zjhost::rm::add_record(holder, zjhost::rm::rtc(index), std::move(record));
        break;
      }
      case 6: made.push_back(cam.oldEntity(120, in.u8() & 1 ? 20 : 50)); break;
      case 7: made.push_back(cam.oldEntity(in.u8() % 16 == 0 ? 122 : 125, 0)); break;
      case 9: surface_contour_records(in, any(in.u8())); break;
      case 10: made.push_back(drive_pattern(in, part.part)); break;
      default: {
        tag_t t = any(in.u8());
        if (t == NULL_TAG) break;
        const int which = in.u8() % 3;
        if (which == 0) zjhost::cam::set_event_list(t, 1 + (in.u8() & 1), in.value<std::int32_t>(), {in.u8(), in.u8()});
        if (which == 1) zjhost::cam::link_parameter_set(t, any(in.u8()));
        if (which == 2) zjhost::cam::set_operation_link(t, 2, any(in.u8()));
        break;
      }
    }
  }
  K160_cam_convert();
}

// CAM objects of the V17 and V18 steps from the rest of the input, then the steps.
void v17_v18_steps(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  zjhost::testing::CamPartBuilder cam(part.part);
  std::vector<Orv::PARAM*> made(part.objects.begin(), part.objects.end());
  auto pick = [&](std::uint8_t i) -> Orv::PARAM* { return made.empty() ? nullptr : made[i % made.size()]; };
  static const Orv::OM::ClassId* const kWedm[] = {&Orv::WEDM_extClassId, &Orv::WEDM_intClassId,
                                                  &Orv::WEDM_openClassId, &Orv::WEDM_nocoreClassId};
  static const Orv::OM::ClassId* const kTurning[] = {&Orv::TROPRClassId, &Orv::TFOPRClassId, &Orv::TTMOPRClassId};
  Orv::SETUP* setup = cam.setup();
  while (in.more() && made.size() < 64) {
    switch (in.u8() % 8) {
      case 0: {  // a wire-EDM operation and its data object's groups
        Orv::PARAM* op = cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, setup->AskRoot(in.u8() % 4));
        if (op == nullptr) return;
        op->type_code_ = 700;
        cam.intValue(op, zjhost::cam::kWedmKindIndex, in.u8() % 10);
        if (Orv::PARAM* data = varnel::cam::param_of_tag(cam.data_of(op)))
          for (int k = 0; k < 4; ++k)
            if (Orv::PARAM* g = pick(in.u8()); g != nullptr && (in.u8() & 1)) data->groups_[k] = g->GetTag();
        if (Orv::PARAM* g = pick(in.u8()); g != nullptr && g->Accept(op, nullptr)) g->Add(2, op);
        made.push_back(op);
        break;
      }
      case 1: {  // a wire-EDM geometry group with its flags, tabs and items
        Orv::PARAM* parent = in.u8() & 1 ? pick(in.u8()) : setup->AskRoot(Orv::CAM_GROUP_GEOMETRY);
        Orv::PARAM* g = cam.object(*kWedm[in.u8() % 4]);
        if (g == nullptr) return;
        if (parent != nullptr && parent != g && parent->Accept(g, nullptr)) parent->Add(2, g);
        cam.intValue(g, zjhost::cam::kWedmCutoffIndex, in.u8() % 3).intValue(g, zjhost::cam::kWedmBackburnIndex, in.u8() % 3);
        cam.intValue(g, zjhost::cam::kWedmTabsIndex, in.u8() % 4 - 1).intValue(g, 930, in.value<std::int32_t>());
        Orv::ParamValue tabs;
        tabs.kind = Orv::ParamKind::TagList;
        for (int k = in.u8() % 5; k > 0; --k) tabs.tags.push_back(in.u8() & 1 ? NULL_TAG : cam.oldEntity(2));
        cam.value(g, 955, tabs);
        std::vector<int> codes;
        for (int k = in.u8() % 6; k > 0; --k) codes.push_back(in.u8() % 3 == 0 ? 4120 : 4050 + in.u8() % 6);
        if (!codes.empty()) cam.storedItems(g->GetTag(), codes, {});
        made.push_back(g);
        break;
      }
      case 2: {  // a turning operation with sub-operations and a tool
        static const int kTypes[] = {510, 520, 530};
        Orv::PARAM* op = cam.operation(*kTurning[in.u8() % 3], Orv::OLDOPR_dataClassId);
        if (op == nullptr) return;
        op->type_code_ = kTypes[in.u8() % 3];
        for (int index : {2590, 2596, 2591, 2592, 2598}) cam.intValue(op, index, in.u8() % 8);
        for (int index : {3501, 3601}) cam.realValue(op, index, in.value<double>());
        for (int index : {3503, 3603, 3514, 3523, 3623}) cam.lengthValue(op, index, in.value<double>(), 0);
        for (int k = in.u8() % 3; k > 0; --k)
          if (Orv::PARAM* sub = cam.object(Orv::OPRClassId)) {
            cam.intValue(sub, 3210, in.u8() % 7).intValue(sub, 1809, in.u8() % 5).realValue(sub, 1406, in.value<double>());
            op->members_.push_back(sub->GetTag());
          }
        if (Orv::PARAM* tool = pick(in.u8())) op->tool_ = tool->GetTag();
        made.push_back(op);
        break;
      }
      case 3: {  // a tool of any type, or an old one
        if (in.u8() % 4 == 0) {
          cam.oldTool({});
          break;
        }
        Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, in.u8() & 1 ? setup->AskRoot(Orv::CAM_GROUP_MACHINE) : nullptr,
                                      in.u8() % 10);
        if (tool == nullptr) return;
        cam.intValue(tool, zjhost::cam::kToolTlaIndex, in.u8() % 10);
        if (Orv::PARAM* member = pick(in.u8()); member != nullptr && (in.u8() & 1)) tool->members_.push_back(member->GetTag());
        made.push_back(tool);
        break;
      }
      case 4: {  // leftovers
        static const int kTypes[] = {14, 51, 51, 126};
        cam.oldEntity(kTypes[in.u8() % 4], in.u8() % 3);
        break;
      }
      case 5: {  // a surface-contour operation with a drive method
        static const int kSubtypes[] = {100, 110, 120, 130, 140, 160, 170, 180, 200};
        Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
        Orv::PARAM* data = op != nullptr ? varnel::cam::param_of_tag(cam.data_of(op)) : nullptr;
        Orv::PARAM* dpm = cam.object(in.u8() & 1 ? Orv::DPMAMClassId : Orv::DPMClassId, nullptr, kSubtypes[in.u8() % 9]);
        if (data == nullptr || dpm == nullptr) return;
        op->type_code_ = 210 + (in.u8() & 1);
        OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
        OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
        cam.intValue(dpm, 270, in.u8() % 70).lengthValue(dpm, 272, in.value<double>(), 0);
        if (in.u8() & 1) cam.lengthValue(op, 376, in.value<double>(), 0);
        made.push_back(op);
        break;
      }
      case 6: {  // a group of subtype 10, 50 or 60
        static const int kSubtypes[] = {10, 50, 60};
        Orv::PARAM* g = cam.object(Orv::NCGEOMClassId, nullptr, kSubtypes[in.u8() % 3]);
        if (g == nullptr) return;
        cam.intValue(g, 3400, in.u8() % 3).lengthValue(g, 3401, in.value<double>(), 0);
        if (in.u8() & 1) cam.intValue(g, 3421, 0);
        if (Orv::PARAM* s = pick(in.u8()); s != nullptr && (in.u8() & 1)) cam.supplier(g, s);
        made.push_back(g);
        break;
      }
      default: {  // an event entity of an object
        Orv::PARAM* owner = pick(in.u8());
        if (owner != nullptr) Orv::PATH_ud_entityFactory::object(owner->GetTag(), 1 + in.u8() % 3, 0);
        break;
      }
    }
  }
  K170_cam_convert();
  K180_cam_convert();
}

// Objects only the V19 step reads, from the rest of the input.
void v19_objects(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part, std::vector<Orv::PARAM*>& contours) {
  zjhost::testing::CamPartBuilder cam(part.part);
  static const bool kDeclared = [] {
    for (int index : {952, 953, 1203, 1204, 1205, 1206}) zjhost::cam::declare_index(Orv::WEOPClassId, index, 9);
    zjhost::cam::declare_index(Orv::WEOPClassId, 954, 15);
    return true;
  }();
  (void)kDeclared;
  std::vector<Orv::PARAM*> ops;
  std::vector<tag_t> things;
  auto thing = [&](std::uint8_t i) { return things.empty() || i % 5 == 0 ? NULL_TAG : things[i % things.size()]; };
  const double xyz[3] = {0, 0, 0};
  for (int n = 0; in.more() && n < 48; ++n) {
    switch (in.u8() % 7) {
      case 0: {  // a surface contour with a drive method of any subtype and a flow cut
        static const int kSubtypes[] = {100, 110, 120, 130, 140, 160, 170, 180, 200, 150};
        Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
        Orv::PARAM* data = op != nullptr ? varnel::cam::param_of_tag(cam.data_of(op)) : nullptr;
        Orv::PARAM* dpm = cam.object(Orv::DPMClassId, nullptr, kSubtypes[in.u8() % 10]);
        if (data == nullptr || dpm == nullptr) return;
        op->type_code_ = 210 + (in.u8() & 1);
        OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
        OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
        OM_set_string(dpm, Orv::DPMUD::env_var_nameAttId, in.text(200).c_str());
        OM_set_string(dpm, Orv::DPMUD::entry_pt_nameAttId, in.text(40).c_str());
        const tag_t eid[2] = {thing(in.u8()), thing(in.u8())};
        OM_set_tags(dpm, Orv::DPMSA::eidAttId, 0, in.u8() % 3, eid);
        OM_set_tags(dpm, Orv::DPMCV::eidAttId, 0, in.u8() % 3, eid);
        cam.intValue(op, 291, in.u8() & 1 ? 120 : 30).intValue(op, 373, in.u8() % 3 == 0 ? 10 : 0);
        for (int k = in.u8() % 6; k > 0; --k) {
          static const int kIndexes[] = {270, 1780, 1745, 1756, 337, 1716, 1752, 1786, 1792, 1793, 24, 1735};
          const int index = kIndexes[in.u8() % 12];
          Orv::PARAM* holder = in.u8() & 1 ? dpm : op;
          if (index == 1716) cam.value(holder, index, [&] {
            Orv::ParamValue v;
            v.kind = Orv::ParamKind::Pair;
            v.reals = {in.value<double>(), in.value<double>()};
            return v;
          }());
          else if (index == 1792 || index == 1793) cam.textValue(holder, index, in.text(200));
          else if (index == 1735) cam.value(holder, index, [&] {
            Orv::ParamValue v;
            v.kind = Orv::ParamKind::LengthList;
            v.reals.assign(in.u8() % 4, in.value<double>());
            return v;
          }());
          else cam.intValue(holder, index, in.u8() % 70);
        }
        if (in.u8() & 1) {
          Orv::PARAM* fcut = cam.object(Orv::FCUTClassId);
          if (fcut != nullptr) {
            OM_set_pointer(data, Orv::SCOPR_data::fcutAttId, fcut);
            OM_set_int(fcut, Orv::FCUT::travmodeAttId, in.u8() % 4);
          }
        }
        contours.push_back(op);
        ops.push_back(op);
        break;
      }
      case 1: {  // an operation of any type code, maybe with a path and a tool
        static const int kCodes[] = {110, 260, 261, 263, 600, 1100, 1200, 0};
        Orv::PARAM* op = cam.operation(Orv::PMOP_cvClassId, in.u8() & 1 ? Orv::HMOP_dataClassId : Orv::PMOP_cv_dataClassId);
        if (op == nullptr) return;
        op->type_code_ = kCodes[in.u8() % 8];
        cam.intValue(op, 300, in.u8() % 5).intValue(op, 270, in.u8() % 5).realValue(op, 272, in.value<double>());
        cam.realValue(op, 271, in.value<double>()).realValue(op, 273, in.value<double>());
        if (in.u8() & 1) {
          Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, nullptr, in.u8() % 10);
          if (tool != nullptr) {
            cam.lengthValue(tool, 1000, in.u8() % 3 == 0 ? 0.0 : in.value<double>(), 0).intValue(tool, 1183, 1);
            op->tool_ = tool->GetTag();
          }
        }
        if (in.u8() & 1) zjhost::cam::make_path(op->GetTag(), in.u8() % 3, static_cast<int>(in.u8() % 3) - 1);
        if (in.u8() & 1) cam.storedItems(cam.data_of(op), {0, 1001, 7, in.u8()}, {in.text(200)});
        ops.push_back(op);
        break;
      }
      case 2: {  // an event list of an operation with point and direction parameters
        Orv::PARAM* op = ops.empty() ? nullptr : ops[in.u8() % ops.size()];
        auto* list = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(part.part, Orv::PATH_ud_entityClassId));
        if (op == nullptr || list == nullptr) break;
        static const int kLists[] = {114, 115, 1600};
        Orv::ParamValue v;
        v.kind = Orv::ParamKind::Tag;
        v.tags = {list->GetTag()};
        cam.value(op, kLists[in.u8() % 3], v);
        for (int k = in.u8() % 4; k > 0; --k) {
          std::vector<Orv::PATH_ude_param> params(in.u8() % 4);
          for (Orv::PATH_ude_param& p : params) {
            p.type = "pvs"[in.u8() % 3];
            p.tag = thing(in.u8());
          }
          Orv::PATH_ude* e = zjhost::cam::add_event(list, in.text(20), in.text(20), std::move(params));
          zjhost::cam::set_event_marked(e, in.u8() % 4 == 0);
          zjhost::cam::set_event_active(e, in.u8() % 4 != 0);
        }
        if (in.u8() % 8 == 0 && PATH_ud_ask_first_event(list) != nullptr)  // a cycle
          OM_set_pointer(PATH_ud_ask_last_event(list), Orv::PATH_event::nextAttId, PATH_ud_ask_first_event(list));
        break;
      }
      case 3: {  // a teach-mode operation and its sub-operations
        Orv::PARAM* op = cam.operation(Orv::TTMOPRClassId, Orv::OLDOPR_dataClassId);
        if (op == nullptr) return;
        op->type_code_ = 530;
        for (int k = in.u8() % 4; k > 0; --k) {
          Orv::PARAM* sub = cam.object(Orv::OPRClassId);
          if (sub == nullptr) return;
          for (int index : {3210, 3250, 3265}) cam.intValue(sub, index, in.u8() % 8);
          if (in.u8() & 1) cam.intValue(sub, 3252, in.u8() % 2);
          Orv::ParamValue v;
          v.kind = Orv::ParamKind::TagList;
          for (int m = in.u8() % 4; m > 0; --m) v.tags.push_back(thing(in.u8()));
          cam.value(sub, 9120 + in.u8() % 3, v);
          if (!v.tags.empty() && (in.u8() & 1)) zjhost::cam::set_closed_profile(v.tags.front(), true);
          op->members_.push_back(sub->GetTag());
        }
        ops.push_back(op);
        break;
      }
      case 4: {  // a wire-EDM operation with tab points and point flags
        Orv::PARAM* op = cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId);
        if (op == nullptr) return;
        op->type_code_ = 700;
        Orv::ParamValue v;
        v.kind = Orv::ParamKind::TagList;
        for (int m = in.u8() % 4; m > 0; --m) v.tags.push_back(thing(in.u8()));
        cam.value(op, 954, v).intValue(op, zjhost::cam::kWedmTabsIndex, in.u8() % 5);
        for (int flag : {935, 936, 47, 32, 27, 34}) cam.intValue(op, flag, in.u8() % 2);
        Orv::ParamValue point;
        point.kind = Orv::ParamKind::Tag;
        point.tags = {thing(in.u8())};
        if (in.u8() & 1) cam.value(op, 952, point);
        ops.push_back(op);
        break;
      }
      case 5: {  // points, smart or not, stubs and faces the other objects may name
        const std::uint8_t kind = in.u8() % 4;
        if (kind == 0) things.push_back(ES_create_point(xyz));
        if (kind == 1) things.push_back(zjhost::make_stub("fuzz_other.prt"));
        if (kind == 2) things.push_back(DIRR_create_doubles(part.part, 2, xyz, xyz));
        if (kind == 3) things.push_back(cam.oldEntity(70, 2));
        if (kind == 1 && (in.u8() & 1)) zjhost::set_loaded_on_demand(things.back());
        break;
      }
      default: {  // a stock group
        Orv::PARAM* g = cam.object(Orv::MILL_orientClassId, nullptr, in.u8() & 1 ? 20 : 50);
        if (g == nullptr) return;
        Orv::ParamValue v;
        v.kind = Orv::ParamKind::Tag;
        v.tags = {thing(in.u8())};
        cam.value(g, 3003 + in.u8() % 4, v);
        break;
      }
    }
  }
}

void v17_to_v19_steps(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  std::vector<Orv::PARAM*> contours;
  // A byte n, n bytes of the V17 and V18 objects (and the two steps), then the V19 objects.
  std::vector<std::uint8_t> head(in.u8());
  if (!head.empty()) in.copy(head.data(), head.size());
  varnel_fuzz::Bytes head_in(head.data(), head.size());
  v19_objects(in, part, contours);
  // The names the operations do not hold yet come from their drive methods, cut.
  struct Name {
    Orv::PARAM* op;
    int index;
    std::size_t limit;
  };
  std::vector<Name> copied;
  for (Orv::PARAM* op : contours)
    for (const auto& [index, limit] : {std::pair<int, std::size_t>{1792, 44}, {1793, 6}})
      if (op->AskState(index) != Orv::PARAM_STATE_OWN) copied.push_back({op, index, limit});
  v17_v18_steps(head_in, part);
  K190_cam_convert();
  for (const Name& n : copied) {
    auto it = n.op->values_.find(n.index);
    if (it != n.op->values_.end() && it->second.kind == Orv::ParamKind::Text) check(it->second.text.size() <= n.limit);
  }
}

const char* const kEventNames[] = {"spindle", "spindle_on", "mill_tool_change", "lathe_tool_change", "cutcom",
                                   "length_compensation", "other"};
const char* const kParamNames[] = {"command_status", "spindle_speed", "spindle_maximum_rpm", "spindle_mode",
                                   "spindle_direction", "spindle_range", "spindle_text", "manual_tool_change",
                                   "tool_change_type", "tool_x_offset", "tool_y_offset", "tool_z_offset",
                                   "tool_angle", "tool_radius", "tool_adjust_register", "tool_number",
                                   "tool_holder", "tool_head", "tool_text", "Overide_operation_param"};
const int kTypeCodes[] = {110, 260, 211, 510, 520, 530, 310, 1200, 0};

std::string name_of(varnel_fuzz::Bytes& in, const char* const* names, std::size_t count) {
  const std::uint8_t pick = in.u8();
  return pick < count ? std::string(names[pick]) : in.text(200);
}

// The QJ2 data of one operation: its type code, event lists and attributes.
void qj2_operation(varnel_fuzz::Bytes& in, Orv::PARAM* op, tag_t part) {
  op->type_code_ = kTypeCodes[in.u8() % (sizeof kTypeCodes / sizeof kTypeCodes[0])];
  for (int index : {114, 115, 1600}) {
    if ((in.u8() & 1) == 0) continue;
    auto* list = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(part, Orv::PATH_ud_entityClassId));
    if (list == nullptr) continue;
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {list->GetTag()};
    zjhost::cam::put_value(op, index, v);
    std::vector<Orv::PATH_event*> made;
    for (int n = in.u8() % 8; n > 0; --n) {
      if ((in.u8() & 7) == 0) {
        made.push_back(zjhost::cam::add_marker(list, in.text(40)));
        continue;
      }
      const std::string name = name_of(in, kEventNames, sizeof kEventNames / sizeof kEventNames[0]);
      const std::string label = in.text(40);
      std::vector<Orv::PATH_ude_param> params(in.u8() % 6);
      for (Orv::PATH_ude_param& p : params) {
        p.name = name_of(in, kParamNames, sizeof kParamNames / sizeof kParamNames[0]);
        p.label = in.text(40);
        p.type = static_cast<char>("bdios?"[in.u8() % 6]);
        p.toggle = static_cast<int>(in.u8() % 3) - 1;
        p.has_value = (in.u8() & 1) != 0;
        p.text = in.text(255);
        p.number = in.value<double>();
      }
      made.push_back(zjhost::cam::add_event(list, name, label, std::move(params), (in.u8() & 3) != 0));
    }
    for (Orv::PATH_event* e : made)  // broken previous links, and now and then a cycle
      if (e != nullptr && (in.u8() & 3) == 0) OM_set_pointer(e, Orv::PATH_event::prevAttId, nullptr);
    if (!made.empty() && made.back() != nullptr && (in.u8() & 7) == 0)
      OM_set_pointer(made.back(), Orv::PATH_event::nextAttId, made.front());
  }
  for (int n = in.u8() % 3; n > 0; --n) {
    const std::string title = (in.u8() & 1) != 0 ? std::string("GENERATED ON") : in.text(40);
    const std::string value = in.text(80);
    TEXT_t t = TEXT_init_string(title.c_str());
    ES_add_attribute(op->GetTag(), t, ES_ATT_STRING, value.c_str());
    TEXT_free(t);
  }
}

void qj2_steps(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  for (Orv::PARAM* object : part.objects)
    if (Orv::OM::IsSubClass(object->GetClassId(), Orv::OPRClassId)) qj2_operation(in, object, part.part);
  const int texts = zjhost::rm::live_texts();
  try {
    KQJ2_cam_convert();
    KQJ2_cam_fix_generated_params();
    KQJ4_cam_vap_convert();
  } catch (const Orv::Error::Exception&) {
    check(zjhost::rm::live_texts() == texts);
    throw;
  }
  check(zjhost::rm::live_texts() == texts);
}


const int kQj3TypeCodes[] = {110, 211, 260, 261, 263, 0};
const Orv::OM::ClassId* const kPatternClasses[] = {
    &Orv::PMOP_pat_zigClassId,  &Orv::PMOP_pat_folperClassId, &Orv::PMOP_pat_folpartClassId,
    &Orv::PMOP_pat_profClassId, &Orv::PMOP_pat_mnClassId,     &Orv::PMOP_pat_noneClassId,
    &Orv::CGAP_itemClassId};

// Pointers of a made array attribute (nulls and repeats too).
void put_pointers(Orv::OM::Object* holder, const Orv::OM::AttributeId& att, const std::vector<Orv::OM::Object*>& v) {
  OM_set_array_length(holder, att, static_cast<int>(v.size()), nullptr, nullptr);
  if (!v.empty()) OM_set_pointers(holder, att, 0, static_cast<int>(v.size()), v.data());
}

// The QJ3 data of one operation: its type code, regions with patterns of any class and
// settings, machine-data lists with items, a data object now and then.
void qj3_operation(varnel_fuzz::Bytes& in, Orv::PARAM* op, zjhost::testing::CamPartBuilder& cam) {
  namespace A = Orv::PMOP_pat_auto;
  op->type_code_ = kQj3TypeCodes[in.u8() % (sizeof kQj3TypeCodes / sizeof kQj3TypeCodes[0])];
  for (int index : {zjhost::cam::kPmopStpfl, zjhost::cam::kPmopCutty, zjhost::cam::kMachineDataModeIndex, 1833,
                    1834, 1836, 291})
    if (in.u8() & 1) cam.intValue(op, index, static_cast<int>(in.u8() % 12) - 1);
  if (in.u8() & 1) OM_set_pointer(op, Orv::OPR::oper_dataAttId, cam.object(Orv::PMOP_pm_dataClassId));
  std::vector<Orv::OM::Object*> regions;
  for (int n = in.u8() % 4; n > 0; --n) {
    Orv::OM::Object* r = OM_create_object(Orv::PMOP_regionClassId);
    OM_set_string(r, Orv::PMOP_region::nameAttId, in.text(300).c_str());
    OM_set_int(r, Orv::PMOP_region::numberAttId, in.value<int>());
    OM_set_int(r, Orv::PMOP_region::levelAttId, in.value<int>());
    OM_set_int(r, Orv::PMOP_region::pattern_typeAttId, static_cast<int>(in.u8() % 10));
    std::vector<Orv::OM::Object*> patterns;
    for (int m = in.u8() % 4; m > 0; --m) {
      if ((in.u8() & 7) == 0) {
        patterns.push_back(patterns.empty() ? nullptr : patterns.front());
        continue;
      }
      Orv::OM::Object* p = OM_create_object(*kPatternClasses[in.u8() % (sizeof kPatternClasses / sizeof kPatternClasses[0])]);
      for (const Orv::OM::AttributeId* att : {&A::zig_cut_typeAttId, &A::cut_angle_typeAttId, &A::stepover_kindAttId,
                                              &A::region_connectionAttId, &A::wall_cleanupAttId})
        OM_set_int(p, *att, static_cast<int>(in.u8() % 6));
      std::vector<double> values(in.u8() % 4);
      std::vector<int> counts(in.u8() % 4);
      for (double& v : values) v = in.value<double>();
      for (int& c : counts) c = in.u8();
      if (!values.empty()) OM_set_reals(p, A::stepover_valuesAttId, 0, static_cast<int>(values.size()), values.data());
      if (!counts.empty()) OM_set_ints(p, A::stepover_countsAttId, 0, static_cast<int>(counts.size()), counts.data());
      patterns.push_back(p);
    }
    put_pointers(r, Orv::PMOP_region::pattern_listAttId, patterns);
    regions.push_back((in.u8() & 15) == 0 ? nullptr : r);
  }
  put_pointers(op, Orv::PMOP::region_listAttId, regions);
  std::vector<Orv::OM::Object*> lists;
  for (int n = in.u8() % 3; n > 0; --n) {
    Orv::OM::Object* list = OM_create_object(Orv::CGAP_listClassId);
    std::vector<Orv::OM::Object*> items(in.u8() % 4, nullptr);
    for (auto& item : items) {
      if ((in.u8() & 3) == 0) continue;
      item = OM_create_object(Orv::CGAP_itemClassId);
      if (in.u8() & 1) zjhost::mark_tombstone(item->GetTag());
    }
    put_pointers(list, Orv::CGAP_list::itemsAttId, items);
    lists.push_back(list);
  }
  put_pointers(op, Orv::OPR_machine_data::list_machine_dataAttId, lists);
}

void qj3_step(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  zjhost::testing::CamPartBuilder cam(part.part);
  for (Orv::PARAM* object : part.objects) {
    if (Orv::OM::IsSubClass(object->GetClassId(), Orv::OPRClassId)) qj3_operation(in, object, cam);
    if (in.u8() & 1) {
      std::vector<int> bad(in.u8() % 4);
      for (int& index : bad) index = in.value<int>();
      zjhost::cam::set_bad_indexes(object->GetTag(), bad);
    }
  }
  for (int n = in.u8() % 3; n > 0; --n) {  // turning boundaries with their geometry
    Orv::PARAM* bnd = cam.object(Orv::TURN_bndClassId);
    tag_t geometry = cam.oldEntity(111, 1), entity = cam.oldEntity(111, 1);
    cam.value(bnd, zjhost::cam::kGeomOfTypeBase + 5, {Orv::ParamKind::Tag, 0, {}, {}, {geometry}, ""});
    zjhost::cam::add_geom_list_record(geometry, (in.u8() & 3) ? entity : NULL_TAG, in.u8() % 3, 0);
    for (int m = in.u8() % 4; m > 0; --m) {
      tag_t member = cam.oldEntity(111, 0);
      et0121(&entity, &member);
      if (in.u8() & 1) MGAP_write_offset(member, in.value<double>());
    }
  }
  for (int n = in.u8() % 3; n > 0; --n) cam.oldEntity(111, 14);  // NC features without groups
  KQJ2_cam_convert();
  KQJ3_cam_convert();
  KQJ4_cam_convert();
}
// The QJ5 step on surface-contour operations whose old non-cutting-move structure comes
// from the bytes (records of code indexes 620 and 1508 of any length, kinds,
// references and chains, move records), and on planar mills, under environment values
// from the bytes.
// A generated path of a planar mill with engage and other motion events.
void generated_path(varnel_fuzz::Bytes& in, Orv::PARAM* op, zjhost::testing::CamPartBuilder& cam) {
  cam.intValue(op, 341, in.u8() % 3).intValue(op, 2401, static_cast<int>(in.u8() % 3) - 1);
  Orv::PATH_entity* path = zjhost::cam::make_path(op->GetTag(), 0, -1);
  if (path == nullptr) return;
  if (in.u8() % 8 == 0) OM_set_pointer(path, Orv::PATH_entity::path_headAttId, nullptr);
  Orv::PATH_ud_entity* list = zjhost::cam::path_event_list(path);
  std::vector<Orv::PATH_motion*> made;
  for (int n = in.u8() % 8; n > 0; --n) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(in.u8()) * 3);
    for (std::size_t k = 0; k < bytes.size() && k < 8; ++k) bytes[k] = in.u8();
    made.push_back(zjhost::cam::add_motion(list, in.text(8), 170 + in.u8() % 12, in.u8() % 6, in.u8() % 3,
                                           std::move(bytes)));
  }
  // A damaged list that leads back to its start.
  if (made.size() > 1 && made.back() != nullptr && in.u8() % 6 == 0)
    OM_set_pointer(made.back(), Orv::PATH_event::nextAttId, made.front());
}

void qj5_step(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  static const char* const kVariables[] = {"ZJII_CAM_QJ5_DEF_PERC_REGION_DISTANCE", "ZJII_CAM_QJ5_DEF_VAL_REGION_DISTANCE",
                                           "ZJII_CAM_CLR_MOVE_RAPID_ABOVE_BLANK_PLANE",
                                           "ZJII_CAM_SWING_ANGLE_RIGHT_HAND_RULE"};
  for (const char* v : kVariables) {
    if (in.u8() & 1)
      setenv(v, in.text(16).c_str(), 1);
    else
      unsetenv(v);
  }
  zjhost::testing::CamPartBuilder cam(part.part);
  Orv::SETUP* setup = Orv::SETUPFactory::object(part.part, false);
  std::vector<tag_t> records;
  auto any = [&records](std::uint8_t i) { return records.empty() || i % 7 == 0 ? NULL_TAG : records[i % records.size()]; };
  for (int n = in.u8() % 4; n > 0; --n) {
    Orv::PARAM* op = cam.operation(in.u8() & 1 ? Orv::SCOPRClassId : Orv::PMOP_pmClassId, Orv::SCOPR_dataClassId,
                                   setup->AskRoot(Orv::CAM_GROUP_PROGRAM));
    if (op == nullptr) continue;
    op->type_code_ = in.u8() & 1 ? 211 : 210;
    for (int index : {240, 241, 250, 251, 300, 304, 221, 220, 230, 277, 214}) cam.intValue(op, index, in.u8() % 11);
    for (int index : {259, 258, 244, 254, 216, 217, 265}) cam.lengthValue(op, index, in.value<double>(), 0);
    for (int k = in.u8() % 6; k > 0; --k) {
      std::vector<int> ints(12);
      std::vector<double> reals(12);
      for (int& i : ints) i = in.u8() % 3 == 0 ? in.value<int>() : (in.u8() % 8) * 10;
      for (double& r : reals) r = in.value<double>();
      records.push_back(cam.moveRecord(ints, reals, any(in.u8())));
    }
    for (tag_t r : records)
      if (in.u8() % 3 == 0) cam.chain(r, any(in.u8()));
    for (int k = in.u8() % 3; k > 0; --k) {
      std::vector<std::pair<tag_t, int>> elements(in.u8() % 24);
      static const int kKinds[] = {0, 100, 210, 220, 225, 230, 240, 250, 300};
      for (auto& e : elements) e = {any(in.u8()), in.u8() % 5 == 0 ? in.value<int>() : kKinds[in.u8() % 9]};
      cam.oldNcm(cam.data_of(op), elements);
    }
    if (op->GetClassId() == Orv::PMOP_pmClassId && (in.u8() & 1)) generated_path(in, op, cam);
  }
  KQJ5_cam_convert();
}

// A kinematic component of any kind and name, hung under any component made before.
Orv::OM::Object* kim_component(varnel_fuzz::Bytes& in, std::vector<Orv::OM::Object*>& made) {
  Orv::OM::Object* c = OM_create_object(Orv::SIM_kim_componentClassId);
  OM_set_int(c, Orv::SIM_kim_component::kindAttId, in.u8() % 6);
  OM_set_string(c, Orv::SIM_kim_component::nameAttId, in.text(64).c_str());
  if (in.u8() & 1) OM_set_pointer(c, Orv::SIM_kim_component::attachedAttId, OM_create_object(Orv::SIM_kim_objectClassId));
  made.push_back(c);
  Orv::OM::Object* parent = made[in.u8() % made.size()];  // itself too
  OM_set_pointer(c, Orv::SIM_kim_component::parentAttId, parent);
  const int n = OM_ask_array_length(parent, Orv::SIM_kim_component::childrenAttId);
  OM_set_array_length(parent, Orv::SIM_kim_component::childrenAttId, n + 1, nullptr, nullptr);
  Orv::OM::Object* const one[1] = {c};
  OM_set_pointers(parent, Orv::SIM_kim_component::childrenAttId, n, 1, one);
  return c;
}

void qj4_step(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  zjhost::testing::CamPartBuilder cam(part.part);
  Orv::SETUP* setup = Orv::SETUPFactory::object(part.part, false);
  std::vector<tag_t> tags;
  auto any = [&tags](std::uint8_t i) { return tags.empty() || i % 9 == 0 ? NULL_TAG : tags[i % tags.size()]; };
  for (Orv::PARAM* object : part.objects) tags.push_back(object->GetTag());

  // The machine: tool carrier with turrets, simulation machine with kinematics and time settings.
  std::vector<Orv::PARAM*> turrets;
  if (in.u8() % 4 != 0) {
    Orv::PARAM* machine = cam.object(Orv::NCMACHINEClassId);
    Orv::PARAM* carrier = cam.object(Orv::NCMCTClassId, setup->AskRoot(Orv::CAM_GROUP_MACHINE));
    for (int n = in.u8() % 4; n > 0; --n) {
      Orv::PARAM* turret = cam.object(in.u8() & 1 ? Orv::NCMCT_turretClassId : Orv::NCMCTClassId, carrier);
      if (in.u8() & 1) cam.textValue(turret, 2010, in.text(200));
      turrets.push_back(turret);
    }
    if (in.u8() & 1) OM_set_pointer(machine, Orv::NCMACHINE::tool_carrierAttId, carrier);
    Orv::OM::Object* sim = OM_create_object(Orv::SIM_machineClassId);
    if (in.u8() & 1) OM_set_pointer(machine, Orv::NCMACHINE::sim_machineAttId, sim);
    if (in.u8() & 1) OM_set_pointer(sim, Orv::SIM_machine::time_settingsAttId, OM_create_object(Orv::SIM_time_settingsClassId));
    std::vector<Orv::OM::Object*> components{OM_create_object(Orv::SIM_kim_componentClassId)};
    for (int n = in.u8() % 8; n > 0; --n) kim_component(in, components);
    Orv::OM::Object* holder = OM_create_object(Orv::SIM_kim_holderClassId);
    Orv::OM::Object* model = OM_create_object(Orv::SV_KIMClassId);
    OM_set_pointer(holder, Orv::SIM_kim_holder::modelAttId, model);
    OM_set_pointer(model, Orv::SV_KIM::rootAttId, components[in.u8() % components.size()]);
    if (in.u8() & 1) {
      OM_set_pointer(sim, Orv::SIM_machine::kim_holderAttId, holder);
    } else {
      Orv::OM::Object* builder = OM_create_object(Orv::SV_MTBClassId);
      OM_set_pointer(builder, Orv::SV_MTB::kim_holderAttId, holder);
      zjhost::cam::set_machine_tool_builder(part.part, builder);
    }
  }
  zjhost::set_default("CAM_ISV_MaxTimeIncrement", in.text(12));
  zjhost::set_default("CAM_ISV_DisplayByTime", in.text(4));

  // Track points, and the tag lists that name them.
  for (int n = in.u8() % 4; n > 0; --n) {
    Orv::PARAM* point = cam.object(in.u8() % 4 == 0 ? Orv::MILL_TRACKPOINTClassId : Orv::TRACKPOINTClassId);
    OM_set_real(point, Orv::TRACKPOINT::tmp_diameterAttId, in.value<double>());
    OM_set_int(point, Orv::TRACKPOINT::tmp_z_offset_usedAttId, in.value<int>());
    OM_set_tag(point, Orv::TRACKPOINT::ownerAttId, any(in.u8()));
    std::vector<double> values(in.u8() % 6);
    for (double& v : values) v = in.value<double>();
    if (!values.empty()) OM_set_reals(point, Orv::TRACKPOINT::valuesAttId, 0, static_cast<int>(values.size()), values.data());
    tags.push_back(point->GetTag());
  }
  for (Orv::PARAM* object : part.objects) {
    if (in.u8() % 3 != 0) continue;
    std::vector<tag_t> list(in.u8() % 12);
    for (tag_t& tag : list) tag = any(in.u8());
    cam.value(object, in.u8() & 1 ? 1061 : 1060, {Orv::ParamKind::TagList, 0, {}, {}, list, ""});
  }

  // Event maps with parameter lists of any length and class.
  for (int n = in.u8() % 3; n > 0; --n) {
    Orv::PARAM* map = cam.object(Orv::PATH_udemClassId);
    std::vector<Orv::OM::Object*> params(in.u8() % 6);
    for (auto& p : params) {
      const int choice = in.u8() % 3;
      p = choice == 0 ? nullptr : OM_create_object(choice == 1 ? Orv::PATH_udepmClassId : Orv::SIM_kim_objectClassId);
    }
    put_pointers(map, Orv::PATH_udem::paramsAttId, params);
  }

  // Wire-EDM operations and teach-mode profiles with old machine data.
  for (int n = in.u8() % 3; n > 0; --n) {
    Orv::PARAM* wire = cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, setup->AskRoot(Orv::CAM_GROUP_PROGRAM));
    cam.intValue(wire, zjhost::cam::kWedmCutTypeIndex, in.u8() % 4);
  }
  for (int n = in.u8() % 3; n > 0; --n) {
    Orv::PARAM* op = cam.operation(Orv::TTMOPRClassId, Orv::OPR_dataClassId, setup->AskRoot(Orv::CAM_GROUP_PROGRAM));
    for (int k = in.u8() % 4; k > 0; --k) {
      Orv::PARAM* sub = cam.object(Orv::OPRClassId);
      cam.intValue(sub, 3210, in.u8() & 1 ? 6 : in.value<int>()).intValue(sub, 3250, in.u8() % 3);
      op->members_.push_back(sub->GetTag());
      std::vector<tag_t> boundaries(in.u8() % 3);
      for (tag_t& boundary : boundaries) {
        boundary = in.u8() % 5 == 0 ? any(in.u8()) : cam.oldEntity(14);
        if (in.u8() & 1) MGAP_write_stock(boundary, in.value<double>());
        if (in.u8() & 1) MGAP_write_feedrate(boundary, in.u8() % 4, in.value<double>());
        for (int m = in.u8() % 4; m > 0; --m) {
          const tag_t member = in.u8() % 5 == 0 ? any(in.u8()) : cam.oldEntity(3);
          zjhost::cam::add_geom_list_record(boundary, member, in.u8() % 3, 0);
          if (member == NULL_TAG || !RM_is_rm_entity(member)) continue;
          if (in.u8() & 1) MGAP_write_stock(member, in.value<double>());
          if (in.u8() & 1) MGAP_write_feedrate(member, in.u8() % 4, in.value<double>());
          int code = zjhost::rm::rtc(1882), none = 0, record = 0;
          for (int e = in.u8() % 4; e > 0; --e) {
            tag_t events = in.u8() % 4 == 0 ? any(in.u8())
                                            : cam.object(Orv::PATH_ud_entityClassId, nullptr, in.u8() % 4)->GetTag();
            tag_t holder = member;
            rm208(&holder, &code, &none, &events, &record);
          }
        }
      }
      cam.value(sub, 9122, {Orv::ParamKind::TagList, 0, {}, {}, boundaries, ""});
    }
  }
  KQJ4_cam_convert();
  for (Orv::PARAM* turret : turrets) {
    char text[CAM_ITEM_TEXT_SIZE];
    turret->AskText(2033, text);
    check(strnlen(text, CAM_ITEM_TEXT_SIZE) <= 79);
    for (const std::string& t : PARAM_ask_text_list(turret, 2034)) check(t.size() <= 79);
  }
}

// Drive-curve geometry lists of a surface contour, then their conversion.
void drive_curves(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  zjhost::testing::CamPartBuilder cam(part.part);
  Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
  if (op == nullptr) return;
  auto* data = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(cam.data_of(op)));
  Orv::PARAM* dpm = cam.object(Orv::DPMCVClassId);
  OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
  if (data != nullptr && (in.u8() % 8 != 0)) OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
  const tag_t rm_part = zjhost::rm_part_of(part.part);
  std::vector<tag_t> curves;
  std::vector<double> scales;
  for (int n = in.u8() % 12; n > 0; --n) {
    const tag_t curve = zjhost::rm::create_entity(rm_part, in.u8() % 9 == 0 ? 113 : 3, 0);
    zjhost::evc::CurveGeometry g;
    for (int k = 0; k < 3; ++k) {
      g.start[k] = in.u8() % 4 == 0 ? in.value<double>() : in.u8() % 8;
      g.end[k] = in.u8() % 4 == 0 ? in.value<double>() : in.u8() % 8;
    }
    if (in.u8() % 4 == 0) {
      g.u0 = in.value<double>();
      g.u1 = in.value<double>();
    }
    zjhost::evc::set_curve(curve, g);
    zjhost::occ::set_occurrence(curve, in.u8() % 5 == 0);
    curves.push_back(curve);
    scales.push_back(in.u8() % 4 == 0 ? in.value<double>() : 1.0);
  }
  const tag_t list = zjhost::cam::make_geom_list(part.part, curves, scales);
  for (tag_t item : zjhost::cam::geom_list_items(list)) {
    const std::uint8_t flags = in.u8();
    if (flags & 1) MGAP_write_feedrate(item, in.u8() % 3, in.u8() % 3 == 0 ? in.value<double>() : in.u8() % 4);
    if (flags & 2) zjhost::cam::set_local_lift(item, in.u8() % 3);
    if (flags & 4) MGAP_write_change_dir(item, in.u8() % 3);
    if (flags & 8) MGAP_write_cut_dir(item, flags & 16 ? in.value<int>() : in.u8() % 2);
    if (flags & 32) MGAP_write_tolerances(item, in.value<double>(), in.value<double>());
  }
  int geometry_code = zjhost::rm::rtc(1676), partner = 0, record = 0;
  tag_t geometry = zjhost::rm::create_entity(rm_part, 130, 0);
  tag_t target = in.u8() % 6 == 0 ? (curves.empty() ? NULL_TAG : curves[0]) : list;
  if (in.u8() % 6 != 0) rm208(&geometry, &geometry_code, &partner, &target, &record);
  if (dpm != nullptr) {
    dpm->SetTag(zjhost::cam::kDriveGeometryIndex, in.u8() % 8 == 0 ? NULL_TAG : geometry);
    tag_t drive = dpm->GetTag();
    for (int n = in.u8() % 4; n > 0; --n) {
      int code = zjhost::rm::rtc(in.u8() & 1 ? 592 : 1676);
      rm208(&drive, &code, &partner, &list, &record);
    }
    std::vector<tag_t> references(in.u8() % 8);
    std::vector<double> parameters(in.u8() % 8);
    for (tag_t& r : references) r = curves.empty() || in.u8() % 5 == 0 ? NULL_TAG : curves[in.u8() % curves.size()];
    for (double& v : parameters) v = in.u8() % 3 == 0 ? in.value<double>() : (in.u8() % 5) * 0.25;
    if (!references.empty()) OM_set_tags(dpm, Orv::DPMCV::eidAttId, 0, static_cast<int>(references.size()), references.data());
    if (!parameters.empty())
      OM_set_reals(dpm, Orv::DPMCV::cv_parmAttId, 0, static_cast<int>(parameters.size()), parameters.data());
  }
  op->SetInt(280, in.u8() & 1 ? 27 : in.u8());
  KQJ6_cam_convert_dpmcv_geometry_list(static_cast<Orv::OPR*>(op));
  check(zjhost::cam::geom_lists_live() == 0);
}

// The QJ6 step on operations of the classes it treats, with dialog item lists, values
// of its parameters (any kind of value at times), drive geometry, pockets below
// turrets and plain groups, type-4 tools, and a version record and user name from the
// bytes (texts without terminator, names of any length), with the path lock on or off.
void qj6_step(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  static Orv::OM::ClassId* const kClasses[] = {
      &Orv::PMOP_pmClassId, &Orv::PMOP_fcClassId, &Orv::PMOP_cvClassId, &Orv::PMOP_plClassId, &Orv::SCOPRClassId,
      &Orv::WEOPClassId,    &Orv::TOPRClassId,    &Orv::TROPRClassId,   &Orv::TFOPRClassId,   &Orv::TCDOPRClassId,
      &Orv::TTDOPRClassId,  &Orv::TTMOPRClassId,  &Orv::UDOPClassId,    &Orv::HMOPClassId};
  static const int kItemCodes[] = {2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 2024, 4190, 4232, 6013,
                                   6017, 6018, 6025, 9802, 9803};
  static const int kIndexes[] = {24,   135,  202,  230,  265,  273,  274,  277,  291,  300,  329,  347, 373, 386,
                                 417,  1690, 2634, 2800, 2811, 2817, 2818, 2936, 3008, 3018, 3346, 5550,
                                 zjhost::cam::kProfileKindIndex, zjhost::cam::kPathStateIndex,
                                 zjhost::cam::kPathImportedIndex, zjhost::cam::kPathTestIndex};
  zjhost::set_lock_path_of_old_parts(in.u8() & 1);
  zjhost::set_username(in.text(400));
  std::vector<char> record(in.u8());
  for (char& c : record) c = static_cast<char>(in.u8());
  zjhost::set_version_record(record);
  zjhost::testing::CamPartBuilder cam(part.part);
  Orv::SETUP* setup = Orv::SETUPFactory::object(part.part, false);
  auto items = [&in](int n) {
    std::vector<std::pair<int, std::string>> list;
    for (; n > 0; --n)
      list.emplace_back(in.u8() % 9 == 0 ? in.value<int>() : kItemCodes[in.u8() % (sizeof kItemCodes / sizeof *kItemCodes)],
                        in.text(8));
    return list;
  };
  std::vector<Orv::PARAM*> groups{setup->AskRoot(Orv::CAM_GROUP_PROGRAM), setup->AskRoot(Orv::CAM_GROUP_MACHINE)};
  for (int n = in.u8() % 4; n > 0; --n) {
    static Orv::OM::ClassId* const kGroups[] = {&Orv::NCMCT_turretClassId, &Orv::NCMCT_pocketClassId,
                                               &Orv::NCMCTClassId, &Orv::NCTASKClassId};
    Orv::PARAM* g = cam.group(*kGroups[in.u8() % 4], groups[in.u8() % groups.size()]);
    if (g == nullptr) continue;
    for (int index : {2033, 2034})
      if (in.u8() & 1) cam.intValue(g, index, in.u8());
    if (in.u8() & 1) cam.items(g, items(in.u8() % 5));
    if (in.u8() % 5 == 0) zjhost::cam::set_task_object(g, groups[in.u8() % groups.size()]);
    groups.push_back(g);
  }
  for (int n = in.u8() % 5; n > 0; --n) {
    Orv::PARAM* op = cam.operation(*kClasses[in.u8() % (sizeof kClasses / sizeof *kClasses)], Orv::PMOP_pm_dataClassId,
                                   groups[in.u8() % groups.size()]);
    if (op == nullptr) continue;
    op->type_code_ = in.u8() & 1 ? 210 : 211;
    if (in.u8() & 1) op->path_ = cam.oldEntity(129);
    if (in.u8() & 1) cam.supplier(op, groups[in.u8() % groups.size()]);
    if (in.u8() & 1) OM_set_pointer(op, Orv::OPR::oper_dataAttId, TAG_ask_pointer_of_tag(cam.data_of(op)));
    if (in.u8() & 1) cam.items(op, items(in.u8() % 8));
    for (int k = in.u8() % 8; k > 0; --k) {
      const int index = kIndexes[in.u8() % (sizeof kIndexes / sizeof *kIndexes)];
      Orv::PARAM* holder = in.u8() % 4 == 0 ? groups[in.u8() % groups.size()] : op;
      switch (in.u8() % 5) {
        case 0: cam.intValue(holder, index, static_cast<int>(in.u8() % 12) - 1); break;
        case 1: cam.realValue(holder, index, in.value<double>()); break;
        case 2: cam.lengthValue(holder, index, in.value<double>(), in.u8() % 5); break;
        case 3: {
          std::vector<double> reals(in.u8() % 4);
          for (double& r : reals) r = in.value<double>();
          holder->SetRealList(index, static_cast<int>(reals.size()), reals.data());
          break;
        }
        default: {
          const tag_t geometry = cam.oldEntity(111, 9);
          if (in.u8() & 1) zjhost::cam::add_geom_list_record(geometry, cam.oldEntity(111, 0), 1, 0);
          cam.value(holder, index, {Orv::ParamKind::Tag, 0, {}, {}, {geometry}, ""});
          break;
        }
      }
    }
  }
  for (int n = in.u8() % 3; n > 0; --n) cam.intValue(cam.object(Orv::CUTTERClassId, nullptr, 4), 1072, in.u8() % 9);
  KQJ6_cam_convert();
}

// The QJ7.0 step and the QJ7.5 fixes of operations over the part the QJ6 step left and
// what they read: planar mills in 2D in-process-workpiece chains whose previous
// operation may be missing, later or themselves; flow cuts with tools, reference tools
// and item lists; hole making with cycle and drilling events whose parameters have any
// name, type letter and datum kind; closed-area engage data; teach-mode operations with
// sub-operation lists (zeros and foreign tags among them) whose names have any length;
// the undercut variable of any value.
void qj7_steps(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  static Orv::OM::ClassId* const kClasses[] = {&Orv::PMOP_pmClassId, &Orv::PMOP_cvClassId, &Orv::PMOP_fcClassId,
                                               &Orv::SCOPRClassId,   &Orv::HMOPClassId,   &Orv::WEOPClassId,
                                               &Orv::TTMOPRClassId,  &Orv::TROPRClassId,  &Orv::PMOP_zlClassId};
  static const int kIndexes[] = {277,  279,  291,  300,  305,  326,  329,  340,  351,  373,  415, 418,
                                 419,  1000, 2610, 2611, 2613, 2614, 3210, 3216, 3252, 5406, 6100, 6129,
                                 zjhost::cam::kTrueRefToolIndex, zjhost::cam::kWedmKindIndex};
  static const int kItemCodes[] = {0, 1, 2, 3, 23, 51, 52, 78, 2024, 2026, 4034, 4082};
  if (in.u8() & 1)
    setenv("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM", in.text(4).c_str(), 1);
  else
    unsetenv("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM");
  varnel::reset_process_caches();
  zjhost::testing::CamPartBuilder cam(part.part);
  Orv::SETUP* setup = Orv::SETUPFactory::object(part.part, false);
  Orv::PARAM* program = setup->AskRoot(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* machine = setup->AskRoot(Orv::CAM_GROUP_MACHINE);
  auto tag_value = [](tag_t t) { return Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {t}, ""}; };
  auto event_params = [&in]() {
    std::vector<Orv::PATH_ude_param> params(in.u8() % 4);
    for (Orv::PATH_ude_param& p : params) {
      p.name = in.u8() & 1 ? std::string("dwell_value") : in.text(20);
      p.label = in.text(20);
      p.type = "idbs"[in.u8() % 4];
      p.datum = "\0id"[in.u8() % 3];
      p.toggle = static_cast<int>(in.u8() % 3) - 1;
      p.has_value = in.u8() & 1;
      p.number = in.value<double>();
    }
    return params;
  };
  std::vector<Orv::PARAM*> ops;
  for (int n = in.u8() % 6; n > 0; --n) {
    const Orv::OM::ClassId cls = *kClasses[in.u8() % (sizeof kClasses / sizeof *kClasses)];
    Orv::PARAM* op = cam.operation(cls, cls == Orv::SCOPRClassId ? Orv::SCOPR_dataClassId : Orv::PMOP_pm_dataClassId,
                                   program);
    if (op == nullptr) continue;
    ops.push_back(op);
    static const int kTypes[] = {0, 210, 700};
    op->type_code_ = kTypes[in.u8() % 3];
    Orv::PARAM* data = varnel::cam::param_of_tag(cam.data_of(op));
    if (data != nullptr && (in.u8() & 1)) {
      OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
      if (cls == Orv::SCOPRClassId && (in.u8() & 1))
        OM_set_pointer(data, Orv::SCOPR_data::fcutAttId, cam.object(Orv::FCUTClassId));
    }
    for (int k = in.u8() % 10; k > 0; --k) {
      const int index = kIndexes[in.u8() % (sizeof kIndexes / sizeof *kIndexes)];
      if (in.u8() & 1)
        cam.intValue(op, index, static_cast<int>(in.u8() % 12) - 1);
      else
        cam.lengthValue(op, index, in.value<double>(), in.u8() % 5);
    }
    if (in.u8() & 1) {
      std::vector<std::pair<int, std::string>> list;
      for (int k = in.u8() % 8; k > 0; --k)
        list.emplace_back(in.u8() % 9 == 0 ? in.value<int>() : kItemCodes[in.u8() % (sizeof kItemCodes / sizeof *kItemCodes)],
                          in.text(8));
      cam.items(op, list);
    }
    if (in.u8() & 1) {
      Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, in.u8() & 1 ? machine : nullptr, in.u8() % 5);
      if (tool != nullptr) {
        cam.lengthValue(tool, 1000, in.value<double>(), 0);
        op->tool_ = tool->GetTag();
        if (in.u8() & 1) cam.value(op, zjhost::cam::kRefToolIndex, tag_value(tool->GetTag()));
      }
    }
    if (in.u8() & 1) {
      auto* list = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(part.part, Orv::PATH_ud_entityClassId));
      if (list != nullptr) {
        for (int k = in.u8() % 3; k > 0; --k) {
          if (in.u8() & 1)
            zjhost::cam::add_drill_event(list, in.text(8), event_params());
          else
            zjhost::cam::add_event(list, in.text(8), in.text(8), event_params());
        }
        cam.value(op, in.u8() & 1 ? 5208 : zjhost::cam::kEventListIndex, tag_value(list->GetTag()));
      }
    }
    if (in.u8() & 1) cam.value(op, zjhost::cam::kKnowledgeIndex, tag_value(cam.oldEntity(14)));
    if (in.u8() & 1) {
      Orv::Cam::Ncm* sets[6] = {};
      for (Orv::Cam::Ncm*& set : sets) {
        if (in.u8() % 3 != 0) continue;
        set = Orv::Cam::NcmFactory::Create(part.part);
        Orv::PARAM* engage = Orv::Cam::EngRetDataFactory::Create(part.part);
        if (set == nullptr || engage == nullptr) continue;
        OM_set_pointer(set, Orv::Cam::Ncm::m_engageClosedAttId, engage);
        static const int kKinds[] = {111, 500, 600, 610, 3, 0};
        cam.intValue(engage, 6100, kKinds[in.u8() % 6]);
        if (in.u8() & 1) cam.intValue(engage, 6129, in.u8());
        if (Orv::PARAM* traverse = in.u8() & 1 ? Orv::Cam::TravDataFactory::Create(part.part) : nullptr) {
          OM_set_pointer(set, Orv::Cam::Ncm::m_traverseAttId, traverse);
          cam.intValue(traverse, 6100, in.u8() & 1 ? 710 : 770);
        }
        if (in.u8() & 1) {
          // A clearance list whose first entry is a plane of any normal, an automatic
          // plane, a point or nothing.
          std::vector<Orv::Cam::Clrgeom*> list;
          for (int k = in.u8() % 3; k > 0; --k) {
            const double point[3] = {in.value<double>(), 0.0, 0.0};
            const double normal[3] = {in.value<double>(), in.value<double>(), in.value<double>()};
            const int pick = in.u8() % 4;
            list.push_back(pick == 0 ? Orv::Cam::ClrgeomPlaneFactory::Create(
                                           part.part, CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(
                                                          part.part, point, normal))
                           : pick == 1 ? Orv::Cam::ClrgeomPlaneFactory::Create(part.part, NULL_TAG)
                           : pick == 2 ? Orv::Cam::ClrgeomAutoPlaneFactory::Create(part.part, point[0])
                                       : nullptr);
          }
          CAM_set_clearance_list(set, static_cast<int>(list.size()), list.data());
        }
      }
      OPR_set_ncms(op, sets);
    }
    if (in.u8() & 1) {
      // Direction sources: a direction, a geometry, a coordinate system, feature faces,
      // floor items and boundaries that may or may not be planar faces.
      const double origin[3] = {0.0, 0.0, 0.0};
      const double v[3] = {in.value<double>(), in.value<double>(), in.value<double>()};
      double matrix[9];
      for (double& m : matrix) m = in.value<double>();
      cam.intValue(op, 280, in.u8() % 5);
      cam.value(op, 1202, tag_value(in.u8() & 1 ? DIRR_create_doubles(part.part, 0, origin, v) : NULL_TAG));
      cam.value(op, 3007, tag_value(in.u8() & 1 ? DIRR_create_doubles(part.part, 0, origin, v) : cam.oldEntity(14)));
      cam.value(op, 59, tag_value(in.u8() & 1 ? ES_create_csys(origin, matrix) : NULL_TAG));
      const tag_t face = cam.oldEntity(70, 2);
      if (in.u8() & 1) zjhost::cam::set_planar_face(face, v);
      cam.intValue(op, zjhost::cam::kProfileDrivePointIndex, in.u8() & 1)
          .intValue(op, zjhost::cam::kUsingFbmIndex, in.u8() & 1)
          .value(op, zjhost::cam::kFbmPlanarFaceIndex, tag_value(in.u8() & 1 ? face : NULL_TAG));
      const tag_t geometry = zjhost::cam::make_geom_list(part.part, {in.u8() & 1 ? face : cam.oldEntity(14)});
      cam.value(op, 3008, tag_value(in.u8() & 1 ? geometry : NULL_TAG));
      if (in.u8() & 1) zjhost::cam::set_boundaries(geometry, {cam.oldEntity(113), face, NULL_TAG});
    }
    if (cls == Orv::SCOPRClassId && (in.u8() & 1)) {
      // Engage data of a surface contour: either object may be missing or be the other.
      Orv::PARAM* d0 = Orv::Cam::EngRetDataFactory::Create(part.part);
      Orv::PARAM* d1 = in.u8() & 1 ? Orv::Cam::EngRetDataFactory::Create(part.part) : d0;
      cam.value(op, zjhost::cam::kScEngageIndex, tag_value(in.u8() & 1 ? d0->GetTag() : NULL_TAG));
      cam.value(op, zjhost::cam::kScEngageIndex + 1, tag_value(d1->GetTag()));
      cam.value(op, zjhost::cam::kScEngageOwnerIndex, tag_value(in.u8() & 1 ? d1->GetTag() : NULL_TAG));
      for (int index : {405, 418, 420, 421, 423, 424, 436, 1713})
        if (in.u8() & 1) cam.intValue(op, index, static_cast<int>(in.u8() % 9) - 1);
      if (in.u8() & 1) cam.lengthValue(op, 272, in.value<double>(), in.u8() % 5);
    }
    if (cls == Orv::TTMOPRClassId) {
      std::vector<tag_t> subs;
      for (int k = in.u8() % 5; k > 0; --k) {
        const int pick = in.u8() % 4;
        Orv::PARAM* sub = pick == 0   ? cam.object(Orv::TTMOPR_linearClassId)
                          : pick == 1 ? cam.object(Orv::TTMOPR_profileClassId)
                                      : nullptr;
        if (sub != nullptr) {
          Orv::OM::UserObjectName::Set(sub->GetTag(), in.text(200));
          for (int index : {3210, 3216, 3252})
            if (in.u8() & 1) cam.intValue(sub, index, static_cast<int>(in.u8() % 10));
        }
        subs.push_back(sub != nullptr ? sub->GetTag() : pick == 2 ? NULL_TAG : cam.oldEntity(14));
      }
      cam.value(op, 3200, Orv::ParamValue{Orv::ParamKind::TagList, 0, {}, {}, subs, ""});
    }
  }
  for (Orv::PARAM* op : ops)
    if (in.u8() & 1) cam.value(op, zjhost::cam::kPrevIpwIndex, tag_value(ops[in.u8() % ops.size()]->GetTag()));
  if (in.u8() & 1) zjhost::set_object_class(TAG_ask_pointer_of_tag(cam.oldEntity(111, 14)), Orv::NCFEATClassId);
  KQJ70_cam_convert();
  KQJ7_cam_convert();
  unsetenv("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM");
  varnel::reset_process_caches();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  varnel_fuzz::Bytes in(data, size);
  const std::uint8_t entry = in.u8();
  try {
    // Entries: 0 dialog lists and histories, 1 next-release template, 2 V16 step,
    // 3 V17 and V18 steps, 4 V17 to V19 steps, 6 QJ2 step and fixes, 7 QJ2 to QJ4 steps,
    // 5 QJ6 step (then the QJ7 steps for odd tens), 8 QJ4 step and the machine, 9 QJ5 step and drive-curve lists.
    switch (entry % 10) {
      case 2: {
        // A byte n, n bytes of CAM part, then the record-era data.
        std::vector<std::uint8_t> head(in.u8());
        if (!head.empty()) in.copy(head.data(), head.size());
        varnel_fuzz::Bytes head_in(head.data(), head.size());
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(head_in);
        v16_step(in, part);
        break;
      }
      case 3: {
        // A byte n, n bytes of CAM part, then the objects of the V17 and V18 steps.
        std::vector<std::uint8_t> head(in.u8());
        if (!head.empty()) in.copy(head.data(), head.size());
        varnel_fuzz::Bytes head_in(head.data(), head.size());
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(head_in);
        v17_v18_steps(in, part);
        break;
      }
      case 4: {
        // A byte n, n bytes of CAM part, then the objects of the three steps.
        std::vector<std::uint8_t> head(in.u8());
        if (!head.empty()) in.copy(head.data(), head.size());
        varnel_fuzz::Bytes head_in(head.data(), head.size());
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(head_in);
        v17_to_v19_steps(in, part);
        break;
      }
      case 0: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        lists_and_histories(part);
        break;
      }
      case 6: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        qj2_steps(in, part);
        break;
      }
      case 7: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        qj3_step(in, part);
        break;
      }
      case 8: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        qj4_step(in, part);
        break;
      }
      case 9: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        qj5_step(in, part);
        if (in.u8() & 1) drive_curves(in, part);
        break;
      }
      case 5: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        qj6_step(in, part);
        // Odd tens (entry byte 15, 35, ...): the QJ7.0 step and the QJ7.5 fixes follow.
        if ((entry / 10) & 1) qj7_steps(in, part);
        break;
      }
      default: {
        varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
        KQJX_cam_convert();
        break;
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  check(zjhost::cmem_live_pools() == 0 || entry % 10 == 0);
  check(zjhost::cam::need_update());
  check(zjhost::cmem_live_objects() == 0);
  check(zjhost::cam::cevent_live() == 0);
  return 0;
}
