// The shipped CAM parts of versions 20, 23, 31 and 32, and the old-layout parts of versions
// 6, 16, 18, 20 and 25, in the text form: their making, their round trip, and the CAM steps
// of their ladder groups run on them directly, in ladder order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cam_records/k130.h"
#include "varnel/cam_records.h"
#include "word_image.h"
#include "zjhost/cam_events.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

std::string fixture(int version) { return std::string(VARNEL_FIXTURES) + "/cam-v" + std::to_string(version) + ".json"; }

zjhost::GlobalBlock& image(tag_t e, const char* block) { return *zjhost::cam::entity_block(e, block); }
void add_id(tag_t pset, int type_code) {
  const int ints[4] = {2, 0, type_code, 0};
  et0701(&pset, ints);
}
void add_string(tag_t entity, const std::string& title, const std::string& value) {
  TEXT_t t = TEXT_init_string(title.c_str());
  ES_add_attribute(entity, t, ES_ATT_STRING, value.c_str());
  TEXT_free(t);
}
void put_ints(tag_t e, int index, int item, std::vector<int> v) {
  int code = rtc(index), one = 1, n = static_cast<int>(v.size());
  if (rm503(&e, &code, nullptr) == 0) rm206(&e, &code, &one);
  one = 1;
  rm432(&e, &code, &one, &item, &n, v.data());
}
void put_reals(tag_t e, int index, int item, std::vector<double> v) {
  int code = rtc(index), one = 1, n = static_cast<int>(v.size());
  if (rm503(&e, &code, nullptr) == 0) rm206(&e, &code, &one);
  one = 1;
  rm433(&e, &code, &one, &item, &n, v.data());
}
int count(tag_t e, int index) {
  int code = rtc(index);
  return rm503(&e, &code, nullptr);
}
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
tag_t named(tag_t part, int type, const std::string& name) {
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), type))
    if (Orv::OM::UserObjectName::Get(e) == name) return e;
  return NULL_TAG;
}

// Version 20: gouge-check operations of subtypes 222 and 460, a milling start and a lathe end
// post command, PPRINT texts on a surface-contour set and its operation, and crafted
// non-cutting-move flags on that set.
tag_t make_v20() {
  PartBuilder b;
  b.workPart().version(20).fileName("cam-v20.prt");
  b.entity(100, 222).as("op222").name("GOUGE_222");
  b.entity(100, 460).as("op460").name("GOUGE_460");
  b.entity(107, 460).as("ps460").name("PS_460");
  b.entity(100, 210).as("op210").name("CONTOUR");
  b.entity(107, 210).as("ps210").name("PS_CONTOUR");
  b.entity(107, 320).as("ps320").name("PS_LATHE");
  b.entity(116, 1).as("start").ints(rtc(1014), {1}).ints(rtc(1276), {1});
  b.entity(116, -2).as("end").ints(rtc(1014), {1});
  b.entity(116, 3).as("converted");
  b.build();
  auto t = [&](const char* l) { return b.tag(l); };
  zjhost::cam::add_operation_header(t("op222"), 222);
  zjhost::cam::add_operation_header(t("op460"), 460);
  zjhost::cam::add_operation_header(t("op210"), 210);
  zjhost::cam::link_parameter_set(t("op460"), t("ps460"));
  zjhost::cam::link_parameter_set(t("op210"), t("ps210"));
  add_id(t("ps460"), 460);
  add_id(t("ps210"), 210);
  add_id(t("ps320"), 320);
  image(t("ps460"), "globap").set_real(200, 3.5);
  // Start command: tool change (slot 3) first, then the origin (slot 1) with a print entry,
  // then coolant on (slot 7), moved under a start node.
  zjhost::GlobalBlock& g = image(t("start"), "postgp");
  g.set_int(700 + 4 * 3, 1);
  g.set_int(700 + 4 * 1, 2);
  g.set_int(700 + 4 * 7, 3);
  g.set_int(524, 1);
  g.set_int(508, 0x2000);
  zjhost::GlobalBlock& p = image(t("start"), "postp");
  p.set_int(26 * 4, 1);
  p.set_int(26 * 4 + 4, 408);
  const std::string note = "ORIGIN TEXT";
  for (std::size_t i = 0; i < note.size(); ++i) p.data()[26 * 4 + 12 + i] = static_cast<unsigned char>(note[i]);
  // Lathe end command: spindle on (slot 5), flagged, goes under a GOHOME node.
  zjhost::GlobalBlock& l = image(t("end"), "postgp");
  l.set_int(700 + 4 * 5, 1);
  l.set_int(700 + 4 * 18, 2);
  l.set_int(520, 1);
  l.set_int(508, 0x1000);
  // The contour set's post commands; the lathe set's dwell start command.
  const int one = 1, two = 2;
  tag_t ps210 = t("ps210"), ps320 = t("ps320"), start = t("start"), end = t("end");
  et1620(&ps210, &start, &one);
  et1620(&ps210, &end, &two);
  et1620(&ps320, &start, &one);
  add_string(ps210, "PPRINT10", "tenth text");
  add_string(ps210, "pprint2", "second text");
  add_string(ps210, "PPRINT100", "not a pprint");
  add_string(t("op210"), "PPRINT1", "from the operation");
  // Crafted flags of the contour set: gouge 3, GOHOME status 9, LOCENG 7.
  image(ps210, "millgp").set_int(1160, 3);
  image(ps210, "globap").set_int(516, 9);
  image(ps210, "contup").set_int(332, 7);
  return b.part();
}

