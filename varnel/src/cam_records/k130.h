// V13 and V14 CAM conversion: parameter sets, operations, the task revision.
#pragma once
#include "zjhost/types.h"

// V13 parameter sets.
void K130__clear_pocket_cavity_values(tag_t pset, int type_code);
void K130__convert_surface_contour_pset(tag_t pset);
void K130__set_machining_defaults(tag_t pset);
void K130__move_scdata_to_tool_data(tag_t pset);
void K130__fill_tool_data(tag_t pset, int ints[10], double reals[10]);
tag_t K130__replace_point_drive(tag_t pset, tag_t old_drive);
void K130__set_drive_curve_cut_dir(tag_t drive);
void K130__release_old_drive(tag_t old_drive);
void K130__fix_pset_220(tag_t pset);
void K130__mark_pset_operation(tag_t pset);
void K130__fix_wire_edm_pset(tag_t pset);
void K130__remap_pset_450(tag_t pset);

// V13 operations.
void K130__convert_surface_contour_oper(tag_t operation);
void K130__fix_contour_tool_data(tag_t operation, tag_t pset);
void K130__check_drive_curve_limits(tag_t operation, tag_t drive);
void K130__convert_wire_edm_oper(tag_t operation);
void K130__convert_event_links(tag_t list_holder);
void K130__convert_pset_event_links(tag_t pset, tag_t list_holder);

// Parameter-set settings of V10-era operations, one entity each.
void cam_convert_gssm_oper(tag_t operation);
void cam_convert_pset_settings(tag_t pset);

// V14.
void K140__convert_rough_to_depth(tag_t* operation);
void K140__fix_wire_edm_pset(tag_t operation);

namespace varnel::cam {
// The drive pattern linked from record 1668 of the parameter set when it is an entity of
// type 125 whose object is of the drive-pattern class of its subtype; otherwise the note
// "DP type mismatch" (file and line of the caller) and 0. *linked tells whether the set
// links one at all.
tag_t checked_drive_pattern(tag_t pset, const char* source, int line, bool* linked);
// The first link of record `index` of the entity (occurrence 1, position 1), 0 when none.
tag_t first_link_at(tag_t entity, int index);
bool has_record_at(tag_t entity, int index);
// The operation whose records an operation takes (um0815, et014b) when that is another
// operation; the operation itself otherwise (also when the link names its parameter set).
tag_t record_holder(tag_t operation);
// The parameter set of an operation or record holder (et0136), 0 when none.
tag_t pset_of(tag_t holder);
// `n` ints or reals of occurrence `record` of record `index` from position `item`; the
// positions past the end of a short (old or damaged) record read as 0.
void read_items(tag_t entity, int index, int record, int item, int n, int* out);
void read_items(tag_t entity, int index, int record, int item, int n, double* out);

// The first operation (in creation order) whose record holder's parameter set is a given
// set. A step that asks for many sets opens one: the map is built once, on first use,
// and answers while it lives; without one, each question scans the operations.
class FirstOperations {
 public:
  FirstOperations();
  ~FirstOperations();
  FirstOperations(const FirstOperations&) = delete;
  FirstOperations& operator=(const FirstOperations&) = delete;
  static tag_t of(tag_t pset);

 private:
  struct Map;
  Map* map_ = nullptr;
  FirstOperations* previous_;
};
}  // namespace varnel::cam
