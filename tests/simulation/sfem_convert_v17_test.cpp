// The V17 simulation step: the record cycle, mesh-geometry links, assembly-mesh glue,
// the order of the passes and the mesh-geometry trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/smart_objects.h"

namespace {

using Orv::OM::Object;
using simtest::rtc;

// Tests of single conversion passes and of the whole SFEM_convert_v17 on mesh geometries built in
// a test part. Input links are records, index 1782 from a mesh geometry to its geometry and 1784
// to its components. The passes turn them into the geometry and components attributes, so the
// tests compare those attributes with the records that remain. The later tests run the full step
// to check its order, its effect on other parts and its state after a failure.
class V17 : public simtest::SimPart {
 protected:
  // Without an argument the geometry attribute is not written, which gives a bare mesh geometry
  // for the link pass to fill or to reject as a component.
  tag_t mesh_geometry(tag_t geometry = NULL_TAG) {
    const tag_t m = make(Orv::SFEM_mesh_geometryClassId);
    if (geometry != NULL_TAG) OM_set_pointer(obj(m), Orv::ATT_geometry__SFEM3830, obj(geometry));
    return m;
  }
  // Returns the first element of each record of that type, in record order. An empty result means
  // no such link is left.
  std::vector<tag_t> links(tag_t m, int index) {
    std::vector<tag_t> out;
    for (const auto& r : zjhost::rm::records(m, rtc(index))) out.push_back(r.elements[0].as_tag());
    return out;
  }
  tag_t geometry_of(tag_t m) {
    return OM_ask_object_tag(static_cast<Object*>(OM_ask_pointer(obj(m), Orv::ATT_geometry__SFEM3830)));
  }
  // Attaching a parameter object is what makes the geometry count as smart here.
  static void make_smart(tag_t geometry) {
    SO_set_parms(geometry, static_cast<Orv::SO_parms*>(OM_create_object(zjhost::class_id("Orv::SO_parms"))));
  }
};

TEST_F(V17, TheRecordCycleVisitsEveryMeshGeometryButOneSubtypeOfOtherTypes) {
  const tag_t rm = zjhost::rm_part_of(part_);
  std::vector<tag_t> want;
  // Creates twelve entities, of which six are wanted: all four subtypes of 235, subtype 0 of 233
  // and subtype 3 of 239.
  for (int type : {235, 233, 239})
    for (int subtype : {0, 1, 3, 4}) {
      const tag_t e = zjhost::rm::create_entity(rm, type, subtype);
      if (type == 235 || subtype == (type == 233 ? 0 : 3)) want.push_back(e);
    }
  std::vector<tag_t> seen;
  // Answering false keeps the cycle going, so this callback sees every entity that the cycle
  // offers.
  auto collect = [](tag_t e, void* data) -> logical {
    static_cast<std::vector<tag_t>*>(data)->push_back(e);
    return false;
  };
  EXPECT_FALSE(sfem_cycle_entities_v17(rm, 235, 0, collect, &seen));
  // Passes NULL_TAG in place of the part and still expects the 233 entity of the part under test.
  EXPECT_FALSE(sfem_cycle_entities_v17(NULL_TAG, 233, 0, collect, &seen));
  EXPECT_FALSE(sfem_cycle_entities_v17(rm, 239, 3, collect, &seen));
  // The order matches because the three calls take the types in the same sequence as the creating
  // loop.
  EXPECT_EQ(seen, want);
  // A callback that answers true ends the cycle with that answer.
  int calls = 0;
  EXPECT_TRUE(sfem_cycle_entities_v17(
      rm, 235, 0, [](tag_t, void* data) -> logical { return ++*static_cast<int*>(data) == 2; }, &calls));
  // Four entities of type 235 exist, so a count of 2 proves that the cycle stopped at the answer
  // and did not run on.
  EXPECT_EQ(calls, 2);
}

TEST_F(V17, GeometryLinksTakeTheFirstLinkIntoTheWorkPartAndKeepTheOthers) {
  const tag_t other = zjhost::create_part("other.prt");
  const tag_t foreign = zjhost::rm::create_entity(zjhost::rm_part_of(other), RM_TYPE_SOLID, 0);
  const tag_t first = entity(RM_TYPE_SOLID, 2), second = entity(RM_TYPE_SOLID, 2);
  const tag_t mixed = mesh_geometry(), abroad = mesh_geometry();
  // The link into the other part comes first, so the pass has to step over it to reach the first
  // one in the work part.
  for (tag_t t : {foreign, first, second}) link(mixed, 1782, t);
  link(abroad, 1782, foreign);
  // Removing the link would put `first` on the deletion log: it stays alive.
  zjhost::set_dies_with_links(first);

  sfem_convert_mesh_geometry_links_v17();

  EXPECT_EQ(geometry_of(mixed), first);
  // Only the link that became the attribute is removed. The foreign one before it and the second
  // local one after it stay as records.
  EXPECT_EQ(links(mixed, 1782), (std::vector<tag_t>{foreign, second}));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(first));
  EXPECT_EQ(geometry_of(abroad), NULL_TAG);
  // With nothing but a foreign link there is nothing to take: no geometry is set and the record
  // stays.
  EXPECT_EQ(links(abroad, 1782), (std::vector<tag_t>{foreign}));
}

