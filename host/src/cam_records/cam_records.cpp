// CAM records of the host stand-in: old parameter blocks and numbered record routines.
#include "zjhost/cam_records.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// The old parameter blocks of the machining application, at the sizes their
// readers and writers address (zero-initialised; reset with every other block).
struct BlockSize {
  const char* name;
  // The offsets used on the blocks count bytes too: in the 148 bytes of "mdcmt" the int at 144 is
  // the last one.
  std::size_t bytes;
};
// Has to hold each block named in the image tables further down, since pe3000, pe4000 and
// entity_block look those up by name and use their sizes.
const BlockSize kCamBlocks[] = {
    {"cavitp", 436}, {"contup", 352}, {"drillp", 176}, {"edblkp", 4},   {"finisp", 172},
    {"garea", 408},  {"globap", 800}, {"globat", 340}, {"groovp", 380}, {"lathep", 688},
    {"mdcmt", 148},  {"mgeom", 524},  {"millgp", 1200}, {"millgt", 28}, {"plmp", 304},
    {"plmt", 112},   {"pockep", 360}, {"postgp", 1448}, {"postmp", 400}, {"postlp", 400},
    {"postp", 3848}, {"roughp", 176}, {"rought", 16},  {"rtdp", 168},   {"setup", 300},
    {"threap", 392}, {"zzsurp", 188},
};

// The initialiser runs during static initialisation, so the blocks are registered before main
// starts. The constant itself carries no information.
[[maybe_unused]] const bool kBlocksRegistered = [] {
  for (const auto& b : kCamBlocks)
zjhost::register_block(b.name, b.bytes);
  return true;
}();

// Records of this code link a holder to geometry: item 1 is the tag, item 2 the kind. gmib00 and
// et0103 write them, et0133 reads them.
int link_code() { return zjhost::rm::rtc(592); }
// Records of this code hold a tag, then two ints: the kind and a word. et1620 writes them and
// et1650 reads them.
int event_code() { return zjhost::rm::rtc(1508); }

// Can be NULL_TAG, which the callers check before they create anything.
tag_t work_rm_part() { return zjhost::rm_part_of(zjhost::work_part()); }

}  // namespace

// Makes a geometry entity of the given kind and, in mode 1, links it to the operation held in
// "edblkp". Without such an operation the entity is still made and the error is 0; without a work
// part the error stays 1.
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
  if (*mode == 1) {
    tag_t op = zjhost::block("edblkp")->get_tag(0);
    if (op != NULL_TAG) {
      int code = link_code(), partner = 0, one = 1, record = 0;
      // The link comes first because it yields the record number; the kind is then added to that
      // record as item 2.
      rm241(&op, &code, &partner, &one, &geometry, &record);
      int item = 2;
      rm432(&op, &code, &record, &item, &one, kind);
    }
  }
  *tag = geometry;
  *error = 0;
}

// The number of geometry links, which is the upper end of the index et0133 accepts. On an injected
// status that status is returned in place of a count.
int gmi138(const tag_t* entity) {
  if (auto st = zjhost::enter("gmi138", *entity)) return *st;
  int code = link_code();
  return rm503(entity, &code, nullptr);
}

// Reads link i, counted from 1. An index outside the links leaves kind 0, a null tag and error 1.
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
  if (*i < 1 || *i > count) return;
  rm424(holder, &code, i, tag);
  // A link that holds only its tag (the non-cutting-move link of a parameter set) is of
  // kind 0.
  int item = 2, one = 1;
  if (RM_ask_record_length(*holder, code, *i) >= item) rm422(holder, &code, i, &item, &one, kind);
  *error = 0;
}

void et0199(const tag_t* entity, const int* selector, const int* c, const int* count) {
  // This overload acts for selector 4 alone; the one with a name argument handles selector 16.
  if (*selector != 4) {
    zjhost::enter_j("et0199", *entity, *selector, *c, *count);
    return;
  }
  if (auto st = zjhost::enter("et0199", *entity, *selector, *c, *count)) return;
  int code = link_code();
  rm222(entity, &code, c, count);
}

// There is no error argument: a bad index shows only as a null tag with zero kind and word, so
// callers such as linked_list_entity test the tag.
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

// Adds a link on each call and never replaces one, so an entity can hold several of the same kind.
void et1620(const tag_t* entity, const tag_t* tag, const int* kind) {
  if (auto st = zjhost::enter("et1620", *entity, *tag, *kind)) return;
  int code = event_code(), partner = 0, one = 1, two = 2, record = 0;
  rm241(entity, &code, &partner, &one, tag, &record);
  // The second value is the word et1650 hands back; links made here carry 0.
  int item = 2, values[2] = {*kind, 0};
  rm432(entity, &code, &record, &item, &two, values);
}

