// Record manager: complex records, relationships, link reads, per-type rings,
// file heads and the member views of drawings.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>

#include "om/family_services.h"
#include "rm_internal.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace zjhost::rm {
namespace detail {
namespace {

// The class is registered on the first call and the same id is returned afterwards. The constant
// below makes that first call while the library loads, so the class does not wait for a first
// complex record.
Orv::OM::ClassId complex_class() {
  static Orv::OM::ClassId id = register_host_class("Orv::RM_complex_record", "Orv::OM::TaggedObject");
  return id;
}
[[maybe_unused]] const bool kComplexClass = (complex_class(), true);

// Open relationship cycles, so a reset frees those a caller never ended.
std::unordered_set<RM_relationship_cycle_s*>& open_cycles() {
  // The set is allocated once and never freed, so it can still be used while other static objects
  // are being destroyed.
  static auto* s = new std::unordered_set<RM_relationship_cycle_s*>;
  return *s;
}

}  // namespace
}  // namespace detail
}  // namespace zjhost::rm

// What a cycle handle points at: a copy of the relationship list taken when the cycle starts.
// Records changed while a caller is cycling therefore do not alter what it gets. pos is the index
// of the next item to hand out, and equals the size of items when nothing is left.
struct RM_relationship_cycle_s {
  struct Item {
    int code, kind1, kind2, count;
  };
  std::vector<Item> items;
  std::size_t pos = 0;
};

