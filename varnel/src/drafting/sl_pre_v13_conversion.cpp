// Silhouettes of drawings: V9 silhouette groups rebuilt with real curves, silhouettes
// of modeling views removed, old silhouette types raised into the 4000 range, and
// silhouette entities of parts before V13 turned into silhouette parameter objects
// gathered in one group per view and body; also the copy and old-data services the
// host calls.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Works on silhouettes as records reached by index, in separate passes the host calls. The V9 pass
// replaces a stored group with a real curve inside a new group, two passes drop or renumber
// silhouettes in place, and SL_convert_to_sil_parms turns the linked curves themselves into
// parameter objects, using a set keyed by view and body to find their group. SL__ask_old_data is
// the one reader of the old data record, so its word order ties together the passes that read or
// write that record. Old entities are unlinked where needed and then logged for deletion.
constexpr const char* kSourceFile = "varnel/no/ind/sl_pre_v13_conversion";

// Record-code indexes.
enum : int {
  // These are positions in the host's record code table, not codes. The shared record helpers
  // translate them, but a direct host call needs code() first. The names ending in Back are the
  // partner sides of linked pairs.
  kPoints = 2,
  kOldData = 4,
  kMatrix = 6,
  kMemberBack = 38,
  kMembers = 39,
  kBcurveHeader = 854,
  kKnots = 856,
  kPoles = 860,
  kFace = 1122,
  kFaceBack = 1123,
  kCurve = 1356,
  kBody = 1458,
  kBodyBack = 1459,
};

constexpr int kSilhouetteType = 201;
constexpr int kSolidType = 70;
constexpr int kV9GroupSubtype = 4;
constexpr int kModelingView = 7;
constexpr int kTypeBase = 4000;
// The last valid type, so 4000 and 4011 both count as current, while kStyleLimit is itself out of
// range.
constexpr int kLastType = 4011;
constexpr int kTypeWithLowStyles = 4006;
constexpr int kStyleLimit = 10003;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;

// The count is tested first, so record 1 is not asked of an entity that has none. A link that
// names no entity answers null too.
tag_t first_link_if_any(tag_t entity, int index) {
  return count_of(entity, index) > 0 ? entity_link_of(entity, index, 1) : NULL_TAG;
}

void log_once_for_deletion(tag_t entity) {
  // Two silhouettes may lead to the same curve, so an entity already logged is left alone.
  if (!UPDATE_is_entity_logged_to_delete(entity)) UPDATE_log_entity_to_delete(entity);
}

// The host routine takes its arguments by address, hence the local variables for the code and the
// record number.
void delete_first_record(tag_t entity, int index) {
  int c = code(index);
  int first = 1;
  rm310(&entity, &c, &first);
}

// Lets SL_convert_to_sil_parms pass over groups that turn up among the entities of the silhouette
// type.
bool is_group(tag_t entity) {
  const Orv::OM::Object* o = RM_ask_entity_of_tag(entity);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), SL_groupClassId);
}

// The reals of every record of the code, in record order, at most `limit` of them.
std::vector<double> reals_of(tag_t entity, int index, int limit) {
  std::vector<double> out;
  const int c = code(index);
  const int records = count_of(entity, index);
  for (int r = 1; r <= records && static_cast<int>(out.size()) < limit; ++r) {
    // The last record read may be cut short: with a limit of 6 and two records of 4 reals, the
    // second gives only 2.
    int n = std::min(RM_ask_record_length(entity, c, r), limit - static_cast<int>(out.size()));
    if (n <= 0) continue;
    std::vector<double> values(static_cast<std::size_t>(n));
    int item = 1;
    rm423(&entity, &c, &r, &item, &n, values.data());
    out.insert(out.end(), values.begin(), values.end());
  }
  return out;
}

// Appends one record of the code holding the ints / reals.
void append_ints(tag_t entity, int index, const std::vector<int>& values) {
  const int c = code(index);
  int record = 0;
  // Fills in the number of the new record, which the write below needs. An empty list still leaves
  // a record, only without values.
  rm206(&entity, &c, &record);
  int item = 1;
  int n = static_cast<int>(values.size());
  if (n > 0) rm432(&entity, &c, &record, &item, &n, values.data());
}
void append_reals(tag_t entity, int index, const double* values, int n) {
  const int c = code(index);
  int record = 0;
  rm206(&entity, &c, &record);
  int item = 1;
  if (n > 0) rm433(&entity, &c, &record, &item, &n, values);
}

