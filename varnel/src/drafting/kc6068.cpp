// Annotation transfer into a drawing view: when the drawings of an old part are
// rebuilt, an annotation or dimension created in a model view may belong to a member
// view of a drawing. kc6068 decides for one annotation whether it lies inside the
// member view (its box inside the view's clip box, its associated objects seen in the
// views concerned) and transfers it; kc6068b carries one drafting entity into the
// drawing: new orientation, view dependency and associated views, every point of its
// drafting objects mapped into the drawing, sizes scaled by the view's drawing scale
// and its drafting parameter records rewritten from the scaled blocks.
//
// The symbols of lines and arcs are read during the walk but keep their model-view
// sizes: their records are not rewritten.
#include <algorithm>
#include <cmath>

#include "drafting/ann_data_access.h"
#include "drafting/dim_param_blocks.h"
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

namespace pb = varnel::drafting::param_blocks;
using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::count_of_code;
using varnel::drafting::entity_link_of;

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/kc6068";

constexpr int kDraftPointSubtype = 37;
constexpr int kViewLinks = 25;        // view-dependency records
constexpr int kMembers = 39;          // member links of a subtype-18 dimension
constexpr int kAidPoints = 40;
constexpr int kAssocViews = 1382;
constexpr int kMatrixKind = 3;

// Old parameter records a transferred dimension loses, by subtype range.
struct DimensionRecord {
  int first_subtype;
  int last_subtype;
  int index;
};
constexpr DimensionRecord kDimensionRecords[] = {
    {0, 2, 62}, {13, 14, 1566}, {6, 7, 46}, {15, 15, 108}, {16, 16, 1366}, {17, 17, 1368}, {18, 18, 1556},
};
// Old parameter records of drafting aids of subtypes 1 to 9 (entry = subtype), held
// under these literal codes.
constexpr int kAidOldCodes[9] = {1460898, 3099266, 2837090, 3099202, 2774338, 4410406, 201590464, 2181602, 1919682};
// A subtype-10 aid loses record 1 of this literal code.
constexpr int kAid10OldCode = 1074875139;
constexpr int kAidHatchRecord = 1176;  // subtype 6 also
// Every entity loses these when present.
constexpr int kCommonRecords[] = {106, 1372, 1070};

// Doubles of the drafting blocks that scale with the drawing scale (byte offsets).
constexpr int kScaledSwa[] = {32, 40, 48, 56, 64, 128, 72, 80, 224, 208, 248, 256};
constexpr int kAidScaledSwa = 296;
constexpr int kAidScaledXhatch = 104;
constexpr int kStcSize = 144;

// Draft types of texts that set the text-type flag of the parameter rewrite.
bool is_sized_text_type(int t) { return (t >= 7 && t <= 16) || (t >= 19 && t <= 28) || (t >= 31 && t <= 40); }

struct Kind {
  int type = 0;
  int subtype = 0;
};

Kind kind_of(tag_t entity) {
  Kind k;
  RM_ask_entity_type_and_subtype(entity, &k.type, &k.subtype);
  return k;
}

bool is_draft_point(tag_t object) {
  const Kind k = kind_of(object);
  return k.type == RM_TYPE_DRAFTING_AID && k.subtype == kDraftPointSubtype;
}

void orientation_of(tag_t entity, double m[9]) {
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(entity), m);
}

void delete_all(tag_t entity, int literal_code) {
  if (count_of_code(entity, literal_code) > 0) rm221(&entity, &literal_code);
}

void delete_all_of_index(tag_t entity, int index) { delete_all(entity, code(index)); }

// The full mapping of a point of the annotation's plane into the plane of the
// transferred annotation: into model space with the inverse of the old orientation,
// into the drawing (map525), and into the new plane with the new matrix.
class PointMap {
 public:
  PointMap(tag_t view, tag_t drawing, const double old_orientation[9], const double new_matrix[9])
      : view_(view), drawing_(drawing) {
    h110(old_orientation, inverse_);
    std::copy(new_matrix, new_matrix + 9, new_matrix_);
  }
  void map(const double in[3], double out[3]) const {
    const double p[3] = {in[0], in[1], 0.0};
    double model[3] = {}, drawn[3] = {};
    h100(inverse_, p, model);
    map525(model, &drawing_, &view_, drawn);
    h100(new_matrix_, drawn, out);
  }
  void map2(double xy[2]) const {
    const double p[3] = {xy[0], xy[1], 0.0};
    double out[3] = {};
    map(p, out);
    xy[0] = out[0];
    xy[1] = out[1];
  }

