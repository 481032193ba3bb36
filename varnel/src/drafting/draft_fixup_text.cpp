// Annotation text fixes of the drafting fix-up pass: the option words that switch
// them, the release tests on the part's save history, the collection of an entity's
// text lines and the writing of changed lines back into their records 104.
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drafting/draft_fixup.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::drafting {
namespace {

// Repairs annotation text in old parts. ann_text_fix settles which fixes apply from the option
// variable and the part version, collects the entity's lines into a list that owns their texts,
// narrows one fix by the save history and hands the list to ann_text_rewrite_lines. That calls
// ann_text_write_line for changed lines, which may add records and so renumbers later lines of the
// same block in the list. The option settings are kept for the process. The version 29 fix stands
// apart and changes one flag word of a dimension.
constexpr const char* kSourceFile = "varnel/no/ind/draft_fixup";
constexpr int kTextLine = 104;
constexpr int kDimensionData = 1576;
constexpr int kLineWordItem = 7;
constexpr int kFlagsWord = 23;
constexpr int kFlagsBit = 8;

// One fix flag: its default, the option word that sets it, and the versions it
// applies to.
struct FlagRule {
  bool on_by_default;
  const char* word;  // null: none
  int first_version;
  int last_version;
};
// A row's position is the flag number tested by ann_text_fix and ann_text_rewrite_lines. Both
// version bounds are inclusive: at version 34 rows 0 to 3 are out of range, row 7 is on, and rows
// 4 to 6 depend on their words. Words must be lower case, since the value is lower-cased before
// the search.
constexpr std::array<FlagRule, kTextFixFlags> kFlagRules = {{
    {true, nullptr, INT_MIN, 28},
    {false, "v13_2_line_spacing", INT_MIN, 32},
    {true, nullptr, INT_MIN, 33},
    {false, "n_in_control_char", INT_MIN, 33},
    {false, "omit_txtyp_17_fix", INT_MIN, 35},
    {false, "omit_v16_under_over_fix", INT_MIN, 35},
    {false, "remove_tabs", 34, 36},
    {true, nullptr, INT_MIN, 38},
}};

varnel::OnceEnv annotation_fixes("ZJII_USE_ANNOTATION_FIXES");

bool word_edge(char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether `word` stands in `text` as a whole word (after the start, a blank or a comma,
// before a blank, a comma or the end).
bool holds_word(const std::string& text, const char* word) {
  std::size_t n = std::strlen(word);
  // A hit inside a longer word does not end the search. In "xremove_tabs,remove_tabs" the hit at 1
  // fails on the x before it, and the next one, at 13, counts.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool starts = at == 0 || word_edge(text[at - 1]);
    bool ends = at + n == text.size() || word_edge(text[at + n]);
    if (starts && ends) return true;
  }
  return false;
}

// The process-wide flag settings: computed once from the variable's value.
const std::array<bool, kTextFixFlags>& process_flags() {
  static bool computed = false;
  static bool from_defined = false;
  static std::string from_value;
  static std::array<bool, kTextFixFlags> flags{};
  bool defined = annotation_fixes.defined();
  const std::string& value = annotation_fixes.value();
  // A change of the variable leads to a recomputation, which also changes the array behind
  // references returned earlier.
  if (computed && defined == from_defined && value == from_value) return flags;
  std::array<bool, kTextFixFlags> fresh{};
  for (int f = 0; f < kTextFixFlags; ++f) fresh[f] = kFlagRules[f].on_by_default;
  if (defined) {
    HostArray<char> lower(storage_or_raise(STR_copy_lc(value.c_str()), kSourceFile, __LINE__, "the annotation fixes"));
    std::string copy(lower.get());
    for (int f = 0; f < kTextFixFlags; ++f)
      if (kFlagRules[f].word != nullptr && holds_word(copy, kFlagRules[f].word)) fresh[f] = true;
  }
  flags = fresh;
  from_defined = defined;
  from_value = value;
  computed = true;
  return flags;
}

// A decimal int read from the start of a piece; 0 when it has no digits or does not fit.
int piece_value(const std::string& piece) {
  std::size_t at = 0;
  while (at < piece.size() && std::isspace(static_cast<unsigned char>(piece[at])) != 0) ++at;
  bool negative = false;
  if (at < piece.size() && (piece[at] == '-' || piece[at] == '+')) negative = piece[at++] == '-';
  long long v = 0;
  for (; at < piece.size() && std::isdigit(static_cast<unsigned char>(piece[at])) != 0; ++at) {
    v = v * 10 + (piece[at] - '0');
    // One above INT_MAX is let through so that "-2147483648" can be read; without the minus sign
    // the later range test turns it into 0.
    if (v > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return 0;
  return static_cast<int>(v);
}

std::string copied_piece(const std::string& text, std::size_t from, std::size_t to) {
  constexpr std::size_t kMaxPiece = 31;
  return text.substr(from, std::min(to - from, kMaxPiece));
}

struct Release {
  std::array<int, 5> r{};
  // Tells a written 0 in r from a number that was absent.
  int count = 0;
};

Release release_of(const char* program) {
  Release rel;
  rel.count = ann_text_parse_release(program, rel.r.data());
  return rel;
}

const char* program_of(PART_history_list_t history, int n, int* version) {
  const char* program = nullptr;
  *version = 0;
  PART_ask_info_of_nth_history(history, n, &program, nullptr, version, nullptr, nullptr, nullptr);
  return program;
}

void free_text(TEXT_t text) noexcept {
  if (text != nullptr) clean_up("TEXT_free", [text] { TEXT_free(text); });
}

// Collects the lines of the entity's text blocks (blocks of one line only when `all`).
void collect_lines(tag_t tag, bool all, std::vector<AnnTextLine>& lines) {
  int blocks = ANN_TEXT_ask_text_block_count(tag);
  for (int b = 1; b <= blocks; ++b) {
    int n = ANN_TEXT_ask_line_count(tag, b);
    if (n < 1 || (!all && n < 2)) continue;
    int type = ANN_TEXT_ask_type(tag, b);
    for (int l = 1; l <= n; ++l) {
      tag_t block = NULL_TAG;
      char* chars = nullptr;
      ANN_TEXT_ask_text_data(tag, b, l, &block, &chars);
      HostArray<char> owned(chars);
      // Lines held by text objects rather than line records are not old text.
      if (block == NULL_TAG || count_of(block, kTextLine) < l) break;
      AnnTextLine line;
      line.text_block = block;
      line.line_index = l;
      line.text_type = type;
      // Pushed before its text exists, so a failing push_back cannot leak a text; from here the
      // owner of the list frees it.
      lines.push_back(line);
      lines.back().text = TEXT_init_string(chars == nullptr ? "" : chars);
      lines.back().length = TEXT_strlen(lines.back().text);
    }
  }
}

bool has_text_line(tag_t tag, bool* multi_line) {
  *multi_line = false;
  bool any = false;
  int blocks = ANN_TEXT_ask_text_block_count(tag);
  for (int b = 1; b <= blocks; ++b) {
    int n = ANN_TEXT_ask_line_count(tag, b);
    if (n > 0) any = true;
    if (n > 1) *multi_line = true;
  }
  return any;
}

// Writes one text into record 104 number `record` of the block, from a buffer of its
// length rounded up to whole words plus one word.
void write_text(tag_t block, int record, const std::string& text) {
  // Five bytes of text give (5 / 4 + 2) * 4 = 12 bytes of buffer. At least five zero bytes follow
  // the text, while the length passed to rm435 counts the text alone.
  std::vector<char> buffer((text.size() / 4 + 2) * 4, '\0');
  std::memcpy(buffer.data(), text.data(), text.size());
  int c = code(kTextLine);
  int item = 1;
  int length = static_cast<int>(text.size());
  rm435(&block, &c, &record, &item, &length, buffer.data());
}

}  // namespace

bool ann_text_fix_flags(int version, bool flags[kTextFixFlags]) {
  const std::array<bool, kTextFixFlags>& settings = process_flags();
  bool any = false;
  for (int f = 0; f < kTextFixFlags; ++f) {
    const FlagRule& rule = kFlagRules[f];
    flags[f] = settings[f] && version >= rule.first_version && version <= rule.last_version;
    any = any || flags[f];
  }
  return any;
}

int ann_text_parse_release(const char* program, int numbers[5]) {
  for (int i = 0; i < 5; ++i) numbers[i] = 0;
  if (program == nullptr) return 0;
  const std::string text(program);
  static const std::string kProduct = "Velkor";
  std::size_t word = text.find(kProduct);
  if (word == std::string::npos) return 0;
  std::size_t v = text.find('V', word + kProduct.size());
  if (v == std::string::npos) return 0;
  int count = 0;
  std::size_t at = v + 1;
  for (std::size_t dot = text.find('.', at); dot != std::string::npos; dot = text.find('.', at)) {
    numbers[count++] = piece_value(copied_piece(text, at, dot));
    at = dot + 1;
    if (count == 5) return 5;
  }
  std::size_t blank = text.find(' ', at);
  if (blank != std::string::npos) numbers[count++] = piece_value(copied_piece(text, at, blank));
  return count;
}

// The first history entry that settles the matter decides, and a history that settles nothing
// gives false. Entries saved at the creating version are judged by their release; others can only
// rule the part out.
bool ann_text_created_by_old_release(int created, PART_history_list_t history) {
  if (history == nullptr) return false;
  int entries = PART_ask_number_of_histories(history);
  for (int n = 0; n < entries; ++n) {
    int version = 0;
    Release rel = release_of(program_of(history, n, &version));
    const std::array<int, 5>& r = rel.r;
    if (version != created) {
      if (r[0] == 10 && r[1] == 5 && r[2] == 2 && r[3] >= 6) return false;
      continue;
    }
    if (r[0] == 10) {
      if (r[1] != 4 && r[1] != 5) return true;
      if (r[1] == 4) return false;
      if (r[2] < 2) return true;
      return rel.count == 5 && r[3] < 6;
    }
    if (r[0] == 11) {
      if (r[1] > 0) return false;
      if (r[1] < 0) continue;  // 11.-n is none of the release-11 rows
      if (r[2] == 0) return true;
      return rel.count >= 4 && r[3] < 2;
    }
  }
  return false;
}

void ann_text_fix_v29_history(int version, PART_history_list_t history, tag_t dimension) {
  if (version != 29 || history == nullptr) return;
  int entries = PART_ask_number_of_histories(history);
  for (int n = 0; n < entries; ++n) {
    int entry_version = 0;
    const char* program = program_of(history, n, &entry_version);
    // Only the entry whose version is one less than the number of entries is judged, and the
    // function ends with it whatever the outcome.
    if (entry_version != entries - 1) continue;
    Release rel = release_of(program);
    const std::array<int, 5>& r = rel.r;
    bool early_v11_1 = r[0] == 11 && r[1] == 1 && r[2] >= 1 && r[2] <= 3 && (r[2] != 3 || r[3] < 3);
    if (!early_v11_1 || count_of(dimension, kDimensionData) < 1) return;
    int c = code(kDimensionData);
    int record = 1;
    int item = kFlagsWord;
    int one = 1;
    int word = 0;
    rm422(&dimension, &c, &record, &item, &one, &word);
    int bit = kFlagsBit;
    mbtin(&word, &bit, &one, &one);
    rm432(&dimension, &c, &record, &item, &one, &word);
    return;
  }
}

void ann_text_free_lines(std::vector<AnnTextLine>& lines) noexcept {
  for (AnnTextLine& line : lines) free_text(std::exchange(line.text, nullptr));
  lines.clear();
}

void ann_text_fix(int version, PART_history_list_t history, tag_t tag) {
  bool flags[kTextFixFlags];
  if (!ann_text_fix_flags(version, flags)) return;
  if (UPDATE_is_entity_logged_to_delete(tag)) return;
  bool multi_line = false;
  if (!has_text_line(tag, &multi_line)) return;
  // Flag 0 adds its code to the line before another one, so it has no work when no block has a
  // second line.
  flags[0] = flags[0] && multi_line;
  auto any_of = [&flags](std::initializer_list<int> which) {
    for (int f : which)
      if (flags[f]) return true;
    return false;
  };
  if (!any_of({0, 1, 2, 3, 4, 5, 6, 7})) return;

  // Frees the texts on every way out, exceptions included.
  struct Lines {
    std::vector<AnnTextLine> v;
    ~Lines() { ann_text_free_lines(v); }
  } lines;
  // Flags 0, 3 and 7 on their own leave out one-line blocks; a flag listed here brings them in for
  // all fixes.
  collect_lines(tag, any_of({1, 2, 4, 5, 6}), lines.v);
  if (lines.v.empty()) return;
  if (flags[0] && version > 20) {
    int created = 0;
    int modified = 0;
    PART_ask_tag_cre_mod_vers(lines.v.front().text_block, &created, &modified);
    flags[0] = ann_text_created_by_old_release(created, history);
  }
  if (any_of({0, 1, 2, 3, 4, 5, 6, 7})) ann_text_rewrite_lines(lines.v, flags, tag, version);
}

// Writes the first piece over the line's record and puts each further piece in a record behind it.
// A line in record 2 split into three pieces fills 2, 3 and 4; its line_index becomes 4, and a
// later line of the block moves from 3 to 5. Even empty text yields one piece, so front is valid.
void ann_text_write_line(std::vector<AnnTextLine>& lines, std::size_t i) {
  AnnTextLine& line = lines[i];
  std::vector<std::string> pieces = ann_text_split_line(TEXT_ask_chars(line.text));
  tag_t block = line.text_block;
  int record = line.line_index;
  write_text(block, record, pieces.front());
  int c = code(kTextLine);
  int item = kLineWordItem;
  int one = 1;
  for (std::size_t p = 1; p < pieces.size(); ++p) {
    int word = 0;
    // The line word is copied from the record before, so all pieces of a line carry the same one.
    rm422(&block, &c, &record, &item, &one, &word);
    rm216(&block, &c, &record);
    ++record;
    rm432(&block, &c, &record, &item, &one, &word);
    write_text(block, record, pieces[p]);
  }
  line.line_index = record;
  line.modified = false;
  int added = static_cast<int>(pieces.size()) - 1;
  if (added == 0) return;
  // Without this shift later lines would be written over the records just added.
  for (std::size_t j = i + 1; j < lines.size(); ++j)
    if (lines[j].text_block == block) lines[j].line_index += added;
}

}  // namespace varnel::drafting
