// The path varnel-convert runs, on the plug-in's objects linked into the test: read
// an old part (binary part file or text form), convert it on load, write its text form.
#pragma once
#include <string>

#include "varnel-convert/loader.h"
#include "varnel/conversion_root.h"
#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/text_form.h"

namespace varnel_test {

inline varnel_convert::EntryPoints linked_plugin() {
  varnel_convert::EntryPoints e;
  e.open = &PART_open_zj_partfile;
  e.read = &PART__read_pre_v10_rm_data;
  e.init = &LIBVARNEL_init_zjufun;
  e.ladder = &f3509;
  e.record_pass = &PART__convert_all_rm_data;
  e.link_repair = &RM_fixup_bad_iplinks;
  return e;
}

// Converts the part in `path` (whose contents are `contents`) and returns its text
// form; host errors pass out.
inline std::string convert_part(const std::string& path, const std::string& contents) {
  const varnel_convert::EntryPoints plugin = linked_plugin();
  const std::size_t first = contents.find_first_not_of(" \t\r\n");
  const bool json = first != std::string::npos && contents[first] == '{';
  tag_t part = json ? zjhost::text_form::read(contents) : varnel_convert::read_binary_part(plugin, path);
  varnel_convert::convert_on_load(plugin, part);
  return zjhost::text_form::write(part);
}

}  // namespace varnel_test
