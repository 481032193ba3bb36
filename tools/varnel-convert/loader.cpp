#include "varnel-convert/loader.h"

#include <dlfcn.h>

#include <string>

#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel_convert {

Plugin::~Plugin() {
  // The plug-in stays mapped to the end of the process: host objects it created
  // (its conversion root) keep pointers into its code.
}

bool Plugin::load(const std::string& path, std::string* error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* told = dlerror();
    // The system loader's message begins with the file's name; the reason is what follows.
    std::string why = told != nullptr ? told : "unknown error";
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    *error = why;
    return false;
  }
  return true;
}

void* Plugin::symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

namespace {

// The exported names of the entry points, in the order of EntryPoints.
constexpr const char* kOpen = "PART_open_zj_partfile";
constexpr const char* kRead = "PART__read_pre_v10_rm_data";
constexpr const char* kCmSection = "CM_part_convert";
constexpr const char* kEssSection = "ESS_part_convert";
constexpr const char* kInit = "LIBVARNEL_init_zjufun";
constexpr const char* kLadder = "f3509";
constexpr const char* kRecordPass = "PART__convert_all_rm_data";
constexpr const char* kModeling = "cm_ftn_part_convert";
constexpr const char* kLinkRepair = "RM_fixup_bad_iplinks";
constexpr const char* kObsoleteClasses = "K160_init_obsoleted_om_modules";
constexpr const char* kSurfaceFixups = "fixsrf";
constexpr const char* kDisplayData = "sys39";
constexpr const char* kDisplayRoot = "DISPLAY_build_root";
constexpr const char* kCaeToQj4 = "CAE_part_convert_to_qj4";
constexpr const char* kCae = "CAE_part_convert";
constexpr const char* kMotion = "MOTION_part_convert";
constexpr const char* kTolerancing = "TOL_FEAT_part_convert";
constexpr const char* kOptimizationWizard = "OPTWIZ_convert";
constexpr const char* kNames[] = {kOpen,           kRead,        kCmSection,       kEssSection,    kInit,
                                  kLadder,         kRecordPass,  kModeling,        kLinkRepair,    kObsoleteClasses,
                                  kSurfaceFixups,  kDisplayData, kDisplayRoot,     kCaeToQj4,      kCae,
                                  kMotion,         kTolerancing, kOptimizationWizard};

using Step = void (*)();
using VersionStep = void (*)(int);

// Record type of a layout.
constexpr int kTypeLayout = 61;

// Whether the part holds a layout, and so a display for the host to build: every part
// the host saves has one, but a part without any has nothing to show, and building
// its display root would only report that it has no layouts.
bool has_layout(tag_t part) {
  return !zjhost::rm::entities_of_type(zjhost::rm_part_of(part), kTypeLayout).empty();
}

}  // namespace

EntryPoints entry_points(const Plugin& plugin) {
  EntryPoints e;
  e.open = reinterpret_cast<zjhost::loader::OpenPartFile>(plugin.symbol(kOpen));
  e.read = reinterpret_cast<zjhost::loader::ReadPreV10>(plugin.symbol(kRead));
  e.cm_section = reinterpret_cast<zjhost::loader::ReadSection>(plugin.symbol(kCmSection));
  e.ess_section = reinterpret_cast<zjhost::loader::ReadSection>(plugin.symbol(kEssSection));
  e.init = reinterpret_cast<Step>(plugin.symbol(kInit));
  e.ladder = reinterpret_cast<VersionStep>(plugin.symbol(kLadder));
  e.record_pass = reinterpret_cast<void (*)(Orv::PART_part*, int)>(plugin.symbol(kRecordPass));
  e.modeling = reinterpret_cast<void (*)(int, unsigned, Orv::PSLOAD_data*, int*)>(plugin.symbol(kModeling));
  e.link_repair = reinterpret_cast<void (*)(unsigned)>(plugin.symbol(kLinkRepair));
  e.obsolete_classes = reinterpret_cast<Step>(plugin.symbol(kObsoleteClasses));
  e.surface_fixups = reinterpret_cast<Step>(plugin.symbol(kSurfaceFixups));
  e.display_data = reinterpret_cast<Step>(plugin.symbol(kDisplayData));
  e.display_root = reinterpret_cast<Step>(plugin.symbol(kDisplayRoot));
  e.cae_to_qj4 = reinterpret_cast<VersionStep>(plugin.symbol(kCaeToQj4));
  e.cae = reinterpret_cast<VersionStep>(plugin.symbol(kCae));
  e.motion = reinterpret_cast<VersionStep>(plugin.symbol(kMotion));
  e.tolerancing = reinterpret_cast<VersionStep>(plugin.symbol(kTolerancing));
  e.optimization_wizard = reinterpret_cast<VersionStep>(plugin.symbol(kOptimizationWizard));
  return e;
}

