// Shared pieces of the routing stand-in's files.
#pragma once
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::routing {
// The entries of the code's link records of the entity, in record order.
std::vector<tag_t> link_entries(tag_t entity, int code);
// The guide curve cell of an old segment.
extern const Orv::OM::AttributeId kGuideCurve;
}  // namespace zjhost::routing
