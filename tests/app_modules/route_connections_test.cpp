// Routing connections, route objects, runs, electrical data and routing BOM parts
// lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app_modules/route_records.h"
#include "varnel/app_modules.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using Tags = std::vector<tag_t>;
using Settings = std::vector<std::pair<int, int>>;
using namespace varnel::route;

// The helpers create routing objects directly in the part's record store, rm_, which most
// conversion steps take as their argument. Many steps also take a version, and the tests call them
// on both sides of the limit.
class RouteConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("connections.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }
  tag_t port() { return zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_PORT); }
  tag_t rcp() { return zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_CONTROL_POINT); }
  // The host hands out an array that the caller must release with SM_free, so the tags are copied
  // first.
  static Tags refs(tag_t entity, int code) {
    int n = 0;
    tag_t* t = nullptr;
    ES_ROUTE__ask_refs_of_proto(entity, code, &n, &t);
    Tags out(t, t + n);
    SM_free(t);
    return out;
  }
  // Two segments connect when they are given the same control point tag; the paths of a route
  // follow from that alone.
  tag_t segment(tag_t r0, tag_t r1) {
    tag_t c = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
    zjhost::routing::make_segment(c, r0, r1);
    return c;
  }
  // The name matters: the conversion of parts lists picks its lists by it.
  tag_t plist(const char* name) {
    const double at[3] = {0, 0, 0};
    tag_t p = Orv::PLISTFactory::object(part_, at, nullptr, NULL_TAG, false, false, false);
    Orv::OM::UserObjectName::Set(p, name);
    return p;
  }
  // Deleting here means being logged for deletion. The entity is still there, so its tag can be
  // used in later checks.
  static bool deleted(tag_t t) { return UPDATE_is_entity_logged_to_delete(t); }
  tag_t part_ = NULL_TAG, rm_ = NULL_TAG;
};

TEST_F(RouteConnections, NullPortConnectionsGoWithOneNote) {
  tag_t p = port();
  Tags c;
  // The three connections have one null port, no port link at all, and two real ports. The first
  // two both count as referencing a null port.
  for (Tags ports : {Tags{p, NULL_TAG}, Tags{}, Tags{p, port()}}) {
    c.push_back(zjhost::routing::create_connection(rm_));
    if (!ports.empty()) ES_ROUTE__write_link_values(c.back(), 2, ports.data(), kConnectionPorts, partner_of(kConnectionPorts));
  }
  ROUTE_delete_null_port_connections(48, rm_);  // at every version
  EXPECT_TRUE(deleted(c[0]));
  EXPECT_TRUE(deleted(c[1]));
  EXPECT_FALSE(deleted(c[2]));
  // The deletions are counted and reported together, in one note for the call.
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "Found 2 connection(s) referencing a NULL port: DELETED\n");
}

TEST_F(RouteConnections, ConnectionPortsMoveToTheCurrentLinkUpToV16) {
  // A marked connection carries an extra link under kConnectionConvertedMark, and that link alone
  // keeps the conversion away from its ports.
  auto connection = [&](Tags ports, bool marked) {
    tag_t c = zjhost::routing::create_connection(rm_);
    ES_ROUTE__write_link_values(c, static_cast<int>(ports.size()), ports.data(), kConnectionPorts,
                                partner_of(kConnectionPorts));
    if (marked) {
      tag_t m = port();
      ES_ROUTE__write_link_values(c, 1, &m, kConnectionConvertedMark, partner_of(kConnectionConvertedMark));
    }
    return c;
  };
  tag_t a = port(), b = port();
  tag_t plain = connection({a, b}, false), marked = connection({a, b}, true), three = connection({a, b, port()}, false);
  // Version 36 is just past the limit and changes nothing; 35 is the last version that converts.
  ROUTE_convert_connections(36, rm_);
  EXPECT_EQ(refs(plain, kConnectionPorts), (Tags{a, b}));
  ROUTE_convert_connections(35, rm_);
  EXPECT_TRUE(refs(plain, kConnectionPorts).empty());
  // The ports move rather than being copied: the old link is empty and the new one has the same
  // tags in the same order.
  EXPECT_EQ(refs(plain, RM__record_type_codes[kIdxConnectionPorts]), (Tags{a, b}));
  EXPECT_EQ(refs(marked, kConnectionPorts), (Tags{a, b}));
  EXPECT_TRUE(refs(marked, RM__record_type_codes[kIdxConnectionPorts]).empty());
  // Only connections with two ports are converted here. The one with three keeps all its old links
  // and is named in a note, while the marked one is passed over without a note.
  EXPECT_EQ(refs(three, kConnectionPorts).size(), 3u);
  EXPECT_TRUE(refs(three, RM__record_type_codes[kIdxConnectionPorts]).empty());
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "Connection " + std::to_string(three) + " has 3 port(s): not converted\n");
}

