// Object manager of the host stand-in: class registry, objects and tags, user names,
// tag sets, stubs, referencing objects and class checks (the attributes' cells are
// read and written in om_attributes.cpp).
#include "zjhost/om.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "chunked_vector.h"
#include "flat_map.h"
#include "system/hand_out.h"
#include "om_internal.h"
#include "om_references.h"
#include "om_tags.h"
#include "place_pool.h"
#include "tag_rows.h"
#include "tag_flags.h"
#include "family_services.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

using Orv::OM::AttributeId;
using Orv::OM::AttributeValue;
using Orv::OM::ClassId;
using Orv::OM::CreateCallback;
using Orv::OM::Object;
using namespace zjhost::om::detail;  // NOLINT

namespace {

// The size of the host's own object base; instance sizes that classes report count it.
constexpr std::size_t kHostBaseSize = 32;

// ---------------------------------------------------------------------------
// Class and attribute registry. Built on first use (a plug-in registers its classes
// from its static initialiser) and never torn down or reset.
// ---------------------------------------------------------------------------
struct HostConstructor {
  CreateCallback create = nullptr;
  std::size_t size = 0;
};

struct Registry {
  std::deque<zjhost::ClassInfo> classes;  // class id = index + 1
  std::unordered_map<std::string, ClassId> by_name;
  std::unordered_map<ClassId, HostConstructor> constructors;
  std::deque<zjhost::AttributeInfo> attributes;  // attribute id = index + 1
  std::map<std::pair<std::string, std::string>, int> attribute_by_name;
  std::set<int> part_brought;  // attributes only a part's text form asked for
  std::map<std::string, int, std::less<>> class_defaults;  // class -> type of its new attributes (all optional)

