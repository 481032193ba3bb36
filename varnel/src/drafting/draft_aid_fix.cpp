// Drafting-aid repair of V10 parts: drafting aids and dimensions of parts up to
// version 20 that later releases cannot read are repaired or logged for deletion,
// and the text of notes and labels is brought to its closed form (last line ended
// by character 3, text box recomputed).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "drafting/ann_data_access.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/draft_aid_fix";

// Record-code indexes.
enum : int {
  kDraftInts = 4,
  kLinks = 38,
  kAidPoints = 40,
  kGeneralData = 42,
  kLines = 44,
  kTextLine = 104,
  kHatchBoundary = 174,
  kFrame = 1070,
  kArrows = 1116,
  kCrosshatchAssoc = 1328,
  kAidAssoc = 1330,
  kIntersection = 1382,
  kHatchSections = 1461,
  kTextObjects = 1774,
};

// Old record codes that the part file holds literally.
constexpr int kOldLabelMark = 3099266;
constexpr int kOldNoteMark = 1460898;
constexpr int kOldText = 608704;
constexpr int kOldTextLink = 1901218;
constexpr int kOldDisplay = 1073807457;

constexpr int kMaxRecords = 7;
constexpr char kEndOfText = 3;
constexpr double kDegreesToRadians = 0.017453292519943285;
constexpr double kAbsurdDepth = 1e19;
constexpr double kTinyDepth = 1e-19;
constexpr const char* kDeletedMessage = "Unable to fix up entity 25 subtype 0*Entity is deleted";

// Whether the text box fix is switched off (read once per process, when a note of
// a part below version 37 with a box of no width first needs it; from then on it
// holds for the notes of every part).
varnel::OnceEnv ignore_text_box("ZJII_DRAFT_IGNORE_TEXT_BOX_FIXUP");

int count_code(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}
using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::elements_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;

void delete_record(tag_t entity, int index, int record) {
  int c = code(index);
  rm310(&entity, &c, &record);
}

// Deletes records `first` .. of the code (all beyond first - 1).
void delete_from(tag_t entity, int index, int first) {
  int n = count_of(entity, index);
  if (n < first) return;
  int c = code(index);
  int run = n - first + 1;
  rm222(&entity, &c, &first, &run);
}

bool holds_all(tag_t entity, std::initializer_list<int> codes) {
  for (int c : codes)
    if (count_code(entity, c) == 0) return false;
  return true;
}

bool has_text_blocks(tag_t entity) { return ANN_TEXT_ask_text_block_count(entity) > 0; }

// ---------------------------------------------------------------------------
// Repairs of drafting aids
// ---------------------------------------------------------------------------

// Subtype-0 aids that are really notes or labels become such; the others are
// logged for deletion. Answers whether the aid was kept.
bool change_subtype_0_class(tag_t aid) {
  if (count_code(aid, kOldNoteMark) > 0) {
    if (holds_all(aid, {kOldText, kOldNoteMark, kOldTextLink, kOldDisplay}) && has_text_blocks(aid)) {
      RM_change_entity_class(aid, Orv::Annot::BasicNoteClassId, -1, nullptr);
      return true;
    }
  } else if (count_code(aid, kOldLabelMark) > 0) {
    if (holds_all(aid, {kOldText, kOldLabelMark, kOldTextLink, kOldDisplay}) && has_text_blocks(aid)) {
      RM_change_entity_class(aid, Orv::Annot::LabelObjectClassId, -1, nullptr);
      return true;
    }
  }
  UPDATE_log_entity_to_delete(aid);
  return false;
}

void fix_subtype_0(int, tag_t aid) {
  // A drafting point (a subtype-0 aid of the drafting-point class) is neither a
  // note nor a label mistaken for one: it stays.
  if (ANN_DRFPT_is_draft_point(aid)) return;
  if (change_subtype_0_class(aid)) return;
  const char* messages[] = {kDeletedMessage};
  TSERR_report_error(1, 1, messages);
}

