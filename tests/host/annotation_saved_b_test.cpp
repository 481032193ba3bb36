// What the annotation family keeps beside a part of its PMI, regeneration data, tables,
// text blocks, crosshatches, weld symbols and tolerance features: the text form writes
// it, reads it back into a new part and writes the same text again; a value its reader
// cannot take is refused with its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/annotation.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/annotation_regen.h"
#include "zjhost/annotation_tolerance.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// An annotation (1), a tolerance feature (2) and a drafting entity (3).
const char* kPart = R"({"version": 48, "entities": [
  {"id": 1, "type": 158, "class": "ANNOT_annotation"},
  {"id": 2, "type": 251, "class": "TOL_FEAT_feature"},
  {"id": 3, "type": 25}]})";

// The first entity of the part of the type and subtype that is no PMI display.
tag_t entity(tag_t part, int type, int subtype = 0) {
  // The display test matters on the second call, after the reread: by then the part also holds the
  // display annotation made in fill, which must not be taken for the plain annotation of kPart.
  for (tag_t e : zjhost::rm::entities_of_part(zjhost::rm_part_of(part)))
    if (zjhost::rm::find_entity(e)->type() == type && RM_ask_entity_subtype(e) == subtype &&
        zjhost::pmi::display(e).pd == NULL_TAG)
      return e;
  // Callers get NULL_TAG rather than a test failure, so a test that relies on the lookup has to
  // check the tag itself.
  return NULL_TAG;
}

