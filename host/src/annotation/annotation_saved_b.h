// Small helpers for the values the annotation family keeps beside a part and the text
// form writes: lists of links, fixed-size lists of numbers and texts of a set length.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "zjhost/saved_state.h"

namespace zjhost::annot::kept {

using json = zjhost::saved::json;
using zjhost::saved::BadValue;
using zjhost::saved::Codec;

// Member `name` of an object value (BadValue when it is missing).
inline const json& at(const json& j, const char* name, const std::string& what) {
  if (!j.is_object() || !j.contains(name)) throw BadValue(what + " lacks \"" + name + "\"");
  return j[name];
}
inline json links(const std::vector<tag_t>& list, const Codec& c) {
  json out = json::array();
  for (tag_t t : list) out.push_back(c.link(t));
  return out;
}
// A list of links (of exactly n when n is not 0).
inline std::vector<tag_t> tags(const json& j, const Codec& c, const std::string& what, std::size_t n = 0) {
  std::vector<tag_t> out;
  for (const json& x : zjhost::saved::as_list(j, n, what)) out.push_back(c.tag(x));
  return out;
}
template <typename T, std::size_t N>
json numbers(const T (&values)[N]) {
  json out = json::array();
  for (const T& v : values) out.push_back(v);
  return out;
}
template <std::size_t N>
void read_reals(const json& j, double (&out)[N], const std::string& what) {
  const std::vector<double> v = zjhost::saved::as_reals(j, N, what);
  for (std::size_t i = 0; i < N; ++i) out[i] = v[i];
}
template <std::size_t N>
void read_ints(const json& j, int (&out)[N], const std::string& what) {
  const std::vector<int> v = zjhost::saved::as_ints(j, N, what);
  for (std::size_t i = 0; i < N; ++i) out[i] = v[i];
}
// A text held in a fixed buffer of N characters (terminator included).
template <std::size_t N>
json fixed_text(const char (&chars)[N], const Codec& c) {
  return c.text(std::string(chars, strnlen(chars, N)));
}
template <std::size_t N>
void read_fixed_text(const json& j, char (&out)[N], const Codec& c, const std::string& what) {
  const std::string s = c.text(j);
  if (s.size() >= N || s.find('\0') != std::string::npos)
    throw BadValue(what + " must be a text of at most " + std::to_string(N - 1) + " characters");
  std::memset(out, 0, N);
  std::memcpy(out, s.data(), s.size());
}

}  // namespace zjhost::annot::kept
