// V11 drafting aids: line records renumbered (the V10 number moves to item 3), old
// colour-font-width records of subtype 7 dropped, draft-point links cleaned, and the
// associativity modifier of angular dimensions that depend on an offset aid settled.
// Also the two geometric helpers of the old drafting conversion: the point an
// associativity designates and the nearer of two associations.
#include <array>
#include <cmath>
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/ann_data_access.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Visits the part's drafting aids once, skips occurrences, and gives the others at most one
// treatment: draft points are picked out first, the rest go by subtype. The line treatments share
// one layout, in which the second byte of item 2 in a [44] record is a number and item 3 receives
// the byte that was there before. When renumbering changes an aid, the angular dimensions found
// through its back-links get the modifier in their link records rewritten, to 1 for subtypes 19
// and 20 and to a tested value for subtype 18. Separately, ann_pick_nearer_assoc asks
// ann_pcon_k266a for the point of each association and compares distances after the annotation's
// matrix has been applied.
constexpr const char* kSourceFile = "varnel/no/ind/ann_pc_v11_aids";

// Record-code indexes.
enum : int {
  // These are indexes, not codes: the rm calls need code(index), while count_of, link_of and
  // entity_link_of take the index itself.
  kDraftPointReals = 2,
  kStates = 4,
  kLinks = 38,
  kBackLinks = 39,
  kLines = 44,
  kLineParms = 100,
  kArrowPairs = 1116,
  kOldCfw = 1180,
  kViews = 1382,
};

constexpr int kDraftPointSubtype = 37;
constexpr int kSolidType = 70;
constexpr int kFaceSubtype = 2;
constexpr int kSolidFaceState = 14;
constexpr int kLineValues = 4;
constexpr int kDimstcMapSetting = 2736;
constexpr double kPi = 3.14159265358979323846;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;
using LineValues = std::array<double, kLineValues>;

// The mask keeps the result within 0 to 255 even for a negative word; 0x0203 gives 2.
int second_byte(int word) { return (word >> 8) & 0xff; }
// Replaces bits 8 to 15 and keeps the other three bytes: 0x0103 with byte 2 becomes 0x0203. The
// byte is masked too, so 256 is stored as 0 and does not spill into the third byte.
int with_second_byte(int word, int byte) {
  return static_cast<int>((static_cast<unsigned>(word) & ~0xff00u) | ((static_cast<unsigned>(byte) & 0xffu) << 8));
}

// Items 2 and 3 of [44] record i.
std::array<int, 2> line_items(tag_t aid, int i) {
  std::array<int, 2> items{};
  int c = code(kLines);
  int first = 2;
  int two = 2;
  rm422(&aid, &c, &i, &first, &two, items.data());
  return items;
}
void write_line_items(tag_t aid, int i, const std::array<int, 2>& items) {
  int c = code(kLines);
  int first = 2;
  int two = 2;
  rm432(&aid, &c, &i, &first, &two, items.data());
}

// Item 2 of [44] record i := the record's own number in its second byte; the old
// byte goes to item 3. Answers whether the record was out of number. The byte holds
// only the low 8 bits of the number, so from record 256 on a record never matches.
bool renumber_line(tag_t aid, int i) {
  std::array<int, 2> items = line_items(aid, i);
  const int b = second_byte(items[0]);
  if (b == i) return false;
  // The old byte must be saved before item 2 is overwritten. For record 2 with item 2 = 0x0103,
  // item 3 becomes 1 and item 2 becomes 0x0203.
  items[1] = b;
  items[0] = with_second_byte(items[0], i);
  write_line_items(aid, i, items);
  return true;
}

// The values of a line of an aid: reals 1 to 4 of record 1 of its line entity's
// [100] record (zeros for a missing line entity or record).
LineValues line_values(tag_t aid, int i) {
  LineValues values{};
  tag_t line = entity_link_of(aid, kLines, i);
  if (line == NULL_TAG || count_of(line, kLineParms) == 0) return values;
  int c = code(kLineParms);
  int first = 1;
  int n = kLineValues;
  rm403(&line, &c, &first, &n, values.data());
  return values;
}

bool is_angular_dimension(tag_t entity) {
  if (entity == NULL_TAG || RM_ask_entity_type(entity) != RM_TYPE_DIMENSION) return false;
  const int subtype = RM_ask_entity_subtype(entity);
  return subtype == 6 || subtype == 7;
}

