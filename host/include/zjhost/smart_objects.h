// Smart objects of the host: the parameter objects that define a smart object.
//
// Parameter objects are host objects of class "Orv::SO_parms" or a subclass; the
// object manager builds objects of "Orv::XFORM_dynamic_offset_parms" and of its
// subclasses as that C++ class.
#pragma once
#include <string>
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
  // The algorithm version of the parameters (an optional int; 0 while unset).
  static OM::AttributeId algorithm_versionAttId;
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
// Whether two vectors are parallel (either sense): the length of their cross
// product is not above `tolerance` times the product of their lengths.
ZJHOST_API bool VEC3_is_parallel(const double a[3], const double b[3], double tolerance);
// The angle (0 to 2 pi) that turns `from` into `to` about `axis` (right hand), both
// projected onto the plane normal to the axis.
ZJHOST_API double VEC3_angle_between(const double from[3], const double to[3], const double axis[3]);
// A direction through a point (an object of class "Orv::DIRR" in the part); option 2
// is a fixed direction. 0 when it cannot be made.
ZJHOST_API tag_t DIRR_create_doubles(tag_t part, int option, const double point[3], const double direction[3]);
// A new point of the work part (record type 2), condemned until something uses it;
// its coordinates are the three reals of its record 0xC0C1060.
ZJHOST_API tag_t ES_create_point_condemned(const double xyz[3]);
// The same point, alive (0 on an injected status or without a work part).
ZJHOST_API tag_t ES_create_point(const double xyz[3]);
// A coordinate system of the work part (record type 45) at the origin with the
// 3x3 matrix (row by row); 0 when it cannot be made.
ZJHOST_API tag_t ES_create_csys(const double origin[3], const double matrix[9]);
// The orientation matrix (rows X, Y, Z) and origin of a coordinate system; zeros for a
// tag that is none.
ZJHOST_API void v6062(const tag_t* csys, double matrix[9], double origin[3]);
// Gives a coordinate system its origin back (recorded; a coordinate system the stand-in
// knows takes the origin).
ZJHOST_API void v6063(const tag_t* csys, const double origin[3]);
// A coordinate system of the work part (type 45) at the origin with the values of a
// matrix entity; the flag is recorded.
ZJHOST_API tag_t ES_create_csys_in_wkpt(tag_t matrix, const double origin[3], int flag);
namespace Orv {
// Class identifier of "Orv::CSYSTEM" (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId CSYSTEMClassId;
}  // namespace Orv
// A coordinate system made from a transformation or another coordinate system (update
// option, and the old tag it replaces, recorded): the same matrix and origin.
ZJHOST_API tag_t CSYSTEM_xform_create(tag_t xform, int option, tag_t old);
// A transformation (an entity of type 219 with a matrix and origin, as coordinate
// systems keep them) from an origin and the X and
// Y axes (update option and scale recorded).
ZJHOST_API tag_t XFORM_create_doubles(tag_t part, int option, const double origin[3], const double x_axis[3],
                                      const double y_axis[3], double scale);
// Axes from a Z axis: a 3x3 matrix whose rows are X, Y and the unit Z (X from the
// smallest component of Z). Pure.
ZJHOST_API void MTX3_init_z(const double z[3], double matrix[9]);
// Whether two 3x3 matrices are equal element by element within the tolerance. Pure.
ZJHOST_API bool MTX3_is_equal(const double a[9], const double b[9], double tolerance);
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

// ---------------------------------------------------------------------------
// Parameters, options, extracts and the point and direction parameters routing uses
// ---------------------------------------------------------------------------
namespace zjhost::so {
// Objects of the class (or a subclass) keep their parameters in that attribute cell
// of their own; SO_ask_parms, SO_is_so and set_parms use the cell.
ZJHOST_API void set_parms_cell(Orv::OM::ClassId cls, const Orv::OM::AttributeId* cell);
ZJHOST_API const Orv::OM::AttributeId* parms_cell_of(tag_t smart_object);  // null when none
// Stand-in facts: an inter-part smart object; the transform of an extract; the
// state of an assembly-context transform (fully loaded unless set, not dumb).
ZJHOST_API void set_ip_so(tag_t smart_object, bool on);
ZJHOST_API void set_extract(tag_t smart_object, tag_t xform);
ZJHOST_API void set_xform_state(tag_t xform, bool fully_loaded, bool dumb);
ZJHOST_API int update_option(tag_t smart_object);      // 0 when never set
ZJHOST_API int visibility_option(tag_t smart_object);  // 0 when never set
ZJHOST_API void set_update_option(tag_t smart_object, int option);
}  // namespace zjhost::so

