// V9 drafting conversion driver: every drafting aid and dimension of a part of
// version 14 or below rewritten into the V10 record layout, subtype by subtype, the
// part's drafting-parameter entity applied and its ordinate dimensions converted.
#include <algorithm>
#include <array>
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/ann_v9.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/views.h"
#include "zjhost/system.h"

namespace {

// Runs the V9 to V10 pass over the work part: drafting aids first, then dimensions, then the
// drafting-parameter entity, and last the ordinate dimensions, which need the origin table open
// around them. An aid goes through the steps listed for its subtype, a dimension through a fixed
// sequence with tests on the subtype. Many steps first look for a record code and leave the entity
// alone without it. The entity lists are copied before they are walked, because the conversion
// itself adds entities. The entry point stamps an exception from any step and passes it on.
constexpr const char* kSourceFile = "varnel/no/ind/ann_v9_convert";

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_or_null;
using varnel::drafting::link_of;

// Indexes for code(), count_of and link_of, not record codes. The large constants below are codes
// themselves and go through literal_count; exchanging the two kinds would ask for a different
// record.
enum : int { kLinkRecords = 6, kFaent = 38, kArcObjects = 34, kLineObjects = 44, kArrowObjects = 1116,
             kDimensionCfw = 1184 };
constexpr int kAidFlags = 738018;
constexpr int kFaentWalked = 0x28013da1;
constexpr int kOldDimensionLink = 0x4030263;
constexpr int kOldDimensionBackLink = 0x24010261;
constexpr int kDraftPointData = 65600;
constexpr int kOldDimensionParms = 5457410;
constexpr int kNewDimensionParms = 5788962;
constexpr std::size_t kAcomFlags = 4940;
// Together 248: a flag word of 255 becomes 7, and bits outside the mask stay as they are.
constexpr int kAcomClearedBits = 8 | 16 | 32 | 64 | 128;
constexpr int kParameterEntityType = 53;
constexpr int kParameterEntitySubtype = 16;
constexpr int kDraftPointSubtype = 37;
constexpr int kOrdinateHorizontal = 13;
constexpr int kOrdinateVertical = 14;
constexpr int kCfwMarker = 9;  // item 2 of a [44] record that asks for the default colour-font-width

// The steps of a drafting aid's subtype, in order.
enum class AidStep { Parms, Cfw, ArrowSides, LineSides, ArcTypes, Centerline, Crosshatch, WriteFont, DraftPoint };
struct AidSteps {
  int subtype;
  std::vector<AidStep> steps;
};
// The steps run in the order listed. Subtype 9 writes its font before Parms, because Parms stores
// the font that es011 returns in the new record. A subtype without a row still gets the flag and
// text steps of ann_convert_v9_drafting_aid.
const std::vector<AidSteps>& aid_steps() {
  using S = AidStep;
  static const std::vector<AidSteps> table = {
      {1, {S::Parms, S::Cfw, S::LineSides}},
      {2, {S::Parms, S::Cfw, S::ArrowSides, S::LineSides}},
      {3, {S::Parms, S::Cfw, S::ArrowSides, S::LineSides}},
      {4, {S::Parms, S::Cfw, S::ArrowSides, S::LineSides, S::ArcTypes}},
      {5, {S::Parms, S::Centerline, S::ArcTypes}},
      {6, {S::Crosshatch}},
      {7, {S::ArcTypes}},
      {8, {S::Parms, S::ArcTypes}},
      {9, {S::WriteFont, S::Parms}},
      {10, {S::Parms}},
      {kDraftPointSubtype, {S::DraftPoint}},
  };
  return table;
}
constexpr int kOldArcs = 0x4c0f0223;
constexpr int kOldLines = 0x4c0302c3;
constexpr int kArrowheads = 1787330;
constexpr int kAidCfw = 608704;

int literal_count(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}
// Item `item` of record 1 of the code.
int first_record_int(tag_t entity, int c, int item) {
  int record = 1;
  int one = 1;
  int value = 0;
  rm422(&entity, &c, &record, &item, &one, &value);
  return value;
}

}  // namespace

