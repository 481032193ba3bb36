// Record manager: the record areas of an entity, objects that are views of its
// records of one code, and the services that find and delete them.
#include <algorithm>
#include <array>
#include <memory>

#include "rm_internal.h"
#include "zjhost/system.h"

namespace zjhost::rm {
namespace detail {
namespace {

// Gives each entity a chain of area objects, one per record code that has records, and answers
// questions about records through them. An area holds no records: it keeps the entity's tag, the
// code and a kind, and looks the records up again on each access. kind_for picks the class from
// the records, create_area makes the object and lists its tag in the entity's areas_, and relink
// joins the areas through next_ in code order. RM_ask_first_record_area rebuilds stale areas
// through materialize, while RM_find_record_area reuses or adds a single one. The area destructor
// takes the object out of areas_ and of the chain again.
enum AreaKind : int {
  kPlain = 1,
  kLinks,
  kOneLink,
  kComplexes,
  kOneComplex,
  kOneOneWay,
  kOneTwoWay,
  kOneWay,
  kTwoWay,
};

struct AreaClass {
  const char* name;
  const char* parent;
};

// The names have to describe the same class that new_area builds for the kind, since create_area
// pairs the object from one with the id from the other. The two-way classes have a one-way class
// as parent, not the base area.
AreaClass area_class(int kind) {
  switch (kind) {
    case kLinks: return {"Orv::RM_link_record_area", "Orv::RM_record_area"};
    case kOneLink: return {"Orv::RM_one_link_record_area", "Orv::RM_record_area"};
    case kComplexes: return {"Orv::RM_complex_record_area", "Orv::RM_record_area"};
    case kOneComplex: return {"Orv::RM_one_complex_record_area", "Orv::RM_record_area"};
    case kOneOneWay: return {"Orv::RM_one_one_way_flink_ra", "Orv::RM_record_area"};
    case kOneTwoWay: return {"Orv::RM_one_two_way_flink_ra", "Orv::RM_one_one_way_flink_ra"};
    case kOneWay: return {"Orv::RM_one_way_flink_ra", "Orv::RM_record_area"};
    case kTwoWay: return {"Orv::RM_two_way_flink_ra", "Orv::RM_one_way_flink_ra"};
    default: return {"Orv::RM_record_area", "Orv::OM::TaggedObject"};
  }
}

// Parents are registered before the class that names them. For kTwoWay the order is
// RM_record_area, RM_one_way_flink_ra, RM_two_way_flink_ra. Common parents come by again for other
// kinds, so registering a name twice has to be harmless.
Orv::OM::ClassId register_area_class(int kind) {
  AreaClass c = area_class(kind);
  if (kind != kPlain) register_host_class("Orv::RM_record_area", "Orv::OM::TaggedObject");
  if (kind == kOneTwoWay) register_host_class("Orv::RM_one_one_way_flink_ra", "Orv::RM_record_area");
  if (kind == kTwoWay) register_host_class("Orv::RM_one_way_flink_ra", "Orv::RM_record_area");
  return register_host_class(c.name, c.parent);
}

// The classes' ids, registered once (the registry outlives every reset).
const std::array<Orv::OM::ClassId, kTwoWay + 1> kAreaClassIds = [] {
  // The kind is the index, so the array has kTwoWay + 1 places and place 0 stays unused because
  // kPlain is 1. A kind added after kTwoWay needs both the size and the loop bound moved.
  std::array<Orv::OM::ClassId, kTwoWay + 1> ids{};
  for (int k = kPlain; k <= kTwoWay; ++k) ids[static_cast<std::size_t>(k)] = register_area_class(k);
  return ids;
}();

Orv::OM::ClassId area_class_id(int kind) {
  // A kind outside the range gets the plain id, in step with the default case of new_area.
  return kind >= kPlain && kind <= kTwoWay ? kAreaClassIds[static_cast<std::size_t>(kind)] : kAreaClassIds[kPlain];
}

std::unique_ptr<Orv::RM_record_area> new_area(int kind) {
  switch (kind) {
    case kLinks: return std::make_unique<Orv::RM_link_record_area>();
    case kOneLink: return std::make_unique<Orv::RM_one_link_record_area>();
    case kComplexes: return std::make_unique<Orv::RM_complex_record_area>();
    case kOneComplex: return std::make_unique<Orv::RM_one_complex_record_area>();
    case kOneOneWay: return std::make_unique<Orv::RM_one_one_way_flink_ra>();
    case kOneTwoWay: return std::make_unique<Orv::RM_one_two_way_flink_ra>();
    case kOneWay: return std::make_unique<Orv::RM_one_way_flink_ra>();
    case kTwoWay: return std::make_unique<Orv::RM_two_way_flink_ra>();
    default: return std::make_unique<Orv::RM_record_area>();
  }
}

// The class an area of the code's records takes now.
int kind_for(const CodeRecords& a) {
  // Callers pass a code that has records; with none, `one` would be false and a class for many
  // would come out.
  bool one = a.records.size() == 1;
  // The foreign link bit is tested first and decides alone, whatever other bits the code has. One
  // record with a partner makes the area two-way: three records of which one has a partner give
  // kTwoWay. With no partner in the records, the code's own description decides, so a single such
  // record can still give kOneTwoWay.
  if ((a.code & kCodeForeignLink) != 0) {
    bool two_way = std::any_of(a.records.begin(), a.records.end(), [](const Record& r) { return r.partner != 0; });
    if (!two_way)
      if (const CodeInfo* c = code_info(a.code)) two_way = c->partner != 0;
    return one ? (two_way ? kOneTwoWay : kOneOneWay) : (two_way ? kTwoWay : kOneWay);
  }
  if ((a.code & kCodeComplex) != 0) return one ? kOneComplex : kComplexes;
  if ((a.code & kCodeLink) != 0) return one ? kOneLink : kLinks;
  return kPlain;
}

// The tag of the entity's area of `code`, null when it has none.
tag_t* area_slot(Entity& e, int code) {
  // The binary search relies on areas_ being sorted by code, which set_area keeps up. The pointer
  // returned leads into areas_ and must not be used after an insert or erase there.
  auto it = std::lower_bound(e.areas_.begin(), e.areas_.end(), code,
                             [](const std::pair<int, tag_t>& a, int c) { return a.first < c; });
  return it != e.areas_.end() && it->first == code ? &it->second : nullptr;
}

void set_area(Entity& e, int code, tag_t t) {
  if (tag_t* slot = area_slot(e, code)) {
    *slot = t;
    return;
  }
  // Inserting at the lower bound keeps the order: with codes 10 and 30 listed, 20 goes in before
  // 30.
  auto it = std::lower_bound(e.areas_.begin(), e.areas_.end(), code,
                             [](const std::pair<int, tag_t>& a, int c) { return a.first < c; });
  e.areas_.insert(it, {code, t});
}

// Also null when the tag's object is of some other class, so callers can treat a tag that no
// longer names an area as missing.
Orv::RM_record_area* area_object(tag_t t) { return dynamic_cast<Orv::RM_record_area*>(object_of_tag(t)); }

// Fills in the area before adopt_object takes ownership; from then on the object is reached by its
// tag and the raw pointer is only borrowed. When adoption gives no tag, nothing is listed and the
// caller gets null. The link next_ is not set here, so a relink has to follow.
Orv::RM_record_area* create_area(Entity& e, const CodeRecords& a) {
  int kind = kind_for(a);
  auto owned = new_area(kind);
  Orv::RM_record_area* area = owned.get();
  area->entity_ = e.tag_;
  area->code_ = a.code;
  area->kind_ = kind;
  tag_t t = adopt_object(std::move(owned), area_class_id(kind));
  if (t == NULL_TAG) return nullptr;
  set_area(e, a.code, t);
  return area;
}

// Links the areas of the entity's present codes in code order; returns the first.
Orv::RM_record_area* relink(Entity& e) {
  Orv::RM_record_area* first = nullptr;
  Orv::RM_record_area* last = nullptr;
  if (e.areas_.empty()) return nullptr;
  // The codes are settled before the walk, because the chain takes its order from e.codes_.
  settle(e);
  for (const CodeRecords& a : e.codes_) {
    // Codes without records are passed over. With areas for codes 3 and 7 and an empty code 5
    // between them, the area of 3 points straight to that of 7.
    const tag_t* t = a.records.empty() ? nullptr : area_slot(e, a.code);
    if (t == nullptr) continue;
    Orv::RM_record_area* area = area_object(*t);
    if (area == nullptr) continue;
    if (last != nullptr) last->next_ = area;
    if (first == nullptr) first = area;
    last = area;
  }
  // The last area may have had a successor in an earlier chain, so its link is cleared explicitly.
  if (last != nullptr) last->next_ = nullptr;
  return first;
}

// Makes the chain afresh: an area per code with records, of the class the records
// give now; areas of codes the entity no longer has go.
Orv::RM_record_area* materialize(Entity& e) {
  // Stale tags are collected first and removed in a second pass, since erasing while the loop
  // walks areas_ would upset its iterator.
  std::vector<tag_t> stale;
  for (auto& [code, t] : e.areas_) {
    Orv::RM_record_area* area = area_object(t);
    const CodeRecords* a = area_of(e, code);
    // A change of kind also makes an area stale. When a code goes from one link record to two, its
    // kind goes from kOneLink to kLinks, so the old object is destroyed and a new one made; a
    // pointer to the old area must not be kept across this call.
    if (area == nullptr || a == nullptr || a->records.empty() || area->kind_ != kind_for(*a)) stale.push_back(t);
  }
  for (tag_t t : stale) {
    for (auto it = e.areas_.begin(); it != e.areas_.end(); ++it)
      if (it->second == t) {
        // The entry leaves the list before the object is destroyed, so the area's destructor no
        // longer finds itself there. The break is needed because the erase ends the iterator's
        // use.
        e.areas_.erase(it);
        break;
      }
    destroy_object(t);
  }
  for (const CodeRecords& a : e.codes_)
    if (!a.records.empty() && area_slot(e, a.code) == nullptr) create_area(e, a);
  return relink(e);
}

// The entity is kept by tag and looked up on each use, so an area can outlive its entity and then
// simply finds none.
Entity* entity_of(const Orv::RM_record_area* area) { return area == nullptr ? nullptr : lookup(area->entity_); }

// Index i counts from 0. A missing entity gives null quietly, while a missing code or an index out
// of range is also reported as misuse. The test for a negative i comes before the cast, which
// would turn it into a huge index.
Record* record_of(const Orv::RM_record_area* area, int i) {
  Entity* e = entity_of(area);
  if (e == nullptr) return nullptr;
  CodeRecords* a = area_of(*e, area->code_);
  if (a == nullptr || i < 0 || static_cast<std::size_t>(i) >= a->records.size()) {
    misuse(kStrictNoRecord, "record area of code %d of entity %u has no element %d", area->code_, area->entity_, i);
    return nullptr;
  }
  return &a->records[static_cast<std::size_t>(i)];
}

tag_t link_tag(const Orv::RM_record_area* area, int i) {
  const Record* r = record_of(area, i);
  // A link is the first element of its record; an empty record or a first element that is no tag
  // counts as no link.
  if (r == nullptr || r->elements.empty() || r->elements[0].kind() != Kind::Tag) return NULL_TAG;
  return r->elements[0].as_tag();
}

void set_link_tag(Orv::RM_record_area* area, int i, Orv::OM::Object* link) {
  Record* r = record_of(area, i);
  Entity* e = entity_of(area);
  if (r == nullptr || e == nullptr) return;
  // Indexes of an area start at 0 but record numbers at 1, so element 0 is passed as 1. A null
  // link is stored as NULL_TAG; the record itself stays.
  repoint("RM_record_area", *e, area->code_, r->partner, i + 1, link == nullptr ? NULL_TAG : link->GetTag());
  touch(*e);
}

}  // namespace

// Area tags are kept per entity in areas_ and let go by release_areas, so no table here needs
// emptying.
void reset_areas() {}

void release_areas(Entity& e) {
  // The tags are copied and the list cleared before any object goes, because the area destructor
  // searches and edits areas_ itself.
  std::vector<tag_t> tags;
  for (const auto& [code, t] : e.areas_) tags.push_back(t);
  e.areas_.clear();
  for (tag_t t : tags) destroy_object(t);
}

}  // namespace detail

bool is_record_area(tag_t tag) { return dynamic_cast<Orv::RM_record_area*>(object_of_tag(tag)) != nullptr; }

}  // namespace zjhost::rm

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT
using zjhost::misuse;

