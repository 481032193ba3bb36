// The record-code table: literal codes at the indexes where they are known,
// synthetic codes everywhere else, and per code its name, layout, element kinds
// and partner.
#include "zjhost/rm_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/system.h"

int RM__record_type_codes[RM_RECORD_TYPE_CODE_COUNT];

namespace {

using zjhost::rm::CodeInfo;
using zjhost::rm::Kind;

// Index-to-literal equalities, literal codes and literal link pairs (data files).
struct IndexLiteral {
  int index;
  int code;
};
const IndexLiteral kIndexLiterals[] = {
#define ZJ_CODE(index, literal) {(index), static_cast<int>(literal)},
#define ZJ_CODE_IMPLIED(index, literal) {(index), static_cast<int>(literal)},
#include "rm_code_literals.inc"
#undef ZJ_CODE
#undef ZJ_CODE_IMPLIED
    {-1, 0}};

// Element layouts: a table index (is_index 1) or a literal code, and its kinds.
struct KindsRow {
  int key;
  int is_index;
  const char* kinds;
};
const KindsRow kKindsRows[] = {
#define ZJ_KINDS(key, is_index, runs) {static_cast<int>(key), (is_index), (runs)},
#include "rm_code_layouts.inc"
#undef ZJ_KINDS
    {0, -1, nullptr}};

const long long kLiteralCodes[] = {
#define ZJ_LITERAL(code) static_cast<long long>(code),
#define ZJ_PAIR(code, partner)
#include "rm_literal_codes.inc"
#undef ZJ_LITERAL
#undef ZJ_PAIR
    0};

struct LiteralPair {
  int code;
  int partner;
};
const LiteralPair kLiteralPairs[] = {
#define ZJ_LITERAL(code)
#define ZJ_PAIR(code, partner) {static_cast<int>(code), static_cast<int>(partner)},
#include "rm_literal_codes.inc"
#undef ZJ_LITERAL
#undef ZJ_PAIR
    {0, 0}};

// Link pairs of the table: index N holds the link, N + 1 its back-reference.
// One-way links have no partner index.
struct IndexLink {
  int index;
  bool pair;
};
const IndexLink kIndexLinks[] = {
    {24, true},   {38, true},   {176, true},  {178, true},  {462, true},   {1122, true},
    {1262, true}, {1278, true}, {1298, true}, {1458, true}, {1564, true},  {1726, true},
    {1752, true}, {592, false}, {1202, false}, {1460, false}, {1668, false}, {1882, false},
    // CAM geometry: group lists of matrices and boundary lists, event links.
    {1676, true}, {1508, false}, {1512, true}, {1644, true}, {1672, true}, {1674, true}, {1586, false},
    {1550, false}, {1580, true}, {1582, true},
};

// Names and rm507 layouts of table entries. Later families add rows here
// (element kinds come from the layouts data file).
struct IndexLayout {
  int index;
  const char* name;
  int layout[5];
};
const IndexLayout kIndexLayouts[] = {
    {-1, nullptr, {0, 1, 3, 0, 2}},
};

// rm507 layouts of old literal codes that pre-V10 part files carry: layout kind,
// leading-integer flag, number type (1 int16, 3 int32, 4 real), text count,
// halfwords per item.
struct LiteralLayout {
  int code;
  int layout[5];
};
const LiteralLayout kLiteralLayouts[] = {
    {335234, {0, 0, 1, 0, 5}},      // display data: five halfwords
    {410404, {0, 0, 1, 1, 0}},      // entity name
    {25182054, {1, 0, 1, 1, 0}},    // event texts
    {201588768, {0, 0, 4, 0, 4}},   // reals (display parameters)
    {201610208, {0, 0, 4, 0, 4}},   // reals (old type-67 data)
    {201590848, {0, 0, 4, 0, 28}},  // defining point of a type-8 curve: seven reals
    {201591200, {0, 0, 4, 0, 4}},   // offset of a bounded plane along its normal
};

struct Table {
  std::unordered_map<int, CodeInfo> info;
  std::unordered_set<int> literals;
  std::unordered_map<int, std::string> made_up_names;
  std::unordered_set<int> part_brought;  // codes only a part's text form registered
};

std::string index_name(int index) { return "rtc[" + std::to_string(index) + "]"; }
std::string literal_name(int code) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "rtc 0x%08x", static_cast<unsigned>(code));
  return buf;
}

CodeInfo& entry(Table& t, int code) {
  auto it = t.info.find(code);
  if (it != t.info.end()) return it->second;
  CodeInfo& c = t.info[code];
  c.code = code;
  c.name = literal_name(code);
  return c;
}

