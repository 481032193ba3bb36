// Motion and CAE applications of the host stand-in.
#include "system/hand_out.h"
#include "zjhost/motion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "zjhost/expressions.h"
#include "zjhost/modeling.h"
#include "zjhost/rm.h"

#include "zjhost/part.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

// ===========================================================================
// CAE migrators and the QJ4 simulation step
// ===========================================================================
namespace {

// What the CAE functions share: the setters in zjhost::motion and KMC_set_post_convert_flag fill
// it, and the migrator factory and the queries read it. reset_cae puts back all of it but the live
// count.
struct CaeStore {
  // reset_cae writes the same 48 again, so a change of this default has to be made in both places.
  int current_version = 48;
  // Versions for which CreateMigrator answers nullptr instead of making a migrator.
  std::unordered_set<int> null_versions;
  // Raised by the constructor of PartMigrator and lowered by its destructor, so it is the number
  // of migrators not yet deleted.
  int live = 0;
  std::unordered_set<tag_t> qj4_motion_parts;
  bool post_convert = false;
};

// The store is built on the first call and never deleted. So it can be used from initialisers that
// run before main, in whatever order, and a migrator destroyed while the program ends can still
// lower the count.
CaeStore& cae() {
  static CaeStore* s = new CaeStore;
  return *s;
}

void reset_cae() {
  CaeStore& s = cae();
  s.current_version = 48;
  s.null_versions.clear();
  s.qj4_motion_parts.clear();
  s.post_convert = false;
  // Live migrators are the caller's; the count is left as it is so a leak shows.
}

// The comma expression runs the registration while static objects are initialised and then yields
// true. The constant exists for that side effect alone, hence maybe_unused.
[[maybe_unused]] const bool kCaeRegistered = (zjhost::register_reset_hook("motion.cae", &reset_cae), true);

}  // namespace

namespace CaeFem {

PartMigrator::PartMigrator(int version, tag_t part) : version_(version), part_(part) { ++cae().live; }
PartMigrator::~PartMigrator() { --cae().live; }

void PartMigrator::DoIt() { zjhost::enter_j("CaeFem::PartMigrator::DoIt", version_, part_); }

int MigratorFactory::AskCurrentVersion() {
  // A value held by the result of enter replaces the normal answer: it is returned as it is and
  // the stored version is not looked at. The same pattern opens most functions below.
  if (auto st = zjhost::enter("CaeFem::MigratorFactory::AskCurrentVersion")) return *st;
  return cae().current_version;
}

// Returns a new migrator that the caller owns and has to delete, which also brings the live count
// down again. There are two ways to get nullptr: enter_j holds a value, or the version was named
// through set_null_migrator.
PartMigrator* MigratorFactory::CreateMigrator(int version, tag_t part) {
  if (zjhost::enter_j("CaeFem::MigratorFactory::CreateMigrator", version, part)) return nullptr;
  if (cae().null_versions.count(version) != 0) return nullptr;
  return new PartMigrator(version, part);
}

}  // namespace CaeFem

void RS_part_convert(int version) { zjhost::enter_j("RS_part_convert", version); }

void SFEM_convert_qj4(bool* flag) {
  // Leaving here does not touch *flag, so the caller keeps whatever it had put there before the
  // call.
  if (zjhost::enter_j("SFEM_convert_qj4")) return;
  if (flag == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFEM_convert_qj4: null flag");
    return;
  }
  *flag = zjhost::answers().pop_int("SFEM_convert_qj4", 0) != 0;
}

// A part answers true only after set_qj4_motion_part turned it on; a part never mentioned, or one
// turned off again, answers false.
logical SFEM_CONV_QJ4_UTILS_is_motion_part(tag_t part) {
  if (auto st = zjhost::enter("SFEM_CONV_QJ4_UTILS_is_motion_part", part)) return *st != 0;
  return cae().qj4_motion_parts.count(part) != 0;
}

namespace zjhost::motion {
void set_current_migrator_version(int version) { cae().current_version = version; }
void set_null_migrator(int version) { cae().null_versions.insert(version); }
int live_migrators() { return cae().live; }
// Turning a part on twice or turning off a part that is not in the set changes nothing, since the
// store is a set of tags.
void set_qj4_motion_part(tag_t part, bool on) {
  if (on)
    cae().qj4_motion_parts.insert(part);
  else
    cae().qj4_motion_parts.erase(part);
}
// Gives what KMC_set_post_convert_flag last stored, and false again after a reset.
bool post_convert_flag() { return cae().post_convert; }
}  // namespace zjhost::motion

// ===========================================================================
// Release converters of the motion application (recorded calls)
// ===========================================================================
void KMC_convert_create_main(tag_t part, bool flag) { zjhost::enter_j("KMC_convert_create_main", part, flag); }
void KMC_convert_motion_main_QJ5(tag_t part) { zjhost::enter_j("KMC_convert_motion_main_QJ5", part); }

// Defines a function without arguments that passes its own name to enter_j and ignores the result.
// The name is made from the macro argument by #name, so the function and the text it reports
// cannot drift apart.
#define ZJ_RECORDED(name) \
  void name() { zjhost::enter_j(#name); }
ZJ_RECORDED(KMC_convert_motion_preferences)
ZJ_RECORDED(KMC_convert_marker_objects)
ZJ_RECORDED(KMC_convert_packaging_objects)
ZJ_RECORDED(KMC_convert_motion_objects_for_grouping)
ZJ_RECORDED(KMC_convert_function_objects)
ZJ_RECORDED(KMC_convert_motion_driver_objects)
ZJ_RECORDED(KMC_convert_3d_contact_friction_option)
ZJ_RECORDED(KMC_convert_old_contacts)
ZJ_RECORDED(KMC_convert_damper_objects)
ZJ_RECORDED(KMC_convert_spring_objects)
ZJ_RECORDED(KMC_convert_link_objects)
ZJ_RECORDED(KMC_convert_name_component_part)
ZJ_RECORDED(KMC_convert_motion_preferences_QJ5)
ZJ_RECORDED(KMC_convert_marker_objects_QJ5)
ZJ_RECORDED(KMC_convert_fixed_joint_objects)
ZJ_RECORDED(KMC_convert_joint_objects_QJ5)
ZJ_RECORDED(KMC_convert_link_objects_QJ5)
ZJ_RECORDED(KMC_convert_function_objects_QJ5)
ZJ_RECORDED(KMC_convert_3d_contact_objects_QJ5)
ZJ_RECORDED(KMC_convert_2d_contact_objects_QJ5)
ZJ_RECORDED(KMC_convert_interference_objects_QJ5)
ZJ_RECORDED(KMC_convert_marker_QJ6)
ZJ_RECORDED(KMC_convert_scalar_force_QJ6)
ZJ_RECORDED(KMC_convert_scalar_torque_QJ6)
ZJ_RECORDED(KMC_convert_vector_force_QJ6)
ZJ_RECORDED(KMC_convert_vector_torque_QJ6)
ZJ_RECORDED(KMC_convert_spring_QJ6)
ZJ_RECORDED(KMC_convert_damper_QJ6)
ZJ_RECORDED(KMC_convert_bushing_QJ6)
ZJ_RECORDED(KMC_convert_solution_QJ6)
ZJ_RECORDED(KMC_convert_joint_QJ6)
ZJ_RECORDED(KMC_convert_driver_QJ6)
ZJ_RECORDED(KMC_convert_3d_contact_objects_QJ6)
ZJ_RECORDED(KMC_convert_3d_contact_objects_QJ7)
ZJ_RECORDED(KMC_convert_motion_objects_QJ75)
#undef ZJ_RECORDED

void KMC_set_post_convert_flag(bool on) {
  // When enter_j holds a value the flag keeps its former state, so such a call has no effect on
  // post_convert_flag.
  if (zjhost::enter_j("KMC_set_post_convert_flag", on)) return;
  cae().post_convert = on;
}

// ===========================================================================
// Motion objects of old records
// ===========================================================================
Orv::OM::ClassId KMC_motion_curveClassId = zjhost::register_host_class("KMC_motion_curve", "Orv::OM::TaggedObject");
Orv::OM::ClassId KMC_link_init_velClassId = zjhost::register_host_class("KMC_link_init_vel", "Orv::OM::TaggedObject");

namespace {

// All state of the motion objects, keyed by tag. The reset hook replaces the whole store with a
// new one, so a member added here is reset without further code, but it is lost on saving unless
// one of the write and read pairs below handles it.
struct MotionStore {
  // What the setters left on links, joints, forces and other objects. An entry comes into being
  // with the first setter that reaches state(), so a missing entry means that none did.
  std::unordered_map<tag_t, zjhost::motion::ObjectState> objects;
  // Blocks handed out as raw pointers by KMC_ask_object_storage. The store keeps ownership; growth
  // of the map does not move a block, but a reset or read_storage for the same object frees it.
  std::unordered_map<tag_t, std::unique_ptr<unsigned char[]>> storage;
  std::unordered_map<tag_t, zjhost::motion::Function> functions;
  // Tags in order of creation, kept beside the map because an unordered map does not remember it;
  // functions() returns this list.
  std::vector<tag_t> function_order;
  std::unordered_map<tag_t, KMC_connecting_object_data_t> connecting;
  std::unordered_map<tag_t, KMC_contact_data_t> contacts;
  // The flag that KMC_link_ask_flag answers. It is separate from ObjectState::link_flag, because
  // set_link_flag can give a link a flag without leaving a trace of a setter call.
  std::unordered_map<tag_t, bool> link_flags;
  tag_t mechanism = NULL_TAG;
  std::unordered_map<tag_t, std::vector<tag_t>> joint_smart_objects;
  std::unordered_map<tag_t, tag_t> component_geometry;
  std::unordered_map<tag_t, tag_t> link_of_geometry;
};

MotionStore& motion() {
  static auto* s = new MotionStore;
  return *s;
}

// Makes a default entry when the object has none. Code that merely asks should use find, as
// object_state and KMC_connecting_object_exists do, or a question would turn into saved state.
zjhost::motion::ObjectState& state(tag_t object) { return motion().objects[object]; }

// Builds the object in the memory passed in and allocates nothing itself, so the block must be
// large enough for the class; its size is given with the registration below. Null memory gives
// null.
Orv::OM::Object* create_curve(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) KMC_motion_curve;
}
Orv::OM::Object* create_velocity(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) KMC_link_init_vel;
}

// Called more than once for the same name: at load, on the first creation and again in
// read_connecting, which compares the result with the class of an object. It therefore has to give
// the same id for the same name.
Orv::OM::ClassId simple_class(const char* name) { return zjhost::register_host_class(name, "Orv::OM::TaggedObject"); }
// Known from the load on, so that a part in the text form holding such objects reads back.
[[maybe_unused]] const bool kClassesKnown = (simple_class("KMC_function"), simple_class("KMC_connecting_object"), true);

// Must stay below the two class ids it uses: variables at namespace scope with run-time
// initialisers are initialised in the order of their definition within a source file, so further
// up the ids would not be set yet.
[[maybe_unused]] const bool kMotionRegistered =
    (zjhost::register_reset_hook("motion.objects", [] { motion() = MotionStore(); }),
     zjhost::set_host_class_constructor(KMC_motion_curveClassId, &create_curve, sizeof(KMC_motion_curve)),
     zjhost::set_host_class_constructor(KMC_link_init_velClassId, &create_velocity, sizeof(KMC_link_init_vel)),
     true);

// Shows a value of a made object in its attributes (the text form writes them).
void show(tag_t object, const char* cls, const char* member, Orv::OM::AttributeValue value) {
  // read_connecting looks up its attributes by the same class and member names, so a name changed
  // at a caller of show must be changed there as well.
  zjhost::set_object_attribute(object, zjhost::attribute_id(cls, member, true).id, std::move(value));
}

// Reports a misuse and returns false when the tag is null or names no object. The setters test it
// after enter, joined by ||, so a call that enter already ended is not reported for its tag.
bool need_object(const char* fn, tag_t tag) {
  if (tag != NULL_TAG && zjhost::object_of_tag(tag) != nullptr) return true;
  zjhost::misuse(zjhost::kStrictUnknownTag, "%s: tag %u names no object", fn, tag);
  return false;
}

}  // namespace

