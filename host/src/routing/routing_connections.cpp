// Routing library of the host stand-in: connection ports, route ends, continuous
// paths, runs and old run objects, the electrical data root and its classes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "routing_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
using zjhost::detail::hand_out;
// Shortens the attribute lookups that run while the file's statics are set up.
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

using zjhost::routing::construct;
using zjhost::routing::set_tags_of;
using zjhost::routing::tags_of;

constexpr int kOldConnectionPorts = 67180417;
// This is an index into RM__record_type_codes, whereas kOldConnectionPorts is itself passed as a
// code; the two must not be swapped.
constexpr int kIdxConnectionPorts = 1932;
constexpr int kTypeUdo = 191;

// Holds what the routing functions know beside the objects' own attributes. The entries are plain
// tags and pointers that own nothing, so an entry can outlive its object and readers have to check
// for that where it matters.
struct RunFacts {
  std::map<tag_t, std::vector<tag_t>> runs;  // part -> runs
  // Ordering by part first keeps the GUIDs of one part together, which qj4_value needs for its
  // scan.
  std::map<std::pair<tag_t, std::string>, tag_t> qj4;  // (part, GUID) -> run object
  std::map<tag_t, std::string> udo_class;
  std::map<tag_t, std::vector<std::string>> udo_strings;
  std::map<tag_t, Orv::Routing::DataRoot*> roots;  // rm part -> data root
  std::set<tag_t> stocks, fabrications;
  // Counts the arrays handed out by ROUTE_build_continuous_paths_from_segs, not the single paths
  // in them.
  int live_paths = 0;
  // The last number used in a GUID; ROUTE_run_create_guid raises it before use, and read_qj4 may
  // move it forward.
  int guid_counter = 0;
};
RunFacts& facts() {
  static RunFacts f;
  return f;
}
// Assigning a fresh RunFacts clears the counters along with the maps, so GUID numbers begin at 1
// again after a reset.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("routing connections", [] { facts() = RunFacts{}; }), true);

// A saved part keeps its runs (in the order they were made), its QJ4 run objects by
// GUID, and of each user-defined object its class name and strings.
using SavedJson = zjhost::saved::json;
using zjhost::saved::BadValue;

// The id of a link to something of the part, 0 for none or one outside the part.
int id_in_part(const SavedJson& link) {
  const SavedJson& id = link["tag"];
  return id.is_number_integer() ? id.get<int>() : 0;
}

// Runs whose object is gone, and links that lead outside the part, are left out. If nothing
// remains the result is null rather than an empty array.
SavedJson runs_value(tag_t part, const zjhost::saved::Codec& codec) {
  auto it = facts().runs.find(part);
  if (it == facts().runs.end()) return nullptr;
  SavedJson out = SavedJson::array();
  for (tag_t run : it->second)
    if (zjhost::object_of_tag(run) != nullptr)
      if (SavedJson link = codec.link(run); id_in_part(link) > 0) out.push_back(std::move(link));
  return out.empty() ? SavedJson() : out;
}
// The whole list is checked before it is stored, so a bad link leaves the part's former runs in
// place. On success the new list replaces the old one instead of being added to it.
void read_runs(tag_t part, const SavedJson& v, const zjhost::saved::Codec& codec) {
  std::vector<tag_t> runs;
  std::set<tag_t> seen;
  for (const SavedJson& link : zjhost::saved::as_list(v, 0, "route_runs")) {
    const tag_t run = codec.tag(link);
    const Orv::OM::Object* o = zjhost::object_of_tag(run);
    // The subclass test also accepts objects of classes derived from ROUTE_run.
    if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_runClassId))
      throw BadValue("a run must be a link to an Orv::ROUTE_run object");
    if (!seen.insert(run).second) throw BadValue("a run is listed twice");
    runs.push_back(run);
  }
  facts().runs[part] = std::move(runs);
}