// The curve of a V9 group, by the old data's curve type.
struct OldGroup {
  // The old group is only read by the makers; the new curve is created in `part`.
  tag_t entity;
  tag_t part;
};

tag_t make_line(const OldGroup& g) {
  std::vector<double> p = reals_of(g.entity, kPoints, 6);
  // Short data is filled up with zeros, so the host finds six reals to read. Four stored reals
  // leave the last two at 0.
  p.resize(6, 0.0);
  return ES_create_line_in_part(g.part, p.data());
}
tag_t make_arc(const OldGroup& g) {
  std::vector<double> r = reals_of(g.entity, kPoints, 6);
  r.resize(6, 0.0);
  // A group without a matrix link passes the null tag here.
  return ES_create_arc(g.part, r.data(), first_link_if_any(g.entity, kMatrix));
}
tag_t make_conic(const OldGroup& g) {
  std::vector<double> r = reals_of(g.entity, kPoints, 13);
  // The same padding as for lines, to the 13 reals handed to the host.
  r.resize(13, 0.0);
  const int kind = 2;
  tag_t matrix = first_link_if_any(g.entity, kMatrix);
  tag_t conic = NULL_TAG;
  es0600(&g.part, &kind, r.data(), &matrix, &conic);
  return conic;
}
// A B-curve: the header (pole count, order) copied, then pole count + order knots
// and pole-count poles, never more than the old records hold.
tag_t make_bcurve(const OldGroup& g) {
  Orv::OM::Object* o = OM_create_object(Orv::BCURVEClassId);
  if (o == nullptr) varnel::no_storage(kSourceFile, __LINE__, "a silhouette curve");
  RM_init_entity_with_subtype(o, g.part, 0);
  const tag_t curve = o->GetTag();
  int header[2] = {0, 0};
  const int hc = code(kBcurveHeader);
  if (count_of(g.entity, kBcurveHeader) > 0) {
    // A header of one word leaves the second at 0, and a longer one is cut to the two words there
    // is room for.
    int n = std::min(RM_ask_record_length(g.entity, hc, 1), 2);
    int record = 1;
    int item = 1;
    if (n > 0) rm422(&g.entity, &hc, &record, &item, &n, header);
  }
  append_ints(curve, kBcurveHeader, {header[0], header[1]});
  const long long poles = std::max(header[0], 0);
  // Negative counts were raised to 0, and the sum is made in 64 bits so that two large header
  // words cannot overflow it. Four poles of order 4 ask for 8 knots.
  const long long knots = poles + std::max(header[1], 0);
  std::vector<double> k = reals_of(g.entity, kKnots, static_cast<int>(std::min<long long>(knots, 1 << 30)));
  // Each knot gets a record of its own, however the old records grouped them: one old record of 8
  // knots becomes 8 records.
  for (double v : k) append_reals(curve, kKnots, &v, 1);
  const int pc = code(kPoles);
  const int pole_records = static_cast<int>(std::min<long long>(poles, count_of(g.entity, kPoles)));
  for (int r = 1; r <= pole_records; ++r) {
    int n = RM_ask_record_length(g.entity, pc, r);
    std::vector<double> pole(static_cast<std::size_t>(std::max(n, 0)));
    int item = 1;
    if (n > 0) rm423(&g.entity, &pc, &r, &item, &n, pole.data());
    // An empty pole record is appended as an empty record, so pole numbers stay the same in the
    // old and the new entity.
    append_reals(curve, kPoles, pole.data(), n);
  }
  return curve;
}

struct CurveMaker {
  int curve_type;
  tag_t (*make)(const OldGroup&);
};
// The first number is matched with the curve type from SL__ask_old_data. A further type needs a
// maker and an entry here; without one it ends the V9 conversion.
constexpr CurveMaker kCurveMakers[] = {{3, make_line}, {5, make_arc}, {6, make_conic}, {9, make_bcurve}};

const CurveMaker* maker_of(int curve_type) {
  for (const CurveMaker& m : kCurveMakers)
    if (m.curve_type == curve_type) return &m;
  return nullptr;
}

