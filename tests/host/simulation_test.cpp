// The host's simulation object model and the services beside it: array members,
// type and subtype cycles, properties, text sets and system expressions.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zjhost/expressions.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

using Orv::OM::Object;

class HostSimulation : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("sim.prt");
    CONTEXT_set_work_part(part_);
  }
  tag_t part_ = NULL_TAG;
};

TEST_F(HostSimulation, ArrayMembersGrowShrinkAndAreWrittenInPlace) {
  Object* o = OM_create_object(Orv::SFEM_FEA_PropertyDescriptorClassId);
  Object* a = OM_create_object(Orv::SFEM_nodeClassId);
  Object* b = OM_create_object(Orv::SFEM_nodeClassId);
  OM_set_array_length(o, Orv::ATT_nNameLink__SFEM_lang8239, 3, nullptr, nullptr);
  const tag_t seven = 7;
  OM_set_tags(o, Orv::ATT_nNameLink__SFEM_lang8239, 2, 1, &seven);
  static_cast<tag_t*>(OM_ask_array_data(o, Orv::ATT_nNameLink__SFEM_lang8239))[0] = 5;
  OM_remove_elems(o, Orv::ATT_nNameLink__SFEM_lang8239, 1, 1, nullptr, nullptr);
  tag_t got[2] = {};
  OM_ask_tags(o, Orv::ATT_nNameLink__SFEM_lang8239, 0, 2, got);
  EXPECT_EQ(got[0], 5u);
  EXPECT_EQ(got[1], 7u);
  EXPECT_THROW(OM_ask_tags(o, Orv::ATT_nNameLink__SFEM_lang8239, 1, 2, got), Orv::Error::Exception);

  const int one = 1;
  OM_set_pointer_elem(o, Orv::ATT_elements__SFEM6635, b, 1, &one);
  OM_set_pointers(o, Orv::ATT_elements__SFEM6635, 0, 1, &a);
  Object* ptrs[2] = {};
  OM_ask_pointers(o, Orv::ATT_elements__SFEM6635, 0, 2, ptrs);
  EXPECT_EQ(ptrs[0], a);
  EXPECT_EQ(ptrs[1], b);
  int count = 0;
  tag_t* referring = nullptr;
  OM_ask_referencing_top_objects(b, 0, &count, &referring);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(referring[0], o->GetTag());
  SM_free(referring);
  OM_vremove_elems(o, Orv::ATT_elements__SFEM6635, 0, 2);
  EXPECT_EQ(OM_ask_array_length(o, Orv::ATT_elements__SFEM6635), 0);

  // Byte arrays take their declared kind.
  OM_set_array_length(o, Orv::ATT_bc_class__SFEM_lang8714, 2, nullptr, nullptr);
  auto* bytes = static_cast<unsigned char*>(OM_ask_array_data(o, Orv::ATT_bc_class__SFEM_lang8714));
  bytes[1] = 9;
  EXPECT_EQ(static_cast<unsigned char*>(OM_ask_array_data(o, Orv::ATT_bc_class__SFEM_lang8714))[1], 9);
}

TEST_F(HostSimulation, EntityCyclesByTypeAndSubtype) {
  const tag_t rm = zjhost::rm_part_of(part_);
  const tag_t a = zjhost::rm::create_entity(rm, RM_TYPE_SIM_PROPERTY, 1);
  const tag_t b = zjhost::rm::create_entity(rm, RM_TYPE_SIM_PROPERTY, 2);
  const tag_t c = zjhost::rm::create_entity(rm, RM_TYPE_SIM_PROPERTY, 2);
  std::vector<tag_t> all, twos;
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_type(part_, RM_TYPE_SIM_PROPERTY, &t) != NULL_TAG;) all.push_back(t);
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_subtype(part_, RM_TYPE_SIM_PROPERTY, 2, &t) != NULL_TAG;)
    twos.push_back(t);
  EXPECT_EQ(all, (std::vector<tag_t>{a, b, c}));
  EXPECT_EQ(twos, (std::vector<tag_t>{b, c}));
  tag_t cursor = b;
  zjhost::rm::delete_entity(b);
  try {
    ES_cycle_entities_by_type(part_, RM_TYPE_SIM_PROPERTY, &cursor);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), zjhost::kStrictDeletedCursor);
  }
}