// ---------------------------------------------------------------------------
// Parameter sets and parameter blocks
// ---------------------------------------------------------------------------
namespace {

// The blocks pe4000 saves to an entity and pe3000 loads from it. A name added here must also be
// registered above.
const char* const kParameterBlocks[] = {"millgp", "contup", "globap", "pockep", "cavitp", "groovp", "lathep",
                                         "plmp",   "zzsurp", "drillp", "finisp", "roughp", "threap", "rtdp"};

// The post blocks, of which post-command entities keep images (pe3000 and pe4000 leave them).
const char* const kPostBlocks[] = {"postgp", "postmp", "postlp", "postp"};

// The tool block, of which a tool keeps the image it was made from (GMI_create_tool) and
// which the tool's CUTTER takes over.
const char* const kToolBlocks[] = {"mdcmt"};

// Every block an entity may keep an image of, in the order the text form lists them.
template <typename F>
void for_each_image_block(F f) {
  // This order is also the order of the names entity_block_names returns.
  for (const char* b : kParameterBlocks) f(b);
  for (const char* b : kPostBlocks) f(b);
  for (const char* b : kToolBlocks) f(b);
}

bool is_image_block(const std::string& name) {
  bool found = false;
  for_each_image_block([&](const char* b) { found = found || name == b; });
  return found;
}

using Images = std::map<std::pair<tag_t, std::string>, zjhost::GlobalBlock>;
// Images by entity and block name. A function static exists from its first use, so calls made
// during static initialisation find it ready.
Images& images() {
  static Images m;
  return m;
}
[[maybe_unused]] const bool kImagesReset =
    (zjhost::register_reset_hook("cam_records.images", [] { images().clear(); }), true);

// Records of four ints on a parameter set: et0701 adds them and et0731 reads them.
int m0701c() {
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "M0701C";
    spec.kinds = "i4";
    return zjhost::rm::register_code(0x4D07010C, spec);
  }();
  return code;
}

}  // namespace

int zjhost::cam::m0701c_code() { return m0701c(); }

// Finds an entity's image of a block, or makes one on the first request; a block that has no
// images gives null. Because asking creates it, use has_entity_block for a plain test. The pointer
// holds until the images are reset, since a map does not move its elements.
zjhost::GlobalBlock* zjhost::cam::entity_block(tag_t entity, const std::string& name) {
  if (!is_image_block(name)) return nullptr;
  auto key = std::make_pair(entity, name);
  auto it = images().find(key);
  // The image gets the size of the registered block, which lets pe3000, pe4000 and pc3000 copy
  // whole blocks without comparing sizes.
  if (it == images().end()) it = images().emplace(key, GlobalBlock(name, zjhost::block(name)->size())).first;
  return &it->second;
}

bool zjhost::cam::has_entity_block(tag_t entity, const std::string& name) {
  return images().count(std::make_pair(entity, name)) != 0;
}

// Occurrences count from 1. The four ints are zero and the error is 1 unless the record exists and
// was read.
void et0731(const tag_t* pset, const int* occurrence, int ints[4], int* error) {
  for (int i = 0; i < 4; ++i) ints[i] = 0;
  *error = 1;
  if (auto st = zjhost::enter("et0731", *pset, *occurrence)) return;
  int code = m0701c();
  if (*occurrence < 1 || *occurrence > rm503(pset, &code, nullptr)) return;
  int item = 1, four = 4;
  rm422(pset, &code, occurrence, &item, &four, ints);
  *error = 0;
}

// Gives the entity's type and subtype. Unlike most readers here it starts from error 0 and sets 1
// only when the tag names no entity.
void et0931(const tag_t* tool, const int* first, const int* count, int ints[2], int* error) {
  ints[0] = ints[1] = 0;
  *error = 0;
  if (auto st = zjhost::enter("et0931", *tool, *first, *count)) {
    *error = *st;
    return;
  }
  int type = 0, subtype = 0;
  tag_t t = *tool;
  if (zjhost::rm::find_entity(t) == nullptr) {
    *error = 1;
    return;
  }
  rm515(&t, &type, &subtype);
  ints[0] = type;
  ints[1] = subtype;
}

// Adds a record each time; a second call on a fresh set makes occurrence 2 and leaves the first as
// it was.
void et0701(const tag_t* pset, const int ints[4]) {
  if (auto st = zjhost::enter("et0701", *pset, ints[0], ints[1], ints[2], ints[3])) return;
  int code = m0701c(), record = 0, item = 1, four = 4;
  rm206(pset, &code, &record);
  rm432(pset, &code, &record, &item, &four, ints);
}

// Loads the entity's images into the global parameter blocks, the reverse of pe4000. The whole
// contents of those blocks are replaced, so anything still needed from them has to be saved first.
void pe3000(const int* subtype, const int* mode, const tag_t* entity, const int* flag) {
  if (auto st = zjhost::enter("pe3000", *subtype, *mode, *entity, *flag)) return;
  for (const char* name : kParameterBlocks) {
    zjhost::GlobalBlock* global = zjhost::block(name);
    // Looks the image up directly instead of through entity_block, which would create one for an
    // entity that has none.
    auto it = images().find(std::make_pair(*entity, std::string(name)));
    if (it == images().end()) {
      // Without this, values of the entity loaded before would remain and pass for this one's.
      global->clear();
    } else {
      std::copy(it->second.data(), it->second.data() + global->size(), global->data());
    }
  }
}

void pe1000(const tag_t* entity, const int* flag, const int* subtype, const int* selector) {
  if (zjhost::enter("pe1000", *entity, *flag, *subtype, *selector)) return;
  const int two = 2;
  // The selector goes in as the mode. pe3000 makes its own enter call, so a status injected there
  // stops the load too.
  pe3000(subtype, selector, entity, &two);
}

