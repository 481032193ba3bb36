// Stand-in services of the weld-symbol and PMI conversions: view dependence removed
// per view, attributes read by title into bounded buffers, owning groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
namespace drafting = zjhost::testing::drafting;

// Each test builds a small part in memory, looks its entities up by the names given to the builder
// or as the last one made, calls the services and then asks the record manager what is left. The
// helper lists the targets of an entity's type 25 records in stored order, so a test can compare
// the exact set of linked views.
std::vector<tag_t> view_links(tag_t e) {
  std::vector<tag_t> v;
  for (const zjhost::rm::Record& r : zjhost::rm::records(e, zjhost::rm::rtc(25))) v.push_back(r.elements[0].as_tag());
  return v;
}

TEST(HostViewDependence, RemovingAViewKeepsTheEntityAndItsOtherViews) {
  PartBuilder b;
  b.workPart().entity(60).as("a").entity(60).as("b").entity(158, 0).as("note").entity(52, 0).as("vdg");
  b.build();
  tag_t a = b.tag("a"), v = b.tag("b"), note = b.tag("note"), vdg = b.tag("vdg");
  drafting::add_link(note, 25, a);
  drafting::add_link(note, 25, v);
  // The note is already linked to a here. The single entry expected once b is removed shows that a
  // is not linked twice.
  ES_VDG_make_dependent(note, a);
  ES_VDG_make_dependent(vdg, a);

  EXPECT_TRUE(ES_VDG_remove(note, v));
  EXPECT_EQ(view_links(note), std::vector<tag_t>{a});
  EXPECT_TRUE(ES_VDG_is_dependent_in_view(note, a));  // still dependent on the other view
  // A null view means every view that is left. The note itself stays, and a second such call
  // answers false because nothing remains to remove.
  EXPECT_TRUE(ES_VDG_remove(note, NULL_TAG));
  EXPECT_TRUE(view_links(note).empty());
  EXPECT_FALSE(ES_VDG_is_dependent(note));
  EXPECT_NE(zjhost::rm::find_entity(note), nullptr);
  EXPECT_FALSE(ES_VDG_remove(note, NULL_TAG));

  // vdg was made dependent on a alone, yet naming b succeeds and deletes the entity, where the
  // note only lost a link.
  EXPECT_TRUE(ES_VDG_remove(vdg, v));  // view-dependent geometry goes whatever the view
  EXPECT_EQ(zjhost::rm::find_entity(vdg), nullptr);
}

TEST(HostAttributes, ReadByTitleIntoABoundedBufferOrAsANewText) {
  PartBuilder b;
  b.workPart().entity(25, 7);
  b.build();
  tag_t e = b.last();
  TEXT_t title = TEXT_init_string("t");
  const std::string long_text(300, 'x');
  ES_add_attribute(e, title, ES_ATT_STRING, long_text.c_str());
  // The title is freed right after the add and the attribute is still found by it below, so the
  // attribute does not lean on the caller's text.
  TEXT_free(title);
  title = TEXT_init_string("n");
  int seven = 7;
  ES_add_attribute(e, title, ES_ATT_INTEGER, &seven);
  TEXT_free(title);

  char buffer[11];
  std::memset(buffer, '#', sizeof buffer);
  ATTR_value_s v{};
  v.text = buffer;
  // The capacity counts the closing zero: of 300 characters, 9 arrive at indexes 0 to 8, the zero
  // is at 9, and the marker at 10 stays.
  v.text_capacity = 10;
  ATTR_read_value(e, "t", ATTR_STRING, &v);
  EXPECT_EQ(v.type, ATTR_STRING);
  EXPECT_EQ(std::string(buffer), std::string(9, 'x'));
  EXPECT_EQ(buffer[10], '#');  // nothing past the capacity

  ATTR_value_s a{};
  // This kind needs no buffer or capacity. The full text comes back in new memory that the caller
  // must free.
  ATTR_read_value(e, "t", ATTR_STRING_ALLOCATED, &a);
  ASSERT_NE(a.text, nullptr);
  EXPECT_EQ(std::string(a.text), long_text);
  SM_free(a.text);

  ATTR_value_s n{};
  ATTR_read_value(e, "n", ATTR_INTEGER, &n);
  EXPECT_EQ(n.type, ATTR_INTEGER);
  EXPECT_EQ(n.integer, 7);
  ATTR_value_s none{};
  ATTR_read_value(e, "missing", ATTR_INTEGER, &none);
  EXPECT_EQ(none.type, ATTR_NONE);
}

TEST(HostGroups, OwningGroupAndDissolving) {
  PartBuilder b;
  b.workPart().entity(25, 7).as("m");
  tag_t part = b.build();
  tag_t g = ES_create_group(part);
  GROUP_add_member_without_refresh(g, b.tag("m"));
  EXPECT_EQ(es1506(b.tag("m")), g);
  EXPECT_EQ(es1506(g), NULL_TAG);
  // Dissolving frees the member at once but only logs the group for deletion; the group entity
  // goes with the update below.
  es1521(g);
  EXPECT_EQ(es1506(b.tag("m")), NULL_TAG);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(g));
  UPDATE_do_update_no_message();
  EXPECT_EQ(zjhost::rm::find_entity(g), nullptr);
  EXPECT_NE(zjhost::rm::find_entity(b.tag("m")), nullptr);
}

}  // namespace
