// Machining tasks of the host stand-in: the session's current task.
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// A handle that refers to its entity by tag. Several handles can share one entity.
struct TASK_s {
  tag_t entity = NULL_TAG;
};

namespace Orv::TASK_om {
OM::AttributeId cam_revisionAttId = zjhost::attribute_id("Orv::TASK_om", "cam_revision", true);
}  // namespace Orv::TASK_om

namespace {
TASK_s*& current() {
  static TASK_s* task = nullptr;
  return task;
}
// Counts handles made and not yet released. The reset hook leaves it alone, so handles left over
// still count.
int& live() {
  static int n = 0;
  return n;
}
// Tasks a test left are not freed here (their owners may still hold them); the current
// one is forgotten.
[[maybe_unused]] const bool kTaskReset =
    (zjhost::register_reset_hook("cam_objects.tasks", [] { current() = nullptr; }), true);

TASK_s* make(tag_t entity) {
  auto* task = new TASK_s;
  task->entity = entity;
  ++live();
  return task;
}
}  // namespace

logical TASK_current_task_exists() { return current() != nullptr; }
TASK_s* TASK_ask_current_task() { return current(); }

// Does not take ownership: the previous current task is not released.
void TASK_set_current_task(TASK_s* task) {
  zjhost::enter_j("TASK_set_current_task", task != nullptr ? task->entity : NULL_TAG);
  current() = task;
}

// The pool is only reported. The task comes from new, so it must go back through TASK_release.
TASK_s* TASK_create(void* pool) {
  if (zjhost::enter_j("TASK_create", pool)) return nullptr;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return nullptr;
  Orv::Part::TypeIterator it(zjhost::work_part(), Orv::RM_TYPE_CAM_TASK);
  tag_t entity = it.Begin();
  // An entity is created only if the work part has none, so later calls share the first one.
  if (entity == NULL_TAG) entity = zjhost::rm::create_entity(rm_part, Orv::RM_TYPE_CAM_TASK, 0);
  TASK_s* task = make(entity);
  // The new task becomes current unless the prepared answer is 0.
  if (zjhost::answers().pop_int("TASK_create", 1) != 0) current() = task;
  return task;
}

tag_t TASK_ask_entity(const TASK_s* task) { return task != nullptr ? task->entity : NULL_TAG; }

void TASK_release(TASK_s* task) {
  zjhost::releasing("TASK_release", [task] {
    if (task == nullptr) return;
    // Must come before the delete, or current() would point to freed memory.
    if (current() == task) current() = nullptr;
    delete task;
    --live();
  });
}

int zjhost::cam::task_live() { return live(); }
// Makes a new counted handle on each call, which the caller must release.
TASK_s* zjhost::cam::task_of_entity(tag_t entity) { return make(entity); }