KMC_motion_curve::~KMC_motion_curve() = default;
void KMC_motion_curve::SetCurve(tag_t curve) {
  // GetTag comes first among the arguments, so that the call is told apart from the same call on
  // another curve.
  if (zjhost::enter("KMC_motion_curve::SetCurve", GetTag(), curve)) return;
  curve_ = curve;
}
void KMC_motion_curve::SetFlag(int flag) {
  if (zjhost::enter("KMC_motion_curve::SetFlag", GetTag(), flag)) return;
  flag_ = flag;
}

KMC_link_init_vel::~KMC_link_init_vel() = default;
void KMC_link_init_vel::SetTranslation(tag_t direction, double speed) {
  if (zjhost::enter("KMC_link_init_vel::SetTranslation", GetTag(), direction, speed)) return;
  direction_ = direction;
  speed_ = speed;
}
void KMC_link_init_vel::SetRotation(tag_t csys, const double w[3]) {
  // Just the frame goes to enter; the three components of w are not among its arguments.
  if (zjhost::enter("KMC_link_init_vel::SetRotation", GetTag(), csys)) return;
  csys_ = csys;
  // The size is taken from the member w_, because the parameter w is a pointer in spite of its [3]
  // and sizeof w would be the size of a pointer. The caller must supply three doubles.
  std::memcpy(w_, w, sizeof w_);
}

void KMC_init_motion_driver_data(KMC_motion_driver_data_t* data) {
  if (zjhost::enter("KMC_init_motion_driver_data")) return;
  *data = KMC_motion_driver_data_t();
}

void KMC_init_function_data(KMC_function_data_t* data) {
  if (zjhost::enter("KMC_init_function_data")) return;
  // Unlike the other init functions, which assign a fresh value to the whole structure, this one
  // empties the lines and nothing else.
  data->lines.clear();
}
void KMC_free_function_data(KMC_function_data_t* data) {
  // clear destroys the lines but keeps the vector's capacity; shrink_to_fit then asks for that
  // memory to be given back. The structure itself remains the caller's and can be filled again.
  zjhost::releasing("KMC_free_function_data", [data] {
    data->lines.clear();
    data->lines.shrink_to_fit();
  });
}

// Creates a function object, shows its text as an attribute and records it under its tag. The
// lines are copied out of data, so the caller may free its data directly afterwards.
tag_t KMC_functionFactory::object(const KMC_function_data_t* data, const TemporaryNameString& name, tag_t part) {
  if (zjhost::enter("KMC_functionFactory::object", name.str(), part)) return NULL_TAG;
  static const Orv::OM::ClassId cls = simple_class("KMC_function");
  tag_t function = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  zjhost::motion::Function f;
  f.name = name.str();
  f.lines = data->lines;
  f.part = part;
  std::string text;
  // A newline goes in front of a line once the text holds something, so the lines "a" and "b"
  // become "a\nb" without a newline at either end.
  for (const auto& l : f.lines) text += (text.empty() ? "" : "\n") + l;
  show(function, "KMC_function", "text", text);
  // The record is moved into the store here, so everything that reads f, such as the joining of
  // the lines, has to come before.
  motion().functions[function] = std::move(f);
  motion().function_order.push_back(function);
  Orv::OM::UserObjectName::Set(function, name.str());
  return function;
}

// A link without a stored flag answers false, and asking does not create an entry.
logical KMC_link_ask_flag(tag_t link) {
  if (auto st = zjhost::enter("KMC_link_ask_flag", link)) return *st != 0;
  auto it = motion().link_flags.find(link);
  return it != motion().link_flags.end() && it->second;
}
void KMC_link_set_flag(tag_t link, logical flag) {
  if (zjhost::enter("KMC_link_set_flag", link, flag) || !need_object("KMC_link_set_flag", link)) return;
  // The flag is stored twice on purpose: in the object's state, where flag_set tells a false that
  // was set from one never set, and in link_flags, which is the one KMC_link_ask_flag reads.
  state(link).flag_set = true;
  state(link).link_flag = flag;
  motion().link_flags[link] = flag;
}
void KMC_link_set_initial_velocity(tag_t link, tag_t velocity) {
  if (zjhost::enter("KMC_link_set_initial_velocity", link, velocity) ||
      !need_object("KMC_link_set_initial_velocity", link))
    return;
  state(link).initial_velocity = velocity;
}
// Keeps a copy of the driver data, so later changes to the caller's structure do not reach the
// joint. data is read without a test and must not be null.
void KMC_joint_set_driver(tag_t joint, const KMC_motion_driver_data_t* data) {
  if (zjhost::enter("KMC_joint_set_driver", joint) || !need_object("KMC_joint_set_driver", joint)) return;
  state(joint).has_driver = true;
  state(joint).driver = *data;
}
void KMC_joint_set_curve(tag_t joint, tag_t motion_curve) {
  if (zjhost::enter("KMC_joint_set_curve", joint, motion_curve) || !need_object("KMC_joint_set_curve", joint)) return;
  // Kept apart from the two curve slots that KMC_object_set_curve fills; neither setter changes
  // what the other one stored.
  state(joint).joint_curve = motion_curve;
}
void KMC_object_set_curve(tag_t object, int slot, tag_t motion_curve) {
  if (zjhost::enter("KMC_object_set_curve", object, slot, motion_curve) ||
      !need_object("KMC_object_set_curve", object))
    return;
  // Slots count from 1 for the caller and from 0 in the array: slot 2 goes to curves[1], while 0
  // and 3 are reported as misuse and store nothing.
  if (slot < 1 || slot > 2) {
    zjhost::misuse(zjhost::kStrictBadArgument, "KMC_object_set_curve: slot %d", slot);
    return;
  }
  state(object).curves[slot - 1] = motion_curve;
}
void KMC_force_set_function(tag_t force, int slot, tag_t function) {
  if (zjhost::enter("KMC_force_set_function", force, slot, function) ||
      !need_object("KMC_force_set_function", force))
    return;
  // Three slots here, also counted from 1: slot 3 goes to force_functions[2]. The array sizes 2
  // and 3 are repeated in write_object and read_object.
  if (slot < 1 || slot > 3) {
    zjhost::misuse(zjhost::kStrictBadArgument, "KMC_force_set_function: slot %d", slot);
    return;
  }
  state(force).force_functions[slot - 1] = function;
}
void KMC_object_set_function(tag_t object, tag_t function) {
  if (zjhost::enter("KMC_object_set_function", object, function) || !need_object("KMC_object_set_function", object))
    return;
  // A single function beside the three force slots; an object may hold both, and they are saved
  // under different keys.
  state(object).function = function;
}

