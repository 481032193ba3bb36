// The reader of the concept-model and expression sections of pre-V10 parts, on
// streams built here: objects and every reference kind resolved, the feature
// removal paths, the Kernix bodies, bad data and the reader left idle after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "varnel/geometry.h"
#include "varnel/legacy.h"
#include "zjhost/expressions.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/ui.h"

using zjhost::testing::Fields;
using zjhost::testing::TempDir;

namespace {

// A record body with little-endian words and doubles at byte offsets.
struct Body {
  // Zero filled at construction, so a test sets just the fields it cares about, and every
  // reference word left alone holds 0.
  std::vector<unsigned char> bytes;
  explicit Body(int size) : bytes(static_cast<std::size_t>(size), 0) {}
  // Writes the low byte first, whatever the byte order of the host. Negative values keep their
  // two's complement bytes, so -2 becomes FE FF FF FF. The offset is not checked: offset + 3 must
  // lie inside the size given to the constructor.
  Body& w(int offset, int v) {
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(offset + i)] = static_cast<unsigned char>(v >> (8 * i));
    return *this;
  }
  // Addresses the body by 32-bit words instead of bytes: word(12, 20) writes at offset 48.
  Body& word(int index, int v) { return w(4 * index, v); }
  Body& d(int offset, double v) {
    // The bit pattern is copied into an integer first, so that shifting can take the bytes out in
    // a fixed order without reading the double through another type.
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(offset + i)] = static_cast<unsigned char>(u >> (8 * i));
    return *this;
  }
  // Replaces the whole body, including its size, and adds the closing zero byte, so "BLOCK" gives
  // a record of 6 bytes.
  Body& text(const std::string& s) {
    bytes.assign(s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
};

// A section stream at a revision: structure ints 16 bits up to 12, else 32.
struct Stream {
  int revision;
  Fields f;
  explicit Stream(int rev) : revision(rev) {}
  Stream& tag(char c) {
    f.byte(c);
    return *this;
  }
  // For ids, codes, sizes and counts, whose width depends on the revision. An id, code and size
  // together take 6 bytes at revision 12 and 12 bytes at 13, so a stream has to be read at the
  // revision it was built for.
  Stream& i(int v) {
    if (revision <= 12) f.i16(v);
    else f.i32(v);
    return *this;
  }
  // Writes a count and then that many values, with 0 for each index not named. The count follows
  // the revision's width but the values are 32 bits at every revision. An index at or beyond count
  // is left out silently, and if an index is given twice the later value wins.
  Stream& globals(int count, std::vector<std::pair<int, int>> values) {
    tag('G').i(count);
    for (int k = 0; k < count; ++k) {
      int v = 0;
      for (auto [index, value] : values)
        if (index == k) v = value;
      f.i32(v);
    }
    return *this;
  }
  // A size of -2 means "use the real length of the body". Another value is written as given,
  // whatever the body holds, so a size that does not match can be produced.
  Stream& record(int id, int code, const Body& b, int size = -2) {
    i(id).i(code).i(size == -2 ? static_cast<int>(b.bytes.size()) : size);
    for (unsigned char c : b.bytes) f.byte(c);
    return *this;
  }
  Stream& string(int id, const std::string& s) { return record(id, 1, Body(0).text(s)); }
  // A list link: the element's id or tag first, then the id of the next node, with 0 ending the
  // list.
  Stream& node(int id, int element, int next) { return record(id, 2, Body(8).word(0, element).word(1, next)); }
  // A list head. Its first word stays 0 and the second names the first node.
  Stream& header(int id, int first) { return record(id, 3, Body(8).word(1, first)); }
  // An id of -1 stands where the next record's id would be and closes the run of records.
  Stream& end_records() { return i(-1); }
};

Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

// Holds an empty CM part and an empty ESS part, made separately, which the reader fills from
// streams written to temporary files. References from features to expressions cross the two
// sections, so most tests go through convert(), which reads both from one stream, while a few call
// a single reader on its own.
struct Reader : ::testing::Test {
  TempDir dir;
  tag_t cm_tag = 0, ess_tag = 0;
  Orv::PSLOAD_data data;
  void SetUp() override {
    cm_tag = zjhost::modeling::make_cm_part();
    ess_tag = zjhost::expr::make_ess_part();
  }
  Orv::CM_part* part() { return CM__ask_part_ptr_of_tag(cm_tag); }
  Orv::ESS_part* ess() { return ESS__ask_part(ess_tag); }

  int open(const Fields& f) {
    // The counter is static, so each stream opened gets a file name of its own and no stream
    // overwrites one opened earlier in the same test.
    static int n = 0;
    std::string path = dir.file("s" + std::to_string(++n));
    zjhost::testing::write_file(path, f.encode(MACH_REP_LOCAL));
    int fid = -1;
    EXPECT_EQ(CFI_open_file(path.c_str(), FM_MODE_READ, 2, 1, &fid), 0);
    return fid;
  }
  // Runs both calls on one stream holding the CM then the ESS section.
  void convert(const Stream& cm_section, const Stream& ess_section) {
    // The reader takes the revision from this global, not from the stream. It is set from the CM
    // section alone, so both sections must be built at the same revision.
    revins = cm_section.revision;
    Fields all;
    all.append(cm_section.f).append(ess_section.f);
    int fid = open(all);
    // The CM section goes first, and the second call carries on at the point in the file where the
    // first stopped. The first therefore has to consume its section exactly, up to its closing
    // 'E'.
    CM_part_convert(&data, fid, cm_tag);
    ESS_part_convert(&data, fid, ess_tag);
  }
};

Orv::OM::Object* ptr(Orv::OM::Object* o, const char* cls, const char* member) {
  return static_cast<Orv::OM::Object*>(OM_ask_pointer(o, att(cls, member)));
}
// Returns the entries of a CM list. A null pointer or an object of another class gives an empty
// result, so a size check on the result catches both.
std::vector<long long> nodes(void* list) {
  auto* l = dynamic_cast<Orv::CM_LIST*>(static_cast<Orv::OM::Object*>(list));
  return l == nullptr ? std::vector<long long>{} : l->nodes;
}
// Finds a string attribute by class and member name. The fallback text cannot be confused with an
// attribute that is set but empty.
std::string string_attr(Orv::OM::Object* o, const char* cls, const char* member) {
  for (auto& [info, value] : zjhost::object_attributes(o->GetTag()))
    if (info->cls == cls && info->member == member)
      if (auto* s = std::get_if<std::string>(&value)) return *s;
  return "<unset>";
}

// A BLOCK feature (record 10) with its type name (1), a face reference (11) in a
// list (20 -> 21), a hierarchy (12) with a transform (13), a matrix (14) and the body
// tag 500; the ESS section holds a constant (100), a variable named by string 102,
// and the explist 110 -> 111, 112.
Stream cm_section(int rev, int body_count = 1) {
  // Word positions show up again in the checks: word 2 is the body tag, 5 the id of the type name,
  // 6 the subtype, 8 the time stamp, 9 the delete flag, 12 the face reference list and 14 the
  // hierarchy.
  Stream s(rev);
  Body frec(312);
  frec.word(2, 500).word(5, 1).word(6, 0x12345).word(8, 7).word(9, 1).word(12, 20).word(14, 12);
  // BLOCK: 18 flagged words from 23; the origin's three words are expressions.
  frec.word(23, 100).word(24, 101).word(25, 100).word(23 + 18, 1);
  // Sixteen doubles, 0.5 up to 15.5, fill bytes 0 to 127, and words follow. The type at offset 156
  // is 2, which makes the reader create AXIS_TRAN_PARMS, and the word at 140, expression 101,
  // becomes its distance.
  Body transform(160);
  for (int k = 0; k < 16; ++k) transform.d(8 * k, k + 0.5);
  transform.w(156, 2).w(128, 100).w(140, 101);
  Body hierarchy(48);
  // Copies three letters without a terminator; the zeroed body behind them ends the name.
  std::memcpy(hierarchy.bytes.data(), "TOP", 3);
  hierarchy.w(32, 13).w(44, 0);
  s.tag('F').i(3).i(4).i(-1);
  // Index 2 becomes the part's time stamp, 42. Index 30 holds the id of list 30, which becomes the
  // body tag list; that index and id are equal is chance.
  s.globals(40, {{2, 42}, {30, 30}});
  s.tag('T').i(body_count);
  // Records refer forward on purpose: 10 names list 20 and hierarchy 12, and 12 names transform
  // 13, all before these are defined. The reader can therefore resolve an id only after the
  // records have been read. Node 31 differs from node 21 in that its element, 500, is a Kernix tag
  // and not a record id.
  s.tag('X')
      .string(1, "BLOCK")
      .record(10, 8, frec)
      .record(11, 9, Body(24).w(0, 10).w(4, 3).w(20, 501))
      .header(20, 21)
      .node(21, 11, 0)
      .header(30, 31)
      .node(31, 500, 0)
      .record(12, 13, hierarchy)
      .record(13, 12, transform)
      .end_records();
  s.tag('U').i(9).tag('E');
  return s;
}

Stream ess_section(int rev) {
  Stream s(rev);
  // The section has 6 globals up to revision 10 and 7 after it. Index 1 names the explist and
  // index 5 is the dimension number, and both fit in either count.
  s.globals(rev <= 10 ? 6 : 7, {{1, 110}, {5, 3}});
  Body constant(40);
  // Offset 16 holds the double 2.5 here but the integer 9 in the variable below, so the same bytes
  // are read differently for the two kinds. The -2 at offset 24 comes back as the unit power.
  constant.w(0, 0).w(8, 1).w(12, 1).d(16, 2.5).w(24, -2);
  Body variable(40);
  variable.w(0, 1).w(12, 0).w(16, 9).w(24, 100).w(28, 102);
  s.tag('X')
      .record(100, 4, constant)
      .record(101, 4, variable)
      .string(102, "p1")
      .header(110, 111)
      .node(111, 100, 112)
      .node(112, 101, 0)
      .end_records()
      .tag('E');
  return s;
}

// Runs at revisions 12 and 13, the two sides of the change from 16-bit to 32-bit structure ints,
// and expects the same objects from both.
class ReaderRevisions : public Reader, public ::testing::WithParamInterface<int> {};

TEST_P(ReaderRevisions, EveryReferenceKindIsResolved) {
  const int rev = GetParam();
  int body = zjhost::kernel::add_body();
  // The ptag attribute ties the tag stored in the file to the kernel's own entity: 500 leads to
  // this body and 501 to the face. Both must be set before the conversion, which removes the
  // body's ptag again, as checked below.
  zjhost::kernel::set_attribute(body, "ptag", {500});
  int face = zjhost::kernel::add_entity(body, KI_CLASS_FACE);
  zjhost::kernel::set_attribute(face, "ptag", {501});
  convert(cm_section(rev), ess_section(rev));

  // A fatal check, because the next line takes element 0.
  ASSERT_EQ(part()->FeatureRecords().size(), 1u);
  Orv::FEATURE_RECORD* frec = part()->FeatureRecords()[0];
  const char* F = "Orv::FEATURE_RECORD";
  EXPECT_EQ(string_attr(frec, F, "type"), "BLOCK");
  EXPECT_EQ(OM_ask_int(frec, att(F, "subtype")), 0x12345);  // the whole word
  EXPECT_EQ(OM_ask_int(frec, att(F, "time_stamp")), 7);
  EXPECT_EQ(OM_ask_int(frec, att(F, "delete_flag")), 1);
  EXPECT_EQ(OM_ask_int(frec, att(F, "body_tag")), body);  // Kernix tag through the body map
  EXPECT_FALSE(part()->IsSorted());
  EXPECT_FALSE(zjhost::kernel::has_attribute(body, "ptag"));

  // The parameter object: the origin's elements are the expressions.
  Orv::OM::Object* parms = ptr(frec, F, "parms");
  ASSERT_NE(parms, nullptr);
  EXPECT_EQ(zjhost::class_name(parms->GetClassId()), "Orv::BLOCK_PARMS");
  unsigned e100 = 0, e101 = 0;
  // Named constants are needed because the lookup takes the id by address.
  const int id100 = 100, id101 = 101, id999 = 999;
  cm_ess_ask_expression_eid(&id100, &e100);
  cm_ess_ask_expression_eid(&id101, &e101);
  ASSERT_NE(e100, 0u);
  for (auto& [info, value] : zjhost::object_attributes(parms->GetTag()))
    if (info->member == "origin") { EXPECT_EQ(std::get<std::vector<tag_t>>(value), (std::vector<tag_t>{e100, e101, e100})); }
  // An id that was not in the stream gives 0, and the out pointer may be null when just the return
  // value is wanted.
  EXPECT_EQ(cm_ess_ask_expression_eid(&id999, nullptr), 0u);

  // Lists of objects, nested objects, strings and the hierarchy.
  std::vector<long long> refs = nodes(OM_ask_pointer(frec, att(F, "face_reference_list")));
  ASSERT_EQ(refs.size(), 1u);
  Orv::OM::Object* face_ref = zjhost::object_of_tag(static_cast<tag_t>(refs[0]));
  // The reference back to the feature must be the very same object, so record 10 was created once
  // and shared rather than built again for each reference.
  EXPECT_EQ(ptr(face_ref, "Orv::FACE_REFERENCE", "feature_record"), frec);
  EXPECT_EQ(OM_ask_int(face_ref, att("Orv::FACE_REFERENCE", "face_index")), 3);
  EXPECT_EQ(OM_ask_int(face_ref, att("Orv::FACE_REFERENCE", "krnx_tag")), face);
  Orv::OM::Object* hierarchy = ptr(frec, F, "hierarchy");
  ASSERT_NE(hierarchy, nullptr);
  EXPECT_EQ(string_attr(hierarchy, "Orv::HIERARCHY", "name"), "TOP");
  Orv::OM::Object* transform = ptr(hierarchy, "Orv::HIERARCHY", "transform");
  ASSERT_NE(transform, nullptr);
  Orv::OM::Object* axis = ptr(transform, "Orv::TRANSFORM", "parms");
  EXPECT_EQ(zjhost::class_name(axis->GetClassId()), "Orv::AXIS_TRAN_PARMS");
  EXPECT_EQ(ptr(axis, "Orv::AXIS_TRAN_PARMS", "distance"), zjhost::object_of_tag(e101));
  Orv::OM::Object* matrix = ptr(transform, "Orv::TRANSFORM", "matrix");
  for (auto& [info, value] : zjhost::object_attributes(matrix->GetTag()))
    if (info->member == "elements") { EXPECT_EQ(std::get<std::vector<double>>(value).at(15), 15.5); }

  // Globals of both parts, the Kernix-tag list, the expressions and their sub-objects.
  EXPECT_EQ(OM_ask_int(part(), att("Orv::CM_part", "time_stamp")), 42);
  EXPECT_EQ(nodes(OM_ask_pointer(part(), att("Orv::CM_part", "body_tag_list"))), (std::vector<long long>{body}));
  EXPECT_EQ(OM_ask_int(ess(), att("Orv::ESS_part", "dimension_number")), 3);
  auto* explist = static_cast<Orv::ESS_LIST*>(OM_ask_pointer(ess(), att("Orv::ESS_part", "explist")));
  ASSERT_NE(explist, nullptr);
  EXPECT_EQ(explist->nodes, (std::vector<tag_t>{e100, e101}));
  Orv::OM::Object* constant = zjhost::object_of_tag(e100);
  EXPECT_EQ(OM_ask_real(constant, att("Orv::EXPRESSION", "d")), 2.5);
  EXPECT_EQ(OM_ask_int(ptr(constant, "Orv::EXPRESSION", "info"), att("Orv::CONST", "unit_power")), -2);
  Orv::OM::Object* variable = zjhost::object_of_tag(e101);
  EXPECT_EQ(OM_ask_int(variable, att("Orv::EXPRESSION", "l")), 9);
  Orv::OM::Object* info = ptr(variable, "Orv::EXPRESSION", "info");
  EXPECT_EQ(string_attr(info, "Orv::VARIABLE", "name"), "p1");
  EXPECT_EQ(ptr(info, "Orv::VARIABLE", "exp"), constant);

  // The table of expression ids outlives both conversions, which is why the lookups above still
  // work. After it is erased even an id that was found before gives 0.
  cm_ess_erase_expression_table();
  EXPECT_EQ(cm_ess_ask_expression_eid(&id100, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(Revisions, ReaderRevisions, ::testing::Values(12, 13),
                         [](const ::testing::TestParamInfo<int>& info) { return "V" + std::to_string(info.param); });

TEST_F(Reader, FeaturesWithoutExpressionsAreRemoved) {
  // An expression section with nothing but its end tag. The features themselves are sound; they
  // are removed because their expression ids cannot be resolved.
  Stream ess(13);
  ess.tag('E');
  convert(cm_section(13), ess);
  EXPECT_NE(zjhost::system_log().find("... Removing corrupt features because there are no expressions\n"),
            std::string::npos);
  ASSERT_FALSE(zjhost::dialogs().empty());
  EXPECT_EQ(zjhost::dialogs().back().title, "Bad ZJ-Concept data");
  EXPECT_EQ(zjhost::dialogs().back().lines,
            (std::vector<std::string>{"Pre-V10 part had features but no expressions, features removed"}));
  // Removal goes beyond the feature records: other objects, face references and the body tag list
  // have to be gone too, so nothing is left pointing at a removed feature.
  EXPECT_TRUE(part()->FeatureRecords().empty());
  EXPECT_TRUE(part()->Objects().empty());
  EXPECT_TRUE(part()->FaceReferences().empty());
  EXPECT_EQ(OM_ask_pointer(part(), att("Orv::CM_part", "body_tag_list")), nullptr);
}

TEST_F(Reader, UnreadableFeaturesAreRemovedAndTheExpressionFixupsStillApply) {
  Stream cm(13);
  Body frec(312);
  frec.word(5, 1);
  // The type name matches no known feature, which is enough to have the features dropped. The
  // section also leaves out the globals and the other tagged parts, which the reader accepts.
  cm.tag('X').string(1, "NO SUCH FEATURE").record(10, 8, frec).end_records().tag('E');
  convert(cm, ess_section(13));
  EXPECT_NE(zjhost::system_log().find("... Removing corrupt features because data is unreadable\n"), std::string::npos);
  EXPECT_EQ(zjhost::dialogs().back().lines,
            (std::vector<std::string>{"Pre-V10 part had corrupt features, features removed"}));
  EXPECT_TRUE(part()->FeatureRecords().empty());
  // The expression list is still resolved with both entries, so dropping the features does not
  // discard the work waiting for the ESS part.
  auto* explist = static_cast<Orv::ESS_LIST*>(OM_ask_pointer(ess(), att("Orv::ESS_part", "explist")));
  ASSERT_NE(explist, nullptr);
  EXPECT_EQ(explist->nodes.size(), 2u);
}

TEST_F(Reader, SavedFeaturesConvertNewestFirstAndAMissingIdLeavesNull) {
  Stream cm(13);
  Body a(312), b(312);
  a.word(5, 1).word(15, 77);  // transform 77 was never defined
  b.word(5, 2);
  cm.tag('X').string(1, "SPHERE").string(2, "META").record(10, 8, a).record(11, 8, b).end_records().tag('E');
  // The watch has to be in place before the conversion so that the object creations are recorded.
  // The class name is the second argument, journalled with its quotes.
  zjhost::journal().watch("CM_create_object");
  convert(cm, ess_section(13));
  std::vector<std::string> made;
  for (const auto& call : zjhost::journal().calls_of("CM_create_object")) made.push_back(call.args.at(1));
  // SPHERE comes first in the stream, as record 10, and META second, as record 11, yet META's
  // parameters are created first.
  EXPECT_EQ(made, (std::vector<std::string>{"\"META_PARMS\"", "\"SPHERE_PARMS\""}));
  EXPECT_EQ(ptr(part()->FeatureRecords()[0], "Orv::FEATURE_RECORD", "transform"), nullptr);
}

TEST_F(Reader, CyclicListEndsAtTheRepeatedNode) {
  Stream cm(13);
  Body frec(312);
  frec.word(5, 1).word(12, 20);
  // The list runs 20 to 21 to 22 and back to 21. Reading stops when 21 comes round again, so each
  // node counts once and the list has two entries. Both are object 11: a repeated element is kept,
  // a repeated node is not.
  cm.tag('X')
      .string(1, "META")
      .record(10, 8, frec)
      .record(11, 9, Body(24))
      .header(20, 21)
      .node(21, 11, 22)
      .node(22, 11, 21)
      .end_records()
      .tag('E');
  convert(cm, ess_section(13));
  EXPECT_NE(zjhost::system_log().find("... Cyclic list 20 ended at node 21\n"), std::string::npos);
  EXPECT_EQ(nodes(OM_ask_pointer(part()->FeatureRecords()[0], att("Orv::FEATURE_RECORD", "face_reference_list"))).size(),
            2u);
}

TEST_F(Reader, UnusedBodiesAreStrippedAndGroupAttributesMoveToTheirMembers) {
  int used = zjhost::kernel::add_body();
  // The feature's body tag is 500, so this ptag marks the body as used and saves it from removal.
  zjhost::kernel::set_attribute(used, "ptag", {500});
  int group = zjhost::kernel::add_entity(used, KI_CLASS_GROUP);
  int face = zjhost::kernel::add_entity(used, KI_CLASS_FACE);
  zjhost::kernel::add_member(group, face);
  zjhost::kernel::set_attribute(group, "fref", {1, 2});
  zjhost::kernel::set_attribute(group, "caps", {9});
  // The face starts with a value of its own, so the check for 9 shows that the group's caps
  // replaces an existing scps instead of being added to it.
  zjhost::kernel::set_attribute(face, "scps", {4});
  int lone = zjhost::kernel::add_body();  // no solid, no tool body
  convert(cm_section(13), ess_section(13));
  EXPECT_TRUE(zjhost::kernel::exists(used));
  EXPECT_FALSE(zjhost::kernel::exists(group));
  // The group's fref arrives on the member face under another name, facr, with its values
  // unchanged, and the group itself is gone.
  EXPECT_EQ(zjhost::kernel::attribute(face, "facr"), (std::vector<int>{1, 2}));
  EXPECT_EQ(zjhost::kernel::attribute(face, "scps"), (std::vector<int>{9}));
  EXPECT_FALSE(zjhost::kernel::has_attribute(face, "edgr"));
  EXPECT_FALSE(zjhost::kernel::exists(lone));
}

TEST_F(Reader, FaceIndexesLabelledByTagsAreRenumbered) {
  // One answer is queued for each of the two face references, and the 6 is what the conversion of
  // object 12's label gives.
  zjhost::faults().status("CM__face_index_is_tag", 1, 1);
  zjhost::faults().status("CM__face_index_is_tag", 1, 1);
  zjhost::faults().status("CM_convert_tag_to_int", 6);
  Stream cm(13);
  Body frec(312);
  frec.word(5, 1);
  cm.tag('X')
      .string(1, "META")
      .record(10, 8, frec)
      .record(11, 9, Body(24).w(0, 10).w(4, 12))  // labelled by object 12
      .record(13, 9, Body(24).w(0, 10).w(4, 55))  // nothing under 55: stays
      .record(12, 13, Body(48))
      .end_records()
      .tag('E');
  convert(cm, ess_section(13));
  // The references come in stream order, record 11 before record 13, which the two index checks
  // rely on.
  auto refs = part()->FaceReferences();
  ASSERT_EQ(refs.size(), 2u);
  // The feature record labels faces by tags (both calls answered so); object 12
  // stands for face 6, and no object stands under index 55.
  EXPECT_EQ(OM_ask_int(refs[0], att("Orv::FACE_REFERENCE", "face_index")), 6);
  EXPECT_EQ(OM_ask_int(refs[1], att("Orv::FACE_REFERENCE", "face_index")), 55);
}

struct BadCase {
  const char* name;
  // A plain function pointer, which works because the lambdas in the table capture nothing.
  void (*build)(Stream& cm);
  int code;
  const char* text;
};

// Each row breaks one rule. Revision 13 needs 40 globals and gets 39; a transform of type 5 is
// refused where type 2 is read; id 5 is defined twice. The truncated record claims 40 bytes and
// supplies one, so it fails as a read error, 670007, while the other rows give 670006.
const BadCase kBadCases[] = {
    {"globals", [](Stream& s) { s.globals(39, {}).tag('E'); }, 670006, "Number of globals in file is wrong."},
    {"negative size", [](Stream& s) { s.tag('X').i(5).i(6).i(-4); }, 670006, "Bad record size in part file"},
    {"curve", [](Stream& s) { s.tag('X').record(5, 7, Body(4)).end_records().tag('E'); }, 670006,
     "CURVE_RECORD_ENTITY erroneously in part file"},
    {"dimension", [](Stream& s) { s.tag('X').record(5, 11, Body(4)).end_records().tag('E'); }, 670006,
     "DIMENSION_ENTITY erroneously found in part file"},
    {"transform type", [](Stream& s) { s.tag('X').record(5, 12, Body(160).w(156, 5)).end_records().tag('E'); }, 670006,
     "Invalid transform type in TRANSFORM_ENTITY"},
    {"twice", [](Stream& s) { s.tag('X').string(5, "a").string(5, "b").end_records().tag('E'); }, 670006,
     "Error from hash_server when adding key."},
    {"truncated", [](Stream& s) { s.tag('X').i(5).i(1).i(40).f.byte('a'); }, 670007,
     "CFI read error during part convert"},
};

TEST_F(Reader, BadDataRaisesItsErrorAndLeavesTheReaderIdle) {
  // All bad streams are read into the same CM part one after another, so state left behind by one
  // failure would disturb the next row.
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    Stream cm(13);
    c.build(cm);
    revins = 13;
    int fid = open(cm.f);
    try {
      CM_part_convert(&data, fid, cm_tag);
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), c.code);
      EXPECT_EQ(e.askText(), c.text);
      ASSERT_FALSE(e.Locations().empty());
      // The last recorded location must name the reader's own source, which shows that the error
      // was raised there and not passed up from a host call.
      EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/cm_ess_part_convert");
    }
  }
  // A good pair converted next gives the fresh result.
  tag_t fresh = zjhost::modeling::make_cm_part();
  // The good pair goes into a new CM part, since the old one has been through every failed run.
  // Anything wrong from here on would come from state kept inside the reader.
  cm_tag = fresh;
  convert(cm_section(13), ess_section(13));
  EXPECT_EQ(part()->FeatureRecords().size(), 1u);
  EXPECT_NE(ptr(part()->FeatureRecords()[0], "Orv::FEATURE_RECORD", "parms"), nullptr);
}

TEST_F(Reader, UnknownRecordCodeIsAnInternalErrorAndSkipped) {
  Stream cm(13);
  // The unknown record is stepped over by its size, 12 bytes, so string 6 behind it is still read
  // in the right place. The unknown tag 'Q' is passed over as well and adds no second internal
  // error.
  cm.tag('X').record(5, 42, Body(12)).string(6, "x").end_records().tag('Q').tag('E');
  revins = 13;
  CM_part_convert(&data, open(cm.f), cm_tag);
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Invalid CMOD entity in v9 part");
}

TEST_F(Reader, EssRecordNeedingAMissingCmPartIsSkipped) {
  Stream ess(13);
  // The ESS section holds a feature record, but no CM section was read first, so there is no CM
  // part to put it in. It is logged and skipped, and the expression beside it does not stop the
  // read.
  ess.globals(7, {}).tag('X').record(100, 4, Body(40)).record(10, 8, Body(312)).end_records().tag('E');
  revins = 13;
  ESS_part_convert(&data, open(ess.f), ess_tag);
  EXPECT_NE(zjhost::system_log().find("Feature record 10 skipped"), std::string::npos);
}

// The part loader walks the sections after the entity stream: it steps over texts and
// data-less sections and hands the concept-model and expression sections to the
// reader, which fills the part's own CM and ESS parts.
TEST_F(Reader, TheLoaderHandsBothSectionsToTheReader) {
  zjhost::testing::HwFileBuilder b;
  // The file's revision must match the one given to the section builders, or their structure ints
  // would be read at the wrong width.
  b.revision(12);
  b.section(2, 1).i32(2).i32(1).i16(0x6162).i16(0x6300);
  b.section(7, 0, {5, 6});
  b.section(3).append(cm_section(12).f);
  b.section(4).append(ess_section(12).f);
  const tag_t loaded = zjhost::create_part("a.prt");
  // The loader gets the opener and the section readers as function pointers, so this test drives
  // the real readers through the loader's own walk over the sections.
  zjhost::loader::read_pre_v10_part(b.write(dir.file("a.prt")), loaded, &PART_open_zj_partfile,
                                    &PART__read_pre_v10_rm_data, &CM_part_convert, &ESS_part_convert);
  // Looked up from the loaded part and not from the fixture's cm_tag, to show that the objects
  // landed in that part's own CM part.
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(CM_ask_cm_part(loaded));
  ASSERT_EQ(cm->FeatureRecords().size(), 1u);
  EXPECT_NE(ptr(cm->FeatureRecords()[0], "Orv::FEATURE_RECORD", "parms"), nullptr);
  Orv::ESS_part* loaded_ess = ESS__ask_part(ESS_ask_part_of_part(loaded));
  ASSERT_NE(loaded_ess, nullptr);
  EXPECT_EQ(loaded_ess->expressions.size(), 2u);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);

  // A section chain that claims a further section where the file ends is refused.
  zjhost::testing::HwFileBuilder cut;
  cut.revision(12);
  cut.section(7).i16(1);
  // The single section is made to claim that another follows it, while the file ends there.
  cut.section_at(0).links = std::make_pair(1, 0);
  const tag_t other = zjhost::create_part("b.prt");
  try {
    zjhost::loader::read_pre_v10_part(cut.write(dir.file("b.prt")), other, &PART_open_zj_partfile,
                                      &PART__read_pre_v10_rm_data, &CM_part_convert, &ESS_part_convert);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), zjhost::loader::kBadSection);
  }
  // The file must be closed on the error path too, not just after a successful load.
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

// The shipped feature sample (tests/fixtures/features-r12.prt): a revision-12 file
// with the concept-model and expression sections above. Run with
// VARNEL_WRITE_SAMPLES=<folder> to write it anew.
TEST(FeatureSample, WriteShippedSample) {
  const char* folder = std::getenv("VARNEL_WRITE_SAMPLES");
  // Checked before folder is used, because building a std::string from a null pointer is
  // undefined. An ordinary test run therefore skips here and writes nothing.
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_SAMPLES not set";
  zjhost::testing::HwFileBuilder b;
  b.revision(12);
  b.section(3).append(cm_section(12).f);
  b.section(4).append(ess_section(12).f);
  b.write(std::string(folder) + "/features-r12.prt");
}

}  // namespace
