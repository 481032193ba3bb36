// Part merge: placement of the merged data. The caller's matrix, origin and scale
// and the imported coordinate system make the merge transform, which the host's
// legacy transform machinery applies to the imported geometry and CAM objects;
// new components are moved and announced, and new clearance datasets follow.
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "migration/part_merge.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/evaluators.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr int kKindGeneral = 9;
constexpr int kKindTranslation = 1;
constexpr int kKindScale = 2;
constexpr int kLegacyValues = 13;
constexpr int kLegacyScale = 12;
constexpr int kBlockValues = 16;

// The call ints of s864 and s8300 as the block trnsf holds them.
void legacy_transform_of(const double* block, double* legacy) {
  const int mode = 1;
  const int ints[3] = {kKindGeneral, 0, 0};
  s864(&mode, ints, block, legacy);
}

bool equal(double a, double b) {
  const int zero = 0;
  return h805(&a, &b, &zero) != 0;
}

// Each tag of the chain of new instances, from the first.
template <class F>
void for_each_new_instance(tag_t first, F f) {
  const tag_t occ = PART_ask_occ_part_of_part(CONTEXT_ask_work_part());
  for (tag_t i = first; i != NULL_TAG; i = OCC_cycle_instances_of_part(occ, 1, i)) f(i);
}

// A 4 x 4 placement (stored row by row): the matrix's three rows, scaled, as its first
// three columns and the origin as its fourth.
MTX4_s placement(const double* m, const double* o, double scale) {
  MTX4_s p{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) p.m[c * 4 + r] = m[r * 3 + c] * scale;
    p.m[r * 4 + 3] = o[r];
  }
  p.m[15] = 1.0;
  return p;
}

}  // namespace

void PART__merge_build_transform(const double* matrix, const double* csys_matrix, const double* origin,
                                 const double* csys_origin, double scale, double* block) {
  h929(csys_matrix, matrix, &scale, block);
  for (int i = 0; i < 3; ++i) {
    block[9 + i] = csys_origin[i];
    block[12 + i] = origin[i];
  }
  block[15] = scale;
}

void trnsf_transform_part(tag_t& group, const double* block, double& unit_factor, double* legacy) {
  zjhost::GlobalBlock* trnsf = zjhost::block("trnsf");
  if (trnsf == nullptr) return;
  s8052();
  trnsf->set_int(zjhost::kTrnsfClear1, 0);
  trnsf->set_int(zjhost::kTrnsfClear2, 0);
  trnsf->set_int(zjhost::kTrnsfKind, kKindGeneral);
  trnsf->set_int(zjhost::kTrnsfCallInts, kKindGeneral);
  trnsf->set_int(zjhost::kTrnsfCallInt2, 0);
  trnsf->set_int(zjhost::kTrnsfCallInt3, 0);
  const int mode = 1;
  const int ints[3] = {trnsf->get_int(zjhost::kTrnsfCallInts), trnsf->get_int(zjhost::kTrnsfCallInt2),
                       trnsf->get_int(zjhost::kTrnsfCallInt3)};
  double in_block[kLegacyValues];
  s864(&mode, ints, block, in_block);
  for (int i = 0; i < kLegacyValues; ++i) trnsf->set_real(zjhost::kTrnsfLegacy + 8 * static_cast<std::size_t>(i), in_block[i]);
  const int count = kLegacyValues;
  movf(in_block, legacy, &count);

  // The kind: 1 a pure translation, 2 a uniform scale, 9 anything else. Besides the
  // diagonal, the off-diagonal values must be 0, so a shear is never taken for a
  // translation or a scale. The first comparison that fails ends the test.
  const double abs_scale = std::fabs(legacy[kLegacyScale]);
  int kind = kKindGeneral;
  const bool identity = [&] {
    for (int d : {0, 4, 8})
      if (!equal(legacy[d], abs_scale)) return false;
    for (int i : {1, 2, 3, 5, 6, 7})
      if (!equal(legacy[i], 0.0)) return false;
    kind = equal(legacy[kLegacyScale], 1.0) ? kKindTranslation : kKindScale;
    if (kind == kKindScale) return false;
    for (int t : {9, 10, 11})
      if (!equal(legacy[t], 0.0)) return false;
    return true;
  }();
  trnsf->set_int(zjhost::kTrnsfKind, kind);

  if (identity) {
    d7390();
    const int zero = 0;
    tag_t n = 0;
    s8004(&zero, &n);
    for (int i = 1; i <= static_cast<int>(n); ++i) {
      tag_t e = NULL_TAG;
      s8004(&i, &e);
      if (e == NULL_TAG) continue;
      int type = 0, subtype = 0;
      RM_ask_entity_type_and_subtype(e, &type, &subtype);
      if (type == RM_TYPE_SOLID && subtype != 0) continue;
      d7391(&e);
    }
    d7392();
  } else {
    if (ingrip() != 0) UPDATE_do_update();
    const int ints6[6] = {0, 0, 0, 0, 0, kind};
    const int zero = 0;
    int out = 0;
    s8300(ints6, legacy, &zero, &out);
    MERCAM__transform_cam_objects(legacy, &unit_factor);
  }
  if (group != NULL_TAG) UPDATE_log_entity_to_update(group);
}

