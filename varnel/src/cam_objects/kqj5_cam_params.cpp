// The QJ5 operation parameter fixes: lengths that become percentages, active ranges
// that become finish passes, feeds copied between feed parameters, the rapid-retract
// switch and the engage-side options of planar-mill operations.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "cam_objects/kqj5_cam.h"
#include "support/support.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

using Orv::PARAM;
using kqj5::kZero;
using kqj5::kAbsolute;
using kqj5::kPercent;
// Steps 1, 2 and 6 of the parameter conversion split on these two states: an own value and an
// inherited one go through different calls, and a parameter in another state is passed over.
constexpr int kOwn = Orv::PARAM_STATE_OWN;
constexpr int kInherited = Orv::PARAM_STATE_INHERITED;

// A length that has a value becomes absolute (one without stays without, so that it
// keeps inheriting).
void make_absolute(PARAM* op, int index) {
  if (op->AskState(index) != Orv::PARAM_STATE_NONE) op->SetLengthUnit(index, kAbsolute);
}

// Length `third` from the real `second` in percent when the switch is 1, else the
// length becomes absolute.
void switch_rule(PARAM* op, int sw, int second, int third) {
  // Both the switch and the real are read here, so a caller that deletes them must do so after
  // this call.
  if (op->AskInt(sw) == 1)
    kqj5_length(op, third, op->AskReal(second), kPercent);
  else
    make_absolute(op, third);
}

// Units are compared before numbers: 100 in one unit and 100 in another are different feeds.
// Within one unit a difference of up to kZero counts as equal.
bool same_feed(const Orv::OM::Object* a, const Orv::OM::Object* b) {
  return CPARAM_feed_value_ask_unit(a) == CPARAM_feed_value_ask_unit(b) &&
         std::fabs(CPARAM_feed_value_ask_value(a) - CPARAM_feed_value_ask_value(b)) <= kZero;
}

// Feed `to` becomes a copy of `from`; the old feed's third property goes with it.
void copy_feed(PARAM* op, int to, PARAM* from, PARAM* old, bool keep_third) {
  Orv::CPARAM_feed_value* copy = Orv::CPARAM_feed_valueFactory::dup(dynamic_cast<Orv::CPARAM_feed_value*>(from));
  // Without a copy the target parameter keeps the object it has.
  if (copy == nullptr) return;
  // The old object's property has to be read before SetObject, because callers pass the object
  // that the operation still holds at `to`.
  if (keep_third && old != nullptr) CPARAM_feed_value_set_third(copy, CPARAM_feed_value_ask_third(old));
  op->SetObject(to, copy);
}

using kqj5::in;

}  // namespace

