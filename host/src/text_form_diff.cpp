// What changed in a part between two moments of it: entities and objects paired by
// their host tags, and per entity only the members and records that changed.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "text_form_internal.h"
#include "zjhost/text_form.h"

namespace zjhost::text_form {
namespace {

using detail::json;
using detail::one_line;
using detail::SnapshotData;
using detail::SnapshotItem;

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

// A record code as a reader knows it: "#N" of the host's table, or the literal code.
std::string code_label(const json& code) { return code.is_string() ? code.get<std::string>() : one_line(code); }

// Entity attributes by title, in order.
json by_title(const json& list) {
  json out = json::object();
  if (!list.is_array()) return out;
  for (const json& a : list) out[one_line(member(a, "title"))] = member(a, "value");
  return out;
}

class Listing {
 public:
  // One entity or object; `b` null when created, `a` null when deleted.
  void item(const char* what, const SnapshotItem* b, const SnapshotItem* a) {
    if (b != nullptr && a != nullptr && same(b->same, a->same)) return;
    const json& bs = b != nullptr ? b->shown : absent();
    const json& as = a != nullptr ? a->shown : absent();
    const json& bc = b != nullptr ? b->same : absent();
    const json& ac = a != nullptr ? a->same : absent();
    const json& shown = a != nullptr ? as : bs;
    const bool paired = b != nullptr && a != nullptr, entity = std::string(what) == "entity";
    out_ << what << ' ' << (b != nullptr ? std::to_string(b->id) : "created") << " -> "
         << (a != nullptr ? std::to_string(a->id) : "deleted");
    if (entity)
      out_ << " type " << one_line(member(shown, "type")) << " subtype " << one_line(member(shown, "subtype"));
    else
      out_ << " class " << code_label(member(shown, "class"));
    out_ << '\n';
    for (const std::string& key : keys(bc, ac)) {
      if (key == "id" || key == "records") continue;
      // What the header line shows is not repeated for an entity or object created or deleted.
      if (!paired && (entity ? key == "type" || key == "subtype" : key == "class")) continue;
      const json &vb = member(bs, key), &va = member(as, key), &cb = member(bc, key), &ca = member(ac, key);
      if (same(cb, ca)) continue;
      if (key == "display" && vb.is_array() && va.is_array() && vb.size() == va.size()) {
        for (std::size_t w = 0; w < va.size(); ++w)
          if (!same(vb[w], va[w])) value("display word " + std::to_string(w + 1), vb[w], va[w]);
      } else if (key == "attributes" || key == "blocks" || key == "knowledge") {
        each(key == "attributes" ? "attribute " : key == "blocks" ? "block " : "knowledge ", vb, va, cb, ca);
      } else if (key == "kernel") {
        kernel_faces(member(vb, "faces"), member(va, "faces"));
      } else if (key == "entity_attributes") {
        each("entity attribute ", by_title(vb), by_title(va), by_title(cb), by_title(ca));
      } else {
        value(key, vb, va);
      }
    }
    records(member(bs, "records"), member(as, "records"), member(bc, "records"), member(ac, "records"));
  }

  void part(const json& b, const json& a) {
    for (const std::string& key : keys(b, a))
      if (!same(member(b, key), member(a, key))) value("part " + key, member(b, key), member(a, key), "");
  }

  std::string text() const { return out_.str(); }

 private:
  void value(const std::string& label, const json& b, const json& a, const char* indent = "  ") {
    out_ << indent << label << ": ";
    if (b.is_null() && !a.is_null())
      out_ << "+ " << one_line(a);
    else if (a.is_null() && !b.is_null())
      out_ << "- " << one_line(b);
    else
      out_ << one_line(b) << " -> " << one_line(a);
    out_ << '\n';
  }

  // The faces of a solid's kernel body one by one, by their position in the body.
  void kernel_faces(const json& b, const json& a) {
    const std::size_t nb = b.is_array() ? b.size() : 0, na = a.is_array() ? a.size() : 0;
    for (std::size_t i = 0; i < std::max(nb, na); ++i) {
      const json& fb = i < nb ? b[i] : absent();
      const json& fa = i < na ? a[i] : absent();
      if (!same(fb, fa)) value("kernel face " + std::to_string(i + 1), fb, fa);
    }
  }

