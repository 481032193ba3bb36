// The host's kernel interface (routines to the geometric kernel Kernix). Every
// kernel-interface routine takes its arguments by pointer and returns an integer
// error in its last argument (0 success).
#pragma once

#include "zjhost/types.h"

// A 4 x 4 matrix stored row by row.
struct MTX4_s {
  double m[16];
};

// Request of KI_oulerr for the name of the kernel-interface routine that failed last.
constexpr int KI_REQUEST_FAILED_ROUTINE = 13101;
// Bytes KI_oulerr writes at most into the caller's text buffer: a routine name of
// fewer bytes comes with its terminating zero, a name of 8 or more bytes is cut to 8
// and comes without one.
constexpr int KI_ROUTINE_NAME_BYTES = 8;

// Kernel-interface enquiry. For KI_REQUEST_FAILED_ROUTINE the stand-in writes the
// routine name a test queued (answer text "KI_oulerr"; none queued: the empty name)
// into `text` as above and sets *number and *ifail to 0. Other requests write
// nothing and give *ifail 1.
ZJHOST_API void KI_oulerr(const int* request, int* number, char* text, int* ifail);


// Solid entities (record type 70): the body of a solid (0 when it has none) and
// whether a body is a sheet.
ZJHOST_API tag_t ES_solid_ask_body(tag_t solid);
ZJHOST_API logical ES_solid_is_a_sheet_body(tag_t body);
// The owner (the solid) of a face or edge of a solid; 0 when it has none.
ZJHOST_API void es7009(const tag_t* face_or_edge, tag_t* owner);

namespace zjhost::kernel {
// The prototype of an occurrence, for look-ups that fall back from an occurrence to
// what it instances: false when the tag is no occurrence. The occurrence family
// registers it; without it no tag is an occurrence.
using OccurrencePrototypeHook = bool (*)(tag_t object, tag_t* prototype);
ZJHOST_API void set_occurrence_prototype_hook(OccurrencePrototypeHook hook);
// The nine values of a matrix entity, which the views family keeps and registers;
// without the hook old matrices read as the identity.
using MatrixValuesHook = void (*)(tag_t matrix, double values[9]);
ZJHOST_API void set_matrix_values_hook(MatrixValuesHook hook);
}  // namespace zjhost::kernel

namespace zjhost::kernel {
// What the three services above answer for a tag.
ZJHOST_API void set_solid_body(tag_t solid, tag_t body);
ZJHOST_API void set_sheet_body(tag_t body, bool sheet);
ZJHOST_API void set_owner(tag_t face_or_edge, tag_t owner);
}  // namespace zjhost::kernel
// The kernel tag of a solid body: the entity's tag unless a test queues an int
// answer under this name.
ZJHOST_API int ES_solid_ask_kernix_tag(tag_t body);

// Number tolerance of the session (1e-10 unless a test sets it); the length tolerance
// is EQ_ask_length_tolerance (system.h).
ZJHOST_API double EQ_ask_number_tolerance();
namespace zjhost::kernel {
ZJHOST_API void set_number_tolerance(double number);
}  // namespace zjhost::kernel

