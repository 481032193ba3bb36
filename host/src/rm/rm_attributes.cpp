// Host texts and the attribute lists of entities.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "system/hand_out.h"
#include "rm_internal.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

// Holds the host's text objects and the titled, typed attributes and out-of-date marks kept with
// an entity. A text is a heap string behind a TEXT_t handle that the caller frees with TEXT_free,
// and a shared counter tracks how many are alive. Text offsets and lengths are in bytes, and the
// character functions read the bytes as UTF-8. The attribute services reach an entity's list
// through one helper and find entries by type with either a title or a number counted from 1.
// Values are copied in, and strings come back as new texts. The mark is also written to and read
// from saved parts.
struct TEXT_s {
  std::string chars;
};

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT
using zjhost::misuse;

namespace {
// Goes up with each TEXT_s made here and down in TEXT_free, so a function that makes a text must
// count it too.
int live_text_count = 0;
}  // namespace

int zjhost::rm::live_texts() { return live_text_count; }

TEXT_t TEXT_init_string(const char* chars) {
  if (auto st = zjhost::enter("TEXT_init_string", chars)) return nullptr;
  // Null chars give an empty text, not a null handle.
  ++live_text_count;
  return new TEXT_s{chars == nullptr ? std::string() : std::string(chars)};
}

TEXT_t TEXT_format_string(const char* format, ...) {
  if (auto st = zjhost::enter("TEXT_format_string", format)) return nullptr;
  va_list ap;
  va_start(ap, format);
  std::string chars = zjhost::vformat_host(format, ap);
  va_end(ap);
  ++live_text_count;
  return new TEXT_s{std::move(chars)};
}

void TEXT_append(TEXT_t text, const char* more) {
  if (auto st = zjhost::enter("TEXT_append", static_cast<const void*>(text), more)) return;
  if (text == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "TEXT_append: null text");
    return;
  }
  // Null `more` is no misuse and leaves the text as it is.
  if (more != nullptr) text->chars += more;
}

void TEXT_truncate(TEXT_t text, int max_bytes) {
  if (auto st = zjhost::enter("TEXT_truncate", static_cast<const void*>(text), max_bytes)) return;
  if (text == nullptr || max_bytes < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "TEXT_truncate: null text or negative length %d", max_bytes);
    return;
  }
  std::size_t n = static_cast<std::size_t>(max_bytes);
  // Past this test n is less than the size, so the loop below can read chars[n], the first byte to
  // be cut.
  if (text->chars.size() <= n) return;
  // Back off continuation bytes so that no character is cut in two.
  while (n > 0 && (static_cast<unsigned char>(text->chars[n]) & 0xC0) == 0x80) --n;
  text->chars.resize(n);
}

void TEXT_free(TEXT_t text) {
  // The release itself is handed to zjhost::releasing as a function. A null text changes nothing:
  // it is not counted, and deleting null has no effect.
  zjhost::releasing("TEXT_free", [text] {
    if (text != nullptr) --live_text_count;
    delete text;
  }, static_cast<const void*>(text));
}

// Null is read as an empty string, which lets services pass a title to enter before they check it.
// The pointer belongs to the text and holds only until the text is changed or freed.
const char* TEXT_ask_chars(TEXT_t text) { return text == nullptr ? "" : text->chars.c_str(); }

