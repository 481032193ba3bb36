#!/usr/bin/env bash
# Builds every benchmark in the optimized tree build-opt/ (as convert-sample.sh builds the
# tool there), runs them and prints one line per benchmark
# and size: name, entities, cost per entity, floor per entity, ratio. The programs'
# own tables and JSON results stay in build-opt/bench/results/. Arguments go to every
# program (e.g. --benchmark_filter=/1000/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/optimized-tree.sh
configure_optimized_tree
programs=(rm_bench record_pass_bench ladder_pass_bench pre_v10_read_bench motion_bench merge_bench simulation_bench drafting_aid_fix_bench views_bench ann_convert_bench cam_records_bench fem_bench cm_ess_read_bench route_convert_bench cam_objects_bench sections_bench migration_bench geometry_steps_bench draft_convert_bench tol_feat_bench drafting_v9_bench v9_faces_bench drawing_names_bench drafting_old_bench draft_fixup_bench surface_convert_bench shading_bench wireframe_bench)
ninja -C build-opt "${programs[@]/#/bench/}" bench/bench_summary >&2
results=build-opt/bench/results
rm -rf "$results"
mkdir -p "$results"
for p in "${programs[@]}"; do
  "build-opt/bench/$p" --benchmark_out="$results/$p.json" --benchmark_out_format=json "$@" >"$results/$p.txt" 2>&1 ||
    echo "$p failed: see $results/$p.txt" >&2
done
files=(); for p in "${programs[@]}"; do files+=("$results/$p.json"); done
build-opt/bench/bench_summary "${files[@]}"