void ANN_count_faent_records(const tag_t* entity, int* count) {
  *count = 0;
  if (entity == nullptr || *entity == NULL_TAG) return;
  *count = count_of(*entity, kFaent);
}

void ANN_remove_faent_record(const tag_t* entity, int index) {
  if (entity == nullptr || *entity == NULL_TAG) return;
  int n = 0;
  ANN_count_faent_records(entity, &n);
  // Tested against the present count, so an index left over from before another removal is ignored
  // instead of reaching rm311.
  if (index < 1 || index > n) return;
  tag_t e = *entity;
  int c = code(kFaent);
  rm311(&e, &c, &index);
}

// Item 2 of each arc record gets a value chosen by entity type and subtype. Among aids, subtype 4
// gets 5, subtypes 5, 8 and 13 to 17 get 4, and others get 6. The entity type must be asked first,
// as the numbers overlap: subtype 5 gives 4 on an aid but 6 on a dimension.
void ann_set_v9_arc_types(const tag_t* entity) {
  tag_t e = *entity;
  int c = kOldArcs;
  const int n = literal_count(e, c);
  if (n == 0) return;
  const bool dimension = RM_ask_entity_type(e) == RM_TYPE_DIMENSION;
  const int s = RM_ask_entity_subtype(e);
  for (int r = 1; r <= n; ++r) {
    int value = ANN_ARC_ask_type_and_sequence_number(e, r);
    if (!dimension) {
      value = s == 4 ? 5 : (s == 5 || s == 8 || (s >= 13 && s <= 17)) ? 4 : 6;
    } else if (s >= 6 && s <= 8) {
      // Dimensions 6 to 8 are the one case that keeps part of the old word: the 8 bits from bit 0
      // become 4, the 8 bits from bit 8 become 1, and the rest stays. The other cases replace the
      // whole word.
      int first = 0;
      int width = 8;
      int four = 4;
      mbtin(&value, &first, &width, &four);
      first = 8;
      int one = 1;
      mbtin(&value, &first, &width, &one);
    } else {
      value = s == 9 ? 3 : 6;
    }
    int item = 2;
    int one = 1;
    rm432(&e, &c, &r, &item, &one, &value);
  }
}

// Builds three triples of colour, font and width, with font 1 and the entity's width plus one as
// defaults. An aid that already has the record keeps it, so a second call does no harm to widths
// set before.
void ann_set_v9_aid_cfw(const tag_t* entity) {
  tag_t e = *entity;
  if (literal_count(e, kAidCfw) > 0) return;
  int colour = 0;
  int font = 0;
  int width = 0;
  es011(&e, &colour, &font, &width);
  std::array<int, 9> triples{};
  for (int t = 0; t < 3; ++t) {
    triples[static_cast<std::size_t>(3 * t)] = colour;
    triples[static_cast<std::size_t>(3 * t + 1)] = 1;
    triples[static_cast<std::size_t>(3 * t + 2)] = width + 1;
  }
  if (literal_count(e, kArrowheads) > 0) triples[8] = first_record_int(e, kArrowheads, 2);
  if (literal_count(e, kOldLines) > 0) triples[2] = triples[5] = first_record_int(e, kOldLines, 3);
  if (literal_count(e, kOldArcs) > 0) triples[5] = first_record_int(e, kOldArcs, 3);
  DRF_AID_set_cfw(e, triples.data());
}

