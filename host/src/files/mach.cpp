// Machine representations of the host and the field copies between two halfword
// files (cvp1 int 0 the input, int 1 the output).
#include <cstring>

#include "files_internal.h"
#include "zjhost/files.h"
#include "zjhost/system.h"

namespace {

// Copies numeric fields from one open file to another, converting their bytes between machine
// representations on the way. The encode and decode functions pass each value through a 64-bit
// integer, steered by the Rep row found for an id. copy_field joins the parts: it finds both files
// through cvp1, reads, decodes with the source representation, encodes with the destination one
// and writes. Source and destination live in one process-wide MachState, so set them before
// copying. cvp502 and cvp_copy_byte move bytes unconverted, though cvp502 still needs two known
// representations.
struct MachState {
  int source = MACH_REP_LOCAL;
  int dest = MACH_REP_LOCAL;
  int conversion = 0;
  int revision = 0;
};

// Built on first use, so the state exists whichever caller comes first; the reset hook at the end
// of the file assigns defaults to this same object.
MachState& mach() {
  static MachState m;
  return m;
}

// byte_order applies to integers and reals alike, while halves_swapped is consulted for F32 and
// F64 values and ignored by the integer functions.
struct Rep {
  int id;
  int byte_order;  // 0 little, 1 big
  bool halves_swapped;
};

// Returns a pointer into a static table, so it stays valid after the call. An id outside the table
// gives null, which callers turn into false or -1.
const Rep* rep_of(int id) {
  static const Rep reps[] = {{MACH_REP_LOCAL, 0, false}, {MACH_REP_BIG_ENDIAN, 1, false}, {MACH_REP_FOREIGN, 1, true}};
  for (const Rep& r : reps) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// The value's bytes as a little-endian number of n bytes.
void put_le(std::uint64_t v, unsigned char* out, int n) {
  // Shifting makes the result independent of the processor's own order: 0x1234 with n = 2 gives 34
  // 12. Bits above n bytes are dropped.
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint64_t get_le(const unsigned char* in, int n) {
  std::uint64_t v = 0;
  // The byte is widened before the shift because shifting a plain int by 32 or more, as an 8-byte
  // value needs, is undefined.
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return v;
}
// n bytes of a value in the representation's byte order.
void put_ordered(const Rep& r, std::uint64_t v, unsigned char* out, int n) {
  put_le(v, out, n);
  if (r.byte_order == 1) {
    // Exchanging n / 2 pairs from the outside in reverses the little-endian bytes into big-endian
    // order.
    for (int i = 0; i < n / 2; ++i) std::swap(out[i], out[n - 1 - i]);
  }
}
std::uint64_t get_ordered(const Rep& r, const unsigned char* in, int n) {
  // The reversal works on a copy so the caller's input stays as it was; n must not exceed 8.
  unsigned char tmp[8];
  std::memcpy(tmp, in, static_cast<std::size_t>(n));
  if (r.byte_order == 1) {
    for (int i = 0; i < n / 2; ++i) std::swap(tmp[i], tmp[n - 1 - i]);
  }
  return get_le(tmp, n);
}
// Swaps the two halves of an n-byte value (the old real format of representation 4).
std::uint64_t swap_halves(std::uint64_t v, int n) {
  // Half the value is 4 * n bits: for n = 4 that is 16, the mask is 0xFFFF, and 0x11223344 becomes
  // 0x33441122. A second swap restores the value, so encoding and decoding share this function.
  int half = 4 * n;
  std::uint64_t mask = (std::uint64_t{1} << half) - 1;
  return ((v & mask) << half) | ((v >> half) & mask);
}

}  // namespace

namespace zjhost::files {

bool rep_known(int rep) { return rep_of(rep) != nullptr; }

// The -1 for an unknown id lies outside the two real orders, which lets source_swapped tell it
// apart.
int rep_byte_order(int rep) {
  const Rep* r = rep_of(rep);
  return r ? r->byte_order : -1;
}

bool encode_i16(int rep, std::int16_t v, unsigned char out[2]) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  put_ordered(*r, static_cast<std::uint16_t>(v), out, 2);
  return true;
}

bool encode_i32(int rep, std::int32_t v, unsigned char out[4]) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  auto u = static_cast<std::uint32_t>(v);
  // The high halfword goes first in every representation; just the bytes inside a halfword follow
  // the byte order. 0x01020304 is written as 02 01 04 03 locally and as 01 02 03 04 in big-endian
  // form.
  put_ordered(*r, u >> 16, out, 2);
  put_ordered(*r, u & 0xFFFF, out + 2, 2);
  return true;
}

bool encode_f32(int rep, float v, unsigned char out[4]) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  std::uint64_t w = bits;
  // Halves are exchanged before the bytes are ordered. 1.0f has the bits 0x3F800000, which become
  // 0x00003F80 and are written as 00 00 3F 80 for MACH_REP_FOREIGN.
  if (r->halves_swapped) w = swap_halves(w, 4);
  put_ordered(*r, w, out, 4);
  return true;
}