// Copies the global parameter blocks into the entity's images, so that pe3000 on the same entity
// brings them back. Images from an earlier save are overwritten.
void pe4000(const int* subtype, const int* mode, const tag_t* entity, const int* flag) {
  if (auto st = zjhost::enter("pe4000", *subtype, *mode, *entity, *flag)) return;
  for (const char* name : kParameterBlocks) {
    zjhost::GlobalBlock* global = zjhost::block(name);
    zjhost::GlobalBlock* image = zjhost::cam::entity_block(*entity, name);
    std::copy(global->data(), global->data() + global->size(), image->data());
  }
}

// Mode 1 marks "globap" with the defaults asked for; mode 2 creates a parameter set and saves the
// current blocks to it. The tag may be null in mode 1, while mode 2 does nothing without one.
void pe0000(tag_t* tag, const int* mode, const int* kind, const int* selector) {
  if (tag != nullptr) *tag = NULL_TAG;
  if (auto st = zjhost::enter_j("pe0000", *mode, *kind, *selector)) return;
  if (*mode == 1) {
    // The mark packs both numbers into one real: kind 2 with selector 5 is stored as 2.05.
    zjhost::block("globap")->set_real(zjhost::cam::kDefaultsMarkByte, *kind + *selector / 100.0);
  } else if (*mode == 2 && tag != nullptr) {
    tag_t rm_part = work_rm_part();
    if (rm_part == NULL_TAG) return;
    *tag = zjhost::rm::create_entity(rm_part, 107, *kind);
    const int zero = 0;
    // The set gets its images at once, so a later change of the global blocks does not reach it.
    pe4000(kind, mode, tag, &zero);
  }
}

void um0031() { zjhost::enter_j("um0031"); }

void um0262(const int* kind) {
  if (auto st = zjhost::enter_j("um0262", *kind)) return;
  zjhost::GlobalBlock* m = zjhost::block("mdcmt");
  m->clear();
  // Written after the clear, which would wipe it otherwise. Kind 3 is stored as 103.
  m->set_int(144, 100 + *kind);
}

void tool_ftn_init_defaults(int kind, int value) {
  if (auto st = zjhost::enter_j("tool_ftn_init_defaults", kind, value)) return;
  zjhost::GlobalBlock* m = zjhost::block("mdcmt");
  // Fills 15 reals from byte 16 up to byte 135. For kind 2 the first is 2.0 and the last, at byte
  // 128, is 2.14, so each position can be recognised by its value. The block is not cleared, and
  // the int um0262 puts at 144 is kept.
  for (int k = 0; k < 15; ++k) m->set_real(16 + 8 * static_cast<std::size_t>(k), kind + k / 100.0);
  m->set_int(140, value);
}

// ---------------------------------------------------------------------------
// CAM geometry entities, groups and links
// ---------------------------------------------------------------------------
namespace {
// Kept in memory beside the entities, not in their records. The set drops repeated numbers and
// sorts the rest.
std::map<tag_t, std::set<int>>& conversion_attrs() {
  static std::map<tag_t, std::set<int>> m;
  return m;
}
[[maybe_unused]] const bool kAttrsReset =
    (zjhost::register_reset_hook("cam_records.attrs", [] { conversion_attrs().clear(); }), true);
}  // namespace

// Makes a geometry entity that nothing refers to yet; et0103 or et0121 can link it afterwards.
void et1800(const int* kind, tag_t* tag) {
  *tag = NULL_TAG;
  if (auto st = zjhost::enter("et1800", *kind)) return;
  tag_t rm_part = work_rm_part();
  if (rm_part != NULL_TAG) *tag = zjhost::rm::create_entity(rm_part, RM_TYPE_CAM_GEOMETRY, *kind);
}

// Adds an item to a group. This link passes a partner code, where the others in use here pass 0.
// et11b0 and et0122 read the members back through index 1512.
void et0121(const tag_t* group, const tag_t* item) {
  if (auto st = zjhost::enter("et0121", *group, *item)) return;
  int code = zjhost::rm::rtc(1512), partner = zjhost::rm::rtc(1513), one = 1, record = 0;
  rm241(group, &code, &partner, &one, item, &record);
}

void et1191(const tag_t* entity) { zjhost::enter_j("et1191", *entity); }

// Adds a geometry link in the layout et0133 reads: the tag as item 1, the kind as item 2.
void et0103(const tag_t* holder, const tag_t* geometry, const int* kind) {
  if (auto st = zjhost::enter("et0103", *holder, *geometry, *kind)) return;
  int code = link_code(), partner = 0, one = 1, record = 0, item = 2;
  rm241(holder, &code, &partner, &one, geometry, &record);
  rm432(holder, &code, &record, &item, &one, kind);
}

// Finds the first geometry of the wanted kind for the operation in "edblkp" and also puts it into
// "mgeom". When none is found the error stays 1 and "mgeom" keeps the geometry it had.
void gmi136(const int* kind, int* error, tag_t* tag) {
  *error = 1;
  *tag = NULL_TAG;
  if (auto st = zjhost::enter("gmi136", *kind)) return;
  tag_t op = zjhost::block("edblkp")->get_tag(0);
  if (op == NULL_TAG || !RM_is_rm_entity(op)) return;
  // The operation's own links first, then those of the entity it takes its data from.
  tag_t holders[2] = {op, um0815(&op) > 0 ? et014b(&op) : NULL_TAG};
  for (tag_t holder : holders) {
    // The second holder is null for an operation without a parameter set, or it can name an entity
    // that is no longer there.
    if (holder == NULL_TAG || !RM_is_rm_entity(holder)) continue;
    int n = gmi138(&holder);
    for (int i = 1; i <= n; ++i) {
      int k = 0, e = 0;
      tag_t t = NULL_TAG;
      et0133(&holder, &i, &k, &t, &e);
      if (e == 0 && k == *kind && t != NULL_TAG) {
        *tag = t;
        *error = 0;
        zjhost::block("mgeom")->set_tag(496, t);
        return;
      }
    }
  }
}

