// Old post records of V8-era parameter sets: the old post record (21640704) becomes the
// packed post record, its values move to where later releases read them, its event
// words become events of the host's post routines, the event slots are renumbered and
// the bit fields repacked. Lathe and milling parameter sets have layouts of their own.
//
// Old records are taken whole into zeroed buffers of their documented sizes (see
// old_image.h): a short record reads as zeros past its end, and of a longer one the
// buffer holds the first words. Those past the buffer stay in the record where the record
// is written back or kept (the lathe set keeps 21640704); the milling set loses its old
// post record, and a log line names the words that go with it.
#include "cam_records/cam_post_v8.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "cam_records/cam_accessors.h"
#include "cam_records/cam_pset_layouts.h"
#include "cam_records/old_image.h"
#include "cam_records/post_boundaries.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using varnel::cam::OldImage;

constexpr const char* kSource = "varnel/no/ind/cam_post_v8";
constexpr int kParameterSetType = 107;
constexpr int kOldPostRecord = varnel::cam::kIntRangeCodeC;     // 21640704
constexpr int kLatheMovesRecord = varnel::cam::kIntRangeCodeB;  // 6566240
constexpr int kMillMovesRecord = 6566208;
constexpr std::size_t kLathePostBytes = 7040;
constexpr std::size_t kMillPostBytes = 3520;
constexpr std::size_t kLatheMovesBytes = 2240;
constexpr std::size_t kMillMovesBytes = 1120;
constexpr int kUnsetInt = -939;

enum class Layout { kLathe, kMill };

// The event kinds in the order of the pass, with the word offset of each kind's vector
// in the lathe and the milling layout (0: the layout has no such kind) and whether the
// words lie in the moves record (B or M) rather than in the post record.
struct EventWords {
  int kind;
  int lathe_word;
  bool lathe_moves;
  int mill_word;
  bool mill_moves;
};
constexpr EventWords kEventWords[] = {
    {10, 1, false, 1, false},    {7, 13, false, 13, false},    {11, 25, false, 25, false},  {6, 41, false, 41, false},
    {1, 57, false, 57, false},   {4, 93, false, 93, false},    {2, 109, false, 109, false}, {8, 125, false, 125, false},
    {5, 137, false, 137, false}, {13, 157, false, 157, false}, {14, 101, true, 161, true},  {3, 13, true, 17, true},
    {9, 0, false, 37, true},     {12, 0, false, 1, true}};

// The reals moved inside the post record (to, from): the sources lie in its first 624
// bytes, the targets past them.
struct RealMove {
  std::size_t to, from;
};
constexpr RealMove kRealMoves[] = {{672, 72},  {688, 104}, {704, 136},  {712, 144},  {720, 152},  {752, 160},
                                   {760, 168}, {768, 176}, {1888, 208}, {1904, 240}, {1920, 296}, {1936, 304}};

// Event kinds the split words choose, by their first set bit (0: no event).
constexpr int kLatheKind8[] = {14, 15, 8, 16};
constexpr int kMillKind8[] = {14, 15, 8, 16, 17, 18};
constexpr int kMillKind4[] = {20, 0, 22, 21, 4};

constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << n; }
bool has_bit(std::uint32_t word, int n) { return (word & bit(n)) != 0; }
std::uint32_t word_at(const OldImage& image, std::size_t byte) {
  return static_cast<std::uint32_t>(image.int_at(byte));
}
void set_word(OldImage* image, std::size_t byte, std::uint32_t value) { image->set_int(byte, static_cast<int>(value)); }
void set_bits(OldImage* image, std::size_t byte, std::uint32_t bits) {
  set_word(image, byte, word_at(*image, byte) | bits);
}
// Sum of two old ints as the old 32-bit words give it (wrapping, never undefined).
int wrapping_sum(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Copies `count` bits of `source` from `source_bit` into the word at `byte` from
// `target_bit`; bit 14 of the word is set too when `flagged`.
void copy_field(OldImage* image, std::size_t byte, int count, std::uint32_t source, int source_bit, int target_bit,
                bool flagged) {
  std::uint32_t word = word_at(*image, byte);
  mbt_copy_bits(count, source, source_bit, &word, target_bit);
  if (flagged) word |= bit(14);
  set_word(image, byte, word);
}

// The post words both layouts split the same way: bits 0..4 of p to 936, 5..11 to 940
// and 12..14 to 860, bits 0..13 of q to 932 (bit 0 of 856 from its bit 14), bit 14 of
// each from bits 0, 1, 3 and 2 of the flag word.
void split_post_words(OldImage* a, std::uint32_t p, std::uint32_t q, std::uint32_t flags) {
  copy_field(a, 936, 5, p, 0, 0, has_bit(flags, 0));
  copy_field(a, 940, 7, p, 5, 0, has_bit(flags, 1));
  copy_field(a, 932, 14, q, 0, 0, has_bit(flags, 2));
  if (has_bit(q, 14)) set_bits(a, 856, bit(0));
  copy_field(a, 860, 3, p, 12, 0, has_bit(flags, 3));
}

// The event kind a table takes from the first of its bits set in `word`; 0 when none.
template <std::size_t N>
int kind_by_first_bit(const int (&kinds)[N], std::uint32_t word) {
  for (std::size_t k = 0; k < N; ++k)
    if (has_bit(word, static_cast<int>(k))) return kinds[k];
  return 0;
}

// Copies `count` ints from byte `from` to byte `to` of the image.
void copy_ints(OldImage* image, std::size_t to, std::size_t from, int count) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
    image->set_int(to + 4 * k, image->int_at(from + 4 * k));
}
void copy_ints(OldImage* to_image, std::size_t to, const OldImage& from_image, std::size_t from, int count) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
    to_image->set_int(to + 4 * k, from_image.int_at(from + 4 * k));
}

