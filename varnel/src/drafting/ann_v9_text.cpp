// V9 texts of drafting aids and dimensions: link records into their V10 form, text
// lines into the V10 control-code form, and the end-of-text character on the last
// line of every text block (kc252d).
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "drafting/ann_v9.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;

// Rewrites the text records of V9 annotations in place. ann_convert_v9_text_links replaces each
// old link record and, on the way, hands its text to ann_convert_v9_text_lines, which rebuilds the
// lines in one of two forms chosen by the text kind. Both forms gather output in a string and
// flush it as a cut line whenever the next piece would not fit a record, with ann_find_text_split
// keeping control codes whole. kc252d is separate: it goes through an entity's text blocks and
// adds the end-of-text character where the last line lacks it.
constexpr int kOldTextLink = 0x4c2d45e3;
constexpr int kNewTextLink = 0x4c2e4b23;
constexpr int kTextLine = 460422;
constexpr int kAidFlags = 738018;
enum : int { kTextBlocks = 1202, kBlockLines = 104 };

// A record holds at most 133 characters; a cut line ends with the three characters
// "<N>" and character 13, with no blank between them.
constexpr int kLineCapacity = 133;
constexpr int kLineLimit = 132;
// 129 characters, so that content and the four characters of kCutEnd fill a record exactly: 129 +
// 4 = 133.
constexpr int kCutContent = kLineCapacity - 4;
constexpr int kLineItem = 7;
constexpr char kCutEnd[] = "<N>\r";
constexpr int kMaxRuns = 6;

