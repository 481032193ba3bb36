// Object manager of the host: classes and their registration, objects and tags,
// attributes by AttributeId cell, optional attributes, user names, tag sets, stubs
// and class checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "zjhost/types.h"

namespace Orv::OM {

using ClassId = int;

// An attribute cell named after its class and member, e.g. VIEW_modeling::display_modeAttId.
struct ZJHOST_API AttributeId {
  int id;              // 0 until the class is registered
  const char* cls;     // class name
  const char* member;  // member name
};

// A value kept in an attribute cell of an object.
using AttributeValue = std::variant<int, double, tag_t, void*, std::vector<int>, std::vector<double>,
                                    std::vector<tag_t>, std::string>;

class Object;

}  // namespace Orv::OM

namespace zjhost::om::detail {
struct Indexed;  // what the object manager's index holds of an object's cells
}  // namespace zjhost::om::detail

namespace Orv::OM {

// The attribute cells of an object: attribute id -> value, in id order. Every access
// that could write a cell (anything but a const access) marks that cell written (an
// access to all of them, `begin` or `clear`, marks them all), so the object manager
// brings its index of referring objects up to date for the cells written before it
// next answers who refers to what or deletes an object.
class ZJHOST_API AttributeCells {
 public:
  using Map = std::map<int, AttributeValue>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  explicit AttributeCells(Object* owner) : owner_(owner) {}
  ~AttributeCells();
  AttributeCells(const AttributeCells&) = delete;
  AttributeCells& operator=(const AttributeCells&) = delete;

  const_iterator begin() const { return cells_.begin(); }
  const_iterator end() const { return cells_.end(); }
  const_iterator find(int id) const { return cells_.find(id); }
  const AttributeValue& at(int id) const { return cells_.at(id); }
  std::size_t count(int id) const { return cells_.count(id); }
  std::size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }

  iterator begin() { return written_all().begin(); }
  // The end names no cell: it marks nothing.
  iterator end() { return cells_.end(); }
  iterator find(int id) { return written(id).find(id); }
  AttributeValue& at(int id) { return written(id).at(id); }
  AttributeValue& operator[](int id) { return written(id)[id]; }
  iterator erase(const_iterator it) { return written(it->first).erase(it); }
  iterator erase(iterator it) { return written(it->first).erase(it); }
  std::size_t erase(int id) { return written(id).erase(id); }
  void clear() { written_all().clear(); }

  // Lists every cell as written (the object manager reads them again).
  void note_written();
  // Lists the cell `id` as written.
  void note_written(int id);

  // Object-manager bookkeeping: the object's position in the list of written objects
  // (-1: not listed), the cells written since it was indexed (all of them when
  // `all_written_`), and what the index holds of its cells.
  int written_at_ = -1;
  bool all_written_ = false;
  std::vector<int> written_cells_;
  zjhost::om::detail::Indexed* indexed_ = nullptr;

 private:
  Map& written(int id) {
    if (written_at_ < 0 || (!all_written_ && (written_cells_.empty() || written_cells_.back() != id)))
      note_written(id);
    return cells_;
  }
  Map& written_all() {
    if (written_at_ < 0 || !all_written_) note_written();
    return cells_;
  }
  Object* owner_;
  Map cells_;
};

// Base of every host object. The stand-in keeps the object's tag, class, state
// flags (value 4: logged for undo), attribute cells and, for stubs, the file the
// object lives in.
class ZJHOST_API Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  tag_t GetTag() const { return tag_; }
  ClassId GetClassId() const { return class_id_; }

  // The host's construction of the base part of an object that a class's creation
  // callback builds in the memory the object manager handed it.
  static void CustomConstructObjectFunction(Object* object, int value, void* data);

  std::uint32_t stateFlags = 0;  // bit of value 4: logged for undo
  static constexpr std::uint32_t kLogged = 4;

  // Stand-in bookkeeping (set by the object manager).
  tag_t tag_ = NULL_TAG;
  ClassId class_id_ = 0;
  bool stub_ = false;
  std::string stub_file_;
  AttributeCells attributes_{this};
};

// The destructors are defined in the host library, which anchors the classes'
// type data there.
class ZJHOST_API MethodicObject : public Object {
 public:
  ~MethodicObject() override;
};
class ZJHOST_API StorableObject : public MethodicObject {
 public:
  ~StorableObject() override;
};
class ZJHOST_API TaggedObject : public StorableObject {
 public:
  ~TaggedObject() override;
};

