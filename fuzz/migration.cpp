// Fuzz target of the Sylva migration's readers of outside documents. The first byte
// chooses the entry, the rest is the document:
//   0  an option document read into a session and a tool record, then written back;
//   1  an options file read into the session record;
//   2  a package document migrated into a new part, with the assembly passes, the
//      organisation data and the assembly fidelity checks (the host's structure
//      loader builds the assembly the document describes);
//   3  a drawing imported under the input's text as its file name: whatever the
//      name, nothing outside the gateway's work folder is made or deleted, and the
//      work folder is gone afterwards.
// Bad input gets the errors the migration names, never a crash, hang or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz_support.h"
#include "varnel/migration.h"
#include "zjhost/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace {

void write_scratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Records with a sentinel after each so a write past a member shows.
struct Guarded {
  ZF_SYLVA_migration_session_options_internal_s session;
  char guard1[16];
  MET_options_s tool;
  char guard2[16];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  zjhost::reset_all();
  zjhost::set_strict(true);
  const std::uint8_t* body = data + 1;
  std::size_t length = size - 1;
  try {
    switch (data[0] % 4) {
      case 0: {
        koraxml60::DocumentBase* doc =
            zjhost::mig::parse_document(std::string(reinterpret_cast<const char*>(body), length));
        if (doc == nullptr) break;
        Guarded g{};
        std::memset(g.guard1, 0x5a, sizeof g.guard1);
        std::memset(g.guard2, 0x5a, sizeof g.guard2);
        PART_sylva_migrate_init_session_options(&g.session);
        PART_sylva_mig_read_options_from_doc(doc, &g.session, &g.tool);
        PART_sylva_mig_write_options_to_doc(doc, &g.session, &g.tool);
        PART_sylva_mig_read_options_from_doc(doc, &g.session, nullptr);
        zjhost::mig::document_text(doc);
        zjhost::mig::delete_document(doc);
        for (char c : g.guard1)
          if (c != 0x5a) __builtin_trap();
        for (char c : g.guard2)
          if (c != 0x5a) __builtin_trap();
        break;
      }
      case 1: {
        const std::string path = varnel_fuzz::file_path() + ".xml";
        write_scratch(path, body, length);
        ZF_SYLVA_migration_session_options_internal_s session{};
        PART_sylva_migrate_init_session_options(&session);
        PART_sylva_mig_read_import_options_from_file(path.c_str(), &session);
        break;
      }
      case 2: {
        const std::string path = varnel_fuzz::file_path() + ".xpk";
        write_scratch(path, body, length);
        tag_t part = zjhost::create_part("fuzz.prt");
        CONTEXT_set_work_part(part);
        zjhost::occ::set_loader_builds_from_document(true);
        ZF_SYLVA_migration_session_options_internal_s session{};
        PART_sylva_migrate_init_session_options(&session);
        session.check_flags |= SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY | SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY;
        session.assy_constraints = true;
        PART_sylva_migrate_set_session_options(&session);
        ZF_SYLVA_migration_options_s options{};
        ZF_SYLVA_migration_error_s* errors = nullptr;
        PART_sylva_migrate(part, path.c_str(), &options, &errors);
        PART_sylva_migrate_free_error_info(errors);
        break;
      }
      default: {
        // An installation with the gateway's folder and one drawing the name may reach.
        static const zjhost::testing::TempDir installation;
        static const bool made = [] {
          std::filesystem::create_directories(installation.path() + "/linework/sylvagateway/sylva");
          std::filesystem::create_directories(installation.path() + "/drawings");
          std::ofstream(installation.path() + "/drawings/drawing.dwg") << "<Package><Item id='I'/></Package>";
          return true;
        }();
        (void)made;
        ::setenv("ZJII_BASE_DIR", installation.path().c_str(), 1);
        std::string name(reinterpret_cast<const char*>(body), std::min<std::size_t>(length, 4096));
        name = name.substr(0, name.find('\0'));
        try {
          const std::string input = installation.path() + "/drawings/" + name;
          ImportSylvaDwg(input.c_str(), "fuzz", 0);
        } catch (const Orv::Error::Exception&) {
        }
        const std::string work = zjhost::mig::gateway_work_folder();
        std::error_code ec;
        if (!work.empty() && std::filesystem::exists(work, ec)) __builtin_trap();
        std::size_t entries = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(installation.path(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
          ++entries;
        // The gateway folder's three levels, the drawings folder and its drawing.
        if (entries != 5) __builtin_trap();
        break;
      }
    }
  } catch (const Orv::Error::Exception&) {
  }
  return 0;
}
