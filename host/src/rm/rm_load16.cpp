// Record manager: part creation for part readers, the current part, the 16-bit load
// path (entities under old ids, records from halfwords), old-to-V10 codes, the old
// name conversions and the st000 item descriptors.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "rm_internal.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace zjhost::rm {
namespace detail {
namespace {

struct Load16 {
  tag_t current = NULL_TAG;
  bool load = false;
  bool bit16 = false;
  // The entity rm070 created last, while the load state is on: the 16-bit routines
  // address it by its old id even when an earlier entity holds that id.
  tag_t loading = NULL_TAG;
  tag_t loading_part = NULL_TAG;
  int loading_old_id = 0;
};

Load16& load16() {
  static auto* s = new Load16;
  return *s;
}

// Tables of the process: registered by families and tests, they outlive resets.
std::map<int, std::vector<int>>& descriptors() {
  static auto* s = new std::map<int, std::vector<int>>;
  return *s;
}
std::map<int, int>& v10_codes() {
  static auto* s = new std::map<int, int>;
  return *s;
}

// Types whose entities carry display data rather than display records: the
// geometry, drafting and view types of the old releases.
std::array<bool, 256>& displayable() {
  static auto* s = [] {
    auto* t = new std::array<bool, 256>{};
    for (int type = 1; type <= 99; ++type) (*t)[static_cast<std::size_t>(type)] = true;
    for (int type : {10, 11, 15, 53, 55, 64, 67}) (*t)[static_cast<std::size_t>(type)] = false;
    return t;
  }();
  return *s;
}

std::array<int, 5> layout_of(int code) {
  std::array<int, 5> l{0, 1, 3, 0, 2};
  if (const CodeInfo* c = code_info(code)) std::copy(std::begin(c->layout), std::end(c->layout), l.begin());
  return l;
}

// The entity of an old id in a part: the one being loaded under that id, else the
// first created under it (NULL_TAG when none is alive).
tag_t tag_of_old_id(const PartData& p, int old_id) {
  const Load16& l = load16();
  if (l.loading != NULL_TAG && l.loading_part == p.tag && l.loading_old_id == old_id && lookup(l.loading) != nullptr)
    return l.loading;
  auto it = p.by_old_id.find(old_id);
  return it == p.by_old_id.end() || lookup(it->second) == nullptr ? NULL_TAG : it->second;
}

// The entity created under an old id in the current part; misuse when there is none.
Entity* by_old_id(const char* fn, const int* old_id) {
  if (old_id == nullptr) {
    misuse(kStrictBadArgument, "%s: null old id", fn);
    return nullptr;
  }
  PartData* p = part_data(load16().current);
  if (p == nullptr) {
    misuse(kStrictBadArgument, "%s: no current record-manager part", fn);
    return nullptr;
  }
  Entity* e = lookup(tag_of_old_id(*p, *old_id));
  if (e == nullptr) misuse(kStrictUnknownTag, "%s: no entity of old id %d in the current part", fn, *old_id);
  return e;
}

// The numbers of one item decoded from `s` halfwords by the number type.
std::vector<Element> decode(int number_type, const short* hw, int s) {
  // One block per record, of exactly the numbers the halfwords give, made at its size
  // with the numbers' kind and then written in place.
  int numbers = number_type == 3 ? s / 2 : number_type == 4 ? s / 4 : s;
  if (numbers <= 0) return {};
  std::vector<Element> out(static_cast<std::size_t>(numbers),
                           number_type == 4 ? Element::Real(0.0) : Element::Int(0));
  switch (number_type) {
    case 3:
      for (int k = 0; k + 1 < s; k += 2) {
        auto high = static_cast<std::uint32_t>(static_cast<std::uint16_t>(hw[k]));
        auto low = static_cast<std::uint32_t>(static_cast<std::uint16_t>(hw[k + 1]));
        out[static_cast<std::size_t>(k / 2)] = Element::Int(static_cast<int>(high << 16 | low));
      }
      break;
    case 4:
      for (int k = 0; k + 3 < s; k += 4) {
        double d;
        std::memcpy(&d, hw + k, sizeof d);
        out[static_cast<std::size_t>(k / 4)] = Element::Real(d);
      }
      break;
    default:  // 1, and any other number type, as 16-bit integers
      for (int k = 0; k < s; ++k) out[static_cast<std::size_t>(k)] = Element::Int(hw[k]);
      break;
  }
  return out;
}

// Elements of a structured item (layout kind 1): leading integer, texts, numbers.
Record structured_record(int code) {
  Record r = new_record(code);
  if (!r.elements.empty()) return r;
  auto l = layout_of(code);
  if (l[0] != 1) return r;
  int numbers = l[2] == 3 ? l[4] / 2 : l[2] == 4 ? l[4] / 4 : l[4];
  r.elements.reserve(static_cast<std::size_t>((l[1] > 0 ? 1 : 0) + std::max(l[3], 0) + std::max(numbers, 0)));
  if (l[1] > 0) r.elements.push_back(Element::Zero(Kind::Int));
  for (int t = 0; t < l[3]; ++t) r.elements.push_back(Element::Zero(Kind::Chars));
  for (int k = 0; k < numbers; ++k) r.elements.push_back(Element::Zero(l[2] == 4 ? Kind::Real : Kind::Int));
  return r;
}

// The old routines' conversions: the identity unless a test queued a text, which is
// cut to the count given.
void convert_text(const char* name, int* count, char* chars) {
  if (count == nullptr || *count < 0 || (*count > 0 && chars == nullptr)) {
    misuse(kStrictBadArgument, "%s: bad text", name);
    return;
  }
  static const std::string kNone("\0none", 5);
  std::string answer = answers().pop_text(name, kNone);
  if (answer == kNone) return;
  std::size_t n = std::min(answer.size(), static_cast<std::size_t>(*count));
  if (n > 0) std::memcpy(chars, answer.data(), n);
  *count = static_cast<int>(n);
}

}  // namespace

void reset_load16() { load16() = Load16{}; }

}  // namespace detail

