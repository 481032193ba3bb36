// The V16 CAM step: rebuilds the record-era machining data of the work part (old
// operations, operation-parameter entities, tools and tasks) as CAM objects hooked into
// the setup, its method groups, orientation groups and task template, and removes what
// is left of the old records. Each new object fills itself from its old entity while it
// is made (the host calls back into the in-path converters).
#include "cam_objects/k160_cam.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {

const char* const kNcmEventPoolLabel = "k160_cam_scopr:Temporary pool for ncm inpath conversion";

// The k...Index style constants are positions in the host's code table, not record codes, so an
// index has to pass through here before it reaches an rm call. The index is not range-checked.
int rc(int index) { return RM__record_type_codes[index]; }

namespace {

constexpr const char* kSource = "varnel/no/ind/k160_cam";

// Record code indexes the step reads.
constexpr int kOperationDataLink = 1361;
constexpr int kDataOperationList = 1360;
constexpr int kFinishedDataMark = 1152;
constexpr int kParameterSetRef = 596;
constexpr int kPostSetRef = 620;
constexpr int kToolParameterSets = 1004;
constexpr int kOldCsysRefs = 1882;
constexpr int kNewCsysRefs = 1883;
constexpr int kOldEventRecord = 1278;
constexpr int kNewEventRecord = 1279;
constexpr int kPostSetEvents = 1508;

// Operation classes by old type code: the operation class, the subtype of the new
// operation's entity (0: the code itself) and whether the data factory takes the code.
struct OperationClass {
  int code;
  const Orv::OM::ClassId* operation;
  // Nine old codes share OLDOPR and the subtype 10, so the subtype of such an entity no longer
  // tells its code: 320 and 450 both become 10. The code then has to come from the entity's kind
  // record.
  int subtype;
};
// The codes here and in the switch of K160_cam_create_opr_data must stay the same set. A code
// added here alone would give an operation without its data object, as the switch would report it
// and return null.
const OperationClass kOperationClasses[] = {
    {110, &Orv::PMOP_pmClassId, 110},  {210, &Orv::SCOPRClassId, 210},   {211, &Orv::SCOPRClassId, 211},
    {220, &Orv::OLDOPRClassId, 10},    {240, &Orv::OLDOPRClassId, 10},   {310, &Orv::OLDOPRClassId, 10},
    {320, &Orv::OLDOPRClassId, 10},    {330, &Orv::OLDOPRClassId, 10},   {340, &Orv::OLDOPRClassId, 10},
    {350, &Orv::OLDOPRClassId, 10},    {450, &Orv::OLDOPRClassId, 10},   {461, &Orv::OLDOPRClassId, 10},
    {260, &Orv::PMOP_cvClassId, 260},  {700, &Orv::WEOPClassId, 700},    {800, &Orv::UDMOPClassId, 800},
    {1100, &Orv::MMCOPClassId, 1100},  {1200, &Orv::LMCOPClassId, 1200}, {1300, &Orv::WEMCOPClassId, 1300},
    {1400, &Orv::UDLOPClassId, 1400},  {1500, &Orv::UDWOPClassId, 1500},
};

const OperationClass* operation_class(int code) {
  for (const OperationClass& c : kOperationClasses)
    if (c.code == code) return &c;
  return nullptr;
}

// Method groups by kind (1 to 5): their names.
const char* const kMethodGroupNames[5] = {"Mill", "Lathe", "Drill", "WEDM_METHOD", "Turn"};

// Null both when the tag has no object and when its object is no PARAM, so callers need one test
// for the two cases.
Orv::PARAM* param_of(tag_t tag) { return dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(tag)); }

// The passes tell old entities from converted ones with this test, because both kinds turn up in
// the same walk by entity type. An entity without an object answers false and so counts as old.
bool is_object_of(tag_t tag, Orv::OM::ClassId cls) {
  Orv::OM::Object* object = CSO_ask_object_of_tag(tag);
  return object != nullptr && Orv::OM::IsSubClass(object->GetClassId(), cls);
}

int records(tag_t entity, int index) {
  int code = rc(index);
  return rm503(&entity, &code, nullptr);
}

// Records are numbered from 1. The tag starts as NULL_TAG, so a read that writes nothing comes
// back as a null tag.
tag_t record_tag(tag_t entity, int index, int record) {
  int code = rc(index);
  tag_t tag = NULL_TAG;
  rm424(&entity, &code, &record, &tag);
  return tag;
}

int record_int(tag_t entity, int index, int record, int item) {
  int code = rc(index), one = 1, value = 0;
  rm422(&entity, &code, &record, &item, &one, &value);
  return value;
}

// Callers that delete several records either take record 1 again and again or count downwards, so
// that no record is passed over when the numbers close up.
void delete_record(tag_t entity, int index, int record) {
  int code = rc(index);
  rm310(&entity, &code, &record);
}

// This notes the failure when checking is on and then returns, so the caller still has to leave
// its own path afterwards.
void assertion_failed_note() {
  if (MACH__checking_level > 0) ERROR_note(kSource, __LINE__, "Assertion failed: %s", "FALSE");
}

// An old entity that is not converted goes: deleted now when it still exists.
void delete_old(tag_t entity) {
  // The existence test comes first because the conversion of an entity may already have removed
  // it.
  if (es0022(&entity) != 0) gmi191(&entity);
}

