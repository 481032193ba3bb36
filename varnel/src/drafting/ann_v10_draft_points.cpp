// Drafting data of the first V10 releases: coordinate systems get their class and the
// work coordinate system its origin back, draft points go or are condemned, and the
// text links of old dimensions share one text angle.
#include "drafting/ann_old_drafting.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// The two parameterless entry points each hold a storage mark around a worker that walks the work
// part. Entities are reached by type through the rm610 and rm611 pair or through es0064, with a
// null tag ending each walk. ann_unify_dimension_text_angle does the work for one dimension and
// can also be called directly.
constexpr const char* kSourceFile = "varnel/no/ind/ann_v10_draft_points";

using varnel::drafting::count_of_code;

constexpr int kCsysType = 45;
constexpr std::size_t kAcomWorkCsys = 4984;
constexpr int kCondemned = 2;
// Records that mark a dimension of the first V10 layout.
constexpr int kOldDimensionRecord = 0x4013da1;
constexpr int kOldDimensionData = 87168;
constexpr int kTextLink = 0x4c2e4b23;
constexpr int kTextKindItem = 2;
constexpr int kTextAngleItem = 19;
constexpr int kPrimaryText = 1;

// Counts uses first and asks for relationships only when there are none; either kind keeps the
// point from being deleted.
bool has_links(tag_t point) {
  int uses = 0;
  rm504(&point, &uses);
  if (uses != 0) return true;
  int codes = 0;
  int relationships = 0;
  rm517(&point, &codes, &relationships);
  return relationships != 0;
}

void fix_draft_points() {
  const tag_t part = CONTEXT_ask_work_part();
  varnel::TransientModBracket transient(part);

  int type = kCsysType;
  int state = 0;
  // Shared by both walks below; rm610 starts each one afresh with the type set just before.
  tag_t entity = NULL_TAG;
  for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state))
    if (!OCC_is_occurrence(entity)) RM_change_entity_class(entity, Orv::CSYSTEMClassId, 0, nullptr);

  const tag_t wcs = zjhost::block("acom")->get_tag(kAcomWorkCsys);
  double origin[3] = {0.0, 0.0, 0.0};
  ES_ask_csys_origin(wcs, origin);
  v6063(&wcs, origin);

  type = RM_TYPE_DRAFTING_AID;
  for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state)) {
    if (!ANN_DRFPT_is_draft_point(entity)) continue;
    // A point nobody refers to can go. A linked one is condemned instead, unless its state without
    // the sleeping bit already says so: a sleeping condemned point masks to 2 and is left alone.
    if (!has_links(entity))
      UPDATE_log_entity_to_delete(entity);
    else if ((state & ~RM_STATE_SLEEPING) != kCondemned)
      RM_condemn_entity(entity);
  }
}

void convert_dimensions() {
  const int type = RM_TYPE_DIMENSION;
  tag_t dimension = NULL_TAG;
  while (es0064(&type, &dimension) != NULL_TAG) ann_unify_dimension_text_angle(&dimension);
}

}  // namespace

void ann_unify_dimension_text_angle(const tag_t* dimension) {
  tag_t d = *dimension;
  // Either record is enough to mark an old dimension; without both, nothing is changed.
  if (count_of_code(d, kOldDimensionRecord) == 0 && count_of_code(d, kOldDimensionData) == 0) return;
  int c = kTextLink;
  const int n = count_of_code(d, c);
  int one = 1;
  int kind_item = kTextKindItem;
  int angle_item = kTextAngleItem;
  // The first link of primary kind supplies the angle for all links, itself included. Kinds 2, 1,
  // 1 with angles 10, 20, 30 end as 20, 20, 20. Without a primary link the angles stay as they
  // are.
  for (int r = 1; r <= n; ++r) {
    int kind = 0;
    rm422(&d, &c, &r, &kind_item, &one, &kind);
    if (kind != kPrimaryText) continue;
    double angle = 0.0;
    rm423(&d, &c, &r, &angle_item, &one, &angle);
    for (int w = 1; w <= n; ++w) rm433(&d, &c, &w, &angle_item, &one, &angle);
    return;
  }
}

void ann_fix_v10_draft_points() {
  varnel::StorageMark mark;
  try {
    fix_draft_points();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_convert_dimensions_v10() {
  varnel::StorageMark mark;
  try {
    convert_dimensions();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
