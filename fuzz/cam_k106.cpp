// Fuzz target: a CAM part of record-era data decoded from the input (operations,
// parameter sets, CAM geometry with link lists, rings, boundary headers, chains and
// NCM slots, tools with tool records, records of any length, parameter blocks, names),
// then the V4/V5 tool and parameter-entity steps (the work file "PEFILE" must be
// closed after them, whatever happened), the three V10.6 steps in ladder order and
// the name and lathe-tool fixes of versions 6 and 7, the drive geometry of old
// operations and its V16 fix (with the re-orientation on converted faces), then the V10-era settings with
// their non-cutting moves, the post commands and PPRINT texts of version 20, the
// version-23 groove fix and the V13, V14 and V15 steps (no NCM, task object, pool or
// text may be left behind). Input layout: entities until the input ends or 48 are made: a
// type choice, a subtype choice, a byte of flags (bit 0: the operation header M102SC
// with the subtype; bit 1: a parameter set link to the entity before; bit 2: four
// patches of its parameter blocks, each a block choice, a two-byte offset and 8
// bytes; bit 3: a user name, a length (0..7) and that many characters; bit 5: up to
// three string attributes, each a title (a byte choosing its start: odd "PPRINT", 2
// modulo 4 "CUSTOM RELEASE PART - ", 4 modulo 8 "CUSTOM RELEASE PART", else none; a
// length 0..11 and that many characters) and a value (a length 0..127 and that many
// characters), a custom-release title also on the part-attribute entity; bit 6:
// the old record accessors, a record count (0..7), per record an accessor code choice and
// a record as below, then signed occurrence, entry and capacity bytes for each accessor;
// bit 7: drive geometry, four patches of the contour, PLM or Zzsurf block (a block
// choice, a two-byte offset and 8 bytes), on a solid face a kernel face (a byte choosing
// a plane or a cylinder and a box of four reals), then an item count (0..7), per item a
// class byte (bit 0: class 8, else 2), an entity number, four ints from byte 440 (one
// signed byte each) and four reals from byte 248; the bit-4 old values come before it),
// a record count
// (0..7), per record a code choice and an element count (0..95), per element a kind
// (int, real, tag, text) and its value (4 bytes, 8 bytes, an entity number, or a
// length and that many characters).
// A leading byte 0xA7 (no other input starts with it) selects the planar-milling region
// grid instead: two signed grid counts, a face count (1..16), per face a kernel face (a
// byte: bit 0 a cylinder, bit 1 a turned plane; an origin of two signed bytes; a box of
// four reals, or the unit box when bit 2 is clear), an item count (0..16), per item a
// face number, eight signed ints from byte 440 and four reals from byte 248, a box-item
// count (0..15) with a face number and four reals each, then the boundary type, start
// and end cells, corner code (signed bytes each), a byte of sleeping faces and the
// display flag; no work unit or work file may stay open. A leading byte 0xA8 builds
// such a region for a PLM operation and converts the operation to surface contouring
// (run_plm_conversion); no pool or NCM reference may stay either. A leading byte 0xA9
// selects the old parameter-set layouts: up to 16 entities, each a type bit (parameter
// set or CAM geometry), a subtype choice and a record count (0..5), per record a code
// choice among the old and new layout codes and either words (a two-byte count below
// 2100, four input bytes a word while they last, then a filler byte repeated) or a
// mixed record; then the seven parameter-set steps in ladder order. A leading byte 0xAA
// decodes old CAM geometry instead: entities until the input ends or 24 are made (a
// choice of type 110, 111, line or arc), a record count (0..7), per record a code choice
// among the old and new geometry and setup codes, then a layout byte (0: a tag and
// ints, 1: a tag, reals up to an element and ints after it, 2: a tag, ints up to an
// element and reals after it, 3: elements of any kind as below) and an element count
// (0..127); then the four geometry layout steps of groups 37, 38 and 48.
// A leading byte 0xAB builds operations, tools and obsolete entities (a kind byte, a
// subtype choice, a flag byte: header, parameter set, tool link, user name, name record,
// status word) with old tool, setup and status records of any length, then the tool
// counter and the clock, and runs the operation and tool steps (run_oper_tool_steps).
// A leading byte 0xAD builds operations of any subtype (a subtype choice, a flag byte:
// header, parameter set, block patches of the operation and of its set) with CAM
// geometry of kinds 1 to 4 carrying old member, header, user-boundary, marker and item
// records of any length, then runs the boundary pass on each operation
// (run_oper_boundaries): no work file, boundary work, pool or update lock may stay.
// A leading byte 0xAC builds parameter sets of any subtype, post-command entities and
// operations (run_post_data): a kind byte, a subtype choice, a flag byte (bit 0 the
// M0701C header, bit 1 a post-command link to an entity made before, bit 2 four patches
// of its parameter or post block images), a record count (0..5), per record a choice of
// the general or machine post record or the link code and either a post record of the
// usual layout cut at any element (a length byte and that many text characters, ints
// from element 7 and reals from element 133, or reals then ints from element 121) or
// elements of any kind; then an answer for the machining class and the post-data pass.
// A leading byte 0xAF builds CAM geometry, operations, parameter sets and linked
// entities (a type choice, a subtype choice, a flag byte: header with a subtype choice,
// parameter set link, status word (a byte), then a record count (0..7), per record a
// code choice among the link codes (linked entities, geometry links, drive pattern,
// first link) and either one link to an entity number or a record of any elements),
// then marks the operations using flagged geometry (run_geometry_links): `edblkp` and
// the subtype word of `globap` must be as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cam_records/cam_accessors.h"
#include "cam_records/k106.h"
#include "cam_records/k150.h"
#include "cam_records/mgeom_item.h"
#include "cam_records/plm_region.h"
#include "cam_records/post_boundaries.h"
#include "cam_records/post_commands.h"
#include "fuzz_support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