bool encode_f64(int rep, double v, unsigned char out[8]) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  // Here the exchanged halves are 32 bits wide, so the foreign form of 1.0 is 00 00 00 00 3F F0 00
  // 00.
  if (r->halves_swapped) bits = swap_halves(bits, 8);
  put_ordered(*r, bits, out, 8);
  return true;
}

// As in the other decoders, an unknown representation returns false and leaves *v unchanged.
bool decode_i16(int rep, const unsigned char in[2], std::int16_t* v) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  *v = static_cast<std::int16_t>(static_cast<std::uint16_t>(get_ordered(*r, in, 2)));
  return true;
}

bool decode_i32(int rep, const unsigned char in[4], std::int32_t* v) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  // Both halfwords are kept unsigned so that shifting the high one into place cannot overflow a
  // signed int; the sign appears in the final cast.
  auto hi = static_cast<std::uint32_t>(get_ordered(*r, in, 2));
  auto lo = static_cast<std::uint32_t>(get_ordered(*r, in + 2, 2));
  *v = static_cast<std::int32_t>((hi << 16) | lo);
  return true;
}

bool decode_f32(int rep, const unsigned char in[4], float* v) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  std::uint64_t w = get_ordered(*r, in, 4);
  // Undoes encode_f32 in reverse order: the bytes were ordered last there, so they are restored
  // first here.
  if (r->halves_swapped) w = swap_halves(w, 4);
  auto bits = static_cast<std::uint32_t>(w);
  std::memcpy(v, &bits, 4);
  return true;
}

bool decode_f64(int rep, const unsigned char in[8], double* v) {
  const Rep* r = rep_of(rep);
  if (!r) return false;
  std::uint64_t bits = get_ordered(*r, in, 8);
  if (r->halves_swapped) bits = swap_halves(bits, 8);
  std::memcpy(v, &bits, 8);
  return true;
}

namespace detail {
int source_rep() { return mach().source; }
int dest_rep() { return mach().dest; }
}  // namespace detail

}  // namespace zjhost::files

// ---------------------------------------------------------------------------
// Representation state
// ---------------------------------------------------------------------------
void mach_ftn_get_source(int* rep) {
  zjhost::enter("mach_ftn_get_source");
  if (rep) *rep = mach().source;
}

void mach_ftn_set_source(const int* rep) {
  zjhost::enter("mach_ftn_set_source", rep);
  // The id is stored unchecked. copy_field reports an unknown one as FM_STATUS_BAD_REPRESENTATION,
  // and source_swapped treats it as needing no swap.
  if (rep) mach().source = *rep;
}

void mach_ftn_get_dest(int* rep) {
  zjhost::enter("mach_ftn_get_dest");
  if (rep) *rep = mach().dest;
}

void mach_ftn_set_dest(const int* rep) {
  zjhost::enter("mach_ftn_set_dest", rep);
  if (rep) mach().dest = *rep;
}

