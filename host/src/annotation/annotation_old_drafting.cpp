// What the drafting record steps of the oldest parts ask of the annotation family:
// the drafting defaults they set in the part's annotation settings table.
#include <map>
#include <string>

#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace {

double& setting(const char* name) { return zjhost::annot::settings(CONTEXT_ask_work_part())[name]; }

}  // namespace

// Each setter is a state service: it journals only when watched and keeps the value
// under its name without the prefix.
#define ZJ_GBL_SETTER(name, type)                                     \
  void ANN_GBL_set_##name(type value) {                               \
    if (zjhost::enter("ANN_GBL_set_" #name, value)) return;           \
    setting(#name) = static_cast<double>(value);                      \
  }

ZJ_GBL_SETTER(ud_symbol_scale, double)
ZJ_GBL_SETTER(ud_aspect_ratio, double)
ZJ_GBL_SETTER(ud_symbol_length, double)
ZJ_GBL_SETTER(ud_symbol_height, double)
ZJ_GBL_SETTER(ud_symbol_size_flag, int)
ZJ_GBL_SETTER(vertical_text_just, int)
ZJ_GBL_SETTER(filled_arrowhead, int)
ZJ_GBL_SETTER(all_around_symbol, int)
ZJ_GBL_SETTER(gdt_fill_arrowhead, int)
ZJ_GBL_SETTER(arc_length_symbol, int)
ZJ_GBL_SETTER(radius_dim_type, int)
ZJ_GBL_SETTER(gdt_arrow_fill_dist, double)
ZJ_GBL_SETTER(cl_ext_distance, double)
ZJ_GBL_SETTER(cl_gap_size, double)
ZJ_GBL_SETTER(cl_cross_size, double)
ZJ_GBL_SETTER(cl_angle, double)
ZJ_GBL_SETTER(intersection_dist, double)
ZJ_GBL_SETTER(target_point_angle, double)

#undef ZJ_GBL_SETTER
