// Drawing names and inherited sketch dimensions over synthetic parts of 10^3 to 10^5
// entities: cost per entity of drawing_names_to_upper (drawings named in lower case,
// a third of them clashing with an upper-case drawing) and of DRF_CONV_convert_to_v12
// (dimensions inheriting from sketch dimensions, a third of them stale), next to the
// floor of one plain copy of the part's records. The cost per entity must stay flat
// as the part grows: a name is looked up in the name index, not by walking the part.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// n drawings "sheet<k>"; every third k also has a drawing "SHEET<k>".
tag_t make_drawings(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    tag_t d = zjhost::rm::create_entity(rm, RM_TYPE_DRAWING, 0);
    if (k % 3 == 0) {
      Orv::OM::UserObjectName::Set(d, "SHEET" + std::to_string(k - 1));
    } else {
      Orv::OM::UserObjectName::Set(d, "sheet" + std::to_string(k));
    }
  }
  return part;
}

// n dimensions in pairs: a sketch dimension and a dimension inheriting from it, both
// associated with the same object, or (every third pair) with another one.
tag_t make_dimensions(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int faent = zjhost::rm::rtc(38);
  tag_t a = zjhost::rm::create_entity(rm, 2, 0);
  tag_t b = zjhost::rm::create_entity(rm, 2, 0);
  for (int k = 0; k + 1 < n; k += 2) {
    tag_t sketch = zjhost::rm::create_entity(rm, RM_TYPE_DIMENSION, 0);
    tag_t dim = zjhost::rm::create_entity(rm, RM_TYPE_DIMENSION, 0);
    zjhost::rm::add_record(sketch, faent, {{zjhost::rm::Element::Tag(a)}});
    zjhost::rm::add_record(dim, faent, {{zjhost::rm::Element::Tag(k % 3 == 0 ? b : a)}});
    zjhost::annot::set_inherited(dim, sketch);
  }
  return part;
}

void BM_DrawingNamesToUpper(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_drawings(n); }, [] { drawing_names_to_upper(); },
                                    {"floor_per_entity", "ratio_to_floor"}, 5);
}

void BM_DrfConvConvertToV12(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_dimensions(n); }, [] { DRF_CONV_convert_to_v12(29); },
                                    {"floor_per_entity", "ratio_to_floor"}, 5);
}

// The floor: one plain copy of the records of a part of n drawings.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_drawings(n), n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_DrawingNamesToUpper", &BM_DrawingNamesToUpper,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_DrfConvConvertToV12", &BM_DrfConvConvertToV12,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000), 1, benchmark::kMicrosecond), true);

}  // namespace

BENCHMARK_MAIN();