// Versions 23, 31 and 32: a surface-contour operation and its own set with trailing blanks
// and SCDATA, a rough-to-depth and a wire-EDM operation, an operation without header, a set
// linking a drive pattern that is none, a task (at revision `revision`); version 23 also a
// groove set and a set of type 450.
tag_t make_old(int version, int revision) {
  PartBuilder b;
  b.workPart().version(version).fileName("cam-v" + std::to_string(version) + ".prt");
  b.entity(121).as("task");
  b.entity(100, 210).as("op").name("ROUGH  ");
  b.entity(107, 210).as("ps").name("ROUGH  ");
  b.entity(100, 250).as("rtd").name("RTD");
  b.entity(100, 700).as("wedm").name("WIRE");
  b.entity(107, 700).as("wps").name("PS_WIRE");
  b.entity(100, 110).as("bad").name("BAD");
  b.entity(111, 10).as("notdp");
  b.entity(107, 211).as("mismatch").name("PS_MISMATCH").link(rtc(1668), 0, "notdp");
  b.entity(100, 220).as("gssm").name("GSSM");
  b.entity(107, 220).as("gps").name("PS_GSSM");
  if (version == 23) {
    b.entity(107, 330).as("groove").name("PS_GROOVE");
    b.entity(107, 450).as("p450").name("PS_450");
  }
  b.build();
  auto t = [&](const char* l) { return b.tag(l); };
  if (revision != 0) OM_set_int(TAG_ask_pointer_of_tag(t("task")), Orv::TASK_om::cam_revisionAttId, revision);
  zjhost::cam::add_operation_header(t("op"), 210);
  zjhost::cam::add_operation_header(t("rtd"), 250);
  zjhost::cam::add_operation_header(t("wedm"), 700);
  zjhost::cam::link_parameter_set(t("op"), t("ps"));
  zjhost::cam::link_parameter_set(t("wedm"), t("wps"));
  add_id(t("ps"), 210);
  add_id(t("wps"), 700);
  add_id(t("mismatch"), 211);
  // A type-220 set out of range (its operation gets attribute 140).
  zjhost::cam::add_operation_header(t("gssm"), 220);
  zjhost::cam::link_parameter_set(t("gssm"), t("gps"));
  add_id(t("gps"), 220);
  put_ints(t("gps"), 1272, 517, {0, 1, 1, 2, 0});
  // A drive curve of the contour set that does not run end to end (attribute 130).
  Orv::OM::Object* curve = OM_create_object(Orv::DPCV_omClassId);
  RM_init_entity(curve, CONTEXT_ask_work_part());
  OM_set_real(curve, Orv::DPCV_om::start_percAttId, 10.0);
  OM_set_real(curve, Orv::DPCV_om::end_percAttId, 90.0);
  int code = rtc(1668), partner = rtc(1669), one = 1, record = 0;
  tag_t ps = t("ps"), drive = curve->GetTag();
  rm241(&ps, &code, &partner, &one, &drive, &record);
  std::vector<double> r(20);
  for (int i = 0; i < 20; ++i) r[static_cast<std::size_t>(i)] = i + 1;
  put_reals(t("ps"), 1686, 1, r);
  put_ints(t("ps"), 1686, 81, {10, 3, 0, 0, 0, 0, 7, 8, 9, 11});
  put_ints(t("ps"), 1272, 524, {0});
  std::vector<int> wire(40, 7);
  wire[1] = 1;
  wire[8] = 5;
  zjhost::cam::set_old_block(t("wps"), 1230, wire, {});
  if (version == 23) {
    add_id(t("groove"), 330);
    image(t("groove"), "groovp").set_int(372, 2);
    image(t("groove"), "lathep").set_int(636, 3);
    add_id(t("p450"), 450);
    put_ints(t("p450"), 1272, 525, {1});
  }
  return b.part();
}

tag_t make(int version) { return version == 20 ? make_v20() : make_old(version, version == 32 ? 1400 : 0); }

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const int kVersions[] = {20, 23, 31, 32};

TEST(OldCamFixtures, WriteShippedFixtures) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  for (int v : kVersions) {
    zjhost::testing::reset();
    std::ofstream(std::string(folder) + "/cam-v" + std::to_string(v) + ".json") << zjhost::text_form::write(make(v));
  }
}

TEST(OldCamFixtures, TheShippedPartsAreTheBuiltOnesAndComeBackWhole) {
  for (int v : kVersions) {
    zjhost::testing::reset();
    const std::string text = slurp(fixture(v));
    ASSERT_FALSE(text.empty()) << v;
    EXPECT_EQ(zjhost::text_form::write(make(v)), text) << v;
    zjhost::testing::reset();
    tag_t part = zjhost::text_form::read(text);
    EXPECT_EQ(zjhost::text_form::write(part), text) << v;
  }
}

tag_t load(int version) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(fixture(version)));
  CONTEXT_set_work_part(part);
  return part;
}

// The event text of the set's start list (its last post-command link of kind 1).
std::string start_list(tag_t pset) {
  std::string out;
  for (int i = 1, n = count(pset, 1508); i <= n; ++i) {
    tag_t tag = NULL_TAG;
    int kind = 0, word = 0;
    et1650(&pset, &i, &tag, &kind, &word);
    if (kind == 1) out = zjhost::cam::entity_event_text(tag);
  }
  return out;
}

TEST(OldCamFixtures, Version20RunsTheGroup51CamStepsInLadderOrder) {
  tag_t part = load(20);
  cam_convert_gssm_opers();
  MCE_convert_post_commands();
  MCE_convert_pprint_attributes();
  cam_create_missing_tools();
  cam_convert_pset_settings_v20();

  for (const char* op : {"GOUGE_222", "GOUGE_460"}) {
    tag_t t = named(part, 100, op);
    int one = 1, header[kOperationHeaderInts], error = 0;
    et0132(&t, &one, header, &error);
    EXPECT_EQ(header[2], 220) << op;
    EXPECT_EQ(TAG_ask_pointer_of_tag(t)->GetClassId(), Orv::MACHINING_krnx_gssm_mainClassId) << op;
  }
  // Post commands: event lists with their goto events, old records gone.
  const std::vector<tag_t> commands = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 116);
  ASSERT_GE(commands.size(), 3u);
  const tag_t start = commands[0], end = commands[1];
  EXPECT_EQ(count(start, 1014) + count(start, 1276) + count(end, 1014), 0);
  EXPECT_EQ(zjhost::cam::entity_event_text(start),
            "202 0 goto 1 1 1\n206 0 origin 4\n202 0 goto 1 0 1\n228 1 ORIGIN TEXT\n200 0 \n"
            "202 0 goto 3 1 1\n205 0 tool_change 4 1\n202 0 goto 3 0 1\n231 0 \n  213 0 coolant_on\n232 0 \n");
  EXPECT_EQ(RM_ask_entity_subtype(end), 2);
  EXPECT_EQ(zjhost::cam::entity_event_text(end),
            "202 0 goto 23 1 2\n212 0 selecttex\n202 0 goto 23 0 2\n234 0 \n  211 0 spindle_on_lathe 4 1\n");
  EXPECT_EQ(zjhost::cam::entity_event_text(commands[2]), "");
  // PPRINT texts at the front of the start list, in number order (the operation's last
  // converted, so first).
  tag_t ps210 = named(part, 107, "PS_CONTOUR");
  EXPECT_EQ(start_list(ps210),
            "228 1 FROM THE OPERATION\n228 1 SECOND TEXT\n228 1 TENTH TEXT\n"
            "202 0 goto 1 1 1\n206 0 origin 4\n202 0 goto 1 0 1\n228 1 ORIGIN TEXT\n200 0 \n"
            "202 0 goto 3 1 1\n205 0 tool_change 4 1\n202 0 goto 3 0 1\n231 0 \n  213 0 coolant_on\n232 0 \n");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(start));
  // The contour set links a new NCM entity; the crafted flags are noted.
  tag_t ncm = varnel::cam::first_link_at(ps210, 592);
  ASSERT_NE(ncm, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_type(ncm), 120);
  const std::string& log = zjhost::system_log();
  for (const char* note : {"Invalid pre-V10.4 Gouge Flag", "Invalid pre-V10.4 GOHOME Status",
                           "Invalid pre-V10.4 LOCENG flag"})
    EXPECT_TRUE(has(log, note)) << note << "\n" << log;
  EXPECT_EQ(zjhost::journal().count("MCE_convert_dwell_data"), 1u);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(zjhost::cam::ncm_live(), 0);
}

