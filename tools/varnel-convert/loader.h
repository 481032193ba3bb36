// The part loader's view of the conversion plug-in: the library loaded with
// dlopen and the load-time conversion run in the loader's fixed order.
#pragma once
#include <string>

#include "zjhost/types.h"

namespace varnel_convert {

class Plugin {
 public:
  Plugin() = default;
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Loads the library; false with a message when it cannot be loaded.
  bool load(const std::string& path, std::string* error);
  // The address of an exported entry point, null when the library has none.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// Reads a part file of the old binary formats (a pre-V10 16-bit part file, also
// one written in a foreign machine representation) into a new work part through
// the plug-in's part-file open and pre-V10 reader. The part's version and revins
// are the file revision of header halfword 4. Host errors pass out.
tag_t read_binary_part(const Plugin& plugin, const std::string& path);

// Runs the load-time conversion of the plug-in on a part just read, in the
// loader's order, as far as the plug-in provides it; then applies the update log.
// Host errors pass out as Orv::Error::Exception.
void convert_on_load(const Plugin& plugin, tag_t part);

}  // namespace varnel_convert