namespace {

// Bytes of the character that begins with `lead` when its continuation bytes follow.
std::size_t character_bytes(const std::string& s, std::size_t at) {
  auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  // The top bits of the first byte give the length: 110 means 2, 1110 means 3, 11110 means 4. E2
  // shifted right by 4 is E, so 3 bytes. A stray continuation byte counts as 1.
  std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end, or broken by a wrong byte below, counts as a single byte. The
  // result is therefore at least 1, and loops that step by it always move on.
  if (at + n > s.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 1;
  return n;
}

// Keeps an offset within 0 to the size, end included: in a text of 10 bytes, -5 becomes 0 and 99
// becomes 10.
std::size_t clamp_offset(TEXT_t text, int offset) {
  if (offset <= 0) return 0;
  return std::min(static_cast<std::size_t>(offset), text->chars.size());
}

}  // namespace

int TEXT_strlen(TEXT_t text) {
  if (auto st = zjhost::enter("TEXT_strlen", static_cast<const void*>(text))) return *st;
  // Length in bytes, not characters: one character stored as C3 A9 gives 2.
  return text == nullptr ? 0 : static_cast<int>(text->chars.size());
}

namespace {
int& code_set() {
  // A static inside the function is set up on first use, so other static initializers can call
  // code_set in any order.
  static int c = 1;
  return c;
}
// Exists only for its initializer, which registers the hook at start-up; each reset then puts the
// code set back to 1.
[[maybe_unused]] const bool kCodeSetReset = (zjhost::register_reset_hook("code set", [] { code_set() = 1; }), true);
}  // namespace

namespace zjhost::detail {
void set_code_set(int c) { code_set() = c; }
}  // namespace zjhost::detail

int TEXT_cs_get_codeset() {
  return static_cast<int>(zjhost::recorded_answer("TEXT_cs_get_codeset", code_set()));
}

int TEXT_skip_characters(TEXT_t text, int offset, int count) {
  if (auto st = zjhost::enter("TEXT_skip_characters", static_cast<const void*>(text), offset, count)) return *st;
  if (text == nullptr) return 0;
  const std::string& s = text->chars;
  std::size_t at = clamp_offset(text, offset);
  // Moving forward stops at the end of the text, and whatever is left of count is dropped.
  for (; count > 0 && at < s.size(); --count) at += character_bytes(s, at);
  for (; count < 0 && at > 0; ++count) {
    // Back to the start of the character before: the nearest earlier start whose
    // sequence reaches exactly here, else the byte before.
    std::size_t start = at - 1;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
      std::size_t cand = at - back;
      // A later, longer match replaces a shorter one. For 61 E2 82 AC from offset 4, back 1
      // matches because AC alone counts as one byte, back 2 does not, and back 3 matches since E2
      // begins three bytes, so the start is 1.
      if (character_bytes(s, cand) == back) start = cand;
    }
    at = start;
  }
  return static_cast<int>(at);
}

int TEXT_to_rune(TEXT_t text, int offset) {
  if (auto st = zjhost::enter("TEXT_to_rune", static_cast<const void*>(text), offset)) return *st;
  // An offset outside the text gives 0, the same answer as a zero byte in it.
  if (text == nullptr || offset < 0 || static_cast<std::size_t>(offset) >= text->chars.size()) return 0;
  const std::string& s = text->chars;
  std::size_t at = static_cast<std::size_t>(offset);
  std::size_t n = character_bytes(s, at);
  auto lead = static_cast<unsigned char>(s[at]);
  // A malformed byte is returned as its own value, so a stray A9 gives 169.
  if (n == 1) return lead;
  // The mask leaves the payload bits of the first byte: 1F for 2 bytes, 0F for 3, 07 for 4. Each
  // further byte adds six bits. C3 A9 gives 3, then 3 * 64 + 41 = 233.
  int rune = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) rune = (rune << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return rune;
}

