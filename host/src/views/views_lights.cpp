// Light sources of modeling views: descriptions kept per light entity, the links of
// views to their lights in link order, and the display's old light orientation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// Keeps light descriptions by entity tag and, for each view, a list of light tags in link order.
// ES_create_light_source makes the entity first, because its tag is the key for the description;
// ES_link_light_source then ties it to a view. Links hold tags alone, so a reader gets the tags of
// a view and looks up each description separately. Both maps are written to and restored from
// saved parts by the two members registered at the end. The old display angles and the rotation
// matrix routine h923 stand apart from the lights.
struct LightState {
  std::map<tag_t, SH_light_t> lights;
  std::map<tag_t, std::vector<tag_t>> links;
  double angles[3] = {};
};
LightState& state() {
  static auto* s = new LightState;
  return *s;
}
// A reset forgets descriptions, links and angles; it does not delete the light entities
// themselves.
[[maybe_unused]] const bool kLightsReset =
    (zjhost::register_reset_hook("views.lights", [] { state() = LightState{}; }), true);
}  // namespace

void ES_read_light_source(tag_t light, SH_light_t* out) {
  if (zjhost::enter("ES_read_light_source", light)) return;
  auto it = state().lights.find(light);
  // An unknown tag is reported as misuse and leaves the caller's record unchanged.
  if (it == state().lights.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_read_light_source: %u is no light source", light);
    return;
  }
  *out = it->second;
}

// The array doubles packs four values: intensity at 0, colour at 1 to 3, direction at 4 to 6 and
// position at 7 to 9. The arrays ints and cone hold three values each.
tag_t ES_create_light_source(tag_t part, const UString& name, int type, int on, const double doubles[10],
                             const int ints[3], double scale, int flag, const double cone[3]) {
  if (zjhost::enter_j("ES_create_light_source", part, name.utf8(), type, on)) return NULL_TAG;
  // A null part means the current work part.
  const tag_t owner = part != NULL_TAG ? part : CONTEXT_ask_work_part();
  const tag_t light = zjhost::rm::create_entity(PART_ask_rm_part_of_part(owner), RM_TYPE_LIGHT_SOURCE, 0);
  // The name is kept twice: on the entity, where ES_read_light_source_name finds it, and in the
  // description below. Renaming only the entity leaves the description's name as it was.
  Orv::OM::UserObjectName::Set(light, name.utf8());
  SH_light_t d;
  d.name = name;
  d.type = type;
  d.on = on;
  d.intensity = doubles[0];
  for (int i = 0; i < 3; ++i) {
    // For i = 2 this loop reads doubles[3], doubles[6] and doubles[9].
    d.colour[i] = doubles[1 + i];
    d.direction[i] = doubles[4 + i];
    d.position[i] = doubles[7 + i];
    d.ints[i] = ints[i];
    d.cone[i] = cone[i];
  }
  d.scale = scale;
  d.flag = flag;
  state().lights[light] = d;
  return light;
}

void ES_read_view_light_sources(tag_t view, int* count, tag_t** lights) {
  *count = 0;
  *lights = nullptr;
  if (zjhost::enter("ES_read_view_light_sources", view)) return;
  auto it = state().links.find(view);
  // A view never linked and one with an empty list get the same answer, count 0 and a null
  // pointer.
  if (it == state().links.end() || it->second.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, lights);
}

void ES_clear_light_source_links(tag_t view) {
  if (zjhost::enter("ES_clear_light_source_links", view)) return;
  // Drops only this view's list; the lights and their descriptions stay, as do other views' links
  // to them.
  state().links.erase(view);
}

void ES_link_light_source(tag_t view, tag_t light) {
  if (zjhost::enter("ES_link_light_source", view, light)) return;
  // The first link creates the view's list. The light is neither looked up nor compared with
  // earlier links, so linking it twice lists it twice.
  state().links[view].push_back(light);
}

// Reads the entity's user object name, not the stored description, so a tag without a description
// is not reported here.
void ES_read_light_source_name(tag_t light, UString* name) {
  if (zjhost::enter("ES_read_light_source_name", light)) return;
  *name = UString(Orv::OM::UserObjectName::Get(light));
}

double VIEW_ask_hwlit_shininess(tag_t view) {
  if (zjhost::enter("VIEW_ask_hwlit_shininess", view)) return 0.0;
  return zjhost::views::settings(view).shininess;
}

void dsp535(double angles[3]) {
  if (zjhost::enter("dsp535")) return;
  for (int i = 0; i < 3; ++i) angles[i] = state().angles[i];
}

