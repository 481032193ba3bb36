// Machine-representation copy of pattern data: two record lists counted in bytes
// against their own sizes, the point data, the pattern header and the name list.
// Every field kind of the record lists goes through a bounded copy that stops at the
// list's limit; a status of 1 set at the limit ends a list as complete.
#include <algorithm>

#include "core/part_convert_rep.h"
#include "zjhost/files.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/cvp710";
constexpr int kHeaderLimit = 152;
constexpr int kNameHalfwords = 66;  // a name of 132 characters
constexpr int kAtLimit = 1;
constexpr int kCorrupted = 1;

// Count, limit and status of one pattern conversion.
struct PatternCopy {
  long long count = 0;
  long long limit = 0;
  int status = 0;
  int revision = 0;
  bool trace = false;
  bool odd = false;  // an odd number of bytes was written (single bytes are the only odd fields)
};
PatternCopy g;

// Sizes of the field kinds as they are counted.
constexpr int kSizeB = 1, kSizeS = 2, kSizeW = 4, kSizeF = 4, kSizeD = 8, kSizeC = 2, kSizeCW = 4, kSizeCL = 4;

void trace(const char* text) {
  if (g.trace) RDEBUG_print_message("%s", text);
}

// The bounded copy of a group: nothing once the status is set; status 1 at the limit;
// otherwise the count grows by the whole group and the elements are copied until one
// fails. A negative number of elements is bad data.
template <class Copy>
bool bounded(long long elements, int size, Copy copy_one) {
  if (g.status != 0) return false;
  if (elements < 0) {
    g.status = CVP_FAILED;
    return false;
  }
  if (g.count >= g.limit) {
    g.status = kAtLimit;
    return false;
  }
  g.count += elements * size;
  for (long long i = 0; i < elements && g.status == 0; ++i) copy_one(&g.status);
  return g.status == 0;
}

void copy_float(int* st) {
  float unused = 0;
  cvp507(&unused, st);
}

void copy_byte(int* st) {
  cvp_copy_byte(st);
  if (*st == 0) g.odd = !g.odd;
}

void cvp710_copy_bytes(long long n) { bounded(n, kSizeB, copy_byte); }
void cvp710_copy_shorts(long long n) { bounded(n, kSizeS, cvp501); }
void cvp710_copy_words(long long n) { bounded(n, kSizeW, cvp506); }
void cvp710_copy_floats(long long n) { bounded(n, kSizeF, copy_float); }
void cvp710_copy_doubles(long long n) { bounded(n, kSizeD, cvp504); }

// Counts: 0 when nothing was copied. A negative count is bad data.
int checked_count(int value) {
  if (value < 0 && g.status == 0) g.status = CVP_FAILED;
  return g.status == 0 ? value : 0;
}
int cvp710_copy_short_count() {
  int v = 0;
  bounded(1, kSizeC, [&v](int* st) { cvp505(&v, st); });
  return checked_count(g.status == 0 ? v : 0);
}
int cvp710_copy_wide_count() {
  int v = 0;
  bounded(1, kSizeCW, [&v](int* st) { cvp505(&v, st); });
  return checked_count(g.status == 0 ? v : 0);
}
int cvp710_copy_long_count() {
  int v = 0;
  bounded(1, kSizeCL, [&v](int* st) { cvp503(&v, st); });
  return checked_count(g.status == 0 ? v : 0);
}

int cvp710_copy_type_byte() {
  char c = 0;
  bounded(1, kSizeB, [&c](int* st) {
    int in = 0;
    int out = 0;
    cvp_ask_file_ids(&in, &out);
    fm1103(&in, &c, st);
    if (*st != 0) return;
    fm1203(&out, &c, st);
    if (*st > 0) *st = 0;
    if (*st == 0) g.odd = !g.odd;
  });
  return g.status == 0 ? static_cast<unsigned char>(c) : 0;
}

// Loops over counts from the file leave as soon as a copy set the status.
template <class Body>
void repeat(long long n, Body body) {
  for (long long i = 0; i < n && g.status == 0; ++i) body();
}

// "c × (3 B, 2 F)" and "c × (2 F, 3 B)".
void points_bf() {
  int c = cvp710_copy_short_count();
  repeat(c, [] {
    cvp710_copy_bytes(3);
    cvp710_copy_floats(2);
  });
}
void points_fb() {
  int c = cvp710_copy_short_count();
  repeat(c, [] {
    cvp710_copy_floats(2);
    cvp710_copy_bytes(3);
  });
}

