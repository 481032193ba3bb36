// What changed in a part between two moments of it: entities and objects paired by
// their host tags, and per entity only the members, values and records that changed.
#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text_form_internal.h"
#include "zjhost/rm_codes.h"
#include "zjhost/text_form.h"

namespace zjhost::text_form {
namespace {

using detail::json;
using detail::one_line;
using detail::SnapshotData;
using detail::SnapshotItem;

// The longest line a value is shown on whole; a longer one is shown member by member
// (element by element for a list).
constexpr std::size_t kLongestLine = 200;
// The bytes of a parameter block are shown on whole words of this size (its reals lie
// on such words, its integers within them), at most kBytesPerLine on one line.
constexpr std::size_t kWordBytes = 8;
constexpr std::size_t kBytesPerLine = 32;

// Equal as written (a NaN equals itself here).
bool same(const json& a, const json& b) { return a == b || a.dump() == b.dump(); }

const json& absent() {
  static const json none;
  return none;
}

const json& member(const json& j, const std::string& key) {
  if (!j.is_object()) return absent();
  auto it = j.find(key);
  return it == j.end() ? absent() : *it;
}

const json& element(const json& j, std::size_t i) { return j.is_array() && i < j.size() ? j[i] : absent(); }

// The keys of `a` in order, then those only `b` has.
std::vector<std::string> keys(const json& b, const json& a) {
  std::vector<std::string> out;
  if (a.is_object())
    for (auto it = a.begin(); it != a.end(); ++it) out.push_back(it.key());
  if (b.is_object())
    for (auto it = b.begin(); it != b.end(); ++it)
      if (!a.contains(it.key())) out.push_back(it.key());
  return out;
}

// A record code as a reader knows it: "#N" of the host's table, or the literal code,
// with the name a family registered for it.
std::string code_label(const json& code) {
  std::string label = code.is_string() ? code.get<std::string>() : one_line(code);
  int value = 0;
  if (code.is_number_integer()) {
    value = code.get<int>();
  } else if (code.is_string() && label.size() > 1 && label.size() <= 6 && label[0] == '#' &&
             std::all_of(label.begin() + 1, label.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int index = std::stoi(label.substr(1));
    if (index < 0 || index >= RM_RECORD_TYPE_CODE_COUNT) return label;
    value = RM__record_type_codes[index];
  } else {
    return label;
  }
  const zjhost::rm::CodeInfo* info = zjhost::rm::code_info(value);
  // The record manager's own names ("rtc[N]", "rtc 0x...") say no more than the code.
  if (info == nullptr || info->name.empty() || info->name.rfind("rtc[", 0) == 0 || info->name.rfind("rtc 0x", 0) == 0)
    return label;
  return label + " (" + info->name + ")";
}

// Entity attributes by title, in order.
json by_title(const json& list) {
  json out = json::object();
  if (!list.is_array()) return out;
  for (const json& a : list) out[one_line(member(a, "title"))] = member(a, "value");
  return out;
}

// CAM values by index, in order.
json by_index(const json& list) {
  json out = json::object();
  if (!list.is_array()) return out;
  for (const json& v : list) out[one_line(member(v, "index"))] = v;
  return out;
}

// The bytes of a parameter block from its runs ([offset, "<hex>"]), zeros between.
std::vector<unsigned char> block_bytes(const json& runs) {
  std::vector<unsigned char> out;
  if (!runs.is_array()) return out;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (const json& run : runs) {
    if (!run.is_array() || run.size() != 2 || !run[0].is_number_integer() || run[0].get<long long>() < 0 ||
        !run[1].is_string())
      continue;
    const std::size_t at = run[0].get<std::size_t>();
    const std::string& hex = run[1].get_ref<const std::string&>();
    if (out.size() < at + hex.size() / 2) out.resize(at + hex.size() / 2, 0);
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
      out[at + k / 2] = static_cast<unsigned char>(digit(hex[k]) * 16 + digit(hex[k + 1]));
  }
  return out;
}

class Listing {
 public:
  // One entity or object; `b` null when created (or merged), `a` null when deleted.
  void item(const char* what, const SnapshotItem* b, const SnapshotItem* a, bool merged) {
    if (b != nullptr && a != nullptr && same(b->same, a->same)) return;
    const json& bs = b == nullptr ? absent() : b->read_shown.is_null() ? b->shown : b->read_shown;
    const json& as = a != nullptr ? a->shown : absent();
    const json& bc = b != nullptr ? b->same : absent();
    const json& ac = a != nullptr ? a->same : absent();
    const json& shown = a != nullptr ? as : bs;
    const bool paired = b != nullptr && a != nullptr, entity = std::string(what) == "entity";
    // Of an entity or object created or deleted only the members that hold something show.
    sparse_ = !paired;
    std::string header = std::string(what) + ' ' +
                         (b != nullptr ? std::to_string(b->read_id) : merged ? "merged" : "created") + name(bs) +
                         " -> " + (a != nullptr ? std::to_string(a->id) : "deleted");
    if (b == nullptr || !same(member(bs, "name"), member(as, "name"))) header += name(as);
    if (entity)
      header += " type " + one_line(member(shown, "type")) + " subtype " + one_line(member(shown, "subtype"));
    else
      header += " class " + code_label(member(shown, "class"));
    put(header);
    for (const std::string& key : keys(bc, ac)) {
      if (key == "id" || key == "records") continue;
      // What the header line shows is not repeated for an entity or object created or deleted.
      if (!paired && (entity ? key == "type" || key == "subtype" : key == "class")) continue;
      const json &vb = member(bs, key), &va = member(as, key), &cb = member(bc, key), &ca = member(ac, key);
      if (same(cb, ca)) continue;
      if (key == "display") {
        for (std::size_t w = 0; w < std::max(size(vb), size(va)); ++w)
          if (!same(element(vb, w), element(va, w)) &&
              !(sparse_ && is_zero(element(vb, w)) && is_zero(element(va, w))))
            value("display word " + std::to_string(w + 1), element(vb, w), element(va, w));
      } else if (key == "attributes" || key == "knowledge") {
        each(key == "attributes" ? "attribute" : "knowledge", vb, va, cb, ca);
      } else if (key == "blocks") {
        for (const std::string& block : keys(cb, ca)) bytes("block " + block, member(cb, block), member(ca, block));
      } else if (key == "cam") {
        cam(vb, va, cb, ca);
      } else if (key == "kernel") {
        kernel_faces(member(vb, "faces"), member(va, "faces"), member(cb, "faces"), member(ca, "faces"));
      } else if (key == "entity_attributes") {
        each("entity attribute", by_title(vb), by_title(va), by_title(cb), by_title(ca));
      } else {
        nested(key, vb, va, cb, ca);
      }
    }
    records(member(bs, "records"), member(as, "records"), member(bc, "records"), member(ac, "records"));
    sparse_ = false;
  }

  void part(const json& b, const json& a) {
    for (const std::string& key : keys(b, a))
      nested("part " + key, member(b, key), member(a, key), member(b, key), member(a, key), "");
  }

  std::string text() const { return out_.str(); }

 private:
  static std::size_t size(const json& j) { return j.is_array() || j.is_object() ? j.size() : 0; }

  // The name beside an id, when the entry has one.
  static std::string name(const json& entry) {
    const json& n = member(entry, "name");
    return n.is_null() ? std::string() : " " + one_line(n);
  }

  static std::string change(const json& b, const json& a) {
    if (b.is_null() && !a.is_null()) return "+ " + one_line(a);
    if (a.is_null() && !b.is_null()) return "- " + one_line(b);
    return one_line(b) + " -> " + one_line(a);
  }

  // Whether a value holds something: not nothing, nor an empty text, list or object.
  static bool holds(const json& v) {
    if (v.is_null()) return false;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return true;
  }

  // A display word that is not set: 0, or none.
  static bool is_zero(const json& v) { return v.is_null() || (v.is_number() && v.get<double>() == 0.0); }

  void value(const std::string& label, const json& b, const json& a, const char* indent = "  ") {
    if (sparse_ && !holds(b) && !holds(a)) return;
    put(indent + label + ": " + change(b, a));
  }

  // A member compared as it is with links as host tags (`cb`, `ca`), shown as written.
  void nested(const std::string& label, const json& vb, const json& va, const json& cb, const json& ca,
              const char* indent = "  ") {
    if (!same(cb, ca)) value(label, vb, va, indent);
  }

  // Writes a line; one longer than kLongestLine is broken after a ", " outside a text
  // (or, lacking one, between two characters), its further pieces indented four more.
  // The line is scanned once: the places where it may be broken are known before the
  // first piece, so a long line costs as much as its length.
  void put(const std::string& line) {
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::string pad(indent + 4, ' ');
    // The ", " outside a text, by the place of the comma.
    std::vector<std::size_t> commas;
    if (line.size() > kLongestLine) {
      detail::JsonScan scan;
      for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (scan.outside(line[i]) && line[i] == ',' && line[i + 1] == ' ') commas.push_back(i);
    }
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      const std::size_t room = kLongestLine - (first ? 0 : pad.size());
      if (!first) out_ << pad;
      if (line.size() - start <= room) {
        out_ << line.substr(start) << '\n';
        return;
      }
      // The last ", " outside a text within the room.
      std::size_t cut = std::string::npos;
      const auto after = std::lower_bound(commas.begin(), commas.end(), start + room - 1);
      if (after != commas.begin() && *std::prev(after) >= start) cut = *std::prev(after) + 1;
      std::size_t next = cut + 1;
      if (cut == std::string::npos || cut <= start + room / 4) {
        cut = start + room;
        while (cut > start + 1 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
        next = cut;
      }
      out_.write(line.data() + start, static_cast<std::streamsize>(cut - start));
      out_ << '\n';
      start = next;
    }
  }

  // The members of an object value one by one (attributes, knowledge, entity attributes).
  void each(const std::string& label, const json& vb, const json& va, const json& cb, const json& ca) {
    for (const std::string& key : keys(cb, ca))
      nested(label + " " + key, member(vb, key), member(va, key), member(cb, key), member(ca, key));
  }

  // A CAM object: its values by index ("cam <index>": the value alone while its kind
  // and unit stay, one element shown bare; else the value with its kind and unit), then
  // its other members ("cam <member>").
  void cam(const json& vb, const json& va, const json& cb, const json& ca) {
    const json shown_b = by_index(member(vb, "values")), shown_a = by_index(member(va, "values"));
    const json same_b = by_index(member(cb, "values")), same_a = by_index(member(ca, "values"));
    for (const std::string& index : keys(same_b, same_a)) {
      const json &b = member(shown_b, index), &a = member(shown_a, index);
      if (same(member(same_b, index), member(same_a, index))) continue;
      auto bare = [](const json& entry, bool whole) {
        if (entry.is_null()) return entry;
        json out = entry;
        out.erase("index");
        if (whole) return out;
        const json& v = member(entry, "value");
        return v.is_array() && v.size() == 1 ? v[0] : v;
      };
      // A value added or removed shows its kind (and unit) too, as one whose kind changed.
      const bool whole = b.is_null() || a.is_null() || !same(member(b, "kind"), member(a, "kind")) ||
                         !same(member(b, "unit"), member(a, "unit"));
      nested("cam " + index, bare(b, whole), bare(a, whole), bare(member(same_b, index), whole),
             bare(member(same_a, index), whole));
    }
    for (const std::string& key : keys(cb, ca))
      if (key != "values") nested("cam " + key, member(vb, key), member(va, key), member(cb, key), member(ca, key));
  }

  // The bytes of a parameter block that changed, by offset, on whole words of
  // kWordBytes so that no number of the block is cut, in spans of at most
  // kBytesPerLine (one equal word between two changed ones stays in the span). A block
  // only one side has is shown as its records are: its words that hold something,
  // "- " removed or "+ " added.
  void bytes(const std::string& label, const json& b, const json& a) {
    if (same(b, a)) return;
    std::vector<unsigned char> x = block_bytes(b), y = block_bytes(a);
    const std::size_t n = (std::max(x.size(), y.size()) + kWordBytes - 1) / kWordBytes * kWordBytes;
    // (A block without an image reads as zeros.)
    x.resize(n, 0);
    y.resize(n, 0);
    static const char kHex[] = "0123456789abcdef";
    auto hex = [](const std::vector<unsigned char>& v, std::size_t from, std::size_t to) {
      std::string s;
      for (std::size_t k = from; k < to; ++k) {
        s += kHex[v[k] >> 4];
        s += kHex[v[k] & 15];
      }
      return s;
    };
    auto differs = [&](std::size_t word) {
      return !std::equal(x.begin() + static_cast<std::ptrdiff_t>(word * kWordBytes),
                         x.begin() + static_cast<std::ptrdiff_t>((word + 1) * kWordBytes),
                         y.begin() + static_cast<std::ptrdiff_t>(word * kWordBytes));
    };
    const std::size_t words = n / kWordBytes, most = kBytesPerLine / kWordBytes;
    for (std::size_t w = 0; w < words;) {
      if (!differs(w)) {
        ++w;
        continue;
      }
      std::size_t last = w;
      for (std::size_t next = w + 1; next < words && next - w < most && next - last <= 2; ++next)
        if (differs(next)) last = next;
      const std::size_t from = w * kWordBytes, to = (last + 1) * kWordBytes;
      out_ << "  " << label << ' ' << from << ": "
           << (a.is_null() ? "- " + hex(x, from, to)
               : b.is_null() ? "+ " + hex(y, from, to)
                             : hex(x, from, to) + " -> " + hex(y, from, to))
           << '\n';
      w = last + 1;
    }
  }

  // The faces of a solid's kernel body one by one, by their position in the body.
  void kernel_faces(const json& vb, const json& va, const json& cb, const json& ca) {
    for (std::size_t i = 0; i < std::max(size(cb), size(ca)); ++i)
      nested("kernel face " + std::to_string(i + 1), element(vb, i), element(va, i), element(cb, i), element(ca, i));
  }

  // The record codes that changed, each with its records that differ.
  void records(const json& vb, const json& va, const json& cb, const json& ca) {
    // Codes by their label and the how-manieth time the label appears.
    auto index = [](const json& list) {
      std::map<std::string, std::size_t> seen;
      std::vector<std::pair<std::string, std::size_t>> out;
      if (list.is_array())
        for (std::size_t i = 0; i < list.size(); ++i) {
          std::string label = one_line(member(list[i], "code"));
          out.emplace_back(label + "\n" + std::to_string(seen[label]++), i);
        }
      return out;
    };
    const auto before = index(cb), after = index(ca);
    std::map<std::string, std::size_t> in_before(before.begin(), before.end()), in_after(after.begin(), after.end());
    for (const auto& [key, i] : after) {
      auto b = in_before.find(key);
      const json& ra = member(va[i], "records");
      const std::string label = code_label(member(ca[i], "code"));
      if (b == in_before.end()) {
        out_ << "  record " << label << " added\n";
        for (const json& r : ra) record("+ ", r);
        continue;
      }
      const json& sb = member(cb[b->second], "records");
      const json& sa = member(ca[i], "records");
      if (same(sb, sa)) continue;
      out_ << "  record " << label << " changed\n";
      changed_records(member(vb[b->second], "records"), ra, sb, sa);
    }
    for (const auto& [key, i] : before) {
      if (in_after.count(key) != 0) continue;
      out_ << "  record " << code_label(member(cb[i], "code")) << " removed\n";
      for (const json& r : member(vb[i], "records")) record("- ", r);
    }
  }

  // One record added or removed ("- " or "+ " first).
  void record(const char* sign, const json& r) { put(std::string("    ") + sign + one_line(r)); }

  // The records of one code that differ, by the longest common run of equal records
  // (record by record when the code holds too many for the table).
  void changed_records(const json& vb, const json& va, const json& cb, const json& ca) {
    const std::size_t n = cb.size(), m = ca.size();
    auto minus = [&](std::size_t i) { record("- ", vb[i]); };
    auto plus = [&](std::size_t j) { record("+ ", va[j]); };
    if (n * m > 1'000'000) {
      for (std::size_t k = 0; k < std::max(n, m); ++k) {
        if (k < n && k < m && same(cb[k], ca[k])) continue;
        if (k < n) minus(k);
        if (k < m) plus(k);
      }
      return;
    }
    std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
      for (std::size_t j = m; j-- > 0;)
        lcs[i][j] = same(cb[i], ca[j]) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && same(cb[i], ca[j])) {
        ++i;
        ++j;
      } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
        minus(i++);
      } else {
        plus(j++);
      }
    }
  }

