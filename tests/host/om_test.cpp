// Object manager of the host stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

// The checking build: AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define OM_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OM_TEST_SANITIZED 1
#endif
#endif

namespace {

using Orv::OM::Object;

// A plug-in style class: built by its creation callback in the memory the object
// manager hands it, with one member of its own.
class Widget : public Orv::OM::TaggedObject {
 public:
  Widget(int value, void* data) { CustomConstructObjectFunction(this, value, data); }
  static Object* Create(void* memory, int value, void* data) {
    return memory == nullptr ? nullptr : new (memory) Widget(value, data);
  }
  static std::uint64_t Size(void*) { return 32 + sizeof(std::string); }
  std::string payload = "made by its callback";
};

int WidgetClassId = 0;
int GadgetClassId = 0;

// Registered as a plug-in registers its classes: from a static initialiser, in the
// class's own storage.
Orv::OM::ClassRegistrant* const kWidgetRegistrant = new Orv::OM::ClassRegistrant(
    "Test::Widget", 0, nullptr, &WidgetClassId, 0x80000000u, 0x1000u, 0u, nullptr, "Orv::OM::TaggedObject",
    "Test::Group", 0, nullptr, 0, &Widget::Create, &Widget::Size, nullptr, nullptr);
Orv::OM::ClassRegistrant* const kGadgetRegistrant = new Orv::OM::ClassRegistrant(
    "Test::Gadget", 0, nullptr, &GadgetClassId, 0u, 0u, 0u, nullptr, "Test::Widget", "Test::Group", 0,
    nullptr, 0, &Widget::Create, &Widget::Size, nullptr, nullptr);

const Orv::OM::AttributeId kCount = zjhost::attribute_id("Test::Widget", "count");
const Orv::OM::AttributeId kLength = zjhost::attribute_id("Test::Widget", "length");
const Orv::OM::AttributeId kLink = zjhost::attribute_id("Test::Widget", "link");
const Orv::OM::AttributeId kOwner = zjhost::attribute_id("Test::Widget", "owner");
const Orv::OM::AttributeId kInts = zjhost::attribute_id("Test::Widget", "ints");
const Orv::OM::AttributeId kReals = zjhost::attribute_id("Test::Widget", "reals");
const Orv::OM::AttributeId kNote = zjhost::attribute_id("Test::Widget", "note", /*optional=*/true);

int StrictCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const Orv::Error::Exception& e) {
    return e.askCode();
  }
  return 0;
}

TEST(OmClasses, RegistrantWritesIdKeepsArgumentsAndSurvivesReset) {
  ASSERT_NE(kWidgetRegistrant, nullptr);
  ASSERT_NE(WidgetClassId, 0);
  EXPECT_EQ(kWidgetRegistrant->id(), WidgetClassId);
  zjhost::reset_all();
  const zjhost::ClassInfo* info = zjhost::class_info("Test::Widget");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->id, WidgetClassId);
  EXPECT_EQ(info->parent, "Orv::OM::TaggedObject");
  EXPECT_EQ(info->group, "Test::Group");
  EXPECT_EQ(info->flags[0], 0x80000000u);
  EXPECT_EQ(info->flags[1], 0x1000u);
  EXPECT_TRUE(info->from_registrant);
  EXPECT_EQ(zjhost::class_id("Orv::OM::TaggedObject"), zjhost::class_info("Orv::OM::TaggedObject")->id);

  // A second registration of the name keeps the id and journals its arguments.
  int cell = 0;
  Orv::OM::ClassRegistrant again("Test::Widget", 0, nullptr, &cell, 1u, 2u, 3u, nullptr, "Orv::OM::TaggedObject",
                                 "Test::Group", 0, nullptr, 0, &Widget::Create, &Widget::Size, nullptr, nullptr);
  EXPECT_EQ(cell, WidgetClassId);
  auto calls = zjhost::journal().calls_of("Orv::OM::ClassRegistrant");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], "\"Test::Widget\"");
  EXPECT_EQ(calls[0].args[3], "&0");
  EXPECT_EQ(calls[0].args[8], "\"Orv::OM::TaggedObject\"");
  EXPECT_EQ(calls[0].args[9], "\"Test::Group\"");
}