// `n` times (6 F, 1 S, C x, k S), then the sum of the x as S.
void segments(long long n, int k) {
  long long sum = 0;
  repeat(n, [&] {
    cvp710_copy_floats(6);
    cvp710_copy_shorts(1);
    sum += cvp710_copy_short_count();
    cvp710_copy_shorts(k);
  });
  cvp710_copy_shorts(sum);
}

// `n` times (2 F, CW x, 7 S), then the sum of the x as S.
void curves(long long n) {
  long long sum = 0;
  repeat(n, [&] {
    cvp710_copy_floats(2);
    sum += cvp710_copy_wide_count();
    cvp710_copy_shorts(7);
  });
  cvp710_copy_shorts(sum);
}

void cvp710_convert_view_record() {
  const int r = g.revision;
  const int s = r >= 16 ? 6 : 4;
  const bool r11 = r >= 11;
  cvp710_copy_bytes(1);
  cvp710_copy_words(1);
  long long k[19] = {};
  auto pair = [&](int i) {
    cvp710_copy_words(1);
    k[i] = cvp710_copy_long_count();
  };
  pair(1);
  pair(2);
  if (r11) {
    pair(3);
    pair(4);
    pair(5);
  }
  pair(6);
  pair(7);
  if (r11) {
    pair(8);
    pair(9);
    pair(10);
  }
  pair(11);
  pair(12);
  pair(13);
  if (r11) {
    pair(14);
    pair(15);
  }
  pair(16);
  if (r11) {
    pair(17);
    pair(18);
  }
  cvp710_copy_floats(14);
  cvp710_copy_shorts(s);
  cvp710_copy_shorts(k[1] * s);
  cvp710_copy_floats(k[2] * 4);
  cvp710_copy_shorts(k[3] + (k[3] % 2));
  curves(k[4]);
  repeat(k[6], [&] {
    cvp710_copy_floats(3);
    cvp710_copy_shorts(s);
  });
  cvp710_copy_floats(k[7] * 2);
  cvp710_copy_shorts(k[8] + (k[8] % 2));
  curves(k[9]);
  repeat(k[11], [&] {
    cvp710_copy_floats(r >= 11 ? 10 : 7);
    cvp710_copy_shorts(r >= 16 ? 8 : 6);
  });
  cvp710_copy_shorts(k[12] * 3);
  cvp710_copy_bytes(k[13]);
  segments(k[15], r >= 16 ? 8 : 6);
  repeat(k[16], [&] {
    cvp710_copy_floats(r >= 11 ? 6 : 3);
    cvp710_copy_shorts(r >= 16 ? 6 : (r >= 11 ? 4 : 2));
  });
  segments(k[17], r >= 16 ? 8 : 6);
}

void record_71() {
  cvp710_copy_bytes(3);
  const int f1 = cvp710_copy_wide_count();
  const int f2 = cvp710_copy_wide_count();
  const int f3 = cvp710_copy_wide_count();
  const int f4 = cvp710_copy_wide_count();
  cvp710_copy_shorts(2);
  cvp710_copy_floats(2);
  cvp710_copy_words(1);
  cvp710_copy_floats(cvp710_copy_long_count());
  if (f4 == 0) return;
  if (f1 != 0) cvp710_copy_floats(4LL * cvp710_copy_long_count());
  if (f2 != 0) {
    cvp710_copy_floats(3LL * cvp710_copy_wide_count());
    cvp710_copy_floats(3LL * cvp710_copy_wide_count());
  }
  if (f3 != 0) {
    const int e = cvp710_copy_wide_count();
    repeat(e, [] {
      cvp710_copy_shorts(1);
      const int gcount = cvp710_copy_wide_count();
      repeat(gcount, [] {
        cvp710_copy_floats(3);
        cvp710_copy_floats(cvp710_copy_long_count());
      });
    });
  }
}