// Gives the byte block of a type-85 entity, and nullptr for other tags. The block is made on the
// first request and the same pointer comes back later. The caller writes straight into it and must
// not free it.
unsigned char* KMC_ask_object_storage(tag_t object) {
  if (zjhost::enter("KMC_ask_object_storage", object)) return nullptr;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(object);
  if (e == nullptr || e->type() != RM_TYPE_85) return nullptr;
  auto& bytes = motion().storage[object];
  if (!bytes) {
    bytes.reset(new unsigned char[KMC_OBJECT_STORAGE_BYTES]);
    // new leaves these bytes undetermined. write_storage reads fixed places in the block and takes
    // zeros to mean that nothing was set, so the block has to start out zeroed.
    std::memset(bytes.get(), 0, KMC_OBJECT_STORAGE_BYTES);
  }
  return bytes.get();
}

// Tells whether the object has a connecting object attached as its packaging data, not whether the
// tag itself names a connecting object.
logical KMC_connecting_object_exists(tag_t object) {
  if (auto st = zjhost::enter("KMC_connecting_object_exists", object)) return *st != 0;
  auto it = motion().objects.find(object);
  return it != motion().objects.end() && it->second.packaging != NULL_TAG;
}
void KMC_connecting_object_init_object_data(KMC_connecting_object_data_t* data) {
  if (zjhost::enter("KMC_connecting_object_init_object_data")) return;
  *data = KMC_connecting_object_data_t();
}
// Makes the object and keeps the data in two forms: the whole structure in the store, and the two
// links as attributes as well. Since the attributes carry the links, write_connecting needs to
// save no more than the type.
tag_t KMC_connecting_object_create_object(const KMC_connecting_object_data_t* data) {
  if (zjhost::enter("KMC_connecting_object_create_object", data->type, data->link1, data->link2)) return NULL_TAG;
  static const Orv::OM::ClassId cls = simple_class("KMC_connecting_object");
  tag_t co = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  motion().connecting[co] = *data;
  show(co, "KMC_connecting_object", "link1", data->link1);
  show(co, "KMC_connecting_object", "link2", data->link2);
  return co;
}
void KMP_set_packaging_data_object(tag_t object, tag_t connecting_object) {
  if (zjhost::enter("KMP_set_packaging_data_object", object, connecting_object) ||
      !need_object("KMP_set_packaging_data_object", object))
    return;
  // From now on KMC_connecting_object_exists answers true for the object; storing NULL_TAG makes
  // it answer false again.
  state(object).packaging = connecting_object;
}
void KMC__convert_contact_method() { zjhost::enter_j("KMC__convert_contact_method"); }
// The mechanism is whatever set_current_mech stored last, and NULL_TAG before that or after a
// reset.
tag_t KMC_get_current_mech_tag() {
  if (zjhost::enter("KMC_get_current_mech_tag")) return NULL_TAG;
  return motion().mechanism;
}

void KMC_init_contact_data(KMC_contact_data_t* data) {
  if (zjhost::enter("KMC_init_contact_data")) return;
  *data = KMC_contact_data_t();
}
// Creates a type-176 entity in the record part that belongs to the work part and stores a copy of
// the data under its tag. A work part has to be set first; without one the call reports misuse and
// creates nothing.
tag_t KMC_create_contact(const KMC_contact_data_t* data) {
  if (zjhost::enter("KMC_create_contact", data->geometry[0], data->geometry[1], data->name)) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "KMC_create_contact: no work part");
    return NULL_TAG;
  }
  tag_t contact = zjhost::rm::create_entity(rm_part, RM_TYPE_176, 0);
  motion().contacts[contact] = *data;
  // A contact without a name in its data leaves the entity's own name alone. write_contact then
  // compares the two names and saves the one from the data if they differ.
  if (!data->name.empty()) Orv::OM::UserObjectName::Set(contact, data->name);
  return contact;
}
tag_t KMC_get_contact_geometry(tag_t contact, int which) {
  if (zjhost::enter("KMC_get_contact_geometry", contact, which)) return NULL_TAG;
  auto it = motion().contacts.find(contact);
  // which counts from 0, so 0 and 1 are the valid values, unlike the slots of the setters above,
  // which begin at 1. A wrong index and an unknown contact both give NULL_TAG without a misuse
  // report.
  if (it == motion().contacts.end() || which < 0 || which > 1) return NULL_TAG;
  return it->second.geometry[which];
}
void KMC_ask_exp_tag_string(tag_t scalar, char text[KMC_EXP_STRING_SIZE]) {
  // Ended first, so that the early returns below leave the caller an empty string and not whatever
  // the buffer held.
  text[0] = '\0';
  if (zjhost::enter("KMC_ask_exp_tag_string", scalar)) return;
  double value = 0.0;
  if (!zjhost::expr::scalar_value(scalar, &value)) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "KMC_ask_exp_tag_string: tag %u is no scalar", scalar);
    return;
  }
  // Prints up to 15 significant digits without trailing zeros, so 25.4 gives "25.4" and 10.0 gives
  // "10". snprintf cuts the text at the buffer size and still ends it; the caller's buffer must
  // have KMC_EXP_STRING_SIZE characters.
  std::snprintf(text, KMC_EXP_STRING_SIZE, "%.15g", value);
}
void KMC_get_smart_objs_of_joint(tag_t object, int* count, tag_t** smart_objects) {
  *count = 0;
  *smart_objects = nullptr;
  // Count and pointer were cleared before this point, so an early return leaves an empty result
  // rather than unset variables.
  if (zjhost::enter("KMC_get_smart_objs_of_joint", object)) return;
  auto it = motion().joint_smart_objects.find(object);
  // An object with an empty list looks to the caller exactly like an unknown object: count 0 and a
  // null pointer.
  if (it == motion().joint_smart_objects.end() || it->second.empty()) return;
  // A copy of the list is handed out, so what the caller does with its array does not reach the
  // stored one.
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, smart_objects);
}
// Component to geometry here, geometry to link in KMC__get_link_from_geom: the result of one can
// be the key of the other. The two tables are filled by separate setters, so a known geometry may
// still have no link.
tag_t KMC_ask_link_geom_in_component(tag_t component) {
  if (zjhost::enter("KMC_ask_link_geom_in_component", component)) return NULL_TAG;
  auto it = motion().component_geometry.find(component);
  return it == motion().component_geometry.end() ? NULL_TAG : it->second;
}
tag_t KMC__get_link_from_geom(tag_t geometry) {
  if (zjhost::enter("KMC__get_link_from_geom", geometry)) return NULL_TAG;
  auto it = motion().link_of_geometry.find(geometry);
  return it == motion().link_of_geometry.end() ? NULL_TAG : it->second;
}

