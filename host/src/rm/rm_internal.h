// Record manager internals shared by the rm*.cpp files of the stand-in.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "om/chunked_vector.h"
#include "om/place_pool.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"

namespace zjhost::rm {

// Per-entity data beyond the records, made when first needed.
struct EntityExtra {
  int old_id = 0;                                   // the V9 id rm070 created it under
  std::vector<EsAttribute> attributes;              // ES_add_attribute, in order added
  std::map<int, std::array<int, 2>> relationship_kinds;  // per code, set by tests
  int relationship_extra = 0;                       // rm517 over-reports by this
  std::map<std::pair<int, int>, int> link_marks;    // (code, position) -> rm506 error
  std::vector<tag_t> drawing_views;                 // member views of a drawing
  int out_of_date = 0;                              // RM_set_out_of_date_state
};

namespace detail {

// Positions beyond this are refused: bad input must not make a record huge.
constexpr int kMaxElements = 1 << 20;

// Objects the record manager makes itself; destroying one drops its data.
class EntityObject : public Orv::OM::TaggedObject {
 public:
  ~EntityObject() override { forget_entity(GetTag()); }
  // From a pool, like the entities' data.
  static void* operator new(std::size_t size);
  static void operator delete(void* place, std::size_t size) noexcept;
};
class RmPartObject : public Orv::OM::TaggedObject {
 public:
  ~RmPartObject() override;
};

struct TypeList {
  std::vector<Entity*> slots;  // creation order; null where an entity went
  std::size_t live = 0;
  std::size_t first = 0;         // every slot before it is null (slots are only appended)
  unsigned long long epoch = 0;  // changes whenever slots are compacted
};

struct PartData {
  tag_t tag = NULL_TAG;
  tag_t owner = NULL_TAG;
  std::array<TypeList, 256> types;
  std::unordered_map<int, tag_t> by_old_id;  // entities rm070 created
};

struct Gone {
  tag_t rm_part = NULL_TAG;
  int type = 0;
  unsigned long long seq = 0;
};

// One side of a link pair: the tag element `elem` (0-based) of the record at
// physical slot `slot` of code `code` of entity `owner`. `mate` is the other side
// (0 while a restored element waits for its mirror); `back` marks the side the
// record manager made (the back-reference). Slots are kept up to date whenever
// records move, so either side finds the other in constant time.
struct LinkEnd {
  tag_t owner = NULL_TAG;  // NULL_TAG: the end is free
  int code = 0;
  std::uint32_t slot = 0;
  std::uint32_t elem = 0;
  std::uint32_t mate = 0;
  std::uint32_t next = 0;  // the next end of the same record
  std::uint32_t prev = 0;  // the one before it (0: the record's first)
  bool back = false;
  bool waiting = false;    // listed in Store::waiting under (owner, code, target, partner)
  tag_t target = NULL_TAG; // the tag of a waiting end and its record's partner
  int partner = 0;
  std::uint32_t wait_next = 0;  // the next end waiting under the same key
  std::uint32_t wait_prev = 0;  // the one before it (0: the first)
};

// Key of a restored link element waiting for its mirror: target, owner, code, partner.
using WaitKey = std::array<std::uint32_t, 4>;

// The ends waiting under one key, the oldest first, as a list through LinkEnd::wait_next
// and back through LinkEnd::wait_prev: one end leaves it in constant time wherever it
// stands.
struct WaitList {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// Entities deleted in this session by tag (seq 0: not deleted), so that a cycle
// continued from one, or a question about one, can be answered. Kept in blocks of
// tags made when a tag in them is first deleted: deleting one entity of a large
// part neither copies nor fills a table the size of the part.
class GoneTable {
 public:
  const Gone* find(tag_t tag) const {
    const std::size_t b = tag >> kBits;
    if (b >= blocks_.size() || !blocks_[b]) return nullptr;
    const Gone& g = blocks_[b][tag & kMask];
    return g.seq != 0 ? &g : nullptr;
  }
  void set(tag_t tag, const Gone& g) {
    const std::size_t b = tag >> kBits;
    if (b >= blocks_.size()) blocks_.resize(std::max(b + 1, 2 * blocks_.size()));
    if (!blocks_[b]) blocks_[b] = std::make_unique<Gone[]>(kMask + 1);
    blocks_[b][tag & kMask] = g;
  }
  void clear() { blocks_.clear(); }

