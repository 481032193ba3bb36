// Fuzz target of the Sylva migration's readers of outside documents. The first byte
// chooses the entry, the rest is the document:
//   0  an option document read into a session and a tool record, then written back;
//   1  an options file read into the session record;
//   2  a package document migrated into a new part.
// Bad input gets the errors the migration names, never a crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "varnel/migration.h"
#include "zjhost/migration.h"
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
    switch (data[0] % 3) {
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
      default: {
        const std::string path = varnel_fuzz::file_path() + ".xpk";
        write_scratch(path, body, length);
        tag_t part = zjhost::create_part("fuzz.prt");
        CONTEXT_set_work_part(part);
        ZF_SYLVA_migration_options_s options{};
        ZF_SYLVA_migration_error_s* errors = nullptr;
        PART_sylva_migrate(part, path.c_str(), &options, &errors);
        PART_sylva_migrate_free_error_info(errors);
        break;
      }
    }
  } catch (const Orv::Error::Exception&) {
  }
  return 0;
}
