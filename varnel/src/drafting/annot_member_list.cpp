// Member lists of annotation containers: a container's list is swapped for one of
// another class without losing its members or member methods; callouts of parts
// before V18 get the callout member-list class.
#include <vector>

#include "drafting/ann_convert.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Moves the member tags and the member-methods function of an annotation container into a new list
// object, and does so for the callouts of a part. Control narrows from part to callout to
// container: callout_convert_part applies a version limit to the work part,
// callout_convert_member_lists walks its callouts, and annot_change_member_list_class does the
// exchange. The container is pointed at the new list before the old one is deleted, so it is not
// left holding a deleted object.
constexpr const char* kSourceFile = "varnel/no/ind/annot_member_list";
constexpr int kCalloutType = 154;

}  // namespace

void annot_change_member_list_class(Orv::OM::Object* container, int list_class) {
  if (MACH__checking_level > 0 &&
      !(list_class != ANNOT_member_list_c && OM_is_subclass(list_class, ANNOT_member_list_c)))
    ERROR_assertion_failed(kSourceFile, __LINE__,
                           "list_class != ANNOT_member_list_c && OM_is_subclass( list_class, ANNOT_member_list_c )");
  Orv::OM::Object* old_list = ANNOT_container_ask_member_list(container);
  if (old_list == nullptr) return;
  if (MACH__checking_level > 0 && !OM_is_subclass(OM_ask_object_class(old_list), ANNOT_member_list_c))
    ERROR_assertion_failed(kSourceFile, __LINE__, "OM_is_subclass( OM_ask_object_class( list ), ANNOT_member_list_c )");
  // A list already of the wanted class is kept, so converting the same container twice changes
  // nothing the second time.
  if (OM_ask_object_class(old_list) == list_class) return;

  int count = OM_ask_array_length(old_list, ANNOT_base_member_list::membersAttId);
  std::vector<tag_t> members(static_cast<std::size_t>(count));
  if (count > 0) OM_ask_tags(old_list, ANNOT_base_member_list::membersAttId, 0, count, members.data());
  OM_function_t methods;
  OM_ask_function(old_list, ANNOT_member_list::m_ask_member_methodsAttId, &methods);

  // The new list is made and filled before the old one is emptied, so a failure on
  // the way leaves the container with its members.
  Orv::OM::Object* new_list = OM_create_object(list_class);
  if (new_list == nullptr) varnel::no_storage(kSourceFile, __LINE__, "a member list");
  if (count > 0) OM_set_tags(new_list, ANNOT_base_member_list::membersAttId, 0, count, members.data());
  OM_set_function(new_list, ANNOT_member_list::m_ask_member_methodsAttId, &methods);
  OM_set_pointer(container, ANNOT_container::listAttId, new_list);

  // By now both lists name the same members, so the old one gives up its tags and its function
  // before it is deleted.
  OM_set_array_length(old_list, ANNOT_base_member_list::membersAttId, 0, nullptr, nullptr);
  const OM_function_t empty{};
  OM_set_function(old_list, ANNOT_member_list::m_ask_member_methodsAttId, &empty);
  OM_delete_object(old_list);
}

void callout_convert_member_lists(tag_t part) {
  // NULL_TAG both starts and ends the cycle. The current callout is handed back as the cursor,
  // which works because a conversion replaces the list object and not the callout.
  for (tag_t callout = NULL_TAG; (callout = ES_cycle_entities_by_type(part, kCalloutType, callout)) != NULL_TAG;) {
    if (MACH__checking_level > 0) OM_check_tag_class(kSourceFile, __LINE__, callout, CALLOUT_c);
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(callout);
    Orv::OM::Object* list = object == nullptr ? nullptr : ANNOT_container_ask_member_list(object);
    if (list == nullptr) {
      if (MACH__checking_level > 0) ERROR_assertion_failed(kSourceFile, __LINE__, "list != NULL");
      continue;
    }
    if (OM_ask_object_class(list) != CALLOUT_member_list_c) annot_change_member_list_class(object, CALLOUT_member_list_c);
  }
}

void callout_convert_part(int version) {
  tag_t part = CONTEXT_ask_work_part();
  varnel::TransientModBracket mark(part);
  try {
    // The limit is inclusive: a part of version 37 is converted, one of version 38 is left alone.
    if (version <= 37) callout_convert_member_lists(part);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