// The data object named by the operation's data-link record (null when none).
Orv::OPR_data* data_of(Orv::OPR* operation) {
  tag_t tag = operation->ask_tag();
  if (records(tag, kOperationDataLink) < 1) return nullptr;
  return dynamic_cast<Orv::OPR_data*>(CSO_ask_object_of_tag(record_tag(tag, kOperationDataLink, 1)));
}

// What the conversion of the operations shares.
struct Placing {
  Orv::SETUP* setup = nullptr;
  Orv::PARAM* program_root = nullptr;
  // Points at the caller's array of five, so a group made for one operation is found again by the
  // next one.
  Orv::PARAM** method_groups = nullptr;
};

Orv::PARAM* method_group(const Placing& p, Orv::PARAM* operation) {
  const int kind = operation->AskMethodKind();
  if (kind < 1 || kind > 5) return nullptr;
  // The reference makes the new group land in the shared array. Kind 3, for example, uses slot 2
  // and creates "Drill" at its first operation; a creation that gave null leaves the slot empty
  // and is tried again for the next operation of that kind.
  Orv::PARAM*& group = p.method_groups[kind - 1];
  if (group == nullptr) group = K160_cam_create_method_group(p.setup, kind);
  return group;
}

// Converts one old operation O: its new operation (and, when O has no data link, its
// data object) fill themselves from O, and the operation is placed in the setup.
void convert_operation(const Placing& p, tag_t old, const int update[3], bool has_update) {
  tag_t templ = NULL_TAG;
  // The error starts at 1, so unless et0145 reports success the operation is treated as having no
  // template.
  int template_error = 1, template_selector = 2;
  Orv::OPR* operation = nullptr;
  Orv::PARAM* wedm_group = nullptr;
  int kind[kOperationHeaderInts] = {};
  int error = 0, one = 1;

  // Without a data link the old entity holds both halves, and the operation and its data object
  // are made together. With a link the data already exists, normally made by the pass over the old
  // data entities, and only the operation is made.
  if (um0815(&old) < 1) {
    et0132(&old, &one, kind, &error);
    if (error != 0) {
      assertion_failed_note();
      delete_old(old);
      return;
    }
    et0145(&old, &template_selector, &templ, &template_error);
    operation = K160_cam_create_opr(kind[2], true);
    if (operation == nullptr) {  // an unknown type code: no object, the entity goes
      delete_old(old);
      return;
    }
    // The operation and its data object each fill themselves from the same old entity, which
    // therefore has to stay alive until both calls are done.
    operation->ConvertInPath(old);
    Orv::OPR_data* data = data_of(operation);
    if (data != nullptr) data->ConvertInPath(old);
    if (kind[2] == 700 && data != nullptr) {
      // The wire-EDM geometry group goes under the geometry root itself: the host gives
      // such a group no owner of its own to attach instead.
      Orv::PARAM* group = data->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY);
      Orv::PARAM* root = SETUP_ask_geom_root(p.setup);
      if (group != nullptr && root != nullptr && group != root) group->Attach(root, 2, nullptr);
      wedm_group = group;
    }
  } else {
    tag_t linked = et014b(&old);
    // A data entity that is gone (it had no kind record) is no kind record either.
    const bool alive = linked != NULL_TAG && es0022(&linked) != 0;
    int code = alive ? RM_ask_entity_subtype(linked) : 0;
    // Subtypes 0 and 10 do not name an operation type, so the code is read from the kind record
    // instead. A linked entity of subtype 260 gives code 260 at once; one of subtype 10 may give
    // 320 from its record. A dead entity has code 0 and ends in the error path.
    if (code == 0 || code == 10) {
      if (alive) et0132(&linked, &one, kind, &error);
      if (!alive) error = 1;
      if (error != 0) {
        ERROR_internal(kSource, __LINE__, "Corrupted object tag = %u", old);
        delete_old(old);
        return;
      }
      code = kind[2];
    }
    et0145(&old, &template_selector, &templ, &template_error);
    // No data object is asked for here, since the operation belongs to the linked one; a second
    // would split its parameters.
    operation = K160_cam_create_opr(code, false);
    if (operation == nullptr) {
      delete_old(old);
      return;
    }
    operation->ConvertInPath(old);
    if (code == 700)
      if (Orv::PARAM* old_object = param_of(old)) wedm_group = old_object->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY);
  }
  // The method kind is asked of the new operation, so this has to follow ConvertInPath. The result
  // may be null when the kind lies outside 1 to 5.
  Orv::PARAM* method = method_group(p, operation);

  // The template takes the operation under the old template name, or it is marked.
  Orv::PARAM* template_object = nullptr;
  if (templ != NULL_TAG && template_error == 0) {
    // The buffer is zeroed, so it reads as an empty name if the host writes nothing into it.
    char name[17] = {};
    int selector = 16, count = -1;
    et0199(&old, &selector, &one, &count, name);
    template_object = param_of(templ);
    // An operation that its template refuses, or whose template has no PARAM object, gets
    // attribute 10 and is placed without a template. An operation that never had a template is not
    // marked.
    if (template_object == nullptr || !template_object->OfferOperation(operation, name)) {
      CAM_add_attr(operation->ask_tag(), 10);
      template_object = nullptr;
    }
  }

  p.setup->PlaceOperation(operation, method, p.program_root, wedm_group, template_object);
  K160_cam_link_opr_data(operation);

  // The old entity goes only now: the data link, the template and the template name were all read
  // from it above.
  delete_old(old);
  operation->Update(2);
  operation->Update(1);
  // The update values were read by the caller before the conversion, since the old entity that
  // held them is gone by this point. They are written after both Update calls.
  if (has_update) OM_set_ints(operation, Orv::OPR::update_recordAttId, 0, 3, update);
}

