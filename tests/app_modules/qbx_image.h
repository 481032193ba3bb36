// Test-side builder of QBX FEM data files (see the reader's layout).
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "zjhost/fem.h"

namespace varnel_test {

// A QBX file image: halfwords by 1-based address, written big-endian.
class QbxImage {
 public:
  // The index page of the records at halfword `index_page` (80 entries), 1 unless the
  // file carries the header the host's FEM module loads.
  explicit QbxImage(int pages, int index_page = 1)
      : h_(static_cast<std::size_t>(pages) * 2560, 0), pages_(pages), index_(index_page) {}
  void set(int a, int v) { h_[static_cast<std::size_t>(a) - 1] = static_cast<std::uint16_t>(v); }
  void set32(int a, int v) {
    set(a, static_cast<int>(static_cast<std::uint32_t>(v) >> 16));
    set(a + 1, v & 0xFFFF);
  }
  void chars(int a, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); i += 2)
      set(a + static_cast<int>(i / 2), (s[i] << 8) | (i + 1 < s.size() ? s[i + 1] : ' '));
  }
  // Entry of record r in the index page (80 entries per page).
  int entry(int r) const { return index_ + 32 * r - 32; }
  // The header of a file the host's FEM module loads, at halfword 1: "QBX1", the
  // highest record, the entries per index page, the index pages (`index_pages`, or the
  // one at the image's index page), the first record and the record count of kinds 1
  // to 7 (index 0 unused).
  void header(int highest, const std::vector<int>& first, const std::vector<int>& count, int entries_per_page = 80,
              std::vector<int> index_pages = {}) {
    if (index_pages.empty()) index_pages = {index_};
    chars(1, "QBX1");
    set32(3, highest);
    set32(5, entries_per_page);
    set32(7, static_cast<int>(index_pages.size()));
    for (int k = 1; k <= 7; ++k) {
      set32(9 + 2 * (k - 1), k < static_cast<int>(first.size()) ? first[static_cast<std::size_t>(k)] : 0);
      set32(23 + 2 * (k - 1), k < static_cast<int>(count.size()) ? count[static_cast<std::size_t>(k)] : 0);
    }
    for (std::size_t g = 0; g < index_pages.size(); ++g) set32(37 + 2 * static_cast<int>(g), index_pages[g]);
  }
  // The file's bytes, its first `halfwords` halfwords (all when 0).
  std::string bytes(std::size_t halfwords = 0) const {
    std::string out;
    for (std::size_t i = 0; i < h_.size() && (halfwords == 0 || i < halfwords); ++i) {
      out.push_back(static_cast<char>(h_[i] >> 8));
      out.push_back(static_cast<char>(h_[i] & 0xFF));
    }
    return out;
  }
  void save(const std::string& path, std::size_t halfwords = 0) const {
    std::ofstream out(path, std::ios::binary);
    out << bytes(halfwords);
  }
  void record(int r, int next, int items, std::vector<int> item_blocks, int attribute2 = 0) {
    int e = entry(r);
    set(e, 0);
    set(e + 2, attribute2);
    set32(e + 6, next);
    set32(e + 8, items);
    for (std::size_t k = 0; k < item_blocks.size(); ++k) set32(e + 10 + 2 * static_cast<int>(k), item_blocks[k]);
  }
  void block(int a, int link, std::vector<int> data) {
    set32(a, link);
    set32(a + 2, static_cast<int>(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) set(a + 4 + static_cast<int>(i), data[i]);
  }
  varnel::fem::QbxHeader write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    for (std::uint16_t v : h_) {
      out.put(static_cast<char>(v >> 8));
      out.put(static_cast<char>(v & 0xFF));
    }
    out.close();
    varnel::fem::QbxHeader header;
    header.fid = zjhost::fem::open_file(path, false);
    header.pages = pages_;
    header.entries_per_page = 80;
    header.index_pages = {1};
    return header;
  }

 private:
  std::vector<std::uint16_t> h_;
  int pages_;
  int index_;
};

}  // namespace varnel_test
