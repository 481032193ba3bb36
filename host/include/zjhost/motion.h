// Motion and CAE applications of the host: CAE migrators and the QJ4 simulation
// step, the motion application's release converters, its objects (links, joints,
// drivers, functions, curves, initial velocities, connecting objects, contacts),
// and the knowledge-language services of the Optimization Wizard.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

// ===========================================================================
// CAE migrators and the QJ4 simulation step
// ===========================================================================
namespace CaeFem {

// One migration of a part's simulation data to a version. The caller of
// CreateMigrator owns it and deletes it.
class ZJHOST_API PartMigrator {
 public:
  PartMigrator(int version, tag_t part);
  virtual ~PartMigrator();
  PartMigrator(const PartMigrator&) = delete;
  PartMigrator& operator=(const PartMigrator&) = delete;
  // Runs the migration. Recorded as "CaeFem::PartMigrator::DoIt(<version>, <part>)".
  virtual void DoIt();

 private:
  int version_;
  tag_t part_;
};

class ZJHOST_API MigratorFactory {
 public:
  // The newest version the host's migrators know (48 unless a test sets it).
  static int AskCurrentVersion();
  // The migrator of a version for the part, or null (for versions a test made null).
  // Recorded as "CaeFem::MigratorFactory::CreateMigrator(<version>, <part>)".
  static PartMigrator* CreateMigrator(int version, tag_t part);
};

}  // namespace CaeFem

// The host's simulation conversion of a part of that version (recorded).
ZJHOST_API void RS_part_convert(int version);
// The host's QJ4 simulation conversion (recorded); *flag gets the answer queued
// under "SFEM_convert_qj4" (false when none).
ZJHOST_API void SFEM_convert_qj4(bool* flag);
// Whether the part is a motion part for the QJ4 conversion.
ZJHOST_API logical SFEM_CONV_QJ4_UTILS_is_motion_part(tag_t part);

// ===========================================================================
// Release converters of the motion application (recorded calls)
// ===========================================================================
ZJHOST_API void KMC_convert_create_main(tag_t part, bool flag);
ZJHOST_API void KMC_convert_motion_preferences();
ZJHOST_API void KMC_convert_marker_objects();
ZJHOST_API void KMC_convert_packaging_objects();
ZJHOST_API void KMC_convert_motion_objects_for_grouping();
ZJHOST_API void KMC_convert_function_objects();
ZJHOST_API void KMC_convert_motion_driver_objects();
ZJHOST_API void KMC_convert_3d_contact_friction_option();
ZJHOST_API void KMC_convert_old_contacts();
ZJHOST_API void KMC_convert_damper_objects();
ZJHOST_API void KMC_convert_spring_objects();
ZJHOST_API void KMC_convert_link_objects();
ZJHOST_API void KMC_convert_name_component_part();

ZJHOST_API void KMC_convert_motion_main_QJ5(tag_t part);
ZJHOST_API void KMC_convert_motion_preferences_QJ5();
ZJHOST_API void KMC_convert_marker_objects_QJ5();
ZJHOST_API void KMC_convert_fixed_joint_objects();
ZJHOST_API void KMC_convert_joint_objects_QJ5();
ZJHOST_API void KMC_convert_link_objects_QJ5();
ZJHOST_API void KMC_convert_function_objects_QJ5();
ZJHOST_API void KMC_convert_3d_contact_objects_QJ5();
ZJHOST_API void KMC_convert_2d_contact_objects_QJ5();
ZJHOST_API void KMC_convert_interference_objects_QJ5();

ZJHOST_API void KMC_convert_marker_QJ6();
ZJHOST_API void KMC_convert_scalar_force_QJ6();
ZJHOST_API void KMC_convert_scalar_torque_QJ6();
ZJHOST_API void KMC_convert_vector_force_QJ6();
ZJHOST_API void KMC_convert_vector_torque_QJ6();
ZJHOST_API void KMC_convert_spring_QJ6();
ZJHOST_API void KMC_convert_damper_QJ6();
ZJHOST_API void KMC_convert_bushing_QJ6();
ZJHOST_API void KMC_convert_solution_QJ6();
ZJHOST_API void KMC_convert_joint_QJ6();
ZJHOST_API void KMC_convert_driver_QJ6();
ZJHOST_API void KMC_convert_3d_contact_objects_QJ6();