void convert_with_update_record(const Placing& p, tag_t old) {
  int update[3] = {0, 0, 0}, error = 0, one = 1;
  et1158(&old, &one, update, &error);
  convert_operation(p, old, update, error == 0);
}

// Step 1 of the operations: one old operation-parameter entity becomes a data object
// and takes over the operations of its list.
void convert_old_data_entity(tag_t old) {
  int kind[kOperationHeaderInts] = {};
  int error = 0, one = 1;
  et0132(&old, &one, kind, &error);
  // On failure nothing is moved, and the caller still deletes the old entity afterwards. The same
  // holds for a type code that yields no data object.
  if (error != 0) {
    assertion_failed_note();
    return;
  }
  Orv::OPR_data* data = K160_cam_create_opr_data(kind[2]);
  if (data == nullptr) return;
  data->ConvertInPath(old);
  tag_t data_tag = data->ask_tag();
  const int n = records(old, kDataOperationList);
  // Record 1 is read on each turn because the one before it has just been deleted. With three
  // operations the list holds 3, 2 and 1 records at the start of the turns. The second test ends
  // the loop early if the list empties faster than expected.
  for (int i = 0; i < n && records(old, kDataOperationList) > 0; ++i) {
    tag_t operation = record_tag(old, kDataOperationList, 1);
    // The operation leaves the old list before et0118 enters it in the new data object's list, so
    // it is not held by both at once.
    delete_record(old, kDataOperationList, 1);
    if (operation != NULL_TAG) et0118(&data_tag, &operation);
  }
}

void debug_deleted_template(tag_t task) {
  if (MACH__checking_level <= 0 || RDEBUG_ask_flag("cam_oper_template") == 0 || RDEBUG_ask_flag("cam_group") == 0)
    return;
  std::printf("%s(%d): ", kSource, __LINE__);
  std::printf("  Deleted task %u template\n", task);
  ERROR_lprintf("%s(%d): ", kSource, __LINE__);
  ERROR_lprintf("  Deleted task %u template\n", task);
}

bool has_entity(tag_t part, int type) {
  // A null cursor starts the walk at the beginning, so one call is enough to learn whether a live
  // entity of the type exists.
  tag_t cursor = NULL_TAG;
  cam_cycle_live_entities(part, type, &cursor);
  return cursor != NULL_TAG;
}

}  // namespace

// ---------------------------------------------------------------------------
// New objects
// ---------------------------------------------------------------------------
Orv::OPR_data* K160_cam_create_opr_data(int type_code) {
  tag_t part = CONTEXT_ask_work_part();
  // The factories for codes up to 700 receive the code, which is how those serving several codes,
  // such as 210 and 211, tell them apart. From 800 on each factory serves a single code and takes
  // the part alone.
  switch (type_code) {
    case 110: return Orv::PMOP_pm_dataFactory::object(part, type_code);
    case 210: case 211: return Orv::SCOPR_dataFactory::object(part, type_code);
    case 220: case 240: case 310: case 320: case 330: case 340: case 350: case 450: case 461:
      return Orv::OLDOPR_dataFactory::object(part, type_code);
    case 260: return Orv::PMOP_cv_dataFactory::object(part, type_code);
    case 700: return Orv::WEOP_dataFactory::object(part, type_code);
    case 800: return Orv::UDMOP_dataFactory::object(part);
    case 1100: return Orv::MMCOP_dataFactory::object(part);
    case 1200: return Orv::LMCOP_dataFactory::object(part);
    case 1300: return Orv::WEMCOP_dataFactory::object(part);
    case 1400: return Orv::UDLOP_dataFactory::object(part);
    case 1500: return Orv::UDWOP_dataFactory::object(part);
    default:
      ERROR_internal(kSource, __LINE__, "Undefined Operation data type");
      return nullptr;
  }
}

Orv::OPR* K160_cam_create_opr(int type_code, bool with_data) {
  const OperationClass* cls = operation_class(type_code);
  if (cls == nullptr) {
    ERROR_internal(kSource, __LINE__, "Undefined Operation type");
    return nullptr;
  }
  tag_t part = CONTEXT_ask_work_part();
  auto* operation = dynamic_cast<Orv::OPR*>(OM_create_object(*cls->operation));
  if (operation == nullptr) no_storage(kSource, __LINE__, "an operation");
  RM_init_entity_with_subtype(operation, part, cls->subtype);
  if (with_data) {
    // When the data factory gives nothing, the operation is still returned, without a data link or
    // a shared parameter set.
    if (Orv::OPR_data* data = K160_cam_create_opr_data(type_code)) {
      tag_t data_tag = data->ask_tag(), operation_tag = operation->ask_tag();
      et0118(&data_tag, &operation_tag);
      // One hash set is stored in both objects, so the operation and its data work on the same
      // parameters. The main step does the same for operations that were attached to an existing
      // data object, copying the pointer from the data.
      Orv::OM::Object* set = PARAM_create_hash_set();
      OM_set_pointer(operation, Orv::PARAM::param_setAttId, set);
      OM_set_pointer(data, Orv::PARAM::param_setAttId, set);
    }
  }
  OM_set_int(operation, Orv::PARAM::template_statusAttId, 1);
  OM_set_int(operation, Orv::PARAM::propagate_templateAttId, 0);
  return operation;
}

