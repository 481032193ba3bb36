// V14 CAM conversion: the CAM revision of the machining task, rough-to-depth operations
// and the wire-EDM blocks of their parameter sets.
#include "cam_records/k130.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Raises the machining task of the work part to CAM revision 1400 and, when it stood lower, walks
// the part's operations once. An operation's header decides its path: code 250 goes through the
// rough-to-depth conversion, code 700 has its parameter set's wire-EDM record adjusted, and other
// codes pass by. A task is created for the run, and the one that was current before is put back at
// the end.
constexpr const char* kSource = "varnel/no/ind/k140_cam_convert";
constexpr int kOperationType = 100;
constexpr int kToolType = 109;
constexpr int kWireEdm = 1230;
constexpr int kRevision = 1400;

bool has_entity_of_type(tag_t part, int type) {
  Orv::Part::TypeIterator it(part, type);
  return it.Begin() != NULL_TAG;
}

// Makes the remembered task current again and releases the created one, on every exit.
class TaskSwap {
 public:
  explicit TaskSwap(TASK_s* remembered) : remembered_(remembered) {}
  // The remembered task, null when there was none, is set first, so the created one is no longer
  // current when it is released.
  ~TaskSwap() {
    varnel::clean_up("TASK_set_current_task", [this] { TASK_set_current_task(remembered_); });
    if (created_ != nullptr) varnel::clean_up("TASK_release", [this] { TASK_release(created_); });
  }
  TaskSwap(const TaskSwap&) = delete;
  TaskSwap& operator=(const TaskSwap&) = delete;
  void created(TASK_s* task) { created_ = task; }

 private:
  TASK_s* remembered_;
  TASK_s* created_ = nullptr;
};

}  // namespace

void K140_cam_convert() {
  const tag_t part = CONTEXT_ask_work_part();
  if (!has_entity_of_type(part, kOperationType) && !has_entity_of_type(part, kToolType)) return;
  TaskSwap swap(TASK_current_task_exists() ? TASK_ask_current_task() : nullptr);
  TASK_set_current_task(nullptr);
  TASK_s* task = TASK_create(nullptr);
  swap.created(task);
  const tag_t entity = TASK_ask_entity(task);
  Orv::OM::Object* object = entity != NULL_TAG ? TAG_ask_pointer_of_tag(entity) : nullptr;
  // A task already at 1400 or above ends the run here, so a second pass leaves converted
  // operations alone.
  if (object == nullptr || OM_ask_int(object, Orv::TASK_om::cam_revisionAttId) >= kRevision) return;
  OM_set_int(object, Orv::TASK_om::cam_revisionAttId, kRevision);
  Orv::Part::TypeIterator it(part, kOperationType);
  tag_t op = it.Begin();
  while (op != NULL_TAG) {
    int one = 1, header[kOperationHeaderInts] = {}, error = 0;
    et0132(&op, &one, header, &error);
    if (error != 0) {
      ERROR_note(kSource, __LINE__, "Corrupted operation entity");
      op = it.Next();
      continue;
    }
    if (header[2] == 250) {
      tag_t current = op;
      // The walk moves on before the conversion, which may put another tag in its own copy.
      op = it.Next();
      K140__convert_rough_to_depth(&current);
      continue;
    }
    if (header[2] == 700) K140__fix_wire_edm_pset(op);
    op = it.Next();
  }
}

// Hands the operation to gmi190 through tag word 0 of edblkp and takes the resulting tag back from
// the same word.
void K140__convert_rough_to_depth(tag_t* operation) {
  zjhost::GlobalBlock& edblkp = *zjhost::block("edblkp");
  edblkp.set_tag(0, *operation);
  const int one = 1;
  gmi190(&one, &one, &one);
  *operation = edblkp.get_tag(0);
  const tag_t entity = TASK_current_task_exists() ? TASK_ask_entity(TASK_ask_current_task()) : NULL_TAG;
  if (entity != NULL_TAG) {
    CAM_add_attr(entity, 1000);
  } else {
    ERROR_note(kSource, __LINE__, "Task does not exist, Rough to Depth deletion may not work.");
  }
}

void K140__fix_wire_edm_pset(tag_t operation) {
  // The operation's parameter set is that of the operation whose records it takes, as
  // the V13 wire-EDM step finds it.
  const tag_t pset = varnel::cam::pset_of(varnel::cam::record_holder(operation));
  if (pset == NULL_TAG || !varnel::cam::has_record_at(pset, kWireEdm)) return;
  int ints[kOldBlockInts] = {};
  double reals[kOldBlockReals] = {};
  int error = 0;
  et0741(&pset, ints, reals, &error);
  if (error != 0) return;
  // Word 1 picks the rule. With ints[8] at 5, cases 1 and 3 set ints[9] to 4; the saturating
  // subtraction keeps the smallest int from wrapping. Other values change nothing, yet the block
  // is still written back below.
  switch (ints[1]) {
    case 0: ints[9] = ints[10] = 0; break;
    case 1:
      ints[20] = 0;
      ints[9] = varnel::saturating_sub(ints[8], 1);
      break;
    case 3:
      ints[20] = 0;
      ints[9] = varnel::saturating_sub(ints[8], 1);
      ints[10] = 0;
      break;
    default: break;
  }
  int code = RM__record_type_codes[kWireEdm];
  rm221(&pset, &code);
  et0711(&pset, ints, reals);
}