// Faces of solids (entities of type 70 subtype 2) and their surfaces.
// The surface entity of the face (0 unless a test sets one).
ZJHOST_API void es70sf2(const tag_t* face, tag_t* surface);
// Prepares the face's own surface (recorded).
ZJHOST_API void es70sf3(const tag_t* face);
// Prepares the face for evaluation at the tolerance; *error from an injected status, else 0.
ZJHOST_API void kfp000(const tag_t* face, const double* tolerance, int* error);
// Whether the face's parameters need remapping (false unless a test says so).
ZJHOST_API logical REMAP_needed(tag_t face, void* pool, int flag);
namespace zjhost::kernel {
ZJHOST_API void set_face_surface(tag_t face, tag_t surface);
ZJHOST_API void set_remap_needed(tag_t face, bool on);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Kernix entities: bodies and what they contain (groups of class token 6005, faces
// 5004, edges 5002), and the int attributes on them. An attribute is an entity of
// its own, found by its definition (KI_idaten gives one number per name). Every
// routine gives *ifail 0 on success and 1 for an entity that does not exist.
// ---------------------------------------------------------------------------
#include <string>
#include <vector>

constexpr int KI_CLASS_GROUP = 6005;
constexpr int KI_CLASS_FACE = 5004;
constexpr int KI_CLASS_EDGE = 5002;

// The attribute definition of a name.
ZJHOST_API void KI_idaten(const char* name, int* attdef, int* ifail);
// The attribute of that definition on the entity, 0 when it has none.
ZJHOST_API void KI_outatt(const int* entity, const int* attdef, int* attribute, int* ifail);
// The ints of an attribute: at most *max into values, *count the number held.
ZJHOST_API void KI_gtinli(const int* attribute, const int* max, int* count, int* values, int* ifail);
// Deletes entities (attributes, groups; a body's contents with it).
ZJHOST_API void KI_delent(const int* count, const int* entities, int* ifail);
// The entities of a class token the entity contains (a body its groups, faces and
// edges; a group its members), in insertion order; the array (null when none) is
// freed with SM_free.
ZJHOST_API void KI_idcoen(const int* entity, const int* class_token, int* count, int** entities, int* ifail);
// Item `index` (1-based) of a list of `count` entities that KI_idcoen handed out;
// ifail 1 (and item 0) for an index outside the list.
ZJHOST_API void KI_gttgli(const int* list, const int* count, const int* index, int* item, int* ifail);
// Attribute definitions of the concept model: "ptag" (an old persistent tag), "dumy"
// (a group's dummy marker), "fref", "eref", "caps", "curv" of old face groups.
ZJHOST_API int CM_ATTR_ask_ptag_attribute();
ZJHOST_API int CM_ATTR_ask_dumy_attribute();
ZJHOST_API int CM_ATTR_ask_fref_attribute();
ZJHOST_API int CM_ATTR_ask_eref_attribute();
ZJHOST_API int CM_ATTR_ask_caps_attribute();
ZJHOST_API int CM_ATTR_ask_curv_attribute();
// Int attributes by definition: the count held (at most max copied), -1 when absent.
ZJHOST_API int get_int_attribute(int entity, int attdef, int max, int* values);
// Puts an int attribute of a definition name ("facr", "edgr", "scps", "scrv").
ZJHOST_API void put_int_attribute_unconverted(int entity, const char* name, int count, const int* values);
// Deletes the attributes of a definition name from the entity.
ZJHOST_API void del_attrs(int entity, const char* name);
// Reports a kernel-interface status (recorded).
ZJHOST_API void pxerr(int status);
// The solid entity of a Kernix body, 0 when none.
ZJHOST_API tag_t pxlook(int body);
// Strips a body from the part (recorded; the body is gone).
ZJHOST_API void strip_zj_body(int body);

namespace zjhost::kernel {
ZJHOST_API int add_body();
ZJHOST_API int add_entity(int body, int class_token);
ZJHOST_API void add_member(int group, int entity);
ZJHOST_API void set_attribute(int entity, const std::string& name, std::vector<int> values);
ZJHOST_API bool has_attribute(int entity, const std::string& name);
ZJHOST_API std::vector<int> attribute(int entity, const std::string& name);
ZJHOST_API bool exists(int entity);
ZJHOST_API std::vector<int> bodies();  // in creation order
ZJHOST_API void set_body_solid(int body, tag_t solid);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Edge and face evaluators on simple analytic geometry. A test gives an edge a
// line segment or a circular arc and a face a plane or a cylinder; the evaluators
// answer from that geometry. An edge or face without geometry is a misuse
// (tolerated: zeros).
// ---------------------------------------------------------------------------
// The parameter bounds of an edge: a line from 0 to its length, an arc from its
// start angle to its end angle (radians).
ZJHOST_API void PX_ask_p_bounds_of_edge(tag_t edge, double* t0, double* t1);
// True for a full circle.
ZJHOST_API logical PX_edge_is_closed(tag_t edge);
// The edge at parameter *t: mode 1 the point, mode 2 the first derivative.
ZJHOST_API void pxpopc(const tag_t* edge, const double* t, const int* mode, double* result);
// The face at parameters uv[2]: the point (pxpops) and the unit normal (pxperp).
ZJHOST_API void pxpops(const tag_t* face, const double* uv, double* point);
ZJHOST_API void pxperp(const tag_t* face, const double* uv, double* normal);

namespace zjhost::kernel {
// A straight edge from `start` (parameter 0) to `end` (parameter = length).
ZJHOST_API void set_line_edge(tag_t edge, const double* start, const double* end);
// A circular edge around `centre` in the plane of the unit axes x and y (normal
// x cross y) of `radius`, from angle t0 to t1; closed when it is a full circle.
ZJHOST_API void set_arc_edge(tag_t edge, const double* centre, const double* x, const double* y, double radius,
                             double t0, double t1);
// A plane face: point(u, v) = origin + u x + v y, normal x cross y (unitised).
ZJHOST_API void set_plane_face(tag_t face, const double* origin, const double* x, const double* y);
// A cylinder face: point(u, v) = origin + r (cos u x + sin u y) + v (x cross y),
// normal the outward radial direction.
ZJHOST_API void set_cylinder_face(tag_t face, const double* origin, const double* x, const double* y, double radius);
// The edge's point at t (false, zeros, for an edge without geometry).
ZJHOST_API bool edge_point(tag_t edge, double t, double point[3]);
}  // namespace zjhost::kernel
// The circle of an arc edge: centre, the two in-plane unit axes and the radius
// (zeros for an edge that is no arc).
ZJHOST_API void PX_circle_edge_ask(tag_t edge, double centre[3], double x[3], double y[3], double* radius);
// The parameter (sixth argument) of a point (first, its coordinates) on an edge
// (second): on an arc the angle from t0 within one turn, on a line the distance of
// the point's projection from the start. The other arguments are the host's: the
// distance to the edge (fourth) and the foot point (fifth) are filled, the third,
// seventh and eighth may be null (the seventh is set to 0).
ZJHOST_API void em0150_(const double point[3], const tag_t* edge, const double* tolerance, double* distance,
                        double foot[3], double* parameter, int* status, const int* mode);

// ---------------------------------------------------------------------------
// Normals, curve ends and plane projection of the CAM conversion
// ---------------------------------------------------------------------------
// The normal of a face at the point given; *status 1 when found, 0 otherwise (a face
// without a normal a test set).
ZJHOST_API void pxnorm(const tag_t* face, const double point[3], double normal[3], int* status);
// The parameter range of a curve and its end data (start point, end point); *error 1
// and zeros for a curve without end data a test set.
ZJHOST_API void e7009(const tag_t* curve, double range[2], double ends[6], int* error);
// The plane coordinates of the projection of a point into a plane given by its point
// and its two axes (nine values: point, first axis, second axis).
ZJHOST_API void ba106(const double point[3], const double plane[9], double uv[2]);

namespace zjhost::kernel {
ZJHOST_API void set_face_normal(tag_t face, const double normal[3]);
ZJHOST_API void set_curve_ends(tag_t curve, const double range[2], const double ends[6]);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Kernel services of the modeling version steps
// ---------------------------------------------------------------------------
// A kernel-interface list (token 10001: ints/tags) of the values; deleted with KI_delent.
ZJHOST_API void KI_crlist(const int* token, const int* count, const int* values, int* list, int* ifail);
// The kernel type of a body (5601 solid unless a test sets another).
ZJHOST_API void KI_enbyty(const int* body, int* type, int* ifail);
// Creates surface geometry for a face (recorded): *status the int answer queued
// under "KI_crfasu status" (0 when none), *ifail the one under "KI_crfasu".
ZJHOST_API void KI_crfasu(const int* face, int* status, int* ifail);
// The box of an entity (low x, y, z, high x, y, z; zeros unless a test sets it).
ZJHOST_API void KI_enbxen(const int* entity, double box[6], int* ifail);
// Recorded kernel actions.
ZJHOST_API void KI_blerem(const int* edge, int* ifail);
ZJHOST_API void KI_mergen(const int* body, int* ifail);
ZJHOST_API void KI_error_vset_hit_list(const int* value);
ZJHOST_API void UNDO_KRNX_cre_partition(int* partition);
namespace zjhost::kernel {
ZJHOST_API void set_box(int entity, const double box[6]);
ZJHOST_API void set_body_type(int body, int type);
ZJHOST_API std::vector<int> list_values(int list);
}  // namespace zjhost::kernel
// The session's modelling tolerance (request 1: 1e-6 unless a test sets another).
ZJHOST_API void KI_oumodp(const int* request, double* value, int* ifail);
// The body of a face (its owner; *ifail 1 for no face).
ZJHOST_API void KI_enbyfa(const int* face, int* body, int* ifail);
namespace zjhost::kernel {
ZJHOST_API void set_modelling_tolerance(double value);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Kernel features, the kernel-to-host table and the bulletin board of kernel changes
// ---------------------------------------------------------------------------
// The kernel-interface error word: pxerr raises host error 900 when it is 14 (and
// clears it).
extern ZJHOST_API int vkierr;
// A kernel feature's number of members, and its members as a kernel list (token
// 10001). *ifail 1 for a feature that does not exist.
ZJHOST_API void cofeat(const int* feature, int* count, int* ifail);
ZJHOST_API void oufeat(const int* feature, int* list, int* ifail);
// Item `index` (1-based) of a kernel list; *ifail 1 past its end.
ZJHOST_API void gttgli(const int* list, const int* index, int* value, int* ifail);
// Enters a kernel entity and its host entity in the table pxlook reads.
ZJHOST_API void pxadtb(const int* kernel, const tag_t* host);
// Starts the bulletin board (recorded): the events queued afterwards are read by KI_oubbev.
ZJHOST_API void pxibul();
// The events since the board started: their number, a list of their kinds, a list of
// the entry tags and a list of the entry classes (kernel lists, 0 when there are no
// events). The events are gone once read.
ZJHOST_API void KI_oubbev(int* count, int* kinds, int* entries, int* classes, int* ifail);
// Merges redundant topology (the same as KI_mergen).
ZJHOST_API void mergen(const int* body, int* ifail);
// Deletes a kernel entity (a feature, a list ...).
ZJHOST_API void delent(const int* entity, int* ifail);
// The kernel tag of a host entity (0 when none).
ZJHOST_API int es7010(const tag_t* entity);
// Creates the host entity of a kernel edge (class 5002: type 70 subtype 3) or face
// (5004: type 70 subtype 2) in the work part, owned by the host body of the kernel
// entity's body; its tag in *entity.
ZJHOST_API void es7006(const int* kernel, const int* class_token, tag_t* entity);
namespace zjhost::kernel {
constexpr int KI_EVENT_CREATED = 14401;
constexpr int KI_EVENT_DELETED = 14402;
constexpr int KI_EVENT_CHANGED = 14403;
constexpr int KI_EVENT_PAIR = 14406;
constexpr int KI_CLASS_BODY = 5006;
struct BoardEntry {
  int tag = 0;
  int class_token = 0;
};
struct BoardEvent {
  int kind = 0;
  std::vector<BoardEntry> entries;
};
// Queues events for the next KI_oubbev after pxibul.
ZJHOST_API void queue_board_events(std::vector<BoardEvent> events);
// Makes a kernel feature of the body with the members given.
ZJHOST_API int add_feature(int body, std::vector<int> members);
ZJHOST_API void set_kernel_tag(tag_t host, int kernel);
}  // namespace zjhost::kernel
// The kernel tag of a host entity, or of its prototype when it is an occurrence
// (es7010's map; 0 when none).
ZJHOST_API int es7010_occ(const tag_t* entity);
// The kernel curve type of a face-curve entity (0 unless a test set one; 3002 an edge curve).
ZJHOST_API int PX_curve_ask_type(tag_t curve);
namespace zjhost::kernel {
ZJHOST_API void set_curve_type(tag_t curve, int type);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Face queries of the mesh-recipe conversion
// ---------------------------------------------------------------------------
// The Kernix tag of a host entity (the map es7010 reads), 0 when none.
ZJHOST_API int PX_ask_ptag_of_zj_eid(tag_t entity);
// The surface of a Kernix face (0 when none); ifail 1 for an entity that does not exist.
ZJHOST_API void KI_face_ask_surf(const int* face, int* surface, int* ifail);
// The class token of a Kernix entity; ifail 1 for an entity that does not exist.
ZJHOST_API void KI_entity_ask_class(const int* entity, int* class_token, int* ifail);
// The host's type of a face (0 unless a test set one).
ZJHOST_API int PX_face_ask_type(tag_t face);
namespace zjhost::kernel {
ZJHOST_API void set_face_surf(int face, int surface);
ZJHOST_API void set_face_type(tag_t face, int type);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Options, error hit lists and geometry sharing of the V9 face conversion
// ---------------------------------------------------------------------------
// Sets kernel-interface option `option` to the int value (the real value is kept
// with it); every option starts at 0. *ifail 0, or an injected status.
ZJHOST_API void seintp(const int* option, const int* value, const double* real, int* ifail);
// The kernel errors that raise no host error while the list holds them (recorded).
ZJHOST_API void KI_error_set_hit_list(const int* count, const int* codes);
// Shares identical geometry inside a body (recorded; *ifail the int answer queued
// under "KI_sharen", else 0).
ZJHOST_API void KI_sharen(const int* body, const int* option, int* ifail);
// The first face (class 4000) of the host body: the lowest-tagged face entity (type
// 70, subtype 2) whose owner (es7009) is the body, 0 when none.
ZJHOST_API void es7033(const tag_t* body, const int* class_token, tag_t* face);
namespace zjhost::kernel {
ZJHOST_API int option(int number);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Kernel surfaces, faces and closest points of the V9 face conversion
// ---------------------------------------------------------------------------
// Surface classes of the stand-in's analytic geometry.
constexpr int KI_CLASS_PLANE = 4001;
constexpr int KI_CLASS_CYLINDER = 4002;
constexpr int KI_CLASS_CONE = 4003;
constexpr int KI_CLASS_SPHERE = 4004;
constexpr int KI_CLASS_BSURFACE = 4011;
// Bound kinds of a parameter range: bounded, and periodic.
constexpr int KI_BOUND_BOUNDED = 13735;
constexpr int KI_BOUND_PERIODIC = 13701;
namespace zjhost::kernel {
// A surface of the stand-in, with Z = x cross y:
//   plane 4001 and B-surface 4011: origin + u x + v y;
//   cylinder 4002: origin + r (cos u x + sin u y) + v Z (u periodic over 2 pi);
//   cone 4003: origin + (r + u tan a) (cos v x + sin v y) + u Z (v periodic);
//   sphere 4004: origin + r (cos u cos v x + cos u sin v y + sin u Z) (v periodic).
// A reversed surface has its normal negated; its parameterisation is unchanged.
struct ZJHOST_API SurfaceShape {
  int class_token = KI_CLASS_PLANE;
  double origin[3] = {0.0, 0.0, 0.0};
  double x[3] = {1.0, 0.0, 0.0};
  double y[3] = {0.0, 1.0, 0.0};
  double radius = 1.0;
  double half_angle = 0.0;
  double range[4] = {0.0, 1.0, 0.0, 1.0};
  int bounds[4] = {KI_BOUND_BOUNDED, KI_BOUND_BOUNDED, KI_BOUND_BOUNDED, KI_BOUND_BOUNDED};
  int reversed = 0;
};
// The shape's point and first derivatives at (u, v): out[0..2] point, [3..5] along u,
// [6..8] along v, [9..11] the unit normal (zeros where it is degenerate).
ZJHOST_API void shape_evaluate(const SurfaceShape& shape, double u, double v, double out[12]);
// The parameters of the point of the shape nearest to p (periodic directions within
// their range from its start).
ZJHOST_API void shape_parameters(const SurfaceShape& shape, const double p[3], double uv[2]);
// A periodic shape with the range and bound kinds of its class filled in.
ZJHOST_API SurfaceShape cylinder(const double* origin, const double* x, const double* y, double radius, double v0,
                                 double v1);
// A kernel surface entity of the shape; its tag.
ZJHOST_API int add_surface(const SurfaceShape& shape);
ZJHOST_API const SurfaceShape* surface(int tag);
// A kernel face on a surface, in a body (0: none), with its parameter box.
ZJHOST_API int add_face(int body, int surface, const double box[4]);
// Host edges of a host face (PX_get_close_edge_of_face chooses among them).
ZJHOST_API void set_face_edges(tag_t face, std::vector<tag_t> edges);
}  // namespace zjhost::kernel
// The surface under a kernel face; *ifail 1 for no face.
ZJHOST_API void idsoff(const int* face, int* surface, int* ifail);
// The class token of a kernel entity; *ifail 1 for no entity.
ZJHOST_API void enenty(const int* entity, int* class_token, int* ifail);
// A surface's parameter ranges (u0, u1, v0, v1) and the kinds of the four bounds.
ZJHOST_API void ensupa(const int* surface, double ranges[4], int kinds[4], int* ifail);
// The parameter box of a kernel face.
ZJHOST_API void enpben(const int* face, double box[4], int* ifail);
// The surface at uv: *derivatives 0 fills out[0..2], 1 the twelve values of
// zjhost::kernel::shape_evaluate.
ZJHOST_API void enpops(const int* surface, const double uv[2], const int* derivatives, double* out, int* ifail);
// The parameters of a point on a surface (enpaps) and of the point of the surface
// closest to it (clpten); the same answer for the stand-in's analytic surfaces.
ZJHOST_API void enpaps(const int* surface, const double point[3], double uv[2], int* ifail);
ZJHOST_API void clpten(const int* surface, const double point[3], double uv[2], int* ifail);
// A kernel point entity; the containment of a kernel point in a face (5701 inside,
// 5702 outside: its parameters on the face's surface within the face's box); the
// extreme point of a face along a direction, ties broken by a second direction (the
// stand-in's face is its box, sampled 33 x 33).
ZJHOST_API void crcapo(const double point[3], int* kernel_point, int* ifail);
ZJHOST_API void encont(const int* face, const int* kernel_point, int* answer, int* ifail);
ZJHOST_API void enexen(const int* face, const double first[3], const double second[3], double point[3], int* ifail);
// The host edge of a host face nearest to a point (0 when the face has none).
ZJHOST_API void PX_get_close_edge_of_face(tag_t face, const double point[3], tag_t* edge);
// Appends the host faces (edges) of a host body to a kernel list of tags; the number added.
ZJHOST_API int PX_body_ask_faces(tag_t body, int list);
ZJHOST_API int PX_body_ask_edges(tag_t body, int list);

// ---------------------------------------------------------------------------
// Sheets, checks, lists and curves of the face-to-sheet conversion. Bodies made
// here are kernel bodies (zjhost::kernel::bodies) holding one face per surface; a
// face has one loop unless a test sets another count. Services whose outcome only
// the kernel can judge answer what a test queued (J/R, named below).
// ---------------------------------------------------------------------------
constexpr int KI_LIST_TAGS = 10001;
constexpr int KI_LIST_REALS = 10002;
constexpr int KI_LIST_LISTS = 10003;
constexpr int KI_CLASS_LOOP = 2003;
// An empty kernel list of a kind (tags and lists of lists hold ints, reals doubles).
ZJHOST_API void crlist(const int* token, int* list, int* ifail);
// Appends reals (ptrlli) or tags (pttgli) to a list; *ifail 1 for no such list.
ZJHOST_API void ptrlli(const int* list, const int* count, const double* values, int* ifail);
ZJHOST_API void pttgli(const int* list, const int* count, const int* values, int* ifail);
// Item `index` (1-based) of a list of ints; *ifail 1 past its end.
ZJHOST_API void gtinli(const int* list, const int* index, int* value, int* ifail);
// A copy of a surface or of a body with its faces (copyen and KI_copyen alike).
ZJHOST_API void copyen(const int* entity, int* copy, int* ifail);
ZJHOST_API void KI_copyen(const int* entity, int* copy, int* ifail);
// Reverses a surface's normal, or the surfaces of a body's faces.
ZJHOST_API void negent(const int* entity, int* ifail);
// The kernel check at a level with options: the faults found as a kernel list of ints
// (0 when none) and their number. J/R: each call takes the next fault set a test
// queued (zjhost::kernel::queue_check_faults), none when the queue is empty; *ifail
// the int answer under "chcken", else 0.
ZJHOST_API void chcken(const int* entity, const int* level, const int* n_options, const int* options, int* n_faults,
                       int* faults, int* ifail);
// The offset of a surface at a distance: a copy of the surface. J/R: *ifail the int
// answer under "crofsu" (no offset then).
ZJHOST_API void crofsu(const int* surface, const double* distance, int* offset, int* ifail);
// A trimmed sheet of a surface and loops (a list of lists of curves): a body with one
// face. J/R: *ifail the int answer under "crtsfa" (no body), *state the answer under
// "crtsfa.state" (else 16401).
ZJHOST_API void crtsfa(const int* surface, const int* loops, const int* n_options, const int* options,
                       const double* tolerance1, const double* tolerance2, int* body, int* state, int* ifail);
// A sheet of a surface over parameter ranges (two lists of two reals; 0: the
// surface's own range): a body with one face whose box the ranges give.
ZJHOST_API void crbyge(const int* surface, const int* n_options, const int* options, const int* u_range,
                       const int* v_range, int* body, int* ifail);
// The entities of a class in an entity (5004 the faces of a body, 2003 the loops of a
// face) as a new kernel list of tags, and their number.
ZJHOST_API void idcoen(const int* entity, const int* class_token, int* count, int* list, int* ifail);
// Kernel curves: a trimmed curve's basis and end parameters (*ifail 22 for a curve
// that is not trimmed); a spline curve's data (null arrays: the counts only; knots
// number poles + order, or poles + 1 when periodic); a spline curve on a surface; a
// trimmed curve of a basis.
ZJHOST_API void outrcu(const int* curve, int* basis, double* t0, double* t1, int* ifail);
ZJHOST_API void ouspcu(const int* curve, int* dimension, int* n_poles, int* order, int* periodic, double* poles,
                       double* knots, int* ifail);
ZJHOST_API void crspcu(const int* surface, const int* dimension, const int* n_poles, const int* order,
                       const int* periodic, const double* poles, const double* knots, int* curve, int* ifail);
ZJHOST_API void crtrcu(const int* basis, const double* t0, const double* t1, int* curve, int* ifail);
// A trimmed curve's basis, its points at both ends (a 2-D curve's in z = 0) and its
// end parameters.
ZJHOST_API void outrcu(const int* curve, int* basis, double start[3], double end[3], double* t0, double* t1,
                       int* ifail);
// A curve's parameter range: a trimmed curve's end parameters, a spline's knot range
// (knots order - 1 to poles), an iso-curve's range of the surface's other parameter.
ZJHOST_API void encupa(const int* curve, double range[2], int* ifail);
// The kernel-interface forms of enenty and ensupa; the value of an option (seintp,
// 0 until set); an iso-curve of a surface at a constant value of its first (13715)
// or second (13716) parameter; the check of a curve, surface or body as chcken does
// it (the same queue of faults, J/R: *ifail the int answer under "KI_chcken"), with
// the point of the faults (a curve's middle point; zeros otherwise).
ZJHOST_API void KI_enenty(const int* entity, int* class_token, int* ifail);
ZJHOST_API void KI_ensupa(const int* surface, double ranges[4], int kinds[4], int* ifail);
ZJHOST_API void KI_ouintp(const int* option, int* value, double* real, int* ifail);
ZJHOST_API void KI_crcpcu(const int* surface, const int* kind, const double* value, int* curve, int* ifail);
ZJHOST_API void KI_chcken(const int* entity, const int* n_options, const int* options, int* n_faults, int* faults,
                          double point[3], int* ifail);
// Trims a sheet by curves, keeping the region around a point (a list of three reals).
// J/R: *ifail the int answer under "trimsh".
ZJHOST_API void trimsh(const int* body, const int* n_curves, const int* curves, const int* point, const int* n_options,
                       const int* options, int* ifail);
// The 3D trim: imprints curves on a sheet along its normal within a tolerance (J/R:
// *n_edges the int answer under "KI_imprint_curves_on_sheet", else the curve count);
// the faces a ray meets, the first of them (J/R: *n_hits the answer under
// "KI_rayfir", else 1 with the body's first face); trims a sheet to one face (J/R:
// *ifail the answer under "KI_trim_sheet_to_face").
ZJHOST_API void KI_imprint_curves_on_sheet(const int* body, const int* n_curves, const int* curves,
                                           const double* tolerance, int* n_edges, int* ifail);
ZJHOST_API void KI_rayfir(const int* body, const double point[3], const double direction[3], int* n_hits,
                          int* first_face, int* ifail);
ZJHOST_API void KI_trim_sheet_to_face(const int* body, const int* face, int* ifail);
// An old curve between two parameters as a kernel curve (J/R: *ifail the answer under
// "pxcptc").
ZJHOST_API void pxcptc(const tag_t* curve, const double* t0, const double* t1, int* kernel_curve, int* ifail);
struct BSURF_DATA;
// A B-surface of the evaluator library as a kernel surface (class 4011, the plane
// through its first, last-in-u and last-in-v poles).
ZJHOST_API void pxbss1(const BSURF_DATA* data, int* surface, int* ifail);
// The host solid entity (type 70) of a kernel body made with an entity form, and the
// attachment of the body to it: the body's faces get host face entities (type 70,
// subtype 2) owned by the solid. *ifail of pxsubb: the int answer under "pxsubb".
ZJHOST_API void es7003(const int* body, const int* entity_form, tag_t* solid);
ZJHOST_API void pxsubb(const tag_t* solid, const int* body, int* ifail);
// The kernel's undo partition mark (recorded).
ZJHOST_API void undo_krnx_ftn_cre_partition();
namespace zjhost::kernel {
ZJHOST_API void queue_check_faults(std::vector<int> faults);
ZJHOST_API std::vector<double> real_list(int list);
ZJHOST_API void set_loop_count(int face, int loops);
// The faces of a kernel body, in creation order.
ZJHOST_API std::vector<int> body_faces(int body);
ZJHOST_API int live_lists();
// A trimmed spline curve (for the trim-curve routines' lists).
ZJHOST_API int add_trimmed_curve(int dimension, int order, int periodic, std::vector<double> poles,
                                 std::vector<double> knots, double t0, double t1);
}  // namespace zjhost::kernel
// Whether an object is an edge of a solid: an entity of type 70, subtype 3, that a
// body owns.
ZJHOST_API logical ES_solid_is_a_edge(tag_t object);

// ---------------------------------------------------------------------------
// Kernel bodies of host solids, as the text form reads and writes them
// ---------------------------------------------------------------------------
namespace zjhost::kernel {
// The kernel body a host solid carries (pxsubb, attach_body); 0 when it has none or
// the body is gone. Read quietly: no journal line, no injected error.
ZJHOST_API int attached_body(tag_t solid);
// Attaches a kernel body to a host solid as pxsubb does (ES_solid_ask_body, pxlook and
// es7010 see it), without making host face entities.
ZJHOST_API void attach_body(tag_t solid, int body);
// The surface under a kernel face (0 when none) and the face's parameter box.
ZJHOST_API int face_surface_of(int face);
ZJHOST_API std::vector<double> face_box_of(int face);
// Deletes a kernel body with its faces and the surfaces under them.
ZJHOST_API void discard_body(int body);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Projection of curves onto surfaces
// ---------------------------------------------------------------------------
// Projects a kernel curve onto a surface within a distance tolerance into a new
// kernel list of tags (token 10001) of 2-D spline curves on the surface (the
// stand-in: one curve whose poles are the parameters of the curve's poles on the
// surface; reversed for sense -1), and their number. J/R: *ifail the int answer under
// "crsptc" (nothing made); 1 for a curve or surface that does not exist.
ZJHOST_API void crsptc(const int* surface, const int* curve, const double* tolerance, const int* sense, int* n_curves,
                       int* curves, int* ifail);

// The entity form of a face of a solid (28: a face offset from a primary face); 0
// until set. Recorded.
ZJHOST_API void es_solid_set_entity_form(const tag_t* face, const int* form);
namespace zjhost::kernel {
ZJHOST_API int entity_form(tag_t face);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Ruled and analytic surface converters of the V9 face conversion: surfaces and
// curves made from data, rotations and transforms applied to them, kernel points,
// topology built from class lists, and attached geometry. Every creation gives
// *ifail 0, or an injected status (nothing made then).
// ---------------------------------------------------------------------------
// Curve classes of the stand-in's analytic curves.
constexpr int KI_CLASS_LINE = 3001;
constexpr int KI_CLASS_CIRCLE = 3002;
constexpr int KI_CLASS_ELLIPSE = 3003;
constexpr int KI_CLASS_TRANSFORM = 7002;
constexpr int KI_CLASS_REVOLVED = 4010;
constexpr int KI_CLASS_EXTRUDED = 4007;
// Topology classes of KI_crtoby (and KI_CLASS_FACE, KI_CLASS_EDGE above).
constexpr int KI_TOPOLOGY_BODY = 5006;
constexpr int KI_TOPOLOGY_SHELL = 5005;
constexpr int KI_TOPOLOGY_LOOP = 5003;
constexpr int KI_TOPOLOGY_VERTEX = 5001;
// A cylinder about the axis through the centre (parameter origin along the first axis
// of h099's frame of the axis), a cone from its base point, a sphere about its centre,
// a plane through its origin (its x direction the first axis of h099's frame), the
// offset of a plane (a copy moved along its normal), an extrusion of a curve, and a
// surface of revolution of a profile over a range (a list of two reals).
ZJHOST_API void KI_crcysu(const double centre[3], const double axis[3], const double* radius, int* surface, int* ifail);
ZJHOST_API void crcosu(const double base[3], const double axis[3], const double* radius, const double* half_angle,
                       int* surface, int* ifail);
ZJHOST_API void crspsu(const double centre[3], const double* radius, int* surface, int* ifail);
ZJHOST_API void crplsu(const double origin[3], const double normal[3], int* surface, int* ifail);
ZJHOST_API void crexsu(const int* curve, const double direction[3], const int* option, int* surface, int* ifail);
ZJHOST_API void crrvsu(const int* profile, const double point[3], const double axis[3], const int* n_options,
                       const int* options, const int* range, int* surface, int* ifail);
// The profile of a surface of revolution.
ZJHOST_API void ourvsu(const int* surface, int* profile, int* ifail);
namespace zjhost::kernel {
// The profile curve of an extruded surface or a surface of revolution (0: none, or a
// surface that no longer exists), unrecorded; and a profile given to one (the text
// form's reader).
ZJHOST_API int profile_of(int surface);
ZJHOST_API void set_profile(int surface, int curve);
}  // namespace zjhost::kernel
// The surface at uv (as enpops).
ZJHOST_API void KI_enpops(const int* surface, const double uv[2], const int* derivatives, double* out, int* ifail);
// A rotation about the axis through the point by the angle (right hand), a 4 x 4
// transform (16 doubles by rows), and its application to a surface or curve.
ZJHOST_API void KI_crerot(const double point[3], const double axis[3], const double* angle, int* transform, int* ifail);
ZJHOST_API void crerot(const double point[3], const double axis[3], const double* angle, int* transform, int* ifail);
ZJHOST_API void cretfm(const double matrix[16], int* transform, int* ifail);
ZJHOST_API void KI_apptra(const int* entity, const int* transform, int* ifail);
ZJHOST_API void apptra(const int* entity, const int* transform, int* ifail);
// Curves: a circle about the normal through the centre, an ellipse with the semi-axis
// the first semi-axis given along its x direction and the second across it, a line through a point along a
// direction; a curve's point at a parameter (a line: the distance from its point along
// the unit direction; a conic: the angle from its x direction).
ZJHOST_API void KI_crcicu(const double centre[3], const double normal[3], const double* radius, int* curve,
                          int* ifail);
ZJHOST_API void KI_crelcu(const double centre[3], const double normal[3], const double* along_x, const double x[3],
                          const double* across, int* curve, int* ifail);
ZJHOST_API void KI_crlicu(const double point[3], const double direction[3], int* curve, int* ifail);
ZJHOST_API void crlicu(const double point[3], const double direction[3], int* curve, int* ifail);
ZJHOST_API void enpopc(const int* curve, const double* t, const int* derivatives, double* out, int* ifail);
ZJHOST_API void KI_crcapo(const double point[3], int* kernel_point, int* ifail);
// Appends ints (KI_ptinli) or tags (KI_pttgli) to a kernel list.
ZJHOST_API void KI_ptinli(const int* list, const int* count, const int* values, int* ifail);
ZJHOST_API void KI_pttgli(const int* list, const int* count, const int* values, int* ifail);
// Topology from lists: entity i (identifier i) of class classes[i]; relations[i] the
// list of its children (negative: an edge used in reverse). *results a new list of
// the tags made, in identifier order. *ifail 1 for a class list that does not start
// with one body, a child outside the entities, or lists of unequal length.
ZJHOST_API void KI_crtoby(const int* option, const int* classes, const int* identifiers, const int* relations,
                          int* results, int* ifail);
// Attaches a surface to a face, a curve to an edge or a point to a vertex.
ZJHOST_API void KI_attgeo(const int* entity, const int* geometry, const int* sense, int* ifail);
// Makes a sheet of a face (recorded; J/R: *ifail the int answer under "KI_pierce").
ZJHOST_API void KI_pierce(const int* face, int* ifail);
// Item `index` (1-based) of a list of reals; *ifail 1 past its end.
ZJHOST_API void gtrlli(const int* list, const int* index, double* value, int* ifail);
// A curve's parameter range and the kinds of its two bounds (13701 periodic).
ZJHOST_API void encupa(const int* curve, double range[2], int kinds[2], int* ifail);
// An old curve over a parameter range as a kernel curve (scaled by the first double
// of pxsfac): an arc or ellipse of zjhost::evc::set_conic becomes a circle or ellipse
// parameterised by its angle, a line (record type 3) a line parameterised by the
// distance from its start; anything else a general curve (class 3005) from the ends.
// Its start and end points.
ZJHOST_API void pxcvex(const tag_t* curve, const double range[2], const double* tolerances, int* kernel_curve,
                       double start[3], double end[3], int* ifail);
// The parameters on `curve` where it meets the line `line` between the line's
// parameters range[0] and range[1], as a new list of reals (10002); hints: two points
// near the curve's ends. A circle, an ellipse and a line are met for real; J/R: when
// a test queues an int answer "incucu" (a count), that many real answers "incucu" are
// the parameters.
ZJHOST_API void incucu(const int* curve, const int* line, const double range[2], const double hints[6],
                       int* parameters, int* ifail);
// A boundary edge of a bounded plane (72 bytes): its ends as the edge runs, its
// parameter range, its old curve and sense.
struct PX_plane_edge_s {
  double start[3];
  double end[3];
  double range[2];
  unsigned curve;
  int sense;
};
static_assert(sizeof(PX_plane_edge_s) == 72, "boundary edge records are 72 bytes");
// A bounded planar sheet of a plane and its loops (edges given loop by loop): a body
// with one face on the surface. J/R: *ifail the int answer under "pxbpln" (no body).
ZJHOST_API void pxbpln(const int* surface, const int* loops, const int* edges_per_loop, const PX_plane_edge_s* edges,
                       int* body, int* ifail);
namespace zjhost::kernel {
// A kernel curve of the stand-in.
struct ZJHOST_API CurveShape {
  int class_token = KI_CLASS_LINE;
  double point[3] = {0.0, 0.0, 0.0};   // a line's point, a conic's centre
  double axis[3] = {0.0, 0.0, 1.0};    // a line's unit direction, a conic's normal
  double x[3] = {1.0, 0.0, 0.0};       // a conic's x direction
  double major = 0.0;                  // a circle's radius, an ellipse's semi-axis along x
  double minor = 0.0;                  // an ellipse's other semi-axis
};
ZJHOST_API const CurveShape* curve_shape(int tag);
ZJHOST_API int add_curve(const CurveShape& shape);
ZJHOST_API void curve_point(const CurveShape& shape, double t, double point[3]);
ZJHOST_API const double* point_of(int kernel_point);  // null for none
// The topology KI_crtoby made: per entity (identifier order) its class, its children
// (signed identifiers) and the geometry attached to it.
struct ZJHOST_API TopologyEntity {
  int tag = 0;
  int class_token = 0;
  std::vector<int> children;
  int geometry = 0;
};
ZJHOST_API std::vector<TopologyEntity> topology(int body);
// The transform an apptra applied last to an entity (16 doubles), empty when none.
ZJHOST_API std::vector<double> applied_transform(int entity);
// The edges pxbpln was given last, in the order given.
ZJHOST_API std::vector<PX_plane_edge_s> plane_edges();
// Kernel entities alive (bodies, their contents, surfaces, curves, points, transforms).
ZJHOST_API int live_entities();
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Tolerances, lines and curve range queries of the drive-curve conversion. See
// host/src/kernel/README.md, "Kernel", drive curves.
// ---------------------------------------------------------------------------
// The modeling distance and angular tolerances (1e-5 and 1e-4 unless a test set them).
ZJHOST_API double TOLER_ask_distance_tol();
ZJHOST_API double TOLER_ask_angular_tol();
// A line from p1 to p2 in the work part (an entity of type 3 whose stand-in geometry
// runs from 0 to 1); journaled.
ZJHOST_API tag_t k0390(const double p1[3], const double p2[3]);
// The kernel curve of a host curve (its tag as a kernel tag; 0 for no curve).
ZJHOST_API int pxcutc(tag_t curve);
// Result of KI_range_curve_vector when the point lies on the curve.
constexpr int KI_RANGE_FOUND = 1;
// The parameter of a kernel curve at a point, starting from the hint: *result
// KI_RANGE_FOUND with the parameter when the point lies within 1e-6 of the curve,
// else 0.
ZJHOST_API void KI_range_curve_vector(const int* curve, const double point[3], const double* hint, int* result,
                                      double* parameter, int* ifail);
namespace zjhost::kernel {
ZJHOST_API void set_tolerances(double distance, double angular);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Face evaluators of the CAM drive-geometry steps
// ---------------------------------------------------------------------------
// 1 when the solid face has an evaluable surface (a kernel face), else 0.
ZJHOST_API int es70sf5(const tag_t* face);
// The evaluator of a solid face: its kernel face; *error 1 when it has none.
ZJHOST_API void evfs71(const tag_t* face, int* evaluator, int* error);
// The evaluator's parameter box (u min, u max, v min, v max).
ZJHOST_API void evfsp(const int* evaluator, double box[4], int* error);
// The parameters (u, v) of a point on the evaluator's surface (the point of the
// surface nearest to it; the tolerance bounds the host's search and the stand-in's
// analytic answer needs none).
ZJHOST_API void em77c(const int* evaluator, const double point[3], const double* tolerance, double uv[2],
                      int* error);
// The orientation of a type-71 entity: -1 reversed, else 1 (1 unless a test set it).
ZJHOST_API int es7113(const tag_t* entity);
namespace zjhost::kernel {
ZJHOST_API void set_face_orientation(tag_t entity, int orientation);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// B-surfaces made in pieces and foreign surfaces (fitted spline surfaces)
// ---------------------------------------------------------------------------
// A B-surface of the evaluator library made with split counts in u and v: the same
// surface as pxbss1 (the stand-in does not split).
ZJHOST_API void pxbss2(const BSURF_DATA* data, const int* cu, const int* cv, int* surface, int* ifail);
// The host's conversion of a foreign surface: a plane surface (J/R: *ifail the int
// answer under "pxfgsu", nothing made then). The work word is the host's.
ZJHOST_API void pxfgsu(const tag_t* face, int* surface, int* work, int* ifail);

// ---------------------------------------------------------------------------
// Face evaluators of the planar-milling region grid. A surface is given by three ints:
// the evaluator (evfs71), the face tag and the remap flag; a remapped surface takes
// parameters (0..1, 0..1) over the evaluator's box. See host/src/cam_records/README.md, "Planar-milling
// region work unit".
// ---------------------------------------------------------------------------
// Mode 7: out[0..2] the point at uv, [3..5] the derivative along u, [6..8] along v,
// [9..11] the unit normal. *error 1 for another mode or no evaluator.
ZJHOST_API void evfse(const int* evaluator, const int* mode, const double uv[2], double out[12], int* error);
// Start parameters for a point: the best of 9 x 9 samples of the evaluator's box.
ZJHOST_API void em76c(const int* evaluator, const double point[3], double uv[2], int* error);
// 1 when the face's parameters are remapped (REMAP_needed's answer), else 0.
ZJHOST_API int remap_ftn_needed(const tag_t* face);
ZJHOST_API void remap_ftn_eval_surface_pt(const int surface[3], const double uv[2], double point[3]);
// Start parameters and the parameters (a closest-point search) of a point on a
// remapped surface; *status 1 found, 2 not converged.
ZJHOST_API void remap_ftn_em76c(const int surface[3], const double point[3], double uv[2]);
ZJHOST_API void remap_ftn_em70a(const int surface[3], const double point[3], double uv[2], int* status);
// The kernel surface of a solid face (0 when none) and its periodicity: a flag and a
// period per parameter direction.
ZJHOST_API void es7111(const tag_t* face, int* surface);
ZJHOST_API void es7114(const int* surface, int periodic[2], double period[2]);
// A parameter line of a surface displayed: constant u (direction 1) or v (2) at
// `value`, from `from` to `to` (recorded).
ZJHOST_API void evdspc(const int* evaluator, const int* direction, const double* value, const double* from,
                       const double* to);
ZJHOST_API void remap_ftn_display_param_curve(const int surface[3], const int* direction, const double* value,
                                              const double* from, const double* to);
namespace zjhost::kernel {
// Makes the kernel face's evaluator a bilinear patch through four corners (12 doubles:
// at (u min, v min), (u max, v min), (u min, v max), (u max, v max) of its box).
ZJHOST_API void set_bilinear_face(int kernel_face, const double corners[12]);
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Kernel faces of host solid faces, as the text form reads and writes them
// ---------------------------------------------------------------------------
namespace zjhost::kernel {
// The kernel face a host entity stands for (set_kernel_tag, es7010); 0 when it stands
// for none or for a kernel entity of another class. Read quietly.
ZJHOST_API int kernel_face_of(tag_t host);
}  // namespace zjhost::kernel
