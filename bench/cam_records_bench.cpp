// The V10.6 CAM steps over parts of 10^3 to 10^6 entities: cost per entity of the
// three steps the ladder runs for old CAM parts (parameter sets, operations with
// their templates and orphan NCM entities, obsolete entities), next to the floor of
// one plain copy of the part's records, and their ratio. A part holds operations
// that all depend on one tool, their parameter sets with chains of linked entities,
// operation data, NCM entities (half of them orphans) and obsolete entities. The
// cost per entity must stay flat as the part grows (at 10^6 at most 1.5 times the
// cost at 10^4). The oldest CAM steps (V4 and V5 tools and the parameter-entity work
// file) are timed the same way over parts of old tools and parameter entities, and so
// are the V10-era settings (with their non-cutting moves), the post commands and PPRINT
// texts of version 20 (groups 51) and the V13 steps (group 74) over parts of
// surface-contour and type-220 operations with their post commands, and the drive
// geometry of old operations (group 37) over parts of surface-contour and PLM
// operations with their geometry items, and the V15 step (group 81) over parts of PLM
// operations and pocket and cavity parameter sets of a custom-release part. The old
// record layouts of groups 36 and 37 (operation, tool, parameter-set and geometry
// records) are timed over parts of old operations, tools, sets and geometry.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

constexpr int kOldChain = 1275224867;

// A fresh work part of about n entities, in groups of eight: an operation and its
// parameter set (subtypes 220 and 240 alternating), operation data, an NCM entity,
// an obsolete entity and three lines; one tool for every operation.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("cam_records_bench.prt");
  zjhost::set_part_version(part, 22);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t tool = zjhost::rm::create_entity(rm, 109, 0);
  const int link = zjhost::rm::rtc(592);
  for (int k = 0; k < n / 8; ++k) {
    const int subtype = k % 2 == 0 ? 220 : 240;
    tag_t op = zjhost::rm::create_entity(rm, 100, subtype);
    Orv::OM::UserObjectName::Set(op, "OP" + std::to_string(k) + "  ");
    zjhost::cam::add_operation_header(op, subtype);
    tag_t pset = zjhost::rm::create_entity(rm, 107, subtype);
    zjhost::cam::link_parameter_set(op, pset);
    tag_t ncm = zjhost::rm::create_entity(rm, 120, 10);
    // Every other NCM entity is the first linked entity of its parameter set.
    if (k % 2 == 0) zjhost::rm::add_record(pset, link, zjhost::rm::Record{{Element::Tag(ncm), Element::Int(0)}}, false);
    tag_t line = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
    zjhost::rm::add_record(pset, kOldChain, zjhost::rm::Record{{Element::Tag(line), Element::Int(5)}}, false);
    zjhost::rm::add_record(op, link, zjhost::rm::Record{{Element::Tag(tool), Element::Int(9)}}, false);
    zjhost::rm::set_relationship_kind(op, link, 2, 1);
    zjhost::rm::create_entity(rm, 115, 0);
    zjhost::rm::create_entity(rm, 101, 0);
    zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
    zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
  }
  return part;
}

// Each iteration runs the three steps on a freshly built part. Counters: time per
// entity, the plain copy's time per entity and the ratio of the two.
void BM_K106Steps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_part(n); }, [] {
    K106_cam_convert_psets();
    K106_cam_convert();
    K106_cam_delete_obsolete_entities();
  });
}

// A fresh version-4 work part of about n entities: the global parameter entity, then
// old tools (five reals each) and parameter entities of a subtype the work file does
// not take, alternating.
tag_t make_oldest_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("cam_oldest_bench.prt");
  zjhost::set_part_version(part, 4);
  tag_t rm = PART_ask_rm_part_of_part(part);
  auto values = [](tag_t entity, int code, int count, bool reals) {
    for (int i = 0; i < count; ++i)
      zjhost::rm::add_record(entity, code,
                             zjhost::rm::Record{{reals ? Element::Real(1.0 + i) : Element::Int(i)}}, false);
  };
  tag_t global = zjhost::rm::create_entity(rm, 53, 1);
  values(global, 65600, 13, false);
  values(global, 201588768, 6, true);
  for (int k = 1; k < n; ++k) {
    if (k % 2 == 1) {
      values(zjhost::rm::create_entity(rm, 41, 0), 202639744, 5, true);
    } else {
      tag_t other = zjhost::rm::create_entity(rm, 53, 16);
      values(other, 65600, 2, false);
      values(other, 201588768, 2, true);
    }
  }
  return part;
}

