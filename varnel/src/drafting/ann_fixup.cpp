// V10 drafting record fix-ups (parts up to version 19): duplicate records go, missing
// general-data and colour-font-width records are made, zero colours, fonts and widths
// take the customer defaults, orphan draft points, drawings without views and empty
// drafting-parameter entities are logged for deletion, and the part's arrowhead
// settings get their defaults. Also the old dimension parameter record into the
// dimension preference record.
#include <cmath>

#include "drafting/ann_convert.h"
#include "drafting/ann_old_data.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Walks the part's entities type by type and repairs their records, with ann_fixup_part as the
// driver and ann_fixup_entity choosing the routine for a type. Records are addressed by a table
// index that code() turns into a record code, and entities that must go are logged with
// UPDATE_log_entity_to_delete while the walk goes on. A dimension's old parameter record is
// converted just before its own fix-up, and the entity passes come before the two that fill the
// part's preference and arrowhead settings. Defaults for colours, fonts and widths come from the
// cdcom block, which the entity and preference passes share.
constexpr const char* kSourceFile = "varnel/no/ind/ann_fixup";

using varnel::drafting::code;
using varnel::drafting::count_of;

// Record-code indexes.
enum : int {
  // These are table indexes, not entity types: 42 here selects a record code, while kTypeGeneral
  // further down is entity type 42. They go through code() or count_of() before an rm routine sees
  // them.
  kGeneralData = 42,
  kPatternEntries = 88,
  kOldClassMark = 102,
  kAidCfw = 1180,
  kDimCfw = 1184,
  kNoteParameters = 1194,
  kTextBlocks = 1202,
  kXhatchString = 1218,
  kSubtype11Parameters = 1222,
  kOldDimParameters = 1362,
  kCenterline = 1364,
  kDimLengths = 1372,
  kIntersection = 1382,
  kType201Data = 1356,
  kType201Link = 1458,
  kHatchSections = 1461,
  kDimPreferences = 1576,
};

constexpr int kOldDimInts = 32;
constexpr int kOldDimReals = 14;
// Two more than the old dimension record holds, so a converted record ends its ints with two zeros
// and its reals start at item 35.
constexpr int kPreferenceInts = 34;

// Customer-default drafting values (cdcom) and the part's colour-font-width
// preferences (dmcfwp), by byte offset.
constexpr std::size_t kCdcomDefaultTriples = 840;  // int 210: six triples
constexpr std::size_t kCdcomDefaultColour = 936;   // int 234
constexpr std::size_t kCdcomFillDistanceFactor = 216;
constexpr std::size_t kCdcomArrowheadAngle = 224;  // radians
// Eighteen ints of 4 bytes, so bytes 128 to 199, matched word for word with the cdcom triples at
// bytes 840 to 911.
constexpr std::size_t kDmcfwpTriples = 128;        // int 32: six triples
constexpr std::size_t kDmcfwpColour = 224;         // int 56
constexpr std::size_t kAcomSymbolArrowFactor = 184;
constexpr std::size_t kAcomLengthUnit = 1040;
constexpr int kTripleWords = 18;
constexpr double kRadiansToDegrees = 57.29577951308235;
constexpr double kDegreesToRadians = 0.017453292519943295;

constexpr int kTypeView = 60;
constexpr int kTypeLayout = 61;
constexpr int kTypeDrawing = 62;
constexpr int kTypeGeneral = 42;
constexpr int kTypeParameters = 53;
constexpr int kTypeOldData = 201;
constexpr int kDraftingParameterSubtype = 16;

// Both ends count: 1 and 216 pass, while 0 and 217 send the callers to the default colour.
bool valid_colour(int colour) { return colour >= 1 && colour <= 216; }

// k counts words from 0 through all six triples: k = 7, the second word of the third triple, is
// read at byte 840 + 28 = 868.
int default_word(int k) { return zjhost::block("cdcom")->get_int(kCdcomDefaultTriples + 4 * static_cast<std::size_t>(k)); }
int default_colour() { return zjhost::block("cdcom")->get_int(kCdcomDefaultColour); }

// Deletes records 2 .. n of the code (n > 1).
void keep_first(tag_t entity, int index) {
  // With 4 records the run starts at 2 and is 3 long, which leaves record 1. With none or one
  // there is no run to delete, hence the early return.
  int n = count_of(entity, index);
  if (n <= 1) return;
  int c = code(index);
  int first = 2;
  int run = n - 1;
  rm222(&entity, &c, &first, &run);
}