// Gives the smart object the parameters (their object stays owned by the object
// manager); SO_delete_parms takes them off and deletes them; SO_replace_parms
// moves the source's parameters onto the target, whose own are deleted (recorded).
ZJHOST_API void SO_set_parms(tag_t smart_object, Orv::SO_parms* parms);
ZJHOST_API void SO_delete_parms(tag_t smart_object);
ZJHOST_API void SO_replace_parms(tag_t target, tag_t source);
ZJHOST_API void SO_set_update_option(tag_t smart_object, int option);
ZJHOST_API void SO_set_visibility_option(tag_t smart_object, int option);
ZJHOST_API int SO_ask_update_option(tag_t smart_object);
// Status bits of the parents of a smart object for a mode (answer
// "SO__ask_current_status_of_parents", else 0).
ZJHOST_API int SO__ask_current_status_of_parents(tag_t smart_object, int mode);
ZJHOST_API bool SO_is_an_ip_so(tag_t smart_object, bool flag);
// Replaces the parent by another among the smart object's parents of every mode
// (journaled with the flag).
ZJHOST_API void SO_replace_parents(tag_t smart_object, tag_t old_parent, tag_t new_parent, int flag);
// Whether the smart object is an extract; its transform out (0 when none).
ZJHOST_API bool IP_ask_data_of_extract_so(tag_t smart_object, tag_t* xform);
// An assembly-context transform (an object of class "XFORM"; recorded with its
// arguments).
ZJHOST_API tag_t XFORM_assy_context_parms_create(tag_t work_occurrence, tag_t occurrence, int mode);
ZJHOST_API bool XFORM_assy_context_is_fully_loaded(tag_t xform);
ZJHOST_API bool XFORM_is_assy_context_dumb(tag_t xform);

namespace Orv {
extern ZJHOST_API OM::ClassId XFORM_ClassId;
extern ZJHOST_API OM::ClassId DIRR_ClassId;  // directions, "Orv::DIRR"
extern ZJHOST_API OM::ClassId POINT_at_route_pos_parmsClassId;  // routeAttId
extern ZJHOST_API OM::ClassId POINT_on_curve_parmsClassId;      // curveAttId, baseAttId
extern ZJHOST_API OM::ClassId POINT_center_of_conic_parmsClassId;  // baseAttId
extern ZJHOST_API OM::ClassId POINT_extract_parmsClassId;       // baseAttId, xformAttId
extern ZJHOST_API OM::ClassId DIRR_from_port_align_parmsClassId;  // portAttId, flipAttId
extern ZJHOST_API OM::ClassId BCURVE_fixed_length_parmsClassId;
struct ZJHOST_API PointParms {
  static OM::AttributeId parmsAttId;  // of a point made here ("POINT"): its parameters
  static OM::AttributeId routeAttId;
  static OM::AttributeId curveAttId;
  static OM::AttributeId baseAttId;
  static OM::AttributeId xformAttId;
};
struct ZJHOST_API DirrParms {
  static OM::AttributeId parmsAttId;  // of a direction ("Orv::DIRR"): its parameters
  static OM::AttributeId portAttId;
  static OM::AttributeId flipAttId;  // int (a logical)
};
// Parameters of a fixed-length B-curve: per defining point an end direction and two
// values. The query and the setter are recorded.
class ZJHOST_API BCURVE_fixed_length_parms : public SO_parms {
 public:
  ~BCURVE_fixed_length_parms() override;
  int AskPointCount() const;
  void AskEndDirection(int point, tag_t* direction, int* second, int* third) const;
  void SetEndDirection(int point, tag_t direction, int second, int third);
  static OM::AttributeId pointsAttId;      // tags
  static OM::AttributeId directionsAttId;  // tags, one per point
  static OM::AttributeId secondAttId;      // ints, one per point
  static OM::AttributeId thirdAttId;       // ints, one per point
  // The defining points and their setter; whether the curve is defined through its
  // points; the fixed-length flag and the length scalar, with their setters.
  std::vector<tag_t> AskPoints() const;
  void SetPoints(const std::vector<tag_t>& points);
  bool IsThroughPoints() const;
  bool IsFixedLength() const;
  void SetFixedLength(bool on);
  tag_t AskLengthScalar() const;
  void SetLengthScalar(tag_t scalar);
  static OM::AttributeId thruPointsAttId;    // int (a logical)
  static OM::AttributeId fixedLengthAttId;   // int (a logical)
  static OM::AttributeId lengthScalarAttId;  // tag
};
}  // namespace Orv

