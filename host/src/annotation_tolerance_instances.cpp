// Tolerance instances of the stand-in: the instance classes (annotation containers of
// type 248) and what the instance conversions ask of them.
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// Registers the tolerance instance classes as a tree below ANNOT_container while static objects
// are initialised. Within this file the initialisers run from top to bottom, so each parent
// registered here comes before its children; keep that order when adding a class.
Orv::OM::ClassId TOL_FEAT_instanceClassId = zjhost::register_host_class("TOL_FEAT_instance", "ANNOT_container");
Orv::OM::ClassId TOL_FEAT_feature_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_feature_instance", "TOL_FEAT_instance");
// Tolerance and target instances sit under the feature instance, so a subclass test against that
// class is meant to cover both.
Orv::OM::ClassId TOL_FEAT_tolerance_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_tolerance_instance", "TOL_FEAT_feature_instance");
Orv::OM::ClassId TOL_FEAT_target_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_target_instance", "TOL_FEAT_feature_instance");
Orv::OM::ClassId TOL_FEAT_ident_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_ident_instance", "TOL_FEAT_instance");
// Sits one level deeper, under the ident instance, and not directly under TOL_FEAT_instance.
Orv::OM::ClassId TOL_FEAT_dir_ident_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_dir_ident_instance", "TOL_FEAT_ident_instance");
Orv::OM::ClassId TOL_FEAT_complex_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_complex_instance", "TOL_FEAT_instance");
Orv::OM::ClassId TOL_FEAT_member_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_member_instance", "TOL_FEAT_instance");
