// Import of a Sylva drawing into a new display part: the gateway packs the drawing
// into a package in its work folder, the item migration brings the package into the
// new part with the gateway's import file as its report, the migration attributes
// are removed, and the work files and the gateway's work folder are deleted.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "migration/sylva.h"
#include "migration/sylva_report.h"
#include "support/support.h"
#include "varnel/migration.h"
#include "zjhost/files.h"
#include "zjhost/migration.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/ImportSylvaDwg";
constexpr int kNotADirectory = 3357519;
constexpr int kCannotCreatePart = 641018;
constexpr int kPackageFileType = 154;
constexpr int kAnyFileType = -1;

// One import: the gateway folder, an unused text, and the package, export and
// import files in the gateway's work folder.
struct SylvaDwgImporter {
  std::string gateway_folder;
  std::string unused;
  std::string package_file;
  std::string export_file;
  std::string import_file;
  std::string input_file;
};

// A folder the import may delete: an absolute path that is no filesystem root, judged
// both by its text and by the folder it reaches.
//
// By its text: the host resolves "." and ".." after symbolic links, so a path folded here
// by its text alone may name another folder than the one deleted ("/tmp/link/.." is "/"
// when the link leads to "/"): a path holding either component is refused, and so is one
// holding a component of periods and blanks only, which the Windows file API, dropping
// the periods and blanks that end a name, reads as "." or ".." or as nothing. A root is
// refused: "/", a drive "C:\", a share "\\server\share" or "//", and the same roots
// behind the device prefixes "\\?\" and "\\.\" ("\\?\C:\", "\\?\UNC\server\share");
// any other device name is refused too.
//
// By the folder it reaches: an absolute path is resolved through its symbolic links, and a
// folder that resolves to a root ("/tmp/link" with the link leading to "/",
// "/proc/self/root") or cannot be resolved is refused.
bool deletable_folder(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return false;
  const std::string f = folder;
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  auto component_end = [&](std::size_t from) {
    while (from < f.size() && !separator(f[from])) ++from;
    return from;
  };
  auto drive = [](const std::string& c) {
    return c.size() == 2 && std::isalpha(static_cast<unsigned char>(c[0])) && c[1] == ':';
  };
  std::size_t rest = 0;
  std::size_t root_components = 0;  // leading components that are part of the root
  if (f.size() >= 4 && separator(f[0]) && separator(f[1]) && (f[2] == '?' || f[2] == '.') && separator(f[3])) {
    // A device prefix: a drive or a share behind it, or a device of its own.
    const std::size_t end = component_end(4);
    std::string first = f.substr(4, end - 4);
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (first == "UNC")
      root_components = 3;  // "UNC", the server and the share
    else if (drive(first))
      root_components = 1;  // the drive
    else
      return false;
    rest = 4;
  } else if (f.size() >= 2 && separator(f[0]) && separator(f[1])) {
    rest = 2;
    root_components = 2;  // a share: its server and its name
  } else if (separator(f[0])) {
    rest = 1;
  } else if (f.size() >= 3 && drive(f.substr(0, 2)) && separator(f[2])) {
    rest = 3;  // a drive
  } else {
    return false;  // relative
  }
  std::size_t components = 0;
  for (std::size_t i = rest; i < f.size();) {
    const std::size_t end = component_end(i);
    const std::string component = f.substr(i, end - i);
    if (!component.empty() && component.find_first_not_of(". ") == std::string::npos) return false;
    if (!component.empty()) ++components;
    i = end + 1;
  }
  if (components <= root_components) return false;

  // The folder the delete reaches, with the host's "\" read as a separator.
  std::string native = f;
  if (std::filesystem::path::preferred_separator == '/') std::replace(native.begin(), native.end(), '\\', '/');
  const std::filesystem::path path(native);
  if (!path.is_absolute()) return true;  // a drive or share of another system: its text is all there is
  std::error_code error;
  const std::filesystem::path reached = std::filesystem::weakly_canonical(path, error);
  return !error && !reached.relative_path().empty();
}

