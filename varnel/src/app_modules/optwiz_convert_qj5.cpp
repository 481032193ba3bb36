// The Optimization Wizard step of QJ5: an old study, kept as loose top-level knowledge
// instances (objective, design variables, constraints), becomes the three child rules
// of the root rule that later releases read: an analysis setup listing the old
// objects, an analysis results rule and an optimisation rule pointing to both.
#include <algorithm>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/optwiz_convert_qj5";
constexpr const char* kRoot = "Root:";
constexpr const char* kObjectiveClass = "zj_objective";
constexpr const char* kDesignVariableClass = "zj_design_variable";
constexpr const char* kConstraintClass = "zj_constraint";
constexpr const char* kHyperoptClass = "zj_hyperopt_optimize";
constexpr const char* kSetupClass = "zj_analysis_setup";  // the rules this step makes
constexpr const char* kResultsClass = "zj_analysis_results";

// A host text freed on every path.
class Text {
 public:
  explicit Text(TEXT_t t = nullptr) : t_(t) {}
  ~Text() { varnel::clean_up("TEXT_free", [this] { TEXT_free(t_); }); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  TEXT_t get() const { return t_; }
  TEXT_t* out() { return &t_; }
  std::string str() const { return TEXT_ask_chars(t_); }

 private:
  TEXT_t t_;
};

// A knowledge list freed on every path.
class List {
 public:
  List() = default;
  ~List() { varnel::clean_up("KBL_free_list_object_contents", [this] { KBL_free_list_object_contents(l_); }); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  KBL_list_t* out() { return &l_; }
  KBL_list_t get() const { return l_; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (l_ == nullptr) return out;
    const int n = KBL_count_list_items(l_);
    for (int i = 1; i <= n; ++i) out.push_back(Text(KBL_ask_item_of_child_list(l_, i)).str());
    return out;
  }

 private:
  KBL_list_t l_ = nullptr;
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A top-level instance is named "Root:<name>:": it begins with "Root:" and holds two ':'.
bool top_level(const std::string& name) {
  return starts_with(name, kRoot) && std::count(name.begin(), name.end(), ':') == 2;
}

// The old objects of a study, by instance name and tag.
struct OldObjects {
  std::vector<std::string> names;
  std::vector<tag_t> tags;
};

struct Study {
  IM_instance_manager_t manager;
  tag_t part;
  OldObjects objectives, design_variables, constraints;
  std::vector<std::string> hyperopts;
};

// An instance name in its full form "Root:<name>:".
std::string full_name(std::string name) {
  if (!starts_with(name, kRoot)) name = kRoot + name;
  if (name.back() != ':') name += ':';
  return name;
}

// The joined instance names as a list formula: "{a,b}".
std::string list_formula(const std::vector<std::string>& names) {
  std::string out = "{";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i > 0 ? "," : "") + names[i];
  return out + "}";
}

bool create_rule(tag_t part, const std::string& name, const char* class_name,
                 const std::vector<std::pair<std::string, std::string>>& formulas) {
  std::vector<const char*> parameters, values;
  for (const auto& f : formulas) {
    parameters.push_back(f.first.c_str());
    values.push_back(f.second.c_str());
  }
  Text message;
  const int status = KBL_create_child_rule(part, kRoot, name.c_str(), class_name, static_cast<int>(formulas.size()),
                                           parameters.data(), values.data(), message.out());
  return status == 0;
}

std::vector<std::string> OPTWIZ_collect_instances(IM_instance_manager_t manager, const char* class_name, bool sort) {
  List list;
  KBL_ask_instances_of_class(manager, class_name, list.out());
  std::vector<std::string> names;
  for (std::string& n : list.names())
    if (top_level(n)) names.push_back(std::move(n));
  // Byte by byte: std::string compares its characters as unsigned bytes.
  if (sort) std::sort(names.begin(), names.end());
  return names;
}

tag_t OPTWIZ_instance_of_name(IM_instance_manager_t manager, const std::string& name) {
  if (name.empty()) return NULL_TAG;
  const Text chain(KBL_make_ref_chain(full_name(name).c_str()));
  return KLINK_ask_object_instance(manager, chain.get());
}

std::string OPTWIZ_ask_param_formula(tag_t instance, const char* parameter) {
  std::string formula = Text(KBL_ask_param_formula(instance, parameter)).str();
  if (!formula.empty() && formula.back() == ';') formula.pop_back();
  return formula;
}

std::vector<tag_t> OPTWIZ_ask_list_items(IM_instance_manager_t manager, const std::string& instance_name,
                                         const char* parameter) {
  const Text own_name(TEXT_init_string(instance_name.c_str()));
  const Text list_name(TEXT_format_string("%T%s:", own_name.get(), parameter));
  List list;
  KBL_ask_list_of_instance(manager, list_name.get(), list.out());
  std::vector<tag_t> items;
  for (const std::string& item : list.names()) items.push_back(OPTWIZ_instance_of_name(manager, item));
  return items;
}

std::string OPTWIZ_unique_rule_name(IM_instance_manager_t manager, const std::string& name) {
  if (OPTWIZ_instance_of_name(manager, name) == NULL_TAG) return name;
  // Instances are finite, so one of the numbered names is free.
  for (long long i = 1;; ++i) {
    const std::string candidate = name + std::to_string(i);
    if (OPTWIZ_instance_of_name(manager, candidate) == NULL_TAG) return candidate;
  }
}

// Whether the list parameter of the setup holds exactly the old objects.
bool lists_exactly(IM_instance_manager_t manager, const std::string& setup, const char* parameter,
                   const OldObjects& old) {
  if (old.tags.empty()) return true;
  const std::vector<tag_t> items = OPTWIZ_ask_list_items(manager, setup, parameter);
  if (items.size() != old.tags.size()) return false;
  for (tag_t t : old.tags)
    if (std::find(items.begin(), items.end(), t) == items.end()) return false;
  return true;
}

bool OPTWIZ_convert_hyperopt(const Study& study, tag_t hyperopt) {
  const std::string setup_name = OPTWIZ_ask_param_formula(hyperopt, "Analysis_Setup");
  const tag_t setup = OPTWIZ_instance_of_name(study.manager, setup_name);
  if (setup == NULL_TAG) return false;
  if (!study.objectives.tags.empty()) {
    const tag_t objective = OPTWIZ_instance_of_name(study.manager, OPTWIZ_ask_param_formula(setup, "Objective"));
    const auto& old = study.objectives.tags;
    if (objective == NULL_TAG || std::find(old.begin(), old.end(), objective) == old.end()) return false;
  }
  const std::string setup_full = full_name(setup_name);
  return lists_exactly(study.manager, setup_full, "Design_Variables", study.design_variables) &&
         lists_exactly(study.manager, setup_full, "Constraints", study.constraints);
}

std::string OPTWIZ_create_setup(const Study& study) {
  const std::string name = OPTWIZ_unique_rule_name(study.manager, "Opt_Setup");
  const std::string objective = study.objectives.names.empty() ? std::string() : study.objectives.names.front();
  const bool made = create_rule(study.part, name, kSetupClass,
                                {{"Objective", objective},
                                 {"Design_Variables", list_formula(study.design_variables.names)},
                                 {"Constraints", list_formula(study.constraints.names)}});
  return made ? name : std::string();
}

std::string OPTWIZ_create_results(const Study& study) {
  const std::string name = OPTWIZ_unique_rule_name(study.manager, "Opt_Results");
  return create_rule(study.part, name, kResultsClass, {}) ? name : std::string();
}

bool OPTWIZ_create_hyperopt(const Study& study, const std::string& setup, const std::string& results) {
  const std::string name = OPTWIZ_unique_rule_name(study.manager, "Opt_Hyperopt");
  const std::string controls = UString::format("{ %g, %g, %g, %d, %g }", 0.01, 0.01, 0.01, 20, 0.2).utf8();
  return create_rule(study.part, name, kHyperoptClass,
                     {{"Analysis_Setup", kRoot + setup + ":"},
                      {"Analysis_Results", kRoot + results + ":"},
                      {"Optimizer_Controls", controls},
                      {"View_Graph", "TRUE"}});
}

OldObjects old_objects(IM_instance_manager_t manager, const char* class_name, bool sort) {
  OldObjects o;
  o.names = OPTWIZ_collect_instances(manager, class_name, sort);
  for (const auto& n : o.names) o.tags.push_back(OPTWIZ_instance_of_name(manager, n));
  return o;
}

// Starts the knowledge language on the part; false (after the log lines, or with a
// raised host error at checking level 1 and above) when it fails.
bool init_knowledge(tag_t part) {
  int status = 0;
  KBL_init_part(0, part, &status);
  if (status <= 0) return true;
  const char* text = ERROR_decode(status);
  if (MACH__checking_level >= 1) ERROR_raise(kSourceFile, __LINE__, status, "%s", text != nullptr ? text : "");
  ERROR_lprintf("OPTWIZ_convert_qj5: %s\n",
                "Failed to initialize KBL, so we are unable to convert preQJ5 Optimization Wizard data.");
  if (text != nullptr)
    ERROR_lprintf("                    Error from KBL_init_part = %d, %s\n", status, text);
  else
    ERROR_lprintf("                    Error from KBL_init_part = %d\n", status);
  return false;
}

}  // namespace

void OPTWIZ_convert_qj5(tag_t part) {
  if (MACH__checking_level > 0) OM_check_tag_class(kSourceFile, __LINE__, part, Orv::PART_partClassId);
  if (!KLINK_does_rules_exist_in_part(part)) return;
  if (!init_knowledge(part)) return;

  Study study;
  study.part = part;
  study.manager = IM_ask_instance_manager(part);
  study.objectives = old_objects(study.manager, kObjectiveClass, false);
  study.design_variables = old_objects(study.manager, kDesignVariableClass, true);
  study.constraints = old_objects(study.manager, kConstraintClass, true);
  study.hyperopts = OPTWIZ_collect_instances(study.manager, kHyperoptClass, false);
  // Old setup and results instances are reached through an old optimisation's
  // "Analysis_Setup" formula when it is tested; no list of them is needed.
  if (study.objectives.names.empty() && study.design_variables.names.empty() && study.constraints.names.empty())
    return;

  for (const std::string& h : study.hyperopts)
    if (OPTWIZ_convert_hyperopt(study, OPTWIZ_instance_of_name(study.manager, h))) return;

  const std::string setup = OPTWIZ_create_setup(study);
  if (setup.empty()) return;
  const std::string results = OPTWIZ_create_results(study);
  if (results.empty()) return;
  // The part is updated once the whole study exists; rules made before a failed
  // creation stay without an update.
  if (OPTWIZ_create_hyperopt(study, setup, results)) UPDATE_do_update();
}

void OPTWIZ_convert(int version) {
  if (version <= 44) OPTWIZ_convert_qj5(CONTEXT_ask_work_part());
}
