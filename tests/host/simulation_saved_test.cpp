// What the motion and simulation services hand the host for a part and a saved part
// keeps: what the setters by role leave on motion objects, the storage of type-85
// objects, motion curves, initial velocities, connecting objects, contacts, the
// mesh-geometry tree, node parameters on faces, tiny edges and the answer display's
// mesh edges. Written in the text form, read back into a new part, written again
// unchanged; a malformed value is refused with its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// Two links, a joint, a force, an object with two curves, a type-85 object, a line,
// two faces, two edges, a body and a function object.
const char* const kPart = R"({"version": 48, "entities": [
  {"id": 1, "type": 87, "name": "LINK1"},
  {"id": 2, "type": 87, "name": "LINK2"},
  {"id": 3, "type": 86, "subtype": 21, "name": "JOINT"},
  {"id": 4, "type": 145, "subtype": 1, "name": "FORCE"},
  {"id": 5, "type": 150, "name": "TWO"},
  {"id": 6, "type": 85, "name": "STORE"},
  {"id": 7, "type": 3, "name": "LINE"},
  {"id": 8, "type": 70, "subtype": 2, "name": "FACE1"},
  {"id": 9, "type": 70, "subtype": 2, "name": "FACE2"},
  {"id": 10, "type": 70, "subtype": 3, "name": "EDGE1"},
  {"id": 11, "type": 70, "subtype": 3, "name": "EDGE2"},
  {"id": 12, "type": 70, "subtype": 0, "name": "BODY"}],
 "objects": [{"id": 13, "class": "KMC_function", "name": "F"}]})";

// Returns the first object of that name in the whole session, so names must be unique across all
// parts. A name not found is recorded as a failure without stopping the test, which goes on with
// NULL_TAG.
tag_t named(const std::string& name) {
  for (tag_t t : zjhost::all_object_tags())
    if (Orv::OM::UserObjectName::Get(t) == name) return t;
  ADD_FAILURE() << "no " << name;
  return NULL_TAG;
}

// The name given here is what finds the object again after the part is read back, when its old tag
// can no longer be used.
tag_t made(Orv::OM::ClassId cls, const char* name) {
  Orv::OM::Object* o = OM_create_object(cls);
  Orv::OM::UserObjectName::Set(o->GetTag(), name);
  return o->GetTag();
}

// Gives null when the object is of another class, so a check against null after reading back also
// checks that the class was restored.
template <class T>
T* as(tag_t t) {
  return dynamic_cast<T*>(zjhost::object_of_tag(t));
}