TEST(OmClasses, FailedRegistrantAllocationConstructsNothing) {
  int cell = 0;
  zjhost::faults().fail_allocation();
  auto* r = new Orv::OM::ClassRegistrant("Test::Never", 0, nullptr, &cell, 0u, 0u, 0u, nullptr, nullptr, nullptr, 0,
                                         nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(cell, 0);
  EXPECT_EQ(zjhost::class_info("Test::Never"), nullptr);
}

TEST(OmClasses, IsSubClassFollowsTheParentChain) {
  const int tagged = zjhost::class_id("Orv::OM::TaggedObject");
  const int object = zjhost::class_id("Orv::OM::Object");
  const int lone = zjhost::register_host_class("Test::Lone", "");
  // Parent registered after its child: the chain is resolved by name when asked.
  const int child = zjhost::register_host_class("Test::LateChild", "Test::LateParent");
  const int late = zjhost::register_host_class("Test::LateParent", "Orv::OM::TaggedObject");
  struct Case { int cls, parent; bool expected; } cases[] = {
      {GadgetClassId, GadgetClassId, true}, {GadgetClassId, WidgetClassId, true}, {GadgetClassId, tagged, true},
      {GadgetClassId, object, true},        {WidgetClassId, GadgetClassId, false}, {lone, object, false},
      {child, late, true},                  {child, object, true},                 {0, object, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OM_IsSubClass(c.cls, c.parent), c.expected) << c.cls << " of " << c.parent;
    EXPECT_EQ(Orv::OM::IsSubClass(c.cls, c.parent), c.expected);
  }
  // A cyclic chain ends.
  const int a = zjhost::register_host_class("Test::CycleA", "Test::CycleB");
  zjhost::register_host_class("Test::CycleB", "Test::CycleA");
  EXPECT_FALSE(OM_IsSubClass(a, object));
}

TEST(OmObjects, CreateTagAndDelete) {
  Object* w = OM_create_object(WidgetClassId);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(static_cast<Widget*>(w)->payload, "made by its callback");
  EXPECT_EQ(OM_ask_object_tag(w), 1u);
  EXPECT_EQ(TAG_ask_pointer_of_tag(1), w);
  EXPECT_TRUE(TAG_ask_tag_loaded(1));
  EXPECT_STREQ(OM_ask_user_class_name(w), "Test::Widget");
  EXPECT_EQ(OM_create_root_object(w, nullptr), 1u);
  EXPECT_EQ(zjhost::root_objects(), std::vector<tag_t>{1});

  // A host class without a constructor of its own gives a plain tagged object.
  Object* plain = OM_create_object(zjhost::register_host_class("Test::Plain", "Orv::OM::TaggedObject"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetTag(), 2u);

  // Adopted (heap-owned) objects share the tag space.
  tag_t adopted = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), zjhost::class_id("Test::Plain"));
  EXPECT_EQ(adopted, 3u);

  OM_delete_object(w);
  EXPECT_EQ(zjhost::all_object_tags(), (std::vector<tag_t>{2, 3}));
  EXPECT_TRUE(zjhost::root_objects().empty());
  EXPECT_FALSE(TAG_ask_tag_loaded(1));
  EXPECT_EQ(TAG_ask_pointer_of_tag(1), nullptr);  // a deleted object's tag names nothing
  EXPECT_EQ(TAG_ask_pointer_of_tag(777), nullptr);  // nor does a tag never given
  EXPECT_EQ(TAG_ask_pointer_of_tag(NULL_TAG), nullptr);
  EXPECT_EQ(StrictCode([] { OM_create_object(9999999); }), zjhost::kStrictBadArgument);

  // Reset destroys both kinds of object (ASan checks the ownership) and restarts tags.
  zjhost::reset_all();
  EXPECT_TRUE(zjhost::all_object_tags().empty());
  EXPECT_EQ(OM_create_object(WidgetClassId)->GetTag(), 1u);
}

TEST(OmObjects, FailedAllocationLeavesNothingHalfMade) {
  zjhost::faults().fail_allocation();
  try {
    OM_create_object(WidgetClassId);
    ADD_FAILURE() << "an object made without storage";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), SM_ERROR_NO_MEMORY);
  }
  EXPECT_TRUE(zjhost::all_object_tags().empty());
  // The tag was not used up.
  EXPECT_EQ(OM_create_object(WidgetClassId)->GetTag(), 1u);
}


// Blocks of C++ memory of every size, small (pooled) and large, are whole (the
// sanitizer build checks each byte written) and go back once; a pointer not handed
// out, one given back already, or one inside a block is refused. Objects made one
// after another, and their tags found from their addresses, follow deletions and
// the reuse of their places.
TEST(OmObjects, CppMemoryBlocksGoBackOnceAndObjectsKeepTheirTags) {
  std::vector<void*> blocks;
  for (std::size_t size : {0, 1, 15, 16, 17, 100, 495, 496, 511, 512, 513, 4096}) {
    void* b = Orv::Memory::CppMemory::allocate(size);
    ASSERT_NE(b, nullptr) << size;
    std::fill_n(static_cast<unsigned char*>(b), size, static_cast<unsigned char>(size));
    blocks.push_back(b);
  }
  int local = 0;
  EXPECT_EQ(StrictCode([&] { Orv::Memory::CppMemory::free(&local); }), zjhost::kStrictUnknownPointer);
  EXPECT_EQ(StrictCode([&] { Orv::Memory::CppMemory::free(static_cast<char*>(blocks[5]) + 16); }),
            zjhost::kStrictUnknownPointer);
  for (void* b : blocks) EXPECT_EQ(StrictCode([&] { Orv::Memory::CppMemory::free(b); }), 0);
  for (void* b : blocks)
    EXPECT_EQ(StrictCode([&] { Orv::Memory::CppMemory::free(b); }), zjhost::kStrictUnknownPointer);

  std::vector<Object*> made;
  for (int i = 0; i < 3000; ++i) made.push_back(OM_create_object(WidgetClassId));
  for (std::size_t i = 0; i < made.size(); i += 2) OM_delete_object(made[i]);
  // In the freed places (in the checking build, which lets a freed place wait, in new ones).
  for (std::size_t i = 0; i < made.size(); i += 2) made[i] = OM_create_object(WidgetClassId);
  for (Object* o : made) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(zjhost::tag_of_pointer(o), o->GetTag());
    EXPECT_EQ(TAG_ask_pointer_of_tag(o->GetTag()), o);
  }
  // An object deleted: its address names no object, and freeing its memory again is refused.
  Object* gone = made.back();
  OM_delete_object(gone);
  EXPECT_EQ(zjhost::tag_of_pointer(gone), NULL_TAG);
  EXPECT_EQ(StrictCode([&] { Orv::Memory::CppMemory::free(gone); }), zjhost::kStrictUnknownPointer);
}

// In the checking build a freed place waits before it is taken again: a use of a
// freed block, the tag of a deleted object and a second deletion of it are reported
// even after blocks and objects of its size (C++ memory and the record manager's
// entities alike) were made since.
TEST(OmObjectsDeathTest, UseOfAFreedPlaceIsReportedAfterPlacesOfItsSizeAreTaken) {
#ifndef OM_TEST_SANITIZED
  GTEST_SKIP() << "a use after free is reported by the sanitizer build only";
#else
  void* const block = Orv::Memory::CppMemory::allocate(40);
  Orv::Memory::CppMemory::free(block);
  void* taken = Orv::Memory::CppMemory::allocate(40);
  EXPECT_NE(taken, block);
  auto* freed = static_cast<volatile unsigned char*>(block);
  EXPECT_DEATH(freed[0] = 1, "use-after-poison");
  EXPECT_DEATH((void)freed[39], "use-after-poison");

  Object* gone = OM_create_object(WidgetClassId);
  OM_delete_object(gone);
  Object* made = OM_create_object(WidgetClassId);
  EXPECT_NE(made, gone);
  EXPECT_EQ(zjhost::tag_of_pointer(gone), NULL_TAG);
  EXPECT_DEATH(OM_ask_object_tag(gone), "use-after-poison");
  EXPECT_DEATH(OM_delete_object(gone), "use-after-poison");
  EXPECT_EQ(OM_ask_object_tag(made), made->GetTag());

  zjhost::testing::PartBuilder part;
  const tag_t entity = part.entity(233).last();
  Object* gone_entity = TAG_ask_pointer_of_tag(entity);
  zjhost::rm::delete_entity(entity);
  part.entity(233);
  EXPECT_DEATH(OM_ask_object_tag(gone_entity), "use-after-poison");
  Orv::Memory::CppMemory::free(taken);
#endif
}

