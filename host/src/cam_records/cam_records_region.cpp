// Planar-milling regions: the direct-access work unit that holds one record per region
// cell, the host's region routines that read it, and the face evaluators the region
// grid walks its cells with.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "files/files_internal.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/system.h"

namespace {

// The sizes must cover the fixed offsets used below: `read_cell` takes the count from byte 2068 of
// `mscom1`, and `m6625` writes an int at byte 20896 of `srfdat`.
[[maybe_unused]] const bool kRegionBlocks = [] {
  zjhost::register_block("mscom1", 2084);
  zjhost::register_block("mscom3", 21360);
  zjhost::register_block("srfdat", 20916);
  return true;
}();

// ---------------------------------------------------------------------------
// Work units
// ---------------------------------------------------------------------------
struct Unit {
  std::FILE* fp = nullptr;          // the temporary file while open
  std::size_t record_bytes = 0;
  // -1 means no record is positioned, and `transfer` then refuses to move data.
  long record_start = -1;           // byte offset of the positioned record
  long at = 0;                      // byte position inside it
  std::vector<unsigned char> kept;  // the records, while closed
  // Erasing a unit closes its file, so the reset hook needs no closing code of its own.
  ~Unit() {
    if (fp != nullptr) std::fclose(fp);
  }
  Unit() = default;
  // A copy would close the same file a second time, so units can't be copied; the map builds them
  // in place.
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
};

// Map nodes don't move, so a `Unit` pointer stays valid while other units are added.
std::map<int, Unit>& units() {
  static auto* u = new std::map<int, Unit>;
  return *u;
}
[[maybe_unused]] const bool kUnitsReset = (zjhost::register_reset_hook("cam.work_units", [] { units().clear(); }), true);

Unit* open_unit(const char* fn, const int* unit) {
  if (unit == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null unit", fn);
    return nullptr;
  }
  // `find` is used instead of `[]` so that asking for an unknown unit doesn't create it.
  auto it = units().find(*unit);
  if (it == units().end() || it->second.fp == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: work unit %d is not open", fn, *unit);
    return nullptr;
  }
  return &it->second;
}

// Reading moves the stream position. That doesn't disturb later transfers, because `transfer`
// seeks before it reads or writes.
std::vector<unsigned char> file_bytes(std::FILE* fp) {
  std::vector<unsigned char> bytes;
  if (std::fseek(fp, 0, SEEK_END) != 0) return bytes;
  const long size = std::ftell(fp);
  if (size <= 0 || std::fseek(fp, 0, SEEK_SET) != 0) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  // The second resize cuts the buffer to what was really read.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), fp));
  return bytes;
}

// Moves `bytes` bytes to or from the positioned record; false (a misuse) when that
// passes the record's end or no record is positioned.
bool transfer(const char* fn, const int* unit, const int* n, std::size_t width, void* out, const void* in) {
  // Data to write comes through `in`, space to read into through `out`; the callers pass null for
  // the other one. `width` is the size of one value, 4 for ints and 8 for reals.
  Unit* u = open_unit(fn, unit);
  if (u == nullptr || n == nullptr || *n < 0) return false;
  const std::size_t bytes = static_cast<std::size_t>(*n) * width;
  // The check uses the position inside the record, so a transfer can't run into the next one. In a
  // 420-byte record at byte 416, one int fits but one real doesn't.
  if (u->record_start < 0 || static_cast<std::size_t>(u->at) + bytes > u->record_bytes) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: past the record of work unit %d", fn, *unit);
    if (out != nullptr) std::memset(out, 0, bytes);
    return false;
  }
  const long where = u->record_start + u->at;
  if (in != nullptr) {
    // The seek is needed even when the position looks right: C requires one when a stream changes
    // between reading and writing, and the unit, not the stream, tracks the place.
    if (std::fseek(u->fp, where, SEEK_SET) != 0 || std::fwrite(in, 1, bytes, u->fp) != bytes)
      zjhost::misuse(zjhost::kStrictBadArgument, "%s: work unit %d not written", fn, *unit);
  } else if (out != nullptr) {
    // Zeroing first makes bytes beyond the end of the file read as 0, as for a record that hasn't
    // been written yet.
    std::memset(out, 0, bytes);
    if (std::fseek(u->fp, where, SEEK_SET) == 0) (void)std::fread(out, 1, bytes, u->fp);
  }
  // The position moves on after reads and writes alike, so successive calls walk through the
  // record field by field.
  u->at += static_cast<long>(bytes);
  return true;
}

}  // namespace

