// CAM objects of the QJ4 to QJ7.5 steps: invalid parameter indexes, tracking points, the
// machine with its simulation and kinematics, motion events of paths, drive-curve
// geometry lists, the QJ6, QJ7.0 and QJ7.5 steps on operations, and surface grids of
// surface-area drives. Part of zjhost/cam_objects.h, which includes it; include that
// header rather than this one.
#pragma once

#include <string>
#include <vector>

#include "zjhost/cam_objects_model.h"
#include "zjhost/cam_objects_qj2_qj5.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Invalid parameter indexes of the QJ4 step. See host/src/cam_objects/README.md, "CAM objects", QJ4 step.
// ---------------------------------------------------------------------------
// Replaces the array's contents (ints) by the entity's invalid parameter indexes
// (zjhost::cam::set_invalid_indexes).
ZJHOST_API void PARAM_set__get_invalid_indices(tag_t entity, CARR_array_s* indexes);
namespace zjhost::cam {
// The invalid parameter indexes PARAM_set__get_invalid_indices gives for an entity.
ZJHOST_API void set_invalid_indexes(tag_t entity, const std::vector<int>& indexes);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Tracking points of turning tools (QJ4 step). See host/src/cam_objects/README.md, "CAM objects", QJ4 step.
// ---------------------------------------------------------------------------
// The subtype of a tool: its int zjhost::cam::kToolSubtypeIndex (-1 for a tag that is no
// tool).
ZJHOST_API int CUTTER_ask_subtype(tag_t tool);
// Gives a turning tool its tracking points: its tag list 1060 becomes the points
// zjhost::cam::set_turn_tracking_points gave the tool (empty when none). Journaled.
ZJHOST_API void CUTTER__turn_init_tracking_points(tag_t tool);
// Element n (from 0) of the object's tag list of the index; 0 outside the list.
ZJHOST_API tag_t PARAM_ask_tag_vla_nth(const Orv::PARAM* object, int index, int n);
namespace zjhost::cam {
constexpr int kToolSubtypeIndex = 9002;
ZJHOST_API void set_turn_tracking_points(tag_t tool, const std::vector<tag_t>& points);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// The machine of the QJ4 step: its tool carrier and turrets, its simulation machine
// with the kinematics and the time settings, the machine-tool builder; track points;
// event maps; the wire position of wire-EDM operations; teach-mode machine data.
// See host/src/cam_objects/README.md, "CAM objects", QJ4 step machine.
// ---------------------------------------------------------------------------
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
// The machine ("Orv::NCMACHINE", a parameter object of type 122); turrets
// ("Orv::NCMCT_turret", a machine-tool group); track points ("Orv::TRACKPOINT" and
// "Orv::MILL_TRACKPOINT", parameter objects of type 178); event maps ("Orv::PATH_udem",
// parameter objects of type 103) and their parameters ("Orv::PATH_udepm"). The
// simulation objects are tagged objects that are no entities.
ZJ_CAM_CLASS(NCMACHINE) ZJ_CAM_CLASS(NCMCT_turret) ZJ_CAM_CLASS(TRACKPOINT) ZJ_CAM_CLASS(MILL_TRACKPOINT)
ZJ_CAM_CLASS(PATH_udem) ZJ_CAM_CLASS(PATH_udepm) ZJ_CAM_CLASS(SV_MTB) ZJ_CAM_CLASS(SIM_machine)
ZJ_CAM_CLASS(SIM_time_settings) ZJ_CAM_CLASS(SIM_kim_holder) ZJ_CAM_CLASS(SV_KIM) ZJ_CAM_CLASS(SIM_kim_component)
ZJ_CAM_CLASS(SIM_kim_object)
#undef ZJ_CAM_CLASS
#define ZJ_QJ4_ATT(name) extern ZJHOST_API OM::AttributeId name##AttId;
// The machine's tool carrier (a PARAM group whose members hold the turrets) and its
// simulation machine (pointers).
namespace NCMACHINE {
ZJ_QJ4_ATT(tool_carrier) ZJ_QJ4_ATT(sim_machine)
}  // namespace NCMACHINE
// The builder's kinematics holder; the simulation machine's holder and time settings
// (pointers); the time settings' maximum increment (real) and the two display modes
// (ints; 0 while unset); the holder's model and the names given to it (text, each name
// ended by a new line); the model's root component; a component's kind, name, parent,
// children (pointer array) and attached object; the attached object's flag.
namespace SV_MTB {
ZJ_QJ4_ATT(kim_holder)
}  // namespace SV_MTB
namespace SIM_machine {
ZJ_QJ4_ATT(kim_holder) ZJ_QJ4_ATT(time_settings)
}  // namespace SIM_machine
namespace SIM_time_settings {
ZJ_QJ4_ATT(max_time_incr) ZJ_QJ4_ATT(display_by_time) ZJ_QJ4_ATT(display_by_motion)
}  // namespace SIM_time_settings
namespace SIM_kim_holder {
ZJ_QJ4_ATT(model) ZJ_QJ4_ATT(names)
}  // namespace SIM_kim_holder
namespace SV_KIM {
ZJ_QJ4_ATT(root)
}  // namespace SV_KIM
namespace SIM_kim_component {
ZJ_QJ4_ATT(kind) ZJ_QJ4_ATT(name) ZJ_QJ4_ATT(parent) ZJ_QJ4_ATT(children) ZJ_QJ4_ATT(attached)
}  // namespace SIM_kim_component
namespace SIM_kim_object {
ZJ_QJ4_ATT(flag)
}  // namespace SIM_kim_object
// A track point: its four named values (reals, tmp_z_offset_used an int), its owner (a
// tag) and four further values (a real array).
namespace TRACKPOINT {
ZJ_QJ4_ATT(tmp_diameter) ZJ_QJ4_ATT(tmp_length) ZJ_QJ4_ATT(tmp_z_offset) ZJ_QJ4_ATT(tmp_z_offset_used)
ZJ_QJ4_ATT(owner) ZJ_QJ4_ATT(values)
}  // namespace TRACKPOINT
// An event map's parameters (pointer array).
namespace PATH_udem {
ZJ_QJ4_ATT(params)
}  // namespace PATH_udem
// The pool a teach-mode operation's conversion works in (pointer, optional).
namespace TOPR {
ZJ_QJ4_ATT(pool)
}  // namespace TOPR
#undef ZJ_QJ4_ATT
// A new milling track point of type 178 in the part of `owner` (journaled).
class ZJHOST_API MILL_TRACKPOINTFactory {
 public:
  static OM::Object* object(tag_t owner);
};
}  // namespace Orv

// The machine-tool builder of a part (null when none; zjhost::cam::set_machine_tool_builder)
// and its kinematics holder; the machine's tool carrier and simulation machine; the
// simulation machine's kinematics holder and time settings; the holder's model. Each
// null when missing.
ZJHOST_API Orv::OM::Object* SV_MTB_find_in_part(tag_t part);
ZJHOST_API Orv::OM::Object* SV_MTB_ask_kim_holder(const Orv::OM::Object* builder);
ZJHOST_API Orv::PARAM* NCMACHINE_ask_tool_carrier(const Orv::OM::Object* machine);
ZJHOST_API Orv::OM::Object* NCMACHINE_ask_sim_machine(const Orv::OM::Object* machine);
ZJHOST_API Orv::OM::Object* SIM_machine_ask_kim_holder(const Orv::OM::Object* sim_machine);
ZJHOST_API Orv::OM::Object* SIM_machine_ask_time_settings(const Orv::OM::Object* sim_machine);
ZJHOST_API Orv::OM::Object* SIM_kim_holder_ask_model(const Orv::OM::Object* holder);
// The holder's name operation: appends the name to its names (journaled).
ZJHOST_API void SIM_kim_holder_name(Orv::OM::Object* holder, const char* name);
// The root component of a kinematics model (null when none).
ZJHOST_API Orv::OM::Object* SIM_KIM_ask_machine_root_component(const Orv::OM::Object* model);
// A visit of the components from a root, each before its children; it stops when the
// visitor answers true. A component met again is not visited twice.
class ZJHOST_API SIM_kim_visitor {
 public:
  virtual ~SIM_kim_visitor();
  virtual bool Visit(Orv::OM::Object* component) = 0;
};
ZJHOST_API void SIM_kim_component_accept(Orv::OM::Object* root, SIM_kim_visitor* visitor);
// A component's kind test (its kind equals the value), its name (into `name`, cut to
// `size` - 1 characters), its name setter (journaled), its parent and its attached
// object (null when none); the attached object's flag setter (journaled).
ZJHOST_API bool SIM_kim_component_is_kind(const Orv::OM::Object* component, int kind);
ZJHOST_API void SIM_kim_component_ask_name(const Orv::OM::Object* component, char* name, int size);
ZJHOST_API void SIM_kim_component_set_name(Orv::OM::Object* component, const char* name);
ZJHOST_API Orv::OM::Object* SIM_kim_component_ask_parent(const Orv::OM::Object* component);
ZJHOST_API Orv::OM::Object* SIM_kim_component_ask_attached(const Orv::OM::Object* component);
ZJHOST_API void SIM_kim_object_set_flag(Orv::OM::Object* object, int flag);
// The time settings' maximum increment and its two display setters (journaled).
ZJHOST_API void SIM_time_settings_set_max_time_incr(Orv::OM::Object* settings, double increment);
ZJHOST_API void SIM_time_settings_set_display_by_time(Orv::OM::Object* settings, int value);
ZJHOST_API void SIM_time_settings_set_display_by_motion(Orv::OM::Object* settings, int value);

// ---------------------------------------------------------------------------
// The QJ7.5 step: generic machines, turning orientation groups and their machine
// coordinate systems, the turning tools' group links and orientation mapping, and the
// axes of the machine's kinematics model. See host/src/cam_objects/README.md, "CAM objects", QJ7.5 step.
// ---------------------------------------------------------------------------
namespace Orv {
// A kinematic axis ("Orv::SIM_kim_axis", a tagged object that is no entity), named by
// a component's pointer `axis`: its kind (int), whether it has limits (int), its two
// pairs of limit values (reals) and its rapid rate (real).
extern ZJHOST_API OM::ClassId SIM_kim_axisClassId;
namespace SIM_kim_component {
extern ZJHOST_API OM::AttributeId axisAttId;
}  // namespace SIM_kim_component
namespace SIM_kim_axis {
extern ZJHOST_API OM::AttributeId kindAttId;
extern ZJHOST_API OM::AttributeId has_limitsAttId;
extern ZJHOST_API OM::AttributeId lower_limitAttId;
extern ZJHOST_API OM::AttributeId upper_limitAttId;
extern ZJHOST_API OM::AttributeId lower_limit2AttId;
extern ZJHOST_API OM::AttributeId upper_limit2AttId;
extern ZJHOST_API OM::AttributeId rateAttId;
}  // namespace SIM_kim_axis
}  // namespace Orv
// A component's axis (null when none); the axis's kind, its limits test and its rate
// setter (journaled "SIM_kim_axis::SetRate").
ZJHOST_API Orv::OM::Object* SIM_kim_component_ask_axis(const Orv::OM::Object* component);
ZJHOST_API int SIM_kim_axis_ask_kind(const Orv::OM::Object* axis);
ZJHOST_API bool SIM_kim_axis_has_limits(const Orv::OM::Object* axis);
ZJHOST_API void SIM_kim_axis_set_rate(Orv::OM::Object* axis, double rate);

namespace zjhost::cam {
// Stand-in indexes: the generic-machine mark of a machine group (int), a tool's
// assembly part-file mark (int) and the kinematics pocket it sits in (tag of a
// tagged object), a tracking point's code (int) and its two offsets (pair).
constexpr int kGenericMachineIndex = 9601;
constexpr int kToolAssmPartFileIndex = 9602;
constexpr int kToolKimPocketIndex = 9603;
constexpr int kTrackPointCodeIndex = 9604;
constexpr int kTrackPointOffsetsIndex = 9605;
}  // namespace zjhost::cam
// Whether a machine group is a generic machine.
ZJHOST_API logical NCMCT_is_generic_machine(const Orv::PARAM* machine);
// Whether a tool is a turning tool (of type 3 or 4) and whether it comes with an
// assembly part file; the kinematics pocket a tool sits in (null when none).
ZJHOST_API logical CUTTER_is_turning_tool(tag_t tool);
ZJHOST_API logical CUTTER_Assm_HasPartFile(tag_t tool);
ZJHOST_API Orv::OM::Object* SIM_KIM_find_kim_pocket_of_tool(tag_t tool);
// The machine coordinate system that governs a turning orientation group: the nearest
// group above it that holds its own tag 59 (null when none). The first turning
// orientation group below a root, depth first in member order (null when none). The
// orientation of a group: true and the matrix of the last nine of its twelve reals 68
// when it holds them, else false.
ZJHOST_API Orv::PARAM* MCS_GetMcsOwnerFromTurningParam(const Orv::PARAM* group);
ZJHOST_API Orv::PARAM* MCS_FirstTurnOrientGroup(const Orv::PARAM* root);
ZJHOST_API logical MCS_compute_wcs_orientation(const Orv::PARAM* group, double matrix[9]);
// Turning values mapped from the orientation `from` to `to` (rows X, Y, Z): an angle in
// the XY plane (degrees), a tracking-point code (1 to 9: the cells of a 3 x 3 grid,
// row by row from -X -Y; others unchanged) and a pair of offsets along X and Y.
ZJHOST_API double TURN_map_angle_c_c(const double from[9], const double to[9], double degrees);
ZJHOST_API int TURN_map_toolTP_c_c(const double from[9], const double to[9], int code);
ZJHOST_API void TURN_map_toolOffset_c_c(const double from[9], const double to[9], double offsets[2]);

// A text list parameter of an object (journaled "PARAM::SetTextList": tag, index and
// the texts); the list it holds.
ZJHOST_API void PARAM_set_text_list(Orv::PARAM* object, int index, int count, const char* const* texts);
ZJHOST_API std::vector<std::string> PARAM_ask_text_list(const Orv::PARAM* object, int index);

// Track points: the owner of an old point; the further value n (0 to 3) of a point and
// the new point's setters (journaled "MILL_TRACKPOINT::Set": tag, what and value, what
// being "diameter", "length", "z_offset", "z_offset_used" or "value<n>").
ZJHOST_API tag_t TRACKPOINT_ask_owner(const Orv::OM::Object* point);
ZJHOST_API double TRACKPOINT_ask_value(const Orv::OM::Object* point, int n);
ZJHOST_API void MILL_TRACKPOINT_set_diameter(Orv::OM::Object* point, double value);
ZJHOST_API void MILL_TRACKPOINT_set_length(Orv::OM::Object* point, double value);
ZJHOST_API void MILL_TRACKPOINT_set_z_offset(Orv::OM::Object* point, double value);
ZJHOST_API void MILL_TRACKPOINT_set_z_offset_used(Orv::OM::Object* point, int value);
ZJHOST_API void MILL_TRACKPOINT_set_value(Orv::OM::Object* point, int n, double value);

// The cut type of a wire-EDM operation (its int zjhost::cam::kWedmCutTypeIndex) and the
// setter of its wire position (journaled as a PARAM::Set of zjhost::cam::kWedmWirePosIndex).
ZJHOST_API int WEOP__ask_cut_type(const Orv::PARAM* operation);
ZJHOST_API void WEOP__set_wire_pos(Orv::PARAM* operation, int position);

// Teach-mode machine data. A record made by GM_APP_init_machine_data (all zero, its
// flag the given one); a geometry member's feed rate (kind and value; false when none,
// as MGAP_write_feedrate wrote it) and the deletes of its stock and feed rate
// (journaled); the profile's setters of a boundary's and a member's record (journaled
// with the record's values; kept for zjhost::cam::profile_machine_data).
struct GM_APP_machine_data_s {
  int flag;
  int stock_present;
  double stock;
  int stock_kind;
  int feed_present;
  int feed_kind;
  double feed;
  int start_count;
  tag_t start_events;
  int start_record;
  int end_count;
  tag_t end_events;
  int end_record;
};
ZJHOST_API void GM_APP_init_machine_data(GM_APP_machine_data_s* record, int flag);
ZJHOST_API logical MGAP_read_feedrate(tag_t item, int* kind, double* value);
ZJHOST_API void MGAP_delete_stock(tag_t item);
ZJHOST_API void MGAP_delete_feedrate(tag_t item);
ZJHOST_API void TTMOPR_profile_set_bnd_machine_data(Orv::PARAM* profile, tag_t boundary,
                                                    const GM_APP_machine_data_s* record);
ZJHOST_API void TTMOPR_profile_set_member_machine_data(Orv::PARAM* profile, tag_t boundary, tag_t member,
                                                       const GM_APP_machine_data_s* record);
// The event list of record `record` (from 1) of code index 1882 of an entity when it is
// of the kind (1 start events, 2 end events: the subtype of the type-116 entity it
// names), with its count of events (code index 1508); 0 and 0 otherwise.
ZJHOST_API tag_t PATH_ud_inpath_read(tag_t entity, int record, int kind, int* count);
// Rings: empties a ring (its nodes stay in the pool); the sub-ring of a node whose
// element is a boundary's tag: a new ring in the ring's pool of the boundary's members
// (its CAM geometry records, as BND_read reads them). Null for no node.
ZJHOST_API void RING_recycle(RING_list_s* ring);
ZJHOST_API RING_list_s* RING_ask_node_subring(const RING_list_s* ring, const RING_node_s* node);

namespace zjhost::cam {
constexpr int kWedmCutTypeIndex = 9106;
constexpr int kWedmWirePosIndex = 9107;
ZJHOST_API void set_machine_tool_builder(tag_t part, Orv::OM::Object* builder);
// What the profile's setters stored, one text per call: "bnd <boundary>" or "member
// <boundary> <member>", then the record's values.
ZJHOST_API std::vector<std::string> profile_machine_data(const Orv::PARAM* profile);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Motion events of a tool path and their motion records (QJ5 step). See host/src/cam_objects/README.md,
// "CAM objects", QJ5 path motions.
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId PATH_motionClassId;
// A motion event of a path ("Orv::PATH_motion"): its event type (PATH_event_ask_type),
// its two classification values, its motion data (bytes) and the feed it was made
// with (`has_feed`).
class ZJHOST_API PATH_motion : public PATH_event {
 public:
  ~PATH_motion() override;
  int type_ = 0;
  int class_first_ = 0;
  int class_second_ = 0;
  std::vector<unsigned char> data_;
  bool has_feed_ = false;
  double feed_ = 0.0;
};
}  // namespace Orv
// A motion record of the host, made from an event.
struct CEVENT_s;
// The events of a path (an event list; null when the path has none).
ZJHOST_API Orv::PATH_ud_entity* PATH_entity_ask_event_list(const Orv::PATH_entity* path);
// The two classification values of an event (0 and 0 for an event that is no motion).
ZJHOST_API void PATH_event_ask_classification(const Orv::PATH_event* event, int* first, int* second);
// The feed an operation supplies for an event: true with its value, false when none.
ZJHOST_API bool OPR_ask_event_feed(const Orv::PARAM* operation, const Orv::PATH_event* event, double* feed);
// The motion record of an event, with the feed content when `feed` is not null (null
// for an event that is no motion); freed with CEVENT_free. Journaled.
ZJHOST_API CEVENT_s* PATH_entity_event_to_cevent(const Orv::PATH_event* event, const double* feed);
// The data of a motion record of a kind (100: the motion data) and its size in bytes;
// null and size 0 for another kind. The storage is the record's.
ZJHOST_API unsigned char* CEVENT_ask_data(CEVENT_s* cevent, int kind, int* size);
// A new event made from a motion record, not linked into a list. Journaled.
ZJHOST_API Orv::PATH_event* PATH_entity_cevent_to_event(const CEVENT_s* cevent);
ZJHOST_API void CEVENT_free(CEVENT_s* cevent);
namespace zjhost::cam {
// The feed index OPR_ask_event_feed reads: the operation's feed object of that index.
constexpr int kEventFeedIndex = 9203;
// Gives the path an event list (made when it has none) and answers it.
ZJHOST_API Orv::PATH_ud_entity* path_event_list(Orv::PATH_entity* path);
// Appends a motion event of the type, classification and data to the list.
ZJHOST_API Orv::PATH_motion* add_motion(Orv::PATH_ud_entity* list, const std::string& name, int type, int first,
                                        int second, std::vector<unsigned char> data);
// Motion records alive (made and not yet freed).
ZJHOST_API int cevent_live();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Drive-curve geometry lists (QJ6 curve drives). See host/src/cam_objects/README.md, "CAM objects",
// drive-curve geometry lists.
// ---------------------------------------------------------------------------
// Stored CAM geometry lists are entities of type 117 whose items are entities of type
// 118; a stored item names its geometry (a curve or a section) and keeps its machine
// data as application data (MGAP_*). A list read into memory is a ring in a pool whose
// nodes point to CAMGEOM_item_s and carry application data by key.
struct CAMGEOM_item_s {
  tag_t stored;        // the stored item (0 for an item made in memory)
  tag_t entity;        // its geometry
  double start_param;  // the curve's parameter range
  double end_param;
  double scale;  // scale factor of the item's geometry
};
struct CAMGEOM_list_s {
  RING_list_s* ring;
  void* pool;
};
// The CAM data of a drive-curve item (application data of key 57 of its node).
struct CUTAPP_data_s {
  logical feed_present;
  double feed_value;
  int feed_kind;
  logical local_lift;
  logical change_dir;
  int cut_dir;
  int spare;
};
// Callbacks of CAMGEOM_read and CAMGEOM_write: the list-level one (list, stored list,
// caller data), the item one (list, node, stored item, caller data) and the tolerance
// reader (list, node, stored item, caller data, in-tolerance, out-tolerance).
using CAMGEOM_list_cb_t = void (*)(CAMGEOM_list_s* list, tag_t stored, void* data);
using CAMGEOM_item_cb_t = void (*)(CAMGEOM_list_s* list, RING_node_s* node, tag_t stored, void* data);
using CAMGEOM_toler_cb_t = void (*)(CAMGEOM_list_s* list, RING_node_s* node, tag_t stored, void* data,
                                    double* intol, double* outtol);
// An empty list in the pool.
ZJHOST_API CAMGEOM_list_s* CAMGEOM_create_list_in_pool(void* pool);
// Reads a stored list into `list`: a node per stored item, then the item callback and
// the tolerance reader for it; the list-level callback first, the last one (may be
// null) at the end. A group of CAM geometry items (et1800) reads as a stored list whose
// items' geometry is the entity each links (code index 1674). 0, or 1 when the tag is
// no stored list or group.
ZJHOST_API int CAMGEOM_read(tag_t stored, CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb,
                            CAMGEOM_item_cb_t item_cb, CAMGEOM_toler_cb_t toler_cb, CAMGEOM_list_cb_t last_cb,
                            void* data);
// Writes the list as a new stored list in the work part, the item callback called for
// each new stored item; its tag (0 when the list could not be stored). Journaled.
ZJHOST_API tag_t CAMGEOM_write(CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb, CAMGEOM_item_cb_t item_cb,
                               void* data);
// Appends a node with a new empty item; the node.
ZJHOST_API RING_node_s* CAMGEOM_create_item(CAMGEOM_list_s* list);
// Gives an item its geometry (a curve's range from its geometry; scale 1).
ZJHOST_API void CAMGEOM_init_item(CAMGEOM_item_s* item, tag_t entity);
// The point of an item's curve at parameter t.
ZJHOST_API void CAMGEOM_eval_curve(const CAMGEOM_item_s* item, double t, double point[3]);
// Whether an item of the list has the geometry; the first such item out (may be null).
ZJHOST_API logical CAMGEOM_is_item_in_geom_list(const CAMGEOM_list_s* list, tag_t entity, CAMGEOM_item_s** item);
// Ends a list read or made in memory (its storage goes with the pool); an error
// injected into it is raised after the list has ended.
ZJHOST_API void CAMGEOM_delete_list(CAMGEOM_list_s* list);
// Application data of a ring node by key (null when none), and its setter.
ZJHOST_API void* APP_DATA__ask_app_data(const RING_node_s* node, int key);
ZJHOST_API void RING_put_node_app_data(RING_node_s* node, int key, void* data);
// Zeroed CAM data of an item in the pool.
ZJHOST_API CUTAPP_data_s* CUTAPP_create_data_pool(void* pool);
// Machine data of a stored item: the feed (true with its kind and value), the local
// lift, change of direction and cut direction (0 when the item has none).
ZJHOST_API logical MGAP_read_feedrate(tag_t item, int* kind, double* value);
ZJHOST_API int MGAP_read_local_lift(tag_t item);
ZJHOST_API int MGAP_read_change_dir(tag_t item);
ZJHOST_API int MGAP_read_cut_dir(tag_t item);
ZJHOST_API void MGAP_write_change_dir(tag_t item, int change);
// The drive's CAM geometry entity (its tag zjhost::cam::kDriveGeometryIndex); the
// drive's part tolerances (its reals kDriveTolIndex and kDriveTolIndex + 1); the link
// of the drive entity to a stored list (a record of code index 1676; journaled).
ZJHOST_API tag_t DPM_ask_cam_geom_tag(const Orv::PARAM* dpm);
ZJHOST_API void DPM_ask_part_tols(const Orv::PARAM* dpm, double* intol, double* outtol);
ZJHOST_API void DPM_write_geom_link_record(Orv::PARAM* dpm, tag_t list);
// A curve drive's curve references and curve parameters (DPMCV::eid, DPMCV::cv_parm):
// their count (that of the references), and `count` of each out.
ZJHOST_API int DPMCV_ask_eid_length(const Orv::PARAM* dpm);
ZJHOST_API void DPMCV_ask_eid(const Orv::PARAM* dpm, int count, tag_t* references);
ZJHOST_API void DPMCV_ask_cv_parm(const Orv::PARAM* dpm, int count, double* parameters);
namespace zjhost::cam {
constexpr int kDriveGeometryIndex = 9410;
constexpr int kDriveTolIndex = 9411;
// A stored list of stored items, each naming its geometry (scale 1 unless given).
ZJHOST_API tag_t make_geom_list(tag_t part, const std::vector<tag_t>& geometry,
                                const std::vector<double>& scales = {});
// The stored items of a stored list, and the geometry of a stored item.
ZJHOST_API std::vector<tag_t> geom_list_items(tag_t list);
ZJHOST_API tag_t geom_item_entity(tag_t item);
// Machine data of a stored item that only the old releases wrote.
ZJHOST_API void set_local_lift(tag_t item, int lift);
// CAM geometry lists made and not yet deleted.
ZJHOST_API int geom_lists_live();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// The QJ6 step: profile kinds of planar milling, surface-contour methods, geometry of
// a type, path states and path tests of operations, times of parameters, machine
// turrets and pockets, task objects of task groups. See host/src/cam_objects/README.md, "CAM objects",
// QJ6 step.
// ---------------------------------------------------------------------------
struct CLOCK_decoded_time_s;
namespace Orv {
extern ZJHOST_API OM::ClassId NCMCT_pocketClassId;
}  // namespace Orv
namespace zjhost::cam {
// Stand-in indexes: the profile kind of a planar mill (1 two-dimensional single
// profile, 2 three-dimensional curve profile), the state of an operation's path, its
// imported mark and the answer of its path test.
constexpr int kProfileKindIndex = 9301;
constexpr int kPathStateIndex = 9302;
constexpr int kPathImportedIndex = 9303;
constexpr int kPathTestIndex = 9304;
// The object NCTASK_ask_task_object answers for a task group.
ZJHOST_API void set_task_object(const Orv::PARAM* group, Orv::PARAM* task);
}  // namespace zjhost::cam
ZJHOST_API logical PMOP_is_2d_single_profile(const Orv::PARAM* operation);
ZJHOST_API logical PMOP_is_3d_curve_profile(const Orv::PARAM* operation);
// The method of a surface contour (its int 373) and its drive type (its int 291).
ZJHOST_API int SCOPR_ask_method(const Orv::PARAM* operation);
ZJHOST_API int SCOPR_ask_dpm_type(const Orv::PARAM* operation);
// Deletes the operation's geometry of the index without marking it for update
// (recorded).
ZJHOST_API void NCGEOM_delete_geom_of_type_no_update(Orv::PARAM* operation, int index);
// A new CAM geometry of the type: a type-111 entity of that subtype in the work part
// (recorded; 0 when there is no work part).
ZJHOST_API tag_t NCGEOM_create_geom_tag_of_type(int type);
// The state of an operation's path (its int zjhost::cam::kPathStateIndex; 0 and 1 are
// the states of a path that may be locked).
ZJHOST_API int OPR_ask_path_state(const Orv::PARAM* operation);
// Whether the operation's path was imported (int kPathImportedIndex not 0).
ZJHOST_API logical OPR_is_path_imported(const Orv::PARAM* operation);
// The operation's own path test (int kPathTestIndex not 0) and its path refresh after
// the test (recorded).
ZJHOST_API logical OPR_test_path(const Orv::PARAM* operation);
ZJHOST_API void OPR_refresh_path(Orv::PARAM* operation);
// A time parameter: the six ints year, month, day, hour, minute, second (an int list;
// journaled as a setter).
ZJHOST_API void PARAM_set_time(Orv::PARAM* object, int index, const CLOCK_decoded_time_s* time);
// The task object of a task group (null when it has none).
ZJHOST_API Orv::PARAM* NCTASK_ask_task_object(const Orv::PARAM* group);

// ---------------------------------------------------------------------------
// The QJ7.5 step on operations: planar-milling direction queries, planar faces of CAM
// geometry and of boundaries, engage data of surface contours and their engage marks,
// NC-feature rebuilds. See host/src/cam_objects/README.md, "CAM objects", QJ7.5 step on operations.
// ---------------------------------------------------------------------------
namespace zjhost::cam {
// Stand-in indexes: the profile-drive-point answer (an int), the feature-based-machining
// answer (an int), the first planar face of the feature geometry (a tag), the two
// engage-data objects of a surface contour (tags kScEngageIndex + 0 and + 1) and the
// object of its other query (a tag) with that query's count (an int).
constexpr int kProfileDrivePointIndex = 9520;
constexpr int kUsingFbmIndex = 9521;
constexpr int kFbmPlanarFaceIndex = 9522;
constexpr int kScEngageIndex = 9523;
constexpr int kScEngageOwnerIndex = 9525;
constexpr int kScEngageOwnerCountIndex = 9526;
// Planar faces the kernel query answers (a face with its normal) and the boundaries of
// a CAM geometry (BND_ask_boundaries answers them for any kind).
ZJHOST_API void set_planar_face(tag_t face, const double normal[3]);
ZJHOST_API void set_boundaries(tag_t geometry, const std::vector<tag_t>& boundaries);
// The NC features rebuilt so far (tags, in order).
ZJHOST_API std::vector<tag_t> rebuilt_features();
}  // namespace zjhost::cam
ZJHOST_API logical PMOP_is_profile_drive_point(const Orv::PARAM* operation);
ZJHOST_API logical PMOP_is_using_fbm(const Orv::PARAM* operation);
// The first planar face of the operation's feature geometry (0 when none).
ZJHOST_API tag_t OPR_get_first_planar_face_fbm(const Orv::PARAM* operation);
// The stored items of a CAM geometry list (count and an SM_alloc array, 0 and null
// when none) and the geometry entity of a stored item (status 0, else 1 and 0).
ZJHOST_API void CAMGEOM_ask_items(tag_t geometry, int* count, tag_t** items);
ZJHOST_API int CAMGEOM_read_item_record(tag_t item, tag_t* entity);
// Whether the face is planar, with its normal (zeros when not).
ZJHOST_API logical PX_get_planar_face_normal(tag_t face, double normal[3]);
// The boundaries of a CAM geometry of a kind (count and an SM_alloc array).
ZJHOST_API void BND_ask_boundaries(tag_t geometry, int kind, int* count, tag_t** boundaries);
// The engage-data objects of a surface contour (number 0 or 1; null when none) and the
// object of its other engage query with the count it gives.
ZJHOST_API Orv::PARAM* SCOPR_ask_engage_data(const Orv::PARAM* operation, int number);
ZJHOST_API Orv::PARAM* SCOPR_ask_engage_owner(const Orv::PARAM* operation, int* count);
// The engage mark of an engage object: an int member outside its parameters (the
// attribute "Orv::PARAM" "engage_mark", 0 while unset); the setter writes in place.
ZJHOST_API int CAM_ask_engage_mark(const Orv::PARAM* object);
ZJHOST_API void CAM_set_engage_mark(Orv::PARAM* object, int mark);
// The NC feature's own rebuild (journaled "NCFEAT::Rebuild").
ZJHOST_API void NCFEAT_rebuild(Orv::OM::Object* feature);

// ---------------------------------------------------------------------------
// The QJ7.0 step: the task root and its operation array, previous in-process
// workpieces, flow-cut reference tools and resized cutters, dwell parameters of cycle
// events, knowledge instances of operations and their event refreshes. See host/src/cam_objects/README.md,
// "CAM objects", QJ7.0 step.
// ---------------------------------------------------------------------------
namespace Orv {
// Drilling cycle events of an operation's own event list ("Orv::PATH_udc_drill", a
// user-defined event).
extern ZJHOST_API OM::ClassId PATH_udc_drillClassId;
// Definitions and data of event parameters: a definition is a parameter's name, label,
// type letter, default (its `text`) and toggle; a datum its toggle and value, an
// integer datum (PATH_udepi) while the parameter's `datum` letter is 'i' (or unset with
// type 'i'), a real datum (PATH_udepd) while it is 'd'.
class ZJHOST_API PATH_udepmFactory {
 public:
  static PATH_ude_param from_params(const char* name, const char* label, char type, const char* default_value,
                                    int toggle);
};
class ZJHOST_API PATH_udepdFactory {
 public:
  static PATH_ude_param object(int toggle, double value);
};
}  // namespace Orv
namespace zjhost::cam {
// Stand-in indexes: the previous in-process-workpiece operation (a tag), the flow-cut
// true-reference-tool switch (an int), the reference tool (a tag), the operation's own
// event list (a tag naming a PATH_ud_entity) and its knowledge instance (a tag).
constexpr int kPrevIpwIndex = 9501;
constexpr int kTrueRefToolIndex = 9502;
constexpr int kRefToolIndex = 9503;
constexpr int kEventListIndex = 9504;
constexpr int kKnowledgeIndex = 9505;
// Appends a drilling cycle event to the list (linked both ways; not journaled).
ZJHOST_API Orv::PATH_ude* add_drill_event(Orv::PATH_ud_entity* list, const std::string& name,
                                          std::vector<Orv::PATH_ude_param> params);
}  // namespace zjhost::cam
// The root of the setup's task (its program root; null without a setup).
ZJHOST_API Orv::PARAM* SETUP_ask_task_root(const Orv::SETUP* setup);
// Appends the operations below the root, depth first in member order, to the array of
// pointers (Orv::PARAM*). Recorded.
ZJHOST_API void OPR_build_operation_array(Orv::PARAM* root, CARR_array_t array);
// The operation whose in-process workpiece the operation starts from (null when none).
ZJHOST_API Orv::PARAM* OPR_ask_previous_ipw_operation(const Orv::PARAM* operation);
// Whether a flow cut uses true reference tools.
ZJHOST_API logical SCOPR_is_fcut_using_true_ref_tool(const Orv::PARAM* operation);
// The operation's reference tool (0 when none) and its setter (journaled).
ZJHOST_API tag_t OPR_ask_reference_tool(const Orv::PARAM* operation);
ZJHOST_API void OPR_set_reference_tool(Orv::PARAM* operation, tag_t tool);
// A tool resized to the diameter: a new cutter of the tool's type and subtype in the work
// part with length 1000 = the diameter (out), and its shape in the pool; null (and no
// cutter) when the tool is none. Journaled.
ZJHOST_API CUTTER_shape_s* CUTTER_resize(tag_t tool, double diameter, void* pool, Orv::PARAM** cutter);
// Whether two tool shapes are equal within the tolerance.
ZJHOST_API logical TOOL_is_equal(const CUTTER_shape_s* a, const CUTTER_shape_s* b, double tolerance);
// Whether an event parameter's datum is an integer datum.
ZJHOST_API logical PATH_ude_is_integer_datum(const Orv::PATH_ude* event, int n);
// Replace parameter n's definition (the event map's parameters) or its datum (the
// event's data); journaled "OM_replace_pointer_elems" with the tag, the member
// ("PATH_udem::params" or "PATH_ude::data"), n and the new type letter or value.
ZJHOST_API void OM_replace_pointer_elems(Orv::PATH_ude* event, const char* member, int n,
                                         const Orv::PATH_ude_param& replacement);
// The operation's own event list (null when none).
ZJHOST_API Orv::PATH_ud_entity* OPR_ask_event_list(const Orv::PARAM* operation);
// The two refresh operations of an operation's events of an index (recorded); the
// second logs the operation's knowledge instance for update, as the host's does.
ZJHOST_API void OPR_refresh_events(Orv::PARAM* operation, int index);
ZJHOST_API void OPR_update_events(Orv::PARAM* operation, int index);
// The operation's knowledge instance of the name (its tag kKnowledgeIndex; 0 when none).
ZJHOST_API tag_t CAM_KBE_ask_im_instance_of_obj(const Orv::PARAM* operation, const char* name);
namespace Orv {
// Sub-operations of teach-mode turning ("Orv::TTMOPR_linear", "Orv::TTMOPR_profile":
// parameter objects of type 100, subtype 0, that are no operations).
extern ZJHOST_API OM::ClassId TTMOPR_linearClassId;
extern ZJHOST_API OM::ClassId TTMOPR_profileClassId;
}  // namespace Orv

// ---------------------------------------------------------------------------
// Surface grids of surface-area drives. See host/src/cam_objects/README.md, "Surface grids".
// ---------------------------------------------------------------------------
// The item's orientation pair as MGAP_write_orientation wrote it; false (and zeros)
// when it has none.
ZJHOST_API logical MGAP_read_orientation(tag_t item, int* first, int* second);
// The cutting data of a grid cell (CAMGEOM_init_item_cutapp): its surface, the
// tolerance pair, the material side, the feed content (0 empty), its position in the
// grid (column, row) and the host's value.
struct SGRID_cutapp_s {
  tag_t surface;
  double tolerances[2];
  int material_side;
  int feed;
  int position[2];
  int value;
};
// One cell of a grid: its node of the grid's list, the cutting data, the data area of
// its surface (given by the caller from the pool, null while it has none), its remap
// flag and the cells it was linked to (SGRID_add_item).
struct SGRID_cell_s {
  RING_node_s* node;
  logical has_cutapp;
  SGRID_cutapp_s cutapp;
  void* surface_data;
  logical remapped;
  RING_node_s* left;
  RING_node_s* down;
  SGRID_cell_s* next;
};
// A grid: the list its items are read into (CAMGEOM_read), its cells, the link
// tolerance, the counts its cells set (rows twice by cells of column 1, columns twice by
// cells of row 1), the directions and material side it was given and its parameter box
// (umin, umax, vmin, vmax). All of it lies in the pool: deleting the pool ends it.
struct SGRID_list_s {
  CAMGEOM_list_s geometry;
  SGRID_cell_s* cells;
  double tolerance;
  int counts[4];
  int cut_direction;
  int stepover_direction;
  int material_side;
  double box[4];
};
// An empty grid in the pool (null when the pool is null or storage fails).
ZJHOST_API SGRID_list_s* SGRID_create_init_list(void* pool);
// The grid's cell of a node (null for a node of no cell).
ZJHOST_API SGRID_cell_s* SGRID_ask_cell(SGRID_list_s* grid, const RING_node_s* node);
// Initialises the cutting data of the node's cell (the cell is made when it has none).
ZJHOST_API void CAMGEOM_init_item_cutapp(SGRID_list_s* grid, RING_node_s* node, tag_t surface,
                                         const double tolerances[2], int material_side, int feed, const int position[2],
                                         int value);
// The node of the cell at (column, row), and of its neighbours (column, row - 1) and
// (column - 1, row); null when there is none.
ZJHOST_API RING_node_s* SGRID_get_item(SGRID_list_s* grid, int column, int row);
ZJHOST_API RING_node_s* SGRID_get_item_left(SGRID_list_s* grid, int column, int row);
ZJHOST_API RING_node_s* SGRID_get_item_down(SGRID_list_s* grid, int column, int row);
// Links the node's cell to a neighbour within the tolerance: 0, or 1 when either node is
// none or no cell (or an injected status).
ZJHOST_API int SGRID_add_item(SGRID_list_s* grid, RING_node_s* node, RING_node_s* neighbour, double tolerance);
// Orders the grid for the cut and stepover directions (1 +u, 2 -u, 3 +v, 4 -v): its
// parameter box becomes (0, columns, 0, rows), with the columns the highest column of
// a cell and the rows the highest row.
ZJHOST_API void SGRID_rearrange_list(SGRID_list_s* grid, int cut_direction, int stepover_direction);
// Gives every cell the material side.
ZJHOST_API void SGRID_set_material_side(SGRID_list_s* grid, int side);
// The cell (column, row) of a grid point: 1 + its whole part along each, held to the
// grid, counted from the far end along a direction the grid was given reversed (2 or 4).
ZJHOST_API void SGRID_map_grid_to_row(const SGRID_list_s* grid, const double point[2], int* column, int* row);
// The surface parameters of a grid point in the node's cell: the fractional parts.
ZJHOST_API void SGRID_map_grid_param_to_surface(const SGRID_list_s* grid, const RING_node_s* node,
                                                const double point[2], double uv[2]);
// The point and unit normal of an item's surface at (u, v): the point (u, v, 0) and the
// normal the tests scripted (0, 0, 1 unless set).
ZJHOST_API void CAMGEOM_eval_surface(const CAMGEOM_item_s* item, const double uv[2], double point[3], double normal[3]);
namespace zjhost::cam {
ZJHOST_API void script_surface_normal(const double normal[3]);
}  // namespace zjhost::cam
