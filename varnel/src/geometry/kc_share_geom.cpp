// Kernel sharing of identical geometry inside the bodies of old solids.
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr const char* kSource = "varnel/no/ind/kc_share_geom";
constexpr int kSolidType = 70;
constexpr int kNoSharingError = 22;

void share(tag_t solid) {
  if (es0002(&solid) != 0 || OCC_is_occurrence(solid)) return;
  const int body = es7010(&solid);
  if (body == 0) return;
  const int one = 1;
  KI_error_set_hit_list(&one, &kNoSharingError);
  const int option = 0;
  int ifail = 0;
  KI_sharen(&body, &option, &ifail);  // what the kernel could share is its own affair
}
}  // namespace

void kc_share_geom(int* caller, unsigned* solid) {
  tag_t tag = NULL_TAG;
  int state = 0;
  if (*caller == 1) {
    rm610(&kSolidType, &tag, &state);
  } else if (*caller == 2) {
    tag = *solid;
  } else {
    ERROR_internal(kSource, __LINE__, "Unknown caller code");
    return;
  }
  for (; tag != NULL_TAG; rm611(&tag, &state)) share(tag);
}
