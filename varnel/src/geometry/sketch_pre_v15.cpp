// Sketches saved before the first V10 release: old record layouts re-laid, references
// moved to their new codes and direction, variables given their sketch classes, and
// old curve-pair elements turned into constraint elements and equations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using varnel::geo::CodePair;

namespace {
// Record codes of old and new sketch data.
constexpr int kInts = 65600;
constexpr int kOldItem = 134429955;  // item 1 referenced tag, item 2 element kind
constexpr int kKind = 153536;
constexpr int kExpressionId = 148608;
constexpr int kExpressionTag = 1073857665;
constexpr CodePair kElementDimension{67196833, 604067745};
constexpr int kOldDimensionLink = 1073808769;
constexpr CodePair kDimensionLink{67196897, 604067809};
constexpr int kOldCurveLink = 134299073;
constexpr CodePair kElementCurve{335632225, 872503137};
constexpr int kOldMemberLink = 134299041;
constexpr CodePair kMemberSketch{67190177, 604061089};
constexpr CodePair kCurvePair{67190049, 604060961};
constexpr CodePair kConstrained{67190113, 604061025};
constexpr int kDimensionDrop = 81280;
constexpr int kPacked = 394660;
constexpr int kReals = 201588768;
constexpr int kFrameValue = 203694240;
constexpr int kPoint = 1196006;
constexpr CodePair kSketchTag{134299073, 671169985};
constexpr int kEquationCodeIndex = 1056;

constexpr int kElement = 82, kDimension = 83, kSketch = 134, kLine = 3, kArc = 5, kBcurve = 9, kType131 = 131;
const int kOne = 1;

void too_few(tag_t entity) { ERROR_lprintf("Sketch conversion: entity %u has too few records, left unchanged\n", entity); }

// Records of the code; none on a tag that names no entity (an old link to what is
// not there).
int count(tag_t entity, int code) {
  int n = 0;
  return entity == NULL_TAG || !RM_is_entity(entity) ? 0 : rm503(&entity, &code, &n);
}
// Item `item` of record 1 of an item code, 0 when the record is shorter.
int item_of_first(tag_t entity, int code, int item) {
  int v = 0;
  if (count(entity, code) > 0 && RM_ask_record_length(entity, code, 1) >= item)
    rm422(&entity, &code, &kOne, &item, &kOne, &v);
  return v;
}
// The number of elements of all records of a one-value code (an old record may be
// empty or longer).
int elements(tag_t entity, int code) {
  int total = 0;
  for (int r = 1, n = count(entity, code); r <= n; ++r) total += RM_ask_record_length(entity, code, r);
  return total;
}
// Values first .. first + n - 1 of a one-value code; zeros when the code has fewer.
std::vector<int> ints(tag_t entity, int code, int first, int n) {
  std::vector<int> v(static_cast<std::size_t>(std::max(n, 0)));
  if (n > 0 && first >= 1 && first + n - 1 <= elements(entity, code)) rm402(&entity, &code, &first, &n, v.data());
  return v;
}
int int_record(tag_t entity, int code, int record) { return ints(entity, code, record, 1)[0]; }
tag_t link(tag_t entity, int code, int record) {
  tag_t t = NULL_TAG;
  if (count(entity, code) >= record && RM_ask_record_length(entity, code, record) >= 1)
    rm424(&entity, &code, &record, &t);
  return t;
}
std::vector<tag_t> links(tag_t entity, int code) {
  std::vector<tag_t> out;
  const int n = count(entity, code);
  for (int r = 1; r <= n; ++r) out.push_back(link(entity, code, r));
  return out;
}
void append_ints(tag_t entity, int code, const std::vector<int>& values) {
  const int n = static_cast<int>(values.size());
  if (n > 0) rm202(&entity, &code, &n, values.data());
}
void append_reals(tag_t entity, int code, const std::vector<double>& values) {
  const int n = static_cast<int>(values.size());
  if (n > 0) rm203(&entity, &code, &n, values.data());
}
// Link records to the tags; nothing when the entity or a tag is no entity (an old
// record naming what is not there).
void append_links(tag_t entity, CodePair pair, const std::vector<tag_t>& tags) {
  const int n = static_cast<int>(tags.size());
  if (n == 0 || entity == NULL_TAG || !RM_is_entity(entity)) return;
  for (tag_t t : tags)
    if (t == NULL_TAG || !RM_is_entity(t)) return;
  rm204(&entity, &pair.code, &pair.partner, &n, tags.data());
}
// The tag when it names an entity, else null (an old record naming what is not there).
tag_t entity_or_null(tag_t t) { return t != NULL_TAG && RM_is_entity(t) ? t : NULL_TAG; }
// One link record to the tag; a record with a null tag when it names no entity, so
// that the reference keeps its place.
void append_link_or_null(tag_t entity, CodePair pair, tag_t tag) {
  const tag_t t = entity_or_null(tag);
  rm204(&entity, &pair.code, &pair.partner, &kOne, &t);
}
// Writes record 1 of a one-value code, appending it when the entity has none.
void set_first_int(tag_t entity, int code, int value) {
  if (elements(entity, code) > 0)
    rm412(&entity, &code, &kOne, &kOne, &value);
  else
    rm202(&entity, &code, &kOne, &value);
}
int kind_of(tag_t element) { return count(element, kKind) > 0 ? int_record(element, kKind, 1) : 0; }
bool one_of(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
// Ints packed as text, cut to `length` characters.
void append_packed(tag_t entity, const int* values, int n, int length) {
  std::vector<char> chars(static_cast<std::size_t>(std::max(n * 4, length)), ' ');
  std::memcpy(chars.data(), values, static_cast<std::size_t>(n) * 4);
  rm205(&entity, &kPacked, &length, chars.data());
}

template <class Visit>
void each_of_type(int type, Visit visit) {
  for (tag_t t = NULL_TAG; es0064(&type, &t) != NULL_TAG;) visit(t);
}
template <class Visit>
void each_of_subtype(int type, int subtype, Visit visit) {
  const tag_t part = CONTEXT_ask_work_part();
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_subtype(part, type, subtype, &t) != NULL_TAG;) visit(t);
}

// A host array freed on every path.
struct HostTags {
  tag_t* tags = nullptr;
  ~HostTags() {
    if (tags != nullptr) varnel::clean_up("SM_free", [this] { SM_free(tags); });
  }
};
}  // namespace

