#include "varnel-convert/loader.h"

#include <dlfcn.h>

#include <cstddef>
#include <string>

#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel_convert {

Plugin::~Plugin() {
  // The plug-in stays mapped to the end of the process: host objects it created
  // (its conversion root) keep pointers into its code.
}

bool Plugin::load(const std::string& path, std::string* error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* told = dlerror();
    // The system loader's message begins with the file's name; the reason is what follows.
    std::string why = told != nullptr ? told : "unknown error";
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    *error = why;
    return false;
  }
  return true;
}

void* Plugin::symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

namespace {

#define VARNEL_CONVERT_ROW(member, name, type, moment, needs) Moment::moment,
constexpr Moment kMoments[] = {VARNEL_CONVERT_CALLS(VARNEL_CONVERT_ROW)};
#undef VARNEL_CONVERT_ROW

// Whether the rows of each moment stand together, the moments in their order.
constexpr bool in_moment_order() {
  for (std::size_t i = 1; i < sizeof kMoments / sizeof kMoments[0]; ++i)
    if (kMoments[i] < kMoments[i - 1]) return false;
  return true;
}
static_assert(in_moment_order(), "the loader's calls stand in the order of their moments");

// Record type of a layout.
constexpr int kTypeLayout = 61;

// Whether the part holds what a call needs. A layout: every part the host saves has
// one, but a part without any has nothing to show, and building its display root
// would only report that it has no layouts. A concept model: the modeling version
// steps work on it.
bool holds(Needs needs, tag_t part) {
  switch (needs) {
    case Needs::nothing: return true;
    case Needs::layout: return !zjhost::rm::entities_of_type(zjhost::rm_part_of(part), kTypeLayout).empty();
    case Needs::concept_model: return CM_find_cm_part(part) != NULL_TAG;
  }
  return false;
}

// A call on the part being converted, with what each kind of call is given.
struct OnLoad {
  tag_t part;
  int version;
};
void call(Step step, const OnLoad&) { step(); }
void call(VersionStep step, const OnLoad& on) { step(on.version); }
void call(RecordPass pass, const OnLoad& on) { pass(zjhost::find_part(on.part), on.version); }
void call(LinkRepair repair, const OnLoad& on) { repair(PART_ask_rm_part_of_part(on.part)); }
// The modeling version steps on the part's concept model; an error they report fails
// the conversion.
void call(ModelingSteps steps, const OnLoad& on) {
  Orv::PSLOAD_data data;
  data.part = on.part;
  int error = 0;
  steps(on.version, CM_find_cm_part(on.part), &data, &error);
  if (error != 0)
    throw Orv::Error::Exception(error, "the modeling version steps failed with error " + std::to_string(error));
}

// Makes the call of a row when it belongs to the conversion on load, the plug-in has
// it and the part holds what it needs.
template <Moment moment, class Entry>
void on_load(Entry entry, Needs needs, const OnLoad& on) {
  if constexpr (moment == Moment::loaded || moment == Moment::conversion || moment == Moment::modules)
    if (entry != nullptr && holds(needs, on.part)) call(entry, on);
}

// Makes the call of a row when it belongs to the start-up and the plug-in has it.
template <Moment moment, class Entry>
void at_start_up(Entry entry) {
  if constexpr (moment == Moment::start_up)
    if (entry != nullptr) entry();
}

}  // namespace

EntryPoints entry_points(const Plugin& plugin) {
  EntryPoints e;
#define VARNEL_CONVERT_FIND(member, name, type, moment, needs) \
  e.member = reinterpret_cast<type>(plugin.symbol(#name));
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_FIND)
#undef VARNEL_CONVERT_FIND
  return e;
}

std::string entry_point_names() {
  std::string names;
#define VARNEL_CONVERT_NAME(member, name, type, moment, needs) \
  names += (names.empty() ? "" : ", ") + std::string(#name);
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_NAME)
#undef VARNEL_CONVERT_NAME
  return names;
}

bool has_any_entry_point(const EntryPoints& e) {
  bool any = false;
#define VARNEL_CONVERT_ANY(member, name, type, moment, needs) any = any || e.member != nullptr;
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_ANY)
#undef VARNEL_CONVERT_ANY
  return any;
}

tag_t read_binary_part(const EntryPoints& plugin, const std::string& path) {
  if (plugin.open == nullptr || plugin.read == nullptr)
    throw Orv::Error::Exception(-1, "the plug-in cannot read old part files");
  tag_t part = zjhost::create_part(path);
  zjhost::loader::read_pre_v10_part(path, part, plugin.open, plugin.read, plugin.cm_section, plugin.ess_section);
  return part;
}

void start_up(const EntryPoints& plugin) {
#define VARNEL_CONVERT_START(member, name, type, moment, needs) at_start_up<Moment::moment>(plugin.member);
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_START)
#undef VARNEL_CONVERT_START
}

void convert_on_load(const EntryPoints& plugin, tag_t part) {
  // The loader's order, the rows of VARNEL_CONVERT_CALLS. The part has been read (the
  // host's FEM module has taken its master). With the old part so loaded, before
  // anything converts it: the surface fix-ups of the oldest parts, which put current
  // surface entities in place of the old record layouts; the old display data, merged
  // into the part's one display root; and, for a part with a layout to show, the
  // display root's active views, built from the old view list and the conversion data
  // the version ladder's check of the display root then removes. Then the version
  // ladder (it converts the views as a whole, caches the current layout of a part saved
  // before V12 and brings the display root's settings up to date, before the record
  // pass hands each view to its per-view converter), the record pass over every record
  // type, the modeling version steps, and the repair of inter-part links. Last the
  // host's application modules convert their own data of the part now loaded, each
  // with the part-file version it was saved with: the feature caches (whose feature
  // records the modeling version steps have brought up to date, before tolerancing
  // adds length parameters to the caches of its designs), simulation (its QJ4
  // conversion, then the later releases), motion, tolerancing, the optimization wizard
  // and the display, whose shading tolerance is worked out from the cached views of
  // the current layout as the conversion leaves them; and the update log is applied.
  const OnLoad on{part, zjhost::part_version(part)};
#define VARNEL_CONVERT_CALL(member, name, type, moment, needs) \
  on_load<Moment::moment>(plugin.member, Needs::needs, on);
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_CALL)
#undef VARNEL_CONVERT_CALL
  UPDATE_do_update();
}

}  // namespace varnel_convert