// Runs in three phases: fill the part through the services, write and read it after a reset, then
// check each value. Tags and pointers from the first phase are dead after the reset; only plain
// values such as w, uv1, tolerances and counts are used again as expectations.
TEST(HostSimulationSaved, WhatTheServicesHandTheHostComesBackFromTheTextForm) {
  // Starts from an empty session because named() searches every object, and one left by another
  // test could carry the same name.
  zjhost::reset_all();
  tag_t part = zjhost::text_form::read(kPart);
  // The creating calls below take no part as an argument, so the work part has to be set before
  // them.
  CONTEXT_set_work_part(part);
  const tag_t link1 = named("LINK1"), link2 = named("LINK2"), joint = named("JOINT"), force = named("FORCE"),
              two = named("TWO"), store = named("STORE"), line = named("LINE"), face1 = named("FACE1"),
              face2 = named("FACE2"), edge1 = named("EDGE1"), edge2 = named("EDGE2"), body = named("BODY"),
              function = named("F");

  const tag_t curve = made(KMC_motion_curveClassId, "MC");
  as<KMC_motion_curve>(curve)->SetCurve(line);
  as<KMC_motion_curve>(curve)->SetFlag(1);
  const tag_t velocity = made(KMC_link_init_velClassId, "VEL");
  const double w[3] = {0.5, -1.0, 2.0};
  as<KMC_link_init_vel>(velocity)->SetTranslation(face1, 2.5);
  as<KMC_link_init_vel>(velocity)->SetRotation(body, w);
  const tag_t node = made(Orv::SFEM_nodeClassId, "NODE");

  KMC_link_set_flag(link1, true);
  KMC_link_set_initial_velocity(link1, velocity);
  // Unlike the setter used on link1, this leaves no motion state. After reading back, link2 must
  // answer true for its flag and still have a null object_state.
  zjhost::motion::set_link_flag(link2, true);  // the flag the link holds, no setter
  KMC_motion_driver_data_t driver;
  driver.kind = 2;
  driver.function = function;
  // Only the first and last values are set; the two between keep their defaults and are expected
  // back as 0, giving 1.5, 0, 0, -4.
  driver.values[0] = 1.5;
  driver.values[3] = -4.0;
  KMC_joint_set_driver(joint, &driver);
  KMC_joint_set_curve(joint, curve);
  // The index counts from 1: function 3 is expected in force_functions[2], with the two before it
  // null. The curve index on the next line works the same way, so curve 2 lands in curves[1].
  KMC_force_set_function(force, 3, function);
  KMC_object_set_curve(two, 2, curve);
  KMC_object_set_function(two, function);
  KMC_connecting_object_data_t connecting;
  connecting.type = 2;
  connecting.link1 = link1;
  connecting.link2 = link2;
  const tag_t co = KMC_connecting_object_create_object(&connecting);
  Orv::OM::UserObjectName::Set(co, "CO");
  // Links the connecting object to TWO, which is why KMC_connecting_object_exists is later asked
  // about TWO and not about CO.
  KMP_set_packaging_data_object(two, co);

  unsigned char* bytes = KMC_ask_object_storage(store);
  ASSERT_NE(bytes, nullptr);
  const double tolerances[2] = {0.001, 0.25};
  const int counts[3] = {100, 7, -3};
  // The storage is raw bytes, so values go in by memcpy, which needs no alignment. The doubles sit
  // at 80 and 88, and the three ints at 304, 308 and 312.
  std::memcpy(bytes + 80, &tolerances[0], sizeof(double));
  std::memcpy(bytes + 88, &tolerances[1], sizeof(double));
  for (int i = 0; i < 3; ++i) std::memcpy(bytes + 304 + 4 * i, &counts[i], sizeof(int));

  KMC_contact_data_t contact;
  contact.geometry[0] = face1;
  contact.geometry[1] = face2;
  contact.name = "C1";
  contact.kinds[2] = 1;
  contact.parameters1[0] = "1.5";
  contact.parameters1[4] = "0.001";
  contact.parameters2[3] = "9";
  const tag_t c1 = KMC_create_contact(&contact);
  // The same structure is used again with only the name changed. C1 must still come back under its
  // own name, so each contact has to hold its own copy of the data.
  contact.name = "C2";
  const tag_t c2 = KMC_create_contact(&contact);
  Orv::OM::UserObjectName::Set(c2, "RENAMED");  // the contact keeps the name it was made with

  // The body is the root, having no parent, and the tag returned for it becomes the parent of the
  // face. The order matters, since a child can be added only once its parent's tag is known.
  const tag_t root = SFOM__geom_tree_add_mesh_geom(body, NULL_TAG, body, 0);
  SFOM__geom_tree_add_mesh_geom(face1, root, face1, 0);
  const double uv1[2] = {0.25, 0.75}, uv2[2] = {-777777.0, -777777.0};
  // One node gets parameters on two faces, so they must be kept per face: a single pair per node
  // would lose the first one set.
  SFOM_set_node_uv(node, face2, uv2);
  SFOM_set_node_uv(node, face1, uv1);
  SFOM_set_is_tiny_edge(edge1);
  SFOM_set_tiny_status(edge2, 3);
  SFOM_set_tiny_status(face1, 0);  // unmarked: nothing to keep
  // Slot 3 is given 0 and slot 2 nothing at all. The checks at the end expect 0 and -1, so a
  // stored zero must be written and not taken for an unset slot.
  SFOM_set_answer_display_mesh_edges(part, 3, 0);
  SFOM_set_answer_display_mesh_edges(part, 1, 2);

  const std::string text = zjhost::text_form::write(part);
  // Comparing the two texts alone would pass even if a member were dropped from both, so each name
  // is first looked for in the text, with its quotes and colon to avoid matching part of a longer
  // name.
  for (const char* member : {"motion_object", "motion_storage", "motion_curve", "motion_initial_velocity",
                             "motion_connecting_type", "motion_contact", "mesh_geometry_tree", "node_face_parameters",
                             "tiny_edge_status", "answer_display_mesh_edges"})
    EXPECT_NE(text.find(std::string("\"") + member + "\":"), std::string::npos) << member;

  // Clears the session so that the checks below can be met only by what the text carried, not by
  // state left from the first phase.
  zjhost::reset_all();
  part = zjhost::text_form::read(text);
  CONTEXT_set_work_part(part);
  // Compares the whole text, so the order of members and entries and the digits of each number
  // must be reproduced too.
  EXPECT_EQ(zjhost::text_form::write(part), text);

  const tag_t l1 = named("LINK1"), l2 = named("LINK2"), j = named("JOINT"), fo = named("FORCE"), tw = named("TWO"),
              st = named("STORE"), ln = named("LINE"), f1 = named("FACE1"), f2 = named("FACE2"),
              e1 = named("EDGE1"), e2 = named("EDGE2"), bd = named("BODY"), fn = named("F"), mc = named("MC"),
              vel = named("VEL"), nd = named("NODE"), con = named("CO");

  // Motion objects.
  EXPECT_TRUE(KMC_link_ask_flag(l1));
  EXPECT_TRUE(KMC_link_ask_flag(l2));
  EXPECT_EQ(zjhost::motion::object_state(l2), nullptr);
  const zjhost::motion::ObjectState* s = zjhost::motion::object_state(l1);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->flag_set && s->link_flag);
  EXPECT_EQ(s->initial_velocity, vel);
  // The pointer is assigned inside the assertion, which evaluates it once and ends the test on
  // null before the following lines use it. The later objects are checked in the same way.
  ASSERT_NE(s = zjhost::motion::object_state(j), nullptr);
  EXPECT_TRUE(s->has_driver);
  EXPECT_EQ(s->driver.kind, 2);
  EXPECT_EQ(s->driver.function, fn);
  EXPECT_EQ(std::vector<double>(s->driver.values, s->driver.values + 4), (std::vector<double>{1.5, 0, 0, -4.0}));
  EXPECT_EQ(s->joint_curve, mc);
  ASSERT_NE(s = zjhost::motion::object_state(fo), nullptr);
  EXPECT_EQ(std::vector<tag_t>(s->force_functions, s->force_functions + 3), (std::vector<tag_t>{0, 0, fn}));
  ASSERT_NE(s = zjhost::motion::object_state(tw), nullptr);
  EXPECT_EQ(std::vector<tag_t>(s->curves, s->curves + 2), (std::vector<tag_t>{0, mc}));
  EXPECT_EQ(s->function, fn);
  EXPECT_EQ(s->packaging, con);
  EXPECT_TRUE(KMC_connecting_object_exists(tw));
  const KMC_connecting_object_data_t* cd = zjhost::motion::connecting_object(con);
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cd->type, 2);
  EXPECT_EQ(cd->link1, l1);
  EXPECT_EQ(cd->link2, l2);

  // The storage is asked for anew, as the earlier pointer belonged to an object that the reset
  // dropped.
  bytes = KMC_ask_object_storage(st);
  ASSERT_NE(bytes, nullptr);
  double t[2];
  int n[3];
  std::memcpy(t, bytes + 80, sizeof(double));
  std::memcpy(t + 1, bytes + 88, sizeof(double));
  std::memcpy(n, bytes + 304, sizeof n);
  // Exact equality is meant: 0.001 has no exact binary form, so the text must carry enough digits
  // to give back the same double.
  EXPECT_EQ(std::vector<double>(t, t + 2), std::vector<double>(tolerances, tolerances + 2));
  EXPECT_EQ(std::vector<int>(n, n + 3), std::vector<int>(counts, counts + 3));

  ASSERT_NE(as<KMC_motion_curve>(mc), nullptr);
  EXPECT_EQ(as<KMC_motion_curve>(mc)->curve_, ln);
  EXPECT_EQ(as<KMC_motion_curve>(mc)->flag_, 1);
  const KMC_link_init_vel* v = as<KMC_link_init_vel>(vel);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->direction_, f1);
  EXPECT_EQ(v->speed_, 2.5);
  EXPECT_EQ(v->csys_, bd);
  EXPECT_EQ(std::vector<double>(v->w_, v->w_ + 3), std::vector<double>(w, w + 3));

  // The contacts are found by type because the test gave only the second an object name, so
  // named() could not find both.
  const std::vector<tag_t> contacts = zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), RM_TYPE_176);
  ASSERT_EQ(contacts.size(), 2u);
  for (tag_t c : contacts) {
    const KMC_contact_data_t* d = zjhost::motion::contact(c);
    ASSERT_NE(d, nullptr);
    // The object name tells which contact this is: RENAMED must still hold C2 in its data, and the
    // other must hold C1.
    EXPECT_EQ(d->name, Orv::OM::UserObjectName::Get(c) == "RENAMED" ? "C2" : "C1");
    EXPECT_EQ(KMC_get_contact_geometry(c, 0), f1);
    EXPECT_EQ(KMC_get_contact_geometry(c, 1), f2);
    EXPECT_EQ(std::vector<int>(d->kinds, d->kinds + 3), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(d->parameters1[0], "1.5");
    EXPECT_EQ(d->parameters1[4], "0.001");
    EXPECT_EQ(d->parameters2[3], "9");
  }
  // These tags date from before the reset and are compared only as numbers, to show that two calls
  // with nearly the same data made two objects.
  EXPECT_NE(c1, c2);

  // Simulation services.
  const std::vector<zjhost::sim::TreeNode> tree = zjhost::sim::geometry_tree();
  // The order counts as well: the root comes first, and the face after it names the body as its
  // parent.
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].object, bd);
  EXPECT_EQ(tree[0].parent, NULL_TAG);
  EXPECT_EQ(tree[1].object, f1);
  EXPECT_EQ(tree[1].parent, bd);
  double uv[2] = {0, 0};
  ASSERT_TRUE(zjhost::sim::node_uv(nd, f1, uv));
  EXPECT_EQ(std::vector<double>(uv, uv + 2), std::vector<double>(uv1, uv1 + 2));
  ASSERT_TRUE(zjhost::sim::node_uv(nd, f2, uv));
  EXPECT_EQ(uv[0], -777777.0);
  EXPECT_TRUE(SFOM_ask_is_tiny_edge(e1));
  EXPECT_EQ(zjhost::sim::tiny_status(e2), 3);
  EXPECT_EQ(zjhost::sim::tiny_status(f1), 0);
  EXPECT_EQ(zjhost::sim::answer_display_mesh_edges(part, 1), 2);
  EXPECT_EQ(zjhost::sim::answer_display_mesh_edges(part, 3), 0);
  EXPECT_EQ(zjhost::sim::answer_display_mesh_edges(part, 2), -1);
}

