// Geometry and modeling conversion: the release steps that the version ladder runs
// and the services the host reaches through Orv::Part::ConversionRoot. Unless a line
// says otherwise a step works on the host's current work part, returns nothing and
// lets every host exception pass to its caller.
#pragma once

#include "varnel/export.h"
#include "zjhost/types.h"

struct ZJFACE;
struct KC_linear_param_map;

namespace Orv {
namespace OM {
class Object;
}  // namespace OM
class CM_part;
class FEATURE_RECORD;
class PSLOAD_data;
}  // namespace Orv

// V9 faces on foreign surfaces re-stamped; a non-zero *called_in_error is reported and nothing else runs.
void kc7166(int* called_in_error);
// Kernel sharing of identical geometry: caller code 1 all solids of the work part,
// 2 the given solid and the solids after it (*solid is read for code 2 only).
void kc_share_geom(int* caller, unsigned* solid);
// Driver of the V9 face conversion.
void kc7170();
// Bounded planes of parts before version 8; both arguments by address.
void convert_bounded_planes(int* current_revision, int* version);
void convert_type8_curves();
void convert_spline_defining_data();
// The spline check, run at every version.
void check_bad_splines();
void MODL_convert_face_disp_props(int version);
// Display properties of one solid body; true when converting should stop (the body
// was already converted, or the version is above 38).
bool MODL_convert_body_disp_props(int version, unsigned body);
void SKETCH_pre_v15_convert();
void SKETCH_pre_v15_convert_dims();
void ensure_type53_subtype32();
void fix_pre_v8_type140_records();
void purge_pre_v8_type111_entities();
void purge_v9_obsolete_types();
void set_type155_default_texts();
// Dissolves the form-feature entities of parts before version 11.
void convert_pre_v11_features();
// Surface fix-ups of revision 3 and older, run in this order by fixsrf: the old
// surfaces of a part of *revision <= 3 become current surface entities (nothing
// from revision 4 on), then shared defining curves and shared boundary curves get
// private copies.
void fixsrf_convert_surfaces(int* current_part_revision, int* revision);
void fixsrf_unshare_defining_curves();
void fixsrf_unshare_boundary_curves();

// Grid steps (exports); SKELETON_convert_v20 is also ConversionRoot::ConvertSkeletonV20.
extern "C" {
VARNEL_EXPORT void SKELETON_convert_v19(int version);
VARNEL_EXPORT void SKELETON_convert_v20(int version);
VARNEL_EXPORT void SKELETON_convert_to_qj6(int revision);
// Physical materials of a part: both arguments go to the host's material migration.
VARNEL_EXPORT void PHYMAT_part_conv(int version, unsigned part);
// Feature caches of parts of version 40 and older get the parameters later releases
// expect (nothing for newer versions).
VARNEL_EXPORT void FEAT_CACHE_part_convert(int version);
// Ruled sheet or cylinder from two conic curves (ConversionRoot::Kc16shb).
// Copies the foreign-surface data (key, data, evaluator) of an old face's surface
// to the face of its new body.
VARNEL_EXPORT void kc7115(unsigned* old_face, unsigned* body);
VARNEL_EXPORT void kc16shb(unsigned curve1, unsigned curve2, int orientation_code, double radius, double* matrix,
                           int offset_face, int untrimmed, int* surface, int* body, double* centre_distance,
                           int* error);
// One old face (type 71) as a kernel sheet body and its host solid: tolerances
// (distance, angle in radians), a kernel surface already made for its base surface
// (0: none), the 3D-trim mode; *body 0 when none was made, *status 0 converted, 4
// with warnings (the body carries SUSPECT939), 1 not converted; *error 0, 901 out of
// memory, 999 rejected by the kernel check, 1023/1024 foreign surface, else the
// kernel's or the converter's error.
VARNEL_EXPORT void kcsush(unsigned* face, double* tolerances, int* kernel_surface, int* trim_3d, unsigned* body,
                          int* status, int* error);
// The trim curves of a host face structure on a kernel surface: per edge record (the
// first array, then the second) its 2-D curve carried through the linear map (swap:
// exchange u and v) onto the surface, as a kernel list of curve lists (*loops, 0 when
// none). *error 0, 901 when no spline data could be made, 999 when a new curve failed
// its check or left its old course, else the kernel's error.
VARNEL_EXPORT void pxfctc(ZJFACE* face, int* kernel_surface, const KC_linear_param_map* map, const int* swap,
                          int* loops, int* error);
}

