// Shading materials and textures: the QJ2 rebuild of assigned pairs under combined
// names (shadow occurrences, duplicates, raster images, type-4 masks, standard and
// unassigned entities), the V40 flag word, the QJ6 repair of double texture
// assignments and of CgFX texture spaces, the transient-modification mark, and a
// host error or a storage failure at each host call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/pending.h"
#include "varnel/views.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::rtc;
using zjhost::testing::PartBuilder;
using Tags = std::vector<tag_t>;

constexpr int kOldMaterialLink = 1522, kOldTextureLink = 1520;
constexpr const char* kFile = "varnel/no/ind/sh_mattex_conversion";

SH_material_s material_record(const std::string& name, int type = 0, int flags = 0, int mask = 0) {
  SH_material_s r;
  std::strncpy(r.name, name.c_str(), sizeof r.name - 1);
  r.type = type;
  r.flags = flags;
  r.mask = mask;
  return r;
}
SH_texture_s texture_record(const std::string& name, int type = 0, double mode = 0.0, int space = 0) {
  SH_texture_s r;
  std::strncpy(r.name, name.c_str(), sizeof r.name - 1);
  r.type = type;
  r.mode = mode;
  r.space = space;
  return r;
}

struct Part {
  PartBuilder b;
  explicit Part(int version = 39) { b.workPart().version(version); }
  tag_t material(const std::string& name, int type = 0, int flags = 0, int mask = 0) {
    return zjhost::views::create_material(b.part(), material_record(name, type, flags, mask));
  }
  tag_t cgfx(const std::string& name, int flag) {
    return zjhost::views::create_material(b.part(), material_record(name, 18), true, flag);
  }
  tag_t texture(const std::string& name, int type = 0, double mode = 0.0, int space = 0) {
    return zjhost::views::create_texture(b.part(), texture_record(name, type, mode, space));
  }
  // A solid body with its old material and texture link records.
  tag_t body() {
    b.entity(70, 0).ints(rtc(kOldMaterialLink), {1}).ints(rtc(kOldTextureLink), {2});
    return b.last();
  }
};

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }
std::vector<std::string> names(const Tags& tags) {
  std::vector<std::string> out;
  for (tag_t t : tags) out.push_back(name_of(t));
  return out;
}
std::vector<std::string> materials_of(tag_t object) { return names(zjhost::views::material_links(object)); }
std::vector<std::string> textures_of(tag_t object) { return names(zjhost::views::texture_links(object)); }
int records(tag_t entity, int index) {
  int n = 0;
  rm503(&entity, &RM__record_type_codes[index], &n);
  return n;
}
std::size_t calls(const char* name) { return zjhost::journal().count(name); }
SH_texture_s read_texture(tag_t t) {
  SH_texture_s r;
  MATTEX_read_texture(t, &r);
  return r;
}
SH_material_s read_material(tag_t m) {
  SH_material_s r;
  MATTEX_read_material(m, &r);
  return r;
}
tag_t find_texture(tag_t part, const std::string& name) {
  for (tag_t t : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), RM_TYPE_SHADING_TEXTURE))
    if (name_of(t) == name) return t;
  return NULL_TAG;
}

class ShMattex : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
};

