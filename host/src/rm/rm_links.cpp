// Record manager: link pairs and their back-references, and record removal.
//
// Each tag element of a partnered record is a link end; the two ends of a pair name
// each other, and each end knows the slot of its record, so removing a pair touches
// two records and nothing else. A removed record is marked dead in place (its slot
// stays taken) and the dead records of an entity go when anything next reads its
// positions (settle), so removing many links to one target costs constant time each.
#include <cstdint>

#include "rm_internal.h"
#include "zjhost/system.h"

namespace zjhost::rm::detail {

namespace {

std::uint32_t new_end(tag_t owner, int code, std::size_t slot, std::size_t elem, bool back) {
  Store& s = store();
  std::uint32_t id;
  if (!s.free_ends.empty()) {
    id = s.free_ends.back();
    s.free_ends.pop_back();
  } else {
    id = static_cast<std::uint32_t>(s.ends.size());
    s.ends.emplace_back();
  }
  s.ends[id] = LinkEnd{owner, code, static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(elem), 0, 0, 0, back,
                       false, NULL_TAG, 0};
  return id;
}

// The target leads, so that the ends waiting on one entity lie together.
WaitKey wait_key(tag_t owner, int code, tag_t target, int partner) {
  return {target, owner, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(partner)};
}

// Lists a restored end as waiting for its mirror, after those waiting under its key.
void start_waiting(std::uint32_t id, tag_t target, int partner) {
  Store& s = store();
  LinkEnd& le = s.ends[id];
  le.waiting = true;
  le.target = target;
  le.partner = partner;
  WaitList& list = s.waiting[wait_key(le.owner, le.code, target, partner)];
  le.wait_prev = list.last;
  le.wait_next = 0;
  if (list.last != 0)
    s.ends[list.last].wait_next = id;
  else
    list.first = id;
  list.last = id;
}

// Takes a waiting end out of its key's list (the key goes with its last end), in
// constant time wherever the end stands.
void stop_waiting(std::uint32_t id) {
  Store& s = store();
  LinkEnd& le = s.ends[id];
  if (!le.waiting) return;
  le.waiting = false;
  auto it = s.waiting.find(wait_key(le.owner, le.code, le.target, le.partner));
  if (it == s.waiting.end()) return;
  WaitList& list = it->second;
  if (le.wait_prev != 0)
    s.ends[le.wait_prev].wait_next = le.wait_next;
  else
    list.first = le.wait_next;
  if (le.wait_next != 0)
    s.ends[le.wait_next].wait_prev = le.wait_prev;
  else
    list.last = le.wait_prev;
  le.wait_next = le.wait_prev = 0;
  if (list.first == 0) s.waiting.erase(it);
}

void free_end(std::uint32_t id) {
  Store& s = store();
  stop_waiting(id);
  s.ends[id] = LinkEnd{};
  s.free_ends.push_back(id);
}

// A record's link ends form a list through LinkEnd::next from Record::ends_, and
// back through LinkEnd::prev, so that one end leaves it in constant time however
// many tags the record holds.
void set_end(Record& r, std::uint32_t id) {
  Store& s = store();
  s.ends[id].next = r.ends_;
  s.ends[id].prev = 0;
  if (r.ends_ != 0) s.ends[r.ends_].prev = id;
  r.ends_ = id;
}

std::uint32_t end_of(const Record& r, std::size_t elem) {
  const Store& s = store();
  for (std::uint32_t id = r.ends_; id != 0; id = s.ends[id].next)
    if (s.ends[id].elem == elem) return id;
  return 0;
}

// Takes the end out of its record's list.
void unlist(Record& r, std::uint32_t id) {
  Store& s = store();
  const std::uint32_t before = s.ends[id].prev, after = s.ends[id].next;
  if (before != 0)
    s.ends[before].next = after;
  else if (r.ends_ == id)
    r.ends_ = after;
  else
    return;
  if (after != 0) s.ends[after].prev = before;
  s.ends[id].next = s.ends[id].prev = 0;
}

}  // namespace

// The other side of a pair lost its partner: a record whose one element it is goes
// (unless only nulling is asked), otherwise the element becomes the null tag.
void mate_gone(std::uint32_t m, bool null_only) {
  Store& s = store();
  LinkEnd le = s.ends[m];
  Entity* o = lookup(le.owner);
  CodeRecords* a = o == nullptr ? nullptr : raw_area(*o, le.code);
  if (a == nullptr || le.slot >= a->records.size()) {
    free_end(m);
    return;
  }
  Record& r = a->records[le.slot];
  if (!null_only && r.elements.size() == 1) {
    tombstone(*o, *a, le.slot);
  } else {
    unlist(r, m);
    free_end(m);
    if (le.elem < r.elements.size()) r.elements[le.elem] = Element::Tag(NULL_TAG);
  }
  touch(*o);
}

// Dissolves the pair of every link end of the record. `entity_going`: the record's
// entity is being deleted, so link elements on others that point at it become the
// null tag and ends on the entity itself are left to its own walk.
void release_ends(Entity& e, Record& r, bool entity_going) {
  Store& s = store();
  while (r.ends_ != 0) {
    std::uint32_t id = r.ends_;
    unlist(r, id);
    std::uint32_t m = s.ends[id].mate;
    bool back = s.ends[id].back;
    free_end(id);
    if (m == 0) continue;
    s.ends[m].mate = 0;
    if (entity_going && s.ends[m].owner == e.tag_) continue;
    mate_gone(m, entity_going && back);
  }
}

// The entity `target` is going: the restored elements still waiting for a mirror on
// it lose their tag as the mate of a pair would. Of the two members a pair would have
// had, the one whose code has the back-link bit and whose partner's code has not is
// the back-reference, which goes with its tag; any other is the link, whose element
// becomes the null tag in place (its mirror would have been stored later).
void release_waiting_on(tag_t target) {
  Store& s = store();
  // The ends waiting on the target leave the waiting lists at once, so that freeing
  // each of them below searches no list.
  std::vector<std::uint32_t> ids;
  auto first = s.waiting.lower_bound(WaitKey{target, 0, 0, 0}), last = first;
  for (; last != s.waiting.end() && last->first[0] == target; ++last)
    for (std::uint32_t id = last->second.first; id != 0; id = s.ends[id].wait_next) ids.push_back(id);
  s.waiting.erase(first, last);
  for (std::uint32_t id : ids) {
    LinkEnd& le = s.ends[id];
    le.waiting = false;
    le.wait_next = le.wait_prev = 0;
  }
  for (std::uint32_t id : ids) {
    const LinkEnd& le = s.ends[id];
    if (le.owner == NULL_TAG || le.target != target) continue;  // went with a record removed before it
    bool back = (le.code & kCodeBackLink) != 0 && (le.partner & kCodeBackLink) == 0;
    mate_gone(id, !back);
  }
}

// Dissolves the pair of one element (about to be overwritten).
void release_element(Record& r, std::size_t elem) {
  std::uint32_t id = end_of(r, elem);
  if (id == 0) return;
  Store& s = store();
  unlist(r, id);
  std::uint32_t m = s.ends[id].mate;
  free_end(id);
  if (m == 0) return;
  s.ends[m].mate = 0;
  mate_gone(m, false);
}

// Marks a record dead: its link pairs and its complex record go now, the slot when
// the entity is next settled.
void tombstone(Entity& e, CodeRecords& a, std::size_t slot) {
  Record& r = a.records[slot];
  if (r.dead_) return;
  r.dead_ = true;
  ++a.dead_;
  ++e.dead_;
  release_ends(e, r, false);
  release_complex(a.records[slot]);
  a.records[slot].elements = std::vector<Element>();
}

// The area of the code on a link target, for appending a back-reference: dead
// records are compacted away once they are half the area, and an area left with no
// live record goes to the end of the code order, as a new code would.
CodeRecords& back_area(Entity& target, int code, const Entity& source, int source_code) {
  CodeRecords* a = raw_area(target, code);
  bool mine = &target == &source && code == source_code;
  if (a != nullptr && !mine && a->dead_ > 0) {
    if (a->dead_ == a->records.size()) {
      compact(target, *a);
      target.codes_.erase(target.codes_.begin() + (a - target.codes_.data()));
      a = nullptr;
    } else if (a->dead_ * 2 > a->records.size()) {
      compact(target, *a);
    }
  }
  if (a != nullptr) return *a;
  target.codes_.push_back(CodeRecords{code, {}, 0, 0});
  return target.codes_.back();
}

// Makes element `elem` of the record at `slot` of the source's code (a tag just
// written there) one end of a link pair: the target gets its back-reference.
void link_element(Entity& source, int code, std::size_t slot, std::size_t elem, int partner, tag_t target_tag) {
  if (partner == 0 || target_tag == NULL_TAG) return;
  Entity* target = lookup(target_tag);
  if (target == nullptr) {
    if (TAG_ask_pointer_of_tag(target_tag) == nullptr)
      misuse(kStrictUnknownTag, "link from %u to tag %u that names no object", source.tag_, target_tag);
    return;  // an object that is no entity holds no records
  }
  Store& s = store();
  std::uint32_t a = new_end(source.tag_, code, slot, elem, false);
  set_end(raw_area(source, code)->records[slot], a);
  CodeRecords& ta = back_area(*target, partner, source, code);
  std::uint32_t b = new_end(target->tag_, partner, ta.records.size(), 0, true);
  s.ends[a].mate = b;
  s.ends[b].mate = a;
  Record back;
  back.elements.push_back(Element::Tag(source.tag_));
  back.partner = code;
  back.ends_ = b;
  ta.records.push_back(std::move(back));
  if (target != &source) touch(*target);
}

// A record stored as given (a reader restoring both sides): each tag element of a
// partnered record pairs with the mirror element already stored on its target, or
// waits for it. Of the two, the member with the back-link bit of its code is the
// back-reference; without that, the one stored later.
void pair_restored(Entity& e, int code, std::size_t slot) {
  Store& s = store();
  Record& r = raw_area(e, code)->records[slot];
  if (r.partner == 0) return;
  for (std::size_t i = 0; i < r.elements.size(); ++i) {
    if (r.elements[i].kind() != Kind::Tag || r.elements[i].as_tag() == NULL_TAG) continue;
    tag_t target = r.elements[i].as_tag();
    std::uint32_t id = new_end(e.tag_, code, slot, i, false);
    set_end(r, id);
    auto it = s.waiting.find(wait_key(target, r.partner, e.tag_, code));
    if (it != s.waiting.end()) {
      std::uint32_t m = it->second.first;
      stop_waiting(m);
      LinkEnd& other = s.ends[m];
      other.mate = id;
      s.ends[id].mate = m;
      bool mine_back = (code & kCodeBackLink) != 0, other_back = (r.partner & kCodeBackLink) != 0;
      if (mine_back == other_back) mine_back = true;
      s.ends[id].back = mine_back;
      other.back = !mine_back;
    } else {
      start_waiting(id, target, r.partner);
    }
  }
}

// Deletes record `record` of the code (1-based), with its link pairs.
void erase_record(Entity& e, int code, int record) {
  CodeRecords* a = area_of(e, code);
  if (a == nullptr || record < 1 || static_cast<std::size_t>(record) > a->records.size()) return;
  tombstone(e, *a, static_cast<std::size_t>(record - 1));
}

void erase_all(Entity& e, int code) {
  CodeRecords* a = area_of(e, code);
  if (a == nullptr) return;
  for (std::size_t i = 0; i < a->records.size(); ++i) tombstone(e, *a, i);
  settle(e);
}

int append_link(Entity& e, int code, int partner, const tag_t* tags, int count) {
  Record r;
  r.elements.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) r.elements.push_back(Element::Tag(tags[i]));
  r.partner = partner;
  CodeRecords& a = make_area(e, code);
  a.records.push_back(std::move(r));
  std::size_t slot = a.records.size() - 1;
  int number = static_cast<int>(a.records.size());
  for (int i = 0; i < count; ++i) link_element(e, code, slot, static_cast<std::size_t>(i), partner, tags[i]);
  return number;
}