void mach_ftn_local(int* rep) {
  zjhost::enter("mach_ftn_local");
  if (rep) *rep = MACH_REP_LOCAL;
}

// Call this after both representations are set: the flag is a snapshot of whether they differ and
// does not follow later changes. copy_field does not read it.
void mach_ftn_set_conversion(int* conversion) {
  if (auto st = zjhost::enter("mach_ftn_set_conversion")) {
    // A status from enter is returned through the conversion argument, and the stored flag keeps
    // its old value.
    if (conversion) *conversion = *st;
    return;
  }
  mach().conversion = mach().source != mach().dest ? 1 : 0;
  if (conversion) *conversion = mach().conversion;
}

void mach_ftn_set_revision(const int* revision) {
  zjhost::enter("mach_ftn_set_revision", revision);
  if (revision) mach().revision = *revision;
}

void mach_ftn_get_revision(int* revision) {
  zjhost::enter("mach_ftn_get_revision");
  if (revision) *revision = mach().revision;
}

namespace {
bool source_swapped() {
  int order = zjhost::files::rep_byte_order(mach().source);
  return order >= 0 && order != MACH_ask_local_byte_order();
}
std::int16_t swap16(std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  // The shift runs in int, so 0x1234 first gives 0x123412; the cast to 16 bits trims it to 0x3412.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}
}  // namespace

std::int16_t MACH_convert_short(std::int16_t value) {
  zjhost::enter("MACH_convert_short", static_cast<int>(value));
  return source_swapped() ? swap16(value) : value;
}

void MACH_convert_shorts(int count, std::int16_t* values) {
  zjhost::enter("MACH_convert_shorts", count);
  // The byte order is asked once for the whole array, and not at all when there is nothing to
  // convert.
  if (values == nullptr || count <= 0 || !source_swapped()) return;
  for (int i = 0; i < count; ++i) values[i] = swap16(values[i]);
}

int MACH_ask_local_byte_order() {
  zjhost::enter("MACH_ask_local_byte_order");
  // Must agree with the byte_order of the MACH_REP_LOCAL row in rep_of, since source_swapped
  // compares the two.
  return 0;
}

// Writes four ints, so the caller's array needs room for them.
void MACH_ask_local_representation(int* rep) {
  zjhost::enter("MACH_ask_local_representation");
  if (rep == nullptr) return;
  rep[0] = MACH_REP_LOCAL;
  rep[1] = 0;
  rep[2] = 1;
  rep[3] = 0;
}

// ---------------------------------------------------------------------------
// Field copies
// ---------------------------------------------------------------------------
namespace {

using zjhost::files::detail::OpenFile;

// The order of the enumerators is the index into sizes in copy_field; change both together.
enum class Field { I16, I32, F32, F64, Raw2 };

// Index 1 is read at byte offset sizeof(int) of the block. A missing block gives -1 as the id.
int cvp_id(int index) {
  zjhost::GlobalBlock* b = zjhost::block("cvp1");
  return b ? b->get_int(static_cast<std::size_t>(index) * sizeof(int)) : -1;
}

// Reads one field from the input in the source representation and writes it to the
// output in the destination representation; the value in local form out.
void copy_field(Field kind, double* value, int* status) {
  OpenFile* in = zjhost::files::detail::find(cvp_id(zjhost::files::kCvpInputId));
  OpenFile* out = zjhost::files::detail::find(cvp_id(zjhost::files::kCvpOutputId));
  if (!in || !out) {
    *status = FM_STATUS_BAD_ID;
    return;
  }
  int src = mach().source;
  int dst = mach().dest;
  // Checked before reading, so a bad representation consumes no input. It also lets the encode and
  // decode results below go untested.
  if (!zjhost::files::rep_known(src) || !zjhost::files::rep_known(dst)) {
    *status = FM_STATUS_BAD_REPRESENTATION;
    return;
  }
  static const int sizes[] = {2, 4, 4, 8, 2};
  int n = sizes[static_cast<int>(kind)];
  unsigned char bytes[8];
  zjhost::files::detail::read_bytes(*in, bytes, static_cast<std::size_t>(n), status);
  // A failed read returns before the write, so the output file gets nothing.
  if (*status != 0) return;
  unsigned char outb[8];
  // A double holds any 32-bit integer or float exactly, so one variable serves these kinds without
  // loss. It stays 0 for Raw2.
  double v = 0;
  switch (kind) {
    case Field::I16: {
      std::int16_t x = 0;
      zjhost::files::decode_i16(src, bytes, &x);
      zjhost::files::encode_i16(dst, x, outb);
      v = x;
      break;
    }
    case Field::I32: {
      std::int32_t x = 0;
      zjhost::files::decode_i32(src, bytes, &x);
      zjhost::files::encode_i32(dst, x, outb);
      v = x;
      break;
    }
    case Field::F32: {
      float x = 0;
      zjhost::files::decode_f32(src, bytes, &x);
      zjhost::files::encode_f32(dst, x, outb);
      v = x;
      break;
    }
    case Field::F64: {
      double x = 0;
      zjhost::files::decode_f64(src, bytes, &x);
      zjhost::files::encode_f64(dst, x, outb);
      v = x;
      break;
    }
    case Field::Raw2:
      std::memcpy(outb, bytes, 2);
      break;
  }
  zjhost::files::detail::write_bytes(*out, outb, static_cast<std::size_t>(n), status);
  // The caller's value is set after a successful write, so a failed copy leaves it unchanged. Null
  // means that the value is not wanted.
  if (*status == 0 && value) *value = v;
}

}  // namespace

void cvp501(int* status) {
  if (auto st = zjhost::enter("cvp501")) { *status = *st; return; }
  copy_field(Field::I16, nullptr, status);
}

void cvp505(int* value, int* status) {
  if (auto st = zjhost::enter("cvp505")) { *status = *st; return; }
  double v = 0;
  copy_field(Field::I16, &v, status);
  // The test on status keeps *value untouched after a failure, when v is still 0.
  if (*status == 0 && value) *value = static_cast<int>(v);
}

void cvp502(int* status) {
  if (auto st = zjhost::enter("cvp502")) { *status = *st; return; }
  copy_field(Field::Raw2, nullptr, status);
}

void cvp503(int* value, int* status) {
  if (auto st = zjhost::enter("cvp503")) { *status = *st; return; }
  double v = 0;
  copy_field(Field::I32, &v, status);
  if (*status == 0 && value) *value = static_cast<int>(v);
}

void cvp506(int* status) {
  if (auto st = zjhost::enter("cvp506")) { *status = *st; return; }
  copy_field(Field::I32, nullptr, status);
}

void cvp507(float* value, int* status) {
  if (auto st = zjhost::enter("cvp507")) { *status = *st; return; }
  double v = 0;
  copy_field(Field::F32, &v, status);
  if (*status == 0 && value) *value = static_cast<float>(v);
}

void cvp504(int* status) {
  if (auto st = zjhost::enter("cvp504")) { *status = *st; return; }
  copy_field(Field::F64, nullptr, status);
}

void cvp_copy_byte(int* status) {
  if (auto st = zjhost::enter("cvp_copy_byte")) { *status = *st; return; }
  int in = cvp_id(zjhost::files::kCvpInputId);
  int out = cvp_id(zjhost::files::kCvpOutputId);
  char c = 0;
  fm1103(&in, &c, status);
  // Any nonzero read status ends the copy, positive ones included, whereas the write below accepts
  // positive ones.
  if (*status != 0) return;
  fm1203(&out, &c, status);
  // A positive write status is turned into 0, so callers see a nonzero status from the write just
  // when it is negative.
  if (*status > 0) *status = 0;
}

namespace {
// The constructor of the static object registers the hook during start-up, without a call from
// elsewhere. A reset brings back local representations and zero conversion and revision.
struct RegisterMachReset {
  RegisterMachReset() {
    zjhost::register_reset_hook("mach", [] { mach() = MachState{}; });
  }
} register_mach_reset;
}  // namespace
