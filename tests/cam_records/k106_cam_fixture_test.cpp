// The shipped version-22 CAM part in the text form: its making, its round trip, and
// the three V10.6 steps run on it in ladder order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v22.json";

void add_link(tag_t holder, int code, tag_t target, int value, int partner = 0) {
  int one = 1, record = 0, item = 2;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &item, &one, &value);
}

// A ring of boundary b of an old boundary entity, its member `object`.
void add_ring(tag_t old, int b, tag_t object) {
  int kind = 0;
  tag_t ring = NULL_TAG;
  et1800(&kind, &ring);
  et0121(&old, &ring);
  int code = rtc(1262), partner = rtc(1263), one = 1, record = 0, twelve = 12, item2 = 2, item50 = 50, item62 = 62;
  rm241(&ring, &code, &partner, &one, &object, &record);
  double reals[12] = {};
  int ints[12] = {0, b}, two = 2, v[2] = {2, 0};
  rm433(&ring, &code, &record, &item2, &twelve, reals);
  rm432(&ring, &code, &record, &item50, &twelve, ints);
  rm432(&ring, &code, &record, &item62, &two, v);
  double place[15] = {0.25, 0.75};
  int fifteen = 15, item64 = 64;
  rm433(&ring, &code, &record, &item64, &fifteen, place);
}

// Old boundary header linking `entity`, a plane through the origin normal to +z.
void add_header(tag_t old, tag_t entity) {
  int code = rtc(1550), partner = 0, one = 1, record = 0;
  rm241(&old, &code, &partner, &one, &entity, &record);
  int ints[12] = {1}, twelve = 12, item2 = 2, i5[5] = {1, 3, 0, 0, 0}, five = 5, item62 = 62, sixteen = 16, item67 = 67;
  double r16[16] = {};
  r16[71 - 67] = 0.1;
  r16[74 - 67] = 1.0;
  r16[78 - 67] = 1.0;
  rm432(&old, &code, &record, &item2, &twelve, ints);
  rm432(&old, &code, &record, &item62, &five, i5);
  rm433(&old, &code, &record, &item67, &sixteen, r16);
}

// An old member of kind `kind` (int item 50) on a kind-2 geometry entity.
void add_member(tag_t old, tag_t object, int kind) {
  int code = rtc(1278), partner = rtc(1279), one = 1, record = 0, twelve = 12, item50 = 50;
  rm241(&old, &code, &partner, &one, &object, &record);
  int ints[12] = {kind};
  rm432(&old, &code, &record, &item50, &twelve, ints);
}