// Writes a tag at element `pos` of the record (settled, number `record`): the old
// element's pair goes and, in a partnered record, the new tag gets its pair.
void write_tag(const char* fn, Entity& e, int code, int record, int pos, tag_t tag) {
  Record* r = need_record(fn, e, code, record);
  if (r == nullptr) return;
  release_element(*r, static_cast<std::size_t>(pos - 1));
  // Releasing a self-link may have marked other records of this code dead; they keep
  // their slots until the next settle, so the record stays where it is.
  CodeRecords* a = raw_area(e, code);
  std::size_t slot = static_cast<std::size_t>(r - a->records.data());
  write_element(fn, e, code, record, *r, pos, Element::Tag(tag));
  if (r->elements.size() >= static_cast<std::size_t>(pos) && r->elements[static_cast<std::size_t>(pos - 1)].kind() == Kind::Tag)
    link_element(e, code, slot, static_cast<std::size_t>(pos - 1), r->partner, tag);
}

void repoint(const char* fn, Entity& e, int code, int partner, int record, tag_t tag) {
  Record* r = need_record(fn, e, code, record);
  if (r == nullptr) return;
  if (!r->elements.empty()) read_element(fn, e, code, record, *r, 1, Kind::Tag);  // kind check only
  release_element(*r, 0);
  r = need_record(fn, e, code, record);  // a self-link may have moved it
  if (r == nullptr) return;
  r->partner = partner;
  write_tag(fn, e, code, record, 1, tag);
}

}  // namespace zjhost::rm::detail