Table build() {
  Table t;
  for (long long c : kLiteralCodes)
    if (c != 0) t.literals.insert(static_cast<int>(c));
  for (const auto& p : kLiteralPairs) {
    if (p.code == 0) continue;
    t.literals.insert(p.code);
    t.literals.insert(p.partner);
  }
  for (const auto& r : kKindsRows)
    if (r.is_index == 0) t.literals.insert(r.key);
  std::vector<int> literal_at(RM_RECORD_TYPE_CODE_COUNT, 0);
  for (const auto& l : kIndexLiterals) {
    if (l.index < 0 || l.index >= RM_RECORD_TYPE_CODE_COUNT) continue;
    literal_at[static_cast<std::size_t>(l.index)] = l.code;
    t.literals.insert(l.code);
  }
  std::vector<int> flags(RM_RECORD_TYPE_CODE_COUNT, 0);
  for (const auto& l : kIndexLinks) {
    flags[static_cast<std::size_t>(l.index)] |= zjhost::rm::kCodeLink;
    if (l.pair && l.index + 1 < RM_RECORD_TYPE_CODE_COUNT)
      flags[static_cast<std::size_t>(l.index + 1)] |= zjhost::rm::kCodeLink | zjhost::rm::kCodeBackLink;
  }
  // Synthetic code: bit 28, the index in bits 16..27, a marker in bits 2..14 and
  // the flag bits; the marker moves on until no literal code is hit.
  for (int i = 0; i < RM_RECORD_TYPE_CODE_COUNT; ++i) {
    int code = literal_at[static_cast<std::size_t>(i)];
    if (code == 0) {
      int marker = 0x1A5;
      for (int tries = 0; tries < 0x2000; ++tries, marker = (marker + 1) & 0x1FFF) {
        code = 0x10000000 | (i << 16) | (marker << 2) | flags[static_cast<std::size_t>(i)];
        if (t.literals.count(code) == 0) break;
      }
    }
    RM__record_type_codes[i] = code;
    CodeInfo& c = t.info[code];
    c.code = code;
    c.index = i;
    c.name = index_name(i);
  }
  for (int c : t.literals) entry(t, c);
  for (const auto& l : kIndexLinks) {
    if (!l.pair) continue;
    int a = RM__record_type_codes[l.index];
    int b = RM__record_type_codes[l.index + 1];
    t.info[a].partner = b;
    t.info[b].partner = a;
  }
  for (const auto& p : kLiteralPairs) {
    if (p.code == 0) continue;
    entry(t, p.code).partner = p.partner;
    CodeInfo& back = entry(t, p.partner);
    if (back.partner == 0) back.partner = p.code;
  }
  for (const auto& r : kKindsRows) {
    if (r.is_index < 0) continue;
    if (r.is_index != 0 && (r.key < 0 || r.key >= RM_RECORD_TYPE_CODE_COUNT)) continue;
    CodeInfo& c = r.is_index != 0 ? t.info[RM__record_type_codes[r.key]] : entry(t, r.key);
    c.kinds.clear();
    zjhost::rm::parse_kinds(r.kinds, &c.kinds);
  }
  for (const auto& l : kLiteralLayouts) std::memcpy(entry(t, l.code).layout, l.layout, sizeof l.layout);
  // Codes read and written as whole record images: the older solid-display record
  // of a view, whose first five ints are read with first 1 and count 1.
  entry(t, 349344).whole = true;
  // The header of cut levels (ten reals) is one whole record.
  t.info[RM__record_type_codes[1756]].whole = true;
  // The face tool-position pair of a boundary (two ints) is one whole record.
  t.info[RM__record_type_codes[1680]].whole = true;
  // The data of an old CAM tool (words of ints and doubles) is one record image.
  entry(t, 4403808).whole = true;
  for (const auto& l : kIndexLayouts) {
    if (l.index < 0 || l.index >= RM_RECORD_TYPE_CODE_COUNT) continue;
    CodeInfo& c = t.info[RM__record_type_codes[l.index]];
    if (l.name != nullptr) c.name = l.name;
    std::memcpy(c.layout, l.layout, sizeof c.layout);
  }
  return t;
}

Table& table() {
  static Table t = build();
  return t;
}

// Fill the table when the library is loaded, before any caller reads an entry.
const bool kFilled = (table(), true);

