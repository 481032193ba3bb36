// The display root and display data: old display-root entities of parts before V12
// merged into one DISPLAY_root with their current layout, curve tolerance, font mode
// and surface-analysis data; shaded and analysis tolerances; reflection-analysis
// settings; the display settings of later releases (update modes, background,
// drawing colours, surface-analysis slots, face-edge options); and the rebuild and
// validation of the display root's layout after load.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/views.h"
#include "views/display_internal.h"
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

constexpr const char* kFile = "varnel/no/ind/display_conversion";
constexpr int kRootType = 53;
constexpr int kRootSubtype = 21;
constexpr int kType54 = 54;
constexpr int kViewType = 60;
constexpr int kLayoutType = 61;
constexpr int kDrawingViewType = 10;

// Record-code indexes of the old display-root records.
constexpr int kOldViewReals = 2;   // curve tolerance and per-view reals
constexpr int kOldViewInts = 4;    // font mode, per-view ints, view tags (two-record form)
constexpr int kOldAnalysis = 66;   // old surface-analysis record
constexpr int kOldViewTags = 88;   // current layout, view count and tags

// Positions in the old display-root records as functions of the view count n:
// item per_view * n + offset of the code.
struct OldPosition {
  int code_index;
  int per_view;
  int offset;
  // Worked out in long long, so a large view count cannot overflow before the readers compare the
  // position with the items present. Items are numbered from 1.
  long long item(int n) const { return static_cast<long long>(per_view) * n + offset; }
};
// With n = 2 the curve tolerance is item 99 of its code, the font mode is item 47 of the ints and
// the view tags start at item 51 of the ints. In the list form the view tags start at item 4.
constexpr OldPosition kCurveTolPosition{kOldViewReals, 46, 7};
constexpr OldPosition kFontModePosition{kOldViewInts, 23, 1};
constexpr OldPosition kIdsTwoRecordForm{kOldViewInts, 24, 3};
constexpr OldPosition kIdsListForm{kOldViewTags, 1, 2};
// The view count: (items - offset) / divisor of the code.
struct OldCount {
  int code_index;
  int offset;
  int divisor;
};
// A two-record form with 55 ints gives (55 - 5) / 25 = 2 views. A list form with 7 tags gives (7 -
// 1) / 2 = 3: one layout tag and two entries for each view.
constexpr OldCount kCountTwoRecordForm{kOldViewInts, 5, 25};
constexpr OldCount kCountListForm{kOldViewTags, 1, 2};
// Also the size of the local arrays the view tags are read into, so the view count has to be held
// to it before anything is read.
constexpr int kMaxOldViews = 50;

// acom: the width-display flag word (bit 0).
constexpr std::size_t kAcomWidthFlag = 4896;

// Width tolerance of the analysis facets by analysis fineness (any other: kWidthOther).
struct FinenessWidth {
  int fineness;
  double width;
};
constexpr FinenessWidth kFinenessWidths[] = {{1, 0.075}, {2, 0.02}, {3, 0.007}};
constexpr double kWidthOther = 0.3;
constexpr int kAnalysisFineness = 5;
constexpr int kToleranceKind = 5;

// Reflection types of old releases and the types they became.
struct ReflectionType {
  int old_type;
  int new_type;
};
constexpr ReflectionType kReflectionTypes[] = {{1, 2}, {2, 3}, {3, 15}, {4, 5}};
constexpr int kPhotoReflectionType = 3;
constexpr const char* kReflImageDirVariable = "ZJII_REFL_IMAGE_DIR";
constexpr const char* kPhotoImageName = "refl_old_photo_horizon.tif";
constexpr int kReflectivity = 100;

// Drawing display defaults.
constexpr int kDrawingForeground = 216;
constexpr int kDrawingBackground = 7;
constexpr int kNoColor = -1;
constexpr int kFirstColor = 1, kLastColor = 216;

// Analysis slots of SRFANL_data_s: the slot of analysis type t (1..9).
constexpr int kSlotOfType[10] = {-1, 0, 2, 1, 3, 4, 7, 8, 5, 6};
constexpr int kExtrasType6 = 6, kExtrasType7 = 7;
constexpr double kResetG1 = 100000.0, kResetG2 = 1.0;
constexpr int kResetColors = 2;
constexpr int kSlotsX = 10, kBlendModeX = 2, kBlendMode = 2, kBlendType = 10;

// Curve tolerance recomputed from the cached views.
constexpr double kMetricFactor = 25.4, kInchFactor = 1.0;
constexpr double kPixelsPerView = 1024.0, kPixelScale = 1.5625e-5;
constexpr int kFirstRecomputedRevins = 32;
constexpr int kReleaseThird = 3, kReleaseFourth = 2;
constexpr int kNoRelease = 100;

// Old blend-analysis colours of the display root.
constexpr const char* kBlendSharpColor = "BLENDSHARPCOLOR";
constexpr const char* kNumOfColor = "NUMOFCOLOR";
constexpr int kBlendSharpDefault = 0, kNumOfColorDefault = 2;

constexpr int kFaceEdgeVersion = 43;

// The object lives inside the function, so it is made at the first call, and the customer default
// is read when its value is first asked for.
varnel::OnceDefault& smooth_lines_default() {
  static varnel::OnceDefault value("ZJ_reflSmoothLines", 2);
  return value;
}

// ---------------------------------------------------------------------------
// Tracing (a diagnostic at checking level above 0 with "DISPLAY_conversion" on)
// ---------------------------------------------------------------------------
bool tracing() { return MACH__checking_level > 0 && RDEBUG_ask_flag("DISPLAY_conversion") == 1; }

