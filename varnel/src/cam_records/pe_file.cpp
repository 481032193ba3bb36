// Tools and parameter entities of V4 and V5 parts: every old tool (type 41) becomes a
// tool of the current kind, and every old parameter entity (type 53) is copied into
// the work file "PEFILE" and re-created, kind by kind, from it.
#include "pe_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace {

using varnel::cam::kOldDegreeFactor;
using varnel::cam::OldValues;
using varnel::cam::pe_block;

// Converts in two independent passes. The tool pass builds each new tool in the host block `mdcmt`
// over that kind's defaults. The parameter pass first scans and checks all old entities, appends
// their values to the work file and notes each position; only then do the converters run, global
// first, then lathe and mill, each global ahead of its own steps. The converters here load the
// blocks for a new kind and lay the old values over them. Old entities are only logged for
// deletion along the way, and an update at the end of the pass carries it out.
constexpr int kUnset = -939;

// Old tools.
constexpr int kTypeOldTool = 41;
constexpr int kOldToolReals = 202639744;
// At most this many reals are read from an old tool; those it lacks stay zero.
constexpr int kOldToolRealCount = 5;

// Old parameter entities and their records.
constexpr int kTypeParameterEntity = 53;
constexpr int kParameterInts = 65600;
constexpr int kParameterReals = 201588768;
constexpr int kSubtypeGlobal = 1, kSubtypeLathe = 2, kSubtypeMill = 8, kSubtypeZzsurf = 27;