namespace zjhost::rm {
namespace detail {

// The record's tag is cleared before the object is destroyed. The destructor of a complex record
// searches the records for its own tag, and with this order it no longer finds it here.
void release_complex(Record& r) {
  if (r.complex == NULL_TAG) return;
  tag_t t = r.complex;
  r.complex = NULL_TAG;
  destroy_object(t);
}

// Handles that callers still hold dangle after this. They are no longer in the set, which is what
// RM_cycle_relationships and end_cycle look at before they touch a handle.
void reset_complex() {
  for (RM_relationship_cycle_s* c : open_cycles()) delete c;
  open_cycles().clear();
}

namespace {

// Relationships of an entity: each code whose records hold tags.
std::vector<RM_relationship_cycle_s::Item> relationships_of(Entity& e) {
  std::vector<RM_relationship_cycle_s::Item> out;
  settle(e);
  for (const CodeRecords& a : e.codes_) {
    // Tag elements are counted over all records of the code, not per record: three records with
    // two tags each give a count of 6. A code without tags gives no item, although rm517 still
    // counts it among the codes.
    int tags = 0;
    for (const Record& r : a.records)
      for (const Element& el : r.elements)
        if (el.kind() == Kind::Tag) ++tags;
    if (tags == 0) continue;
    // Without an entry of its own a code gets first kind 2 and, as second kind, bits 29 and 30 of
    // the code, a value from 0 to 3. A code with only bit 29 of the two set gives {2, 1}. An entry
    // made by set_relationship_kind replaces both numbers.
    std::array<int, 2> kind{2, (a.code >> 29) & 3};
    if (e.extra_) {
      auto it = e.extra_->relationship_kinds.find(a.code);
      if (it != e.extra_->relationship_kinds.end()) kind = it->second;
    }
    out.push_back({a.code, kind[0], kind[1], tags});
  }
  return out;
}

Orv::OM::Object* rm_part_object(tag_t entity) {
  const Entity* e = lookup(entity);
  return e == nullptr || e->rm_part_ == NULL_TAG ? nullptr : object_of_tag(e->rm_part_);
}

}  // namespace
}  // namespace detail

// ---------------------------------------------------------------------------
// Stand-in API
// ---------------------------------------------------------------------------
using namespace detail;  // NOLINT

// The pair is stored per entity and code. It shows only once the code has records with tags,
// because relationships_of makes no item for other codes.
void set_relationship_kind(tag_t entity, int code, int kind1, int kind2) {
  if (Entity* e = need_entity("set_relationship_kind", entity)) extra(*e).relationship_kinds[code] = {kind1, kind2};
}

// The number is added to the total that rm517 reports and to nothing else. With two codes that
// hold tags and an extra count of 1, rm517 reports 3 while a cycle still yields 2 items.
void set_relationship_overcount(tag_t entity, int extra_count) {
  if (Entity* e = need_entity("set_relationship_overcount", entity)) extra(*e).relationship_extra = extra_count;
}

int open_relationship_cycles() { return static_cast<int>(open_cycles().size()); }

// Marks are kept by code and position beside the records, and rm506 raises the marked error when
// that link is read. An error code of 0 takes the mark away again.
void mark_link(tag_t entity, int code, int position, int error_code) {
  Entity* e = need_entity("mark_link", entity);
  if (e == nullptr) return;
  auto& marks = extra(*e).link_marks;
  if (error_code == 0)
    marks.erase({code, position});
  else
    marks[{code, position}] = error_code;
}

// The views are kept outside the records, so the entity's stamp is renewed here and the same stamp
// is noted for its type. The order of the list matters, since es6232 answers with a place in it.
void set_drawing_views(tag_t drawing, std::vector<tag_t> views) {
  if (Entity* e = need_entity("set_drawing_views", drawing)) {
    extra(*e).drawing_views = std::move(views);
    e->stamp_ = next_record_stamp();
    note_type_change(e->type_, e->stamp_);
  }
}

std::vector<tag_t> drawing_views(tag_t drawing) {
  Entity* e = lookup(drawing);
  return e == nullptr || !e->extra_ ? std::vector<tag_t>{} : e->extra_->drawing_views;
}

namespace {
// Built on first use, because factories are registered by initialisers in other source files, and
// C++ does not fix the order in which those run relative to this file's own.
std::map<int, std::pair<Orv::OM::ClassId, ComplexFactory>>& complex_factories() {
  static auto* m = new std::map<int, std::pair<Orv::OM::ClassId, ComplexFactory>>;
  return *m;
}
}  // namespace

// A later registration for the same code replaces the earlier one. The class is stored with the
// factory because adopt_object needs both the object and its class.
void register_complex_factory(int code, Orv::OM::ClassId cls, ComplexFactory make) {
  complex_factories()[code] = {cls, make};
}

namespace {
std::map<int, ComplexView>& complex_views() {
  static auto* m = new std::map<int, ComplexView>;
  return *m;
}
// Brings the object view of a complex record up to its record's items. The record is
// handed out: its holder may write its link, which the object manager reads again
// before the next deletion.
Orv::RM_complex_record* viewed(Orv::RM_complex_record* c, int code, const Record& r) {
  if (c == nullptr) return c;
  if (c->attributes_.written_at_ < 0) c->attributes_.note_written();
  if (complex_views().empty()) return c;
  auto view = complex_views().find(code);
  // The view is filled again each time the record is handed out, so items changed since the last
  // request reach the object, and the values it held are overwritten.
  if (view != complex_views().end()) view->second(c, r);
  return c;
}
}  // namespace

// A view also changes when objects come into being: for a code that has one, RM_ask_complex_record
// creates the object whatever the access value.
void register_complex_view(int code, ComplexView fill) { complex_views()[code] = fill; }

// Finds an existing complex record without creating one and without refilling its view. Records
// count from 1, so 0 or a number past the last record gives null, as does a record that has no
// object yet.
Orv::RM_complex_record* complex_record(tag_t entity, int code, int record) {
  Entity* e = lookup(entity);
  if (e == nullptr) return nullptr;
  CodeRecords* a = area_of(*e, code);
  if (a == nullptr || record < 1 || static_cast<std::size_t>(record) > a->records.size()) return nullptr;
  const Record& r = a->records[static_cast<std::size_t>(record - 1)];
  if (r.complex == NULL_TAG) return nullptr;
  auto* c = dynamic_cast<Orv::RM_complex_record*>(object_of_tag(r.complex));
  if (c != nullptr && c->attributes_.written_at_ < 0) c->attributes_.note_written();  // handed out
  return c;
}

}  // namespace zjhost::rm

// ---------------------------------------------------------------------------
// Complex records
// ---------------------------------------------------------------------------
namespace Orv {
// entity_ and code_ are the only way back to the record, so they must keep the values given at
// creation for as long as the object lives.
RM_complex_record::~RM_complex_record() {
  // The record forgets its complex record when the object goes another way.
  zjhost::rm::Entity* e = zjhost::rm::detail::lookup(entity_);
  if (e == nullptr) return;
  // Raw: this runs while a record is being removed, so nothing may move.
  zjhost::rm::CodeRecords* a = zjhost::rm::detail::raw_area(*e, code_);
  if (a == nullptr) return;
  for (auto& r : a->records)
    if (r.complex == GetTag()) r.complex = NULL_TAG;
}
}  // namespace Orv

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT
using zjhost::misuse;

