// Post data and machining boundaries of V10-era operations: the routines the post-data
// pass, the boundary pass and the old post-record repair share.
#pragma once
#include "zjhost/types.h"

// Turns the post command print entries of `postp` into text attributes ("Ppri...") of
// the entity.
void cam_write_pprint_attributes(tag_t entity);

// The boundary pass for one operation: old boundary member and header records become
// geometry items; pocket and cavity operations get their floor and user boundaries.
void cam_convert_oper_boundaries(tag_t operation);

// Parameter-block fixes of pocket (110) and cavity (260) operations for the data holder.
void bndml_fix_cut_region_settings(const int* subtype, const tag_t* holder);
