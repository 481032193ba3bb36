// Smart objects of the host: the parameter objects that define a smart object.
//
// Parameter objects are host objects of class "Orv::SO_parms" or a subclass; the
// object manager builds objects of "Orv::XFORM_dynamic_offset_parms" and of its
// subclasses as that C++ class.
#pragma once
#include <vector>

#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {

extern ZJHOST_API OM::ClassId SO_parmsClassId;
extern ZJHOST_API OM::ClassId XFORM_dynamic_offset_parmsClassId;

class ZJHOST_API SO_parms : public OM::TaggedObject {
 public:
  ~SO_parms() override;
};

class ZJHOST_API XFORM_dynamic_offset_parms : public SO_parms {
 public:
  ~XFORM_dynamic_offset_parms() override;
  // Brings the parameters to the form of QJ6. Recorded as
  // "Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data(<parms tag>)".
  virtual void ConvertQJ6Data();
};

}  // namespace Orv

// The parameters of a smart object, null when it has none.
ZJHOST_API Orv::SO_parms* SO_ask_parms(tag_t smart_object);
// Whether the tag is a smart object (one with parameters).
ZJHOST_API logical SO_is_so(tag_t object);
// Point smart objects (class "POINT") and the parameters of a point between two
// curves (class "POINT_two_curves_parms", an SO_parms).
extern ZJHOST_API Orv::OM::ClassId POINT_ClassId;
extern ZJHOST_API Orv::OM::ClassId POINT_two_curves_parmsClassId;
// Passes each associated object of the smart object (kept per smart object) through
// the filter, which gives the object to keep in its place.
using SO_filter_t = tag_t (*)(tag_t associated, void* data);
ZJHOST_API void SO_filter_associativities(tag_t smart_object, tag_t view, SO_filter_t filter, void* data);

// Unit vector of v and its length; a vector not longer than `tolerance` gives the
// zero vector.
ZJHOST_API void VEC3_unitize(const double v[3], double tolerance, double* magnitude, double unit[3]);
// A direction through a point (an object of class "Orv::DIRR" in the part); option 2
// is a fixed direction. 0 when it cannot be made.
ZJHOST_API tag_t DIRR_create_doubles(tag_t part, int option, const double point[3], const double direction[3]);
// A new point of the work part (record type 2), condemned until something uses it;
// its coordinates are the three reals of its record 0xC0C1060.
ZJHOST_API tag_t ES_create_point_condemned(const double xyz[3]);
// A coordinate system of the work part (record type 45) at the origin with the
// 3x3 matrix (row by row); 0 when it cannot be made.
ZJHOST_API tag_t ES_create_csys(const double origin[3], const double matrix[9]);
// The nine elements of a matrix entity (record type 55), row by row.
ZJHOST_API void ES_ask_elements_of_matrix(tag_t matrix, double elements[9]);
// The parents of a smart object for a mode; the array (null when none) is freed
// with SM_free.
ZJHOST_API void SO_ask_parents(tag_t smart_object, int mode, int* count, tag_t** parents);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::so {

// Gives the smart object the parameter object of that tag (0 removes them).
ZJHOST_API void set_parms(tag_t smart_object, tag_t parms);
// The associated objects of a smart object.
ZJHOST_API void set_associativities(tag_t smart_object, std::vector<tag_t> objects);
ZJHOST_API std::vector<tag_t> associativities(tag_t smart_object);

// A direction as DIRR_create_doubles made it.
struct ZJHOST_API Direction {
  tag_t part = NULL_TAG;
  int option = 0;
  double point[3] = {0, 0, 0};
  double vector[3] = {0, 0, 0};
};
ZJHOST_API const Direction* find_direction(tag_t direction);  // null when none
// A coordinate system as ES_create_csys made it.
struct ZJHOST_API Csys {
  double origin[3] = {0, 0, 0};
  double matrix[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};
ZJHOST_API const Csys* find_csys(tag_t csys);  // null when none
// Matrix entities: the elements ES_ask_elements_of_matrix reads.
ZJHOST_API void set_matrix(tag_t matrix, const double elements[9]);
// Parents of a smart object for one mode.
ZJHOST_API void set_parents(tag_t smart_object, int mode, std::vector<tag_t> parents);

}  // namespace zjhost::so
