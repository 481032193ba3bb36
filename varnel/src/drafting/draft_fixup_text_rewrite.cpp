// Annotation text fixes of the drafting fix-up pass: control sequences ("<" letter
// ... ">") and symbol codes ("<$x>") of old text lines are scanned, marked and
// rewritten, and lines grown past a text record are split where a code ends.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/draft_fixup.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::drafting {
namespace {

constexpr int kRecordLimit = 132;   // a longer line is split
constexpr int kSplitReach = 128;    // the split point lies within the first 128 characters
constexpr int kRecordCapacity = 133;

// A text owned for one step.
class Text {
 public:
  explicit Text(TEXT_t t) : t_(t) {}
  ~Text() {
    if (t_ != nullptr) clean_up("TEXT_free", [t = t_] { TEXT_free(t); });
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  TEXT_t get() const { return t_; }
  TEXT_t release() { return std::exchange(t_, nullptr); }
  void reset(TEXT_t t) {
    Text old(t_);
    t_ = t;
  }

 private:
  TEXT_t t_;
};

char byte_at(TEXT_t t, int at) { return TEXT_ask_chars(t)[at]; }
bool line_end(char c) { return c == 3 || c == '\n' || c == '\r'; }

// Whether an odd number of "$" stands right before the character at `at`.
bool escaped(TEXT_t t, int at) {
  const char* s = TEXT_ask_chars(t);
  int dollars = 0;
  for (int i = at - 1; i >= 0 && s[i] == '$'; --i) ++dollars;
  return dollars % 2 == 1;
}

// Whether the character after the one at `at` is followed by a ">" (the tail of a
// symbol code "<$x>").
bool closes_symbol_code(TEXT_t t, int at) {
  int n = TEXT_strlen(t);
  int close = TEXT_skip_characters(t, at, 1);
  return close < n && byte_at(t, close) == '>';
}

bool live(TEXT_t t, int at) {
  int n = TEXT_strlen(t);
  for (;;) {
    if (at < 0 || at >= n) return false;
    char c = byte_at(t, at);
    bool esc = escaped(t, at);
    if (!esc && c != '$') return true;
    if (!esc) {
      // A "$" is live right after the "<" of a symbol code.
      if (at == 0 || byte_at(t, at - 1) != '<') return false;
      int x = TEXT_skip_characters(t, at, 1);
      if (x >= n || !closes_symbol_code(t, x)) return false;
      at -= 1;
      continue;
    }
    // An escaped character is live as the character of a symbol code.
    if (at < 2 || byte_at(t, at - 1) != '$' || byte_at(t, at - 2) != '<' || !closes_symbol_code(t, at)) return false;
    at -= 2;
  }
}

// The first live occurrence of `what` at or after `from`; -1 when none.
int find_live(TEXT_t t, int from, const char* what) {
  int hit = TEXT_find_string(t, from, what);
  while (hit >= 0 && !live(t, hit)) hit = TEXT_find_string(t, TEXT_skip_characters(t, hit, 1), what);
  return hit;
}

int find_live_delimiter(TEXT_t t, int from, bool close_too) {
  int lt = find_live(t, from, "<");
  if (!close_too) return lt;
  int gt = find_live(t, from, ">");
  if (lt < 0) return gt;
  if (gt < 0) return lt;
  return std::min(lt, gt);
}

// The live ">" that closes the code whose "<" stands at `open`; -1 when a live "<"
// comes first or none follows.
int closing_of(TEXT_t t, int open) {
  int from = open + 1;
  int gt = find_live(t, from, ">");
  if (gt < 0) return -1;
  int lt = find_live(t, from, "<");
  return lt >= 0 && lt < gt ? -1 : gt;
}

int characters_between(TEXT_t t, int from, int to) {
  int n = 0;
  for (int at = from; at < to; at = TEXT_skip_characters(t, at, 1)) ++n;
  return n;
}

// Puts a new text into the line.
void replace(AnnTextLine& line, TEXT_t text) {
  Text owned(text);
  Text old(line.text);
  line.text = owned.release();
  line.length = TEXT_strlen(line.text);
  line.modified = true;
}

TEXT_t spliced(TEXT_t t, int at, const char* insert, int resume) {
  Text head(TEXT_extract_between(t, 0, at));
  Text tail(TEXT_extract_between(t, resume, TEXT_strlen(t)));
  return TEXT_format_string("%T%s%T", head.get(), insert, tail.get());
}

// Puts a code at the end of the line: before its new-line code when it has one (a
// new-line code is then not put at all), else before a closing line-end character.
void insert_code_at_end(AnnTextLine& line, const char* code) {
  TEXT_t t = line.text;
  int at = find_live(t, 0, "<N>");
  if (at < 0) at = find_live(t, 0, "<n>");
  if (at >= 0) {
    if (std::string(code) == "<N>" || std::string(code) == "<n>") return;
    replace(line, spliced(t, at, code, at));
    return;
  }
  int n = TEXT_strlen(t);
  if (n > 0 && line_end(byte_at(t, n - 1))) {
    int last = TEXT_skip_characters(t, n, -1);
    replace(line, spliced(t, last, code, last));
    return;
  }
  replace(line, spliced(t, n, code, n));
}

void insert_prefix(AnnTextLine& line, const char* code) { replace(line, spliced(line.text, 0, code, 0)); }

struct Marks {
  bool has_z = false;
  bool has_c = false;
  bool two_line_spacing = false;
  bool under_over = false;
};

// A new-line code nested in another code: the line ends with the outer code closed and
// a new-line code; a next line that continues the outer code loses its ">" and has its
// trailing "<Z1>" moved before its new-line code.
void split_nested_new_line(std::vector<AnnTextLine>& lines, std::size_t i, int open) {
  AnnTextLine& line = lines[i];
  {
    Text head(TEXT_extract_between(line.text, 0, open));
    replace(line, TEXT_format_string("%T>", head.get()));
  }
  insert_code_at_end(line, "<N>");
  if (i + 1 >= lines.size()) return;
  AnnTextLine& next = lines[i + 1];
  if (TEXT_strlen(next.text) < 1 || byte_at(next.text, 0) != '>' || !live(next.text, 0)) return;
  replace(next, TEXT_extract_between(next.text, 1, TEXT_strlen(next.text)));
  TEXT_t rest = next.text;
  int code = find_live(rest, 0, "<N>");
  if (code < 0) code = find_live(rest, 0, "<n>");
  int n = TEXT_strlen(rest);
  if (code < 0 || characters_between(rest, code, n) < 8) return;
  int end = n;
  while (end > 0 && line_end(byte_at(rest, end - 1))) --end;
  int z = end - 4;
  if (z < code + 3 || TEXT_find_string(rest, z, "<Z1>") != z) return;
  Text head(TEXT_extract_between(rest, 0, code));
  replace(next, TEXT_format_string("%T<Z1><N>\n", head.get()));
}

bool is_letter(int rune, const char* letters) {
  return rune > 0 && rune < 128 && std::string(letters).find(static_cast<char>(rune)) != std::string::npos;
}

void scan_line(std::vector<AnnTextLine>& lines, std::vector<Marks>& marks, std::size_t i, std::size_t first,
               const bool flags[kTextFixFlags]) {
  int depth = 0;
  int at = find_live_delimiter(lines[i].text, 0, flags[3]);
  while (at >= 0) {
    TEXT_t t = lines[i].text;
    int resume = at + 1;
    if (byte_at(t, at) == '>') {
      --depth;
    } else {
      ++depth;
      int letter_at = at + 1;
      int letter = TEXT_to_rune(t, letter_at);
      if (is_letter(letter, "AUau")) {
        if (flags[5]) marks[first].under_over = true;
      } else if (is_letter(letter, "CcZz")) {
        if ((flags[0] || flags[1]) && find_live(t, letter_at, ">") >= 0) {
          if (letter == 'C' || letter == 'c') marks[i].has_c = true;
          else marks[i].has_z = true;
        }
      } else if (is_letter(letter, "Nn")) {
        if (flags[3] && depth > 1) {
          split_nested_new_line(lines, i, at);
          return;  // the line ends here
        }
      } else if (is_letter(letter, "QRTVqrtv")) {
        if (flags[1]) marks[first].two_line_spacing = true;
        int close = flags[2] ? closing_of(t, at) : -1;
        if (close >= 0) {
          int bang = find_live(t, letter_at, "!");
          if (bang < 0 || bang >= close) {
            replace(lines[i], spliced(t, close, "!", close));
            resume = close + 1;
          }
        }
      }
    }
    at = find_live_delimiter(lines[i].text, resume, flags[3]);
  }
}

// The split point of a line: walking back from its end, the first character within
// reach that is a live "<" bringing the depth back to 0 or a live character at depth
// 0; -1 when there is none (or only the first character).
int split_point(TEXT_t t) {
  int n = TEXT_strlen(t);
  if (n == 0) return -1;
  int passed = 0;
  int depth = 0;
  for (int at = TEXT_skip_characters(t, n, -1);; ++passed) {
    char c = byte_at(t, at);
    bool is_live = live(t, at);
    bool qualifies = passed >= n - kSplitReach;
    if ((c == '<' || c == '>') && is_live) {
      depth += c == '>' ? 1 : -1;
      if (c == '<' && depth == 0 && qualifies) return at > 0 ? at : -1;
    } else if (is_live && depth == 0 && qualifies) {
      return at > 0 ? at : -1;
    } else if ((c == '<' || c == '>') && escaped(t, at) && at > 0) {
      at = TEXT_skip_characters(t, at, -1);  // its escaping "$" goes with it
      ++passed;
    }
    if (at == 0) break;
    at = TEXT_skip_characters(t, at, -1);
  }
  return -1;
}

// Cuts a line that no split point serves into pieces of at most 132 bytes.
void cut_into_records(TEXT_t t, std::vector<std::string>& pieces) {
  int n = TEXT_strlen(t);
  if (n <= kRecordCapacity) {
    pieces.emplace_back(TEXT_ask_chars(t));
    return;
  }
  int at = 0;
  while (at < n) {
    Text piece(TEXT_extract_between(t, at, at + kRecordLimit));
    TEXT_truncate(piece.get(), kRecordLimit);
    int taken = TEXT_strlen(piece.get());
    if (taken == 0) taken = std::min(n - at, kRecordLimit);  // never stall
    pieces.emplace_back(std::string(TEXT_ask_chars(t) + at, static_cast<std::size_t>(taken)));
    at += taken;
  }
}

void split_into(TEXT_t t, std::vector<std::string>& pieces) {
  for (Text rest(TEXT_init_string(TEXT_ask_chars(t)));;) {
    if (TEXT_strlen(rest.get()) <= kRecordLimit) {
      pieces.emplace_back(TEXT_ask_chars(rest.get()));
      return;
    }
    int at = split_point(rest.get());
    if (at < 0 || TEXT_find_string(rest.get(), at, "<N>") == at) {
      if (at < 0 && MACH__checking_level >= 1)
        ERROR_internal(kDraftFixupFile, __LINE__, "Unable to split drafting text :%s:\n", TEXT_ask_chars(rest.get()));
      cut_into_records(rest.get(), pieces);
      return;
    }
    Text head(TEXT_extract_between(rest.get(), 0, at));
    pieces.emplace_back(std::string(TEXT_ask_chars(head.get())) + "<N>\n");
    rest.reset(TEXT_extract_between(rest.get(), at, TEXT_strlen(rest.get())));
  }
}

}  // namespace

std::vector<std::string> ann_text_split_line(const std::string& line) {
  Text t(TEXT_init_string(line.c_str()));
  std::vector<std::string> pieces;
  split_into(t.get(), pieces);
  return pieces;
}

void ann_text_rewrite_lines(std::vector<AnnTextLine>& lines, const bool flags[kTextFixFlags], tag_t tag,
                            int version) {
  std::vector<Marks> marks(lines.size());
  std::vector<std::size_t> first_of(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool starts = i == 0 || lines[i].text_block != lines[i - 1].text_block;
    first_of[i] = starts ? i : first_of[i - 1];
  }
  for (std::size_t i = 0; i < lines.size(); ++i) scan_line(lines, marks, i, first_of[i], flags);

  if (flags[5]) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
    if (o != nullptr && OM_IsSubClass(o->GetClassId(), Orv::Annot::LabelObjectClassId)) {
      int above = ann_label_ask_text_above_leader(tag, version);
      if (above == 2 || above == 4 || above == 6 || above == 8)
        for (std::size_t i = 0; i < lines.size(); ++i)
          if (first_of[i] == i) marks[i].under_over = true;
    }
  }
  if (flags[0]) {
    bool exempt = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (first_of[i] == i) exempt = false;
      if (marks[i].has_z) exempt = true;
      if (i > 0 && marks[i].has_c && !exempt) insert_code_at_end(lines[i - 1], "<Z1>");
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    AnnTextLine& line = lines[i];
    if (flags[6] && TEXT_find_string(line.text, 0, "\t") >= 0) {
      TEXT_remove_ascii_substrings(line.text, "\t");
      line.length = TEXT_strlen(line.text);
      line.modified = true;
    }
    if (marks[i].two_line_spacing) insert_prefix(line, "<*!2LS>");
    if (marks[i].under_over) insert_prefix(line, "<*!V16UA>");
    int type = line.text_type;
    if (flags[4] && first_of[i] == i && (type == 17 || type == 29 || type == 41)) insert_prefix(line, "<*!TT17>");
    if (flags[7] && i + 1 == lines.size()) {
      int removed = TEXT_remove_ascii_substrings(line.text, "<N>");
      removed += TEXT_remove_ascii_substrings(line.text, "<n>");
      if (removed > 0) {
        line.length = TEXT_strlen(line.text);
        line.modified = true;
      }
    }
    if (line.modified) ann_text_write_line(lines, i);
  }
}

}  // namespace varnel::drafting
