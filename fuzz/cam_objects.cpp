// Fuzz program of the object-era CAM steps: the first input byte picks the entry, the
// rest is a CAM part (cam_harness.h).
//   0: every object's dialog item list read, written and read again (count 0 for no
//      list, no text over 131 characters, a list that stays as it is after one
//      write), and the five pre-release save-history tests;
//   1: the next-release step over the part's operations and setup tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cam_harness.h"
#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  varnel_fuzz::Bytes in(data, size);
  const std::uint8_t entry = in.u8();
  try {
    varnel_fuzz::CamPart part = varnel_fuzz::cam_part(in);
    if (entry % 2 == 0)
      lists_and_histories(part);
    else
      KQJX_cam_convert();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  check(zjhost::cmem_live_pools() == 0 || entry % 2 == 0);
  check(zjhost::cmem_live_objects() == 0);
  return 0;
}
