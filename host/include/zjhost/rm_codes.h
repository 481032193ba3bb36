// Record codes of the host's record manager.
//
// A record code is an int. Converters name most codes by their index into the
// host table RM__record_type_codes (they pass &RM__record_type_codes[N]); old
// codes are literal ints. The table holds
//   - at the indexes whose code is known, that literal code;
//   - at every other index a synthetic code that carries the flag bits of its
//     kind (bit 0 link, bit 1 complex, bit 15 foreign link; for a link pair the
//     back-reference member has bit 29 set) and collides with no literal code.
// Link pairs are partners: index pairs N, N+1 of the link table and the literal
// pairs, each partner stored as given (never derived from the code).
//
// Per code the record manager knows a name (RM_ask_rtc_name), the five layout
// ints of rm507, the element kind of each position where the layout fixes it,
// and the partner code.
#pragma once
#include <string>
#include <vector>

#include "zjhost/types.h"

// Number of entries of the record-code table.
constexpr int RM_RECORD_TYPE_CODE_COUNT = 4096;

// The host's record-code table: entry N is the code of index N.
extern ZJHOST_API int RM__record_type_codes[RM_RECORD_TYPE_CODE_COUNT];

// Name of a record code for log lines (a made-up name for a code the table does not know).
ZJHOST_API const char* RM_ask_rtc_name(int code);

// Record layout of a code: layout kind, leading-integer flag, number type, text
// count, halfword count. A code without a layout of its own gives the default
// {0, 1, 3, 0, 2}: plain items of one 32-bit integer each.
ZJHOST_API void rm507(const int* code, int* layout);

namespace zjhost::rm {

// Kind of one element of a record.
enum class Kind : unsigned char { None = 0, Int, Real, Tag, Chars };
ZJHOST_API const char* kind_name(Kind kind);

// Flag bits of a record code.
constexpr int kCodeLink = 0x1;
constexpr int kCodeComplex = 0x2;
constexpr int kCodeForeignLink = 0x8000;
constexpr int kCodeBackLink = 0x20000000;

// What the record manager knows of a code.
struct ZJHOST_API CodeInfo {
  int code = 0;
  int index = -1;               // its index in RM__record_type_codes, -1 for a literal code only
  std::string name;
  int layout[5] = {0, 1, 3, 0, 2};
  std::vector<Kind> kinds;      // kinds[p-1] is the kind the layout fixes at element p (None: open)
  int partner = 0;              // partner code of a link pair, 0 when none
  // Whole-record mark: rm402..rm414 address this code by record, each read or
  // written whole (a record image read with one call), not by element.
  bool whole = false;
  // Word-image mark: rm402, rm412 and rm202 see this code's records as one image of
  // 32-bit words in record order (an int or a tag one word, a real two, a text two
  // characters a word), as old code moved whole records at byte offsets.
  bool words = false;
};

// Description of a code that a family or a test registers: element kinds in the compact
// form "i11 r76 i2" (i int, r real, t tag, c characters, x open; a count follows each letter).
struct ZJHOST_API CodeSpec {
  const char* name = nullptr;   // null keeps the default name
  int layout[5] = {0, 1, 3, 0, 2};
  const char* kinds = "";
  int partner = 0;
  bool whole = false;           // the whole-record mark of CodeInfo
  bool words = false;           // the word-image mark of CodeInfo
};

// The code at an index of the table (misuse for an index outside it).
ZJHOST_API int rtc(int index);
// What the record manager knows of a code; null for a code it does not know.
ZJHOST_API const CodeInfo* code_info(int code);
ZJHOST_API bool known_code(int code);
// Registers a literal code (or replaces what is known of it). Returns the code.
ZJHOST_API int register_code(int code, const CodeSpec& spec);
// Registers a literal code a part in the text form brings, as the default layout;
// the test reset forgets it unless register_code registered it meanwhile.
ZJHOST_API void register_part_code(int code);
// Parses a compact kinds string; returns false on a malformed one.
ZJHOST_API bool parse_kinds(const char* text, std::vector<Kind>* kinds);
// The most characters a text record of the code holds: 133 for a drafting text line
// (index 104, literal 460422), 30 for the crosshatch string (index 1218); 0 when the
// code sets no bound. A longer text written to such a record is a misuse.
ZJHOST_API int text_capacity(int code);
// Every literal code the table knows (from the literal list, the pairs and the indexes).
ZJHOST_API std::vector<int> literal_codes();

}  // namespace zjhost::rm
