// Annotation services of the oldest drafting data and of dimension regeneration:
// annotations that hang on type-63 entities and their reference coordinates, the
// geometry owner of old curves, note parameters and text colour, the arrowhead
// settings of the part, and the annotation temporary data with the dimension
// routines that rebuild the regeneration data of associative dimensions.
#pragma once
#include <optional>
#include <vector>

#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Type-63 entities and the annotations hanging on them
// ---------------------------------------------------------------------------
// The old point of an annotation (zeros unless a test set it).
ZJHOST_API void es2588(const tag_t* annotation, double point[3]);
// The scale of a type-63 entity (1 unless a test set it).
ZJHOST_API void es6316(const tag_t* entity, double* scale);
// The matrix (nine values by rows) and origin of a type-63 entity (the identity and
// the zero point unless a test set them).
ZJHOST_API void es0181(const tag_t* entity, double matrix[9], double origin[3]);
// Tells the entity that the annotation is now related to it in the new form (recorded).
ZJHOST_API void es6330(const tag_t* entity, const tag_t* annotation);
// The annotations of a type-63 entity: annotation `index` (1-based; 0 past the last)
// and their number.
ZJHOST_API void es6331(const tag_t* entity, const int* index, tag_t* annotation);
ZJHOST_API void es6332(const tag_t* entity, int* count);
// The geometry owner of an old curve or point (0 unless a test set one); `mode` as
// the caller passes it (-1: any owner).
ZJHOST_API void esrgeo(const tag_t* entity, const int* mode, tag_t* owner);
// Writes the reference coordinate of an annotation (state per annotation).
ZJHOST_API void ANN_BASE_write_reference_coordinate(tag_t annotation, const double point[3]);

// ---------------------------------------------------------------------------
// Notes, text colour and the part's arrowhead settings
// ---------------------------------------------------------------------------
// The note parameters: record [1194] 1 (6 ints, 4 reals; zeros when none).
ZJHOST_API void ANN_NOTE_ask_parameters(tag_t note, int ints[6], double reals[4]);
// Adds a note parameter record [1194] holding the values.
ZJHOST_API void ANN_NOTE_add_parameter_record(tag_t note, const int ints[6], const double reals[4]);
// The colour of text block `block` (1-based): that of its text parameters.
ZJHOST_API int ANN_TEXT_ask_color(tag_t annotation, int block);
// Entries of the work part's settings table: "symbol_arrow_size" (as landed),
// "arrowhead_fill_distance" and "arrowhead_angle" (degrees).
ZJHOST_API void ANN_GBL_set_symbol_arrow_size(double size);
ZJHOST_API double ANN_GBL_ask_arrowhead_fill_distance();
ZJHOST_API void ANN_GBL_set_arrowhead_fill_distance(double distance);
ZJHOST_API double ANN_GBL_ask_arrowhead_angle();
ZJHOST_API void ANN_GBL_set_arrowhead_angle(double degrees);

// ---------------------------------------------------------------------------
// Annotation temporary data and dimension regeneration data
// ---------------------------------------------------------------------------
// The annotation temporary data: the annotation it is loaded with, its matrix
// object, type and subtype, and the extension-line angle (radians).
struct ANN_TMP_data_s {
  tag_t annotation;
  tag_t matrix;
  int type;
  int subtype;
  double ext_line_angle;
};
// From the storage manager (zeroed); ANN_TMP_free_temp_data gives it back.
ZJHOST_API ANN_TMP_data_s* ANN_TMP_allocate_temp_data();
ZJHOST_API void ANN_TMP_free_temp_data(ANN_TMP_data_s* temp);
ZJHOST_API void ANN_TMP_set_ext_line_angle(ANN_TMP_data_s* temp, double angle);
// Reference point n (1 or 2) of the loaded annotation (its [40] record n, z 0).
ZJHOST_API void ANN_TMP_ask_ref_point(const ANN_TMP_data_s* temp, int n, double point[3]);

// An evaluated association object: e7009's parameter range and end points.
struct DIM_assoc_eval_s {
  double range[2];
  double ends[6];
};
// A line of an angular dimension: two stored points and a stored direction.
struct DIM_ANG_line_s {
  double point1[3];
  double point2[3];
  double direction[3];
};
// Regeneration data of linear and perpendicular dimensions (recorded).
ZJHOST_API void DIM_LINEAR_set_assoc_data_for_regen(ANN_TMP_data_s* temp, tag_t object1, const DIM_assoc_eval_s* eval1,
                                                    int type1, int modifier1, tag_t object2,
                                                    const DIM_assoc_eval_s* eval2, int type2, int modifier2,
                                                    const double matrix[9]);
ZJHOST_API void DIM_PERP_write_assoc_block(tag_t object1, const DIM_assoc_eval_s* eval2, int type2, int modifier2,
                                           const double matrix[9], int modifier1, ANN_TMP_data_s* temp);
// The two lines of an angular dimension's associations (recorded; each line is what
// a test set for its object, zeros otherwise).
ZJHOST_API void DIM_ANG_transfer_assoc_temp_for_regen(ANN_TMP_data_s* temp, tag_t object1, int type1, int modifier1,
                                                      tag_t object2, int type2, int modifier2, DIM_ANG_line_s* line1,
                                                      DIM_ANG_line_s* line2);
// The oblique angle of a linear dimension (radians; 0 unless a test set it).
ZJHOST_API double DIM_LINEAR_ask_oblique_angle(tag_t dimension);
// The extension-line and dimension-line angles (radians) of the loaded dimension:
// the real answers queued under their names, else the extension-line angle of the
// temporary data plus pi/2 and the extension-line angle itself.
ZJHOST_API double DIM_LINEAR_compute_ext_angle(ANN_TMP_data_s* temp);
ZJHOST_API double DIM_LINEAR_compute_dim_angle(ANN_TMP_data_s* temp);
// Stores the origin distance of a dimension (state per dimension; recorded).
ZJHOST_API void DIM_MODL_set_origin_distance(tag_t dimension, double distance);

namespace zjhost::annot {
ZJHOST_API void set_old_point(tag_t annotation, const double point[3]);
ZJHOST_API void set_occurrence_transform(tag_t entity, double scale, const double matrix[9], const double origin[3]);
ZJHOST_API void set_hung_annotations(tag_t entity, std::vector<tag_t> annotations);
ZJHOST_API void set_geometry_owner(tag_t entity, tag_t owner);
ZJHOST_API std::optional<std::vector<double>> reference_coordinate(tag_t annotation);
ZJHOST_API void set_angular_line(tag_t object, const DIM_ANG_line_s& line);
ZJHOST_API void set_oblique_angle(tag_t dimension, double angle);
ZJHOST_API std::optional<double> origin_distance(tag_t dimension);
}  // namespace zjhost::annot
