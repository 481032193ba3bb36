// The QJ7.5 step on the setup tree, the turning tools and the machine: orientation codes
// of turning orientation groups, generic machine defaults, the walk of the setup tree,
// the group links and re-mapping of turning tools, the axes of the kinematics model,
// and host errors at each of their host calls.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cam_objects/kqj7_cam.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using Orv::OM::Object;
using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Strings = std::vector<std::string>;
using cam_test::param_sets;
using varnel::HostArray;
using namespace varnel::cam;

// A machine coordinate system whose rows are not the part's axes, so that a mix-up of
// rows shows: X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0).
constexpr double kMcs[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
constexpr double kMcsOrigin[3] = {1, 2, 3};
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// A matrix of the rows x and y (each a row of kMcs times a sign), z their cross product.
std::vector<double> frame_of(int xrow, double xs, int yrow, double ys) {
  std::vector<double> m(9);
  for (int i = 0; i < 3; ++i) {
    m[static_cast<std::size_t>(i)] = xs * kMcs[3 * xrow + i];
    m[static_cast<std::size_t>(3 + i)] = ys * kMcs[3 * yrow + i];
  }
  cross(m.data(), m.data() + 3, m.data() + 6);
  return m;
}

TEST(Qj75Orientation, TheEightCasesGiveTheirCodesWhicheverAxisTheSpindleIs) {
  // A and B name the rows of the machine coordinate system the group's rows are held
  // against: Z and X with the spindle along Z, X and Y otherwise.
  struct Case {
    double gx_sign;
    char gx;  // 'A' or 'B'
    double gy_sign;
    char gy;
    int c1, c2;
  } cases[] = {
      {1, 'A', 1, 'B', 0, 0}, {1, 'B', -1, 'A', 2, 3}, {-1, 'A', -1, 'B', 1, 1}, {-1, 'B', 1, 'A', 3, 2},
      {1, 'B', 1, 'A', 2, 2}, {-1, 'A', 1, 'B', 1, 0}, {-1, 'B', -1, 'A', 3, 3}, {1, 'A', -1, 'B', 0, 1},
  };
  for (bool along_z : {false, true}) {
    const int a = along_z ? 2 : 0, b = along_z ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(along_z ? "Z " : "X ") + c.gx + " " + c.gy + " " + std::to_string(c.c1));
      const std::vector<double> g = frame_of(c.gx == 'A' ? a : b, c.gx_sign, c.gy == 'A' ? a : b, c.gy_sign);
      int codes[2] = {-1, -1};
      ASSERT_TRUE(KQJ7_cam_compare_orientation(g.data(), kMcs, along_z, codes));
      EXPECT_EQ(codes[0], c.c1);
      EXPECT_EQ(codes[1], c.c2);
    }
    // The third axis of the coordinate system as the group's X matches no case.
    const int third = along_z ? 1 : 2;
    const std::vector<double> none = frame_of(third, 1, a, 1);
    int codes[2] = {-1, -1};
    EXPECT_FALSE(KQJ7_cam_compare_orientation(none.data(), kMcs, along_z, codes));
  }
  // Rows count as equal within a squared distance of 1e-10.
  std::vector<double> near = frame_of(0, 1, 1, 1);
  int codes[2];
  near[0] += 5e-6;
  EXPECT_TRUE(KQJ7_cam_compare_orientation(near.data(), kMcs, false, codes));
  near[0] += 1.5e-5;
  EXPECT_FALSE(KQJ7_cam_compare_orientation(near.data(), kMcs, false, codes));
}