// Reads curve entry i, counted from 1. The array is zeroed first and the error stays 1 when the
// index is out of range.
void et1134(const tag_t* geometry, const int* i, double entry[kCurveEntryReals], int* error) {
  for (int k = 0; k < kCurveEntryReals; ++k) entry[k] = 0.0;
  *error = 1;
  if (auto st = zjhost::enter("et1134", *geometry, *i)) return;
  int code = zjhost::rm::rtc(1584);
  if (*i < 1 || *i > rm503(geometry, &code, nullptr)) return;
  int item = 1, n = kCurveEntryReals;
  rm423(geometry, &code, i, &item, &n, entry);
  *error = 0;
}

// Adds an entry after those already there; existing entries are not changed.
void et1104(const tag_t* geometry, const double entry[kCurveEntryReals]) {
  if (auto st = zjhost::enter("et1104", *geometry)) return;
  int code = zjhost::rm::rtc(1584), record = 0, item = 1, n = kCurveEntryReals;
  rm206(geometry, &code, &record);
  rm433(geometry, &code, &record, &item, &n, entry);
}

void CAM_add_attr(tag_t entity, int number) {
  if (auto st = zjhost::enter("CAM_add_attr", entity, number)) return;
  conversion_attrs()[entity].insert(number);
}

// Ascending and without repeats: adding 7, 3 and 7 gives 3, 7. An unknown entity gives an empty
// vector and is not entered into the map.
std::vector<int> zjhost::cam::conversion_attributes(tag_t entity) {
  auto it = conversion_attrs().find(entity);
  if (it == conversion_attrs().end()) return {};
  return {it->second.begin(), it->second.end()};
}

// ---------------------------------------------------------------------------
// The parameter set of an operation
// ---------------------------------------------------------------------------
int zjhost::cam::pset_link_code() {
  // One record holds one tag. um0815 counts these records, et014b reads the first, and et0118
  // writes one too.
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "parameter set of an operation";
    spec.kinds = "t1";
    return zjhost::rm::register_code(0x50534555, spec);
  }();
  return code;
}

void zjhost::cam::link_parameter_set(tag_t operation, tag_t pset) {
  int code = pset_link_code(), partner = 0, one = 1, record = 0;
  rm241(&operation, &code, &partner, &one, &pset, &record);
}

int um0815(const tag_t* operation) {
  if (auto st = zjhost::enter("um0815", *operation)) return *st;
  int code = zjhost::cam::pset_link_code();
  return rm503(operation, &code, nullptr);
}

// Looks at record 1 only, and gives NULL_TAG when there is no such link.
tag_t et014b(const tag_t* operation) {
  if (zjhost::enter("et014b", *operation)) return NULL_TAG;
  int code = zjhost::cam::pset_link_code(), one = 1;
  if (rm503(operation, &code, nullptr) < 1) return NULL_TAG;
  tag_t tag = NULL_TAG;
  rm407(operation, &code, &one, &one, &tag);
  return tag;
}

tag_t et0136(const tag_t* operation, const int* which) {
  if (zjhost::enter("et0136", *operation, *which)) return NULL_TAG;
  // A parameter set named by the entity's record of code index 596 comes first.
  int code = zjhost::rm::rtc(596), one = 1;
  if (RM_is_rm_entity(*operation) && rm503(operation, &code, nullptr) > 0) {
    tag_t pset = NULL_TAG;
    rm424(operation, &code, &one, &pset);
    // Returned as read: once such a record exists there is no fall back to et014b.
    return pset;
  }
  return et014b(operation);
}

// ---------------------------------------------------------------------------
// Boundary rings and the CAM error cell
// ---------------------------------------------------------------------------
int et11b0(const tag_t* boundary) {
  if (auto st = zjhost::enter("et11b0", *boundary)) return *st;
  int code = zjhost::rm::rtc(1512);
  return rm503(boundary, &code, nullptr);
}

tag_t et0122(const tag_t* boundary, const int* i) {
  if (zjhost::enter("et0122", *boundary, *i)) return NULL_TAG;
  int code = zjhost::rm::rtc(1512), one = 1;
  // Members count from 1. This test comes first so that the length is asked only for a record that
  // exists.
  if (*i < 1 || *i > rm503(boundary, &code, nullptr)) return NULL_TAG;
  // A member record that holds no link (such as the one et1103 adds) is no ring.
  if (RM_ask_record_length(*boundary, code, *i) < 1) return NULL_TAG;
  tag_t tag = NULL_TAG;
  rm407(boundary, &code, i, &one, &tag);
  return tag;
}

void et0120(tag_t* member) {
  *member = NULL_TAG;
  if (zjhost::enter("et0120")) return;
  tag_t rm_part = work_rm_part();
  // Subtype 0, and not yet in a group; et0121 adds it to one.
  if (rm_part != NULL_TAG) *member = zjhost::rm::create_entity(rm_part, RM_TYPE_CAM_GEOMETRY, 0);
}

