// V11 associativity records: the old link records of dimensions, drafting aids,
// draft points, section lines and their segments become associativity records that
// name the linked entity through a back-link and say whether the link is broken.
// Draft points whose links broke are freed from the entities that shared them, and
// the part gets its annotation retain parameters when it has none.
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/record_access.h"
#include "drafting/tag_set.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Turns each old link record into a [1726] record holding two carried-over words, the old link's
// position and a broken flag, then deletes the old record. Dimensions are converted first and
// drafting aids second; draft points that already had associativity records and show an empty link
// are gathered in a tag set on the way. Only after both cycles are the owners of those points cut
// loose, because that step looks for the owners' new records. The retain parameters come last.
// Section lines and their segments use the same conversion through an entry of their own, and
// their links are not marked broken.
constexpr const char* kSourceFile = "varnel/no/ind/ann_pc_v11_assoc";

// Record-code indexes.
enum : int {
  kRetainInts = 4,
  kLinks = 38,
  kKeepAsleep = 986,
  kCrosshatchLinks = 1328,
  kAidLinks = 1330,
  kKeepAsleepToo = 1352,
  kSegments = 1358,
  kAssoc = 1726,
  kAssocBack = 1727,
};

constexpr int kDraftPointSubtype = 37;
constexpr int kRetainType = 53;
constexpr int kRetainSubtype = 40;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;
using varnel::drafting::TagSetOwner;

// The old link code of a drafting aid, by subtype (0 for subtypes that keep their
// old links).
struct AidLinkCode {
  int first, last, index;
};
// The ranges are inclusive and do not overlap, so the order of the rows does not matter: subtype
// 15 gives kAidLinks, 12 gives kCrosshatchLinks, and 7 matches no row and gives 0.
constexpr AidLinkCode kAidLinkCodes[] = {
    {2, 4, kAidLinks},   {13, 17, kAidLinks},      {6, 6, kCrosshatchLinks},
    {11, 12, kCrosshatchLinks}, {8, 8, kLinks}, {18, 20, kLinks},
    {kDraftPointSubtype, kDraftPointSubtype, kLinks},
};

int aid_link_index(int subtype) {
  for (const AidLinkCode& c : kAidLinkCodes)
    if (subtype >= c.first && subtype <= c.last) return c.index;
  return 0;
}

// Drafting-aid subtypes whose links never break.
constexpr int kUnbreakableAids[] = {2, 3, 4, kDraftPointSubtype};

// The customer defaults of the retain parameters, in the order of their [4] record.
struct RetainDefault {
  const char* name;
  int kind;
};
// The row number is the position in the stored record, so reordering the rows would store the
// values under the wrong meaning.
constexpr RetainDefault kRetainDefaults[] = {
    {"Drafting_retainAnnotationObjects", CD_KIND_INT},
    {"Drafting_retainColor", CD_KIND_COLOUR},
    {"Drafting_retainFont", CD_KIND_INT},
    {"Drafting_retainWidth", CD_KIND_INT},
};

bool is_sketch_or_rpo(tag_t dimension) {
  return DIM_is_rpo_dimension(dimension) || DIM_is_sketch_dimension(dimension);
}

// Items 2 to 5 of [1726] record `record` of the owner.
void write_assoc_items(tag_t owner, int record, const int items[4]) {
  int c = code(kAssoc);
  int first = 2;
  int four = 4;
  rm432(&owner, &c, &record, &first, &four, items);
}

// Sketch and RPO dimensions keep their links whole. Types other than dimensions and drafting aids
// answer false, which covers the 202 and 200 passed for section lines and segments.
bool ann_link_can_break(tag_t owner, int type, int subtype) {
  if (type == RM_TYPE_DIMENSION) return !is_sketch_or_rpo(owner);
  if (type != RM_TYPE_DRAFTING_AID) return false;
  for (int s : kUnbreakableAids)
    if (s == subtype) return false;
  return true;
}

