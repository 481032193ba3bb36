// Weld symbols: before V18 a weld symbol was a group of plain drafting objects marked
// with string attributes (a reference-line member, a text member holding the symbol's
// data, leader members with arrows). Each such group is replaced by a weld-symbol
// object made through the host's weld-symbol service.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drafting/pmi.h"
#include "drafting/weld_symbol.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Replaces old weld-symbol groups of the work part by weld-symbol objects. The entry point
// collects the marked top groups, then converts them one by one: member attributes are read into
// PMI_WELD_data_s and a read state, the host creates the symbol from them, view and text settings
// are carried over, and the old group is deleted last because it is the source of all this. One
// weld data block serves all groups, so its tail texts must be freed before it is reset. The set
// of reported groups outlives a run and is emptied by a reset hook.
constexpr const char* kSourceFile = "varnel/no/ind/weld_symbol_edit_pc";
constexpr int kWeldMemberSubtype = 7;
// Buffer of the a, d and e texts as the old symbols store them.
constexpr int kAttrTextSize = 133;

// Whether the conversion is switched off (read once per process, on the first call).
varnel::OnceEnv dont_convert("ZJII_DONT_CONVERT_WELD_SYM");

// Groups whose failed conversion the system log has named, per part: the ladder runs
// the step twice for old parts, and a group is named once.
std::set<std::pair<tag_t, tag_t>>& reported() {
  // Held through a pointer, so no destructor runs at process exit and the set stays usable by code
  // that runs late.
  static std::set<std::pair<tag_t, tag_t>>* r = new std::set<std::pair<tag_t, tag_t>>;
  return *r;
}
// The constant exists only for its initializer, which registers the hook at load time; the comma
// expression then yields true.
[[maybe_unused]] const bool kReportedReset =
    (zjhost::register_reset_hook("weld symbol reports", [] { reported().clear(); }), true);

// Attribute value -> weld symbol code.
constexpr int kBasicSymbols[] = {0, 10, 3, 4, 6, 5, 7, 8, 9, 19, 12, 13, 15, 16, 17, 18, 14, 24, 20, 21, 22};
// Only 1 and 2 change places; the other values map to themselves.
constexpr int kAdditionalSymbols[] = {0, 2, 1, 3, 4, 5, 6};
constexpr double kSymbolSizes[] = {0.4, 0.56, 0.8, 1.12, 1.6, 2.24, 3.2};
// The position plus one is the prefix code, so "a" is 1 and "P" is 6. The order must stay, and the
// comparison is case-sensitive.
constexpr const char* kPrefixes[] = {"a", "c", "d", "s", "z", "P"};

// A value outside the table leaves *out untouched, so the default set by the caller's reset
// survives. The sign is tested before the cast, which would turn a negative value into a huge
// index.
template <std::size_t N, class T>
void map_value(const T (&table)[N], int value, T* out) {
  if (value >= 0 && static_cast<std::size_t>(value) < N) *out = table[value];
}

// A text the host allocated, freed on every path.
class HostText {
 public:
  HostText() = default;
  ~HostText() { reset(); }
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;
  // Frees a text held from before, so the same object can be passed to the host again.
  char** out() {
    reset();
    return &p_;
  }
  char* get() const { return p_; }
  // Hands ownership to the caller; the destructor then finds null and frees nothing.
  char* release() { return std::exchange(p_, nullptr); }
  void reset() noexcept {
    // The pointer is cleared before the free, so a repeated reset does nothing.
    char* p = std::exchange(p_, nullptr);
    if (p != nullptr) varnel::clean_up("SM_free", [p] { SM_free(p); });
  }

 private:
  char* p_ = nullptr;
};

// Starts from a zeroed value. A caller that must tell an integer attribute from none has to test
// `type`, as WELD__read_ref_line does for its flags.
ATTR_value_s read_int(tag_t member, const char* title) {
  ATTR_value_s v{};
  ATTR_read_value(member, title, ATTR_INTEGER, &v);
  return v;
}

// A string attribute read as an allocated text; set only when it is a string.
bool read_allocated(tag_t member, const char* title, HostText* text) {
  ATTR_value_s v{};
  ATTR_read_value(member, title, ATTR_STRING_ALLOCATED, &v);
  *text->out() = v.text;
  // The text is asked for as ATTR_STRING_ALLOCATED but reported as ATTR_STRING. HostText owns it
  // before this test, so it is freed even when the answer is false.
  return v.type == ATTR_STRING && text->get() != nullptr;
}

