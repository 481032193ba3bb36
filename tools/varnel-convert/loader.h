// The part loader's view of the conversion plug-in: the library loaded with
// dlopen, its entry points, and the load-time conversion run in the loader's
// fixed order. The tool runs it on the loaded library; tests and fuzz targets run
// the same path on the plug-in's objects linked in.
#pragma once
#include <string>

#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/types.h"

namespace varnel_convert {

class Plugin {
 public:
  Plugin() = default;
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Loads the library; false with the system loader's reason when it cannot be loaded.
  bool load(const std::string& path, std::string* error);
  // The address of an exported entry point, null when the library has none.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// The plug-in's entry points the loader calls; a null one is a step the plug-in
// does not provide.
struct EntryPoints {
  zjhost::loader::OpenPartFile open = nullptr;
  zjhost::loader::ReadPreV10 read = nullptr;
  zjhost::loader::ReadSection cm_section = nullptr;   // concept-model sections
  zjhost::loader::ReadSection ess_section = nullptr;  // expression sections
  void (*init)() = nullptr;
  void (*ladder)(int version) = nullptr;
  void (*record_pass)(Orv::PART_part* part, int version) = nullptr;
  void (*link_repair)(unsigned rm_part) = nullptr;
  void (*modeling)(int version, unsigned cm_part, Orv::PSLOAD_data* data, int* error) = nullptr;
  // Once, before any part is read: the classes of the obsolete CAM record subtypes.
  void (*obsolete_classes)() = nullptr;
  // The surface fix-ups of the oldest parts.
  void (*surface_fixups)() = nullptr;
  // With the old part loaded: its old display data, then its display root.
  void (*display_data)() = nullptr;
  void (*display_root)() = nullptr;
  // The applications' converters, each given the part-file version.
  void (*cae_to_qj4)(int version) = nullptr;
  void (*cae)(int version) = nullptr;
  void (*motion)(int version) = nullptr;
  void (*tolerancing)(int version) = nullptr;
  void (*optimization_wizard)(int version) = nullptr;
};

// The entry points a loaded library exports.
EntryPoints entry_points(const Plugin& plugin);

// The names of the entry points above, comma-separated: what a library needs at
// least one of to be taken for a conversion plug-in.
std::string entry_point_names();

// Whether the library exports any of the entry points above.
bool has_any_entry_point(const EntryPoints& plugin);

// Reads a part file of the old binary formats (a pre-V10 16-bit part file, also
// one written in a foreign machine representation) into a new work part through
// the plug-in's part-file open and pre-V10 reader. The part's version and revins
// are the file revision of header halfword 4. Host errors pass out; the part read
// so far stays in the host.
tag_t read_binary_part(const EntryPoints& plugin, const std::string& path);

// What the host does once it has loaded the plug-in, before it reads any part: the
// record manager learns the classes of the obsolete CAM record subtypes.
void start_up(const EntryPoints& plugin);

// Runs the load-time conversion of the plug-in on a part just read, in the
// loader's order, as far as the plug-in provides it; then applies the update log.
// Host errors pass out as Orv::Error::Exception.
void convert_on_load(const EntryPoints& plugin, tag_t part);

}  // namespace varnel_convert
