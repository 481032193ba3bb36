// Views of old parts brought up to the current view model: the old view record and
// the small old records of a view become a view object with its view data; the
// driver runs that conversion (or the host's perspective conversion) and the
// per-view release steps on every view of the work part.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace varnel::views {

// Returns an address inside the code table because the record calls take the code by pointer. The
// index is not range checked.
const int* code(int index) { return &RM__record_type_codes[index]; }

int count_of(tag_t entity, int index) {
  int n = 0;
  rm503(&entity, code(index), &n);
  return n;
}

// The count comes first, so a view without such a record makes no delete call and callers may use
// this unconditionally.
void delete_all(tag_t entity, int index) {
  if (count_of(entity, index) > 0) rm221(&entity, code(index));
}

}  // namespace varnel::views

namespace {

using namespace varnel::views;  // NOLINT

constexpr const char* kFile = "varnel/no/ind/view_conversion";

// Literal codes of the view records the old-record conversion consumes.
constexpr int kOldViewRecordCode = 6357410;
constexpr int kShadeRecordCode = 2842694;

// The old view record's reals, in order, with the value each takes when the
// record is created or holds fewer values: matrix, origin, scale, perspective
// vector, xy clip, reference point, drawing scale. Then one int (default 3).
enum OldViewField : int {
  // Each value is the offset of a group's first real, and the next value is its end: the xy clip
  // covers reals 16 to 19. The defaults table and the group list depend on these offsets.
  kMatrix = 0,
  kOrigin = 9,
  kScale = 12,
  kPerspectiveVector = 13,
  kXyClip = 16,
  kReferencePoint = 20,
  kDrawingScale = 23,
  kOldViewReals = 24,
};
constexpr double kOldViewDefaults[kOldViewReals] = {
    1, 0, 0, 0, 1, 0, 0, 0, 1,  // matrix
    0, 0, 0,                    // origin
    1.0,                        // scale
    0, 0, 0,                    // perspective vector
    1.0, 1.0, -1.0, -1.0,       // xy clip
    0, 0, 0,                    // reference point
    1.0,                        // drawing scale
};
constexpr int kOldViewLastWordDefault = 3;
// Groups of the old view record written one after the other (each logged first).
constexpr int kOldViewGroups[] = {kMatrix, kOrigin, kScale, kPerspectiveVector, kXyClip, kReferencePoint,
                                  kDrawingScale, kOldViewReals};

// The shade records' slots: six; further records are deleted without a slot.
constexpr int kShadeReals = 8;
constexpr int kShadeInts = 5;

// Names must match exactly, including case.
const char* const kCannedNames[] = {"TOP", "FRONT", "RIGHT", "BOTTOM", "BACK", "LEFT", "TFR-TRI", "TFR-ISO"};

// Literal codes of the check walk and what each says of a view.
enum class Check { Obsolete, ModelOnly, DraftingMemberOnly, SectionViewOnly, CoordinateSystem };
struct CheckedCode {
  int code;
  Check check;
};
// Codes not listed here pass the check without a message. The shade record and old view record
// codes are listed as obsolete, so either one left behind by the conversion is reported.
constexpr CheckedCode kCheckedCodes[] = {
    {73376, Check::Obsolete},       {80704, Check::Obsolete},      {87584, Check::Obsolete},
    {87616, Check::Obsolete},       {138944, Check::Obsolete},     {1116544, Check::Obsolete},
    {1600354, Check::Obsolete},     {2842694, Check::Obsolete},    {6357410, Check::Obsolete},
    {201588864, Check::Obsolete},   {201588992, Check::Obsolete},  {201591072, Check::Obsolete},
    {201612384, Check::Obsolete},   {134307649, Check::ModelOnly}, {134309281, Check::DraftingMemberOnly},
    {268524449, Check::SectionViewOnly}, {1073807457, Check::CoordinateSystem},
};

// Must come before the object is changed; the flag test keeps an object that is already logged
// from being logged again.
void log_once(Orv::OM::Object* object) {
  if ((object->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(object);
}

// The old view record of a view, typed; null when the record has none.
Orv::VIEW_old_view_record* old_view_record(tag_t view, int access) {
  // The cast of a null pointer gives null, so a missing record and one of another class look the
  // same to callers.
  Orv::RM_complex_record* c = RM_ask_complex_record(view, kOldViewRecordCode, 1, kOldViewRecordCode, access);
  return dynamic_cast<Orv::VIEW_old_view_record*>(c);
}

// Value i of the old view record, or its default when the record holds fewer.
double old_value(const Orv::VIEW_old_view_record* record, int i) {
  // A null record counts as empty. With 20 reals stored, asking for real 23 gives the default
  // drawing scale 1.0.
  if (record != nullptr && static_cast<std::size_t>(i) < record->reals.size())
    return record->reals[static_cast<std::size_t>(i)];
  return kOldViewDefaults[i];
}

void old_values(const Orv::VIEW_old_view_record* record, int first, int count, double* out) {
  for (int i = 0; i < count; ++i) out[i] = old_value(record, first + i);
}

// Up to `count` ints / reals of record 1 of the code, as many as the record holds;
// returns the number read.
int read_ints(tag_t view, int index, int count, int* out) {
  // The request is cut to the record's length. When nothing can be read, out stays untouched, so
  // callers put their defaults there first; a short record overwrites just the leading ones.
  int n = std::min(count, RM_ask_record_length(view, *code(index), 1));
  if (n <= 0) return 0;
  int record = 1, item = 1;
  rm422(&view, code(index), &record, &item, &n, out);
  return n;
}

// Same contract as read_ints: out keeps its preset values beyond the number returned.
int read_reals(tag_t view, int index, int count, double* out) {
  int n = std::min(count, RM_ask_record_length(view, *code(index), 1));
  if (n <= 0) return 0;
  int record = 1, item = 1;
  rm423(&view, code(index), &record, &item, &n, out);
  return n;
}

bool is_modeling_data(tag_t view) { return VIEW_is_type(view, VIEW_modelingClassId); }
bool is_parametric_data(tag_t view) { return VIEW_is_type(view, VIEW_parametric_baseClassId); }

}  // namespace

// Leaves the view with an old view record, made from the defaults if it had none, and with a
// matrix entity. The later field conversion takes origin, scale and clip from that same record.
void VIEW__convert_old_matrix(unsigned view) {
  if (count_of(view, kOldView) == 0) {
    int record = 0;
    rm206(&view, code(kOldView), &record);
    Orv::VIEW_old_view_record* rec = old_view_record(view, 0);
    if (rec == nullptr) {
      ERROR_raise(kFile, __LINE__, OM_ERROR_WRONG_CLASS, "view %u: its old view record is not of its class", view);
    }
    rec->reals.resize(kOldViewReals);
    // Walks neighbouring pairs of boundaries, the last entry being just an end mark. For g = 4 the
    // pair is 16 and 20, so reals 16 to 19 are written.
    for (std::size_t g = 0; g + 1 < std::size(kOldViewGroups); ++g) {
      log_once(rec);
      for (int i = kOldViewGroups[g]; i < kOldViewGroups[g + 1]; ++i)
        rec->reals[static_cast<std::size_t>(i)] = kOldViewDefaults[i];
    }
    log_once(rec);
    rec->ints.assign(1, kOldViewLastWordDefault);
  }
  // A matrix already linked to the view wins over the nine reals of the old record.
  if (count_of(view, kMatrixLink) > 0) return;
  double matrix[9];
  old_values(old_view_record(view, 1), kMatrix, 9, matrix);
  tag_t entity = NULL_TAG;
  ES_create_matrix(matrix, &entity);
  ES_set_matrix_of_entity(view, entity);
}

// True means the view itself holds a canned name in the work part. If another view holds it, this
// one is renamed as a side effect and the answer is false; if the lookup finds no holder, the name
// stays and the answer is also false.
bool VIEW__convert_canned_name(unsigned view) {
  std::string name = Orv::OM::UserObjectName::Get(view);
  if (std::find(std::begin(kCannedNames), std::end(kCannedNames), name) == std::end(kCannedNames)) return false;
  tag_t holder = ES_find_existing_view(CONTEXT_ask_work_part(), name);
  if (holder == view) return true;
  if (holder != NULL_TAG) Orv::OM::UserObjectName::Set(view, VIEW_increment_view_name(view, '#'));
  return false;
}

// Evidence is tried in a fixed order. Above release 14 the stored type is mapped, or 7 is taken
// without one. For older parts the drawing mark gives 10, a stored type gives 4 or 2, membership
// in a drawing gives 2, and a view with none of these becomes 7.
int VIEW__ask_old_view_type(unsigned view) {
  tag_t part = PART_ask_part_of_object(view);
  int old_type = 0;
  bool has_old_type = read_ints(view, kOldType, 1, &old_type) > 0;
  if (PART_ask_release_number(part) > 14) return has_old_type ? VIEW_map_pre_v12_type(old_type) : 7;
  if (count_of(view, kDrawingViewMark) > 0) return 10;
  // A stored 1 becomes 4; every other stored value becomes 2.
  if (has_old_type) return old_type == 1 ? 4 : 2;
  RM_type_cursor_t cursor;
  tag_t drawing = NULL_TAG;
  // Last resort, as it may read the member list of every drawing in the part.
  for (bool more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(part), RM_TYPE_DRAWING, &drawing, &cursor);
       more; more = RM_next_entity_of_type(&cursor, &drawing)) {
    int n = count_of(drawing, kDrawingMembers);
    if (n == 0) continue;
    std::vector<tag_t> members(static_cast<std::size_t>(n));
    int first = 1;
    rm404(&drawing, code(kDrawingMembers), &first, &n, members.data());
    if (std::find(members.begin(), members.end(), view) != members.end()) return 2;
  }
  return 7;
}

void VIEW_convert_view_class(unsigned view) {
  if (MACH__checking_level > 0) OM_check_tag_class(kFile, 601, view, VIEW_baseClassId);
  if (MACH__checking_level > 1) ERROR_lprintf("   Converting View: %u\n", view);
  int type = 7;
  Orv::OM::ClassId cls = VIEW_cannedClassId;
  // A view that keeps its canned name skips the type search and stays type 7 with the canned
  // class. For example, the view that holds TOP ends here, while a second view named TOP is
  // renamed and typed from its records.
  if (!VIEW__convert_canned_name(view)) {
    type = VIEW__ask_old_view_type(view);
    cls = VIEW_ask_subclass_from_type(type);
  }
  // The entity becomes a view of the base class first; the object pointer is fetched after that
  // change and then initialised for the chosen subclass.
  RM_change_entity_class(view, VIEW_baseClassId, type, nullptr);
  VIEW_init_view(TAG_ask_pointer_of_tag(view), cls, 0);
}

namespace {

// Moves the old record's values into the view object and then deletes the record. Without a record
// the view's settings are left as they are. Parametric views also take perspective, drawing scale
// and reference point.
void convert_old_view_data(tag_t view) {
  if (count_of(view, kOldView) == 0) return;
  const Orv::VIEW_old_view_record* rec = old_view_record(view, 1);
  double origin[3], clip[4];
  old_values(rec, kOrigin, 3, origin);
  old_values(rec, kXyClip, 4, clip);
  VIEW_set_origin(view, origin);
  VIEW_set_scale(view, old_value(rec, kScale));
  VIEW_set_xy_clip(view, clip);
  if (is_parametric_data(view)) {
    DSS_perspective_t perspective;
    // The current perspective is read first so that flag bits other than bit 0 survive.
    VIEW_ask_perspective(view, &perspective);
    double v[3];
    old_values(rec, kPerspectiveVector, 3, v);
    // The old vector stores the reciprocal of the distance as its length: (0, 0, 0.25) has length
    // 0.25 and gives distance 4. A zero vector means no perspective and would otherwise divide by
    // zero.
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0) {
      perspective.flags |= 1;
      perspective.distance = 1.0 / length;
    } else {
      perspective.flags &= ~1;
      perspective.distance = 0.0;
    }
    VIEW_set_perspective(view, &perspective);
    double reference[3];
    old_values(rec, kReferencePoint, 3, reference);
    VIEW_set_drawing_scale(view, old_value(rec, kDrawingScale));
    VIEW_set_reference_point(view, reference);
  }
  // Comes last because rec refers to the record deleted here.
  delete_all(view, kOldView);
}

// Shared by back and front clipping through the setter passed in. A record holding a value turns
// the clip on at that distance; a missing or empty one turns it off with distance 0.
void convert_clip(tag_t view, int index, void (*set)(tag_t, logical, double)) {
  double distance = 0.0;
  if (read_reals(view, index, 1, &distance) > 0)
    set(view, true, distance);
  else
    set(view, false, 0.0);
  delete_all(view, index);
}

void convert_fog(tag_t view) {
  if (is_modeling_data(view)) {
    int mode = 0;
    read_ints(view, kFog, 1, &mode);
    // Old mode 2 becomes mode 1; every other value, and a missing record, becomes 0.
    VIEW_set_fog_mode(view, mode == 2);
  }
  delete_all(view, kFog);
}

void convert_shading(tag_t view) {
  if (is_modeling_data(view)) {
    // These defaults hold for what the record lacks: a single stored value replaces the shade type
    // and leaves display mode 0.
    int values[2] = {4, 0};  // shade type, display mode
    read_ints(view, kShading, 2, values);
    VIEW_set_display_mode(view, values[1]);
    VIEW_set_shade_type(view, values[0]);
  }
  delete_all(view, kShading);
}

// Unpacks one bit word. With 0x8A, bit 0x04 is clear and bit 0x02 is set, so the two flags are
// true and false; bits 3 to 5 hold 1, passed as 2; bit 0x80 is set, so a drawing member also gets
// the old render flag. Without a record the word is 0.
void convert_solid_display(tag_t view) {
  if (is_parametric_data(view)) {
    int c = 0;
    read_ints(view, kSolidDisplayBits, 1, &c);
    VIEW_set_solid_display_params(view, (c & 0x04) == 0, (c & 0x02) == 0, 0, 0, 0, ((c >> 3) & 7) + 1);
    if (VIEW_is_type(view, Orv::Drawing::ViewMemberClassId)) VIEW_set_draft_pre_v10_render(view, (c & 0x80) != 0);
  }
  delete_all(view, kSolidDisplayBits);
}

void convert_shade_records(tag_t view) {
  int n = count_of(view, kShadeRecords);
  // Relies on the type set by the class conversion. Views of another type still lose their records
  // at the end, but nothing is stored for them.
  bool modeling = VIEW_ask_type(view) == 7;
  VIEW_lw_data_s slots[VIEW_LW_SLOTS];
  if (modeling) {
    // The shade data is created before it is read, so a slot whose record is missing, short or of
    // another class keeps the values read here.
    VIEW_create_shade_data(view);
    VIEW_ask_lw_shade_data(view, slots);
  }
  // Records count from 1 and slots from 0, so record 1 fills slot 0.
  for (int i = 1; i <= std::min(n, VIEW_LW_SLOTS); ++i) {
    auto* rec =
        dynamic_cast<Orv::SHADNG_shade_record*>(RM_ask_complex_record(view, kShadeRecordCode, i, kShadeRecordCode, 1));
    if (rec == nullptr) continue;
    VIEW_lw_data_s& slot = slots[i - 1];
    // A name too long for the slot is cut and still ends with a null character.
    std::snprintf(slot.file_name, sizeof slot.file_name, "%s", rec->bgfile.c_str());
    for (std::size_t k = 0; k < static_cast<std::size_t>(kShadeReals) && k < rec->reals.size(); ++k)
      slot.reals[k] = rec->reals[k];
    for (std::size_t k = 0; k < static_cast<std::size_t>(kShadeInts) && k < rec->ints.size(); ++k)
      slot.ints[k] = rec->ints[k];
  }
  if (modeling) VIEW_set_lw_shade_data(view, slots);
  delete_all(view, kShadeRecords);
}

void convert_layer_mask(tag_t view) {
  int n = RM_ask_record_length(view, *code(kLayerMask), 1);
  if (count_of(view, kLayerMask) > 0) {
    std::vector<int> mask(static_cast<std::size_t>(n));
    // The count passed on is the number of ints actually read.
    n = read_ints(view, kLayerMask, n, mask.data());
    VIEW_set_layer_mask(view, n, mask.data());
  }
  delete_all(view, kLayerMask);
}

// Each old record is deleted whether or not the view is a drafting member, so other views drop
// these settings. A setter runs just for a member whose record is present and, where a value is
// needed, holds one.
void convert_member_settings(tag_t view) {
  bool member = VIEW_is_drafting_member(view);
  if (member && count_of(view, kManualBounds) > 0) VIEW_set_has_manual_bounds(view, true);
  delete_all(view, kManualBounds);
  double angle = 0.0;
  if (member && read_reals(view, kProjectionAngle, 1, &angle) > 0) VIEW_set_projection_angle(view, angle);
  delete_all(view, kProjectionAngle);
  // A prune box with fewer than six values keeps zeros in the rest.
  double box[6] = {};
  if (member && read_reals(view, kPruneBox, 6, box) > 0) VIEW_set_prune_box(view, box);
  delete_all(view, kPruneBox);
  // The class conversion reads this record to find the view's type, so it has to be gone through
  // before this deletion.
  delete_all(view, kOldType);
  double tolerance = 0.0;
  if (member && read_reals(view, kMemberTolerance, 1, &tolerance) > 0)
    VIEW_set_member_view_tolerance(view, tolerance);
  delete_all(view, kMemberTolerance);
}

}  // namespace

