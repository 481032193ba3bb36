// The plug-in path as the host takes it: load libvarnel.so, find its class in the
// object manager, initialise the library and call the root's services through its
// virtual table. This program does not link the library's objects.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "varnel/conversion_root.h"
#include "zjhost/cam_objects.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/plugin.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using Orv::Part::ConversionRoot;

struct Plugin {
  void* handle = nullptr;
  void (*init)() = nullptr;
  int* class_id = nullptr;
  int** this_class_id = nullptr;  // the storage of the reference ConversionRoot::ThisClassId
};

// Loaded once for the process, as the host does; never unloaded, since the host's
// registries keep the library's callbacks.
const Plugin& plugin() {
  static const Plugin p = [] {
    Plugin q;
    q.handle = dlopen(VARNEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (q.handle == nullptr) return q;
    q.init = reinterpret_cast<void (*)()>(dlsym(q.handle, "LIBVARNEL_init_zjufun"));
    q.class_id = static_cast<int*>(dlsym(q.handle, "_ZN3Orv4Part21ConversionRootClassIdE"));
    q.this_class_id = static_cast<int**>(dlsym(q.handle, "_ZN3Orv4Part14ConversionRoot11ThisClassIdE"));
    return q;
  }();
  return p;
}

class ConversionRootPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(plugin().handle, nullptr) << dlerror();
    ASSERT_NE(plugin().init, nullptr);
    ASSERT_NE(plugin().class_id, nullptr);
  }
  static int code_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const Orv::Error::Exception& e) {
      return e.askCode();
    }
    return 0;
  }
};

TEST_F(ConversionRootPlugin, LoadingRegistersTheClassAndQuietsThreadNotifications) {
  const zjhost::ClassInfo* info = zjhost::class_info("Orv::Part::ConversionRoot");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->from_registrant);
  EXPECT_EQ(info->parent, "Orv::OM::TaggedObject");
  EXPECT_EQ(info->group, "Orv::Part::Conversion");
  EXPECT_EQ(info->flags[0], 0x80000000u);
  EXPECT_EQ(info->flags[1], 0x1000u);
  EXPECT_EQ(info->flags[2], 0u);
  EXPECT_NE(info->id, 0);
  EXPECT_EQ(*plugin().class_id, info->id);
  ASSERT_NE(plugin().this_class_id, nullptr);
  EXPECT_EQ(*plugin().this_class_id, plugin().class_id);

  // The size is the host base's whatever the callback is given; null memory builds nothing.
  ASSERT_NE(info->size, nullptr);
  int anything = 5;
  EXPECT_EQ(info->size(nullptr), 32u);
  EXPECT_EQ(info->size(&anything), 32u);
  ASSERT_NE(info->create, nullptr);
  EXPECT_EQ(info->create(nullptr, info->id, nullptr), nullptr);
  EXPECT_TRUE(zjhost::all_object_tags().empty());

  // The entry point ran on load for the library's module (its load address).
  Dl_info where{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(plugin().init), &where), 0);
  const auto& quiet = zjhost::thread_calls_disabled_modules();
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), where.dli_fbase), 1);
}

TEST_F(ConversionRootPlugin, InitialisationMakesOneRootOnce) {
  zjhost::journal().watch("OM_create_object");
  zjhost::journal().watch("OM_create_root_object");
  zjhost::journal().watch("Orv::OM::Object::CustomConstructObjectFunction");
  plugin().init();
  plugin().init();

  const auto& j = zjhost::journal();
  EXPECT_EQ(j.count("OM_create_object"), 1u);
  EXPECT_EQ(j.count("OM_create_root_object"), 1u);
  EXPECT_EQ(j.count("Orv::Part::RegisterConversionRoot"), 1u);
  ASSERT_EQ(j.count("Orv::OM::Object::CustomConstructObjectFunction"), 1u);
  EXPECT_EQ(j.calls_of("Orv::OM::Object::CustomConstructObjectFunction")[0].args,
            (std::vector<std::string>{std::to_string(*plugin().class_id), "null"}));

  Orv::OM::Object* root = zjhost::conversion_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetClassId(), *plugin().class_id);
  EXPECT_EQ(zjhost::all_object_tags(), std::vector<tag_t>{root->GetTag()});
  EXPECT_EQ(zjhost::root_objects(), std::vector<tag_t>{root->GetTag()});
}

