// QJ6 and QJ7.5 updates of annotations: visiting order, the annotation class and
// root methods, origin caches of basic notes, the mark on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// The journal stores arguments as text, and the first one is the entity's tag. The order of the
// calls is kept, which is what the tests on visiting order compare.
std::vector<tag_t> visited(const char* method) {
  std::vector<tag_t> out;
  for (const zjhost::Call& c : zjhost::journal().calls_of(method)) out.push_back(static_cast<tag_t>(std::stoul(c.args[0])));
  return out;
}

// Annotation entities created in an order other than the visiting order.
struct AnnotationPart {
  PartBuilder b;
  AnnotationPart() {
    b.workPart().version(45);
    // Tabular and callout come first here but must be visited last, so a conversion that simply
    // followed creation order would fail.
    b.entity(165, 0).as("tabular").entity(154, 0).as("callout").entity(26, 1).as("dim");
    b.entity(25, 1).as("note").entity(25, 2).as("plain").entity(3, 0).as("line");
    b.build();
    // The class, not the type, makes an entity an annotation for these tests. "plain" has type 25
    // like the note, but its class is left alone, so it must not be visited; the same goes for
    // "line".
    for (const char* l : {"tabular", "callout", "dim"})
      RM_change_entity_class(b.tag(l), ANNOT_annotationClassId, -1, nullptr);
    RM_change_entity_class(b.tag("note"), Orv::Annot::BasicNoteClassId, -1, nullptr);
  }
  tag_t tag(const char* l) const { return b.tag(l); }
};

TEST(AnnQjUpdates, Qj6VisitsAnnotationsByTypeAndRefreshesBasicNotes) {
  AnnotationPart p;
  zjhost::annot::OriginData d;
  zjhost::annot::set_origin_data(p.tag("note"), d);
  // Drops what the setup has logged, so that the calls counted below come from the update.
  zjhost::journal().clear();
  ann_update_annotations_to_qj6();
  // The expected order by type is 25, 26, 165, 154. It is not ascending, so sorting the entities
  // by type number would break it.
  EXPECT_EQ(visited("ANNOT_annotation_convert_to_qj6"),
            (std::vector<tag_t>{p.tag("note"), p.tag("dim"), p.tag("tabular"), p.tag("callout")}));
  EXPECT_EQ(visited("ANN_BASE_refresh_origin_cache"), std::vector<tag_t>{p.tag("note")});
  // The update must not leave the part marked as transiently modified when it ends normally.
  EXPECT_FALSE(zjhost::part_transient(p.b.part()));
}

TEST(AnnQjUpdates, Qj75ConvertsTheRootFirstAndSkipsOtherObjects) {
  AnnotationPart p;
  Orv::OM::Object* root = zjhost::annot::make_root();
  zjhost::journal().clear();
  ann_update_annotations_to_qj75();
  std::vector<std::string> lines = zjhost::journal().lines();
  ASSERT_FALSE(lines.empty());
  // Checks the very first journal line, not just that the call happened, because the root has to
  // be converted before the annotations.
  EXPECT_EQ(lines[0], "ANNOT_root_convert_to_qj75(" + std::to_string(OM_ask_object_tag(root)) + ")");
  EXPECT_EQ(visited("ANNOT_annotation_convert_to_qj75"),
            (std::vector<tag_t>{p.tag("note"), p.tag("dim"), p.tag("tabular"), p.tag("callout")}));

  // A part without annotations still gets its root converted, and no root is no error.
  zjhost::testing::reset();
  PartBuilder empty;
  tag_t part = empty.workPart().version(47).build();
  zjhost::annot::make_root();
  ann_update_annotations_to_qj75();
  EXPECT_EQ(zjhost::journal().count("ANNOT_root_convert_to_qj75"), 1u);
  EXPECT_FALSE(zjhost::part_transient(part));
  zjhost::annot::make_root(false);
  ann_update_annotations_to_qj75();
  // The journal was not cleared after the previous run, so a count still at 1 means that the run
  // without a root added no call.
  EXPECT_EQ(zjhost::journal().count("ANNOT_root_convert_to_qj75"), 1u);
}

TEST(AnnQjUpdates, AFailingMethodLeavesTheMarkAsFound) {
  for (const char* method : {"ANNOT_annotation_convert_to_qj6", "ANNOT_annotation_convert_to_qj75"}) {
    // Both starting states are needed: a failing update may neither leave a mark that it set
    // itself nor clear one that was there before.
    for (bool preset : {false, true}) {
      zjhost::testing::reset();
      AnnotationPart p;
      if (preset) PART_set_transient_mod(p.b.part());
      zjhost::faults().raise(method, 55, 2);
      try {
        if (std::string(method).find("qj6") != std::string::npos)
          ann_update_annotations_to_qj6();
        else
          ann_update_annotations_to_qj75();
        // Reached only if no exception came, which would otherwise let the round pass unnoticed.
        ADD_FAILURE() << method;
      } catch (const Orv::Error::Exception& e) {
        EXPECT_EQ(e.askCode(), 55);
        // The last recorded location must name the update, so the error has passed through it and
        // been annotated on its way out.
        EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/ann_qj_updates");
      }
      EXPECT_EQ(zjhost::part_transient(p.b.part()), preset) << method;
    }
  }
}

}  // namespace
