// Import of a Sylva drawing: the gateway's package, the new display part, the
// migration into it, and the work files and folder that never stay behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/files.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

namespace fs = std::filesystem;

// An installation root with the gateway's folder, set as ZJII_BASE_DIR while it lives.
struct Installation {
  zjhost::testing::TempDir root;
  std::string drawing;
  explicit Installation(const std::string& drawing_name = "a.b.dwg", bool gateway = true) {
    if (gateway) fs::create_directories(root.path() + "/linework/sylvagateway/sylva");
    fs::create_directories(root.path() + "/drawings");
    drawing = root.path() + "/drawings/" + drawing_name;
    migtest::write_text(drawing, migtest::kPackage);
    ::setenv("ZJII_BASE_DIR", root.path().c_str(), 1);
  }
  ~Installation() { ::unsetenv("ZJII_BASE_DIR"); }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;
  // Every file below the root, relative to it.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root.path()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root.path()).string());
    return out;
  }
};

std::vector<std::string> build_args() {
  std::vector<zjhost::Call> calls = zjhost::journal().calls_of("SYLVA_ask_pvtbl[76]");
  return calls.empty() ? std::vector<std::string>{} : calls.back().args;
}

TEST(ImportSylvaDwg, ImportsIntoANewDisplayPartAndLeavesNoWorkFiles) {
  Installation inst;
  ImportSylvaDwg(inst.drawing.c_str(), "imported", 5);
  tag_t part = CONTEXT_ask_work_part();
  ASSERT_NE(part, NULL_TAG);
  EXPECT_EQ(CONTEXT_ask_root_part(), part);
  EXPECT_EQ(PART_ask_units(part), 1);  // any non-zero units: inch
  EXPECT_EQ(zjhost::journal().calls_of("BASE_new_display_part").at(0).line(), "BASE_new_display_part(\"imported\", true)");
  std::string work = zjhost::mig::gateway_work_folder();
  ASSERT_FALSE(work.empty());
  EXPECT_FALSE(fs::exists(work));
  std::vector<std::string> args = build_args();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "\"" + inst.drawing + "\"");
  EXPECT_EQ(args[1], "\"" + inst.root.path() + "\\linework\\sylvagateway\\sylva\\\\..\\cmm\\cmmOptions.xml\"");
  EXPECT_EQ(args[2], "\"" + work + "\\a.b.xpk\"");
  EXPECT_EQ(args[3], "\"" + work + "\\a.b_exp.xml\"");
  EXPECT_EQ(zjhost::journal().calls_of("SYLVA_ask_pvtbl[89]").at(0).args.at(1),
            "\"" + inst.root.path() + "\\linework\\sylvagateway\\sylva\\\\..\\cmm\"");
  EXPECT_EQ(zjhost::journal().count("SYLVA_ask_pvtbl[85]"), 1u);
  // The report went to the import file, which went with the work folder.
  ASSERT_EQ(zjhost::mig::report().written.size(), 1u);
  EXPECT_EQ(zjhost::mig::report().written[0], work + "/a.b_imp.xml");
  EXPECT_EQ(zjhost::journal().calls_of("DRAWINGS_root::Update").at(0).line(),
            "DRAWINGS_root::Update(" + std::to_string(part) + ", false)");
  char* item = PART_sylva_ask_part_attribute_value_utf8(part, "ZJII_DATA_MIG_ITEM_ID");
  EXPECT_EQ(item, nullptr);  // the migration attributes are gone
  SM_free(item);
  EXPECT_TRUE(zjhost::undo_marks().empty());
  EXPECT_EQ(inst.files(), std::vector<std::string>{"drawings/a.b.dwg"});

  zjhost::testing::reset();
  Installation metric("plain");
  ImportSylvaDwg(metric.drawing.c_str(), "metric", 0);
  EXPECT_EQ(PART_ask_units(CONTEXT_ask_work_part()), 0);
  EXPECT_EQ(build_args().at(2), "\"" + zjhost::mig::gateway_work_folder() + "\\plain.xpk\"");
}

TEST(ImportSylvaDwg, NoGatewayFolderIsRefusedBeforeAnyFileIsMade) {
  for (bool set : {true, false}) {
    zjhost::testing::reset();
    Installation inst("a.dwg", false);
    if (!set) ::unsetenv("ZJII_BASE_DIR");
    EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 0); }), 3357519);
    EXPECT_EQ(zjhost::journal().count("SYLVA_ask_pvtbl[76]"), 0u);
    EXPECT_EQ(zjhost::mig::gateway_work_folder(), "");
    EXPECT_EQ(zjhost::journal().count("CFI_delete_directory_recursively"), 0u);
  }
}