class Trace {
 public:
  // The decision is kept in on_, so a debug flag changed halfway cannot leave an entry line
  // without its return line. The routine name is kept as a pointer and has to outlive the tracer.
  explicit Trace(const char* routine) : routine_(routine), on_(tracing() && DEBUG_routine(kFile, routine) != 0) {
    if (on_) RDEBUG_print_enter(routine_);
  }
  ~Trace() {
    if (on_) varnel::clean_up("RDEBUG_print_returning", [this] { RDEBUG_print_returning(routine_, "default exit"); });
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  __attribute__((format(printf, 3, 4))) void note(int line, const char* format, ...) const {
    if (!on_) return;
    va_list args;
    va_start(args, format);
    // A longer message is cut to 255 characters, and the finished text is printed through "%s\n"
    // so that it is not read as a format again.
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RDEBUG_print_note(routine_, line);
    RDEBUG_print_message("%s\n", text);
  }
  bool on() const { return on_; }

 private:
  const char* routine_;
  bool on_;
};

// ---------------------------------------------------------------------------
// Record access
// ---------------------------------------------------------------------------
// Number of items of a code on an entity (all its records).
long long item_count(tag_t entity, int index) {
  long long total = 0;
  const int records = count_of(entity, index);
  // Record numbers start at 1. The lengths of all records are added up because the readers below
  // check an item position against the code as a whole, not against one record.
  for (int r = 1; r <= records; ++r) total += RM_ask_record_length(entity, *code(index), r);
  return total;
}

// One int / tag / real item of a code, when the code holds it.
bool read_int_item(tag_t entity, int index, long long item, int* value) {
  // A position outside the data is refused, and *value stays as the caller set it. Positions are
  // worked out from an old view count, so data that is too short has to end in "no value" and not
  // in a read past its end. The tag and real readers below keep the same rule.
  if (item < 1 || item > item_count(entity, index)) return false;
  const int first = static_cast<int>(item), one = 1;
  rm402(&entity, code(index), &first, &one, value);
  return true;
}
bool read_tag_item(tag_t entity, int index, long long item, tag_t* value) {
  if (item < 1 || item > item_count(entity, index)) return false;
  const int first = static_cast<int>(item), one = 1;
  rm404(&entity, code(index), &first, &one, value);
  return true;
}
bool read_real_item(tag_t entity, int index, long long item, double* value) {
  if (item < 1 || item > item_count(entity, index)) return false;
  const int first = static_cast<int>(item), one = 1;
  rm403(&entity, code(index), &first, &one, value);
  return true;
}

bool is_live_root_entity(tag_t entity) {
  int type = 0, subtype = 0;
  RM_ask_entity_type_and_subtype(entity, &type, &subtype);
  // An entity logged to delete counts as gone although it can still turn up in a search by type.
  // This is how the search in sys39 passes over the old entities that DISPLAY_convert_data_to_v12
  // has just logged.
  return type == kRootType && subtype == kRootSubtype && !UPDATE_is_entity_logged_to_delete(entity);
}

// Answers with a copy of the tags, so callers may delete entities or log them to delete while
// going through the list. A null part gives an empty list.
std::vector<tag_t> entities_of_type(tag_t rm_part, int type) {
  std::vector<tag_t> out;
  if (rm_part == NULL_TAG) return out;
  varnel::HostArray<tag_t> all;
  RM_ask_all_entities_by_type(rm_part, type, all.count_out(), all.out());
  out.assign(all.get(), all.get() + all.count());
  return out;
}

int acom_width_flag() {
  zjhost::GlobalBlock* acom = zjhost::block("acom");
  // Just the lowest bit counts: a flag word of 5 gives 1 and a word of 4 gives 0. Without the
  // block the width display counts as off.
  return acom == nullptr ? 0 : (acom->get_int(kAcomWidthFlag) & 1);
}

zjhost::GlobalBlock* mvcom() { return zjhost::block("mvcom"); }

bool is_drafting_type(int type) {
  // The numbers have gaps: 7 to 9, 11 and 13 are not drafting types, so this cannot be shortened
  // to one range up to 15.
  return (type >= 0 && type <= 6) || type == 10 || type == 12 || type == 14 || type == 15;
}

bool valid_color(int color) { return color >= kFirstColor && color <= kLastColor; }

// Lets a unique_ptr give a host text back with TEXT_free, so a loop pass that is left early frees
// its text as well.
struct TextDeleter {
  void operator()(TEXT_s* text) const { TEXT_free(text); }
};
using Text = std::unique_ptr<TEXT_s, TextDeleter>;

}  // namespace

// ---------------------------------------------------------------------------
// Old display data and display tolerances
// ---------------------------------------------------------------------------

tag_t DISPLAY__find_old_root_entity() {
  const tag_t part = CONTEXT_ask_root_part();
  if (part == NULL_TAG) return NULL_TAG;
  for (tag_t entity : entities_of_type(PART_ask_rm_part_of_part(part), kRootType))
    if (is_live_root_entity(entity)) return entity;
  return NULL_TAG;
}

int DISPLAY__ask_old_num_views(unsigned entity) {
  const long long list_items = item_count(entity, kCountListForm.code_index);
  // Exactly one item under code index 88 means that it holds the current layout alone, and the
  // views are then counted from the ints of index 4. Any other length is read as the list form. An
  // empty code is one of these and gives 0 views.
  const OldCount& form = list_items == 1 ? kCountTwoRecordForm : kCountListForm;
  const long long items = list_items == 1 ? item_count(entity, form.code_index) : list_items;
  long long n = (items - form.offset) / form.divisor;
  // Counts come from old data: none below 0, at most the 50 views a list holds.
  if (n < 0) n = 0;
  if (n > kMaxOldViews) n = kMaxOldViews;
  return static_cast<int>(n);
}

// The caller's array needs room for 50 tags, the most the view count can give. Fewer may be
// written than DISPLAY__ask_old_num_views promises, so callers have to go by *n.
void DISPLAY__ask_old_view_ids(unsigned entity, unsigned* ids, int* n) {
  // The form has to be chosen by the same test as in DISPLAY__ask_old_num_views. With different
  // tests, the count of one form would be used with the positions of the other.
  const bool two_record = item_count(entity, kOldViewTags) == 1;
  const OldPosition& at = two_record ? kIdsTwoRecordForm : kIdsListForm;
  const int wanted = DISPLAY__ask_old_num_views(entity);
  const long long first = at.item(wanted);
  // Only the items the code holds are read.
  long long available = item_count(entity, at.code_index) - first + 1;
  // With 55 ints in the two-record form, 2 views are wanted from item 51 on and 5 items are
  // available, so 2 are read. Data that ends well before the first position gives a negative
  // number here, which counts as none.
  if (available < 0) available = 0;
  const int count = static_cast<int>(wanted < available ? wanted : available);
  *n = count;
  if (count == 0) return;
  const int from = static_cast<int>(first);
  if (two_record) {
    // The two-record form keeps the view tags among the ints of #4.
    int values[kMaxOldViews] = {};
    rm402(&entity, code(at.code_index), &from, &count, values);
    for (int i = 0; i < count; ++i) ids[i] = static_cast<unsigned>(values[i]);
  } else {
    tag_t values[kMaxOldViews] = {};
    rm404(&entity, code(at.code_index), &from, &count, values);
    for (int i = 0; i < count; ++i) ids[i] = values[i];
  }
}