// ---------------------------------------------------------------------------
// Area objects
// ---------------------------------------------------------------------------
namespace {

constexpr std::size_t kAreaPlace = 192;  // every area class fits

PlacePool& area_pool() {
  // The pool is never deleted, so areas destroyed late, while the program's statics go away, can
  // still give their places back.
  static auto* pool = new PlacePool(kAreaPlace);
  return *pool;
}

// A class that outgrew its place would fall back to the global allocator in operator new; this
// stops the build instead.
static_assert(sizeof(Orv::RM_two_way_flink_ra) <= kAreaPlace && sizeof(Orv::RM_link_record_area) <= kAreaPlace &&
                  sizeof(Orv::RM_one_link_record_area) <= kAreaPlace &&
                  sizeof(Orv::RM_complex_record_area) <= kAreaPlace &&
                  sizeof(Orv::RM_one_complex_record_area) <= kAreaPlace &&
                  sizeof(Orv::RM_one_two_way_flink_ra) <= kAreaPlace,
              "every area class fits a place of the pool");

}  // namespace

namespace Orv {

void* RM_record_area::operator new(std::size_t size) {
  if (size > kAreaPlace) return ::operator new(size);  // a class derived elsewhere
  return area_pool().take();
}

void RM_record_area::operator delete(void* place, std::size_t size) noexcept {
  if (place == nullptr) return;
  // This test must mirror the one in operator new: a place of 200 bytes came from the global
  // allocator and has to go back there, one of 192 or less belongs to the pool.
  if (size > kAreaPlace) {
    ::operator delete(place);
    return;
  }
  area_pool().give_back(place);
}

RM_record_area::~RM_record_area() {
  zjhost::rm::Entity* e = lookup(entity_);
  if (e == nullptr) return;
  auto& areas = e->areas_;
  for (auto it = areas.begin(); it != areas.end(); ++it)
    if (it->first == code_ && it->second == GetTag()) {
      areas.erase(it);
      break;
    }
  // However the area goes, the area before it in the chain no longer names it.
  for (const auto& [code, t] : areas)
    if (auto* other = dynamic_cast<RM_record_area*>(zjhost::object_of_tag(t)))
      if (other->next_ == this) other->next_ = next_;
}

// Counted from the records at the time of the call, so records added or removed since the area was
// made are included.
int RM_record_area::count() const {
  Entity* e = entity_of(this);
  if (e == nullptr) return 0;
  const CodeRecords* a = area_of(*e, code_);
  return a == nullptr ? 0 : static_cast<int>(a->records.size());
}

OM::Object* RM_link_record_area::GetValue(int i) const {
  tag_t t = link_tag(this, i);
  return t == NULL_TAG ? nullptr : zjhost::object_of_tag(t);
}

void RM_link_record_area::SetValue(int i, OM::Object* link) {
  if (zjhost::enter("Orv::RM_link_record_area::SetValue", GetTag(), i, link == nullptr ? NULL_TAG : link->GetTag()))
    return;
  set_link_tag(this, i, link);
}

// Same as GetValue(0) of the class for many links; a missing record is reported by record_of.
OM::Object* RM_one_link_record_area::link() const {
  tag_t t = link_tag(this, 0);
  return t == NULL_TAG ? nullptr : zjhost::object_of_tag(t);
}

void RM_one_link_record_area::set_link(OM::Object* link) {
  if (zjhost::enter("Orv::RM_one_link_record_area::set_link", GetTag(), link == nullptr ? NULL_TAG : link->GetTag()))
    return;
  set_link_tag(this, 0, link);
}

RM_complex_record* RM_complex_record_area::GetValue(int i) const {
  // Used only as a range check, with its report of misuse; the record object comes from
  // complex_record, which counts from 1.
  if (record_of(this, i) == nullptr) return nullptr;
  return zjhost::rm::complex_record(entity_, code_, i + 1);
}

RM_complex_record* RM_one_complex_record_area::record() const {
  if (record_of(this, 0) == nullptr) return nullptr;
  return zjhost::rm::complex_record(entity_, code_, 1);
}

// Foreign links are handed out as tags and not resolved to an object, unlike link().
tag_t RM_one_one_way_flink_ra::record() const { return link_tag(this, 0); }

tag_t RM_one_way_flink_ra::records(int i) const { return link_tag(this, i); }

}  // namespace Orv

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------
Orv::OM::Object* RM_ask_non_null_entity(tag_t entity) {
  // A value from enter means the call has already been answered. Services that return a pointer
  // then give null and those that return an int give *st, without touching the entity.
  if (auto st = zjhost::enter("RM_ask_non_null_entity", entity)) return nullptr;
  // Having an object is not enough, since record areas have tags and objects too; lookup has to
  // know the tag as an entity first.
  Orv::OM::Object* object = lookup(entity) == nullptr ? nullptr : zjhost::object_of_tag(entity);
  if (object == nullptr) ERROR_raise(__FILE__, __LINE__, RM_ERROR_NO_ENTITY, "tag %u is no entity", entity);
  return object;
}

