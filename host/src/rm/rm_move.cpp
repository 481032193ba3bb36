// Record moves between entities and the replacement of an object by another, as
// the annotation conversions use them: records go with their links, and links that
// name the replaced entity are re-pointed at its successor.
#include <utility>
#include <vector>

#include "rm_internal.h"
#include "rm_move_hooks.h"
#include "system/named_hooks.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace zjhost::rm::detail {
namespace {

// Whether one of the record's link ends is a back-reference the record manager made.
bool is_back_reference(const Record& r) {
  for (std::uint32_t i = r.ends_; i != 0; i = store().ends[i].next)
    if (store().ends[i].back) return true;
  return false;
}

}  // namespace
}  // namespace zjhost::rm::detail

using namespace zjhost::rm;
using namespace zjhost::rm::detail;

namespace {
zjhost::detail::NamedHooks<void (*)(tag_t, tag_t)>& replace_hooks() {
  static auto* hooks = new zjhost::detail::NamedHooks<void (*)(tag_t, tag_t)>;  // registered at load
  return *hooks;
}
zjhost::detail::NamedHooks<zjhost::rm::detail::MoveHook>& move_hooks() {
  static auto* hooks = new zjhost::detail::NamedHooks<zjhost::rm::detail::MoveHook>;  // registered at load
  return *hooks;
}

// Moves the records of one code: copies first (their links make their own pairs),
// then the originals go from the last down; back-references stay with the links
// they answer.
void move_code(tag_t from, tag_t to, int code) {
  Entity* src = lookup(from);
  if (src == nullptr) return;
  std::vector<Record> copies;
  std::vector<int> moved;
  if (CodeRecords* a = area_of(*src, code)) {
    for (std::size_t i = 0; i < a->records.size(); ++i) {
      Record& r = a->records[i];
      if (is_back_reference(r)) continue;
      Record copy;
      copy.elements = r.elements;
      copy.partner = r.partner;
      // A complex record goes with its record.
      copy.complex = std::exchange(r.complex, NULL_TAG);
      copies.push_back(std::move(copy));
      moved.push_back(static_cast<int>(i + 1));
    }
  }
  for (Record& r : copies) add_record(to, code, std::move(r), true);
  src = lookup(from);
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) erase_record(*src, code, *it);
  settle(*src);
  // Back-references of the code go with the entity: the links they answer are
  // re-pointed at it, which makes their back-references there.
  std::vector<std::uint32_t> sources;
  if (CodeRecords* a = area_of(*src, code))
    for (const Record& r : a->records)
      for (std::uint32_t i = r.ends_; i != 0; i = store().ends[i].next)
        if (store().ends[i].back && store().ends[i].mate != 0) sources.push_back(store().ends[i].mate);
  for (std::uint32_t end : sources) {
    const tag_t owner = store().ends[end].owner;
    Entity* source = lookup(owner);
    if (source == nullptr) continue;
    settle(*source);
    const LinkEnd& e = store().ends[end];
    if (e.owner != owner) continue;
    write_tag("RM_move_records", *source, e.code, static_cast<int>(e.slot) + 1, static_cast<int>(e.elem) + 1, to);
  }
}
}  // namespace

void RM_move_all_records(tag_t from, tag_t to) {
  const char* fn = "RM_move_all_records";
  if (zjhost::enter(fn, from, to)) return;
  Entity* src = need_entity(fn, from);
  Entity* dst = need_entity(fn, to);
  if (src == nullptr || dst == nullptr || src == dst) return;
  settle(*src);
  std::vector<int> codes;
  for (const CodeRecords& a : src->codes_) codes.push_back(a.code);
  for (int code : codes) move_code(from, to, code);
}

void RM_move_records(tag_t from, tag_t to, int code) {
  const char* fn = "RM_move_records";
  if (zjhost::enter(fn, from, to, code)) return;
  Entity* src = need_entity(fn, from);
  Entity* dst = need_entity(fn, to);
  if (src == nullptr || dst == nullptr || src == dst) return;
  settle(*src);
  move_code(from, to, code);
  for (const auto& hook : move_hooks()) hook.second(from, to, code);
}

void OM_replace_object(Orv::OM::Object* old_object, Orv::OM::Object* new_object) {
  const char* fn = "OM_replace_object";
  if (old_object == nullptr || new_object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null object", fn);
    return;
  }
  tag_t old_tag = OM_ask_object_tag(old_object);
  tag_t new_tag = OM_ask_object_tag(new_object);
  if (zjhost::enter(fn, old_tag, new_tag)) return;
  for (const auto& hook : replace_hooks()) hook.second(old_tag, new_tag);
  Entity* old_entity = lookup(old_tag);
  if (old_entity == nullptr) return;
  settle(*old_entity);
  // The forward ends of the links that name the old entity: their back-references
  // are the old entity's own back-reference ends.
  std::vector<std::uint32_t> sources;
  for (const CodeRecords& a : old_entity->codes_)
    for (const Record& r : a.records)
      for (std::uint32_t i = r.ends_; i != 0; i = store().ends[i].next)
        if (store().ends[i].back && store().ends[i].mate != 0) sources.push_back(store().ends[i].mate);
  for (std::uint32_t end : sources) {
    tag_t owner = store().ends[end].owner;
    Entity* source = lookup(owner);
    if (source == nullptr) continue;
    settle(*source);
    const LinkEnd& e = store().ends[end];  // slots are current after the settle
    if (e.owner != owner) continue;
    write_tag(fn, *source, e.code, static_cast<int>(e.slot) + 1, static_cast<int>(e.elem) + 1, new_tag);
  }
}

void zjhost::rm::append_attribute(tag_t entity, const EsAttribute& attribute) {
  Entity* e = lookup(entity);
  if (e == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "append_attribute: %u is no entity", entity);
    return;
  }
  extra(*e).attributes.push_back(attribute);
}

void zjhost::rm::register_replace_hook(const char* owner, void (*hook)(tag_t from, tag_t to)) {
  replace_hooks().add(owner, hook);
}

void zjhost::rm::detail::register_move_hook(const char* owner, MoveHook hook) { move_hooks().add(owner, hook); }
