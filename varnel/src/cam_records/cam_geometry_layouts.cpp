// Old record layouts of CAM geometry: the single entity of type 110 and the geometry
// entities (type 111) keep their items in records whose codes and layouts changed
// before V10 and again at V10.x. Four ladder steps bring them to the current records.
//
// Old records hold machine words: reals are word pairs and are rebuilt with memcpy,
// never through a cast of the word buffer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kTypeLine = 3;
constexpr int kTypeArc = 5;
constexpr int kTypeSetup = 110;
constexpr int kTypeGeometry = 111;

// Current geometry records and the link codes of their back-references.
constexpr int kGeometryItem = 339562467;
constexpr int kGeometryItemLink = 872501217;
constexpr int kLatheMember = 342249155;
constexpr int kLatheMemberLink = 872500929;
constexpr int kMillMember = 343625443;
constexpr int kMillMemberLink = 872500961;
constexpr int kUserBoundary = 338382595;
constexpr int kUserBoundaryLink = 872500993;
constexpr int kUserBoundaryV106 = 338518787;
constexpr int kUserBoundaryV106Link = 872506113;
constexpr int kPointItem = 336810275;
constexpr int kPointItemLink = 872501537;
constexpr int kRingIndex = 1262;
constexpr int kRingLinkIndex = 1263;

// Old boundary members and their back pointers on curves.
constexpr int kOldMemberIndex = 900;
constexpr int kOldBackPointerIndex = 901;

// Old geometry records of parts before version 15.
constexpr int kOldGeometryItem = 71120995;
constexpr int kOldLatheMember = 73152547;
constexpr int kOldMillMember = 75118659;
constexpr int kOldUserBoundary = 69941411;
constexpr int kOldPointItem = 68238371;

// Text record of the setup entity.
constexpr int kSetupText = 394660;
constexpr int kSetupTextLength = 30;

int rtc_at(int index) { return RM__record_type_codes[index]; }

