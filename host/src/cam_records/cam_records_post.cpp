// Post data of V10-era parameter sets: the old post records read into the post blocks,
// post-command entities written from them, and the host's post classifications.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Reals come first, then ints, then text: 63 reals of 8 bytes end at byte 504, and 126 ints of 4
// bytes end at 1008, where the text starts.
constexpr std::size_t kGeneralReals = 63, kGeneralInts = 126, kGeneralText = 440;
constexpr std::size_t kGeneralIntsByte = 504, kGeneralArrayByte = 1008;
// The machine image follows the same scheme: 30 reals of 8 bytes end at 240, where the 40 ints
// start.
constexpr std::size_t kMachineReals = 30, kMachineInts = 40, kMachineIntsByte = 240;
// Item numbers count from 1. The general ints fill items 7 to 132, so the reals start at 133; the
// two starts and `kGeneralInts` must change together.
constexpr int kGeneralIntItem = 7, kGeneralRealItem = 133, kMachineIntItem = 121;
// Print entries of `postp`: 36 ints each from int 26; three numbers, then the text.
constexpr std::size_t kEntryFirstByte = 26 * 4, kEntryBytes = 36 * 4, kEntryText = 66;
constexpr int kMaxEntries = 26;

// An item outside the record reads as 0, so a short record fills the rest of a block with zeros
// instead of failing.
int int_at(const zjhost::rm::Record& r, int item) {
  return item >= 1 && static_cast<std::size_t>(item) <= r.elements.size()
             ? r.elements[static_cast<std::size_t>(item - 1)].as_int()
             : 0;
}
double real_at(const zjhost::rm::Record& r, int item) {
  return item >= 1 && static_cast<std::size_t>(item) <= r.elements.size()
             ? r.elements[static_cast<std::size_t>(item - 1)].as_real()
             : 0.0;
}
std::string text_of(const zjhost::rm::Record& r) {
  // Text is taken from the first element alone; a first element of another kind gives an empty
  // string, and the callers then copy no bytes.
  if (r.elements.empty() || r.elements[0].kind() != zjhost::rm::Kind::Chars) return {};
  return r.elements[0].as_chars();
}

// The set's subtype: its M0701C int 3, else the entity subtype.
int pset_subtype(tag_t pset) {
  // A missing record, a missing item and a stored 0 all leave `subtype` at 0 and so lead to the
  // entity subtype.
  int code = zjhost::cam::m0701c_code(), item = 3, subtype = 0;
  if (rm503(&pset, &code, nullptr) > 0) {
    const std::vector<zjhost::rm::Record> r = zjhost::rm::records(pset, code);
    if (!r.empty()) subtype = int_at(r[0], item);
  }
  return subtype != 0 ? subtype : RM_ask_entity_subtype(pset);
}

bool is_lathe(int subtype) { return subtype >= 300 && subtype <= 399; }

// Stores [from, from + bytes) of an image from `source` (nothing for a null part).
void put(zjhost::GlobalBlock* image, std::size_t from, std::size_t bytes, const void* source) {
  // The range is stored whole or not at all. The source must hold at least `bytes` bytes, since
  // its length isn't known here.
  if (source == nullptr || image == nullptr || from + bytes > image->size()) return;
  std::memcpy(image->data() + from, source, bytes);
}

// Writes the layout that `et0750` reads into `postgp`. The print entries come from the current
// `postp` block, not from an argument, so that block must be filled before the call.
void write_general(tag_t entity, const int* array, const int* ints, const double* reals) {
  if (zjhost::rm::find_entity(entity) == nullptr) return;
  zjhost::GlobalBlock* image = zjhost::cam::entity_block(entity, "postgp");
  put(image, 0, kGeneralIntsByte, reals);
  put(image, kGeneralIntsByte, kGeneralArrayByte - kGeneralIntsByte, ints);
  // `array` supplies the whole rest of the image from byte 1008, so the image size decides how
  // much is read from it.
  put(image, kGeneralArrayByte, image->size() - kGeneralArrayByte, array);
  const zjhost::GlobalBlock& postp = *zjhost::block("postp");
  zjhost::GlobalBlock* entries = zjhost::cam::entity_block(entity, "postp");
  // The smaller of the two sizes bounds the copy, as the entity's image and the block may differ
  // in length.
  std::memcpy(entries->data(), postp.data(), std::min(entries->size(), postp.size()));
}

void write_machine(tag_t entity, const int* ints, const double* reals) {
  if (zjhost::rm::find_entity(entity) == nullptr) return;
  zjhost::GlobalBlock* image =
      zjhost::cam::entity_block(entity, RM_ask_entity_subtype(entity) > 0 ? "postmp" : "postlp");
  // Reals fill the first 240 bytes and `ints` the remainder, matching the offsets `et0751` uses.
  put(image, 0, kMachineIntsByte, reals);
  put(image, kMachineIntsByte, image->size() - kMachineIntsByte, ints);
}

}  // namespace