TEST(OmObjects, StubsAreObjectsNotLoaded) {
  tag_t stub = zjhost::make_stub("/parts/other.prt");
  Object* holder = OM_create_object(WidgetClassId);
  Object* s = TAG_ask_pointer_of_tag(stub);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(OM_is_stub(s));
  EXPECT_EQ(s->stub_file_, "/parts/other.prt");
  EXPECT_FALSE(TAG_ask_tag_loaded(stub));
  EXPECT_FALSE(OM_is_stub(holder));
  OM_delete_stub_reference_from(holder, s);
  auto calls = zjhost::journal().calls_of("OM_delete_stub_reference_from");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"2", "1"}));
}

TEST(OmAttributes, WritesLogFirstAndReadBack) {
  Object* w = OM_create_object(WidgetClassId);
  Object* other = OM_create_object(WidgetClassId);
  zjhost::journal().watch("OM__log");
  OM_set_int(w, kCount, 7);
  OM_set_real(w, kLength, 2.5);
  OM_set_tag(w, kLink, other->GetTag());
  OM_set_pointer(w, kOwner, other);
  EXPECT_NE(w->stateFlags & Object::kLogged, 0u);
  EXPECT_EQ(zjhost::journal().count("OM__log"), 1u);  // once, before the first write
  EXPECT_EQ(zjhost::undo_entries(), std::vector<tag_t>{1});
  EXPECT_EQ(OM_ask_int(w, kCount), 7);
  EXPECT_EQ(OM_ask_real(w, kLength), 2.5);
  EXPECT_EQ(OM_ask_tag(w, kLink), other->GetTag());
  EXPECT_EQ(OM_ask_pointer(w, kOwner), other);

  // Arrays grow to hold what is written from the first index (counted from 0).
  const int ints[] = {1, 2, 3};
  const double reals[] = {0.5, 1.5};
  OM_set_ints(w, kInts, 0, 3, ints);
  OM_set_reals(w, kReals, 4, 2, reals);
  EXPECT_EQ(std::get<std::vector<int>>(w->attributes_.at(kInts.id)), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::get<std::vector<double>>(w->attributes_.at(kReals.id)), (std::vector<double>{0, 0, 0, 0, 0.5, 1.5}));

  // Misuse: an attribute never set, the wrong kind, a null object, a bad range.
  EXPECT_EQ(StrictCode([&] { OM_ask_int(other, kCount); }), zjhost::kStrictNoRecord);
  EXPECT_EQ(StrictCode([&] { OM_ask_int(w, kLength); }), zjhost::kStrictWrongKind);
  EXPECT_EQ(StrictCode([&] { OM_set_int(nullptr, kCount, 1); }), zjhost::kStrictBadArgument);
  EXPECT_EQ(StrictCode([&] { OM_set_ints(w, kInts, -1, 1, ints); }), zjhost::kStrictBadArgument);
  zjhost::set_strict(false);
  EXPECT_EQ(OM_ask_int(w, kLength), 2);  // tolerated: converted
  EXPECT_EQ(OM_ask_int(other, kCount), 0);
  // A real outside the integer's range, read as an int or a tag when tolerated, gives
  // the nearest bound, NaN 0: never an undefined conversion.
  const struct {
    double stored;
    int as_int;
    tag_t as_tag;
  } reals_read[] = {{1e30, std::numeric_limits<int>::max(), std::numeric_limits<tag_t>::max()},
                    {-1e30, std::numeric_limits<int>::min(), 0},
                    {std::nan(""), 0, 0},
                    {-7.9, -7, 0}};
  for (const auto& r : reals_read) {
    OM_set_real(w, kLength, r.stored);
    EXPECT_EQ(OM_ask_int(w, kLength), r.as_int) << r.stored;
    EXPECT_EQ(OM_ask_tag(w, kLength), r.as_tag) << r.stored;
  }
  zjhost::set_strict(true);
  EXPECT_EQ(StrictCode([&] { OM_ask_int(w, kLength); }), zjhost::kStrictWrongKind);
}

TEST(OmAttributes, OptionalAttributesAndCellsResolvedByName) {
  Object* w = OM_create_object(WidgetClassId);
  EXPECT_FALSE(OM_is_opt_att_present(w, kNote));
  EXPECT_EQ(OM_ask_int(w, kNote), 0);  // absent optional: no misuse
  OM_set_int(w, kNote, 3);
  EXPECT_TRUE(OM_is_opt_att_present(w, kNote));
  OM_remove_opt_att(w, kNote);
  EXPECT_FALSE(OM_is_opt_att_present(w, kNote));

  // A cell not yet given its id is found by its class and member.
  const Orv::OM::AttributeId unresolved{0, "Test::Widget", "count"};
  OM_set_int(w, unresolved, 11);
  EXPECT_EQ(OM_ask_int(w, kCount), 11);

  // Introspection for the text form.
  auto atts = zjhost::object_attributes(w->GetTag());
  ASSERT_EQ(atts.size(), 1u);
  EXPECT_EQ(atts[0].first->cls, "Test::Widget");
  EXPECT_EQ(atts[0].first->member, "count");
  EXPECT_TRUE(zjhost::set_object_attribute(w->GetTag(), zjhost::find_attribute("Test::Widget", "length"), 4.0));
  EXPECT_EQ(OM_ask_real(w, kLength), 4.0);
}