TEST_F(V17, ComponentLinksBecomeComponentsExceptSmartGeometryOfClass9) {
  const tag_t plain_g = entity(RM_TYPE_SOLID, 3), smart_g = entity(RM_TYPE_POINT), hard_g = entity(RM_TYPE_POINT);
  for (tag_t g : {smart_g, hard_g}) {
    zjhost::sim::set_mesh_geometry_class(g, 9);
    make_smart(g);
  }
  // Both points are smart and of class 9, and this flag is the one difference between them. It
  // makes hard a component while smart is dropped.
  zjhost::sim::set_scenario_hpt(hard_g, true);
  const tag_t plain = mesh_geometry(plain_g), smart = mesh_geometry(smart_g), hard = mesh_geometry(hard_g);
  const tag_t bare = mesh_geometry();
  const tag_t m = mesh_geometry(), dropped_all = mesh_geometry(), kept = mesh_geometry(plain_g);
  for (tag_t c : {plain, smart, hard, bare}) link(m, 1784, c);
  for (tag_t c : {smart, bare}) link(dropped_all, 1784, c);
  // Gives the mesh geometry a component before the pass runs. Its links all lead to rejected
  // components, and the existing entry must survive that.
  Object* earlier = obj(kept);
  OM_set_pointers(obj(dropped_all), Orv::ATT_components__SFEM3190, 0, 1, &earlier);
  // A component already on the deletion log stays there.
  UPDATE_log_entity_to_delete(bare);
  zjhost::set_dies_with_links(smart);

  sfem_convert_mesh_geometry_links_v17();

  // Of the four linked components, smart is rejected for its geometry and bare for having none.
  // The other two keep their link order.
  EXPECT_EQ(ask_tags(m, Orv::ATT_components__SFEM3190), (std::vector<tag_t>{plain, hard}));
  EXPECT_EQ(ask_tags(dropped_all, Orv::ATT_components__SFEM3190), (std::vector<tag_t>{kept}));
  // Links are removed whether or not they yielded a component.
  for (tag_t t : {m, dropped_all}) EXPECT_TRUE(links(t, 1784).empty());
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(bare));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(smart));
}

TEST_F(V17, TreesAreBuiltAgainFromBodiesThatMeshGeometriesReferTo) {
  const tag_t body = entity(RM_TYPE_SOLID, 0), f1 = entity(RM_TYPE_SOLID, 2), f2 = entity(RM_TYPE_SOLID, 2);
  const tag_t e1 = entity(RM_TYPE_SOLID, 3);
  // No mesh geometry refers to this body, only to its face f3, so no tree is built for it and
  // on_f3 keeps its components.
  const tag_t lone = entity(RM_TYPE_SOLID, 0), f3 = entity(RM_TYPE_SOLID, 2);
  // The null entry between the faces must be skipped without ending the walk, so f2 still gets its
  // node.
  zjhost::sim::set_children(body, {f1, NULL_TAG, f2});
  zjhost::sim::set_children(f1, {e1});
  zjhost::sim::set_children(f2, {e1});    // an edge the two faces share sits under each
  zjhost::sim::set_children(e1, {body});  // a cycle in the host's answer is not followed
  zjhost::sim::set_children(lone, {f3});
  mesh_geometry(body);
  const tag_t on_f1 = mesh_geometry(f1), on_f3 = mesh_geometry(f3), x = mesh_geometry(), y = mesh_geometry();
  Object* parts[] = {obj(x), obj(y)};
  for (tag_t t : {on_f1, on_f3}) OM_set_pointers(obj(t), Orv::ATT_components__SFEM3190, 0, 2, parts);

  sfem_rebuild_mesh_geometry_trees_v17();

  EXPECT_TRUE(ask_tags(on_f1, Orv::ATT_components__SFEM3190).empty());
  EXPECT_EQ(ask_tags(on_f3, Orv::ATT_components__SFEM3190), (std::vector<tag_t>{x, y}));
  std::vector<std::pair<tag_t, tag_t>> tree;
  for (const auto& n : zjhost::sim::geometry_tree()) tree.emplace_back(n.object, n.parent);
  // The nodes come in depth-first order, each with its parent. The shared edge e1 appears twice,
  // once under f1 and once under f2, and body is not entered again below e1.
  EXPECT_EQ(tree, (std::vector<std::pair<tag_t, tag_t>>{{body, NULL_TAG}, {f1, body}, {e1, f1}, {f2, body}, {e1, f2}}));
}

