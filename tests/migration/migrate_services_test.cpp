// Services on migrated parts (migration information, empty-part stamping, attribute
// removal, deletion of migration data, release and item map) and the stage handlers
// on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

tag_t new_part() { return zjhost::testing::PartBuilder{}.workPart().fileName("p.prt").build(); }

std::string attribute(tag_t part, const char* title) {
  char* v = PART_sylva_ask_part_attribute_value_utf8(part, title);
  std::string s = v == nullptr ? "<none>" : v;
  SM_free(v);
  return s;
}

std::vector<int> codes(const ZF_SYLVA_migration_error_s& e) { return {e.codes, e.codes + e.n_codes}; }

TEST(MigrationInfo, StatusFromEitherTitleAndPendingTasks) {
  struct Case {
    const char* title;
    const char* text;
    int status;
  };
  for (const Case& c : {Case{"ZJII_DATA_MIG_ITEM_STAUS", "complete", 0}, Case{"ZJII_DATA_MIG_ITEM_STATUS", "COMPLETE", 0},
                        Case{"ZJII_DATA_MIG_ITEM_STATUS", "Incomplete", 1}, Case{"ZJII_DATA_MIG_ITEM_STATUS", "done", 1},
                        Case{nullptr, nullptr, 1}}) {
    zjhost::testing::reset();
    tag_t part = new_part();
    PART_sylva_set_part_attribute_value(part, "ZJII_DATA_MIG_ITEM_ID", "ID-1");
    PART_sylva_set_part_attribute_value(part, "ZJII_DATA_MIG_ITEM_NAME", "Name");
    if (c.title != nullptr) PART_sylva_set_part_attribute_value(part, c.title, c.text);
    ZF_SYLVA_migration_info_s info{};
    ASSERT_TRUE(PART_sylva_migrate_ask_migration_info(part, &info));
    EXPECT_EQ(info.status, c.status) << (c.text ? c.text : "none");
    EXPECT_STREQ(info.item_id, "ID-1");
    EXPECT_STREQ(info.item_name, "Name");
    EXPECT_EQ(info.item_number, nullptr);
    PART_sylva_migrate_free_migration_info(&info);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.item_id, nullptr);
  }

  // No item id: false and the record untouched.
  zjhost::testing::reset();
  tag_t bare = new_part();
  ZF_SYLVA_migration_info_s untouched{};
  untouched.status = 42;
  EXPECT_FALSE(PART_sylva_migrate_ask_migration_info(bare, &untouched));
  EXPECT_EQ(untouched.status, 42);

  // Pending tasks with their texts, listed with the part as work part.
  tag_t part = new_part();
  tag_t other = new_part();
  PART_sylva_set_part_attribute_value(part, "ZJII_DATA_MIG_ITEM_ID", "ID-2");
  PART_sylva_set_part_attribute_value(part, "ZJII_DATA_MIG_ITEM_STATUS", "incomplete - tasks are pending");
  zjhost::mig::set_pending_tasks({11, 12});
  zjhost::mig::set_task_texts(12, {{"a", "b"}, {"c", "d"}});
  ZF_SYLVA_migration_info_s info{};
  ASSERT_TRUE(PART_sylva_migrate_ask_migration_info(part, &info));
  EXPECT_EQ(info.status, 2);
  ASSERT_EQ(info.n_tasks, 2);
  EXPECT_EQ(info.tasks[0].task_id, 11);
  EXPECT_EQ(info.tasks[0].n_pairs, 0);
  EXPECT_EQ(info.tasks[1].n_pairs, 2);
  EXPECT_STREQ(info.tasks[1].pairs[3], "d");
  EXPECT_EQ(zjhost::work_part(), other);
  PART_sylva_migrate_free_migration_info(&info);
  EXPECT_EQ(info.n_tasks, 0);

  // The status says pending but there are none.
  zjhost::mig::set_pending_tasks({});
  ASSERT_TRUE(PART_sylva_migrate_ask_migration_info(part, &info));
  ASSERT_FALSE(zjhost::notes().empty());
  EXPECT_EQ(zjhost::notes().back().text, "Part attribute indicates that there are pending tasks but none were found");
  PART_sylva_migrate_free_migration_info(&info);
}

