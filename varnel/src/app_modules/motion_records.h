// Shared pieces of the motion steps of old records: the record codes the old motion
// records carry, the cycle over live entities of one type, old texts, functions made
// from text and the link a geometry belongs to.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zjhost/system.h"
#include "zjhost/types.h"

namespace varnel::motion {

// Literal record codes of the old motion records.
constexpr int kDriverRecord = 3085126;          // type 86 drivers: selector, text, reals
constexpr int kFunctionTexts = 397764;          // function texts of forces and objects
constexpr int kForceMode = 594656;              // integer 2: the force's function mode
constexpr int kLinkFlagReal = 0xC041420;        // real of a link's flag
constexpr int kRelatedEntities = 0x24011141;    // entities related to a link
constexpr int kPointCoordinates = 0xC0C1060;    // reals of a point (and of a type-97 origin)
constexpr int kMatrixLink = 0x40010061;         // matrix of a type-97 entity
constexpr int kJointCurves = 0x4021303;         // joint curve links and ...
constexpr int kJointCurvesBack = 0x24011301;    // ... their back-references
constexpr int kMotionCurveLink = 0x4035CE3;     // curves of motion curves
constexpr int kJointPoints = 0x180275C3;        // joint point list and ...
constexpr int kJointPointsBack = 0x380175C1;    // ... its back-references
constexpr int kJointPointReals = 0x400E1363;    // coordinates of joint points
constexpr int kContactRelated = 0x14017921;     // second list of a contact's geometries
constexpr int kOwnerLink = 0x4011141;           // link of a type-97 owner
constexpr int kOwnerLinkRecord = 0x4011121;     // record a type-97 owner carries beside its link
constexpr int kOwnerLinks = 0x34017921;         // links of an owner, first list ...
constexpr int kOwnerLinks2 = 0x4011601;         // ... and second list
constexpr int kLinkMechanism = 0x40113C1;       // mechanism of a link

// Indexes of record codes in the host's table.
constexpr int kInterferenceGeometriesIndex = 1742;
constexpr int kMeasureGeometriesIndex = 1796;
constexpr int kTraceGeometryIndex = 1752;
constexpr int kInitialVelocityIndex = 312;
constexpr int kContactGeometriesIndex = 1936;

// Old texts are read up to this many characters.
constexpr int kOldTextChars = 201;
// Two values closer than this count as equal.
constexpr double kTolerance = 1e-10;

// Calls `visit` for each entity of the type in the part that is not logged for deletion.
void for_each_live(tag_t part, int type, const std::function<void(tag_t)>& visit);
// Number of records of the code the entity holds.
int record_count(tag_t entity, int code);
// Tag of element 1 of a record (0 when the record holds none).
tag_t record_tag(tag_t entity, int code, int record);
// The text at `item` of a record, at most kOldTextChars characters.
std::string read_text(tag_t entity, int code, int record, int item);
// The text without its trailing blanks, cut by the host (ZJ_STRING_remove_end_blanks).
std::string remove_end_blanks(const std::string& text);
// The user name of an object as a host text.
UString object_name(tag_t object);

// Lines of a function made from an old text: at most 80 characters each; a line that
// does not end the text ends at the last operator ('+', '-', '*', '/', ')') among its
// characters 52 to 80, else after 51 characters.
std::vector<std::string> split_function_text(std::string_view text);
// A function of the part named `name` made from the text; 0 when none was made.
tag_t create_function(tag_t part, const UString& name, std::string_view text);

// The link a geometry belongs to in the mechanism, 0 when none is found.
tag_t link_of_geometry(tag_t geometry, tag_t mechanism);

}  // namespace varnel::motion