void VIEW__convert_old_view_data(unsigned view) { convert_old_view_data(view); }

// Run this once per view, after its class is set. Each step uses up its records, and a second run
// would find them gone and switch both clips off.
void VIEW_convert_view_fields(unsigned view) {
  convert_old_view_data(view);
  convert_clip(view, kBackClip, &VIEW_set_back_clip);
  convert_clip(view, kFrontClip, &VIEW_set_front_clip);
  convert_fog(view);
  convert_shading(view);
  convert_solid_display(view);
  convert_shade_records(view);
  convert_layer_mask(view);
  convert_member_settings(view);
}

// Reports problems and changes nothing. A wrong class ends the check at once; otherwise every
// record on the view is looked up by code, and the view must also have its coordinate system
// record.
void VIEW_check_converted_view(unsigned view) {
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(view);
  if (object == nullptr || !Orv::OM::IsSubClass(object->GetClassId(), VIEW_baseClassId)) {
    ERROR_lprintf("     +++ Class Error!\n");
    ERROR_note(kFile, 1475, "INVALID VIEW CLASS!!");
    return;
  }
  int records = 0;
  rm501(&view, &records);
  bool csys = false, reported = false;
  int type = VIEW_ask_type(view);
  for (int i = 1; i <= records; ++i) {
    int c = 0;
    rm502(&view, &i, &c);
    const CheckedCode* found = std::find_if(std::begin(kCheckedCodes), std::end(kCheckedCodes),
                                            [c](const CheckedCode& k) { return k.code == c; });
    if (found == std::end(kCheckedCodes)) continue;
    const char* message = nullptr;
    switch (found->check) {
      case Check::Obsolete:
        message = "     +++ Obsolete record type found on view!\n";
        break;
      case Check::ModelOnly:
        if (type != 7) message = "     +++ VWLTLK record attached to wrong view!\n";
        break;
      case Check::DraftingMemberOnly:
        if (!VIEW_is_drafting_member(view)) message = "     +++ PVWSXL record attached to wrong view!\n";
        break;
      case Check::SectionViewOnly:
        // This record is accepted on views of type 0 or 6.
        if (type != 0 && type != 6) message = "     +++ SXVSXL record attached to wrong view!\n";
        break;
      case Check::CoordinateSystem:
        csys = true;
        break;
    }
    if (message != nullptr) {
      ERROR_lprintf("%s", message);
      reported = true;
    }
  }
  if (records == 0 || !csys) ERROR_lprintf("     +++ No CSYS record found!\n");
  // One closing note per view, however many messages were printed above.
  if (records == 0 || !csys || reported) ERROR_note(kFile, 1555, "View %u not properly converted!", view);
}

