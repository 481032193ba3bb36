// The assembly model a migrated assembly leaves in a part (components, arrangements,
// sequences, positioning constraints and mating conditions) and the structure
// loader that builds it from a test's script.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

// The messages of one migration and the strings they point at. The two vectors run in parallel:
// texts[i] owns the characters that messages[i].text refers to, so an entry has to be added to
// both or to neither. Each string sits in its own allocation, so its address holds when `texts`
// grows.
struct OCC_update_results_s {
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<OCC_update_message_s> messages;
};

namespace {

// One component's state inside an arrangement or a snapshot. Both use the same struct, but an
// arrangement sets and saves `suppressed` and a snapshot `visible`; the other flag stays at its
// default.
struct ComponentState {
  bool suppressed = false;
  bool visible = true;
  // Sixteen values, row by row, with the translation at indices 3, 7 and 11. The unit scaling in
  // `build_from_document` relies on this layout.
  MTX4_s placement = zjhost::occ::identity();
};
struct Arrangement {
  std::string name;
  bool active = false;
  bool in_sequence = false;
  // Sparse: a component with no entry reads as unsuppressed and placed at the identity.
  std::map<tag_t, ComponentState> components;
};
struct Sequence {
  std::string name;
  // Frames that exist as a number alone, with no object behind them. They come on top of
  // `frame_list`, and the total reported is the sum of the two.
  int frames = 0;
  std::vector<tag_t> frame_list;
};
struct Frame {
  std::string name;
  std::vector<tag_t> snapshots;
};
struct Snapshot {
  // The components in the order they were first added, which the map, sorted by tag, can't give.
  // It must list exactly the keys of `components`, as saving looks up each listed tag with `at`.
  std::vector<tag_t> order;
  std::map<tag_t, ComponentState> components;
};
// A node of the occurrence tree. A parent and child are linked from both sides, so `parent`,
// `children` and `position` have to change together.
struct Occurrence {
  tag_t parent = NULL_TAG;
  bool part_occurrence = true;
  std::vector<tag_t> children;
  // The index of each child in `children`, so that stepping to the next sibling needs no scan of
  // the list. It stays right because children are appended and not removed or reordered singly.
  std::map<tag_t, std::size_t> position;  // of each child in `children`
};
struct Constraint {
  int type = 0;
  std::string name;
  bool inherited = false;
};
struct MatingCondition {
  bool override_mc = false;
  bool explicit_override = false;
  std::vector<tag_t> mates;
};
struct PartModel {
  // A stored number, not derived from the occurrence tree. `set_components` can set it with no
  // occurrences made, and `PART_is_leaf` looks at nothing else.
  int components = 0;
  std::vector<tag_t> arrangements;
  std::vector<tag_t> sequences;
  std::vector<tag_t> constraints;
  std::vector<tag_t> mcs;
};

// The whole model, held as tables keyed by tag. Entries refer to one another by tag, not by
// pointer, so each lookup has to cope with a tag that has no entry.
struct ModelState {
  std::map<tag_t, PartModel> parts;
  std::map<tag_t, Arrangement> arrangements;
  std::map<tag_t, Sequence> sequences;
  // A mate is reached through the `mates` of its mating condition, a positioning constraint
  // through the `constraints` of its part. This table alone doesn't tell the two apart.
  std::map<tag_t, Constraint> constraints;  // positioning constraints and mates alike
  std::map<tag_t, MatingCondition> mcs;
  std::map<tag_t, Frame> frames;
  std::map<tag_t, Snapshot> snapshots;
  std::map<tag_t, Occurrence> occurrences;
  // The key is the tag of the occurrence part, which is asked of the part first; looking up with
  // the part's own tag is a different question.
  std::map<tag_t, tag_t> roots;  // occurrence part -> root occurrence
  // Owns the results handed out as raw handles. Holding them by unique_ptr keeps a handle good
  // when a later initialisation makes this vector grow.
  std::vector<std::unique_ptr<OCC_update_results_s>> results;
  zjhost::occ::LoaderScript script;
  bool from_document = false;
};
// Made on first use, so the static initialisers and hooks can reach it whatever order they run in.
// It is never deleted, so nothing is torn down at exit while other static objects may still use
// it.
ModelState& ms() {
  static ModelState* s = new ModelState;
  return *s;
}
// Registers the reset during static initialisation; the comma expression just gives the constant a
// value. A reset assigns a fresh model over the old one, so results handles and name pointers
// given out before it are dead afterwards.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("assembly model", [] { ms() = ModelState{}; }), true);

// The model's classes, known from the start so that a saved part's objects read back.
constexpr const char* kClasses[] = {"Orv::Assemblies::Arrangement",    "Orv::Motion::Sequence",
                                    "Orv::Motion::SnapshotSeries",     "Orv::Motion::Snapshot",
                                    "Orv::Positioning::Constraint",    "Orv::Assemblies::MatingCondition",
                                    "Orv::Assemblies::MateConstraint"};
[[maybe_unused]] const bool kClassesRegistered = [] {
  for (const char* cls : kClasses) zjhost::register_host_class(cls, "Orv::OM::TaggedObject");
  return true;
}();

// Makes the bare tagged object behind a model entry. The object itself carries no model data: the
// caller must store the state in the matching table under the returned tag. Registering the class
// again here is how its id is obtained.
tag_t new_object(const char* cls) {
  Orv::OM::ClassId id = zjhost::register_host_class(cls, "Orv::OM::TaggedObject");
  return zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), id);
}

// Clears both outputs first, so a caller sees 0 and null for an empty list. If either pointer is
// null the list isn't handed out at all, since a count without its array, or the reverse, would be
// no use.
void hand_out(const std::vector<tag_t>& tags, int* count, tag_t** out) {
  if (count != nullptr) *count = 0;
  if (out != nullptr) *out = nullptr;
  if (tags.empty() || count == nullptr || out == nullptr) return;
  zjhost::detail::hand_out(tags, count, out);
}

// Looks up without inserting, unlike operator[], so a query about an unknown tag leaves no empty
// entry behind to be saved later. The pointer stays good while other entries are added, as
// std::map doesn't move its nodes.
template <class Map>
auto* find(Map& map, tag_t tag) {
  auto it = map.find(tag);
  return it == map.end() ? nullptr : &it->second;
}

