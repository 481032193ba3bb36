// Routing library of the host: the OXU conversion mode, the host's own routing
// fixes that the conversion drivers call, the route part type of a part with its
// formboard part, and the formboard interface.
//
// Part types are record-manager entities of type 229 whose objects are of class
// "Orv::ROUTE_part_type" (parent "Orv::RM_entity").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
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
  // The down direction (0 when none), kept in downDirectionAttId.
  tag_t GetDownDirection() const;
  // The part type's QJ6 update (recorded as "Orv::ROUTE_part_type::UpdateQJ6(<tag>)").
  void UpdateQJ6();

  static OM::AttributeId formboardPartAttId;  // optional tag
  static OM::AttributeId downDirectionAttId;  // optional tag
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

// ---------------------------------------------------------------------------
// Positions, ports and route control points (RCPs)
//
// Positions (type 225), ports (type 221) and RCPs (type 220) are entities whose
// objects are of class "Orv::ROUTE_position", "Orv::ROUTE_port" and
// "Orv::ROUTE_control_point" (the last two derive from the first). Every field
// lives in the object's attribute cells, so such a part round-trips through the
// text form. Their smart-object parameters are kept in parmsAttId (SO_ask_parms
// reads the cell).
// ---------------------------------------------------------------------------

// How a position object is placed: method 0 none, 1 at a point, 2 at a segment end
// (index: which end), 3 on an axis, 4 at a transform, 5 at a port, 6 at a route
// position.
struct ES_ROUTE_derive_data_s {
  std::int16_t method;
  std::int16_t index;
  tag_t tag;
};

namespace Orv {

extern ZJHOST_API OM::ClassId ROUTE_positionClassId;
extern ZJHOST_API OM::ClassId ROUTE_portClassId;
extern ZJHOST_API OM::ClassId ROUTE_control_pointClassId;
extern ZJHOST_API OM::ClassId ROUTE_stockClassId;  // type 224 entities
extern ZJHOST_API OM::ClassId ROUTE_segmentClassId;  // old segments, type 222

class ZJHOST_API ROUTE_position : public OM::TaggedObject {
 public:
  ~ROUTE_position() override;
  // Sets the position (recorded as "Orv::ROUTE_position::SetPosition(<tag>, x, y, z)").
  void SetPosition(const double xyz[3]);

  static OM::AttributeId parmsAttId;              // tag: the position parameters
  static OM::AttributeId old_derive_methodAttId;  // int (16-bit), -1: no old derive data
  static OM::AttributeId old_derive_indexAttId;   // int (16-bit)
  static OM::AttributeId positionAttId;           // three reals
};

class ZJHOST_API ROUTE_port : public ROUTE_position {
 public:
  ~ROUTE_port() override;
  void GetRotateVector(double vector[3]) const;
  // The align vector (align_vectorAttId) and the rotate vector's setter.
  void GetAlignVector(double vector[3]) const;
  void SetRotateVector(const double vector[3]);
  static OM::AttributeId align_vectorAttId;  // three reals

  static OM::AttributeId typeAttId;           // int: 1, 2, 4, 8, 16
  static OM::AttributeId rotate_flagAttId;    // int (a byte)
  static OM::AttributeId second_flagAttId;    // int (a byte, next to the rotate flag)
  static OM::AttributeId engagementAttId;     // real
  static OM::AttributeId rotate_vectorAttId;  // three reals
};

class ZJHOST_API ROUTE_control_point : public ROUTE_position {
 public:
  ~ROUTE_control_point() override;
};

// Old segments: end points (three reals each).
class ZJHOST_API ROUTE_segment : public OM::TaggedObject {
 public:
  ~ROUTE_segment() override;
  static OM::AttributeId startAttId;
  static OM::AttributeId endAttId;
};

// Position parameters. Every class carries the derive method that made it; the
// parent check fills two tag sets and answers whether it could; the refresh
// operation is recorded ("Orv::ROUTE_pos_parms::Refresh(<parms>, <flag>)").
extern ZJHOST_API OM::ClassId ROUTE_pos_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_pos_at_pt_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_pos_at_seg_end_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_pos_on_axis_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_pos_at_xform_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_pos_at_port_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_pos_at_route_parmsClassId;
extern ZJHOST_API OM::ClassId ROUTE_port_extract_parmsClassId;

class ZJHOST_API ROUTE_pos_parms : public SO_parms {
 public:
  ~ROUTE_pos_parms() override;
  // The parents of the parameters go into the two sets (recorded; an answer
  // "Orv::ROUTE_pos_parms::CheckParents" of 0 says the check could not be made).
  bool CheckParents(OM::TagSet* parents, OM::TagSet* extra);
  void Refresh(int flag);

  static OM::AttributeId derive_methodAttId;  // int (16-bit)
  static OM::AttributeId pointAttId;          // ROUTE_pos_at_pt_parms
  static OM::AttributeId segmentAttId;        // ROUTE_pos_at_seg_end_parms
  static OM::AttributeId seg_endAttId;        // ROUTE_pos_at_seg_end_parms, int (16-bit)
  static OM::AttributeId axisAttId;           // ROUTE_pos_on_axis_parms
  static OM::AttributeId xformAttId;          // ROUTE_pos_at_xform_parms, ROUTE_port_extract_parms
  static OM::AttributeId proto_portAttId;     // ROUTE_pos_at_port_parms
  static OM::AttributeId routeAttId;          // ROUTE_pos_at_route_parms
  // The transform of port extract parameters (xformAttId).
  tag_t GetXform() const;
};

}  // namespace Orv

// Derive data, routing revision and position of a position object.
ZJHOST_API void ES_ROUTE_ask_rte_derive(tag_t object, ES_ROUTE_derive_data_s* data);
ZJHOST_API void ES_ROUTE_set_rte_derive(tag_t object, const ES_ROUTE_derive_data_s* data);
ZJHOST_API int ES_ROUTE_ask_rte_revision(tag_t object);
ZJHOST_API void ES_ROUTE_set_rte_revision(tag_t object, int revision);
ZJHOST_API void ES_ROUTE_ask_rte_position(tag_t object, double xyz[3]);
// Whether a position can be used: every coordinate finite and within 1e9.
ZJHOST_API bool ROUTE_ensure_pos_is_valid(const double xyz[3]);

