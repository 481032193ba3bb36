// Reader of QBX FEM data files: paged files of 16-bit halfwords (big-endian), an
// index of 32-halfword record entries and chains of data blocks. It holds the whole
// reader state but never opens a file: the header state is the one the host's FEM
// module loaded with the part (block "qbxhdr"); without one every read fails and
// the descriptor readers report "Error Reading QBX File  ".
//
// Layout (halfword addresses from 1):
//   index entry: header (6 halfwords, the first -1 for an empty slot, then five
//   attributes); next record of the kind (32-bit, high halfword first); item count
//   (32-bit); the address of the first block of item kinds 1 to 11 (32-bit each).
//   block: link (32-bit, 0 ends the chain), data length in halfwords (32-bit), data.
//   element records (kind 3): item 1 the name (12 characters), item 2 the integers
//   shape code, node-template index and five masks.
//   load records (kinds 4, 5, 7): item 1 the name (40 characters), item 2 the
//   integers application kind (3 edge, 4 face), direction mode, value position,
//   enabled code, the vector, real and integer counts, then k, f and g of the
//   component flags.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app_modules/fem.h"
#include "support/support.h"
#include "zjhost/fem.h"
#include "zjhost/system.h"

namespace vf = varnel::fem;

namespace {

constexpr int kOk = 0;
constexpr int kTooLong = 96;
constexpr int kChainEnded = 97;
constexpr int kEmptySlot = 98;
constexpr int kNoRecord = 99;
constexpr int kEndOfFile = -23;
constexpr int kEntryHalfwords = 32;
constexpr int kBlocksPer512 = 10;  // 512-byte blocks per page
constexpr int kPageBytes = vf::kQbxPageHalfwords * 2;
constexpr int kCounterWrap = 32000;
constexpr const char kErrorText[] = "Error Reading QBX File  ";
constexpr int kErrorLength = 24;

struct Slot {
  bool dirty = false;
  int first_page = 0;
  int page_count = 0;
  int stamp = 0;
  std::vector<unsigned char> bytes = std::vector<unsigned char>(static_cast<std::size_t>(vf::kQbxSlotPages) * kPageBytes);
};

struct Cursor {
  int kind = 0;
  int record = 0;
  int position = 0;  // 0: unset
};

struct Reader {
  vf::QbxHeader header;
  bool loaded = false;
  int host_loads = 0;  // the host's count of loads when this state was taken
  Slot slots[vf::kQbxSlots];
  int counter = 0;
  Cursor element;
  Cursor load;
};

Reader& reader() {
  static auto* r = new Reader;
  return *r;
}

[[maybe_unused]] const bool kReaderReset = (zjhost::register_reset_hook("varnel qbx reader", &vf::qbx_reset), true);

namespace qh = zjhost::fem::qbxhdr;

int host_loads() {
  const zjhost::GlobalBlock* b = zjhost::block("qbxhdr");
  return b == nullptr ? 0 : b->get_int(qh::kLoads);
}

// The header state the host's FEM module loaded with the part read (block "qbxhdr"):
// once the host has loaded since the reader took its state, the reader takes the new
// one with an empty page cache and no cursors.
void take_host_state() {
  const zjhost::GlobalBlock* b = zjhost::block("qbxhdr");
  if (b == nullptr || b->get_int(qh::kLoads) == reader().host_loads) return;
  Reader& r = reader();
  r = Reader{};
  r.host_loads = b->get_int(qh::kLoads);
  const int fid = b->get_int(qh::kFileId);
  if (fid == 0) return;
  vf::QbxHeader& h = r.header;
  h.fid = fid;
  h.pages = std::clamp(b->get_int(qh::kPages), 0, qh::kMaxPages);
  h.highest_record = b->get_int(qh::kHighestRecord);
  h.entries_per_page = b->get_int(qh::kEntriesPerPage);
  const int groups = std::clamp(b->get_int(qh::kIndexPageCount), 0, qh::kMaxIndexPages);
  for (int g = 0; g < groups; ++g) h.index_pages.push_back(b->get_int(qh::kIndexPages + 4 * static_cast<std::size_t>(g)));
  for (int k = 1; k <= 7; ++k) {
    h.first_record[k] = b->get_int(qh::kFirstRecord + 4 * static_cast<std::size_t>(k - 1));
    h.record_count[k] = b->get_int(qh::kRecordCount + 4 * static_cast<std::size_t>(k - 1));
  }
  r.loaded = true;
}

long long file_halfwords() {
  return reader().loaded ? std::max(0LL, static_cast<long long>(reader().header.pages) * vf::kQbxPageHalfwords) : 0;
}

// Records the file can hold: each has an index entry of its own.
long long file_records() { return file_halfwords() / kEntryHalfwords; }

// The header's record count of a kind, bounded by the records the file can hold: a
// count beyond them is damage, not records to visit.
int record_count_of(int kind) {
  return static_cast<int>(std::clamp<long long>(reader().header.record_count[kind], 0, file_records()));
}

// Loads page p into a slot chosen by age; the slot index, or -1 with *status set.
int load_page(int p, int* status) {
  Reader& r = reader();
  bool any_clean = false;
  for (const Slot& s : r.slots) any_clean = any_clean || !s.dirty;
  int choice = 0;
  int best = 0;
  for (int i = 0; i < vf::kQbxSlots; ++i) {
    const Slot& s = r.slots[i];
    if (any_clean && s.dirty) continue;
    int distance = std::abs(r.counter - s.stamp);
    if (distance > best) {
      choice = i;
      best = distance;
    }
  }
  Slot& slot = r.slots[choice];
  if (slot.dirty) {
    int block = (slot.first_page - 1) * kBlocksPer512;
    int bytes = slot.page_count * kPageBytes;
    fm1220(&r.header.fid, &block, &bytes, slot.bytes.data(), status);
    if (*status < 0) return -1;
    slot.dirty = false;
  }
  slot.first_page = 0;
  int pages = std::min(vf::kQbxSlotPages, r.header.pages - p + 1);
  int block = (p - 1) * kBlocksPer512;
  int bytes = pages * kPageBytes;
  fm1120(&r.header.fid, &block, &bytes, slot.bytes.data(), status);
  if (*status < 0 && *status != kEndOfFile) return -1;
  *status = kOk;
  slot.first_page = p;
  slot.page_count = pages;
  return choice;
}

// Halfwords a .. a+n-1 through the page cache.
int read_halfwords(long long a, int n, short* out) {
  Reader& r = reader();
  if (n < 0) return kTooLong;
  if (n == 0) return kOk;
  if (a < 1 || a + n - 1 > file_halfwords()) return kChainEnded;
  while (n > 0) {
    int p = static_cast<int>((a - 1) / vf::kQbxPageHalfwords) + 1;
    int slot = -1;
    for (int i = 0; i < vf::kQbxSlots; ++i) {
      const Slot& s = r.slots[i];
      if (s.first_page != 0 && p >= s.first_page && p <= s.first_page + s.page_count - 1) {
        slot = i;
        break;
      }
    }
    if (slot < 0) {
      int status = kOk;
      slot = load_page(p, &status);
      if (slot < 0) return status;
    }
    Slot& s = r.slots[slot];
    r.counter = r.counter + 1 > kCounterWrap ? 0 : r.counter + 1;
    s.stamp = r.counter;
    long long offset = a - (static_cast<long long>(s.first_page - 1) * vf::kQbxPageHalfwords + 1);
    long long room = static_cast<long long>(s.page_count) * vf::kQbxPageHalfwords - offset;
    int take = static_cast<int>(std::min<long long>(room, n));
    for (int i = 0; i < take; ++i) {
      const unsigned char* b = &s.bytes[static_cast<std::size_t>(offset + i) * 2];
      *out++ = static_cast<short>(static_cast<std::uint16_t>((b[0] << 8) | b[1]));
    }
    a += take;
    n -= take;
  }
  return kOk;
}

int read_int32(long long a, int* value) {
  short h[2] = {0, 0};
  int status = read_halfwords(a, 2, h);
  if (status == kOk)
    *value = static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(h[0])) << 16) |
                              static_cast<std::uint16_t>(h[1]));
  return status;
}