Orv::PARAM* K160_cam_create_method_group(Orv::SETUP* setup, int kind) {
  // The range test also protects the lookup of the group name by kind - 1, and it leaves kind 5 as
  // the one value that can reach the default case below.
  if (kind < 1 || kind > 5 || setup == nullptr) return nullptr;
  tag_t part = CONTEXT_ask_work_part();
  Orv::PARAM* group = nullptr;
  switch (kind) {
    case 1: group = Orv::MILL_mthdFactory::object(part); break;
    case 2: group = Orv::LATHE_mthdFactory::object(part, 0); break;
    case 3: group = Orv::DRILL_mthdFactory::object(part); break;
    case 4: group = Orv::WEDM_mthdFactory::object(part); break;
    default: group = Orv::TURN_mthdFactory::object(part); break;
  }
  if (group == nullptr) return nullptr;
  group->SetName(kMethodGroupNames[kind - 1]);
  group->Initialise();
  // Without a method root the group is returned unattached, and the caller keeps it in its array
  // all the same.
  if (Orv::PARAM* root = setup->AskMethodRoot()) group->Attach(root, 2, setup);
  return group;
}

void K160_cam_link_opr_data(Orv::OPR* operation) {
  tag_t tag = operation->ask_tag();
  // The pointer is set just when there is exactly one link record; with none or several the
  // attribute is left as it was. This is stricter than data_of, which takes the first of several.
  if (records(tag, kOperationDataLink) != 1) return;
  OM_set_pointer(operation, Orv::OPR::oper_dataAttId, CSO_ask_object_of_tag(record_tag(tag, kOperationDataLink, 1)));
}

// ---------------------------------------------------------------------------
// The operations
// ---------------------------------------------------------------------------
void K160_cam_convert_operations(Orv::PARAM* program_root, tag_t task, Orv::PARAM* method_groups[5]) {
  tag_t part = CONTEXT_ask_work_part();
  Placing p;
  p.setup = SETUP_ask_current_setup();
  p.program_root = program_root;
  p.method_groups = method_groups;
  // Without a setup there is nowhere to place an operation, so the function leaves before it has
  // deleted or changed anything.
  if (p.setup == nullptr) return;

  // 1. Old operation-parameter entities.
  tag_t cursor = NULL_TAG;
  // Data entities are converted before the operations. By the time convert_operation looks at an
  // operation, its link then leads to the new data object instead of the old entity, and one data
  // object can serve several operations.
  cam_cycle_live_entities(part, kTypeOperationData, &cursor);
  while (cursor != NULL_TAG) {
    const tag_t old = cursor;
    // New data objects are entities of the same type, so the walk can meet them as well; they are
    // passed over. The answer is kept because it is needed again after the cursor has moved on.
    const bool converted = is_object_of(old, Orv::OPR_dataClassId);
    if (!converted) convert_old_data_entity(old);
    // The cursor moves on while the old entity still exists, because the walk continues from that
    // entity. Deleting first would leave the cursor on a dead tag.
    cam_cycle_live_entities(part, kTypeOperationData, &cursor);
    if (!converted) delete_old(old);
  }

  // 2. The task's operations, in task order (a chain that comes back ends).
  if (task != NULL_TAG) {
    std::unordered_set<tag_t> seen;
    Orv::OM::Object* task_object = CSO_ask_object_of_tag(task);
    // A task without an object gives an empty chain here; its operations are then picked up by the
    // last pass, in the order of the walk.
    tag_t operation = task_object != nullptr ? OM_ask_tag(task_object, Orv::TASK_om::first_oper_tagAttId) : NULL_TAG;
    while (operation != NULL_TAG && seen.insert(operation).second) {
      // The next operation is asked for before the conversion, which deletes the current one and
      // its place in the chain.
      const tag_t next = OPER_ask_om_next_oper(operation);
      // A chain may name entities that are gone, are logged for deletion or were converted
      // already. They are skipped, but the chain goes on behind them.
      if (es0022(&operation) != 0 && !UPDATE_is_entity_logged_to_delete(operation) &&
          !is_object_of(operation, Orv::OPRClassId)) {
        int update[3] = {0, 0, 0}, error = 0, one = 1;
        et1158(&operation, &one, update, &error);
        // Operations of subtype 2 and those named TEMPOPERATION are dropped, not converted.
        if (RM_ask_entity_subtype(operation) == 2 || Orv::OM::UserObjectName::Get(operation) == "TEMPOPERATION")
          delete_old(operation);
        else
          convert_operation(p, operation, update, error == 0);
      }
      operation = next;
    }

    // 3. The task's template goes, its attributes pass to the program root.
    for (tag_t set : Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(task)) {
      OCC_delete_ref_set(set);
      debug_deleted_template(task);
    }
    // The attributes are copied before the task is logged for deletion. With no program root they
    // go with the task.
    if (program_root != nullptr) ES_copy_all_attributes(task, program_root->ask_tag(), true);
    UPDATE_log_entity_to_delete(task);
  }

  // 4. Every other old operation.
  cursor = NULL_TAG;
  cam_cycle_live_entities(part, kTypeOperation, &cursor);
  while (cursor != NULL_TAG) {
    const tag_t old = cursor;
    // As in the first pass, the cursor advances before the conversion deletes the entity it stood
    // on. Operations converted from the task's chain are met again here and fail the class test
    // below.
    cam_cycle_live_entities(part, kTypeOperation, &cursor);
    if (!is_object_of(old, Orv::OPRClassId)) convert_with_update_record(p, old);
  }
}