// Adds one message to both vectors. Null results drop the message, and a null text is kept as an
// empty string, so a stored message always has text to point at.
void record(OCC_update_results_t results, int type, int context, const char* text) {
  if (results == nullptr) return;
  results->texts.push_back(std::make_unique<std::string>(text != nullptr ? text : ""));
  results->messages.push_back({type, context, nullptr});
  // The new message went in with a null text and gets its pointer here, from the string at the
  // same index. The third message, for instance, takes texts[2].
  for (std::size_t i = 0; i < results->messages.size(); ++i) results->messages[i].text = results->texts[i]->c_str();
}

}  // namespace

// What a saved assembly part holds of the model, as members the text form writes beside
// the part: the part's lists and component count, and per object its own state. The
// update results, the loader's script and whether it builds from its document are the
// host's session and a test's set-up, not the part's.
namespace {

namespace saved = zjhost::saved;
using saved::json;

using saved::need;

// Keeps the order of the tags, which matters for lists such as children and frames, where the
// position is part of the meaning.
json links(const std::vector<tag_t>& tags, const saved::Codec& codec) {
  json out = json::array();
  for (tag_t t : tags) out.push_back(codec.link(t));
  return out;
}
// Accepts null and repeated tags as they come. A caller that can't live with them has to check for
// itself, as the reader of an occurrence's children does.
std::vector<tag_t> read_links(const json& v, const saved::Codec& codec, const std::string& what) {
  std::vector<tag_t> out;
  for (const json& l : saved::as_list(v, 0, what)) out.push_back(codec.tag(l));
  return out;
}
// Rejects negative numbers and anything above `most`. The bound lets a caller keep a later sum
// within int.
int read_count(const json& v, const std::string& what, int most = INT_MAX) {
  const int n = saved::as_int(v, what);
  if (n < 0 || n > most) throw saved::BadValue(what + " must be a count from 0 to " + std::to_string(most));
  return n;
}

// Compares bytes, not values, so that a placement is left out of the saved form just when reading
// the default back gives the same bits. An entry of -0.0, or one off by a rounding error, counts
// as different and is written.
bool is_identity(const MTX4_s& m) {
  const MTX4_s one = zjhost::occ::identity();
  return std::memcmp(m.m, one.m, sizeof m.m) == 0;
}

// A component's state in an arrangement (`flag` "suppressed", set when on) or a snapshot
// (`flag` "visible", set when off), its placement when not the identity.
json component_states(const std::map<tag_t, ComponentState>& states, const std::vector<tag_t>& order,
                      const char* flag, const saved::Codec& codec) {
  // The flag's name does two jobs: it is the member written and it picks which field of the state
  // is used. Any name but "suppressed" is taken as the snapshot case.
  const bool arrangement = std::strcmp(flag, "suppressed") == 0;
  json out = json::array();
  for (tag_t c : order) {
    const ComponentState& s = states.at(c);
    json e = {{"component", codec.link(c)}};
    // Writes the flag only when it differs from its default, and the value is then known from the
    // case: true for "suppressed", false for "visible". So `arrangement` itself serves as the
    // value.
    if (arrangement ? s.suppressed : !s.visible) e[flag] = arrangement;
    if (!is_identity(s.placement)) e["placement"] = std::vector<double>(s.placement.m, s.placement.m + 16);
    out.push_back(std::move(e));
  }
  return out;
}
// The reverse of `component_states`: fills the map and appends to `order` in the order of the
// list, so the two hold the same components.
void read_component_states(const json& v, const char* flag, const saved::Codec& codec,
                           std::map<tag_t, ComponentState>& states, std::vector<tag_t>& order) {
  const bool arrangement = std::strcmp(flag, "suppressed") == 0;
  for (const json& e : saved::as_list(v, 0, "components")) {
    saved::as_object(e, {"component", flag, "placement"}, "a component");
    const tag_t c = codec.tag(need(e, "component", "a component"));
    // Starts from the defaults, so a flag or placement the writer left out comes back as
    // unsuppressed, visible and at the identity.
    ComponentState s;
    if (e.contains(flag)) (arrangement ? s.suppressed : s.visible) = saved::as_bool(e[flag], flag);
    if (e.contains("placement")) {
      const std::vector<double> m = saved::as_reals(e["placement"], 16, "placement");
      std::copy(m.begin(), m.end(), s.placement.m);
    }
    // A second entry for a component would leave it once in the map but twice in `order`, so it is
    // refused before `order` is touched.
    if (!states.emplace(c, s).second) throw saved::BadValue("components names a component twice");
    order.push_back(c);
  }
}

// Whether `ancestor` is `t` or one of the occurrences above it (the tree read so far
// has no cycle, so the walk ends).
bool is_at_or_above(tag_t ancestor, tag_t t) {
  // The step limit is a backstop: a chain can't be longer than the number of occurrences, so the
  // loop ends even if the parents formed a ring.
  for (std::size_t steps = 0; t != NULL_TAG && steps <= ms().occurrences.size(); ++steps) {
    if (t == ancestor) return true;
    auto* o = find(ms().occurrences, t);
    t = o != nullptr ? o->parent : NULL_TAG;
  }
  return false;
}

// Registers how each piece of the model is written and read. The calls are joined by &&, so they
// run in the order given, and one that yields false stops those after it. The readers build and
// check their values in locals before storing them, so a bad value found there leaves the tables
// as they were.
[[maybe_unused]] const bool kSavedAssembly =
    saved::add_member(
        saved::Scope::part,
        {"assembly_model",
         [](tag_t part, const saved::Codec& codec) -> json {
           json j = json::object();
           // Empty lists and a zero count are left out, so a part without any assembly data yields
           // a null value instead of an empty object.
           if (auto* p = find(ms().parts, part)) {
             if (p->components != 0) j["components"] = p->components;
             if (!p->arrangements.empty()) j["arrangements"] = links(p->arrangements, codec);
             if (!p->sequences.empty()) j["sequences"] = links(p->sequences, codec);
             if (!p->constraints.empty()) j["constraints"] = links(p->constraints, codec);
             if (!p->mcs.empty()) j["mating_conditions"] = links(p->mcs, codec);
           }
           const Orv::PART_part* p = zjhost::find_part(part);
           // Roots are filed under the occurrence part, so the part has to be resolved first. An
           // unknown part goes straight to the end iterator, which is treated like a part with no
           // root.
           auto root = p != nullptr ? ms().roots.find(p->occPart()) : ms().roots.end();
           if (root != ms().roots.end()) j["root_occurrence"] = codec.link(root->second);
           return j.empty() ? json() : j;
         },
         [](tag_t part, const json& v, const saved::Codec& codec) {
           saved::as_object(
               v, {"components", "arrangements", "sequences", "constraints", "mating_conditions", "root_occurrence"},
               "assembly_model");
           PartModel read;
           if (v.contains("components")) read.components = read_count(v["components"], "components");
           if (v.contains("arrangements")) read.arrangements = read_links(v["arrangements"], codec, "arrangements");
           if (v.contains("sequences")) read.sequences = read_links(v["sequences"], codec, "sequences");
           if (v.contains("constraints")) read.constraints = read_links(v["constraints"], codec, "constraints");
           if (v.contains("mating_conditions"))
             read.mcs = read_links(v["mating_conditions"], codec, "mating_conditions");
           tag_t root = NULL_TAG;
           if (v.contains("root_occurrence")) {
             root = codec.tag(v["root_occurrence"]);
             if (root == NULL_TAG) throw saved::BadValue("root_occurrence must name an occurrence");
           }
           const Orv::PART_part* p = zjhost::find_part(part);
           // Checked before the model is changed, since the root can't be filed without the part's
           // occurrence part.
           if (root != NULL_TAG && p == nullptr) throw saved::BadValue("the part has no occurrence part");
           ms().parts[part] = std::move(read);
           if (root != NULL_TAG) {
             ms().roots[p->occPart()] = root;
             // Makes an entry if the root's own record hasn't been read yet, and leaves an
             // existing one with its children alone. The part and its occurrences can therefore be
             // read in either order.
             ms().occurrences[root];
             zjhost::occ::set_occurrence(root, true);
           }
         }}) &&
    saved::add_member(saved::Scope::item,
                      {"assembly_arrangement",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* a = find(ms().arrangements, t);
                         if (a == nullptr) return nullptr;
                         json j = {{"name", codec.text(a->name)}};
                         if (a->active) j["active"] = true;
                         if (a->in_sequence) j["in_sequence"] = true;
                         if (!a->components.empty()) {
                           std::vector<tag_t> order;
                           // Follows the map, so this first order is by tag; the sort below
                           // replaces it with one that is the same from one session to the next.
                           for (const auto& entry : a->components) order.push_back(entry.first);
                           json states = component_states(a->components, order, "suppressed", codec);
                           // By the components' places in the part, as the tags read back may
                           // come in another order.
                           std::stable_sort(states.begin(), states.end(), [](const json& x, const json& y) {
                             return x["component"] < y["component"];
                           });
                           j["components"] = std::move(states);
                         }
                         return j;
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"name", "active", "in_sequence", "components"}, "assembly_arrangement");
                         Arrangement read;
                         read.name = codec.text(need(v, "name", "assembly_arrangement"));
                         if (v.contains("active")) read.active = saved::as_bool(v["active"], "active");
                         if (v.contains("in_sequence"))
                           read.in_sequence = saved::as_bool(v["in_sequence"], "in_sequence");
                         std::vector<tag_t> order;
                         if (v.contains("components"))
                           read_component_states(v["components"], "suppressed", codec, read.components, order);
                         ms().arrangements[t] = std::move(read);
                       }}) &&
    saved::add_member(saved::Scope::item,
                      {"assembly_sequence",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* q = find(ms().sequences, t);
                         if (q == nullptr) return nullptr;
                         json j = {{"name", codec.text(q->name)}};
                         // Saved under another name than the field, because "frames" in the saved
                         // form is the list of frame objects.
                         if (q->frames != 0) j["extra_frames"] = q->frames;
                         if (!q->frame_list.empty()) j["frames"] = links(q->frame_list, codec);
                         return j;
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"name", "extra_frames", "frames"}, "assembly_sequence");
                         Sequence read;
                         read.name = codec.text(need(v, "name", "assembly_sequence"));
                         // The list has to be read before the count below, whose upper bound
                         // depends on its length. With 3 frame objects the most allowed is INT_MAX
                         // - 3, so the sum in `MSEQ_ask_number_of_frames` can't overflow.
                         if (v.contains("frames")) read.frame_list = read_links(v["frames"], codec, "frames");
                         if (v.contains("extra_frames"))
                           read.frames = read_count(v["extra_frames"], "extra_frames",
                                                    INT_MAX - static_cast<int>(read.frame_list.size()));
                         ms().sequences[t] = std::move(read);
                       }}) &&
    saved::add_member(saved::Scope::item,
                      {"assembly_frame",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* f = find(ms().frames, t);
                         if (f == nullptr) return nullptr;
                         json j = {{"name", codec.text(f->name)}};
                         if (!f->snapshots.empty()) j["snapshots"] = links(f->snapshots, codec);
                         return j;
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"name", "snapshots"}, "assembly_frame");
                         Frame read;
                         read.name = codec.text(need(v, "name", "assembly_frame"));
                         if (v.contains("snapshots")) read.snapshots = read_links(v["snapshots"], codec, "snapshots");
                         ms().frames[t] = std::move(read);
                       }}) &&
    saved::add_member(saved::Scope::item,
                      {"assembly_snapshot",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* n = find(ms().snapshots, t);
                         if (n == nullptr) return nullptr;
                         // Written in the snapshot's own order and not sorted, unlike an
                         // arrangement, because `MSEQ_ask_snapshot_components` reports that order.
                         return json{{"components", component_states(n->components, n->order, "visible", codec)}};
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"components"}, "assembly_snapshot");
                         Snapshot read;
                         read_component_states(need(v, "components", "assembly_snapshot"), "visible", codec,
                                               read.components, read.order);
                         ms().snapshots[t] = std::move(read);
                       }}) &&
    saved::add_member(saved::Scope::item,
                      {"assembly_constraint",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* c = find(ms().constraints, t);
                         if (c == nullptr) return nullptr;
                         // Serves positioning constraints and mates alike. Which of them it is
                         // follows from the list that links to it, the part's or a mating
                         // condition's, and isn't recorded here.
                         json j = {{"type", c->type}, {"name", codec.text(c->name)}};
                         if (c->inherited) j["inherited"] = true;
                         return j;
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"type", "name", "inherited"}, "assembly_constraint");
                         Constraint read;
                         read.type = saved::as_int(need(v, "type", "assembly_constraint"), "type");
                         read.name = codec.text(need(v, "name", "assembly_constraint"));
                         if (v.contains("inherited")) read.inherited = saved::as_bool(v["inherited"], "inherited");
                         ms().constraints[t] = std::move(read);
                       }}) &&
    saved::add_member(saved::Scope::item,
                      {"mating_condition",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* m = find(ms().mcs, t);
                         if (m == nullptr) return nullptr;
                         // Links only; the type and name of each mate are saved with the mate's
                         // own object, under "assembly_constraint".
                         json j = {{"mates", links(m->mates, codec)}};
                         if (m->override_mc) j["override"] = true;
                         if (m->explicit_override) j["explicit"] = true;
                         return j;
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"mates", "override", "explicit"}, "mating_condition");
                         MatingCondition read;
                         read.mates = read_links(need(v, "mates", "mating_condition"), codec, "mates");
                         if (v.contains("override")) read.override_mc = saved::as_bool(v["override"], "override");
                         if (v.contains("explicit"))
                           read.explicit_override = saved::as_bool(v["explicit"], "explicit");
                         ms().mcs[t] = std::move(read);
                       }}) &&
    // An occurrence of the tree: its children in order (each made an occurrence under
    // it, as `add_child_occurrence` makes them), and whether it is no part occurrence.
    saved::add_member(saved::Scope::item,
                      {"assembly_occurrence",
                       [](tag_t t, const saved::Codec& codec) -> json {
                         auto* o = find(ms().occurrences, t);
                         if (o == nullptr) return nullptr;
                         // Parents aren't saved. They are rebuilt from the child lists on reading,
                         // so the two directions can't disagree.
                         json j = {{"children", links(o->children, codec)}};
                         if (!o->part_occurrence) j["part_occurrence"] = false;
                         return j;
                       },
                       [](tag_t t, const json& v, const saved::Codec& codec) {
                         saved::as_object(v, {"children", "part_occurrence"}, "assembly_occurrence");
                         const bool part_occurrence =
                             !v.contains("part_occurrence") || saved::as_bool(v["part_occurrence"], "part_occurrence");
                         const std::vector<tag_t> children =
                             read_links(need(v, "children", "assembly_occurrence"), codec, "children");
                         std::map<tag_t, std::size_t> position;
                         for (tag_t c : children) {
                           if (c == NULL_TAG) throw saved::BadValue("children must name occurrences");
                           auto* known = find(ms().occurrences, c);
                           // The size is taken before the insertion, so the first child gets 0,
                           // the second 1, and so on, matching the indices in `children`. A repeat
                           // fails to insert and is refused.
                           if (!position.emplace(c, position.size()).second)
                             throw saved::BadValue("children names an occurrence twice");
                           // An occurrence has one parent. A child whose own record was read
                           // earlier is fine, as it has an entry but no parent yet.
                           if (known != nullptr && known->parent != NULL_TAG)
                             throw saved::BadValue("children names an occurrence that has a parent already");
                           // Keeps the tree free of cycles. If B is under A, a record for B that
                           // lists A is refused, because climbing from B reaches A.
                           // `OCC_ask_full_name` climbs with no step limit and depends on this.
                           if (is_at_or_above(c, t))
                             throw saved::BadValue("children names the occurrence itself or one above it");
                         }
                         // Fills in three fields and leaves `parent` alone, since the record of
                         // the occurrence above may have been read already and set it.
                         Occurrence& o = ms().occurrences[t];
                         o.part_occurrence = part_occurrence;
                         o.children = children;
                         o.position = std::move(position);
                         for (tag_t c : children) {
                           // Makes the child's entry if its record is still to come; that record
                           // then completes the entry without losing the parent set here.
                           ms().occurrences[c].parent = t;
                           zjhost::occ::set_occurrence(c, true);
                         }
                       }});

}  // namespace