// The index entry address of a record (status 99 for a record or group outside the
// index, 98 for an empty slot).
int entry_of(int record, long long* entry) {
  const vf::QbxHeader& h = reader().header;
  if (!reader().loaded || record < 1 || record > h.highest_record || h.entries_per_page < 1) return kNoRecord;
  int g = (record - 1) / h.entries_per_page + 1;
  if (g > static_cast<int>(h.index_pages.size())) return kNoRecord;
  int s = record - (g - 1) * h.entries_per_page;
  *entry = static_cast<long long>(h.index_pages[static_cast<std::size_t>(g) - 1]) + kEntryHalfwords * s - kEntryHalfwords;
  short first = 0;
  int status = read_halfwords(*entry, 1, &first);
  if (status != kOk) return status;
  return first == -1 ? kEmptySlot : kOk;
}

// `need` halfwords of the data of an item kind of a record. A text item whose chain
// ends early (`blank_fill`) is filled with blanks.
int read_item(int record, int item_kind, int need, short* out, bool blank_fill = false) {
  long long entry = 0;
  int status = entry_of(record, &entry);
  if (status != kOk) return status;
  if (item_kind < 1 || item_kind > vf::kQbxItemKinds) return kChainEnded;
  int items = 0;
  if ((status = read_int32(entry + 8, &items)) != kOk) return status;
  if (need > items) return kTooLong;
  int block = 0;
  if ((status = read_int32(entry + 10 + 2 * (item_kind - 1), &block)) != kOk) return status;
  // A chain visits at most every block the file can hold.
  long long max_blocks = file_halfwords() / 4 + 1;
  for (long long visited = 0; need > 0; ++visited) {
    if (block == 0 && blank_fill) {
      std::fill(out, out + need, static_cast<short>(0x2020));
      return kOk;
    }
    if (block == 0 || visited >= max_blocks) return kChainEnded;
    int link = 0, length = 0;
    if ((status = read_int32(block, &link)) != kOk) return status;
    if ((status = read_int32(static_cast<long long>(block) + 2, &length)) != kOk) return status;
    if (length < 0 || length > file_halfwords()) return kChainEnded;
    int take = std::min(length, need);
    if ((status = read_halfwords(static_cast<long long>(block) + 4, take, out)) != kOk) return status;
    out += take;
    need -= take;
    block = link;
  }
  return kOk;
}

