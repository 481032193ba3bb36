// Record helpers that several CAM converters share: the matrix entity of a CAM
// entity, the unpacking of the old packed post record, and the working copy, link
// clean-up and application data of the V10.6 boundary conversion.
#include <cstring>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"

namespace {

using varnel::cam::BoundaryWorkingCopy;

int code_at(int index) { return RM__record_type_codes[index]; }

// Geometry kind of the matrix entity of an owner of this subtype.
int matrix_kind(int subtype) {
  if (subtype == 10) return 4;
  if (subtype == 40 || subtype == 60) return 5;
  return 9;
}

// A link record of `code` on `entity` linking `target`, with int element 2 = `value`.
void add_link(tag_t entity, int code, int partner, tag_t target, int value) {
  int one = 1, record = 0, item = 2;
  rm241(&entity, &code, &partner, &one, &target, &record);
  rm432(&entity, &code, &record, &item, &one, &value);
}

// True when the entity has exactly one record of the code; *tag its link, which may be
// the null tag.
bool single_link(tag_t entity, int code, tag_t* tag) {
  *tag = NULL_TAG;
  // Two or more records count as no link, just like none, and leave *tag null.
  if (rm503(&entity, &code, nullptr) != 1) return false;
  int first = 1, one = 1;
  rm407(&entity, &code, &first, &one, tag);
  return true;
}

bool blank_word(const unsigned char* word) { return word[0] == ' ' && word[1] == ' '; }

}  // namespace

tag_t es_ask_entity_matrix(tag_t entity) {
  if (entity == NULL_TAG) return NULL_TAG;
  // The one link-list record decides, even when its link is gone.
  tag_t m = NULL_TAG;
  if (single_link(entity, code_at(592), &m)) return m;
  // The return value is not needed, because single_link leaves m null when there is no single
  // record.
  single_link(entity, code_at(1676), &m);
  return m;
}

// Makes a new matrix entity without looking for an existing one, so callers that may have one ask
// es_ask_entity_matrix first, as es_link_to_entity_matrix does.
tag_t es_create_entity_matrix(tag_t entity) {
  int kind = matrix_kind(RM_ask_entity_subtype(entity)), mode = 0, error = 0;
  tag_t matrix = NULL_TAG;
  gmib00(&kind, &mode, &matrix, &error);
  add_link(entity, code_at(592), 0, matrix, 0);
  return matrix;
}

void es_link_to_entity_matrix(tag_t entity, tag_t group) {
  tag_t matrix = es_ask_entity_matrix(entity);
  if (matrix == NULL_TAG) matrix = es_create_entity_matrix(entity);
  // The link to the group is added to the matrix entity, not to `entity` itself.
  add_link(matrix, code_at(1676), code_at(1677), group, 0);
}

// Unpacks a 2400-byte image into at most 444 characters, 126 ints and 63 reals, which the caller's
// arrays must hold. The image is laid out as 50 reals, 50 ints, two text parts, 13 reals and 76
// ints. In modes other than 2 only the text length is set, to 0.
void cam_pack_text_record(int mode, const int* image, int* text_length, char* text, int* ints, double* reals) {
  *text_length = 0;
  if (mode != 2) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(image);
  const unsigned char* first_half = bytes + 1000;    // 80 words
  const unsigned char* second_half = bytes + 1320;   // 142 words
  int words = 0;
  // Looks for the last word that is not blank, from the end of the second part back to the start
  // of the first, so trailing blanks are dropped and inner ones kept. If only word 0 of the second
  // part is filled, words is 81 and the text has 162 characters.
  for (int n = 141; n >= 0 && words == 0; --n)
    if (!blank_word(second_half + 4 * n)) words = 80 + n + 1;
  for (int n = 79; n >= 0 && words == 0; --n)
    if (!blank_word(first_half + 4 * n)) words = n + 1;
  if (words == 0) {
    // A wholly blank text still yields two blanks and length 2, which keeps it apart from the
    // length 0 of the other modes.
    text[0] = text[1] = ' ';
    *text_length = 2;
  } else {
    for (int w = 0; w < words; ++w) {
      const unsigned char* word = w < 80 ? first_half + 4 * w : second_half + 4 * (w - 80);
      // Only the first two bytes of each four-byte word carry characters.
      text[2 * w] = static_cast<char>(word[0]);
      text[2 * w + 1] = static_cast<char>(word[1]);
    }
    *text_length = 2 * words;
  }
  std::memcpy(ints, bytes + 800, 50 * sizeof(int));
  std::memcpy(ints + 50, bytes + 2096, 76 * sizeof(int));
  // The reals stand 16 bytes apart and only the first 8 bytes of each place are used. They are
  // copied bytewise, since the image is an int array and need not be aligned for doubles.
  for (int i = 0; i < 50; ++i) std::memcpy(&reals[i], bytes + 16 * i, sizeof(double));
  for (int i = 0; i < 13; ++i) std::memcpy(&reals[50 + i], bytes + 1888 + 16 * i, sizeof(double));
}

