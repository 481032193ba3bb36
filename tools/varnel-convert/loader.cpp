#include "loader.h"

#include <dlfcn.h>

#include "zjhost/part.h"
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

void convert_on_load(const Plugin& plugin, tag_t part) {
  using InitFn = void (*)();
  using LadderFn = void (*)(int);
  if (auto init = reinterpret_cast<InitFn>(plugin.symbol("LIBVARNEL_init_zjufun"))) init();
  int version = zjhost::part_version(part);
  // The version ladder brings the part up release by release.
  if (auto ladder = reinterpret_cast<LadderFn>(plugin.symbol("f3509"))) ladder(version);
  UPDATE_do_update();
}

}  // namespace varnel_convert