// The order matters. The matrix step supplies the old record, the class step chooses the subclass
// by the stored type, and the field step tests that subclass and then deletes what the earlier
// steps read.
void VIEW_convert_view_record(unsigned view) {
  if (revins <= 22) SHDTYP_convert_record(view);
  VIEW__convert_old_matrix(view);
  VIEW_convert_view_class(view);
  VIEW_convert_view_fields(view);
  // Asked after the class conversion, since the answer depends on what the view has become.
  if (VIEW_is_drafting_member(view)) {
    double min_pitch = 0.0;
    int method = 0;
    ANN_THD_ask_default_thd_data(&min_pitch, &method);
    VIEW_set_thread_min_pitch(view, min_pitch);
    VIEW_set_thread_method(view, method);
  }
  if (MACH__checking_level > 0) VIEW_check_converted_view(view);
}

// ---------------------------------------------------------------------------
// The driver: every view of the work part
// ---------------------------------------------------------------------------
namespace {

// "Drafting_threadTrueHiddenLine": -1 until a read finds it; read again while unset.
int& thread_true_hidden_line_default() {
  static int value = [] {
    // The hook goes through the accessor, so it may fire only after this initializer has finished.
    zjhost::register_reset_hook("varnel thread true hidden line default", [] { thread_true_hidden_line_default() = -1; });
    return -1;
  }();
  return value;
}

bool thread_true_hidden_line() {
  int& cached = thread_true_hidden_line_default();
  if (cached == -1) {
    int d = -1;
    if (cdUIgetDefault("Drafting_threadTrueHiddenLine", 2, 0, &d) != 0) cached = d;
  }
  // Any value but 1, including a default that was not found, counts as off.
  return cached == 1;
}

// Replaces an unset value 0 with 2 and keeps any other setting.
void uv_hatching(tag_t view, int) {
  if (VIEW_is_drafting_member(view) && VIEW_ask_uv_hatching(view) == 0) VIEW_set_uv_hatching(view, 2);
}

void thread_hidden_line(tag_t view, int) {
  if (VIEW_is_drafting_member(view)) VIEW_set_thread_true_hidden_line(view, thread_true_hidden_line());
}

// The old state sits on the drawing, one record per member, and is found by the view's position
// there. A view with no drawing, no position or no record at that position keeps its present
// state.
void member_view_state(tag_t view, int) {
  if (!VIEW_is_drafting_member(view)) return;
  tag_t drawing = DMV_ask_drawing_of_view(view);
  if (drawing == NULL_TAG) return;
  int position = 0;
  es6232(&drawing, &view, &position);
  if (position <= 0 || count_of(drawing, kMemberViewState) < position) return;
  int one = 1, value = 0;
  rm402(&drawing, code(kMemberViewState), &position, &one, &value);
  // The meaning is inverted: a stored 1 gives false, anything else true.
  VIEW_set_member_view_state(view, value != 1);
}

void fog_mode(tag_t view, int) {
  if (!is_modeling_data(view)) return;
  // Modes above 5 are reset to 0, so 7 becomes 0 while 3 stays as it is.
  short mode = VIEW_ask_fog_mode(view);
  if (mode == 1)
    VIEW_set_fog_mode(view, 1);
  else if (mode > 5)
    VIEW_set_fog_mode(view, 0);
}

void shade_data_creation(tag_t view, int) {
  if (!is_modeling_data(view) || !VIEW_has_lw_shade_data(view)) return;
  int kind = 0;
  if (VIEW_ask_modeling_shade_data_kind(view, &kind) && kind == 2) VIEW_create_shade_data(view);
}

void lw_shade_flag(tag_t view, int) {
  if (!is_modeling_data(view) || !VIEW_has_lw_shade_data(view)) return;
  VIEW_lw_data_s slots[VIEW_LW_SLOTS];
  VIEW_ask_lw_shade_data(view, slots);
  int first = slots[0].ints[0], last = slots[VIEW_LW_SLOTS - 1].ints[0];
  // A first value of 4 is enough by itself; from 6 upwards the last slot must hold 4 as well. So 6
  // with 4 sets the flag, and 5 with 4 does not. Both end slots get the same result.
  bool flag = first == 4 || (first >= 6 && last == 4);
  slots[0].flag = flag;
  slots[VIEW_LW_SLOTS - 1].flag = flag;
  VIEW_set_lw_shade_data(view, slots);
}

void hwlit_attributes(tag_t view, int) { VIEW__convert_hwlit_attributes(view); }

// Handles views that are already canned. If the name lookup returns another view, this one takes a
// new name and becomes a model view, leaving the canned name to the holder.
void canned_name_clash(tag_t view, int) {
  if (!VIEW_is_type(view, VIEW_cannedClassId)) return;
  tag_t holder = ES_find_existing_view(CONTEXT_ask_work_part(), Orv::OM::UserObjectName::Get(view));
  if (MACH__checking_level > 0 && holder == NULL_TAG) ERROR_assertion_failed(kFile, 2058, "alter_view != NULL_TAG");
  if (holder == view) return;
  Orv::OM::UserObjectName::Set(view, VIEW_increment_view_name(view, '#'));
  VIEW_change_canned_to_model(view);
}

void dynamic_section(tag_t view, int) { VIEW_migrate_dynamic_section(view); }

// Applies to a show view of type 2 with exactly one link, and only when the linked entity is
// itself of type 2 and condemned.
void condemned_show_view_link(tag_t view, int) {
  if (VIEW_ask_type(view) != 2 || !ES_VDE_is_showvw(view) || count_of(view, kShowViewLink) != 1) return;
  int one = 1;
  tag_t shown = NULL_TAG;
  rm404(&view, code(kShowViewLink), &one, &one, &shown);
  if (shown == NULL_TAG || RM_ask_entity_type(shown) != 2 || !RM_ask_condemned_state(shown)) return;
  VIEW_change_type(view, 14);
  // The type is read back so that silhouettes are turned off only if the change took effect.
  if (VIEW_ask_type(view) == 14) VIEW_set_member_view_sils(view, false);
}

// The release steps run on each view after its conversion, in order, each for the
// versions from..to.
struct PerViewStep {
  int from, to;
  void (*run)(tag_t view, int version);
};
// Used with either sign for an open end, so it must stay outside the range of real versions.
constexpr int kAny = 1000;
// Ranges overlap and table order is run order. Version 42 runs thread_hidden_line,
// shade_data_creation, dynamic_section and condemned_show_view_link. For 29 to 36, shade data is
// created before lw_shade_flag reads it.
constexpr PerViewStep kPerViewSteps[] = {
    {-kAny, 30, &uv_hatching},
    {41, 44, &thread_hidden_line},
    {-kAny, 32, &member_view_state},
    {-kAny, 33, &fog_mode},
    {29, kAny, &shade_data_creation},
    {-kAny, 36, &lw_shade_flag},
    {-kAny, 40, &hwlit_attributes},
    {30, 35, &canned_name_clash},
    {-kAny, kAny, &dynamic_section},
    {-kAny, 45, &condemned_show_view_link},
};

// Deletes the member-view states of the drawings (parts up to version 32).
void delete_member_view_states(tag_t rm_part) {
  RM_type_cursor_t cursor;
  tag_t drawing = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, RM_TYPE_DRAWING, &drawing, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &drawing)) {
    int n = count_of(drawing, kMemberViewState);
    int first = 1;
    if (n > 0) rm222(&drawing, code(kMemberViewState), &first, &n);
  }
}

}  // namespace

