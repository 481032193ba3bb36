// What the fuzz entries of the object-era CAM steps share: a CAM part made from the
// input through the CAM part builder.
//
// Input layout: a history entry count (0..5), per entry a text (length byte, up to
// 199 characters); a byte n: the n-th fetch of a history entry hands out no texts
// (0: none does); then CAM objects until the input ends or 32 are made: a class
// choice, a parent choice (0: none, 1..4: a root of the setup, else an object made
// before), a flags byte, and as the flags say: bit 0 a stored dialog item list (a
// code count byte, per code a choice or a raw 16-bit code, a text count byte (0..31),
// per text a length byte and that many characters); bit 1 parameter values (a count
// (0..7), per value a 16-bit index, a kind choice and its value); bit 2 one more
// operation of a data entity (an object made before).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"

namespace varnel_fuzz {

struct CamPart {
  tag_t part = NULL_TAG;
  std::vector<Orv::PARAM*> objects;  // in the order made
};

inline CamPart cam_part(Bytes& in) {
  CamPart out;
  std::vector<std::string> history(in.u8() % 6);
  for (std::string& h : history) h = in.text(200);
  out.part = zjhost::create_part("fuzz_cam_objects.prt");
  CONTEXT_set_work_part(out.part);
  zjhost::set_save_history(out.part, std::move(history));
  if (int n = in.u8(); n != 0) zjhost::faults().status("PART_ask_info_of_nth_history", 0, n);

  static const Orv::OM::ClassId* const kClasses[] = {
      &Orv::PMOP_pmClassId,      &Orv::SCOPRClassId,       &Orv::OLDOPRClassId,     &Orv::PMOP_pm_dataClassId,
      &Orv::SCOPR_dataClassId,   &Orv::OLDOPR_dataClassId, &Orv::MILL_mthdClassId,  &Orv::MILL_orientClassId,
      &Orv::NCTASKClassId,       &Orv::CUTTERClassId,      &Orv::UDMOP_dataClassId, &Orv::NCMCTClassId};
  static const int kCodes[] = {1001, 1010, 1011, 1017, 1018, 1019, 4118, 4119, 129, 130, 4099, 5};
  zjhost::testing::CamPartBuilder cam(out.part);
  Orv::SETUP* setup = cam.setup();
  while (in.more() && out.objects.size() < 32) {
    const Orv::OM::ClassId cls = *kClasses[in.u8() % (sizeof kClasses / sizeof kClasses[0])];
    const std::uint8_t parent_choice = in.u8();
    Orv::PARAM* parent = nullptr;
    if (parent_choice >= 1 && parent_choice <= 4)
      parent = setup->AskRoot(parent_choice - 1);
    else if (parent_choice > 4 && !out.objects.empty())
      parent = out.objects[parent_choice % out.objects.size()];
    Orv::PARAM* object = cam.object(cls);
    if (object == nullptr) break;
    if (parent != nullptr && parent != object && parent->Accept(object, nullptr)) parent->Add(2, object);
    out.objects.push_back(object);
    const std::uint8_t flags = in.u8();
    if (flags & 1) {
      std::vector<int> codes(in.u8());
      for (int& c : codes) {
        std::uint8_t choice = in.u8();
        c = choice < 200 ? kCodes[choice % (sizeof kCodes / sizeof kCodes[0])] : in.value<std::int16_t>();
      }
      std::vector<std::string> texts(in.u8() % 32);
      for (std::string& t : texts) t = in.text(256);
      cam.storedItems(object->GetTag(), codes, texts);
    }
    if (flags & 2) {
      for (int v = in.u8() % 8; v > 0; --v) {
        const int index = in.value<std::uint16_t>();
        switch (in.u8() % 4) {
          case 0: cam.intValue(object, index, in.value<std::int32_t>()); break;
          case 1: cam.realValue(object, index, in.value<double>()); break;
          case 2: cam.lengthValue(object, index, in.value<double>(), in.u8() % 5); break;
          default: cam.textValue(object, index, in.text(200)); break;
        }
      }
    }
    if ((flags & 4) && out.objects.size() > 1) cam.uses(object->GetTag(), out.objects[in.u8() % out.objects.size()]);
  }
  return out;
}

}  // namespace varnel_fuzz
