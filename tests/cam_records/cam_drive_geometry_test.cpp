// Drive geometry of old operations: contour items, PLM region start and end cells,
// Zzsurf start points and cavity items, on plain entities and on converted faces,
// and the V16 fix of contour items and missing PLM start corners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/drive_geometry.h"
#include "drive_geometry_fixture.h"
#include "varnel/cam_records.h"
#include "zjhost/testing/reset.h"

namespace {

using namespace drive_fixture;
using zjhost::testing::PartBuilder;

// Runs the drive geometry conversion and the V16 fix on small operations and checks what they
// write into the items. A test builds an operation with its parameter set and geometry entity,
// fills the parameter block the subtype uses, adds items, runs the step and reads the items back.
// The operation must be built before its blocks or geometry are asked for by label, and an item
// must be read before its image is looked at. The builder and the host's entities are shared
// state, so a test that starts a second part resets the host and replaces the builder together.
class DriveGeometry : public ::testing::Test {
 protected:
  // An operation with a parameter set of the subtype and a CAM geometry entity.
  void operation(int subtype, const std::string& label = "op") {
    pb_.workPart();
    pb_.entity(100, subtype).as(label).entity(107, subtype).as(label + "_ps");
    pb_.entity(RM_TYPE_CAM_GEOMETRY, 2).as(label + "_g").entity(71, 22).as(label + "_e");
    pb_.build();
    // Tags are looked up only after build(). The link is what ties the blocks, which sit on the
    // parameter set, to the operation being converted.
    zjhost::cam::link_parameter_set(t(label), t(label + "_ps"));
    const tag_t op = t(label), g = t(label + "_g");
    const int kind = 2;
    et0103(&op, &g, &kind);
  }
  zjhost::GlobalBlock& block(const char* name, const std::string& label = "op") {
    return *zjhost::cam::entity_block(t(label + "_ps"), name);
  }
  tag_t t(const std::string& label) const { return pb_.tag(label); }
  tag_t geometry(const std::string& label = "op") const { return t(label + "_g"); }
  tag_t plain() const { return t("op_e"); }
  // Item i's ints from 440 and reals from 248, read back.
  std::vector<int> ints(int i, int n = 10) {
    EXPECT_TRUE(read_item(geometry(), 2, i));
    std::vector<int> out;
    // Element k is the word at byte 440 + 4k, so the default of ten ends at byte 476 and the v
    // flag at 480 is not part of the result.
    for (int k = 0; k < n; ++k) out.push_back(image().get_int(440 + 4 * static_cast<std::size_t>(k)));
    return out;
  }
  std::vector<double> reals(int i) {
    EXPECT_TRUE(read_item(geometry(), 2, i));
    return {image().get_real(248), image().get_real(256), image().get_real(264), image().get_real(272)};
  }
  tag_t entity_of(int i) {
    EXPECT_TRUE(read_item(geometry(), 2, i));
    return image().get_tag(mg::kEntity);
  }
  void contour(int method) {
    // These four words come back in a converted item at bytes 448, 452, 456 and 460, in the order
    // 256, 260, 264, 296. Before any mapping of directions that is 1, method, 3, 9.
    zjhost::GlobalBlock& c = block("contup");
    c.set_int(256, 1);
    c.set_int(260, method);
    c.set_int(264, 3);
    c.set_int(296, 9);
  }
  PartBuilder pb_;
};

// Ints of an item from byte 440: kind, drive kind, 448 .. 468, 472, 476, 480.
std::vector<int> item_ints(int kind, int u_flag = 0, int v_flag = 0) {
  // The flags are elements 9 and 10, which puts them at bytes 476 and 480.
  return {kind, 0, 0, 0, 0, 0, 0, 0, 0, u_flag, v_flag};
}

TEST_F(DriveGeometry, MethodFourAppendsOneItemForTheOperation) {
  operation(210);
  // The three numbers after the label are swap, u reversal and v reversal, so this face only has
  // its parameters swapped.
  const tag_t face = make_face(pb_, "nf", 1, 0, 0);
  contour(4);
  add_item(geometry(), 2, {face, item_ints(13)});
  add_item(geometry(), 2, {plain(), item_ints(3)});
  // The appended item draws on more than one source: kind and entity as in item 1, but the flags
  // 1, 1 that only this item has. Its real 0.5 is not carried over.
  add_item(geometry(), 2, {plain(), item_ints(13, 1, 1), {0.5}});
  cam_convert_drive_geometry_v10();
  ASSERT_EQ(item_count(geometry(), 2), 4);
  // The appended item: kind kept, drive words from contup, the kept flags; directions
  // re-oriented on the face (swap, both flags: 1 -> 3, 3 -> 1).
  EXPECT_EQ(ints(4), (std::vector<int>{13, 212, 3, 4, 1, 9, 1, 1, 0, 0}));
  EXPECT_EQ(reals(4), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(entity_of(4), face);
  // The items read are not changed.
  EXPECT_EQ(ints(1), (std::vector<int>{13, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(reals(3)[0], 0.5);
}

TEST_F(DriveGeometry, MethodFourOnAPlainEntityAndMethodTwo) {
  operation(211);
  contour(4);
  add_item(geometry(), 2, {plain(), item_ints(3, 0, 1)});
  cam_convert_drive_geometry_v10();
  // On a plain entity the directions 1 and 3 stay as they are in the block. The v flag, read from
  // byte 480, turns up at byte 468 of the new item.
  EXPECT_EQ(ints(2), (std::vector<int>{3, 211, 1, 4, 3, 9, 0, 1, 0, 0}));

  zjhost::testing::reset();
  pb_ = PartBuilder();
  operation(210);
  const tag_t face = make_face(pb_, "nf", 1, 0, 0);
  contour(2);
  add_item(geometry(), 2, {face, item_ints(13)});
  add_item(geometry(), 2, {plain(), item_ints(7)});  // no contour item
  add_item(geometry(), 2, {plain(), item_ints(3, 1, 0)});
  cam_convert_drive_geometry_v10();
  // Method 2 rewrites the items in place, so the count stays at three, and the flags are not
  // copied to bytes 464 and 468 as they are with method 4.
  ASSERT_EQ(item_count(geometry(), 2), 3);
  // Swap alone with only the u flag exchanges 1 and 2.
  EXPECT_EQ(ints(1), (std::vector<int>{13, 210, 2, 2, 3, 9, 0, 0, 0, 0}));
  EXPECT_EQ(ints(2)[1], 0);
  EXPECT_EQ(ints(3), (std::vector<int>{3, 210, 1, 2, 3, 9, 0, 0, 0, 1}));
}

TEST_F(DriveGeometry, ItemsWithoutEntityGoWithoutSkippingTheNext) {
  operation(210);
  contour(2);
  add_item(geometry(), 2, {plain(), item_ints(13)});
  // Two items without entity in a row are the hard case: once item 2 is deleted, item 3 moves into
  // its place, and a loop that steps on regardless would leave it there.
  add_item(geometry(), 2, {NULL_TAG, item_ints(13)});
  add_item(geometry(), 2, {NULL_TAG, item_ints(13)});
  add_item(geometry(), 2, {t("op_ps"), item_ints(3)});
  cam_convert_drive_geometry_v10();
  ASSERT_EQ(item_count(geometry(), 2), 2);
  EXPECT_EQ(entity_of(1), plain());
  EXPECT_EQ(entity_of(2), t("op_ps"));
  EXPECT_EQ(ints(1)[1], 210);
  EXPECT_EQ(ints(2)[1], 210);  // the last item is reached, none is read past the end
}

// A PLM region of rows x columns cells on one face each.
class PlmRegion : public DriveGeometry {
 protected:
  // The reals at 104 and 112 are the start point, those at 88 and 96 the end point, and the int at
  // 276 is the corner code. Cells count from 1, row by row, so cell (row, column) is item (row -
  // 1) * columns + column.
  void region(int rows, int columns, int start_row, int start_column, int end_row, int end_column, tag_t face) {
    operation(230);
    zjhost::GlobalBlock& p = block("plmp");
    p.set_real(104, 0.25);
    p.set_real(112, 0.5);
    p.set_real(88, 0.75);
    p.set_real(96, 1.0);
    p.set_int(276, 3);
    p.set_int(280, start_row);
    p.set_int(284, start_column);
    p.set_int(288, end_row);
    p.set_int(292, end_column);
    p.set_int(296, rows);
    p.set_int(300, columns);
    for (int k = 0; k < rows * columns; ++k) add_item(geometry(), 2, {face, {0}});
  }
};

TEST_F(PlmRegion, StartAndEndInOneCellOnAFaceMapTheBox) {
  const double box[4] = {2.0, 4.0, 10.0, 20.0};
  pb_.workPart();
  const tag_t face = make_face(pb_, "nf", 0, 0, 0, false, box);
  region(1, 2, 1, 2, 1, 2, face);
  cam_convert_drive_geometry_v10();
  // The subtype at byte 448 marks the start cell and at byte 452 the end cell; here one item is
  // both. Corner code, row and column of the start follow from byte 456.
  EXPECT_EQ(ints(2, 6), (std::vector<int>{0, 0, 230, 230, 3, 1}));
  EXPECT_EQ(ints(2, 7)[6], 2);
  // The fractions are stretched over the face's box: 2 + 0.25 * 2 = 2.5 and 10 + 0.5 * 10 = 15 for
  // the start, 2 + 0.75 * 2 = 3.5 and 10 + 1.0 * 10 = 20 for the end.
  EXPECT_EQ(reals(2), (std::vector<double>{2.5, 15.0, 3.5, 20.0}));
  EXPECT_EQ(ints(1, 3), (std::vector<int>{0, 0, 0}));
}

TEST_F(PlmRegion, StripsMapTheCornerSquareGridsOnlyThePoint) {
  pb_.workPart();
  const tag_t face = make_face(pb_, "nf", 0, 1, 0);  // u reversed
  region(1, 3, 1, 1, 1, 3, face);
  cam_convert_drive_geometry_v10();
  EXPECT_EQ(ints(1, 6), (std::vector<int>{0, 0, 230, 0, 5, 1}));  // strip rule: 3 -> 5
  // Reversing u turns 0.25 into 1 - 0.25 = 0.75 and leaves v alone. The end point goes from 0.75
  // to 0.25 in the same way.
  EXPECT_DOUBLE_EQ(reals(1)[0], 0.75);
  EXPECT_DOUBLE_EQ(reals(1)[1], 0.5);
  EXPECT_EQ(ints(3, 4), (std::vector<int>{0, 0, 0, 230}));
  EXPECT_DOUBLE_EQ(reals(3)[2], 0.25);
  EXPECT_DOUBLE_EQ(reals(3)[3], 1.0);

  zjhost::testing::reset();
  pb_ = PartBuilder();
  pb_.workPart();
  const tag_t f2 = make_face(pb_, "nf", 0, 1, 0);
  region(2, 2, 2, 1, 1, 2, f2);
  cam_convert_drive_geometry_v10();
  // Cell (2, 1) is item 3: corner kept, point mapped; the end cell (1, 2) is item 2.
  EXPECT_EQ(ints(3, 6), (std::vector<int>{0, 0, 230, 0, 3, 2}));
  EXPECT_DOUBLE_EQ(reals(3)[0], 0.75);
  EXPECT_EQ(ints(2, 4), (std::vector<int>{0, 0, 0, 230}));
}

TEST_F(PlmRegion, MismatchedGridOrCellWithoutEntityIsLeft) {
  pb_.workPart();
  region(2, 2, 1, 1, 2, 2, NULL_TAG);
  cam_convert_drive_geometry_v10();
  // A grid that matches its four items does get as far as one et1199 call, even though the cell
  // has no entity. The mismatched grids below must not get that far.
  EXPECT_EQ(zjhost::journal().calls_of("et1199").size(), 1u);
  EXPECT_EQ(ints(1, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(item_count(geometry(), 2), 4);

  zjhost::testing::reset();
  pb_ = PartBuilder();
  pb_.workPart();
  region(2, 2, 1, 1, 2, 2, NULL_TAG);
  block("plmp").set_int(300, 3);  // 2 x 3 cells, 4 items: no cell is read
  cam_convert_drive_geometry_v10();
  // The product of -2 and -2 is 4, which equals the item count, so comparing the product alone
  // would accept this grid.
  block("plmp").set_int(296, -2);
  block("plmp").set_int(300, -2);
  cam_convert_drive_geometry_v10();
  EXPECT_EQ(zjhost::journal().count("et1199"), 0u);
  EXPECT_EQ(item_count(geometry(), 2), 4);
}

TEST_F(DriveGeometry, ZzsurfStartPointAndCavityItems) {
  operation(240);
  const tag_t face = make_face(pb_, "nf", 1, 0, 1);
  block("zzsurp").set_real(0, 0.2);
  block("zzsurp").set_real(8, 0.7);
  block("zzsurp").set_int(164, 1);
  add_item(geometry(), 2, {face, {0}});
  cam_convert_drive_geometry_v10();
  EXPECT_EQ(ints(1, 3), (std::vector<int>{0, 0, 240}));
  EXPECT_EQ(ints(1, 4)[3], 2);
  EXPECT_DOUBLE_EQ(reals(1)[0], 0.7);
  // Swap puts 0.7 first and 0.2 second, and the v reversal then negates the second value.
  EXPECT_DOUBLE_EQ(reals(1)[1], -0.2);

  zjhost::testing::reset();
  pb_ = PartBuilder();
  operation(260);
  const tag_t flipped = t("op_e");
  // A face orientation of -1 turns the sign of the word at byte 448, so 4 becomes -4. The other
  // item's entity has no such orientation and keeps 4.
  zjhost::kernel::set_face_orientation(flipped, -1);
  add_item(geometry(), 2, {flipped, {0, 0, 4}});
  add_item(geometry(), 2, {t("op_ps"), {0, 0, 4}});
  cam_convert_drive_geometry_v10();
  EXPECT_EQ(ints(1, 3)[2], -4);
  EXPECT_EQ(ints(2, 3)[2], 4);
}

TEST_F(DriveGeometry, CornerCodeOfPoint) {
  const double box[4] = {0.0, 2.0, 0.0, 4.0};
  pb_.workPart();
  const tag_t face = make_face(pb_, "nf", 0, 0, 0, false, box);
  struct Case {
    double b, d;
    int code;
  };
  // The code follows the nearest side of the box and the half of that side. For (0.7, 0.2) the
  // side d = 0 is nearest, at 0.2 against 0.3 for b = 1, and the right half gives 3; (0.3, 0.8) is
  // nearest to d = 1 and its left half gives 7. The centre, equally far from the four sides, gives
  // 1.
  const Case cases[] = {{0.5, 0.5, 1}, {0.5, 0.7, 5}, {0.2, 0.1, 1}, {0.1, 0.2, 2}, {0.7, 0.2, 3},
                        {0.9, 0.4, 4}, {0.9, 0.6, 6}, {0.6, 0.9, 5}, {0.3, 0.8, 7}, {0.1, 0.6, 8}};
  for (const Case& c : cases) {
    const double point[3] = {2.0 * c.b, 4.0 * c.d, 0.0};
    EXPECT_EQ(cam_plm_corner_code_of_point(face, point), c.code) << c.b << " " << c.d;
  }
  // No box of some width, or no evaluator: no code.
  const double flat[4] = {1.0, 1.0, 0.0, 4.0};
  const tag_t degenerate = make_face(pb_, "flat", 0, 0, 0, false, flat);
  const double p[3] = {1.0, 1.0, 0.0};
  EXPECT_EQ(cam_plm_corner_code_of_point(degenerate, p), 0);
  EXPECT_EQ(cam_plm_corner_code_of_point(NULL_TAG, p), 0);
}

TEST_F(PlmRegion, V16FixFillsTheMissingStartCorner) {
  const double box[4] = {0.0, 2.0, 0.0, 4.0};
  pb_.workPart();
  const tag_t face = make_face(pb_, "nf", 0, 0, 0, false, box);
  // Start row and column 0 mean that no start cell is named. The fix then fills only the corner
  // code in the block and leaves the items alone.
  region(2, 2, 0, 0, 2, 2, face);
  zjhost::GlobalBlock& p = block("plmp");
  p.set_int(276, 0);
  p.set_real(120, 1.8);  // b = 0.9, d = 0.6: code 6
  p.set_real(128, 2.4);
  cam_fix_contour_geometry_v16();
  EXPECT_EQ(block("plmp").get_int(276), 6);
  EXPECT_EQ(ints(1, 5), (std::vector<int>{0, 0, 0, 0, 0}));

  // A start cell of its own gets the stored code.
  block("plmp").set_int(280, 1);
  // Cell (1, 2) of two columns is item 2, which receives the 6 stored by the first run at byte
  // 456.
  block("plmp").set_int(284, 2);
  cam_fix_contour_geometry_v16();
  EXPECT_EQ(ints(2, 5), (std::vector<int>{0, 0, 0, 0, 6}));
}

TEST_F(DriveGeometry, V16FixRewritesContourItemsOnly) {
  operation(210);
  const tag_t face = make_face(pb_, "nf", 1, 0, 0);
  contour(5);
  add_item(geometry(), 2, {face, item_ints(13, 1, 1)});
  // Unlike the V10 conversion, this fix keeps an item without entity and rewrites its drive words
  // too.
  add_item(geometry(), 2, {NULL_TAG, item_ints(3)});
  cam_fix_contour_geometry_v16();
  ASSERT_EQ(item_count(geometry(), 2), 2);
  EXPECT_EQ(ints(1), (std::vector<int>{13, 210, 1, 5, 3, 9, 0, 0, 0, 1}));  // not re-oriented
  EXPECT_EQ(ints(2)[1], 210);
  // Method 4 makes the V10 conversion append an item; here the count must stay at two.
  contour(4);
  cam_fix_contour_geometry_v16();
  EXPECT_EQ(item_count(geometry(), 2), 2);
}

}  // namespace
