// Fuzz target: part merges. The first input byte chooses the entry: even, a merge
// of a source part built from the input (entity types, subtypes, names, layers,
// view links, components) into a fixed target with fuzzed modes, matrix and scale;
// odd, PART_merge_part_file on the rest of the input as a file. A merge returns 0
// or 641061 and leaves the session consistent, or raises with every restore done.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "migration/part_merge.h"
#include "varnel/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/views.h"

namespace {

// Reading past the end yields 0 instead of failing, so a short input still decodes to a complete
// set of choices.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t next() { return at < size ? data[at++] : 0; }
  bool more() const { return at < size; }
};

// In order: identity, a quarter turn about z, a shear that is not orthogonal, and a mirror with
// determinant -1.
const double kMatrices[4][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
                                {0, -1, 0, 1, 0, 0, 0, 0, 1},
                                {1, 0.5, 0, 0, 1, 0, 0, 0, 1},
                                {-1, 0, 0, 0, 1, 0, 0, 0, 1}};
const char* const kNames[] = {"", "TOP", "SK", "SUN", "L1", "ORD", "A_0", "X@1"};

// Runs after a merge that returned and after one that raised, so the state must be restored on
// both paths. Merge modes 0 and 5 are both accepted as resting values.
void check_restored(tag_t work) {
  if (CONTEXT_ask_work_part() != work) __builtin_trap();
  if (UPDATE_ask_lock_state()) __builtin_trap();
  if (zjhost::merge_mode() != 0 && zjhost::merge_mode() != 5) __builtin_trap();
  if (!PART__merge_transformables().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in{data, size};
  const bool from_file = (in.next() & 1) != 0;

  zjhost::testing::PartBuilder t;
  t.workPart().fileName("target.prt");
  t.entity(RM_TYPE_VIEW, 1).as("top").name("TOP").entity(RM_TYPE_SKETCH).name("SK").entity(182).name("SUN");
  t.entity(61).name("L1").entity(RM_TYPE_LINE);
  const tag_t target = t.build();
  zjhost::views::set_work_view(t.tag("top"));

  PART_import_modes_s modes{};
  modes.layer_mode = in.next() % 3;
  modes.group_mode = in.next() % 3;
  // Gives -1 to 4: byte 0 becomes -1 and byte 11 becomes 4.
  modes.parts_list_mode = in.next() % 6 - 1;
  modes.import_views = in.next() % 2;
  const std::uint8_t flags = in.next();
  modes.import_cam_objects = (flags & 1) != 0;
  modes.import_drawing_records = (flags & 2) != 0;
  modes.display_name = (flags & 4) != 0 ? "@DB/1/A" : nullptr;
  // Even values from 0 to 510, so the layer can go beyond what a single byte holds.
  modes.layer = in.next() * 2;
  const double* matrix = kMatrices[in.next() % 4];
  // Steps of 0.5 from 0.5 to 4.0, never zero or negative; byte 10 gives 0.5 + 2 * 0.5 = 1.5.
  const double scale = 0.5 + (in.next() % 8) * 0.5;
  const double origin[3] = {static_cast<double>(in.next()), 0, 0};
  unsigned group = 0;
  int result = 0;

  if (from_file) {
    // The option bytes are already consumed, so the file starts at in.at. That index cannot pass
    // size, because next() stops advancing at the end; a short input gives an empty file.
    const std::vector<std::uint8_t> rest(data + in.at, data + size);
    zjhost::testing::write_file(varnel_fuzz::file_path(), rest);
    try {
      result = PART_merge_part_file(varnel_fuzz::file_path().c_str(), target, &modes, &group, matrix, origin, scale,
                                    true, true);
    } catch (const Orv::Error::Exception& e) {
      // Codes 9990001 to 9990011 trap unless the text says the part failed to load, which
      // arbitrary file bytes can well cause.
      if (e.askText().find("failed to load part") == std::string::npos && e.askCode() >= 9990001 &&
          e.askCode() <= 9990011)
        __builtin_trap();
      result = 0;
    }
  } else {
    zjhost::testing::PartBuilder s;
    s.fileName("source.prt").units(in.next() % 2);
    const int entities = in.next() % 48;
    // Stopping when the input ends keeps the zeros of an exhausted reader from padding the part
    // with identical entities.
    for (int i = 0; i < entities && in.more(); ++i) {
      int type = in.next();
      if (type == 0) type = RM_TYPE_LINE;
      s.entity(type, in.next() % 8).name(kNames[in.next() % 8]);
      if ((in.next() & 1) != 0) s.state(RM_STATE_CONDEMNED);
    }
    const tag_t source = s.build();
    const int components = in.next() % 4;
    for (int i = 0; i < components; ++i) zjhost::occ::add_instance(PART_ask_occ_part_of_part(source));
    // Layers and view links need entity tags, so they are set after build(). The view linked here
    // belongs to the target part, not the source.
    for (tag_t e : zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(source))) {
      ES_set_layer(e, in.next());
      if ((in.next() & 1) != 0) zjhost::views::set_dependent_view(e, t.tag("top"));
    }
    try {
      result = PART_merge_part(target, source, "/parts/source.prt", &modes, &group, matrix, origin, scale,
                               EXP_DECLASH_DEFAULT, true, true);
    } catch (const Orv::Error::Exception& e) {
      // The source is built in memory, so there is no load-failure exemption as in the file
      // branch.
      if (e.askCode() >= 9990001 && e.askCode() <= 9990011) {  // a misuse of the host
        std::fprintf(stderr, "%s\n", e.what());
        __builtin_trap();
      }
      result = 0;
    }
  }
  // A raised error leaves result at 0, so this judges only codes the merge returned.
  if (result != 0 && result != 641061) __builtin_trap();
  check_restored(target);
  return 0;
}
