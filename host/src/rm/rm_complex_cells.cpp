// Record manager: complex records whose object view and item view are one set of
// values (the section-line geometry records).
#include <algorithm>
#include <vector>

#include "rm_internal.h"
#include "zjhost/om.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

Orv::OM::AttributeId PBSXL::sxlfltAttId = zjhost::attribute_id("PBSXL", "sxlflt");
Orv::OM::AttributeId PBSXL::sxlintAttId = zjhost::attribute_id("PBSXL", "sxlint");
Orv::OM::AttributeId PBSXL3::sxlfltAttId = zjhost::attribute_id("PBSXL3", "sxlflt");
Orv::OM::AttributeId PBSXL3::sxlintAttId = zjhost::attribute_id("PBSXL3", "sxlint");

// Builds one attribute definition from a class and a member: RPMODS with stitle defines
// RPMODS::stitleAttId under the names "RPMODS" and "stitle".
#define ZJ_PLIST_ATT(cls, member) Orv::OM::AttributeId cls::member##AttId = zjhost::attribute_id(#cls, #member, true)
ZJ_PLIST_ATT(RPMODS, stitle);
ZJ_PLIST_ATT(RPMODS, value);
ZJ_PLIST_ATT(RPMODS, ints);
ZJ_PLIST_ATT(RPFLDS, lin1);
ZJ_PLIST_ATT(RPFLDS, lin2);
ZJ_PLIST_ATT(RPFLDS, atitle);
ZJ_PLIST_ATT(RPFLDS, frmt);
ZJ_PLIST_ATT(RPFLDS, ints);
ZJ_PLIST_ATT(RPMEM, iqty);
ZJ_PLIST_ATT(RPMEM, rqty);
ZJ_PLIST_ATT(RPMEM, rplnk);
ZJ_PLIST_ATT(RPMEM, sqty);
ZJ_PLIST_ATT(RPMEMB, iqty);
ZJ_PLIST_ATT(RPMEMB, rqty);
ZJ_PLIST_ATT(RPMEMB, ival);
ZJ_PLIST_ATT(RPMEMB, sqty);
ZJ_PLIST_ATT(RPMEMB, rplnk);
#undef ZJ_PLIST_ATT

