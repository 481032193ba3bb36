// The V9 face steps around the face conversion: foreign surfaces re-stamped by the
// registered converter, kernel geometry sharing, the settings of a run and the copy
// of foreign-surface data onto a converted face.
#include <gtest/gtest.h>

#include <string>

#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

std::string string_of(tag_t entity, int kind) {
  std::string text(1 << 20, '\0');
  int length = 0, found = 0;
  const int capacity = static_cast<int>(text.size());
  es7181(&entity, &kind, &capacity, text.data(), &length, &found);
  return found != 0 ? text.substr(0, static_cast<std::size_t>(length)) : "<none>";
}

// Two foreign surfaces with their own keys, each linked from a face of subtype 66, and a face of
// subtype 17 without such a link.
struct ForeignPart {
  zjhost::testing::PartBuilder pb;
  ForeignPart() {
    pb.workPart()
        .entity(66).as("s1").text(409924, "KEY-ONE")
        .entity(71, 66).as("f1").link(73665, 536944577, "s1")
        .entity(66).as("s2").text(409924, "KEY-TWO")
        .entity(71, 66).as("f2").link(73665, 536944577, "s2")
        .entity(71, 17).as("cone_face");
    pb.build();
  }
};

TEST(ForeignSurfaces, ConvertedFacesAreRestampedFailuresReported) {
  ForeignPart p;
  // The first four answers serve s1: registered, status 0, its data and evaluator 7. The last two
  // serve s2: registered, then status 5, which is a failure.
  zjhost::answers().push_int("ZF_AIMS_is_convert_registered", 1);
  zjhost::answers().push_int("ZF_AIMS_convert_surface", 0);
  zjhost::answers().push_text("ZF_AIMS_convert_surface", "DATA-ONE");
  zjhost::answers().push_int("ZF_AIMS_convert_surface.evaluator", 7);
  zjhost::answers().push_int("ZF_AIMS_is_convert_registered", 1);
  zjhost::answers().push_int("ZF_AIMS_convert_surface", 5);
  int zero = 0;
  kc7166(&zero);

  const tag_t s1 = p.pb.tag("s1"), s2 = p.pb.tag("s2");
  const int key_code = 409924;
  // The key has moved: its old record is gone and the same text is now found under kind -101, with
  // the converter's data under -102.
  EXPECT_EQ(rm503(&s1, &key_code, nullptr), 0);
  EXPECT_EQ(string_of(s1, -101), "KEY-ONE");
  EXPECT_EQ(string_of(s1, -102), "DATA-ONE");
  int evaluator = 0, found = 0;
  const int kind = -2;
  es7183(&s1, &kind, &evaluator, &found);
  EXPECT_EQ(evaluator, 7);
  double matrix[9];
  const int code = 201588768, one = 1, nine = 9;
  // Reads nine reals starting at the first. Entries 0 and 4 lie on the diagonal of a 3 by 3 matrix
  // and entry 1 off it, so the values fit the identity.
  rm403(&s1, &code, &one, &nine, matrix);
  EXPECT_EQ(matrix[0], 1.0);
  EXPECT_EQ(matrix[4], 1.0);
  EXPECT_EQ(matrix[1], 0.0);
  EXPECT_EQ(zjhost::journal().count("k7100"), 1u);
  // The second converter failed: its surface stays as it was.
  EXPECT_EQ(rm503(&s2, &key_code, nullptr), 1);
  EXPECT_EQ(string_of(s2, -101), "<none>");
  ASSERT_EQ(zjhost::error_table().size(), 1u);
  EXPECT_EQ(zjhost::error_table()[0].messages, std::vector<std::string>{"Unable to retrieve surface- KEY-TWO"});
}

TEST(ForeignSurfaces, NothingWithoutConverterCalledInErrorAndHostErrors) {
  ForeignPart p;
  int zero = 0;
  kc7166(&zero);  // no converter registered
  const tag_t s1 = p.pb.tag("s1");
  const int key_code = 409924;
  EXPECT_EQ(rm503(&s1, &key_code, nullptr), 1);
  EXPECT_EQ(zjhost::journal().count("ZF_AIMS_convert_surface"), 0u);

  // A nonzero argument is reported as a wrong call, so the runs meant to convert pass 0.
  int wrong = 1;
  kc7166(&wrong);
  ASSERT_EQ(zjhost::error_table().size(), 1u);
  EXPECT_EQ(zjhost::error_table()[0].messages[0], "kc7166 has been called in error");

  zjhost::answers().push_int("ZF_AIMS_is_convert_registered", 1);
  zjhost::faults().raise("ZF_AIMS_convert_surface", 123);
  // An ordinary host error stays inside kc7166 and becomes one table entry, and the blocks taken
  // before it are given back.
  EXPECT_NO_THROW(kc7166(&zero));
  ASSERT_EQ(zjhost::error_table().size(), 2u);
  EXPECT_EQ(zjhost::error_table()[1].messages[0], "Unexpected error in kc7166 ");
  EXPECT_EQ(zjhost::live_blocks(), 0u);

  // Storage refused is not reported and passed over: it ends the run.
  zjhost::faults().clear();
  zjhost::answers().push_int("ZF_AIMS_is_convert_registered", 1);
  zjhost::faults().raise("ZF_AIMS_convert_surface", SM_ERROR_NO_MEMORY);
  EXPECT_EQ(zjhost::testing::error_code([&] { kc7166(&zero); }), SM_ERROR_NO_MEMORY);
  // Still two entries: the storage error goes to the caller and leaves no message.
  EXPECT_EQ(zjhost::error_table().size(), 2u);
}

