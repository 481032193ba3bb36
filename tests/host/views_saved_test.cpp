// What the views family keeps beside a part (view settings, layouts and the display,
// matrices, drawings, hinge lines, layers, view dependence, owners, display
// properties and display roots) is written in the text form and comes back with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/views.h"
#include "zjhost/views_display.h"

namespace {

// Two views, a layout, a drawing, a display root, a body, a face and a point.
constexpr const char* kPart = R"({"version": 48, "entities": [
  {"id": 1, "type": 60, "subtype": 7}, {"id": 2, "type": 60, "subtype": 10}, {"id": 3, "type": 61},
  {"id": 4, "type": 62}, {"id": 5, "type": 53, "subtype": 21}, {"id": 6, "type": 70}, {"id": 7, "type": 71},
  {"id": 8, "type": 2}]})";

// The order of the members matters, because tags_of fills them by position.
struct Tags {
  tag_t view, drawing_view, layout, drawing, root, body, face, point, matrix;
};

// The entities of a part by their type (the views in their order).
Tags tags_of(tag_t part) {
  // The entity lists are asked with the tag that rm_part_of gives, not with the part tag itself.
  const tag_t rm_part = zjhost::rm_part_of(part);
  // Gives the entity of a type at a position counted from 0, or NULL_TAG when there are too few.
  // With two views, first(60, 1) is the second one, while first(55) is null in a freshly read
  // part, which has no matrix entity yet.
  auto first = [rm_part](int type, std::size_t n = 0) {
    std::vector<tag_t> e = zjhost::rm::entities_of_type(rm_part, type);
    return n < e.size() ? e[n] : NULL_TAG;
  };
  // These must stay in the order of the members of Tags. Swapping two would still compile, since
  // they are all tags.
  return {first(60), first(60, 1), first(61), first(62), first(53), first(70), first(71), first(2), first(55)};
}