using namespace detail;  // NOLINT

bool load_state() { return load16().load; }
bool bit16_flag() { return load16().bit16; }
tag_t current_part() { return load16().current; }

int old_id_of(tag_t entity) {
  const Entity* e = lookup(entity);
  return e == nullptr || !e->extra_ ? 0 : e->extra_->old_id;
}

void set_item_descriptor(int code, std::vector<int> descriptor) {
  if (descriptor.empty()) {
    descriptors().erase(code);
    return;
  }
  if (descriptor.size() > static_cast<std::size_t>(ST000_MAX)) {
    misuse(kStrictBadArgument, "set_item_descriptor: %zu ints exceed %d", descriptor.size(), ST000_MAX);
    descriptor.resize(static_cast<std::size_t>(ST000_MAX));
    descriptor.back() = 0;
  }
  descriptors()[code] = std::move(descriptor);
}

void set_v10_code(int old_code, int v10_code) { v10_codes()[old_code] = v10_code; }

void set_displayable_type(int type, bool on) {
  if (type < 1 || type > 255) {
    misuse(kStrictBadArgument, "set_displayable_type: type %d", type);
    return;
  }
  displayable()[static_cast<std::size_t>(type)] = on;
}

// Word positions of a structured item (layout kind 1 with texts) to elements: the
// leading integer is word 1, each text takes 6 words and is one element.
int element_of_word(int code, int word) {
  auto l = layout_of(code);
  if (l[0] != 1 || l[3] <= 0) return word;
  int lead = l[1] > 0 ? 1 : 0;
  int first_text = lead + 1;
  int offset = word - first_text;
  if (offset >= 0 && offset < 6 * l[3] && offset % 6 == 0) return lead + 1 + offset / 6;
  return word;
}

}  // namespace zjhost::rm

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT
using zjhost::misuse;

tag_t RM_create_part(tag_t part_id, TAG_file_s* file, logical flag) {
  if (auto st = zjhost::enter("RM_create_part", part_id, static_cast<const void*>(file), flag)) return NULL_TAG;
  Orv::PART_part* part = zjhost::find_part(part_id);
  tag_t rm_part = create_rm_part(part == nullptr ? NULL_TAG : part_id);
  if (part != nullptr && rm_part != NULL_TAG) part->rm_part_ = rm_part;
  return rm_part;
}

void RM_set_current_part(tag_t rm_part) {
  if (auto st = zjhost::enter("RM_set_current_part", rm_part)) return;
  tag_t rm = rm_part == NULL_TAG ? NULL_TAG : zjhost::rm_part_of(rm_part);
  if (rm_part != NULL_TAG && rm == NULL_TAG) {
    misuse(zjhost::kStrictUnknownTag, "RM_set_current_part: tag %u is no part", rm_part);
    return;
  }
  load16().current = rm;
}