// A material's objects get "<material>/<texture>" pairs: copies of the material and
// of the object's first texture, or a new texture "<material>/Untextured"; a texture's
// objects get "Textured/<texture>" with a new material. Old link records go, the old
// entities are logged for deletion and the display hears of the last object's pair.
TEST_F(ShMattex, AssignedMaterialsAndTexturesBecomeCombinedPairs) {
  Part p;
  const tag_t steel = p.material("Steel", 0, 5, 9), wood = p.texture("Wood", 1, 1.0, 4);
  const tag_t textured = p.body(), plain = p.body();
  p.b.build();
  ES_link_material(textured, steel);
  ES_link_texture(textured, wood);
  ES_link_material(plain, steel);

  SH_MATTEX_qj2_convert_to_same_mattex_name();

  EXPECT_EQ(materials_of(textured), (std::vector<std::string>{"Steel", "Steel/Wood", "Textured/Wood"}));
  EXPECT_EQ(textures_of(textured), (std::vector<std::string>{"Wood", "Steel/Wood", "Textured/Wood"}));
  EXPECT_EQ(materials_of(plain), (std::vector<std::string>{"Steel", "Steel/Untextured"}));
  EXPECT_EQ(textures_of(plain), (std::vector<std::string>{"Steel/Untextured"}));
  for (tag_t body : {textured, plain}) {
    EXPECT_EQ(records(body, kOldMaterialLink), 0);
  }
  // The new texture of the untextured body deleted no old texture link.
  EXPECT_EQ(records(textured, kOldTextureLink), 0);
  EXPECT_EQ(records(plain, kOldTextureLink), 1);
  // The copies keep the old records.
  const SH_material_s copy = read_material(MATTEX_find_material_by_name("Steel/Wood"));
  EXPECT_EQ(copy.flags, 5);
  EXPECT_EQ(copy.mask, 9);
  EXPECT_EQ(read_texture(find_texture(p.b.part(), "Steel/Wood")).space, 4);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(steel));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(wood));
  const auto replaced = zjhost::journal().calls_of("SH_lwrt_replace_old_tag");
  ASSERT_EQ(replaced.size(), 2u);
  const auto tag_arg = [](tag_t t) { return std::to_string(t); };
  EXPECT_EQ(replaced[0].args,
            (std::vector<std::string>{tag_arg(steel), tag_arg(MATTEX_find_material_by_name("Steel/Untextured")), "0",
                                      tag_arg(find_texture(p.b.part(), "Steel/Untextured"))}));
  EXPECT_EQ(replaced[1].args,
            (std::vector<std::string>{"0", tag_arg(MATTEX_find_material_by_name("Textured/Wood")), tag_arg(wood),
                                      tag_arg(find_texture(p.b.part(), "Textured/Wood"))}));
  EXPECT_FALSE(zjhost::part_transient(p.b.part()));
}

// A pair that exists already is linked and nothing is copied.
TEST_F(ShMattex, AnExistingCombinedPairIsLinked) {
  Part p;
  const tag_t a = p.material("A"), t = p.texture("T");
  const tag_t pair_m = p.material("A/T"), pair_t = p.texture("A/T");
  const tag_t body = p.body();
  p.b.build();
  ES_link_material(body, a);
  ES_link_texture(body, t);
  zjhost::journal().watch("ES_copy_material_object");
  SH_MATTEX_qj2_convert_to_same_mattex_name();
  EXPECT_EQ(zjhost::views::material_links(body), (Tags{a, pair_m, zjhost::views::material_links(body)[2]}));
  EXPECT_EQ(zjhost::views::texture_links(body)[1], pair_t);
  // Only the texture conversion ("Textured/T") copies.
  EXPECT_EQ(calls("ES_copy_material_object"), 1u);
  EXPECT_EQ(records(body, kOldMaterialLink), 0);
  EXPECT_EQ(records(body, kOldTextureLink), 0);
}

// Raster images are left alone; type-4 materials are not converted and their
// same-named textures get the mask words their mode asks for.
TEST_F(ShMattex, RasterImagesAndType4Masks) {
  struct Case {
    double mode;
    std::vector<int> masks;
    int material_mask;
  } cases[] = {{2.0, {0xfffff, 0xfffff, 0xfffff, 0xfffff}, 0xfffff},
               {3.0 + 1e-12, {1, 0xfffff, 0xfffff, 1}, 0xfffff},
               {1.0, {1, 1, 1, 1}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    zjhost::testing::reset();
    Part p;
    const tag_t raster = p.material("ZJraster_imageX"), image = p.material("Img", 4);
    const tag_t tex = p.texture("Img", 0, c.mode);
    SH_texture_s r = read_texture(tex);
    std::fill(r.mask, r.mask + 4, 1);
    MATTEX_update_texture(tex, &r);
    const tag_t body = p.body();
    p.b.build();
    ES_link_material(body, raster);
    ES_link_material(body, image);
    SH_MATTEX_qj2_convert_to_same_mattex_name();
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(raster));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(image));
    EXPECT_EQ(materials_of(body), (std::vector<std::string>{"ZJraster_imageX", "Img"}));
    const SH_texture_s after = read_texture(tex);
    EXPECT_EQ(std::vector<int>(after.mask, after.mask + 4), c.masks);
    EXPECT_EQ(read_material(image).mask, c.material_mask);
  }
}