// The view of a V9 group: its own first view, else that of its first member while
// every later member with a view has the same one.
tag_t view_of_v9_group(tag_t group) {
  tag_t view = ES_VDG_ask_first_view(group);
  if (view != NULL_TAG) return view;
  const int members = count_of(group, kMembers);
  if (members == 0) return NULL_TAG;
  view = ES_VDG_ask_first_view(entity_link_of(group, kMembers, 1));
  for (int i = 2; i <= members; ++i) {
    tag_t other = ES_VDG_ask_first_view(entity_link_of(group, kMembers, i));
    // Members without a view do not disturb the result, but the first member decides. Views A,
    // none, A give A; views A, B give null; views none, A give null as well.
    if (other != NULL_TAG && other != view) return NULL_TAG;
  }
  return view;
}

// Makes the link and its partner side in one call; the record number that comes back is not
// needed.
void link_pair(tag_t entity, int index, int partner, tag_t target) {
  int c = code(index);
  int p = code(partner);
  int one = 1;
  int record = 0;
  rm241(&entity, &c, &p, &one, &target, &record);
}

// Moves the members of the old group onto the new curve: each member's [38] records
// that point to the old group are re-pointed to the curve, which takes the [39] side.
void move_members(tag_t old_group, tag_t curve) {
  const int back = code(kMemberBack);
  const int members = code(kMembers);
  while (count_of(old_group, kMembers) > 0) {
    // It is always the first record that is taken: once its member is re-pointed, the record
    // leaves the old group and the next one moves up.
    tag_t member = entity_link_of(old_group, kMembers, 1);
    if (member == NULL_TAG) break;  // a member record that names no entity stays
    bool moved = false;
    for (int r = count_of(member, kMemberBack); r >= 1; --r) {
      // The link is compared as it stands, without asking whether it names an entity. Links to
      // other groups are kept.
      if (link_of(member, kMemberBack, r) != old_group) continue;
      rm434(&member, &back, &members, &r, &curve);
      moved = true;
    }
    // A member record that does not point back would never leave: stop there.
    if (!moved) break;
  }
}

// Rebuilds one V9 group; false when its curve type is unknown (the conversion ends).
bool convert_v9_group(tag_t entity, tag_t part) {
  const tag_t view = view_of_v9_group(entity);
  const tag_t face = first_link_if_any(entity, kFace);
  tag_t curve = NULL_TAG;
  // If the view or the face is missing, or the host's test of the face fails, no curve is made.
  // The old group is then just retired and the answer is still true, so the run goes on.
  if (view != NULL_TAG && face != NULL_TAG && es7010(&face) != 0) {
    const tag_t body = ES_solid_ask_body(face);
    int layer = 0;
    int font = 0;
    int width = 0;
    // Layer, colour, font and width come from the body and not from the old group; they are put on
    // the curve further down.
    es0003(&body, &layer);
    const int colour = ES_ask_entity_true_color(body);
    es0012(&body, &font);
    es0011(&body, &width);
    Orv::OM::Object* o = OM_create_object(SL_groupClassId);
    if (o == nullptr) varnel::no_storage(kSourceFile, __LINE__, "a silhouette group");
    const tag_t group = RM_init_entity(o, part);
    int curve_type = 0;
    int type = 0;
    int style = -1;
    int extra1 = 0;
    int extra2 = 0;
    SL__ask_old_data(entity, &curve_type, &type, &style, &extra1, &extra2);
    const CurveMaker* maker = maker_of(curve_type);
    if (maker == nullptr) {
      ERROR_internal(kSourceFile, __LINE__, "Invalid or unknown silhouette curve type.");
      // The new group exists by now and would be left empty, so it is retired. The old group stays
      // untouched.
      UPDATE_log_entity_to_delete(group);
      return false;
    }
    curve = maker->make(OldGroup{entity, part});
    // The words are in the order SL__ask_old_data reads them: an old type of 2 is stored as 4002,
    // with style -1.
    append_ints(group, kOldData, {0, 0, type + kTypeBase, -1});
    ES_VDG_make_dependent(curve, view);
    const int word = 5;
    const int on = 1;
    rmwdsp(&curve, &word, &on);
    eswgeo(&group, &curve);
    link_pair(group, kFace, kFaceBack, face);
    link_pair(group, kBody, kBodyBack, body);
    if (count_of(body, kBodyBack) == 2) {
      int c = code(kBodyBack);
      int p = code(kBody);
      int one = 1;
      int index = 0;
      tag_t g = group;
      rm241(&body, &c, &p, &one, &g, &index);
      rm311(&body, &c, &index);
    }
    ES_VDE_copy(entity, view, curve);
    es0033(&curve, &layer);
    ES_write_color(curve, colour);
    ES_write_font(curve, font);
    ES_write_width(curve, width);
  }
  // The members must leave before the old group is logged for deletion, or they would still be
  // tied to it.
  if (view != NULL_TAG && face != NULL_TAG && curve != NULL_TAG) move_members(entity, curve);
  const int data = code(kOldData);
  const int points = code(kPoints);
  rm221(&entity, &data);
  rm221(&entity, &points);
  UPDATE_log_entity_to_delete(entity);
  return true;
}