// ---------------------------------------------------------------------------
// The step's other passes
// ---------------------------------------------------------------------------
bool K160_cam_has_cam_data() {
  // This question also acts, and the order of its tests matters. A part with the object-form mark
  // is converted at once and answers false, so the caller stops. Old tools are converted before
  // the answer true. With neither tools nor operations, the first live task is logged for deletion
  // and the answer is false.
  tag_t part = CONTEXT_ask_work_part();
  if (has_entity(part, kTypeObjectFormMark)) {
    K160_cam_convert_object_form_part();
    return false;
  }
  if (has_entity(part, kTypeTool)) {
    CUTTER_convert_tools();
    return true;
  }
  if (has_entity(part, kTypeOperation)) return true;
  tag_t task = NULL_TAG;
  cam_cycle_live_entities(part, kTypeTask, &task);
  if (task != NULL_TAG) UPDATE_log_entity_to_delete(task);
  return false;
}

void K160_cam_fix_ncm_points() {
  tag_t part = CONTEXT_ask_work_part();
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeNonCuttingMove, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeNonCuttingMove, &entity)) {
    const int subtype = RM_ask_entity_subtype(entity);
    if (subtype != 20 && subtype != 50) continue;
    const int n = records(entity, kOldEventRecord);
    for (int i = 1; i <= n; ++i) {
      tag_t point = record_tag(entity, kOldEventRecord, i);
      int state = 0;
      // The records of this code can hold other things than points, such as event holders, so the
      // entity type is tested before the state is asked.
      if (point == NULL_TAG || RM_ask_entity_type(point) != kTypePoint) continue;
      rm510(&point, &state);
      // Points in another state stay as they are; a point in state 3 is replaced in record i by an
      // extract made from it.
      if (state != 3) continue;
      tag_t extracted = POINT_create_extract(point, 2, NULL_TAG);
      int code = rc(kOldEventRecord), partner = rc(kNewEventRecord), one = 1;
      rm417(&entity, &code, &partner, &i, &one, &extracted);
    }
  }
}

void K160_cam_create_orient_groups(bool turning) {
  tag_t part = CONTEXT_ask_work_part();
  Orv::SETUP* setup = SETUP_ask_current_setup();
  Orv::PARAM* root = SETUP_ask_geom_root(setup);
  // The root must lie in the work part itself, since the groups made below are attached to it.
  if (root == nullptr || PART_ask_part_of_object(root->ask_tag()) != part) return;
  HostArray<Orv::PARAM*> list;
  setup->AskOperationList(list.out(), list.count_out());
  if (list.count() == 0) return;
  const Orv::OM::ClassId cls = turning ? Orv::TURN_orientClassId : Orv::MILL_orientClassId;
  const char* const class_name = turning ? "TURN_ORIENT" : "MILL_ORIENT";

  for (int i = 0; i < list.count(); ++i) {
    Orv::PARAM* operation = list[i];
    // Every operation is offered to this pass's kind of group; the group decides.
    if (operation == nullptr || !Orv::OM::IsSubClass(operation->GetClassId(), Orv::OPRClassId)) continue;
    tag_t csys = operation->AskTag(59);
    if (csys == NULL_TAG) continue;
    double matrix[9], origin[3];
    v6062(&csys, matrix, origin);
    int status = 0;
    void* placement = nullptr;
    // The status is remembered here and set again at the end, because attaching, resetting and
    // updating the operation come in between.
    operation->AskStatusInfo(&status, &placement);

    Orv::PARAM* group = nullptr;
    HostArray<Orv::PARAM*> members;
    // The members are asked for afresh for each operation, so a group made for an earlier one is
    // found and reused when the coordinate systems agree.
    root->AskMembers(members.out(), members.count_out());
    for (int m = 0; m < members.count(); ++m) {
      Orv::PARAM* candidate = members[m];
      // The class must match exactly; a group of a derived class is not reused.
      if (candidate == nullptr || candidate->GetClassId() != cls) continue;
      tag_t other = candidate->AskTag(59);
      if (other == NULL_TAG) continue;
      double other_matrix[9], other_origin[3];
      v6062(&other, other_matrix, other_origin);
      const double dx = other_origin[0] - origin[0], dy = other_origin[1] - origin[1], dz = other_origin[2] - origin[2];
      // The squared distance is compared with 1e-20, which means origins at most 1e-10 apart.
      // Offsets of 3e-11 and 4e-11 give 2.5e-21 and match; a single offset of 2e-10 gives 4e-20
      // and does not. The loop runs on, so the last matching group wins.
      if (MTX3_is_equal(matrix, other_matrix, 1e-10) && dx * dx + dy * dy + dz * dz <= 1e-20) group = candidate;
    }
    if (group == nullptr) {
      char name[CAM_ITEM_TEXT_SIZE] = {};
      CAM_ask_default_name(class_name, name);
      group = CAM_cre_object_in_view(cls, "NCGEOM", name);
      if (group == nullptr) continue;
      group->SetTag(59, csys);
      group->SetLogical(41, false);
      group->Attach(root, 2, nullptr);
    }
    // A refused operation keeps its place and its own coordinate system. A group made just for it
    // stays under the root and can still be matched by later operations.
    if (!group->Accept(operation, placement)) continue;
    operation->Attach(group, 2, nullptr);
    // The operation's own entry 59 is dropped only after it hangs under a group that carries an
    // equal coordinate system.
    operation->Reset(59);
    operation->Update(1);
    operation->SetStatus(status);
  }
}