struct Qj75Setup : ::testing::Test {
  PartBuilder pb;
  std::unique_ptr<CamPartBuilder> cam;
  void SetUp() override { make(0); }
  void make(int units) {
    pb = PartBuilder();
    pb.workPart().version(47).units(units);
    cam = std::make_unique<CamPartBuilder>(pb.part());
  }
  Orv::PARAM* geometry() { return cam->root(Orv::CAM_GROUP_GEOMETRY); }
  // A machine coordinate system group that holds its own 59 and 64 and a code 81 its
  // turning orientation groups inherit.
  Orv::PARAM* mcs(int spindle_along_z, Orv::PARAM* parent = nullptr) {
    Orv::PARAM* m = cam->object(Orv::MILL_orientClassId, parent != nullptr ? parent : geometry());
    cam->value(m, 59, {Orv::ParamKind::Tag, 0, {}, {}, {ES_create_csys(kMcsOrigin, kMcs)}, ""});
    cam->intValue(m, 64, spindle_along_z).intValue(m, 81, 2);
    return m;
  }
  // A turning orientation group with its own frame (origin, then matrix) when given.
  Orv::PARAM* orient(Orv::PARAM* parent, const std::vector<double>& origin, const std::vector<double>& matrix) {
    Orv::PARAM* g = cam->object(Orv::TURN_orientClassId, parent);
    if (!matrix.empty()) {
      std::vector<double> reals = origin;
      reals.insert(reals.end(), matrix.begin(), matrix.end());
      cam->value(g, 68, {Orv::ParamKind::RealList, 0, reals, {}, {}, ""});
    }
    return g;
  }
};