// Moves optional attributes of the view data into the view's own settings. Shininess decides for
// all: the other three are applied only if it was, but every attribute found is removed either
// way.
void VIEW__convert_hwlit_attributes(unsigned view) {
  if (VIEW_ask_type(view) != 7) return;
  Orv::OM::Object* data = VIEW_ask_view_data(view);
  if (data == nullptr) return;
  bool applied = false;
  if (OM_is_opt_att_present(data, VIEW_modeling::hwlit_shininess_dataAttId)) {
    double shininess = OM_ask_real(data, VIEW_modeling::hwlit_shininess_dataAttId);
    // The small negative bound still accepts a zero that rounding pushed just below 0; clearly
    // negative values are not applied.
    if (shininess > -1e-10) {
      VIEW_set_hwlit_shininess(view, shininess);
      applied = true;
    }
    OM_remove_opt_att(data, VIEW_modeling::hwlit_shininess_dataAttId);
  }
  const struct {
    const Orv::OM::AttributeId* attribute;
    void (*set)(tag_t, int);
  } kFollowers[] = {
      {&VIEW_modeling::display_modeAttId, &VIEW_set_display_mode},
      {&VIEW_modeling::shading_typeAttId, &VIEW_set_shade_type},
      {&VIEW_modeling::two_sided_light_dataAttId, &VIEW_set_two_sided_light},
  };
  for (const auto& f : kFollowers) {
    if (!OM_is_opt_att_present(data, *f.attribute)) continue;
    if (applied) f.set(view, OM_ask_int(data, *f.attribute));
    OM_remove_opt_att(data, *f.attribute);
  }
}

