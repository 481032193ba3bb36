// The seeds of the text form's fuzz target carry every member the families keep beside
// the part, so that the fuzzer reaches each member's reader. A family's seed is the
// part its round-trip test leaves behind: the writer runs that test in a child of this
// program, which writes the part the test read back, so a value added to a round-trip
// test reaches the seeds the next time they are written.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zjhost/annotation.h"
#include "zjhost/annotation_tolerance.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::saved::json;

// Names the file a child of the writer puts its test's part into.
constexpr const char* kCaptureVariable = "VARNEL_SAVED_SEED_CAPTURE";

// At the end of a test that passed, writes the work part in its text form into the file
// the capture variable names; does nothing when it is unset.
class CapturePart : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const char* path = std::getenv(kCaptureVariable);
    if (path == nullptr || !test.result()->Passed()) return;
    try {
      const std::string text = zjhost::text_form::write(zjhost::work_part());
      std::ofstream(path, std::ios::binary) << text;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "no part to capture: %s\n", e.what());
    }
  }
};
[[maybe_unused]] const bool kCaptureListening =
    (::testing::UnitTest::GetInstance()->listeners().Append(new CapturePart), true);

// Gives the tolerance feature of the part a keyword table, which its round-trip test
// leaves out.
void add_keyword_table(tag_t part) {
  for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 251)) {
    TOL_FEAT_MODEL_create_keyword_table(e);
    ASSERT_NE(TOL_FEAT_MODEL_ask_keyword_table(e), NULL_TAG);
    return;
  }
  ADD_FAILURE() << "the part holds no tolerance feature";
}

// The round-trip test of the record manager, object manager and routing keeps a
// two-way pointer on an object of a class only that test registers, which the tool and
// the fuzz target do not know: the seed keeps the pointer on a plain tagged object.
void own_pointers_by_a_host_object(tag_t) {
  const Orv::OM::ClassId plain = zjhost::class_id("Orv::OM::TaggedObject");
  ASSERT_NE(plain, 0);
  const Orv::OM::AttributeId partner = zjhost::attribute_id("Orv::OM::TaggedObject", "partner", true);
  int moved = 0;
  for (tag_t t : zjhost::all_object_tags()) {
    Orv::OM::Object* value = zjhost::object_of_tag(t);
    Orv::OM::Object* holder = value != nullptr ? OM_ask_two_way_owner(value) : nullptr;
    if (holder == nullptr || zjhost::class_name(holder->GetClassId()) != "Test::PointerHolder") continue;
    OM_set_two_way_pointer(OM_create_object(plain), partner, value);
    OM_delete_object(holder);
    ++moved;
  }
  EXPECT_GT(moved, 0) << "the part holds no pointer of the test's class";
}

// Per seed members-<seed>.json: the round-trip test whose part it is, and what is
// added to that part before it is written.
struct Seed {
  const char* name;
  const char* test;
  void (*add)(tag_t part);
};
const Seed kSeeds[] = {
    {"annotation", "AnnotationSaved.EveryMapComesBackFromTheTextForm", nullptr},
    {"annotation-state", "AnnotationSavedState.WhatTheConversionHandsTheHostRoundTrips", add_keyword_table},
    {"assembly", "AssemblySaved.TheModelComesBackFromTheTextForm", nullptr},
    {"cam", "CamSaved.OperationFeedAndDisplayStateRoundTrips", nullptr},
    {"cam-objects", "TextForm.CamObjectStateRoundTrips", nullptr},
    {"cam-tools", "CamSaved.AConvertedToolKeepsTheOldToolRecords", nullptr},
    {"kernel", "KernelSaved.WhatTheConversionHandsTheHostComesBackFromTheTextForm", nullptr},
    {"modeling", "ModelingSaved.WhatTheServicesHandTheHostComesBackFromTheTextForm", nullptr},
    {"rm-om-routing", "RmOmRoutingSaved.WhatTheConversionHandsTheHostComesBackFromTheTextForm",
     own_pointers_by_a_host_object},
    {"simulation", "HostSimulationSaved.WhatTheServicesHandTheHostComesBackFromTheTextForm", nullptr},
    {"views", "ViewsSaved.WhatTheConversionGaveTheHostComesBackAndWritesTheSame", nullptr},
    {"views-state", "ViewsSavedState.WhatTheServicesKeepRoundTripsThroughTheTextForm", nullptr},
};