TEST_F(Qj75Setup, OrientationCodesAreWrittenAfterThePlaceholderWithTheOffsetAlongTheSpindle) {
  const std::vector<double> same(kMcs, kMcs + 9);
  struct Case {
    const char* what;
    int along_z;
    std::vector<double> origin, matrix;
    Strings written;
  } cases[] = {
      // The offset runs along the coordinate system's X axis (0, 1, 0): (4, 6, 8) - (1, 2, 3).
      {"frame equal to the MCS", 0, {4, 6, 8}, same, {"81=4711", "81=0", "82=4711", "82=0", "80=4"}},
      {"half a turn in the turning plane", 0, {1, 2, 3}, frame_of(0, -1, 1, -1), {"81=1", "82=1", "80=0"}},
      // No codes from the group's frame: the work coordinate system (the identity at the
      // origin) holds against Z and X, and the offset runs along Z (1, 0, 0).
      {"the work coordinate system",
       1,
       {9, 9, 9},
       frame_of(1, 1, 0, 1),
       {"81=4711", "81=0", "82=4711", "82=0", "80=-1"}},
      {"no frame of its own", 1, {}, {}, {"81=4711", "81=0", "82=4711", "82=0", "80=-1"}},
      {"a frame of three reals", 1, {9}, {1, 0}, {"81=4711", "81=0", "82=4711", "82=0", "80=-1"}},
      {"no codes anywhere", 0, {}, {}, {"81=4711", "81=0", "82=4711", "82=0", "80=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Orv::PARAM* g = orient(mcs(c.along_z), c.origin, c.matrix);
    zjhost::journal().clear();
    KQJ7_cam_set_orientation_codes(g);
    EXPECT_EQ(param_sets(g), c.written);
  }
}

TEST_F(Qj75Setup, OrientationCodesNeedAnInheritedCodeAndACoordinateSystem) {
  // Own code 81: nothing to do.
  Orv::PARAM* own = orient(mcs(0), {0, 0, 0}, std::vector<double>(kMcs, kMcs + 9));
  cam->intValue(own, 81, 3);
  // A governing group without a coordinate system.
  Orv::PARAM* bare = cam->object(Orv::MILL_orientClassId, geometry());
  cam->intValue(bare, 81, 2).value(bare, 59, {Orv::ParamKind::Tag, 0, {}, {}, {NULL_TAG}, ""});
  Orv::PARAM* without_csys = orient(bare, {}, {});
  // A group above no coordinate system at all.
  Orv::PARAM* holder = cam->object(Orv::MILL_orientClassId, geometry());
  cam->intValue(holder, 81, 2);
  Orv::PARAM* orphan = orient(holder, {}, {});
  zjhost::journal().clear();
  for (Orv::PARAM* g : {own, without_csys, orphan}) KQJ7_cam_set_orientation_codes(g);
  EXPECT_TRUE(zjhost::journal().calls_of("PARAM::Set").empty());
}

TEST_F(Qj75Setup, GenericMachinesGetTheirDefaultsOnlyWhereTheyHaveNoValue) {
  struct Case {
    int units;
    bool own_feed, own_rate;
    Strings written;
    double feed;
  } cases[] = {
      {0, false, false, {"2120=12", "2121=F"}, 10000.0},
      {1, false, false, {"2120=12", "2121=F"}, 400.0},
      {0, true, true, {}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.units) + (c.own_feed ? " own" : ""));
    make(c.units);
    Orv::PARAM* m = cam->object(Orv::NCMCTClassId, cam->root(Orv::CAM_GROUP_MACHINE));
    cam->intValue(m, zjhost::cam::kGenericMachineIndex, 1);
    if (c.own_rate) cam->realValue(m, 2120, 5.0);
    if (c.own_feed) cam->value(m, 2121, {Orv::ParamKind::Object, 0, {}, {}, {m->GetTag()}, ""});
    zjhost::journal().clear();
    KQJ7_cam_set_generic_machine_defaults(m);
    Strings written = param_sets(m);
    const auto* feed = m->AskObject(2121);
    if (!c.own_feed) {
      ASSERT_NE(feed, nullptr);
      ASSERT_EQ(written.size(), 2u);
      written[1] = written[1] == "2121=" + std::to_string(feed->GetTag()) ? "2121=F" : written[1];
      EXPECT_EQ(CPARAM_feed_value_ask_value(feed), c.feed);
      EXPECT_EQ(CPARAM_feed_value_ask_unit(feed), 1);
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(zjhost::journal().count("Orv::CPARAM_feed_valueFactory::object"), c.own_feed ? 0u : 1u);
  }
}

TEST_F(Qj75Setup, TheWalkUpdatesFirstBranchOperationsAndMapsEveryGroupAfterItsMembers) {
  Orv::PARAM* program = cam->root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* op = cam->operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
  Orv::PARAM* mthd = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  cam->setup()->AskRoot(Orv::CAM_GROUP_METHOD)->Add(2, op);  // the operation in a second branch too
  Orv::PARAM* wire = cam->group(Orv::WEDM_extClassId, geometry());
  cam->value(wire, 274, {Orv::ParamKind::RealList, 0, {1.5, 2.5}, {}, {}, ""});
  Orv::PARAM* machine = cam->object(Orv::NCMCTClassId, cam->root(Orv::CAM_GROUP_MACHINE));
  cam->intValue(machine, zjhost::cam::kGenericMachineIndex, 1);
  Orv::PARAM* g = orient(mcs(0, geometry()), {1, 2, 3}, std::vector<double>(kMcs, kMcs + 9));
  zjhost::journal().clear();
  KQJ7_cam_convert_setup_tree(false, cam->setup());

  auto t = [](const Object* o) { return std::to_string(o->GetTag()); };
  Strings order;
  for (const auto& c : zjhost::journal().calls())
    if (c.name == "PARAM::Refresh" || c.name == "ParamMap::DoDirectMapping")
      order.push_back((c.name == "PARAM::Refresh" ? "R" : "M") + c.args.at(0));
  const Orv::PARAM* m = g->AskParent();
  const Strings expected = {
      "R" + t(program),
      "R" + t(op),
      "M" + t(program),  // first branch
      "R" + t(cam->root(Orv::CAM_GROUP_METHOD)),
      "R" + t(mthd),
      "M" + t(mthd),
      "M" + t(cam->root(Orv::CAM_GROUP_METHOD)),
      "R" + t(geometry()),
      "R" + t(wire),
      "M" + t(wire),
      "R" + t(m),
      "R" + t(g),
      "M" + t(g),
      "M" + t(m),
      "M" + t(geometry()),
      "R" + t(cam->root(Orv::CAM_GROUP_MACHINE)),
      "R" + t(machine),
      "M" + t(machine),
      "M" + t(cam->root(Orv::CAM_GROUP_MACHINE)),
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(param_sets(g), (Strings{"81=4711", "81=0", "82=4711", "82=0", "80=0"}));
  EXPECT_EQ(wire->AskState(274), Orv::PARAM_STATE_NONE);
  HostArray<double> lengths;
  wire->AskLengthList(1690, lengths.count_out(), lengths.out());
  ASSERT_EQ(lengths.count(), 2);
  EXPECT_EQ(lengths[1], 2.5);
  EXPECT_EQ(machine->AskReal(2120), 12.0);

  // Without a setup the walk does nothing.
  zjhost::journal().clear();
  KQJ7_cam_convert_setup_tree(true, nullptr);
  EXPECT_TRUE(zjhost::journal().calls().empty());
}

// A group reached by many paths is walked once: each group is mapped once and the walk
// ends at once however deep the shared levels go.
TEST_F(Qj75Setup, AGroupReachedByManyPathsIsWalkedOnce) {
  Orv::PARAM* program = cam->root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* op = cam->operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  const std::vector<Orv::PARAM*> groups = cam_test::shared_levels(*cam, Orv::MILL_mthdClassId, program, 24, op);
  zjhost::journal().clear();
  const auto start = std::chrono::steady_clock::now();
  KQJ7_cam_convert_setup_tree(false, cam->setup());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  std::map<std::string, int> mapped;
  for (const auto& c : zjhost::journal().calls_of("ParamMap::DoDirectMapping")) ++mapped[c.args.at(0)];
  for (const Orv::PARAM* g : groups) EXPECT_EQ(mapped[std::to_string(g->GetTag())], 1) << g->GetTag();
  int refreshed = 0;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Refresh")) refreshed += c.args.at(0) == std::to_string(op->GetTag());
  EXPECT_EQ(refreshed, 2);  // once from each group of the last level, on the first branch
}

struct Qj75Tools : Qj75Setup {
  // A turning tool (type 3 unless given) with its own orientation when given and the
  // tracking points (code, offsets).
  Orv::PARAM* tool(const std::vector<double>& orientation, int type = 3) {
    Orv::PARAM* t = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), type);
    if (!orientation.empty()) cam->value(t, 1050, {Orv::ParamKind::RealList, 0, orientation, {}, {}, ""});
    return t;
  }
  Orv::PARAM* point(Orv::PARAM* t, int code, double x, double y) {
    Orv::PARAM* p = cam->object(Orv::TRACKPOINTClassId);
    cam->intValue(p, zjhost::cam::kTrackPointCodeIndex, code);
    cam->value(p, zjhost::cam::kTrackPointOffsetsIndex, {Orv::ParamKind::Pair, 0, {x, y}, {}, {}, ""});
    std::vector<tag_t> points;
    if (t->AskState(1060) == Orv::PARAM_STATE_OWN) {
      HostArray<tag_t> old;
      t->AskTagList(1060, old.count_out(), old.out());
      points.assign(old.get(), old.get() + old.count());
    }
    points.push_back(p->GetTag());
    cam->value(t, 1060, {Orv::ParamKind::TagList, 0, {}, {}, points, ""});
    return p;
  }
  static Orv::PARAM* group_of(const Orv::PARAM* t) { return static_cast<const Orv::CUTTER*>(t)->GetTurnOrientGroup(); }
};

TEST_F(Qj75Tools, EveryTurningToolJoinsAGroupAndIsReMappedOnlyWhenTheGroupIsTurned) {
  Orv::PARAM* m = mcs(0);
  Orv::PARAM* first = orient(m, {0, 0, 0}, {});  // no orientation of its own
  const std::vector<double> identity(kIdentity, kIdentity + 9);
  Orv::PARAM* upright = orient(m, {0, 0, 0}, identity);
  // Half a turn about Z: X and Y reversed, Z kept.
  Orv::PARAM* turned = orient(m, {0, 0, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1});

  Orv::PARAM* equal = tool({1, 0, 0, 0, 1, 0, 0, 0, 1.000001});
  // Y and Z reversed: no group has its orientation, the upright one compares with it.
  Orv::PARAM* flipped = tool({1, 0, 0, 0, -1, 0, 0, 0, -1});
  cam->realValue(flipped, 1074, 0.5).realValue(flipped, 1025, 0.25).realValue(flipped, 1113, 0.125);
  cam->intValue(flipped, 1045, 1);
  Orv::PARAM* p = point(flipped, 1, 2.0, 3.0);
  Orv::PARAM* plain = tool({});
  Orv::PARAM* short_orientation = tool({1, 0, 0, 0});
  Orv::PARAM* linked = tool(identity);
  OM_set_pointer(linked, Orv::CUTTER::m_turnOrientGroupAttId, turned);
  Orv::PARAM* milling = tool(identity, 1);
  Orv::PARAM* pocketed = tool(identity);
  cam->value(pocketed, zjhost::cam::kToolKimPocketIndex,
             {Orv::ParamKind::Tag, 0, {}, {}, {OM_create_object(Orv::SIM_kim_componentClassId)->GetTag()}, ""});
  cam->intValue(pocketed, zjhost::cam::kToolAssmPartFileIndex, 1);
  Orv::PARAM* pocket_only = tool(identity);
  cam->value(pocket_only, zjhost::cam::kToolKimPocketIndex,
             {Orv::ParamKind::Tag, 0, {}, {}, {OM_create_object(Orv::SIM_kim_componentClassId)->GetTag()}, ""});

  zjhost::journal().clear();
  KQJ7_cam_orient_turning_tools(cam->setup());

  EXPECT_EQ(group_of(equal), upright);
  EXPECT_TRUE(param_sets(equal).empty());
  EXPECT_EQ(group_of(plain), first);
  EXPECT_EQ(group_of(short_orientation), first);
  EXPECT_EQ(group_of(linked), turned);
  EXPECT_EQ(group_of(milling), nullptr);
  EXPECT_EQ(group_of(pocketed), nullptr);
  EXPECT_EQ(group_of(pocket_only), upright);

  // The flipped tool (Y and Z reversed) against the upright group: its X is the group's X
  // and its Y the group's -Y, case (0, 1). Angles map through the mirror; the Z axes
  // oppose, so the tool's type-3 angle 1113 joins 1025 and 1045 becomes 3 - 1.
  ASSERT_EQ(group_of(flipped), upright);
  EXPECT_NEAR(flipped->AskReal(1074), -0.5, 1e-12);
  EXPECT_NEAR(flipped->AskReal(1025), -0.375, 1e-12);
  EXPECT_EQ(flipped->AskInt(1045), 2);
  // Tracking point 1 (-X, -Y) becomes 7 (-X, +Y); its offsets follow the mirror.
  EXPECT_EQ(p->AskInt(zjhost::cam::kTrackPointCodeIndex), 7);
  double offsets[2];
  p->AskPair(zjhost::cam::kTrackPointOffsetsIndex, offsets);
  EXPECT_EQ(offsets[0], 2.0);
  EXPECT_EQ(offsets[1], -3.0);
  EXPECT_EQ(zjhost::journal().count("OM_set_two_way_pointer"), 5u);
}

// The angle 1025 and, for a type-3 tool facing away from the group, its angle 1113 go
// to degrees one by one before they are added: with 1.0 and pi/6 the sum of the two in
// radians, turned to degrees, differs in its last bits.
TEST_F(Qj75Tools, ReMappedAnglesGoToDegreesOneByOneBeforeTheyAreAdded) {
  constexpr double kDegrees = 57.29577951308235, kRadians = 0.01745329251994328;
  const std::vector<double> identity(kIdentity, kIdentity + 9);
  const std::vector<double> flipped = {1, 0, 0, 0, -1, 0, 0, 0, -1};  // Z opposes the group's
  struct Case {
    std::vector<double> orientation;
    int type;
    double degrees;      // what the tool's 1025 is mapped from
    double angle = 1.0;  // the tool's 1025
  } cases[] = {
      {flipped, 3, 1.0 * kDegrees + 0.5235987755982988 * kDegrees},
      {flipped, 1, 1.0 * kDegrees},                             // not a type-3 tool: 1113 stays out
      {{1, 0, 0, 0, 1, 0, 0, 0, 1.000001}, 3, 1.0 * kDegrees},  // facing the group's way
      {flipped, 3, DBL_MAX, 1e307},  // degrees past the double range: the largest real
  };
  ASSERT_NE(1.0 * kDegrees + 0.5235987755982988 * kDegrees, (1.0 + 0.5235987755982988) * kDegrees);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.degrees));
    make(0);
    Orv::PARAM* group = orient(mcs(0), {0, 0, 0}, identity);
    Orv::PARAM* t = tool(c.orientation, c.type);
    cam->realValue(t, 1025, c.angle).realValue(t, 1113, 0.5235987755982988);
    zjhost::journal().clear();
    zjhost::journal().watch("TURN_map_angle_c_c");
    KQJ7_cam_remap_turning_tool(t, c.orientation.data(), group);
    const auto calls = zjhost::journal().calls_of("TURN_map_angle_c_c");
    ASSERT_EQ(calls.size(), 2u);  // 1074, then 1025
    EXPECT_EQ(calls[1].args.at(0), zjhost::fmt_arg(c.degrees));
    EXPECT_EQ(t->AskReal(1025), TURN_map_angle_c_c(c.orientation.data(), kIdentity, c.degrees) * kRadians);
  }
}