void ann_pc_v11_convert_links(tag_t owner, int owner_type, int owner_subtype, int old_index) {
  int old_code = code(old_index);
  int n = count_of(owner, old_index);
  int assoc = code(kAssoc);
  int back = code(kAssocBack);
  const bool can_break = n > 0 && ann_link_can_break(owner, owner_type, owner_subtype);
  for (int e = 1; e <= n; ++e) {
    tag_t t = entity_link_of(owner, old_index, e);
    int words[2] = {0, 0};
    int first = 2;
    int two = 2;
    rm422(&owner, &old_code, &e, &first, &two, words);
    int record = 0;
    // The call returns the number of the new record, which need not equal e when the owner already
    // has [1726] records; hence the old position is kept separately in the items.
    rm208(&owner, &assoc, &back, &t, &record);
    // A target already logged for deletion counts as lost, like a null one. A broken third link is
    // written as 0, 0, 3, 1; a whole one with words 7 and 2 as 7, 2, 3, 0.
    const bool broken = can_break && (t == NULL_TAG || UPDATE_is_entity_logged_to_delete(t));
    const int items[4] = {broken ? 0 : words[0], broken ? 0 : words[1], e, broken ? 1 : 0};
    write_assoc_items(owner, record, items);
  }
  // Deletion waits until all records have been read by number, and runs backwards so the remaining
  // numbers stay valid.
  for (int e = n; e >= 1; --e) rm312(&owner, &old_code, &e);
}

// Callers use this only on an entity that is asleep. After waking it, each link to something still
// asleep gets its broken flag (item 5) set, and a sleeping draft point at the other end is
// condemned.
void ann_pc_v11_wake_entity(tag_t entity) {
  RM_set_sleep_state(entity, false);
  ES_write_blank_status(entity, 1);
  int n = count_of(entity, kAssoc);
  int c = code(kAssoc);
  for (int i = 1; i <= n; ++i) {
    tag_t linked = entity_link_of(entity, kAssoc, i);
    if (linked == NULL_TAG || !RM_ask_sleep_state(linked)) continue;
    int item = 5;
    int one = 1;
    int broken = 1;
    rm432(&entity, &c, &i, &item, &one, &broken);
    if (ANN_DRFPT_is_draft_point(linked)) RM_condemn_entity(linked);
  }
}

void ann_pc_v11_convert_dim_links(tag_t dimension) {
  int subtype = RM_ask_entity_subtype(dimension);
  if (subtype == 13 || subtype == 14) {
    // Ordinate dimensions: only the middle link of three becomes an associativity.
    if (count_of(dimension, kLinks) == 3) {
      int old_code = code(kLinks);
      int second = 2;
      tag_t t = entity_link_of(dimension, kLinks, second);
      int words[2] = {0, 0};
      int first = 2;
      int two = 2;
      rm422(&dimension, &old_code, &second, &first, &two, words);
      int assoc = code(kAssoc);
      int back = code(kAssocBack);
      int record = 0;
      rm208(&dimension, &assoc, &back, &t, &record);
      // It is the only associativity made here, so it gets position 1 although it was link 2, and
      // it is not marked broken. The outer two links stay in their old records.
      const int items[4] = {words[0], words[1], 1, 0};
      write_assoc_items(dimension, record, items);
      rm311(&dimension, &old_code, &second);
    }
  } else {
    ann_pc_v11_convert_links(dimension, RM_TYPE_DIMENSION, subtype, kLinks);
  }
  // A record of either code keeps a sleeping dimension asleep; it is woken only when both are
  // absent.
  if (count_of(dimension, kKeepAsleep) == 0 && count_of(dimension, kKeepAsleepToo) == 0 &&
      RM_ask_sleep_state(dimension))
    ann_pc_v11_wake_entity(dimension);
}

void ann_pc_v11_collect_broken_draft_point(tag_t point, Orv::OM::TagSet* set) {
  if (MACH__checking_level != 0) {
    if (RM_ask_entity_type(point) != RM_TYPE_DRAFTING_AID)
      ERROR_assertion_failed(kSourceFile, __LINE__, "RM_ask_entity_type (draft_pt) == RM_drafting_entity_type");
    if (RM_ask_entity_subtype(point) != kDraftPointSubtype)
      ERROR_assertion_failed(kSourceFile, __LINE__,
                             "RM_ask_entity_subtype (draft_pt) == RM_draft_point_subtype");
  }
  int n = count_of(point, kAssoc);
  // One empty link is enough, so the point is inserted once and the search ends.
  for (int i = 1; i <= n; ++i) {
    if (link_of(point, kAssoc, i) != NULL_TAG) continue;
    OM_insert_into_tag_set(set, point);
    return;
  }
}

void ann_pc_v11_convert_aid_links(tag_t aid, Orv::OM::TagSet* set) {
  int subtype = RM_ask_entity_subtype(aid);
  int index = aid_link_index(subtype);
  if (subtype == kDraftPointSubtype) {
    // Must be read before the conversion, which adds [1726] records itself; asked afterwards, any
    // point with old links would seem to have had associativity already.
    const bool had_assoc = count_of(aid, kAssoc) > 0;
    ann_pc_v11_convert_links(aid, RM_TYPE_DRAFTING_AID, subtype, index);
    if (had_assoc) ann_pc_v11_collect_broken_draft_point(aid, set);
  } else if (index != 0) {
    ann_pc_v11_convert_links(aid, RM_TYPE_DRAFTING_AID, subtype, index);
  }
  if (subtype == kDraftPointSubtype && RM_ask_sleep_state(aid)) ann_pc_v11_wake_entity(aid);
}