namespace {

// Zeroes item 2 of the first flag record and writes items 1 and 3 back as read. Subtype 4 is
// exempt and keeps its flag.
void ann_clear_v9_aid_flag(tag_t aid, int subtype) {
  int c = kAidFlags;
  if (subtype == 4 || literal_count(aid, c) == 0) return;
  std::array<int, 3> items{};
  int record = 1;
  int item = 1;
  int three = 3;
  rm422(&aid, &c, &record, &item, &three, items.data());
  if (items[1] == 0) return;
  items[1] = 0;
  rm432(&aid, &c, &record, &item, &three, items.data());
}

// Sets element 1 to 0 and element 2 to 1, but just on a draft point without dimension links and
// associations.
void ann_reset_v9_draft_point(tag_t point) {
  if (!ANN_DRFPT_is_draft_point(point) || literal_count(point, kOldDimensionLink) > 0 ||
      ANN_ASSOC_ask_num_assoc(point) != 0)
    return;
  int c = kDraftPointData;
  // Positions count the code's elements over its records (an empty record is one open
  // element). A position the point does not hold yet is appended as a record of its
  // own: the record manager takes no write past the end of the elements.
  const int records = literal_count(point, c);
  // With one record of one element this is 1, so position 1 is overwritten and position 2
  // appended. Without records both are appended, 0 first.
  int present = 0;
  for (int r = 1; r <= records; ++r) present += std::max(1, RM_ask_record_length(point, c, r));
  int one = 1;
  for (int position = 1; position <= 2; ++position) {
    const int value = position - 1;
    if (position <= present)
      rm412(&point, &c, &position, &one, &value);
    else
      rm202(&point, &c, &one, &value);
  }
}

// The old record has 31 ints and then 13 reals from item 32. The new one has one more of each: 32
// ints, then 14 reals from item 33.
void ann_convert_v9_dimension_parms(tag_t dimension, int subtype) {
  int old_code = kOldDimensionParms;
  if (dimension == NULL_TAG || literal_count(dimension, old_code) == 0) return;
  std::array<int, 32> ints{};
  std::array<double, 14> reals{};
  int record = 1;
  int item = 1;
  int count = 31;
  rm422(&dimension, &old_code, &record, &item, &count, ints.data());
  item = 32;
  count = 13;
  rm423(&dimension, &old_code, &record, &item, &count, reals.data());
  // Array places are one below the item numbers, so these are items 25 and 32, the second being
  // the added int.
  ints[24] = 2;
  ints[31] = 0;
  if (subtype == 10 || subtype == 12) ints[20] = 4;
  // Item 30 follows from item 23 here: 2 gives 1 and 3 gives 2. With another value item 30 stays
  // as it was read.
  if (subtype == 9) {
    if (ints[22] == 2) ints[29] = 1;
    else if (ints[22] == 3) ints[29] = 2;
  }
  // The added fourteenth real, which ends up at item 46.
  reals[13] = 1.0;
  int new_code = kNewDimensionParms;
  int added = 0;
  rm206(&dimension, &new_code, &added);
  item = 1;
  count = 32;
  rm432(&dimension, &new_code, &added, &item, &count, ints.data());
  item = 33;
  count = 14;
  rm433(&dimension, &new_code, &added, &item, &count, reals.data());
  int first = 1;
  int one = 1;
  rm222(&dimension, &old_code, &first, &one);
}

// Fills up to two link records, so that the loop below can read records 1 and 2 without testing
// the count. A filler has a null tag and zeros in items 2 and 3. A third link, if present, is not
// looked at.
void ann_fix_v9_dimension_links(tag_t dimension, int subtype) {
  es__ftn_reject_occurrence(&dimension);
  int c = kOldDimensionLink;
  int partner = kOldDimensionBackLink;
  while (literal_count(dimension, c) < 2) {
    const tag_t none = NULL_TAG;
    int added = 0;
    rm208(&dimension, &c, &partner, &none, &added);
    const int zeros[2] = {0, 0};
    int item = 2;
    int two = 2;
    rm432(&dimension, &c, &added, &item, &two, zeros);
  }
  // Subtypes 6 and 7 need the two records to exist but not the values written below.
  if (subtype == 6 || subtype == 7) return;
  for (int r = 1; r <= 2; ++r) {
    tag_t linked = NULL_TAG;
    rm424(&dimension, &c, &r, &linked);
    linked = entity_or_null(linked);
    // The null test has to come first, because fillers made above reach this point without an
    // entity whose type could be asked.
    if (linked == NULL_TAG || RM_ask_entity_type(linked) != RM_TYPE_DRAFTING_AID ||
        RM_ask_entity_subtype(linked) != 13)
      continue;
    const int values[2] = {9, 1};
    int item = 2;
    int two = 2;
    rm432(&dimension, &c, &r, &item, &two, values);
  }
}

// Removes the condemned dimension's link records ([6]) that name itself.
void drop_self_links(tag_t dimension) {
  int c = code(kLinkRecords);
  for (int r = count_of(dimension, kLinkRecords); r >= 1; --r)
    if (link_of(dimension, kLinkRecords, r) == dimension) rm311(&dimension, &c, &r);
}

// Returns a copy, so entities made while the caller walks it neither disturb the loop nor get
// visited. The copy is built before held goes out of scope, and a null array gives an empty list.
std::vector<tag_t> all_of_type(tag_t rm_part, int type) {
  int n = 0;
  tag_t* all = nullptr;
  RM_ask_all_entities_by_type(rm_part, type, &n, &all);
  varnel::HostArray<tag_t> held(all, n);
  return std::vector<tag_t>(all, all + (all == nullptr ? 0 : n));
}

void convert_part() {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  zjhost::GlobalBlock& acom = *zjhost::block("acom");
  acom.set_int(kAcomFlags, acom.get_int(kAcomFlags) & ~kAcomClearedBits);

  for (tag_t aid : all_of_type(rm_part, RM_TYPE_DRAFTING_AID)) ann_convert_v9_drafting_aid(&aid, RM_ask_entity_subtype(aid));

  const std::vector<tag_t> dimensions = all_of_type(rm_part, RM_TYPE_DIMENSION);
  // The sleeping bit is masked out first, so a condemned dimension is recognised whether or not it
  // is sleeping.
  auto condemned = [](tag_t d) { return (RM_ask_entity_state(d) & ~RM_STATE_SLEEPING) == RM_STATE_CONDEMNED; };
  for (tag_t d : dimensions) {
    if (condemned(d))
      drop_self_links(d);
    else
      ann_convert_v9_dimension(&d, RM_ask_entity_subtype(d));
  }

  int type = kParameterEntityType;
  int state = 0;
  tag_t entity = NULL_TAG;
  for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state))
    if (RM_ask_entity_subtype(entity) == kParameterEntitySubtype) {
      ann_apply_v9_drafting_parameter_entity(&entity);
      // The first entity of subtype 16 is the one applied. Leaving here also keeps rm611 from
      // stepping on from an entity that has just been logged for deletion.
      break;
    }

  if (dimensions.empty()) return;
  const int mode = 1;
  ann_open_ordinate_origin_table(&mode);
  // Set up directly after the opening, so that the table is closed when a conversion throws as
  // well as at the normal end.
  varnel::ModeGuard close([] { ann_close_ordinate_origin_table(); });
  for (tag_t d : dimensions) {
    const int subtype = RM_ask_entity_subtype(d);
    // The state is asked again instead of being remembered, since the first pass may have logged
    // dimensions for deletion.
    if ((subtype == kOrdinateHorizontal || subtype == kOrdinateVertical) && !condemned(d))
      ann_convert_v9_ordinate_dimension(&d);
  }
}

}  // namespace