void OCC_update_init_assy_data(OCC_update_migrate_assy_data_s* data) {
  // A value from `enter` ends the call with `data` untouched, so the caller's struct then holds
  // whatever it held before.
  if (zjhost::enter("OCC_update_init_assy_data") || data == nullptr) return;
  *data = {};
  data->initialised = 1;
  // Each call makes a new set of results, owned by the model and kept until the next reset. The
  // caller borrows the handle and doesn't free it.
  ms().results.push_back(std::make_unique<OCC_update_results_s>());
  data->results = ms().results.back().get();
}
// The form without a context records context 0.
void OCC_update_record_message(OCC_update_results_t results, int type, const char* text) {
  if (zjhost::enter("OCC_update_record_message", type, text)) return;
  record(results, type, 0, text);
}
void OCC_update_record_message_with_context(OCC_update_results_t results, int type, int context, const char* text) {
  if (zjhost::enter("OCC_update_record_message_with_context", type, context, text)) return;
  record(results, type, context, text);
}
// Gives out the array inside the results, not a copy. Recording another message may move that
// array, so the pointer should be asked for again after each record. With no messages the pointer
// is null and the count 0.
int OCC_update_ask_messages(OCC_update_results_t results, const OCC_update_message_s** messages) {
  if (messages != nullptr) *messages = nullptr;
  if (zjhost::enter("OCC_update_ask_messages")) return 0;
  if (results == nullptr || messages == nullptr || results->messages.empty()) return 0;
  *messages = results->messages.data();
  return static_cast<int>(results->messages.size());
}