void BM_OldestCamSteps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_oldest_part(n); }, [] {
    convert_old_tools();
    convert_parameter_entity_file();
  });
}

// A fresh work part of about n entities, in groups of five: a gouge-check operation
// (subtypes 460 and 220 alternating) with its type-220 parameter set whose settings
// need resetting, and a surface-contour operation with its parameter set (SCDATA and
// machining data, two PPRINT texts) and its old start post command (three commands).
tag_t make_settings_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("cam_settings_bench.prt");
  zjhost::set_part_version(part, 20);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int scdata = zjhost::rm::rtc(1686), machining = zjhost::rm::rtc(1272);
  const int old_post = zjhost::rm::rtc(1014);
  auto text = [](tag_t e, const char* title, const char* value) {
    TEXT_t t = TEXT_init_string(title);
    ES_add_attribute(e, t, ES_ATT_STRING, value);
    TEXT_free(t);
  };
  for (int k = 0; k < n / 5; ++k) {
    const int gssm = k % 2 == 0 ? 460 : 220;
    tag_t op = zjhost::rm::create_entity(rm, 100, gssm);
    Orv::OM::UserObjectName::Set(op, "OP" + std::to_string(k) + " ");
    zjhost::cam::add_operation_header(op, gssm);
    tag_t pset = zjhost::rm::create_entity(rm, 107, 220);
    const int id220[4] = {2, 2, 220, 0};
    et0701(&pset, id220);
    zjhost::cam::link_parameter_set(op, pset);
    zjhost::rm::Record data;
    for (int i = 0; i < 125; ++i) data.elements.push_back(Element::Real(0.0));
    for (int i = 501; i <= 550; ++i) data.elements.push_back(Element::Int(i == 520 ? 2 : 0));
    zjhost::rm::add_record(pset, machining, std::move(data), false);
    tag_t contour = zjhost::rm::create_entity(rm, 100, 210);
    zjhost::cam::add_operation_header(contour, 210);
    tag_t cset = zjhost::rm::create_entity(rm, 107, 210);
    const int id210[4] = {2, 2, 210, 0};
    et0701(&cset, id210);
    zjhost::cam::link_parameter_set(contour, cset);
    zjhost::rm::Record sc;
    for (int i = 0; i < 20; ++i) sc.elements.push_back(Element::Real(0.5 * i));
    for (int i = 0; i < 10; ++i) sc.elements.push_back(Element::Int(i));
    zjhost::rm::add_record(cset, scdata, std::move(sc), false);
    text(cset, "PPRINT2", "second");
    text(contour, "PPRINT1", "first");
    tag_t command = zjhost::rm::create_entity(rm, 116, 1);
    zjhost::rm::add_record(command, old_post, zjhost::rm::Record{{Element::Int(1)}}, false);
    zjhost::GlobalBlock* post = zjhost::cam::entity_block(command, "postgp");
    post->set_int(700 + 4 * 3, 1);
    post->set_int(700 + 4 * 1, 2);
    post->set_int(700 + 4 * 8, 3);
    const int start = 1;
    et1620(&cset, &command, &start);
  }
  return part;
}

void BM_SettingsAndV13Steps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_settings_part(n); }, [] {
    cam_convert_gssm_opers();
    MCE_convert_post_commands();
    MCE_convert_pprint_attributes();
    cam_convert_pset_settings_v20();
    K130_cam_convert_psets();
    K130_cam_convert_opers();
  });
}

