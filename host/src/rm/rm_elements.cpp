// Record manager: the elements of a record (a number, a tag or a text in 16 bytes)
// and the list a record holds them in (up to two in place).
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "zjhost/rm.h"

namespace zjhost::rm {

Element Element::Chars(std::string v) {
  Element e;
  // The kind is set only after the string exists, so an allocation that throws does not leave an
  // element claiming a text it lacks.
  e.v_.s = new std::string(std::move(v));
  e.kind_ = Kind::Chars;
  return e;
}
Element Element::Zero(Kind kind) {
  switch (kind) {
    case Kind::Int: return Int(0);
    case Kind::Real: return Real(0.0);
    case Kind::Tag: return Tag(NULL_TAG);
    case Kind::Chars: return Chars({});
    case Kind::None: break;
  }
  return Element{};
}
const std::string& Element::as_chars() const {
  // Elements of other kinds have no string to refer to, so they share one static empty string
  // whose reference stays valid after the call.
  static const std::string kEmpty;
  return kind_ == Kind::Chars ? *v_.s : kEmpty;
}
bool Element::operator==(const Element& o) const {
  // Kinds are compared first because the kind decides which member of v_ may be read. An Int 0 and
  // a Real 0.0 are therefore unequal, while two None elements are equal.
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Int: return v_.i == o.v_.i;
    case Kind::Real: return v_.d == o.v_.d;
    case Kind::Tag: return v_.t == o.v_.t;
    case Kind::Chars: return *v_.s == *o.v_.s;
    case Kind::None: break;
  }
  return true;
}

Element& ElementList::at(size_type i) {
  if (i >= size_) throw std::out_of_range("ElementList::at");
  return data()[i];
}
const Element& ElementList::at(size_type i) const {
  if (i >= size_) throw std::out_of_range("ElementList::at");
  return data()[i];
}

void ElementList::regrow(size_type n) {
  // A capacity above kInline is the sign of heap storage, so a heap block must be larger than
  // that. Callers must pass at least size_, since all present elements are moved.
  n = std::max<size_type>(n, kInline + 1);
  auto* fresh = static_cast<Element*>(::operator new(n * sizeof(Element)));
  Element* old = data();
  for (size_type i = 0; i < size_; ++i) {
    new (fresh + i) Element(std::move(old[i]));
    old[i].~Element();
  }
  if (cap_ > kInline) ::operator delete(heap_);
  heap_ = fresh;
  cap_ = static_cast<std::uint32_t>(n);
}

// Overwrites this list without freeing anything, so it must hold no elements or heap block. A heap
// block changes owner; elements in place are moved one by one. The source ends up empty.
void ElementList::take(ElementList& o) noexcept {
  if (o.cap_ > kInline) {
    heap_ = o.heap_;
    cap_ = o.cap_;
    size_ = o.size_;
  } else {
    cap_ = kInline;
    size_ = 0;
    for (size_type i = 0; i < o.size_; ++i) {
      new (reinterpret_cast<Element*>(place_) + i) Element(std::move(o.data()[i]));
      o.data()[i].~Element();
    }
    size_ = o.size_;
  }
  o.cap_ = kInline;
  o.size_ = 0;
}

void ElementList::free_all() {
  clear();
  if (cap_ > kInline) ::operator delete(heap_);
  cap_ = kInline;
}

ElementList::iterator ElementList::erase(const_iterator first, const_iterator last) {
  Element* d = data();
  const auto from = static_cast<size_type>(first - d);
  const auto count = static_cast<size_type>(last - first);
  if (count == 0) return d + from;
  // Closes the gap, then drops the moved-from tail. Erasing positions 1 and 2 of five moves 3 and
  // 4 down and pops two.
  std::move(d + from + count, d + size_, d + from);
  for (size_type i = 0; i < count; ++i) pop_back();
  return data() + from;
}

ElementList::iterator ElementList::insert(const_iterator pos, Element value) {
  // The index is taken first, because emplace_back may move the storage and leave `pos` dangling.
  const auto at_index = static_cast<size_type>(pos - data());
  emplace_back(std::move(value));
  Element* d = data();
  // Brings the appended element into place: inserting x at 1 into a b c gives a b c x, then a x b
  // c.
  std::rotate(d + at_index, d + size_ - 1, d + size_);
  return d + at_index;
}

bool ElementList::operator==(const ElementList& o) const {
  return size_ == o.size_ && std::equal(begin(), end(), o.begin());
}

}  // namespace zjhost::rm