// Old link sub-records (rm link records of the entity): the entries of the code,
// the array taken with SM_alloc (null when none) and freed with SM_free; the first
// also answers whether there are entries. Writing replaces every record of the code
// (count 0 with no array removes the link); targets get back-references under the
// partner code.
ZJHOST_API bool ES_ROUTE__ask_refs_of_proto(tag_t entity, int code, int* count, tag_t** tags);
ZJHOST_API void ES_ROUTE__ask_occ_refs_l(tag_t entity, int code, int* count, tag_t** tags);
ZJHOST_API void ES_ROUTE__ask_occ_forward_refs(tag_t entity, int code, int* count, tag_t** tags);
ZJHOST_API void ES_ROUTE__write_link_values(tag_t entity, int count, const tag_t* tags, int code, int partner);

// Ports.
ZJHOST_API tag_t ES_ROUTE_ask_port_stock(tag_t port);  // 0 when none
// Whether the object is extracted from another part (modes 1 and 3).
ZJHOST_API bool ROUTE_ask_port_is_extracted(tag_t object, int mode);
// A new port in the work part extracted from the prototype port through the
// transform (recorded; its parameters are port extract parameters).
ZJHOST_API tag_t ROUTE_port_create_extract(tag_t object, tag_t prototype_port, tag_t xform);
// Terminals and terminal names of a multiport; both arrays from SM_alloc (null when
// none), names each from SM_alloc too.
ZJHOST_API void ROUTE_ask_multiport_terminals(tag_t port, int* terminal_count, tag_t** terminals, int* name_count,
                                              char*** names);
ZJHOST_API bool ROUTE_is_port_stock_port(tag_t port);
ZJHOST_API void ROUTE_dcm3_fixup_SOP_port_placement(tag_t port);  // recorded

// RCPs.
ZJHOST_API bool ROUTE_is_rcp_bend_seg_rcp(tag_t rcp);
// Whether the RCP carries corner information (the corner out, 0 when none).
ZJHOST_API bool ROUTE_ask_tag_corner_info(tag_t rcp, tag_t* corner);
// Whether the RCP may be derived from the smart object (answer
// "ROUTE_rcp_can_be_derived_from_so", else true).
ZJHOST_API bool ROUTE_rcp_can_be_derived_from_so(tag_t rcp, tag_t smart_object);
ZJHOST_API void ROUTE_rcp_update_timestamp_order(tag_t rcp);  // recorded
ZJHOST_API void ES_ROUTE_ask_rcp_segments(tag_t rcp, int* count, tag_t** segments);
ZJHOST_API void ES_ROUTE_ask_rcp_link_objs(tag_t rcp, int* count, tag_t** objects);
ZJHOST_API void ES_ROUTE_del_rcp_link_obj(tag_t rcp, tag_t object);

// Segments: the routing segments of a curve; the two end objects of an old or new
// segment.
ZJHOST_API void ES_ROUTE_ask_curve_segments(tag_t curve, int* count, tag_t** segments);
ZJHOST_API void ES_ROUTE_ask_segment_end_objs(tag_t segment, tag_t ends[2]);
ZJHOST_API tag_t ES_ROUTE_ask_segment_guide_crv(tag_t segment);
// Start point (points[0..2]) and end point (points[3..5]) of an old or new segment.
ZJHOST_API void ES_ROUTE_ask_segment_end_pnts(tag_t segment, double points[6]);

// Whether the object's prototype (the object itself when it is no occurrence) is loaded.
ZJHOST_API bool ES_ROUTE__is_proto_loaded(tag_t object);
// Type of a part type (0 when unset).
ZJHOST_API int ES_ROUTE_ask_part_type_type(tag_t part_type);
// Gives a point on a curve a fixed parameter (recorded).
ZJHOST_API void ROUTE_set_pnt_curve_parms_fixed_t(tag_t point);

namespace Orv::Routing {
extern ZJHOST_API OM::ClassId SegmentParmsClassId;
extern ZJHOST_API OM::ClassId LineSegmentParmsClassId;
extern ZJHOST_API OM::ClassId ArcSegmentParmsClassId;
extern ZJHOST_API OM::ClassId BCurveSegmentParmsClassId;
// Parameters of a segment (a curve that is a segment).
class ZJHOST_API SegmentParms : public SO_parms {
 public:
  ~SegmentParms() override;
  void SetStartPoint(const double xyz[3]);
  void SetEndPoint(const double xyz[3]);
  static OM::AttributeId m_endRCPsAttId;  // two tags
  static OM::AttributeId startAttId;      // three reals
  static OM::AttributeId endAttId;        // three reals
};
}  // namespace Orv::Routing

namespace zjhost::routing {
// Makes a position, port or RCP entity (type 225, 221 or 220) of the part with
// derive data none, no old derive data (-1), revision 0; returns its tag.
ZJHOST_API tag_t create_position(tag_t part_or_rm_part, int type);
// An old segment (type 222) with its guide curve and end objects.
ZJHOST_API tag_t create_old_segment(tag_t part_or_rm_part, tag_t guide_curve, tag_t end0, tag_t end1);
// Stand-in facts of objects that tests set.
ZJHOST_API void set_extracted(tag_t object, int mode, bool on);
ZJHOST_API void set_port_stock(tag_t port, tag_t stock);
ZJHOST_API void set_stock_port(tag_t port, bool on);
ZJHOST_API void set_multiport_terminals(tag_t port, std::vector<tag_t> terminals, std::vector<std::string> names);
ZJHOST_API void set_bend_seg_rcp(tag_t rcp, bool on);
ZJHOST_API void set_corner_info(tag_t rcp, tag_t corner);
ZJHOST_API void set_rcp_segments(tag_t rcp, std::vector<tag_t> segments);
ZJHOST_API void set_rcp_link_objs(tag_t rcp, std::vector<tag_t> objects);
ZJHOST_API std::vector<tag_t> rcp_link_objs(tag_t rcp);
ZJHOST_API void set_curve_segments(tag_t curve, std::vector<tag_t> segments);
ZJHOST_API void set_part_type_type(tag_t part_type, int type);
// Makes a curve a new segment with segment parameters (flavour by the curve's
// type) holding the end RCPs; returns the parameters' tag.
ZJHOST_API tag_t make_segment(tag_t curve, tag_t end0, tag_t end1);
}  // namespace zjhost::routing

// Whether a position may be deleted (answer "Orv::ROUTE_position::can_delete", else 1).
ZJHOST_API int ROUTE_position_can_delete(tag_t position);

