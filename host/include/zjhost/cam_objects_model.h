// The CAM object model: parameter objects, operations, data objects, tools, groups, the
// setup tree, the session's parameter map and dialog item lists; the V16 conversion that
// rebuilds record-era CAM data as CAM objects, and the objects its in-path converters
// make. Part of zjhost/cam_objects.h, which includes it; include that header rather than
// this one.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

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

  // Stand-in state: the tool records (records of numbers and texts) of the old tool
  // CUTTER_convert_tools made the tool from, as the old tool held them then: per record
  // code in the old tool's order, its records. Empty for other tools.
  std::vector<std::pair<int, std::vector<zjhost::rm::ElementList>>> old_records_;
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
// into a new CUTTER object (a new type-109 entity with the old tool's name, its image of
// the tool block and its tool records, CUTTER::old_records_); the old entities stay.
// Journaled.
ZJHOST_API void CUTTER_convert_tools();
// Creates a tool of the kind from the tool block `mdcmt` as it stands: a type-109
// entity of subtype `kind` in the work part named `name` (found by that name among
// the type-109 entities), keeping a copy of `mdcmt` as its image of the block
// (zjhost::cam::entity_block, zjhost::cam::tool_block). The third argument is the
// host's (0). Gives the tool, 0 when there is no work part.
ZJHOST_API tag_t GMI_create_tool(int kind, const char* name, int flag);
namespace zjhost::cam {
// The tool block, of which a tool keeps an image.
constexpr const char* kToolBlock = "mdcmt";
// The copy of `mdcmt` a tool was created with, or its CUTTER took over (empty for other
// entities).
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
