// Fuzz target: a CAM part of record-era data decoded from the input (operations,
// parameter sets, CAM geometry with link lists, rings, boundary headers, chains and
// NCM slots, records of any length, parameter blocks), then the three V10.6 steps in
// ladder order. Input layout: entities until the input ends or 48 are made: a type
// choice, a subtype choice, a byte of flags (bit 0: the operation header M102SC
// with the subtype; bit 1: a parameter set link to the entity before; bit 2: four
// patches of its parameter blocks, each a block choice, a two-byte offset and 8
// bytes), a record count (0..7), per record a code choice and an element count
// (0..95), per element a kind (int, real, tag, text) and its value (4 bytes, 8 bytes,
// an entity number, or a length and that many characters).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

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

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

const int kTypes[] = {100, 107, RM_TYPE_CAM_GEOMETRY, 120, 101, RM_TYPE_SOLID, RM_TYPE_LINE, 125, 115, 109, 121};
const int kSubtypes[] = {110, 210, 211, 220, 230, 260, 330, 460, 461, 240, 0, 1, 2, 3, 5, 9, 10, 11, 20, 40};
const char* const kBlocks[] = {"millgp", "contup", "globap", "pockep", "cavitp"};

int code_choice(std::uint8_t c) {
  const int indexes[] = {592, 1262, 1550, 1278, 1508, 1512, 1580, 1582, 1584, 1586, 1668, 1676, 1680, 1756};
  const int n = static_cast<int>(sizeof indexes / sizeof indexes[0]);
  if (c % 17 < n) return zjhost::rm::rtc(indexes[c % 17]);
  if (c % 17 == n) return 1275224867;  // old chain links
  if (c % 17 == n + 1) return zjhost::cam::m102sc_code();
  return zjhost::cam::m0701c_code();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  tag_t part = zjhost::create_part("fuzz_cam.prt");
  CONTEXT_set_work_part(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  try {
    while (in.more() && made.size() < 48) {
      const int type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
      const int subtype = kSubtypes[in.u8() % (sizeof kSubtypes / sizeof kSubtypes[0])];
      tag_t e = zjhost::rm::create_entity(rm, type, subtype);
      const std::uint8_t flags = in.u8();
      if (flags & 1) zjhost::cam::add_operation_header(e, subtype);
      if ((flags & 2) && !made.empty()) zjhost::cam::link_parameter_set(e, made.back());
      if (flags & 4) {
        for (int p = 0; p < 4; ++p) {
          zjhost::GlobalBlock* image = zjhost::cam::entity_block(e, kBlocks[in.u8() % 5]);
          std::size_t offset = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % image->size();
          std::uint8_t bytes[8];
          in.copy(bytes, sizeof bytes);
          for (std::size_t k = 0; k < sizeof bytes && offset + k < image->size(); ++k) image->data()[offset + k] = bytes[k];
        }
      }
      made.push_back(e);
      const int records = in.u8() % 8;
      for (int r = 0; r < records; ++r) {
        const int code = code_choice(in.u8());
        const int elements = in.u8() % 96;
        zjhost::rm::Record record;
        for (int k = 0; k < elements; ++k) {
          switch (in.u8() % 4) {
            case 0: {
              int v;
              in.copy(&v, sizeof v);
              record.elements.push_back(Element::Int(v));
              break;
            }
            case 1: {
              double v;
              in.copy(&v, sizeof v);
              record.elements.push_back(Element::Real(v));
              break;
            }
            case 2: {
              const std::uint8_t i = in.u8();
              record.elements.push_back(Element::Tag(i == 0 || i > made.size() ? NULL_TAG : made[i - 1]));
              break;
            }
            default: {
              std::string text(in.u8() % 64, '\0');
              in.copy(text.data(), text.size());
              record.elements.push_back(Element::Chars(text));
            }
          }
        }
        zjhost::rm::add_record(e, code, std::move(record), false);
      }
    }
    K106_cam_convert_psets();
    K106_cam_convert();
    K106_cam_delete_obsolete_entities();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  return 0;
}
