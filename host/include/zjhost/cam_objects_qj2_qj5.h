// CAM objects of the QJ2, QJ3 and QJ5 steps and of the V16 to V19 steps: path events,
// tools and holders, drive methods and flow cuts, turning and wire-EDM settings, regions
// and cut patterns, non-cutting-move objects and clearance geometry, flow-cut attributes
// and paths. Part of zjhost/cam_objects.h, which includes it; include that header rather
// than this one.
#pragma once

#include <string>
#include <vector>

#include "zjhost/cam_objects_boundary.h"
#include "zjhost/cam_objects_model.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Path events of the QJ2 step: event lists, user-defined events and markers
// ---------------------------------------------------------------------------
// See host/src/cam_objects/README.md, "CAM objects", QJ2 to QJ4 steps. An operation's start and end events
// are the event lists (PATH_ud_entity) its tag parameters 114 and 115 (or 1600) name.
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(PATH_event) ZJ_CAM_CLASS(PATH_ude) ZJ_CAM_CLASS(PATH_marker)
#undef ZJ_CAM_CLASS

// One parameter of a user-defined event: its name, label, type letter ('b' boolean, 'd'
// real, 'i' integer, 'o' option, 's' string), toggle (-1 none, 0 off, 1 on) and value
// (`text` for 'o' and 's', present only when `has_value`; `number` otherwise).
struct PATH_ude_param {
  std::string name;
  std::string label;
  char type = 's';
  int toggle = -1;
  bool has_value = true;
  std::string text;
  double number = 0.0;
  tag_t tag = NULL_TAG;  // a point ('p') or a direction ('v')
  char datum = 0;        // the datum's kind: 'i' or 'd' (0: as the type letter says)
};

// An event of a list ("Orv::PATH_event", a tagged object): its name and links.
class ZJHOST_API PATH_event : public OM::TaggedObject {
 public:
  ~PATH_event() override;
  // Pointers to the next and the previous event (null at the ends).
  static OM::AttributeId nextAttId;
  static OM::AttributeId prevAttId;
  virtual const char* AskName() const;
  std::string name_;
};
// A user-defined event ("Orv::PATH_ude"): its interface name (label), its parameters
// and its event map (a pointer; null when it has none).
class ZJHOST_API PATH_ude : public PATH_event {
 public:
  ~PATH_ude() override;
  static OM::AttributeId mapAttId;
  virtual const char* AskLabel() const;
  virtual int AskParamCount() const;
  virtual const PATH_ude_param* AskParam(int n) const;  // null outside 0 .. count - 1
  // The event's map (the pointer of mapAttId).
  virtual void* AskMap() const;
  std::string label_;
  std::vector<PATH_ude_param> params_;
};
// A marker ("Orv::PATH_marker") where a command stood.
class ZJHOST_API PATH_marker : public PATH_event {
 public:
  ~PATH_marker() override;
};
class ZJHOST_API PATH_markerFactory {
 public:
  // A new marker of the name for the list, not yet linked into it (journaled).
  static PATH_marker* object(PATH_ud_entity* list, const char* name);
};
}  // namespace Orv


// The first and the last event of a list (null when empty).
ZJHOST_API Orv::PATH_event* PATH_ud_ask_first_event(const Orv::PATH_ud_entity* list);
ZJHOST_API Orv::PATH_event* PATH_ud_ask_last_event(const Orv::PATH_ud_entity* list);
// Links `event` into the list in the place of `old` (just before it); journaled.
ZJHOST_API void PATH_ud_insert_in_place(Orv::PATH_ud_entity* list, Orv::PATH_event* old, Orv::PATH_event* event);
// Unlinks the event from the list (it stays an object); journaled.
ZJHOST_API void PATH_ud_remove_event(Orv::PATH_ud_entity* list, Orv::PATH_event* event);
// Gives an old spindle or tool-change event its new interface name (journaled).
ZJHOST_API void PATH_ude_convert_spindle_tlchange_uiname(Orv::PATH_ude* event);
// The new form of a compensation event, made for the list and not linked (journaled).
ZJHOST_API Orv::PATH_ude* PATH_ude_convert_cutcom_and_tlcomp(Orv::PATH_ude* event, Orv::PATH_ud_entity* list);

namespace zjhost::cam {
// Appends a new user-defined event to the list (linked both ways; not journaled).
ZJHOST_API Orv::PATH_ude* add_event(Orv::PATH_ud_entity* list, const std::string& name, const std::string& label,
                                    std::vector<Orv::PATH_ude_param> params, bool with_map = true);
// Appends a new marker to the list.
ZJHOST_API Orv::PATH_marker* add_marker(Orv::PATH_ud_entity* list, const std::string& name);
// The events of a list from first to last as "name" (markers "[name]"), bounded.
ZJHOST_API std::vector<std::string> event_names(const Orv::PATH_ud_entity* list);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Tools, holders, turning and feature-machining geometry of the QJ2 step
// ---------------------------------------------------------------------------
// See host/src/cam_objects/README.md, "CAM objects", QJ2 to QJ4 steps.
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(HOLDER) ZJ_CAM_CLASS(TURN_bnd) ZJ_CAM_CLASS(FBM_geom)
#undef ZJ_CAM_CLASS

// A tool holder ("Orv::HOLDER"): its four values, each setter journaled
// ("HOLDER::Set": tag, slot 1..4, value).
class ZJHOST_API HOLDER : public PARAM {
 public:
  ~HOLDER() override;
  virtual void SetDiameter(double value);
  virtual void SetHeight(double value);
  virtual void SetTaperAngle(double value);
  virtual void SetCornerRadius(double value);
  double values_[4] = {0.0, 0.0, 0.0, 0.0};
};
class ZJHOST_API HOLDERFactory {
 public:
  // A new holder of the tool, in the tool's part (journaled).
  static HOLDER* object(tag_t tool);
};

// Feature-machining geometry ("Orv::FBM_geom", type 105 subtype 160): its status query,
// its reset, its current value, its value and text lists, its members and the member
// array it stores. Every operation but the queries is journaled.
class ZJHOST_API FBM_geom : public PARAM {
 public:
  ~FBM_geom() override;
  virtual bool AskConverted() const;
  virtual void ResetGeometry();
  virtual int AskCurrentValue() const;
  virtual void SetValueList(int count, const int* values);
  virtual void SetTextList(int count, const TEXT_s* const* texts);
  // The member after `member` (null: the first); null at the end.
  virtual OM::Object* AskNextMember(OM::Object* member) const;
  virtual void SetMembers(int from, int count, OM::Object* const* members);
  bool converted_ = false;
  int current_ = 0;
  std::vector<tag_t> members_in_;  // what the enumeration gives
  std::vector<int> value_list_;
  std::vector<std::string> text_list_;
  std::vector<tag_t> stored_members_;
};
}  // namespace Orv