void KQJ5_cam_convert_opr_params(PARAM* op) {
  if (op == nullptr) return;
  // 1. Parameter 267 in percent.
  if (const int s = op->AskState(267); s == kOwn) {
    // An own value keeps its number and changes only its unit, whereas the inherited one below is
    // read and written back as a percentage.
    op->SetLengthUnit(267, kPercent);
  } else if (s == kInherited) {
    kqj5_length_twice(op, 267, op->AskLength(267), kPercent);
  }
  // 2. Parameters 5700 to 5702.
  if (const int s = op->AskState(5700); s == kOwn) {
    const int v = op->AskInt(5700);
    // Values 1 and 2 of 5700 both end as 1, but 1 fills 5701 from 5702 in percent while 2 leaves
    // 5701 absolute; other values end as 0. A second run would read the 1 written for a former 2
    // and take the percent branch, so an operation must pass through here once.
    if (v == 1) {
      kqj5_length(op, 5701, op->AskReal(5702), kPercent);
      op->SetInt(5700, 1);
    } else {
      make_absolute(op, 5701);
      op->SetInt(5700, v == 2 ? 1 : 0);
    }
  } else if (s == kInherited) {
    kqj5_length_twice(op, 5702, op->AskReal(5702), kPercent);
    kqj5_int_twice(op, 5700, 0);
  }
  // 3. Lengths switched between absolute and percent.
  static constexpr int kTriples[][3] = {{450, 451, 452}, {390, 391, 392}, {454, 455, 456}};
  for (const auto& t : kTriples) {
    // Each triple is switch, length, real. With 450 at 1, length 451 takes the real of 452 in
    // percent; a length already in percent is left alone, so a repeat does not overwrite it.
    if (op->AskInt(t[0]) != 1)
      make_absolute(op, t[1]);
    else if (op->AskLengthUnit(t[1]) != kPercent)
      kqj5_length_twice(op, t[1], op->AskReal(t[2]), kPercent);
  }
  // 4. Z-level: 384 from 219.
  if (kqj_is_exactly(op, Orv::PMOP_zlClassId) && op->AskState(219) == kOwn) op->SetReal(384, op->AskReal(219));
  // 5. Profile classes.
  if (kqj_is_a(op, Orv::PMOP_plClassId)) {
    // The column order differs from kTriples: here it is switch, real, length, so 433 is the
    // length that 434 feeds when 432 is 1.
    static constexpr int kRules[][3] = {{432, 434, 433}, {429, 431, 430}};
    for (const auto& r : kRules) {
      // The rule reads the switch and the real, so it must come before the two deletions.
      switch_rule(op, r[0], r[1], r[2]);
      PARAM_delete_index(op, r[0]);
      PARAM_delete_index(op, r[1]);
    }
    if (in(op->AskInt(270), {2, 3})) {
      // Choice 4 and the 50 belong together: in the switch on 270 of
      // KQJ5_cam_convert_finish_passes a 4 also falls to the branch that reads 273 as a
      // percentage.
      op->SetReal(273, 50.0);
      op->SetInt(270, 4);
    }
    for (int index : {271, 274, 275}) PARAM_delete_index(op, index);
  }
  // 6. Parameter 282.
  if (const int s = op->AskState(282); s == kOwn)
    switch_rule(op, 282, 1755, 283);
  else if (s == kInherited)
    kqj5_length_twice(op, 283, 100.0, kPercent);
  // 7. Contour: 327 off.
  if (kqj_is_exactly(op, Orv::PMOP_cvClassId) && op->AskState(327) != kOwn) op->SetInt(327, 0);
}

