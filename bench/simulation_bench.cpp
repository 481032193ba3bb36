// The V14, V15 and V16 simulation steps over synthetic simulation parts of 10^3 to
// 10^5 mesh recipes, loads, boundary conditions and property names each, and the
// V17, material and V18 steps over parts of 10^3 to 10^5 mesh geometries, mesher-1
// recipes and design constraints each, and the V19, QJ2 material and QJ2 steps over
// parts of 10^3 to 10^5 recipes, loads, boundary conditions (in load cases of ten
// of each) and materials each: cost per object next to the floor of one
// plain copy of the part's records, and their ratio. The cost per object must stay
// flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <vector>

#include "varnel/simulation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

using Orv::OM::Object;
using zjhost::rm::Element;

Object* obj(tag_t t) { return TAG_ask_pointer_of_tag(t); }

// A fresh simulation work part with n of each: one-dimensional recipes with an
// item on a shared mesh geometry, loads and boundary conditions with a property
// name, property names (every other one misspelt) of one property descriptor that
// the master's language reaches (a hot target of n names).
tag_t make_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("simulation_bench.prt");
  zjhost::set_application_type(part, 1);
  zjhost::set_scenario_part(part, true);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
  zjhost::sim::set_master(part, master);
  const tag_t language = zjhost::sim::create(Orv::SFEM_FEA_LanguageClassId);
  OM_set_string(obj(language), Orv::ATT_name__SFEM8887, "NASTRAN");
  OM_set_tag(obj(master), Orv::ATT_language__SFEM3544, language);
  const tag_t descriptor = zjhost::sim::create(Orv::SFEM_FEA_DescriptorClassId);
  const tag_t property_descriptor = zjhost::sim::create(Orv::SFEM_FEA_PropertyDescriptorClassId);
  zjhost::sim::set_descriptors(language, 0, {descriptor});
  zjhost::sim::set_property_descriptors(descriptor, {property_descriptor});
  const tag_t point = zjhost::rm::create_entity(rm, RM_TYPE_POINT, 0);
  const tag_t mesh_geometry = zjhost::sim::create(Orv::SFEM_mesh_geometryClassId);
  zjhost::rm::add_record(mesh_geometry, RM__record_type_codes[1782], zjhost::rm::Record{{Element::Tag(point)}});
  for (int k = 0; k < n; ++k) {
    const tag_t recipe = zjhost::sim::create(Orv::SFEM_mesh_recipeClassId);
    OM_set_int(obj(recipe), Orv::ATT_dimension__SFEM7094, 1);
    OM_set_int(obj(recipe), Orv::ATT_mesher__SFEM8606, 0);
    zjhost::rm::add_record(recipe, 469988867, zjhost::rm::Record{{Element::Tag(mesh_geometry), Element::Int(4)}}, false);
    const tag_t name = zjhost::sim::create(Orv::SFEM_property_nameClassId);
    OM_set_int(obj(name), Orv::ATT_internal_type__SFEM8696, k % 2 == 0 ? -55 : -27);
    OM_set_string(obj(name), Orv::ATT_name__SFEM8887, k % 2 == 0 ? "old" : "Damping Coeffecient");
    OM_set_tag(obj(name), Orv::ATT_descriptor__SFEM7423, property_descriptor);
    for (Orv::OM::ClassId cls : {Orv::SFEM_loadClassId, Orv::SFEM_bndcondClassId}) {
      const tag_t lbc = zjhost::sim::create(cls);
      OM_set_int(obj(lbc), Orv::ATT_arrow_count__SFEM3421, 0);
      OM_set_int(obj(lbc), Orv::ATT_ntype__SFEM3072, 0);
      zjhost::rm::add_record(lbc, RM__record_type_codes[1802], zjhost::rm::Record{{Element::Tag(name)}}, false);
    }
  }
  return part;
}

// The three steps; each iteration converts a freshly built part. Counters: time per
// object (recipes, loads, boundary conditions and names: 4n), the plain copy's time
// per object and the ratio of the two.
void BM_SimulationV14ToV16(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, 4 * n, [n] { return make_part(n); },
      [] {
        SFEM_convert_v14();
        SFEM_convert_v15();
        SFEM_convert_v16();
      },
      {"copy_per_object", "ratio_to_copy"});
}