void K160_cam_delete_unused_psets() {
  tag_t part = CONTEXT_ask_work_part();
  CARR_array_t array = CARR_create_array(static_cast<int>(sizeof(tag_t)), 20, 10);
  std::unordered_set<tag_t> used;  // the array's members, for the membership test
  auto keep = [&](tag_t pset) {
    if (array != nullptr) CARR_append_to_array(array, &pset);
    used.insert(pset);
  };
  try {
    // All references are gathered before the first parameter set is judged, as a set may be used
    // by an entity of a later type. Tools can name several sets; for the other two types the first
    // reference record counts.
    for (int type : {kTypeOperationData, kTypeTool, kTypePsetReference}) {
      tag_t entity = NULL_TAG;
      for (cam_cycle_live_entities(part, type, &entity); entity != NULL_TAG; cam_cycle_live_entities(part, type, &entity)) {
        if (type == kTypeTool) {
          const int n = records(entity, kToolParameterSets);
          for (int i = 1; i <= n; ++i) keep(record_tag(entity, kToolParameterSets, i));
        } else if (records(entity, kParameterSetRef) > 0) {
          if (tag_t pset = record_tag(entity, kParameterSetRef, 1); pset != NULL_TAG) keep(pset);
        }
      }
    }
    tag_t pset = NULL_TAG;
    for (cam_cycle_live_entities(part, kTypeParameterSet, &pset); pset != NULL_TAG;
         cam_cycle_live_entities(part, kTypeParameterSet, &pset)) {
      if (used.count(pset) != 0) continue;
      if (MACH__checking_level > 0 && RDEBUG_ask_flag("cam_param") != 0) {
        const std::string name = Orv::OM::UserObjectName::Get(pset);
        ERROR_note(kSource, __LINE__, "Parameter Set entity tag %u name %s is deleted", pset, name.c_str());
      }
      // The set is only logged, not deleted on the spot, so it can still serve as the cursor for
      // the next step of the walk.
      UPDATE_log_entity_to_delete(pset);
    }
  } catch (...) {
    // An error is already passing, so a failure to free the array is recorded and must not replace
    // it. On the ordinary path below such a failure reaches the caller.
    clean_up("CARR_free_array", [array] { CARR_free_array(array); });
    throw;
  }
  CARR_free_array(array);

  // Drive patterns nothing refers to.
  std::vector<Orv::OM::Object*> unused;
  tag_t pattern = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeDrivePattern, &pattern); pattern != NULL_TAG;
       cam_cycle_live_entities(part, kTypeDrivePattern, &pattern)) {
    Orv::OM::Object* object = CSO_ask_object_of_tag(pattern);
    if (object == nullptr || !Orv::OM::IsSubClass(object->GetClassId(), Orv::DP_omClassId)) continue;
    int references = 0;
    rm504(&pattern, &references);
    // Unused patterns are collected first and deleted after the walk, so the cursor never rests on
    // a deleted entity. The reference counts are therefore those from before the first deletion.
    if (references == 0) unused.push_back(object);
  }
  for (Orv::OM::Object* object : unused) OM_delete_object(object);
}