SavedJson qj4_value(tag_t part, const zjhost::saved::Codec& codec) {
  SavedJson out = SavedJson::array();
  // The scan starts at the part's first GUID and ends at the first key that belongs to another
  // part.
  for (auto it = facts().qj4.lower_bound({part, std::string()}); it != facts().qj4.end() && it->first.first == part;
       ++it)
    if (SavedJson link = codec.link(it->second); id_in_part(link) > 0)
      out.push_back({codec.text(it->first.second), std::move(link)});
  return out.empty() ? SavedJson() : out;
}
// Entries are gathered in a local map first, so a wrong type or a repeated GUID throws before the
// counter or the stored objects change.
void read_qj4(tag_t part, const SavedJson& v, const zjhost::saved::Codec& codec) {
  std::map<std::string, tag_t> objects;
  for (const SavedJson& e : zjhost::saved::as_list(v, 0, "route_qj4_run_objects")) {
    zjhost::saved::as_list(e, 2, "an entry [GUID, run object]");
    std::string guid = codec.text(e[0]);
    const tag_t udo = codec.tag(e[1]);
    const zjhost::rm::Entity* entity = zjhost::rm::find_entity(udo);
    if (entity == nullptr || entity->type() != kTypeUdo)
      throw BadValue("a QJ4 run object must be a link to a user-defined object (type 191)");
    if (!objects.emplace(std::move(guid), udo).second) throw BadValue("a GUID is given twice");
  }
  for (auto& [guid, udo] : objects) {
    // A GUID made later never repeats one the part holds.
    unsigned number = 0;
    // The trailing %c catches anything after the digits: "GUID-00000012" converts one item and can
    // raise the counter to 12, making the next GUID "GUID-00000013", while "GUID-00000012x"
    // converts two and is ignored. The upper bound also rejects a signed number such as -1, which
    // %u would turn into a huge value, and keeps the cast to int in range.
    char end = 0;
    if (std::sscanf(guid.c_str(), "GUID-%8u%c", &number, &end) == 1 && number <= 99999999u &&
        static_cast<int>(number) > facts().guid_counter)
      facts().guid_counter = static_cast<int>(number);
    facts().qj4[{part, guid}] = udo;
  }
}

// Only what exists is written, and an object with neither a class nor strings gives null, since
// read_udo refuses an empty object.
SavedJson udo_value(tag_t udo, const zjhost::saved::Codec& codec) {
  SavedJson out = SavedJson::object();
  if (auto it = facts().udo_class.find(udo); it != facts().udo_class.end()) out["class"] = codec.text(it->second);
  if (auto it = facts().udo_strings.find(udo); it != facts().udo_strings.end() && !it->second.empty()) {
    SavedJson strings = SavedJson::array();
    for (const std::string& s : it->second) strings.push_back(codec.text(s));
    out["strings"] = std::move(strings);
  }
  return out.empty() ? SavedJson() : out;
}
void read_udo(tag_t udo, const SavedJson& v, const zjhost::saved::Codec& codec) {
  zjhost::saved::as_object(v, {"class", "strings"}, "user_defined_object");
  if (v.empty()) throw BadValue("user_defined_object holds a class or strings");
  // The strings are decoded before the class is stored, so a bad string throws while facts() is
  // still unchanged.
  std::vector<std::string> strings;
  if (v.contains("strings"))
    for (const SavedJson& s : zjhost::saved::as_list(v["strings"], 0, "strings")) strings.push_back(codec.text(s));
  if (v.contains("class")) facts().udo_class[udo] = codec.text(v["class"]);
  if (!strings.empty()) facts().udo_strings[udo] = std::move(strings);
}

// The chain registers the members in this order and stops at the first add_member that returns
// false.
[[maybe_unused]] const bool kRunsSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::part, {"route_runs", &runs_value, &read_runs}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part, {"route_qj4_run_objects", &qj4_value, &read_qj4}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"user_defined_object", &udo_value, &read_udo});

// These ids are shared by create_run_udo, which writes the attributes, and
// ROUTE_run_ask_run_udo_data, which reads them back, so both sides must keep using the same ones.
const Orv::OM::AttributeId kUdoId = att("Orv::ROUTE_run_udo", "id");
const Orv::OM::AttributeId kUdoType = att("Orv::ROUTE_run_udo", "type");
const Orv::OM::AttributeId kUdoFrom = att("Orv::ROUTE_run_udo", "from");
const Orv::OM::AttributeId kUdoTo = att("Orv::ROUTE_run_udo", "to");
const Orv::OM::AttributeId kUdoMembers = att("Orv::ROUTE_run_udo", "members");