namespace zjhost::motion {

// The leading :: is needed in this namespace, where plain motion names the namespace and not the
// store function. The pointer is null for an object without state and is good until the next
// reset.
const ObjectState* object_state(tag_t object) {
  auto it = ::motion().objects.find(object);
  return it == ::motion().objects.end() ? nullptr : &it->second;
}
const Function* find_function(tag_t function) {
  auto it = ::motion().functions.find(function);
  return it == ::motion().functions.end() ? nullptr : &it->second;
}
// Returns a copy, so functions created while a caller walks the list do not disturb the walk.
std::vector<tag_t> functions() { return ::motion().function_order; }
const KMC_connecting_object_data_t* connecting_object(tag_t connecting_object) {
  auto it = ::motion().connecting.find(connecting_object);
  return it == ::motion().connecting.end() ? nullptr : &it->second;
}
const KMC_contact_data_t* contact(tag_t contact) {
  auto it = ::motion().contacts.find(contact);
  return it == ::motion().contacts.end() ? nullptr : &it->second;
}
// Changes the answer of KMC_link_ask_flag without marking the object as set by a setter;
// write_object saves such a flag as link_flag.
void set_link_flag(tag_t link, bool flag) { ::motion().link_flags[link] = flag; }
void set_current_mech(tag_t mechanism) { ::motion().mechanism = mechanism; }
// Makes an entry with default data when the contact has none, so a geometry can be given for a tag
// that KMC_create_contact did not make.
void set_contact_geometry(tag_t contact, tag_t first, tag_t second) {
  auto& c = ::motion().contacts[contact];
  c.geometry[0] = first;
  c.geometry[1] = second;
}
void set_joint_smart_objects(tag_t object, std::vector<tag_t> smart_objects) {
  ::motion().joint_smart_objects[object] = std::move(smart_objects);
}
void set_link_geom_in_component(tag_t component, tag_t geometry) { ::motion().component_geometry[component] = geometry; }
void set_link_of_geom(tag_t geometry, tag_t link) { ::motion().link_of_geometry[geometry] = link; }
// Stores the same value as KMP_set_packaging_data_object, but goes through neither enter nor the
// test that the object exists.
void set_packaging(tag_t object, tag_t connecting_object) { state(object).packaging = connecting_object; }

}  // namespace zjhost::motion

