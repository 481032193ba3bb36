// Tables of the pre-V10 concept-model and expression sections (see pre_v10_sections.h).
#include "geometry/pre_v10_sections.h"

#include <cstring>

namespace varnel::pre_v10 {
namespace {

// Holds the fixed tables that describe records, fields and parameter blocks of the old
// concept-model and expression sections, and answers lookups into them. The tables sit in an
// unnamed namespace as compile-time constants, so callers reach them through the functions at the
// end, which hand out pointers or non-owning views and change no state. Some lookups index a table
// directly by code, which makes the order of those rows part of the contract; others search by
// name or range and return null when nothing matches. Parameter positions are partly implied by
// row order and word counts, so many rows depend on one another.
template <class T, int N>
constexpr Table<T> table_of(const T (&items)[N]) {
  // The array is taken by reference so that N is deduced from it and the count cannot drift from
  // the table. The view keeps only a pointer, so the array must outlive it; the tables here have
  // static storage.
  return Table<T>{items, N};
}

// record_info indexes this array with code - 1, so there must be one row for each code from 1 to
// 15, in ascending order. A code that is not used still needs its row: dropping the row of code 5
// would make code 8 return FACE_REFERENCE.
constexpr RecordInfo kRecords[] = {
    {kRecordString, "string", 0, false, nullptr},
    {kRecordListNode, "list node", 8, false, nullptr},
    {kRecordListHeader, "list header", 8, false, nullptr},
    {kRecordExpression, "EXPRESSION", kExpressionBytes, true, nullptr},
    {kRecordSkipped, nullptr, 0, false, nullptr},
    {kRecordPair, "pair", 8, false, nullptr},
    {kRecordCurve, nullptr, 0, false, "CURVE_RECORD_ENTITY erroneously in part file"},
    {kRecordFeature, "FEATURE_RECORD", kFeatureRecordWords * 4, true, nullptr},
    {kRecordFaceReference, "FACE_REFERENCE", 24, true, nullptr},
    {kRecordEdgeReference, "EDGE_REFERENCE", 24, true, nullptr},
    {kRecordDimension, nullptr, 0, false, "DIMENSION_ENTITY erroneously found in part file"},
    {kRecordTransform, "TRANSFORM", kTransformBytes, true, nullptr},
    {kRecordHierarchy, "HIERARCHY", 48, true, nullptr},
    {kRecordParmConstraint, "PARM_CONSTRAINT", 80, true, nullptr},
    {kRecordMatrix, "CM_matrix", kMatrixDoubles * 8, true, nullptr},
};

// Each row gives the position of a word within the `G` item, not its own position in this table,
// so the gaps between 2, 7 and 30 are words the table says nothing about. The indices must stay
// below the 40 words that expected_global_count requires.
constexpr GlobalField kConceptModelGlobals[] = {
    {2, "time_stamp", kConvValue, 0},
    {7, "part_list", kConvCmListKernixTags, 0},
    {30, "body_tag_list", kConvCmListKernixTags, 0},
    {31, "body_eid_list", kConvCmListEntities, 0},
    {32, nullptr, kConvNotStored, 0},  // face_reference_list
    {33, nullptr, kConvNotStored, 0},  // edge_reference_list
};

// merge_count has a minimum revision of 10 because an expression section holds 6 globals up to
// that revision, indices 0 to 5. Index 6 exists only from revision 11 on, when the count is 7.
constexpr GlobalField kExpressionGlobals[] = {
    {0, "immedeval", kConvValue, 0},
    {1, "explist", kConvEssListExpressions, 0},
    {2, nullptr, kConvNotStored, 0},  // expreflist
    {5, "dimension_number", kConvValue, 0},
    {6, "merge_count", kConvValue, 10},
};

// Offsets are bytes, so word w stands at 4 * w: the type name in word 5 is at 20 and the parameter
// block, words 23 to 72, covers bytes 92 to 291. A body of revision 9 or 10 has 73 words, or 292
// bytes, so instance_list and the rows after it lie beyond its end.
constexpr BodyField kFeatureRecordFields[] = {
    {0, 1, "feature_tag", kConvKernixTag},
    {4, 1, nullptr, kConvSpecial},  // body tag used when word 2 is 0
    {8, 1, "body_tag", kConvKernixTag},
    {16, 1, "body_eid", kConvEntity},
    {20, 1, "type", kConvCmString},
    {24, 1, "subtype", kConvValue},
    {28, 1, "sign", kConvValue},
    {32, 1, "time_stamp", kConvValue},
    {36, 1, "delete_flag", kConvValue},
    {48, 1, "face_reference_list", kConvCmListObjects},
    {52, 1, "edge_reference_list", kConvCmListObjects},
    {56, 1, "hierarchy", kConvObject},
    {60, 1, "transform", kConvObject},
    {88, 1, nullptr, kConvSpecial},  // INSTANCE: 0 means the instance points are absent
    {92, 50, "parms", kConvSpecial},  // parameter block, by feature type
    {292, 1, "instance_list", kConvCmListObjects},
    {296, 1, "instance_set_list", kConvCmListObjects},
    {300, 1, "master_feature_record", kConvObject},
    {308, 1, "hierarchy_terminator", kConvObject},
};

// The four words listed here leave bytes 8 to 15 undescribed. The last field ends at byte 24, the
// layout size given for this record in kRecords.
constexpr BodyField kFaceReferenceFields[] = {
    {0, 1, "feature_record", kConvObject},
    {4, 1, "face_index", kConvFaceIndex},
    {16, 1, "zj_eid", kConvEntity},
    {20, 1, "krnx_tag", kConvKernixTag},
};

// An edge is described by two feature records and two face indices, stored as pairs: bytes 0 to 7
// hold both record ids and bytes 8 to 15 both indices. The entity id and tag keep the offsets they
// have in a face reference.
constexpr BodyField kEdgeReferenceFields[] = {
    {0, 2, "feature_record", kConvObject},
    {8, 2, "face_index", kConvFaceIndex},
    {16, 1, "zj_eid", kConvEntity},
    {20, 1, "krnx_tag", kConvKernixTag},
};

// The element count of the matrix means doubles, so it fills bytes 0 to 127 and ends where the
// parameters start. The 7 parameter words then run from 128 to 155, right up to the type word at
// 156; kTransformTypes says how to read them.
constexpr BodyField kTransformFields[] = {
    {0, kMatrixDoubles, "matrix", kConvValue},  // a new CM_matrix holding the 16 doubles
    {kTransformParametersOffset, 7, "parms", kConvSpecial},
    {kTransformTypeOffset, 1, "type", kConvValue},
};

// The name is counted in words, 32 / 4 = 8, although it is text. It ends at byte 32, where the
// transform id begins.
constexpr BodyField kHierarchyFields[] = {
    {0, kHierarchyNameBytes / 4, "name", kConvSpecial},  // NUL-terminated within 32 bytes
    {32, 1, "transform", kConvObject},
    {36, 1, "subobject_list", kConvCmListObjects},
    {40, 1, "feature_list", kConvCmListObjects},
    {44, 1, "parent", kConvObject},
};

// The three values are doubles although their conversion is a plain value: 8 + 3 * 8 = 32, the
// offset of face_reference_list, and the copy's layout for code 14 likewise has three reals after
// two integers. The two `parms` rows only reserve the words; kConstraintTypes gives their meaning
// by constraint type.
constexpr BodyField kParmConstraintFields[] = {
    {0, 1, "type", kConvCmString},
    {4, 1, "number_of_values", kConvValue},
    {8, 3, "values", kConvValue},
    {32, 1, "face_reference_list", kConvCmListObjects},
    {48, 3, "parms", kConvSpecial},  // first constraint parameter, words 12..14
    {60, 3, "parms", kConvSpecial},  // second constraint parameter, words 15..17
};

// The value spans bytes 16 to 23 whichever form it has, so words a to d start at 24 in both cases.
// Their meaning comes from kExpressionKinds, where sub-field word i stands at byte 24 + 4 * i; the
// `cmnt` of a variable, word 3, is at byte 36.
constexpr BodyField kExpressionFields[] = {
    {kExpressionKindOffset, 1, "entype", kConvValue},
    {kExpressionEvalOffset, 1, "eval", kConvValue},
    {kExpressionValueTypeOffset, 1, "vtype", kConvValue},
    {kExpressionValueOffset, 1, nullptr, kConvSpecial},  // `l` (word) or `d` (double) by vtype
    {kExpressionWordsOffset, 4, "info", kConvSpecial},   // words a..d by kind
};

// Expression kinds and their sub-objects.
constexpr ExpressionSubField kConst[] = {{0, "unit_power", kConvValue}};
constexpr ExpressionSubField kVariable[] = {
    {0, "exp", kConvExpression}, {1, "name", kConvEssString}, {2, "str", kConvEssString}, {3, "cmnt", kConvEssString}};
constexpr ExpressionSubField kParameter[] = {{0, "exp", kConvExpression}, {1, "str", kConvEssString}};
constexpr ExpressionSubField kBuiltin[] = {{0, "fnctn", kConvValue}, {1, "arg_list", kConvEssListExpressions}};
constexpr ExpressionSubField kIf[] = {
    {0, "cond", kConvExpression}, {1, "then", kConvExpression}, {2, "elsee", kConvExpression}};
constexpr ExpressionSubField kBinop[] = {{0, "operand1", kConvExpression}, {1, "operand2", kConvExpression}};
constexpr ExpressionSubField kUnop[] = {{0, "operand", kConvExpression}};
constexpr ExpressionSubField kUfunc[] = {{0, "fnctn", kConvEssString}, {1, "arg_list", kConvEssListExpressions}};

// Expands to two initialisers, the pointer and the element count. It works only on a real array;
// given a pointer, sizeof would yield a wrong count.
#define SUB(x) x, static_cast<int>(sizeof(x) / sizeof(x[0]))
// The ranges cover 0 to 22 without gap or overlap, which lets expression_kind take the first
// match. Kind 22 shares the UNOP fields with 19 and 20 but needs its own row because 21 is UFUNC.
constexpr ExpressionKind kExpressionKinds[] = {
    {0, 0, "CONST", SUB(kConst)},     {1, 1, "VARIABLE", SUB(kVariable)}, {2, 2, "PARAMETER", SUB(kParameter)},
    {3, 3, "BUILTIN", SUB(kBuiltin)}, {4, 4, "IF_EXP", SUB(kIf)},         {5, 18, "BINOP", SUB(kBinop)},
    {19, 20, "UNOP", SUB(kUnop)},     {21, 21, "UFUNC", SUB(kUfunc)},     {22, 22, "UNOP", SUB(kUnop)},
};

// Flagged parameters of the feature types.
constexpr FlaggedParameter kBlock[] = {{"origin", 3, false},    {"size", 3, false},  {"corner_2d", 3, false},
                                       {"corner_3d", 3, false}, {"x_dir", 3, false}, {"y_dir", 3, false}};
// Row order and word counts fix where each value and flag stands. Here N is 3 + 3 + 1 + 1 = 8, so
// the values take words 23 to 30 and the flags 31 to 38; the diameter is in word 29 and its flag
// in word 37. Reordering rows, or changing a word count, shifts what is read for the rows after
// it.
constexpr FlaggedParameter kCylinder[] = {
    {"origin", 3, false}, {"direction", 3, false}, {"diameter", 1, false}, {"height", 1, false}};
constexpr FlaggedParameter kCone[] = {{"base_origin", 3, false}, {"base_diameter", 1, false},
                                      {"top_origin", 3, false},  {"top_diameter", 1, false},
                                      {"direction", 3, false},   {"height", 1, false},
                                      {"half_angle", 1, false}};
constexpr FlaggedParameter kPrism[] = {
    {"origin", 3, false}, {"diameter", 1, false}, {"height", 1, false}, {"number_of_sides", 1, false}};
constexpr FlaggedParameter kSphere[] = {{"center", 3, false}, {"diameter", 1, false}};
// The largest block: N is 25, so the values take words 23 to 47 and the flags 48 to 72, exactly up
// to kFeatureLastParameterWord. One more value word would push the flags into word 73, which holds
// instance_list.
constexpr FlaggedParameter kSweep[] = {
    {"type", 1, false},    {"taper_angle", 1, false}, {"taper_point", 3, false}, {"taper_dir", 3, false},
    {"rev_point", 3, false}, {"rev_dir", 3, false},   {"ext_dir", 3, false},     {"limit1", 1, false},
    {"limit2", 1, false},  {"point_dir1", 3, false},  {"point_dir2", 3, false}};
constexpr FlaggedParameter kTorus[] = {{"origin", 3, false},
                                       {"direction", 3, false},
                                       {"major_diameter", 1, false},
                                       {"minor_diameter", 1, false}};
constexpr FlaggedParameter kBoss[] = {{"origin", 3, false},
                                      {"direction", 3, false},
                                      {"diameter", 1, false},
                                      {"height", 1, false},
                                      {"taper_angle", 1, false}};
constexpr FlaggedParameter kSimpleHole[] = {{"origin", 3, false},
                                            {"direction", 3, false},
                                            {"diameter", 1, false},
                                            {"depth", 1, false},
                                            {"tip_angle", 1, false}};
constexpr FlaggedParameter kCboreHole[] = {{"origin", 3, false},    {"direction", 3, false}, {"diameter1", 1, false},
                                           {"diameter2", 1, false}, {"depth1", 1, false},    {"depth2", 1, false},
                                           {"tip_angle", 1, false}};
constexpr FlaggedParameter kCsunkHole[] = {{"origin", 3, false},    {"direction", 3, false}, {"diameter1", 1, false},
                                           {"diameter2", 1, false}, {"depth1", 1, false},    {"csink_angle", 1, false},
                                           {"tip_angle", 1, false}};
constexpr FlaggedParameter kRectGroove[] = {
    {"point", 3, false}, {"direction", 3, false}, {"groove_dia", 1, false}, {"width", 1, false}};
constexpr FlaggedParameter kBallGroove[] = {
    {"point", 3, false}, {"direction", 3, false}, {"groove_dia", 1, false}, {"ball_dia", 1, false}};
constexpr FlaggedParameter kUGroove[] = {{"point", 3, false},
                                         {"direction", 3, false},
                                         {"groove_dia", 1, false},
                                         {"width", 1, false},
                                         {"corner_rad", 1, false}};
// The three words of `size` each have their own flag, so a size may mix expressions and objects.
// With N = 14 the flags start at word 37; `size` is in words 32 to 34 and its flags are in words
// 46 to 48.
constexpr FlaggedParameter kRectPad[] = {{"point", 3, false}, {"direction", 3, false},  {"x_dir", 3, false},
                                         {"size", 3, true},   {"corner_rad", 1, false}, {"taper_angle", 1, false}};
constexpr FlaggedParameter kSweptPad[] = {
    {"point", 3, false}, {"direction", 3, false}, {"height", 1, false}, {"taper_angle", 1, false}};
constexpr FlaggedParameter kCylPocket[] = {{"point", 3, false},     {"direction", 3, false},
                                           {"diameter", 1, false},  {"depth", 1, false},
                                           {"floor_rad", 1, false}, {"taper_angle", 1, false}};
// `length` also has a flag per word. N is 15 here, so its values in words 32 to 34 are matched by
// flags in words 47 to 49.
constexpr FlaggedParameter kRectPocket[] = {{"point", 3, false},      {"direction", 3, false},
                                            {"x_dir", 3, false},      {"length", 3, true},
                                            {"corner_rad", 1, false}, {"floor_rad", 1, false},
                                            {"taper_angle", 1, false}};
constexpr FlaggedParameter kSweptPocket[] = {{"point", 3, false},
                                             {"direction", 3, false},
                                             {"depth", 1, false},
                                             {"floor_rad", 1, false},
                                             {"taper_angle", 1, false}};
constexpr FlaggedParameter kRectSlot[] = {{"point", 3, false}, {"tool_axis", 3, false}, {"direction", 3, false},
                                          {"width", 1, false}, {"depth", 1, false},     {"distance", 1, false}};
constexpr FlaggedParameter kBallSlot[] = {{"point", 3, false},    {"tool_axis", 3, false}, {"direction", 3, false},
                                          {"ball_dia", 1, false}, {"depth", 1, false},     {"distance", 1, false}};
constexpr FlaggedParameter kUSlot[] = {{"point", 3, false},      {"tool_axis", 3, false}, {"direction", 3, false},
                                       {"width", 1, false},      {"depth", 1, false},     {"corner_rad", 1, false},
                                       {"distance", 1, false}};
constexpr FlaggedParameter kTSlot[] = {{"point", 3, false},        {"tool_axis", 3, false},
                                       {"direction", 3, false},    {"top_width", 1, false},
                                       {"top_depth", 1, false},    {"bottom_width", 1, false},
                                       {"bottom_depth", 1, false}, {"distance", 1, false}};
constexpr FlaggedParameter kDoveTailSlot[] = {{"point", 3, false}, {"tool_axis", 3, false}, {"direction", 3, false},
                                              {"width", 1, false}, {"depth", 1, false},     {"angle", 1, false},
                                              {"distance", 1, false}};
constexpr FlaggedParameter kBlend[] = {{"radius", 1, false}};
constexpr FlaggedParameter kChamfer[] = {{"radius1", 1, false}, {"radius2", 1, false}};
constexpr FlaggedParameter kTaper[] = {{"reference_point", 3, false}, {"direction", 3, false}, {"angle", 1, false}};
constexpr FlaggedParameter kLinearIset[] = {{"number_in_x", 1, false}, {"number_in_y", 1, false}};
constexpr FlaggedParameter kCircularIset[] = {
    {"reference_point", 3, false}, {"radius_point", 3, false}, {"radius", 1, false}, {"number", 1, false}};
constexpr FlaggedParameter kInstance[] = {{"reference_point", 3, false}, {"destination_point", 3, false}};

// Fixed parameters.
constexpr FixedParameter kGrooveType39[] = {{"type", 39, 1, kConvValue}};
// A fixed parameter that follows the flagged ones stands at word 23 + 2 * N. U_GROOVE has N = 9
// and so word 41, while the other two grooves have N = 8 and word 39. Adding a flagged word to a
// type means moving its fixed words by two.
constexpr FixedParameter kGrooveType41[] = {{"type", 41, 1, kConvValue}};
// The slots follow the same sum: N = 12 gives word 47 for RECT_SLOT and BALL_END_SLOT, N = 13
// gives 49 for U_SLOT and DOVE_TAIL_SLOT, and N = 14 gives 51 for T_SLOT.
constexpr FixedParameter kPathType47[] = {{"path_type", 47, 1, kConvValue}};
constexpr FixedParameter kPathType49[] = {{"path_type", 49, 1, kConvValue}};
constexpr FixedParameter kPathType51[] = {{"path_type", 51, 1, kConvValue}};
// BLEND has a single flagged word, with its value in word 23 and its flag in word 24, so the fixed
// words begin at 25. CHAMFER has two, which moves the same three parameters to 27.
constexpr FixedParameter kBlendFixed[] = {{"pick_count1", 25, 1, kConvValue},
                                          {"pick_count2", 26, 1, kConvValue},
                                          {"parms_list", 27, 1, kConvCmListOfObjectLists}};
constexpr FixedParameter kChamferFixed[] = {{"pick_count1", 27, 1, kConvValue},
                                            {"pick_count2", 28, 1, kConvValue},
                                            {"parms_list", 29, 1, kConvCmListOfObjectLists}};
constexpr FixedParameter kTaperFixed[] = {{"parms_list", 37, 1, kConvCmListOfObjectLists}};
// N is 2, so the fixed words start at 27. The axes take three words each, 27 to 29 and 30 to 32,
// and the remaining parameters one word each up to 39. No flag is consulted for them: the
// conversion in the row decides.
constexpr FixedParameter kLinearIsetFixed[] = {
    {"axis_x", 27, 3, kConvExpression},  {"axis_y", 30, 3, kConvExpression},     {"distance_x", 33, 1, kConvExpression},
    {"distance_y", 34, 1, kConvExpression}, {"transform_x", 35, 1, kConvObject}, {"transform_y", 36, 1, kConvObject},
    {"motion", 37, 1, kConvMatrix},      {"n", 38, 1, kConvValue},               {"m", 39, 1, kConvValue}};
constexpr FixedParameter kCircularIsetFixed[] = {
    {"point", 39, 3, kConvExpression}, {"axis", 42, 3, kConvExpression}, {"angle", 45, 1, kConvExpression},
    {"transform", 46, 1, kConvObject}, {"motion", 47, 1, kConvMatrix},   {"n", 48, 1, kConvValue}};
// The two points give N = 6 and end with their flags at word 34. Both fixed words stand outside
// that range, so their positions do not depend on whether word 22 says the points are present.
constexpr FixedParameter kInstanceFixed[] = {{"motion", 35, 1, kConvMatrix},
                                             {"iset_feature_record", 36, 1, kConvObject}};

// FLAGGED, FIXED and NONE each fill two neighbouring members of a row, a pointer and a count. NONE
// gives a count of 0, so loops over the parameters never touch the null pointer.
#define FLAGGED(x) x, static_cast<int>(sizeof(x) / sizeof(x[0]))
#define FIXED(x) x, static_cast<int>(sizeof(x) / sizeof(x[0]))
#define NONE nullptr, 0
// feature_type compares against the first column, so each name must be non-null and spelled as in
// the file; "SIMPLE HOLE" has a space where its class name has an underscore. META has a parameter
// class but no parameters, whereas the last three rows have no class at all.
constexpr FeatureType kFeatureTypes[] = {
    {"BLOCK", "BLOCK_PARMS", FLAGGED(kBlock), NONE},
    {"CYLINDER", "CYLINDER_PARMS", FLAGGED(kCylinder), NONE},
    {"CONE", "CONE_PARMS", FLAGGED(kCone), NONE},
    {"PRISM", "PRISM_PARMS", FLAGGED(kPrism), NONE},
    {"SPHERE", "SPHERE_PARMS", FLAGGED(kSphere), NONE},
    {"SWEEP", "SWEEP_PARMS", FLAGGED(kSweep), NONE},
    {"TORUS", "TORUS_PARMS", FLAGGED(kTorus), NONE},
    {"BOSS", "BOSS_PARMS", FLAGGED(kBoss), NONE},
    {"SIMPLE HOLE", "SIMPLE_HOLE_PARMS", FLAGGED(kSimpleHole), NONE},
    {"CBORE_HOLE", "CBORE_HOLE_PARMS", FLAGGED(kCboreHole), NONE},
    {"CSUNK_HOLE", "CSUNK_HOLE_PARMS", FLAGGED(kCsunkHole), NONE},
    {"RECT_GROOVE", "RECT_GROOVE_PARMS", FLAGGED(kRectGroove), FIXED(kGrooveType39)},
    {"BALL_END_GROOVE", "BALL_GROOVE_PARMS", FLAGGED(kBallGroove), FIXED(kGrooveType39)},
    {"U_GROOVE", "U_GROOVE_PARMS", FLAGGED(kUGroove), FIXED(kGrooveType41)},
    {"RECT_PAD", "RECT_PAD_PARMS", FLAGGED(kRectPad), NONE},
    {"SWEPT_PAD", "SWEPT_PAD_PARMS", FLAGGED(kSweptPad), NONE},
    {"CYL_POCKET", "CYL_POCKET_PARMS", FLAGGED(kCylPocket), NONE},
    {"RECT_POCKET", "RECT_POCKET_PARMS", FLAGGED(kRectPocket), NONE},
    {"SWEPT_POCKET", "SWEPT_POCKET_PARMS", FLAGGED(kSweptPocket), NONE},
    {"RECT_SLOT", "RECT_SLOT_PARMS", FLAGGED(kRectSlot), FIXED(kPathType47)},
    {"BALL_END_SLOT", "BALL_SLOT_PARMS", FLAGGED(kBallSlot), FIXED(kPathType47)},
    {"U_SLOT", "U_SLOT_PARMS", FLAGGED(kUSlot), FIXED(kPathType49)},
    {"T_SLOT", "T_SLOT_PARMS", FLAGGED(kTSlot), FIXED(kPathType51)},
    {"DOVE_TAIL_SLOT", "DOVE_TAIL_SLOT_PARMS", FLAGGED(kDoveTailSlot), FIXED(kPathType49)},
    {"BLEND", "BLEND_PARMS", FLAGGED(kBlend), FIXED(kBlendFixed)},
    {"CHAMFER", "CHAMFER_PARMS", FLAGGED(kChamfer), FIXED(kChamferFixed)},
    {"TAPER", "TAPER_PARMS", FLAGGED(kTaper), FIXED(kTaperFixed)},
    {"LINEAR_ISET", "LINEAR_ISET_PARMS", FLAGGED(kLinearIset), FIXED(kLinearIsetFixed)},
    {"CIRCULAR_ISET", "CIRCULAR_ISET_PARMS", FLAGGED(kCircularIset), FIXED(kCircularIsetFixed)},
    {"INSTANCE", "INSTANCE_PARMS", FLAGGED(kInstance), FIXED(kInstanceFixed)},
    {"META", "META_PARMS", NONE, NONE},
    {"BREP", nullptr, NONE, NONE},
    {"USER_DEF_SLOT", nullptr, NONE, NONE},
    {"TRANSFORM_ISET", nullptr, NONE, NONE},
};

// Transform types.
constexpr BodyField kAxisTranslation[] = {{128, 3, "axis", kConvExpression}, {140, 1, "distance", kConvExpression}};
// The seven words fill the whole parameter area: the angle at 152 ends at byte 156, where the
// transform type is stored. A translation uses only the first four, bytes 128 to 143.
constexpr BodyField kAxisRotation[] = {
    {128, 3, "point", kConvExpression}, {140, 3, "axis", kConvExpression}, {152, 1, "angle", kConvExpression}};
// transform_type uses the type as the index, so the rows must stay in the order 0 to 4. Type 4 has
// a row only to carry its error text.
constexpr TransformType kTransformTypes[] = {
    {0, nullptr, NONE, nullptr},
    {1, nullptr, NONE, nullptr},
    {2, "AXIS_TRAN_PARMS", FIXED(kAxisTranslation), nullptr},
    {3, "AXIS_ROTA_PARMS", FIXED(kAxisRotation), nullptr},
    {4, nullptr, NONE, "Bad entity type"},
};

// Constraint types.
constexpr BodyField kPointFace[] = {{48, 3, "reference_point", kConvExpression}};
// The offsets fall in the two parameter areas of the record: 48 is word 12 and 60 is word 15, each
// with room for three words. Constraint types with one parameter use only the first area.
constexpr BodyField kPointThru[] = {{48, 3, "reference_point", kConvExpression}, {60, 3, "direction", kConvExpression}};
// The only constraint parameter here that is a plain value; the word is the flag itself, not the
// id of an expression.
constexpr BodyField kDirFace[] = {{48, 1, "reverse_flag", kConvValue}};
constexpr BodyField kLengthFaces[] = {{48, 3, "reference_point", kConvExpression}, {60, 3, "axis", kConvExpression}};
constexpr BodyField kTrimLength[] = {{48, 1, "length", kConvExpression}};
constexpr ConstraintType kConstraintTypes[] = {
    {"POINT_FACE", "POINT_FACE_PARMS", FIXED(kPointFace)},
    {"POINT_THRU", "POINT_THRU_PARMS", FIXED(kPointThru)},
    {"DIR_FACE", "DIR_FACE_PARMS", FIXED(kDirFace)},
    {"LENGTH_FACES", "LENGTH_FACES_PARMS", FIXED(kLengthFaces)},
    {"TRIM_LENGTH", "TRIM_LENGTH_PARMS", FIXED(kTrimLength)},
};
#undef SUB
#undef FLAGGED
#undef FIXED
#undef NONE

// Field layouts of X records for the copy: revisions other than 9 and 10, then 9 and 10.
constexpr FieldRun kEnd{FieldKind::Int, 0};
// Takes at most three runs and puts kEnd in the fourth place, so a reader of the list meets a
// terminator even when all three are used. Unused arguments default to kEnd, which makes X(7) a
// layout without fields. The -1 marks that no field has variants.
constexpr XRecordLayout X(int code, FieldRun a = kEnd, FieldRun b = kEnd, FieldRun c = kEnd) {
  return XRecordLayout{code, {a, b, c, kEnd}, -1, {}, 0};
}
constexpr FieldRun I(int n) { return FieldRun{FieldKind::Int, n}; }
constexpr FieldRun R(int n) { return FieldRun{FieldKind::Real, n}; }
constexpr FieldRun B(int n) { return FieldRun{FieldKind::Byte, n}; }
// The count of 1 is one field, not one character; the text length comes from the record size.
constexpr FieldRun T() { return FieldRun{FieldKind::Text, 1}; }

// Code 4: four integers, field 4 an integer when field 3 is 0 and a real when it is
// 1, then four integers.
constexpr XRecordLayout kExpressionLayout{
    4, {I(4), I(1), I(4), kEnd}, 4, {{3, 0, FieldKind::Int}, {3, 1, FieldKind::Real}}, 2};

// Indexed by code, from 0 to 15, so the rows must stay in order. These layouts serve the copy and
// may reach further than the reader's: code 12 has 16 reals and 13 integers, 128 + 52 = 180 bytes,
// while kTransformBytes is 160. Neither table can be derived from the other.
constexpr XRecordLayout kLayouts[16] = {
    X(0),           X(1, T()),       X(2, I(3)),       X(3, I(3)),
    kExpressionLayout, X(5, I(3)),   X(6, I(2)),       X(7),
    X(8, I(78)),    X(9, I(6)),      X(10, I(8)),      X(11, I(5), R(18), I(24)),
    X(12, R(16), I(13)), X(13, B(32), I(4)), X(14, I(2), R(3), I(11)), X(15, R(16)),
};
// Differs from kLayouts in four rows: code 8 has 73 integers instead of 78, code 10 has 6 instead
// of 8, code 12 has 9 trailing integers instead of 13, and code 15 has no fields. A change to any
// other row normally belongs in both tables.
constexpr XRecordLayout kLayoutsRevision9[16] = {
    X(0),           X(1, T()),       X(2, I(3)),       X(3, I(3)),
    kExpressionLayout, X(5, I(3)),   X(6, I(2)),       X(7),
    X(8, I(73)),    X(9, I(6)),      X(10, I(6)),      X(11, I(5), R(18), I(24)),
    X(12, R(16), I(9)), X(13, B(32), I(4)), X(14, I(2), R(3), I(11)), X(15),
};

// When field 3 of an expression is 0, field 4 is a 4-byte integer and another 4-byte integer
// follows it. Together they take the 8 bytes a real would, so the last four integers start at byte
// 24 either way and the record stays 16 + 8 + 16 = 40 bytes.
constexpr ExtraField kExtraFields[] = {{4, 4, 3, 0}};

}  // namespace

// A non-null result does not mean the record is acceptable: codes 7 and 11 return a row whose
// invalid_text is set, so check that first. The name is null for those two and for code 5.
const RecordInfo* record_info(int code) {
  if (code < kFirstRecordCode || code > kLastRecordCode) return nullptr;
  return &kRecords[code - kFirstRecordCode];
}

// The cases are listed one by one because the valid numbers have gaps: 2, 7 and 16 are rejected
// here, as is kConvSpecial (-1), whose fields must be handled before conversion.
bool resolvable_conversion_type(int type) {
  switch (type) {
    case kConvNotStored:
    case kConvValue:
    case kConvKernixTag:
    case kConvObject:
    case kConvExpression:
    case kConvEntity:
    case kConvFaceIndex:
    case kConvMatrix:
    case kConvCmString:
    case kConvEssString:
    case kConvCmListKernixTags:
    case kConvCmListEntities:
    case kConvCmListObjects:
    case kConvCmListOfObjectLists:
    case kConvEssListExpressions:
      return true;
    default:
      return false;
  }
}

// Type 0 is resolvable but refused here, since a value that is not stored leaves nothing to fix up
// later. The three extra numbers are those with no enumerator.
bool valid_queue_conversion_type(int type) {
  return type != kConvNotStored && (resolvable_conversion_type(type) || type == 2 || type == 7 || type == 16);
}

Table<GlobalField> concept_model_globals() { return table_of(kConceptModelGlobals); }
Table<GlobalField> expression_globals() { return table_of(kExpressionGlobals); }

Table<BodyField> feature_record_fields() { return table_of(kFeatureRecordFields); }
Table<BodyField> face_reference_fields() { return table_of(kFaceReferenceFields); }
Table<BodyField> edge_reference_fields() { return table_of(kEdgeReferenceFields); }
Table<BodyField> transform_fields() { return table_of(kTransformFields); }
Table<BodyField> hierarchy_fields() { return table_of(kHierarchyFields); }
Table<BodyField> parm_constraint_fields() { return table_of(kParmConstraintFields); }
Table<BodyField> expression_fields() { return table_of(kExpressionFields); }

// Returns the row whose range holds the kind, so several kinds can share one: 12 lies in 5 to 18
// and gives BINOP. Negative kinds and those above 22 match no row.
const ExpressionKind* expression_kind(int kind) {
  for (const ExpressionKind& k : kExpressionKinds) {
    if (kind >= k.first_kind && kind <= k.last_kind) return &k;
  }
  return nullptr;
}

// Adds up words, not parameters: U_GROOVE has five parameters but 3 + 3 + 1 + 1 + 1 = 9 words. The
// result is also the distance from a value word to its flag word. A type without flagged
// parameters gives 0.
int flagged_word_count(const FeatureType& type) {
  int n = 0;
  for (int i = 0; i < type.flagged_count; ++i) n += type.flagged[i].words;
  return n;
}

// The length of the view takes part in the comparison, so a trailing NUL or padding included in it
// prevents a match. A found type may still have a null parms_class, as BREP does.
const FeatureType* feature_type(std::string_view name) {
  for (const FeatureType& t : kFeatureTypes) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

Table<FeatureType> feature_types() { return table_of(kFeatureTypes); }

const TransformType* transform_type(int type) {
  // The bound 4 is the last index of kTransformTypes and must change together with that table.
  // Type 4 passes this check, so callers have to look at error_text as well as at null.
  if (type < 0 || type > 4) return nullptr;
  return &kTransformTypes[type];
}

const ConstraintType* constraint_type(std::string_view name) {
  for (const ConstraintType& t : kConstraintTypes) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

Table<ConstraintType> constraint_types() { return table_of(kConstraintTypes); }

// Unlike record_info, this accepts code 0, whose layout is empty. It also returns layouts for
// codes 7 and 11, which record_info marks as invalid in a part file, so a non-null result says
// nothing about validity.
const XRecordLayout* x_record_layout(int code, int revision) {
  if (code < 0 || code > kMaxXRecordCode) return nullptr;
  return revision == 9 || revision == 10 ? &kLayoutsRevision9[code] : &kLayouts[code];
}

// Sums the runs up to the first empty one; code 11 gives 5 + 18 + 24 = 47. A field with variants
// counts once, and extra fields are left out: code 4 gives 9 even when its additional integer is
// present.
int x_record_field_count(const XRecordLayout& layout) {
  int n = 0;
  for (const FieldRun& run : layout.runs) {
    if (run.count == 0) break;
    n += run.count;
  }
  return n;
}

Table<ExtraField> extra_fields() { return table_of(kExtraFields); }

}  // namespace varnel::pre_v10