void ann_convert_v9_drafting_aid(const tag_t* entity, int subtype) {
  tag_t aid = *entity;
  ann_clear_v9_aid_flag(aid, subtype);
  for (const AidSteps& row : aid_steps()) {
    if (row.subtype != subtype) continue;
    for (AidStep step : row.steps) {
      switch (step) {
        case AidStep::Parms: ann_rewrite_v9_aid_parms(&aid, subtype); break;
        case AidStep::Cfw: ann_set_v9_aid_cfw(&aid); break;
        case AidStep::ArrowSides: ann_set_v9_arrow_sides(&aid); break;
        case AidStep::LineSides: ann_set_v9_line_sides(&aid); break;
        case AidStep::ArcTypes: ann_set_v9_arc_types(&aid); break;
        case AidStep::Centerline: ann_convert_v9_centerline(&aid); break;
        case AidStep::Crosshatch: ann_convert_v9_crosshatch(&aid); break;
        case AidStep::WriteFont: ES_write_font(aid, 1); break;
        case AidStep::DraftPoint: ann_reset_v9_draft_point(aid); break;
      }
    }
    break;
  }
  ann_convert_v9_text_links(&aid);
  kc252d(&aid);
  // Aids that get past this switch are searched for a line object with the marker in item 2. One
  // hit is enough, as the record serves the whole aid. Subtype 1 has had its Cfw step by then, so
  // for it the call finds the record present.
  switch (subtype) {
    case 2: case 3: case 4: case 5: case 7: case kDraftPointSubtype:
      return;
    default:
      break;
  }
  int lines = code(kLineObjects);
  const int n = count_of(aid, kLineObjects);
  for (int r = 1; r <= n; ++r) {
    int item = 2;
    int one = 1;
    int value = 0;
    rm422(&aid, &lines, &r, &item, &one, &value);
    if (value == kCfwMarker) {
      ann_set_v9_aid_cfw(&aid);
      return;
    }
  }
}