// Opens a unit whose records hold `ints` ints and `reals` reals. Records from an earlier opening
// survive if the record size is the same. Status is 0 when open, 1 on failure, or the value
// `enter` returned.
void fm03(const int* unit, const int* kind, const int* word, const int* ints, const int* reals,
          const int* description, int* status) {
  *status = 1;
  if (auto st = zjhost::enter("fm03", *unit, *kind, *word, *ints, *reals, *description)) {
    *status = *st;
    return;
  }
  if (*ints < 0 || *reals < 0 || *ints + *reals == 0) return;
  Unit& u = units()[*unit];
  // A unit that is still open is saved and closed first, so opening it again doesn't lose its
  // records.
  if (u.fp != nullptr) u.kept = file_bytes(u.fp), std::fclose(u.fp), u.fp = nullptr;
  // 9 ints and 48 reals, the cell record described further down, give 36 + 384 = 420 bytes.
  const std::size_t bytes = static_cast<std::size_t>(*ints) * 4 + static_cast<std::size_t>(*reals) * 8;
  // Kept bytes of another record size are dropped, since record numbers would no longer point at
  // record starts.
  if (u.record_bytes != bytes) u.kept.clear();
  u.record_bytes = bytes;
  u.fp = std::tmpfile();
  if (u.fp == nullptr) return;
  // If the kept records can't be written back, the unit stays closed but `kept` still holds them,
  // so a later call can try again. That is why `kept` is cleared after this step and not before.
  if (!u.kept.empty() && std::fwrite(u.kept.data(), 1, u.kept.size(), u.fp) != u.kept.size()) {
    std::fclose(u.fp);
    u.fp = nullptr;
    return;
  }
  u.kept.clear();
  // Opening positions no record; `fm06` must be called before the first transfer.
  u.record_start = -1;
  u.at = 0;
  *status = 0;
}

void fm06(const int* unit, const int* record) {
  if (zjhost::enter("fm06", *unit, *record)) return;
  Unit* u = open_unit("fm06", unit);
  if (u == nullptr) return;
  // A bad number also drops the old position, so the next transfer is refused instead of hitting
  // the previous record.
  if (*record < 1) {
    zjhost::misuse(zjhost::kStrictBadArgument, "fm06: record %d of work unit %d", *record, *unit);
    u->record_start = -1;
    return;
  }
  // Records count from 1: record 3 of 420 bytes starts at byte 840. Nothing is compared with the
  // file's length, so a new record can be positioned and then written.
  u->record_start = static_cast<long>(static_cast<std::size_t>(*record - 1) * u->record_bytes);
  u->at = 0;
}

// Writes go through `transfer` at the current position. Ints and reals must be written in the same
// order and counts as they are read back, because the file carries no type marks.
void fm21(const int* unit, const int* n, const int* values) {
  if (zjhost::enter("fm21", *unit, *n)) return;
  transfer("fm21", unit, n, 4, nullptr, values);
}
void fm22(const int* unit, const int* n, const double* values) {
  if (zjhost::enter("fm22", *unit, *n)) return;
  transfer("fm22", unit, n, 8, nullptr, values);
}
// When the request passes the record's end, `values` is filled with zeros and the position stays
// where it was.
void fm11(const int* unit, const int* n, int* values) {
  if (zjhost::enter("fm11", *unit, *n)) return;
  transfer("fm11", unit, n, 4, values, nullptr);
}
void fm12(const int* unit, const int* n, double* values) {
  if (zjhost::enter("fm12", *unit, *n)) return;
  transfer("fm12", unit, n, 8, values, nullptr);
}
void fm31(const int* unit, const int* n) {
  if (zjhost::enter("fm31", *unit, *n)) return;
  // Skipping is a read into a scratch buffer, which gives it the same bounds check as a real read.
  // A negative count makes an empty buffer, and `transfer` then returns before touching it.
  std::vector<unsigned char> skip(static_cast<std::size_t>(std::max(0, *n)) * 4);
  transfer("fm31", unit, n, 4, skip.data(), nullptr);
}
void fm32(const int* unit, const int* n) {
  if (zjhost::enter("fm32", *unit, *n)) return;
  // Reals are 8 bytes wide, so skipping 40 of them moves on by 320 bytes.
  std::vector<unsigned char> skip(static_cast<std::size_t>(std::max(0, *n)) * 8);
  transfer("fm32", unit, n, 8, skip.data(), nullptr);
}