const std::string kCorpus = std::string(ZJHOST_SOURCE_DIR) + "/../fuzz/corpus/text_form";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of the corpus, by name.
std::vector<std::string> corpus_files() {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(kCorpus.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// A part read as the fuzz target reads it, then written again.
std::string read_and_write(const std::string& text) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  return zjhost::text_form::write(zjhost::text_form::read(text));
}

// Members are registered by the families and, in this program, by the test of the
// registry itself, whose members are named test_...; a seed need carry only the former.
bool of_a_family(const zjhost::saved::Member& m) { return m.name.rfind("test_", 0) != 0; }

// Writes the seeds members-<seed>.json into the text_form folder of the fuzz corpus
// when VARNEL_WRITE_FUZZ_CORPUS names fuzz/corpus.
TEST(SavedSeeds, WriteFuzzCorpus) {
  const char* root = std::getenv("VARNEL_WRITE_FUZZ_CORPUS");
  if (root == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FUZZ_CORPUS not set";
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  for (const Seed& seed : kSeeds) {
    SCOPED_TRACE(seed.name);
    const std::string captured =
        ::testing::TempDir() + "saved_seed." + std::to_string(::getpid()) + "." + seed.name + ".json";
    const std::string command = std::string(kCaptureVariable) + "='" + captured + "' '" + self +
                                "' --gtest_filter=" + seed.test + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::string text = slurp(captured);
    std::remove(captured.c_str());
    ASSERT_EQ(status, 0) << seed.test << " failed";
    ASSERT_FALSE(text.empty()) << seed.test << " left no part";
    ASSERT_EQ(read_and_write(text), text);
    if (seed.add != nullptr) {
      zjhost::testing::reset();
      const tag_t part = zjhost::text_form::read(text);
      seed.add(part);
      text = zjhost::text_form::write(part);
      ASSERT_EQ(read_and_write(text), text);
    }
    std::ofstream(std::string(root) + "/text_form/members-" + seed.name + ".json", std::ios::binary) << text;
  }
}

// Whether varnel-convert, which knows only the classes the host and the plug-in
// register (as the fuzz target does), converts the part file; else what it said.
std::string tool_refusal(const std::string& path) {
  const std::string scratch = ::testing::TempDir() + "saved_seed." + std::to_string(::getpid());
  const std::string command = std::string(VARNEL_CONVERT_PATH) + " '" + path + "' -o '" + scratch + ".json' --log '" +
                              scratch + ".log' 2>'" + scratch + ".err'";
  const int status = std::system(command.c_str());
  const std::string said = slurp(scratch + ".err");
  for (const char* ending : {".json", ".log", ".err"}) std::remove((scratch + ending).c_str());
  return status == 0 ? "" : "exit status " + std::to_string(status) + ": " + said;
}

// Each members-* seed is read as the fuzz target reads it and written the same, and is
// a part the tool converts; every member a family registers is carried by some seed of
// the corpus.
TEST(SavedSeeds, TheCorpusCarriesEveryMember) {
  std::set<std::string> of_part, of_items;
  std::size_t seeds = 0;
  for (const std::string& name : corpus_files()) {
    SCOPED_TRACE(name);
    const std::string text = slurp(kCorpus + "/" + name);
    if (name.rfind("members-", 0) == 0) {
      ++seeds;
      try {
        EXPECT_EQ(read_and_write(text), text);
      } catch (const zjhost::text_form::Error& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_EQ(tool_refusal(kCorpus + "/" + name), "");
    }
    const json part = json::parse(text, nullptr, false);
    if (!part.is_object()) continue;  // a seed may be malformed on purpose
    for (auto it = part.begin(); it != part.end(); ++it) of_part.insert(it.key());
    for (const char* list : {"entities", "objects"}) {
      if (!part.contains(list) || !part[list].is_array()) continue;
      for (const json& item : part[list])
        if (item.is_object())
          for (auto it = item.begin(); it != item.end(); ++it) of_items.insert(it.key());
    }
  }
  EXPECT_EQ(seeds, std::size(kSeeds)) << "the members-* seeds are those the writer writes";
  std::string missing;
  for (const auto& [scope, carried] :
       {std::make_pair(zjhost::saved::Scope::part, &of_part), std::make_pair(zjhost::saved::Scope::item, &of_items)})
    for (const zjhost::saved::Member& m : zjhost::saved::members(scope))
      if (of_a_family(m) && carried->count(m.name) == 0)
        missing += (scope == zjhost::saved::Scope::part ? " part " : " item ") + m.name;
  EXPECT_EQ(missing, "") << "no seed of " << kCorpus << " carries these members: name the round-trip test that "
                         << "holds them among the seeds and write the seeds anew (SavedSeeds.WriteFuzzCorpus)";
}

}  // namespace