// ---------------------------------------------------------------------------
// Point list of a dimension's geometry
// ---------------------------------------------------------------------------
namespace {
struct Selectors {
  int subtype;
  int first;
  int second;
};
constexpr Selectors kSelectors[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 0, 0}, {5, 2, 1}, {6, 2, 2}};
constexpr int kMaxMembers = 16;
}  // namespace

void es_ask_sketch_dim_geometry(const tag_t* geometry, SketchDimResult* result, std::vector<tag_t>* points,
                                int* status) {
  points->clear();
  result->count = 0;
  *status = -1;
  int n_sketches = 0;
  HostTags sketches;
  ES_find_sketch_of_member(*geometry, &n_sketches, &sketches.tags);
  if (n_sketches < 1 || sketches.tags == nullptr) return;
  *status = 0;
  int handle = 0;
  du100(geometry, &handle);
  int n = 0;
  tag_t members[kMaxMembers];
  int end_codes[kMaxMembers], end_flags[kMaxMembers];
  du161(&handle, &kMaxMembers, &n, members, end_codes, end_flags);
  struct Member {
    int type;
    int layout;
    int n_tags;
    tag_t tags[10];
  };
  std::vector<Member> m(static_cast<std::size_t>(n));
  bool any_arc = false;
  for (int i = 0; i < n; ++i) {
    Member& x = m[static_cast<std::size_t>(i)];
    x.type = RM_ask_entity_type(members[i]);
    es8319a(&members[i], &x.layout);
    es8319c(&members[i], &x.n_tags, x.tags);
    any_arc = any_arc || x.type == kArc;
  }
  Selectors sel{0, 1, 1};
  const int subtype = es0002(geometry);
  for (const Selectors& s : kSelectors)
    if (s.subtype == subtype) sel = s;
  if (any_arc) {
    double frame[9];
    estc12(&sketches.tags[0], frame);
    for (int i = 0; i < n; ++i) {
      Member& x = m[static_cast<std::size_t>(i)];
      if (x.type != kArc || x.layout == 3 || x.n_tags < 3) continue;
      double values[9];
      ES_ask_matrix_values_of_entity(es7111(&members[i]), values);
      if (values[6] * frame[6] < 0 || values[7] * frame[7] < 0 || values[8] * frame[8] < 0)
        std::swap(x.tags[1], x.tags[2]);
    }
  }
  auto tag_at = [](const Member& x, int place, tag_t* out) {
    if (place < 1 || place > x.n_tags) return false;
    *out = x.tags[place - 1];
    return true;
  };
  for (int i = 0; i < n; ++i) {
    const Member& x = m[static_cast<std::size_t>(i)];
    std::vector<int> places;
    switch (end_codes[i]) {
      case 1: {
        const int p = x.type == kArc ? 2 : 1;
        const int q = x.type == kArc ? (x.layout == 3 ? 2 : 3) : (x.type == 2 ? 1 : 2);
        const int selector = i == 0 ? sel.first : sel.second;
        if (selector == 1)
          places = {end_flags[i] == 0 ? p : q};
        else
          places = end_flags[i] == 0 ? std::vector<int>{p, q} : std::vector<int>{q, p};
        break;
      }
      case 2: places = {1}; break;
      case 3: places = {1, x.layout == 3 ? 3 : 4}; break;
      default: *status = -2; return;
    }
    for (int place : places) {
      tag_t t = NULL_TAG;
      // A member without the point tags its end code names ends the list too.
      if (!tag_at(x, place, &t)) {
        *status = -2;
        return;
      }
      points->push_back(t);
      ++result->count;
    }
  }
}