namespace {
struct CamError {
  int code = 0;
  std::string message;
};
// A single cell: each set replaces the code and message of the one before, and the reset hook
// returns it to code 0 with an empty message.
CamError& cam_error() {
  static CamError e;
  return e;
}
[[maybe_unused]] const bool kCamErrorReset =
    (zjhost::register_reset_hook("cam_records.error", [] { cam_error() = CamError(); }), true);
}  // namespace

void CERR__set_error_code(int code, const char* message) {
  if (zjhost::enter("CERR__set_error_code", code, message != nullptr ? message : "")) return;
  cam_error().code = code;
  // A null message is stored as an empty one, since a std::string must not be assigned a null
  // pointer.
  cam_error().message = message != nullptr ? message : "";
}
void CERR_set_error_code(int code, const char* message) { CERR__set_error_code(code, message); }
int zjhost::cam::cam_error_code() { return cam_error().code; }
std::string zjhost::cam::cam_error_message() { return cam_error().message; }

// ---------------------------------------------------------------------------
// Operation headers, floor data and marks of the V10.6 conversion
// ---------------------------------------------------------------------------
namespace {
// Records of eight ints that hold an operation's header. add_operation_header and et0162 write
// them, et0132 reads them.
int m102sc() {
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "M102SC";
    spec.kinds = "i8";
    return zjhost::rm::register_code(0x4D10020C, spec);
  }();
  return code;
}
// Data kept beside the entities instead of in records. Both maps sit in one struct so that the
// reset replaces them together.
struct FloorMarks {
  // Filled by set_floor_data alone, with exactly nine values per entry; et0142 copies an entry
  // whole and relies on that.
  std::map<tag_t, std::vector<double>> floor;
  // One bit per mark set by umi178. No call here takes a single bit away; the reset clears them
  // all.
  std::map<tag_t, unsigned> status;
};
FloorMarks& floor_marks() {
  static FloorMarks m;
  return m;
}
[[maybe_unused]] const bool kFloorMarksReset =
    (zjhost::register_reset_hook("cam_records.floor", [] { floor_marks() = FloorMarks(); }), true);
}  // namespace

int zjhost::cam::m102sc_code() { return m102sc(); }

void zjhost::cam::add_operation_header(tag_t operation, int subtype) {
  int code = m102sc(), record = 0, item = 1, n = kOperationHeaderInts;
  // The subtype is the third int, and the ints after it are zero by aggregate initialisation.
  int ints[kOperationHeaderInts] = {0, 0, subtype};
  rm206(&operation, &code, &record);
  rm432(&operation, &code, &record, &item, &n, ints);
}

void et0132(const tag_t* operation, const int* occurrence, int ints[kOperationHeaderInts], int* error) {
  std::fill(ints, ints + kOperationHeaderInts, 0);
  *error = 1;
  if (auto st = zjhost::enter("et0132", *operation, *occurrence)) return;
  int code = m102sc();
  // Occurrences count from 1. For a bad one the caller gets zeros and error 1.
  if (!RM_is_rm_entity(*operation) || *occurrence < 1 || *occurrence > rm503(operation, &code, nullptr)) return;
  int item = 1, n = kOperationHeaderInts;
  rm422(operation, &code, occurrence, &item, &n, ints);
  *error = 0;
}

// Overwrites a header that exists, or adds one when the occurrence lies beyond the last.
void et0162(const tag_t* operation, const int* occurrence, const int ints[kOperationHeaderInts]) {
  if (zjhost::enter_j("et0162", *operation, *occurrence)) return;
  int code = m102sc(), record = *occurrence;
  if (!RM_is_rm_entity(*operation) || record < 1) return;
  // Here record takes the number rm206 gives. With two headers, occurrence 5 goes into one new
  // record and no empty ones are made to fill the gap.
  if (record > rm503(operation, &code, nullptr)) rm206(operation, &code, &record);
  int item = 1, n = kOperationHeaderInts;
  rm432(operation, &code, &record, &item, &n, ints);
}

Orv::OM::ClassId Orv::MACHINING_krnx_gssm_mainClassId =
    zjhost::register_host_class("MACHINING_krnx_gssm_main", "Orv::RM_entity");

void zjhost::cam::set_floor_data(tag_t operation, const double values[9]) {
  // Null removes the entry, after which et0142 reports error 1 for the operation again.
  if (values == nullptr) {
    floor_marks().floor.erase(operation);
    return;
  }
  floor_marks().floor[operation].assign(values, values + 9);
}

// Gives the nine values from set_floor_data. An operation without them leaves zeros and error 1,
// so zeros alone do not show whether data exists.
void et0142(const tag_t* operation, const int* which, double values[9], int* error) {
  std::fill(values, values + 9, 0.0);
  *error = 1;
  if (auto st = zjhost::enter("et0142", *operation, *which)) {
    *error = *st;
    return;
  }
  auto it = floor_marks().floor.find(*operation);
  if (it == floor_marks().floor.end()) return;
  std::copy(it->second.begin(), it->second.end(), values);
  *error = 0;
}