// Smart points (entities of type 2, class "POINT", in the part of `owner`) with
// parameters of the class named; each creation is recorded with its arguments.
ZJHOST_API tag_t POINT_create_at_route_pos(tag_t owner, int mode, tag_t route, tag_t xform);
ZJHOST_API tag_t POINT_create_on_curve(tag_t owner, int mode, tag_t curve, tag_t base);
ZJHOST_API tag_t POINT_create_center_of_conic(tag_t owner, int mode, tag_t conic);
ZJHOST_API tag_t POINT_create_extract(tag_t point, int mode, tag_t xform);
// The curve a point lies on (its POINT_on_curve_parms), 0 when none.
ZJHOST_API tag_t POINT_ask_on_curve(tag_t point);
// Sets the end points of a line (recorded with the six coordinates).
ZJHOST_API void LINE_set_end_points(tag_t line, const double start[3], const double end[3]);
// Moves a point (its coordinates), a line's start or end point (recorded with the
// coordinates; the stand-in geometry of the line follows).
ZJHOST_API void POINT_set_coordinates(tag_t point, const double xyz[3]);
// The coordinates of a point entity (its coordinates record; zeros when it has none).
ZJHOST_API void ES_ask_coordinates_of_point(tag_t point, double xyz[3]);
ZJHOST_API void LINE_set_start_point(tag_t line, const double xyz[3]);
ZJHOST_API void LINE_set_end_point(tag_t line, const double xyz[3]);
// The children of a smart object for a mode (objects whose parameters name it; SM_alloc array).
ZJHOST_API void SO_ask_children(tag_t smart_object, int mode, int* count, tag_t** children);
// A point at the position in the part, condemned (deleted with the part's next
// clean-up unless something takes it up; recorded).
ZJHOST_API tag_t ES_create_point_in_part_condemn(tag_t part, const double xyz[3]);
// Associative objects of the section-line conversion (objects of classes
// "POINT_conversion_point", "Orv::DIRR", "ASSOC_view_mapped_point",
// "ASSOC_annotation_point"; what they were made of is kept, zjhost::so::made_of).
// A conversion point standing for an old associated object.
ZJHOST_API tag_t POINT_create_conversion_point(tag_t object);
// A direction along a line object (option 2 fixed), and through two points.
ZJHOST_API tag_t DIRR_create_line(tag_t owner, int option, tag_t line, bool reverse);
ZJHOST_API tag_t DIRR_create_two_points(tag_t owner, int option, const tag_t points[2]);
// Data of an associative point: {0, 0, point tag, 0, view tag}.
struct ASSOC_point_data_s {
  int kind;
  int flag;
  tag_t point;
  int unused;
  tag_t view;
};
struct ZJHOST_API ASSOC_view_mapped_pointFactory {
  static Orv::OM::Object* create(const ASSOC_point_data_s* data, tag_t owner);
};
struct ZJHOST_API ASSOC_annotation_pointFactory {
  static Orv::OM::Object* create(const ASSOC_point_data_s* data, tag_t owner);
};
namespace zjhost::so {
// What an object of the section-line conversion was made of: its maker's name, the
// owner and the tags it was given, in order.
struct MadeOf {
  std::string maker;
  tag_t owner = NULL_TAG;
  std::vector<tag_t> tags;
};
ZJHOST_API MadeOf made_of(tag_t object);
}  // namespace zjhost::so