const char* work_folder() {
  return varnel::mig::gateway<SYLVA_ask_work_folder_fn>(SYLVA_ASK_WORK_FOLDER)();
}

std::string SylvaDwgImporter_gateway_folder() {
  const char* base = std::getenv("ZJII_BASE_DIR");
  // Without an installation root there is no gateway folder.
  if (base == nullptr) ERROR_raise(kSourceFile, __LINE__, kNotADirectory, "%s", "Specified Gateway path is not a directory.");
  return std::string(base) + "\\linework\\sylvagateway\\sylva\\";
}

void SylvaDwgImporter_construct(SylvaDwgImporter& importer, const std::string& gateway_folder) {
  importer.gateway_folder = gateway_folder;
  if (CFI_ask_directory_exist(importer.gateway_folder.c_str()) != 0)
    ERROR_raise(kSourceFile, __LINE__, kNotADirectory, "%s", "Specified Gateway path is not a directory.");
}

void SylvaDwgImporter_set_file_names(SylvaDwgImporter& importer, const char* input_file) {
  char* simple = nullptr;
  int status = CFI_get_simple_name(input_file, kAnyFileType, &simple);
  varnel::mig::HostText simple_name(simple);
  if (status != 0) ERROR_raise(kSourceFile, __LINE__, status, "%s", "Error getting base input file name.");
  std::string base = simple_name ? simple_name.get() : "";
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  // The names are built from whatever folder the gateway works in; only deleting the
  // folder afterwards asks whether it may be deleted.
  const char* answer = work_folder();
  if (answer == nullptr)
    ERROR_raise_internal(kSourceFile, __LINE__, "%s", "The Sylva gateway gave no work folder");
  const std::string work = answer;
  importer.package_file = work + "\\" + base + ".xpk";
  importer.export_file = work + "\\" + base + "_exp.xml";
  importer.import_file = work + "\\" + base + "_imp.xml";
}

void SylvaDwgImporter_setup_gateway(SylvaDwgImporter& importer) {
  std::string cmm = importer.gateway_folder + "\\..\\cmm";
  varnel::mig::gateway<SYLVA_set_folders_fn>(SYLVA_SET_FOLDERS)("", cmm.c_str());
  varnel::mig::gateway<SYLVA_set_mode_fn>(SYLVA_SET_MODE)(1);
}

void SylvaDwgImporter_create_xpk(SylvaDwgImporter& importer, const char* input_file) {
  std::string options = importer.gateway_folder + "\\..\\cmm\\cmmOptions.xml";
  int status = varnel::mig::gateway<SYLVA_build_package_fn>(SYLVA_BUILD_PACKAGE)(
      input_file, options.c_str(), importer.package_file.c_str(), importer.export_file.c_str());
  if (status != 0) ERROR_raise(kSourceFile, __LINE__, status, "%s", "Could not create XPK file.");
}