// Logs the instance and, depth first, every instance below it whose child part is
// loaded. The walk keeps its own stack, so an assembly of any depth needs no deeper
// call stack; an instance whose child part is already on the path (an assembly that
// holds itself) is logged but not entered again.
void PART__merge_log_instance_tree(tag_t instance) {
  static const Orv::OM::ClassId instance_class = zjhost::register_host_class("Orv::OCC_instance", "Orv::OM::TaggedObject");
  struct Level {
    tag_t part;
    tag_t cursor;
  };
  std::vector<Level> path;
  std::unordered_set<tag_t> on_path;
  auto visit = [&](tag_t i) {
    if (MACH__checking_level > 0) OM_check_tag_class(kPartMergeSourceFile, __LINE__, i, instance_class);
    const tag_t child = OCC_ask_child_of_instance(i);
    if (child == NULL_TAG || !OCC_is_occ_part_loaded(child)) return;
    UPDATE_log_entity_to_update(i);
    if (!on_path.insert(child).second) return;
    path.push_back({child, NULL_TAG});
  };
  visit(instance);
  while (!path.empty()) {
    const tag_t next = OCC_cycle_instances_of_part(path.back().part, 0, path.back().cursor);
    if (next == NULL_TAG) {
      on_path.erase(path.back().part);
      path.pop_back();
      continue;
    }
    path.back().cursor = next;
    visit(next);
  }
}

void PART__merge_transform_clearance_datasets(tag_t part, tag_t last_dataset, const double* csys_matrix,
                                              const double* csys_origin, const double* matrix,
                                              const double* origin, double scale) {
  tag_t d = CLEAR_ask_next_dataset(part, last_dataset);
  if (d == NULL_TAG) return;
  const MTX4_s c = placement(csys_matrix, csys_origin, 1.0);
  const MTX4_s p = placement(matrix, origin, scale);
  MTX4_s inverse{}, product{};
  MTX4_invert(&c, &inverse);
  MTX4_multiply(&inverse, &p, &product);
  for (; d != NULL_TAG; d = CLEAR_ask_next_dataset(part, d)) CLEAR_transform_dataset(d, &product, scale);
}

void PART__merge_transform_merged_data(const double* matrix, const double* origin, double overall_scale,
                                       double unit_factor, tag_t imported_csys, tag_t group,
                                       tag_t first_new_instance, bool no_earlier_instances,
                                       tag_t last_clearance_dataset) {
  // Without an imported coordinate system the identity at the origin stands in for it.
  double csys_origin[3] = {0.0, 0.0, 0.0};
  double csys_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (imported_csys != NULL_TAG) {
    ES_ask_csys_origin(imported_csys, csys_origin);
    ES_ask_matrix_values_of_entity(imported_csys, csys_matrix);
  }
  double block[kBlockValues];
  PART__merge_build_transform(matrix, csys_matrix, origin, csys_origin, overall_scale, block);
  const bool is_identity = f7051(block) == 1;
  double legacy[kLegacyValues];
  trnsf_transform_part(group, block, unit_factor, legacy);
  trans_free_arrays();

  if (first_new_instance != NULL_TAG) {
    MTX4_s move{};
    if (!is_identity) {
      double unit_block[kBlockValues];
      PART__merge_build_transform(matrix, csys_matrix, origin, csys_origin, 1.0, unit_block);
      double unit_legacy[kLegacyValues];
      legacy_transform_of(unit_block, unit_legacy);
      double values[kLegacyValues];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) values[r * 3 + c] = unit_legacy[c * 3 + r];
      for (int i = 9; i < kLegacyValues; ++i) values[i] = unit_legacy[i];
      OCC_transform_to_4x4(values, &move);
    }
    for_each_new_instance(first_new_instance, [&](tag_t instance) {
      if (is_identity)
        PART__merge_log_instance_tree(instance);
      else
        OCC_move_component(instance, &move, true);
      PART_merge_ins_CB_data_s data{instance, instance == first_new_instance, no_earlier_instances};
      CALLBACK_call_list(PART_merge_instance_reason, &data);
    });
  }
  const tag_t part = imported_csys != NULL_TAG ? PART_ask_part_of_object(imported_csys) : CONTEXT_ask_work_part();
  PART__merge_transform_clearance_datasets(part, last_clearance_dataset, csys_matrix, csys_origin, matrix, origin,
                                           overall_scale);
  UPDATE_do_update();
  COMPOS_post_import_for_displayed_constraints();
}
