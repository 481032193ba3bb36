// Reference coordinates of annotations that hang on type-63 entities (parts of
// versions 4 and 5), and the deletion of the members of old member views that the
// drawing model rebuilds itself.
#include "drafting/ann_old_data.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/ann_reference_coords";

constexpr int kHangingEntityType = 63;
// Records of the type-63 entity: back-links to the annotations that hang on it.
constexpr int kBackLink = 0x24010261;
// Records of an annotation: its old link (partner kBackLink), its old reference
// data, and the mark of an annotation that keeps its reference coordinate.
constexpr int kOldLink = 0x4030263;
constexpr int kOldReferenceData = 0xc0c21c0;
constexpr int kKeepsReference = 0xc080280;
// Records of an old member view: one per member, the member's tag in item 1.
constexpr int kMemberList = 134283649;
// Record of a dimension that stays a member.
constexpr int kStaysMember = 67190177;
constexpr int kArrowKind = 4;
constexpr int kAnyOwner = -1;

int count_code(tag_t entity, int code) {
  int n = 0;
  rm503(&entity, &code, &n);
  return n;
}

void map_through_annotation_matrix(tag_t annotation, double point[3]) {
  double values[9];
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(annotation), values);
  double mapped[3];
  h100(values, point, mapped);
  for (int k = 0; k < 3; ++k) point[k] = mapped[k];
}

// Mode 1: each annotation linked back from the entity gets its reference
// coordinate from its old point carried through the entity's transform and its own
// matrix; its old link becomes the new-form link and its old reference data goes.
void convert_back_links(tag_t entity) {
  const int links = count_code(entity, kBackLink);
  for (int k = 0; k < links; ++k) {
    int code = kBackLink;
    int first = 1;
    int one = 1;
    tag_t annotation = NULL_TAG;
    rm404(&entity, &code, &first, &one, &annotation);
    if (annotation != NULL_TAG) {
      double old_point[3];
      es2588(&annotation, old_point);
      double point[3];
      ann_map_occurrence_point(entity, old_point, point);
      map_through_annotation_matrix(annotation, point);
      ES__reject_occurrence(annotation);
      int link_code = kOldLink;
      int partner = kBackLink;
      tag_t none = NULL_TAG;
      int record = 0;
      rm208(&annotation, &link_code, &partner, &none, &record);
      int item = 2;
      int two = 2;
      const int words[2] = {6, 0};
      rm432(&annotation, &link_code, &record, &item, &two, words);
      ANN_BASE_write_reference_coordinate(annotation, point);
      int old_data = kOldReferenceData;
      rm221(&annotation, &old_data);
    }
    rm310(&entity, &code, &first);
    if (annotation != NULL_TAG) es6330(&entity, &annotation);
  }
}

// Mode 2: each annotation of the entity that is not marked to keep it takes the
// origin of its first arrow (or the zero point) as its reference coordinate.
void convert_annotations(tag_t entity) {
  int count = 0;
  es6332(&entity, &count);
  for (int c = 1; c <= count; ++c) {
    tag_t annotation = NULL_TAG;
    es6331(&entity, &c, &annotation);
    if (annotation == NULL_TAG || count_code(annotation, kKeepsReference) > 0) continue;
    double point[3] = {0.0, 0.0, 0.0};
    int kind = kArrowKind;
    int arrows = 0;
    es2682(&annotation, &kind, &arrows);
    if (arrows > 0) ANN_ARROW_ask_origin(annotation, 1, point);
    ES__reject_occurrence(annotation);
    ANN_BASE_write_reference_coordinate(annotation, point);
  }
}

}  // namespace

void ann_map_occurrence_point(tag_t entity, const double point[3], double out[3]) {
  const tag_t e = entity;
  double scale = 1.0;
  es6316(&e, &scale);
  double matrix[9];
  double origin[3];
  es0181(&e, matrix, origin);
  const double scaled[3] = {scale * point[0], scale * point[1], scale * point[2]};
  h100(matrix, scaled, out);
  for (int k = 0; k < 3; ++k) out[k] += origin[k];
}

void ann_convert_reference_coords_of(tag_t entity, int mode) {
  if (mode == 1)
    convert_back_links(entity);
  else if (mode == 2)
    convert_annotations(entity);
}

void ANN_convert_reference_coords(int* mode) {
  if (mode == nullptr || (*mode != 1 && *mode != 2)) return;
  const int m = *mode;
  varnel::StorageMark mark;
  try {
    const int type = kHangingEntityType;
    tag_t entity = NULL_TAG;
    int state = 0;
    for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state))
      ann_convert_reference_coords_of(entity, m);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

int DWG_delete_old_members(unsigned* entity) {
  const tag_t view = *entity;
  int code = kMemberList;
  const int members = count_code(view, code);
  int i = 1;
  try {
    for (; i <= members; ++i) {
      int one = 1;
      tag_t member = NULL_TAG;
      rm407(&view, &code, &i, &one, &member);
      // A member list of an old part may name an entity that is gone: skip it.
      if (member == NULL_TAG || es0022(&member) == 0) continue;
      const int type = RM_ask_entity_type(member);
      if (type == RM_TYPE_DIMENSION) {
        if (count_code(member, kStaysMember) == 0) UPDATE_log_entity_to_delete(member);
      } else if (type == RM_TYPE_DRAFTING_AID) {
        UPDATE_log_entity_to_delete(member);
      } else if (type >= 3 && type <= 9) {
        int any = kAnyOwner;
        tag_t owner = NULL_TAG;
        esrgeo(&member, &any, &owner);
        if (owner != NULL_TAG && es0022(&owner) != 0 && RM_ask_entity_type(owner) == 201)
          UPDATE_log_entity_to_delete(member);
      }
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return i;
}