namespace {

// The structure loader building the assembly a document describes (first pass only).
void build_from_document(tag_t part, koraxml60::DocumentBase* document, OCC_update_locator_fn locator,
                         OCC_update_occ_action_fn occ_action, OCC_update_migrate_assy_data_s* data) {
  const zjhost::mig::AssemblyOutline outline = zjhost::mig::assembly_outline(document);
  // Missing data counts as a first pass, so the assembly is still built and just the report at the
  // end is skipped.
  const bool second = data != nullptr && data->second_pass;
  if (!second) {
    const Orv::PART_part* p = zjhost::find_part(part);
    // Factor for the translations: 1/0.0254 is inches to the metre and 1000 millimetres to the
    // metre. A translation of 0.5 becomes about 19.685 when units_ is 1 and 500 otherwise; a part
    // that isn't found also takes 1000.
    const double to_part_units = p != nullptr && p->units_ == 1 ? 1.0 / 0.0254 : 1000.0;
    // Makes the root if there is none, so even a document without components leaves a root
    // occurrence.
    tag_t root = zjhost::occ::root_occurrence(part);
    std::map<std::string, tag_t> by_id;
    std::vector<tag_t> components;
    for (const auto& c : outline.components) {
      // The reference is located before its occurrence is made; a component without a reference
      // skips the call.
      if (locator != nullptr && !c.reference.empty()) locator(c.reference.c_str(), true, data);
      tag_t t = zjhost::occ::add_child_occurrence(root, c.name.empty() ? c.id : c.name);
      // Whatever follows the first dash of the id becomes a label attribute: "A-12" gives "hi12"
      // and "A-1-2" gives "hi1-2". An id without a dash gets no attribute.
      std::size_t dash = c.id.find('-');
      if (dash != std::string::npos) {
        TEXT_t title = TEXT_init_string("ZJII_IOP_SYLVA_LABEL");
        std::string label = "hi" + c.id.substr(dash + 1);
        ES_add_attribute(t, title, ES_ATT_STRING, label.c_str());
        TEXT_free(title);
      }
      // Called once the occurrence has its name, its place in the tree and its label, so the
      // callback can read them all.
      if (occ_action != nullptr) occ_action(t, false);
      // When an id repeats, the first occurrence keeps it, so the views below place that one. The
      // later one still counts as a component and still appears in the snapshots.
      by_id.emplace(c.id, t);
      components.push_back(t);
    }
    // Without this the part would be reported as a leaf, as the occurrences themselves aren't
    // consulted for that.
    ms().parts[part].components = static_cast<int>(components.size());
    std::map<tag_t, MTX4_s> first_view;
    for (std::size_t v = 0; v < outline.views.size(); ++v) {
      // Each view becomes an arrangement, and the first one is the active one.
      tag_t arrangement = zjhost::occ::add_arrangement(part, outline.views[v].name, v == 0, false);
      for (const auto& o : outline.views[v].occurrences) {
        auto it = by_id.find(o.id);
        // A view may name an id that no component has; that entry is passed over.
        if (it == by_id.end()) continue;
        MTX4_s m = zjhost::occ::identity();
        if (o.has_transform) std::memcpy(m.m, o.m, sizeof m.m);
        // Scales the translation at indices 3, 7 and 11 and nothing else, as the rotation part has
        // no unit. With no transform these are 0, so the identity stays the identity.
        for (int row = 0; row < 3; ++row) m.m[row * 4 + 3] *= to_part_units;
        zjhost::occ::set_arrangement_state(arrangement, it->second, o.suppressed, m);
        // Kept for the snapshots below, which take their placements from the first view.
        if (v == 0) first_view[it->second] = m;
      }
    }
    for (const auto& motion : outline.motions) {
      // The frame count is passed as 0 because each frame gets an object of its own below. Passing
      // the number of names as well would count a motion of 4 frames as 8.
      tag_t sequence = zjhost::occ::add_sequence(part, motion.name, 0);
      for (const std::string& frame : motion.frames) {
        // One snapshot per frame, listing all the components as visible. The frames of a motion
        // hold equal placements; a component missing from the first view is put at the identity.
        tag_t snapshot = zjhost::occ::add_snapshot(zjhost::occ::add_frame(sequence, frame));
        for (tag_t c : components) {
          auto it = first_view.find(c);
          zjhost::occ::add_snapshot_component(snapshot, c, it != first_view.end() ? it->second : zjhost::occ::identity(),
                                              true);
        }
      }
    }
    // The document supplies just a number here, so the constraints get type 0 and names counted
    // from 1: "Constraint 1", "Constraint 2" and so on.
    for (int i = 0; i < outline.constraints; ++i)
      zjhost::occ::add_constraint(part, 0, "Constraint " + std::to_string(i + 1), false);
  }
  if (data == nullptr) return;
  // Filled in on both passes. The second pass makes nothing but reports the same count, as it
  // comes from the outline and not from what was built.
  data->n_created_components = static_cast<int>(outline.components.size());
  data->failed = false;
  data->positioning_constraints = true;
  data->n_suppressed_constraints = 0;
}

}  // namespace