TEST(HostSimulationSaved, AMalformedValueIsRefusedWithItsPlace) {
  // Each fragment holds members of the top level, not just an entity, because some cases concern
  // objects or the part itself. The expected text names the place accordingly: entity 1, object 1
  // or part, followed by the member.
  const std::pair<const char*, const char*> cases[] = {
      {R"("entities": [{"id": 1, "type": 86, "motion_object": {"driver": {"kind": 1, "function": {"tag": 0},
          "values": [1, 2, 3]}}}])",
       "entity 1 motion_object: driver values must be a list of 4"},
      {R"("entities": [{"id": 1, "type": 87, "motion_object": {"flag": 1}}])", "flag must be true or false"},
      {R"("entities": [{"id": 1, "type": 87, "motion_object": {"function": {"tag": 5}}}])",
       "link to id 5, which is not in the part"},
      {R"("entities": [{"id": 1, "type": 87, "motion_storage": {"tolerances": [0, 0], "counts": [1, 2, 3]}}])",
       "entity 1 motion_storage: only an entity of record type 85 has storage"},
      {R"("entities": [{"id": 1, "type": 85, "motion_storage": {"tolerances": [0, 0], "counts": [1, 2]}}])",
       "counts must be a list of 3"},
      {R"("entities": [{"id": 1, "type": 3, "motion_curve": {"curve": {"tag": 0}, "flag": 1}}])",
       "only a KMC_motion_curve has a motion curve"},
      {R"("objects": [{"id": 1, "class": "KMC_link_init_vel", "motion_initial_velocity": {"direction": {"tag": 0},
          "speed": 1, "csys": {"tag": 0}}}])",
       "object 1 motion_initial_velocity: motion_initial_velocity must hold w"},
      {R"("entities": [{"id": 1, "type": 87, "motion_connecting_type": 0}])",
       "only a KMC_connecting_object has a connecting type"},
      {R"("entities": [{"id": 1, "type": 176, "motion_contact": {"geometry": [{"tag": 0}, {"tag": 0}],
          "kinds": [0, "0", 1], "parameters1": ["", "", "", "", ""], "parameters2": ["", "", "", ""]}}])",
       "entity 1 motion_contact: kinds"},
      {R"("entities": [{"id": 1, "type": 70, "node_face_parameters": [[{"tag": 1}, 0.5]]}])",
       "entity 1 node_face_parameters: a face's parameters must be a list of 3"},
      {R"("entities": [{"id": 1, "type": 70, "tiny_edge_status": true}])",
       "entity 1 tiny_edge_status: tiny_edge_status must be an integer"},
      {R"("mesh_geometry_tree": [[{"tag": 9}, {"tag": 0}]], "entities": [])", "part mesh_geometry_tree"},
      {R"("answer_display_mesh_edges": [[1, 2], [1, 3]], "entities": [])",
       "part answer_display_mesh_edges: slot 1 is given twice"},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    // Puts the fragment after the version and closes the object, so a fragment must bring its own
    // entities or objects list and no outer braces.
    const std::string why = refusal(std::string(R"({"version": 48, )") + body + "}");
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

}  // namespace