 private:
  tag_t view_, drawing_;
  double inverse_[9] = {};
  double new_matrix_[9] = {};
};

// Step 3: the draft points the entity is associated with.
int kc6068b_map_associativities(tag_t entity, const Kind& kind, tag_t view, tag_t drawing, const PointMap& map) {
  const bool members = kind.type == RM_TYPE_DIMENSION && kind.subtype == 18;
  int count = 0;
  ann_ask_assoc_count(&entity, &count);
  int found = 0;
  for (int n = members ? 2 : 1; n <= count; ++n) {
    tag_t object = NULL_TAG;
    int type = 0, modifier = 0;
    ann_ask_nth_assoc(&entity, &n, &object, &type, &modifier);
    if (object == NULL_TAG) continue;
    ++found;
    int ints[ANN_DRAFT_POINT_MAX_INTS] = {};
    double d[ANN_DRAFT_POINT_MAX_DOUBLES] = {};
    int int_count = 0, double_count = 0;
    tag_t links[2] = {NULL_TAG, NULL_TAG};
    if (!members) {
      if (type != 1 || ANN_ask_assoc_mode(entity) == 1 || !is_draft_point(object)) continue;
      int own = 0;
      ann_ask_assoc_count(&object, &own);
      if (own != 0) continue;
      ann_ask_draft_point(&object, ints, &int_count, d, &double_count, links);
      for (int at = 0; at + 3 <= std::min(double_count, 6); at += 3) {
        double out[3] = {};
        map525(d + at, &drawing, &view, out);
        std::copy(out, out + 3, d + at);
      }
      ann_set_draft_point(&object, &int_count, ints, &double_count, d, links);
      continue;
    }
    // A member annotation of a subtype-18 dimension: its draft point, taken relative
    // to the dimension's origin.
    const int first = 1;
    tag_t point = NULL_TAG;
    ann_ask_nth_assoc(&object, &first, &point, &type, &modifier);
    if (point != NULL_TAG && is_draft_point(point)) {
      double origin[3] = {};
      ANN_ask_origin(entity, origin);
      ann_ask_draft_point(&point, ints, &int_count, d, &double_count, links);
      for (int at = 0; at + 3 <= std::min(double_count, 6); at += 3) {
        const double rel[3] = {d[at] - origin[0], d[at + 1] - origin[1], 0.0};
        double out[3] = {};
        map.map(rel, out);
        d[at] = out[0];
        d[at + 1] = out[1];
      }
      ann_set_draft_point(&point, &int_count, ints, &double_count, d, links);
    }
    if (count_of(object, kAssocViews) == 0) ANN_ASSOC_add_assoc_view(object, view);
  }
  return found;
}

void scale_blocks(const Kind& kind, double scale) {
  auto scale_at = [scale](pb::Place p) { pb::set_real(p, pb::get_real(p) * scale); };
  for (int o : kScaledSwa) scale_at({pb::Blk::Swa, o});
  if (kind.type == RM_TYPE_DRAFTING_AID) {
    scale_at({pb::Blk::Xh, kAidScaledXhatch});
    scale_at({pb::Blk::Swa, kAidScaledSwa});
  }
  if (kind.type == RM_TYPE_DIMENSION && (kind.subtype == 13 || kind.subtype == 14)) {
    scale_at({pb::Blk::Stc, kStcSize});
    const double size = pb::get_real({pb::Blk::Stc, kStcSize});
    if (kind.subtype == 13) {
      pb::set_real({pb::Blk::Stc, 72}, 0.0);
      pb::set_real({pb::Blk::Stc, 88}, size);
    } else {
      pb::set_real({pb::Blk::Stc, 64}, 0.0);
      pb::set_real({pb::Blk::Stc, 80}, size);
    }
  }
}

struct TextFlags {
  int text_type = 0;
  int text = 0;
};

