// Routing lists of the oldest format: field and component tables, multiplier and
// offset fields as text, duplicate record links dropped.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "varnel/app_modules.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {

using Tags = std::vector<tag_t>;
using Names = std::vector<std::string>;

// These helpers fill one field as type, double, int, text pointer and tag. The type number says
// which slot counts: 1 the double, 3 the int, 4 the text, 5 the tag, 2 none of them.
TBL_field_s dbl(double d) { return {1, d, 0, nullptr, NULL_TAG}; }
TBL_field_s num(int i) { return {3, 0.0, i, nullptr, NULL_TAG}; }
// The field keeps the caller's pointer, not a copy, so the text must outlive the field; the tests
// pass literals.
TBL_field_s txt(const char* s) { return {4, 0.0, 0, const_cast<char*>(s), NULL_TAG}; }
TBL_field_s tag(tag_t t) { return {5, 0.0, 0, nullptr, t}; }
TBL_field_s none() { return {2, 0.0, 0, nullptr, NULL_TAG}; }

class RouteLists : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("lists.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }
  static Orv::RLIST* obj(tag_t t) { return static_cast<Orv::RLIST*>(TAG_ask_pointer_of_tag(t)); }
  // Copies the host's array into a vector and frees it with SM_free, so callers own nothing. The
  // conversion may replace records, so tests call this again after it instead of keeping old tags.
  static Tags records(tag_t list) {
    int n = 0;
    tag_t* r = nullptr;
    RLIST_ask_list_records(list, &n, &r);
    Tags out(r, r + n);
    SM_free(r);
    return out;
  }
  // Dereferences without a check, so the column must exist. Where a test expects a missing column
  // it calls TBL_ask_field_ptr itself and compares with nullptr.
  static TBL_field_s field(tag_t record, int column) { return *TBL_ask_field_ptr(record, column); }
  // Finds the column types by attribute id. A list without that attribute, or with a value that is
  // not a vector of int, gives an empty vector.
  static std::vector<int> types(tag_t list) {
    for (auto& [info, value] : zjhost::object_attributes(list))
      if (info->id == ATT_tbl_field_types__RLIST1463.id)
        if (auto* v = std::get_if<std::vector<int>>(&value)) return *v;
    return {};
  }
  tag_t part_ = NULL_TAG, rm_ = NULL_TAG;
};