 private:
  static constexpr unsigned kBits = 12;
  static constexpr std::size_t kMask = (std::size_t{1} << kBits) - 1;
  std::vector<std::unique_ptr<Gone[]>> blocks_;
};

using ::zjhost::detail::PlacePool;

// Entities, in a pool of their own: a walk over a part's entities reads memory in
// order.
PlacePool& entity_pool();
struct ReleaseEntity {
  void operator()(Entity* e) const {
    e->~Entity();
    entity_pool().give_back(e);
  }
};
inline Entity* new_entity() { return new (entity_pool().take()) Entity(); }
using EntityPtr = std::unique_ptr<Entity, ReleaseEntity>;

struct Store {
  ::zjhost::detail::ChunkedVector<LinkEnd> ends = [] {
    ::zjhost::detail::ChunkedVector<LinkEnd> v;
    v.emplace_back();  // index 0 means none
    return v;
  }();
  std::vector<std::uint32_t> free_ends;
  std::map<WaitKey, WaitList> waiting;
  std::vector<EntityPtr> by_tag;  // index = tag
  std::unordered_map<tag_t, std::unique_ptr<PartData>> parts;
  std::vector<tag_t> part_order;
  GoneTable gone;
  unsigned long long next_seq = 1;
  unsigned long long next_epoch = 1;
};

Store& store();
Orv::OM::ClassId entity_class();
Orv::OM::ClassId rm_part_class();

Entity* lookup(tag_t tag);
PartData* part_data(tag_t rm_part);
EntityExtra& extra(Entity& e);
Entity* need_entity(const char* fn, const tag_t* tag);
// Deletes one record of a code (the numbered single-record deletes).
void delete_one(const char* fn, const tag_t* entity, const int* code, const int* record);
Entity* need_entity(const char* fn, tag_t tag);
bool need_code(const char* fn, const int* code);
bool need_args(const char* fn, std::initializer_list<const void*> args);
bool need_count(const char* fn, int count);
bool need_run(const char* fn, int start, int count);
// Removes the dead records of the entity (moving the later ones down) and the codes
// left without records. Every reader of positions goes through it first.
void settle_dead(Entity& e);
inline void settle(Entity& e) {
  if (e.dead_ != 0) settle_dead(e);
}
// The code's records of the entity, settled (null when none).
CodeRecords* area_of(Entity& e, int code);
// The same without settling: dead records stay where they are (link machinery only).
CodeRecords* raw_area(Entity& e, int code);
CodeRecords& make_area(Entity& e, int code);
int record_count(Entity& e, int code);
Record* need_record(const char* fn, Entity& e, int code, int record);
void touch(Entity& e);
// Copies of the entity's own records, code by code: dead records, link ends and
// records of complex objects are left out. Taken before a copy is created, which may
// move the store's entities.
std::vector<std::pair<int, Record>> plain_record_copies(const Entity& e);
// Moves type_stamp(type) on (to `stamp`, a fresh record stamp, or to a new one).
void note_type_change(int type, std::uint64_t stamp = 0);
// Moves moves_stamp() on.
void note_moves();
// Adds the entity at the end of its type's index in the part.
void index_entity(PartData& p, Entity& e);
Kind layout_kind(int code, int pos);
Record new_record(int code);
const Element* read_element(const char* fn, Entity& e, int code, int record, const Record& r, int pos, Kind want);
void write_element(const char* fn, Entity& e, int code, int record, Record& r, int pos, Element value);
Record* writable_record(const char* fn, Entity& e, int code, int record);
// Moves the live records of an area together (in order) and renumbers link ends.
void compact(Entity& e, CodeRecords& a);
// Link pairs (rm_links.cpp). release_ends dissolves every pair of a record (entity
// going: link elements on others that point at it become the null tag);
// release_element one element's pair; tombstone removes a record in place.
void release_ends(Entity& e, Record& r, bool entity_going);
// The entity is going: restored elements that name it without a mirror lose the tag
// (a back-reference goes, a link element becomes the null tag).
void release_waiting_on(tag_t target);
void release_element(Record& r, std::size_t elem);
void tombstone(Entity& e, CodeRecords& a, std::size_t slot);
// Makes a tag just written at (slot, elem) of the source's code one end of a pair.
void link_element(Entity& source, int code, std::size_t slot, std::size_t elem, int partner, tag_t target_tag);
// Pairs the tags of a record stored as given with their mirrors on the targets.
void pair_restored(Entity& e, int code, std::size_t slot);
// Appends a link record of `count` tags with their pairs; its number out.
int append_link(Entity& e, int code, int partner, const tag_t* tags, int count);
// Writes a tag at element `pos` of record `record`, moving the element's pair.
void write_tag(const char* fn, Entity& e, int code, int record, int pos, tag_t tag);
void erase_record(Entity& e, int code, int record);
// Deletes every record of the code (with their link pairs).
void erase_all(Entity& e, int code);
void repoint(const char* fn, Entity& e, int code, int partner, int record, tag_t tag);
Entity& enroll(tag_t tag, tag_t rm_part, int type, int subtype, int state);
bool valid_type(const char* fn, int type);
Entity* next_from(const TypeList& l, std::size_t pos);

// Word images of codes with the word-image mark (rm_words.cpp).
bool word_code(int code);
void word_read(const char* fn, Entity& e, int code, int first, int count, int* out);
void word_write(const char* fn, Entity& e, int code, int first, int count, const int* values);
void word_append(const char* fn, Entity& e, int code, int count, const int* values);

// Destroys the complex record a record owns (if any) and clears the reference.
void release_complex(Record& r);
// Destroys the record-area objects of an entity (entity going away).
void release_areas(Entity& e);
// Resets of the families split off rm.cpp.
void reset_complex();
void reset_load16();
void reset_areas();

}  // namespace detail

// Element of a word position of a structured item (layout kind 1 with texts: the
// leading integer is word 1, each text 6 words and one element); other codes and
// positions are elements already.
int element_of_word(int code, int word);

}  // namespace zjhost::rm
