// CAM objects of the host stand-in: drive methods and flow cuts of surface-contour
// data, copies and removal of non-cutting-move entities, and the boundary data the V16
// flow-cut conversion reads.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "cam_records/cam_internal.h"
#include "rm/rm_internal.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT

namespace Orv {

// Registers attribute ids and the flow-cut class while static objects are initialized, then offers
// factories and plain functions that work on the resulting objects and their entities. The drive
// factories share one helper, which creates an object of a given class in a given part. The
// functions announce themselves through zjhost::enter or enter_j and give up with a neutral result
// when that call reports a status. Those that read entities look the tag up first and then fetch
// records by a code from rtc, so an unknown tag ends in the preset failure values.
ZJ_CAM_ATT(SCOPR_data, dpm) ZJ_CAM_ATT(SCOPR_data, fcut) ZJ_CAM_ATT(SCOPR_data, op_pool)

ZJ_CAM_ATT(DPCV_om, data_type) ZJ_CAM_ATT(DPCV_om, interpolation_method) ZJ_CAM_ATT(DPCV_om, eid)
ZJ_CAM_ATT(DPCV_om, cv_parm) ZJ_CAM_ATT(DPCV_om, axis) ZJ_CAM_ATT(DPCV_om, default_point)
ZJ_CAM_ATT(DPSA_om, data_type) ZJ_CAM_ATT(DPSA_om, interpolation_method) ZJ_CAM_ATT(DPSA_om, eid)
ZJ_CAM_ATT(DPSA_om, uv) ZJ_CAM_ATT(DPSA_om, axis) ZJ_CAM_ATT(DPSA_om, default_point)
ZJ_CAM_ATT(DPBD_om, start_list) ZJ_CAM_ATT(DPBD_om, pat_center)
ZJ_CAM_ATT(DPRC_om, boundarydir) ZJ_CAM_ATT(DPRC_om, cutdir) ZJ_CAM_ATT(DPRC_om, bandright)
ZJ_CAM_ATT(DPRC_om, bandleft)
ZJ_CAM_ATT(DPSP_om, with_radius) ZJ_CAM_ATT(DPSP_om, radius) ZJ_CAM_ATT(DPSP_om, center)
ZJ_CAM_ATT(DPUD_om, env_var) ZJ_CAM_ATT(DPUD_om, entry_pt)
ZJ_CAM_ATT(DPMCV, eid) ZJ_CAM_ATT(DPMCV, cv_parm) ZJ_CAM_ATT(DPMCV, cv_axis) ZJ_CAM_ATT(DPMCV, default_point)
ZJ_CAM_ATT(DPMSA, boundary_method) ZJ_CAM_ATT(DPMSA, cut_percentages) ZJ_CAM_ATT(DPMSA, cut_direction)
ZJ_CAM_ATT(DPMSA, step_method) ZJ_CAM_ATT(DPMSA, step_points) ZJ_CAM_ATT(DPMSA, step_outtol)
ZJ_CAM_ATT(DPMSA, step_intol) ZJ_CAM_ATT(DPMSA, tool_position) ZJ_CAM_ATT(DPMSA, drive_stock)
ZJ_CAM_ATT(DPMSA, stepover_direction) ZJ_CAM_ATT(DPMSA, horizontal_limit) ZJ_CAM_ATT(DPMSA, vertical_limit)
ZJ_CAM_ATT(DPMSA, gouge_check) ZJ_CAM_ATT(DPMSA, data_type) ZJ_CAM_ATT(DPMSA, interpolation_method)
ZJ_CAM_ATT(DPMSA, eid) ZJ_CAM_ATT(DPMSA, uv) ZJ_CAM_ATT(DPMSA, axis) ZJ_CAM_ATT(DPMSA, default_point)
ZJ_CAM_ATT(DPMBD, start_point_list)
ZJ_CAM_ATT(DPMSP, with_radius) ZJ_CAM_ATT(DPMSP, radius) ZJ_CAM_ATT(DPMSP, center)
ZJ_CAM_ATT(DPMUD, env_var_name) ZJ_CAM_ATT(DPMUD, entry_pt_name)

namespace {
// Arrays of ints: the logicals of drive points and the step points.
[[maybe_unused]] const bool kDriveArrays = [] {
  // The ids must already hold their values here. Objects of one source file are initialized from
  // top to bottom, so this block has to stay below the ZJ_CAM_ATT lines; placed above them it
  // would declare arrays for ids that are still zero.
  for (const OM::AttributeId* att : {&DPCV_om::default_pointAttId, &DPSA_om::default_pointAttId,
                                     &DPMCV::default_pointAttId, &DPMSA::default_pointAttId,
                                     &DPMSA::step_pointsAttId})
    zjhost::declare_array(*att, zjhost::ArrayKind::Ints);
  return true;
}();

// Passes no constructor or size, so cam_class registers only the name, the parent and the entity
// type with its subtype 300.
OM::ClassId fcut_class() {
  return cam_classes::cam_class("Orv::FCUT", "Orv::PARAM", RM_TYPE_DRIVE_PATTERN, 300);
}

// Common body of the drive factories. The entry call comes before the creation, so a reported
// status gives nullptr and no object is created.
PARAM* make_drive(const char* factory, tag_t part, OM::ClassId cls) {
  if (zjhost::enter_j(factory, part)) return nullptr;
  return zjhost::cam::create_object(part, cls);
}
}  // namespace

OM::ClassId FCUTClassId = fcut_class();

// The class name is used three ways: as the factory's prefix, as text in the name given to the
// entry call, and as the prefix of the class id. A new drive class therefore needs both a Factory
// type and a ClassId that follow this naming.
#define ZJ_DRIVE_FACTORY(cls) \
  PARAM* cls##Factory::object(tag_t part) { return make_drive("Orv::" #cls "Factory::object", part, cls##ClassId); }
ZJ_DRIVE_FACTORY(DPM) ZJ_DRIVE_FACTORY(DPMCV) ZJ_DRIVE_FACTORY(DPMSA) ZJ_DRIVE_FACTORY(DPMBD)
ZJ_DRIVE_FACTORY(DPMTP) ZJ_DRIVE_FACTORY(DPMSP) ZJ_DRIVE_FACTORY(DPMUD)
#undef ZJ_DRIVE_FACTORY

PARAM* DPMRCFactory::object(OM::Object* owner, void* pool) {
  // Only the presence of the pool is passed on, not its address. The object is created in the
  // current work part, whichever part the owner belongs to.
  if (zjhost::enter_j("Orv::DPMRCFactory::object", owner != nullptr ? owner->GetTag() : NULL_TAG, pool != nullptr))
    return nullptr;
  return zjhost::cam::create_object(zjhost::work_part(), DPMRCClassId);
}

PARAM* FCUTFactory::create_fcut(tag_t part, double r0, double r1, double r2, double r3, double r4, double r5, int i0,
                                int i1, int i2, int i3, int i4, int i5, int i6) {
  if (zjhost::enter_j("Orv::FCUTFactory::create_fcut", part, r0, r1, r2, r3, r4, r5, i0, i1, i2, i3, i4, i5, i6))
    return nullptr;
  return zjhost::cam::create_object(part, FCUTClassId);
}

void PARAM::SetParent(PARAM* parent) {
  if (zjhost::enter_j("PARAM::SetParent", tag_, parent != nullptr ? parent->tag_ : NULL_TAG)) return;
  // The parent is kept as a tag, not as a pointer. A null parent clears the link, and so does
  // passing the object itself, so no object becomes its own direct parent.
  parent_ = parent != nullptr && parent != this ? parent->tag_ : NULL_TAG;
}

}  // namespace Orv