// Every host call of an answer with pending tasks, failed in turn: the answer is
// still true with what was read, the work part comes back and nothing leaks.
TEST(MigrationInfo, AFailingHostCallIsNotedAndTheAnswerStands) {
  auto prepare = [](tag_t* part) {
    *part = new_part();
    PART_sylva_set_part_attribute_value(*part, "ZJII_DATA_MIG_ITEM_ID", "ID-2");
    PART_sylva_set_part_attribute_value(*part, "ZJII_DATA_MIG_ITEM_NAME", "Name");
    PART_sylva_set_part_attribute_value(*part, "ZJII_DATA_MIG_ITEM_STATUS", "Incomplete - Tasks are pending");
    zjhost::mig::set_pending_tasks({11, 12});
    zjhost::mig::set_task_texts(12, {{"a", "b"}});
    return new_part();  // the work part
  };
  zjhost::testing::reset();
  tag_t clean = NULL_TAG;
  prepare(&clean);
  auto calls = migtest::host_calls([&] {
    ZF_SYLVA_migration_info_s info{};
    ASSERT_TRUE(PART_sylva_migrate_ask_migration_info(clean, &info));
    PART_sylva_migrate_free_migration_info(&info);
  });
  ASSERT_GT(calls.size(), 10u);
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    tag_t part = NULL_TAG;
    tag_t work = prepare(&part);
    std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().raise(name, 777001, nth);
    ZF_SYLVA_migration_info_s info{};
    bool answer = false;
    EXPECT_EQ(zjhost::testing::error_code([&] { answer = PART_sylva_migrate_ask_migration_info(part, &info); }), 0);
    bool item_id_read = name != "PART_sylva_ask_part_attribute_value_utf8" || nth > 1;
    EXPECT_EQ(answer, item_id_read);
    if (item_id_read) {
      EXPECT_STREQ(info.item_id, "ID-2");
    }
    if (name.rfind("CONTEXT_set_work_part", 0) != 0 || nth == 1) {  // not the restore itself
      EXPECT_EQ(zjhost::work_part(), work);
    }
    ASSERT_FALSE(zjhost::notes().empty());
    PART_sylva_migrate_free_migration_info(&info);
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

// A release attribute that cannot be set: its code, with the report line.
TEST(MigrationInfo, EmptyPartStampingReportsAFailingReleaseAttribute) {
  for (bool raise : {false, true}) {
    zjhost::testing::reset();
    tag_t part = new_part();
    zjhost::set_error_text(5, "attribute refused");
    if (raise)
      zjhost::faults().raise("PART_sylva_set_part_attribute_value", 5);
    else
      zjhost::faults().status("PART_sylva_set_part_attribute_value", 5);
    ZF_SYLVA_migration_info_s info{};
    EXPECT_EQ(PART_sylva_migrate_set_empty_part_info(part, &info), 5) << raise;
    ASSERT_EQ(zjhost::notes().size(), 1u) << raise;
    EXPECT_NE(zjhost::notes().back().text.find("attribute refused"), std::string::npos) << zjhost::notes().back().text;
    EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_STATUS"), "<none>");
  }
}

TEST(MigrationInfo, EmptyPartStampingReleaseRemovalAndItemMap) {
  tag_t part = new_part();
  ZF_SYLVA_migration_info_s info{};
  char id[] = "ID-9", version[] = "V-1", name[] = "Plate";
  info.item_id = id;
  info.item_version_id = version;
  info.item_name = name;
  zjhost::mig::set_release(nullptr);
  EXPECT_EQ(PART_sylva_migrate_set_empty_part_info(part, &info), 0);
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_SYLVA_VERSION"), "Unknown");
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_STATUS"), "Incomplete");
  EXPECT_EQ(attribute(part, "SYLVA ITEM VERSION ID"), "V-1");
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_NUMBER"), "<none>");
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_QJ_VERSION"), "QJ7.5");

  // A part that has an item id already: the error's code and nothing changed.
  char other_id[] = "ID-10";
  info.item_id = other_id;
  EXPECT_EQ(PART_sylva_migrate_set_empty_part_info(part, &info), ERROR_INTERNAL_RAISED);
  EXPECT_EQ(zjhost::internal_errors().back().text, "Migration info is being set on a part that is already has some");
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_ID"), "ID-9");

  EXPECT_EQ(PART_sylva_migrate_set_sylva_relase_info(part, "R7"), 0);
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_SYLVA_VERSION"), "R7");
  PART_sylva_set_part_attribute_value(part, "ZJII_DATA_MIG_ITEM_STAUS", "Complete");
  PART_sylva_migrate_remove_attributes(part);
  for (const char* title : {"ZJII_DATA_MIG_ITEM_ID", "ZJII_DATA_MIG_ITEM_VERSION_ID", "ZJII_DATA_MIG_ITEM_MIGRATE_DATE",
                            "ZJII_DATA_MIG_ITEM_QJ_VERSION", "ZJII_DATA_MIG_ITEM_STATUS", "ZJII_DATA_MIG_ITEM_NAME",
                            "ZJII_DATA_MIG_SYLVA_VERSION"})
    EXPECT_EQ(attribute(part, title), "<none>") << title;
  EXPECT_EQ(attribute(part, "SYLVA ITEM ID"), "ID-9");
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_STAUS"), "Complete");

  zjhost::faults().raise("PART_sylva_set_part_attribute_value", 55);
  EXPECT_EQ(PART_sylva_migrate_set_sylva_relase_info(part, "R8"), 55);

  zjhost::clear_system_log();
  EXPECT_EQ(PART_sylva_migrate_set_item_guid_map("/data/%s/map"), 0);
  EXPECT_EQ(zjhost::system_log(), "Item Map file location:   /data/%s/map\n");
  EXPECT_EQ(zjhost::mig::preferences().item_map, "/data/%s/map");
}

TEST(MigrationDeleteData, RunsTheDeleteHandlersAndUndoesOnFailure) {
  tag_t part = new_part();
  tag_t rm = zjhost::rm_part_of(part);
  tag_t body = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0);
  zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 3);
  PART_sylva_set_part_attribute_value(part, "ZJII_DATA_MIG_ITEM_ID", "ID-1");
  EXPECT_EQ(PART_sylva_migrate_delete_data_in_part(part), 0);
  std::vector<std::string> seen;
  for (const auto& c : zjhost::journal().calls())
    if (c.name.find("ask_pvtbl[") != std::string::npos || c.name.rfind("DWG_", 0) == 0 ||
        c.name.rfind("SYLVA_MIG_module::", 0) == 0)
      seen.push_back(c.line());
  EXPECT_EQ(seen, (std::vector<std::string>{"ZJKORAXML_CGEOM_ask_pvtbl[11](" + std::to_string(part) + ")",
                                            "DWG_MIGRATION_delete_migration_data_from_part_impl(" +
                                                std::to_string(part) + ")",
                                            "SYLVA_MIG_module::RemoveMigrationData(" + std::to_string(part) + ")",
                                            "SYLVA_MIG_module::FinishRemoval()",
                                            "SYLVA_MIG_ask_pvtbl[48](" + std::to_string(body) + ")"}));
  EXPECT_EQ(attribute(part, "ZJII_DATA_MIG_ITEM_ID"), "<none>");
  EXPECT_EQ(zjhost::undo_marks(), std::vector<std::string>{"Delete Migration Information"});

  // A failing host call: undone to the mark when it was set, work part restored.
  for (const char* call : {"UNDO_ZJ_set_mark", "DWG_MIGRATION_delete_migration_data_from_part_impl", "KBL_init_part"}) {
    zjhost::testing::reset();
    tag_t p = new_part();
    tag_t other = new_part();
    zjhost::faults().raise(call, 321);
    EXPECT_EQ(PART_sylva_migrate_delete_data_in_part(p), 321) << call;
    EXPECT_EQ(zjhost::journal().count("UNDO_ZJ_undo_to_mark_no_status"), std::string(call) == "UNDO_ZJ_set_mark" ? 0u : 1u)
        << call;
    EXPECT_EQ(zjhost::work_part(), other);
  }
}

