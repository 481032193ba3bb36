// Routing connections, route objects, runs, electrical data and parts lists: the
// objects that tie routing together. Connections get their ports in the current
// link, obsolete route objects and empty harnesses go, wire routes get their ends,
// old run objects become runs, and routing bill-of-materials parts lists get their
// settings.
#include <cstring>
#include <string>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using namespace varnel::route;
using varnel::HostArray;

constexpr const char* kRunUdoClass = "ROUTE_run_udo";
constexpr const char* kBomPartsList = "ROUTING_BOM_PLIST";
constexpr const char* kFabNumber = "FAB_NUMBER";

// The route objects (type 168) of a subtype.
std::vector<tag_t> route_objects(tag_t rm_part, int subtype) {
  // The tags are gathered before the caller acts on them, so a caller that logs deletions walks a
  // fixed list.
  std::vector<tag_t> out;
  for (tag_t t : entities_of(rm_part, kTypeRouteObject))
    if (subtype_of(t) == subtype) out.push_back(t);
  return out;
}

// Old run data, freed on every path.
struct RunUdoData {
  // Value-initialised, so the destructor hands over null pointers and zero counts if the host call
  // has not filled the structure.
  ROUTE_run_udo_data_s d{};
  ~RunUdoData() {
    varnel::clean_up("ROUTE_run_free_run_udo_data", [this] { ROUTE_run_free_run_udo_data(&d); });
  }
};

// Parts-list settings of a routing BOM list: the flags a scan of its columns and
// rows sets.
struct BomFlags {
  int length = 0;
  int quantity = 0;
  int fabrication = 0;
  int user_objects = 0;
};

// Which value each setting receives, in the order the settings are given.
using SettingRule = int (*)(const BomFlags&);
// The rules are plain function pointers: a value may depend on the collected flags and on nothing
// else, which is what lets the table below be constant.
struct BomSetting {
  int setting;
  SettingRule value;
};
// Length takes precedence: fabrication passes through only when length is 0, quantity only when it
// is not. Flags length 1, quantity 1, fabrication 0 give settings 1, 0 and 1 for length,
// fabrication and quantity. A quantity column without any stock leaves length 0, quantity 1, and
// the quantity setting is then 0.
constexpr BomSetting kBomSettings[] = {
    {PLIST_ROUTING_LENGTH, [](const BomFlags& f) { return f.length; }},
    {PLIST_ROUTING_FABRICATION, [](const BomFlags& f) { return f.length == 0 ? f.fabrication : 0; }},
    {PLIST_ROUTING_QUANTITY, [](const BomFlags& f) { return f.length != 0 ? f.quantity : 0; }},
    {PLIST_ROUTING_EXTRA1, [](const BomFlags&) { return 1; }},
    {PLIST_ROUTING_EXTRA2, [](const BomFlags&) { return 1; }},
    {PLIST_ROUTING_EXTRA3, [](const BomFlags&) { return 1; }},
    {PLIST_ROUTING_USER_OBJECTS, [](const BomFlags& f) { return f.user_objects; }},
    {PLIST_ROUTING_LAST, [](const BomFlags&) { return 0; }},
};

// Returns true when the column alone settles the flags, false when the rows must still be scanned.
// Flags it does not write keep the caller's values, so the caller has to initialise them.
bool ROUTE_ask_bom_length_column_settings(tag_t plist, int* length, int* quantity, int* fabrication) {
  tag_t column = Orv::Routing::Routing_GetLengthColumn(plist);
  Orv::OM::Object* o = column == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(column);
  // Class id 0 stands for a missing column or object and keeps both subclass tests below from
  // running.
  Orv::OM::ClassId cls = o == nullptr ? 0 : o->GetClassId();
  if (cls != 0 && OM_IsSubClass(cls, Orv::PLIST_general_colClassId)) {
    *length = 1;
    *quantity = 1;
    *fabrication = 0;
    return true;
  }
  if (cls != 0 && OM_IsSubClass(cls, Orv::PLIST_qty_colClassId)) {
    *quantity = 1;
    // A quantity column does not say whether the list holds stock, so quantity is kept and the row
    // scan decides on length.
    return false;
  }
  // A list without a length column arrives here too, because its class id is 0. No flag is changed
  // on this path.
  if (MACH__checking_level != 0) ERROR_assertion_failed(kRouteFile, __LINE__, "!\"Unknown length column type\"");
  return false;
}