void K106_cam_reset_working_copy(BoundaryWorkingCopy* copy, int subtype) {
  *copy = BoundaryWorkingCopy{};
  copy->subtype = subtype;
}

void K106_cam_remove_duplicate_links(tag_t operation) {
  int n = gmi138(&operation);
  if (n < 2) return;
  // Goes from the last link down, so a removal does not renumber the links still to be checked.
  // Each is compared with those before it and the earliest survives: for tags A, B, A the third is
  // removed.
  for (int c = n; c >= 2; --c) {
    int kind = 0, error = 0;
    tag_t tag = NULL_TAG;
    et0133(&operation, &c, &kind, &tag, &error);
    // The kind is tested only for the later link, the one that may go; an earlier link of another
    // kind still makes it a duplicate.
    if (error != 0 || tag == NULL_TAG || (kind != 1 && kind != 3)) continue;
    for (int d = c - 1; d >= 1; --d) {
      int kind_d = 0, error_d = 0;
      tag_t tag_d = NULL_TAG;
      et0133(&operation, &d, &kind_d, &tag_d, &error_d);
      if (error_d == 0 && tag_d == tag) {
        int selector = 4, one = 1;
        et0199(&operation, &selector, &c, &one);
        break;
      }
    }
  }
}

void K106_cam_write_boundary_appdata(tag_t boundary, const BoundaryWorkingCopy& copy) {
  const BoundaryWorkingCopy& c = copy;
  // Ints 5, 6 and 7 of the header say which groups are present; a group is written only when its
  // flag is exactly 1.
  if (c.header_int(5) == 1) MGAP_write_tolerances(boundary, c.header_real(14), c.header_real(15));
  if (c.header_int(6) == 1) MGAP_write_stock(boundary, c.header_real(16));
  if (c.header_int(7) == 1) MGAP_write_feedrate(boundary, c.header_int(8), c.header_real(17));
}

void K106_cam_write_member_appdata(tag_t member, const BoundaryWorkingCopy& copy, int tool_position) {
  const BoundaryWorkingCopy& c = copy;
  // The tool position is written in all cases, the three groups after it only under their flags.
  MGAP_write_tool_position(member, tool_position);
  if (c.ring_int(53) == 1) MGAP_write_tolerances(member, c.ring_real(2), c.ring_real(3));
  if (c.ring_int(54) == 1) MGAP_write_stock(member, c.ring_real(4));
  if (c.ring_int(55) == 1) MGAP_write_feedrate(member, c.ring_int(52), c.ring_real(5));
  auto events = static_cast<tag_t>(c.ring_item63);
  // The tag comes from a stored item of the working copy, so it is checked to be an existing
  // entity before its records are read.
  if (events == NULL_TAG || !RM_is_rm_entity(events)) return;
  int code = code_at(1508);
  // Counts down so that whatever the rm310 call does to record r, the lower numbers still to be
  // visited keep their meaning. The tag and kind are read before that call and then attached to
  // the member.
  for (int r = rm503(&events, &code, nullptr); r >= 1; --r) {
    tag_t tag = NULL_TAG;
    int kind = 0, word = 0;
    et1650(&events, &r, &tag, &kind, &word);
    if (tag == NULL_TAG) continue;
    rm310(&events, &code, &r);
    et1620(&member, &tag, &kind);
  }
}
