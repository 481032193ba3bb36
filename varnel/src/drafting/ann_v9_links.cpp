// V9 centerlines and old links: associative centerlines re-made around a draft point
// at their curve's centre, FAENT links to solids without a kernel body marked, and
// the old link records of drafting aids split into their V10 pairs.
#include <array>
#include <vector>

#include "drafting/ann_data_access.h"
#include "drafting/ann_v9.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Carries V9 associations and links over in place, record by record, through the host's rm calls.
// One entry point takes a single centerline, ties it to a new draft point and then moves part of
// its first line object into a second one. The other two sweep entities by type: one clears FAENT
// links to solids without a body, the other replaces old link records. Curve data comes back in
// the global block savcrv and draft point data goes out in tniopg, so each block has to be used
// right beside the host call it belongs to.
constexpr const char* kSourceFile = "varnel/no/ind/ann_v9_links";

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;

enum : int { kFaent = 38, kFaentBack = 39, kLines = 44, kSegments = 100 };
constexpr int kSolidType = 70;
constexpr int kSolidSubtype = 3;
constexpr int kOldLink = 0x4030263;

// The tniopg places of a draft point at a curve's centre.
constexpr std::size_t kPointReals = 0, kPointCentre = 16, kPointRest = 40;
constexpr std::size_t kPointCurve = 64, kPointInt68 = 68, kPointInt76 = 76, kPointInt80 = 80;

using Segment = std::array<double, 4>;

Segment segment_of(tag_t sub, int s) {
  Segment v{};
  int c = code(kSegments);
  int item = 1;
  int four = 4;
  rm423(&sub, &c, &s, &item, &four, v.data());
  return v;
}

std::array<int, 2> line_items(tag_t entity, int line) {
  std::array<int, 2> items{};
  int c = code(kLines);
  int item = 2;
  int two = 2;
  rm422(&entity, &c, &line, &item, &two, items.data());
  return items;
}

// Entities of a type of the work part, in the host's order.
std::vector<tag_t> entities_of_type(int type) {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  int n = 0;
  tag_t* all = nullptr;
  RM_ask_all_entities_by_type(rm_part, type, &n, &all);
  // A null array gives an empty list whatever n says. The tags are copied so that the host's array
  // can be freed here and the list holds still while callers change entities.
  std::vector<tag_t> out(all, all + (all == nullptr ? 0 : n));
  if (all != nullptr) SM_free(all);
  return out;
}

}  // namespace

// Works only on entities whose association mode is 1. The associated curve is read before anything
// is changed, since it gives the draft point both its place and its curve tag.
void ann_convert_v9_centerline(const tag_t* entity) {
  tag_t e = *entity;
  if (ANN_ask_assoc_mode(e) != 1) return;
  const int first = 1;
  tag_t curve = NULL_TAG;
  int type = 0;
  int modifier = 0;
  ann_ask_nth_assoc(&e, &first, &curve, &type, &modifier);
  double centre[3] = {0.0, 0.0, 0.0};
  // Without a curve the centre stays at the origin, and the draft point is still created, with a
  // null curve tag.
  if (curve != NULL_TAG) {
    double range[2];
    double ends[6];
    int error = 0;
    e7009(&curve, range, ends, &error);
    const zjhost::GlobalBlock& savcrv = *zjhost::block("savcrv");
    double local[3];
    double matrix[9];
    // e7009 leaves its result in savcrv: the reals at 8, 16 and 24 are the local centre, the nine
    // from 40 to 104 the matrix that h100 applies to it. The real at 32 between them is not needed
    // here.
    for (std::size_t k = 0; k < 3; ++k) local[k] = savcrv.get_real(8 * (k + 1));
    for (std::size_t k = 0; k < 9; ++k) matrix[k] = savcrv.get_real(8 * (k + 5));
    h100(matrix, local, centre);
  }
  // The centre and the curve have no place among the arguments of ANN_DRFPT_create, so they are
  // put into tniopg before the call.
  zjhost::GlobalBlock& tniopg = *zjhost::block("tniopg");
  tniopg.set_int(kPointInt76, 1);
  tniopg.set_int(kPointInt80, 8);
  tniopg.set_tag(kPointCurve, curve);
  tniopg.set_int(kPointInt68, 0);
  tniopg.set_real(kPointReals, 0.0);
  tniopg.set_real(kPointReals + 8, 0.0);
  for (std::size_t k = 0; k < 3; ++k) tniopg.set_real(kPointCentre + 8 * k, centre[k]);
  for (std::size_t k = 0; k < 3; ++k) tniopg.set_real(kPointRest + 8 * k, 0.0);
  tag_t point = NULL_TAG;
  ANN_DRFPT_create(2, 0, 8, 0.0, 0.0, &point);
  if (count_of(e, kFaent) > 0) {
    int c = code(kFaent);
    int one = 1;
    rm310(&e, &c, &one);
  }
  RM_change_entity_class(e, Orv::Annot::LineCenterlineClassId, -1, nullptr);
  const int assoc_type = 1;
  const int assoc_modifier = 0;
  ann_add_assoc(&e, &point, &assoc_type, &assoc_modifier);
  if (count_of(e, kLines) == 0) return;

  int lines = code(kLines);
  int line = 1;
  const std::array<int, 2> items = line_items(e, 1);
  const int kind = items[0];
  const int attribute = items[1];
  // Keeps the kind in the low byte and sets the second byte to 1: 0x0203 becomes 0x0103.
  int word = (kind & 0xff) + 0x100;
  int item = 2;
  int one = 1;
  rm432(&e, &lines, &line, &item, &one, &word);

  tag_t made = NULL_TAG;
  ANN_SUBENT_line_create(e, kind, 0, 1, &made);
  tag_t old_sub = entity_link_of(e, kLines, 1);
  std::vector<int> copied;
  if (old_sub != NULL_TAG) {
    const int n = count_of(old_sub, kSegments);
    int segments = code(kSegments);
    double direction[3] = {0.0, 0.0, 0.0};
    const int mode = 1;
    // Segment 1 is always copied and sets the direction; a later one follows only if both its ends
    // pass h272b against it. Nothing is removed during the loop, so s and n stay valid.
    for (int s = 1; s <= n; ++s) {
      const Segment v = segment_of(old_sub, s);
      if (s == 1) {
        h272a(v.data(), v.data() + 2, direction);
      } else if (!h272b(direction, v.data(), &mode) || !h272b(direction, v.data() + 2, &mode)) {
        continue;
      }
      int record = 0;
      rm206(&made, &segments, &record);
      int first_item = 1;
      int four = 4;
      rm433(&made, &segments, &record, &first_item, &four, v.data());
      copied.push_back(s);
    }
    // Removes from the highest number down, because a removal shifts the segments behind it: with
    // 1 and 3 copied, dropping 1 first would turn 3 into 2.
    for (auto it = copied.rbegin(); it != copied.rend(); ++it) {
      int s = *it;
      rm311(&old_sub, &segments, &s);
    }
  }
  int partner = 0;
  int added = 0;
  rm208(&e, &lines, &partner, &made, &added);
  // The added record keeps the kind under a second byte of 0x65, so kind 3 gives 0x6503. item is
  // still 2, which puts the word and the attribute into items 2 and 3.
  const int words[2] = {(kind & 0xff) + 0x6500, attribute};
  int two = 2;
  rm432(&e, &lines, &added, &item, &two, words);
}

