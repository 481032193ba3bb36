// Segment attribute fix-ups of the modeling pass: attributes obsolete since QJ5
// removed from segment parameters, and segments on an overstock flagged.
#include <vector>

#include "app_modules/route_records.h"
#include "app_modules/route_segments.h"
#include "support/support.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"

namespace {
// Gives null both for a curve without parameters and for one whose parameters are of another
// class, so callers must test the result; the class check is what makes the downcast valid.
Orv::Routing::SegmentParms* segment_parms(tag_t curve) {
  Orv::SO_parms* p = SO_ask_parms(curve);
  return p != nullptr && OM_IsSubClass(p->GetClassId(), Orv::Routing::SegmentParmsClassId)
             ? static_cast<Orv::Routing::SegmentParms*>(p)
             : nullptr;
}
}  // namespace

// ROUTE_convert_segments calls this for versions 32 to 44, after the guide-curve conversion, so
// curves that have just become segments are covered too.
void ROUTE_remove_segment_attributes_qj5(tag_t rm_part) {
  ROUTE_segment_cycle_s cycle{};
  ROUTE_cycle_segments(rm_part, &cycle);
  for (tag_t s = ROUTE_next_segment(&cycle); s != NULL_TAG; s = ROUTE_next_segment(&cycle)) {
    if (UPDATE_is_entity_logged_to_delete(s)) continue;
    if (Orv::Routing::SegmentParms* parms = segment_parms(s)) Orv::Routing::RemoveObsoleteAttributesQJ5(parms);
  }
}

// The flag is only ever raised here, never reset to 0. ROUTE_detach_segment_follow_segments leaves
// flagged lines alone.
void ROUTE_flag_segments_on_subtype1_stock(tag_t rm_part) {
  for (int type : {RM_TYPE_LINE, RM_TYPE_ARC, RM_TYPE_B_CURVE}) {
    RM_type_cursor_t cursor;
    for (tag_t c = RM_start_type_cycle_in_part(rm_part, type, &cursor); c != NULL_TAG;
         c = RM_next_entity_by_type(&cursor)) {
      if (!ROUTE_is_segment(c)) continue;
      Orv::Routing::SegmentParms* parms = segment_parms(c);
      // A nonzero flag is already settled, which spares the stock query.
      if (parms == nullptr || OM_ask_int(parms, Orv::Routing::SegmentFields::subtype1StockAttId) != 0) continue;
      varnel::HostArray<tag_t> stocks;
      ES_ROUTE_ask_segment_stock(c, stocks.count_out(), stocks.out());
      for (int i = 0; i < stocks.count(); ++i) {
        if (RM_ask_entity_subtype(stocks[i]) != varnel::route::kStockOverstock) continue;
        OM_set_int(parms, Orv::Routing::SegmentFields::subtype1StockAttId, 1);
        // One overstock decides it: with stock subtypes 0, 1, 1 the loop ends at the second.
        break;
      }
    }
  }
}
