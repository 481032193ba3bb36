// The library's own modeling version steps: repairs of face and edge references,
// delete stubs, profiles and feature-record bookkeeping, and the V9 steps on old
// feature parameters. The version-step driver runs them under its gates; each works
// on the CM part it is given or on the current CM part.
#pragma once

#include <string>
#include <vector>

#include "zjhost/modeling.h"
#include "zjhost/om.h"

namespace varnel::cm {

// The source stamp of the modeling version steps.
inline constexpr const char* kStamp = "varnel/no/ind/cm_part_convert";

// Whether a face or edge reference is in use: a parameter constraint or transform
// refers to it, a feature record uses it, or its used-by list is set.
bool reference_in_use(Orv::OM::Object* reference);

// Attribute helpers over the concept model's classes.
Orv::OM::AttributeId att(const Orv::OM::Object* object, const char* member);
Orv::OM::Object* ptr(const Orv::OM::Object* object, const char* member);
void set_ptr(Orv::OM::Object* object, const char* member, void* value);
std::string type_name(const Orv::OM::Object* frec);
std::vector<Orv::OM::Object*> list_objects(const Orv::OM::Object* object, const char* member);
std::vector<Orv::OM::Object*> array_objects(const Orv::OM::Object* object, const char* member);
void set_array_objects(Orv::OM::Object* object, const char* member, const std::vector<Orv::OM::Object*>& values);
// The current CM part (null when none).
Orv::CM_part* current_cm_part();
// The part's scale factor (the second double of pxsfac) and its first double.
double scale_factor();
double scale_first();
// 4 by 4 matrices (row-major, translation in elements 3, 7, 11).
bool invert(const double m[16], double out[16]);
void transform_point(const double m[16], const double p[3], double out[3]);
void transform_vector(const double m[16], const double v[3], double out[3]);
// Writes a value into an expression of the work part; returns the host's error.
int write_value(Orv::OM::Object* expression, double value);

}  // namespace varnel::cm

// Steps of the version-step driver.
void cm_convert_parm_constraint_refs(Orv::CM_part* cm);
void cm_update_delete_stub_parms(Orv::CM_part* cm);
void cm_clear_delete_stub_faces(Orv::CM_part* cm);
void cm_convert_v9_groove_axes(int* error);
void cm_convert_v9_rect_origins(int* error);
void cm_convert_v9_cones(int* error);
void cm_convert_v104_sweep_tapers(Orv::CM_part* cm);
void cm_note_unreferenced_solids(Orv::CM_part* cm);
void cm_remove_subtype1_tags();
void cm_drop_parent_child_lists();
void cm_convert_v15_profiles();
void cm_remove_rpo_dim_eid_list(Orv::CM_part* cm);
void cm_link_fref_usedby_lists(Orv::CM_part* cm);
void cm_renumber_frec_members(int version);
void cm_convert_v9_edge_parms(int* error);
void cm_convert_v9_tool_bodies(int* error);
void cm_convert_v9_parm_constraints(int* error);
void cm_remap_v9_rect_face_indexes(Orv::CM_part* cm);
void cm_delete_dead_v104_references();
void cm_convert_v104_tool_bodies(Orv::CM_part* cm);
void cm_convert_v104_hollow_offset(Orv::CM_part* cm);
void cm_convert_curve_snapshots(unsigned* part);
void cm_flatten_hierarchies(Orv::CM_part* cm);