TEST_F(RouteLists, FromToListsGetTheirTablesAndTextMultipliers) {
  tag_t target = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t list = zjhost::routing::create_rlist(
      rm_, 1, 1, {"from_comp", "from_conn", "to_comp", "to_conn", "multiplier", "offset", "count", "part", "note"});
  // The two records mix the kinds: here the multiplier is a double and the offset is text, in the
  // next it is the other way round. Only the doubles need rewriting.
  zjhost::routing::add_rlist_record(
      list, {txt("C1"), txt("J1"), txt("C2"), txt("J2"), dbl(2.5), txt("1.0"), num(3), tag(target), none()});
  zjhost::routing::add_rlist_record(
      list, {txt("C3"), txt("J3"), txt("C2"), txt("J2"), txt("x"), dbl(-0.125), dbl(4.0), tag(NULL_TAG), none()});
  route_convert_routing_lists(38, rm_);

  auto* fields = static_cast<Orv::OM::IntMap*>(OM_ask_pointer(obj(list), ATT_field_table__RLIST9229));
  ASSERT_NE(fields, nullptr);
  int column = 0;
  ASSERT_TRUE(OM_int_map_find(fields, OM_hash_string("to_conn"), &column));
  // The field table counts from 1: to_conn is the fourth name and gives 4. TBL_ask_field_ptr
  // counts from 0, so its column 4 is the multiplier.
  EXPECT_EQ(column, 4);
  auto* from = static_cast<Orv::OM::StringObjectMap*>(OM_ask_pointer(obj(list), ATT_from_comp_table__RLIST5335));
  auto* to = static_cast<Orv::OM::StringObjectMap*>(OM_ask_pointer(obj(list), ATT_to_comp_table__RLIST7606));
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // The from pairs C1/J1 and C3/J3 differ, so both are entered.
  EXPECT_EQ(from->entries.size(), 2u);
  ASSERT_EQ(to->entries.size(), 1u);  // the same pair twice keeps the first record
  EXPECT_EQ(to->entries[0].first, (std::pair<std::string, std::string>{"C2", "J2"}));

  Tags now = records(list);
  ASSERT_EQ(now.size(), 2u);
  // A double becomes text with six decimals, 2.5 to "2.500000", while text such as "1.0" is not
  // reformatted.
  EXPECT_EQ(std::string(field(now[0], 4).s), "2.500000");
  EXPECT_EQ(std::string(field(now[0], 5).s), "1.0");
  EXPECT_EQ(field(now[0], 6).type, 3);
  EXPECT_EQ(field(now[0], 7).t, target);
  EXPECT_EQ(obj(list)->AskKind(), 1);
  EXPECT_EQ(std::string(field(now[1], 5).s), "-0.125000");
  // The count was given as the double 4.0 and stays type 1: only multiplier and offset are turned
  // into text.
  EXPECT_EQ(field(now[1], 6).type, 1);
  EXPECT_EQ(field(now[1], 7).t, NULL_TAG);
  EXPECT_EQ(TBL_ask_field_ptr(now[0], 8), nullptr);  // type 2 appends nothing
  EXPECT_TRUE(RLIST_find_obj_in_ref_tags(list, target));
  // One type per column up to the last text column: four zeros, then 4 for multiplier and for
  // offset. Count, part and note get no entry.
  EXPECT_EQ(types(list), (std::vector<int>{0, 0, 0, 0, 4, 4}));
}

TEST_F(RouteLists, ATagAfterAnEmptyFieldKeepsItsTarget) {
  // The empty field appends nothing, so the tag lands one place earlier in the new record.
  tag_t target = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t list = zjhost::routing::create_rlist(rm_, 1, 1, {"multiplier", "offset", "note", "part", "count"});
  // With the note in column 2 empty, the tag moves from column 3 to 2 and the count from 4 to 3.
  zjhost::routing::add_rlist_record(list, {dbl(1.5), txt("0"), none(), tag(target), num(7)});
  route_convert_routing_lists(38, rm_);
  Tags now = records(list);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(field(now[0], 2).type, 5);
  EXPECT_EQ(field(now[0], 2).t, target);
  EXPECT_EQ(field(now[0], 3).i, 7);
  EXPECT_EQ(TBL_ask_field_ptr(now[0], 4), nullptr);
  EXPECT_TRUE(RLIST_find_obj_in_ref_tags(list, target));
}

TEST_F(RouteLists, TextFieldsAlreadyThereOnlySetTheColumnTypes) {
  tag_t list = zjhost::routing::create_rlist(rm_, 1, 1, {"offset", "multiplier"});
  tag_t r = zjhost::routing::add_rlist_record(list, {txt("0"), txt("1")});
  route_convert_routing_lists(38, rm_);
  // The same record tag comes back, which shows that a record with nothing to convert is not
  // rebuilt.
  EXPECT_EQ(records(list), Tags{r});
  EXPECT_EQ(types(list), (std::vector<int>{4, 4}));
}