int TEXT_find_string(TEXT_t text, int offset, const char* what) {
  if (auto st = zjhost::enter("TEXT_find_string", static_cast<const void*>(text), offset, what)) return *st;
  if (text == nullptr || what == nullptr || offset < 0) return -1;
  // An offset past the end is searched from the end, where only an empty `what` matches; a
  // negative one was already answered with -1.
  std::size_t hit = text->chars.find(what, clamp_offset(text, offset));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

TEXT_t TEXT_extract_between(TEXT_t text, int from, int to) {
  if (auto st = zjhost::enter("TEXT_extract_between", static_cast<const void*>(text), from, to)) return nullptr;
  std::string part;
  if (text != nullptr) {
    std::size_t a = clamp_offset(text, from);
    std::size_t b = clamp_offset(text, to);
    // Takes the bytes from `from` up to but not including `to`, so 2 and 5 give three bytes.
    // Reversed or equal limits, or a null text, still give a new empty text that the caller has to
    // free.
    if (b > a) part = text->chars.substr(a, b - a);
  }
  ++live_text_count;
  return new TEXT_s{std::move(part)};
}

int TEXT_remove_ascii_substrings(TEXT_t text, const char* what) {
  if (auto st = zjhost::enter("TEXT_remove_ascii_substrings", static_cast<const void*>(text), what)) return *st;
  // An empty `what` would be found at the same place forever, so it is turned away before the
  // loop.
  if (text == nullptr || what == nullptr || *what == '\0') return 0;
  std::string& s = text->chars;
  std::string kept;
  std::size_t n = std::strlen(what);
  int removed = 0;
  std::size_t at = 0;
  // Goes through the text once and does not look again at what comes together: removing "ab" from
  // "aabb" leaves "ab" and returns 1.
  for (std::size_t hit = s.find(what); hit != std::string::npos; hit = s.find(what, at)) {
    kept.append(s, at, hit - at);
    at = hit + n;
    ++removed;
  }
  kept.append(s, at, std::string::npos);
  s = std::move(kept);
  return removed;
}

char* TEXT_to_locale(TEXT_t text) {
  if (auto st = zjhost::enter("TEXT_to_locale", static_cast<const void*>(text))) return nullptr;
  if (text == nullptr) return nullptr;
  // The characters are passed on as they stand; the caller gets a copy and the text keeps its own.
  return zjhost::detail::copy_text_or_raise(text->chars);
}

namespace {

bool valid_att_type(const char* fn, int type) {
  if (type == ES_ATT_INTEGER || type == ES_ATT_REAL || type == ES_ATT_STRING) return true;
  misuse(zjhost::kStrictBadArgument, "%s: attribute type %d", fn, type);
  return false;
}

std::vector<EsAttribute>* attributes(const char* fn, tag_t entity) {
  Entity* e = need_entity(fn, entity);
  // The pointer leads into the entity's own data, so changes through it change the entity.
  return e == nullptr ? nullptr : &extra(*e).attributes;
}

// Position in the list of the seq-th attribute of the type (1-based); end when none.
std::vector<EsAttribute>::iterator nth_of_type(std::vector<EsAttribute>& list, int type, int seq) {
  int n = 0;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->type == type && ++n == seq) return it;
  return list.end();
}

// Type and title form the key together, so an integer and a string may share a title.
std::vector<EsAttribute>::iterator by_title(std::vector<EsAttribute>& list, int type, const std::string& title) {
  return std::find_if(list.begin(), list.end(),
                      [&](const EsAttribute& a) { return a.type == type && a.title == title; });
}

}  // namespace

void ES_add_attribute(tag_t entity, TEXT_t title, int type, const void* value) {
  if (auto st = zjhost::enter("ES_add_attribute", entity, TEXT_ask_chars(title), type, value)) return;
  if (title == nullptr || value == nullptr) {
    misuse(zjhost::kStrictBadArgument, "ES_add_attribute: null title or value");
    return;
  }
  auto* list = attributes("ES_add_attribute", entity);
  // The type has to be checked before the casts below, because it alone says what `value` points
  // to.
  if (list == nullptr || !valid_att_type("ES_add_attribute", type)) return;
  EsAttribute a;
  a.title = title->chars;
  a.type = type;
  if (type == ES_ATT_INTEGER) a.int_value = *static_cast<const int*>(value);
  if (type == ES_ATT_REAL) a.real_value = *static_cast<const double*>(value);
  if (type == ES_ATT_STRING) a.text = static_cast<const char*>(value);
  // An attribute with the same type and title is overwritten in place and keeps its number; a new
  // one goes to the end.
  auto it = by_title(*list, type, a.title);
  if (it != list->end())
    *it = std::move(a);
  else
    list->push_back(std::move(a));
}

int ES_find_attribute_count(tag_t entity, int type) {
  if (auto st = zjhost::enter("ES_find_attribute_count", entity, type)) return *st;
  auto* list = attributes("ES_find_attribute_count", entity);
  if (list == nullptr) return 0;
  return static_cast<int>(std::count_if(list->begin(), list->end(), [&](const EsAttribute& a) { return a.type == type; }));
}

int ES_find_att_seq_number(tag_t entity, int type, TEXT_t title) {
  if (auto st = zjhost::enter("ES_find_att_seq_number", entity, type, TEXT_ask_chars(title))) return *st;
  auto* list = attributes("ES_find_att_seq_number", entity);
  if (list == nullptr || title == nullptr) return 0;
  int n = 0;
  for (const EsAttribute& a : *list)
    if (a.type == type) {
      ++n;
      // The number returned is the one that ES_read_attribute_value takes for this type; 0 means
      // not found. It holds only until an earlier attribute of the type is removed.
      if (a.title == title->chars) return n;
    }
  return 0;
}