// Item 3 of every [38] record of the dimension that names the aid := modifier.
void set_link_modifier(tag_t dimension, tag_t aid, int modifier) {
  int c = code(kLinks);
  const int n = count_of(dimension, kLinks);
  for (int r = 1; r <= n; ++r) {
    // The loop does not stop at the first match, because several records of one dimension may name
    // the same aid and all of them must agree.
    if (link_of(dimension, kLinks, r) != aid) continue;
    int item = 3;
    int one = 1;
    rm432(&dimension, &c, &r, &item, &one, &modifier);
  }
}

// Gives one entry per back-link, so a dimension linked twice appears twice; the callers then
// merely write the same modifier again.
std::vector<tag_t> back_linked_angular_dimensions(tag_t aid) {
  std::vector<tag_t> out;
  const int n = count_of(aid, kBackLinks);
  for (int k = 1; k <= n; ++k) {
    tag_t e = entity_link_of(aid, kBackLinks, k);
    if (is_angular_dimension(e)) out.push_back(e);
  }
  return out;
}

// The modifier of an angular dimension's link to an offset aid: 2 when the
// dimension's own dimension lines (or, lacking two of them, its arrow points) lie on
// the aid's reference line, else 1.
int offset_modifier(tag_t dimension, tag_t aid, const double reference[3]) {
  std::vector<LineValues> collected;
  const int lines = count_of(dimension, kLines);
  // Only lines whose item 2 has 3 in its low byte count. The renumbering leaves that byte alone,
  // so the choice does not depend on whether the line numbers are old or new.
  for (int k = 1; k <= lines; ++k)
    if ((line_items(dimension, k)[0] & 0xff) == 3) collected.push_back(line_values(dimension, k));
  const std::size_t j = collected.size();
  const int mode = 1;
  auto passes = [&](const double* value) { return h272b(reference, value, &mode) != 0; };
  const bool first_collected_passes = j > 0 && passes(collected[0].data());
  if (first_collected_passes) return 2;
  // Reached when the first collected line failed or there is none. With two or more lines the
  // second decides alone and later ones are not looked at; a single failed line is not enough to
  // settle on 1, so the arrow pairs are tried next.
  if (j >= 2) return passes(collected[1].data()) ? 2 : 1;
  const int pairs = count_of(dimension, kArrowPairs);
  // Returns the two reals by value. The temporary lives until the end of the full expression, so
  // its data() may be handed straight to the test but must not be kept in a pointer.
  auto pair = [&](int r) {
    std::array<double, 2> p{};
    int c = code(kArrowPairs);
    int first = 1;
    int two = 2;
    rm423(&dimension, &c, &r, &first, &two, p.data());
    return p;
  };
  if (pairs >= 1 && passes(pair(1).data())) return 2;
  if (pairs >= 2) return passes(pair(2).data()) ? 2 : 1;
  // Fewer than two lines and fewer than two arrow pairs, with no test passed: the result is a
  // default, not a finding, and is reported only at checking levels above 0.
  if (MACH__checking_level > 0)
    ERROR_lprintf(
        "***WARNING***\n  ann_pc_v11_offset: entity %d --- FAENT link to %d, the associtivity modifier is assumed "
        "to be 1\n",
        static_cast<int>(dimension), static_cast<int>(aid));
  return 1;
}

void ann_pc_v11_fix_draft_point(tag_t point) {
  bool changed = false;
  int links = code(kLinks);
  // Runs from the last record down, so that deleting record e does not shift the numbers of the
  // records still to be checked.
  for (int e = count_of(point, kLinks); e >= 1; --e) {
    if (link_of(point, kLinks, e) != NULL_TAG) continue;
    rm311(&point, &links, &e);
    changed = true;
  }
  const int n = count_of(point, kStates);
  // Without state integers there is nothing to bring up to date; the empty links are already gone
  // by then.
  if (n == 0) return;
  std::vector<int> states(static_cast<std::size_t>(n));
  int c = code(kStates);
  int first = 1;
  int count = n;
  rm402(&point, &c, &first, &count, states.data());
  const int left = count_of(point, kLinks);
  // Counted after the cleaning, so record 1 is the first link that survived. The n >= 2 test
  // guards the write to states[1].
  if (left > 0 && n >= 2) {
    tag_t linked = entity_link_of(point, kLinks, 1);
    if (linked != NULL_TAG && RM_ask_entity_type(linked) == kSolidType &&
        RM_ask_entity_subtype(linked) == kFaceSubtype) {
      states[1] = kSolidFaceState;
      changed = true;
    }
  }
  if (!changed) return;
  // The first state integer is the number of remaining links. It is refreshed whenever a link was
  // dropped or the face state was set, and the whole array is written back in one call.
  states[0] = left;
  rm412(&point, &c, &first, &count, states.data());
}

