// Fuzz target of the view converters. The first byte picks the entry:
//   0: one view built from the input through the old-record conversion and the check
//      of converted views. Layout: part version, view type, drafting-member flag,
//      name (length, characters); old view record: present flag, real count
//      (0..31) and reals, int count (0..3) and ints; small old records: count
//      (0..15), per record a code choice and an element count (0..15), per element
//      a kind (int, real, tag, text) and its value; shade records: count (0..15),
//      per record a file name (length, characters), real count (0..15) and reals,
//      int count (0..15) and ints.
//   1: the old view data of a display root and old layouts through the layout
//      conversion. Layout: part version; views: count (0..7), per view its type;
//      display-root codes #88, #4, #2 in turn: record count, per record a kind (an
//      int, a real, a made entity's tag as an int, or an arbitrary record) and its
//      value; layouts: count (0..7), per layout a named flag and its old view list
//      (record count (0..15), arbitrary records with made entities' tags); the
//      current layout (a made entity or none); then, on the same arrays, revins
//      (0..49) and a flag making the display root a DISPLAY_root, through sys39,
//      and a flag giving the display HRT conversion data, through DISPLAY_build_root.
//   2: the environment list file of a stored image name, in a temporary directory.
//      Layout: an image leaf (length, characters; any bytes), a flag byte (bit 0: the
//      image file exists, bit 1: the buffer is filled to its end without a
//      terminator), a prefix choice, the user folder choice, the default folder
//      choice; nothing may be created or renamed outside the user folder.
//   3: old drawings, cameras, specialty views and tabular notes through the steps of
//      pre-V10 drawing views, the oldest parts' current layout, QJ5 cameras, specialty
//      views and QJ3 tabular notes. Layout: part version, checking level; views: count
//      (0..7), per view its type, a drafting-member and a specialty flag; layouts:
//      count (0..3), per layout a name choice ("L1", "L2", "!DRAWING", none) and its
//      views (count (0..3), made entities); drawings: count (0..3), per drawing its
//      records of codes #10, #178, #1146 and #1148 (count (0..3), arbitrary records
//      with made entities' tags); view-dependent entities: count (0..7), per entity a
//      type choice (point, line, B-curve, arc, type 52), its view and records of
//      codes #25, #854 and #860 (count (0..7), arbitrary records); cameras: count
//      (0..3) and names; per view the objects it shows (count (0..3), made entities);
//      the drawings active in sequences 1, 7 and 50; tabular notes: count (0..3), per
//      note its old factor (a float), its sections (0..3) with their positions,
//      computed and proposed positions; then a sub-selector byte picks the step
//      (drawing views, current layout, cameras at the revision from the next byte,
//      specialty views, tabular notes).
//   4: shading materials and textures through the QJ2 rebuild of combined pairs, the
//      V40 flag words and the two QJ6 repairs. Layout: materials: count (0..7), per
//      material its name (length, characters), a type choice (0, 4, 18 or the next
//      byte), the flag word, a CgFX flag (bit 0: CgFX class, bit 1: its flag set);
//      textures: count (0..7), per texture its name, a type byte, its mode and its
//      texture space; bodies: count (0..7), per body a shadow choice (none or the
//      real occurrence among the bodies) and old link records (bit 0 material, bit 1
//      texture); links: count (0..31), per link a kind (material or texture), the
//      object (a body, a stub or none) and the material or texture; standard
//      materials and textures: count (0..3) each, per entry a name and a type.
#include "varnel/views.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using varnel_fuzz::Bytes;

// Table indexes of the small old records of a view.
const int kSmallCodes[] = {6, 8, 16, 490, 492, 948, 152, 1378, 1478, 1718, 1380, 146, 179, 990, 1957};