// A set of distinct tags in insertion order (class "Orv::OM::TagSet").
class ZJHOST_API TagSet : public TaggedObject {
 public:
  ~TagSet() override;
  std::vector<tag_t> members;
  std::unordered_set<tag_t> index;  // the members, for the membership test
};

// Callbacks a class registers: the creation callback constructs the object in the
// memory given (null memory yields null); the size callback gives the instance size.
using CreateCallback = Object* (*)(void* memory, int value, void* data);
using SizeCallback = std::uint64_t (*)(void* data);

// Registers a class with the object manager when constructed: assigns the next
// class id (or the id the name already has), writes it into the id cell, and keeps
// the names, flags and callbacks. Registrations outlive every reset of the host.
class ZJHOST_API ClassRegistrant {
 public:
  ClassRegistrant(const char* name, int name_count, const char** more_names, int* id_cell,
                  unsigned flags1, unsigned flags2, unsigned flags3, const void* attributes,
                  const char* parent, const char* group, int value1, const void* data1, int value2,
                  CreateCallback create, SizeCallback size, const void* allocate, const void* last);
  ~ClassRegistrant();
  ClassRegistrant(const ClassRegistrant&) = delete;
  ClassRegistrant& operator=(const ClassRegistrant&) = delete;

  // The class's own allocation: storage from CppMemory; null when it fails, in which
  // case a new-expression constructs nothing.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* memory) noexcept;
  // Construction in memory the caller took (from CppMemory::allocate).
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
  static constexpr std::size_t kHostSize = 160;  // the host class's instance size

  ClassId id() const { return id_; }

 private:
  ClassId id_ = 0;
};

// Whether `cls` is `parent` or derives from it through the registered parent chain.
ZJHOST_API bool IsSubClass(ClassId cls, ClassId parent);
// Records the object for undo before it is written in place and marks it logged.
ZJHOST_API void OM__log(Object* object);

// User names of objects, by tag.
class ZJHOST_API UserObjectName {
 public:
  static std::string Get(tag_t tag);  // empty when none
  static void Set(tag_t tag, const std::string& name);
};

}  // namespace Orv::OM

// The host's check of an object name: 0 when it is valid, else an error code
// (1515007: characters the name may not hold). The stand-in gives a queued answer
// ("NAME_validate_name"), else 0; the two outputs are 0.
constexpr int NAME_ERROR_INVALID_CHARS = 1515007;
ZJHOST_API int NAME_validate_name(const std::string& name, int* first_bad, int* count_bad);

namespace Orv::Memory {
// Storage for host-class objects (allocation failures are injected as for SM_alloc).
class ZJHOST_API CppMemory {
 public:
  static void* allocate(std::size_t size);  // null when the allocation fails
  static void free(void* memory);           // null is ignored
};
}  // namespace Orv::Memory

// ---------------------------------------------------------------------------
// Host object-manager services
// ---------------------------------------------------------------------------
ZJHOST_API bool OM_IsSubClass(Orv::OM::ClassId cls, Orv::OM::ClassId parent);
ZJHOST_API const char* OM_ask_user_class_name(const Orv::OM::Object* object);

// Creates an object of the class through its creation callback in memory of its
// instance size and gives it the next tag; null when the allocation fails.
ZJHOST_API Orv::OM::Object* OM_create_object(Orv::OM::ClassId cls);
// Makes the object a root object; returns its tag.
ZJHOST_API tag_t OM_create_root_object(Orv::OM::Object* object, void* file);
ZJHOST_API void OM_delete_object(Orv::OM::Object* object);
// The object of a tag; null for the null tag and for a tag that names no object.
ZJHOST_API Orv::OM::Object* TAG_ask_pointer_of_tag(tag_t tag);
ZJHOST_API tag_t OM_ask_object_tag(const Orv::OM::Object* object);
// True when the tag names an object that is loaded (not a stub).
ZJHOST_API bool TAG_ask_tag_loaded(tag_t tag);
ZJHOST_API bool OM_is_stub(const Orv::OM::Object* object);
// True for an object whose data is gone and only its place remains
// (zjhost::mark_tombstone marks one, the test reset clears the marks).
ZJHOST_API bool OM_is_tombstone(const Orv::OM::Object* object);
namespace zjhost {
ZJHOST_API void mark_tombstone(tag_t tag);
}  // namespace zjhost
// The object of a tag, as TAG_ask_pointer_of_tag.
ZJHOST_API Orv::OM::Object* CSO_ask_object_of_tag(tag_t tag);
// Removes the holder's reference to a stub.
ZJHOST_API void OM_delete_stub_reference_from(Orv::OM::Object* holder, Orv::OM::Object* stub);