// Clears the bytes of each range (first and last byte).
void clear_ranges(OldImage* a, std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  for (const auto& r : ranges) a->clear(r.first, r.second);
}

// The twelve real moves, from a copy of the sources (the words as they stand).
void move_reals(OldImage* a) {
  int old[sizeof kRealMoves / sizeof kRealMoves[0]][2];
  for (std::size_t k = 0; k < sizeof kRealMoves / sizeof kRealMoves[0]; ++k) {
    old[k][0] = a->int_at(kRealMoves[k].from);
    old[k][1] = a->int_at(kRealMoves[k].from + 4);
  }
  for (std::size_t k = 0; k < sizeof kRealMoves / sizeof kRealMoves[0]; ++k) {
    a->set_int(kRealMoves[k].to, old[k][0]);
    a->set_int(kRealMoves[k].to + 4, old[k][1]);
  }
}

// Records an event; when every slot is taken and flag 1 is set, the first slot holding
// an event without flag 1 is freed for it. Without such a slot the event stays
// unrecorded.
void record_event(int kind, int flag1, int flag2, const double vector[3]) {
  const int record = 1;
  int status = 0;
  ump080(&record, &kind, &flag1, &flag2, vector, &status);
  if (status != 2 || flag1 != 1) return;
  for (int slot = 1; slot <= zjhost::cam::kEventSlots; ++slot) {
    int used = 0, flag = 0, value = 0;
    double reals[3] = {};
    ump081(&slot, &used, &flag, &value, reals);
    if (used != 1 || flag != 0) continue;
    const int release = 0, zero = 0;
    ump080(&release, &slot, &zero, &zero, reals, &status);
    ump080(&record, &kind, &flag1, &flag2, vector, &status);
    return;
  }
}

// The common event pass: each kind's vector is read from its record image and cleared
// there, and the event is recorded under its flags. `split8` and `split4` are the saved
// words that choose the kinds recorded for kinds 8 and 4.
void event_pass(Layout layout, OldImage* a, OldImage* moves, std::uint32_t split8, std::uint32_t split4) {
  const bool lathe = layout == Layout::kLathe;
  const std::size_t unit = lathe ? 8 : 4;
  const double tolerance = EQ_ask_length_tolerance();
  for (const EventWords& e : kEventWords) {
    const int w = lathe ? e.lathe_word : e.mill_word;
    if (w == 0) continue;
    OldImage* x = (lathe ? e.lathe_moves : e.mill_moves) ? moves : a;
    const int k = e.kind;
    const int b = k < 9 ? 2 * k - 2 : 2 * k - 18;
    const std::uint32_t flags = word_at(*a, lathe ? (k <= 8 ? 1768 : 1776) : (k <= 8 ? 884 : 888));
    const std::size_t at = static_cast<std::size_t>(w);
    double vector[3] = {x->real_at((at + 1) * unit), x->real_at((at + 3) * unit), x->real_at((at + 5) * unit)};
    x->clear((at - 1) * unit, (at - 1) * unit + (lathe ? 48 : 24) - 4);
    const int flag1 = has_bit(flags, b) ? 1 : 0, flag2 = has_bit(flags, b + 1) ? 1 : 0;
    double magnitude = 0.0, unit_vector[3] = {};
    VEC3_unitize(vector, tolerance, &magnitude, unit_vector);
    const bool unitized = magnitude > tolerance;
    if (flag1 != 1 && !unitized) continue;
    int kind = k;
    if (k == 13) kind = 30;
    if (k == 14) kind = 31;
    if (k == 8) kind = lathe ? kind_by_first_bit(kLatheKind8, split8) : kind_by_first_bit(kMillKind8, split8);
    if (k == 4 && !lathe) kind = kind_by_first_bit(kMillKind4, split4);
    if (kind == 0) continue;
    record_event(kind, flag1, flag2, unitized ? unit_vector : vector);
  }
}