// The post-command and PPRINT steps of group 51 alone, on the same parts.
void BM_PostCommandSteps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_settings_part(n); }, [] {
    MCE_convert_post_commands();
    MCE_convert_pprint_attributes();
  });
}

// A fresh version-14 work part of about n entities, in groups of eight: a surface-contour
// or a PLM operation (alternating) with its parameter set and its CAM geometry of two
// items on lines (a contour drive of method 2, or a one-row region of two cells whose
// start and end lie in the two cells), and three more lines.
tag_t make_drive_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("cam_drive_bench.prt");
  zjhost::set_part_version(part, 14);
  tag_t rm = PART_ask_rm_part_of_part(part);
  zjhost::GlobalBlock& item = *zjhost::block("mgeom");
  const int kind = 2, item_class = 2;
  for (int k = 0; k < n / 8; ++k) {
    const int subtype = k % 2 == 0 ? 210 : 230;
    tag_t op = zjhost::rm::create_entity(rm, 100, subtype);
    tag_t pset = zjhost::rm::create_entity(rm, 107, subtype);
    zjhost::cam::link_parameter_set(op, pset);
    tag_t geometry = zjhost::rm::create_entity(rm, RM_TYPE_CAM_GEOMETRY, 2);
    et0103(&op, &geometry, &kind);
    if (subtype == 210) {
      zjhost::GlobalBlock& contup = *zjhost::cam::entity_block(pset, "contup");
      contup.set_int(256, 1);
      contup.set_int(260, 2);
      contup.set_int(264, 3);
    } else {
      zjhost::GlobalBlock& plmp = *zjhost::cam::entity_block(pset, "plmp");
      for (auto [offset, value] : {std::pair{276, 3}, {280, 1}, {284, 1}, {288, 1}, {292, 2}, {296, 1}, {300, 2}})
        plmp.set_int(static_cast<std::size_t>(offset), value);
    }
    for (int i = 0; i < 2; ++i) {
      item.clear();
      item.set_tag(496, geometry);
      item.set_tag(488, zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0));
      item.set_int(440, 13);
      int error = 0;
      gmib01(&item_class, &error);
    }
    for (int i = 0; i < 3; ++i) zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
  }
  return part;
}

// The drive geometry step of group 37 on those parts.
void BM_DriveGeometryStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_drive_part(n); }, [] {
    cam_convert_drive_geometry_v10();
  });
}

// A fresh version-33 work part of about n entities, in groups of eight: a PLM operation
// with its header and parameter set (no region geometry: it converts with an empty
// drive), a pocket and a cavity parameter set with their identification records and
// milling blocks, and four lines; its part-attribute entity names the
// custom release of CORVANTA among other string attributes.
tag_t make_v15_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("cam_v15_bench.prt");
  zjhost::set_part_version(part, 33);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t attributes = zjhost::rm::create_entity(rm, 11, 0);
  for (const auto& [title, value] : {std::pair{"MATERIAL", "STEEL"}, {"CUSTOM RELEASE PART - CORVANTA", "KVR 3.1"},
                                     {"DESIGNER", "NOBODY"}}) {
    TEXT_t t = TEXT_init_string(title);
    ES_add_attribute(attributes, t, ES_ATT_STRING, value);
    TEXT_free(t);
  }
  for (int k = 0; k < n / 8; ++k) {
    tag_t op = zjhost::rm::create_entity(rm, 100, 230);
    zjhost::cam::add_operation_header(op, 230);
    tag_t plm_set = zjhost::rm::create_entity(rm, 107, 230);
    zjhost::cam::link_parameter_set(op, plm_set);
    for (int subtype : {110, 260}) {
      tag_t pset = zjhost::rm::create_entity(rm, 107, subtype);
      const int id[4] = {2, 0, subtype, 0};
      et0701(&pset, id);
      zjhost::GlobalBlock& millgp = *zjhost::cam::entity_block(pset, "millgp");
      millgp.set_real(192, 2.5);
      millgp.set_int(1120, 2);
    }
    for (int i = 0; i < 4; ++i) zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
  }
  return part;
}

