// Old parameter-set record layouts: the steps that bring the parameter records of parts
// saved before V10 to the layouts V10 reads. An old record is taken whole as its image of
// 32-bit words into a zeroed buffer of a fixed size (at most the record is copied, so a
// short record reads as zeros past its end); byte offsets below are offsets in that image.
// A record that is replaced goes only after its replacement is written, so a failing
// write leaves the old record in place.
#include "cam_records/cam_pset_layouts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "cam_records/old_image.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using varnel::cam::OldImage;

constexpr int kTypeParameterSet = 107;
constexpr int kTypeCamGeometry = 110;
constexpr double kUnset = -939.0;

// Old record codes and the V10 codes they become.
constexpr int kOldCutRecord = 30158784;    // -> 36065154
constexpr int kOldLatheRecord = 18364000;  // -> 22630306
constexpr int kOldStepRecord = 7221248;    // -> 10177762 / 6246498
constexpr int kOldShortStep = 3944480;     // -> 6246498
constexpr int kOldDepthRecord = 13119552;  // -> 12471586 / 10177762
constexpr int kOldTextRecord = 30818432;   // -> 29970222
constexpr int kOldMillMoves = 6566208;     // -> 10506178
constexpr int kOldLatheMoves = 6566240;    // -> 10506178
constexpr int kOldPostRecord = 21640704;
constexpr int kOldPackRecord = 19674848;  // -> 19677190 (et0702)
constexpr int kNewPackRecord = 19677190;
constexpr int kOld450Record = 29505088;   // -> 30818432
constexpr int kOldGeomRecordA = 4078656;  // -> 4931618 (et1007)
constexpr int kNewGeomRecordA = 4931618;
constexpr int kOldGeomRecordB = 4078688;  // -> 4931650 (et1008)
constexpr int kNewGeomRecordB = 4931650;

// Buffer sizes in bytes: the documented ones, else the largest offset a step uses.
constexpr std::size_t kCutBytes = 1840;
constexpr std::size_t kLatheBytes = 1160;
constexpr std::size_t kStepBytes = 2400;
constexpr std::size_t kShortStepBytes = 240;
constexpr std::size_t kDepthBytes = 2400;
constexpr std::size_t kTextBytes = 1880;
constexpr std::size_t kMillMovesBytes = 1120;
constexpr std::size_t kLatheMovesBytes = 2240;
constexpr std::size_t kPostBytes = 7040;
constexpr std::size_t kPackBytes = 1200;
constexpr std::size_t kGeomBytesA = 248;
constexpr std::size_t kGeomBytesB = 128;

// Deletes `count` records starting at occurrence 1. With the default of 1 only the record the
// caller has just read goes, and further records of the same code stay.
void delete_first(tag_t entity, int code, int count = 1) {
  const int first = 1;
  rm222(&entity, &code, &first, &count);
}

int record_count(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// Gathers the tags in full before the caller touches a record, so the loops can create and delete
// records without an open iterator over the part.
std::vector<tag_t> entities_of_type(int type) {
  std::vector<tag_t> out;
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), type);
  for (tag_t t = it.Begin(); t != NULL_TAG; t = it.Next()) out.push_back(t);
  return out;
}

// A new record of the code with its reals and ints from the items given.
int write_new(tag_t entity, int code, int real_item, const std::vector<double>& reals, int int_item,
              const std::vector<int>& ints) {
  int record = 0;
  // rm206 hands back the occurrence number of the new record. The writes below, and the texts of
  // migrate_text_record, must use that number, as the entity may already hold records of this
  // code.
  rm206(&entity, &code, &record);
  const int int_count = static_cast<int>(ints.size()), real_count = static_cast<int>(reals.size());
  // In each call here the int item is the real item plus four for each real: 1 + 4 * 125 = 501 for
  // the cut record, 13 + 4 * 90 = 373 for the text record. Whoever resizes a real array must move
  // the int item with it.
  rm432(&entity, &code, &record, &int_item, &int_count, ints.data());
  rm433(&entity, &code, &record, &real_item, &real_count, reals.data());
  return record;
}