// Whether the fabrication's item cell in the row names the fabrication number.
bool names_fab_number(tag_t row, tag_t item_column) {
  // The cell text is reduced to the attribute name it holds, and that name must equal the constant
  // exactly. A missing text or a text without an attribute counts as no match.
  HostArray<char> text(PLIST_ask_cell_text(row, item_column));
  if (text.get() == nullptr) return false;
  HostArray<char> name(PMTEXT_get_attribute_from_string(text.get()));
  return name.get() != nullptr && std::strcmp(name.get(), kFabNumber) == 0;
}

// Adds to the flags the column test left. With quantity already 1, a stock row raises length to 1.
// If a later row names the fabrication number, the result becomes length 0, quantity 0,
// fabrication 1 and the scan ends. Without stock or such a row, length stays 0.
void ROUTE_scan_bom_rows(tag_t plist, int* length, int* quantity, int* fabrication, int* user_objects) {
  tag_t item_column = Orv::Routing::Routing_GetItemColumn(plist);
  HostArray<tag_t> rows;
  PLIST_ask_rows(plist, rows.count_out(), rows.out());
  for (int r = 0; r < rows.count(); ++r) {
    HostArray<tag_t> objects;
    PLIST_ask_row_objects(rows[r], objects.count_out(), objects.out());
    for (int i = 0; i < objects.count(); ++i) {
      tag_t object = objects[i];
      bool occurrence = OCC_is_occurrence(object);
      // This test comes before the fabrication test, so a matching fabrication can still override
      // the length set here.
      if (occurrence && ROUTE_is_stock(object)) {
        *length = 1;
        *fabrication = 0;
      }
      // Without an item column there is no cell to read, so fabrications then leave the flags
      // alone.
      if (item_column != NULL_TAG && occurrence && ROUTE_is_part_fabrication(object)) {
        if (names_fab_number(rows[r], item_column)) {
          *length = 0;
          *quantity = 0;
          *fabrication = 1;
          // The first match is final: it leaves both loops, so no later stock can turn length back
          // on.
          return;
        }
        *fabrication = 0;
      }
      // This test does not depend on the object being an occurrence, and once set the flag is not
      // cleared again.
      if (RM_ask_entity_type(object) == RM_TYPE_UDO) *user_objects = 1;
    }
  }
}

void convert_bom_parts_list(tag_t plist) {
  PLIST_set_routing_setting(plist, PLIST_ROUTING_FIRST, 1);
  {
    // The preferences are host memory released at the end of this block, after they have been
    // applied. Null means there are no defaults to apply, and both the call and the release are
    // skipped.
    PLIST_prefs_s* prefs = PLIST_routing_bom_ask_default_prefs();
    varnel::ModeGuard free_prefs([prefs] {
      if (prefs != nullptr) PLIST_free_prefs(prefs);
    });
    if (prefs != nullptr) PLIST_set_prefs(plist, prefs);
  }
  BomFlags f;
  // All flags start at 0, and the scan runs only when the column has not settled them. A list
  // settled by its column therefore keeps user_objects at 0.
  if (!ROUTE_ask_bom_length_column_settings(plist, &f.length, &f.quantity, &f.fabrication))
    ROUTE_scan_bom_rows(plist, &f.length, &f.quantity, &f.fabrication, &f.user_objects);
  // The computed settings are written after the default preferences, in table order.
  for (const BomSetting& s : kBomSettings) PLIST_set_routing_setting(plist, s.setting, s.value(f));
}

void convert_run_udo(tag_t udo) {
  RunUdoData data;
  // The data must be read before the old object is removed in the next step. The strings and
  // arrays belong to the holder above, so they remain valid until the new run has been created.
  ROUTE_run_ask_run_udo_data(udo, &data.d);
  ROUTE_run_remove_run_udo(udo);
  const ROUTE_run_udo_data_s& d = data.d;
  // Null texts become empty strings here.
  ROUTE_run_create_run(d.id == nullptr ? "" : d.id, d.type == nullptr ? "" : d.type, d.n_from, d.from, d.n_to, d.to,
                       d.n_members, d.members);
}

