// Placeholders of the steps of drafting, annotation and tolerancing conversion that are not built
// yet: each records its call with its arguments in the host's call journal and returns the
// neutral result. A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/drafting.h"
#include "zjhost/system.h"

void ann_convert_dimension_parm_record(unsigned dimension) {
  zjhost::enter_j("ann_convert_dimension_parm_record", dimension);
}
VARNEL_PENDING(ann_convert_dimension_parm_record);

void ann_regen_sketch_angular_dims() {
  zjhost::enter_j("ann_regen_sketch_angular_dims");
}
VARNEL_PENDING(ann_regen_sketch_angular_dims);

void ann_regen_dimension_assoc_data() {
  zjhost::enter_j("ann_regen_dimension_assoc_data");
}
VARNEL_PENDING(ann_regen_dimension_assoc_data);

void ann_fixup_part() {
  zjhost::enter_j("ann_fixup_part");
}
VARNEL_PENDING(ann_fixup_part);

void draft_fixup(int version) {
  zjhost::enter_j("draft_fixup", version);
}
VARNEL_PENDING(draft_fixup);

void ANN_convert_reference_coords(int* mode) {
  zjhost::enter_j("ANN_convert_reference_coords", mode);
}
VARNEL_PENDING(ANN_convert_reference_coords);















void kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result) {
  zjhost::enter_j("kc6068", a, b, c, d, e, result);
}
VARNEL_PENDING(kc6068);

