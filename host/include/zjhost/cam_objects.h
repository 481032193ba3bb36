// CAM objects of the host: the object classes of the host's CAM libraries.
//
// CAM geometry items ("Orv::CAMGM_item") and lists ("Orv::CAMGM_list") are entities of
// type 111 (parent "Orv::RM_entity").
//
// Drive-pattern objects are record-manager entities of type 125 whose subtype their
// class gives: "Orv::DP_om" (50, parent "Orv::RM_entity") and its subclasses
// "Orv::DPPT_om" 10, "Orv::DPCV_om" 20, "Orv::DPSA_om" 30, "Orv::DPBD_om" 40,
// "Orv::DPRC_om" 60, "Orv::DPSP_om" 70 and "Orv::DPUD_om" 80; the drive methods
// "Orv::DPM" (100, parent "Orv::PARAM") and its subclasses "Orv::DPMAM" 110 ..
// "Orv::DPMCM" 200 are parameter objects, entities of type 125 of those subtypes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {

extern ZJHOST_API OM::ClassId DP_omClassId;
extern ZJHOST_API OM::ClassId DPPT_omClassId;
extern ZJHOST_API OM::ClassId DPCV_omClassId;
extern ZJHOST_API OM::ClassId DPSA_omClassId;
extern ZJHOST_API OM::ClassId DPBD_omClassId;
extern ZJHOST_API OM::ClassId DPRC_omClassId;
extern ZJHOST_API OM::ClassId DPSP_omClassId;
extern ZJHOST_API OM::ClassId DPUD_omClassId;
extern ZJHOST_API OM::ClassId DPMClassId;
extern ZJHOST_API OM::ClassId DPMAMClassId;
extern ZJHOST_API OM::ClassId DPMCVClassId;
extern ZJHOST_API OM::ClassId DPMSAClassId;
extern ZJHOST_API OM::ClassId DPMBDClassId;
extern ZJHOST_API OM::ClassId DPMTPClassId;
extern ZJHOST_API OM::ClassId DPMRCClassId;
extern ZJHOST_API OM::ClassId DPMSPClassId;
extern ZJHOST_API OM::ClassId DPMUDClassId;
extern ZJHOST_API OM::ClassId DPMLINEClassId;
extern ZJHOST_API OM::ClassId DPMARCClassId;
extern ZJHOST_API OM::ClassId DPMCMClassId;

extern ZJHOST_API OM::ClassId CAMGM_itemClassId;
extern ZJHOST_API OM::ClassId CAMGM_listClassId;

// Record type of drive-pattern objects.
constexpr int RM_TYPE_DRIVE_PATTERN = 125;

// Attributes of drive patterns (every drive-pattern class).
namespace DP_om {
#define ZJ_DP_ATT(name) extern ZJHOST_API OM::AttributeId name##AttId;
ZJ_DP_ATT(cut_pattern) ZJ_DP_ATT(proj_type) ZJ_DP_ATT(proj_vector) ZJ_DP_ATT(proj_point)
ZJ_DP_ATT(proj_direction) ZJ_DP_ATT(stepover_type) ZJ_DP_ATT(stepover_size) ZJ_DP_ATT(stepover_maximum)
ZJ_DP_ATT(stepover_minimum) ZJ_DP_ATT(stepover_percent) ZJ_DP_ATT(stepover_scallop)
ZJ_DP_ATT(stepover_number) ZJ_DP_ATT(stepover_var_sizes) ZJ_DP_ATT(stepover_var_numbers)
}  // namespace DP_om
// Attributes of curve drive patterns.
namespace DPCV_om {
ZJ_DP_ATT(step_type) ZJ_DP_ATT(step_tol) ZJ_DP_ATT(num_segs) ZJ_DP_ATT(dir) ZJ_DP_ATT(start_perc)
ZJ_DP_ATT(end_perc)
}  // namespace DPCV_om
// Attributes of surface-area drive patterns.
namespace DPSA_om {
ZJ_DP_ATT(boundary_method) ZJ_DP_ATT(cut_percentages) ZJ_DP_ATT(cut_direction) ZJ_DP_ATT(stepover_direction)
ZJ_DP_ATT(step_method) ZJ_DP_ATT(step_points) ZJ_DP_ATT(step_intol) ZJ_DP_ATT(step_outtol)
ZJ_DP_ATT(drive_stock) ZJ_DP_ATT(tool_position) ZJ_DP_ATT(gouge_check) ZJ_DP_ATT(horizontal_limit)
ZJ_DP_ATT(vertical_limit)
}  // namespace DPSA_om
// Attributes of boundary drive patterns.
namespace DPBD_om {
ZJ_DP_ATT(zig_cut_dir) ZJ_DP_ATT(region_tols) ZJ_DP_ATT(approx_tols) ZJ_DP_ATT(cut_angle) ZJ_DP_ATT(side_stock)
ZJ_DP_ATT(finish_stock) ZJ_DP_ATT(progression) ZJ_DP_ATT(side_spec) ZJ_DP_ATT(mat_side) ZJ_DP_ATT(reverse_dir)
ZJ_DP_ATT(region_connect) ZJ_DP_ATT(island_clean) ZJ_DP_ATT(auto_cut_angle) ZJ_DP_ATT(scallop_removal)
ZJ_DP_ATT(finish_pass) ZJ_DP_ATT(entire_part) ZJ_DP_ATT(custom_start) ZJ_DP_ATT(disp_tool_end)
ZJ_DP_ATT(disp_tool_end_proj) ZJ_DP_ATT(disp_contact) ZJ_DP_ATT(disp_contact_normal) ZJ_DP_ATT(auto_pat_center)
#undef ZJ_DP_ATT
}  // namespace DPBD_om

}  // namespace Orv

