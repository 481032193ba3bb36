// Reader of the JSON text form of a part: the part made from the text, or an error
// naming where the text fails, with what the reader made of it discarded.
#include "zjhost/text_form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kernel/old_geometry_internal.h"
#include "om/om_tags.h"
#include "text_form_internal.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/fem.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace zjhost::text_form {

namespace {

using detail::json;
using detail::read_ids;
using detail::Dismantled;

// "<text>" with its control bytes escaped, for a message.
std::string quoted(const std::string& text) { return "\"" + printable(text) + "\""; }

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Error(where + ": " + what); }

// "line L, column C" of the byte at `byte` (from 1) of the text.
std::string position(const std::string& text, std::size_t byte) {
  const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t line = 1, start = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++line;
      start = i + 1;
    }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - start + 1);
}

// The member comes back as a reference into `j`, so `j` has to outlive its use. A `j` that is no
// object is told as a missing member too, and a member present with the value null passes; the
// caller checks its kind.
const json& need(const json& j, const char* key, const std::string& where) {
  if (!j.is_object() || !j.contains(key)) fail(where, std::string("missing \"") + key + "\"");
  return j.at(key);
}

// Exactly one member is asked for, so an object that holds "bytes" next to something else is not
// taken for a text. The kind of the value of "bytes" is left to need_text.
bool is_bytes(const json& j) { return j.is_object() && j.size() == 1 && j.contains("bytes"); }

// Gives 0 to 15 for a digit of either case and -1 for anything else; callers test both halves of a
// byte for the -1 before they join them.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte string: a JSON string, or {"bytes": "<hex>"}.
bool is_text(const json& j) { return j.is_string() || is_bytes(j); }

// Gives the bytes of either form of a text. The hex form carries bytes that a JSON string cannot,
// such as ill-formed UTF-8: {"bytes": "41ff"} gives the two bytes 0x41 and 0xff, and an empty hex
// string gives an empty text. `what` words the error where the value has neither form.
std::string need_text(const json& j, const std::string& where, const char* what = "expected a text") {
  if (j.is_string()) return j.get<std::string>();
  // is_bytes has to come first: operator[] on a const JSON object is undefined for a name it does
  // not hold.
  if (!is_bytes(j) || !j["bytes"].is_string()) fail(where, what);
  const std::string& hex = j["bytes"].get_ref<const std::string&>();
  if (hex.size() % 2 != 0) fail(where, "\"bytes\" must hold two hex digits per byte");
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int a = hex_digit(hex[i]), b = hex_digit(hex[i + 1]);
    if (a < 0 || b < 0) fail(where, "\"bytes\" must hold two hex digits per byte");
    out += static_cast<char>(a * 16 + b);
  }
  return out;
}

// A list of pairs of texts, [[a, b], ...].
std::set<std::pair<std::string, std::string>> text_pairs(const json& j, const std::string& where) {
  // The set sorts the pairs and merges equal ones, so neither the order of the list nor a pair
  // given twice survives. The order of the two texts within a pair does.
  if (!j.is_array()) fail(where, "expected a list of pairs of texts");
  std::set<std::pair<std::string, std::string>> out;
  for (const json& pair : j) {
    if (!pair.is_array() || pair.size() != 2) fail(where, "expected a pair of texts");
    out.insert({need_text(pair[0], where), need_text(pair[1], where)});
  }
  return out;
}

// An integer of the range [lo, hi]; a number JSON reads as unsigned (2^63 and above)
// is compared as such, never wrapped.
std::int64_t need_integer(const json& j, const std::string& where, std::int64_t lo, std::int64_t hi) {
  // A number written with a fraction or an exponent is a float to the parser and is refused here,
  // even 1.0.
  if (!j.is_number_integer()) fail(where, "expected an integer");
  // The parser reads a literal without a minus sign as unsigned, and that branch tests `hi` alone.
  // Callers must therefore pass `lo` at or below 0 and `hi` at or above 0. 18446744073709551615 is
  // compared as it stands and refused; read as signed first, it would turn into -1 and pass for an
  // int.
  const bool in_range = j.is_number_unsigned()
                            ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                            : j.get<std::int64_t>() >= lo && j.get<std::int64_t>() <= hi;
  if (!in_range) fail(where, "integer outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return j.is_number_unsigned() ? static_cast<std::int64_t>(j.get<std::uint64_t>()) : j.get<std::int64_t>();
}

int need_int(const json& j, const std::string& where) {
  return static_cast<int>(need_integer(j, where, INT32_MIN, INT32_MAX));
}

// An integer is taken as well and widened: 3 gives 3.0.
double need_real(const json& j, const std::string& where) {
  if (!j.is_number() || !std::isfinite(j.get<double>())) fail(where, "expected a finite real");
  return j.get<double>();
}

unsigned need_unsigned(const json& j, const std::string& where) {
  return static_cast<unsigned>(need_integer(j, where, 0, UINT32_MAX));
}

// A record code has two written forms: "#" and a decimal index into the host's code table, so
// "#12" is RM__record_type_codes[12], or the code itself as an integer. The index form depends on
// the table's order, the literal form does not.
int parse_code(const json& j, const std::string& where) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // At most five digits may follow the '#', which keeps the value at or below 99999, so
    // std::stoi below can neither overflow nor meet a character that is no digit.
    if (s.size() < 2 || s[0] != '#' || s.size() > 6 ||
        !std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      fail(where, "bad record code " + quoted(s));
    int index = std::stoi(s.substr(1));
    if (index >= RM_RECORD_TYPE_CODE_COUNT) fail(where, "record code index out of range");
    return RM__record_type_codes[index];
  }
  int code = need_int(j, where);
  // A literal old code the host does not know yet is taken as the part declares it,
  // for as long as the part's data live.
  zjhost::rm::register_part_code(code);
  return code;
}

// What a kind of attribute value (an alternative of AttributeValue) is called.
const char* kind_name(std::size_t kind) {
  // The names stand in the order of the variant's alternatives, since set_attributes looks them up
  // by index(). The static_assert compares the counts alone: alternatives that change places need
  // the names moved by hand.
  static const char* const kNames[] = {"an integer", "a real", "a link", "a pointer", "integers", "reals", "links",
                                       "a text"};
  static_assert(std::variant_size_v<Orv::OM::AttributeValue> == std::size(kNames));
  return kind < std::size(kNames) ? kNames[kind] : "a value";
}

// The class of a general curve (a spline) the kernel holds as a profile.
constexpr int kGeneralCurve = 3005;

// How deep a part's values may nest. The deepest shape a family writes lies some ten
// levels down; a value nested far deeper is no part, and the members' readers copy a
// value with a level of recursion per level of nesting.
constexpr std::size_t kDeepest = 256;

// The byte (from 1) of the text at which its nesting first goes deeper than `depth`.
std::size_t deeper_than(const std::string& text, std::size_t depth) {
  // Scans the text again to find the place for parse()'s message, since Builder knows that it went
  // too deep but not at which byte. With depth 2 and the text {"a":[[ the level reaches 3 at the
  // second '[', so the answer is 7. Brackets inside strings are passed over; the text's size is
  // the answer when the depth is not exceeded.
  detail::JsonScan scan;
  std::size_t level = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!scan.outside(c)) continue;
    if (c == '[' || c == '{') {
      if (++level > depth) return i + 1;
    } else if ((c == ']' || c == '}') && level > 0) {
      --level;
    }
  }
  return text.size();
}

// What is wrong where the JSON parser stopped (`byte`, from 1; past the text when
// the text ended), in plain words, from the parser's own account `what`.
std::string json_reason(const std::string& text, std::size_t byte, int id, const std::string& parser_said) {
  // 406 is the JSON library's id for a number too large for a double. It is an error of its own
  // and not a syntax error, so its message holds none of the words looked for below.
  if (id == 406) return "a number out of range";
  // What the parser last read is the file's own text, which may hold any of the words
  // looked for below: only the parser's own words count.
  std::string what = parser_said;
  // Cuts out the quoted piece of the file. The start is the first match, as the parser's own words
  // come before the quote, and the end is the last match, as the quoted text may itself hold "';
  // expected ". The words from "; expected " on stay; without them the cut runs to the end.
  if (const std::size_t from = what.find("; last read: '"); from != std::string::npos) {
    const std::size_t to = what.rfind("'; expected ");
    what.erase(from, (to == std::string::npos || to < from ? what.size() : to + 1) - from);
  }
  auto says = [&what](const char* words) { return what.find(words) != std::string::npos; };
  // Tested before the end of the text: a string left open also runs to the end, and "a text is not
  // closed" says more than "the text ends early".
  if (says("missing closing quote")) return "a text is not closed";
  if (byte > text.size()) return "the text ends early";
  // The parser's words for a fault in a token first, then for a token out of place.
  static const std::pair<const char*, const char*> kReasons[] = {
      {"control character", "a control character in a text"},
      {"after backslash", "an invalid escape in a text"},
      {"must be followed by 4 hex digits", "an invalid escape in a text"},
      {"surrogate", "an invalid escape in a text"},
      {"ill-formed UTF-8", "a text that is no valid UTF-8"},
      {"invalid number", "an invalid number"},
      {"invalid literal", "an unexpected character"},
      {"expected end of input", "more text after the end"},
      {"while parsing object key", "a member name is missing"},
      {"while parsing object separator", "a ':' is missing"},
      {"while parsing array", "a ',' or ']' is missing"},
      {"while parsing object ", "a ',' or '}' is missing"},
      {"while parsing value", "a value is missing"},
  };
  // The first match wins, so the order of the table matters. "while parsing object " with its
  // blank also matches the messages for an object's key and separator, which therefore stand above
  // it. For {"a" 1} the parser speaks of the object separator, and the reason is "a ':' is
  // missing".
  for (const auto& [words, reason] : kReasons)
    if (says(words)) return reason;
  return "an unexpected character";
}

// Builds the JSON of a text as the parser reads it, in one pass, and stops at the
// first fault: a value that opens deeper than `deepest`, or what the parser refuses.
class Builder {
 public:
  using string_t = json::string_t;

  // With `refuse_twice`, a member named twice in one object stops the parse (twice()).
  Builder(json& root, std::size_t deepest, bool refuse_twice = false)
      : root_(root), deepest_(deepest), refuse_twice_(refuse_twice) {}