TEST(ImportSylvaDwg, FailuresDeleteTheWorkFolderAndFiles) {
  {
    // The package build fails after writing its files.
    Installation inst;
    zjhost::answers().push_int("SYLVA_ask_pvtbl[76]", 1020077);
    EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 0); }), 1020077);
    EXPECT_FALSE(fs::exists(zjhost::mig::gateway_work_folder()));
    EXPECT_EQ(zjhost::journal().count("BASE_new_display_part"), 0u);
  }
  for (const auto& [raised, reported] : {std::pair{777001, 641018}, std::pair{SM_ERROR_NO_MEMORY, SM_ERROR_NO_MEMORY}}) {
    // The part cannot be made: undone to the creation's mark, which goes; refused
    // storage is itself the error.
    zjhost::testing::reset();
    Installation inst;
    zjhost::faults().raise("BASE_new_display_part", raised);
    zjhost::journal().watch("UNDO_ZJ_undo_to_mark_no_status");
    EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 0); }), reported);
    EXPECT_EQ(zjhost::journal().count("UNDO_ZJ_undo_to_mark_no_status"), 1u);
    EXPECT_TRUE(zjhost::undo_marks().empty());
    EXPECT_FALSE(fs::exists(zjhost::mig::gateway_work_folder()));
  }
  {
    // A migration that fails is logged with its codes; nothing stays.
    zjhost::testing::reset();
    Installation inst("broken.dwg");
    migtest::write_text(inst.drawing, "not a package");
    ImportSylvaDwg(inst.drawing.c_str(), "p", 0);
    EXPECT_NE(zjhost::system_log().find("ImportSylvaDwg: migration of " + inst.drawing + " returned "),
              std::string::npos);
    EXPECT_FALSE(fs::exists(zjhost::mig::gateway_work_folder()));
    EXPECT_EQ(inst.files(), std::vector<std::string>{"drawings/broken.dwg"});
  }
  {
    // A work folder the import must not delete (a root, a relative path, or one that
    // names a folder through "." or "..", which the host resolves after symbolic links):
    // the file names are built in it all the same, and the folder is not asked for
    // deletion (the package build fails before it writes anything). Other absolute
    // folders are asked for (none of these lies in the temporary folder, so the host
    // deletes nothing).
    const std::pair<const char*, std::size_t> folders[] = {
        {"/", 0},           {"\\", 0},           {"relative\\work", 0}, {"C:\\", 0},
        {"C:/", 0},         {"C:", 0},            {"//", 0},              {"\\\\server\\share", 0},
        {"//server/share/", 0}, {"/..", 0},       {"/.", 0},              {"/tmp/..", 0},
        {"/a/b/../..", 0},  {"/tmp/./x", 0},      {"C:\\..", 0},          {"C:\\work\\..\\", 0},
        {"\\\\server\\..\\x", 0}, {"/varnel-none/x", 1}, {"C:\\work", 1},     {"\\\\server\\share\\work", 1},
        {"/varnel-none//x/", 1}, {"/varnel-none/..x/.y", 1},
        // Names the Windows file API reads as a root: periods and blanks that end a name
        // are dropped, and the device prefixes name a drive or a share.
        {"C:\\...", 0},         {"C:\\ ", 0},            {"C:/...", 0},          {"C:\\work\\. .", 0},
        {"\\\\server\\share\\ ", 0}, {"\\\\?\\UNC\\server\\share", 0}, {"\\\\?\\unc\\server\\share\\", 0},
        {"\\\\?\\C:\\", 0},      {"//?/c:/", 0},          {"\\\\.\\C:\\", 0},     {"\\\\?\\Volume{1}\\x", 0},
        {"\\\\?\\C:\\work", 1},  {"\\\\?\\UNC\\server\\share\\work", 1}, {"C:\\work.", 1},
        // Links the host follows to the root.
        {"/proc/self/root", 0},  {"/proc/self/root/", 0}, {"/proc/1/root", 0},
    };
    for (const auto& [folder, deletions] : folders) {
      zjhost::testing::reset();
      Installation inst;
      zjhost::mig::set_gateway_work_folder(folder);
      zjhost::faults().raise("SYLVA_ask_pvtbl[76]", 777002);
      EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 0); }), 777002)
          << folder;
      EXPECT_EQ(build_args().at(2), "\"" + std::string(folder) + "\\a.b.xpk\"") << folder;
      EXPECT_EQ(zjhost::journal().count("CFI_delete_directory_recursively"), deletions) << folder;
    }
  }
  {
    // A work folder that is a link: judged by the folder it leads to.
    zjhost::testing::TempDir links;
    fs::create_directory(links.path() + "/work");
    fs::create_directory_symlink("/", links.path() + "/root");
    fs::create_directory_symlink("/proc/self/root", links.path() + "/self");
    fs::create_directory_symlink(links.path() + "/root", links.path() + "/chain");
    fs::create_directory_symlink(links.path() + "/loop", links.path() + "/loop");
    fs::create_directory_symlink(links.path() + "/work", links.path() + "/work-link");
    const std::pair<std::string, std::size_t> folders[] = {
        {links.path() + "/root", 0}, {links.path() + "\\root\\", 0}, {links.path() + "/self", 0},
        {links.path() + "/chain", 0}, {links.path() + "/loop/x", 0}, {links.path() + "/work-link", 1},
    };
    for (const auto& [folder, deletions] : folders) {
      zjhost::testing::reset();
      Installation inst;
      zjhost::mig::set_gateway_work_folder(folder.c_str());
      zjhost::faults().raise("SYLVA_ask_pvtbl[76]", 777002);
      EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 0); }), 777002)
          << folder;
      EXPECT_EQ(zjhost::journal().count("CFI_delete_directory_recursively"), deletions) << folder;
    }
    EXPECT_TRUE(fs::exists("/proc/self/root/proc"));
    EXPECT_FALSE(fs::exists(links.path() + "/work"));  // the host deleted the folder the link leads to
  }
}