void run_groups(int version) {
  if (version == 23) cam_fix_groove_psets();
  if (version <= 31) {
    K130_cam_convert_psets();
    K130_cam_convert_opers();
  }
  if (version == 23 || (version >= 29 && version <= 31)) K130_cam_convert_psets_450();
  K140_cam_convert();
}

TEST(OldCamFixtures, Versions23And31RunGroups65To76) {
  for (int v : {23, 31}) {
    tag_t part = load(v);
    tag_t task = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 121).at(0);
    TASK_s* previous = zjhost::cam::task_of_entity(task);
    TASK_set_current_task(previous);
    if (v == 31) zjhost::answers().push_int("TASK_create", 0);
    run_groups(v);

    EXPECT_NE(named(part, 100, "ROUGH"), NULL_TAG) << v;
    tag_t ps = named(part, 107, "ROUGH");
    ASSERT_NE(ps, NULL_TAG) << v;
    EXPECT_EQ(count(ps, 266), 1) << v;
    double r12 = 0;
    varnel::cam::read_items(ps, 1686, 1, 12, 1, &r12);
    EXPECT_DOUBLE_EQ(r12, 2.356194490192343) << v;
    const std::string& log = zjhost::system_log();
    EXPECT_TRUE(has(log, "DP type mismatch")) << v;
    EXPECT_TRUE(has(log, "Corrupted operation entity")) << v;
    EXPECT_EQ(zjhost::cam::conversion_attributes(named(part, 100, "GSSM")), (std::vector<int>{140})) << v;
    EXPECT_EQ(zjhost::cam::conversion_attributes(named(part, 100, "ROUGH")), (std::vector<int>{130})) << v;
    if (v == 31) {
      EXPECT_TRUE(has(log, "Task does not exist, Rough to Depth deletion may not work.")) << log;
    } else {
      EXPECT_EQ(OM_ask_int(TAG_ask_pointer_of_tag(task), Orv::TASK_om::cam_revisionAttId), 1400);
      EXPECT_EQ(zjhost::cam::conversion_attributes(task), (std::vector<int>{1000}));
      tag_t groove = named(part, 107, "PS_GROOVE");
      EXPECT_EQ(image(groove, "lathep").get_int(636), 2);
    }
    EXPECT_EQ(TASK_ask_current_task(), previous) << v;
    TASK_release(previous);
    // The wire-EDM block is rewritten for its mode 1.
    tag_t wps = named(part, 107, "PS_WIRE");
    int ints[kOldBlockInts], error = 1;
    double reals[kOldBlockReals];
    et0741(&wps, ints, reals, &error);
    EXPECT_EQ((std::vector<int>{ints[8], ints[9], ints[20]}), (std::vector<int>{5, 4, 0})) << v;
    EXPECT_EQ(zjhost::cam::task_live(), 0);
  }
}

TEST(OldCamFixtures, Version32WithItsTaskAtRevision1400ComesOutUnchanged) {
  tag_t part = load(32);
  const std::string before = zjhost::text_form::write(part);
  run_groups(32);
  EXPECT_EQ(zjhost::text_form::write(part), before);
}

// ---------------------------------------------------------------------------
// Old-layout parts: record layouts, geometry links, tools of old operations
// ---------------------------------------------------------------------------

int records(tag_t e, int code) { return rm503(&e, &code, nullptr); }
std::string old_fixture(const std::string& name) { return std::string(VARNEL_FIXTURES) + "/" + name + ".json"; }

void status_word(tag_t e, int word) {
  const int values[3] = {word, 0, 0};
  zjhost::cam::set_update_record(e, values);
}
// An item record of an old geometry layout: the tag at item 1, ints and reals at items.
void add_item(tag_t e, int code, tag_t target, int int_item, const std::vector<int>& ints, int real_item,
              const std::vector<double>& reals) {
  int partner = 0, one = 1, record = 0, n = static_cast<int>(ints.size()), m = static_cast<int>(reals.size());
  rm241(&e, &code, &partner, &one, &target, &record);
  if (n > 0) rm432(&e, &code, &record, &int_item, &n, ints.data());
  if (m > 0) rm433(&e, &code, &record, &real_item, &m, reals.data());
}
using cam_test::ints_of;
using cam_test::reals_of;
using cam_test::tag_of;

constexpr int kLinked = 1342333731;
constexpr int kGeometryLink = 1073882371;