TEST_F(Qj75Tools, WithoutAGeometryRootOrAnyGroupNoToolIsLinked) {
  Orv::PARAM* t = tool({});
  KQJ7_cam_orient_turning_tools(nullptr);
  KQJ7_cam_orient_turning_tools(cam->setup());  // a geometry root without groups
  EXPECT_EQ(group_of(t), nullptr);
  EXPECT_EQ(zjhost::journal().count("OM_set_two_way_pointer"), 0u);
}

struct Qj75Axes : Qj75Setup {
  Object* component(Object* parent, int axis_kind, bool limits, std::vector<double> pairs) {
    Object* c = OM_create_object(Orv::SIM_kim_componentClassId);
    if (parent != nullptr) {
      const int n = OM_ask_array_length(parent, Orv::SIM_kim_component::childrenAttId);
      OM_set_array_length(parent, Orv::SIM_kim_component::childrenAttId, n + 1, nullptr, nullptr);
      Object* const one[1] = {c};
      OM_set_pointers(parent, Orv::SIM_kim_component::childrenAttId, n, 1, one);
    }
    if (axis_kind < 0) return c;
    Object* a = OM_create_object(Orv::SIM_kim_axisClassId);
    OM_set_int(a, Orv::SIM_kim_axis::kindAttId, axis_kind);
    OM_set_int(a, Orv::SIM_kim_axis::has_limitsAttId, limits ? 1 : 0);
    OM_set_real(a, Orv::SIM_kim_axis::lower_limitAttId, pairs[0]);
    OM_set_real(a, Orv::SIM_kim_axis::upper_limitAttId, pairs[1]);
    OM_set_real(a, Orv::SIM_kim_axis::lower_limit2AttId, pairs[2]);
    OM_set_real(a, Orv::SIM_kim_axis::upper_limit2AttId, pairs[3]);
    OM_set_pointer(c, Orv::SIM_kim_component::axisAttId, a);
    return c;
  }
  static Object* axis(const Object* c) {
    return static_cast<Object*>(OM_ask_pointer(c, Orv::SIM_kim_component::axisAttId));
  }
  static std::vector<double> limits(const Object* c) {
    const Object* a = axis(c);
    return {OM_ask_real(a, Orv::SIM_kim_axis::lower_limitAttId), OM_ask_real(a, Orv::SIM_kim_axis::upper_limitAttId),
            OM_ask_real(a, Orv::SIM_kim_axis::lower_limit2AttId), OM_ask_real(a, Orv::SIM_kim_axis::upper_limit2AttId)};
  }
  static Object* holder_of(Object* root) {
    Object* holder = OM_create_object(Orv::SIM_kim_holderClassId);
    Object* model = OM_create_object(Orv::SV_KIMClassId);
    OM_set_pointer(holder, Orv::SIM_kim_holder::modelAttId, model);
    OM_set_pointer(model, Orv::SV_KIM::rootAttId, root);
    return holder;
  }
  // The machine group's simulation machine with the holder.
  void machine_holder(Object* holder) {
    Object* sim = OM_create_object(Orv::SIM_machineClassId);
    OM_set_pointer(sim, Orv::SIM_machine::kim_holderAttId, holder);
    OM_set_pointer(cam->root(Orv::CAM_GROUP_MACHINE), Orv::NCMACHINE::sim_machineAttId, sim);
  }
  static Strings rates() {
    Strings out;
    for (const auto& c : zjhost::journal().calls_of("SIM_kim_axis::SetRate")) out.push_back(c.args.at(1));
    return out;
  }
};

