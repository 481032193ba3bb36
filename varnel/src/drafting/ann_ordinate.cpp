// Ordinate dimensions of V9 and V10 parts: the base point and the old margin line an
// ordinate dimension linked to directly become an ordinate origin and an ordinate
// margin between them. Dimensions of one base point, view, member view and origin
// kind share one origin through the origin table of the pass. Also the old ordinate
// routines that fill the host's ordinate blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "drafting/ann_v9.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/ann_ordinate";

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;

enum : int { kPointData = 2, kViewLink = 25, kFaent = 38, kBasePoints = 40, kDimensionData = 42, kLineObjects = 44,
             kOldOrdinateParms = 64, kMemberView = 1382, kMarginLinks = 1560, kOrdinateDisplay = 1566 };
constexpr int kOldMarginType = 29;
constexpr int kHorizontal = 13;
constexpr int kVertical = 14;
constexpr int kMarginNeedsOrigin = 99;

// Places in the host's ordinate blocks.
constexpr std::size_t kSpcOriginKind = 484;
constexpr std::size_t kSpcMode = 496;
constexpr std::size_t kStcDimension = 2736;
constexpr std::size_t kStcMatrixTag = 2740;
constexpr std::size_t kStcEntity = 2744;
constexpr std::size_t kStcEntityWord = 2748;
constexpr std::size_t kStcMemberView = 3952;
constexpr std::size_t kStcTextReset = 4052;
constexpr std::size_t kStcDisplayFlag = 4168;
constexpr std::size_t kStcTextCount = 4352;
constexpr std::size_t kStcOrigin = 0;        // reals at 0, 8, 16
constexpr std::size_t kStcViewPoint = 48;    // reals at 48, 56
constexpr std::size_t kStcSheetPoint = 1072; // reals at 1072, 1080
constexpr std::size_t kStcAngle = 1184;
constexpr int kStcClearedFirst = 988;  // ints 988 to 994, counted from 0
constexpr int kStcClearedLast = 994;
// The angle of an ordinate display record as the old code wrote it (not the double
// nearest to pi/4).
constexpr double kDisplayAngle = 0.7853981633974477;

zjhost::GlobalBlock& dimspc() { return *zjhost::block("dimspc"); }
zjhost::GlobalBlock& dimstc() { return *zjhost::block("dimstc"); }

// ---------------------------------------------------------------------------
// The origin table of one pass
// ---------------------------------------------------------------------------
struct OriginEntry {
  double x;
  double y;
  int kind;
  tag_t view;
  tag_t member_view;
  tag_t origin;
  int filled;  // 0 until an origin was made into the entry: such an entry matches nothing
};

// Cells of the look-up index: far wider than the host's zero tolerance, so that two
// points equal within it lie in the same or neighbouring cells.
constexpr double kCell = 1e-6;