// Step 7: every drafting object of the entity into the drawing.
TextFlags kc6068b_walk_objects(tag_t entity, int handle, double scale, const PointMap& map) {
  TextFlags flags;
  int cursor[3] = {0, 0, 0};
  const int mask = ANN_OBJ_MASK_ALL;
  int kind = ANN_OBJ_NONE;
  for (ann_obj_start(&handle, cursor, &mask, &kind); kind != ANN_OBJ_NONE; ann_obj_next(&handle, cursor, &mask, &kind)) {
    const int index = cursor[1];
    switch (kind) {
      case ANN_OBJ_LINE: {
        int segments = 0;
        ann_obj_ask_line_segment_count(&handle, cursor, &segments);
        for (int s = 1; s <= segments; ++s) {
          const int one = 1;
          double points[4] = {};
          ann_obj_ask_line_segments(&handle, cursor, &s, &one, points);
          map.map2(points);
          map.map2(points + 2);
          ann_set_line_segment(&entity, &index, &s, points);
        }
        break;
      }
      case ANN_OBJ_ARC: {
        double centre[2] = {}, radius = 0.0, start = 0.0, end = 0.0;
        ann_obj_ask_arc(&handle, cursor, centre, &radius, &start, &end);
        map.map2(centre);
        radius *= scale;
        ann_set_arc_center(&entity, &index, centre);
        ann_set_arc_radius(&entity, &index, &radius);
        break;
      }
      case ANN_OBJ_TEXT: {
        // Text data: 19, 15, 7-8, 23-25, 35, 39, 43.
        double data[10] = {};
        ann_obj_ask_text_data(&handle, cursor, data);
        map.map2(data + 2);
        data[0] *= scale;
        for (int i = 4; i <= 6; ++i) data[i] *= scale;
        ann_set_text_data(&entity, &index, data);
        int draft_type = 0;
        ann_obj_ask_draft_type(&handle, cursor, &draft_type);
        if (is_sized_text_type(draft_type)) flags.text_type = 1;
        flags.text = 1;
        break;
      }
      case ANN_OBJ_ARROW: {
        // Arrow doubles: 4-5, 12, 16, 20, 24.
        int words[4] = {};
        double data[6] = {};
        ann_obj_ask_arrow_data(&handle, cursor, words, data);
        map.map2(data);
        data[3] *= scale;
        data[5] *= scale;
        const int ints[3] = {(words[0] & 0xFF) | ((words[1] & 0xFF) << 8), words[2], words[3]};
        ann_set_arrow_data(&entity, &index, ints, data);
        break;
      }
      default: break;
    }
    if (kind == ANN_OBJ_LINE || kind == ANN_OBJ_ARC) {
      // Symbols are read but keep their sizes.
      int symbols = 0;
      ann_obj_ask_symbol_count(&handle, cursor, &symbols);
      for (int s = 1; s <= symbols; ++s) {
        tag_t link = NULL_TAG;
        int ints[3] = {};
        double doubles[2] = {};
        ann_obj_ask_symbol(&handle, cursor, &s, &link, ints, doubles);
      }
    }
  }
  return flags;
}

// Step 9: the old parameter records of the entity.
void kc6068b_delete_old_records(tag_t entity, const Kind& kind) {
  if (kind.type == RM_TYPE_DIMENSION) {
    delete_all_of_index(entity, 1362);
    for (const DimensionRecord& r : kDimensionRecords)
      if (kind.subtype >= r.first_subtype && kind.subtype <= r.last_subtype) delete_all_of_index(entity, r.index);
  } else if (kind.type == RM_TYPE_DRAFTING_AID) {
    if (kind.subtype == 6) delete_all_of_index(entity, kAidHatchRecord);
    if (kind.subtype >= 1 && kind.subtype <= 9) delete_all(entity, kAidOldCodes[kind.subtype - 1]);
    if (kind.subtype == 10 && count_of_code(entity, kAid10OldCode) > 0) {
      const int c = kAid10OldCode, first = 1;
      rm311(&entity, &c, &first);
    }
  }
  for (int index : kCommonRecords) delete_all_of_index(entity, index);
}

void check_tag(int line, tag_t tag, Orv::OM::ClassId cls) {
  if (MACH__checking_level > 0) OM_check_tag_class(kSourceFile, line, tag, cls);
}