// Gives a part one or more values of each kind, writes it, reads the text as a second part and
// asks that part for the values. Nothing is reset in between, so the checks have to use the tags
// in n and not those in t.
TEST(ViewsSaved, WhatTheConversionGaveTheHostComesBackAndWritesTheSame) {
  const tag_t part = zjhost::text_form::read(kPart);
  Tags t = tags_of(part);

  // View settings.
  const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // The matrix is not symmetric, so a transposed copy would not compare equal.
  VIEW_set_matrix(t.view, matrix);
  VIEW_set_scale(t.view, 2.5);
  VIEW_set_front_clip(t.view, true, 3.25);
  DSS_perspective_t perspective{1, 40.0};
  VIEW_set_perspective(t.view, &perspective);
  VIEW_create_shade_data(t.view);
  VIEW_lw_data_s slots[VIEW_LW_SLOTS];
  // The slots are read, one is changed and the whole array is set again, so the other slots keep
  // what creating the shade data gave them.
  VIEW_ask_lw_shade_data(t.view, slots);
  // The name contains a control character, which the text form must escape and restore. The hex
  // escape ends at the dot, because a dot is not a hex digit.
  std::strcpy(slots[2].file_name, "back\x01.img");
  slots[2].reals[7] = 0.5;
  slots[2].ints[0] = 3;
  slots[2].flag = true;
  VIEW_set_lw_shade_data(t.view, slots);
  // The mask includes a word with all bits set, which is -1 as a signed integer, and a zero word
  // that must not be dropped.
  const int mask[3] = {-1, 0, 5};
  VIEW_set_layer_mask(t.view, 3, mask);
  VIEW_set_included_objects(t.view, 1, &t.drawing_view);
  VIEW_set_member_view_sils(t.view, false);
  VIEW_set_solid_display_params(t.view, true, false, 1, 2, 3, 4);
  DSS_VIEW_set_back_clip(t.view, true, -2.0);
  // The text form holds 27 display words and refuses a list of another length. Index 27, counted
  // from 1, reaches the last of them.
  VWDISP_write(t.view, 27, 9);
  VIEW_set_parent(t.drawing_view, t.view);
  // A matrix entity, a layout with its views on the display, a drawing, a hinge line.
  const double values[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
  // The call fills in t.matrix, which was null until now because the part began without an entity
  // of type 55.
  ES_create_matrix_in_part(part, values, 0, &t.matrix);
  // The two views get different bounds, with negative and fractional numbers. The bounds of the
  // second are compared in full after the reading.
  const double b1[4] = {0, 1, 0, 2}, b2[4] = {-1, 0, -3, 0.5};
  LAYOUT_add_view_to_layout(t.layout, t.view, b1);
  LAYOUT_add_view_to_layout(t.layout, t.drawing_view, b2);
  LAYOUT_set_drawing_layout(t.layout, true);
  // The DISPLAY_ calls that follow name no display root, so the root they work on has to be set
  // before them.
  zjhost::views::set_display_root(t.root);
  DISPLAY_set_current_layout(t.layout);
  DISPLAY_add_view_to_layout(t.layout, t.view, 3);
  // The detached view is put straight into the display state. Later the drawing view must be
  // detached and the other view must not be.
  zjhost::views::display().detached.insert(t.drawing_view);
  Orv::Drawing::ViewAuxiliary::SetHingeLine(t.drawing_view, t.point);
  DWG_set_units(t.drawing, 2);
  const double scale[2] = {1, 4}, size[2] = {297, 210};
  DWG_set_scale(t.drawing, scale);
  DWG_set_size(t.drawing, size);
  // Layers, view dependence and owners.
  ES_set_layer(t.point, 7);
  ES_VDG_make_dependent(t.point, t.view);
  // The calls take the addresses of the tags. The face comes first and its owner second, and
  // estt32 on the new face must then give the new body.
  es0150(&t.face, &t.body);
  // Display properties.
  ES_write_translucency_conv(t.body, 40);
  ES_write_shaded(t.body, 1);
  ES_write_face_color_inherit_conv(t.face);
  const int grid[2] = {4, 6};
  ES_write_grid_counts(t.face, grid);
  // The display root's settings.
  DISPLAY_set_curve_tol(0.01);
  DISPLAY_set_drawing_background_color(5);
  DISPLAY_set_adv_vis_update_mode(2);
  // Starting from zeros, a few far-off members are set. The text form needs 9 slots, so slots[8]
  // is the last one.
  SRFANL_data_s analysis{};
  analysis.mode = 3;
  analysis.e[5] = 1.5;
  analysis.slots[8].extra[5] = -7.0;
  analysis.slots[8].num_colors = 12;
  DISPLAY_set_analysis_data(&analysis);
  // The face analysis is written directly into the record of the root, so the flag that says it is
  // there has to be set along with its data.
  zjhost::views::display_root_data(t.root).has_face_analysis = true;
  zjhost::views::display_root_data(t.root).face_analysis.refl_image_name = "sky";

  const std::string text = zjhost::text_form::write(part);
  const tag_t again = zjhost::text_form::read(text);
  const Tags n = tags_of(again);
  // The matrix entity was made by a service and was not in the first text, so its presence shows
  // that entities created later are written too.
  ASSERT_NE(n.matrix, NULL_TAG);
  // The text of the second part must be the same, which also covers members without a check of
  // their own below.
  EXPECT_EQ(zjhost::text_form::write(again), text);

  double m[9];
  VIEW_ask_matrix(n.view, m);
  EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(matrix, matrix + 9));
  EXPECT_EQ(VIEW_ask_scale(n.view), 2.5);
  logical on = false;
  double distance = 0;
  VIEW_ask_front_clip(n.view, &on, &distance);
  EXPECT_TRUE(on);
  EXPECT_EQ(distance, 3.25);
  VIEW_ask_perspective(n.view, &perspective);
  EXPECT_EQ(perspective.flags, 1);
  EXPECT_EQ(perspective.distance, 40.0);
  EXPECT_TRUE(VIEW_has_lw_shade_data(n.view));
  VIEW_lw_data_s back[VIEW_LW_SLOTS];
  VIEW_ask_lw_shade_data(n.view, back);
  EXPECT_STREQ(back[2].file_name, "back\x01.img");
  EXPECT_EQ(back[2].reals[7], 0.5);
  EXPECT_EQ(back[2].ints[0], 3);
  EXPECT_TRUE(back[2].flag);
  EXPECT_EQ(VIEW_ask_layer_mask(n.view), std::vector<int>(mask, mask + 3));
  int count = 0;
  tag_t* included = nullptr;
  VIEW_ask_included_objects(n.view, &count, &included);
  // The count is asserted before the first element is read, since the array can't be indexed if
  // nothing came back.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(included[0], n.drawing_view);
  SM_free(included);
  const zjhost::views::ViewSettings& s = zjhost::views::settings(n.view);
  EXPECT_FALSE(s.member_view_sils);
  // The six values went in as true, false, 1, 2, 3 and 4, so the last of the four integers is 4.
  EXPECT_TRUE(s.sd_b1 && !s.sd_b2 && s.sd_i[3] == 4);
  EXPECT_TRUE(s.dss_back_on && s.dss_back == -2.0);
  EXPECT_EQ(VWDISP_read(n.view, 27), 9);
  EXPECT_EQ(VIEW_ask_parent(n.drawing_view), n.view);

  double got[9];
  ES_ask_matrix_values_of_entity(n.matrix, got);
  EXPECT_EQ(std::vector<double>(got, got + 9), std::vector<double>(values, values + 9));
  EXPECT_EQ(LAYOUT_ask_num_views_in_layout(n.layout), 2);
  // Views are counted from 1 here, so the second is the drawing view that was added last.
  EXPECT_EQ(LAYOUT_ask_nth_view(n.layout, 2), n.drawing_view);
  double bounds[4];
  LAYOUT_ask_view_bounds(n.layout, n.drawing_view, bounds);
  EXPECT_EQ(std::vector<double>(bounds, bounds + 4), std::vector<double>(b2, b2 + 4));
  EXPECT_TRUE(LAYOUT_is_drawing_layout(n.layout));
  // This is asked before the display root is set for the new part, so the reading itself must have
  // made the new layout current.
  EXPECT_EQ(DISPLAY_ask_current_layout(), n.layout);
  // The 3 is the sequence given when the view was added to the layout on the display.
  EXPECT_EQ(DSS_VIEW_ask_active_vseq_of_tag(n.view), 3);
  EXPECT_TRUE(DISPLAY_is_detached_view(n.drawing_view));
  EXPECT_FALSE(DISPLAY_is_detached_view(n.view));
  EXPECT_EQ(Orv::Drawing::ViewAuxiliary::GetHingeLine(n.drawing_view), n.point);
  int units = 0, angle = 0;
  // The drawing calls return 0 when the value could be read, and the status is checked beside the
  // value.
  EXPECT_EQ(DWG_ask_units(n.drawing, &units), 0);
  EXPECT_EQ(units, 2);
  EXPECT_NE(DWG_ask_projection_angle(n.drawing, &angle), 0);  // never set, still unreadable
  double dsize[2];
  EXPECT_EQ(DWG_ask_size(n.drawing, dsize), 0);
  EXPECT_EQ(dsize[1], 210.0);

  EXPECT_EQ(ES_ask_layer(n.point), 7);
  EXPECT_TRUE(ES_VDG_is_dependent_in_view(n.point, n.view));
  EXPECT_EQ(estt32(&n.face), n.body);

  int translucency = 0;
  ES_read_translucency(n.body, &translucency);
  EXPECT_EQ(translucency, 40);
  EXPECT_EQ(ES_read_shaded(n.body), 1);
  // The face was told to inherit its colour, and 0x7fff is what asking for the colour must give in
  // that case.
  EXPECT_EQ(ES_ask_color_with_inheritance(n.face), 0x7fff);
  int counts[2];
  ES_read_grid_counts(n.face, counts);
  EXPECT_EQ(counts[1], 6);

  // From here on the display calls must answer for the root of the new part. Without this step
  // they could still answer from the root of the first part, which holds the same numbers.
  zjhost::views::set_display_root(n.root);
  EXPECT_EQ(DISPLAY_ask_curve_tol(), 0.01);
  EXPECT_EQ(DISPLAY_ask_adv_vis_update_mode(), 2);
  const zjhost::views::DisplayRootData& root = zjhost::views::display_root_data(n.root);
  EXPECT_EQ(root.current_layout, n.layout);
  EXPECT_EQ(root.background_color, 5);
  ASSERT_TRUE(DISPLAY_has_analysis_data());
  SRFANL_data_s read_back{};
  SRFANL_read_rec(&read_back);
  EXPECT_EQ(read_back.mode, 3);
  EXPECT_EQ(read_back.e[5], 1.5);
  EXPECT_EQ(read_back.slots[8].extra[5], -7.0);
  EXPECT_EQ(read_back.slots[8].num_colors, 12);
  EXPECT_TRUE(root.has_face_analysis);
  EXPECT_EQ(root.face_analysis.refl_image_name, "sky");
}