// Versions above 47 are left alone, and a part without views returns before the transient bracket
// opens. The bracket then covers both the view loop and the final deletion.
void VIEW_convert_views(int version) {
  if (version > 47) return;
  if (MACH__checking_level > 1)
    ERROR_lprintf("VIEW_convert_views: Converting Views for part revision %d....\n", version);
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  RM_type_cursor_t cursor;
  tag_t view = NULL_TAG;
  if (!RM_cycle_entities_by_type(rm_part, RM_TYPE_VIEW, &view, &cursor)) return;
  varnel::TransientModBracket transient(CONTEXT_ask_work_part());
  do {
    if (MACH__checking_level > 0) OM_check_tag_class(kFile, 351, view, VIEW_baseClassId);
    // A view still in the old record form takes the old-record conversion at every
    // version; one already converted the host's perspective conversion.
    if (VIEW_ask_view_data(view) == nullptr)
      VIEW_convert_view_record(view);
    else
      VIEW_convert_perspective(view);
    // Runs after either conversion, so the steps can rely on the view having its present class.
    for (const PerViewStep& step : kPerViewSteps)
      if (version >= step.from && version <= step.to) step.run(view, version);
  } while (RM_next_entity_of_type(&cursor, &view));
  // Must wait for the whole loop: member_view_state reads these records for each view, and one
  // drawing holds them for several views.
  if (version <= 32) delete_member_view_states(rm_part);
}