// An object the record already has is returned for any access value, and cls is then ignored.
// Otherwise one is created when access is 0 or the code has a view, adopted by the object manager,
// and tied to the record by its tag.
Orv::RM_complex_record* RM_ask_complex_record(tag_t entity, int code, int index, int cls, int access) {
  if (auto st = zjhost::enter("RM_ask_complex_record", entity, code, index, cls, access)) return nullptr;
  Entity* e = need_entity("RM_ask_complex_record", entity);
  if (e == nullptr || !need_code("RM_ask_complex_record", &code)) return nullptr;
  Record* r = need_record("RM_ask_complex_record", *e, code, index);
  if (r == nullptr) return nullptr;
  if (r->complex != NULL_TAG)
    if (auto* c = dynamic_cast<Orv::RM_complex_record*>(zjhost::object_of_tag(r->complex))) return viewed(c, code, *r);
  // A record whose items are its complex record's values has one for reading too.
  if (access != 0 && complex_views().count(code) == 0) return nullptr;
  std::unique_ptr<Orv::RM_complex_record> owned;
  Orv::OM::ClassId object_class = complex_class();
  // A registered factory decides both the object and the class it is adopted under. Other codes
  // get a plain complex record under the common class.
  auto factory = complex_factories().find(code);
  if (factory != complex_factories().end()) {
    owned = factory->second.second();
    object_class = factory->second.first;
  } else {
    owned = std::make_unique<Orv::RM_complex_record>();
  }
  // Ownership passes to adopt_object below, so this plain pointer is kept for the later steps. It
  // must not be used when adoption returns NULL_TAG.
  Orv::RM_complex_record* c = owned.get();
  c->complexClass = cls;
  c->entity_ = entity;
  c->code_ = code;
  tag_t t = zjhost::adopt_object(std::move(owned), object_class);
  if (t == NULL_TAG) return nullptr;
  // Deleting the object the link names sets it to null, as for a pointer cell.
  zjhost::om::keep_pointer_outside_cells(c, &c->link);
  // Adoption cannot move records, but look the record up again all the same.
  r = need_record("RM_ask_complex_record", *e, code, index);
  // With no record left to name it, the adopted object would stay alive with nothing to release
  // it, so it is destroyed here.
  if (r == nullptr) {
    zjhost::destroy_object(t);
    return nullptr;
  }
  // The tag is stored before the view is filled. It is how release_complex, rm506 and the array
  // write hook get from the record to its object or back.
  r->complex = t;
  touch(*e);
  return viewed(c, code, *r);
}


void RM_fix_record_for_view(tag_t part, int type, int code) {
  zjhost::enter_j("RM_fix_record_for_view", part, type, code);
}

void RM_fix_line_width(tag_t entity) { zjhost::enter_j("RM_fix_line_width", entity); }

// Answers with eight ints per code: the code at index 0, which at index 1, the byte offset of link
// inside a complex record at index 5, and zeros elsewhere. Only codes with the complex bit and a
// which of 1 are accepted.
const int* RM__lookup_entry_by_ftn_offset(int code, int which) {
  if (auto st = zjhost::enter("RM__lookup_entry_by_ftn_offset", code, which)) return nullptr;
  if ((code & kCodeComplex) == 0 || which != 1) {
    misuse(zjhost::kStrictBadArgument, "RM__lookup_entry_by_ftn_offset: code %d (which %d) has no complex entry", code,
           which);
    return nullptr;
  }
  // The offset is measured once on a real object, because offsetof is not guaranteed to work for a
  // class with virtual functions.
  static const int offset = [] {
    Orv::RM_complex_record probe;
    return static_cast<int>(reinterpret_cast<const char*>(&probe.link) - reinterpret_cast<const char*>(&probe));
  }();
  // Entries live for the process: callers may keep the pointer.
  static auto* entries = new std::map<int, std::array<int, 8>>;
  // Nodes of a std::map do not move, so a pointer returned for one code stays valid when entries
  // for other codes are added. Asking again for a code gives the same pointer.
  auto it = entries->find(code);
  if (it == entries->end()) it = entries->emplace(code, std::array<int, 8>{code, which, 0, 0, 0, offset, 0, 0}).first;
  return it->second.data();
}

// ---------------------------------------------------------------------------
// Relationships
// ---------------------------------------------------------------------------
void rm517(const tag_t* entity, int* codes, int* relationships) {
  if (auto st = zjhost::enter("rm517", entity, static_cast<const void*>(codes),
                              static_cast<const void*>(relationships)))
    return;
  // Both results are zeroed before any check, so a caller that ignores a failure reads 0 and not
  // old values.
  if (codes != nullptr) *codes = 0;
  if (relationships != nullptr) *relationships = 0;
  if (!need_args("rm517", {codes, relationships})) return;
  Entity* e = need_entity("rm517", entity);
  if (e == nullptr) return;
  // Settled here as well as in relationships_of, because the codes are counted before that
  // function is called.
  settle(*e);
  *codes = static_cast<int>(e->codes_.size());
  *relationships = static_cast<int>(relationships_of(*e).size()) + (e->extra_ ? e->extra_->relationship_extra : 0);
}