// Appends the tag to the tag list of the index (journaled as a setter).
ZJHOST_API void PARAM_append_tag_to_vla(Orv::PARAM* object, int index, tag_t tag);
// Whether the tool comes from the tool library (zjhost::cam::set_library_tool).
ZJHOST_API logical CUTTER_is_library_tool(tag_t tool);
// Gives the tool its workspace, a 3 x 3 matrix by rows (journaled).
ZJHOST_API void CUTTER_set_tool_workspace(tag_t tool, const double matrix[9]);
// The spindle coordinate system of a turning object (null: the part's): origin and X,
// Y, Z axes; its matrix (rows X, Y, Z): that of the coordinate system the object's tag
// 59 names, else the part's. The part's is set by zjhost::cam::set_spindle_cs
// (default: origin 0, the unit axes).
ZJHOST_API void TURN_ask_spindleCS(const Orv::PARAM* object, double origin[3], double x[3], double y[3], double z[3]);
ZJHOST_API void TURN_ask_spindleCS_matrix(const Orv::PARAM* object, double matrix[9]);
// Whether the text is a number: *kind 0 for an integer, 1 for a real.
ZJHOST_API logical CAM_isnumeric(const char* text, int* kind);
// The planar-milling operation's associated object (null: none) and that object's test.
ZJHOST_API Orv::OM::Object* PMOP_ask_associated_object(const Orv::PARAM* operation);
ZJHOST_API logical PMOP_test_associated_object(const Orv::OM::Object* object);
// The value of a feed-value object (0 for null).
ZJHOST_API double CPARAM_feed_value_ask_value(const Orv::OM::Object* feed);

namespace zjhost::cam {
ZJHOST_API void set_library_tool(tag_t tool, bool on);
ZJHOST_API void set_spindle_cs(const double origin[3], const double x[3], const double y[3], const double z[3]);
// An operation's associated object and the answer of its test.
ZJHOST_API void set_associated_object(tag_t operation, Orv::OM::Object* object, bool test);
}  // namespace zjhost::cam

// Drive methods and flow cuts of surface-contour data (the V16 conversion)
// ---------------------------------------------------------------------------
// Attributes of old drive patterns the V16 conversion reads and of the drive methods it
// fills; all optional (an unset one reads as zero or empty). Arrays: `eid` tags,
// `default_point` ints (logicals 0 or 1), every other array reals.
namespace Orv {
#define ZJ_DRIVE_ATT(name) extern ZJHOST_API OM::AttributeId name##AttId;
namespace DPCV_om {
ZJ_DRIVE_ATT(data_type) ZJ_DRIVE_ATT(interpolation_method) ZJ_DRIVE_ATT(eid) ZJ_DRIVE_ATT(cv_parm)
ZJ_DRIVE_ATT(axis) ZJ_DRIVE_ATT(default_point)
}  // namespace DPCV_om
namespace DPSA_om {
ZJ_DRIVE_ATT(data_type) ZJ_DRIVE_ATT(interpolation_method) ZJ_DRIVE_ATT(eid) ZJ_DRIVE_ATT(uv) ZJ_DRIVE_ATT(axis)
ZJ_DRIVE_ATT(default_point)
}  // namespace DPSA_om
namespace DPBD_om {
ZJ_DRIVE_ATT(start_list) ZJ_DRIVE_ATT(pat_center)
}  // namespace DPBD_om
namespace DPRC_om {
ZJ_DRIVE_ATT(boundarydir) ZJ_DRIVE_ATT(cutdir) ZJ_DRIVE_ATT(bandright) ZJ_DRIVE_ATT(bandleft)
}  // namespace DPRC_om
namespace DPSP_om {
ZJ_DRIVE_ATT(with_radius) ZJ_DRIVE_ATT(radius) ZJ_DRIVE_ATT(center)
}  // namespace DPSP_om
// A user-defined drive pattern: the names of its environment variable and entry point.
namespace DPUD_om {
ZJ_DRIVE_ATT(env_var) ZJ_DRIVE_ATT(entry_pt)
}  // namespace DPUD_om
namespace DPMCV {
ZJ_DRIVE_ATT(eid) ZJ_DRIVE_ATT(cv_parm) ZJ_DRIVE_ATT(cv_axis) ZJ_DRIVE_ATT(default_point)
}  // namespace DPMCV
namespace DPMSA {
ZJ_DRIVE_ATT(boundary_method) ZJ_DRIVE_ATT(cut_percentages) ZJ_DRIVE_ATT(cut_direction) ZJ_DRIVE_ATT(step_method)
ZJ_DRIVE_ATT(step_points) ZJ_DRIVE_ATT(step_outtol) ZJ_DRIVE_ATT(step_intol) ZJ_DRIVE_ATT(tool_position)
ZJ_DRIVE_ATT(drive_stock) ZJ_DRIVE_ATT(stepover_direction) ZJ_DRIVE_ATT(horizontal_limit)
ZJ_DRIVE_ATT(vertical_limit) ZJ_DRIVE_ATT(gouge_check) ZJ_DRIVE_ATT(data_type) ZJ_DRIVE_ATT(interpolation_method)
ZJ_DRIVE_ATT(eid) ZJ_DRIVE_ATT(uv) ZJ_DRIVE_ATT(axis) ZJ_DRIVE_ATT(default_point)
}  // namespace DPMSA
namespace DPMBD {
ZJ_DRIVE_ATT(start_point_list)
}  // namespace DPMBD
namespace DPMSP {
ZJ_DRIVE_ATT(with_radius) ZJ_DRIVE_ATT(radius) ZJ_DRIVE_ATT(center)
}  // namespace DPMSP
// The names of a user-defined drive method: 44 and 6 characters at most.
namespace DPMUD {
ZJ_DRIVE_ATT(env_var_name) ZJ_DRIVE_ATT(entry_pt_name)
}  // namespace DPMUD
#undef ZJ_DRIVE_ATT

// A flow cut ("Orv::FCUT", parent "Orv::PARAM"; an entity of type 125, subtype 300).
extern ZJHOST_API OM::ClassId FCUTClassId;

// Factories of drive methods: a new object of the class in the part (journaled). The
// radial-cut factory takes an owner (may be null) and a pool and makes it in the work
// part.
#define ZJ_DRIVE_FACTORY(cls)               \
  class ZJHOST_API cls##Factory {           \
   public:                                  \
    static PARAM* object(tag_t part);       \
  };
