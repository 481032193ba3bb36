// The V9 face conversion: the driver's three passes over the old faces of a part
// (preparation, faces on shared base surfaces, every other face through kcsush), its
// settings of a run (the V9 surface defaults, the 3D-trim mode, kernel options and
// translucency), the deletion of old faces and the transfer of their records onto
// the new bodies, and the copy of foreign-surface data onto converted faces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "core/pre_v10.h"
#include "geometry/face_param_maps.h"
#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr int kFaceClass = 4000;
constexpr int kKeyKind = -101;
constexpr int kDataKind = -102;
constexpr int kEvaluatorKind = -2;
constexpr int kStringCapacity = 1 << 16;  // the first read; doubled while it fills
constexpr int kMeshSubtypeSurface = 24;
constexpr int kSplineSubtypeSurface = 43;

// The three settings are filled by position from the array that kc_load_v9_surface_defaults reads,
// so the order of the fields must match the order of that array. Until that load, and after the
// reset hook, all three are 0.
struct V9Defaults {
  int mesh_curve_layer = 0;
  int mesh_curve_blank = 0;
  int bsurface_rebuild = 0;
};
V9Defaults& defaults() {
  static V9Defaults d;
  return d;
}
// The comma expression registers the hook during static initialisation and then yields true; the
// constant itself carries no information.
[[maybe_unused]] const bool kDefaultsReset =
    (zjhost::register_reset_hook("varnel V9 surface defaults", [] { defaults() = V9Defaults{}; }), true);

// The whole string: the host says only how many bytes it copied, so a read that fills
// the buffer is done again into one twice the size.
void copy_string(tag_t from, tag_t to, int kind) {
  std::vector<char> text;
  int capacity = kStringCapacity, length = 0, found = 0;
  for (;;) {
    // The extra byte leaves room for the terminator when the read fills the whole capacity.
    text.assign(static_cast<std::size_t>(capacity) + 1, '\0');
    es7181(&from, &kind, &capacity, text.data(), &length, &found);
    // When the source has no such string the target is left untouched, rather than given an empty
    // one.
    if (found == 0) return;
    // A length below the capacity proves the string is whole. A read of 65536 bytes fills the
    // first buffer, so it is repeated with 131072. The second test stops the doubling before the
    // int would overflow and settles for what was read.
    if (length < capacity || capacity > std::numeric_limits<int>::max() / 2) break;
    capacity *= 2;
  }
  text[static_cast<std::size_t>(length)] = '\0';
  es7180(&to, &kind, text.data());
}
}  // namespace

void kc_load_v9_surface_defaults() {
  int values[3] = {0, 0, 0};
  cdUIaskV9SURFdefaults(values);
  defaults() = V9Defaults{values[0], values[1], values[2]};
}
int kc_ask_v9_mesh_curve_layer() { return defaults().mesh_curve_layer; }
int kc_ask_v9_mesh_curve_blank() { return defaults().mesh_curve_blank; }
int kc_ask_v9_bsurface_rebuild() { return defaults().bsurface_rebuild; }

// An unset variable and the exact text "0" give mode 0; other values, such as "1" or "00", give 1.
void kc_ask_v9_3dtrim(int* mode) {
  const char* value = ENV_translate_variable("ZJII_V9_3DTRIM");
  *mode = value != nullptr && std::strcmp(value, "0") != 0 ? 1 : 0;
}

// The data is read from the old face's surface but stored on the new face itself. The new face is
// found through its body, so the body must already exist in the model when this is called.
void kc7115(unsigned* old_face, unsigned* body) {
  int code = 13;
  kcdebug(&code, old_face);
  const tag_t body_tag = *body;
  tag_t new_face = NULL_TAG;
  es7033(&body_tag, &kFaceClass, &new_face);
  const tag_t face = *old_face;
  const tag_t surface = es7111(&face);
  copy_string(surface, new_face, kKeyKind);
  copy_string(surface, new_face, kDataKind);
  int evaluator = 0, found = 0;
  es7183(&surface, &kEvaluatorKind, &evaluator, &found);
  // The evaluator is written only when the surface had one, so a missing value does not turn into
  // a stored 0.
  if (found != 0) es7182(&new_face, &kEvaluatorKind, &evaluator);
  code = 14;
  kcdebug(&code, body);
}

// ---------------------------------------------------------------------------
// Face preparation: the surface's definition and periodicity
// ---------------------------------------------------------------------------
namespace {
constexpr int kPeriodicityRecord = 663458;
constexpr int kClosedCurve = 2;
constexpr double kPi = 3.141592653589793;

// The number of defining curves a surface type needs (0: nothing to check).
int defining_curves_needed(int type) {
  switch (type) {
    case 16:
    case 21:
      return 2;
    case 17:
    case 18:
    case 19:
    case 20:
      return 1;
    case 23:
      return 3;
    default:
      return 0;
  }
}

// The periodicity of a surface type: 1 when its first (or, for 16 and 21, both)
// defining curves must be closed for a periodic u.
struct Periodicity {
  int type;
  int u_flag;
  double u_period;
  int v_flag;
  double v_period;
  int closed_curves;  // 0: u flag as given; 1 or 2: periodic when that many are closed
};
// A row with closed_curves 0 is taken as it stands: type 18 gets u flag -2 with period pi and v
// flag 1 with period 2 pi. For type 21 the u flag in the row is replaced: it becomes 1 if curves 1
// and 2 are both closed, otherwise 0.
constexpr Periodicity kPeriodicity[] = {
    {16, 0, 1.0, 0, 1.0, 2},         {21, 0, 1.0, 0, 1.0, 2},         {17, 0, 1.0, 1, 2.0 * kPi, 0},
    {18, -2, kPi, 1, 2.0 * kPi, 0},  {19, 0, 1.0, 1, 2.0 * kPi, 1},   {20, 0, 1.0, 0, 1.0, 1},
    {23, 0, 1.0, 0, 1.0, 1},
};

bool curve_closed(tag_t surface, int i) {
  tag_t curve = NULL_TAG;
  es1640(&surface, &i, &curve);
  return curve != NULL_TAG && em05(&curve) == kClosedCurve;
}
}  // namespace

