// Fuzz target: a small old-FEM part decoded from the input, then the FEM conversion
// at revisions 3, 12 and 15 and the legacy GFEM clean-up. Input layout: a flags byte
// (bit 0 legacy data, bit 1 GFEM data, bit 2 abridged form), the entity number of the
// FEM master in femcom, then entities until the input ends: type choice, subtype,
// record count (0..7), per record a code choice and an element count (0..23), per
// element a kind (int, real, tag, text) and its value (4 bytes, 8 bytes, an entity
// number, or a length and that many characters); an entity's first record of the
// old element record code gets a complex record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "fuzz_support.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace vf = varnel::fem;
using varnel_fuzz::Bytes;
using zjhost::rm::Element;

const int kTypes[] = {30, 31, 32, 33, 34, 35, 36, 37, 44, 53, 75, 76, 77, 78, 79, 80, 81};

int code_choice(std::uint8_t c) {
  const int codes[] = {vf::kSolverNameCode,  vf::kElementTypeCode, vf::kPropertyTypeCode, vf::kPropertyCode,
                       vf::kOldElementNameCode, vf::kOldLoadSetCode, vf::kLoadSetCode,   vf::kLoadTypeCode,
                       vf::kSystemIntsCode,  vf::kSystemRealsCode,  vf::kSystemTagsCode,  vf::kNodeCsysCode,
                       vf::kCsysIdCode,      vf::kOldNodeCode,      vf::kNodeCode,        vf::kOldNodeLinkCode,
                       vf::kLoadNodesCode,   vf::kElementRecordsCode,
                       zjhost::rm::rtc(vf::kFemElementIndex),   zjhost::rm::rtc(vf::kPropertyLinkIndex),
                       zjhost::rm::rtc(vf::kOldLoadIndexA),     zjhost::rm::rtc(vf::kOldLoadIndexB),
                       zjhost::rm::rtc(vf::kOldLoadIndexC),     zjhost::rm::rtc(vf::kOldLoadIndexD)};
  return codes[c % (sizeof codes / sizeof codes[0])];
}

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  tag_t part = zjhost::create_part("fuzz_fem.prt");
  CONTEXT_set_work_part(part);
  const std::uint8_t flags = in.u8();
  zjhost::fem::set_legacy_data(part, flags & 1);
  zjhost::fem::set_gfem_data(part, (flags & 2) != 0);
  zjhost::block("abfem")->set_int(vf::abfem::kAbridged, (flags & 4) != 0 ? 1 : 0);
  const std::uint8_t master = in.u8();
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  guarded([&] {
    while (in.more() && made.size() < 48) {
      const int type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
      const std::uint8_t sub = in.u8();
      tag_t e = zjhost::rm::create_entity(rm, type, sub % 32);
      made.push_back(e);
      if (in.u8() & 1) {
        int layer = 1, word = 1;
        rmwdsp(&e, &word, &layer);
      }
      const int records = in.u8() % 8;
      for (int r = 0; r < records; ++r) {
        const int code = code_choice(in.u8());
        const int elements = in.u8() % 24;
        zjhost::rm::Record record;
        for (int k = 0; k < elements; ++k) {
          switch (in.u8() % 4) {
            case 0: {
              int v;
              in.copy(&v, sizeof v);
              record.elements.push_back(Element::Int(v));
              break;
            }
            case 1: {
              double v;
              in.copy(&v, sizeof v);
              record.elements.push_back(Element::Real(v));
              break;
            }
            case 2: {
              const std::uint8_t i = in.u8();
              record.elements.push_back(Element::Tag(i == 0 || i > made.size() ? NULL_TAG : made[i - 1]));
              break;
            }
            default: {
              std::string text(in.u8() % 48, '\0');
              in.copy(text.data(), text.size());
              record.elements.push_back(Element::Chars(text));
            }
          }
        }
        int n = zjhost::rm::add_record(e, code, std::move(record), false);
        if (code == zjhost::rm::rtc(vf::kFemElementIndex) && n == 1) {
          if (Orv::RM_complex_record* c = RM_ask_complex_record(e, code, 1, 0, 0)) {
            c->value = static_cast<int>(sub);
            c->value2 = elements;
          }
        }
      }
    }
  });
  if (master != 0 && master <= made.size()) zjhost::block("femcom")->set_tag(vf::femcom::kMasterTag, made[master - 1]);
  for (int r : {3, 12, 15}) {
    revins = r;
    guarded([] { FEM_convert_legacy_data(); });
  }
  guarded([] { GFEM_delete_legacy_entities(); });
  return 0;
}