// The silhouette type and style of the current form.
void to_current_type_and_style(int* type, int* style) {
  // Both 3999 and 4012 become 4000, and 4005 stays. The type is settled first because the last
  // style test depends on it.
  if (*type < kTypeBase || *type > kLastType) *type = kTypeBase;
  // Widened because the absolute value of the lowest int does not fit an int. A style of 10002 is
  // kept, 10003 becomes -1.
  if (std::abs(static_cast<long long>(*style)) >= kStyleLimit) *style = -1;
  // A style of -5 survives for type 4006 only; with other types it becomes -1.
  if (*type != kTypeWithLowStyles && *style < -1) *style = -1;
}

// The defaults describe a silhouette without a curve record, which convert_to_parms rejects.
struct SilhouetteLinks {
  tag_t curve = NULL_TAG;
  bool has_curve_link = false;
  tag_t view = NULL_TAG;
  int type = 0;
  int style = -1;
  int extra1 = 0;
  int extra2 = 0;
};

void finish_group(tag_t group, void*) {
  // Anything that is not an SL_group is passed over. The unused pointer is part of the callback's
  // signature.
  if (auto* g = dynamic_cast<SL_group*>(RM_ask_entity_of_tag(group))) g->Finish();
}

// Gathers one silhouette into the group of its (view, body).
void convert_to_parms(tag_t silhouette, tag_t rm_part, DEDGE_set_t set) {
  SilhouetteLinks s;
  if (count_of(silhouette, kCurve) > 0) {
    s.has_curve_link = true;
    s.curve = entity_link_of(silhouette, kCurve, 1);
    int curve_type = 0;
    SL__ask_old_data(silhouette, &curve_type, &s.type, &s.style, &s.extra1, &s.extra2);
    to_current_type_and_style(&s.type, &s.style);
    // Dropped only after the old data is read, since SL__ask_old_data follows this link to find
    // the curve type. The curve outlives the silhouette, so the link has to go before the
    // silhouette is retired.
    delete_first_record(silhouette, kCurve);
    if (s.curve != NULL_TAG && ES_VDG_ask_view_count(s.curve) > 0) s.view = ES_VDG_ask_first_view(s.curve);
  }
  const bool has_face = count_of(silhouette, kFace) > 0;
  const bool has_body = count_of(silhouette, kBody) > 0;
  const tag_t face = has_face ? entity_link_of(silhouette, kFace, 1) : NULL_TAG;
  const tag_t body = has_body ? entity_link_of(silhouette, kBody, 1) : NULL_TAG;
  // A silhouette is rejected when its curve, view or body cannot be had, when its curve sleeps, or
  // when it has no face record and is not alive itself.
  const bool rejected = !s.has_curve_link || s.curve == NULL_TAG || s.view == NULL_TAG ||
                        (!has_face && RM_ask_entity_state(silhouette) != RM_STATE_ALIVE) ||
                        (RM_ask_entity_state(s.curve) & RM_STATE_SLEEPING) != 0 || !has_body || body == NULL_TAG;
  UPDATE_log_entity_to_delete(silhouette);
  if (rejected) {
    // A rejected silhouette takes its curve with it.
    if (s.curve != NULL_TAG) log_once_for_deletion(s.curve);
    return;
  }
  // Not rejected, but without a usable face: the silhouette is retired, while its curve stays as
  // it is and joins no group.
  if (face == NULL_TAG) return;
  // The curve is converted in place, so its tag stays valid for the calls below. Subtype 1 selects
  // the other parameter class.
  DEDGE_convert_to_so(s.curve, RM_ask_entity_subtype(silhouette) == 1 ? ANN_THD_sl_parmsClassId : SL_parmsClassId);
  SL_set_data(s.curve, face, s.type, s.style, s.extra1, s.extra2);
  // Silhouettes with the pairs (V1, B1), (V1, B1) and (V2, B1) end up in two groups, the first
  // holding two curves.
  tag_t group = OM_lookup_in_set(set, s.view, body);
  if (group == NULL_TAG) {
    Orv::OM::Object* o = OM_create_object(SL_groupClassId);
    if (o == nullptr) varnel::no_storage(kSourceFile, __LINE__, "a silhouette group");
    group = RM_init_entity(o, rm_part);
    OM__log(o);
    OM_set_tag(o, DEDGE_group::solidAttId, body);
    OM_set_tag(o, DEDGE_group::viewAttId, s.view);
    // Entered at once, so the next silhouette of the same view and body finds this group instead
    // of making a second one.
    OM_insert_into_set(set, s.view, body, group);
  }
  if (auto* g = dynamic_cast<SL_group*>(RM_ask_entity_of_tag(group))) g->AddCurve(s.curve);
}