void kc6068_transfer_members(tag_t dimension, tag_t source_view, tag_t member_view, tag_t drawing,
                             bool through_kc6068b) {
  (void)ANN_TMP_ask_current_temp_data();
  const tag_t views[2] = {source_view, member_view};
  double view_matrix[9] = {};
  VIEW_ask_matrix(member_view, view_matrix);
  const double tolerance = EQ_ask_length_tolerance();
  const int members = count_of(dimension, kMembers);
  for (int i = 1; i <= members; ++i) {
    const tag_t member = entity_link_of(dimension, kMembers, i);
    if (member == NULL_TAG) continue;  // a member link that names no entity
    double m[9] = {};
    orientation_of(member, m);
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) d2 += (m[6 + k] - view_matrix[6 + k]) * (m[6 + k] - view_matrix[6 + k]);
    if (d2 > tolerance * tolerance) continue;
    if (!ANN_transfer_object_to_drawing(member, views, drawing, false, true)) {
      DIM_OORIG_move_dimensions_to_view(dimension, member_view);
      ES_VDG_remove(dimension, NULL_TAG);
      ES_VDG_make_dependent(dimension, member_view);
      return;
    }
  }
  for (int i = 1; i <= members; ++i) {
    const tag_t member = entity_link_of(dimension, kMembers, i);
    if (member == NULL_TAG) continue;
    if (through_kc6068b)
      kc6068b(member, member_view, drawing, false);
    else
      ANN_transfer_annotation_to_drawing(member, views, drawing);
  }
  if (!through_kc6068b) {
    ANN_transfer_annotation_to_drawing(dimension, views, drawing);
    return;
  }
  int handle = 0;
  du100(&dimension, &handle);
  // The template data of a dimension of subtype 18: the host's initialisation reads the
  // type and subtype from the object itself, with its settings block.
  ANN_TMP_init_from_object(dimension, "dimstc");
  delete_all_of_index(dimension, 1576);
  delete_all_of_index(dimension, 1556);
  int type = RM_TYPE_DIMENSION, subtype = 18, zero = 0;
  k2523p(&type, &subtype, &dimension, &zero, &zero);
  kc6068b(dimension, member_view, drawing, false);
}

}  // namespace