TEST_F(HostSimulation, PropertiesAreFoundByKeyAndRemovedWithTheirValues) {
  const tag_t owner = zjhost::sim::create(Orv::SFEM_mesh_recipeClassId);
  const tag_t text = zjhost::sim::add_property(owner, nullptr, -41, SFOM_FEM_VALUE_TEXT, 0, "Steel");
  const tag_t named = zjhost::sim::add_property(owner, "Thickness", 0, SFOM_FEM_VALUE_SCALAR, 2.5);
  SFOM_prop_key_t by_id{nullptr, -41, 0}, by_name{"Thickness", 0, 0}, missing{nullptr, -42, 0};
  char* copy = nullptr;
  EXPECT_EQ(SFOM_locate_property(owner, &by_id, nullptr, nullptr, &copy, nullptr, nullptr), text);
  EXPECT_STREQ(copy, "Steel");
  SM_free(copy);
  double value = 0;
  EXPECT_EQ(SFOM_locate_property(owner, &by_name, nullptr, &value, nullptr, nullptr, nullptr), named);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(SFOM_locate_property(owner, &missing, nullptr, nullptr, nullptr, nullptr, nullptr), NULL_TAG);
  const std::size_t objects = zjhost::all_object_tags().size();
  SFOM_remove_property(text);
  EXPECT_EQ(zjhost::all_object_tags().size(), objects - 2);  // the property and its value
  EXPECT_EQ(SFOM_locate_property(owner, &by_id, nullptr, nullptr, nullptr, nullptr, nullptr), NULL_TAG);
  // Deleting a property object takes the same with it: no entry of the owner's list
  // names it and its value goes.
  OM_delete_object(TAG_ask_pointer_of_tag(named));
  EXPECT_EQ(zjhost::all_object_tags().size(), objects - 4);
  EXPECT_EQ(OM_ask_array_length(TAG_ask_pointer_of_tag(owner), zjhost::attribute_id("Orv::SFEM_object", "properties")),
            0);
}

// A constraint that is deleted, or a design variable that is removed, leaves the list
// of the master holding it, whether the part's builder registered that master or the
// master came with a part read back; the other entries stay in their order.
TEST_F(HostSimulation, DeletedConstraintsAndRemovedDesignVariablesLeaveTheirMaster) {
  const Orv::OM::AttributeId variables = zjhost::attribute_id("Orv::SFEM_object", "design_variables");
  for (bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered master" : "master of a part read back");
    const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
    if (registered) zjhost::sim::set_master(part_, master);
    Object* m = TAG_ask_pointer_of_tag(master);
    Object* gone = OM_create_object(Orv::SFEM_constraintClassId);
    Object* kept = OM_create_object(Orv::SFEM_constraintClassId);
    Object* constraints[] = {gone, kept, gone};
    OM_set_array_length(m, Orv::ATT_constraints__SFEM6874, 3, nullptr, nullptr);
    OM_set_pointers(m, Orv::ATT_constraints__SFEM6874, 0, 3, constraints);
    const tag_t removed = OM_create_object(Orv::SFEM_des_varClassId)->GetTag();
    const tag_t stays = OM_create_object(Orv::SFEM_des_varClassId)->GetTag();
    zjhost::sim::set_design_variables(master, {stays, removed});
    const tag_t gone_tag = gone->GetTag();

    SFOM_delete_dc(gone_tag);
    SFOM_remove_des_var(removed);

    EXPECT_EQ(TAG_ask_pointer_of_tag(gone_tag), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(removed), nullptr);
    ASSERT_EQ(OM_ask_array_length(m, Orv::ATT_constraints__SFEM6874), 1);
    tag_t left = NULL_TAG;
    OM_ask_tags(m, Orv::ATT_constraints__SFEM6874, 0, 1, &left);
    EXPECT_EQ(left, kept->GetTag());
    ASSERT_EQ(OM_ask_array_length(m, variables), 1);
    OM_ask_tags(m, variables, 0, 1, &left);
    EXPECT_EQ(left, stays);
  }
}