// The part a V9 group's new entities go into: the current part of the old-part
// reader, else the work part.
tag_t current_part(tag_t work) {
  tag_t part = RM_ask_current_part();
  return part != NULL_TAG ? part : work;
}

}  // namespace

// The outputs start with the answers for a silhouette without old data: type 0, style -1 and
// extras 0. In that case only the curve type is filled in, from the linked curve. With no curve
// either, an error is reported and the curve type stays 0.
void SL__ask_old_data(unsigned silhouette, int* curve_type, int* type, int* style, int* extra1, int* extra2) {
  *curve_type = 0;
  *type = 0;
  *style = -1;
  *extra1 = 0;
  *extra2 = 0;
  const tag_t curve = first_link_if_any(silhouette, kCurve);
  if (count_of(silhouette, kOldData) == 0) {
    if (curve == NULL_TAG) {
      ERROR_internal(kSourceFile, __LINE__, "asked for data on too-corrupt silhouette");
      return;
    }
    *curve_type = RM_ask_entity_type(curve);
    return;
  }
  int words[4] = {0, 0, 0, 0};
  const int c = code(kOldData);
  int n = std::min(RM_ask_record_length(silhouette, c, 1), 4);
  int record = 1;
  int item = 1;
  tag_t s = silhouette;
  // The first word has two uses: the curve type when no curve is linked, and the first extra when
  // the style is not -1. Words 5, 0, 2, -1 without a curve give curve type 5, type 2, style -1 and
  // both extras -1. Words missing from a short record stay 0.
  if (n > 0) rm422(&s, &c, &record, &item, &n, words);
  *type = words[2];
  *style = words[3];
  *extra1 = *style == -1 ? -1 : words[0];
  *extra2 = *style == -1 ? -1 : words[1];
  *curve_type = curve != NULL_TAG ? RM_ask_entity_type(curve) : words[0];
}