// The record counts an old parameter entity of subtype s must hold (row s - 1); rows
// 15 to 26 are subtypes the step does not accept.
struct Counts {
  int ints;
  int reals;
};
// The same numbers serve as the check on an entity, as the amount written to the work file and as
// the amount a converter reads back, so a changed row affects all three. Subtype 8 uses row 7,
// which is 21 ints and 28 reals.
constexpr std::array<Counts, 27> kCounts = {{
    {13, 6},  {4, 11},  {51, 32}, {51, 25}, {50, 26}, {65, 48}, {56, 31}, {21, 28}, {20, 53},
    {18, 53}, {16, 68}, {12, 49}, {16, 53}, {7, 48},  {19, 24}, {40, 52}, {50, 20}, {0, 0},
    {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {14, 56},
}};

// Also keeps the table index in range, so it must be tested before kCounts is used.
bool accepted(int subtype) { return (subtype >= 1 && subtype <= 14) || subtype == kSubtypeZzsurf; }
// Slot of the remembered entity (1..15) and of its position (1..30, 1-based).
int entity_slot(int subtype) { return subtype == kSubtypeZzsurf ? 15 : subtype; }
// Yields odd slots only: subtype 1 gives 1, 14 gives 27, and 27 gives 29, which keeps it within
// the 30 positions.
int position_slot(int subtype) { return subtype == kSubtypeZzsurf ? 29 : 2 * subtype - 1; }

using Converter = void (*)(int, int, int, const int*);
struct Step {
  int subtype;
  Converter convert;
};
// The converters after the lathe and the mill globals, in the order they run.
constexpr Step kLatheSteps[] = {{3, pe_convert_rough},  {4, pe_convert_finish}, {5, pe_convert_groove},
                                {6, pe_convert_thread}, {7, pe_convert_drill}};
// These run only when a mill global was found, and each only when its own subtype was remembered.
constexpr Step kMillSteps[] = {{9, pe_convert_profile}, {10, pe_convert_pocket}, {11, pe_convert_zigzag},
                               {13, pe_convert_plm},    {14, pe_convert_rtd},    {kSubtypeZzsurf, pe_convert_zzsurf}};

// The work file "PEFILE", closed on every path.
class PeFile {
 public:
  PeFile() { wf101("PEFILE", &id_); }
  ~PeFile() {
    // An id of 0 means there is no open file to close.
    if (id_ != 0) varnel::clean_up("wf131", [this] { wf131(&id_); });
  }
  // A copy would close the same file id a second time.
  PeFile(const PeFile&) = delete;
  PeFile& operator=(const PeFile&) = delete;
  const int* id() const { return &id_; }

 private:
  int id_ = 0;
};

int record_count(tag_t entity, int code) {
  int n = 0;
  // The count is the return value of rm503; n only fills the argument.
  return rm503(&entity, &code, &n);
}

// Elements the records of the code hold, whichever way they are split into records
// (an empty record is one open element).
int element_count(tag_t entity, int code) {
  // Records of lengths 3, 0 and 1 count as 3 + 1 + 1 = 5 elements.
  int n = 0;
  for (int r = 1, records = record_count(entity, code); r <= records; ++r)
    n += std::max(1, RM_ask_record_length(entity, code, r));
  return n;
}

// The remembered entities and where their values lie in the work file.
struct Remembered {
  std::array<tag_t, 15> entity{};
  std::array<int, 30> position{};
  // An unfilled position holds kUnset, so has() must be asked before position_of() is used for
  // reading.
  Remembered() { position.fill(kUnset); }
  bool has(int subtype) const { return entity[static_cast<std::size_t>(entity_slot(subtype) - 1)] != NULL_TAG; }
  int position_of(int subtype) const { return position[static_cast<std::size_t>(position_slot(subtype) - 1)]; }
};

// Appends the entity's values to the work file; the counts are the checked ones.
void copy_to_work_file(tag_t entity, Counts counts, const int* file, int* position) {
  std::vector<int> ints(static_cast<std::size_t>(counts.ints));
  std::vector<double> reals(static_cast<std::size_t>(counts.reals));
  const int one = 1, int_code = kParameterInts, real_code = kParameterReals;
  if (counts.ints > 0) rm402(&entity, &int_code, &one, &counts.ints, ints.data());
  if (counts.reals > 0) rm403(&entity, &real_code, &one, &counts.reals, reals.data());
  // The position is taken before writing, so it marks the first int. Ints go first and reals
  // follow, the order in which pe_load_kind reads them back.
  wf242(file, position);
  wf222(file, &counts.ints, ints.data());
  wf223(file, &counts.reals, reals.data());
}

// Passes on the counts the scan verified, so the converter reads exactly the values stored for
// that entity. The caller must have checked has().
void run(const Remembered& seen, int subtype, Converter convert, const int* file) {
  const Counts& c = kCounts[static_cast<std::size_t>(subtype - 1)];
  convert(seen.position_of(subtype), c.ints, c.reals, file);
}

// R7 (numerator) divided by the first non-zero of the three divisors, placed in that
// divisor's slot; all three 0 when the numerator is 0 or no divisor is non-zero.
void first_ratio(zjhost::GlobalBlock& b, std::size_t byte, double numerator, const double divisors[3]) {
  // All three slots are cleared first, so at most one ends up non-zero. A numerator of 10 with
  // divisors 0, 4 and 5 gives 0, 2.5 and 0.
  for (int k = 0; k < 3; ++k) b.set_real(byte + 8 * static_cast<std::size_t>(k), 0.0);
  if (numerator == 0.0) return;
  for (int k = 0; k < 3; ++k) {
    if (divisors[k] != 0.0) {
      b.set_real(byte + 8 * static_cast<std::size_t>(k), numerator / divisors[k]);
      return;
    }
  }
}

}  // namespace