// `count` old reals from byte `byte`, then zeros up to `size`.
std::vector<double> reals_of(const OldImage& a, std::size_t byte, int count, int size) {
  std::vector<double> out(static_cast<std::size_t>(size), 0.0);
  for (int i = 0; i < count && i < size; ++i) out[static_cast<std::size_t>(i)] = a.real_at(byte + 8u * i);
  return out;
}
// Same as reals_of with a step of four bytes. ints_of(a, 1680, 40, 50) takes bytes 1680 to 1839,
// the very end of the cut buffer, and leaves the last ten of its 50 values zero.
std::vector<int> ints_of(const OldImage& a, std::size_t byte, int count, int size) {
  std::vector<int> out(static_cast<std::size_t>(size), 0);
  for (int i = 0; i < count && i < size; ++i) out[static_cast<std::size_t>(i)] = a.int_at(byte + 4u * i);
  return out;
}
// Clears the values from index `from` on (an index past the end clears nothing).
template <class T>
void clear_from(std::vector<T>* values, int from) {
  // The clamp makes a negative index clear the whole vector; without it the cast would give a huge
  // index and nothing would be cleared.
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < values->size(); ++i) (*values)[i] = T{};
}

// The 15 ints the repacked layouts take from a pair of old ints, by position.
constexpr std::array<int, 15> kPairIndex = {2, 1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
// A 1 in kPairIndex picks `first` and a 2 picks `second`, so the pair (5, 9) appends 9, 5, 5, 9,
// 5, 5, 5, 5 and then seven times 9.
void append_pair_ints(int first, int second, std::vector<int>* ints) {
  for (int k : kPairIndex) ints->push_back(k == 1 ? first : second);
}

// One row of the table below: how many leading reals and ints of an old record mean something for
// this subtype.
struct ParmCounts {
  int subtype, reals, ints;
};
constexpr ParmCounts kParmCounts[] = {
    {110, 20, 25}, {150, 64, 49}, {151, 64, 49}, {152, 64, 49}, {210, 20, 26}, {211, 20, 26}, {220, 111, 48},
    {221, 51, 13}, {222, 21, 13}, {230, 19, 16}, {240, 8, 7},   {250, 14, 2},  {260, 33, 21}, {310, 10, 6},
    {320, 8, 16},  {330, 27, 14}, {340, 35, 19}, {350, 10, 5},  {360, 0, 0},   {450, 80, 79}, {460, 10, 10}};

// Writes a new record whose values from the set's parameter counts on are cleared.
void write_by_counts(tag_t p, int code, std::vector<double> reals, int int_item, std::vector<int> ints) {
  // The vectors keep their length, so the new record has its full size whatever the counts are.
  // Subtype 240 has 8 reals and 7 ints: of 20 reals, slots 8 to 19 become zero. A count above the
  // vector size, such as the 64 reals of subtype 150, clears nothing.
  int r = 0, i = 0;
  CAM_ask_old_oper_parm_counts(p, &r, &i);
  clear_from(&reals, r);
  clear_from(&ints, i);
  write_new(p, code, 1, reals, int_item, ints);
}

// The migrators of cam_migrate_pset_records: each reads occurrence 1 of its old code,
// writes one new record and deletes the `count` records of the old code.
void migrate_cut_record(tag_t p, int count) {
  OldImage a(kCutBytes);
  // Occurrence 1 exists at this point, because cam_migrate_pset_records calls a migrator only
  // after counting at least one record of its code.
  a.read(p, kOldCutRecord);
  write_new(p, 36065154, 1, reals_of(a, 0, 100, 125), 501, ints_of(a, 1680, 40, 50));
  delete_first(p, kOldCutRecord, count);
}

void migrate_lathe_record(tag_t p, int count) {
  OldImage a(kLatheBytes);
  a.read(p, kOldLatheRecord);
  // The 40 ints from byte 1000 end exactly at kLatheBytes (1000 + 160 = 1160). The 15 added reals
  // and 5 added ints start as zeros.
  write_new(p, 22630306, 1, reals_of(a, 0, 60, 75), 301, ints_of(a, 1000, 40, 45));
  delete_first(p, kOldLatheRecord, count);
}

void migrate_step_record(tag_t p, int count) {
  OldImage a(kStepBytes);
  a.read(p, kOldStepRecord);
  const int subtype = RM_ask_entity_subtype(p);
  // Subtypes 110 and 230 get the larger layout, with all 20 old reals and 20 old ints and no
  // clearing by counts. The others get the smaller one, which has room for only the first 15 ints,
  // and lose what lies past their parameter counts.
  if (subtype == 110 || subtype == 230) {
    write_new(p, 10177762, 1, reals_of(a, 0, 20, 30), 121, ints_of(a, 360, 20, 35));
  } else {
    write_by_counts(p, 6246498, reals_of(a, 0, 20, 20), 81, ints_of(a, 360, 15, 15));
  }
  delete_first(p, kOldStepRecord, count);
}

void migrate_short_step(tag_t p, int count) {
  OldImage a(kShortStepBytes);
  a.read(p, kOldShortStep);
  // Goes to the same V10 layout as the second branch of migrate_step_record, but from half the
  // reals and with the ints at byte 200 instead of 360.
  write_by_counts(p, 6246498, reals_of(a, 0, 10, 20), 81, ints_of(a, 200, 10, 15));
  delete_first(p, kOldShortStep, count);
}

void migrate_depth_record(tag_t p, int count) {
  OldImage a(kDepthBytes);
  a.read(p, kOldDepthRecord);
  const int subtype = RM_ask_entity_subtype(p);
  // The flag only selects the layout with 40 reals and 30 ints over the one with 30 and 35. It
  // includes subtype 260, whose settings cam_convert_pset_settings keeps in the cavitp block. For
  // 260 the counts 33 and 21 then zero real slots 33 to 39 and int slots 21 to 29.
  const bool lathe = subtype == 260 || subtype == 330 || subtype == 340;
  write_by_counts(p, lathe ? 12471586 : 10177762, reals_of(a, 0, lathe ? 40 : 30, lathe ? 40 : 30), lathe ? 161 : 121,
                  ints_of(a, 696, 26, lathe ? 30 : 35));
  delete_first(p, kOldDepthRecord, count);
}

void migrate_text_record(tag_t p, int count) {
  OldImage a(kTextBytes);
  a.read(p, kOldTextRecord);
  const int code = 29970222;
  // The reals start at item 13 here, not at 1, since the two texts written below take their place
  // in front, at items 1 and 7.
  const int record = write_new(p, code, 13, reals_of(a, 0, 90, 90), 373, ints_of(a, 1480, 85, 85));
  const int twenty = 20;
  const std::vector<char> first = a.text_at(1800, 20), second = a.text_at(1840, 20);
  int item = 1;
  rm435(&p, &code, &record, &item, &twenty, first.data());
  item = 7;
  rm435(&p, &code, &record, &item, &twenty, second.data());
  delete_first(p, kOldTextRecord, count);
}

void migrate_moves_record(tag_t p, int old_code, int count) {
  const bool mill = old_code == kOldMillMoves;
  OldImage a(mill ? kMillMovesBytes : kLatheMovesBytes);
  a.read(p, old_code);
  // Mill ints start at byte 300 and fill slots 0 to 16; lathe ints start one word earlier, at 296,
  // and fill slots 0 to 17. The word at byte 372 therefore lands in slot 17 for mill and 18 for
  // lathe, and mill takes slot 18 from byte 380. The slots after that stay zero.
  std::vector<int> ints = mill ? ints_of(a, 300, 17, 40) : ints_of(a, 296, 18, 40);
  ints[17 + (mill ? 0 : 1)] = a.int_at(372);
  if (mill) ints[18] = a.int_at(380);
  write_new(p, 10506178, 1, reals_of(a, 0, 18, 30), 121, ints);
  delete_first(p, old_code, count);
}

bool in_range(int s, int lo, int hi) { return s >= lo && s <= hi; }

// Reads occurrence 1 of the code, lets `change` edit it and writes it back; nothing when
// the entity has no such record.
template <class Change>
void rewrite(tag_t entity, int code, std::size_t bytes, Change&& change) {
  OldImage a(bytes);
  if (!a.read(entity, code)) return;
  change(a);
  a.write_back(entity, code);
}

// The post record is taken whole like the other old records, not through its single-int
// accessors: those move one word of it, never the setting at byte 980.
void set_post_setting(tag_t p, int value) {
  rewrite(p, kOldPostRecord, kPostBytes, [value](OldImage& a) { a.set_int(980, value); });
}

}  // namespace

