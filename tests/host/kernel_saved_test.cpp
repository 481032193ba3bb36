// What the kernel and evaluator routines hand the host for a part and a saved part
// keeps: B-curve data, appended spline data, mesh parameters, group members, face
// entity forms, and the attributes and groups of kernel bodies and faces. Written in
// the text form, read back into a new part, and written again unchanged.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// A solid with a body of two plane faces (1), a solid face standing for a kernel face
// of its own (2), one standing for the body's second face (3), a group (4), a line (5)
// and a spline (6).
const char* const kPart = R"({"version": 30, "entities": [
  {"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}, {"surface": {"class": 4001}}]}},
  {"id": 2, "type": 70, "subtype": 2, "kernel_face": {"surface": {"class": 4001}}},
  {"id": 3, "type": 70, "subtype": 2, "body_face": {"solid": {"tag": 1}, "face": 2}},
  {"id": 4, "type": 15},
  {"id": 5, "type": 3},
  {"id": 6, "type": 8}]})";

// The part's entities of a type (and subtype, when given), in order.
std::vector<tag_t> of_type(tag_t part, int type, int subtype = -1) {
  std::vector<tag_t> out;
  // The default subtype of -1 lets each entity of the type through, and find_entity is then not
  // called, because the test on the left already decides.
  for (tag_t t : zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), type))
    if (subtype < 0 || zjhost::rm::find_entity(t)->subtype() == subtype) out.push_back(t);
  return out;
}

// Lists what a kernel entity holds of one class. KI_idcoen hands back an array that the caller
// owns, so the numbers are copied into a vector before SM_free releases it.
std::vector<int> contents(int entity, int class_token) {
  int count = 0, ifail = 0;
  int* items = nullptr;
  KI_idcoen(&entity, &class_token, &count, &items, &ifail);
  std::vector<int> out(items, items + count);
  SM_free(items);
  return out;
}