DISPLAY_root* DISPLAY__ask_root_with_layout(unsigned entity) {
  DISPLAY_root* object = TAG_ask_pointer_of_tag(entity);
  // An entity of the root type can still be an object of another class, so the class name is
  // checked before the object is asked for its layout.
  if (object == nullptr || std::strcmp(OM_ask_user_class_name(object), "DISPLAY_root") != 0) return nullptr;
  return DISPLAY__ask_current_layout(object) != NULL_TAG ? object : nullptr;
}

unsigned DISPLAY__create_root() {
  const tag_t root = DISPLAY_create_root_object();
  DISPLAY_set_width_display(acom_width_flag() != 0);
  return root;
}

void DISPLAY__convert_old_current_layout(unsigned entity) {
  tag_t tag = NULL_TAG;
  tag_t layout = NULL_TAG;
  // Item 1 of this code is the layout in both forms. It is taken only when it names an existing
  // entity of type 61. Otherwise NULL_TAG is set, so a stale tag is not carried over.
  if (read_tag_item(entity, kOldViewTags, 1, &tag)) {
    if (tag != NULL_TAG && RM_is_entity(tag) && RM_ask_entity_type(tag) == kLayoutType) layout = tag;
  }
  DISPLAY_set_current_layout(layout);
}

void DISPLAY__convert_old_curve_tol(unsigned entity) {
  double tol = 0.0;
  // Data too short to hold this item sets nothing, and the root keeps the tolerance it has. The
  // font mode below is handled in the same way.
  if (read_real_item(entity, kCurveTolPosition.code_index, kCurveTolPosition.item(DISPLAY__ask_old_num_views(entity)),
                     &tol))
    DISPLAY_set_curve_tol(tol);
}

void DISPLAY__convert_old_font_mode(unsigned entity) {
  int mode = 0;
  if (read_int_item(entity, kFontModePosition.code_index, kFontModePosition.item(DISPLAY__ask_old_num_views(entity)),
                    &mode))
    DISPLAY_set_font_mode(mode);
}

void DISPLAY__convert_old_analysis_data(unsigned entity) {
  if (count_of(entity, kOldAnalysis) == 0) return;
  // The cast gives null when the record is of another class. Nothing is carried over then, but the
  // records of this code are deleted at the end all the same.
  auto* old = dynamic_cast<Orv::DISPLAY_old_analysis_record*>(
      RM_ask_complex_record(entity, *code(kOldAnalysis), 1, DISPLAY_OLD_ANALYSIS_CLASS, 1));
  if (old != nullptr) {
    // Fields the old record has no value for stay zero.
    SRFANL_data_s data{};
    data.m0 = old->a0;
    // The old array a is split up: elements 0 to 5 go to e and 6 to 8 go to f. Likewise i gives
    // its elements 0 to 3 to single fields and 4 to 6 to k.
    for (int k = 0; k < 6; ++k) data.e[k] = old->a[k];
    for (int k = 0; k < 3; ++k) data.f[k] = old->a[6 + k];
    data.r1 = old->r1;
    data.r2 = old->r2;
    data.g1 = old->g1;
    data.g2 = old->g2;
    data.w1 = old->i[0];
    data.mode = old->i[1];
    data.t = old->i[2];
    data.u = old->i[3];
    for (int k = 0; k < 3; ++k) data.k[k] = old->i[4 + k];
    DISPLAY_set_analysis_data(&data);
  }
  varnel::views::delete_all(entity, kOldAnalysis);
}

void DISPLAY__convert_old_root_records(unsigned entity) {
  // The first three steps only read their records and leave them on the root. The analysis step is
  // the one that deletes what it has read.
  DISPLAY__convert_old_current_layout(entity);
  DISPLAY__convert_old_curve_tol(entity);
  DISPLAY__convert_old_font_mode(entity);
  DISPLAY__convert_old_analysis_data(entity);
}

void DISPLAY_convert_data_to_v12() {
  if (MACH__checking_level > 1) ERROR_lprintf("Converting Display Data Parameter to V12.0....\n");
  const tag_t part = CONTEXT_ask_root_part();
  if (part == NULL_TAG) return;
  const std::vector<tag_t> all = entities_of_type(PART_ask_rm_part_of_part(part), kRootType);
  if (all.empty()) {
    DISPLAY__create_root();
  } else {
    DISPLAY_root* root = nullptr;
    std::vector<tag_t> old;
    for (tag_t entity : all) {
      if (!is_live_root_entity(entity)) continue;
      // The first live entity that is already a DISPLAY_root with a current layout becomes the
      // root of the part. The other live entities are collected in old, including those met before
      // it.
      if (root == nullptr) {
        root = DISPLAY__ask_root_with_layout(entity);
        if (root != nullptr) continue;
      }
      old.push_back(entity);
    }
    bool created = false;
    if (!old.empty()) {
      if (root == nullptr) {
        for (tag_t entity : old) {
          // No usable root was found, so the first old entity that still has records hands them to
          // a new root. The loop stops there: later old entities are not merged, even when they
          // have records too, and are logged to delete with the rest.
          if (!DISPLAY__ask_root_has_rm_records(TAG_ask_pointer_of_tag(entity))) continue;
          const tag_t fresh = DISPLAY__create_root();
          // The records have to move before the conversion, which reads them from the new root,
          // and before the loop below logs their old owner to delete.
          RM_move_all_records(entity, fresh);
          DISPLAY__convert_old_root_records(fresh);
          created = true;
          break;
        }
      }
      for (tag_t entity : old) UPDATE_log_entity_to_delete(entity);
    }
    // An empty list of live entities ends up here as well: there is no root and nothing was
    // created, so a new root is made without old data.
    if (root != nullptr)
      PART_set_dss_root_of_part(part, root);
    else if (!created)
      DISPLAY__create_root();
  }
  // Reached whether the root was kept, converted or newly made, so the drawing settings of a kept
  // root are overwritten too.
  DISPLAY_set_drawing_monochrome_display(false);
  DISPLAY_set_drawing_system_color(kNoColor);
  DISPLAY_set_drawing_preselection_color(kNoColor);
  DISPLAY_set_drawing_foreground_color(kDrawingForeground);
  DISPLAY_set_drawing_background_color(kDrawingBackground);
  DISPLAY_set_drawing_width_display(true);
  DISPLAY_set_view_triad_visibility(true);
}

