// The conversion root: registration of the class Orv::Part::ConversionRoot when the
// library is loaded, the creation of its one instance when the host initialises the
// library, the services other host libraries reach through it, and the library's
// entry point.
#include "varnel/conversion_root.h"

#include <dlfcn.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "varnel/cam_objects.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "varnel/geometry.h"
#include "varnel/views.h"
#include "support/support.h"
#include "zjhost/plugin.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/conversion_root";

// The instance size the host's object manager is told: the host base's, as the
// class adds no data of its own.
constexpr std::uint64_t kInstanceSize = 32;

// The class registrant, kept for the life of the loaded library.
Orv::OM::ClassRegistrant* class_registrant = nullptr;
// Whether the registration failed because the host had no storage for it.
bool registration_lacked_storage = false;
// The one root object, set once it is registered with the part library.
Orv::OM::Object* root_object = nullptr;

std::uint64_t ConversionRootSize(void*) { return kInstanceSize; }

// At unload the registrant is only forgotten: the host's object manager still holds
// the class.
void ForgetRegistrant() { class_registrant = nullptr; }

// A registration that failed for another cause than storage, in the log (a log line
// that cannot be written is left: the library is being loaded and must not end the
// process).
void note_failed_registration(const char* why) noexcept {
  try {
    ERROR_internal(kSourceFile, __LINE__, "cannot register class Orv::Part::ConversionRoot: %s", why);
  } catch (...) {
  }
}

// Static initialiser: the class is registered as soon as the library is loaded.
struct ClassRegistration {
  ClassRegistration() { Orv::Part::RegisterConversionRootClass(); }
} class_registration;

// Every object goes with a reset of the host, so the root is made again afterwards.
struct RootReset {
  RootReset() {
    zjhost::register_reset_hook("varnel conversion root", [] { root_object = nullptr; });
  }
} root_reset;

// The operating system's loader calls the entry point when the library is loaded;
// the module handle is the library's load address.
__attribute__((constructor)) void LibraryLoaded() {
  Dl_info info{};
  void* module = nullptr;
  if (dladdr(&class_registrant, &info) != 0) module = info.dli_fbase;
  DllMain(module, DLL_PROCESS_ATTACH, nullptr);
}

}  // namespace

namespace Orv::Part {

int ConversionRootClassId = 0;
int& ConversionRoot::ThisClassId = ConversionRootClassId;

void RegisterConversionRootClass() {
  // The registrant lives in the host class's own storage; when that storage cannot
  // be had, nothing is constructed and the class stays unregistered (its id 0 makes
  // LIBVARNEL_init_zjufun fail later). A registration that throws must not end the
  // process that is loading the library, so it is recorded and left unregistered.
  // Storage the process could not give is no fault of the class: nothing is written
  // now, and the host's initialisation of the library gets the storage error.
  try {
    class_registrant = new Orv::OM::ClassRegistrant(
        "Orv::Part::ConversionRoot", 0, nullptr, &ConversionRootClassId, 0x80000000u, 0x1000u, 0u, nullptr,
        "Orv::OM::TaggedObject", "Orv::Part::Conversion", 0, nullptr, 0,
        &ConversionRoot::CreateConversionRootCallback, &ConversionRootSize, nullptr, nullptr);
  } catch (const std::bad_alloc&) {
    registration_lacked_storage = true;
    return;
  } catch (const Orv::Error::Exception& e) {
    registration_lacked_storage = e.askCode() == SM_ERROR_NO_MEMORY;
    if (!registration_lacked_storage) note_failed_registration(e.what());
    return;
  } catch (const std::exception& e) {
    note_failed_registration(e.what());
    return;
  }
  registration_lacked_storage = class_registrant == nullptr;
  std::atexit(&ForgetRegistrant);
}

ConversionRoot::ConversionRoot(int value, void* data) {
  Orv::OM::Object::CustomConstructObjectFunction(this, value, data);
}

ConversionRoot::~ConversionRoot() = default;

Orv::OM::Object* ConversionRoot::CreateConversionRootCallback(void* memory, int value, void* data) {
  if (memory == nullptr) return nullptr;
  return new (memory) ConversionRoot(value, data);
}

void ConversionRoot::KcOrdimJ2517(unsigned* entity) { kc_ordim_j2517(entity); }

void ConversionRoot::KcOrdimK2642(unsigned* entity, double* matrix, double* out_reals, int* out_ints) {
  kc_ordim_k2642(entity, matrix, out_reals, out_ints);
}

void ConversionRoot::KcOrdimK2619() { kc_ordim_k2619(); }

void ConversionRoot::F0009(FSPEC part_file, FSPEC wanted_name, int record_code, int chain, int* status) {
  f0009_16bit(&part_file, &wanted_name, &record_code, &chain, status);
}

void ConversionRoot::K160CamConvertScopr(Orv::SCOPR_data* data, unsigned old_operation) {
  K160_cam_convert_scopr(data, old_operation);
}

void ConversionRoot::AddSleepyElementsToSets(Orv::CM_part* cm) { CM_add_sleepy_elements_to_sets(cm); }

void ConversionRoot::MigrateBlendsToNewDs(Orv::FEATURE_RECORD* frec, bool single_chain, int* error) {
  migrate_blends_to_new_ds(frec, single_chain, error);
}

void ConversionRoot::ConvertSkeletonV20(int version) { SKELETON_convert_v20(version); }

void ConversionRoot::ConvertViewPartials(unsigned* views, int count) { VIEW_convert_partials(views, count); }

bool ConversionRoot::IsDoingDssPrev106Conversion() { return DSS_is_doing_prev106_conversion(); }

unsigned ConversionRoot::CopySlSilhouette(unsigned silhouette) { return SL_copy_silhouette(silhouette); }

void ConversionRoot::Kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result) {
  kc6068(a, b, c, d, e, result);
}