// A fresh V16 simulation work part with n of each: mesh geometries linked to a face
// of their own and to the previous mesh geometry as a component, mesher-1 recipes
// with an old property -25 named by one shared property name (a hot target of n
// links), and design constraints of the master; its environment is the host's own
// solver's, with the NASTRAN one beside it.
tag_t make_v16_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("simulation_bench_v16.prt");
  zjhost::set_application_type(part, 1);
  zjhost::set_scenario_part(part, true);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
  zjhost::sim::set_master(part, master);
  zjhost::sim::add_part_language(zjhost::sim::add_language("ZJ/FEA/Linear Statics Plus", "ZJ/FEA"), true);
  zjhost::sim::add_language("NASTRAN/Linear Statics Plus", "NASTRAN");
  const auto link = [](tag_t from, int index, int partner, tag_t to) {
    const int one = 1;
    int record = 0;
    rm241(&from, &RM__record_type_codes[index], &RM__record_type_codes[partner], &one, &to, &record);
  };
  tag_t names[2];
  const int ids[2] = {-25, -119};
  for (int i = 0; i < 2; ++i) {
    names[i] = zjhost::sim::create(Orv::SFEM_property_nameClassId);
    OM_set_int(obj(names[i]), Orv::ATT_internal_type__SFEM8696, ids[i]);
  }
  tag_t previous = NULL_TAG;
  std::vector<Object*> constraints;
  for (int k = 0; k < n; ++k) {
    const tag_t face = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 2);
    const tag_t mesh_geometry = zjhost::sim::create(Orv::SFEM_mesh_geometryClassId);
    zjhost::rm::add_record(mesh_geometry, RM__record_type_codes[1782], zjhost::rm::Record{{Element::Tag(face)}});
    if (previous != NULL_TAG)
      zjhost::rm::add_record(mesh_geometry, RM__record_type_codes[1784], zjhost::rm::Record{{Element::Tag(previous)}});
    previous = mesh_geometry;
    const tag_t recipe = zjhost::sim::create(Orv::SFEM_mesh_recipeClassId);
    OM_set_int(obj(recipe), Orv::ATT_dimension__SFEM7094, 2);
    OM_set_int(obj(recipe), Orv::ATT_mesher__SFEM8606, 1);
    const tag_t property = zjhost::sim::create(Orv::SFEM_generic_propertyClassId);
    Object* value = OM_create_object(Orv::SFEM_int_valueClassId);
    OM_set_int(value, Orv::ATT_value__SFEM1281, k % 2);
    OM_set_pointer(obj(property), Orv::ATT_value__SFEM1281, value);
    link(property, 1804, 1805, recipe);
    link(property, 1802, 1803, names[0]);
    Object* constraint = OM_create_object(Orv::SFEM_constraintClassId);
    for (const Orv::OM::AttributeId* att : {&Orv::ATT_category__SFEM750, &Orv::ATT_dc_type__SFEM6486})
      OM_set_int(constraint, *att, 3);
    OM_set_int(constraint, Orv::ATT_dc__SFEM2799, 61);
    OM_set_array_length(constraint, Orv::ATT_geometry_array__SFEM232, 0, nullptr, nullptr);
    constraints.push_back(constraint);
  }
  OM_set_pointers(obj(master), Orv::ATT_constraints__SFEM6874, 0, n, constraints.data());
  return part;
}

// The V17, material and V18 steps; each iteration converts a freshly built part.
// Objects: mesh geometries, recipes and constraints (3n).
void BM_SimulationV17ToV18(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, 3 * n, [n] { return make_v16_part(n); },
      [] {
        SFEM_convert_v17();
        SFEM_convert_material();
        SFEM_convert_v18();
      },
      {"copy_per_object", "ratio_to_copy"});
}

// A fresh V18 simulation work part with n of each: mesher-14 solid recipes with the
// properties V19 replaces, loads and boundary conditions in load cases (groups) of
// ten of each, and isotropic materials; its language is a NASTRAN one.
tag_t make_v18_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("simulation_bench_v18.prt");
  zjhost::set_application_type(part, 1);
  zjhost::set_scenario_part(part, true);
  const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
  zjhost::sim::set_master(part, master);
  zjhost::sim::add_part_language(zjhost::sim::add_language("NASTRAN/Linear Statics", "NASTRAN"), true);
  tag_t load_case = NULL_TAG;
  for (int k = 0; k < n; ++k) {
    const tag_t recipe = zjhost::sim::create(Orv::SFEM_mesh_recipeClassId);
    SFOM_set_mesh_recipe(recipe, 0, 3, 0, 14, 0);
    zjhost::sim::add_property(recipe, nullptr, -13, SFOM_FEM_VALUE_SCALAR, 1.5);
    zjhost::sim::add_property(recipe, nullptr, -119, SFOM_FEM_VALUE_SCALAR, k % 2);
    if (k % 10 == 0) load_case = ES_create_group(part);
    GROUP_add_member_without_refresh(load_case, zjhost::sim::create(Orv::SFEM_loadClassId));
    GROUP_add_member_without_refresh(load_case, zjhost::sim::create(Orv::SFEM_bndcondClassId));
    const tag_t material = zjhost::sim::create(Orv::PHYS_materialClassId);
    OM_set_pointer(obj(material), Orv::ATT_material__PHYS_material9343, OM_create_object(Orv::SFMAT_material_isoClassId));
  }
  return part;
}

// The V19, QJ2 material and QJ2 steps; each iteration converts a freshly built part.
// Objects: recipes, loads, boundary conditions and materials (4n).
void BM_SimulationV19ToQJ2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, 4 * n, [n] { return make_v18_part(n); },
      [] {
        SFEM_convert_v19();
        SFEM_convert_material_qj2();
        SFEM_convert_qj2();
      },
      {"copy_per_object", "ratio_to_copy"});
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, 4 * n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_SimulationV14ToV16", &BM_SimulationV14ToV16,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_SimulationV17ToV18", &BM_SimulationV17ToV18,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_SimulationV19ToQJ2", &BM_SimulationV19ToQJ2,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000)), true);

}  // namespace

BENCHMARK_MAIN();