void fm02(const int* unit) {
  zjhost::releasing(
      "fm02",
      [unit] {
        Unit* u = open_unit("fm02", unit);
        if (u == nullptr) return;
        // The bytes must be taken before the file is closed, because a `tmpfile` is deleted on
        // closing. `fm03` writes them back when it opens the unit again.
        u->kept = file_bytes(u->fp);
        std::fclose(u->fp);
        u->fp = nullptr;
        u->record_start = -1;
      },
      *unit);
}

namespace zjhost::cam {
std::vector<unsigned char> work_unit_record(int unit, int record) {
  auto it = units().find(unit);
  if (it == units().end() || record < 1 || it->second.record_bytes == 0) return {};
  const Unit& u = it->second;
  // Works for open and closed units alike: an open one is read from its file, a closed one from
  // `kept`.
  const std::vector<unsigned char> all = u.fp != nullptr ? file_bytes(u.fp) : u.kept;
  const std::size_t from = static_cast<std::size_t>(record - 1) * u.record_bytes;
  if (from >= all.size()) return {};
  // The result has the full record size; if the file ends inside the record, the rest stays zero.
  std::vector<unsigned char> out(u.record_bytes, 0);
  std::memcpy(out.data(), all.data() + from, std::min(u.record_bytes, all.size() - from));
  return out;
}
int work_unit_records(int unit) {
  auto it = units().find(unit);
  if (it == units().end() || it->second.record_bytes == 0) return 0;
  const Unit& u = it->second;
  const std::size_t bytes = u.fp != nullptr ? file_bytes(u.fp).size() : u.kept.size();
  // Rounds up, so a partly written last record counts: 421 bytes with records of 420 give 2.
  return static_cast<int>((bytes + u.record_bytes - 1) / u.record_bytes);
}
}  // namespace zjhost::cam

namespace {
// Work units whose temporary file is open count as open files.
const bool kOpenWorkUnitsCounted = (zjhost::files::detail::register_open_file_counter("cam region work units", [] {
                                      int n = 0;
                                      for (const auto& [id, u] : units()) n += u.fp != nullptr ? 1 : 0;
                                      return n;
                                    }),
                                    true);
}  // namespace

// ---------------------------------------------------------------------------
// Region routines of the host
// ---------------------------------------------------------------------------
namespace {
// A cell record: 3 ints surface, 4 reals box, 4 ints orientation, 1 int edge bits,
// 4 reals limits, 1 int box count, 40 reals boxes.
struct CellRecord {
  int surface[3] = {};
  double box[4] = {};
  int orientation[4] = {};
  int bits = 0;
  double limits[4] = {};
};

// Reads the leading fields of a cell's record. The unit number is taken from byte 0 of `mscom1`
// and the number of cells along the first count from byte 2068, so that block must be set and the
// unit open.
bool read_cell(const char* fn, const int position[2], CellRecord& cell) {
  const zjhost::GlobalBlock& m = *zjhost::block("mscom1");
  const int unit = m.get_int(0);
  const long long count = m.get_int(2068);
  if (position[0] < 1 || position[1] < 1 || count < 1 || position[0] > count) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: no cell (%d, %d)", fn, position[0], position[1]);
    return false;
  }
  // The first index runs fastest: with a count of 5, cell (2, 3) is record (3 - 1) * 5 + 2 = 12.
  // The product is formed in 64 bits and checked against the int range before it is narrowed.
  const long long record = (static_cast<long long>(position[1]) - 1) * count + position[0];
  if (record > 0x7fffffff || open_unit(fn, &unit) == nullptr) return false;
  const int r = static_cast<int>(record), three = 3, four = 4, one = 1;
  // The order of these calls is the record's layout and can't be changed alone. The box count and
  // the 40 reals at the end aren't read.
  fm06(&unit, &r);
  fm11(&unit, &three, cell.surface);
  fm12(&unit, &four, cell.box);
  fm11(&unit, &four, cell.orientation);
  fm11(&unit, &one, &cell.bits);
  fm12(&unit, &four, cell.limits);
  return true;
}
}  // namespace

