// GFEM local coordinate system factory: a new local coordinate system of a subtype
// with its frame and identifier number.
#include "app_modules/fem_legacy.h"
#include "support/support.h"
#include "zjhost/fem.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

// Turns the subtype into a host class, creates the entity in the current part, then stores its
// frame as nine reals and its identifier as one integer. The tag is handed out only at the end,
// after es010 has been given the display value, so an invalid subtype leaves NULL_TAG.
Orv::OM::ClassId csys_class(int subtype) {
  switch (subtype) {
    case 1: return Orv::GFEM_local_csys_rectClassId;
    case 2: return Orv::GFEM_local_csys_cylClassId;
    case 3: return Orv::GFEM_local_csys_spherClassId;
    default: return 0;
  }
}

}  // namespace

void es8000(const int* subtype, const double* origin, const double* x_direction, const double* y_direction,
            const int* identifier, tag_t* entity) {
  namespace vf = varnel::fem;
  *entity = NULL_TAG;
  Orv::OM::ClassId cls = csys_class(*subtype);
  if (cls == 0) {
    ERROR_internal("varnel/no/ind/es8000", 94, "Invalid gfem local csys subtype: %u", static_cast<unsigned>(*subtype));
    return;
  }
  Orv::OM::Object* object =
      varnel::storage_or_raise(OM_create_object(cls), "varnel/no/ind/es8000", __LINE__, "a local coordinate system");
  tag_t csys = RM_init_entity(object, varnel::fem::current_part());
  RM_display_data_t display{};
  RM_set_display_data(csys, &display);

  // Origin in 0 to 2, X direction in 3 to 5, Y direction in 6 to 8. The directions are stored as
  // given, and no Z direction is kept.
  double frame[9];
  const int three = 3;
  movf(origin, frame, &three);
  movf(x_direction, frame + 3, &three);
  movf(y_direction, frame + 6, &three);
  const int frame_code = vf::kCodeCsysFrame;
  int record = 0;
  rm206(&csys, &frame_code, &record);
  const int first = 1, nine = 9;
  rm433(&csys, &frame_code, &record, &first, &nine, frame);

  const int id_code = vf::kCodeCsysIdentifier;
  int records = 0;
  // A fresh entity may or may not have an identifier record already: without one rm202 adds it,
  // otherwise item 1 of record 1 is overwritten. The constant first serves as both record and item
  // number there.
  if (rm503(&csys, &id_code, &records) == 0) {
    const int one = 1;
    rm202(&csys, &id_code, &one, identifier);
  } else {
    const int one = 1;
    rm432(&csys, &id_code, &first, &first, &one, identifier);
  }

  zjhost::GlobalBlock* femcom = zjhost::block("femcom");
  int kind = 3, value = femcom == nullptr ? 0 : femcom->get_int(vf::kFemcomCsysDisplay), flag = 1, extra = 0;
  es010(&kind, &value, &flag, &extra);
  *entity = csys;
}