// ---------------------------------------------------------------------------
// What motion objects keep beside the part, written with it
// ---------------------------------------------------------------------------
namespace {

using zjhost::saved::json;
namespace saved = zjhost::saved;

// An object of the members given as key, value, key, value...: room for them all is
// made first, then each is put in. (A value made from a list of pairs drops each pair
// as it goes, and the members' map copies and drops its values when it grows; the
// JSON library takes storage to drop a value that holds others, in a destructor,
// where a refusal cannot be passed on.)
void put_members(json&) {}
// Takes one key and value off the front and calls itself with the rest, until the empty overload
// above ends the recursion. Members are therefore put in from left to right.
template <class Key, class Value, class... Rest>
void put_members(json& out, Key&& key, Value&& value, Rest&&... rest) {
  out[std::forward<Key>(key)] = json(std::forward<Value>(value));
  put_members(out, std::forward<Rest>(rest)...);
}
template <class... KeysAndValues>
json object_of(KeysAndValues&&... members) {
  static_assert(sizeof...(members) % 2 == 0, "a key and a value for each member");
  json out = json::object();
  // Two arguments make one member: a call with "curve", a link, "flag" and a number has four
  // arguments and gets room for two members.
  out.get_ref<json::object_t&>().reserve(sizeof...(members) / 2);
  put_members(out, std::forward<KeysAndValues>(members)...);
  return out;
}

// Byte offsets in the block from KMC_ask_object_storage: doubles at 80 and 88, ints at 304, 308
// and 312. The last int ends at byte 316 with four-byte ints, so the block must be at least that
// long. Reordering an array changes the meaning of saved values.
constexpr std::size_t kStorageReals[2] = {80, 88};
constexpr std::size_t kStorageInts[3] = {304, 308, 312};

// Lets write_object leave out an array in which all tags are NULL_TAG.
bool any_link(const tag_t* tags, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (tags[i] != NULL_TAG) return true;
  return false;
}
// Writes empty entries too, because the position in the list is the slot: a curve in slot 2 alone
// must still come back as the second entry.
json links(const tag_t* tags, std::size_t n, const saved::Codec& c) {
  json out = json::array();
  for (std::size_t i = 0; i < n; ++i) out.push_back(c.link(tags[i]));
  return out;
}
void read_links(const json& v, tag_t* tags, std::size_t n, const std::string& what, const saved::Codec& c) {
  // The loop below reads n entries without a further test, so it relies on as_list for the length.
  const json& list = saved::as_list(v, n, what);
  for (std::size_t i = 0; i < n; ++i) tags[i] = c.tag(list[i]);
}
json texts(const std::string* s, std::size_t n, const saved::Codec& c) {
  json out = json::array();
  for (std::size_t i = 0; i < n; ++i) out.push_back(c.text(s[i]));
  return out;
}
void read_texts(const json& v, std::string* s, std::size_t n, const std::string& what, const saved::Codec& c) {
  const json& list = saved::as_list(v, n, what);
  for (std::size_t i = 0; i < n; ++i) s[i] = c.text(list[i]);
}
std::string object_name(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// What the setters by role left on a link, joint, force or other motion object, and
// the flag a link holds (the one KMC_link_ask_flag answers, when the setter did not
// leave it).
json write_object(tag_t t, const saved::Codec& c) {
  // Looks both tables up with find, so that saving does not create entries. An object known to
  // neither gives a null value, which stands for nothing to save.
  auto it = motion().objects.find(t);
  auto flag = motion().link_flags.find(t);
  if (it == motion().objects.end() && flag == motion().link_flags.end()) return nullptr;
  json j = json::object();
  if (it != motion().objects.end()) {
    const zjhost::motion::ObjectState& s = it->second;
    // Saved whenever the setter was called, even for false, so that a false that was set stays
    // different from no flag at all.
    if (s.flag_set) j["flag"] = s.link_flag;
    if (s.initial_velocity != NULL_TAG) j["initial_velocity"] = c.link(s.initial_velocity);
    if (s.has_driver)
      j["driver"] = object_of("kind", s.driver.kind, "function", c.link(s.driver.function), "values",
                              std::vector<double>(s.driver.values, s.driver.values + 4));
    if (s.joint_curve != NULL_TAG) j["joint_curve"] = c.link(s.joint_curve);
    if (any_link(s.curves, 2)) j["curves"] = links(s.curves, 2, c);
    if (any_link(s.force_functions, 3)) j["force_functions"] = links(s.force_functions, 3, c);
    if (s.function != NULL_TAG) j["function"] = c.link(s.function);
    if (s.packaging != NULL_TAG) j["packaging"] = c.link(s.packaging);
  }
  // Written only if it adds something: the link has no state, its setter never set the flag, or
  // the two flags differ. After KMC_link_set_flag with true and then set_link_flag with false, the
  // result holds flag true and link_flag false.
  if (flag != motion().link_flags.end() &&
      (it == motion().objects.end() || !it->second.flag_set || it->second.link_flag != flag->second))
    j["link_flag"] = flag->second;
  return j;
}
void read_object(tag_t t, const json& v, const saved::Codec& c) {
  saved::as_object(v, {"flag", "initial_velocity", "driver", "joint_curve", "curves", "force_functions", "function",
                       "packaging", "link_flag"},
                   "motion_object");
  // Only the flag a link holds: nothing the setters left.
  if (!(v.size() == 1 && v.contains("link_flag"))) {
    // Filled apart and put into the store once all members were read, so a BadValue on the way
    // leaves the object's former state entry in place. An object without members still gives a
    // default entry, as it had when it was written.
    zjhost::motion::ObjectState s;
    if (v.contains("flag")) {
      s.flag_set = true;
      s.link_flag = saved::as_bool(v["flag"], "flag");
      // The setter would have filled both places, so both are filled here. A link_flag member read
      // further down may then replace this value.
      motion().link_flags[t] = s.link_flag;
    }
    if (v.contains("initial_velocity")) s.initial_velocity = c.tag(v["initial_velocity"]);
    if (v.contains("driver")) {
      const json& d = saved::as_object(v["driver"], {"kind", "function", "values"}, "driver");
      if (!d.contains("kind") || !d.contains("function") || !d.contains("values"))
        throw saved::BadValue("driver must hold kind, function and values");
      s.has_driver = true;
      s.driver.kind = saved::as_int(d["kind"], "driver kind");
      s.driver.function = c.tag(d["function"]);
      // Four values, the number write_object takes from the driver; the copy below needs the count
      // to fit the array.
      const std::vector<double> values = saved::as_reals(d["values"], 4, "driver values");
      std::copy(values.begin(), values.end(), s.driver.values);
    }
    if (v.contains("joint_curve")) s.joint_curve = c.tag(v["joint_curve"]);
    if (v.contains("curves")) read_links(v["curves"], s.curves, 2, "curves", c);
    if (v.contains("force_functions")) read_links(v["force_functions"], s.force_functions, 3, "force_functions", c);
    if (v.contains("function")) s.function = c.tag(v["function"]);
    if (v.contains("packaging")) s.packaging = c.tag(v["packaging"]);
    motion().objects[t] = s;
  }
  // Has to come after the flag member was handled: where both are present they differ, and this
  // one is what KMC_link_ask_flag answered at the time of saving.
  if (v.contains("link_flag")) motion().link_flags[t] = saved::as_bool(v["link_flag"], "link_flag");
}

// The tolerances and counts in the storage of a type-85 object; nothing while they
// are all zero, as new storage is.
json write_storage(tag_t t, const saved::Codec&) {
  auto it = motion().storage.find(t);
  if (it == motion().storage.end()) return nullptr;
  const unsigned char* bytes = it->second.get();
  std::vector<double> reals;
  std::vector<int> ints;
  bool set = false;
  for (std::size_t at : kStorageReals) {
    double d;
    // Copied bytewise rather than read through a cast pointer, because the block is a plain array
    // of bytes. read_storage writes the same way.
    std::memcpy(&d, bytes + at, sizeof d);
    reals.push_back(d);
    set = set || d != 0.0;
  }
  for (std::size_t at : kStorageInts) {
    int i;
    std::memcpy(&i, bytes + at, sizeof i);
    ints.push_back(i);
    set = set || i != 0;
  }
  // A block that was asked for but still has zeros in these five places is not saved. Nothing is
  // lost by that for them, since KMC_ask_object_storage makes a zeroed block again when next
  // asked.
  if (!set) return nullptr;
  // (Made member by member into room made first: a value made from a list of pairs
  // drops each pair as it goes, and the JSON library takes storage to drop a value
  // that holds others, where a refusal cannot be passed on.)
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(2);
  out["tolerances"] = reals;
  out["counts"] = ints;
  return out;
}
void read_storage(tag_t t, const json& v, const saved::Codec&) {
  saved::as_object(v, {"tolerances", "counts"}, "motion_storage");
  if (!v.contains("tolerances") || !v.contains("counts"))
    throw saved::BadValue("motion_storage must hold tolerances and counts");
  const std::vector<double> reals = saved::as_reals(v["tolerances"], 2, "tolerances");
  const std::vector<int> ints = saved::as_ints(v["counts"], 3, "counts");
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
  // The same condition under which KMC_ask_object_storage gives out a block, so no other entity
  // can receive storage by being read.
  if (e == nullptr || e->type() != RM_TYPE_85) throw saved::BadValue("only an entity of record type 85 has storage");
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[KMC_OBJECT_STORAGE_BYTES]);
  // Bytes outside the five saved values come back as zero, since the text holds nothing about
  // them.
  std::memset(bytes.get(), 0, KMC_OBJECT_STORAGE_BYTES);
  for (std::size_t i = 0; i < 2; ++i) std::memcpy(bytes.get() + kStorageReals[i], &reals[i], sizeof(double));
  for (std::size_t i = 0; i < 3; ++i) std::memcpy(bytes.get() + kStorageInts[i], &ints[i], sizeof(int));
  // Replaces and frees a block the object already had, so pointers obtained for it earlier must
  // not be used after this.
  motion().storage[t] = std::move(bytes);
}

// The curve and flag of a motion curve.
json write_curve(tag_t t, const saved::Codec& c) {
  const auto* m = dynamic_cast<const KMC_motion_curve*>(zjhost::object_of_tag(t));
  // The cast gives null for a tag without an object as well as for another class, and neither has
  // anything to save. A curve still at its default values is left out too.
  if (m == nullptr || (m->curve_ == NULL_TAG && m->flag_ == 0)) return nullptr;
  return object_of("curve", c.link(m->curve_), "flag", m->flag_);
}
void read_curve(tag_t t, const json& v, const saved::Codec& c) {
  auto* m = dynamic_cast<KMC_motion_curve*>(zjhost::object_of_tag(t));
  // The writer merely skips other classes, but here a value is present that has nowhere to go, so
  // the read fails.
  if (m == nullptr) throw saved::BadValue("only a KMC_motion_curve has a motion curve");
  saved::as_object(v, {"curve", "flag"}, "motion_curve");
  if (!v.contains("curve") || !v.contains("flag")) throw saved::BadValue("motion_curve must hold curve and flag");
  m->curve_ = c.tag(v["curve"]);
  m->flag_ = saved::as_int(v["flag"], "flag");
}

// The translation (direction and speed) and rotation (frame and vector) of an initial
// link velocity.
json write_velocity(tag_t t, const saved::Codec& c) {
  const auto* m = dynamic_cast<const KMC_link_init_vel*>(zjhost::object_of_tag(t));
  if (m == nullptr) return nullptr;
  const std::vector<double> w(m->w_, m->w_ + 3);
  // Nothing is written while all four values are at their defaults. One value that differs is
  // enough for all four to be written, since the reader demands every key.
  if (m->direction_ == NULL_TAG && m->speed_ == 0.0 && m->csys_ == NULL_TAG && w == std::vector<double>(3, 0.0))
    return nullptr;
  return object_of("direction", c.link(m->direction_), "speed", m->speed_, "csys", c.link(m->csys_), "w", w);
}
void read_velocity(tag_t t, const json& v, const saved::Codec& c) {
  auto* m = dynamic_cast<KMC_link_init_vel*>(zjhost::object_of_tag(t));
  if (m == nullptr) throw saved::BadValue("only a KMC_link_init_vel has an initial velocity");
  saved::as_object(v, {"direction", "speed", "csys", "w"}, "motion_initial_velocity");
  // Checked for all four keys before the object is changed, and the message names the first one
  // that is absent.
  for (const char* key : {"direction", "speed", "csys", "w"})
    if (!v.contains(key)) throw saved::BadValue(std::string("motion_initial_velocity must hold ") + key);
  m->direction_ = c.tag(v["direction"]);
  m->speed_ = saved::as_real(v["speed"], "speed");
  m->csys_ = c.tag(v["csys"]);
  const std::vector<double> w = saved::as_reals(v["w"], 3, "w");
  std::copy(w.begin(), w.end(), m->w_);
}

// The type of a connecting object; its links are its attributes.
json write_connecting(tag_t t, const saved::Codec&) {
  auto it = motion().connecting.find(t);
  // A type of 0 is written as the number 0, which differs from the null value given for an object
  // that is no connecting object.
  return it == motion().connecting.end() ? json() : json(it->second.type);
}
void read_connecting(tag_t t, const json& v, const saved::Codec&) {
  const Orv::OM::Object* o = zjhost::object_of_tag(t);
  if (o == nullptr || o->GetClassId() != simple_class("KMC_connecting_object"))
    throw saved::BadValue("only a KMC_connecting_object has a connecting type");
  KMC_connecting_object_data_t data;
  data.type = saved::as_int(v, "motion_connecting_type");
  // Takes a link back from the object's attributes, where KMC_connecting_object_create_object
  // showed it. The attributes must therefore be on the object before this member is read; an
  // absent one, or one that holds no tag, gives NULL_TAG.
  auto link = [&](const char* member) {
    auto a = o->attributes_.find(zjhost::attribute_id("KMC_connecting_object", member, true).id);
    const tag_t* l = a == o->attributes_.end() ? nullptr : std::get_if<tag_t>(&a->second);
    return l == nullptr ? NULL_TAG : *l;
  };
  data.link1 = link("link1");
  data.link2 = link("link2");
  motion().connecting[t] = data;
}

// The geometries, kinds and parameter texts of a contact; its name is the entity's
// unless it was renamed since.
json write_contact(tag_t t, const saved::Codec& c) {
  auto it = motion().contacts.find(t);
  if (it == motion().contacts.end()) return nullptr;
  const KMC_contact_data_t& d = it->second;
  json j = json::object();
  j.get_ref<json::object_t&>().reserve(5);  // (see object_of)
  j["geometry"] = links(d.geometry, 2, c);
  j["kinds"] = std::vector<int>(d.kinds, d.kinds + 3);
  j["parameters1"] = texts(d.parameters1, 5, c);
  j["parameters2"] = texts(d.parameters2, 4, c);
  // For a contact created as "C1" whose entity was later renamed "C2", "C1" is written here. When
  // the names agree the key is left out and read_contact takes the entity's name.
  if (d.name != object_name(t)) j["name"] = c.text(d.name);
  return j;
}
void read_contact(tag_t t, const json& v, const saved::Codec& c) {
  saved::as_object(v, {"geometry", "kinds", "parameters1", "parameters2", "name"}, "motion_contact");
  for (const char* key : {"geometry", "kinds", "parameters1", "parameters2"})
    if (!v.contains(key)) throw saved::BadValue(std::string("motion_contact must hold ") + key);
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
  if (e == nullptr || e->type() != RM_TYPE_176) throw saved::BadValue("a contact is an entity of record type 176");
  // Built apart and moved into the store at the end, so a value that fails to read leaves the
  // stored contact unchanged.
  KMC_contact_data_t d;
  read_links(v["geometry"], d.geometry, 2, "geometry", c);
  const std::vector<int> kinds = saved::as_ints(v["kinds"], 3, "kinds");
  std::copy(kinds.begin(), kinds.end(), d.kinds);
  read_texts(v["parameters1"], d.parameters1, 5, "parameters1", c);
  read_texts(v["parameters2"], d.parameters2, 4, "parameters2", c);
  // Without a name member the entity's name is used, so the entity must already carry its name at
  // this point.
  d.name = v.contains("name") ? c.text(v["name"]) : object_name(t);
  motion().contacts[t] = std::move(d);
}

// Joins each key to its writer and reader. The && chain stops at the first add_member that returns
// false, and the keys after it would then not be registered.
[[maybe_unused]] const bool kMotionSaved =
    saved::add_member(saved::Scope::item, {"motion_object", &write_object, &read_object}) &&
    saved::add_member(saved::Scope::item, {"motion_storage", &write_storage, &read_storage}) &&
    saved::add_member(saved::Scope::item, {"motion_curve", &write_curve, &read_curve}) &&
    saved::add_member(saved::Scope::item, {"motion_initial_velocity", &write_velocity, &read_velocity}) &&
    saved::add_member(saved::Scope::item, {"motion_connecting_type", &write_connecting, &read_connecting}) &&
    saved::add_member(saved::Scope::item, {"motion_contact", &write_contact, &read_contact});

}  // namespace