void m6625(const int position[2], int orientation[4]) {
  for (int k = 0; k < 4; ++k) orientation[k] = 0;
  if (zjhost::enter("m6625", position[0], position[1])) return;
  CellRecord cell;
  if (!read_cell("m6625", position, cell)) return;
  // `srfdat` is touched after the cell has been read, so a failed call leaves it as it was.
  zjhost::GlobalBlock& s = *zjhost::block("srfdat");
  for (std::size_t k = 0; k < 4; ++k) s.set_real(8 * k, cell.box[k]);
  s.set_int(20888, cell.surface[0]);
  s.set_int(20892, cell.surface[1]);
  s.set_int(20896, cell.surface[2]);
  for (int k = 0; k < 4; ++k) orientation[k] = cell.orientation[k];
  // The orientation goes to the caller and also into `srfdat`, at the offset where `m6692` looks
  // for it in the block it is given.
  for (std::size_t k = 0; k < 4; ++k) s.set_int(zjhost::cam::kSrfdatOrientation + 4 * k, cell.orientation[k]);
}

void m6626(const int position[2], int* edge_bits, double limits[4]) {
  *edge_bits = 0;
  for (int k = 0; k < 4; ++k) limits[k] = 0.0;
  if (zjhost::enter("m6626", position[0], position[1])) return;
  CellRecord cell;
  if (!read_cell("m6626", position, cell)) return;
  *edge_bits = cell.bits;
  for (int k = 0; k < 4; ++k) limits[k] = cell.limits[k];
}

// Like the five routines after it, this one passes its arguments to `enter_j` and does nothing
// else.
void m6627(const int position[2]) { zjhost::enter_j("m6627", position[0], position[1]); }
void m6630(const int* mode, const double* reals) { zjhost::enter_j("m6630", *mode, reals != nullptr ? 1 : 0); }
void umi183(const int* count) { zjhost::enter_j("umi183", *count); }
void OPER_id_set_edited_record_to_op(tag_t operation) { zjhost::enter_j("OPER_id_set_edited_record_to_op", operation); }
void ump061(const tag_t* entity) { zjhost::enter_j("ump061", *entity); }
void ump065(const tag_t* entity) { zjhost::enter_j("ump065", *entity); }

void m6692(const int pair[2], const unsigned char* block, int out[2]) {
  out[0] = out[1] = 0;
  if (zjhost::enter("m6692", pair[0], pair[1])) return;
  if (block == nullptr) return;
  int o[4];
  // `memcpy` is used because a byte pointer needn't be aligned for ints.
  std::memcpy(o, block + zjhost::cam::kSrfdatOrientation, sizeof o);
  // Nonzero values become 1, so the differences below stay within -1 to 1.
  for (int& v : o) v = v != 0 ? 1 : 0;
  // Along the first count the cell runs from its corner at grid corner 1 to that at
  // grid corner 2; along the second, from corner 1 to the complement of corner 2.
  const int along_a[2] = {o[2] - o[0], o[3] - o[1]};
  // Orientation {1, 0, 1, 1} gives `along_a` = {0, 1} and `along_b` = {-1, 0}; the pair (0, 1)
  // then yields (-1, 0).
  const int along_b[2] = {1 - o[2] - o[0], 1 - o[3] - o[1]};
  // One step along one axis is accepted, in either sense; pairs such as (1, 1) or (0, 0) leave the
  // output at zero.
  const bool direction = (std::abs(pair[0]) == 1 && pair[1] == 0) || (pair[0] == 0 && std::abs(pair[1]) == 1);
  if (!direction) return;
  for (int k = 0; k < 2; ++k) out[k] = pair[0] * along_a[k] + pair[1] * along_b[k];
}