void ES_read_attribute_value(tag_t entity, int type, int seq, void* value) {
  if (auto st = zjhost::enter("ES_read_attribute_value", entity, type, seq, value)) return;
  if (value == nullptr) {
    misuse(zjhost::kStrictBadArgument, "ES_read_attribute_value: null value");
    return;
  }
  // The result is cleared before the lookups, so a caller whose entity or attribute is missing
  // finds 0 or null there. For another type nothing is written, since what `value` points to is
  // then unknown.
  if (type == ES_ATT_INTEGER) *static_cast<int*>(value) = 0;
  if (type == ES_ATT_REAL) *static_cast<double*>(value) = 0.0;
  if (type == ES_ATT_STRING) *static_cast<TEXT_t*>(value) = nullptr;
  auto* list = attributes("ES_read_attribute_value", entity);
  if (list == nullptr || !valid_att_type("ES_read_attribute_value", type)) return;
  auto it = nth_of_type(*list, type, seq);
  if (it == list->end()) {
    misuse(zjhost::kStrictNoRecord, "ES_read_attribute_value: entity %u has no attribute %d of type %d", entity, seq,
           type);
    return;
  }
  if (type == ES_ATT_INTEGER) *static_cast<int*>(value) = it->int_value;
  if (type == ES_ATT_REAL) *static_cast<double*>(value) = it->real_value;
  if (type == ES_ATT_STRING) {
    ++live_text_count;  // the caller's to free, counted like every text handed out
    *static_cast<TEXT_t*>(value) = new TEXT_s{it->text};
  }
}

bool ES_read_att_by_title(tag_t entity, int type, const char* title, void* value) {
  if (auto st = zjhost::enter("ES_read_att_by_title", entity, type, title)) return false;
  if (value == nullptr || title == nullptr) {
    misuse(zjhost::kStrictBadArgument, "ES_read_att_by_title: null title or value");
    return false;
  }
  // Cleared first, as in ES_read_attribute_value, so the result is defined even when false is
  // returned.
  if (type == ES_ATT_INTEGER) *static_cast<int*>(value) = 0;
  if (type == ES_ATT_REAL) *static_cast<double*>(value) = 0.0;
  if (type == ES_ATT_STRING) *static_cast<TEXT_t*>(value) = nullptr;
  auto* list = attributes("ES_read_att_by_title", entity);
  if (list == nullptr || !valid_att_type("ES_read_att_by_title", type)) return false;
  auto it = by_title(*list, type, title);
  // A missing title is an ordinary answer here and not misuse, unlike a missing number in
  // ES_read_attribute_value.
  if (it == list->end()) return false;
  if (type == ES_ATT_INTEGER) *static_cast<int*>(value) = it->int_value;
  if (type == ES_ATT_REAL) *static_cast<double*>(value) = it->real_value;
  if (type == ES_ATT_STRING) {
    ++live_text_count;
    *static_cast<TEXT_t*>(value) = new TEXT_s{it->text};
  }
  return true;
}

TEXT_t ES_read_attribute_title(tag_t entity, int type, int seq) {
  if (auto st = zjhost::enter("ES_read_attribute_title", entity, type, seq)) return nullptr;
  auto* list = attributes("ES_read_attribute_title", entity);
  if (list == nullptr) return nullptr;
  auto it = nth_of_type(*list, type, seq);
  if (it == list->end()) {
    misuse(zjhost::kStrictNoRecord, "ES_read_attribute_title: entity %u has no attribute %d of type %d", entity, seq,
           type);
    return nullptr;
  }
  // The title is handed out as a new text that the caller frees; the attribute keeps its own.
  ++live_text_count;
  return new TEXT_s{it->title};
}

