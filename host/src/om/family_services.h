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
// was, less the tag when no other of its cells names it, so that a family taking one
// entry out of a long list again and again does not have the holder read again before
// each next question.
bool remove_from_tag_list(Orv::OM::Object* holder, int att, tag_t tag);

// The objects of the class or of a class under it, in tag order: the cost is what the
// classes concerned hold, not the number of objects of the session.
std::vector<tag_t> objects_of_class(Orv::OM::ClassId cls);

}  // namespace zjhost::om