// No value means the entity carries no such string mark, which callers take as "not part of a weld
// symbol".
std::optional<std::string> symbol_type(tag_t entity) {
  HostText t;
  if (!read_allocated(entity, "SG_symbol_type", &t)) return std::nullopt;
  return std::string(t.get());
}

// A string attribute into a buffer of kAttrTextSize bytes (empty when it is none).
void read_bounded(tag_t member, const char* title, char (&buffer)[kAttrTextSize]) {
  ATTR_value_s v{};
  v.text = buffer;
  v.text_capacity = kAttrTextSize;
  ATTR_read_value(member, title, ATTR_STRING, &v);
  // Terminated by hand, so at most 132 characters remain whatever the attribute held.
  buffer[kAttrTextSize - 1] = '\0';
  if (v.type != ATTR_STRING) buffer[0] = '\0';
}

// Copies at most size - 1 bytes and terminates.
void copy_bounded(char* to, std::size_t size, const char* from) {
  // `size` must be at least 1, since 0 would wrap round in size - 1. With size 4, a text of ten
  // bytes is cut to three.
  std::size_t n = std::min(std::strlen(from), size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Returns a copy, so callers can delete or regroup members while looping over it. A null array
// gives an empty list.
std::vector<tag_t> members_of(tag_t group) {
  varnel::HostArray<tag_t> m;
  GROUP_ask_members(group, m.count_out(), m.out());
  return std::vector<tag_t>(m.get(), m.get() + (m.get() != nullptr ? m.count() : 0));
}

bool is_group(tag_t entity) { return RM_ask_entity_type(entity) == RM_TYPE_GROUP; }

}  // namespace

void WELD__free_tail_texts(PMI_WELD_data_s* data) {
  // List and count are taken out of the data before anything is freed. A second call therefore
  // finds nothing, which lets the converter, its caller and the guard all call this.
  char** list = std::exchange(data->tail_texts, nullptr);
  int count = std::exchange(data->tail_count, 0);
  if (list == nullptr) return;
  for (int i = 0; i < count; ++i)
    if (char* t = list[i]) varnel::clean_up("SM_free", [t] { SM_free(t); });
  varnel::clean_up("SM_free", [list] { SM_free(list); });
}

void WELD__trim_blanks(char* text) {
  // The cast is needed because isspace is undefined for negative char values.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t n = std::strlen(text);
  std::size_t first = 0;
  while (first < n && blank(text[first])) ++first;
  if (first == n) return;  // all blank (or empty): left as it is
  std::size_t last = n;
  while (last > first && blank(text[last - 1])) --last;
  // Source and target overlap when leading blanks are dropped, hence memmove. " z " has first 1
  // and last 2, so one character is moved and the text becomes "z".
  std::memmove(text, text + first, last - first);
  text[last - first] = '\0';
}

void WELD__split_prefix_text(tag_t member, int side, int* code, char* digits) {
  char text[kAttrTextSize];
  read_bounded(member, side == 0 ? "a1_text" : "a2_text", text);
  std::size_t n = std::strlen(text);
  std::size_t d = 0;
  while (d < n && !std::isdigit(static_cast<unsigned char>(text[d]))) ++d;
  // The digits must be copied before the text is cut, since the cut overwrites the first digit. "z
  // 12.5" has its first digit at index 2: "12.5" goes to `digits`, the rest is trimmed to "z", and
  // the code becomes 5.
  copy_bounded(digits, PMI_WELD_TEXT_SIZE, text + d);
  text[d] = '\0';
  WELD__trim_blanks(text);
  for (std::size_t i = 0; i < std::size(kPrefixes); ++i)
    if (std::strcmp(text, kPrefixes[i]) == 0) *code = static_cast<int>(i) + 1;
}

void WELD__read_tail_texts(tag_t member, int* count, char*** texts) {
  *count = 0;
  *texts = nullptr;
  // These own the texts until the list exists, so a failed allocation frees them on the way out.
  // Empty texts that were not kept are freed here as well.
  HostText f[3];
  std::vector<char*> kept;
  for (int i = 0; i < 2; ++i) {
    const char* title = i == 0 ? "f1_text" : "f2_text";
    if (read_allocated(member, title, &f[i]) && f[i].get()[0] != '\0') kept.push_back(f[i].get());
  }
  // "f3_text" is read only when neither of the first two gave a text.
  if (kept.empty() && read_allocated(member, "f3_text", &f[2]) && f[2].get()[0] != '\0') kept.push_back(f[2].get());
  if (kept.empty()) return;
  char** list = static_cast<char**>(SM_alloc(kept.size() * sizeof(char*)));
  if (list == nullptr) varnel::no_storage(kSourceFile, __LINE__, "%zu weld symbol texts", kept.size());
  // Owners are found by pointer and release their text only now, when the list can take it. The
  // order of `kept` is preserved.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (HostText& t : f)
      if (t.get() == kept[i]) list[i] = t.release();
  }
  *texts = list;
  *count = static_cast<int>(kept.size());
}