ZJHOST_API void KMC_convert_3d_contact_objects_QJ7();
ZJHOST_API void KMC_convert_motion_objects_QJ75();

// Tells the motion application that its conversion ran (state; recorded as well).
ZJHOST_API void KMC_set_post_convert_flag(bool on);

// ---------------------------------------------------------------------------
// Stand-in machinery of the CAE and release-converter section
// ---------------------------------------------------------------------------
namespace zjhost::motion {

ZJHOST_API void set_current_migrator_version(int version);
// CreateMigrator answers null for this version.
ZJHOST_API void set_null_migrator(int version);
// Migrators made and not yet deleted.
ZJHOST_API int live_migrators();
ZJHOST_API void set_qj4_motion_part(tag_t part, bool on);
ZJHOST_API bool post_convert_flag();

}  // namespace zjhost::motion

// ===========================================================================
// Motion objects of old records
// ===========================================================================
// Motion curves and initial link velocities are host objects that OM_create_object
// makes of these classes.
extern ZJHOST_API Orv::OM::ClassId KMC_motion_curveClassId;
extern ZJHOST_API Orv::OM::ClassId KMC_link_init_velClassId;

class ZJHOST_API KMC_motion_curve : public Orv::OM::TaggedObject {
 public:
  ~KMC_motion_curve() override;
  virtual void SetCurve(tag_t curve);
  virtual void SetFlag(int flag);
  tag_t curve_ = NULL_TAG;
  int flag_ = 0;
};

class ZJHOST_API KMC_link_init_vel : public Orv::OM::TaggedObject {
 public:
  ~KMC_link_init_vel() override;
  // The translational velocity: a direction object and the speed.
  virtual void SetTranslation(tag_t direction, double speed);
  // The angular velocity: a coordinate system and the vector in it.
  virtual void SetRotation(tag_t csys, const double w[3]);
  tag_t direction_ = NULL_TAG;
  double speed_ = 0.0;
  tag_t csys_ = NULL_TAG;
  double w_[3] = {0, 0, 0};
};

// Driver data of a joint: kind 1 (three values), 2 (four values), 3 (a function),
// 4 (none).
struct KMC_motion_driver_data_t {
  int kind = 0;
  tag_t function = NULL_TAG;
  double values[4] = {0, 0, 0, 0};
};
ZJHOST_API void KMC_init_motion_driver_data(KMC_motion_driver_data_t* data);

// Function data: the lines of a function's text.
struct KMC_function_data_t {
  std::vector<std::string> lines;
};
ZJHOST_API void KMC_init_function_data(KMC_function_data_t* data);
ZJHOST_API void KMC_free_function_data(KMC_function_data_t* data);
class ZJHOST_API KMC_functionFactory {
 public:
  // A function object of the part named `name` with the lines of `data`; 0 when it
  // cannot be made.
  static tag_t object(const KMC_function_data_t* data, const TemporaryNameString& name, tag_t part);
};

// The setters and queries of motion objects (links, joints, forces, objects with a
// function or two curves), named by their role.
ZJHOST_API logical KMC_link_ask_flag(tag_t link);
ZJHOST_API void KMC_link_set_flag(tag_t link, logical flag);
ZJHOST_API void KMC_link_set_initial_velocity(tag_t link, tag_t velocity);
ZJHOST_API void KMC_joint_set_driver(tag_t joint, const KMC_motion_driver_data_t* data);
ZJHOST_API void KMC_joint_set_curve(tag_t joint, tag_t motion_curve);
// Slot 1 or 2 of an object with two curves.
ZJHOST_API void KMC_object_set_curve(tag_t object, int slot, tag_t motion_curve);
// Function slot 1, 2 or 3 of a vector force.
ZJHOST_API void KMC_force_set_function(tag_t force, int slot, tag_t function);
ZJHOST_API void KMC_object_set_function(tag_t object, tag_t function);

// The storage of a motion object of record type 85 (tolerances and counts: reals
// at bytes 80 and 88, ints at bytes 304, 308 and 312); null for any other tag.
// A direct write is preceded by OM__log unless the object is logged.
constexpr int KMC_OBJECT_STORAGE_BYTES = 320;
ZJHOST_API unsigned char* KMC_ask_object_storage(tag_t object);