// ---------------------------------------------------------------------------
// SKETCH_pre_v15_convert and its steps
// ---------------------------------------------------------------------------
namespace {
void sketch_fix_v10_dim_states() {
  each_of_type(kElement, [](tag_t e) {
    if (es0002(&e) == 2) return;
    int k = 0, s = 0;
    es8219(&e, &k, &s);
    const int n = count(e, kInts);
    if (!((one_of(k, {2, 3, 7}) && n == 3) || (k == 5 && n == 4))) return;
    struct Change {
      int kind, from, to;
    };
    static constexpr Change kChanges[] = {{2, 4, 3}, {3, 2, 1}, {3, 5, 3}, {7, 4, 3}, {7, 5, 4},
                                          {5, 4, 3}, {5, 5, 4}, {5, 7, 5}, {5, 8, 6}};
    int state = s;
    for (const Change& c : kChanges)
      if (c.kind == k && c.from == s) state = c.to;
    if (k == 2 || k == 3) {
      SketchDimResult result;
      es8223(&e, result.words);
      tag_t geometry = NULL_TAG;
      es8217(&e, &geometry);
      std::vector<tag_t> points;
      int status = 0;
      es_ask_sketch_dim_geometry(&geometry, &result, &points, &status);
      // Geometry outside a sketch leaves the element unchanged; a list that an unknown
      // end cut short is still compared.
      if (status == -1) return;
      if (!points.empty() && (count(e, kConstrained.code) == 0 || points[0] != link(e, kConstrained.code, 1))) {
        // The point list replaces the element's tags, in place as far as they go.
        const int have = std::min(count(e, kConstrained.code), static_cast<int>(points.size()));
        if (have > 0) rm414(&e, &kConstrained.code, &kOne, &have, points.data());
        append_links(e, kConstrained, std::vector<tag_t>(points.begin() + have, points.end()));
        state = state == 1 ? 3 : state == 3 ? 1 : state;
      }
    }
    append_ints(e, kInts, {0});
    es8221(&e, &state);
  });
}

void sketch_convert_type131() {
  const int mode = 2;
  each_of_type(kType131, [&](tag_t t) { estc30(&t, &mode); });
}

void sketch_relayout_old_records() {
  each_of_subtype(53, 34, [](tag_t t) {
    const int n = count(t, kInts);
    if (n <= 200) return;
    // Records up to 220 that the entity lacks are re-laid as 0, so that it takes the
    // new layout like every other.
    std::vector<int> v = ints(t, kInts, 1, std::min(elements(t, kInts), 220));
    v.resize(220, 0);
    const int removed = std::min(n, 220);
    rm222(&t, &kInts, &kOne, &removed);
    std::vector<int> kept(v.begin(), v.begin() + 5);
    kept.insert(kept.end(), v.begin() + 25, v.begin() + 200);
    append_ints(t, kInts, kept);
    append_ints(t, kInts, std::vector<int>(v.begin() + 200, v.end()));
    append_packed(t, v.data() + 5, 10, 40);
  });
  each_of_type(kType131, [](tag_t t) {
    if (count(t, kInts) < 58 || elements(t, kInts) < 58) return too_few(t);
    const std::vector<int> v = ints(t, kInts, 1, 58);
    const int removed = 95;
    rm222(&t, &kInts, &kOne, &removed);
    append_ints(t, kInts, std::vector<int>(v.begin(), v.begin() + 20));
    append_packed(t, v.data() + 20, 38, 150);
  });
  each_of_subtype(kElement, 0, [](tag_t t) {
    if (count(t, kOldItem) == 0) return;
    const int kind = item_of_first(t, kOldItem, 2);
    const bool all = one_of(kind, {1, 41});
    const bool drop_two = one_of(kind, {2, 3, 5, 7, 9, 12, 14, 16, 20, 22, 24, 26, 42, 51, 52});
    if (kind == 71) {
      if (count(t, kExpressionId) > 0) rm310(&t, &kExpressionId, &kOne);
      return;
    }
    if (!all && !drop_two) return;
    const int n = count(t, kInts);
    const std::vector<int> v = ints(t, kInts, 1, n);
    rm221(&t, &kInts);
    if (drop_two && n > 2) append_ints(t, kInts, std::vector<int>(v.begin() + 2, v.end()));
    if (count(t, kExpressionId) == 0 && !v.empty()) append_ints(t, kExpressionId, {v[0]});
  });
}

void ann_move_sketch_tag_records() {
  each_of_type(kSketch, [](tag_t s) {
    if (count(s, kSketchTag.partner) == 0) return;
    const tag_t t = link(s, kSketchTag.partner, 1);
    if (t == NULL_TAG) return;
    rm310(&s, &kSketchTag.partner, &kOne);
    append_links(s, kSketchTag, {t});
  });
}

void sketch_set_tolerance_flags() {
  zjhost::GlobalBlock* tolcom = zjhost::block("tolcom");
  tolcom->set_int(zjhost::tolcom_int(441), 1);
  tolcom->set_int(zjhost::tolcom_int(442), 1);
  each_of_subtype(53, 34, [](tag_t t) {
    if (count(t, kInts) < 133 || elements(t, kInts) < 133) return too_few(t);
    const int first = 132, n = 2, values[2] = {1, 1};
    rm412(&t, &kInts, &first, &n, values);
  });
}

void sketch_reclass_curve_variables() {
  each_of_type(kLine, [](tag_t t) {
    const int n = count(t, kOldCurveLink);
    if (n == 0) return;
    if (n < 3) return too_few(t);
    const tag_t slope = link(t, kOldCurveLink, 3);
    if (slope != NULL_TAG && RM_is_entity(slope)) RM_change_entity_class(slope, Orv::SKETCH_line_slope_varClassId, -1, nullptr);
  });
  each_of_type(kArc, [](tag_t t) {
    const int n = count(t, kOldCurveLink);
    if (n == 0) return;
    const int record = n == 3 ? 3 : 4;
    if (n < record) return too_few(t);
    const tag_t radius = link(t, kOldCurveLink, record);
    if (radius != NULL_TAG && RM_is_entity(radius)) RM_change_entity_class(radius, Orv::SKETCH_arc_radius_varClassId, -1, nullptr);
  });
}

// Moves record 1 of the code again and again until the code is used up.
template <class Move>
void use_up(tag_t entity, int code, Move move) {
  for (int n = count(entity, code); n > 0;) {
    move();
    const int left = count(entity, code);
    if (left >= n) break;  // a record that does not go would come round for ever
    n = left;
  }
}

void sketch_recode_references() {
  each_of_type(kElement, [](tag_t e) {
    use_up(e, kOldItem, [e] {
      const tag_t t = link(e, kOldItem, 1);
      const int kind = item_of_first(e, kOldItem, 2);
      append_link_or_null(e, kElementDimension, t);
      set_first_int(e, kKind, kind);
      rm310(&e, &kOldItem, &kOne);
    });
  });
  each_of_type(kElement, [](tag_t e) {
    if (count(e, kExpressionId) == 0) return;
    if (one_of(kind_of(e), {1, 2, 3, 5, 7, 9, 12, 14, 16, 20, 22, 24, 26, 41, 42, 51, 52})) {
      const int id = int_record(e, kExpressionId, 1);
      unsigned eid = 0;
      cm_ess_ask_expression_eid(&id, &eid);
      // An expression the table does not know still gets its record, with a null tag.
      const tag_t tag = entity_or_null(eid);
      const int none = 0;
      int record = 0;
      rm241(&e, &kExpressionTag, &none, &kOne, &tag, &record);
    }
    rm310(&e, &kExpressionId, &kOne);
  });
  each_of_type(kDimension, [](tag_t d) {
    use_up(d, kOldDimensionLink, [d] {
      const tag_t t = link(d, kOldDimensionLink, 1);
      rm310(&d, &kOldDimensionLink, &kOne);
      append_link_or_null(d, kDimensionLink, t);
    });
  });
  for (int type : {kLine, kArc, kBcurve})
    each_of_type(type, [](tag_t c) {
      use_up(c, kOldCurveLink, [c] {
        const tag_t element = link(c, kOldCurveLink, 1);
        rm310(&c, &kOldCurveLink, &kOne);
        if (element != NULL_TAG) append_links(element, kElementCurve, {c});
      });
    });
  each_of_type(kSketch, [](tag_t s) {
    use_up(s, kOldMemberLink, [s] {
      const tag_t member = link(s, kOldMemberLink, 1);
      rm310(&s, &kOldMemberLink, &kOne);
      if (member != NULL_TAG) append_links(member, kMemberSketch, {s});
    });
  });
}
}  // namespace