// Hands the host, through the services the conversion calls, a value for every map.
void fill(tag_t part) {
  // The ids 1, 2 and 3 of kPart belong to the text, not to the host, so the entities are found by
  // type; each of the three types occurs once in kPart.
  const tag_t annotation = entity(part, 158), feature = entity(part, 251), aid = entity(part, 25);

  // PMI: the global set, a display annotation and a transform.
  const tag_t set = PMI_GLOBALSET_create(part);
  // The feature goes in before the annotation, and the test expects the members back in that
  // order, not in the order of the ids.
  PMI_GLOBALSET_add_member(set, feature);
  PMI_GLOBALSET_add_member(set, annotation);
  PMI_GLOBALSET_set_release_number(set, 1872);
  const tag_t pd = zjhost::pmi::add_product_definition(part, false, {feature}, false);
  const tag_t display = SMSP_PD_create_display_annotation(pd, feature);
  const int settings[3] = {4, 0, 9};
  ANNOT_set_display_settings(display, settings);
  const tag_t objects[2] = {aid, annotation};
  ANNOT_add_objects(display, 2, objects);
  const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ANNOT_set_xform(annotation, zjhost::pmi::add_xform(matrix, NULL_TAG));

  // Regeneration data, text types and crosshatch lines.
  const double point[3] = {1.5, -2.25, 0.125};
  // Fractions such as 1.5, -2.25 and 0.125 are sums of powers of two, so the test can compare them
  // with == after the trip through decimal text.
  ANN_BASE_write_reference_coordinate(annotation, point);
  DIM_MODL_set_origin_distance(aid, 12.75);
  // Index 2 is set before index 1, so the types are not handed over in index order; the test asks
  // index 2 and expects 5.
  ANN_TEXT_set_type(annotation, 2, 5);
  ANN_TEXT_set_type(annotation, 1, 3);
  int values[20];
  // Runs from -7 in steps of 3, so the last value is 19 * 3 - 7 = 50, which the test looks for at
  // index 19 of the second line.
  for (int i = 0; i < 20; ++i) values[i] = i * 3 - 7;
  // The line at offset 4 is added before the one at offset 0; the test expects offset 4 first, so
  // the lines keep the order of the calls and are not sorted by offset.
  ANN_XHATCH_add_crosshatch_definition_data(aid, 4, 2, values);
  ANN_XHATCH_add_crosshatch_definition_data(aid, 0, 1, values);

  // Cells and a section position.
  TABNOT_cell_prefs_t prefs;
  prefs.spreadsheet = aid;
  prefs.style = 6;
  const tag_t cell = Orv::TABNOT_cellFactory::object(&prefs);
  // The escape ends at the <, which is no hex digit, so the text holds one control character of
  // value 1 followed by a plain <F2>; both must survive the text form.
  TABNOT_cell_set_text(cell, "Qty\x01<F2>");
  const tag_t note = zjhost::annot::make_table_object(part, TABNOTClassId);
  const tag_t section = zjhost::annot::make_table_object(part, TABNOT_sectionClassId);
  zjhost::annot::set_table_list(note, TABNOT_lists::sectionsAttId, {section});
  const double position[3] = {10, 20.5, -1};
  Orv::TABNOT::SetSectionPosition(zjhost::object_of_tag(note), 0, position);

  // A weld symbol with its preferences, text parameters, blank state and standard.
  PMI_WELD_data_s weld{};
  // The struct was value-initialised, so each text and count not set here is empty or zero.
  weld.basic_symbol[0] = 7;
  weld.symbol_size = 0.5;
  std::snprintf(weld.standard, sizeof weld.standard, "ISO");
  std::snprintf(weld.dimension_text[1], sizeof weld.dimension_text[1], "a5");
  // A writable array, as tail_texts points to char that is not const. It lives only until fill
  // returns, while the test reads TIG from the symbol much later.
  char tail[] = "TIG";
  char* tails[] = {tail};
  weld.tail_count = 1;
  weld.tail_texts = tails;
  WELD_SYM_leader_data_s leader{};
  leader.count = 1;
  leader.leaders[0].origin[0] = 3.0;
  WELD_SYM_creation_data_s creation{};
  const double origin[3] = {1, 2, 3};
  WELD_SYM_init_creation_data(&creation, origin, &leader, &weld);
  tag_t symbol = NULL_TAG;
  // ASSERT_EQ needs a function returning void. On failure it leaves fill only: the calling test
  // runs on with a part that is not fully set.
  ASSERT_EQ(WELD_SYM_create_weld_symbol(0, &creation, &symbol), 0);
  const ANN_line_arrow_prefs_s arrows{{2, 3, 4}, {1, 1, 2}, {5, 5, 5}};
  ANN_set_object_line_arrow_preferences(symbol, &arrows);
  const ANN_TEXT_parms_s parms{6, 2, 1, 45.0, 3.5, 1.25, 0.5, 2.0};
  ANN_TEXT_set_text_parms(symbol, 3, &parms);
  ES_write_blank_status(aid, 1);
  ANN_GBL_set_weld_symbol_std(part, 2);

  // Tolerance features: flags, zones, a rules and a label table, datums and a design.
  TOL_FEAT_set_status_flag(feature, 12);
  TOL_FEAT_add_update_status(feature, 3);
  TOL_FEAT_set_attribute_flag(feature, 0x30);
  // From here some fields are written straight into the host's object through the reference, with
  // no service call in between.
  zjhost::tol::Object& f = zjhost::tol::object(feature);
  // The six values match the list of 6 that the reader demands of a zone. The fifth, 0.125, is the
  // one the test reads back as half.
  f.zones.push_back(FCF_zone_s{7, {1, 0, 2}, 1, 0.25, 0.125, 4.0});
  f.subfeatures[2] = aid;
  f.consistent = false;
  f.rules_table = true;
  f.keyword_text = "<INT>";
  const tag_t rules = TOL_FEAT_MODEL_ask_rules_table(feature);
  const int rule[6] = {1, 2, 3, 4, 5, 6};
  // The last argument takes the place of the rule's second word: {1, 2, 3, 4, 5, 6} copied with 11
  // is looked up by the test as {1, 11, 3, 4, 5, 6}.
  GDT_RULES_copy_rule(rules, rule, 11);
  const tag_t labels = TOL_FEAT_ask_label_table(part);
  TOL_FEAT_LABEL_TABLE_new_label(labels, "A", NULL_TAG);
  const tag_t datum = Orv::TOL_FEAT_datumFactory::create_datum(part);
  TOL_FEAT_add_datum(feature, datum);
  const tag_t design = Orv::FEAT_designFactory::with_subsets(feature, 0, nullptr, 0, NULL_TAG, NULL_TAG, nullptr);
  const tag_t frule = zjhost::tol::new_rule(design, true);
  const tag_t frecs[2] = {aid, annotation};
  FEAT_feature_rule_set_frecs(frule, 2, frecs);
  const int packed[3] = {9, 8, 7};
  FEAT_feature_rule_set_packed_indices(frule, 3, packed);
  const tag_t faces = zjhost::tol::new_face_set(design);
  // The member goes into list 1 and list 0 is never made, which is why the test expects the sizes
  // -1 and 1: -1 stands for a list that is absent, not for an empty one.
  const tag_t member = zjhost::tol::new_member(faces, 1, true);
  FACE_SET_member_set_counts(member, 2, 5);
  // This count is kept apart from the number of rules: it is set to 4, while the design answers 1
  // rule in the test.
  FEAT_design_set_count(design, 4);
}