// Converts listed views that have no view data, from last to first, without the release steps. A
// null list is accepted when the count is zero or less.
void VIEW_convert_partials(unsigned* views, int count) {
  if (count > 0 && views == nullptr)
    ERROR_raise(kFile, __LINE__, VIEW_ERROR_NO_VIEW_LIST, "VIEW_convert_partials: %d views and no list", count);
  for (int i = count - 1; i >= 0; --i) {
    if (MACH__checking_level > 0) OM_check_tag_class(kFile, 295, views[i], VIEW_baseClassId);
    if (VIEW_ask_view_data(views[i]) == nullptr) VIEW_convert_view_record(views[i]);
  }
}

// ---------------------------------------------------------------------------
// Solid-display records of views
// ---------------------------------------------------------------------------
namespace {

constexpr int kSolidDisplayWords = 8;
constexpr int kOldSolidDisplayWords = 5;

// The solid-display record of a view that had none: its words by the display
// parameters p1, p3 (p2 is not written).
std::array<int, kSolidDisplayWords> new_solid_display(int p1, int p3) {
  return {1, p3 == 2 || p3 == 3 ? 1 : 0, p1 == 1 ? 1 : 0, 1, 0, p3 == 2 ? 0 : 2, -1, p3 == 2 || p3 == 3 ? 1 : 0};
}
// ... and of a view that held the older record (its ints o1 to o5).
std::array<int, kSolidDisplayWords> converted_solid_display(const int o[kOldSolidDisplayWords]) {
  return {o[4], o[3], 1, 1, o[0], o[1], o[2], 0};
}

// The eight words as one run of the code's elements (one record of eight).
void read_solid_display(tag_t view, int* words) {
  int first = 1, n = kSolidDisplayWords;
  rm402(&view, code(kSolidDisplay), &first, &n, words);
}

void write_solid_display(tag_t view, const int* words) {
  int first = 1, n = kSolidDisplayWords;
  rm412(&view, code(kSolidDisplay), &first, &n, words);
}

// The new record is added first, so the write has words to fill.
void create_solid_display(tag_t view, const std::array<int, kSolidDisplayWords>& words) {
  int record = 0;
  rm206(&view, code(kSolidDisplay), &record);
  write_solid_display(view, words.data());
}

// Every member view of every drawing of the part.
Orv::OM::TagSet* drawing_view_set(tag_t part) {
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  RM_type_cursor_t cursor;
  tag_t drawing = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(part), RM_TYPE_DRAWING, &drawing, &cursor);
       more; more = RM_next_entity_of_type(&cursor, &drawing)) {
    varnel::HostArray<tag_t> members;
    DWG_ask_views_of_drawing(drawing, members.count_out(), members.out());
    for (int i = 0; i < members.count(); ++i) OM_insert_into_tag_set(set, members[i]);
  }
  return set;
}

