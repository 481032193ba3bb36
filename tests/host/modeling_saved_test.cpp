// What the modeling services hand the host for a part and a saved part keeps beside
// its entities and objects: the geometry of directions, coordinate systems and
// transformations, what associative objects were made of, smart-object parameters,
// extracts and options, reference-set members and matrices, clearance transforms,
// scalars, grid contexts and parameters, sketch display behaviour and element states,
// feature-record expression arrays and parent bodies. Written in the text form, read
// back into a new part, written again unchanged; a malformed value is refused with
// its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "refusal.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// Each entity has a name because the test looks its objects up again by name after the second
// read, when the tags of the first part no longer count.
const char* const kPart = R"({"version": 48, "entities": [
  {"id": 1, "type": 3, "name": "LINE"},
  {"id": 2, "type": 70, "subtype": 2, "name": "FACE"},
  {"id": 3, "type": 70, "subtype": 0, "name": "BODY"},
  {"id": 4, "type": 55, "name": "MATRIX"},
  {"id": 5, "type": 150, "name": "SKETCH"},
  {"id": 6, "type": 82, "name": "ELEMENT"}]})";

// Gives the first object bearing the name, so names in these parts have to be unique. A missing
// name is recorded as a failure but doesn't stop the test, which goes on with NULL_TAG.
tag_t named(const std::string& name) {
  for (tag_t t : zjhost::all_object_tags())
    if (Orv::OM::UserObjectName::Get(t) == name) return t;
  ADD_FAILURE() << "no " << name;
  return NULL_TAG;
}
// Hands the tag back so that a creating call can be wrapped in it and still be used as a value.
tag_t name(tag_t t, const char* n) {
  Orv::OM::UserObjectName::Set(t, n);
  return t;
}
// Copies a C array into a vector, so that EXPECT_EQ compares the elements and not the addresses,
// and prints them when they differ.
std::vector<double> v(const double* p, int n) { return std::vector<double>(p, p + n); }

