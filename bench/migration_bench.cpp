// The assembly fidelity checks of a migration over synthetic assemblies of 10^3 to
// 10^5 components (an arrangement and a sequence frame placing every component, and
// the fidelity element recording them): cost per component of
// PART__sylva_assy_fidelity_check next to the floor of one plain copy of the assembly
// part's records, and their ratio. The cost per component must stay flat as the
// assembly grows (at 10^5 at most 1.5 times the cost at 10^3).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

#include "migration/sylva.h"
#include "varnel/migration.h"
#include "zjhost/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// The fidelity element of n components: the arrangement "Default" and the frame
// "Frame 1", component i at x = i millimetres.
std::string fidelity_document(int n) {
  std::string occurrences;
  for (int i = 1; i <= n; ++i)
    occurrences += "<Occurrence id='c-" + std::to_string(i) + "'><Transform>1 0 0 " + std::to_string(i * 0.001) +
                   " 0 1 0 0 0 0 1 0</Transform></Occurrence>";
  return "<Package type='assembly'><ProductDef><AssociatedDataRef role='AssemblyFidelity' dataRef='#fid'/>"
         "</ProductDef><Fidelity id='fid'><ProductView id='Default'>" +
         occurrences +
         "</ProductView><ProductView><UserData><UserValue title='ConfigName' value='Frame 1'/></UserData>" +
         occurrences + "</ProductView></Fidelity></Package>";
}

struct Assembly {
  tag_t part = NULL_TAG;
  koraxml60::DocumentBase* document = nullptr;
  ZF_SYLVA_migration_session_options_internal_s options{};
  PART_sylva_migration_handler_data_s data{};
  ZF_SYLVA_migration_error_s errors{};
};

// A fresh work part with n labelled components placed in the arrangement and the
// sequence frame as the document records them.
Assembly make_assembly(int n, const std::string& document) {
  Assembly a;
  a.part = varnel_bench::fresh_work_part("migration_bench.prt");
  tag_t root = zjhost::occ::root_occurrence(a.part);
  tag_t arrangement = zjhost::occ::add_arrangement(a.part, "Default", true, false);
  tag_t snapshot = zjhost::occ::add_snapshot(zjhost::occ::add_frame(zjhost::occ::add_sequence(a.part, "Sequence", 0),
                                                                    "Frame 1"));
  TEXT_t title = TEXT_init_string("ZJII_IOP_SYLVA_LABEL");
  for (int i = 1; i <= n; ++i) {
    tag_t c = zjhost::occ::add_child_occurrence(root, "Component " + std::to_string(i));
    const std::string label = "hi" + std::to_string(i);
    ES_add_attribute(c, title, ES_ATT_STRING, label.c_str());
    MTX4_s at = zjhost::occ::identity();
    at.m[3] = i;
    zjhost::occ::set_arrangement_state(arrangement, c, false, at);
    zjhost::occ::add_snapshot_component(snapshot, c, at, true);
  }
  TEXT_free(title);
  a.document = zjhost::mig::parse_document(document);
  return a;
}

void BM_FidelityChecks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string document = fidelity_document(n);
  Assembly a;
  double copy_seconds = 0.0;
  const double seconds = varnel_bench::convert_fresh_parts(
      state,
      [&] {
        if (a.document != nullptr) zjhost::mig::delete_document(a.document);
        a = make_assembly(n, document);
        return a.part;
      },
      [&] {
        PART_sylva_migrate_init_session_options(&a.options);
        a.options.check_flags = SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY | SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY;
        a.data = {};
        a.data.document = a.document;
        a.data.session_options = &a.options;
        a.data.part = a.part;
        PART__sylva_assy_fidelity_check(a.part, &a.options, &a.data, &a.errors);
      },
      &copy_seconds);
  if (a.errors.n_codes != 0) state.SkipWithError("the synthetic assembly failed its fidelity checks");
  varnel_bench::per_entity(state, n);
  state.counters["copy_per_component"] = copy_seconds / (static_cast<double>(state.iterations()) * n);
  state.counters["ratio_to_copy"] = copy_seconds > 0.0 ? seconds / copy_seconds : 0.0;
  zjhost::mig::delete_document(a.document);
}

// Floor: one plain copy of every entity's records of the assembly part.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Assembly a = make_assembly(n, "<Package/>");
  varnel_bench::plain_copy_of_records(state, a.part, n);
  zjhost::mig::delete_document(a.document);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_FidelityChecks", &BM_FidelityChecks, varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000)), true);

}  // namespace

BENCHMARK_MAIN();