// Deleting the constraints and removing the design variables of a master one by one
// costs time linear in their number; the master's other entries stay in their order
// (a null entry among them too), the lists read midway hold what is left, and what
// refers to what is answered as before: the entries left name the master as their
// holder, a variable the master also holds in another list keeps it until it leaves
// that list, and a list the master is given afterwards is found.
TEST_F(HostSimulation, ManyConstraintsAndDesignVariablesLeaveTheirMasterInLinearTime) {
  constexpr int kMany = 60000;
  const Orv::OM::AttributeId variables = zjhost::attribute_id("Orv::SFEM_object", "design_variables");
  const tag_t master = zjhost::sim::create(Orv::SFEM_mainClassId);
  zjhost::sim::set_master(part_, master);
  Object* m = TAG_ask_pointer_of_tag(master);
  std::vector<Object*> constraints;
  std::vector<tag_t> design;
  for (int i = 0; i < kMany; ++i) {
    constraints.push_back(OM_create_object(Orv::SFEM_constraintClassId));
    design.push_back(OM_create_object(Orv::SFEM_des_varClassId)->GetTag());
  }
  Object* kept = OM_create_object(Orv::SFEM_constraintClassId);
  constraints.insert(constraints.begin() + kMany / 2, kept);
  constraints.insert(constraints.begin() + kMany / 3, nullptr);
  OM_set_array_length(m, Orv::ATT_constraints__SFEM6874, kMany + 2, nullptr, nullptr);
  OM_set_pointers(m, Orv::ATT_constraints__SFEM6874, 0, kMany + 2, constraints.data());
  constraints.erase(std::remove(constraints.begin(), constraints.end(), nullptr), constraints.end());
  constraints.erase(std::remove(constraints.begin(), constraints.end(), kept), constraints.end());
  const tag_t twice = OM_create_object(Orv::SFEM_des_varClassId)->GetTag();
  design.push_back(twice);
  zjhost::sim::set_design_variables(master, design);
  OM_set_tag(m, Orv::ATT_language__SFEM3544, twice);  // a cell beside the lists
  const auto holders = [](tag_t t) {
    int count = 0;
    tag_t* tags = nullptr;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(t), 0, &count, &tags);
    std::vector<tag_t> out(tags, tags + count);
    SM_free(tags);
    return out;
  };
  EXPECT_EQ(holders(twice), std::vector<tag_t>{master});

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kMany; ++i) {
    SFOM_delete_dc(constraints[static_cast<std::size_t>(i)]->GetTag());
    SFOM_remove_des_var(design[static_cast<std::size_t>(i)]);
    if (i == kMany / 2) {
      EXPECT_EQ(holders(constraints[static_cast<std::size_t>(i) + 1]->GetTag()), std::vector<tag_t>{master});
      EXPECT_EQ(OM_ask_array_length(m, Orv::ATT_constraints__SFEM6874), kMany - i + 1);
      EXPECT_EQ(OM_ask_array_length(m, variables), kMany - i);
    }
  }
  // Under the sanitizers closing the list up at each deletion takes minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

  ASSERT_EQ(OM_ask_array_length(m, Orv::ATT_constraints__SFEM6874), 2);
  tag_t left[2] = {};
  OM_ask_tags(m, Orv::ATT_constraints__SFEM6874, 0, 2, left);
  EXPECT_EQ(left[0], NULL_TAG);
  EXPECT_EQ(left[1], kept->GetTag());
  EXPECT_EQ(OM_ask_array_length(m, variables), 1);
  EXPECT_EQ(holders(kept->GetTag()), std::vector<tag_t>{master});
  EXPECT_EQ(holders(twice), std::vector<tag_t>{master});
  zjhost::sim::set_design_variables(master, {});
  EXPECT_EQ(holders(twice), std::vector<tag_t>{master});  // still its language cell
  OM_set_tag(m, Orv::ATT_language__SFEM3544, NULL_TAG);
  EXPECT_TRUE(holders(twice).empty());
  Object* later = OM_create_object(Orv::SFEM_constraintClassId);
  Object* last[] = {later, nullptr};
  OM_set_pointers(m, Orv::ATT_constraints__SFEM6874, 0, 2, last);
  EXPECT_EQ(holders(later->GetTag()), std::vector<tag_t>{master});
  EXPECT_TRUE(holders(kept->GetTag()).empty());
}

