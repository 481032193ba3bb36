// The library's root object in the host's object manager and the library's start-up.
// Loading the library registers the class Orv::Part::ConversionRoot; the host then
// calls LIBVARNEL_init_zjufun, which creates the one root object and hands it to the
// host's part library. Other host libraries reach 22 conversion services through
// the virtual methods of that object instead of binding to the library's exports.
#pragma once

#include <cstdint>

#include "varnel/cam_objects.h"
#include "varnel/export.h"
#include "varnel/geometry.h"
#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv::Part {

// Identifier of the class Orv::Part::ConversionRoot: 0 until the host's class
// registration writes the identifier into it.
extern VARNEL_EXPORT int ConversionRootClassId;

// Host errors raised by the start-up when the root object cannot be made.
constexpr int kConversionRootClassNotRegistered = 9991011;  // the class id is still 0
constexpr int kConversionRootNotCreated = 9991012;          // the object manager gave no object

// Registers the class with the host's object manager (the library's static
// initialiser runs it once when the library is loaded).
void RegisterConversionRootClass();

class VARNEL_EXPORT ConversionRoot : public Orv::OM::TaggedObject {
 public:
  static int& ThisClassId;  // bound to ConversionRootClassId

  // Conversion services, in the order of the class's virtual table. Each passes its
  // arguments on unchanged to the library function of the same role.
  virtual void KcOrdimJ2517(unsigned* entity);
  virtual void KcOrdimK2642(unsigned* entity, double* matrix, double* out_reals, int* out_ints);
  virtual void KcOrdimK2619();
  // Passes the addresses of its by-value copies of the part file, the wanted name,
  // the record code and the chain number, then the status pointer.
  virtual void F0009(FSPEC part_file, FSPEC wanted_name, int record_code, int chain, int* status);
  virtual void K160CamConvertScopr(Orv::SCOPR_data* data, unsigned old_operation);
  virtual void AddSleepyElementsToSets(Orv::CM_part* cm);
  virtual void MigrateBlendsToNewDs(Orv::FEATURE_RECORD* frec, bool single_chain, int* error);
  virtual void ConvertSkeletonV20(int version);
  virtual void ConvertViewPartials(unsigned* views, int count);
  virtual bool IsDoingDssPrev106Conversion();
  virtual unsigned CopySlSilhouette(unsigned silhouette);
  virtual void Kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result);
  virtual void Kc252d(unsigned* entity);
  virtual void Kc16shb(unsigned curve1, unsigned curve2, int orientation_code, double radius, double* const matrix,
                       int offset_face, int untrimmed, int* surface, int* body, double* centre_distance, int* error);
  virtual void K160CamConvertTask(Orv::NCTASK* task, unsigned old_task);
  virtual void K160CamConvertOpr(Orv::OPR* opr, unsigned old_operation);
  virtual void K160CamConvertOprData(Orv::OPR_data* data, unsigned old_operation);
  virtual void K160CamConvertPmopPmData(Orv::PMOP_pm_data* data, unsigned old_operation);
  virtual void K160CamConvertPmopCvData(Orv::PMOP_cv_data* data, unsigned old_operation);
  virtual void K160CamConvertPtpopData(Orv::OLDOPR_data* data, unsigned old_operation);
  virtual void K160CamConvertGssmData(Orv::OLDOPR_data* data, unsigned old_operation);
  virtual void K160CamConvertZzsData(Orv::OLDOPR_data* data, unsigned old_operation);

 protected:
  // Built by the host's custom object construction with the two values given.
  ConversionRoot(int value, void* data);
  ~ConversionRoot() override;

 private:
  // The class's creation callback: constructs the object in `memory` (null memory
  // yields null).
  static Orv::OM::Object* CreateConversionRootCallback(void* memory, int value, void* data);
  friend void RegisterConversionRootClass();
};

}  // namespace Orv::Part

extern "C" {
// Creates the root object, makes it a root object and hands it to the host's part
// library; later calls do nothing once that succeeded. Raises a host error when the
// class is not registered or the object cannot be created; on any failure nothing
// is left behind and a later call tries again.
VARNEL_EXPORT void LIBVARNEL_init_zjufun();

// The library's entry point: on process attach it switches the thread notifications
// off. Returns nonzero (TRUE) for every reason. The loader calls it when the library
// is loaded.
int DllMain(void* module, unsigned long reason, void* reserved);
}
