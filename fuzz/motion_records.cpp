// Fuzz target: old motion records of a scenario part, decoded from the input, then
// the V18 motion step. Input layout: a units byte, then entities until the input
// ends: type choice, subtype, record count (0..7), per record a code choice and an
// element count (0..23), per element a kind (int, real, tag, text) and its value
// (4 bytes, 8 bytes, an entity number, or a length and that many characters), then
// 24 bytes of the storage of type-85 objects.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "app_modules/motion_records.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace vm = varnel::motion;
using varnel_fuzz::Bytes;

const int kTypes[] = {RM_TYPE_85, RM_TYPE_86, RM_TYPE_87, RM_TYPE_90, RM_TYPE_99, RM_TYPE_145, RM_TYPE_150,
                      RM_TYPE_POINT, RM_TYPE_97, RM_TYPE_MATRIX, RM_TYPE_LINE};

int code_choice(std::uint8_t c) {
  const int codes[] = {vm::kDriverRecord,      vm::kFunctionTexts,    vm::kForceMode,
                       vm::kLinkFlagReal,      vm::kRelatedEntities,  vm::kPointCoordinates,
                       vm::kMatrixLink,        vm::kJointCurves,      vm::kMotionCurveLink,
                       vm::kJointPoints,       vm::kJointPointReals,
                       zjhost::rm::rtc(vm::kInitialVelocityIndex)};
  return codes[c % (sizeof codes / sizeof codes[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  tag_t part = zjhost::create_part("fuzz_motion.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_scenario_part(part, true);
  zjhost::set_part_units(part, in.u8() & 1);
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  try {
    while (in.more() && made.size() < 64) {
      const int type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
      tag_t e = zjhost::rm::create_entity(rm, type, in.u8() % 32);
      made.push_back(e);
      const int records = in.u8() % 8;
      for (int r = 0; r < records; ++r) {
        const int code = code_choice(in.u8());
        zjhost::rm::Record record =
            varnel_fuzz::record_of(in, 24, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); });
        zjhost::rm::add_record(e, code, std::move(record), false);
      }
      if (type == RM_TYPE_85) {
        unsigned char* storage = KMC_ask_object_storage(e);
        std::uint8_t bytes[24];
        in.copy(bytes, sizeof bytes);
        if (storage != nullptr) {
          std::memcpy(storage + 80, bytes, 16);
          std::memcpy(storage + 304, bytes + 16, 8);
        }
      }
    }
    motion_convert_v18();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  return 0;
}
