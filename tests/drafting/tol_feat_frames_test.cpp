// Datum reference frames of the tolerance-feature conversion: frame references of old
// feature control frames, their zones, frames made for the datums they name (or taken
// from their instance), and the frames of V38 assemblies.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// The reference reaches the host's own record for the tag, so a test sets up input through it
// before a conversion and reads the result through it afterwards.
zjhost::tol::Object& obj(tag_t t) { return zjhost::tol::object(t); }
std::string str(tag_t t) { return std::to_string(t); }

// The tags stay null until make_part fills them, and new_entity looks up the part at each call, so
// make_part has to run first.
struct FramePart {
  tag_t part = NULL_TAG;
  tag_t feature = NULL_TAG;
  tag_t new_entity(int type) { return zjhost::rm::create_entity(PART_ask_rm_part_of_part(part), type, 0); }
};

// The reset comes before the builder, so each test or table row starts from a fresh host. The
// default history puts "x" at entry 0 and the release at entry 1, which is the entry the release
// tests start reading from.
void make_part(FramePart* p, std::vector<std::string> history = {"x", "Velkor V18.0.3.0"}) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(33).history(std::move(history));
  b.entity(251, 0).as("feature");
  p->part = b.build();
  p->feature = b.tag("feature");
  // The builder only knows the entity type 251; the feature class is put on afterwards.
  RM_change_entity_class(p->feature, TOL_FEAT_featureClassId, -1, nullptr);
}

// A datum association naming a datum and symbols of the given indexes.
tag_t assoc(tag_t datum, std::vector<int> indexes) {
  tag_t a = zjhost::tol::new_object(FCF_datum_assocClassId);
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(a);
  OM_set_tag(o, FCF_datum_assoc::datumAttId, datum);
  std::vector<tag_t> symbols;
  for (int index : indexes) {
    // The symbols are made with the association class as well, and only their index is set. It is
    // what shows up between the brackets of a text such as "P:71[3,4]".
    tag_t s = zjhost::tol::new_object(FCF_datum_assocClassId);
    obj(s).symbol_index = index;
    symbols.push_back(s);
  }
  // Setting the length to 0 first gives an association without symbols an empty array. The tags
  // are then written only when there are some, so no pointer of an empty vector is passed on.
  OM_set_array_length(o, FCF_datum_assoc::datum_featuresAttId, 0, nullptr, nullptr);
  if (!symbols.empty()) OM_set_tags(o, FCF_datum_assoc::datum_featuresAttId, 0, static_cast<int>(symbols.size()), symbols.data());
  return a;
}

// Frame references with the associations {primary, secondary, tertiary} (0: unset).
tag_t refs(std::vector<tag_t> assocs) {
  tag_t r = zjhost::tol::new_object(FCF_frame_refsClassId);
  // The position in the list picks the attribute, so a null entry keeps a gap between two datums.
  // The table has three places and the loop does not check for more; a shorter list leaves the
  // remaining attributes as they were created.
  const Orv::OM::AttributeId* atts[3] = {&FCF_frame_refs::primaryAttId, &FCF_frame_refs::secondaryAttId,
                                         &FCF_frame_refs::tertiaryAttId};
  for (std::size_t k = 0; k < assocs.size(); ++k) OM_set_tag(TAG_ask_pointer_of_tag(r), *atts[k], assocs[k]);
  return r;
}

tag_t ask(tag_t object, const Orv::OM::AttributeId& att) { return OM_ask_tag(TAG_ask_pointer_of_tag(object), att); }

// Either reference may be null. Slot 0 holds the first frame reference and slot 1 the second, and
// the conversion treats the two differently.
tag_t fcf_of(FramePart& p, tag_t first, tag_t second) {
  tag_t fcf = p.new_entity(254);
  obj(fcf).frame_refs[0] = first;
  obj(fcf).frame_refs[1] = second;
  obj(fcf).feature = p.feature;
  return fcf;
}