// Undo logging of an object given by address (as Orv::OM::OM__log, which unqualified
// calls with an object pointer reach); an address that is no object is a misuse.
ZJHOST_API void OM__log(void* object);

// Attributes. Writes log the object first when it is not yet logged. Arrays are
// addressed from index 0 and grow to hold what is written.
ZJHOST_API int OM_ask_int(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API double OM_ask_real(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API void* OM_ask_pointer(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API tag_t OM_ask_tag(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API void OM_set_int(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int value);
ZJHOST_API void OM_set_real(Orv::OM::Object* object, const Orv::OM::AttributeId& att, double value);
ZJHOST_API void OM_set_pointer(Orv::OM::Object* object, const Orv::OM::AttributeId& att, void* value);
ZJHOST_API void OM_set_tag(Orv::OM::Object* object, const Orv::OM::AttributeId& att, tag_t value);
ZJHOST_API void OM_set_ints(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                            const int* values);
ZJHOST_API void OM_set_reals(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                             const double* values);
// Reads `count` values of an int array attribute from `first` (0-based); values
// past the end of the array read as 0.
ZJHOST_API void OM_ask_ints(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                            int* values);
// Reals of a real-array member (from index 0); unset elements read 0.
ZJHOST_API void OM_ask_reals(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                             double* values);
// Texts, logicals and arrays of tags, pointers (kept as the objects' tags), ints
// and bytes. OM_ask_string gives the object's own text (valid until it changes).
ZJHOST_API const char* OM_ask_string(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API void OM_set_string(Orv::OM::Object* object, const Orv::OM::AttributeId& att, const char* value);
ZJHOST_API logical OM_ask_logical(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API void OM_set_logical(Orv::OM::Object* object, const Orv::OM::AttributeId& att, logical value);
ZJHOST_API void OM_ask_tags(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                            tag_t* values);
ZJHOST_API void OM_set_tags(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                            const tag_t* values);
ZJHOST_API void OM_ask_pointers(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first,
                                int count, Orv::OM::Object** values);
ZJHOST_API void OM_set_pointers(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                                Orv::OM::Object* const* values);
// Sets `count` (1) elements from the index at `*index` to the pointer.
ZJHOST_API void OM_set_pointer_elem(Orv::OM::Object* object, const Orv::OM::AttributeId& att,
                                    Orv::OM::Object* value, int count, const int* index);
// Length of an array member (0 while unset).
ZJHOST_API int OM_ask_array_length(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
// Sets the length of an array member (new elements zero); an unset member becomes
// an array of the kind declared for its cell (tags unless declared).
ZJHOST_API void OM_set_array_length(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int length,
                                    void* reserved1, void* reserved2);
// Removes `count` elements from `first`; OM_vremove_elems is the form for variable arrays.
ZJHOST_API void OM_remove_elems(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                                void* reserved1, void* reserved2);
ZJHOST_API void OM_vremove_elems(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count);
// The elements of an array member in place (tags as tag_t, ints as int, bytes as
// unsigned char); null when the member is unset or empty. A direct write is
// preceded by OM__log of the object unless it is logged.
ZJHOST_API void* OM_ask_array_data(Orv::OM::Object* object, const Orv::OM::AttributeId& att);
// Makes a new object a tagged object owned by `owner` (recorded; the owner is kept).
ZJHOST_API void OM_init_tagged_object(Orv::OM::Object* object, Orv::OM::Object* owner);

// Element setters (index from 0): tags kept as tags, ints and Kernix tags as ints.
ZJHOST_API void OM_set_tag_elem(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int index, tag_t value);
namespace Orv::OM {
// Sets element `index` of a reference array to the object's tag without a
// reference back (the host's one-way pointer).
ZJHOST_API void SetOneWayPointerValue(Object* object, const AttributeId& att, int index, Object* value);
}  // namespace Orv::OM
ZJHOST_API void OM_set_int_elem(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int index, int value);
ZJHOST_API void OM_set_ki_tag(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int ki_tag);
ZJHOST_API void OM_set_ki_tag_elem(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int index,
                                   int ki_tag);
// The type of an attribute: 0 logical, 1 char, 2 short, 3 int, 5 float, 6 double,
// 7 byte stored as int, 4 / 9 / 13 / 17 references (pointer, tag, string, list).
ZJHOST_API int OM_ask_attribute_type(const Orv::OM::AttributeId& att);
// The objects of class `cls` (or a subclass) the object's pointer attributes point
// to, in attribute order; the array (null when none) is freed with SM_free.
ZJHOST_API void OM_ask_all_pointer_references(const Orv::OM::Object* object, Orv::OM::ClassId cls, int* count,
                                              Orv::OM::Object*** objects);
ZJHOST_API bool OM_is_opt_att_present(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
ZJHOST_API void OM_remove_opt_att(Orv::OM::Object* object, const Orv::OM::AttributeId& att);

// Tag sets; the owner may be null. The flattened array is taken with SM_alloc (null
// when the set is empty) and freed by the caller with SM_free; the set itself is
// deleted with OM_delete_object.
ZJHOST_API Orv::OM::TagSet* OM_create_tag_set(Orv::OM::Object* owner);
ZJHOST_API bool OM_insert_into_tag_set(Orv::OM::TagSet* set, tag_t tag);
ZJHOST_API void OM_flatten_tag_set(Orv::OM::TagSet* set, int* count, tag_t** tags);
// The same flattening as the host's general set interface names it.
ZJHOST_API void OM_flatten_set(Orv::OM::TagSet* set, int* count, tag_t** tags);
// The objects of the class (or a subclass; 0 for any) whose tag or pointer
// attributes refer to the object, in tag order; the array (null when none) is freed
// with SM_free.
ZJHOST_API void OM_ask_referencing_top_objects(const Orv::OM::Object* object, Orv::OM::ClassId cls,
                                               int* count, tag_t** tags);

// Calls `fn` with each object whose tag or pointer attributes (arrays included) refer
// to the object, once per such attribute, the objects in tag order; `fn` answers
// false to stop. Answers from the index behind OM_ask_referencing_top_objects.
using OM_referencing_fn = bool (*)(Orv::OM::Object* referrer, const Orv::OM::AttributeId& att, void* data);
ZJHOST_API void OM_for_all_referencing_objects(const Orv::OM::Object* object, OM_referencing_fn fn, void* data);
// Whether an attribute of the object holds an array (1) or a single value (0).
ZJHOST_API int OM_ask_attribute_dimensions(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);

// Class checks, active only when MACH__checking_level is above 0: a mismatch raises
// host error 580014 "tag %u is not of type %s" stamped with the file and line given.
// A null tag or pointer passes. Both return what they were given.
constexpr int OM_ERROR_WRONG_CLASS = 580014;
ZJHOST_API tag_t OM_check_tag_class(const char* file, int line, tag_t tag, Orv::OM::ClassId cls);
ZJHOST_API Orv::OM::Object* OM_check_ptr_class(const char* file, int line, Orv::OM::Object* object,
                                               Orv::OM::ClassId cls);
// The class of tagged objects ("Orv::OM::TaggedObject"), the base of the objects an
// owner keeps (OM_init_tagged_object), for class checks.
extern ZJHOST_API Orv::OM::ClassId OM_tagged_objectClassId;

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost {

// Registers an object made by a family of the stand-in (entities, parts, records):
// gives it the next tag and the class. The object manager owns it from then on.
ZJHOST_API tag_t adopt_object(std::unique_ptr<Orv::OM::Object> object, Orv::OM::ClassId cls);
// Finds a registered class id by name (0 when none).
ZJHOST_API Orv::OM::ClassId class_id(const std::string& name);
// Registers a host class with its parent (by name); returns its id. Registering a
// name again returns the id it has.
ZJHOST_API Orv::OM::ClassId register_host_class(const std::string& name, const std::string& parent);
// Lets OM_create_object build objects of a host class (and of its subclasses that
// have no constructor of their own) as the family's own type: `create` constructs
// in memory of at least `size` bytes.
ZJHOST_API void set_host_class_constructor(Orv::OM::ClassId cls, Orv::OM::CreateCallback create,
                                           std::size_t size);
// Destroys the object of a tag (the tag is then unknown).
ZJHOST_API void destroy_object(tag_t tag);
// Every live object's tag, in tag order.
ZJHOST_API std::vector<tag_t> all_object_tags();

// A registered class as tests and the text form see it.
struct ZJHOST_API ClassInfo {
  Orv::OM::ClassId id = 0;
  std::string name, parent, group;
  unsigned flags[3] = {0, 0, 0};
  bool from_registrant = false;  // registered by a plug-in's class registrant
  Orv::OM::CreateCallback create = nullptr;
  Orv::OM::SizeCallback size = nullptr;
};
ZJHOST_API const ClassInfo* class_info(const std::string& name);  // null when unknown
ZJHOST_API const ClassInfo* class_info(Orv::OM::ClassId cls);
ZJHOST_API std::string class_name(Orv::OM::ClassId cls);  // empty when unknown

// Attribute cells. `attribute_id` defines (or finds) the cell of a class member and
// gives it a stable id; an optional attribute reads as zero while absent, any other
// unset attribute is a misuse. A cell whose id is still 0 is resolved by its names.
ZJHOST_API Orv::OM::AttributeId attribute_id(const char* cls, const char* member, bool optional = false);
struct ZJHOST_API AttributeInfo {
  int id = 0;
  std::string cls, member;
  bool optional = false;
  int om_type = 3;  // OM_ask_attribute_type's answer (int unless the family sets another)
  int kind = -1;    // the AttributeValue alternative the member holds; -1 when not declared
};
ZJHOST_API const AttributeInfo* attribute_info(int id);  // null when unknown
// The kind an array member takes when OM_set_array_length meets it unset.
enum class ArrayKind { Tags, Ints, Bytes };
ZJHOST_API void declare_array(const Orv::OM::AttributeId& att, ArrayKind kind);
// Declares the kind of value a member holds (T one of AttributeValue's alternatives):
// a part in the text form that gives the member a value of another kind is refused.
ZJHOST_API void declare_attribute_kind(const Orv::OM::AttributeId& att, std::size_t kind);
template <class T>
void declare_attribute_kind(const Orv::OM::AttributeId& att) {
  declare_attribute_kind(att, Orv::OM::AttributeValue(T{}).index());
}
// A cell read as another kind than it holds: host error 9990001 (kStrictWrongKind)
// whatever the strict mode, so that no standard exception of the stand-in's storage
// leaves a service.
[[noreturn]] ZJHOST_API void wrong_cell_kind(const char* fn, int attribute);
// The value of an attribute cell as T; another kind raises (wrong_cell_kind).
template <class T>
const T& cell_value(const Orv::OM::AttributeValue& cell, const char* fn, int attribute) {
  if (const T* v = std::get_if<T>(&cell)) return *v;
  wrong_cell_kind(fn, attribute);
}
// Calls `hook` after OM_set_ints or OM_set_reals wrote an array attribute of an
// object of exactly this class, so that a family keeps a second view of the values
// in step (the record items of a complex record).
using ArrayWriteHook = void (*)(Orv::OM::Object* object, int attribute);
ZJHOST_API void set_array_write_hook(Orv::OM::ClassId cls, ArrayWriteHook hook);
// Calls `hook` after OM_set_int wrote the attribute on any object, so that a family
// keeps a second view of the value in step (the record manager's entity subtype).
using IntWriteHook = void (*)(Orv::OM::Object* object, int value);
ZJHOST_API void set_int_write_hook(const Orv::OM::AttributeId& att, IntWriteHook hook);
// Calls `hook` when OM_delete_object deletes an object of the class or of a class
// under it (the nearest class up the chain that has one), just before the object
// goes, so that a family takes with it what the host's deletion takes (a simulation
// property leaves its owner's list and takes its value object).
using DeleteHook = void (*)(Orv::OM::Object* object);
ZJHOST_API void set_delete_hook(Orv::OM::ClassId cls, DeleteHook hook);
// The owner OM_init_tagged_object gave an object (0 when none).
ZJHOST_API tag_t tagged_owner(tag_t object);
// What OM_ask_referencing_top_objects answers, without storage of the host.
ZJHOST_API std::vector<tag_t> referencing_top_objects(const Orv::OM::Object* object, Orv::OM::ClassId cls);
// Sets the type OM_ask_attribute_type answers for an attribute cell.
ZJHOST_API void set_attribute_type(const Orv::OM::AttributeId& att, int om_type);
// Attributes of the class defined from now on are optional and of that type.
ZJHOST_API void set_class_attribute_defaults(const std::string& cls, int om_type);
ZJHOST_API int find_attribute(const std::string& cls, const std::string& member);  // 0 when unknown
// An attribute a part in the text form brings: defined as attribute_id does, but
// forgotten by the test reset unless attribute_id asked for it meanwhile.
ZJHOST_API int attribute_of_part(const std::string& cls, const std::string& member);

// Introspection for the text form: the object of a tag (null when none, no misuse),
// its attribute values by id, and writing a value back without undo logging.
ZJHOST_API Orv::OM::Object* object_of_tag(tag_t tag);
// The class of the object of a tag (0 when none), from the object manager's table of
// tags: a walk over many objects that asks only their class reads no object.
ZJHOST_API Orv::OM::ClassId class_of_tag(tag_t tag);
// Gives an object another class (the table of tags follows).
ZJHOST_API void set_object_class(Orv::OM::Object* object, Orv::OM::ClassId cls);
// The objects bearing a user name (UserObjectName), in no particular order.
ZJHOST_API std::vector<tag_t> objects_named(const std::string& name);
// Calls `listener` with a user name whenever an object stops bearing it (renamed,
// unnamed or destroyed), so that a family may keep indexes of names it derives.
ZJHOST_API void add_name_release_listener(void (*listener)(const std::string& name));
ZJHOST_API std::vector<std::pair<const AttributeInfo*, Orv::OM::AttributeValue>> object_attributes(tag_t tag);
ZJHOST_API bool set_object_attribute(tag_t tag, int attribute, Orv::OM::AttributeValue value);
// The tag of a live object at that address (0 when the pointer is no object).
ZJHOST_API tag_t tag_of_pointer(const void* pointer);

// Stubs: an unloaded object that stands for one living in another file.
ZJHOST_API tag_t make_stub(const std::string& file, Orv::OM::ClassId cls = 0);
// Root objects in the order they were made roots.
ZJHOST_API std::vector<tag_t> root_objects();
// The tags of the objects logged for undo (OM__log), in order.
ZJHOST_API const std::vector<tag_t>& undo_entries();
// Starts a new undo step: objects count as not logged again.
ZJHOST_API void clear_logged_flags();

}  // namespace zjhost

// ---------------------------------------------------------------------------
// Part merge: tag maps, auto sets, name sets, names, files
// ---------------------------------------------------------------------------
struct OM_tag_int_map_s;
using OM_tag_int_map_t = OM_tag_int_map_s*;
ZJHOST_API OM_tag_int_map_t OM_create_tag_int_map();
ZJHOST_API void OM_tag_int_map_insert(OM_tag_int_map_t map, tag_t tag, int value);
ZJHOST_API int OM_tag_int_map_size(OM_tag_int_map_t map);
ZJHOST_API void OM_delete_tag_int_map(OM_tag_int_map_t map);
namespace zjhost {
// Tag-to-integer maps created and not yet deleted.
ZJHOST_API int live_tag_int_maps();
}  // namespace zjhost

namespace Orv::OM {
// A set of objects that removes members that go away (here: a tag set).
using AutoSet = TagSet;
class ZJHOST_API AutoSetFactory {
 public:
  static AutoSet* create();
};
}  // namespace Orv::OM
ZJHOST_API Orv::OM::AutoSet* OM_create_auto_set();
// The members of an auto set that still name objects (SM_alloc array, null when none).
ZJHOST_API void OM_ask_auto_set_members(Orv::OM::AutoSet* set, int* count, tag_t** members);
ZJHOST_API bool OM_is_in_tag_set(const Orv::OM::TagSet* set, tag_t tag);
// The same test as the host names it for simulation data.
ZJHOST_API logical OM_is_member_of_tag_set(Orv::OM::TagSet* set, tag_t tag);

ZJHOST_API void OM_merge_rogs(tag_t target_occ_part, tag_t source_occ_part);
// Calls the visitor on every entity tag of the record-manager part's file until it returns false.
using TAG_visitor_t = bool (*)(tag_t tag, void* data);
ZJHOST_API void TAG_apply_to_tags_in_file(tag_t rm_part, TAG_visitor_t visitor, void* data);
ZJHOST_API int TAG_ask_sub_file_id_of_tag(tag_t tag);
ZJHOST_API void PN_notify_object_created(tag_t object);
ZJHOST_API int OM_count_referencing_top_objects(tag_t object, Orv::OM::ClassId cls);
ZJHOST_API void OM_set_two_way_tag(tag_t object, const char* attribute, tag_t value);
// Points the object's attribute at `value` and keeps the link both ways (the value
// knows its owner); journaled "OM_set_two_way_pointer" with both tags and the member.
ZJHOST_API void OM_set_two_way_pointer(Orv::OM::Object* object, const Orv::OM::AttributeId& att, Orv::OM::Object* value);
// The object a two-way pointer last gave this one as its value (null when none).
ZJHOST_API Orv::OM::Object* OM_ask_two_way_owner(const Orv::OM::Object* value);
// Length of a variable array attribute; the stand-in keeps "Orv::RM_part::m_matrices" per part.
ZJHOST_API void OM_vset_array_length(tag_t object, const char* attribute, int length);
ZJHOST_API int OM_ask_array_length(tag_t object, const char* attribute);
ZJHOST_API void TAG_establish_file(tag_t file, const char* name);
ZJHOST_API void OM_import_file(tag_t root, tag_t old_root);
ZJHOST_API void OM_set_file_head(tag_t object, tag_t head);
ZJHOST_API void OM_delete_imported_root_object(tag_t root);
ZJHOST_API logical SO_is_subclass(tag_t object);

// Name sets: the names of entities of one type.
struct ES_name_set_s;
using ES_name_set_t = ES_name_set_s*;
ZJHOST_API ES_name_set_t ES_create_name_set();
ZJHOST_API void ES_add_to_name_set(ES_name_set_t set, const char* name);
ZJHOST_API logical ES_exists_in_name_set(ES_name_set_t set, const char* name);
ZJHOST_API void ES_delete_name_set(ES_name_set_t set);
// Gives the entity a user name not in the set: its name when free, else name,
// separator string, number (from 1); the new name is entered into the set.
ZJHOST_API void ES_declash_entity_name(tag_t entity, ES_name_set_t set, char separator, const char* string);

namespace Orv::Attr {
class ZJHOST_API UserName {
 public:
  static void Set(tag_t object, const std::string& name);
};
}  // namespace Orv::Attr
namespace Orv {
// A name made fit to be a file name (blanks and separators replaced by '_').
ZJHOST_API std::string TemporaryFileNameUString(const std::string& name);
// Whether the name fits in `limit` characters.
ZJHOST_API bool TemporaryNameLength(const std::string& name, int limit);
// A temporary name written into a buffer, back as a string.
ZJHOST_API std::string TemporaryNameUString(const char* buffer);
}  // namespace Orv

// Checks the consistency of the whole object world (recorded).
ZJHOST_API void OM_check_world();

// ---------------------------------------------------------------------------
// Attributes read by title (over the entity attributes of ES_add_attribute)
// ---------------------------------------------------------------------------
enum : int { ATTR_NONE = 0, ATTR_INTEGER = 1, ATTR_REAL = 3, ATTR_STRING = 5, ATTR_STRING_ALLOCATED = 6 };
struct ATTR_value_s {
  int type;       // out: the attribute's own type (ATTR_NONE when the entity has none of the title)
  int integer;    // ATTR_INTEGER
  double real;    // ATTR_REAL
  char* text;     // asked as ATTR_STRING: the caller's buffer of text_capacity bytes, filled
                  // with at most text_capacity - 1 bytes and terminated; asked as
                  // ATTR_STRING_ALLOCATED: a new text from SM_alloc the caller frees
  int text_capacity;
};
// Reads the first attribute of the title, asked as `type`; what is not of the
// attribute's own type reads as zero (or empty).
ZJHOST_API void ATTR_read_value(tag_t entity, const char* title, int type, ATTR_value_s* value);

// ---------------------------------------------------------------------------
// Tag maps, referencers and object printing (routing)
// ---------------------------------------------------------------------------
namespace Orv::OM {
// A map from tag to tag keeping its keys in insertion order (class "Orv::OM::TagMap").
class ZJHOST_API TagMap : public TaggedObject {
 public:
  ~TagMap() override;
  std::vector<tag_t> keys;
  std::unordered_map<tag_t, tag_t> values;
};
}  // namespace Orv::OM
// A new empty tag map; null when storage fails. Deleted with OM_delete_object.
ZJHOST_API Orv::OM::TagMap* OM_create_tag_map();
// Inserts (or replaces) the value of a key.
ZJHOST_API void OM_insert_into_tag_map(Orv::OM::TagMap* map, tag_t key, tag_t value);
// The value of a key, 0 when absent.
ZJHOST_API tag_t OM_lookup_in_tag_map(const Orv::OM::TagMap* map, tag_t key);
// The keys in insertion order; the array (null when empty) from SM_alloc.
ZJHOST_API void OM_flatten_tag_map_keys(const Orv::OM::TagMap* map, int* count, tag_t** keys);
// Every object whose tag or pointer attributes refer to the object, in tag order;
// the array (null when none) from SM_alloc.
ZJHOST_API void OM_ask_referencing_objects(const Orv::OM::Object* object, int* count, tag_t** tags);
// Prints the object to the system log (recorded).
ZJHOST_API void OM_error_print_object(const Orv::OM::Object* object);

// ---------------------------------------------------------------------------
// Integer maps and string-object maps (routing lists), string hashes, tag ranges
// ---------------------------------------------------------------------------
namespace Orv::OM {
// Class "OM_int_map_c": int -> int. Built with OM_create_object of OM_int_map_cClassId
// and given an owner with OM_init_tagged_object.
class ZJHOST_API IntMap : public TaggedObject {
 public:
  ~IntMap() override;
  std::unordered_map<int, int> values;
};
// Class "OM_string_object_map_c": (key 1, key 2) -> object tag; a pair met again
// keeps its first object.
class ZJHOST_API StringObjectMap : public TaggedObject {
 public:
  ~StringObjectMap() override;
  std::vector<std::pair<std::pair<std::string, std::string>, tag_t>> entries;
  // Index of the single-key entries (OM_string_object_map_find), rebuilt when
  // entries were added around it.
  std::unordered_map<std::string, tag_t> index_;
  std::size_t indexed_ = 0;
};
}  // namespace Orv::OM
extern ZJHOST_API Orv::OM::ClassId OM_int_map_cClassId;
extern ZJHOST_API Orv::OM::ClassId OM_string_object_map_cClassId;
ZJHOST_API void OM_int_map_insert(Orv::OM::IntMap* map, int key, int value);
// The value of a key; false when absent.
ZJHOST_API bool OM_int_map_find(const Orv::OM::IntMap* map, int key, int* value);
// String-to-object maps of one key (the second key empty): a new empty map (null
// when storage fails; deleted with OM_delete_object), insertion (a key met again
// keeps its first object) and lookup (0 when absent).
ZJHOST_API Orv::OM::StringObjectMap* OM_create_string_object_map();
ZJHOST_API void OM_string_object_map_insert(Orv::OM::StringObjectMap* map, const char* key, tag_t object);
ZJHOST_API tag_t OM_string_object_map_find(Orv::OM::StringObjectMap* map, const char* key);
// The hash of a text (the same text always gives the same value).
ZJHOST_API int OM_hash_string(const char* text);
// Replaces `n_old` elements of a tag array from `first` (0-based) by the `n_new` tags given.
ZJHOST_API void OM_replace_tag_elems(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int n_old,
                                     int n_new, const tag_t* tags);

// The attribute cell of a member named `name` of the class or of one of its parents;
// its id is 0 when the class has no such member.
ZJHOST_API Orv::OM::AttributeId OM_lookup_attribute(Orv::OM::ClassId cls, const char* name);
// Calls `fn` with each member of a tag set in insertion order until it answers true.
using OM_tag_set_fn = bool (*)(tag_t member, void* data);
ZJHOST_API void OM_for_all_in_tag_set(Orv::OM::TagSet* set, OM_tag_set_fn fn, void* data);
