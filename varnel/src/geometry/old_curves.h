// Old curves replaced by new ones: the records other entities hold on an old curve
// move to its replacement, and the curve parameters they store are rescaled from
// the old curve's range onto [0, 1].
#pragma once

#include "zjhost/types.h"

// Holds the rebuild flag (the word at byte 4820 of acom) at 1 for its life and puts
// the saved word back on every path.
class RebuildFlagBracket {
 public:
  RebuildFlagBracket();
  ~RebuildFlagBracket();
  RebuildFlagBracket(const RebuildFlagBracket&) = delete;
  RebuildFlagBracket& operator=(const RebuildFlagBracket&) = delete;

 private:
  int saved_;
};

// An order-2 B-curve whose two poles sit at the first defining point of the old
// curve (the replacement of a type-8 curve of no length).
void curve_make_point_bcurve(tag_t old_curve, tag_t* new_curve);

// Moves every record of the old curve but code 1836770 to the new one (with the V9
// identifier), rescales the stored parameters when a parameter reference moved, and
// logs the new curve for deletion when the old one is not alive.
void curve_move_dependent_records(tag_t old_curve, tag_t new_curve);
// The same without the V9 identifier, leaving also the back-references 536938401,
// 536938593 and 536938625 on the old curve, which ends logged for deletion.
void curve_move_dependent_records_and_delete(tag_t old_curve, tag_t new_curve);
// Every parameter stored through the new curve's parameter references, t, becomes
// (t - t0) / (t1 - t0) over the old curve's range; 0 for a range of zero length.
void curve_rescale_dependent_params(tag_t old_curve, tag_t new_curve);