TEST(TolFeatFcfFrames, FrameReferencesTakeUnitsAndDatumFeaturesAndZonesTheConvertedKind) {
  FramePart p;
  make_part(&p);
  zjhost::tol::set_part_units(p.part, 2);
  // The association starts with one symbol and its feature offers two datum features, so a length
  // of 2 afterwards shows that the array was replaced and not just kept.
  tag_t a = assoc(71, {1});
  obj(a).has_datum_features = true;
  obj(a).datum_features = {901, 902};
  tag_t keep = assoc(72, {4});  // its feature has no datum features
  tag_t first = refs({a, NULL_TAG, keep});
  tag_t second = refs({});
  tag_t fcf = fcf_of(p, first, second);
  obj(fcf).kind = 6;
  // Both zones start with modifiers 5 and extent 2.5, which makes a cleared field visible. Only
  // the first has a kind other than 7: its 0.4 becomes a half value of 0.2, while the second keeps
  // its half at 0.0 although its value is 0.8.
  obj(fcf).zones = {FCF_zone_s{3, {5, 5, 5}, 9, 0.4, 0.0, 2.5}, FCF_zone_s{7, {5, 5, 5}, 9, 0.8, 0.0, 2.5}};
  // This frame has kind 5 where the other has 6, and its zone of kind 3 must stay as it is. It has
  // no frame references, so it adds nothing to the calls that set units.
  tag_t plain = fcf_of(p, NULL_TAG, NULL_TAG);
  obj(plain).kind = 5;
  obj(plain).zones = {FCF_zone_s{3, {5, 5, 5}, 9, 0.4, 0.0, 2.5}};
  // Counted after the setup, so the comparison at the end covers just what the conversion
  // allocates and gives back.
  const std::size_t blocks = zjhost::live_blocks();

  tol_feat_convert_fcf_frames(p.part, 33);
  const auto units = zjhost::journal().calls_of("FCF_frame_refs_set_units");
  // Two calls are expected for two non-null references. The second one has no associations at all
  // and still gets its units.
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].line(), "FCF_frame_refs_set_units(" + str(first) + ", 2, 33)");
  EXPECT_EQ(units[1].line(), "FCF_frame_refs_set_units(" + str(second) + ", 2, 33)");
  std::vector<tag_t> features(2);
  ASSERT_EQ(OM_ask_array_length(TAG_ask_pointer_of_tag(a), FCF_datum_assoc::datum_featuresAttId), 2);
  OM_ask_tags(TAG_ask_pointer_of_tag(a), FCF_datum_assoc::datum_featuresAttId, 0, 2, features.data());
  EXPECT_EQ(features, (std::vector<tag_t>{901, 902}));
  EXPECT_EQ(OM_ask_array_length(TAG_ask_pointer_of_tag(keep), FCF_datum_assoc::datum_featuresAttId), 1);
  // The first zone takes kind 7 with half its value; the second was converted already.
  ASSERT_EQ(obj(fcf).zones.size(), 2u);
  const FCF_zone_s& z = obj(fcf).zones[0];
  EXPECT_EQ(z.kind, 7);
  EXPECT_EQ(std::vector<int>(z.modifiers, z.modifiers + 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(z.projected, 0);
  EXPECT_EQ(z.extent, 0.0);
  EXPECT_DOUBLE_EQ(z.half, 0.2);
  EXPECT_EQ(obj(fcf).zones[1].half, 0.0);
  EXPECT_EQ(zjhost::journal().calls_of("FCF_change_zones").size(), 1u);
  EXPECT_EQ(obj(plain).zones[0].kind, 3);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

TEST(TolFeatDatumFrames, APartWithReferenceFramesIsLeftAlone) {
  FramePart p;
  make_part(&p);
  // One entity of type 159 anywhere in the part is enough to stop the whole step, even though the
  // frame reference below would otherwise be converted.
  p.new_entity(159);
  tag_t first = refs({assoc(71, {})});
  fcf_of(p, first, NULL_TAG);
  tol_feat_convert_datum_frames(p.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_convert_create_drf_single"), 0u);
  // A conversion takes the associations away, so finding the primary one still in place shows that
  // the step stopped before touching anything.
  EXPECT_NE(ask(first, FCF_frame_refs::primaryAttId), NULL_TAG);
  EXPECT_TRUE(zjhost::logged_to_update().empty());
}

TEST(TolFeatDatumFrames, FramesAreMadeForTheDatumsOfEachFrameReference) {
  FramePart p;
  make_part(&p);
  tag_t p1 = assoc(71, {3, 4});
  tag_t t1 = assoc(73, {});
  tag_t s2 = assoc(72, {6});
  // The secondary place is left empty on purpose: the expected text goes from "P:" straight to
  // "T:", so the letters follow the place of a datum and not its count.
  tag_t first = refs({p1, NULL_TAG, t1});
  tag_t second = refs({NULL_TAG, s2});
  tag_t fcf = fcf_of(p, first, second);
  // Only a second frame reference: no composite frame without a first.
  tag_t lone = refs({assoc(74, {})});
  tag_t fcf2 = fcf_of(p, NULL_TAG, lone);
  OM_set_tag(TAG_ask_pointer_of_tag(lone), FCF_frame_refs::reference_frameAttId, NULL_TAG);
  const std::size_t blocks = zjhost::live_blocks();
  // The watch has to be set before the conversion runs, because the count of these calls is read
  // from the journal at the end.
  zjhost::journal().watch("TOL_FEAT_free_frame_data");

  tol_feat_convert_datum_frames(p.part);
  const auto single = zjhost::journal().calls_of("TOL_FEAT_convert_create_drf_single");
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].line(), "TOL_FEAT_convert_create_drf_single(" + str(fcf) + ", \"P:71[3,4] T:73[]\")");
  tag_t frame = ask(first, FCF_frame_refs::reference_frameAttId);
  ASSERT_NE(frame, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_type(frame), 159);
  const auto composite = zjhost::journal().calls_of("TOL_FEAT_create_drf_composite");
  ASSERT_EQ(composite.size(), 1u);
  // The composite frame takes the single frame as its argument, so the first reference of a
  // control frame has to be handled before its second.
  EXPECT_EQ(composite[0].line(), "TOL_FEAT_create_drf_composite(" + str(fcf) + ", " + str(frame) + ", 0)");
  tag_t composite_frame = ask(second, FCF_frame_refs::reference_frameAttId);
  EXPECT_NE(composite_frame, NULL_TAG);
  // Without a first reference there is no frame to build on, so this one stays without a frame.
  // Its associations are removed all the same, as the loop below checks.
  EXPECT_EQ(ask(lone, FCF_frame_refs::reference_frameAttId), NULL_TAG);
  // The datum associations go; the new frames are logged.
  for (tag_t r : {first, second, lone})
    for (const auto* att : {&FCF_frame_refs::primaryAttId, &FCF_frame_refs::secondaryAttId, &FCF_frame_refs::tertiaryAttId})
      EXPECT_EQ(ask(r, *att), NULL_TAG);
  // The association is deleted and not merely unlinked: its tag no longer leads to an object.
  EXPECT_EQ(TAG_ask_pointer_of_tag(p1), nullptr);
  // The order matters here too, with the single frame logged before the composite one.
  EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{frame, composite_frame}));
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_free_frame_data"), 2u);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  (void)fcf2;
}