struct CellKey {
  int kind;
  tag_t view;
  tag_t member_view;
  std::int64_t cx;
  std::int64_t cy;
  bool operator==(const CellKey& o) const {
    return kind == o.kind && view == o.view && member_view == o.member_view && cx == o.cx && cy == o.cy;
  }
};
struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t v : {static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.kind)), std::uint64_t{k.view},
                            std::uint64_t{k.member_view}, static_cast<std::uint64_t>(k.cx),
                            static_cast<std::uint64_t>(k.cy)}) {
      h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
      h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct OriginTable {
  OriginEntry* entries = nullptr;
  int count = 0;
  int capacity = 0;
  // Filled entries by kind, views and cell, in table order.
  std::unordered_map<CellKey, std::vector<int>, CellKeyHash> index;
};
OriginTable& table() {
  static OriginTable* t = new OriginTable;
  return *t;
}

// The cell of a coordinate; far-out, infinite and NaN coordinates share the outermost
// cells (a neighbour of a cell is always representable).
std::int64_t cell_of(double v) {
  constexpr std::int64_t kOutermost = std::int64_t{1} << 61;
  const double c = std::floor(v / kCell);
  if (c >= static_cast<double>(kOutermost)) return kOutermost;
  if (!(c > -static_cast<double>(kOutermost))) return -kOutermost;
  return static_cast<std::int64_t>(c);
}

// Appends an unfilled entry; its index out.
int append_entry() {
  OriginTable& t = table();
  if (t.count == t.capacity) {
    const int grown = t.capacity == 0 ? 1 : 2 * t.capacity;
    const std::size_t bytes = sizeof(OriginEntry) * static_cast<std::size_t>(grown);
    void* p = t.entries == nullptr ? SM_alloc(bytes) : SM_realloc(t.entries, bytes);
    if (p == nullptr) varnel::no_storage(kSourceFile, __LINE__, "%d ordinate origins", grown);
    t.entries = static_cast<OriginEntry*>(p);
    t.capacity = grown;
  }
  t.entries[t.count] = OriginEntry{0.0, 0.0, 0, NULL_TAG, NULL_TAG, NULL_TAG, 0};
  return t.count++;
}

void fill_entry(int at, double x, double y, int kind, tag_t member, tag_t origin) {
  OriginTable& t = table();
  OriginEntry& e = t.entries[at];
  e.x = x;
  e.y = y;
  e.kind = kind;
  e.member_view = member;
  e.origin = origin;
  e.filled = 1;
}

// The entry's view is known only once the origin depends on it: indexed then.
void index_entry(int at) {
  OriginTable& t = table();
  const OriginEntry& e = t.entries[at];
  t.index[CellKey{e.kind, e.view, e.member_view, cell_of(e.x), cell_of(e.y)}].push_back(at);
}

bool same_coordinate(double a, double b) {
  double d = a - b;
  return eqz(&d) != 0;
}

// The first filled entry in table order of the kind and views at the point; -1 none.
int find_entry(int kind, tag_t view, tag_t member, double x, double y) {
  OriginTable& t = table();
  int best = -1;
  const std::int64_t cx = cell_of(x);
  const std::int64_t cy = cell_of(y);
  for (std::int64_t dx = -1; dx <= 1; ++dx)
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      auto it = t.index.find(CellKey{kind, view, member, cx + dx, cy + dy});
      if (it == t.index.end()) continue;
      for (int at : it->second) {
        if (best >= 0 && at >= best) break;
        const OriginEntry& e = t.entries[at];
        if (e.filled != 0 && same_coordinate(e.x, x) && same_coordinate(e.y, y)) {
          best = at;
          break;
        }
      }
    }
  return best;
}

int pass_mode() { return dimspc().get_int(kSpcMode); }

// ---------------------------------------------------------------------------
// Record helpers
// ---------------------------------------------------------------------------
tag_t first_link(tag_t entity, int index) { return count_of(entity, index) > 0 ? entity_link_of(entity, index, 1) : NULL_TAG; }

void remove_all(tag_t entity, int index) {
  int c = code(index);
  rm221(&entity, &c);
}

// Removes every record of the code index, from the last down.
void remove_from_last(tag_t entity, int index) {
  int c = code(index);
  for (int r = count_of(entity, index); r >= 1; --r) rm311(&entity, &c, &r);
}

void set_two_ints(tag_t entity, int index, int record, int a, int b) {
  int c = code(index);
  int item = 2;
  int two = 2;
  const int values[2] = {a, b};
  rm432(&entity, &c, &record, &item, &two, values);
}

void repoint(tag_t entity, int index, int record, tag_t target) {
  int c = code(index);
  int partner = code(index + 1);
  rm434(&entity, &c, &partner, &record, &target);
}

void matrix_of_entity(tag_t entity, double values[9]) {
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(entity), values);
}

// In mode 2 with a member view: the member view becomes the first associated view of
// the new object (re-pointed, or added when it has none).
void attach_member_view(tag_t object, tag_t member) {
  if (count_of(object, kMemberView) > 0) {
    int c = code(kMemberView);
    int first = 1;
    int one = 1;
    rm414(&object, &c, &first, &one, &member);
  } else {
    ANN_ASSOC_add_assoc_view(object, member);
  }
}

void settle_member_views(tag_t object, int mode, tag_t member) {
  if (mode != 2)
    remove_all(object, kMemberView);
  else if (member != NULL_TAG)
    attach_member_view(object, member);
}