namespace varnel::cam {

// Prepares the blocks for the kind and returns the old values read from the given position. The
// load comes first, so a converter must write its own values after this call or they would be
// overwritten. Negative counts are treated as zero.
OldValues pe_load_kind(int kind, int selector, int position, int int_count, int real_count, const int* file) {
  pe_block("globap").set_int(520, kind);
  tag_t none = NULL_TAG;
  const int load = 1;
  pe0000(&none, &load, &kind, &selector);
  OldValues v;
  v.ints.assign(static_cast<std::size_t>(std::max(int_count, 0)), 0);
  v.reals.assign(static_cast<std::size_t>(std::max(real_count, 0)), 0.0);
  // Moves to the entity's saved position; the two reads then continue from there, so their order
  // cannot be swapped.
  wf241(file, &position);
  if (int_count > 0) wf212(file, &int_count, v.ints.data());
  if (real_count > 0) wf213(file, &real_count, v.reals.data());
  return v;
}

// Copies a run of values, with source and target advancing together. Count 3 from int 4 to byte
// 100 of an int target fills 100, 104 and 108 with ints 4, 5 and 6; a real target steps by 8
// bytes.
void pe_copy(const OldValues& v, const Target& target, const Source& source) {
  if (source.how == Source::kNone) return;
  zjhost::GlobalBlock& b = pe_block(target.block);
  for (int k = 0; k < target.count; ++k) {
    const int n = source.n + k;
    if (target.type == 'i') {
      // The fixed number is the fallback: for an int target it also applies when the source is a
      // real or an angle.
      int value = static_cast<int>(source.fixed);
      if (source.how == Source::kInt) value = v.I(n);
      // The old int plus one, wrapping as the old 32-bit arithmetic did.
      if (source.how == Source::kIntPlusOne) value = static_cast<int>(static_cast<unsigned>(v.I(n)) + 1u);
      b.set_int(static_cast<std::size_t>(target.byte + 4 * k), value);
    } else {
      double value = source.fixed;
      if (source.how == Source::kInt) value = v.I(n);
      if (source.how == Source::kReal) value = v.R(n);
      if (source.how == Source::kRadians) value = v.R(n) * kOldDegreeFactor;
      b.set_real(static_cast<std::size_t>(target.byte + 8 * k), value);
    }
  }
}

void pe_create_named_entity(int kind, const char* name) {
  tag_t entity = NULL_TAG;
  const int create = 2, selector = 15;
  pe0000(&entity, &create, &kind, &selector);
  zjhost::GlobalBlock& globat = pe_block("globat");
  globat.set_int(196, 2);
  const int length = static_cast<int>(std::strlen(name));
  // The name is copied without its terminator, so the length stored at 200 is what delimits it.
  movch(name, reinterpret_cast<char*>(globat.data() + 280), &length);
  globat.set_int(200, length);
  Orv::Attr::UserName::Set(entity, name);
}

}  // namespace varnel::cam

void convert_old_tools() {
  bool any = false;
  const int type = kTypeOldTool;
  tag_t old = NULL_TAG;
  // `old` is also the scan's cursor. Old tools are therefore only logged inside the loop, and the
  // update that deletes them waits until the scan is over.
  while (es0064(&type, &old) != NULL_TAG) {
    any = true;
    std::array<double, kOldToolRealCount> r{};
    const int code = kOldToolReals, one = 1;
    // Limits the read to what the entity holds; r was zeroed, so missing trailing values act as 0
    // in the tests below.
    const int have = std::min(element_count(old, code), kOldToolRealCount);
    if (have > 0) rm403(&old, &code, &one, &have, r.data());
    const std::string name = Orv::OM::UserObjectName::Get(old);
    // Both conditions are needed for kind 2: r[4] of 118 with r[2] of 0 gives kind 2, while the
    // same r[4] with r[2] of 1 gives kind 1.
    const int kind = r[4] > 20.0 && r[2] == 0.0 ? 2 : 1;

    um0262(&kind);
    zjhost::GlobalBlock& m = pe_block("mdcmt");
    // The defaults are set before the old values, which would otherwise be overwritten.
    tool_ftn_init_defaults(kind, m.get_int(144));
    // Element k lies at byte 16 + 8k, so element 3 is at 40 and element 5 at 56.
    auto element = [](int k) { return 16 + 8 * static_cast<std::size_t>(k); };
    m.set_real(0, r[0]);
    m.set_real(8, r[2]);
    m.set_real(element(0), r[3]);
    // The slot of the angle depends on the kind: element 1 for kind 1, element 2 for kind 2.
    m.set_real(element(kind), r[4] * kOldDegreeFactor);
    m.set_int(140, kUnset);
    const int limited = kind == 1 ? 5 : 3;
    // Keeps the limited element from exceeding element 0. If element 0 is 2 and the default is 3,
    // the default is lowered to 2.
    if (m.get_real(element(0)) < m.get_real(element(limited))) m.set_real(element(limited), m.get_real(element(0)));

    GMI_create_tool(kind, name.c_str(), 0);
    UPDATE_log_entity_to_delete(old);
  }
  if (any) UPDATE_do_update();
}