// ===========================================================================
// Knowledge language (Optimization Wizard)
// ===========================================================================
struct KBL_list_s {
  // What a KBL_list_t points to. new_list makes it and KBL_free_list_object_contents deletes it,
  // and these two keep the live count right.
  std::vector<std::string> items;
};
// A manager handle carries no more than its part; functions that receive one use it to find the
// knowledge of that part again.
struct IM_instance_manager_s {
  tag_t part = NULL_TAG;
};

namespace {

struct KnowledgePart {
  // Callers hold the address of this member, so the KnowledgePart must not move while handles are
  // in use; a reset destroys it and ends their life.
  IM_instance_manager_s manager;
  // Instance tags in order of registration, which is the order in which KBL_ask_instances_of_class
  // and instances() report them.
  std::vector<tag_t> order;
  // From the full name chain, with its closing colon, to the instance. Two instances of one name
  // both stand in order, but the later one takes the entry here.
  std::unordered_map<std::string, tag_t> by_name;
  std::unordered_map<std::string, std::vector<std::string>> lists;
  int init_status = 0;
};

struct KnowledgeStore {
  std::unordered_map<tag_t, std::unique_ptr<KnowledgePart>> parts;
  std::unordered_map<tag_t, zjhost::kbl::Instance> instances;
  int live_lists = 0;
  // Tokens for names, with token_names as the way back. The two grow together in DFK_ask_token,
  // and neither is cleared by a reset.
  std::unordered_map<std::string, int> tokens;
  std::vector<std::string> token_names;  // token - 1 -> name
  std::unordered_map<tag_t, tag_t> links;  // instance -> link
};

KnowledgeStore& knowledge() {
  static auto* s = new KnowledgeStore;
  return *s;
}

// Clears parts, instances and links together, because parts and links hold tags that are looked up
// in instances. The tokens stay, so a token obtained before a reset still stands for its name.
void reset_knowledge() {
  KnowledgeStore& s = knowledge();
  s.parts.clear();
  s.instances.clear();
  s.links.clear();
  // Lists are the callers'; the count stays so that a leak shows.
}

[[maybe_unused]] const bool kKnowledgeRegistered =
    (zjhost::register_reset_hook("motion.knowledge", &reset_knowledge), true);

// Makes the part's entry on first use and writes the part into its manager, so that a handle taken
// from it leads back here. Queries that should leave no trace use find on parts instead.
KnowledgePart& knowledge_part(tag_t part) {
  auto& p = knowledge().parts[part];
  if (!p) {
    p = std::make_unique<KnowledgePart>();
    p->manager.part = part;
  }
  return *p;
}

// The one place that makes lists and raises the count. The caller owns the result until
// KBL_free_list_object_contents.
KBL_list_t new_list(std::vector<std::string> items) {
  ++knowledge().live_lists;
  return new KBL_list_s{std::move(items)};
}

}  // namespace

logical KLINK_does_rules_exist_in_part(tag_t part) {
  if (auto st = zjhost::enter("KLINK_does_rules_exist_in_part", part)) return *st != 0;
  auto it = knowledge().parts.find(part);
  // A part may have an entry because of a list, a status or a manager request; it has rules only
  // once an instance was registered.
  return it != knowledge().parts.end() && !it->second->order.empty();
}

int KBL_init_part(int flag, tag_t part, int* status) {
  // A value from enter_j goes to both results, the status and the return value.
  if (auto st = zjhost::enter_j("KBL_init_part", flag, part)) {
    if (status != nullptr) *status = *st;
    return *st;
  }
  // Status and return value are separate here: the stored part status goes into the first alone.
  // The answer for the status is taken before the one for the return value, and not at all when
  // the caller passes no status pointer.
  const int part_status = knowledge_part(part).init_status;
  if (status != nullptr) {
    *status = static_cast<int>(zjhost::answers().pop_int("KBL_init_part status", part_status));
  }
  return static_cast<int>(zjhost::answers().pop_int("KBL_init_part", 0));
}

IM_instance_manager_t IM_ask_instance_manager(tag_t part) {
  if (zjhost::enter("IM_ask_instance_manager", part)) return nullptr;
  // The argument may be an instance instead of a part; then the manager of the instance's part is
  // returned. A tag that is no known instance is taken as the part itself and gets an entry. The
  // pointer stays the store's.
  auto it = knowledge().instances.find(part);
  return &knowledge_part(it != knowledge().instances.end() ? it->second.part : part).manager;
}

void KBL_ask_instances_of_class(IM_instance_manager_t manager, const char* class_name, KBL_list_t* list) {
  *list = nullptr;
  if (zjhost::enter("KBL_ask_instances_of_class", class_name)) return;
  if (manager == nullptr || class_name == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "KBL_ask_instances_of_class: null argument");
    return;
  }
  // Names are collected in order of registration. A class without instances still gives a list,
  // with no items in it, which the caller has to free like another.
  std::vector<std::string> names;
  for (tag_t t : knowledge_part(manager->part).order) {
    const auto& i = knowledge().instances[t];
    if (i.class_name == class_name) names.push_back(i.name);
  }
  *list = new_list(std::move(names));
}

int KBL_count_list_items(KBL_list_t list) {
  if (auto st = zjhost::enter("KBL_count_list_items")) return *st;
  return list == nullptr ? 0 : static_cast<int>(list->items.size());
}

TEXT_t KBL_ask_item_of_child_list(KBL_list_t list, int i) {
  if (zjhost::enter("KBL_ask_item_of_child_list", i)) return nullptr;
  // Items count from 1: in a list of three, 3 reads items[2], while 0 and 4 give nullptr.
  if (list == nullptr || i < 1 || i > static_cast<int>(list->items.size())) return nullptr;
  return TEXT_init_string(list->items[static_cast<std::size_t>(i - 1)].c_str());
}

// Deletes the list itself along with its items, whatever the name suggests, so the handle must not
// be used afterwards. A null list is ignored and not counted.
void KBL_free_list_object_contents(KBL_list_t list) {
  zjhost::releasing("KBL_free_list_object_contents", [list] {
    if (list == nullptr) return;
    --knowledge().live_lists;
    delete list;
  });
}

TEXT_t KBL_make_ref_chain(const char* name) {
  if (zjhost::enter("KBL_make_ref_chain", name)) return nullptr;
  // The name is turned into a text unchanged; nothing is added or split off.
  return TEXT_init_string(name);
}

tag_t KLINK_ask_object_instance(IM_instance_manager_t manager, TEXT_t chain) {
  if (zjhost::enter("KLINK_ask_object_instance", TEXT_ask_chars(chain))) return NULL_TAG;
  if (manager == nullptr) return NULL_TAG;
  const auto& by_name = knowledge_part(manager->part).by_name;
  // The whole chain has to match, closing colon included: "Root:a:" finds the rule that
  // KBL_create_child_rule made from "Root:" and "a", and "Root:a" does not.
  auto it = by_name.find(TEXT_ask_chars(chain));
  return it == by_name.end() ? NULL_TAG : it->second;
}