tag_t RM_ask_current_part() {
  if (auto st = zjhost::enter("RM_ask_current_part")) return NULL_TAG;
  return load16().current;
}

void RM_set_load_state(logical on) {
  if (auto st = zjhost::enter("RM_set_load_state", on)) return;
  load16().load = on;
  if (!on) load16().loading = NULL_TAG;
}

void RM_clear_load_state() {
  if (auto st = zjhost::enter("RM_clear_load_state")) return;
  load16().load = false;
  load16().loading = NULL_TAG;
}

void RM_set_16bit_flag(logical on) {
  if (auto st = zjhost::enter("RM_set_16bit_flag", on)) return;
  load16().bit16 = on;
}

void rm070(const int* descriptor, const int* old_id) {
  if (auto st = zjhost::enter("rm070", static_cast<const void*>(descriptor), old_id)) return;
  if (!need_args("rm070", {descriptor, old_id})) return;
  PartData* p = part_data(load16().current);
  if (p == nullptr) {
    misuse(zjhost::kStrictBadArgument, "rm070: no current record-manager part");
    return;
  }
  if (!valid_type("rm070", descriptor[0])) return;
  tag_t tag = create_entity(p->tag, descriptor[0], descriptor[1]);
  Entity* e = lookup(tag);
  if (e == nullptr) return;
  e->display_ = std::make_unique<std::array<int, RM_DISPLAY_WORDS>>();
  auto& d = *e->display_;
  d[0] = descriptor[4];
  d[1] = descriptor[5];
  d[2] = descriptor[6];
  d[3] = descriptor[2];
  d[4] = descriptor[3];
  extra(*e).old_id = *old_id;
  // A second entity under an old id keeps the id's first entity for everything that
  // resolves the id later (links); its own records reach it while it is loaded.
  p->by_old_id.emplace(*old_id, tag);
  Load16& l = load16();
  l.loading = l.load ? tag : NULL_TAG;
  l.loading_part = p->tag;
  l.loading_old_id = *old_id;
  // Last, once the entity is set up: a mapping's callback may use it.
  give_mapped_class(tag, descriptor[0], descriptor[1]);
}

tag_t RM_ask_new_tag_of_entity(int old_id) {
  if (auto st = zjhost::enter("RM_ask_new_tag_of_entity", old_id)) return NULL_TAG;
  PartData* p = part_data(load16().current);
  return p == nullptr ? NULL_TAG : tag_of_old_id(*p, old_id);
}

logical RM_is_entity_displayable(tag_t entity) {
  if (auto st = zjhost::enter("RM_is_entity_displayable", entity)) return *st != 0;
  Entity* e = need_entity("RM_is_entity_displayable", entity);
  return e != nullptr && displayable()[static_cast<std::size_t>(e->type_)];
}

logical RM_is_rm_entity(tag_t tag) {
  if (auto st = zjhost::enter("RM_is_rm_entity", tag)) return *st != 0;
  return zjhost::rm::detail::lookup(tag) != nullptr;
}

void RM_entity_loaded(Orv::OM::Object* entity) {
  zjhost::enter_j("RM_entity_loaded", entity == nullptr ? NULL_TAG : entity->GetTag());
}

void rm207(const tag_t* entity, const int* code, const int* count) {
  if (auto st = zjhost::enter("rm207", entity, code, count)) return;
  if (!need_args("rm207", {count}) || !need_count("rm207", *count)) return;
  Entity* e = need_entity("rm207", entity);
  if (e == nullptr || !need_code("rm207", code)) return;
  for (int k = 0; k < *count; ++k) make_area(*e, *code).records.push_back(structured_record(*code));
  touch(*e);
}

void rm232_16(const int* old_id, const int* code, const int* count, const short* halfwords) {
  if (auto st = zjhost::enter("rm232_16", old_id, code, count, static_cast<const void*>(halfwords))) return;
  if (!need_args("rm232_16", {count, halfwords}) || !need_count("rm232_16", *count)) return;
  Entity* e = by_old_id("rm232_16", old_id);
  if (e == nullptr || !need_code("rm232_16", code)) return;
  auto l = layout_of(*code);
  int s = l[4];
  if (s <= 0) {
    misuse(zjhost::kStrictBadArgument, "rm232_16: code %d has no halfwords per item", *code);
    return;
  }
  if (*count > 0) {
    std::vector<Record>& records = make_area(*e, *code).records;
    const std::size_t need = records.size() + static_cast<std::size_t>(*count);
    if (records.capacity() < need) records.reserve(std::max(need, 2 * records.capacity()));
    for (int i = 0; i < *count; ++i) {
      records.emplace_back();
      records.back().elements = decode(l[2], halfwords + static_cast<std::ptrdiff_t>(i) * s, s);
    }
  }
  touch(*e);
}