// ---------------------------------------------------------------------------
// Segments: old segments, new segments, routes and the geometry helpers
//
// An old segment's end objects are its end-RCP link (67180897) and its follow
// curve the first entry of its follow-curve link (67180801); its other fields are
// attribute cells. A curve (types 3, 5, 9) is a segment when its parameters are
// segment parameters. Curve geometry in the stand-in: a straight run from a start
// to an end point over the parameter range [u0, u1] (zjhost::evc::set_curve).
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId ROUTE_routeClassId;  // route objects (type 168)
// A route: its segment list (query and setter).
class ZJHOST_API ROUTE_route : public OM::TaggedObject {
 public:
  ~ROUTE_route() override;
  std::vector<tag_t> AskSegments() const;
  void SetSegments(const std::vector<tag_t>& segments);
  static OM::AttributeId segmentsAttId;  // tags (the wire segments of a wire route)
  static OM::AttributeId startAttId;     // tag: start RCP of a wire route
  static OM::AttributeId endAttId;       // tag: end RCP of a wire route
  static OM::AttributeId wiresAttId;     // tags: the wires of a harness
};
}  // namespace Orv

struct ROUTE_old_segment_props_s {
  double branch_angle;
  tag_t parent_segment;
  bool terminal;
  bool user_defined_follow;
};

ZJHOST_API tag_t ES_ROUTE_ask_segment_follow_crv(tag_t segment);
ZJHOST_API tag_t ES_ROUTE_ask_seg_follow_crv_l(tag_t segment);
ZJHOST_API void ES_ROUTE_set_segment_end_objs(tag_t segment, const tag_t ends[2]);
// Branch angle, parent segment, terminal and user-defined-follow flags of an old segment.
ZJHOST_API void ES_ROUTE_ask_old_segment_props(tag_t segment, ROUTE_old_segment_props_s* props);
// The old segment's follow parameters and its segment reference (the parent
// segment): setter and query / setter.
ZJHOST_API void ES_ROUTE_set_segment_follow_parms(tag_t segment, double t0, double t1);
ZJHOST_API tag_t ES_ROUTE_ask_segment_ref(tag_t segment);
ZJHOST_API void ES_ROUTE_set_segment_ref(tag_t segment, tag_t other);
// The bend corner of an old segment: the first corner of subtype 0 that lists it
// (pair 374/375), 0 when none.
ZJHOST_API tag_t ES_ROUTE_ask_segment_bend_crnr(tag_t segment);
// The follow curve of a corner (the first entry of its follow-curve link 67180801).
ZJHOST_API tag_t ES_ROUTE_ask_corner_follow_crv(tag_t corner);
// The stocks of a segment (the partner records of the stock's segment link); the
// array from SM_alloc.
ZJHOST_API void ES_ROUTE_ask_segment_stock(tag_t segment, int* count, tag_t** stocks);
ZJHOST_API bool ROUTE_is_segment(tag_t curve);
// Cycles the segments of a record part: curves of types 3, 5 and 9 in that order.
struct ROUTE_segment_cycle_s {
  tag_t rm_part;
  int type_index;
  std::vector<tag_t> pending;
};
ZJHOST_API void ROUTE_cycle_segments(tag_t rm_part, ROUTE_segment_cycle_s* cycle);
ZJHOST_API tag_t ROUTE_next_segment(ROUTE_segment_cycle_s* cycle);  // 0 at the end

// Geometry helpers. Parameters on a curve are normalized (0 at its start, 1 at its
// end) unless denormalized.
ZJHOST_API double ROUTE_ask_length_tolerance();
ZJHOST_API double ROUTE_ask_position_parm(tag_t curve, const double xyz[3]);
ZJHOST_API void ROUTE_ask_position_at_parm(tag_t curve, double u, double xyz[3]);
ZJHOST_API void ROUTE_denormalize_parms(tag_t curve, double* t0, double* t1);
// A new curve of the work part between the curve parameters (recorded).
ZJHOST_API tag_t ROUTE_create_subcurve(tag_t curve, double u0, double u1);
ZJHOST_API tag_t ROUTE__copy_curve(tag_t curve);  // recorded
ZJHOST_API void ROUTE__copy_display_properties(tag_t from, tag_t to);  // recorded
// New RCPs at a curve parameter or at a work-part position (recorded).
ZJHOST_API tag_t ROUTE_create_rcp_at_curve_parm(tag_t curve, double u, bool flag);
ZJHOST_API tag_t ROUTE_create_rcp_by_work_pos(const double xyz[3], bool flag);
// The host's routine that hands an old segment's data over to its guide curve (recorded).
ZJHOST_API void es0030(tag_t old_segment, tag_t guide_curve);

namespace Orv::Routing {
// Fields of segment parameters beyond the ends and points.
struct ZJHOST_API SegmentFields {
  static OM::AttributeId m_followCurveAttId;     // tag
  static OM::AttributeId m_parentSegmentAttId;   // tag
  static OM::AttributeId t0AttId;                // real
  static OM::AttributeId t1AttId;                // real
  static OM::AttributeId userDefinedFollowAttId; // int (a byte)
  static OM::AttributeId branchAngleAttId;       // real
  static OM::AttributeId terminalAttId;          // int (a byte)
  static OM::AttributeId subtype1StockAttId;     // int (a byte)
  static OM::AttributeId dcm3AttId;              // int (a byte)
};
// Recorded: "Orv::Routing::SegmentParms::RemoveObsoleteAttributesQJ5(<parms>)".
ZJHOST_API void RemoveObsoleteAttributesQJ5(SegmentParms* parms);
ZJHOST_API tag_t GetFollowCurve(const SegmentParms* parms);
ZJHOST_API tag_t GetEndRCP(const SegmentParms* parms, int end);
}  // namespace Orv::Routing

namespace zjhost::routing {
// Sets the old segment's fields.
ZJHOST_API void set_old_segment_props(tag_t segment, const ROUTE_old_segment_props_s& props);
ZJHOST_API void set_old_segment_points(tag_t segment, const double start[3], const double end[3]);
// The old segment's follow parameters as last set (both 0 when never).
ZJHOST_API std::pair<double, double> segment_follow_parms(tag_t segment);
// Makes a route object (type 168) with the segment list.
ZJHOST_API tag_t create_route(tag_t part_or_rm_part, int subtype, std::vector<tag_t> segments);
}  // namespace zjhost::routing

