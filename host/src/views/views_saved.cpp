// What a saved part keeps beside it of the views family's state: the settings the
// conversion gives views, layouts, the display's views, drawings, hinge lines and
// matrix values, and of the part merge the layers, view dependence and owners of its
// entities. The merge's other facts (views' cameras, which the camera objects' links
// hold, the matrices named in place of coordinate-system records, view displays,
// layouts, duplicates and coordinate systems) are the host's own and are not kept.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "views_internal.h"
#include "zjhost/saved_state.h"

namespace {
using zjhost::saved::json;
using zjhost::saved::Scope;
using zjhost::views::ViewSettings;
using zjhost::views::detail::mv;
using zjhost::views::detail::saved_link;
using zjhost::views::detail::saved_value;
using zjhost::views::detail::saved_values;
using zjhost::views::detail::SavedField;
using zjhost::views::detail::store;

// ---- the part merge's layers, view dependence and owners ---------------------
// A link of an entity kept in one of the merge's maps; present with no link too.
zjhost::saved::Member link_member(const char* name, std::map<tag_t, tag_t>& (*map)()) {
  // Takes a function and not the map itself, so the merge state is reached only when an item is
  // written or read and not while the members are being registered.
  return {name,
          [map](tag_t t, const zjhost::saved::Codec& c) -> json {
            // Looks up with find because indexing would add an entry, and an entity without one
            // would then be saved as having an empty link. Null JSON stands for nothing to save.
            auto it = map().find(t);
            return it == map().end() ? json() : c.link(it->second);
          },
          [map](tag_t t, const json& j, const zjhost::saved::Codec& c) { map()[t] = c.tag(j); }};
}

// Registration runs as the initializer of a constant, before any part is saved or read. The &&
// chain keeps the order of the members and stops at the first add_member that returns false.
[[maybe_unused]] const bool kSavedMerge =
    zjhost::saved::add_member(Scope::item,
                              {"entity_layer",
                               [](tag_t t, const zjhost::saved::Codec&) -> json {
                                 // Presence in the map decides, not the number, so an entity
                                 // recorded on layer 0 is saved as 0 and differs from one with no
                                 // layer recorded.
                                 auto it = mv().layers.find(t);
                                 return it == mv().layers.end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& j, const zjhost::saved::Codec&) {
                                 mv().layers[t] = zjhost::saved::as_int(j, "entity_layer");
                               }}) &&
    zjhost::saved::add_member(Scope::item, link_member("view_dependent", []() -> std::map<tag_t, tag_t>& {
                                return mv().dependent;
                              })) &&
    zjhost::saved::add_member(Scope::item,
                              link_member("entity_owner", []() -> std::map<tag_t, tag_t>& { return mv().owners; }));

// ---- views, layouts, the display's views, drawings, matrices ----------------

bool same_slot(const VIEW_lw_data_s& a, const VIEW_lw_data_s& b) {
  // strncmp stops at the terminator, so leftover bytes behind a shorter name do not count, and it
  // never reads past the array if the name fills it.
  return std::strncmp(a.file_name, b.file_name, sizeof a.file_name) == 0 &&
         std::equal(a.reals, a.reals + 8, b.reals) && std::equal(a.ints, a.ints + 5, b.ints) && a.flag == b.flag;
}

// The lightweight shade slots: background file, reals, ints and flag of each.
SavedField<ViewSettings> lw_slots() {
  return {"lw_shade_data",
          [](const ViewSettings& s, const zjhost::saved::Codec& c) -> json {
            const ViewSettings& d = zjhost::views::detail::default_of<ViewSettings>();
            if (std::equal(s.lw, s.lw + VIEW_LW_SLOTS, d.lw, &same_slot)) return json();
            json out = json::array();
            // strnlen bounds the name by its array, so a name that fills it without a terminator
            // is still read within its limits.
            for (const VIEW_lw_data_s& slot : s.lw)
              out.push_back(zjhost::views::detail::object_of(
                  "file", c.text(std::string(slot.file_name, strnlen(slot.file_name, sizeof slot.file_name))), "reals",
                  std::vector<double>(slot.reals, slot.reals + 8), "ints", std::vector<int>(slot.ints, slot.ints + 5),
                  "flag", slot.flag));
            return out;
          },
          [](ViewSettings& s, const json& j, const zjhost::saved::Codec& c) {
            // The list is asked for with exactly VIEW_LW_SLOTS entries, matching the all-or-none
            // writer, and the loop below indexes it on that basis.
            const json& slots = zjhost::saved::as_list(j, VIEW_LW_SLOTS, "lw_shade_data");
            for (std::size_t n = 0; n < VIEW_LW_SLOTS; ++n) {
              const json& slot = zjhost::saved::as_object(slots[n], {"file", "reals", "ints", "flag"}, "lw_shade_data slot");
              // Every slot needs all four keys, because the writer puts them all in; a missing one
              // is refused here instead of being filled with a default.
              if (!slot.contains("file") || !slot.contains("reals") || !slot.contains("ints") || !slot.contains("flag"))
                throw zjhost::saved::BadValue("an lw_shade_data slot holds file, reals, ints and flag");
              VIEW_lw_data_s& out = s.lw[n];
              const std::string file = c.text(slot.at("file"));
              // The size must stay below the array's so that a terminator still fits. An embedded
              // zero is refused too, because the name would end there and be saved shorter the
              // next time.
              if (file.size() >= sizeof out.file_name || file.find('\0') != std::string::npos)
                throw zjhost::saved::BadValue("an lw_shade_data file name is a text of at most 132 characters");
              // The whole array is cleared first, which both terminates the new name and removes
              // the tail of a longer one held before.
              std::fill(out.file_name, out.file_name + sizeof out.file_name, '\0');
              std::copy(file.begin(), file.end(), out.file_name);
              const std::vector<double> reals = zjhost::saved::as_reals(slot.at("reals"), 8, "lw_shade_data reals");
              const std::vector<int> ints = zjhost::saved::as_ints(slot.at("ints"), 5, "lw_shade_data ints");
              std::copy(reals.begin(), reals.end(), out.reals);
              std::copy(ints.begin(), ints.end(), out.ints);
              out.flag = zjhost::saved::as_bool(slot.at("flag"), "lw_shade_data flag");
            }
          }};
}

// The settings the conversion gives a view. The ones the host works out of the part
// itself (shade-data kind, displayed and shown state, section view and line, reference
// object, circle on parent, drafting bodies, solid display parameters) are not kept.
const std::vector<SavedField<ViewSettings>>& view_fields() {
  static const std::vector<SavedField<ViewSettings>> fields = {
      saved_values("matrix", &ViewSettings::matrix),
      saved_values("origin", &ViewSettings::origin),
      saved_value("scale", &ViewSettings::scale),
      saved_value("drawing_scale", &ViewSettings::drawing_scale),
      saved_values("reference_point", &ViewSettings::reference_point),
      saved_values("xy_clip", &ViewSettings::xy_clip),
      saved_value("front_clip_on", &ViewSettings::front_on),
      saved_value("front_clip", &ViewSettings::front),
      saved_value("back_clip_on", &ViewSettings::back_on),
      saved_value("back_clip", &ViewSettings::back),
      {"perspective",
       [](const ViewSettings& s, const zjhost::saved::Codec&) -> json {
         // Left out only when both numbers are zero; flags 0 with distance 5.0 is still written,
         // with both keys.
         if (s.perspective.flags == 0 && s.perspective.distance == 0.0) return json();
         return zjhost::views::detail::object_of("flags", s.perspective.flags, "distance", s.perspective.distance);
       },
       [](ViewSettings& s, const json& j, const zjhost::saved::Codec&) {
         // Either key may be missing and then reads as zero, the same value the writer treats as
         // nothing to save. Other keys are not in the accepted list.
         zjhost::saved::as_object(j, {"flags", "distance"}, "perspective");
         s.perspective.flags = zjhost::saved::as_int(j.value("flags", json(0)), "perspective flags");
         s.perspective.distance = zjhost::saved::as_real(j.value("distance", json(0.0)), "perspective distance");
       }},
      // The host answers the fog mode in 16 bits: a part holding more is refused.
      {"fog_mode",
       [](const ViewSettings& s, const zjhost::saved::Codec&) -> json {
         return s.fog_mode == 0 ? json() : json(s.fog_mode);
       },
       [](ViewSettings& s, const json& j, const zjhost::saved::Codec&) {
         const int mode = zjhost::saved::as_int(j, "fog_mode");
         // Both ends are accepted: 32767 is stored, 32768 is refused. The check comes before the
         // assignment, so a refused value leaves fog_mode as it was.
         if (mode < -32768 || mode > 32767) throw zjhost::saved::BadValue("fog_mode must be a 16-bit integer");
         s.fog_mode = mode;
       }},
      saved_value("display_mode", &ViewSettings::display_mode),
      saved_value("shade_type", &ViewSettings::shade_type),
      saved_value("two_sided_light", &ViewSettings::two_sided_light),
      saved_value("shininess", &ViewSettings::shininess),
      saved_value("has_lw_shade_data", &ViewSettings::has_lw),
      lw_slots(),
      {"solid_display_flags",
       [](const ViewSettings& s, const zjhost::saved::Codec&) -> json {
         // The two flags are saved as one ordered pair, so sd_b1 alone gives [true, false]; with
         // both off nothing is written.
         return !s.sd_b1 && !s.sd_b2 ? json() : json::array({s.sd_b1, s.sd_b2});
       },
       [](ViewSettings& s, const json& j, const zjhost::saved::Codec&) {
         const json& flags = zjhost::saved::as_list(j, 2, "solid_display_flags");
         s.sd_b1 = zjhost::saved::as_bool(flags[0], "solid_display_flags");
         s.sd_b2 = zjhost::saved::as_bool(flags[1], "solid_display_flags");
       }},
      saved_values("solid_display_values", &ViewSettings::sd_i),
      saved_value("pre_v10_render", &ViewSettings::pre_v10_render),
      {"layer_mask",
       [](const ViewSettings& s, const zjhost::saved::Codec&) -> json {
         // An empty mask is the same as none here, so a view whose mask VIEW_delete_layer_mask
         // cleared saves no key.
         return s.layer_mask.empty() ? json() : json(s.layer_mask);
       },
       [](ViewSettings& s, const json& j, const zjhost::saved::Codec&) {
         s.layer_mask = zjhost::saved::as_ints(j, 0, "layer_mask");
       }},
      saved_value("manual_bounds", &ViewSettings::manual_bounds),
      saved_value("projection_angle", &ViewSettings::projection_angle),
      saved_values("prune_box", &ViewSettings::prune_box),
      saved_value("member_tolerance", &ViewSettings::member_tolerance),
      saved_value("thread_min_pitch", &ViewSettings::thread_min_pitch),
      saved_value("thread_method", &ViewSettings::thread_method),
      saved_value("thread_true_hidden_line", &ViewSettings::thread_true_hidden_line),
      saved_value("uv_hatching", &ViewSettings::uv_hatching),
      saved_value("member_view_state", &ViewSettings::member_view_state),
      saved_value("member_view_sils", &ViewSettings::member_view_sils),
      saved_link("parent", &ViewSettings::parent),
      saved_link("anchor_point", &ViewSettings::anchor_point),
      {"included",
       [](const ViewSettings& s, const zjhost::saved::Codec& c) -> json {
         // The included objects go out as links through the codec and not as raw tags, and
         // read_links turns them back into tags on reading.
         return s.included.empty() ? json() : zjhost::views::detail::write_links(s.included, c);
       },
       [](ViewSettings& s, const json& j, const zjhost::saved::Codec& c) {
         s.included = zjhost::views::detail::read_links(j, c, "included");
       }},
      saved_value("display_on_parent", &ViewSettings::display_on_parent),
      saved_value("constraints", &ViewSettings::constraints),
      saved_value("display_front_clip_on", &ViewSettings::dss_front_on),
      saved_value("display_front_clip", &ViewSettings::dss_front),
      saved_value("display_back_clip_on", &ViewSettings::dss_back_on),
      saved_value("display_back_clip", &ViewSettings::dss_back),
      saved_values("display_words", &ViewSettings::vwdisp),
  };
  return fields;
}

// A layout's views with their bounds, its drawing mark and work view, and whether it
// is the display's current layout (its caches the host builds again).
json write_layout(tag_t t, const zjhost::saved::Codec& c) {
  auto it = store().layouts.find(t);
  // The NULL_TAG test matters when the display has no current layout: a null t would otherwise
  // match it and be written as current.
  const bool current = t != NULL_TAG && store().display.current_layout == t;
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(4);  // (see object_of in views_internal.h)
  if (it != store().layouts.end()) {
    const zjhost::views::ViewLayout& l = it->second;
    if (!l.views.empty()) {
      json views = json::array();
      for (const zjhost::views::LayoutView& v : l.views)
        views.push_back(zjhost::views::detail::object_of("view", c.link(v.view), "bounds",
                                                         std::vector<double>(v.bounds.begin(), v.bounds.end())));
      out["views"] = std::move(views);
    }
    // False flags and null links are left out instead of written, and read_layout takes a missing
    // key as exactly that value.
    if (l.drawing) out["drawing"] = true;
    if (l.work_view != NULL_TAG) out["work_view"] = c.link(l.work_view);
  }
  if (current) out["current"] = true;
  // A layout with nothing to tell gives null JSON and not an empty object, as the other writers do
  // for nothing to save.
  return out.empty() ? json() : std::move(out);
}
// Sets the whole record: views, drawing mark and work view missing from the JSON are cleared, not
// kept from before.
void read_layout(tag_t t, const json& j, const zjhost::saved::Codec& c) {
  zjhost::saved::as_object(j, {"views", "drawing", "work_view", "current"}, "layout_views");
  zjhost::views::ViewLayout& l = store().layouts[t];
  // Filled apart from the record and moved in at the end, so a bad view entry that throws half way
  // leaves the layout's earlier views as they were.
  std::vector<zjhost::views::LayoutView> views;
  if (j.contains("views"))
    for (const json& v : zjhost::saved::as_list(j.at("views"), 0, "views")) {
      zjhost::saved::as_object(v, {"view", "bounds"}, "a layout view");
      if (!v.contains("view") || !v.contains("bounds"))
        throw zjhost::saved::BadValue("a layout view holds its view and bounds");
      zjhost::views::LayoutView lv;
      lv.view = c.tag(v.at("view"));
      // Four numbers are required because they are copied straight into the bounds, which
      // LAYOUT_ask_nth_view_bounds later hands out as four.
      const std::vector<double> b = zjhost::saved::as_reals(v.at("bounds"), 4, "bounds");
      std::copy(b.begin(), b.end(), lv.bounds.begin());
      views.push_back(lv);
    }
  l.views = std::move(views);
  l.drawing = j.contains("drawing") && zjhost::saved::as_bool(j.at("drawing"), "drawing");
  l.work_view = j.contains("work_view") ? c.tag(j.at("work_view")) : NULL_TAG;
  // Only a true mark moves the display's current layout; a missing or false one leaves whichever
  // layout was set by another item.
  if (j.contains("current") && zjhost::saved::as_bool(j.at("current"), "current")) store().display.current_layout = t;
}

// A view's place on the display: its active display sequence, or detached.
json write_display_view(tag_t t, const zjhost::saved::Codec&) {
  json out = json::object();
  auto active = store().display.active.find(t);
  // Taken from the presence of an entry, so whatever sequence number is recorded is written, zero
  // too.
  if (active != store().display.active.end()) out["sequence"] = active->second;
  if (store().display.detached.count(t) != 0) out["detached"] = true;
  return out.empty() ? json() : std::move(out);
}
// Only adds to the display's state: a missing sequence or a false detached mark does not remove an
// entry the view already has.
void read_display_view(tag_t t, const json& j, const zjhost::saved::Codec&) {
  zjhost::saved::as_object(j, {"sequence", "detached"}, "display_view");
  if (j.contains("sequence")) store().display.active[t] = zjhost::saved::as_int(j.at("sequence"), "sequence");
  if (j.contains("detached") && zjhost::saved::as_bool(j.at("detached"), "detached"))
    store().display.detached.insert(t);
}

// A drawing's units, projection angle, scale and size, each once set.
json write_drawing(tag_t t, const zjhost::saved::Codec&) {
  auto it = store().drawings.find(t);
  if (it == store().drawings.end()) return json();
  const zjhost::views::DrawingSettings& d = it->second;
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(4);  // (see object_of in views_internal.h)
  if (d.units) out["units"] = *d.units;
  if (d.angle) out["projection_angle"] = *d.angle;
  if (d.scale) out["scale"] = std::vector<double>(d.scale->begin(), d.scale->end());
  if (d.size) out["size"] = std::vector<double>(d.size->begin(), d.size->end());
  return out.empty() ? json() : std::move(out);
}
// Builds a fresh record, so a setting missing from the JSON ends up unset even if the drawing had
// one before.
void read_drawing(tag_t t, const json& j, const zjhost::saved::Codec&) {
  zjhost::saved::as_object(j, {"units", "projection_angle", "scale", "size"}, "drawing_settings");
  zjhost::views::DrawingSettings d;
  // The layout link is no part of the saved settings; it is carried over from the present record
  // because the assignment at the end replaces that record whole. The count test keeps the lookup
  // from adding an entry.
  d.layout = store().drawings.count(t) != 0 ? store().drawings[t].layout : NULL_TAG;
  if (j.contains("units")) d.units = zjhost::saved::as_int(j.at("units"), "units");
  if (j.contains("projection_angle")) d.angle = zjhost::saved::as_int(j.at("projection_angle"), "projection_angle");
  // The second letter tells the two apart in the assignment below: 'c' in "scale" picks d.scale,
  // 'i' in "size" picks d.size. Another name in this list would need a different test.
  for (const char* name : {"scale", "size"}) {
    if (!j.contains(name)) continue;
    const std::vector<double> v = zjhost::saved::as_reals(j.at(name), 2, name);
    (name[1] == 'c' ? d.scale : d.size) = std::array<double, 2>{v[0], v[1]};
  }
  // Stored only after every value has been read, so a bad value that throws leaves the drawing's
  // earlier settings in place.
  store().drawings[t] = d;
}

// Registers the item members for views, layouts, drawings, hinge lines and matrices, in this
// order. The field table is passed as a function, so it is built at its first use and not here.
[[maybe_unused]] const bool kSavedViews =
    zjhost::saved::add_member(
        Scope::item, zjhost::views::detail::record_member<ViewSettings>(
                         "view_settings", [](tag_t t) -> const ViewSettings* { return store().settings.find(t); },
                         &zjhost::views::settings, &view_fields)) &&
    zjhost::saved::add_member(Scope::item, {"layout_views", &write_layout, &read_layout}) &&
    zjhost::saved::add_member(Scope::item, {"display_view", &write_display_view, &read_display_view}) &&
    zjhost::saved::add_member(Scope::item, {"drawing_settings", &write_drawing, &read_drawing}) &&
    zjhost::saved::add_member(
        Scope::item, {"hinge_line",
                      [](tag_t t, const zjhost::saved::Codec& c) -> json {
                        auto it = store().hinge_lines.find(t);
                        // A recorded but null hinge line counts as none, unlike the merge's links
                        // above, which are saved even when empty.
                        return it == store().hinge_lines.end() || it->second == NULL_TAG ? json() : c.link(it->second);
                      },
                      [](tag_t t, const json& j, const zjhost::saved::Codec& c) {
                        // Mirrors the writer: a link that resolves to NULL_TAG stores nothing, so
                        // no null entry comes into the map by reading.
                        if (const tag_t line = c.tag(j); line != NULL_TAG) store().hinge_lines[t] = line;
                      }}) &&
    zjhost::saved::add_member(
        Scope::item, {"matrix_values",
                      [](tag_t t, const zjhost::saved::Codec&) -> json {
                        // find gives a pointer here, not an iterator, and null means that no
                        // values are held for this tag.
                        const std::array<double, 9>* m = store().matrices.find(t);
                        return m == nullptr ? json() : json(std::vector<double>(m->begin(), m->end()));
                      },
                      [](tag_t t, const json& j, const zjhost::saved::Codec&) {
                        // Exactly nine numbers are asked for before the entry is touched, since
                        // the copy fills a fixed array of nine; a list of another length must not
                        // get as far as the indexing, which may create the entry.
                        const std::vector<double> v = zjhost::saved::as_reals(j, 9, "matrix_values");
                        std::copy(v.begin(), v.end(), store().matrices[t].begin());
                      }});
}  // namespace
