// The assembly model a migrated assembly part holds (its component count, the
// occurrence tree, arrangements with each component's suppression and placement,
// sequences with their frames and snapshots, positioning constraints and mating
// conditions with their mates): written in the text form, read back into a new part,
// it answers the same and writes the same text again; a malformed value is refused
// with its place.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// The main test makes an assembly model, turns the part's answers into one string, writes the part
// as text, clears the host, reads the text into a new part and compares both the string and a
// second writing. Arrays and strings handed out by the services belong to the caller, so small
// helpers copy them and give them back with SM_free. The other two tests cover a part without a
// model and malformed texts, each paired with words its refusal must contain.
std::vector<tag_t> taken(int count, tag_t* tags) {
  std::vector<tag_t> out(tags, tags + count);
  SM_free(tags);
  return out;
}
// Works for any service that takes a tag and fills a count and an array. Starting from zero and
// null means that a service which sets neither yields an empty list.
template <class Ask>
std::vector<tag_t> list(Ask ask, tag_t of) {
  int count = 0;
  tag_t* tags = nullptr;
  ask(of, &count, &tags);
  return taken(count, tags);
}
// A null string becomes "(none)", so a missing name can be seen in the description and compared
// like any other.
std::string owned(char* text) {
  std::string out = text != nullptr ? text : "(none)";
  SM_free(text);
  return out;
}
// The stream keeps its default of six significant digits, so 1e-9 shows as 1e-09 and finer
// differences are lost here. The comparison of the written texts covers those.
std::string placement(const MTX4_s& m) {
  std::ostringstream out;
  for (double v : m.m) out << ' ' << v;
  return out.str();
}

// Everything the model answers for a part, by names rather than tags.
std::string described(tag_t part) {
  std::ostringstream out;
  out << "leaf " << PART_is_leaf(part) << "\n";
  const tag_t root = OCC_ask_root_of_occ_part(PART_ask_occ_part_of_part(part));
  std::vector<tag_t> components;
  // A stack instead of recursion: the last occurrence pushed is the next one described.
  std::vector<tag_t> pending = {root};
  while (!pending.empty()) {
    const tag_t o = pending.back();
    pending.pop_back();
    // The root is described but kept out of the components, which are later asked for their state
    // in each arrangement.
    if (o != root) components.push_back(o);
    out << "occurrence " << owned(OCC_ask_full_name(o)) << " part " << OCC_is_part_occurrence(o) << " marked "
        << OCC_is_occurrence(o) << "\n";
    std::vector<tag_t> children;
    for (tag_t c = OCC_cycle_children_of_part_occ(o, 0, NULL_TAG); c != NULL_TAG;
         c = OCC_cycle_children_of_part_occ(o, 0, c))
      children.push_back(c);
    // Pushed in reverse so that the walk keeps child order. With children A, B, C the stack gets
    // C, B, A; A is popped first and its whole subtree is described before B.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  for (tag_t a : list(OCC_ask_arrangements, part)) {
    out << "arrangement " << OCC_ask_arrangement_name(a) << " active " << OCC_arrangement_is_active(a)
        << " in sequence " << OCC_arrangement_in_sequence(a) << "\n";
    // Every component is asked, also those the arrangement was given no state for, so the answers
    // for unset components must survive the round trip too.
    for (tag_t c : components) {
      MTX4_s m;
      OCC_ask_position_in_arrangement(a, c, &m);
      out << "  " << owned(OCC_ask_full_name(c)) << " suppressed " << CONFG_ask_suppression_state(a, c)
          << placement(m) << "\n";
    }
  }
  for (tag_t q : list(OCC_ask_seq_motions, part)) {
    // "found" checks that looking the name up leads back to the same sequence, which holds only
    // while sequence names in the part are unique.
    out << "sequence " << MSEQ_ask_name(q) << " frames " << MSEQ_ask_number_of_frames(q) << " found "
        << (MSEQ_ask_sequence_of_name(part, MSEQ_ask_name(q)) == q) << "\n";
    for (tag_t f : list(MSEQ_ask_frames, q)) {
      out << "  frame " << MSEQ_ask_frame_name(f) << "\n";
      // A snapshot gets no line of its own, only its components do, so an empty one leaves no
      // trace here and is compared through the written text alone.
      for (tag_t n : list(MSEQ_ask_snapshots, f))
        for (tag_t c : list(MSEQ_ask_snapshot_components, n)) {
          MTX4_s m;
          bool visible = false;
          MSEQ_ask_component_in_snapshot(n, c, &m, &visible);
          out << "    " << owned(OCC_ask_full_name(c)) << " visible " << visible << placement(m) << "\n";
        }
    }
  }
  for (tag_t c : list(OccRegAskConstraintsInPart, part))
    out << "constraint " << OCC_REG_QJPOS_ask_constraint_type(c) << " " << owned(OCC_ask_name_for_constraint_report(c))
        << " inherited " << OccRegIsInheritedConstraint(c) << "\n";
  for (tag_t mc : list(OCC_ask_mcs_of_part, part)) {
    // The number of mates comes from its own service, apart from the list walked below, so both
    // answers are compared.
    out << "mating condition override " << OCC_is_override_mc(mc) << " explicit " << OCC_override_is_explicit(mc)
        << " mates " << OCC_ask_num_constraints_of_mc(mc) << "\n";
    for (tag_t m : list(OCC_ask_constraints_of_mc, mc))
      out << "  mate " << OCC_ask_mate_type(m) << " " << owned(OCC_ask_name_of_constraint(m)) << "\n";
  }
  return out.str();
}