// A language is found by its name, the first made of two of one name, among the
// languages alive now: one deleted is not found, nor one that took another class, and
// one that became a language, or is of a class under it, is. Among many other objects
// each look-up costs what the languages hold.
TEST_F(HostSimulation, LanguagesAreFoundByNameWhateverElseTheSessionHolds) {
  constexpr int kOthers = 100000, kLookUps = 2000;
  for (int i = 0; i < kOthers; ++i) OM_create_object(Orv::SFEM_nodeClassId);
  const Orv::OM::ClassId under =
      zjhost::register_host_class("Test::OwnLanguage", zjhost::class_name(Orv::SFEM_FEA_LanguageClassId));
  const auto named = [](Orv::OM::ClassId cls, const char* name) {
    Object* o = OM_create_object(cls);
    OM_set_string(o, Orv::ATT_name__SFEM8887, name);
    return o;
  };
  Object* first = named(Orv::SFEM_FEA_LanguageClassId, "A");
  Object* second = named(Orv::SFEM_FEA_LanguageClassId, "A");
  Object* deleted = named(Orv::SFEM_FEA_LanguageClassId, "B");
  Object* moved_out = named(Orv::SFEM_FEA_LanguageClassId, "C");
  Object* moved_in = named(Orv::SFEM_nodeClassId, "D");
  Object* own = named(under, "E");
  OM_delete_object(deleted);
  zjhost::set_object_class(moved_out, Orv::SFEM_nodeClassId);
  zjhost::set_object_class(moved_in, Orv::SFEM_FEA_LanguageClassId);
  const std::pair<const char*, tag_t> expected[] = {
      {"A", first->GetTag()}, {"B", NULL_TAG}, {"C", NULL_TAG}, {"D", moved_in->GetTag()}, {"E", own->GetTag()}};
  for (const auto& [name, language] : expected) EXPECT_EQ(SFOM_LANG_locate_anl_lang(name), language) << name;
  OM_delete_object(first);
  EXPECT_EQ(SFOM_LANG_locate_anl_lang("A"), second->GetTag());

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLookUps; ++i) ASSERT_EQ(SFOM_LANG_locate_anl_lang("E"), own->GetTag());
  // Under the sanitizers a walk of every object per look-up takes most of a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// A property takes with it only a value object that it alone holds. Whatever else its