int occurrences(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// Reals from consecutive word pairs of `words`, starting at word `first_word`.
void reals_from_words(const int* words, int first_word, int count, double* reals) {
  for (int i = 0; i < count; ++i) std::memcpy(&reals[i], &words[first_word + 2 * i], sizeof(double));
}

// Item reads and writes of one record.
void read_ints(tag_t e, int code, int record, int item, int count, int* out) {
  rm422(&e, &code, &record, &item, &count, out);
}
void read_reals(tag_t e, int code, int record, int item, int count, double* out) {
  rm423(&e, &code, &record, &item, &count, out);
}
void write_ints(tag_t e, int code, int record, int item, int count, const int* values) {
  rm432(&e, &code, &record, &item, &count, values);
}
void write_reals(tag_t e, int code, int record, int item, int count, const double* values) {
  rm433(&e, &code, &record, &item, &count, values);
}
tag_t read_tag(tag_t e, int code, int record) {
  const int one = 1;
  tag_t tag = NULL_TAG;
  rm407(&e, &code, &record, &one, &tag);
  return tag;
}
// A new record of `code` on `e` linking `tag` (back-reference under `partner`).
int add_linked(tag_t e, int code, int partner, tag_t tag) {
  const int one = 1;
  int record = 0;
  rm241(&e, &code, &partner, &one, &tag, &record);
  return record;
}
void delete_first(tag_t e, int code, int times) {
  const int first = 1;
  for (int i = 0; i < times; ++i) rm312(&e, &code, &first);
}

// ---------------------------------------------------------------------------
// The entity of type 110
// ---------------------------------------------------------------------------

// Occurrence 1 of an old record as words, in a zeroed buffer of `size` words; at most
// the record is copied (a shorter record leaves the rest zero).
std::vector<int> old_image(tag_t e, int code, int size) {
  std::vector<int> words(static_cast<std::size_t>(size), 0);
  const int count = std::min(size, RM_ask_record_length(e, code, 1));
  if (count > 0) read_ints(e, code, 1, 1, count, words.data());
  return words;
}

// One migration of the type-110 records: an old record image becomes one new record.
struct SetupMigration {
  int old_code;
  int new_code;
  bool text;  // item 1 takes the setup text
  int int_item, int_count;
  int real_item, real_count;
  // Runs of the image copied into the new record's ints / reals, in order: first
  // word (byte offset / 4) and number of values. The rest stays zero.
  struct Run {
    int word, count;
  };
  Run int_runs[2];
  Run real_runs[2];
  int image_words;  // words of the image the runs reach
};

constexpr SetupMigration kSetupMigrations[] = {
    {4600992, 6639206, true, 67, 35, 7, 15, {{20, 24}, {0, 0}}, {{0, 5}, {0, 0}}, 44},
    {4601024, 8278018, false, 97, 30, 1, 24, {{48, 6}, {68, 1}}, {{0, 12}, {56, 3}}, 69},
    {4601056, 8277858, false, 97, 30, 1, 24, {{48, 6}, {0, 0}}, {{0, 12}, {0, 0}}, 54},
    {3618048, 6245922, false, 81, 15, 1, 20, {{48, 3}, {0, 0}}, {{0, 12}, {0, 0}}, 51},
    {3618080, 5918530, false, 61, 30, 1, 15, {{32, 2}, {0, 0}}, {{0, 8}, {0, 0}}, 34},
};

// The setup text: the one record 394660 cut to 30 characters and padded with blanks
// (the record then goes), or 30 blanks.
std::vector<char> take_setup_text(tag_t e) {
  std::vector<char> text(kSetupTextLength, ' ');
  if (occurrences(e, kSetupText) != 1) return text;
  const int code = kSetupText, record = 1, capacity = kSetupTextLength;
  int length = 0;
  rm405(&e, &code, &record, &capacity, text.data(), &length);
  for (int i = std::max(0, std::min(length, kSetupTextLength)); i < kSetupTextLength; ++i)
    text[static_cast<std::size_t>(i)] = ' ';
  delete_first(e, kSetupText, 1);
  return text;
}

void migrate_setup_record(tag_t e, const SetupMigration& m) {
  const std::vector<int> image = old_image(e, m.old_code, m.image_words);
  std::vector<int> ints(static_cast<std::size_t>(m.int_count), 0);
  std::vector<double> reals(static_cast<std::size_t>(m.real_count), 0.0);
  int at = 0;
  for (const auto& run : m.int_runs) {
    std::copy_n(image.begin() + run.word, run.count, ints.begin() + at);
    at += run.count;
  }
  at = 0;
  for (const auto& run : m.real_runs) {
    reals_from_words(image.data(), run.word, run.count, reals.data() + at);
    at += run.count;
  }
  std::vector<char> text;
  if (m.text) text = take_setup_text(e);
  int code = m.new_code, record = 0;
  rm206(&e, &code, &record);
  if (m.text) {
    const int item = 1, length = kSetupTextLength;
    rm435(&e, &code, &record, &item, &length, text.data());
  }
  write_ints(e, code, record, m.int_item, m.int_count, ints.data());
  write_reals(e, code, record, m.real_item, m.real_count, reals.data());
  delete_first(e, m.old_code, 1);
}

// ---------------------------------------------------------------------------
// Geometry entities before version 15
// ---------------------------------------------------------------------------

// Old geometry items: 60 words from item 2 (the first 24 are 12 reals, 48 to 59 ints).
void migrate_old_geometry_items(tag_t g) {
  const int n = occurrences(g, kOldGeometryItem);
  for (int i = 1; i <= n; ++i) {
    int words[60] = {};
    read_ints(g, kOldGeometryItem, i, 2, 60, words);
    const tag_t tag = read_tag(g, kOldGeometryItem, i);
    double reals[12];
    reals_from_words(words, 0, 12, reals);
    const int record = add_linked(g, kGeometryItem, kGeometryItemLink, tag);
    write_reals(g, kGeometryItem, record, 2, 12, reals);
    write_ints(g, kGeometryItem, record, 50, 12, words + 48);
  }
  delete_first(g, kOldGeometryItem, n);
}

// Old lathe members: 30 words, int item 32 and 15 reals from item 33.
void migrate_old_lathe_members(tag_t g) {
  const int n = occurrences(g, kOldLatheMember);
  for (int i = 1; i <= n; ++i) {
    int words[30] = {};
    read_ints(g, kOldLatheMember, i, 2, 30, words);
    const tag_t tag = read_tag(g, kOldLatheMember, i);
    int kind = 0;
    read_ints(g, kOldLatheMember, i, 32, 1, &kind);
    double old_reals[15] = {};
    read_reals(g, kOldLatheMember, i, 33, 15, old_reals);
    int ints[8] = {};
    std::copy_n(words + 24, 6, ints);
    double reals[8] = {};
    reals_from_words(words, 0, 6, reals);
    const int record = add_linked(g, kLatheMember, kLatheMemberLink, tag);
    write_ints(g, kLatheMember, record, 34, 8, ints);
    write_reals(g, kLatheMember, record, 2, 8, reals);
    write_ints(g, kLatheMember, record, 42, 1, &kind);
    write_reals(g, kLatheMember, record, 43, 15, old_reals);
  }
  delete_first(g, kOldLatheMember, n);
}

// Old user-boundary items: 42 words (the first 20 are 10 reals, 40 and 41 ints).
void migrate_old_user_boundaries(tag_t g) {
  const int n = occurrences(g, kOldUserBoundary);
  for (int i = 1; i <= n; ++i) {
    int words[42] = {};
    read_ints(g, kOldUserBoundary, i, 2, 42, words);
    const tag_t tag = read_tag(g, kOldUserBoundary, i);
    double reals[10];
    reals_from_words(words, 0, 10, reals);
    const int record = add_linked(g, kUserBoundary, kUserBoundaryLink, tag);
    write_ints(g, kUserBoundary, record, 42, 2, words + 40);
    write_reals(g, kUserBoundary, record, 2, 10, reals);
  }
  delete_first(g, kOldUserBoundary, n);
}

// Old point items: 4 reals from item 2.
void migrate_old_point_items(tag_t g) {
  const int n = occurrences(g, kOldPointItem);
  for (int i = 1; i <= n; ++i) {
    double reals[4] = {};
    read_reals(g, kOldPointItem, i, 2, 4, reals);
    const tag_t tag = read_tag(g, kOldPointItem, i);
    const int zeros[2] = {0, 0};
    const int record = add_linked(g, kPointItem, kPointItemLink, tag);
    write_ints(g, kPointItem, record, 2, 2, zeros);
    write_reals(g, kPointItem, record, 4, 4, reals);
  }
  delete_first(g, kOldPointItem, n);
}

// Removes the back pointers to `g` that curves of its part still hold.
void ka13sc_remove_back_pointers(tag_t g) {
  const tag_t part = PART_ask_part_of_object(g);
  const int code = rtc_at(kOldBackPointerIndex);
  int removed = 0;
  for (int type : {kTypeLine, kTypeArc}) {
    tag_t e = NULL_TAG;
    while (ES_cycle_entities_by_type(part, type, &e) != NULL_TAG) {
      for (int i = occurrences(e, code); i >= 1; --i) {
        if (read_tag(e, code, i) != g) continue;
        rm312(&e, &code, &i);
        ++removed;
      }
    }
  }
  if (removed > 0)
    ERROR_lprintf("ka13sc: removing %i MA13SC corrupt back pointer records for geometry tag %u\n", removed,
                  static_cast<unsigned>(g));
}

// Old milling boundary members become boundary ring records; members without geometry
// are dropped with the back pointers that still name the geometry.
void ka13sc(tag_t g) {
  const int old_code = rtc_at(kOldMemberIndex);
  const int ring = rtc_at(kRingIndex), ring_link = rtc_at(kRingLinkIndex);
  const int n = occurrences(g, old_code);
  int invalid = 0;
  for (int i = 1; i <= n; ++i) {
    const tag_t tag = read_tag(g, old_code, i);
    if (tag == NULL_TAG) {
      ++invalid;
      continue;
    }
    int words[60] = {};
    read_ints(g, old_code, i, 2, 60, words);
    int kind = 0;
    read_ints(g, old_code, i, 62, 1, &kind);
    double old_reals[15] = {};
    read_reals(g, old_code, i, 63, 15, old_reals);
    double reals[12];
    reals_from_words(words, 0, 12, reals);
    const int flags[2] = {kind, 0};
    const int record = add_linked(g, ring, ring_link, tag);
    write_ints(g, ring, record, 50, 12, words + 48);
    write_reals(g, ring, record, 2, 12, reals);
    write_ints(g, ring, record, 62, 2, flags);
    write_reals(g, ring, record, 64, 15, old_reals);
  }
  delete_first(g, old_code, n);
  if (invalid > 0) {
    ERROR_lprintf("ka13sc: Geometry tag %u had %d invalid boundary members removed\n", static_cast<unsigned>(g),
                  invalid);
    ka13sc_remove_back_pointers(g);
  }
}

// ---------------------------------------------------------------------------
// Geometry entities of version 16
// ---------------------------------------------------------------------------

// A record of version 16 copied unchanged into its current code: int and real runs
// (first item, count), the first of each always present.
struct V16Migration {
  int old_code;
  int new_code;
  int partner;
  int int_item, int_count;
  int real_item, real_count;
  int extra_int_item;  // 0: none
  int extra_real_item, extra_real_count;
};

constexpr V16Migration kV16Migrations[] = {
    {71127011, kGeometryItem, kGeometryItemLink, 50, 12, 2, 12, 0, 0, 0},
    {73813699, kLatheMember, kLatheMemberLink, 34, 8, 2, 8, 42, 43, 15},
    {75189987, kMillMember, kMillMemberLink, 50, 12, 2, 12, 62, 64, 15},
    {69947139, kUserBoundary, kUserBoundaryLink, 42, 2, 2, 10, 0, 0, 0},
    {68374819, kPointItem, kPointItemLink, 2, 2, 4, 4, 0, 0, 0},
};

// Moves every record of the old code to the new one; false when it had none.
bool migrate_v16_records(tag_t g, const V16Migration& m) {
  const int n = occurrences(g, m.old_code);
  for (int i = 0; i < n; ++i) {
    int ints[12] = {}, extra_int = 0;
    double reals[12] = {}, extra_reals[15] = {};
    read_ints(g, m.old_code, 1, m.int_item, m.int_count, ints);
    read_reals(g, m.old_code, 1, m.real_item, m.real_count, reals);
    if (m.extra_int_item != 0) read_ints(g, m.old_code, 1, m.extra_int_item, 1, &extra_int);
    if (m.extra_real_count != 0) read_reals(g, m.old_code, 1, m.extra_real_item, m.extra_real_count, extra_reals);
    const tag_t tag = read_tag(g, m.old_code, 1);
    delete_first(g, m.old_code, 1);
    const int record = add_linked(g, m.new_code, m.partner, tag);
    write_ints(g, m.new_code, record, m.int_item, m.int_count, ints);
    write_reals(g, m.new_code, record, m.real_item, m.real_count, reals);
    if (m.extra_int_item != 0) write_ints(g, m.new_code, record, m.extra_int_item, 1, &extra_int);
    if (m.extra_real_count != 0) write_reals(g, m.new_code, record, m.extra_real_item, m.extra_real_count, extra_reals);
  }
  return n > 0;
}

// Every geometry entity of the work part, in creation order.
std::vector<tag_t> geometry_entities() {
  std::vector<tag_t> out;
  const int type = kTypeGeometry;
  tag_t g = NULL_TAG;
  int state = 0;
  for (rm610(&type, &g, &state); g != NULL_TAG; rm611(&g, &state)) out.push_back(g);
  return out;
}

}  // namespace

