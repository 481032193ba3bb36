// V10.6 operation conversion of a part without a task: every operation is converted
// by its subtype, then the machining setup is saved as templates (the task template
// set "CAM-TASK" and one operation template set per operation), and NCM entities no
// parameter set references go.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "cam_records/k106.h"
#include "cam_records/tag_set.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSource = "varnel/no/ind/k106_cam_oper";
constexpr int kOperation = 100;
constexpr int kOperationData = 115;
constexpr int kTask = 121;
constexpr int kGroup = 15;
constexpr int kTaskTemplateKind = 4;
constexpr int kOperationTemplateKind = 3;

// CAM entity types an operation template may hold.
constexpr int kTemplateTypes[] = {100, 107, 109, 110, 115, 116, 119, 120, 122, 123, 124, 125};
// Relationships never followed when an operation is saved to its template.
constexpr int kNeverFollowed[] = {336619683, 338125539, 339043011, 402742913, 402811075};
// Not followed among the relationships of the first kind either.
constexpr int kNotFollowedFirstKind = 335631617;
// Followed only towards operation data.
constexpr int kOperationDataLink = 872502529;

int type_of(tag_t entity) { return RM_is_rm_entity(entity) ? RM_ask_entity_type(entity) : 0; }

// Set while the sub-entities of an entity are being added: a nested add then adds
// only the entity itself.
bool g_adding_subs = false;

// While the templates of a part are built, the members of each set the run touches
// are read once and then kept up to date by the run's own adds and removes, so that
// a membership test costs the same whatever the number of sets and members. The set
// asked last is kept at hand, as questions come in runs about one set.
struct MembershipCache {
  std::unordered_map<tag_t, varnel::cam::TagSet> sets;
  tag_t last = NULL_TAG;
  varnel::cam::TagSet* last_members = nullptr;
};
MembershipCache* g_membership = nullptr;

// Opens the cache unless one is open already (an inner scope shares the outer one).
struct MembershipScope {
  MembershipCache cache;
  MembershipCache* outer;
  MembershipScope() : outer(g_membership) {
    if (outer == nullptr) g_membership = &cache;
  }
  ~MembershipScope() { g_membership = outer; }
  MembershipScope(const MembershipScope&) = delete;
  MembershipScope& operator=(const MembershipScope&) = delete;
};

varnel::cam::TagSet& cached_members(tag_t set);
// Drops what the cache holds of a set the run asks no more about.
void forget_members(tag_t set);

// The add with sub-entities, telling the entities it brought into the set (when asked).
void add_to_set(tag_t set, tag_t entity, std::vector<tag_t>* added);

// "<source>(<line>): <text>" to standard output and the system log.
void trace(int line, const std::string& text) {
  std::string out = std::string(kSource) + "(" + std::to_string(line) + "): " + text;
  std::fputs(out.c_str(), stdout);
  ERROR_lprintf("%s", out.c_str());
}

// The members of the relationship of `code` of the entity (count tags from record 1).
std::vector<tag_t> relationship_tags(tag_t entity, int code, int count) {
  std::vector<tag_t> tags(static_cast<std::size_t>(std::max(count, 0)), NULL_TAG);
  if (count <= 0) return tags;
  int one = 1;
  rm407(&entity, &code, &one, &count, tags.data());
  return tags;
}

// The entities a relationship leads to that are saved with the entity: those of the
// first kind (not operations), and operation data through their own link.
std::vector<tag_t> followed(tag_t entity, int code, int k1, int k2, int count) {
  std::vector<tag_t> out;
  if (std::find(std::begin(kNeverFollowed), std::end(kNeverFollowed), code) != std::end(kNeverFollowed)) return out;
  if ((k2 == 1 || k2 == 3) && k1 != 9 && k1 != 3 && code != kNotFollowedFirstKind) {
    for (tag_t tag : relationship_tags(entity, code, count))
      if (tag != NULL_TAG && type_of(tag) != kOperation) out.push_back(tag);
  } else if (k2 == 2 && k1 == 6 && code == kOperationDataLink) {
    for (tag_t tag : relationship_tags(entity, code, count))
      if (tag != NULL_TAG && type_of(tag) == kOperationData) out.push_back(tag);
  }
  return out;
}