void rm416_16(const int* old_id, const int* code, const int* item, const int* first, const short* halfwords) {
  if (auto st = zjhost::enter("rm416_16", old_id, code, item, first, static_cast<const void*>(halfwords))) return;
  if (!need_args("rm416_16", {item, first, halfwords})) return;
  Entity* e = by_old_id("rm416_16", old_id);
  if (e == nullptr || !need_code("rm416_16", code)) return;
  auto l = layout_of(*code);
  if (*first < 1 || l[4] <= 0) {
    misuse(zjhost::kStrictBadArgument, "rm416_16: number %d of code %d", *first, *code);
    return;
  }
  Record* r = writable_record("rm416_16", *e, *code, *item);
  if (r == nullptr) return;
  int base = (l[1] > 0 ? 1 : 0) + (l[0] == 1 ? l[3] : 0);
  std::vector<Element> numbers = decode(l[2], halfwords, l[4]);
  for (std::size_t k = 0; k < numbers.size(); ++k)
    write_element("rm416_16", *e, *code, *item, *r, base + *first + static_cast<int>(k), numbers[k]);
  touch(*e);
}

void rm434_16(const int* old_id, const int* code, const int* field, const int* item, const short* halfword) {
  if (auto st = zjhost::enter("rm434_16", old_id, code, field, item, static_cast<const void*>(halfword))) return;
  if (!need_args("rm434_16", {field, item, halfword})) return;
  if (*field != 0) {
    misuse(zjhost::kStrictBadArgument, "rm434_16: field %d (only 0, the leading integer)", *field);
    return;
  }
  Entity* e = by_old_id("rm434_16", old_id);
  if (e == nullptr || !need_code("rm434_16", code)) return;
  Record* r = writable_record("rm434_16", *e, *code, *item);
  if (r == nullptr) return;
  write_element("rm434_16", *e, *code, *item, *r, 1, Element::Int(static_cast<std::uint16_t>(*halfword)));
  touch(*e);
}

int RM__ask_v10_rtc_of_rtc(int code) {
  if (auto st = zjhost::enter("RM__ask_v10_rtc_of_rtc", code)) return *st;
  auto it = v10_codes().find(code);
  return it == v10_codes().end() ? code : it->second;
}

void et9130(int* count, char* chars) {
  if (zjhost::enter_j("et9130", static_cast<const int*>(count), static_cast<const void*>(chars))) return;
  convert_text("et9130", count, chars);
}

void mce_ftn_convert_9_to_10(char* chars, int* count) {
  if (zjhost::enter_j("mce_ftn_convert_9_to_10", static_cast<const void*>(chars), static_cast<const int*>(count)))
    return;
  convert_text("mce_ftn_convert_9_to_10", count, chars);
}

void st000(const int* code, int* descriptor) {
  if (auto st = zjhost::enter("st000", code, static_cast<const void*>(descriptor))) return;
  if (!need_args("st000", {code, descriptor})) return;
  auto it = descriptors().find(*code);
  if (it != descriptors().end()) {
    std::copy(it->second.begin(), it->second.end(), descriptor);
    return;
  }
  descriptor[0] = descriptor[1] = descriptor[2] = 0;
  auto l = layout_of(*code);
  if (l[0] != 1) return;
  descriptor[0] = l[1] > 0 ? 1 : 0;
  descriptor[1] = l[3];
  // Every halfword of the item's numbers is in a run: reals (number type 4) take
  // four each, a remainder stays 16-bit; any other number type is 16-bit halfwords
  // (a 32-bit value of type 3 is two of them, high first, in every representation).
  int k = 2;
  const int halfwords = std::max(l[4], 0);
  const int reals = l[2] == 4 ? halfwords / 4 : 0;
  const int shorts = halfwords - 4 * reals;
  if (reals > 0) descriptor[k++] = -reals;
  if (shorts > 0) descriptor[k++] = shorts;
  descriptor[k] = 0;
}