// A size value of 3 gives 1.12; one outside the table leaves *size as it was. The second figure is
// 1.0 in every case.
void WELD__ask_symbol_size(tag_t member, double* size, double* second) {
  ATTR_value_s v = read_int(member, "symbol_size");
  map_value(kSymbolSizes, v.integer, size);
  *second = 1.0;
}

// Fills the weld data from the attributes of the text member, index 0 from the titles with 1 and
// index 1 from those with 2. The text settings come from the member's own sub-members.
void WELD__read_text_member(tag_t member, PMI_WELD_data_s* data, WELD_read_state_s* state) {
  map_value(kBasicSymbols, read_int(member, "basic_symbol_type1").integer, &data->basic_symbol[0]);
  map_value(kBasicSymbols, read_int(member, "basic_symbol_type2").integer, &data->basic_symbol[1]);
  map_value(kAdditionalSymbols, read_int(member, "addnl_symbol_type1").integer, &data->additional_symbol[0]);
  map_value(kAdditionalSymbols, read_int(member, "addnl_symbol_type2").integer, &data->additional_symbol[1]);
  WELD__ask_symbol_size(member, &data->symbol_size, &data->symbol_size_factor);
  for (int side = 0; side < 2; ++side) {
    WELD__split_prefix_text(member, side, &data->prefix_code[side], data->value_text[side]);
    char d[kAttrTextSize];
    char e[kAttrTextSize];
    read_bounded(member, side == 0 ? "d1_text" : "d2_text", d);
    read_bounded(member, side == 0 ? "e1_text" : "e2_text", e);
    // The e text is added in brackets only behind a non-empty d text: "5" and "3" give "5 (3)".
    // With d empty the dimension stays empty.
    std::string dimension = d;
    if (d[0] != '\0' && e[0] != '\0') dimension += std::string(" (") + e + ")";
    copy_bounded(data->dimension_text[side], PMI_WELD_TEXT_SIZE, dimension.c_str());
  }
  // The read below overwrites the list pointer, so an earlier list has to be freed first.
  WELD__free_tail_texts(data);
  WELD__read_tail_texts(member, &data->tail_count, &data->tail_texts);
  // The first sub-member with a text block supplies the text settings; later ones are not looked
  // at.
  for (tag_t m : members_of(member)) {
    if (ANN_TEXT_ask_text_block_count(m) > 0) {
      ANN_TEXT_ask_text_parms(m, 1, &state->text);
      state->have_text = true;
      break;
    }
  }
}

// Gathers arrow origins, the reference point, the leader direction and the line preferences from
// the sub-members. Setting leader_flag is what makes the converter create a symbol.
void WELD__read_leaders(tag_t member, WELD_read_state_s* state, PMI_WELD_data_s* data) {
  state->leader_flag = 1;
  tag_t last = NULL_TAG;
  bool have_segment = false;
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  for (tag_t sub : members_of(member)) {
    tag_t s = OCC_is_occurrence(sub) ? OCC_ask_prototype_of_occ(sub) : sub;
    // Recorded before the arrow test, so the last sub-member supplies the line preferences and
    // colour even if it has no arrow.
    last = s;
    if (s == NULL_TAG || ANN_ARROW_ask_num_arrows(s) <= 0) continue;
    WELD_SYM_leader_data_s& l = state->leader;
    // Leaders beyond the maximum are not stored, but their line below still updates the reference
    // point.
    if (l.count < WELD_SYM_MAX_LEADERS) {
      WELD_SYM_leader_s& leader = l.leaders[l.count++];
      ANN_ARROW_ask_origin(s, 1, leader.origin);
      leader.values[0] = 1.0;
      leader.values[1] = 0.0;
      leader.values[2] = 0.0;
    }
    int segments = ANN_LINE_ask_segment_count(s, 1);
    if (segments > 0) {
      // Asks the last segment of the line. Later arrows overwrite earlier ones, so the final one
      // with a segment decides both the reference point and the direction.
      ANN_LINE_ask_end_points(s, 1, segments, start, end);
      data->reference_point[0] = start[0];
      data->reference_point[1] = start[1];
      data->reference_point[2] = 0.0;
      have_segment = true;
    }
  }
  // Direction is 1 when that segment runs towards smaller x by more than 0.001: start 10 and end 4
  // give -6, hence 1. A vertical segment, or none, gives 0.
  state->leader.direction = have_segment && end[0] - start[0] < -0.001 ? 1 : 0;
  if (last != NULL_TAG) {
    ANN_ask_object_line_arrow_preferences(last, &state->prefs);
    int colour = ES_ask_entity_color(last);
    // The entity's colour replaces each colour in the preferences just read.
    for (int& c : state->prefs.colour) c = colour;
    state->have_prefs = true;
  }
}

