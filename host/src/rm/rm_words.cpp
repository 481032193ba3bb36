// Record manager: word images of codes with the word-image mark. The records of such
// a code are seen as one run of 32-bit words in record order: an int or a tag is one
// word, a real two (its bytes as the machine stores them), a text two characters a
// word (the characters in the word's first two bytes, blanks after them and after an
// odd last character), an open element one zero word.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rm_internal.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace zjhost::rm {
namespace detail {
namespace {

using Word = std::uint32_t;

int words_of(const Element& el) {
  switch (el.kind()) {
    case Kind::Real: return 2;
    case Kind::Chars: return static_cast<int>((el.as_chars().size() + 1) / 2);
    default: return 1;
  }
}

void append_image(const Element& el, std::vector<Word>* image) {
  switch (el.kind()) {
    case Kind::Int: image->push_back(static_cast<Word>(el.as_int())); break;
    case Kind::Tag: image->push_back(static_cast<Word>(el.as_tag())); break;
    case Kind::Real: {
      Word w[2];
      const double d = el.as_real();
      std::memcpy(w, &d, sizeof d);
      image->insert(image->end(), w, w + 2);
      break;
    }
    case Kind::Chars: {
      const std::string& s = el.as_chars();
      for (std::size_t i = 0; i < s.size(); i += 2) {
        unsigned char b[4] = {static_cast<unsigned char>(s[i]),
                              static_cast<unsigned char>(i + 1 < s.size() ? s[i + 1] : ' '), ' ', ' '};
        Word w;
        std::memcpy(&w, b, sizeof w);
        image->push_back(w);
      }
      break;
    }
    case Kind::None: image->push_back(0); break;
  }
}

// The element a run of words (its words as the image holds them) stands for.
Element element_from(Kind kind, const Word* w, std::size_t chars) {
  switch (kind) {
    case Kind::Real: {
      double d;
      std::memcpy(&d, w, sizeof d);
      return Element::Real(d);
    }
    case Kind::Chars: {
      std::string s(chars, ' ');
      for (std::size_t i = 0; i < chars; ++i) {
        unsigned char b[4];
        std::memcpy(b, &w[i / 2], sizeof b);
        s[i] = static_cast<char>(b[i % 2]);
      }
      return Element::Chars(std::move(s));
    }
    case Kind::Tag: return Element::Tag(static_cast<tag_t>(w[0]));
    default: return Element::Int(static_cast<int>(w[0]));
  }
}

}  // namespace

bool word_code(int code) {
  const CodeInfo* c = code_info(code);
  return c != nullptr && c->words;
}

void word_read(const char* fn, Entity& e, int code, int first, int count, int* out) {
  const long long last = static_cast<long long>(first) + count - 1;
  CodeRecords* a = area_of(e, code);
  long long at = 1;  // number of the first word of the record
  std::vector<Word> image;
  if (a != nullptr)
    for (const Record& r : a->records) {
      if (at > last) break;
      image.clear();
      for (const Element& el : r.elements) append_image(el, &image);
      if (r.elements.empty()) image.push_back(0);
      for (std::size_t i = 0; i < image.size(); ++i) {
        const long long n = at + static_cast<long long>(i);
        if (n >= first && n <= last) out[n - first] = static_cast<int>(image[i]);
      }
      at += static_cast<long long>(image.size());
    }
  if (at <= last)
    misuse(kStrictNoRecord, "%s: entity %u has no word %lld of code %d (%lld present)", fn, e.tag_,
           at > first ? at : static_cast<long long>(first), code, at - 1);
}

void word_write(const char* fn, Entity& e, int code, int first, int count, const int* values) {
  const long long last = static_cast<long long>(first) + count - 1;
  CodeRecords* a = area_of(e, code);
  long long at = 1;
  std::vector<Word> image;
  const std::size_t records = a == nullptr ? 0 : a->records.size();
  for (std::size_t rec = 0; rec < records && at <= last; ++rec) {
    Record& r = area_of(e, code)->records[rec];
    image.clear();
    for (const Element& el : r.elements) append_image(el, &image);
    const long long size = r.elements.empty() ? 1 : static_cast<long long>(image.size());
    if (at + size - 1 < first) {
      at += size;
      continue;
    }
    if (r.elements.empty()) {
      // An empty record's one open word takes an int.
      write_element(fn, e, code, static_cast<int>(rec) + 1, r, 1, Element::Int(values[at - first]));
      at += 1;
      continue;
    }
    // Patch the record's image, then put back each element whose words changed.
    for (long long n = std::max<long long>(at, first); n <= std::min(last, at + size - 1); ++n)
      image[static_cast<std::size_t>(n - at)] = static_cast<Word>(values[n - first]);
    std::size_t w = 0;
    for (std::size_t i = 0; i < r.elements.size(); ++i) {
      const int n = words_of(r.elements[i]);
      const long long lo = at + static_cast<long long>(w), hi = lo + n - 1;
      if (hi >= first && lo <= last) {
        const Kind kind = r.elements[i].kind();
        if (kind == Kind::Tag) {
          misuse(kStrictWrongKind, "%s: entity %u code %d word %lld holds a tag", fn, e.tag_, code, lo);
        } else {
          Element value = element_from(kind, &image[w], r.elements[i].as_chars().size());
          write_element(fn, e, code, static_cast<int>(rec) + 1, area_of(e, code)->records[rec],
                        static_cast<int>(i) + 1, std::move(value));
        }
      }
      w += static_cast<std::size_t>(n);
    }
    at += size;
  }
  if (at <= last)
    misuse(kStrictNoRecord, "%s: entity %u has no word %lld of code %d (%lld present)", fn, e.tag_,
           at > first ? at : static_cast<long long>(first), code, at - 1);
  touch(e);
}

void word_append(const char* fn, Entity& e, int code, int count, const int* values) {
  // The words make one record: by the code's element kinds where it has them (ints
  // and reals; a text or a tag has no width of its own), else an int a word.
  const CodeInfo* c = code_info(code);
  std::vector<Word> image(values, values + count);
  Record r;
  std::size_t w = 0;
  for (std::size_t i = 0; w < image.size(); ++i) {
    const Kind kind = c != nullptr && i < c->kinds.size() ? c->kinds[i] : Kind::Int;
    if (kind == Kind::Chars || kind == Kind::Tag) {
      misuse(kStrictWrongKind, "%s: code %d element %zu is a %s, not a word", fn, code, i + 1, kind_name(kind));
      return;
    }
    if (kind == Kind::Real && w + 1 >= image.size()) {
      misuse(kStrictBadArgument, "%s: code %d ends in half a real", fn, code);
      return;
    }
    r.elements.push_back(element_from(kind, &image[w], 0));
    w += kind == Kind::Real ? 2 : 1;
  }
  make_area(e, code).records.push_back(std::move(r));
  touch(e);
}

}  // namespace detail
}  // namespace zjhost::rm
