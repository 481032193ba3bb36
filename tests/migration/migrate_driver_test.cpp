// The migration driver on a fixture package: the stage order, the result and the
// error record, the attributes, the report, the reference set of migrated geometry,
// the failure exits and the clean-up every exit shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using migtest::Fixture;

// The journal lines that mark the stages, in the order they ran.
std::vector<std::string> stage_marks() {
  // A stage is recognised by one host call it makes. A name with a number in brackets is one slot
  // of a function table, so another slot of the same table is not a mark.
  static const std::set<std::string> kMarks = {
      "EXT2ZJ_load_structure_sdk_data_mig",    "SYLVA_MIG_ask_pvtbl[22]",
      "ZJKORAXML_CGEOM_ask_pvtbl[5]",         "SYLVA_FEAT_ask_pvtbl[1]",
      "ZJKORAXML_HARN_ask_pvtbl[1]",          "ZJKORAXML_ANN3D_ask_pvtbl[2]",
      "DMMGRTableGetItem[0]",                 "ZJKORAXML_ask_pvtbl[10]",
      "EXT2ZJ_delete_assembly_data",
      "KMC_migrate_sylva_mechanism"};
  std::vector<std::string> out;
  // The journal is walked in call order and repeats are kept, so a stage that makes its marking
  // call three times shows up three times.
  for (const auto& c : zjhost::journal().calls())
    if (kMarks.count(c.name) != 0) out.push_back(c.name);
  return out;
}

// A missing record gives an empty list, so a test can compare the codes without checking the
// pointer first.
std::vector<int> codes(const ZF_SYLVA_migration_error_s* e) {
  return e == nullptr ? std::vector<int>{} : std::vector<int>(e->codes, e->codes + e->n_codes);
}

// What every exit of a migration leaves behind; `failed` names a host call that
// failed while it undid its own piece, which then stays.
void expect_clean(tag_t work, tag_t root, const std::string& failed = {}) {
  // True when the failed name begins with the given call. The default empty name begins with none
  // of them, so nothing is excused and the whole set of checks runs.
  auto excused = [&](const char* call) { return failed.rfind(call, 0) == 0; };
  EXPECT_FALSE(varnel::mig::migration_in_progress());
  EXPECT_EQ(varnel::mig::migration_document_file(), nullptr);
  EXPECT_EQ(varnel::mig::migrated_part(), NULL_TAG);
  if (!excused("OCC_set_sylva_migration_in_progress")) {
    EXPECT_FALSE(OCC_ask_sylva_migration_in_progress());
  }
  if (!excused("PART_sylva_remove_overriding")) {
    EXPECT_EQ(zjhost::overriding_foreign_handlers(), nullptr);
  }
  if (!excused("UNDO_ZJ_delete_mark")) {
    EXPECT_TRUE(zjhost::undo_marks().empty());
  }
  EXPECT_EQ(zjhost::live_timers(), 0);
  EXPECT_TRUE(zjhost::report_failures());
  EXPECT_FALSE(MONIKER_ask_moniker_allowed());
  // The caller passes the work part and root part that were current before the migration, since
  // the driver has to put them back even when they differ from the migrated part.
  if (!excused("CONTEXT_set_work_part")) {
    EXPECT_EQ(zjhost::work_part(), work);
  }
  if (!excused("CONTEXT_set_root_part")) {
    EXPECT_EQ(CONTEXT_ask_root_part(), root);
  }
  EXPECT_EQ(zjhost::mig::live_documents(), 0);
}