// Stubs are skipped, a second listing of a body is dropped with its line, a shadow
// moves its link to a real occurrence without a material, and a shadow whose real
// occurrence has one keeps nothing and is not reported.
TEST_F(ShMattex, ShadowOccurrencesAndDuplicates) {
  Part p;
  const tag_t m = p.material("M"), other = p.material("Other");
  const tag_t solid = p.body(), free_real = p.body(), taken_real = p.body();
  const tag_t shadow1 = p.body(), shadow2 = p.body();
  p.b.build();
  const tag_t stub = zjhost::make_stub("other.prt");
  zjhost::occ::set_shadow_occurrence(shadow1, free_real);
  zjhost::occ::set_shadow_occurrence(shadow2, taken_real);
  ES_link_material(taken_real, other);
  for (tag_t o : {solid, stub, solid, shadow1, shadow2}) ES_link_material(o, m);
  zjhost::clear_system_log();

  SH_MATTEX_qj2_convert_to_same_mattex_name();

  const std::string log = zjhost::system_log();
  EXPECT_NE(log.find("Materials/Texures Conversion: eliminated improper duplicate material/texture assignment to >>" +
                     std::to_string(solid) + "\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Materials/Texures Conversion: moved association from shadow to real occurrence >>" +
                     std::to_string(shadow1) + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(">>" + std::to_string(shadow2) + "\n"), std::string::npos) << log;
  EXPECT_EQ(materials_of(solid), (std::vector<std::string>{"M", "M", "M/Untextured"}));
  EXPECT_EQ(materials_of(free_real), (std::vector<std::string>{"M", "M/Untextured"}));
  EXPECT_EQ(records(free_real, kOldMaterialLink), 0);
  EXPECT_EQ(materials_of(taken_real), (std::vector<std::string>{"Other", "Other/Untextured"}));
  EXPECT_EQ(materials_of(shadow2), (std::vector<std::string>{"M"}));
  EXPECT_EQ(materials_of(stub), (std::vector<std::string>{"M"}));
}

// A material whose only object is a stub has no object left: it is logged for
// deletion and the display hears of no replacement.
TEST_F(ShMattex, NoObjectLeftReportsNoReplacement) {
  Part p;
  const tag_t m = p.material("M");
  p.b.build();
  ES_link_material(zjhost::make_stub("other.prt"), m);
  SH_MATTEX_qj2_convert_to_same_mattex_name();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(m));
  EXPECT_EQ(calls("SH_lwrt_replace_old_tag"), 0u);
}