int literal_count(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

struct Line {
  std::string chars;
  int item7 = 0;
};

Line read_line(tag_t text, int index) {
  Line line;
  int c = kTextLine;
  int item = 1;
  int capacity = kLineCapacity;
  std::array<char, kLineCapacity + 1> buffer{};
  int length = 0;
  rm425(&text, &c, &index, &item, &capacity, buffer.data(), &length);
  // The length from the host is clamped to 0..133 before it sizes the string, so the copy stays
  // inside the buffer.
  line.chars.assign(buffer.data(), static_cast<std::size_t>(std::clamp(length, 0, kLineCapacity)));
  item = kLineItem;
  int one = 1;
  rm422(&text, &c, &index, &item, &one, &line.item7);
  return line;
}

void write_chars(tag_t text, int index, const std::string& chars) {
  int c = kTextLine;
  int item = 1;
  int length = static_cast<int>(chars.size());
  rm435(&text, &c, &index, &item, &length, chars.data());
}
void write_item7(tag_t text, int index, int value) {
  int c = kTextLine;
  int item = kLineItem;
  int one = 1;
  rm432(&text, &c, &index, &item, &one, &value);
}

// The stacking switch: int 1 of the entity's aid flags, when it has them.
bool stacking_on(tag_t entity) {
  int c = kAidFlags;
  if (literal_count(entity, c) == 0) return false;
  int record = 1;
  int item = 1;
  int one = 1;
  int value = 0;
  rm422(&entity, &c, &record, &item, &one, &value);
  return value > 0;
}

bool at(const std::string& s, int pos, const char* what) {
  const std::string w(what);
  // Positions before the start or too close to the end give false, which lets callers probe at
  // computed offsets without checking them first.
  return pos >= 0 && static_cast<std::size_t>(pos) + w.size() <= s.size() && s.compare(static_cast<std::size_t>(pos), w.size(), w) == 0;
}
char char_at(const std::string& s, int pos) {
  return pos >= 0 && static_cast<std::size_t>(pos) < s.size() ? s[static_cast<std::size_t>(pos)] : '\0';
}
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The number of a code "<&N>" or "<&NN>" whose digits start at `pos`: one digit when
// the character after it is ">", else two; -1 when they are not digits.
int code_number(const std::string& s, int pos) {
  const char a = char_at(s, pos);
  const char b = char_at(s, pos + 1);
  if (!digit(a)) return -1;
  if (b == '>') return a - '0';
  if (!digit(b)) return -1;
  return (a - '0') * 10 + (b - '0');
}

// Appends characters from..to-1 of the line (nothing for an empty or negative range).
void copy_range(std::string& out, const std::string& line, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, static_cast<int>(line.size()));
  if (to > from) out.append(line, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

// Cuts off leading pieces of an output too long for one record, each ended as a cut
// line; what stays fits a record together with the cut end. Only an output about to
// be ended as a cut line comes here: the regular cuts leave at most 129 characters
// before the cut end, but a long rest copied after a cut can leave more, and a record
// above 133 characters would lose its tail when read back.
template <class Emit>
void split_long(std::string& out, Emit&& emit) {
  while (static_cast<int>(out.size()) > kCutContent) {
    int c = kCutContent;
    ann_find_text_split(out, 2, &c);
    // A split position below 2 or above 129 is replaced by 129. Each pass therefore removes at
    // least two characters, and the loop ends.
    if (c < 2 || c > kCutContent) c = kCutContent;
    emit(out.substr(0, static_cast<std::size_t>(c)) + kCutEnd);
    out.erase(0, static_cast<std::size_t>(c));
  }
}

// ---------------------------------------------------------------------------
// Stacked-text form
// ---------------------------------------------------------------------------
struct Run {
  int number;
  int first;   // line number
  int length;
};

std::vector<Run> find_runs(const std::vector<Line>& lines) {
  std::vector<Run> runs;
  int current = -1;
  int first = 0;
  auto close = [&](int end) {
    if (current >= 0 && end - first >= 2 && static_cast<int>(runs.size()) < kMaxRuns)
      runs.push_back({current, first, end - first});
  };
  for (int j = 1; j <= static_cast<int>(lines.size()); ++j) {
    const std::string& s = lines[static_cast<std::size_t>(j - 1)].chars;
    int number = -1;
    if (s.size() >= 4 && at(s, 0, "<&")) number = code_number(s, 2);
    // A line without a code has number -1. It never continues a run, and close ignores it as a
    // current number.
    if (number >= 0 && number == current) continue;
    close(j);
    current = number;
    first = j;
  }
  close(static_cast<int>(lines.size()) + 1);
  return runs;
}

// Joins all lines into one stream of codes and text, then cuts that into new records. The caller
// guarantees n >= 1, so lines[0] exists. The old lines are read into memory first and their
// records removed last.
void stacked_form(tag_t entity, tag_t text, int n) {
  std::vector<Line> lines;
  for (int j = 1; j <= n; ++j) lines.push_back(read_line(text, j));
  int m = lines.empty() ? 0 : lines[0].item7;
  // Each new record gets the largest item 7 found in the old lines, since one record may now hold
  // parts of several.
  for (const Line& l : lines) m = std::max(m, l.item7);
  const std::vector<Run> runs = stacking_on(entity) ? find_runs(lines) : std::vector<Run>{};

  int c = kTextLine;
  auto write_new = [&](const std::string& chars) {
    int record = 0;
    rm206(&text, &c, &record);
    write_chars(text, record, chars);
    write_item7(text, record, m);
  };
  std::string out;
  auto end_line = [&] {
    // Pieces split off an overlong output are written before the remainder, which keeps the text
    // in order. out is empty afterwards.
    split_long(out, write_new);
    write_new(out + kCutEnd);
    out.clear();
  };

  out = !runs.empty() && runs[0].first == 1 ? "<&60><+>" : "<&70><+>";
  const std::string& first = lines[0].chars;
  const int L = static_cast<int>(first.size());
  int from = 0;
  if (L + 10 > kLineLimit) {
    // The opening codes take 8 characters, and 8 + 121 = 129 is the most that may precede the cut
    // end. For a first line of 130 characters at most 121 go into the first record and the rest
    // starts the next.
    int cut = 121;
    ann_find_text_split(first, 2, &cut);
    copy_range(out, first, 0, cut);
    end_line();
    from = std::max(cut, 0);
  }
  // Stops one short of the end: the last character of each old line is left out, as it is for the
  // later lines below.
  copy_range(out, first, from, L - 1);

  std::size_t next_run = !runs.empty() && runs[0].first == 1 ? 1 : 0;
  for (int j = 2; j <= n; ++j) {
    const std::string& line = lines[static_cast<std::size_t>(j - 1)].chars;
    const int F = static_cast<int>(line.size());
    // Leaves room for the 8 characters of the line code: 121 + 8 = 129.
    if (out.size() > 121) end_line();
    out += "<&80><+>";
    int E = 0;
    // A line inside a run but not its first gets "<&80>" without "<+>", and E skips its own
    // opening code plus three more characters: "<&5>" gives 4 + 3 = 7, "<&12>" gives 5 + 3 = 8.
    for (const Run& r : runs)
      if (j > r.first && j < r.first + r.length) {
        out.resize(out.size() - 3);
        E = r.number < 10 ? 7 : 8;
        break;
      }
    // The first line of a run keeps its own code and gets "<&80><&60><+>" before it. Runs are in
    // line order, so one counter is enough.
    if (next_run < runs.size() && runs[next_run].first == j) {
      out.resize(out.size() - 3);
      out += "<&60><+>";
      ++next_run;
    }
    const int size = static_cast<int>(out.size());
    if (size + F - E + 2 > kLineLimit) {
      // Chosen so that size + (cut - E) = 129: with size 100 and E 0 at most 29 characters are
      // taken. If out is already longer than that, cut falls below E, the max lifts it to E, and
      // the step only flushes out.
      int cut = E - size + 129;
      ann_find_text_split(line, E + 2, &cut);
      cut = std::max(cut, E);
      copy_range(out, line, E, cut);
      end_line();
      E = cut;
    }
    copy_range(out, line, E, F - 1);
  }
  // The closing code and the end-of-text character need 6 characters, and 126 + 6 = 132 is the
  // line limit.
  if (out.size() > 126) end_line();
  out += "<&90>";
  out += '\3';
  write_new(out);
  int one = 1;
  // The new records were added behind the old ones, so the old lines are still records 1 to n and
  // go in one call.
  rm222(&text, &c, &one, &n);
}

// ---------------------------------------------------------------------------
// General form
// ---------------------------------------------------------------------------
// The first "<&90>" at a position from `from` to `to`; -1 when none.
int find_end_code(const std::string& s, int from, int to) {
  for (int w = std::max(from, 0); w <= to; ++w)
    if (at(s, w, "<&90>")) return w;
  return -1;
}

// Rewrites one line that may grow into several records. out_ collects the current record, P_ is
// the first character of line_ not yet copied, and index_ is the record being written. line_ is a
// copy, so overwriting the record cannot disturb the scan. The state is used up by convert, so an
// object serves for a single call.
class GeneralLine {
 public:
  GeneralLine(tag_t text, int index, const Line& line, bool stacking)
      : text_(text), index_(index), line_(line.chars), item7_(line.item7), stacking_(stacking) {}

  // Converts the line; the index of the last record it now takes.
  int convert() {
    const int len = static_cast<int>(line_.size());
    bool counted = false;
    for (int C = 0; C <= len - 13;) {
      // A "<+>" counts only if a "<&90>" follows it that ends before the last character of the
      // line. Others are passed over and copied as plain text.
      const int w = at(line_, C, "<+>") ? find_end_code(line_, C + 3, len - 6) : -1;
      if (w < 0) {
        ++C;
        continue;
      }
      counted = true;
      C = code_at(C, w, len);
    }
    // A line without a counting "<+>" is written back unchanged and never cut, whatever its
    // length.
    if (counted && size() + len - P_ > kLineLimit) cut();
    copy_range(out_, line_, P_, len);
    write_chars(text_, index_, out_);
    return index_;
  }

 private:
  int size() const { return static_cast<int>(out_.size()); }

  // Writes a finished piece into the current record and makes a new record after it current.
  void emit(const std::string& piece) {
    write_chars(text_, index_, piece);
    int c = kTextLine;
    rm216(&text_, &c, &index_);
    // The new record goes directly behind the current one, ahead of the lines still to be
    // converted, and needs its own item 7.
    ++index_;
    write_item7(text_, index_, item7_);
  }
  void end_line() {
    split_long(out_, [&](const std::string& piece) { emit(piece); });
    emit(out_ + kCutEnd);
    out_.clear();
  }
  void cut() {
    // Takes what still fits up to 129 characters: with 20 in out_ and P_ at 10, c is at most 119
    // and 109 characters are copied. When out_ is already too full, nothing is copied and it is
    // only flushed.
    int c = P_ - size() + 129;
    ann_find_text_split(line_, P_ + 2, &c);
    c = std::max(c, P_);
    copy_range(out_, line_, P_, c);
    P_ = c;
    end_line();
  }

  // Handles the counting "<+>" at C with its "<&90>" at w; where scanning goes on.
  int code_at(int C, int w, int len) {
    // The text before the "<+>" goes out first, so that the new code lands directly in front of
    // it. The 3 is the length of "<+>".
    if (size() + (C - P_) + 3 > kLineLimit) cut();
    copy_range(out_, line_, P_, C);
    P_ = std::max(P_, C);
    int x = -1;
    int nn1 = -1;
    bool stacked = false;
    if (stacking_ && at(line_, C + 3, "<&")) {
      nn1 = code_number(line_, C + 5);
      // Only the first "<&80>" in the range is looked at. After it come a three-character code and
      // then, at x + 8, the second number code; stacking needs the same number from 1 to 15 in
      // both places.
      for (int k = C + 10; k <= w - 15; ++k)
        if (at(line_, k, "<&80>")) {
          x = k;
          break;
        }
      if (x >= 0 && at(line_, x + 8, "<&")) {
        const int nn2 = code_number(line_, x + 10);
        stacked = nn1 >= 1 && nn1 == nn2 && nn2 <= 15;
      }
    }
    // Keeps the five-character code and the "<+>" after it in one record.
    if (size() + 8 > kLineLimit) end_line();
    if (stacked) {
      out_ += "<&60>";
      if (size() + (x + 5 - P_) + 3 > kLineLimit) end_line();
      copy_range(out_, line_, P_, x + 5);
      // Copying stopped behind "<&80>", at x + 5. The next 10 characters are dropped, three,
      // "<&N>" and three more, or 11 for a two-digit number, because "<&60>" in front now stands
      // for the stack.
      P_ = std::max(P_, nn1 > 9 ? x + 16 : x + 15);
    } else {
      out_ += "<&70>";
    }
    // With at most 13 characters left behind the end code, the rest is copied whole, and returning
    // len ends the scan. Otherwise scanning goes on right after the "<&90>".
    const int m = w + 18 < len ? w + 5 : len;
    if (size() + m - P_ + 3 > kLineLimit) cut();
    copy_range(out_, line_, P_, m);
    P_ = std::max(P_, m);
    return m;
  }

  tag_t text_;
  int index_;
  std::string line_;
  int item7_;
  bool stacking_;
  std::string out_;
  int P_ = 0;
};

void general_form(tag_t entity, tag_t text, int n) {
  const bool stacking = stacking_on(entity);
  int index = 1;
  for (int k = 1; k <= n; ++k, ++index) {
    const Line line = read_line(text, index);
    index = GeneralLine(text, index, line, stacking).convert();
  }
}

}  // namespace

// Lowers a cut position so that it does not fall inside a control code. The nearest unescaped
// bracket before the cut decides: in "abc<&80>def" a cut at 6 meets "<" at 3 and moves there,
// while a cut at 9 meets ">" at 7 and stays. With no bracket from low - 1 up, high is unchanged;
// the result can be as small as low - 1, so callers apply their own lower bound.
void ann_find_text_split(const std::string& line, int low, int* high) {
  const int len = static_cast<int>(line.size());
  for (int p = *high - 1; p >= low - 1; --p) {
    if (p < 0) break;
    if (p >= len) continue;
    const char ch = line[static_cast<std::size_t>(p)];
    if (ch != '<' && ch != '>') continue;
    if (p > 0 && line[static_cast<std::size_t>(p - 1)] == '$') continue;  // escaped
    if (ch == '<') {
      *high = p;
      return;
    }
    // The cut lies outside any code, but it must not part a "$" from the character it escapes. A
    // "$" that is itself escaped needs no such care.
    const int before = *high - 1;
    if (char_at(line, before) == '$' && char_at(line, before - 1) != '$') --*high;
    return;
  }
}

void ann_convert_v9_text_lines(const tag_t* entity, tag_t text, int kind) {
  if (text == NULL_TAG) return;
  const int n = literal_count(text, kTextLine);
  if (n == 0) return;
  if (kind == 17 || kind == 29 || kind == 41)
    stacked_form(*entity, text, n);
  else
    general_form(*entity, text, n);
}

// Moves every old text link record into the new layout. Each pass takes record 1 and removes it at
// the end, so the next one moves up; n is counted once beforehand.
void ann_convert_v9_text_links(const tag_t* entity) {
  tag_t e = *entity;
  int old_code = kOldTextLink;
  const int n = literal_count(e, old_code);
  if (n == 0) return;
  int colour = 0;
  int font = 0;
  int width = 0;
  es011(&e, &colour, &font, &width);
  // Old real items and where they go.
  struct Move {
    int from, to, count;
  };
  // One real item moves up by one place because the new record has a fifth int, the colour, in
  // item 6. The counts add up to 10, the size of reals, so a new row also needs a larger array.
  constexpr Move kReals[] = {{6, 7, 2}, {14, 15, 1}, {18, 19, 1}, {22, 23, 3}, {34, 35, 1}, {38, 39, 1}, {42, 43, 1}};
  for (int k = 0; k < n; ++k) {
    int record = 1;
    tag_t text = NULL_TAG;
    rm424(&e, &old_code, &record, &text);
    std::array<int, 5> ints{};
    int item = 2;
    int four = 4;
    rm422(&e, &old_code, &record, &item, &four, ints.data());
    // A third int of 0 is stored as 3 in the new record.
    if (ints[2] == 0) ints[2] = 3;
    ints[4] = colour;
    std::array<double, 10> reals{};
    int at_real = 0;
    for (const Move& mv : kReals) {
      int from = mv.from;
      int count = mv.count;
      rm423(&e, &old_code, &record, &from, &count, reals.data() + at_real);
      at_real += mv.count;
    }
    // The lines are converted while the kind from the old record, its first int, is at hand. A
    // null text is not converted, but its record still moves.
    if (text != NULL_TAG && literal_count(text, kTextLine) > 0) ann_convert_v9_text_lines(&e, text, ints[0]);
    int new_code = kNewTextLink;
    int partner = 0;
    int added = 0;
    rm208(&e, &new_code, &partner, &text, &added);
    item = 2;
    int five = 5;
    rm432(&e, &new_code, &added, &item, &five, ints.data());
    // Both loops go through kReals in the same order, so the packed offsets match between reading
    // and writing.
    at_real = 0;
    for (const Move& mv : kReals) {
      int to = mv.to;
      int count = mv.count;
      rm433(&e, &new_code, &added, &to, &count, reals.data() + at_real);
      at_real += mv.count;
    }
    rm310(&e, &old_code, &record);
  }
}

void kc252d(unsigned* entity) {
  tag_t e = *entity;
  int handle = 0;
  du100(&e, &handle);
  const int kind = 8;
  int status = 0;
  char* line = nullptr;
  // Holds a reference to line, not a copy, so it frees whatever the pointer is when the function
  // ends, by return or by exception. The pointer has to be null or a live allocation at every
  // point.
  struct Free {
    char*& p;
    ~Free() {
      if (char* q = p) varnel::clean_up("SM_free", [q] { SM_free(q); });
    }
  } free_line{line};
  for (du180(&handle, &kind, &status); status == 3; du181(&handle, &kind, &status)) {
    int block = zjhost::block("eddba")->get_int(8);
    // A block without its text link has no text entity to write.
    if (block < 1 || block > count_of(e, kTextBlocks)) continue;
    tag_t sub = entity_link_of(e, kTextBlocks, block);
    if (sub == NULL_TAG) continue;
    const int n = ANN_TEXT_ask_line_count(e, block);
    int lines_code = code(kBlockLines);
    int length = 0;
    if (n > 0) {
      // Every line is fetched in turn, but only the last one is kept, as each fetch frees the line
      // before. Afterwards line and length describe line n.
      for (int i = 1; i <= n; ++i) {
        if (line != nullptr) SM_free(line);
        line = nullptr;
        es2633(&e, &block, &i, &line, &length);
      }
      // A last line that is empty or already ends in the character is left alone, so a second run
      // changes nothing there.
      if (length < 1 || line[length - 1] == '\3') continue;
      k262b(&line, &length);
      int item = 1;
      // k262b may change both the pointer and the length, so the record is rewritten whole from
      // the updated values.
      int record = n;
      rm435(&sub, &lines_code, &record, &item, &length, line);
    } else {
      if (line != nullptr) SM_free(line);
      line = nullptr;
      length = 0;
      k262b(&line, &length);
      // The line count was 0, yet line records may still be there; in that case nothing is added.
      // Otherwise the block gets one record with item 7 at 0 and a single character of text.
      if (count_of(sub, kBlockLines) > 0) continue;
      int record = 0;
      rm206(&sub, &lines_code, &record);
      int item = 7;
      int one = 1;
      int zero = 0;
      rm432(&sub, &lines_code, &record, &item, &one, &zero);
      item = 1;
      rm435(&sub, &lines_code, &record, &item, &one, line);
    }
  }
}
