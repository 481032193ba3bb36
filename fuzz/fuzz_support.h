// What the fuzz targets share: the file an input is written to, the record layouts
// of the seed corpora, the file-manager header of a local plain part file put before
// an input, and the reading of an input byte by byte into records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

namespace varnel_fuzz {

// The one scratch file of the process (removed at exit).
inline const std::string& file_path() {
  static zjhost::testing::TempDir dir;
  static const std::string path = dir.file("fuzz.prt");
  return path;
}

// Layouts of the test codes the builder-made seed files use.
inline void register_seed_layouts() {
  using zjhost::testing::register_layout;
  register_layout(7001, {0, 0, 1, 0, 3});     // numeric, three 16-bit integers per item
  register_layout(7002, {0, 0, 1, 1, 0});     // plain texts
  register_layout(7003, {1, 1, 1, 2, 2});     // leading integer, two texts, two integers
  register_layout(7004, {0, 0, 1, 0, 3000});  // numeric items of 3000 halfwords
  register_layout(7005, {0, 0, 1, 0, 0});     // numeric items of no halfwords
  register_layout(7006, {0, 0, 1, 1, 0});     // plain texts (file names)
}

// The input as the data of a local plain part file: the file-manager header first.
inline std::vector<std::uint8_t> local_part_file(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes = zjhost::testing::HwFileBuilder{}.build();
  bytes.resize(2 * FM_HEADER_HALFWORDS);
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

// The input read front to back; past its end every byte reads as zero.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return pos_ < size_; }
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  void copy(void* out, std::size_t n) {
    std::memset(out, 0, n);
    const std::size_t take = n < size_ - pos_ ? n : size_ - pos_;
    std::memcpy(out, data_ + pos_, take);
    pos_ += take;
  }
  template <class T>
  T value() {
    T v;
    copy(&v, sizeof v);
    return v;
  }
  // A length byte (modulo `limit`), then that many characters.
  std::string text(std::size_t limit = 256) {
    std::string s(u8() % limit, '\0');
    copy(s.data(), s.size());
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A record read from the input: an element count (below `max_elements`), per element
// a kind (int, real, tag, text) and its value: 4 bytes, 8 bytes, the tag `tag_of`
// gives for the next byte, or a text (its length below `text_limit`).
template <typename TagOf>
zjhost::rm::Record record_of(Bytes& in, int max_elements, TagOf tag_of, std::size_t text_limit = 256) {
  using zjhost::rm::Element;
  zjhost::rm::Record record;
  const int elements = in.u8() % max_elements;
  for (int k = 0; k < elements; ++k) {
    switch (in.u8() % 4) {
      case 0:
        record.elements.push_back(Element::Int(in.value<int>()));
        break;
      case 1:
        record.elements.push_back(Element::Real(in.value<double>()));
        break;
      case 2:
        record.elements.push_back(Element::Tag(tag_of(in.u8())));
        break;
      default:
        record.elements.push_back(Element::Chars(in.text(text_limit)));
    }
  }
  return record;
}

// The tag a byte names among the entities made so far: 0 or past the last is the
// null tag, i the i-th entity.
inline tag_t made_entity(const std::vector<tag_t>& made, std::uint8_t i) {
  return i == 0 || i > made.size() ? NULL_TAG : made[i - 1];
}

}  // namespace varnel_fuzz