void fix_text(int version, tag_t aid) { DRAFT_AID_fix_text(version, aid); }

// An aid with more than seven leaders keeps seven of them, with their lines,
// intersection links, arrows and points.
void trim_to_seven(int, tag_t aid) {
  int leaders = count_of(aid, kAidAssoc);
  if (leaders <= kMaxRecords) return;
  for (int r = leaders; r > kMaxRecords; --r) delete_record(aid, kAidAssoc, r);
  int lines = count_of(aid, kLines);
  int keep = lines > leaders ? kMaxRecords + 1 : kMaxRecords;
  for (int r = lines; r > keep; --r) {
    tag_t named = entity_link_of(aid, kLines, r);
    delete_record(aid, kLines, r);
    if (named != NULL_TAG) UPDATE_log_entity_to_delete(named);
  }
  for (int r = count_of(aid, kIntersection); r > kMaxRecords; --r) delete_record(aid, kIntersection, r);
  if (ANN_ARROW_ask_num_arrows(aid) > kMaxRecords) delete_from(aid, kArrows, kMaxRecords + 1);
  if (count_of(aid, kAidPoints) > kMaxRecords) delete_from(aid, kAidPoints, kMaxRecords + 1);
}

void check_subtype_2(int, tag_t aid) {
  if (UPDATE_is_entity_logged_to_delete(aid)) return;
  if (has_text_blocks(aid) && holds_all(aid, {kOldText, kOldLabelMark, kOldTextLink, kOldDisplay})) return;
  UPDATE_log_entity_to_delete(aid);
}

// A crosshatch whose origin lies at an absurd depth (or at no number at all) gets
// depth 0; one whose boundary has lost its crosshatch record is logged for deletion.
void fix_crosshatch(int, tag_t aid) {
  if (count_of(aid, kGeneralData) > 0) {
    double origin[3] = {0, 0, 0};
    ANN_ask_origin(aid, origin);
    double depth = std::fabs(origin[2]);
    if (!std::isfinite(depth) || depth > kAbsurdDepth || depth < kTinyDepth) {
      origin[2] = 0.0;
      ANN_BASE_set_mapped_origin(aid, origin);
    }
  }
  if (count_of(aid, kHatchSections) == 0 && count_of(aid, kCrosshatchAssoc) > 0) {
    tag_t boundary = entity_link_of(aid, kCrosshatchAssoc, 1);
    if (boundary != NULL_TAG && count_of(boundary, kHatchBoundary) == 0) UPDATE_log_entity_to_delete(aid);
  }
}

// Subtype-0 aids with links that a group names are drafting points.
void fix_group_points(int, tag_t aid) {
  int n = count_of(aid, kAidAssoc);
  for (int r = 1; r <= n; ++r) {
    tag_t member = entity_link_of(aid, kAidAssoc, r);
    if (member == NULL_TAG) continue;
    int type = 0;
    int subtype = 0;
    RM_ask_entity_type_and_subtype(member, &type, &subtype);
    if (type == RM_TYPE_DRAFTING_AID && subtype == 0 && count_of(member, kLinks) > 0)
      RM_change_entity_class(member, Orv::Annot::DraftPointClassId, -1, nullptr);
  }
}

using Repair = void (*)(int version, tag_t aid);

// The repairs of each drafting-aid subtype, in order.
struct SubtypeRepairs {
  int subtype;
  std::array<Repair, 2> repairs;
};
const SubtypeRepairs kAidRepairs[] = {
    {0, {fix_subtype_0, nullptr}},       {1, {fix_text, nullptr}},
    {2, {trim_to_seven, check_subtype_2}}, {3, {trim_to_seven, nullptr}},
    {4, {fix_text, trim_to_seven}},      {6, {fix_crosshatch, nullptr}},
    {13, {fix_group_points, nullptr}},
};

// ---------------------------------------------------------------------------
// Dimensions: stale links to intersection points
// ---------------------------------------------------------------------------
constexpr int kIntersectionKind = 11;

