// Placeholders of the steps of CAM conversion of record-era data that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/cam_records.h"
#include "zjhost/system.h"

void cam_convert_post_and_boundaries() {
  zjhost::enter_j("cam_convert_post_and_boundaries");
}
VARNEL_PENDING(cam_convert_post_and_boundaries);

void cam_convert_geometry_links() {
  zjhost::enter_j("cam_convert_geometry_links");
}
VARNEL_PENDING(cam_convert_geometry_links);

// Routines of the post-data and boundary passes that are not built yet: each records its
// call in the journal and does nothing.
#include "cam_records/post_boundaries.h"

void cam_convert_oper_boundaries(tag_t operation) { zjhost::enter_j("cam_convert_oper_boundaries", operation); }
void bndml_fix_cut_region_settings(const int* subtype, const tag_t* holder) {
  zjhost::enter_j("bndml_fix_cut_region_settings", *subtype, *holder);
}
