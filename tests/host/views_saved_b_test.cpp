// What the views family keeps of a converted part beside its records - view labels,
// environment cubes, layout perspectives, light sources, section views and edits,
// silhouettes, section lines and the palette - goes through the text form and comes
// back, and a malformed value is refused with its place.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/views.h"

namespace {

// A part of named entities for the services to act on.
constexpr const char* kPart = R"({"version": 48, "entities": [
  {"id": 1, "type": 60, "name": "V1", "records": []},
  {"id": 2, "type": 60, "name": "V2", "records": []},
  {"id": 3, "type": 158, "name": "LABEL", "records": []},
  {"id": 4, "type": 61, "name": "LAYOUT", "records": []},
  {"id": 5, "type": 201, "name": "LINE", "records": []},
  {"id": 6, "type": 201, "name": "SEGMENT", "records": []},
  {"id": 7, "type": 3, "name": "CURVE", "records": []},
  {"id": 8, "type": 71, "name": "FACE", "records": []},
  {"id": 9, "type": 201, "name": "GROUP", "records": []}]})";

// Maps each entity's name to its tag. Of two entities with the same name the later one wins, so
// the names in the part have to be unique.
std::map<std::string, tag_t> by_name(tag_t part) {
  std::map<std::string, tag_t> out;
  for (tag_t t : zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part)))
    out[Orv::OM::UserObjectName::Get(t)] = t;
  return out;
}

// Hands every service a value; the light source is made in the part.
void give_values(tag_t part) {
  // The lookups use operator[], so a mistyped name would quietly give a zero-initialised tag
  // instead of failing here. LAMP and SUN are not in this map, because they are created further
  // down.
  std::map<std::string, tag_t> e = by_name(part);
  const tag_t v1 = e["V1"], v2 = e["V2"];
  // UICO_set_color and DRAWINGS_root_set_rotation_label are given no part, so the work part is
  // chosen before either is called.
  CONTEXT_set_work_part(part);

  VIEW_set_label_pointer(v1, e["LABEL"]);
  VIEW_LABEL_prefs_s prefs{};
  prefs.kind = 2;
  prefs.letter_format = 3;
  prefs.line = 4;
  // The text is 15 characters long, well within the 132 that the text form accepts. Its angle
  // brackets must come back unchanged.
  std::strcpy(prefs.text, "SECTION <A>-<A>");
  VIEW_set_view_label_parms(v1, &prefs);
  VIEW_set_view_letter_attr(v1, "B");
  DRAWINGS_root_set_rotation_label(e["LABEL"]);

  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {1, 2, 3};
  // A few elements of each array are set, each at a different index, so an element that is
  // dropped, shifted or put in the wrong wall shows up when it is read back.
  VIEW_wall_info_t infos[VIEW_ENV_WALLS];
  VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS];
  VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS];
  // 5000000000 is more than 4294967296, the number of values 32 bits can hold, so a reader or
  // writer that narrows the image number to 32 bits changes it.
  infos[2].image = 5000000000LL;
  infos[2].lit = 1;
  infos[5].size = 2.5;
  textures[1].q[2] = -0.5;
  walls[4].d1[0] = 0.25;
  // The four settings 1, 2, 3 and true come back as a, b, c and d, with true read as 1. The
  // backslashes of the path also test the escaping of the text form.
  VIEW_update_env_cube_info(v2, "c:\\env\\udf_1.lst", matrix, origin, 40.0, 1, 2, 3, true, infos, textures, walls);

  // The two perspectives differ in both members and are set for v2 before v1, so one that is kept
  // per layout instead of per view would be caught.
  const DSS_perspective_t near_view{1, 12.5}, far_view{0, 100.0};
  LAYOUT_set_view_perspective(e["LAYOUT"], v2, &far_view);
  LAYOUT_set_view_perspective(e["LAYOUT"], v1, &near_view);

  // The last three of the ten numbers come back as the position of the light, which is why the
  // check expects position[2] to be 30.
  const double doubles[10] = {0.5, 1, 0.5, 0.25, 0, 0, -1, 10, 20, 30};
  const int ints[3] = {7, 8, 9};
  const double cone[3] = {30, 45, 2};
  // The lamp and the sun differ in type, on, scale and flag, so mixing up the two entities shows.
  // For the lamp these are 2, 1, 1.5 and 1.
  const tag_t lamp = ES_create_light_source(part, UString("LAMP"), 2, 1, doubles, ints, 1.5, 1, cone);
  const tag_t sun = ES_create_light_source(part, UString("SUN"), 1, 0, doubles, ints, 1.0, 0, cone);
  // The links are made in the opposite order to the creation of the lights. The check expects SUN
  // before LAMP, so the order of linking must survive and not the order of the entities.
  ES_link_light_source(v1, sun);
  ES_link_light_source(v1, lamp);

  SX_set_status_of_sxview(v2, 3);
  const int display[4] = {1, 2, 3, 4};
  // The same curve gets a whole-entity edit in v2 and a single inserted edit in v1, so both forms
  // are kept at once and must stay under their own view.
  ES_VDE_modify_entire(e["CURVE"], v2, display);
  const ES_VDE_edit_s edit{{1, 2, 3, 4, 5, 6, 7, 8}};
  ES_VDE_insert(e["CURVE"], v1, &edit);
  const double field[2] = {0.5, -2};
  SX_set_sxline_field(e["LINE"], 4, 2, field);

  // The style is -1, so a negative value has to pass through the text form too.
  SL_set_data(e["CURVE"], e["FACE"], 3, -1, 5, 6);
  const tag_t group = e["GROUP"], curve = e["CURVE"];
  eswgeo(&group, &curve);

  // The text form takes lists of 8 integers and 32 reals. The checks look at ints[7] and
  // reals[31], the last of each, so a list cut short is noticed.
  int ftn_ints[SX_FTN_INTS] = {1, 2, 3, 4, 5, 6, 7, 8};
  double ftn_reals[SX_FTN_REALS] = {};
  ftn_reals[31] = 3.25;
  sx_ftn_set_sxline(e["LINE"], ftn_ints, ftn_reals);
  // Neither 0.6 nor 0.8 has an exact binary form, and the check compares doubles for equality, so
  // the text must carry enough digits to give back the same double.
  const double hinge[2] = {0.6, 0.8};
  SX_set_cached_hinge_vector(e["LINE"], hinge);
  const SX_sxseg_data_s seg{{2, 0, 1, 1, 0, 9}};
  SX_set_sxseg_data(e["SEGMENT"], &seg);
  // The matrix is not symmetric: element 1 is 1 and element 3 is -1. Checking element 3 for -1
  // therefore also catches a transposed matrix.
  const double pictorial[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  SX_set_pictorial(e["LINE"], pictorial);

  const double teal[3] = {0, 0.5, 0.5};
  // The palette slot must lie in 1..216, the range named when a slot of 217 is refused. Slot 5
  // lies well inside it.
  UICO_set_color(5, 0, "Teal", teal);
}

