// The path varnel-convert runs, on the plug-in's objects linked into the test: read
// an old part (binary part file or text form), convert it on load, write its text form.
#pragma once
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "varnel-convert/linked_plugin.h"
#include "varnel-convert/loader.h"
#include "varnel-convert/merge.h"
#include "varnel/conversion_root.h"
#include "varnel/core.h"
#include "varnel/geometry.h"
#include "varnel/legacy.h"
#include "varnel/migration.h"
#include "zjhost/part.h"
#include "zjhost/text_form.h"

namespace varnel_test {

inline varnel_convert::EntryPoints linked_plugin() { return varnel_convert::linked_entry_points(); }

// Reads the part in `path` (whose contents are `contents`) and converts it on load.
inline tag_t read_and_convert(const std::string& path, const std::string& contents) {
  const varnel_convert::EntryPoints plugin = linked_plugin();
  varnel_convert::start_up(plugin);
  const std::size_t first = contents.find_first_not_of(" \t\r\n");
  const bool json = first != std::string::npos && contents[first] == '{';
  tag_t part = json ? zjhost::text_form::read(contents) : varnel_convert::read_binary_part(plugin, path);
  varnel_convert::convert_on_load(plugin, part);
  return part;
}

// Converts the part in `path` (whose contents are `contents`) and returns its text
// form; host errors pass out.
inline std::string convert_part(const std::string& path, const std::string& contents) {
  return zjhost::text_form::write(read_and_convert(path, contents));
}

// varnel-convert --merge SOURCE with the default import modes, the source converted on
// load as the tool loads it; host errors pass out. A merge that fails leaves the
// session's work part as it was, and one whose source failed to convert its loaded parts
// too (told as an exception of another kind when it does not).
inline void merge_part(tag_t part, const std::string& source) {
  const PART_import_modes_s modes = varnel_convert::default_import_modes();
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double origin[3] = {0, 0, 0};
  unsigned group = 0;
  const varnel_convert::SourceConversion converting(linked_plugin());
  const tag_t work = zjhost::work_part();
  const std::vector<tag_t> loaded = zjhost::all_parts();
  try {
    PART_merge_part_file(source.c_str(), part, &modes, &group, matrix, origin, 1.0, true, true);
  } catch (...) {
    if (zjhost::work_part() != work) throw std::logic_error("the failed merge left the work part switched");
    if (converting.source_failed() && zjhost::all_parts() != loaded)
      throw std::logic_error("the merge left its source loaded, which failed to convert");
    throw;
  }
}

// varnel-convert --migrate PACKAGE --options OPTIONS --report REPORT: the migration's
// result; host errors of the options pass out.
inline int migrate_part(tag_t part, const std::string& package, const std::string& options,
                        const std::string& report) {
  ZF_SYLVA_migration_session_options_internal_s session{};
  PART_sylva_migrate_init_session_options(&session);
  PART_sylva_mig_read_import_options_from_file(options.c_str(), &session);
  PART_sylva_migrate_set_session_options(&session);
  ZF_SYLVA_migration_options_s request{};
  std::snprintf(request.report_location, sizeof request.report_location, "%s", report.c_str());
  ZF_SYLVA_migration_error_s* errors = nullptr;
  const int result = PART_sylva_migrate(part, package.c_str(), &request, &errors);
  PART_sylva_migrate_free_error_info(errors);
  return result;
}

}  // namespace varnel_test
