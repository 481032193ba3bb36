// Reading a whole file or pipe into a string. (Copying a stream's buffer into a string
// stream would pass over storage refused on the way: the copy stops short and sets only
// the copy's failure, so that part of the text would pass for all of it.)
#pragma once
#include <istream>
#include <string>

namespace varnel_convert {

// Appends everything `in` gives to `text`: true once its end is met, false when a read
// failed. Storage refused on the way leaves as std::bad_alloc.
inline bool read_whole(std::istream& in, std::string* text) {
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) text->append(block, static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace varnel_convert
