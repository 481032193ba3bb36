// Old FEM module of the host: what the conversion of old loads into GFEM loads
// and of old ANSYS element types uses. GFEM load, local coordinate system and
// element-form classes; node coordinates; FEM options; the old numbered routines
// of load set-up and display; the zero test and unit vector; the ordered work
// sets of the work-file service; and the global blocks femcom and abfem.
#pragma once
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {
// GFEM loads by GFEM subtype 1..7: entities of record type 31 of that subtype.
extern ZJHOST_API OM::ClassId GFEM_load_forceClassId;
extern ZJHOST_API OM::ClassId GFEM_load_momentClassId;
extern ZJHOST_API OM::ClassId GFEM_load_displacementClassId;
extern ZJHOST_API OM::ClassId GFEM_load_rotationClassId;
extern ZJHOST_API OM::ClassId GFEM_load_nodal_tempClassId;
extern ZJHOST_API OM::ClassId GFEM_load_edge_pressureClassId;
extern ZJHOST_API OM::ClassId GFEM_load_face_pressureClassId;
// GFEM local coordinate systems by subtype 1..3: entities of record type 80.
extern ZJHOST_API OM::ClassId GFEM_local_csys_rectClassId;
extern ZJHOST_API OM::ClassId GFEM_local_csys_cylClassId;
extern ZJHOST_API OM::ClassId GFEM_local_csys_spherClassId;
// Element forms (property sets, record type 33) and the property-set forms of
// their linked entities.
extern ZJHOST_API OM::ClassId GFEM_element_form_1ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_7ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_8ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_9ClassId;
extern ZJHOST_API OM::ClassId GFEM_element_form_10ClassId;
extern ZJHOST_API OM::ClassId GFEM_property_set_form_1ClassId;
extern ZJHOST_API OM::ClassId GFEM_property_set_form_7ClassId;
}  // namespace Orv

// Coordinates of a node (three doubles); a node without coordinates gives zeros.
ZJHOST_API void es3206(const tag_t* node, double* xyz);
// Load set-up of a new GFEM entity (recorded).
ZJHOST_API void es0042(const tag_t* entity, const int* value);
// Display value of a new GFEM load (recorded).
ZJHOST_API void es0034(const tag_t* entity, const int* value);
// Display of a new local coordinate system (recorded).
ZJHOST_API void es010(const tag_t* entity, const int* kind, const int* value, const int* flag, const int* extra);
// A FEM option of the host's FEM module (`which` 1: the current value); options the
// stand-in does not hold answer 0.
ZJHOST_API void fe012(const int* option, const int* which, double* value);
// 1 when the value is zero within the host's tolerance (1e-9), else 0.
ZJHOST_API int eqz(const double* value);
// The unit vector of v (a zero vector stays zero).
ZJHOST_API void vunt3(const double* v, double* unit);
// Entities the host deletes with a property set (es3276): the entity itself; a test
// may name more.
ZJHOST_API void es3276(const tag_t* entity, int* count, tag_t* entities, const int* capacity);
// Releases an entry of an entity list (recorded).
ZJHOST_API void ff460b(const tag_t* owner, const int* code, const tag_t* entry);

// Ordered work sets of the work-file service: a named set of entity tags.
// Creates (or empties) the set of the name.
ZJHOST_API void wf100(const char* name, const int* kind, const int* flags);
// The identifier of the set of that name (0 when there is none).
ZJHOST_API void wf120(const char* name, int* id);
// Opens the set for filling, adds one entity to its end, closes it.
ZJHOST_API void wf242(const int* id);
ZJHOST_API void wf225(const int* id, const tag_t* entity);
ZJHOST_API void wf241(const int* id);
// Member `index` (1-based) of the set; 0 beyond its end.
ZJHOST_API void wf215(const int* id, const int* index, tag_t* member);

namespace zjhost::fem {
// Byte sizes of the FEM module's global blocks.
constexpr int kFemcomBytes = 2460;
constexpr int kAbfemBytes = 44;
// Registers femcom and abfem unless they are registered already.
ZJHOST_API void register_fem_blocks();

ZJHOST_API void set_node_coordinates(tag_t node, double x, double y, double z);
ZJHOST_API void set_option(int option, double value);
// More entities es3276 answers for the entity, after the entity itself.
ZJHOST_API void set_deleted_with(tag_t entity, std::vector<tag_t> more);
// The members of a work set by name (empty when none).
ZJHOST_API std::vector<tag_t> work_set(const std::string& name);
}  // namespace zjhost::fem

// Old text routines: upper-cases `length` characters in place (xlsc); the 1-based
// position of b (lb characters) in a (la characters), 0 when it does not occur
// (F2C_i_indx).
ZJHOST_API void xlsc(char* text, const int* length);
ZJHOST_API int F2C_i_indx(const char* a, const char* b, long la, long lb);
