// Services of the annotation family that the drafting fix-up pass uses on single
// drafting aids and dimensions: the part's crosshatch settings, labels, origins and
// their relative-origin parameters, embedded symbols, surface-finish attributes,
// container membership, drafting points and their marker, associativities and the
// centreline and dimension classes. Part of zjhost/annotation.h, which includes it;
// include that header rather than this one.
#pragma once
#include <array>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
extern ZJHOST_API Orv::OM::ClassId ANNOT_labelClassId;                  // an ANNOT_annotation
extern ZJHOST_API Orv::OM::ClassId ANN_ORIGIN_relative_to_geomClassId;  // an Orv::SO_parms
namespace Orv::Annot {
// Centrelines and dimensions of the V16 model (all ANNOT_annotation subclasses):
// "Orv::Annot::Centerline" and its "CircleCenterline" and "CylinderCenterline";
// "Orv::Annot::PerpendicularDimension" (a BaseDimension).
extern ZJHOST_API OM::ClassId CenterlineClassId;
extern ZJHOST_API OM::ClassId CircleCenterlineClassId;
extern ZJHOST_API OM::ClassId CylinderCenterlineClassId;
extern ZJHOST_API OM::ClassId BaseDimensionClassId;
extern ZJHOST_API OM::ClassId PerpendicularDimensionClassId;
}  // namespace Orv::Annot

// ---------------------------------------------------------------------------
// Crosshatch settings of the work part (ANN_GBL_ settings "xhatch_angle", degrees,
// and "xhatch_distance"; 0 until set)
// ---------------------------------------------------------------------------
ZJHOST_API double ANN_GBL_ask_xhatch_angle();
ZJHOST_API void ANN_GBL_set_xhatch_angle(double degrees);
ZJHOST_API double ANN_GBL_ask_xhatch_distance();
ZJHOST_API void ANN_GBL_set_xhatch_distance(double distance);
// Brings the drafting-parameter entity (type 53, subtype 16) up to the part's
// crosshatch settings (recorded).
ZJHOST_API void es5311(tag_t parameter_entity);

// ---------------------------------------------------------------------------
// Labels, letter table
// ---------------------------------------------------------------------------
class ANNOT_label_table;
// The member set of the drawing root's letter table: the labels of its letters in
// letter order, then its further members (zjhost::annot::add_letter_table_member).
// A tag set owned by nobody; the caller deletes it with OM_delete_object.
ZJHOST_API Orv::OM::TagSet* ANNOT_label_table_ask_member_set(const ANNOT_label_table* table);
// A label's text, its lines joined by line feeds (SM_alloc; "" without lines).
ZJHOST_API char* ANN_LABEL_ask_label_text(tag_t label);

// ---------------------------------------------------------------------------
// Sketch and RPO dimensions
// ---------------------------------------------------------------------------
// Whether a dimension is an RPO dimension (the state DIM_is_rpo_dimension reads).
ZJHOST_API logical RPO_is_rpo_dim(tag_t dimension);

// ---------------------------------------------------------------------------
// Origins
// ---------------------------------------------------------------------------
// The point object the annotation's origin is given by (0 when none; stand-in state).
ZJHOST_API tag_t ANN_ORIGIN_ask_origin_point_tag(tag_t annotation);
namespace Orv {
// Parameters (an Orv::SO_parms of class ANN_ORIGIN_relative_to_geom) of a point placed
// relative to geometry: their offset point, the tag member "offset_point".
struct ZJHOST_API ANN_ORIGIN_relative_to_geom {
  static OM::AttributeId offset_pointAttId;  // tag, optional
  static tag_t GetOffsetTagPoint(const OM::Object* parms);
};
}  // namespace Orv

// ---------------------------------------------------------------------------
// Old drafting routines
// ---------------------------------------------------------------------------
// The four doubles of a drafting entity's view-plane data (recorded; reals queued
// under "es269a", else the doubles of its first record 1372).
ZJHOST_API void es269a(const tag_t* entity, double values[4]);

// ---------------------------------------------------------------------------
// Attributes by class and title (the entity attributes of ES_add_attribute, titled
// "<class>/<title>")
// ---------------------------------------------------------------------------
// Reads the value into *value (an int attribute's value, a real's truncated);
// answers false when the entity has none.
ZJHOST_API logical ATTR_ask_value(tag_t entity, const char* cls, const char* title, int* value);
// Replaces the value (adds the attribute when there is none).
ZJHOST_API void ATTR_set_value(tag_t entity, const char* cls, const char* title, int value);
// Whether the drafting aid is a surface-finish symbol (stand-in state, default false).
ZJHOST_API logical ANN_FINISH_is_finish_symbol(tag_t aid);