// Hostile input names: only the simple name enters the work files, which all lie in
// the work folder.
TEST(ImportSylvaDwg, HostileInputNamesStayInTheWorkFolder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../../evil.dwg", "evil"},          {"..\\..\\evil.dwg", "evil"}, {"dir/..", "."},
      {"a\\b/c", "c"},                     {"x.y.z", "x.y"},             {"..", "."},
      {std::string(300, 'n') + ".dwg", std::string(300, 'n')},
  };
  for (const auto& [name, base] : cases) {
    SCOPED_TRACE(name);
    zjhost::testing::reset();
    Installation inst;
    std::string input = inst.root.path() + "/drawings/" + name;
    EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(input.c_str(), "p", 0); }), CFI_ERR_NOT_FOUND);
    std::string work = zjhost::mig::gateway_work_folder();
    EXPECT_EQ(build_args().at(2), "\"" + work + "\\" + base + ".xpk\"");
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(inst.files(), std::vector<std::string>{"drawings/a.b.dwg"});
  }
  zjhost::testing::reset();
  Installation inst;
  std::string folder = inst.root.path() + "/drawings/";
  EXPECT_EQ(zjhost::testing::error_code([&] { ImportSylvaDwg(folder.c_str(), "p", 0); }), CFI_ERR_NAME);
}

// Every host call of an import failed in turn: the error reaches the caller, and no
// storage, undo mark, work folder or file stays behind.
TEST(ImportSylvaDwg, AFailingHostCallLeavesNothingBehind) {
  std::vector<std::pair<std::string, int>> calls;
  {
    zjhost::testing::reset();
    Installation inst;
    calls = migtest::host_calls([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 1); });
  }
  ASSERT_GT(calls.size(), 30u);
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    std::size_t blocks = zjhost::live_blocks();
    std::size_t persistent = zjhost::live_persistent_blocks();
    std::string work;
    {
      Installation inst;
      zjhost::faults().raise(name, 777001, nth);
      int raised = zjhost::testing::error_code([&] { ImportSylvaDwg(inst.drawing.c_str(), "p", 1); });
      zjhost::faults().clear();
      EXPECT_TRUE(raised == 0 || raised == 777001 || raised == 641018) << raised;
      if (name != "UNDO_ZJ_delete_mark") {
        EXPECT_TRUE(zjhost::undo_marks().empty());
      }
      work = zjhost::mig::gateway_work_folder();
      if (name != "CFI_delete_directory_recursively" && name != "SYLVA_ask_pvtbl[100]") {
        EXPECT_TRUE(work.empty() || !fs::exists(work));
      }
      EXPECT_EQ(zjhost::mig::live_documents(), 0);
    }
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    // At most the session options the preference object keeps.
    EXPECT_LE(zjhost::live_persistent_blocks(), persistent + 1);
  }
}

}  // namespace
