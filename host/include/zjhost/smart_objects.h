// Smart objects of the host: the parameter objects that define a smart object.
//
// Parameter objects are host objects of class "Orv::SO_parms" or a subclass; the
// object manager builds objects of "Orv::XFORM_dynamic_offset_parms" and of its
// subclasses as that C++ class.
#pragma once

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

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::so {

// Gives the smart object the parameter object of that tag (0 removes them).
ZJHOST_API void set_parms(tag_t smart_object, tag_t parms);

}  // namespace zjhost::so