// Builds the state through the services, writes it, reads it into an emptied host and asks the
// services again. Comparing the two texts isn't enough by itself: a value that both passes leave
// out would still give equal texts, so the member names and the values are checked as well.
TEST(ModelingSaved, WhatTheServicesHandTheHostComesBackFromTheTextForm) {
  zjhost::reset_all();
  tag_t part = zjhost::text_form::read(kPart);
  CONTEXT_set_work_part(part);
  const tag_t line = named("LINE"), face = named("FACE"), body = named("BODY"), matrix = named("MATRIX"),
              sketch = named("SKETCH"), element = named("ELEMENT");

  // Smart objects.
  const double point[3] = {1, 2, 3}, vector[3] = {0, 0.6, 0.8};
  name(DIRR_create_doubles(part, 2, point, vector), "DIR");
  // A quarter turn about z. It is neither the identity nor symmetric, so a matrix that came back
  // as a default or transposed would fail the comparison below.
  const double origin[3] = {10, 20, 30}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  name(ES_create_csys(origin, axes), "CSYS");
  // The third axis is not given but follows as the cross product: (1, 0, 0) x (0, 0, 1) = (0, -1,
  // 0), which is what the z direction is compared with after the read.
  const double x[3] = {1, 0, 0}, y[3] = {0, 0, 1};
  const tag_t xform = name(XFORM_create_doubles(part, 1, origin, x, y, 2.5), "XF");
  const tag_t u = name(SCALAR_create_double(line, 0, 4.25, 0), "U");
  tag_t expression = NULL_TAG;
  ASSERT_EQ(EXP_create_system_exp_tag(part, "7.5", &expression), 0);
  name(expression, "EXP");
  // W takes its value from the expression, 7.5, while U above holds its own number, so both forms
  // of a scalar go through the text.
  const tag_t w = name(SCALAR_create_exp(line, 0, expression, 0), "W");
  // Starts out just like W, so the text has to tell a scalar that still follows the expression
  // from one that was cut loose from it.
  const tag_t fixed = name(SCALAR_create_exp(line, 0, expression, 0), "FIXED");
  SCALAR_set_double(fixed, -1.5);  // follows no expression from then on
  // The point depends on both U and W; its coordinates come out right after the read only if the
  // links to the two scalars and their values survive.
  name(POINT_create_on_surface(line, 0, face, u, w), "ON_FACE");
  // The owner here is the face and the input is the line, two different entities, so mixing them
  // up on the way back would show.
  name(DIRR_create_line(face, 2, line, false), "ALONG");
  Orv::OM::Object* parms = OM_create_object(Orv::SO_parmsClassId);
  name(parms->GetTag(), "PARMS");
  SO_set_parms(line, static_cast<Orv::SO_parms*>(parms));
  SO_set_update_option(line, 3);
  SO_set_visibility_option(line, 4);
  // Refers to the transformation made above, which is later asked for through the extract and has
  // to be the XF of the new part.
  name(CURVE_create_extract(line, 0, NULL_TAG, 3, 0, xform, 0.01), "EXTRACT");

  // Reference sets and clearance datasets.
  tag_t set = NULL_TAG;
  ES_create_reference_set(part, "SET", matrix, origin, 0, &set);
  ASSERT_NE(set, NULL_TAG);
  // The line goes in before the face, and the members are later expected in that order.
  Orv::AddMember(zjhost::occ::find_reference_set(set), line);
  Orv::AddMember(zjhost::occ::find_reference_set(set), face);
  const tag_t dataset = name(zjhost::occ::add_clearance_dataset(part), "DATASET");
  MTX4_s m{};
  // Gives 0, 0.5 and so on up to 7.5: sixteen different values that a double holds exactly, so an
  // element in the wrong place shows and exact comparison is fair.
  for (int i = 0; i < 16; ++i) m.m[i] = i * 0.5;
  CLEAR_transform_dataset(dataset, &m, 3.0);

  // Grids and sketches.
  SKELETON_create_grid_objects(PART_ask_rm_part_of_part(part));
  const std::vector<tag_t> grids = zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), 52);
  ASSERT_EQ(grids.size(), 3u);
  // Only the middle of the three grids is changed, so the expected 0, -7, 0 also shows that the
  // value stayed with its grid. A negative number checks that the sign is kept.
  dynamic_cast<Orv::SKELETON_grid*>(zjhost::object_of_tag(grids[1]))->grid_context = -7;
  SKEL_grid_s grid;
  // Each product is cut to a byte: position 37 gives 259, stored as 3. As 7 is odd, no value comes
  // twice within 256 bytes, so a shifted or swapped byte is noticed.
  for (std::size_t i = 0; i < sizeof grid.bytes; ++i) grid.bytes[i] = static_cast<unsigned char>(i * 7);
  SKELETON_GRID_set_grid_parameters(2, &grid);
  sket_set_dim_display_behavior(sketch, 2);
  const int state = 5;
  es8221(&element, &state);

  // Concept model: the record's array as the conversion edits it, a parent body.
  auto* frec = dynamic_cast<Orv::FEATURE_RECORD*>(OM_create_object(zjhost::class_id("Orv::FEATURE_RECORD")));
  ASSERT_NE(frec, nullptr);
  name(frec->GetTag(), "FREC");
  // Two entries, EXP and U. The next call puts a null in place of U, the second one counted from
  // 0, so the array that is saved holds EXP and a gap.
  zjhost::modeling::set_frec_expressions(frec->GetTag(), {expression, u});
  FEATURE_set_parms(frec, 1, nullptr);  // a null element stays
  ES_solid_set_parent_body(face, body, 0);
  auto* cm = dynamic_cast<Orv::CM_part*>(OM_create_object(zjhost::class_id("Orv::CM_part")));
  ASSERT_NE(cm, nullptr);
  name(cm->GetTag(), "CM");
  // Two pairs go in and the first is taken out again, so the text must hold just the face with 42.
  zjhost::modeling::add_tag_pair(cm->GetTag(), line, 41);
  zjhost::modeling::add_tag_pair(cm->GetTag(), face, 42);
  Orv::CM_part_remove_tag(cm, line, 41);
  // Face 101 is labelled 3 here and relabelled 6 below, after 102 got 4. The last label of each
  // face is the one that has to be saved: 101 with 6 and 102 with 4.
  zjhost::modeling::set_face_label(101, frec->GetTag(), 3);
  overwrite_face_label_attrs(102, frec, 4);
  overwrite_face_label_attrs(101, frec, 6);

  // A feature cache: its feature record with its feature type, and its parameters.
  const tag_t cache = name(zjhost::feat_cache::create(part, frec->GetTag()), "CACHE");
  // The type is set on the feature record, not on the cache, and is asked from the record after
  // the read.
  zjhost::feat_cache::set_feature_type(frec->GetTag(), 12);
  zjhost::feat_cache::add_real(cache, 28, 0.5);
  const int pair[2] = {8, 6};
  Orv::FEAT_CACHE_param_lengthFactory::object(dynamic_cast<Orv::FEAT_CACHE*>(zjhost::object_of_tag(cache)), 33, 2,
                                              pair);

  const std::string text = zjhost::text_form::write(part);
  // Without this list, a member that the writer skipped would be missing from both texts and the
  // comparison below would still hold.
  for (const char* member : {"\"so_direction\"", "\"so_csys\"", "\"so_xform\"", "\"so_made_of\"", "\"so_parms\"",
                             "\"so_options\"", "\"so_extract\"", "\"reference_set_members\"",
                             "\"reference_set_matrix\"", "\"clearance_transform\"", "\"scalar\"", "\"grid_context\"",
                             "\"grid_parameters\"", "\"sketch_dim_display\"", "\"sketch_element_state\"",
                             "\"feature_expressions\"", "\"parent_body\"", "\"cm_tag_pairs\"", "\"face_labels\"",
                             "\"feature_cache\"", "\"feature_type\""})
    EXPECT_NE(text.find(member), std::string::npos) << member;
  // The feature record holds a null element at this point, and it must not be written as a link
  // with a null tag.
  EXPECT_EQ(text.find("{\"tag\": null}"), std::string::npos);

  // Drops the first part with all its objects, so the answers below can't come from what the
  // services built. The tags taken so far are void from here on, which is why each object is
  // looked up again by name.
  zjhost::reset_all();
  part = zjhost::text_form::read(text);
  CONTEXT_set_work_part(part);
  EXPECT_EQ(zjhost::text_form::write(part), text);

  // Smart objects.
  const zjhost::so::Direction* d = zjhost::so::find_direction(named("DIR"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->option, 2);
  EXPECT_EQ(v(d->point, 3), v(point, 3));
  EXPECT_EQ(v(d->vector, 3), v(vector, 3));
  const zjhost::so::Csys* c = zjhost::so::find_csys(named("CSYS"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(v(c->origin, 3), v(origin, 3));
  EXPECT_EQ(v(c->matrix, 9), v(axes, 9));
  const tag_t xf = named("XF");
  const zjhost::so::Xform* f = zjhost::so::find_xform(xf);
  ASSERT_NE(f, nullptr);
  // The transformation has to belong to the part just read, whose tag the variable now holds.
  EXPECT_EQ(f->part, part);
  EXPECT_EQ(f->option, 1);
  EXPECT_EQ(f->scale, 2.5);
  double z[3];
  XFORM_ask_z_direction(xf, z);
  EXPECT_EQ(v(z, 3), (std::vector<double>{0, -1, 0}));
  // A transformation also answers as a coordinate system, with the origin it was made from.
  ASSERT_NE(zjhost::so::find_csys(xf), nullptr);
  EXPECT_EQ(v(zjhost::so::find_csys(xf)->origin, 3), v(origin, 3));

  const tag_t ln = named("LINE"), fc = named("FACE"), bd = named("BODY"), ex = named("EXP");
  EXPECT_EQ(SCALAR_ask_double(named("U")), 4.25);
  EXPECT_EQ(SCALAR_ask_double(named("W")), 7.5);
  EXPECT_EQ(SCALAR_ask_exp(named("W")), ex);
  EXPECT_EQ(SCALAR_ask_double(named("FIXED")), -1.5);
  EXPECT_EQ(SCALAR_ask_exp(named("FIXED")), NULL_TAG);
  EXPECT_TRUE(SO_is_so(named("U")));
  double xyz[3];
  ES_ask_coordinates_of_point(named("ON_FACE"), xyz);  // at its two parameter scalars
  // U supplies the first coordinate, 4.25, and W the second, 7.5, the latter by way of its
  // expression.
  EXPECT_EQ(v(xyz, 3), (std::vector<double>{4.25, 7.5, 0}));
  // What an object was made of is kept as the name of the service, the owner and the list of
  // inputs, each checked by itself.
  const zjhost::so::MadeOf along = zjhost::so::made_of(named("ALONG"));
  EXPECT_EQ(along.maker, "DIRR_create_line");
  EXPECT_EQ(along.owner, fc);
  EXPECT_EQ(along.tags, std::vector<tag_t>{ln});
  ASSERT_NE(SO_ask_parms(ln), nullptr);
  EXPECT_EQ(SO_ask_parms(ln)->GetTag(), named("PARMS"));
  EXPECT_EQ(SO_ask_update_option(ln), 3);
  EXPECT_EQ(zjhost::so::visibility_option(ln), 4);
  tag_t extract_xform = NULL_TAG;
  EXPECT_TRUE(IP_ask_data_of_extract_so(named("EXTRACT"), &extract_xform));
  EXPECT_EQ(extract_xform, xf);

  // Reference sets and clearance datasets.
  const tag_t st = named("SET");
  std::vector<tag_t> members;
  Orv::AskMembers(zjhost::occ::find_reference_set(st), 7, &members);
  EXPECT_EQ(members, (std::vector<tag_t>{ln, fc}));
  EXPECT_TRUE(OCC_ref_set_member(st, fc));
  EXPECT_EQ(zjhost::occ::reference_set_matrix(st), named("MATRIX"));
  MTX4_s back{};
  double scale = 0;
  ASSERT_TRUE(zjhost::occ::dataset_transform(named("DATASET"), &back, &scale));
  EXPECT_EQ(v(back.m, 16), v(m.m, 16));
  EXPECT_EQ(scale, 3.0);

  // Grids and sketches.
  const std::vector<tag_t> read_grids = zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), 52);
  ASSERT_EQ(read_grids.size(), 3u);
  std::vector<int> words;
  for (tag_t g : read_grids) {
    const auto* object = dynamic_cast<const Orv::SKELETON_grid*>(zjhost::object_of_tag(g));
    ASSERT_NE(object, nullptr);
    words.push_back(object->grid_context);
  }
  EXPECT_EQ(words, (std::vector<int>{0, -7, 0}));
  SKEL_grid_s read_grid;
  SKELETON_GRID_ask_grid_parameters(2, &read_grid);
  // The parameters are raw bytes, so they are compared as memory.
  EXPECT_EQ(std::memcmp(read_grid.bytes, grid.bytes, sizeof grid.bytes), 0);
  EXPECT_EQ(sket_ask_dim_display_behavior(named("SKETCH")), 2);
  const tag_t el = named("ELEMENT");
  int kind = 0, read_state = 0;
  es8219(&el, &kind, &read_state);
  EXPECT_EQ(read_state, 5);

  // Concept model.
  auto* fr = dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(named("FREC")));
  ASSERT_NE(fr, nullptr);
  int count = 0, error = 0;
  Orv::OM::Object** exps = nullptr;
  FREC_ask_exps_of_frec(fr, &count, &exps, &error);
  ASSERT_EQ(count, 1);  // the null element is no object
  EXPECT_EQ(exps[0]->GetTag(), ex);
  // The array was handed over to the caller and is given back with the host's own free function;
  // the objects it pointed to are left alone.
  SM_free(exps);
  EXPECT_EQ(ES_solid_ask_parent_body(fc), bd);
  const std::vector<Orv::CM_tag_pair> pairs =
      Orv::CM_part_tag_pairs(dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(named("CM"))));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].entity, fc);
  EXPECT_EQ(pairs[0].ki_tag, 42);
  // Both labels have to lead to the one feature record that was read, with the index written last
  // for each face.
  for (const auto& [face, index] : {std::pair{101, 6}, std::pair{102, 4}}) {
    Orv::FEATURE_RECORD* owner = nullptr;
    int at = 0;
    FREF_ask_face_label_of_face(face, &owner, &at);
    EXPECT_EQ(owner, fr);
    EXPECT_EQ(at, index);
  }

  // The feature cache, its record and the record's type, its parameters by identifier.
  const auto* read_cache = dynamic_cast<const Orv::FEAT_CACHE*>(zjhost::object_of_tag(named("CACHE")));
  ASSERT_NE(read_cache, nullptr);
  EXPECT_EQ(read_cache->AskFeatureRecord(), fr->GetTag());
  EXPECT_EQ(FEAT_ask_FREC_feature_type(fr->GetTag()), 12);
  // The cast shows that the parameter came back as an object of its own class and not merely under
  // its identifier.
  ASSERT_NE(dynamic_cast<const Orv::FEAT_CACHE_param_real*>(read_cache->AskParameter(28)), nullptr);
  const auto* length = dynamic_cast<const Orv::FEAT_CACHE_param_length*>(read_cache->AskParameter(33));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->identifier, 33);
  EXPECT_EQ(read_cache->params.size(), 2u);
}