// ---------------------------------------------------------------------------
// Design rules
//
// Design-rule entities (type 188) are objects of class "Orv::Routing::DesignRule"
// (subtype 0) or "Orv::Routing::DesignRuleViolation" (subtype 1); rule functions
// and overrides are entities of the same type whose objects are of class
// "Orv::Routing::DesignRuleFunction" and "Orv::Routing::DesignRuleOverride". The
// object lists live in the objects' attribute cells.
// ---------------------------------------------------------------------------
namespace Orv::Routing {
extern ZJHOST_API OM::ClassId DesignRuleClassId;
extern ZJHOST_API OM::ClassId DesignRuleViolationClassId;
extern ZJHOST_API OM::ClassId DesignRuleFunctionClassId;
extern ZJHOST_API OM::ClassId DesignRuleOverrideClassId;

class ZJHOST_API DesignRuleFunction : public OM::TaggedObject {
 public:
  ~DesignRuleFunction() override;
};
class ZJHOST_API DesignRuleOverride : public OM::TaggedObject {
 public:
  ~DesignRuleOverride() override;
};
class ZJHOST_API DesignRule : public OM::TaggedObject {
 public:
  ~DesignRule() override;
  // The object-list setter: the list becomes the tags given.
  void SetObjects(int count, const tag_t* tags);
  std::vector<tag_t> AskObjects() const;
  static OM::AttributeId m_functionAttId;  // tag (two-way pointer)
  static OM::AttributeId objectsAttId;     // tags
};
class ZJHOST_API DesignRuleViolation : public OM::TaggedObject {
 public:
  ~DesignRuleViolation() override;
  void SetObjects(int count, const tag_t* tags);
  std::vector<tag_t> AskObjects() const;
  static OM::AttributeId m_overrideAttId;  // tag (two-way pointer)
  static OM::AttributeId objectsAttId;     // tags
};
}  // namespace Orv::Routing

// The object of a design-rule tag; a tag of another class is the host's cast error
// 580014, the null tag gives null.
ZJHOST_API Orv::Routing::DesignRule* RULE_tag_to_rule(tag_t tag);
ZJHOST_API Orv::Routing::DesignRuleViolation* RULE_tag_to_violation(tag_t tag);
ZJHOST_API Orv::Routing::DesignRuleFunction* RULE_tag_to_function(tag_t tag);
ZJHOST_API Orv::Routing::DesignRuleOverride* RULE_tag_to_override(tag_t tag);

namespace zjhost::routing {
// A design-rule entity of type 188: subtype 0 rule, 1 violation; `kind` 2 makes a
// rule function, 3 an override (subtype 0 both).
ZJHOST_API tag_t create_design_rule(tag_t part_or_rm_part, int kind);
}  // namespace zjhost::routing

// ---------------------------------------------------------------------------
// Corners and cope features
//
// Corner entities (type 228) are objects of class "Orv::Routing::Corner" or of
// its subclasses "OldBendCorner", "MiterCorner", "CopeCorner" and
// "DiscontinuityCorner" (namespace Orv::Routing); create_entity of type 228 makes
// a plain Corner. Every field is an attribute cell. Cope features are objects of
// class "Orv::ROUTE_cope".
// ---------------------------------------------------------------------------
namespace Orv::Routing {
extern ZJHOST_API OM::ClassId CornerClassId;
extern ZJHOST_API OM::ClassId OldBendCornerClassId;
extern ZJHOST_API OM::ClassId MiterCornerClassId;
extern ZJHOST_API OM::ClassId CopeCornerClassId;
extern ZJHOST_API OM::ClassId DiscontinuityCornerClassId;

class ZJHOST_API Corner : public OM::TaggedObject {
 public:
  ~Corner() override;
  tag_t GetRCP() const;
  // The object list (segments of miter and discontinuity corners, stocks of cope
  // corners): query and setter.
  std::vector<tag_t> AskObjects() const;
  void SetObjects(const std::vector<tag_t>& objects);
  static OM::AttributeId m_rcpAttId;      // tag (two-way pointer)
  static OM::AttributeId objectsAttId;    // tags
  // Old bend corners.
  tag_t GetBendSegment() const;
  static OM::AttributeId m_bendSegmentAttId;  // tag (two-way pointer)
  static OM::AttributeId bendRadiusAttId;     // real
  static OM::AttributeId bendValueAttId;      // real: the second bend value
  static OM::AttributeId radiusCheckAttId;    // int (a byte)
};
using OldBendCorner = Corner;
}  // namespace Orv::Routing

namespace Orv {
extern ZJHOST_API OM::ClassId ROUTE_copeClassId;
// Feature parameters of a cope.
class ZJHOST_API ROUTE_cope : public OM::TaggedObject {
 public:
  ~ROUTE_cope() override;
  static OM::AttributeId parentsAttId;         // tags
  static OM::AttributeId target_featureAttId;  // tag
  static OM::AttributeId tool_featuresAttId;   // tags
  static OM::AttributeId update_stateAttId;    // int
};
}  // namespace Orv

// The radius of an arc's stand-in geometry (zjhost::routing::set_arc_radius; 0 when unset).
ZJHOST_API double ES_ask_radius_of_arc(tag_t arc);
// The radius of a bend segment for the bend value: 0 and the radius when the stand-in
// knows one (set_seg_radius), else 1.
ZJHOST_API int ROUTE_ask_seg_radius(tag_t segment, double bend_value, double* radius);
// The point and direction (end minus start of the curve's geometry) at end 0 or 1.
ZJHOST_API void ROUTE_ask_segment_end_props(tag_t segment, int end, double point[3], double direction[3]);
// The sweep feature of a stock and its cope feature at a corner (0 when none).
ZJHOST_API tag_t ES_ROUTE_ask_stock_feature(tag_t stock);
ZJHOST_API tag_t ES_ROUTE_ask_stock_cope_feature(tag_t stock, tag_t corner);

namespace zjhost::routing {
// A corner of the subtype (0 old bend, 1 miter, 2 cope, 3 discontinuity, other: a plain Corner).
ZJHOST_API tag_t create_corner(tag_t part_or_rm_part, int subtype);
ZJHOST_API tag_t create_cope_feature(tag_t part_or_rm_part);
ZJHOST_API void set_arc_radius(tag_t arc, double radius);
ZJHOST_API void set_seg_radius(tag_t segment, double radius);
ZJHOST_API void set_stock_feature(tag_t stock, tag_t feature);
ZJHOST_API void set_stock_cope_feature(tag_t stock, tag_t corner, tag_t feature);
}  // namespace zjhost::routing

