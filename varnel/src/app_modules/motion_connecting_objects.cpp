// The QJ3 motion step: interference, measure and trace objects of scenario parts get
// their names (In001, Me001, Tr001 ...) and connecting objects between the links of
// their geometries.
#include <cstdio>

#include "app_modules/motion_records.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace {

using namespace varnel::motion;

// Each object type with its name format, the code index of its geometry list and the
// number of geometries it connects.
struct ConnectedType {
  int type;
  const char* name_format;
  // An index into RM__record_type_codes, not a record code itself; it is looked up when the
  // geometries are read.
  int geometry_index;
  // At most 2, the size of the geometry array in motion_create_connecting_object.
  int geometries;
};
constexpr ConnectedType kConnectedTypes[] = {
    {RM_TYPE_211, "In%d%d%d", kInterferenceGeometriesIndex, 2},
    {RM_TYPE_209, "Me%d%d%d", kMeasureGeometriesIndex, 2},
    {RM_TYPE_210, "Tr%d%d%d", kTraceGeometryIndex, 1},
};
// The last three digits are zero and the counter is raised before use, so the first name ends in
// 001.
constexpr int kFirstCounter = 1000;

// The name counters of the current run, one per object type; each run starts them
// afresh.
struct NameCounters {
  int interference = kFirstCounter;
  int measure = kFirstCounter;
  int trace = kFirstCounter;
};
NameCounters& name_counters() {
  static NameCounters counters;
  return counters;
}
[[maybe_unused]] const bool kNameCountersReset =
    (zjhost::register_reset_hook("varnel motion name counters", [] { name_counters() = NameCounters{}; }), true);

const ConnectedType* connected_type(int type) {
  for (const ConnectedType& t : kConnectedTypes)
    if (t.type == type) return &t;
  return nullptr;
}

}  // namespace

// Keeps only the last three digits: 1042 gives units 2, tens 4 and hundreds 0, and 2000 gives 000
// again.
void motion_name_counter_digits(int counter, int* units, int* tens, int* hundreds) {
  *units = counter % 10;
  *tens = (counter / 10) % 10;
  *hundreds = (counter / 100) % 10;
}

void motion_assign_object_name(tag_t object, int type) {
  const ConnectedType* t = connected_type(type);
  if (t == nullptr) return;
  NameCounters& counters = name_counters();
  // The last branch can only mean type 210, because connected_type has already turned away types
  // outside the table.
  int& counter = type == RM_TYPE_211 ? counters.interference : type == RM_TYPE_209 ? counters.measure : counters.trace;
  ++counter;
  int units = 0, tens = 0, hundreds = 0;
  motion_name_counter_digits(counter, &units, &tens, &hundreds);
  char name[16];
  // The digits go in from hundreds to units, the reverse of the order they are returned in:
  // counter 1012 on an interference object gives In012.
  std::snprintf(name, sizeof name, t->name_format, hundreds, tens, units);
  Orv::OM::UserObjectName::Set(object, name);
}

void motion_create_connecting_object(tag_t object, int type) {
  const ConnectedType* t = connected_type(type);
  // An object that already has a connecting object is left alone, so a repeated run adds no second
  // one.
  if (t == nullptr || KMC_connecting_object_exists(object)) return;
  KMC_connecting_object_data_t data;
  KMC_connecting_object_init_object_data(&data);
  data.type = 0;
  const int code = RM__record_type_codes[t->geometry_index];
  if (record_count(object, code) == 0) return;
  tag_t geometry[2] = {NULL_TAG, NULL_TAG};
  const int first = 1;
  rm407(&object, &code, &first, &t->geometries, geometry);
  // One missing geometry is enough to give up, before the links are looked up and anything is
  // created.
  for (int i = 0; i < t->geometries; ++i)
    if (geometry[i] == NULL_TAG) return;
  const tag_t mechanism = KMC_get_current_mech_tag();
  data.link1 = link_of_geometry(geometry[0], mechanism);
  if (t->geometries == 2) data.link2 = link_of_geometry(geometry[1], mechanism);
  const tag_t connecting = KMC_connecting_object_create_object(&data);
  // The new object is attached to its source only if creation returned a tag.
  if (connecting != NULL_TAG) KMP_set_packaging_data_object(object, connecting);
}

void motion_convert_connecting_objects() {
  const tag_t part = CONTEXT_ask_work_part();
  if (!PART_is_scenario_part(part)) return;
  varnel::TransientModBracket transient(part);
  KMC__convert_contact_method();
  // Restarts the numbering for each part converted, so names do not carry on from an earlier run.
  name_counters() = NameCounters{};
  for (const ConnectedType& t : kConnectedTypes) {
    for_each_live(part, t.type, [&](tag_t object) {
      // Naming does not depend on the next step: an object without geometries still gets a name
      // and uses up a number.
      motion_assign_object_name(object, t.type);
      motion_create_connecting_object(object, t.type);
    });
  }
}