// Curves are numbered from 1, and the first one that fails its check settles the answer. Type 21
// is more lenient than the rest: it also accepts a check result of 0. A count of 0 passes.
int kc_defining_curves_valid(tag_t surface, int type, int count) {
  for (int i = 1; i <= count; ++i) {
    tag_t curve = NULL_TAG;
    es1640(&surface, &i, &curve);
    const int check = es0017(&curve);
    if (check != 1 && !(type == 21 && check == 0)) return 0;
  }
  return 1;
}

// Returns 1 for a usable definition and 0 otherwise. Mesh surfaces are judged by their two
// families of net curves, the others by the number and the state of their defining curves; a type
// with no known need passes unchecked.
int kc_surface_definition_valid(unsigned* face) {
  const tag_t face_tag = *face;
  const tag_t surface = es7111(&face_tag);
  const int type = ES_ask_entity_type(surface);
  if (type == kMeshSubtypeSurface) {
    const int nu = es2430(&surface), nv = es2431(&surface);
    // A net needs at least two curves in each direction; one of 2 by 1 is refused before a curve
    // is looked at.
    if (nu < 2 || nv < 2) return 0;
    for (int i = 1; i <= nu; ++i)
      if (tag_t curve = es2411(&surface, &i); es0017(&curve) != 1) return 0;
    for (int i = 1; i <= nv; ++i)
      if (tag_t curve = es2412(&surface, &i); es0017(&curve) != 1) return 0;
    return 1;
  }
  const int needed = defining_curves_needed(type);
  if (needed == 0) return 1;
  // Counting first keeps the check below from asking for a curve number the surface does not have.
  if (es1630(&surface) < needed) return 0;
  return kc_defining_curves_valid(surface, type, needed);
}

void kc_set_surface_periodicity(unsigned* face) {
  const tag_t face_tag = *face;
  const tag_t surface = es7111(&face_tag);
  // A surface that already carries the record keeps it, so stored flags win over the table.
  if (rm503(&surface, &kPeriodicityRecord, nullptr) > 0) return;
  const int type = ES_ask_entity_type(surface);
  // These values stand for a type that is in neither the spline case nor the table: not periodic,
  // with period 1. A spline takes its flags from the host but keeps both periods at 1.
  int u_flag = 0, v_flag = 0;
  double u_period = 1.0, v_period = 1.0;
  if (type == kSplineSubtypeSurface) {
    es4311(&surface, &u_flag, &v_flag);
  } else {
    for (const Periodicity& p : kPeriodicity) {
      if (p.type != type) continue;
      u_flag = p.u_flag;
      u_period = p.u_period;
      v_flag = p.v_flag;
      v_period = p.v_period;
      if (p.closed_curves > 0) {
        bool closed = true;
        // The loop stops at the first open curve, since one is enough to make u not periodic.
        for (int i = 1; i <= p.closed_curves && closed; ++i) closed = curve_closed(surface, i);
        u_flag = closed ? 1 : 0;
      }
    }
  }
  es7104(&surface, &u_flag, &u_period, &v_flag, &v_period);
}

// ---------------------------------------------------------------------------
// Deleting old faces
// ---------------------------------------------------------------------------
namespace {
constexpr const char* kSource = "varnel/no/ind/kc7170";
constexpr int kTranslucencyNoteLine = 360;
constexpr int kTranslucencyNoteCap = 100;
constexpr int kOldFaceType = 71;
constexpr int kSolidType = 70;
constexpr int kViewType = 60;
constexpr int kSolidViewType = 7;
constexpr int kOffsetSubtype = 65;
constexpr int kMeshSubtype = 24;
constexpr int kSplineSubtype = 43;
constexpr int kSurfaceLink = 73665;
constexpr int kSecondCurve = 1342775299;
constexpr int kKeptRelationship = 1073807457;
constexpr int kObsoleteSplineCode = 1208566115;
constexpr int kUserLink = 671170209;
constexpr int kUserBackLink = 134561443;
constexpr int kAttributes = 852462;
constexpr int kRefSetMembership = 671161569;
constexpr int kAliveState = 3;
constexpr int kOutOfMemory = 901;
constexpr int kForeignNoData = 1023;
constexpr int kForeignBad = 1024;
constexpr std::size_t kAcomRebuildWord = 4820;
constexpr std::size_t kPswrldWord = 8;
constexpr std::size_t kSrfc1Angle = 8;
constexpr double kDegreesToRadians = 0.01745329251994328;
const int kOne = 1;

void report(int code, tag_t entity) { kcdebug(&code, &entity); }
bool has_records(tag_t entity, int code) { return rm503(&entity, &code, nullptr) > 0; }

// The edges of a loop from its first edge, each once (a loop that does not come
// round to its first edge ends at the first edge seen again).
template <class Visit>
void for_each_edge(tag_t first, Visit&& visit) {
  std::set<tag_t> seen;
  for (tag_t edge = first; edge != NULL_TAG && seen.insert(edge).second;) {
    visit(edge);
    // The next edge is asked for after the visit, so a visitor may log an edge for deletion but
    // must leave its link to the next one in place.
    tag_t next = NULL_TAG;
    es7216(&edge, &next);
    if (next == first) break;
    edge = next;
  }
}

void log_and_unhook(tag_t curve) {
  if (curve == NULL_TAG) return;
  UPDATE_log_entity_to_delete(curve);
  kc_unhook_curve_records(curve);
}

// This state outlives a run: the count and the first-note mark go back only through the reset
// hook, so the cap of 100 spans successive runs in between.
struct TranslucencyNotes {
  bool noted = false;
  int written = 0;
};
TranslucencyNotes& notes() {
  static TranslucencyNotes n;
  return n;
}
[[maybe_unused]] const bool kNotesReset =
    (zjhost::register_reset_hook("varnel V9 translucency notes", [] { notes() = TranslucencyNotes{}; }), true);
}  // namespace