// ---------------------------------------------------------------------------
// One ordinate dimension
// ---------------------------------------------------------------------------
struct DimensionFrame {
  tag_t dimension = NULL_TAG;
  int subtype = 0;
  int mode = 1;
  tag_t view = NULL_TAG;    // first [25] link
  tag_t member = NULL_TAG;  // mode 2: first [1382] link
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double inverse[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

void ann_set_ordinate_display(tag_t dimension, int subtype) {
  double x = 0.0;
  if (dimstc().get_int(kStcDisplayFlag) == 2 && count_of(dimension, kLineObjects) > 0 &&
      ANN_LINE_ask_segment_count(dimension, 1) > 0) {
    double s[3];
    double e[3];
    ANN_LINE_ask_end_points(dimension, 1, 1, s, e);
    x = subtype == kHorizontal ? e[1] - s[1] : e[0] - s[0];
  }
  dimstc().set_real(kStcAngle, kDisplayAngle);
  int c = code(kOrdinateDisplay);
  int record = count_of(dimension, kOrdinateDisplay);
  if (record == 0) rm206(&dimension, &c, &record);
  int item = 1;
  int one = 1;
  const int flag = dimstc().get_int(kStcDisplayFlag);
  rm432(&dimension, &c, &record, &item, &one, &flag);
  const double angle = dimstc().get_real(kStcAngle);
  item = 2;
  rm433(&dimension, &c, &record, &item, &one, &angle);
  item = 6;
  rm433(&dimension, &c, &record, &item, &one, &x);
}

void ann_fix_ordinate_second_point(tag_t dimension, int mode) {
  // At most two FAENT records, the second of them there and linking to nothing.
  if (count_of(dimension, kFaent) != 2 || link_of(dimension, kFaent, 2) != NULL_TAG) return;
  int c = code(kFaent);
  int record = 2;
  if (RM_ask_record_length(dimension, c, record) < 2) return;
  int item = 2;
  int one = 1;
  int kind = 0;
  rm422(&dimension, &c, &record, &item, &one, &kind);
  if (kind != 6) return;
  double p[3];
  ANN_BASE_ask_nth_reference_point(dimension, 2, p);
  double at[3];
  const tag_t member = mode == 2 ? first_link(dimension, kMemberView) : NULL_TAG;
  if (member != NULL_TAG) {
    double m[9];
    matrix_of_entity(member, m);
    double through[3];
    h100(m, p, through);
    map517(through, &dimension, &member, at);
  } else {
    int handle = 0;
    du100(&dimension, &handle);
    double m[9];
    double inverse[9];
    ANN_MATRIX_ask_matrix(NULL_TAG, m);
    h110(m, inverse);
    h100(inverse, p, at);
  }
  tag_t point = NULL_TAG;
  ANN_DRFPT_create_without_offset_or_link(at, &point);
  repoint(dimension, kFaent, 2, point);
  set_two_ints(dimension, kFaent, 2, 1, 100);
}

// The margin link and, for an old margin line, the point and direction of the margin.
tag_t ann_ask_old_margin_geometry(const DimensionFrame& f, double point[3], double direction[3]) {
  for (int i = 0; i < 3; ++i) point[i] = direction[i] = 0.0;
  tag_t dimension = f.dimension;
  const tag_t link = first_link(dimension, kFaent);
  if (link == NULL_TAG || RM_ask_entity_type(link) != kOldMarginType) return link;
  double data[EU42_REALS];
  eu42(&link, data);
  double s[3];
  double e[3];
  em21b(data, s, e);
  double ms[3];
  double me[3];
  h105(f.matrix, s, ms);
  h105(f.matrix, e, me);
  if (f.mode == 2 && f.member != NULL_TAG) {
    tag_t member = f.member;
    map517(ms, &dimension, &member, s);
    map517(me, &dimension, &member, e);
  } else {
    for (int i = 0; i < 3; ++i) {
      s[i] = ms[i];
      e[i] = me[i];
    }
  }
  for (int i = 0; i < 3; ++i) point[i] = s[i];
  direction[0] = e[0] - s[0];
  direction[1] = e[1] - s[1];
  return NULL_TAG;
}

// Makes an origin into table entry `at`: null when the host cannot make one.
tag_t make_origin(const DimensionFrame& f, int at, double g_z) {
  double r[3];
  ANN_BASE_ask_nth_reference_point(f.dimension, 1, r);
  const double x = r[0];
  const double y = r[1];
  r[2] = g_z;
  double at_point[3];
  h100(f.inverse, r, at_point);
  tag_t point = NULL_TAG;
  ANN_DRFPT_create_without_offset_or_link(at_point, &point);
  if (f.mode == 2 && f.member != NULL_TAG) ES_VDG_make_dependent(point, f.member);
  dimstc().set_tag(kStcDimension, f.dimension);
  const int kind = dimspc().get_int(kSpcOriginKind);
  std::string name;
  tag_t origin = NULL_TAG;
  if (drf_Ordinate_CreateOrigin(point, 0, 1, 0, kind, 1, 2, &name, &origin) > 0 || origin == NULL_TAG) {
    // Decided: the draft point made for the origin goes with it. Nothing links to it,
    // and the dimension left unconverted keeps its own base point, so the point would
    // only remain in the part as an orphan with nothing to hold.
    UPDATE_log_entity_to_delete(point);
    return NULL_TAG;
  }
  Orv::Attr::UserName::Set(origin, name);
  fill_entry(at, x, y, kind, f.mode == 2 ? f.member : NULL_TAG, origin);
  remove_from_last(origin, kViewLink);
  if (f.view != NULL_TAG) ES_VDG_make_dependent(origin, f.view);
  table().entries[at].view = f.view;
  index_entry(at);
  settle_member_views(origin, f.mode, f.member);
  if (f.mode == 2 && f.member != NULL_TAG) ANN_ASSOC_add_assoc_view(f.dimension, f.member);
  return origin;
}

// Origin (in/out) and margin of the dimension; table entry `at` receives a new origin.
void ann_create_ordinate_margin(DimensionFrame& f, tag_t* origin, int at, tag_t* margin) {
  *margin = NULL_TAG;
  tag_t dimension = f.dimension;
  int handle = 0;
  du100(&dimension, &handle);
  dimstc().set_tag(kStcMatrixTag, ES_ask_matrix_tag_of_entity(dimension));
  ANN_MATRIX_ask_matrix(NULL_TAG, f.matrix);
  h110(f.matrix, f.inverse);
  f.view = first_link(dimension, kViewLink);
  double g[3] = {0.0, 0.0, 0.0};
  int data = code(kDimensionData);
  if (count_of(dimension, kDimensionData) > 0 && RM_ask_record_length(dimension, data, 1) >= 20) {
    int record = 1;
    int item = 18;
    int three = 3;
    rm423(&dimension, &data, &record, &item, &three, g);
  }
  f.member = NULL_TAG;
  if (f.mode == 2) {
    f.member = first_link(dimension, kMemberView);
    if (f.member != NULL_TAG) {
      matrix_of_entity(f.member, f.matrix);
      h110(f.matrix, f.inverse);
      if (f.view != NULL_TAG && DWG_ask_drawing_of_view(f.view) != NULL_TAG) {
        double in_member[3];
        map520(g, &f.view, &f.member, in_member);
        h100(f.matrix, in_member, g);
      }
    }
  }
  for (int i = 0; i < 3; ++i) dimstc().set_real(kStcOrigin + 8 * static_cast<std::size_t>(i), g[i]);

  // A margin that asks for another origin gets one more try with a new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (*origin == NULL_TAG) {
      *origin = make_origin(f, at, g[2]);
      if (*origin == NULL_TAG) return;
    }
    double point[3];
    double direction[3];
    const tag_t link = ann_ask_old_margin_geometry(f, point, direction);
    dimstc().set_tag(kStcMemberView, f.member);
    const int kind = f.subtype == kHorizontal ? 1 : 2;
    tag_t made = NULL_TAG;
    const int result = drf_Ordinate_CreateMargin(kind, *origin, link, 0, point, direction, 0.0, &made);
    if (result == kMarginNeedsOrigin && attempt == 0) {
      *origin = NULL_TAG;
      at = append_entry();
      continue;
    }
    if (result != 0 || made == NULL_TAG) return;
    settle_member_views(made, f.mode, f.member);
    if (link == NULL_TAG && count_of(made, kMarginLinks) > 1) {
      int c = code(kMarginLinks);
      int two = 2;
      rm311(&made, &c, &two);
    }
    *margin = made;
    return;
  }
}

