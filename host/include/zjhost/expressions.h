// Expressions of the host: scalars, the expression part of a part, its expressions
// with their references, and the expression steps of a part merge.
#pragma once

#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

// A scalar of a value (kind 2: a plain number) owned by `owner`; 0 when it cannot
// be made. `flag` is the host's option word (0).
ZJHOST_API tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag);
// The value of a scalar (0 when the tag is no scalar).
ZJHOST_API double SCALAR_ask_double(tag_t scalar);
// A scalar of an expression owned by `owner` (kind and flag as the host's); 0 when it
// cannot be made.
ZJHOST_API tag_t SCALAR_create_exp(tag_t owner, int kind, tag_t expression, int flag);

// The text of a number as an expression formula ("%.15g"), taken with SM_alloc and
// freed by the caller with SM_free; null when storage fails.
ZJHOST_API char* EXP_format_value(double value);
// A new system expression of the part with the formula `text`; 0 ok, with its tag.
ZJHOST_API int EXP_create_system_exp_tag(tag_t part, const char* text, tag_t* expression);
// The value of a system expression (its formula read as a number).
ZJHOST_API double EXP_ask_value_of_exp_tag(tag_t expression);
// Deletes a system expression.
ZJHOST_API void EXP_delete_exp_tag(tag_t expression);

namespace zjhost::expr {
// The part of a system expression (0 when its part is not loaded).
ZJHOST_API tag_t part_of(tag_t expression);
// The file of a system expression whose part is not loaded (null otherwise).
ZJHOST_API const std::string* unloaded_file_of(tag_t expression);
// Makes a system expression one of a part that is not loaded, kept in that file.
ZJHOST_API void set_unloaded(tag_t expression, const std::string& file_name);
// The part of the file is loaded now: its expressions belong to it.
ZJHOST_API void part_loaded(const std::string& file_name, tag_t part);
// The formula of a system expression; false when the tag is none.
ZJHOST_API bool expression_text(tag_t expression, std::string* text);
// The value of a scalar; false when the tag is no scalar.
ZJHOST_API bool scalar_value(tag_t scalar, double* value);
}  // namespace zjhost::expr

// Class identifier of "Orv::EXPRESSION".
namespace Orv {
extern ZJHOST_API OM::ClassId EXPRESSIONClassId;
}  // namespace Orv

// The expression part of a part (made on first use).
ZJHOST_API tag_t EXP__ask_exp_part_of_part(tag_t part);
// Constant expressions and all expressions of an expression part (SM_alloc arrays, null when none).
ZJHOST_API void EXP_ask_const_exps(tag_t exp_part, int* count, tag_t** exps);
ZJHOST_API void EXP_ask_exps(tag_t exp_part, int* count, tag_t** exps);
// The objects of the class (or a subclass; 0 any) that refer to the expression.
ZJHOST_API void EXP_ask_refs_of_exp(tag_t exp, Orv::OM::ClassId cls, int* count, tag_t** refs);
ZJHOST_API void EXP_rq_init_part(tag_t exp_part);
// Declash modes of the expression rename and import.
enum EXP_declash_mode_e : int { EXP_DECLASH_RENAME = 0, EXP_DECLASH_DEFAULT = 1, EXP_DECLASH_KEEP = 2 };
ZJHOST_API void EXP_rename_imported_exps(tag_t target_exp_part, tag_t source_exp_part, EXP_declash_mode_e mode);
// Moves the source's expressions into the target's expression part.
ZJHOST_API void EXP_import_part(tag_t target_exp_part, tag_t source_exp_part, EXP_declash_mode_e mode);
ZJHOST_API void KLINK_delete_rq_data(tag_t part);
ZJHOST_API void UNIT_copy_custom_units_from_part(tag_t target, tag_t source);
ZJHOST_API void DUC_import_part(tag_t target, tag_t source);

namespace zjhost::exp {
// Adds an expression (an object of class "Orv::EXPRESSION") to a part; `referencers`
// are the objects that refer to it.
ZJHOST_API tag_t add_expression(tag_t part, bool constant, std::vector<tag_t> referencers = {});
ZJHOST_API std::vector<tag_t> expressions(tag_t part);
}  // namespace zjhost::exp