void DISPLAY_reset_shaded_tols() {
  const double tol = DISPLAY_ask_curve_tol();
  // The curve tolerance serves as both edge and chord tolerance, with an angle of 0. Code that
  // changes the curve tolerance has to call this afterwards for the shading to follow, as
  // DISPLAY__recompute_curve_tol does.
  DISPLAY_set_shaded_tol(kToleranceKind, tol, tol, 0.0);
  DSS_REND_set_hw_shading_tol(kToleranceKind, tol, tol, 0.0);
  DSS_REND_reset_hwshade_scale();
  DISPLAY_set_shaded_upd_mode_def();
}

void DISPLAY_reset_analysis_facet_tols() {
  DISPLAY_face_analysis_s* fa = DISPLAY__ask_face_analysis(DISPLAY__ask_root_object());
  if (fa == nullptr) return;
  // Has to be read before it is set to 5 below: 5 has no row in the table and would give the width
  // 0.3, while a fineness of 2 gives 0.02.
  const int fineness = DISPLAY__ask_surf_anal_fineness(fa);
  double width = kWidthOther;
  for (const auto& entry : kFinenessWidths)
    if (entry.fineness == fineness) width = entry.width;
  double edge = 0.0, chord = 0.0, angle = 0.0;
  // Edge, chord and angle are taken from the shaded tolerances, so DISPLAY_reset_shaded_tols has
  // to run first. Both callers here, sys39 and DISPLAY__recompute_curve_tol, keep that order.
  DISPLAY_ask_shaded_tol(&edge, &chord, &angle);
  DISPLAY__set_anal_facet_chord_tol(fa, chord);
  DISPLAY__set_anal_facet_edge_tol(fa, edge);
  DISPLAY__set_anal_facet_angle_tol(fa, angle);
  DISPLAY__set_anal_facet_width_tol(fa, width);
  DISPLAY__set_surf_anal_fineness(fa, kAnalysisFineness);
  DSS_REND_set_analysis_tol(kToleranceKind, edge, chord, angle, width);
  DSS_REND_reset_analysis_scale();
}

void DISPLAY_set_refl_analysis_defaults() {
  DISPLAY_face_analysis_s* fa = DISPLAY__ask_face_analysis(DISPLAY__ask_root_object());
  if (fa == nullptr) return;
  // A customer default that is not found counts as 1.
  const int smooth = smooth_lines_default().int_value().value_or(1);
  DISPLAY__set_analysis_refl_type(fa, 0);
  DISPLAY__set_analysis_reflectivity(fa, kReflectivity);
  DISPLAY__set_analysis_refl_move_type(fa, 0);
  DISPLAY__set_analysis_refl_move_position(fa, 0);
  DISPLAY__set_analysis_refl_smooth_lines(fa, smooth);
}

void DISPLAY_convert_refl_analysis_type() {
  DISPLAY_face_analysis_s* fa = DISPLAY__ask_face_analysis(DISPLAY__ask_root_object());
  if (fa == nullptr) return;
  const int type = DISPLAY__ask_analysis_refl_type(fa);
  std::string name;
  if (type == kPhotoReflectionType) {
    const char* dir = ENV_translate_variable(kReflImageDirVariable);
    // With the variable unset the name is the bare file name.
    name = std::string(dir == nullptr ? "" : dir) + kPhotoImageName;
    // A folder so long that the name does not fit the host's name is not used: a
    // shortened path would name another file.
    if (name.size() > static_cast<std::size_t>(DISPLAY_REFL_IMAGE_NAME_MAX)) {
      if (MACH__checking_level > 0)
        ERROR_note(kFile, __LINE__, "Reflection image name longer than %d characters not set",
                   DISPLAY_REFL_IMAGE_NAME_MAX);
      name.clear();
    }
  }
  // Set for the other reflection types as well, with an empty name, so an image name left from
  // earlier does not stay with a type that is not the photo one.
  DISPLAY__set_analysis_refl_user_image_name(fa, name.c_str());
  int remapped = type;
  // Each row is compared with the type as it was read, not with remapped, so 1 becomes 2 and does
  // not run on to 3. A type without a row, such as 0, stays. A second run would map the new
  // numbers again, so a part may go through this step once.
  for (const auto& entry : kReflectionTypes)
    if (entry.old_type == type) remapped = entry.new_type;
  DISPLAY__set_analysis_refl_type(fa, remapped);
}

void sys39() {
  const tag_t part = CONTEXT_ask_root_part();
  if (revins < 10) {
    // Cleared ahead of the conversion below, because DISPLAY__create_root takes the width display
    // of a new root from this flag.
    if (zjhost::GlobalBlock* acom = zjhost::block("acom")) acom->set_int(kAcomWidthFlag, 0);
  }
  if (revins < 30) DISPLAY_convert_data_to_v12();
  // Without a display-root entity the part keeps the root it has.
  const tag_t entity = DISPLAY__find_old_root_entity();
  // The root is put in place before the steps below, since they ask for the root object and change
  // the settings held there.
  if (entity != NULL_TAG) PART_set_dss_root_of_part(part, TAG_ask_pointer_of_tag(entity));
  if (revins <= 33) {
    DISPLAY_reset_shaded_tols();
    DISPLAY_reset_analysis_facet_tols();
    DISPLAY_set_refl_analysis_defaults();
  }
  // For revisions up to 33 the defaults above have just set the type to 0, which the table leaves
  // alone. The mapping therefore matters for revisions 34 to 38, which still have their old type.
  if (revins <= 38) DISPLAY_convert_refl_analysis_type();
}

// ---------------------------------------------------------------------------
// Display settings release steps
// ---------------------------------------------------------------------------

void DISPLAY__ask_created_release_level(int* third, int* fourth) {
  *third = kNoRelease;
  *fourth = kNoRelease;
  PART_history_list_t list = PART_create_history_list();
  // Deletes the list on each way out, the early return and an error included.
  varnel::ModeGuard free_list([list] { PART_delete_history_list(list); });
  list = PART_ask_history_of_part(CONTEXT_ask_root_part(), list);
  if (PART_ask_number_of_histories(list) <= 1) return;
  const char* program = nullptr;
  PART_ask_info_of_nth_history(list, 1, &program, nullptr, nullptr, nullptr, nullptr, nullptr);
  int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  if (program != nullptr && std::sscanf(program, "Velkor V%d.%d.%d.%d", &v1, &v2, &v3, &v4) == 4) {
    *third = v3;
    *fourth = v4;
  }
}

namespace {
struct CurveTolWalk {
  double factor;
  double tol;
  // Stays 0.0 until a view proposes a value, so 0.0 means that no view has proposed one yet.
  double best;
};
}  // namespace