// One group of event slots: the slot number at `base` is handed on to the targets whose
// test holds, in order; then every int of the `count` from byte 2096 above the base
// number, other than those at the positions (1-based) kept, moves up by one less than
// the number of slots handed out.
struct SlotTarget {
  bool taken;
  std::size_t byte;
};
void renumber_slots(OldImage* a, std::size_t base, std::initializer_list<SlotTarget> targets, int count,
                    bool (*kept)(int position)) {
  const int first = a->int_at(base);
  if (first == 0) return;
  int n = 0;
  for (const SlotTarget& t : targets) {
    if (t.taken) {
      a->set_int(t.byte, wrapping_sum(first, n));
      ++n;
    } else if (t.byte == base) {
      a->set_int(base, 0);
    }
  }
  for (int position = 1; position <= count; ++position) {
    if (kept(position)) continue;
    const std::size_t byte = 2096 + 4 * static_cast<std::size_t>(position - 1);
    if (a->int_at(byte) > first) a->set_int(byte, wrapping_sum(a->int_at(byte), n - 1));
  }
}

// The print entries of the post block: the print code 802 becomes 806.
void renumber_print_codes() {
  zjhost::GlobalBlock& postp = *zjhost::block("postp");
  constexpr std::size_t kFirstEntry = 26 * 4, kEntryBytes = 36 * 4, kImageBytes = 3708;
  const std::size_t end = postp.size() < kImageBytes ? postp.size() : kImageBytes;
  for (std::size_t at = kFirstEntry; at + kEntryBytes <= end; at += kEntryBytes) {
    if (postp.get_int(at) == 0) break;
    if (postp.get_int(at + 4) == 802) postp.set_int(at + 4, 806);
  }
}

bool is_lathe_subtype(int s) { return s == 13 || (s >= 300 && s <= 399) || s == 461; }
bool is_mill_subtype(int s) { return s == 11 || (s >= 100 && s <= 299) || (s >= 400 && s != 461); }

}  // namespace

void cam_fix_lathe_post_record(tag_t pset) {
  OldImage a(kLathePostBytes);
  if (!a.read(pset, kOldPostRecord)) return;
  OldImage b(kLatheMovesBytes);
  b.read(pset, kLatheMovesRecord);
  ump061(&pset);
  renumber_print_codes();
  move_reals(&a);
  copy_ints(&b, 800, a, 1344, 12);
  clear_ranges(&a, {{288, 303}, {416, 431}, {544, 639}, {832, 847}, {960, 975}, {1184, 1215}});
  const auto c = static_cast<std::uint32_t>(varnel::saturating_int(a.real_at(1856)));
  a.set_real(1800, 0.0);
  a.set_real(1856, 0.0);
  event_pass(Layout::kLathe, &a, &b, c, 0);

  copy_ints(&a, 2096, 1648, 10);
  copy_ints(&a, 2192, 1728, 2);
  a.clear(1648, 1695);
  const auto d = static_cast<std::uint32_t>(varnel::saturating_int(a.real_at(1808)));
  const auto v = static_cast<std::uint32_t>(varnel::saturating_int(a.real_at(1816)));
  a.set_real(1808, 0.0);
  copy_field(&a, 908, 6, v, 3, 0, has_bit(d, 1));

  const auto e = static_cast<std::uint32_t>(varnel::saturating_int(a.real_at(1864)));
  const auto p = static_cast<std::uint32_t>(varnel::saturating_int(a.real_at(1872)));
  const auto q = static_cast<std::uint32_t>(varnel::saturating_int(a.real_at(1880)));
  a.clear(1864, 1875);
  split_post_words(&a, p, q, e);

  // Event slots: the numbers at 2128 and 2132 move one slot on.
  a.set_int(2136, a.int_at(2132));
  a.set_int(2132, a.int_at(2128));
  a.set_int(2128, 0);
  renumber_slots(&a, 2124,
                 {{a.int_at(936) != 0, 2148},
                  {a.int_at(940) != 0, 2152},
                  {wrapping_sum(a.int_at(932), a.int_at(856)) != 0, 2124},
                  {a.int_at(860) != 0, 2156}},
                 26, [](int position) { return position == 8 || (position >= 12 && position <= 24); });

  cam_add_packed_record(&pset, a.words());
  b.write_back(pset, kLatheMovesRecord);
  cam_write_pprint_attributes(pset);
}