// Deletes records n .. 2 one by one, from the last.
void keep_first_from_last(tag_t entity, int index) {
  int c = code(index);
  // Going down keeps the numbers of the records still to be deleted; going up, record 3 would
  // become record 2 after the first deletion.
  for (int r = count_of(entity, index); r >= 2; --r) rm311(&entity, &c, &r);
}

// Every zero int of record 1 of the code takes its default; written back.
template <int N, class Default>
void fill_zero_words(tag_t entity, int index, Default default_of) {
  // An entity without the record gets none made here. The record must hold at least N ints, since
  // N are read and all N are written back, changed or not.
  if (count_of(entity, index) == 0) return;
  int c = code(index);
  int record = 1;
  int item = 1;
  int n = N;
  int words[N];
  rm422(&entity, &c, &record, &item, &n, words);
  for (int k = 0; k < N; ++k)
    if (words[k] == 0) words[k] = default_of(k);
  rm432(&entity, &c, &record, &item, &n, words);
}

// Both the count from rm504 and the relationship count from rm517 must be 0. The number of codes
// comes back from the same call but is not tested, so it does not keep a point alive.
bool is_orphan_draft_point(tag_t point) {
  int uses = 0;
  rm504(&point, &uses);
  int codes = 0;
  int relationships = 0;
  rm517(&point, &codes, &relationships);
  return uses == 0 && relationships == 0;
}

void fixup_aid(tag_t aid) {
  const int subtype = RM_ask_entity_subtype(aid);
  // Draft points are aids of subtype 0 too: only an orphan one goes (below).
  const bool draft_point = ANN_DRFPT_is_draft_point(aid);
  // There is no return here, so an aid logged at this point still goes through the later steps of
  // this routine.
  if (subtype <= 0 && !draft_point) UPDATE_log_entity_to_delete(aid);
  // A note's colour-font-width records are put in order first, because ann_fixup_aid_cfw below
  // fills record 1 only and makes none.
  if (subtype == 1)
    ann_fixup_note(aid);
  else if (subtype == 6 || subtype == 11 || subtype == 12)
    ann_fixup_crosshatch_like(aid, subtype);
  else if (subtype == 13)
    ann_fixup_aid_colour(aid);
  // A draft point ends here whether it is kept or logged, so it gets neither the colour-font-width
  // defaults nor the removal of duplicate length records.
  if (draft_point) {
    if (is_orphan_draft_point(aid)) UPDATE_log_entity_to_delete(aid);
    return;
  }
  ann_fixup_aid_cfw(aid);
  keep_first(aid, kDimLengths);
}

void fixup_general(tag_t entity) {
  // Only a subtype 0 entity that carries the old class mark is moved, to the class its object
  // reports; a tag without an object leaves it as it was.
  if (RM_ask_entity_subtype(entity) != 0 || count_of(entity, kOldClassMark) == 0) return;
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(entity);
  if (object == nullptr) return;
  RM_change_entity_class(entity, object->GetClassId(), -1, nullptr);
}

void fixup_parameters(tag_t entity) {
  // Both tests must hold: subtype 16 and a condemned state that is set. The pattern entries are
  // then deleted from the last, before the entity is logged.
  if (RM_ask_entity_subtype(entity) != kDraftingParameterSubtype || !RM_ask_condemned_state(entity)) return;
  int c = code(kPatternEntries);
  for (int r = count_of(entity, kPatternEntries); r >= 1; --r) rm311(&entity, &c, &r);
  UPDATE_log_entity_to_delete(entity);
}

void fixup_layout(tag_t layout) {
  // Acts on a !DRAWING layout whose first view belongs to no drawing. The view leaves the layout
  // before it is logged, and one call looks at view 1 only.
  if (Orv::OM::UserObjectName::Get(layout) != "!DRAWING" || LAYOUT_ask_num_views_in_layout(layout) <= 0) return;
  const tag_t first = LAYOUT_ask_nth_view(layout, 1);
  if (DWG_ask_drawing_of_view(first) != NULL_TAG) return;
  LAYOUT_remove_nth_view(layout, 1);
  UPDATE_log_entity_to_delete(first);
}

void fixup_old_data(tag_t entity) {
  // The entity needs both its link and its data; with either one missing it is logged.
  if (count_of(entity, kType201Link) == 0 || count_of(entity, kType201Data) == 0) UPDATE_log_entity_to_delete(entity);
}

template <class Each>
void for_each_of_type(int type, bool occurrences, Each each) {
  // The cursor e starts at NULL_TAG, is moved on by es0064 and ends the loop when that answers
  // NULL_TAG. An occurrence that is not wanted is passed over without ending the walk.
  for (tag_t e = NULL_TAG; es0064(&type, &e) != NULL_TAG;)
    if (occurrences || !OCC_is_occurrence(e)) each(e);
}