bool DISPLAY__view_curve_tol_fn(tag_t view, void* data) {
  auto* walk = static_cast<CurveTolWalk*>(data);
  const double scale = DSS_VIEW_ask_scale(view);
  double bounds[4] = {}, clip[4] = {};
  DSS_VIEW_ask_displayed_bounds(view, bounds);
  DSS_VIEW_ask_xy_clipping(view, clip);
  // The two constants multiply to 0.016. A bounds difference of 62.5 gives 62.5 * 0.016 + 1 = 2,
  // and with a clipping difference of 2 the raw value below is 2 / 2 * 0.5 = 0.5.
  const double denominator = (bounds[3] - bounds[2]) * kPixelsPerView * kPixelScale + 1.0;
  // A view whose extent gives no positive denominator proposes nothing.
  if (!(denominator > 0.0)) return true;
  const double raw = (clip[3] - clip[2]) / denominator * 0.5;
  // Brings the value to the unit of the part. At scale 1, a raw value of 0.5 stays 0.5 with the
  // inch factor and becomes about 0.0197 with the metric one.
  const double d = raw / walk->factor * scale;
  if (!std::isfinite(d)) return true;
  // Keeps the smallest proposal above the present tolerance. With 0.01 in force and views
  // proposing 0.005, 0.04 and 0.02, best ends at 0.02. The recomputation can therefore raise the
  // tolerance but not lower it.
  if (d > walk->tol) {
    if (walk->best == 0.0)
      walk->best = d;
    else if (d <= walk->best)
      walk->best = d;
  }
  return true;
}

void DISPLAY__recompute_curve_tol() {
  const tag_t layout = DISPLAY_ask_current_layout();
  // The walk goes over cached views, so without a cached layout there is nothing to measure and
  // the tolerance stays as it is.
  if (layout == NULL_TAG || !LAYOUT_is_cached(layout)) return;
  const int units = PART_ask_units(CONTEXT_ask_work_part());
  double factor = 0.0;
  if (units == 0)
    factor = kMetricFactor;
  else if (units == 1)
    factor = kInchFactor;
  else
    return;
  CurveTolWalk walk{factor, DISPLAY_ask_curve_tol(), 0.0};
  LAYOUT_for_all_cached_views(layout, &DISPLAY__view_curve_tol_fn, &walk);
  if (walk.best > 0.0) {
    DISPLAY_set_curve_tol(walk.best);
    DISPLAY_reset_shaded_tols();
    DISPLAY_reset_analysis_facet_tols();
  }
}

void DISPLAY_reset_shaded_tol() {
  if (revins < kFirstRecomputedRevins) {
    DISPLAY__recompute_curve_tol();
  } else if (revins == kFirstRecomputedRevins) {
    int third = 0, fourth = 0;
    DISPLAY__ask_created_release_level(&third, &fourth);
    // The two numbers are compared as a pair: 2.9 and 3.1 lead to a new tolerance, 3.2 and 4.0 do
    // not. The 100 that stands for an unknown release is past the limit too, so such a part keeps
    // its tolerance.
    if (third < kReleaseThird || (third == kReleaseThird && fourth < kReleaseFourth)) DISPLAY__recompute_curve_tol();
  }
}

void DISPLAY_convert_adv_vis_update_mode() {
  // The value -1 counts as a mode not yet set and is filled from the shade update mode. Any other
  // value is kept, so running this again changes nothing that was set.
  if (DISPLAY_ask_adv_vis_update_mode() == -1) DISPLAY_set_adv_vis_update_mode(DISPLAY_ask_shade_update_mode());
}

void DISPLAY_convert_background() {
  // An existing background is kept only for revisions above 30. An older part gets the default
  // even when it has a background object, and a part without one gets it at any revision.
  if (DISPLAY__ask_background_object(DISPLAY__ask_root_object()) != nullptr && revins > 30) return;
  DISPLAY_set_default_background();
  DISPLAY_set_background_type(0, 2);
}

void DISPLAY__read_old_blend_colors(int* sharp, int* count) {
  const tag_t root = DISPLAY_ask_root_tag();
  struct Attribute {
    const char* title;
    int fallback;
    int* out;
  };
  const Attribute attributes[] = {{kBlendSharpColor, kBlendSharpDefault, sharp}, {kNumOfColor, kNumOfColorDefault, count}};
  for (const auto& att : attributes) {
    *att.out = att.fallback;
    // The loop goes on instead of ending the function, so both outputs get their fallback even
    // when there is no root.
    if (root == NULL_TAG) continue;
    Text title(TEXT_init_string(att.title));
    const int seq = ES_find_att_seq_number(root, ES_ATT_INTEGER, title.get());
    if (seq == 0) continue;
    ES_read_attribute_value(root, ES_ATT_INTEGER, seq, att.out);
    // The attribute is taken off once its value has been read, so the value lives on in the
    // analysis record alone. A second call finds nothing and answers with the fallbacks.
    ES_remove_attribute(root, ES_ATT_INTEGER, title.get());
  }
}

void DISPLAY_convert_surface_analysis_record() {
  SRFANL_data_s d{};
  SRFANL_read_rec(&d);
  // The slots get neutral values first, because the branches below fill one slot at most and the
  // others are written out as they are left here.
  for (auto& slot : d.slots) {
    slot.mode = 0;
    slot.r1 = slot.r2 = 0.0;
    slot.g1 = kResetG1;
    slot.g2 = kResetG2;
    for (double& extra : slot.extra) extra = 0.0;
    slot.blend_sharp_color = 0;
    slot.num_colors = kResetColors;
  }
  d.x = kSlotsX;
  d.current_slot = 0;
  // Tested ahead of t, so a record in this mode gets t = 10 whatever it had before, and none of
  // its values go to a slot.
  if (d.mode == kBlendMode) {
    d.t = kBlendType;
    d.x = kBlendModeX;
    d.mode = 0;
  } else if (d.t >= 1 && d.t <= 9) {
    // Here t is 1 to 9, so the -1 at index 0 of the table is out of reach. The order is not a
    // straight one: t = 2 goes to slot 2, t = 3 to slot 1 and t = 6 to slot 7.
    SRFANL_slot_s& slot = d.slots[kSlotOfType[d.t]];
    slot.mode = d.mode;
    slot.r1 = d.r1;
    slot.r2 = d.r2;
    slot.g1 = d.g1;
    slot.g2 = d.g2;
    if (d.t == kExtrasType6)
      for (int k = 0; k < 3; ++k) slot.extra[k] = d.f[k];
    if (d.t == kExtrasType7)
      for (int k = 0; k < 6; ++k) slot.extra[k] = d.e[k];
    DISPLAY__read_old_blend_colors(&slot.blend_sharp_color, &slot.num_colors);
    d.current_slot = d.t;
    // The values now live in the slot, so the fields of the record itself go back to the neutral
    // ones. The arrays f and e are cleared only for the t whose slot has just taken them over.
    d.r1 = d.r2 = 0.0;
    d.g1 = kResetG1;
    d.g2 = kResetG2;
    d.mode = 0;
    d.blend_sharp_color = 0;
    d.num_colors = kResetColors;
    if (d.t == kExtrasType6)
      for (double& f : d.f) f = 0.0;
    if (d.t == kExtrasType7)
      for (double& e : d.e) e = 0.0;
    // Takes the values from the slot, because d.r1 and d.r2 were set to 0 above.
    DISPLAY_set_trans_scalar_data(slot.r1, slot.r2);
  } else {
    // For t = 0 the old colours go to the record itself, as there is no slot for it. For a t
    // outside 0 to 9 they are not read, and the attributes stay on the root.
    if (d.t == 0) DISPLAY__read_old_blend_colors(&d.blend_sharp_color, &d.num_colors);
    DISPLAY_set_trans_scalar_data(d.r1, d.r2);
  }
  SRFANL_write_rec(&d);
}

