// The V18 motion step: the record-era motion data of parts of version 37 or older
// (drivers, functions, link flags and initial velocities, tolerances, curves and
// joint points) becomes the host's motion objects.
#include <cmath>
#include <cstring>

#include "app_modules/motion_records.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"

namespace {

// Turns motion data held in numbered records into host motion objects, for the work part only.
// motion_convert_v18 hands the part to eight steps in table order; each walks the live entities of
// one or two types, reads records through the small helpers at the top, and makes or sets the host
// object. No step returns a result: an entity that does not qualify is left by an early return and
// the walk goes on. Most steps drop the record they have used, and their count check at the start
// then passes over that entity on a later run.
constexpr const char* kMotionV18File = "varnel/no/ind/motion_convert_v18";

using namespace varnel::motion;

// Driver selectors of old drivers and the driver kinds they become.
struct DriverKind {
  int selector;
  int kind;
  int values;  // reals taken from the record (functions: 0)
};
// For selector 4 the driver gets kind 2 and the first four reals read. Selectors 1 and 5 copy no
// reals: the first takes a function instead, the second sets the kind alone.
constexpr DriverKind kDriverKinds[] = {
    {1, 3, 0},  // a function driver
    {3, 1, 3},
    {4, 2, 4},
    {5, 4, 0},
};
constexpr int kFunctionDriverSelector = 1;
constexpr int kDriverTextItem = 2;
constexpr int kDriverRealsItem = 8;
constexpr int kDriverRealsRead = 10;

// Defaults of type-85 objects whose tolerances are both 0, by part units.
struct ToleranceDefaults {
  double at80;
  double at88;
};
constexpr ToleranceDefaults kMetricTolerances = {0.1, 0.01};
constexpr ToleranceDefaults kInchTolerances = {0.001, 0.1};
struct CountDefault {
  std::size_t offset;
  int value;
};
// Byte offsets into the object's storage, each with the int written there when the stored one is
// 0.
constexpr CountDefault kCountDefaults[] = {{304, 10}, {308, 50}, {312, 50}};
constexpr std::size_t kTolerance1Offset = 80;
constexpr std::size_t kTolerance2Offset = 88;

// The bound itself counts as zero. The velocity code tests length > kTolerance, the exact
// complement, so no value falls between the two.
bool near_zero(double v) { return std::fabs(v) <= kTolerance; }
double length3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

int subtype_of(tag_t entity) {
  int type = 0, subtype = 0;
  rm515(&entity, &type, &subtype);
  return subtype;
}

// The rm calls take their arguments by address, so even the count of 1 needs a named constant. The
// result starts at 0, which is what the caller gets if nothing is written.
double read_real(tag_t entity, int code, int record, int item) {
  double v = 0.0;
  const int one = 1;
  rm423(&entity, &code, &record, &item, &one, &v);
  return v;
}

// `out` must have room for `count` doubles. The callers zero it first, so a real the host does not
// write reads as 0.
void read_reals(tag_t entity, int code, int record, int item, int count, double* out) {
  rm423(&entity, &code, &record, &item, &count, out);
}

int read_int(tag_t entity, int code, int record, int item) {
  int v = 0;
  const int one = 1;
  rm422(&entity, &code, &record, &item, &one, &v);
  return v;
}

void delete_code(tag_t entity, int code) { rm221(&entity, &code); }

// Rewrites a link record under its code pair, so its target holds the back-reference.
void rewrite_link(tag_t entity, int code, int partner, int record, tag_t tag) {
  const int one = 1;
  rm417(&entity, &code, &partner, &record, &one, &tag);
}

// 1. Drivers of joints.
void convert_drivers(tag_t part) {
  for_each_live(part, RM_TYPE_86, [&](tag_t joint) {
    const int subtype = subtype_of(joint);
    // Only subtypes 3 to 6 with a driver record go on; the record must exist before its selector
    // is read.
    if (subtype < 3 || subtype > 6 || record_count(joint, kDriverRecord) == 0) return;
    const int selector = read_int(joint, kDriverRecord, 1, 1);
    const DriverKind* kind = nullptr;
    for (const DriverKind& k : kDriverKinds)
      if (k.selector == selector) kind = &k;
    if (kind == nullptr) return;  // an unknown driver stays as it is
    KMC_motion_driver_data_t data;
    // Must come before the kind is set: fields that the branches below do not touch keep what the
    // host put there.
    KMC_init_motion_driver_data(&data);
    data.kind = kind->kind;
    if (selector == kFunctionDriverSelector) {
      // The text as stored, trailing blanks included.
      const std::string text = read_text(joint, kDriverRecord, 1, kDriverTextItem);
      // Without a text no function driver can be made: the old driver record stays.
      if (text.empty()) return;
      const UString name = object_name(joint);
      data.function = create_function(part, UString::format("%U_MOTION", &name), text);
      // Leaving before delete_code keeps the old record, so the driver text is not lost when no
      // function was made.
      if (data.function == NULL_TAG) return;
    } else if (kind->values > 0) {
      // One call reads items 8 to 17, of which at most four are kept. Selector 3 takes items 8, 9
      // and 10 into values 0 to 2.
      double reals[kDriverRealsRead] = {};
      read_reals(joint, kDriverRecord, 1, kDriverRealsItem, kDriverRealsRead, reals);
      for (int i = 0; i < kind->values; ++i) data.values[i] = reals[i];
    }
    KMC_joint_set_driver(joint, &data);
    // Comes last, since the text and reals above are read from this same record.
    delete_code(joint, kDriverRecord);
  });
}

// 2. Function slots of vector forces.
void convert_force_functions(tag_t part) {
  static const char* const kAxis[] = {"X", "Y", "Z"};
  for_each_live(part, RM_TYPE_145, [&](tag_t force) {
    const int subtype = subtype_of(force);
    if (subtype != 1 && subtype != 2) return;
    const int texts = record_count(force, kFunctionTexts);
    if (texts == 0) return;
    // The mode record is optional, so its count is tested before integer 2 is read; without the
    // record the force has a single magnitude function.
    const bool per_axis = record_count(force, kForceMode) > 0 && read_int(force, kForceMode, 1, 2) != 0;
    // Only three slots exist, whatever the record counts.
    for (int i = 1; i <= texts && i <= 3; ++i) {
      // The magnitude text sits in record 3. With a mode of 0 that record alone is used and gives
      // "<name>_MAG"; with any other mode records 1 to 3 give "<name>_X", "<name>_Y" and
      // "<name>_Z".
      if (!per_axis && i != 3) continue;
      // Only a text of no characters is skipped: a text of blanks makes a function.
      const std::string text = read_text(force, kFunctionTexts, i, 1);
      if (text.empty()) continue;
      const UString name = object_name(force);
      const char* suffix = per_axis ? kAxis[i - 1] : "MAG";
      const tag_t function = create_function(part, UString::format("%U_%s", &name, suffix), text);
      // The slot number is the record number, so a text that was skipped leaves its own slot alone
      // and does not shift the others.
      if (function != NULL_TAG) KMC_force_set_function(force, i, function);
    }
    delete_code(force, kFunctionTexts);
  });
}

// 3. Functions of objects of types 90 and 99.
void convert_object_functions(tag_t part) {
  for (int type : {RM_TYPE_90, RM_TYPE_99}) {
    for_each_live(part, type, [&](tag_t object) {
      if (record_count(object, kFunctionTexts) == 0) return;
      // Trailing blanks are cut here, unlike in the vector force step, so a text of blanks alone
      // makes no function.
      const std::string text = remove_end_blanks(read_text(object, kFunctionTexts, 1, 1));
      if (!text.empty()) {
        const UString name = object_name(object);
        const tag_t function = create_function(part, UString::format("%U_FUNC", &name), text);
        if (function != NULL_TAG) KMC_object_set_function(object, function);
      }
      delete_code(object, kFunctionTexts);
    });
  }
}

// The first entity of the link's related list that passes `want`, 0 when none.
template <class Want>
tag_t first_related(tag_t link, Want want) {
  // List order decides: the first entity that passes wins, and null entries are passed over before
  // their type is asked.
  const int n = record_count(link, kRelatedEntities);
  for (int r = 1; r <= n; ++r) {
    const tag_t e = record_tag(link, kRelatedEntities, r);
    if (e == NULL_TAG) continue;
    int type = 0, subtype = 0;
    rm515(&e, &type, &subtype);
    if (want(type, subtype)) return e;
  }
  return NULL_TAG;
}

// Zeroing first means that a null entity, or one without coordinates, gives (0, 0, 0); callers
// rely on this when no point or frame was found.
void origin_of(tag_t entity, double origin[3]) {
  origin[0] = origin[1] = origin[2] = 0.0;
  if (entity != NULL_TAG && record_count(entity, kPointCoordinates) > 0)
    read_reals(entity, kPointCoordinates, 1, 1, 3, origin);
}

KMC_link_init_vel* new_velocity() {
  auto* v = dynamic_cast<KMC_link_init_vel*>(OM_create_object(KMC_link_init_velClassId));
  if (v == nullptr) varnel::no_storage(kMotionV18File, __LINE__, "an initial link velocity");
  return v;
}

// 4. Link flags and initial velocities.
void convert_links(tag_t part) {
  const int velocity_code = RM__record_type_codes[kInitialVelocityIndex];
  for_each_live(part, RM_TYPE_87, [&](tag_t link) {
    bool flag = KMC_link_ask_flag(link);
    // A flag already set stays set. Otherwise it is set when the real is missing or near 0, and
    // stays off only when a real such as 0.5 is stored.
    if (!flag) flag = record_count(link, kLinkFlagReal) == 0 || near_zero(read_real(link, kLinkFlagReal, 1, 1));
    KMC_link_set_flag(link, flag);

    if (record_count(link, velocity_code) == 0) return;
    double reals[7] = {};
    read_reals(link, velocity_code, 1, 1, 7, reals);
    // Only a set initial velocity (first real exactly 1) is converted and its record
    // dropped; any other record stays as it was stored.
    if (reals[0] != 1.0) return;
    // Real 0 is the mark tested above, reals 1 to 3 are the translation and reals 4 to 6 the
    // rotation.
    const double* v = reals + 1;
    const double* w = reals + 4;
    // Shared by both halves below: whichever first has something to set creates the object, so a
    // link that moves and turns gets one object, not two. With both vectors near zero none is made
    // and the record is simply dropped.
    KMC_link_init_vel* velocity = nullptr;
    if (length3(v) > kTolerance) {
      double point[3];
      origin_of(first_related(link, [](int type, int) { return type == RM_TYPE_POINT; }), point);
      double unit[3], speed = 0.0;
      // Splits the vector into length and direction: (0, 3, 4) gives speed 5 and unit (0, 0.6,
      // 0.8). The length test above keeps a zero vector from being divided.
      VEC3_unitize(v, kTolerance, &speed, unit);
      const tag_t direction = DIRR_create_doubles(part, 2, point, unit);
      // The velocity object is created only once the direction exists, so a failed direction
      // leaves no empty object behind.
      if (direction != NULL_TAG && (velocity = new_velocity()) != nullptr) velocity->SetTranslation(direction, speed);
    }
    if (length3(w) > kTolerance) {
      const tag_t frame = first_related(link, [](int type, int subtype) { return type == RM_TYPE_97 && subtype == 0; });
      double origin[3];
      origin_of(frame, origin);
      // Identity, in use when the link has no frame or the frame has no matrix. A link without a
      // frame thus turns about axes at (0, 0, 0).
      double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      if (frame != NULL_TAG && record_count(frame, kMatrixLink) > 0) {
        const tag_t m = record_tag(frame, kMatrixLink, 1);
        if (m != NULL_TAG) ES_ask_elements_of_matrix(m, matrix);
      }
      const tag_t csys = ES_create_csys(origin, matrix);
      // Reuses the object made for the translation and creates one only if there is none yet.
      if (csys != NULL_TAG && (velocity != nullptr || (velocity = new_velocity()) != nullptr))
        velocity->SetRotation(csys, w);
    }
    if (velocity != nullptr) KMC_link_set_initial_velocity(link, velocity->GetTag());
    delete_code(link, velocity_code);
  });
}

// 5. Tolerances and counts of type-85 objects.
void convert_tolerances(tag_t part) {
  // Units of 1 select the inch defaults; any other value selects the metric ones.
  const ToleranceDefaults& defaults = PART_ask_units(part) == 1 ? kInchTolerances : kMetricTolerances;
  for_each_live(part, RM_TYPE_85, [&](tag_t object) {
    unsigned char* bytes = KMC_ask_object_storage(object);
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
    if (bytes == nullptr || o == nullptr) return;
    // Has to run before each write to the bytes. The flag is read anew on every call, so an object
    // already logged is not logged again.
    auto log = [&] {
      if ((o->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(o);
    };
    double t1, t2;
    std::memcpy(&t1, bytes + kTolerance1Offset, sizeof t1);
    std::memcpy(&t2, bytes + kTolerance2Offset, sizeof t2);
    // Both must be near 0 for the defaults to apply: a pair of 0 and 0.5 is left as stored.
    if (near_zero(t1) && near_zero(t2)) {
      log();
      std::memcpy(bytes + kTolerance1Offset, &defaults.at80, sizeof(double));
      log();
      std::memcpy(bytes + kTolerance2Offset, &defaults.at88, sizeof(double));
    }
    for (const CountDefault& d : kCountDefaults) {
      int v;
      std::memcpy(&v, bytes + d.offset, sizeof v);
      // Each count stands alone, unlike the tolerances: 0, 20, 0 becomes 10, 20, 50.
      if (v != 0) continue;
      log();
      std::memcpy(bytes + d.offset, &d.value, sizeof d.value);
    }
  });
}

// A new motion curve on the curve tag.
KMC_motion_curve* new_motion_curve(tag_t curve) {
  auto* c = dynamic_cast<KMC_motion_curve*>(OM_create_object(KMC_motion_curveClassId));
  if (c == nullptr) varnel::no_storage(kMotionV18File, __LINE__, "a motion curve");
  c->SetCurve(curve);
  c->SetFlag(1);
  return c;
}

// 6. Curves of joints of subtypes 19 to 23.
void convert_joint_curves(tag_t part) {
  for_each_live(part, RM_TYPE_86, [&](tag_t joint) {
    const int subtype = subtype_of(joint);
    if (subtype < 19 || subtype > 23) return;
    const bool both = record_count(joint, kJointCurves) >= 2;
    // A missing record reads as a null tag, so neither link is asked for beyond the stored count.
    const tag_t first = record_count(joint, kJointCurves) >= 1 ? record_tag(joint, kJointCurves, 1) : NULL_TAG;
    const tag_t second = both ? record_tag(joint, kJointCurves, 2) : NULL_TAG;
    if (subtype <= 20) {
      const int first_subtype = first != NULL_TAG ? subtype_of(first) : 0;
      // Subtypes 19 and 20 only get their second curve link rewritten, and only when the first
      // curve is of subtype 3 or 4; they never reach the motion curve part.
      if (both && (first_subtype == 3 || first_subtype == 4))
        rewrite_link(joint, kJointCurves, kJointCurvesBack, 2, second);
      return;
    }
    if (record_count(joint, kMotionCurveLink) == 0) return;
    const tag_t curve = record_tag(joint, kMotionCurveLink, 1);
    // Returns with the relationship still in place, since there is no curve to carry over.
    if (curve == NULL_TAG) return;
    if (KMC_motion_curve* mc = new_motion_curve(curve)) KMC_joint_set_curve(joint, mc->GetTag());
    if (both) rewrite_link(joint, kJointCurves, kJointCurvesBack, 2, second);
    // Last on purpose: the curve tag comes from this link, and the joint holds its motion curve
    // before the old relationship goes.
    RM_delete_all_relationships(joint, kMotionCurveLink);
  });
}

// 7. Objects with two curves: type 150 and joints of subtype 24.
void convert_two_curve_objects(tag_t part) {
  for (int type : {RM_TYPE_150, RM_TYPE_86}) {
    for_each_live(part, type, [&](tag_t object) {
      // Type 150 is taken whatever its subtype; joints only with subtype 24, which the joint curve
      // step does not handle, so no joint is converted twice.
      if (type == RM_TYPE_86 && subtype_of(object) != 24) return;
      const int n = record_count(object, kMotionCurveLink);
      if (n == 0) return;
      // Record 1 fills slot 1 and record 2 slot 2. A null curve leaves its slot alone, and records
      // past the second are not read.
      for (int slot = 1; slot <= 2 && slot <= n; ++slot) {
        const tag_t curve = record_tag(object, kMotionCurveLink, slot);
        if (curve == NULL_TAG) continue;
        if (KMC_motion_curve* mc = new_motion_curve(curve)) KMC_object_set_curve(object, slot, mc->GetTag());
      }
      RM_delete_all_relationships(object, kMotionCurveLink);
    });
  }
}

// Subtypes 11, 12 and 17 to 23 take one point; convert_joint_points gives the others up to two.
bool one_point_joint(int subtype) { return subtype == 11 || subtype == 12 || (subtype >= 17 && subtype <= 23); }

// 8. Points of joints.
void convert_joint_points(tag_t part) {
  for_each_live(part, RM_TYPE_86, [&](tag_t joint) {
    const int subtype = subtype_of(joint);
    if (subtype == 24 || subtype == 25) return;
    const int listed = record_count(joint, kJointPoints);
    // One real tag in the first two records means the joint already has its points, and nothing is
    // added.
    for (int r = 1; r <= listed && r <= 2; ++r)
      if (record_tag(joint, kJointPoints, r) != NULL_TAG) return;
    const int available = record_count(joint, kJointPointReals);
    // A one-point joint gets its one point only: no empty second element is added.
    const int wanted = one_point_joint(subtype) ? 1 : 2;
    // The stored coordinates also set a limit: a two-point joint with one coordinate record gets
    // one point.
    for (int i = 1; i <= wanted && i <= available; ++i) {
      double xyz[3] = {};
      // Coordinates start at item 2, so x, y and z are items 2, 3 and 4 of record i.
      read_reals(joint, kJointPointReals, i, 2, 3, xyz);
      tag_t point = ES_create_point_condemned(xyz);
      if (point == NULL_TAG) continue;
      // An element that exists is known to be empty from the check above and is filled in place;
      // past the end of the list a new one is added. With one empty element and two points wanted,
      // point 1 is rewritten and point 2 goes through rm241.
      if (i <= listed) {
        rewrite_link(joint, kJointPoints, kJointPointsBack, i, point);
      } else {
        const int code = kJointPoints, partner = kJointPointsBack, one = 1;
        int record = 0;
        rm241(&joint, &code, &partner, &one, &point, &record);
      }
    }
  });
}

// The V18 steps in the order they run.
using Step = void (*)(tag_t part);
constexpr Step kV18Steps[] = {
    convert_drivers, convert_force_functions, convert_object_functions, convert_links,
    convert_tolerances, convert_joint_curves, convert_two_curve_objects, convert_joint_points,
};

}  // namespace

void motion_convert_v18() {
  const tag_t part = CONTEXT_ask_work_part();
  for (Step step : kV18Steps) step(part);
}
