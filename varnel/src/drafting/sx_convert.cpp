// Section-line steps of the version ladder (V10 to V12): the oldest section-line
// record and the leg numbers of its segments, the int records of segments and the
// view dependence of the curves of section lines and sections.
#include <vector>

#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/sx_convert";

// Record-code indexes.
enum : int {
  kSegmentCurve = 1356,
  kSegments = 1358,
  kOldSegmentInts = 1324,
  kSectionEdges = 1474,
  kSegmentInts = 1770,
};
constexpr int kOldestLine = 7230178;
constexpr int kOlderLine = 7298402;
constexpr int kLineSegments = 402740449;
constexpr int kSegmentRecord = 152256;

constexpr int kSectionType = 198;
constexpr int kSegmentType = 200;
constexpr int kSectionLineType = 202;
constexpr int kViewDependentWord = 5;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::link_of;

int count_code(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

template <class Step>
void for_each_entity(int type, Step step) {
  tag_t part = CONTEXT_ask_work_part();
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(part, type, &e) != NULL_TAG;) step(e);
}

// The oldest line record (ints 1-6, reals 7-32) into the next layout (ints 1-7 with
// int 7 := 1, reals 8-33).
void move_oldest_record(tag_t line) {
  int from = kOldestLine;
  int to = kOlderLine;
  int record = 1;
  int ints[7] = {};
  double reals[26] = {};
  int item = 1;
  int six = 6;
  rm422(&line, &from, &record, &item, &six, ints);
  item = 7;
  int reals_count = 26;
  rm423(&line, &from, &record, &item, &reals_count, reals);
  ints[6] = 1;
  int made = 0;
  rm206(&line, &to, &made);
  item = 1;
  int seven = 7;
  rm432(&line, &to, &made, &item, &seven, ints);
  item = 8;
  rm433(&line, &to, &made, &item, &reals_count, reals);
  rm311(&line, &from, &record);
}

// Leg numbers of the segments: int 5 of the line record is the last segment of the
// first leg (0: one leg).
void number_legs(tag_t line) {
  int c = kOlderLine;
  int record = 1;
  int ints[7] = {};
  int item = 1;
  int seven = 7;
  rm422(&line, &c, &record, &item, &seven, ints);
  const int last_of_first = ints[4];
  const int segments = count_code(line, kLineSegments);
  int list = kLineSegments;
  int seg_code = kSegmentRecord;
  const int one = 1;
  for (int d = 1; d <= segments; ++d) {
    tag_t segment = NULL_TAG;
    rm407(&line, &list, &d, &one, &segment);
    if (segment == NULL_TAG || count_code(segment, kSegmentRecord) == 0) continue;
    int leg = last_of_first != 0 && last_of_first < d ? 2 : 1;
    int leg_item = 2;
    int first = 1;
    rm432(&segment, &seg_code, &first, &leg_item, &one, &leg);
  }
}

// Makes the curve dependent on the view when it depends on none.
void make_curve_dependent(tag_t curve, tag_t view) {
  if (curve == NULL_TAG || view == NULL_TAG || ES_VDG_ask_first_view(curve) != NULL_TAG) return;
  ES_VDG_make_dependent(curve, view);
  int word = kViewDependentWord;
  int on = 1;
  rmwdsp(&curve, &word, &on);
  if (RM_ask_entity_state(curve) == RM_STATE_CONDEMNED) es0131(&curve);
}

void make_members_dependent(tag_t owner, int members_index) {
  tag_t view = ES_VDG_ask_first_view(owner);
  int n = count_of(owner, members_index);
  std::vector<tag_t> members;
  for (int i = 1; i <= n; ++i) members.push_back(link_of(owner, members_index, i));
  for (tag_t member : members)
    if (member != NULL_TAG && count_of(member, kSegmentCurve) > 0)
      make_curve_dependent(link_of(member, kSegmentCurve, 1), view);
}

// Copies section-line field `from` into field `to`; a field never set stays unset.
void copy_field(tag_t line, int from, int to) {
  varnel::HostArray<double> values;
  SX_ask_sxline_field(line, from, values.count_out(), values.out());
  if (values.get() != nullptr) SX_set_sxline_field(line, to, values.count(), values.get());
}

}  // namespace

void SX_copy_sxline_fields_v29(int version) {
  if (version >= 30) return;
  varnel::StorageMark mark;
  try {
    for_each_entity(kSectionLineType, [](tag_t line) {
      copy_field(line, 7, 12);
      copy_field(line, 8, 13);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void SX_convert_section_line_records_v16() {
  try {
    for_each_entity(kSectionLineType, [](tag_t line) {
      if (count_code(line, kOldestLine) > 0) move_oldest_record(line);
      if (count_code(line, kOlderLine) > 0) number_legs(line);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

bool SX_convert_type200_records_v27() {
  bool changed = false;
  try {
    if (revins > 27) return false;
    for_each_entity(kSegmentType, [&changed](tag_t segment) {
      if (count_of(segment, kOldSegmentInts) == 0) return;
      int old_code = code(kOldSegmentInts);
      int new_code = code(kSegmentInts);
      int record = 1;
      int item = 1;
      int four = 4;
      int ints[4] = {};
      rm422(&segment, &old_code, &record, &item, &four, ints);
      ints[2] = 1;
      ints[3] = 0;
      int made = 0;
      rm206(&segment, &new_code, &made);
      rm432(&segment, &new_code, &made, &item, &four, ints);
      rm221(&segment, &old_code);
      changed = true;
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return changed;
}

bool SX_fix_section_member_dependencies() {
  try {
    for_each_entity(kSectionLineType, [](tag_t line) { make_members_dependent(line, kSegments); });
    for_each_entity(kSectionType, [](tag_t section) { make_members_dependent(section, kSectionEdges); });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return true;
}
