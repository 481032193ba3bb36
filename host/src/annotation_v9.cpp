// What the V9 drafting conversion asks of the annotation family: entity colour,
// font and width, crosshatch pattern lines, creation display data and the blocks
// of the V9 drafting defaults.
#include <cstring>
#include <map>
#include <vector>

#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Serves entity colour, font and width, crosshatch pattern lines and the text lines of old
// drafting entities. Display data is read from and written to the entity itself, while crosshatch
// lines are kept here per tag in the order they were added, until a reset drops them. The text
// functions work on a zeroed buffer from SM_alloc that is handed to the caller.
struct V9Store {
  std::map<tag_t, std::vector<zjhost::annot::CrosshatchLine>> crosshatch;
};
V9Store& store() {
  static V9Store* s = new V9Store;
  return *s;
}
// The comma chain runs from left to right: first the reset hook, then four named blocks with their
// sizes, and the final true initialises the constant.
[[maybe_unused]] const bool kV9Registered =
    (zjhost::register_reset_hook("annotation v9", [] { store() = V9Store{}; }),
     zjhost::register_block("dmcfwp", 512), zjhost::register_block("dimspc", 1024),
     zjhost::register_block("xhatch", 2560), zjhost::register_block("tniopg", 128), true);

// Must match the array length in the signature of ANN_XHATCH_add_crosshatch_definition_data,
// because the copy reads this many ints.
constexpr int kCrosshatchValues = 20;

}  // namespace

// Colour is slot 3, font slot 1 and width slot 0 of the display values. The outputs are filled
// from the defaults first, so they are defined when enter ends the call.
void es011(const tag_t* entity, int* colour, int* font, int* width) {
  RM_display_data_t data{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  *colour = data.values[3];
  *font = data.values[1];
  *width = data.values[0];
  if (zjhost::enter("es011", *entity)) return;
  RM_ask_display_data(*entity, false, &data);
  *colour = data.values[3];
  *font = data.values[1];
  *width = data.values[0];
}

void ES_write_font(tag_t entity, int font) {
  if (zjhost::enter("ES_write_font", entity, font)) return;
  RM_display_data_t data{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  // The current values are read before slot 1 is replaced, because the write hands over the whole
  // structure and would otherwise reset the others to the defaults.
  RM_ask_display_data(entity, false, &data);
  data.values[1] = font;
  RM_set_display_data(entity, &data);
}

void ANN_XHATCH_add_crosshatch_definition_data(tag_t crosshatch, int offset, int count, const int values[20]) {
  if (zjhost::enter("ANN_XHATCH_add_crosshatch_definition_data", crosshatch, offset, count)) return;
  zjhost::annot::CrosshatchLine line;
  line.offset = offset;
  line.count = count;
  // All 20 values are copied whatever count says: a count of 3 still needs 20 readable ints from
  // the caller.
  line.values.assign(values, values + kCrosshatchValues);
  store().crosshatch[crosshatch].push_back(std::move(line));
}

void es_ftn_ask_creation_disp_data(const tag_t* part, const int* a, const int* b, const int* c, int* colour,
                                   int* font, int* third) {
  *colour = *font = *third = 1;
  // The three answers are taken under one name, so scripted values must be queued as colour, font,
  // third.
  if (zjhost::enter_j("es_ftn_ask_creation_disp_data", *part, *a, *b, *c)) return;
  *colour = static_cast<int>(zjhost::answers().pop_int("es_ftn_ask_creation_disp_data", 1));
  *font = static_cast<int>(zjhost::answers().pop_int("es_ftn_ask_creation_disp_data", 1));
  *third = static_cast<int>(zjhost::answers().pop_int("es_ftn_ask_creation_disp_data", 1));
}

void es5310(int* out) {
  *out = 0;
  zjhost::enter_j("es5310");
}

namespace zjhost::annot {
// Returns a copy, so changing the result does not alter the store; an unknown tag gives an empty
// vector and adds no entry.
std::vector<CrosshatchLine> crosshatch_lines(tag_t crosshatch) {
  auto it = store().crosshatch.find(crosshatch);
  return it == store().crosshatch.end() ? std::vector<CrosshatchLine>{} : it->second;
}
}  // namespace zjhost::annot

namespace {
constexpr int kLineCapacity = 133;
// One byte more than a line can hold, so a full line of 133 characters can still be followed by a
// zero.
constexpr std::size_t kLineBuffer = kLineCapacity + 1;
}  // namespace

// Finds a text block of the entity, then a line in it, both numbered from 1. The buffer is handed
// out before the range checks, so a block or line that does not exist gives zeroed text of length
// 0 and not a null pointer.
void es2633(const tag_t* entity, const int* block, const int* line, char** chars, int* length) {
  *chars = nullptr;
  *length = 0;
  if (zjhost::enter("es2633", *entity, *block, *line)) return;
  char* buffer = static_cast<char*>(SM_alloc(kLineBuffer));
  std::memset(buffer, 0, kLineBuffer);
  *chars = buffer;
  tag_t e = *entity;
  int text_links = RM__record_type_codes[1202];
  int blocks = 0;
  rm503(&e, &text_links, &blocks);
  // The count from rm503 is the upper limit: with 2 blocks, block 0 and block 3 both stop here.
  if (*block < 1 || *block > blocks) return;
  tag_t sub = NULL_TAG;
  rm424(&e, &text_links, block, &sub);
  if (sub == NULL_TAG) return;
  int lines_code = RM__record_type_codes[104];
  int lines = 0;
  rm503(&sub, &lines_code, &lines);
  if (*line < 1 || *line > lines) return;
  int item = 1;
  int capacity = kLineCapacity;
  // The capacity passed is 133, one less than the buffer size, which leaves room for the closing
  // zero.
  rm425(&sub, &lines_code, line, &item, &capacity, buffer, length);
}

// Appends the byte 3 to a line, allocating the line when there is none. A buffer passed in must
// have room for at least 133 bytes.
void k262b(char** chars, int* length) {
  if (zjhost::enter("k262b", *length)) return;
  if (*chars == nullptr) {
    *chars = static_cast<char*>(SM_alloc(kLineBuffer));
    std::memset(*chars, 0, kLineBuffer);
    *length = 0;
  }
  if (*length < 0) *length = 0;
  // A full line keeps its length and has its last character replaced: length 132 writes index 132
  // and becomes 133, and a further call writes index 132 again.
  if (*length >= kLineCapacity) {
    (*chars)[kLineCapacity - 1] = '\3';
    *length = kLineCapacity;
    return;
  }
  (*chars)[(*length)++] = '\3';
}