// Standard materials and textures that the part holds with other settings go;
// unassigned ones are handed to the host's conversion and go; a standard entry
// without a name finds nothing (not the part's nameless material).
TEST_F(ShMattex, StandardAndUnassignedEntities) {
  Part p;
  const tag_t differs = p.material("Std1", 2), same = p.material("Std2", 1);
  const tag_t nameless = p.material("", 4, 0, 0);
  const tag_t std_tex = p.texture("StdT", 1, 0.0, 3), own_tex = p.texture("Own");
  p.b.build();
  zjhost::views::set_standard_materials(
      {material_record("Std1", 1), material_record("Std2", 1), material_record("", 1), material_record("None")});
  zjhost::views::set_standard_textures({texture_record("StdT", 1, 0.0, 0)});
  zjhost::journal().watch("ES_read_texture_objects");

  SH_MATTEX_qj2_convert_to_same_mattex_name();

  // Both kinds of unassigned candidates are collected before any is converted, so
  // that nothing the conversion makes is taken for one.
  const auto& journal = zjhost::journal().calls();
  std::size_t last_collect = 0, first_convert = journal.size();
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].name == "ES_read_texture_objects") last_collect = i;
    if (journal[i].name == "SH_MATTEX_convert_to_mattex_material" && first_convert == journal.size()) first_convert = i;
  }
  EXPECT_LT(last_collect, first_convert);
  for (tag_t t : {differs, same, std_tex, own_tex}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t)) << t;
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(nameless));
  const auto converted = zjhost::journal().calls_of("SH_MATTEX_convert_to_mattex_material");
  ASSERT_EQ(converted.size(), 1u);
  EXPECT_EQ(converted[0].args, (std::vector<std::string>{"0", std::to_string(same), "null", "\"Std2\""}));
  const auto converted_textures = zjhost::journal().calls_of("SH_MATTEX_convert_to_mattex_texture");
  ASSERT_EQ(converted_textures.size(), 1u);
  EXPECT_EQ(converted_textures[0].args[1], std::to_string(own_tex));
  EXPECT_EQ(calls("SH_MATTEX_has_different_material_attrs"), 2u);
  EXPECT_EQ(calls("SH_MATTEX_has_different_texture_attrs"), 1u);
}

TEST_F(ShMattex, FlagWordsAreRepacked) {
  const std::map<int, int> cases = {{0x16, 7}, {0x09, 0}, {0x02, 1}, {0x04, 2}, {0x10, 4}, {-1, 7}, {0, 0}};
  Part p(40);
  std::map<tag_t, int> expected;
  for (const auto& [flags, repacked] : cases) expected[p.material("F" + std::to_string(flags), 0, flags)] = repacked;
  p.b.build();
  SH_MATTEX_convert_material_flags_v40();
  for (const auto& [m, repacked] : expected) EXPECT_EQ(read_material(m).flags, repacked) << name_of(m);
  EXPECT_FALSE(zjhost::part_transient(p.b.part()));
}

// The objects a texture lists twice or more, found by the pairwise count of the
// list, are rebuilt: their distinct textures in link order, each with its material of
// the same name when there is one. Objects listed once keep their links.
TEST_F(ShMattex, DoubleTextureAssignmentsAreRebuilt) {
  Part p(46);
  const tag_t t1 = p.texture("T1"), t2 = p.texture("T2");
  const tag_t m1 = p.material("T1"), x = p.material("X");
  const tag_t b1 = p.body(), b2 = p.body(), b3 = p.body();
  p.b.build();
  for (tag_t o : {b1, b2, b1, b3, b3, b3}) ES_link_texture(o, t1);
  ES_link_texture(b1, t2);
  for (tag_t o : {b1, b2, b3}) ES_link_material(o, x);

  // The pairwise count the repair must agree with.
  Tags listed = zjhost::views::mattex_objects(t1), expected;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i] == NULL_TAG) continue;
    const tag_t o = listed[i];
    int n = 0;
    for (tag_t& e : listed)
      if (e == o) ++n, e = NULL_TAG;
    if (n >= 2) expected.push_back(o);
  }
  ASSERT_EQ(expected, (Tags{b1, b3}));

  SH_MATTEX_qj6_fix_multiple_mattex_assignment();

  EXPECT_EQ(zjhost::views::texture_links(b1), (Tags{t1, t2}));
  EXPECT_EQ(zjhost::views::material_links(b1), (Tags{m1}));  // T2 has no material
  EXPECT_EQ(zjhost::views::texture_links(b3), (Tags{t1}));
  EXPECT_EQ(zjhost::views::material_links(b3), (Tags{m1}));
  EXPECT_EQ(zjhost::views::texture_links(b2), (Tags{t1}));
  EXPECT_EQ(zjhost::views::material_links(b2), (Tags{x}));
  EXPECT_FALSE(zjhost::part_transient(p.b.part()));
}

