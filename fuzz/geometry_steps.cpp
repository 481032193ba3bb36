// Fuzz target of the early modeling steps. The input is a part: its version (3 to
// 14), then up to 24 entities, each a type choice (73, 111, 131, 140, 155, 82, 83,
// 3, 5, 134, 52, 53, 70), a subtype byte and up to 12 records, each a code choice
// and its elements (int, real, tag of an entity made so far, or text). Then the
// steps of versions 3 to 14 run on it in ladder order, the pre-V15 sketch step with
// the current revision taken from one more byte.
#include <cstddef>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "varnel/geometry.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using varnel_fuzz::Bytes;

const int kTypes[] = {73, 111, 131, 140, 155, 82, 83, 3, 5, 134, 52, 53, 70};
const int kSubtypes[] = {0, 1, 2, 3, 4, 20, 32, 34};
// Literal codes the steps read and write.
const int kCodes[] = {65600,     134429955, 153536,    148608,    1073857665, 67196833,  604067745, 1073808769,
                      67196897,  134299073, 335632225, 872503137, 134299041,  67190177,  67190049,  67190113,
                      604060961, 81280,     201588768, 203694240, 1196006,    671169985, 394660,    1318466,
                      1208957955, 1208041057, 73665,   536944577};

void steps(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_geometry_steps.prt");
  CONTEXT_set_work_part(part);
  const int version = 3 + in.u8() % 12;
  zjhost::set_part_version(part, version);
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  const int entities = in.u8() % 25;
  for (int e = 0; e < entities; ++e) {
    const int type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
    const int subtype = kSubtypes[in.u8() % (sizeof kSubtypes / sizeof kSubtypes[0])];
    made.push_back(zjhost::rm::create_entity(rm, type, subtype));
  }
  for (tag_t entity : made) {
    const int records = in.u8() % 13;
    for (int r = 0; r < records; ++r) {
      const int code = kCodes[in.u8() % (sizeof kCodes / sizeof kCodes[0])];
      zjhost::rm::Record record =
          varnel_fuzz::record_of(in, 12, [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
      zjhost::rm::add_record(entity, code, std::move(record), false);
    }
  }
  revins = 8 + in.u8() % 10;
  if (version <= 3) ensure_type53_subtype32();
  if (version <= 7) {
    fix_pre_v8_type140_records();
    purge_pre_v8_type111_entities();
  }
  if (version <= 10) convert_pre_v11_features();
  SKETCH_pre_v15_convert();
  SKETCH_pre_v15_convert_dims();
  purge_v9_obsolete_types();
  SKELETON_convert_v19(version);
  set_type155_default_texts();
  MODL_convert_face_disp_props(version);
  FEAT_CACHE_part_convert(version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  try {
    steps(in);
  } catch (const Orv::Error::Exception& e) {
    // A record the host refuses to read (another kind than stored) is reported; any
    // other misuse of the host (a record or element past the end, a tag that names
    // nothing, a bad argument) is a fault of the steps.
    if (e.askCode() > zjhost::kStrictWrongKind && e.askCode() <= zjhost::kStrictUnknownBlock) {
      std::fprintf(stderr, "host misuse %d\n", e.askCode());
      std::abort();
    }
  }
  return 0;
}