  std::ostringstream out_;
  bool sparse_ = false;
};

// Entities (or objects) of both moments paired by tag: those of `after` in order,
// then those gone since `before`. Of those `before` lacks, the ones `before_merge`
// lacks too came with a merge (none when it is null).
void pair(Listing& listing, const char* what, const std::vector<SnapshotItem>& before,
          const std::vector<SnapshotItem>& after, const std::vector<SnapshotItem>* before_merge) {
  std::unordered_map<tag_t, const SnapshotItem*> earlier, later;
  std::unordered_set<tag_t> unmerged;
  for (const SnapshotItem& item : before) earlier[item.tag] = &item;
  for (const SnapshotItem& item : after) later[item.tag] = &item;
  if (before_merge != nullptr)
    for (const SnapshotItem& item : *before_merge) unmerged.insert(item.tag);
  for (const SnapshotItem& item : after) {
    auto b = earlier.find(item.tag);
    const bool merged = before_merge != nullptr && unmerged.count(item.tag) == 0;
    listing.item(what, b == earlier.end() ? nullptr : b->second, &item, merged);
  }
  for (const SnapshotItem& item : before)
    if (later.count(item.tag) == 0) listing.item(what, &item, nullptr, false);
}

const SnapshotData& data_of(const Snapshot& s) {
  static const SnapshotData kEmpty;
  return s.data != nullptr ? *s.data : kEmpty;
}

std::string listing(const Snapshot& before, const Snapshot& after, const Snapshot* before_merge) {
  const SnapshotData &b = data_of(before), &a = data_of(after);
  const SnapshotData* m = before_merge != nullptr ? &data_of(*before_merge) : nullptr;
  Listing out;
  pair(out, "entity", b.entities, a.entities, m != nullptr ? &m->entities : nullptr);
  pair(out, "object", b.objects, a.objects, m != nullptr ? &m->objects : nullptr);
  out.part(b.part, a.part);
  return out.text();
}

}  // namespace

std::string diff(const Snapshot& before, const Snapshot& after) { return listing(before, after, nullptr); }

std::string diff(const Snapshot& before, const Snapshot& after, const Snapshot& before_merge) {
  return listing(before, after, &before_merge);
}

}  // namespace zjhost::text_form