// Gives the object behind a tag if its class is ROUTE_route or derived from it. Otherwise it
// reports misuse under the caller's name in fn and returns null, so callers need only test for
// null.
Orv::OM::Object* route_object(const char* fn, tag_t route) {
  Orv::OM::Object* o = zjhost::object_of_tag(route);
  if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_routeClassId)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: tag %u is no route object", fn, route);
    return nullptr;
  }
  return o;
}

// The copy belongs to the caller and is released with SM_free, as ROUTE_run_free_run_udo_data
// does.
char* copy_text(const std::string& s) { return zjhost::detail::copied_or_raise(SM_string_copy(s.c_str())); }

}  // namespace

// At most two ports are given, and unused places hold NULL_TAG: one link entry fills ports[0]
// only, and of three entries the third is dropped.
void ES_ROUTE_ask_conn_ports_l(tag_t connection, tag_t ports[2]) {
  ports[0] = ports[1] = NULL_TAG;
  if (zjhost::enter("ES_ROUTE_ask_conn_ports_l", connection)) return;
  std::vector<tag_t> v = zjhost::routing::link_entries(connection, RM__record_type_codes[kIdxConnectionPorts]);
  // The old code is consulted only when the current one has no entries; the two lists are never
  // mixed.
  if (v.empty()) v = zjhost::routing::link_entries(connection, kOldConnectionPorts);
  for (std::size_t i = 0; i < 2 && i < v.size(); ++i) ports[i] = v[i];
}

// NULL_TAG is also the answer when the tag is no route, so it does not by itself show that a route
// lacks a start.
tag_t ROUTE_ask_route_start(tag_t route) {
  if (zjhost::enter("ROUTE_ask_route_start", route)) return NULL_TAG;
  Orv::OM::Object* o = route_object("ROUTE_ask_route_start", route);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, Orv::ROUTE_route::startAttId);
}
tag_t ROUTE_ask_route_end(tag_t route) {
  if (zjhost::enter("ROUTE_ask_route_end", route)) return NULL_TAG;
  Orv::OM::Object* o = route_object("ROUTE_ask_route_end", route);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, Orv::ROUTE_route::endAttId);
}
// When the tag is no route, route_object reports it and nothing is changed.
void ROUTE_set_route_start(tag_t route, tag_t rcp) {
  if (zjhost::enter("ROUTE_set_route_start", route, rcp)) return;
  if (Orv::OM::Object* o = route_object("ROUTE_set_route_start", route)) OM_set_tag(o, Orv::ROUTE_route::startAttId, rcp);
}
void ROUTE_set_route_end(tag_t route, tag_t rcp) {
  if (zjhost::enter("ROUTE_set_route_end", route, rcp)) return;
  if (Orv::OM::Object* o = route_object("ROUTE_set_route_end", route)) OM_set_tag(o, Orv::ROUTE_route::endAttId, rcp);
}
// The outputs are first set for an empty list, so they are defined on each early return; the real
// list is handed out only once the route has been checked.
void ES_ROUTE_ask_wire_segments(tag_t route, int* count, tag_t** segments) {
  hand_out(std::vector<tag_t>{}, count, segments);
  if (zjhost::enter("ES_ROUTE_ask_wire_segments", route)) return;
  if (Orv::OM::Object* o = route_object("ES_ROUTE_ask_wire_segments", route))
    hand_out(tags_of(o, Orv::ROUTE_route::segmentsAttId), count, segments);
}
// The harness goes through the same class test as a route, because its wires are kept in an
// attribute of ROUTE_route.
void ES_ROUTE_ask_harness_wires(tag_t harness, int* count, tag_t** wires) {
  hand_out(std::vector<tag_t>{}, count, wires);
  if (zjhost::enter("ES_ROUTE_ask_harness_wires", harness)) return;
  if (Orv::OM::Object* o = route_object("ES_ROUTE_ask_harness_wires", harness))
    hand_out(tags_of(o, Orv::ROUTE_route::wiresAttId), count, wires);
}