TEST(TolFeatDatumFrames, AFrameOfAnInstanceTakesTheInstanceFrame) {
  FramePart p;
  make_part(&p);
  tag_t first = refs({assoc(71, {})});
  tag_t second = refs({assoc(72, {})});
  tag_t fcf = fcf_of(p, first, second);
  tag_t instance = p.new_entity(248);
  RM_change_entity_class(instance, TOL_FEAT_tolerance_instanceClassId, -1, nullptr);
  // The link is set in both directions, from the instance to the control frame here and back on
  // the next line.
  zjhost::set_object_attribute(instance, zjhost::attribute_id("TOL_FEAT_tolerance_instance", "fcf", true).id, fcf);
  obj(fcf).instance = instance;
  // No entity was created for 555, so finding this number in both references shows that the
  // instance's frame tag is handed on as it is. Neither a single nor a composite frame is needed.
  obj(instance).frame = 555;
  tol_feat_convert_datum_frames(p.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_convert_create_drf_single"), 0u);
  EXPECT_EQ(ask(first, FCF_frame_refs::reference_frameAttId), 555u);
  EXPECT_EQ(ask(second, FCF_frame_refs::reference_frameAttId), 555u);
  // The associations go on this path as well, although no frame was built from them.
  EXPECT_EQ(ask(first, FCF_frame_refs::primaryAttId), NULL_TAG);
}

TEST(TolFeatDatumFrames, FramesOfAnAssemblyAreMatchedOrMadeWithAPullReference) {
  struct Case {
    const char* name;
    tag_t match;            // what the owner's frames match, 0 none
    bool counterpart_loaded;
    // Whether the new frame is expected to carry flag 113, which goes with having no counterpart.
    bool flag113;
  } cases[] = {
      {"matching frame of the owner", 0, true, false},
      {"new frame, component loaded", 0, true, false},
      {"new frame, no counterpart part", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePart p;
    make_part(&p);
    tag_t owner = 4242;
    // Owner kind and owner together make the feature one of an assembly; the frame below gets the
    // same owner so that it is a candidate for the match.
    obj(p.feature).owner_kind = 1;
    obj(p.feature).owner = owner;
    tag_t owned = p.new_entity(159);  // a frame of the owner in the part
    obj(owned).owner = owner;
    tag_t first = refs({assoc(71, {})});
    tag_t fcf = fcf_of(p, first, NULL_TAG);
    // The start of the case name decides which path is tested, so renaming a row can change what
    // it checks.
    const bool matching = std::string(c.name).rfind("matching", 0) == 0;
    // The answer is queued for this row alone. In the other rows the search finds nothing and a
    // new frame has to be made.
    if (matching) zjhost::answers().push_int("TOL_FEAT_ask_matching_frame_in_set", owned);
    if (c.counterpart_loaded) {
      obj(p.feature).counterpart = p.new_entity(25);
      // The number 777 is the component's frame and must come back as the last argument of the
      // pull reference; without a counterpart that argument is 0.
      zjhost::answers().push_int("TOL_FEAT_ask_drf_of_component", 777);
    }
    tag_t created = tol_feat_create_single_frame(fcf, p.feature, true);
    const auto in_set = zjhost::journal().calls_of("TOL_FEAT_ask_matching_frame_in_set");
    ASSERT_EQ(in_set.size(), 1u);
    EXPECT_EQ(in_set[0].args.back(), "1");  // only the owner's frame
    if (matching) {
      EXPECT_EQ(created, owned);
      EXPECT_EQ(zjhost::journal().count("Orv::TOL_FEAT_master_model_refFactory::create_pull_reference"), 0u);
      // A matched frame is used as it stands, so there is no pull reference to look at and the
      // remaining checks do not apply.
      continue;
    }
    const auto pull = zjhost::journal().calls_of("Orv::TOL_FEAT_master_model_refFactory::create_pull_reference");
    ASSERT_EQ(pull.size(), 1u);
    EXPECT_EQ(pull[0].line(), "Orv::TOL_FEAT_master_model_refFactory::create_pull_reference(" + str(created) + ", " +
                                  str(owner) + ", " + (c.counterpart_loaded ? "777" : "0") + ")");
    EXPECT_EQ(obj(created).flags.count(113) != 0, c.flag113);
  }
}

TEST(TolFeatReferenceFramesV38, FramesOfAssembliesWithoutCounterpartAreFlagged) {
  struct Case {
    const char* last_save;
    bool fixed;
  } cases[] = {
      {"Velkor V17.0.0.0", true},
      {"Velkor V18.0.3.0", false},  // not before 18
      {"Velkor V15.0.0.0", false},  // not after 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_save);
    FramePart p;
    make_part(&p, {"x", c.last_save});
    tag_t frame = p.new_entity(159);
    tag_t counterparted = p.new_entity(159);
    tag_t flagged = p.new_entity(159);
    tag_t f1 = p.new_entity(251);
    tag_t f2 = p.new_entity(251);
    // All three frames belong to an assembly, so what separates them is only the counterpart and
    // the flags they start with.
    for (tag_t t : {frame, counterparted, flagged}) obj(t).owner_kind = 1;
    obj(frame).flags = {33};
    obj(frame).frame_features = {f1, f2};
    obj(f1).flags = {97};
    // This feature already has 113 and must keep its 97, whereas the feature before it has 97
    // replaced by 113.
    obj(f2).flags = {113, 97};
    obj(counterparted).counterpart = 5;
    obj(counterparted).flags = {33};
    obj(flagged).flags = {113, 33};
    tol_feat_fix_reference_frames_v38(p.part);
    if (!c.fixed) {
      // Outside the release range the step changes nothing, and flag 33 is still there.
      EXPECT_EQ(obj(frame).flags, std::set<int>{33});
      continue;
    }
    EXPECT_EQ(obj(frame).flags, std::set<int>{113});
    EXPECT_EQ(obj(f1).flags, std::set<int>{113});
    EXPECT_EQ(obj(f2).flags, (std::set<int>{113, 97}));
    EXPECT_EQ(obj(counterparted).flags, std::set<int>{33});
    EXPECT_EQ(obj(flagged).flags, (std::set<int>{113, 33}));
    // Only the two entities whose flags changed are logged, the frame before its feature. The
    // feature that already had 113 is not logged again.
    EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{frame, f1}));
  }
}

}  // namespace