void EXT2ZJ_load_structure_sdk_data_mig(tag_t part, koraxml60::DocumentBase* document, const char* file,
                                        OCC_update_locator_fn locator, OCC_update_action_fn action,
                                        OCC_update_occ_action_fn occ_action, OCC_update_migrate_assy_data_s* data) {
  if (zjhost::enter_j("EXT2ZJ_load_structure_sdk_data_mig", part, file, data != nullptr && data->second_pass))
    return;
  // When building from the document, the script is ignored entirely, including its messages and
  // its error.
  if (ms().from_document) {
    if (action != nullptr) action("Create");
    return build_from_document(part, document, locator, occ_action, data);
  }
  // A copy, so that a callback that sets a new script doesn't change the one being played through
  // here.
  const zjhost::occ::LoaderScript script = ms().script;
  // The references go to the locator before the scripted error is raised, and the "Create" action
  // comes after it. A failing script therefore still shows which references were looked for.
  if (locator != nullptr)
    for (const std::string& r : script.references) locator(r.c_str(), true, data);
  if (script.raise != 0)
    ERROR_raise("zjhost/occurrences", __LINE__, script.raise, "%s", "the structure loader failed");
  if (action != nullptr) action("Create");
  // The callback gets the part itself as the tag, once per scripted component; no occurrences are
  // made in this mode.
  if (occ_action != nullptr)
    for (int i = 0; i < script.created; ++i) occ_action(part, false);
  if (data == nullptr) return;
  // Messages are recorded on the first pass alone, otherwise a run of two passes would list each
  // of them twice.
  if (!data->second_pass)
    for (const auto& m : script.messages) record(data->results, m.type, m.context, m.text.c_str());
  data->n_created_components = script.created;
  data->failed = script.failed;
  data->positioning_constraints = script.positioning;
  data->n_suppressed_constraints = script.suppressed_constraints;
}

