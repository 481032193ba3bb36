// Routing library of the host stand-in: the OXU conversion mode, the recorded
// routing fixes, part types and the formboard interface.
#include "zjhost/routing.h"

#include <memory>
#include <new>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

bool& oxu_mode() {
  // One flag for the whole process, off at the start and switched off again by the reset hook
  // below.
  static bool on = false;
  return on;
}

[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("routing", [] { oxu_mode() = false; }), true);

}  // namespace

void SetOXUPartConversion(bool on) {
  if (zjhost::enter_j("SetOXUPartConversion", on)) return;
  oxu_mode() = on;
}

// The result of enter is ignored here, so the current mode is returned whatever enter says; the
// setter, in contrast, leaves the mode alone when enter_j returns true.
bool IsOXUPartConversion() {
  zjhost::enter("IsOXUPartConversion");
  return oxu_mode();
}

void ROUTE_fixup_ostock_timestamps(tag_t rm_part) { zjhost::enter_j("ROUTE_fixup_ostock_timestamps", rm_part); }

void ROUTE_dcm3_fix_pr_1718827(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_dcm3_fix_pr_1718827", version, rm_part);
}

void ROUTE_dcm3_fixup_bond_and_fix_proto_geometry() {
  zjhost::enter_j("ROUTE_dcm3_fixup_bond_and_fix_proto_geometry");
}

void ROUTE_dcm3_fixup_BIP_bonds(tag_t rm_part) { zjhost::enter_j("ROUTE_dcm3_fixup_BIP_bonds", rm_part); }

namespace Orv {

// Statics of one file are set up from top to bottom, so the class is registered before the
// attribute ids below are asked for under its name.
OM::ClassId ROUTE_part_typeClassId = zjhost::register_host_class("Orv::ROUTE_part_type", "Orv::RM_entity");
OM::AttributeId ROUTE_part_type::formboardPartAttId =
    zjhost::attribute_id("Orv::ROUTE_part_type", "formboardPart", true);
OM::AttributeId ROUTE_part_type::downDirectionAttId =
    zjhost::attribute_id("Orv::ROUTE_part_type", "downDirection", true);

namespace {
// Builds the object in memory supplied by the caller, which therefore owns the storage; null
// memory gives null.
OM::Object* create_part_type(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) ROUTE_part_type;
}
[[maybe_unused]] const bool kPartTypeRegistered =
    (zjhost::set_host_class_constructor(ROUTE_part_typeClassId, &create_part_type, sizeof(ROUTE_part_type)), true);
}  // namespace

// Drops the record manager's data for this tag, so no entity stays behind once its object is gone.
ROUTE_part_type::~ROUTE_part_type() { zjhost::rm::forget_entity(GetTag()); }

// The attribute is read even when enter returns true, whereas GetDownDirection then answers
// NULL_TAG.
tag_t ROUTE_part_type::GetFormboardPart() const {
  zjhost::enter("Orv::ROUTE_part_type::GetFormboardPart", GetTag());
  return OM_ask_tag(this, formboardPartAttId);
}

tag_t ROUTE_part_type::GetDownDirection() const {
  if (zjhost::enter("Orv::ROUTE_part_type::GetDownDirection", GetTag())) return NULL_TAG;
  return OM_ask_tag(this, downDirectionAttId);
}

void ROUTE_part_type::UpdateQJ6() { zjhost::enter_j("Orv::ROUTE_part_type::UpdateQJ6", GetTag()); }

namespace Routing {
void ReplaceSegmentStubs(int version, tag_t rm_part) {
  zjhost::enter_j("Orv::Routing::ReplaceSegmentStubs", version, rm_part);
}
}  // namespace Routing

namespace Formboard {
// The same static object is returned on each call, so callers must not delete it.
FormboardAPI* FormboardAPI::GetInterface() {
  static FormboardAPI api;
  zjhost::enter_j("Orv::Formboard::FormboardAPI::GetInterface");
  return &api;
}
void FormboardAPI::ConvertPart(tag_t rm_part, int version) {
  zjhost::enter_j("Orv::Formboard::FormboardAPI::ConvertPart", rm_part, version);
}
}  // namespace Formboard

}  // namespace Orv

// Returns the first entity of the part type whose object really is a ROUTE_part_type, or null when
// there is none. The load flag is only passed to enter and does not change the search.
Orv::ROUTE_part_type* ROUTE_ask_route_part(tag_t part, bool load) {
  if (zjhost::enter("ROUTE_ask_route_part", part, load)) return nullptr;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ROUTE_ask_route_part: tag %u is no part", part);
    return nullptr;
  }
  // The cursor carries the position from the start call to each next call, so both must use the
  // same one. An entity without an object, or with one of another class, fails the cast and is
  // passed over.
  RM_type_cursor_t cursor;
  for (tag_t t = RM_start_type_cycle_in_part(rm_part, RM_TYPE_ROUTE_PART_TYPE, &cursor); t != NULL_TAG;
       t = RM_next_entity_by_type(&cursor))
    if (auto* type = dynamic_cast<Orv::ROUTE_part_type*>(zjhost::object_of_tag(t))) return type;
  return nullptr;
}

namespace zjhost::routing {

// The object must be adopted first, since attach_entity needs the tag that adoption gives. Without
// a formboard part the attribute is left unset.
tag_t create_part_type(tag_t part_or_rm_part, tag_t formboard_part) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_part_type: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  auto owned = std::make_unique<Orv::ROUTE_part_type>();
  // The raw pointer is taken before ownership moves away and is used only after adoption has given
  // a tag.
  Orv::ROUTE_part_type* type = owned.get();
  tag_t tag = adopt_object(std::move(owned), Orv::ROUTE_part_typeClassId);
  if (tag == NULL_TAG) return NULL_TAG;
  rm::attach_entity(tag, rm_part, RM_TYPE_ROUTE_PART_TYPE, 0);
  if (formboard_part != NULL_TAG) OM_set_tag(type, Orv::ROUTE_part_type::formboardPartAttId, formboard_part);
  return tag;
}

}  // namespace zjhost::routing