TEST_F(ShMattex, UnsetCgfxMaterialsGetTextureSpace11) {
  struct Case {
    bool cgfx;
    int flag;
    int space;
    int expected;
    std::size_t writes;
  } cases[] = {{true, 0, 5, 11, 1}, {true, 1, 5, 5, 0}, {false, 0, 5, 5, 0}, {true, 0, 11, 11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cgfx) + " " + std::to_string(c.flag) + " " + std::to_string(c.space));
    zjhost::testing::reset();
    Part p(46);
    if (c.cgfx)
      p.cgfx("Fx", c.flag);
    else
      p.material("Fx", 18);
    const tag_t tex = p.texture("Fx", 0, 0.0, c.space);
    p.b.build();
    zjhost::journal().watch("MATTEX_update_texture");
    SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting();
    EXPECT_EQ(read_texture(tex).space, c.expected);
    EXPECT_EQ(calls("MATTEX_update_texture"), c.writes);
  }
}

// An unnamed material finds the first unnamed texture, and an unnamed texture the
// first unnamed material, as named ones find theirs.
TEST_F(ShMattex, UnnamedMaterialsAndTexturesFindEachOther) {
  {
    Part p(46);
    const tag_t t = p.texture(""), m = p.material("");
    const tag_t body = p.body();
    p.b.build();
    ES_link_texture(body, t);
    ES_link_texture(body, t);
    SH_MATTEX_qj6_fix_multiple_mattex_assignment();
    EXPECT_EQ(zjhost::views::texture_links(body), (Tags{t}));
    EXPECT_EQ(zjhost::views::material_links(body), (Tags{m}));
  }
  {
    zjhost::testing::reset();
    Part p;
    const tag_t image = p.material("", 4), tex = p.texture("", 0, 2.0);
    const tag_t body = p.body();
    p.b.build();
    ES_link_material(body, image);
    SH_MATTEX_qj2_convert_to_same_mattex_name();
    const SH_texture_s after = read_texture(tex);
    EXPECT_EQ(std::vector<int>(after.mask, after.mask + 4), std::vector<int>(4, 0xfffff));
    EXPECT_EQ(read_material(image).mask, 0xfffff);
  }
  {
    zjhost::testing::reset();
    Part p(46);
    p.cgfx("", 0);
    const tag_t tex = p.texture("", 0, 0.0, 5);
    p.b.build();
    SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting();
    EXPECT_EQ(read_texture(tex).space, 11);
  }
}

// The QJ2 and QJ6 steps clear only a mark they set.
TEST_F(ShMattex, AMarkSetBeforeTheStepStays) {
  Part p(39);
  p.b.build();
  for (void (*step)() : {SH_MATTEX_qj2_convert_to_same_mattex_name, SH_MATTEX_qj6_fix_multiple_mattex_assignment,
                         SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting}) {
    PART_set_transient_mod(p.b.part());
    step();
    EXPECT_TRUE(zjhost::part_transient(p.b.part()));
    PART_clear_transient_mod(p.b.part());
    step();
    EXPECT_FALSE(zjhost::part_transient(p.b.part()));
  }
}

// One part with something for every step.
void build_everything() {
  Part p(39);
  const tag_t steel = p.material("Steel"), wood = p.texture("Wood"), image = p.material("Img", 4);
  const tag_t img_tex = p.texture("Img", 0, 2.0);
  p.cgfx("Fx", 0);
  p.texture("Fx", 0, 0.0, 5);
  p.material("Loose");
  const tag_t b1 = p.body(), b2 = p.body(), real = p.body(), shadow = p.body();
  p.b.build();
  zjhost::occ::set_shadow_occurrence(shadow, real);
  for (tag_t o : {b1, b1, b2, shadow}) ES_link_material(o, steel);
  ES_link_material(b1, image);
  for (tag_t o : {b1, b2, b1}) ES_link_texture(o, wood);
  ES_link_texture(b2, img_tex);
  zjhost::views::set_standard_materials({material_record("Loose", 3)});
  zjhost::views::set_standard_textures({texture_record("Wood", 3)});
}