// Writes the filled part, reads that text into a reset host and writes it again. Equal texts show
// that nothing changed on the way, and the queries after that show that the values landed where
// the services look for them.
TEST(AnnotationSavedState, WhatTheConversionHandsTheHostRoundTrips) {
  tag_t part = zjhost::text_form::read(kPart);
  fill(part);
  const std::string first = zjhost::text_form::write(part);
  // The comparison of the two texts would also pass if a value were missing from both, so each
  // member has to be seen in the first text.
  for (const char* name :
       {"pmi_global_set", "pmi_display", "annotation_xform", "reference_coordinate", "origin_distance", "text_types",
        "crosshatch_lines", "cell_text", "cell_preferences", "section_position", "weld_symbol",
        "line_arrow_preferences", "text_parameters", "blank_status", "weld_symbol_standard", "tolerance",
        "feature_designs", "feature_design", "feature_rule", "face_set_lists", "face_set_member", "tolerance_datums",
        "label_table", "rules_table", "labels"}) {
    // The quotes make the search match a whole member name; without them "tolerance" would be
    // found inside "tolerance_datums" and "feature_design" inside "feature_designs".
    EXPECT_NE(first.find(std::string("\"") + name + "\""), std::string::npos) << name;
  }

  // Drops what fill left in the host, so that the answers below can come only from the text. Tags
  // taken before this point must not be used after it.
  zjhost::reset_all();
  part = zjhost::text_form::read(first);
  EXPECT_EQ(zjhost::text_form::write(part), first);

  // A few values through the host's own queries.
  const tag_t annotation = entity(part, 158), feature = entity(part, 251), aid = entity(part, 25);
  ASSERT_NE(annotation, NULL_TAG);
  const tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  EXPECT_EQ(zjhost::pmi::global_set_members(set), (std::vector<tag_t>{feature, annotation}));
  EXPECT_EQ(zjhost::pmi::release_number_of(set), 1872);
  EXPECT_EQ(zjhost::annot::origin_distance(aid), 12.75);
  EXPECT_EQ(zjhost::annot::reference_coordinate(annotation), (std::vector<double>{1.5, -2.25, 0.125}));
  EXPECT_EQ(ANN_TEXT_ask_type(annotation, 2), 5);
  const std::vector<zjhost::annot::CrosshatchLine> lines = zjhost::annot::crosshatch_lines(aid);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].offset, 4);
  EXPECT_EQ(lines[1].values.at(19), 50);
  EXPECT_EQ(ES_ask_blank_status(aid), 1);
  EXPECT_EQ(ANN_GBL_ask_weld_symbol_std(part), 2);
  // Exactly one symbol: the read has made it once, and the one from before the reset is gone.
  ASSERT_EQ(zjhost::weld::symbols().size(), 1u);
  EXPECT_STREQ(zjhost::weld::symbols()[0].data.dimension_text[1], "a5");
  EXPECT_EQ(zjhost::weld::symbols()[0].tails, std::vector<std::string>{"TIG"});
  EXPECT_TRUE(TOL_FEAT_ask_status_flag(feature, 12));
  EXPECT_EQ(zjhost::tol::find(feature)->zones.at(0).half, 0.125);
  EXPECT_FALSE(zjhost::tol::find(feature)->consistent);
  const int rule[6] = {1, 11, 3, 4, 5, 6};
  EXPECT_TRUE(GDT_RULES_has_rule(TOL_FEAT_MODEL_ask_rules_table(feature), rule));
  EXPECT_NE(TOL_FEAT_LABEL_TABLE_find(TOL_FEAT_ask_label_table(part), "A"), NULL_TAG);
  const tag_t design = TOL_FEAT_ask_design(feature);
  EXPECT_EQ(FEAT_design_ask_part(design), part);
  EXPECT_EQ(FEAT_design_ask_num_rules(design), 1);
  int sizes[2];
  FACE_SET_ask_list_sizes(FEAT_design_ask_face_set(design), sizes);
  EXPECT_EQ(sizes[0], -1);
  EXPECT_EQ(sizes[1], 1);
}

