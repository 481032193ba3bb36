// Two small conversions of V11-era drawings: a drawing keeps one link to its drawing
// view, which is named after the drawing ("%U@0"); and dimensions inherited from a
// sketch dimension that no longer matches them lose that inheritance.
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/drf_conv";
// Drawing-to-view link records of a drawing.
constexpr int kDrawingViewLinks = 178;

// Whether a dimension and its sketch dimension have the same, non-zero number of
// associativities to the same objects (the first two pairwise or crosswise).
bool same_associativities(tag_t dimension, tag_t sketch) {
  int count = ANN_ASSOC_ask_num_assoc(dimension);
  if (count == 0 || count != ANN_ASSOC_ask_num_assoc(sketch)) return false;
  tag_t a1 = ANN_ASSOC_ask_assoc_obj(dimension, 1);
  tag_t b1 = ANN_ASSOC_ask_assoc_obj(sketch, 1);
  if (count == 1) return a1 == b1;
  tag_t a2 = ANN_ASSOC_ask_assoc_obj(dimension, 2);
  tag_t b2 = ANN_ASSOC_ask_assoc_obj(sketch, 2);
  return (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
}

}  // namespace

void DRF_CONV_fix_drawing_view_names(unsigned drawing) {
  try {
    int code = RM__record_type_codes[kDrawingViewLinks];
    int count = 0;
    rm503(&drawing, &code, &count);
    if (count <= 1) return;
    int second = 2;
    for (int i = 1; i < count; ++i) rm310(&drawing, &code, &second);

    tag_t view = DWG_ask_drawing_view(drawing);
    // A drawing whose kept link leads nowhere has no view to name.
    if (view == NULL_TAG) return;
    const UString drawing_name(Orv::OM::UserObjectName::Get(drawing));
    const UString name = UString::format("%U@0", &drawing_name);
    tag_t holder = Orv::Part::UserNameIterator(CONTEXT_ask_work_part(), RM_TYPE_VIEW, name.utf8()).Begin();
    if (holder == view) return;
    if (holder != NULL_TAG) Orv::OM::UserObjectName::Set(holder, UString::format("%U1", &name).utf8());
    Orv::OM::UserObjectName::Set(view, name.utf8());
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void DRF_CONV_convert_to_v12(int version) {
  if (version >= 30) return;
  try {
    tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
    RM_type_cursor_t cursor{};
    tag_t dimension = NULL_TAG;
    for (logical more = RM_cycle_entities_by_type(rm_part, RM_TYPE_DIMENSION, &dimension, &cursor); more;
         more = RM_next_entity_of_type(&cursor, &dimension)) {
      tag_t sketch = ANN_INH_ask_sketch_dim(dimension);
      const bool stale = sketch != NULL_TAG ? !same_associativities(dimension, sketch)
                                            : ANN_INH_is_inherited(dimension);
      if (!stale) continue;
      ERROR_lprintf("DRF_CONV_convert_to_v12, breaking sketch dim link of %u\n", dimension);
      ANN_INH_break_relationship(dimension);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