TEST(OmNames, GetAndSet) {
  tag_t t = OM_create_object(WidgetClassId)->GetTag();
  EXPECT_EQ(Orv::OM::UserObjectName::Get(t), "");
  Orv::OM::UserObjectName::Set(t, "BRACKET");
  EXPECT_EQ(Orv::OM::UserObjectName::Get(t), "BRACKET");
  Orv::OM::UserObjectName::Set(t, "");
  EXPECT_EQ(Orv::OM::UserObjectName::Get(t), "");
  EXPECT_EQ(StrictCode([] { Orv::OM::UserObjectName::Set(77, "X"); }), zjhost::kStrictUnknownTag);
  Orv::OM::UserObjectName::Set(t, "GONE");
  OM_delete_object(TAG_ask_pointer_of_tag(t));
  tag_t again = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), WidgetClassId);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(again), "");
}

// Many objects bearing one name: renaming and deleting bearers in any order leaves
// the index of names answering exactly the bearers left.
TEST(OmNames, TheBearersOfANameFollowRenamesAndDeletions) {
  std::vector<tag_t> tags;
  for (int i = 0; i < 6; ++i) {
    tags.push_back(OM_create_object(WidgetClassId)->GetTag());
    Orv::OM::UserObjectName::Set(tags.back(), "SAME");
  }
  auto bearers = [] {
    std::vector<tag_t> b = zjhost::objects_named("SAME");
    std::sort(b.begin(), b.end());
    return b;
  };
  Orv::OM::UserObjectName::Set(tags[1], "OTHER");  // from the middle
  OM_delete_object(TAG_ask_pointer_of_tag(tags[5]));  // the last
  Orv::OM::UserObjectName::Set(tags[0], "");          // the first
  EXPECT_EQ(bearers(), (std::vector<tag_t>{tags[2], tags[3], tags[4]}));
  EXPECT_EQ(zjhost::objects_named("OTHER"), std::vector<tag_t>{tags[1]});
  for (tag_t t : {tags[3], tags[2], tags[4]}) Orv::OM::UserObjectName::Set(t, "OTHER");
  EXPECT_TRUE(zjhost::objects_named("SAME").empty());
  EXPECT_EQ(zjhost::objects_named("OTHER").size(), 4u);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(tags[4]), "OTHER");
}

// Names given, taken and given again many times over (a name that loses its last
// bearer leaves the index and its place is reused): every object keeps its name and
// every name answers exactly its bearers.
TEST(OmNames, RenamingOverAndOverKeepsEveryNameAndItsBearers) {
  std::vector<tag_t> tags;
  for (int i = 0; i < 120; ++i) tags.push_back(OM_create_object(WidgetClassId)->GetTag());
  std::map<tag_t, std::string> model;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto check = [&] {
    std::map<std::string, std::vector<tag_t>> by_name;
    for (tag_t t : tags) {
      ASSERT_EQ(Orv::OM::UserObjectName::Get(t), model[t]);
      if (!model[t].empty()) by_name[model[t]].push_back(t);
    }
    for (int k = 0; k < 60; ++k) {
      const std::string name = "N" + std::to_string(k);
      std::vector<tag_t> found = zjhost::objects_named(name);
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, by_name[name]) << name;
    }
  };
  for (int round = 0; round < 4000; ++round) {
    const tag_t t = tags[next() % tags.size()];
    const std::uint32_t pick = next() % 61;
    model[t] = pick == 60 ? std::string() : "N" + std::to_string(pick);
    Orv::OM::UserObjectName::Set(t, model[t]);
    if (round % 500 == 0) check();
  }
  check();
}

TEST(OmTagSets, InsertFlattenAndReferencingObjects) {
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(OM_insert_into_tag_set(set, 9));
  EXPECT_TRUE(OM_insert_into_tag_set(set, 4));
  EXPECT_FALSE(OM_insert_into_tag_set(set, 9));
  int n = -1;
  tag_t* tags = nullptr;
  OM_flatten_tag_set(set, &n, &tags);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(tags[0], 9u);
  EXPECT_EQ(tags[1], 4u);
  SM_free(tags);
  OM_delete_object(set);
  // Created by class id, a tag set is built by its host constructor.
  auto* made = static_cast<Orv::OM::TagSet*>(OM_create_object(zjhost::class_id("Orv::OM::TagSet")));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(OM_insert_into_tag_set(made, 1));
  EXPECT_FALSE(OM_insert_into_tag_set(made, 1));
  OM_delete_object(made);

  Object* target = OM_create_object(WidgetClassId);
  Object* by_tag = OM_create_object(GadgetClassId);
  Object* by_pointer = OM_create_object(WidgetClassId);
  OM_create_object(WidgetClassId);  // refers to nothing
  OM_set_tag(by_tag, kLink, target->GetTag());
  OM_set_pointer(by_pointer, kOwner, target);
  OM_ask_referencing_top_objects(target, WidgetClassId, &n, &tags);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(tags[0], by_tag->GetTag());
  EXPECT_EQ(tags[1], by_pointer->GetTag());
  SM_free(tags);
  OM_ask_referencing_top_objects(target, GadgetClassId, &n, &tags);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(tags[0], by_tag->GetTag());
  SM_free(tags);
  OM_ask_referencing_top_objects(by_tag, 0, &n, &tags);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tags, nullptr);
}

// The objects referring to `target`, as OM_ask_referencing_top_objects answers them.
std::vector<tag_t> Referring(const Object* target) {
  int n = -1;
  tag_t* tags = nullptr;
  OM_ask_referencing_top_objects(target, 0, &n, &tags);
  std::vector<tag_t> out(tags, tags + n);
  SM_free(tags);
  return out;
}

