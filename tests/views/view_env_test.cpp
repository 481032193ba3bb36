// Environment cubes of modeling views: which views convert, the cube's size and
// walls, and the environment list file found or made in the user folder (real files
// in a temporary directory), never outside it and never over another file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "varnel/views.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::TempDir;

// Any failure of stat counts as absent, so a path that cannot be reached gives the same false as a
// file that was not made.
bool exists(const std::string& path) {
  struct stat sb {};
  return stat(path.c_str(), &sb) == 0;
}

// Compares files byte for byte, so the tests also see the line end that a list file closes with.
std::string text_of(const std::string& path) {
  const std::vector<std::uint8_t> bytes = zjhost::testing::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// A part with one modeling view whose environment slot names `image` with the size.
struct EnvPart {
  // Kept as a member so that tests can look up further tags by label after the build, as the
  // showroom test does.
  PartBuilder b;
  tag_t view = NULL_TAG;
  // The defaults give a view that converts: environment kind 1 and background kind 5. Units 0 or 1
  // choose the default size of the cube. With `second`, another view of type 7 is built, but its
  // class and settings are left to the test.
  EnvPart(int units, const std::string& image, double size, int env_kind = 1, int background_kind = 5,
          bool second = false) {
    b.workPart().version(39).units(units);
    b.entity(60, 7).as("view");
    if (second) b.entity(60, 7).as("showroom");
    b.build();
    view = b.tag("view");
    zjhost::views::set_view_data(view, VIEW_modelingClassId);
    auto& s = zjhost::views::settings(view);
    s.has_lw = true;
    s.lw[0].ints[0] = background_kind;
    // Copies at most one byte less than the field holds, so a long name is cut and the last byte
    // is not touched.
    std::strncpy(s.lw[2].file_name, image.c_str(), sizeof s.lw[2].file_name - 1);
    s.lw[2].reals[7] = size;
    s.lw[2].ints[0] = env_kind;
  }
};

// Each case starts from a view that would convert and takes away one condition. A view that is
// left alone gets no cube, and its kind and size stay as they were.
TEST(ViewEnv, ViewsWithoutAnOldEnvironmentAreLeft) {
  TempDir dir;
  struct Case {
    const char* what;
    void (*arrange)(tag_t view);
  } cases[] = {
      {"drafting view", [](tag_t v) { zjhost::views::set_view_data(v, VIEW_drawingClassId); }},
      {"no lightweight data", [](tag_t v) { zjhost::views::settings(v).has_lw = false; }},
      {"no default folder", [](tag_t) { zjhost::views::set_env_folders(std::nullopt, std::nullopt); }},
      {"environment kind 2", [](tag_t v) { zjhost::views::settings(v).lw[2].ints[0] = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::reset_all();
    EnvPart p(0, "img.tif", 0.0);
    // Set before `arrange`, because the case without a default folder clears both folders again.
    zjhost::views::set_env_folders(dir.path(), dir.path());
    c.arrange(p.view);
    // Copied after `arrange`: the last case sets the kind to 2 itself, and that 2 must survive the
    // call.
    const VIEW_lw_data_s before = zjhost::views::settings(p.view).lw[2];
    VIEW_convert_env(p.view);
    EXPECT_EQ(zjhost::views::env_cube(p.view), nullptr);
    EXPECT_EQ(zjhost::views::settings(p.view).lw[2].ints[0], before.ints[0]);
    EXPECT_EQ(zjhost::views::settings(p.view).lw[2].reals[7], 0.0);
  }
}

TEST(ViewEnv, TheCubeTakesTheSizeOfThePartsUnitsAndTheWallsOfTheTable) {
  // A stored size of 0 or NaN counts as unset and gives way to the default of the units: 100 for
  // units 0, 4 for units 1. A real size such as 7.5 is kept.
  struct Case {
    int units;
    double stored;
    double x;
  } cases[] = {{0, 0.0, 100.0}, {1, 0.0, 4.0}, {0, std::nan(""), 100.0}, {0, 7.5, 7.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units * 1000 + c.stored);
    zjhost::reset_all();
    EnvPart p(c.units, "C:\\old\\img.tif", c.stored);
    zjhost::views::set_env_folders("D:\\envs", std::nullopt);
    VIEW_convert_env(p.view);
    const auto* cube = zjhost::views::env_cube(p.view);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->size, c.x);
    // The default folder is joined to the list name with a backslash, whatever separator the test
    // platform uses.
    EXPECT_EQ(cube->list_file, "D:\\envs\\letter.lst");
    EXPECT_EQ(std::vector<int>({cube->a, cube->b, cube->c, cube->d}), (std::vector<int>{1, 128, 1, 0}));
    const auto& s = zjhost::views::settings(p.view);
    // Conversion clears the environment kind from 1 to 0 and turns background kind 5 into 3. The
    // size that was used is written back, so a stored NaN ends as 100.
    EXPECT_EQ(s.lw[2].ints[0], 0);
    EXPECT_EQ(s.lw[0].ints[0], 3);
    EXPECT_EQ(s.lw[2].reals[7], c.x);
    EXPECT_STREQ(s.lw[2].file_name, "C:\\old\\img.tif");  // the stored name stays
    // The cube is centred on the origin, so its corners lie at half the size: 50 for a size of
    // 100, 3.75 for 7.5.
    const double h = c.x / 2;
    EXPECT_EQ(std::vector<double>(cube->walls[4].p, cube->walls[4].p + 3), (std::vector<double>{h, h, h}));
    for (const VIEW_wall_info_t& info : cube->infos) {
      EXPECT_EQ(std::vector<int>({info.image_kind, static_cast<int>(info.image), info.tile, info.mirror, info.visible,
                                  info.lit}),
                (std::vector<int>{0, 0, 1, 0, 1, 1}));
      EXPECT_EQ(info.size, c.x);
    }
  }

  VIEW_env_wall_rec_t walls[6];
  VIEW_wall_tex_rec_t tex[6];
  // With size 4 the half is 2, and a coordinate of 6 in `q` is that half plus one full size. These
  // values are checked apart from the conversion, on arrays that the test owns.
  VIEW_build_env_cube_faces(walls, tex, 4.0);
  EXPECT_EQ(std::vector<double>(tex[0].n, tex[0].n + 3), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(std::vector<double>(tex[0].q, tex[0].q + 3), (std::vector<double>{2, 6, -2}));
  EXPECT_EQ(std::vector<double>(tex[2].n, tex[2].n + 3), (std::vector<double>{-1, 0, 0}));
  EXPECT_EQ(std::vector<double>(tex[3].n, tex[3].n + 3), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(std::vector<double>(tex[3].q, tex[3].q + 3), (std::vector<double>{2, -2, 6}));
}

TEST(ViewEnv, BackgroundKindFourStaysAndViewsWithShowroomDataAreSkipped) {
  zjhost::reset_all();
  // Background kind 4 instead of the default 5, and a second view that will carry the showroom
  // data.
  EnvPart p(0, "img.tif", 2.0, 1, 4, true);
  tag_t showroom = p.b.tag("showroom");
  zjhost::views::set_view_data(showroom, VIEW_modelingClassId);
  // The second view gets the same class and the same settings, so the showroom data set next is
  // what keeps it from being converted.
  zjhost::views::settings(showroom) = zjhost::views::settings(p.view);
  zjhost::views::set_showroom_data(showroom, true);
  zjhost::views::set_env_folders("envs", std::nullopt);
  VIEW_convert_envs_of_part();
  ASSERT_NE(zjhost::views::env_cube(p.view), nullptr);
  EXPECT_EQ(zjhost::views::settings(p.view).lw[0].ints[0], 4);
  EXPECT_EQ(zjhost::views::env_cube(showroom), nullptr);
}

// The list file search with real files: `image` is a file of `images`, the user
// folder `user` and the default folder "D:\envs".
struct ListSearch {
  // Two separate directories, so a list made beside the image instead of in the user folder would
  // be noticed.
  TempDir images, user;
  // The search reads the image name from this buffer and writes the list name back into it, so a
  // test must copy the name first if it needs it later.
  char name[272] = {};
  // Writes a one-byte image file, so that the image exists for the search. The name is then put
  // together with a backslash, as in a stored name.
  explicit ListSearch(const std::string& leaf) {
    zjhost::reset_all();
    zjhost::testing::write_file(images.file(leaf), {'x'});
    zjhost::views::set_env_folders("D:\\envs", user.path());
    set(images.path() + "\\" + leaf);
  }
  // Clears the whole buffer first, so nothing of a longer earlier name is left behind the new one.
  // At most 271 characters are copied, which leaves a closing zero.
  void set(const std::string& s) {
    std::memset(name, 0, sizeof name);
    std::strncpy(name, s.c_str(), sizeof name - 1);
  }
};

TEST(ViewEnvListFile, AUserListIsMadeOnceThenFound) {
  ListSearch s("img.tif");
  const std::string image = s.name;
  VIEW_find_env_lst_file(s.name);
  EXPECT_EQ(std::string(s.name), s.user.path() + "\\img.tif.lst");
  EXPECT_EQ(text_of(s.user.file("img.tif.lst")), image + "\n");
  EXPECT_FALSE(exists(s.user.file("udf_1.lst")));  // renamed into the list name

  s.set(image);
  // The second search starts from the image name again. The unchanged text shows that the list was
  // found, not written anew with a second entry.
  VIEW_find_env_lst_file(s.name);
  EXPECT_EQ(std::string(s.name), s.user.path() + "\\img.tif.lst");
  EXPECT_EQ(text_of(s.user.file("img.tif.lst")), image + "\n");

  // An image that does not exist takes the default list.
  s.set(s.images.path() + "\\missing.tif");
  VIEW_find_env_lst_file(s.name);
  EXPECT_STREQ(s.name, "D:\\envs\\letter.lst");
}

TEST(ViewEnvListFile, ARefusedUserFolderLeavesTheName) {
  ListSearch s("img.tif");
  const std::string image = s.name;
  // One folder was not created and the other is a name of 120 characters. Unlike a missing image,
  // a refused folder does not lead to the default list, although one is set.
  for (const std::string& folder : {s.user.path() + "/missing", std::string(120, 'a')}) {
    zjhost::views::set_env_folders("D:\\envs", folder);
    VIEW_find_env_lst_file(s.name);
    EXPECT_EQ(std::string(s.name), image);
  }
}

TEST(ViewEnvListFile, NamesThatAreNoPlainFileNameTakeTheDefaultList) {
  // Leaves that hold a drive colon, "..", or nothing never reach the user folder.
  for (const char* leaf : {"C:evil.tif", "..", "a..b.tif"}) {
    SCOPED_TRACE(leaf);
    // No file can be written under the name "..", so that case creates "x" and then points the
    // name at "x\..". The leaf "a..b.tif" is a real file and is still refused for the two dots
    // within it.
    ListSearch s(leaf == std::string("..") ? "x" : leaf);
    if (leaf == std::string("..")) s.set(s.images.path() + "\\x\\..");
    VIEW_find_env_lst_file(s.name);
    EXPECT_STREQ(s.name, "D:\\envs\\letter.lst");
    // The temporary name must not show up either, since the refusal has to come before anything is
    // written.
    EXPECT_FALSE(exists(s.user.file("udf_1.lst")));
  }
  // A folder name as stored: its leaf is empty.
  ListSearch dir("x");
  dir.set(dir.images.path() + "\\");
  VIEW_find_env_lst_file(dir.name);
  EXPECT_STREQ(dir.name, "D:\\envs\\letter.lst");
}

TEST(ViewEnvListFile, AnExistingUserFileIsNeverOverwritten) {
  ListSearch s("img.tif");
  zjhost::testing::write_file(s.user.file("img.tif.lst"), {'k', 'e', 'p', 't'});
  // Makes the look-up answer "none" although the list is there, so the search goes on to make one
  // and meets the existing file. It must then take the default list and leave the text "kept"
  // alone.
  zjhost::faults().status("SH_get_lst_file_in_dir", 0);  // the host finds no list
  VIEW_find_env_lst_file(s.name);
  EXPECT_STREQ(s.name, "D:\\envs\\letter.lst");
  EXPECT_EQ(text_of(s.user.file("img.tif.lst")), "kept");
}

TEST(ViewEnvListFile, TooLongNamesLeaveTheBufferUnchanged) {
  ListSearch s("img.tif");
  // The default folder followed by "\letter.lst" does not fit: unchanged.
  zjhost::views::set_env_folders(std::string(265, 'd'), std::nullopt);
  s.set(s.images.path() + "\\missing.tif");
  const std::string before = s.name;
  VIEW_find_env_lst_file(s.name);
  EXPECT_EQ(std::string(s.name), before);
  // A buffer without an end is not read past.
  std::memset(s.name, 'a', sizeof s.name);
  VIEW_find_env_lst_file(s.name);
  // Compared with an explicit length, because the buffer holds no zero at which a plain string
  // conversion would stop.
  EXPECT_EQ(std::string(s.name, sizeof s.name), std::string(272, 'a'));
}

}  // namespace