// The V15 step of group 81 on those parts.
void BM_V15Step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_v15_part(n); }, [] { K150_cam_convert(); });
}

// A fresh version-8 work part of about n entities, in groups of eight: an operation
// naming its tool and holding an obsolete record, a parameter set of subtype 330 with
// its old records 13119552 and 7221248, the tool with its old tool record, a CAM
// geometry with an old geometry item and an old boundary member on a line, the line,
// an obsolete entity of type 104 and one more line; one setup entity of type 110.
tag_t make_layouts_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("cam_layouts_bench.prt");
  zjhost::set_part_version(part, 8);
  tag_t rm = PART_ask_rm_part_of_part(part);
  auto words = [](tag_t e, int code, std::vector<int> w) {
    const int count = static_cast<int>(w.size());
    rm202(&e, &code, &count, w.data());
  };
  std::vector<int> tool_words(62, 0), setup_words(44, 0), member(60, 0);
  const double one = 1.0;
  std::memcpy(tool_words.data(), &one, sizeof one);
  std::memcpy(member.data(), &one, sizeof one);
  words(zjhost::rm::create_entity(rm, 110, 0), 4600992, setup_words);
  for (int k = 0; k < n / 8; ++k) {
    const std::string tool_name = "T" + std::to_string(k);
    tag_t op = zjhost::rm::create_entity(rm, 100, 110);
    zjhost::cam::add_operation_header(op, 110);
    zjhost::cam::set_name_record(op, 12, 1, k, tool_name);
    zjhost::rm::add_record(op, 1074013539, zjhost::rm::Record{{Element::Int(1)}}, false);
    tag_t pset = zjhost::rm::create_entity(rm, 107, 330);
    const int id[4] = {2, 0, 330, 0};
    et0701(&pset, id);
    words(pset, 13119552, std::vector<int>(200, 7));
    words(pset, 7221248, std::vector<int>(110, 3));
    tag_t tool = zjhost::rm::create_entity(rm, 109, 1);
    Orv::OM::UserObjectName::Set(tool, tool_name);
    words(tool, 4403808, tool_words);
    tag_t geometry = zjhost::rm::create_entity(rm, RM_TYPE_CAM_GEOMETRY, 2);
    tag_t line = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
    for (int code : {71120995, 75118659}) {
      int partner = 0, count = 1, record = 0, item = 2, n_words = 60;
      rm241(&geometry, &code, &partner, &count, &line, &record);
      rm432(&geometry, &code, &record, &item, &n_words, member.data());
    }
    zjhost::rm::create_entity(rm, 104, 0);
    zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
  }
  return part;
}

// The CAM record-layout steps of groups 36 and 37 in ladder order (the drive geometry
// of group 37 is timed on its own above).
void BM_RecordLayoutSteps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n, [n] { return make_layouts_part(n); },
      [] {
        cam_add_lathe_pset_block();
        cam_link_opers_to_tools();
        cam_clear_pset450_record();
        cam_fix_oper_setup_records();
        cam_delete_obsolete_records();
        cam_migrate_pset_records();
        cam_add_tool_records();
        cam_migrate_type110_records();
        cam_repair_geometry_records();
      });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

}  // namespace

int main(int argc, char** argv) {
  varnel_bench::at_sizes("BM_K106Steps", &BM_K106Steps);
  varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false);
  varnel_bench::at_sizes("BM_OldestCamSteps", &BM_OldestCamSteps);
  varnel_bench::at_sizes("BM_SettingsAndV13Steps", &BM_SettingsAndV13Steps);
  varnel_bench::at_sizes("BM_PostCommandSteps", &BM_PostCommandSteps);
  varnel_bench::at_sizes("BM_DriveGeometryStep", &BM_DriveGeometryStep);
  varnel_bench::at_sizes("BM_V15Step", &BM_V15Step, true, 100000);
  varnel_bench::at_sizes("BM_RecordLayoutSteps", &BM_RecordLayoutSteps);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
