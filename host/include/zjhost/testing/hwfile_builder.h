// Test-side builder of pre-V10 16-bit part files and pattern files, in any machine
// representation of the stand-in (1 local little-endian, 2 big-endian, 4 big-endian
// with the old real format), and of broken ones.
//
//   using namespace zjhost::testing;
//   TempDir dir;
//   HwFileBuilder b;                        // revision 9, representation 1, header of 269
//   b.rep(MACH_REP_BIG_ENDIAN).chains(3);
//   auto& e = b.entity(8, 0).id(17).chain(2);           // linked into chain 2 in order
//   e.record(410404).text("BLOCK1");                    // one item per call, laid out by rm507
//   e.record(4711).numbers({1, 2, 3});                  // a numeric item (number type of the code)
//   b.section(2, /*flag*/ 0).i16(5);                    // sections after the entity stream
//   std::string path = b.write(dir.file("a.prt"));
//
// File layout written (halfword offsets from the start of the data):
//   - a 16-halfword file-manager header before the data (see zjhost/files.h): word 1
//     the file type 2, word 9 the length 16, word 13 the representation (revision 11
//     and above, else 0), word 14 the level (the revision), word 16 the storage flag;
//   - header: L, then halfwords 1..L: 1..3 the characters "ZJII  ", 4 the revision,
//     7 header word 7, 8..9 the section position (revision 8 and above; (-1, -1)
//     without sections) or a 32-bit value (below 8), 14 the representation (revision
//     11 and above), 17..82 and 84..149 characters (revision 11 and above), the rest 0;
//   - index table 1: count 2 * chains + 1, halfword 1 unused (0), then per chain i the
//     position (hi, lo) of its first entity header, (-1, -1) when empty;
//   - index table 2: 2, 0, 0;
//   - entities: count n (14), e1..e14: e1/e2 the next entity of the chain ((-1, -1)
//     at its end), e3 display kind, e4, e5 the number of record blocks, e6 the old id,
//     e7 type, e8 subtype, e9..e13 display words, e14; then the record blocks: item
//     count h, the code (32-bit), the items; the stream ends with the halfword -1;
//   - sections (header count n = 4 + extra ints, code, the two link halfwords (1, 0;
//     0, 0 in the last), flag, extra ints, then the section's fields);
//   - trailer: two halfwords.
// A pattern file (pattern()) holds the header, the pattern value (32-bit), the pattern
// data, one zero byte when the data have an odd length, and the trailer.
//
// Items by the record layout of their code (rm507: kind, leading flag, number type,
// text count, halfword count s), the same rule the readers use:
//   - numeric (text count 0): s halfwords of numbers: type 1 s 16-bit integers,
//     type 3 s / 2 32-bit integers, type 4 s / 4 reals (a remainder is zero-filled),
//     any other type s 16-bit integers;
//   - plain text (text count > 0, kind 0): one text: count, characters, padded;
//   - structured (text count > 0, kind 1): the leading 16-bit integer when the flag is
//     above 0, text-count texts, then s halfwords of numbers as for a numeric item.
// An item given as raw fields (Item::raw) is written exactly as those fields instead.
// Positions are positions of halfwords in the data (fm1311 pairs: hi, lo).
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zjhost/files.h"

namespace zjhost::testing {

// A fresh temporary directory, removed with its files when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes bytes to a file (replacing it); reads a whole file. Both throw std::runtime_error on failure.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::string& path);

// A list of typed fields, encoded in the builder's representation when written.
class Fields {
 public:
  enum class Kind { I16, I32, F32, F64, Byte, Chars };
  struct Field {
    Kind kind;
    std::int64_t i = 0;
    double r = 0;
    std::string s;
  };
  Fields& i16(int v);                   // a 16-bit integer
  Fields& i32(std::int32_t v);          // a 32-bit integer (high halfword first)
  Fields& f32(float v);                 // a 32-bit real
  Fields& f64(double v);                // a 64-bit real
  Fields& byte(int v);                  // one byte, unchanged
  Fields& chars(std::string_view text); // characters, unchanged, padded to whole halfwords with '\0'
  Fields& text(std::string_view text);  // a text: count halfword, then chars(text)
  Fields& append(const Fields& more);
  bool empty() const { return fields_.empty(); }
  const std::vector<Field>& list() const { return fields_; }
  // The bytes of the fields in a representation.
  std::vector<std::uint8_t> encode(int rep) const;

 private:
  std::vector<Field> fields_;
};

// A text of a record item; a count below 0 is written alone (a missing text); a count
// given apart from the characters makes a bad count.
struct Text {
  std::string chars;
  std::optional<int> count;  // default: chars.size()
};

// One item of a record block.
struct Item {
  int leading = 0;               // the leading 16-bit integer (structured items of a code with the flag)
  std::vector<Text> texts;       // plain text: texts[0]; structured: text-count texts (missing ones empty)
  std::vector<double> numbers;   // the numbers (missing ones 0)
  std::optional<Fields> raw;     // written as is instead of the above
};

// One record block: the item count written (default: the items given), the code, the items.
struct Block {
  int code = 0;
  std::vector<Item> items;
  std::optional<int> count;      // a count other than items.size() (a bad count)