namespace zjhost::rm {
namespace detail {
namespace {

// One section-line layout: its code, class, attribute cells and value counts.
struct CellLayout {
  int code;
  const char* cls;
  // Addresses of the static ids, not copies, so an id that is filled in after this table is built
  // is still seen.
  const Orv::OM::AttributeId* reals;
  const Orv::OM::AttributeId* ints;
  int int_count, real_count;
};
// Items hold the integers first and then the reals, so code 7230178 has 6 + 26 = 32 items. Two
// codes share PBSXL3 but differ in their number of reals, which is why a layout is found by code
// and not by class.
const CellLayout kLayouts[] = {
    {7230178, "PBSXL", &PBSXL::sxlfltAttId, &PBSXL::sxlintAttId, 6, 26},
    {7298402, "PBSXL3", &PBSXL3::sxlfltAttId, &PBSXL3::sxlintAttId, 7, 26},
    {9661314, "PBSXL3", &PBSXL3::sxlfltAttId, &PBSXL3::sxlintAttId, 7, 35},
};

const CellLayout* layout_of(int code) {
  for (const CellLayout& l : kLayouts)
    if (l.code == code) return &l;
  return nullptr;
}

// An id of 0 counts as not resolved and is looked up by class and member name. The result is not
// stored back.
int resolve_attribute(const Orv::OM::AttributeId& a) { return a.id != 0 ? a.id : find_attribute(a.cls, a.member); }

std::unique_ptr<Orv::RM_complex_record> make_record() { return std::make_unique<Orv::RM_complex_record>(); }

// Items -> attribute cells, without undo logging (the record was not changed).
void fill_cells(Orv::RM_complex_record* object, const Record& r) {
  const CellLayout* l = layout_of(object->code_);
  if (l == nullptr) return;
  std::vector<int> ints(static_cast<std::size_t>(l->int_count));
  std::vector<double> reals(static_cast<std::size_t>(l->real_count));
  // With 7 integers and 26 reals, elements 0 to 6 go to the integers, 7 becomes real 0, and any
  // from 33 on are ignored. A short record leaves zeros at the end, so both arrays keep their full
  // length.
  for (std::size_t k = 0; k < r.elements.size(); ++k) {
    if (k < ints.size())
      ints[k] = r.elements[k].as_int();
    else if (k - ints.size() < reals.size())
      reals[k - ints.size()] = r.elements[k].as_real();
  }
  set_object_attribute(object->tag_, resolve_attribute(*l->ints), std::move(ints));
  set_object_attribute(object->tag_, resolve_attribute(*l->reals), std::move(reals));
}

// Attribute cells -> items, after OM_set_ints / OM_set_reals.
void write_items(Orv::OM::Object* object, int attribute) {
  auto* c = dynamic_cast<Orv::RM_complex_record*>(object);
  const CellLayout* l = c == nullptr ? nullptr : layout_of(c->code_);
  Entity* e = l == nullptr ? nullptr : lookup(c->entity_);
  CodeRecords* a = e == nullptr ? nullptr : area_of(*e, c->code_);
  if (a == nullptr) return;
  // The object knows its entity and code but not its record number, so the record is found by the
  // tag it holds. An object no record names is left alone.
  auto slot = std::find_if(a->records.begin(), a->records.end(), [c](const Record& r) { return r.complex == c->tag_; });
  if (slot == a->records.end()) return;
  const int record = static_cast<int>(slot - a->records.begin()) + 1;
  const bool ints = attribute == resolve_attribute(*l->ints);
  // An attribute that is neither of the layout's two arrays has no items to update.
  if (!ints && attribute != resolve_attribute(*l->reals)) return;
  const int count = ints ? l->int_count : l->real_count;
  // Items count from 1: with 6 integers, the integers are items 1 to 6 and the reals start at item
  // 7.
  const int first_item = ints ? 1 : l->int_count + 1;
  std::vector<int> iv(static_cast<std::size_t>(count));
  std::vector<double> rv(static_cast<std::size_t>(count));
  if (ints)
    OM_ask_ints(object, *l->ints, 0, count, iv.data());
  else
    OM_ask_reals(object, *l->reals, 0, count, rv.data());
  // The whole array is written back, not just the values that changed, because the hook is told
  // the attribute but no range.
  for (int k = 0; k < count; ++k) {
    Element v = ints ? Element::Int(iv[static_cast<std::size_t>(k)]) : Element::Real(rv[static_cast<std::size_t>(k)]);
    write_element("OM_set_ints", *e, c->code_, record, *slot, first_item + k, std::move(v));
  }
  // Touched once after the loop, so the entity is marked when all items have their new values.
  touch(*e);
}

// The parts-list records: plain objects of their class.
struct PlistClass {
  int code;
  const char* cls;
};
const PlistClass kPlistClasses[] = {
    {1055654, "RPMODS"}, {1776510, "RPFLDS"}, {135011207, "RPMEM"}, {135095271, "RPMEMB"}};

[[maybe_unused]] const bool kCellsRegistered = [] {
  // These classes get a factory but no view and no write hook, so their objects are created only
  // for access 0 and their attributes are not copied to or from the items here.
  for (const PlistClass& p : kPlistClasses)
    register_complex_factory(p.code, register_host_class(p.cls, "Orv::RM_complex_record"), make_record);
  // Each layout needs all three parts: the factory makes the object, the view copies items to
  // cells, and the hook copies cells back to items. PBSXL3 passes through twice, once per code,
  // with the same functions.
  for (const CellLayout& l : kLayouts) {
    Orv::OM::ClassId cls = register_host_class(l.cls, "Orv::RM_complex_record");
    register_complex_factory(l.code, cls, make_record);
    register_complex_view(l.code, fill_cells);
    set_array_write_hook(cls, write_items);
  }
  return true;
}();

}  // namespace
}  // namespace detail
}  // namespace zjhost::rm