void SKETCH_pre_v15_convert() {
  if (revins <= 10) sketch_fix_v10_dim_states();
  // The expression table has no other reader: it goes on every path.
  struct Erase {
    ~Erase() { varnel::clean_up("cm_ess_erase_expression_table", [] { cm_ess_erase_expression_table(); }); }
  } erase;
  if (revins > 15) return;
  sketch_convert_type131();
  sketch_relayout_old_records();
  ann_move_sketch_tag_records();
  sketch_set_tolerance_flags();
  sketch_reclass_curve_variables();
  sketch_recode_references();
}

// ---------------------------------------------------------------------------
// SKETCH_pre_v15_convert_dims and its steps
// ---------------------------------------------------------------------------
namespace {
// The point tags of a curve (the elements' back-references written on it) and its
// centre-side tag: the third when it has fewer than four, else the fourth.
struct CurveTags {
  tag_t curve = NULL_TAG;
  std::vector<tag_t> tags;
  tag_t at(int place) const { return tags[static_cast<std::size_t>(place - 1)]; }
  tag_t centre() const { return tags.size() < 4 ? at(3) : at(4); }
  int place_of(tag_t t, int within) const {
    for (int i = 0; i < std::min(within, static_cast<int>(tags.size())); ++i)
      if (tags[static_cast<std::size_t>(i)] == t) return i + 1;
    return 0;
  }
};
CurveTags curve_tags(tag_t curve) { return CurveTags{curve, links(curve, kElementCurve.partner)}; }

// A point tag's position (items 7-9 of its record 1 of code 1196006), raw and mapped
// into the sketch plane with the dimension's frame value.
void raw_position(tag_t point, double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  if (count(point, kPoint) == 0 || RM_ask_record_length(point, kPoint, 1) < 9) return;
  const int item = 7, n = 3;
  rm423(&point, &kPoint, &kOne, &item, &n, out);
}
void position(tag_t point, double frame_value, double out[2]) {
  double p[3];
  raw_position(point, p);
  tol21b(p, &frame_value, out);
}
bool zero(double x) {
  const double z = 0.0;
  const int mode = 0;
  return h805(&x, &z, &mode) != 0;
}
// Sign of x, 1 when it is zero by the host's test.
double sign_or_one(double x) { return zero(x) ? 1.0 : (x > 0 ? 1.0 : -1.0); }
void unit(const double from[2], const double to[2], double out[2]) {
  const double dx = to[0] - from[0], dy = to[1] - from[1], len = std::hypot(dx, dy);
  out[0] = len == 0.0 ? 0.0 : dx / len;
  out[1] = len == 0.0 ? 0.0 : dy / len;
}

// The frame value of a dimension: the real of code 203694240 on its data entity.
double frame_value_of(tag_t dimension) {
  if (count(dimension, kOldCurveLink) == 0) return 1.0;
  const tag_t data = link(dimension, kOldCurveLink, 1);
  if (data == NULL_TAG || elements(data, kFrameValue) == 0) return 1.0;
  double c = 1.0;
  rm403(&data, &kFrameValue, &kOne, &kOne, &c);
  return c;
}

// A new element of the kind in the curve's sketch with its tags, ints and reals.
void add_element(tag_t sketch, tag_t curve, int kind, const std::vector<tag_t>& tags, const std::vector<int>& values,
                 const std::vector<double>& reals) {
  // A point tag that is not there gives no constraint.
  if (std::find(tags.begin(), tags.end(), NULL_TAG) != tags.end()) return;
  tag_t e = NULL_TAG;
  const int zero_word = 0, one_word = 1;
  es8200(&kind, &zero_word, &sketch, &zero_word, &one_word, &curve, &zero_word, &zero_word, &e);
  if (e == NULL_TAG) return;
  append_links(e, kConstrained, tags);
  append_ints(e, kInts, values);
  append_reals(e, kReals, reals);
}

// The sketch the curve belongs to; a link that names no entity (a corrupt old part)
// counts as none.
tag_t sketch_of_curve(tag_t curve) {
  const tag_t sketch = count(curve, kMemberSketch.code) > 0 ? link(curve, kMemberSketch.code, 1) : NULL_TAG;
  return sketch != NULL_TAG && RM_is_entity(sketch) ? sketch : NULL_TAG;
}

// A SKETCH_geo_equ entity of the kind with the dimension, the three curves and the
// constrained tags.
tag_t new_equation(int kind, tag_t dimension, const std::vector<tag_t>& curves, const std::vector<tag_t>& tags,
                   const std::vector<int>& values, const std::vector<double>& reals) {
  if (std::find(tags.begin(), tags.end(), NULL_TAG) != tags.end() || dimension == NULL_TAG) return NULL_TAG;
  Orv::OM::Object* o = OM_create_object(Orv::SKETCH_geo_equClassId);
  if (o == nullptr) varnel::no_storage("varnel/no/ind/sketch_pre_v15", __LINE__, "a sketch equation");
  const tag_t e = RM_init_entity(o, CONTEXT_ask_work_part());
  if (e == NULL_TAG) return NULL_TAG;
  RM_display_data_t none{};
  RM_set_display_data(e, &none);
  append_ints(e, kKind, {kind});
  append_links(e, kElementDimension, {dimension});
  append_links(e, kCurvePair, curves);
  append_links(e, kConstrained, tags);
  append_ints(e, kInts, values);
  append_reals(e, kReals, reals);
  return e;
}

// The curves of an element (records 1-2 of code 67190049, the third when it has one).
std::vector<tag_t> element_curves(tag_t element) { return links(element, kCurvePair.code); }
}  // namespace

