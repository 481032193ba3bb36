// Per-entity steps of the record pass that other converters share.
#pragma once
#include "zjhost/types.h"

// Brings every boundary segment of a drafting member view to the QJ7.5 form.
void PART__convert_view_boundary_segments(tag_t view);