// Copies the fields of one record by its type; false for corrupted data (type 0).
bool record_fields(int type) {
  const int r = g.revision;
  switch (type) {
    case 0:
      return false;
    case 2:
      cvp710_copy_bytes(3);
      cvp710_copy_floats(3);
      break;
    case 3:
      cvp710_copy_bytes(3);
      cvp710_copy_floats(6);
      break;
    case 5:
      cvp710_copy_floats(4);
      cvp710_copy_floats(6);
      points_bf();
      break;
    case 6:
      cvp710_copy_bytes(1);
      cvp710_copy_floats(r <= 10 ? 11 : 5);
      cvp710_copy_floats(6);
      points_bf();
      break;
    case 8: {
      cvp710_copy_shorts(1);
      const int a = cvp710_copy_short_count();
      cvp710_copy_floats(2);
      cvp710_copy_floats(7LL * a);
      points_fb();
      break;
    }
    case 9: {
      const int a = cvp710_copy_short_count();
      const int b = cvp710_copy_short_count();
      cvp710_copy_shorts(1);
      cvp710_copy_floats(static_cast<long long>(a) + b);
      cvp710_copy_floats(4LL * a);
      points_fb();
      break;
    }
    case 25:
    case 26:
      cvp710_convert_view_record();
      break;
    case 71:
      record_71();
      break;
    default:
      break;
  }
  return true;
}

// One record list: 0 complete, 1 corrupted data met, or a negative copy status.
int convert_list() {
  g.status = 0;
  g.count = 0;
  g.limit = 1;
  g.limit = cvp710_copy_long_count();
  g.count = 0;
  if (g.status != 0) return g.status;
  if (g.trace) RDEBUG_print_message("filsiz: %lld", g.limit);
  int type = 0;
  while (true) {
    type = cvp710_copy_type_byte();
    if (g.status == kAtLimit || (g.status == 0 && g.count >= g.limit)) break;
    if (g.status != 0) return g.status;
    if (g.trace) RDEBUG_print_message("type: %d", type);
    if (!record_fields(type)) {
      ERROR_note(kSourceFile, __LINE__, "Corrupted pattern data with type 0");
      if (g.trace) ERROR_internal(kSourceFile, __LINE__, "Corrupted pattern data with type 0");
      return kCorrupted;
    }
    if (g.status == kAtLimit) break;
    if (g.status != 0) return g.status;
  }
  g.status = 0;
  return 0;
}

// The record list with its trace: entry, and the list's result at its end.
int convert() {
  trace("convert\n");
  const int result = convert_list();
  if (g.trace) RDEBUG_print_message("rt_code: %d", result);
  return result;
}

int copy_pattern_lists_and_header(int pattern_value, bool corrupted_fails) {
  if (g.trace) RDEBUG_print_message("revision %d", g.revision);
  for (int list = 0; list < 2; ++list) {
    const int result = convert();
    if (result == kCorrupted) return corrupted_fails ? CVP_FAILED : 0;
    if (result != 0) return result;
  }
  int st = 0;
  if (g.revision >= 11) {
    trace("Converting pattern point data");
    int points = 0;
    cvp505(&points, &st);
    if (st == 0 && points < 0) st = CVP_FAILED;
    for (long long i = 0; i < 3LL * points && st == 0; ++i) cvp504(&st);
    if (st != 0) return st;
  }
  trace("Converting the header\n");
  g.status = 0;
  g.count = 0;
  g.limit = kHeaderLimit;
  cvp710_copy_words(1);
  cvp710_copy_doubles(9);
  cvp710_copy_doubles(3);
  cvp710_copy_doubles(6);
  cvp710_copy_shorts(1);
  if (g.status < 0) return g.status;
  if (pattern_value >= 4) {
    int names = 0;
    cvp503(&names, &st);
    if (st == 0 && names < 0) st = CVP_FAILED;
    if (st != 0) return st;
    g.status = 0;
    cvp710_copy_words(names);
    if (g.status < 0) return g.status;
    for (long long i = 0; i < static_cast<long long>(names) * kNameHalfwords && st == 0; ++i) cvp502(&st);
    if (st != 0) return st;
  }
  return 0;
}

// The pattern data with its trace: entry, and the status at its end, whatever it is.
int copy_pattern_data(int pattern_value, bool corrupted_fails) {
  g = PatternCopy{};
  mach_ftn_get_revision(&g.revision);
  g.trace = MACH__checking_level >= 1 && RDEBUG_ask_flag("PAT") != 0;
  trace("cvp710\n");
  const int status = copy_pattern_lists_and_header(pattern_value, corrupted_fails);
  if (g.trace) RDEBUG_print_message("ier %d\n", status);
  return status;
}

}  // namespace

int cvp710(int* pattern_value) { return copy_pattern_data(*pattern_value, false); }

int cvp710_part_section(int pattern_value) { return copy_pattern_data(pattern_value, true); }

bool cvp710_wrote_odd_bytes() { return g.odd; }