TEST_F(RouteLists, DuplicateLinksGoAtEveryVersionAndOtherListsStayUntouched) {
  tag_t a = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0), b = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t list = zjhost::routing::create_rlist(rm_, 1, 1, {"multiplier"});
  // Both a and NULL_TAG occur twice. Only the second a is dropped, so five links become four; null
  // links do not count as duplicates.
  const Tags links = {a, NULL_TAG, b, a, NULL_TAG};
  OM_set_tags(obj(list), ATT_tbl_forwardlinks__RLIST1689, 0, 5, links.data());
  // This list differs in the second argument, 2 instead of 1. It must keep its five links, its
  // double and its missing field table, even at version 38.
  tag_t other = zjhost::routing::create_rlist(rm_, 2, 1, {"multiplier", "offset"});
  zjhost::routing::add_rlist_record(other, {dbl(1.0), dbl(2.0)});
  OM_set_tags(obj(other), ATT_tbl_forwardlinks__RLIST1689, 0, 5, links.data());
  tag_t connectors = zjhost::routing::create_rlist(rm_, 1, 2, {"unique_id"});
  zjhost::routing::add_rlist_record(connectors, {txt("U1")});
  route_convert_routing_lists(45, rm_);
  ASSERT_EQ(OM_ask_array_length(obj(list), ATT_tbl_forwardlinks__RLIST1689), 4);
  // At version 45 only the duplicate links are handled; the tables are built by the later call
  // with 38.
  EXPECT_EQ(OM_ask_pointer(obj(connectors), ATT_field_table__RLIST9229), nullptr);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text,
            "Record " + std::to_string(a) + " is referenced by connection list " + std::to_string(list) +
                " multiple times");
  route_convert_routing_lists(38, rm_);
  EXPECT_EQ(OM_ask_array_length(obj(other), ATT_tbl_forwardlinks__RLIST1689), 5);
  EXPECT_EQ(OM_ask_pointer(obj(other), ATT_field_table__RLIST9229), nullptr);
  EXPECT_EQ(field(records(other)[0], 0).type, 1);
  // A connector list without its connector_id column is noted, not indexed.
  auto* from = static_cast<Orv::OM::StringObjectMap*>(OM_ask_pointer(obj(connectors), ATT_from_comp_table__RLIST5335));
  ASSERT_NE(from, nullptr);
  EXPECT_TRUE(from->entries.empty());
  // Just one note is added: the duplicate of a is already gone, so this pass does not report it
  // again.
  ASSERT_EQ(zjhost::notes().size(), 2u);
  EXPECT_EQ(zjhost::notes()[1].text,
            "Routing list " + std::to_string(connectors) + " has no unique_id or connector_id column: not indexed\n");
  // A list that has its field table is not indexed again.
  zjhost::routing::add_rlist_record(connectors, {txt("U2")});
  route_convert_routing_lists(38, rm_);
  // Another indexing would repeat the missing column note, so an unchanged count proves that the
  // list was skipped.
  EXPECT_EQ(zjhost::notes().size(), 2u);
}

TEST_F(RouteLists, AHostErrorAfterTheFieldsWereReadReachesTheCaller) {
  tag_t list = zjhost::routing::create_rlist(rm_, 1, 1, {"multiplier", "offset", "name"});
  zjhost::routing::add_rlist_record(list, {dbl(1.0), dbl(2.0), txt("kept")});
  // Both numbers are doubles, so the record has to be rebuilt and the append is reached. Its error
  // must not be swallowed on the way out.
  zjhost::faults().raise("TBL_append_record", 4711);
  EXPECT_THROW(route_convert_routing_lists(38, rm_), Orv::Error::Exception);
}

TEST_F(RouteLists, FieldNamesAreAllGivenBackWhenGivingOneBackFails) {
  tag_t list = zjhost::routing::create_rlist(rm_, 1, 1, {"from_comp", "from_conn", "note"});
  // An error at the service itself, or at the free of any of the three names or of the array.
  const std::pair<const char*, int> faults[] = {
      {"RLIST_free_string_array", 1}, {"SM_free", 1}, {"SM_free", 2}, {"SM_free", 3}, {"SM_free", 4}};
  for (const auto& [service, nth] : faults) {
    SCOPED_TRACE(std::string(service) + " " + std::to_string(nth));
    // Counted before the names are fetched, so an equal count at the end means that all three
    // names and the array were released despite the error.
    const std::size_t blocks = zjhost::live_blocks();
    int count = 0;
    char** names = nullptr;
    TBL_ask_table_field_names(list, &count, &names);
    ASSERT_EQ(count, 3);
    zjhost::faults().raise(service, 4711, nth);
    try {
      RLIST_free_string_array(count, names);
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 4711);
    }
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

}  // namespace
