// The dense tables under the stand-in's object and record stores: a random mix of
// inserts, overwrites and erases (which shift later entries back) must answer as a
// node-based map does, for dense keys and for address-like keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "../../host/src/om/chunked_vector.h"
#include "../../host/src/om/flat_map.h"
#include "../../host/src/om/tag_rows.h"
#include "zjhost/rm.h"

namespace {

template <class Map>
void agrees_with_reference(Map& map, std::uint64_t key_space, std::uint64_t stride, std::uint64_t base) {
  std::mt19937_64 rng(42);
  std::unordered_map<std::uint64_t, std::uint32_t> ref;
  for (int step = 0; step < 200000; ++step) {
    const std::uint64_t key = base + (rng() % key_space) * stride;
    const int op = static_cast<int>(rng() % 3);
    if (op == 0) {
      const auto value = static_cast<std::uint32_t>(rng() % 1000 + 1);
      map.set(key, value);
      ref[key] = value;
    } else if (op == 1) {
      ASSERT_EQ(map.erase(key), ref.erase(key) == 1) << "step " << step;
    } else {
      auto it = ref.find(key);
      ASSERT_EQ(map.find(key), it == ref.end() ? 0u : it->second) << "step " << step;
    }
    ASSERT_EQ(map.size(), ref.size());
  }
  for (const auto& [key, value] : ref) ASSERT_EQ(map.find(key), value);
  map.clear();
  EXPECT_EQ(map.find(base), 0u);
}

TEST(FlatStorage, FlatMapAnswersAsANodeMapDoes) {
  zjhost::detail::FlatMap dense;
  agrees_with_reference(dense, 5000, 1, 0);
  zjhost::detail::FlatMap addresses;  // 48 bytes apart
  agrees_with_reference(addresses, 5000, 48, 0x7f0000001000ull);
}

TEST(FlatStorage, TagRowsMakeAValuePerTagThatStaysPut) {
  zjhost::detail::TagRows<std::vector<int>> rows;
  EXPECT_EQ(rows.find(5), nullptr);
  std::vector<int>& five = rows[5];
  five.push_back(55);
  for (tag_t t = 6; t < 3000; ++t) rows[t].push_back(static_cast<int>(t));
  EXPECT_EQ(&rows[5], &five);  // rows never move
  ASSERT_NE(rows.find(2999), nullptr);
  EXPECT_EQ(rows.find(2999)->at(0), 2999);
  rows.clear();
  EXPECT_EQ(rows.find(5), nullptr);
  EXPECT_TRUE(rows[5].empty());
}

TEST(FlatStorage, ChunkedVectorKeepsElementsInPlaceAsItGrows) {
  zjhost::detail::ChunkedVector<int, 4> v;  // blocks of 16
  v.assign(1, 7);
  const int* first = &v[0];
  for (int i = 1; i < 1000; ++i) v.emplace_back() = i;
  EXPECT_EQ(v.size(), 1000u);
  EXPECT_EQ(&v[0], first);
  EXPECT_EQ(v[0], 7);
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(v[static_cast<std::size_t>(i)], i);
}

// A record's elements, in place or in a block of their own: every step, the list and
// a vector given the same steps hold the same elements (texts owned by each copy).
TEST(FlatStorage, ElementListAnswersAsAVectorDoes) {
  using zjhost::rm::Element;
  using zjhost::rm::ElementList;
  std::mt19937 rng(7);
  ElementList list;
  std::vector<Element> ref;
  auto make = [&](int i) {
    switch (i % 4) {
      case 0: return Element::Int(i);
      case 1: return Element::Real(i * 0.5);
      case 2: return Element::Tag(static_cast<tag_t>(i));
      default: return Element::Chars("text " + std::to_string(i));
    }
  };
  for (int step = 0; step < 4000; ++step) {
    const int op = static_cast<int>(rng() % 6);
    if (op <= 1 || ref.empty()) {
      list.push_back(make(step));
      ref.push_back(make(step));
    } else if (op == 2) {
      const std::size_t at = rng() % ref.size();
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      ref.erase(ref.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (op == 3) {
      const std::size_t at = rng() % (ref.size() + 1);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), make(step));
      ref.insert(ref.begin() + static_cast<std::ptrdiff_t>(at), make(step));
    } else if (op == 4) {
      const std::size_t n = rng() % 5;
      list.resize(n);
      ref.resize(n);
    } else {
      ElementList copy = list;  // copies, then moves back, in place or not
      ElementList moved = std::move(copy);
      list = moved;
    }
    ASSERT_EQ(std::vector<Element>(list), ref) << "step " << step;
  }
  ElementList texts{Element::Chars("a"), Element::Chars("b"), Element::Chars("c")};
  ElementList other = texts;
  other[0] = Element::Chars("changed");
  EXPECT_EQ(texts.at(0).as_chars(), "a");
  EXPECT_THROW(texts.at(3), std::out_of_range);
}

}  // namespace
