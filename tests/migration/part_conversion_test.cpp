// Version-38 fix-up of migrated parts: package instances of the knowledge model get a
// container each, only in the work part's own migrated version-38 model.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "migration/sylva.h"
#include "varnel/geometry.h"
#include "zjhost/files.h"
#include "zjhost/migration.h"
#include "zjhost/modeling.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::kbl::add_instance;
using zjhost::kbl::add_link;

// A migrated work part with its concept-model part and the package instances the
// tests ask for.
struct Migrated {
  tag_t part = NULL_TAG;
  // The concept-model part of the work part. Packages are linked to it, and run() hands it to the
  // fix-up.
  tag_t cm = NULL_TAG;
  // The attribute has two uses: its presence marks the part as migrated, and its value ITEM-1 is
  // what a package's part_guid is compared with.
  explicit Migrated(bool marker = true) {
    part = zjhost::testing::PartBuilder{}.workPart().version(38).fileName("migrated.prt").build();
    cm = CM_ask_cm_part(part);
    if (marker) PART_sylva_set_part_attribute_value(part, "ZJII_IOP_SYLVA_ITEM", "ITEM-1");
  }
  // The guid is the text of a rule, so a string value carries its own quotes, as in "\"ITEM-1\"".
  // An empty guid gives a package with no part_guid rule at all.
  tag_t package(const std::string& name, const std::string& guid) {
    std::vector<std::pair<std::string, std::string>> rules;
    if (!guid.empty()) rules.emplace_back("part_guid", guid);
    tag_t t = add_instance(part, name, "zj_rq_import_xpk", rules);
    // Without the link the instance would not belong to the concept model that the fix-up is
    // given.
    add_link(cm, t);
    return t;
  }
  void run(int version = 38) { PART__sylva_convert_import_packages(version, CM__ask_part_ptr_of_tag(cm)); }
};

// Searches by tag because the fix-up renames the instances; the tag stays the same.
std::string name_of(tag_t part, tag_t instance) {
  for (const auto& i : zjhost::kbl::instances(part))
    if (i.tag == instance) return i.name;
  return "";
}
std::string rule_of(tag_t part, tag_t instance, const std::string& rule) {
  for (const auto& i : zjhost::kbl::instances(part))
    if (i.tag == instance)
      for (const auto& f : i.formulas)
        if (f.first == rule) return f.second;
  return "<none>";
}

// Six packages or near-packages around one container: own, other, bare and number need a
// container, done already sits below Root:box:, and the instance of some_class is no package.
TEST(PackageFixup, WrapsEachPackageWithoutAContainer) {
  Migrated m;
  tag_t own = m.package("Root:own:", "\"ITEM-1\"");
  tag_t inside = add_instance(m.part, "Root:box:", "zj_rq_sylva_container");
  add_link(m.cm, inside);
  tag_t wrapped = m.package("Root:box:done:", "\"ITEM-1\"");
  tag_t other = m.package("Root:other:", "\"ITEM-2\"");
  tag_t bare = m.package("Root:bare:", "");
  // A part_guid that is a number and not a string; it must count as foreign and not stop the
  // fix-up.
  tag_t number = m.package("Root:number:", "12");
  add_link(m.cm, add_instance(m.part, "Root:rule:", "some_class"));
  m.run();

  std::vector<std::string> containers = zjhost::mig::containers();
  // One each for own, other, bare and number, in the order in which they were linked.
  ASSERT_EQ(containers.size(), 4u);
  // The foreign flag: false only for the part's own item.
  EXPECT_EQ(containers[0].substr(containers[0].find('|')), "|false");
  // An entry is the container's tag, a bar and the flag. A missing or non-string part_guid counts
  // as foreign just like another item's.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(containers[i].substr(containers[i].find('|')), "|true");
  // The container takes the package's place under the parent and the package moves below it, so
  // Root:own: becomes Root:own_container:own:.
  EXPECT_EQ(name_of(m.part, own), "Root:own_container:own:");
  EXPECT_EQ(name_of(m.part, other), "Root:other_container:other:");
  EXPECT_EQ(name_of(m.part, bare), "Root:bare_container:bare:");
  EXPECT_EQ(name_of(m.part, number), "Root:number_container:number:");
  EXPECT_EQ(name_of(m.part, wrapped), "Root:box:done:");  // already in a container
  EXPECT_EQ(rule_of(m.part, own, "%Update"), "false");
  // A package that already had a container is left without the rule, so it was not touched.
  EXPECT_EQ(rule_of(m.part, wrapped, "%Update"), "<none>");
  EXPECT_EQ(zjhost::journal().count("reorder_feature"), 4u);
  EXPECT_EQ(zjhost::journal().count("KLINK_update_design_chain"), 4u);
  // The rule language is started once for the whole run, not once per package.
  EXPECT_EQ(zjhost::journal().count("KBL_init_part"), 1u);
  // The container's feature parameters are no longer initialised.
  tag_t container = static_cast<tag_t>(std::stoul(containers[0]));
  // The flag is reached from the container through its link, the link's feature record and that
  // record's parameters.
  tag_t link = KLINK_ask_klink_of_object(container);
  auto* frec = dynamic_cast<Orv::FEATURE_RECORD*>(
      TAG_ask_pointer_of_tag(OM_ask_tag(TAG_ask_pointer_of_tag(link), Orv::KLINK::frecAttId)));
  ASSERT_NE(frec, nullptr);
  EXPECT_FALSE(OM_ask_logical(FREC_ask_parms_of_frec(frec), Orv::RQ_feature_parms::initializedAttId));
  EXPECT_EQ(zjhost::kbl::live_values(), 0);
  EXPECT_EQ(zjhost::rm::live_texts(), 0);
}

