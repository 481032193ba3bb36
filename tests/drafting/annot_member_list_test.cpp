// Member lists of annotation containers swapped for another class, and the callout
// step of parts before V18.
#include <gtest/gtest.h>

#include <vector>

#include "drafting/ann_convert.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Looks the object up anew at each call, so a tag whose object was deleted gives nullptr and not a
// stale pointer.
Orv::OM::Object* object(tag_t t) { return zjhost::object_of_tag(t); }

// A callout (or container) entity with a member list of `cls` holding the members.
tag_t make_container(PartBuilder& b, Orv::OM::ClassId container_cls, Orv::OM::ClassId list_cls,
                     std::vector<tag_t> members) {
  b.entity(154);
  tag_t c = b.build();
  c = b.last();
  RM_change_entity_class(c, container_cls, -1, nullptr);
  // A list class of 0 gives a container without any list, for the test that expects it to stay
  // that way.
  if (list_cls == 0) return c;
  Orv::OM::Object* list = OM_create_object(list_cls);
  // An empty vector has no elements to point to, so the write is left out and the list keeps no
  // members.
  if (!members.empty())
    OM_set_tags(list, ANNOT_base_member_list::membersAttId, 0, static_cast<int>(members.size()), members.data());
  OM_function_t fn;
  // Two arbitrary but distinct words, so that a lost or swapped method is noticed when the new
  // list is read back.
  fn.words[0] = 0x1234;
  fn.words[1] = 0x5678;
  OM_set_function(list, ANNOT_member_list::m_ask_member_methodsAttId, &fn);
  OM_set_pointer(object(c), ANNOT_container::listAttId, list);
  return c;
}

// Asks for the length first to size the result, and skips the read for an empty list.
std::vector<tag_t> members_of(Orv::OM::Object* list) {
  int n = OM_ask_array_length(list, ANNOT_base_member_list::membersAttId);
  std::vector<tag_t> m(static_cast<std::size_t>(n));
  if (n > 0) OM_ask_tags(list, ANNOT_base_member_list::membersAttId, 0, n, m.data());
  return m;
}

TEST(AnnotMemberList, CalloutsGetTheCalloutListClassWithMembersAndMethods) {
  PartBuilder b;
  b.workPart().version(37);
  b.entity(3).as("m1").entity(3).as("m2").entity(3).as("m3");
  b.build();
  // The order differs from that of creation, so the comparison also fails if the members are
  // copied but reordered.
  std::vector<tag_t> members{b.tag("m3"), b.tag("m1"), b.tag("m2")};
  tag_t old_style = make_container(b, CALLOUT_c, ANNOT_base_member_list_c, members);
  // The tag is kept and not the pointer, because the conversion deletes this list and a pointer to
  // it could not be used afterwards.
  tag_t old_list = OM_ask_object_tag(ANNOT_container_ask_member_list(object(old_style)));
  tag_t current = make_container(b, CALLOUT_c, CALLOUT_member_list_c, {b.tag("m1")});
  Orv::OM::Object* current_list = ANNOT_container_ask_member_list(object(current));
  tag_t empty = make_container(b, CALLOUT_c, ANNOT_base_member_list_c, {});

  callout_convert_part(37);

  Orv::OM::Object* list = ANNOT_container_ask_member_list(object(old_style));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(OM_ask_object_class(list), CALLOUT_member_list_c);
  EXPECT_EQ(members_of(list), members);
  OM_function_t fn;
  OM_ask_function(list, ANNOT_member_list::m_ask_member_methodsAttId, &fn);
  EXPECT_EQ(fn.words[0], 0x1234u);
  EXPECT_EQ(fn.words[1], 0x5678u);
  EXPECT_EQ(object(old_list), nullptr);  // the old list is gone
  // A list that already has the right class must be the very same object afterwards, not an equal
  // copy.
  EXPECT_EQ(ANNOT_container_ask_member_list(object(current)), current_list);
  EXPECT_EQ(OM_ask_object_class(ANNOT_container_ask_member_list(object(empty))), CALLOUT_member_list_c);
  EXPECT_FALSE(zjhost::part_transient(b.part()));
}

TEST(AnnotMemberList, LaterVersionsAndContainersWithoutListAreLeftAlone) {
  PartBuilder b;
  b.workPart().version(38);
  b.build();
  tag_t callout = make_container(b, CALLOUT_c, ANNOT_base_member_list_c, {});
  Orv::OM::Object* list = ANNOT_container_ask_member_list(object(callout));
  // Version 38 is the first value tested that converts nothing; with 37 the same kind of callout
  // gets a new list.
  callout_convert_part(38);
  EXPECT_EQ(ANNOT_container_ask_member_list(object(callout)), list);

  tag_t bare = make_container(b, ANNOT_container_c, 0, {});
  // Called directly, as this container is not a callout. Without a list there is nothing to swap,
  // and no empty one may be created.
  annot_change_member_list_class(object(bare), CALLOUT_member_list_c);
  EXPECT_EQ(ANNOT_container_ask_member_list(object(bare)), nullptr);
}

TEST(AnnotMemberList, AFailedCreationKeepsTheOldListAndItsMembers) {
  PartBuilder b;
  b.workPart().version(37);
  b.entity(3).as("m1");
  b.build();
  tag_t container = make_container(b, ANNOT_container_c, ANNOT_base_member_list_c, {b.tag("m1")});
  Orv::OM::Object* list = ANNOT_container_ask_member_list(object(container));
  // Armed only after the container is built, so that the failure hits the swap and not the setup.
  zjhost::faults().fail_allocation(1);
  EXPECT_THROW(annot_change_member_list_class(object(container), CALLOUT_member_list_c), Orv::Error::Exception);
  // This fixes the order of the swap: the new list has to exist before the old one is detached or
  // emptied, or a failure would lose the members.
  EXPECT_EQ(ANNOT_container_ask_member_list(object(container)), list);
  EXPECT_EQ(members_of(list), std::vector<tag_t>{b.tag("m1")});
}

TEST(AnnotMemberList, ChecksOfTheListClassAtCheckingLevels) {
  PartBuilder b;
  b.workPart().version(37);
  b.build();
  tag_t container = make_container(b, ANNOT_container_c, ANNOT_base_member_list_c, {});
  // The class check is expected to throw at level 1. The level is global, so it is set back to 0
  // right after the call to keep it from reaching later tests.
  MACH__checking_level = 1;
  // The condition wants a true subclass, so ANNOT_member_list_c itself is refused although it is a
  // member list class.
  EXPECT_THROW(annot_change_member_list_class(object(container), ANNOT_member_list_c), Orv::Error::Exception);
  MACH__checking_level = 0;
  EXPECT_EQ(zjhost::assertions().size(), 1u);
  EXPECT_EQ(zjhost::assertions()[0].text,
            "list_class != ANNOT_member_list_c && OM_is_subclass( list_class, ANNOT_member_list_c )");
}

}  // namespace