void SL_convert_v9_silhouettes() {
  try {
    int saved = 0;
    cu0007(&saved);
    const int one = 1;
    cu0008(&one);
    // Set up right after the mode is changed, so the saved value comes back on the early return
    // and on an exception too.
    varnel::ModeGuard restore([saved] { varnel::clean_up("cu0008", [saved] { cu0008(&saved); }, true); });
    varnel::StorageMark mark;
    const tag_t work = CONTEXT_ask_work_part();
    // Old groups are looked for in the work part, but what replaces them may be created in another
    // part.
    const tag_t part = current_part(work);
    for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(work, kSolidType, &e) != NULL_TAG;) {
      if (RM_ask_entity_subtype(e) != kV9GroupSubtype) continue;
      // An unknown curve type ends the run quietly: groups converted so far stay converted and the
      // later ones are not tried.
      if (!convert_v9_group(e, part)) return;
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void SL_delete_modeling_view_silhouettes() {
  try {
    varnel::StorageMark mark;
    const tag_t work = CONTEXT_ask_work_part();
    for (tag_t s = NULL_TAG; ES_cycle_entities_by_type(work, kSilhouetteType, &s) != NULL_TAG;) {
      // The count is tested here because the next line reads curve record 1.
      if (UPDATE_is_entity_logged_to_delete(s) || count_of(s, kCurve) == 0) continue;
      const tag_t view = ES_VDG_ask_first_view(entity_link_of(s, kCurve, 1));
      if (view == NULL_TAG || VIEW_ask_type(view) != kModelingView) continue;
      // Unlinked before the silhouette is retired. The curve itself is not logged for deletion.
      delete_first_record(s, kCurve);
      UPDATE_log_entity_to_delete(s);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void SL_offset_old_silhouette_types() {
  try {
    varnel::StorageMark mark;
    const tag_t work = CONTEXT_ask_work_part();
    varnel::TransientModBracket bracket(work);
    const int c = code(kOldData);
    for (tag_t s = NULL_TAG; ES_cycle_entities_by_type(work, kSilhouetteType, &s) != NULL_TAG;) {
      if (count_of(s, kOldData) == 0) continue;
      int curve_type = 0;
      int type = 0;
      int style = 0;
      int extra1 = 0;
      int extra2 = 0;
      SL__ask_old_data(s, &curve_type, &type, &style, &extra1, &extra2);
      // A type of 2 becomes 4002 and one of 4003 is kept, so running the pass again does not raise
      // a type twice.
      if (type < kTypeBase) type += kTypeBase;
      const int words[2] = {type, -1};
      const int first = 3;
      const int count = 2;
      // Writes two words from item 3 on, the type and the style, and leaves the first two words
      // alone. As the style is now -1, SL__ask_old_data answers -1 for both extras afterwards.
      rm412(&s, &c, &first, &count, words);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void SL_convert_to_sil_parms(int /*version*/, unsigned rm_part) {
  try {
    varnel::StorageMark mark;
    const DEDGE_set_t set = DEDGE_create_set();
    // Deletes the set on each way out, an exception included. The groups stay in the part, since
    // the set only serves the lookup.
    varnel::ModeGuard drop([set] { OM_delete_set(set); });
    varnel::HostArray<tag_t> all;
    // The whole list is taken beforehand, so groups created in the loop are not visited by it.
    RM_ask_all_entities_by_type(rm_part, kSilhouetteType, all.count_out(), all.out());
    for (int i = 0; i < all.count(); ++i) {
      const tag_t s = all[i];
      if (UPDATE_is_entity_logged_to_delete(s) || is_group(s)) continue;
      convert_to_parms(s, rm_part, set);
    }
    // Groups are finished only after the loop, because any later silhouette may still add a curve
    // to an existing group.
    OM_for_all_in_set(set, &finish_group, nullptr);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

unsigned SL_copy_silhouette(unsigned silhouette) {
  tag_t copy = NULL_TAG;
  bool copying = false;
  try {
    const tag_t face = first_link_if_any(silhouette, kFace);
    const tag_t body = first_link_if_any(silhouette, kBody);
    const bool had_face = count_of(silhouette, kFace) > 0;
    const bool had_body = count_of(silhouette, kBody) > 0;
    ES_begin_copy_to_layer();
    // True only between the begin and end calls, so the handler knows whether a copy is still open
    // and must be closed by the error variant.
    copying = true;
    copy = ES_copy_entity_onto_layer(silhouette, -1);
    ES_end_copy_to_layer_normal();
    copying = false;
    // Links that came along with the copy are dropped, so that face and body can be linked afresh
    // in pairs. The curve link is not made again.
    for (int index : {kFace, kBody, kCurve})
      if (count_of(copy, index) > 0) delete_first_record(copy, index);
    const struct {
      bool had;
      tag_t target;
      int index, partner;
      const char* check;
    } links[] = {{had_face, face, kFace, kFaceBack, "sil_tag != NULL_TAG && face_tag != NULL_TAG"},
                 {had_body, body, kBody, kBodyBack, "sil_tag != NULL_TAG && body_tag != NULL_TAG"}};
    for (const auto& l : links) {
      if (!l.had) continue;
      // If the face or body is on the host's list, the copy is linked to its related entity,
      // otherwise to the original one.
      const tag_t target = LM_is_entity_on_list(l.target) ? LM_ask_related_entity(l.target) : l.target;
      // The tags are checked only when the checking level is above 0.
      if (MACH__checking_level > 0 && (copy == NULL_TAG || target == NULL_TAG))
        ERROR_assertion_failed(kSourceFile, __LINE__, l.check);
      link_pair(copy, l.index, l.partner, target);
    }
  } catch (...) {
    if (copying) varnel::clean_up("ES_end_copy_to_layer_upon_error", [] { ES_end_copy_to_layer_upon_error(); });
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return copy;
}