// The index behind the answer follows every way a reference comes and goes.
TEST(OmTagSets, ReferencingObjectsFollowWritesAndDeletions) {
  const Orv::OM::AttributeId kLinks = zjhost::attribute_id("Test::Widget", "links");
  struct Case {
    const char* what;
    // Makes `holder` refer to `a` and then changes it; answers whether it should
    // still refer to `a` and to `b`.
    std::function<std::pair<bool, bool>(Object* holder, Object* a, Object* b)> change;
  };
  const Case cases[] = {
      {"tag re-pointed", [](Object* h, Object* a, Object* b) {
         OM_set_tag(h, kLink, a->GetTag());
         EXPECT_EQ(Referring(a).size(), 1u);
         OM_set_tag(h, kLink, b->GetTag());
         return std::make_pair(false, true);
       }},
      {"pointer re-pointed", [](Object* h, Object* a, Object* b) {
         OM_set_pointer(h, kOwner, a);
         EXPECT_EQ(Referring(a).size(), 1u);
         OM_set_pointer(h, kOwner, b);
         return std::make_pair(false, true);
       }},
      {"array element replaced", [&](Object* h, Object* a, Object* b) {
         const tag_t two[] = {a->GetTag(), a->GetTag()};
         OM_set_tags(h, kLinks, 0, 2, two);
         EXPECT_EQ(Referring(a).size(), 1u);
         OM_set_tag_elem(h, kLinks, 0, b->GetTag());
         return std::make_pair(true, true);  // the second element still names a
       }},
      {"array elements removed", [&](Object* h, Object* a, Object* b) {
         const tag_t two[] = {a->GetTag(), b->GetTag()};
         OM_set_tags(h, kLinks, 0, 2, two);
         EXPECT_EQ(Referring(a).size(), 1u);
         OM_remove_elems(h, kLinks, 0, 1, nullptr, nullptr);
         return std::make_pair(false, true);
       }},
      {"written in place through the array data", [&](Object* h, Object* a, Object* b) {
         const tag_t one[] = {a->GetTag()};
         OM_set_tags(h, kLinks, 0, 1, one);
         EXPECT_EQ(Referring(a).size(), 1u);
         static_cast<tag_t*>(OM_ask_array_data(h, kLinks))[0] = b->GetTag();
         return std::make_pair(false, true);
       }},
      {"cell written directly", [](Object* h, Object* a, Object* b) {
         OM_set_tag(h, kNote, a->GetTag());
         EXPECT_EQ(Referring(a).size(), 1u);
         EXPECT_TRUE(zjhost::set_object_attribute(h->GetTag(), kNote.id, b->GetTag()));
         return std::make_pair(false, true);
       }},
      {"optional cell removed", [](Object* h, Object* a, Object*) {
         OM_set_tag(h, kNote, a->GetTag());
         EXPECT_EQ(Referring(a).size(), 1u);
         OM_remove_opt_att(h, kNote);
         return std::make_pair(false, false);
       }},
      {"holder deleted after a question", [](Object* h, Object* a, Object*) {
         OM_set_tag(h, kLink, a->GetTag());
         EXPECT_EQ(Referring(a).size(), 1u);
         OM_delete_object(h);
         return std::make_pair(false, false);
       }},
      {"holder deleted before any question", [](Object* h, Object* a, Object*) {
         OM_set_tag(h, kLink, a->GetTag());
         OM_delete_object(h);
         return std::make_pair(false, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::reset_all();
    Object* a = OM_create_object(WidgetClassId);
    Object* b = OM_create_object(WidgetClassId);
    Object* holder = OM_create_object(WidgetClassId);
    const tag_t holder_tag = holder->GetTag();
    const auto [refers_a, refers_b] = c.change(holder, a, b);
    EXPECT_EQ(Referring(a), refers_a ? std::vector<tag_t>{holder_tag} : std::vector<tag_t>{});
    EXPECT_EQ(Referring(b), refers_b ? std::vector<tag_t>{holder_tag} : std::vector<tag_t>{});
  }

  // Answers in creation order whatever the order of the writes; a reset forgets all.
  zjhost::reset_all();
  Object* target = OM_create_object(WidgetClassId);
  Object* first = OM_create_object(WidgetClassId);
  Object* second = OM_create_object(GadgetClassId);
  Object* third = OM_create_object(WidgetClassId);
  OM_set_pointer(third, kOwner, target);
  OM_set_tag(second, kLink, target->GetTag());
  OM_set_tag(first, kLink, target->GetTag());
  OM_set_pointer(first, kOwner, target);  // refers twice, answered once
  EXPECT_EQ(Referring(target), (std::vector<tag_t>{first->GetTag(), second->GetTag(), third->GetTag()}));
  EXPECT_EQ(OM_count_referencing_top_objects(target->GetTag(), GadgetClassId), 1);
  zjhost::reset_all();
  Object* fresh = OM_create_object(WidgetClassId);
  EXPECT_TRUE(Referring(fresh).empty());
}

// Deleting an object sets every cell of another object that held it, by its tag or
// its address, alone or in a tag or pointer list, to name nothing: an object made
// next, maybe in the deleted one's place, is named by none of them. A list keeps its length
// and each entry its place, the holder's other entries stay indexed, and the same
// holds for a holder of a few entries and of many, whether or not a question brought
// the index up to date before the deletion, and whether or not the list was written
// again since: its tags read as none (OM_ask_tags, OM_ask_array_data) at once.
TEST(OmDeletion, CellsNamingADeletedObjectNameNothing) {
  const Orv::OM::AttributeId kLinks = zjhost::attribute_id("Test::Widget", "links");
  enum Before { kNotAsked, kAsked, kAskedThenWritten };
  for (int entries : {4, 63, 64, 200})
    for (Before before : {kNotAsked, kAsked, kAskedThenWritten}) {
      SCOPED_TRACE(std::to_string(entries) + " entries, " +
                   (before == kNotAsked ? "not asked before" : before == kAsked ? "asked before" : "asked, then written"));
      zjhost::reset_all();
      Object* gone = OM_create_object(WidgetClassId);
      Object* other = OM_create_object(WidgetClassId);
      Object* holder = OM_create_object(WidgetClassId);
      Object* by_pointer = OM_create_object(GadgetClassId);
      Object* late = OM_create_object(WidgetClassId);
      std::vector<Object*> list(static_cast<std::size_t>(entries), other);
      list[1] = list[3] = gone;
      OM_set_pointers(holder, kLinks, 0, entries, list.data());
      OM_set_tag(holder, kLink, gone->GetTag());
      OM_set_pointer(holder, kOwner, gone);
      OM_set_tag(holder, kNote, other->GetTag());
      OM_set_pointer(by_pointer, kOwner, gone);
      if (before != kNotAsked) {
        EXPECT_EQ(Referring(gone), (std::vector<tag_t>{holder->GetTag(), by_pointer->GetTag()}));
      }
      if (before == kAskedThenWritten) {
        // The list names an object it did not name when it was last indexed.
        int last = entries - 1;
        OM_set_pointer_elem(holder, kLinks, late, 1, &last);
        list[static_cast<std::size_t>(entries) - 1] = late;
        OM_set_int(holder, kCount, 7);
      }

      OM_delete_object(gone);
      OM_delete_object(late);
      Object* next = OM_create_object(WidgetClassId);  // in the deleted one's place, where places are reused at once

      EXPECT_EQ(OM_ask_tag(holder, kLink), NULL_TAG);
      EXPECT_EQ(OM_ask_pointer(holder, kOwner), nullptr);
      EXPECT_EQ(OM_ask_pointer(by_pointer, kOwner), nullptr);
      EXPECT_EQ(OM_ask_tag(holder, kNote), other->GetTag());
      ASSERT_EQ(OM_ask_array_length(holder, kLinks), entries);
      std::vector<Object*> read(static_cast<std::size_t>(entries), nullptr);
      OM_ask_pointers(holder, kLinks, 0, entries, read.data());
      std::replace(list.begin(), list.end(), gone, static_cast<Object*>(nullptr));
      std::replace(list.begin(), list.end(), late, static_cast<Object*>(nullptr));
      EXPECT_EQ(read, list);
      std::vector<tag_t> expected_tags;
      for (Object* o : list) expected_tags.push_back(o == nullptr ? NULL_TAG : o->GetTag());
      std::vector<tag_t> tags(static_cast<std::size_t>(entries), 99);
      OM_ask_tags(holder, kLinks, 0, entries, tags.data());
      EXPECT_EQ(tags, expected_tags);
      const auto* data = static_cast<const tag_t*>(OM_ask_array_data(holder, kLinks));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(std::vector<tag_t>(data, data + entries), expected_tags);
      EXPECT_TRUE(Referring(next).empty());
      EXPECT_EQ(Referring(other), std::vector<tag_t>{holder->GetTag()});
      // Written again, the holder is indexed as its cells stand.
      OM_set_tag(holder, kLink, next->GetTag());
      EXPECT_EQ(Referring(next), std::vector<tag_t>{holder->GetTag()});
    }
}

// The objects of one long list deleted one by one, with a write to the holder between
// each (to a cell naming no object, to one naming the next to go, or to the next's
// entry of the list): a deletion reads what was written and the entries of the object
// going, not the list, so ten times the objects take about ten times as long (reading
// the list at each would take a hundred).
TEST(OmDeletion, DeletionsFromOneLongListWithWritesBetweenGrowLinearly) {
  const Orv::OM::AttributeId kLinks = zjhost::attribute_id("Test::Widget", "links");
  auto run = [&](int n) {
    zjhost::reset_all();
    Object* holder = OM_create_object(WidgetClassId);
    Object* stays = OM_create_object(WidgetClassId);
    std::vector<Object*> objects;
    for (int i = 0; i < n; ++i) objects.push_back(OM_create_object(WidgetClassId));
    OM_set_pointers(holder, kLinks, 0, n, objects.data());
    OM_set_tag(holder, kLink, stays->GetTag());
    EXPECT_EQ(Referring(objects.front()), std::vector<tag_t>{holder->GetTag()});
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::size_t next = std::min(i + 1, objects.size() - 1);
      if (i % 3 == 0) {
        OM_set_int(holder, kCount, static_cast<int>(i));
      } else if (i % 3 == 1) {
        OM_set_pointer(holder, kOwner, objects[next]);
      } else {
        const int place = static_cast<int>(next);
        OM_set_pointer_elem(holder, kLinks, objects[next], 1, &place);
      }
      OM_delete_object(objects[i]);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(OM_ask_pointer(holder, kOwner), nullptr);
    EXPECT_EQ(OM_ask_tag(holder, kLink), stays->GetTag());
    std::vector<tag_t> tags(static_cast<std::size_t>(n), 99);
    OM_ask_tags(holder, kLinks, 0, n, tags.data());
    EXPECT_EQ(tags, std::vector<tag_t>(static_cast<std::size_t>(n), NULL_TAG));
    EXPECT_EQ(Referring(stays), std::vector<tag_t>{holder->GetTag()});
    return took.count();
  };
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 3; ++round) small = std::min(small, run(2000));
  for (int round = 0; round < 2; ++round) large = std::min(large, run(20000));
  EXPECT_LT(large, 35 * small + 0.05) << "2,000: " << small << " s, 20,000: " << large << " s";
}

// The constraints of one long list of a simulation master deleted one by one, with a
// write to the master between each (to a cell naming no object, to one naming the next
// to go, or to the next's entry of the list): each leaves the list at the cost of its
// own entries, and the list closing up over it keeps the places of the others by tag,
// so ten times the constraints take about ten times as long (making those places again
// from the list at each would take a hundred times and more).
TEST(OmDeletion, RemovalsFromOneLongListWithWritesBetweenGrowLinearly) {
  const Orv::OM::AttributeId kConstraints = Orv::ATT_constraints__SFEM6874;
  const Orv::OM::AttributeId kLanguage = Orv::ATT_language__SFEM3544;
  auto run = [&](int n) {
    zjhost::reset_all();
    const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
    Object* m = TAG_ask_pointer_of_tag(master);
    Object* stays = OM_create_object(Orv::SFEM_constraintClassId);
    std::vector<Object*> list;
    for (int i = 0; i < n; ++i) list.push_back(OM_create_object(Orv::SFEM_constraintClassId));
    std::vector<tag_t> gone;
    for (Object* o : list) gone.push_back(o->GetTag());
    list.push_back(stays);
    OM_set_array_length(m, kConstraints, n + 1, nullptr, nullptr);
    OM_set_pointers(m, kConstraints, 0, n + 1, list.data());
    EXPECT_EQ(Referring(list.front()), std::vector<tag_t>{master});
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < gone.size(); ++i) {
      const std::size_t next = std::min(i + 1, gone.size() - 1);
      if (i % 3 == 0) {
        OM_set_tag(m, kLanguage, NULL_TAG);
      } else if (i % 3 == 1) {
        OM_set_tag(m, kLanguage, gone[next]);
      } else {
        const int place = static_cast<int>(next - i);  // the entries before it have left
        OM_set_pointer_elem(m, kConstraints, list[next], 1, &place);
      }
      SFOM_delete_dc(gone[i]);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    for (tag_t t : {gone.front(), gone.back()}) EXPECT_EQ(TAG_ask_pointer_of_tag(t), nullptr);
    EXPECT_EQ(OM_ask_tag(m, kLanguage), NULL_TAG);
    EXPECT_EQ(OM_ask_array_length(m, kConstraints), 1);
    tag_t left = NULL_TAG;
    OM_ask_tags(m, kConstraints, 0, 1, &left);
    EXPECT_EQ(left, stays->GetTag());
    EXPECT_EQ(Referring(stays), std::vector<tag_t>{master});
    return took.count();
  };
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 3; ++round) small = std::min(small, run(2000));
  for (int round = 0; round < 2; ++round) large = std::min(large, run(20000));
  EXPECT_LT(large, 25 * small + 0.05) << "2,000: " << small << " s, 20,000: " << large << " s";
}

// The constraints of one long list of a simulation master deleted one by one, with an
// object service between each that reads no whole list of the master: a question of
// its class, who refers to it, the undo log, a tag handed out, another object's cell,
// another cell of the master, whether the list is there and its dimensions, the list's
// length, and a few of its entries. None of them closes the list up, so each removal
// costs what it takes out whatever ran between: ten times the constraints take about
// ten times as long (closing the list up at each would take a hundred).
TEST(OmDeletion, RemovalsFromOneLongListWithServicesBetweenGrowLinearly) {
  const Orv::OM::AttributeId kConstraints = Orv::ATT_constraints__SFEM6874;
  const Orv::OM::AttributeId kLanguage = Orv::ATT_language__SFEM3544;
  auto run = [&](int n) {
    zjhost::reset_all();
    const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
    Object* m = TAG_ask_pointer_of_tag(master);
    Object* other = OM_create_object(WidgetClassId);
    OM_set_int(other, kCount, 5);
    Object* stays = OM_create_object(Orv::SFEM_constraintClassId);
    std::vector<Object*> list;
    for (int i = 0; i < n; ++i) list.push_back(OM_create_object(Orv::SFEM_constraintClassId));
    std::vector<tag_t> gone;
    for (Object* o : list) gone.push_back(o->GetTag());
    list.push_back(stays);
    OM_set_array_length(m, kConstraints, n + 1, nullptr, nullptr);
    OM_set_pointers(m, kConstraints, 0, n + 1, list.data());
    OM_set_tag(m, kLanguage, NULL_TAG);
    EXPECT_EQ(Referring(list.front()), std::vector<tag_t>{master});
    int wrong = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < gone.size(); ++i) {
      SFOM_delete_dc(gone[i]);
      const int left = n - static_cast<int>(i);  // the entries not taken out, `stays` last
      switch (i % 8) {
        case 0: wrong += std::string(OM_ask_user_class_name(m)).empty(); break;
        case 1: wrong += Referring(m).size() != 0; break;
        case 2: OM__log(m); break;
        case 3: wrong += TAG_ask_pointer_of_tag(master) != m; break;
        case 4: wrong += OM_ask_int(other, kCount) != 5; break;
        case 5:
          wrong += OM_ask_tag(m, kLanguage) != NULL_TAG || !OM_is_opt_att_present(m, kConstraints) ||
                   OM_ask_attribute_dimensions(m, kConstraints) != 1;
          break;
        case 6: wrong += OM_ask_array_length(m, kConstraints) != left; break;
        default: {
          tag_t first = 99, last = 99;
          OM_ask_tags(m, kConstraints, 0, 1, &first);
          OM_ask_tags(m, kConstraints, left - 1, 1, &last);
          wrong += first != (i + 1 < gone.size() ? gone[i + 1] : stays->GetTag()) || last != stays->GetTag();
        }
      }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(OM_ask_array_length(m, kConstraints), 1);
    tag_t left = NULL_TAG;
    OM_ask_tags(m, kConstraints, 0, 1, &left);
    EXPECT_EQ(left, stays->GetTag());
    EXPECT_EQ(Referring(stays), std::vector<tag_t>{master});
    return took.count();
  };
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 3; ++round) small = std::min(small, run(20000));
  for (int round = 0; round < 2; ++round) large = std::min(large, run(200000));
  EXPECT_LT(large, 25 * small + 0.05) << "20,000: " << small << " s, 200,000: " << large << " s";
}

