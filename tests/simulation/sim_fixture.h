// Shared helpers of the simulation step tests: a work part of application type 1
// with scenario entities and a simulation master, object builders, and a runner
// that fails each host call of a step in turn.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace simtest {

using Orv::OM::Object;

inline int rtc(int index) { return RM__record_type_codes[index]; }

class SimPart : public ::testing::Test {
 protected:
  void SetUp() override { make_part(); }

  // With `registered` false the master is found as in a part read back from its
  // text form, where no builder registered it (the host scans for it).
  void make_part(bool registered = true) {
    part_ = zjhost::create_part("sim.prt");
    CONTEXT_set_work_part(part_);
    zjhost::set_application_type(part_, 1);
    zjhost::set_scenario_part(part_, true);
    master_ = make(Orv::SFEM_mainClassId);
    if (registered) zjhost::sim::set_master(part_, master_);
  }

  static tag_t make(Orv::OM::ClassId cls) { return zjhost::sim::create(cls); }
  static Object* obj(tag_t tag) { return TAG_ask_pointer_of_tag(tag); }
  tag_t entity(int type, int subtype = 0) const {
    return zjhost::rm::create_entity(zjhost::rm_part_of(part_), type, subtype);
  }
  static void link(tag_t entity, int index, tag_t target) {
    zjhost::rm::Record r;
    r.elements = {zjhost::rm::Element::Tag(target)};
    zjhost::rm::add_record(entity, rtc(index), r);
  }
  static int ask_int(tag_t t, const Orv::OM::AttributeId& att) { return OM_ask_int(obj(t), att); }
  static std::string ask_string(tag_t t, const Orv::OM::AttributeId& att) { return OM_ask_string(obj(t), att); }
  static std::vector<tag_t> ask_tags(tag_t t, const Orv::OM::AttributeId& att) {
    std::vector<tag_t> out(static_cast<std::size_t>(OM_ask_array_length(obj(t), att)));
    if (!out.empty()) OM_ask_tags(obj(t), att, 0, static_cast<int>(out.size()), out.data());
    return out;
  }

  tag_t part_ = NULL_TAG;
  tag_t master_ = NULL_TAG;
};

// Every host call of one run of `step` on what `build` makes, as (name, occurrence).
inline std::vector<std::pair<std::string, int>> host_calls(const std::function<void()>& build,
                                                           const std::function<void()>& step) {
  build();
  zjhost::journal().clear();
  zjhost::journal().watch_all(true);
  step();
  zjhost::journal().watch_all(false);
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> seen;
  for (const zjhost::Call& c : zjhost::journal().calls()) calls.emplace_back(c.name, ++seen[c.name]);
  zjhost::journal().clear();
  return calls;
}

// Fails each host call of the step in turn and checks that the error comes out
// unchanged, the transient mark is as before, and no storage block or hash set is
// left behind. A failing clean-up call (clearing the mark, freeing storage, deleting
// a set, or a call `also_clean_up` names) is recorded in the system log and the step
// goes on to its end. A call `own_work` names is the step's own work, whatever its name.
inline void fail_each_host_call(const std::function<void()>& build, const std::function<void()>& step,
                                const std::function<bool(const std::string&, int)>& also_clean_up = {},
                                const std::function<bool(const std::string&, int)>& own_work = {}) {
  constexpr int kFailure = 4242;
  zjhost::testing::reset();
  const auto calls = host_calls(build, step);
  ASSERT_FALSE(calls.empty());
  for (const auto& [name, nth] : calls) {
    // Freeing an evaluator shows in the journal for the order of calls only: the host's
    // free cannot fail.
    if (name == "EVC_free") continue;
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    bool clean_up = name == "SM_free" || name == "PART_clear_transient_mod" || name == "OM_delete_object" ||
                          name == "RT_HASH_delete_table" ||
                          (also_clean_up && also_clean_up(name, nth));
    if (own_work && own_work(name, nth)) clean_up = false;
    zjhost::testing::reset();
    build();
    const tag_t part = zjhost::work_part();
    const std::size_t blocks = zjhost::live_blocks();
    const int tables = zjhost::live_hash_tables();
    zjhost::faults().raise(name, kFailure, nth);
    if (clean_up) {
      EXPECT_NO_THROW(step());
      EXPECT_NE(zjhost::system_log().find("clean-up call failed with host error 4242"), std::string::npos);
      zjhost::faults().clear();
      continue;
    }
    try {
      step();
      ADD_FAILURE() << "the failure did not come out";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), kFailure);
      EXPECT_TRUE(e.Locations().empty());
    }
    zjhost::faults().clear();
    EXPECT_FALSE(zjhost::part_transient(part));
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    EXPECT_EQ(zjhost::live_hash_tables(), tables);
  }
}

}  // namespace simtest
