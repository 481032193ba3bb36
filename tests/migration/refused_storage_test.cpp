// Storage refused to a migration, one allocation at a time over the whole run: a
// refusal the library meets ends the run with the storage error (raised, or the
// migration's result) or is logged by a step that goes on, never a result or part the
// clean run does not have without a word (an error record without its code, a report
// without its texts, an option without its value).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../refused_storage.h"
#include "varnel/migration.h"

namespace {

struct Migration {
  int result = 0;
  int clean_result = 0;
  void run(tag_t part, const std::string& package, const std::string& options) {
    ZF_SYLVA_migration_session_options_internal_s session{};
    PART_sylva_migrate_init_session_options(&session);
    PART_sylva_mig_read_import_options_from_file(options.c_str(), &session);
    PART_sylva_migrate_set_session_options(&session);
    ZF_SYLVA_migration_options_s request{};
    const std::string report = ::testing::TempDir() + "refused-storage-report.txt";
    std::snprintf(request.report_location, sizeof request.report_location, "%s", report.c_str());
    ZF_SYLVA_migration_error_s* errors = nullptr;
    result = -1;
    result = PART_sylva_migrate(part, package.c_str(), &request, &errors);
    PART_sylva_migrate_free_error_info(errors);
  }
};

TEST(MigrationRefusedStorage, ARefusalTheMigrationMeetsEndsItWithTheStorageError) {
  const std::string samples = VARNEL_SAMPLES, fixtures = VARNEL_FIXTURES;
  const std::string text = refused_storage::file_text(fixtures + "/sylva-v38.json");
  struct Case {
    const char* package;
    const char* options;
  } cases[] = {{"/sylva-item.xpk", "/sylva-options.xml"}, {"/sylva-assembly.xpk", "/sylva-assembly-options.xml"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    const std::string dir = std::string(c.package) == "/sylva-item.xpk" ? samples : fixtures;
    Migration m;
    tag_t part = NULL_TAG;
    bool clean = true;
    const refused_storage::Tally t = refused_storage::each_refusal(
        [&] { return part = refused_storage::read_part(text); },
        [&] {
          m.run(part, dir + c.package, dir + c.options);
          if (clean) m.clean_result = m.result;
          clean = false;
        },
        [&](const refused_storage::Run& run, const std::string& clean_part) {
          if (run.origin != refused_storage::Origin::kLibrary) return;
          if (run.code != 0 || m.result == SM_ERROR_NO_MEMORY) {
            EXPECT_EQ(run.code != 0 ? run.code : m.result, SM_ERROR_NO_MEMORY);
          } else if (!run.logged_the_failure()) {  // a step that goes on says what failed
            EXPECT_EQ(m.result, m.clean_result) << "went through with another result";
            EXPECT_EQ(zjhost::text_form::diff(clean_part, run.part), "") << "went through with another part";
          }
        });
    std::printf("[ refused  ] %d runs, %d refusals met by the library, %d of them failing the run\n", t.allocations,
                t.library, t.failed);
    EXPECT_GT(t.library, 0);
  }
}

}  // namespace