// ---------------------------------------------------------------------------
// The expression system of a part (ESS): the ESS part, its expressions and their
// sub-objects, and ESS lists. Attributes of these classes are optional; value
// attributes have the types of the table in expressions.cpp, all others are object
// references. The ESS part keeps the expressions made on it, in creation order.
// ---------------------------------------------------------------------------
#include <vector>

#include "zjhost/om.h"

namespace Orv {
class ZJHOST_API ESS_part : public OM::TaggedObject {
 public:
  ~ESS_part() override;
  std::vector<tag_t> expressions;  // the expression list member
};
// An ESS list: the nodes (expressions, kept as their tags) in insertion order.
class ZJHOST_API ESS_LIST : public OM::TaggedObject {
 public:
  ~ESS_LIST() override;
  std::vector<tag_t> nodes;
};
}  // namespace Orv

// The ESS part of a part (made on first use), as its tag.
ZJHOST_API tag_t ESS_ask_part_of_part(tag_t part);
// The ESS part of a tag (null when the tag names none).
ZJHOST_API Orv::ESS_part* ESS__ask_part(tag_t ess_part);
// A new object of the named expression class ("EXPRESSION") on the ESS part.
ZJHOST_API Orv::OM::Object* ESS_create_object(Orv::ESS_part* part, const char* class_name);
// A new sub-object ("CONST", "BINOP", ...) of an expression.
ZJHOST_API Orv::OM::Object* ESS_create_sub_object(Orv::OM::Object* expression, const char* class_name);
// The entity id of an expression system object: its tag.
ZJHOST_API tag_t ESS_ask_eid_of_object(Orv::OM::Object* object);
// Appends an expression; a null *list gets a new list.
ZJHOST_API void ESS_add_node_to_tail(Orv::ESS_LIST** list, void* expression);

namespace zjhost::expr {
// A new ESS part (and its tag).
ZJHOST_API tag_t make_ess_part();
}  // namespace zjhost::expr

// ---------------------------------------------------------------------------
// Expression values and edits of the modeling version steps. The value of an
// expression is its `d` (kernel units for lengths); edits parse the text as a number.
// ---------------------------------------------------------------------------
ZJHOST_API double EXP_ask_value(Orv::OM::Object* expression);
// Sets the expression's value from the text; 0 or the status injected.
ZJHOST_API int EXP_edit_exp_no_update(tag_t part, Orv::OM::Object* expression, const char* text);
// A new constant expression of the part's ESS part with the text's value; 0 or an injected status.
ZJHOST_API int EXP_create_const(tag_t part, const char* text, Orv::OM::Object** expression);
ZJHOST_API void EXP_delete_exp(Orv::OM::Object* expression);
// A length expression's value in kernel units; *error 0 or an injected status.
ZJHOST_API void get_length_value(Orv::OM::Object* expression, double* value, int* error);
// The values of three direction expressions.
ZJHOST_API void get_direction_values(Orv::OM::Object* const direction[3], double values[3]);

// Scalars given by an expression and plain scalars rewritten; the expression's
// formula rewritten; unit types by measure and name, and the conversion from the
// host's base unit of a measure into a unit type (value times the unit's factor).
// The expression of a scalar (0 for a plain number or a tag that is no scalar).
ZJHOST_API tag_t SCALAR_ask_exp(tag_t scalar);
// Sets a plain scalar's number (a scalar of an expression becomes a plain one).
ZJHOST_API void SCALAR_set_double(tag_t scalar, double value);
// Gives a system expression of the part a new formula; a tag that is no expression
// is a misuse (nothing changes).
ZJHOST_API void EXP_edit_exp_tag(tag_t part, tag_t expression, const char* text);
namespace Orv {
extern ZJHOST_API OM::ClassId UNIT_typeClassId;
}  // namespace Orv
// The unit type of the measure code and name, 0 when the host has none.
ZJHOST_API tag_t UNITS_ask_unit_type_by_name(int measure, const char* name);
ZJHOST_API double UNIT_convert_from_zj_base_unit_value(tag_t unit_type, double value);
namespace zjhost::expr {
// Adds a unit type (an object of "Orv::UNIT_type") of the measure and name whose
// unit is `factor` times the measure's base unit value.
ZJHOST_API tag_t add_unit_type(int measure, const std::string& name, double factor);
}  // namespace zjhost::expr
