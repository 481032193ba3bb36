// Builder of pre-V10 16-bit part files and pattern files for tests and fuzz corpora.
#include "zjhost/testing/hwfile_builder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "zjhost/rm_codes.h"

namespace zjhost::testing {

// ---------------------------------------------------------------------------
// Temporary directories and whole files
// ---------------------------------------------------------------------------
TempDir::TempDir() {
  // An empty TMPDIR counts as unset, so the directory then goes under /tmp instead of the file
  // system root.
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] != '\0') ? tmp : "/tmp";
  std::string pattern = base + "/zjtest_XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated buffer
  // rather than the string's const data.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + base);
  path_ = buffer.data();
}

// Removes the entries directly inside the directory, then the directory itself. Tests should leave
// only plain files here, because unlink does not remove a subdirectory and rmdir needs an empty
// directory. Failures are ignored, since a destructor has nobody to report them to.
TempDir::~TempDir() {
  if (DIR* d = ::opendir(path_.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((path_ + "/" + name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(path_.c_str());
}

// Replaces any existing file at the path. Throws runtime_error when opening, writing or closing
// fails, so a full disk cannot pass for a written fixture.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // result counts too, because buffered bytes may only reach the disk here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  return bytes;
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------
Fields& Fields::i16(int v) { fields_.push_back({Kind::I16, v, 0, {}}); return *this; }
Fields& Fields::i32(std::int32_t v) { fields_.push_back({Kind::I32, v, 0, {}}); return *this; }
Fields& Fields::f32(float v) { fields_.push_back({Kind::F32, 0, v, {}}); return *this; }
Fields& Fields::f64(double v) { fields_.push_back({Kind::F64, 0, v, {}}); return *this; }
Fields& Fields::byte(int v) { fields_.push_back({Kind::Byte, v, 0, {}}); return *this; }
// Stores the characters without a count. encode() adds a zero byte after an odd length, so the
// next field starts on a halfword boundary again.
Fields& Fields::chars(std::string_view text) {
  fields_.push_back({Kind::Chars, 0, 0, std::string(text)});
  return *this;
}
// A counted text: the count is the true length, without the padding byte. "abc" becomes the
// halfword 3 followed by four bytes, three halfwords in all.
Fields& Fields::text(std::string_view text) { return i16(static_cast<int>(text.size())).chars(text); }
Fields& Fields::append(const Fields& more) {
  fields_.insert(fields_.end(), more.fields_.begin(), more.fields_.end());
  return *this;
}

// Turns the recorded fields into bytes in the order they were added. The machine representation is
// chosen only here, so one field list can be encoded for several machines. An unknown
// representation throws before anything is written.
std::vector<std::uint8_t> Fields::encode(int rep) const {
  if (!zjhost::files::rep_known(rep)) throw std::invalid_argument("unknown machine representation");
  std::vector<std::uint8_t> out;
  unsigned char b[8];
  for (const Field& f : fields_) {
    switch (f.kind) {
      case Kind::I16:
        // Narrowing keeps the low 16 bits, so callers may pass either 65535 or -1 for the same
        // halfword.
        zjhost::files::encode_i16(rep, static_cast<std::int16_t>(f.i), b);
        out.insert(out.end(), b, b + 2);
        break;
      case Kind::I32:
        zjhost::files::encode_i32(rep, static_cast<std::int32_t>(f.i), b);
        out.insert(out.end(), b, b + 4);
        break;
      case Kind::F32:
        zjhost::files::encode_f32(rep, static_cast<float>(f.r), b);
        out.insert(out.end(), b, b + 4);
        break;
      case Kind::F64:
        zjhost::files::encode_f64(rep, f.r, b);
        out.insert(out.end(), b, b + 8);
        break;
      case Kind::Byte:
        // A single byte gets no padding, unlike Chars, so an odd number of them leaves the output
        // at an odd length.
        out.push_back(static_cast<std::uint8_t>(f.i));
        break;
      case Kind::Chars:
        out.insert(out.end(), f.s.begin(), f.s.end());
        if (f.s.size() % 2 == 1) out.push_back(0);
        break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Blocks and entities
// ---------------------------------------------------------------------------
Block& Block::item(Item it) { items.push_back(std::move(it)); return *this; }
// Adds one item with one text, whose count is taken from the length when the block is encoded.
Block& Block::text(std::string_view chars) {
  Item it;
  it.texts.push_back({std::string(chars), std::nullopt});
  return item(std::move(it));
}
// Adds a text with no characters but an explicit count. With a negative count, add_text() writes
// the count halfword and nothing after it.
Block& Block::missing_text(int count) {
  Item it;
  it.texts.push_back({"", count});
  return item(std::move(it));
}
Block& Block::numbers(std::vector<double> values) {
  Item it;
  it.numbers = std::move(values);
  return item(std::move(it));
}
// Adds an item for codes whose layout mixes a leading halfword, texts and numbers. encode_block()
// decides from the code's layout which of these are written and how many.
Block& Block::structured(int leading, std::vector<Text> texts, std::vector<double> values) {
  Item it;
  it.leading = leading;
  it.texts = std::move(texts);
  it.numbers = std::move(values);
  return item(std::move(it));
}
// The given fields replace the whole item and bypass the code's layout, which allows items that do
// not match their code.
Block& Block::raw(Fields fields) {
  Item it;
  it.raw = std::move(fields);
  return item(std::move(it));
}
// Overrides only the count written in the block's head. All the items are still written, so the
// two can be made to disagree.
Block& Block::item_count(int h) { count = h; return *this; }

// These five values become halfwords 9 to 13 of the entity when build() lays out its body.
Entity& Entity::words(int d9, int d10, int d11, int d12, int d13) {
  display[0] = d9;
  display[1] = d10;
  display[2] = d11;
  display[3] = d12;
  display[4] = d13;
  return *this;
}

// Opens a new block under this code and returns it, so that the caller can chain items onto it.
Block& Entity::record(int code) {
  blocks.emplace_back();
  blocks.back().code = code;
  return blocks.back();
}

namespace {

// s halfwords of numbers of a number type.
void add_numbers(Fields& f, int number_type, int s, const std::vector<double>& numbers) {
  // A size of zero or less writes nothing, not even padding.
  if (s <= 0) return;
  // Numbers the item does not supply are written as zero, and numbers beyond the layout's size are
  // dropped. The size on file therefore depends on the layout alone.
  auto number = [&](std::size_t i) { return i < numbers.size() ? numbers[i] : 0.0; };
  int used = 0;
  if (number_type == 3) {
    for (int i = 0; i < s / 2; ++i) f.i32(static_cast<std::int32_t>(number(static_cast<std::size_t>(i))));
    used = 2 * (s / 2);
  } else if (number_type == 4) {
    for (int i = 0; i < s / 4; ++i) f.f64(number(static_cast<std::size_t>(i)));
    used = 4 * (s / 4);
  } else {
    for (int i = 0; i < s; ++i) f.i16(static_cast<int>(number(static_cast<std::size_t>(i))));
    used = s;
  }
  // Fills what is left when the size is no multiple of the number width. With type 4 and s = 7,
  // one double takes four halfwords and three zeros follow.
  for (; used < s; ++used) f.i16(0);
}

// Writes the count and then the characters. An explicit count replaces the length but does not
// change the characters written, and a negative count stands alone.
void add_text(Fields& f, const Text& t) {
  int count = t.count.value_or(static_cast<int>(t.chars.size()));
  f.i16(count);
  if (count >= 0) f.chars(t.chars);
}

// Encodes a block as item count, 32-bit code and items. The items carry no description of
// themselves, so their shape comes from the layout that rm507 reports for the code, the same for
// each item that is not raw.
Fields encode_block(const Block& b) {
  Fields f;
  const std::vector<Item>& items = b.items;
  f.i16(b.count.value_or(static_cast<int>(items.size())));
  f.i32(b.code);
  int layout[5] = {0, 0, 0, 0, 0};
  rm507(&b.code, layout);
  int kind = layout[0], leading = layout[1], number_type = layout[2], texts = layout[3], s = layout[4];
  static const Text empty{};
  for (const Item& it : items) {
    if (it.raw) {
      f.append(*it.raw);
    } else if (texts == 0) {
      add_numbers(f, number_type, s, it.numbers);
    } else if (kind == 0) {
      // Kind 0 with texts holds exactly one text per item; the leading value and the numbers are
      // not written, even if the item has them.
      add_text(f, it.texts.empty() ? empty : it.texts[0]);
    } else {
      if (leading > 0) f.i16(it.leading);
      for (int k = 0; k < texts; ++k) {
        // The layout fixes how many texts are written. One that the item lacks becomes a zero
        // count, and surplus texts are ignored.
        add_text(f, static_cast<std::size_t>(k) < it.texts.size() ? it.texts[static_cast<std::size_t>(k)] : empty);
      }
      add_numbers(f, number_type, s, it.numbers);
    }
  }
  return f;
}

// Splits a halfword position over two halfwords, high part first. Position 70000 gives 1 and 4464,
// since 70000 = 1 * 65536 + 4464.
void put_position(Fields& f, long position) {
  f.i16(static_cast<std::int16_t>(static_cast<std::uint16_t>((position >> 16) & 0xFFFF)));
  f.i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(position & 0xFFFF)));
}

}  // namespace

// ---------------------------------------------------------------------------
// The builder
// ---------------------------------------------------------------------------
HwFileBuilder::HwFileBuilder() = default;

HwFileBuilder& HwFileBuilder::rep(int representation) { rep_ = representation; return *this; }
HwFileBuilder& HwFileBuilder::revision(int r) { revision_ = r; return *this; }
HwFileBuilder& HwFileBuilder::header_length(int l) { header_length_ = l; return *this; }
// Overrides one header halfword. The index is the halfword's number after the length, so slot 0 of
// the vector stays unused. Any characters set for the same index are dropped, so the later call
// wins. An index beyond the header length is kept but not written.
HwFileBuilder& HwFileBuilder::header_word(int index, int v) {
  if (index < 1) throw std::invalid_argument("header halfwords are numbered from 1");
  if (header_words_.size() <= static_cast<std::size_t>(index)) header_words_.resize(static_cast<std::size_t>(index) + 1);
  if (header_chars_.size() > static_cast<std::size_t>(index)) header_chars_[static_cast<std::size_t>(index)].reset();
  header_words_[static_cast<std::size_t>(index)] = v;
  return *this;
}
// The counterpart of header_word() for two characters, which clears a number set for the same
// index. Longer input is cut and shorter input is filled with blanks, so "A" becomes "A ".
HwFileBuilder& HwFileBuilder::header_chars(int index, std::string_view two_chars) {
  if (index < 1) throw std::invalid_argument("header halfwords are numbered from 1");
  if (header_chars_.size() <= static_cast<std::size_t>(index)) header_chars_.resize(static_cast<std::size_t>(index) + 1);
  if (header_words_.size() > static_cast<std::size_t>(index)) header_words_[static_cast<std::size_t>(index)].reset();
  std::string c(two_chars.substr(0, 2));
  c.resize(2, ' ');
  header_chars_[static_cast<std::size_t>(index)] = c;
  return *this;
}
// Kept at exactly six characters because build() cuts it into three pairs for header halfwords 1
// to 3.
HwFileBuilder& HwFileBuilder::magic(std::string_view six_chars) {
  magic_ = std::string(six_chars.substr(0, 6));
  magic_.resize(6, ' ');
  return *this;
}
// Sets the number of chain heads in index table 1. While the value is negative, build() uses the
// highest chain number among the entities.
HwFileBuilder& HwFileBuilder::chains(int n) { chains_ = n; return *this; }
// Forces the head of a chain to a given pair. build() applies these after the computed heads and
// in call order, so the last one for a chain wins.
HwFileBuilder& HwFileBuilder::chain_head(int chain, int hi, int lo) {
  heads_.push_back({chain, {hi, lo}});
  return *this;
}
HwFileBuilder& HwFileBuilder::trailer(int a, int b) { trailer_ = std::make_pair(a, b); return *this; }
HwFileBuilder& HwFileBuilder::no_trailer() { trailer_.reset(); return *this; }
HwFileBuilder& HwFileBuilder::no_end_marker() { end_marker_ = false; return *this; }
HwFileBuilder& HwFileBuilder::fm_header(bool on) { fm_header_ = on; return *this; }
HwFileBuilder& HwFileBuilder::fm_level(int level) { fm_level_ = level; return *this; }
HwFileBuilder& HwFileBuilder::fm_machine(int machine) { fm_machine_ = machine; return *this; }
HwFileBuilder& HwFileBuilder::fm_kept(int value) { fm_kept_ = value; return *this; }
HwFileBuilder& HwFileBuilder::storage(bool on) { storage_ = on; return *this; }
// Cuts the finished file to this many bytes, counted from its very start and so including the FM
// header. A limit at or above the real size has no effect.
HwFileBuilder& HwFileBuilder::truncate(std::size_t bytes) { truncate_ = bytes; return *this; }
// Extra fields accumulate over several calls and end up behind the trailer.
HwFileBuilder& HwFileBuilder::append(Fields more) { append_.append(more); return *this; }

// The default old_id is the entity's place in the file, counted from 1. The caller can change it
// through the returned reference.
Entity& HwFileBuilder::entity(int type, int subtype) {
  entities_.emplace_back();
  Entity& e = entities_.back();
  e.type = type;
  e.subtype = subtype;
  e.old_id = static_cast<int>(entities_.size());
  return e;
}

// Returns the section's data so that the caller can fill it. The extra halfwords belong to the
// section's head and lengthen its count; the data does not.
Fields& HwFileBuilder::section(int code, int flag, std::vector<int> extra) {
  sections_.emplace_back();
  Section& s = sections_.back();
  s.code = code;
  s.flag = flag;
  s.extra = std::move(extra);
  return s.data;
}

// Switches build() to a pattern file: after the header come this 32-bit value and the returned
// fields, while index tables, entities, end marker and sections are left out.
Fields& HwFileBuilder::pattern(int value) {
  pattern_value_ = value;
  return pattern_data_;
}

// Works in two passes, because the header, the chain heads and the entity links hold positions of
// things that come later. The first pass encodes the entity bodies and adds up their sizes; the
// second writes everything with the positions known. The setters' values are left unchanged, so it
// can be called again.
std::vector<std::uint8_t> HwFileBuilder::build() {
  // Entity bodies (everything but e1/e2), to know every entity's position first.
  std::vector<std::vector<std::uint8_t>> bodies;
  std::vector<int> counts;
  for (const Entity& e : entities_) {
    // The count says how many halfwords e1, e2 and so on the entity has. A smaller count than 14
    // drops the last ones, and a larger one adds zeros.
    int n = e.count.value_or(14);
    counts.push_back(n);
    Fields body;
    int ev[15] = {0};
    ev[3] = e.display_kind;
    ev[4] = e.e4;
    ev[5] = e.blocks_count.value_or(static_cast<int>(e.blocks.size()));
    ev[6] = e.old_id;
    ev[7] = e.type;
    ev[8] = e.subtype;
    for (int k = 0; k < 5; ++k) ev[9 + k] = e.display[k];
    ev[14] = e.e14;
    for (int k = 3; k <= n; ++k) body.i16(k <= 14 ? ev[k] : 0);
    for (const Block& b : e.blocks) body.append(encode_block(b));
    bodies.push_back(body.encode(rep_));
  }

  int used_chains = 0;
  for (const Entity& e : entities_) used_chains = std::max(used_chains, e.chain_number);
  // A forced chain count may be smaller than the chain numbers in use; those chains then get no
  // head in table 1, but their entities are still linked.
  int chain_count = chains_ >= 0 ? chains_ : used_chains;
  bool pattern_file = pattern_value_.has_value();

  // Halfword offsets of the data.
  long header_halfwords = 1 + std::max(header_length_, 0);
  // Positions count halfwords from 0 at the header's length field and leave out the FM header.
  // With header length 10 and one chain, the first entity lies at 11 + 2 + 2 + 3 = 18. With count
  // 14 and no blocks it takes 3 + 12 halfwords, so the next one lies at 33.
  long offset = header_halfwords;
  positions_.clear();
  section_position_ = -1;
  if (!pattern_file) {
    offset += 2 + 2L * chain_count + 3;  // table 1: count, halfword 1, the heads; table 2
    for (std::size_t i = 0; i < entities_.size(); ++i) {
      positions_.push_back(offset);
      long head = 1 + std::min(std::max(counts[i], 0), 2);  // count, e1, e2 as far as written
      offset += head + static_cast<long>(bodies[i].size() / 2);
    }
    if (end_marker_) offset += 1;
    // Sections start right after the end marker, or in its place when it is switched off. -1
    // records that there are none.
    section_position_ = sections_.empty() ? -1 : offset;
  }

  Fields data;
  // Header.
  data.i16(header_length_);
  // A negative length is written as it is but yields no cells, in step with header_halfwords
  // above.
  int cells = std::max(header_length_, 0);
  for (int k = 1; k <= cells; ++k) {
    auto idx = static_cast<std::size_t>(k);
    // Explicit characters or numbers take precedence over all the defaults below, including the
    // magic and the revision.
    if (idx < header_chars_.size() && header_chars_[idx]) {
      data.chars(*header_chars_[idx]);
    } else if (idx < header_words_.size() && header_words_[idx]) {
      data.i16(*header_words_[idx]);
    } else if (k <= 3) {
      data.chars(magic_.substr(2 * static_cast<std::size_t>(k - 1), 2));
    } else if (k == 4) {
      data.i16(revision_);
    } else if (k == 8 || k == 9) {
      // Halfwords 8 and 9 hold the section position, high part first, from revision 8 on, and zero
      // before that. Without sections, and in a pattern file, both are -1.
      long pos = revision_ >= 8 ? section_position_ : 0;
      if (pos < 0) data.i16(-1);
      else data.i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(k == 8 ? (pos >> 16) & 0xFFFF : pos & 0xFFFF)));
    } else if (k == 14 && revision_ >= 11) {
      data.i16(rep_);
    } else if (revision_ >= 11 && ((k >= 17 && k <= 82) || (k >= 84 && k <= 149))) {
      data.chars("  ");
    } else {
      data.i16(0);
    }
  }

  if (pattern_file) {
    data.i32(*pattern_value_);
    data.append(pattern_data_);
  } else {
    // Index table 1.
    std::vector<std::pair<int, int>> heads(static_cast<std::size_t>(chain_count) + 1, {-1, -1});
    // The first entity of a chain in file order becomes its head. A high part of -1 marks a head
    // not yet set; real positions are masked to 0..65535 and cannot collide with it.
    for (std::size_t i = 0; i < entities_.size(); ++i) {
      int c = entities_[i].chain_number;
      if (c >= 1 && c <= chain_count && heads[static_cast<std::size_t>(c)].first == -1) {
        long p = positions_[i];
        heads[static_cast<std::size_t>(c)] = {static_cast<int>((p >> 16) & 0xFFFF), static_cast<int>(p & 0xFFFF)};
      }
    }
    for (const auto& [c, pos] : heads_) {
      if (c >= 1 && c <= chain_count) heads[static_cast<std::size_t>(c)] = pos;
    }
    // The count leaves itself out: one zero halfword and two per chain, so three chains give 7.
    data.i16(2 * chain_count + 1).i16(0);
    for (int c = 1; c <= chain_count; ++c) data.i16(heads[static_cast<std::size_t>(c)].first).i16(heads[static_cast<std::size_t>(c)].second);
    // Index table 2.
    data.i16(2).i16(0).i16(0);
  }
  std::vector<std::uint8_t> bytes = data.encode(rep_);

  if (!pattern_file) {
    // Entities, with e1/e2 linking each chain.
    for (std::size_t i = 0; i < entities_.size(); ++i) {
      const Entity& e = entities_[i];
      long next = -1;
      if (e.next_index) {
        // The index counts entities from 0 and may point backwards or at the entity itself, which
        // allows loops. at() throws out_of_range for an index that does not exist.
        next = positions_.at(static_cast<std::size_t>(*e.next_index));
      } else if (e.chain_number > 0) {
        // The default link goes to the next later entity of the same chain. The last one finds
        // none and gets -1, -1.
        for (std::size_t j = i + 1; j < entities_.size(); ++j) {
          if (entities_[j].chain_number == e.chain_number) {
            next = positions_[j];
            break;
          }
        }
      }
      Fields head;
      head.i16(counts[i]);
      Fields link;
      // An explicit pair wins over both next_index and the computed link, and is written without
      // checking it against real positions.
      if (e.next_position) {
        link.i16(e.next_position->first).i16(e.next_position->second);
      } else if (next < 0) {
        link.i16(-1).i16(-1);
      } else {
        put_position(link, next);
      }
      const auto& l = link.list();
      // A count of 1 writes only e1 and a count of 0 neither. This has to match the head size used
      // for the positions above, or later links would point to the wrong halfword.
      for (int k = 0; k < std::min(std::max(counts[i], 0), 2); ++k) head.append(Fields().i16(static_cast<int>(l[static_cast<std::size_t>(k)].i)));
      auto hb = head.encode(rep_);
      bytes.insert(bytes.end(), hb.begin(), hb.end());
      bytes.insert(bytes.end(), bodies[i].begin(), bodies[i].end());
    }
    Fields tail;
    if (end_marker_) tail.i16(-1);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const Section& s = sections_[i];
      bool last = i + 1 == sections_.size();
      // Unless set explicitly, the links are (1, 0) while another section follows and (0, 0) for
      // the last.
      auto links = s.links.value_or(last ? std::make_pair(0, 0) : std::make_pair(1, 0));
      // The count covers code, two links, flag and the extra halfwords, but neither itself nor the
      // data. Two extra halfwords give 6.
      tail.i16(4 + static_cast<int>(s.extra.size())).i16(s.code).i16(links.first).i16(links.second).i16(s.flag);
      for (int x : s.extra) tail.i16(x);
      tail.append(s.data);
    }
    auto tb = tail.encode(rep_);
    bytes.insert(bytes.end(), tb.begin(), tb.end());
  } else if (bytes.size() % 2 == 1) {
    // Pattern data may contain single bytes, so it is filled up to a whole halfword before the
    // trailer.
    bytes.push_back(0);
  }
  if (trailer_) {
    auto tb = Fields().i16(trailer_->first).i16(trailer_->second).encode(rep_);
    bytes.insert(bytes.end(), tb.begin(), tb.end());
  }
  auto ab = append_.encode(rep_);
  bytes.insert(bytes.end(), ab.begin(), ab.end());
  // Taken before the FM header is added and before truncation, so it describes the complete data.
  data_halfwords_ = static_cast<long>(bytes.size() / 2);

  if (fm_header_) {
    Fields fm;
    // Before revision 11 the machine defaults to 0 whatever representation is used, just as header
    // halfword 14 is filled with it only from revision 11 on.
    int machine = fm_machine_.value_or(revision_ >= 11 ? rep_ : 0);
    for (int k = 0; k < FM_HEADER_HALFWORDS; ++k) {
      int v = 0;
      if (k == 0) v = fm_kept_;
      if (k == 8) v = FM_HEADER_HALFWORDS;
      if (k == 12) v = machine;
      if (k == 13) v = fm_level_.value_or(revision_);
      if (k == 15) v = storage_ ? 1 : 0;
      fm.i16(v);
    }
    auto fb = fm.encode(rep_);
    // Added last because the positions inside the data do not count it.
    bytes.insert(bytes.begin(), fb.begin(), fb.end());
  }
  // Must stay the final step, so that a cut can fall anywhere, even inside the FM header.
  if (truncate_ && *truncate_ < bytes.size()) bytes.resize(*truncate_);
  return bytes;
}

std::string HwFileBuilder::write(const std::string& path) {
  write_file(path, build());
  return path;
}

}  // namespace zjhost::testing
