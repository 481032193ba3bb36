// The dense tables under the stand-in's object and record stores: a random mix of
// inserts, overwrites and erases (which shift later entries back) must answer as a
// node-based map does, for plain keys and for address keys that crowd one window.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

#include "../../host/src/chunked_vector.h"
#include "../../host/src/flat_map.h"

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
  zjhost::detail::FlatMap<> plain;
  agrees_with_reference(plain, 5000, 1, 0);
  // Addresses 48 bytes apart, many in one page, and pages far apart.
  zjhost::detail::FlatMap<true> addresses;
  agrees_with_reference(addresses, 5000, 48, 0x7f0000001000ull);
  zjhost::detail::FlatMap<true> spread;
  agrees_with_reference(spread, 3000, 4096 * 7 + 16, 0x550000000000ull);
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

}  // namespace
