// Drive geometry of old operations: parameter-set block images read into and written
// from the global blocks, the items of CAM geometry entities through `mgeom`, and the
// face evaluators the drive-geometry steps use.
#include <algorithm>
#include <cstring>
#include <map>

#include "cam_internal.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// The block whose int part and real part the caller passes.
const char* block_of(const void* ints, const void* reals, const char* const* names, std::size_t int_offset) {
  // The block is recognised by address, not by content: the caller has to pass pointers into the
  // global block itself, and a copy with equal values matches nothing.
  for (const char* const* n = names; *n != nullptr; ++n) {
    zjhost::GlobalBlock* b = zjhost::block(*n);
    if (b != nullptr && ints == b->data() + int_offset && reals == b->data()) return *n;
  }
  return nullptr;
}

// The null entry ends the search in block_of. Blocks in one list share the offset of their int
// part, as only one offset is passed for the whole list.
const char* const kContourBlocks[] = {"contup", "plmp", nullptr};
const char* const kZzsurfBlocks[] = {"zzsurp", nullptr};

// Shared body of et0741 and et0742. The two pointers only select the block; the data arrive in the
// global block they point into, so the caller sees the new values through them.
void read_image(const char* fn, const char* const* names, std::size_t int_offset, const tag_t* pset, int* ints,
                double* reals, int* error) {
  *error = 1;
  if (auto st = zjhost::enter(fn, *pset)) {
    *error = *st;
    return;
  }
  const char* name = block_of(ints, reals, names, int_offset);
  if (name == nullptr || !RM_is_rm_entity(*pset)) return;
  zjhost::GlobalBlock* global = zjhost::block(name);
  if (zjhost::cam::has_entity_block(*pset, name)) {
    const zjhost::GlobalBlock* image = zjhost::cam::entity_block(*pset, name);
    std::memcpy(global->data(), image->data(), global->size());
  } else {
    // A parameter set without an image counts as success and gives a cleared block, so values of a
    // set read earlier do not linger.
    global->clear();
  }
  *error = 0;
}

// Class 8 has its own pair of codes and every other value falls to the common pair. Both functions
// must branch alike, because put_item passes their results together as the two codes of one link.
int item_code(int item_class) { return zjhost::rm::rtc(item_class == 8 ? 1298 : 1278); }
int back_code(int item_class) { return zjhost::rm::rtc(item_class == 8 ? 1299 : 1279); }

zjhost::GlobalBlock& mgeom() { return *zjhost::block("mgeom"); }

// Writes the image into record `record` of the geometry entity.
void put_item(tag_t geometry, int item_class, int record) {
  zjhost::GlobalBlock& m = mgeom();
  int code = item_code(item_class), partner = back_code(item_class);
  const tag_t entity = m.get_tag(488);
  rm434(&geometry, &code, &partner, &record, &entity);
  double reals[12];
  int ints[12];
  for (std::size_t k = 0; k < 12; ++k) {
    reals[k] = m.get_real(248 + 8 * k);
    ints[k] = m.get_int(440 + 4 * k);
  }
  // Items 2 to 13 take the reals and 50 to 61 the ints, the same places load_mgeom_item reads
  // from.
  int two = 2, fifty = 50, twelve = 12;
  rm433(&geometry, &code, &record, &two, &twelve, reals);
  rm432(&geometry, &code, &record, &fifty, &twelve, ints);
}

// Items count from 1. The entity test stands first so that rm503 is asked only about a valid
// geometry.
bool has_item(tag_t geometry, int item_class, int item) {
  int code = item_code(item_class);
  return RM_is_rm_entity(geometry) && item >= 1 && item <= rm503(&geometry, &code, nullptr);
}

std::map<tag_t, int>& orientations() {
  static std::map<tag_t, int> m;
  return m;
}
// After a reset es7113 answers 1 for a valid call on any tag until an orientation is set again.
[[maybe_unused]] const bool kOrientationsReset =
    (zjhost::register_reset_hook("kernel.face_orientations", [] { orientations().clear(); }), true);

}  // namespace

void et0741(const tag_t* pset, const int* which, int* ints, double* reals, int* error) {
  (void)which;
  read_image("et0741", kContourBlocks, 240, pset, ints, reals, error);
}

void et0742(const tag_t* pset, const int* which, int* ints, double* reals, int* error) {
  (void)which;
  read_image("et0742", kZzsurfBlocks, 160, pset, ints, reals, error);
}

// The reverse of et0741: the whole global block goes into the image of the parameter set. There is
// no error argument, so with an unmatched pointer pair or an invalid tag it returns with nothing
// written.
void et0771(const tag_t* pset, const int* which, const int* ints, const double* reals) {
  (void)which;
  if (zjhost::enter_j("et0771", *pset)) return;
  const char* name = block_of(ints, reals, kContourBlocks, 240);
  if (name == nullptr || !RM_is_rm_entity(*pset)) return;
  const zjhost::GlobalBlock* global = zjhost::block(name);
  std::memcpy(zjhost::cam::entity_block(*pset, name)->data(), global->data(), global->size());
}