// Takes each unused segment in list order as a seed, extends it at its end and then at its start,
// and records the result as one path. For segments A(1,2), B(2,3) and C(3,4) given as B, A, C, the
// seed B gains C at RCP 3 and then A at RCP 2, giving A, B, C from 1 to 4. Where three segments
// meet the count is 3, so paths stop there.
void ROUTE_build_continuous_paths_from_segs(int count, const tag_t* segments, int* n_paths,
                                            ROUTE_path_def_s** paths) {
  *n_paths = 0;
  *paths = nullptr;
  if (zjhost::enter("ROUTE_build_continuous_paths_from_segs", count)) return;
  struct Seg {
    tag_t tag;
    tag_t ends[2];
    bool used;
  };
  std::vector<Seg> segs;
  // Both ends of a segment are counted, so one that begins and ends at the same RCP gives it a
  // count of 2 by itself. It still gains no neighbour there, as it is already marked used.
  std::map<tag_t, int> uses;  // RCP -> segments ending there
  for (int i = 0; i < count; ++i) {
    Seg s{segments[i], {NULL_TAG, NULL_TAG}, false};
    ES_ROUTE_ask_segment_end_objs(s.tag, s.ends);
    ++uses[s.ends[0]];
    ++uses[s.ends[1]];
    segs.push_back(s);
  }
  struct Path {
    tag_t start, end;
    std::vector<tag_t> segments;
  };
  std::vector<Path> built;
  // A segment continues a path at an RCP that exactly two segments of the list share.
  auto next_at = [&](tag_t rcp) -> Seg* {
    // Unset ends are counted under NULL_TAG too, so this test keeps two segments with open ends
    // from being joined.
    if (rcp == NULL_TAG || uses[rcp] != 2) return nullptr;
    // The returned pointer leads into segs, which must not grow once paths are being built.
    for (Seg& s : segs)
      if (!s.used && (s.ends[0] == rcp || s.ends[1] == rcp)) return &s;
    return nullptr;
  };
  for (Seg& first : segs) {
    if (first.used) continue;
    // Marking the seed before extending it keeps a closed ring from running forever: A(1,2) and
    // B(2,1) give one path A, B whose start and end are both 1.
    first.used = true;
    Path p{first.ends[0], first.ends[1], {first.tag}};
    while (Seg* s = next_at(p.end)) {
      s->used = true;
      // The path moves on to the segment's other end, whichever way round the segment is stored.
      p.end = s->ends[0] == p.end ? s->ends[1] : s->ends[0];
      p.segments.push_back(s->tag);
    }
    // The seed may lie in the middle of its path, so the part before it is collected here; each
    // segment found goes to the front to keep the list in order from start to end.
    while (Seg* s = next_at(p.start)) {
      s->used = true;
      p.start = s->ends[0] == p.start ? s->ends[1] : s->ends[0];
      p.segments.insert(p.segments.begin(), s->tag);
    }
    built.push_back(std::move(p));
  }
  // With no segments the outputs stay 0 and null, and no array is counted as live.
  if (built.empty()) return;
  auto* out = zjhost::detail::take_or_raise<ROUTE_path_def_s>(built.size(), "the paths of a route");
  // Declared outside the try block because the handler needs it. It goes up only after hand_out
  // has returned, so it counts exactly the paths whose segment arrays have to be freed.
  std::size_t made = 0;
  try {
    for (; made < built.size(); ++made) {
      out[made].start_rcp = built[made].start;
      out[made].end_rcp = built[made].end;
      out[made].n_segments = 0;
      out[made].segments = nullptr;
      hand_out(built[made].segments, &out[made].n_segments, &out[made].segments);
    }
  } catch (...) {
    // The paths made so far and the array go back: the caller never saw them.
    for (std::size_t i = 0; i < made; ++i) SM_free(out[i].segments);
    SM_free(out);
    throw;
  }
  *paths = out;
  *n_paths = static_cast<int>(built.size());
  // Counted last, once nothing can throw any more, so an array that was given back in the handler
  // is never counted.
  ++facts().live_paths;
}

// Pass the count that came with the array: each path's segments are freed through it before the
// array itself. A null array returns before the counter is touched, which matches the builder, as
// it does not count an empty result.
void ROUTE_destroy_path_array(int n_paths, ROUTE_path_def_s* paths) {
  if (zjhost::enter("ROUTE_destroy_path_array", n_paths)) return;
  if (paths == nullptr) return;
  for (int i = 0; i < n_paths; ++i) SM_free(paths[i].segments);
  SM_free(paths);
  --facts().live_paths;
}

void FMBD_add_fmbd_part_attribute(tag_t rm_part) { zjhost::enter_j("FMBD_add_fmbd_part_attribute", rm_part); }