// Every host call of the deletion, failed in turn: its code comes back, the work
// part is restored and the deletion is undone to its mark exactly when it was set.
TEST(MigrationDeleteData, EveryFailingHostCall) {
  std::vector<std::string> calls;
  {
    tag_t part = new_part();
    zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_SOLID, 0);
    zjhost::journal().watch_all(true);
    ASSERT_EQ(PART_sylva_migrate_delete_data_in_part(part), 0);
    for (const auto& c : zjhost::journal().calls())
      if (c.name.rfind("SM_", 0) != 0) calls.push_back(c.name);
  }
  ASSERT_GT(calls.size(), 15u);
  std::map<std::string, int> seen;
  for (const std::string& name : calls) {
    int nth = ++seen[name];
    zjhost::testing::reset();
    tag_t part = new_part();
    zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_SOLID, 0);
    tag_t other = new_part();
    zjhost::faults().raise(name, 888, nth);
    int result = 0;
    int raised = zjhost::testing::error_code([&] { result = PART_sylva_migrate_delete_data_in_part(part); });
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    bool mark_set = zjhost::journal().count("UNDO_ZJ_set_mark") == 1 && !(name == "UNDO_ZJ_set_mark");
    if (name == "CONTEXT_ask_work_part" && nth == 1) {
      EXPECT_EQ(raised, 888);  // before anything is done
      continue;
    }
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(result, 888);
    EXPECT_EQ(zjhost::journal().count("UNDO_ZJ_undo_to_mark_no_status"), mark_set ? 1u : 0u);
    if (name.rfind("CONTEXT_set_work_part", 0) != 0) {
      EXPECT_EQ(zjhost::work_part(), other);
    }
  }
}