// Fills a part, writes it, clears the host and reads the text back, then asks the services for the
// values on the new part.
TEST(ViewsSavedState, WhatTheServicesKeepRoundTripsThroughTheTextForm) {
  tag_t part = zjhost::text_form::read(kPart);
  give_values(part);
  const std::string written = zjhost::text_form::write(part);
  // Clearing the host drops the first part and what was kept for it, so a value found afterwards
  // can come from the text alone.
  zjhost::reset_all();
  part = zjhost::text_form::read(written);
  // Tags from before the reset may no longer be used, so the entities are looked up again by name.
  // This time LAMP and SUN are among them.
  std::map<std::string, tag_t> e = by_name(part);
  const tag_t v1 = e["V1"], v2 = e["V2"];

  using Check = std::function<void()>;
  // Each entry pairs the member name expected in the text with a check of the value behind it.
  // Checks are lambdas returning void, so a failed ASSERT leaves its own lambda and the loop goes
  // on to the next member.
  const std::vector<std::pair<const char*, Check>> members = {
      {"view_label_pointer", [&] { EXPECT_EQ(VIEW_ask_label_pointer(v1), e["LABEL"]); }},
      {"view_label_parms",
       [&] {
         const VIEW_LABEL_prefs_s* p = zjhost::views::view_label_parms(v1);
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(std::vector<int>({p->kind, p->letter_format, p->line}), std::vector<int>({2, 3, 4}));
         EXPECT_STREQ(p->text, "SECTION <A>-<A>");
       }},
      {"view_letter", [&] { EXPECT_EQ(zjhost::views::view_letter(v1), "B"); }},
      {"drawings_rotation_label", [&] { EXPECT_EQ(zjhost::views::rotation_label(), e["LABEL"]); }},
      {"view_env_cube",
       [&] {
         const zjhost::views::EnvCube* c = zjhost::views::env_cube(v2);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->list_file, "c:\\env\\udf_1.lst");
         EXPECT_EQ(c->origin[2], 3.0);
         EXPECT_EQ(c->size, 40.0);
         EXPECT_EQ(std::vector<int>({c->a, c->b, c->c, c->d}), std::vector<int>({1, 2, 3, 1}));
         EXPECT_EQ(c->infos[2].image, 5000000000LL);
         EXPECT_EQ(c->infos[2].lit, 1);
         EXPECT_EQ(c->infos[5].size, 2.5);
         EXPECT_EQ(c->textures[1].q[2], -0.5);
         EXPECT_EQ(c->walls[4].d1[0], 0.25);
       }},
      {"layout_view_perspectives",
       [&] {
         DSS_perspective_t p;
         LAYOUT_ask_view_perspective(e["LAYOUT"], v1, &p);
         EXPECT_EQ(p.flags, 1);
         EXPECT_EQ(p.distance, 12.5);
         LAYOUT_ask_view_perspective(e["LAYOUT"], v2, &p);
         EXPECT_EQ(p.distance, 100.0);
       }},
      {"light_source",
       [&] {
         SH_light_t lamp;
         ES_read_light_source(e["LAMP"], &lamp);
         EXPECT_EQ(lamp.name.utf8(), "LAMP");
         EXPECT_EQ(std::vector<int>({lamp.type, lamp.on, lamp.flag, lamp.ints[2]}), std::vector<int>({2, 1, 1, 9}));
         EXPECT_EQ(lamp.position[2], 30.0);
         EXPECT_EQ(lamp.scale, 1.5);
         EXPECT_EQ(lamp.cone[1], 45.0);
       }},
      {"view_light_links",
       [&] { EXPECT_EQ(zjhost::views::light_links(v1), std::vector<tag_t>({e["SUN"], e["LAMP"]})); }},
      {"sxview_status", [&] { EXPECT_EQ(SX_ask_status_of_sxview(v2), 3); }},
      {"view_dependent_edits",
       [&] {
         // The view tells the two kinds of edit apart: v2 holds the whole-entity values and v1 the
         // inserted list, in line with what give_values stored.
         const auto entire = zjhost::views::vde(e["CURVE"], v2).entire;
         ASSERT_TRUE(entire.has_value());
         EXPECT_EQ((*entire)[3], 4);
         const auto& edits = zjhost::views::vde(e["CURVE"], v1).edits;
         ASSERT_EQ(edits.size(), 1u);
         EXPECT_EQ(edits[0].values[7], 8);
       }},
      {"sxline_fields",
       [&] {
         int count = 0;
         double* values = nullptr;
         SX_ask_sxline_field(e["LINE"], 4, &count, &values);
         ASSERT_EQ(count, 2);
         EXPECT_EQ(values[1], -2.0);
         // The values are handed over in allocated storage, so the caller frees them.
         SM_free(values);
       }},
      {"silhouette_data",
       [&] {
         const SL_data_s* d = zjhost::views::sl_data(e["CURVE"]);
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->face, e["FACE"]);
         EXPECT_EQ(std::vector<int>({d->type, d->style, d->extra1, d->extra2}), std::vector<int>({3, -1, 5, 6}));
       }},
      {"silhouette_geometry", [&] { EXPECT_EQ(zjhost::views::geometry_of(e["GROUP"]), e["CURVE"]); }},
      {"sxline_ftn_data",
       [&] {
         int ints[SX_FTN_INTS];
         double reals[SX_FTN_REALS];
         sx_ftn_ask_sxline(e["LINE"], ints, reals);
         EXPECT_EQ(ints[7], 8);
         EXPECT_EQ(reals[31], 3.25);
       }},
      {"sxline_hinge_vector",
       [&] { EXPECT_EQ(zjhost::views::cached_hinge_vector(e["LINE"]), std::vector<double>({0.6, 0.8})); }},
      {"sxseg_data",
       [&] {
         SX_sxseg_data_s seg;
         SX_ask_sxseg_data(e["SEGMENT"], &seg);
         EXPECT_EQ(seg.values[5], 9);
       }},
      {"sxline_pictorial_matrix", [&] { EXPECT_EQ(zjhost::views::pictorial_matrix(e["LINE"])[3], -1.0); }},
      {"palette_colours",
       [&] {
         char* name = nullptr;
         double rgb[3] = {};
         UICO_ask_color(5, 0, &name, rgb);
         ASSERT_NE(name, nullptr);
         EXPECT_STREQ(name, "Teal");
         SM_free(name);
         EXPECT_EQ(rgb[1], 0.5);
       }},
  };
  for (const auto& [member, check] : members) {
    SCOPED_TRACE(member);
    // The name is searched for with its quotes, so a longer member name that contains it does not
    // count as a match.
    EXPECT_NE(written.find(std::string("\"") + member + "\""), std::string::npos);
    check();
  }
  // Writing the part again must give the same text, which covers the values that the checks above
  // don't compare one by one, such as the other walls of the cube.
  EXPECT_EQ(zjhost::text_form::write(part), written);
}