// The image of geometry item `record` of the code in `mgeom`: its entity at byte 488,
// its twelve reals from byte 248 and its twelve ints from byte 440 (zeros past the
// record's end).
void zjhost::cam::load_mgeom_item(zjhost::GlobalBlock& m, tag_t geometry, int code, int record) {
  // The length decides how much is read, since a record may end before the ints or even within the
  // reals.
  const int length = RM_ask_record_length(geometry, code, record);
  tag_t entity = NULL_TAG;
  double reals[12] = {};
  int ints[12] = {};
  int two = 2, fifty = 50;
  if (length >= 1) rm424(&geometry, &code, &record, &entity);
  // Reals start at item 2, hence length - 1. A record of length 8 gives 7 reals, and one of length
  // 20 gives all 12.
  if (int n = std::min(12, length - 1); n > 0) rm423(&geometry, &code, &record, &two, &n, reals);
  // Ints start at item 50, hence length - 49. Length 55 gives 6 ints; length 20 gives -29, so the
  // read is skipped and the zeros stay.
  if (int n = std::min(12, length - 49); n > 0) rm422(&geometry, &code, &record, &fifty, &n, ints);
  // Every slot is stored, read or not, so nothing of the item loaded before remains in the image.
  m.set_tag(488, entity);
  for (std::size_t k = 0; k < 12; ++k) {
    m.set_real(248 + 8 * k, reals[k]);
    m.set_int(440 + 4 * k, ints[k]);
  }
}

void gmib31(const int* item_class, const int* item, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("gmib31", *item_class, *item)) {
    *error = *st;
    return;
  }
  zjhost::GlobalBlock& m = mgeom();
  // The caller names the geometry at byte 496 beforehand. Loading leaves that tag alone, so
  // several items can be read in a row.
  tag_t geometry = m.get_tag(496);
  if (!has_item(geometry, *item_class, *item)) return;
  zjhost::cam::load_mgeom_item(m, geometry, item_code(*item_class), *item);
  *error = 0;
}

void gmib61(const int* item_class, const int* item, const int* mode, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("gmib61", *item_class, *item, *mode)) {
    *error = *st;
    return;
  }
  const tag_t geometry = mgeom().get_tag(496);
  // Only an existing item can be overwritten here; gmib01 is the way to add one.
  if (!has_item(geometry, *item_class, *item)) return;
  put_item(geometry, *item_class, *item);
  *error = 0;
}

void gmib01(const int* item_class, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("gmib01", *item_class)) {
    *error = *st;
    return;
  }
  tag_t geometry = mgeom().get_tag(496);
  if (!RM_is_rm_entity(geometry)) return;
  int code = item_code(*item_class), record = 0;
  // rm206 sets the number of the record, which put_item then fills from the image.
  rm206(&geometry, &code, &record);
  put_item(geometry, *item_class, record);
  *error = 0;
}

void et1199(const tag_t* geometry, const int* item_class, const int* first, const int* count) {
  if (zjhost::enter_j("et1199", *geometry, *item_class, *first, *count)) return;
  // A count below 1 or a first item below 1 leaves the geometry untouched.
  if (*first < 1 || *count < 1 || !RM_is_rm_entity(*geometry)) return;
  int code = item_code(*item_class);
  rm222(geometry, &code, first, count);
}

int es70sf5(const tag_t* face) {
  // The return value carries both the status from enter and the answer, 1 or 0, as there is no
  // error argument.
  if (auto st = zjhost::enter("es70sf5", *face)) return *st;
  return es7010(face) != 0 ? 1 : 0;
}

void evfs71(const tag_t* face, int* evaluator, int* error) {
  *evaluator = 0;
  *error = 1;
  if (auto st = zjhost::enter("evfs71", *face)) {
    *error = *st;
    return;
  }
  const int kernel_face = es7010(face);
  // ifail starts at 1, so a face without a kernel face fails the same test as a failed idsoff. The
  // surface itself is not kept; the call only proves that it can be had.
  int surface = 0, ifail = 1;
  if (kernel_face != 0) idsoff(&kernel_face, &surface, &ifail);
  if (ifail != 0) return;
  *evaluator = kernel_face;
  *error = 0;
}

void evfsp(const int* evaluator, double box[4], int* error) {
  if (auto st = zjhost::enter("evfsp", *evaluator)) {
    *error = *st;
    return;
  }
  enpben(evaluator, box, error);
}

void em77c(const int* evaluator, const double point[3], const double* tolerance, double uv[2], int* error) {
  if (auto st = zjhost::enter("em77c", *evaluator, *tolerance)) {
    *error = *st;
    return;
  }
  int surface = 0;
  // The evaluator from evfs71 is the kernel face, so its surface is fetched anew for each point. A
  // failure leaves uv unwritten by this function and passes the code of idsoff on.
  idsoff(evaluator, &surface, error);
  if (*error != 0) return;
  clpten(&surface, point, uv, error);
}

int es7113(const tag_t* entity) {
  if (auto st = zjhost::enter("es7113", *entity)) return *st;
  auto it = orientations().find(*entity);
  // An entity with no stored orientation counts as 1, and asking does not add it to the table.
  return it == orientations().end() ? 1 : it->second;
}

void zjhost::kernel::set_face_orientation(tag_t entity, int orientation) { orientations()[entity] = orientation; }