// ---------------------------------------------------------------------------
// Face evaluators of the region grid
// ---------------------------------------------------------------------------
namespace {
// Keyed by kernel face; the twelve numbers are four corner points in the order low-low, high u,
// high v, high-high.
std::map<int, std::array<double, 12>>& bilinear_faces() {
  static auto* m = new std::map<int, std::array<double, 12>>;
  return *m;
}
[[maybe_unused]] const bool kBilinearReset =
    (zjhost::register_reset_hook("kernel.bilinear_faces", [] { bilinear_faces().clear(); }), true);

void unit_normal(const double du[3], const double dv[3], double n[3]) {
  n[0] = du[1] * dv[2] - du[2] * dv[1];
  n[1] = du[2] * dv[0] - du[0] * dv[2];
  n[2] = du[0] * dv[1] - du[1] * dv[0];
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Parallel or vanishing derivatives give a zero normal instead of a division by zero.
  for (int k = 0; k < 3; ++k) n[k] = l > 0.0 ? n[k] / l : 0.0;
}

// The evaluator's point, derivatives and normal at (u, v); false when there is none.
bool evaluate(int evaluator, double u, double v, double out[12]) {
  // The box is u low, u high, v low, v high. Registered corners take precedence over the face's
  // surface, but they need a box of four values; otherwise the surface is evaluated.
  const std::vector<double> box = zjhost::kernel::face_box_of(evaluator);
  auto b = bilinear_faces().find(evaluator);
  if (b != bilinear_faces().end() && box.size() == 4) {
    const auto& c = b->second;
    const double wu = box[1] - box[0], wv = box[3] - box[2];
    // Maps u and v to fractions of the box: with u from 2 to 6, u = 3 gives s = 0.25. A side of
    // zero width gives 0.
    const double s = wu != 0.0 ? (u - box[0]) / wu : 0.0, t = wv != 0.0 ? (v - box[2]) / wv : 0.0;
    for (int k = 0; k < 3; ++k) {
      const double p00 = c[k], p10 = c[3 + k], p01 = c[6 + k], p11 = c[9 + k];
      out[k] = (1 - s) * (1 - t) * p00 + s * (1 - t) * p10 + (1 - s) * t * p01 + s * t * p11;
      // The corner differences are derivatives per unit of s; dividing by the width turns them
      // into derivatives per unit of u.
      out[3 + k] = wu != 0.0 ? ((1 - t) * (p10 - p00) + t * (p11 - p01)) / wu : 0.0;
      out[6 + k] = wv != 0.0 ? ((1 - s) * (p01 - p00) + s * (p11 - p10)) / wv : 0.0;
    }
    // `out` holds the point at 0, the u derivative at 3, the v derivative at 6 and the normal at
    // 9.
    unit_normal(out + 3, out + 6, out + 9);
    return true;
  }
  const zjhost::kernel::SurfaceShape* shape = zjhost::kernel::surface(zjhost::kernel::face_surface_of(evaluator));
  if (shape == nullptr) return false;
  zjhost::kernel::shape_evaluate(*shape, u, v, out);
  return true;
}

bool evaluator_box(int evaluator, double box[4]) {
  const std::vector<double> b = zjhost::kernel::face_box_of(evaluator);
  if (b.size() != 4) return false;
  for (std::size_t k = 0; k < 4; ++k) box[k] = b[k];
  return true;
}

double gap(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The best of 9 x 9 samples of the box.
void sample_start(int evaluator, const double box[4], const double point[3], double uv[2]) {
  // -1 marks that no sample has been taken yet, as a distance can't be negative.
  double best = -1.0, out[12];
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double u = box[0] + (box[1] - box[0]) * i / 8.0, v = box[2] + (box[3] - box[2]) * j / 8.0;
      // If the first evaluation fails, `uv` stays as the caller set it, which is why callers
      // preset the box's low corner.
      if (!evaluate(evaluator, u, v, out)) return;
      const double d = gap(out, point);
      // The strict comparison keeps the first of several equally near samples.
      if (best < 0.0 || d < best) best = d, uv[0] = u, uv[1] = v;
    }
}

// Gauss-Newton closest point from uv; true when it settles.
bool closest(int evaluator, const double point[3], double uv[2]) {
  // `uv` is both start and result. It isn't held inside the box, and it is changed even when the
  // search gives up.
  double out[12];
  for (int it = 0; it < 60; ++it) {
    if (!evaluate(evaluator, uv[0], uv[1], out)) return false;
    double r[3], a = 0, b = 0, c = 0, g0 = 0, g1 = 0;
    for (int k = 0; k < 3; ++k) {
      r[k] = out[k] - point[k];
      // a, b and c are the dot products of the derivatives, g0 and g1 those of the derivatives
      // with the offset from the point; together they form a 2 x 2 system for the step.
      a += out[3 + k] * out[3 + k];
      b += out[3 + k] * out[6 + k];
      c += out[6 + k] * out[6 + k];
      g0 += out[3 + k] * r[k];
      g1 += out[6 + k] * r[k];
    }
    const double det = a * c - b * b;
    // A determinant near zero means the derivatives are parallel or vanish, so no step can be
    // solved for.
    if (std::fabs(det) < 1e-30) return false;
    const double d0 = -(c * g0 - b * g1) / det, d1 = -(a * g1 - b * g0) / det;
    uv[0] += d0;
    uv[1] += d1;
    // The step size decides, not the distance, so a point that lies off the surface can settle
    // too.
    if (std::fabs(d0) + std::fabs(d1) < 1e-13) return true;
  }
  return false;
}

// A remapped surface's parameters (0..1) in its evaluator's box and back.
void to_box(const double box[4], const double unit[2], double uv[2]) {
  // With a side from 2 to 6, 0.25 becomes 3, and `from_box` turns 3 back into 0.25.
  uv[0] = box[0] + unit[0] * (box[1] - box[0]);
  uv[1] = box[2] + unit[1] * (box[3] - box[2]);
}
void from_box(const double box[4], const double uv[2], double unit[2]) {
  // A side of zero width has no inverse and gives 0.
  unit[0] = box[1] != box[0] ? (uv[0] - box[0]) / (box[1] - box[0]) : 0.0;
  unit[1] = box[3] != box[2] ? (uv[1] - box[2]) / (box[3] - box[2]) : 0.0;
}
}  // namespace

