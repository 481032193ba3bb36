// Motion and CAE applications of the host stand-in.
#include "zjhost/motion.h"

#include <unordered_set>

#include "zjhost/part.h"
#include "zjhost/system.h"

// ===========================================================================
// CAE migrators and the QJ4 simulation step
// ===========================================================================
namespace {

struct CaeStore {
  int current_version = 48;
  std::unordered_set<int> null_versions;
  int live = 0;
  std::unordered_set<tag_t> qj4_motion_parts;
  bool post_convert = false;
};

CaeStore& cae() {
  static CaeStore* s = new CaeStore;
  return *s;
}

void reset_cae() {
  CaeStore& s = cae();
  s.current_version = 48;
  s.null_versions.clear();
  s.qj4_motion_parts.clear();
  s.post_convert = false;
  // Live migrators are the caller's; the count is left as it is so a leak shows.
}

[[maybe_unused]] const bool kCaeRegistered = (zjhost::register_reset_hook("motion.cae", &reset_cae), true);

}  // namespace

namespace CaeFem {

PartMigrator::PartMigrator(int version, tag_t part) : version_(version), part_(part) { ++cae().live; }
PartMigrator::~PartMigrator() { --cae().live; }

void PartMigrator::DoIt() { zjhost::enter_j("CaeFem::PartMigrator::DoIt", version_, part_); }

int MigratorFactory::AskCurrentVersion() {
  if (auto st = zjhost::enter("CaeFem::MigratorFactory::AskCurrentVersion")) return *st;
  return cae().current_version;
}

PartMigrator* MigratorFactory::CreateMigrator(int version, tag_t part) {
  if (zjhost::enter_j("CaeFem::MigratorFactory::CreateMigrator", version, part)) return nullptr;
  if (cae().null_versions.count(version) != 0) return nullptr;
  return new PartMigrator(version, part);
}

}  // namespace CaeFem

void RS_part_convert(int version) { zjhost::enter_j("RS_part_convert", version); }

void SFEM_convert_qj4(bool* flag) {
  if (zjhost::enter_j("SFEM_convert_qj4")) return;
  if (flag == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFEM_convert_qj4: null flag");
    return;
  }
  *flag = zjhost::answers().pop_int("SFEM_convert_qj4", 0) != 0;
}

logical SFEM_CONV_QJ4_UTILS_is_motion_part(tag_t part) {
  if (auto st = zjhost::enter("SFEM_CONV_QJ4_UTILS_is_motion_part", part)) return *st != 0;
  return cae().qj4_motion_parts.count(part) != 0;
}

namespace zjhost::motion {
void set_current_migrator_version(int version) { cae().current_version = version; }
void set_null_migrator(int version) { cae().null_versions.insert(version); }
int live_migrators() { return cae().live; }
void set_qj4_motion_part(tag_t part, bool on) {
  if (on)
    cae().qj4_motion_parts.insert(part);
  else
    cae().qj4_motion_parts.erase(part);
}
bool post_convert_flag() { return cae().post_convert; }
}  // namespace zjhost::motion

// ===========================================================================
// Release converters of the motion application (recorded calls)
// ===========================================================================
void KMC_convert_create_main(tag_t part, bool flag) { zjhost::enter_j("KMC_convert_create_main", part, flag); }
void KMC_convert_motion_main_QJ5(tag_t part) { zjhost::enter_j("KMC_convert_motion_main_QJ5", part); }

#define ZJ_RECORDED(name) \
  void name() { zjhost::enter_j(#name); }
ZJ_RECORDED(KMC_convert_motion_preferences)
ZJ_RECORDED(KMC_convert_marker_objects)
ZJ_RECORDED(KMC_convert_packaging_objects)
ZJ_RECORDED(KMC_convert_motion_objects_for_grouping)
ZJ_RECORDED(KMC_convert_function_objects)
ZJ_RECORDED(KMC_convert_motion_driver_objects)
ZJ_RECORDED(KMC_convert_3d_contact_friction_option)
ZJ_RECORDED(KMC_convert_old_contacts)
ZJ_RECORDED(KMC_convert_damper_objects)
ZJ_RECORDED(KMC_convert_spring_objects)
ZJ_RECORDED(KMC_convert_link_objects)
ZJ_RECORDED(KMC_convert_name_component_part)
ZJ_RECORDED(KMC_convert_motion_preferences_QJ5)
ZJ_RECORDED(KMC_convert_marker_objects_QJ5)
ZJ_RECORDED(KMC_convert_fixed_joint_objects)
ZJ_RECORDED(KMC_convert_joint_objects_QJ5)
ZJ_RECORDED(KMC_convert_link_objects_QJ5)
ZJ_RECORDED(KMC_convert_function_objects_QJ5)
ZJ_RECORDED(KMC_convert_3d_contact_objects_QJ5)
ZJ_RECORDED(KMC_convert_2d_contact_objects_QJ5)
ZJ_RECORDED(KMC_convert_interference_objects_QJ5)
ZJ_RECORDED(KMC_convert_marker_QJ6)
ZJ_RECORDED(KMC_convert_scalar_force_QJ6)
ZJ_RECORDED(KMC_convert_scalar_torque_QJ6)
ZJ_RECORDED(KMC_convert_vector_force_QJ6)
ZJ_RECORDED(KMC_convert_vector_torque_QJ6)
ZJ_RECORDED(KMC_convert_spring_QJ6)
ZJ_RECORDED(KMC_convert_damper_QJ6)
ZJ_RECORDED(KMC_convert_bushing_QJ6)
ZJ_RECORDED(KMC_convert_solution_QJ6)
ZJ_RECORDED(KMC_convert_joint_QJ6)
ZJ_RECORDED(KMC_convert_driver_QJ6)
ZJ_RECORDED(KMC_convert_3d_contact_objects_QJ6)
ZJ_RECORDED(KMC_convert_3d_contact_objects_QJ7)
ZJ_RECORDED(KMC_convert_motion_objects_QJ75)
#undef ZJ_RECORDED

void KMC_set_post_convert_flag(bool on) {
  if (zjhost::enter_j("KMC_set_post_convert_flag", on)) return;
  cae().post_convert = on;
}