void RM_init_relationship_cycle(tag_t entity, RM_relationship_cycle_t* cycle) {
  if (auto st = zjhost::enter("RM_init_relationship_cycle", entity, static_cast<const void*>(cycle))) return;
  if (!need_args("RM_init_relationship_cycle", {cycle})) return;
  *cycle = nullptr;
  Entity* e = need_entity("RM_init_relationship_cycle", entity);
  if (e == nullptr) return;
  auto items = relationships_of(*e);
  // An entity without relationships leaves the handle null. RM_cycle_relationships takes a null
  // handle as finished, so callers need no special case and there is nothing to free.
  if (items.empty()) return;
  auto* c = new RM_relationship_cycle_s;
  c->items = std::move(items);
  open_cycles().insert(c);
  *cycle = c;
}

namespace {
void end_cycle(RM_relationship_cycle_t* cycle) {
  if (*cycle == nullptr) return;
  // Only a handle found in the set is deleted. One that a reset has already freed is just set to
  // null.
  if (open_cycles().erase(*cycle) != 0) delete *cycle;
  *cycle = nullptr;
}
}  // namespace

// Hands out one item per call. With two items, the first two calls fill the results, and the third
// returns zeros, frees the cycle and sets the handle to null. Callers loop until the code is 0 or
// the handle is null.
void RM_cycle_relationships(RM_relationship_cycle_t* cycle, int* code, int* kind1, int* kind2, int* count) {
  if (auto st = zjhost::enter("RM_cycle_relationships", static_cast<const void*>(cycle))) return;
  for (int* out : {code, kind1, kind2, count})
    if (out != nullptr) *out = 0;
  if (!need_args("RM_cycle_relationships", {cycle, code, kind1, kind2, count})) return;
  if (*cycle == nullptr) return;
  // The pointer is looked up in the set before it is dereferenced, since a reset may have deleted
  // the cycle while the caller kept its handle.
  if (open_cycles().count(*cycle) == 0) {
    misuse(zjhost::kStrictBadArgument, "RM_cycle_relationships: not an open relationship cycle");
    *cycle = nullptr;
    return;
  }
  RM_relationship_cycle_s& c = **cycle;
  if (c.pos >= c.items.size()) {
    end_cycle(cycle);
    return;
  }
  const auto& it = c.items[c.pos++];
  *code = it.code;
  *kind1 = it.kind1;
  *kind2 = it.kind2;
  *count = it.count;
}

// Needed only when a caller stops before the end. After a complete run the handle is already null
// and nothing happens.
void RM_abort_relationship_cycle(RM_relationship_cycle_t* cycle) {
  if (auto st = zjhost::enter("RM_abort_relationship_cycle", static_cast<const void*>(cycle))) return;
  if (cycle == nullptr) return;
  end_cycle(cycle);
}

// ---------------------------------------------------------------------------
// Link reads, file heads, rings, drawings
// ---------------------------------------------------------------------------
void rm506(const tag_t* entity, const int* code, const int* position, tag_t* link) {
  if (auto st = zjhost::enter("rm506", entity, code, position, static_cast<const void*>(link))) return;
  if (link != nullptr) *link = NULL_TAG;
  if (!need_args("rm506", {position})) return;
  Entity* e = need_entity("rm506", entity);
  if (e == nullptr || !need_code("rm506", code)) return;
  Record* r = need_record("rm506", *e, *code, *position);
  if (r == nullptr) return;
  tag_t target = NULL_TAG;
  // A complex record's own link takes precedence, even when it is null; the items are then not
  // consulted. Without one, the first element counts if it is a tag, and otherwise the link stays
  // NULL_TAG.
  if (r->complex != NULL_TAG) {
    if (auto* c = dynamic_cast<Orv::RM_complex_record*>(zjhost::object_of_tag(r->complex)))
      target = zjhost::tag_of_pointer(c->link);
  } else if (!r->elements.empty() && r->elements[0].kind() == Kind::Tag) {
    target = r->elements[0].as_tag();
  }
  int mark = 0;
  if (e->extra_) {
    auto it = e->extra_->link_marks.find({*code, *position});
    if (it != e->extra_->link_marks.end()) mark = it->second;
  }
  // A mark set by mark_link comes before this test. An unmarked link is dangling when it names a
  // tag that has no object, while a null link raises nothing.
  if (mark == 0 && target != NULL_TAG && zjhost::object_of_tag(target) == nullptr) mark = RM_ERROR_DANGLING_LINK;
  if (mark != 0)
    ERROR_raise(__FILE__, __LINE__, mark, "link record %d of code %s of entity %u is %s", *position,
                RM_ask_rtc_name(*code), *entity, mark == RM_ERROR_INVALID_LINK ? "invalid" : "dangling");
  if (link != nullptr) *link = target;
}