ZJ_DRIVE_FACTORY(DPM) ZJ_DRIVE_FACTORY(DPMCV) ZJ_DRIVE_FACTORY(DPMSA) ZJ_DRIVE_FACTORY(DPMBD)
ZJ_DRIVE_FACTORY(DPMTP) ZJ_DRIVE_FACTORY(DPMSP) ZJ_DRIVE_FACTORY(DPMUD)
#undef ZJ_DRIVE_FACTORY
class ZJHOST_API DPMRCFactory {
 public:
  static PARAM* object(OM::Object* owner, void* pool);
};
// A new flow cut in the part with its six reals and seven ints (journaled).
class ZJHOST_API FCUTFactory {
 public:
  static PARAM* create_fcut(tag_t part, double r0, double r1, double r2, double r3, double r4, double r5, int i0,
                            int i1, int i2, int i3, int i4, int i5, int i6);
};
}  // namespace Orv

// The memory pool of a surface-contour data object (its `op_pool` attribute; null when
// it has none).
ZJHOST_API void* DPM_ask_pool(const Orv::OM::Object* data);
// A copy of a non-cutting-move entity in its part: the same type and subtype and a copy
// of its records (links included). 0 for a tag that is no entity. Journaled.
ZJHOST_API tag_t NCM_duplicate_tag(tag_t entity);

// ---------------------------------------------------------------------------
// Tools, turning groups, machine-tool groups and event entities of the V17 to V19
// steps. See host/src/cam_objects/README.md, "CAM objects", V17 to V19 steps.
// ---------------------------------------------------------------------------
// The type of a tool: its entity subtype (the kind GMI_create_tool gives); -1 for a tag
// that is no tool.
ZJHOST_API int CUTTER_ask_type(tag_t tool);
// A turning (or grooving) tool mapped to the process; the tool-lateral-angle kind
// TURN_acc_tla answers is the tool's int zjhost::cam::kToolTlaIndex.
struct TURN_tool_proc_s {
  tag_t tool;
  int groove_type;
  int tla;
};
ZJHOST_API void TURNRF__map_turn_tool_to_proc(tag_t tool, int a, int b, TURN_tool_proc_s* proc);
ZJHOST_API void TURNRF__map_groove_tool_to_proc(tag_t tool, int a, int b, int groove_type, TURN_tool_proc_s* proc);
ZJHOST_API int TURN_acc_tla(const TURN_tool_proc_s* proc);
// The spindle coordinate system of a machine coordinate system: 1, its origin and its
// axes (rows x, y, z) for a coordinate system made with ES_create_csys; 0 otherwise.
ZJHOST_API int TURN__eval_scs_from_mcs_and_wcs(tag_t csys, double origin[3], double axes[9]);
// The current setup's null machine-tool group: the first "Orv::NCMCT" member of its
// machine root, else the machine root (null without a setup).
ZJHOST_API Orv::PARAM* SETUP_ask_mct_null();
// The two event entities of a parameter entity: the first and second type-116 entities
// its link records of code index 1882 name (0 when none), each with its count of event
// records (code index 1508). The writer adds a link record for each set one.
ZJHOST_API void PATH_ud_entity_read(tag_t owner, tag_t* first, int* first_count, tag_t* second, int* second_count);
ZJHOST_API void PATH_ud_entity_write(tag_t owner, tag_t first, int first_count, tag_t second, int second_count);
// A copy of an event entity, of the subtype and owned by `owner`: a new type-116 entity
// of the owner's part with a copy of the records (journaled; 0 for no entity).
ZJHOST_API tag_t PATH_ud_entity_dup(tag_t entity, int subtype, tag_t owner);
namespace zjhost::cam {
constexpr int kToolTlaIndex = 9001;
// The owner of a user-defined event entity (`PATH_ud_entity::owner_`: the one
// PATH_ud_entity_dup gave a copy, or the factory an entity it made; 0 when none).
ZJHOST_API tag_t event_owner(tag_t entity);
}  // namespace zjhost::cam
// The drive-method object of a surface-contour operation: the drive method
// (SCOPR_data::dpmAttId) of its data object (OPR::oper_dataAttId); null when either is
// missing.
ZJHOST_API Orv::PARAM* SCOPR_ask_dpm(const Orv::PARAM* operation);