// ---------------------------------------------------------------------------
// Segment-end and extract parameters, curve extracts (routing segments)
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId DIRR_from_segment_end_parmsClassId;   // SegmentEndParms::segmentAttId
extern ZJHOST_API OM::ClassId POINT_at_segment_end_parmsClassId;    // SegmentEndParms::segmentAttId
extern ZJHOST_API OM::ClassId DIRR_extract_parmsClassId;            // PointParms::baseAttId, xformAttId
extern ZJHOST_API OM::ClassId BCURVE_slope_extens_parmsClassId;     // BCURVE_thru_points_parms cells
struct ZJHOST_API SegmentEndParms {
  static OM::AttributeId segmentAttId;
};
struct ZJHOST_API BCURVE_thru_points_parms {
  static OM::AttributeId start_slopeAttId;  // tag: a direction
  static OM::AttributeId end_slopeAttId;    // tag: a direction
  static OM::AttributeId pointsAttId;       // tags: the defining points
};
}  // namespace Orv
// The segment of a direction's DIRR_from_segment_end_parms or a point's
// POINT_at_segment_end_parms (0 when it has none) and its setter.
ZJHOST_API tag_t DIRR_ask_segment_end_segment(tag_t direction);
ZJHOST_API void DIRR_set_segment_end_segment(tag_t direction, tag_t segment);
ZJHOST_API tag_t POINT_ask_segment_end_segment(tag_t point);
ZJHOST_API void POINT_set_segment_end_segment(tag_t point, tag_t segment);
// Evaluates a smart object (recorded).
ZJHOST_API void SO_evaluate(tag_t smart_object);
// Whether the smart object is dumb (a fact tests set, zjhost::so::set_dumb).
ZJHOST_API bool RM_ask_got_dumb_state(tag_t smart_object);
// A curve of the work part extracted from the curve (recorded; same record type).
ZJHOST_API tag_t CURVE_create_extract(tag_t curve, int mode, tag_t prototype, int type, int flag, tag_t xform,
                                      double tolerance);
// Directions (objects of class "Orv::DIRR") aligned with a port, and extracts of a
// direction (recorded).
ZJHOST_API tag_t DIRR_create_from_port_align(tag_t port, int mode, tag_t prototype, bool flip);
ZJHOST_API tag_t DIRR_create_extract(tag_t owner, int mode, tag_t direction, tag_t xform);
namespace zjhost::so {
ZJHOST_API void set_dumb(tag_t smart_object, bool on);
// A new point / direction of the work part with fresh parameters of the class.
ZJHOST_API tag_t make_point(Orv::OM::ClassId parms_class);
ZJHOST_API tag_t make_direction(Orv::OM::ClassId parms_class);
}  // namespace zjhost::so

// The origin, axes, option and scale a transformation was made with (XFORM_create_doubles).
namespace zjhost::so {
struct ZJHOST_API Xform {
  tag_t part = NULL_TAG;
  int option = 0;
  double origin[3] = {0, 0, 0}, x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
  double scale = 0;
};
ZJHOST_API const Xform* find_xform(tag_t xform);  // null when none
}  // namespace zjhost::so