void umi178(const tag_t* entity, const int* n) {
  if (zjhost::enter("umi178", *entity, *n)) return;
  // A shift by a negative count or by the full width is undefined, so such numbers are ignored.
  // Mark 3 sets the value 8.
  if (*n < 0 || *n > 31) return;
  floor_marks().status[*entity] |= 1u << *n;
}

unsigned zjhost::cam::status_word(tag_t entity) {
  // Uses find, because the index operator would add an entry for each entity asked about.
  auto it = floor_marks().status.find(entity);
  return it == floor_marks().status.end() ? 0u : it->second;
}

std::vector<std::string> zjhost::cam::entity_block_names(tag_t entity) {
  std::vector<std::string> out;
  for_each_image_block([&](const char* name) {
    if (images().count(std::make_pair(entity, std::string(name))) != 0) out.push_back(name);
  });
  return out;
}

// Reads the back links et0118 puts on a data entity, giving the operation at a position counted
// from 1. A record with a null tag counts as a failure, with status 1.
void et0148(const tag_t* entity, const int* position, tag_t* result, int* status) {
  *result = NULL_TAG;
  *status = 1;
  if (auto st = zjhost::enter("et0148", entity, position)) {
    *status = *st;
    return;
  }
  int code = zjhost::rm::rtc(1360), count = 0;
  rm503(entity, &code, &count);
  if (*position < 1 || *position > count) return;
  tag_t t = NULL_TAG;
  rm424(entity, &code, position, &t);
  if (t == NULL_TAG) return;
  *result = t;
  *status = 0;
}

// ---------------------------------------------------------------------------
// Old operations and their data entities (read by the V16 conversion)
// ---------------------------------------------------------------------------
namespace {
// Host codes of an operation's tool link (0), template link (1), template name (2) and
// update record (3).
int operation_code(int which) {
  // All four codes are registered together on the first call, with consecutive numbers. The index
  // is not checked, so callers must pass 0 to 3.
  static const std::array<int, 4> codes = [] {
    const char* names[4] = {"tool link of an operation", "template link of an operation",
                            "template name of an operation", "update record of an operation"};
    const char* kinds[4] = {"t1", "t1", "c1", "i3"};
    std::array<int, 4> out{};
    for (int i = 0; i < 4; ++i) {
      zjhost::rm::CodeSpec spec;
      spec.name = names[i];
      spec.kinds = kinds[i];
      out[static_cast<std::size_t>(i)] = zjhost::rm::register_code(0x4F505231 + i, spec);
    }
    return out;
  }();
  return codes[static_cast<std::size_t>(which)];
}
}  // namespace

// Ties an operation to its data entity in both directions. The operation gets two links to the
// data, and the one under pset_link_code makes et014b return the data entity; the data gets a link
// back for et0148.
void et0118(const tag_t* data, const tag_t* operation) {
  if (zjhost::enter("et0118", *data, *operation)) return;
  int link = zjhost::rm::rtc(1361), holder = zjhost::cam::pset_link_code();
  // Either link is enough to refuse, so an operation that went through link_parameter_set is
  // refused too. The test stands before the first write, so nothing is left half linked.
  if (rm503(operation, &link, nullptr) > 0 || rm503(operation, &holder, nullptr) > 0) {
    ERROR_internal("zjhost/cam_records", __LINE__, "Attempt to link opr and opr_data twice");
    return;
  }
  int partner = 0, one = 1, record = 0;
  rm241(operation, &link, &partner, &one, data, &record);
  rm241(operation, &holder, &partner, &one, data, &record);
  int list = zjhost::rm::rtc(1360);
  rm241(data, &list, &partner, &one, operation, &record);
}

void et0145(const tag_t* entity, const int* selector, tag_t* tag, int* error) {
  *tag = NULL_TAG;
  *error = 1;
  if (auto st = zjhost::enter("et0145", *entity, *selector)) {
    *error = *st;
    return;
  }
  // Selector 1 asks for the tool and 2 for the template, the same numbers set_operation_link
  // takes.
  if ((*selector != 1 && *selector != 2) || !RM_is_rm_entity(*entity)) return;
  int code = operation_code(*selector - 1), one = 1;
  if (rm503(entity, &code, nullptr) < 1) return;
  rm424(entity, &code, &one, tag);
  *error = *tag == NULL_TAG ? 1 : 0;
}

void et0199(const tag_t* entity, const int* selector, const int* c, const int* count, char name[16]) {
  // The name is padded with blanks and has no terminator: "ABC" comes back followed by 13 blanks.
  // A failed call gives 16 blanks.
  std::fill(name, name + 16, ' ');
  if (zjhost::enter("et0199", *entity, *selector, *c, *count)) return;
  if (*selector != 16 || !RM_is_rm_entity(*entity)) return;
  int code = operation_code(2), one = 1, capacity = 16, length = 0;
  if (rm503(entity, &code, nullptr) < 1) return;
  char buffer[16];
  rm405(entity, &code, &one, &capacity, buffer, &length);
  // Only the bytes that were read are copied, since the rest of the buffer is not initialised. The
  // clamp keeps the copy inside both arrays.
  std::copy(buffer, buffer + std::clamp(length, 0, 16), name);
}

