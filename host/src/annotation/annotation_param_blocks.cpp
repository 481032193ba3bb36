// What the drafting parameter blocks ask of the annotation family: the block
// "dmcfww", arrowhead and arrow-size settings, centerline and crosshatch-line data,
// the diameter and radius symbol fix-up, colour-font-width data of aids and leaders,
// and the length record writer.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// Holds what the setters at the end put in: one replacement pair for all texts, and colour, font
// and width values by entity tag.
struct ParamBlockStore {
  std::pair<std::string, std::string> fixup;
  std::map<tag_t, std::array<int, 9>> aid_cfw;
  std::map<tag_t, std::array<int, 18>> leader_cfw;
};
ParamBlockStore& store() {
  static ParamBlockStore* s = new ParamBlockStore;
  return *s;
}
// The comma expression runs both registrations during static initialisation; the constant exists
// for that purpose alone.
[[maybe_unused]] const bool kParamBlocksRegistered =
    (zjhost::register_reset_hook("annotation parameter blocks", [] { store() = ParamBlockStore{}; }),
     zjhost::register_block("dmcfww", 512), true);

// Looks the name up with find rather than [], so asking for an unset setting gives 0 without
// adding it to the table.
double work_setting(const char* name) {
  auto& t = zjhost::annot::settings(zjhost::work_part());
  auto it = t.find(name);
  return it == t.end() ? 0.0 : it->second;
}

// The index selects an entry of RM__record_type_codes. It is copied to a local because rm503 takes
// its arguments by address.
int count_of(tag_t entity, int index) {
  int c = RM__record_type_codes[index];
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

}  // namespace

int ANN_GBL_ask_arrowhead1_type() {
  if (zjhost::enter("ANN_GBL_ask_arrowhead1_type")) return 0;
  // Settings are stored as doubles, so the integer type is cast back here.
  return static_cast<int>(work_setting("arrowhead1_type"));
}

double ANN_ASSORT_ask_pre_v16_arrow_size() {
  if (zjhost::enter("ANN_ASSORT_ask_pre_v16_arrow_size")) return 0.0;
  return work_setting("pre_v16_arrow_size");
}

void ANN_CLINE_ask_data(tag_t aid, int ints[6], double reals[9]) {
  std::fill(ints, ints + 6, 0);
  std::fill(reals, reals + 9, 0.0);
  if (zjhost::enter("ANN_CLINE_ask_data", aid)) return;
  // Without the record both arrays keep their zeros.
  if (count_of(aid, 1364) == 0) return;
  int c = RM__record_type_codes[1364];
  int record = 1, item = 1, n = 6;
  rm422(&aid, &c, &record, &item, &n, ints);
  // Items count from 1 and run on across the types: 1 to 6 are the ints and 7 to 15 the reals.
  item = 7;
  n = 9;
  rm423(&aid, &c, &record, &item, &n, reals);
}

void ANN_XHATCH_ask_crosshatch_line(tag_t crosshatch, int line, int* offset, int* count, int values[20]) {
  *offset = 0;
  *count = 0;
  std::fill(values, values + 20, 0);
  if (zjhost::enter("ANN_XHATCH_ask_crosshatch_line", crosshatch, line)) return;
  if (line < 1 || line > count_of(crosshatch, 1176)) return;
  // One record is 22 ints: the offset, the count, then the 20 values.
  int all[22] = {};
  int c = RM__record_type_codes[1176];
  int item = 1, n = 22;
  rm422(&crosshatch, &c, &line, &item, &n, all);
  *offset = all[0];
  *count = all[1];
  std::copy(all + 2, all + 22, values);
}

void ANN_GBL_fixup_dia_rad_utf8_str(TEXT_t* text) {
  if (zjhost::enter("ANN_GBL_fixup_dia_rad_utf8_str")) return;
  const auto& [from, to] = store().fixup;
  std::string s = TEXT_ask_chars(*text);
  // An empty search string matches at every position, so it has to be excluded. The search resumes
  // after the inserted text, so a replacement containing the searched text ends too: "a" to "aa"
  // turns "a" into "aa" and stops.
  if (!from.empty())
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  // The characters were copied into s above, so the old text can be freed before its successor is
  // made. The caller's handle then refers to the new text.
  TEXT_free(*text);
  *text = TEXT_init_string(s.c_str());
}

void es267b(const tag_t* aid, int cfw[9]) {
  // Ones are the answer for an aid without stored values, as for the leaders below.
  std::fill(cfw, cfw + 9, 1);
  if (zjhost::enter("es267b", *aid)) return;
  auto it = store().aid_cfw.find(*aid);
  if (it != store().aid_cfw.end()) std::copy(it->second.begin(), it->second.end(), cfw);
}

void DIM__ask_leader_cfw_data(tag_t dimension, int cfw[18]) {
  std::fill(cfw, cfw + 18, 1);
  if (zjhost::enter("DIM__ask_leader_cfw_data", dimension)) return;
  auto it = store().leader_cfw.find(dimension);
  if (it != store().leader_cfw.end()) std::copy(it->second.begin(), it->second.end(), cfw);
}

void es2574(const tag_t* entity, const double* value) {
  if (zjhost::enter("es2574", *entity, *value)) return;
  int c = RM__record_type_codes[108];
  // The first write adds the record with its single real; later writes overwrite item 1 of record
  // 1, so repeated calls do not pile up records.
  if (count_of(*entity, 108) == 0) {
    int one = 1;
    rm203(entity, &c, &one, value);
    return;
  }
  int record = 1, item = 1, one = 1;
  rm433(entity, &c, &record, &item, &one, value);
}

namespace zjhost::annot {
void set_dia_rad_fixup(const std::string& from, const std::string& to) { store().fixup = {from, to}; }
void set_aid_cfw(tag_t aid, const std::array<int, 9>& cfw) { store().aid_cfw[aid] = cfw; }
void set_leader_cfw(tag_t dimension, const std::array<int, 18>& cfw) { store().leader_cfw[dimension] = cfw; }
}  // namespace zjhost::annot