// Deletes a tag set made here on every way out.
struct OwnedSet {
  Orv::OM::TagSet* set = nullptr;
  ~OwnedSet() {
    if (set != nullptr) varnel::clean_up("OM_delete_object", [this] { OM_delete_object(set); });
  }
};

// Runs `step` on every view of the work part.
void for_each_view(void (*step)(unsigned view)) {
  RM_type_cursor_t cursor;
  tag_t view = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()), RM_TYPE_VIEW, &view,
                                             &cursor);
       more; more = RM_next_entity_of_type(&cursor, &view))
    step(view);
}

}  // namespace

// Out must hold five ints. They are zeroed first, so a missing record gives five zeros and one of
// three ints leaves the last two at 0.
void es_ask_view_display_int(unsigned* view, int* out) {
  std::fill(out, out + kOldSolidDisplayWords, 0);
  // The older record is read whole (record 1, count 1): into room for all it holds,
  // of which the first five ints are taken.
  const int length = RM_ask_record_length(*view, *code(kOldSolidDisplay), 1);
  if (length <= 0) return;
  std::vector<int> image(static_cast<std::size_t>(length));
  int first = 1, one = 1;
  rm402(view, code(kOldSolidDisplay), &first, &one, image.data());
  std::copy(image.begin(), image.begin() + std::min(length, kOldSolidDisplayWords), out);
}

Orv::OM::TagSet* VIEW__collect_drawing_views(unsigned part) { return drawing_view_set(part); }

