#include "zjhost/part_loader.h"

#include <algorithm>
#include <string>

#include "system/named_hooks.h"
#include "zjhost/expressions.h"
#include "zjhost/files.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace zjhost::loader {
namespace {

// Reads the header (its length L, then at most 269 halfwords, skipping the rest)
// and steps over the two index tables, leaving the file at the entity stream.
int read_header(int fid, short* header) {
  int status = 0;
  const int one = 1;
  fm1320(&fid, &status);
  if (status == 0) fm1107(&fid, &one, header, &status);
  const int length = header[0];
  if (status == 0 && (length < 1 || (length >= 13 && length <= 268))) return kBadHeader;
  if (status == 0) {
    const int n = std::min(length, kPreV10HeaderHalfwords - 1);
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
  return status;
}

// Walks the sections from the position in header halfwords 8 and 9, handing the
// concept-model and expression sections to the plug-in's readers.
void read_sections(int fid, const short* header, tag_t part, ReadSection cm, ReadSection ess) {
  if (header[4] < 8 || (header[8] == -1 && header[9] == -1)) return;
  int status = 0;
  const int position[2] = {header[8], header[9]};
  fm1311(&fid, position, &status);
  Orv::PSLOAD_data data;
  data.part = part;
  const int one = 1;
  auto halfword = [&] {
    std::int16_t v = 0;
    if (status == 0) fm1107(&fid, &one, &v, &status);
    return static_cast<int>(v);
  };
  for (;;) {
    const int n = halfword();
    const int code = halfword();
    const int link1 = halfword();
    const int link2 = halfword();
    const int flag = halfword();
    const int extra = n - 4;
    if (status == 0 && extra > 0) fm1307(&fid, &extra, &status);
    if (status != 0 || n < 4)
      throw Orv::Error::Exception(kBadSection, "unreadable section header in the part file (status " +
                                                   std::to_string(status) + ")");
    if (code == 2 && flag == 0) {
      halfword();
    } else if (code == 2) {
      int lengths[2] = {0, 0};
      const int two = 2;
      fm1104(&fid, &two, lengths, &status);
      const long long chars = static_cast<long long>(lengths[0]) + lengths[1];
      if (status != 0 || lengths[0] < 0 || lengths[1] < 0 || chars > (1LL << 30))
        throw Orv::Error::Exception(kBadSection, "unreadable text section in the part file");
      const int skip = static_cast<int>((chars + 1) / 2);
      if (skip > 0) fm1307(&fid, &skip, &status);
    } else if (code == 3 || code == 4) {
      ReadSection reader = code == 3 ? cm : ess;
      if (reader == nullptr) return;
      reader(&data, fid, code == 3 ? CM_ask_cm_part(part) : ESS_ask_part_of_part(part));
    } else if (code == 5 && flag != 0) {
      return;
    }
    if (status != 0)
      throw Orv::Error::Exception(kBadSection, "part file cut off in a section (status " + std::to_string(status) + ")");
    if (link1 == 0 && link2 == 0) return;
  }
}

}  // namespace

void read_pre_v10_part(const std::string& path, tag_t part, OpenPartFile open, ReadPreV10 read, ReadSection cm,
                       ReadSection ess) {
  set_part_file(path);
  Orv::Part::PartFileStream* stream = PART_create_stream();
  int opened = 0;
  // The stream goes on every path with whatever file it still holds; a failure to
  // give it up does not hide the error that brought the loader here.
  auto give_up = [stream] {
    try {
      PART_abort_part_file(stream);
    } catch (...) {
    }
  };
  try {
    opened = open(path.c_str(), 0, 0, false, stream);
  } catch (...) {
    give_up();
    throw;
  }
  if (opened != 0) {
    give_up();
    // The end of the file met while the open reads the file's first blocks: the file is cut off.
    if (opened == FM_STATUS_EOF)
      throw Orv::Error::Exception(opened, "cannot open the part file " + path +
                                              ": it is truncated (the file ends before its first blocks)");
    throw Orv::Error::Exception(opened, "cannot open the part file " + path);
  }
  try {
    const int fid = PART_ask_file_id(stream);
    zjhost::block("pfcom")->set_int(zjhost::files::kPfcomFileId, fid);
    short header[kPreV10HeaderHalfwords] = {};
    const int status = read_header(fid, header);
    if (status != 0) throw Orv::Error::Exception(status, "not a readable pre-V10 part file header");
    // A revision no reader or conversion step knows is refused before the part is read.
    if (header[4] < 1 || header[4] > ZJ_ask_current_part_revision())
      throw Orv::Error::Exception(kBadRevision, "file revision " + std::to_string(header[4]) + " is outside 1.." +
                                                    std::to_string(ZJ_ask_current_part_revision()));
    revins = header[4];
    zjhost::set_part_version(part, header[4]);
    CONTEXT_set_work_part(part);
    zjhost::load_length_unit(part);
    Orv::Part::Reader reader(stream);
    read(&reader, header, part);
    if (cm != nullptr || ess != nullptr) read_sections(fid, header, part, cm, ess);
  } catch (...) {
    give_up();
    throw;
  }
  PART_abort_part_file(stream);
  part_read(part);
}

namespace {

detail::NamedHooks<PartReadHook>& part_read_hooks() {
  static auto* hooks = new detail::NamedHooks<PartReadHook>;  // registered at load
  return *hooks;
}

}  // namespace

void register_part_read_hook(const char* owner, PartReadHook hook) { part_read_hooks().add(owner, hook); }

namespace {
std::string& file_of_part_read() {
  static auto* file = new std::string;
  return *file;
}
[[maybe_unused]] const bool kPartFileReset =
    (zjhost::register_reset_hook("part file", [] { file_of_part_read().clear(); }), true);
}  // namespace

void set_part_file(const std::string& path) { file_of_part_read() = path; }
const std::string& part_file() { return file_of_part_read(); }

void part_read(tag_t part) {
  // The file is forgotten whether or not a hook raises.
  struct Forget {
    ~Forget() { file_of_part_read().clear(); }
  } forget;
  for (const auto& hook : part_read_hooks()) hook.second(part);
}

}  // namespace zjhost::loader
