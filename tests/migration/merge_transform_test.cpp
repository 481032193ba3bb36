// Placement of merged data: the transform kind the host receives, the entity pass
// of an identity placement, moved and announced components, and the clearance
// datasets the import brought.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "migration/part_merge.h"
#include "zjhost/evaluators.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using namespace merge_test;
using zjhost::testing::PartBuilder;

// One placement and what the merge must make of it. The matrix is given row by row, so index 1 is
// the first off-diagonal element, and the scale is handed to the merge separately instead of being
// multiplied into the diagonal.
struct KindRow {
  const char* name;
  double matrix[9];
  double origin[3];
  double scale;
  int kind;  // 0: identity, the entity pass runs instead of s8300
  // Comparisons (h805) of the identity test: diagonal, off-diagonal, scale,
  // translation, up to the first that fails.
  std::size_t comparisons;
};

// The identity test compares 3 diagonal elements, 6 off-diagonal ones, the scale and 3 translation
// components, 13 in total when nothing fails. Translation stops at its x of 1: 3 + 6 + 1 + 1 = 11.
// Both scaled rows stop at the scale, 3 + 6 + 1 = 10, so the moved one costs no more. A rotation
// or mirror fails on the first diagonal element, a shear on the first off-diagonal one, 3 + 1 = 4.
// A sheared matrix gets kind 9 with or without a translation.
const KindRow kKinds[] = {
    {"Identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 1.0, 0, 13},
    {"Translation", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, 1.0, 1, 11},
    {"UniformScale", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 2.0, 2, 10},
    {"UniformScaleMoved", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 0, 0}, 2.0, 2, 10},
    {"Rotation", {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, 1.0, 9, 1},
    {"Mirror", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 1.0, 9, 1},
    {"ShearIsNoTranslation", {1, 0.5, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}, 1.0, 9, 4},
    {"ShearIsNoIdentity", {1, 0.5, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 1.0, 9, 4},
};

class TransformKind : public ::testing::TestWithParam<KindRow> {};

// Kind 0 must leave s8300 uncalled and run the entity pass of d7390, d7391 and d7392; the other
// kinds must call s8300 once and leave d7390 out. The comparison count is checked on both paths.
TEST_P(TransformKind, HostTransformGetsTheKind) {
  const KindRow& row = GetParam();
  PartBuilder t;
  // Two solid entities that differ in the second argument give the entity pass one to take and one
  // to pass over: body must reach d7391, face must not.
  t.workPart().fileName("t.prt").entity(RM_TYPE_SOLID, 0).as("body").entity(RM_TYPE_SOLID, 3).as("face");
  tag_t target = t.build();
  PartBuilder s;
  s.fileName("s.prt").entity(RM_TYPE_LINE);
  tag_t source = s.build();
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  zjhost::journal().watch("h805");
  EXPECT_EQ(PART_merge_part(target, source, "s", &modes, &g, row.matrix, row.origin, row.scale, EXP_DECLASH_DEFAULT,
                            false, false),
            0);
  EXPECT_EQ(zjhost::journal().count("h805"), row.comparisons);
  auto s8300 = zjhost::journal().calls_of("s8300");
  if (row.kind == 0) {
    EXPECT_TRUE(s8300.empty());
    EXPECT_EQ(zjhost::journal().count("d7390"), 1u);
    EXPECT_EQ(zjhost::journal().count("d7392"), 1u);
    std::vector<std::string> passed = calls("d7391");
    auto has = [&](tag_t e) {
      // The journal prints the argument with an ampersand before the tag, so tag 12 would appear
      // as d7391(&12).
      return std::find(passed.begin(), passed.end(), "d7391(&" + std::to_string(e) + ")") != passed.end();
    };
    EXPECT_TRUE(has(t.tag("body")));
    EXPECT_FALSE(has(t.tag("face")));
  } else {
    ASSERT_EQ(s8300.size(), 1u);
    // The argument is journalled as quoted text with the kind as the last of six integers: a
    // rotation gives "0 0 0 0 0 9", quotes included. The trnsf block must hold the same kind after
    // the merge.
    EXPECT_EQ(s8300[0].args[0], "\"0 0 0 0 0 " + std::to_string(row.kind) + "\"");
    EXPECT_EQ(zjhost::block("trnsf")->get_int(zjhost::kTrnsfKind), row.kind);
    EXPECT_EQ(zjhost::journal().count("MERCAM__transform_cam_objects"), 1u);
    EXPECT_EQ(zjhost::journal().count("d7390"), 0u);
  }
}

// The row name becomes part of the test name. GoogleTest accepts letters, digits and underscores
// there and no duplicates, which limits the names a new row can take.
INSTANTIATE_TEST_SUITE_P(Rows, TransformKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

struct InstanceFixture {
  tag_t target = NULL_TAG, source = NULL_TAG;
  std::vector<tag_t> instances;
};
// The list holds the source's instances in creation order. An earlier instance goes into the
// target and is left out of the list, so a test can tell whether the merge counts or moves it.
InstanceFixture with_instances(int count, bool earlier_instance) {
  InstanceFixture f;
  PartBuilder t;
  t.workPart().fileName("t.prt");
  f.target = t.build();
  PartBuilder s;
  s.fileName("s.prt");
  f.source = s.build();
  if (earlier_instance) zjhost::occ::add_instance(PART_ask_occ_part_of_part(f.target));
  for (int i = 0; i < count; ++i) f.instances.push_back(zjhost::occ::add_instance(PART_ask_occ_part_of_part(f.source)));
  return f;
}

// Holds values copied while the callback runs, so a test can inspect them after the merge has
// returned.
struct Seen {
  unsigned instance;
  bool first;
  bool no_earlier;
};
// The client pointer is the vector given at registration, so that vector has to live until the
// merge is over.
void record_instance(void* data, void* client) {
  auto* d = static_cast<PART_merge_ins_CB_data_s*>(data);
  static_cast<std::vector<Seen>*>(client)->push_back({d->instance, d->first, d->no_earlier_instances});
}

// With a loaded child, the first instance is logged and the walk goes on to the grandchild. The
// second instance has a child that is not loaded and must not be logged itself, though it still
// gets its callback.
TEST(MergeInstances, IdentityLogsLoadedTreesAndCallsBackOncePerInstance) {
  InstanceFixture f = with_instances(2, false);
  // The first instance's child part is loaded and holds an instance of its own;
  // the second's is not loaded.
  tag_t child = zjhost::create_part("child.prt");
  tag_t child_occ = PART_ask_occ_part_of_part(child);
  tag_t grandchild = zjhost::occ::add_instance(child_occ);
  zjhost::occ::set_child(f.instances[0], child_occ, true);
  zjhost::occ::set_child(grandchild, PART_ask_occ_part_of_part(zjhost::create_part("leaf.prt")), true);
  tag_t unloaded = zjhost::create_part("unloaded.prt");
  zjhost::occ::set_child(f.instances[1], PART_ask_occ_part_of_part(unloaded), false);
  std::vector<Seen> seen;
  CALLBACK_register(PART_merge_instance_reason, &record_instance, &seen);
  zjhost::journal().watch("UPDATE_log_entity_to_update");
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  EXPECT_EQ(PART_merge_part(f.target, f.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false,
                            false),
            0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].instance, f.instances[0]);
  EXPECT_TRUE(seen[0].first);
  EXPECT_FALSE(seen[1].first);
  // The target was built without an instance, so both callbacks report none earlier. The second
  // does so too, although another merged instance came before it: the flag is about the target
  // before the merge.
  EXPECT_TRUE(seen[0].no_earlier && seen[1].no_earlier);
  // An identity placement leaves the components where they are.
  EXPECT_EQ(zjhost::journal().count("OCC_move_component"), 0u);
  const std::vector<std::string> updated = calls("UPDATE_log_entity_to_update");
  auto logged = [&](tag_t t) {
    return std::find(updated.begin(), updated.end(), "UPDATE_log_entity_to_update(" + std::to_string(t) + ")") !=
           updated.end();
  };
  EXPECT_TRUE(logged(f.instances[0]));
  EXPECT_TRUE(logged(grandchild));
  EXPECT_FALSE(logged(f.instances[1]));
}

// The instance tree of a deep assembly is logged whole, deepest instance included;
// an assembly whose part holds an instance of itself ends the walk there.
TEST(MergeInstances, InstanceTreeLoggingWalksDeepAndSelfHoldingAssemblies) {
  zjhost::testing::reset();
  // A walk that recursed once per level would nest 20000 calls here.
  constexpr int kDepth = 20000;
  std::vector<tag_t> chain;  // chain[k] is an instance of level k's part whose child is level k + 1
  tag_t occ = PART_ask_occ_part_of_part(zjhost::create_part("level0.prt"));
  const tag_t top_occ = occ;
  // Adds one instance per level and moves down to its child. The tree is thus a single path, which
  // fixes the expected logging order from top to bottom.
  for (int k = 0; k < kDepth; ++k) {
    tag_t instance = zjhost::occ::add_instance(occ);
    tag_t child = PART_ask_occ_part_of_part(zjhost::create_part("level" + std::to_string(k + 1) + ".prt"));
    zjhost::occ::set_child(instance, child, true);
    chain.push_back(instance);
    occ = child;
  }
  // The deepest part holds an instance of the top part again, whose first instance
  // leads back into the path.
  const tag_t back = zjhost::occ::add_instance(occ);
  zjhost::occ::set_child(back, top_occ, true);
  zjhost::journal().watch("UPDATE_log_entity_to_update");
  PART__merge_log_instance_tree(chain.front());
  const std::vector<zjhost::Call> logged = zjhost::journal().calls_of("UPDATE_log_entity_to_update");
  // The count is the 20000 chain instances, then back, then chain[0] a second time as the instance
  // held by the top part: 20002 entries.
  ASSERT_EQ(logged.size(), static_cast<std::size_t>(kDepth) + 2);
  for (int k : {0, 1, kDepth - 1}) EXPECT_EQ(logged[k].args[0], std::to_string(chain[k])) << k;
  EXPECT_EQ(logged[kDepth].args[0], std::to_string(back));
  EXPECT_EQ(logged[kDepth + 1].args[0], std::to_string(chain[0]));  // logged, not entered again
}

// The target's own earlier instance must stay put, so two moves are expected although three
// instances exist after the merge.
TEST(MergeInstances, PlacementMovesEveryNewInstanceWithTheTransposedMatrix) {
  InstanceFixture f = with_instances(2, true);
  std::vector<Seen> seen;
  CALLBACK_register(PART_merge_instance_reason, &record_instance, &seen);
  const double rotation[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const double origin[3] = {10, 0, 0};
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  PART_merge_part(f.target, f.source, "s", &modes, &g, rotation, origin, 1.0, EXP_DECLASH_DEFAULT, false, false);
  auto moves = zjhost::journal().calls_of("OCC_move_component");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].args[0], std::to_string(f.instances[0]));
  EXPECT_EQ(moves[1].args[0], std::to_string(f.instances[1]));
  // Rows of the 4 x 4 matrix: the transposed rotation with the translation as last column.
  EXPECT_EQ(moves[0].args[1], "\"0 1 0 10 -1 0 0 0 0 0 1 0 0 0 0 1\"");
  EXPECT_EQ(moves[0].args[2], "true");
  ASSERT_EQ(seen.size(), 2u);
  // The earlier instance in the target clears the flag, even for the first merged instance.
  EXPECT_FALSE(seen[0].no_earlier);
}

TEST(MergeInstances, NoInstanceNoCallback) {
  InstanceFixture f = with_instances(0, false);
  std::vector<Seen> seen;
  CALLBACK_register(PART_merge_instance_reason, &record_instance, &seen);
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  // A translation is used instead of the identity, so the absence of moves comes from the lack of
  // instances and not from a placement that needs none.
  const double origin[3] = {1, 0, 0};
  PART_merge_part(f.target, f.source, "s", &modes, &g, kIdentity, origin, 1.0, EXP_DECLASH_DEFAULT, false, false);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(zjhost::journal().count("OCC_move_component"), 0u);
}

// Runs during the merge and adds a dataset to the target, which makes that dataset new compared
// with those present before the call.
void add_dataset(void* data, void*) {
  zjhost::occ::add_clearance_dataset(static_cast<PART_merge_part_CB_data_s*>(data)->target);
}

// Each placement holds its matrix's rows as columns (the moved components' matrix is
// transposed the same way), so a rotated merge or coordinate system turns the new
// datasets as it turns the components.
TEST(MergeClearance, NewDatasetsTakeTheInverseCsysTimesThePlacement) {
  const double quarter_turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  struct Row {
    const char* name;
    const double* csys_matrix;
    double csys_origin[3];
    const double* matrix;
    double origin[3];
    double scale;
    // Holds the 4 x 4 result row by row. In ScaledAndMoved the coordinate system's origin 1, 2, 3
    // is subtracted from the translation 10, 0, 0, giving 9, -2, -3 in the last column, with the
    // scale 2 on the diagonal. In RotatedCsys the placement of the coordinate system is the
    // transposed quarter turn, whose inverse is the quarter turn as written, so the translation
    // 10, 0, 0 becomes 0, 10, 0.
    double expected[16];
  } rows[] = {
      {"ScaledAndMoved", kIdentity, {1, 2, 3}, kIdentity, {10, 0, 0}, 2.0,
       {2, 0, 0, 9, 0, 2, 0, -2, 0, 0, 2, -3, 0, 0, 0, 1}},
      {"RotatedMerge", kIdentity, {0, 0, 0}, quarter_turn, {10, 0, 0}, 1.0,
       {0, 1, 0, 10, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"RotatedCsys", quarter_turn, {0, 0, 0}, kIdentity, {10, 0, 0}, 1.0,
       {0, -1, 0, 0, 1, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    zjhost::testing::reset();
    PartBuilder t;
    t.workPart().fileName("t.prt");
    tag_t target = t.build();
    // Present before the merge, so it must come out without a transform. It is also the starting
    // point from which the added dataset is found.
    tag_t before = zjhost::occ::add_clearance_dataset(target);
    PartBuilder s;
    s.fileName("s.prt").entity(RM_TYPE_COORDINATE_SYSTEM, 1).as("csys");
    tag_t source = s.build();
    zjhost::views::set_csys(s.tag("csys"), r.csys_origin, r.csys_matrix);
    CALLBACK_register(PART_merge_part_reason, &add_dataset, nullptr);
    PART_import_modes_s modes = default_modes();
    unsigned g = 0;
    PART_merge_part(target, source, "s", &modes, &g, r.matrix, r.origin, r.scale, EXP_DECLASH_DEFAULT, false, false);
    MTX4_s m{};
    double scale = 0;
    EXPECT_FALSE(zjhost::occ::dataset_transform(before, &m, &scale));
    tag_t added = CLEAR_ask_next_dataset(target, before);
    ASSERT_TRUE(zjhost::occ::dataset_transform(added, &m, &scale));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], r.expected[i], 1e-12) << i;
    // The scale is handed back on its own as well, although the matrix already contains it: the
    // first row has 2 in both places.
    EXPECT_EQ(scale, r.scale);
  }
}

TEST(MergeMath, InvertAndMultiplyGiveTheIdentity) {
  // The upper left 3 x 3 part has determinant 2 * 1 + 1 * 4 = 6, so an inverse exists, and the
  // last column adds a translation to be undone.
  MTX4_s a{{2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 2, 0, 0, 0, 1}};
  MTX4_s inv{}, prod{};
  MTX4_invert(&a, &inv);
  MTX4_multiply(&a, &inv, &prod);
  // Indices 0, 5, 10 and 15, the multiples of 5, are the diagonal of a 4 x 4 matrix.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << i;
  // A matrix of zeros has determinant 0, so the inversion must raise an error.
  MTX4_s singular{};
  EXPECT_NE(zjhost::testing::error_code([&] { MTX4_invert(&singular, &inv); }), 0);
}

}  // namespace