TEST_F(RouteConnections, RouteObjectsHarnessesAndWireRouteEnds) {
  tag_t r0 = rcp(), r1 = rcp(), r2 = rcp(), r3 = rcp();
  // s1 and s2 share r1 and form one path from r0 to r2. s3 shares no point with them.
  tag_t s1 = segment(r0, r1), s2 = segment(r1, r2), s3 = segment(r3, rcp());
  // The segments are given in reverse, so the expected ends r0 and r2 have to come from the
  // connections and not from the order of the list.
  tag_t one_path = zjhost::routing::create_route(rm_, kRouteWire, {s2, s1});
  tag_t two_paths = zjhost::routing::create_route(rm_, kRouteWire, {s1, s3});
  // This start is set beforehand to show that a route with two separate paths is left as it is:
  // the start stays r0 and the end stays null.
  ROUTE_set_route_start(two_paths, r0);
  tag_t empty_harness = zjhost::routing::create_route(rm_, kRouteHarness, {});
  tag_t harness = zjhost::routing::create_route(rm_, kRouteHarness, {});
  // A single wire in this attribute is what distinguishes this harness from the empty one, and it
  // is enough to keep it.
  OM_set_tags(TAG_ask_pointer_of_tag(harness), Orv::ROUTE_route::wiresAttId, 0, 1, &one_path);
  tag_t formboard = zjhost::routing::create_route(rm_, kRouteObsoleteFormboard, {});
  tag_t obsolete = zjhost::routing::create_route(rm_, kRouteObsolete, {});
  // Calls made while setting up are dropped, so the counts below belong to the steps under test.
  zjhost::journal().clear();
  ROUTE_delete_empty_harnesses(31, rm_);  // at every version
  ROUTE_set_wire_route_ends(rm_);
  ROUTE_delete_obsolete_route_objects(rm_);
  // Deleting obsolete route objects must not add the formboard attribute to the part; the
  // formboard step that follows adds it, once.
  EXPECT_EQ(zjhost::journal().count("FMBD_add_fmbd_part_attribute"), 0u);
  ROUTE_convert_formboard_route_objects(rm_);
  EXPECT_EQ(zjhost::journal().count("FMBD_add_fmbd_part_attribute"), 1u);
  EXPECT_TRUE(deleted(empty_harness));
  EXPECT_FALSE(deleted(harness));
  EXPECT_TRUE(deleted(formboard));
  EXPECT_TRUE(deleted(obsolete));
  EXPECT_EQ(ROUTE_ask_route_start(one_path), r0);
  EXPECT_EQ(ROUTE_ask_route_end(one_path), r2);
  EXPECT_EQ(ROUTE_ask_route_start(two_paths), r0);
  EXPECT_EQ(ROUTE_ask_route_end(two_paths), NULL_TAG);
  // The arrays of paths are released for the route with one path and also for the one with two,
  // where no ends are set.
  EXPECT_EQ(zjhost::routing::live_path_arrays(), 0);
}