// ---------------------------------------------------------------------------
// Connections, route ends, continuous paths, runs and the electrical data root
// ---------------------------------------------------------------------------
// The two ports of a connection: the entries of its current port link (table pair
// 1932/1933) when it has one, else of its old port link (67180417); 0 where absent.
ZJHOST_API void ES_ROUTE_ask_conn_ports_l(tag_t connection, tag_t ports[2]);
// Start and end RCP of a wire route (0 when unset).
ZJHOST_API tag_t ROUTE_ask_route_start(tag_t route);
ZJHOST_API tag_t ROUTE_ask_route_end(tag_t route);
ZJHOST_API void ROUTE_set_route_start(tag_t route, tag_t rcp);
ZJHOST_API void ROUTE_set_route_end(tag_t route, tag_t rcp);
// The wire segments of a wire route and the wires of a harness (SM_alloc arrays).
ZJHOST_API void ES_ROUTE_ask_wire_segments(tag_t route, int* count, tag_t** segments);
ZJHOST_API void ES_ROUTE_ask_harness_wires(tag_t harness, int* count, tag_t** wires);

// A continuous path of segments joined end to end at RCPs.
struct ROUTE_path_def_s {
  tag_t start_rcp;
  tag_t end_rcp;
  int n_segments;
  tag_t* segments;
};
// Joins the segments into continuous paths through their end objects (a segment
// joins a path at an end RCP that no third segment of the list shares); the array
// and each path's segments are freed with ROUTE_destroy_path_array.
ZJHOST_API void ROUTE_build_continuous_paths_from_segs(int count, const tag_t* segments, int* n_paths,
                                                       ROUTE_path_def_s** paths);
ZJHOST_API void ROUTE_destroy_path_array(int n_paths, ROUTE_path_def_s* paths);

// Formboard part attribute of a part with obsolete formboard objects (recorded).
ZJHOST_API void FMBD_add_fmbd_part_attribute(tag_t rm_part);

// Runs: objects of class "Orv::ROUTE_run" kept per part, each with a GUID.
namespace Orv {
extern ZJHOST_API OM::ClassId ROUTE_runClassId;
class ZJHOST_API ROUTE_run : public OM::TaggedObject {
 public:
  ~ROUTE_run() override;
  std::string GetGUID() const;
  void SetGUID(const std::string& guid);
  static OM::AttributeId guidAttId;     // text
  static OM::AttributeId idAttId;       // text
  static OM::AttributeId typeAttId;     // text
  static OM::AttributeId fromAttId;     // tags
  static OM::AttributeId toAttId;       // tags
  static OM::AttributeId membersAttId;  // tags
};
}  // namespace Orv
// An old run object (user-defined object of class "ROUTE_run_udo"): its id and type
// (SM_alloc texts) and its from, to and member items (SM_alloc arrays).
struct ROUTE_run_udo_data_s {
  char* id;
  char* type;
  int n_from;
  tag_t* from;
  int n_to;
  tag_t* to;
  int n_members;
  tag_t* members;
};
ZJHOST_API void ROUTE_run_ask_run_udo_data(tag_t udo, ROUTE_run_udo_data_s* data);
ZJHOST_API void ROUTE_run_free_run_udo_data(ROUTE_run_udo_data_s* data);
ZJHOST_API void ROUTE_run_remove_run_udo(tag_t udo);  // deletes it
ZJHOST_API tag_t ROUTE_run_create_run(const char* id, const char* type, int n_from, const tag_t* from, int n_to,
                                      const tag_t* to, int n_members, const tag_t* members);
// The runs of a part (SM_alloc array), in creation order.
ZJHOST_API void ROUTE_run_ask_runs_in_part(tag_t part, int* count, tag_t** runs);
// A new GUID text (SM_alloc).
ZJHOST_API char* ROUTE_run_create_guid();
// The QJ4 run object of that GUID in the part (0 when none), and a new one.
ZJHOST_API tag_t ROUTE_run_find_udo_qj4(tag_t part, const char* guid);
ZJHOST_API tag_t ROUTE_run_create_udo_qj4(tag_t part, const char* guid);

// User-defined objects (type 191): class name (host-owned text) and strings added.
ZJHOST_API const char* UDOBJ_ask_udo_class_name(tag_t udo);
ZJHOST_API void UDOBJ_add_strings(tag_t udo, int count, const char* const* strings);

namespace Orv::Routing {
extern ZJHOST_API OM::ClassId LogicalConnectionClassId;
extern ZJHOST_API OM::ClassId PathConnectionClassId;  // a subclass of LogicalConnection
extern ZJHOST_API OM::ClassId DataRootClassId;
extern ZJHOST_API OM::ClassId DataRootListClassId;
class ZJHOST_API PathConnection : public OM::TaggedObject {
 public:
  ~PathConnection() override;
  // Its objects (SM_alloc array).
  void AskObjects(int* count, tag_t** objects) const;
  // The operation for an object a connector device accepts (recorded as
  // "Orv::Routing::PathConnection::FixObject(<connection>, <object>)").
  void FixObject(tag_t object);
  static OM::AttributeId objectsAttId;  // tags
};
class ZJHOST_API DataRootList : public OM::TaggedObject {
 public:
  ~DataRootList() override;
  // Recorded as "Orv::Routing::DataRootList::Update(<tag>)".
  void Update();
};
class ZJHOST_API DataRoot : public OM::TaggedObject {
 public:
  ~DataRoot() override;
  // Its objects of the class or a subclass (SM_alloc array).
  void AskObjectsOfClass(OM::ClassId cls, int* count, tag_t** objects) const;
  // Its list object of the kind (1 or 2), null when none.
  DataRootList* AskListObject(int kind) const;
  static OM::AttributeId objectsAttId;  // tags
  static OM::AttributeId list1AttId;    // tag
  static OM::AttributeId list2AttId;    // tag
};
namespace Electrical {
extern ZJHOST_API OM::ClassId ConnectorDeviceClassId;
class ZJHOST_API ConnectorDevice : public OM::TaggedObject {
 public:
  ~ConnectorDevice() override;
  // The device's query (its answer is the acceptsAttId cell; the argument is recorded).
  bool Accepts(int argument) const;
  static OM::AttributeId objectsAttId;  // tags: the objects it references
  static OM::AttributeId acceptsAttId;  // int
};
}  // namespace Electrical
}  // namespace Orv::Routing
// The electrical data root of a record part, of the work part (null when none).
ZJHOST_API Orv::Routing::DataRoot* ELEC_ask_data_root_p(tag_t rm_part);
ZJHOST_API Orv::Routing::DataRoot* ELEC_ask_data_root();
// Whether an object is a stock, and a part fabrication (stand-in facts).
ZJHOST_API bool ROUTE_is_stock(tag_t object);
ZJHOST_API bool ROUTE_is_part_fabrication(tag_t object);

