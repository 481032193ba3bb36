// Record accessors of faces, bounded planes and loops, the record clean-ups of old
// solids and faces, and the small release steps of the oldest parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/legacy_geometry.h"
#include "varnel/geometry.h"
#include "zjhost/annotation.h"
#include "zjhost/files.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/text_form.h"

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
namespace geo = varnel::geo;

namespace {

// Wraps each int as an integer element in the order given, so that a record's items can be written
// as a plain list; the first value becomes item 1.
std::vector<Element> ints(std::vector<int> v) {
  std::vector<Element> out;
  for (int i : v) out.push_back(Element::Int(i));
  return out;
}

TEST(FaceAccessors, FlagsAndIntFromTheFaceOrTheOccurrencesPrototype) {
  PartBuilder b;
  // Item 3 is 5, bits 101, from which the test expects the first and third flags to be 1 and the
  // second 0. Item 4, the 77, is what the int accessor must give back.
  b.workPart().entity(18, 0).as("face").record(geo::kFaceFlagsCode, ints({0, 0, 0b101, 77}));
  b.build();
  const tag_t face = b.tag("face");
  const tag_t occ = zjhost::occ::create_occurrence(face, b.part());
  // The record is put on the face alone and the occurrence gets none here. Equal answers in both
  // rounds therefore show that the accessors go through to the prototype.
  for (tag_t f : {face, occ}) {
    EXPECT_EQ(es_ask_face_flag_1(&f), 1);
    EXPECT_EQ(es_ask_face_flag_2(&f), 0);
    EXPECT_EQ(es_ask_face_flag_3(&f), 1);
    int value = 0;
    es_ask_face_int(&f, &value);
    EXPECT_EQ(value, 77);
  }
}

TEST(BoundedPlaneAccessors, LoopsMembersAndValues) {
  PartBuilder b;
  b.workPart();
  b.entity(9, 0).as("curve");
  b.entity(10, 0).as("loop");
  // Item 1 is a null curve and each later item holds its own item number as a real, so an expected
  // value names the item it was read from: the point comes from items 2 and 3, the direction from
  // items 10 and 11.
  std::vector<Element> member = {Element::Tag(0)};
  for (int i = 2; i <= 11; ++i) member.push_back(Element::Real(i));
  b.record(geo::kLoopMemberCode, member);
  b.entity(12, 0).as("plane").link(geo::kBplaneLoopCode, 0, "loop").simpleReals(geo::kBplaneRealCode, {2.5})
      .simpleInts(geo::kBplaneIntCode, {4});
  b.build();
  const tag_t plane = b.tag("plane"), loop = b.tag("loop");
  EXPECT_EQ(es_count_bplane_loops(&plane), 1);
  EXPECT_EQ(es_count_loop_members(&loop), 1);
  // Loops and members are picked by a number that starts at 1 and is passed by address; the same
  // variable serves for both calls.
  const int one = 1;
  tag_t got = 0;
  es_ask_bplane_loop(&plane, &one, &got);
  EXPECT_EQ(got, loop);
  // Starts at 99 so that the null tag expected below can only come from the accessor having
  // written it.
  tag_t curve = 99;
  double point[2], direction[2];
  es_ask_loop_member(&loop, &one, &curve, point, direction);
  EXPECT_EQ(curve, NULL_TAG);
  EXPECT_EQ(point[0], 2.0);
  EXPECT_EQ(point[1], 3.0);
  EXPECT_EQ(direction[0], 10.0);
  EXPECT_EQ(direction[1], 11.0);
  double r = 0;
  int i = 0;
  es_ask_bplane_real(&plane, &r);
  es_ask_bplane_int(&plane, &i);
  EXPECT_EQ(r, 2.5);
  EXPECT_EQ(i, 4);
}

TEST(RecordCleanUps, EdgeCheckRecordsAndListedEntities) {
  PartBuilder b;
  b.workPart();
  b.entity(73, 0).as("f1");
  b.entity(73, 0).as("f2");
  // The solid holds the values 1 and 2 under the edge check code, and only the 2 may be left after
  // the clean-up: it takes the first away and does not empty the code. The two links check that
  // the delete goes through the whole list and does not end at its first entity.
  b.entity(70, 0).as("solid").simpleInts(geo::kEdgeCheckCode, {1, 2}).link(geo::kListedEntitiesCode, 0, "f1")
      .link(geo::kListedEntitiesCode, 0, "f2");
  b.build();
  const tag_t solid = b.tag("solid");
  es_remove_edge_check_records(&solid);
  EXPECT_EQ(zjhost::testing::simple_ints(solid, geo::kEdgeCheckCode), (std::vector<int>{2}));
  es_delete_listed_entities(&solid);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("f1")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("f2")));
  // Nothing to remove: nothing happens.
  const tag_t f1 = b.tag("f1");
  es_remove_edge_check_records(&f1);
}