TEST(MigrationDriver, RunsTheSlotsInOrderAndStampsThePart) {
  Fixture f;
  zjhost::journal().watch("ZJKORAXML_ask_pvtbl[10]");  // each organisation step asks for the product
  // The canned timer value reaches the report as PT0H0M75.50S: the 75.5 seconds stay in the
  // seconds field and are not carried over into a minute.
  zjhost::answers().push_real("CLOCK_read_timer", 75.5);
  // Starts as a non-null pointer that must not be followed. Finding null afterwards proves that
  // the migration itself cleared it, which a variable starting at null could not show.
  ZF_SYLVA_migration_error_s* errors = reinterpret_cast<ZF_SYLVA_migration_error_s*>(1);
  EXPECT_EQ(f.migrate(&errors), 0);
  EXPECT_EQ(errors, nullptr);
  // The structure load appears near both ends because the assembly pass runs twice, and the
  // product query appears three times, once for each organisation step. Moving a stage changes
  // this list.
  EXPECT_EQ(stage_marks(),
            (std::vector<std::string>{"EXT2ZJ_load_structure_sdk_data_mig", "SYLVA_MIG_ask_pvtbl[22]",
                                      "ZJKORAXML_CGEOM_ask_pvtbl[5]", "SYLVA_FEAT_ask_pvtbl[1]",
                                      "ZJKORAXML_HARN_ask_pvtbl[1]", "ZJKORAXML_ANN3D_ask_pvtbl[2]",
                                      "DMMGRTableGetItem[0]", "ZJKORAXML_ask_pvtbl[10]",
                                      "ZJKORAXML_ask_pvtbl[10]", "ZJKORAXML_ask_pvtbl[10]",
                                      "EXT2ZJ_load_structure_sdk_data_mig", "EXT2ZJ_delete_assembly_data",
                                      "KMC_migrate_sylva_mechanism"}));
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_ID"), "ID-7");
  EXPECT_EQ(f.attribute("SYLVA ITEM ID"), "ID-7");
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_VERSION_ID"), "V-3");
  EXPECT_EQ(f.attribute("SYLVA ITEM VERSION ID"), "V-3");
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_NAME"), "Bracket");
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_NUMBER"), "BR-100");
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_STATUS"), "Complete");
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_QJ_VERSION"), "QJ7.5");
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_SYLVA_VERSION"), "Sylva 2026");
  EXPECT_NE(f.attribute("ZJII_DATA_MIG_ITEM_MIGRATE_DATE"), "<none>");

  const auto& report = zjhost::mig::report();
  EXPECT_EQ(report.elapsed, "PT0H0M75.50S");
  ASSERT_EQ(report.written.size(), 1u);
  EXPECT_EQ(report.written[0], f.dir.file("report.txt"));
  EXPECT_NE(migtest::read_text(f.dir.file("report.txt")).find("Elapsed: PT0H0M75.50S"), std::string::npos);
  // Source and target are described by the same nine positions. Index 0 is the name, index 7 the
  // location with a file: or part: prefix, and index 8 the kind of item.
  ASSERT_EQ(report.source.texts.size(), 9u);
  EXPECT_EQ(report.source.texts[8], "Item in XPK format");
  EXPECT_EQ(report.source.texts[7], "file:" + f.package);
  EXPECT_EQ(report.target.texts[0], "Bracket");
  EXPECT_EQ(report.target.texts[8], "Migrated QJ part on file system");
  EXPECT_EQ(report.target.texts[7], "part:" + f.dir.file("bracket.prt"));
  EXPECT_EQ(zjhost::occ::default_ref_sets(), std::vector<std::string>{"MIGRATEDGEOMETRY"});
  EXPECT_EQ(zjhost::occ::ref_set_override(), 1);
  EXPECT_EQ(zjhost::journal().count("SYLVA_MIG_module::Complete"), 1u);
  // The fixture part was current from the start, so it is expected as both work part and root
  // part.
  expect_clean(f.part, f.part);
  EXPECT_EQ(zjhost::live_persistent_blocks(), 1u);  // the session options the preference object keeps
}