// Surface converters of the old surface types: each makes the kernel surface of a
// face (*surface; kc16sh and kc22sh may make a finished body instead) and gives an
// error (0 success); those with a status set it (0 success, -1 nothing made, other
// values failed).
void kc16sh_check_conic_rulings(unsigned* face, int* use_fit);
void kc16sh(unsigned face, double* tolerances, int offset_face, int* surface, int* body, int* curves3d, int* error);
void kc17sh(unsigned face, int* surface, int* error);
void kc18sh(unsigned face, int* surface, int* error);
double kc19sh(unsigned face, double* tolerances, int* surface, int* error, int* box_from_surface, int* truncated);
void kc20sh(unsigned face, double* tolerances, int* surface, int* error);
void kc21sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* fit_flag, int* poles_flag,
            int* knots_flag);
double kc22sh(unsigned face, double offset, int* surface, int* body, int* error);
void kc23sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* poles_flag);
void kc24sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* fit_flag, int* poles_flag);
void kc43sh(unsigned face, int* surface, int* status, int* error, int* knots_flag, int* poles_flag);
void kc66sh(unsigned face, int* surface, int* status, int* error);
// A rejected surface rebuilt as a B-surface (status 2: without reaching the tolerance).
void kc_rebuild_bsurface(unsigned face, double* tolerances, int* surface, int* status, int* error);
// The net curves of a converted mesh surface, and the closing pass over foreign surfaces.
void kc24sh_finish_curve_mesh(unsigned* face, unsigned* body, double* tolerances, double* unused, int* error);
void kc_finish_foreign_surfaces();
// Face preparation and the faces of a shared base surface (the passes of kc7170).
int kc_surface_definition_valid(unsigned* face);
void kc_set_surface_periodicity(unsigned* face);
void kc_enlarge_face_box_for_3d_trim(unsigned* face);
void kc_convert_shared_base_surface(unsigned* face, double* tolerances, int* trim_3d, int* problem, int* error);

// Sleeping faces and edges put into their feature's body (ConversionRoot::AddSleepyElementsToSets).
VARNEL_EXPORT void CM_add_sleepy_elements_to_sets(Orv::CM_part* cm);
// Old blend parameters into the current blend data (ConversionRoot::MigrateBlendsToNewDs).
VARNEL_EXPORT void migrate_blends_to_new_ds(Orv::FEATURE_RECORD* frec, bool single_chain, int* error);
// Brings a part's concept model up to the current data model: the modeling version
// steps of the part-file version (nothing for version 8 or lower or a tag that names
// no CM part). *error is the first error a step reports, which ends the run.
extern "C" VARNEL_EXPORT void cm_ftn_part_convert(int version, unsigned cm_part_tag, Orv::PSLOAD_data* data,
                                                  int* error);
// Solid bodies with rubber faces get surface geometry (or are removed) and enter the
// concept model; *error is the error of adding one (no dialog then).
extern "C" VARNEL_EXPORT void zjsolid_to_zjcncpt(int* error);
// Merges the redundant topology of a body that a top body reference targets.
VARNEL_EXPORT void cm_merge_body_topology(int* body);
// Makes a newly created feature record a through-surface feature with a copy of the
// parameters; *error is the error of deleting its parameter constraints.
VARNEL_EXPORT void cm_make_ss_frec(Orv::FEATURE_RECORD* frec, const Orv::OM::Object* parms, int* error);

// Readers of the concept-model and expression sections of pre-V10 parts (looked up
// by name by the host's loader, which calls them in this order). Each reads its
// section from the stream channel into the part object of the tag; the second
// completes the conversion. Every exception leaves the reader idle and passes out.
extern "C" {
VARNEL_EXPORT void CM_part_convert(Orv::PSLOAD_data* data, int channel, unsigned cm_part_tag);
VARNEL_EXPORT void ESS_part_convert(Orv::PSLOAD_data* data, int channel, unsigned ess_part_tag);
}
// The entity id of the expression read under an old id (0 when none); also stored in *eid.
VARNEL_EXPORT unsigned cm_ess_ask_expression_eid(const int* old_expression_id, unsigned* eid);
// Forgets the expressions read by the last ESS_part_convert.
VARNEL_EXPORT void cm_ess_erase_expression_table();

// The point (s, t) of the unit square mapped into the face's parameter box:
// out = (u_lo + (u_hi - u_lo) s, v_lo + (v_hi - v_lo) t); the first value is also
// the result.
double face_param_from_unit(const tag_t* face, const double* unit, double* param);