void DISPLAY_convert_face_analysis_data() {
  const tag_t previous = CONTEXT_ask_root_part();
  const tag_t work = CONTEXT_ask_work_part();
  try {
    CONTEXT_set_root_part_quiet(work);
    // Made after the change of root part, so a change that fails has nothing to restore. On the
    // way out the modification mark is handled first and the root part is restored after it, the
    // reverse of the order of declaration.
    varnel::ModeGuard restore_root([previous] { CONTEXT_set_root_part_quiet(previous); });
    varnel::TransientModBracket mark(work);
    if (DISPLAY_has_analysis_data()) DISPLAY_convert_surface_analysis_record();
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, 1765);
  }
}

void DISPLAY_set_conversion_defaults() {
  if (DISPLAY__ask_random_color_object(DISPLAY__ask_root_object()) == nullptr) {
    DISPLAY_set_default_random_color();
    DISPLAY_set_width_display(acom_width_flag() != 0);
  }
  // With the monochrome display on, the drawing colours and the width display stay as the part has
  // them.
  if (!DISPLAY_ask_drawing_monochrome_display()) {
    DISPLAY_set_drawing_system_color(kNoColor);
    DISPLAY_set_drawing_preselection_color(kNoColor);
    DISPLAY_set_drawing_foreground_color(kDrawingForeground);
    DISPLAY_set_drawing_background_color(kDrawingBackground);
    DISPLAY_set_drawing_width_display(true);
  }
  DISPLAY_convert_face_analysis_data();
}

void DISPLAY_convert_face_edge_options(int version) {
  if (version > kFaceEdgeVersion) return;
  DISPLAY_root* root = DISPLAY__ask_root_object_quiet();
  if (root == nullptr) return;
  const bool has_show = OM_is_opt_att_present(root, DISPLAY_root_atts::show_face_edgesAttId);
  const bool has_hidden = OM_is_opt_att_present(root, DISPLAY_root_atts::hidden_face_edgesAttId);
  const bool has_color = OM_is_opt_att_present(root, DISPLAY_root_atts::face_edges_colorAttId);
  const bool has_display = OM_is_opt_att_present(root, DISPLAY_root_atts::face_edges_displayAttId);
  const bool any = has_show || has_hidden || has_color || has_display;
  // At revision 43 a part without the old attributes has nothing to convert. An earlier part goes
  // on even without them, because its hidden colour and the edge attributes of its views still
  // need their first values.
  if (version == kFaceEdgeVersion && !any) return;

  const int hidden = has_hidden ? OM_ask_int(root, DISPLAY_root_atts::hidden_face_edgesAttId) : 0;
  // A hidden colour of -1 counts as not set. It is initialised first, and the old option then
  // replaces it when it is a colour from 1 to 216. The special values -2 and -1 are outside that
  // range and only choose the style further down.
  if (OM_ask_int(root, DISPLAY_root_atts::hidden_colorAttId) == -1) {
    DISPLAY__init_hidden_color();
    if (has_hidden && valid_color(hidden)) DISPLAY_set_hidden_color(hidden);
  }
  int shaded_style = 0, hidden_style = 1, color = 0;
  bool has_shaded_color = false;
  if (any) {
    if (has_show) {
      const bool show = OM_ask_logical(root, DISPLAY_root_atts::show_face_edgesAttId);
      const bool display = has_display && OM_ask_logical(root, DISPLAY_root_atts::face_edges_displayAttId);
      // Show and display both on give style 0, show alone gives 1, and show off gives 2 whatever
      // display says. A missing display attribute counts as off.
      shaded_style = show ? (display ? 0 : 1) : 2;
    }
    if (has_color) {
      color = OM_ask_int(root, DISPLAY_root_atts::face_edges_colorAttId);
      has_shaded_color = valid_color(color);
    }
    // An old value of -2 gives style 0 and -1 gives style 2. Any other value, a colour number
    // included, gives style 1.
    hidden_style = hidden == -2 ? 0 : hidden == -1 ? 2 : 1;
  }
  const tag_t part = CONTEXT_ask_root_part();
  bool views = false;
  for (tag_t view = ES_cycle_entities_by_type(part, kViewType, NULL_TAG); view != NULL_TAG;
       view = ES_cycle_entities_by_type(part, kViewType, view)) {
    // Noted before the parametric test, so one view of any kind is enough for the old attributes
    // to be removed after the loop.
    views = true;
    if (!VIEW_is_parametric(view)) continue;
    VIEW_init_shaded_edge_attributes(view);
    if (!any) continue;
    if (has_show) VIEW_set_shaded_edge_style(view, shaded_style);
    if (has_shaded_color) VIEW_set_shaded_edge_color(view, color);
    if (has_hidden) VIEW_set_hidden_edge_style(view, hidden_style);
  }
  // In a part without views the options had nowhere to go. They stay on the root, so a later call
  // can still hand them to the views.
  if (!views) return;
  if (has_show) OM_remove_opt_att(root, DISPLAY_root_atts::show_face_edgesAttId);
  if (has_hidden) OM_remove_opt_att(root, DISPLAY_root_atts::hidden_face_edgesAttId);
  if (has_color) OM_remove_opt_att(root, DISPLAY_root_atts::face_edges_colorAttId);
  if (has_display) OM_remove_opt_att(root, DISPLAY_root_atts::face_edges_displayAttId);
}

