#include "loader.h"

#include <dlfcn.h>

#include <string>

#include "varnel/core.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/system.h"

namespace varnel_convert {

Plugin::~Plugin() {
  // The plug-in stays mapped to the end of the process: host objects it created
  // (its conversion root) keep pointers into its code.
}

bool Plugin::load(const std::string& path, std::string* error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    *error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  return true;
}

void* Plugin::symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

tag_t read_binary_part(const Plugin& plugin, const std::string& path) {
  auto open = reinterpret_cast<zjhost::loader::OpenPartFile>(plugin.symbol("PART_open_zj_partfile"));
  auto read = reinterpret_cast<zjhost::loader::ReadPreV10>(plugin.symbol("PART__read_pre_v10_rm_data"));
  if (open == nullptr || read == nullptr) throw Orv::Error::Exception(-1, "the plug-in cannot read old part files");
  tag_t part = zjhost::create_part(path);
  zjhost::loader::read_pre_v10_part(path, part, open, read);
  return part;
}

void convert_on_load(const Plugin& plugin, tag_t part) {
  using InitFn = void (*)();
  using LadderFn = void (*)(int);
  using RecordPassFn = void (*)(Orv::PART_part*, int);
  using LinkRepairFn = void (*)(unsigned);
  if (auto init = reinterpret_cast<InitFn>(plugin.symbol("LIBVARNEL_init_zjufun"))) init();
  int version = zjhost::part_version(part);
  // The loader's order: the version ladder first (it converts the views as a whole
  // before the record pass hands each view to its per-view converter), then the
  // record pass over every record type, then the repair of inter-part links.
  if (auto ladder = reinterpret_cast<LadderFn>(plugin.symbol("f3509"))) ladder(version);
  if (auto pass = reinterpret_cast<RecordPassFn>(plugin.symbol("PART__convert_all_rm_data")))
    pass(zjhost::find_part(part), version);
  if (auto repair = reinterpret_cast<LinkRepairFn>(plugin.symbol("RM_fixup_bad_iplinks")))
    repair(PART_ask_rm_part_of_part(part));
  UPDATE_do_update();
}

}  // namespace varnel_convert