void et1158(const tag_t* entity, const int* which, int values[3], int* error) {
  std::fill(values, values + 3, 0);
  *error = 1;
  if (auto st = zjhost::enter("et1158", *entity, *which)) {
    *error = *st;
    return;
  }
  int code = operation_code(3), one = 1, three = 3;
  // Without an update record this fails even when umi178 has set marks. With a stored first int of
  // 1 and mark 3 set, the result is 9.
  if (!RM_is_rm_entity(*entity) || rm503(entity, &code, nullptr) < 1) return;
  rm422(entity, &code, &one, &one, &three, values);
  // The first int is the entity's status word: the marks umi178 set are part of it.
  values[0] = static_cast<int>(static_cast<unsigned>(values[0]) | zjhost::cam::status_word(*entity));
  *error = 0;
}

void gmi191(const tag_t* entity) {
  if (zjhost::enter_j("gmi191", *entity)) return;
  // An answer of 0 keeps the entity.
  if (es0022(entity) == 0) return;
  zjhost::rm::delete_entity(*entity);
}

void zjhost::cam::set_operation_link(tag_t operation, int selector, tag_t target) {
  int code = operation_code(selector == 1 ? 0 : 1), partner = 0, one = 1, record = 0;
  // et0145 reads record 1 only, so an older link must not stay in front of the new one. The same
  // order is used in the two setters below.
  rm221(&operation, &code);
  rm241(&operation, &code, &partner, &one, &target, &record);
}

void zjhost::cam::set_template_name(tag_t operation, const std::string& name) {
  // Cut to the 16 characters et0199 can return.
  int code = operation_code(2), length = static_cast<int>(std::min<std::size_t>(name.size(), 16));
  rm221(&operation, &code);
  rm205(&operation, &code, &length, name.data());
}

void zjhost::cam::set_update_record(tag_t operation, const int values[3]) {
  int code = operation_code(3), record = 0, one = 1, three = 3;
  rm221(&operation, &code);
  rm206(&operation, &code, &record);
  rm432(&operation, &code, &record, &one, &three, values);
}

// ---------------------------------------------------------------------------
// Tool data of tools
// ---------------------------------------------------------------------------
namespace {
// Up to kToolDataSize values of each sort; et0932 pads shorter vectors with zeros and cuts longer
// ones.
struct ToolData {
  std::vector<double> a, b;
  std::vector<int> ints;
};
std::map<tag_t, ToolData>& tool_data() {
  static std::map<tag_t, ToolData> m;
  return m;
}
[[maybe_unused]] const bool kToolDataReset =
    (zjhost::register_reset_hook("cam_records.tool_data", [] { tool_data().clear(); }), true);
template <class T>
void copy_padded(const std::vector<T>& from, T* to) {
  // Writes exactly kToolDataSize elements whatever the source holds, so the target must have that
  // room. An empty source therefore clears it, as et0932 does at its start.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kToolDataSize); ++i) to[i] = i < from.size() ? from[i] : T{};
}
}  // namespace

void et0932(const tag_t* tool, const int* first, const int* count, double a[kToolDataSize], double b[kToolDataSize],
            int ints[kToolDataSize], int* error) {
  copy_padded<double>({}, a);
  copy_padded<double>({}, b);
  copy_padded<int>({}, ints);
  *error = 1;
  if (auto st = zjhost::enter("et0932", *tool, *first, *count)) {
    *error = *st;
    return;
  }
  auto it = tool_data().find(*tool);
  // Data stays in the map independently of the entity, so the tag must also still name one.
  if (it == tool_data().end() || !RM_is_rm_entity(*tool)) return;
  copy_padded(it->second.a, a);
  copy_padded(it->second.b, b);
  copy_padded(it->second.ints, ints);
  *error = 0;
}

void zjhost::cam::set_tool_data(tag_t tool, const std::vector<double>& a, const std::vector<double>& b,
                                const std::vector<int>& ints) {
  // Replaces all three vectors; nothing from an earlier call is merged in.
  tool_data()[tool] = {a, b, ints};
}

void gmi190(const int* a, const int* b, const int* c) {
  if (zjhost::enter_j("gmi190", *a, *b, *c)) return;
  zjhost::GlobalBlock& edblkp = *zjhost::block("edblkp");
  // The queued answer decides the outcome: -1 deletes the operation in "edblkp" and empties the
  // cell, a positive number becomes the current operation, and anything else, including the
  // default 0, changes nothing.
  const long long answer = zjhost::answers().pop_int("gmi190", 0);
  if (answer == -1) {
    const tag_t op = edblkp.get_tag(0);
    if (RM_is_rm_entity(op)) zjhost::rm::delete_entity(op);
    // The cell is emptied even if the tag named no entity, so later calls such as gmi136 do not
    // start from a stale tag.
    edblkp.set_tag(0, NULL_TAG);
  } else if (answer > 0) {
    edblkp.set_tag(0, static_cast<tag_t>(answer));
  }
}

// Works like et0148 for the links of index 1586: positions count from 1, and a null tag gives
// status 1.
void et1750(const tag_t* entity, const int* position, tag_t* result, int* status) {
  *result = NULL_TAG;
  *status = 1;
  if (auto st = zjhost::enter("et1750", *entity, *position)) {
    *status = *st;
    return;
  }
  int code = zjhost::rm::rtc(1586), count = 0;
  if (!RM_is_rm_entity(*entity)) return;
  rm503(entity, &code, &count);
  if (*position < 1 || *position > count) return;
  tag_t t = NULL_TAG;
  rm424(entity, &code, position, &t);
  if (t == NULL_TAG) return;
  *result = t;
  *status = 0;
}