void repair_intersection_links(tag_t dim) {
  if (count_of(dim, kIntersection) < 2 || count_of(dim, kLinks) < 2) return;
  for (int i = 1; i <= 2; ++i) {
    tag_t point = NULL_TAG;
    int type = 0;
    int modifier = 0;
    ann_ask_nth_assoc(&dim, &i, &point, &type, &modifier);
    if ((type & 0xF) != 2 || ((type >> 4) & 0xF) != 9) continue;
    if (point == NULL_TAG || !ANN_DRFPT_is_draft_point(point)) continue;
    if (elements_of(point, kDraftInts) < 3) continue;
    int words[3] = {0, 0, 0};
    int c4 = code(kDraftInts);
    int first = 1;
    int three = 3;
    rm402(&point, &c4, &first, &three, words);
    int links = count_of(point, kLinks);
    tag_t a = links >= 1 ? entity_link_of(point, kLinks, 1) : NULL_TAG;
    tag_t b = links == 2 ? entity_link_of(point, kLinks, 2) : NULL_TAG;
    if (words[1] != kIntersectionKind || b == NULL_TAG) continue;
    int want_modifier = (words[2] >> 8) & 0xFF;
    int want_type = words[2] & 0xFF;
    tag_t found = NULL_TAG;
    int n = 0;
    ann_ask_assoc_count(&b, &n);
    int b_links = count_of(b, kIntersection);
    for (int j = 1; j <= n; ++j) {
      tag_t object = NULL_TAG;
      int bt = 0;
      int bm = 0;
      ann_ask_nth_assoc(&b, &j, &object, &bt, &bm);
      if (object == a && bm == want_modifier && ((bt >> 4) & 0xF) == want_type && b_links >= j)
        found = entity_link_of(b, kIntersection, j);
    }
    if (found == NULL_TAG || found == link_of(dim, kIntersection, i)) continue;
    int c = code(kIntersection);
    int partner = code(kIntersection + 1);
    rm434(&dim, &c, &partner, &i, &found);
    RM_set_out_of_date_state(dim, 1);
    RM_set_out_of_date_state(point, 1);
  }
}

// ---------------------------------------------------------------------------
// Centreline and crosshatch widths
// ---------------------------------------------------------------------------
constexpr std::size_t kCentrelineWidthDefault = 940;
constexpr std::size_t kCrosshatchWidthDefault = 984;

void fix_widths(tag_t part) {
  zjhost::GlobalBlock* cdcom = zjhost::block("cdcom");
  if (cdcom == nullptr) return;
  ANN_GBL_cfw_s cfw;
  ANN_GBL_ask_centerline_cfw(part, &cfw);
  if (cfw.width < 1 || cfw.width > 3) {
    cfw.width = cdcom->get_int(kCentrelineWidthDefault);
    ANN_GBL_set_centerline_cfw(part, &cfw);
  }
  ANN_GBL_ask_xhatch_cfw(part, &cfw);
  if (cfw.width < 1 || cfw.width > 3) {
    cfw.width = cdcom->get_int(kCrosshatchWidthDefault);
    ANN_GBL_set_xhatch_cfw(part, &cfw);
  }
}

// ---------------------------------------------------------------------------
// Text of notes and labels
// ---------------------------------------------------------------------------

// Releases the drafting text settings on every path.
class TextSettings {
 public:
  TextSettings(tag_t part, bool vertical, int setting) : s_(TC_DRAFT_init_settings(part, vertical, setting)) {}
  // A destructor never throws: a failed release is noted, not raised.
  ~TextSettings() {
    varnel::clean_up("TC_DRAFT_free_settings", [this] { TC_DRAFT_free_settings(s_); });
  }
  TextSettings(const TextSettings&) = delete;
  TextSettings& operator=(const TextSettings&) = delete;
  TC_DRAFT_settings_s* get() const { return s_; }

 private:
  TC_DRAFT_settings_s* s_;
};

