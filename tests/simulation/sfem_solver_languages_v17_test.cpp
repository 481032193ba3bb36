// The V17 solver-language switch: environments of the host's own solver give way to
// their NASTRAN counterparts, with the report in the listing window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/ui.h"

namespace {

using Orv::OM::Object;
using Lines = std::vector<std::string>;

const std::string kSeparator(119, '=');

// The tests set up languages, descriptors and materials, run the switch and compare three results:
// the languages left in the part, the current language on the master, and the exact lines of the
// listing window.
class Languages : public simtest::SimPart {
 protected:
  // Adds the language to the host and to the part in one step. A target that should come from the
  // library must therefore not be made with this helper; model_kind 2 marks the axisymmetric
  // targets.
  tag_t language(const std::string& name, const std::string& solver, bool current = false, int model_kind = 0) {
    const tag_t l = zjhost::sim::add_language(name, solver, model_kind);
    zjhost::sim::add_part_language(l, current);
    return l;
  }
  static Lines part_languages() {
    int count = 0;
    char** names = nullptr;
    SFOM_LANG_ask_anl_langs(&count, &names);
    // The names are copied into strings before the host's array is freed, so the result stays
    // valid afterwards.
    Lines out(names, names + count);
    SFOM_LANG_free_string_array(count, names);
    return out;
  }
  // Read from the master object, not from the part's language list. It is NULL_TAG once the
  // current language has been removed without a successor.
  tag_t current() const { return OM_ask_tag(obj(master_), Orv::ATT_language__SFEM3544); }
  static const Lines& listing() { return zjhost::listing_window_lines(); }
  // Whether a material counts as anisotropic lies in the class of the property set it points to,
  // not in the material's own class or name.
  tag_t material(bool anisotropic, const std::string& name, std::vector<tag_t> users) {
    const tag_t m = make(Orv::PHYS_materialClassId);
    Object* set = OM_create_object(anisotropic ? Orv::SFMAT_material_anisoClassId : Orv::SFMAT_material_isoClassId);
    OM_set_pointer(obj(m), Orv::ATT_material__PHYS_material9343, set);
    Orv::OM::UserObjectName::Set(m, name);
    zjhost::sim::set_material_users(m, std::move(users));
    return m;
  }
};

TEST_F(Languages, TheHostSolverGivesWayToNastranWithTheReportInTheListingWindow) {
  const tag_t old = language("ZJ/FEA/Linear Statics Plus", "ZJ/FEA", true);
  language("ZJ/FEA/Normal Modes", "ZJ/FEA");
  const tag_t kept = language("ANSYS/Normal Modes", "ANSYS");
  // The target is not in the part yet: the host's library brings it.
  zjhost::sim::add_library_language("NASTRAN/Linear Statics Plus", "NASTRAN");
  // Loading the library makes the target known to the host, so the test can locate it and give it
  // descriptors, while the part itself still lacks it.
  SFOM_LANG_load_languages();
  const tag_t target = SFOM_LANG_locate_anl_lang("NASTRAN/Linear Statics Plus");
  const tag_t force_users[] = {make(Orv::SFEM_loadClassId), make(Orv::SFEM_loadClassId)};
  // Force has a counterpart of the same name, so its two loads move over silently. Only moves to a
  // different name are listed in the report.
  const tag_t force = zjhost::sim::add_descriptor(old, 0, "Force", {force_users[0], force_users[1]});
  const tag_t new_force = zjhost::sim::add_descriptor(target, 0, "Force");
  const tag_t pressure = zjhost::sim::add_descriptor(old, 1, "Pressure", {make(Orv::SFEM_loadClassId)});
  const tag_t surface = zjhost::sim::add_descriptor(target, 1, "Surface Pressure");
  // Pressure and Surface Pressure differ in name, so the host is told that they belong together.
  // This pair yields the moved from/to lines.
  zjhost::sim::pair_descriptors(pressure, surface);
  const tag_t gaps[] = {make(Orv::SFEM_bndcondClassId), make(Orv::SFEM_bndcondClassId), make(Orv::SFEM_bndcondClassId)};
  // Gap has no counterpart in the target, so its three users are deleted and reported as "3 of
  // type", "Gap".
  zjhost::sim::add_descriptor(old, 2, "Gap", {gaps[0], gaps[1], gaps[2]});
  zjhost::sim::add_descriptor(old, 3, "Unused");  // no match, nothing deleted: no line
  // Anisotropic materials stay in a non-axisymmetric NASTRAN environment.
  const tag_t user = make(Orv::SFEM_bndcondClassId);
  // The target has model kind 0, so this material must keep its user and leave no line in the
  // report.
  const tag_t aniso = material(true, "CFRP", {user});

  sfem_convert_solver_languages_v17();

  EXPECT_EQ(current(), target);
  // Both ZJ/FEA languages are gone, including the Normal Modes one that was never current, and the
  // target stands ahead of the untouched ANSYS language.
  EXPECT_EQ(part_languages(), (Lines{"NASTRAN/Linear Statics Plus", "ANSYS/Normal Modes"}));
  EXPECT_NE(zjhost::object_of_tag(kept), nullptr);
  EXPECT_EQ(zjhost::object_of_tag(force), nullptr);
  EXPECT_EQ(zjhost::sim::descriptor_users(new_force), (std::vector<tag_t>{force_users[0], force_users[1]}));
  EXPECT_EQ(zjhost::sim::descriptor_users(surface).size(), 1u);
  for (tag_t g : gaps) EXPECT_EQ(zjhost::object_of_tag(g), nullptr);
  EXPECT_EQ(zjhost::sim::material_users(aniso), (std::vector<tag_t>{user}));
  EXPECT_EQ(listing(), (Lines{kSeparator, "Environment", "ZJ/FEA/Linear Statics Plus", "is replaced by current",
                              "NASTRAN/Linear Statics Plus", " ", kSeparator, "Summary of deleted objects:", " ",
                              "3 of type", "Gap", kSeparator, "Objects types moved from/to -", " ", "Pressure",
                              "Surface Pressure"}));
  EXPECT_FALSE(zjhost::listing_window_open());
  // The report goes to the window alone, and the window is closed again afterwards.
  EXPECT_EQ(zjhost::system_log().find("Environment"), std::string::npos);
  EXPECT_EQ(zjhost::sim::axisym_axis(), -1);
}

TEST_F(Languages, AnAxisymmetricTargetRegistersItsAxisValidatesAndUnlinksAnisotropicMaterials) {
  const tag_t old = language("ZJ/FEA/Linear Statics/Axisymmetric", "ZJ/FEA", true);
  // This target is already in the part, and its model kind 2 is what brings in the axis
  // registration and the material rule.
  const tag_t target = language("NASTRAN/Linear Statics/Axisymmetric", "NASTRAN", false, 2);
  zjhost::sim::add_descriptor(old, 0, "Force", {make(Orv::SFEM_loadClassId)});
  zjhost::sim::add_descriptor(target, 0, "Force");
  zjhost::sim::add_descriptor(old, 4, "Shell", {make(Orv::SFEM_loadClassId)});
  zjhost::sim::add_descriptor(target, 4, "Shell");
  // One text is queued although two pairs are validated. The report has one such line, so a
  // validation that returns no text adds nothing.
  zjhost::answers().push_text("SFOM_LANG_validate", "Force: checked");
  const tag_t users[] = {make(Orv::SFEM_bndcondClassId), make(Orv::SFEM_bndcondClassId)};
  // Three materials separate the conditions: an anisotropic one with users is unlinked from both
  // and named once, one without users is not mentioned, and an isotropic one keeps its user.
  const tag_t aniso = material(true, "CFRP", {users[0], users[1]});
  const tag_t unused = material(true, "Unused aniso", {});
  const tag_t iso = material(false, "Steel", {users[0]});

  sfem_convert_solver_languages_v17();

  EXPECT_EQ(current(), target);
  EXPECT_EQ(zjhost::sim::axisym_axis(), 1);
  EXPECT_EQ(zjhost::journal().count("SFOM_LANG_validate"), 2u);  // every matched pair
  EXPECT_TRUE(zjhost::sim::material_users(aniso).empty());
  EXPECT_TRUE(zjhost::sim::material_users(unused).empty());
  EXPECT_EQ(zjhost::sim::material_users(iso).size(), 1u);
  EXPECT_EQ(listing(),
            (Lines{kSeparator, "Environment", "ZJ/FEA/Linear Statics/Axisymmetric", "is replaced by current",
                   "NASTRAN/Linear Statics/Axisymmetric", " ", "Axisymmetric axis is absolute Z",
                   "Axisymmetric plane is absolute X-Z for positive X", " ",
                   "Unlink the following anisotropic material which is not allowed in this environment", "CFRP",
                   kSeparator, "Summary of deleted objects:", "Force: checked"}));
}

TEST_F(Languages, AnAnisotropicMaterialWhoseOnlyUserWentAsAnOrphanIsNotReported) {
  const tag_t old = language("ZJ/FEA/Linear Statics/Axisymmetric", "ZJ/FEA", true);
  const tag_t target = language("NASTRAN/Linear Statics/Axisymmetric", "NASTRAN", false, 2);
  const tag_t orphan = make(Orv::SFEM_bndcondClassId);
  // The orphan is deleted together with its unmatched descriptor, and this has taken effect by the
  // time materials are judged. ANISO1 then has no user left to unlink, while CFRP still has live
  // and is reported once.
  zjhost::sim::add_descriptor(old, 2, "Gap", {orphan});  // no match: its users are deleted
  const tag_t live = make(Orv::SFEM_bndcondClassId);
  material(true, "ANISO1", {orphan});
  const tag_t still_used = material(true, "CFRP", {orphan, live});

  sfem_convert_solver_languages_v17();

  EXPECT_EQ(current(), target);
  EXPECT_EQ(zjhost::object_of_tag(orphan), nullptr);
  EXPECT_EQ(std::count(listing().begin(), listing().end(), "ANISO1"), 0);
  EXPECT_EQ(std::count(listing().begin(), listing().end(),
                       "Unlink the following anisotropic material which is not allowed in this environment"),
            1);
  EXPECT_EQ(std::count(listing().begin(), listing().end(), "CFRP"), 1);
  const std::vector<tag_t> left = zjhost::sim::material_users(still_used);
  EXPECT_EQ(std::count(left.begin(), left.end(), live), 0);
  EXPECT_EQ(zjhost::system_log().find("host misuse"), std::string::npos);
}

// In none of these cases does a target become current, yet the ZJ/FEA languages are removed all
// the same. The cases differ in why no switch happens and in whether a message may be shown.
TEST_F(Languages, WithoutASwitchTheHostSolversLanguagesStillGo) {
  struct Case {
    const char* what;
    const char* current;
    const char* solver;
    bool target_present, target_incomplete;
    int application;
    bool window_opens;
    Lines listing;
  };
  const std::string incomplete = "NASTRAN/Normal Modes";
  const Case cases[] = {
      {"another solver is current", "NASTRAN/Normal Modes", "NASTRAN", false, false, 0, true, {}},
      {"a host environment without a row", "ZJ/FEA/Transient", "ZJ/FEA", false, false, 0, true, {}},
      {"the target is nowhere", "ZJ/FEA/Normal Modes", "ZJ/FEA", false, false, 0, true, {}},
      {"the target is incomplete", "ZJ/FEA/Normal Modes", "ZJ/FEA", true, true, 0, true,
       {"Environment not complete - ", incomplete, "not made current"}},
      {"application 14 shows nothing", "ZJ/FEA/Normal Modes", "ZJ/FEA", true, true, 14, true, {}},
      {"the window does not open", "ZJ/FEA/Normal Modes", "ZJ/FEA", true, true, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    make_part();
    const tag_t first = language(c.current, c.solver, true);
    // A second ZJ/FEA language that is not current is present in every case, so the removal is
    // tested even when a NASTRAN language is current.
    language("ZJ/FEA/Old", "ZJ/FEA");
    tag_t target = NULL_TAG;
    if (c.target_present) {
      target = zjhost::sim::add_language(incomplete, "NASTRAN");
      zjhost::sim::set_language_incomplete(target, c.target_incomplete);
    }
    zjhost::set_current_application(c.application);
    // A status of 0 stands for a window that did not open. The message is then dropped, but the
    // languages must still go.
    if (!c.window_opens) zjhost::faults().status("BASE_LISTWIN_open_device", 0);
    const std::size_t blocks = zjhost::live_blocks();

    sfem_convert_solver_languages_v17();

    // Faults are lifted before the checks, because part_languages and current call the host
    // themselves.
    zjhost::faults().clear();
    EXPECT_EQ(listing(), c.listing);
    const bool host_current = std::string(c.solver) == "ZJ/FEA";
    // With ZJ/FEA current, both languages go and the part is left with none and no current one.
    // Otherwise the NASTRAN language stays and remains current.
    EXPECT_EQ(part_languages(), host_current ? Lines{} : Lines{c.current});
    EXPECT_EQ(current(), host_current ? NULL_TAG : first);
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST_F(Languages, TheSwitchItself) {
  // The part's first language is already the target: nothing switches, no line, but
  // the host hears of the language.
  language("NASTRAN/Normal Modes", "NASTRAN", true);
  // Starts at -1, so the 0 expected below must have been written by the call.
  int count = -1;
  char** lines = nullptr;
  EXPECT_EQ(sfem_switch_environment_v17("NASTRAN/Normal Modes", &count, &lines), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zjhost::journal().count("SFOM_LANG_set_anl_lang_cb"), 1u);
  // A target of 119 characters is looked for; one of 120 raises before anything changes.
  const std::string longest(119, 'N'), too_long(120, 'N');
  // A target that cannot be found is reported by the return code 1775003, not by an exception, so
  // callers have to test the result.
  EXPECT_EQ(sfem_switch_environment_v17(longest.c_str(), &count, &lines), 1775003);
  zjhost::journal().clear();
  // Every host call is recorded from here on, so the empty journal checked below proves that the
  // length is tested before the host is touched.
  zjhost::journal().watch_all(true);
  try {
    sfem_switch_environment_v17(too_long.c_str(), &count, &lines);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), ERROR_INTERNAL_RAISED);
  }
  zjhost::journal().watch_all(false);
  EXPECT_TRUE(zjhost::journal().calls().empty());
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Descriptor name " + too_long + " is > 120 characters.");
  // None of the three calls produced a report, so there is no array to free.
  EXPECT_EQ(lines, nullptr);
}

TEST_F(Languages, AFailingHostCallFreesTheReportAndTurnsLanguageUpdatesBackOn) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        const tag_t old = language("ZJ/FEA/Linear Statics/Axisymmetric", "ZJ/FEA", true);
        // The target is in the library only, so loading it is among the calls that are made to
        // fail. With model kind 2 and an anisotropic material in use, the axis and unlink steps
        // are reached too.
        zjhost::sim::add_library_language("NASTRAN/Linear Statics/Axisymmetric", "NASTRAN", 2);
        zjhost::sim::add_descriptor(old, 0, "Force", {make(Orv::SFEM_loadClassId)});
        zjhost::sim::add_descriptor(old, 1, "Gap", {make(Orv::SFEM_loadClassId)});
        material(true, "CFRP", {make(Orv::SFEM_bndcondClassId)});
      },
      [] {
        const std::size_t blocks = zjhost::live_blocks();
        try {
          SFEM_convert_v17();
        } catch (...) {
          // Language updates are switched off during the work, and the switch belongs to the host,
          // not to the call. Without turning it back to 1 on failure it would stay off for
          // whatever runs next.
          EXPECT_EQ(zjhost::sim::language_update_switch(), 1);
          EXPECT_FALSE(zjhost::listing_window_open());
          throw;
        }
        EXPECT_EQ(zjhost::live_blocks(), blocks);
      },
      [](const std::string& name, int nth) {
        // The predicate picks out calls that undo or release something: the second setting of the
        // update switch, freeing a string array and closing the window.
        return (name == "SFOM_LANG_set_do_update_switch" && nth == 2) || name == "SFOM_LANG_free_string_array" ||
               name == "BASE_LISTWIN_close_device";
      });
}

}  // namespace