// A failure on the way to the root leaves no object behind and does not count as
// done: the next call makes the root.
TEST_F(ConversionRootPlugin, FailedInitialisationLeavesNothingAndCanBeRetried) {
  struct Case {
    const char* what;
    std::function<void()> inject;
    int code;
  };
  const std::vector<Case> cases = {
      {"allocation fails", [] { zjhost::faults().fail_allocation(); }, SM_ERROR_NO_MEMORY},
      {"object manager gives no object", [] { zjhost::faults().status("OM_create_object", 0); },
       Orv::Part::kConversionRootNotCreated},
      {"root object raises", [] { zjhost::faults().raise("OM_create_root_object", 580001); }, 580001},
      {"part library raises", [] { zjhost::faults().raise("Orv::Part::RegisterConversionRoot", 580002); },
       580002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    c.inject();
    EXPECT_EQ(code_of(plugin().init), c.code);
    EXPECT_TRUE(zjhost::all_object_tags().empty());
    EXPECT_TRUE(zjhost::root_objects().empty());
    EXPECT_EQ(zjhost::conversion_root(), nullptr);

    plugin().init();
    Orv::OM::Object* root = zjhost::conversion_root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(zjhost::root_objects(), std::vector<tag_t>{root->GetTag()});
  }
}

// Every service method reaches its target with its arguments, in the target's own
// journal line, and returns the target's result.
TEST_F(ConversionRootPlugin, ServiceMethodsForwardTheirArguments) {
  plugin().init();
  auto* root = static_cast<ConversionRoot*>(zjhost::conversion_root());
  ASSERT_NE(root, nullptr);

  unsigned t3 = 13;
  int i1 = 21, i2 = 22, i3 = -23;
  double matrix[9] = {1.5}, reals[4] = {2.5}, distance = 3.25;
  int surface = 31, body = 32, error = 33;
  int object_stand_in = 0;
  auto* any = reinterpret_cast<void*>(&object_stand_in);
  FSPEC file{4, "a.prt"}, name{3, "BOX"};
  int status = -7;
  bool dss = true;
  // The in-path converters of operations and data take objects of a CAM part: an old
  // operation and the new operation and data object made from it.
  zjhost::testing::PartBuilder part;
  part.workPart();
  zjhost::testing::CamPartBuilder cam(part.part());
  const unsigned old_op = cam.oldOperation(110);
  auto* new_op = dynamic_cast<Orv::OPR*>(cam.object(Orv::PMOP_pmClassId));
  auto* new_data = dynamic_cast<Orv::OPR_data*>(cam.object(Orv::PMOP_pm_dataClassId));
  auto* old_style = dynamic_cast<Orv::OLDOPR_data*>(cam.object(Orv::OLDOPR_dataClassId));
  auto* surface_contour = dynamic_cast<Orv::SCOPR_data*>(cam.object(Orv::SCOPR_dataClassId));
  const std::string op_tag = std::to_string(new_op->GetTag()), data_tag = std::to_string(new_data->GetTag());
  // The ordinate routines take a draft point in a view; the second fills three ints.
  const tag_t view = zjhost::rm::create_entity(part.rmPart(), 60, 1);
  unsigned point = zjhost::testing::drafting::add_draft_point(part.part(), {0, 0}, {1.0, 2.0, 3.0}, {});
  zjhost::testing::drafting::add_link(point, 25, view);
  int ordinate_ints[3] = {0, 0, 0};
  const tag_t ellipse1 = zjhost::rm::create_entity(part.rmPart(), 6, 2);
  const tag_t ellipse2 = zjhost::rm::create_entity(part.rmPart(), 6, 2);
  // The annotation transfer takes an aid whose associated curve is seen in a view
  // outside the pair {view, member}: it is not transferred (result 0).
  const tag_t member = zjhost::rm::create_entity(part.rmPart(), 60, 1);
  const tag_t elsewhere = zjhost::rm::create_entity(part.rmPart(), 60, 1);
  tag_t drawing = zjhost::rm::create_entity(part.rmPart(), 62, 0);
  tag_t aid = zjhost::rm::create_entity(part.rmPart(), 25, 1);
  const tag_t curve = zjhost::rm::create_entity(part.rmPart(), 3, 0);
  zjhost::testing::drafting::add_link(curve, 25, elsewhere);
  ES_VDG_make_dependent(curve, elsewhere);
  zjhost::testing::drafting::add_assoc(aid, 1330, curve, 1, 0);
  unsigned pair[2] = {view, member};

  struct Case {
    std::function<void()> call;
    std::string line;
  };
  const std::vector<Case> cases = {
      // Outside an ordinate pass the draft point is mapped into its view, which it
      // then leaves; the next routine maps it by the dimension and member view
      // (both 0 after the first), then resets the text block pointers.
      {[&] {
         zjhost::journal().watch("map517");
         root->KcOrdimJ2517(&point);
       },
       "map517(0, " + std::to_string(view) + ")"},
      {[&] {
         zjhost::journal().watch("map517");
         root->KcOrdimK2642(&point, matrix, reals, ordinate_ints);
       },
       "map517(0, 0)"},
      {[&] { root->KcOrdimK2619(); }, "ANN_TMP_init_text_block_pointers(1)"},
      // The grid step itself: without a work part it has nothing to convert.
      {[&] { root->ConvertSkeletonV20(20); }, ""},
      // Outside the pre-V10.6 view conversion the answer is false, without a host call.
      {[&] { dss = root->IsDoingDssPrev106Conversion(); }, ""},
      {[&] {
         zjhost::journal().watch("ES_VDG_ask_first_view");
         root->Kc6068(&aid, pair, &drawing, &i1, &i2, &i3);
       },
       "ES_VDG_ask_first_view(" + std::to_string(curve) + ")"},
      // kc252d first loads the entity's drafting data; an entity without text blocks
      // needs nothing more.
      {[&] {
         zjhost::journal().watch("du100");
         root->Kc252d(&t3);
       },
       "du100(13)"},
      // Two ellipses of an offset face: the cylinder through the first one's centre,
      // of the radius scaled to the kernel.
      {[&] {
         zjhost::block("pxsfac")->set_real(0, 2.0);
         zjhost::journal().watch("KI_crcysu");
         root->Kc16shb(ellipse1, ellipse2, -1, 0.5, matrix, 1, 0, &surface, &body, &distance, &error);
       },
       "KI_crcysu(1)"},
      // A task needs no conversion: the converter makes no host call.
      {[&] { root->K160CamConvertTask(static_cast<Orv::NCTASK*>(any), 42); }, ""},
      // The operation converter ends with the old path-update flag, the data converter with
      // the copy of the old entity's attributes.
      {[&] { root->K160CamConvertOpr(new_op, old_op); }, "PARAM::SetPathUpdate(" + op_tag + ", 0)"},
      {[&] { root->K160CamConvertOprData(new_data, old_op); },
       "ES_copy_all_attributes(" + std::to_string(old_op) + ", " + data_tag + ", true)"},
      // An old operation without parameter set, items or geometry: nothing to write.
      {[&] { root->K160CamConvertPmopPmData(static_cast<Orv::PMOP_pm_data*>(new_data), old_op); }, ""},
      {[&] { root->K160CamConvertPmopCvData(nullptr, 46); }, ""},
      {[&] { root->K160CamConvertPtpopData(old_style, old_op); }, ""},
      {[&] { root->K160CamConvertGssmData(old_style, old_op); }, ""},
      {[&] { root->K160CamConvertZzsData(old_style, old_op); }, ""},
      {[&] { root->K160CamConvertScopr(surface_contour, old_op); }, ""},
  };
  ASSERT_EQ(cases.size(), 17u);  // and F0009, below; ConvertViewPartials, CopySlSilhouette and the two modeling steps have their own tests
  for (const Case& c : cases) {
    zjhost::journal().clear();
    c.call();
    EXPECT_EQ(zjhost::journal().lines(), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
  // F0009 hands the 16-bit reader copies of its file specifications and ints and the
  // caller's status cell: a file that is not there gives the open's negative status,
  // and the caller's specifications stay as they were.
  root->F0009(file, name, 0x1234, 3, &status);
  EXPECT_LT(status, 0);
  EXPECT_NE(status, -7);
  EXPECT_EQ(file.length, 4);
  EXPECT_EQ(std::string(file.text), "a.prt");
  EXPECT_FALSE(dss);
  // The ordinate routines wrote their places: the entity, its point and its code.
  EXPECT_EQ(zjhost::block("dimstc")->get_tag(2744), point);
  EXPECT_EQ(zjhost::testing::simple_tags(point, zjhost::testing::rtc(25)), std::vector<tag_t>{});
  EXPECT_EQ(ordinate_ints[0], static_cast<int>(point));
  EXPECT_EQ(ordinate_ints[2], 3);
  EXPECT_EQ(reals[0], 1.0);
  EXPECT_EQ(zjhost::block("dimstc")->get_int(4052), 1);
  EXPECT_EQ(i3, 0);
}

// The root's silhouette copy reaches the real step: the copy is linked to the face
// and the body of the copied silhouette.
TEST_F(ConversionRootPlugin, CopySlSilhouetteLinksTheCopyToFaceAndBody) {
  plugin().init();
  auto* root = static_cast<ConversionRoot*>(zjhost::conversion_root());
  ASSERT_NE(root, nullptr);
  using zjhost::testing::rtc;
  zjhost::testing::PartBuilder part;
  part.workPart().version(40);
  part.entity(70).as("face").entity(70).as("body");
  part.entity(201).as("sil").link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  part.build();
  const unsigned copy = root->CopySlSilhouette(part.tag("sil"));
  ASSERT_NE(copy, 0u);
  ASSERT_NE(copy, part.tag("sil"));
  EXPECT_EQ(zjhost::testing::simple_tags(copy, rtc(1122)), std::vector<tag_t>{part.tag("face")});
  EXPECT_EQ(zjhost::testing::simple_tags(copy, rtc(1458)), std::vector<tag_t>{part.tag("body")});
}

// The root's blend migration reaches the real step: the record's old blend
// parameters become the current blend data, its radius the chain's radius.
TEST_F(ConversionRootPlugin, MigrateBlendsToNewDsReplacesTheBlendParameters) {
  plugin().init();
  auto* root = static_cast<ConversionRoot*>(zjhost::conversion_root());
  ASSERT_NE(root, nullptr);
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(zjhost::modeling::make_cm_part());
  Orv::FEATURE_RECORD* frec = FREC_create_frec(cm);
  Orv::OM::Object* old_parms = CM_create_object(cm, "BLEND_PARMS");
  Orv::OM::Object* radius = CM_create_object(cm, "PARM_CONSTRAINT");
  OM_set_pointer(frec, zjhost::attribute_id("Orv::FEATURE_RECORD", "parms", true), old_parms);
  OM_set_pointer(old_parms, zjhost::attribute_id("Orv::BLEND_PARMS", "radius", true), radius);
  int error = -1;
  root->MigrateBlendsToNewDs(frec, true, &error);
  EXPECT_EQ(error, 0);
  auto* parms = static_cast<Orv::OM::Object*>(
      OM_ask_pointer(frec, zjhost::attribute_id("Orv::FEATURE_RECORD", "parms", true)));
  ASSERT_NE(parms, nullptr);
  EXPECT_EQ(zjhost::class_name(parms->GetClassId()), "Orv::BLEND_feature_parms");
  Orv::OM::Object* radii[1] = {nullptr};
  OM_ask_pointers(parms, zjhost::attribute_id("Orv::BLEND_feature_parms", "chain_set_radii", true), 0, 1, radii);
  EXPECT_EQ(radii[0], radius);
}

// The root's sleepy-element step reaches the real step: a sleeping face of a feature
// whose body reference names another body moves into that body.
TEST_F(ConversionRootPlugin, AddSleepyElementsToSetsMovesASleepingFace) {
  plugin().init();
  auto* root = static_cast<ConversionRoot*>(zjhost::conversion_root());
  ASSERT_NE(root, nullptr);
  zjhost::testing::PartBuilder b;
  b.workPart().version(20).entity(70, 2).as("face").sleeping().entity(70, 0).as("body");
  b.build();
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(zjhost::modeling::make_cm_part());
  Orv::FEATURE_RECORD* frec = FREC_create_frec(cm);
  zjhost::modeling::set_frec_flag(frec->GetTag(), "feat", true);
  zjhost::modeling::set_top_brefs(frec->GetTag(), {b.tag("body")});
  Orv::OM::Object* fref = CM_create_object(cm, "FACE_REFERENCE");
  OM_set_pointer(fref, zjhost::attribute_id("Orv::FACE_REFERENCE", "feature_record", true), frec);
  ASSO_set_zj_eid_of_fref(fref, b.tag("face"));
  root->AddSleepyElementsToSets(cm);
  EXPECT_EQ(ES_solid_ask_parent_body(b.tag("face")), b.tag("body"));
}

// Views of a partly loaded part loaded later: the root converts those of the list
// still in the old record form, and leaves the converted ones alone.
TEST_F(ConversionRootPlugin, ConvertViewPartialsConvertsTheOldFormViewsOfTheList) {
  plugin().init();
  auto* root = static_cast<ConversionRoot*>(zjhost::conversion_root());
  ASSERT_NE(root, nullptr);
  zjhost::testing::PartBuilder b;
  b.workPart().version(40).entity(60, 0).as("old").entity(60, 7).as("done");
  b.build();
  zjhost::views::set_view_data(b.tag("done"), VIEW_modelingClassId);
  Orv::OM::Object* done_data = VIEW_ask_view_data(b.tag("done"));
  unsigned views[2] = {b.tag("old"), b.tag("done")};
  zjhost::journal().clear();

  root->ConvertViewPartials(views, 2);

  EXPECT_NE(VIEW_ask_view_data(b.tag("old")), nullptr);
  EXPECT_EQ(VIEW_ask_view_data(b.tag("done")), done_data);
  EXPECT_EQ(zjhost::journal().count("VIEW_convert_perspective"), 0u);
}

}  // namespace