// Wire-EDM settings of operations, data objects and geometry groups, each an int of
// the object (zjhost::cam::kWedm...; the rough passes are int 930, the non-tilt lead-in
// the logical 1217): the kind (0 to 4, 6; 8 a trim-finish operation), the cutoff and
// backburn flags, the number of tabs, the axis type, the finish and rough passes.
ZJHOST_API int WEOP__ask_wedm_kind(const Orv::PARAM* object);
ZJHOST_API void WEOP__set_wedm_kind(Orv::PARAM* object, int kind);
ZJHOST_API int WEOP__ask_cutoff_flag(const Orv::PARAM* object);
ZJHOST_API int WEOP__ask_backburn_flag(const Orv::PARAM* object);
ZJHOST_API int WEOP__ask_num_tabs(const Orv::PARAM* object);
ZJHOST_API void WEOP__set_num_tabs(Orv::PARAM* object, int count);
ZJHOST_API int WEOP__ask_axis_type(const Orv::PARAM* object);
ZJHOST_API int WEOP__ask_finish_passes(const Orv::PARAM* object);
ZJHOST_API int WEOP__ask_rough_passes(const Orv::PARAM* object);
ZJHOST_API void WEOP__set_rough_passes(Orv::PARAM* object, int passes);
ZJHOST_API void WEOP__set_non_tilt_leadin(Orv::PARAM* object, bool on);
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
// Wire-EDM geometry groups ("Orv::NCGEOM" subclasses).
ZJ_CAM_CLASS(WEDM_ext) ZJ_CAM_CLASS(WEDM_int) ZJ_CAM_CLASS(WEDM_open) ZJ_CAM_CLASS(WEDM_nocore)
#undef ZJ_CAM_CLASS
}  // namespace Orv
// A name for a copy of an object of the class: `base` when no object bears it, else
// `base` followed by "_1", "_2", ... (the first free one), into `name` (at most 132
// bytes). The count is the host's (-1).
ZJHOST_API void CAM_get_copy_of_name(Orv::OM::ClassId cls, const char* base, int count, char* name);
// Cleans the path head of a user-defined event entity (journaled).
ZJHOST_API void PATH_ud_clean_path_head(tag_t events);
// The sub-operations of a turning operation: its members (an SM_alloc array).
ZJHOST_API void TTMOPR__retrieve_subops(const Orv::PARAM* operation, Orv::PARAM*** subops, int* count);
// The spindle coordinate system's origin of an object (null: the absolute one): the
// origin of the coordinate system its tag 59 names, else zeros. Its matrix
// (TURN_ask_spindleCS_matrix) is that system's, else the part's.
ZJHOST_API void TURN_ask_spindleCS_origin(const Orv::PARAM* object, double origin[3]);
// The stock of a CAM geometry member (false and 0 when it has none) and the writer of
// its offset (application data "offset").
ZJHOST_API logical MGAP_read_stock(tag_t item, double* stock);
ZJHOST_API void MGAP_write_offset(tag_t item, double offset);
namespace zjhost::cam {
constexpr int kWedmKindIndex = 9100;
constexpr int kWedmCutoffIndex = 9101;
constexpr int kWedmBackburnIndex = 9102;
constexpr int kWedmTabsIndex = 9103;
constexpr int kWedmAxisTypeIndex = 9104;
constexpr int kWedmFinishPassesIndex = 9105;
constexpr int kWedmRoughPassesIndex = 930;
constexpr int kWedmNonTiltLeadinIndex = 1217;
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Regions and cut patterns of planar milling, machine data of geometry, NC features
// and parameter indexes the host finds bad (the QJ3 step). See host/src/cam_objects/README.md, "CAM
// objects", QJ2 to QJ4 steps.
// ---------------------------------------------------------------------------
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(PMOP_region) ZJ_CAM_CLASS(PMOP_pat_auto) ZJ_CAM_CLASS(PMOP_pat_zig) ZJ_CAM_CLASS(PMOP_pat_folper)
ZJ_CAM_CLASS(PMOP_pat_folpart) ZJ_CAM_CLASS(PMOP_pat_prof) ZJ_CAM_CLASS(PMOP_pat_mn) ZJ_CAM_CLASS(PMOP_pat_none)
ZJ_CAM_CLASS(CGAP_list) ZJ_CAM_CLASS(CGAP_item) ZJ_CAM_CLASS(NCFEAT) ZJ_CAM_CLASS(NCFEAT_LIST)
#undef ZJ_CAM_CLASS
#define ZJ_QJ3_ATT(name) extern ZJHOST_API OM::AttributeId name##AttId;
// The regions of a planar-milling operation and of its data object (pointer arrays).
namespace PMOP {
ZJ_QJ3_ATT(region_list)
}  // namespace PMOP
namespace PMOP_data {
ZJ_QJ3_ATT(db_region_list)
}  // namespace PMOP_data
// A region ("Orv::PMOP_region", a tagged object): its name (text), number, level and
// pattern type (ints) and its patterns (pointer array).
namespace PMOP_region {
ZJ_QJ3_ATT(name) ZJ_QJ3_ATT(number) ZJ_QJ3_ATT(level) ZJ_QJ3_ATT(pattern_type) ZJ_QJ3_ATT(pattern_list)
}  // namespace PMOP_region
// Settings of the automatic patterns (zig, follow periphery, follow part, profile), all
// optional: ints but the angle value and the traverse distance (reals) and the
// direction (reals, 3). The stepover of a pattern: its kind, and its values (reals)
// with their repeat counts (ints) in step.
namespace PMOP_pat_auto {
ZJ_QJ3_ATT(zig_cut_type) ZJ_QJ3_ATT(cut_angle_type) ZJ_QJ3_ATT(cut_angle_value) ZJ_QJ3_ATT(cut_angle_direction)
ZJ_QJ3_ATT(wall_cleanup) ZJ_QJ3_ATT(across_voids) ZJ_QJ3_ATT(min_traverse_distance) ZJ_QJ3_ATT(region_connection)
ZJ_QJ3_ATT(boundary_approximation) ZJ_QJ3_ATT(island_cleanup) ZJ_QJ3_ATT(progression)
ZJ_QJ3_ATT(follow_check_geom) ZJ_QJ3_ATT(traverse_pattern) ZJ_QJ3_ATT(additional_passes)
ZJ_QJ3_ATT(stepover_kind) ZJ_QJ3_ATT(stepover_values) ZJ_QJ3_ATT(stepover_counts)
}  // namespace PMOP_pat_auto
// Machine data: the lists of a geometry group and of an operation (pointer arrays of
// CGAP_list objects); a list names its geometry entity (tag) and holds its items
// (pointer array); an item names its member (tag) and keeps the mode its setter gave.
namespace NCGEOM {
ZJ_QJ3_ATT(list_machine_data)
}  // namespace NCGEOM
namespace OPR_machine_data {
ZJ_QJ3_ATT(list_machine_data)
}  // namespace OPR_machine_data
namespace CGAP_list {
ZJ_QJ3_ATT(entity) ZJ_QJ3_ATT(items)
}  // namespace CGAP_list
namespace CGAP_item {
ZJ_QJ3_ATT(member) ZJ_QJ3_ATT(mode)
}  // namespace CGAP_item
// The geometry groups of an NC feature (type 111, subtype 14; a tag array).
namespace NCFEAT {
ZJ_QJ3_ATT(geometry_groups)
}  // namespace NCFEAT
#undef ZJ_QJ3_ATT
// Factories of machine data (journaled): a list made for the object of the tag, an
// item made under the root object.
class ZJHOST_API CGAP_listFactory {
 public:
  static OM::Object* object(tag_t owner);
};
class ZJHOST_API CGAP_itemFactory {
 public:
  static OM::Object* object(OM::Object* root);
};
}  // namespace Orv

