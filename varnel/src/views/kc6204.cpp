// Drawing views of pre-V10 drawings: layouts lose the work views of drawings to the
// canned TOP view, every drawing gets its own drawing view with the identity
// orientation (view-dependent geometry rotated out of the old orientation) and
// drafting member copies of its member model views, and drawing views leave the
// current layout's active views.
#include <string>

#include "support/support.h"
#include "varnel/drafting.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using varnel::views::code;
using varnel::views::count_of;

// Three steps run in the order set by drawing_layout_convert: layouts are cleared of drawing
// views, the drawings are converted, and then the active view sequences are tidied. In the middle
// step each drawing's members are replaced one record at a time, and the old views are marked in a
// done list. A second walk over the views uses that list once the last drawing is finished. One
// identity matrix entity, created on first need, is shared by the drawing views that have to be
// reoriented.
constexpr const char* kFile = "varnel/no/ind/kc6204";
constexpr int kLayoutType = 61;
constexpr int kDrawingType = 62;
constexpr int kViewType = 60;
constexpr int kPointType = 2;
constexpr int kLineType = 3;
constexpr int kBCurveType = 9;

// Record-code indexes of old drawings and B-curves.
constexpr int kOrthographicMembers = 1146;  // one int per member record: 1 orthographic
constexpr int kProjectionAngleCode = 1148;  // the drawing's projection angle
constexpr int kBCurveHeader = 854;          // pole count, order
constexpr int kBCurvePoles = 860;           // one homogeneous pole per record
constexpr int kPoleReals = 4;

constexpr int kOrthographicMemberType = 4;
constexpr int kOtherMemberType = 2;
constexpr int kDefaultProjectionAngle = 2;

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// Mᵀ p for a matrix given by rows.
void transpose_times(const double m[9], const double p[3], double out[3]) {
  // The result must not share storage with p, because out[0] is written before p[0] is read for j
  // = 1. With rows (0,1,0), (-1,0,0), (0,0,1), the point (1,0,0) becomes (0,1,0).
  for (int j = 0; j < 3; ++j) out[j] = m[j] * p[0] + m[3 + j] * p[1] + m[6 + j] * p[2];
}

// The first int of record `record` of the code on the entity.
int int_of_record(tag_t entity, int index, int record) {
  int value = 0;
  const int item = 1, count = 1;
  rm422(&entity, code(index), &record, &item, &count, &value);
  return value;
}

// The four reals lie 8 bytes apart, so k = 3 reads at CANLAY_BOUNDS + 24. Without the block all
// four bounds are zero.
void canned_bounds(double bounds[4]) {
  const zjhost::GlobalBlock* canlay = zjhost::block("canlay");
  for (int k = 0; k < 4; ++k)
    bounds[k] = canlay != nullptr ? canlay->get_real(CANLAY_BOUNDS + 8 * static_cast<std::size_t>(k)) : 0.0;
}

// The B-curve's poles, as many as its header names and its pole records hold.
void transform_poles(tag_t curve, const double h[16]) {
  int n = 0;
  if (count_of(curve, kBCurveHeader) > 0) n = int_of_record(curve, kBCurveHeader, 1);
  const int records = count_of(curve, kBCurvePoles);
  // A header naming 6 poles over 4 records gives n = 4, so no missing record is read.
  if (n > records) n = records;
  for (int j = 1; j <= n; ++j) {
    // A record with fewer than four reals is left as it is, since the read and write below both
    // take four.
    if (RM_ask_record_length(curve, *code(kBCurvePoles), j) < kPoleReals) continue;
    double pole[kPoleReals];
    const int item = 1, reals = kPoleReals, one = 1;
    rm423(&curve, code(kBCurvePoles), &j, &item, &reals, pole);
    h101(h, &one, pole);
    rm433(&curve, code(kBCurvePoles), &j, &item, &reals, pole);
  }
}

