// varnel-convert --merge: merges a part file in text form into the converted part.
#pragma once
#include <string>

#include "varnel-convert/loader.h"
#include "varnel/migration.h"
#include "zjhost/types.h"

namespace varnel_convert {

// The import modes a merge takes when no modes file gives others.
inline PART_import_modes_s default_import_modes() {
  PART_import_modes_s m{};
  m.layer_mode = 1;
  m.parts_list_mode = 2;
  m.import_views = 1;
  m.layer = 1;
  return m;
}

struct MergeRequest {
  std::string source;      // the part file to merge; empty: no merge
  std::string modes_file;  // JSON object of import modes by member name; empty: defaults
  double scale = 1.0;
  bool requested() const { return !source.empty(); }
};

// While it lives, the host loads a merge's source as varnel-convert does: read from its
// text form, then converted on load through `plugin`; the text form's reader alone
// again once it goes.
class SourceConversion {
 public:
  explicit SourceConversion(const EntryPoints& plugin);
  ~SourceConversion();
  SourceConversion(const SourceConversion&) = delete;
  SourceConversion& operator=(const SourceConversion&) = delete;
  // Whether a source's conversion on load failed since it was made.
  bool source_failed() const;
};

// Merges the request's source into `part` through the plug-in. Returns an error
// text, empty on success, and sets *bad_input when the failure lies in the request's
// files (a modes file that cannot be read, a source that is no readable file) rather
// than in the merge. The error text names the source and its option; the source
// locations of a host error go to the system log, as do the merge's dialog lines.
std::string run_merge(const Plugin& plugin, tag_t part, const MergeRequest& request, bool* bad_input);

}  // namespace varnel_convert