TEST(AnnotationSavedState, AValueItsReaderCannotTakeIsRefusedWithItsPlace) {
  // Each pair is a member to splice into the entity and a fragment of the expected error. Where
  // the fragment starts with "entity 1", the place is checked as well as the reason.
  const std::pair<const char*, const char*> cases[] = {
      {R"("reference_coordinate": [1, 2])", "entity 1 reference_coordinate: reference_coordinate must be a list of 3"},
      {R"("pmi_display": {"product_definition": {"tag": 0}, "attribute": {"tag": 0}, "settings": [1, 2, 3]})",
       "entity 1 pmi_display: pmi_display lacks \"objects\""},
      {R"("text_types": [[1]])", "text_types entry must be a list of 2"},
      {R"("crosshatch_lines": [[0, 1, [1, 2]]])", "crosshatch line values must be a list of 20"},
      {R"("section_position": [1, "2", 3])", "entity 1 section_position"},
      {R"("tolerance": {"bogus": 1})", "tolerance has an unknown member \"bogus\""},
      {R"("tolerance": {"zones": [[1]]})", "entity 1 tolerance: tolerance zones must be a list of 6"},
      {R"("face_set_lists": [null, [{"tag": 9}]])", "link to id 9, which is not in the part"},
      {R"("line_arrow_preferences": {"colour": [1, 2, 3], "font": [1, 2, 3], "width": [1, 2]})",
       "line_arrow_preferences width must be a list of 3"},
  };
  for (const auto& [member, message] : cases) {
    SCOPED_TRACE(member);
    // The part has the single entity 1, so a link to id 9 cannot be resolved, whatever member
    // holds it.
    const std::string why = refusal(std::string(R"({"version": 48, "entities": [{"id": 1, "type": 25, )") + member + "}]}");
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
  // Members of the part: a global set that is no set, a weld standard that is no number.
  const std::pair<const char*, const char*> part_cases[] = {
      {R"("pmi_global_set": {"set": {"tag": 1}, "members": [], "release": 3})", "must be a PMI_GLOBALSET"},
      {R"("weld_symbol_standard": 1.5)", "part weld_symbol_standard"},
      {R"("feature_designs": [{"tag": 1}])", "feature_designs must name designs"},
  };
  for (const auto& [member, message] : part_cases) {
    SCOPED_TRACE(member);
    // Here the member stands before the entities. The links to tag 1 do resolve, so these cases
    // reach the check of what kind of object the link names.
    const std::string why = refusal(std::string(R"({"version": 48, )") + member + R"(, "entities": [{"id": 1, "type": 25}]})");
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

// A weld symbol's fixed texts and leaders keep to their sizes.
TEST(AnnotationSavedState, WeldSymbolTextsAndLeadersKeepToTheirSizes) {
  tag_t part = zjhost::text_form::read(kPart);
  // An empty symbol is written with an empty standard and an empty leader list, and those two
  // pieces of text are what the edits below replace.
  PMI_WELD_data_s weld{};
  WELD_SYM_leader_data_s leader{};
  WELD_SYM_creation_data_s creation{};
  const double origin[3] = {0, 0, 0};
  WELD_SYM_init_creation_data(&creation, origin, &leader, &weld);
  tag_t symbol = NULL_TAG;
  ASSERT_EQ(WELD_SYM_create_weld_symbol(0, &creation, &symbol), 0);
  const std::string text = zjhost::text_form::write(part);
  const std::string key = "\"standard\": \"\"";
  ASSERT_NE(text.find(key), std::string::npos);
  // The first text has 10 characters, over the limit of 7. The second has only 3, but the middle
  // one is a null character, at which a C string in the fixed array would end.
  const std::pair<std::string, const char*> edits[] = {
      {"\"standard\": \"ISO-2553-X\"", "standard must be a text of at most 7 characters"},
      {"\"standard\": \"A\\u0000B\"", "standard must be a text of at most 7 characters"},
  };
  for (const auto& [edit, message] : edits) {
    SCOPED_TRACE(edit);
    std::string bad = text;
    // Each edit works on a fresh copy of the good text, so a refusal is due to that edit alone.
    // The key was asserted to be present, as replace throws for a position of npos.
    bad.replace(bad.find(key), key.size(), edit);
    const std::string why = refusal(bad);
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
  std::string eight = text;
  const std::string leaders = "\"leaders\": []";
  ASSERT_NE(eight.find(leaders), std::string::npos);
  std::string many = "\"leaders\": [";
  // Builds eight leaders of two points each, with a comma before all but the first; the closing
  // bracket is added when the list is put in place.
  for (int i = 0; i < 8; ++i) many += std::string(i ? "," : "") + "[[0,0,0],[0,0,1]]";
  eight.replace(eight.find(leaders), leaders.size(), many + "]");
  // Only the type of the error is checked here, not its wording or place.
  EXPECT_THROW(zjhost::text_form::read(eight), zjhost::text_form::Error);
}

}  // namespace