void* DPM_ask_pool(const Orv::OM::Object* data) {
  // The entry call runs before the null test, so a call with null data is still announced, with
  // NULL_TAG.
  if (zjhost::enter("DPM_ask_pool", data != nullptr ? data->GetTag() : NULL_TAG)) return nullptr;
  if (data == nullptr) return nullptr;
  return OM_ask_pointer(data, Orv::SCOPR_data::op_poolAttId);
}

tag_t NCM_duplicate_tag(tag_t entity) {
  if (zjhost::enter_j("NCM_duplicate_tag", entity)) return NULL_TAG;
  const Entity* e = find_entity(entity);
  if (e == nullptr) return NULL_TAG;
  // Gather first: creating the copy may move the store's entities.
  std::vector<std::pair<int, Record>> copied = plain_record_copies(*e);
  // The part, type and subtype are read through e before create_entity runs. After this call e may
  // point to a moved entity and must not be used again.
  const tag_t copy = create_entity(e->rm_part(), e->type(), e->subtype());
  // The records are moved out of the local vector, which is not needed afterwards; the source
  // entity keeps its own.
  for (auto& [code, record] : copied) add_record(copy, code, std::move(record));
  return copy;
}

// Finds the first item of kind 3 and gives its tag and its position counted from 1. With kinds 1,
// 3, 3 the position is 2; position 0 with NULL_TAG means that none was found.
void OPER_get_bnd_cam_geom_entity(tag_t data, tag_t* geometry, int* position) {
  *geometry = NULL_TAG;
  *position = 0;
  if (zjhost::enter("OPER_get_bnd_cam_geom_entity", data)) return;
  const int n = find_entity(data) != nullptr ? gmi138(&data) : 0;
  for (int i = 1; i <= n; ++i) {
    int kind = 0, error = 0;
    tag_t tag = NULL_TAG;
    et0133(&data, &i, &kind, &tag, &error);
    // An item that cannot be read is passed over like one of another kind, so one error does not
    // end the search.
    if (error != 0 || kind != 3) continue;
    *geometry = tag;
    *position = i;
    return;
  }
}