// One member record of an old drawing replaced by a drafting member copy of its view.
void replace_member(tag_t drawing, int h, int orthographic_records, int done_list) {
  // The index is tested before the read: with 2 orthographic records, member 3 gets the other type
  // without touching record 3.
  const int type = h <= orthographic_records && int_of_record(drawing, kOrthographicMembers, h) == 1
                       ? kOrthographicMemberType
                       : kOtherMemberType;
  tag_t old_view = NULL_TAG;
  rm506(&drawing, code(varnel::views::kDrawingMembers), &h, &old_view);
  if (old_view == NULL_TAG) return;  // a member record that names no view
  tag_t copy = DMV_copy_model_view(type, old_view, true);
  Orv::OM::UserObjectName::Set(copy, DMV_create_view_name(1, old_view, 0));
  const int no_partner = 0;
  // Record h is overwritten in place, so the member count and indexes that convert_drawing loops
  // over stay valid.
  rm434(&drawing, code(varnel::views::kDrawingMembers), &no_partner, &h, &copy);
  DMV_copy_view_objects(drawing, old_view, copy, true, true, false, false, true);
  es6065(&old_view, &copy);
  // The mark defers DWG_delete_old_members to the view loop in kc6204, after the last drawing, as
  // records of other drawings may still name this view.
  lm_mkdone(&done_list, &old_view);
  // Asked only after the record names the copy. An old view that still reports a drawing is left
  // alone.
  if (DMV_ask_drawing_of_view(old_view) == NULL_TAG) ES_fixup_view_make_model(old_view);

  double origin[3];
  VIEW_ask_origin(copy, origin);
  // The old depth is saved before it is zeroed, because enabled clip distances are shifted by it.
  // With z = 5, a front clip at 12 becomes 7.
  const double z = origin[2];
  origin[2] = 0.0;
  VIEW_set_origin(copy, origin);
  logical on = false;
  double distance = 0.0;
  VIEW_ask_front_clip(copy, &on, &distance);
  if (on) VIEW_set_front_clip(copy, true, -z + distance);
  VIEW_ask_back_clip(copy, &on, &distance);
  if (on) VIEW_set_back_clip(copy, true, -z + distance);
  VIEW_set_has_manual_bounds(copy, true);
}

// One old drawing brought to the drawing-view form.
void convert_drawing(tag_t drawing, tag_t* identity_matrix, int done_list) {
  tag_t view = DWG_ask_drawing_view(drawing);
  if (view == NULL_TAG) {
    view = VIEW_create_view(10);
    // An existing link record is overwritten and a missing one is added, so the drawing does not
    // collect a second link.
    const int link = *code(varnel::views::kDrawingViewLink), mark = *code(varnel::views::kDrawingViewMark);
    const int first = 1;
    if (count_of(drawing, varnel::views::kDrawingViewLink) > 0)
      rm434(&drawing, &link, &mark, &first, &view);
    else
      rm204(&drawing, &link, &mark, &first, &view);
    Orv::OM::UserObjectName::Set(view, name_of(drawing));
  }
  // Cached values of an active view are written out first, so that the matrix and clips read below
  // are current.
  if (const int sequence = DSS_VIEW_ask_active_vseq_of_tag(view); sequence > 0)
    DSS_VIEW_update_db_from_cache(sequence, view);
  // For a drawing named SH1 without a view, the new view is first named SH1 and then SH1@0.
  Orv::OM::UserObjectName::Set(view, name_of(view) + "@0");

  const tag_t matrix = ES_ask_matrix_tag_of_entity(view);
  const bool is_matrix =
      matrix != NULL_TAG && RM_is_rm_entity(matrix) && RM_ask_entity_type(matrix) == RM_TYPE_MATRIX;
  // Stays 0 when the view has no usable matrix entity, which sends it down the same path as a
  // rotated view.
  int same = 0;
  if (is_matrix) {
    double elements[9];
    ES_ask_matrix_values_of_entity(matrix, elements);
    const int n = 3;
    v1103(&n, kIdentity, elements, &same);
  }
  if (same == 0) {
    if (*identity_matrix == NULL_TAG) ES_create_matrix_in_part(CONTEXT_ask_root_part(), kIdentity, 3, identity_matrix);
    // With the identity set first, the transform below reads an identity orientation and leaves
    // the dependents' coordinates unchanged.
    if (!is_matrix) {
      ES_replace_matrix_of_entity(view, *identity_matrix);
      VIEW_set_matrix(view, kIdentity);
    }
    kc6204_transform_view_dependents(view, *identity_matrix);
  }

  if (!VIEW_ask_layer_mask(view).empty() && DC_read_doiv_flag() == 0) VIEW_delete_layer_mask(view);
  const double unit_scale[2] = {1.0, 1.0};
  DWG_set_scale(drawing, unit_scale);
  DWG_set_projection_angle(drawing, count_of(drawing, kProjectionAngleCode) > 0
                                        ? int_of_record(drawing, kProjectionAngleCode, 1)
                                        : kDefaultProjectionAngle);
  logical on = false;
  double distance = 0.0;
  // The distance is fetched only to be handed back, so switching the clip off does not lose it.
  VIEW_ask_front_clip(view, &on, &distance);
  VIEW_set_front_clip(view, false, distance);
  VIEW_ask_back_clip(view, &on, &distance);
  VIEW_set_back_clip(view, false, distance);

  const int orthographic_records = count_of(drawing, kOrthographicMembers);
  const int members = count_of(drawing, varnel::views::kDrawingMembers);
  for (int h = 1; h <= members; ++h) replace_member(drawing, h, orthographic_records, done_list);
  // These records may go only after the loop, because replace_member reads them for the member
  // type.
  if (orthographic_records > 0) {
    const int first = 1;
    rm222(&drawing, code(kOrthographicMembers), &first, &orthographic_records);
  }
}

}  // namespace