TEST(PackageFixup, LeavesOtherPartsAlone) {
  struct Case {
    const char* what;
    int version;
    bool marker;
    bool other_part;
    bool unloaded;
  };
  // Each row breaks one condition and keeps the others, so a failing row names the check that was
  // lost.
  const Case cases[] = {
      {"version 37", 37, true, false, false},   {"version 39", 39, true, false, false},
      {"no marker", 38, false, false, false},   {"another part's model", 38, true, true, false},
      {"attributes unloaded", 38, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    Migrated m(c.marker);
    m.package("Root:own:", "\"ITEM-1\"");
    if (c.unloaded) zjhost::rm::set_chain_unloaded(m.part, 11, true);
    // Done after the packages are built: the model handed to run() then belongs to a part that is
    // no longer the work part.
    if (c.other_part) CONTEXT_set_work_part(zjhost::create_part("other.prt"));
    MACH__checking_level = 0;
    m.run(c.version);
    EXPECT_TRUE(zjhost::mig::containers().empty());
    // The conditions are tested before the rule language is started, so a part that is passed over
    // does not pay for it or change by it.
    EXPECT_EQ(zjhost::journal().count("KBL_init_part"), 0u);
  }
}

// The start can fail in two ways: the call returns a non-zero result, or it sets a status. Both
// have to end in the same message and with no container made.
TEST(PackageFixup, TheRuleLanguageMustStart) {
  for (bool by_result : {false, true}) {
    zjhost::testing::reset();
    Migrated m;
    m.package("Root:own:", "\"ITEM-1\"");
    if (by_result)
      zjhost::answers().push_int("KBL_init_part", 1);
    else
      zjhost::kbl::set_init_status(m.part, 4321);
    std::string text;
    // The inner catch only reads the text; the exception is thrown on so that error_code still
    // sees it.
    int code = zjhost::testing::error_code([&] {
      try {
        m.run();
      } catch (Orv::Error::Exception& e) {
        text = e.askText();
        throw;
      }
    });
    // A bad result carries no error code, so the exception has code 0 and only its text shows that
    // the start failed.
    EXPECT_EQ(code, by_result ? 0 : 4321);
    EXPECT_NE(text.find("Failed to initialize RQ"), std::string::npos) << text;
    EXPECT_TRUE(zjhost::mig::containers().empty());
  }
}

TEST(PackageFixup, RunsFromTheModelingSteps) {
  Migrated m;
  m.package("Root:own:", "\"ITEM-1\"");
  // The conversion step is entered with the concept model as the current part.
  CM__set_current_part_ptr(m.cm);
  Orv::PSLOAD_data data;
  data.part = m.part;
  int error = 0;
  cm_ftn_part_convert(38, m.cm, &data, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(zjhost::mig::containers().size(), 1u);
}

// Every host call of a fix-up failed in turn: the error reaches the caller and no
// text, value or storage stays behind.
TEST(PackageFixup, AFailingHostCallLeavesNothingBehind) {
  auto prepare = [](Migrated& m) {
    m.package("Root:own:", "\"ITEM-1\"");
    m.package("Root:other:", "\"ITEM-2\"");
  };
  std::vector<std::pair<std::string, int>> calls;
  {
    zjhost::testing::reset();
    Migrated m;
    prepare(m);
    // Switched on after the set-up and off right after the run, so the calls of building the part
    // are not taken for calls of the fix-up.
    zjhost::journal().watch_all(true);
    m.run();
    zjhost::journal().watch_all(false);
    std::map<std::string, int> seen;
    // Storage calls, those starting with SM_, are left out. The counter starts at 1 for each name,
    // which gives the nth that raise() is told.
    for (const auto& c : zjhost::journal().calls())
      if (c.name.rfind("SM_", 0) != 0) calls.emplace_back(c.name, ++seen[c.name]);
  }
  ASSERT_GT(calls.size(), 30u);
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    // Taken before the part is built and compared after the inner scope has closed, so storage
    // held by the set-up counts too. The text count is taken after the set-up and covers the
    // fix-up alone.
    std::size_t blocks = zjhost::live_blocks();
    {
      Migrated m;
      prepare(m);
      int texts = zjhost::rm::live_texts();
      zjhost::faults().raise(name, 777001, nth);
      int raised = zjhost::testing::error_code([&] { m.run(); });
      zjhost::faults().clear();
      // 0 is allowed because some failures do not have to stop the fix-up; another code would mean
      // that the original error was lost.
      EXPECT_TRUE(raised == 0 || raised == 777001) << raised;
      EXPECT_EQ(zjhost::rm::live_texts(), texts);
      EXPECT_EQ(zjhost::kbl::live_values(), 0);
    }
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

}  // namespace