void WELD__read_ref_line(tag_t member, WELD_read_state_s* state, PMI_WELD_data_s* data) {
  // Cleared here and set again by WELD__read_leaders at the end, which also reads this member's
  // arrows.
  state->leader_flag = 0;
  // Values 0 and 2 become 3, 1 stays 1, and 3 becomes 2; another value leaves the type from the
  // reset.
  int line = read_int(member, "ref_line_type").integer;
  if (line == 0 || line == 2) data->ref_line_type = 3;
  else if (line == 1) data->ref_line_type = 1;
  else if (line == 3) data->ref_line_type = 2;
  struct Flag {
    const char* title;
    int* value;
  };
  const Flag flags[] = {{"peripheral_status", &data->peripheral_status},
                        {"flag_status", &data->flag_status},
                        {"stag_status", &data->stagger_status},
                        {"fork_type", &data->fork_type}};
  for (const Flag& f : flags) {
    ATTR_value_s v = read_int(member, f.title);
    // Copied only when the attribute is an integer, so otherwise the reset value stays.
    if (v.type == ATTR_INTEGER) *f.value = v.integer;
  }
  WELD__read_leaders(member, state, data);
}

void WELD__read_members(tag_t group, WELD_read_state_s* state, PMI_WELD_data_s* data) {
  std::vector<tag_t> members = members_of(group);
  for (tag_t m : members) {
    std::optional<std::string> type = symbol_type(m);
    if (!type) continue;
    if (*type == "ws_ref_line") {
      WELD__read_ref_line(m, state, data);
    } else if (*type == "ws_text") {
      WELD__read_text_member(m, data, state);
      // With a single member there is no reference-line member to bring the leaders, so they are
      // read from the text member itself.
      if (members.size() == 1) WELD__read_leaders(m, state, data);
    }
  }
}

// Looks one level down, in members that are groups. The first weld member found settles the
// answer: if it has no view, the result is false without a look at later ones.
bool WELD__ask_member_view(tag_t group, tag_t* view) {
  *view = NULL_TAG;
  for (tag_t m : members_of(group)) {
    if (!is_group(m)) continue;
    for (tag_t s : members_of(m)) {
      int type = 0, subtype = 0;
      RM_ask_entity_type_and_subtype(s, &type, &subtype);
      if (type != RM_TYPE_DRAFTING_AID || subtype != kWeldMemberSubtype) continue;
      varnel::HostArray<tag_t> views;
      ES_VDG_ask_all_views(s, views.count_out(), views.out());
      if (views.count() <= 0 || views.get() == nullptr) return false;
      *view = views[0];
      return true;
    }
  }
  return false;
}

void WELD__apply_text_parms(tag_t symbol, const ANN_line_arrow_prefs_s* prefs, const ANN_TEXT_parms_s* text) {
  if (prefs != nullptr) ANN_set_object_line_arrow_preferences(symbol, prefs);
  if (text == nullptr) return;
  // Block numbers start at 1. The symbol's present settings are read first, so values the old text
  // does not supply survive.
  for (int block = 1; block <= WELD_SYM_TEXT_BLOCKS; ++block) {
    ANN_TEXT_parms_s p{};
    ANN_TEXT_ask_text_parms(symbol, block, &p);
    if (text->colour != 0) p.colour = text->colour;
    if (text->font != 0) p.font = text->font;
    if (text->density != 0) p.density = text->density;
    // The angle is copied unconditionally because 0 is a valid angle. For the other values 0, or a
    // size within 0.01 of it, means "keep the symbol's own": 0.005 is ignored, 0.4 is taken.
    p.angle = text->angle;
    if (std::fabs(text->char_size) > 0.01) p.char_size = text->char_size;
    if (std::fabs(text->aspect_ratio) > 0.01) p.aspect_ratio = text->aspect_ratio;
    if (std::fabs(text->gap_factor) > 0.01) p.gap_factor = text->gap_factor;
    if (std::fabs(text->line_spacing) > 0.01) p.line_spacing = text->line_spacing;
    ANN_TEXT_set_text_parms(symbol, block, &p);
  }
}