// The part: operations 110 (boundaries below the floor), 210 with drive methods 3
// and 4, 260 (two cut levels), 330 (a groove boundary), 220 (a chain of linked
// parameter sets); parameter sets without M0701C; a used and an orphan NCM entity;
// two obsolete entities. `task` adds a task entity.
tag_t make_part(bool task) {
  PartBuilder b;
  b.workPart().version(22).fileName("mill-v22.prt");
  struct Op {
    const char* label;
    const char* name;
    int subtype;
  };
  const Op ops[] = {{"pocket", "POCKET  ", 110}, {"bnd", "SC_BOUNDARY", 210}, {"area", "SC_AREA", 210},
                    {"cavity", "CAVITY", 260},   {"groove", "GROOVE", 330},   {"chains", "CHAINS", 220}};
  for (const Op& op : ops) {
    b.entity(100, op.subtype).as(op.label).name(op.name);
    b.entity(107, op.subtype).as(std::string(op.label) + ".pset").name(std::string("PS_") + op.name);
  }
  b.entity(107, 220).as("next");
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("old_boundary");
  b.entity(RM_TYPE_CAM_GEOMETRY, 2).as("old_members");
  b.entity(RM_TYPE_CAM_GEOMETRY, 3).as("groove_geometry");
  b.entity(RM_TYPE_SOLID, 2).as("face");
  b.entity(RM_TYPE_LINE).as("c1");
  b.entity(RM_TYPE_LINE).as("c2");
  b.entity(120, 10).as("ncm_used");
  b.entity(120, 10).as("ncm_orphan");
  b.entity(101).as("obsolete1");
  b.entity(101).as("obsolete2");
  if (task) b.entity(121).as("task");
  b.build();
  auto t = [&](const std::string& l) { return b.tag(l); };
  for (const Op& op : ops) {
    zjhost::cam::add_operation_header(t(op.label), op.subtype);
    zjhost::cam::link_parameter_set(t(op.label), t(std::string(op.label) + ".pset"));
  }
  auto block = [&](const char* label, const char* name) { return zjhost::cam::entity_block(t(label), name); };
  // 110: an old boundary of two rings on a face, below the floor at 5 along +z.
  add_link(t("pocket.pset"), rtc(592), t("old_boundary"), 1);
  add_header(t("old_boundary"), t("face"));
  add_ring(t("old_boundary"), 1, t("c1"));
  add_ring(t("old_boundary"), 1, t("c2"));
  for (const char* holder : {"pocket", "pocket.pset"}) {
    block(holder, "millgp")->set_real(408, 1.0);
    block(holder, "millgp")->set_real(608, 1.0);
    block(holder, "millgp")->set_int(1100, 1);
    block(holder, "millgp")->set_int(1116, 1);
    block(holder, "millgp")->set_real(744, 5.0);
  }
  // 210: drive methods 3 (boundary) and 4 (area, with drive and check members).
  block("bnd.pset", "contup")->set_int(260, 3);
  block("area.pset", "contup")->set_int(260, 4);
  block("area.pset", "contup")->set_int(264, 3);
  add_link(t("area.pset"), rtc(592), t("old_members"), 2);
  add_member(t("old_members"), t("c1"), 1);
  add_member(t("old_members"), t("face"), 3);
  // 260: two cut levels below the top.
  block("cavity.pset", "cavitp")->set_int(388, 2);
  block("cavity.pset", "cavitp")->set_real(80, 1.0);
  block("cavity.pset", "cavitp")->set_real(88, 2.0);
  block("cavity", "cavitp")->set_int(388, 2);
  block("cavity", "millgp")->set_real(608, 1.0);
  // 330: a groove boundary whose first header links the face.
  add_link(t("groove"), rtc(592), t("groove_geometry"), 3);
  tag_t gg = t("groove_geometry"), c1 = t("c1");
  et0121(&gg, &c1);
  add_link(gg, rtc(1550), t("face"), 0);
  // 220: a chain of linked parameter sets; the first link also names the used NCM.
  add_link(t("chains.pset"), rtc(592), t("ncm_used"), 0);
  add_link(t("chains.pset"), 1275224867, t("next"), 5);
  return b.part();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v22.json") << zjhost::text_form::write(make_part(false));
}

TEST(CamFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part(false)), text);
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

int count(tag_t e, int code) { return rm503(&e, &code, nullptr); }
tag_t named(tag_t part, int type, const std::string& name) {
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), type))
    if (Orv::OM::UserObjectName::Get(e) == name) return e;
  return NULL_TAG;
}
tag_t linked(tag_t holder, int kind) {
  for (int i = 1, n = gmi138(&holder); i <= n; ++i) {
    int k = 0, error = 0;
    tag_t tag = NULL_TAG;
    et0133(&holder, &i, &k, &tag, &error);
    if (error == 0 && k == kind) return tag;
  }
  return NULL_TAG;
}