// A part the model doesn't know is a leaf. As in the queries below, a value from `enter` is
// returned as the answer and the model isn't consulted.
bool PART_is_leaf(tag_t part) {
  if (auto st = zjhost::enter("PART_is_leaf", part)) return *st != 0;
  auto* p = find(ms().parts, part);
  return p == nullptr || p->components == 0;
}
// A value from `enter` can't stand for a list, so the caller gets a count of 0 and a null array in
// that case.
void OCC_ask_arrangements(tag_t part, int* count, tag_t** arrangements) {
  if (zjhost::enter("OCC_ask_arrangements", part)) return hand_out({}, count, arrangements);
  auto* p = find(ms().parts, part);
  hand_out(p != nullptr ? p->arrangements : std::vector<tag_t>{}, count, arrangements);
}
// The name belongs to the model and isn't copied, so the caller must not free it or keep it past a
// reset. Null means the tag isn't an arrangement, whereas an unnamed one gives an empty string.
const char* OCC_ask_arrangement_name(tag_t arrangement) {
  if (zjhost::enter("OCC_ask_arrangement_name", arrangement)) return nullptr;
  auto* a = find(ms().arrangements, arrangement);
  return a != nullptr ? a->name.c_str() : nullptr;
}
bool OCC_arrangement_is_active(tag_t arrangement) {
  if (auto st = zjhost::enter("OCC_arrangement_is_active", arrangement)) return *st != 0;
  auto* a = find(ms().arrangements, arrangement);
  return a != nullptr && a->active;
}
bool OCC_arrangement_in_sequence(tag_t arrangement) {
  if (auto st = zjhost::enter("OCC_arrangement_in_sequence", arrangement)) return *st != 0;
  auto* a = find(ms().arrangements, arrangement);
  return a != nullptr && a->in_sequence;
}
void OCC_ask_seq_motions(tag_t part, int* count, tag_t** sequences) {
  if (zjhost::enter("OCC_ask_seq_motions", part)) return hand_out({}, count, sequences);
  auto* p = find(ms().parts, part);
  hand_out(p != nullptr ? p->sequences : std::vector<tag_t>{}, count, sequences);
}
const char* MSEQ_ask_name(tag_t sequence) {
  if (zjhost::enter("MSEQ_ask_name", sequence)) return nullptr;
  auto* q = find(ms().sequences, sequence);
  return q != nullptr ? q->name.c_str() : nullptr;
}
// Adds the plain count to the frame objects: a sequence added with 5 frames and then given 2 by
// `add_frame` answers 7, while `MSEQ_ask_frames` lists just the 2.
int MSEQ_ask_number_of_frames(tag_t sequence) {
  if (auto st = zjhost::enter("MSEQ_ask_number_of_frames", sequence)) return *st;
  auto* q = find(ms().sequences, sequence);
  return q != nullptr ? q->frames + static_cast<int>(q->frame_list.size()) : 0;
}
tag_t MSEQ_ask_sequence_of_name(tag_t part, const char* name) {
  if (auto st = zjhost::enter("MSEQ_ask_sequence_of_name", part, name)) return static_cast<tag_t>(*st);
  auto* p = find(ms().parts, part);
  if (p == nullptr || name == nullptr) return NULL_TAG;
  // Searches in the order the sequences were added and needs an exact match, so with two of the
  // same name the earlier one is found.
  for (tag_t t : p->sequences)
    if (ms().sequences[t].name == name) return t;
  return NULL_TAG;
}
void OccRegAskConstraintsInPart(tag_t part, int* count, tag_t** constraints) {
  if (zjhost::enter("OccRegAskConstraintsInPart", part)) return hand_out({}, count, constraints);
  auto* p = find(ms().parts, part);
  hand_out(p != nullptr ? p->constraints : std::vector<tag_t>{}, count, constraints);
}
int GENPOS_ask_num_constraint_types() {
  if (auto st = zjhost::enter("GENPOS_ask_num_constraint_types")) return *st;
  // Has to agree with the twelve names in `OCC_REG_QJPOS_ask_constraint_type_name`, so that a
  // caller looping over the types gets a name for each.
  return 12;
}
// Gives -1 for an unknown tag, a value for which the type name query answers null.
int OCC_REG_QJPOS_ask_constraint_type(tag_t constraint) {
  if (auto st = zjhost::enter("OCC_REG_QJPOS_ask_constraint_type", constraint)) return *st;
  auto* c = find(ms().constraints, constraint);
  return c != nullptr ? c->type : -1;
}
const char* OCC_REG_QJPOS_ask_constraint_type_name(int type) {
  static const char* const kNames[] = {"Type 0", "Type 1", "Type 2", "Type 3", "Type 4",  "Type 5",
                                       "Type 6", "Type 7", "Type 8", "Type 9", "Type 10", "Type 11"};
  if (zjhost::enter("OCC_REG_QJPOS_ask_constraint_type_name", type)) return nullptr;
  // The bound is the length of the table above, so both have to change together.
  return type >= 0 && type < 12 ? kNames[type] : nullptr;
}
// Returns a copy, unlike the queries that give a const name. A constraint without a name yields an
// empty string here, while `OCC_ask_name_of_constraint` answers null for it.
char* OCC_ask_name_for_constraint_report(tag_t constraint) {
  if (zjhost::enter("OCC_ask_name_for_constraint_report", constraint)) return nullptr;
  auto* c = find(ms().constraints, constraint);
  return c != nullptr ? zjhost::detail::copied_or_raise(SM_string_copy(c->name.c_str())) : nullptr;
}
bool OccRegIsInheritedConstraint(tag_t constraint) {
  if (auto st = zjhost::enter("OccRegIsInheritedConstraint", constraint)) return *st != 0;
  auto* c = find(ms().constraints, constraint);
  return c != nullptr && c->inherited;
}
void OCC_ask_mcs_of_part(tag_t part, int* count, tag_t** mcs) {
  if (zjhost::enter("OCC_ask_mcs_of_part", part)) return hand_out({}, count, mcs);
  auto* p = find(ms().parts, part);
  hand_out(p != nullptr ? p->mcs : std::vector<tag_t>{}, count, mcs);
}
bool OCC_is_override_mc(tag_t mc) {
  if (auto st = zjhost::enter("OCC_is_override_mc", mc)) return *st != 0;
  auto* m = find(ms().mcs, mc);
  return m != nullptr && m->override_mc;
}
bool OCC_override_is_explicit(tag_t mc) {
  if (auto st = zjhost::enter("OCC_override_is_explicit", mc)) return *st != 0;
  auto* m = find(ms().mcs, mc);
  return m != nullptr && m->explicit_override;
}
int OCC_ask_num_constraints_of_mc(tag_t mc) {
  if (auto st = zjhost::enter("OCC_ask_num_constraints_of_mc", mc)) return *st;
  auto* m = find(ms().mcs, mc);
  return m != nullptr ? static_cast<int>(m->mates.size()) : 0;
}
void OCC_ask_constraints_of_mc(tag_t mc, int* count, tag_t** constraints) {
  if (zjhost::enter("OCC_ask_constraints_of_mc", mc)) return hand_out({}, count, constraints);
  auto* m = find(ms().mcs, mc);
  hand_out(m != nullptr ? m->mates : std::vector<tag_t>{}, count, constraints);
}
// Reads the same table as the positioning constraint type, so it answers for either kind of tag.
int OCC_ask_mate_type(tag_t constraint) {
  if (auto st = zjhost::enter("OCC_ask_mate_type", constraint)) return *st;
  auto* c = find(ms().constraints, constraint);
  return c != nullptr ? c->type : -1;
}
char* OCC_ask_name_of_constraint(tag_t constraint) {
  if (zjhost::enter("OCC_ask_name_of_constraint", constraint)) return nullptr;
  auto* c = find(ms().constraints, constraint);
  return c != nullptr && !c->name.empty() ? zjhost::detail::copied_or_raise(SM_string_copy(c->name.c_str())) : nullptr;
}
const char* ASSY_ask_name_of_mate_type(int type) {
  static const char* const kNames[] = {"Mate 0", "Mate 1", "Mate 2", "Mate 3", "Mate 4",  "Mate 5",
                                       "Mate 6", "Mate 7", "Mate 8", "Mate 9", "Mate 10", "Mate 11"};
  if (zjhost::enter("ASSY_ask_name_of_mate_type", type)) return nullptr;
  // The table has 12 entries, so OCC_FIX must not be greater than 11 for the last index to stay
  // inside it.
  return type >= 0 && type <= OCC_FIX ? kNames[type] : nullptr;
}