TEST_F(Qj75Axes, RotaryAxesGetTheirSecondLimitsAndEveryAxisItsRapidRate) {
  for (int units : {0, 1}) {
    SCOPED_TRACE(units);
    make(units);
    Object* root = component(nullptr, -1, false, {});
    Object* rotary = component(root, 2, true, {-90, 90, 0, 0});
    Object* set = component(rotary, 2, true, {-90, 90, -45, 0});
    Object* free_turn = component(root, 2, false, {0, 0, 0, 0});
    Object* linear = component(root, 1, false, {0, 0, 0, 0});
    Object* other = component(root, 3, true, {1, 2, 0, 0});
    machine_holder(holder_of(root));
    zjhost::journal().clear();
    KQJ7_cam_convert_machine_axes(pb.part(), cam->setup());
    EXPECT_EQ(limits(rotary), (std::vector<double>{-90, 90, -90, 90}));
    EXPECT_EQ(limits(set), (std::vector<double>{-90, 90, -45, 0}));
    EXPECT_EQ(limits(other), (std::vector<double>{1, 2, 0, 0}));
    const std::string linear_rate = units == 1 ? "400" : "10000";
    EXPECT_EQ(rates(), (Strings{"3600", "3600", "3600", linear_rate}));
    EXPECT_EQ(OM_ask_real(axis(free_turn), Orv::SIM_kim_axis::rateAttId), 3600.0);
    EXPECT_EQ(OM_ask_real(axis(linear), Orv::SIM_kim_axis::rateAttId), units == 1 ? 400.0 : 10000.0);
    EXPECT_TRUE(axis(rotary)->stateFlags & Object::kLogged);
  }
}