// ---- stages ----------------------------------------------------------------------
struct StageFixture {
  ZF_SYLVA_migration_session_options_internal_s session{};
  ZF_SYLVA_migration_error_s errors{};
  PART_sylva_migration_handler_data_s data{};
  StageFixture() {
    PART_sylva_migrate_init_session_options(&session);
    data.session_options = &session;
  }
  ~StageFixture() {
    SM_free(errors.codes);
    for (int i = 0; i < errors.n_messages; ++i) SM_free(errors.messages[i]);
    SM_free(errors.messages);
  }
};

TEST(MigrationStages, RegistrationFillsTheTablesOnce) {
  PART__sylva_migrate_register_handlers();
  const std::vector<int> stages = {0, 1, 2, 3, 5, 6, 7, 10, 11, 12, 13};
  for (int slot = 0; slot < 14; ++slot) {
    bool expected = std::find(stages.begin(), stages.end(), slot) != stages.end();
    EXPECT_EQ(varnel::mig::stage_handler(slot) != nullptr, expected) << slot;
    EXPECT_EQ(varnel::mig::delete_handler(slot) != nullptr, slot == 1 || slot == 2 || slot == 3 || slot == 7) << slot;
  }
  EXPECT_EQ(varnel::mig::stage_handler(6), &PART__sylva_migrate_ann3d_handler);
  EXPECT_EQ(varnel::mig::delete_handler(2), &PART__sylva_migrate_cgeom_delete_handler);
  EXPECT_EQ(zjhost::debug_tokens(),
            (std::vector<std::string>{"SYLVA_feature_sketch", "SYLVA_MIG_keep_body_in_layer"}));
  PART__sylva_migrate_register_handlers();
  EXPECT_EQ(zjhost::journal().count("SYLVA_init"), 1u);
  EXPECT_EQ(zjhost::debug_tokens().size(), 2u);
}