// Works out a pass count n for parameter 931 and a length v for 5767. The difference of lengths
// 265 and 263 can supply a first pair; a converted range then replaces both. If neither applies, n
// stays 0 and 931 is not written.
void KQJ5_cam_convert_finish_passes(PARAM* op) {
  const bool pm = kqj_is_exactly(op, Orv::PMOP_pmClassId);
  if (!pm && !kqj_is_exactly(op, Orv::PMOP_fcClassId) && !kqj_is_exactly(op, Orv::PMOP_cvClassId)) return;
  // The variable must be defined and differ from "0". It matters only where 230 is neither 1 nor
  // 2, since those values are decided before it is looked at.
  const bool keep_ranges = kEnvNoConvertActiveRange.defined() && !kEnvNoConvertActiveRange.equals("0");
  const int P = op->AskInt(300);
  int n = 0;
  double v = 0.0;
  bool percent = false, half = false;
  if (pm && P >= 1 && P <= 4 && op->AskInt(262) == 2) {
    // The difference must be taken before 265 is overwritten. For P 4 the range further down is
    // then measured from the new 265, because it is read again after this write.
    v = std::fabs(op->AskLength(265) - op->AskLength(263));
    op->SetLength(265, op->AskLength(263));
    n = 2;
  }
  bool convert = false;
  double R = 0.0;
  if (in(P, {4, 7, 9})) {
    const double l217 = op->AskLength(217), l265 = op->AskLength(265);
    const int o = op->AskInt(230);
    R = l217 - l265;
    // With 217 below 265 there is no height to divide: R becomes 0, which later gives a single
    // pass, and only a 230 of 2 still converts.
    if (!(l217 > l265 - kZero)) {
      convert = o == 2;
      R = 0.0;
    } else if (o == 1 || o == 2) {
      convert = true;
    } else if (keep_ranges || (in(P, {4, 9}) && op->AskInt(277) == 1)) {
      convert = false;
    } else {
      const int i240 = op->AskInt(240), i241 = op->AskInt(241), i250 = op->AskInt(250), i251 = op->AskInt(251);
      // Both sides must come down to method 8, either by choice 0 or by choice 3 with method 8
      // given explicitly.
      convert = (i241 == 0 || (i241 == 3 && i240 == 8)) && (i251 == 0 || (i251 == 3 && i250 == 8));
    }
  }
  if (convert) {
    const tag_t tool = op->AskTool();
    const bool cutter = kqj_is_a(kqj_param_of(tool), Orv::CUTTERClassId);
    KqjPool pool("Pool for part conversion finish passes");
    // The shape is created in the pool, so it is used only inside this block. A tool that is not a
    // cutter has no shape, and the stepover queries below are skipped for it.
    TOOL_shape_s* shape = cutter ? CUTTER_create_mill_tool_proc_shape(tool, pool.get()) : nullptr;
    double s = 0.0;
    int b = 0;
    switch (op->AskInt(270)) {
      case 1:
        s = op->AskLength(272);
        percent = op->AskLengthUnit(272) == kPercent;
        break;
      case 2:
        if (shape != nullptr) {
          double axis[3], matrix[9];
          PMOP_ask_tool_axis(op, axis);
          MTX3_init_z(axis, matrix);
          s = TOOL_get_stepover_on_plane(shape, axis, matrix, TOOL_get_percent_stepover(shape, 98.0),
                                         op->AskLength(271));
        }
        break;
      case 3: {
        CamArray<int> ints;
        CamArray<double> reals;
        op->AskIntList(275, ints.count_out(), ints.out());
        op->AskRealList(274, reals.count_out(), reals.out());
        // Takes the first positive count among at most six entries, and the real at the same
        // position. Stopping at the shorter list keeps both reads in range.
        for (int i = 0; i < ints.count() && i < reals.count() && i < 6; ++i)
          if (ints[i] > 0) {
            b = ints[i];
            s = reals[i];
            break;
          }
        break;
      }
      default:
        s = op->AskReal(273);
        percent = true;
        break;
    }
    // Negative values stand for "no shape" and switch off the length comparisons below. With a
    // shape, h is the stepover at 50 percent and f is twice that.
    double h = -1.0, f = -2.0, s_step = s;
    if (shape != nullptr) {
      h = TOOL_get_percent_stepover(shape, 50.0);
      f = 2.0 * h;
      // Only s_step becomes a length for dividing the range; s keeps its own unit because it is
      // what goes to 5767.
      if (percent) s_step = TOOL_get_percent_stepover(shape, s);
    }
    double step = s_step;
    bool too_big = false;
    if (percent) {
      // A percentage above 50 and up to 100 counts as half: 75 makes the step h, while exactly 50
      // keeps its own step. Above 100 the range is not divided at all.
      if (s > 50.0000000001 && s < 100.0000000001) half = true;
      too_big = s > 100.0000000001;
    } else {
      if (h > 0.0 && f > 0.0 && h + kZero < s && s < f + kZero) half = true;
      too_big = h > 0.0 && f > 0.0 && s > f + kZero;
    }
    if (half) step = h;
    if (std::fabs(R) <= kZero) {
      n = 1;
    } else if (R > kZero) {
      n = 1;
      // A range of 10 with a step of 4 gives floor(2.5) + 1 = 3 passes; a positive b of 2 would
      // hold that to 2. A range shorter than the step, or a step that is not positive, leaves one
      // pass.
      if (R > step - kZero && step > kZero && !too_big) {
        // A count beyond an int is held to the largest an int holds.
        n = varnel::saturating_int(std::floor(R / step) + 1.0);
        if (b > 0 && b <= n) n = b;
      }
    }
    v = s;
  }
  if (n < 1) {
    // Nothing was converted, so 5767 gets a plain 5 percent.
    kqj5_length_twice(op, 5767, 5.0, kPercent);
    return;
  }
  op->SetInt(931, n);
  // A single pass with a step in the half range is written as 50 percent instead of its own s,
  // matching the step h used above.
  if (n == 1 && half)
    kqj5_length_twice(op, 5767, 50.0, kPercent);
  else
    kqj5_length_twice(op, 5767, v, convert && percent ? kPercent : -1);
}

// An own feed 16 is never replaced, nor is one that already equals feed 10. A replaced feed 16
// hands its third property on to the copy.
void KQJ5_cam_copy_feed_10_to_16(PARAM* op) {
  PARAM* f10 = op->AskObject(10);
  if (f10 == nullptr) return;
  PARAM* f16 = op->AskObject(16);
  if (f16 != nullptr && (op->AskState(16) == kOwn || same_feed(f16, f10))) return;
  copy_feed(op, 16, f10, f16, true);
}