void kc6068(unsigned* annotation, unsigned* views, unsigned* drawing, int* skip_box_test, int* identity, int* result) {
  try {
    if (annotation == nullptr || views == nullptr || drawing == nullptr || skip_box_test == nullptr ||
        identity == nullptr || result == nullptr)
      ERROR_raise(kSourceFile, __LINE__, KC6068_ERROR_NO_ARGUMENT, "kc6068: an argument is missing");
    const tag_t entity = *annotation, source_view = views[0], member_view = views[1], dwg = *drawing;
    check_tag(__LINE__, entity, Orv::RM_entityClassId);
    check_tag(__LINE__, source_view, VIEW_baseClassId);
    check_tag(__LINE__, member_view, VIEW_baseClassId);
    check_tag(__LINE__, dwg, Orv::RM_entityClassId);
    *result = 1;
    const Kind kind = kind_of(entity);
    if (kind.type == 13) {
      *result = 0;
      return;
    }
    const bool dimension = kind.type == RM_TYPE_DIMENSION;
    const bool left_alone = dimension && (kind.subtype == 13 || kind.subtype == 14 || kind.subtype == 18);
    if (!left_alone) {
      const tag_t drawing_view = DWG_ask_drawing_view(dwg);
      int count = 0;
      ann_ask_assoc_count(&entity, &count);
      for (int n = 1; n <= count; ++n) {
        tag_t object = NULL_TAG;
        int type = 0, modifier = 0;
        ann_ask_nth_assoc(&entity, &n, &object, &type, &modifier);
        if (object != NULL_TAG && is_draft_point(object)) {
          const int first = 1;
          tag_t own = NULL_TAG;
          ann_ask_nth_assoc(&object, &first, &own, &type, &modifier);
          object = own;
        }
        if (object == NULL_TAG || count_of(object, kViewLinks) == 0) continue;
        const tag_t seen = ES_VDG_ask_first_view(object);
        const int object_type = kind_of(object).type;
        const bool drafting = object_type == RM_TYPE_DRAFTING_AID || object_type == RM_TYPE_DIMENSION;
        if (seen == source_view || seen == member_view || (seen == drawing_view && drafting)) continue;
        *result = 0;
        return;
      }
    }
    if (*skip_box_test != 0) {
      if (!left_alone) kc6068b(entity, member_view, dwg, *identity != 0);
      return;
    }
    double orientation[9] = {};
    orientation_of(entity, orientation);
    double box[2][3] = {};
    ANN_ask_box_corners(entity, box);
    double clip[4] = {};
    VIEW_ask_xy_clip(member_view, clip);
    const double clip_corners[2][3] = {{clip[0], clip[2], 0.0}, {clip[1], clip[3], 0.0}};
    double mapped_clip[2][3] = {};
    for (int c = 0; c < 2; ++c) map526(clip_corners[c], &dwg, &member_view, mapped_clip[c]);
    bool inside = true;
    for (int c = 0; c < 2; ++c) {
      // A corner is a point of the annotation's plane: its z counts as 0.
      const double corner[3] = {box[c][0], box[c][1], 0.0};
      double model[3] = {}, drawn[3] = {};
      h105(orientation, corner, model);
      map525(model, &dwg, &member_view, drawn);
      for (int axis = 0; axis < 2; ++axis) {
        const double lo = std::min(mapped_clip[0][axis], mapped_clip[1][axis]);
        const double hi = std::max(mapped_clip[0][axis], mapped_clip[1][axis]);
        if (!(drawn[axis] >= lo && drawn[axis] <= hi)) inside = false;
      }
    }
    if (!inside) {
      if (dimension && kind.subtype == 18) DIM_OORIG_move_dimensions_to_view(entity, member_view);
      *result = 0;
      return;
    }
    if (!dimension) {
      kc6068b(entity, member_view, dwg, *identity != 0);
    } else if (kind.subtype == 18) {
      kc6068_transfer_members(entity, source_view, member_view, dwg, true);
    } else if (kind.subtype != 13 && kind.subtype != 14) {
      kc6068b(entity, member_view, dwg, *identity != 0);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void kc6068b(unsigned entity, unsigned view, unsigned drawing, bool identity) {
  try {
    if (entity == NULL_TAG || view == NULL_TAG || drawing == NULL_TAG)
      ERROR_raise(kSourceFile, __LINE__, KC6068_ERROR_NO_ARGUMENT,
                  "kc6068b: entity %u, view %u or drawing %u is missing", entity, view, drawing);
    check_tag(__LINE__, entity, Orv::RM_entityClassId);
    check_tag(__LINE__, view, VIEW_baseClassId);
    check_tag(__LINE__, drawing, Orv::RM_entityClassId);
    const Kind kind = kind_of(entity);

    // 1. The new orientation.
    double old_orientation[9] = {};
    orientation_of(entity, old_orientation);
    double new_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!identity) {
      double view_matrix[9] = {}, inverse[9] = {};
      VIEW_ask_matrix(view, view_matrix);
      h110(view_matrix, inverse);
      MTX3_multiply(inverse, old_orientation, new_matrix);
    }
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(CONTEXT_ask_work_part(), new_matrix, kMatrixKind, &matrix);
    ES_replace_matrix_of_entity(entity, matrix);
    const PointMap map(view, drawing, old_orientation, new_matrix);

    // 2. View dependency: on the drawing's own view.
    const int links = code(kViewLinks), first = 1;
    for (int n = count_of(entity, kViewLinks); n > 0; --n) rm311(&entity, &links, &first);
    ES_VDG_make_dependent(entity, DWG_ask_drawing_view(drawing));

    // 3 and 4. Associated objects and views.
    const int found = kc6068b_map_associativities(entity, kind, view, drawing, map);
    int assoc_views = found;
    if (kind.type == RM_TYPE_DIMENSION && kind.subtype == 18)
      assoc_views = 1;
    else if ((kind.type == RM_TYPE_DIMENSION && kind.subtype == 13) || kind.subtype == 14)
      assoc_views = 2;
    else if (kind.type == RM_TYPE_DRAFTING_AID && (kind.subtype == 6 || kind.subtype == 11 || kind.subtype == 12) &&
             found > 0)
      assoc_views = 1;
    for (int i = 0; i < assoc_views; ++i) ANN_ASSOC_add_assoc_view(entity, view);

    // 5. Aid points.
    if (kind.type == RM_TYPE_DRAFTING_AID) {
      const int points = count_of(entity, kAidPoints);
      for (int p = 1; p <= points; ++p) {
        double xy[2] = {};
        ann_ask_aid_point(&entity, &p, xy);
        map.map2(xy);
        ann_set_aid_point(&entity, &p, xy);
      }
    }

    // 6. The drafting data, scaled by the drawing scale.
    const double scale = VIEW_ask_drawing_scale(view);
    int handle = 0;
    du100(&entity, &handle);
    DIM_read_dimension_blocks(&entity, &kind.type);
    scale_blocks(kind, scale);

    // 7. The drafting objects.
    const TextFlags flags = kc6068b_walk_objects(entity, handle, scale, map);

    // 8. Origin and box.
    double origin[3] = {}, mapped[3] = {};
    ANN_ask_origin(entity, origin);
    map.map(origin, mapped);
    ANN_BASE_set_mapped_origin(entity, mapped);
    double box[2][3] = {}, mapped_box[2][3] = {};
    ANN_BASE_ask_box_corners(entity, box);
    for (int c = 0; c < 2; ++c) map.map(box[c], mapped_box[c]);
    ANN_BASE_set_box_corners(entity, mapped_box);

    // 9. The parameter records, rewritten from the scaled blocks.
    kc6068b_delete_old_records(entity, kind);
    int type = kind.type, subtype = kind.subtype, text_type = flags.text_type, text = flags.text;
    tag_t target = entity;
    k2523p(&type, &subtype, &target, &text_type, &text);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