using varnel_fuzz::Bytes;

const int kTypes[] = {100, 107, RM_TYPE_CAM_GEOMETRY, 120, 101, RM_TYPE_SOLID, RM_TYPE_LINE, 125, 115, 109, 121, 41, 53,
                      116};
const int kSubtypes[] = {110, 210, 211, 220, 230, 260, 330, 460, 461, 240, 0, 1,  2,  3,  4,
                         5,   9,   10,  11,  20,  40,  6,   7,   8,   12,  13, 14, 27, 15, 16, 222, 450, 700, 250,
                         -1,  -2,  -3,  320};
const char* const kBlocks[] = {"millgp", "contup", "globap", "pockep", "cavitp", "groovp", "lathep", "postgp", "postp"};
constexpr int kBlockChoices = static_cast<int>(sizeof kBlocks / sizeof kBlocks[0]);

int code_choice(std::uint8_t c) {
  const int indexes[] = {592,  1262, 1550, 1278, 1508, 1512, 1580, 1582, 1584, 1586, 1668,
                         1676, 1680, 1756, 1230, 1272, 1686, 266,  1630, 1608, 1674, 1014, 1276};
  const int n = static_cast<int>(sizeof indexes / sizeof indexes[0]);
  if (c % (n + 4) < n) return zjhost::rm::rtc(indexes[c % (n + 4)]);
  if (c % (n + 4) == n) return 1275224867;  // old chain links
  if (c % (n + 4) == n + 1) return zjhost::cam::m102sc_code();
  if (c % (n + 4) == n + 2) return 4403808;  // an old tool record
  return zjhost::cam::m0701c_code();
}

// Old parameter entities: the ints and reals a subtype holds (subtypes 1 to 27).
struct OldCounts {
  int ints, reals;
};
const OldCounts kOldCounts[27] = {{13, 6},  {4, 11},  {51, 32}, {51, 25}, {50, 26}, {65, 48}, {56, 31},
                                  {21, 28}, {20, 53}, {18, 53}, {16, 68}, {12, 49}, {16, 53}, {7, 48},
                                  {19, 24}, {40, 52}, {50, 20}, {0, 0},   {0, 0},   {0, 0},   {0, 0},
                                  {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {14, 56}};
int old_count(std::uint8_t byte, int subtype, bool reals) {
  if (byte >= 128) return byte - 128;
  if (subtype < 1 || subtype > 27) return 0;
  return reals ? kOldCounts[subtype - 1].reals : kOldCounts[subtype - 1].ints;
}
void add_old_values(Bytes& in, tag_t e, int type, int subtype) {
  const int ints = old_count(in.u8(), subtype, false), reals = old_count(in.u8(), subtype, true);
  for (int k = 0; k < ints; ++k) {
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Int(in.value<int>()));
    zjhost::rm::add_record(e, 65600, std::move(r), false);
  }
  for (int k = 0; k < reals; ++k) {
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Real(in.value<double>()));
    zjhost::rm::add_record(e, type == 41 ? 202639744 : 201588768, std::move(r), false);
  }
}

// The title start a choice byte gives: odd "PPRINT"; 2 modulo 4 the custom-release
// title up to its customer's name, 4 modulo 8 its first 19 characters; else nothing.
const char* title_start(std::uint8_t choice) {
  if ((choice & 1) != 0) return "PPRINT";
  if (choice % 4 == 2) return "CUSTOM RELEASE PART - ";
  if (choice % 8 == 4) return "CUSTOM RELEASE PART";
  return "";
}

// String attributes of any length and content, PPRINT titles among them; a
// custom-release title goes to the part-attribute entity (made on first need) too.
void add_strings(Bytes& in, tag_t e) {
  const int n = in.u8() % 4;
  for (int a = 0; a < n; ++a) {
    const std::uint8_t choice = in.u8();
    std::string title = title_start(choice);
    for (int k = in.u8() % 12; k > 0; --k) title += static_cast<char>(in.u8());
    std::string value;
    for (int k = in.u8() % 128; k > 0; --k) value += static_cast<char>(in.u8());
    TEXT_t t = TEXT_init_string(title.c_str());
    ES_add_attribute(e, t, ES_ATT_STRING, value.c_str());
    if (choice % 4 == 2 || choice % 8 == 4) {
      const tag_t part = CONTEXT_ask_work_part();
      tag_t cursor = NULL_TAG;
      tag_t attributes = ES_cycle_entities_by_type(part, 11, &cursor);
      if (attributes == NULL_TAG) attributes = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part), 11, 0);
      ES_add_attribute(attributes, t, ES_ATT_STRING, value.c_str());
    }
    TEXT_free(t);
  }
}


