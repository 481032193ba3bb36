// V9 drafting conversion driver: every drafting aid and dimension of a part of
// version 14 or below rewritten into the V10 record layout, subtype by subtype, the
// part's drafting-parameter entity applied and its ordinate dimensions converted.
#include <array>

#include "drafting/ann_convert.h"
#include "drafting/ann_v9.h"
#include "drafting/record_access.h"
#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using varnel::drafting::code;
using varnel::drafting::count_of;

enum : int { kFaent = 38 };
constexpr int kOldArcs = 0x4c0f0223;
constexpr int kOldLines = 0x4c0302c3;
constexpr int kArrowheads = 1787330;
constexpr int kAidCfw = 608704;

int literal_count(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}
// Item `item` of record 1 of the code.
int first_record_int(tag_t entity, int c, int item) {
  int record = 1;
  int one = 1;
  int value = 0;
  rm422(&entity, &c, &record, &item, &one, &value);
  return value;
}

}  // namespace

void ANN_count_faent_records(const tag_t* entity, int* count) {
  *count = 0;
  if (entity == nullptr || *entity == NULL_TAG) return;
  *count = count_of(*entity, kFaent);
}

void ANN_remove_faent_record(const tag_t* entity, int index) {
  if (entity == nullptr || *entity == NULL_TAG) return;
  int n = 0;
  ANN_count_faent_records(entity, &n);
  if (index < 1 || index > n) return;
  tag_t e = *entity;
  int c = code(kFaent);
  rm311(&e, &c, &index);
}

void ann_set_v9_arc_types(const tag_t* entity) {
  tag_t e = *entity;
  int c = kOldArcs;
  const int n = literal_count(e, c);
  if (n == 0) return;
  const bool dimension = RM_ask_entity_type(e) == RM_TYPE_DIMENSION;
  const int s = RM_ask_entity_subtype(e);
  for (int r = 1; r <= n; ++r) {
    int value = ANN_ARC_ask_type_and_sequence_number(e, r);
    if (!dimension) {
      value = s == 4 ? 5 : (s == 5 || s == 8 || (s >= 13 && s <= 17)) ? 4 : 6;
    } else if (s >= 6 && s <= 8) {
      int first = 0;
      int width = 8;
      int four = 4;
      mbtin(&value, &first, &width, &four);
      first = 8;
      int one = 1;
      mbtin(&value, &first, &width, &one);
    } else {
      value = s == 9 ? 3 : 6;
    }
    int item = 2;
    int one = 1;
    rm432(&e, &c, &r, &item, &one, &value);
  }
}

void ann_set_v9_aid_cfw(const tag_t* entity) {
  tag_t e = *entity;
  if (literal_count(e, kAidCfw) > 0) return;
  int colour = 0;
  int font = 0;
  int width = 0;
  es011(&e, &colour, &font, &width);
  std::array<int, 9> triples{};
  for (int t = 0; t < 3; ++t) {
    triples[static_cast<std::size_t>(3 * t)] = colour;
    triples[static_cast<std::size_t>(3 * t + 1)] = 1;
    triples[static_cast<std::size_t>(3 * t + 2)] = width + 1;
  }
  if (literal_count(e, kArrowheads) > 0) triples[8] = first_record_int(e, kArrowheads, 2);
  if (literal_count(e, kOldLines) > 0) triples[2] = triples[5] = first_record_int(e, kOldLines, 3);
  if (literal_count(e, kOldArcs) > 0) triples[5] = first_record_int(e, kOldArcs, 3);
  DRF_AID_set_cfw(e, triples.data());
}