// Connecting objects of interference, measure and trace objects.
struct KMC_connecting_object_data_t {
  int type = -1;
  tag_t link1 = NULL_TAG;
  tag_t link2 = NULL_TAG;
};
ZJHOST_API logical KMC_connecting_object_exists(tag_t object);
ZJHOST_API void KMC_connecting_object_init_object_data(KMC_connecting_object_data_t* data);
ZJHOST_API tag_t KMC_connecting_object_create_object(const KMC_connecting_object_data_t* data);
ZJHOST_API void KMP_set_packaging_data_object(tag_t object, tag_t connecting_object);
// The host's conversion of the contact method (recorded).
ZJHOST_API void KMC__convert_contact_method();
// The mechanism of the work part.
ZJHOST_API tag_t KMC_get_current_mech_tag();

// Body-to-body contacts (record type 176).
struct KMC_contact_data_t {
  tag_t geometry[2] = {NULL_TAG, NULL_TAG};
  std::string name;
  int kinds[3] = {0, 0, 0};
  std::string parameters1[5];
  std::string parameters2[4];
};
ZJHOST_API void KMC_init_contact_data(KMC_contact_data_t* data);
// A new contact in the work part, named as the data says; 0 when it cannot be made.
ZJHOST_API tag_t KMC_create_contact(const KMC_contact_data_t* data);
// Geometry 0 or 1 of a body-to-body contact.
ZJHOST_API tag_t KMC_get_contact_geometry(tag_t contact, int which);
// The expression text of a scalar, at most 132 characters and a terminator.
constexpr int KMC_EXP_STRING_SIZE = 133;
ZJHOST_API void KMC_ask_exp_tag_string(tag_t scalar, char text[KMC_EXP_STRING_SIZE]);
// The smart objects of the joint of a motion object; the array (null when none) is
// freed with SM_free.
ZJHOST_API void KMC_get_smart_objs_of_joint(tag_t object, int* count, tag_t** smart_objects);
// The link geometry a component holds (0 when it is no component with one).
ZJHOST_API tag_t KMC_ask_link_geom_in_component(tag_t component);
// The link a geometry belongs to (0 when none).
ZJHOST_API tag_t KMC__get_link_from_geom(tag_t geometry);