// Records of the old accessor codes, then every accessor with occurrence and entry
// numbers from the input; no read may pass the buffers given.
void run_accessors(Bytes& in, tag_t e, const std::vector<tag_t>& made) {
  namespace vc = varnel::cam;
  const int codes[] = {vc::kRealGroupCode,    vc::kTextGroupCode,     vc::kIntRangeCodeA, vc::kIntRangeCodeB,
                       vc::kIntRangeCodeC,    vc::kPackedRecordCode,  vc::kRefTagRealCode};
  for (int r = in.u8() % 8; r > 0; --r) {
    const int code = codes[in.u8() % 7];
    zjhost::rm::add_record(
        e, code, varnel_fuzz::record_of(in, 96, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64),
        false);
  }
  const int n = static_cast<std::int8_t>(in.u8()), m = static_cast<std::int8_t>(in.u8()) % 65;
  const int capacity = in.u8() % 64, value = static_cast<int>(in.u8());
  int ints[64] = {}, error = 0, size_a = 0, size_b = 0, six[6] = {};
  double reals[10] = {}, five[5] = {}, real = 0.0;
  char text[64] = {};
  tag_t tag = NULL_TAG;
  const auto guarded = [](auto&& call) {
    try {
      call();
    } catch (const Orv::Error::Exception&) {
      // A record of another layout is refused by the host.
    }
  };
  guarded([&] { cam_read_real_group(&e, &n, reals, &error); });
  guarded([&] { cam_read_text_group(&e, &n, &capacity, text, six, five, &size_a, &size_b, &error); });
  guarded([&] { cam_read_int_range_a(&e, &n, &m, ints, &error); });
  guarded([&] { cam_read_int_range_b(&e, &n, &m, ints, &error); });
  guarded([&] { cam_read_int_range_c(&e, &n, &m, ints, &error); });
  guarded([&] { cam_write_single_int_b(&e, &n, &value, &error); });
  guarded([&] { cam_write_single_int_c(&e, &n, &value, &error); });
  guarded([&] { es_ask_ref_tag_and_real(&e, &tag, &real); });
  if (in.u8() & 1) {
    std::vector<int> image(varnel::cam::kPackedRecordBytes / 4);
    in.copy(image.data(), image.size() * sizeof(int));
    guarded([&] { cam_add_packed_record(&e, image.data()); });
  }
}

// Drive data of an operation or parameter set, a kernel face under a solid face, and
// items of both classes on the entity as a CAM geometry.
void add_drive_geometry(Bytes& in, tag_t e, int type, int subtype, const std::vector<tag_t>& made) {
  const char* const blocks[] = {"contup", "plmp", "zzsurp"};
  for (int p = 0; p < 4; ++p) {
    zjhost::GlobalBlock* image = zjhost::cam::entity_block(e, blocks[in.u8() % 3]);
    std::size_t offset = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % image->size();
    std::uint8_t bytes[8];
    in.copy(bytes, sizeof bytes);
    for (std::size_t k = 0; k < sizeof bytes && offset + k < image->size(); ++k) image->data()[offset + k] = bytes[k];
  }
  if (type == RM_TYPE_SOLID && subtype == 2) {
    zjhost::kernel::SurfaceShape shape;
    if (in.u8() & 1) shape = zjhost::kernel::cylinder(shape.origin, shape.x, shape.y, 1.0, 0.0, 1.0);
    double box[4];
    for (double& b : box) b = in.value<double>();
    zjhost::kernel::set_kernel_tag(e, zjhost::kernel::add_face(0, zjhost::kernel::add_surface(shape), box));
  }
  zjhost::GlobalBlock& m = *zjhost::block(varnel::cam::mgeom::kBlock);
  for (int n = in.u8() % 8; n > 0; --n) {
    const int item_class = (in.u8() & 1) != 0 ? varnel::cam::mgeom::kBoxItems : varnel::cam::mgeom::kDriveItems;
    m.clear();
    m.set_tag(varnel::cam::mgeom::kGeometry, e);
    m.set_tag(varnel::cam::mgeom::kEntity, varnel_fuzz::made_entity(made, in.u8()));
    for (std::size_t k = 0; k < 4; ++k) m.set_int(varnel::cam::mgeom::kInts + 4 * k, static_cast<std::int8_t>(in.u8()));
    for (std::size_t k = 0; k < 4; ++k) m.set_real(varnel::cam::mgeom::kReals + 8 * k, in.value<double>());
    int error = 0;
    gmib01(&item_class, &error);
  }
}

// The region grid of a PLM operation on faces, items and cells from the input.
constexpr std::uint8_t kRegionMarker = 0xA7;
constexpr std::uint8_t kPlmMarker = 0xA8;
constexpr std::uint8_t kPsetLayoutMarker = 0xA9;
constexpr std::uint8_t kGeometryMarker = 0xAA;

