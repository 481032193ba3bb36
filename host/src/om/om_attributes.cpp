// Object manager of the host stand-in: the attributes' cells of objects, read and
// written one by one or as arrays, optional attributes and their dimensions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "system/hand_out.h"
#include "om_internal.h"
#include "om_references.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

using Orv::OM::AttributeId;
using Orv::OM::AttributeValue;
using Orv::OM::ClassId;
using Orv::OM::Object;
using namespace zjhost::om::detail;  // NOLINT

// The hooks and kinds the families declare for attributes (om_internal.h).
namespace zjhost::om::detail {

// Keyed by class id; set_many looks up the object's own class exactly, so a hook registered for a
// base class does not fire for objects of a derived one. The map is allocated and never freed,
// which keeps it usable while static objects are being destroyed.
std::unordered_map<ClassId, zjhost::ArrayWriteHook>& array_write_hooks() {
  static auto* m = new std::unordered_map<ClassId, zjhost::ArrayWriteHook>;  // families register once
  return *m;
}

// Keyed by attribute id rather than by class, unlike the array hooks; OM_set_int consults it.
std::unordered_map<int, zjhost::IntWriteHook>& int_write_hooks() {
  static auto* m = new std::unordered_map<int, zjhost::IntWriteHook>;  // families register once
  return *m;
}

// Maps an attribute id to the kind of array its cell starts as. array_for_write reads it when the
// cell does not exist yet; once a cell is there, its own contents decide the kind.
std::unordered_map<int, zjhost::ArrayKind>& array_kinds() {
  static auto* m = new std::unordered_map<int, zjhost::ArrayKind>;  // cells outlive resets
  return *m;
}

}  // namespace zjhost::om::detail

