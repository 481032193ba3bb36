// Placeholders of the steps of the conversion core that are not built yet: each records its call
// with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "pending.h"
#include "varnel/core.h"
#include "zjhost/system.h"

void f0009_16bit(FSPEC* part_file, FSPEC* wanted_name, int* record_code, int* chain, int* status) {
  zjhost::enter_j("f0009_16bit", part_file, wanted_name, record_code, chain, status);
}
VARNEL_PENDING(f0009_16bit);

void ES_convert_type85_89_v10() {
  zjhost::enter_j("ES_convert_type85_89_v10");
}
VARNEL_PENDING(ES_convert_type85_89_v10);

void names_to_lower_case() {
  zjhost::enter_j("names_to_lower_case");
}
VARNEL_PENDING(names_to_lower_case);

void ES_remove_86_87_records_v16() {
  zjhost::enter_j("ES_remove_86_87_records_v16");
}
VARNEL_PENDING(ES_remove_86_87_records_v16);

void ES_remove_obsolete_86_87_records() {
  zjhost::enter_j("ES_remove_obsolete_86_87_records");
}
VARNEL_PENDING(ES_remove_obsolete_86_87_records);

void PART__purge_obsolete_records(int* version, int* result) {
  zjhost::enter_j("PART__purge_obsolete_records", version, result);
}
VARNEL_PENDING(PART__purge_obsolete_records);

void km_v103_parm_convert_all() {
  zjhost::enter_j("km_v103_parm_convert_all");
}
VARNEL_PENDING(km_v103_parm_convert_all);

bool PART__delete_obsolete_type53_records() {
  zjhost::enter_j("PART__delete_obsolete_type53_records");
  return false;
}
VARNEL_PENDING(PART__delete_obsolete_type53_records);
