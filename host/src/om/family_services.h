// What the object manager offers the host's other families beside the public
// services: edits of an object's tag lists that bring the index of referring objects
// up to date themselves, pointers kept outside cells and deletions that reach what a
// family keeps, and the objects of a class without a walk of every object.
#pragma once
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::om {

// Takes every entry naming `tag` out of the tag list of cell `att` of `holder`; false
// when the list holds none (nothing is written then). The holder stays indexed as it
// was, less the tag when no other of its cells names it, and each entry is found from
// the holder's entries kept by tag: the places taken out close up when that list's cell
// is next read or written through the object manager (a service naming it, any
// non-const access to it, an access to all the holder's cells, `object_attributes`);
// writes to the holder's other cells, and writes of entries of the list through the
// services, leave it as it is. So a family taking entries out of a long list one by
// one, whatever it writes to the holder between, pays what each removal takes out, not
// the list. A family that reads the holder's cells through a const access calls
// `settle_cells` first.
bool remove_from_tag_list(Orv::OM::Object* holder, int att, tag_t tag);

// Whether the tag list of cell `att` of `holder` holds `tag`, at the cost of the
// tag's entries (not the list's) while entries are being taken out of it.
bool tag_list_holds(const Orv::OM::Object* holder, int att, tag_t tag);

// Closes up the holder's lists that entries were taken out of (see above).
void settle_cells(const Orv::OM::Object* holder);
// Closes up the holder's list of cell `att` only, for a family about to read that one
// cell through a const access: the holder's other lists stay as they are, so a read of
// one list between removals from another costs the list read, not the other.
void settle_cells(const Orv::OM::Object* holder, int att);

// The holder keeps a pointer to an object outside its attribute cells, at `slot` (a
// member its users write directly: a complex record's link). Deleting the object the
// slot names sets it to null, as for a pointer cell. The slot is read whenever the
// holder is listed as written: when this is called, on any non-const access to its
// cells, and whenever the holder is handed out (`TAG_ask_pointer_of_tag`; a family
// handing it out its own way calls `note_written` on its cells). A write through a
// pointer to the holder kept across a deletion, without handing it out again, is not
// seen. The slot is forgotten when the holder goes.
void keep_pointer_outside_cells(Orv::OM::Object* holder, Orv::OM::Object** slot);

// A pointer a family keeps to an object outside any holder, with the object's tag: it
// names the object while the object lives, and nothing once it is deleted (even when
// a newer object took its place).
template <class T>
struct KeptObject {
  T* object = nullptr;
  tag_t tag = NULL_TAG;
  KeptObject() = default;
  explicit KeptObject(T* kept) : object(kept), tag(kept != nullptr ? kept->GetTag() : NULL_TAG) {}
  T* live() const { return object != nullptr && zjhost::object_of_tag(tag) == object ? object : nullptr; }
};

// Calls `listener` with the tag of every object deleted (`OM_delete_object`,
// `zjhost::destroy_object`), while it still names the object, so that a family takes
// the tag out of what it keeps beside the cells. Registrations last for the process.
void add_deletion_listener(void (*listener)(tag_t deleted));

// The objects of the class or of a class under it, in tag order: the cost is what the
// classes concerned hold, not the number of objects of the session.
std::vector<tag_t> objects_of_class(Orv::OM::ClassId cls);

}  // namespace zjhost::om
