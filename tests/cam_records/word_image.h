// Test helpers of old CAM records with the word-image mark (an image of 32-bit words
// built at byte offsets, added as a record and read back whole) and of the print
// entries of the post block.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace cam_test {

// An old record's word image of `bytes` bytes.
struct Image {
  std::vector<int> w;
  explicit Image(int bytes) : w(static_cast<std::size_t>(bytes / 4), 0) {}
  Image& real(int byte, double d) {
    std::memcpy(&w[static_cast<std::size_t>(byte / 4)], &d, sizeof d);
    return *this;
  }
  Image& set(int byte, int v) {
    w[static_cast<std::size_t>(byte / 4)] = v;
    return *this;
  }
  Image& text(int byte, const std::string& t) {
    std::memcpy(reinterpret_cast<char*>(w.data()) + byte, t.data(), t.size());
    return *this;
  }
  int at(int byte) const { return w[static_cast<std::size_t>(byte / 4)]; }
  double real_at(int byte) const {
    double d = 0;
    std::memcpy(&d, &w[static_cast<std::size_t>(byte / 4)], sizeof d);
    return d;
  }
  void add_to(tag_t e, int code) const {
    const int count = static_cast<int>(w.size());
    rm202(&e, &code, &count, w.data());
  }
};

// Occurrence `record` of a word code read back whole.
inline Image read_image(tag_t e, int code, int record = 1) {
  int first = 1;
  for (int r = 1; r < record; ++r) first += CAM_ask_record_words(&e, &code, &r);
  const int words = CAM_ask_record_words(&e, &code, &record);
  Image out(words * 4);
  if (words > 0) rm402(&e, &code, &first, &words, out.w.data());
  return out;
}

// Elements of occurrence `record` of a record: `n` ints or reals from element `item`,
// or the tag of its first element.
inline std::vector<int> ints_of(tag_t e, int code, int record, int item, int n) {
  std::vector<int> out(static_cast<std::size_t>(n), 0);
  rm422(&e, &code, &record, &item, &n, out.data());
  return out;
}
inline std::vector<double> reals_of(tag_t e, int code, int record, int item, int n) {
  std::vector<double> out(static_cast<std::size_t>(n), 0.0);
  rm423(&e, &code, &record, &item, &n, out.data());
  return out;
}
inline tag_t tag_of(tag_t e, int code, int record) {
  int one = 1;
  tag_t t = NULL_TAG;
  rm407(&e, &code, &record, &one, &t);
  return t;
}

// Print entry n (from 0) of `postp`: three numbers and the start of its text.
inline void print_entry(int n, int w0, int w1, int w2, const std::string& text) {
  zjhost::GlobalBlock& postp = *zjhost::block("postp");
  const std::size_t at = 104 + 144 * static_cast<std::size_t>(n);
  postp.set_int(at, w0);
  postp.set_int(at + 4, w1);
  postp.set_int(at + 8, w2);
  std::memcpy(postp.data() + at + 12, text.data(), text.size());
}

}  // namespace cam_test