// The rotation label and the palette are set through calls that name no part, so this test makes
// sure they are not written with a part that happens to be loaded beside theirs.
TEST(ViewsSavedState, TheRotationLabelAndPaletteStayWithTheirPart) {
  tag_t part = zjhost::text_form::read(kPart);
  give_values(part);
  // Another part holds neither the label nor the palette set in the first.
  const tag_t other = zjhost::text_form::read(R"({"version": 48, "entities": []})");
  // The second part is empty and is written while the first is still loaded with its label and
  // colour, which is when state shared between parts would leak into the text.
  const std::string text = zjhost::text_form::write(other);
  EXPECT_EQ(text.find("drawings_rotation_label"), std::string::npos);
  EXPECT_EQ(text.find("palette_colours"), std::string::npos);
}

TEST(ViewsSavedState, AMalformedValueIsRefusedWithItsPlace) {
  // Each body is the rest of a part after its version, paired with a piece of the expected
  // message. Label text of 133 characters is one over the limit of 132, and palette index 217 is
  // one over the last slot. Values of an entity are reported under "entity 1", those of the part
  // itself under "part".
  const std::pair<std::string, const char*> cases[] = {
      {R"("entities": [{"id": 1, "type": 60, "view_label_parms": {"kind": 1, "letter_format": 0, "line": 0}}])",
       "entity 1 view_label_parms: view label parameters needs \"text\""},
      {R"("entities": [{"id": 1, "type": 60, "view_label_parms": {"kind": 1, "letter_format": 0, "line": 0,
          "text": ")" + std::string(133, 'A') + R"("}}])",
       "text must be a text of at most 132 characters"},
      {R"("entities": [{"id": 1, "type": 60, "view_env_cube": {"list_file": "a", "matrix": [1], "origin": [0, 0, 0],
          "size": 1, "settings": [0, 0, 0, false], "walls": []}}])",
       "entity 1 view_env_cube: matrix must be a list of 9"},
      {R"("entities": [{"id": 1, "type": 61,
          "layout_view_perspectives": [{"view": {"tag": 7}, "flags": 0, "distance": 1}]}])",
       "link to id 7, which is not in the part"},
      {R"("entities": [{"id": 1, "type": 182, "light_source": {"name": "L", "type": 1, "on": 1, "intensity": 1,
          "colour": [1, 1, 1], "direction": [0, 0, 1], "position": [0, 0, 0], "ints": [0, 0, 0], "scale": 1,
          "flag": 0}}])",
       "entity 1 light_source: a light source needs \"cone\""},
      {R"("entities": [{"id": 1, "type": 3, "view_dependent_edits": [{"view": {"tag": 0}, "edits": [[1, 2]]}]}])",
       "entity 1 view_dependent_edits: an edit must be a list of 8"},
      {R"("entities": [{"id": 1, "type": 60, "sxview_status": "3"}])", "entity 1 sxview_status"},
      {R"("entities": [{"id": 1, "type": 201, "sxseg_data": [1, 2, 3]}])",
       "entity 1 sxseg_data: sxseg_data must be a list of 6"},
      {R"("entities": [{"id": 1, "type": 201, "sxline_ftn_data": {"ints": [1, 2, 3, 4, 5, 6, 7, 8], "reals": []}}])",
       "reals must be a list of 32"},
      {R"("palette_colours": [{"index": 217, "rgb": [0, 0, 0]}], "entities": [])",
       "part palette_colours: index must be a palette slot 1..216"},
      {R"("drawings_rotation_label": {"tag": 3}, "entities": [])", "link to id 3, which is not in the part"},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    // The body is closed into a full part here, so the cases can also place members beside the
    // entities, as the palette and rotation label cases do.
    const std::string why = refusal(std::string(R"({"version": 48, )") + body + "}");
    // A substring is enough, since the message may hold more around it. The whole message is
    // printed when it doesn't match.
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

}  // namespace
