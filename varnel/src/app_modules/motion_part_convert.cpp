// The motion application's release steps QJ5 to QJ7.5 for motion parts: cumulative,
// so an older part runs every step from its own release on.
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"

namespace {

using Converter = void (*)();

constexpr Converter kQj5Converters[] = {
    KMC_convert_motion_preferences_QJ5, KMC_convert_marker_objects_QJ5,  KMC_convert_fixed_joint_objects,
    KMC_convert_joint_objects_QJ5,      KMC_convert_link_objects_QJ5,    KMC_convert_function_objects_QJ5,
    KMC_convert_3d_contact_objects_QJ5, KMC_convert_2d_contact_objects_QJ5, KMC_convert_interference_objects_QJ5,
};

constexpr Converter kQj6Converters[] = {
    KMC_convert_marker_QJ6,       KMC_convert_scalar_force_QJ6, KMC_convert_scalar_torque_QJ6,
    KMC_convert_vector_force_QJ6, KMC_convert_vector_torque_QJ6, KMC_convert_spring_QJ6,
    KMC_convert_damper_QJ6,       KMC_convert_bushing_QJ6,      KMC_convert_solution_QJ6,
    KMC_convert_joint_QJ6,        KMC_convert_driver_QJ6,       KMC_convert_3d_contact_objects_QJ6,
};

// One release step per row: it runs for parts of its version or older.
struct ReleaseStep {
  int max_version;
  Converter step;
};
constexpr ReleaseStep kReleaseSteps[] = {
    {44, MOTION_convert_qj5},
    {45, MOTION_convert_qj6},
    {46, KMC_convert_3d_contact_objects_QJ7},
    {47, KMC_convert_motion_objects_QJ75},
};

}  // namespace

void MOTION_convert_qj5() {
  KMC_convert_motion_main_QJ5(CONTEXT_ask_work_part());
  for (Converter convert : kQj5Converters) convert();
}

void MOTION_convert_qj6() {
  for (Converter convert : kQj6Converters) convert();
}

void MOTION_part_convert(int version) {
  if (!AP_is_type(CONTEXT_ask_work_part(), AP_TYPE_MOTION)) return;
  for (const ReleaseStep& s : kReleaseSteps)
    if (version <= s.max_version) s.step();
  KMC_set_post_convert_flag(true);
}