TEST_F(V17, TheStepRunsItsElevenPassesInOrder) {
  const tag_t glue = make(Orv::SFEM_am_glueClassId);
  OM_set_int(obj(glue), Orv::ATT_seed_mesh_fl__SFEM_mate5756, 7);
  // The set-up is empty because the glue object already exists. Only the host calls made by the
  // step are collected, and the filter below keeps those that mark a pass.
  const auto calls = simtest::host_calls([] {}, [] { SFEM_convert_v17(); });
  std::vector<std::string> marks;
  for (const auto& [name, nth] : calls)
    if (name == "RM_cycle_entities_by_type" || name == "SFOM_traverse_mesh_recipes" ||
        name == "SFOM_traverse_assembly_meshes" || name == "SFOM_LANG_set_do_update_switch" ||
        name == "ES_cycle_entities_by_subtype")
      marks.push_back(name);
  const std::vector<std::string> want = {
      "RM_cycle_entities_by_type",      "RM_cycle_entities_by_type",      "SFOM_traverse_mesh_recipes",
      "SFOM_traverse_mesh_recipes",     "SFOM_traverse_mesh_recipes",     "SFOM_traverse_assembly_meshes",
      "RM_cycle_entities_by_type",      "SFOM_traverse_mesh_recipes",     "SFOM_traverse_mesh_recipes",
      "SFOM_LANG_set_do_update_switch", "SFOM_LANG_set_do_update_switch", "RM_cycle_entities_by_type",
      "ES_cycle_entities_by_subtype"};
  EXPECT_EQ(marks, want);
  // The seed value 7 must arrive in the second attribute, which shows that the glue pass did its
  // work within the sequence.
  EXPECT_EQ(ask_int(glue, Orv::ATT_original_see__SFEM_mate9536), 7);
  EXPECT_FALSE(OM_ask_logical(obj(glue), Orv::ATT_update_pending__SFEM2621));
  EXPECT_EQ(zjhost::sim::language_update_switch(), 1);
}

TEST_F(V17, OtherPartsAreLeftAlone) {
  const tag_t glue = make(Orv::SFEM_am_glueClassId);
  OM_set_int(obj(glue), Orv::ATT_seed_mesh_fl__SFEM_mate5756, 7);
  // The input equals that of the previous test except for this flag, so the attribute that is
  // still absent afterwards is down to the part not being a scenario part.
  zjhost::set_scenario_part(part_, false);
  SFEM_convert_v17();
  EXPECT_FALSE(OM_is_opt_att_present(obj(glue), Orv::ATT_original_see__SFEM_mate9536));
  EXPECT_FALSE(zjhost::part_transient(part_));
}

TEST_F(V17, AFailingHostCallLeavesTheSwitchOnNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        const tag_t g = entity(RM_TYPE_SOLID, 0), m = mesh_geometry(), c = mesh_geometry(g);
        // One link of each record type and a body with a child face give the link passes and the
        // tree pass something to do when a call fails.
        link(m, 1782, g);
        link(m, 1784, c);
        zjhost::sim::set_children(g, {entity(RM_TYPE_SOLID, 2)});
        OM_set_int(obj(make(Orv::SFEM_am_glueClassId)), Orv::ATT_seed_mesh_fl__SFEM_mate5756, 1);
      },
      [] {
        try {
          SFEM_convert_v17();
        } catch (...) {
          // The switch is checked while the failure is still passing through, then the exception
          // goes on so that the surrounding helper sees it.
          EXPECT_EQ(zjhost::sim::language_update_switch(), 1);
          throw;
        }
      },
      // Switching language updates on again is the pass's clean-up.
      [](const std::string& name, int nth) { return name == "SFOM_LANG_set_do_update_switch" && nth == 2; });
}

}  // namespace