// ---------------------------------------------------------------------------
// Embedded symbols: record `index` (from 1) of code 1128 of a sub-entity holds ints
// 2-5 and doubles 6-7 of the symbol's data.
// ---------------------------------------------------------------------------
ZJHOST_API void ANN_USRSYM_ask_embedded_symbol_data(tag_t sub_entity, int index, int ints[4], double doubles[2]);

// ---------------------------------------------------------------------------
// Containers: the containers (ANNOT_container objects) that list an annotation, and
// a container's member list (duplicates kept; es0153 / es0151 answer it).
// ---------------------------------------------------------------------------
ZJHOST_API void ANN_BASE_ask_containers(tag_t annotation, int* count, tag_t** containers);  // SM_alloc
ZJHOST_API void ANNOT_container_remove_member(tag_t container, tag_t member);  // the first occurrence
ZJHOST_API void ANNOT_container_add_member(tag_t container, tag_t member);     // at the end

// ---------------------------------------------------------------------------
// Plane of an annotation and drawings
// ---------------------------------------------------------------------------
// Whether the plane check applies to the annotation, and its flag (stand-in state:
// neither until a test set them; zjhost::annot::set_plane_check).
ZJHOST_API logical ANN_BASE_ask_plane_check(tag_t annotation, logical* flag);
// Whether an object lies on a drawing (stand-in state, default false).
ZJHOST_API logical DWG_is_object_on_drawing(tag_t object);
// Whether the annotation is a note (an Orv::Annot::BasicNote).
ZJHOST_API logical ANN_NOTE_is_note(tag_t annotation);

// ---------------------------------------------------------------------------
// Associativities: record j (from 1) of code 38 holds associativity j: its object
// (link), its type (int 2) and modifier (int 3); its view is the link of record j
// of code 1382 (ANN_ASSOC_ask_assoc_view).
// ---------------------------------------------------------------------------
ZJHOST_API tag_t ANN_ASSOC_ask_assoc_obj(tag_t annotation, int j);
ZJHOST_API int ANN_ASSOC_ask_type(tag_t annotation, int j);
// Re-points associativity j to a view: writes the link of record j of code 1382.
ZJHOST_API void ANN_ASSOC_set_assoc_view(tag_t annotation, int j, tag_t view);
// The annotations a drafting point is associated to: their number and the i-th
// (from 1), the objects whose associativities (records 38) name the point.
ZJHOST_API int ANN_ASSOC_ask_num_ann_obj(tag_t point);
ZJHOST_API tag_t ANN_ASSOC_ask_ann_obj(tag_t point, int i);
// Whether an object is a dimension (an entity of type 26).
ZJHOST_API logical DIM_is_dimension(tag_t object);

// ---------------------------------------------------------------------------
// Drafting points, associativity status, markers
// ---------------------------------------------------------------------------
// Associativity records of drafting points: complex records of code 470117347 of the
// class ANASOC (class number ANASOC_CLASS); the geometry object is the record's link.
constexpr int ANASOC_RECORD_CODE = 470117347;
constexpr int ANASOC_CLASS = 2117;
namespace Orv::Annot {
struct ZJHOST_API AssociativityUtils {
  // The associativity status of an object (stand-in state, 0 until set).
  static int GetAssociativityStatus(tag_t object, int mode);
};
struct ZJHOST_API Utils {
  // The title of the integer attribute that marks a repaired drafting point.
  static const char* const draftingPointIntAttrTitle;
  static bool HasIntAttrOfTitle(tag_t object, const char* title);
  static void SetIntAttrOfTitle(tag_t object, const char* title, int value);
};
}  // namespace Orv::Annot

namespace zjhost::annot {
ZJHOST_API void set_origin_point(tag_t annotation, tag_t point);
ZJHOST_API void add_letter_table_member(tag_t member);
ZJHOST_API void set_finish_symbol(tag_t aid, bool on);
ZJHOST_API void set_plane_check(tag_t annotation, bool applies, bool flag);
ZJHOST_API void set_on_drawing(tag_t object, bool on);
ZJHOST_API void set_associativity_status(tag_t object, int status);
// A container's members, duplicates kept; setting them makes the container list
// each of them among its annotation's containers.
ZJHOST_API void set_container_members(tag_t container, std::vector<tag_t> members);
ZJHOST_API std::vector<tag_t> container_members(tag_t container);
ZJHOST_API bool is_container(tag_t tag);
}  // namespace zjhost::annot