// Both outputs are zeroed before the table is searched, so a subtype without a row gives the same
// (0, 0) as the row for 360. write_by_counts then still writes a record, with zeros only. Subtype
// 260 gives (33, 21).
void CAM_ask_old_oper_parm_counts(tag_t entity, int* reals, int* ints) {
  const int subtype = RM_ask_entity_subtype(entity);
  *reals = *ints = 0;
  for (const ParmCounts& c : kParmCounts) {
    if (c.subtype != subtype) continue;
    *reals = c.reals;
    *ints = c.ints;
    return;
  }
}

// Brings the old records of each parameter set to their V10 codes. The other steps in this file
// that edit old codes find nothing to edit once this has run, so they have to come first.
void cam_migrate_pset_records() {
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    // The position in this list ties a code to its slot in `counts` and to the fixed index in the
    // calls below. A new code needs a place in all three, and the array size of `counts` must grow
    // with it.
    constexpr int kCodes[] = {kOldCutRecord,   kOldLatheRecord, kOldStepRecord, kOldShortStep,
                              kOldDepthRecord, kOldTextRecord,  kOldMillMoves,  kOldLatheMoves};
    std::array<int, 8> counts{};
    int total = 0;
    rm501(&p, &total);
    // All records are counted before the first migrator runs, because the migrators add and delete
    // records and would shift the occurrence numbers under this loop. Occurrences count from 1.
    for (int i = 1; i <= total; ++i) {
      int code = 0;
      rm502(&p, &i, &code);
      for (std::size_t k = 0; k < counts.size(); ++k)
        if (code == kCodes[k]) ++counts[k];
    }
    // The counts stay valid through all these calls: a migrator deletes only its own old code, and
    // none of the new codes is among the eight old ones.
    if (counts[0] > 0) migrate_cut_record(p, counts[0]);
    if (counts[1] > 0) migrate_lathe_record(p, counts[1]);
    if (counts[2] > 0) migrate_step_record(p, counts[2]);
    if (counts[3] > 0) migrate_short_step(p, counts[3]);
    if (counts[4] > 0) migrate_depth_record(p, counts[4]);
    if (counts[5] > 0) migrate_text_record(p, counts[5]);
    if (counts[6] > 0) migrate_moves_record(p, kOldMillMoves, counts[6]);
    if (counts[7] > 0) migrate_moves_record(p, kOldLatheMoves, counts[7]);
  }
}