void kc6204_replace_drawing_views_in_layouts() {
  const tag_t root = CONTEXT_ask_root_part();
  tag_t top = ES_find_existing_view(root, "TOP");
  if (top == NULL_TAG) {
    VIEW_create_canned_views(true, root);
    top = ES_find_existing_view(root, "TOP");
  }
  if (top == NULL_TAG) return;  // no TOP view to put in their place
  const int type = kLayoutType;
  tag_t layout = NULL_TAG;
  while (es0064(&type, &layout) != NULL_TAG) {
    // Matches a leading '!' only, so a layout such as !DRAWING keeps its views.
    if (name_of(layout).rfind('!', 0) == 0) continue;
    // Counting down means that removing view n can shift only views already visited.
    for (int n = LAYOUT_ask_num_views_in_layout(layout); n >= 1; --n) {
      const tag_t view = LAYOUT_ask_nth_view(layout, n);
      if (view == NULL_TAG || DWG_ask_drawing_of_view(view) == NULL_TAG) continue;
      layout_ftn_fixup_type(layout);
      double bounds[4];
      // The bounds must be read before the removal, while n still names the old view; TOP then
      // takes over the same area.
      LAYOUT_ask_nth_view_bounds(layout, n, bounds);
      LAYOUT_remove_nth_view(layout, n);
      LAYOUT_add_view_to_layout(layout, top, bounds);
    }
    // Reached by layouts that held no views to begin with, since each removal above is paired with
    // an added TOP.
    if (LAYOUT_ask_num_views_in_layout(layout) == 0) {
      double bounds[4];
      canned_bounds(bounds);
      LAYOUT_add_view_to_layout(layout, top, bounds);
    }
  }
}

