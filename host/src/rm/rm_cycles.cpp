// Record manager: cycles over the entities of a type (cursors, tag-based cycles and
// the services that run them) on the part's per-type index.
#include <vector>

#include "system/hand_out.h"
#include "rm_internal.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace zjhost::rm::detail {

// Next entity of a type after the entity with creation number `seq` (0: the first).
Entity* next_after(tag_t rm_part, int type, unsigned long long seq) {
  PartData* p = part_data(rm_part);
  if (p == nullptr) return nullptr;
  // The type indexes an array of 256 lists without a check here, so callers must have validated it
  // first, as cursor_step and es_cycle do.
  const TypeList& l = p->types[static_cast<std::size_t>(type)];
  // Sequence number 0 stands for "before everything", so the search is skipped and the first live
  // entity is returned.
  if (seq == 0) return next_from(l, 0);
  // Linear search backwards over null slots would be costly; the slots are in
  // creation order, so find the spot by the live entries around it.
  std::size_t lo = 0, hi = l.slots.size();
  // Binary search for the first slot whose live entity has a number above `seq`. Slots below `lo`
  // are null or hold numbers up to `seq`. With numbers 4, null, 9, 12 and seq 9: mid is 2, 9 is
  // not above 9, so lo becomes 3; then mid is 3, 12 is above 9, so hi becomes 3 and the search
  // ends at the slot of 12.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    std::size_t m = mid;
    while (m < hi && l.slots[m] == nullptr) ++m;
    // From mid to hi there are only null slots, which tell nothing about the order, so the search
    // goes on in the lower half. Should the answer lie at or beyond the old hi, next_from still
    // reaches it by passing over the nulls.
    if (m == hi) {
      hi = mid;
    } else if (l.slots[m]->seq_ <= seq) {
      // Continues after m rather than mid, because the slots between them are null and need no
      // second look.
      lo = m + 1;
    } else {
      hi = mid;
    }
  }
  return next_from(l, lo);
}

// Moves the cursor one entity on. State 0 means not yet started, 1 means standing on an entity and
// 2 means finished.
Entity* cursor_step(RM_type_cursor_t& c) {
  // A finished cursor stays finished, even if entities of the type are added later; only
  // start_cursor makes it usable again.
  if (c.state == 2) return nullptr;
  PartData* p = part_data(c.rm_part);
  if (p == nullptr || c.type < 1 || c.type > 255) {
    c.state = 2;
    return nullptr;
  }
  const TypeList& l = p->types[static_cast<std::size_t>(c.type)];
  Entity* e;
  if (c.state == 0) {
    e = next_from(l, 0);
  } else if (c.epoch == l.epoch && c.slot < l.slots.size()) {
    // The remembered slot can be used directly only while the epoch is unchanged, since compacting
    // gives entities other slots.
    e = next_from(l, c.slot + 1);
  } else {
    // The slot is out of date here, but the sequence number still marks the place in creation
    // order, so the position is searched again from it.
    e = next_after(c.rm_part, c.type, c.seq);
  }
  if (e == nullptr) {
    c.state = 2;
    return nullptr;
  }
  c.state = 1;
  // Sequence number, slot and epoch are saved together: the slot means nothing without the epoch
  // it was read under, and the number is the fallback.
  c.seq = e->seq_;
  c.slot = e->slot_;
  c.epoch = l.epoch;
  return e;
}

tag_t start_cursor(tag_t part_or_rm, int type, RM_type_cursor_t* cursor, const char* fn) {
  if (cursor == nullptr) {
    misuse(kStrictBadArgument, "%s: null cursor", fn);
    return NULL_TAG;
  }
  *cursor = RM_type_cursor_t{};
  // Finished until the arguments have passed, so that a cursor from a failed start yields nothing
  // when it is stepped.
  cursor->state = 2;
  tag_t rm_part = rm_part_of(part_or_rm);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "%s: tag %u is no part", fn, part_or_rm);
    return NULL_TAG;
  }
  if (!valid_type(fn, type)) return NULL_TAG;
  cursor->rm_part = rm_part;
  cursor->type = type;
  cursor->state = 0;
  // The first step is taken here, so the caller gets the first entity from the start call and the
  // second from the next step.
  Entity* e = cursor_step(*cursor);
  return e == nullptr ? NULL_TAG : e->tag_;
}