int kc_translucency_notes_written() { return notes().written; }

// Works in two steps, because deleting records while the cycle is still walking them would change
// the list under it. The first step gathers the codes, leaving out the relationship that must
// stay; the second deletes their records.
void kc_unhook_curve_records(tag_t curve) {
  std::vector<std::pair<int, int>> codes;
  RM_relationship_cycle_t cycle = nullptr;
  RM_init_relationship_cycle(curve, &cycle);
  while (cycle != nullptr) {
    int code = 0, kind1 = 0, kind2 = 0, count = 0;
    RM_cycle_relationships(&cycle, &code, &kind1, &kind2, &count);
    if (code == 0) break;
    if (code != kKeptRelationship) codes.emplace_back(code, count);
  }
  for (const auto& [code, count] : codes)
    for (int record = rm503(&curve, &code, nullptr); record >= 1; --record) rm311(&curve, &code, &record);
}

// Nothing is removed at once: the face, its surface, the defining curves, the loop edges and their
// curves are entered in the delete log. The passes of the run skip logged faces, so this call also
// marks a face as dealt with.
void kc_delete_old_face(const tag_t* face) {
  UPDATE_log_entity_to_delete(*face);
  // A face without a surface link skips this part but still has its loops logged below.
  if (has_records(*face, kSurfaceLink)) {
    const tag_t surface = es7111(face);
    UPDATE_log_entity_to_delete(surface);
    const int defining = es1630(&surface);
    for (int i = 1; i <= defining; ++i) {
      tag_t entity = NULL_TAG;
      es1640(&surface, &i, &entity);
      if (entity != NULL_TAG) UPDATE_log_entity_to_delete(entity);
    }
  }
  for (int kind = 1; kind <= 2; ++kind) {
    const int loops = es7130(face, &kind);
    for (int i = 1; i <= loops; ++i) {
      for_each_edge(es7112(face, &kind, &i), [](tag_t edge) {
        UPDATE_log_entity_to_delete(edge);
        log_and_unhook(es7215(&edge));
        // The second curve is asked for only when the edge has a record of one; the first is asked
        // for on each edge and may be NULL_TAG, which log_and_unhook ignores.
        if (has_records(edge, kSecondCurve)) log_and_unhook(es7212(&edge));
      });
    }
  }
}

// Logs the net curves of both directions. They are counted apart from the defining curves that
// kc_delete_old_face goes through.
void kc_delete_mesh_curves(const tag_t* face) {
  const tag_t surface = es7111(face);
  const int nu = es2430(&surface), nv = es2431(&surface);
  for (int i = 1; i <= nu; ++i) UPDATE_log_entity_to_delete(es2411(&surface, &i));
  for (int i = 1; i <= nv; ++i) UPDATE_log_entity_to_delete(es2412(&surface, &i));
}

void kc_set_translucency_from_face(tag_t face) {
  if (!DISPLAY_is_root_null()) DISPLAY_set_translucency(es1611(&face));
}

// Views of type 7 keep their first display parameter and get 2 and 1 for the others. The old
// values are read because the setter takes all three together.
void kc_set_view_solid_display() {
  tag_t view = NULL_TAG;
  int state = 0;
  for (rm610(&kViewType, &view, &state); view != NULL_TAG; rm611(&view, &state)) {
    if (VIEW_ask_type(view) != kSolidViewType) continue;
    int first = 0, second = 0, third = 0;
    ES_ask_solid_display_params(view, &first, &second, &third);
    ES_set_solid_display_params(view, first, 2, 1);
  }
}

// ---------------------------------------------------------------------------
// Moving the old face's records onto the new body
// ---------------------------------------------------------------------------
namespace {
// Each record code of an old face falls into one of three groups. Codes listed here stay on the
// old face, codes in kToFace go to the new face, and any code in neither list goes to the new
// body. This list is tested first.
constexpr int kStaying[] = {73665, 268507105, 268507265, 67648, 1318466, 73440,
                            204487104, 201603616, 202388928, 81280, 604059745};
constexpr int kStayingWithCleanUp = 604059745;
constexpr int kToFace[] = {872501217, 872500961, 872501537, 542790, 149664, 202917984, 671177377, 671173793, 87104};
// These codes also stand in kToFace and must remain there: kc_map_face_to_body is run for them on
// the new face after the move.
constexpr int kEdgeData[] = {872501217, 872500961, 872501537};
constexpr int kMembership[] = {-1476322239, 671161569, 671154561};
constexpr int kCleanUpIndex = 903;
constexpr int kRefSetLinkIndex = 462;
constexpr int kRefSetMemberIndex = 463;

template <std::size_t N>
bool among(const int (&codes)[N], int code) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

// Every attribute of the old face, of every value type, onto the target.
void copy_attributes(tag_t from, tag_t to) {
  for (int type : {ES_ATT_INTEGER, ES_ATT_REAL, ES_ATT_STRING}) {
    const int count = ES_find_attribute_count(from, type);
    for (int seq = 1; seq <= count; ++seq) {
      // Holds one text and frees it at the end of each round, also when a call in between throws.
      // The pointer is taken out before it is freed, so it cannot be freed twice.
      struct Text {
        TEXT_t text = nullptr;
        ~Text() {
          TEXT_t t = std::exchange(text, nullptr);
          if (t != nullptr) varnel::clean_up("TEXT_free", [t] { TEXT_free(t); });
        }
      } title, string_value;
      title.text = ES_read_attribute_title(from, type, seq);
      if (type == ES_ATT_STRING) {
        ES_read_attribute_value(from, type, seq, &string_value.text);
        ES_add_attribute(to, title.text, type, TEXT_ask_chars(string_value.text));
      } else if (type == ES_ATT_REAL) {
        double value = 0.0;
        ES_read_attribute_value(from, type, seq, &value);
        ES_add_attribute(to, title.text, type, &value);
      } else {
        int value = 0;
        ES_read_attribute_value(from, type, seq, &value);
        ES_add_attribute(to, title.text, type, &value);
      }
    }
  }
}

// Reference-set memberships of the old face onto the target.
void move_ref_set_memberships(tag_t from, tag_t to) {
  const int member_code = RM__record_type_codes[kRefSetMemberIndex];
  if (!has_records(to, member_code)) {
    RM_move_records(from, to, kRefSetMembership);
    return;
  }
  const int link_code = RM__record_type_codes[kRefSetLinkIndex];
  const int records = rm503(&from, &kRefSetMembership, nullptr);
  for (int i = 1; i <= records; ++i) {
    tag_t set = NULL_TAG;
    rm404(&from, &kRefSetMembership, &i, &kOne, &set);
    if (set != NULL_TAG && !OCC_ref_set_member(set, to)) rm204(&set, &link_code, &member_code, &kOne, &to);
  }
}
}  // namespace

