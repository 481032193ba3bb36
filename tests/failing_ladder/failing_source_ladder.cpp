// A conversion plug-in that is the library but for its version ladder: the first part
// it converts takes no ladder, the next (a merge's source) fails in it with a host
// error after writing to the system log. When the plug-in goes (at the latest when the
// process ends) it writes to the file VARNEL_LOADED_PARTS names what the session then
// holds: "parts <number loaded> work <the work part's place among them, from 1>".
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/system.h"

namespace {

int ladders_run = 0;

void write_loaded_parts() {
  const char* path = std::getenv("VARNEL_LOADED_PARTS");
  if (path == nullptr) return;
  const std::vector<tag_t> parts = zjhost::all_parts();
  std::size_t work = 0;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i] == zjhost::work_part()) work = i + 1;
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "parts %zu work %zu\n", parts.size(), work);
    std::fclose(f);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void f3509(int version) {
  if (ladders_run++ == 0) {
    std::atexit(&write_loaded_parts);
    return;
  }
  ERROR_lprintf("ladder of version %d started\n", version);
  throw Orv::Error::Exception(4243, "the source's ladder failed");
}