void ann_pc_v11_clear_shared_draft_points(int count, const tag_t* points) {
  int assoc = code(kAssoc);
  int back = code(kAssocBack);
  for (int p = 0; p < count; ++p) {
    tag_t d = points[p];
    if (count_of(d, kAssocBack) == 0) continue;
    // Only the first back-link is followed, so at most one owner is cut loose per point.
    tag_t o = entity_link_of(d, kAssocBack, 1);
    if (o == NULL_TAG) continue;
    int type = 0;
    int subtype = 0;
    RM_ask_entity_type_and_subtype(o, &type, &subtype);
    // Among drafting aids only subtypes 19 and 20 qualify; an owner of another type qualifies
    // unless it is a sketch or RPO dimension.
    const bool shared = type == RM_TYPE_DRAFTING_AID ? subtype == 19 || subtype == 20 : !is_sketch_or_rpo(o);
    if (!shared) continue;
    // The owner may no longer name the point (nothing to free then).
    int n = count_of(o, kAssoc);
    for (int j = 1; j <= n; ++j) {
      if (link_of(o, kAssoc, j) != d) continue;
      int item = 5;
      int one = 1;
      int broken = 1;
      // The flag is set and then the link itself is emptied, so the owner's record survives,
      // marked broken, but no longer names the point. The break limits this to the first matching
      // record.
      rm432(&o, &assoc, &j, &item, &one, &broken);
      tag_t none = NULL_TAG;
      rm434(&o, &assoc, &back, &j, &none);
      break;
    }
  }
}

void ann_pc_v11_create_retain_parameters() {
  tag_t part = CONTEXT_ask_work_part();
  // An existing parameter entity is left as it is, so a repeated run neither adds a second one nor
  // resets its values.
  if (ES_cycle_entities_by_subtype(part, kRetainType, kRetainSubtype, NULL_TAG) != NULL_TAG) return;
  tag_t entity = ES_create_gde_in_part(part, kRetainType, kRetainSubtype, ANNOT_retain_parameterClassId);
  int values[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) cdUIgetDefault(kRetainDefaults[i].name, kRetainDefaults[i].kind, 0, &values[i]);
  int c = code(kRetainInts);
  int record = 0;
  // The call supplies the number of the new record, which the write below needs.
  rm206(&entity, &c, &record);
  int first = 1;
  int four = 4;
  rm432(&entity, &c, &record, &first, &four, values);
}

}  // namespace

void ann_pc_v11_convert_assoc_records() {
  varnel::StorageMark mark;
  try {
    int type = RM_TYPE_DIMENSION;
    int state = 0;
    tag_t dim = NULL_TAG;
    for (rm610(&type, &dim, &state); dim != NULL_TAG; rm611(&dim, &state))
      if (!OCC_is_occurrence(dim)) ann_pc_v11_convert_dim_links(dim);
    TagSetOwner set;
    type = RM_TYPE_DRAFTING_AID;
    tag_t aid = NULL_TAG;
    for (rm610(&type, &aid, &state); aid != NULL_TAG; rm611(&aid, &state))
      if (!OCC_is_occurrence(aid)) ann_pc_v11_convert_aid_links(aid, set.get());
    // Clearing has to wait for the end of the cycle: an owner of subtype 19 or 20 visited after
    // its draft point would not yet have the [1726] record that the clearing searches for.
    varnel::HostArray<tag_t> points = set.flatten_and_delete();
    if (points.count() > 0) ann_pc_v11_clear_shared_draft_points(points.count(), points.get());
    points.reset();
    ann_pc_v11_create_retain_parameters();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_pc_v11_convert_section_line_links(tag_t line) {
  if (count_of(line, kLinks) > 0) ann_pc_v11_convert_links(line, 202, 0, kLinks);
  int n = count_of(line, kSegments);
  std::vector<tag_t> segments;
  segments.reserve(static_cast<std::size_t>(n));
  // Null segments are collected too and skipped in the loop below; the segment tags are all read
  // before any segment is converted.
  for (int i = 1; i <= n; ++i) segments.push_back(entity_link_of(line, kSegments, i));
  for (tag_t segment : segments)
    if (segment != NULL_TAG) ann_pc_v11_convert_links(segment, 200, 0, kLinks);
}
