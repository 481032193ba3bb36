// Part merges of sources of 10^3 to 10^5 entities (mixed types, names that clash
// with the target's) into a target of the same size: the cost per merged entity,
// next to the floor of one plain copy of the source's records. Both must stay flat.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <string>

#include "varnel/migration.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Per 16 entities: ten lines, two sketches, a dimension, a layout, a light and a
// camera, each named; the names repeat between target and source so every named
// entity of the source clashes once.
tag_t make_part(int n, const char* file) {
  tag_t part = zjhost::create_part(file);
  tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    int type = RM_TYPE_LINE;
    switch (k % 16) {
      case 10:
      case 11:
        type = RM_TYPE_SKETCH;
        break;
      case 12:
        type = RM_TYPE_DIMENSION;
        break;
      case 13:
        type = 61;
        break;
      case 14:
        type = 182;
        break;
      case 15:
        type = 59;
        break;
      default:
        break;
    }
    tag_t e = zjhost::rm::create_entity(rm, type, 0);
    if (type != RM_TYPE_LINE) Orv::OM::UserObjectName::Set(e, "N" + std::to_string(k));
  }
  return part;
}

void BM_MergePart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PART_import_modes_s modes{};
  modes.layer_mode = 1;
  modes.parts_list_mode = 2;
  modes.import_views = 1;
  modes.group_mode = 1;
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double origin[3] = {10, 0, 0};
  tag_t target = NULL_TAG, source = NULL_TAG;
  varnel_bench::convert_fresh_parts(
      state,
      [&] {
        zjhost::reset_all();
        target = make_part(n, "target.prt");
        CONTEXT_set_work_part(target);
        source = make_part(n, "source.prt");
        return target;
      },
      [&] {
        unsigned group = 0;
        PART_merge_part(target, source, "source.prt", &modes, &group, matrix, origin, 1.0, EXP_DECLASH_DEFAULT, false,
                        false);
      });
  varnel_bench::per_entity(state, n);
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zjhost::reset_all();
  tag_t part = make_part(n, "source.prt");
  varnel_bench::plain_copy_of_records(state, part, n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_MergePart", &BM_MergePart, varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000)), true);

}  // namespace

BENCHMARK_MAIN();