void zjhost::kernel::set_bilinear_face(int kernel_face, const double corners[12]) {
  std::array<double, 12> c{};
  std::copy(corners, corners + 12, c.begin());
  // Setting a face again replaces its corners; they last until the reset hook clears the map.
  bilinear_faces()[kernel_face] = c;
}

void evfse(const int* evaluator, const int* mode, const double uv[2], double out[12], int* error) {
  for (int k = 0; k < 12; ++k) out[k] = 0.0;
  *error = 1;
  if (auto st = zjhost::enter("evfse", *evaluator, *mode)) {
    *error = *st;
    return;
  }
  // Mode 7 is the one mode that evaluates; other modes leave zeros and error 1.
  if (*mode == 7 && evaluate(*evaluator, uv[0], uv[1], out)) *error = 0;
}

void em76c(const int* evaluator, const double point[3], double uv[2], int* error) {
  uv[0] = uv[1] = 0.0;
  *error = 1;
  if (auto st = zjhost::enter("em76c", *evaluator)) {
    *error = *st;
    return;
  }
  double box[4];
  if (!evaluator_box(*evaluator, box)) return;
  uv[0] = box[0];
  uv[1] = box[2];
  // The answer is the nearest of the 81 grid samples, not a refined closest point. With a side
  // from 0 to 8, that parameter is a whole number.
  sample_start(*evaluator, box, point, uv);
  *error = 0;
}

