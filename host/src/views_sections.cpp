// Views family: the numbered fields of section lines.
#include <map>
#include <utility>
#include <vector>

#include "hand_out.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// Stores lists of reals under a pair of section line and field number, for setting and asking
// numbered fields. A reset clears them.
std::map<std::pair<tag_t, int>, std::vector<double>>& fields() {
  static auto* m = new std::map<std::pair<tag_t, int>, std::vector<double>>;
  return *m;
}
[[maybe_unused]] const bool kFieldsReset =
    (zjhost::register_reset_hook("views section-line fields", [] { fields().clear(); }), true);
}  // namespace

void SX_ask_sxline_field(tag_t line, int field, int* count, double** values) {
  *count = 0;
  *values = nullptr;
  if (zjhost::enter("SX_ask_sxline_field", line, field)) return;
  auto it = fields().find({line, field});
  // A field never set leaves the count at 0 and the pointer null.
  if (it != fields().end()) zjhost::detail::hand_out(it->second, count, values);
}

void SX_set_sxline_field(tag_t line, int field, int count, const double* values) {
  if (zjhost::enter("SX_set_sxline_field", line, field, count)) return;
  // A null pointer is accepted only with count 0, which stores an empty list. Bad arguments leave
  // the earlier value in place.
  if (count < 0 || (count > 0 && values == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SX_set_sxline_field: count %d", count);
    return;
  }
  fields()[{line, field}] = std::vector<double>(values, values + count);
}
