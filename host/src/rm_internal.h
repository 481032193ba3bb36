// Record manager internals shared by the rm*.cpp files of the stand-in.
#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
  std::map<int, tag_t> areas;                       // record-area objects by code
  int out_of_date = 0;                              // RM_set_out_of_date_state
};

namespace detail {

// Positions beyond this are refused: bad input must not make a record huge.
constexpr int kMaxElements = 1 << 20;

// Objects the record manager makes itself; destroying one drops its data.
class EntityObject : public Orv::OM::TaggedObject {
 public:
  ~EntityObject() override { forget_entity(GetTag()); }
};
class RmPartObject : public Orv::OM::TaggedObject {
 public:
  ~RmPartObject() override;
};

struct TypeList {
  std::vector<Entity*> slots;  // creation order; null where an entity went
  std::size_t live = 0;
  unsigned long long epoch = 0;  // changes whenever slots are compacted
};

struct PartData {
  tag_t tag = NULL_TAG;
  tag_t owner = NULL_TAG;
  std::array<TypeList, 256> types;
  std::unordered_map<int, tag_t> by_old_id;  // entities rm070 created
};

struct Gone {
  tag_t rm_part;
  int type;
  unsigned long long seq;
};

struct Store {
  std::vector<std::unique_ptr<Entity>> by_tag;  // index = tag
  std::unordered_map<tag_t, std::unique_ptr<PartData>> parts;
  std::vector<tag_t> part_order;
  std::unordered_map<tag_t, Gone> gone;  // entities deleted in this session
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
Entity* need_entity(const char* fn, tag_t tag);
bool need_code(const char* fn, const int* code);
bool need_args(const char* fn, std::initializer_list<const void*> args);
bool need_count(const char* fn, int count);
bool need_run(const char* fn, int start, int count);
CodeRecords* area_of(Entity& e, int code);
CodeRecords& make_area(Entity& e, int code);
int record_count(Entity& e, int code);
Record* need_record(const char* fn, Entity& e, int code, int record);
void touch(Entity& e);
Kind layout_kind(int code, int pos);
Record new_record(int code);
const Element* read_element(const char* fn, Entity& e, int code, int record, const Record& r, int pos, Kind want);
void write_element(const char* fn, Entity& e, int code, int record, Record& r, int pos, Element value);
Record* writable_record(const char* fn, Entity& e, int code, int record);
void erase_record(Entity& e, int code, int record);
void repoint(const char* fn, Entity& e, int code, int partner, int record, tag_t tag);
Entity& enroll(tag_t tag, tag_t rm_part, int type, int subtype, int state);
bool valid_type(const char* fn, int type);
Entity* next_from(const TypeList& l, std::size_t pos);
void drop_area_if_empty(Entity& e, int code);
void add_back(Entity& source, int code, int partner, tag_t target_tag);
void remove_all_backs(Entity& e, int code, const Record& r);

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
