// What the views family's files share: the views' own state (settings, matrices,
// layouts, display, drawings), the state the part merge gives views, and the writing
// of the family's records that a saved part keeps beside it.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "om/flat_map.h"
#include "om/tag_flags.h"
#include "om/tag_rows.h"
#include "zjhost/saved_state.h"
#include "zjhost/views.h"

namespace zjhost::views::detail {

// A view's member object with the boundary and segments it owns.
struct MemberData {
  Orv::Drawing::ViewMember member;
  Orv::Drawing::ViewBoundary boundary;
  std::vector<std::unique_ptr<Orv::Drawing::ViewBoundarySegment>> segments;
};

struct ViewStore {
  zjhost::TagFlags drafting_members;
  std::unordered_map<tag_t, std::unique_ptr<MemberData>> members;
  zjhost::detail::TagRows<zjhost::views::ViewSettings> settings;
  zjhost::detail::FlatMap view_data;  // view -> its view-data object
  zjhost::detail::TagRows<std::array<double, 9>> matrices;
  std::unordered_map<tag_t, zjhost::views::ViewLayout> layouts;
  zjhost::views::DisplayState display;
  std::unordered_map<tag_t, tag_t> sxline_parent;
  std::unordered_map<tag_t, tag_t> hinge_lines;
  std::unordered_map<tag_t, zjhost::views::DrawingSettings> drawings;
};
ViewStore& store();

struct MergeViews {
  tag_t work_view = NULL_TAG;
  int work_layer = 1;
  std::map<tag_t, int> layers;
  std::map<tag_t, tag_t> dependent;  // entity -> view
  std::map<tag_t, zjhost::views::ViewData> views;
  std::map<tag_t, tag_t> owners;
  std::map<tag_t, tag_t> displays;  // entity -> view of its view display
  std::map<tag_t, zjhost::views::LayoutData> layouts;
  std::map<tag_t, tag_t> matrix_of;
  std::map<tag_t, tag_t> duplicates;
  std::map<tag_t, std::pair<std::array<double, 3>, std::array<double, 9>>> csys;
  std::map<tag_t, bool> ineligible;
};
MergeViews& mv();

}  // namespace zjhost::views::detail

namespace zjhost::views::detail {
// The annotation family's note origin (set_annotation_hooks), null until registered.
extern NoteOriginHook note_origin_hook;
// The cache of a view in a cached layout, null when the layout holds none for it.
const Orv::LAYOUT_view_cache* view_cache(tag_t layout, tag_t view);
}  // namespace zjhost::views::detail

