// Placeholders of the steps of CAM conversion of object-era data that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/cam_objects.h"
#include "zjhost/system.h"

void KQJ7_cam_convert() {
  zjhost::enter_j("KQJ7_cam_convert");
}
VARNEL_PENDING(KQJ7_cam_convert);