// One entity being saved: its relationship cycle and the entities of the current
// relationship still to save. A frame not yet begun stands for an entity that joined
// the set after it was passed over; it is followed when it comes to the top, unless it
// was followed by then.
struct SaveFrame {
  tag_t entity = NULL_TAG;
  bool begun = false;
  RM_relationship_cycle_t cycle = nullptr;
  std::vector<tag_t> pending;
  std::size_t next = 0;
};

// Ends the relationship cycles still open on every exit.
struct SaveStack {
  std::vector<SaveFrame> frames;
  ~SaveStack() {
    for (SaveFrame& f : frames)
      varnel::clean_up("RM_abort_relationship_cycle", [&f] { RM_abort_relationship_cycle(&f.cycle); });
  }
};

}  // namespace

// Saves the entity and every CAM entity it depends on to an operation template set,
// depth first in relationship order. An entity met while outside the set and of no
// template type is passed over; it may join the set later as a sub-entity of another,
// and then the entities that met it lead on through it: it is followed then. Every
// other entity in the set is followed when first met; following it again would walk
// the same way and save nothing new, so each entity is followed once, and relationships
// that lead back end. The walk keeps its own stack, so a long chain of relationships
// needs no deeper call stack.
void K106_cam_save_to_template(tag_t root, tag_t set) {
  MembershipScope membership;
  // Entities passed over and still outside the set, and the entities followed.
  varnel::cam::TagSet passed_over;
  varnel::cam::TagSet followed_once;
  std::vector<tag_t> added, joined;
  SaveStack stack;
  auto follow = [&](SaveFrame& f) {
    f.begun = true;
    RM_init_relationship_cycle(f.entity, &f.cycle);
  };
  auto begin = [&](tag_t entity) {
    if (followed_once.contains(entity)) return;
    joined.clear();
    if (!K106_cam_is_in_set(set, entity)) {
      if (!K106_cam_is_template_entity(entity)) {
        passed_over.insert(entity);
        return;
      }
      added.clear();
      add_to_set(set, entity, &added);
      for (tag_t e : added)
        if (passed_over.erase(e)) joined.push_back(e);
    }
    // The entities that joined are followed after this one, the first of them first.
    for (auto e = joined.rbegin(); e != joined.rend(); ++e) {
      stack.frames.emplace_back();
      stack.frames.back().entity = *e;
    }
    followed_once.insert(entity);
    stack.frames.emplace_back();
    stack.frames.back().entity = entity;
    follow(stack.frames.back());
  };
  begin(root);
  try {
    while (!stack.frames.empty()) {
      SaveFrame& f = stack.frames.back();
      if (!f.begun) {
        if (!followed_once.insert(f.entity)) {
          stack.frames.pop_back();
          continue;
        }
        follow(f);
      }
      if (f.next < f.pending.size()) {
        begin(f.pending[f.next++]);
        continue;
      }
      int code = 0, k1 = 0, k2 = 0, count = 0;
      if (f.cycle != nullptr) RM_cycle_relationships(&f.cycle, &code, &k1, &k2, &count);
      if (code == 0) {
        RM_abort_relationship_cycle(&f.cycle);
        stack.frames.pop_back();
        continue;
      }
      f.pending = followed(f.entity, code, k1, k2, count);
      f.next = 0;
    }
  } catch (Orv::Error::Exception& e) {
    for (SaveFrame& f : stack.frames) RM_abort_relationship_cycle(&f.cycle);
    stack.frames.clear();
    ERROR_raise(kSource, __LINE__, e.askCode(), "Fail to save objects to operation template");
  }
}