// The old structure goes: the group, and each sub-group that holds members when the
// routine starts, even when the first update has emptied it (a member logged for
// deletion before leaves its groups); a sub-group empty from the start stays.
void WELD__delete_old_group(tag_t group) {
  std::vector<tag_t> members = members_of(group);
  if (members.empty()) return;
  // The sub-groups are listed before the first update, which may change or delete them.
  std::vector<tag_t> sub_groups;
  for (tag_t m : members)
    if (is_group(m) && !members_of(m).empty()) sub_groups.push_back(m);
  es1521(group);
  UPDATE_do_update_no_message();
  for (tag_t m : sub_groups) {
    if (!RM_is_entity(m)) continue;  // deleted by the update
    // The members are listed before the group is taken apart and logged for deletion after its
    // update. No update follows in this routine for those last entries.
    std::vector<tag_t> own = members_of(m);
    es1521(m);
    UPDATE_do_update_no_message();
    for (tag_t s : own) UPDATE_log_entity_to_delete(s);
  }
}

int WELD_collect_old_weld_symbols(tag_t part, int* count, tag_t** groups) {
  *count = 0;
  *groups = nullptr;
  std::vector<tag_t> list;
  int code = 0;
  try {
    // The cycle starts with a null tag and continues from the aid found last, until null comes
    // back.
    for (tag_t aid = ES_cycle_entities_by_type(part, RM_TYPE_DRAFTING_AID, NULL_TAG); aid != NULL_TAG;
         aid = ES_cycle_entities_by_type(part, RM_TYPE_DRAFTING_AID, aid)) {
      if (RM_ask_entity_subtype(aid) != kWeldMemberSubtype) continue;
      // Climb to the top group; a group that (in a corrupt part) owns itself through
      // its members ends the climb.
      tag_t top = aid;
      std::set<tag_t> seen{aid};
      for (tag_t g = es1506(top); g != NULL_TAG && seen.insert(g).second; g = es1506(top)) top = g;
      // An aid that lies in no group is its own top and has nothing to convert.
      if (top == aid) continue;
      std::optional<std::string> type = symbol_type(top);
      if (!type || *type != "ws") continue;
      // Several weld members can climb to the same top group, so duplicates are dropped here.
      if (!pmi_tag_in_list(top, static_cast<int>(list.size()), list.data())) list.push_back(top);
    }
  } catch (...) {
    // The exception is stamped by rethrowing it inside a nested try, and then becomes a return
    // code. Groups found before it are still handed out below.
    try {
      varnel::stamp_and_rethrow(kSourceFile, __LINE__);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
  }
  if (!list.empty()) {
    *groups = static_cast<tag_t*>(SM_alloc(list.size() * sizeof(tag_t)));
    // A host code from the cycle takes precedence over the storage code; the count is still 0 at
    // this point.
    if (*groups == nullptr) return code != 0 ? code : varnel::kOutOfMemory;  // nothing to hand out
    std::copy(list.begin(), list.end(), *groups);
    *count = static_cast<int>(list.size());
  }
  return code;
}

int WELD_convert_old_weld_symbol(tag_t group, PMI_WELD_data_s* data, tag_t* symbol) {
  // The tail list has to go before the reset, which would otherwise lose the pointer to it.
  WELD__free_tail_texts(data);
  WELD_SYM_initialize_parameters(data);
  *symbol = NULL_TAG;
  if (RM_ask_entity_type(group) != RM_TYPE_GROUP) return 0;
  tag_t part = CONTEXT_ask_work_part();
  // The part's dimension text angle is 0 while the symbol is made. The guard puts the old angle
  // back on each way out, including the early return and exceptions.
  const double angle = ANN_GBL_ask_dimension_text_angle(part);
  ANN_GBL_set_dimension_text_angle(part, 0.0);
  varnel::ModeGuard restore_angle([part, angle] {
    varnel::clean_up("ANN_GBL_set_dimension_text_angle", [&] { ANN_GBL_set_dimension_text_angle(part, angle); },
                     true);
  });

  WELD_read_state_s state;
  WELD__read_members(group, &state, data);
  state.leader.peripheral = data->peripheral_status != 0 ? 1 : 0;
  state.leader.reserved = 0;
  double stub = 0.0;
  // The origin lies one stub length from the reference point, on the side the direction gives:
  // with x 50 and a stub of 10, direction 1 gives 40 and direction 0 gives 60.
  WELD_calculate_stub_length(data, state.leader.direction, 1.0, &stub);
  const double origin[3] = {
      state.leader.direction == 1 ? data->reference_point[0] - stub : data->reference_point[0] + stub,
      data->reference_point[1], data->reference_point[2]};

  int e = 0;
  if (state.leader_flag != 0) {
    tag_t view = NULL_TAG;
    // The view has to be asked while the old group still exists.
    bool has_view = WELD__ask_member_view(group, &view);
    // Must be set before WELD_SYM_init_creation_data, which is given this data.
    copy_bounded(data->standard, sizeof data->standard, "ISO");
    WELD_SYM_creation_data_s creation{};
    WELD_SYM_init_creation_data(&creation, origin, &state.leader, data);
    e = WELD_SYM_create_weld_symbol(0, &creation, symbol);
    // Returns before the deletion at the end, so the old group remains. The insert succeeds only
    // the first time for a part and group, which limits the log to one line.
    if (e != 0 || *symbol == NULL_TAG) {
      // The user's symbol is kept in its old form rather than lost.
      if (reported().insert({part, group}).second)
        ERROR_lprintf("Weld symbol group %u not converted (code %d); old group kept\n", group, e);
      return e;
    }
    // The symbol is taken out of its first view and made dependent on the old group's view.
    // Without an old view it stays where it was created.
    if (has_view) {
      varnel::HostArray<tag_t> views;
      ES_VDG_ask_all_views(*symbol, views.count_out(), views.out());
      if (views.count() > 0 && views.get() != nullptr) ES_VDG_remove(*symbol, views[0]);
      ES_VDG_make_dependent(*symbol, view);
    }
  }
  if (*symbol != NULL_TAG) {
    WELD__apply_text_parms(*symbol, state.have_prefs ? &state.prefs : nullptr, state.have_text ? &state.text : nullptr);
    ES_write_blank_status(*symbol, 0);
    ANN_GBL_set_weld_symbol_std(part, 2);
    UPDATE_log_entity_to_update(*symbol);
    DSS_REGEN_regen_object(*symbol);
  }
  // Comes last, after everything needed from the group has been read.
  WELD__delete_old_group(group);
  return e;
}

namespace {
void convert_weld_symbols() {
  if (dont_convert.equals("ON")) return;
  PMI_WELD_data_s data{};
  WELD_SYM_initialize_parameters(&data);
  tag_t part = CONTEXT_ask_work_part();
  varnel::TransientModBracket mark(part);
  // Frees the tail texts also when a conversion throws. It is declared after `data`, so it runs
  // while `data` still exists.
  varnel::ModeGuard free_tails([&data] { WELD__free_tail_texts(&data); });
  varnel::HostArray<tag_t> groups;
  // Storage refused for the collected groups is no part without weld symbols.
  if (WELD_collect_old_weld_symbols(part, groups.count_out(), groups.out()) == SM_ERROR_NO_MEMORY)
    varnel::no_storage(kSourceFile, __LINE__, "the weld symbol groups");
  for (int i = 0; i < groups.count() && groups.get() != nullptr; ++i) {
    tag_t g = groups[i];
    // Occurrences, and groups already logged for deletion, are not converted.
    if (OCC_is_occurrence(g) || UPDATE_is_entity_logged_to_delete(g)) continue;
    tag_t symbol = NULL_TAG;
    // The return code is not used, so a group that could not be converted does not stop the ones
    // after it.
    WELD_convert_old_weld_symbol(g, &data, &symbol);
    // Same order as in the converter: free the tail texts, then reset, so the next group starts
    // from defaults.
    WELD__free_tail_texts(&data);
    WELD_SYM_initialize_parameters(&data);
  }
}
}  // namespace

void ann_convert_weld_symbols() {
  try {
    convert_weld_symbols();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