// ---------------------------------------------------------------------------
// Stand-in machinery of the motion-object section
// ---------------------------------------------------------------------------
namespace zjhost::motion {

// What the setters left on one motion object.
struct ZJHOST_API ObjectState {
  bool flag_set = false;
  bool link_flag = false;
  tag_t initial_velocity = NULL_TAG;
  bool has_driver = false;
  KMC_motion_driver_data_t driver;
  tag_t joint_curve = NULL_TAG;
  tag_t curves[2] = {NULL_TAG, NULL_TAG};
  tag_t force_functions[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
  tag_t function = NULL_TAG;
  tag_t packaging = NULL_TAG;
};
ZJHOST_API const ObjectState* object_state(tag_t object);  // null when nothing was set
// A function object as the factory made it.
struct ZJHOST_API Function {
  std::string name;
  std::vector<std::string> lines;
  tag_t part = NULL_TAG;
};
ZJHOST_API const Function* find_function(tag_t function);
ZJHOST_API std::vector<tag_t> functions();  // in creation order
ZJHOST_API const KMC_connecting_object_data_t* connecting_object(tag_t connecting_object);
ZJHOST_API const KMC_contact_data_t* contact(tag_t contact);

// Answers of the queries.
ZJHOST_API void set_link_flag(tag_t link, bool flag);
ZJHOST_API void set_current_mech(tag_t mechanism);
ZJHOST_API void set_contact_geometry(tag_t contact, tag_t first, tag_t second);
ZJHOST_API void set_joint_smart_objects(tag_t object, std::vector<tag_t> smart_objects);
ZJHOST_API void set_link_geom_in_component(tag_t component, tag_t geometry);
ZJHOST_API void set_link_of_geom(tag_t geometry, tag_t link);
// Gives an object a connecting object already (KMC_connecting_object_exists).
ZJHOST_API void set_packaging(tag_t object, tag_t connecting_object);

}  // namespace zjhost::motion

// ===========================================================================
// Knowledge language (Optimization Wizard)
// ===========================================================================
// Knowledge instances of a part are named "Root:<name>:" (children of the root rule)
// and belong to a knowledge class; each has parameter formulas (texts) and list
// parameters (lists of instance names) named "<instance name><parameter>:".
struct KBL_list_s;
using KBL_list_t = KBL_list_s*;
struct IM_instance_manager_s;
using IM_instance_manager_t = IM_instance_manager_s*;

// Whether the part has knowledge rules (instances).
ZJHOST_API logical KLINK_does_rules_exist_in_part(tag_t part);
// Starts the knowledge language on the part (recorded): the result is the int answer
// queued under "KBL_init_part" (0 when none); *status the answer queued under
// "KBL_init_part status", else the part's init status (0 unless set).
ZJHOST_API int KBL_init_part(int flag, tag_t part, int* status);
// The instance manager of the part (the host's; never freed by callers).
ZJHOST_API IM_instance_manager_t IM_ask_instance_manager(tag_t part);
// The names of the instances of a class, in creation order, as a list freed with
// KBL_free_list_object_contents.
ZJHOST_API void KBL_ask_instances_of_class(IM_instance_manager_t manager, const char* class_name, KBL_list_t* list);
ZJHOST_API int KBL_count_list_items(KBL_list_t list);
// Item i (from 1) of a list as a new text (TEXT_free); null past the end.
ZJHOST_API TEXT_t KBL_ask_item_of_child_list(KBL_list_t list, int i);
// Frees a list and what it holds (null is ignored).
ZJHOST_API void KBL_free_list_object_contents(KBL_list_t list);
// The reference chain of an instance name, a new text (TEXT_free).
ZJHOST_API TEXT_t KBL_make_ref_chain(const char* name);
// The instance a reference chain names; 0 when none.
ZJHOST_API tag_t KLINK_ask_object_instance(IM_instance_manager_t manager, TEXT_t chain);
// The formula of an instance's parameter as a new text (TEXT_free); null when none.
ZJHOST_API TEXT_t KBL_ask_param_formula(tag_t instance, const char* parameter);
// The list parameter of that full name (null list when there is none).
ZJHOST_API void KBL_ask_list_of_instance(IM_instance_manager_t manager, TEXT_t list_name, KBL_list_t* list);
// Creates a child rule "<parent><name>:" of the class with parameter formulas;
// answers 0 on success, else a failure status; *message gets a text (TEXT_free).
ZJHOST_API int KBL_create_child_rule(tag_t part, const char* parent, const char* name, const char* class_name,
                                     int count, const char* const* parameters, const char* const* values,
                                     TEXT_t* message);

// Rule-language names and values (version-38 fix-up of migrated parts). An instance's
// name chain is its name ("Root:<a>:<b>:"); its parent's chain is the chain up to its
// last name. IM_ask_instance_manager also takes an instance (its part's manager).
// The token of a class or rule name (the same name, the same token; >= 1).
ZJHOST_API int DFK_ask_token(const char* name);
// The class token of an instance (0 for a tag that is no instance).
ZJHOST_API int IM_ask_class_token(tag_t instance);
// The name chain of an instance, a new text (TEXT_free); null for no instance.
ZJHOST_API TEXT_t IM_ask_name_chain(tag_t instance);
// Splits a chain into its parent's chain and its last name (new texts; null outs for
// a chain of no name).
ZJHOST_API void KBL_separate_name_chain(TEXT_t chain, TEXT_t* parent_chain, TEXT_t* last_name);
// The instance a chain names in the manager's part; 0 when none.
ZJHOST_API tag_t KBL_ask_part_from_name_chain(IM_instance_manager_t manager, TEXT_t chain);
namespace Orv::IM {
// Values of rules; the caller deletes what it is given.
class ZJHOST_API InstanceValue {
 public:
  virtual ~InstanceValue();
};
class ZJHOST_API StringInstanceValue : public InstanceValue {
 public:
  explicit StringInstanceValue(std::string t) : text(std::move(t)) {}
  ~StringInstanceValue() override;
  std::string text;
};
class ZJHOST_API BooleanInstanceValue : public InstanceValue {
 public:
  explicit BooleanInstanceValue(bool v) : value(v) {}
  ~BooleanInstanceValue() override;
  bool value;
};
class ZJHOST_API BooleanInstanceValueFactory {
 public:
  static InstanceValue* boolean_value(bool value);
};
}  // namespace Orv::IM
// The value of an instance's rule (its formula): a string value for a formula in
// double quotes, another value otherwise; null when the instance has no such rule.
ZJHOST_API Orv::IM::InstanceValue* KBL_ask_value_of_rule(tag_t instance, int rule_token);
// Sets an instance's rule from a value ("true"/"false", a string in double quotes);
// the value stays the caller's.
ZJHOST_API void KBL_set_rule_value(tag_t instance, int rule_token, const Orv::IM::InstanceValue* value);
// Moves an instance into a container: its name becomes the container's chain and its
// last name.
ZJHOST_API void IM_move_instance(tag_t instance, tag_t container);

// Knowledge links of a concept-model part: each link (class "Orv::KLINK") holds its
// instance and its feature record (tags); the part's first link is its attribute
// Orv::CM_part::klink_chainAttId, the next one the link's nextAttId.
namespace Orv {
class ZJHOST_API KLINK : public OM::TaggedObject {
 public:
  ~KLINK() override;
  static OM::AttributeId nextAttId;
  static OM::AttributeId instanceAttId;
  static OM::AttributeId frecAttId;
};
}  // namespace Orv
// The knowledge link of an instance; 0 when it has none.
ZJHOST_API tag_t KLINK_ask_klink_of_object(tag_t instance);
// Updates the design chain of a link (recorded with the link and the flag).
ZJHOST_API void KLINK_update_design_chain(tag_t link, void* reserved, int flag);

// ---------------------------------------------------------------------------
// Stand-in machinery of the knowledge section
// ---------------------------------------------------------------------------
namespace zjhost::kbl {

struct ZJHOST_API Instance {
  tag_t tag = NULL_TAG;
  tag_t part = NULL_TAG;
  std::string name;  // "Root:<name>:"
  std::string class_name;
  std::vector<std::pair<std::string, std::string>> formulas;  // parameter, formula
};
// Adds an instance to a part; returns its tag.
ZJHOST_API tag_t add_instance(tag_t part, const std::string& name, const std::string& class_name,
                              std::vector<std::pair<std::string, std::string>> formulas = {});
// Sets a list parameter of full name "<instance name><parameter>:" to instance names.
ZJHOST_API void set_list(tag_t part, const std::string& list_name, std::vector<std::string> items);
// The instance of that name in the part (null when none).
ZJHOST_API const Instance* find_instance(tag_t part, const std::string& name);
// Every instance of the part in creation order.
ZJHOST_API std::vector<Instance> instances(tag_t part);
// The status KBL_init_part gives for the part (0 unless set).
ZJHOST_API void set_init_status(tag_t part, int status);
// Lists handed out and not yet freed.
ZJHOST_API int live_lists();
// Gives an instance a knowledge link, with a new feature record of the concept-model
// part, at the end of the part's chain; returns the link.
ZJHOST_API tag_t add_link(tag_t cm_part, tag_t instance);
// The part of an instance (0 for a tag that is no instance).
ZJHOST_API tag_t instance_part(tag_t instance);
// The name of an instance ("" for a tag that is no instance).
ZJHOST_API std::string instance_name(tag_t instance);
// Rule values handed out and not yet deleted.
ZJHOST_API int live_values();
// The instance an object of class "KBL_instance" is (null for any other tag).
ZJHOST_API const Instance* instance_of(tag_t tag);
// Makes an object of class "KBL_instance" an instance of the part (a part read from its
// text form); false when the object is of another class or the name is taken.
ZJHOST_API bool adopt_instance(tag_t object, tag_t part, const std::string& name, const std::string& class_name,
                               std::vector<std::pair<std::string, std::string>> formulas);
// Records an "Orv::KLINK" object, its links set, as the knowledge link of its instance.
ZJHOST_API void adopt_link(tag_t link);

}  // namespace zjhost::kbl

// ===========================================================================
// Sylva mechanisms
// ===========================================================================
struct PART_sylva_migration_handler_data_s;
// Migrates the mechanisms of a migration (recorded; the queued int answer, 0).
ZJHOST_API int KMC_migrate_sylva_mechanism(PART_sylva_migration_handler_data_s* data);