// ---------------------------------------------------------------------------
// Application data of CAM geometry items, boundaries and members
// ---------------------------------------------------------------------------
// Each writer keeps one value of its kind per item (a later write replaces it).
ZJHOST_API void MGAP_write_tolerances(tag_t item, double intol, double outtol);
ZJHOST_API void MGAP_write_stock(tag_t item, double stock);
ZJHOST_API void MGAP_write_feedrate(tag_t item, int index, double value);
ZJHOST_API void MGAP_write_tool_position(tag_t item, int position);
ZJHOST_API void MGAP_write_cut_stock(tag_t item, const double stock[3]);
ZJHOST_API void MGAP_write_avoidance(tag_t item, int value);
ZJHOST_API void MGAP_write_orientation(tag_t item, int first, int second);
// Engage/retract data: a further value per code (a slot's tag and type, or a data record).
ZJHOST_API void MGAP_write_engage_retract(tag_t item, tag_t tag, int type, int code);
// Engage/retract data record: an entity of type 123 whose application data
// "engret_data" holds the 12 ints and then the 12 reals.
ZJHOST_API tag_t ENGRET_write_data_record(const int ints[12], const double reals[12]);
ZJHOST_API void MGAP_write_global_face_tool_pos(tag_t item, int first, int second);
// The cut direction of an item (0 or 1).
ZJHOST_API void MGAP_write_cut_dir(tag_t item, int direction);
// Machine-control-event links of a holder: each call appends the event, its three ints
// and its real (app data "mce_links": five values per event).
ZJHOST_API void MGAP_write_mce_links(tag_t holder, tag_t event, const int values[3], double real);
// The MCE003 data of an event: its index and value (app data "mce003").
ZJHOST_API void MCE_write_mce003(tag_t event, int index, int value);
// The item's tolerances; false (and zeros) when it has none.
ZJHOST_API logical MGAP_read_tolerances(tag_t item, double* intol, double* outtol);

namespace zjhost::cam {
// The item's application data, one "<kind>(<values>)" per kind in the order first
// written, separated by blanks ("" when none).
ZJHOST_API std::string app_data_text(tag_t item);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Boundary library: boundary rings of items, sampled for their orientation
// ---------------------------------------------------------------------------
struct BND_ring_s;
struct BND_member_app_s;
// A boundary ring made in a pool (freed with the pool).
ZJHOST_API BND_ring_s* BND_create(void* pool);
ZJHOST_API void BND_set_plane(BND_ring_s* ring, tag_t entity, int type, int plane_type, const double trim[2],
                              const double normal[3], const double point[3]);
// Appends an item; returns its number (from 1).
ZJHOST_API int BND_ITEM__append_to_end(BND_ring_s* ring, tag_t entity, const double* params, const double* mid,
                                       const double* dir);
// Member application data (kind 19) of item n, and its tolerances.
ZJHOST_API BND_member_app_s* BNDCreateInitMemberAppData(BND_ring_s* ring, int item, int kind);
ZJHOST_API void BNDPutMemberAppTolerances(BND_member_app_s* data, double intol, double outtol);
// Samples the ring along the vector; the callback gives each item's tolerances.
// True and the first sampled boundary's two orientation values on success.
using BND_tolerance_cb = void (*)(void* data, int item, double tolerances[2]);
ZJHOST_API logical BND_sample(BND_ring_s* ring, const double vector[3], int mode, BND_tolerance_cb callback,
                              void* data, int orientation[2]);

namespace zjhost::cam {
// The answer of the next BND_sample calls: success and the two orientation values
// (true, 1, -1 unless a test sets another).
ZJHOST_API void script_sample(bool ok, int first, int second);
// Items of the last ring sampled and the tolerances the callback gave for each.
ZJHOST_API int last_sampled_items();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Part merge: the CAM merge list (recorded)
// ---------------------------------------------------------------------------
ZJHOST_API void MERCAM__init_cam_list();
ZJHOST_API void MERCAM__buildup_cam_list(int type, tag_t entity);
ZJHOST_API void MERCAM__disconnect_path(tag_t path);
ZJHOST_API void MERCAM__fixup_cam(logical import_cam_objects);
ZJHOST_API void MERCAM__transform_cam_objects(const double* legacy_transform, const double* unit_factor);

// ---------------------------------------------------------------------------
// Boundary members on solid edges
// ---------------------------------------------------------------------------
// True for a member object that is an edge of a solid (entity of type 70, subtype 3):
// *curve is then a new temporary B-curve (type 9) in the work part with the edge's
// end data (e7009), which the caller disposes of. False and a null curve otherwise.
ZJHOST_API logical BNDMemberIsSolidBcurveEdge(tag_t object, tag_t* curve);

// ---------------------------------------------------------------------------
// CAM object model: parameter objects, operations, data objects, tools, groups,
// the setup tree, the session's parameter map and dialog item lists
// ---------------------------------------------------------------------------
// Every CAM object is a parameter object (class "Orv::PARAM" or a subclass) and a
// record-manager entity of the type its class registers (operations 100, groups 105,
// tools 109, operation data 115, tasks 121). See host/src/cam_objects/README.md, "CAM objects".

// One item of a dialog item list: its code and its text (terminated; empty for items
// without text).
constexpr int CAM_ITEM_TEXT_SIZE = 132;
struct CAM_item_id_s {
  int code;
  char text[CAM_ITEM_TEXT_SIZE];
};

namespace Orv {

// Kinds of parameter values.
enum class ParamKind : int {
  Int, Real, Length, Logical, Text, Tag, Object, Pair, Pair2, Vector, Point,
  RealList, IntList, TagList, LengthList,
};
// Unit kinds of lengths: 0 absolute, 4 percent (others are the host's).
enum : int { PARAM_UNIT_ABSOLUTE = 0, PARAM_UNIT_PERCENT = 4 };
// Parameter states: 0 the object's own value, 1 inherited from its parent chain,
// 2 no value anywhere, 3 supplied by its supplier.
enum : int { PARAM_STATE_OWN = 0, PARAM_STATE_INHERITED = 1, PARAM_STATE_NONE = 2, PARAM_STATE_SUPPLIED = 3 };
// Group kinds of the setup tree (the views): program, method, geometry, machine.
enum : int { CAM_GROUP_PROGRAM = 0, CAM_GROUP_METHOD = 1, CAM_GROUP_GEOMETRY = 2, CAM_GROUP_MACHINE = 3 };

// One value of a parameter object.
struct ZJHOST_API ParamValue {
  ParamKind kind = ParamKind::Int;
  int unit = PARAM_UNIT_ABSOLUTE;  // lengths
  std::vector<double> reals;       // real, length, pair, vector, point, real and length lists
  std::vector<int> ints;           // int, logical, int lists
  std::vector<tag_t> tags;         // tag, object, tag lists
  std::string text;
};

class ZJHOST_API PARAM : public OM::TaggedObject {
 public:
  ~PARAM() override;
  tag_t ask_tag() const { return tag_; }