// Entries written through the services into a list that entries were just taken out
// of land where the holder's users count them, before, between and after the places
// taken out, in a short list and a long one, and what refers to what follows: the
// entries replaced no longer name their objects, the ones written do.
TEST(OmDeletion, EntriesWrittenAfterRemovalsLandWhereTheHolderCountsThem) {
  const Orv::OM::AttributeId kConstraints = Orv::ATT_constraints__SFEM6874;
  for (int n : {10, 100}) {
    SCOPED_TRACE(std::to_string(n) + " entries");
    zjhost::reset_all();
    const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
    Object* m = TAG_ask_pointer_of_tag(master);
    std::vector<Object*> list;
    for (int i = 0; i < n; ++i) list.push_back(OM_create_object(Orv::SFEM_constraintClassId));
    OM_set_array_length(m, kConstraints, n, nullptr, nullptr);
    OM_set_pointers(m, kConstraints, 0, n, list.data());
    EXPECT_EQ(Referring(list[5]), std::vector<tag_t>{master});  // indexed before the removals
    for (int gone : {1, 2, n / 2, n - 1}) SFOM_delete_dc(list[static_cast<std::size_t>(gone)]->GetTag());
    std::vector<Object*> expected = list;
    for (int gone : {n - 1, n / 2, 2, 1}) expected.erase(expected.begin() + gone);
    Object* a = OM_create_object(Orv::SFEM_constraintClassId);
    Object* b = OM_create_object(Orv::SFEM_constraintClassId);
    const Object* replaced_first = expected[1];
    const Object* replaced_last = expected.back();
    // One entry after the first two taken out, two across the middle one, the last.
    const int one = 1;
    OM_set_pointer_elem(m, kConstraints, a, 1, &one);
    expected[1] = a;
    const int middle = n / 2 - 3;
    Object* pair[] = {b, a};
    OM_set_pointers(m, kConstraints, middle, 2, pair);
    const Object* replaced_middle = expected[static_cast<std::size_t>(middle)];
    expected[static_cast<std::size_t>(middle)] = b;
    expected[static_cast<std::size_t>(middle) + 1] = a;
    const int last = static_cast<int>(expected.size()) - 1;
    OM_set_pointer_elem(m, kConstraints, b, 1, &last);
    expected.back() = b;

    EXPECT_EQ(Referring(a), std::vector<tag_t>{master});
    EXPECT_EQ(Referring(b), std::vector<tag_t>{master});
    for (const Object* o : {replaced_first, replaced_middle, replaced_last}) EXPECT_TRUE(Referring(o).empty());
    ASSERT_EQ(OM_ask_array_length(m, kConstraints), n - 4);
    std::vector<Object*> read(expected.size(), nullptr);
    OM_ask_pointers(m, kConstraints, 0, n - 4, read.data());
    EXPECT_EQ(read, expected);
  }
}

