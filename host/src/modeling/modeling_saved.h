// Helpers the modeling family's saved members share: fixed-length real lists and the
// members of a value, read with the checks of zjhost/saved_state.h.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "zjhost/saved_state.h"

namespace zjhost::modeling_saved {

using json = zjhost::saved::json;

inline json reals(const double* v, std::size_t n) {
  json out = json::array();
  for (std::size_t i = 0; i < n; ++i) out.push_back(v[i]);
  return out;
}

// The n reals of `j` into `out`.
inline void read_reals(const json& j, std::size_t n, const std::string& what, double* out) {
  const std::vector<double> v = zjhost::saved::as_reals(j, n, what);
  std::copy(v.begin(), v.end(), out);
}

// The member `name` of the object `j`, which must hold it.
inline const json& need(const json& j, const char* name, const std::string& what) {
  if (!j.is_object() || !j.contains(name)) throw zjhost::saved::BadValue(what + " must hold \"" + name + "\"");
  return j.at(name);
}

// A list of links.
inline json links(const std::vector<tag_t>& tags, const zjhost::saved::Codec& c) {
  json out = json::array();
  for (tag_t t : tags) out.push_back(c.link(t));
  return out;
}
inline std::vector<tag_t> read_links(const json& j, const std::string& what, const zjhost::saved::Codec& c) {
  std::vector<tag_t> out;
  for (const json& l : zjhost::saved::as_list(j, 0, what)) out.push_back(c.tag(l));
  return out;
}

}  // namespace zjhost::modeling_saved