// Next entity after `tag` (0 starts in the work part) for the tag-based cycles.
Entity* next_by_tag(const char* fn, int type, tag_t tag) {
  if (tag == NULL_TAG) {
    tag_t rm_part = rm_part_of(work_part());
    if (rm_part == NULL_TAG) {
      misuse(kStrictUnknownTag, "%s: no work part", fn);
      return nullptr;
    }
    return next_after(rm_part, type, 0);
  }
  // A live entity knows its part and slot, so the next one is found without a search. Its own part
  // is used, which need not be the work part.
  if (Entity* e = lookup(tag)) {
    if (e->type_ != type) {
      misuse(kStrictBadArgument, "%s: entity %u is of type %d, not %d", fn, tag, e->type_, type);
      return nullptr;
    }
    PartData* p = part_data(e->rm_part_);
    if (p == nullptr) return nullptr;
    return next_from(p->types[static_cast<std::size_t>(type)], e->slot_ + 1);
  }
  // A deleted entity has left its part, type and sequence number in the gone table. The misuse is
  // reported, and if that returns, the cycle goes on with the next younger entity of the same
  // type.
  if (const Gone* g = store().gone.find(tag)) {
    misuse(kStrictDeletedCursor, "%s: cycle continued from entity %u, deleted meanwhile", fn, tag);
    if (g->type != type) return nullptr;
    return next_after(g->rm_part, type, g->seq);
  }
  misuse(kStrictUnknownTag, "%s: tag %u is no entity", fn, tag);
  return nullptr;
}

}  // namespace zjhost::rm::detail

using namespace zjhost::rm;          // NOLINT
using namespace zjhost::rm::detail;  // NOLINT
using zjhost::misuse;

namespace {
tag_t es_next(const char* fn, const int* type, tag_t* tag) {
  // The tag is both input and output: the entity to continue from goes in, the next one comes out.
  // Callers must stop at NULL_TAG, because passing it back starts the cycle again from the first
  // entity.
  if (!need_args(fn, {type, tag})) return NULL_TAG;
  if (!valid_type(fn, *type)) {
    *tag = NULL_TAG;
    return NULL_TAG;
  }
  Entity* e = next_by_tag(fn, *type, *tag);
  *tag = e == nullptr ? NULL_TAG : e->tag_;
  return *tag;
}
}  // namespace

namespace {
// The next entity of the type (and subtype, unless -1) of a part after *tag.
tag_t es_cycle(const char* fn, tag_t part, int type, int subtype, tag_t* tag) {
  if (tag == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null cursor", fn);
    return NULL_TAG;
  }
  if (!valid_type(fn, type)) return *tag = NULL_TAG;
  Entity* e = nullptr;
  // The part matters only for the first step; later steps take it from the entity in *tag.
  if (*tag == NULL_TAG) {
    tag_t rm_part = zjhost::rm_part_of(part);
    if (rm_part == NULL_TAG) {
      zjhost::misuse(zjhost::kStrictUnknownTag, "%s: tag %u is no part", fn, part);
      return NULL_TAG;
    }
    e = next_after(rm_part, type, 0);
  } else {
    e = next_by_tag(fn, type, *tag);
  }
  while (e != nullptr && subtype >= 0 && e->subtype_ != subtype) e = next_by_tag(fn, type, e->tag_);
  return *tag = e == nullptr ? NULL_TAG : e->tag_;
}
}  // namespace

tag_t ES_cycle_entities_by_type(tag_t part, int type, tag_t* tag) {
  if (auto st = zjhost::enter("ES_cycle_entities_by_type", part, type, tag)) return NULL_TAG;
  return es_cycle("ES_cycle_entities_by_type", part, type, -1, tag);
}

tag_t ES_cycle_entities_by_subtype(tag_t part, int type, int subtype, tag_t* tag) {
  if (auto st = zjhost::enter("ES_cycle_entities_by_subtype", part, type, subtype, tag)) return NULL_TAG;
  // A negative subtype would switch off the filter in es_cycle, so it is turned into 0 and the
  // call still filters by subtype.
  return es_cycle("ES_cycle_entities_by_subtype", part, type, subtype < 0 ? 0 : subtype, tag);
}

tag_t es0064(const int* type, tag_t* tag) {
  if (auto st = zjhost::enter("es0064", type, tag)) return NULL_TAG;
  return es_next("es0064", type, tag);
}

tag_t es0079(const int* type, tag_t* tag) {
  if (auto st = zjhost::enter("es0079", type, tag)) return NULL_TAG;
  return es_next("es0079", type, tag);
}

void rm610(const int* type, tag_t* tag, int* state) {
  if (auto st = zjhost::enter("rm610", type, static_cast<const void*>(tag), static_cast<const void*>(state))) return;
  if (!need_args("rm610", {type, tag, state})) return;
  *tag = NULL_TAG;
  *state = 0;
  es_next("rm610", type, tag);
  // When no entity was found, the state stays at the 0 set above. The sleeping flag is kept apart
  // from state_ and is added as a bit.
  if (const Entity* e = lookup(*tag)) *state = e->state_ | (e->sleeping_ ? RM_STATE_SLEEPING : 0);
}

