// Placeholders of the steps of CAM conversion of record-era data that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/cam_records.h"
#include "zjhost/system.h"

void cam_fix_pset_blocks_v8() {
  zjhost::enter_j("cam_fix_pset_blocks_v8");
}
VARNEL_PENDING(cam_fix_pset_blocks_v8);

// Routines of the post-data and boundary passes that are not built yet: each records its
// call in the journal and does nothing.
#include "cam_records/post_boundaries.h"

void cam_write_pprint_attributes(tag_t entity) { zjhost::enter_j("cam_write_pprint_attributes", entity); }
