// GFEM load factory: a new GFEM load entity of a subtype with its first record.
#include <array>

#include "app_modules/fem_legacy.h"
#include "support/support.h"
#include "zjhost/fem.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

// Maps the subtype to a host class, creates that object, enters it in the current part and writes
// five integers into one new record. The display word is settled last, through es0042 and es0034.
// The caller's tag stays NULL_TAG until every step is done, so a rejected subtype leaves it null.
Orv::OM::ClassId load_class(int subtype) {
  switch (subtype) {
    case 1: return Orv::GFEM_load_forceClassId;
    case 2: return Orv::GFEM_load_momentClassId;
    case 3: return Orv::GFEM_load_displacementClassId;
    case 4: return Orv::GFEM_load_rotationClassId;
    case 5: return Orv::GFEM_load_nodal_tempClassId;
    case 6: return Orv::GFEM_load_edge_pressureClassId;
    case 7: return Orv::GFEM_load_face_pressureClassId;
    default: return 0;
  }
}

// The display value of a new load: by the abridged FEM form's switch, else the load display word.
int load_display_value() {
  zjhost::GlobalBlock* femcom = zjhost::block("femcom");
  zjhost::GlobalBlock* abfem = zjhost::block("abfem");
  // With either block missing the value is 0, and es3170 still passes that 0 on to es0034.
  if (femcom == nullptr || abfem == nullptr) return 0;
  namespace vf = varnel::fem;
  if (abfem->get_int(vf::kAbfemAbridged) != 0)
    return femcom->get_int(femcom->get_int(vf::kFemcomAbridgedSwitch) == 1 ? vf::kFemcomAbridgedDisplayOn
                                                                           : vf::kFemcomAbridgedDisplayOff);
  return femcom->get_int(vf::kFemcomLoadDisplay);
}

}  // namespace

void es3170(const int* first, const int* old_integer, const int* cells, const int* subtype, tag_t* entity) {
  *entity = NULL_TAG;
  Orv::OM::ClassId cls = load_class(*subtype);
  // Class 0 stands for "no such subtype": 0 or 8, for example, is reported here before any object
  // exists.
  if (cls == 0) {
    ERROR_internal("varnel/no/ind/es3170", 108, "Invalid GFEM load subtype: %u", static_cast<unsigned>(*subtype));
    return;
  }
  Orv::OM::Object* object =
      varnel::storage_or_raise(OM_create_object(cls), "varnel/no/ind/es3170", __LINE__, "a load");
  tag_t load = RM_init_entity(object, varnel::fem::current_part());
  RM_display_data_t display{};
  RM_set_display_data(load, &display);
  const int code = varnel::fem::kCodeLoadMain;
  int record = 0;
  rm206(&load, &code, &record);
  // Items 1 to 5 of the record, in this order; cells must point to at least three integers. The
  // record number comes from the rm206 call above.
  std::array<int, 5> items{*first, *old_integer, cells[0], cells[1], cells[2]};
  const int item = 1, count = 5;
  rm432(&load, &code, &record, &item, &count, items.data());
  const int one = 1;
  es0042(&one);
  int value = load_display_value();
  es0034(&value);
  *entity = load;
}