void rm611(tag_t* tag, int* state) {
  if (auto st = zjhost::enter("rm611", tag, static_cast<const void*>(state))) return;
  if (!need_args("rm611", {tag, state})) return;
  *state = 0;
  // The caller gives no type, so it is read from the entity, or from the gone table when the
  // entity was deleted. Type 0 means that neither knows the tag.
  int type = 0;
  if (const Entity* e = lookup(*tag)) {
    type = e->type_;
  } else {
    if (const Gone* g = store().gone.find(*tag)) type = g->type;
  }
  if (type == 0) {
    misuse(zjhost::kStrictUnknownTag, "rm611: tag %u is no entity", *tag);
    *tag = NULL_TAG;
    return;
  }
  es_next("rm611", &type, tag);
  if (const Entity* e = lookup(*tag)) *state = e->state_ | (e->sleeping_ ? RM_STATE_SLEEPING : 0);
}

logical RM_cycle_entities_by_type(tag_t rm_part, int type, tag_t* tag, RM_type_cursor_t* cursor) {
  if (auto st = zjhost::enter("RM_cycle_entities_by_type", rm_part, type, static_cast<const void*>(tag),
                              static_cast<const void*>(cursor)))
    return false;
  // Only the tag pointer is checked here, as start_cursor reports a null cursor itself.
  if (!need_args("RM_cycle_entities_by_type", {tag})) return false;
  *tag = start_cursor(rm_part, type, cursor, "RM_cycle_entities_by_type");
  return *tag != NULL_TAG;
}

logical RM_next_entity_of_type(RM_type_cursor_t* cursor, tag_t* tag) {
  if (auto st = zjhost::enter("RM_next_entity_of_type", static_cast<const void*>(cursor),
                              static_cast<const void*>(tag)))
    return false;
  if (!need_args("RM_next_entity_of_type", {cursor, tag})) return false;
  Entity* e = cursor_step(*cursor);
  *tag = e == nullptr ? NULL_TAG : e->tag_;
  return *tag != NULL_TAG;
}

tag_t RM_start_type_cycle_in_part(tag_t part, int type, RM_type_cursor_t* cursor) {
  if (auto st = zjhost::enter("RM_start_type_cycle_in_part", part, type, static_cast<const void*>(cursor)))
    return NULL_TAG;
  return start_cursor(part, type, cursor, "RM_start_type_cycle_in_part");
}

tag_t RM_next_entity_by_type(RM_type_cursor_t* cursor) {
  if (auto st = zjhost::enter("RM_next_entity_by_type", static_cast<const void*>(cursor))) return NULL_TAG;
  if (!need_args("RM_next_entity_by_type", {cursor})) return NULL_TAG;
  Entity* e = cursor_step(*cursor);
  return e == nullptr ? NULL_TAG : e->tag_;
}

void RM_ask_all_entities_by_type(tag_t rm_part, int type, int* count, tag_t** entities) {
  if (auto st = zjhost::enter("RM_ask_all_entities_by_type", rm_part, type, static_cast<const void*>(count),
                              static_cast<const void*>(entities)))
    return;
  if (!need_args("RM_ask_all_entities_by_type", {count, entities})) return;
  *count = 0;
  *entities = nullptr;
  tag_t part = zjhost::rm_part_of(rm_part);
  // Count and array were cleared before these checks, so a refused call leaves an empty result,
  // not old values.
  if (part == NULL_TAG) {
    misuse(zjhost::kStrictUnknownTag, "RM_ask_all_entities_by_type: tag %u is no part", rm_part);
    return;
  }
  if (!valid_type("RM_ask_all_entities_by_type", type)) return;
  std::vector<tag_t> all = entities_of_type(part, type);
  zjhost::detail::hand_out(all, count, entities);
}

// Walks the entities type by type: the rest of the type of *previous first, then each higher type
// up to 255 from its first entity.
void rm600(const tag_t* previous, tag_t* next) {
  if (auto st = zjhost::enter("rm600", previous)) return;
  if (!need_args("rm600", {previous, next})) return;
  int type = 1;
  Entity* e = nullptr;
  if (*previous != NULL_TAG) {
    const Entity* p = lookup(*previous);
    // A deleted entity is refused here before next_by_tag could continue from its gone entry.
    if (p == nullptr) {
      zjhost::misuse(zjhost::kStrictUnknownTag, "rm600: entity %u is gone or unknown", *previous);
      *next = NULL_TAG;
      return;
    }
    type = p->type_;
    e = next_by_tag("rm600", type, *previous);
  } else {
    e = next_by_tag("rm600", type, NULL_TAG);
  }
  while (e == nullptr && ++type <= 255) e = next_by_tag("rm600", type, NULL_TAG);
  *next = e == nullptr ? NULL_TAG : e->tag_;
}
