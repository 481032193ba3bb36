// Shared record helpers of the CAM conversion and the working copy of the V10.6
// boundary conversion.
#pragma once
#include "zjhost/types.h"

namespace varnel::cam {

// One old boundary header (code index 1550) and one old ring record (code index 1262)
// as the boundary conversion reads them, plus the operation subtype.
struct BoundaryWorkingCopy {
  int subtype = 0;
  // Header: item 1, ints items 2..13, reals items 14..25, ints items 62..66, reals 67..82.
  tag_t header_entity = NULL_TAG;
  int header_ints[12] = {};
  double header_reals[12] = {};
  int header_ints2[5] = {};
  double header_reals2[16] = {};
  // Ring: item 1, reals items 2..13, ints items 50..61, ints items 62 and 63, reals 64..78.
  tag_t ring_object = NULL_TAG;
  double ring_reals[12] = {};
  int ring_ints[12] = {};
  int ring_item62 = 0;
  int ring_item63 = 0;
  double ring_place[15] = {};

  // Header and ring fields by their item numbers.
  int& header_int(int item) { return header_ints[item - 2]; }
  double& header_real(int item) { return header_reals[item - 14]; }
  double& ring_real(int item) { return ring_reals[item - 2]; }
  int& ring_int(int item) { return ring_ints[item - 50]; }
  int header_int(int item) const { return header_ints[item - 2]; }
  double header_real(int item) const { return header_reals[item - 14]; }
  double ring_real(int item) const { return ring_reals[item - 2]; }
  int ring_int(int item) const { return ring_ints[item - 50]; }
};

// Unpacked old packed record 21640704 (mode 2).
constexpr int kPackedRecordBytes = 2400;
constexpr int kPackedTextMax = 444;
constexpr int kPackedInts = 126;
constexpr int kPackedReals = 63;

}  // namespace varnel::cam

// The matrix entity of an entity (its single link-list record, else its single
// group-list record), or 0.
tag_t es_ask_entity_matrix(tag_t entity);
// Creates a CAM geometry of the kind the entity's subtype calls for and links it.
tag_t es_create_entity_matrix(tag_t entity);
// Appends a group-list record linking `group` to the entity's matrix entity.
void es_link_to_entity_matrix(tag_t entity, tag_t group);
// Unpacks the words of a packed record (kPackedRecordBytes / 4 words): the text
// (at most kPackedTextMax characters, not terminated), 126 ints and 63 reals.
void cam_pack_text_record(int mode, const int* image, int* text_length, char* text, int* ints, double* reals);

void K106_cam_reset_working_copy(varnel::cam::BoundaryWorkingCopy* copy, int subtype);
void K106_cam_remove_duplicate_links(tag_t operation);
void K106_cam_write_boundary_appdata(tag_t boundary, const varnel::cam::BoundaryWorkingCopy& copy);
void K106_cam_write_member_appdata(tag_t member, const varnel::cam::BoundaryWorkingCopy& copy, int tool_position);

// V10.6 parameter sets and drive-pattern objects.
int K106_cam_add_pset_id_record(tag_t pset);
void K106_cam_convert_pset_110_260(tag_t pset, int subtype);
void K106_cam_convert_pset_210(tag_t pset, int subtype);
void K106_cam_convert_pset_330(tag_t pset, int subtype);
// The new drive-pattern entity of the subtype linked to the parameter set through
// DPLINK; 0 (with an internal error) for a subtype no class stands for.
tag_t K106_cam_create_dp_object(tag_t pset, int subtype);
// Writes the millgp cut direction: cos(a) X + sin(a) Y in the frame of v.
void K106_cam_set_cut_direction(const double v[3], double angle);

namespace varnel::cam {
// Drive-pattern subtype of a drive method (contup int at byte 260), 0 when none.
int drive_pattern_subtype(int drive_method);
// Old angles in degrees times this give radians (four units in the last place below pi/180).
constexpr double kDegreesToRadians = 0.01745329251994328;
// Angles below this are replaced by the default 6.
constexpr double kMinimumAngle = 0.057295779613082354;
}  // namespace varnel::cam

// V10.6 operation geometry members.
// The operation's data holder: its parameter set, else the operation.
tag_t K106_cam_data_holder(tag_t operation);
tag_t K106_cam_find_linked_entity(tag_t operation, int kind, int* index, tag_t* holder);
tag_t K106_cam_convert_members(tag_t operation, int subtype);
void K106_cam_copy_drive_curves(tag_t operation, tag_t old_geometry);
tag_t K106_cam_create_item(tag_t group, tag_t member, int a, int b, double f);
void K106_cam_add_item_link(tag_t item, tag_t tag);
void K106_cam_add_group_to_matrix(tag_t matrix, tag_t group, int number);
void K106_cam_check_face_reparam(tag_t target, tag_t face);
void K106_cam_convert_linked_chains(tag_t holder);
void K106_cam_convert_oper_230(tag_t operation);
void K106_cam_convert_oper_260(tag_t operation);

namespace varnel::cam {
// Tool-side rule: 2 or 1 for the side s by the contup ints at 264 and 256;
// *was_side tells whether s was 2 or 3.
int tool_side(int s, bool* was_side);
}  // namespace varnel::cam

// V10.6 boundaries.
void K106_cam_convert_boundary(tag_t operation, int subtype);
void K106_cam_convert_oper_330(tag_t operation);
// The new header of a boundary: linked entity, ints items 2..5, reals items 6..17.
struct K106BoundaryHeader {
  tag_t entity = NULL_TAG;
  int ints[4] = {};
  double reals[12] = {};
};
void K106_cam_read_header(tag_t boundary, K106BoundaryHeader* header);
void K106_cam_write_header(tag_t boundary, const K106BoundaryHeader& header);
// Boundary n of a boundary geometry and its number (int item 2); 0 when absent.
tag_t K106_cam_nth_boundary(tag_t geometry, int n, int* number);

// V10.6 floor checks of subtype-110 boundaries.
void K106_cam_convert_oper_110(tag_t operation);
void K106_cam_check_floor_110(tag_t operation);

// V10.6 surface-contour operations and drive-pattern attributes.
void K106_cam_convert_oper_210(tag_t operation);
void K106_cam_set_boundary_drive(tag_t drive_pattern);
void K106_cam_set_curve_drive(tag_t drive_pattern);
void K106_cam_set_area_drive(tag_t drive_pattern);

// Deletes the NCM entities (type 120, subtype 10) that no parameter set references.
void K106_cam_delete_orphan_ncm();

// V10.6 task and operation template sets.
void K106_cam_build_task_template();
void K106_cam_save_to_template(tag_t entity, tag_t set);
void K106_cam_add_to_set(tag_t set, tag_t entity);
void K106_cam_add_member(tag_t set, tag_t entity);
void K106_cam_remove_with_subs(tag_t set, tag_t entity);
void K106_cam_remove_member(tag_t set, tag_t entity);
bool K106_cam_is_in_set(tag_t set, tag_t entity);
bool K106_cam_is_template_entity(tag_t entity);