namespace zjhost::routing {
ZJHOST_API tag_t create_connection(tag_t part_or_rm_part);
// A run object of the old kind (entity 191 of class name `class_name`).
ZJHOST_API tag_t create_run_udo(tag_t part_or_rm_part, const std::string& class_name, const std::string& id,
                                const std::string& type, std::vector<tag_t> from, std::vector<tag_t> to,
                                std::vector<tag_t> members);
// The strings added to a user-defined object (UDOBJ_add_strings).
ZJHOST_API std::vector<std::string> udo_strings(tag_t udo);
// The electrical data root of the part, made on first ask; its list objects of kinds 1, 2.
ZJHOST_API Orv::Routing::DataRoot* create_data_root(tag_t part_or_rm_part);
ZJHOST_API tag_t create_data_root_list(Orv::Routing::DataRoot* root, int kind);
ZJHOST_API void set_stock_object(tag_t object, bool on);
ZJHOST_API void set_fabrication(tag_t object, bool on);
// Path arrays built and not yet destroyed.
ZJHOST_API int live_path_arrays();
}  // namespace zjhost::routing

// ---------------------------------------------------------------------------
// Routing lists (type 167): table objects of class "Orv::RLIST" with named, typed
// fields and records (objects of class "Orv::TBL_record")
// ---------------------------------------------------------------------------
// A field value: type 1 double, 2 nothing, 3 integer, 4 text (SM_alloc, the
// reader's to free), 5 tag.
struct TBL_field_s {
  int type;
  double d;
  int i;
  char* s;
  tag_t t;
};
namespace Orv {
extern ZJHOST_API OM::ClassId RLISTClassId;
extern ZJHOST_API OM::ClassId TBL_recordClassId;
class ZJHOST_API RLIST : public OM::TaggedObject {
 public:
  ~RLIST() override;
  int AskKind() const;
  // The field names (SM_alloc array of SM_alloc texts; RLIST_free_string_array).
  void AskFieldNames(int* count, char*** names) const;
  void AddReferenceTag(tag_t tag);
  static OM::AttributeId kindAttId;       // int
  static OM::AttributeId namesAttId;      // the field names, one text per column
  static OM::AttributeId recordsAttId;    // tags: the records in order
  static OM::AttributeId refTagsAttId;    // tags: the reference tags
  static OM::AttributeId hashedAttId;     // tags: the records in the list's record hash
};
class ZJHOST_API TBL_record : public OM::TaggedObject {
 public:
  ~TBL_record() override;
  std::vector<TBL_field_s> fields;  // texts owned by the record
};
}  // namespace Orv
// Attribute cells of routing lists.
extern ZJHOST_API Orv::OM::AttributeId ATT_field_table__RLIST9229;     // pointer: the field table
extern ZJHOST_API Orv::OM::AttributeId ATT_from_comp_table__RLIST5335; // pointer
extern ZJHOST_API Orv::OM::AttributeId ATT_to_comp_table__RLIST7606;   // pointer
extern ZJHOST_API Orv::OM::AttributeId ATT_tbl_field_types__RLIST1463; // ints
extern ZJHOST_API Orv::OM::AttributeId ATT_tbl_forwardlinks__RLIST1689; // tags
ZJHOST_API void RLIST_free_string_array(int count, char** names);
// Inserts the record into the string-object map under (key 1, key 2).
ZJHOST_API void RLIST_insert_record_into_hash_of_hash(const char* key1, const char* key2, Orv::OM::StringObjectMap* table,
                                                     tag_t record);
// The 1-based column of a field name (compared exactly), -1 when absent.
ZJHOST_API int RLIST_ask_list_fld_offset(tag_t list, const char* name);
ZJHOST_API void RLIST_ask_list_records(tag_t list, int* count, tag_t** records);
ZJHOST_API void RLIST_delete_record(tag_t list, tag_t record);
ZJHOST_API bool RLIST_find_obj_in_ref_tags(tag_t list, tag_t tag);
ZJHOST_API void RLIST_insert_record_into_list_hash(tag_t list, tag_t record);
// The field of a record at a 1-based column (type 2 when absent); a text comes as a copy.
ZJHOST_API void TBL_ask_field(tag_t record, int column, TBL_field_s* value);
// The field itself, for a write in place (null when absent).
ZJHOST_API TBL_field_s* TBL_ask_field_ptr(tag_t record, int column);
// Cycles the records of a list: 0 starts, 0 on return ends.
ZJHOST_API tag_t TBL_cycle_records(tag_t list, tag_t record);
ZJHOST_API void TBL_ask_table_field_names(tag_t list, int* count, char*** names);
ZJHOST_API tag_t TBL_create_record(tag_t list);
ZJHOST_API void TBL_append_double(tag_t record, double value);
ZJHOST_API void TBL_append_int(tag_t record, int value);
ZJHOST_API void TBL_append_string(tag_t record, const char* value);
ZJHOST_API void TBL_append_tag(tag_t record, tag_t value);
ZJHOST_API void TBL_append_record(tag_t list, tag_t record);
namespace zjhost::routing {
// A routing list (entity 167 of the subtype) of the kind with the field names.
ZJHOST_API tag_t create_rlist(tag_t part_or_rm_part, int subtype, int kind, const std::vector<std::string>& names);
// A record of the list with the fields (texts copied), appended to it.
ZJHOST_API tag_t add_rlist_record(tag_t list, const std::vector<TBL_field_s>& fields);
// Appends a field to a record (a text copied into the record's own storage).
ZJHOST_API void append_record_field(tag_t record, const TBL_field_s& field);
}  // namespace zjhost::routing

