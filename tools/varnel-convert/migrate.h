// varnel-convert's --migrate: after the load-time conversion, sets the session
// options from an options file and migrates a Sylva package into the part.
#pragma once
#include <string>

#include "loader.h"
#include "zjhost/types.h"

namespace varnel_convert {

struct MigrateRequest {
  std::string package;  // empty: no migration
  std::string options;  // options file, or empty
  std::string report;   // report location, or empty
};

// Whether a package the run has found readable and not empty can be migrated at all,
// checked before the conversion runs: empty when it is a well-formed XML document
// whose root element holds an item, else one line naming the package, --migrate and
// what is wrong with it.
std::string check_package(const std::string& package);

// Whether the host's document loader loads the options document, checked before the
// conversion runs: empty when it does (or when the file cannot be read, which the
// run's checks tell), else one line naming the file, --options and the XML reader's
// reason.
std::string check_options(const std::string& options);

// Runs the migration on the part and prints the result and the error-record codes
// to stderr. Returns 0 on success, 1 when the options file is missing or does not
// load, 3 when the migration fails or returns non-zero; *error then holds one line.
int migrate(const Plugin& plugin, tag_t part, const MigrateRequest& request, std::string* error);

}  // namespace varnel_convert
