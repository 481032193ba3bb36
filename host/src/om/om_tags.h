// Tags of the object manager for the stand-in's own readers.
#pragma once
#include "zjhost/types.h"

namespace zjhost {

// A new tag that names no object, like the tag of an object deleted: a link to it
// leads to nothing the part holds.
tag_t unused_tag();

}  // namespace zjhost