// Parameters of directions along the geometry of a conic, a face, a line or a curve
// (subclasses of "DIRR_parms", an SO_parms), with the tag members that name that
// geometry, and the display marker of a point's parameters.
namespace Orv {
extern ZJHOST_API OM::ClassId DIRR_parmsClassId;
extern ZJHOST_API OM::ClassId DIRR_axis_of_conic_parmsClassId;    // ATT_conic__DIRR596
extern ZJHOST_API OM::ClassId DIRR_axis_of_surface_parmsClassId;  // ATT_face__DIRR1153
extern ZJHOST_API OM::ClassId DIRR_line_parmsClassId;             // ATT_line__DIRR5380
extern ZJHOST_API OM::ClassId DIRR_nor_to_surf_pt_parmsClassId;   // ATT_face__DIRR1153
extern ZJHOST_API OM::ClassId DIRR_on_curve_parmsClassId;         // ATT_curve__DIRR1963
extern ZJHOST_API OM::ClassId DIRR_on_surf_parmsClassId;          // ATT_face__DIRR1153
extern ZJHOST_API OM::AttributeId ATT_conic__DIRR596;
extern ZJHOST_API OM::AttributeId ATT_face__DIRR1153;
extern ZJHOST_API OM::AttributeId ATT_line__DIRR5380;
extern ZJHOST_API OM::AttributeId ATT_curve__DIRR1963;
extern ZJHOST_API OM::AttributeId ATT_point_display_ma__POINT9826;  // int, 0 while unset
}  // namespace Orv
// Smart objects of the planar-milling face points (each creation recorded; objects of
// their own that remember their maker, owner and parents, zjhost::so::made_of): a point
// on a face at two parameter scalars, the direction normal to a plane or face (flip 0
// or 1), and a transformation at a point with an x and a z direction.
ZJHOST_API tag_t POINT_create_on_surface(tag_t owner, int option, tag_t face, tag_t u, tag_t v);
ZJHOST_API tag_t DIRR_create_plane(tag_t owner, int option, tag_t plane, int flip);
ZJHOST_API tag_t XFORM_create_point_xz_dirs(tag_t owner, int option, tag_t point, tag_t x_direction,
                                            tag_t z_direction);
// The z direction (x cross y) and the origin of a transformation made with
// XFORM_create_doubles; zeros for any other tag.
ZJHOST_API void XFORM_ask_z_direction(tag_t xform, double z[3]);
ZJHOST_API void XFORM_ask_point(tag_t xform, double point[3]);

// ---------------------------------------------------------------------------
// Plane directions and the release marks of smart objects (CAM steps)
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId DIRR_plane_parmsClassId;  // an SO_parms
struct ZJHOST_API DIRR_plane_parms {
  static OM::AttributeId planeAttId;  // tag: the plane (a direction or a coordinate system)
  static OM::AttributeId flipAttId;   // int: 0 or 1
};
}  // namespace Orv
// Whether the object's release marks say V16, V17.0.1 and V18 (each false unless set,
// zjhost::so::set_version_marks).
ZJHOST_API bool SO_is_v16_version_set(tag_t object);
ZJHOST_API bool SO_is_v1701_version_set(tag_t object);
ZJHOST_API bool SO_is_v18_version_set(tag_t object);
// The vector of a direction: the one it was made or set with, else the one its plane
// parameters give (the plane's normal, reversed when flipped); zeros otherwise.
ZJHOST_API void DIRR_ask_direction(tag_t direction, double vector[3]);
// The owner of a sub-object (the owner OM_init_tagged_object or its maker gave; 0 none).
ZJHOST_API tag_t OM_ask_subobject_owner(tag_t object);
namespace zjhost::so {
ZJHOST_API void set_version_marks(tag_t object, bool v16, bool v1701, bool v18);
// Gives a direction the vector DIRR_ask_direction answers first.
ZJHOST_API void set_direction_vector(tag_t direction, const double vector[3]);
}  // namespace zjhost::so

// A transformation (type-219 entity, as XFORM_create_doubles makes it) through a point
// along a direction: origin the point's coordinates, Z the direction, X and Y from it
// (MTX3_init_z); the option is recorded. 0 when the point or the direction is none.
ZJHOST_API tag_t XFORM_create_point_z_dir(tag_t part, int option, tag_t point, tag_t direction);
// Reverses a direction in place (journaled): DIRR_ask_direction answers the opposite.
ZJHOST_API void DIRR_flip_direction(tag_t direction);
