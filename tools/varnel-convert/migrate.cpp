#include "migrate.h"

#include <cstdio>
#include <pugixml.hpp>
#include <string>

#include "varnel/migration.h"
#include "zjhost/files.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace varnel_convert {

std::string check_package(const std::string& package) {
  const std::string named = package + " (--migrate): ";
  pugi::xml_document document;
  // The options the host's document loader reads a package with.
  const pugi::xml_parse_result read = document.load_file(package.c_str(), pugi::parse_default & ~pugi::parse_doctype);
  if (read.status == pugi::status_file_not_found || read.status == pugi::status_io_error)
    return "cannot read " + package + " (--migrate)";
  if (read.status == pugi::status_no_document_element) return named + "not a package: it holds no XML element";
  if (!read)
    return named + "not an XML document: " + read.description() + " at byte " + std::to_string(read.offset);
  // The migration takes the item the package describes; a package without one has
  // nothing to migrate.
  if (!document.document_element().child("Item"))
    return named + "the package holds no item: its root element has no Item element";
  return {};
}

namespace {

// Why the host's document loader refuses the options document: the XML reader's reason
// and where, or empty when it loads.
std::string options_fault(const std::string& options) {
  pugi::xml_document document;
  const pugi::xml_parse_result why = document.load_file(options.c_str(), pugi::parse_default & ~pugi::parse_doctype);
  if (why.status == pugi::status_file_not_found || why.status == pugi::status_io_error) return {};
  if (why && document.document_element()) return {};
  return std::string(why.description()) + " at byte " + std::to_string(why.offset);
}

}  // namespace

std::string check_options(const std::string& options) {
  const std::string why = options_fault(options);
  return why.empty() ? why : options + " (--options): Unable to load Kora XML document: " + why;
}

int migrate(const Plugin& plugin, tag_t part, const MigrateRequest& request, std::string* error) {
  auto init = reinterpret_cast<decltype(&PART_sylva_migrate_init_session_options)>(
      plugin.symbol("PART_sylva_migrate_init_session_options"));
  auto set = reinterpret_cast<decltype(&PART_sylva_migrate_set_session_options)>(
      plugin.symbol("PART_sylva_migrate_set_session_options"));
  auto read = reinterpret_cast<decltype(&PART_sylva_mig_read_import_options_from_file)>(
      plugin.symbol("PART_sylva_mig_read_import_options_from_file"));
  auto run = reinterpret_cast<decltype(&PART_sylva_migrate)>(plugin.symbol("PART_sylva_migrate"));
  auto free_errors = reinterpret_cast<decltype(&PART_sylva_migrate_free_error_info)>(
      plugin.symbol("PART_sylva_migrate_free_error_info"));
  if (init == nullptr || set == nullptr || read == nullptr || run == nullptr || free_errors == nullptr) {
    *error = "the plug-in cannot migrate";
    return 3;
  }
  if (!request.options.empty()) {
    ZF_SYLVA_migration_session_options_internal_s session{};
    init(&session);
    try {
      read(request.options.c_str(), &session);
    } catch (const Orv::Error::Exception& e) {
      if (e.askCode() == SM_ERROR_NO_MEMORY) throw;
      *error = request.options + " (--options): " +
               (e.askCode() == CFI_ERR_GENERIC ? std::string("options file does not exist") : e.askText());
      // The host's reader says only that the document did not load; the XML reader says why.
      if (const std::string why = options_fault(request.options); !why.empty()) *error += ": " + why;
      return 1;
    }
    set(&session);
  }
  // The host's structure loader builds an assembly item as its document describes it.
  zjhost::occ::set_loader_builds_from_document(true);
  ZF_SYLVA_migration_options_s options{};
  std::snprintf(options.report_location, sizeof options.report_location, "%s", request.report.c_str());
  ZF_SYLVA_migration_error_s* errors = nullptr;
  int result = 0;
  try {
    result = run(part, request.package.c_str(), &options, &errors);
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() == SM_ERROR_NO_MEMORY) throw;  // (the run ends as any refusal of storage does)
    *error = request.package + " (--migrate): migration failed: " + std::string(e.what());
    return 3;
  } catch (const zjhost::StructuredException& e) {
    *error = request.package + " (--migrate): migration failed: structured exception " + std::to_string(e.code());
    return 3;
  }
  std::string codes;
  for (int k = 0; errors != nullptr && k < errors->n_codes; ++k) codes += (k ? " " : "") + std::to_string(errors->codes[k]);
  std::fprintf(stderr, "migration result: %d\nerror codes: %s\n", result, codes.empty() ? "none" : codes.c_str());
  for (int k = 0; errors != nullptr && k < errors->n_messages; ++k) std::fprintf(stderr, "error: %s\n", errors->messages[k]);
  free_errors(errors);
  // The part's migration attributes (the text form of a part does not carry them).
  for (const char* title : {"ZJII_DATA_MIG_ITEM_ID", "ZJII_DATA_MIG_ITEM_VERSION_ID", "ZJII_DATA_MIG_ITEM_NAME",
                            "ZJII_DATA_MIG_ITEM_NUMBER", "ZJII_DATA_MIG_ITEM_STATUS", "ZJII_DATA_MIG_ITEM_QJ_VERSION",
                            "ZJII_DATA_MIG_SYLVA_VERSION", "ZJII_DATA_MIG_ITEM_MIGRATE_DATE"}) {
    char* value = PART_sylva_ask_part_attribute_value_utf8(part, title);
    if (value != nullptr) std::fprintf(stderr, "%s = %s\n", title, value);
    SM_free(value);
  }
  if (result != 0) {
    *error = request.package + " (--migrate): migration returned " + std::to_string(result);
    return 3;
  }
  return 0;
}

}  // namespace varnel_convert