// Old geometry of parts before V10.x: setup and geometry records of any length.
void run_geometry_layouts(Bytes& in, tag_t rm) {
  const int types[] = {110, RM_TYPE_CAM_GEOMETRY, RM_TYPE_LINE, 5};
  const int codes[] = {4600992,  394660,   4601024,   4601056,   3618048,   3618080,   71120995,
                       73152547, 75118659, 69941411,  68238371,  71127011,  73813699,  75189987,
                       69947139, 68374819, 339562467, 342249155, 343625443, 338382595, 336810275};
  const int n_codes = static_cast<int>(sizeof codes / sizeof codes[0]);
  std::vector<tag_t> made;
  try {
    while (in.more() && made.size() < 24) {
      tag_t e = zjhost::rm::create_entity(rm, types[in.u8() % 4], 0);
      made.push_back(e);
      for (int r = in.u8() % 8; r > 0; --r) {
        const std::uint8_t c = in.u8();
        const int code = c % (n_codes + 1) == n_codes ? zjhost::rm::rtc(901) : codes[c % (n_codes + 1)];
        const int layout = in.u8() % 4;
        zjhost::rm::Record record;
        if (layout == 3) {
          record = varnel_fuzz::record_of(
              in, 128, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
        } else {
          using zjhost::rm::Element;
          const int elements = in.u8() % 128, split = in.u8() % 80;
          if (elements > 0) record.elements.push_back(Element::Tag(varnel_fuzz::made_entity(made, in.u8())));
          for (int k = 2; k <= elements; ++k) {
            const bool real = (layout == 1 && k <= split) || (layout == 2 && k > split);
            if (real)
              record.elements.push_back(Element::Real(in.value<double>()));
            else
              record.elements.push_back(Element::Int(static_cast<std::int8_t>(in.u8())));
          }
        }
        zjhost::rm::add_record(e, code, std::move(record), false);
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to write is reported, not survived silently.
  }
  for (void (*step)() : {cam_migrate_type110_records, cam_repair_geometry_records, cam_cleanup_geometry_records_v16,
                         cam_migrate_geometry_record_layout}) {
    try {
      step();
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read is reported, not survived silently.
    }
  }
}

constexpr std::uint8_t kOperToolsMarker = 0xAB;

// Operations, tools and obsolete entities with the old tool, setup and status records at
// any length, names, tool links and name records; then the operation and tool steps of
// groups 36, 37, 48, 51 and 73.
void run_oper_tool_steps(Bytes& in, tag_t rm) {
  const int codes[] = {1074013539, 2110950, 203436736, 4403808, 211168};
  zjhost::rm::register_code(211168, zjhost::rm::CodeSpec{});
  const int subtypes[] = {0, 1, 300, 800, 1100, 1200, 1300, 1400, 1500};
  std::vector<tag_t> made;
  while (in.more() && made.size() < 32) {
    const std::uint8_t kind = in.u8();
    const int type = kind % 4 == 0 ? 109 : kind % 4 == 1 ? 104 : 100;
    tag_t e = zjhost::rm::create_entity(rm, type, subtypes[in.u8() % 9]);
    const std::uint8_t flags = in.u8();
    if (flags & 1) zjhost::cam::add_operation_header(e, subtypes[in.u8() % 9]);
    if ((flags & 2) && !made.empty()) zjhost::cam::link_parameter_set(e, made[in.u8() % made.size()]);
    if ((flags & 4) && !made.empty()) zjhost::cam::set_operation_link(e, 1, made[in.u8() % made.size()]);
    if (flags & 8) {
      std::string name(in.u8() % 8, '\0');
      for (char& ch : name) ch = static_cast<char>(in.u8());
      Orv::OM::UserObjectName::Set(e, name);
    }
    if (flags & 16) {
      std::string name(in.u8() % 40, '\0');
      for (char& ch : name) ch = static_cast<char>(in.u8());
      const int k = flags & 32 ? 12 : in.u8();
      const int day = static_cast<std::int8_t>(in.u8());
      const int second = in.u8();
      zjhost::cam::set_name_record(e, k, day, second, name);
    }
    if (flags & 64) {
      const int word[3] = {in.u8() % 3, 0, 0};
      zjhost::cam::set_update_record(e, word);
    }
    made.push_back(e);
    for (int r = in.u8() % 6; r > 0; --r) {
      const int code = codes[in.u8() % 5];
      zjhost::rm::Record record = varnel_fuzz::record_of(
          in, 96, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
      zjhost::rm::add_record(e, code, std::move(record), false);
    }
  }
  zjhost::block("globap")->set_int(540, static_cast<std::int8_t>(in.u8()));
  const int day = in.u8();
  zjhost::cam::set_clock(day, in.u8());
  for (void (*step)() :
       {cam_link_opers_to_tools, cam_fix_oper_setup_records, cam_delete_obsolete_records, cam_add_tool_records,
        cam_fix_opers_v18, cam_create_missing_tools, cam_fix_user_defined_opers}) {
    try {
      step();
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read or write is reported, not survived silently.
    }
  }
}

constexpr std::uint8_t kPostDataMarker = 0xAC;

// A post record of the usual layout, cut after `elements` elements: the general record
// (text, ints from element 7, reals from element 133) or the machine record (reals,
// ints from element 121).
zjhost::rm::Record post_record(Bytes& in, bool general) {
  using zjhost::rm::Element;
  zjhost::rm::Record record;
  const int elements = in.u8() % (general ? 200 : 164);
  for (int k = 1; k <= elements; ++k) {
    if (general && k == 1) {
      std::string text(in.u8(), ' ');
      for (char& ch : text) ch = static_cast<char>(in.u8());
      record.elements.push_back(Element::Chars(text));
    } else if ((general && k >= 133) || (!general && k <= 30)) {
      record.elements.push_back(Element::Real(static_cast<std::int8_t>(in.u8()) * 0.5));
    } else if ((general && k >= 7) || (!general && k >= 121)) {
      const int v = in.u8();
      record.elements.push_back(Element::Int(v < 16 ? 1 << v : static_cast<std::int8_t>(v)));
    } else {
      record.elements.push_back(Element());
    }
  }
  return record;
}

// Parameter sets with old post records and post blocks with print entries, post-command
// entities and operations; then the post-data pass. The input starts at the marker.
int run_post_data(Bytes& in, tag_t rm) {
  in.u8();
  const int subtypes[] = {11, 13, 110, 210, 211, 260, 310, 320, 330, 0, 500, -1, 1000, 1, 2};
  const char* const blocks[] = {"millgp", "globap", "pockep", "cavitp", "contup",
                                "postgp", "postmp", "postlp", "postp"};
  const int codes[] = {kPostGeneralRecordCode, kPostMachineRecordCode, kPostCommandLinkCode};
  std::vector<tag_t> made;
  try {
    while (in.more() && made.size() < 24) {
      const std::uint8_t kind = in.u8();
      const int type = kind % 4 == 0 ? 116 : kind % 4 == 1 ? 100 : 107;
      const int subtype = subtypes[in.u8() % 15];
      tag_t e = zjhost::rm::create_entity(rm, type, subtype);
      const std::uint8_t flags = in.u8();
      if (flags & 1) {
        const int header[4] = {2, 0, subtypes[in.u8() % 15], 0};
        et0701(&e, header);
      }
      if ((flags & 2) && !made.empty()) {
        const tag_t command = made[in.u8() % made.size()];
        const int slot = in.u8() % 4;
        et1620(&e, &command, &slot);
      }
      if (flags & 4) {
        for (int p = 0; p < 4; ++p) {
          zjhost::GlobalBlock* image = zjhost::cam::entity_block(e, blocks[in.u8() % 9]);
          const std::size_t offset = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % image->size();
          const int v = in.u8();
          if (offset + 4 <= image->size()) image->set_int(offset & ~std::size_t{3}, v < 16 ? 1 << v : v);
        }
      }
      made.push_back(e);
      for (int r = in.u8() % 6; r > 0; --r) {
        const std::uint8_t c = in.u8();
        const int code = codes[c % 3];
        zjhost::rm::Record record =
            (c & 0x80) != 0 ? varnel_fuzz::record_of(
                                  in, 256, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64)
                            : post_record(in, code == kPostGeneralRecordCode);
        zjhost::rm::add_record(e, code, std::move(record), false);
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to write is reported, not survived silently.
  }
  const std::uint8_t answer = in.u8();
  if (answer & 0x80) zjhost::answers().push_int("a9006", answer % 4);
  try {
    cam_convert_post_and_boundaries();
    cam_convert_post_and_boundaries();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  return 0;
}

constexpr std::uint8_t kGeometryLinksMarker = 0xAF;

// Geometry entities, operations, parameter sets and linked entities with link records of
// any length and any status, then the step that marks the operations using flagged
// geometry; the blocks it switches must come back.
int run_geometry_links(Bytes& in, tag_t rm) {
  in.u8();
  const int types[] = {RM_TYPE_CAM_GEOMETRY, 100, 107, 115};
  const int subtypes[] = {0, 1, 2, 10, 110, 210, 211, 220, 460, 461};
  const int codes[] = {1342333731, 1073882371, zjhost::rm::rtc(1668), zjhost::rm::rtc(592)};
  std::vector<tag_t> made;
  const auto tag_of = [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); };
  try {
    while (in.more() && made.size() < 24) {
      tag_t e = zjhost::rm::create_entity(rm, types[in.u8() % 4], subtypes[in.u8() % 10]);
      const std::uint8_t flags = in.u8();
      if (flags & 1) zjhost::cam::add_operation_header(e, subtypes[in.u8() % 10]);
      if ((flags & 2) && !made.empty()) zjhost::cam::link_parameter_set(e, made[in.u8() % made.size()]);
      if (flags & 4) {
        const int word[3] = {static_cast<std::int8_t>(in.u8()), 0, 0};
        zjhost::cam::set_update_record(e, word);
      }
      made.push_back(e);
      for (int r = in.u8() % 8; r > 0; --r) {
        const int code = codes[in.u8() % 4];
        if (in.u8() & 1) {
          zjhost::rm::add_record(e, code, varnel_fuzz::record_of(in, 16, tag_of, 16), false);
        } else {
          int partner = 0, one = 1, record = 0;
          const tag_t target = tag_of(in.u8());
          rm241(&e, &code, &partner, &one, &target, &record);
        }
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to write ends the part as it stands.
  }
  zjhost::GlobalBlock& edblkp = *zjhost::block("edblkp");
  zjhost::GlobalBlock& globap = *zjhost::block("globap");
  edblkp.set_tag(0, made.empty() ? NULL_TAG : made.back());
  globap.set_int(520, 4242);
  try {
    cam_convert_geometry_links();
  } catch (const Orv::Error::Exception&) {
    // A link record the host refuses to read is reported, not survived silently.
  }
  if (edblkp.get_tag(0) != (made.empty() ? NULL_TAG : made.back()) || globap.get_int(520) != 4242) __builtin_trap();
  return 0;
  }

// The operation's faces, items and PLM words (into `plmp`); the display flag.
int build_region(Bytes& in, tag_t rm, tag_t op, zjhost::GlobalBlock& plmp) {
  namespace mg = varnel::cam::mgeom;
  plmp.set_int(296, static_cast<std::int8_t>(in.u8()));
  plmp.set_int(300, static_cast<std::int8_t>(in.u8()));
  tag_t geometry = zjhost::rm::create_entity(rm, RM_TYPE_CAM_GEOMETRY, 2);
  const int kind = 2;
  et0103(&op, &geometry, &kind);
  zjhost::block("edblkp")->set_tag(0, op);
  std::vector<tag_t> faces;
  for (int n = in.u8() % 16 + 1; n > 0; --n) {
    const tag_t face = zjhost::rm::create_entity(rm, RM_TYPE_SOLID, 2);
    const std::uint8_t shape_bits = in.u8();
    zjhost::kernel::SurfaceShape shape;
    shape.origin[0] = static_cast<std::int8_t>(in.u8());
    shape.origin[1] = static_cast<std::int8_t>(in.u8());
    if (shape_bits & 1) shape = zjhost::kernel::cylinder(shape.origin, shape.x, shape.y, 1.0, 0.0, 1.0);
    if (shape_bits & 2) shape.x[0] = 0.0, shape.x[1] = 1.0, shape.y[0] = -1.0, shape.y[1] = 0.0;
    double box[4] = {0.0, 1.0, 0.0, 1.0};
    if (shape_bits & 4)
      for (double& b : box) b = in.value<double>();
    zjhost::kernel::set_kernel_tag(face, zjhost::kernel::add_face(0, zjhost::kernel::add_surface(shape), box));
    faces.push_back(face);
  }
  zjhost::GlobalBlock& m = *zjhost::block(mg::kBlock);
  const auto add = [&](int item_class, int ints) {
    m.clear();
    m.set_tag(mg::kGeometry, geometry);
    m.set_tag(mg::kEntity, faces[in.u8() % faces.size()]);
    for (std::size_t k = 0; k < static_cast<std::size_t>(ints); ++k)
      m.set_int(mg::kInts + 4 * k, static_cast<std::int8_t>(in.u8()));
    for (std::size_t k = 0; k < 4; ++k) m.set_real(mg::kReals + 8 * k, in.value<double>());
    int error = 0;
    gmib01(&item_class, &error);
  };
  for (int n = in.u8() % 17; n > 0; --n) add(mg::kDriveItems, 8);
  for (int n = in.u8() % 16; n > 0; --n) add(mg::kBoxItems, 0);
  for (std::size_t offset : {272, 280, 284, 288, 292, 276}) plmp.set_int(offset, static_cast<std::int8_t>(in.u8()));
  const std::uint8_t sleeping = in.u8();
  for (std::size_t k = 0; k < faces.size() && k < 8; ++k)
    if (sleeping & (1u << k)) RM_set_sleep_state(faces[k], true);
  return in.u8() & 1;
}

void run_region_grid(Bytes& in, tag_t rm) {
  const int flag = build_region(in, rm, zjhost::rm::create_entity(rm, 100, 220), *zjhost::block("plmp"));
  plm_region_setup(&flag);
}

// A PLM operation on a region from the input converted to surface contouring: the region
// as above into the operation's own PLM block, then its step tolerance, scallop, start,
// end and direction reals, its step ints (244..268) and type selector, and a byte
// choosing a failing grid link (its call number).
void run_plm_conversion(Bytes& in, tag_t rm) {
  const tag_t op = zjhost::rm::create_entity(rm, 100, 230), pset = zjhost::rm::create_entity(rm, 107, 230);
  zjhost::cam::link_parameter_set(op, pset);
  zjhost::cam::add_operation_header(op, 230);
  zjhost::GlobalBlock& plmp = *zjhost::cam::entity_block(op, "plmp");
  build_region(in, rm, op, plmp);
  for (std::size_t offset : {72, 80, 104, 112, 88, 96, 48, 56, 64}) plmp.set_real(offset, in.value<double>());
  for (std::size_t offset : {244, 248, 252, 256, 264, 268}) plmp.set_int(offset, static_cast<std::int8_t>(in.u8()));
  zjhost::cam::entity_block(op, "millgp")->set_int(1100, in.u8() % 4);
  const std::uint8_t failing = in.u8();
  if (failing & 1) zjhost::faults().status("SGRID_add_item", 1, failing >> 1);
  int header[kOperationHeaderInts] = {}, error = 0;
  const int one = 1;
  et0132(&op, &one, header, &error);
  K150_convert_plm_oper(op, header);
}

// Parameter sets and CAM geometry entities with old layout records of any length, then
// the parameter-set steps in ladder order.
void run_pset_layouts(Bytes& in, tag_t rm, std::vector<tag_t>& made) {
  const int codes[] = {30158784, 18364000, 7221248,  3944480,  13119552, 30818432, 6566208, 6566240,
                       19674848, 19677190, 29505088, 21640704, 4078656,  4078688,  4931618, 4931650};
  const int subtypes[] = {11, 13, 110, 210, 211, 220, 230, 250, 260, 310, 320, 330, 340, 360, 450, 461, 999};
  try {
    while (in.more() && made.size() < 16) {
      const int type = (in.u8() & 1) != 0 ? RM_TYPE_CAM_GEOMETRY : 107;
      const tag_t e = zjhost::rm::create_entity(rm, type, subtypes[in.u8() % (sizeof subtypes / sizeof subtypes[0])]);
      made.push_back(e);
      const int records = in.u8() % 6;
      for (int r = 0; r < records; ++r) {
        const std::uint8_t choice = in.u8();
        const int code = codes[(choice >> 1) % (sizeof codes / sizeof codes[0])];
        if ((choice & 1) != 0) {
          zjhost::rm::Record record = varnel_fuzz::record_of(
              in, 64, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
          zjhost::rm::add_record(e, code, std::move(record), false);
          continue;
        }
        std::vector<int> words(static_cast<std::size_t>((in.u8() << 8 | in.u8()) % 2100));
        const std::uint8_t filler = in.u8();
        for (int& w : words) w = in.more() ? in.value<std::int32_t>() : static_cast<int>(filler * 0x01010101u);
        const int count = static_cast<int>(words.size());
        if (count > 0) rm202(&e, &code, &count, words.data());
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses is reported, not survived silently.
  }
  for (void (*step)() :
       {cam_init_pset_defaults_v6, cam_fix_lathe_psets_v6, cam_repack_pset_records, cam_fix_pset450_texts,
        cam_add_lathe_pset_block, cam_clear_pset450_record, cam_migrate_pset_records}) {
    try {
      step();
    } catch (const Orv::Error::Exception&) {
      // A record of another layout is refused by the host.
    }
  }
}

constexpr std::uint8_t kPostV8Marker = 0xAE;

// Old post records of V8-era parameter sets (after the marker): up to 16 four-byte
// patches of the post block `postp` (a two-byte offset each), a count of event slots
// taken (0..39; odd slots flagged), then parameter sets until the input ends or 12 are
// made: a subtype choice and a record count (0..3), per record a code choice among
// 21640704, 6566208 and 6566240 (odd: a mixed record) and either words (a two-byte count
// below 2200, four input bytes a word while they last, then a filler byte repeated, then
// up to 7 patches of a word at a two-byte position) or a mixed record; then
// cam_fix_pset_blocks_v8. The attribute work file is closed and no text is left after it.
int run_post_v8(Bytes & in, tag_t rm) {
  in.u8();
  const int codes[] = {21640704, 6566208, 6566240};
  const int subtypes[] = {0, 11, 12, 13, 110, 260, 299, 300, 310, 399, 400, 461, 999};
  std::vector<tag_t> made;
  try {
    zjhost::GlobalBlock& postp = *zjhost::block("postp");
    for (int n = in.u8() % 17; n > 0; --n) {
      const std::size_t offset = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % (postp.size() - 3);
      in.copy(postp.data() + offset, 4);
    }
    const int taken = in.u8() % 40;
    for (int slot = 1; slot <= taken && slot <= zjhost::cam::kEventSlots; ++slot) {
      zjhost::cam::EventSlot e;
      e.used = true;
      e.flag1 = slot & 1;
      zjhost::cam::set_event_slot(slot, e);
    }
    while (in.more() && made.size() < 12) {
      const tag_t p = zjhost::rm::create_entity(rm, 107, 0);
      made.push_back(p);
      const int header[4] = {0, 0, subtypes[in.u8() % (sizeof subtypes / sizeof subtypes[0])], 0};
      et0701(&p, header);
      for (int r = in.u8() % 4; r > 0; --r) {
        const std::uint8_t choice = in.u8();
        const int code = codes[(choice >> 1) % 3];
        if ((choice & 1) != 0) {
          zjhost::rm::Record record = varnel_fuzz::record_of(
              in, 64, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
          zjhost::rm::add_record(p, code, std::move(record), false);
          continue;
        }
        std::vector<int> words(static_cast<std::size_t>((in.u8() << 8 | in.u8()) % 2200));
        const std::uint8_t filler = in.u8();
        for (int& w : words) w = in.more() ? in.value<std::int32_t>() : static_cast<int>(filler * 0x01010101u);
        for (int k = in.u8() % 8; k > 0 && !words.empty(); --k) {
          const std::size_t at = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % words.size();
          words[at] = in.value<std::int32_t>();
        }
        const int count = static_cast<int>(words.size());
        if (count > 0) rm202(&p, &code, &count, words.data());
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses is reported, not survived silently.
  }
  const int texts = zjhost::rm::live_texts();
  try {
    cam_fix_pset_blocks_v8();
  } catch (const Orv::Error::Exception&) {
    // A record of another layout is refused by the host.
  }
  if (zjhost::files::open_work_files() != 0 || zjhost::rm::live_texts() != texts) __builtin_trap();
  return 0;
}
}  // namespace

constexpr std::uint8_t kOperBoundaryMarker = 0xAD;

// Operations with old boundary records at any length, then the boundary pass on each.
void run_oper_boundaries(Bytes& in, tag_t rm) {
  const int subtypes[] = {0, 11, 13, 110, 210, 211, 260, 310, 320, 330, 100};
  const int codes[] = {343625443, 342249155, 4536514, 338382595, 402742913, zjhost::rm::rtc(1278), 1275223619};
  const char* const blocks[] = {"millgp", "pockep", "cavitp", "globap"};
  std::vector<tag_t> made, operations;
  try {
    while (in.more() && made.size() < 32) {
      const int subtype = subtypes[in.u8() % 11];
      const tag_t op = zjhost::rm::create_entity(rm, 100, subtype);
      made.push_back(op);
      operations.push_back(op);
      const std::uint8_t flags = in.u8();
      if (flags & 1) zjhost::cam::add_operation_header(op, subtype);
      tag_t pset = NULL_TAG;
      if (flags & 2) {
        pset = zjhost::rm::create_entity(rm, 107, subtype);
        made.push_back(pset);
        zjhost::cam::link_parameter_set(op, pset);
      }
      for (int p = (flags & 4) ? 4 : 0; p > 0; --p) {
        const tag_t holder = (in.u8() & 1) && pset != NULL_TAG ? pset : op;
        zjhost::GlobalBlock* image = zjhost::cam::entity_block(holder, blocks[in.u8() % 4]);
        const std::size_t offset = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % image->size();
        const std::int32_t value = static_cast<std::int8_t>(in.u8());
        for (std::size_t k = 0; k < 4 && offset + k < image->size(); ++k)
          image->data()[offset + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k));
      }
      for (int g = in.u8() % 4; g > 0; --g) {
        const int kind = 1 + in.u8() % 4;
        const tag_t geometry = zjhost::rm::create_entity(rm, RM_TYPE_CAM_GEOMETRY, kind);
        made.push_back(geometry);
        et0103(&op, &geometry, &kind);
        for (int r = in.u8() % 8; r > 0; --r) {
          const int code = codes[in.u8() % 7];
          zjhost::rm::Record record = varnel_fuzz::record_of(
              in, 96, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
          zjhost::rm::add_record(geometry, code, std::move(record), false);
        }
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to write is reported, not survived silently.
  }
  for (tag_t op : operations) {
    try {
      cam_convert_oper_boundaries(op);
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read or write is reported, not survived silently.
    }
    if (zjhost::files::open_work_files() != 0 || zjhost::cam::boundary_work_open() != 0) __builtin_trap();
    if (zjhost::cmem_live_pools() != 0 || UPDATE_ask_lock_state()) __builtin_trap();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  Bytes in(data, size);
  tag_t part = zjhost::create_part("fuzz_cam.prt");
  CONTEXT_set_work_part(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> made;
  if (in.more() && data[0] == kRegionMarker) {
    in.u8();
    try {
      run_region_grid(in, rm);
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read or write is reported, not survived silently.
    }
    if (zjhost::files::open_file_count() != 0 || zjhost::files::open_work_files() != 0) __builtin_trap();
    return 0;
  }
  if (in.more() && data[0] == kPostV8Marker) return run_post_v8(in, rm);
  if (in.more() && data[0] == kPsetLayoutMarker) {
    in.u8();
    run_pset_layouts(in, rm, made);
    return 0;
  }
  if (in.more() && data[0] == kOperToolsMarker) {
    in.u8();
    try {
      run_oper_tool_steps(in, rm);
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to write is reported, not survived silently.
    }
    return 0;
  }
  if (in.more() && data[0] == kPostDataMarker) return run_post_data(in, rm);
  if (in.more() && data[0] == kGeometryLinksMarker) return run_geometry_links(in, rm);
  if (in.more() && data[0] == kPlmMarker) {
    in.u8();
    try {
      run_plm_conversion(in, rm);
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read or write is reported, not survived silently.
    }
    if (zjhost::files::open_file_count() != 0 || zjhost::files::open_work_files() != 0) __builtin_trap();
    if (zjhost::cmem_live_pools() != 0 || zjhost::cam::ncm_live() != 0) __builtin_trap();
    return 0;
  }
  if (in.more() && data[0] == kOperBoundaryMarker) return in.u8(), run_oper_boundaries(in, rm), 0;
  if (in.more() && data[0] == kGeometryMarker) {
    in.u8();
    run_geometry_layouts(in, rm);
    return 0;
  }
  try {
    while (in.more() && made.size() < 48) {
      const int type = kTypes[in.u8() % (sizeof kTypes / sizeof kTypes[0])];
      const int subtype = kSubtypes[in.u8() % (sizeof kSubtypes / sizeof kSubtypes[0])];
      tag_t e = zjhost::rm::create_entity(rm, type, subtype);
      const std::uint8_t flags = in.u8();
      if (flags & 1) zjhost::cam::add_operation_header(e, subtype);
      if ((flags & 2) && !made.empty()) zjhost::cam::link_parameter_set(e, made.back());
      if (flags & 4) {
        for (int p = 0; p < 4; ++p) {
          zjhost::GlobalBlock* image = zjhost::cam::entity_block(e, kBlocks[in.u8() % kBlockChoices]);
          std::size_t offset = (static_cast<std::size_t>(in.u8()) << 8 | in.u8()) % image->size();
          std::uint8_t bytes[8];
          in.copy(bytes, sizeof bytes);
          for (std::size_t k = 0; k < sizeof bytes && offset + k < image->size(); ++k) image->data()[offset + k] = bytes[k];
        }
      }
      if (flags & 8) {
        std::string name(in.u8() % 8, '\0');
        for (char& ch : name) ch = static_cast<char>(in.u8());
        Orv::OM::UserObjectName::Set(e, name);
      }
      if (flags & 16) add_old_values(in, e, type, subtype);
      if (flags & 32) add_strings(in, e);
      made.push_back(e);
      if (flags & 64) run_accessors(in, e, made);
      if (flags & 128) add_drive_geometry(in, e, type, subtype, made);
      const int records = in.u8() % 8;
      for (int r = 0; r < records; ++r) {
        const int code = code_choice(in.u8());
        zjhost::rm::Record record =
            varnel_fuzz::record_of(in, 96, [&made](std::uint8_t i) { return varnel_fuzz::made_entity(made, i); }, 64);
        zjhost::rm::add_record(e, code, std::move(record), false);
      }
    }
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  try {
    convert_old_tools();
    convert_parameter_entity_file();
  } catch (const Orv::Error::Exception&) {
    // Old values of another layout are refused by the host.
  }
  if (zjhost::files::open_file_count() != 0 || zjhost::files::open_work_files() != 0) __builtin_trap();
  // Groups 37 and 39 of the ladder.
  for (void (*step)() : {cam_convert_drive_geometry_v10, cam_fix_contour_geometry_v16}) {
    try {
      step();
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read or write is reported, not survived silently.
    }
  }
  try {
    K106_cam_convert_psets();
    K106_cam_convert();
    K106_cam_delete_obsolete_entities();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  try {
    cam_trim_entity_names_v6();
    cam_fix_lathe_tool_angles_v6();
    cam_fix_lathe_tool_angles_v7();
  } catch (const Orv::Error::Exception&) {
    // A tool record of another layout is refused by the host.
  }
  // Groups 51, 65, 74, 75 and 76 of the ladder.
  const std::vector<void (*)()> steps = {cam_convert_gssm_opers,  MCE_convert_post_commands,     MCE_convert_pprint_attributes,
                                         cam_convert_pset_settings_v20, cam_fix_groove_psets,
                                         K130_cam_convert_psets,  K130_cam_convert_opers,        K130_cam_convert_psets_450,
                                         K140_cam_convert};
  for (void (*step)() : steps) {
    try {
      step();
    } catch (const Orv::Error::Exception&) {
      // A record the host refuses to read or write is reported, not survived silently.
    }
  }
  // Group 81: the custom-release text is freed on every path.
  const int texts = zjhost::rm::live_texts();
  try {
    K150_cam_convert();
  } catch (const Orv::Error::Exception&) {
    // A record the host refuses to read or write is reported, not survived silently.
  }
  if (zjhost::rm::live_texts() != texts) __builtin_trap();
  if (NCM_get_reference() != nullptr || zjhost::cam::ncm_live() != 0) __builtin_trap();
  if (zjhost::cam::task_live() != 0 || TASK_current_task_exists()) __builtin_trap();
  if (zjhost::cmem_live_pools() != 0) __builtin_trap();
  return 0;
}
