#include "loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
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

namespace {

// Halfwords of a pre-V10 header the reader is handed.
constexpr int kHeaderHalfwords = 270;

template <class Fn>
Fn* entry(const Plugin& plugin, const char* name) {
  auto* fn = reinterpret_cast<Fn*>(plugin.symbol(name));
  if (fn == nullptr) throw Orv::Error::Exception(-1, std::string("the plug-in has no ") + name);
  return fn;
}

// Reads the header (its length L, then at most 269 halfwords, skipping the rest) and
// steps over the two index tables, leaving the file at the entity stream.
void read_header(int fid, short* header) {
  int status = 0;
  const int one = 1;
  fm1320(&fid, &status);
  if (status == 0) fm1107(&fid, &one, header, &status);
  const int length = header[0];
  if (status == 0 && (length < 1 || (length >= 13 && length <= 268))) status = -150;
  if (status == 0) {
    const int n = std::min(length, kHeaderHalfwords - 1);
    fm1107(&fid, &n, header + 1, &status);
    const int rest = length - n;
    if (status == 0 && rest > 0) fm1307(&fid, &rest, &status);
  }
  for (int table = 0; table < 2 && status == 0; ++table) {
    short count = 0;
    fm1107(&fid, &one, &count, &status);
    const int n = count;
    if (status == 0 && n > 0) fm1307(&fid, &n, &status);
  }
  if (status != 0) throw Orv::Error::Exception(status, "not a readable pre-V10 part file header");
}

}  // namespace

tag_t read_binary_part(const Plugin& plugin, const std::string& path) {
  auto* open = entry<decltype(PART_open_zj_partfile)>(plugin, "PART_open_zj_partfile");
  auto* read = entry<decltype(PART__read_pre_v10_rm_data)>(plugin, "PART__read_pre_v10_rm_data");

  Orv::Part::PartFileStream* stream = PART_create_stream();
  // The open converts a file of a foreign machine representation to a local copy.
  const int opened = open(path.c_str(), PART_OPEN_MODE_READ, 0, false, stream);
  if (opened != 0) {
    PART_free_stream(stream);
    throw Orv::Error::Exception(opened, "cannot open the part file");
  }
  tag_t part = NULL_TAG;
  try {
    const int fid = PART_ask_file_id(stream);
    zjhost::block("pfcom")->set_int(zjhost::files::kPfcomFileId, fid);
    short header[kHeaderHalfwords] = {};
    read_header(fid, header);
    part = zjhost::create_part(path);
    revins = header[4];
    zjhost::set_part_version(part, header[4]);
    CONTEXT_set_work_part(part);
    Orv::Part::Reader reader(stream);
    read(&reader, header, part);
  } catch (...) {
    PART_abort_part_file(stream);
    throw;
  }
  PART_abort_part_file(stream);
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
