// What the object manager offers the host's other families beside the public
// services: edits of an object's tag lists that bring the index of referring objects
// up to date themselves, and the objects of a class without a walk of every object.
#pragma once
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::om {

// Takes every entry naming `tag` out of the tag list of cell `att` of `holder`; false
// when the list holds none (nothing is written then). The holder stays indexed as it
// was, less the tag when no other of its cells names it, and each entry is found from
// the holder's entries kept by tag: the places taken out close up, in one pass per
// list, when the holder's cells are next read or written through the object manager
// (its services, `object_attributes`, any non-const access to its cells). So a family
// taking entries out of a long list one by one pays what the list holds, not its
// square. A family that reads the holder's cells through a const access calls
// `settle_cells` first.
bool remove_from_tag_list(Orv::OM::Object* holder, int att, tag_t tag);

// Whether the tag list of cell `att` of `holder` holds `tag`, at the cost of the
// tag's entries (not the list's) while entries are being taken out of it.
bool tag_list_holds(const Orv::OM::Object* holder, int att, tag_t tag);

// Closes up the holder's lists that entries were taken out of (see above).
void settle_cells(const Orv::OM::Object* holder);

// The objects of the class or of a class under it, in tag order: the cost is what the
// classes concerned hold, not the number of objects of the session.
std::vector<tag_t> objects_of_class(Orv::OM::ClassId cls);

}  // namespace zjhost::om
