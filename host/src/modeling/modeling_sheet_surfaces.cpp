// Sheet-surface features of the concept model: the record a registration made and
// the fills of its parameter object.
#include <string>

#include "om/family_services.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {
// The record a test set, while it lives.
zjhost::om::KeptObject<Orv::FEATURE_RECORD>& created() {
  static zjhost::om::KeptObject<Orv::FEATURE_RECORD> c;
  return c;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("created feature record", [] { created() = {}; }), true);

// Joins tags with single spaces for the call record: 5 and 7 become "5 7". A null list gives empty
// text even when n is positive.
std::string tags(int n, const tag_t* list) {
  std::string out;
  for (int i = 0; i < n && list != nullptr; ++i) out += (i ? " " : "") + std::to_string(list[i]);
  return out;
}
// A null entry is written as 0 so that positions stay readable: null followed by tag 12 gives "0
// 12". The list itself must hold n entries.
std::string objects(int n, Orv::OM::Object* const* list) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(list[i] ? list[i]->GetTag() : 0u);
  return out;
}
tag_t tag_of(Orv::OM::Object* o) { return o == nullptr ? NULL_TAG : o->GetTag(); }
}  // namespace

Orv::FEATURE_RECORD* CM_GBL_ask_created_frec() {
  if (zjhost::enter("CM_GBL_ask_created_frec")) return nullptr;
  // Asks the keeper at the time of the call, so a record deleted after set_created_frec is not
  // returned.
  return created().live();
}

// Nothing is stored in the parameters; the call is recorded with its lists turned into text. The
// array of values must have three entries, null ones allowed.
void set_ssmesh_data(Orv::OM::Object* parms, int body, int n_u, const tag_t* u_curves, int n_v,
                     const tag_t* v_curves, int kind, Orv::OM::Object* const values[3]) {
  zjhost::enter_j("set_ssmesh_data", tag_of(parms), body, tags(n_u, u_curves), tags(n_v, v_curves), kind,
                  objects(3, values));
}

// Recorded in the same way as set_ssmesh_data, with two entries in values.
void set_ssoffset_data(Orv::OM::Object* parms, int body, tag_t face, Orv::OM::Object* const values[2]) {
  zjhost::enter_j("set_ssoffset_data", tag_of(parms), body, face, objects(2, values));
}

namespace zjhost::modeling {
void set_created_frec(Orv::FEATURE_RECORD* frec) { created() = zjhost::om::KeptObject(frec); }
}  // namespace zjhost::modeling