// Every real of a draft point's point data ([2]), at least `least` (zeros after them).
std::vector<double> point_data(tag_t point, std::size_t least) {
  int c = code(kPointData);
  int n = 0;
  for (int r = count_of(point, kPointData); r >= 1; --r) n += RM_ask_record_length(point, c, r);
  std::vector<double> data(std::max(least, static_cast<std::size_t>(n)), 0.0);
  if (n > 0) {
    int first = 1;
    rm403(&point, &c, &first, &n, data.data());
  }
  return data;
}

}  // namespace

void ann_open_ordinate_origin_table(const int* mode) {
  OriginTable& t = table();
  t.count = 0;
  t.index.clear();
  dimspc().set_int(kSpcMode, *mode);
}

void ann_close_ordinate_origin_table() {
  OriginTable& t = table();
  OriginEntry* entries = t.entries;
  t.entries = nullptr;
  t.count = 0;
  t.capacity = 0;
  t.index.clear();
  if (entries != nullptr) SM_free(entries);
  dimspc().set_int(kSpcMode, 0);
}

void ann_convert_v9_ordinate_dimension(const tag_t* dimension) {
  DimensionFrame f;
  f.dimension = *dimension;
  f.subtype = RM_ask_entity_subtype(f.dimension);
  f.mode = pass_mode() == 2 ? 2 : 1;
  tag_t d = f.dimension;
  ann_fix_ordinate_second_point(d, f.mode);
  if (count_of(d, kOldOrdinateParms) > 0) {
    int c = code(kOldOrdinateParms);
    int values[2] = {0, 0};
    if (RM_ask_record_length(d, c, 1) >= 2) {
      int record = 1;
      int item = 1;
      int two = 2;
      rm422(&d, &c, &record, &item, &two, values);
    }
    dimspc().set_int(kSpcOriginKind, values[0]);
    dimstc().set_int(kStcDisplayFlag, values[1]);
    ann_set_ordinate_display(d, f.subtype);
  }
  if (count_of(d, kBasePoints) == 0) {
    UPDATE_log_entity_to_delete(d);
    return;
  }
  double r[3];
  ANN_BASE_ask_nth_reference_point(d, 1, r);
  const tag_t view = first_link(d, kViewLink);
  // Mode 1 tables hold no member views (the origins made there carry none).
  const tag_t member = f.mode == 2 ? first_link(d, kMemberView) : NULL_TAG;
  const int kind = dimspc().get_int(kSpcOriginKind);
  tag_t origin = NULL_TAG;
  tag_t margin = NULL_TAG;
  const int found = find_entry(kind, view, member, r[0], r[1]);
  if (found >= 0) {
    origin = table().entries[found].origin;
    ann_create_ordinate_margin(f, &origin, found, &margin);
  } else {
    ann_create_ordinate_margin(f, &origin, append_entry(), &margin);
  }
  if (origin == NULL_TAG) {
    // Without an origin the dimension keeps its base point and old links.
    ERROR_lprintf("Ordinate dimension %u not converted: no origin\n", d);
    return;
  }
  if (count_of(d, kFaent) > 0) {
    repoint(d, kFaent, 1, origin);
  } else {
    int c = code(kFaent);
    int partner = code(kFaent + 1);
    int added = 0;
    rm208(&d, &c, &partner, &origin, &added);
  }
  set_two_ints(d, kFaent, 1, 1, 0);
  int c = code(kFaent);
  int partner = code(kFaent + 1);
  int added = 0;
  rm208(&d, &c, &partner, &margin, &added);
  set_two_ints(d, kFaent, added, 0, 0);
  remove_all(d, kBasePoints);
  remove_all(d, kOldOrdinateParms);
}

