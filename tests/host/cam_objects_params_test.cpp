// The stand-in's CAM parameter objects: own, supplied and inherited values with their
// states, journaled setters, class indexes and the setup tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

TEST(CamParams, StatesAndReadsAfterAReset) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Orv::PARAM* group = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
  Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  Orv::PARAM* pset = cam.object(Orv::OPR_dataClassId);
  cam.intValue(group, 10, 7).intValue(pset, 11, 8).supplier(op, pset).lengthValue(group, 12, 25.0, Orv::PARAM_UNIT_PERCENT);

  op->SetInt(10, -1);
  op->SetInt(10, 3);
  EXPECT_EQ(op->AskState(10), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(op->AskInt(10), 3);
  EXPECT_TRUE(PARAM_delete_index(op, 10));
  EXPECT_FALSE(PARAM_delete_index(op, 10));
  EXPECT_EQ(op->AskState(10), Orv::PARAM_STATE_INHERITED);
  EXPECT_EQ(op->AskInt(10), 7);
  EXPECT_EQ(op->AskState(11), Orv::PARAM_STATE_SUPPLIED);
  EXPECT_EQ(op->AskInt(11), 8);
  EXPECT_EQ(op->AskState(12), Orv::PARAM_STATE_INHERITED);
  EXPECT_EQ(op->AskLengthUnit(12), Orv::PARAM_UNIT_PERCENT);
  EXPECT_EQ(op->AskState(99), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(op->AskInt(99), 0);
  // Placeholder writes show in the journal with index, kind, value and unit.
  std::vector<std::string> sets;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set")) sets.push_back(c.line());
  std::string t = std::to_string(op->GetTag());
  EXPECT_EQ(sets, (std::vector<std::string>{"PARAM::Set(" + t + ", 10, \"int\", \"-1\", 0)",
                                            "PARAM::Set(" + t + ", 10, \"int\", \"3\", 0)"}));
  // A value read as another kind is a misuse.
  op->SetReal(13, 1.5);
  EXPECT_EQ(zjhost::testing::error_code([&] { op->AskInt(13); }), zjhost::kStrictWrongKind);

  zjhost::cam::declare_index(Orv::PMOP_pmClassId, 291, 3);
  zjhost::cam::declare_index(Orv::OPRClassId, 265, 16);
  PARAM_attribute_s d{};
  ASSERT_TRUE(PARAM_ask_att_by_index(op, 265, &d));
  EXPECT_EQ(d.type_code, 16);
  EXPECT_FALSE(PARAM_ask_att_by_index(group, 291, &d));
  int count = 0;
  int* indexes = nullptr;
  op->AskClassIndexes(&count, &indexes);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(indexes[0], 265);
  SM_free(indexes);
}

TEST(CamParams, SetupTreeMembersGroupsAndClasses) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Orv::SETUP* setup = cam.setup();
  EXPECT_EQ(SETUP_ask_current_setup(), setup);
  EXPECT_EQ(Orv::SETUPFactory::object(b.part(), false), setup);
  Orv::PARAM* program = setup->AskRoot(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* geometry = setup->AskRoot(Orv::CAM_GROUP_GEOMETRY);
  Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  Orv::PARAM* orient = cam.group(Orv::MILL_orientClassId, geometry);
  EXPECT_TRUE(orient->Accept(op, nullptr));
  EXPECT_FALSE(orient->Accept(program, nullptr));
  op->Attach(orient, 2, nullptr);
  EXPECT_EQ(op->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY), orient);
  EXPECT_EQ(op->AskGroupOfKind(Orv::CAM_GROUP_PROGRAM), program);
  EXPECT_EQ(op->AskParent(), orient);
  EXPECT_EQ(op->AskTypeCode(), 210);
  EXPECT_EQ(RM_ask_entity_type(op->GetTag()), 100);
  EXPECT_TRUE(Orv::OM::IsSubClass(op->GetClassId(), Orv::OPRClassId));
  EXPECT_TRUE(dynamic_cast<Orv::SCOPR_data*>(CSO_ask_object_of_tag(cam.data_of(op))) != nullptr);

  tag_t data = cam.data_of(op), found = NULL_TAG;
  int one = 1, two = 2, status = 0;
  et0148(&data, &one, &found, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(found, op->GetTag());
  et0148(&data, &two, &found, &status);
  EXPECT_NE(status, 0);

  orient->Remove(op);
  EXPECT_EQ(op->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY), nullptr);
  EXPECT_EQ(zjhost::testing::error_code([&] { program->Delete(); }), zjhost::kStrictBadArgument);
  tag_t orient_tag = orient->GetTag();
  orient->Delete();
  EXPECT_EQ(TAG_ask_pointer_of_tag(orient_tag), nullptr);
  Orv::PARAM** members = nullptr;
  int count = 0;
  geometry->AskMembers(&members, &count);
  EXPECT_EQ(count, 0);

  // The object's item list is the entity's list records.
  cam.items(op, {{1001, "NAME"}, {7, ""}, {1017, "T"}});
  CAM_item_id_s* items = nullptr;
  op->AskItemList(&count, &items);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(items[2].text, "T");
  SM_free(items);
}