void DISPLAY_convert_face_edge_options_v43(int version) { DISPLAY_convert_face_edge_options(version); }

// ---------------------------------------------------------------------------
// Display root rebuild and validation
// ---------------------------------------------------------------------------

namespace {
struct CachedViewWalk {
  tag_t layout;
  int counter;
  int remembered;
  zjhost::GlobalBlock* mvcom;
};
}  // namespace

bool DISPLAY__add_cached_view_fn(tag_t view, void* data) {
  auto* walk = static_cast<CachedViewWalk*>(data);
  DISPLAY_add_view_to_layout(walk->layout, view, walk->counter);
  // The number of a drawing view is noted in mvcom when the switch is on. With several drawing
  // views the last one visited remains.
  if (walk->remembered != 0 && walk->mvcom != nullptr && VIEW_ask_type(view) == kDrawingViewType)
    walk->mvcom->set_int(MVCOM_DSEQ, walk->counter);
  ++walk->counter;
  return true;
}

void LAYOUT__name_unnamed_layout(unsigned layout) {
  if (!ES_is_entity_named(layout))
    Orv::OM::UserObjectName::Set(layout, DSS_increment_name(layout, "L1", '#'));
}

void DISPLAY__repair_layouts(unsigned layout) {
  const tag_t part = PART_ask_part_of_object(layout);
  for (tag_t other : entities_of_type(PART_ask_rm_part_of_part(part), kLayoutType)) {
    const bool persistent = LAYOUT_ask_persistent(other);
    // The current layout is kept even when it is temporary, and is then given a name if it has
    // none. Other temporary layouts are deleted, which does not disturb the loop because it runs
    // over a copy of the tags.
    if (other == layout || persistent) {
      LAYOUT_repair_class(other);
      if (!persistent) LAYOUT__name_unnamed_layout(other);
    } else {
      DISPLAY_delete_temporary_layout(other);
    }
  }
  DISPLAY_cleanup_temporary_views(part);
}

void DISPLAY_build_root() {
  Trace trace("DISPLAY_build_root");
  const tag_t layout = DISPLAY_ask_current_layout();
  trace.note(__LINE__, "current layout %u", layout);
  if (layout != NULL_TAG && LAYOUT_is_cached(layout)) {
    trace.note(516, "Found a cache for layout %u", layout);
    zjhost::GlobalBlock* block = mvcom();
    // A missing block reads as 0. A nonzero value therefore also proves that the block exists, and
    // the lines below use it without a test of their own.
    const int remembered = block == nullptr ? 0 : block->get_int(MVCOM_SWITCH);
    // Cleared so that the check after the walk can tell whether a drawing view was found: the
    // numbers given out start at 1.
    if (remembered != 0) block->set_int(MVCOM_DSEQ, 0);
    CachedViewWalk walk{layout, 1, remembered, block};
    LAYOUT_for_all_cached_views(layout, &DISPLAY__add_cached_view_fn, &walk);
    if (MACH__checking_level > 0 && remembered != 0 && block->get_int(MVCOM_DSEQ) == 0)
      ERROR_assertion_failed(kFile, 537, "DSEQ1 != DISPLAY_NULL_VSEQ");
    DISPLAY__repair_layouts(layout);
  } else {
    trace.note(554, "Calling VIEW_convert_views");
    VIEW_convert_views(revins);
    const tag_t entity = DISPLAY__find_old_root_entity();
    unsigned ids[kMaxOldViews] = {};
    int n = 0;
    // Old view tags are of use only with a layout to add them to. Without one, or without a root
    // entity, n stays 0 and the loop below does nothing.
    if (layout != NULL_TAG && entity != NULL_TAG) DISPLAY__ask_old_view_ids(entity, ids, &n);
    for (int i = 1; i <= n; ++i) {
      const tag_t view = ids[i - 1];
      trace.note(573, "Checking view_eid %u", view);
      if (view != NULL_TAG && DISPLAY_ask_vseq_of_tag(layout, view) == 0) {
        trace.note(__LINE__, "Adding view_eid %u to layout %u", view, layout);
        // The view is added with its place in the old list, not with a running count. If the
        // second of three views is already in the layout, the third is still added with number 3.
        DISPLAY_add_view_to_layout(layout, view, i);
      } else {
        trace.note(__LINE__, "view_eid %u was already in layout %u", view, layout);
      }
    }
    LAYOUT_v12_convert_layouts();
    DISPLAY_root* root = entity == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(entity);
    if (layout != NULL_TAG) {
      if (root != nullptr) {
        OM_check_tag_class(kFile, 636, entity, DISPLAY_rootClassId);
        DISPLAY_conversion_data_s* data = DISPLAY__ask_conversion_data(DISPLAY__ask_root_session(root));
        if (data != nullptr && PART_partially_loaded(PART_ask_part_of_object(entity)) &&
            DISPLAY_has_conversion_hrt_data(data))
          DSS_convert_prev106_views();
      }
    } else {
      if (MACH__checking_level > 0) ERROR_lprintf("Invalid layout detected. Reloading from database\n");
      const tag_t part = entity == NULL_TAG ? CONTEXT_ask_root_part() : PART_ask_part_of_object(entity);
      const std::vector<tag_t> layouts = entities_of_type(PART_ask_rm_part_of_part(part), kLayoutType);
      if (layouts.empty()) {
        // The report returns and the rebuild carries on: with nothing to load the
        // conversion data stays, and the face-edge options below are still converted.
        ERROR_internal(kFile, 621, "Part has no layouts!");
      } else {
        trace.note(626, "Calling DSS_LYT_load_layout (%u)", layouts.front());
        DSS_LYT_load_layout(layouts.front(), 1, false, true);
        DISPLAY__delete_conversion_data(root);
      }
    }
  }
  if (PART_partially_loaded(CONTEXT_ask_root_part())) DISPLAY_convert_face_edge_options(revins);
}