namespace {

// The entity and its sub-entities, null ones left out.
std::vector<tag_t> with_subs(tag_t entity) {
  std::vector<tag_t> out{entity};
  varnel::HostArray<tag_t> subs;
  ES_ask_sub_entities(entity, subs.count_out(), subs.out());
  for (int i = 0; i < subs.count(); ++i)
    if (subs[i] != NULL_TAG) out.push_back(subs[i]);
  return out;
}

tag_t create_template_set(const std::string& name, int kind) {
  double orientation[9];
  v6051(orientation);
  int three = 3;
  tag_t matrix = v1100(&three, orientation);
  const double origin[3] = {0.0, 0.0, 0.0};
  tag_t set = NULL_TAG;
  ES_create_reference_set(NULL_TAG, name.c_str(), matrix, origin, kind, &set);
  return set;
}

std::string trimmed(std::string name) {
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

varnel::cam::TagSet& cached_members(tag_t set) {
  MembershipCache& cache = *g_membership;
  if (cache.last_members != nullptr && cache.last == set) return *cache.last_members;
  auto it = cache.sets.find(set);
  if (it == cache.sets.end()) {
    std::vector<tag_t> members;
    Orv::AskMembers(refset_pointer_of_tag(set), 7, &members);
    varnel::cam::TagSet read(members.size());
    for (tag_t m : members) read.insert(m);
    it = cache.sets.emplace(set, std::move(read)).first;
  }
  cache.last = set;
  cache.last_members = &it->second;
  return it->second;
}

void forget_members(tag_t set) {
  if (g_membership == nullptr) return;
  MembershipCache& cache = *g_membership;
  if (cache.last == set) cache.last_members = nullptr;
  cache.sets.erase(set);
}

}  // namespace

Orv::ES_base_reference_set* refset_pointer_of_tag(unsigned tag) {
  if (tag == NULL_TAG) return nullptr;
  if (MACH__checking_level > 0) OM_check_tag_class(kSource, __LINE__, tag, Orv::ES_base_reference_setClassId);
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(tag);
  auto* set = dynamic_cast<Orv::ES_base_reference_set*>(object);
  if (set == nullptr || !OM_IsSubClass(object->GetClassId(), Orv::ES_base_reference_setClassId))
    ERROR_raise(kSource, __LINE__, OM_ERROR_WRONG_CLASS, "tag %u is not of type %s", tag,
                "Orv::ES_base_reference_set");
  return set;
}

bool K106_cam_is_in_set(tag_t set, tag_t entity) {
  if (entity == NULL_TAG) return false;
  if (g_membership != nullptr) return cached_members(set).contains(entity);
  std::vector<tag_t> sets = Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(entity);
  return std::find(sets.begin(), sets.end(), set) != sets.end();
}

bool K106_cam_is_template_entity(tag_t entity) {
  if (entity == NULL_TAG) return false;
  int type = type_of(entity);
  return std::find(std::begin(kTemplateTypes), std::end(kTemplateTypes), type) != std::end(kTemplateTypes);
}

namespace {

// Adds one entity; true when it joined the set.
bool add_member(tag_t set, tag_t entity) {
  if (TAG_ask_pointer_of_tag(entity) == nullptr) {
    // An entity that resolves to nothing cannot be a member.
    ERROR_internal(kSource, __LINE__, "Tag %u resolve to NULL", entity);
    return false;
  }
  if (K106_cam_is_in_set(set, entity) || type_of(entity) == kGroup) return false;
  Orv::AddMember(refset_pointer_of_tag(set), entity);
  if (g_membership != nullptr) cached_members(set).insert(entity);
  return true;
}

void add_to_set(tag_t set, tag_t entity, std::vector<tag_t>* added) {
  varnel::StorageMark mark;
  bool outermost = !g_adding_subs;
  auto add = [set, added](tag_t e) {
    if (add_member(set, e) && added != nullptr) added->push_back(e);
  };
  try {
    if (!outermost) {
      add(entity);
      return;
    }
    g_adding_subs = true;
    varnel::ModeGuard flag([] { g_adding_subs = false; });
    for (tag_t e : with_subs(entity)) add(e);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

}  // namespace

void K106_cam_add_member(tag_t set, tag_t entity) { add_member(set, entity); }

void K106_cam_remove_member(tag_t set, tag_t entity) {
  Orv::RemoveMember(refset_pointer_of_tag(set), entity);
  if (g_membership != nullptr) cached_members(set).erase(entity);
}

void K106_cam_add_to_set(tag_t set, tag_t entity) { add_to_set(set, entity, nullptr); }

void K106_cam_remove_with_subs(tag_t set, tag_t entity) {
  varnel::StorageMark mark;
  try {
    for (tag_t e : with_subs(entity)) K106_cam_remove_member(set, e);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void K106_cam_build_task_template() {
  tag_t part = CONTEXT_ask_work_part();
  Orv::Part::TypeIterator operations(part, kOperation);
  Orv::Part::TypeIterator tasks(part, kTask);
  tag_t first_operation = operations.Begin();
  tag_t task = tasks.Begin();
  if (first_operation == NULL_TAG && task == NULL_TAG) return;
  MembershipScope membership;

  tag_t set = NULL_TAG;
  Orv::Part::TypeIterator sets(part, RM_TYPE_REFERENCE_SET);
  for (tag_t s = sets.Begin(); s != NULL_TAG && set == NULL_TAG; s = sets.Next())
    if (RM_ask_entity_subtype(s) == kTaskTemplateKind) set = s;
  if (set == NULL_TAG) set = create_template_set("CAM-TASK", kTaskTemplateKind);
  if (task != NULL_TAG && set != NULL_TAG) K106_cam_add_to_set(set, task);

  for (tag_t op = first_operation; op != NULL_TAG; op = operations.Next()) {
    std::string name = Orv::OM::UserObjectName::Get(op);
    if (name == "TEMPOPERATION") continue;
    if (set != NULL_TAG) K106_cam_add_to_set(set, op);
    tag_t op_set = create_template_set(name, kOperationTemplateKind);
    if (op_set != NULL_TAG) {
      K106_cam_save_to_template(op, op_set);
      forget_members(op_set);
    }
  }
  if (set == NULL_TAG) return;
  Orv::Part::TypeIterator data(part, kOperationData);
  for (tag_t d = data.Begin(); d != NULL_TAG; d = data.Next()) K106_cam_add_to_set(set, d);

  // The task template keeps only the task, the operations and their data.
  std::vector<tag_t> members, others;
  Orv::AskMembers(refset_pointer_of_tag(set), 7, &members);
  for (tag_t m : members) {
    int type = type_of(m);
    if (m != NULL_TAG && type != kOperation && type != kOperationData && type != kTask) others.push_back(m);
  }
  for (tag_t m : others) K106_cam_remove_with_subs(set, m);
}

void K106_cam_convert() {
  int type = kTask;
  tag_t task = NULL_TAG;
  if (es0064(&type, &task) != NULL_TAG) return;
  if (MACH__checking_level >= 2 && RDEBUG_ask_flag("cam_group") == 1) trace(__LINE__, "Converting CAM to V10.6\n");
  // The converters point the current-operation block at each operation in turn; it
  // points where it did before once the step ends, also on an error.
  zjhost::GlobalBlock& current = *zjhost::block("edblkp");
  varnel::ModeGuard restore_current([&current, was = current.get_tag(0)] { current.set_tag(0, was); });

  type = kOperation;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;) {
    int one = 1, error = 0, header[kOperationHeaderInts];
    et0132(&op, &one, header, &error);
    std::string name = Orv::OM::UserObjectName::Get(op);
    int subtype = 0;
    if (error != 0) {
      if (!name.empty())
        ERROR_note(kSource, __LINE__, "Operation %s is missing record M102SC and may be corrupt! Submit a PR.",
                   name.c_str());
    } else {
      subtype = header[2];
    }
    if (!name.empty()) Orv::Attr::UserName::Set(op, trimmed(name));
    switch (subtype) {
      case 110: K106_cam_convert_oper_110(op); break;
      case 210:
      case 211: K106_cam_convert_oper_210(op); break;
      case 230: K106_cam_convert_oper_230(op); break;
      case 260: K106_cam_convert_oper_260(op); break;
      case 330: K106_cam_convert_oper_330(op); break;
      case 220:
      case 460:
      case 461: K106_cam_convert_linked_chains(K106_cam_data_holder(op)); break;
      default: break;
    }
  }
  K106_cam_build_task_template();
  K106_cam_delete_orphan_ncm();
}