// Runs.
namespace Orv {
// The id is set here during load; read_runs tests saved links against it, and ROUTE_run_create_run
// adopts new runs under it.
OM::ClassId ROUTE_runClassId = zjhost::register_host_class("Orv::ROUTE_run", "Orv::OM::TaggedObject");
OM::AttributeId ROUTE_run::guidAttId = att("Orv::ROUTE_run", "guid");
OM::AttributeId ROUTE_run::idAttId = att("Orv::ROUTE_run", "id");
OM::AttributeId ROUTE_run::typeAttId = att("Orv::ROUTE_run", "type");
OM::AttributeId ROUTE_run::fromAttId = att("Orv::ROUTE_run", "from");
OM::AttributeId ROUTE_run::toAttId = att("Orv::ROUTE_run", "to");
OM::AttributeId ROUTE_run::membersAttId = att("Orv::ROUTE_run", "members");
ROUTE_run::~ROUTE_run() = default;
// An attribute that reads as null gives an empty string, because a std::string must not be built
// from a null pointer.
std::string ROUTE_run::GetGUID() const {
  if (zjhost::enter("Orv::ROUTE_run::GetGUID", GetTag())) return {};
  const char* g = OM_ask_string(this, guidAttId);
  return g == nullptr ? std::string() : std::string(g);
}
void ROUTE_run::SetGUID(const std::string& guid) {
  if (zjhost::enter("Orv::ROUTE_run::SetGUID", GetTag(), guid.c_str())) return;
  OM_set_string(this, guidAttId, guid.c_str());
}
}  // namespace Orv

// The struct is cleared first, so after an early return it holds no stale pointers. Otherwise its
// strings and arrays are copies that the caller gives back through ROUTE_run_free_run_udo_data.
void ROUTE_run_ask_run_udo_data(tag_t udo, ROUTE_run_udo_data_s* data) {
  *data = ROUTE_run_udo_data_s{};
  if (zjhost::enter("ROUTE_run_ask_run_udo_data", udo)) return;
  Orv::OM::Object* o = zjhost::object_of_tag(udo);
  if (o == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ROUTE_run_ask_run_udo_data: tag %u", udo);
    return;
  }
  const char* id = OM_ask_string(o, kUdoId);
  const char* type = OM_ask_string(o, kUdoType);
  // An unset id or type becomes a copy of an empty string, so callers that got past the checks
  // find text in both fields.
  data->id = copy_text(id == nullptr ? "" : id);
  data->type = copy_text(type == nullptr ? "" : type);
  hand_out(tags_of(o, kUdoFrom), &data->n_from, &data->from);
  hand_out(tags_of(o, kUdoTo), &data->n_to, &data->to);
  hand_out(tags_of(o, kUdoMembers), &data->n_members, &data->members);
}

// Frees the contents but not the struct, which belongs to the caller. Clearing it afterwards
// leaves no pointer to freed memory and lets the struct be filled again.
void ROUTE_run_free_run_udo_data(ROUTE_run_udo_data_s* data) {
  SM_free(data->id);
  SM_free(data->type);
  SM_free(data->from);
  SM_free(data->to);
  SM_free(data->members);
  *data = ROUTE_run_udo_data_s{};
}

// The object is not destroyed here; its tag is only handed to the update log for deletion.
void ROUTE_run_remove_run_udo(tag_t udo) {
  if (zjhost::enter_j("ROUTE_run_remove_run_udo", udo)) return;
  UPDATE_log_entity_to_delete(udo);
}

// Each count must match its array, and an array may be null when its count is 0. If adoption
// fails, NULL_TAG is returned before an attribute is set or the run is listed.
tag_t ROUTE_run_create_run(const char* id, const char* type, int n_from, const tag_t* from, int n_to, const tag_t* to,
                           int n_members, const tag_t* members) {
  if (zjhost::enter_j("ROUTE_run_create_run", id, type, n_from, n_to, n_members)) return NULL_TAG;
  auto owned = std::make_unique<Orv::ROUTE_run>();
  Orv::ROUTE_run* run = owned.get();
  tag_t tag = zjhost::adopt_object(std::move(owned), Orv::ROUTE_runClassId);
  if (tag == NULL_TAG) return NULL_TAG;
  OM_set_string(run, Orv::ROUTE_run::idAttId, id);
  OM_set_string(run, Orv::ROUTE_run::typeAttId, type);
  set_tags_of(run, Orv::ROUTE_run::fromAttId, std::vector<tag_t>(from, from + n_from));
  set_tags_of(run, Orv::ROUTE_run::toAttId, std::vector<tag_t>(to, to + n_to));
  set_tags_of(run, Orv::ROUTE_run::membersAttId, std::vector<tag_t>(members, members + n_members));
  // The run is filed under the work part's tag exactly as CONTEXT_ask_work_part gives it, so
  // ROUTE_run_ask_runs_in_part must be asked with that same tag.
  facts().runs[CONTEXT_ask_work_part()].push_back(tag);
  return tag;
}