void delete_drawings_without_views() {
  for_each_of_type(kTypeDrawing, true, [](tag_t drawing) {
    int count = 0;
    tag_t* views = nullptr;
    DWG_ask_all_views_of_drawing(drawing, &count, &views);
    // Owns the array the host handed out until the lambda ends; the decision itself uses the count
    // alone.
    varnel::HostArray<tag_t> owner(views);
    if (count == 0) UPDATE_log_entity_to_delete(drawing);
  });
}

void give_views_a_font() {
  for_each_of_type(kTypeView, true, [](tag_t view) {
    if (ES_ask_line_font(view) == 0) ES_write_font(view, 1);
  });
}

void fill_preference_defaults() {
  zjhost::GlobalBlock* dmcfwp = zjhost::block("dmcfwp");
  for (int k = 0; k < kTripleWords; ++k) {
    const std::size_t at = kDmcfwpTriples + 4 * static_cast<std::size_t>(k);
    if (dmcfwp->get_int(at) == 0) dmcfwp->set_int(at, default_word(k));
  }
  // The colour is tested by range, so 217 is replaced as well as 0, unlike the triples above,
  // where a non-zero word stays whatever it is.
  if (!valid_colour(dmcfwp->get_int(kDmcfwpColour))) dmcfwp->set_int(kDmcfwpColour, default_colour());
}

void fill_arrowhead_defaults() {
  const double t = EQ_ask_length_tolerance();
  // The size and distance defaults are stored as factors of this unit: a unit of 25.4 and a factor
  // of 0.1 give 2.54. The angle default needs no unit.
  const double unit = zjhost::block("acom")->get_real(kAcomLengthUnit);
  zjhost::GlobalBlock* cdcom = zjhost::block("cdcom");
  if (std::fabs(ANN_GBL_ask_symbol_arrow_size()) <= t)
    ANN_GBL_set_symbol_arrow_size(unit * zjhost::block("acom")->get_real(kAcomSymbolArrowFactor));
  // The fill distance is taken as it stands: a negative one is no distance and takes the default.
  if (ANN_GBL_ask_arrowhead_fill_distance() <= t)
    ANN_GBL_set_arrowhead_fill_distance(unit * cdcom->get_real(kCdcomFillDistanceFactor));
  // The part's angle is in degrees but is compared in radians, and the default goes the other way:
  // 0.5 radians is stored as about 28.65 degrees.
  if (std::fabs(ANN_GBL_ask_arrowhead_angle() * kDegreesToRadians) <= EQ_ask_number_tolerance())
    ANN_GBL_set_arrowhead_angle(cdcom->get_real(kCdcomArrowheadAngle) * kRadiansToDegrees);
}

}  // namespace

void ann_fixup_note(tag_t note) {
  if (count_of(note, kAidCfw) > 1)
    keep_first(note, kAidCfw);
  else if (count_of(note, kAidCfw) == 0)
    ann_set_v9_aid_cfw(&note);
  // Colours can be compared only when the note has both parameters and text; the colour of text 1
  // decides for the note.
  if (count_of(note, kNoteParameters) == 0 || count_of(note, kTextBlocks) == 0) return;
  int ints[6];
  double reals[4];
  ANN_NOTE_ask_parameters(note, ints, reals);
  const int colour = ANN_TEXT_ask_color(note, 1);
  if (ints[3] == colour) return;
  // The values were read above, before rm221 removes the parameter records; one record with the
  // text's colour in int 4 then takes their place.
  int c = code(kNoteParameters);
  rm221(&note, &c);
  ints[3] = colour;
  ANN_NOTE_add_parameter_record(note, ints, reals);
}

void ann_fixup_crosshatch_like(tag_t aid, int subtype) {
  keep_first_from_last(aid, kIntersection);
  // Only a subtype 6 aid with neither hatch sections nor general data comes in here. Its new
  // record gets int 1 = 1, items 2 to 5 = 0, 0, 1, 1 and items 18 to 20 = 0, and the aid is then
  // logged for deletion.
  if (subtype == 6 && count_of(aid, kHatchSections) == 0 && count_of(aid, kGeneralData) == 0) {
    int c = code(kGeneralData);
    int record = 0;
    // Answers the number of the new record in `record`, which the three writes below depend on.
    rm206(&aid, &c, &record);
    int item = 1;
    int one = 1;
    const int kind = 1;
    rm432(&aid, &c, &record, &item, &one, &kind);
    item = 2;
    int four = 4;
    const double placement[4] = {0.0, 0.0, 1.0, 1.0};
    rm433(&aid, &c, &record, &item, &four, placement);
    item = 18;
    int three = 3;
    const double zeros[3] = {0.0, 0.0, 0.0};
    rm433(&aid, &c, &record, &item, &three, zeros);
    UPDATE_log_entity_to_delete(aid);
  }
  if (subtype == 11) keep_first(aid, kSubtype11Parameters);
  if (subtype == 12) keep_first(aid, kXhatchString);
}

