// Test-side builder of CAM parts: operations with their data entities, groups, tools,
// the setup tree, parameter values, dialog item lists (in any stored layout) and
// save histories, on a part a PartBuilder made.
//
//   PartBuilder b;
//   b.workPart().history({"ZJ QJ 7.0", "ZJ QJ X pre"});
//   CamPartBuilder cam(b.part());
//   Orv::PARAM* mill = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
//   Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, mill);
//   cam.intValue(op, 291, 120).items(op, {{1001, "NAME"}, {1010, ""}});
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/types.h"

namespace zjhost::testing {

class CamPartBuilder {
 public:
  explicit CamPartBuilder(tag_t part) : part_(part) {}

  // The part's setup (made, with its four roots, on first use) and a root.
  Orv::SETUP* setup();
  Orv::PARAM* root(int kind);

  // A CAM object of the class (an entity of its class's type), hung under `parent`
  // when one is given.
  Orv::PARAM* object(Orv::OM::ClassId cls, Orv::PARAM* parent = nullptr, int subtype = -1);
  Orv::PARAM* group(Orv::OM::ClassId cls, Orv::PARAM* parent) { return object(cls, parent); }
  // An operation with its data entity (of `data_class`, 0: none), whose operation list
  // (code index 1360) names the operation.
  Orv::PARAM* operation(Orv::OM::ClassId cls, Orv::OM::ClassId data_class = 0, Orv::PARAM* parent = nullptr);
  // The data entity made with an operation (0 when none).
  tag_t data_of(const Orv::PARAM* operation) const;
  // Adds an operation to a data entity's operation list.
  CamPartBuilder& uses(tag_t data, const Orv::PARAM* operation);

  // Values set as the part holds them (not journaled).
  CamPartBuilder& value(Orv::PARAM* object, int index, Orv::ParamValue value);
  CamPartBuilder& intValue(Orv::PARAM* object, int index, int v);
  CamPartBuilder& realValue(Orv::PARAM* object, int index, double v);
  CamPartBuilder& lengthValue(Orv::PARAM* object, int index, double v, int unit);
  CamPartBuilder& textValue(Orv::PARAM* object, int index, const std::string& v);
  CamPartBuilder& supplier(Orv::PARAM* object, Orv::PARAM* supplier);

  // A dialog item list written as the host writes it (full layout).
  CamPartBuilder& items(const Orv::PARAM* object, const std::vector<std::pair<int, std::string>>& items);
  // A dialog item list stored as given: the codes and the text records, any layout.
  CamPartBuilder& storedItems(tag_t entity, const std::vector<int>& codes, const std::vector<std::string>& texts);

  // Record-era machining data as the V16 conversion finds it. An old operation (type
  // 100, entity subtype 0 unless given) and an old operation-parameter entity (type 115)
  // carry a kind record whose third int is the old type code; the entity's operation
  // list (code index 1360) names its operations. A parameter set is a type-107 entity;
  // `refersTo` writes the record of code index 596 that names it. An old tool (type
  // 109) lists its parameter sets (1004). A task (type 121) names its first operation,
  // each operation the next.
  tag_t oldOperation(int type_code, const std::string& name = "", int subtype = 0);
  tag_t oldData(int type_code, const std::vector<tag_t>& operations);
  tag_t parameterSet(const std::string& name = "");
  CamPartBuilder& refersTo(tag_t entity, tag_t pset);
  tag_t oldTool(const std::vector<tag_t>& psets);
  tag_t oldTask(const std::vector<tag_t>& operations);
  tag_t oldEntity(int type, int subtype = 0);

  // Old non-cutting-move data below an operation's data entity. A move record: an
  // entity holding one record of code index 1278 (element 1 the tag, 2 to 13 the
  // reals, 50 to 61 the ints). An old non-cutting-move record: an entity whose records
  // of code index 1508 are the elements (a tag and a kind each), named by a record of
  // code index 620 of the data entity. `chain` appends to an entity a record of code
  // index 1508 naming the next record of a chain.
  tag_t moveRecord(const std::vector<int>& ints, const std::vector<double>& reals, tag_t t = NULL_TAG);
  tag_t oldNcm(tag_t data, const std::vector<std::pair<tag_t, int>>& elements);
  CamPartBuilder& chain(tag_t record, tag_t next);
  // A start-point record (code index 1584, partner 1585) of a geometry entity: the point
  // tag, the three reals of elements 2 to 4 and the kind in int element 42.
  CamPartBuilder& startPoint(tag_t geometry, tag_t point, const double xyz[3], int kind);

  tag_t part() const { return part_; }

 private:
  tag_t part_;
  std::vector<std::pair<tag_t, tag_t>> data_;  // operation, data entity
};

}  // namespace zjhost::testing