// Runs whose object has gone are left out of the answer but stay in the stored list. Asking about
// an unknown part adds an empty list for it, which runs_value later leaves unsaved.
void ROUTE_run_ask_runs_in_part(tag_t part, int* count, tag_t** runs) {
  hand_out(std::vector<tag_t>{}, count, runs);
  if (zjhost::enter("ROUTE_run_ask_runs_in_part", part)) return;
  std::vector<tag_t> live;
  for (tag_t t : facts().runs[part])
    if (zjhost::object_of_tag(t) != nullptr) live.push_back(t);
  hand_out(live, count, runs);
}

// The number is raised first and padded to eight digits, so the first GUID after a reset is
// "GUID-00000001". The text is a copy made with SM_string_copy for the caller.
char* ROUTE_run_create_guid() {
  if (zjhost::enter("ROUTE_run_create_guid")) return nullptr;
  char text[40];
  std::snprintf(text, sizeof text, "GUID-%08d", ++facts().guid_counter);
  return zjhost::detail::copied_or_raise(SM_string_copy(text));
}

// The key is the part tag as passed in, not its rm part, and guid must not be null because it is
// turned into a std::string.
tag_t ROUTE_run_find_udo_qj4(tag_t part, const char* guid) {
  if (zjhost::enter("ROUTE_run_find_udo_qj4", part, guid)) return NULL_TAG;
  auto it = facts().qj4.find({part, guid});
  return it == facts().qj4.end() ? NULL_TAG : it->second;
}

// The entity is made in the rm part but filed under the part tag the caller gave, so a later find
// needs the same tag. Repeating a GUID in a part points the entry at the new object; the earlier
// object is not removed.
tag_t ROUTE_run_create_udo_qj4(tag_t part, const char* guid) {
  if (zjhost::enter_j("ROUTE_run_create_udo_qj4", part, guid)) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) return NULL_TAG;
  tag_t udo = zjhost::rm::create_entity(rm_part, kTypeUdo, 0);
  facts().udo_class[udo] = "ROUTE_run_udo_qj4";
  facts().qj4[{part, guid}] = udo;
  return udo;
}

// The pointer leads into the stored class name, so it holds only until that entry changes or the
// facts are reset; callers that need it longer must copy it.
const char* UDOBJ_ask_udo_class_name(tag_t udo) {
  if (zjhost::enter("UDOBJ_ask_udo_class_name", udo)) return "";
  auto it = facts().udo_class.find(udo);
  return it == facts().udo_class.end() ? "" : it->second.c_str();
}

void UDOBJ_add_strings(tag_t udo, int count, const char* const* strings) {
  if (zjhost::enter("UDOBJ_add_strings", udo, count)) return;
  // New strings go after those already there, and a null is kept as an empty string so that later
  // strings hold their positions.
  for (int i = 0; i < count; ++i) facts().udo_strings[udo].emplace_back(strings[i] == nullptr ? "" : strings[i]);
}