// value names (a value another object holds too, its owner, an object of another
// class) stays whole, as does every object that holds it.
TEST_F(HostSimulation, APropertyTakesOnlyAValueItAloneHolds) {
  enum Target { kOthersValue, kOwner, kValueAlsoHeldElsewhere, kNoValueObject };
  struct Case {
    const char* what;
    Target target;
  };
  const Case cases[] = {
      {"another property's value", kOthersValue},
      {"the property's owner", kOwner},
      {"its value, held by a constraint too", kValueAlsoHeldElsewhere},
      {"an object of no value class", kNoValueObject},
  };
  for (bool host_deletion : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (host_deletion ? ", OM_delete_object" : ", SFOM_remove_property"));
      const tag_t owner = zjhost::sim::create(Orv::SFEM_mat_propertyClassId);
      const tag_t other = zjhost::sim::add_property(owner, nullptr, -44, SFOM_FEM_VALUE_SCALAR, 7.0);
      const tag_t property = zjhost::sim::add_property(owner, nullptr, -41, SFOM_FEM_VALUE_TEXT, 0, "Steel");
      Object* p = TAG_ask_pointer_of_tag(property);
      Object* constraint = OM_create_object(Orv::SFEM_constraintClassId);
      Object* named = nullptr;
      switch (c.target) {
        case kOthersValue:
          named = static_cast<Object*>(OM_ask_pointer(TAG_ask_pointer_of_tag(other), Orv::ATT_value__SFEM1281));
          break;
        case kOwner:
          named = TAG_ask_pointer_of_tag(owner);
          break;
        case kValueAlsoHeldElsewhere:
          named = static_cast<Object*>(OM_ask_pointer(p, Orv::ATT_value__SFEM1281));
          OM_set_pointer(constraint, Orv::ATT_geometry__SFEM3830, named);
          break;
        case kNoValueObject:
          named = OM_create_object(Orv::SFEM_nodeClassId);
          break;
      }
      ASSERT_NE(named, nullptr);
      const tag_t named_tag = named->GetTag();
      OM_set_pointer(p, Orv::ATT_value__SFEM1281, named);
      if (host_deletion)
        OM_delete_object(p);
      else
        SFOM_remove_property(property);
      EXPECT_EQ(TAG_ask_pointer_of_tag(property), nullptr);
      EXPECT_EQ(TAG_ask_pointer_of_tag(named_tag), named);
      SFOM_prop_key_t key{nullptr, -44, 0};
      double value = 0;
      EXPECT_EQ(SFOM_locate_property(owner, &key, nullptr, &value, nullptr, nullptr, nullptr), other);
      if (c.target != kOwner) {
        EXPECT_EQ(value, 7.0);
      }
    }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One edit of a shipped part's text: `before` occurs once and becomes `after`.
struct Edit {
  const char* before;
  const char* after;
};

// What converting a part through the tool gave.
struct Converted {
  std::string report;  // the tool's standard error
  std::string log;
  std::string out;
};

// Converts a shipped part, edited, through the tool (the sanitized one of the checking
// build) and checks that it ends well, with no sanitizer report.
Converted convert_edited(const char* fixture, const std::vector<Edit>& edits) {
  Converted got;
  std::string part = slurp(std::string(VARNEL_FIXTURES) + "/" + fixture);
  for (const Edit& e : edits) {
    const std::size_t at = part.find(e.before);
    EXPECT_NE(at, std::string::npos) << e.before;
    if (at == std::string::npos) return got;
    EXPECT_EQ(part.find(e.before, at + 1), std::string::npos) << e.before;
    part.replace(at, std::string(e.before).size(), e.after);
  }
  const std::string base = ::testing::TempDir() + "edited-part." + std::to_string(::getpid()) + ".";
  const std::string in = base + "in.json", out = base + "out.json", err = base + "err", log = base + "log";
  std::ofstream(in, std::ios::binary) << part;
  const std::string cmd = "env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 " +
                          std::string(VARNEL_CONVERT_PATH) + " " + in + " -o " + out + " --log " + log + " 2>" + err;
  const int rc = std::system(cmd.c_str());
  got.report = slurp(err);
  got.log = slurp(log);
  got.out = slurp(out);
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << got.report;
  EXPECT_EQ(got.report.find("Sanitizer"), std::string::npos) << got.report;
  EXPECT_EQ(got.report.find("runtime error"), std::string::npos) << got.report;
  EXPECT_NE(got.out.find("\"version\": 48"), std::string::npos);
  for (const std::string& f : {in, out, err, log}) std::remove(f.c_str());
  return got;
}