void ann_pc_v11_move_line_byte(tag_t aid) {
  if (count_of(aid, kLines) == 0) return;
  std::array<int, 2> items = line_items(aid, 1);
  const int b = second_byte(items[0]);
  // A zero byte means there is nothing to move; going on would overwrite item 3 with 0, which
  // would lose the value on a second run. Otherwise 0x0203 becomes 0x0003 and item 3 becomes 2.
  if (b == 0) return;
  items[1] = b;
  items[0] = with_second_byte(items[0], 0);
  write_line_items(aid, 1, items);
}

int ann_pc_v11_renumber_lines(tag_t aid) {
  bool changed = false;
  const int n = count_of(aid, kLines);
  // renumber_line stands left of the || on purpose: with the operands swapped, the first change
  // would short-circuit the call and leave the later lines with their old numbers.
  for (int i = 1; i <= n; ++i) changed = renumber_line(aid, i) || changed;
  if (!changed) return 0;
  for (tag_t dimension : back_linked_angular_dimensions(aid)) set_link_modifier(dimension, aid, 1);
  return 1;
}

int ann_pc_v11_offset(tag_t aid) {
  const int n = count_of(aid, kLines);
  // The values of the lines from the first renumbered one on, one slot per line.
  std::vector<LineValues> stored(static_cast<std::size_t>(n) + 1);
  std::vector<bool> have(static_cast<std::size_t>(n) + 1, false);
  bool changed = false;
  for (int i = 1; i <= n; ++i) {
    std::array<int, 2> items = line_items(aid, i);
    const int b = second_byte(items[0]);
    if (!changed && b == i) continue;
    // From the first line out of number on, every line is numbered afresh.
    changed = true;
    items[1] = b;
    items[0] = with_second_byte(items[0], i);
    write_line_items(aid, i, items);
    stored[static_cast<std::size_t>(i)] = line_values(aid, i);
    have[static_cast<std::size_t>(i)] = true;
  }
  if (!changed) return 0;
  for (tag_t dimension : back_linked_angular_dimensions(aid)) {
    int modifier = 1;
    // An aid of fewer than two lines has no reference line.
    if (n >= 2) {
      const LineValues second = have[2] ? stored[2] : line_values(aid, 2);
      double reference[3];
      h272a(second.data(), second.data() + 2, reference);
      modifier = offset_modifier(dimension, aid, reference);
    }
    set_link_modifier(dimension, aid, modifier);
  }
  return 1;
}

}  // namespace