std::string text_line(tag_t aid, int block, int line, tag_t* text_block) {
  char* chars = nullptr;
  ANN_TEXT_ask_text_data(aid, block, line, text_block, &chars);
  varnel::HostArray<char> owner(chars);
  return chars != nullptr ? std::string(chars) : std::string();
}

// Recomputes the text box of a note from the lines of its last block; answers
// whether the first text size changed.
bool recompute_text_box(tag_t note, int blocks) {
  if (MACH__checking_level >= 1 && !(ANN_TEXT_ask_text_block_count(note) > 0))
    ERROR_assertion_failed(kSourceFile, __LINE__, "ANN_TEXT_ask_text_block_count(drafting_aid) > 0");
  double sizes[4] = {0, 0, 0, 0};
  ANN_TEXT_ask_text_sizes(note, 1, sizes);
  TC_text_data_s data;
  TC_ask_text_data(note, &data);
  int lines = ANN_TEXT_ask_line_count(note, blocks);
  std::vector<std::string> texts;
  for (int l = 1; l <= lines; ++l) {
    tag_t ignored = NULL_TAG;
    texts.push_back(text_line(note, blocks, l, &ignored));
  }
  std::vector<const char*> pointers;
  for (const std::string& t : texts) pointers.push_back(t.c_str());
  double box[4] = {0, 0, 0, 0};
  {
    TextSettings settings(CONTEXT_ask_work_part(), ANN_NOTE_is_vertical_note(note), ANN_BASE_ask_text_setting(note));
    TC_calc_text_box(settings.get(), &data, lines, pointers.data(), box);
  }
  if (std::fabs(sizes[0] - box[0]) <= EQ_ask_length_tolerance()) return false;
  sizes[0] = box[0];
  ANN_TEXT_set_text_sizes(note, 1, sizes);
  return true;
}

// The closed form of a last line: the text up to its first line feed without
// carriage returns, ended by character 3.
std::string closed_line(const std::string& line) {
  std::string out;
  for (char c : line.substr(0, line.find('\n')))
    if (c != '\r') out.push_back(c);
  if (out.empty() || out.back() != kEndOfText) out.push_back(kEndOfText);
  return out;
}

bool needs_closing(const std::string& line) {
  std::size_t last = line.size() - 1;
  std::size_t breaks = line.find_first_of("\n\r");
  return line[last] != kEndOfText || (breaks != std::string::npos && breaks < last);
}

// Writes the line back into its record 104. A line longer than the record holds is
// split at 132 characters: the first part, ended by character 3, stays, the rest
// goes into a new line record after it with the same line word.
void write_line_record(tag_t block, int line, const std::string& text) {
  int c = code(kTextLine);
  int item = 1;
  if (static_cast<int>(text.size()) <= ANN_TEXT_LINE_MAX) {
    int length = static_cast<int>(text.size());
    rm435(&block, &c, &line, &item, &length, text.data());
    return;
  }
  constexpr int kSplit = ANN_TEXT_LINE_MAX - 1;
  std::string head = text.substr(0, kSplit) + kEndOfText;
  std::string rest = text.substr(kSplit);
  int word = 0;
  int word_item = 7;
  int one = 1;
  rm422(&block, &c, &line, &word_item, &one, &word);
  int length = static_cast<int>(head.size());
  rm435(&block, &c, &line, &item, &length, head.data());
  rm216(&block, &c, &line);
  int next = line + 1;
  length = static_cast<int>(rest.size());
  rm435(&block, &c, &next, &item, &length, rest.data());
  rm432(&block, &c, &next, &word_item, &one, &word);
}

void close_last_line(int line, tag_t block, const std::string& text) {
  if (!needs_closing(text)) return;
  std::string closed = closed_line(text);
  if (count_of(block, kTextLine) > 0) {
    write_line_record(block, line, closed);
    return;
  }
  tag_t pmtext = link_of(block, kTextObjects, line);
  if (MACH__checking_level > 0) OM_check_tag_class(kSourceFile, __LINE__, pmtext, Orv::PMTEXTClassId);
  PMTEXT_set_text(pmtext, closed.c_str());
}

}  // namespace

