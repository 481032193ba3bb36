// Record accessors of bounded planes, loops, 2-D point lists and faces, the record
// clean-ups of old solids and faces, and the small release steps of the oldest parts.
#include <string>

#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/annotation.h"
#include "zjhost/files.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using namespace varnel::geo;

namespace {
// Reads, writes and cleans up data attached to host entities. Most calls name an entity tag, a
// record code and a record index counted from 1, and often an item number within the record. The
// face flag queries share one path that first settles which face's records answer. The steps for
// old parts walk entities from NULL_TAG until the cycle returns NULL_TAG, and unwanted entities
// are logged for deletion rather than deleted on the spot. Small holder types release host texts
// and cycles at scope end, exceptions included.
const int kOne = 1;

// The face whose records answer: an occurrence without flag records reads its prototype.
tag_t face_with_flags(const tag_t* face) {
  int n = 0;
  // An occurrence that carries flag records of its own is read directly, so its values take
  // precedence over the prototype's.
  if (occ_ftn_is_occurrence(face) != 0 && rm503(face, &kFaceFlagsCode, &n) == 0) {
    tag_t prototype = *face;
    es__ftn_find_prototype_of_occ(face, &prototype);
    return prototype;
  }
  return *face;
}
// Reads one integer from record 1 of the resolved face; the result stays 0 if rm422 stores
// nothing.
int face_item(const tag_t* face, int item) {
  const tag_t f = face_with_flags(face);
  int value = 0;
  rm422(&f, &kFaceFlagsCode, &kOne, &item, &kOne, &value);
  return value;
}
// Item 3 packs several flags into one word; the three flag queries below pass bits 0, 1 and 2.
int face_bit(const tag_t* face, int bit) {
  const int word = face_item(face, 3);
  return mbtex(&word, &bit, &kOne);
}

// A host text freed on every path.
struct Text {
  TEXT_t text;
  explicit Text(TEXT_t t) : text(t) {}
  ~Text() {
    if (text != nullptr) varnel::clean_up("TEXT_free", [t = text] { TEXT_free(t); });
  }
  // A copy would free the same host text a second time.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
};

// A relationship cycle ended on every path.
struct RelationshipCycle {
  RM_relationship_cycle_t cycle = nullptr;
  ~RelationshipCycle() {
    // The host call takes the handle's address, hence the capture of this instead of a copied
    // handle.
    if (cycle != nullptr) varnel::clean_up("RM_abort_relationship_cycle", [this] { RM_abort_relationship_cycle(&cycle); });
  }
};
}  // namespace

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------
void es_write_point_pair_record(const tag_t* tag, const int* i, const double* t, const double point[2],
                                const double span[2]) {
  int n = 0;
  // An index one past the last record appends a record first; any other index goes straight to the
  // write. With 3 records, 4 creates and fills a new one, while 2 overwrites the second.
  if (*i == rm503(tag, &kPointPairCode, &n) + 1) {
    int record = 0;
    rm206(tag, &kPointPairCode, &record);
  }
  // The order is the stored layout, items 1 to 5: parameter, point, span.
  const double values[5] = {*t, point[0], point[1], span[0], span[1]};
  const int five = 5;
  rm433(tag, &kPointPairCode, i, &kOne, &five, values);
}
void es_delete_point_pair_record(const tag_t* tag, const int* i) { rm222(tag, &kPointPairCode, i, &kOne); }
int es_count_bplane_loops(const tag_t* tag) {
  int n = 0;
  return rm503(tag, &kBplaneLoopCode, &n);
}
int es_count_loop_members(const tag_t* tag) {
  int n = 0;
  return rm503(tag, &kLoopMemberCode, &n);
}
void es_ask_bplane_loop(const tag_t* tag, const int* i, tag_t* loop) { rm404(tag, &kBplaneLoopCode, i, &kOne, loop); }
void es_ask_loop_member(const tag_t* loop, const int* j, tag_t* curve, double point[2], double direction[2]) {
  // In a member record the point takes items 2 and 3 and the direction items 10 and 11.
  const int two = 2, at_point = 2, at_direction = 10;
  rm424(loop, &kLoopMemberCode, j, curve);
  rm423(loop, &kLoopMemberCode, j, &at_point, &two, point);
  rm423(loop, &kLoopMemberCode, j, &at_direction, &two, direction);
}
void es_ask_bplane_real(const tag_t* tag, double* value) { rm403(tag, &kBplaneRealCode, &kOne, &kOne, value); }
void es_ask_bplane_int(const tag_t* tag, int* value) { rm402(tag, &kBplaneIntCode, &kOne, &kOne, value); }
int es_ask_face_flag_1(const tag_t* face) { return face_bit(face, 0); }
int es_ask_face_flag_2(const tag_t* face) { return face_bit(face, 1); }
int es_ask_face_flag_3(const tag_t* face) { return face_bit(face, 2); }
void es_ask_face_int(const tag_t* face, int* value) { *value = face_item(face, 4); }