// ---------------------------------------------------------------------------
// Post blocks of old post-command entities
// ---------------------------------------------------------------------------
void pc0001(const int* kind) {
  if (zjhost::enter("pc0001", *kind)) return;
  zjhost::block("postgp")->clear();
  // Of these two, only the block the kind selects is cleared; the other keeps its contents.
  zjhost::block(*kind > 0 ? "postmp" : "postlp")->clear();
  zjhost::block("postp")->clear();
}

// Loads a post-command entity's images into the post blocks. The subtype picks "postmp" or
// "postlp" by the same rule as pc0001, and the one not picked is left as it is.
void pc3000(const tag_t* entity) {
  if (zjhost::enter("pc3000", *entity)) return;
  const char* names[3] = {"postgp", RM_ask_entity_subtype(*entity) > 0 ? "postmp" : "postlp", "postp"};
  for (const char* name : names) {
    zjhost::GlobalBlock* global = zjhost::block(name);
    auto it = images().find(std::make_pair(*entity, std::string(name)));
    if (it == images().end()) {
      // As in pe3000, a missing image clears the block so that no earlier entity's values remain.
      global->clear();
    } else {
      std::copy(it->second.data(), it->second.data() + global->size(), global->data());
    }
  }
}

int CP_ask_clsf_decimal_place() {
  if (auto st = zjhost::enter("CP_ask_clsf_decimal_place")) return *st;
  // Four places unless another answer is queued.
  return static_cast<int>(zjhost::answers().pop_int("CP_ask_clsf_decimal_place", 4));
}

namespace {

// Old parameter-set records seen as word images (see cam_records.h).
constexpr int kOldWordCodes[] = {30158784, 18364000, 7221248,  3944480,  13119552, 30818432, 6566208,
                                 6566240,  19674848, 29505088, 21640704, 4078656,  4078688};
// Marks these codes during static initialisation, before main can read a record of them.
[[maybe_unused]] const bool kOldWordCodesMarked = [] {
  for (int code : kOldWordCodes) {
    zjhost::rm::CodeSpec spec;
    spec.words = true;
    zjhost::rm::register_code(code, spec);
  }
  return true;
}();

// One new-layout record: its ints and reals from the items given (a text first when
// `length` is given).
void write_new_record(const tag_t* entity, int code, const int* length, const char* text, int int_item, int int_count,
                      const int* ints, int real_item, int real_count, const double* reals) {
  int record = 0;
  rm206(entity, &code, &record);
  // The text takes item 1, so with a text the int and real items given must start at 2 or later.
  if (length != nullptr) {
    const int item = 1;
    rm435(entity, &code, &record, &item, length, text);
  }
  rm432(entity, &code, &record, &int_item, &int_count, ints);
  rm433(entity, &code, &record, &real_item, &real_count, reals);
}

}  // namespace

// Gives a record's length in words: a real counts 2, a text one word per two characters rounded
// up, anything else 1. An int, a real and five characters make 1 + 2 + 3 = 6.
int CAM_ask_record_words(const tag_t* entity, const int* code, const int* record) {
  const auto& records = zjhost::rm::records(*entity, *code);
  // 0 means there is no such record; a record that exists but holds nothing counts as 1, so the
  // two can be told apart.
  if (*record < 1 || static_cast<std::size_t>(*record) > records.size()) return 0;
  const zjhost::rm::Record& r = records[static_cast<std::size_t>(*record - 1)];
  if (r.elements.empty()) return 1;
  int words = 0;
  for (const zjhost::rm::Element& el : r.elements) {
    switch (el.kind()) {
      case zjhost::rm::Kind::Real:
        words += 2;
        break;
      case zjhost::rm::Kind::Chars:
        words += static_cast<int>((el.as_chars().size() + 1) / 2);
        break;
      default:
        words += 1;
        break;
    }
  }
  return words;
}

void et0702(const tag_t* pset, const int* field, const char text[100], const int ints[70], const double reals[56]) {
  if (auto st = zjhost::enter("et0702", *pset, *field)) return;
  const int length = 100;
  // The items follow without a gap: text 1, ints 2 to 71, reals 72 to 127.
  write_new_record(pset, 19677190, &length, text, 2, 70, ints, 72, 56, reals);
}
void et0704(const tag_t* pset, const int ints[45], const double reals[75]) {
  if (auto st = zjhost::enter("et0704", *pset)) return;
  // Here the reals come first, in items 1 to 75, and the ints take 301 to 345; the items between
  // are not written.
  write_new_record(pset, 22630306, nullptr, nullptr, 301, 45, ints, 1, 75, reals);
}
void et1007(const tag_t* entity, const int ints[15], const double reals[15]) {
  if (auto st = zjhost::enter("et1007", *entity)) return;
  // Ints in items 1 to 15 and reals in 16 to 30. et1008 writes the same layout under its own code,
  // so a change of layout concerns both.
  write_new_record(entity, 4931618, nullptr, nullptr, 1, 15, ints, 16, 15, reals);
}
void et1008(const tag_t* entity, const int ints[15], const double reals[15]) {
  if (auto st = zjhost::enter("et1008", *entity)) return;
  write_new_record(entity, 4931650, nullptr, nullptr, 1, 15, ints, 16, 15, reals);
}