void sketch_add_curve_pair_equations(tag_t dimension, tag_t first, int n_tags, const tag_t* tags, tag_t other,
                                     const tag_t* other_tags) {
  const CurveTags f{first, std::vector<tag_t>(tags, tags + n_tags)};
  const CurveTags g = curve_tags(other);
  (void)other_tags;
  if (f.tags.size() < 3 || g.tags.size() < 3) return too_few(f.tags.size() < 3 ? first : other);
  const double c = frame_value_of(dimension);
  tag_t d = NULL_TAG;
  for (tag_t t : f.tags)
    if (g.place_of(t, 4) != 0) d = t;
  for (tag_t e : links(other, kCurvePair.partner)) {
    if (e == NULL_TAG || kind_of(e) != 81 || UPDATE_is_entity_logged_to_delete(e)) continue;
    if (count(e, kInts) >= 2 && int_record(e, kInts, 2) == 1) continue;
    const std::vector<tag_t> ec = element_curves(e);
    if (ec.empty()) continue;
    const tag_t h_curve = ec[0];
    if (h_curve == NULL_TAG || h_curve == first) continue;
    bool known = false;
    for (tag_t k : links(first, kCurvePair.partner))
      if (k != NULL_TAG && kind_of(k) == 87 && element_curves(k) == std::vector<tag_t>{first, other, h_curve})
        known = true;
    if (known) continue;
    const CurveTags h = curve_tags(h_curve);
    if (h.tags.size() < 3) {
      too_few(h_curve);
      continue;
    }
    tag_t w = NULL_TAG;
    for (tag_t t : h.tags)
      if (g.place_of(t, 4) != 0) w = t;
    double g1[2], g2[2], f1[2], h1[2], pf[2], ph[2];
    position(g.at(1), c, g1);
    position(g.at(2), c, g2);
    position(f.at(1), c, f1);
    position(h.at(1), c, h1);
    h400(f1, g1, g2, pf);
    h400(h1, g1, g2, ph);
    const double gd[2] = {g2[0] - g1[0], g2[1] - g1[1]}, pd[2] = {ph[0] - pf[0], ph[1] - pf[1]};
    const double ga = h053(gd), pa = h053(pd);
    const int mode = 0;
    const bool same_direction = h805(&ga, &pa, &mode) != 0;
    double gu[2], fu[2], hu[2];
    unit(g1, g2, gu);
    unit(pf, f1, fu);
    unit(ph, h1, hu);
    const double sf = sign_or_one(fu[0] * gu[1] - fu[1] * gu[0]);
    const double sh = sign_or_one(hu[0] * gu[1] - hu[1] * gu[0]);
    const bool same_side = sf == sh;
    const std::vector<tag_t> curves{first, other, h_curve};
    const std::vector<tag_t> constrained{f.at(1), h.at(1), f.centre(), h.centre(), g.at(3)};
    new_equation(90, dimension, curves, constrained, {same_side ? -1 : 1, same_direction ? 0 : 1}, {sf, sh});
    if (d != NULL_TAG && w != NULL_TAG) new_equation(87, dimension, curves, constrained, {same_side ? -1 : 1}, {});
  }
}