struct Outcome {
  int code = 0;
  bool stamped = false;
};
Outcome run_steps() {
  Outcome out;
  try {
    SH_MATTEX_qj2_convert_to_same_mattex_name();
    SH_MATTEX_convert_material_flags_v40();
    SH_MATTEX_qj6_fix_multiple_mattex_assignment();
    SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting();
  } catch (const Orv::Error::Exception& e) {
    out.code = e.askCode();
    for (const auto& l : e.Locations()) out.stamped = out.stamped || l.first == kFile;
  }
  return out;
}

// Services that give something back (their failure is recorded, not raised).
bool releases(const std::string& name) {
  return name == "SM_free" || name == "OM_delete_object" || name == "PART_clear_transient_mod";
}

// A host error at each host call the steps make, in turn: it reaches the caller
// stamped with the file, the mark is cleared and every array is given back.
TEST_F(ShMattex, EveryHostCallFailsCleanly) {
  build_everything();
  zjhost::faults().count_calls(true);
  const std::size_t before = zjhost::live_blocks();
  ASSERT_EQ(run_steps().code, 0);
  EXPECT_EQ(zjhost::live_blocks(), before);
  std::vector<std::string> services;
  for (const auto& [name, n] : zjhost::faults().call_counts())
    if (n > 0 && !releases(name)) services.push_back(name);
  zjhost::faults().clear();
  for (const char* used :
       {"ARRAY_chg_siz_area", "OM_create_tag_set", "OCC_ask_real_occurrence", "ES_copy_material_object",
        "SH_MATTEX_create_new_texture", "MATTEX_update_texture", "PART_set_transient_mod"})
    EXPECT_NE(std::find(services.begin(), services.end(), used), services.end()) << used;
  for (const std::string& service : services) {
    SCOPED_TRACE(service);
    zjhost::testing::reset();
    build_everything();
    const std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().raise(service, 4711);
    const Outcome o = run_steps();
    zjhost::faults().clear();
    EXPECT_EQ(o.code, 4711);
    EXPECT_TRUE(o.stamped);
    EXPECT_FALSE(zjhost::part_transient(CONTEXT_ask_work_part()));
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

// Storage refused at each allocation in turn: the steps stop with the storage error
// (never going on with a missing list; a list of which only the count is needed may
// be missing) and give back what they took.
TEST_F(ShMattex, RefusedStorageRaisesTheStorageError) {
  build_everything();
  zjhost::faults().count_calls(true);
  ASSERT_EQ(run_steps().code, 0);
  int allocations = 0;
  for (const auto& [name, n] : zjhost::faults().call_counts())
    if (name == "SM_alloc" || name == "SM_realloc" || name == "Orv::Memory::CppMemory::allocate") allocations += n;
  zjhost::faults().clear();
  int refused = 0;
  for (int nth = 1; nth <= allocations; ++nth) {
    SCOPED_TRACE(nth);
    zjhost::testing::reset();
    build_everything();
    const std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().fail_allocation(nth);
    const Outcome o = run_steps();
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    EXPECT_FALSE(zjhost::part_transient(CONTEXT_ask_work_part()));
    if (o.code == 0) continue;
    ++refused;
    EXPECT_EQ(o.code, SM_ERROR_NO_MEMORY);
    EXPECT_TRUE(o.stamped);
  }
  EXPECT_GT(refused, 3);
}

// No step of the material conversion is a placeholder any more.
TEST_F(ShMattex, NoStepIsAPlaceholder) {
  for (const std::string& step : varnel::pending_steps()) EXPECT_EQ(step.find("SH_MATTEX"), std::string::npos) << step;
}

}  // namespace
