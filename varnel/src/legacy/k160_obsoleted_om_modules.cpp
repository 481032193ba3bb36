// Obsolete CAM record class mapping: the subtypes of the record era's CAM record type
// 125 load as objects of the host's CAM classes.
#include "varnel/legacy.h"
#include "zjhost/cam_objects.h"
#include "zjhost/rm.h"

namespace {

constexpr int kObsoleteCamRecordType = 125;

struct SubtypeClass {
  int subtype;
  const Orv::OM::ClassId* cls;
};

// In the order the host expects them registered.
const SubtypeClass kMappings[] = {
    {50, &Orv::DP_omClassId},   {10, &Orv::DPPT_omClassId}, {40, &Orv::DPBD_omClassId},
    {70, &Orv::DPSP_omClassId}, {60, &Orv::DPRC_omClassId}, {20, &Orv::DPCV_omClassId},
    {30, &Orv::DPSA_omClassId}, {80, &Orv::DPUD_omClassId},
};

}  // namespace

void K160_init_obsoleted_om_modules() {
  for (const SubtypeClass& m : kMappings) {
    RM_set_type_class_mapping(kObsoleteCamRecordType, m.subtype, *m.cls, nullptr);
  }
}