  // Values by attribute index. A read gives the own value, else the supplied or
  // inherited one, else the kind's default (0, false, empty, null, zeros). Every
  // setter is journaled ("PARAM::Set": tag, index, kind, value, unit).
  virtual int AskInt(int index) const;
  virtual void SetInt(int index, int value);
  virtual double AskReal(int index) const;
  virtual void SetReal(int index, double value);
  virtual double AskLength(int index) const;
  virtual void SetLength(int index, double value);
  virtual int AskLengthUnit(int index) const;
  virtual void SetLengthUnit(int index, int unit);
  virtual bool AskLogical(int index) const;
  virtual void SetLogical(int index, bool value);
  // The text into `buffer` (CAM_ITEM_TEXT_SIZE bytes, at most 131 characters kept).
  virtual void AskText(int index, char* buffer) const;
  virtual void SetText(int index, const char* text);
  virtual tag_t AskTag(int index) const;
  virtual void SetTag(int index, tag_t value);
  virtual PARAM* AskObject(int index) const;
  virtual void SetObject(int index, PARAM* object);
  virtual void AskPair(int index, double values[2]) const;
  virtual void SetPair(int index, const double values[2]);
  virtual void AskPair2(int index, double values[2]) const;
  virtual void SetPair2(int index, const double values[2]);
  virtual void AskVector(int index, double values[3]) const;
  virtual void SetVector(int index, const double values[3]);
  virtual void AskPoint(int index, double values[3]) const;
  virtual void SetPoint(int index, const double values[3]);
  // Lists: the count and an SM_alloc array (null when empty) the caller frees.
  virtual void AskRealList(int index, int* count, double** values) const;
  virtual void SetRealList(int index, int count, const double* values);
  virtual void AskIntList(int index, int* count, int** values) const;
  virtual void SetIntList(int index, int count, const int* values);
  virtual void AskTagList(int index, int* count, tag_t** values) const;
  virtual void SetTagList(int index, int count, const tag_t* values);
  virtual void AskLengthList(int index, int* count, double** values) const;
  virtual void SetLengthList(int index, int count, const double* values);
  virtual int AskState(int index) const;
  // Gives up the own value of the index (journaled "PARAM::Reset").
  virtual void Reset(int index);
  // The indexes of the object's class (and its parents), ascending; SM_alloc array.
  virtual void AskClassIndexes(int* count, int** indexes) const;

  // Object tree. Attach hangs the object under the group (position 2: last; the view
  // is accepted and recorded). Members and the roots are SM_alloc arrays.
  virtual void Attach(PARAM* parent, int position, OM::Object* view);
  virtual PARAM* AskParent() const;
  virtual PARAM* AskGroupOfKind(int kind) const;
  virtual void AskMembers(PARAM*** members, int* count) const;
  virtual bool Accept(PARAM* object, void* placement) const;
  virtual void Remove(PARAM* object);
  // Puts the object into this group (position 1: first; any other: last); it leaves
  // the group it had of this group's kind.
  virtual void Add(int position, PARAM* object);
  // Deletes the object (an empty group, an orphan tool); a group with members is a misuse.
  virtual void Delete();
  virtual int AskStatus() const;
  virtual void SetStatus(int status);
  virtual void Update(int code);  // journaled "PARAM::Update"
  // The object's own update after a data-model change (journaled "PARAM::Refresh").
  virtual void Refresh();
  // Enumerates the object's descendants depth first (members before their members'
  // members; mode 1: all of them): the one at the cursor (0 to start), which moves on;
  // null at the end.
  virtual PARAM* AskNextDescendant(int mode, int* cursor) const;
  virtual void SetName(const char* name);
  // A new group's own initialisation once it is named (journaled "PARAM::Initialise").
  virtual void Initialise();

  // Operations: type code (the old operation subtype), tool and path.
  virtual int AskTypeCode() const;
  virtual tag_t AskTool() const;
  virtual tag_t AskPath() const;

  // The dialog item list of the object's entity (the same records as
  // OPER_read_dialog_custom_data / OPER_write_dialog_custom_data).
  virtual void AskItemList(int* count, CAM_item_id_s** items) const;
  virtual void SetItemList(int count, const CAM_item_id_s* items);
  // The object that supplies its value of the index (its supplier when that holds the
  // index as its own value; null otherwise).
  virtual PARAM* AskSupplier(int index) const;
  // An operation's copy named `name` (its values, type code and tool; in no group;
  // journaled), a link of a copy to the operation it was made from (journaled), and a
  // group's placing of `added` right after its member `beside` (journaled; last when
  // `beside` is no member).
  virtual PARAM* CopyOperation(const char* name);
  virtual void LinkTo(PARAM* original);
  virtual void AddBeside(PARAM* beside, PARAM* added);
  tag_t linked_to_ = NULL_TAG;

  // In-path conversion of a new object from the old entity it is made from: the host
  // calls the plug-in's conversion services for the object's class (an operation; a
  // data object, then the converter of its data class; a task). Journaled.
  virtual void ConvertInPath(tag_t old_entity);
  // Status information: the status and the placement data (none in the stand-in).
  virtual void AskStatusInfo(int* status, void** placement) const;
  // The object the status rests on: the operation's tool, or null.
  virtual OM::Object* AskStatusObject() const;
  // A template offered an operation under its name: true when it takes it (it refuses
  // when `accept_` is 0). Journaled.
  virtual bool OfferOperation(PARAM* operation, const char* name);
  // The kind of method group an operation belongs to: 1 milling, 2 lathe, 3 drilling,
  // 4 wire EDM, 5 turning (by its type code; 0 for no operation).
  virtual int AskMethodKind() const;
  // The operation's path-update flag (journaled).
  virtual void SetPathUpdate(int flag);
  // Makes `parent` the object it inherits from (no group membership; journaled).
  virtual void SetParent(PARAM* parent);
  int path_update_ = 0;

  // Plain attributes of parameter objects: the parameter set (a pointer), the template
  // status and template propagation (ints).
  static OM::AttributeId param_setAttId;
  static OM::AttributeId template_statusAttId;
  static OM::AttributeId propagate_templateAttId;