// Many holders of long lists, written one after another and then deleted one by one
// with no question of the index between, cost each deletion what the holders of the
// object going hold, not every holder written since the last question. The cells of
// one value naming a deleted object read as none at once; a list keeps its length and
// its entries their places, and the entries naming a deleted object read as none.
TEST(OmDeletion, HoldersOfLongListsWrittenBeforeManyDeletionsGoInLinearTime) {
  constexpr int kHolders = 20000, kEntries = 64;
  const Orv::OM::AttributeId kLinks = zjhost::attribute_id("Test::Widget", "links");
  zjhost::reset_all();
  Object* stays = OM_create_object(WidgetClassId);
  std::vector<Object*> holders, gone;
  for (int i = 0; i < kHolders; ++i) {
    gone.push_back(OM_create_object(WidgetClassId));
    holders.push_back(OM_create_object(WidgetClassId));
    std::vector<Object*> list(kEntries, stays);
    list[5] = gone.back();
    OM_set_pointers(holders.back(), kLinks, 0, kEntries, list.data());
    OM_set_pointer(holders.back(), kOwner, gone.back());
  }

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kHolders; ++i) {
    OM_delete_object(gone[static_cast<std::size_t>(i)]);
    if (i % 1000 == 0) {
      // Written again between deletions, a holder is read again at the next only.
      OM_set_pointer(holders[static_cast<std::size_t>(i) + 1], kOwner, gone[static_cast<std::size_t>(i) + 1]);
    }
  }
  // Under the sanitizers reading every holder at each deletion takes minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

  for (int i : {0, 1, 1001, kHolders - 1}) {
    SCOPED_TRACE(i);
    Object* holder = holders[static_cast<std::size_t>(i)];
    EXPECT_EQ(OM_ask_pointer(holder, kOwner), nullptr);
    ASSERT_EQ(OM_ask_array_length(holder, kLinks), kEntries);
    std::vector<Object*> read(kEntries, nullptr);
    OM_ask_pointers(holder, kLinks, 0, kEntries, read.data());
    std::vector<Object*> expected(kEntries, stays);
    expected[5] = nullptr;
    EXPECT_EQ(read, expected);
  }
  const std::vector<tag_t> referring = Referring(stays);
  EXPECT_EQ(referring.size(), static_cast<std::size_t>(kHolders));
  // Indexed whole at the question, the lists hold no deleted object's tag.
  std::vector<tag_t> tags(kEntries, NULL_TAG);
  OM_ask_tags(holders.back(), kLinks, 0, kEntries, tags.data());
  EXPECT_EQ(tags[5], NULL_TAG);
}