void old_view(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_views.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, in.u8() % 50);
  revins = zjhost::part_version(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t view = zjhost::rm::create_entity(rm, RM_TYPE_VIEW, in.u8() % 16);
  zjhost::views::set_drafting_member(view, (in.u8() & 1) != 0);
  Orv::OM::UserObjectName::Set(view, in.text());
  tag_t other = zjhost::rm::create_entity(rm, RM_TYPE_VIEW, 7);
  Orv::OM::UserObjectName::Set(other, "TOP");
  if ((in.u8() & 1) != 0) {
    const int code = RM__record_type_codes[26];
    int n = zjhost::rm::add_record(view, code, zjhost::rm::Record{});
    RM_ask_complex_record(view, code, n, code, 0);
    if (auto* rec = zjhost::views::old_view_record(view)) {
      rec->reals.resize(in.u8() % 32);
      for (double& d : rec->reals) d = in.value<double>();
      rec->ints.resize(in.u8() % 4);
      for (int& i : rec->ints) i = in.value<int>();
    }
  }
  const int records = in.u8() % 16;
  for (int r = 0; r < records; ++r) {
    const int code = RM__record_type_codes[kSmallCodes[in.u8() % (sizeof kSmallCodes / sizeof kSmallCodes[0])]];
    zjhost::rm::Record record =
        varnel_fuzz::record_of(in, 16, [&](std::uint8_t i) { return (i & 1) != 0 ? other : view; });
    zjhost::rm::add_record(view, code, std::move(record), false);
  }
  const int shades = in.u8() % 16;
  for (int s = 0; s < shades; ++s) {
    const int code = RM__record_type_codes[1540];
    int n = zjhost::rm::add_record(view, code, zjhost::rm::Record{});
    RM_ask_complex_record(view, code, n, code, 0);
    if (auto* rec = zjhost::views::shade_record(view, n)) {
      rec->bgfile = in.text();
      rec->reals.resize(in.u8() % 16);
      for (double& d : rec->reals) d = in.value<double>();
      rec->ints.resize(in.u8() % 16);
      for (int& i : rec->ints) i = in.value<int>();
    }
  }
  MACH__checking_level = 1;
  VIEW_convert_view_record(view);
}

// One record of a display-root array code: one int, one real, a made entity's tag
// kept as an int, or an arbitrary record.
zjhost::rm::Record array_record(Bytes& in, const std::vector<tag_t>& made) {
  using zjhost::rm::Element;
  zjhost::rm::Record record;
  switch (in.u8() % 4) {
    case 0:
      record.elements.push_back(Element::Int(in.value<int>()));
      break;
    case 1:
      record.elements.push_back(Element::Real(in.value<double>()));
      break;
    case 2:
      record.elements.push_back(Element::Int(static_cast<int>(varnel_fuzz::made_entity(made, in.u8()))));
      break;
    default:
      record = varnel_fuzz::record_of(in, 8, [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); });
  }
  return record;
}

void display_arrays(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_layouts.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, in.u8() % 50);
  revins = zjhost::part_version(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  const int views = in.u8() % 8;
  for (int v = 0; v < views; ++v) made.push_back(zjhost::rm::create_entity(rm, RM_TYPE_VIEW, in.u8() % 16));
  tag_t root = zjhost::rm::create_entity(rm, 53, 21);
  zjhost::views::set_display_root(root);
  for (int index : {88, 4, 2}) {
    const int records = in.u8();
    for (int r = 0; r < records; ++r)
      zjhost::rm::add_record(root, RM__record_type_codes[index], array_record(in, made), false);
  }
  const int layouts = in.u8() % 8;
  for (int l = 0; l < layouts; ++l) {
    tag_t layout = zjhost::rm::create_entity(rm, 61, 0);
    if ((in.u8() & 1) != 0) Orv::OM::UserObjectName::Set(layout, "L" + std::to_string(l));
    const int records = in.u8() % 16;
    for (int r = 0; r < records; ++r)
      zjhost::rm::add_record(layout, RM__record_type_codes[18],
                             varnel_fuzz::record_of(in, 8, [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }),
                             false);
    made.push_back(layout);
  }
  zjhost::views::display().current_layout = varnel_fuzz::made_entity(made, in.u8());
  LAYOUT_convert_layouts(zjhost::part_version(part));
  revins = in.u8() % 50;
  if ((in.u8() & 1) != 0) zjhost::views::make_display_root(root);
  sys39();
  zjhost::views::hrt_conversion_data().present = (in.u8() & 1) != 0;
  DISPLAY_build_root();
}

