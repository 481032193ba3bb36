// CAM stand-in services of the QJ6 step: profile kinds, surface-contour methods,
// geometry of a type, path states and tests of operations, time parameters, machine
// turrets and pockets, task objects; and the path-lock services of the system (the
// customer default, the user name, the version record).
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
namespace {
// Answers queries about CAM operations, tasks and the system from indexed parameters and from one
// block of host state. A query first passes its name and arguments to zjhost::enter; if that
// yields a value, the function returns at once with it or with an empty result, and only otherwise
// reads the object. Facts that belong to no object live in Qj6State: the setters in the zjhost
// namespaces write them, the ask functions read them, and a reset hook restores the defaults.
OM::ClassId machine_class(const char* name) {
  return cam_classes::cam_class(name, "Orv::NCMCT", 105, 60);
}
}  // namespace
// NCMCT_turret is registered with the QJ4 machine (cam_objects_qj4_machine.cpp).
OM::ClassId NCMCT_pocketClassId = machine_class("Orv::NCMCT_pocket");
}  // namespace Orv

namespace {

// The member initialisers are also the reset state, because the hook below assigns a fresh
// Qj6State. A new field is reset without further code.
struct Qj6State {
  // Maps a group's tag to its task's tag. Holding tags means the pointer is resolved anew at each
  // question.
  std::map<tag_t, tag_t> task_objects;
  bool lock_path = false;
  std::string username = "zjuser";
  // Empty means that ENV_ask_version composes the record itself.
  std::vector<char> version_record;
};

// Built on first use and never deleted, so static initialisers in other files can call it early
// and it stays usable during shutdown.
Qj6State& st() {
  static Qj6State* s = new Qj6State;
  return *s;
}
// The comma expression runs the registration during static initialisation and gives the constant
// its value, true.
[[maybe_unused]] const bool kQj6Reset =
    (zjhost::register_reset_hook("cam objects qj6", [] { st() = Qj6State{}; }), true);

tag_t tag_of(const Orv::PARAM* object) { return object != nullptr ? object->GetTag() : NULL_TAG; }
// A null object reads as 0, so the comparisons with 1 and 2 below come out false for it.
int int_of(const Orv::PARAM* object, int index) { return object != nullptr ? object->AskInt(index) : 0; }

}  // namespace

namespace zjhost::cam {
// A second call for the same group replaces the link. A null task stays in the map as NULL_TAG;
// the entry is not erased.
void set_task_object(const Orv::PARAM* group, Orv::PARAM* task) { st().task_objects[tag_of(group)] = tag_of(task); }
}  // namespace zjhost::cam

logical PMOP_is_2d_single_profile(const Orv::PARAM* operation) {
  // The test is for the presence of a value, not for its truth: a supplied 0 also ends the call,
  // and gives false.
  if (auto s = zjhost::enter("PMOP_is_2d_single_profile", tag_of(operation))) return *s != 0;
  return int_of(operation, zjhost::cam::kProfileKindIndex) == 1;
}

logical PMOP_is_3d_curve_profile(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("PMOP_is_3d_curve_profile", tag_of(operation))) return *s != 0;
  return int_of(operation, zjhost::cam::kProfileKindIndex) == 2;
}

int SCOPR_ask_method(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("SCOPR_ask_method", tag_of(operation))) return *s;
  return int_of(operation, 373);
}

int SCOPR_ask_dpm_type(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("SCOPR_ask_dpm_type", tag_of(operation))) return *s;
  return int_of(operation, 291);
}

void NCGEOM_delete_geom_of_type_no_update(Orv::PARAM* operation, int index) {
  zjhost::enter_j("NCGEOM_delete_geom_of_type_no_update", tag_of(operation), index);
}

tag_t NCGEOM_create_geom_tag_of_type(int type) {
  if (zjhost::enter_j("NCGEOM_create_geom_tag_of_type", type)) return NULL_TAG;
  // The entity is made in the work part, so without one nothing is created.
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG) return NULL_TAG;
  return zjhost::rm::create_entity(zjhost::rm_part_of(part), 111, type);
}

int OPR_ask_path_state(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("OPR_ask_path_state", tag_of(operation))) return *s;
  return int_of(operation, zjhost::cam::kPathStateIndex);
}

logical OPR_is_path_imported(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("OPR_is_path_imported", tag_of(operation))) return *s != 0;
  return int_of(operation, zjhost::cam::kPathImportedIndex) != 0;
}

logical OPR_test_path(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("OPR_test_path", tag_of(operation))) return *s != 0;
  return int_of(operation, zjhost::cam::kPathTestIndex) != 0;
}

void OPR_refresh_path(Orv::PARAM* operation) { zjhost::enter_j("OPR_refresh_path", tag_of(operation)); }

void PARAM_set_time(Orv::PARAM* object, int index, const CLOCK_decoded_time_s* time) {
  if (zjhost::enter("PARAM_set_time", tag_of(object), index)) return;
  if (object == nullptr || time == nullptr) return;
  // This order is the stored format: the year is element 0 and the second is element 5. Readers of
  // the list depend on it.
  const int values[6] = {time->year, time->month, time->day, time->hour, time->minute, time->second};
  object->SetIntList(index, 6, values);
}

Orv::PARAM* NCTASK_ask_task_object(const Orv::PARAM* group) {
  if (zjhost::enter("NCTASK_ask_task_object", tag_of(group))) return nullptr;
  // Uses find because operator[] would insert an entry for each group merely asked about.
  const auto it = st().task_objects.find(tag_of(group));
  if (it == st().task_objects.end()) return nullptr;
  return dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(it->second));
}

logical CCD_ask_lock_path_of_old_parts() {
  if (auto s = zjhost::enter("CCD_ask_lock_path_of_old_parts")) return *s != 0;
  return st().lock_path;
}

void MACH_ask_username(char name[MACH_USERNAME_SIZE]) {
  if (name == nullptr) return;
  // Emptied before the enter call, so an early return still leaves a terminated string.
  name[0] = '\0';
  if (zjhost::enter("MACH_ask_username")) return;
  const std::string& user = st().username;
  // One byte is kept for the terminator. The default "zjuser" copies 6 bytes and ends at name[6];
  // a longer name is cut to MACH_USERNAME_SIZE - 1 characters.
  const std::size_t n = std::min<std::size_t>(user.size(), MACH_USERNAME_SIZE - 1);
  std::memcpy(name, user.data(), n);
  name[n] = '\0';
}

void ENV_ask_version(ENV_version_s* record) {
  if (record == nullptr) return;
  std::memset(record->bytes, 0, sizeof record->bytes);
  if (zjhost::enter("ENV_ask_version")) return;
  // A record that was set replaces the composed one entirely. If it is shorter than the buffer,
  // the zeros written above remain behind it.
  if (!st().version_record.empty()) {
    const std::size_t n = std::min(st().version_record.size(), sizeof record->bytes);
    std::memcpy(record->bytes, st().version_record.data(), n);
    return;
  }
  std::memcpy(record->bytes, "ZJ", 2);
  const char* text = ENV_ask_version();
  // The copy stops one byte short of the end, so the last zero from the memset terminates even a
  // text that is cut.
  if (text != nullptr)
    std::strncpy(record->bytes + ENV_VERSION_TEXT_OFFSET, text, sizeof record->bytes - ENV_VERSION_TEXT_OFFSET - 1);
}

namespace zjhost {
void set_lock_path_of_old_parts(bool lock) { st().lock_path = lock; }
void set_username(const std::string& name) { st().username = name; }
void set_version_record(const std::vector<char>& bytes) { st().version_record = bytes; }
}  // namespace zjhost