void sketch_convert_curve_pair(tag_t dimension, tag_t first, tag_t second) {
  if (first == NULL_TAG || second == NULL_TAG || !RM_is_entity(first) || !RM_is_entity(second)) return;
  CurveTags a = curve_tags(first), b = curve_tags(second);
  const double c = frame_value_of(dimension);
  const bool arc_a = RM_ask_entity_type(first) == kArc, arc_b = RM_ask_entity_type(second) == kArc;
  const tag_t sketch = sketch_of_curve(first) != NULL_TAG ? sketch_of_curve(first) : sketch_of_curve(second);
  if (a.tags.size() < 3 || b.tags.size() < 3 || sketch == NULL_TAG)
    return too_few(a.tags.size() < 3 ? first : second);
  if (arc_a && arc_b) {
    tag_t shared = NULL_TAG;
    for (tag_t t : a.tags)
      if (b.place_of(t, static_cast<int>(b.tags.size())) != 0) shared = t;
    // The flag compares the centre-side tags' first values, as stored, with the 3-D
    // distance between the arcs' first points as stored: both sides in the same
    // units. The frame-value mapping of the sketch plane is for the positions that
    // are compared with one another (sense, angle and equations), not for this test.
    double pa[3], pb[3], ca[3], cb[3];
    raw_position(a.at(1), pa);
    raw_position(b.at(1), pb);
    raw_position(a.centre(), ca);
    raw_position(b.centre(), cb);
    const double distance = h201(pa, pb);
    const int flag = ca[0] < distance && cb[0] < distance ? 0 : 1;
    add_element(sketch, first, 91, {a.at(1), b.at(1), a.centre(), b.centre()}, {flag}, {});
    if (shared != NULL_TAG) {
      const int in_a = a.place_of(shared, static_cast<int>(a.tags.size()));
      const int in_b = b.place_of(shared, static_cast<int>(b.tags.size()));
      add_element(sketch, first, 92, {shared}, {flag, in_a, in_b}, {});
      add_element(sketch, first, 93, {shared}, {flag, in_a, in_b}, {});
    }
    return;
  }
  // The arc, when there is one, is the first curve.
  if (arc_b) std::swap(a, b);
  const CurveTags& f = a;
  const CurveTags& g = b;
  double g3[3], f1[2], g1[2], dir[2];
  raw_position(g.at(3), g3);
  const double alpha = g3[0];
  position(f.at(1), c, f1);
  position(g.at(1), c, g1);
  unit(g1, f1, dir);
  const double cross = dir[0] * std::sin(alpha) - dir[1] * std::cos(alpha);
  const double sense = zero(cross) ? 0.0 : (cross > 0 ? 1.0 : -1.0);
  tag_t shared = NULL_TAG;
  for (tag_t t : f.tags)
    if (g.place_of(t, static_cast<int>(g.tags.size())) != 0) shared = t;
  if (shared != NULL_TAG) {
    const double beta = h053(dir);
    const double difference = tol53b(&alpha, &beta);
    const double angle = difference > 0 && difference < M_PI ? M_PI / 2 : 3 * M_PI / 2;
    const int place = g.place_of(shared, static_cast<int>(g.tags.size()));
    const tag_t far = shared == g.at(1) ? g.at(2) : g.at(1);
    add_element(sketch, f.curve, 47, {f.at(1), g.at(1)}, {place}, {angle});
    add_element(sketch, f.curve, 80, {f.at(1), g.at(1)}, {1}, {sense});
    add_element(sketch, f.curve, 80, {f.at(1), g.at(1)}, {2}, {sense});
    add_element(sketch, g.curve, 81, {far}, {shared == g.at(1) ? 1 : 0, 0}, {});
    add_element(sketch, g.curve, 82, {far}, {}, {});
  } else {
    add_element(sketch, f.curve, 80, {f.at(1), g.at(1)}, {1}, {sense});
    add_element(sketch, f.curve, 80, {f.at(1), g.at(1)}, {2}, {sense});
    add_element(sketch, g.curve, 81, {g.at(1)}, {0, 0}, {});
    add_element(sketch, g.curve, 81, {g.at(2)}, {1, 1}, {});
  }
  sketch_add_curve_pair_equations(dimension, f.curve, static_cast<int>(f.tags.size()), f.tags.data(), g.curve,
                                  g.tags.data());
}

