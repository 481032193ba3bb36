// Motion and CAE applications of the host: CAE migrators and the QJ4 simulation
// step, the motion application's release converters, its objects (links, joints,
// drivers, functions, curves, initial velocities, connecting objects, contacts),
// and the knowledge-language services of the Optimization Wizard.
#pragma once
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

// ===========================================================================
// CAE migrators and the QJ4 simulation step
// ===========================================================================
namespace CaeFem {

// One migration of a part's simulation data to a version. The caller of
// CreateMigrator owns it and deletes it.
class ZJHOST_API PartMigrator {
 public:
  PartMigrator(int version, tag_t part);
  virtual ~PartMigrator();
  PartMigrator(const PartMigrator&) = delete;
  PartMigrator& operator=(const PartMigrator&) = delete;
  // Runs the migration. Recorded as "CaeFem::PartMigrator::DoIt(<version>, <part>)".
  virtual void DoIt();

 private:
  int version_;
  tag_t part_;
};

class ZJHOST_API MigratorFactory {
 public:
  // The newest version the host's migrators know (48 unless a test sets it).
  static int AskCurrentVersion();
  // The migrator of a version for the part, or null (for versions a test made null).
  // Recorded as "CaeFem::MigratorFactory::CreateMigrator(<version>, <part>)".
  static PartMigrator* CreateMigrator(int version, tag_t part);
};

}  // namespace CaeFem

// The host's simulation conversion of a part of that version (recorded).
ZJHOST_API void RS_part_convert(int version);
// The host's QJ4 simulation conversion (recorded); *flag gets the answer queued
// under "SFEM_convert_qj4" (false when none).
ZJHOST_API void SFEM_convert_qj4(bool* flag);
// Whether the part is a motion part for the QJ4 conversion.
ZJHOST_API logical SFEM_CONV_QJ4_UTILS_is_motion_part(tag_t part);

// ===========================================================================
// Release converters of the motion application (recorded calls)
// ===========================================================================
ZJHOST_API void KMC_convert_create_main(tag_t part, bool flag);
ZJHOST_API void KMC_convert_motion_preferences();
ZJHOST_API void KMC_convert_marker_objects();
ZJHOST_API void KMC_convert_packaging_objects();
ZJHOST_API void KMC_convert_motion_objects_for_grouping();
ZJHOST_API void KMC_convert_function_objects();
ZJHOST_API void KMC_convert_motion_driver_objects();
ZJHOST_API void KMC_convert_3d_contact_friction_option();
ZJHOST_API void KMC_convert_old_contacts();
ZJHOST_API void KMC_convert_damper_objects();
ZJHOST_API void KMC_convert_spring_objects();
ZJHOST_API void KMC_convert_link_objects();
ZJHOST_API void KMC_convert_name_component_part();

ZJHOST_API void KMC_convert_motion_main_QJ5(tag_t part);
ZJHOST_API void KMC_convert_motion_preferences_QJ5();
ZJHOST_API void KMC_convert_marker_objects_QJ5();
ZJHOST_API void KMC_convert_fixed_joint_objects();
ZJHOST_API void KMC_convert_joint_objects_QJ5();
ZJHOST_API void KMC_convert_link_objects_QJ5();
ZJHOST_API void KMC_convert_function_objects_QJ5();
ZJHOST_API void KMC_convert_3d_contact_objects_QJ5();
ZJHOST_API void KMC_convert_2d_contact_objects_QJ5();
ZJHOST_API void KMC_convert_interference_objects_QJ5();

ZJHOST_API void KMC_convert_marker_QJ6();
ZJHOST_API void KMC_convert_scalar_force_QJ6();
ZJHOST_API void KMC_convert_scalar_torque_QJ6();
ZJHOST_API void KMC_convert_vector_force_QJ6();
ZJHOST_API void KMC_convert_vector_torque_QJ6();
ZJHOST_API void KMC_convert_spring_QJ6();
ZJHOST_API void KMC_convert_damper_QJ6();
ZJHOST_API void KMC_convert_bushing_QJ6();
ZJHOST_API void KMC_convert_solution_QJ6();
ZJHOST_API void KMC_convert_joint_QJ6();
ZJHOST_API void KMC_convert_driver_QJ6();
ZJHOST_API void KMC_convert_3d_contact_objects_QJ6();

ZJHOST_API void KMC_convert_3d_contact_objects_QJ7();
ZJHOST_API void KMC_convert_motion_objects_QJ75();

// Tells the motion application that its conversion ran (state; recorded as well).
ZJHOST_API void KMC_set_post_convert_flag(bool on);

// ---------------------------------------------------------------------------
// Stand-in machinery of the CAE and release-converter section
// ---------------------------------------------------------------------------
namespace zjhost::motion {

ZJHOST_API void set_current_migrator_version(int version);
// CreateMigrator answers null for this version.
ZJHOST_API void set_null_migrator(int version);
// Migrators made and not yet deleted.
ZJHOST_API int live_migrators();
ZJHOST_API void set_qj4_motion_part(tag_t part, bool on);
ZJHOST_API bool post_convert_flag();

}  // namespace zjhost::motion