TEST(MigrationStages, PartGeometryChecks) {
  struct Case {
    int geometry;
    int flags;
    bool feature_history;
    bool mass;
    int fidelity_answer;
    int mass_answer;
    std::vector<int> codes;
    int messages;
  };
  const Case cases[] = {
      {0, 0x200, false, false, 1, 0, {5}, 0},
      {3480007, 0x200, false, false, 1, 0, {1, 5}, 1},
      {3480007, 0x200, true, true, 1, 1, {1}, 1},       // feature history: no checks
      {0, 0, false, true, 1, 1, {15}, 0},               // fidelity bit clear: mass check only
      {99, 0x200, false, true, 1, 1, {1}, 0},           // other status: ends before the checks (no text)
      {0, 0x200, false, false, 0, 0, {}, 0},
  };
  zjhost::set_error_text(3480007, "geometry tolerated");
  for (const Case& c : cases) {
    StageFixture f;
    f.session.check_flags = c.flags;
    f.session.feature_history = c.feature_history;
    f.session.calc_mass_properties = c.mass;
    zjhost::answers().clear();
    zjhost::answers().push_int("SYLVA_MIG_ask_pvtbl[22]", c.geometry);
    zjhost::answers().push_int("SYLVA_MIG_ask_pvtbl[23]", c.fidelity_answer);
    zjhost::answers().push_int("SYLVA_FEAT_ask_pvtbl[5]", c.mass_answer);
    EXPECT_EQ(PART__sylva_migrate_part_handler(&f.data, &f.errors), c.geometry);
    EXPECT_EQ(codes(f.errors), c.codes) << c.geometry << " " << c.flags;
    EXPECT_EQ(f.errors.n_messages, c.messages);
  }
}

TEST(MigrationStages, TranslatorStagesRecordTheirFailures) {
  struct Case {
    const char* answer;
    int (*handler)(PART_sylva_migration_handler_data_s*, ZF_SYLVA_migration_error_s*);
    int code;
  };
  const Case cases[] = {{"ZJKORAXML_CGEOM_ask_pvtbl[5]", &PART__sylva_migrate_cgeom_handler, 6},
                        {"ZJKORAXML_HARN_ask_pvtbl[1]", &PART__sylva_migrate_harness_handler, 9},
                        {"ZJKORAXML_ANN3D_ask_pvtbl[2]", &PART__sylva_migrate_ann3d_handler, 7},
                        {"DMMGRTableGetItem[0]", &PART__sylva_migrate_drawing_handler, 8},
                        {"KMC_migrate_sylva_mechanism", &PART__sylva_migrate_mechanism_handler, 14}};
  zjhost::set_error_text(41, "translator text");
  for (const Case& c : cases) {
    for (int status : {0, 41, 42}) {
      StageFixture f;
      zjhost::answers().push_int(c.answer, status);
      EXPECT_EQ(c.handler(&f.data, &f.errors), status) << c.answer;
      EXPECT_EQ(codes(f.errors), status == 0 ? std::vector<int>{} : std::vector<int>{c.code}) << c.answer;
      EXPECT_EQ(f.errors.n_messages, status == 41 ? 1 : 0) << c.answer;
    }
  }
  // Annotations switched off: no translator call at all.
  StageFixture f;
  f.session.annotations_migrate = false;
  zjhost::journal().clear();
  EXPECT_EQ(PART__sylva_migrate_ann3d_handler(&f.data, &f.errors), 0);
  EXPECT_EQ(zjhost::journal().count("ZJKORAXML_ANN3D_ask_pvtbl[2]"), 0u);
  EXPECT_EQ(zjhost::journal().count("ZJKORAXML_ANN3D_init"), 0u);
  // The feature stage returns the host's status and records nothing itself.
  zjhost::answers().push_int("SYLVA_FEAT_ask_pvtbl[1]", 5);
  EXPECT_EQ(PART__sylva_migrate_feature_handler(&f.data, &f.errors), 5);
  EXPECT_EQ(f.errors.n_codes, 0);
  EXPECT_EQ(PART__sylva_migrate_no_op(1) + PART__sylva_migrate_no_op_foreign() + PART__sylva_migrate_no_op_occurrence(1, true), 0);
}

}  // namespace