// Electrical data.
namespace Orv::Routing {
// LogicalConnection is registered before PathConnection, which names it as its parent class.
OM::ClassId LogicalConnectionClassId =
    zjhost::register_host_class("Orv::Routing::LogicalConnection", "Orv::OM::TaggedObject");
OM::ClassId PathConnectionClassId =
    zjhost::register_host_class("Orv::Routing::PathConnection", "Orv::Routing::LogicalConnection");
OM::ClassId DataRootClassId = zjhost::register_host_class("Orv::Routing::DataRoot", "Orv::OM::TaggedObject");
OM::ClassId DataRootListClassId = zjhost::register_host_class("Orv::Routing::DataRootList", "Orv::OM::TaggedObject");
OM::AttributeId PathConnection::objectsAttId = att("Orv::Routing::PathConnection", "objects");
OM::AttributeId DataRoot::objectsAttId = att("Orv::Routing::DataRoot", "objects");
OM::AttributeId DataRoot::list1AttId = att("Orv::Routing::DataRoot", "list1");
OM::AttributeId DataRoot::list2AttId = att("Orv::Routing::DataRoot", "list2");
namespace {
// The comma expression runs the three calls once during load; the constant's own value is not
// used.
[[maybe_unused]] const bool kClasses =
    (zjhost::set_host_class_constructor(PathConnectionClassId, &construct<PathConnection>, sizeof(PathConnection)),
     zjhost::set_host_class_constructor(DataRootListClassId, &construct<DataRootList>, sizeof(DataRootList)),
     zjhost::set_host_class_constructor(DataRootClassId, &construct<DataRoot>, sizeof(DataRoot)), true);
}  // namespace
PathConnection::~PathConnection() = default;
void PathConnection::AskObjects(int* count, tag_t** objects) const {
  hand_out(std::vector<tag_t>{}, count, objects);
  if (zjhost::enter("Orv::Routing::PathConnection::AskObjects", GetTag())) return;
  hand_out(tags_of(this, objectsAttId), count, objects);
}
void PathConnection::FixObject(tag_t object) {
  zjhost::enter_j("Orv::Routing::PathConnection::FixObject", GetTag(), object);
}
DataRootList::~DataRootList() = default;
void DataRootList::Update() { zjhost::enter_j("Orv::Routing::DataRootList::Update", GetTag()); }
DataRoot::~DataRoot() = default;
// Objects of classes derived from cls count as matches, and tags without an object are skipped.
// The order is that of the root's objects attribute.
void DataRoot::AskObjectsOfClass(OM::ClassId cls, int* count, tag_t** objects) const {
  hand_out(std::vector<tag_t>{}, count, objects);
  if (zjhost::enter("Orv::Routing::DataRoot::AskObjectsOfClass", GetTag(), cls)) return;
  std::vector<tag_t> out;
  for (tag_t t : tags_of(this, objectsAttId)) {
    OM::Object* o = zjhost::object_of_tag(t);
    if (o != nullptr && OM::IsSubClass(o->GetClassId(), cls)) out.push_back(t);
  }
  hand_out(out, count, objects);
}
// Kind 1 reads list1 and kind 2 list2; for other kinds the tag stays NULL_TAG. The cast gives null
// when there is no object or it is not a DataRootList.
DataRootList* DataRoot::AskListObject(int kind) const {
  if (zjhost::enter("Orv::Routing::DataRoot::AskListObject", GetTag(), kind)) return nullptr;
  tag_t t = kind == 1 ? OM_ask_tag(this, list1AttId) : kind == 2 ? OM_ask_tag(this, list2AttId) : NULL_TAG;
  return dynamic_cast<DataRootList*>(zjhost::object_of_tag(t));
}
namespace Electrical {
OM::ClassId ConnectorDeviceClassId =
    zjhost::register_host_class("Orv::Routing::Electrical::ConnectorDevice", "Orv::OM::TaggedObject");
OM::AttributeId ConnectorDevice::objectsAttId = att("Orv::Routing::Electrical::ConnectorDevice", "objects");
OM::AttributeId ConnectorDevice::acceptsAttId = att("Orv::Routing::Electrical::ConnectorDevice", "accepts");
namespace {
[[maybe_unused]] const bool kDevice =
    (zjhost::set_host_class_constructor(ConnectorDeviceClassId, &construct<ConnectorDevice>, sizeof(ConnectorDevice)),
     true);
}  // namespace
ConnectorDevice::~ConnectorDevice() = default;
// The stored integer alone decides, with nonzero meaning yes; the argument is only passed to
// enter.
bool ConnectorDevice::Accepts(int argument) const {
  if (zjhost::enter("Orv::Routing::Electrical::ConnectorDevice::Accepts", GetTag(), argument)) return false;
  return OM_ask_int(this, acceptsAttId) != 0;
}
}  // namespace Electrical
}  // namespace Orv::Routing

