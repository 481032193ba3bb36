// Annotations, dimensions and section objects of the host: the display behaviour of
// sketch dimensions, the release conversion of a part's section objects and the
// class of drafting points.
#pragma once

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv::Annot {
// Class identifier of "Orv::Annot::DraftPoint" (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId DraftPointClassId;
}  // namespace Orv::Annot

namespace Orv::SI {
// Brings the section objects of a part (given by its object tag) up to date (recorded).
ZJHOST_API void SC_section_do_part_conversion(tag_t part);
}  // namespace Orv::SI

// Sets the display behaviour of a sketch dimension (recorded).
ZJHOST_API void DIM_set_skdim_disp_behavior(tag_t dimension, int behavior);
