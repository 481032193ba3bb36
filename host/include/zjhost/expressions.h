// Expressions of the host: scalars.
#pragma once

#include "zjhost/types.h"

// A scalar of a value (kind 2: a plain number) owned by `owner`; 0 when it cannot
// be made. `flag` is the host's option word (0).
ZJHOST_API tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag);

namespace zjhost::expr {
// The value of a scalar; false when the tag is no scalar.
ZJHOST_API bool scalar_value(tag_t scalar, double* value);
}  // namespace zjhost::expr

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
