// CAM records of the host stand-in: old parameter blocks and numbered record routines.
#include "zjhost/cam_records.h"

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// The old parameter blocks of the machining application, at the sizes their
// readers and writers address (zero-initialised; reset with every other block).
struct BlockSize {
  const char* name;
  std::size_t bytes;
};
// The sizes must cover each offset used on a block. gmib00 reads a tag at offset 0 of edblkp,
// which fills its 4 bytes.
const BlockSize kCamBlocks[] = {
    {"cavitp", 436}, {"contup", 352}, {"drillp", 176}, {"edblkp", 4},   {"finisp", 172},
    {"garea", 408},  {"globap", 648}, {"globat", 340}, {"groovp", 380}, {"lathep", 688},
    {"mdcmt", 148},  {"mgeom", 524},  {"millgp", 1200}, {"millgt", 28}, {"plmp", 304},
    {"plmt", 112},   {"pockep", 360}, {"postgp", 1448}, {"postmp", 400}, {"postlp", 400},
    {"postp", 3848}, {"roughp", 176}, {"rought", 16},  {"rtdp", 168},   {"setup", 300},
    {"threap", 392}, {"zzsurp", 188},
};

// The constant exists so that the registration runs during static initialisation.
[[maybe_unused]] const bool kBlocksRegistered = [] {
  for (const auto& b : kCamBlocks)
zjhost::register_block(b.name, b.bytes);
  return true;
}();

// Geometry links and events are kept under two separate codes, so each has its own record
// numbering on an entity.
int link_code() { return zjhost::rm::rtc(592); }
int event_code() { return zjhost::rm::rtc(1508); }

tag_t work_rm_part() { return zjhost::rm_part_of(zjhost::work_part()); }

}  // namespace

// The error stays 1 until the geometry exists; without a work part it is returned that way.
void gmib00(const int* kind, const int* mode, tag_t* tag, int* error) {
  *tag = NULL_TAG;
  *error = 1;
  if (auto st = zjhost::enter("gmib00", *kind, *mode)) {
    *error = *st;
    return;
  }
  tag_t rm_part = work_rm_part();
  if (rm_part == NULL_TAG) return;
  tag_t geometry = zjhost::rm::create_entity(rm_part, RM_TYPE_CAM_GEOMETRY, *kind);
  // Mode 1 also links the geometry to the operation in edblkp. If that tag is null, the geometry
  // is still returned with error 0.
  if (*mode == 1) {
    tag_t op = zjhost::block("edblkp")->get_tag(0);
    if (op != NULL_TAG) {
      int code = link_code(), partner = 0, one = 1, record = 0;
      rm241(&op, &code, &partner, &one, &geometry, &record);
      int item = 2;
      // Stores the kind as item 2 of the new record, where et0133 reads it.
      rm432(&op, &code, &record, &item, &one, kind);
    }
  }
  *tag = geometry;
  *error = 0;
}

int gmi138(const tag_t* entity) {
  if (auto st = zjhost::enter("gmi138", *entity)) return *st;
  int code = link_code();
  return rm503(entity, &code, nullptr);
}

void et0133(const tag_t* holder, const int* i, int* kind, tag_t* tag, int* error) {
  *kind = 0;
  *tag = NULL_TAG;
  *error = 1;
  if (auto st = zjhost::enter("et0133", *holder, *i)) {
    *error = *st;
    return;
  }
  int code = link_code();
  int count = rm503(holder, &code, nullptr);
  // Records count from 1. With two links, an index of 0 or 3 leaves the error at 1 and the tag
  // null.
  if (*i < 1 || *i > count) return;
  rm424(holder, &code, i, tag);
  int item = 2, one = 1;
  rm422(holder, &code, i, &item, &one, kind);
  *error = 0;
}

void et0199(const tag_t* entity, const int* selector, const int* c, const int* count) {
  // Only selector 4 reaches the link records; other selectors are just reported.
  if (*selector != 4) {
    zjhost::enter_j("et0199", *entity, *selector, *c, *count);
    return;
  }
  if (auto st = zjhost::enter("et0199", *entity, *selector, *c, *count)) return;
  int code = link_code();
  rm222(entity, &code, c, count);
}

// There is no error output, so a null tag is the sign of an index out of range.
void et1650(const tag_t* entity, const int* i, tag_t* tag, int* kind, int* word) {
  *tag = NULL_TAG;
  *kind = 0;
  *word = 0;
  if (auto st = zjhost::enter("et1650", *entity, *i)) return;
  int code = event_code();
  int count = rm503(entity, &code, nullptr);
  if (*i < 1 || *i > count) return;
  rm424(entity, &code, i, tag);
  int item = 2, two = 2, values[2] = {0, 0};
  rm422(entity, &code, i, &item, &two, values);
  *kind = values[0];
  *word = values[1];
}

// Adds an event record in the layout et1650 reads: the kind, then a word set to 0.
void et1620(const tag_t* entity, const tag_t* tag, const int* kind) {
  if (auto st = zjhost::enter("et1620", *entity, *tag, *kind)) return;
  int code = event_code(), partner = 0, one = 1, two = 2, record = 0;
  rm241(entity, &code, &partner, &one, tag, &record);
  int item = 2, values[2] = {*kind, 0};
  rm432(entity, &code, &record, &item, &two, values);
}