// Each test calls build() once with the subtypes it wants, which lays out one matrix, the face and
// the users, all linked by the same code and partner. Users are labelled by position, so {65, 2,
// 65} makes user1 the plain one between two fill users (subtype 65). After that matrix_of() tells
// who has moved to a copy.
struct SurfaceFill : ::testing::Test {
  PartBuilder b;
  tag_t matrix = 0;
  // A matrix shared by the face and users of the given subtypes.
  void build(std::vector<int> user_subtypes) {
    b.workPart();
    b.entity(55, 0).as("matrix").simpleReals(201588768, {1, 0, 0});
    b.entity(18, 1).as("face").link(geo::kFaceMatrix.code, geo::kFaceMatrix.partner, "matrix");
    int n = 0;
    for (int s : user_subtypes)
      b.entity(18, s).as("user" + std::to_string(n++)).link(geo::kFaceMatrix.code, geo::kFaceMatrix.partner,
                                                            "matrix");
    b.build();
    matrix = b.tag("matrix");
  }
  // Asks for the matrix anew on each call, so the answer shows the link as it stands after a
  // rebuild. The label must have been built already.
  tag_t matrix_of(const std::string& label) {
    const tag_t t = b.tag(label);
    return es7111(&t);
  }
};

// Without a plain user beside the face, nobody would be left on the original if the face and its
// fill users moved, so no copy is due and all three links must stay as they were.
TEST_F(SurfaceFill, TwoFillUsersBesideTheFaceKeepTheSharedMatrix) {
  build({65, 65});
  const tag_t face = b.tag("face");
  es_rebuild_surface_fill(&face);
  for (const char* l : {"face", "user0", "user1"}) EXPECT_EQ(matrix_of(l), matrix) << l;
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

TEST_F(SurfaceFill, AnotherPlainUserGivesTheFaceAndTheFillUsersOneCopy) {
  // Four users share the matrix: the face, user0 and user2 as fill users, and user1 as a plain
  // one. The first three move together to one copy and user1 stays, which the counts below confirm
  // as 3 on the copy and 1 on the original.
  build({65, 2, 65});
  const tag_t face = b.tag("face");
  es_rebuild_surface_fill(&face);
  EXPECT_NE(matrix_of("face"), matrix);
  EXPECT_EQ(matrix_of("user0"), matrix_of("face"));
  EXPECT_EQ(matrix_of("user2"), matrix_of("face"));
  EXPECT_EQ(matrix_of("user1"), matrix);
  EXPECT_EQ(zjhost::testing::simple_reals(matrix_of("face"), 201588768), (std::vector<double>{1, 0, 0}));
  int users = 0;
  rm503(&matrix, &geo::kFaceMatrix.partner, &users);
  EXPECT_EQ(users, 1);
  const tag_t copy = matrix_of("face");
  rm503(&copy, &geo::kFaceMatrix.partner, &users);
  EXPECT_EQ(users, 3);
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

// A fill user that names the matrix from a record of another code (a damaged part) has
// no link of the face's code to move: it keeps what it names, and nothing writes to a
// record it lacks (a misuse, an error in the tests' strict mode).
TEST_F(SurfaceFill, AFillUserNamingTheMatrixFromAnotherCodeIsPassedOver) {
  // The plain user1 makes the face leave the matrix, so the pass really has links to move when it
  // meets the stray user. user0 must still follow the face, which shows that passing over the
  // stray does not end the pass.
  build({65, 2});
  // The partner code is the usual one, so the stray turns up among the matrix's users when they
  // are read from the matrix's side; only the code on its own side differs.
  b.entity(18, 65).as("stray").link(geo::kListedEntitiesCode, geo::kFaceMatrix.partner, "matrix");
  b.build();
  const tag_t face = b.tag("face");
  es_rebuild_surface_fill(&face);
  EXPECT_NE(matrix_of("face"), matrix);
  EXPECT_EQ(matrix_of("user0"), matrix_of("face"));
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

// A pass over the plain faces of one matrix reads its users once: each face after
// the first leaves it for a copy of its own without a second reading. A user that
// joins the matrix meanwhile has it read again, so that a fill user who joined goes
// with the next face.
TEST_F(SurfaceFill, APassReadsAMatrixsUsersOnceUntilTheyChange) {
  build({65, 2, 2, 2, 2});
  SurfaceFillUsers known;
  // Watched only once the part is built, so that the count holds nothing but the calls made by the
  // rebuilds.
  zjhost::journal().watch("rm407");
  for (const char* l : {"face", "user1", "user2"}) {
    const tag_t f = b.tag(l);
    es_rebuild_surface_fill(&f, known);
  }
  // The matrix starts with six users, the face and user0 to user4, and rm407 reads one user per
  // call. Six calls in all mean a single reading for three faces; reading again for each face
  // would take 6 + 4 + 3 = 13, as the face leaves with user0 and then user1 leaves alone.
  EXPECT_EQ(zjhost::journal().count("rm407"), 6u);
  EXPECT_EQ(matrix_of("user0"), matrix_of("face"));
  const std::vector<tag_t> copies = {matrix_of("face"), matrix_of("user1"), matrix_of("user2")};
  // Compares each copy with the original and with the copies before it. The plain faces must not
  // end up sharing one copy, even though they were all served from the same remembered users.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    EXPECT_NE(copies[i], matrix) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(copies[i], copies[j]) << i << " " << j;
  }
  EXPECT_EQ(matrix_of("user3"), matrix);
  EXPECT_EQ(matrix_of("user4"), matrix);

  // Adds a fill user by hand in the matrix's own part. The order matters: rm206 is given the
  // record number first, and rm434 then uses it to link that record to the matrix.
  const tag_t joined = zjhost::rm::create_entity(zjhost::rm::find_entity(matrix)->rm_part(), 18, 65);
  int record = 0;
  rm206(&joined, &geo::kFaceMatrix.code, &record);
  rm434(&joined, &geo::kFaceMatrix.code, &geo::kFaceMatrix.partner, &record, &matrix);
  zjhost::journal().clear();
  zjhost::journal().watch("rm407");
  const tag_t user3 = b.tag("user3");
  es_rebuild_surface_fill(&user3, known);
  // The users are now user3, user4 and the one that joined, so reading them again takes three
  // calls. A count of 0 would mean that the remembered list was used although it had gone out of
  // date, and the joined user would have been left behind.
  EXPECT_EQ(zjhost::journal().count("rm407"), 3u);
  EXPECT_NE(matrix_of("user3"), matrix);
  EXPECT_EQ(es7111(&joined), matrix_of("user3"));
  EXPECT_EQ(matrix_of("user4"), matrix);
  // The last plain user keeps the matrix.
  const tag_t user4 = b.tag("user4");
  es_rebuild_surface_fill(&user4, known);
  EXPECT_EQ(matrix_of("user4"), matrix);
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

TEST_F(SurfaceFill, WorkFileClosedWhenAHostCallRaises) {
  // One fill user and one plain user are enough to make the rebuild copy the matrix and move
  // links, so that it reaches the copying (k710c) and the relinking (rm417) where faults are
  // raised.
  build({65, 2});
  const tag_t face = b.tag("face");
  // Each round lets one service fail and expects its error code to reach the caller unchanged,
  // with no work file left open. The fault is cleared at the end of a round so that the next one
  // meets only its own.
  for (const char* service : {"wf224", "k710c", "rm417", "wf214"}) {
    zjhost::faults().raise(service, 4711);
    EXPECT_EQ(zjhost::testing::error_code([&] { es_rebuild_surface_fill(&face); }), 4711) << service;
    EXPECT_EQ(zjhost::files::open_work_files(), 0) << service;
    zjhost::faults().clear();
  }
}

// A copy of a shared surface is the same surface: written out it holds all its
// original holds (records, display, old geometry, the data kept beside it) but its id
// and the links others hold to it. Each surface of the shipped part of one face per
// surface type is copied; the sphere also has a defining curve linked by record
// (whose users then name the copy too), foreign-surface data, a layer, periodicity
// and a line's link to it.
TEST(SurfaceCopy, EachSurfaceTypeIsCopiedWithItsDefinitionAndData) {
  zjhost::reset_all();
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/surfaces-v12.json");
  const tag_t part = zjhost::text_form::read({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  const std::vector<tag_t> all = zjhost::rm::entities_of_part(zjhost::rm_part_of(part));
  // Gives the first entity of a type in the part's order, or the null tag. It searches the list
  // taken before anything was copied, so a copy made in the loop below is never picked as an
  // original.
  auto first_of = [&](int type) {
    for (tag_t t : all)
      if (zjhost::rm::find_entity(t)->type() == type) return t;
    return NULL_TAG;
  };
  constexpr int kDefining = 67489, kDefiningUsers = 536938401, kKey = -101, kEvaluator = -2, kNumber = 9;
  const tag_t sphere = first_of(18), arc = first_of(5), other = first_of(3);
  // The sphere points to the arc as its defining curve, and the next line makes another entity
  // point to the sphere in the same way. One link thus goes out, which a copy must repeat, and one
  // comes in, which it must not.
  zjhost::rm::add_record(sphere, kDefining, {{Element::Tag(arc)}, kDefiningUsers});
  zjhost::rm::add_record(other, kDefining, {{Element::Tag(sphere)}, kDefiningUsers});
  es7180(&sphere, &kKey, "key of the sphere");
  es7182(&sphere, &kEvaluator, &kNumber);
  const int layer = 7, flag = 1, none = 0;
  const double period = 6.5;
  es0033(&sphere, &layer);
  es7104(&sphere, &none, &period, &flag, &period);
  std::map<tag_t, tag_t> copies;
  for (int type : {16, 17, 18, 19, 20, 22}) {
    const tag_t surface = first_of(type);
    tag_t copy = NULL_TAG;
    k710c(&surface, &copy);
    ASSERT_NE(copy, NULL_TAG) << type;
    copies[surface] = copy;
  }
  // Ids are written in the part's entity order.
  const std::vector<tag_t> now = zjhost::rm::entities_of_part(zjhost::rm_part_of(part));
  const nlohmann::ordered_json written = nlohmann::ordered_json::parse(zjhost::text_form::write(part));
  // Finds the entity's written form by its position in the part, so the entity must be in the list
  // taken after the copying. It works on its own copy of that form, dropping the id, which has to
  // differ, and the records of the codes given, and leaves the parsed document whole for the next
  // comparison.
  auto shown = [&](tag_t t, std::vector<int> without) {
    const auto at = std::find(now.begin(), now.end(), t) - now.begin();
    nlohmann::ordered_json e = written["entities"][static_cast<std::size_t>(at)];
    e.erase("id");
    auto& codes = e["records"];
    for (auto c = codes.begin(); c != codes.end();)
      c = std::find(without.begin(), without.end(), (*c)["code"].get<int>()) != without.end() ? codes.erase(c) : c + 1;
    return e;
  };
  for (const auto& [surface, copy] : copies) {
    const int type = zjhost::rm::find_entity(surface)->type();
    // Only the original is stripped of the records that hold other entities' links to it. The copy
    // is compared whole, so it fails the test if it has taken over such a record.
    EXPECT_EQ(shown(copy, {}), shown(surface, {geo::kFaceMatrix.partner, kDefiningUsers})) << type;
  }
  // The comparison above would also pass if neither surface wrote its foreign-surface data, so
  // this checks that the data is really there.
  EXPECT_NE(shown(copies[sphere], {}).dump().find("\"foreign_surface\""), std::string::npos);
  // The arc defines both spheres; the line's link stays with the original.
  EXPECT_EQ(rm503(&arc, &kDefiningUsers, nullptr), 2);
  EXPECT_EQ(rm503(&copies[sphere], &kDefiningUsers, nullptr), 0);
  // A face moved onto the copy reads the copy's periodicity.
  const int one = 1;
  tag_t face = NULL_TAG;
  // Takes the first user of the sphere's matrix partner code and points its link to the copy. The
  // periodicity read through that face can then only be the copy's.
  rm407(&sphere, &geo::kFaceMatrix.partner, &one, &one, &face);
  rm417(&face, &geo::kFaceMatrix.code, &geo::kFaceMatrix.partner, &one, &one, &copies[sphere]);
  int u = -1, v = -1;
  double up = 0.0, vp = 0.0;
  es7114(&face, &u, &up, &v, &vp);
  // The ints are turned into doubles so that one comparison covers all four values, in the order
  // in which they were set on the sphere: 0 and 6.5 for u, 1 and 6.5 for v.
  EXPECT_EQ(std::vector<double>({static_cast<double>(u), up, static_cast<double>(v), vp}),
            std::vector<double>({0, 6.5, 1, 6.5}));
}

// Unlike the flag accessors, which answer for an occurrence from its prototype, the rebuild
// refuses one with an error.
TEST(SurfaceFillOccurrence, AnOccurrenceIsRefused) {
  PartBuilder b;
  b.workPart().entity(18, 0).as("face");
  b.build();
  const tag_t occ = zjhost::occ::create_occurrence(b.tag("face"), b.part());
  EXPECT_EQ(zjhost::testing::error_code([&] { es_rebuild_surface_fill(&occ); }), OCC_ERROR_OCCURRENCE_REJECTED);
}

TEST(SmallSteps, SystemDataEntityMadeOnlyWhenMissing) {
  PartBuilder b;
  // An entity of the same type but of subtype 5 is there from the start, so a check by type alone
  // would wrongly find nothing to make.
  b.workPart().entity(53, 5);
  const tag_t part = b.build();
  auto count_53_32 = [&] {
    int n = 0;
    for (tag_t t : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 53))
      n += zjhost::rm::find_entity(t)->subtype() == 32 ? 1 : 0;
    return n;
  };
  ensure_type53_subtype32();
  EXPECT_EQ(count_53_32(), 1);
  ensure_type53_subtype32();
  EXPECT_EQ(count_53_32(), 1);
}

TEST(SmallSteps, Type140RecordsReLaidOut) {
  PartBuilder b;
  b.workPart().entity(140, 0).as("e");
  // The old record has eight items, and the new one puts a null tag in front, so the values move
  // up by one: old item 1 becomes item 2, items 5 and 6 become 6 and 7, and items 7 and 8 become 8
  // and 9. For the second record that gives 2.5, then 17 and 18, then 19.5 and 20.5.
  b.record(932354, {Element::Real(1.5), Element::Int(0), Element::Int(0), Element::Int(0), Element::Int(7),
                    Element::Int(8), Element::Real(9.5), Element::Real(10.5)});
  b.record(932354, {Element::Real(2.5), Element::Int(0), Element::Int(0), Element::Int(0), Element::Int(17),
                    Element::Int(18), Element::Real(19.5), Element::Real(20.5)});
  b.entity(140, 0).as("untouched").simpleInts(65600, {3});
  b.build();
  fix_pre_v8_type140_records();
  const tag_t e = b.tag("e");
  int n = 0;
  // The temporary array gives the literal code an address and lives until the end of the whole
  // expression, which is long enough for the call.
  EXPECT_EQ(rm503(&e, std::array<int, 1>{932354}.data(), &n), 0);
  ASSERT_EQ(rm503(&e, std::array<int, 1>{1208957955}.data(), &n), 2);
  const std::string first = zjhost::testing::record_text(e, 1208957955, 1);
  EXPECT_NE(first.find("r:1.5"), std::string::npos) << first;
  EXPECT_EQ(first.substr(0, 3), "t:0") << first;
  // Items 2, 6, 7, 8 and 9 of the new record.
  const int code = 1208957955, one = 1, two = 2, item2 = 2, item6 = 6, item8 = 8;
  double real = 0, reals[2];
  int is[2];
  rm423(&e, &code, &two, &item2, &one, &real);
  rm422(&e, &code, &two, &item6, &two, is);
  rm423(&e, &code, &two, &item8, &two, reals);
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(is[0], 17);
  EXPECT_EQ(is[1], 18);
  EXPECT_EQ(reals[0], 19.5);
  EXPECT_EQ(reals[1], 20.5);
  EXPECT_EQ(zjhost::testing::dump_entity(b.tag("untouched")), "65600#1: i:3\n");
}

TEST(SmallSteps, Type111PurgedByUseAndTheRecordCountRule) {
  constexpr int kCam = 69941411;
  PartBuilder b;
  b.workPart();
  struct Row {
    const char* label;
    int subtype;
    int records;
    int last_item43;
    bool goes;
  };
  // The rows stand on both sides of each limit. An entity of subtype 4 goes when it has more than
  // 250 records and item 43 of its last record is above 1: 251 records with a 2 go, but 250 with a
  // 5 or 251 with a 1 stay.
  const Row rows[] = {{"250 records stay", 4, 250, 5, false},
                      {"251 records with 2 go", 4, 251, 2, true},
                      {"251 records with 1 stay", 4, 251, 1, false},
                      {"other subtype stays", 3, 251, 5, false}};
  for (const Row& r : rows) {
    b.entity(111, r.subtype).as(r.label);
    for (int i = 1; i <= r.records; ++i) {
      std::vector<int> items(43, 0);
      // Index 42 is item 43. Only the last record gets a value there and the others keep 0, so a
      // rule that looked at another record would not find the 2.
      if (i == r.records) items[42] = r.last_item43;
      b.record(kCam, ints(items));
    }
  }
  // Has no records and another subtype, so only the 0 answered for its use can make it go. It must
  // be created last, since the answers below are handed out in the order of the entities.
  b.entity(111, 7).as("unused");
  b.build();
  // rm504 is asked once per entity in cycle order; the last one answers 0.
  for (int i = 0; i < 4; ++i) zjhost::answers().push_int("rm504", 1);
  zjhost::answers().push_int("rm504", 0);
  purge_pre_v8_type111_entities();
  for (const Row& r : rows) EXPECT_EQ(UPDATE_is_entity_logged_to_delete(b.tag(r.label)), r.goes) << r.label;
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("unused")));
}

TEST(SmallSteps, ObsoleteTypesLoseTheirRelationshipsAndAreLogged) {
  PartBuilder b;
  b.workPart();
  b.entity(3, 0).as("a");
  b.entity(3, 0).as("b");
  b.entity(8, 0).as("keeps");
  for (int type : {7, 47, 72}) {
    b.entity(type, 0).as("old" + std::to_string(type));
    // Each obsolete entity gets a relationship to the same two entities, so the purge has
    // something to remove before it logs the entity. The empty dump below shows that it is gone.
    b.relationship(339562467, 2, 0, {b.tag("a"), b.tag("b")});
  }
  b.build();
  purge_v9_obsolete_types();
  for (int type : {7, 47, 72}) {
    const tag_t t = b.tag("old" + std::to_string(type));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t)) << type;
    EXPECT_EQ(zjhost::testing::dump_entity(t), "") << type;
  }
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("keeps")));
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
}