// Version 16: three geometry entities, the first with an old geometry item, the second
// already converted, the third with an old user-boundary item; an operation without a
// tool and one with its tool.
tag_t make_old_v16() {
  PartBuilder b;
  b.workPart().version(16).fileName("cam-old-v16.prt");
  b.entity(3).as("curve");
  b.entity(111, 2).as("g_old");
  b.entity(111, 2).as("g_new");
  b.entity(111, 3).as("g_after");
  b.entity(109, 1).as("tool").name("T1");
  b.entity(100, 110).as("bare").name("POCKET");
  b.entity(100, 110).as("tooled").name("TOOLED");
  b.build();
  auto t = [&](const char* l) { return b.tag(l); };
  add_item(t("g_old"), 71127011, t("curve"), 50, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2,
           {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5});
  add_item(t("g_new"), 339562467, t("curve"), 50, {7}, 2, {7.0});
  add_item(t("g_after"), 69947139, t("curve"), 42, {41, 42}, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  zjhost::cam::set_operation_link(t("tooled"), 1, t("tool"));
  zjhost::cam::add_operation_header(t("bare"), 110);
  zjhost::cam::add_operation_header(t("tooled"), 110);
  return b.part();
}

// Version 18: geometry entities of status 1, 0 and 2 and the operations that use them:
// through geometry links, through an entity linked to a gouge-check operation, and
// through the drive pattern of a surface-contour (and of a pocket) operation's set.
tag_t make_v18_links() {
  PartBuilder b;
  b.workPart().version(18).fileName("cam-v18-links.prt");
  b.entity(111, 1).as("flagged");
  b.entity(111, 1).as("plain");
  b.entity(111, 1).as("done");
  b.entity(111, 10).as("dp").link(rtc(592), 0, "flagged");
  b.entity(115, 0).as("linked").link(kLinked, 0, "plain").link(kLinked, 0, "flagged");
  b.entity(100, 110).as("pocket").name("POCKET").link(kGeometryLink, 0, "plain").link(kGeometryLink, 0, "flagged");
  b.entity(100, 110).as("pocket_plain").name("POCKET_PLAIN").link(kGeometryLink, 0, "plain");
  b.entity(100, 210).as("contour").name("CONTOUR");
  b.entity(107, 210).as("ps_contour").name("PS_CONTOUR").link(rtc(1668), 0, "dp");
  b.entity(100, 110).as("pocket_dp").name("POCKET_DP");
  b.entity(107, 110).as("ps_pocket").name("PS_POCKET").link(rtc(1668), 0, "dp");
  b.entity(100, 220).as("gouge").name("GOUGE").link(kLinked, 0, "linked");
  b.entity(100, 460).as("gouge_done").name("GOUGE_DONE").link(kLinked, 0, "done");
  b.build();
  auto t = [&](const char* l) { return b.tag(l); };
  status_word(t("flagged"), 1);
  status_word(t("plain"), 0);
  status_word(t("done"), 2);
  for (const char* op : {"pocket", "pocket_plain", "contour", "pocket_dp", "gouge", "gouge_done"}) {
    status_word(t(op), 0);
    zjhost::cam::add_operation_header(t(op), RM_ask_entity_subtype(t(op)));
  }
  zjhost::cam::link_parameter_set(t("contour"), t("ps_contour"));
  zjhost::cam::link_parameter_set(t("pocket_dp"), t("ps_pocket"));
  // A linked-entity record holds the tag and an int.
  for (const char* holder : {"linked", "gouge", "gouge_done"}) {
    tag_t e = t(holder);
    int code = kLinked, records = 0, two = 2, one = 1, zero = 0;
    rm503(&e, &code, &records);
    for (int r = 1; r <= records; ++r) rm432(&e, &code, &r, &two, &one, &zero);
  }
  return b.part();
}

// Version 20: two operations without a tool while the first default name is taken, and
// one with its tool.
tag_t make_old_v20() {
  PartBuilder b;
  b.workPart().version(20).fileName("cam-old-v20.prt");
  b.entity(109, 1).as("taken").name("TOOL_0");
  b.entity(100, 260).as("first").name("FIRST");
  b.entity(100, 110).as("second").name("SECOND");
  b.entity(100, 110).as("tooled").name("TOOLED");
  b.build();
  zjhost::cam::set_operation_link(b.tag("tooled"), 1, b.tag("taken"));
  zjhost::cam::add_operation_header(b.tag("first"), 260);
  zjhost::cam::add_operation_header(b.tag("second"), 110);
  zjhost::cam::add_operation_header(b.tag("tooled"), 110);
  return b.part();
}

// Version 25: user-defined operations with and without a tool, and another kind without.
tag_t make_old_v25() {
  PartBuilder b;
  b.workPart().version(25).fileName("cam-old-v25.prt");
  b.entity(109, 1).as("tool").name("T1");
  b.entity(100, 800).as("user800").name("USER800");
  b.entity(100, 1300).as("user1300").name("USER1300");
  b.entity(100, 1500).as("user_tooled").name("USER_TOOLED");
  b.entity(100, 110).as("pocket").name("POCKET");
  b.build();
  zjhost::cam::set_operation_link(b.tag("user_tooled"), 1, b.tag("tool"));
  return b.part();
}

struct OldFixture {
  const char* name;
  tag_t (*make)();
};
tag_t make_old_v06();
const OldFixture kOldFixtures[] = {{"cam-old-v06", make_old_v06},
                                   {"cam-old-v16", make_old_v16},
                                   {"cam-v18-links", make_v18_links},
                                   {"cam-old-v20", make_old_v20},
                                   {"cam-old-v25", make_old_v25}};

TEST(OldCamLayoutFixtures, WriteShippedFixtures) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  for (const OldFixture& f : kOldFixtures) {
    zjhost::testing::reset();
    std::ofstream(std::string(folder) + "/" + f.name + ".json") << zjhost::text_form::write(f.make());
  }
}

TEST(OldCamLayoutFixtures, TheShippedPartsAreTheBuiltOnesAndComeBackWhole) {
  for (const OldFixture& f : kOldFixtures) {
    zjhost::testing::reset();
    const std::string text = slurp(old_fixture(f.name));
    ASSERT_FALSE(text.empty()) << f.name;
    EXPECT_EQ(zjhost::text_form::write(f.make()), text) << f.name;
    zjhost::testing::reset();
    tag_t part = zjhost::text_form::read(text);
    EXPECT_EQ(zjhost::text_form::write(part), text) << f.name;
  }
}

tag_t load_old(const char* name) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(old_fixture(name)));
  CONTEXT_set_work_part(part);
  return part;
}
std::vector<tag_t> of_type(tag_t part, int type) {
  return zjhost::rm::entities_of_type(zjhost::rm_part_of(part), type);
}
std::vector<std::string> tool_names(tag_t part) {
  std::vector<std::string> out;
  for (tag_t t : of_type(part, 109)) out.push_back(Orv::OM::UserObjectName::Get(t));
  return out;
}

