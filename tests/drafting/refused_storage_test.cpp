// Storage refused to the drafting steps, one allocation at a time over each step's run
// on the drafting parts of the fixtures: a refusal the step meets ends it with the
// storage error (the Kanji lines, note data, weld texts and groups, product
// definitions, frame data, ordinate origins, the annotation fixes' words), or the
// step went through and wrote what the clean run wrote.
#include <gtest/gtest.h>

#include <vector>

#include "../refused_storage.h"
#include "varnel/drafting.h"

namespace {

TEST(DraftingRefusedStorage, EveryRefusalTheStepsMeetEndsTheStepOrChangesNothing) {
  const std::vector<refused_storage::FixtureStep> steps = {
      {"drafting-v07.json", "draft_fixup", [] { draft_fixup(7); }},
      {"drafting-v14.json", "draft_fixup", [] { draft_fixup(14); }},
      {"drafting-v14.json", "ann_regen_dimension_assoc_data", &ann_regen_dimension_assoc_data},
      {"drafting-v14.json", "ann_regen_sketch_angular_dims", &ann_regen_sketch_angular_dims},
      {"draft-fixup-v29.json", "draft_fixup", [] { draft_fixup(29); }},
      {"drafting-v31.json", "draft_fixup", [] { draft_fixup(31); }},
      {"drafting-v35.json", "ann_convert_drafting_to_v16", [] { ann_convert_drafting_to_v16(35); }},
      {"drafting-v35.json", "draft_fixup", [] { draft_fixup(35); }},
      {"kanji-v35.json", "kanji_convert_to_notes", &kanji_convert_to_notes},
      {"weld-v37.json", "ann_convert_weld_symbols", &ann_convert_weld_symbols},
      {"tolerance-v38.json", "TOL_FEAT_part_convert", [] { TOL_FEAT_part_convert(38); }},
      {"tolerance-v38.json", "pmi_populate_globalset", &pmi_populate_globalset},
  };
  const refused_storage::Tally t = refused_storage::each_fixture_step(steps, refused_storage::fails_or_writes_the_same);
  EXPECT_GT(t.library, 0);
}

}  // namespace