// Fills in old-layout values in two independent stages: first by subtype on the cut, step or lathe
// record, then the post setting and the moves record. A set can pass through both; 310, for
// example, gets its lathe real in the first and post setting 3 in the second.
void cam_init_pset_defaults_v6() {
  // Scales the defaults that are lengths to the part's unit. With a factor of 25.4 the values 0.1
  // and 0.05 become 2.54 and 1.27, while 50.0 and 45.0 are stored as they are.
  const double unit = zjhost::block("acom")->get_real(zjhost::kAcomLengthUnit);
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    const int s = RM_ask_entity_subtype(p);
    if (s == 110) {
      rewrite(p, kOldCutRecord, kCutBytes, [unit](OldImage& a) {
        // The range has to be zeroed before the five reals are set, since they all lie inside it.
        a.clear(1408, 1599);
        a.set_real(1408, 50.0);
        a.set_real(1504, 0.1 * unit);
        a.set_real(1520, 0.1 * unit);
        a.set_real(1536, 45.0);
        a.set_real(1552, 0.05 * unit);
        a.set_int(1792, 2);
        a.set_int(1796, 0);
        a.set_int(1800, 1);
        a.set_int(1804, 1);
        a.clear(1808, 1839);
      });
      OldImage step(kStepBytes);
      // Byte 368 is the third of the ints that start at 360. Without a step record, or with a
      // value below 4, the post record is left alone.
      if (step.read(p, kOldStepRecord) && step.int_at(368) >= 4) set_post_setting(p, 2);
    } else if (s == 210 || s == 211) {
      OldImage a(kStepBytes);
      if (a.read(p, kOldStepRecord)) {
        // Turns a step record into a depth record: the 20 ints move from byte 360 to byte 696,
        // where migrate_depth_record looks for them, and their old place is zeroed. The reals keep
        // their offsets, and both layouts have the same buffer size, so one image serves for
        // reading and creating.
        for (std::size_t k = 0; k < 20; ++k) a.set_int(696 + 4 * k, a.int_at(360 + 4 * k));
        a.clear(360, 443);
        a.create(p, kOldDepthRecord);
        delete_first(p, kOldStepRecord);
      }
    } else if (s == 310 || s == 320) {
      rewrite(p, kOldLatheRecord, kLatheBytes, [](OldImage& a) { a.set_real(928, kUnset); });
    }
    // The first match decides: 13 and the 300s give post setting 3, 11 gives 2, the 200s and 400
    // upwards give 1. Subtype 110 matches neither branch and keeps what the first stage gave it.
    if (s == 13 || in_range(s, 300, 399)) {
      set_post_setting(p, 3);
      rewrite(p, kOldLatheMoves, kLatheMovesBytes, [](OldImage& a) { a.set_int(368, a.int_at(308)); });
    } else if (s == 11 || in_range(s, 200, 299) || s >= 400) {
      set_post_setting(p, s == 11 ? 2 : 1);
      rewrite(p, kOldMillMoves, kMillMovesBytes, [](OldImage& a) {
        a.set_int(368, a.int_at(308));
        a.set_int(376, a.int_at(324));
      });
    }
  }
}