// The harness stage runs before the mechanism stage, so a harness failure followed by a mechanism
// success returns 0 and is visible in the record alone. With statuses 5 and 7 the result is 7 and
// the record holds 9 and 14. The codes identify the stage that failed, not the status it returned.
TEST(MigrationDriver, ResultIsTheLastHandlersStatusAndFailuresGoToTheRecord) {
  struct Case {
    int harness, mechanism, result;
    std::vector<int> codes;
  };
  for (const Case& c : {Case{5, 0, 0, {9}}, Case{0, 7, 7, {14}}, Case{5, 7, 7, {9, 14}}}) {
    // Clears the previous case's canned answers and journal before a new fixture is built.
    zjhost::testing::reset();
    Fixture f;
    // A text is set for status 5 and none for 7, so the mechanism failure adds a code without a
    // message.
    zjhost::set_error_text(5, "harness broke");
    zjhost::answers().push_int("ZJKORAXML_HARN_ask_pvtbl[1]", c.harness);
    zjhost::answers().push_int("KMC_migrate_sylva_mechanism", c.mechanism);
    ZF_SYLVA_migration_error_s* errors = nullptr;
    EXPECT_EQ(f.migrate(&errors), c.result);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(codes(errors), c.codes);
    // Only the harness failure has a text.
    EXPECT_EQ(errors->n_messages, c.harness != 0 ? 1 : 0);
    if (c.harness != 0) {
      EXPECT_STREQ(errors->messages[0], "harness broke");
    }
    EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_STATUS"), "Complete");
    EXPECT_EQ(PART_sylva_migrate_free_error_info(errors), 0);
    // Freeing the record must release its memory: one block remains, as after a migration without
    // errors.
    EXPECT_EQ(zjhost::live_persistent_blocks(), 1u);
  }
  // A null record is accepted, so callers can free without checking whether an error occurred.
  EXPECT_EQ(PART_sylva_migrate_free_error_info(nullptr), 0);
}

// Fails on both channels: the code goes into the record and the status 4 back to the driver. The
// test below expects 0 as the recorded code.
int failing_assembly_pass(PART_sylva_migration_handler_data_s*, ZF_SYLVA_migration_error_s* errors) {
  varnel::mig::append_code(errors, ZF_SYLVA_MIG_ERR_ASSEMBLY);
  return 4;
}

TEST(MigrationDriver, AFailingStageZeroSkipsTheOtherStagesAndCompletion) {
  Fixture f;
  // The standard handlers are registered first and slot 0 is replaced afterwards; in the other
  // order the registration could put the standard handler back.
  PART__sylva_migrate_register_handlers();
  PART__sylva_migrate_set_stage_handler(0, &failing_assembly_pass);
  // A migrated body is supplied so that the missing reference set below is due to the skipped
  // completion and not to a lack of geometry.
  zjhost::mig::set_migrated_bodies({f.part});
  ZF_SYLVA_migration_error_s* errors = nullptr;
  EXPECT_EQ(f.migrate(&errors), 4);
  EXPECT_TRUE(stage_marks().empty());
  EXPECT_EQ(codes(errors), std::vector<int>{0});
  EXPECT_EQ(zjhost::journal().count("SYLVA_MIG_module::Complete"), 0u);
  EXPECT_EQ(zjhost::occ::reference_set_named(f.part, "MIGRATEDGEOMETRY"), NULL_TAG);
  // The status attribute and the report do not depend on the completion step: both are still
  // written, and the status reads Complete although the migration returned 4.
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_STATUS"), "Complete");
  EXPECT_EQ(zjhost::mig::report().written.size(), 1u);
  expect_clean(f.part, f.part);
  PART_sylva_migrate_free_error_info(errors);
}

// The package text breaks off inside a tag, so parsing fails before a stage can start. The failure
// shows in the return value, the report and the Incomplete status, while the error record stays
// null.
TEST(MigrationDriver, ADocumentThatDoesNotLoadIsReportedAndReturnsItsCode) {
  Fixture f("<Package><Item");
  ZF_SYLVA_migration_error_s* errors = nullptr;
  EXPECT_EQ(f.migrate(&errors), ERROR_INTERNAL_RAISED);
  EXPECT_EQ(errors, nullptr);
  const auto& report = zjhost::mig::report();
  ASSERT_EQ(report.messages.size(), 1u);
  EXPECT_EQ(report.messages[0].status, 2);
  EXPECT_EQ(report.messages[0].texts, std::vector<std::string>{"Unable to load Kora XML document"});
  EXPECT_TRUE(stage_marks().empty());
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_STATUS"), "Incomplete");
  EXPECT_EQ(report.written.size(), 1u);
  expect_clean(f.part, f.part);
}

