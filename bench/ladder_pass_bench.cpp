// The version ladder followed by the record pass, as an old part of version 18 goes
// through them, on synthetic parts of 10^3 to 10^6 entities holding every record type
// the pass's dispatcher has a handler for: cost per entity next to the floor of one
// plain copy of the part's records. Both figures must stay flat as the part grows.
// At version 18 every handler does its work, and each entity first goes through the
// link repair; one hot target is linked from more than a tenth of all entities.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/core.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kVersion = 18;

const int kLinkCode = zjhost::rm::rtc(1752);
const int kBackCode = zjhost::rm::rtc(1753);
const int kOld209Code = zjhost::rm::rtc(1750);
const int kOld233Code = zjhost::rm::rtc(1790);
const int kBack210Code = zjhost::rm::rtc(1753);
const int kBack211Code = zjhost::rm::rtc(1743);
constexpr int kOld209Class = 268594531;
constexpr int kOld233Class = 469921763;

// One run of 32 entities. Entity 0 of the part is the hot target; the view-dependent
// geometry (removed by the pass), the records of types 209, 210, 211 and 233 and the
// dimension link to it, 6 of every 32 entities.
enum Slot : int {
  kLine, kArc, kConic, kBCurve, kGroup, kDraftingAid, kDimension, kCsys, kPartsList, kViewDependent,
  kMatrix, kView, kDrawing, kReferenceSet, kBody, kSketch, kTranslucency, kUdo, k209, k210, k211, k233,
  kVertexFree, kVertexSketched, kSlots = 32
};

struct TypeOfSlot {
  int type;
  int subtype;
};
constexpr TypeOfSlot kSlotTypes[] = {
    {RM_TYPE_LINE, 101}, {RM_TYPE_ARC, 101}, {RM_TYPE_CONIC, 0}, {RM_TYPE_B_CURVE, 1}, {RM_TYPE_GROUP, 0},
    {RM_TYPE_DRAFTING_AID, 0}, {RM_TYPE_DIMENSION, 0}, {RM_TYPE_COORDINATE_SYSTEM, 1}, {RM_TYPE_PARTS_LIST, 0},
    {RM_TYPE_52, 6}, {RM_TYPE_MATRIX, 0}, {RM_TYPE_VIEW, 0}, {RM_TYPE_DRAWING, 0}, {RM_TYPE_REFERENCE_SET, 5},
    {RM_TYPE_SOLID, 0}, {RM_TYPE_SKETCH, 1}, {RM_TYPE_TRANSLUCENCY, 0}, {RM_TYPE_UDO, 0}, {RM_TYPE_209, 0},
    {RM_TYPE_210, 0}, {RM_TYPE_211, 0}, {RM_TYPE_233, 0}, {RM_TYPE_SKETCH_VERTEX, 0}, {RM_TYPE_SKETCH_VERTEX, 0},
};
static_assert(sizeof kSlotTypes / sizeof kSlotTypes[0] == kVertexSketched + 1, "one type per slot");

struct BenchPart {
  tag_t part = NULL_TAG;
  tag_t hot_target = NULL_TAG;
};

// A link record of the code to the target with a complex record of the class; the
// complex records of type 233 carry the usage of their mesh geometry.
Orv::RM_complex_record* complex_link(tag_t entity, int code, int cls, tag_t target) {
  const int none = 0;
  int record = 0;
  rm208(&entity, &code, &none, &target, &record);
  Orv::RM_complex_record* complex = RM_ask_complex_record(entity, code, record, cls, 0);
  complex->value = record;
  return complex;
}

BenchPart make_part(int n) {
  zjhost::reset_all();
  zjhost::set_strict(true);  // a part the record manager would complain about fails the run
  BenchPart b;
  b.part = zjhost::create_part("bench.prt");
  CONTEXT_set_work_part(b.part);
  zjhost::set_refset_auto_add_default(true);
  tag_t rm = PART_ask_rm_part_of_part(b.part);
  const int none = 0, one = 1;
  b.hot_target = zjhost::rm::create_entity(rm, 1, 0);
  tag_t sketch = NULL_TAG;  // the sketch of the run, which the sketched vertex's geometry belongs to
  tag_t dimension = NULL_TAG;
  for (int k = 1; k < n; ++k) {
    const int slot = k % kSlots;
    if (slot > kVertexSketched) {
      zjhost::rm::create_entity(rm, 1, 0);
      continue;
    }
    const TypeOfSlot& t = kSlotTypes[slot];
    if (slot == kReferenceSet) {
      zjhost::occ::create_reference_set(rm, t.subtype);
      continue;
    }
    const int state = slot == kCsys ? RM_STATE_CONDEMNED : RM_STATE_ALIVE;
    tag_t e = zjhost::rm::create_entity(rm, t.type, t.subtype, state);
    switch (slot) {
      case kDimension:
        dimension = e;
        rm204(&e, &kLinkCode, &kBackCode, &one, &b.hot_target);
        break;
      case kViewDependent:
        rm204(&e, &kLinkCode, &kBackCode, &one, &b.hot_target);
        break;
      case kSketch:
        sketch = e;
        zjhost::modeling::set_drafting_sketch(e, true);
        if (dimension != NULL_TAG) zjhost::modeling::set_sketch_dimensions(e, {dimension});
        break;
      case k209:
        complex_link(e, kOld209Code, kOld209Class, b.hot_target);
        break;
      case k210:
        rm204(&e, &kBack210Code, &none, &one, &b.hot_target);
        break;
      case k211:
        rm204(&e, &kBack211Code, &none, &one, &b.hot_target);
        break;
      case k233:
        OM_set_int(complex_link(e, kOld233Code, kOld233Class, b.hot_target), Orv::MRMGY::usageAttId, 1);
        break;
      case kVertexFree:
        zjhost::modeling::set_vertex_geometry(e, {b.hot_target});  // on no sketch: removed
        break;
      case kVertexSketched: {
        tag_t geometry = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
        zjhost::modeling::set_sketch_of(geometry, sketch);
        zjhost::modeling::set_vertex_geometry(e, {geometry});
        ++k;  // the geometry took the next slot
        break;
      }
      default:
        break;
    }
  }
  return b;
}

// Back-references the hot target holds after the pass.
int hot_target_links(const BenchPart& b) {
  int links = 0;
  for (int index : {1753, 1743, 1797, 1889}) {
    const int code = zjhost::rm::rtc(index);
    links += rm503(&b.hot_target, &code, nullptr);
  }
  return links;
}

// The ladder and the record pass; each iteration converts a freshly built part.
void BM_LadderAndPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const BenchPart converted = varnel_bench::convert_built_parts(state, n, &make_part, [](const BenchPart& b) {
    f3509(kVersion);
    PART__convert_all_rm_data(zjhost::find_part(b.part), kVersion);
  });
  const int links = hot_target_links(converted);
  state.counters["hot_target_links"] = links;
  if (links < n / 10) state.SkipWithError("the hot target lost its links");
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n).part, n);
}

const bool registered = (varnel_bench::at_sizes("BM_LadderAndPass", &BM_LadderAndPass),
                         varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