// Arbitrary records of a code on an entity (count below `limit`).
void records_of(Bytes& in, tag_t entity, int index, int limit, const std::vector<tag_t>& made) {
  const int records = in.u8() % limit;
  for (int r = 0; r < records; ++r)
    zjhost::rm::add_record(entity, RM__record_type_codes[index],
                           varnel_fuzz::record_of(in, 8, [&](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }),
                           false);
}

void old_drawings(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_drawings.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, in.u8() % 50);
  revins = zjhost::part_version(part);
  MACH__checking_level = in.u8() % 2;
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made, views;
  const int view_count = in.u8() % 8;
  for (int v = 0; v < view_count; ++v) {
    tag_t view = zjhost::rm::create_entity(rm, RM_TYPE_VIEW, in.u8() % 16);
    const std::uint8_t flags = in.u8();
    zjhost::views::set_drafting_member(view, (flags & 1) != 0);
    zjhost::views::set_specialty_view(view, (flags & 2) != 0);
    if ((flags & 4) != 0) Orv::OM::UserObjectName::Set(view, "TOP");
    views.push_back(view);
    made.push_back(view);
  }
  const char* const kLayoutNames[] = {"L1", "L2", "!DRAWING", ""};
  const int layouts = in.u8() % 4;
  for (int l = 0; l < layouts; ++l) {
    tag_t layout = zjhost::rm::create_entity(rm, 61, 0);
    Orv::OM::UserObjectName::Set(layout, kLayoutNames[in.u8() % 4]);
    const int shown = in.u8() % 4;
    for (int k = 0; k < shown; ++k) {
      const double bounds[4] = {0, 1, 0, 1};
      if (tag_t view = varnel_fuzz::made_entity(made, in.u8())) LAYOUT_add_view_to_layout(layout, view, bounds);
    }
    made.push_back(layout);
  }
  zjhost::views::display().current_layout = varnel_fuzz::made_entity(made, in.u8());
  std::vector<tag_t> drawings;
  const int drawing_count = in.u8() % 4;
  for (int d = 0; d < drawing_count; ++d) drawings.push_back(zjhost::rm::create_entity(rm, RM_TYPE_DRAWING, 0));
  made.insert(made.end(), drawings.begin(), drawings.end());
  for (tag_t drawing : drawings)
    for (int index : {10, 178, 1146, 1148}) records_of(in, drawing, index, 4, made);
  const int kDependentTypes[] = {2, 3, 9, 5, 52};
  const int dependents = in.u8() % 8;
  for (int e = 0; e < dependents; ++e) {
    tag_t entity = zjhost::rm::create_entity(rm, kDependentTypes[in.u8() % 5], 0);
    if (tag_t view = varnel_fuzz::made_entity(views, in.u8())) zjhost::views::set_dependent_view(entity, view);
    for (int index : {25, 854, 860}) records_of(in, entity, index, 8, made);
    made.push_back(entity);
  }
  const int cameras = in.u8() % 4;
  for (int c = 0; c < cameras; ++c) Orv::OM::UserObjectName::Set(zjhost::rm::create_entity(rm, 59, 0), in.text(16));
  for (tag_t view : views) {
    std::vector<tag_t> shown;
    const int count = in.u8() % 4;
    for (int k = 0; k < count; ++k) shown.push_back(varnel_fuzz::made_entity(made, in.u8()));
    zjhost::views::set_shown_objects(view, shown);
  }
  for (int sequence : {1, 7, 50}) zjhost::views::set_active_drawing(sequence, varnel_fuzz::made_entity(made, in.u8()));
  const int notes = in.u8() % 4;
  for (int n = 0; n < notes; ++n) {
    tag_t note = zjhost::annot::make_table_object(part, TABNOTClassId);
    zjhost::annot::set_border_space_factor(note, in.value<float>());
    std::vector<tag_t> sections;
    const int count = in.u8() % 4;
    for (int k = 0; k < count; ++k) {
      tag_t section = zjhost::annot::make_table_object(part, TABNOT_sectionClassId);
      std::array<double, 3> position{}, computed{}, proposed{};
      for (double& v : position) v = in.value<double>();
      for (double& v : computed) v = in.value<double>();
      for (double& v : proposed) v = in.value<double>();
      zjhost::annot::set_section_position(section, position);
      zjhost::annot::set_section_update(section, computed, proposed);
      sections.push_back(section);
    }
    zjhost::annot::set_table_list(note, TABNOT_lists::sectionsAttId, sections);
  }
  switch (in.u8() % 5) {
    case 0:
      drawing_layout_convert();
      break;
    case 1:
      f9062();
      break;
    case 2:
      Display_Camera_ConvertCameras(40 + in.u8() % 8);
      break;
    case 3:
      VIEW_remove_specialty_view_dependents();
      break;
    default:
      TABNOT_convert_to_qj3();
  }
}