// Never makes a root, in contrast to `zjhost::occ::root_occurrence`; an occurrence part without
// one gives NULL_TAG.
tag_t OCC_ask_root_of_occ_part(tag_t occ_part) {
  if (auto st = zjhost::enter("OCC_ask_root_of_occ_part", occ_part)) return static_cast<tag_t>(*st);
  auto it = ms().roots.find(occ_part);
  return it == ms().roots.end() ? NULL_TAG : it->second;
}
// Walks the children one call at a time: NULL_TAG as `previous` starts, and each answer is passed
// back in. With children a, b, c the answers are a, b, c and then NULL_TAG. `traversal` doesn't
// affect the order.
tag_t OCC_cycle_children_of_part_occ(tag_t part_occ, int traversal, tag_t previous) {
  if (auto st = zjhost::enter("OCC_cycle_children_of_part_occ", part_occ, traversal, previous))
    return static_cast<tag_t>(*st);
  auto* o = find(ms().occurrences, part_occ);
  if (o == nullptr || o->children.empty()) return NULL_TAG;
  if (previous == NULL_TAG) return o->children.front();
  auto it = o->position.find(previous);
  // A `previous` that isn't a child of this occurrence ends the walk, just as the last child does.
  if (it == o->position.end() || it->second + 1 >= o->children.size()) return NULL_TAG;
  return o->children[it->second + 1];
}
bool OCC_is_part_occurrence(tag_t occurrence) {
  if (auto st = zjhost::enter("OCC_is_part_occurrence", occurrence)) return *st != 0;
  auto* o = find(ms().occurrences, occurrence);
  return o != nullptr && o->part_occurrence;
}
// Climbs from the occurrence to the root, putting each name in front: a bolt in "Sub" under "Top"
// gives "Top/Sub/Bolt". Occurrences without a name, such as a root that was never given one, add
// no slash. An unknown tag gives an empty string, not null.
char* OCC_ask_full_name(tag_t occurrence) {
  if (zjhost::enter("OCC_ask_full_name", occurrence)) return nullptr;
  std::string name;
  for (tag_t t = occurrence; t != NULL_TAG;) {
    auto* o = find(ms().occurrences, t);
    if (o == nullptr) break;
    std::string own = Orv::OM::UserObjectName::Get(t);
    if (!own.empty()) name = name.empty() ? own : own + "/" + name;
    t = o->parent;
  }
  return zjhost::detail::copied_or_raise(SM_string_copy(name.c_str()));
}
// An unknown arrangement, or a component it has no state for, counts as not suppressed.
bool CONFG_ask_suppression_state(tag_t arrangement, tag_t component) {
  if (auto st = zjhost::enter("CONFG_ask_suppression_state", arrangement, component)) return *st != 0;
  auto* a = find(ms().arrangements, arrangement);
  auto* c = a != nullptr ? find(a->components, component) : nullptr;
  return c != nullptr && c->suppressed;
}
void OCC_ask_position_in_arrangement(tag_t arrangement, tag_t component, MTX4_s* placement) {
  if (zjhost::enter("OCC_ask_position_in_arrangement", arrangement, component) || placement == nullptr) return;
  auto* a = find(ms().arrangements, arrangement);
  auto* c = a != nullptr ? find(a->components, component) : nullptr;
  *placement = c != nullptr ? c->placement : zjhost::occ::identity();
}
void MSEQ_ask_frames(tag_t sequence, int* count, tag_t** frames) {
  if (zjhost::enter("MSEQ_ask_frames", sequence)) return hand_out({}, count, frames);
  auto* q = find(ms().sequences, sequence);
  hand_out(q != nullptr ? q->frame_list : std::vector<tag_t>{}, count, frames);
}
const char* MSEQ_ask_frame_name(tag_t frame) {
  if (zjhost::enter("MSEQ_ask_frame_name", frame)) return nullptr;
  auto* f = find(ms().frames, frame);
  return f != nullptr ? f->name.c_str() : nullptr;
}
void MSEQ_ask_snapshots(tag_t frame, int* count, tag_t** snapshots) {
  if (zjhost::enter("MSEQ_ask_snapshots", frame)) return hand_out({}, count, snapshots);
  auto* f = find(ms().frames, frame);
  hand_out(f != nullptr ? f->snapshots : std::vector<tag_t>{}, count, snapshots);
}
void MSEQ_ask_snapshot_components(tag_t snapshot, int* count, tag_t** components) {
  if (zjhost::enter("MSEQ_ask_snapshot_components", snapshot)) return hand_out({}, count, components);
  auto* n = find(ms().snapshots, snapshot);
  hand_out(n != nullptr ? n->order : std::vector<tag_t>{}, count, components);
}
// Either output may be null. An unknown snapshot or component reports the identity and visible, so
// these answers don't prove that the component is in the snapshot.
void MSEQ_ask_component_in_snapshot(tag_t snapshot, tag_t component, MTX4_s* placement, bool* visible) {
  if (zjhost::enter("MSEQ_ask_component_in_snapshot", snapshot, component)) return;
  auto* n = find(ms().snapshots, snapshot);
  auto* c = n != nullptr ? find(n->components, component) : nullptr;
  if (placement != nullptr) *placement = c != nullptr ? c->placement : zjhost::occ::identity();
  if (visible != nullptr) *visible = c == nullptr || c->visible;
}
bool OCC_update_mtx_is_identity(const MTX4_s* matrix, double tolerance) {
  if (auto st = zjhost::enter("OCC_update_mtx_is_identity", tolerance)) return *st != 0;
  if (matrix == nullptr) return false;
  // In a 4 by 4 matrix stored in sequence the diagonal falls on 0, 5, 10 and 15, the multiples of
  // 5. The tolerance is absolute and applies to each entry separately; a difference equal to it
  // still passes.
  for (int i = 0; i < 16; ++i)
    if (std::fabs(matrix->m[i] - (i % 5 == 0 ? 1.0 : 0.0)) > tolerance) return false;
  return true;
}