// Every record routine asks for a code's information, most of them for a few codes
// over and over: a small direct-mapped cache of known codes makes the usual answer
// one compare. Map nodes never move, so an entry stays right until its code is
// forgotten, which empties the cache.
struct CodeSlot {
  int code = 0;
  const CodeInfo* info = nullptr;
};
CodeSlot code_cache[256];

// Codes a part brought go with the test reset.
void forget_part_codes() {
  for (CodeSlot& slot : code_cache) slot = CodeSlot{};
  Table& t = table();
  for (int code : t.part_brought) {
    t.info.erase(code);
    t.literals.erase(code);
    t.made_up_names.erase(code);
  }
  t.part_brought.clear();
}
const bool kForgetRegistered = (zjhost::register_reset_hook("rm codes of parts", &forget_part_codes), true);

}  // namespace

const char* RM_ask_rtc_name(int code) {
  if (auto st = zjhost::enter("RM_ask_rtc_name", code)) return "";
  Table& t = table();
  auto it = t.info.find(code);
  if (it != t.info.end()) return it->second.name.c_str();
  auto& made = t.made_up_names[code];
  if (made.empty()) made = literal_name(code);
  return made.c_str();
}

void rm507(const int* code, int* layout) {
  if (auto st = zjhost::enter("rm507", code, static_cast<const void*>(layout))) return;
  if (code == nullptr || layout == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "rm507: null argument");
    return;
  }
  static const int kDefault[5] = {0, 1, 3, 0, 2};
  const CodeInfo* c = zjhost::rm::code_info(*code);
  std::memcpy(layout, c != nullptr ? c->layout : kDefault, sizeof kDefault);
}

namespace zjhost::rm {

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Int: return "int";
    case Kind::Real: return "real";
    case Kind::Tag: return "tag";
    case Kind::Chars: return "chars";
    case Kind::None: break;
  }
  return "none";
}

int rtc(int index) {
  if (index < 0 || index >= RM_RECORD_TYPE_CODE_COUNT) {
    misuse(kStrictUnknownCode, "record-code index %d outside the table", index);
    return 0;
  }
  (void)kFilled;
  return RM__record_type_codes[index];
}

const CodeInfo* code_info(int code) {
  CodeSlot& slot = code_cache[(static_cast<unsigned>(code) * 2654435761u) >> 24];
  if (slot.info != nullptr && slot.code == code) return slot.info;
  Table& t = table();
  auto it = t.info.find(code);
  if (it == t.info.end()) return nullptr;
  slot = CodeSlot{code, &it->second};
  return &it->second;
}

bool known_code(int code) { return code_info(code) != nullptr; }

void register_part_code(int code) {
  if (known_code(code)) return;
  register_code(code, CodeSpec{});
  table().part_brought.insert(code);
}

int register_code(int code, const CodeSpec& spec) {
  Table& t = table();
  t.part_brought.erase(code);
  CodeInfo& c = entry(t, code);
  if (spec.name != nullptr) c.name = spec.name;
  std::memcpy(c.layout, spec.layout, sizeof c.layout);
  c.kinds.clear();
  if (!parse_kinds(spec.kinds, &c.kinds)) misuse(kStrictBadArgument, "register_code: bad kinds \"%s\"", spec.kinds);
  if (spec.partner != 0) c.partner = spec.partner;
  if (spec.whole) c.whole = true;
  if (spec.words) c.words = true;
  if (c.index < 0) t.literals.insert(code);
  return code;
}

bool parse_kinds(const char* text, std::vector<Kind>* kinds) {
  if (text == nullptr) return true;
  const char* p = text;
  while (*p != '\0') {
    if (*p == ' ') {
      ++p;
      continue;
    }
    Kind k;
    switch (*p) {
      case 'i': case 'I': k = Kind::Int; break;
      case 'r': case 'R': k = Kind::Real; break;
      case 't': case 'T': k = Kind::Tag; break;
      case 'c': case 'C': k = Kind::Chars; break;
      case 'x': case 'X': k = Kind::None; break;
      default: return false;
    }
    ++p;
    long n = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + (*p - '0');
      digits = true;
      if (n > 100000) return false;
      ++p;
    }
    if (!digits) n = 1;
    kinds->insert(kinds->end(), static_cast<std::size_t>(n), k);
  }
  return true;
}

int text_capacity(int code) {
  if (code == 0) return 0;
  if (code == RM__record_type_codes[104] || code == 460422) return 133;
  if (code == RM__record_type_codes[1218]) return 30;
  return 0;
}

std::vector<int> literal_codes() {
  const Table& t = table();
  std::vector<int> out(t.literals.begin(), t.literals.end());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zjhost::rm
