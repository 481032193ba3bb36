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
  static OM::AttributeId segmentsAttId;  // tags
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