// Moves the view's dependents by the transpose of its present matrix, then gives the view the
// identity. The view must still carry its old orientation on entry, because that is read here and
// not passed in.
void kc6204_transform_view_dependents(unsigned view, unsigned identity_matrix) {
  double m[9];
  VIEW_ask_matrix(view, m);
  double mt[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mt[3 * i + j] = m[3 * j + i];
  double h[16] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) h[4 * i + j] = mt[3 * i + j];
  // The rest of the last row and column is zero, so poles get no translation and keep their
  // weight.
  h[15] = 1.0;

  tag_t v = view;
  int count = 0;
  es0153(&v, &count);
  for (int i = 1; i <= count; ++i) {
    tag_t e = NULL_TAG;
    es0151(&v, &i, &e);
    if (e == NULL_TAG || !RM_is_rm_entity(e)) continue;
    const int type = RM_ask_entity_type(e);
    if (type == kPointType) {
      double p[3], q[3];
      ES_ask_coordinates_of_point(e, p);
      transpose_times(m, p, q);
      POINT_set_coordinates(e, q);
    } else if (type == kLineType) {
      double c[6], start[3], end[3];
      ES_ask_coordinates_of_line(e, c);
      // The six values hold the start point in c[0..2] and the end point in c[3..5].
      transpose_times(m, c, start);
      transpose_times(m, c + 3, end);
      LINE_set_end_points(e, start, end);
    } else if (type == kBCurveType) {
      transform_poles(e, h);
    } else if (const tag_t matrix = ES_ask_matrix_tag_of_entity(e); matrix != NULL_TAG) {
      double values[9], rotated[9];
      ES_ask_matrix_values_of_entity(matrix, values);
      MTX3_multiply_t(values, mt, rotated);
      tag_t replacement = NULL_TAG;
      // A new matrix entity is swapped in instead of changing the old one, since entities can
      // share a matrix, as the drawing views here do.
      ES_create_matrix(rotated, &replacement);
      ES_replace_matrix_of_entity(e, replacement);
    }
  }
  ES_replace_matrix_of_entity(view, identity_matrix);
  VIEW_set_matrix(view, kIdentity);
}

void kc6204() {
  int done_list = 0;
  lm_newlst(&done_list);
  try {
    tag_t identity_matrix = NULL_TAG;
    const int drawing_type = kDrawingType;
    tag_t drawing = NULL_TAG;
    while (es0064(&drawing_type, &drawing) != NULL_TAG) convert_drawing(drawing, &identity_matrix, done_list);
    const int view_type = kViewType;
    tag_t view = NULL_TAG;
    // A separate walk after the drawing loop, so old views are still present while later drawings
    // copy their members.
    while (es0064(&view_type, &view) != NULL_TAG)
      if (lm_isdone(&done_list, &view)) DWG_delete_old_members(&view);
    lm_endlst(&done_list);
  } catch (...) {
    // The list is ended on the failure path too, before the error is passed on.
    varnel::clean_up("lm_endlst", [&] { lm_endlst(&done_list); });
    varnel::stamp_and_rethrow(kFile, 527);
  }
}

void kc6204_fix_active_views() {
  const tag_t layout = DISPLAY_ask_current_layout();
  logical special[DSS_VIEW_SEQUENCES];
  DISPLAY_ask_conversion_spmemv(special);
  // The first sequence that keeps its view; 0 means none was left active.
  int first_left = 0;
  for (int i = 1; i <= DSS_VIEW_SEQUENCES; ++i) {
    const tag_t view = DISPLAY_ask_tag_of_active_vseq(i);
    if (view == NULL_TAG) continue;
    const bool drawing_view = VIEW_ask_type(view) == 10 && DWG_ask_drawing_of_view(view) != NULL_TAG;
    // Sequences count from 1 but the array from 0, so sequence 1 is tested with special[0].
    if (drawing_view || special[i - 1])
      DISPLAY_remove_active_view(layout, view);
    else if (first_left == 0)
      first_left = i;
  }
  if (zjhost::GlobalBlock* mvcom = zjhost::block("mvcom")) {
    mvcom->set_int(MVCOM_SWITCH, 0);
    mvcom->set_int(MVCOM_DSEQ, 0);
  }
  if (first_left != 0) return;
  // Reached only when no active view is left. The current layout is loaded again, or L1 if there
  // is no current one; with neither, nothing is loaded.
  const tag_t reload = layout != NULL_TAG ? layout : ES_find_layout_from_name("L1");
  if (reload != NULL_TAG) DSS_LYT_load_layout(reload, -1, true, true);
}

// The active views come last because that step looks for views of type 10 that belong to a
// drawing, which kc6204 may have just created.
void drawing_layout_convert() {
  kc6204_replace_drawing_views_in_layouts();
  kc6204();
  kc6204_fix_active_views();
}
