// Layouts and layers of old parts: the layouts of parts before V12 with the old view
// data of the current layout and the old view lists, unnamed layouts, the cached
// perspectives and shade data of cached layouts, the drawing-layout repairs of
// later releases, and the work layer and part attribute layer.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using varnel::views::code;
using varnel::views::count_of;

constexpr const char* kFile = "varnel/no/ind/layout_conversion";
constexpr int kLayoutType = 61;
constexpr int kViewType = 60;

// Record-code indexes of the old layout data.
constexpr int kOldViewList = 18;     // a layout's old view list: view tag, four bounds
constexpr int kOldViewTags = 88;     // display root: view count and tags (form A)
constexpr int kOldViewInts = 4;      // display root: per-view integer arrays
constexpr int kOldViewReals = 2;     // display root: per-view real arrays

// Per-view arrays of the old view data (n views; 1-based starts as functions of n).
// Integers: layer-mask flag at n+i, 17 mask words from 2n+1, P at 19n+i, Q at 20n+i;
// form A ends at 23n+2, form B has n unused words and n view tags (24n+3..25n+2);
// the 1-based index of the work view follows.
constexpr int kMaskWords = 17;
constexpr long long kIntsFormA = 23, kIntsFormB = 25;
// Reals: R1 (4 per view) from 1, M (16) from 4n+1, R3 at 20n+i, R4 (4) from 21n+1,
// R5 (3) from 25n+1, R6 at 28n+i, R7 at 29n+i, R8 at 30n+i, R9 (6) from 34n+1,
// R10 (6) from 40n+1; 46n reals in all.
constexpr long long kRealsPerView = 46;
constexpr double kSmallestScale = 1.0e-6;

// The layer masks of laycom hold 17 words of 32 layers.
constexpr int kLayerCount = kMaskWords * 32;
constexpr int kPartAttributeLayer = 257;

constexpr int kNameCounterWrap = 100000000;
constexpr int kCannedLayoutsKept = 5;

// The process-wide counter of unnamed layouts (the test reset clears it).
int& unnamed_counter() {
  static int counter = 0;
  return counter;
}
[[maybe_unused]] const bool kCounterReset =
    (zjhost::register_reset_hook("varnel unnamed layout counter", [] { unnamed_counter() = 0; }), true);

bool tracing() { return RDEBUG_ask_flag("LAYOUT_conversion") != 0; }

__attribute__((format(printf, 1, 2))) void trace(const char* format, ...) {
  if (!tracing()) return;
  va_list args;
  va_start(args, format);
  char line[256];
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  RDEBUG_print_message("%s\n", line);
}

bool is_drafting_type(int type) {
  return (type >= 0 && type <= 6) || type == 10 || type == 12 || type == 14 || type == 15;
}