// Can be repeated on the same run: an existing GUID is kept, and the companion object is created
// only when none is found for that GUID.
void give_run_guid_and_qj4_object(tag_t part, tag_t run_tag) {
  auto* run = static_cast<Orv::ROUTE_run*>(TAG_ask_pointer_of_tag(run_tag));
  if (MACH__checking_level > 0) OM_check_tag_class(kRouteFile, __LINE__, run_tag, Orv::ROUTE_runClassId);
  std::string guid = run->GetGUID();
  if (guid.empty()) {
    HostArray<char> made(ROUTE_run_create_guid());
    // A null result is stored as an empty string, since a std::string cannot be built from a null
    // pointer.
    guid = made.get() == nullptr ? std::string() : std::string(made.get());
    run->SetGUID(guid);
  }
  // The lookup goes by GUID, so the GUID has to be settled before this line.
  if (ROUTE_run_find_udo_qj4(part, guid.c_str()) != NULL_TAG) return;
  tag_t udo = ROUTE_run_create_udo_qj4(part, guid.c_str());
  const char* empty[] = {"", ""};
  UDOBJ_add_strings(udo, 2, empty);
}

}  // namespace

void ROUTE_delete_null_port_connections(int, tag_t rm_part) {
  int deleted = 0;
  for (tag_t connection : entities_of(rm_part, RM_TYPE_ROUTE_CONNECTION)) {
    // Both start as null, so a port the host call does not fill in counts as missing. One missing
    // port is enough for the connection to go.
    tag_t ports[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_conn_ports_l(connection, ports);
    if (ports[0] != NULL_TAG && ports[1] != NULL_TAG) continue;
    UPDATE_log_entity_to_delete(connection);
    ++deleted;
  }
  if (deleted > 0) ERROR_note(kRouteFile, __LINE__, "Found %d connection(s) referencing a NULL port: DELETED\n", deleted);
}

void ROUTE_convert_connections(int version, tag_t rm_part) {
  // Version 35 is the last one converted; 36 and later return here.
  if (version > 35) return;
  for (tag_t connection : entities_of(rm_part, RM_TYPE_ROUTE_CONNECTION)) ROUTE_convert_connection_ports(connection);
}

void ROUTE_convert_connection_ports(tag_t connection) {
  // The mark shows that the connection already has its current form, so a second call changes
  // nothing.
  if (!occ_refs(connection, kConnectionConvertedMark).empty()) return;
  std::vector<tag_t> ports = occ_refs(connection, kConnectionPorts);
  if (ports.size() != 2) {
    if (MACH__checking_level > 0) ERROR_assertion_failed(kRouteFile, __LINE__, "num_ports == 2");
    // Only a connection between two ports has a current form: this one stays as it is.
    ERROR_note(kRouteFile, __LINE__, "Connection %u has %d port(s): not converted\n", connection,
               static_cast<int>(ports.size()));
    return;
  }
  // The port tags were read into the vector above, so they survive the clearing of the old link.
  // The new link is then written with the same two ports in the same order.
  clear_literal_link(connection, kConnectionPorts);
  write_link(connection, ports, table_code(kIdxConnectionPorts), table_code(kIdxConnectionPorts + 1));
}

void ROUTE_convert_formboard_route_objects(tag_t rm_part) {
  std::vector<tag_t> obsolete = route_objects(rm_part, kRouteObsoleteFormboard);
  for (tag_t t : obsolete) UPDATE_log_entity_to_delete(t);
  // The part attribute is added once, and only when at least one obsolete object was found.
  if (!obsolete.empty()) FMBD_add_fmbd_part_attribute(rm_part);
}

void ROUTE_delete_empty_harnesses(int, tag_t rm_part) {
  for (tag_t harness : route_objects(rm_part, kRouteHarness)) {
    HostArray<tag_t> wires;
    ES_ROUTE_ask_harness_wires(harness, wires.count_out(), wires.out());
    if (wires.count() == 0) UPDATE_log_entity_to_delete(harness);
  }
}

// Fills in the ends from the wire's segments. A route with both ends keeps them; if one is
// missing, both are written anew from the path.
void ROUTE_set_wire_route_ends(tag_t rm_part) {
  for (tag_t route : route_objects(rm_part, kRouteWire)) {
    if (ROUTE_ask_route_start(route) != NULL_TAG && ROUTE_ask_route_end(route) != NULL_TAG) continue;
    HostArray<tag_t> segments;
    ES_ROUTE_ask_wire_segments(route, segments.count_out(), segments.out());
    Paths paths(segments.count(), segments.get());
    // Start and end are unambiguous only for a single path. Segments that give no path, or two
    // separate ones, leave the route as it was.
    if (paths.count() != 1) continue;
    ROUTE_set_route_start(route, paths[0].start_rcp);
    ROUTE_set_route_end(route, paths[0].end_rcp);
  }
}

void ROUTE_delete_obsolete_route_objects(tag_t rm_part) {
  for (tag_t t : route_objects(rm_part, kRouteObsolete)) UPDATE_log_entity_to_delete(t);
}

void ROUTE_delete_part_type_down_direction_parms(tag_t rm_part) {
  // Only the first part type in the list is looked at.
  std::vector<tag_t> types = entities_of(rm_part, RM_TYPE_ROUTE_PART_TYPE);
  if (types.empty()) return;
  // The cast gives null for a null pointer as well as for an object of another class, so the next
  // line covers both.
  auto* type = dynamic_cast<Orv::ROUTE_part_type*>(TAG_ask_pointer_of_tag(types.front()));
  if (type == nullptr) return;
  tag_t down = type->GetDownDirection();
  if (down != NULL_TAG && SO_is_so(down)) SO_delete_parms(down);
}

// Works from version 44 upwards, unlike the steps here that stop at an upper version.
void ROUTE_fix_logical_connections(int version, tag_t rm_part) {
  if (version < 44) return;
  Orv::Routing::DataRoot* root = ELEC_ask_data_root_p(rm_part);
  if (root == nullptr) return;
  HostArray<tag_t> connections;
  root->AskObjectsOfClass(Orv::Routing::LogicalConnectionClassId, connections.count_out(), connections.out());
  for (int c = 0; c < connections.count(); ++c) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(connections[c]);
    // The query is for logical connections, and the cast below is valid only for those that are
    // path connections, so the others are passed over.
    if (o == nullptr || !OM_IsSubClass(o->GetClassId(), Orv::Routing::PathConnectionClassId)) continue;
    auto* path = static_cast<Orv::Routing::PathConnection*>(o);
    HostArray<tag_t> objects;
    path->AskObjects(objects.count_out(), objects.out());
    for (int i = 0; i < objects.count(); ++i) {
      HostArray<tag_t> devices;
      // The device is found through its reference to the object. When several devices refer to the
      // same object, the first one returned decides.
      OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(objects[i]),
                                     Orv::Routing::Electrical::ConnectorDeviceClassId, devices.count_out(),
                                     devices.out());
      if (devices.count() == 0) continue;
      auto* device = static_cast<Orv::Routing::Electrical::ConnectorDevice*>(TAG_ask_pointer_of_tag(devices[0]));
      if (device->Accepts(0)) path->FixObject(objects[i]);
    }
  }
}