void cam_fix_lathe_psets_v6() {
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    if (RM_ask_entity_subtype(p) != 330) continue;
    rewrite(p, kOldDepthRecord, kDepthBytes, [](OldImage& a) {
      // Bytes 716 and 748 are int slots 5 and 13 of what migrate_depth_record later carries over.
      // The step must run once only: a set that held 1 at byte 716 holds 2 afterwards, and a
      // second run would take the other branch and change byte 748 from 1 to 2.
      if (a.int_at(716) == 1) {
        a.set_int(748, 1);
        a.set_int(716, 2);
      } else {
        a.set_int(748, 2);
      }
    });
  }
}

void cam_repack_pset_records() {
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    const int s = RM_ask_entity_subtype(p);
    // A set that already has the new record is passed over, so a repeated run does not pack it
    // twice.
    if (s == 11 || s == 13 || record_count(p, kNewPackRecord) > 0) continue;
    OldImage a(kPackBytes);
    if (!a.read(p, kOldPackRecord)) continue;
    const std::vector<double> reals = reals_of(a, 0, 40, 56);
    std::vector<int> ints = ints_of(a, 656, 34, 34);
    // The pair at bytes 700 and 704 is also part of the 34 ints just read, as slots 11 and 12;
    // here it is spread over 15 more. That makes 49 ints, padded to 70.
    append_pair_ints(a.int_at(700), a.int_at(704), &ints);
    ints.resize(70, 0);
    const std::vector<char> text = a.text_at(800, 100);
    const int field = 200;
    // No counts are passed, so the 70 ints and 56 reals prepared above must cover whatever et0702
    // reads through the pointers.
    et0702(&p, &field, text.data(), ints.data(), reals.data());
    delete_first(p, kOldPackRecord);
  }
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), kTypeCamGeometry);
  // Only the first geometry entity of the part is handled.
  const tag_t g = it.Begin();
  if (g == NULL_TAG) return;
  // Converts only when the new record is absent and there is exactly one old one. Records A and B
  // are tested separately, so one can be converted while the other is left.
  if (record_count(g, kNewGeomRecordA) == 0 && record_count(g, kOldGeomRecordA) == 1) {
    OldImage a(kGeomBytesA);
    a.read(g, kOldGeomRecordA);
    const std::vector<double> reals = reals_of(a, 0, 15, 15);
    std::vector<int> ints;
    append_pair_ints(a.int_at(240), a.int_at(244), &ints);
    et1007(&g, ints.data(), reals.data());
    delete_first(g, kOldGeomRecordA);
  }
  if (record_count(g, kNewGeomRecordB) == 0 && record_count(g, kOldGeomRecordB) == 1) {
    OldImage a(kGeomBytesB);
    a.read(g, kOldGeomRecordB);
    // Layout B has the int pair in front, at bytes 0 and 4, and the 15 reals after it, up to byte
    // 127. Layout A has the reals first and the pair at byte 240.
    const std::vector<double> reals = reals_of(a, 8, 15, 15);
    std::vector<int> ints;
    append_pair_ints(a.int_at(0), a.int_at(4), &ints);
    et1008(&g, ints.data(), reals.data());
    delete_first(g, kOldGeomRecordB);
  }
}