TEXT_t KBL_ask_param_formula(tag_t instance, const char* parameter) {
  if (zjhost::enter("KBL_ask_param_formula", instance, parameter)) return nullptr;
  auto it = knowledge().instances.find(instance);
  if (it == knowledge().instances.end() || parameter == nullptr) return nullptr;
  // The first formula of that name wins, and its text is returned raw, so a string value still has
  // its quotes. KBL_ask_value_of_rule is the function that takes them off.
  for (const auto& f : it->second.formulas)
    if (f.first == parameter) return TEXT_init_string(f.second.c_str());
  return nullptr;
}

void KBL_ask_list_of_instance(IM_instance_manager_t manager, TEXT_t list_name, KBL_list_t* list) {
  *list = nullptr;
  if (zjhost::enter("KBL_ask_list_of_instance", TEXT_ask_chars(list_name))) return;
  if (manager == nullptr) return;
  const auto& lists = knowledge_part(manager->part).lists;
  auto it = lists.find(TEXT_ask_chars(list_name));
  // A list that was set but has no items gives an empty list to be freed, whereas an unknown name
  // leaves the caller with nullptr.
  if (it != lists.end()) *list = new_list(it->second);
}

int KBL_create_child_rule(tag_t part, const char* parent, const char* name, const char* class_name, int count,
                          const char* const* parameters, const char* const* values, TEXT_t* message) {
  if (message != nullptr) *message = nullptr;
  if (auto st = zjhost::enter_j("KBL_create_child_rule", part, parent, name, class_name, count)) {
    if (message != nullptr) *message = TEXT_init_string("rule not created");
    return *st;
  }
  // With a count of 0 both arrays may be null; above 0 each of them must supply count strings.
  if (parent == nullptr || name == nullptr || class_name == nullptr || count < 0 ||
      (count > 0 && (parameters == nullptr || values == nullptr))) {
    zjhost::misuse(zjhost::kStrictBadArgument, "KBL_create_child_rule: bad arguments");
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> formulas;
  for (int i = 0; i < count; ++i) formulas.emplace_back(parameters[i], values[i]);
  // The parent chain must bring its own closing colon: "Root:" and "a" give "Root:a:". The parent
  // is not looked up, so it need not exist as an instance.
  zjhost::kbl::add_instance(part, std::string(parent) + name + ":", class_name, std::move(formulas));
  if (message != nullptr) *message = TEXT_init_string("");
  return 0;
}

namespace {
// Counts instance values not yet deleted. The functions that make a value raise it next to the
// new, and the base class destructor lowers it, so a further place that makes values has to raise
// it too.
int live_value_count = 0;
// Tokens begin at 1, so token 1 reads names[0]. A token never given out, 0 included, gives an
// empty name.
std::string rule_name(int token) {
  const auto& names = knowledge().token_names;
  return token >= 1 && token <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(token - 1)] : "";
}
zjhost::kbl::Instance* instance_of(tag_t tag) {
  auto it = knowledge().instances.find(tag);
  return it == knowledge().instances.end() ? nullptr : &it->second;
}
// "Root:a:b:" -> ("Root:a:", "b"); empty parts for a chain without a name.
std::pair<std::string, std::string> split_chain(const std::string& chain) {
  // The closing colon is dropped first so that rfind meets the one before the last name. "Root:"
  // becomes "Root", which has no colon left, and gives two empty parts.
  std::string c = chain;
  if (!c.empty() && c.back() == ':') c.pop_back();
  std::size_t colon = c.rfind(':');
  if (colon == std::string::npos) return {};
  return {c.substr(0, colon + 1), c.substr(colon + 1)};
}
}  // namespace

Orv::IM::InstanceValue::~InstanceValue() { --live_value_count; }
Orv::IM::StringInstanceValue::~StringInstanceValue() = default;
Orv::IM::BooleanInstanceValue::~BooleanInstanceValue() = default;
Orv::IM::InstanceValue* Orv::IM::BooleanInstanceValueFactory::boolean_value(bool value) {
  if (zjhost::enter("Orv::IM::BooleanInstanceValueFactory::boolean_value", value)) return nullptr;
  ++live_value_count;
  return new BooleanInstanceValue(value);
}

int DFK_ask_token(const char* name) {
  if (auto st = zjhost::enter("DFK_ask_token", name)) return *st;
  if (name == nullptr) return 0;
  auto& s = knowledge();
  auto it = s.tokens.find(name);
  if (it != s.tokens.end()) return it->second;
  // The name is appended before the size is read, so the new token is its index plus one: the
  // first name gets 1. That leaves 0 free to mean no name.
  s.token_names.push_back(name);
  return s.tokens[name] = static_cast<int>(s.token_names.size());
}
int IM_ask_class_token(tag_t instance) {
  if (auto st = zjhost::enter("IM_ask_class_token", instance)) return *st;
  zjhost::kbl::Instance* i = instance_of(instance);
  // Goes through DFK_ask_token, so a class name without a token gets one here, and comparing the
  // result with a token asked for by name works whichever was asked first.
  return i == nullptr ? 0 : DFK_ask_token(i->class_name.c_str());
}
TEXT_t IM_ask_name_chain(tag_t instance) {
  if (zjhost::enter("IM_ask_name_chain", instance)) return nullptr;
  zjhost::kbl::Instance* i = instance_of(instance);
  return i == nullptr ? nullptr : TEXT_init_string(i->name.c_str());
}
void KBL_separate_name_chain(TEXT_t chain, TEXT_t* parent_chain, TEXT_t* last_name) {
  if (parent_chain != nullptr) *parent_chain = nullptr;
  if (last_name != nullptr) *last_name = nullptr;
  if (zjhost::enter("KBL_separate_name_chain", TEXT_ask_chars(chain))) return;
  auto [parent, last] = split_chain(TEXT_ask_chars(chain));
  // A chain without a parent, such as "Root:", leaves both outputs null, the last name as well.
  if (parent.empty()) return;
  if (parent_chain != nullptr) *parent_chain = TEXT_init_string(parent.c_str());
  if (last_name != nullptr) *last_name = TEXT_init_string(last.c_str());
}
// Finds the instance registered under the full chain and returns its tag, by the same lookup as
// KLINK_ask_object_instance; here, however, a value from enter is returned as the tag.
tag_t KBL_ask_part_from_name_chain(IM_instance_manager_t manager, TEXT_t chain) {
  if (auto st = zjhost::enter("KBL_ask_part_from_name_chain", TEXT_ask_chars(chain))) return static_cast<tag_t>(*st);
  if (manager == nullptr) return NULL_TAG;
  const auto& by_name = knowledge_part(manager->part).by_name;
  auto it = by_name.find(TEXT_ask_chars(chain));
  return it == by_name.end() ? NULL_TAG : it->second;
}
Orv::IM::InstanceValue* KBL_ask_value_of_rule(tag_t instance, int rule_token) {
  if (zjhost::enter("KBL_ask_value_of_rule", instance, rule_token)) return nullptr;
  zjhost::kbl::Instance* i = instance_of(instance);
  if (i == nullptr) return nullptr;
  std::string rule = rule_name(rule_token);
  for (const auto& f : i->formulas)
    if (f.first == rule) {
      // Raised once for the value that one of the two returns below makes. The caller owns it, and
      // deleting it lowers the count.
      ++live_value_count;
      const std::string& v = f.second;
      // Text in double quotes is a string and loses them: "abc" with its quotes has 5 characters
      // and substr(1, 3) keeps abc. The size test stops a lone quote from serving as both ends.
      // Other text becomes a boolean that is true just for the word true.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return new Orv::IM::StringInstanceValue(v.substr(1, v.size() - 2));
      return new Orv::IM::BooleanInstanceValue(v == "true");
    }
  return nullptr;
}
void KBL_set_rule_value(tag_t instance, int rule_token, const Orv::IM::InstanceValue* value) {
  // Put together before enter_j because the text is one of its arguments. The forms match what
  // KBL_ask_value_of_rule takes apart: true or false for a boolean, double quotes around a string.
  // A null value passes neither cast.
  std::string text;
  if (const auto* b = dynamic_cast<const Orv::IM::BooleanInstanceValue*>(value)) text = b->value ? "true" : "false";
  if (const auto* t = dynamic_cast<const Orv::IM::StringInstanceValue*>(value)) text = "\"" + t->text + "\"";
  if (zjhost::enter_j("KBL_set_rule_value", instance, rule_name(rule_token), text)) return;
  zjhost::kbl::Instance* i = instance_of(instance);
  if (i == nullptr || value == nullptr) return;
  std::string rule = rule_name(rule_token);
  for (auto& f : i->formulas)
    if (f.first == rule) {
      f.second = text;
      return;
    }
  // No formula had this name, so setting the value adds the rule to the instance.
  i->formulas.emplace_back(rule, text);
}
void IM_move_instance(tag_t instance, tag_t container) {
  if (zjhost::enter_j("IM_move_instance", instance, container)) return;
  zjhost::kbl::Instance* i = instance_of(instance);
  zjhost::kbl::Instance* c = instance_of(container);
  if (i == nullptr || c == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "IM_move_instance: no instance");
    return;
  }
  KnowledgePart& p = knowledge_part(i->part);
  // The old name must be erased before it is changed on the next line, or the entry for it could
  // no longer be found and would stay behind.
  p.by_name.erase(i->name);
  // The instance keeps its last name and takes the container's chain in front: "Root:a:x:" moved
  // into "Root:b:" becomes "Root:b:x:".
  i->name = c->name + split_chain(i->name).second + ":";
  p.by_name[i->name] = instance;
}