void log_once(Orv::OM::Object* object) {
  if ((object->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(object);
}

// Number of elements of a code's sequence on an entity (all its records).
long long element_count(tag_t entity, int index) {
  long long total = 0;
  const int records = count_of(entity, index);
  for (int r = 1; r <= records; ++r) total += RM_ask_record_length(entity, *code(index), r);
  return total;
}

std::vector<int> read_ints(tag_t entity, int index, long long count) {
  std::vector<int> values(static_cast<std::size_t>(count));
  if (count > 0) {
    const int first = 1, n = static_cast<int>(count);
    rm402(&entity, code(index), &first, &n, values.data());
  }
  return values;
}

// `count` tags of a code from item `from`.
std::vector<tag_t> read_tags(tag_t entity, int index, long long from, long long count) {
  std::vector<tag_t> values(static_cast<std::size_t>(count));
  if (count > 0) {
    const int first = static_cast<int>(from), n = static_cast<int>(count);
    rm404(&entity, code(index), &first, &n, values.data());
  }
  return values;
}

std::vector<double> read_reals(tag_t entity, int index, long long count) {
  std::vector<double> values(static_cast<std::size_t>(count));
  if (count > 0) {
    const int first = 1, n = static_cast<int>(count);
    rm403(&entity, code(index), &first, &n, values.data());
  }
  return values;
}

tag_t root_part() { return CONTEXT_ask_root_part(); }

}  // namespace

// ---------------------------------------------------------------------------
// Layouts of parts before V12
// ---------------------------------------------------------------------------

void AssignLayoutName(unsigned layout) {
  int& counter = unnamed_counter();
  ++counter;
  if (counter >= kNameCounterWrap) counter = 0;
  char name[32];
  std::snprintf(name, sizeof name, "UNNAMED_NAME_%d", counter);
  Orv::Attr::UserName::Set(layout, name);
  trace("Layout %u named %s", layout, name);
}

void LAYOUT__convert_old_view_list(unsigned layout) {
  const int count = count_of(layout, kOldViewList);
  for (int j = 1; j <= count; ++j) {
    tag_t view = NULL_TAG;
    rm424(&layout, code(kOldViewList), &j, &view);
    // The four bounds follow the tag; a short record gives zeros for what it lacks.
    double bounds[4] = {};
    const int present = RM_ask_record_length(layout, *code(kOldViewList), j) - 1;
    const int n = present < 4 ? present : 4;
    if (n > 0) {
      const int item = 2;
      rm423(&layout, code(kOldViewList), &j, &item, &n, bounds);
    }
    if (view != NULL_TAG) LAYOUT__add_view_to_layout(layout, view, bounds);
  }
  for (int j = count; j >= 1; --j) rm312(&layout, code(kOldViewList), &j);
}

void LAYOUT__remove_view_occs(unsigned layout) {
  const int count = LAYOUT_ask_num_views_in_layout(layout);
  for (int i = 1; i <= count; ++i) {
    const tag_t view = LAYOUT_ask_nth_view(layout, i);
    if (view == NULL_TAG || is_drafting_type(VIEW_ask_type(view))) continue;
    for (int j = i + 1; j <= count; ++j) {
      if (LAYOUT_ask_nth_view(layout, j) != view) continue;
      const tag_t copy = VIEW_copy_view(view);
      LAYOUT_replace_nth_view(layout, j, copy);
      trace("Second occurrence of view %u in layout %u replaced by copy %u", view, layout, copy);
    }
  }
}

namespace {

// The old view data of the current layout as read from the display root.
struct OldViewData {
  int n = 0;
  std::vector<tag_t> tags;
  std::vector<int> ints;
  std::vector<double> reals;
  int work_index = 0;
};

// Reads the old arrays when their item counts hold what the formulas of n need;
// false otherwise (the data is unusable and no cache is made).
bool read_old_view_data(tag_t root, OldViewData* data) {
  const long long tag_elements = element_count(root, kOldViewTags);
  const long long int_elements = element_count(root, kOldViewInts);
  const long long real_elements = element_count(root, kOldViewReals);
  const bool form_b = tag_elements == 1;
  long long n = form_b ? (int_elements - 5) / 25 : (tag_elements - 1) / 2;
  if (n < 0) n = 0;
  if (n == 0) return true;
  const long long ints_needed = (form_b ? kIntsFormB : kIntsFormA) * n + 3;
  if (int_elements < ints_needed || real_elements < kRealsPerView * n) return false;
  if (!form_b && tag_elements < 2 * n + 1) return false;

  data->n = static_cast<int>(n);
  data->ints = read_ints(root, kOldViewInts, ints_needed);
  data->reals = read_reals(root, kOldViewReals, kRealsPerView * n);
  data->tags.resize(static_cast<std::size_t>(n));
  if (form_b) {
    for (long long i = 0; i < n; ++i)
      data->tags[static_cast<std::size_t>(i)] = static_cast<tag_t>(data->ints[static_cast<std::size_t>(24 * n + 2 + i)]);
  } else {
    data->tags = read_tags(root, kOldViewTags, n + 2, n);
  }
  data->work_index = data->ints[static_cast<std::size_t>(ints_needed - 1)];
  return true;
}

// Fills one view cache from view i (1-based) of the old data.
void fill_view_cache(Orv::LAYOUT_view_cache* cache, const OldViewData& d, int i) {
  const long long n = d.n;
  auto real = [&d](long long position) { return d.reals[static_cast<std::size_t>(position - 1)]; };
  auto integer = [&d](long long position) { return d.ints[static_cast<std::size_t>(position - 1)]; };
  auto put = [cache](double& member, double value) {
    log_once(cache);
    member = value;
  };
  const double r3 = real(20 * n + i);
  put(cache->scale, r3 < kSmallestScale ? kSmallestScale : r3);
  for (int k = 0; k < 4; ++k) put(cache->xy_clip[k], real(21 * n + 4 * (i - 1) + 1 + k));
  for (int k = 0; k < 3; ++k) put(cache->center[k], real(25 * n + 3 * (i - 1) + 1 + k));
  const double r6 = real(28 * n + i);
  put(cache->front_clip, r6 < kSmallestScale ? kSmallestScale : r6);
  put(cache->back_clip, real(29 * n + i));
  put(cache->clip_flags, real(30 * n + i));
  for (int k = 0; k < 4; ++k) put(cache->bounds[k], real(4 * (i - 1) + 1 + k));
  for (int k = 0; k < 6; ++k) put(cache->box_min[k], real(34 * n + 6 * (i - 1) + 1 + k));
  for (int k = 0; k < 6; ++k) put(cache->box_max[k], real(40 * n + 6 * (i - 1) + 1 + k));
  // The matrix M of 16 values in stored order: its column m3, m7, m11 is the origin,
  // m0..m2, m4..m6, m8..m10 the rotation, m12..m14 the perspective vector.
  const long long m = 4 * n + 16 * (i - 1) + 1;
  const int column[3] = {3, 7, 11};
  for (int k = 0; k < 3; ++k) put(cache->origin[k], real(m + column[k]));
  const int rotation[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (int k = 0; k < 9; ++k) put(cache->matrix[k], real(m + rotation[k]));

  // Layer mask: the view's 17 words when its flag says it has one.
  log_once(cache);
  if (integer(n + i) != 0) {
    int words[kMaskWords];
    for (int k = 0; k < kMaskWords; ++k) words[k] = integer(2 * n + kMaskWords * (i - 1) + 1 + k);
    OM_set_array_length(cache, Orv::LAYOUT_view_cache::layer_maskAttId, kMaskWords, nullptr, nullptr);
    OM_set_ints(cache, Orv::LAYOUT_view_cache::layer_maskAttId, 0, kMaskWords, words);
  } else {
    OM_set_array_length(cache, Orv::LAYOUT_view_cache::layer_maskAttId, 0, nullptr, nullptr);
  }

  // Perspective setting: on with factor 1/L for L the length of (m12, m13, m14).
  auto* setting = static_cast<Orv::OM::Object*>(OM_ask_pointer(cache, Orv::LAYOUT_view_cache::perspective_settingAttId));
  if (setting == nullptr) {
    setting = VIEW_perspective_relativeFactory();
    log_once(cache);
    OM_set_pointer(cache, Orv::LAYOUT_view_cache::perspective_settingAttId, setting);
  }
  if (auto* relative = dynamic_cast<Orv::VIEW_perspective_relative*>(setting)) {
    const double length = std::sqrt(real(m + 12) * real(m + 12) + real(m + 13) * real(m + 13) +
                                    real(m + 14) * real(m + 14));
    const bool on = length > 0.0;
    relative->SetOn(on);
    relative->SetFactor(on ? 1.0 / length : 0.0);
    const double zero[3] = {0.0, 0.0, 0.0};
    relative->SetVector(zero);
  }

  log_once(cache);
  cache->q = integer(20 * n + i);
  cache->p = integer(19 * n + i);
}

}  // namespace

void LAYOUT__convert_vdata() {
  const tag_t layout = DISPLAY_ask_current_layout();
  if (layout == NULL_TAG) return;
  if (LAYOUT_is_cached(layout)) {
    trace("This layout is already cached - returning");
    return;
  }
  const tag_t root = DISPLAY_ask_root_tag();
  OldViewData data;
  if (root != NULL_TAG && !read_old_view_data(root, &data)) {
    trace("Old view data of layout %u is incomplete - no cache made", layout);
    return;
  }
  LAYOUT_create_cache(layout);
  if (data.work_index >= 1 && data.work_index <= data.n) {
    const tag_t work = data.tags[static_cast<std::size_t>(data.work_index - 1)];
    if (work != NULL_TAG) LAYOUT_set_current_work_view(layout, work);
  }
  for (int i = 1; i <= data.n; ++i) {
    tag_t view = data.tags[static_cast<std::size_t>(i - 1)];
    if (view == NULL_TAG) continue;
    if (LAYOUT_is_view_cached(layout, view)) {
      if (is_drafting_type(VIEW_ask_type(view))) continue;
      const int sequence = DSS_LYT_find_available_vseq();
      const tag_t copy = VIEW_copy_view(view);
      DISPLAY_add_view_to_layout(layout, copy, sequence);
      view = copy;
    }
    Orv::LAYOUT_view_cache* cache = LAYOUT__create_view_cache(layout, view);
    if (cache != nullptr) fill_view_cache(cache, data, i);
  }
  VLL_update_all();
}

void LAYOUT__convert_layout(unsigned layout) {
  LAYOUT_repair_class(layout);
  if (layout == DISPLAY_ask_current_layout()) LAYOUT__convert_vdata();
  LAYOUT__convert_old_view_list(layout);
  LAYOUT__remove_view_occs(layout);
}

void LAYOUT_v12_convert_layouts() {
  const tag_t rm_part = PART_ask_rm_part_of_part(root_part());
  RM_type_cursor_t cursor;
  tag_t layout = NULL_TAG;
  if (!RM_cycle_entities_by_type(rm_part, kLayoutType, &layout, &cursor)) {
    trace("This part has no layouts to convert!");
    return;
  }
  // First pass: old layouts up to the first that holds views (converted already).
  do {
    if (LAYOUT_ask_num_views_in_layout(layout) > 0) break;
    LAYOUT__convert_layout(layout);
  } while (RM_next_entity_of_type(&cursor, &layout));

  // Second pass: unnamed layouts named, or logged for deletion when neither current
  // nor holding views. Logged layouts are skipped, so the pass ends whatever the
  // cycle yields; going on after a deletion meets the same layouts a restart would.
  const tag_t current = DISPLAY_ask_current_layout();
  for (bool more = RM_cycle_entities_by_type(rm_part, kLayoutType, &layout, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &layout)) {
    if (UPDATE_is_entity_logged_to_delete(layout) || ES_is_entity_named(layout)) continue;
    if (layout == current || LAYOUT_ask_num_views_in_layout(layout) > 0) {
      AssignLayoutName(layout);
    } else {
      trace("Unnamed empty layout %u logged for deletion", layout);
      UPDATE_log_entity_to_delete(layout);
    }
  }
}

// ---------------------------------------------------------------------------
// Cached layouts
// ---------------------------------------------------------------------------

void LAYOUT__convert_cached_perspective(unsigned view, unsigned layout, Orv::LAYOUT_cache* cache) {
  Orv::OM::Object* view_cache = OM_lookup_in_set(cache, view);
  if (view_cache == nullptr || !OM_is_opt_att_present(view_cache, Orv::LAYOUT_view_cache::perspectiveAttId)) return;
  double vector[3] = {};
  OM_ask_reals(view_cache, Orv::LAYOUT_view_cache::perspectiveAttId, 0, 3, vector);
  DSS_perspective_t perspective;
  LAYOUT_ask_view_perspective(layout, view, &perspective);
  const double length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  if (length > 0.0) {
    perspective.flags |= 1;
    perspective.distance = 1.0 / length;
  } else {
    perspective.flags &= ~1;
    perspective.distance = 0.0;
  }
  LAYOUT_set_view_perspective(layout, view, &perspective);
  OM_remove_opt_att(view_cache, Orv::LAYOUT_view_cache::perspectiveAttId);
}

namespace {

// Moves the shade data of a cached layout's views into their cameras with the
// display's open state at 0. An error is reported and swallowed: the layout's
// remaining views are skipped and the open state is restored.
void move_shade_data(tag_t layout, const varnel::HostArray<tag_t>& views) {
  const int saved = DSS_ask_open_state();
  DSS_set_open_state(0);
  varnel::ModeGuard restore([saved] { DSS_set_open_state(saved); });
  try {
    for (int i = 0; i < views.count(); ++i) VIEW_move_shade_data_to_camera(views[i], layout);
  } catch (...) {
    Orv::Error::Exception error = Orv::Error::Severe::Convert(std::current_exception());
    error.AddFileAndLine(kFile, __LINE__);
    varnel::pass_on_no_storage(error);
    trace("Moving the shade data of layout %u failed (error %d)", layout, error.askCode());
  }
}

}  // namespace

void LAYOUT__convert_cached_data(int version) {
  Orv::Part::TypeIterator layouts(root_part(), kLayoutType);
  for (tag_t layout = layouts.Begin(); layout != NULL_TAG; layout = layouts.Next()) {
    if (!LAYOUT_is_cached(layout)) continue;
    varnel::HostArray<tag_t> views;
    LAYOUT_ask_num_cached_views(layout, views.count_out(), views.out());
    if (version <= 43) {
      Orv::LAYOUT_cache* cache = LAYOUT_ask_cache(layout);
      for (int i = 0; i < views.count(); ++i) LAYOUT__convert_cached_perspective(views[i], layout, cache);
    }
    if (version <= 45) move_shade_data(layout, views);
  }
}

void LAYOUT_convert_layouts(int version) {
  varnel::StorageMark mark;
  try {
    if (version < 30) LAYOUT_v12_convert_layouts();
    if (version <= 45) LAYOUT__convert_cached_data(version);
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, __LINE__);
  }
}

// ---------------------------------------------------------------------------
// Drawing layouts, canned and replacement layouts
// ---------------------------------------------------------------------------

void LAYOUT__delete_extra_canned_layouts() {
  Orv::OM::TagSet* extra = OM_create_tag_set(nullptr);
  varnel::ModeGuard free_set([extra] { OM_delete_object(extra); });
  int canned = 0;
  Orv::Part::TypeIterator layouts(root_part(), kLayoutType);
  for (tag_t layout = layouts.Begin(); layout != NULL_TAG; layout = layouts.Next()) {
    if (!LAYOUT_is_canned(layout)) continue;
    if (++canned > kCannedLayoutsKept) OM_insert_into_tag_set(extra, layout);
  }
  OM_for_all_in_tag_set(
      extra,
      [](tag_t layout, void*) {
        UPDATE_log_entity_to_delete(layout);
        return false;
      },
      nullptr);
}

void LAYOUT__add_top_view_to_empty_layouts() {
  const tag_t part = root_part();
  const tag_t current = DISPLAY_ask_current_layout();
  Orv::Part::TypeIterator layouts(part, kLayoutType);
  for (tag_t layout = layouts.Begin(); layout != NULL_TAG; layout = layouts.Next()) {
    if (UPDATE_is_entity_logged_to_delete(layout)) continue;
    if (LAYOUT_ask_num_views_in_layout(layout) != 0 || LAYOUT_is_drawing_layout(layout)) continue;
    tag_t top = Orv::Part::UserNameIterator(part, kViewType, "TOP").Begin();
    if (top == NULL_TAG) {
      VIEW_create_canned_views(true, part);
      top = Orv::Part::UserNameIterator(part, kViewType, "TOP").Begin();
    }
    if (top == NULL_TAG) continue;
    const zjhost::GlobalBlock* canlay = zjhost::block("canlay");
    double bounds[4] = {};
    if (canlay != nullptr)
      for (int k = 0; k < 4; ++k) bounds[k] = canlay->get_real(CANLAY_BOUNDS + 8 * static_cast<std::size_t>(k));
    LAYOUT_add_view_to_layout(layout, top, bounds);
    if (LAYOUT_is_cached(layout)) LAYOUT_delete_cache(layout);
    if (layout == current) DSS_LYT_load_layout(layout, -1, true, true);
    trace("TOP view %u put into empty layout %u", top, layout);
  }
}

void LAYOUT__delete_replacement_layouts() {
  const tag_t current = DISPLAY_ask_current_layout();
  Orv::Part::TypeIterator layouts(root_part(), kLayoutType);
  for (tag_t layout = layouts.Begin(); layout != NULL_TAG; layout = layouts.Next()) {
    if (layout == current || UPDATE_is_entity_logged_to_delete(layout)) continue;
    if (LAYOUT_ask_num_views_in_layout(layout) != 2) continue;
    const tag_t first = LAYOUT_ask_nth_view(layout, 1);
    const tag_t second = LAYOUT_ask_nth_view(layout, 2);
    if (first == NULL_TAG || second == NULL_TAG) continue;
    if (Orv::OM::UserObjectName::Get(first) != "CURRENT-OBJECT" ||
        Orv::OM::UserObjectName::Get(second) != "REPLACEMENT-OBJECT")
      continue;
    DSS_VIEW_delete(first);
    DSS_VIEW_delete(second);
    UPDATE_log_entity_to_delete(layout);
  }
}

void LAYOUT_convert_drawing_layouts(int version) {
  varnel::StorageMark mark;
  try {
    if (version == 34) LAYOUT__delete_extra_canned_layouts();

    const tag_t drawing = Orv::Part::UserNameIterator(root_part(), kLayoutType, "!DRAWING").Begin();
    if (drawing != NULL_TAG && !LAYOUT_is_drawing_layout(drawing)) {
      varnel::TransientModBracket bracket(PART_ask_part_of_object(drawing));
      LAYOUT_set_drawing_layout(drawing, true);
      if (MACH__checking_level > 0)
        ERROR_lprintf("%s line %d: Marking !DRAWING layout %d as a drawing layout\n", kFile, __LINE__,
                      static_cast<int>(drawing));
    }

    if (version <= 36) LAYOUT__add_top_view_to_empty_layouts();
    if (version == 39 || version == 40) LAYOUT__delete_replacement_layouts();
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, __LINE__);
  }
}