// A record-manager part is its own head, and an entity leads to its part. Complex records and
// record areas get there through the entity they belong to, and a PART_part through its rm_part_.
// Null, a stub or any other object gives null.
Orv::OM::Object* RM_ask_file_head_of_object(const Orv::OM::Object* object) {
  if (auto st = zjhost::enter("RM_ask_file_head_of_object", object == nullptr ? NULL_TAG : object->GetTag()))
    return nullptr;
  if (object == nullptr || object->stub_) return nullptr;
  tag_t t = object->GetTag();
  if (is_rm_part(t)) return zjhost::object_of_tag(t);
  if (lookup(t) != nullptr) return rm_part_object(t);
  if (const auto* c = dynamic_cast<const Orv::RM_complex_record*>(object)) return rm_part_object(c->entity_);
  if (const auto* a = dynamic_cast<const Orv::RM_record_area*>(object)) return rm_part_object(a->entity_);
  if (const Orv::PART_part* p = zjhost::find_part(t)) return zjhost::object_of_tag(p->rm_part_);
  return nullptr;
}

Orv::OM::Object* RM_ask_first_entity_in_ring(const Orv::OM::Object* rm_part, int type) {
  if (auto st = zjhost::enter("RM_ask_first_entity_in_ring", rm_part == nullptr ? NULL_TAG : rm_part->GetTag(), type))
    return nullptr;
  PartData* p = rm_part == nullptr ? nullptr : part_data(rm_part->GetTag());
  if (p == nullptr) {
    misuse(zjhost::kStrictBadArgument, "RM_ask_first_entity_in_ring: not a record-manager part");
    return nullptr;
  }
  if (type < 0 || type > 255) {
    misuse(zjhost::kStrictBadArgument, "RM_ask_first_entity_in_ring: type %d outside 0..255", type);
    return nullptr;
  }
  // Starts the search at slot 0 of the type's list. A type without entities gives null, which is
  // not reported as misuse.
  Entity* e = next_from(p->types[static_cast<std::size_t>(type)], 0);
  return e == nullptr ? nullptr : zjhost::object_of_tag(e->tag_);
}

// The ring closes on itself: with entities in slots 2 and 5, the one after slot 5 is the one in
// slot 2, and a lone entity is its own successor. There is no null at the end, so a loop must stop
// when it meets its first entity again.
Orv::OM::Object* RM_ask_next_entity_in_ring(const Orv::OM::Object* entity) {
  if (auto st = zjhost::enter("RM_ask_next_entity_in_ring", entity == nullptr ? NULL_TAG : entity->GetTag()))
    return nullptr;
  Entity* e = entity == nullptr ? nullptr : lookup(entity->GetTag());
  if (e == nullptr) {
    misuse(zjhost::kStrictUnknownTag, "RM_ask_next_entity_in_ring: not an entity");
    return nullptr;
  }
  PartData* p = part_data(e->rm_part_);
  if (p == nullptr) return nullptr;
  const TypeList& l = p->types[static_cast<std::size_t>(e->type_)];
  Entity* n = next_from(l, e->slot_ + 1);
  if (n == nullptr) n = next_from(l, 0);
  return n == nullptr ? nullptr : zjhost::object_of_tag(n->tag_);
}

// Positions count from 1, and 0 means the view is not in the list: in the list A, B, C, view B
// gives 2. A view listed twice gives its first place.
void es6232(const tag_t* drawing, const tag_t* view, int* position) {
  if (auto st = zjhost::enter("es6232", drawing, view, static_cast<const void*>(position))) return;
  if (!need_args("es6232", {drawing, view, position})) return;
  *position = 0;
  Entity* d = need_entity("es6232", drawing);
  if (d == nullptr || !d->extra_) return;
  const auto& views = d->extra_->drawing_views;
  auto it = std::find(views.begin(), views.end(), *view);
  if (it != views.end()) *position = static_cast<int>(it - views.begin()) + 1;
}