// An operation's machine-data mode (its int zjhost::cam::kMachineDataModeIndex).
ZJHOST_API int OPR_ask_machine_data_mode(const Orv::PARAM* operation);
// The two-value setter of a machine-data item: the mode, and the member when the tag is
// not null (journaled "CGAP_item::Set").
ZJHOST_API void CGAP_item_set(Orv::OM::Object* item, int mode, tag_t member);
// The geometry entity of the type of a group or operation: its tag parameter
// zjhost::cam::kGeomOfTypeBase + type (0 when none).
ZJHOST_API tag_t NCGEOM_ask_geom_tag_of_type(const Orv::PARAM* object, int type);
// The offset of a geometry member (MGAP_write_offset): false and 0 when it has none.
ZJHOST_API logical MGAP_read_offset(tag_t member, double* offset);
// The geometry groups of an NC feature: count and an SM_alloc array (0 and null: none).
ZJHOST_API void MFM_ask_list_of_geometry_groups(tag_t feature, int* count, tag_t** groups);
// Replaces the array's contents (ints) by the entity's bad tag-parameter indexes
// (zjhost::cam::set_bad_indexes).
struct CARR_array_s;
ZJHOST_API void PARAM_set__find_bad_index(tag_t entity, CARR_array_s* indexes);
// The region's regeneration (journaled "PMOP_region_update").
ZJHOST_API void PMOP_region_update(Orv::OM::Object* region);
// The stepover of a pattern: its kind, and its values and counts (SM_alloc arrays,
// null when empty) of `*count` elements.
ZJHOST_API int PMOP_pat_ask_stepover(const Orv::OM::Object* pattern, int* count, double** values, int** counts);
// Planar-milling settings of an operation, each the operation's parameter at the index
// zjhost::cam::kPmop... names. The variable stepovers give `*count` elements in SM_alloc
// arrays (null when empty). PMOP_set_faceml is journaled as a setter.
ZJHOST_API int PMOP_ask_cutty(const Orv::PARAM* op);
ZJHOST_API void PMOP_set_faceml(Orv::PARAM* op, int value);
ZJHOST_API int PMOP_ask_faceml(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_stpfl(const Orv::PARAM* op);
ZJHOST_API double PMOP_ask_step(const Orv::PARAM* op);
ZJHOST_API double PMOP_ask_scalp(const Orv::PARAM* op);
ZJHOST_API double PMOP_ask_stpper(const Orv::PARAM* op);
ZJHOST_API void PMOP_ask_stpsz(const Orv::PARAM* op, int* count, double** values, int** counts);
ZJHOST_API void PMOP_ask_vstep(const Orv::PARAM* op, int* count, double** values);
ZJHOST_API void PMOP_ask_vrep(const Orv::PARAM* op, int* count, int** counts);
ZJHOST_API int PMOP_ask_optan(const Orv::PARAM* op);
ZJHOST_API double PMOP_ask_cutan(const Orv::PARAM* op);
ZJHOST_API void PMOP_ask_zigcut(const Orv::PARAM* op, double direction[3]);
ZJHOST_API int PMOP_ask_sclrmv(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_across_voids_method(const Orv::PARAM* op);
ZJHOST_API double PMOP_ask_min_traversal_distance(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_analy(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_bnd_approximation(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_islcln(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_follow_check_geom(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_cut_traverse(const Orv::PARAM* op);
ZJHOST_API int PMOP_ask_npass(const Orv::PARAM* op);
namespace zjhost::cam {
constexpr int kMachineDataModeIndex = 9200;
constexpr int kGeomOfTypeBase = 9210;  // + geometry type
// Planar-milling settings: ints but step, scallop, percent, angle and traverse distance
// (reals), the zig direction (vector) and the variable stepovers (real and int lists).
constexpr int kPmopCutty = 9230, kPmopFaceml = 9231, kPmopStpfl = 9232, kPmopStep = 9233, kPmopScalp = 9234,
              kPmopStpper = 9235, kPmopStpszValues = 9236, kPmopStpszCounts = 9237, kPmopVstep = 9238,
              kPmopVrep = 9239, kPmopOptan = 9240, kPmopCutan = 9241, kPmopZigcut = 9242, kPmopSclrmv = 9243,
              kPmopAcrossVoids = 9244, kPmopMinTraversal = 9245, kPmopAnaly = 9246, kPmopBndApprox = 9247,
              kPmopIslcln = 9248, kPmopFollowCheck = 9249, kPmopCutTraverse = 9250, kPmopNpass = 9251;
// The bad tag-parameter indexes PARAM_set__find_bad_index gives for an entity.
ZJHOST_API void set_bad_indexes(tag_t entity, const std::vector<int>& indexes);
}  // namespace zjhost::cam
// Non-cutting-move objects of the QJ5 data model: move sets of operations, their
// engage/retract, approach/departure and traverse objects, clearance geometry and its
// lists; interpolation drive methods; turning features and avoidance objects.
// See host/src/cam_objects/README.md, "CAM objects", QJ5 step.
// ---------------------------------------------------------------------------
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(TURN_featr) ZJ_CAM_CLASS(TURN_avoidance)
namespace Cam {
ZJ_CAM_CLASS(Ncm) ZJ_CAM_CLASS(EngRetData) ZJ_CAM_CLASS(AppDepData) ZJ_CAM_CLASS(TravData) ZJ_CAM_CLASS(Clrgeom)
ZJ_CAM_CLASS(ClrgeomAutoPlane) ZJ_CAM_CLASS(ClrgeomPlane) ZJ_CAM_CLASS(ClrgeomPoint) ZJ_CAM_CLASS(ClrgeomSphere)
ZJ_CAM_CLASS(ClrgeomCylinder) ZJ_CAM_CLASS(DPMITP)
}  // namespace Cam
#undef ZJ_CAM_CLASS

// A turning avoidance object ("Orv::TURN_avoidance", type 105, subtype 65 unless made
// with another): its own update (journaled "TURN_avoidance::Regenerate").
class ZJHOST_API TURN_avoidance : public PARAM {
 public:
  ~TURN_avoidance() override;
  virtual void Regenerate();
};

namespace Cam {
// A clearance geometry: an automatic plane at a distance, a plane (a smart object), a
// point, a sphere (point, radius) or a cylinder (point, direction, radius). Not an
// entity; its class tells the kind.
class ZJHOST_API Clrgeom : public PARAM {
 public:
  ~Clrgeom() override;
  double distance_ = 0.0;
  tag_t plane_ = NULL_TAG;
  tag_t point_ = NULL_TAG;
  tag_t direction_ = NULL_TAG;
  double radius_ = 0.0;
};
class ZJHOST_API ClrgeomPlane : public Clrgeom {
 public:
  ~ClrgeomPlane() override;
  // The plane's smart object.
  virtual tag_t GetPlane() const;
};
// Factories (journaled "Cam::Clrgeom...Factory::Create" with their arguments).
class ZJHOST_API ClrgeomAutoPlaneFactory {
 public:
  static Clrgeom* Create(tag_t part, double distance);
};
class ZJHOST_API ClrgeomPlaneFactory {
 public:
  static ClrgeomPlane* Create(tag_t part, tag_t plane);
};
class ZJHOST_API ClrgeomPointFactory {
 public:
  static Clrgeom* Create(tag_t part, tag_t point);
};
class ZJHOST_API ClrgeomSphereFactory {
 public:
  static Clrgeom* Create(tag_t part, tag_t point, double radius);
};
class ZJHOST_API ClrgeomCylinderFactory {
 public:
  static Clrgeom* Create(tag_t part, tag_t point, tag_t direction, double radius);
};

// A non-cutting-move set ("Orv::Cam::Ncm", a parameter object that is no entity). Its
// sub-objects hang from it by two-way pointers under these attributes.
class ZJHOST_API Ncm : public PARAM {
 public:
  ~Ncm() override;
  static OM::AttributeId m_engageAttId;
  static OM::AttributeId m_retractAttId;
  static OM::AttributeId m_engageClosedAttId;
  static OM::AttributeId m_approachAttId;
  static OM::AttributeId m_departureAttId;
  static OM::AttributeId m_traverseAttId;
  // The sub-object under the attribute (null when none).
  virtual PARAM* GetEngage() const;
  virtual PARAM* GetRetract() const;
  virtual PARAM* GetEngageClosed() const;
  virtual PARAM* GetApproach() const;
  virtual PARAM* GetDeparture() const;
  virtual PARAM* GetTraverse() const;
};
// Factories of sets and sub-objects in the part (journaled with the new object's tag).
class ZJHOST_API NcmFactory {
 public:
  static Ncm* Create(tag_t part);
};
class ZJHOST_API EngRetDataFactory {
 public:
  static PARAM* Create(tag_t part);
};
class ZJHOST_API AppDepDataFactory {
 public:
  static PARAM* Create(tag_t part);
};
class ZJHOST_API TravDataFactory {
 public:
  static PARAM* Create(tag_t part);
};
}  // namespace Cam
}  // namespace Orv

// The operation's non-cutting-move sets: they are its parameter 7024 (a tag list of six,
// 0 for a number without a set), so that PARAM_delete_index of 7024 drops them. The
// set of a number (null when none or out of 0..5) and the setter of all six (journaled
// as a PARAM::Set of 7024).
ZJHOST_API Orv::Cam::Ncm* OPR_ask_ncm(const Orv::PARAM* operation, int number);
ZJHOST_API void OPR_set_ncms(Orv::PARAM* operation, Orv::Cam::Ncm* const sets[6]);
// The clearance list of an operation, group or set: the count and an SM_alloc array
// (null when empty; an entry may be null) the caller frees with SM_free. The setter
// replaces the list (journaled "CAM_set_clearance_list": tag and the entries' tags).
ZJHOST_API void CAM_ask_clearance_list(const Orv::PARAM* object, int* count, Orv::Cam::Clrgeom*** list);
ZJHOST_API void CAM_set_clearance_list(Orv::PARAM* object, int count, Orv::Cam::Clrgeom* const* list);
// The operation gives up its own clearance list (journaled).
ZJHOST_API void OPR_release_clearance_list(Orv::PARAM* operation);

// Planar-mill queries of the QJ5 step. The tool axis of an operation (its vector
// zjhost::cam::kToolAxisIndex; (0, 0, 1) when it has none); the operation's lift query
// (its int zjhost::cam::kLiftIndex, 0 when none). The geometry entity of a type is
// NCGEOM_ask_geom_tag_of_type of the QJ3 step.
ZJHOST_API void PMOP_ask_tool_axis(const Orv::PARAM* operation, double axis[3]);
ZJHOST_API int PMOP_ask_lift(const Orv::PARAM* operation);
namespace zjhost::cam {
constexpr int kLiftIndex = 9201;
}  // namespace zjhost::cam

// Boundary reads of the QJ5 step: the members of a boundary (the members of its CAM
// geometry records, code index 1676) appended to a ring, counted and asked by number
// (from 1; 0 out of range); the tool position application data of a member (1 and the
// value when written, else 0). A sampler made from the tool axis and a matrix samples
// one boundary in a direction and answers a status value (the answer queued as
// "MCHN_sample_one_bnd", else 0). Reads and samples are journaled.
struct MCHN_sample_s {
  double axis[3];
  double matrix[9];
};
ZJHOST_API void BND_read(BND_ring_s* ring, tag_t boundary);
ZJHOST_API int BND_ask_item_count(const BND_ring_s* ring);
ZJHOST_API tag_t BND_ask_item(const BND_ring_s* ring, int n);
ZJHOST_API int MGAP_read_tool_position(tag_t item, int* position);
ZJHOST_API void MCHN_init_sample_bnd_data(const double axis[3], const double matrix[9], MCHN_sample_s* data);
ZJHOST_API int MCHN_sample_one_bnd(BND_ring_s* ring, const MCHN_sample_s* data, int direction);

// Feed values of the QJ5 step: the unit (an int) and the third property (an int, 0
// while unset) beside the value (CPARAM_feed_value_ask_value); the setters write the
// value with its unit, and the third property (each journaled). A duplicate
// (CPARAM_feed_valueFactory::dup) carries all three.
ZJHOST_API int CPARAM_feed_value_ask_unit(const Orv::OM::Object* feed);
ZJHOST_API int CPARAM_feed_value_ask_third(const Orv::OM::Object* feed);
ZJHOST_API void CPARAM_feed_value_set(Orv::OM::Object* feed, double value, int unit);
ZJHOST_API void CPARAM_feed_value_set_third(Orv::OM::Object* feed, int third);

// Tool shapes of the QJ5 step: a milling tool's processing shape made in a pool (its
// diameter the tool's length 1000), the stepover that a percentage of the diameter
// gives, and the stepover on a plane: the percentage of the diameter when the percent
// is above 0, else the length. Journaled.
struct TOOL_shape_s {
  double diameter;
};
ZJHOST_API TOOL_shape_s* CUTTER_create_mill_tool_proc_shape(tag_t tool, void* pool);
ZJHOST_API double TOOL_get_percent_stepover(const TOOL_shape_s* shape, double percent);
ZJHOST_API double TOOL_get_stepover_on_plane(const TOOL_shape_s* shape, const double axis[3], const double matrix[9],
                                             double percent, double length);

// Services the QJ5 conversion of surface-contour moves uses. A copy of a smart object
// (a point) in the part (a new point at its coordinates; journaled); a plane through a
// point along a direction (a transformation, as XFORM_create_point_z_dir makes it;
// journaled); the start of an operation's path (the event list its tag parameter 114
// names; null when none) and the status of that start (its int
// zjhost::cam::kStartStatusIndex, 0 when unset); the events of a list from first to
// last in an array of the pool; the type of an event (244 for a user-defined event, 0
// for any other).
ZJHOST_API tag_t PARAM_copy_smart_object(tag_t object, tag_t part);
ZJHOST_API tag_t CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(tag_t part, const double point[3],
                                                                          const double direction[3]);
ZJHOST_API Orv::PATH_ud_entity* OPR_ask_start_of_path(const Orv::PARAM* operation);
ZJHOST_API int OPR_ask_status_of_start(const Orv::PARAM* operation);
ZJHOST_API void PATH_ud_ask_cevent_list(const Orv::PATH_ud_entity* list, void* pool, int* count,
                                        Orv::PATH_event*** events);
ZJHOST_API int PATH_event_ask_type(const Orv::PATH_event* event);
namespace zjhost::cam {
constexpr int kStartStatusIndex = 9202;
}  // namespace zjhost::cam
// The V19 step: flow-cut and curve-drive attributes, parameter sets, geometry by
// index, tool shapes and stepovers, teach-mode profiles, paths with their heads and
// in-process workpieces, and the tag parameters of events. See host/src/cam_objects/README.md, "CAM
// objects", V19 step.
// ---------------------------------------------------------------------------
namespace Orv {
#define ZJ_V19_ATT(name) extern ZJHOST_API OM::AttributeId name##AttId;
// Attributes of flow cuts (optional): ints steep_contain, steep_cut_direct, travmode,
// numcuts, seqmode, offsettype, clb_cnv_flag and fcut_edit; reals the others.
namespace FCUT {
ZJ_V19_ATT(steep_contain) ZJ_V19_ATT(steep_angle) ZJ_V19_ATT(steep_cut_direct) ZJ_V19_ATT(maxangle)
ZJ_V19_ATT(hookuptol) ZJ_V19_ATT(minlength) ZJ_V19_ATT(stepdist) ZJ_V19_ATT(reftoolfac) ZJ_V19_ATT(olapdist)
ZJ_V19_ATT(travmode) ZJ_V19_ATT(numcuts) ZJ_V19_ATT(seqmode) ZJ_V19_ATT(offsettype) ZJ_V19_ATT(clb_cnv_flag)
ZJ_V19_ATT(fcut_edit)
}  // namespace FCUT
// Attributes of a contour-area drive method (optional): ints drive_is_specified,
// gouge_check and cut_direction, the tag start_cut_face and two reals start_cut_uv.
namespace DPMCM {
ZJ_V19_ATT(drive_is_specified) ZJ_V19_ATT(gouge_check) ZJ_V19_ATT(cut_direction) ZJ_V19_ATT(start_cut_face)
ZJ_V19_ATT(start_cut_uv)
}  // namespace DPMCM
// A value object of a parameter set that holds an int ("Orv::PARAM_int").
extern ZJHOST_API OM::ClassId PARAM_intClassId;
namespace PARAM_int {
ZJ_V19_ATT(value)
}  // namespace PARAM_int
#undef ZJ_V19_ATT
}  // namespace Orv

// The flow-cut object of a surface-contour operation (SCOPR_data::fcutAttId of its data
// object; null when either is missing).
ZJHOST_API Orv::PARAM* SCOPR_ask_fcut(const Orv::PARAM* operation);
// The value object a parameter set keeps for the index (null when none).
ZJHOST_API Orv::OM::Object* OM_lookup_in_set(const Orv::OM::Object* set, int index);
// The geometry of an operation's geometry index: its tag parameter of that index.
ZJHOST_API tag_t NCGEOM_get_tag_of_geom_index(const Orv::PARAM* operation, int index);
// The direction of a CAM geometry (DIRR_ask_direction of its tag).
ZJHOST_API void CAM_GEOMETRY_TYPE_ask_direction(tag_t geometry, double direction[3]);

// The axis of an operation's tool: its vector zjhost::cam::kToolAxisIndex, else (0, 0, 1).
ZJHOST_API void OPR_ask_tool_axis(const Orv::PARAM* operation, double axis[3]);
// The shape of a milling tool, in the pool: the tool and its diameter (length 1000).
struct CUTTER_shape_s {
  tag_t tool;
  double diameter;
};
ZJHOST_API CUTTER_shape_s* CUTTER_create_mill_tool_shape(tag_t tool, void* pool);
// The percent stepover of a shape: the percent given (the flag is the host's).
ZJHOST_API double TOOL_get_percent_stepover(const CUTTER_shape_s* shape, int flag, double percent);
// The stepover on a plane normal to the frame's z row: diameter x percent / 100 minus
// the blank distance, not below 0 (the flag is the host's).
ZJHOST_API double TOOL_get_stepover_on_plane(const CUTTER_shape_s* shape, const double frame[9], double percent,
                                             double distance, int flag);

// Profiles of teach-mode sub-operations: rings in the pool whose elements point to
// the geometry tags (in the pool) of the sub-operation's tag lists: the previous
// geometry list (`which` 0: list 9120, 1: list 9121) and the boundary geometry (9122).
ZJHOST_API RING_list_s* TTMOPR_profile__get_prev_geom_list(const Orv::PARAM* subop, int mode, int which, void* pool);
ZJHOST_API void TTMOPR_profile__read_bnd_geometry(const Orv::PARAM* subop, RING_list_s* ring);
// The geometry of a ring sampled in the spindle system: a ring in the pool with a node
// per geometry; its last node leads back to its first (tail->next == head) when the
// first geometry is a closed profile (zjhost::cam::set_closed_profile).
ZJHOST_API RING_list_s* TURN_dbi_sample_geometry(const RING_list_s* list, int mode, const double matrix[9],
                                                 const double origin[3], void* pool);

namespace Orv {
extern ZJHOST_API OM::ClassId PATH_entityClassId;
extern ZJHOST_API OM::ClassId PATH_headClassId;
extern ZJHOST_API OM::ClassId PATH_ipw_gridClassId;
// A tool path (an entity of type 129): its head, its own unloaded test and the value
// of its in-process workpiece (optional ints "unloaded" and "ipw"; the setter is
// journaled).
class ZJHOST_API PATH_entity : public OM::TaggedObject {
 public:
  ~PATH_entity() override;
  virtual bool AskIsUnloaded() const;
  virtual int AskIpwValue() const;
  virtual void SetIpwValue(int value);
  static OM::AttributeId path_headAttId;  // pointer: the path head
};
// The head of a path (an entity of type 129, subtype 1): its in-process object.
namespace PATH_head {
extern ZJHOST_API OM::AttributeId in_process_3DAttId;  // pointer
}  // namespace PATH_head
// An in-process workpiece grid: its state (an optional int).
namespace PATH_ipw_grid {
extern ZJHOST_API OM::AttributeId stateAttId;
}  // namespace PATH_ipw_grid
}  // namespace Orv
// Unloads a path (journaled).
ZJHOST_API void PATH_unload_path(tag_t path);
// An operation's clean-up after a failed path operation (journaled).
ZJHOST_API void OPR_clean_up_path(Orv::PARAM* operation);
// Refreshes a user-defined event entity (journaled).
ZJHOST_API void PATH_ud_entity_refresh(tag_t events);
// Whether the event is marked (the first query of an event), whether a user-defined
// event is active (its own query), and the clearing of a parameter's tag (journaled).
ZJHOST_API bool PATH_event_is_marked(const Orv::PATH_event* event);
ZJHOST_API bool PATH_ude_is_active(const Orv::PATH_ude* event);
ZJHOST_API void PATH_ude_clear_param_tag(Orv::PATH_ude* event, int n);

namespace zjhost::cam {
constexpr int kToolAxisIndex = 9110;
// A value object of a parameter set for the index.
ZJHOST_API void put_in_set(Orv::OM::Object* set, int index, Orv::OM::Object* value);
// The first geometry of a closed profile.
ZJHOST_API void set_closed_profile(tag_t geometry, bool closed);
// A path of the operation (record 1 of code index 1684) with its head in the part;
// the head gets an in-process grid of that state when `grid_state` is 0 or more.
ZJHOST_API Orv::PATH_entity* make_path(tag_t operation, int ipw_value, int grid_state);
// Event marks and activity as the queries above answer them.
ZJHOST_API void set_event_marked(const Orv::PATH_event* event, bool marked);
ZJHOST_API void set_event_active(const Orv::PATH_ude* event, bool active);
}  // namespace zjhost::cam