namespace {
// The drawing view set a VIEW_solid_display_run shares, and the work part it is of.
struct SharedDrawingViews {
  int runs = 0;
  tag_t work = NULL_TAG;
  Orv::OM::TagSet* set = nullptr;
  void drop() {
    if (set == nullptr) return;
    // The member is cleared before the deletion, so it never points to a deleted set.
    Orv::OM::TagSet* gone = set;
    set = nullptr;
    varnel::clean_up("OM_delete_object", [gone] { OM_delete_object(gone); });
  }
};
SharedDrawingViews& shared_drawing_views() {
  static SharedDrawingViews shared;
  return shared;
}
// The set of the run that lives, taken now if it is not yet or is of another work
// part; null when no run lives.
Orv::OM::TagSet* shared_drawing_view_set(tag_t work) {
  SharedDrawingViews& shared = shared_drawing_views();
  if (shared.runs == 0) return nullptr;
  if (shared.set == nullptr || shared.work != work) {
    shared.drop();
    shared.set = drawing_view_set(work);
    shared.work = work;
  }
  return shared.set;
}
}  // namespace

// Opening a run costs no walk over the drawings; the set is built when a conversion first asks for
// it.
VIEW_solid_display_run::VIEW_solid_display_run() { ++shared_drawing_views().runs; }

VIEW_solid_display_run::~VIEW_solid_display_run() {
  SharedDrawingViews& shared = shared_drawing_views();
  if (--shared.runs == 0) shared.drop();
}

// A current record wins and an old one beside it is dropped. An old record alone is converted.
// With neither, a new record is made from the display parameters, but just for kinds 2 to 6.
void VIEW__convert_solid_display(unsigned view, bool draft, Orv::OM::TagSet* drawing_views) {
  int n = count_of(view, kSolidDisplay), m = count_of(view, kOldSolidDisplay);
  if (n > 0) {
    if (m > 0) delete_all(view, kOldSolidDisplay);
    return;
  }
  if (m > 0) {
    int old[kOldSolidDisplayWords];
    // The old values are copied out before their record is deleted.
    es_ask_view_display_int(&view, old);
    delete_all(view, kOldSolidDisplay);
    create_solid_display(view, converted_solid_display(old));
    return;
  }
  int kind = 0;
  es6059(&view, &kind);
  if (kind <= 0) {
    OwnedSet own;
    // A set given by the caller comes first, then that of a live run. Failing both, one is built
    // for this call and deleted by own on leaving.
    Orv::OM::TagSet* set = drawing_views;
    if (set == nullptr) {
      tag_t work = CONTEXT_ask_work_part();
      set = shared_drawing_view_set(work);
      if (set == nullptr) set = own.set = drawing_view_set(work);
    }
    // Only the type changes here. The kind is not asked again, so such a view still leaves at the
    // next test without a record.
    if (set->index.count(view) != 0) VIEW_change_type(view, 2);
  }
  if (kind < 2 || kind > 6) return;
  int p1 = 0, p2 = 0, p3 = 0;
  ES_ask_solid_display_params(view, &p1, &p2, &p3);
  create_solid_display(view, new_solid_display(p1, p3));
  // p2 has no place in the record words; it is passed on only when draft is false.
  if (draft)
    ES_set_solid_display_draft(view, true);
  else
    ES_set_solid_display_params(view, 1, p2, 1);
}

void VIEW_convert_solid_display_record(unsigned view, bool oldest) { VIEW__convert_solid_display(view, oldest, nullptr); }

// Builds the drawing view set once and hands it to every view, which saves a walk over all
// drawings per view.
void VIEW_convert_solid_display_records(bool oldest) {
  tag_t work = CONTEXT_ask_work_part();
  OwnedSet own;
  own.set = drawing_view_set(work);
  RM_type_cursor_t cursor;
  tag_t view = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(work), RM_TYPE_VIEW, &view, &cursor);
       more; more = RM_next_entity_of_type(&cursor, &view))
    VIEW__convert_solid_display(view, oldest, own.set);
}

void VIEW_fix_solid_display_record_v20(unsigned view) {
  if (count_of(view, kSolidDisplay) == 0) return;
  int w[kSolidDisplayWords];
  read_solid_display(view, w);
  // Values of 10 or more are kept. The 0 or 1 written for a new record becomes 11, and a second
  // run then changes nothing.
  if (w[7] >= 10) return;
  w[7] = 11;
  write_solid_display(view, w);
}

void VIEW_fix_solid_display_records_v20() { for_each_view(&VIEW_fix_solid_display_record_v20); }

void VIEW_fix_solid_display_flags_v27(unsigned view) {
  if (count_of(view, kSolidDisplay) == 0) return;
  int w[kSolidDisplayWords];
  read_solid_display(view, w);
  // One of the two words must be 1. A new record made from p1 = 0 and p3 = 0 has 0 in both and
  // gets word 2 set; a record with either set is not written.
  if (w[1] == 1 || w[2] == 1) return;
  w[2] = 1;
  write_solid_display(view, w);
}

void VIEW_fix_all_solid_display_flags_v27() { for_each_view(&VIEW_fix_solid_display_flags_v27); }