void K160_cam_convert_object_form_part() {
  tag_t part = CONTEXT_ask_work_part();
  // Coordinate-system references in the old layout.
  for (int type : {kTypeGroup, kTypeOperationData, kTypeParameterSet}) {
    tag_t entity = NULL_TAG;
    for (cam_cycle_live_entities(part, type, &entity); entity != NULL_TAG; cam_cycle_live_entities(part, type, &entity)) {
      Orv::PARAM* object = param_of(entity);
      if (type == kTypeOperationData && object != nullptr && object->AskState(41) == Orv::PARAM_STATE_OWN)
        object->Reset(41);
      // The loop counts down because it deletes records as it goes: after record 3 is removed,
      // records 1 and 2 keep their numbers.
      for (int i = records(entity, kOldCsysRefs); i >= 1; --i) {
        tag_t old = record_tag(entity, kOldCsysRefs, i);
        const int key = record_int(entity, kOldCsysRefs, i, 2);
        // Item 2 of the record is the parameter key. Records with a key other than 59 or 60, or
        // that do not refer to a transformation, stay in the old layout.
        if (old == NULL_TAG || RM_ask_entity_type(old) != kTypeTransformation || (key != 59 && key != 60)) continue;
        tag_t csys = CSYSTEM_xform_create(old, 2, old);
        int code = rc(kNewCsysRefs), partner = 0, one = 1, record = 0, item = 2;
        // The host returns the number of the new record, which the next call needs to store the
        // key in it. The old record goes only after both calls.
        rm241(&entity, &code, &partner, &one, &csys, &record);
        rm432(&entity, &code, &record, &item, &one, &key);
        delete_record(entity, kOldCsysRefs, i);
        // The records are rewritten even when the entity has no object; the object's own value is
        // set just where there is one.
        if (object != nullptr) object->SetTag(key, csys);
      }
    }
  }
  // Post-set events.
  tag_t data = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &data); data != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &data))
    if (records(data, kPostSetRef) > 0) K160_cam_convert_post_set_events(record_tag(data, kPostSetRef, 1));
  // Task status from the members' statuses.
  tag_t task = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTask, &task); task != NULL_TAG; cam_cycle_live_entities(part, kTypeTask, &task)) {
    Orv::PARAM* object = param_of(task);
    if (object == nullptr) continue;
    HostArray<Orv::PARAM*> members;
    object->AskMembers(members.out(), members.count_out());
    int status = 0;
    for (int i = 0; i < members.count(); ++i) {
      if (members[i] == nullptr) continue;
      const int s = members[i]->AskStatus();
      // Status 2 outranks 1, and 1 outranks 0, whatever the order of the members: 0, 1, 0 gives 1,
      // and 1, 2, 1 gives 2. A task without members gets 0.
      if (s == 2) status = 2;
      else if (s == 1 && status == 0) status = 1;
    }
    object->SetStatus(status);
    PARAM_delete_index(object, 2400);
  }
}

void k160_convert_event_chain(tag_t start, int type_code, void* pool) {
  std::unordered_set<tag_t> seen;
  // The set of visited entities ends a chain that leads back to itself.
  for (tag_t entity = start; entity != NULL_TAG && seen.insert(entity).second;) {
    if (records(entity, kOldEventRecord) > 0) {
      tag_t holder = record_tag(entity, kOldEventRecord, 1);
      // A record without a holder is rewritten too (its values stay); it has no events
      // to read and nothing to log for deletion.
      if (holder == NULL_TAG || !is_object_of(holder, Orv::PATH_ud_entityClassId)) {
        int code = rc(kOldEventRecord), one = 1, two = 2, three = 3;
        int value = 0;
        double real = 0.0;
        // The whole number in item 2 and the real in item 3 are read now, because the old record
        // is deleted before the new one takes them over.
        rm422(&entity, &code, &one, &two, &one, &value);
        rm423(&entity, &code, &one, &three, &one, &real);
        int count = 0;
        int* commands = nullptr;
        // The command array is taken in the caller's pool and is released with it, not here.
        if (holder != NULL_TAG) MCE_read_commands(holder, pool, &count, &commands);
        tag_t made = NULL_TAG;
        if (count > 0) {
          // The events are made on the start of the chain, whichever entity of the chain is being
          // rewritten. With no commands, or no new entity, the new record is still written and
          // holds a null tag.
          if (Orv::PATH_ud_entity* events = Orv::PATH_ud_entityFactory::object(start, 3, 0)) {
            PATH_ude_convert_list(events, count, commands, type_code);
            made = events->ask_tag();
          }
        }
        delete_record(entity, kOldEventRecord, 1);
        if (holder != NULL_TAG) UPDATE_log_entity_to_delete(holder);
        int new_code = rc(kNewEventRecord), partner = 0, record = 0;
        rm241(&entity, &new_code, &partner, &one, &made, &record);
        rm432(&entity, &new_code, &record, &two, &one, &value);
        rm433(&entity, &new_code, &record, &three, &one, &real);
      }
    }
    entity = records(entity, kPostSetEvents) > 0 ? record_tag(entity, kPostSetEvents, 1) : NULL_TAG;
  }
}

void K160_cam_convert_post_set_events(tag_t post_set) { k160_convert_event_slots(post_set, 210); }

void k160_convert_event_slots(tag_t holder, int type_code) {
  if (holder == NULL_TAG) return;
  void* pool = CMEM_private_create_pool(kNcmEventPoolLabel, 8);
  try {
    const int n = records(holder, kPostSetEvents);
    // Only records 13 to 18 are looked at, as far as they exist: with 15 records that is 13, 14
    // and 15, with 12 none. A record starts a chain when its item 2 is 100.
    for (int r = 13; r <= 18 && r <= n; ++r) {
      tag_t start = record_tag(holder, kPostSetEvents, r);
      const int kind = record_int(holder, kPostSetEvents, r, 2);
      if (start != NULL_TAG && kind == 100) k160_convert_event_chain(start, type_code, pool);
    }
  } catch (...) {
    if (pool != nullptr) clean_up("CMEM_private_delete_pool", [pool] { CMEM_private_delete_pool(pool); });
    throw;
  }
  if (pool != nullptr) CMEM_private_delete_pool(pool);
}

}  // namespace varnel::cam