TEST(MigrationDriver, NewSignalErrorsAndStructuredExceptionsAddCode13) {
  {
    Fixture f;
    // The two answers are the counts before and after the migration. The rise from 2 to 3 adds
    // code 13 but leaves the result at 0.
    zjhost::answers().push_int("ERROR_ask_count_of_signal_errors", 2);
    zjhost::answers().push_int("ERROR_ask_count_of_signal_errors", 3);
    ZF_SYLVA_migration_error_s* errors = nullptr;
    EXPECT_EQ(f.migrate(&errors), 0);
    EXPECT_EQ(codes(errors), std::vector<int>{13});
    PART_sylva_migrate_free_error_info(errors);
  }
  zjhost::testing::reset();
  {
    Fixture f;
    tag_t other = zjhost::create_part("other.prt");
    // Another part is made current so that restoring it is visible; with the fixture part current,
    // a driver that forgot to restore would still pass.
    CONTEXT_set_work_part(other);
    zjhost::answers().push_int("ZJKORAXML_HARN_ask_pvtbl[1]", 9);
    zjhost::faults().structured("KMC_migrate_sylva_mechanism", 0xC0000005u);
    ZF_SYLVA_migration_error_s* errors = nullptr;
    // The structured exception's code becomes the result. It is above the range of a signed int,
    // hence the cast back to unsigned for the comparison.
    EXPECT_EQ(static_cast<unsigned>(f.migrate(&errors)), 0xC0000005u);
    // The harness error recorded before the exception is kept, and 13 is appended after it.
    EXPECT_EQ(codes(errors), (std::vector<int>{9, 13}));
    EXPECT_EQ(zjhost::journal().count("ERROR_filter_exception"), 1u);
    expect_clean(other, other);
    PART_sylva_migrate_free_error_info(errors);
    EXPECT_EQ(zjhost::live_persistent_blocks(), 1u);
  }
}

TEST(MigrationDriver, ReportLocationEmptyOrNotExpandable) {
  {
    Fixture f;
    f.set_report("");
    // The error record is optional: a null pointer means the caller does not want one.
    EXPECT_EQ(f.migrate(nullptr), 0);
    // An empty location means no report file, which is not an error: the result is 0 and the
    // status Complete.
    EXPECT_TRUE(zjhost::mig::report().written.empty());
    EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_STATUS"), "Complete");
  }
  zjhost::testing::reset();
  {
    // The second expansion is the report's: its failure reaches the driver's handler,
    // which reports it and writes the report with the next expansion.
    Fixture f;
    // Here 0 is the failing answer, unlike the undo calls where a non-zero status means failure.
    // The last argument picks the second call.
    zjhost::faults().status("CFI_expand_filename", 0, 2);
    EXPECT_EQ(f.migrate(nullptr), ERROR_INTERNAL_RAISED);
    ASSERT_EQ(zjhost::mig::report().messages.size(), 1u);
    EXPECT_EQ(zjhost::mig::report().messages[0].texts[0],
              "Unable to expand specfied migration report location: " + f.dir.file("report.txt"));
    EXPECT_EQ(zjhost::mig::report().written.size(), 1u);
    expect_clean(f.part, f.part);
  }
}

// Pending tasks do not fail the migration. They change the status attribute while the report still
// says complete, and that mismatch is what the note tells the user.
TEST(MigrationDriver, PendingTasksMakeTheStatusPendingAndNoteACompleteReport) {
  Fixture f;
  zjhost::mig::set_pending_tasks({4});
  EXPECT_EQ(f.migrate(nullptr), 0);
  EXPECT_EQ(f.attribute("ZJII_DATA_MIG_ITEM_STATUS"), "Incomplete - Tasks are pending");
  ASSERT_EQ(zjhost::notes().size(), 1u);
  // The run of spaces between the two sentences is part of the expected text, which is compared
  // exactly.
  EXPECT_EQ(zjhost::notes()[0].text,
            "The part has entities with pending tasks but the status in the report is complete."
            "                         This needs to be corrected");
  EXPECT_EQ(zjhost::notes()[0].file, "varnel/no/ind/part_sylva_migrate");
}

