// Edits of an object's tag lists that bring the index of referring objects up to
// date themselves, for families that take one entry out of a long list again and
// again (reading the whole holder again before each next question would cost the
// length of its lists each time).
#pragma once
#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::om {

// Takes every entry naming `tag` out of the tag list of cell `att` of `holder`; false
// when the list holds none (nothing is written then). The holder stays indexed as it
// was, less the tag when no other of its cells names it.
bool remove_from_tag_list(Orv::OM::Object* holder, int att, tag_t tag);

}  // namespace zjhost::om
