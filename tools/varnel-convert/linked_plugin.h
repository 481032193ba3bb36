// The plug-in's entry points as a program that links the library's objects in (the
// tests and fuzz targets of the tool's path) finds them: the same steps the tool
// finds in the library it loads with dlopen.
#pragma once
#include "varnel-convert/loader.h"
#include "varnel/app_modules.h"
#include "varnel/conversion_root.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "varnel/geometry.h"
#include "varnel/legacy.h"
#include "varnel/views.h"

namespace varnel_convert {

inline EntryPoints linked_entry_points() {
  EntryPoints e;
  e.open = &PART_open_zj_partfile;
  e.read = &PART__read_pre_v10_rm_data;
  e.cm_section = &CM_part_convert;
  e.ess_section = &ESS_part_convert;
  e.init = &LIBVARNEL_init_zjufun;
  e.ladder = &f3509;
  e.record_pass = &PART__convert_all_rm_data;
  e.link_repair = &RM_fixup_bad_iplinks;
  e.modeling = &cm_ftn_part_convert;
  e.obsolete_classes = &K160_init_obsoleted_om_modules;
  e.surface_fixups = &fixsrf;
  e.display_data = &sys39;
  e.display_root = &DISPLAY_build_root;
  e.cae_to_qj4 = &CAE_part_convert_to_qj4;
  e.cae = &CAE_part_convert;
  e.motion = &MOTION_part_convert;
  e.tolerancing = &TOL_FEAT_part_convert;
  e.optimization_wizard = &OPTWIZ_convert;
  return e;
}

}  // namespace varnel_convert