TEST(MigrationDriver, UndoMarkFailures) {
  {
    Fixture f;
    zjhost::faults().status("UNDO_ZJ_set_mark", 17);
    // This failure leaves the driver as a raised error instead of a return value, so the code is
    // caught here. The two spaces before 17 belong to the message.
    EXPECT_EQ(zjhost::testing::error_code([&] { f.migrate(nullptr); }), ERROR_INTERNAL_RAISED);
    EXPECT_EQ(zjhost::internal_errors().back().text, "Failed to set mark - code  17");
    expect_clean(f.part, f.part);
  }
  zjhost::testing::reset();
  {
    Fixture f;
    tag_t other = zjhost::create_part("other.prt");
    CONTEXT_set_work_part(other);
    zjhost::faults().status("UNDO_ZJ_delete_mark", 3, 3);  // after the marks of the two assembly passes
    try {
      f.migrate(nullptr);
      // Without this line a migration that returned normally would skip the catch block and pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 641011);
      EXPECT_EQ(e.askText(), "Couldn't delete UNDO mark, status = 3");
    }
    EXPECT_EQ(zjhost::work_part(), other);
    EXPECT_FALSE(varnel::mig::migration_in_progress());
    EXPECT_EQ(zjhost::live_timers(), 0);
  }
  zjhost::testing::reset();
  {
    Fixture f;
    // A non-zero answer stops the migration before a mark is set. Not even the block for the
    // session options exists yet, so the count is 0 here and not 1.
    zjhost::answers().push_int("KBL_init_part", 1);
    EXPECT_EQ(zjhost::testing::error_code([&] { f.migrate(nullptr); }), ERROR_INTERNAL_RAISED);
    EXPECT_EQ(zjhost::internal_errors().back().text, "Unable to initialize RQ");
    EXPECT_EQ(zjhost::journal().count("UNDO_ZJ_set_mark"), 0u);
    EXPECT_EQ(zjhost::live_persistent_blocks(), 0u);
  }
}

// The bodies and curves cover the sorting rules. The migrated body joins both sets, the two
// condemned bodies end up in the new set alone, the live body stays in the model set alone, and
// the curve enters the new set while the one marked FEATCRV is left out.
TEST(MigrationDriver, MigratedGeometryReferenceSet) {
  Fixture f;
  tag_t rm = zjhost::rm_part_of(f.part);
  tag_t body = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0);
  tag_t old_body = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0, RM_STATE_CONDEMNED);
  tag_t condemned_body = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0, RM_STATE_CONDEMNED);
  tag_t live_body = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0);
  tag_t curve = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
  tag_t feature_curve = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
  TEXT_t title = TEXT_init_string("FEATCRV");
  ES_add_attribute(feature_curve, title, ES_ATT_STRING, "yes");
  // The title belongs to the test and is released once the attribute has been made.
  TEXT_free(title);
  // The model set starts with one condemned and one live body, so the test can see the first leave
  // and the second stay.
  tag_t model = zjhost::occ::create_reference_set(f.part, 1, {old_body, live_body});
  zjhost::occ::set_model_reference_set(f.part, model);
  zjhost::mig::set_migrated_bodies({body, condemned_body});
  zjhost::mig::set_construction_curves(f.part, {curve, feature_curve});
  EXPECT_EQ(f.migrate(nullptr), 0);
  tag_t set = zjhost::occ::reference_set_named(f.part, "MIGRATEDGEOMETRY");
  ASSERT_NE(set, NULL_TAG);
  // A condemned migrated body leaves the model set as the old condemned one does.
  EXPECT_EQ(zjhost::occ::members(set), (std::vector<tag_t>{body, condemned_body, old_body, curve}));
  EXPECT_EQ(zjhost::occ::members(model), (std::vector<tag_t>{live_body, body}));

  // Not a piece part, or nothing migrated: no set.
  zjhost::testing::reset();
  Fixture g;
  zjhost::occ::set_piece_part(g.part, false);
  // A migrated body is present, so being no piece part is the one reason left for the set not to
  // appear.
  zjhost::mig::set_migrated_bodies({zjhost::rm::create_entity(zjhost::rm_part_of(g.part), RM_TYPE_SOLID, 0)});
  EXPECT_EQ(g.migrate(nullptr), 0);
  EXPECT_EQ(zjhost::occ::reference_set_named(g.part, "MIGRATEDGEOMETRY"), NULL_TAG);
  zjhost::testing::reset();
  Fixture h;
  EXPECT_EQ(h.migrate(nullptr), 0);
  EXPECT_EQ(zjhost::occ::reference_set_named(h.part, "MIGRATEDGEOMETRY"), NULL_TAG);
}