// Points the old identifier at the new face and then drops it from the old one, so a second call
// finds 0 and does nothing. The identifier has to be read before it is removed.
void kc_move_v9_tag_map(const tag_t* old_face, const tag_t* new_face) {
  const int v9_id = ES_ask_v9_eid_attr(*old_face);
  if (v9_id == 0) return;
  RM_modify_v9_to_v10_tag_map(v9_id, *new_face);
  ES_remove_v9_eid_attr(*old_face);
}

// Moves what the old face carries onto the new body or its face, then runs the follow-up steps
// that need the moved records in place. The error stays 0 unless kc_map_face_to_body sets it. The
// old face itself is left for kc_delete_old_face.
void kc_transfer_surface_data(const tag_t* old_face, const tag_t* body, int* error) {
  *error = 0;
  report(13, *old_face);
  tag_t new_face = NULL_TAG;
  es7033(body, &kFaceClass, &new_face);
  kc_move_v9_tag_map(old_face, &new_face);
  // The codes of the old face's records, from its last record to its first.
  int records = 0;
  rm501(old_face, &records);
  // The codes are collected before anything moves, since the moves take records off the face being
  // read. Each code is kept once because a move works by code: records 5, 7, 5 give the list 5, 7.
  std::vector<int> codes;
  for (int i = records; i >= 1; --i) {
    int code = 0;
    rm502(old_face, &i, &code);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  bool edge_data_moved = false, membership_moved = false, attributes_copied = false;
  for (int code : codes) {
    if (among(kStaying, code)) {
      if (code == kStayingWithCleanUp && has_records(*old_face, RM__record_type_codes[kCleanUpIndex]))
        rm312(old_face, &RM__record_type_codes[kCleanUpIndex], &kOne);
      continue;
    }
    const tag_t target = among(kToFace, code) ? new_face : *body;
    // Attributes are copied one by one only when the target already has attribute records;
    // otherwise the records move as they are. The flag keeps the copy after the loop from adding
    // the same attributes a second time.
    if (code == kAttributes && has_records(target, kAttributes)) {
      copy_attributes(*old_face, target);
      attributes_copied = true;
    } else if (code == kRefSetMembership) {
      move_ref_set_memberships(*old_face, target);
    } else {
      RM_move_records(*old_face, target, code);
    }
    edge_data_moved = edge_data_moved || among(kEdgeData, code);
    membership_moved = membership_moved || among(kMembership, code);
  }
  // Attributes the record manager keeps aside from the records go the same way.
  if (!attributes_copied) copy_attributes(*old_face, *body);
  // Both follow-ups wait until the loop is done, because they work on records that the loop has
  // just put on the body and the new face.
  if (membership_moved) kc_spread_body_membership(body);
  if (edge_data_moved) kc_map_face_to_body(old_face, &new_face, error);
  // When the old face is not in the alive state its new body is logged for deletion too, though
  // the records have been moved all the same.
  if (es0022(old_face) != kAliveState) UPDATE_log_entity_to_delete(*body);
  const int subtype = es0002(old_face);
  const tag_t surface = subtype == kOffsetSubtype ? es7111(old_face) : NULL_TAG;
  // Foreign data is copied in two cases: the face itself has subtype 66, or it is an offset face
  // lying on a surface of subtype 66.
  if (subtype == 66 || (surface != NULL_TAG && es0001(&surface) == 66)) {
    unsigned face = *old_face, new_body = *body;
    kc7115(&face, &new_body);
  }
  report(14, *body);
}

// ---------------------------------------------------------------------------
// The face box of a trimmed face before its 3D trim
// ---------------------------------------------------------------------------
namespace {
constexpr std::size_t kAcomLengthUnit = 1040;
constexpr int kRuledSurfaceType = 21;
constexpr int kBoxStations = 10;
constexpr double kBoxMargin = 0.1;
constexpr double kFlatMargin = 0.05;
constexpr double kFlatDerivative = 1e-10;
constexpr double kCornerDistance = 1e-6;
// Periodicity flags of a direction: degenerate at both ends, at the lower, at the upper.
constexpr int kDegenerateBoth = -2;
constexpr int kDegenerateLower = -3;
constexpr int kDegenerateUpper = -4;

double length_unit() { return zjhost::block("acom")->get_real(kAcomLengthUnit); }

double squared_distance(const double* a, const double* b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// A ruled surface not known to be periodic in u: which of its u ends collapse to a point.
int ruled_u_flag(const double* reals, const int* ints, double unit) {
  const double corners[4][2] = {{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}};
  double p[4][3];
  for (int i = 0; i < 4; ++i) e8000(reals, ints, &corners[i][0], &corners[i][1], p[i]);
  // The tolerance is squared to match squared_distance, which takes no root: a length unit of 1
  // gives 1e-12.
  const double eps = (kCornerDistance * unit) * (kCornerDistance * unit);
  const bool first = squared_distance(p[0], p[1]) <= eps, second = squared_distance(p[2], p[3]) <= eps;
  if (first && second) return kDegenerateBoth;
  if (first) return kDegenerateLower;
  if (second) return kDegenerateUpper;
  return 0;
}
}  // namespace

// Widens the parameter box of a trimmed face by a small step at its ends, then limits each
// direction by its periodicity flag so that the box does not run past a period or a collapsed end.
// The flags must be set first, which is why prepare calls kc_set_surface_periodicity before this.
void kc_enlarge_face_box_for_3d_trim(unsigned* face) {
  const tag_t f = *face;
  if (es7149(&f) != 0) return;  // an untrimmed face keeps its box
  std::vector<double> reals(kOldFaceReals, 0.0);
  std::vector<int> ints(kOldFaceInts, 0);
  e8009(&f, reals.data(), ints.data());
  double box[4] = {reals[0], reals[1], reals[2], reals[3]};
  const double unit = length_unit();
  int flags[2] = {0, 0};
  double periods[2] = {0.0, 0.0};
  es7114(&f, &flags[0], &periods[0], &flags[1], &periods[1]);
  // A ruled surface's collapsed u ends are known before the box is widened.
  const tag_t surface = es7111(&f);
  if (flags[0] == 0 && ES_ask_entity_type(surface) == kRuledSurfaceType)
    flags[0] = ruled_u_flag(reals.data(), ints.data(), unit);

  // The step of each end (umin, umax, vmin, vmax): about 0.1 length unit in space,
  // from the slowest first derivative across that side.
  double step[4];
  for (int side = 0; side < 4; ++side) {
    const bool u_side = side < 2;
    double slowest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kBoxStations; ++k) {
      double u = box[side], v = box[side];
      if (u_side)
        v = box[2] + k * (box[3] - box[2]) / 11.0;
      else
        u = box[0] + k * (box[1] - box[0]) / 11.0;
      double out[9];
      e8001(reals.data(), ints.data(), &u, &v, out);
      const double* d = u_side ? out + 3 : out + 6;
      slowest = std::min(slowest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    const double extent = u_side ? box[1] - box[0] : box[3] - box[2];
    // A side with almost no derivative takes 5 percent of the extent, which avoids dividing by a
    // value near zero. Otherwise, with extent 2, length unit 1 and slowest derivative 5, the step
    // is 2 * 0.1 * 1 / 5 = 0.04.
    const double s = slowest <= kFlatDerivative ? extent * kFlatMargin : extent * kBoxMargin * unit / slowest;
    // Half the extent is the limit, so the two steps together can at most double the box in one
    // direction.
    step[side] = std::min(s, extent / 2.0);
  }

  double stored[4];
  // The stored bounds serve as the limit for collapsed ends in the last branch below.
  es1650(&f, stored);
  for (int d = 0; d < 2; ++d) {
    double& lo = box[2 * d];
    double& hi = box[2 * d + 1];
    const double down = step[2 * d], up = step[2 * d + 1];
    const int flag = flags[d];
    if (flag == 0) {
      lo -= down;
      hi += up;
    } else if (flag == 1) {
      // Both ends, within the period that holds the lower end.
      const double period = periods[d];
      if (period > 0.0) {
        // With period 6.28, a box from 0.1 to 6.2 and steps of 0.2, n is 0: the lower end becomes
        // max(-0.1, 0) = 0 and the upper end min(6.4, 6.28) = 6.28.
        const double n = std::floor(lo / period);
        lo = std::max(lo - down, n * period);
        hi = std::min(hi + up, (n + 1.0) * period);
      }
    } else {
      // The inner max stops the step at the stored bound, and the outer min keeps the box from
      // shrinking when that bound lies inside it. With lo 0.3 and step 0.1, a stored 0.25 gives
      // 0.25, while a stored 0.4 leaves 0.3. An end not marked as collapsed does not move here.
      if (flag == kDegenerateBoth || flag == kDegenerateLower) lo = std::min(lo, std::max(lo - down, stored[2 * d]));
      if (flag == kDegenerateBoth || flag == kDegenerateUpper)
        hi = std::max(hi, std::min(hi + up, stored[2 * d + 1]));
    }
  }
  es7154(&f, box);
}

// ---------------------------------------------------------------------------
// The faces on a shared base surface
// ---------------------------------------------------------------------------
namespace {
constexpr int kFacesOnSurface = 536944577;
constexpr int kFaceBoxRecord = 202388928;
constexpr int kBsurfaceMark = 81280;
constexpr int kPlaneSubtype = 22;
constexpr int kOffsetFaceForm = 28;
constexpr double kOffsetTolerance = 0.001;

// The face's parameter box record (record 1) holds the box.
void write_face_box(tag_t face, const double box[4]) {
  if (!has_records(face, kFaceBoxRecord)) {
    int record = 0;
    rm206(&face, &kFaceBoxRecord, &record);
  }
  const int four = 4;
  rm433(&face, &kFaceBoxRecord, &kOne, &kOne, &four, box);
}

// The new body registered as pass 3 does it: a mesh face's net curves, else the
// concept model. Its error (0 success).
int register_body(tag_t face, unsigned body, double* tolerances) {
  int failed = 0;
  if (es0002(&face) == kMeshSubtype) {
    unsigned f = face;
    kc24sh_finish_curve_mesh(&f, &body, tolerances, &tolerances[1], &failed);
  } else {
    ui_add_cmod_data(static_cast<tag_t>(ES_solid_ask_kernix_tag(body)), &failed);
  }
  return failed;
}

// Chooses the code to report for a failed conversion: error 1023 gives 38, 1024 gives 39, and any
// other gives 10.
int failure_report(int error) { return error == kForeignNoData ? 38 : error == kForeignBad ? 39 : 10; }

// Converts the faces that lie on one surface as a group. A primary face, the first that is not an
// offset face, goes first; its kernel surface is then handed to the others, and the unmarked ones
// are tied to its new face. Without a primary the faces are converted one by one with no surface
// to share.
class SharedBaseSurface {
 public:
  SharedBaseSurface(tag_t face, double* tolerances, int* trim_3d)
      : face_(face), tolerances_(tolerances), trim_3d_(trim_3d) {}

  // False when memory ran out (problem -1, error 901 set).
  bool run(int* problem, int* error);

 private:
  void widen_box();
  // kcsush on one face; false when memory ran out.
  bool convert(tag_t face, int kernel_surface, unsigned* body, int* status, int* problem, int* error);
  bool convert_primary(int* problem, int* error);
  bool convert_other(tag_t g, int* problem, int* error);

  tag_t face_;
  // Both pointers belong to the caller and must stay valid for as long as this object is used.
  double* tolerances_;
  int* trim_3d_;
  tag_t surface_ = NULL_TAG;
  std::vector<tag_t> faces_;
  tag_t primary_ = NULL_TAG;
  tag_t primary_face_ = NULL_TAG;  // the new face of the primary face's body
  // Turns true only after the primary's body has been made, registered and given its records, so
  // it also vouches for primary_face_.
  bool primary_ok_ = false;
  bool widened_ = false;
  // Holds a box once widen_box has run, and is written to the other faces only when widened_ is
  // set.
  double box_[4] = {0.0, 0.0, 0.0, 0.0};
  // The value 0 tells kcsush that there is no surface to reuse. It stays 0 for a plane and after
  // any failure of the primary.
  int kept_surface_ = 0;
};

// Stretches the box so that it covers the extents of all faces in the group, because they are to
// share one surface. With a box of 0 to 1 in u and extents reaching from -0.2 to 0.9, u becomes
// -0.2 to 1. A smaller extent does not shrink it.
void SharedBaseSurface::widen_box() {
  int flags[2] = {0, 0};
  double periods[2] = {0.0, 0.0};
  es7114(&surface_, &flags[0], &periods[0], &flags[1], &periods[1]);
  es1650(&face_, box_);
  double all[4] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  auto take = [&all](tag_t g) {
    double extent[4];
    es7153(&g, extent);
    for (int d = 0; d < 2; ++d) {
      all[2 * d] = std::min(all[2 * d], extent[2 * d]);
      all[2 * d + 1] = std::max(all[2 * d + 1], extent[2 * d + 1]);
    }
  };
  take(face_);
  for (tag_t g : faces_) take(g);
  const double tolerance = EQ_ask_number_tolerance();
  for (int d = 0; d < 2; ++d) {
    // A periodic direction keeps its bounds, whatever the extents of the faces are.
    if (flags[d] == 1) continue;
    if (all[2 * d] <= box_[2 * d] - tolerance) {
      box_[2 * d] = all[2 * d];
      widened_ = true;
    }
    if (all[2 * d + 1] >= box_[2 * d + 1] + tolerance) {
      box_[2 * d + 1] = all[2 * d + 1];
      widened_ = true;
    }
  }
  // Only the primary is written here; convert_other gives each other face the same box just before
  // it is converted.
  if (widened_) write_face_box(primary_, box_);
}

bool SharedBaseSurface::convert(tag_t face, int kernel_surface, unsigned* body, int* status, int* problem,
                                int* error) {
  int partition = 0;
  UNDO_KRNX_cre_partition(&partition);
  unsigned f = face;
  int converter_error = 0;
  *body = 0;
  kcsush(&f, tolerances_, &kernel_surface, trim_3d_, body, status, &converter_error);
  // Success is judged by the body alone, so an error number that comes with a body is not looked
  // at.
  if (*body != 0) return true;
  *problem = 1;
  *error = converter_error;
  // Running out of memory is the one failure that stops the group. After any other the function
  // returns true with body 0, and the caller goes on to the next face.
  if (converter_error == kOutOfMemory) {
    *problem = -1;
    return false;
  }
  report(failure_report(converter_error), face);
  return true;
}

// Later steps run only while failed is 0: registering the body, moving the records, then fetching
// the surface to share. A failure in any of them spoils the primary but still returns true, so the
// other faces get their own conversion.
bool SharedBaseSurface::convert_primary(int* problem, int* error) {
  kc_set_translucency_from_face(primary_);
  unsigned body = 0;
  int status = 0;
  if (!convert(primary_, 0, &body, &status, problem, error)) return false;
  if (body != 0) {
    // Status 4 counts as a problem even though the body is kept and used.
    if (status == 4) *problem = 1;
    report(18, primary_);
    int failed = register_body(primary_, body, tolerances_);
    if (failed == 0) {
      report(19, primary_);
      const tag_t new_body = body;
      kc_transfer_surface_data(&primary_, &new_body, &failed);
    }
    if (failed == 0) {
      es7033(&body, &kFaceClass, &primary_face_);
      // A plane is made anew for each face; any other surface is shared.
      if (es0002(&primary_) != kPlaneSubtype) {
        const int kernel_face = es7010(&primary_face_);
        int ifail = 0;
        idsoff(&kernel_face, &kept_surface_, &ifail);
        if (ifail != 0) {
          failed = ifail;
          kept_surface_ = 0;
        }
      }
    }
    if (failed != 0) {
      *problem = 1;
      *error = failed;
      UPDATE_log_entity_to_delete(body);
      report(10, primary_);
      // The body has just been logged for deletion, so its surface and face are forgotten, lest
      // the other faces be built on them.
      kept_surface_ = 0;
      primary_face_ = NULL_TAG;
    } else {
      primary_ok_ = true;
    }
  }
  // The old face is logged whether or not a new body came out of it; only the return on exhausted
  // memory skips this.
  kc_delete_old_face(&primary_);
  return true;
}

bool SharedBaseSurface::convert_other(tag_t g, int* problem, int* error) {
  // The common box has to be in place before kcsush reads the face, or the face would be converted
  // with its own smaller box.
  if (widened_) write_face_box(g, box_);
  kc_set_translucency_from_face(g);
  double offset = 0.0;
  es6511(&g, &offset);
  unsigned body = 0;
  int status = 0;
  if (!convert(g, kept_surface_, &body, &status, problem, error)) return false;
  if (body != 0) {
    if (status == 4) *problem = 1;
    report(18, g);
    int failed = 0;
    // The link to the primary needs a primary that succeeded. A face with the mark record, or one
    // whose primary failed or never existed, is registered on its own instead.
    if (primary_ok_ && !has_records(g, kBsurfaceMark)) {
      // The offset face follows the primary face's new face.
      const int kernel_body = ES_solid_ask_kernix_tag(body);
      // The second value is the tolerance scaled by the length unit: 0.001 for a unit of 1.
      const double values[2] = {offset, kOffsetTolerance * length_unit()};
      es_offset_face_from_primary(&kernel_body, &primary_face_, values, &failed);
      if (failed == 0) {
        tag_t new_face = NULL_TAG;
        es7033(&body, &kFaceClass, &new_face);
        es_solid_set_entity_form(&new_face, &kOffsetFaceForm);
      }
    } else {
      ui_add_cmod_data(static_cast<tag_t>(ES_solid_ask_kernix_tag(body)), &failed);
    }
    if (failed == 0) {
      report(19, g);
      const tag_t new_body = body;
      kc_transfer_surface_data(&g, &new_body, &failed);
    }
    if (failed != 0) {
      *problem = 1;
      *error = failed;
      UPDATE_log_entity_to_delete(body);
      report(10, g);
    }
  }
  kc_delete_old_face(&g);
  return true;
}

bool SharedBaseSurface::run(int* problem, int* error) {
  surface_ = es7111(&face_);
  const int type = ES_ask_entity_type(surface_);
  // The faces on the surface, in back-link order; faces already given up are left.
  const int n = rm503(&surface_, &kFacesOnSurface, nullptr);
  for (int i = 1; i <= n; ++i) {
    tag_t g = NULL_TAG;
    rm407(&surface_, &kFacesOnSurface, &i, &kOne, &g);
    // A face already logged has been dealt with, and a face linked more than once is taken only
    // the first time.
    if (g != NULL_TAG && !UPDATE_is_entity_logged_to_delete(g) &&
        std::find(faces_.begin(), faces_.end(), g) == faces_.end())
      faces_.push_back(g);
  }
  // A primary makes sense only with something to share. A single face, or a group made up of
  // offset faces, leaves primary_ at NULL_TAG, and the loop further down converts them all.
  if (faces_.size() > 1)
    for (tag_t g : faces_)
      if (es0002(&g) != kOffsetSubtype) {
        primary_ = g;
        break;
      }
  if (primary_ != NULL_TAG) {
    widen_box();
    if (!convert_primary(problem, error)) return false;
  }
  for (tag_t g : faces_)
    if (g != primary_ && !convert_other(g, problem, error)) return false;
  // The net curves are logged after the loop, since the conversions before it may still need them.
  // A primary that succeeded on a mesh surface had its net curves handled when its body was
  // registered.
  if (!primary_ok_ && type == kMeshSubtypeSurface) kc_delete_mesh_curves(&face_);
  return true;
}
}  // namespace

// Both results are cleared first. A run cut short by memory comes back as problem -1 with error
// 901; any other trouble leaves problem at 1 with the last error seen.
void kc_convert_shared_base_surface(unsigned* face, double* tolerances, int* trim_3d, int* problem, int* error) {
  *problem = 0;
  *error = 0;
  SharedBaseSurface shared(*face, tolerances, trim_3d);
  if (!shared.run(problem, error)) *error = kOutOfMemory;
}

// ---------------------------------------------------------------------------
// The driver
// ---------------------------------------------------------------------------
namespace {
// Holds the state of one conversion run. Preparation removes faces that cannot be converted, the
// second pass takes the groups around offset faces, and the third takes what is left. The passes
// pass on no list: each walks the part again and relies on the delete log to know what is done.
class V9FaceRun {
 public:
  void run();

 private:
  void settings();
  void restore();
  void prepare(tag_t face);
  void convert_shared(tag_t face);
  void convert(tag_t face);
  void note_translucency(tag_t face);
  template <class Step>
  void each_face(Step&& step) {
    tag_t face = NULL_TAG;
    int state = 0;
    // The test on the delete log keeps a face from being converted twice: one that was taken along
    // in a group is already logged when the third pass comes to it.
    for (rm610(&kOldFaceType, &face, &state); face != NULL_TAG; rm611(&face, &state))
      if (!UPDATE_is_entity_logged_to_delete(face)) step(face);
  }

  bool root_null_ = false;
  // The first value is the distance tolerance, the second the angle in radians.
  double tolerances_[2] = {0.0, 0.0};
  int trim_3d_ = 0;
  int saved_acom_ = 0;
  int saved_translucency_ = 0;
  int problems_ = 0;
  // Counts conversions tried, whether or not they succeed; a group in the second pass counts as
  // one.
  int handled_ = 0;
  // What the preparation of the faces knows of their matrices' users.
  SurfaceFillUsers plain_users_;
};

// Keeps the old acom word and translucency before changing them, so restore must not run unless
// this has run first. root_null_ has to be known by then.
void V9FaceRun::settings() {
  const double zero = 0.0;
  int ifail = 0;
  const int option10 = 10, option12 = 12, off = 0;
  seintp(&option10, &off, &zero, &ifail);
  seintp(&option12, &kOne, &zero, &ifail);
  zjhost::GlobalBlock* acom = zjhost::block("acom");
  saved_acom_ = acom->get_int(kAcomRebuildWord);
  acom->set_int(kAcomRebuildWord, 1);
  if (!root_null_) saved_translucency_ = DISPLAY_ask_translucency();
}

// Every setting of the run goes back, also when the run ends early.
void V9FaceRun::restore() {
  if (!root_null_) DISPLAY_set_translucency(saved_translucency_);
  zjhost::block("acom")->set_int(kAcomRebuildWord, saved_acom_);
  zjhost::GlobalBlock* pswrld = zjhost::block("pswrld");
  // Option 10 goes back to the value in this word rather than to one saved by settings. Anything
  // other than 0 or 1 is first set to 0 in the block itself, so 7 becomes 0 in both places.
  int word = pswrld->get_int(kPswrldWord);
  if (word != 0 && word != 1) {
    word = 0;
    pswrld->set_int(kPswrldWord, 0);
  }
  const double zero = 0.0;
  int ifail = 0;
  const int option10 = 10, option12 = 12, off = 0;
  seintp(&option10, &word, &zero, &ifail);
  seintp(&option12, &off, &zero, &ifail);
}

void V9FaceRun::prepare(tag_t face) {
  // A face with no surface is dropped without being counted as a problem.
  if (!has_records(face, kSurfaceLink)) {
    kc_delete_old_face(&face);
    return;
  }
  unsigned f = face;
  if (kc_surface_definition_valid(&f) != 1) {
    report(10, face);
    ++problems_;  // counted, so that a run with only such faces shows its dialog
    kc_delete_old_face(&face);
    return;
  }
  const int subtype = es0002(&face);
  // Offset faces are left out here. The users gathered in plain_users_ are shared by all faces of
  // the pass, which is why it is a member and not a local.
  if (subtype != kOffsetSubtype) es_rebuild_surface_fill(&face, plain_users_);
  // The order matters: the box step below reads the periodicity flags that this call sets.
  kc_set_surface_periodicity(&f);
  if (trim_3d_ != 0) kc_enlarge_face_box_for_3d_trim(&f);
  if (subtype == kSplineSubtype && has_records(face, kObsoleteSplineCode)) rm311(&face, &kObsoleteSplineCode, &kOne);
  // For a face that is not alive, the link from its user back to it is removed, but only when the
  // user exists and has such a record.
  if (es0022(&face) != kAliveState && has_records(face, kUserLink)) {
    tag_t user = NULL_TAG;
    rm407(&face, &kUserLink, &kOne, &kOne, &user);
    if (user != NULL_TAG && has_records(user, kUserBackLink)) rm311(&user, &kUserBackLink, &kOne);
  }
}

// Only an offset face opens a group; the other faces on its surface are found from there. Later
// offset faces of the same group are already logged and do not reach this point.
void V9FaceRun::convert_shared(tag_t face) {
  if (es0002(&face) != kOffsetSubtype) return;
  unsigned f = face;
  int problem = 0, error = 0;
  kc_convert_shared_base_surface(&f, tolerances_, &trim_3d_, &problem, &error);
  if (problem != 0) ++problems_;
  if (error == kOutOfMemory) report(31, face);
  ++handled_;
}

// With a display root the face's translucency is set for the conversion that follows. Without one
// it cannot be, and a note is written instead, provided checking is on and fewer than 100 have
// been written. The first goes out through ERROR_note, the rest as plain lines.
void V9FaceRun::note_translucency(tag_t face) {
  if (!root_null_) {
    kc_set_translucency_from_face(face);
    return;
  }
  if (MACH__checking_level <= 0 || notes().written >= kTranslucencyNoteCap) return;
  if (!notes().noted) {
    notes().noted = true;
    ERROR_note(kSource, kTranslucencyNoteLine, "Ignoring translucency of face %u\n", face);
  } else {
    ERROR_lprintf("Ignoring translucency of face %u\n", face);
  }
  ++notes().written;
}

// Handles a face outside any group: kcsush gets 0 for the surface to reuse. The old face is logged
// at the end whether or not the conversion worked, so it is not tried again.
void V9FaceRun::convert(tag_t face) {
  note_translucency(face);
  undo_krnx_ftn_cre_partition();
  unsigned f = face, body = 0;
  int no_surface = 0, status = 0, error = 0;
  kcsush(&f, tolerances_, &no_surface, &trim_3d_, &body, &status, &error);
  if (body != 0) {
    if (status == 4) ++problems_;
    report(18, face);
    int failed = 0;
    if (es0002(&face) == kMeshSubtype) {
      kc24sh_finish_curve_mesh(&f, &body, tolerances_, &tolerances_[1], &failed);
    } else {
      ui_add_cmod_data(static_cast<tag_t>(ES_solid_ask_kernix_tag(body)), &failed);
    }
    if (failed == 0) {
      report(19, face);
      const tag_t new_body = body;
      kc_transfer_surface_data(&face, &new_body, &failed);
    }
    if (failed != 0) {
      report(10, face);
      // A body that could not be registered or given its records is logged for deletion, so that
      // no half-finished body stays in the part.
      UPDATE_log_entity_to_delete(body);
      ++problems_;
    }
  } else {
    // Only exhausted memory ends the run; every other failure is the face's own.
    if (error == kOutOfMemory) report(31, face);
    ++problems_;
    report(error == kForeignNoData ? 38 : error == kForeignBad ? 39 : 10, face);
  }
  kc_delete_old_face(&face);
  ++handled_;
}

void V9FaceRun::run() {
  root_null_ = DISPLAY_is_root_null();
  tag_t solid = NULL_TAG;
  int state = 0;
  // Asked before the passes, because they create bodies; afterwards it could no longer be told
  // whether the part had a solid to begin with.
  rm610(&kSolidType, &solid, &state);
  const bool had_solid = solid != NULL_TAG;
  report(1, NULL_TAG);
  tolerances_[0] = MODL_ask_aprox_tols();
  // The stored angle is in degrees: 0.5 becomes about 0.0087 radians.
  tolerances_[1] = zjhost::block("srfc1")->get_real(kSrfc1Angle) * kDegreesToRadians;
  kc_ask_v9_3dtrim(&trim_3d_);
  kc_load_v9_surface_defaults();
  settings();
  // Created right after settings, so the saved values exist by the time it can act. It puts them
  // back if a pass throws.
  varnel::ModeGuard restore_on_error([this] { restore(); });
  each_face([this](tag_t face) { prepare(face); });
  report(3, NULL_TAG);
  each_face([this](tag_t face) { convert_shared(face); });
  report(4, NULL_TAG);
  each_face([this](tag_t face) { convert(face); });
  // The views are changed only when the part had no solid before and at least one conversion was
  // tried.
  if (!had_solid && handled_ > 0) kc_set_view_solid_display();
  // The guard is released before the direct call, so that the settings are not restored twice.
  restore_on_error.release();
  restore();
  if (problems_ > 0) report(27, NULL_TAG);
  report(2, NULL_TAG);
  kc_finish_foreign_surfaces();
}
}  // namespace

void kc7170() {
  V9FaceRun run;
  run.run();
}