// The folders of the list-file search: images, the user folder and the default
// folder under one temporary directory made once per process.
struct EnvFolders {
  std::string base, images, user, fallback;
  EnvFolders() {
    char tmpl[] = "/tmp/varnel_fuzz_env_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    base = tmpl;
    images = base + "/images";
    user = base + "/user";
    fallback = base + "/default";
    for (const std::string* d : {&images, &user, &fallback})
      if (!std::filesystem::create_directory(*d)) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folders().base, ec);
    });
  }
  // Kept for the life of the process: the exit handler removes the folders.
  static EnvFolders& folders() {
    static auto* f = new EnvFolders;
    return *f;
  }
};

std::size_t entries(const std::string& dir) {
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

void env_list_file(Bytes& in) {
  EnvFolders& f = EnvFolders::folders();
  std::string leaf = in.text(128);
  const std::uint8_t flags = in.u8();
  std::string file_leaf = leaf;
  for (char& c : file_leaf)
    if (c == '/' || c == '\0') c = '_';
  const bool made = (flags & 1) != 0 && !file_leaf.empty() && file_leaf != "." && file_leaf != "..";
  if (made) {
    const int fd = ::open((f.images + "/" + file_leaf).c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd >= 0) ::close(fd);
  }
  static const char* const kPrefixes[] = {"", "/", "\\", "C:", "..\\", "\\sub\\..\\"};
  const char* prefix = kPrefixes[in.u8() % 6];
  std::string stored = (in.u8() & 1) != 0 ? f.images + prefix + leaf : std::string(prefix) + leaf;
  const std::string long_name(150, 'u');
  const std::optional<std::string> users[] = {std::nullopt, f.user, f.user + "\\missing", long_name, f.user + "\\",
                                              f.images + "\\..\\user"};
  const std::optional<std::string> defaults[] = {std::nullopt, f.fallback, std::string(265, 'd')};
  zjhost::views::set_env_folders(defaults[in.u8() % 3], users[in.u8() % 6]);

  char name[272];
  std::memset(name, 0, sizeof name);
  if ((flags & 2) != 0)
    std::memset(name, 'n', sizeof name);
  else
    std::memcpy(name, stored.data(), stored.size() < sizeof name - 1 ? stored.size() : sizeof name - 1);
  VIEW_find_env_lst_file(name);

  // Nothing outside the user folder is made or renamed.
  if (entries(f.base) != 3 || entries(f.fallback) != 0 || entries(f.images) != (made ? 1u : 0u)) std::abort();
  for (const std::string* d : {&f.images, &f.user})
    for (const auto& e : std::filesystem::directory_iterator(*d)) std::filesystem::remove(e.path());
}

void materials_and_textures(Bytes& in) {
  tag_t part = zjhost::create_part("fuzz_materials.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, 39);
  auto set_name = [&](char(&name)[SH_MATTEX_NAME_SIZE]) {
    const std::string text = in.text(SH_MATTEX_NAME_SIZE + 16);
    std::strncpy(name, text.c_str(), SH_MATTEX_NAME_SIZE - 1);
  };
  std::vector<tag_t> materials, textures, bodies;
  const int n_materials = in.u8() % 8;
  for (int i = 0; i < n_materials; ++i) {
    SH_material_s m;
    set_name(m.name);
    static const int kTypes[] = {0, 4, 18};
    const std::uint8_t choice = in.u8();
    m.type = choice % 4 < 3 ? kTypes[choice % 4] : in.u8();
    m.flags = in.value<int>();
    const std::uint8_t cgfx = in.u8();
    materials.push_back(zjhost::views::create_material(part, m, (cgfx & 1) != 0, (cgfx >> 1) & 1));
  }
  const int n_textures = in.u8() % 8;
  for (int i = 0; i < n_textures; ++i) {
    SH_texture_s t;
    set_name(t.name);
    t.type = in.u8();
    t.mode = in.value<double>();
    t.space = in.value<int>();
    textures.push_back(zjhost::views::create_texture(part, t));
  }
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int n_bodies = in.u8() % 8;
  for (int i = 0; i < n_bodies; ++i) bodies.push_back(zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 0));
  for (tag_t body : bodies) {
    const tag_t real = varnel_fuzz::made_entity(bodies, in.u8());
    if (real != NULL_TAG && real != body) zjhost::occ::set_shadow_occurrence(body, real);
    const std::uint8_t old = in.u8();
    if ((old & 1) != 0)
      zjhost::rm::add_record(body, RM__record_type_codes[1522], zjhost::rm::Record{{zjhost::rm::Element::Int(1)}});
    if ((old & 2) != 0)
      zjhost::rm::add_record(body, RM__record_type_codes[1520], zjhost::rm::Record{{zjhost::rm::Element::Int(1)}});
  }
  const tag_t stub = zjhost::make_stub("fuzz_other.prt");
  const int links = in.u8() % 32;
  for (int i = 0; i < links; ++i) {
    const bool material = (in.u8() & 1) != 0;
    const std::uint8_t which = in.u8();
    const tag_t object = which == 0xff ? stub : varnel_fuzz::made_entity(bodies, which);
    const tag_t target = varnel_fuzz::made_entity(material ? materials : textures, in.u8());
    if (object == NULL_TAG || target == NULL_TAG) continue;
    if (material)
      ES_link_material(object, target);
    else
      ES_link_texture(object, target);
  }
  std::vector<SH_material_s> standard_materials(in.u8() % 4);
  for (SH_material_s& m : standard_materials) {
    set_name(m.name);
    m.type = in.u8();
  }
  std::vector<SH_texture_s> standard_textures(in.u8() % 4);
  for (SH_texture_s& t : standard_textures) {
    set_name(t.name);
    t.type = in.u8();
  }
  zjhost::views::set_standard_materials(standard_materials);
  zjhost::views::set_standard_textures(standard_textures);
  MACH__checking_level = 1;
  const std::size_t blocks = zjhost::live_blocks();
  SH_MATTEX_qj2_convert_to_same_mattex_name();
  SH_MATTEX_convert_material_flags_v40();
  SH_MATTEX_qj6_fix_multiple_mattex_assignment();
  SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting();
  // The steps give back every list they read; the mark is theirs to clear.
  if (zjhost::live_blocks() != blocks || zjhost::part_transient(part)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  try {
    switch (in.u8() % 5) {
      case 1:
        display_arrays(in);
        break;
      case 4:
        materials_and_textures(in);
        break;
      case 2:
        env_list_file(in);
        break;
      case 3:
        old_drawings(in);
        break;
      default:
        old_view(in);
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read (another kind than stored) is reported.
  }
  return 0;
}