void ann_mark_v9_solid_link(const tag_t* entity, int index, tag_t link) {
  if (link == NULL_TAG || RM_ask_entity_type(link) != kSolidType || RM_ask_entity_subtype(link) != kSolidSubtype)
    return;
  if (ES_solid_ask_kernix_tag(link) != 0) return;
  tag_t e = *entity;
  int c = code(kFaent);
  int partner = code(kFaentBack);
  int one = 1;
  const tag_t none = NULL_TAG;
  // The record gets a null tag as its link instead of being deleted, so a caller that counted the
  // records beforehand can go on by number.
  rm417(&e, &c, &partner, &index, &one, &none);
}

namespace {

void mark_solid_links() {
  for (int type : {RM_TYPE_DRAFTING_AID, RM_TYPE_DIMENSION}) {
    for (tag_t e : entities_of_type(type)) {
      // A draft point is reached through the entity that links to it, one level down, and is
      // therefore passed over as a holder.
      if (ANN_DRFPT_is_draft_point(e)) continue;
      const int n = count_of(e, kFaent);
      for (int k = 1; k <= n; ++k) {
        const tag_t link = entity_link_of(e, kFaent, k);
        if (link == NULL_TAG) continue;
        if (!ANN_DRFPT_is_draft_point(link)) {
          ann_mark_v9_solid_link(&e, k, link);
          continue;
        }
        const int m = count_of(link, kFaent);
        for (int j = 1; j <= m; ++j) ann_mark_v9_solid_link(&link, j, entity_link_of(link, kFaent, j));
      }
    }
  }
}

void split_old_link_records() {
  const int type = RM_TYPE_DRAFTING_AID;
  tag_t e = NULL_TAG;
  // e is both the current entity and the cursor of es0064, so it must still hold the same tag when
  // the loop comes round.
  while (es0064(&type, &e) != NULL_TAG) {
    const int subtype = RM_ask_entity_subtype(e);
    int new_code = 0;
    int partner = 0;
    if (subtype >= 2 && subtype <= 5) {
      new_code = 0x14035323;
      partner = 0x34015321;
    } else if (subtype == 6) {
      new_code = 0x14035303;
      partner = 0x34015301;
    } else {
      continue;
    }
    int old_code = kOldLink;
    int n = 0;
    rm503(&e, &old_code, &n);
    // Every pass takes record 1, since removing it at the end moves the next old one up; a running
    // index would skip every second record. The new record is complete before the old one goes.
    for (int k = 0; k < n; ++k) {
      int record = 1;
      tag_t link = NULL_TAG;
      rm424(&e, &old_code, &record, &link);
      std::array<int, 2> items{};
      int item = 2;
      int two = 2;
      rm422(&e, &old_code, &record, &item, &two, items.data());
      int added = 0;
      rm208(&e, &new_code, &partner, &link, &added);
      rm432(&e, &new_code, &added, &item, &two, items.data());
      rm310(&e, &old_code, &record);
    }
  }
}

}  // namespace

void ann_convert_v9_solid_links() {
  varnel::StorageMark mark;
  try {
    mark_solid_links();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_convert_v9_link_records() {
  varnel::StorageMark mark;
  try {
    split_old_link_records();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