void ROUTE_update_part_type_qj6(int version, tag_t) {
  // Applies to version 46 alone, and to the work part rather than to the tag passed in.
  if (version != 46) return;
  if (Orv::ROUTE_part_type* type = ROUTE_ask_route_part(CONTEXT_ask_work_part(), false)) type->UpdateQJ6();
}

void ROUTE_update_electrical_data_root() {
  Orv::Routing::DataRoot* root = ELEC_ask_data_root();
  if (root == nullptr) return;
  // The lists are updated in this order, kind 2 before kind 1; a kind that has no list is skipped.
  for (int kind : {2, 1})
    if (Orv::Routing::DataRootList* list = root->AskListObject(kind)) list->Update();
}

void ROUTE_convert_bom_parts_lists(int version, tag_t rm_part) {
  if (version > 47 || rm_part == NULL_TAG) return;
  HostArray<tag_t> lists;
  RM_ask_all_entities_by_type(rm_part, kTypeTabularNote, lists.count_out(), lists.out());
  for (int i = 0; i < lists.count(); ++i) {
    tag_t plist = lists[i];
    // The type query returns tabular notes in general, so the name picks out the routing lists.
    // Occurrences are left out and only the lists themselves are converted.
    if (Orv::OM::UserObjectName::Get(plist) != kBomPartsList || OCC_is_occurrence(plist)) continue;
    convert_bom_parts_list(plist);
  }
}

// The order of the two passes matters: old run objects become runs first, so the second pass can
// find them and give them a GUID and companion object. The first pass reads the routing part, the
// second the work part.
void ROUTE_convert_run_udos(int version, tag_t rm_part) {
  if (version < 40) return;
  for (tag_t udo : entities_of(rm_part, RM_TYPE_UDO))
    if (STR_compare_i(UDOBJ_ask_udo_class_name(udo), kRunUdoClass) == 0)
      convert_run_udo(udo);
  tag_t part = CONTEXT_ask_work_part();
  HostArray<tag_t> runs;
  ROUTE_run_ask_runs_in_part(part, runs.count_out(), runs.out());
  for (int i = 0; i < runs.count(); ++i) give_run_guid_and_qj4_object(part, runs[i]);
}