void KQJ5_cam_copy_feed_15_to_14(PARAM* op) {
  PARAM* f15 = op->AskObject(15);
  if (f15 == nullptr) return;
  // An own feed 15 overwrites 14 whatever state that is in, third property included. Otherwise the
  // old third property survives, and 14 is left alone only if it is not own and already equal.
  if (op->AskState(15) == kOwn) {
    copy_feed(op, 14, f15, nullptr, false);
    return;
  }
  PARAM* f14 = op->AskObject(14);
  if (f14 != nullptr && op->AskState(14) != kOwn && same_feed(f14, f15)) return;
  copy_feed(op, 14, f15, f14, true);
}

void KQJ5_cam_mark_scopr_feeds(PARAM* op) {
  // All these conditions must hold before the feeds are even looked at: 373 is 0, 291 is 40 or
  // 100, and the dpm object has 1713 at 5 and 1712 below 1.
  if (op->AskInt(373) != 0 || !in(op->AskInt(291), {40, 100})) return;
  PARAM* dpm = SCOPR_ask_dpm(op);
  if (dpm == nullptr || dpm->AskInt(1713) != 5 || dpm->AskInt(1712) >= 1) return;
  PARAM* f18 = op->AskObject(18);
  PARAM* f17 = op->AskObject(17);
  bool mark = f18 == nullptr;
  if (!mark) {
    const double v18 = CPARAM_feed_value_ask_value(f18);
    // A zero feed 18 is not marked. With 18 at 200, a feed 17 of 200 gives no mark, but 150 or a
    // missing 17 does. Units are not compared here.
    mark = std::fabs(v18) > kZero &&
           (f17 == nullptr || std::fabs(CPARAM_feed_value_ask_value(f17) - v18) > kZero);
  }
  if (mark) CAM_add_attr(op->ask_tag(), 9);
}

void KQJ5_cam_convert_rapid_retract(PARAM* op) {
  PARAM* f12 = op->AskObject(12);
  // A missing feed 12 is not the same as a zero one: only an existing feed with value zero can set
  // parameter 70.
  if (f12 == nullptr || std::fabs(CPARAM_feed_value_ask_value(f12)) > kZero) return;
  if (kqj5_env_int(kEnvPreqj5RapidRetractFeedrate) != 0) op->SetInt(70, 1);
}

void KQJ5_cam_convert_option_230(PARAM* op) {
  // Read once, so the tests below see the original 230 even though it may be rewritten.
  // KQJ5_cam_convert_finish_passes and KQJ5_cam_convert_pmop_ncm read 230 as well, and a change
  // from 1 to 2 alters their results, so the order of these calls matters.
  const int o = op->AskInt(230);
  const int i240 = op->AskInt(240), i250 = op->AskInt(250);
  if (o == 2 || (o == 1 && !in(i240, {0, 6, 8}) && !in(i250, {0, 6, 8}))) op->SetLength(232, 0.0);
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId) || op->AskInt(341) != 1) return;
  const int i2401 = op->AskInt(2401);
  // Both 1 and -1 raise 230 from 1 to 2, but only 1 goes on to rewrite the path events.
  if (i2401 != 1 && i2401 != -1) return;
  if (o == 1) op->SetInt(230, 2);
  if (i2401 == 1) KQJ5_cam_rewrite_engage_events(op);
}