TEST_F(Qj75Axes, TheMachineToolBuilderComesFirstAndNoModelIsNoWork) {
  Object* from_builder = component(nullptr, 1, false, {0, 0, 0, 0});
  Object* from_machine = component(nullptr, 2, false, {0, 0, 0, 0});
  machine_holder(holder_of(from_machine));
  Object* builder = OM_create_object(Orv::SV_MTBClassId);
  OM_set_pointer(builder, Orv::SV_MTB::kim_holderAttId, holder_of(from_builder));
  zjhost::cam::set_machine_tool_builder(pb.part(), builder);
  KQJ7_cam_convert_machine_axes(pb.part(), cam->setup());
  EXPECT_EQ(rates(), (Strings{"10000"}));

  // A builder without kinematics, and no setup: nothing.
  OM_set_pointer(builder, Orv::SV_MTB::kim_holderAttId, nullptr);
  zjhost::journal().clear();
  KQJ7_cam_convert_machine_axes(pb.part(), cam->setup());
  zjhost::cam::set_machine_tool_builder(pb.part(), nullptr);
  KQJ7_cam_convert_machine_axes(pb.part(), nullptr);
  EXPECT_TRUE(rates().empty());
}

TEST_F(Qj75Tools, AHostErrorAtAnyCallPassesAndLeavesNoStorageBehind) {
  auto build = [this] {
    make(0);
    Orv::PARAM* m = mcs(1);
    orient(m, {0, 0, 0}, {});
    orient(m, {1, 1, 1}, {-1, 0, 0, 0, 1, 0, 0, 0, -1});
    Orv::PARAM* t = tool({1, 0, 0, 0, -1, 0, 0, 0, -1});
    point(t, 2, 1.0, 1.0);
    tool({});
    Orv::PARAM* wire = cam->group(Orv::WEDM_openClassId, geometry());
    cam->value(wire, 274, {Orv::ParamKind::RealList, 0, {1.0}, {}, {}, ""});
    Orv::PARAM* machine = cam->object(Orv::NCMCTClassId, cam->root(Orv::CAM_GROUP_MACHINE));
    cam->intValue(machine, zjhost::cam::kGenericMachineIndex, 1);
    cam->operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cam->root(Orv::CAM_GROUP_PROGRAM));
    Object* root = OM_create_object(Orv::SIM_kim_componentClassId);
    Object* a = OM_create_object(Orv::SIM_kim_axisClassId);
    OM_set_int(a, Orv::SIM_kim_axis::kindAttId, 2);
    OM_set_int(a, Orv::SIM_kim_axis::has_limitsAttId, 1);
    OM_set_pointer(root, Orv::SIM_kim_component::axisAttId, a);
    Object* holder = OM_create_object(Orv::SIM_kim_holderClassId);
    Object* model = OM_create_object(Orv::SV_KIMClassId);
    OM_set_pointer(holder, Orv::SIM_kim_holder::modelAttId, model);
    OM_set_pointer(model, Orv::SV_KIM::rootAttId, root);
    Object* sim = OM_create_object(Orv::SIM_machineClassId);
    OM_set_pointer(sim, Orv::SIM_machine::kim_holderAttId, holder);
    OM_set_pointer(cam->root(Orv::CAM_GROUP_MACHINE), Orv::NCMACHINE::sim_machineAttId, sim);
    pb.build();
  };
  auto run = [this] {
    Orv::SETUP* setup = SETUP_ask_current_setup();
    KQJ7_cam_convert_setup_tree(false, setup);
    KQJ7_cam_orient_turning_tools(setup);
    KQJ7_cam_convert_machine_axes(pb.part(), setup);
  };
  build();
  zjhost::faults().count_calls(true);
  run();
  auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  for (const char* call : {"TURN_map_toolTP_c_c", "MCS_compute_wcs_orientation", "SIM_kim_axis::SetRate",
                           "WCS_ask_origin", "Orv::CPARAM_feed_valueFactory::object", "CUTTER::GetTurnOrientGroup"})
    ASSERT_GT(counts.count(call), 0u) << call;
  counts.erase("SM_free");
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build();
      const std::size_t blocks = zjhost::live_blocks();
      zjhost::faults().raise(call, 5150, nth);
      const int code = zjhost::testing::error_code(run);
      zjhost::faults().clear();
      EXPECT_EQ(code, 5150);
      EXPECT_EQ(zjhost::live_blocks(), blocks);
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    }
  }
}

}  // namespace