TEST(MigrationDriver, SessionOptionsSteerViewsAndChecks) {
  Fixture f;
  tag_t view = zjhost::rm::create_entity(zjhost::rm_part_of(f.part), RM_TYPE_VIEW, 0);
  // A second view that is not marked as canned. The single shading call expected below shows that
  // it is passed over.
  zjhost::rm::create_entity(zjhost::rm_part_of(f.part), RM_TYPE_VIEW, 0);
  zjhost::views::set_canned(view, true);
  ZF_SYLVA_migration_session_options_internal_s options{};
  // Initialised before the fields are set; calling it afterwards could overwrite the choices made
  // here.
  PART_sylva_migrate_init_session_options(&options);
  options.create_default_views = true;
  options.shaded_views = true;
  // Two flags are combined, and the journal must then show one world check and one call of slot
  // 37.
  options.check_flags = SYLVA_MIG_CHECK_WORLD | SYLVA_MIG_CHECK_GEOMETRY_VALIDITY;
  PART_sylva_migrate_set_session_options(&options);
  EXPECT_EQ(f.migrate(nullptr), 0);
  auto shading = zjhost::journal().calls_of("ES_set_shading_type");
  ASSERT_EQ(shading.size(), 1u);
  EXPECT_EQ(shading[0].args, (std::vector<std::string>{std::to_string(view), "4"}));
  EXPECT_EQ(zjhost::journal().count("PART_create_views_for_sylva_part"), 1u);
  EXPECT_EQ(zjhost::journal().count("OM_check_world"), 1u);
  EXPECT_EQ(zjhost::journal().count("SYLVA_MIG_ask_pvtbl[37]"), 1u);
  EXPECT_EQ(zjhost::journal().count("DSS_REGEN_regenerate_display"), 1u);
}

TEST(MigrationDriver, AManagedPartNamesItsTargetByNumberAndRevision) {
  Fixture f;
  // The managed name is split at its slashes: 4711 becomes the number at index 1 and C the
  // revision at index 2, while the name at index 0 stays empty.
  zjhost::set_part_file_name(f.part, "@DB/4711/C/master/bracket");
  zjhost::set_zjmanager_active(true);
  // The prefix marks translated text. It must appear on the kind descriptions of source and target
  // but not on data such as the number.
  zjhost::set_translation_prefix("T:");
  EXPECT_EQ(f.migrate(nullptr), 0);
  const auto& target = zjhost::mig::report().target.texts;
  ASSERT_EQ(target.size(), 9u);
  EXPECT_EQ(target[0], "");
  EXPECT_EQ(target[1], "4711");
  EXPECT_EQ(target[2], "C");
  EXPECT_EQ(target[8], "T:Migrated QJ part in Dossiery");
  EXPECT_EQ(zjhost::mig::report().source.texts[8], "T:Item in XPK format");
}

int resolve_probe(PART_sylva_migration_handler_data_s*, ZF_SYLVA_migration_error_s*);
// Handlers are plain function pointers and cannot capture, so the probe takes its input from these
// globals and leaves its findings in them. The test clears the list before each migration.
std::vector<std::string> g_resolved;
std::string g_other_document;

// Runs as a stage inside the migration, while the overriding handlers are installed, and writes
// one line per answer, such as "yes known.prt 0".
int resolve_probe(PART_sylva_migration_handler_data_s*, ZF_SYLVA_migration_error_s*) {
  const PART_foreign_file_type_fns_s* h = zjhost::overriding_foreign_handlers();
  // The status 1 need not show in the migration's result, which comes from the last handler. The
  // empty list is what makes the test fail in that case.
  if (h == nullptr) return 1;
  for (const std::string& ref : {g_other_document, std::string("dossiery:ABC"), std::string("known")}) {
    char* file = nullptr;
    // Starts at -1, so a 0 in the recorded line shows that the handler set the status even when it
    // did not resolve the reference.
    int status = -1;
    bool ok = h->resolve_reference(ref.c_str(), &file, &status);
    g_resolved.push_back(std::string(ok ? "yes " : "no ") + (file != nullptr ? file : "-") + " " +
                         std::to_string(status));
    // The returned name belongs to the caller. It is still null when the reference was not
    // resolved.
    SM_free(file);
  }
  char* id = h->ask_item_id(varnel::mig::migrated_part());
  g_resolved.push_back(id != nullptr ? id : "-");
  SM_free(id);
  // The three answers are joined without separators, so "320" means file kind 3, reference kind 2
  // and load stub 0.
  g_resolved.push_back(std::to_string(h->file_kind()) + std::to_string(h->reference_kind()) +
                       std::to_string(h->load_stub()));
  return 0;
}