void SKETCH_pre_v15_convert_dims() {
  varnel::geo::WorkFile elscr("ELSCR   "), dtscr("DTSCR   "), anscr("ANSCR   ");
  each_of_type(kElement, [&](tag_t e) {
    if (es0002(&e) == 2) return;
    const int kind = kind_of(e);
    if (one_of(kind, {1, 4})) {
      wf224(dtscr.id(), &e);
    } else if (one_of(kind, {47, 93})) {
      if (count(e, kCurvePair.code) < 2 || count(e, kElementDimension.code) < 1) return too_few(e);
      wf224(elscr.id(), &e);
      const tag_t entry[3] = {link(e, kCurvePair.code, 1), link(e, kCurvePair.code, 2),
                              link(e, kElementDimension.code, 1)};
      for (const tag_t& t : entry) wf224(anscr.id(), &t);
    } else if ((kind >= 71 && kind <= 74) || (kind >= 81 && kind <= 92) || kind == 94) {
      wf224(elscr.id(), &e);
    } else if (kind == 5) {
      if (count(e, kInts) < 3) return too_few(e);
      const int v = int_record(e, kInts, 3);
      if (v == 1 || v == 3) rm221(&e, &kElementCurve.partner);
      set_first_int(e, kInts, v);
    } else if (kind == 51) {
      set_first_int(e, kInts, 0);
    }
  });
  int n = 0;
  wf230(elscr.id(), &n);
  for (int i = 1; i <= n; ++i) {
    tag_t e = NULL_TAG;
    wf214(elscr.id(), &i, &e);
    if (count(e, kElementDimension.code) > 0) {
      const tag_t d = link(e, kElementDimension.code, 1);
      if (d != NULL_TAG && count(d, kDimensionDrop) > 0) rm310(&d, &kDimensionDrop, &kOne);
      rm311(&e, &kElementDimension.code, &kOne);
    }
    UPDATE_log_entity_to_delete(e);
  }
  wf230(anscr.id(), &n);
  for (int i = 1; i + 2 <= n; i += 3) {
    tag_t a = NULL_TAG, b = NULL_TAG, d = NULL_TAG;
    const int j = i + 1, k = i + 2;
    wf214(anscr.id(), &i, &a);
    wf214(anscr.id(), &j, &b);
    wf214(anscr.id(), &k, &d);
    sketch_convert_curve_pair(d, a, b);
  }
  wf230(dtscr.id(), &n);
  int equation_code = RM__record_type_codes[kEquationCodeIndex];
  for (int i = 1; i <= n; ++i) {
    tag_t e = NULL_TAG;
    wf214(dtscr.id(), &i, &e);
    rm221(&e, &equation_code);
    RM_change_entity_class(e, Orv::SKETCH_1_var_equClassId, -1, nullptr);
  }
  // Point constraints of the sketches' arcs and lines.
  each_of_type(kArc, [](tag_t arc) {
    const tag_t sketch = sketch_of_curve(arc);
    if (sketch == NULL_TAG) return;
    const std::vector<tag_t> tags = links(arc, kElementCurve.partner);
    const int n_tags = static_cast<int>(tags.size());
    for (int i = 5; i <= n_tags; ++i)
      if (tags[static_cast<std::size_t>(i - 1)] != NULL_TAG) UPDATE_log_entity_to_delete(tags[static_cast<std::size_t>(i - 1)]);
    int kind44 = 0;
    for (tag_t e : links(arc, kCurvePair.partner)) kind44 += e != NULL_TAG && kind_of(e) == 44 ? 1 : 0;
    if (kind44 == 2 || n_tags == 3) return;
    if (n_tags < 4) return too_few(arc);
    add_element(sketch, arc, 44, {tags[0], tags[2], tags[3]}, {}, {});
  });
  each_of_type(kLine, [](tag_t line) {
    const tag_t sketch = sketch_of_curve(line);
    if (sketch == NULL_TAG) return;
    const std::vector<tag_t> t = links(line, kElementCurve.partner);
    if (t.size() < 4) return too_few(line);
    add_element(sketch, line, 34, {t[0], t[2], t[3]}, {}, {});
    add_element(sketch, line, 35, {t[0], t[2], t[3]}, {}, {});
    add_element(sketch, line, 34, {t[0], t[2], t[3]}, {}, {});
    add_element(sketch, line, 35, {t[1], t[2], t[3]}, {}, {});
  });
}
