// The QJ6 repair of double texture assignments over one texture of 10^3 to 10^5
// objects (every tenth listed twice): cost per object of
// SH_MATTEX_qj6_fix_multiple_mattex_assignment next to the floor of one plain copy
// of the part's records, and their ratio. The objects are counted in one pass, so the
// cost per object must stay flat as the part grows (at 10^5 at most 1.5 times the
// cost at 10^3).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.h"
#include "varnel/views.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

// A fresh version-46 work part: one texture "Wood" with its material, and n solid
// bodies, each with an old texture link record, linked to the texture (every tenth
// twice).
tag_t make_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("shading_bench.prt");
  zjhost::set_part_version(part, 46);
  SH_texture_s texture;
  std::strcpy(texture.name, "Wood");
  const tag_t wood = zjhost::views::create_texture(part, texture);
  SH_material_s material;
  std::strcpy(material.name, "Wood");
  zjhost::views::create_material(part, material);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    const tag_t body = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0);
    zjhost::rm::add_record(body, zjhost::rm::rtc(1520), zjhost::rm::Record{{Element::Int(1)}});
    ES_link_texture(body, wood);
    if (k % 10 == 0) ES_link_texture(body, wood);
  }
  return part;
}

void BM_FixMultipleAssignments(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n, [n] { return make_part(n); }, [] { SH_MATTEX_qj6_fix_multiple_mattex_assignment(); });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kRegistered =
    (varnel_bench::at_sizes("BM_FixMultipleAssignments", &BM_FixMultipleAssignments, true, 100000),
     varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false, 100000), true);

}  // namespace

BENCHMARK_MAIN();