// ---------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------

namespace {

// A report of the layer repair: a system log line at checking level 0 or below,
// a note with file and line above.
void report(int line, const char* logged, const char* noted) {
  if (MACH__checking_level <= 0)
    ERROR_lprintf("LAYER_fix_layers: %s", logged);
  else
    ERROR_note(kFile, line, "%s", noted);
}

// Sets the work layer's bit in a mask of laycom; true when it was clear.
bool force_bit(zjhost::GlobalBlock* laycom, int mask_offset, int layer) {
  const std::size_t offset = static_cast<std::size_t>(mask_offset) + 4 * static_cast<std::size_t>(layer / 32);
  const unsigned word = static_cast<unsigned>(laycom->get_int(offset));
  const unsigned bit = 1u << (layer % 32);
  if ((word & bit) != 0) return false;
  laycom->set_int(offset, static_cast<int>(word | bit));
  return true;
}

}  // namespace

void LAYER_fix_layers(int /*version*/) {
  const int layer = LAYER_ask_global_work();
  zjhost::GlobalBlock* laycom = zjhost::block("laycom");
  if (layer < 0 || layer >= kLayerCount) {
    char text[96];
    std::snprintf(text, sizeof text, "Work layer %d is outside the layer masks\n", layer);
    report(__LINE__, text, text);
  } else if (laycom != nullptr) {
    if (force_bit(laycom, LAYCOM_VISLAY, layer))
      report(__LINE__, "Work layer was not set in VISLAY\n", "Work layer was not set in VISLAY\n");
    if (force_bit(laycom, LAYCOM_SELLAY, layer))
      report(__LINE__, "Work layer was not set in SELLAY\n", "Work layer was not set in SELLAY\n");
  }

  const tag_t part = CONTEXT_ask_work_part();
  const tag_t attribute = ES_get_part_attribute_from_part(part);
  if (attribute == NULL_TAG) {
    if (MACH__checking_level > 0) ERROR_note(kFile, __LINE__, "Part %d has no part attribute\n", static_cast<int>(part));
    return;
  }
  const int on = ES_ask_entity_layer(attribute);
  if (on == kPartAttributeLayer) return;
  char logged[96], noted[96];
  std::snprintf(logged, sizeof logged, "part_attr %d is on layer %d\n", static_cast<int>(attribute), on);
  std::snprintf(noted, sizeof noted, "Part attribute %d is on layer %d\n", static_cast<int>(attribute), on);
  report(__LINE__, logged, noted);
  ES_set_layer(attribute, kPartAttributeLayer);
}