// ---------------------------------------------------------------------------
// Record clean-ups
// ---------------------------------------------------------------------------
void es_remove_edge_check_records(const tag_t* tag) {
  int n = 0;
  if (rm503(tag, &kEdgeCheckCode, &n) > 0) rm310(tag, &kEdgeCheckCode, &kOne);
}

void es_delete_listed_entities(const tag_t* tag) {
  int n = 0;
  rm503(tag, &kListedEntitiesCode, &n);
  for (int i = 1; i <= n; ++i) {
    tag_t listed = NULL_TAG;
    rm407(tag, &kListedEntitiesCode, &i, &kOne, &listed);
    // Empty slots in the list are passed over.
    if (listed != NULL_TAG) UPDATE_log_entity_to_delete(listed);
  }
}

void es_rebuild_surface_fill(const tag_t* face) {
  SurfaceFillUsers none;
  // With an empty map no count is known, so the users are always scanned.
  es_rebuild_surface_fill(face, none);
}

// Gives the face and its fill users their own copy of a shared matrix. The map holds, per matrix,
// how many users remain once the fill users have left, which spares later calls the scan. Take 5
// users, 2 of them fills: others is 3, the face and fills move to the copy, and 2 is stored. The
// next face finds 2 users, skips the scan, moves alone and stores 1.
void es_rebuild_surface_fill(const tag_t* face, SurfaceFillUsers& plain_users) {
  constexpr int kFillUser = 65;
  es__ftn_reject_occurrence(face);
  const tag_t matrix = es7111(face);
  if (matrix == NULL_TAG) return;
  WorkFile file("SRFFIL");
  int users = 0;
  rm503(&matrix, &kFaceMatrix.partner, &users);
  // A matrix with a single user is not shared, so there is nothing to separate.
  if (users <= 1) return;
  const auto known = plain_users.find(matrix);
  // Only the counts are compared, so a caller keeping the map between calls must not let a fill
  // user replace a plain one meanwhile.
  const bool all_plain = known != plain_users.end() && known->second == users;
  int others = all_plain ? users : 0;
  if (!all_plain) {
    for (int i = 1; i <= users; ++i) {
      tag_t user = NULL_TAG;
      rm407(&matrix, &kFaceMatrix.partner, &i, &kOne, &user);
      if (es0002(&user) == kFillUser)
        wf224(file.id(), &user);
      else
        ++others;
    }
  }
  // From here on the matrix's users are known again only once the face and its fill
  // users have left it.
  plain_users.erase(matrix);
  // At most one plain user means the matrix is shared only with fill users, and the link stays as
  // it is.
  if (others <= 1) return;
  // One copy for the face and its fill users together: they stay on one matrix,
  // apart from the other plain users.
  tag_t copy = NULL_TAG;
  k710c(&matrix, &copy);
  rm417(face, &kFaceMatrix.code, &kFaceMatrix.partner, &kOne, &kOne, &copy);
  int collected = 0;
  // After a skipped scan the work file holds no users, so collected stays 0 and only the face
  // moves.
  if (!all_plain) wf230(file.id(), &collected);
  for (int i = 1; i <= collected; ++i) {
    tag_t user = NULL_TAG;
    wf214(file.id(), &i, &user);
    // A user that names the matrix from no record of the link's code has no link to move.
    int records = 0;
    if (rm503(&user, &kFaceMatrix.code, &records) >= 1)
      rm417(&user, &kFaceMatrix.code, &kFaceMatrix.partner, &kOne, &kOne, &copy);
  }
  // The plain users other than the face stay.
  plain_users[matrix] = others - 1;
}

// ---------------------------------------------------------------------------
// Release steps of the oldest parts
// ---------------------------------------------------------------------------
void ensure_type53_subtype32() {
  const int type = 53;
  tag_t t = NULL_TAG;
  while (es0064(&type, &t) != NULL_TAG)
    if (es0002(&t) == 32) return;
  // Reached only when the cycle ran out without finding an entity of type 53 and subtype 32.
  es5353();
}