// With the sixteen values in rows of four, indexes 3 and 7 end the first and second rows, where
// the x and y offsets go.
MTX4_s moved(double x, double y) {
  MTX4_s m = zjhost::occ::identity();
  m.m[3] = x;
  m.m[7] = y;
  return m;
}

TEST(AssemblySaved, TheModelComesBackFromTheTextForm) {
  zjhost::reset_all();
  tag_t part = zjhost::text_form::read(R"({"version": 48, "entities": [{"id": 1, "type": 3}]})");
  namespace occ = zjhost::occ;
  // The count is set by itself and does not follow the tree: it is 3 although four occurrences are
  // added below.
  occ::set_components(part, 3);
  const tag_t root = occ::root_occurrence(part);
  // Made in another order than the tree's, so that tag order and child order differ.
  const tag_t shaft = occ::add_child_occurrence(root, "Shaft");
  const tag_t housing = occ::add_child_occurrence(root, "Housing");
  // The false makes Bolt an occurrence that is not a part occurrence, hence "part 0 marked 1" in
  // the expected lines.
  const tag_t bolt = occ::add_child_occurrence(housing, "Bolt", false);
  const tag_t cover = occ::add_child_occurrence(root, "Cover");

  // The two arrangements have opposite flags, so flags swapped on writing or reading would show.
  // The mating conditions below do the same.
  const tag_t exploded = occ::add_arrangement(part, "Exploded", false, true);
  const tag_t standard = occ::add_arrangement(part, "Default", true, false);
  occ::set_arrangement_state(standard, shaft, false, moved(100, 0));
  occ::set_arrangement_state(standard, housing, false, occ::identity());
  // Each arrangement gets a state for only two of the four components. The offsets include a
  // negative, a fraction and a very small number, which the text must carry unchanged.
  occ::set_arrangement_state(exploded, cover, true, moved(0, -25.5));
  occ::set_arrangement_state(exploded, bolt, false, moved(1e-9, 3));

  // The 2 counts frames beyond those added by name: with "Start" and "End" the sequence answers 4
  // frames.
  const tag_t assemble = occ::add_sequence(part, "Assemble", 2);
  occ::add_sequence(part, "Empty", 0);
  const tag_t start = occ::add_frame(assemble, "Start");
  const tag_t first = occ::add_snapshot(start);
  occ::add_snapshot_component(first, cover, moved(5, 5), false);
  occ::add_snapshot_component(first, shaft, occ::identity(), true);
  occ::add_snapshot(start);  // an empty snapshot
  occ::add_frame(assemble, "End");

  // The name ends in a control character, which a JSON string can hold only in escaped form, so it
  // must be escaped on writing and restored on reading.
  occ::add_constraint(part, 3, "Touch \x01", true);
  occ::add_constraint(part, 11, "", false);
  const tag_t mc = occ::add_mating_condition(part, true, false);
  occ::add_mate(mc, 2, "Align");
  occ::add_mate(mc, OCC_FIX, "");
  occ::add_mating_condition(part, false, true);

  const std::string before = described(part);
  // Equal descriptions alone would also pass if the services answered nothing both times, so some
  // lines are checked against known values first.
  for (const char* expected : {"leaf 0", "occurrence Housing/Bolt part 0 marked 1", "Cover suppressed 1",
                               "sequence Assemble frames 4 found 1", "  frame End", "Shaft visible 1",
                               "constraint 3 Touch \x01 inherited 1", "mate 11 (none)"})
    EXPECT_NE(before.find(expected), std::string::npos) << expected << "\n" << before;

  const std::string text = zjhost::text_form::write(part);
  for (const char* member : {"assembly_model", "assembly_occurrence", "assembly_arrangement", "assembly_sequence",
                             "assembly_frame", "assembly_snapshot", "assembly_constraint", "mating_condition"})
    EXPECT_NE(text.find(std::string("\"") + member + "\":"), std::string::npos) << member;

  // Clearing the host drops the first model, so what is answered from here on can come only from
  // the text.
  zjhost::reset_all();
  part = zjhost::text_form::read(text);
  EXPECT_EQ(described(part), before);
  // Also catches what the description leaves out, such as the empty snapshot and digits past the
  // sixth.
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

TEST(AssemblySaved, APartWithoutAModelWritesNone) {
  zjhost::reset_all();
  const tag_t part = zjhost::text_form::read(R"({"version": 48})");
  const std::string text = zjhost::text_form::write(part);
  EXPECT_EQ(text.find("assembly_"), std::string::npos) << text;
  EXPECT_TRUE(PART_is_leaf(part));
}

TEST(AssemblySaved, AMalformedModelIsRefusedWithItsPlace) {
  // Entity 3 and objects 4 to 6 are in every text, so a case can link to them. The optional part
  // member goes straight after the version and must bring its own leading comma.
  auto with_entities = [](const std::string& first, const std::string& second, const std::string& part = "") {
    return R"({"version": 48)" + part + R"(, "entities": [)" + first + ", " + second + R"(,
      {"id": 3, "type": 63, "subtype": 1}], "objects": [
      {"id": 4, "class": "Orv::Assemblies::Arrangement"}, {"id": 5, "class": "Orv::Motion::Sequence"},
      {"id": 6, "class": "Orv::Assemblies::MatingCondition"}]})";
  };
  // Puts the member right after the id of the object. The search relies on the exact spacing of
  // the text above and on the id occurring once in that form; an id that is not there makes
  // replace throw.
  auto with_object = [&](int id, const std::string& member) {
    std::string text = with_entities(R"({"id": 1, "type": 63, "subtype": 1})", R"({"id": 2, "type": 63, "subtype": 1})");
    const std::string object = "{\"id\": " + std::to_string(id) + ", ";
    return text.replace(text.find(object), object.size(), object + member + ", ");
  };
  const std::string plain1 = R"({"id": 1, "type": 63, "subtype": 1})";
  const std::string plain2 = R"({"id": 2, "type": 63, "subtype": 1})";
  // Refusals count objects by place, not id: id 4 is object 1 and id 5 is object 2. Where two
  // entities clash, the later one is named: if 1 has child 2 and 2 has child 1, the loop closes at
  // entity 2. In the extra_frames case one frame is listed, so the limit of 2147483646 leaves room
  // for it within a 32-bit int.
  const std::pair<std::string, const char*> cases[] = {
      {with_entities(R"({"id": 1, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 1}]}})",
                     plain2),
       "entity 1 assembly_occurrence: children names the occurrence itself or one above it"},
      {with_entities(R"({"id": 1, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 2}]}})",
                     R"({"id": 2, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 1}]}})"),
       "entity 2 assembly_occurrence: children names the occurrence itself or one above it"},
      {with_entities(R"({"id": 1, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 3}]}})",
                     R"({"id": 2, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 3}]}})"),
       "entity 2 assembly_occurrence: children names an occurrence that has a parent already"},
      {with_entities(
           R"({"id": 1, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 3}, {"tag": 3}]}})",
           plain2),
       "entity 1 assembly_occurrence: children names an occurrence twice"},
      {with_entities(plain1, R"({"id": 2, "type": 63, "subtype": 1, "assembly_occurrence": {"children": [{"tag": 0}]}})"),
       "entity 2 assembly_occurrence: children must name occurrences"},
      {with_object(4, R"("assembly_arrangement": {"name": "A", "components": [{"component": {"tag": 1}},
                        {"component": {"tag": 1}, "suppressed": true}]})"),
       "object 1 assembly_arrangement: components names a component twice"},
      {with_object(4, R"("assembly_arrangement": {"name": "A", "components": [{"component": {"tag": 1},
                        "placement": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0]}]})"),
       "object 1 assembly_arrangement: placement must be a list of 16"},
      {with_object(4, R"("assembly_arrangement": {"name": "A", "components": [{"component": {"tag": 1},
                        "visible": false}]})"),
       "object 1 assembly_arrangement: a component has an unknown member \"visible\""},
      {with_object(4, R"("assembly_arrangement": {"active": true})"),
       "object 1 assembly_arrangement: assembly_arrangement needs \"name\""},
      {with_object(5, R"("assembly_sequence": {"name": "S", "extra_frames": 2147483647, "frames": [{"tag": 4}]})"),
       "object 2 assembly_sequence: extra_frames must be a count from 0 to 2147483646"},
      {with_object(6, R"("mating_condition": {"mates": [{"tag": 9}]})"), "link to id 9, which is not in the part"},
      {with_entities(plain1, plain2, R"(, "assembly_model": {"components": -1})"),
       "part assembly_model: components must be a count"},
      {with_entities(plain1, plain2, R"(, "assembly_model": {"root_occurrence": {"tag": 0}})"),
       "part assembly_model: root_occurrence must name an occurrence"},
  };
  // The text is added to the trace so that a failure shows which case it was. Only part of the
  // message is matched, so a refusal may say more around it.
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const std::string why = refusal(text);
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

}  // namespace