TEST_F(RouteConnections, BomPartsListsGetTheirSettingsInOrder) {
  tag_t stock = zjhost::occ::create_occurrence(zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0), rm_);
  tag_t fab = zjhost::occ::create_occurrence(zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0), rm_);
  zjhost::routing::set_fabrication(fab, true);
  // A user object in a scanned row turns the user objects setting on, as in qty_stock.
  tag_t udo = zjhost::rm::create_entity(rm_, RM_TYPE_UDO, 0);

  tag_t general = plist("ROUTING_BOM_PLIST");
  zjhost::annotation::add_plist_column(general, Orv::PLIST_general_colClassId, 1);
  tag_t qty_stock = plist("ROUTING_BOM_PLIST");
  zjhost::annotation::add_plist_column(qty_stock, Orv::PLIST_qty_colClassId, 1);
  zjhost::annotation::add_plist_row(qty_stock, {stock, udo}, {});
  // The first row has only stock, so the scan goes on to the second, where it meets a fabrication
  // next to a user object.
  tag_t qty_fab = plist("ROUTING_BOM_PLIST");
  zjhost::annotation::add_plist_column(qty_fab, Orv::PLIST_qty_colClassId, 1);
  tag_t item = zjhost::annotation::add_plist_column(qty_fab, Orv::PLIST_general_colClassId, 2);
  zjhost::annotation::add_plist_row(qty_fab, {stock}, {});
  zjhost::annotation::add_plist_row(qty_fab, {fab, udo}, {{item, "<W$=FAB_NUMBER>"}});
  tag_t other = plist("OTHER_PLIST");
  // An occurrence with the right name is still not a parts list of its own and must get no
  // settings.
  tag_t occurrence = zjhost::occ::create_occurrence(general, rm_);
  Orv::OM::UserObjectName::Set(occurrence, "ROUTING_BOM_PLIST");

  // Version 48 is past the limit, so the settings stay empty until the call with 47.
  ROUTE_convert_bom_parts_lists(48, rm_);
  EXPECT_TRUE(zjhost::annotation::routing_settings(general).empty());
  ROUTE_convert_bom_parts_lists(47, rm_);
  // first, length, fabrication, quantity, three more, user objects, last
  auto expect = [](int l, int f, int q, int u) {
    return Settings{{PLIST_ROUTING_FIRST, 1},   {PLIST_ROUTING_LENGTH, l}, {PLIST_ROUTING_FABRICATION, f},
                    {PLIST_ROUTING_QUANTITY, q}, {PLIST_ROUTING_EXTRA1, 1}, {PLIST_ROUTING_EXTRA2, 1},
                    {PLIST_ROUTING_EXTRA3, 1},   {PLIST_ROUTING_USER_OBJECTS, u}, {PLIST_ROUTING_LAST, 0}};
  };
  // Without a quantity column the length and quantity settings are on, and fabrication and user
  // objects are off.
  EXPECT_EQ(zjhost::annotation::routing_settings(general), expect(1, 0, 1, 0));
  EXPECT_EQ(zjhost::annotation::routing_settings(qty_stock), expect(1, 0, 1, 1));
  // The fabrication switches length and quantity off. Its row also holds a user object, but that
  // setting stays 0 because the scan has ended.
  EXPECT_EQ(zjhost::annotation::routing_settings(qty_fab), expect(0, 1, 0, 0));  // the scan stops at the fabrication
  EXPECT_TRUE(zjhost::annotation::routing_settings(other).empty());
  EXPECT_TRUE(zjhost::annotation::routing_settings(occurrence).empty());
  PLIST_prefs_s* prefs = PLIST_ask_prefs(general);
  EXPECT_EQ(prefs->style, 7);
  PLIST_free_prefs(prefs);
}

TEST_F(RouteConnections, RunObjectsBecomeRunsWithGuidsAndQj4Objects) {
  tag_t a = rcp(), b = rcp(), m = rcp();
  tag_t old = zjhost::routing::create_run_udo(rm_, "route_RUN_udo", "R1", "wire", {a}, {b}, {m});
  // The limit works the other way round from the connections above: 39 leaves the object alone and
  // 40 converts it.
  ROUTE_convert_run_udos(39, rm_);
  EXPECT_FALSE(deleted(old));
  ROUTE_convert_run_udos(40, rm_);
  EXPECT_TRUE(deleted(old));
  int n = 0;
  tag_t* runs = nullptr;
  ROUTE_run_ask_runs_in_part(part_, &n, &runs);
  ASSERT_EQ(n, 1);
  // The run's pointer is taken before the array of tags is freed; the array belongs to the caller,
  // the run does not.
  auto* run = static_cast<Orv::ROUTE_run*>(TAG_ask_pointer_of_tag(runs[0]));
  SM_free(runs);
  EXPECT_STREQ(OM_ask_string(run, Orv::ROUTE_run::idAttId), "R1");
  std::string guid = run->GetGUID();
  EXPECT_FALSE(guid.empty());
  // The GUID is the key that ties a run to its QJ4 object, so a run whose GUID changed would lose
  // it.
  tag_t qj4 = ROUTE_run_find_udo_qj4(part_, guid.c_str());
  ASSERT_NE(qj4, NULL_TAG);
  EXPECT_EQ(zjhost::routing::udo_strings(qj4), (std::vector<std::string>{"", ""}));
  ROUTE_convert_run_udos(41, rm_);  // the run keeps its GUID and its QJ4 object
  EXPECT_EQ(run->GetGUID(), guid);
  EXPECT_EQ(zjhost::routing::udo_strings(qj4).size(), 2u);
}