// Reads four ints and, if the record is long enough, four reals. Outputs are cleared and the
// status set to 1 first, so each early return leaves zeros and a failure; 0 is set only at the
// end.
void et1850(const tag_t* member, int ints[4], double reals[4], int* status) {
  for (int i = 0; i < 4; ++i) {
    ints[i] = 0;
    reals[i] = 0.0;
  }
  *status = 1;
  if (auto st = zjhost::enter("et1850", member)) return;
  tag_t m = *member;
  if (find_entity(m) == nullptr) return;
  int code = zjhost::rm::rtc(1580), one = 1, two = 2, six = 6, four = 4;
  const int length = RM_ask_record_length(m, code, 1);
  // The ints take positions 2 to 5 and the reals 6 to 9, hence the limits 5 and 9. A record of
  // length 7 gives its ints, leaves the reals at 0.0 and still succeeds.
  if (length < 5) return;
  rm422(&m, &code, &one, &two, &four, ints);
  if (length >= 9) rm423(&m, &code, &one, &six, &four, reals);
  *status = 0;
}

// Loads one record of the current geometry entity into the "mgeom" block. The entity is not an
// argument: its tag is taken from the same block, so it must have been put there before the call.
void et1131(const int* item, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("et1131", *item)) return;
  zjhost::GlobalBlock& mgeom = *zjhost::block("mgeom");
  tag_t geometry = mgeom.get_tag(496);
  int code = zjhost::rm::rtc(1278), record = *item;
  // Items count from 1. The entity is looked up before rm503 is asked for the upper limit, and an
  // item of 0 or beyond that limit leaves the block unloaded and the error at 1.
  if (find_entity(geometry) == nullptr || record < 1 || record > rm503(&geometry, &code, nullptr)) return;
  zjhost::cam::load_mgeom_item(mgeom, geometry, code, record);
  *error = 0;
}