void chars_of(const short* h, int count, char* chars) {
  for (int i = 0; i < count; ++i) {
    auto u = static_cast<std::uint16_t>(h[i / 2]);
    char c = static_cast<char>(i % 2 == 0 ? u >> 8 : u & 0xFF);
    chars[i] = c == '\0' ? ' ' : c;
  }
}

void report() {
  int length = kErrorLength;
  tserr(kErrorText, &length);
}

// The record at position p of the sequence of a kind, from the cursor when it is at
// or before p. When the kind's chain ends first, *passed (when given) gets the number
// of its records the chain holds.
int find_in_kind(int kind, int p, Cursor& cursor, int* record, int* passed = nullptr) {
  const vf::QbxHeader& h = reader().header;
  if (!reader().loaded || kind < 1 || kind > 7 || p < 1) return kNoRecord;
  // A chain of a kind passes at most every record the file holds.
  if (p > file_records()) return kChainEnded;
  int rec = h.first_record[kind];
  int pos = 1;
  if (cursor.kind == kind && cursor.position >= 1 && cursor.position <= p) {
    rec = cursor.record;
    pos = cursor.position;
  }
  if (rec == 0) {
    if (passed != nullptr) *passed = 0;
    return kChainEnded;
  }
  while (pos < p) {
    int next = 0, status = kOk;
    QBX_next_record(&rec, &kind, &next, &status);
    if (status != kOk) return status;
    if (next == 0) {
      if (passed != nullptr) *passed = pos;
      return kChainEnded;
    }
    rec = next;
    ++pos;
  }
  long long entry = 0;
  int status = entry_of(rec, &entry);
  if (status != kOk) return status;
  cursor = Cursor{kind, rec, pos};
  *record = rec;
  return kOk;
}