  // The functions from here to parse_error are the events the JSON library's SAX parser calls, so
  // their names and signatures are fixed by it. Returning true lets the parser go on, false makes
  // sax_parse stop and return false.
  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const string_t&) { return put(value); }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(json::binary_t& value) { return put(json::binary(std::move(value))); }
  // The size argument is ignored: JSON text does not tell beforehand how many members or items
  // follow.
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  // A member named twice has no one meaning: refused, or else it keeps its first place
  // and takes the value given last. An object's members are found by name through an
  // index of their places once it holds more than a few, so that an object of many
  // members reads in time linear in them.
  bool key(string_t& name) {
    // The innermost open value is an object whenever a key comes. The key's whole work is to leave
    // `slot_` at the member's value, where place() puts the next value.
    Open& holder = open_.back();
    json::object_t& members = holder.value->get_ref<json::object_t&>();
    bool added = true;
    if (members.size() < kIndexFrom) {
      added = members.find(name) == members.end();
      // With refuse_twice_ a second mention leaves the member and `slot_` untouched, as the parse
      // stops below. Without it operator[] finds the member already there, and its value is
      // replaced in its old place.
      if (added || !refuse_twice_) slot_ = &members[name];
    } else {
      json::object_t::Container& in_order = members;
      // Built once, at the first key that finds 16 members there; later keys add themselves, which
      // keeps `places` in step with the members. The 17th new name gets place 16 and is appended
      // at index 16.
      if (holder.places.empty())
        for (std::size_t i = 0; i < in_order.size(); ++i) holder.places.emplace(in_order[i].first, i);
      const auto at = holder.places.emplace(name, in_order.size());
      added = at.second;
      // Appended straight to the container, as the index has already shown the name to be new;
      // going through the ordered map would search all members again. `slot_` is taken after this,
      // since growth may move the members.
      if (added) in_order.emplace_back(name, nullptr);
      slot_ = &in_order[at.first->second].second;
    }
    // `where` was fixed when the object was opened, so the message names the entity, object or
    // part member in which the name came twice.
    if (!added && refuse_twice_) {
      twice_ = holder.where + ": member \"" + printable(name) + "\" given twice";
      return false;
    }
    // Moved last, since the lines above still need the name. open() reads last_key_ to name a
    // member of the part.
    last_key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // The fault is copied out because the exception belongs to the parser and is gone once sax_parse
  // returns. Returning false makes sax_parse report failure and leaves the wording to not_valid.
  bool parse_error(std::size_t byte, const std::string&, const json::exception& e) {
    fault_ = Fault{byte, e.id, e.what()};
    return false;
  }

  // Where and why the parser stopped: `byte` counts from 1, `id` is the library's number for the
  // error, and `what` its full message, which json_reason turns into plain words.
  struct Fault {
    std::size_t byte;
    int id;
    std::string what;
  };
  // The parser's fault; none when the text nests too deep, names a member twice or is valid.
  const std::optional<Fault>& fault() const { return fault_; }
  bool too_deep() const { return too_deep_; }
  // Where a member was named twice and which ("entity 3: member \"type\" given twice"),
  // or empty.
  const std::string& twice() const { return twice_; }

 private:
  // Puts a value where the parse stands: at the root when nothing is open, at the end of an open
  // list, or into the slot the last key chose. The pointer returned stays good while that value is
  // open, because its holder gains no items until it is closed; push_back may move earlier items,
  // but those are closed by then.
  json* place(json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& holder = *open_.back().value;
    if (holder.is_array()) {
      holder.push_back(std::move(value));
      return &holder.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool put(json&& value) {
    place(std::move(value));
    return true;
  }
  bool open(json&& value) {
    // Tested before the value is placed, so a refused one is not made part of the document. With a
    // limit of 256 the 257th list or object open at once stops the parse.
    if (open_.size() >= deepest_) {
      too_deep_ = true;
      return false;
    }
    // Where it lies, as the reader's errors name it: "part", a member of the part by
    // its name ("annotation_settings"), an entity or object of the part by its place
    // from 1 ("entity 3"), and what lies within one of those by that one.
    std::string where = "part";
    // For {"entities": [{...}, {...}]} the root is "part", the list takes the key's name
    // "entities", and the second object, opened while the list holds one item, becomes "entity 2".
    // Anything deeper inherits "entity 2", as that name matches none of the cases.
    if (!open_.empty()) {
      const Open& holder = open_.back();
      where = holder.where;
      if (holder.value->is_object() && where == "part")
        where = last_key_;
      else if (holder.value->is_array() && (where == "entities" || where == "objects"))
        where = (where == "entities" ? "entity " : "object ") + std::to_string(holder.value->size() + 1);
    }
    // Placed after `where` is worked out: placing adds the value to its holder, and the count of
    // items would then be one too high.
    json* opened = place(std::move(value));
    open_.push_back(Open{opened, {}, std::move(where)});
    return true;
  }
  // `slot_` may now point at a member of the object just closed. That does no harm, as a further
  // member of the outer object is preceded by its key, which sets `slot_` anew.
  bool close() {
    open_.pop_back();
    return true;
  }

  // An object holding fewer members than this finds a name by looking through them.
  static constexpr std::size_t kIndexFrom = 16;
  // One open list or object: the value in the document, the index key() fills for a large object,
  // and the name errors use for the place.
  struct Open {
    json* value;
    std::unordered_map<std::string, std::size_t> places;  // an object's members by name, once it is large
    std::string where;
  };

  // The document being built belongs to the caller and must outlive the Builder, which keeps
  // pointers into it.
  json& root_;
  const std::size_t deepest_;
  const bool refuse_twice_;
  std::vector<Open> open_;  // the lists and objects open, the outermost first
  json* slot_ = nullptr;     // the value of the member named last
  bool too_deep_ = false;
  std::string last_key_;  // the member named last
  std::string twice_;
  std::optional<Fault> fault_;
};

// "not valid JSON at line L, column C: <reason>" for the parser's fault in `text`.
std::string not_valid(const std::string& text, const Builder::Fault& fault) {
  // `fault.byte` counts within the same text the parser was given, so callers pass the text with
  // its byte-order mark already removed.
  return "not valid JSON at " + position(text, fault.byte) + ": " +
         json_reason(text, fault.byte, fault.id, fault.what);
}

// The JSON of the text, refused when it nests deeper than kDeepest (checked while it is
// parsed, so that no value deeper is ever made), names a member twice in one object or
// is no valid JSON.
json parse(const std::string& text) {
  // The guard covers the half-built document when an error is thrown below. On a normal return it
  // leaves `doc` alone, since the caller gets its values.
  json doc;
  const Dismantled doc_goes_on_error(doc, true);
  Builder builder(doc, kDeepest, true);
  if (json::sax_parse(text, &builder)) return doc;
  // The parse has three ways to fail, and the first two come from Builder itself and leave fault()
  // empty. They are ruled out first, so that the fault taken out at the end is there.
  if (!builder.twice().empty()) throw Error(builder.twice());
  if (builder.too_deep())
    fail("part", "nested deeper than " + std::to_string(kDeepest) + " levels at " +
                     position(text, deeper_than(text, kDeepest)));
  throw Error(not_valid(text, *builder.fault()));
}

// The text without the UTF-8 byte-order mark an editor may write before it (the
// places of its faults are then those the editor shows).
std::string without_mark(const std::string& text) {
  // rfind with position 0 looks at the start alone, so the same three bytes further on are left in
  // place.
  return text.rfind("\xef\xbb\xbf", 0) == 0 ? text.substr(3) : text;
}

}  // namespace

// Tells what keeps a text from being JSON, or gives an empty string when it is JSON. Unlike
// parse() it sets no limit on nesting and accepts a name given twice, so Builder refuses nothing
// itself and a failed parse has the parser's fault to report.
std::string json_fault(const std::string& marked) {
  const std::string text = without_mark(marked);
  json doc;
  const Dismantled doc_goes(doc);
  Builder builder(doc, SIZE_MAX);
  return json::sax_parse(text, &builder) ? std::string() : not_valid(text, *builder.fault());
}

namespace {

// Makes one part from one text. A first pass creates all entities and objects and notes their ids
// in `tags_`, so that in the second pass a link may point forward as well as back. What depends on
// the whole part (faces of bodies, knowledge links, the families' own data) waits in the pending
// lists until then. What was made is noted for discard(), which the caller must call after an
// error; a Reader serves for a single run().
class Reader {
 public:
  // Returns the tag of the finished part, or throws with the part half made. The steps follow
  // their needs: the part's settings, the creation of items, their contents, the links that need
  // all contents, and at last the steps that make the part current.
  tag_t run(const std::string& text) {
    json doc = parse(text);
    const Dismantled doc_goes(doc);
    if (!doc.is_object()) fail("part", "not a JSON object");
    // An unknown member is refused here before the part is created, so a misspelt name is reported
    // instead of being dropped without a word.
    only(doc, {"version", "revins", "file_name", "units", "partially_loaded", "save_history", "application_type",
               "scenario", "code_set", "fem_legacy_data", "gfem_data", "annotation_settings", "attribute_definitions",
               "entities", "objects", "cam_setup"},
         "part", zjhost::saved::Scope::part);
    int version = need_int(need(doc, "version", "part"), "version");
    // A version no reader or conversion step knows is refused before anything is made.
    if (version < 1 || version > ZJ_ask_current_part_revision())
      fail("version", std::to_string(version) + " is outside 1.." +
                          std::to_string(ZJ_ask_current_part_revision()));
    // A text without "revins" takes its version for it: version 8 alone gives revins 8. Both have
    // to lie between 1 and the host's current revision.
    int rev = doc.contains("revins") ? need_int(doc["revins"], "revins") : version;
    if (rev < 1 || rev > ZJ_ask_current_part_revision())
      fail("revins", std::to_string(rev) + " is outside 1.." +
                         std::to_string(ZJ_ask_current_part_revision()));

    std::string file_name;
    if (doc.contains("file_name")) {
      file_name = need_text(doc["file_name"], "file_name", "expected a string");
    }
    // From here on there is something to undo: part_ is set, and an error in any later step leaves
    // it to discard().
    part_ = zjhost::create_part(file_name);
    zjhost::set_part_version(part_, version);
    if (doc.contains("units")) {
      int units = need_int(doc["units"], "units");
      if (units != 0 && units != 1) fail("units", "expected 0 (metric) or 1 (inch)");
      zjhost::set_part_units(part_, units);
    }
    if (doc.contains("partially_loaded")) {
      if (!doc["partially_loaded"].is_boolean()) fail("partially_loaded", "expected true or false");
      zjhost::set_partially_loaded(part_, doc["partially_loaded"].get<bool>());
    }
    if (doc.contains("application_type"))
      zjhost::set_application_type(part_, need_int(doc["application_type"], "application_type"));
    if (doc.contains("scenario")) {
      if (!doc["scenario"].is_boolean()) fail("scenario", "expected true or false");
      zjhost::set_scenario_part(part_, doc["scenario"].get<bool>());
    }
    if (doc.contains("code_set")) zjhost::detail::set_code_set(need_int(doc["code_set"], "code_set"));
    if (doc.contains("fem_legacy_data"))
      zjhost::fem::set_legacy_data(part_, need_unsigned(doc["fem_legacy_data"], "fem_legacy_data"));
    if (doc.contains("gfem_data")) {
      if (!doc["gfem_data"].is_boolean()) fail("gfem_data", "expected true or false");
      zjhost::fem::set_gfem_data(part_, doc["gfem_data"].get<bool>());
    }
    if (doc.contains("annotation_settings")) {
      const json& s = doc["annotation_settings"];
      if (!s.is_object()) fail("annotation_settings", "expected an object of numbers by name");
      auto& settings = zjhost::annot::settings(part_);
      for (auto it = s.begin(); it != s.end(); ++it) {
        // Setting names are not checked against a list, so a new setting needs no change here; the
        // value has to be a number, and an integer is stored as a double.
        if (!it.value().is_number()) fail("annotation_settings", "setting " + printable(it.key()) + " is no number");
        settings[it.key()] = it.value().get<double>();
      }
    }
    if (doc.contains("attribute_definitions"))
      zjhost::annot::set_attribute_definitions(part_, text_pairs(doc["attribute_definitions"], "attribute_definitions"));
    if (doc.contains("save_history")) {
      const json& h = doc["save_history"];
      if (!h.is_array()) fail("save_history", "expected a list of texts");
      std::vector<std::string> texts;
      for (const auto& s : h) texts.push_back(need_text(s, "save_history", "expected a list of texts"));
      zjhost::set_save_history(part_, std::move(texts));
    }

    // A list the text leaves out is read as an empty one. `empty` is a named local because `ents`
    // and `objs` are references that are used to the end of run().
    const json empty = json::array();
    const json& ents = doc.contains("entities") ? doc["entities"] : empty;
    const json& objs = doc.contains("objects") ? doc["objects"] : empty;
    if (!ents.is_array()) fail("entities", "expected a list");
    if (!objs.is_array()) fail("objects", "expected a list");

    // Entities are created in the record manager's own part for this part, whose tag is not part_.
    tag_t rm_part = zjhost::rm_part_of(part_);
    // First pass: make every entity and object so that links can name any of them.
    for (std::size_t i = 0; i < ents.size(); ++i) {
      // Places count from 1, as Builder counts them, so both stages of reading name the same
      // entity alike.
      std::string where = "entity " + std::to_string(i + 1);
      const json& e = ents[i];
      only(e, {"id", "type", "subtype", "state", "sleeping", "annotation", "name", "class", "attributes", "cam", "display",
               "part_attributes", "entity_attributes", "members", "material_links", "texture_links", "blocks",
               "app_data", "cam_attributes", "cam_status", "old_geometry", "kernel", "kernel_face", "body_face", "records"},
           where, zjhost::saved::Scope::item);
      int id = need_int(need(e, "id", where), where + " id");
      int type = need_int(need(e, "type", where), where + " type");
      if (type < 1 || type > 255) fail(where, "record type outside 1..255");
      int subtype = e.contains("subtype") ? need_int(e["subtype"], where + " subtype") : 0;
      int state = e.contains("state") ? need_int(e["state"], where + " state") : RM_STATE_ALIVE;
      if (state != RM_STATE_ALIVE && state != RM_STATE_CONDEMNED) fail(where, "state must be 3 or 2");
      // With a class the object is created first and then made an entity of the given type;
      // without one the record manager creates the entity, which then gets the class mapped to its
      // type and subtype.
      if (e.contains("class")) {
        if (!e["class"].is_string()) fail(where, "class must be a text");
        Orv::OM::ClassId cid = zjhost::class_id(e["class"].get<std::string>());
        if (cid == 0) fail(where, "unknown class " + quoted(e["class"].get<std::string>()));
        Orv::OM::Object* obj = OM_create_object(cid);
        if (obj == nullptr) fail(where, "the object could not be created");
        // Claimed as soon as the object exists, so that an error while it is attached still finds
        // it in `made_`.
        claim(id, obj->GetTag(), where);
        zjhost::rm::attach_entity(obj->GetTag(), rm_part, type, subtype);
        if (state != RM_STATE_ALIVE) zjhost::rm::set_state(obj->GetTag(), state);
      } else {
        const tag_t t = zjhost::rm::create_entity(rm_part, type, subtype, state);
        zjhost::rm::give_mapped_class(t, type, subtype);
        claim(id, t, where);
      }
    }
    for (std::size_t i = 0; i < objs.size(); ++i) {
      std::string where = "object " + std::to_string(i + 1);
      const json& o = objs[i];
      only(o, {"id", "class", "stub", "name", "attributes", "cam", "knowledge", "of_part", "feature_records", "fields"},
           where, zjhost::saved::Scope::item);
      // Objects and entities share one range of ids: claim() refuses an object whose id an entity
      // has taken, since a link names its target by id alone.
      int id = need_int(need(o, "id", where), where + " id");
      const json& cls = need(o, "class", where);
      if (!cls.is_string()) fail(where, "class must be a text");
      Orv::OM::ClassId cid = zjhost::class_id(cls.get<std::string>());
      if (cid == 0) fail(where, "unknown class " + quoted(cls.get<std::string>()));
      tag_t t = NULL_TAG;
      if (o.contains("stub")) {
        t = zjhost::make_stub(need_text(o["stub"], where, "stub must be a file name"), cid);
      } else {
        Orv::OM::Object* obj = OM_create_object(cid);
        if (obj == nullptr) fail(where, "the object could not be created");
        t = obj->GetTag();
      }
      claim(id, t, where);
    }
    // Second pass: names, records, attributes.
    for (std::size_t i = 0; i < ents.size(); ++i) entity_body(ents[i], "entity " + std::to_string(i + 1));
    // Waits for all entities because a solid face may come before the solid whose body it names.
    stand_for_body_faces();
    for (std::size_t i = 0; i < objs.size(); ++i) object_body(objs[i], "object " + std::to_string(i + 1));
    // Comes after the object bodies, since it reads the links' instance, frec and next attributes,
    // which object_body has just set.
    knowledge_links(objs);
    if (doc.contains("cam_setup")) {
      // dynamic_cast of a null pointer gives null, so a link that leads to no object is refused by
      // the same test as one to an object of another class.
      auto* setup = dynamic_cast<Orv::SETUP*>(zjhost::object_of_tag(resolve(doc["cam_setup"], "cam_setup")));
      if (setup == nullptr) fail("cam_setup", "expected a link to a setup");
      zjhost::cam::set_current_setup(part_, setup);
    }

    // Last, what the families keep beside the part, once every entity and object holds
    // its records and attributes.
    for (std::size_t i = 0; i < ents.size(); ++i) saved_members(ents[i], "entity " + std::to_string(i + 1));
    for (std::size_t i = 0; i < objs.size(); ++i) saved_members(objs[i], "object " + std::to_string(i + 1));
    saved_members(doc, "part");

    // The knowledge model and the attribute entity are handed over after the families' members,
    // when nothing of the text is left to read.
    keep_part_data();
    auto& ids = read_ids()[part_];
    // Turns the map round: `tags_` finds a tag by its id, this one finds the id by the tag, so
    // that a snapshot can show the ids the text used.
    for (const auto& [id, t] : tags_) ids[t] = id;
    // `revins` and the work part belong to the host and not to this part. They are set after the
    // whole text has been read, so a text refused on the way leaves them as they were.
    revins = rev;
    CONTEXT_set_work_part(part_);
    zjhost::load_length_unit(part_);
    zjhost::loader::part_read(part_);
    return part_;
  }

  // Takes back what run() made: kernel bodies first, then entities and objects from the last made
  // to the first, then the part. It also works when run() failed early, as the lists are then
  // empty and part_ is null.
  void discard() {
    for (int body : bodies_) zjhost::kernel::discard_body(body);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      // The tag is looked up afresh and one that is already gone is passed over. The entity test
      // comes first, because an entity made with a class is an object as well and has to go as an
      // entity.
      if (zjhost::rm::find_entity(*it) != nullptr)
        zjhost::rm::delete_entity(*it);
      else if (zjhost::object_of_tag(*it) != nullptr)
        zjhost::destroy_object(*it);
    }
    if (part_ != NULL_TAG && zjhost::find_part(part_) != nullptr) zjhost::destroy_object(part_);
  }

 private:
  // Noted in `made_` before the id is checked, so that an item with a bad or repeated id is
  // discarded too.
  void claim(int id, tag_t t, const std::string& where) {
    made_.push_back(t);
    if (id <= 0) fail(where, "ids start at 1");
    if (!tags_.emplace(id, t).second) fail(where, "id " + std::to_string(id) + " used twice");
  }

  // The id a tag was read with (0 when the text holds none).
  int id_of(tag_t t) const {
    // `tags_` is ordered by id, so finding an id by its tag means looking through it. This serves
    // an error message in knowledge_links, where the cost does not matter.
    for (const auto& [id, tag] : tags_)
      if (tag == t) return id;
    return 0;
  }

  // Turns a written link into a host tag: {"tag": 7} gives the tag of the item with id 7, {"tag":
  // 0} gives NULL_TAG, and {"tag": null} gives a tag the part does not use. It needs `tags_`
  // complete, so it is called from the second pass on.
  tag_t resolve(const json& ref, const std::string& where) const {
    if (!ref.is_object() || !ref.contains("tag")) fail(where, "expected {\"tag\": id}");
    const json& id = ref["tag"];
    // A link to something outside the part (written null) stays a link to nothing the
    // part holds, so that the part is written out the same again.
    if (id.is_null()) return zjhost::unused_tag();
    int n = need_int(id, where);
    if (n == 0) return NULL_TAG;
    // A negative id is refused here too: claim() lets no id below 1 into the map.
    auto it = tags_.find(n);
    if (it == tags_.end()) fail(where, "link to id " + std::to_string(n) + ", which is not in the part");
    return it->second;
  }

  // The kind of the JSON value chooses the kind of the element, so 5 makes an integer and 5.0 a
  // real. Texts are tested before objects because {"bytes": ...} is an object as well and would
  // otherwise be read as a link.
  zjhost::rm::Element element(const json& v, const std::string& where) const {
    using zjhost::rm::Element;
    if (v.is_null()) return Element();
    if (v.is_number_integer()) return Element::Int(need_int(v, where));
    if (v.is_number_float()) return Element::Real(v.get<double>());
    if (is_text(v)) return Element::Chars(need_text(v, where));
    if (v.is_object()) return Element::Tag(resolve(v, where));
    fail(where, "an element is an integer, a real, a text, a link or null");
  }

  // Runs of bytes of the entity's images of CAM parameter, post and tool blocks.
  static void parameter_blocks(tag_t t, const json& blocks, const std::string& where) {
    // Lays the runs over the block's existing image, and bytes no run covers keep their value. The
    // run [4, "0aff"] sets byte 4 to 10 and byte 5 to 255; where runs overlap, the later one wins.
    if (!blocks.is_object()) fail(where, "blocks must be an object");
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
      zjhost::GlobalBlock* image = zjhost::cam::entity_block(t, it.key());
      if (image == nullptr) fail(where, "unknown block " + quoted(it.key()));
      if (!it.value().is_array()) fail(where, "the runs of a block must be a list");
      for (const auto& run : it.value()) {
        if (!run.is_array() || run.size() != 2 || !run[1].is_string())
          fail(where, "a block run is [offset, \"<hex>\"]");
        int offset = need_int(run[0], where + " block offset");
        const std::string& hex = run[1].get_ref<const std::string&>();
        // The offset's sign is tested first, as a negative one would become a huge number in the
        // cast. The end may equal the image's size: in a block of 16 bytes, two bytes at offset 14
        // still fit.
        if (offset < 0 || hex.size() % 2 != 0 ||
            static_cast<std::size_t>(offset) + hex.size() / 2 > image->size())
          fail(where, "a run outside the block " + quoted(it.key()));
        for (std::size_t k = 0; k < hex.size() / 2; ++k) {
          int hi = hex_digit(hex[2 * k]), lo = hex_digit(hex[2 * k + 1]);
          if (hi < 0 || lo < 0) fail(where, "a block run holds hex digits only");
          image->data()[static_cast<std::size_t>(offset) + k] = static_cast<unsigned char>(hi * 16 + lo);
        }
      }
    }
  }

  // The CAM application data of an item: [kind, values], each kind with the count of
  // values its writer gives, tags as links.
  void app_data(tag_t t, const json& list, const std::string& where) const {
    if (!list.is_array()) fail(where, "app_data must be a list of [kind, values]");
    // Gathered whole and handed over in one call at the end, so the item's data are not set from a
    // list that fails halfway.
    std::vector<zjhost::cam::AppDatum> data;
    for (const json& d : list) {
      if (!d.is_array() || d.size() != 2 || !d[1].is_array()) fail(where, "app data is [kind, values]");
      const std::string kind = need_text(d[0], where, "an app data kind is a text");
      // The kind and the count are checked together, before the values are read, as the kind also
      // decides which places hold tags.
      if (!zjhost::cam::app_datum_fits(kind, d[1].size()))
        fail(where, "app data " + quoted(kind) + " of " + std::to_string(d[1].size()) +
                        " values is none the host writes");
      zjhost::cam::AppDatum datum{kind, {}};
      for (std::size_t i = 0; i < d[1].size(); ++i) {
        const json& v = d[1][i];
        // Tags travel in the same list of doubles as the numbers; the kind and the place tell them
        // apart, so the order of the values must be kept.
        if (zjhost::cam::app_value_is_tag(datum.kind, i)) {
          datum.values.push_back(static_cast<double>(resolve(v, where)));
        } else {
          if (!v.is_number() || !std::isfinite(v.get<double>())) fail(where, "app data values are finite numbers");
          datum.values.push_back(v.get<double>());
        }
      }
      data.push_back(std::move(datum));
    }
    zjhost::cam::set_app_data(t, std::move(data));
  }

  // A CAM object's values, tree links and operation data (its "items" are shown only).
  void cam_object(tag_t t, const json& c, const std::string& where) {
    // Serves entities and objects alike. The members are written straight into the CAM object, so
    // it has to exist already, which the first pass sees to.
    auto* p = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(t));
    if (p == nullptr) fail(where, "cam data on what is no CAM object");
    if (!c.is_object()) fail(where, "cam must be an object");
    only(c, {"values", "parent", "groups", "members", "supplier", "status", "type_code", "tool", "path", "accept", "items"},
         where + " cam");
    // A link that is not written counts as NULL_TAG, so parent, supplier, tool and path are
    // assigned in any case, while status, type_code and accept keep what the object had when they
    // are missing.
    auto link = [&](const char* key) { return c.contains(key) ? resolve(c[key], where + " " + key) : NULL_TAG; };
    if (c.contains("values")) {
      if (!c["values"].is_array()) fail(where, "cam values must be a list");
      for (const json& e : c["values"]) {
        if (!e.is_object() || !e.contains("index") || !e.contains("kind") || !e.contains("value"))
          fail(where, "a cam value is {\"index\", \"kind\", \"value\"}");
        only(e, {"index", "kind", "value", "unit"}, where + " cam value");
        Orv::ParamValue v;
        // The kind is settled before the value is looked at, since it decides which field of `v`
        // is filled: text for a text, and for a list the ints, tags or reals. The value of a
        // single integer is a list too: kind Int with [3] gives ints {3}.
        if (!e["kind"].is_string() || !zjhost::cam::kind_of_name(e["kind"].get<std::string>(), &v.kind))
          fail(where, "unknown cam value kind");
        const json& value = e["value"];
        if (v.kind == Orv::ParamKind::Text) {
          v.text = need_text(value, where, "a text value is a text");
        } else {
          if (!value.is_array()) fail(where, "a cam value is a list");
          for (const json& x : value) {
            switch (v.kind) {
              case Orv::ParamKind::Int: case Orv::ParamKind::Logical: case Orv::ParamKind::IntList:
                v.ints.push_back(need_int(x, where));
                break;
              case Orv::ParamKind::Tag: case Orv::ParamKind::Object: case Orv::ParamKind::TagList:
                v.tags.push_back(resolve(x, where));
                break;
              // All kinds not named above are read as reals; a new kind that holds integers or
              // links needs a case of its own.
              default:
                if (!x.is_number()) fail(where, "a real value is a number");
                v.reals.push_back(x.get<double>());
            }
          }
        }
        if (e.contains("unit")) v.unit = need_int(e["unit"], where + " unit");
        zjhost::cam::put_value(p, need_int(e["index"], where + " index"), std::move(v));
      }
    }
    p->parent_ = link("parent");
    if (c.contains("groups")) {
      if (!c["groups"].is_array()) fail(where, "cam groups must be a list");
      for (const json& g : c["groups"]) {
        if (!g.is_array() || g.size() != 2) fail(where, "a cam group is [kind, link]");
        // A kind given twice keeps the link given last.
        p->groups_[need_int(g[0], where)] = resolve(g[1], where);
      }
    }
    if (c.contains("members")) {
      if (!c["members"].is_array()) fail(where, "cam members must be a list of links");
      for (const json& m : c["members"]) p->members_.push_back(resolve(m, where + " member"));
    }
    p->supplier_ = link("supplier");
    p->tool_ = link("tool");
    p->path_ = link("path");
    if (c.contains("status")) p->status_ = need_int(c["status"], where + " status");
    if (c.contains("type_code")) p->type_code_ = need_int(c["type_code"], where + " type_code");
    if (c.contains("accept")) {
      if (!c["accept"].is_boolean()) fail(where, "accept must be true or false");
      p->accept_ = c["accept"].get<bool>() ? 1 : 0;
    }
  }

  // Fills one entity made in the first pass. The members are read in a fixed order, whatever their
  // order in the text, with the records last.
  void entity_body(const json& e, const std::string& where) {
    tag_t t = tags_.at(e["id"].get<int>());
    if (e.contains("name")) {
      Orv::OM::UserObjectName::Set(t, need_text(e["name"], where, "name must be a text"));
    }
    if (e.contains("attributes")) set_attributes(t, e["attributes"], where);
    for (const char* key : {"material_links", "texture_links"}) {
      if (!e.contains(key)) continue;
      if (!e[key].is_array()) fail(where, std::string(key) + " must be a list of links");
      const bool material = std::string(key) == "material_links";
      for (const json& l : e[key]) {
        const tag_t m = resolve(l, where + " " + key);
        const Orv::OM::ClassId cls = zjhost::class_of_tag(m);
        // Class 0 covers a link to no object, so a null link is refused along with one to an
        // object of the wrong class. The check comes before the host is asked to make the link.
        if (cls == 0 || !OM_IsSubClass(cls, material ? Orv::Display::MaterialClassId : Orv::Display::TextureClassId))
          fail(where, std::string(key) + " must link to " + (material ? "materials" : "textures"));
        if (material)
          ES_link_material(t, m);
        else
          ES_link_texture(t, m);
      }
    }
    if (e.contains("part_attributes")) {
      if (!e["part_attributes"].is_boolean()) fail(where, "part_attributes must be true or false");
      // false is accepted and means the same as leaving the member out.
      if (e["part_attributes"].get<bool>()) {
        if (zjhost::rm::find_entity(t)->type() != PART_ATTRIBUTE_ENTITY_TYPE)
          fail(where, "the part's attributes are held by an entity of type " +
                          std::to_string(PART_ATTRIBUTE_ENTITY_TYPE));
        // The entity is only remembered here; keep_part_data gives it to the part at the end. The
        // test makes a second entity that claims the role an error.
        if (attribute_entity_ != NULL_TAG) fail(where, "the part has an attribute entity already");
        attribute_entity_ = t;
      }
    }
    if (e.contains("entity_attributes")) {
      const json& list = e["entity_attributes"];
      if (!list.is_array()) fail(where, "entity_attributes must be a list");
      for (const json& a : list) {
        if (!a.is_object() || !a.contains("title") || !a.contains("value"))
          fail(where, "an entity attribute is {\"title\": text, \"value\": integer, real or text}");
        only(a, {"title", "value"}, where + " entity attribute");
        // The title and the value are read whole before the host's title is made.
        const std::string chars = need_text(a["title"], where, "an attribute title is a text");
        const json& v = a["value"];
        // `value` will point at one of these locals, so they are declared outside the branches and
        // live until add_entity_attribute has returned.
        int type = 0, i = 0;
        double d = 0.0;
        std::string value_text;
        const void* value = nullptr;
        if (v.is_number_integer()) {
          type = ES_ATT_INTEGER;
          i = need_int(v, where);
          value = &i;
        } else if (v.is_number_float()) {
          type = ES_ATT_REAL;
          d = v.get<double>();
          value = &d;
        } else if (is_text(v)) {
          type = ES_ATT_STRING;
          value_text = need_text(v, where);
          value = value_text.c_str();
        } else {
          fail(where, "an attribute value is an integer, a real or a text");
        }
        add_entity_attribute(t, chars, type, value);
      }
    }
    if (e.contains("members")) {
      const json& list = e["members"];
      if (!list.is_array()) fail(where, "members must be a list of links");
      for (const json& m : list) GROUP_add_member_without_refresh(t, resolve(m, where + " member"));
    }
    if (e.contains("sleeping")) {
      if (!e["sleeping"].is_boolean()) fail(where, "sleeping must be true or false");
      RM_set_sleep_state(t, e["sleeping"].get<bool>());
    }
    if (e.contains("annotation")) read_annotation_state(t, e["annotation"], where + " annotation");
    if (e.contains("display")) {
      const json& d = e["display"];
      if (!d.is_array() || d.size() != RM_DISPLAY_WORDS) fail(where, "display must hold 27 integers");
      // The host counts display words from 1 and takes its arguments by address, hence the int
      // counter and the w - 1 for the list's place.
      for (int w = 1; w <= RM_DISPLAY_WORDS; ++w) {
        int value = need_int(d[static_cast<std::size_t>(w - 1)], where + " display");
        rmwdsp(&t, &w, &value);
      }
    }
    if (e.contains("blocks")) parameter_blocks(t, e["blocks"], where);
    if (e.contains("app_data")) app_data(t, e["app_data"], where + " app_data");
    if (e.contains("cam_attributes")) {
      const json& list = e["cam_attributes"];
      if (!list.is_array()) fail(where, "cam_attributes must be a list of integers");
      for (const json& n : list) CAM_add_attr(t, need_int(n, where + " cam_attributes"));
    }
    if (e.contains("cam_status")) {
      const json& w = e["cam_status"];
      // A negative number is not unsigned to the parser, so it is refused together with those
      // above 32 bits, and the cast below loses nothing.
      if (!w.is_number_unsigned() || w.get<std::uint64_t>() > 0xffffffffu)
        fail(where, "cam_status is a 32-bit word");
      const auto word = static_cast<std::uint32_t>(w.get<std::uint64_t>());
      // The host takes the status bit by bit, by number: the word 5 leads to two calls, for bit 0
      // and bit 2. A word of 0 leads to none.
      for (int bit = 0; bit < 32; ++bit)
        if ((word >> bit & 1u) != 0) umi178(&t, &bit);
    }
    if (e.contains("old_geometry")) old_geometry(t, e["old_geometry"], where + " old geometry");
    if (e.contains("kernel")) kernel_body(t, e["kernel"], where + " kernel");
    if (e.contains("kernel_face")) kernel_face(t, e["kernel_face"], where + " kernel_face");
    // Only checked and noted here; the face is looked up in stand_for_body_faces, when the solid
    // has its body.
    if (e.contains("body_face")) body_face(t, e["body_face"], where + " body_face");
    if (e.contains("cam")) cam_object(t, e["cam"], where);
    // Returns early when there are no records, so a new member of an entity has to be read above
    // this line or it would be missed for entities without records.
    if (!e.contains("records")) return;
    const json& codes = e["records"];
    if (!codes.is_array()) fail(where, "records must be a list");
    for (const auto& c : codes) {
      only(c, {"code", "records"}, where + " records");
      int code = parse_code(need(c, "code", where), where + " code");
      const json& recs = need(c, "records", where);
      if (!recs.is_array()) fail(where, "records of a code must be a list");
      for (const auto& r : recs) {
        zjhost::rm::Record rec;
        // A record is written as a plain list of elements, or as an object when it has a partner
        // code or a complex record. `els` points at the elements in either form, so the code below
        // needs one path.
        const json* els = &r;
        const json* cplx = nullptr;
        if (r.is_object()) {
          only(r, {"partner", "complex", "elements"}, where + " record");
          if (r.contains("partner")) rec.partner = parse_code(r["partner"], where + " partner");
          if (r.contains("complex")) cplx = &r["complex"];
          els = &need(r, "elements", where);
        }
        if (!els->is_array()) fail(where, "a record is a list of elements");
        for (const auto& v : *els) rec.elements.push_back(element(v, where));
        // The record is added before its complex part is read, since the complex record is asked
        // for by the index this call returns.
        int index = zjhost::rm::add_record(t, code, std::move(rec), /*back_references=*/false);
        if (cplx != nullptr) complex(*cplx, t, code, index, where + " complex record");
      }
    }
  }

  // Finite reals, exactly `n` of them.
  static void reals(const json& j, std::size_t n, double* out, const std::string& where) {
    // The count is checked first, because `out` is a plain array with room for `n` values.
    if (!j.is_array() || j.size() != n) fail(where, "expected a list of " + std::to_string(n) + " reals");
    for (std::size_t i = 0; i < n; ++i) out[i] = need_real(j[i], where);
  }

  // What the V16 annotation model keeps of an entity beside its records.
  static void read_annotation_state(tag_t t, const json& a, const std::string& where) {
    if (!a.is_object()) fail(where, "expected an object");
    only(a, {"converted_v16", "datum_identifier", "retained", "text_above_leader", "own", "user_attributes"}, where);
    zjhost::annot::V16EntityState state;
    // A flag left out is false; one of another kind than true or false is an error and does not
    // count as false.
    auto flag = [&](const char* name) {
      if (!a.contains(name)) return false;
      if (!a[name].is_boolean()) fail(where, std::string(name) + " must be true or false");
      return a[name].get<bool>();
    };
    state.converted_v16 = flag("converted_v16");
    state.datum_identifier = flag("datum_identifier");
    state.retained = flag("retained");
    if (a.contains("text_above_leader")) state.text_above_leader = need_int(a["text_above_leader"], where);
    if (a.contains("own")) {
      const json& own = a["own"];
      if (!own.is_object()) fail(where, "own must be an object of numbers by setter");
      for (auto it = own.begin(); it != own.end(); ++it) {
        if (!it.value().is_number()) fail(where, "setter " + printable(it.key()) + " holds no number");
        state.own[it.key()] = it.value().get<double>();
      }
    }
    if (a.contains("user_attributes")) state.user_attributes = text_pairs(a["user_attributes"], where);
    zjhost::annot::set_v16_entity_state(t, state);
  }

  static void only(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
    // This also vouches for the kind: once the call has returned, `j` is an object, and callers go
    // on to use contains() on it without a test of their own.
    if (!j.is_object()) fail(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
        fail(where, "unknown member " + quoted(it.key()));
  }
  // The same for an entity, object or the part, whose members also include those the
  // families keep beside the part.
  static void only(const json& j, std::initializer_list<const char*> keys, const std::string& where,
                   zjhost::saved::Scope scope) {
    if (!j.is_object()) fail(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) &&
          zjhost::saved::find_member(scope, it.key()) == nullptr)
        fail(where, "unknown member " + quoted(it.key()));
  }

  // The links and texts of the members families keep beside the part, read as this
  // reader reads its own, errors named by the member's place.
  class Codec final : public zjhost::saved::Codec {
   public:
    // Borrows the Reader, whose `tags_` it needs for links, and is made afresh for each member so
    // that errors carry that member's place.
    Codec(const Reader& r, std::string where) : r_(r), where_(std::move(where)) {}
    // The interface serves writing as well. The two writing calls throw BadValue, which
    // saved_members turns into an error that names the member.
    json link(tag_t) const override { throw zjhost::saved::BadValue("the reader writes no links"); }
    tag_t tag(const json& link) const override { return r_.resolve(link, where_); }
    json text(const std::string&) const override { throw zjhost::saved::BadValue("the reader writes no texts"); }
    std::string text(const json& j) const override { return need_text(j, where_); }

   private:
    const Reader& r_;
    std::string where_;
  };

  // Gives the entity, object or part of `j` what the families keep beside the part.
  void saved_members(const json& j, const std::string& where) const {
    // The place doubles as the choice of scope: run() passes "part" for the document itself, and
    // "entity N" or "object N" for an item, whose tag is then found by its id.
    const bool part = where == "part";
    const zjhost::saved::Scope scope = part ? zjhost::saved::Scope::part : zjhost::saved::Scope::item;
    const tag_t t = part ? part_ : tags_.at(j["id"].get<int>());
    for (const zjhost::saved::Member& m : zjhost::saved::members(scope)) {
      if (!j.contains(m.name)) continue;
      const std::string at = where + " " + m.name;
      try {
        m.read(t, j.at(m.name), Codec(*this, at));
      } catch (const zjhost::saved::BadValue& e) {
        fail(at, e.what());
      }
    }
  }

  // Members left out keep the defaults of SurfaceShape; the class alone must be given. A profile
  // is accepted here and read by kernel_face_over_box, as it becomes a curve of its own.
  static zjhost::kernel::SurfaceShape surface_shape(const json& j, const std::string& where) {
    only(j, {"class", "origin", "x", "y", "radius", "half_angle", "range", "bounds", "reversed", "profile"}, where);
    zjhost::kernel::SurfaceShape s;
    s.class_token = need_int(need(j, "class", where), where + " class");
    if (s.class_token != KI_CLASS_PLANE && s.class_token != KI_CLASS_CYLINDER && s.class_token != KI_CLASS_CONE &&
        s.class_token != KI_CLASS_SPHERE && s.class_token != KI_CLASS_EXTRUDED && s.class_token != KI_CLASS_REVOLVED &&
        s.class_token != KI_CLASS_BSURFACE)
      fail(where, "a surface class is 4001, 4002, 4003, 4004, 4007, 4010 or 4011");
    if (j.contains("profile") && s.class_token != KI_CLASS_EXTRUDED && s.class_token != KI_CLASS_REVOLVED)
      fail(where, "a profile belongs to an extruded surface (4007) or a surface of revolution (4010)");
    if (j.contains("origin")) reals(j["origin"], 3, s.origin, where + " origin");
    if (j.contains("x")) reals(j["x"], 3, s.x, where + " x");
    if (j.contains("y")) reals(j["y"], 3, s.y, where + " y");
    // A single number is wrapped into a list of one, so that reals() checks it like the others: a
    // radius of 2.5 is read from [2.5].
    if (j.contains("radius")) reals(json::array({j["radius"]}), 1, &s.radius, where + " radius");
    if (j.contains("half_angle")) reals(json::array({j["half_angle"]}), 1, &s.half_angle, where + " half_angle");
    if (j.contains("range")) reals(j["range"], 4, s.range, where + " range");
    if (j.contains("bounds")) {
      const json& b = j["bounds"];
      if (!b.is_array() || b.size() != 4) fail(where, "bounds are four bound kinds");
      for (std::size_t i = 0; i < 4; ++i) s.bounds[i] = need_int(b[i], where + " bounds");
    }
    if (j.contains("reversed")) {
      if (!j["reversed"].is_boolean()) fail(where, "reversed must be true or false");
      s.reversed = j["reversed"].get<bool>() ? 1 : 0;
    }
    return s;
  }

  // The profile curve of an extruded surface or a surface of revolution.
  static zjhost::kernel::CurveShape profile_shape(const json& j, const std::string& where) {
    only(j, {"class", "point", "axis", "x", "major", "minor"}, where);
    zjhost::kernel::CurveShape c;
    // The class must be given; the remaining members are optional and keep the defaults of
    // CurveShape.
    c.class_token = need_int(need(j, "class", where), where + " class");
    if (c.class_token != KI_CLASS_LINE && c.class_token != KI_CLASS_CIRCLE && c.class_token != KI_CLASS_ELLIPSE &&
        c.class_token != kGeneralCurve)
      fail(where, "a profile's class is 3001, 3002, 3003 or 3005");
    if (j.contains("point")) reals(j["point"], 3, c.point, where + " point");
    if (j.contains("axis")) reals(j["axis"], 3, c.axis, where + " axis");
    if (j.contains("x")) reals(j["x"], 3, c.x, where + " x");
    if (j.contains("major")) reals(json::array({j["major"]}), 1, &c.major, where + " major");
    if (j.contains("minor")) reals(json::array({j["minor"]}), 1, &c.minor, where + " minor");
    return c;
  }

  // Old geometry of a V9 entity (see the writer); the old entity data first, as they
  // give an arc its evaluator data.
  void old_geometry(tag_t t, const json& g, const std::string& where) const {
    // The members are independent and any of them may be missing. Each structure is filled
    // completely from its member before it is handed to the host, so a bad value does not leave
    // one half set.
    only(g, {"entity", "analytic", "conic", "old_curve", "old_surface", "data"}, where);
    auto one = [&](const json& j, const std::string& at) {
      double v = 0.0;
      reals(json::array({j}), 1, &v, at);
      return v;
    };
    // Keeps the order and the length of the list; a null link takes its place in it as NULL_TAG.
    auto links = [&](const json& j, const std::string& at) {
      if (!j.is_array()) fail(at, "expected a list of links");
      std::vector<tag_t> out;
      for (const json& x : j) out.push_back(resolve(x, at));
      return out;
    };
    if (g.contains("entity")) {
      const json& e = g["entity"];
      const std::string at = where + " entity";
      only(e, {"box", "arc", "limits", "periods", "stored_box", "range", "vector", "periodic", "untrimmed", "sense",
               "offset", "defining", "next", "curve", "second_curve", "u_curves", "v_curves", "loops"},
           at);
      zjhost::geo::OldEntity o;
      if (e.contains("box")) reals(e["box"], 4, o.box, at + " box");
      if (e.contains("arc")) reals(e["arc"], 4, o.arc, at + " arc");
      if (e.contains("limits")) reals(e["limits"], 2, o.limits, at + " limits");
      if (e.contains("periods")) reals(e["periods"], 2, o.periods, at + " periods");
      if (e.contains("stored_box")) reals(e["stored_box"], 4, o.stored_box, at + " stored_box");
      if (e.contains("range")) reals(e["range"], 2, o.range, at + " range");
      if (e.contains("vector")) reals(e["vector"], 3, o.vector, at + " vector");
      if (e.contains("periodic")) {
        const json& p = e["periodic"];
        if (!p.is_array() || p.size() != 2) fail(at, "periodic holds two flags");
        for (std::size_t i = 0; i < 2; ++i) o.periodic[i] = need_int(p[i], at + " periodic");
      }
      if (e.contains("untrimmed")) o.untrimmed = need_int(e["untrimmed"], at + " untrimmed");
      if (e.contains("sense")) o.sense = need_int(e["sense"], at + " sense");
      if (e.contains("offset")) o.offset = one(e["offset"], at + " offset");
      if (e.contains("defining")) o.defining = links(e["defining"], at + " defining");
      if (e.contains("next")) o.next = resolve(e["next"], at + " next");
      if (e.contains("curve")) o.curve = resolve(e["curve"], at + " curve");
      if (e.contains("second_curve")) o.second_curve = resolve(e["second_curve"], at + " second_curve");
      if (e.contains("u_curves")) o.u_curves = links(e["u_curves"], at + " u_curves");
      if (e.contains("v_curves")) o.v_curves = links(e["v_curves"], at + " v_curves");
      if (e.contains("loops")) {
        const json& loops = e["loops"];
        if (!loops.is_array()) fail(at, "loops must be a list");
        for (const json& l : loops) {
          if (!l.is_array() || l.size() != 2) fail(at, "a loop is its kind and its first edge");
          o.loops.emplace_back(need_int(l[0], at + " loop kind"), resolve(l[1], at + " loop edge"));
        }
      }
      zjhost::geo::set_old_entity(t, o);
    }
    if (g.contains("analytic")) {
      const json& a = g["analytic"];
      const std::string at = where + " analytic";
      only(a, {"orientation", "value", "axis", "point", "angle", "matrix"}, at);
      zjhost::geo::AnalyticSurface d;
      if (a.contains("orientation")) d.orientation = need_int(a["orientation"], at + " orientation");
      if (a.contains("value")) d.value = one(a["value"], at + " value");
      if (a.contains("axis")) reals(a["axis"], 3, d.axis, at + " axis");
      if (a.contains("point")) reals(a["point"], 3, d.point, at + " point");
      if (a.contains("angle")) d.angle = one(a["angle"], at + " angle");
      if (a.contains("matrix")) reals(a["matrix"], 9, d.matrix, at + " matrix");
      zjhost::geo::set_analytic_surface(t, d);
    }
    if (g.contains("conic")) {
      const json& c = g["conic"];
      const std::string at = where + " conic";
      only(c, {"kind", "closed", "start", "end", "centre", "x", "y", "along", "across"}, at);
      zjhost::evc::Conic d;
      if (c.contains("kind")) d.kind = need_int(c["kind"], at + " kind");
      // Tested whether or not "kind" was written, so the default of a conic without one has to
      // pass as well.
      if (d.kind != EVC_CURVE_ARC && d.kind != EVC_CURVE_ELLIPSE) fail(at, "a conic is an arc (3) or an ellipse (4)");
      if (c.contains("closed")) {
        if (!c["closed"].is_boolean()) fail(at, "closed must be true or false");
        d.closed = c["closed"].get<bool>();
      }
      if (c.contains("start")) d.start = one(c["start"], at + " start");
      if (c.contains("end")) d.end = one(c["end"], at + " end");
      if (c.contains("centre")) reals(c["centre"], 3, d.centre, at + " centre");
      if (c.contains("x")) reals(c["x"], 3, d.x, at + " x");
      if (c.contains("y")) reals(c["y"], 3, d.y, at + " y");
      if (c.contains("along")) d.along = one(c["along"], at + " along");
      if (c.contains("across")) d.across = one(c["across"], at + " across");
      zjhost::evc::set_conic(t, d);
    }
    if (g.contains("old_curve")) old_curve(t, g["old_curve"], where + " old_curve");
    if (g.contains("old_surface")) old_surface(t, g["old_surface"], where + " old_surface");
    if (g.contains("data")) {
      const json& v = g["data"];
      if (!v.is_array() || v.size() > static_cast<std::size_t>(EU42_REALS))
        fail(where + " data", "evaluator data are at most 16 reals");
      std::vector<double> data(v.size());
      // An empty list is allowed and sets empty data, which is not the same as leaving "data" out,
      // where nothing is set.
      if (!data.empty()) reals(v, data.size(), data.data(), where + " data");
      zjhost::ev::set_old_data(t, std::move(data));
    }
  }

  // A boundary curve's old curve data (see the writer): a B-curve's homogeneous poles
  // come four reals each, and its knots number the poles plus the order.
  static void old_curve(tag_t t, const json& c, const std::string& where) {
    only(c, {"p0", "p1", "centre", "x", "y", "a", "b", "range", "order", "knots", "poles"}, where);
    zjhost::evc::OldCurve d;
    if (c.contains("p0")) reals(c["p0"], 3, d.p0, where + " p0");
    if (c.contains("p1")) reals(c["p1"], 3, d.p1, where + " p1");
    if (c.contains("centre")) reals(c["centre"], 3, d.centre, where + " centre");
    if (c.contains("x")) reals(c["x"], 3, d.x, where + " x");
    if (c.contains("y")) reals(c["y"], 3, d.y, where + " y");
    if (c.contains("a")) d.a = need_real(c["a"], where + " a");
    if (c.contains("b")) d.b = need_real(c["b"], where + " b");
    if (c.contains("range")) reals(c["range"], 2, d.range, where + " range");
    // Sizes the vector to the list and lets reals() fill it; a key left out leaves the vector
    // empty. Knots and poles are checked against each other after both have been read.
    auto list = [&](const char* key, std::vector<double>& out) {
      if (!c.contains(key)) return;
      const json& v = c[key];
      if (!v.is_array()) fail(where + " " + key, "expected a list of reals");
      out.resize(v.size());
      if (!out.empty()) reals(v, out.size(), out.data(), where + " " + key);
    };
    list("knots", d.knots);
    list("poles", d.poles);
    // The bound of 64 keeps the order from being negative, which the cast to an unsigned size
    // below relies on.
    if (c.contains("order")) d.order = static_cast<int>(need_integer(c["order"], where + " order", 0, 64));
    if (d.poles.size() % 4 != 0) fail(where, "poles come four reals each");
    // Knots number the poles plus the order: 16 reals are 4 poles, and with order 4 that asks for
    // 8 knots. A curve without poles and of order 0 has no knots.
    const std::size_t expected =
        d.poles.empty() && d.order == 0 ? 0 : d.poles.size() / 4 + static_cast<std::size_t>(d.order);
    if (d.knots.size() != expected) fail(where, "a B-curve has as many knots as poles and its order together");
    zjhost::evc::set_old_curve(t, d);
  }

  // A list of finite reals of any length.
  static std::vector<double> real_list(const json& j, const std::string& where) {
    if (!j.is_array()) fail(where, "expected a list of reals");
    std::vector<double> out(j.size());
    if (!out.empty()) reals(j, out.size(), out.data(), where);
    return out;
  }

  // An old face's evaluator record (see the writer): at most eight levels, each curve in
  // a slot of its own (0 to 2); B-curve data has as many knots as poles and its order
  // together, four reals a pole, and an old spline's elements come seven reals each.
  static void old_surface(tag_t t, const json& levels, const std::string& where) {
    // Levels are numbered by their place in the list, from 1, and their order is kept. They are
    // given to the face together, after the last has been checked.
    if (!levels.is_array() || levels.empty() || levels.size() > 8) fail(where, "expected one to eight levels");
    std::vector<zjhost::ev::OldSurfaceLevel> out;
    for (const json& l : levels) {
      const std::string at = where + " level " + std::to_string(out.size() + 1);
      if (!l.is_object()) fail(at, "expected an object");
      only(l, {"kind", "box", "closed", "rebuild", "curves"}, at);
      zjhost::ev::OldSurfaceLevel level;
      level.kind = need_int(need(l, "kind", at), at + " kind");
      if (l.contains("box")) reals(l["box"], 4, level.box, at + " box");
      if (l.contains("closed")) {
        const json& c = l["closed"];
        if (!c.is_array() || c.size() != 2) fail(at, "closed holds two flags");
        for (std::size_t i = 0; i < 2; ++i) level.closed[i] = need_int(c[i], at + " closed");
      }
      if (l.contains("rebuild")) level.rebuild = need_int(l["rebuild"], at + " rebuild");
      const json curves = l.contains("curves") ? l["curves"] : json::array();
      if (!curves.is_array()) fail(at, "curves must be a list");
      for (const json& entry : curves) {
        if (!entry.is_array() || entry.size() != 2) fail(at, "a curve is its slot and its data");
        const int slot = static_cast<int>(need_integer(entry[0], at + " curve slot", 0, 2));
        // Slots run from 0 to 2 and none comes twice, so this looks through three curves at most.
        for (const auto& taken : level.curves)
          if (taken.first == slot) fail(at, "slot " + std::to_string(slot) + " holds two curves");
        const json& c = entry[1];
        const std::string cat = at + " curve " + std::to_string(slot);
        if (!c.is_object()) fail(cat, "expected an object");
        only(c, {"kind", "point", "start", "scale", "polynomial", "order", "extend", "knots", "poles", "elements"}, cat);
        zjhost::ev::OldSurfaceCurve curve;
        curve.kind = need_int(need(c, "kind", cat), cat + " kind");
        if (c.contains("point")) reals(c["point"], 3, curve.point, cat + " point");
        if (c.contains("start")) curve.start = need_real(c["start"], cat + " start");
        if (c.contains("scale")) curve.scale = need_real(c["scale"], cat + " scale");
        if (c.contains("polynomial")) curve.polynomial = need_int(c["polynomial"], cat + " polynomial");
        if (c.contains("order")) curve.order = static_cast<int>(need_integer(c["order"], cat + " order", 0, 64));
        if (c.contains("extend")) curve.extend = need_int(c["extend"], cat + " extend");
        if (c.contains("knots")) curve.knots = real_list(c["knots"], cat + " knots");
        if (c.contains("poles")) curve.poles = real_list(c["poles"], cat + " poles");
        if (c.contains("elements")) curve.elements = real_list(c["elements"], cat + " elements");
        if (curve.poles.size() % 4 != 0) fail(cat, "poles come four reals each");
        // Order 0 means no B-curve, and then there may be no knots or poles. Otherwise there must
        // be poles, with as many knots as poles and the order together: 20 reals are 5 poles, and
        // order 3 asks for 8 knots.
        if (curve.order == 0 ? !curve.knots.empty() || !curve.poles.empty()
                             : curve.poles.empty() || curve.knots.size() != curve.poles.size() / 4 +
                                                                              static_cast<std::size_t>(curve.order))
          fail(cat, "B-curve data has poles and as many knots as poles and its order together");
        if (curve.elements.size() % static_cast<std::size_t>(kZfCurveElementDoubles) != 0)
          fail(cat, "an old spline's elements come seven reals each");
        // These three fields are worked out from the lists and are not part of the text, so they
        // cannot disagree with what was read.
        curve.has_bcurve = curve.order > 0;
        curve.n_poles = static_cast<int>(curve.poles.size() / 4);
        curve.has_spline = !curve.elements.empty();
        level.curves.emplace_back(slot, std::move(curve));
      }
      out.push_back(std::move(level));
    }
    zjhost::ev::set_old_surface_levels(t, out);
  }

  // A solid's kernel body: one face per entry, each on a surface of its own over its
  // box (the surface's range when no box is given), and the solid face that stands for
  // it when one is named.
  void kernel_body(tag_t t, const json& k, const std::string& where) {
    if (zjhost::rm::find_entity(t)->type() != 70) fail(where, "a kernel body belongs to a solid (type 70)");
    only(k, {"faces"}, where);
    const json& faces = need(k, "faces", where);
    if (!faces.is_array()) fail(where, "faces must be a list");
    // The body is noted for discard() as soon as it exists, because reading its faces may fail. It
    // is attached to the solid after the last face, so the solid does not get a body with faces
    // missing; an empty list gives a body without faces.
    const int body = zjhost::kernel::add_body();
    bodies_.push_back(body);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const std::string at = where + " face " + std::to_string(i + 1);
      only(faces[i], {"surface", "box"}, at);
      kernel_face_over_box(body, faces[i], at);
    }
    zjhost::kernel::attach_body(t, body);
  }

  // A solid face's own kernel face (no body): its surface over its box (the surface's
  // range when no box is given).
  void kernel_face(tag_t t, const json& k, const std::string& where) {
    check_face_host(t, where);
    only(k, {"surface", "box"}, where);
    // Body 0 asks for a face that belongs to no body. The solid face then stands for it directly,
    // with no later step as body_face needs.
    zjhost::kernel::set_kernel_tag(t, kernel_face_over_box(0, k, where));
  }

  // A kernel face of the body (0: none) on a surface of its own, over the entry's box
  // or else the surface's range.
  int kernel_face_over_box(int body, const json& f, const std::string& where) {
    const json& surface = need(f, "surface", where);
    // Surface, profile and box are all read and checked before the first kernel call, so a bad
    // value in the text creates nothing in the kernel.
    const zjhost::kernel::SurfaceShape shape = surface_shape(surface, where + " surface");
    const bool profiled = surface.contains("profile");
    const zjhost::kernel::CurveShape profile =
        profiled ? profile_shape(surface["profile"], where + " surface profile") : zjhost::kernel::CurveShape();
    // The box starts as the surface's range, and a "box" replaces all four values at once; a part
    // of a box is refused by reals().
    double box[4] = {shape.range[0], shape.range[1], shape.range[2], shape.range[3]};
    if (f.contains("box")) reals(f["box"], 4, box, where + " box");
    const int tag = zjhost::kernel::add_surface(shape);
    // The profile is a curve of its own, tied to the surface by tag, so the surface has to exist
    // first and the face comes after both.
    if (profiled) zjhost::kernel::set_profile(tag, zjhost::kernel::add_curve(profile));
    return zjhost::kernel::add_face(body, tag, box);
  }

  // A kernel face, of a body or of none, is stood for by a solid face, which stands for
  // one kernel face only.
  static void check_face_host(tag_t host, const std::string& where) {
    // Called for entities of the first pass, so the lookup finds one. The kernel face is 0 while
    // the solid face stands for none.
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(host);
    if (e->type() != 70 || e->subtype() != 2) fail(where, "a kernel face belongs to a solid face (type 70, subtype 2)");
    if (zjhost::kernel::kernel_face_of(host) != 0) fail(where, "a solid face stands for one kernel face");
  }

  // The face of a solid's kernel body that a solid face stands for: the solid and the
  // face's place in its body (from 1), found once every body is read.
  void body_face(tag_t t, const json& b, const std::string& where) {
    check_face_host(t, where);
    only(b, {"solid", "face"}, where);
    const tag_t solid = resolve(need(b, "solid", where), where + " solid");
    const int face = need_int(need(b, "face", where), where + " face");
    if (face < 1) fail(where + " face", "faces of a body count from 1");
    // `where` is kept with the entry, so an error found later still names the entity that asked
    // for the face.
    pending_body_faces_.push_back({t, solid, face, where});
  }

  // Makes each solid face named with body_face stand for its face of the solid's body.
  void stand_for_body_faces() {
    for (const PendingBodyFace& p : pending_body_faces_) {
      // A null link counts as a solid without a body, so both cases give the same message.
      const int body = p.solid != NULL_TAG ? zjhost::kernel::attached_body(p.solid) : 0;
      if (body == 0) fail(p.where + " solid", "expected a link to a solid with a kernel body");
      const std::vector<int> faces = zjhost::kernel::body_faces(body);
      // body_face has already refused a face below 1, so the casts are sound. In a body of 6
      // faces, face 6 is faces[5] and face 7 is refused.
      if (static_cast<std::size_t>(p.face) > faces.size())
        fail(p.where + " face", "the solid's body has " + std::to_string(faces.size()) + " faces");
      zjhost::kernel::set_kernel_tag(p.host, faces[static_cast<std::size_t>(p.face - 1)]);
    }
  }

  // Adds an entity attribute; the host's title is the reader's until the host has
  // taken the attribute, and is given back also when the host refuses it.
  static void add_entity_attribute(tag_t entity, const std::string& chars, int type, const void* value) {
    TEXT_t title = TEXT_init_string(chars.c_str());
    try {
      ES_add_attribute(entity, title, type, value);
    } catch (...) {
      try {
        TEXT_free(title);
      } catch (const Orv::Error::Exception&) {
        // The first error is the one to report.
      }
      // With the inner handler finished, this throws the error from ES_add_attribute again, even
      // when freeing the title failed as well.
      throw;
    }
    TEXT_free(title);
  }

  void complex(const json& c, tag_t entity, int code, int index, const std::string& where) {
    only(c, {"class", "value", "link", "attributes"}, where);
    int cls = need_int(need(c, "class", where), where + " class");
    // Asks for the complex record by entity, code, record index and class, so the record it
    // belongs to must have been added already.
    Orv::RM_complex_record* record = RM_ask_complex_record(entity, code, index, cls, 0);
    if (record == nullptr) fail(where, "the complex record could not be made");
    if (c.contains("value")) record->value = need_int(c["value"], where + " value");
    if (c.contains("link")) {
      // Id 0 stands for no link and becomes a null pointer; other ids go through resolve like any
      // link and are then turned into the object itself.
      tag_t link = resolve(c["link"], where + " link");
      record->link = link == NULL_TAG ? nullptr : zjhost::object_of_tag(link);
    }
    // The complex record has a tag of its own and takes attributes the way an object does.
    if (c.contains("attributes")) set_attributes(record->GetTag(), c["attributes"], where);
  }

  void set_attributes(tag_t t, const json& atts, const std::string& where) {
    if (!atts.is_object()) fail(where, "attributes must be an object");
    for (const auto& [key, value] : atts.items()) {
      // The last "::" parts the member from the class, as class names hold "::" themselves:
      // "Orv::KLINK::next" is member next of class Orv::KLINK. A key with nothing before or after
      // that "::" is refused.
      auto sep = key.rfind("::");
      if (sep == std::string::npos || sep == 0 || sep + 2 >= key.size())
        fail(where, "attribute " + quoted(key) + " must be written class::member");
      std::string cls = key.substr(0, sep), member = key.substr(sep + 2);
      const int id = zjhost::attribute_of_part(cls, member);
      Orv::OM::AttributeValue v = attribute(value, where + " attribute " + quoted(key));
      const zjhost::AttributeInfo* info = zjhost::attribute_info(id);
      // The declared kind is an index into the variant, like v.index(). An attribute that holds a
      // real refuses 5 and needs 5.0, as 5 is read as an integer. Where nothing is known of the
      // kind, the check is left out and the host decides below.
      if (info != nullptr && info->kind >= 0 && static_cast<std::size_t>(info->kind) != v.index())
        fail(where, "attribute " + quoted(key) + " holds " + kind_name(static_cast<std::size_t>(info->kind)) + ", not " +
                        kind_name(v.index()));
      if (!zjhost::set_object_attribute(t, id, std::move(v)))
        fail(where, "attribute " + quoted(key) + " could not be set");
    }
  }

  // The form of the value chooses the alternative of the variant: plain numbers and texts stand
  // for themselves, and the rest are objects whose one telling member is "tag", "pointer", "ints",
  // "reals" or "tags". The naming keeps an empty list clear: {"reals": []} is still a list of
  // reals.
  Orv::OM::AttributeValue attribute(const json& v, const std::string& where) const {
    if (v.is_number_integer()) return need_int(v, where);
    if (v.is_number_float()) return v.get<double>();
    if (is_text(v)) return need_text(v, where);
    if (v.is_object() && v.contains("tag")) return resolve(v, where);
    if (v.is_object() && v.contains("pointer")) {
      // A pointer is written as a bare id, wrapped here into the form resolve reads. Id 0 becomes
      // a null pointer.
      tag_t t = resolve(json{{"tag", v["pointer"]}}, where);
      return static_cast<void*>(t == NULL_TAG ? nullptr : zjhost::object_of_tag(t));
    }
    if (v.is_object() && v.contains("ints") && v["ints"].is_array()) {
      std::vector<int> out;
      for (const auto& x : v["ints"]) out.push_back(need_int(x, where));
      return out;
    }
    if (v.is_object() && v.contains("reals") && v["reals"].is_array()) {
      std::vector<double> out;
      for (const auto& x : v["reals"]) {
        if (!x.is_number()) fail(where, "expected a real");
        out.push_back(x.get<double>());
      }
      return out;
    }
    if (v.is_object() && v.contains("tags") && v["tags"].is_array()) {
      std::vector<tag_t> out;
      // Ids in the list follow the rules of single links: 0 gives NULL_TAG, null a tag the part
      // does not use, and an unknown id is an error.
      for (const auto& x : v["tags"]) out.push_back(resolve(json{{"tag", x}}, where));
      return out;
    }
    fail(where, "unreadable attribute value");
  }

  // Fills one object made in the first pass. Its attributes are set here, before knowledge_links
  // and the CAM setup in run() rely on them.
  void object_body(const json& o, const std::string& where) {
    tag_t t = tags_.at(o["id"].get<int>());
    if (o.contains("name")) {
      Orv::OM::UserObjectName::Set(t, need_text(o["name"], where, "name must be a text"));
    }
    if (o.contains("attributes")) set_attributes(t, o["attributes"], where);
    if (o.contains("cam")) cam_object(t, o["cam"], where);
    // The tie holds both ways: an instance without "knowledge" is refused here, and "knowledge" on
    // an object of another class is refused in knowledge().
    if (o.contains("knowledge"))
      knowledge(t, o["knowledge"], where);
    else if (zjhost::object_of_tag(t)->GetClassId() == zjhost::class_id(kInstanceClass))
      fail(where, "a knowledge instance needs \"knowledge\"");
    if (o.contains("of_part") || o.contains("feature_records")) cm_part(t, o, where);
    if (o.contains("fields")) table_fields(t, o["fields"], where);
  }

  // A knowledge instance: "Root:" and its names, each ended by ':'.
  static bool chain_form(const std::string& chain) {
    // "Root:" and "Root:a:b:" pass; "Root:a" lacks the last ':' and "Root::a:" has an empty name.
    // The prefix is tested first, so back() is not reached with an empty text.
    return chain.rfind("Root:", 0) == 0 && chain.back() == ':' && chain.find("::") == std::string::npos;
  }

  // A knowledge instance's name chain, class and rules, kept until the whole part is read.
  void knowledge(tag_t t, const json& k, const std::string& where) {
    if (zjhost::object_of_tag(t)->GetClassId() != zjhost::class_id(kInstanceClass))
      fail(where, std::string("knowledge belongs to a ") + kInstanceClass);
    if (!k.is_object()) fail(where, "knowledge must be an object");
    for (auto it = k.begin(); it != k.end(); ++it)
      if (it.key() != "chain" && it.key() != "class" && it.key() != "rules")
        fail(where, "unknown member " + quoted(it.key()) + " of knowledge");
    PendingInstance pending{t, need_text(need(k, "chain", where), where, "a chain is a text"),
                            need_text(need(k, "class", where), where, "a rule class is a text"), {}};
    if (!chain_form(pending.chain)) fail(where, "a chain is \"Root:\" and names, each ended by ':'");
    if (pending.class_name.empty()) fail(where, "a rule class is not empty");
    if (k.contains("rules")) {
      if (!k["rules"].is_array()) fail(where, "rules must be a list");
      for (const json& r : k["rules"]) {
        if (!r.is_array() || r.size() != 2) fail(where, "a rule is [name, formula]");
        pending.rules.emplace_back(need_text(r[0], where, "a rule name is a text"),
                                   need_text(r[1], where, "a formula is a text"));
      }
    }
    // The chain identifies an instance within the part, so a second one with the same chain is an
    // error. The set takes its copy before `pending` is moved away on the next line.
    if (!chains_.insert(pending.chain).second) fail(where, "two knowledge instances of one chain");
    instances_.push_back(std::move(pending));
  }

  // The knowledge links, once every object is read: each names an instance of the part
  // (one link per instance) and a feature record or nothing, and each concept-model
  // part's chain of links ends.
  void knowledge_links(const json& objs) {
    const Orv::OM::ClassId link_class = zjhost::class_id("Orv::KLINK");
    std::set<tag_t> instances, linked, chained;
    // All instances are gathered before the loop, so a link may come before its instance in the
    // list of objects.
    for (const PendingInstance& k : instances_) instances.insert(k.tag);
    for (std::size_t i = 0; i < objs.size(); ++i) {
      const std::string where = "object " + std::to_string(i + 1);
      const tag_t t = tags_.at(objs[i]["id"].get<int>());
      Orv::OM::Object* o = zjhost::object_of_tag(t);
      if (o->GetClassId() == link_class) {
        const tag_t instance = OM_ask_tag(o, Orv::KLINK::instanceAttId);
        if (instances.count(instance) == 0) fail(where, "a knowledge link's instance is a knowledge instance");
        // insert() reports whether the instance was new, which catches a second link to it.
        if (!linked.insert(instance).second) fail(where, "two knowledge links of one instance");
        const tag_t frec = OM_ask_tag(o, Orv::KLINK::frecAttId);
        if (frec != NULL_TAG && dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(frec)) == nullptr)
          fail(where, "a knowledge link's frec is an Orv::FEATURE_RECORD");
        links_.push_back(t);
      } else if (dynamic_cast<Orv::CM_part*>(o) != nullptr) {
        // A link written {"tag": null} names nothing the part holds: the one before it
        // (the part's chain head, or a link's next) is named.
        tag_t before = NULL_TAG;
        // Walks the chain from the part's head through each link's next until NULL_TAG. A link
        // written as null leads to an unused tag instead, for which no object is found.
        for (tag_t l = OM_ask_tag(o, Orv::CM_part::klink_chainAttId); l != NULL_TAG;) {
          Orv::OM::Object* link = zjhost::object_of_tag(l);
          if (link == nullptr)
            fail(before == NULL_TAG ? where + ": Orv::CM_part::klink_chain"
                                    : "knowledge link of id " + std::to_string(id_of(before)) + ": Orv::KLINK::next",
                 "a chain of knowledge links names nothing the part holds");
          if (link->GetClassId() != link_class) fail(where, "a chain of knowledge links holds Orv::KLINK objects only");
          // `chained` is shared by all chains, so this refuses a link found in two of them and
          // also ends a circle: for a, b, a the second a is already in the set. Without it the
          // loop would not end.
          if (!chained.insert(l).second) fail(where, "a knowledge link comes twice in the chains");
          before = l;
          l = OM_ask_tag(link, Orv::KLINK::nextAttId);
        }
      }
    }
  }

  // What was kept of the knowledge model and the part's attributes goes to the host.
  void keep_part_data() {
    // Instances are handed over before the links that name them. knowledge_links has checked the
    // links by now, so what is handed over fits together.
    for (PendingInstance& k : instances_)
      if (!zjhost::kbl::adopt_instance(k.tag, part_, k.chain, k.class_name, std::move(k.rules)))
        fail("knowledge", "the knowledge instance could not be made");
    for (tag_t l : links_) zjhost::kbl::adopt_link(l);
    if (attribute_entity_ != NULL_TAG) zjhost::set_part_attribute_entity(part_, attribute_entity_);
  }

  // The part's concept-model part and its feature records.
  void cm_part(tag_t t, const json& o, const std::string& where) {
    auto* cm = dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(t));
    if (cm == nullptr) fail(where, "of_part and feature_records belong to an Orv::CM_part");
    if (o.contains("feature_records")) {
      const json& list = o["feature_records"];
      if (!list.is_array()) fail(where, "feature_records must be a list of ids");
      for (const json& id : list) {
        // Feature records are listed as bare ids, wrapped for resolve. Their order in the list is
        // the order they get in the part.
        tag_t f = resolve(json{{"tag", id}}, where + " feature record");
        if (dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(f)) == nullptr)
          fail(where, "a feature record must be an Orv::FEATURE_RECORD");
        cm->features_.push_back(f);
      }
    }
    if (o.contains("of_part")) {
      if (!o["of_part"].is_boolean()) fail(where, "of_part must be true or false");
      // false is the same as leaving the member out. As this returns, "of_part" is read last,
      // after the feature records.
      if (!o["of_part"].get<bool>()) return;
      if (CM_find_cm_part(part_) != NULL_TAG) fail(where, "the part has a concept-model part already");
      zjhost::modeling::set_cm_part(part_, t);
    }
  }

  // A table record's fields, each [type] or [type, value] of its type.
  void table_fields(tag_t t, const json& list, const std::string& where) {
    if (dynamic_cast<Orv::TBL_record*>(zjhost::object_of_tag(t)) == nullptr)
      fail(where, "fields belong to an Orv::TBL_record");
    if (!list.is_array()) fail(where, "fields must be a list");
    for (const json& f : list) {
      if (!f.is_array() || f.empty()) fail(where, "a field is [type] or [type, value]");
      TBL_field_s field{need_int(f[0], where + " field type"), 0.0, 0, nullptr, NULL_TAG};
      // Types 1, 3, 4 and 5 carry a real, an integer, a text and a link; all others stand alone.
      // So [3, 7] and [2] are fields, while [3] and [2, 7] are refused.
      const bool valued = field.type == 1 || field.type == 3 || field.type == 4 || field.type == 5;
      if (f.size() != (valued ? 2u : 1u)) fail(where, "a field of type " + std::to_string(field.type) + " has " +
                                                          (valued ? "one value" : "no value"));
      if (field.type == 1) {
        if (!f[1].is_number()) fail(where, "a field of type 1 holds a real");
        field.d = f[1].get<double>();
      } else if (field.type == 3) {
        field.i = need_int(f[1], where + " field");
      } else if (field.type == 5) {
        field.t = resolve(f[1], where + " field");
      }
      // Declared outside the branch, since field.s points into it and has to stay good through the
      // call below.
      std::string value;
      if (field.type == 4) {
        value = need_text(f[1], where, "a field of type 4 holds a text");
        field.s = const_cast<char*>(value.c_str());
      }
      zjhost::routing::append_record_field(t, field);
    }
  }

  static constexpr const char* kInstanceClass = "KBL_instance";
  // A knowledge instance as read, held back until keep_part_data gives it to the host.
  struct PendingInstance {
    tag_t tag;
    std::string chain, class_name;
    std::vector<std::pair<std::string, std::string>> rules;
  };

  // Null until the part is created, which tells discard() whether there is a part to destroy.
  tag_t part_ = NULL_TAG;
  // Host tag by the id in the text, filled in the first pass by claim() and complete before
  // anything is resolved.
  std::map<int, tag_t> tags_;
  // In order of creation, with items whose id was refused included; discard() goes through it
  // backwards.
  std::vector<tag_t> made_;
  std::vector<PendingInstance> instances_;
  std::set<std::string> chains_;
  std::vector<tag_t> links_;
  tag_t attribute_entity_ = NULL_TAG;
  std::vector<int> bodies_;  // kernel bodies made, deleted when the part is discarded
  // A solid face that stands for a face of a solid's body: `face` is the place in the body, from
  // 1, and `where` the place for errors.
  struct PendingBodyFace {
    tag_t host, solid;
    int face;
    std::string where;
  };
  std::vector<PendingBodyFace> pending_body_faces_;  // body_face, until every body is read
};

}  // namespace

tag_t read(const std::string& text) {
  // Declared outside the try, so the handlers can still reach it to discard what it made. The JSON
  // inside run() has been dismantled by the time a handler starts.
  Reader reader;
  try {
    return reader.run(without_mark(text));
  } catch (const Error&) {
    // Discarded before the error goes on, so a caller who catches it finds no half-made part. This
    // error already names the place and needs no new words.
    reader.discard();
    throw;
  } catch (const Orv::Error::Exception& e) {
    reader.discard();
    // (Storage the host could not give is no fault of the part: the error goes on as it is.)
    if (e.askCode() == SM_ERROR_NO_MEMORY) throw;
    throw Error("the host refused the part: " + printable(e.what()));
  } catch (const nlohmann::json::exception& e) {
    // The JSON library throws when a value is asked for as a kind it does not have. Such an error
    // names no place in the part, so its own words go along as a detail.
    reader.discard();
    throw Error("unreadable part: a member holds a value of the wrong kind", e.what());
  }
}

}  // namespace zjhost::text_form