void cam_migrate_type110_records() {
  const int type = kTypeSetup;
  tag_t e = NULL_TAG;
  if (es0064(&type, &e) == NULL_TAG) return;
  bool present[std::size(kSetupMigrations)] = {};
  for (std::size_t k = 0; k < std::size(kSetupMigrations); ++k)
    present[k] = occurrences(e, kSetupMigrations[k].old_code) > 0;
  for (std::size_t k = 0; k < std::size(kSetupMigrations); ++k)
    if (present[k]) migrate_setup_record(e, kSetupMigrations[k]);
}

void cam_repair_geometry_records() {
  for (tag_t g : geometry_entities()) {
    bool item = false, lathe = false, mill = false, user = false, point = false;
    int records = 0;
    rm501(&g, &records);
    for (int i = 1; i <= records; ++i) {
      int code = 0;
      rm502(&g, &i, &code);
      item = item || code == kOldGeometryItem;
      lathe = lathe || code == kOldLatheMember;
      mill = mill || code == kOldMillMember;
      user = user || code == kOldUserBoundary;
      point = point || code == kOldPointItem;
    }
    if (item) migrate_old_geometry_items(g);
    if (lathe) migrate_old_lathe_members(g);
    if (mill) ka13sc(g);
    if (user) migrate_old_user_boundaries(g);
    if (point) migrate_old_point_items(g);
  }
}

void cam_cleanup_geometry_records_v16() {
  bool converted = false;
  for (tag_t g : geometry_entities()) {
    for (const auto& m : kV16Migrations)
      if (!migrate_v16_records(g, m) && occurrences(g, m.new_code) > 0) converted = true;
    if (converted) return;
  }
}

void cam_migrate_geometry_record_layout() {
  for (tag_t g : geometry_entities()) {
    const int n = occurrences(g, kUserBoundary);
    for (int i = 0; i < n; ++i) {
      int ints[4] = {};
      double reals[10] = {};
      read_ints(g, kUserBoundary, 1, 42, 2, ints);
      read_reals(g, kUserBoundary, 1, 2, 10, reals);
      const tag_t tag = read_tag(g, kUserBoundary, 1);
      const int record = add_linked(g, kUserBoundaryV106, kUserBoundaryV106Link, tag);
      write_ints(g, kUserBoundaryV106, record, 42, 4, ints);
      write_reals(g, kUserBoundaryV106, record, 2, 10, reals);
      delete_first(g, kUserBoundary, 1);
    }
  }
}
