// Drawing names of parts up to V10: from V11 on drawing names are compared in upper
// case, so every drawing of the work part takes its name in upper case, followed by
// "_FX" when another drawing already bears the upper-case name. The suffixed name
// itself is not looked up: two drawings "a" beside a drawing "A" both become "A_FX",
// and the relinking of drawings by name takes the first of them.
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/drawing_names";

UString drawing_name_with_suffix(const UString& name, const char* suffix) {
  UString out = name;
  out.append(UString(suffix));
  return out;
}

}  // namespace

void drawing_names_to_upper() {
  try {
    tag_t part = CONTEXT_ask_work_part();
    Orv::Part::TypeIterator drawings(part, RM_TYPE_DRAWING);
    for (tag_t drawing = drawings.Next(); drawing != NULL_TAG; drawing = drawings.Next()) {
      const UString name(Orv::OM::UserObjectName::Get(drawing));
      if (name.utf8().empty()) continue;
      UString upper = name.to_upper();
      if (upper == name) continue;
      if (Orv::Part::UserNameIterator(part, RM_TYPE_DRAWING, upper.utf8()).Begin() != NULL_TAG)
        upper = drawing_name_with_suffix(upper, "_FX");
      Orv::Attr::UserName::Set(drawing, upper.utf8());
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