TEST_F(RouteConnections, PartTypeElectricalDataAndLogicalConnections) {
  tag_t type = zjhost::routing::create_part_type(rm_);
  tag_t down = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  OM_set_tag(TAG_ask_pointer_of_tag(type), Orv::ROUTE_part_type::downDirectionAttId, down);
  Orv::Routing::DataRoot* root = zjhost::routing::create_data_root(rm_);
  // The two lists are created as 1 and 2, but the update is expected to reach list2 first.
  tag_t list1 = zjhost::routing::create_data_root_list(root, 1);
  tag_t list2 = zjhost::routing::create_data_root_list(root, 2);
  auto* path = static_cast<Orv::Routing::PathConnection*>(OM_create_object(Orv::Routing::PathConnectionClassId));
  tag_t accepted = rcp(), refused = rcp(), alone = rcp();
  // Each object tests one case: a connector device that accepts, one that does not, and no device
  // at all. Only the first is to be fixed.
  const Tags objects = {accepted, refused, alone};
  OM_set_tags(path, Orv::Routing::PathConnection::objectsAttId, 0, 3, objects.data());
  tag_t pt = path->GetTag();
  // The path connection has to hang on the data root, which is where it is entered among the
  // root's objects.
  OM_set_tags(root, Orv::Routing::DataRoot::objectsAttId, 0, 1, &pt);
  for (tag_t o : {accepted, refused}) {
    auto* device = OM_create_object(Orv::Routing::Electrical::ConnectorDeviceClassId);
    OM_set_tags(device, Orv::Routing::Electrical::ConnectorDevice::objectsAttId, 0, 1, &o);
    OM_set_int(device, Orv::Routing::Electrical::ConnectorDevice::acceptsAttId, o == accepted ? 1 : 0);
  }
  zjhost::journal().clear();
  // Versions 43 and 45 lie just below the limits of the two steps, so the journal must stay empty;
  // 44 and 46 are the first that act.
  ROUTE_fix_logical_connections(43, rm_);
  ROUTE_update_part_type_qj6(45, rm_);
  EXPECT_TRUE(zjhost::journal().lines().empty());
  ROUTE_fix_logical_connections(44, rm_);
  ROUTE_update_part_type_qj6(46, rm_);
  ROUTE_update_electrical_data_root();
  ROUTE_delete_part_type_down_direction_parms(rm_);
  // The order of the lines is the order of the calls above. Removing the down direction adds no
  // line of its own.
  std::vector<std::string> want = {
      "Orv::Routing::PathConnection::FixObject(" + std::to_string(pt) + ", " + std::to_string(accepted) + ")",
      "Orv::ROUTE_part_type::UpdateQJ6(" + std::to_string(type) + ")",
      "Orv::Routing::DataRootList::Update(" + std::to_string(list2) + ")",
      "Orv::Routing::DataRootList::Update(" + std::to_string(list1) + ")"};
  EXPECT_EQ(zjhost::journal().lines(), want);
}

TEST_F(RouteConnections, StorageIsBalancedWhenAHostCallFails) {
  tag_t r0 = rcp(), r1 = rcp();
  // One segment gives a single path, so the step gets as far as setting the start, where the fault
  // is raised. The path array is in use at that moment and must be released while the exception
  // passes through.
  zjhost::routing::create_route(rm_, kRouteWire, {segment(r0, r1)});
  zjhost::faults().raise("ROUTE_set_route_start", 4711);
  EXPECT_THROW(ROUTE_set_wire_route_ends(rm_), Orv::Error::Exception);
  EXPECT_EQ(zjhost::routing::live_path_arrays(), 0);
}

}  // namespace