void ann_convert_ordinate_dims_v10() {
  varnel::StorageMark mark;
  try {
    const int mode = 2;
    ann_open_ordinate_origin_table(&mode);
    varnel::ModeGuard close([] { ann_close_ordinate_origin_table(); });
    const tag_t part = CONTEXT_ask_root_part();
    for (tag_t d = NULL_TAG; ES_cycle_entities_by_type(part, RM_TYPE_DIMENSION, &d) != NULL_TAG;) {
      const int subtype = RM_ask_entity_subtype(d);
      // A dimension logged for deletion is converted too: it still gives its base
      // point's origin to the dimensions that share it.
      if (subtype == kHorizontal || subtype == kVertical) ann_convert_v9_ordinate_dimension(&d);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void kc_ordim_j2517(unsigned* entity) {
  tag_t e = *entity;
  const std::vector<double> data = point_data(e, 3);
  const double p[3] = {data[0], data[1], data[2]};
  zjhost::GlobalBlock& stc = dimstc();
  const tag_t view = first_link(e, kViewLink);
  double in_view[3];
  double on_sheet[3];
  if (pass_mode() != 1 && view != NULL_TAG) {
    tag_t from = stc.get_tag(kStcDimension);
    map517(p, &from, &view, in_view);
    map516(in_view, &view, on_sheet);
    int c25 = code(kViewLink);
    int one = 1;
    rm311(&e, &c25, &one);
  } else {
    double m[9];
    ANN_MATRIX_ask_matrix(NULL_TAG, m);
    h100(m, p, in_view);
    for (int i = 0; i < 3; ++i) on_sheet[i] = in_view[i];
  }
  stc.set_real(kStcViewPoint, in_view[0]);
  stc.set_real(kStcViewPoint + 8, in_view[1]);
  stc.set_real(kStcSheetPoint, on_sheet[0]);
  stc.set_real(kStcSheetPoint + 8, on_sheet[1]);
  stc.set_tag(kStcDimension, NULL_TAG);
  stc.set_tag(kStcEntity, e);
  int word = stc.get_int(kStcEntityWord);
  const int fields[3][3] = {{0, 4, 1}, {4, 4, 0}, {8, 8, 100}};
  for (const auto& f : fields) mbtin(&word, &f[0], &f[1], &f[2]);
  stc.set_int(kStcEntityWord, word);
}

void kc_ordim_k2642(unsigned* entity, double* matrix, double* out_reals, int* out_ints) {
  tag_t e = *entity;
  zjhost::GlobalBlock& stc = dimstc();
  out_ints[1] = stc.get_int(kStcMemberView);
  const int mode = pass_mode();
  const bool through_matrix = mode == 1 || (mode == 2 && stc.get_int(kStcMemberView) == 0);
  auto place = [&](const double* p, double* out) {
    if (through_matrix) {
      h100(matrix, p, out);
    } else {
      tag_t from = stc.get_tag(kStcDimension);
      tag_t view = stc.get_tag(kStcMemberView);
      map517(p, &from, &view, out);
    }
  };
  int kind = 0;
  int side = 0;
  if (ANN_DRFPT_is_draft_point(e)) {
    const std::vector<double> data = point_data(e, 10);
    double placed[3];
    place(data.data(), placed);
    out_reals[0] = placed[0];
    out_reals[1] = placed[1];
    out_reals[2] = data[8];
    out_reals[3] = data[9];
    kind = 3;
  } else {
    double s[3];
    double t[3];
    em20(&e, s, t);
    double ps[3];
    double pt[3];
    place(s, ps);
    place(t, pt);
    const double origin[3] = {stc.get_real(kStcOrigin), stc.get_real(kStcOrigin + 8), stc.get_real(kStcOrigin + 16)};
    const bool ahead = h203(ps, pt, origin) == 1;
    const double* a = ahead ? ps : pt;
    const double* b = ahead ? pt : ps;
    out_reals[0] = a[0];
    out_reals[1] = a[1];
    out_reals[2] = b[0];
    out_reals[3] = b[1];
    side = ahead ? 0 : 100;
    kind = 1;
  }
  out_ints[0] = static_cast<int>(e);
  const int fields[3][3] = {{0, 4, kind}, {4, 4, 0}, {8, 8, side}};
  for (const auto& f : fields) mbtin(&out_ints[2], &f[0], &f[1], &f[2]);
}

void kc_ordim_k2619() {
  zjhost::GlobalBlock& stc = dimstc();
  stc.set_int(kStcTextReset, 1);
  ANN_TMP_init_text_block_pointers(ANN_TMP_ask_current_temp_data());
  for (int i = kStcClearedFirst; i <= kStcClearedLast; ++i) stc.set_int(4 * static_cast<std::size_t>(i), 0);
  stc.set_int(kStcTextCount, 0);
}