TEST(CamFixture, TheV106StepsConvertItInLadderOrder) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(kFixture));
  CONTEXT_set_work_part(part);

  K106_cam_convert_psets();
  K106_cam_convert();
  K106_cam_delete_obsolete_entities();

  // Every named parameter set lacked M0701C: one line each.
  const std::string& log = zjhost::system_log();
  for (const char* name : {"POCKET  ", "SC_BOUNDARY", "SC_AREA", "CAVITY", "GROOVE", "CHAINS"})
    EXPECT_NE(log.find(std::string("Parameter Set PS_") + name + " had missing record M0701C added\n"),
              std::string::npos)
        << name;
  EXPECT_EQ(log.find("boundaries not converted"), std::string::npos);
  // Drive patterns: boundary drive (40) and area drive (30), linked by DPLINK.
  struct Dp {
    const char* pset;
    int subtype;
  };
  for (Dp d : {Dp{"PS_SC_BOUNDARY", 40}, Dp{"PS_SC_AREA", 30}}) {
    tag_t pset = named(part, 107, d.pset);
    auto dplink = zjhost::testing::simple_tags(pset, rtc(1668));
    ASSERT_EQ(dplink.size(), 1u) << d.pset;
    EXPECT_EQ(RM_ask_entity_type(dplink[0]), 125);
    EXPECT_EQ(RM_ask_entity_subtype(dplink[0]), d.subtype);
  }
  EXPECT_EQ(OM_ask_int(RM_ask_entity_of_tag(zjhost::testing::simple_tags(named(part, 107, "PS_SC_AREA"), rtc(1668))[0]),
                       Orv::DPSA_om::stepover_directionAttId),
            3);
  // 110: one boundary of two members in a kind-5 geometry, moved to the floor level.
  tag_t pocket = named(part, 100, "POCKET");
  ASSERT_NE(pocket, NULL_TAG);
  tag_t boundaries = linked(named(part, 107, "PS_POCKET  "), 5);
  ASSERT_NE(boundaries, NULL_TAG);
  int number = 0;
  tag_t b1 = K106_cam_nth_boundary(boundaries, 1, &number);
  EXPECT_EQ(count(b1, rtc(1512)), 2);
  K106BoundaryHeader h;
  K106_cam_read_header(b1, &h);
  EXPECT_EQ(h.reals[2], 5.0);
  EXPECT_EQ(zjhost::cam::status_word(pocket), 1u << 4);
  // 210 method 4: the members went into groups of a kind-9 matrix geometry.
  EXPECT_NE(linked(named(part, 107, "PS_SC_AREA"), 9), NULL_TAG);
  // 260: the cut levels, the top one and two more.
  tag_t levels = linked(named(part, 100, "CAVITY"), 11);
  ASSERT_NE(levels, NULL_TAG);
  EXPECT_EQ(count(levels, rtc(1672)), 3);
  // 330: the first header's link cleared.
  tag_t groove = linked(named(part, 100, "GROOVE"), 3);
  EXPECT_EQ(zjhost::testing::simple_tags(groove, rtc(1550)), std::vector<tag_t>{NULL_TAG});
  // 220: the chain rewritten.
  EXPECT_EQ(count(named(part, 107, "PS_CHAINS"), 1275224867), 0);
  EXPECT_EQ(count(named(part, 107, "PS_CHAINS"), rtc(1586)), 1);
  // Templates: "CAM-TASK" and one set per operation.
  int task_sets = 0, operation_sets = 0;
  for (tag_t s : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), RM_TYPE_REFERENCE_SET)) {
    if (RM_ask_entity_subtype(s) == 4 && Orv::OM::UserObjectName::Get(s) == "CAM-TASK") ++task_sets;
    if (RM_ask_entity_subtype(s) == 3) ++operation_sets;
  }
  EXPECT_EQ(task_sets, 1);
  EXPECT_EQ(operation_sets, 6);
  // Deletions: the orphan NCM, the obsolete entities, the old boundary.
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 101))
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(e));
  int orphans = 0;
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 120))
    orphans += UPDATE_is_entity_logged_to_delete(e) ? 1 : 0;
  EXPECT_EQ(orphans, 1);
}

TEST(CamFixture, WithATaskNothingChanges) {
  zjhost::testing::reset();
  tag_t part = make_part(true);
  const std::string before = zjhost::text_form::write(part);

  K106_cam_convert_psets();
  K106_cam_convert();
  K106_cam_delete_obsolete_entities();

  EXPECT_EQ(zjhost::text_form::write(part), before);
  EXPECT_EQ(zjhost::system_log(), "");
}

}  // namespace