// The parameter record goes first because the side steps at the end draw on the V10 dimension
// parameters. Colour, font and width are settled before the texts and sides are touched.
void ann_convert_v9_dimension(const tag_t* entity, int subtype) {
  tag_t d = *entity;
  ann_convert_v9_dimension_parms(d, subtype);
  int n = 0;
  ANN_count_faent_records(&d, &n);
  if (literal_count(d, kFaentWalked) > 0 && n > 0 && subtype < 13) {
    // From the last down, so that a removal moves no record still to be looked at.
    bool removed = false;
    for (int i = n; i >= 1; --i) {
      tag_t linked = NULL_TAG;
      ES_faent_read(d, i, &linked);
      if (linked != NULL_TAG) continue;
      ANN_remove_faent_record(&d, i);
      removed = true;
    }
    // One missing link is enough to give up the whole dimension: it is logged for deletion and the
    // remaining steps are skipped.
    if (removed) {
      UPDATE_log_entity_to_delete(d);
      return;
    }
  }
  if (count_of(d, kDimensionCfw) == 0 && subtype != 15) {
    int colour = 0;
    int font = 0;
    int width = 0;
    es011(&d, &colour, &font, &width);
    std::array<int, 18> triples{};
    for (std::size_t t = 0; t < 6; ++t) {
      triples[3 * t] = colour;
      triples[3 * t + 1] = 1;
      triples[3 * t + 2] = width + 1;
    }
    auto set_widths = [&](int index, int item, std::size_t from, std::size_t to) {
      if (count_of(d, index) == 0) return;
      const int w = first_record_int(d, code(index), item);
      for (std::size_t t = from; t <= to; ++t) triples[3 * t + 2] = w;
    };
    set_widths(kArrowObjects, 2, 4, 5);
    set_widths(kLineObjects, 3, 0, 3);
    set_widths(kArcObjects, 3, 2, 3);
    DIM__rewrite_DIMCFW_record(d, triples.data());
  }
  if ((subtype >= 1 && subtype <= 7) || subtype == 13 || subtype == 14) ann_fix_v9_dimension_links(d, subtype);
  ann_convert_v9_text_links(&d);
  kc252d(&d);
  ann_set_v9_arrow_sides(&d);
  ann_set_v9_line_sides(&d);
  ann_set_v9_arc_types(&d);
}

void ann_convert_drafting_v9_to_v10() {
  // Constructed outside the try block, so it still exists while the handler stamps the exception.
  varnel::StorageMark mark;
  try {
    convert_part();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