// Parts whose value pointers name what a property does not hold alone: converting
// them frees nothing that a later step still uses.
TEST(HostSimulationParts, SharedValuesConvertCleanly) {
  struct Case {
    const char* what;
    const char* fixture;
    Edit edit;
  };
  const Case cases[] = {
      {"a generic property holding the section property's value", "simulation-v36.json",
       {R"("SFEM::value": {"pointer": 30})", R"("SFEM::value": {"pointer": 31})"}},
      {"a material property holding its own set", "simulation-v32.json",
       {R"("SFEM::value": {"pointer": 22})", R"("SFEM::value": {"pointer": 8})"}},
      {"a constraint's geometry naming a property's value", "simulation-v32.json",
       {R"("SFEM::geometry": {"pointer": 0})", R"("SFEM::geometry": {"pointer": 22})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    convert_edited(c.fixture, {c.edit});
  }
}

// Whether a list of the written part (`"tags": [...]`) holds a null entry.
bool has_null_list_entry(const std::string& written) {
  for (std::size_t at = written.find("\"tags\": ["); at != std::string::npos;
       at = written.find("\"tags\": [", at + 1)) {
    const std::size_t end = written.find(']', at);
    if (written.substr(at, end - at).find("null") != std::string::npos) return true;
  }
  return false;
}

// The values that the objects of class `cls` of the written part give in `member`.
std::vector<nlohmann::json> members_of(const std::string& written, const std::string& cls, const std::string& member) {
  std::vector<nlohmann::json> out;
  const nlohmann::json part = nlohmann::json::parse(written, nullptr, false);
  if (part.is_discarded() || !part.contains("objects")) return out;
  for (const nlohmann::json& o : part["objects"])
    if (o.value("class", "") == cls && o.contains("attributes") && o["attributes"].contains(member))
      out.push_back(o["attributes"][member]);
  return out;
}

// Constraints the V16 step deletes and design variables it removes leave the master
// of a part read back, and a constraint its master lists twice is deleted once: the
// conversion runs clean and no list of the written part keeps a null entry. A pointer
// to a constraint or design variable the step deleted names nothing afterwards: the
// step reads it as none (also when it comes to it later in the same pass), and it is
// written as null, never as an object made later in the deleted one's place.
TEST(HostSimulationParts, DeletedConstraintsAndDesignVariablesLeaveTheMaster) {
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    const char* list;  // the master's list as written
    std::size_t listed;
    const char* cls;     // when not null, the objects of the class left
    const char* member;  // give a null pointer in this member
  };
  const Edit code_46 = {R"("SFEM::dc": 3)", R"("SFEM::dc": 46)"};
  const Edit variables = {R"("SFEM::constraints": {"tags": [25]})",
                          R"("SFEM::constraints": {"tags": [25]}, "Orv::SFEM_object::design_variables": {"tags": [27, 28]})"};
  const char* const d1 =
      R"({"id": 27, "class": "Orv::SFEM_des_var", "attributes": {"SFEM::attached_mesh_rec": {"pointer": 2}, )"
      R"("SFEM::des_var_name": "D1"}},
  {"id": 26,)";
  const char* const d1_and_d2 =
      R"({"id": 27, "class": "Orv::SFEM_des_var", "attributes": {"SFEM::attached_mesh_rec": {"pointer": 2}, )"
      R"("SFEM::des_var_name": "D1"}},
  {"id": 28, "class": "Orv::SFEM_des_var", "attributes": {"SFEM::attached_mesh_rec": {"pointer": 27}, )"
      R"("SFEM::des_var_name": "D2"}},
  {"id": 26,)";
  const char* const constraint_30 =
      R"({"id": 30, "class": "Orv::SFEM_constraint", "attributes": {"SFEM::dc": 3, "SFEM::dc_type": 0, )"
      R"("SFEM::category": 0, "SFEM::geometry": {"pointer": 25}}},
  {"id": 26,)";
  const Case cases[] = {
      {"a constraint of code 46", {code_46}, "SFEM::constraints", 0, nullptr, nullptr},
      {"a constraint of code 46 listed twice",
       {code_46, {R"("SFEM::constraints": {"tags": [25]})", R"("SFEM::constraints": {"tags": [25, 25]})"}},
       "SFEM::constraints", 0, nullptr, nullptr},
      {"a design variable on a recipe without sections",
       {{variables.before, R"("SFEM::constraints": {"tags": [25]}, "Orv::SFEM_object::design_variables": {"tags": [27]})"},
        {R"({"id": 26,)", d1}},
       "Orv::SFEM_object::design_variables", 0, nullptr, nullptr},
      {"a constraint in no list naming a deleted one", {code_46, {R"({"id": 26,)", constraint_30}},
       "SFEM::constraints", 0, "Orv::SFEM_constraint", "SFEM::geometry"},
      {"a listed constraint naming one deleted before it",
       {code_46, {R"({"id": 26,)", constraint_30},
        {R"("SFEM::constraints": {"tags": [25]})", R"("SFEM::constraints": {"tags": [25, 30]})"}},
       "SFEM::constraints", 2, "Orv::SFEM_constraint", "SFEM::geometry"},  // with the twin a later step makes
      {"a design variable naming one removed before it", {variables, {R"({"id": 26,)", d1_and_d2}},
       "Orv::SFEM_object::design_variables", 1, "Orv::SFEM_des_var", "SFEM::attached_mesh_rec"},
  };
  const std::vector<nlohmann::json> null_pointer = {nlohmann::json{{"pointer", 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted got = convert_edited("simulation-v32.json", c.edits);
    EXPECT_EQ(got.log, "");
    EXPECT_FALSE(has_null_list_entry(got.out));
    const std::vector<nlohmann::json> list = members_of(got.out, "Orv::SFEM_main", c.list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["tags"].size(), c.listed);
    if (c.cls != nullptr) {
      EXPECT_EQ(members_of(got.out, c.cls, c.member), null_pointer);
    }
  }
}

// A member holding another kind than a service reads is a host error of the
// stand-in's misuse range, also outside strict mode, never a standard exception.
TEST_F(HostSimulation, AMemberOfAnotherKindIsAHostError) {
  const tag_t owner = zjhost::sim::create(Orv::SFEM_mesh_recipeClassId);
  const tag_t property = zjhost::sim::add_property(owner, nullptr, -41, SFOM_FEM_VALUE_SCALAR, 1.0);
  const int owner_member = zjhost::find_attribute("Orv::SFEM_object", "owner");
  const int kind_member = zjhost::find_attribute("Orv::SFEM_object", "kind");
  ASSERT_TRUE(zjhost::set_object_attribute(property, owner_member, 5));
  ASSERT_TRUE(zjhost::set_object_attribute(owner, kind_member, 2.5));
  for (bool strict : {true, false}) {
    zjhost::set_strict(strict);
    for (auto* service : {+[](tag_t p, tag_t) { SFOM_remove_property(p); },
                          +[](tag_t, tag_t o) { SFOM_ask_mesh_recipe_kind(o); }}) {
      try {
        service(property, owner);
        ADD_FAILURE() << "no error";
      } catch (const Orv::Error::Exception& e) {
        EXPECT_EQ(e.askCode(), zjhost::kStrictWrongKind);
      }
    }
  }
  zjhost::set_strict(true);
}

TEST_F(HostSimulation, TextSetsAndSystemExpressions) {
  const int tables = zjhost::live_hash_tables();
  RT_HASH_table_t t = RT_HASH_create_table(500);
  EXPECT_FALSE(RT_HASH_find_key(t, "B1(t )"));
  RT_HASH_add_key_quietly(t, "B1(t )");
  RT_HASH_add_key_quietly(t, "B1(t )");
  EXPECT_TRUE(RT_HASH_find_key(t, "B1(t )"));
  EXPECT_EQ(zjhost::live_hash_tables(), tables + 1);
  RT_HASH_delete_table(t);
  EXPECT_EQ(zjhost::live_hash_tables(), tables);
  // An error injected into the deletion is raised after the table is freed.
  t = RT_HASH_create_table(4);
  RT_HASH_add_key_quietly(t, "K");
  zjhost::faults().raise("RT_HASH_delete_table", 4711);
  try {
    RT_HASH_delete_table(t);
    ADD_FAILURE() << "the injected error is raised";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
  }
  EXPECT_EQ(zjhost::live_hash_tables(), tables);

  char* text = EXP_format_value(0.1);
  EXPECT_STREQ(text, "0.1");
  tag_t e = NULL_TAG;
  EXPECT_EQ(EXP_create_system_exp_tag(part_, text, &e), 0);
  SM_free(text);
  std::string formula;
  EXPECT_TRUE(zjhost::expr::expression_text(e, &formula));
  EXPECT_EQ(formula, "0.1");
}

}  // namespace