void convert_parameter_entity_file() {
  PeFile file;
  Remembered seen;
  const int type = kTypeParameterEntity;
  tag_t entity = NULL_TAG;
  // The scan finishes before any converter runs, so it cannot meet entities the converters create.
  while (es0064(&type, &entity) != NULL_TAG) {
    int t = 0, subtype = 0;
    rm515(&entity, &t, &subtype);
    // Other subtypes are skipped entirely: neither converted nor logged for deletion.
    if (!accepted(subtype)) continue;
    const Counts& c = kCounts[static_cast<std::size_t>(subtype - 1)];
    // An entity whose record counts differ from the table is dropped unconverted, because its
    // values could not be read back by fixed position.
    if (record_count(entity, kParameterInts) != c.ints || record_count(entity, kParameterReals) != c.reals) {
      UPDATE_log_entity_to_delete(entity);
      continue;
    }
    // Of two entities of one subtype the later takes the slot.
    copy_to_work_file(entity, c, file.id(), &seen.position[static_cast<std::size_t>(position_slot(subtype) - 1)]);
    seen.entity[static_cast<std::size_t>(entity_slot(subtype) - 1)] = entity;
  }
  // Without a global entity no converter runs, and the remembered entities are not logged for
  // deletion.
  if (!seen.has(kSubtypeGlobal)) return;

  // The global goes first because the lathe and mill steps depend on its being present.
  run(seen, kSubtypeGlobal, pe_convert_global, file.id());
  if (seen.has(kSubtypeLathe)) {
    run(seen, kSubtypeLathe, pe_convert_lathe_global, file.id());
    for (const Step& s : kLatheSteps)
      if (seen.has(s.subtype)) run(seen, s.subtype, s.convert, file.id());
  }
  if (seen.has(kSubtypeMill)) {
    run(seen, kSubtypeMill, pe_convert_mill_global, file.id());
    for (const Step& s : kMillSteps)
      if (seen.has(s.subtype)) run(seen, s.subtype, s.convert, file.id());
  }
  // Logged only after the converters have run, so an exception in one of them leaves the
  // remembered entities unlogged.
  for (tag_t e : seen.entity)
    if (e != NULL_TAG) UPDATE_log_entity_to_delete(e);
  UPDATE_do_update();
}

void pe_convert_global(int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(50, 1, position, int_count, real_count, file);
  zjhost::GlobalBlock& globap = pe_block("globap");
  // Only these two old values are carried over; the rest of the blocks stays as loaded, and um0031
  // is called once both are in place.
  globap.set_real(200, v.R(2));
  globap.set_real(208, v.R(3));
  um0031();
}

void pe_convert_lathe_global(int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(300, 2, position, int_count, real_count, file);
  zjhost::GlobalBlock& globap = pe_block("globap");
  zjhost::GlobalBlock& lathep = pe_block("lathep");
  // An old 0 becomes 1, and other values pass unchanged.
  globap.set_int(508, v.I(2) == 0 ? 1 : v.I(2));
  globap.set_int(512, v.I(1));
  globap.set_real(152, v.R(1));
  globap.set_real(160, v.R(2));
  globap.set_real(168, v.R(3));
  lathep.set_int(612, v.I(3));
  lathep.set_int(652, v.I(4));
  const double feed_divisors[3] = {v.R(4), v.R(5), v.R(6)};
  // The quotient lands at 312, 320 or 328, depending on which divisor is non-zero. With R(7) of
  // 12, R(4) of 0 and R(5) of 3, byte 320 gets 4.
  first_ratio(lathep, 312, v.R(7), feed_divisors);
  lathep.set_real(336, 0.0);
  const double speed_divisors[3] = {v.R(8), v.R(9), v.R(10)};
  first_ratio(lathep, 152, v.R(11), speed_divisors);
  lathep.set_real(176, 0.0);
}

void pe_convert_mill_global(int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(100, 2, position, int_count, real_count, file);
  zjhost::GlobalBlock& globap = pe_block("globap");
  zjhost::GlobalBlock& millgp = pe_block("millgp");
  millgp.set_int(1000, v.I(4));
  globap.set_int(512, v.I(5));
  // The first twelve reals are split into two runs: R(1) to R(6) go to bytes 0 to 40 and, further
  // down, R(7) to R(12) to 216 to 256. R(13) to R(15) go to `globap` instead.
  for (int k = 0; k < 6; ++k) millgp.set_real(8 * static_cast<std::size_t>(k), v.R(1 + k));
  globap.set_real(152, v.R(13));
  globap.set_real(160, v.R(14));
  globap.set_real(168, v.R(15));
  for (int k = 0; k < 6; ++k) millgp.set_real(216 + 8 * static_cast<std::size_t>(k), v.R(7 + k));
  millgp.set_int(1104, 2);
}