// ---------------------------------------------------------------------------
// Segment fix-ups: fixed-length and interior segments, characteristics of the part
// type, DCM3 constraint data, spline path extensions, segment parameter updates
// ---------------------------------------------------------------------------
// The position of an RCP (its position cell).
ZJHOST_API void ES_ROUTE_ask_rcp_position(tag_t rcp, double xyz[3]);
// Whether a segment curve has fixed length (its follow curve has fixed-length
// parameters with the flag set), is interior, is piggy-back (stand-in facts for
// the last two).
ZJHOST_API bool ES_ROUTE_is_segment_fixed_length(tag_t segment);
ZJHOST_API bool ES_ROUTE_is_segment_interior(tag_t segment);
ZJHOST_API bool ROUTE_is_segment_piggy_back(tag_t segment);
// Follow parameters of a new segment (t0, t1 cells) and its end points (setter).
ZJHOST_API void ES_ROUTE_ask_segment_follow_parms(tag_t segment, double* t0, double* t1);
ZJHOST_API void ES_ROUTE_set_segment_end_pnts(tag_t segment, const double points[6]);
// Integer characteristics of a part type: false when it has none of that name.
ZJHOST_API bool ROUTE_ask_charx_int_value(tag_t part_type, const char* name, int* value);
ZJHOST_API void ROUTE_set_charx_int_value(tag_t part_type, const char* name, int value);
// DCM3: whether the part uses it (a stand-in fact), the constraints joining an end
// object to a segment (count), attaching (recorded), the host's fix-ups (recorded),
// the counts of a part's constraints by type for an object (stand-in facts).
ZJHOST_API bool ROUTE_is_dcm3_active(tag_t part);
ZJHOST_API int ROUTE_dcm3_find_joining_constraints(tag_t segment, tag_t end_object);
ZJHOST_API void ROUTE_dcm3_attach_obj_to_segment(tag_t end_object, tag_t segment, int flag);
ZJHOST_API void ROUTE_dcm3_fixup_system_attachments(tag_t segment);
ZJHOST_API void ROUTE_fixup_bend_corner_constraints(tag_t corner);
ZJHOST_API std::vector<int> ROUTE_dcm3_get_count_of_constraint_types(tag_t object);
namespace Orv {
extern ZJHOST_API OM::ClassId ROUTE_segment_setClassId;
extern ZJHOST_API OM::ClassId ROUTE_part_anchorClassId;
// The control-point flag byte of an RCP.
struct ZJHOST_API ControlPointFields {
  static OM::AttributeId flagAttId;  // int (a byte)
};
namespace Routing {
extern ZJHOST_API OM::ClassId SplinePathExtensionClassId;
// A spline path extension: two object arrays.
struct ZJHOST_API SplinePathExtension {
  static OM::AttributeId objects1AttId;  // tags
  static OM::AttributeId objects2AttId;  // tags
};
struct ZJHOST_API BCurveSegmentFields {
  static OM::AttributeId m_splineDataConstraintAttId;  // tag (two-way)
};
// The segment parameters' update operations (recorded): of QJ7.0 parts, and the
// older one with its argument.
ZJHOST_API void UpdateSegmentParmsQJ70(SegmentParms* parms);
ZJHOST_API void UpdateSegmentParms(SegmentParms* parms, int argument);
// The spline path extensions of a part type (filled into the set).
ZJHOST_API void AskSplinePathExtensions(const ROUTE_part_type* type, std::vector<tag_t>* extensions);
}  // namespace Routing
}  // namespace Orv
namespace zjhost::routing {
ZJHOST_API void set_interior(tag_t segment, bool on);
ZJHOST_API void set_piggy_back(tag_t segment, bool on);
ZJHOST_API void set_dcm3_active(tag_t part, bool on);
ZJHOST_API void set_joining_constraints(tag_t segment, tag_t end_object, int count);
ZJHOST_API void set_constraint_counts(tag_t object, std::vector<int> counts);
ZJHOST_API void set_spline_path_extensions(tag_t part_type, std::vector<tag_t> extensions);
}  // namespace zjhost::routing

