// Steps of a part merge shared by its source files: the module state, the
// post-processing pass over the imported entities, the naming and view
// operations, and the placement of the merged data.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "support/support.h"
#include "varnel/migration.h"
#include "zjhost/om.h"
#include "zjhost/types.h"

// Host-visible name of the merge's source file, stamped on the failures it passes on.
constexpr const char* kPartMergeSourceFile = "varnel/no/ind/part_merge_part";

// Runs a restore when it goes out of scope; a restore that fails is recorded and goes
// no further, so the failure that unwinds (or the result) goes on unchanged, and storage
// it lacked on a path with no error of its own fails the call (support.h).
class MergeRestore {
 public:
  explicit MergeRestore(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~MergeRestore() { varnel::clean_up("restoring the merge's state", restore_); }
  MergeRestore(const MergeRestore&) = delete;
  MergeRestore& operator=(const MergeRestore&) = delete;

 private:
  std::function<void()> restore_;
};

// Module state: the list of merged transformable entities and the solids-not-scalable flag.
void PART__merge_collect_transformable(tag_t entity);
void PART__merge_free_transformable();
void PART__merge_set_solids_not_scalable(int value);
std::vector<tag_t> PART__merge_transformables();  // a copy of the list
int PART__merge_transformable_capacity();

// One {new, existing} pair of the pass (views, matrices, type-194 entities).
struct PART__merge_pair_s {
  tag_t new_tag;
  tag_t existing;
};

// The post-processing pass over the imported entities.
void PART__merge_post_process_imported(const PART_import_modes_s* modes, tag_t target, tag_t group,
                                       const tag_t* first_new_by_type, tag_t occ_import_result,
                                       tag_t first_new_instance, const char* source_name, bool warn,
                                       tag_t* imported_csys, Orv::OM::AutoSet* created_objects);

// Names and views of the imported entities.
void PART__merge_declash_names(tag_t first_new);
void PART__merge_rename_sketches(tag_t first_new_sketch);
void PART__merge_process_views(tag_t first_new_view, int import_views, bool import_drawing_records,
                               Orv::OM::TagSet* deletion_set, PART__merge_pair_s** pairs, int* count);
void PART__merge_rename_cameras(tag_t first_new_camera, int import_views);
void PART__merge_replace_layout_views(tag_t layout, const PART__merge_pair_s* pairs, int count);
void PART__merge_apply_view_dependence(tag_t entity, int code, const PART__merge_pair_s* pairs, int count);
void PART__merge_redirect_pattern_links(const PART__merge_pair_s* pairs, int count);

// Placement of the merged data.
void PART__merge_transform_merged_data(const double* matrix, const double* origin, double overall_scale,
                                       double unit_factor, tag_t imported_csys, tag_t group,
                                       tag_t first_new_instance, bool no_earlier_instances,
                                       tag_t last_clearance_dataset);
void PART__merge_build_transform(const double* matrix, const double* csys_matrix, const double* origin,
                                 const double* csys_origin, double scale, double* block);
void trnsf_transform_part(tag_t& group, const double* block, double& unit_factor, double* legacy);
void PART__merge_log_instance_tree(tag_t instance);
void PART__merge_transform_clearance_datasets(tag_t part, tag_t last_dataset, const double* csys_matrix,
                                              const double* csys_origin, const double* matrix,
                                              const double* origin, double scale);