Orv::RM_record_area* RM_ask_first_record_area(Orv::OM::Object* entity) {
  if (auto st = zjhost::enter("RM_ask_first_record_area", entity == nullptr ? NULL_TAG : entity->GetTag()))
    return nullptr;
  Entity* e = entity == nullptr ? nullptr : lookup(entity->GetTag());
  if (e == nullptr) {
    misuse(zjhost::kStrictUnknownTag, "RM_ask_first_record_area: not an entity");
    return nullptr;
  }
  // The chain is brought up to date on each call, so areas from an earlier walk may be gone
  // afterwards. Callers follow next_ from the area returned.
  return materialize(*e);
}

Orv::RM_record_area* RM_find_record_area(Orv::OM::Object* entity, int code) {
  if (auto st = zjhost::enter("RM_find_record_area", entity == nullptr ? NULL_TAG : entity->GetTag(), code))
    return nullptr;
  Entity* e = entity == nullptr ? nullptr : lookup(entity->GetTag());
  if (e == nullptr) {
    misuse(zjhost::kStrictUnknownTag, "RM_find_record_area: not an entity");
    return nullptr;
  }
  const CodeRecords* a = area_of(*e, code);
  if (a == nullptr || a->records.empty()) return nullptr;
  // An area already listed is returned without comparing its kind with the records; that is done
  // in materialize.
  if (const tag_t* t = area_slot(*e, code))
    if (Orv::RM_record_area* area = dynamic_cast<Orv::RM_record_area*>(zjhost::object_of_tag(*t))) return area;
  Orv::RM_record_area* area = create_area(*e, *a);
  // The new area has no place in the chain until the links are set again in code order.
  relink(*e);
  return area;
}