TEST(MigrationDriver, ForeignPartHandlersAnswerDuringAMigrationOnly) {
  // The other document differs between the passes in its instance alone. With b the reference
  // leads to the migrated part's own file, and with A it stays unresolved with status 0.
  for (const char* instance : {"b", "A"}) {
    zjhost::testing::reset();
    Fixture f;
    g_resolved.clear();
    g_other_document = f.dir.file("other.xpk");
    migtest::write_text(g_other_document, std::string("<Package document=\"doc-1\" instance=\"") + instance + "\"/>");
    tag_t known = zjhost::create_part("known.prt");
    zjhost::mig::set_reference("known", 3, known);
    PART__sylva_migrate_register_handlers();
    PART__sylva_migrate_set_stage_handler(4, &resolve_probe);
    EXPECT_EQ(f.migrate(nullptr), 0);
    std::string expected_first =
        std::string(instance) == "b" ? "yes " + f.dir.file("bracket.prt") + " 0" : std::string("no - 0");
    EXPECT_EQ(g_resolved, (std::vector<std::string>{expected_first, "no - 0", "yes known.prt 0", "ID-7", "320"}));
  }
  char* file = nullptr;
  int status = 0;
  // The reference set up in the last pass is still there, and the probe resolved it during the
  // migration. The refusal now comes from no migration being in progress.
  EXPECT_FALSE(PART__sylva_migrate_resolve_foreign_ref("known", &file, &status));
  EXPECT_EQ(PART__sylva_migrate_ask_item_id(1), nullptr);
}

// Every host call of a fixture migration, failed in turn: whatever fails, the
// migration leaves nothing behind and the first error reaches the caller.
TEST(MigrationDriver, AFailingHostCallLeavesNothingBehind) {
  Fixture clean;
  // A migrated body makes the driver build the reference set, so the host calls of that step join
  // the list of calls to fail.
  zjhost::mig::set_migrated_bodies({zjhost::rm::create_entity(zjhost::rm_part_of(clean.part), RM_TYPE_SOLID, 0)});
  // An ASSERT inside a lambda leaves the lambda and not the test, so the loop's input is guarded
  // by the size check that follows.
  auto calls = migtest::host_calls([&] { ASSERT_EQ(clean.migrate(nullptr), 0); });
  // Guards against a short or empty list, with which the loop would pass while testing little or
  // nothing.
  ASSERT_GT(calls.size(), 50u);
  for (const auto& [name, nth] : calls) {
    zjhost::testing::reset();
    std::size_t persistent = zjhost::live_persistent_blocks();
    Fixture f;
    tag_t other = zjhost::create_part("other.prt");
    CONTEXT_set_work_part(other);
    zjhost::mig::set_migrated_bodies({zjhost::rm::create_entity(zjhost::rm_part_of(f.part), RM_TYPE_SOLID, 0)});
    // Armed after the set-up, so the fault hits the migration and not the preparation. The pair of
    // name and nth selects one particular call, for example the second expansion of a file name.
    zjhost::faults().raise(name, 777001, nth);

    ZF_SYLVA_migration_error_s* errors = nullptr;
    int result = 0;
    int raised = zjhost::testing::error_code([&] { result = f.migrate(&errors); });
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    // The injected code may be raised or returned, or the driver may absorb the failure and finish
    // with 0. Another code would mean that a later error had replaced the first.
    EXPECT_TRUE(raised == 777001 || result == 777001 || (raised == 0 && result == 0)) << raised << " " << result;
    // Passing the failed call's name skips the check of the state that this call was meant to
    // restore; the remaining checks still apply.
    expect_clean(other, other, name);
    PART_sylva_migrate_free_error_info(errors);
    // At most the session options the preference object keeps.
    EXPECT_LE(zjhost::live_persistent_blocks(), persistent + 1);
    EXPECT_EQ(zjhost::live_hash_tables(), 0);
  }
}

}  // namespace
