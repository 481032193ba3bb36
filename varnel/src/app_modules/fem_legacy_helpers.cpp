// Small helpers of the old FEM load and element conversions.
#include "app_modules/fem_legacy.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace varnel::fem {

tag_t current_part() {
  tag_t part = RM_ask_current_part();
  return part != NULL_TAG ? part : CONTEXT_ask_work_part();
}

int code_element_count(tag_t entity, int code) {
  int records = 0;
  rm503(&entity, &code, &records);
  int total = 0;
  for (int r = 1; r <= records; ++r) total += RM_ask_record_length(entity, code, r);
  return total;
}

}  // namespace varnel::fem