// Has to run after DISPLAY_build_root, which may still read the old view tags from the codes that
// are emptied here.
void DISPLAY__delete_stray_root_records() {
  const tag_t root = DISPLAY_ask_root_tag();
  if (root == NULL_TAG) return;
  // Goes from the last record down, so that removing one does not change the numbers of those
  // still to go.
  for (int r = count_of(root, kOldViewTags); r >= 1; --r) rm311(&root, code(kOldViewTags), &r);
  varnel::views::delete_all(root, kOldViewReals);
  varnel::views::delete_all(root, kOldViewInts);
  if (!DISPLAY__ask_root_has_rm_records(TAG_ask_pointer_of_tag(root))) return;
  if (MACH__checking_level > 0) ERROR_note(kFile, 1225, "We've got records left on the DISPLAY_root!");
  const int dependency = ES_VDG_get_dependent_rtc();
  int n = 0;
  // Of the records still left, those of the view dependency are removed below. Records of other
  // codes are noted at checking level above 0 and stay on the root.
  rm503(&root, &dependency, &n);
  if (n <= 0) return;
  if (MACH__checking_level > 0) ERROR_lprintf("Cleaning view dependency from DISPLAY_root\n");
  for (int r = n; r >= 1; --r) rm311(&root, &dependency, &r);
}

bool DISPLAY__check_view_fn(tag_t view, void* data) {
  Trace trace("DISPLAY__check_view_fn");
  const int type = VIEW_ask_type(view);
  if (is_drafting_type(type)) {
    trace.note(__LINE__, "View %u is a drafting view of type %d", view, type);
    *static_cast<bool*>(data) = true;
    // One drafting view settles the answer, so without tracing the callback answers false. With
    // tracing on it answers true, so that the remaining views are traced as well.
    return trace.on();
  }
  trace.note(__LINE__, "This view is not a drafting view");
  return true;
}

void repair_layout_if_needed(unsigned layout) {
  // A drafting member view found twice is removed and the layout looked at again, as
  // a call of the routine on itself: each further pass is traced as such a call, nested
  // in the pass before it, and "Recursive call succeeded" follows its return. The
  // passes run in a loop (every pass but the last removes a view, so they end), so a
  // layout with many duplicates needs no deeper stack; the traces of the passes are
  // closed innermost first, also when a pass fails.
  struct Passes {
    std::vector<std::unique_ptr<Trace>> open;
    ~Passes() {
      while (!open.empty()) open.pop_back();
    }
  } passes;
  for (;;) {
    passes.open.push_back(std::make_unique<Trace>("repair_layout_if_needed"));
    const Trace& trace = *passes.open.back();
    // Asked again in each pass, because the pass before it has removed a view and the old count no
    // longer fits.
    const int n = LAYOUT_ask_num_views_in_layout(layout);
    trace.note(__LINE__, "layout %u has %d views", layout, n);
    bool removed = false;
    for (int i = 1; i <= n && !removed; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        const tag_t view = LAYOUT_ask_nth_view(layout, i);
        // An empty position is skipped, so two empty positions do not count as a duplicate.
        if (view == NULL_TAG || LAYOUT_ask_nth_view(layout, j) != view) continue;
        trace.note(__LINE__, "View %u is at both %d and %d in layout %u", view, i, j, layout);
        if (VIEW_is_drafting_member(view)) {
          // The later position goes and the view keeps its first one. Both loops end after this,
          // since i, j and n belong to the layout as it was before the removal.
          LAYOUT_remove_nth_view(layout, j);
          ERROR_lprintf("Duplicate view %s [%u] removed from layout %s [%u]\n",
                        Orv::OM::UserObjectName::Get(view).c_str(), view,
                        Orv::OM::UserObjectName::Get(layout).c_str(), layout);
          removed = true;
          break;
        }
        // A view that is not a drafting member keeps its first position, and the later one gets a
        // copy. The number of positions does not change, so the pass can go on: a view at 1, 3 and
        // 4 ends with separate copies at 3 and 4.
        const tag_t copy = VIEW_copy_view(view);
        LAYOUT_replace_nth_view(layout, j, copy);
        trace.note(__LINE__, "Putting new_view %u into layout pos %d", copy, j);
      }
    }
    if (!removed) break;
  }
  while (passes.open.size() > 1) {
    passes.open.pop_back();
    passes.open.back()->note(__LINE__, "Recursive call succeeded");
  }
}

void DISPLAY__validate_current_layout(DISPLAY_root* root) {
  Trace trace("DISPLAY__validate_current_layout");
  const tag_t layout = DISPLAY__ask_current_layout(root);
  DISPLAY_active_layout_s* active = DISPLAY__ask_layout_from_tag(root, layout);
  trace.note(__LINE__, "current_layout %u", layout);
  // Decision: without a current layout the check ends here. Taken as written, the
  // missing active layout would make the layout invalid and the repair would then
  // load a null layout; there is nothing to check or to load.
  if (layout == NULL_TAG) return;
  bool invalid = false;
  if (active == nullptr) {
    trace.note(819, "DISPLAY__ask_layout_from_tag returned NULL");
    invalid = true;
  } else if (!LAYOUT_is_drawing_layout(layout)) {
    const int active_views = DISPLAY_ask_active_layout_num_views(active);
    const int views = LAYOUT_ask_num_views_in_layout(layout);
    if (active_views != views) {
      trace.note(835, "sizeof(view_info) [%d] != num_views [%d]", active_views, views);
      invalid = true;
    } else {
      trace.note(840, "Checking all views in layout...");
      DISPLAY_for_all_views_in_layout(layout, &DISPLAY__check_view_fn, &invalid);
    }
  }
  if (!invalid) return;
  if (MACH__checking_level > 0) ERROR_lprintf("Invalid layout detected.  Reloading from database....\n");
  // The active views go first and the duplicates are repaired next, so that the load at the end
  // starts from a layout already put in order.
  DISPLAY_delete_active_views();
  repair_layout_if_needed(layout);
  DSS_LYT_load_layout(layout, 1, true, true);
}

void DISPLAY__delete_type54_entities(DISPLAY_root* root) {
  if (revins > 33 || root == nullptr) return;
  const tag_t part = PART_ask_part_of_object(OM_ask_object_tag(root));
  // The test keeps an entity from being logged to delete a second time.
  for (tag_t entity : entities_of_type(PART_ask_rm_part_of_part(part), kType54))
    if (!UPDATE_is_entity_logged_to_delete(entity)) UPDATE_log_entity_to_delete(entity);
}

void DISPLAY_validate_root() {
  DISPLAY_root* root = DISPLAY__ask_root_object();
  if (MACH__checking_level > 1) ERROR_lprintf("Validating DISPLAY_root....\n");
  DISPLAY__delete_stray_root_records();
  DISPLAY__delete_conversion_data(root);
  DISPLAY__validate_current_layout(root);
  DISPLAY__delete_type54_entities(root);
}
