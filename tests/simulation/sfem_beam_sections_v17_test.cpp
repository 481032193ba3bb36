// The V17 beam sections: section objects per kind with one expression per dimension,
// and the dimensions' design variables attached to the section property.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/testing/part_builder.h"

namespace {

using Orv::OM::Object;

// Builds beam section properties in a fresh part, runs the V17 conversion on them and reads the
// result back from the same tags. A section carries its text under -58, its kind under -59 and one
// property per dimension; design variables point at those dimension properties. The conversion
// should turn this into one section object holding an expression per dimension, with the variables
// moved to the section itself. Most tests convert a single section directly, while those about
// shared values and failing host calls run the whole step. The variable list belongs to the
// fixture, so a test that remakes its part must clear it too.
class Sections : public simtest::SimPart {
 protected:
  // The kind is stored as a scalar, as the conversion finds it in a part, so a test can also pass
  // a fraction such as 1.9.
  tag_t section(const std::string& text, double kind) {
    const tag_t s = make(Orv::SFEM_sect_propertyClassId);
    zjhost::sim::add_property(s, nullptr, -58, SFOM_FEM_VALUE_TEXT, 0, text);
    zjhost::sim::add_property(s, nullptr, -59, SFOM_FEM_VALUE_SCALAR, kind);
    return s;
  }
  // Returns the property's tag so that variable() can attach to it. With the default NULL_TAG
  // expression the conversion has only the number to go by and must create the expression itself.
  tag_t dimension(tag_t s, int id, double value, const char* key_name = nullptr, tag_t expression = NULL_TAG) {
    return zjhost::sim::add_property(s, key_name, id, SFOM_FEM_VALUE_SCALAR, value, {}, expression);
  }
  // The list is handed to the master object whole each time, so variables made earlier stay
  // registered when a new one is added.
  tag_t variable(tag_t property, const std::string& name) {
    const tag_t v = make(Orv::SFEM_des_varClassId);
    OM_set_tag(obj(v), Orv::ATT_attached_entity_t__SFEM9265, property);
    OM_set_string(obj(v), Orv::ATT_des_var_name__SFEM624, name.c_str());
    variables_.push_back(v);
    zjhost::sim::set_design_variables(master_, variables_);
    return v;
  }
  // Null until the section is converted. dimension_value() reads through this pointer, which is
  // why tests assert that it is not null before asking for dimensions.
  static Object* section_object(tag_t s) { return static_cast<Object*>(OM_ask_pointer(obj(s), Orv::ATT_properties__SFEM1695)); }
  static double dimension_value(tag_t s, const Orv::OM::AttributeId& att) {
    return EXP_ask_value_of_exp_tag(OM_ask_tag(section_object(s), att));
  }
  // Name and id together form the key: a dimension added as "b - Dimension" has to be looked up
  // with that name as well as with -123. The other outputs are null because the tag alone answers
  // the question.
  static bool has_property(tag_t s, int id, const char* name = nullptr) {
    const SFOM_prop_key_t key{name, id, 0};
    return SFOM_locate_property(s, &key, nullptr, nullptr, nullptr, nullptr, nullptr) != NULL_TAG;
  }
  // The same attribute id is used at two levels: on the property it gives the value object, and on
  // that object it gives the string. This works once the value object is a text value.
  static std::string text_value(tag_t s) {
    return OM_ask_string(static_cast<Object*>(OM_ask_pointer(obj(s), Orv::ATT_value__SFEM1281)), Orv::ATT_value__SFEM1281);
  }
  // Gives the identity of the value object, so that tests can tell a kept object from a replaced
  // one and see whether two sections share it.
  static tag_t value_tag(tag_t s) {
    return OM_ask_object_tag(static_cast<Object*>(OM_ask_pointer(obj(s), Orv::ATT_value__SFEM1281)));
  }
  std::vector<tag_t> variables_;
};

TEST_F(Sections, AHollowCircleGetsItsSectionObjectExpressionsAndNamedDesignVariables) {
  const tag_t s = section("B1", 1.9);
  Object* old_value = OM_create_object(Orv::SFEM_scalar_valueClassId);
  // The section starts with a scalar value object where the conversion wants a text. It has to put
  // a text value in its place and delete this one, so the old tag must resolve to nothing at the
  // end.
  OM_set_pointer(obj(s), Orv::ATT_value__SFEM1281, old_value);
  const tag_t old_value_tag = OM_ask_object_tag(old_value);
  const tag_t radius = dimension(s, -128, 5.0), thickness = dimension(s, -125, 0.5);
  const tag_t rv = variable(radius, "R"), tv = variable(thickness, "T");

  sfem_convert_beam_section_v17(s, nullptr);

  ASSERT_NE(section_object(s), nullptr);
  EXPECT_EQ(section_object(s)->GetClassId(), Orv::SFSEC_hollow_circleClassId);
  EXPECT_EQ(dimension_value(s, Orv::ATT_radius__SFSEC3294), 5.0);
  EXPECT_EQ(dimension_value(s, Orv::ATT_thickness__SFSEC1476), 0.5);
  EXPECT_EQ(ask_string(rv, Orv::ATT_des_var_name__SFEM624), "B1(r - Radius)");
  EXPECT_EQ(ask_string(tv, Orv::ATT_des_var_name__SFEM624), "B1(t - Thickness)");
  // The dimension properties are deleted, so a variable left attached to one would point at a dead
  // object; both must now name the section.
  for (tag_t v : {rv, tv}) EXPECT_EQ(OM_ask_tag(obj(v), Orv::ATT_attached_entity_t__SFEM9265), s);
  EXPECT_FALSE(has_property(s, -128));
  EXPECT_FALSE(has_property(s, -125));
  EXPECT_TRUE(has_property(s, -58));
  EXPECT_TRUE(has_property(s, -59));
  EXPECT_EQ(text_value(s), "B1");
  EXPECT_EQ(zjhost::object_of_tag(old_value_tag), nullptr);

  // Converted once: a second run changes nothing.
  OM_set_string(obj(rv), Orv::ATT_des_var_name__SFEM624, "R");
  sfem_convert_beam_section_v17(s, nullptr);
  EXPECT_EQ(ask_string(rv, Orv::ATT_des_var_name__SFEM624), "R");
}

TEST_F(Sections, EachKindSendsItsDimensionsToItsAttributesAndLabels) {
  // One row per dimension: the key it is stored under, the attribute of the section object it must
  // reach, and the expected variable name.
  struct Dim {
    int id;
    const char* key_name;
    const Orv::OM::AttributeId* att;
    std::string name;  // the design variable's name after
  };
  struct Case {
    int kind;
    Orv::OM::ClassId cls;
    std::vector<Dim> dims;
  };
  const Case cases[] = {
      {3, Orv::SFSEC_TW_hatClassId,
       {{-123, nullptr, &Orv::ATT_breath__SFSEC9092, "S(b - Center)"},
        {-124, nullptr, &Orv::ATT_height__SFSEC6595, "S(h - Center)"},
        {-125, nullptr, &Orv::ATT_thickness__SFSEC1476, "S(t - Thickness)"},
        {-126, nullptr, &Orv::ATT_height1__SFSEC2450, "S(b1 - Center)"}}},
      {4, Orv::SFSEC_TW_I_beamClassId,
       {{-123, "b - Dimension", &Orv::ATT_breath__SFSEC9092, "S(b - Center)"},
        {-124, nullptr, &Orv::ATT_height__SFSEC6595, "S(h - Center)"},
        {-125, nullptr, &Orv::ATT_thickness__SFSEC1476, "S(t - Thickness)"},
        {-127, nullptr, &Orv::ATT_web_thickness__SFSEC4625, "S(tw - Thickness)"}}},
      {6, Orv::SFSEC_solid_rectangleClassId,
       {{-123, "b - Dimension", &Orv::ATT_breath__SFSEC9092, "S(b - Center)"},
        {-124, "h - Dimension", &Orv::ATT_height__SFSEC6595, "S(h - Center)"}}},
      // A user key-in has no labels: its variables are attached and keep their names.
      {7, Orv::SFSEC_user_keyinClassId,
       {{-60, nullptr, &Orv::ATT_area__SFSEC5181, "V0"},
        {-61, nullptr, &Orv::ATT_Ih__SFSEC2075, "V1"},
        {-62, nullptr, &Orv::ATT_Iv__SFSEC2089, "V2"},
        {-63, nullptr, &Orv::ATT_Ihv__SFSEC6143, "V3"},
        {-64, nullptr, &Orv::ATT_K__SFSEC75, "V4"},
        {-70, nullptr, &Orv::ATT_Cw__SFSEC1928, "V5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each kind starts from an empty part. The variable list is cleared along with it, since its
    // tags belong to the part just dropped.
    zjhost::testing::reset();
    make_part();
    variables_.clear();
    const tag_t s = section("S", c.kind);
    std::vector<tag_t> vars;
    // Each dimension gets its own number, so one that lands in the wrong attribute is noticed: the
    // third (i = 2) is 12.0 with the variable "V2".
    for (std::size_t i = 0; i < c.dims.size(); ++i)
      vars.push_back(variable(dimension(s, c.dims[i].id, 10.0 + i, c.dims[i].key_name), "V" + std::to_string(i)));

    sfem_convert_beam_section_v17(s, nullptr);

    ASSERT_NE(section_object(s), nullptr);
    EXPECT_EQ(section_object(s)->GetClassId(), c.cls);
    for (std::size_t i = 0; i < c.dims.size(); ++i) {
      EXPECT_EQ(dimension_value(s, *c.dims[i].att), 10.0 + i);
      EXPECT_EQ(ask_string(vars[i], Orv::ATT_des_var_name__SFEM624), c.dims[i].name);
      EXPECT_EQ(OM_ask_tag(obj(vars[i]), Orv::ATT_attached_entity_t__SFEM9265), s);
      EXPECT_FALSE(has_property(s, c.dims[i].id, c.dims[i].key_name));
    }
  }
}

TEST_F(Sections, ExpressionsTextsAndMissingPieces) {
  // A dimension that has an expression keeps it; a missing dimension reads 0.
  tag_t kept = NULL_TAG;
  // The formula gives 6, the same as the stored value. The check therefore compares tags, because
  // a newly made expression would also read 6.
  EXP_create_system_exp_tag(part_, "3*2", &kept);
  // One character more than the section text keeps: 136 are given and 135 remain, while the 135 of
  // the other section survive whole.
  const tag_t s = section(std::string(136, 'x'), 5.0);
  dimension(s, -128, 6.0, nullptr, kept);
  const tag_t rv = variable(dimension(s, -128, 6.0), "R");  // a second radius: not looked at
  const tag_t rect = section(std::string(135, 'y'), 0.0);
  const tag_t height = dimension(rect, -124, 4.0);
  const tag_t hv = variable(height, "H");
  // The value object is already a text value: it stays.
  Object* text = OM_create_object(Orv::SFEM_text_valueClassId);
  OM_set_pointer(obj(rect), Orv::ATT_value__SFEM1281, text);

  sfem_convert_beam_section_v17(s, nullptr);
  sfem_convert_beam_section_v17(rect, nullptr);

  EXPECT_EQ(OM_ask_tag(section_object(s), Orv::ATT_radius__SFSEC3294), kept);
  EXPECT_EQ(text_value(s), std::string(135, 'x'));  // cut to what the section text holds
  EXPECT_EQ(ask_string(rv, Orv::ATT_des_var_name__SFEM624), "R");
  EXPECT_EQ(OM_ask_pointer(obj(rect), Orv::ATT_value__SFEM1281), text);
  EXPECT_EQ(text_value(rect), std::string(135, 'y'));
  EXPECT_EQ(dimension_value(rect, Orv::ATT_breath__SFSEC9092), 0.0);
  EXPECT_EQ(dimension_value(rect, Orv::ATT_height__SFSEC6595), 4.0);
  // "%s(%s)" within 134 bytes: the name is cut at 133 characters.
  EXPECT_EQ(ask_string(hv, Orv::ATT_des_var_name__SFEM624), (std::string(135, 'y') + "(h - Center)").substr(0, 133));
}

// An integer dimension gets an expression of its value like a real one; an expression
// the host refuses fails the step with the host's status, and the dimension keeps its
// property (its value is not lost).
TEST_F(Sections, AnIntegerDimensionKeepsItsValueAndARefusedExpressionFails) {
  const tag_t s = section("R", 6.0);
  // Added directly because dimension() always writes a scalar, and the integer type is what
  // matters here.
  zjhost::sim::add_property(s, "b - Dimension", -123, SFOM_FEM_VALUE_INT, 4.0);
  dimension(s, -124, 2.5, "h - Dimension");
  sfem_convert_beam_section_v17(s, nullptr);
  ASSERT_NE(section_object(s), nullptr);
  EXPECT_NE(OM_ask_tag(section_object(s), Orv::ATT_breath__SFSEC9092), NULL_TAG);
  EXPECT_EQ(dimension_value(s, Orv::ATT_breath__SFSEC9092), 4.0);
  EXPECT_EQ(dimension_value(s, Orv::ATT_height__SFSEC6595), 2.5);
  EXPECT_FALSE(has_property(s, -123, "b - Dimension"));

  for (const int type : {SFOM_FEM_VALUE_INT, SFOM_FEM_VALUE_SCALAR}) {
    SCOPED_TRACE(type);
    const tag_t refused = section("Q", 6.0);
    zjhost::sim::add_property(refused, "b - Dimension", -123, type, 3.0);
    zjhost::faults().status("EXP_create_system_exp_tag", 7);
    const zjhost::testing::RaisedError raised =
        zjhost::testing::raised_error([refused] { sfem_convert_beam_section_v17(refused, nullptr); });
    // The fault is lifted before the checks, so that their own host calls, and the set-up of the
    // next round, run normally.
    zjhost::faults().clear();
    EXPECT_EQ(raised.code, 7);
    EXPECT_EQ(raised.place, varnel::sim::kStampV17);
    EXPECT_TRUE(has_property(refused, -123, "b - Dimension"));
  }
}

TEST_F(Sections, SectionPropertiesThatShareAValueObjectEachEndWithATextValueOfTheirOwn) {
  for (const Orv::OM::ClassId cls : {Orv::SFEM_scalar_valueClassId, Orv::SFEM_text_valueClassId}) {
    SCOPED_TRACE(cls);
    zjhost::testing::reset();
    make_part();
    const tag_t first = section("B1", 5.0), second = section("B2", 5.0);
    dimension(first, -128, 1.0);
    dimension(second, -128, 2.0);
    Object* shared = OM_create_object(cls);
    const tag_t shared_tag = OM_ask_object_tag(shared);
    // Both sections hold the same object. If the conversion wrote its text in place, the section
    // converted last would overwrite the text of the first.
    for (tag_t s : {first, second}) OM_set_pointer(obj(s), Orv::ATT_value__SFEM1281, shared);

    SFEM_convert_v17();

    EXPECT_EQ(text_value(first), "B1");
    EXPECT_EQ(text_value(second), "B2");
    const tag_t values[] = {value_tag(first), value_tag(second)};
    EXPECT_NE(values[0], values[1]);
    EXPECT_EQ(dimension_value(first, Orv::ATT_radius__SFSEC3294), 1.0);
    EXPECT_EQ(dimension_value(second, Orv::ATT_radius__SFSEC3294), 2.0);
    // A value that is no text value is gone once nobody holds it; a text value stays with one of them.
    const bool text = cls == Orv::SFEM_text_valueClassId;
    EXPECT_EQ(zjhost::object_of_tag(shared_tag) != nullptr, text);
    // Either section may keep the shared text value; the test does not fix which. For the scalar
    // class neither may.
    EXPECT_EQ(values[0] == shared_tag || values[1] == shared_tag, text);
  }
}

TEST_F(Sections, AKindOutsideTheTableOrNoKindLeavesTheOldProperties) {
  for (const bool has_kind : {true, false}) {
    SCOPED_TRACE(has_kind);
    zjhost::testing::reset();
    make_part();
    // Built by hand instead of with section(), which always adds a kind.
    const tag_t s = make(Orv::SFEM_sect_propertyClassId);
    zjhost::sim::add_property(s, nullptr, -58, SFOM_FEM_VALUE_TEXT, 0, "Odd");
    if (has_kind) zjhost::sim::add_property(s, nullptr, -59, SFOM_FEM_VALUE_SCALAR, 8.0);
    dimension(s, -123, 1.0);
    sfem_convert_beam_section_v17(s, nullptr);
    EXPECT_EQ(section_object(s), nullptr);
    // The attribute is present although its pointer is null: a section that cannot be converted
    // still differs from one the conversion never reached. Its text is converted all the same.
    EXPECT_TRUE(OM_is_opt_att_present(obj(s), Orv::ATT_properties__SFEM1695));
    EXPECT_EQ(text_value(s), "Odd");
    EXPECT_TRUE(has_property(s, -123));
  }
  int count = -1;
  SFOM_prop_key_t* keys = nullptr;
  // For an unknown kind the outputs are reset as well as the status returned: count starts at -1
  // here and must come back as 0.
  EXPECT_EQ(sfem_section_dimension_keys_v17(8, &count, &keys), 2);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(sfem_section_dimension_keys_v17(4, &count, &keys), 0);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(keys[0].name, "b - Dimension");
  EXPECT_EQ(keys[3].id, -127);
  // The key array is handed over to the caller, who frees it.
  SM_free(keys);
}

TEST_F(Sections, AFailingHostCallLeavesNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        variables_.clear();
        const tag_t s = section("B1", 4.0);
        OM_set_pointer(obj(s), Orv::ATT_value__SFEM1281, OM_create_object(Orv::SFEM_text_valueClassId));
        variable(dimension(s, -123, 1.0, "b - Dimension"), "B");
        // The heights and flange thickness (-124 and -125) are left out, so the run also passes
        // through the handling of missing dimensions.
        dimension(s, -127, 2.0);
      },
      [] {
        // Counted after the set-up, so that only storage taken by the step itself can make a
        // difference.
        const std::size_t blocks = zjhost::live_blocks();
        SFEM_convert_v17();
        EXPECT_EQ(zjhost::live_blocks(), blocks);
      },
      [](const std::string& name, int nth) { return name == "SFOM_LANG_set_do_update_switch" && nth == 2; });
}

}  // namespace