int remap_ftn_needed(const tag_t* face) {
  if (auto st = zjhost::enter("remap_ftn_needed", *face)) return *st;
  return REMAP_needed(*face, nullptr, 0) ? 1 : 0;
}

void remap_ftn_eval_surface_pt(const int surface[3], const double uv[2], double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("remap_ftn_eval_surface_pt", surface[0], uv[0], uv[1])) return;
  double at[2] = {uv[0], uv[1]}, box[4], out[12];
  // A nonzero third value means that `uv` runs from 0 to 1 and must be mapped into the box;
  // otherwise it is used directly.
  if (surface[2] != 0) {
    if (!evaluator_box(surface[0], box)) return;
    to_box(box, uv, at);
  }
  if (evaluate(surface[0], at[0], at[1], out)) std::copy(out, out + 3, point);
}

void remap_ftn_em76c(const int surface[3], const double point[3], double uv[2]) {
  uv[0] = uv[1] = 0.0;
  if (zjhost::enter("remap_ftn_em76c", surface[0])) return;
  double box[4], at[2] = {0.0, 0.0};
  if (!evaluator_box(surface[0], box)) return;
  at[0] = box[0];
  at[1] = box[2];
  sample_start(surface[0], box, point, at);
  // The sample is found in box parameters and returned as fractions from 0 to 1, the form
  // `remap_ftn_em70a` takes as its start.
  from_box(box, at, uv);
}

void remap_ftn_em70a(const int surface[3], const double point[3], double uv[2], int* status) {
  *status = 2;
  if (auto st = zjhost::enter("remap_ftn_em70a", surface[0])) {
    *status = *st;
    return;
  }
  double box[4], at[2];
  if (!evaluator_box(surface[0], box)) return;
  to_box(box, uv, at);
  // `uv` comes in as the starting guess. Status 1 means the search settled and 2 that it didn't;
  // past the box check, `uv` is overwritten in both cases.
  if (closest(surface[0], point, at)) *status = 1;
  from_box(box, at, uv);
}

void es7111(const tag_t* face, int* surface) {
  *surface = 0;
  if (zjhost::enter("es7111", *face)) return;
  const int kernel_face = es7010(face);
  // The surface stays 0 when the face has no kernel face.
  if (kernel_face != 0) *surface = zjhost::kernel::face_surface_of(kernel_face);
}

void es7114(const int* surface, int periodic[2], double period[2]) {
  periodic[0] = periodic[1] = 0;
  period[0] = period[1] = 0.0;
  if (zjhost::enter("es7114", *surface)) return;
  const zjhost::kernel::SurfaceShape* shape = zjhost::kernel::surface(*surface);
  if (shape == nullptr) return;
  for (int k = 0; k < 2; ++k)
    if (shape->bounds[2 * k] == KI_BOUND_PERIODIC) {
      periodic[k] = 1;
      // The period is the length of the parameter range, so a periodic direction from 1 to 5
      // reports 4; other directions keep 0.
      period[k] = shape->range[2 * k + 1] - shape->range[2 * k];
    }
}

void evdspc(const int* evaluator, const int* direction, const double* value, const double* from, const double* to) {
  zjhost::enter_j("evdspc", *evaluator, *direction, *value, *from, *to);
}
void remap_ftn_display_param_curve(const int surface[3], const int* direction, const double* value,
                                   const double* from, const double* to) {
  zjhost::enter_j("remap_ftn_display_param_curve", surface[0], *direction, *value, *from, *to);
}

int h306(const double a[3], const double b[3]) {
  if (auto st = zjhost::enter("h306")) return *st;
  // A distance equal to the tolerance still counts as the same point. Here the tolerance comes
  // from `EQ_ask_length_tolerance`; `h806` takes it from the caller.
  return gap(a, b) <= EQ_ask_length_tolerance() ? 1 : 0;
}
int h806(const double a[3], const double b[3], const double* tolerance) {
  if (auto st = zjhost::enter("h806")) return *st;
  return gap(a, b) <= *tolerance ? 1 : 0;
}