void cam_fix_mill_post_record(tag_t pset) {
  OldImage a(kMillPostBytes);
  if (!a.read(pset, kOldPostRecord)) return;
  OldImage m(kMillMovesBytes);
  m.read(pset, kMillMovesRecord);
  ump061(&pset);
  move_reals(&a);
  copy_ints(&m, 640, a, 672, 12);
  clear_ranges(&a, {{144, 159}, {208, 223}, {272, 367}, {416, 431}, {480, 495}, {592, 623}});
  const std::uint32_t g = word_at(a, 900), h = word_at(a, 928);
  a.set_int(900, 0);
  a.set_int(928, 0);
  event_pass(Layout::kMill, &a, &m, h, g);

  copy_ints(&a, 2096, 824, 12);
  copy_ints(&a, 2212, 872, 2);
  a.clear(824, 879);

  const std::uint32_t x = word_at(a, 904), v = word_at(a, 908), y = word_at(m, 328);
  a.clear(904, 911);
  copy_field(&a, 908, 3, v, 0, 0, has_bit(x, 0));
  if (has_bit(x, 2)) set_bits(&m, 336, bit(1) | bit(14));
  if (m.int_at(320) != kUnsetInt) set_bits(&m, 332, bit(0));
  if (has_bit(x, 3)) set_bits(&m, 332, bit(14));
  std::uint32_t z = 0;
  mbt_copy_bits(16, word_at(m, 380), 0, &z, 0);
  mbt_copy_bits(16, word_at(m, 376), 16, &z, 16);
  if (static_cast<int>(z) != kUnsetInt) set_bits(&m, 328, bit(0));
  if (has_bit(x, 4)) set_bits(&m, 328, bit(14));
  copy_field(&m, 328, 3, v, 9, 1, false);

  const std::uint32_t x2 = word_at(a, 932), p = word_at(a, 936), q = word_at(a, 940);
  a.clear(932, 943);
  split_post_words(&a, p, q, x2);
  copy_field(&m, 340, 10, y, 0, 0, has_bit(x2, 4));
  copy_field(&m, 344, 3, y, 10, 0, has_bit(x2, 5));

  renumber_slots(
      &a, 2108,
      {{a.int_at(908) != 0, 2172}, {m.int_at(336) != 0, 2180}, {m.int_at(332) != 0, 2176}, {m.int_at(328) != 0, 2108}},
      31, [](int position) { return position == 4 || (position >= 20 && position <= 29); });
  renumber_slots(&a, 2124,
                 {{a.int_at(936) != 0, 2148},
                  {a.int_at(940) != 0, 2152},
                  {wrapping_sum(a.int_at(932), a.int_at(856)) != 0, 2124},
                  {a.int_at(860) != 0, 2156},
                  {m.int_at(340) != 0, 2160},
                  {m.int_at(344) != 0, 2164}},
                 31, [](int position) { return position == 8 || (position >= 13 && position <= 19); });

  cam_add_packed_record(&pset, a.words());
  // The old post record goes once the packed record holds it, so a failure before
  // leaves it in place.
  const int code = kOldPostRecord, first = 1, one = 1;
  rm222(&pset, &code, &first, &one);
  if (a.words_past_buffer() > 0)
    ERROR_lprintf("cam_fix_mill_post_record: parameter set %u: %d words of its old post record past byte %d dropped\n",
                  pset, a.words_past_buffer(), static_cast<int>(kMillPostBytes));
  m.write_back(pset, kMillMovesRecord);
  cam_write_pprint_attributes(pset);
}

void cam_fix_pset_blocks_v8() {
  try {
    const int type = kParameterSetType;
    for (tag_t pset = NULL_TAG; es0064(&type, &pset) != NULL_TAG;) {
      int one = 1, header[4] = {}, error = 0;
      et0731(&pset, &one, header, &error);
      // A set saved without its header record goes by its entity subtype.
      const int subtype = error == 0 ? header[2] : RM_ask_entity_subtype(pset);
      if (is_lathe_subtype(subtype))
        cam_fix_lathe_post_record(pset);
      else if (is_mill_subtype(subtype))
        cam_fix_mill_post_record(pset);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}