TEST(OmClassChecks, OnlyAboveLevelZeroAndStampedWithFileAndLine) {
  Object* w = OM_create_object(WidgetClassId);
  const tag_t t = w->GetTag();
  // Level 0: nothing is checked.
  EXPECT_EQ(OM_check_tag_class("varnel/no/ind/part_conversion", 1260, t, GadgetClassId), t);
  EXPECT_EQ(OM_check_ptr_class("varnel/no/ind/part_conversion", 1261, w, GadgetClassId), w);

  MACH__checking_level = 1;
  EXPECT_EQ(OM_check_tag_class("f", 1, t, WidgetClassId), t);
  EXPECT_EQ(OM_check_ptr_class("f", 1, w, zjhost::class_id("Orv::OM::TaggedObject")), w);
  EXPECT_EQ(OM_check_tag_class("f", 1, NULL_TAG, WidgetClassId), NULL_TAG);
  struct Case { bool by_tag; tag_t tag; } cases[] = {{true, t}, {false, t}, {true, 999}};
  for (const auto& c : cases) {
    try {
      if (c.by_tag)
        OM_check_tag_class("varnel/no/ind/part_conversion", 1355, c.tag, GadgetClassId);
      else
        OM_check_ptr_class("varnel/no/ind/part_conversion", 1355, w, GadgetClassId);
      ADD_FAILURE() << "no error for tag " << c.tag;
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 580014);
      EXPECT_EQ(e.askText(), "tag " + std::to_string(c.tag) + " is not of type Test::Gadget");
      ASSERT_EQ(e.Locations().size(), 1u);
      EXPECT_EQ(e.Locations()[0], std::make_pair(std::string("varnel/no/ind/part_conversion"), 1355));
    }
  }
}

}  // namespace