// The load record at position p over kinds 4, 5 and 7, taken as one sequence: the
// header's counts pick the kind to start in, and a kind whose chain ends before the
// position goes on with the next kind's chain; status -1 when the counts put p
// beyond all three.
int find_load(int p, int* record) {
  if (!reader().loaded || p < 1) return kNoRecord;
  constexpr int kKinds = static_cast<int>(sizeof vf::kQbxLoadKinds / sizeof vf::kQbxLoadKinds[0]);
  long long base = 0;
  int k = 0;
  for (; k < kKinds; ++k) {
    const int n = record_count_of(vf::kQbxLoadKinds[k]);
    if (p <= base + n) break;
    base += n;
  }
  if (k == kKinds) return -1;
  int position = static_cast<int>(p - base);
  for (;; ++k) {
    int passed = 0;
    const int status = find_in_kind(vf::kQbxLoadKinds[k], position, reader().load, record, &passed);
    if (status != kChainEnded || k + 1 == kKinds) return status;
    position -= passed;
  }
}

constexpr int kLoadInts = 10;
int read_load_ints(int p, int* ints) {
  int record = 0;
  int status = find_load(p, &record);
  if (status != kOk) return status;
  short h[kLoadInts] = {};
  if ((status = read_item(record, vf::kQbxIntsItem, kLoadInts, h)) != kOk) return status;
  for (int i = 0; i < kLoadInts; ++i) ints[i] = h[i];
  return kOk;
}

// Application kinds 3 and 4 of the file are exchanged.
int application_of(int file_kind) { return file_kind == 3 ? 4 : file_kind == 4 ? 3 : file_kind; }

}  // namespace

namespace varnel::fem {

void qbx_load_test_state(const QbxHeader& header) {
  qbx_reset();
  reader().header = header;
  reader().loaded = true;
  // Kept until the host loads a state of its own.
  reader().host_loads = host_loads();
}

void qbx_reset() { reader() = Reader{}; }

int qbx_slot_first_page(int slot) {
  return slot >= 0 && slot < kQbxSlots ? reader().slots[slot].first_page : 0;
}
void qbx_mark_slot_dirty(int slot) {
  if (slot >= 0 && slot < kQbxSlots) reader().slots[slot].dirty = true;
}

}  // namespace varnel::fem

void QBX_read_halfwords(const int* address, const int* count, short* halfwords, int* status) {
  take_host_state();
  *status = read_halfwords(*address, *count, halfwords);
}

void QBX_read_words(const int* address, const int* count, int* words, int* status) {
  take_host_state();
  std::vector<short> h(static_cast<std::size_t>(std::max(0, *count)));
  *status = read_halfwords(*address, *count, h.data());
  if (*status == kOk) std::copy(h.begin(), h.end(), words);
}

void QBX_read_chars(const int* address, const int* count, char* chars, int* status) {
  take_host_state();
  int n = std::max(0, *count);
  std::vector<short> h(static_cast<std::size_t>((n + 1) / 2));
  *status = read_halfwords(*address, (n + 1) / 2, h.data());
  if (*status == kOk) chars_of(h.data(), n, chars);
}

void QBX_record_attributes(const int* record, int* attributes, int* status) {
  take_host_state();
  long long entry = 0;
  *status = entry_of(*record, &entry);
  if (*status != kOk) return;
  short h[5] = {};
  *status = read_halfwords(entry + 1, 5, h);
  if (*status == kOk) std::copy(h, h + 5, attributes);
}

void QBX_next_record(const int* record, const int* kind, int* next, int* status) {
  take_host_state();
  const vf::QbxHeader& h = reader().header;
  if (*record == 0) {
    *status = reader().loaded && *kind >= 1 && *kind <= 7 ? kOk : kNoRecord;
    if (*status == kOk) *next = h.first_record[*kind];
    return;
  }
  long long entry = 0;
  *status = entry_of(*record, &entry);
  if (*status != kOk) return;
  *status = read_int32(entry + 6, next);
}

void QBX_read_item_words(const int* record, const int* item_kind, const int* count, int* words, int* status) {
  take_host_state();
  int n = std::max(0, *count);
  std::vector<short> h(static_cast<std::size_t>(n));
  *status = read_item(*record, *item_kind, n, h.data());
  if (*status == kOk) std::copy(h.begin(), h.end(), words);
}

