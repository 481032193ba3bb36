// Operations that use flagged CAM geometry: every geometry entity whose status word is 1
// marks the operations that use it, through their geometry links, through the entities
// linked to them (gouge-check and similar operations) or, for surface contouring, through
// the first entity of their drive pattern.
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSource = "varnel/no/ind/cam_geometry_links";

constexpr int kTypeOperation = 100;
constexpr int kTypeGeometry = 111;

constexpr int kFlaggedGeometry = 1;  // status word of geometry whose users are marked
constexpr int kMarkBit = 2;          // umi178 bit: status value 4
constexpr unsigned kMarkedValue = 1u << kMarkBit;

constexpr int kLinkedEntityCode = 1342333731;
constexpr int kGeometryLinkCode = 1073882371;
constexpr int kDrivePatternIndex = 1668;
constexpr int kFirstLinkIndex = 592;

constexpr std::size_t kSubtypeWord = 520;       // globap
constexpr std::size_t kLinkedEntityWord = 200;  // setup
constexpr std::size_t kSetupSubtypeWord = 212;  // setup

constexpr int kReadOperation = 2;
constexpr int kReadGeometryLink = 3;

int occurrences(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// The entity's status word; nothing when the host has none for it.
bool status_word(tag_t entity, unsigned* word) {
  int values[3] = {0, 0, 0}, error = 0;
  const int one = 1;
  et1158(&entity, &one, values, &error);
  if (error != 0) return false;
  *word = static_cast<unsigned>(values[0]);
  return true;
}

void mark(tag_t entity) {
  const int bit = kMarkBit;
  umi178(&entity, &bit);
}

bool subtype_uses_linked_entities(int subtype) { return subtype == 220 || subtype == 460 || subtype == 461; }
bool is_surface_contour(int subtype) { return subtype == 210 || subtype == 211; }

// Item 1 of the entity's first record at the table index; 0 when it has none.
tag_t first_link(tag_t entity, int index) {
  const int code = zjhost::rm::rtc(index), one = 1;
  tag_t tag = NULL_TAG;
  rm407(&entity, &code, &one, &one, &tag);
  return tag;
}

// Whether the first linked entity of the operation's drive pattern is the geometry.
void cam_drive_pattern_uses_geometry(tag_t operation, tag_t geometry, int* result) {
  *result = 0;
  const int one = 1;
  const tag_t pset = et0136(&operation, &one);
  if (pset == NULL_TAG || !RM_is_rm_entity(pset)) return;
  if (occurrences(pset, zjhost::rm::rtc(kDrivePatternIndex)) != 1) return;
  const tag_t drive = first_link(pset, kDrivePatternIndex);
  if (drive == NULL_TAG || !RM_is_rm_entity(drive)) return;
  if (occurrences(drive, zjhost::rm::rtc(kFirstLinkIndex)) < 1) return;
  *result = first_link(drive, kFirstLinkIndex) == geometry ? 1 : 0;
}

// Whether an entity linked to the operation links the geometry: the operation, that
// entity and the geometry are then marked.
void mark_through_linked_entities(tag_t operation, tag_t geometry) {
  const int count = occurrences(operation, kLinkedEntityCode);
  for (int i = 1; i <= count; ++i) {
    tag_t linked = NULL_TAG;
    int status = 0;
    et1750(&operation, &i, &linked, &status);
    if (status != 0 || !RM_is_rm_entity(linked)) continue;
    const int inner = occurrences(linked, kLinkedEntityCode);
    for (int j = 1; j <= inner; ++j) {
      tag_t member = NULL_TAG;
      et1750(&linked, &j, &member, &status);
      if (status != 0 || member != geometry) continue;
      mark(operation);
      mark(linked);
      mark(geometry);
      return;
    }
  }
}

// Whether one of the operation's geometry links names the geometry.
bool geometry_link_names(tag_t operation, tag_t geometry, const zjhost::GlobalBlock& setup) {
  const int count = occurrences(operation, kGeometryLinkCode);
  const int which = kReadGeometryLink;
  for (int i = 1; i <= count; ++i) {
    int error = 0;
    gmi135(&which, &i, &error);
    if (error != 0) return false;
    if (setup.get_tag(kLinkedEntityWord) == geometry) return true;
  }
  return false;
}

// Marks the operation when it uses the geometry; `edblkp` and the subtype word of
// `globap` are as they were afterwards, whatever happens.
void cam_mark_oper_using_geometry(tag_t operation, tag_t geometry) {
  zjhost::GlobalBlock& edblkp = *zjhost::block("edblkp");
  zjhost::GlobalBlock& globap = *zjhost::block("globap");
  const zjhost::GlobalBlock& setup = *zjhost::block("setup");
  varnel::ModeGuard restore([&edblkp, &globap, current = edblkp.get_tag(0), subtype = globap.get_int(kSubtypeWord)] {
    edblkp.set_tag(0, current);
    globap.set_int(kSubtypeWord, subtype);
  });

  unsigned word = 0;
  if (status_word(operation, &word) && (word & kMarkedValue) != 0) return;

  edblkp.set_tag(0, operation);
  const int which = kReadOperation, one = 1;
  int error = 0;
  gmi135(&which, &one, &error);
  if (error != 0) return;
  const int subtype = setup.get_int(kSetupSubtypeWord);
  globap.set_int(kSubtypeWord, subtype);

  if (subtype_uses_linked_entities(subtype)) {
    mark_through_linked_entities(operation, geometry);
    return;
  }
  bool used = geometry_link_names(operation, geometry, setup);
  if (!used && is_surface_contour(subtype)) {
    int result = 0;
    cam_drive_pattern_uses_geometry(operation, geometry, &result);
    used = result == 1;
  }
  if (used) mark(operation);
}

}  // namespace

void cam_convert_geometry_links() {
  varnel::StorageMark storage;
  try {
    const int geometry_type = kTypeGeometry, operation_type = kTypeOperation;
    tag_t geometry = NULL_TAG;
    while (es0064(&geometry_type, &geometry) != NULL_TAG) {
      unsigned word = 0;
      if (!status_word(geometry, &word) || word != kFlaggedGeometry) continue;
      tag_t operation = NULL_TAG;
      while (es0064(&operation_type, &operation) != NULL_TAG) cam_mark_oper_using_geometry(operation, geometry);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}
