// Old CAM records taken whole: occurrence 1 of a code with the word-image mark as its
// image of 32-bit words in a zeroed buffer of a fixed size. At most the buffer is read,
// so a short record reads as zeros past its end; a longer one gives its first words,
// and writing back puts only those back (the words past the buffer stay in the record).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "zjhost/cam_records.h"
#include "zjhost/rm.h"

namespace varnel::cam {

class OldImage {
 public:
  explicit OldImage(std::size_t bytes) : words_(bytes / 4, 0) {}

  // Reads occurrence 1 of the code, at most the buffer; false when the entity has none.
  bool read(tag_t entity, int code) {
    const int one = 1;
    if (rm503(&entity, &code, nullptr) < 1) return false;
    record_words_ = CAM_ask_record_words(&entity, &code, &one);
    copied_ = std::min(record_words_, static_cast<int>(words_.size()));
    if (copied_ > 0) rm402(&entity, &code, &one, &copied_, words_.data());
    return true;
  }
  // Writes the words read back over occurrence 1.
  void write_back(tag_t entity, int code) const {
    const int one = 1;
    if (copied_ > 0) rm412(&entity, &code, &one, &copied_, words_.data());
  }
  // Appends the whole buffer as a new record of the code.
  void create(tag_t entity, int code) const {
    const int count = static_cast<int>(words_.size());
    rm202(&entity, &code, &count, words_.data());
  }

  // The words of the record read, and those of them past the buffer.
  int record_words() const { return record_words_; }
  int words_past_buffer() const { return record_words_ - copied_; }
  // The whole buffer, for routines that take an old record's image.
  const int* words() const { return words_.data(); }

  int int_at(std::size_t byte) const { return byte / 4 < words_.size() ? words_[byte / 4] : 0; }
  void set_int(std::size_t byte, int v) {
    if (byte / 4 < words_.size()) words_[byte / 4] = v;
  }
  double real_at(std::size_t byte) const {
    double d = 0.0;
    if (byte / 4 + 1 < words_.size()) std::memcpy(&d, &words_[byte / 4], sizeof d);
    return d;
  }
  void set_real(std::size_t byte, double d) {
    if (byte / 4 + 1 < words_.size()) std::memcpy(&words_[byte / 4], &d, sizeof d);
  }
  // Sets the ints of bytes `from` to `to` (inclusive) to `v`.
  void fill(std::size_t from, std::size_t to, int v) {
    for (std::size_t b = from; b <= to; b += 4) set_int(b, v);
  }
  void clear(std::size_t from, std::size_t to) { fill(from, to, 0); }
  // `count` characters from byte `byte`: two to a word, in its first two bytes.
  std::vector<char> text_at(std::size_t byte, std::size_t count) const {
    std::vector<char> out(count, ' ');
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t w = byte / 4 + i / 2;
      if (w >= words_.size()) break;
      unsigned char b[4];
      std::memcpy(b, &words_[w], sizeof b);
      out[i] = static_cast<char>(b[i % 2]);
    }
    return out;
  }

 private:
  std::vector<int> words_;
  int copied_ = 0;
  int record_words_ = 0;
};

}  // namespace varnel::cam