void ConversionRoot::Kc252d(unsigned* entity) { kc252d(entity); }

void ConversionRoot::Kc16shb(unsigned curve1, unsigned curve2, int orientation_code, double radius,
                             double* const matrix, int offset_face, int untrimmed, int* surface, int* body,
                             double* centre_distance, int* error) {
  kc16shb(curve1, curve2, orientation_code, radius, matrix, offset_face, untrimmed, surface, body, centre_distance,
          error);
}

void ConversionRoot::K160CamConvertTask(Orv::NCTASK* task, unsigned old_task) { K160_cam_convert_task(task, old_task); }

void ConversionRoot::K160CamConvertOpr(Orv::OPR* opr, unsigned old_operation) {
  K160_cam_convert_opr(opr, old_operation);
}

void ConversionRoot::K160CamConvertOprData(Orv::OPR_data* data, unsigned old_operation) {
  K160_cam_convert_opr_data(data, old_operation);
}

void ConversionRoot::K160CamConvertPmopPmData(Orv::PMOP_pm_data* data, unsigned old_operation) {
  K160_cam_convert_pmop_pm_data(data, old_operation);
}

void ConversionRoot::K160CamConvertPmopCvData(Orv::PMOP_cv_data* data, unsigned old_operation) {
  K160_cam_convert_pmop_cv_data(data, old_operation);
}

void ConversionRoot::K160CamConvertPtpopData(Orv::OLDOPR_data* data, unsigned old_operation) {
  K160_cam_convert_ptpop_data(data, old_operation);
}

void ConversionRoot::K160CamConvertGssmData(Orv::OLDOPR_data* data, unsigned old_operation) {
  K160_cam_convert_gssm_data(data, old_operation);
}

void ConversionRoot::K160CamConvertZzsData(Orv::OLDOPR_data* data, unsigned old_operation) {
  K160_cam_convert_zzs_data(data, old_operation);
}

}  // namespace Orv::Part

void LIBVARNEL_init_zjufun() {
  if (root_object != nullptr) return;
  if (Orv::Part::ConversionRootClassId == 0 && registration_lacked_storage)
    varnel::no_storage(kSourceFile, __LINE__, "the registration of class Orv::Part::ConversionRoot");
  if (Orv::Part::ConversionRootClassId == 0)
    ERROR_raise(kSourceFile, __LINE__, Orv::Part::kConversionRootClassNotRegistered,
                "class Orv::Part::ConversionRoot is not registered");
  Orv::OM::Object* root = OM_create_object(Orv::Part::ConversionRootClassId);
  if (root == nullptr)
    ERROR_raise(kSourceFile, __LINE__, Orv::Part::kConversionRootNotCreated,
                "cannot create the Orv::Part::ConversionRoot object");
  // The root counts as made only once the part library holds it; a failure on the
  // way leaves nothing behind, so that a later call can succeed.
  try {
    OM_create_root_object(root, nullptr);
    Orv::Part::RegisterConversionRoot(root);
  } catch (...) {
    try {
      OM_delete_object(root);
    } catch (...) {
      // The first failure is the one the caller is told about.
    }
    throw;
  }
  root_object = root;
}

int DllMain(void* module, unsigned long reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return 1;
}
