// Annotation services of the host stand-in.
#include "zjhost/annotation.h"

#include "zjhost/system.h"

namespace Orv::Annot {
OM::ClassId DraftPointClassId = zjhost::register_host_class("Orv::Annot::DraftPoint", "Orv::RM_entity");
}  // namespace Orv::Annot

void Orv::SI::SC_section_do_part_conversion(tag_t part) {
  zjhost::enter_j("Orv::SI::SC_section_do_part_conversion", part);
}

void DIM_set_skdim_disp_behavior(tag_t dimension, int behavior) {
  zjhost::enter_j("DIM_set_skdim_disp_behavior", dimension, behavior);
}