// A failing removal must pass its error on and still end the cycle over the relationships, which
// would otherwise stay open in the host.
TEST(SmallSteps, ObsoleteTypesRelationshipCycleEndedWhenARemovalRaises) {
  PartBuilder b;
  b.workPart().entity(3, 0).as("a");
  b.entity(7, 0).relationship(339562467, 2, 0, {b.tag("a")});
  b.build();
  zjhost::faults().raise("rm312", 4711);
  EXPECT_EQ(zjhost::testing::error_code([] { purge_v9_obsolete_types(); }), 4711);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
}

TEST(SmallSteps, Type155DefaultsFillOnlyEmptyPropertiesAndSkipOccurrences) {
  PartBuilder b;
  b.workPart();
  b.entity(155, 4).as("empty");
  b.entity(155, 4).as("set");
  b.entity(155, 3).as("other");
  const tag_t part = b.build();
  // Only the middle property is left empty, so the purpose is to see each property judged by
  // itself: the kind gets its default while "Mine" and 5 stay.
  zjhost::annot::set_base_type_data(b.tag("set"), {"Mine", "", 5});
  const tag_t occ = zjhost::occ::create_occurrence(b.tag("empty"), part);
  set_type155_default_texts();
  auto empty = zjhost::annot::base_type_data(b.tag("empty"));
  EXPECT_EQ(empty.base_type, "ZJ Base Type");
  EXPECT_EQ(empty.kind, "User Defined");
  EXPECT_EQ(empty.value, 32767);
  auto set = zjhost::annot::base_type_data(b.tag("set"));
  EXPECT_EQ(set.base_type, "Mine");
  EXPECT_EQ(set.kind, "User Defined");
  EXPECT_EQ(set.value, 5);
  // The occurrence is made from the entity that does get the defaults, yet its own data stays
  // empty; the entity of subtype 3 is left alone too.
  EXPECT_EQ(zjhost::annot::base_type_data(occ).base_type, "");
  EXPECT_EQ(zjhost::annot::base_type_data(b.tag("other")).base_type, "");
  // Texts taken up while the defaults were being set must all be given back by the end.
  EXPECT_EQ(zjhost::rm::live_texts(), 0);
}

}  // namespace
