// Entries through which the host starts its CAE migrators, its QJ4 simulation
// conversion and the motion converters of the QJ4 release, in order and under the
// version conditions of each release.
#include <memory>

#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"

namespace {

// The migrators run for parts newer than this; older ones go through the QJ4 step.
constexpr int kLastPreQj4Version = 41;

using Converter = void (*)();

// The motion converters of the QJ4 release after the first, in the order they run.
constexpr Converter kQj4MotionConverters[] = {
    KMC_convert_motion_preferences,   KMC_convert_marker_objects,
    KMC_convert_packaging_objects,    KMC_convert_motion_objects_for_grouping,
    KMC_convert_function_objects,     KMC_convert_motion_driver_objects,
    KMC_convert_3d_contact_friction_option, KMC_convert_old_contacts,
    KMC_convert_damper_objects,       KMC_convert_spring_objects,
    KMC_convert_link_objects,         KMC_convert_name_component_part,
};

}  // namespace

void CAE_part_convert(int version) {
  if (version > kLastPreQj4Version) {
    const tag_t part = CONTEXT_ask_work_part();
    const int current = CaeFem::MigratorFactory::AskCurrentVersion();
    for (int v = version + 1; v <= current; ++v) {
      // Owned here, so a migrator that raises is deleted on the way out.
      std::unique_ptr<CaeFem::PartMigrator> migrator(CaeFem::MigratorFactory::CreateMigrator(v, part));
      if (migrator) migrator->DoIt();
    }
  }
  RS_part_convert(version);
}

void CAE_part_convert_to_qj4(int version) {
  if (version > kLastPreQj4Version) return;
  bool motion_flag = false;
  SFEM_convert_qj4(&motion_flag);
  CAE_motion_convert_qj4(motion_flag);
}

void CAE_motion_convert_qj4(bool flag) {
  const tag_t part = CONTEXT_ask_work_part();
  if (!SFEM_CONV_QJ4_UTILS_is_motion_part(part)) return;
  varnel::TransientModBracket transient(part);
  KMC_convert_create_main(part, flag);
  for (Converter convert : kQj4MotionConverters) convert();
}
