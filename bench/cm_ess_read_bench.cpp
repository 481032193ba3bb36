// Reading and completing the concept-model and expression sections of pre-V10 parts
// (CM_part_convert then ESS_part_convert) on section pairs of 10^3 to 10^5 records,
// next to the floor of one plain read of the same section bytes into a buffer
// allocated once at its final size, and the ratio of the two. The cost per record
// must stay flat as the sections grow.
//
// Per group of twelve records: a BLOCK feature with its type name, a face reference
// in its face list, a hierarchy with a transform; a constant and a variable expression
// with its name, both in the part's one expression list (a chain through every group).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

constexpr int kRevision = 13;     // structure integers of 32 bits
constexpr int kRecordsPerGroup = 12;
constexpr int kBodyTag = 500;     // the Kernix body every feature stands on
constexpr int kFaceTag = 501;
constexpr int kBodyListHeader = 2;
constexpr int kExpListHeader = 4;

// A record body with little-endian words and doubles at byte offsets.
struct Body {
  std::vector<std::uint8_t> bytes;
  explicit Body(int size) : bytes(static_cast<std::size_t>(size), 0) {}
  Body& w(int offset, int v) {
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  Body& word(int index, int v) { return w(4 * index, v); }
  Body& d(int offset, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(u >> (8 * i));
    return *this;
  }
  Body& text(const std::string& s) {
    bytes.assign(s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
};

// The stream's bytes, written item by item (each encoded on its own, so a large
// stream never holds one field object per byte).
struct Stream {
  std::vector<std::uint8_t> bytes;
  int records = 0;
  void put(const zjhost::testing::Fields& f) {
    std::vector<std::uint8_t> b = f.encode(MACH_REP_LOCAL);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  Stream& tag(char c) {
    put(zjhost::testing::Fields().byte(c));
    return *this;
  }
  Stream& i(int v) {
    put(zjhost::testing::Fields().i32(v));
    return *this;
  }
  Stream& globals(int count, const std::map<int, int>& values) {
    tag('G').i(count);
    for (int k = 0; k < count; ++k) {
      auto it = values.find(k);
      i(it == values.end() ? 0 : it->second);
    }
    return *this;
  }
  Stream& record(int id, int code, const Body& b) {
    i(id).i(code).i(static_cast<int>(b.bytes.size()));
    bytes.insert(bytes.end(), b.bytes.begin(), b.bytes.end());
    ++records;
    return *this;
  }
  Stream& string(int id, const std::string& s) { return record(id, 1, Body(0).text(s)); }
  Stream& node(int id, int element, int next) { return record(id, 2, Body(8).word(0, element).word(1, next)); }
  Stream& header(int id, int first) { return record(id, 3, Body(8).word(1, first)); }
};

// Ids of group g: CM records at 100g + 10 .., ESS records at 100g + 60 ..
int cm_id(int g, int k) { return 100 * (g + 1) + 10 + k; }
int ess_id(int g, int k) { return 100 * (g + 1) + 60 + k; }

// The CM section then the ESS section, with about n records in all.
struct SectionPair {
  zjhost::testing::TempDir dir;
  std::string path;
  int records = 0;
  std::size_t bytes = 0;
};

void build(SectionPair* pair, int n) {
  const int groups = (n - 3) / kRecordsPerGroup;
  Stream s;
  // Concept-model section.
  s.tag('F').i(3).i(4).i(-1);
  s.globals(40, {{2, 42}, {30, kBodyListHeader}});
  s.tag('T').i(1);
  s.tag('X').header(kBodyListHeader, kBodyListHeader + 1).node(kBodyListHeader + 1, kBodyTag, 0);
  for (int g = 0; g < groups; ++g) {
    const int type = cm_id(g, 0), frec = cm_id(g, 1), face = cm_id(g, 2), faces = cm_id(g, 3),
              face_node = cm_id(g, 4), hierarchy = cm_id(g, 5), transform = cm_id(g, 6);
    const int constant = ess_id(g, 0), variable = ess_id(g, 1);
    Body f(312);
    f.word(2, kBodyTag).word(5, type).word(6, g).word(8, 7).word(12, faces).word(14, hierarchy);
    // BLOCK: the origin's three words are expressions (one flag), the rest values.
    f.word(23, constant).word(24, variable).word(25, constant).word(23 + 18, 1);
    Body t(160);
    for (int k = 0; k < 16; ++k) t.d(8 * k, k + 0.5);
    t.w(156, 2).w(128, constant).w(140, variable);
    Body h(48);
    std::memcpy(h.bytes.data(), "TOP", 3);
    h.w(32, transform);
    s.string(type, "BLOCK")
        .record(frec, 8, f)
        .record(face, 9, Body(24).w(0, frec).w(4, 3).w(20, kFaceTag))
        .header(faces, face_node)
        .node(face_node, face, 0)
        .record(hierarchy, 13, h)
        .record(transform, 12, t);
  }
  s.i(-1);
  s.tag('U').i(9).tag('E');
  // Expression section: every group's two expressions in one list.
  s.globals(7, {{1, kExpListHeader}, {5, 3}});
  s.tag('X').header(kExpListHeader, groups > 0 ? ess_id(0, 3) : 0);
  for (int g = 0; g < groups; ++g) {
    const int constant = ess_id(g, 0), variable = ess_id(g, 1), name = ess_id(g, 2);
    const int next = g + 1 < groups ? ess_id(g + 1, 3) : 0;
    Body c(40);
    c.w(0, 0).w(8, 1).w(12, 1).d(16, 2.5 + g).w(24, -2);
    Body v(40);
    v.w(0, 1).w(12, 0).w(16, g).w(24, constant).w(28, name);
    s.record(constant, 4, c)
        .record(variable, 4, v)
        .string(name, "p" + std::to_string(g))
        .node(ess_id(g, 3), constant, ess_id(g, 4))
        .node(ess_id(g, 4), variable, next);
  }
  s.i(-1).tag('E');
  pair->path = pair->dir.file("sections.bin");
  zjhost::testing::write_file(pair->path, s.bytes);
  pair->records = s.records;
  pair->bytes = s.bytes.size();
}

// Built on first use per size; the directories go with their files at exit.
const SectionPair& section_pair(int n) {
  static std::map<int, std::unique_ptr<SectionPair>> pairs;
  std::unique_ptr<SectionPair>& p = pairs[n];
  if (!p) {
    p = std::make_unique<SectionPair>();
    build(p.get(), n);
  }
  return *p;
}

void report(benchmark::State& state, const SectionPair& pair) {
  state.SetBytesProcessed(static_cast<std::int64_t>(pair.bytes) * state.iterations());
  varnel_bench::per_entity(state, pair.records);
  state.counters["entities"] = pair.records;
}

// Floor: one read of the section bytes into a buffer allocated once at its final size.
void BM_SingleRead(benchmark::State& state) {
  const SectionPair& pair = section_pair(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (const char* error = varnel_bench::single_read(pair.path)) {
      state.SkipWithError(error);
      break;
    }
  }
  report(state, pair);
  varnel_bench::floor_of_program(state);
}

// The reader: open the stream, read and complete both sections, close it. Fresh CM
// and ESS parts and the Kernix body are made outside the timed region.
void BM_CmEssRead(benchmark::State& state) {
  const SectionPair& pair = section_pair(static_cast<int>(state.range(0)));
  const int groups = (pair.records - 3) / kRecordsPerGroup;
  for (auto _ : state) {
    state.PauseTiming();
    varnel_bench::fresh_work_part("bench.prt");
    zjhost::set_strict(false);
    const int body = zjhost::kernel::add_body();
    zjhost::kernel::set_attribute(body, "ptag", {kBodyTag});
    const int face = zjhost::kernel::add_entity(body, KI_CLASS_FACE);
    zjhost::kernel::set_attribute(face, "ptag", {kFaceTag});
    const tag_t cm = zjhost::modeling::make_cm_part();
    const tag_t ess = zjhost::expr::make_ess_part();
    revins = kRevision;
    Orv::PSLOAD_data data;
    zjhost::journal().clear();
    zjhost::journal().record_calls(false);  // the host keeps no call journal
    state.ResumeTiming();
    int fid = -1;
    if (CFI_open_file(pair.path.c_str(), FM_MODE_READ, 2, 1, &fid) != 0) {
      state.SkipWithError("cannot open the sections");
      break;
    }
    try {
      CM_part_convert(&data, fid, cm);
      ESS_part_convert(&data, fid, ess);
    } catch (const Orv::Error::Exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    int status = 0, mode = 0;
    fm1400(&fid, &mode, &status);
    state.PauseTiming();
    const bool missing = CM__ask_part_ptr_of_tag(cm)->FeatureRecords().size() != static_cast<std::size_t>(groups) ||
                         ESS__ask_part(ess)->expressions.size() != static_cast<std::size_t>(2 * groups);
    zjhost::reset_all();
    if (missing) {
      state.SkipWithError("records missing");
      break;  // a failed size may not resume its timer
    }
    state.ResumeTiming();
  }
  report(state, pair);
}

const bool registered = [] {
  varnel_bench::at_sizes("BM_SingleRead", BM_SingleRead, false, 100000);
  varnel_bench::at_sizes("BM_CmEssRead", BM_CmEssRead, true, 100000);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
