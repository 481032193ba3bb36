// The table of the place pools' blocks by address, which the object manager asks for
// the tag of a pooled object, and the quarantine of freed places.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "flat_map.h"
#include "place_pool.h"

namespace zjhost::detail {
namespace {
struct PoolBlocks {
  FlatMap by_address;  // address >> kPoolBlockBits -> index + 1
  std::vector<PoolBlock*> blocks;
};
PoolBlocks& pool_blocks() {
  static auto* b = new PoolBlocks;  // never destroyed, like the pools
  return *b;
}
}  // namespace

PoolBlock* pool_block_of(const void* address) {
  PoolBlocks& b = pool_blocks();
  const std::uint32_t i = b.by_address.find(reinterpret_cast<std::uintptr_t>(address) >> kPoolBlockBits);
  return i == 0 ? nullptr : b.blocks[i - 1];
}

void add_pool_block(PoolBlock* block) {
  // Room first, so that storage refused leaves the table without the block.
  PoolBlocks& b = pool_blocks();
  b.blocks.reserve(b.blocks.size() + 1);
  b.by_address.set(reinterpret_cast<std::uintptr_t>(block->base) >> kPoolBlockBits,
                   static_cast<std::uint32_t>(b.blocks.size() + 1));
  b.blocks.push_back(block);
}

void quarantine(void* place, std::size_t bytes) {
  struct Waiting {
    std::deque<std::pair<void*, std::size_t>> places;  // oldest first
    std::size_t bytes = 0;
  };
  static auto* waiting = new Waiting;  // never destroyed, like the pools
  waiting->places.emplace_back(place, bytes);
  waiting->bytes += bytes;
  while (waiting->bytes > kQuarantineBytes) {
    const auto [oldest, size] = waiting->places.front();
    waiting->places.pop_front();
    waiting->bytes -= size;
    pool_block_of(oldest)->pool->reuse(oldest);
  }
}
}  // namespace zjhost::detail