  Block& item(Item it);
  Block& text(std::string_view chars);                     // a plain-text item
  Block& missing_text(int count = -1);                     // a text item of a negative count
  Block& numbers(std::vector<double> values);              // a numeric item
  Block& structured(int leading, std::vector<Text> texts, std::vector<double> values = {});
  Block& raw(Fields fields);                                // an item of raw fields
  Block& item_count(int h);                                // writes h as the item count
};

class HwFileBuilder;

// One entity of the stream.
struct Entity {
  int type = 0;
  int subtype = 0;
  int old_id = 0;                // e6 (default: 1 + its index)
  int display_kind = 2;          // e3
  int e4 = 0;
  int display[5] = {0, 0, 0, 0, 0};  // e9..e13
  int e14 = 0;
  int chain_number = 0;          // 0: in no chain
  std::deque<Block> blocks;
  std::optional<int> count;      // entity-header count n other than 14
  std::optional<int> blocks_count;  // e5 other than blocks.size()
  std::optional<int> next_index;    // e1/e2 point to this entity (by index) instead of the chain's next
  std::optional<std::pair<int, int>> next_position;  // e1/e2 as given (dangling links)

  Entity& id(int v) { old_id = v; return *this; }
  Entity& kind(int v) { display_kind = v; return *this; }
  Entity& words(int d9, int d10 = 0, int d11 = 0, int d12 = 0, int d13 = 0);
  Entity& chain(int number) { chain_number = number; return *this; }
  Entity& header_count(int n) { count = n; return *this; }
  Entity& block_count(int n) { blocks_count = n; return *this; }
  Entity& next(int entity_index) { next_index = entity_index; return *this; }
  Entity& next_at(int hi, int lo) { next_position = std::make_pair(hi, lo); return *this; }
  Block& record(int code);       // a new record block of the code
};

// A section after the entity stream.
struct Section {
  int code = 0;
  int flag = 0;
  std::vector<int> extra;        // header integers 5..n
  std::optional<std::pair<int, int>> links;  // the two link halfwords (default 1, 0; 0, 0 last)
  Fields data;
};

class HwFileBuilder {
 public:
  HwFileBuilder();

  // The file as a whole.
  HwFileBuilder& rep(int representation);       // MACH_REP_* (default local)
  HwFileBuilder& revision(int r);               // header halfword 4 (default 9)
  HwFileBuilder& header_length(int l);          // L (default 269); 1..12 short, > 269 long, others bad
  HwFileBuilder& header_word(int index, int v); // header halfword 1..L as an integer
  HwFileBuilder& header_chars(int index, std::string_view two_chars);  // a character halfword
  HwFileBuilder& magic(std::string_view six_chars);  // halfwords 1..3 (default "ZJII  ")
  HwFileBuilder& word7(int v) { return header_word(7, v); }
  HwFileBuilder& chains(int n);                 // chains of index table 1 (default: the highest used)
  HwFileBuilder& chain_head(int chain, int hi, int lo);  // a head position as given
  HwFileBuilder& trailer(int a, int b);         // default 0, 0
  HwFileBuilder& no_trailer();
  HwFileBuilder& no_end_marker();               // the entity stream stops without -1
  HwFileBuilder& fm_header(bool on);            // the file-manager header (default on)
  HwFileBuilder& fm_level(int level);           // header word 14 (default: the revision)
  HwFileBuilder& fm_machine(int machine);       // header word 13 (default: see above)
  HwFileBuilder& fm_kept(int value);            // header word 1 (default 2)
  HwFileBuilder& storage(bool on = true);       // header word 16 = 1: a storage part file
  HwFileBuilder& truncate(std::size_t bytes);   // cut the file after that many bytes
  HwFileBuilder& append(Fields more);           // fields after everything else

  // Contents.
  Entity& entity(int type, int subtype = 0);    // a new entity (index = order of calls, from 0)
  Entity& entity_at(int index) { return entities_.at(static_cast<std::size_t>(index)); }
  Fields& section(int code, int flag = 0, std::vector<int> extra = {});
  Section& section_at(int index) { return sections_.at(static_cast<std::size_t>(index)); }
  // Makes this a pattern file: header, the pattern value, the pattern data, trailer.
  Fields& pattern(int value);

  // The bytes; the data position (halfwords from the data start) of each entity
  // header and of the first section (-1 when none) are known after build().
  std::vector<std::uint8_t> build();
  std::string write(const std::string& path);   // builds, writes, returns the path
  long entity_position(int index) const { return positions_.at(static_cast<std::size_t>(index)); }
  long section_position() const { return section_position_; }
  long data_halfwords() const { return data_halfwords_; }  // halfwords of the data (without the fm header)

 private:
  int rep_ = MACH_REP_LOCAL;
  int revision_ = 9;
  int header_length_ = 269;
  std::vector<std::optional<int>> header_words_;       // by halfword index
  std::vector<std::optional<std::string>> header_chars_;
  std::string magic_ = "ZJII  ";
  int chains_ = -1;
  std::vector<std::pair<int, std::pair<int, int>>> heads_;
  std::optional<std::pair<int, int>> trailer_ = std::make_pair(0, 0);
  bool end_marker_ = true;
  bool fm_header_ = true;
  std::optional<int> fm_level_;
  std::optional<int> fm_machine_;
  int fm_kept_ = FM_PART_FILE_TYPE;
  bool storage_ = false;
  std::optional<std::size_t> truncate_;
  Fields append_;
  std::deque<Entity> entities_;    // deques: references handed out stay valid
  std::deque<Section> sections_;
  std::optional<int> pattern_value_;
  Fields pattern_data_;
  std::vector<long> positions_;
  long section_position_ = -1;
  long data_halfwords_ = 0;
};

}  // namespace zjhost::testing