void cam_fix_pset450_texts() {
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    if (RM_ask_entity_subtype(p) != 450) continue;
    OldImage a(kTextBytes);
    if (!a.read(p, kOld450Record)) continue;
    // 8224 is 0x2020, two blanks in the low half of a word. The range covers both texts that
    // migrate_text_record reads, at bytes 1800 and 1840, so they come out blank.
    a.fill(1800, 1879, 8224);
    a.clear(1248, 1279);
    // The image is stored under the code that cam_clear_pset450_record and migrate_text_record
    // read, so this step has to run before those two.
    a.create(p, kOldTextRecord);
    delete_first(p, kOld450Record);
  }
}

void cam_add_lathe_pset_block() {
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    const int s = RM_ask_entity_subtype(p);
    if (!in_range(s, 300, 399) && s != 461) continue;
    OldImage a(kLatheBytes);
    if (!a.read(p, kOldLatheRecord)) continue;
    std::vector<double> reals = reals_of(a, 0, 60, 60);
    // These four values take real slots 60 to 63, right after the old reals; slots 64 to 74 are
    // zero. migrate_lathe_record uses the same old record but leaves these slots zero, so a set
    // gets the values only if this step reaches it first.
    for (double d : {90.0, kUnset, 45.0, kUnset}) reals.push_back(d);
    reals.resize(75, 0.0);
    const std::vector<int> ints = ints_of(a, 1000, 30, 45);
    et0704(&p, ints.data(), reals.data());
    delete_first(p, kOldLatheRecord);
  }
}

void cam_clear_pset450_record() {
  for (tag_t p : entities_of_type(kTypeParameterSet)) {
    if (RM_ask_entity_subtype(p) != 450) continue;
    // The five words cleared are slots 74 to 78 of the 85 ints that migrate_text_record carries
    // over.
    rewrite(p, kOldTextRecord, kTextBytes, [](OldImage& a) { a.clear(1776, 1795); });
  }
}

void mbt_copy_bits(int count, std::uint32_t source, int source_bit, std::uint32_t* target, int target_bit) {
  if (count <= 0 || source_bit < 0 || target_bit < 0) return;
  // Stops at bit 31 of either word, which also keeps both shifts below 32, where they would be
  // undefined. Copying 3 bits of 5 (binary 101) from bit 0 to bit 4 of 0xFF sets bits 4 and 6,
  // clears bit 5 and gives 0xDF.
  for (int i = 0; i < count && source_bit + i < 32 && target_bit + i < 32; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << (target_bit + i);
    *target &= ~bit;
    if ((source >> (source_bit + i)) & 1u) *target |= bit;
  }
}
