// The QJ5 release step of CAM data: what its source files share and the routines the
// tests reach one by one.
#pragma once
#include "cam_objects/kqj_cam.h"
#include "zjhost/cam_objects.h"
#include "zjhost/types.h"

#include <algorithm>
#include <initializer_list>

namespace varnel::cam {

// Source file the step's notes and error stamps name.
extern const char* const kKqj5File;

// Numbers the step's files share: the length tolerance, degrees per radian and the two
// length units.
namespace kqj5 {
constexpr double kZero = 1e-10;
constexpr double kDegrees = 57.29577951308235;
constexpr int kAbsolute = Orv::PARAM_UNIT_ABSOLUTE;
constexpr int kPercent = Orv::PARAM_UNIT_PERCENT;
// True when v is one of the values.
inline bool in(int v, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), v) != values.end();
}
}  // namespace kqj5

// Operation classes the step tells apart.
bool kqj5_is_scopr(const Orv::PARAM* object);
bool kqj5_is_pmop_family(const Orv::PARAM* object);

// Writes a value twice, first the placeholder -1 (an int, or a length kept in the unit
// `first_unit`) and then the value (a length with its unit; unit -1: not written).
void kqj5_int_twice(Orv::PARAM* object, int index, int value);
void kqj5_length_twice(Orv::PARAM* object, int index, double value, int unit, int first_unit = -1);
void kqj5_length(Orv::PARAM* object, int index, double value, int unit);

// Driver and per-operation dispatch.
void KQJ5_cam_convert_opr(Orv::OPR* operation, tag_t data);
void KQJ5_cam_fix_dpmitp(tag_t part);
void KQJ5_cam_convert_setup_tree(Orv::SETUP* setup);
void KQJ5_cam_convert_ui_items(Orv::PARAM* object);
void KQJ5_cam_convert_group_edit_items(Orv::PARAM* object);
void KQJ5_cam_convert_projection_items(Orv::PARAM* operation);
void KQJ5_cam_fix_turning_feature(Orv::PARAM* object);
void KQJ5_cam_fix_avoidance(Orv::PARAM* object);

// Non-cutting-move objects: sets, sub-objects, defaults, inheritance, clearance.
enum class NcmPartKind { All = 0, EngageSide = 1, RetractSide = 2 };
void KQJ5_cam_create_ncm_sets(Orv::PARAM* operation);
void KQJ5_cam_create_ncm_parts(Orv::PARAM* operation, NcmPartKind kind, Orv::Cam::Ncm* set);
void KQJ5_cam_link_scopr_ncm(Orv::PARAM* operation);
void KQJ5_cam_link_pmop_ncm(Orv::PARAM* operation);
void KQJ5_cam_set_engret_defaults(Orv::PARAM* move, int type, bool closed);
void KQJ5_cam_set_traverse_defaults(Orv::PARAM* traverse);
void KQJ5_cam_set_scopr_defaults(Orv::Cam::Ncm* set0);
void KQJ5_cam_set_region_distance(Orv::Cam::Ncm* set0);
bool KQJ5_cam_clearance_from_record(Orv::PARAM* operation, tag_t record, int steps, bool automatic,
                                    const double* extra, Orv::PARAM* set);
void KQJ5_cam_convert_clearance(Orv::PARAM* object, Orv::PARAM* target, const double* distance);
void KQJ5_cam_clearance_move_rule(Orv::PARAM* operation);
// Gives the target a clearance list of one geometry (null: one empty entry).
void kqj5_set_one_clearance(Orv::PARAM* target, Orv::Cam::Clrgeom* geometry);

// Non-cutting moves of surface-contour and planar-mill operations.
void KQJ5_cam_convert_scopr_ncm(Orv::PARAM* operation, tag_t data);
void KQJ5_cam_convert_pmop_ncm(Orv::PARAM* operation);
bool KQJ5_cam_has_no_cutcom_event(Orv::PARAM* operation, int kind);
void KQJ5_cam_convert_pmop_points(Orv::PARAM* operation, bool flag);
void kqj5_set_scopr_engage_defaults(Orv::PARAM* engage);

// Parameter fixes.
void KQJ5_cam_convert_opr_params(Orv::PARAM* operation);
void KQJ5_cam_convert_finish_passes(Orv::PARAM* operation);
void KQJ5_cam_copy_feed_10_to_16(Orv::PARAM* operation);
void KQJ5_cam_copy_feed_15_to_14(Orv::PARAM* operation);
void KQJ5_cam_convert_option_230(Orv::PARAM* operation);
// The engage-side path events of a planar-mill operation with a generated path.
void KQJ5_cam_rewrite_engage_events(Orv::PARAM* operation);
void KQJ5_cam_convert_rapid_retract(Orv::PARAM* operation);
void KQJ5_cam_mark_scopr_feeds(Orv::PARAM* operation);

// An environment value read strictly as a number: text that is not wholly a finite
// number counts as 0.
double kqj5_env_number(OnceEnv& env);
// An environment value read strictly as an int: text that is not wholly an int counts
// as 0.
int kqj5_env_int(OnceEnv& env);

}  // namespace varnel::cam

namespace varnel::cam {

// Record code indexes of the old non-cutting-move structure.
constexpr int kOldNcmIndex = 620;
constexpr int kMoveElementsIndex = 1508;
constexpr int kMoveRecordIndex = 1278;

// A move record of the old structure: its tag, twelve reals and twelve ints (what the
// record does not hold reads as 0).
struct Kqj5MoveRecord {
  tag_t t = NULL_TAG;
  double r[12] = {};
  int i[12] = {};
};
// Reads the move record of an entity; false when the entity holds none.
bool kqj5_read_move_record(tag_t entity, Kqj5MoveRecord* out);
// Element e (from 1) of an entity's move-element list: its tag and its kind (0 when
// the element or the field is missing); the count of elements.
tag_t kqj5_element_tag(tag_t entity, int element);
int kqj5_element_kind(tag_t entity, int element);
int kqj5_element_count(tag_t entity);
// The clearance record of the old record's chain from element 19 after `steps` records
// (the first included): with `strict_chain` a missing link gives 0, else the last
// record reached. 0 when element 19 holds none.
tag_t kqj5_clearance_record(tag_t old_record, int steps, bool strict_chain);

}  // namespace varnel::cam