// Builds the matrix of a rotation about an axis, row by row. The angle is in radians, and the axis
// must have unit length, since it is not normalized here.
void h923(const double axis[3], const double* angle, double m[9]) {
  if (zjhost::enter("h923")) return;
  const double c = std::cos(*angle), s = std::sin(*angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  // For axis (0, 0, 1) and a quarter turn, c is about 0 and s and t are 1, giving rows (0, -1, 0),
  // (1, 0, 0) and (0, 0, 1). Applied to column vectors, it turns x into y.
  const double r[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                       t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                       t * x * z - s * y, t * y * z + s * x, t * z * z + c};
  // The size is taken from r because m is only a pointer here. Inputs are read before this write,
  // so m may overlap them.
  std::memcpy(m, r, sizeof r);
}

namespace zjhost::views {
void set_old_light_angles(double a, double b, double c) {
  state().angles[0] = a;
  state().angles[1] = b;
  state().angles[2] = c;
}
// Returns a copy without going through enter; a view with no links gives an empty list.
std::vector<tag_t> light_links(tag_t view) {
  auto it = state().links.find(view);
  return it == state().links.end() ? std::vector<tag_t>{} : it->second;
}
}  // namespace zjhost::views

// A saved part keeps each light source's description and each view's links to its
// light sources, in link order.
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

json reals_of(const double v[3]) { return json::array({v[0], v[1], v[2]}); }
void put_reals(const json& v, const char* key, double out[3]) {
  // The copy below takes its length from the list read, so the 3 asked for here must match the
  // size of out.
  const std::vector<double> r = zjhost::saved::as_reals(zjhost::saved::need(v, key, "a light source"), 3, key);
  std::copy(r.begin(), r.end(), out);
}

// The two registrations are joined by &&, so the second runs only if the first returns true.
[[maybe_unused]] const bool kLightsSaved =
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"light_source",
         [](tag_t t, const Codec& c) -> json {
           auto it = state().lights.find(t);
           // Items that are not light sources yield null here.
           if (it == state().lights.end()) return nullptr;
           const SH_light_t& d = it->second;
           // The keys must match those the reader below lists and asks for; a new field has to be
           // added in all these places.
           return zjhost::views::detail::object_of("name", c.text(d.name.utf8()), "type", d.type, "on", d.on,
                                                   "intensity", d.intensity, "colour", reals_of(d.colour), "direction",
                                                   reals_of(d.direction), "position", reals_of(d.position), "ints",
                                                   json::array({d.ints[0], d.ints[1], d.ints[2]}), "scale", d.scale,
                                                   "flag", d.flag, "cone", reals_of(d.cone));
         },
         [](tag_t t, const json& v, const Codec& c) {
           const std::string what = "a light source";
           zjhost::saved::as_object(v, {"name", "type", "on", "intensity", "colour", "direction", "position", "ints",
                                        "scale", "flag", "cone"},
                                    what);
           // Filled as a local and stored at the end, so an exception partway leaves any existing
           // description untouched.
           SH_light_t d;
           d.name = UString(c.text(zjhost::saved::need(v, "name", what)));
           d.type = zjhost::saved::as_int(zjhost::saved::need(v, "type", what), "type");
           d.on = zjhost::saved::as_int(zjhost::saved::need(v, "on", what), "on");
           d.intensity = zjhost::saved::as_real(zjhost::saved::need(v, "intensity", what), "intensity");
           put_reals(v, "colour", d.colour);
           put_reals(v, "direction", d.direction);
           put_reals(v, "position", d.position);
           const std::vector<int> ints = zjhost::saved::as_ints(zjhost::saved::need(v, "ints", what), 3, "ints");
           std::copy(ints.begin(), ints.end(), d.ints);
           d.scale = zjhost::saved::as_real(zjhost::saved::need(v, "scale", what), "scale");
           d.flag = zjhost::saved::as_int(zjhost::saved::need(v, "flag", what), "flag");
           put_reals(v, "cone", d.cone);
           state().lights[t] = d;
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"view_light_links",
                               [](tag_t t, const Codec& c) -> json {
                                 auto it = state().links.find(t);
                                 // A view with an empty list is saved like one that was never
                                 // linked.
                                 if (it == state().links.end() || it->second.empty()) return nullptr;
                                 json list = json::array();
                                 // Written in list order, which the reader keeps, so link order
                                 // survives saving.
                                 for (tag_t light : it->second) list.push_back(c.link(light));
                                 return list;
                               },
                               [](tag_t t, const json& v, const Codec& c) {
                                 std::vector<tag_t> links;
                                 for (const json& link : zjhost::saved::as_list(v, 0, "light links"))
                                   links.push_back(c.tag(link));
                                 // Replaces the view's list instead of adding to it, so reading
                                 // the same data twice does not double the links.
                                 if (!links.empty()) state().links[t] = std::move(links);
                               }});
}  // namespace