  ClassId add(const std::string& name, const std::string& parent) {
    auto it = by_name.find(name);
    if (it != by_name.end()) return it->second;
    zjhost::ClassInfo info;
    info.id = static_cast<ClassId>(classes.size() + 1);
    info.name = name;
    info.parent = parent;
    classes.push_back(info);
    by_name.emplace(name, info.id);
    return info.id;
  }
  zjhost::ClassInfo* get(ClassId cls) {
    if (cls <= 0 || static_cast<std::size_t>(cls) > classes.size()) return nullptr;
    return &classes[static_cast<std::size_t>(cls) - 1];
  }
  ClassId find(const std::string& name) const {
    auto it = by_name.find(name);
    return it == by_name.end() ? 0 : it->second;
  }
  int attribute(const char* cls, const char* member, bool optional) {
    auto key = std::make_pair(std::string(cls), std::string(member));
    auto it = attribute_by_name.find(key);
    if (it != attribute_by_name.end()) {
      if (optional) attributes[static_cast<std::size_t>(it->second) - 1].optional = true;
      part_brought.erase(it->second);
      return it->second;
    }
    zjhost::AttributeInfo info;
    info.id = static_cast<int>(attributes.size() + 1);
    info.cls = key.first;
    info.member = key.second;
    info.optional = optional;
    auto d = class_defaults.find(key.first);
    if (d != class_defaults.end()) {
      info.optional = true;
      info.om_type = d->second;
    }
    attributes.push_back(info);
    attribute_by_name.emplace(std::move(key), info.id);
    return info.id;
  }
};

Registry& registry() {
  // Deliberately never destroyed: classes registered by a plug-in keep pointers to
  // its code, and the registry must outlive every static destructor.
  static Registry* r = [] {
    auto* reg = new Registry;
    reg->add("Orv::OM::Object", "");
    reg->add("Orv::OM::MethodicObject", "Orv::OM::Object");
    reg->add("Orv::OM::StorableObject", "Orv::OM::MethodicObject");
    reg->add("Orv::OM::TaggedObject", "Orv::OM::StorableObject");
    ClassId tag_set = reg->add("Orv::OM::TagSet", "Orv::OM::TaggedObject");
    reg->constructors[tag_set] = HostConstructor{
        [](void* memory, int, void*) -> Object* {
          return memory == nullptr ? nullptr : new (memory) Orv::OM::TagSet;
        },
        sizeof(Orv::OM::TagSet)};
    return reg;
  }();
  return *r;
}

// The id of the class's parent, 0 when it has none (or its parent is not registered
// yet). Classes name their parent; the id, once known, is kept in a dense table so a
// walk up the chain reads no names.
ClassId parent_id(Registry& reg, ClassId cls) {
  // Index cls - 1; 0 not looked up or not registered yet. Never destroyed, like the
  // registry, as objects may be asked of their class during static destruction.
  static auto& known = *new std::vector<ClassId>;
  const auto i = static_cast<std::size_t>(cls) - 1;
  if (i < known.size() && known[i] != 0) return known[i];
  const zjhost::ClassInfo* info = reg.get(cls);
  if (info == nullptr || info->parent.empty()) return 0;
  const ClassId id = reg.find(info->parent);
  if (id != 0) {
    if (known.size() <= i) known.resize(reg.classes.size(), 0);
    known[i] = id;
  }
  return id;
}

bool is_sub_class(ClassId cls, ClassId parent) {
  Registry& reg = registry();
  // A bounded walk so that a cyclic chain cannot loop.
  for (std::size_t depth = 0; depth <= reg.classes.size() && cls != 0; ++depth) {
    if (cls == parent) return true;
    cls = parent_id(reg, cls);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Storage of CppMemory (kept across resets: plug-in registrants live in it).
// ---------------------------------------------------------------------------
// Blocks of up to kPooledBytes come from place pools, one per 16 bytes of size: the
// objects a conversion makes one after another lie together, and a pooled object's
// tag is kept in its pool's block. Larger blocks come from the heap and are listed
// by address (value 1), so that a pointer not handed out is refused either way.
constexpr std::size_t kPooledBytes = 512;
zjhost::detail::PlacePool* cpp_pool(std::size_t size) {
  static auto* pools = new std::vector<zjhost::detail::PlacePool*>(kPooledBytes / 16, nullptr);  // never destroyed
  const std::size_t row = (std::max<std::size_t>(size, 1) + 15) / 16 - 1;
  zjhost::detail::PlacePool*& pool = (*pools)[row];
  if (pool == nullptr) pool = new zjhost::detail::PlacePool((row + 1) * 16, true);
  return pool;
}
zjhost::detail::FlatMap& cpp_blocks() {
  static auto* blocks = new zjhost::detail::FlatMap;
  return *blocks;
}
std::uint64_t block_key(const void* memory) { return reinterpret_cast<std::uintptr_t>(memory); }

#ifdef ZJHOST_POOL_POISON
constexpr std::size_t kRedZone = 16;  // a sanitizer sees the end of each place as out of bounds
#else
constexpr std::size_t kRedZone = 0;
#endif

void* take_block(std::size_t size) {
  if (size + kRedZone <= kPooledBytes) {
    zjhost::detail::PlacePool* pool = cpp_pool(size + kRedZone);
    auto* place = static_cast<unsigned char*>(pool->take());
    ZJHOST_POOL_HIDE(place + size, pool->place_size() - size);
    return place;
  }
  void* memory = std::malloc(size);
  if (memory != nullptr) cpp_blocks().set(block_key(memory), 1);
  return memory;
}

// Gives back a block handed out; false for any other pointer.
bool give_back_block(void* memory) {
  if (const zjhost::detail::PoolBlock* b = zjhost::detail::pool_block_of(memory)) {
    // A place of another pool (the record manager's) was never handed out here.
    if (!b->pool->taken(memory)) return false;
    b->pool->give_back(memory);
    return true;
  }
  if (!cpp_blocks().erase(block_key(memory))) return false;
  std::free(memory);
  return true;
}

// ---------------------------------------------------------------------------
// Objects, names, roots and undo entries of the current session.
// ---------------------------------------------------------------------------
enum class Owner : unsigned char { Heap, CppMemory };

struct Slot {
  Object* object = nullptr;
  void* memory = nullptr;  // CppMemory block the object was built in
  Owner owner = Owner::Heap;
  bool loaded = false;  // the object is no stub: read without touching the object
  ClassId cls = 0;      // the object's class, likewise
};


// User names of objects. Each distinct name is a group (found by a hash of its text)
// listing its bearers; each named object knows its group and its place in the list,
// so naming, renaming and finding the bearers of a name cost the same however many
// objects are named, and nothing is allocated per object. A name nobody bears any
// more leaves the index.
class NameIndex {
 public:
  const std::string* name_of(tag_t tag) {
    const Ref* r = refs_.find(tag);
    return r == nullptr || r->group == 0 ? nullptr : &groups_[r->group - 1].name;
  }
  const std::vector<tag_t>* bearers(const std::string& name) const {
    const std::uint32_t g = group_of(name);
    return g == 0 ? nullptr : &groups_[g - 1].bearers;
  }
  void set(tag_t tag, const std::string& name) {
    std::uint32_t g = group_of(name);
    if (g == 0) {
      const std::uint64_t h = hash(name);
      if (free_.empty()) {
        groups_.push_back(Group{name, {}, by_hash_.find(h)});
        g = static_cast<std::uint32_t>(groups_.size());
      } else {  // the group of a name nobody bears any more
        g = free_.back();
        free_.pop_back();
        groups_[g - 1].name = name;
        groups_[g - 1].next = by_hash_.find(h);
      }
      by_hash_.set(h, g);
    }
    std::vector<tag_t>& bearers = groups_[g - 1].bearers;
    refs_[tag] = Ref{g, static_cast<std::uint32_t>(bearers.size())};
    bearers.push_back(tag);
  }
  // Drops the tag's name; false when it had none.
  bool drop(tag_t tag) {
    Ref* r = refs_.find(tag);
    if (r == nullptr || r->group == 0) return false;
    // The last bearer takes the place of the one leaving.
    std::vector<tag_t>& bearers = groups_[r->group - 1].bearers;
    const tag_t last = bearers.back();
    bearers[r->place] = last;
    if (last != tag) refs_[last].place = r->place;
    bearers.pop_back();
    const std::uint32_t g = r->group;
    r->group = 0;
    if (bearers.empty()) release(g);
    return true;
  }
  void clear() {
    refs_.clear();
    by_hash_.clear();
    groups_.clear();
    free_.clear();
  }

 private:
  struct Ref {
    std::uint32_t group = 0;  // index + 1; 0 unnamed
    std::uint32_t place = 0;  // among the group's bearers
  };
  struct Group {
    std::string name;
    std::vector<tag_t> bearers;  // in no particular order
    std::uint32_t next = 0;      // the next group of the same hash, index + 1
  };
  static std::uint64_t hash(const std::string& name) {
    const std::uint64_t h = std::hash<std::string>()(name);
    return h == zjhost::detail::FlatMap::kEmpty ? h - 1 : h;
  }
  // Takes the group of a name that lost its last bearer out of the index; a name given
  // next reuses it, so renaming objects over and over does not grow the index.
  void release(std::uint32_t g) {
    Group& group = groups_[g - 1];
    const std::uint64_t h = hash(group.name);
    const std::uint32_t head = by_hash_.find(h);
    if (head == g) {
      if (group.next != 0)
        by_hash_.set(h, group.next);
      else
        by_hash_.erase(h);
    } else {
      for (std::uint32_t p = head; p != 0; p = groups_[p - 1].next)
        if (groups_[p - 1].next == g) {
          groups_[p - 1].next = group.next;
          break;
        }
    }
    group.next = 0;
    group.name.clear();
    free_.push_back(g);
  }
  std::uint32_t group_of(const std::string& name) const {
    for (std::uint32_t g = by_hash_.find(hash(name)); g != 0; g = groups_[g - 1].next)
      if (groups_[g - 1].name == name) return g;
    return 0;
  }
  zjhost::detail::TagRows<Ref> refs_;
  zjhost::detail::FlatMap by_hash_;  // hash of the text -> first group + 1
  std::vector<Group> groups_;
  std::vector<std::uint32_t> free_;  // groups of no name, index + 1
};

struct World {
  // Index = tag; tag 0 is never used. In fixed blocks: the table never moves as it
  // grows, however many objects the session makes.
  zjhost::detail::ChunkedVector<Slot> slots = [] {
    zjhost::detail::ChunkedVector<Slot> v;
    v.emplace_back();
    return v;
  }();
  zjhost::detail::FlatMap by_pointer;  // object address -> tag
  NameIndex names;
  std::vector<tag_t> roots;
  std::vector<tag_t> undo;
  // Tags by the class they were given (index: the class id; 0 for an id beyond the
  // table), in the order given. An entry whose object went or took another class since
  // is dropped when its class is next asked for.
  std::vector<std::vector<tag_t>> by_class;
};

constexpr std::size_t kClassTable = std::size_t{1} << 16;
std::size_t class_row(ClassId cls) {
  return cls > 0 && static_cast<std::size_t>(cls) < kClassTable ? static_cast<std::size_t>(cls) : 0;
}

World& world() {
  // Never destroyed, so objects built by a plug-in are not destroyed after it unloads.
  static World* w = new World;
  return *w;
}

// The object manager's index from address to tag: pooled objects keep their tag in
// their pool's block, others in the flat table.
void note_pointer(const Object* object, tag_t tag) {
  if (tag_t* slot = zjhost::detail::pooled_tag_slot(object)) {
    *slot = tag;
    return;
  }
  if (tag == NULL_TAG) {
    world().by_pointer.erase(pointer_key(object));
  } else {
    world().by_pointer.set(pointer_key(object), tag);
  }
}

tag_t tag_at(const void* pointer) {
  if (const tag_t* slot = zjhost::detail::pooled_tag_slot(pointer)) return *slot;
  return world().by_pointer.find(pointer_key(pointer), NULL_TAG);
}

std::vector<void (*)(const std::string&)>& name_release_listeners() {
  static auto* listeners = new std::vector<void (*)(const std::string&)>;
  return *listeners;
}

// Drops the object's name, from the index of names too.
void forget_name(tag_t tag) {
  NameIndex& names = world().names;
  const std::string* held = names.name_of(tag);
  if (held == nullptr) return;
  const std::string name = *held;  // a listener may name other objects meanwhile
  names.drop(tag);
  for (auto* listener : name_release_listeners()) listener(name);
}

void note_class(tag_t tag, ClassId cls) {
  World& w = world();
  const std::size_t row = class_row(cls);
  if (w.by_class.size() <= row) w.by_class.resize(row + 1);
  w.by_class[row].push_back(tag);
}

tag_t enroll(Object* object, ClassId cls, Owner owner, void* memory) {
  World& w = world();
  auto tag = static_cast<tag_t>(w.slots.size());
  w.slots.emplace_back() = Slot{object, memory, owner, !object->stub_, cls};
  note_class(tag, cls);
  note_pointer(object, tag);
  object->tag_ = tag;
  object->class_id_ = cls;
  if (!object->attributes_.empty()) object->attributes_.note_written();  // indexed now that it has its tag
  return tag;
}

void dispose(const Slot& slot) {
  if (slot.object == nullptr) return;
  if (slot.owner == Owner::Heap) {
    delete slot.object;
  } else {
    slot.object->~Object();
    Orv::Memory::CppMemory::free(slot.memory);
  }
}

void destroy(tag_t tag) {
  World& w = world();
  if (tag == NULL_TAG || tag >= w.slots.size() || w.slots[tag].object == nullptr) return;
  clear_references_to(w.slots[tag].object, tag);
  Slot slot = w.slots[tag];
  w.slots[tag] = Slot{};
  note_pointer(slot.object, NULL_TAG);
  forget_name(tag);
  w.roots.erase(std::remove(w.roots.begin(), w.roots.end(), tag), w.roots.end());
  dispose(slot);
}

void reset_om() {
  // Attributes a part brought go with it: their names are free again, and their ids
  // (never handed out again) name nothing.
  Registry& reg = registry();
  for (int id : reg.part_brought) {
    zjhost::AttributeInfo& info = reg.attributes[static_cast<std::size_t>(id) - 1];
    reg.attribute_by_name.erase({info.cls, info.member});
    info.cls.clear();
    info.member.clear();
  }
  reg.part_brought.clear();
  World& w = world();
  zjhost::detail::ChunkedVector<Slot> slots = std::move(w.slots);
  w.slots = zjhost::detail::ChunkedVector<Slot>();
  w.slots.assign(1, Slot{});
  w.by_pointer.clear();
  for (std::size_t t = 0; t < slots.size(); ++t)
    if (slots[t].object != nullptr)
      if (tag_t* pooled = zjhost::detail::pooled_tag_slot(slots[t].object)) *pooled = NULL_TAG;
  w.names.clear();
  w.roots.clear();
  w.by_class.clear();
  w.undo.clear();
  for (std::size_t t = slots.size(); t-- > 0;) dispose(slots[t]);
}

[[maybe_unused]] const bool kResetRegistered = (zjhost::register_reset_hook("om", &reset_om), true);

Object* generic_create(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::OM::TaggedObject;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the object manager's sources share (om_internal.h)
// ---------------------------------------------------------------------------
namespace zjhost::om::detail {

Object* lookup(tag_t tag) {
  World& w = world();
  return tag < w.slots.size() ? w.slots[tag].object : nullptr;
}

tag_t tag_of(const Object* object) { return object == nullptr ? NULL_TAG : object->tag_; }

std::size_t tags_given() { return world().slots.size(); }

const zjhost::AttributeInfo* resolve(const AttributeId& att) {
  Registry& reg = registry();
  if (att.id > 0 && static_cast<std::size_t>(att.id) <= reg.attributes.size())
    return &reg.attributes[static_cast<std::size_t>(att.id) - 1];
  if (att.cls != nullptr && att.member != nullptr)
    return &reg.attributes[static_cast<std::size_t>(reg.attribute(att.cls, att.member, false)) - 1];
  zjhost::misuse(zjhost::kStrictBadArgument, "attribute cell %d without class and member", att.id);
  return nullptr;
}

bool check_object(const char* fn, const Object* object) {
  // (A service naming the object as a whole leaves its lists as they are: one that
  // reads or writes a cell closes up that cell's list, see check_cell.)
  if (object != nullptr) return true;
  zjhost::misuse(zjhost::kStrictBadArgument, "%s: null object", fn);
  return false;
}

const zjhost::AttributeInfo* check_cell(const char* fn, const Object* object, const AttributeId& att, bool settle) {
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null object", fn);
    return nullptr;
  }
  const zjhost::AttributeInfo* info = resolve(att);
  if (info != nullptr && settle) settle_cell(object, info->id);  // a service reads or writes this cell
  return info;
}

}  // namespace zjhost::om::detail

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
namespace Orv::OM {

Object::Object() = default;
Object::~Object() = default;

void AttributeCells::note_written() {
  settle(owner_);
  list_as_written(owner_);
  all_written_ = true;
  written_cells_.clear();
}

void AttributeCells::note_written(int id) {
  settle_cell(owner_, id);
  list_as_written(owner_);
  if (all_written_ || std::find(written_cells_.begin(), written_cells_.end(), id) != written_cells_.end()) return;
  if (written_cells_.size() >= kWrittenCellsListed) {  // so many are read again whole
    all_written_ = true;
    written_cells_.clear();
    return;
  }
  written_cells_.push_back(id);
}

AttributeCells::~AttributeCells() {
  forget_places(owner_);
  if (written_at_ >= 0) reference_index().written[static_cast<std::size_t>(written_at_)] = nullptr;
  written_at_ = -1;
  unindex(owner_);
}

void Object::CustomConstructObjectFunction(Object* object, int value, void* data) {
  if (zjhost::enter("Orv::OM::Object::CustomConstructObjectFunction", value, data)) return;
  if (object != nullptr) object->stateFlags = 0;
}

ClassRegistrant::ClassRegistrant(const char* name, int name_count, const char** more_names, int* id_cell,
                                 unsigned flags1, unsigned flags2, unsigned flags3, const void* attributes,
                                 const char* parent, const char* group, int value1, const void* data1,
                                 int value2, CreateCallback create, SizeCallback size, const void* allocate,
                                 const void* last) {
  if (zjhost::enter_j("Orv::OM::ClassRegistrant", name, name_count, static_cast<const void*>(more_names), id_cell,
                      flags1, flags2, flags3, attributes, parent, group, value1, data1, value2,
                      reinterpret_cast<const void*>(create), reinterpret_cast<const void*>(size), allocate,
                      last))
    return;
  if (name == nullptr || *name == '\0') {
    zjhost::misuse(zjhost::kStrictBadArgument, "ClassRegistrant: class without a name");
    return;
  }
  Registry& reg = registry();
  id_ = reg.add(name, parent != nullptr ? parent : "");
  zjhost::ClassInfo& info = *reg.get(id_);
  if (parent != nullptr) info.parent = parent;
  info.group = group != nullptr ? group : "";
  info.flags[0] = flags1;
  info.flags[1] = flags2;
  info.flags[2] = flags3;
  info.from_registrant = true;
  info.create = create;
  info.size = size;
  if (id_cell != nullptr) *id_cell = id_;
}

ClassRegistrant::~ClassRegistrant() = default;

void* ClassRegistrant::operator new(std::size_t size) noexcept {
  // (A registrant is made while a library is loaded: storage the process refuses to the
  // stand-in's bookkeeping is told as the host's refusal, null.)
  try {
    return Orv::Memory::CppMemory::allocate(std::max(size, kHostSize));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ClassRegistrant::operator delete(void* memory) noexcept {
  // Storage misuse is reported, never thrown, from a deallocation.
  if (memory != nullptr) give_back_block(memory);
}

bool IsSubClass(ClassId cls, ClassId parent) {
  if (zjhost::enter("Orv::OM::IsSubClass", cls, parent)) return false;
  return is_sub_class(cls, parent);
}

void OM__log(Object* object) {
  if (zjhost::enter("OM__log", tag_of(object))) return;
  if (!check_object("OM__log", object)) return;
  if ((object->stateFlags & Object::kLogged) != 0) return;
  object->stateFlags |= Object::kLogged;
  world().undo.push_back(object->tag_);
}

}  // namespace Orv::OM

int NAME_validate_name(const std::string& name, int* first_bad, int* count_bad) {
  if (auto st = zjhost::enter_j("NAME_validate_name", name)) return *st;
  if (first_bad != nullptr) *first_bad = 0;
  if (count_bad != nullptr) *count_bad = 0;
  return static_cast<int>(zjhost::answers().pop_int("NAME_validate_name", 0));
}

namespace Orv::OM {

std::string UserObjectName::Get(tag_t tag) {
  if (zjhost::enter("Orv::OM::UserObjectName::Get", tag)) return {};
  if (tag == NULL_TAG) return {};
  if (lookup(tag) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "UserObjectName::Get: tag %u names no object", tag);
    return {};
  }
  const std::string* name = world().names.name_of(tag);
  return name == nullptr ? std::string() : *name;
}

void UserObjectName::Set(tag_t tag, const std::string& name) {
  if (zjhost::enter("Orv::OM::UserObjectName::Set", tag, name)) return;
  if (lookup(tag) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "UserObjectName::Set: tag %u names no object", tag);
    return;
  }
  forget_name(tag);
  if (!name.empty()) {
    world().names.set(tag, name);
  }
}

}  // namespace Orv::OM

namespace Orv::Memory {

void* CppMemory::allocate(std::size_t size) {
  if (zjhost::enter("Orv::Memory::CppMemory::allocate", size)) return nullptr;
  if (zjhost::faults().allocation_fails()) return nullptr;
  return take_block(size);
}

void CppMemory::free(void* memory) {
  if (memory == nullptr) return;
  if (!give_back_block(memory))
    zjhost::misuse(zjhost::kStrictUnknownPointer, "CppMemory::free of a pointer it did not hand out");
}

}  // namespace Orv::Memory

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------
bool OM_IsSubClass(ClassId cls, ClassId parent) {
  if (zjhost::enter("OM_IsSubClass", cls, parent)) return false;
  return is_sub_class(cls, parent);
}

const char* OM_ask_user_class_name(const Object* object) {
  if (zjhost::enter("OM_ask_user_class_name", tag_of(object))) return "";
  if (!check_object("OM_ask_user_class_name", object)) return "";
  const zjhost::ClassInfo* info = registry().get(object->class_id_);
  return info == nullptr ? "" : info->name.c_str();
}

Object* OM_create_object(ClassId cls) {
  if (zjhost::enter("OM_create_object", cls)) return nullptr;
  Registry& reg = registry();
  if (reg.get(cls) == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_create_object: unknown class %d", cls);
    return nullptr;
  }
  // The nearest class up the chain that knows how to build its objects; a plain
  // tagged object when none does.
  CreateCallback create = generic_create;
  std::size_t size = sizeof(Orv::OM::TaggedObject);
  ClassId c = cls;
  for (std::size_t depth = 0; depth <= reg.classes.size() && c != 0; ++depth) {
    const zjhost::ClassInfo* info = reg.get(c);
    if (info == nullptr) break;
    if (info->create != nullptr) {
      create = info->create;
      // The reported size counts the host's base; the stand-in's base is larger.
      std::uint64_t reported = info->size != nullptr ? info->size(nullptr) : kHostBaseSize;
      size = sizeof(Orv::OM::TaggedObject) +
             static_cast<std::size_t>(reported > kHostBaseSize ? reported - kHostBaseSize : 0);
      break;
    }
    auto ctor = reg.constructors.find(c);
    if (ctor != reg.constructors.end()) {
      create = ctor->second.create;
      size = std::max(ctor->second.size, sizeof(Orv::OM::TaggedObject));
      break;
    }
    c = info->parent.empty() ? 0 : reg.find(info->parent);
  }
  // No storage for the object is the storage error, never a null object a caller could
  // take for "nothing to make".
  void* memory = Orv::Memory::CppMemory::allocate(size);
  if (memory == nullptr) zjhost::detail::raise_no_storage("a new object");
  Object* object = nullptr;
  try {
    object = create(memory, cls, nullptr);
  } catch (...) {
    Orv::Memory::CppMemory::free(memory);
    throw;
  }
  if (object == nullptr) {
    Orv::Memory::CppMemory::free(memory);
    return nullptr;
  }
  enroll(object, cls, Owner::CppMemory, memory);
  return object;
}

tag_t OM_create_root_object(Object* object, void* file) {
  // The file is handed over as the address of its tag (null: none); the journal shows the tag.
  const tag_t file_tag = file == nullptr ? NULL_TAG : *static_cast<const tag_t*>(file);
  if (zjhost::enter("OM_create_root_object", tag_of(object), file_tag)) return NULL_TAG;
  if (!check_object("OM_create_root_object", object)) return NULL_TAG;
  auto& roots = world().roots;
  if (std::find(roots.begin(), roots.end(), object->tag_) == roots.end()) roots.push_back(object->tag_);
  return object->tag_;
}

namespace {
std::unordered_map<ClassId, zjhost::DeleteHook>& delete_hooks() {
  static auto* hooks = new std::unordered_map<ClassId, zjhost::DeleteHook>;  // registrations last for the process
  return *hooks;
}

// The hook of the class or of the nearest class up its chain that has one.
zjhost::DeleteHook delete_hook_of(ClassId cls) {
  const auto& hooks = delete_hooks();
  if (hooks.empty()) return nullptr;
  Registry& reg = registry();
  for (std::size_t depth = 0; depth <= reg.classes.size() && cls != 0; ++depth) {
    auto it = hooks.find(cls);
    if (it != hooks.end()) return it->second;
    cls = parent_id(reg, cls);
  }
  return nullptr;
}
}  // namespace

void OM_delete_object(Object* object) {
  if (zjhost::enter("OM_delete_object", tag_of(object))) return;
  if (object == nullptr) return;
  const tag_t tag = tag_at(object);
  if (tag == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownPointer, "OM_delete_object: not an object of the object manager");
    return;
  }
  if (zjhost::DeleteHook hook = delete_hook_of(object->class_id_)) hook(object);
  destroy(tag);
}

Object* TAG_ask_pointer_of_tag(tag_t tag) {
  if (zjhost::enter("TAG_ask_pointer_of_tag", tag)) return nullptr;
  if (tag == NULL_TAG) return nullptr;
  // A tag that names no object (never given, or its object deleted) answers null.
  Object* object = lookup(tag);
  note_handed_out(object);  // its holder may write the pointer it keeps outside its cells
  return object;
}

Object* CSO_ask_object_of_tag(tag_t tag) {
  if (zjhost::enter("CSO_ask_object_of_tag", tag)) return nullptr;
  return TAG_ask_pointer_of_tag(tag);
}

tag_t OM_ask_object_tag(const Object* object) {
  if (zjhost::enter("OM_ask_object_tag", tag_of(object))) return NULL_TAG;
  return tag_of(object);
}

bool TAG_ask_tag_loaded(tag_t tag) {
  if (zjhost::enter("TAG_ask_tag_loaded", tag)) return false;
  // From the dense slot table alone: the objects themselves lie scattered in memory.
  const auto& slots = world().slots;
  return tag < slots.size() && slots[tag].loaded;
}

bool OM_is_stub(const Object* object) {
  if (zjhost::enter("OM_is_stub", tag_of(object))) return false;
  return object != nullptr && object->stub_;
}

namespace {
std::set<tag_t>& tombstones() {
  static std::set<tag_t> s;
  return s;
}
[[maybe_unused]] const bool kTombstoneReset =
    (zjhost::register_reset_hook("om tombstones", [] { tombstones().clear(); }), true);
}  // namespace

bool OM_is_tombstone(const Object* object) {
  if (zjhost::enter("OM_is_tombstone", tag_of(object))) return false;
  return object != nullptr && tombstones().count(tag_of(object)) != 0;
}

void zjhost::mark_tombstone(tag_t tag) { tombstones().insert(tag); }

void OM_delete_stub_reference_from(Object* holder, Object* stub) {
  zjhost::enter_j("OM_delete_stub_reference_from", tag_of(holder), tag_of(stub));
}

void OM__log(void* object) {
  if (object == nullptr) {
    Orv::OM::OM__log(nullptr);
    return;
  }
  Object* known = lookup(zjhost::tag_of_pointer(object));
  if (known == nullptr) {
    if (zjhost::enter("OM__log", 0u)) return;
    zjhost::misuse(zjhost::kStrictUnknownPointer, "OM__log: not an object of the object manager");
    return;
  }
  Orv::OM::OM__log(known);
}

namespace {
std::unordered_map<tag_t, tag_t>& tagged_owners() {
  static auto* m = new std::unordered_map<tag_t, tag_t>;
  return *m;
}
[[maybe_unused]] const bool kOwnersReset =
    (zjhost::register_reset_hook("om owners", [] { tagged_owners().clear(); }), true);

// A saved part keeps the owner given to each of its objects, as [object, owner] pairs
// by object: the owner a link, or "rm_part" for the part's own record-manager part.
using SavedJson = zjhost::saved::json;
constexpr const char* kOwnRmPart = "rm_part";

SavedJson owners_value(tag_t part, const zjhost::saved::Codec& codec) {
  const tag_t rm_part = zjhost::rm_part_of(part);
  std::map<int, SavedJson> by_id;
  for (const auto& [object, owner] : tagged_owners()) {
    // A part holds no link to an object that is gone.
    if (owner == NULL_TAG || lookup(object) == nullptr || lookup(owner) == nullptr) continue;
    SavedJson link = codec.link(object);
    const SavedJson& id = link["tag"];
    if (!id.is_number_integer() || id.get<int>() <= 0) continue;  // not an object of this part
    by_id.emplace(id.get<int>(), SavedJson::array({std::move(link), owner == rm_part && rm_part != NULL_TAG
                                                                         ? SavedJson(kOwnRmPart)
                                                                         : codec.link(owner)}));
  }
  if (by_id.empty()) return nullptr;
  SavedJson out = SavedJson::array();
  for (auto& [id, pair] : by_id) out.push_back(std::move(pair));
  return out;
}
void read_owners(tag_t part, const SavedJson& v, const zjhost::saved::Codec& codec) {
  using namespace zjhost::saved;
  std::unordered_map<tag_t, tag_t> read;
  for (const SavedJson& e : as_list(v, 0, "om_tagged_owners")) {
    as_list(e, 2, "an entry [object, owner]");
    const tag_t object = codec.tag(e[0]);
    if (lookup(object) == nullptr) throw BadValue("an owned object must be an object of the part");
    tag_t owner = NULL_TAG;
    if (e[1].is_string()) {
      if (e[1].get<std::string>() != kOwnRmPart) throw BadValue("an owner is a link or \"rm_part\"");
      owner = zjhost::rm_part_of(part);
    } else {
      owner = codec.tag(e[1]);
    }
    if (!read.emplace(object, owner).second) throw BadValue("an object is given an owner twice");
  }
  for (const auto& [object, owner] : read) tagged_owners()[object] = owner;
}
[[maybe_unused]] const bool kOwnersSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::part, {"om_tagged_owners", &owners_value, &read_owners});
}  // namespace

void OM_init_tagged_object(Object* object, Object* owner) {
  if (zjhost::enter_j("OM_init_tagged_object", tag_of(object), tag_of(owner))) return;
  if (!check_object("OM_init_tagged_object", object)) return;
  tagged_owners()[object->tag_] = tag_of(owner);
}

Orv::OM::TagSet* OM_create_tag_set(Object* owner) {
  if (zjhost::enter("OM_create_tag_set", tag_of(owner))) return nullptr;
  auto set = std::make_unique<Orv::OM::TagSet>();
  Orv::OM::TagSet* raw = set.get();
  zjhost::adopt_object(std::move(set), registry().find("Orv::OM::TagSet"));
  return raw;
}

bool OM_insert_into_tag_set(Orv::OM::TagSet* set, tag_t tag) {
  if (zjhost::enter("OM_insert_into_tag_set", tag_of(set), tag)) return false;
  if (!check_object("OM_insert_into_tag_set", set)) return false;
  if (!set->index.insert(tag).second) return false;
  set->members.push_back(tag);
  return true;
}

void OM_flatten_tag_set(Orv::OM::TagSet* set, int* count, tag_t** tags) {
  if (count != nullptr) *count = 0;
  if (tags != nullptr) *tags = nullptr;
  if (zjhost::enter("OM_flatten_tag_set", tag_of(set))) return;
  if (!check_object("OM_flatten_tag_set", set)) return;
  zjhost::detail::hand_out(set->members, count, tags);
}
void OM_flatten_set(Orv::OM::TagSet* set, int* count, tag_t** tags) {
  if (count != nullptr) *count = 0;
  if (tags != nullptr) *tags = nullptr;
  if (zjhost::enter("OM_flatten_set", tag_of(set))) return;
  if (!check_object("OM_flatten_set", set)) return;
  zjhost::detail::hand_out(set->members, count, tags);
}

namespace zjhost::om {
std::vector<tag_t> objects_of_class(ClassId cls) {
  World& w = world();
  std::vector<tag_t> found;
  for (std::size_t row = 0; row < w.by_class.size(); ++row) {
    std::vector<tag_t>& tags = w.by_class[row];
    if (tags.empty() || (row != 0 && !is_sub_class(static_cast<ClassId>(row), cls))) continue;
    auto kept = tags.begin();
    for (tag_t t : tags) {
      const Slot& slot = w.slots[t];
      if (slot.object == nullptr || class_row(slot.cls) != row) continue;  // went, or took another class
      *kept++ = t;
      if (row != 0 || is_sub_class(slot.cls, cls)) found.push_back(t);
    }
    tags.erase(kept, tags.end());
  }
  // An object given its class again is listed twice.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}
}  // namespace zjhost::om

namespace zjhost {
std::vector<tag_t> referencing_top_objects(const Object* object, ClassId cls) {
  bring_index_up_to_date();
  std::vector<tag_t> found;
  const auto& holders = reference_index().holders;
  for (std::uint64_t key : {tag_key(object->tag_), pointer_key(object)}) {
    auto it = holders.find(key);
    if (it == holders.end()) continue;
    it->second.each([&](const Object* holder) {
      if (holder != object && (cls == 0 || is_sub_class(holder->class_id_, cls))) found.push_back(holder->tag_);
    });
  }
  // In creation (tag) order, each holder once.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}
}  // namespace zjhost

void OM_ask_referencing_top_objects(const Object* object, ClassId cls, int* count, tag_t** tags) {
  if (count != nullptr) *count = 0;
  if (tags != nullptr) *tags = nullptr;
  if (zjhost::enter("OM_ask_referencing_top_objects", tag_of(object), cls)) return;
  if (!check_object("OM_ask_referencing_top_objects", object)) return;
  zjhost::detail::hand_out(zjhost::referencing_top_objects(object, cls), count, tags);
}

void OM_for_all_referencing_objects(const Object* object, OM_referencing_fn fn, void* data) {
  if (zjhost::enter("OM_for_all_referencing_objects", tag_of(object))) return;
  if (!check_object("OM_for_all_referencing_objects", object) || fn == nullptr) return;
  for (tag_t holder_tag : zjhost::referencing_top_objects(object, 0)) {
    Object* holder = zjhost::object_of_tag(holder_tag);
    if (holder == nullptr) continue;
    std::vector<int> attributes;
    for (const auto& [id, value] : holder->attributes_) {
      bool refers = false;
      if (const tag_t* t = std::get_if<tag_t>(&value)) refers = *t == object->tag_;
      if (void* const* p = std::get_if<void*>(&value)) refers = *p == static_cast<const void*>(object);
      if (const auto* v = std::get_if<std::vector<tag_t>>(&value))
        refers = std::find(v->begin(), v->end(), object->tag_) != v->end();
      if (refers) attributes.push_back(id);
    }
    for (int id : attributes) {
      const zjhost::AttributeInfo* info = zjhost::attribute_info(id);
      if (info == nullptr) continue;
      const AttributeId att{id, info->cls.c_str(), info->member.c_str()};
      if (!fn(holder, att, data)) return;
    }
  }
}


ClassId OM_tagged_objectClassId = zjhost::class_id("Orv::OM::TaggedObject");

tag_t OM_check_tag_class(const char* file, int line, tag_t tag, ClassId cls) {
  if (zjhost::enter("OM_check_tag_class", file, line, tag, cls)) return tag;
  if (MACH__checking_level <= 0 || tag == NULL_TAG) return tag;
  Object* object = lookup(tag);
  if (object == nullptr || !is_sub_class(object->class_id_, cls))
    ERROR_raise(file, line, OM_ERROR_WRONG_CLASS, "tag %u is not of type %s", tag, zjhost::class_name(cls).c_str());
  return tag;
}

Object* OM_check_ptr_class(const char* file, int line, Object* object, ClassId cls) {
  if (zjhost::enter("OM_check_ptr_class", file, line, tag_of(object), cls)) return object;
  if (MACH__checking_level <= 0 || object == nullptr) return object;
  if (!is_sub_class(object->class_id_, cls))
    ERROR_raise(file, line, OM_ERROR_WRONG_CLASS, "tag %u is not of type %s", object->tag_,
                zjhost::class_name(cls).c_str());
  return object;
}

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost {

tag_t adopt_object(std::unique_ptr<Object> object, ClassId cls) {
  if (object == nullptr) {
    misuse(kStrictBadArgument, "adopt_object: null object");
    return NULL_TAG;
  }
  if (object->tag_ != NULL_TAG) {
    misuse(kStrictBadArgument, "adopt_object: the object already has tag %u", object->tag_);
    object.release();  // owned under its tag already
    return NULL_TAG;
  }
  if (registry().get(cls) == nullptr) {
    misuse(kStrictBadArgument, "adopt_object: unknown class %d", cls);
    return NULL_TAG;
  }
  return enroll(object.release(), cls, Owner::Heap, nullptr);
}

ClassId class_id(const std::string& name) { return registry().find(name); }

ClassId register_host_class(const std::string& name, const std::string& parent) {
  return registry().add(name, parent);
}

void set_host_class_constructor(ClassId cls, CreateCallback create, std::size_t size) {
  if (registry().get(cls) == nullptr || create == nullptr) {
    misuse(kStrictBadArgument, "set_host_class_constructor: class %d", cls);
    return;
  }
  registry().constructors[cls] = HostConstructor{create, size};
}

void destroy_object(tag_t tag) { destroy(tag); }

tag_t unused_tag() {
  World& w = world();
  const auto tag = static_cast<tag_t>(w.slots.size());
  w.slots.emplace_back();
  return tag;
}

std::vector<tag_t> all_object_tags() {
  std::vector<tag_t> tags;
  const auto& slots = world().slots;
  for (std::size_t t = 1; t < slots.size(); ++t)
    if (slots[t].object != nullptr) tags.push_back(static_cast<tag_t>(t));
  return tags;
}

const ClassInfo* class_info(const std::string& name) { return registry().get(registry().find(name)); }
const ClassInfo* class_info(ClassId cls) { return registry().get(cls); }
std::string class_name(ClassId cls) {
  const ClassInfo* info = registry().get(cls);
  return info == nullptr ? std::string() : info->name;
}

Orv::OM::AttributeId attribute_id(const char* cls, const char* member, bool optional) {
  if (cls == nullptr || member == nullptr) {
    misuse(kStrictBadArgument, "attribute_id: class and member are needed");
    return {0, cls, member};
  }
  Registry& reg = registry();
  int id = reg.attribute(cls, member, optional);
  const AttributeInfo& info = reg.attributes[static_cast<std::size_t>(id) - 1];
  return {id, info.cls.c_str(), info.member.c_str()};
}

void set_array_write_hook(Orv::OM::ClassId cls, ArrayWriteHook hook) { array_write_hooks()[cls] = hook; }
void set_delete_hook(Orv::OM::ClassId cls, DeleteHook hook) {
  if (registry().get(cls) == nullptr || hook == nullptr) {
    misuse(kStrictBadArgument, "set_delete_hook: class %d", cls);
    return;
  }
  delete_hooks()[cls] = hook;
}
void set_int_write_hook(const Orv::OM::AttributeId& att, IntWriteHook hook) {
  if (const AttributeInfo* info = resolve(att)) int_write_hooks()[info->id] = hook;
}

void set_class_attribute_defaults(const std::string& cls, int om_type) {
  registry().class_defaults[cls] = om_type;
}

void set_attribute_type(const Orv::OM::AttributeId& att, int om_type) {
  const AttributeInfo* info = resolve(att);
  if (info != nullptr) registry().attributes[static_cast<std::size_t>(info->id) - 1].om_type = om_type;
}

const AttributeInfo* attribute_info(int id) {
  auto& atts = registry().attributes;
  if (id <= 0 || static_cast<std::size_t>(id) > atts.size()) return nullptr;
  return &atts[static_cast<std::size_t>(id) - 1];
}

int attribute_of_part(const std::string& cls, const std::string& member) {
  Registry& reg = registry();
  if (int id = find_attribute(cls, member)) return id;
  int id = reg.attribute(cls.c_str(), member.c_str(), false);
  reg.part_brought.insert(id);
  return id;
}

int find_attribute(const std::string& cls, const std::string& member) {
  auto& by_name = registry().attribute_by_name;
  auto it = by_name.find({cls, member});
  return it == by_name.end() ? 0 : it->second;
}

void declare_array(const Orv::OM::AttributeId& att, ArrayKind kind) {
  const AttributeInfo* info = resolve(att);
  if (info != nullptr) array_kinds()[info->id] = kind;
}

void declare_attribute_kind(const Orv::OM::AttributeId& att, std::size_t kind) {
  const AttributeInfo* info = resolve(att);
  if (info != nullptr) registry().attributes[static_cast<std::size_t>(info->id) - 1].kind = static_cast<int>(kind);
}

void wrong_cell_kind(const char* fn, int attribute) {
  const AttributeInfo* info = attribute_info(attribute);
  const std::string name = info == nullptr ? std::to_string(attribute) : info->cls + "::" + info->member;
  throw Orv::Error::Exception(kStrictWrongKind, std::string(fn) + ": attribute " + name + " holds another kind");
}

tag_t tagged_owner(tag_t object) {
  auto it = tagged_owners().find(object);
  return it == tagged_owners().end() ? NULL_TAG : it->second;
}

Object* object_of_tag(tag_t tag) { return lookup(tag); }

ClassId class_of_tag(tag_t tag) {
  const auto& slots = world().slots;
  return tag < slots.size() && slots[tag].object != nullptr ? slots[tag].cls : 0;
}

void set_object_class(Object* object, ClassId cls) {
  if (object == nullptr) return;
  object->class_id_ = cls;
  auto& slots = world().slots;
  if (object->tag_ < slots.size() && slots[object->tag_].object == object) {
    slots[object->tag_].cls = cls;
    note_class(object->tag_, cls);
  }
}

void add_name_release_listener(void (*listener)(const std::string& name)) {
  name_release_listeners().push_back(listener);
}

std::vector<tag_t> objects_named(const std::string& name) {
  const std::vector<tag_t>* bearers = world().names.bearers(name);
  return bearers == nullptr ? std::vector<tag_t>{} : *bearers;
}

std::vector<std::pair<const AttributeInfo*, AttributeValue>> object_attributes(tag_t tag) {
  std::vector<std::pair<const AttributeInfo*, AttributeValue>> out;
  Object* object = lookup(tag);
  if (object != nullptr) {
    settle(object);
    index_as_it_stands(object);  // its lists as they stand after the deletions since it was written
  }
  // (Each value made from its alternative: a copy of the whole variant that runs out of
  // storage leaves the standard library of g++ 12 destroying an alternative it never
  // made.)
  if (object != nullptr)
    for (const auto& [id, value] : object->attributes_)
      std::visit([&out, info = attribute_info(id)](const auto& v) { out.emplace_back(info, AttributeValue(v)); }, value);
  return out;
}

bool set_object_attribute(tag_t tag, int attribute, AttributeValue value) {
  Object* object = lookup(tag);
  if (object == nullptr || attribute_info(attribute) == nullptr) return false;
  object->attributes_[attribute] = std::move(value);
  return true;
}

tag_t tag_of_pointer(const void* pointer) {
  return tag_at(pointer);
}

tag_t make_stub(const std::string& file, ClassId cls) {
  auto stub = std::make_unique<Orv::OM::TaggedObject>();
  stub->stub_ = true;
  stub->stub_file_ = file;
  return adopt_object(std::move(stub), cls != 0 ? cls : registry().find("Orv::OM::TaggedObject"));
}

std::vector<tag_t> root_objects() { return world().roots; }

const std::vector<tag_t>& undo_entries() { return world().undo; }

void clear_logged_flags() {
  const auto& slots = world().slots;
  for (std::size_t t = 0; t < slots.size(); ++t)
    if (slots[t].object != nullptr) slots[t].object->stateFlags &= ~Object::kLogged;
}

}  // namespace zjhost

namespace Orv::OM {
MethodicObject::~MethodicObject() = default;
StorableObject::~StorableObject() = default;
TaggedObject::~TaggedObject() = default;
TagSet::~TagSet() = default;
}  // namespace Orv::OM

Orv::OM::AttributeId OM_lookup_attribute(Orv::OM::ClassId cls, const char* name) {
  if (zjhost::enter("OM_lookup_attribute", cls, name != nullptr ? name : "")) return {0, nullptr, nullptr};
  if (name == nullptr) return {0, nullptr, nullptr};
  std::set<Orv::OM::ClassId> seen;
  for (const zjhost::ClassInfo* info = zjhost::class_info(cls); info != nullptr && seen.insert(info->id).second;
       info = zjhost::class_info(info->parent))
    if (int id = zjhost::find_attribute(info->name, name)) {
      const zjhost::AttributeInfo* att = zjhost::attribute_info(id);
      return {id, att->cls.c_str(), att->member.c_str()};
    }
  return {0, nullptr, nullptr};
}