namespace {

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------
// A real read as an integer kind when the misuse is tolerated: NaN gives 0 and a real
// outside the kind's range its nearest bound (a plain conversion would be undefined).
template <class T>
T integer_of_real(double d) {
  // NaN has to be caught first: it compares false with both bounds and would fall through to the
  // undefined cast at the end.
  if (std::isnan(d)) return T{};
  // The bounds are compared as doubles before any cast. For int, 3e9 gives 2147483647 and -3e9
  // gives -2147483648, while 2.9 lies inside the range and is cut to 2.
  if (d <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(d);
}

// Converts a cell of another scalar kind for ask once the mismatch has been reported. Cells
// holding a pointer, a text or an array have no numeric reading and give T{}.
template <class T>
T numeric(const AttributeValue& v) {
  if (auto* i = std::get_if<int>(&v)) return static_cast<T>(*i);
  if (auto* d = std::get_if<double>(&v)) {
    // Integer targets leave here through the bounded conversion; the plain cast below is reached
    // for floating targets, where a double needs no clamping.
    if constexpr (std::is_integral_v<T>) return integer_of_real<T>(*d);
    return static_cast<T>(*d);
  }
  if (auto* t = std::get_if<tag_t>(&v)) return static_cast<T>(*t);
  return T{};
}

// Shared body of the scalar reads. A value from enter, a cell refused by check_cell and an unset
// attribute each give T{}, so a caller cannot tell a stored zero from a missing value by the
// result alone.
template <class T>
T ask(const char* fn, const Object* object, const AttributeId& att) {
  if (zjhost::enter(fn, tag_of(object), att.member)) return T{};
  const zjhost::AttributeInfo* info = check_cell(fn, object, att);
  if (info == nullptr) return T{};
  auto it = object->attributes_.find(info->id);
  if (it == object->attributes_.end()) {
    // Being unset is normal for an optional attribute and stays silent; for a required one it is
    // reported, and the caller still gets T{}.
    if (!info->optional)
      zjhost::misuse(zjhost::kStrictNoRecord, "%s: attribute %s::%s of tag %u is not set", fn,
                     info->cls.c_str(), info->member.c_str(), object->tag_);
    return T{};
  }
  // The kind must match exactly: an int cell does not satisfy a read for a tag or a real, even if
  // the number would fit.
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  zjhost::misuse(zjhost::kStrictWrongKind, "%s: attribute %s::%s of tag %u holds another kind", fn,
                 info->cls.c_str(), info->member.c_str(), object->tag_);
  // After the report an arithmetic read still tries to give something useful: a cell holding 2.9
  // read through OM_ask_int gives 2. Pointer and text reads have no such conversion and fall to
  // T{}.
  if constexpr (std::is_arithmetic_v<T>) return numeric<T>(it->second);
  return T{};
}

// Prepares a write: logs the object when it is not yet logged and gives the cell,
// or null when the write cannot take place.
AttributeValue* prepare_write(const char* fn, Object* object, const AttributeId& att, std::size_t kind) {
  const zjhost::AttributeInfo* info = check_cell(fn, object, att);
  if (info == nullptr) return nullptr;
  auto it = object->attributes_.find(info->id);
  // The parameter kind is the variant index of the alternative about to be written. A mismatch is
  // reported but does not stop the write; the callers then replace the old value with one of their
  // own kind.
  if (it != object->attributes_.end() && it->second.index() != kind)
    zjhost::misuse(zjhost::kStrictWrongKind, "%s: attribute %s::%s of tag %u holds another kind", fn,
                   info->cls.c_str(), info->member.c_str(), object->tag_);
  // Logging comes before the cell is touched or created, so the object is logged while it still
  // holds its state from before the write.
  if ((object->stateFlags & Object::kLogged) == 0) Orv::OM::OM__log(object);
  // Indexing creates a default cell when the attribute was unset. The lookup is made afresh here
  // instead of reusing the iterator found before logging.
  return &object->attributes_[info->id];
}

// Shared body of the scalar writes. The throwaway AttributeValue(T{}) serves to find the variant
// index of T, which prepare_write compares with the existing cell; a null cell means nothing is
// stored.
template <class T>
void set(const char* fn, Object* object, const AttributeId& att, T value) {
  if (zjhost::enter(fn, tag_of(object), att.member, value)) return;
  if (AttributeValue* cell = prepare_write(fn, object, att, AttributeValue(T{}).index())) *cell = value;
}

// Lenient array read: a range reaching past the end is not reported and its surplus places stay
// zero. With three stored elements, first 2 and count 4 give the third element followed by three
// zeros. Compare read_tags, which refuses such a range.
template <class T>
void read_many(const char* fn, const Object* object, const AttributeId& att, int first, int count, T* values) {
  if (zjhost::enter(fn, tag_of(object), att.member, first, count)) return;
  if (first < 0 || count < 0 || (count > 0 && values == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: first %d, count %d", fn, first, count);
    return;
  }
  // Zeroing comes before the cell is looked up, so the returns below for a refused, unset or
  // wrongly kinded attribute leave the caller with defined values. The two returns above leave the
  // buffer untouched.
  std::fill(values, values + count, T{});
  const zjhost::AttributeInfo* info = check_cell(fn, object, att);
  if (info == nullptr) return;
  auto it = object->attributes_.find(info->id);
  if (it == object->attributes_.end()) return;
  const auto* array = std::get_if<std::vector<T>>(&it->second);
  if (array == nullptr) {
    zjhost::misuse(zjhost::kStrictWrongKind, "%s: attribute %s::%s of tag %u holds another kind", fn,
                   info->cls.c_str(), info->member.c_str(), object->tag_);
    return;
  }
  for (int k = 0; k < count; ++k) {
    // Both terms are widened before adding, so a large first plus k cannot overflow int; the check
    // above has already ruled out negative values.
    std::size_t at = static_cast<std::size_t>(first) + static_cast<std::size_t>(k);
    if (at < array->size()) values[k] = (*array)[at];
  }
}

// Writes a run of elements, growing the array when the run ends beyond it and leaving elements
// outside the run as they were. T follows from the pointer passed in, which is how OM_set_ints and
// OM_set_reals choose their kind.
template <class T>
void set_many(const char* fn, Object* object, const AttributeId& att, int first, int count, const T* values) {
  if (zjhost::enter(fn, tag_of(object), att.member, first, count)) return;
  if (first < 0 || count < 0 || (count > 0 && values == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: first %d, count %d", fn, first, count);
    return;
  }
  AttributeValue* cell = prepare_write(fn, object, att, AttributeValue(std::vector<T>{}).index());
  if (cell == nullptr) return;
  // A cell just created, or one of another kind, becomes an empty array here; whatever the other
  // kind held is dropped. Without this the std::get below would throw.
  if (!std::holds_alternative<std::vector<T>>(*cell)) *cell = std::vector<T>{};
  auto& array = std::get<std::vector<T>>(*cell);
  std::size_t end = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
  // The array grows but never shrinks here. Two elements written to with first 4 and count 3
  // become seven, and places 2 and 3 are filled with T{}.
  if (array.size() < end) array.resize(end, T{});
  std::copy(values, values + count, array.begin() + first);
  // The hook runs after the elements are in place, so it can read the new contents from the
  // object. It is given the attribute id, not the range that changed.
  if (!array_write_hooks().empty()) {
    auto hook = array_write_hooks().find(object->GetClassId());
    if (hook != array_write_hooks().end()) hook->second(object, resolve(att)->id);
  }
}

}  // namespace

int OM_ask_int(const Object* object, const AttributeId& att) { return ask<int>("OM_ask_int", object, att); }
double OM_ask_real(const Object* object, const AttributeId& att) {
  return ask<double>("OM_ask_real", object, att);
}
void* OM_ask_pointer(const Object* object, const AttributeId& att) {
  return ask<void*>("OM_ask_pointer", object, att);
}
tag_t OM_ask_tag(const Object* object, const AttributeId& att) { return ask<tag_t>("OM_ask_tag", object, att); }

// The hook is called after set has returned and receives the value passed in, not one read back
// from the cell. Checking for an empty map first spares the attribute lookup when no hook is
// registered.
void OM_set_int(Object* object, const AttributeId& att, int value) {
  set("OM_set_int", object, att, value);
  if (int_write_hooks().empty() || object == nullptr) return;
  if (const zjhost::AttributeInfo* info = resolve(att)) {
    auto it = int_write_hooks().find(info->id);
    if (it != int_write_hooks().end()) it->second(object, value);
  }
}
void OM_set_real(Object* object, const AttributeId& att, double value) { set("OM_set_real", object, att, value); }
void OM_set_pointer(Object* object, const AttributeId& att, void* value) {
  set("OM_set_pointer", object, att, value);
}
void OM_set_tag(Object* object, const AttributeId& att, tag_t value) { set("OM_set_tag", object, att, value); }
void OM_set_ints(Object* object, const AttributeId& att, int first, int count, const int* values) {
  set_many("OM_set_ints", object, att, first, count, values);
}
void OM_set_reals(Object* object, const AttributeId& att, int first, int count, const double* values) {
  set_many("OM_set_reals", object, att, first, count, values);
}
void OM_ask_ints(const Object* object, const AttributeId& att, int first, int count, int* values) {
  read_many("OM_ask_ints", object, att, first, count, values);
}
// Reads straight from the attributes without enter, check_cell or any misuse report: a null
// object, an unset cell or another kind simply leaves zeros. This differs from OM_ask_ints, which
// goes through read_many.
void OM_ask_reals(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int count,
                  double* values) {
  for (int i = 0; i < count; ++i) values[i] = 0.0;
  if (object == nullptr || first < 0 || count <= 0) return;
  // An identifier that already carries a positive id is used as it is; otherwise the id is looked
  // up from the class and member names.
  Orv::OM::AttributeId cell = att.id > 0 ? att : zjhost::attribute_id(att.cls, att.member, true);
  auto it = object->attributes_.find(cell.id);
  if (it == object->attributes_.end()) return;
  if (const auto* v = std::get_if<std::vector<double>>(&it->second)) {
    for (int i = 0; i < count; ++i)
      if (static_cast<std::size_t>(first + i) < v->size()) values[i] = (*v)[static_cast<std::size_t>(first + i)];
  } else if (const auto* d = std::get_if<double>(&it->second)) {
    // A cell holding a single real reads like an array of one element: first 0 puts it in
    // values[0], and a later first leaves zeros. Writing values[0] needs count to be at least 1,
    // which the check above ensures.
    if (first == 0) values[0] = *d;
  }
}
// The reference is stored as the target's tag, with NULL_TAG for a null target, in an array of
// tags that grows to reach index.
void Orv::OM::SetOneWayPointerValue(Object* object, const AttributeId& att, int index, Object* value) {
  OM_set_tag_elem(object, att, index, value == nullptr ? NULL_TAG : OM_ask_object_tag(value));
}

namespace {
// The stored value of a member, or null (a misuse unless optional) when unset.
const AttributeValue* stored(const char* fn, const Object* object, const AttributeId& att) {
  const zjhost::AttributeInfo* info = check_cell(fn, object, att);
  if (info == nullptr) return nullptr;
  auto it = object->attributes_.find(info->id);
  // An unset member gives null with no report from this function. A caller that wants one has to
  // make it, as OM_ask_string does by going through ask.
  if (it == object->attributes_.end()) return nullptr;
  return &it->second;
}

// The array of a member for writing, made of the declared kind when unset.
AttributeValue* array_for_write(const char* fn, Object* object, const AttributeId& att) {
  const zjhost::AttributeInfo* info = check_cell(fn, object, att);
  if (info == nullptr) return nullptr;
  // Logged before the lookup below, so the iterator is not held across the logging call and a
  // missing array is not yet created when the object is logged.
  if ((object->stateFlags & Object::kLogged) == 0) Orv::OM::OM__log(object);
  auto it = object->attributes_.find(info->id);
  // An existing cell is returned whatever its kind, even a scalar. Callers have to check it
  // themselves, which tag_array and visit_array do.
  if (it != object->attributes_.end()) return &it->second;
  auto kind = array_kinds().find(info->id);
  // Tags are the kind for a member with no declared entry in array_kinds; the two lines below
  // replace that for ints and bytes. Byte arrays are kept as std::string, the same alternative
  // that holds text.
  AttributeValue fresh = std::vector<tag_t>{};
  if (kind != array_kinds().end() && kind->second == zjhost::ArrayKind::Ints) fresh = std::vector<int>{};
  if (kind != array_kinds().end() && kind->second == zjhost::ArrayKind::Bytes) fresh = std::string{};
  return &(object->attributes_[info->id] = std::move(fresh));
}

// Text counts as an array of bytes here. A scalar counts as 0, the same answer as for an empty
// array, so the size alone does not tell them apart.
std::size_t array_size(const AttributeValue& v) {
  if (auto* t = std::get_if<std::vector<tag_t>>(&v)) return t->size();
  if (auto* i = std::get_if<std::vector<int>>(&v)) return i->size();
  if (auto* d = std::get_if<std::vector<double>>(&v)) return d->size();
  if (auto* b = std::get_if<std::string>(&v)) return b->size();
  return 0;
}

// Calls f with the concrete container and returns true, or returns false without calling it when
// the cell is no array. The callable must compile for all four containers, hence the generic
// lambdas at the call sites; its own result is discarded by the comma.
template <class F>
bool visit_array(AttributeValue& v, F&& f) {
  if (auto* t = std::get_if<std::vector<tag_t>>(&v)) return f(*t), true;
  if (auto* i = std::get_if<std::vector<int>>(&v)) return f(*i), true;
  if (auto* d = std::get_if<std::vector<double>>(&v)) return f(*d), true;
  if (auto* b = std::get_if<std::string>(&v)) return f(*b), true;
  return false;
}

// Null passes straight through, so the result of array_for_write can be handed in directly.
// Another kind is reported and left unchanged, where set_many would replace it.
std::vector<tag_t>* tag_array(const char* fn, AttributeValue* v, const AttributeId& att) {
  if (v == nullptr) return nullptr;
  if (auto* t = std::get_if<std::vector<tag_t>>(v)) return t;
  zjhost::misuse(zjhost::kStrictWrongKind, "%s: member %s holds no tags", fn, att.member ? att.member : "?");
  return nullptr;
}

// Strict tag read: the range must lie wholly within the list, or nothing is copied. With five
// tags, first 4 and count 2 end at 6, so the call is reported and both places stay NULL_TAG.
void read_tags(const char* fn, const Object* object, const AttributeId& att, int first, int count, tag_t* out) {
  if (first < 0 || count < 0 || (count > 0 && out == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: first %d, count %d", fn, first, count);
    return;
  }
  std::fill(out, out + count, NULL_TAG);
  // A long list entries were taken out of is read through its places, as its users
  // count them, without closing it up: a read of a few entries costs those entries.
  const zjhost::AttributeInfo* info = check_cell(fn, object, att, /*settle=*/false);
  if (info == nullptr) return;
  // True means the entries have been delivered from the list's index and the plain array need not
  // be looked at.
  if (read_listed_entries(object, info->id, static_cast<std::size_t>(first), static_cast<std::size_t>(count), out))
    return;
  // The cast serves tag_array, which takes a non-const cell; the tags are only read through it. An
  // unset member counts as size 0, so asking it for entries is reported as past the end.
  auto* v = const_cast<AttributeValue*>(stored(fn, object, att));
  const std::vector<tag_t>* tags = v == nullptr ? nullptr : tag_array(fn, v, att);
  std::size_t size = tags == nullptr ? 0 : tags->size();
  if (static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > size) {
    zjhost::misuse(zjhost::kStrictNoRecord, "%s: elements %d..%d past the end (%zu)", fn, first, first + count - 1,
                   size);
    return;
  }
  std::copy(tags->begin() + first, tags->begin() + first + count, out);
}

void write_tags(const char* fn, Object* object, const AttributeId& att, int first, int count, const tag_t* values) {
  if (first < 0 || count < 0 || (count > 0 && values == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: first %d, count %d", fn, first, count);
    return;
  }
  // (A long list entries were taken out of stays as it is: the write finds the places.)
  const zjhost::AttributeInfo* info = check_cell(fn, object, att, /*settle=*/false);
  if (info == nullptr) return;
  // Both ways of writing below change the object, so it is logged ahead of either.
  if ((object->stateFlags & Object::kLogged) == 0) Orv::OM::OM__log(object);
  // Entries written within a list the index has read are taken into it one by one: a
  // write to a few entries of a long list costs those entries.
  if (write_list_in_place(object, info->id, static_cast<std::size_t>(first), static_cast<std::size_t>(count), values))
    return;
  // Reached when the in-place write declined, for instance because the array has to be created or
  // grown. A member holding something other than tags is reported and keeps its contents.
  std::vector<tag_t>* tags = tag_array(fn, array_for_write(fn, object, att), att);
  if (tags == nullptr) return;
  std::size_t end = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
  // Places between the old end and first become NULL_TAG: one tag written at index 3 of an empty
  // list leaves three null tags before it.
  if (tags->size() < end) tags->resize(end, NULL_TAG);
  std::copy(values, values + count, tags->begin() + first);
}
}  // namespace

// The result points into the stored text and is not a copy, so it is good until that cell is
// changed or removed. Failures return an empty literal, never null.
const char* OM_ask_string(const Object* object, const AttributeId& att) {
  if (zjhost::enter("OM_ask_string", tag_of(object), att.member)) return "";
  const AttributeValue* v = stored("OM_ask_string", object, att);
  if (v == nullptr) {
    ask<std::string>("OM_ask_string", object, att);  // reports the unset member
    return "";
  }
  if (auto* text = std::get_if<std::string>(v)) return text->c_str();
  zjhost::misuse(zjhost::kStrictWrongKind, "OM_ask_string: member %s holds no text", att.member);
  return "";
}

// A null text is stored as an empty one. The cell exists afterwards, so OM_is_opt_att_present then
// answers true for it.
void OM_set_string(Object* object, const AttributeId& att, const char* value) {
  set("OM_set_string", object, att, std::string(value == nullptr ? "" : value));
}

// Logicals have no kind of their own: they live in int cells, and a nonzero value reads as true.
logical OM_ask_logical(const Object* object, const AttributeId& att) {
  return ask<int>("OM_ask_logical", object, att) != 0;
}
// The conditional yields an int, which makes set pick the int kind that OM_ask_logical expects and
// stores exactly 0 or 1.
void OM_set_logical(Object* object, const AttributeId& att, logical value) {
  set("OM_set_logical", object, att, value ? 1 : 0);
}

void OM_ask_tags(const Object* object, const AttributeId& att, int first, int count, tag_t* values) {
  if (zjhost::enter("OM_ask_tags", tag_of(object), att.member, first, count)) return;
  read_tags("OM_ask_tags", object, att, first, count, values);
}

void OM_set_tags(Object* object, const AttributeId& att, int first, int count, const tag_t* values) {
  if (zjhost::enter("OM_set_tags", tag_of(object), att.member, first, count)) return;
  write_tags("OM_set_tags", object, att, first, count, values);
}

void OM_ask_pointers(const Object* object, const AttributeId& att, int first, int count, Object** values) {
  if (zjhost::enter("OM_ask_pointers", tag_of(object), att.member, first, count)) return;
  // A negative count is raised to 0 for the buffer, as converting it to an unsigned size would ask
  // for an enormous vector. The original count still goes to read_tags, which reports it.
  std::vector<tag_t> tags(static_cast<std::size_t>(std::max(count, 0)));
  read_tags("OM_ask_pointers", object, att, first, count, tags.data());
  // Pointers are not stored as such; each tag is turned into its object at the time of the read.
  for (int i = 0; i < count && values != nullptr; ++i) values[i] = lookup(tags[static_cast<std::size_t>(i)]);
}

// Objects are stored by tag, so the cell has the same kind as one written by OM_set_tags and
// either reader can be used on it.
void OM_set_pointers(Object* object, const AttributeId& att, int first, int count, Object* const* values) {
  if (zjhost::enter("OM_set_pointers", tag_of(object), att.member, first, count)) return;
  std::vector<tag_t> tags;
  for (int i = 0; i < count && values != nullptr; ++i) tags.push_back(tag_of(values[i]));
  write_tags("OM_set_pointers", object, att, first, count, tags.data());
}

void OM_set_pointer_elem(Object* object, const AttributeId& att, Object* value, int count, const int* index) {
  if (zjhost::enter("OM_set_pointer_elem", tag_of(object), att.member, tag_of(value), count, index)) return;
  // The index comes as an array of count entries, but one entry is the supported case; any other
  // count is reported and nothing is written.
  if (index == nullptr || count != 1) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_set_pointer_elem: count %d", count);
    return;
  }
  tag_t tag = tag_of(value);
  write_tags("OM_set_pointer_elem", object, att, *index, 1, &tag);
}

int OM_ask_array_length(const Object* object, const AttributeId& att) {
  if (zjhost::enter("OM_ask_array_length", tag_of(object), att.member)) return 0;
  // A long list entries were taken out of answers its length as its users count it,
  // without closing up.
  const zjhost::AttributeInfo* info = check_cell("OM_ask_array_length", object, att, /*settle=*/false);
  if (info == nullptr) return 0;
  const std::ptrdiff_t listed = listed_length(object, info->id);
  // A negative length means the index has no answer for this member, and the stored value is
  // measured instead.
  if (listed >= 0) return static_cast<int>(listed);
  const AttributeValue* v = stored("OM_ask_array_length", object, att);
  return v == nullptr ? 0 : static_cast<int>(array_size(*v));
}

// An unset member is first created in its declared kind. Shrinking drops the tail, growing appends
// zero elements, and a scalar cell is reported and left as it is.
void OM_set_array_length(Object* object, const AttributeId& att, int length, void*, void*) {
  if (zjhost::enter("OM_set_array_length", tag_of(object), att.member, length)) return;
  if (length < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_set_array_length: length %d", length);
    return;
  }
  AttributeValue* v = array_for_write("OM_set_array_length", object, att);
  if (v == nullptr) return;
  if (!visit_array(*v, [&](auto& a) { a.resize(static_cast<std::size_t>(length)); }))
    zjhost::misuse(zjhost::kStrictWrongKind, "OM_set_array_length: member %s is no array", att.member);
}

namespace {
// Shared body of both removal calls. Later elements move down to close the gap: taking first 1 and
// count 2 from 10, 20, 30, 40 leaves 10, 40, so positions a caller kept beyond the gap no longer
// fit.
void remove_elems(const char* fn, Object* object, const AttributeId& att, int first, int count) {
  if (check_cell(fn, object, att) == nullptr) return;
  auto* v = const_cast<AttributeValue*>(stored(fn, object, att));
  if (const zjhost::AttributeInfo* info = resolve(att)) object->attributes_.note_written(info->id);
  std::size_t size = v == nullptr ? 0 : array_size(*v);
  // The negative tests come first so that the conversions to an unsigned size are made on valid
  // numbers. A range partly past the end removes nothing.
  if (first < 0 || count < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > size) {
    zjhost::misuse(zjhost::kStrictNoRecord, "%s: elements %d..%d of %zu", fn, first, first + count - 1, size);
    return;
  }
  // An empty removal within range ends here, before it would log the object.
  if (count == 0) return;
  if ((object->stateFlags & Object::kLogged) == 0) Orv::OM::OM__log(object);
  visit_array(*v, [&](auto& a) { a.erase(a.begin() + first, a.begin() + first + count); });
}
}  // namespace

void OM_remove_elems(Object* object, const AttributeId& att, int first, int count, void*, void*) {
  if (zjhost::enter("OM_remove_elems", tag_of(object), att.member, first, count)) return;
  remove_elems("OM_remove_elems", object, att, first, count);
}

void OM_vremove_elems(Object* object, const AttributeId& att, int first, int count) {
  if (zjhost::enter("OM_vremove_elems", tag_of(object), att.member, first, count)) return;
  remove_elems("OM_vremove_elems", object, att, first, count);
}

// Gives the address of the stored elements themselves. Anything that resizes, replaces or removes
// the array may invalidate it, and the caller has to know the element type, since the pointer
// carries none.
void* OM_ask_array_data(Object* object, const AttributeId& att) {
  if (zjhost::enter("OM_ask_array_data", tag_of(object), att.member)) return nullptr;
  auto* v = const_cast<AttributeValue*>(stored("OM_ask_array_data", object, att));
  // An empty array gives null as well, because there is no first element whose address could be
  // taken below.
  if (v == nullptr || array_size(*v) == 0) return nullptr;
  object->attributes_.note_written(resolve(att)->id);  // the caller writes the elements in place
  void* data = nullptr;
  visit_array(*v, [&](auto& a) { data = static_cast<void*>(&a[0]); });
  return data;
}

namespace {
// Writes one element and grows the array to hold it: index 5 on two elements makes six, with
// places 2 to 4 set to T{}. A cell of another kind is replaced by a new array, as in set_many, but
// array_write_hooks is not consulted on this path.
template <class T>
void set_elem(const char* fn, Object* object, const AttributeId& att, int index, T value) {
  if (zjhost::enter(fn, tag_of(object), att.member, index)) return;
  if (index < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: index %d", fn, index);
    return;
  }
  AttributeValue* cell = prepare_write(fn, object, att, AttributeValue(std::vector<T>{}).index());
  if (cell == nullptr) return;
  if (!std::holds_alternative<std::vector<T>>(*cell)) *cell = std::vector<T>{};
  auto& array = std::get<std::vector<T>>(*cell);
  if (array.size() <= static_cast<std::size_t>(index)) array.resize(static_cast<std::size_t>(index) + 1, T{});
  array[static_cast<std::size_t>(index)] = value;
}
}  // namespace

void OM_set_tag_elem(Object* object, const AttributeId& att, int index, tag_t value) {
  set_elem<tag_t>("OM_set_tag_elem", object, att, index, value);
}
void OM_set_int_elem(Object* object, const AttributeId& att, int index, int value) {
  set_elem<int>("OM_set_int_elem", object, att, index, value);
}
// The value goes into an int cell, not a tag cell. OM_ask_int reads it back directly, whereas
// OM_ask_tag would report another kind before converting it.
void OM_set_ki_tag(Object* object, const AttributeId& att, int ki_tag) { set("OM_set_ki_tag", object, att, ki_tag); }
void OM_set_ki_tag_elem(Object* object, const AttributeId& att, int index, int ki_tag) {
  set_elem<int>("OM_set_ki_tag_elem", object, att, index, ki_tag);
}

// An identifier that does not resolve gives -1. When enter supplies a status, that status is
// returned in place of a type.
int OM_ask_attribute_type(const AttributeId& att) {
  if (auto st = zjhost::enter("OM_ask_attribute_type", att.member)) return *st;
  const zjhost::AttributeInfo* info = resolve(att);
  return info == nullptr ? -1 : info->om_type;
}

void OM_ask_all_pointer_references(const Object* object, Orv::OM::ClassId cls, int* count, Object*** objects) {
  *count = 0;
  *objects = nullptr;
  if (zjhost::enter("OM_ask_all_pointer_references", tag_of(object), cls)) return;
  if (!check_object("OM_ask_all_pointer_references", object)) return;
  std::vector<Object*> found;
  // A cls of 0 accepts any class; otherwise the target's class must pass IsSubClass against cls.
  // Targets are not compared with those already found, so an object referenced by two attributes
  // is listed twice.
  auto consider = [&](Object* target) {
    if (target != nullptr && (cls == 0 || Orv::OM::IsSubClass(target->class_id_, cls))) found.push_back(target);
  };
  for (const auto& [id, value] : object->attributes_) {
    // Cells holding a single pointer are the ones searched; references kept as tags or arrays of
    // tags are passed over. An address that belongs to no tagged object gives NULL_TAG and is
    // skipped.
    if (auto* p = std::get_if<void*>(&value)) {
      tag_t t = zjhost::tag_of_pointer(*p);
      if (t != NULL_TAG) consider(zjhost::object_of_tag(t));
    }
  }
  // With nothing found, the count of 0 and the null list set at the start stand as the answer.
  if (found.empty()) return;
  zjhost::detail::hand_out(found, count, objects);
}

// Presence means that the cell exists, whatever it holds: an attribute set to 0 or to an empty
// text is present.
bool OM_is_opt_att_present(const Object* object, const AttributeId& att) {
  if (zjhost::enter("OM_is_opt_att_present", tag_of(object), att.member)) return false;
  // (Whether the cell is there does not read its entries: a list stays as it is.)
  const zjhost::AttributeInfo* info = check_cell("OM_is_opt_att_present", object, att, /*settle=*/false);
  return info != nullptr && object->attributes_.count(info->id) != 0;
}

void OM_remove_opt_att(Object* object, const AttributeId& att) {
  if (zjhost::enter("OM_remove_opt_att", tag_of(object), att.member)) return;
  const zjhost::AttributeInfo* info = check_cell("OM_remove_opt_att", object, att);
  if (info == nullptr) return;
  auto it = object->attributes_.find(info->id);
  // Removing an attribute that is already absent does nothing and does not log the object.
  if (it == object->attributes_.end()) return;
  if ((object->stateFlags & Object::kLogged) == 0) Orv::OM::OM__log(object);
  // The whole cell goes, rather than being reset to zero, so later reads treat the attribute as
  // unset.
  object->attributes_.erase(it);
}

int OM_ask_attribute_dimensions(const Object* object, const AttributeId& att) {
  if (auto st = zjhost::enter("OM_ask_attribute_dimensions", tag_of(object), att.member)) return 0;
  const zjhost::AttributeInfo* info = check_cell("OM_ask_attribute_dimensions", object, att, /*settle=*/false);
  if (info == nullptr) return 0;
  auto it = object->attributes_.find(info->id);
  if (it == object->attributes_.end()) return 0;
  const auto& v = it->second;
  // Text counts as a scalar here and gives 0, although array_size measures it like an array; a
  // byte array kept as std::string therefore also answers 0. An unset member gives 0 too, even if
  // its declared kind is an array.
  return std::holds_alternative<std::vector<tag_t>>(v) || std::holds_alternative<std::vector<int>>(v) ||
                 std::holds_alternative<std::vector<double>>(v)
             ? 1
             : 0;
}