  // Stand-in state (read by the text form and the test API).
  std::map<int, ParamValue> values_;
  tag_t parent_ = NULL_TAG;          // the group it hangs under last
  std::map<int, tag_t> groups_;      // its group per kind
  tag_t supplier_ = NULL_TAG;
  std::vector<tag_t> members_;
  int status_ = 0;
  int type_code_ = 0;
  tag_t tool_ = NULL_TAG;
  tag_t path_ = NULL_TAG;
  int accept_ = -1;  // -1: by kind; 0 refuses, 1 accepts everything

 private:
  const ParamValue* find_value(int index, int* state) const;
  const ParamValue* read(int index, ParamKind kind) const;
  void write(int index, ParamValue value);
};

// C++ types of the CAM classes that the library's converters take by pointer; every
// other CAM class is built as the nearest of these it derives from.
class ZJHOST_API OPR : public PARAM {
 public:
  ~OPR() override;
  // The data object (pointer), the update record (three ints), the transformation (an
  // OPR_matrix, pointer) and the path (pointer).
  static OM::AttributeId oper_dataAttId;
  static OM::AttributeId update_recordAttId;
  static OM::AttributeId transformationAttId;
  static OM::AttributeId pathAttId;
};
class ZJHOST_API OPR_data : public PARAM { public: ~OPR_data() override; };
class ZJHOST_API PMOP_pm_data : public OPR_data { public: ~PMOP_pm_data() override; };
class ZJHOST_API PMOP_cv_data : public OPR_data { public: ~PMOP_cv_data() override; };
class ZJHOST_API OLDOPR_data : public OPR_data { public: ~OLDOPR_data() override; };
class ZJHOST_API SCOPR_data : public OPR_data {
 public:
  ~SCOPR_data() override;
  // The drive-method object and the flow-cut object (pointers), and the data object's
  // memory pool (a pointer the host keeps; optional).
  static OM::AttributeId dpmAttId;
  static OM::AttributeId fcutAttId;
  static OM::AttributeId op_poolAttId;
};
class ZJHOST_API UDMOP_data : public OPR_data { public: ~UDMOP_data() override; };
class ZJHOST_API CUTTER : public PARAM {
 public:
  ~CUTTER() override;
  // The positions a tool hangs at (one per group kind) and the group at one (null when
  // none); the count of its own members.
  virtual int AskParentCount() const;
  virtual PARAM* AskParentAt(int position) const;
  virtual int AskMemberCount() const;
  // The turning orientation group the tool belongs to (its pointer
  // m_turnOrientGroupAttId; null when none).
  PARAM* GetTurnOrientGroup() const;
  static OM::AttributeId m_turnOrientGroupAttId;
};
class ZJHOST_API NCTASK : public PARAM { public: ~NCTASK() override; };
class ZJHOST_API SETUP : public PARAM {
 public:
  ~SETUP() override;
  // The four roots (program, method, geometry, machine), made with the setup.
  PARAM* AskRoot(int kind) const;
  // The group that takes a tool: the machine root (whatever group is given).
  virtual PARAM* AskGroupForTool(PARAM* group, tag_t tool);
  // Prepares the setup for placing operations (journaled).
  virtual void Prepare();
  // The root under which operations are placed in order (the program root).
  virtual PARAM* AskProgramRoot() const;
  // The root of the method groups.
  virtual PARAM* AskMethodRoot() const;
  // Places an operation: under the method group (when given) and at the end of the
  // program root; a wire-EDM geometry group takes it too. Journaled.
  virtual void PlaceOperation(PARAM* operation, PARAM* method, PARAM* program, PARAM* wedm_group, PARAM* templ);
  // The operations of the setup, in program order (an SM_alloc array).
  virtual void AskOperationList(PARAM*** operations, int* count) const;
};

#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(PARAM) ZJ_CAM_CLASS(OPR) ZJ_CAM_CLASS(PMOP) ZJ_CAM_CLASS(PMOP_pm) ZJ_CAM_CLASS(PMOP_pme)
ZJ_CAM_CLASS(PMOP_fc) ZJ_CAM_CLASS(PMOP_cv) ZJ_CAM_CLASS(PMOP_zl) ZJ_CAM_CLASS(PMOP_pl) ZJ_CAM_CLASS(SCOPR)
ZJ_CAM_CLASS(OLDOPR) ZJ_CAM_CLASS(WEOP) ZJ_CAM_CLASS(UDMOP) ZJ_CAM_CLASS(MMCOP) ZJ_CAM_CLASS(LMCOP)
ZJ_CAM_CLASS(WEMCOP) ZJ_CAM_CLASS(UDLOP) ZJ_CAM_CLASS(UDWOP) ZJ_CAM_CLASS(UDOP) ZJ_CAM_CLASS(HMOP)
ZJ_CAM_CLASS(MEOP) ZJ_CAM_CLASS(TOPR) ZJ_CAM_CLASS(TROPR) ZJ_CAM_CLASS(TFOPR) ZJ_CAM_CLASS(TCDOPR)
ZJ_CAM_CLASS(TTDOPR) ZJ_CAM_CLASS(TTMOPR)
ZJ_CAM_CLASS(OPR_data) ZJ_CAM_CLASS(PMOP_data) ZJ_CAM_CLASS(PMOP_pm_data) ZJ_CAM_CLASS(PMOP_cv_data)
ZJ_CAM_CLASS(PMOP_fc_data) ZJ_CAM_CLASS(SCOPR_data) ZJ_CAM_CLASS(OLDOPR_data) ZJ_CAM_CLASS(WEOP_data)
ZJ_CAM_CLASS(UDMOP_data) ZJ_CAM_CLASS(MMCOP_data) ZJ_CAM_CLASS(LMCOP_data) ZJ_CAM_CLASS(WEMCOP_data)
ZJ_CAM_CLASS(UDLOP_data) ZJ_CAM_CLASS(UDWOP_data) ZJ_CAM_CLASS(HMOP_data)
ZJ_CAM_CLASS(CUTTER) ZJ_CAM_CLASS(NCGROUP) ZJ_CAM_CLASS(NCTASK) ZJ_CAM_CLASS(NCMTHD) ZJ_CAM_CLASS(MILL_mthd)
ZJ_CAM_CLASS(LATHE_mthd) ZJ_CAM_CLASS(DRILL_mthd) ZJ_CAM_CLASS(WEDM_mthd) ZJ_CAM_CLASS(TURN_mthd)
ZJ_CAM_CLASS(NCGEOM) ZJ_CAM_CLASS(MILL_orient) ZJ_CAM_CLASS(TURN_orient) ZJ_CAM_CLASS(MILL_area)
ZJ_CAM_CLASS(MILL_bnd) ZJ_CAM_CLASS(NCMCT) ZJ_CAM_CLASS(SETUP)
#undef ZJ_CAM_CLASS

class ZJHOST_API SETUPFactory {
 public:
  // The part's current setup; when it has none (or `forced`), a new setup with its
  // four roots, made the current one.
  static SETUP* object(tag_t part, bool forced);
};

namespace Cam {
// The session's parameter map: its allow-mapping flag and the direct mapping.
class ZJHOST_API ParamMap {
 public:
  virtual ~ParamMap();
  virtual bool GetAllowMapping() const;
  virtual void SetAllowMapping(bool allow);
  virtual void DoDirectMapping(PARAM* object);  // journaled
  bool allow_ = true;
};
}  // namespace Cam

}  // namespace Orv

// The session's parameter map, or null when the session has none.
ZJHOST_API Orv::Cam::ParamMap* CAM_session_ask_ParamMap();
// While false, parameter changes do not mark objects for update.
ZJHOST_API void PARAM_set_need_update(logical on);
// Removes the object's own value of the index; true when there was one.
ZJHOST_API logical PARAM_delete_index(Orv::PARAM* object, int index);
// The description of an index of the object's class: its fifth int is the parameter
// type code (0 logical, 3 int, 6 real, 9 tag, 14 int list, 15 tag list, 16 length,
// 19 real list). False (and zeros) when the class has no such index.
struct PARAM_attribute_s {
  int index;
  int kind;
  int flags;
  int cls;
  int type_code;
};
ZJHOST_API logical PARAM_ask_att_by_index(const Orv::PARAM* object, int index, PARAM_attribute_s* description);
// The current setup of the work part, or null.
ZJHOST_API Orv::SETUP* SETUP_ask_current_setup();
// The dialog item list of an entity (records of code indexes 1710 and 1712; texts on
// the items of codes 1001, 1010, 1011, 1017, 1018, 1019, 4118 and 4119): count and an
// SM_alloc array (0 and null when none); the writer replaces both records.
ZJHOST_API void OPER_read_dialog_custom_data(tag_t entity, int* count, CAM_item_id_s** items);
ZJHOST_API void OPER_write_dialog_custom_data(tag_t entity, int count, const CAM_item_id_s* items);

namespace zjhost::cam {
// Record code indexes of dialog item lists and of the operation list of data entities.
constexpr int kItemCodesIndex = 1710;
constexpr int kItemTextsIndex = 1712;
constexpr int kDataOperationsIndex = 1360;
// Whether parameter update is on (it starts on).
ZJHOST_API bool need_update();
// Gives the session a parameter map (flag true) or takes it away.
ZJHOST_API void set_session_param_map(bool present);
// Creates a CAM object of the class as an entity of the part, of its class's record
// type and subtype (the subtype given when 0 or more); null when the class is none.
ZJHOST_API Orv::PARAM* create_object(tag_t part, Orv::OM::ClassId cls, int subtype = -1);
// Declares an index of a class with its parameter type code.
ZJHOST_API void declare_index(Orv::OM::ClassId cls, int index, int type_code);
// The group kind of a class (-1: no group).
ZJHOST_API int group_kind(Orv::OM::ClassId cls);
// The name of a parameter kind ("int", "real", ...) and the kind of a name.
ZJHOST_API const char* kind_name(Orv::ParamKind kind);
ZJHOST_API bool kind_of_name(const std::string& name, Orv::ParamKind* kind);
// Sets a value as the text form and the test API do (not journaled).
ZJHOST_API void put_value(Orv::PARAM* object, int index, Orv::ParamValue value);
// Makes a setup the current one of its part (null: none).
ZJHOST_API void set_current_setup(tag_t part, Orv::SETUP* setup);
// The current setup of a part (0 when none).
ZJHOST_API tag_t current_setup(tag_t part);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Rebuilding record-era CAM data as CAM objects (the V16 conversion)
// ---------------------------------------------------------------------------
// Old operations are entities of type 100 and old operation-parameter entities of type
// 115 whose objects are not yet CAM objects; old parameter sets are entities of type
// 107, tasks of type 121. See host/src/cam_objects/README.md, "CAM objects", V16 conversion.
namespace Orv {

#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(PATH_ud_entity) ZJ_CAM_CLASS(CAM_param_set) ZJ_CAM_CLASS(TASK_om)
#undef ZJ_CAM_CLASS

// A user-defined event entity (type 116): the event commands converted into it and the
// extra value of its list.
class ZJHOST_API PATH_ud_entity : public PARAM {
 public:
  ~PATH_ud_entity() override;
  virtual void SetExtraValue(int value);  // journaled
  tag_t owner_ = NULL_TAG;
  int kind_ = 0;
  int extra_ = 0;
  int type_code_converted_ = 0;
  std::vector<int> commands_;
};

// Factories of the CAM classes the V16 conversion makes (journaled). The data objects
// of the first five take the old type code, which they keep as their type code and as
// the third int of a kind record (M102SC) of their entity.
#define ZJ_CAM_FACTORY(cls, result, ...)                       \
  class ZJHOST_API cls##Factory {                                \
   public:                                                       \
    static result* object(__VA_ARGS__);                          \
  };
ZJ_CAM_FACTORY(PMOP_pm_data, PMOP_pm_data, tag_t part, int type_code)
ZJ_CAM_FACTORY(SCOPR_data, SCOPR_data, tag_t part, int type_code)
ZJ_CAM_FACTORY(OLDOPR_data, OLDOPR_data, tag_t part, int type_code)
ZJ_CAM_FACTORY(PMOP_cv_data, PMOP_cv_data, tag_t part, int type_code)
ZJ_CAM_FACTORY(WEOP_data, OPR_data, tag_t part, int type_code)
ZJ_CAM_FACTORY(UDMOP_data, UDMOP_data, tag_t part)
ZJ_CAM_FACTORY(MMCOP_data, OPR_data, tag_t part)
ZJ_CAM_FACTORY(LMCOP_data, OPR_data, tag_t part)
ZJ_CAM_FACTORY(WEMCOP_data, OPR_data, tag_t part)
ZJ_CAM_FACTORY(UDLOP_data, OPR_data, tag_t part)
ZJ_CAM_FACTORY(UDWOP_data, OPR_data, tag_t part)
ZJ_CAM_FACTORY(MILL_mthd, PARAM, tag_t part)
ZJ_CAM_FACTORY(LATHE_mthd, PARAM, tag_t part, int flag)
ZJ_CAM_FACTORY(DRILL_mthd, PARAM, tag_t part)
ZJ_CAM_FACTORY(WEDM_mthd, PARAM, tag_t part)
ZJ_CAM_FACTORY(TURN_mthd, PARAM, tag_t part)
// A user-defined event entity of an owner (kind 1, 2 or 3; the flag is recorded).
ZJ_CAM_FACTORY(PATH_ud_entity, PATH_ud_entity, tag_t owner, int kind, int flag)
#undef ZJ_CAM_FACTORY

// The first operation of a task (a tag attribute of the task's object).
namespace TASK_om {
extern ZJHOST_API OM::AttributeId first_oper_tagAttId;
}  // namespace TASK_om

}  // namespace Orv

// Converts every old tool (type-109 entity whose object is no CUTTER) of the work part
// into a new CUTTER object (a new type-109 entity with the old tool's name); the old
// entities stay. Journaled.
ZJHOST_API void CUTTER_convert_tools();
// Creates a tool of the kind from the tool block `mdcmt` as it stands: a type-109
// entity of subtype `kind` in the work part named `name` (found by that name among
// the type-109 entities), keeping a copy of `mdcmt` (zjhost::cam::tool_block). The
// third argument is the host's (0). Gives the tool, 0 when there is no work part.
ZJHOST_API tag_t GMI_create_tool(int kind, const char* name, int flag);
namespace zjhost::cam {
// The copy of `mdcmt` a tool was created with (empty for other entities).
ZJHOST_API std::vector<unsigned char> tool_block(tag_t tool);
}  // namespace zjhost::cam
// The default tool name for the counter: "TOOL_<counter>" written into `name` (at most
// kDefaultToolNameSize characters, not terminated), its length out. The counter stays.
constexpr int kDefaultToolNameSize = 32;
ZJHOST_API void TOOL_get_default_name(char name[kDefaultToolNameSize], int* length, const int* counter);
// The geometry root of a setup (null for none).
ZJHOST_API Orv::PARAM* SETUP_ask_geom_root(Orv::SETUP* setup);
// The host's default name of a new group of the class name ("MILL_ORIENT" gives
// "MILL_ORIENT_1", "MILL_ORIENT_2", ... per part), into `name` (at most 132 bytes).
ZJHOST_API void CAM_ask_default_name(const char* class_name, char* name);
// A new group of the class in the work part, named; the view name is recorded.
ZJHOST_API Orv::PARAM* CAM_cre_object_in_view(Orv::OM::ClassId cls, const char* view, const char* name);
// A new parameter set (an object of class "Orv::CAM_param_set"); journaled.
ZJHOST_API Orv::OM::Object* PARAM_create_hash_set();
// The operation after `operation` in its task (0 at the end).
ZJHOST_API tag_t OPER_ask_om_next_oper(tag_t operation);
// The old event commands of an event entity (ints of a host code), into storage of
// the pool: the count and the array (0 and null when it has none).
ZJHOST_API void MCE_read_commands(tag_t events, void* pool, int* count, int** commands);
// Converts old event commands into the event entity with the old type code. Journaled.
ZJHOST_API void PATH_ude_convert_list(Orv::PATH_ud_entity* entity, int count, const int* commands, int type_code);

namespace zjhost::cam {
// Record code of the old event commands MCE_read_commands reads.
ZJHOST_API int mce_code();
// The next operation of an operation in its task (OPER_ask_om_next_oper).
ZJHOST_API void set_next_oper(tag_t operation, tag_t next);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Objects the V16 in-path converters make: feed values, display objects, matrices;
// wire-EDM links, paths and in-path events
// ---------------------------------------------------------------------------
namespace Orv {
#define ZJ_CAM_CLASS(name) extern ZJHOST_API OM::ClassId name##ClassId;
ZJ_CAM_CLASS(CPARAM_feed_value) ZJ_CAM_CLASS(CPARAM_disp_pattern) ZJ_CAM_CLASS(CPARAM_disp_path)
ZJ_CAM_CLASS(CPARAM_disp_tool) ZJ_CAM_CLASS(OPR_matrix)
#undef ZJ_CAM_CLASS

// A feed value of a data object. Its setters, in the order of its operations: the
// display code, the value (a real and an int), the third value. Each is journaled.
class ZJHOST_API CPARAM_feed_value : public PARAM {
 public:
  ~CPARAM_feed_value() override;
  virtual void SetDisplayCode(PARAM* data, int index, short code);
  // The display code last set (0 while unset).
  virtual int AskDisplayCode() const;
  int display_code_ = 0;
  virtual void SetFeedValue(PARAM* data, int index, double value, int unit);
  virtual void SetThird(PARAM* data, int index, int value);
};
class ZJHOST_API CPARAM_feed_valueFactory {
 public:
  static CPARAM_feed_value* object(tag_t part);
  // A copy of a feed value with its display code (journaled; null for null).
  static CPARAM_feed_value* dup(const CPARAM_feed_value* feed);
};

// A display object (pattern, path or tool display) of a data object: its setters are
// numbered in slot order; each is journaled ("CPARAM_display::Set": tag, slot, value).
class ZJHOST_API CPARAM_display : public PARAM {
 public:
  ~CPARAM_display() override;
  virtual void SetSlotText(int slot, const char* text);
  virtual void SetSlotValue(int slot, double value);
  std::vector<std::string> settings_;  // "slot=value" in call order
};

// The elements of an operation's old transformation (16 reals).
namespace OPR_matrix {
extern ZJHOST_API OM::AttributeId elementsAttId;
}  // namespace OPR_matrix
}  // namespace Orv

// Wire-EDM operations: a main operation lists its sub-operations (records of code index
// 1646: the sub-operation and int element 2 its sub-type); a sub-operation names its
// main (1647, the same layout).
ZJHOST_API bool WE_is_this_a_main_oper(tag_t operation);
ZJHOST_API int WE_ask_num_of_sub_opers(tag_t operation);
ZJHOST_API void WE_read_sub_operation(tag_t operation, int position, tag_t* sub, int* sub_type);
// The main operation of a sub-operation (the operation itself when it has none).
ZJHOST_API tag_t WE_ask_main_operation(tag_t operation);
ZJHOST_API int WE_ask_sub_type(tag_t operation);
// Links a main and a sub-operation (journaled; the records above are written).
ZJHOST_API void WE_link_main_and_sub(tag_t main, tag_t sub, int sub_type);
// The object of a path tag.
ZJHOST_API Orv::OM::Object* PATH_entity_ask_object_of_tag(tag_t path);
// Writes a user-defined event entity into a holder as an in-path event (journaled).
ZJHOST_API void PATH_ud_inpath_write(tag_t holder, tag_t events, int count, int value);

// ---------------------------------------------------------------------------
// Non-cutting moves (NCM): the in-memory NCM behind a host handle, its transfer cases,
// engage/retract slots, FROM and GOHOME point holders and cutter-location items
// ---------------------------------------------------------------------------
// See host/src/cam_objects/README.md, "Non-cutting moves". Every setter records its call, as text, on the
// move list, slot or item it sets; zjhost::cam::ncm_text lists them.
struct HAND_s;
struct NCM_trnsfr_s;
struct NCM_moves_s;
struct NCM_engret_s;
struct CLGEOM_item_s;
// A feed of a move: its kind, value and unit kind.
struct NCM_feed_s {
  int kind;
  double value;
  int unit;
};
// The gouge check of a move (0 none, 10, 20) and its two gouge values.
struct NCM_gouge_s {
  int check;
  double values[2];
};
// A new NCM (six transfer cases 10..60, none its own master; engage/retract slots
// 2120..2150 and 2220..2250 unset; empty FROM and GOHOME holders). The pool is the host's
// (none: the process heap). Null when storage fails.
ZJHOST_API HAND_s* NCM_create_in_pool(void* pool);
// The process-wide NCM reference (null when none).
ZJHOST_API void NCM_save_reference(HAND_s* ncm);
ZJHOST_API HAND_s* NCM_get_reference();
// Frees an NCM; HAND_delete_handle frees the handle and what it holds (the same for an
// NCM). Neither touches the reference.
ZJHOST_API void NCM_delete(HAND_s* ncm);
ZJHOST_API void HAND_delete_handle(HAND_s* handle);
// Reads the NCM entity into the NCM: 1 on success, 0 for a tag that is no NCM entity
// (type 120) or an injected status.
ZJHOST_API int NCM_read_ncm(HAND_s* ncm, tag_t entity);
// Writes the NCM as a new NCM entity (type 120, subtype 10) of the work part: its tag,
// 0 on an injected status.
ZJHOST_API tag_t NCM_write_ncm(HAND_s* ncm);
// Deletes an NCM entity now (nothing for one already gone).
ZJHOST_API void ncm_ftn_remove(const tag_t* entity);
// Transfer case 10, 20 .. 60 (null for another number), its master flag, its approach and
// departure move lists.
ZJHOST_API NCM_trnsfr_s* NCM_ask_trnsfr(HAND_s* ncm, int number);
ZJHOST_API logical NCM_ask_trnsfr_master(const NCM_trnsfr_s* trnsfr);
ZJHOST_API void NCM_set_trnsfr_master(NCM_trnsfr_s* trnsfr, logical master);
ZJHOST_API void NCM_set_trnsfr_inherit(NCM_trnsfr_s* trnsfr, const NCM_trnsfr_s* from);
ZJHOST_API NCM_moves_s* NCM_ask_approach(NCM_trnsfr_s* trnsfr);
ZJHOST_API NCM_moves_s* NCM_ask_departure(NCM_trnsfr_s* trnsfr);
// A move list holds nodes; a new list has one node of kind 20 (a traverse waiting for
// its move). Setting a move gives the last node kind 30 (geometry) or 40 (manual);
// NCM_insert_traverse appends a new kind-20 node.
ZJHOST_API int NCM_ask_node_kind(const NCM_moves_s* moves);
ZJHOST_API logical NCM_moves_hold_move(const NCM_moves_s* moves);
ZJHOST_API void NCM_insert_traverse(NCM_moves_s* moves);
ZJHOST_API void NCM_set_end_traverse_move(NCM_moves_s* moves, int a, int b, const double* vector, int c, int d, int e,
                                          const NCM_gouge_s* gouge);
ZJHOST_API void NCM_set_trnsfr_move_clgeom(NCM_moves_s* moves, CLGEOM_item_s* item, int a, int direction,
                                           const double* vector, int b, const NCM_feed_s* feed, int c, int d, int e,
                                           const NCM_gouge_s* gouge);
ZJHOST_API void NCM_set_trnsfr_move_manual(NCM_moves_s* moves, int a, int direction, const double* vector,
                                           double distance, int b, const NCM_feed_s* feed, int c, int d, int e,
                                           const NCM_gouge_s* gouge);
// Engage/retract slot (2120..2150, 2220..2250; null for another number) and its settings.
ZJHOST_API NCM_engret_s* NCM_ask_engret(HAND_s* ncm, int slot);
ZJHOST_API void ENGRET_set_manual(NCM_engret_s* slot, int a, int b, int c, int d, double distance, int kind,
                                  const double* angles, const double* direction, const NCM_gouge_s* gouge);
ZJHOST_API void ENGRET_set_clgeom(NCM_engret_s* slot, CLGEOM_item_s* item, int a, int b, int c, int d, int kind,
                                  const double* angles, const double* direction, const NCM_gouge_s* gouge);
ZJHOST_API void ENGRET_set_none(NCM_engret_s* slot);
ZJHOST_API void ENGRET_set_inherit(NCM_engret_s* slot, const NCM_engret_s* from);
// The FROM and GOHOME point holders, their status, flag and tool axis.
ZJHOST_API CLGEOM_item_s* NCM_ask_from_point(HAND_s* ncm);
ZJHOST_API CLGEOM_item_s* NCM_ask_gohome_point(HAND_s* ncm);
ZJHOST_API void NCM_set_point_data(CLGEOM_item_s* holder, int status, logical flag, int axis_status,
                                   const double axis[3]);
// A new cutter-location item of the NCM (kind 1 point, 2 plane) and its data.
ZJHOST_API CLGEOM_item_s* CLGEOM_create_item(HAND_s* ncm, int kind);
ZJHOST_API void CLGEOM_set_point_data(CLGEOM_item_s* item, const double point[3]);
ZJHOST_API void CLGEOM_set_plane_data(CLGEOM_item_s* item, const double point[3], const double normal[3]);

namespace zjhost::cam {
// The NCM as text: one line per transfer case, slot, holder and item that is set.
ZJHOST_API std::string ncm_text(const HAND_s* ncm);
// The text of the NCM an NCM entity holds ("" for another entity).
ZJHOST_API std::string ncm_entity_text(tag_t entity);
// NCMs alive (made and not yet deleted).
ZJHOST_API int ncm_live();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Machining tasks: the current task of the session and the CAM revision of a task
// ---------------------------------------------------------------------------
// See host/src/cam_objects/README.md, "Machining tasks".
struct TASK_s;
namespace Orv::TASK_om {
// The CAM revision of a task entity (an int; 0 while unset).
extern ZJHOST_API OM::AttributeId cam_revisionAttId;
}  // namespace Orv::TASK_om
ZJHOST_API logical TASK_current_task_exists();
// The current task (null when none).
ZJHOST_API TASK_s* TASK_ask_current_task();
// Makes the task current (null: none).
ZJHOST_API void TASK_set_current_task(TASK_s* task);
// A task of the work part built on its task entity (the first of type 121; a new one when
// it has none), made the current task. The pool is the host's. Null when storage fails
// or without a work part; a queued answer 0 ("TASK_create") builds it without making it
// current.
ZJHOST_API TASK_s* TASK_create(void* pool);
// The task's entity (0 for none).
ZJHOST_API tag_t TASK_ask_entity(const TASK_s* task);
// Frees the task object (its entity stays); a current task stops being current.
ZJHOST_API void TASK_release(TASK_s* task);
namespace zjhost::cam {
// Task objects alive (created and not yet released).
ZJHOST_API int task_live();
// Builds a task object on a task entity without making it current (tests).
ZJHOST_API TASK_s* task_of_entity(tag_t entity);
}  // namespace zjhost::cam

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
// The owner PATH_ud_entity_dup gave a copy (0 when none).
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

// ---------------------------------------------------------------------------
// Boundary library: the part geometry of the early boundary conversion
// ---------------------------------------------------------------------------
// The boundary work (bnd000 / bnd999, cam_records.h) holds the current part geometry:
// a ring of boundaries (ring kind kBndPartGeometryRing, node elements BND_boundary_s)
// made in the part geometry's pool, each boundary a sub-ring of member nodes (node
// elements BND_member_s) that RING_ask_node_subring gives for the boundary's node.
// Everything lives in the pool and goes when the boundary work closes.
constexpr int kBndPartGeometryRing = 1115;
struct BND_member_s {
  tag_t entity;
  double reals[6];
  int flags;
  int tool_position;
  logical extended;
};
struct BND_boundary_s {
  tag_t entity;
  int type;  // 0, 1 or 2
  int loop_flag;
  logical has_data;  // application data given (BNDCreateInitBoundaryAppData)
  logical solid_face;
  logical solid_loop;
  RING_list_s* members;
  // What BNDRetrieveGlobal answers.
  int value;
  int plane_type;
  double reals[4];
  double first;
  double second;
  double plane[12];
};
struct BND_part_geom_s {
  void* pool;
  RING_list_s* boundaries;
  RING_list_s* face_loops;  // face boundaries whose loops are added, not yet converted
  int values[2];            // the two values the conversion stores in its data
};
// The current part geometry; null while no boundary work is open.
ZJHOST_API BND_part_geom_s* BNDGetCurrentPartGeometry();
// The global data of a boundary: entity, value, plane type, four reals, two reals and
// the twelve plane values (point, then the values 7 to 12).
ZJHOST_API void BNDRetrieveGlobal(const BND_part_geom_s* geometry, const BND_boundary_s* boundary, tag_t* entity,
                                  int* value, int* plane_type, double reals[4], double* first, double* second,
                                  double plane[12]);
ZJHOST_API logical BNDBoundaryIsSolidFace(const BND_boundary_s* boundary);
ZJHOST_API logical BNDBoundaryIsSolidLoop(const BND_boundary_s* boundary);
ZJHOST_API logical BNDMemberIsExtended(const BND_member_s* member);
// A new boundary of the entity in the pool (type 1, no data, no members); null when the
// pool is null.
ZJHOST_API BND_boundary_s* BNDCreateInitBoundaryRing(void* pool, tag_t entity, int a, int b, int c);
ZJHOST_API void BNDCreateInitBoundaryAppData(BND_boundary_s* boundary);
// Appends the boundary to the part geometry's ring.
ZJHOST_API void BNDConnectBoundaryToPartGeom(BND_part_geom_s* geometry, BND_boundary_s* boundary);
// Adds the loops of the boundary's face to the part geometry.
ZJHOST_API void BNDAddLoopsOnFaceToPartGeom(BND_part_geom_s* geometry, BND_boundary_s* boundary);
// Turns the added face loops into boundaries: each face boundary is replaced in place by
// one boundary per loop of its face (entity the face, type 1, loop flag 1 for the first
// loop and 0 for the others, a solid face and a solid loop with data, one member per
// loop entity). A face has the loops a test scripted, else one loop of the face itself.
ZJHOST_API int BNDConvertFaceLoopsToBnds(BND_part_geom_s* geometry);
ZJHOST_API void BNDPutMemberAppToolPosition(BND_member_s* member, int position);
// Trims the boundaries from the face loops: 0, or an injected status.
ZJHOST_API int BNDTrimBoundariesFromFaceLoops(BND_part_geom_s* geometry);
namespace zjhost::cam {
// The loops (member entities) of a face.
ZJHOST_API void script_face_loops(tag_t face, const std::vector<std::vector<tag_t>>& loops);
// Appends a member to a boundary of the current part geometry (for tests and fuzzing).
ZJHOST_API BND_member_s* add_part_geometry_member(BND_boundary_s* boundary, tag_t entity);
}  // namespace zjhost::cam