namespace {

// Event types of engage motions.
bool is_engage(int type) { return type >= 174 && type <= 179; }

// As the deleter of Cevent it frees the records on each early return of rewrite_pair; unique_ptr
// does not call it for a null record.
struct CeventFree {
  void operator()(CEVENT_s* cevent) const { CEVENT_free(cevent); }
};
using Cevent = std::unique_ptr<CEVENT_s, CeventFree>;

Cevent motion_record(const PARAM* op, const Orv::PATH_event* event) {
  double feed = 0.0;
  // When the event has no feed, a null pointer is passed, so that the 0.0 above is not mistaken
  // for a real feed.
  const bool with_feed = OPR_ask_event_feed(op, event, &feed);
  return Cevent(PATH_entity_event_to_cevent(event, with_feed ? &feed : nullptr));
}

// The motion data of a record when it holds the bytes the rewrite touches.
constexpr int kCopyFrom = 360;
// The copied bytes run from 360 up to 472, short of the flag word at 488, so the copy cannot
// disturb the flags. A record needs 488 + 4 = 492 bytes.
constexpr int kCopyLength = 112;
constexpr int kFlagWord = 488;
constexpr int kNeeded = kFlagWord + 4;
unsigned char* motion_data(CEVENT_s* cevent) {
  int size = 0;
  unsigned char* data = cevent != nullptr ? CEVENT_ask_data(cevent, 100, &size) : nullptr;
  return data != nullptr && size >= kNeeded ? data : nullptr;
}

// The later event of the pair takes the earlier one's engage data and the flag; the
// new event stands in its place. Null when the pair stays as it is (a record too short
// to hold those bytes, or no record at all).
Orv::PATH_event* rewrite_pair(const PARAM* op, Orv::PATH_ud_entity* list, Orv::PATH_event* earlier,
                              Orv::PATH_event* later) {
  Cevent first = motion_record(op, earlier);
  Cevent second = motion_record(op, later);
  const unsigned char* from = motion_data(first.get());
  unsigned char* to = motion_data(second.get());
  // Both records are checked before anything is written, so a refused pair leaves the list
  // untouched.
  if (from == nullptr || to == nullptr) return nullptr;
  std::memcpy(to + kCopyFrom, from + kCopyFrom, kCopyLength);
  std::uint32_t word = 0;
  // Going through memcpy avoids an unaligned access; the OR sets one bit and keeps the others.
  std::memcpy(&word, to + kFlagWord, sizeof word);
  word |= 0x2000u;
  std::memcpy(to + kFlagWord, &word, sizeof word);
  Orv::PATH_event* made = PATH_entity_cevent_to_event(second.get());
  if (made == nullptr) return nullptr;
  // The old event marks the place for the new one, so it can be removed only after the insertion.
  // The caller must not use `later` once a new event is returned.
  PATH_ud_insert_in_place(list, later, made);
  PATH_ud_remove_event(list, later);
  return made;
}

}  // namespace

void KQJ5_cam_rewrite_engage_events(PARAM* op) {
  const tag_t path_tag = OPR_ask_path_tag(op->ask_tag());
  if (path_tag == NULL_TAG) return;
  auto* path = dynamic_cast<Orv::PATH_entity*>(PATH_entity_ask_object_of_tag(path_tag));
  if (path == nullptr) return;
  const auto* head = static_cast<const Orv::OM::Object*>(OM_ask_pointer(path, Orv::PATH_entity::path_headAttId));
  // Nothing is rewritten when the path head belongs to no part or the path is unloaded.
  if (head == nullptr || PART_ask_part_of_object(head->GetTag()) == NULL_TAG || path->AskIsUnloaded()) return;
  Orv::PATH_ud_entity* list = PATH_entity_ask_event_list(path);
  if (list == nullptr) return;
  // A damaged list that leads back into itself ends the walk.
  std::unordered_set<const Orv::PATH_event*> seen;
  Orv::PATH_event* before = nullptr;
  for (Orv::PATH_event* event = PATH_ud_ask_first_event(list); event != nullptr && seen.insert(event).second;) {
    // The successor must be fetched first, because the rewrite may take this event out of the
    // list.
    auto* next = static_cast<Orv::PATH_event*>(OM_ask_pointer(event, Orv::PATH_event::nextAttId));
    if (!is_engage(PATH_event_ask_type(event))) {
      int first = 0, second = 0;
      PATH_event_ask_classification(event, &first, &second);
      // Only an engage event directly before this one makes a pair; another event between them
      // prevents the rewrite.
      if ((first == 3 || first == 5) && (second == 1 || second == 2) && before != nullptr &&
          is_engage(PATH_event_ask_type(before))) {
        // Continuing with the new event keeps `before` from pointing at the removed one in the
        // next round.
        if (Orv::PATH_event* made = rewrite_pair(op, list, before, event)) event = made;
      }
    }
    before = event;
    event = next;
  }
}

}  // namespace varnel::cam
