// Smart objects of the host: the parameter objects that define a smart object.
//
// Parameter objects are host objects of class "Orv::SO_parms" or a subclass; the
// object manager builds objects of "Orv::XFORM_dynamic_offset_parms" and of its
// subclasses as that C++ class.
#pragma once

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

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::so {

// Gives the smart object the parameter object of that tag (0 removes them).
ZJHOST_API void set_parms(tag_t smart_object, tag_t parms);
// The associated objects of a smart object.
ZJHOST_API void set_associativities(tag_t smart_object, std::vector<tag_t> objects);
ZJHOST_API std::vector<tag_t> associativities(tag_t smart_object);

}  // namespace zjhost::so
