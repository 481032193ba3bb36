// Splines (B-curves, type 9): the defining data of old splines in the current record
// form, and the spline check. The two ladder steps are declared in varnel/geometry.h.
#pragma once
#include "zjhost/types.h"

// Reads `count` old defining-point records of the prototype from record `first`
// (1-based) on: an int word and a point (three doubles) each. Answers how many were
// read; it stops at the first record that cannot be read.
int spline_read_old_points(tag_t prototype, int first, int count, int* words, double* points);
// Makes the first and last slopes of the spline automatic where they merely repeat
// the automatic slope at their point, and writes the slopes again when one changed.
void spline_clear_auto_end_slopes(tag_t prototype);
