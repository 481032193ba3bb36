// What the object manager's sources share: objects by tag, attribute cells by id and
// the hooks and kinds the families declare for attributes.
#pragma once
#include <cstddef>
#include <unordered_map>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::om::detail {

// The object of the tag, null when it names none.
Orv::OM::Object* lookup(tag_t tag);
// The object's tag, NULL_TAG for no object.
tag_t tag_of(const Orv::OM::Object* object);
// How many tags were given since the last reset (a tag below it that names no object
// named one that was deleted).
std::size_t tags_given();
// The attribute of a cell id, or of its class and member (registered when new); null,
// a misuse, when the cell gives neither.
const zjhost::AttributeInfo* resolve(const Orv::OM::AttributeId& att);
// False, a misuse, when the object is null. The object's lists that entries were taken
// out of stay as they are (a service reading a cell settles it through check_cell).
bool check_object(const char* fn, const Orv::OM::Object* object);
// The attribute of the cell a service reads or writes: null, a misuse, when the object
// is null or the cell does not resolve; else, when `settle`, the cell's list closes up
// over the entries taken out of it (the object's other lists wait until they are read
// or written).
const zjhost::AttributeInfo* check_cell(const char* fn, const Orv::OM::Object* object, const Orv::OM::AttributeId& att,
                                        bool settle = true);

// Hooks of array writes by class and of integer writes by attribute, and the kinds of
// arrays by attribute (families register them once; they outlive resets).
std::unordered_map<Orv::OM::ClassId, zjhost::ArrayWriteHook>& array_write_hooks();
std::unordered_map<int, zjhost::IntWriteHook>& int_write_hooks();
std::unordered_map<int, zjhost::ArrayKind>& array_kinds();

}  // namespace zjhost::om::detail