void ann_pc_v11_convert_drafting_aids() {
  varnel::StorageMark mark;
  try {
    int type = RM_TYPE_DRAFTING_AID;
    int state = 0;
    tag_t aid = NULL_TAG;
    // The state variable carries the position of the cycle from rm610 to each rm611 call and must
    // not be touched in between.
    for (rm610(&type, &aid, &state); aid != NULL_TAG; rm611(&aid, &state)) {
      if (OCC_is_occurrence(aid)) continue;
      // Draft points are tested before the switch and leave by continue, so the subtype cases
      // below do not see them.
      if (ANN_DRFPT_is_draft_point(aid)) {
        ann_pc_v11_fix_draft_point(aid);
        continue;
      }
      switch (RM_ask_entity_subtype(aid)) {
        case 7: {
          int c = code(kOldCfw);
          rm221(&aid, &c);
          break;
        }
        case 9:
          ann_pc_v11_move_line_byte(aid);
          break;
        case 18:
          ann_pc_v11_offset(aid);
          break;
        case 19:
        case 20:
          ann_pc_v11_renumber_lines(aid);
          break;
        default:
          break;
      }
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// The answer is in point; the return value is 0.0 on every path. The point is zeroed first, so an
// unsupported object type, an empty draft point or an invalid association type yields the origin.
double ann_pcon_k266a(const tag_t* object, const double matrix[9], const int* assoc_type, const int* modifier,
                      double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  int t = 0;
  int s = 0;
  rm515(object, &t, &s);
  double ends[2][3] = {};
  double data[EU42_REALS];
  if (t == 29) {
    eu42(object, data);
    em21b(data, ends[0], ends[1]);
  } else if (t == RM_TYPE_DRAFTING_AID && s == kDraftPointSubtype) {
    // A draft point: the sum of its first two 3-vectors.
    const int n = count_of(*object, kDraftPointReals);
    if (n == 0) return 0.0;
    // At least six slots, zero-filled, keep the sum below within bounds when fewer reals are
    // stored: with n = 3 the second vector is zero and the sum is just the first.
    std::vector<double> reals(static_cast<std::size_t>(std::max(n, 6)), 0.0);
    int c = code(kDraftPointReals);
    int first = 1;
    int count = n;
    rm403(object, &c, &first, &count, reals.data());
    const double sum[3] = {reals[0] + reals[3], reals[1] + reals[4], reals[2] + reals[5]};
    h100(matrix, sum, point);
    return 0.0;
  } else {
    switch (*assoc_type) {
      case 1:
      case 9: {
        double raw[2][3] = {};
        // Type 196 hands its end points to em21d in raw; type 197 hands it zeros.
        if (t == 196) DAXIS_ask_end_points(*object, raw[0], raw[1]);
        if (t == 196 || t == 197)
          em21d(object, raw[0], raw[1]);
        else
          em20(object, raw[0], raw[1]);
        h100(matrix, raw[0], ends[0]);
        h100(matrix, raw[1], ends[1]);
        break;
      }
      case 2:
        if (t == 5 || t == kSolidType) {
          double centre[3];
          eu42(object, data);
          em21c(data, centre);
          h100(matrix, centre, point);
        }
        return 0.0;
      case 3:
        if (t == 5 || t == kSolidType) {
          double range[2];
          double curve_ends[6];
          int error = 0;
          e7009(object, range, curve_ends, &error);
          // Here the modifier is a percentage of a full turn: 25 gives pi/2, 50 gives pi.
          const double angle = *modifier * 2.0 * kPi * 0.01;
          double on_curve[3];
          e7000(object, &angle, on_curve);
          h100(matrix, on_curve, point);
        }
        return 0.0;
      default:
        if (MACH__checking_level >= 1) ERROR_lprintf("ann_pcon_k266a: associtivity type %d is invalid\n", *assoc_type);
        return 0.0;
    }
  }
  // For the cases with two ends, modifier 0 selects the first end and any other value the second.
  const double* chosen = *modifier != 0 ? ends[1] : ends[0];
  for (int i = 0; i < 3; ++i) point[i] = chosen[i];
  return 0.0;
}

void ann_pick_nearer_assoc(const tag_t* annotation, const double point[3], tag_t* out) {
  *out = NULL_TAG;
  double matrix[9];
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(*annotation), matrix);
  int type = 0;
  int subtype = 0;
  rm515(annotation, &type, &subtype);
  double given[3];
  // The given point goes through the annotation's matrix, as each candidate does below, so that
  // both distances are measured in the same frame.
  h100(matrix, point, given);
  int n = 0;
  ann_ask_assoc_count(annotation, &n);
  if (n <= 0) return;
  // The designated point is asked for without rotation, because it must first pass through
  // ANN_map_point with its view; the annotation's matrix is applied only after that.
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const bool own_views = !OCC_is_occurrence(*annotation);
  tag_t objects[2] = {NULL_TAG, NULL_TAG};
  // A null object keeps this huge distance, so the other association wins; if both are null the
  // distances tie and the first, a null tag, is returned.
  double distances[2] = {1e19, 1e19};
  // Only the first two associations are compared.
  for (int p = 1; p <= std::min(n, 2); ++p) {
    tag_t object = NULL_TAG;
    int assoc_type = 0;
    int modifier = 0;
    ann_ask_nth_assoc(annotation, &p, &object, &assoc_type, &modifier);
    // A lone association is the answer without any measuring, even when its object is null.
    if (n == 1) {
      *out = object;
      return;
    }
    objects[p - 1] = object;
    if (object == NULL_TAG) continue;
    // View record p belongs to association p. Occurrences, and annotations with fewer than p view
    // records, are mapped with a null view.
    tag_t view = own_views && count_of(*annotation, kViews) >= p ? entity_link_of(*annotation, kViews, p) : NULL_TAG;
    double at[3];
    if (subtype == 12) {
      double nearest[3];
      em36(&object, point, nearest);
      h100(matrix, nearest, at);
    } else {
      double designated[3];
      ann_pcon_k266a(&object, kIdentity, &assoc_type, &modifier, designated);
      double in_view[3];
      const zjhost::GlobalBlock* dimstc = zjhost::block("dimstc");
      ANN_map_point(view, designated, dimstc == nullptr ? 0 : dimstc->get_int(kDimstcMapSetting), in_view);
      h100(matrix, in_view, at);
    }
    distances[p - 1] = h200(given, at);
  }
  // Differences of up to 1e-10 count as a tie and go to the first association, so rounding noise
  // cannot flip the choice: 5.0 against 3.0 picks the second, 5.0 against 5.0 the first.
  const bool second_nearer =
      std::fabs(distances[0] - distances[1]) > 1e-10 && distances[0] > distances[1];
  *out = second_nearer ? objects[1] : objects[0];
}