// A walk of a group's descendants with a cursor: depth first, each object once; a
// member added or removed during the walk shows in the steps that follow.
TEST(CamParams, DescendantWalkFollowsMembershipChanges) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* group = cam.group(Orv::MILL_mthdClassId, program);
  Orv::PARAM* first = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  Orv::PARAM* second = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
  auto walk = [&](int from) {
    std::vector<Orv::PARAM*> seen;
    int cursor = from;
    for (Orv::PARAM* p = program->AskNextDescendant(1, &cursor); p != nullptr; p = program->AskNextDescendant(1, &cursor))
      seen.push_back(p);
    return seen;
  };
  EXPECT_EQ(walk(0), (std::vector<Orv::PARAM*>{group, first, second}));

  int cursor = 0;
  EXPECT_EQ(program->AskNextDescendant(1, &cursor), group);
  Orv::PARAM* third = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  EXPECT_EQ(program->AskNextDescendant(1, &cursor), first);
  EXPECT_EQ(program->AskNextDescendant(1, &cursor), third);
  group->Remove(first);
  EXPECT_EQ(program->AskNextDescendant(1, &cursor), nullptr);  // second moved up to place 2
  EXPECT_EQ(walk(0), (std::vector<Orv::PARAM*>{group, third, second}));
  EXPECT_EQ(walk(2), (std::vector<Orv::PARAM*>{second}));
}

// The CUTTER (type 109) of a part, by name.
tag_t cutter_named(tag_t part, const std::string& name) {
  for (tag_t t : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), Orv::RM_TYPE_CAM_TOOL))
    if (dynamic_cast<Orv::CUTTER*>(zjhost::object_of_tag(t)) != nullptr && Orv::OM::UserObjectName::Get(t) == name)
      return t;
  return NULL_TAG;
}

// An old tool keeps the tool block it was made from; the CUTTER that replaces it takes
// the block over, and the part's text form writes it and reads it back.
TEST(CamParams, AConvertedOldToolKeepsItsToolBlock) {
  PartBuilder b;
  b.workPart();
  zjhost::GlobalBlock* mdcmt = zjhost::block("mdcmt");
  mdcmt->set_real(0, 10.0);
  mdcmt->set_real(16, 4.0);
  mdcmt->set_int(140, -939);
  mdcmt->set_int(144, 102);
  const std::vector<unsigned char> made(mdcmt->data(), mdcmt->data() + mdcmt->size());
  const tag_t old = GMI_create_tool(2, "BALL10", 0);
  mdcmt->clear();  // the block moves on to the next tool
  EXPECT_EQ(zjhost::cam::tool_block(old), made);

  CUTTER_convert_tools();
  const tag_t cutter = cutter_named(b.part(), "BALL10");
  ASSERT_NE(cutter, NULL_TAG);
  EXPECT_EQ(zjhost::cam::tool_block(cutter), made);
  zjhost::rm::delete_entity(old);  // as the conversion's later step does

  const std::string text = zjhost::text_form::write(b.part());
  zjhost::reset_all();
  const tag_t again = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::cam::tool_block(cutter_named(again, "BALL10")), made) << text;
  EXPECT_EQ(zjhost::text_form::write(again), text);
}

// An operation's associated object is answered while it lives: once deleted it is
// none, and its test answers no object made since in its place.
TEST(CamParams, AnAssociatedObjectIsNoneOnceDeleted) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId,
                                 cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD)));
  Orv::PARAM* associated = cam.object(Orv::OPR_dataClassId);
  zjhost::cam::set_associated_object(op->GetTag(), associated, true);
  EXPECT_EQ(PMOP_ask_associated_object(op), associated);
  EXPECT_TRUE(PMOP_test_associated_object(associated));
  OM_delete_object(associated);
  std::vector<Orv::PARAM*> made;
  for (int i = 0; i < 64; ++i) made.push_back(cam.object(Orv::OPR_dataClassId));
  EXPECT_EQ(PMOP_ask_associated_object(op), nullptr);
  for (Orv::PARAM* m : made) EXPECT_FALSE(PMOP_test_associated_object(m));
}

// Services that give something back do their work before an error injected into them
// is raised: the operation's clearance list and a function's lines are gone either way.
TEST(CamParams, AGiveBackThatReportsAnErrorHasGivenBackFirst) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Orv::PARAM* group = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
  Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  Orv::Cam::Clrgeom* const clearance[1] = {Orv::Cam::ClrgeomAutoPlaneFactory::Create(b.part(), 6.0)};
  CAM_set_clearance_list(op, 1, clearance);
  zjhost::faults().raise("OPR_release_clearance_list", 4711);
  EXPECT_THROW(OPR_release_clearance_list(op), Orv::Error::Exception);
  int count = -1;
  Orv::Cam::Clrgeom** list = nullptr;
  CAM_ask_clearance_list(op, &count, &list);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, nullptr);
  SM_free(list);

  KMC_function_data_t data;
  KMC_init_function_data(&data);
  data.lines = {"a = 1", "b = 2"};
  zjhost::faults().raise("KMC_free_function_data", 4712);
  EXPECT_THROW(KMC_free_function_data(&data), Orv::Error::Exception);
  EXPECT_TRUE(data.lines.empty());
  zjhost::faults().clear();
}

}  // namespace