// The map keeps a raw pointer that can outlive its root, so the pointer is handed out only while
// tag_of_pointer still finds a tag for it.
Orv::Routing::DataRoot* ELEC_ask_data_root_p(tag_t rm_part) {
  if (zjhost::enter("ELEC_ask_data_root_p", rm_part)) return nullptr;
  auto it = facts().roots.find(rm_part);
  if (it == facts().roots.end() || zjhost::tag_of_pointer(it->second) == NULL_TAG) return nullptr;
  return it->second;
}

// The work part is turned into its rm part first, because roots are filed by rm part.
Orv::Routing::DataRoot* ELEC_ask_data_root() {
  if (zjhost::enter("ELEC_ask_data_root")) return nullptr;
  return ELEC_ask_data_root_p(zjhost::rm_part_of(CONTEXT_ask_work_part()));
}

// An object is a stock if it was marked by set_stock_object or if its entity type says so; taking
// the mark away therefore does not change the answer for an entity of the stock type.
bool ROUTE_is_stock(tag_t object) {
  if (zjhost::enter("ROUTE_is_stock", object)) return false;
  return facts().stocks.count(object) != 0 || RM_ask_entity_type(object) == RM_TYPE_ROUTE_STOCK;
}
// Only the mark made by set_fabrication counts here; the entity type is not looked at.
bool ROUTE_is_part_fabrication(tag_t object) {
  if (zjhost::enter("ROUTE_is_part_fabrication", object)) return false;
  return facts().fabrications.count(object) != 0;
}

namespace zjhost::routing {
tag_t create_connection(tag_t part_or_rm_part) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  return rm_part == NULL_TAG ? NULL_TAG : rm::create_entity(rm_part, RM_TYPE_ROUTE_CONNECTION, 0);
}
// The entity is created first because the attributes need its object. The class name goes into
// facts(), where UDOBJ_ask_udo_class_name finds it, and the other values go into attributes of the
// object. An unknown part gives NULL_TAG and creates nothing.
tag_t create_run_udo(tag_t part_or_rm_part, const std::string& class_name, const std::string& id,
                     const std::string& type, std::vector<tag_t> from, std::vector<tag_t> to,
                     std::vector<tag_t> members) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) return NULL_TAG;
  tag_t udo = rm::create_entity(rm_part, kTypeUdo, 0);
  Orv::OM::Object* o = zjhost::object_of_tag(udo);
  facts().udo_class[udo] = class_name;
  OM_set_string(o, kUdoId, id.c_str());
  OM_set_string(o, kUdoType, type.c_str());
  set_tags_of(o, kUdoFrom, from);
  set_tags_of(o, kUdoTo, to);
  set_tags_of(o, kUdoMembers, members);
  return udo;
}
// Returns a copy. An unknown tag gets an empty list in the map, which udo_value leaves out when
// saving.
std::vector<std::string> udo_strings(tag_t udo) { return facts().udo_strings[udo]; }
// The host owns the root after adoption and facts() keeps only its address. A second root for the
// same rm part takes the place of the first in the map.
Orv::Routing::DataRoot* create_data_root(tag_t part_or_rm_part) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  auto owned = std::make_unique<Orv::Routing::DataRoot>();
  Orv::Routing::DataRoot* root = owned.get();
  if (adopt_object(std::move(owned), Orv::Routing::DataRootClassId) == NULL_TAG) return nullptr;
  facts().roots[rm_part] = root;
  return root;
}
// Kind 1 fills list1 and any other value fills list2; use 2 for the second list, since
// AskListObject answers only to 1 and 2.
tag_t create_data_root_list(Orv::Routing::DataRoot* root, int kind) {
  tag_t t = adopt_object(std::make_unique<Orv::Routing::DataRootList>(), Orv::Routing::DataRootListClassId);
  OM_set_tag(root, kind == 1 ? Orv::Routing::DataRoot::list1AttId : Orv::Routing::DataRoot::list2AttId, t);
  return t;
}
// Repeating a call is harmless: the set holds a tag once, and erasing an absent one does nothing.
void set_stock_object(tag_t object, bool on) {
  if (on) facts().stocks.insert(object); else facts().stocks.erase(object);
}
void set_fabrication(tag_t object, bool on) {
  if (on) facts().fabrications.insert(object); else facts().fabrications.erase(object);
}
// Zero means that as many arrays were destroyed as were built since the last reset, so a caller
// can use it to check for arrays not given back.
int live_path_arrays() { return facts().live_paths; }
}  // namespace zjhost::routing