// Fills a part through the host routines, writes it as text, resets the host, reads the text back
// and checks each kind of data on the new part, including data that must not return.
TEST(KernelSaved, WhatTheConversionHandsTheHostComesBackFromTheTextForm) {
  zjhost::reset_all();
  tag_t part = zjhost::text_form::read(kPart);
  // Entities are picked by type, subtype and place in the list, so these lookups depend on the
  // order in kPart: id 1 has no subtype and is found as 0, id 2 is the first solid face and id 3
  // the second.
  const tag_t solid = of_type(part, 70, 0).at(0);
  const tag_t own_face = of_type(part, 70, 2).at(0), body_face = of_type(part, 70, 2).at(1);
  const tag_t line = of_type(part, 3).at(0), spline = of_type(part, 8).at(0);

  const int order = 2, n_poles = 2, flag = 5;
  // Order 2 with 2 poles takes 2 + 2 = 4 knots, and each pole is four reals, so 8 in all.
  const double knots[] = {0, 0, 1, 1}, poles[] = {1, 2, 3, 1, 4, 5, 6, 2};
  tag_t bcurve = NULL_TAG;
  es0900(&order, &n_poles, &flag, knots, poles, &bcurve);
  ASSERT_NE(bcurve, NULL_TAG);

  // An appended piece of count 2 takes 2 ints, 3 * 2 = 6 reals and 2 flags.
  const int two = 2, none = 0, ints[] = {3, 4}, flags[] = {1, 0};
  const double reals[] = {1, 2, 3, 4, 5, 6};
  es0928s(&spline, &two, ints, reals, flags);
  // A count of zero takes nothing from the arrays but still counts as a piece: the part read back
  // must have two, the second empty.
  es0928s(&spline, &none, ints, reals, flags);

  const int first = 1, second = 2;
  const double u = 1.5, v = 0.25;
  // Only index 2 is set here and only index 1 by the next call, so a mix-up of the two parameters
  // or of their indexes shows when they are read back.
  es2429(&line, &second, &u);
  es2428(&line, &first, &v);

  tag_t made_group = NULL_TAG;
  // This group is made after the empty one in kPart (id 4), so it comes second among the groups of
  // type 15 below.
  es1500(&made_group);
  es1502(&made_group, &line);
  es1502(&made_group, &solid);
  const int form = 3;
  es_solid_set_entity_form(&body_face, &form);

  const int body = zjhost::kernel::attached_body(solid);
  const std::vector<int> faces = zjhost::kernel::body_faces(body);
  // The kernel's face list counts from 0 here, while body_face in the text counts from 1: faces[1]
  // is the face that id 3 names as 2.
  const int facr[] = {7, 8}, root = 1, caps = 9;
  put_int_attribute_unconverted(body, "root", 1, &root);
  put_int_attribute_unconverted(faces[1], "facr", 2, facr);
  put_int_attribute_unconverted(faces[0], "n\x01", 1, &root);  // a name that is no plain text
  put_int_attribute_unconverted(faces[1], "scrv", 1, &caps);
  // Takes back the attribute just put, while "facr" on the same face stays; after reading, only
  // "facr" may be there.
  del_attrs(faces[1], "scrv");
  // This face belongs to the solid face with id 2 and not to the body above, so its attributes
  // have to be carried separately.
  put_int_attribute_unconverted(zjhost::kernel::kernel_face_of(own_face), "scps", 1, &caps);
  const int kept_group = zjhost::kernel::add_entity(body, KI_CLASS_GROUP);
  zjhost::kernel::add_member(kept_group, faces[0]);
  zjhost::kernel::set_attribute(kept_group, "dumy", {0});
  // A group holding an edge is not carried: the text form carries no kernel edges.
  const int edge = zjhost::kernel::add_entity(body, KI_CLASS_EDGE);
  zjhost::kernel::add_member(zjhost::kernel::add_entity(body, KI_CLASS_GROUP), edge);

  const std::string written = zjhost::text_form::write(part);
  // Tags and kernel numbers taken so far belong to the part before the reset. Below, everything is
  // looked up again, and only the local arrays serve as expected values.
  zjhost::reset_all();
  part = zjhost::text_form::read(written);

  const zjhost::evc::MadeBcurve* b = zjhost::evc::made_bcurve(of_type(part, 9).at(0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->order, 2);
  EXPECT_EQ(b->n_poles, 2);
  EXPECT_EQ(b->flag, 5);
  EXPECT_EQ(b->knots, std::vector<double>(knots, knots + 4));
  EXPECT_EQ(b->poles, std::vector<double>(poles, poles + 8));

  const std::vector<zjhost::spline::Appended>& appended = zjhost::spline::appended(of_type(part, 8).at(0));
  ASSERT_EQ(appended.size(), 2u);
  EXPECT_EQ(appended[0].count, 2);
  EXPECT_EQ(appended[0].ints, (std::vector<int>{3, 4}));
  EXPECT_EQ(appended[0].reals, std::vector<double>(reals, reals + 6));
  EXPECT_EQ(appended[0].flags, (std::vector<int>{1, 0}));
  EXPECT_EQ(appended[1].count, 0);
  EXPECT_TRUE(appended[1].ints.empty());

  const tag_t new_line = of_type(part, 3).at(0);
  double got = -1;
  es2414(&new_line, &second, &got);
  EXPECT_EQ(got, 1.5);
  es2414(&new_line, &first, &got);
  // The value at index 1 was never set for this parameter and reads as zero.
  EXPECT_EQ(got, 0.0);
  es2413(&new_line, &first, &got);
  EXPECT_EQ(got, 0.25);

  const std::vector<tag_t> groups = of_type(part, 15);
  ASSERT_EQ(groups.size(), 2u);
  const tag_t new_solid = of_type(part, 70, 0).at(0);
  EXPECT_TRUE(zjhost::rm::group_members(groups[0]).empty());
  EXPECT_EQ(zjhost::rm::group_members(groups[1]), (std::vector<tag_t>{new_line, new_solid}));
  EXPECT_EQ(zjhost::kernel::entity_form(of_type(part, 70, 2).at(1)), 3);
  // The other solid face was given no form and answers 0, so the 3 has stayed with its own face.
  EXPECT_EQ(zjhost::kernel::entity_form(of_type(part, 70, 2).at(0)), 0);

  const int new_body = zjhost::kernel::attached_body(new_solid);
  const std::vector<int> new_faces = zjhost::kernel::body_faces(new_body);
  ASSERT_EQ(new_faces.size(), 2u);
  EXPECT_EQ(zjhost::kernel::attribute(new_body, "root"), (std::vector<int>{1}));
  EXPECT_FALSE(zjhost::kernel::has_attribute(new_faces[0], "facr"));
  EXPECT_EQ(zjhost::kernel::attribute(new_faces[0], "n\x01"), (std::vector<int>{1}));
  EXPECT_EQ(zjhost::kernel::attribute(new_faces[1], "facr"), (std::vector<int>{7, 8}));
  EXPECT_FALSE(zjhost::kernel::has_attribute(new_faces[1], "scrv"));
  EXPECT_EQ(zjhost::kernel::attribute(zjhost::kernel::kernel_face_of(of_type(part, 70, 2).at(0)), "scps"),
            (std::vector<int>{9}));
  const std::vector<int> new_groups = contents(new_body, KI_CLASS_GROUP);
  // Two groups were added to the body; the one holding the edge is gone and the one holding a face
  // remains.
  ASSERT_EQ(new_groups.size(), 1u);
  EXPECT_EQ(contents(new_groups[0], KI_CLASS_FACE), (std::vector<int>{new_faces[0]}));
  EXPECT_EQ(zjhost::kernel::attribute(new_groups[0], "dumy"), (std::vector<int>{0}));

  // Comparing the whole text also catches changes in data that no check above looks at.
  EXPECT_EQ(zjhost::text_form::write(part), written);
}

TEST(KernelSaved, AValueTheKernelCannotTakeIsRefusedWithItsPlace) {
  // The object is left open after its comma, so that a case can add its own member and the closing
  // brace.
  const std::string body = R"({"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}]}, )";
  // Each case pairs one entity with a part of the expected message. Order 2 with one pole needs 2
  // + 1 = 3 knots, so two are refused. The order 0 case gives 0 + 1 = 1 knot, so the count fits
  // and only the order is wrong; the type 3 case likewise has fitting data on the wrong type. The
  // body has a single face, so both face 2 and face 0 fall outside 1 to 1.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"id": 1, "type": 9, "bcurve_data": {"order": 2, "flag": 0, "poles": [1, 2, 3], "knots": [0, 1]}})",
       "entity 1 bcurve_data: poles must be groups of four reals"},
      {R"({"id": 1, "type": 9, "bcurve_data": {"order": 2, "flag": 0, "poles": [1, 2, 3, 1], "knots": [0, 1]}})",
       "knots must be a list of 3"},
      {R"({"id": 1, "type": 9, "bcurve_data": {"order": 0, "flag": 0, "poles": [1, 2, 3, 1], "knots": [0]}})",
       "order must be at least 1"},
      {R"({"id": 1, "type": 3, "bcurve_data": {"order": 1, "flag": 0, "poles": [1, 2, 3, 1], "knots": [0, 1]}})",
       "only a B-curve"},
      {R"({"id": 1, "type": 8, "spline_appended": [{"count": 1, "ints": [1], "reals": [1, 2], "flags": [0]}]})",
       "entity 1 spline_appended: reals must be a list of 3"},
      {R"({"id": 1, "type": 8, "spline_appended": [{"count": 0, "ints": [1], "reals": [], "flags": []}]})",
       "ints must be a list of 0"},
      {R"({"id": 1, "type": 3, "mesh_params": {"u": [1, "2"]}})", "entity 1 mesh_params: u must be a number"},
      {R"({"id": 1, "type": 3, "mesh_params": {"w": [1]}})", "unknown member \"w\""},
      {R"({"id": 1, "type": 15, "fitted_group_members": [{"tag": 9}]})", "link to id 9, which is not in the part"},
      {R"({"id": 1, "type": 3, "fitted_group_members": []})", "only a group (type 15)"},
      {R"({"id": 1, "type": 70, "entity_form": 2})", "entity 1 entity_form: only a solid face"},
      {body + R"("kernel_attributes": {"faces": [{"face": 2, "attributes": {"facr": [1]}}]}})",
       "entity 1 kernel_attributes: face must be a face of the body, 1 to 1"},
      {body + R"("kernel_attributes": {"body": {"root": [1.5]}}})", "body root must be an integer"},
      {body + R"("kernel_attributes": {"body": [["root"]]}})", "body entry must be a list of 2"},
      {body + R"("kernel_attributes": {"groups": [{"faces": [0]}]}})", "group face must be a face of the body"},
      {R"({"id": 1, "type": 70, "kernel_attributes": {"body": {}}})", "only a solid with a kernel body"},
      {R"({"id": 1, "type": 70, "subtype": 2, "kernel_attributes": {"face": {"scps": [1]}}})",
       "only a solid face that stands for a kernel face"},
  };
  for (const auto& [entity, message] : cases) {
    SCOPED_TRACE(entity);
    const std::string why = refusal(R"({"version": 30, "entities": [)" + entity + "]}");
    // Looks for the message anywhere in the answer, and goes on to the remaining cases after a
    // failure.
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

}  // namespace
