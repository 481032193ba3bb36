// Routing library of the host: the OXU conversion mode, the host's own routing
// fixes that the conversion drivers call, the route part type of a part with its
// formboard part, and the formboard interface.
//
// Part types are record-manager entities of type 229 whose objects are of class
// "Orv::ROUTE_part_type" (parent "Orv::RM_entity").
#pragma once

#include "zjhost/om.h"
#include "zjhost/types.h"

// Switches the routing library's OXU conversion mode on or off (state-keeping).
ZJHOST_API void SetOXUPartConversion(bool on);
// Whether the OXU conversion mode is on.
ZJHOST_API bool IsOXUPartConversion();

// Host fixes of routing data (recorded calls, in the journal with their arguments).
ZJHOST_API void ROUTE_fixup_ostock_timestamps(tag_t rm_part);
ZJHOST_API void ROUTE_dcm3_fix_pr_1718827(int version, tag_t rm_part);
ZJHOST_API void ROUTE_dcm3_fixup_bond_and_fix_proto_geometry();
ZJHOST_API void ROUTE_dcm3_fixup_BIP_bonds(tag_t rm_part);

namespace Orv {

// Class identifier of "Orv::ROUTE_part_type".
extern ZJHOST_API OM::ClassId ROUTE_part_typeClassId;

class ZJHOST_API ROUTE_part_type : public OM::TaggedObject {
 public:
  ~ROUTE_part_type() override;
  // The formboard part of the route part (0 when none), kept in formboardPartAttId.
  tag_t GetFormboardPart() const;

  static OM::AttributeId formboardPartAttId;  // optional tag
};

namespace Routing {
// Replaces the segment stubs of the record part (recorded as
// "Orv::Routing::ReplaceSegmentStubs(<version>, <rm part>)").
ZJHOST_API void ReplaceSegmentStubs(int version, tag_t rm_part);
}  // namespace Routing

namespace Formboard {
// The host's formboard interface; GetInterface is recorded, and so is the part
// conversion ("Orv::Formboard::FormboardAPI::ConvertPart(<rm part>, <version>)").
class ZJHOST_API FormboardAPI {
 public:
  static FormboardAPI* GetInterface();
  void ConvertPart(tag_t rm_part, int version);
};
}  // namespace Formboard

}  // namespace Orv

// The route part type of a part (the first part-type entity of its record part),
// null when it has none. `load` is recorded only.
ZJHOST_API Orv::ROUTE_part_type* ROUTE_ask_route_part(tag_t part, bool load);

namespace zjhost::routing {
// Creates a part-type entity in the part with that formboard part; returns its tag.
ZJHOST_API tag_t create_part_type(tag_t part_or_rm_part, tag_t formboard_part = NULL_TAG);
}  // namespace zjhost::routing
