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

// When the loader makes a call: once, when the plug-in is loaded and before any part
// is read; while it reads a part; then, on the part read, with the old part loaded and
// before anything converts it; the conversion proper; and last the host's application
// modules, each converting its own data of the part now loaded.
enum class Moment { start_up, reading, loaded, conversion, modules };

// What a part must hold for the loader to make a call on it.
enum class Needs {
  nothing,
  layout,         // a layout (type 61): a display to build
  concept_model,  // a concept model
};

using Step = void (*)();
using VersionStep = void (*)(int);
using RecordPass = void (*)(Orv::PART_part* part, int version);
using LinkRepair = void (*)(unsigned rm_part);
using ModelingSteps = void (*)(int version, unsigned cm_part, Orv::PSLOAD_data* data, int* error);

// The host's calls into the plug-in, one row each, in the order the loader makes
// them: the member of EntryPoints that holds it, the exported name, its type, its
// moment and what the part must hold. The rows of one moment stand together, the
// moments in their order.
#define VARNEL_CONVERT_CALLS(X)                                                                   \
  X(obsolete_classes, K160_init_obsoleted_om_modules, Step, start_up, nothing)                    \
  X(open, PART_open_zj_partfile, zjhost::loader::OpenPartFile, reading, nothing)                  \
  X(read, PART__read_pre_v10_rm_data, zjhost::loader::ReadPreV10, reading, nothing)               \
  X(cm_section, CM_part_convert, zjhost::loader::ReadSection, reading, nothing)                   \
  X(ess_section, ESS_part_convert, zjhost::loader::ReadSection, reading, nothing)                 \
  X(init, LIBVARNEL_init_zjufun, Step, loaded, nothing)                                           \
  X(surface_fixups, fixsrf, Step, loaded, nothing)                                                \
  X(display_data, sys39, Step, loaded, nothing)                                                   \
  X(display_root, DISPLAY_build_root, Step, loaded, layout)                                       \
  X(ladder, f3509, VersionStep, conversion, nothing)                                              \
  X(record_pass, PART__convert_all_rm_data, RecordPass, conversion, nothing)                      \
  X(modeling, cm_ftn_part_convert, ModelingSteps, conversion, concept_model)                      \
  X(link_repair, RM_fixup_bad_iplinks, LinkRepair, conversion, nothing)                           \
  X(feature_caches, FEAT_CACHE_part_convert, VersionStep, modules, nothing)                       \
  X(cae_to_qj4, CAE_part_convert_to_qj4, VersionStep, modules, nothing)                           \
  X(cae, CAE_part_convert, VersionStep, modules, nothing)                                         \
  X(motion, MOTION_part_convert, VersionStep, modules, nothing)                                   \
  X(tolerancing, TOL_FEAT_part_convert, VersionStep, modules, nothing)                            \
  X(optimization_wizard, OPTWIZ_convert, VersionStep, modules, nothing)                           \
  X(shading_tolerance, DISPLAY_reset_shaded_tol, Step, modules, nothing)

// The plug-in's entry points the loader calls, one member per row of the calls above;
// a null one is a call the plug-in does not provide.
struct EntryPoints {
#define VARNEL_CONVERT_MEMBER(member, name, type, moment, needs) type member = nullptr;
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_MEMBER)
#undef VARNEL_CONVERT_MEMBER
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

// Runs the load-time conversion of the plug-in on a part just read: the calls of the
// moments after reading, in the loader's order, as far as the plug-in provides them
// and the part holds what each needs; then applies the update log.
// Host errors pass out as Orv::Error::Exception.
void convert_on_load(const EntryPoints& plugin, tag_t part);

}  // namespace varnel_convert