// Compares the text before and after a round of asking. Merely looking at a part must not change
// what is saved for it.
TEST(ViewsSaved, AskingLeavesNothingToWrite) {
  const tag_t part = zjhost::text_form::read(kPart);
  const Tags t = tags_of(part);
  const std::string before = zjhost::text_form::write(part);
  // Askers make default records; a record of defaults writes nothing.
  VIEW_ask_scale(t.view);
  double values[9];
  // The matrix values are asked of a view, which is not a matrix entity, so even such a request
  // must leave no record in the text.
  ES_ask_matrix_values_of_entity(t.view, values);
  int units = 0;
  DWG_ask_units(t.drawing, &units);
  ES_read_shaded(t.body);
  zjhost::views::display_root_data(t.root);
  // A scale that is changed and then set back to 1.0 counts as a default again. What decides is
  // the value at the time of writing, not whether it was ever set.
  VIEW_set_scale(t.view, 3.0);
  VIEW_set_scale(t.view, 1.0);
  EXPECT_EQ(zjhost::text_form::write(part), before);
}

TEST(ViewsSaved, AValueTheHostCannotTakeIsRefusedWithItsPlace) {
  // At 300 characters the name is over both limits tested with it, 132 for a shade data file and
  // 272 for a reflection image.
  const std::string long_name(300, 'x');
  // Each case is one member, added to entity 1 of type 60 and paired with a piece of the expected
  // message. Of the 16-bit cases, 65537 would wrap to 1 and -32769 to 32767 if they were narrowed
  // without a range check, so both would look like valid values.
  const std::pair<std::string, const char*> cases[] = {
      {R"("view_settings": {"scale": "2"})", "entity 1 view_settings: scale must be a number"},
      {R"("view_settings": {"zoom": 2})", "view_settings has an unknown member \"zoom\""},
      {R"("view_settings": {"display_words": [1, 2, 3]})", "display_words must be a list of 27"},
      {R"("view_settings": {"fog_mode": 65537})", "fog_mode must be a 16-bit integer"},
      {R"("view_settings": {"fog_mode": -32769})", "fog_mode must be a 16-bit integer"},
      {R"("view_settings": {"included": [{"tag": 9}]})", "link to id 9, which is not in the part"},
      {R"("view_settings": {"lw_shade_data": [{}, {}, {}, {}, {}, {}]})", "holds file, reals, ints and flag"},
      {R"("view_settings": {"lw_shade_data": [{"file": ")" + long_name +
           R"(", "reals": [0,0,0,0,0,0,0,0], "ints": [0,0,0,0,0], "flag": false}, {}, {}, {}, {}, {}]})",
       "at most 132 characters"},
      {R"("layout_views": {"views": [{"view": {"tag": 1}}]})", "a layout view holds its view and bounds"},
      {R"("display_view": {"sequence": 1.5})", "entity 1 display_view: sequence must be an integer"},
      {R"("matrix_values": [1, 0, 0, 0, 1, 0, 0, 0])", "matrix_values must be a list of 9"},
      {R"("drawing_settings": {"scale": [1]})", "scale must be a list of 2"},
      {R"("hinge_line": 3)", "entity 1 hinge_line"},
      {R"("entity_layer": "7")", "entity_layer must be an integer"},
      {R"("view_dependent": {"tag": 4})", "link to id 4, which is not in the part"},
      {R"("display_props": {"grid": [1, 2, 3]})", "grid must be a list of 2"},
      {R"("display_root_data": {"analysis": {"slots": [{}]}})", "slots must be a list of 9"},
      {R"("display_root_data": {"face_analysis": {"refl_image_name": ")" + long_name + R"("}})",
       "at most 272 characters"},
  };
  for (const auto& [member, message] : cases) {
    SCOPED_TRACE(member);
    // The member is placed inside the entity, after its type, so most messages can name entity 1
    // as the place.
    const std::string why = refusal(R"({"version": 48, "entities": [{"id": 1, "type": 60, )" + member + "}]}");
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

}  // namespace