namespace zjhost::occ {
void set_loader_script(LoaderScript script) { ms().script = std::move(script); }
void set_loader_builds_from_document(bool on) { ms().from_document = on; }
// Sets the number alone. No occurrences are made, so a part can have components here and still no
// children to cycle through.
void set_components(tag_t part, int count) { ms().parts[part].components = count; }
// The part's entry is made on demand, so arrangements can be added to a part the model hasn't
// seen. Nothing keeps a single arrangement active; the caller chooses the flag for each.
tag_t add_arrangement(tag_t part, const std::string& name, bool active, bool in_sequence) {
  tag_t t = new_object("Orv::Assemblies::Arrangement");
  ms().arrangements[t] = {name, active, in_sequence, {}};
  ms().parts[part].arrangements.push_back(t);
  return t;
}
tag_t add_sequence(tag_t part, const std::string& name, int frames) {
  tag_t t = new_object("Orv::Motion::Sequence");
  ms().sequences[t] = {name, frames, {}};
  ms().parts[part].sequences.push_back(t);
  return t;
}
tag_t add_constraint(tag_t part, int type, const std::string& name, bool inherited) {
  tag_t t = new_object("Orv::Positioning::Constraint");
  ms().constraints[t] = {type, name, inherited};
  ms().parts[part].constraints.push_back(t);
  return t;
}
tag_t add_mating_condition(tag_t part, bool override_mc, bool explicit_override) {
  tag_t t = new_object("Orv::Assemblies::MatingCondition");
  ms().mcs[t] = {override_mc, explicit_override, {}};
  ms().parts[part].mcs.push_back(t);
  return t;
}
// The mate is listed under its condition and not among the part's constraints, so
// `OccRegAskConstraintsInPart` doesn't report it. Mates are never marked inherited here.
tag_t add_mate(tag_t mc, int mate_type, const std::string& name) {
  tag_t t = new_object("Orv::Assemblies::MateConstraint");
  ms().constraints[t] = {mate_type, name, false};
  ms().mcs[mc].mates.push_back(t);
  return t;
}
MTX4_s identity() {
  MTX4_s m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0;
  return m;
}
tag_t root_occurrence(tag_t part) {
  tag_t occ_part = PART_ask_occ_part_of_part(part);
  // Inserts a null tag when there is no entry, which the test below takes as "not made yet". The
  // reference stays good while other entries are added to the map.
  tag_t& root = ms().roots[occ_part];
  if (root == NULL_TAG) {
    root = zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_63, 1);
    set_occurrence(root, true);
    // Gives the root an entry with no parent and no children, so the queries know it before any
    // child is added.
    ms().occurrences[root];
  }
  return root;
}
// The new occurrence is created in the part that owns `parent`, so the parent must be a real
// object and not NULL_TAG.
tag_t add_child_occurrence(tag_t parent, const std::string& name, bool part_occurrence) {
  tag_t t = zjhost::rm::create_entity(zjhost::rm_part_of(PART_ask_part_of_object(parent)), RM_TYPE_63, 1);
  set_occurrence(t, true);
  Orv::OM::UserObjectName::Set(t, name);
  Occurrence& o = ms().occurrences[t];
  o.parent = parent;
  o.part_occurrence = part_occurrence;
  Occurrence& p = ms().occurrences[parent];
  // The index has to be taken before the child is appended: with two children present the new one
  // gets 2, its place once it is in the list.
  p.position[t] = p.children.size();
  p.children.push_back(t);
  return t;
}
// Makes the component's entry on the first call and overwrites it on later ones, so the last state
// set wins.
void set_arrangement_state(tag_t arrangement, tag_t component, bool suppressed, const MTX4_s& placement) {
  ComponentState& c = ms().arrangements[arrangement].components[component];
  c.suppressed = suppressed;
  c.placement = placement;
}
tag_t add_frame(tag_t sequence, const std::string& name) {
  tag_t t = new_object("Orv::Motion::SnapshotSeries");
  ms().frames[t].name = name;
  ms().sequences[sequence].frame_list.push_back(t);
  return t;
}
tag_t add_snapshot(tag_t frame) {
  tag_t t = new_object("Orv::Motion::Snapshot");
  // Makes an empty entry, so a snapshot with no components is still known to the model and saved.
  ms().snapshots[t];
  ms().frames[frame].snapshots.push_back(t);
  return t;
}
void add_snapshot_component(tag_t snapshot, tag_t component, const MTX4_s& placement, bool visible) {
  Snapshot& n = ms().snapshots[snapshot];
  // The test has to come before the lookup below, which inserts the component. Adding a component
  // again updates its state and keeps its first place in the order.
  if (n.components.count(component) == 0) n.order.push_back(component);
  ComponentState& c = n.components[component];
  c.placement = placement;
  c.visible = visible;
}
}  // namespace zjhost::occ