// ---------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------
void K160_cam_convert() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  // The pool goes with the frame, or with this guard when the frame cannot start.
  struct PoolGuard {
    void* pool;
    ~PoolGuard() {
      // This runs in a destructor, possibly while another error passes, so a failure to delete the
      // pool is recorded and does not leave it.
      if (pool != nullptr) varnel::clean_up("CMEM_private_delete_pool", [this] { CMEM_private_delete_pool(pool); });
    }
  } guard{CMEM_private_create_pool("Tool conversion pool", 8)};
  void* pool = guard.pool;
  std::unordered_set<tag_t> old_tools;  // the list's tools, for the membership test
  RING_list_s* list =
      varnel::storage_or_raise(RING_create_in_pool_private(0, pool), kSource, __LINE__, "the list of old tools");
  CamStepFrame frame(FrameOrder::MappingThenUpdate);
  frame.adopt_pool(pool);
  // The guard lets go only after the frame has taken the pool. If adopting it fails, the guard
  // still deletes it; letting go first would leave it without an owner.
  guard.pool = nullptr;

  // 2. The old tools.
  tag_t tool = NULL_TAG;
  RING_node_s* last = nullptr;
  // The tools are gathered before K160_cam_has_cam_data runs, since that call converts them.
  // Whatever tool is missing from this set later must be a new one.
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG; cam_cycle_live_entities(part, kTypeTool, &tool)) {
    old_tools.insert(tool);
    // Each tool goes in behind the previous node, which keeps the walk's order. The tag itself is
    // stored in the pointer's place, so the entry must not be followed as an address.
    last = varnel::storage_or_raise(
        RING_insert_after(list, last, reinterpret_cast<void*>(static_cast<std::uintptr_t>(tool))), kSource, __LINE__,
        "the list of old tools");
  }

  // 3. Nothing to convert.
  if (!K160_cam_has_cam_data()) return;

  // 4. The first task and the setup.
  tag_t task = NULL_TAG;
  cam_cycle_live_entities(part, kTypeTask, &task);
  Orv::SETUP* setup = Orv::SETUPFactory::object(part, false);
  // Leaving here, as at the return above, still ends the frame, which deletes the pool and gives
  // the host's modes back.
  if (setup == nullptr) return;

  // 5. Tools the tool conversion made hang under the group the setup picks.
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG; cam_cycle_live_entities(part, kTypeTool, &tool)) {
    // Tools known from before the conversion stay where they are; just the new ones are attached.
    if (old_tools.count(tool) != 0) continue;
    Orv::PARAM* group = setup->AskGroupForTool(nullptr, tool);
    Orv::PARAM* object = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(tool));
    if (group != nullptr && object != nullptr) object->Attach(group, 2, nullptr);
  }

  // 6.
  frame.delete_pool(pool);
  // The list of old tools went with the pool and must not be touched from here on.
  setup->Prepare();
  Orv::PARAM* program_root = setup->AskProgramRoot();

  // 7.
  Orv::PARAM* method_groups[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  // The array starts with null entries, and the conversion fills in a method group when an
  // operation first needs it.
  K160_cam_convert_operations(program_root, task, method_groups);

  // 8. Every operation of a data object takes its attributes and parameter set.
  tag_t data = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &data); data != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &data)) {
    int position = 1, status = 0;
    tag_t first = NULL_TAG;
    et0148(&data, &position, &first, &status);
    // A data object without a first operation is passed over whole, so its finished mark stays
    // too.
    if (status != 0) continue;
    int code = rc(kDataOperationList);
    const int n = rm503(&data, &code, nullptr);
    Orv::OM::Object* data_object = CSO_ask_object_of_tag(data);
    // Without an object the pointer is null, and that null is what the operations below receive.
    void* pset = data_object != nullptr ? OM_ask_pointer(data_object, Orv::PARAM::param_setAttId) : nullptr;
    for (int i = 1; i <= n; ++i) {
      tag_t operation_tag = NULL_TAG;
      et0148(&data, &i, &operation_tag, &status);
      Orv::PARAM* operation = status == 0 ? dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(operation_tag)) : nullptr;
      if (operation == nullptr) continue;
      ES_copy_all_attributes(data, operation_tag, true);
      int op_status = 0;
      void* placement = nullptr;
      // The status is read before the parameter set is exchanged and the operation updated, as the
      // final status depends on the earlier one.
      operation->AskStatusInfo(&op_status, &placement);
      OM_set_pointer(operation, Orv::PARAM::param_setAttId, pset);
      operation->Update(2);
      operation->Update(1);
      // Status 1 needs both an earlier status below 1 and a status object. So 0 with an object
      // gives 1, 0 without one gives 2, and an earlier 1 gives 2 either way.
      operation->SetStatus(op_status < 1 && operation->AskStatusObject() != nullptr ? 1 : 2);
    }
    int finished = rc(kFinishedDataMark), one = 1;
    if (rm503(&data, &finished, nullptr) > 0) rm310(&data, &finished, &one);
  }

  // 9.
  K160_cam_fix_ncm_points();
  K160_cam_create_orient_groups(false);
  // The passes run one after the other over the same operations, each with its own class of group,
  // so the turning pass sees the attachments the milling pass has made.
  K160_cam_create_orient_groups(true);
  // This comes last because the conversions above still change what refers to a parameter set.
  K160_cam_delete_unused_psets();
}