TEST(ForeignSurfaces, AKeyLongerThanTheBufferIsCut) {
  zjhost::testing::PartBuilder pb;
  pb.workPart()
      .entity(66).as("s").text(409924, std::string(300, 'K'))
      .entity(71, 66).as("f").link(73665, 536944577, "s");
  pb.build();
  zjhost::answers().push_int("ZF_AIMS_is_convert_registered", 1);
  zjhost::answers().push_int("ZF_AIMS_convert_surface", 1);
  int zero = 0;
  kc7166(&zero);
  ASSERT_EQ(zjhost::error_table().size(), 1u);
  // Of the 300 characters the message keeps the first 132.
  EXPECT_EQ(zjhost::error_table()[0].messages[0], "Unable to retrieve surface- " + std::string(132, 'K'));
}

TEST(KernelSharing, CallerCodesSelectTheSolids) {
  zjhost::testing::PartBuilder pb;
  pb.workPart()
      .entity(70).as("a")
      .entity(70).as("b")
      .entity(70, 2).as("face")
      .entity(70).as("occurrence")
      .entity(70).as("no_body")
      .entity(70).as("c");
  pb.build();
  int kernel = 100;
  // The number goes up before use, so a is 101, b 102, face 103, occurrence 104 and c 105; no_body
  // gets none.
  for (const char* label : {"a", "b", "face", "occurrence", "c"}) zjhost::kernel::set_kernel_tag(pb.tag(label), ++kernel);
  zjhost::occ::set_occurrence(pb.tag("occurrence"), true);
  int code = 1;
  unsigned solid = 0;
  kc_share_geom(&code, &solid);
  auto shared = zjhost::journal().calls_of("KI_sharen");
  // Code 1 needs no solid and goes through the part: a, b and c are shared, while the face, the
  // occurrence and the solid without a kernel tag are passed over.
  ASSERT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared[0].args[0], "&101");
  EXPECT_EQ(shared[2].args[0], "&105");
  EXPECT_EQ(zjhost::journal().calls_of("KI_error_set_hit_list")[0].args[1], "&22");

  // Without clearing, the three calls made for code 1 would be counted again.
  zjhost::journal().clear();
  code = 2;
  solid = pb.tag("b");
  kc_share_geom(&code, &solid);
  EXPECT_EQ(zjhost::journal().count("KI_sharen"), 2u);

  // An unknown code ends in an internal error instead of being ignored.
  code = 3;
  kc_share_geom(&code, &solid);
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Unknown caller code");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/kc_share_geom");
}

TEST(V9RunSettings, DefaultsAndTheThreeDimensionalTrimMode) {
  // The three answers are handed out in order as layer 3, blank 1 and rebuild 1.
  for (int v : {3, 1, 1}) zjhost::answers().push_int("cdUIaskV9SURFdefaults", v);
  kc_load_v9_surface_defaults();
  EXPECT_EQ(kc_ask_v9_mesh_curve_layer(), 3);
  EXPECT_EQ(kc_ask_v9_mesh_curve_blank(), 1);
  EXPECT_EQ(kc_ask_v9_bsurface_rebuild(), 1);
  // The queue is empty by now, so a second load replaces the earlier rebuild value with 0 instead
  // of keeping it.
  kc_load_v9_surface_defaults();
  EXPECT_EQ(kc_ask_v9_bsurface_rebuild(), 0);

  struct Case {
    const char* value;
    int mode;
  };
  // The value is compared as text, not as a number: "00" and the empty string switch the mode on,
  // and only "0" or an unset variable leave it off.
  for (const Case& c : {Case{nullptr, 0}, Case{"0", 0}, Case{"", 1}, Case{"1", 1}, Case{"00", 1}, Case{"no", 1}}) {
    zjhost::testing::ScopedEnv env("ZJII_V9_3DTRIM", c.value);
    // Starting from -1 shows that the call writes the mode even when it is 0.
    int mode = -1;
    kc_ask_v9_3dtrim(&mode);
    EXPECT_EQ(mode, c.mode) << (c.value != nullptr ? c.value : "unset");
  }
}

TEST(ForeignSurfaceData, CopiedToTheFaceOfTheNewBody) {
  zjhost::testing::PartBuilder pb;
  pb.workPart()
      .entity(66).as("s")
      .entity(71, 66).as("old").link(73665, 536944577, "s")
      .entity(70).as("body")
      .entity(70, 2).as("face");
  pb.build();
  const tag_t s = pb.tag("s");
  const int key = -101, data = -102, ev = -2, number = 4;
  es7180(&s, &key, "K");
  es7180(&s, &data, "D");
  es7182(&s, &ev, &number);
  // kc7115 is given the body, not the face, so the face can be reached only through this
  // ownership.
  zjhost::kernel::set_owner(pb.tag("face"), pb.tag("body"));
  // The data sits on the surface s, which the old face reaches through its link.
  unsigned old_face = pb.tag("old"), body = pb.tag("body");
  kc7115(&old_face, &body);
  EXPECT_EQ(string_of(pb.tag("face"), -101), "K");
  EXPECT_EQ(string_of(pb.tag("face"), -102), "D");
  int got = 0, found = 0;
  const tag_t face = pb.tag("face");
  es7183(&face, &ev, &got, &found);
  EXPECT_EQ(got, 4);
  // Data strings as long as the first read's buffer, or longer, arrive whole.
  for (std::size_t size : {65535u, 65536u, 65537u, 300000u}) {
    std::string long_data(size, 'x');
    long_data.back() = 'z';
    es7180(&s, &data, long_data.c_str());
    kc7115(&old_face, &body);
    EXPECT_EQ(string_of(face, -102), long_data) << size;
  }
}

}  // namespace