Orv::KLINK::~KLINK() = default;
Orv::OM::AttributeId Orv::KLINK::nextAttId = zjhost::attribute_id("Orv::KLINK", "next", true);
Orv::OM::AttributeId Orv::KLINK::instanceAttId = zjhost::attribute_id("Orv::KLINK", "instance", true);
Orv::OM::AttributeId Orv::KLINK::frecAttId = zjhost::attribute_id("Orv::KLINK", "frec", true);

// Answers from the table that add_link and adopt_link fill, without walking the chain of links in
// the part.
tag_t KLINK_ask_klink_of_object(tag_t instance) {
  if (auto st = zjhost::enter("KLINK_ask_klink_of_object", instance)) return static_cast<tag_t>(*st);
  auto it = knowledge().links.find(instance);
  return it == knowledge().links.end() ? NULL_TAG : it->second;
}
void KLINK_update_design_chain(tag_t link, void* reserved, int flag) {
  zjhost::enter_j("KLINK_update_design_chain", link, reserved, flag);
}

namespace {
// Registered with the host so that a part's text form can name them.
const Orv::OM::ClassId kInstanceClass = simple_class("KBL_instance");
const Orv::OM::ClassId kLinkClass = zjhost::register_host_class("Orv::KLINK", "Orv::OM::TaggedObject");
// Declares the three link attributes as holding tags when the program loads. It must stay below
// the definitions of the attribute ids, which are initialised in order of definition.
[[maybe_unused]] const bool kLinkKindsDeclared = [] {
  for (const Orv::OM::AttributeId* att : {&Orv::KLINK::nextAttId, &Orv::KLINK::instanceAttId, &Orv::KLINK::frecAttId})
    zjhost::declare_attribute_kind<tag_t>(*att);
  return true;
}();

// Enters an existing object into the three places that must agree: the instance table, the part's
// order and its table of names. It does not test for a name already in use; adopt_instance does
// that before calling.
void register_instance(tag_t tag, tag_t part, const std::string& name, const std::string& class_name,
                       std::vector<std::pair<std::string, std::string>> formulas) {
  zjhost::kbl::Instance i;
  i.tag = tag;
  i.part = part;
  i.name = name;
  i.class_name = class_name;
  i.formulas = std::move(formulas);
  knowledge().instances[tag] = i;
  KnowledgePart& p = knowledge_part(part);
  p.order.push_back(tag);
  p.by_name[name] = tag;
}
}  // namespace

namespace zjhost::kbl {

tag_t add_instance(tag_t part, const std::string& name, const std::string& class_name,
                   std::vector<std::pair<std::string, std::string>> formulas) {
  tag_t tag = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), kInstanceClass);
  // The object has to exist first, since its tag is the key of the whole registration.
  register_instance(tag, part, name, class_name, std::move(formulas));
  return tag;
}

// The leading :: picks the function at file level; without it this function would call itself.
const Instance* instance_of(tag_t tag) { return ::instance_of(tag); }

bool adopt_instance(tag_t object, tag_t part, const std::string& name, const std::string& class_name,
                    std::vector<std::pair<std::string, std::string>> formulas) {
  const Orv::OM::Object* o = zjhost::object_of_tag(object);
  // Refuses a tag without an object, an object of another class and one that is already
  // registered; a second registration would put the tag into the part's order twice.
  if (o == nullptr || o->GetClassId() != kInstanceClass || ::instance_of(object) != nullptr) return false;
  if (knowledge_part(part).by_name.count(name) != 0) return false;
  register_instance(object, part, name, class_name, std::move(formulas));
  return true;
}

// Enters an already existing link object into the table from the instance attribute it carries.
// The attribute must be set by then, or the link is passed over.
void adopt_link(tag_t link) {
  Orv::OM::Object* l = zjhost::object_of_tag(link);
  if (l == nullptr || l->GetClassId() != kLinkClass) return;
  tag_t instance = OM_ask_tag(l, Orv::KLINK::instanceAttId);
  if (instance != NULL_TAG) knowledge().links[instance] = link;
}

void set_list(tag_t part, const std::string& list_name, std::vector<std::string> items) {
  knowledge_part(part).lists[list_name] = std::move(items);
}

const Instance* find_instance(tag_t part, const std::string& name) {
  auto pit = knowledge().parts.find(part);
  if (pit == knowledge().parts.end()) return nullptr;
  auto it = pit->second->by_name.find(name);
  // The pointer leads into the store, so later changes to the instance show through it, and a
  // reset makes it invalid. instances() returns copies instead.
  return it == pit->second->by_name.end() ? nullptr : &knowledge().instances[it->second];
}

std::vector<Instance> instances(tag_t part) {
  std::vector<Instance> out;
  auto pit = knowledge().parts.find(part);
  if (pit == knowledge().parts.end()) return out;
  for (tag_t t : pit->second->order) out.push_back(knowledge().instances[t]);
  return out;
}

void set_init_status(tag_t part, int status) { knowledge_part(part).init_status = status; }
int live_lists() { return knowledge().live_lists; }
int live_values() { return live_value_count; }
std::string instance_name(tag_t instance) {
  zjhost::kbl::Instance* i = ::instance_of(instance);
  return i == nullptr ? std::string() : i->name;
}
tag_t instance_part(tag_t instance) {
  zjhost::kbl::Instance* i = ::instance_of(instance);
  return i == nullptr ? NULL_TAG : i->part;
}
tag_t add_link(tag_t cm_part, tag_t instance) {
  auto* cm = dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(cm_part));
  // Tested before a link is created, so a tag that is no CM part leaves nothing behind.
  if (cm == nullptr) return NULL_TAG;
  tag_t link = zjhost::adopt_object(std::make_unique<Orv::KLINK>(), kLinkClass);
  Orv::OM::Object* l = zjhost::object_of_tag(link);
  OM_set_tag(l, Orv::KLINK::instanceAttId, instance);
  Orv::FEATURE_RECORD* frec = FREC_create_frec(cm);
  // The link is made even when no feature record could be created; its attribute is then NULL_TAG.
  OM_set_tag(l, Orv::KLINK::frecAttId, frec != nullptr ? frec->tag_ : NULL_TAG);
  // Appended at the end of the part's chain.
  tag_t last = OM_ask_tag(cm, Orv::CM_part::klink_chainAttId);
  // An empty chain gets the link as its head on the part; otherwise the link is hung on the last
  // one.
  if (last == NULL_TAG) {
    OM_set_tag(cm, Orv::CM_part::klink_chainAttId, link);
  } else {
    // Starts with next at the head and moves last along until no next is left. For a chain of A
    // and B, last is A, then B, and B's next is NULL_TAG, so the new link goes behind B.
    for (tag_t next = last; next != NULL_TAG; next = OM_ask_tag(zjhost::object_of_tag(last), Orv::KLINK::nextAttId))
      last = next;
    OM_set_tag(zjhost::object_of_tag(last), Orv::KLINK::nextAttId, link);
  }
  // A second link for the same instance takes over this entry, while the earlier one remains in
  // the part's chain.
  knowledge().links[instance] = link;
  return link;
}

}  // namespace zjhost::kbl

int KMC_migrate_sylva_mechanism(PART_sylva_migration_handler_data_s* data) {
  // The address goes to enter_j as a plain pointer, and the structure behind it is not read.
  if (auto st = zjhost::enter_j("KMC_migrate_sylva_mechanism", static_cast<const void*>(data))) return *st;
  return static_cast<int>(zjhost::answers().pop_int("KMC_migrate_sylva_mechanism", 0));
}