void purge_v9_obsolete_types() {
  tag_t t = NULL_TAG;
  // The same tag is passed as position and result, so each call continues from the entity just
  // handled.
  for (rm600(&t, &t); t != NULL_TAG; rm600(&t, &t)) {
    const int type = RM_ask_entity_type(t);
    if (type != 7 && type != 47 && type != 72) continue;
    if (UPDATE_is_entity_logged_to_delete(t)) continue;
    // Declared inside the loop so that each entity's cycle is ended before the next one starts.
    RelationshipCycle cycle;
    RM_init_relationship_cycle(t, &cycle.cycle);
    while (cycle.cycle != nullptr) {
      int code = 0, kind1 = 0, kind2 = 0, count = 0;
      RM_cycle_relationships(&cycle.cycle, &code, &kind1, &kind2, &count);
      if (code == 0) break;
      // The index stays 1 throughout: a count of 3 makes three calls on index 1, not on 1, 2 and
      // 3.
      for (int k = 0; k < count; ++k) rm312(&t, &code, &kOne);
    }
    UPDATE_log_entity_to_delete(t);
  }
}

void fix_pre_v8_type140_records() {
  constexpr CodePair kOld{932354, 0};
  constexpr CodePair kNew{1208957955, 0};
  const int type = 140, two = 2;
  tag_t t = NULL_TAG;
  while (es0064(&type, &t) != NULL_TAG) {
    int n = 0;
    // Entities without old records are skipped, so a second run leaves converted ones alone.
    if (rm503(&t, &kOld.code, &n) == 0) continue;
    for (int i = 1; i <= n; ++i) {
      double first = 0.0, reals[2] = {0.0, 0.0};
      int ints[2] = {0, 0};
      const int item1 = 1, item5 = 5, item7 = 7;
      rm423(&t, &kOld.code, &i, &item1, &kOne, &first);
      rm422(&t, &kOld.code, &i, &item5, &two, ints);
      rm423(&t, &kOld.code, &i, &item7, &two, reals);
      int record = 0;
      rm206(&t, &kNew.code, &record);
      const tag_t none = NULL_TAG;
      rm434(&t, &kNew.code, &kNew.partner, &record, &none);
      // Each value lands one item higher than in the old record: 1 goes to 2, 5 and 6 to 6 and 7,
      // 7 and 8 to 8 and 9.
      const int item2 = 2, item6 = 6, item8 = 8;
      rm433(&t, &kNew.code, &record, &item2, &kOne, &first);
      rm432(&t, &kNew.code, &record, &item6, &two, ints);
      rm433(&t, &kNew.code, &record, &item8, &two, reals);
    }
    // The old records go in one call after the loop, so index i and count n hold while they are
    // being copied.
    rm222(&t, &kOld.code, &kOne, &n);
  }
}

void purge_pre_v8_type111_entities() {
  constexpr int kCamRecords = 69941411;
  constexpr int kFewRecords = 250;
  const int type = 111;
  tag_t t = NULL_TAG;
  while (es0064(&type, &t) != NULL_TAG) {
    // Starting at 1 keeps an entity from counting as unused unless rm504 reports 0.
    int uses = 1;
    rm504(&t, &uses);
    if (uses == 0) {
      UPDATE_log_entity_to_delete(t);
      continue;
    }
    if (es0002(&t) != 4) continue;
    int n = 0;
    // Exactly 250 records still pass as few; from 251 on the last record is examined.
    if (rm503(&t, &kCamRecords, &n) <= kFewRecords) continue;
    int items[42] = {};
    const int item2 = 2, count = 42;
    // Reads 42 integers from item 2 of the last record n, so items[41] is item 43.
    rm422(&t, &kCamRecords, &n, &item2, &count, items);
    if (items[41] > 1) UPDATE_log_entity_to_delete(t);
  }
}

void set_type155_default_texts() {
  constexpr int kDefaultValue = 32767;
  Text base_type(TEXT_init_string("ZJ Base Type"));
  Text kind(TEXT_init_string("User Defined"));
  const tag_t part = CONTEXT_ask_work_part();
  tag_t t = NULL_TAG;
  while (ES_cycle_entities_by_subtype(part, 155, 4, &t) != NULL_TAG) {
    if (OCC_is_occurrence(t)) continue;
    Orv::Annot::BaseTypeObject object(t);
    {
      Text first(object.AskBaseType());
      // Only a null text is replaced; a base type already set is kept.
      if (TEXT_is_null_text(first.text)) object.SetBaseType(base_type.text);
    }
    {
      Text second(object.AskKind());
      if (TEXT_is_null_text(second.text)) object.SetKind(kind.text);
    }
    // Zero counts as unset here, so a stored 0 becomes the default too.
    if (object.AskValue() == 0) object.SetValue(kDefaultValue);
  }
}