std::string entry_point_names() {
  std::string names;
  for (const char* name : kNames) names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

bool has_any_entry_point(const EntryPoints& e) {
  return e.open != nullptr || e.read != nullptr || e.cm_section != nullptr || e.ess_section != nullptr ||
         e.init != nullptr || e.ladder != nullptr || e.record_pass != nullptr || e.modeling != nullptr ||
         e.link_repair != nullptr || e.obsolete_classes != nullptr || e.surface_fixups != nullptr ||
         e.display_data != nullptr || e.display_root != nullptr || e.cae_to_qj4 != nullptr || e.cae != nullptr ||
         e.motion != nullptr || e.tolerancing != nullptr || e.optimization_wizard != nullptr;
}

tag_t read_binary_part(const EntryPoints& plugin, const std::string& path) {
  if (plugin.open == nullptr || plugin.read == nullptr)
    throw Orv::Error::Exception(-1, "the plug-in cannot read old part files");
  tag_t part = zjhost::create_part(path);
  zjhost::loader::read_pre_v10_part(path, part, plugin.open, plugin.read, plugin.cm_section, plugin.ess_section);
  return part;
}

void start_up(const EntryPoints& plugin) {
  if (plugin.obsolete_classes != nullptr) plugin.obsolete_classes();
}

void convert_on_load(const EntryPoints& plugin, tag_t part) {
  if (plugin.init != nullptr) plugin.init();
  const int version = zjhost::part_version(part);
  // The loader's order. The part has been read (the host's FEM module has taken its
  // master). With the old part so loaded, before anything converts it: the surface
  // fix-ups of the oldest parts, which put current surface entities in place of the
  // old record layouts; the old display data, merged into the part's one display root;
  // and, for a part with a layout to show, the display root's active views, built from
  // the old view list and the conversion data the version ladder's check of the display
  // root then removes. Then the version ladder (it converts the views as a whole, and
  // brings the display root's settings up to date, before the record pass hands each
  // view to its per-view converter), the record pass over every record type, the
  // modeling version steps, and the repair of inter-part links. Last the applications
  // convert their own data of the part now loaded, each with the part-file version it
  // was saved with: simulation (its QJ4 conversion, then the later releases), motion,
  // tolerancing and the optimization wizard; and the update log is applied.
  if (plugin.surface_fixups != nullptr) plugin.surface_fixups();
  if (plugin.display_data != nullptr) plugin.display_data();
  if (plugin.display_root != nullptr && has_layout(part)) plugin.display_root();
  if (plugin.ladder != nullptr) plugin.ladder(version);
  if (plugin.record_pass != nullptr) plugin.record_pass(zjhost::find_part(part), version);
  // The modeling version steps of a part with a concept model; an error they report
  // fails the conversion.
  if (const tag_t cm = CM_find_cm_part(part); plugin.modeling != nullptr && cm != NULL_TAG) {
    Orv::PSLOAD_data data;
    data.part = part;
    int error = 0;
    plugin.modeling(version, cm, &data, &error);
    if (error != 0)
      throw Orv::Error::Exception(error, "the modeling version steps failed with error " + std::to_string(error));
  }
  if (plugin.link_repair != nullptr) plugin.link_repair(PART_ask_rm_part_of_part(part));
  for (const VersionStep application : {plugin.cae_to_qj4, plugin.cae, plugin.motion, plugin.tolerancing,
                                        plugin.optimization_wizard})
    if (application != nullptr) application(version);
  UPDATE_do_update();
}

}  // namespace varnel_convert