// ---------------------------------------------------------------------------
// Stocks, stock data, cross sections, sweep definitions and route sweeps
//
// Stocks (type 224, class "Orv::ROUTE_stock"), stock data (227) and cross sections
// (226) keep their fields in attribute cells. Route sweeps are feature records of
// the concept-model part whose route-sweep cell is 1 (cells of "Orv::ROUTE_sweep").
// ---------------------------------------------------------------------------
namespace Orv {
class FEATURE_RECORD;
struct ZJHOST_API StockFields {
  static OM::AttributeId stockDataAttId;  // tag
  static OM::AttributeId slaveAttId;      // tag: the sweep definition
  static OM::AttributeId updateStateAttId;      // int
  static OM::AttributeId crossAttId;            // tag: the cross section
  static OM::AttributeId portsAttId;            // two tags
  static OM::AttributeId substockAttId;         // tag
  static OM::AttributeId versionAttId;          // int: the stock version
  static OM::AttributeId profileFlagAttId;      // int
  static OM::AttributeId rotationAttId;         // real
  static OM::AttributeId flipAttId;             // int (a logical)
  static OM::AttributeId featuresAttId;         // tags: all its features
  static OM::AttributeId lengthAttId;           // real
  static OM::AttributeId originalLengthAttId;   // real
  static OM::AttributeId overstockTypeAttId;    // int
  static OM::AttributeId overstockLengthAttId;  // real
  static OM::AttributeId wrappedLengthAttId;    // real
  static OM::AttributeId bundledAttId;          // int (a logical)
  static OM::AttributeId fillerAttId;           // int (a logical)
  static OM::AttributeId overstockAttId;        // int (a logical)
  static OM::AttributeId candidatesAttId;       // tags: merge candidates (at most two)
  static OM::AttributeId circularAttId;         // int (a logical), of a cross section
  static OM::AttributeId bundleAttId;           // int (a logical), of stock data: unset is a bundle
};
struct ZJHOST_API CrossSectionFields {
  static OM::AttributeId curvesAttId;  // tags: the cross curves
};
extern ZJHOST_API OM::ClassId ROUTE_sweep_defClassId;
// The sweep definition of a stock: its sweeps (query and setter).
class ZJHOST_API ROUTE_sweep_def : public OM::TaggedObject {
 public:
  ~ROUTE_sweep_def() override;
  std::vector<tag_t> AskSweeps() const;
  void SetSweeps(int count, const tag_t* sweeps);
  // Recorded as "Orv::ROUTE_sweep_def::RemoveObsoleteAttributesQJ6(<tag>)".
  void RemoveObsoleteAttributesQJ6();
  // Its second object list and its transform list.
  std::vector<tag_t> AskSecondList() const;
  std::vector<tag_t> AskTransforms() const;
  static OM::AttributeId sweepsAttId;  // tags
  static OM::AttributeId secondAttId;  // tags
  static OM::AttributeId xformsAttId;  // tags
};
extern ZJHOST_API OM::ClassId ROUTE_stock_xform_parmsClassId;
// Recorded as "Orv::ROUTE_stock_xform_parms::RemoveObsoleteAttributesQJ6(<parms>)".
ZJHOST_API void RemoveObsoleteAttributesQJ6(SO_parms* stock_xform_parms);
extern ZJHOST_API OM::ClassId ROUTE_sweepClassId;
struct ZJHOST_API SweepFields {
  static OM::AttributeId profilesAttId;          // tags: the profiles of a sweep feature
  static OM::AttributeId algorithmVersionAttId;  // int (SWEEP_based_parms algorithm_version)
  static OM::AttributeId tolAttId;               // real: element 0 of SWEEP_based_parms tol
  static OM::AttributeId routeSweepAttId;  // int: 1 for a route sweep
  static OM::AttributeId stockAttId;      // tag
  static OM::AttributeId guidesAttId;     // tags
  static OM::AttributeId toleranceAttId;  // real (set by the tolerance setter)
};
namespace WireFrame {
extern ZJHOST_API OM::ClassId CurveExtractParmsClassId;
}  // namespace WireFrame
}  // namespace Orv
ZJHOST_API tag_t ROUTE_stock_ask_stock_data(tag_t stock);
ZJHOST_API void ROUTE_stock_set_stock_data(tag_t stock, tag_t stock_data);
ZJHOST_API Orv::ROUTE_sweep_def* ROUTE_stock_ask_stock_slave(tag_t stock);
// Host conversions of stock data and cross sections (recorded).
ZJHOST_API void ES_ROUTE_convert_stock_data(tag_t stock_data);
ZJHOST_API void ES_ROUTE_convert_cross(tag_t cross_section);
// The cross curves of a cross section (SM_alloc array).
ZJHOST_API void ES_ROUTE_ask_cross_curves(tag_t cross_section, int* count, tag_t** curves);
// Route sweeps: the test, the guides (SM_alloc array), the stock and its setter,
// the tolerance setter.
ZJHOST_API bool ROUTE_is_route_sweep(Orv::FEATURE_RECORD* feature);
ZJHOST_API void ROUTE_ask_sweep_guide(Orv::FEATURE_RECORD* sweep, int* count, tag_t** guides);
ZJHOST_API tag_t ROUTE_sweep_ask_stock(Orv::FEATURE_RECORD* sweep);
ZJHOST_API void ROUTE_sweep_set_stock(Orv::FEATURE_RECORD* sweep, tag_t stock);
ZJHOST_API void ROUTE_sweep_set_tolerance(Orv::FEATURE_RECORD* sweep, double tolerance);
// Stock services.
ZJHOST_API int ROUTE_stock_ask_stock_update_state(tag_t stock);
ZJHOST_API void ROUTE_stock_set_stock_update_state(tag_t stock, int state);
ZJHOST_API int ROUTE_ask_overstock_type(tag_t stock);
ZJHOST_API double ROUTE_ask_overstock_length(tag_t stock);
ZJHOST_API void ROUTE_set_overstock_wrapped_length(tag_t stock, double length);
ZJHOST_API tag_t ES_ROUTE_ask_stock_cross(tag_t stock);
ZJHOST_API bool ES_ROUTE_is_cross_circular(tag_t cross_section);
ZJHOST_API void ES_ROUTE_ask_stock_ports(tag_t stock, tag_t ports[2]);
// The up vector of a port's align vector: the unit vector of the first axis among
// Z, X not nearly parallel to it, made perpendicular to it.
ZJHOST_API void ROUTE_compute_port_up_vector(const double align[3], double up[3]);
ZJHOST_API void ROUTE_ask_sweep_profile(tag_t sweep, int* count, tag_t** profiles);
ZJHOST_API void ES_ROUTE_set_sweep_stock(tag_t sweep, tag_t stock);
ZJHOST_API void ROUTE_stock_ask_segments(tag_t stock, int* count, tag_t** segments);  // link 335617505
ZJHOST_API int ROUTE_stock_ask_stock_version(tag_t stock);
ZJHOST_API void ROUTE_stock_convert_prev19(tag_t stock);  // recorded
ZJHOST_API tag_t ROUTE_stock_ask_substock(tag_t stock);
ZJHOST_API int ROUTE_stock_ask_stock_profile_flag(tag_t stock);
ZJHOST_API void ROUTE_stock_sync_sweep_def(tag_t stock);         // recorded
ZJHOST_API void ROUTE_stock_sweep_update_so_objs(tag_t stock);   // recorded
ZJHOST_API double ROUTE_stock_ask_stock_rotation(tag_t stock);
ZJHOST_API void ROUTE_stock_set_stock_rotation(tag_t stock, double rotation);
ZJHOST_API void ROUTE_stock_ask_stock_flip(tag_t stock, bool* flip);
ZJHOST_API void ROUTE_stock_set_stock_flip(tag_t stock, bool flip);
ZJHOST_API void ROUTE_set_default_length_tol();  // recorded
ZJHOST_API void ROUTE_stock_ask_merge_candidates(tag_t stock, int* count, tag_t candidates[2]);
ZJHOST_API bool ROUTE_are_segments_disconnected(tag_t segment1, tag_t segment2, tag_t rcp);  // answer, else false
ZJHOST_API tag_t ROUTE_create_disc_corner_no_update(tag_t rcp, tag_t segment1, tag_t segment2);  // recorded
ZJHOST_API void ROUTE_stock_ask_all_features(tag_t stock, int* count, tag_t** features);
ZJHOST_API void ROUTE_stock_set_original_length(tag_t stock, double length);
ZJHOST_API double ROUTE_ask_stock_length(tag_t stock);
ZJHOST_API void ES_ROUTE_ask_stock_data_is_bundle(tag_t stock_data, bool* is_bundle);
ZJHOST_API bool ROUTE_stock_is_bundled(tag_t stock);
ZJHOST_API bool ROUTE_is_overstock(tag_t stock);
ZJHOST_API bool ROUTE_is_stock_filler(tag_t stock);
ZJHOST_API void ROUTE_fix_pr_1306342(tag_t stock);  // recorded
ZJHOST_API bool ROUTE_is_stock_component_part(tag_t part);  // answer, else false
ZJHOST_API void ROUTE_remove_unused_stock_data(tag_t part);  // recorded
namespace Orv::Routing {
// The mechanical stock device; its one operation, named `AddStock`, is recorded.
class ZJHOST_API StockDevice {
 public:
  void AddStock(tag_t stock);
};
struct ZJHOST_API StockDeviceFactory {
  static StockDevice* MechanicalGuidObject(OM::Object* stock, const char* name);
};
}  // namespace Orv::Routing

namespace zjhost::routing {
// A sweep definition for the stock with the sweeps.
ZJHOST_API tag_t create_sweep_def(tag_t stock, std::vector<tag_t> sweeps);
// The matrix the transform gets when the stock's sweep definition is next
// synchronised (ROUTE_stock_sync_sweep_def); without one the sync changes nothing.
ZJHOST_API void set_synced_xform(tag_t stock, tag_t xform, const double matrix[16]);
}  // namespace zjhost::routing