void ES_remove_attribute(tag_t entity, int type, TEXT_t title) {
  if (auto st = zjhost::enter("ES_remove_attribute", entity, type, TEXT_ask_chars(title))) return;
  auto* list = attributes("ES_remove_attribute", entity);
  if (list == nullptr || title == nullptr) return;
  auto it = by_title(*list, type, title->chars);
  // A title not found is passed over quietly. Later attributes of the type move down by one, so
  // after number 1 goes, number 2 becomes number 1.
  if (it != list->end()) list->erase(it);
}

namespace zjhost::rm {
std::vector<EsAttribute> attributes_of(tag_t entity) {
  const Entity* e = detail::lookup(entity);
  // Reads extra_ directly and takes its absence as an empty list. The caller gets a copy, which
  // later changes to the entity do not reach.
  return e == nullptr || !e->extra_ ? std::vector<EsAttribute>{} : e->extra_->attributes;
}
}  // namespace zjhost::rm

void RM_set_out_of_date_state(tag_t entity, int state) {
  if (auto st = zjhost::enter("RM_set_out_of_date_state", entity, state)) return;
  // The state is stored as given, including values other than 0 and 1.
  if (Entity* e = need_entity("RM_set_out_of_date_state", entity)) extra(*e).out_of_date = state;
}
// The form that takes a logical marks the entity out of date (1) or not (0), as the
// int form does.
void RM_set_out_of_date_state(tag_t entity, logical out_of_date) {
  if (zjhost::enter_j("RM_set_out_of_date_state", entity, static_cast<bool>(out_of_date))) return;
  if (Entity* e = need_entity("RM_set_out_of_date_state", entity)) extra(*e).out_of_date = out_of_date ? 1 : 0;
}

namespace zjhost::rm {
int out_of_date_state(tag_t entity) {
  const Entity* e = find_entity(entity);
  // An entity unknown or without extra data reads as 0, the same as one whose mark was never set.
  return e == nullptr || e->extra_ == nullptr ? 0 : e->extra_->out_of_date;
}
}  // namespace zjhost::rm

namespace {
// A saved part keeps each entity's out-of-date mark (0, never set, is not written).
zjhost::saved::json out_of_date_value(tag_t entity, const zjhost::saved::Codec&) {
  const int state = out_of_date_state(entity);
  return state == 0 ? zjhost::saved::json() : zjhost::saved::json(state);
}
void read_out_of_date(tag_t entity, const zjhost::saved::json& v, const zjhost::saved::Codec&) {
  // The value is read before the entity is looked up, so a bad value is dealt with before anything
  // is changed.
  const int state = zjhost::saved::as_int(v, "out_of_date");
  Entity* e = lookup(entity);
  // Loading stops with BadValue when the item is no entity, instead of dropping the mark quietly.
  if (e == nullptr) throw zjhost::saved::BadValue("only an entity has an out-of-date mark");
  extra(*e).out_of_date = state;
}
// The constant is there for its initializer, which adds the member at start-up. Its name has to
// stay the same for parts already saved to give their marks back.
[[maybe_unused]] const bool kOutOfDateSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"out_of_date", &out_of_date_value, &read_out_of_date});
}  // namespace

logical TEXT_is_null_text(TEXT_t text) {
  if (auto st = zjhost::enter("TEXT_is_null_text")) return *st != 0;
  // A null handle and a text without characters are both null texts.
  return text == nullptr || text->chars.empty();
}

void ATTR_copy_all_users(tag_t from, tag_t to) { zjhost::enter_j("ATTR_copy_all_users", from, to); }

void ES_copy_all_attributes(tag_t from, tag_t to, bool flag) {
  if (zjhost::enter_j("ES_copy_all_attributes", from, to, flag)) return;
  auto* source = attributes("ES_copy_all_attributes", from);
  auto* target = attributes("ES_copy_all_attributes", to);
  // Copying an entity to itself changes nothing and ends here.
  if (source == nullptr || target == nullptr || source == target) return;
  // Walks a copy of the source list, so changes to the target cannot disturb the loop. The lists
  // are merged: if the source has integer A = 1 and the target integers A = 5 and B = 2, the
  // target ends with A = 1 and B = 2.
  for (const EsAttribute& a : std::vector<EsAttribute>(*source)) {
    auto it = by_title(*target, a.type, a.title);
    if (it != target->end())
      *it = a;
    else
      target->push_back(a);
  }
}