void ann_fixup_aid_colour(tag_t aid) {
  if (count_of(aid, kCenterline) == 0) return;
  int c = code(kCenterline);
  int record = 1;
  int item = 4;
  int one = 1;
  int colour = 0;
  rm422(&aid, &c, &record, &item, &one, &colour);
  // A colour in range leaves the record unwritten; otherwise item 4 alone is replaced.
  if (valid_colour(colour)) return;
  colour = default_colour();
  rm432(&aid, &c, &record, &item, &one, &colour);
}

// Words 0 to 8 map to default words 0, 1, 2, 6, 7, 8, 12, 13 and 14: k = 4, for example, gives 6 *
// 1 + 1 = 7.
void ann_fixup_aid_cfw(tag_t aid) {
  // Word c of the aid's triple g takes word c of default triple 2g.
  fill_zero_words<9>(aid, kAidCfw, [](int k) { return default_word(6 * (k / 3) + k % 3); });
}

void ann_fixup_dim_cfw(tag_t dimension) {
  fill_zero_words<kTripleWords>(dimension, kDimCfw, [](int k) { return default_word(k); });
}

void ann_fixup_entity(tag_t entity, int type) {
  switch (type) {
    case RM_TYPE_DRAFTING_AID:
      fixup_aid(entity);
      break;
    case RM_TYPE_DIMENSION:
      ann_fixup_dim_cfw(entity);
      keep_first(entity, kDimLengths);
      break;
    case kTypeGeneral:
      fixup_general(entity);
      break;
    case kTypeParameters:
      fixup_parameters(entity);
      break;
    case kTypeLayout:
      fixup_layout(entity);
      break;
    case kTypeOldData:
      fixup_old_data(entity);
      break;
    default:
      break;
  }
}

void ann_convert_dimension_parm_record(unsigned dimension) {
  tag_t dim = dimension;
  try {
    // A dimension without the old record is left alone, so a second call after a conversion
    // changes nothing.
    if (count_of(dim, kOldDimParameters) == 0) return;
    int old_code = code(kOldDimParameters);
    int record = 1;
    int item = 1;
    int n = kOldDimInts;
    // Sized for the new record and zeroed, so the 32 old ints fill the front and ints 33 and 34
    // are written as 0.
    int ints[kPreferenceInts] = {};
    rm422(&dim, &old_code, &record, &item, &n, ints);
    double reals[kOldDimReals];
    // Items are numbered through ints and reals together: the 14 reals sit at 33 to 46 in the old
    // record and at 35 to 48 in the new one.
    item = kOldDimInts + 1;
    n = kOldDimReals;
    rm423(&dim, &old_code, &record, &item, &n, reals);
    int new_code = code(kDimPreferences);
    int created = 0;
    rm206(&dim, &new_code, &created);
    item = 1;
    n = kPreferenceInts;
    rm432(&dim, &new_code, &created, &item, &n, ints);
    item = kPreferenceInts + 1;
    n = kOldDimReals;
    rm433(&dim, &new_code, &created, &item, &n, reals);
    // The old record goes last, so an exception from a read or write above leaves it in place.
    rm221(&dim, &old_code);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_fixup_part() {
  varnel::StorageMark mark;
  try {
    // Dimensions, aids and general entities skip occurrences; the passes over drawings, views and
    // the remaining types take them too.
    for_each_of_type(RM_TYPE_DIMENSION, false, [](tag_t dim) {
      ann_convert_dimension_parm_record(dim);
      ann_fixup_entity(dim, RM_TYPE_DIMENSION);
    });
    for_each_of_type(RM_TYPE_DRAFTING_AID, false, [](tag_t aid) { ann_fixup_entity(aid, RM_TYPE_DRAFTING_AID); });
    for_each_of_type(kTypeGeneral, false, [](tag_t e) { ann_fixup_entity(e, kTypeGeneral); });
    delete_drawings_without_views();
    give_views_a_font();
    for (int type : {kTypeOldData, kTypeParameters, kTypeLayout})
      for_each_of_type(type, true, [type](tag_t e) { ann_fixup_entity(e, type); });
    fill_preference_defaults();
    fill_arrowhead_defaults();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