// Records of the family that a saved part keeps beside it, written value by value:
// each value only when it differs from the record's default, so that a record never
// set and one set back to its defaults both write nothing.
namespace zjhost::views::detail {
using saved::json;

template <class S>
struct SavedField {
  const char* name;
  std::function<json(const S&, const saved::Codec&)> write;  // null: the default
  std::function<void(S&, const json&, const saved::Codec&)> read;
};

template <class S>
const S& default_of() {
  static const S kDefault{};
  return kDefault;
}

inline void read_value(const json& j, const char* what, int& v) { v = saved::as_int(j, what); }
inline void read_value(const json& j, const char* what, double& v) { v = saved::as_real(j, what); }
inline void read_value(const json& j, const char* what, bool& v) { v = saved::as_bool(j, what); }

// An int, real or flag.
template <class S, class T>
SavedField<S> saved_value(const char* name, T S::*m) {
  return {name,
          [m](const S& s, const saved::Codec&) -> json {
            return s.*m == default_of<S>().*m ? json() : json(s.*m);
          },
          [m, name](S& s, const json& j, const saved::Codec&) { read_value(j, name, s.*m); }};
}

// A fixed number of ints or reals.
template <class S, class T, std::size_t N>
SavedField<S> saved_values(const char* name, T (S::*m)[N]) {
  return {name,
          [m](const S& s, const saved::Codec&) -> json {
            if (std::equal(s.*m, s.*m + N, default_of<S>().*m)) return json();
            json out = json::array();
            for (const T& v : s.*m) out.push_back(v);
            return out;
          },
          [m, name](S& s, const json& j, const saved::Codec&) {
            const json& list = saved::as_list(j, N, name);
            for (std::size_t i = 0; i < N; ++i) read_value(list[i], name, (s.*m)[i]);
          }};
}

// A link.
template <class S>
SavedField<S> saved_link(const char* name, tag_t S::*m) {
  return {name,
          [m](const S& s, const saved::Codec& c) -> json { return s.*m == NULL_TAG ? json() : c.link(s.*m); },
          [m](S& s, const json& j, const saved::Codec& c) { s.*m = c.tag(j); }};
}

// An object of the members given as key, value, key, value...: room for them all is
// made first, then each is put in. (A value made from a list of pairs drops each pair
// as it goes, and the members' map copies and drops its values when it grows; the
// JSON library takes storage to drop a value that holds others, in a destructor,
// where a refusal cannot be passed on.)
inline void put_members(json&) {}
template <class Key, class Value, class... Rest>
void put_members(json& out, Key&& key, Value&& value, Rest&&... rest) {
  out[std::forward<Key>(key)] = json(std::forward<Value>(value));
  put_members(out, std::forward<Rest>(rest)...);
}
template <class... KeysAndValues>
json object_of(KeysAndValues&&... members) {
  static_assert(sizeof...(members) % 2 == 0, "a key and a value for each member");
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(sizeof...(members) / 2);
  put_members(out, std::forward<KeysAndValues>(members)...);
  return out;
}

// The values of a record that differ from its defaults, null when none does.
// (Room for every field is made first: the members' map copies the values it holds
// when it grows and drops the old ones, and the JSON library takes storage to drop a
// value that holds others, where a refusal cannot be passed on. The value made is
// moved out, not copied.)
template <class S>
json write_fields(const S& s, const std::vector<SavedField<S>>& fields, const saved::Codec& c) {
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(fields.size());
  for (const SavedField<S>& f : fields)
    if (json v = f.write(s, c); !v.is_null()) out[f.name] = std::move(v);
  if (out.empty()) return json();
  return out;
}

// Gives a record the values `write_fields` wrote (the others stay as they are).
template <class S>
void read_fields(S& s, const json& j, const std::vector<SavedField<S>>& fields, const saved::Codec& c,
                 const std::string& what) {
  if (!j.is_object()) throw saved::BadValue(what + " must be an object");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::none_of(fields.begin(), fields.end(), [&](const SavedField<S>& f) { return it.key() == f.name; }))
      throw saved::BadValue(what + " has an unknown member \"" + it.key() + "\"");
  S read = s;
  for (const SavedField<S>& f : fields)
    if (j.contains(f.name)) f.read(read, j.at(f.name), c);
  s = std::move(read);
}

// A record within a record that is there or not (`has`): written when there, as an
// empty object when it holds only defaults.
template <class S, class Sub>
SavedField<S> saved_record(const char* name, bool S::*has, Sub S::*sub,
                           const std::vector<SavedField<Sub>>& (*fields)()) {
  return {name,
          [has, sub, fields](const S& s, const saved::Codec& c) -> json {
            if (!(s.*has)) return json();
            json v = write_fields(s.*sub, fields(), c);
            return v.is_null() ? json::object() : v;
          },
          [has, sub, fields, name](S& s, const json& j, const saved::Codec& c) {
            read_fields(s.*sub, j, fields(), c, name);
            s.*has = true;
          }};
}

// A member of the records kept per entity or object: `find` gives a tag's record or
// null, `get` the record to read into (made when it has none).
template <class S>
saved::Member record_member(const char* name, std::function<const S*(tag_t)> find, std::function<S&(tag_t)> get,
                            const std::vector<SavedField<S>>& (*fields)()) {
  return {name,
          [find, fields](tag_t t, const saved::Codec& c) -> json {
            const S* s = find(t);
            return s == nullptr ? json() : write_fields(*s, fields(), c);
          },
          [get, fields, name](tag_t t, const json& j, const saved::Codec& c) { read_fields(get(t), j, fields(), c, name); }};
}

// A list of links, and back.
inline json write_links(const std::vector<tag_t>& tags, const saved::Codec& c) {
  json out = json::array();
  for (tag_t t : tags) out.push_back(c.link(t));
  return out;
}
inline std::vector<tag_t> read_links(const json& j, const saved::Codec& c, const char* what) {
  std::vector<tag_t> out;
  for (const json& link : saved::as_list(j, 0, what)) out.push_back(c.tag(link));
  return out;
}

// Puts the entries of a saved member in the order of the ids in the part of their
// "view" links (a link to nothing outside the part first), so the text is the same on
// every write.
inline void sort_by_view(std::vector<zjhost::saved::json>& entries) {
  auto id = [](const zjhost::saved::json& entry) {
    const zjhost::saved::json& link = entry["view"];
    const zjhost::saved::json& tag = link.is_object() && link.contains("tag") ? link["tag"] : zjhost::saved::json();
    return tag.is_number() ? tag.get<double>() : -1.0;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&id](const zjhost::saved::json& a, const zjhost::saved::json& b) { return id(a) < id(b); });
}
}  // namespace zjhost::views::detail