void QBX_read_item_chars(const int* record, const int* item_kind, const int* count, char* chars, int* status) {
  take_host_state();
  int n = std::max(0, *count);
  std::memset(chars, ' ', static_cast<std::size_t>(n));
  std::vector<short> h(static_cast<std::size_t>((n + 1) / 2));
  *status = read_item(*record, *item_kind, (n + 1) / 2, h.data(), true);
  if (*status == kOk) chars_of(h.data(), n, chars);
}

void QBX_element_descriptor(const int* p, char* name, int* shape, int* node_template, int* masks) {
  take_host_state();
  int record = 0;
  int status = find_in_kind(vf::kQbxElementKind, *p, reader().element, &record);
  char chars[12];
  int ints[7] = {};
  int twelve = 12, seven = 7, name_item = vf::kQbxNameItem, ints_item = vf::kQbxIntsItem;
  if (status == kOk) QBX_read_item_chars(&record, &name_item, &twelve, chars, &status);
  if (status == kOk) QBX_read_item_words(&record, &ints_item, &seven, ints, &status);
  if (status != kOk) {
    report();
    return;
  }
  std::memcpy(name, chars, sizeof chars);
  *shape = ints[0];
  *node_template = ints[1];
  std::copy(ints + 2, ints + 7, masks);
}

void QBX_element_table_size(int* size) {
  take_host_state();
  if (!reader().loaded) {
    report();
    return;
  }
  *size = record_count_of(vf::kQbxElementKind);
}

void QBX_load_application(const int* p, int* available, int* application) {
  take_host_state();
  int ints[kLoadInts] = {};
  int status = read_load_ints(*p, ints);
  if (status == -1) {
    *available = 0;
    *application = 0;
    return;
  }
  int record = reader().load.record;
  int attributes[5] = {};
  if (status == kOk) QBX_record_attributes(&record, attributes, &status);
  if (status != kOk) {
    report();
    return;
  }
  const int option = 200, mode = 1;
  // Compared as reals: an option beyond the ints (or no number) matches no attribute.
  *available = static_cast<double>(attributes[1]) == std::trunc(fe012(&option, &mode)) + 1.0 ? 1 : -1;
  *application = application_of(ints[0]);
}

void QBX_load_name(const int* p, char* name, int* enabled) {
  take_host_state();
  int record = 0;
  int status = find_load(*p, &record);
  char chars[40];
  int forty = 40, name_item = vf::kQbxNameItem;
  if (status == kOk) QBX_read_item_chars(&record, &name_item, &forty, chars, &status);
  if (status != kOk) {
    report();
    return;
  }
  std::memcpy(name, chars, 20);
  // The mapping of the enabled code to a flag is empty: every flag reads 0.
  *enabled = 0;
}

void QBX_load_value_counts(const int* p, int* ints, int* reals, int* vectors) {
  take_host_state();
  int v[kLoadInts] = {};
  int status = read_load_ints(*p, v);
  if (status == -1) {
    *ints = *reals = *vectors = 0;
    return;
  }
  if (status != kOk) {
    report();
    return;
  }
  *vectors = v[4];
  *reals = v[5];
  *ints = v[6];
}

void QBX_load_component_flags(const int* p, int* flags) {
  take_host_state();
  int v[kLoadInts] = {};
  if (read_load_ints(*p, v) != kOk) {
    report();
    return;
  }
  int k = std::clamp(v[7], 0, 15);
  for (int t = 0; t < k; ++t) {
    flags[3 * t] = varnel::saturating_sub(v[8], 1);
    flags[3 * t + 1] = varnel::saturating_sub(v[9], 1);
    flags[3 * t + 2] = v[9] == 1 ? 1 : 0;
  }
}

void QBX_load_direction_mode(const int* p, int* application, int* mode, int* position) {
  take_host_state();
  int v[kLoadInts] = {};
  if (read_load_ints(*p, v) != kOk) {
    report();
    return;
  }
  *application = application_of(v[0]);
  *mode = v[1];
  *position = v[2];
}