void DRAFT_AID_create_default_text_block(unsigned tag) {
  tag_t part = CONTEXT_ask_work_part();
  ANN_TEXT_block_data_s data;
  data.text = std::string(1, kEndOfText);
  if (count_of(tag, kGeneralData) > 0) ANN_ask_origin(tag, data.origin);
  double degrees = RM_ask_entity_type(tag) == RM_TYPE_DIMENSION ? ANN_GBL_ask_dimension_text_angle(part)
                                                                : ANN_GBL_ask_drafting_aid_angle(part);
  data.angle = degrees * kDegreesToRadians;
  ANN_GBL_char_parms_s chars;
  ANN_GBL_ask_drafting_char_parms(part, &chars);
  data.char_size = chars.char_size;
  data.aspect_ratio = chars.aspect_ratio;
  data.gap_size = chars.gap_size;
  data.line_spacing = chars.line_spacing;
  data.font = chars.font;
  data.width = chars.width;
  data.justification = chars.justification;
  int font = 0;
  int width = 0;
  ES_ask_creation_display_data(&data.colour, &font, &width);
  ANN_TEXT_create_text_block(tag, &data);
  if (count_of(tag, kFrame) > 0) return;
  const tag_t entity = tag;
  const int grip = ANN_GBL_is_grip_composite_gdt(part) ? 1 : 0;
  const int fill = ANN_GBL_ask_fill_fp_arrowheads(part) ? 1 : 0;
  const double frame = ANN_GBL_ask_frame_size(part);
  const double distance = ANN_GBL_ask_fp_arrow_fill_dist(part);
  es2594(&entity, &grip, &fill, &frame, &distance);
}

void DRAFT_AID_fix_text(int version, unsigned aid) {
  try {
    int subtype = RM_ask_entity_subtype(aid);
    if (subtype != 1 && subtype != 4) return;
    int blocks = ANN_TEXT_ask_text_block_count(aid);
    if (blocks == 0) {
      DRAFT_AID_create_default_text_block(aid);
      return;
    }
    int line = ANN_TEXT_ask_line_count(aid, blocks);
    if (line == 0) return;
    tag_t block = NULL_TAG;
    std::string text = text_line(aid, blocks, line, &block);
    if (text.empty()) return;
    if (subtype == 1) {
      double box[2][3];
      ANN_BASE_ask_box_corners(aid, box);
      if (std::fabs(box[1][0] - box[0][0]) <= EQ_ask_length_tolerance()) {
        // Only an old part reads the switch; once read, it holds for every later note.
        bool ignored = (version < 37 || ignore_text_box.loaded()) && ignore_text_box.equals("TRUE");
        if (!ignored && ANN_TEXT_has_displayable_text(aid) && recompute_text_box(aid, blocks))
          UPDATE_log_entity_to_update(aid);
      }
    }
    close_last_line(line, block, text);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void DRAFT_AID_fix_part(int version) {
  if (version > 20) return;
  varnel::StorageMark mark;
  try {
    int type = RM_TYPE_DRAFTING_AID;
    for (tag_t aid = NULL_TAG; es0064(&type, &aid) != NULL_TAG;) {
      if (OCC_is_occurrence(aid) || UPDATE_is_entity_logged_to_delete(aid)) continue;
      int subtype = RM_ask_entity_subtype(aid);
      for (const SubtypeRepairs& s : kAidRepairs) {
        if (s.subtype != subtype) continue;
        for (Repair r : s.repairs)
          if (r != nullptr) r(version, aid);
      }
    }
    type = RM_TYPE_DIMENSION;
    for (tag_t dim = NULL_TAG; es0064(&type, &dim) != NULL_TAG;) {
      int subtype = RM_ask_entity_subtype(dim);
      if (subtype == 6 || subtype == 7) repair_intersection_links(dim);
    }
    fix_widths(CONTEXT_ask_work_part());
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