TEST(OldCamLayoutFixtures, Version16CleansUpToTheFirstConvertedGeometryAndMakesMissingTools) {
  tag_t part = load_old("cam-old-v16");
  cam_cleanup_geometry_records_v16();
  cam_create_missing_tools();
  const std::vector<tag_t> g = of_type(part, 111);
  ASSERT_EQ(g.size(), 3u);
  const tag_t curve = of_type(part, 3).at(0);
  // The first geometry: its old item copied unchanged into a geometry item.
  EXPECT_EQ(records(g[0], 71127011), 0);
  ASSERT_EQ(records(g[0], 339562467), 1);
  EXPECT_EQ(tag_of(g[0], 339562467, 1), curve);
  EXPECT_EQ(ints_of(g[0], 339562467, 1, 50, 12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(reals_of(g[0], 339562467, 1, 2, 12),
            (std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5}));
  // The second is converted already: the clean-up stops there, the third keeps its record.
  EXPECT_EQ(records(g[1], 339562467), 1);
  EXPECT_EQ(records(g[2], 69947139), 1);
  EXPECT_EQ(records(g[2], 338382595), 0);
  // One tool, named by the counter, for the operation without one.
  EXPECT_EQ(tool_names(part), (std::vector<std::string>{"T1", "TOOL_0"}));
  const int slots = zjhost::cam::slot_record_code();
  EXPECT_EQ(records(named(part, 100, "POCKET"), slots), 1);
  EXPECT_EQ(records(named(part, 100, "TOOLED"), slots), 0);
}

TEST(OldCamLayoutFixtures, Version18MarksTheOperationsUsingFlaggedGeometry) {
  tag_t part = load_old("cam-v18-links");
  const int flagged_links = records(named(part, 100, "POCKET"), kGeometryLink);
  cam_fix_opers_v18();
  cam_convert_post_and_boundaries();
  cam_convert_geometry_links();
  cam_migrate_geometry_record_layout();
  auto marked = [](tag_t e) { return (zjhost::cam::status_word(e) & 4u) != 0; };
  for (const char* op : {"POCKET", "CONTOUR", "GOUGE"}) EXPECT_TRUE(marked(named(part, 100, op))) << op;
  for (const char* op : {"POCKET_PLAIN", "POCKET_DP", "GOUGE_DONE"}) EXPECT_FALSE(marked(named(part, 100, op))) << op;
  const std::vector<tag_t> g = of_type(part, 111);  // flagged, plain, done, drive pattern
  EXPECT_TRUE(marked(g[0]));                        // through the gouge-check operation's linked entity
  EXPECT_FALSE(marked(g[1]));
  EXPECT_FALSE(marked(g[2]));
  EXPECT_TRUE(marked(of_type(part, 115).at(0)));
  EXPECT_EQ(records(named(part, 100, "POCKET"), kGeometryLink), flagged_links);  // links stay
  // A second run finds no flagged geometry left.
  zjhost::faults().count_calls(true);
  cam_convert_geometry_links();
  EXPECT_EQ(zjhost::faults().call_counts().count("umi178"), 0u);
  zjhost::faults().clear();
}

TEST(OldCamLayoutFixtures, Version20MakesToolsForOperationsWithoutOne) {
  tag_t part = load_old("cam-old-v20");
  cam_convert_gssm_opers();
  cam_create_missing_tools();
  // The taken default name raises the counter once and is used as built.
  EXPECT_EQ(tool_names(part), (std::vector<std::string>{"TOOL_0", "TOOL_0", "TOOL_1"}));
  EXPECT_EQ(zjhost::block("globap")->get_int(540), 1);
  const int slots = zjhost::cam::slot_record_code();
  EXPECT_EQ(ints_of(named(part, 100, "FIRST"), slots, 1, 1, 4), (std::vector<int>{14, 1, -1, 260}));
  EXPECT_EQ(ints_of(named(part, 100, "SECOND"), slots, 1, 1, 4), (std::vector<int>{14, 1, -1, 110}));
  EXPECT_EQ(records(named(part, 100, "TOOLED"), slots), 0);
}

TEST(OldCamLayoutFixtures, Version25GivesUserDefinedOperationsTheirToolLinkRecord) {
  tag_t part = load_old("cam-old-v25");
  cam_fix_user_defined_opers();
  const int slots = zjhost::cam::slot_record_code();
  for (const char* op : {"USER800", "USER1300"})
    EXPECT_EQ(ints_of(named(part, 100, op), slots, 1, 1, 4), (std::vector<int>{14, 1, -1, 0})) << op;
  for (const char* op : {"USER_TOOLED", "POCKET"}) EXPECT_EQ(records(named(part, 100, op), slots), 0) << op;
  EXPECT_EQ(tool_names(part), std::vector<std::string>{"T1"});
}

// ---------------------------------------------------------------------------
// Version 6 through the record-layout steps of groups 26 to 37
// ---------------------------------------------------------------------------

// An old record's word image of `bytes` bytes, reals as word pairs; occurrence 1 of a
// record read back whole.
using WordImage = cam_test::Image;
WordImage image_of(tag_t e, int code) { return cam_test::read_image(e, code); }
int int_at(const WordImage& a, int byte) {
  const std::size_t k = static_cast<std::size_t>(byte / 4);
  return k < a.w.size() ? a.w[k] : -1;
}
double real_at(const WordImage& a, int byte) { return a.real_at(byte); }

// Version 6: parameter sets of subtypes 110, 210, 320, 330, 450 and 220 with their old
// records (post records 21640704, 6566208 and 6566240 on the milling set PS_CONTOUR and
// the lathe set PS_LATHE), the setup entity of type 110, a CAM geometry with old items
// and boundary members (one without geometry) and back pointers on a line and an arc,
// an operation naming its tool with an old setup record and obsolete records, the tool
// with its old record, and an obsolete entity of type 104.
tag_t make_old_v06() {
  // Old records of one occurrence of words: the setup entity's 4600992 and 3618080, the
  // tool's 4403808 (reals as word pairs, the tool text at bytes 228..247).
  const WordImage setup_a = WordImage(176).real(0, 2.0).set(80, 1080);
  const WordImage setup_b = WordImage(136).real(0, 3.0).set(128, 128);
  const WordImage setup_c = WordImage(276).real(0, 5.0).real(224, 7.5).set(192, 192).set(272, 272);
  const WordImage setup_d = WordImage(216).real(0, 6.0).set(192, 193);
  const WordImage setup_e = WordImage(204).real(0, 7.0).set(192, 194);
  const WordImage old_tool = WordImage(248).real(0, 10.0).set(168, 42).set(184, 100).text(228, "MILL 10      END    ");
  PartBuilder b;
  b.workPart().version(6).fileName("cam-old-v06.prt");
  b.entity(107, 110).as("p110").name("PS_POCKET");
  b.entity(107, 210).as("p210").name("PS_CONTOUR");
  b.entity(107, 320).as("p320").name("PS_LATHE");
  b.entity(107, 330).as("p330").name("PS_GROOVE");
  b.entity(107, 450).as("p450").name("PS_450");
  b.entity(107, 220).as("p220").name("PS_GOUGE");
  b.entity(110).as("setup").ints(4600992, setup_a.w).ints(3618080, setup_b.w).ints(4601024, setup_c.w);
  b.ints(4601056, setup_d.w).ints(3618048, setup_e.w);
  b.entity(111, 2).as("g");
  b.entity(3).as("l1");
  b.entity(3).as("l2");
  b.entity(3).as("l3");
  b.entity(5).as("a1");
  b.entity(100, 110).as("op").name("ROUGH").ints(1074013539, {1}).ints(1074013539, {2});
  b.entity(109, 1).as("tool").name("T1").ints(4403808, old_tool.w);
  b.entity(104).as("obsolete");
  b.build();
  auto t = [&](const char* l) { return b.tag(l); };
  WordImage(1840).real(0, 1.0).real(8, 2.0).set(1680, 7).add_to(t("p110"), 30158784);
  WordImage(440).real(0, 4.0).set(360, 11).set(368, 5).add_to(t("p110"), 7221248);
  WordImage(1120).real(0, 6.5).set(300, 9).set(372, 72).set(380, 80).add_to(t("p110"), 6566208);

  WordImage(440).real(0, 3.5).real(152, 8.0).real(200, 9.0).set(360, 21).set(364, 22).add_to(t("p210"), 7221248);
  // The milling post record: two reals the V8 step moves, the kind-8 event flag (bit 14 of
  // word 884) and the saved word that keeps kind 8 (bit 2 of word 928).
  WordImage(3520)
      .real(0, 12.5)
      .real(72, 7.25)
      .real(136, 3.75)
      .set(800, 3)
      .set(884, 1 << 14)
      .set(928, 4)
      .set(980, 9)
      .add_to(t("p210"), 21640704);
  WordImage(1120).real(0, 1.5).set(308, 3).set(324, 4).add_to(t("p210"), 6566208);
  WordImage(2240).real(0, 2.5).set(308, 8).add_to(t("p210"), 6566240);

  WordImage(1120).real(0, 1.5).real(928, 7.0).set(1000, 31).add_to(t("p320"), 18364000);
  WordImage(7040).real(0, 22.5).real(1360, 2.0).set(980, 9).set(2096, 4).add_to(t("p320"), 21640704);
  WordImage(1120).real(0, 0.5).set(308, 5).add_to(t("p320"), 6566208);
  WordImage(2240).real(0, 0.25).set(308, 6).add_to(t("p320"), 6566240);

  WordImage(800).real(0, 1.0).real(216, 5.0).set(716, 1).set(756, 15).add_to(t("p330"), 13119552);
  WordImage(2240).real(0, 2.5).set(296, 5).set(308, 6).set(372, 72).add_to(t("p330"), 6566240);
  WordImage(240).real(0, 0.5).set(200, 20).add_to(t("p330"), 3944480);

  WordImage(1880).real(0, 4.5).set(1248, 55).set(1480, 14).set(1776, 99).add_to(t("p450"), 29505088);

  WordImage pack(1200);
  pack.real(0, 1.25).set(656, 65).set(700, 7).set(704, 4).text(800, "REPACKED" + std::string(92, ' '));
  pack.add_to(t("p220"), 19674848);

  WordImage(248).real(0, 1.0).set(240, 81).set(244, 82).add_to(t("setup"), 4078656);
  WordImage(128).set(0, 91).set(4, 92).real(8, 20.0).add_to(t("setup"), 4078688);

  std::vector<int> item(60, 0);
  const double first = 1.5;
  std::memcpy(item.data(), &first, sizeof first);
  item[48] = 48;
  add_item(t("g"), 71120995, t("l1"), 2, item, 0, {});
  // Boundary members: 60 words, the member's kind at item 62, 15 reals from item 63.
  std::vector<int> member_words = item;
  member_words.push_back(9);
  for (tag_t member : {t("l1"), NULL_TAG, t("l2")}) {
    member_words[48] = 100 + static_cast<int>(member != NULL_TAG);
    add_item(t("g"), 75118659, member, 2, member_words, 63, std::vector<double>(15, 0.75));
  }
  std::vector<int> user(42, 0);
  const double corner = 2.5;
  std::memcpy(user.data(), &corner, sizeof corner);
  user[40] = 40;
  user[41] = 41;
  add_item(t("g"), 69941411, t("l2"), 2, user, 0, {});
  // A lathe member: 30 words, int item 32, 15 reals from item 33.
  std::vector<int> lathe(31, 0);
  const double start = 3.25;
  std::memcpy(lathe.data(), &start, sizeof start);
  lathe[24] = 24;
  lathe[30] = 32;
  add_item(t("g"), 73152547, t("l3"), 2, lathe, 33, std::vector<double>(15, 0.5));
  add_item(t("g"), 68238371, t("l3"), 0, {}, 2, {1.0, 2.0, 3.0, 4.0});
  add_item(t("l1"), rtc(901), t("g"), 0, {}, 0, {});
  add_item(t("a1"), rtc(901), t("g"), 0, {}, 0, {});
  add_item(t("l3"), rtc(901), t("l1"), 0, {}, 0, {});

  zjhost::rm::Record setup_text;
  setup_text.elements.push_back(zjhost::rm::Element::Chars("SETUP A"));
  for (int i = 2; i <= 6; ++i) setup_text.elements.push_back(zjhost::rm::Element::Int(0));
  for (int i = 1; i <= 6; ++i) setup_text.elements.push_back(zjhost::rm::Element::Int(10 + i));
  for (int i = 1; i <= 5; ++i) setup_text.elements.push_back(zjhost::rm::Element::Real(10 + 0.5 * i));
  zjhost::rm::add_record(t("op"), 2110950, setup_text);
  zjhost::cam::set_name_record(t("op"), 12, 1, 0, "T1");
  zjhost::cam::add_operation_header(t("op"), 110);
  status_word(t("tool"), 1);
  return b.part();
}

TEST(OldCamLayoutFixtures, Version6RunsTheRecordLayoutStepsOfGroups26To37) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(old_fixture("cam-old-v06")));
  CONTEXT_set_work_part(part);
  zjhost::block("acom")->set_real(1040, 25.4);  // the part's length unit
  zjhost::clear_system_log();
  const tag_t p110 = named(part, 107, "PS_POCKET"), p210 = named(part, 107, "PS_CONTOUR"),
              p320 = named(part, 107, "PS_LATHE"), p330 = named(part, 107, "PS_GROOVE"),
              p450 = named(part, 107, "PS_450"), p220 = named(part, 107, "PS_GOUGE");
  const tag_t setup = of_type(part, 110).at(0), g = of_type(part, 111).at(0);
  const std::vector<tag_t> lines = of_type(part, 3);
  const tag_t arc = of_type(part, 5).at(0), op = named(part, 100, "ROUGH"), tool = named(part, 109, "T1");

  // Group 26.
  cam_fix_lathe_tool_angles_v6();
  cam_init_pset_defaults_v6();
  {
    const WordImage a = image_of(p110, 30158784);
    EXPECT_EQ(real_at(a, 1408), 50.0);
    EXPECT_DOUBLE_EQ(real_at(a, 1504), 2.54);
    EXPECT_DOUBLE_EQ(real_at(a, 1520), 2.54);
    EXPECT_EQ(real_at(a, 1536), 45.0);
    EXPECT_DOUBLE_EQ(real_at(a, 1552), 1.27);
    EXPECT_EQ((std::vector<int>{int_at(a, 1792), int_at(a, 1796), int_at(a, 1800), int_at(a, 1804)}),
              (std::vector<int>{2, 0, 1, 1}));
  }
  EXPECT_EQ(records(p110, 21640704), 0) << "a set without the record gets none";
  // Contour: the 20 ints of 7221248 moved to bytes 696.. of a new record 13119552.
  EXPECT_EQ(records(p210, 7221248), 0);
  {
    const WordImage a = image_of(p210, 13119552);
    EXPECT_EQ(a.w.size(), 600u);
    EXPECT_EQ((std::vector<int>{int_at(a, 696), int_at(a, 700), int_at(a, 360)}), (std::vector<int>{21, 22, 0}));
    EXPECT_EQ(real_at(a, 0), 3.5);
  }
  // The post records of the milling (subtype 210) and lathe (320) sets and the groove set.
  EXPECT_EQ(int_at(image_of(p210, 21640704), 980), 1);
  EXPECT_EQ(int_at(image_of(p210, 6566208), 368), 3);
  EXPECT_EQ(int_at(image_of(p210, 6566208), 376), 4);
  EXPECT_EQ(int_at(image_of(p320, 21640704), 980), 3);
  EXPECT_EQ(int_at(image_of(p320, 6566240), 368), 6);
  EXPECT_EQ(real_at(image_of(p320, 18364000), 928), -939.0);
  EXPECT_EQ(int_at(image_of(p330, 6566240), 368), 6);

  // Group 28.
  cam_fix_lathe_psets_v6();
  EXPECT_EQ(int_at(image_of(p330, 13119552), 716), 2);
  EXPECT_EQ(int_at(image_of(p330, 13119552), 748), 1);

  // Group 29, the V8 post records. The milling set's old record gives way to the packed
  // post record; the real at A 136 moves on to the milling post block (A 704, then M 672),
  // while the one at A 72 (moved to A 672, then M 640) goes with the kind-14 event words
  // of M from byte 640. Events in pass order: kind 7, its vector the reals at A 56, 64,
  // 72 made a unit vector, flag 1 clear; kind 8 (bit 2 of the saved word 928) with flag 1
  // from bit 14 of word 884. The lathe set keeps its old record; its ints from A 1344 go
  // to B 800, where the real at A 1360 is the vector of kind 14, recorded as kind 31.
  cam_fix_pset_blocks_v8();
  EXPECT_EQ(records(p210, 21640704), 0);
  EXPECT_EQ(records(p210, 25182054), 1);
  EXPECT_EQ(real_at(image_of(p210, 6566208), 640), 0.0);
  EXPECT_EQ(real_at(image_of(p210, 6566208), 672), 3.75);
  struct Event {
    int kind, flag1;
    double reals[3];
  };
  const Event events[] = {{7, 0, {0.0, 0.0, 1.0}}, {8, 1, {0.0, 0.0, 0.0}}, {31, 0, {1.0, 0.0, 0.0}}};
  for (int n = 0; n < 3; ++n) {
    const zjhost::cam::EventSlot slot = zjhost::cam::event_slot(n + 1);
    EXPECT_TRUE(slot.used) << n + 1;
    EXPECT_EQ(slot.kind, events[n].kind) << n + 1;
    EXPECT_EQ(slot.flag1, events[n].flag1) << n + 1;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(slot.reals[k], events[n].reals[k]) << n + 1;
  }
  EXPECT_FALSE(zjhost::cam::event_slot(4).used);
  EXPECT_EQ(records(p320, 21640704), 1);
  EXPECT_EQ(records(p320, 25182054), 1);
  EXPECT_EQ(real_at(image_of(p320, 6566240), 816), 0.0);

  // Groups 29, 36 and 37.
  cam_repack_pset_records();
  cam_fix_pset450_texts();
  cam_add_lathe_pset_block();
  cam_link_opers_to_tools();
  cam_clear_pset450_record();
  cam_fix_oper_setup_records();
  cam_delete_obsolete_records();
  cam_migrate_pset_records();
  cam_add_tool_records();
  cam_migrate_type110_records();
  cam_repair_geometry_records();

  // Every old code is gone.
  const std::pair<tag_t, std::vector<int>> gone[] = {
      {p110, {30158784, 7221248, 6566208}},
      {p210, {7221248, 13119552}},
      {p320, {18364000}},
      {p330, {13119552, 6566240, 3944480}},
      {p450, {29505088, 30818432}},
      {p220, {19674848}},
      {setup, {4078656, 4078688, 4600992, 4601024, 4601056, 3618048, 3618080}},
      {g, {71120995, 73152547, 75118659, 69941411, 68238371}},
      {op, {1074013539, 2110950}},
      {tool, {4403808}}};
  for (const auto& [e, codes] : gone)
    for (int code : codes) EXPECT_EQ(records(e, code), 0) << code;

  // Pocket: 100 old reals and 40 old ints from byte 1680 (the defaults among them).
  EXPECT_EQ(reals_of(p110, 36065154, 1, 1, 3), (std::vector<double>{1.0, 2.0, 0.0}));
  EXPECT_EQ(ints_of(p110, 36065154, 1, 501, 1)[0], 7);
  EXPECT_EQ(ints_of(p110, 36065154, 1, 529, 4), (std::vector<int>{2, 0, 1, 1}));
  EXPECT_EQ(reals_of(p110, 36065154, 1, 101, 25), std::vector<double>(25, 0.0));
  // 7221248 of subtype 110: 20 reals, 20 ints from byte 360.
  EXPECT_EQ(reals_of(p110, 10177762, 1, 1, 1)[0], 4.0);
  EXPECT_EQ(ints_of(p110, 10177762, 1, 121, 3), (std::vector<int>{11, 0, 5}));
  // 6566208: 18 reals, 17 ints from byte 300, then the ints at 372 and 380.
  EXPECT_EQ(reals_of(p110, 10506178, 1, 1, 1)[0], 6.5);
  EXPECT_EQ(ints_of(p110, 10506178, 1, 121, 1)[0], 9);
  EXPECT_EQ(ints_of(p110, 10506178, 1, 138, 3), (std::vector<int>{72, 80, 0}));

  // Contour, 13119552 of another subtype: 30 reals, from index 20 on zero; 26 ints from 696.
  EXPECT_EQ(reals_of(p210, 10177762, 1, 1, 1)[0], 3.5);
  EXPECT_EQ(reals_of(p210, 10177762, 1, 20, 1)[0], 8.0);
  EXPECT_EQ(reals_of(p210, 10177762, 1, 26, 1)[0], 0.0);
  EXPECT_EQ(ints_of(p210, 10177762, 1, 121, 3), (std::vector<int>{21, 22, 0}));

  // Lathe block: 60 reals, then 90, -939, 45, -939 and 11 zeros; 30 ints from byte 1000.
  EXPECT_EQ(reals_of(p320, 22630306, 1, 1, 1)[0], 1.5);
  std::vector<double> tail{90.0, -939.0, 45.0, -939.0};
  tail.resize(15, 0.0);
  EXPECT_EQ(reals_of(p320, 22630306, 1, 61, 15), tail);
  EXPECT_EQ(ints_of(p320, 22630306, 1, 301, 1)[0], 31);

  // Groove (27 reals, 14 ints): 12471586 with reals from index 27 and ints from 14 cleared.
  EXPECT_EQ(reals_of(p330, 12471586, 1, 1, 1)[0], 1.0);
  EXPECT_EQ(reals_of(p330, 12471586, 1, 28, 1)[0], 0.0);
  EXPECT_EQ(ints_of(p330, 12471586, 1, 166, 1)[0], 2);
  EXPECT_EQ(ints_of(p330, 12471586, 1, 174, 1)[0], 1);
  EXPECT_EQ(ints_of(p330, 12471586, 1, 176, 1)[0], 0);
  // 6566240: 18 ints from byte 296, then the int at 372.
  EXPECT_EQ(reals_of(p330, 10506178, 1, 1, 1)[0], 2.5);
  EXPECT_EQ(ints_of(p330, 10506178, 1, 121, 4), (std::vector<int>{5, 0, 0, 6}));
  EXPECT_EQ(ints_of(p330, 10506178, 1, 139, 1)[0], 72);
  // 3944480: 10 reals, 10 ints from byte 200.
  EXPECT_EQ(reals_of(p330, 6246498, 1, 1, 2), (std::vector<double>{0.5, 0.0}));
  EXPECT_EQ(ints_of(p330, 6246498, 1, 81, 2), (std::vector<int>{20, 0}));

  // Type 450: blank texts, 90 reals, 85 ints from byte 1480 with 1776..1795 cleared.
  EXPECT_EQ(reals_of(p450, 29970222, 1, 13, 1)[0], 4.5);
  EXPECT_EQ(ints_of(p450, 29970222, 1, 373, 1)[0], 14);
  EXPECT_EQ(ints_of(p450, 29970222, 1, 447, 1)[0], 0);
  {
    int code = 29970222, record = 1, capacity = 64, length = 0;
    char text[64] = {};
    for (int text_item : {1, 7}) {
      rm425(&p450, &code, &record, &text_item, &capacity, text, &length);
      EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), std::string(20, ' ')) << text_item;
    }
  }

  // Repacked 19674848: 34 ints from byte 656, then 15 by the index list.
  EXPECT_EQ(ints_of(p220, 19677190, 1, 2, 1)[0], 65);
  EXPECT_EQ(ints_of(p220, 19677190, 1, 36, 3), (std::vector<int>{4, 7, 7}));
  EXPECT_EQ(reals_of(p220, 19677190, 1, 72, 1)[0], 1.25);

  // The setup entity: 4078656 repacked; 4600992 with 30 blanks; 3618080.
  EXPECT_EQ(ints_of(setup, 4931618, 1, 1, 3), (std::vector<int>{82, 81, 81}));
  EXPECT_EQ(reals_of(setup, 4931618, 1, 16, 1)[0], 1.0);
  EXPECT_EQ(ints_of(setup, 6639206, 1, 67, 1)[0], 1080);
  EXPECT_EQ(reals_of(setup, 6639206, 1, 7, 1)[0], 2.0);
  {
    int code = 6639206, record = 1, text_item = 1, capacity = 64, length = 0;
    char text[64] = {};
    rm425(&setup, &code, &record, &text_item, &capacity, text, &length);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), std::string(30, ' '));
  }
  EXPECT_EQ(ints_of(setup, 4931650, 1, 1, 3), (std::vector<int>{92, 91, 91}));
  EXPECT_EQ(reals_of(setup, 4931650, 1, 16, 1)[0], 20.0);
  EXPECT_EQ(ints_of(setup, 8278018, 1, 97, 7), (std::vector<int>{192, 0, 0, 0, 0, 0, 272}));
  EXPECT_EQ(reals_of(setup, 8278018, 1, 1, 1)[0], 5.0);
  EXPECT_EQ(reals_of(setup, 8278018, 1, 13, 1)[0], 7.5);
  EXPECT_EQ(ints_of(setup, 8277858, 1, 97, 1)[0], 193);
  EXPECT_EQ(reals_of(setup, 8277858, 1, 1, 1)[0], 6.0);
  EXPECT_EQ(ints_of(setup, 6245922, 1, 81, 1)[0], 194);
  EXPECT_EQ(reals_of(setup, 6245922, 1, 1, 1)[0], 7.0);
  EXPECT_EQ(ints_of(setup, 5918530, 1, 61, 1)[0], 128);
  EXPECT_EQ(reals_of(setup, 5918530, 1, 1, 1)[0], 3.0);

  // Geometry: the item, two ring members, the user-boundary item and the class-8 item.
  EXPECT_EQ(tag_of(g, 339562467, 1), lines[0]);
  EXPECT_EQ(reals_of(g, 339562467, 1, 2, 1)[0], 1.5);
  EXPECT_EQ(ints_of(g, 339562467, 1, 50, 1)[0], 48);
  const int ring = rtc(1262);
  ASSERT_EQ(records(g, ring), 2);
  EXPECT_EQ(tag_of(g, ring, 1), lines[0]);
  EXPECT_EQ(tag_of(g, ring, 2), lines[1]);
  EXPECT_EQ(ints_of(g, ring, 2, 50, 1)[0], 101);
  EXPECT_EQ(ints_of(g, ring, 2, 62, 2), (std::vector<int>{9, 0}));
  EXPECT_EQ(reals_of(g, ring, 2, 64, 15), std::vector<double>(15, 0.75));
  EXPECT_EQ(tag_of(g, 342249155, 1), lines[2]);
  EXPECT_EQ(ints_of(g, 342249155, 1, 34, 9), (std::vector<int>{24, 0, 0, 0, 0, 0, 0, 0, 32}));
  EXPECT_EQ(reals_of(g, 342249155, 1, 2, 1)[0], 3.25);
  EXPECT_EQ(reals_of(g, 342249155, 1, 43, 15), std::vector<double>(15, 0.5));
  EXPECT_EQ(ints_of(g, 338382595, 1, 42, 2), (std::vector<int>{40, 41}));
  EXPECT_EQ(reals_of(g, 338382595, 1, 2, 1)[0], 2.5);
  EXPECT_EQ(ints_of(g, 336810275, 1, 2, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(reals_of(g, 336810275, 1, 4, 4), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
  // The back pointers naming the geometry are gone; the one naming another entity stays.
  EXPECT_EQ(records(lines[0], rtc(901)) + records(arc, rtc(901)), 0);
  EXPECT_EQ(records(lines[2], rtc(901)), 1);
  const std::string gu = std::to_string(static_cast<unsigned>(g));
  const std::string& log = zjhost::system_log();
  EXPECT_TRUE(has(log, "ka13sc: Geometry tag " + gu + " had 1 invalid boundary members removed\n")) << log;
  EXPECT_TRUE(has(log, "ka13sc: removing 2 MA13SC corrupt back pointer records for geometry tag " + gu + "\n")) << log;

  // The operation: its tool linked, the setup record rewritten; the tool's new record.
  tag_t linked = NULL_TAG;
  int status = 0;
  um0280(&op, &linked, &status);
  EXPECT_EQ(linked, tool);
  EXPECT_EQ(ints_of(op, zjhost::cam::setup_record_code(), 1, 1, 7), (std::vector<int>{11, 12, 13, 14, 15, 16, 0}));
  EXPECT_EQ(ints_of(op, zjhost::cam::setup_record_code(), 1, 21, 1)[0], 30);
  EXPECT_EQ(ints_of(tool, 5328966, 1, 67, 1)[0], 100);
  EXPECT_EQ(ints_of(tool, 5328966, 1, 78, 4), (std::vector<int>{42, -939, -939, -939}));
  EXPECT_EQ(reals_of(tool, 5328966, 1, 7, 1)[0], 10.0);
  {
    int code = 5328966, record = 1, text_item = 1, capacity = 64, length = 0;
    char text[64] = {};
    rm425(&tool, &code, &record, &text_item, &capacity, text, &length);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "MILL 10      END    ");
  }
  EXPECT_EQ(zjhost::logged_to_delete(), std::vector<tag_t>{of_type(part, 104).at(0)});
}

}  // namespace