void RM__delete_record_area_object(Orv::RM_record_area* area) {
  if (auto st = zjhost::enter("RM__delete_record_area_object", area == nullptr ? NULL_TAG : area->GetTag())) return;
  if (area == nullptr) return;
  if (zjhost::tag_of_pointer(area) == NULL_TAG) {
    misuse(zjhost::kStrictUnknownPointer, "RM__delete_record_area_object: not a record area");
    return;
  }
  if (Entity* e = lookup(area->entity_)) {
    // Deleting the area deletes the entity's records of its code as well, not just the view of
    // them. It is done while the area still exists, since its code_ and entity_ say what to erase.
    erase_all(*e, area->code_);
    touch(*e);
    for (const auto& [code, t] : e->areas_)
      if (auto* other = dynamic_cast<Orv::RM_record_area*>(zjhost::object_of_tag(t)))
        if (other->next_ == area) other->next_ = area->next_;
  }
  // Outside the block above, so an area whose entity is already gone is destroyed too.
  zjhost::destroy_object(area->GetTag());
}

// Out-of-line destructors anchor the area classes' type data in the host library.
namespace Orv {
RM_link_record_area::~RM_link_record_area() = default;
RM_one_link_record_area::~RM_one_link_record_area() = default;
RM_complex_record_area::~RM_complex_record_area() = default;
RM_one_complex_record_area::~RM_one_complex_record_area() = default;
RM_one_one_way_flink_ra::~RM_one_one_way_flink_ra() = default;
RM_one_two_way_flink_ra::~RM_one_two_way_flink_ra() = default;
RM_one_way_flink_ra::~RM_one_way_flink_ra() = default;
RM_two_way_flink_ra::~RM_two_way_flink_ra() = default;
}  // namespace Orv
