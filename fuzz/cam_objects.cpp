// Fuzz program of the object-era CAM steps: the first input byte picks the entry, the
// rest is a CAM part (cam_harness.h).
//   0: every object's dialog item list read, written and read again (count 0 for no
//      list, no text over 131 characters, a list that stays as it is after one
//      write), and the five pre-release save-history tests;
//   1: the next-release step over the part's operations and setup tree;
//   2: the V16 step over record-era data that follows the CAM part: old operations of
//      any type code, old data entities with their operation lists, parameter sets,
//      tools, tasks with operation chains (cycles too), and records of the codes the
//      step reads (data links, lists, post-set chains, event records, references, item
//      lists) on any entity made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cam_harness.h"
#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"
#include "varnel/conversion_root.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"

namespace {

using namespace varnel::cam;

struct List {
  std::vector<int> codes;
  std::vector<std::string> texts;
  bool operator==(const List& o) const { return codes == o.codes && texts == o.texts; }
};

void check(bool ok) {
  if (!ok) std::abort();
}

List read_list(tag_t entity, void* pool) {
  int count = -1;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(entity, pool, &count, &items);
  check(count >= 0);
  check((count == 0) == (items == nullptr));
  List out;
  for (int i = 0; i < count; ++i) {
    check(strnlen(items[i].text, CAM_ITEM_TEXT_SIZE) <= CAM_ITEM_TEXT_SIZE - 1);
    out.codes.push_back(items[i].code);
    out.texts.emplace_back(items[i].text);
  }
  return out;
}

void lists_and_histories(const varnel_fuzz::CamPart& part) {
  void* pool = CMEM_private_create_pool("fuzz item lists", 8);
  for (Orv::PARAM* object : part.objects) {
    const tag_t entity = object->GetTag();
    List first = read_list(entity, pool);
    int count = -1;
    CAM_item_id_s* items = nullptr;
    cam_read_dialog_custom_data(entity, pool, &count, &items);
    cam_write_dialog_custom_data(entity, count, items);
    List second = read_list(entity, pool);
    check(second.codes == first.codes);
    cam_read_dialog_custom_data(entity, pool, &count, &items);
    cam_write_dialog_custom_data(entity, count, items);
    check(read_list(entity, pool) == second);
  }
  CMEM_private_delete_pool(pool);
  for (auto test : {KQJ4_cam_saved_by_release, KQJ5_cam_saved_by_release, KQJ6_cam_saved_by_release,
                    KQJ7_cam_saved_by_release, KQJX_cam_saved_by_release})
    test(part.part);
  check(zjhost::live_history_lists() == 0);
}

// Record-era CAM data from the rest of the input, then the V16 step.
void v16_step(varnel_fuzz::Bytes& in, const varnel_fuzz::CamPart& part) {
  LIBVARNEL_init_zjufun();
  zjhost::testing::CamPartBuilder cam(part.part);
  static const int kCodes[] = {110, 210, 211, 220, 240, 310, 450, 260, 700, 800, 1100, 1200, 1300, 1400, 1500, 999};
  static const int kRecordIndexes[] = {1360, 1361, 596, 620, 1004, 1508, 1278, 1882, 1710, 1712, 592, 1646,
                                       1647, 1684, 1152, 1586, 1630, 1676};
  std::vector<tag_t> made;
  auto any = [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); };
  auto code = [&] { return kCodes[in.u8() % (sizeof kCodes / sizeof kCodes[0])]; };
  while (in.more() && made.size() < 48) {
    switch (in.u8() % 9) {
      case 0: {
        const int c = code();
        const std::uint8_t name = in.u8();
        made.push_back(cam.oldOperation(c, name % 4 == 0 ? "TEMPOPERATION" : in.text(40), name % 5 == 0 ? 2 : 0));
        break;
      }
      case 1: {
        std::vector<tag_t> ops;
        for (int k = in.u8() % 4; k > 0; --k)
          if (tag_t t = any(in.u8()); t != NULL_TAG) ops.push_back(t);
        made.push_back(cam.oldData(code(), ops));
        break;
      }
      case 2: made.push_back(cam.parameterSet(in.text(40))); break;
      case 3: {
        std::vector<tag_t> psets;
        for (int k = in.u8() % 3; k > 0; --k) psets.push_back(any(in.u8()));
        made.push_back(cam.oldTool(psets));
        break;
      }
      case 4: {
        std::vector<tag_t> ops;
        for (int k = in.u8() % 4; k > 0; --k)
          if (tag_t t = any(in.u8()); t != NULL_TAG) ops.push_back(t);
        made.push_back(cam.oldTask(ops));
        if (!ops.empty() && (in.u8() & 1)) zjhost::cam::set_next_oper(ops.back(), ops.front());  // a cycle
        break;
      }
      case 5: {
        tag_t holder = any(in.u8());
        const int index = kRecordIndexes[in.u8() % (sizeof kRecordIndexes / sizeof kRecordIndexes[0])];
        zjhost::rm::Record record = varnel_fuzz::record_of(in, 12, any, 200);
        if (holder != NULL_TAG) zjhost::rm::add_record(holder, zjhost::rm::rtc(index), std::move(record));
        break;
      }
      case 6: made.push_back(cam.oldEntity(120, in.u8() & 1 ? 20 : 50)); break;
      case 7: made.push_back(cam.oldEntity(in.u8() % 16 == 0 ? 122 : 125, 0)); break;
      default: {
        tag_t t = any(in.u8());
        if (t == NULL_TAG) break;
        const int which = in.u8() % 3;
        if (which == 0) zjhost::cam::set_event_list(t, 1 + (in.u8() & 1), in.value<std::int32_t>(), {in.u8(), in.u8()});
        if (which == 1) zjhost::cam::link_parameter_set(t, any(in.u8()));
        if (which == 2) zjhost::cam::set_operation_link(t, 2, any(in.u8()));
        break;
      }
    }
  }
  K160_cam_convert();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  varnel_fuzz::Bytes in(data, size);
  const std::uint8_t entry = in.u8();
  try {
    if (entry % 3 == 2) {
      // A byte n, n bytes of CAM part, then the record-era data.
      std::vector<std::uint8_t> head(in.u8());
      if (!head.empty()) in.copy(head.data(), head.size());
      varnel_fuzz::Bytes head_in(head.data(), head.size());
      varnel_fuzz::CamPart part = varnel_fuzz::cam_part(head_in);
      v16_step(in, part);
    } else {
      varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
      if (entry % 3 == 0)
        lists_and_histories(part);
      else
        KQJX_cam_convert();
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  check(zjhost::cmem_live_pools() == 0 || entry % 3 == 0);
  check(zjhost::cam::need_update());
  check(zjhost::cmem_live_objects() == 0);
  return 0;
}