tag_t SylvaDwgImporter_new_part(const char* name, int units) {
  UNDO_mark_t mark = 0;
  UNDO_ZJ_set_mark(UNDO_VISIBLE, "SYLVA item migration", &mark);
  tag_t part = NULL_TAG;
  std::exception_ptr error;
  try {
    bool important = false;
    UNDO_ZJ_set_mark_importance(mark, nullptr, &important);
    try {
      BASE_new_display_part(name, units != 0, &part);
    } catch (Orv::Error::Exception& e) {
      e.AddFileAndLine(kSourceFile, __LINE__);
      part = NULL_TAG;
      UNDO_ZJ_undo_to_mark_no_status(mark);
      varnel::pass_on_no_storage(e);  // a part storage refused is no part that cannot be made
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    varnel::clean_up("deleting the undo mark", [mark] { UNDO_ZJ_delete_mark(mark); });
    std::rethrow_exception(error);
  }
  UNDO_ZJ_delete_mark(mark);
  return part;
}

// Writes what a failed migration handed back to the system log.
void log_migration_failure(const SylvaDwgImporter& importer, int result, const ZF_SYLVA_migration_error_s* errors) {
  if (result == 0 && errors == nullptr) return;
  std::string line = varnel::mig::format_text("ImportSylvaDwg: migration of %s returned %d; error codes:",
                                              importer.input_file.c_str(), result);
  for (int i = 0; errors != nullptr && i < errors->n_codes; ++i) line += varnel::mig::format_text(" %d", errors->codes[i]);
  ERROR_lprintf("%s\n", line.c_str());
}

void SylvaDwgImporter_migrate(SylvaDwgImporter& importer, const char* name, int units) {
  tag_t part = SylvaDwgImporter_new_part(name, units);
  if (part == NULL_TAG) ERROR_raise(kSourceFile, __LINE__, kCannotCreatePart, "%s", "Can't create new part.");
  ZF_SYLVA_migration_options_s options{};
  std::snprintf(options.report_location, sizeof options.report_location, "%s", importer.import_file.c_str());
  ZF_SYLVA_migration_error_s* errors = nullptr;
  bool migrated = false;
  int result = 0;
  try {
    result = PART_sylva_migrate(part, importer.package_file.c_str(), &options, &errors);
    migrated = true;
    PART_sylva_migrate_remove_attributes(part);
    if (DRAWINGS_root* root = DRAWINGS_ask_root_of_part(part)) root->Update(false);
  } catch (...) {
    varnel::clean_up("logging the drawing migration", [&] {
      if (migrated) log_migration_failure(importer, result, errors);
    });
    varnel::clean_up("freeing the migration's error record", [errors] { PART_sylva_migrate_free_error_info(errors); });
    throw;
  }
  std::exception_ptr error;
  try {
    log_migration_failure(importer, result, errors);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    varnel::clean_up("freeing the migration's error record", [errors] { PART_sylva_migrate_free_error_info(errors); });
    std::rethrow_exception(error);
  }
  PART_sylva_migrate_free_error_info(errors);
}

void SylvaDwgImporter_delete_files(SylvaDwgImporter& importer) {
  const std::pair<const std::string*, int> files[] = {
      {&importer.package_file, kPackageFileType}, {&importer.export_file, kAnyFileType}, {&importer.import_file, kAnyFileType}};
  for (const auto& [file, type] : files)
    if (!file->empty() && CFI_ask_file_exist(file->c_str()) == 0) CFI_delete_file(file->c_str(), type);
}

void SylvaDwgImporter_run(SylvaDwgImporter& importer, const char* input_file, const char* name, int units) {
  importer.input_file = input_file != nullptr ? input_file : "";
  SylvaDwgImporter_set_file_names(importer, input_file);
  SylvaDwgImporter_setup_gateway(importer);
  SylvaDwgImporter_create_xpk(importer, input_file);
  SylvaDwgImporter_migrate(importer, name, units);
  SylvaDwgImporter_delete_files(importer);
}

// Deletes the gateway's work folder (only a path the import may delete) and the
// three work files.
void SylvaDwgImporter_destroy(SylvaDwgImporter& importer) {
  const char* work = work_folder();
  if (deletable_folder(work)) CFI_delete_directory_recursively(work);
  SylvaDwgImporter_delete_files(importer);
}

}  // namespace

void ImportSylvaDwg(const char* input_file, const char* new_part_name, int units) {
  SYLVA_init();
  SylvaDwgImporter importer;
  SylvaDwgImporter_construct(importer, SylvaDwgImporter_gateway_folder());
  try {
    SylvaDwgImporter_run(importer, input_file, new_part_name, units);
  } catch (Orv::Error::Exception& e) {
    e.AddFileAndLine(kSourceFile, __LINE__);
    varnel::clean_up("removing the drawing import's work files", [&importer] { SylvaDwgImporter_destroy(importer); });
    throw;
  } catch (...) {
    varnel::clean_up("removing the drawing import's work files", [&importer] { SylvaDwgImporter_destroy(importer); });
    throw;
  }
  SylvaDwgImporter_destroy(importer);
}
