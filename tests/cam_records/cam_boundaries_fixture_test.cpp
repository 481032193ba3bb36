// The shipped CAM part of version 18 in the text form: pocket, surface-contour and lathe
// operations with old boundary member, header and user-boundary records, its making,
// its round trip, and the boundary pass run over its operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boundary_records.h"
#include "cam_records/post_boundaries.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;

const std::string kV18 = std::string(VARNEL_FIXTURES) + "/cam-v18-boundaries.json";

using namespace boundary_records;

// An operation of the subtype named `name` with its parameter set.
void operation(PartBuilder& pb, const std::string& label, int subtype, const std::string& name) {
  pb.entity(100, subtype).as(label).name(name).entity(107, subtype).as(label + "_ps");
  pb.build();
  zjhost::cam::link_parameter_set(pb.tag(label), pb.tag(label + "_ps"));
  zjhost::cam::add_operation_header(pb.tag(label), subtype);
  const int id[4] = {2, 0, subtype, 0};
  const tag_t pset = pb.tag(label + "_ps");
  et0701(&pset, id);
}
tag_t geometry(PartBuilder& pb, const std::string& op, int kind) {
  pb.entity(RM_TYPE_CAM_GEOMETRY, kind).as(op + "_g" + std::to_string(kind));
  pb.build();
  const tag_t o = pb.tag(op), g = pb.tag(op + "_g" + std::to_string(kind));
  et0103(&o, &g, &kind);
  return g;
}
tag_t make_v18() {
  zjhost::testing::reset();
  PartBuilder pb;
  pb.workPart().version(18).fileName("cam-v18-boundaries.prt");
  for (int i = 1; i <= 8; ++i) pb.entity(9).as("c" + std::to_string(i));
  operation(pb, "pocket", 110, "POCKET_USER");
  operation(pb, "contour", 210, "CONTOUR_AREA");
  operation(pb, "turn", 310, "ROUGH_TURN");
  const auto c = [&pb](int i) { return pb.tag("c" + std::to_string(i)); };

  zjhost::cam::entity_block(pb.tag("pocket_ps"), "pockep")->set_int(296, 1);
  const tag_t pocket = geometry(pb, "pocket", 1);
  old_member(pocket, true, c(1), 1);
  old_member(pocket, true, c(2), 2);
  old_header(pocket, 1);
  old_header(pocket, 2);
  const tag_t users = geometry(pb, "pocket", 4);
  user_item(users, c(6), 1);
  user_item(users, c(7), 1);
  user_item(users, c(8), 2);

  const tag_t contour = geometry(pb, "contour", 1);
  old_member(contour, true, c(3), 1);
  old_header(contour, 1);
  // A user boundary of an operation other than pocket and cavity stays for the V10.6 layout.
  user_item(geometry(pb, "contour", 4), c(6), 3);

  const tag_t turn = geometry(pb, "turn", 3);
  old_member(turn, false, c(4), 1);
  old_member(turn, false, c(5), 1);
  old_header(turn, 1);
  return pb.part();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamBoundaryFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v18-boundaries.json") << zjhost::text_form::write(make_v18());
}

TEST(CamBoundaryFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kV18);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_v18()), text);
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

// The operation named `name` and its geometry of the kind.
tag_t geometry_of(const std::string& name, int kind) {
  const int type = 100;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;) {
    if (Orv::OM::UserObjectName::Get(op) != name) continue;
    zjhost::block("edblkp")->set_tag(0, op);
    int error = 0;
    tag_t g = NULL_TAG;
    gmi136(&kind, &error, &g);
    return g;
  }
  return NULL_TAG;
}
TEST(CamBoundaryFixture, TheBoundaryPassOverTheVersion18Part) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kV18));
  const int type = 100;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;) cam_convert_oper_boundaries(op);

  // Members become member items (their records gone), headers class-10 items after them.
  const tag_t pocket = geometry_of("POCKET_USER", 1);
  EXPECT_EQ(count_of(pocket, kMillMember), 0);
  EXPECT_EQ(count_of(pocket, kHeader), 0);
  EXPECT_EQ(item_kinds(pocket), (std::vector<int>{9, 9, 1, 2}));
  EXPECT_EQ(item_kinds(geometry_of("CONTOUR_AREA", 1)), (std::vector<int>{9, 1}));
  const tag_t turn = geometry_of("ROUGH_TURN", 3);
  EXPECT_EQ(count_of(turn, kLatheMember), 0);
  EXPECT_EQ(item_kinds(turn), (std::vector<int>{9, 9, 3}));  // one boundary: one header

  // The pocket's user boundary of type 1 keeps one item per boundary number and becomes
  // type 3; its floor item is a point and a direction.
  const tag_t users = geometry_of("POCKET_USER", 4);
  EXPECT_EQ(count_of(users, kUserBoundary), 0);
  EXPECT_EQ(item_kinds(users).size(), 2u);
  EXPECT_EQ(item_kinds(geometry_of("POCKET_USER", 2)), std::vector<int>{1});
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

}  // namespace