void et0750(const tag_t* pset, const int* occurrence, const int* count) {
  if (zjhost::enter("et0750", *pset, *occurrence, *count)) return;
  zjhost::GlobalBlock& postgp = *zjhost::block("postgp");
  zjhost::GlobalBlock& postp = *zjhost::block("postp");
  // Clearing comes before the lookup, so an unknown set or one without post records leaves no data
  // of the set read before.
  postgp.clear();
  postp.clear();
  if (zjhost::rm::find_entity(*pset) == nullptr) return;
  const std::vector<zjhost::rm::Record> records = zjhost::rm::records(*pset, kPostGeneralRecordCode);
  if (records.empty()) return;
  const zjhost::rm::Record& general = records[0];
  // Real i comes from item 133 + i and lands at byte 8 * i: i = 2 reads item 135 into byte 16.
  for (std::size_t i = 0; i < kGeneralReals; ++i)
    postgp.set_real(8 * i, real_at(general, kGeneralRealItem + static_cast<int>(i)));
  for (std::size_t i = 0; i < kGeneralInts; ++i)
    postgp.set_int(kGeneralIntsByte + 4 * i, int_at(general, kGeneralIntItem + static_cast<int>(i)));
  const std::string text = text_of(general);
  // At most 440 bytes are copied and no terminator is added; after a shorter text the cleared
  // bytes remain.
  std::memcpy(postgp.data() + kGeneralArrayByte, text.data(), std::min(text.size(), kGeneralText));
  // Record 0 is the general one; record k fills print entry k - 1, so record 2 starts at byte 104
  // + 144 = 248.
  for (std::size_t k = 1; k < records.size() && k <= static_cast<std::size_t>(kMaxEntries); ++k) {
    const std::size_t at = kEntryFirstByte + (k - 1) * kEntryBytes;
    if (at + kEntryBytes > postp.size()) break;
    // Three ints take 12 bytes, which is why the text starts at `at` + 12.
    for (int w = 0; w < 3; ++w) postp.set_int(at + 4u * w, int_at(records[k], kGeneralIntItem + w));
    const std::string entry = text_of(records[k]);
    std::memcpy(postp.data() + at + 12, entry.data(), std::min(entry.size(), kEntryText));
  }
}

void et0751(const tag_t* pset, const int* occurrence) {
  if (zjhost::enter("et0751", *pset, *occurrence)) return;
  if (zjhost::rm::find_entity(*pset) == nullptr) return;
  // The subtype picks the block: 320 goes to `postlp`, 210 to `postmp`. An unknown set returned
  // above, so neither block is cleared for it.
  zjhost::GlobalBlock& block = *zjhost::block(is_lathe(pset_subtype(*pset)) ? "postlp" : "postmp");
  block.clear();
  const std::vector<zjhost::rm::Record> records = zjhost::rm::records(*pset, kPostMachineRecordCode);
  if (records.empty()) return;
  // Items 1 to 30 fill the reals, items 121 to 160 the ints; the items between them are skipped.
  for (std::size_t i = 0; i < kMachineReals; ++i) block.set_real(8 * i, real_at(records[0], 1 + static_cast<int>(i)));
  for (std::size_t i = 0; i < kMachineInts; ++i)
    block.set_int(kMachineIntsByte + 4 * i, int_at(records[0], kMachineIntItem + static_cast<int>(i)));
}

int a9006(const int* subtype) {
  if (auto st = zjhost::enter("a9006", *subtype)) return *st;
  const int s = *subtype;
  // The lathe test must come first, because 300 to 399 also lies within 1 to 999.
  const int own = is_lathe(s) ? 2 : (s >= 1 && s <= 999) ? 1 : 0;
  return static_cast<int>(zjhost::answers().pop_int("a9006", own));
}

void m090(const int* word, const int* first, const int* last, int* out) {
  *out = -1;
  if (auto st = zjhost::enter("m090", *word, *first, *last)) return;
  int own = -1;
  // The lowest set bit in the range wins, and -1 means none. Word 12 has bits 2 and 3 set: range 0
  // to 5 gives 2, range 3 to 5 gives 3. Clamping to 0 to 31 keeps the shift within the word.
  for (int bit = std::max(*first, 0); bit <= std::min(*last, 31); ++bit) {
    // The unsigned cast lets bit 31 of a negative word be tested like the others.
    if ((static_cast<unsigned>(*word) >> bit) & 1u) {
      own = bit;
      break;
    }
  }
  *out = static_cast<int>(zjhost::answers().pop_int("m090", own));
}

void pc0000(const int* milling) {
  if (zjhost::enter("pc0000", *milling)) return;
  zjhost::block("postgp")->clear();
}

void pe1100(const int* subtype, const int* which) { zjhost::enter_j("pe1100", *subtype, *which); }

// The entity is created in the part that `rm_part_of` gives for the work part; without one, the
// caller gets NULL_TAG.
void et0700(const int* type, const int* subtype, tag_t* entity) {
  *entity = NULL_TAG;
  if (zjhost::enter("et0700", *type, *subtype)) return;
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return;
  *entity = zjhost::rm::create_entity(rm_part, *type, *subtype);
}

void et0720(const tag_t* entity, const int* count, const int* array, const int* ints, const double* reals) {
  // The count goes to `enter` alone; it doesn't limit what `write_general` copies.
  if (zjhost::enter("et0720", *entity, *count)) return;
  write_general(*entity, array, ints, reals);
}

void et0780(const tag_t* entity, const int* which, const int* count, const int* array, const int* ints,
            const double* reals) {
  if (zjhost::enter("et0780", *entity, *which, *count)) return;
  write_general(*entity, array, ints, reals);
}

void et0721(const tag_t* entity, const int* ints, const double* reals) {
  if (zjhost::enter("et0721", *entity)) return;
  write_machine(*entity, ints, reals);
}

void et0781(const tag_t* entity, const int* which, const int* ints, const double* reals) {
  if (zjhost::enter("et0781", *entity, *which)) return;
  write_machine(*entity, ints, reals);
}

void et1188(const tag_t* entity, const int* which, const int values[3]) {
  if (zjhost::enter("et1188", *entity, *which)) return;
  // An update record is set for a known entity alone; other tags are ignored.
  if (zjhost::rm::find_entity(*entity) == nullptr) return;
  zjhost::cam::set_update_record(*entity, values);
}