// Each case pairs a piece of a part with words that the reason for its refusal has to contain.
TEST(ModelingSaved, AValueTheReaderCannotTakeIsRefusedWithItsPlace) {
  // The cases cover lists of the wrong length, missing members, links to an absent object or to
  // one of the wrong class, values of the wrong type or range, and identifiers given twice. For
  // example, 40000 is refused as a grid context because a signed 16-bit integer ends at 32767, and
  // 224 hex digits stand for 112 bytes.
  const std::pair<const char*, const char*> cases[] = {
      {R"("entities": [{"id": 1, "type": 45, "so_csys": {"origin": [1, 2], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1]}}])",
       "entity 1 so_csys: origin must be a list of 3"},
      {R"("objects": [{"id": 1, "class": "Orv::DIRR", "so_direction": {"option": 2, "point": [0, 0, 0]}}])",
       "object 1 so_direction: so_direction must hold \"vector\""},
      {R"("entities": [{"id": 1, "type": 3, "so_parms": {"tag": 2}}, {"id": 2, "type": 3}])",
       "entity 1 so_parms: so_parms must link to a parameter object"},
      {R"("entities": [{"id": 1, "type": 3, "reference_set_members": [{"tag": 1}]}])",
       "entity 1 reference_set_members: reference_set_members belong to a reference set"},
      {R"("entities": [{"id": 1, "type": 64, "class": "Orv::ES_base_reference_set", "reference_set_members": [{"tag": 7}]}])",
       "link to id 7, which is not in the part"},
      {R"("objects": [{"id": 1, "class": "Orv::SCALAR", "scalar": {"expression": {"tag": 0}}}])",
       "object 1 scalar: scalar must hold \"value\""},
      {R"("objects": [{"id": 1, "class": "Orv::CLEAR_dataset", "clearance_transform": {"matrix": [1], "scale": 1}}])",
       "object 1 clearance_transform: matrix must be a list of 16"},
      {R"("entities": [{"id": 1, "type": 52, "subtype": 1, "class": "Orv::SKELETON_grid_modeling", "grid_context": 40000}])",
       "entity 1 grid_context: grid_context must be a 16-bit integer"},
      {R"("grid_parameters": [[1, "zz"]])", "part grid_parameters: grid parameters must be 224 hex digits"},
      {R"("grid_parameters": [[1]])", "part grid_parameters: a context's grid parameters must be a list of 2"},
      {R"("entities": [{"id": 1, "type": 3, "sketch_element_state": 1.5}])",
       "entity 1 sketch_element_state: sketch_element_state must be an integer"},
      {R"("entities": [{"id": 1, "type": 70, "parent_body": 3}])", "entity 1 parent_body"},
      {R"("face_labels": [[101, {"tag": 1}, 2]], "entities": [{"id": 1, "type": 3}])",
       "part face_labels: a face label links to a feature record"},
      {R"("face_labels": [[101, {"tag": 0}, 2], [101, {"tag": 0}, 3]])", "face 101 labelled twice"},
      {R"("objects": [{"id": 1, "class": "Orv::CM_part", "cm_tag_pairs": [[{"tag": 1}]]}])",
       "object 1 cm_tag_pairs: an (entity, kernel tag) pair must be a list of 2"},
      {R"("entities": [{"id": 1, "type": 3, "feature_cache": {}}])",
       "entity 1 feature_cache: feature_cache belongs to a feature cache"},
      {R"("entities": [{"id": 1, "type": 236, "class": "Orv::FEAT_CACHE", "feature_cache": {"parameters": [[28, {"tag": 1}]]}}])",
       "entity 1 feature_cache: a feature cache parameter links to a parameter object"},
      {R"("entities": [{"id": 1, "type": 236, "class": "Orv::FEAT_CACHE", "feature_cache": {"parameters": [[28, {"tag": 2}], )"
       R"([28, {"tag": 2}]]}}], "objects": [{"id": 2, "class": "Orv::FEAT_CACHE_param_real"}])",
       "entity 1 feature_cache: parameter identifier 28 given twice"},
      {R"("objects": [{"id": 1, "class": "Orv::FEATURE_RECORD", "feature_type": "pocket"}])",
       "object 1 feature_type: feature_type must be an integer"},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    // The pieces carry no outer braces; the version is put before them and the closing brace
    // after, which makes a whole part in the text form.
    const std::string why = refusal(std::string(R"({"version": 48, )") + body + "}");
    // Looks for the words anywhere in the reason, so the reader may say more around them.
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

// A feature record kept as the global one, or as the one a registration made, is
// answered while it lives: once deleted it is none, even after feature records were
// made since (in its place, where places are taken again at once).
TEST(ModelingFeatureRecords, ARecordKeptAsTheGlobalOrCreatedOneIsNoneOnceDeleted) {
  const Orv::OM::ClassId cls = zjhost::class_id("Orv::FEATURE_RECORD");
  auto* global = dynamic_cast<Orv::FEATURE_RECORD*>(OM_create_object(cls));
  auto* created = dynamic_cast<Orv::FEATURE_RECORD*>(OM_create_object(cls));
  ASSERT_NE(global, nullptr);
  ASSERT_NE(created, nullptr);
  FREC_set_global_feature_record(global);
  zjhost::modeling::set_created_frec(created);
  EXPECT_EQ(FREC_ask_global_feature_record(), global);
  EXPECT_EQ(CM_GBL_ask_created_frec(), created);
  OM_delete_object(global);
  OM_delete_object(created);
  // Makes it likely that a new record takes the address of a deleted one. A bare pointer kept by
  // the host would then lead to a live but wrong record, which the two questions below would show.
  for (int i = 0; i < 64; ++i) OM_create_object(cls);
  EXPECT_EQ(FREC_ask_global_feature_record(), nullptr);
  EXPECT_EQ(CM_GBL_ask_created_frec(), nullptr);
  // Leaves no global record set for tests that run later in the same process.
  FREC_set_global_feature_record(nullptr);
}

// A deleted object leaves every group (type 15) that held it, wherever it stood and
// however often it was added; the groups keep their other members in order. A group
// read after the deletion, written in the text form, or asked for by a member answers
// the live members only; a deleted group holds nothing. Deleting every member of a
// large group one by one costs what the group holds.
TEST(ModelingGroups, ADeletedMemberLeavesEveryGroupThatHeldIt) {
  // The group lists its members by the ids of the text, 13 and 16, which are links within the text
  // and need not equal the tags given on reading.
  const tag_t part = zjhost::text_form::read(R"({"version": 48, "entities": [
    {"id": 13, "type": 3, "name": "L1"}, {"id": 14, "type": 3, "name": "L2"}, {"id": 16, "type": 3, "name": "L4"},
    {"id": 30, "type": 15, "name": "CASE", "members": [{"tag": 13}, {"tag": 16}]}]})");
  const tag_t first = named("L1"), second = named("L2"), live = named("L4"), read_group = named("CASE");
  const tag_t made = ES_create_group(part);
  // The group becomes L2, L1, L4, L1. Deleting L1 has to take out both the second and the fourth
  // entry, leaving L2 and L4 in that order.
  GROUP_add_member_without_refresh(made, second);
  GROUP_add_member_without_refresh(made, first);
  GROUP_add_member_without_refresh(made, live);
  GROUP_add_member_without_refresh(made, first);
  tag_t holder = NULL_TAG;
  es6312(&first, &holder);
  // L1 is in both groups, and the question answers a single one: the group with the lower tag.
  EXPECT_EQ(holder, std::min(made, read_group));

  zjhost::rm::delete_entity(first);
  EXPECT_EQ(ES_count_group_members(read_group), 1);
  // Members are counted from 1 here, so this is the one entry left, which has moved up from second
  // place.
  EXPECT_EQ(ES_read_group_member(read_group, 1), live);
  EXPECT_EQ(zjhost::modeling::group_members(made), (std::vector<tag_t>{second, live}));
  es6312(&first, &holder);
  EXPECT_EQ(holder, NULL_TAG);
  // The text is parsed so that every member link can be checked: an entry for the deleted line
  // could otherwise stay behind as a null or a zero tag.
  const nlohmann::json written = nlohmann::json::parse(zjhost::text_form::write(part));
  std::size_t listed = 0;
  for (const nlohmann::json& e : written["entities"])
    for (const nlohmann::json& m : e.value("members", nlohmann::json::array())) {
      ++listed;
      EXPECT_TRUE(m.is_object() && m.contains("tag") && m["tag"].is_number_integer() && m["tag"] != 0) << e;
    }
  EXPECT_EQ(listed, 3u);  // the part's group holds one, the group made two

  // A deleted group holds nothing, and its members know only the groups left.
  zjhost::rm::delete_entity(made);
  EXPECT_TRUE(zjhost::modeling::group_members(made).empty());
  es6312(&second, &holder);
  EXPECT_EQ(holder, NULL_TAG);
  es6312(&live, &holder);
  // L4 was in both groups, so with one of them gone the answer falls to the group that was read
  // from the text.
  EXPECT_EQ(holder, read_group);

  constexpr int kMany = 20000;
  const tag_t large = ES_create_group(part);
  std::vector<tag_t> members;
  for (int i = 0; i < kMany; ++i) {
    members.push_back(zjhost::rm::create_entity(zjhost::rm_part_of(part), 3, 0));
    GROUP_add_member_without_refresh(large, members.back());
  }
  // The clock starts once the group is filled, so only the deletions and the two counts are timed.
  const auto start = std::chrono::steady_clock::now();
  // Every second member goes first, which leaves gaps all through the list and 10,000 members; the
  // second loop then empties it.
  for (int i = 0; i < kMany; i += 2) zjhost::rm::delete_entity(members[static_cast<std::size_t>(i)]);
  EXPECT_EQ(ES_count_group_members(large), kMany / 2);
  for (int i = 1; i < kMany; i += 2) zjhost::rm::delete_entity(members[static_cast<std::size_t>(i)]);
  EXPECT_EQ(ES_count_group_members(large), 0);
  // A deletion that read the whole remaining list would add up to about 200 million entries:
  // 10,000 times some 15,000 in the first loop and 10,000 times some 5,000 in the second. The
  // limit is wide so that slow builds pass too.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

}  // namespace
