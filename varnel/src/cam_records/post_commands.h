// Post-command entities made from the host's post blocks, and the post-data pass of
// V10-era parameter sets.
#pragma once
#include "zjhost/system.h"
#include "zjhost/types.h"

// Record code of the post-command links of a parameter set.
constexpr int kPostCommandLinkCode = 1275223619;

// needed = 1 when the post blocks hold any setting for a post command of the kind (1 to
// 3 milling, -3 to -1 lathe), else 0. Gives the machine block it examined (`postmp` or
// `postlp`), or null when the general block alone decided.
zjhost::GlobalBlock* cam_post_blocks_have_settings(int kind, int* needed);
// A post-command entity of subtype |kind| made from the post blocks (0 when none could
// be made).
void cam_create_post_command(int kind, tag_t* entity);
// Rewrites the post-command entity from the post blocks (milling for a subtype above 0).
void cam_rewrite_post_command(tag_t entity);

// The post-data pass for one parameter set.
void cam_convert_pset_post_data(tag_t pset);
// Its post-command part: the post commands of slots 1 and 2 and the post flags of
// pocket and cavity operations.
void cam_convert_post_commands(int subtype, tag_t pset);
// Surface-contour feed mode of the set's contour block.
void cam_fix_contour_feed_mode(int subtype, tag_t pset);
// Cut side of pocket and cavity operations in the loaded blocks.
void cam_swap_cut_side();
// out = -1; when bit 14 of the word is set and n is not 0, the host's setting of the
// word's bits from a to b.
void m090_if_flagged(int word, int n, int a, int b, int* out);