  // The members of an object value one by one (attributes, parameter blocks).
  void each(const std::string& label, const json& vb, const json& va, const json& cb, const json& ca) {
    for (const std::string& key : keys(cb, ca))
      if (!same(member(cb, key), member(ca, key))) value(label + key, member(vb, key), member(va, key));
  }

  // The record codes that changed, each with its records that differ.
  void records(const json& vb, const json& va, const json& cb, const json& ca) {
    // Codes by their label and the how-manieth time the label appears.
    auto index = [](const json& list) {
      std::map<std::string, std::size_t> seen;
      std::vector<std::pair<std::string, std::size_t>> out;
      if (list.is_array())
        for (std::size_t i = 0; i < list.size(); ++i) {
          std::string label = code_label(member(list[i], "code"));
          out.emplace_back(label + "\n" + std::to_string(seen[label]++), i);
        }
      return out;
    };
    const auto before = index(cb), after = index(ca);
    std::map<std::string, std::size_t> in_before(before.begin(), before.end()), in_after(after.begin(), after.end());
    auto code_of = [](const std::string& key) { return key.substr(0, key.find('\n')); };
    for (const auto& [key, i] : after) {
      auto b = in_before.find(key);
      const json& ra = member(va[i], "records");
      if (b == in_before.end()) {
        out_ << "  record " << code_of(key) << " added\n";
        for (const json& r : ra) out_ << "    + " << one_line(r) << '\n';
        continue;
      }
      const json& sb = member(cb[b->second], "records");
      const json& sa = member(ca[i], "records");
      if (same(sb, sa)) continue;
      out_ << "  record " << code_of(key) << " changed\n";
      changed_records(member(vb[b->second], "records"), ra, sb, sa);
    }
    for (const auto& [key, i] : before) {
      if (in_after.count(key) != 0) continue;
      out_ << "  record " << code_of(key) << " removed\n";
      for (const json& r : member(vb[i], "records")) out_ << "    - " << one_line(r) << '\n';
    }
  }

  // The records of one code that differ, by the longest common run of equal records
  // (record by record when the code holds too many for the table).
  void changed_records(const json& vb, const json& va, const json& cb, const json& ca) {
    const std::size_t n = cb.size(), m = ca.size();
    auto minus = [&](std::size_t i) { out_ << "    - " << one_line(vb[i]) << '\n'; };
    auto plus = [&](std::size_t j) { out_ << "    + " << one_line(va[j]) << '\n'; };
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
};

// Entities (or objects) of both moments paired by tag: those of `after` in order,
// then those gone since `before`.
void pair(Listing& listing, const char* what, const std::vector<SnapshotItem>& before,
          const std::vector<SnapshotItem>& after) {
  std::unordered_map<tag_t, const SnapshotItem*> earlier, later;
  for (const SnapshotItem& item : before) earlier[item.tag] = &item;
  for (const SnapshotItem& item : after) later[item.tag] = &item;
  for (const SnapshotItem& item : after) {
    auto b = earlier.find(item.tag);
    listing.item(what, b == earlier.end() ? nullptr : b->second, &item);
  }
  for (const SnapshotItem& item : before)
    if (later.count(item.tag) == 0) listing.item(what, &item, nullptr);
}

}  // namespace

std::string diff(const Snapshot& before, const Snapshot& after) {
  static const SnapshotData kEmpty;
  const SnapshotData& b = before.data != nullptr ? *before.data : kEmpty;
  const SnapshotData& a = after.data != nullptr ? *after.data : kEmpty;
  Listing listing;
  pair(listing, "entity", b.entities, a.entities);
  pair(listing, "object", b.objects, a.objects);
  listing.part(b.part, a.part);
  return listing.text();
}

}  // namespace zjhost::text_form
