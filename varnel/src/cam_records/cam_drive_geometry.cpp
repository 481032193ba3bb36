// Drive geometry of old machining operations: drive data of surface-contour, PLM,
// Zzsurf and cavity-milling operations moved from the old parameter blocks into the
// operations' CAM geometry items, carried into the parameter space of converted
// faces, and the V16 fix of contour items and PLM start corners.
#include <cmath>
#include <cstdint>

#include "cam_records/drive_geometry.h"
#include "cam_records/mgeom_item.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using namespace varnel::cam;

namespace {

// Visits the operation entities, finds the parameter set of each and lets its subtype choose the
// conversion. A conversion reads the old parameters into a named global block, makes the
// operation's geometry current, then loads items one by one into the shared item image, changes
// words there and writes the item back. Since that image holds one item at a time, open_geometry
// must come before read_item, and read_item before changes and write_item. On solid faces,
// positions and codes are first mapped by the cam_reorient functions.
constexpr int kOperationType = 100;
constexpr int kSolidType = 70;
constexpr int kFaceSubtype = 2;
constexpr int kOldFaceType = 71;
constexpr int kClass = mgeom::kDriveItems;
constexpr int kWriteMode = 2;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
zjhost::GlobalBlock& image() { return blk(mgeom::kBlock); }

bool is_solid_face(tag_t entity) {
  // The tag is tested before rm515, so null and dead tags simply count as no face.
  if (entity == NULL_TAG || !RM_is_rm_entity(entity)) return false;
  int type = 0, subtype = 0;
  rm515(&entity, &type, &subtype);
  return type == kSolidType && subtype == kFaceSubtype;
}

int entity_type(tag_t entity) {
  if (entity == NULL_TAG || !RM_is_rm_entity(entity)) return 0;
  int type = 0, subtype = 0;
  rm515(&entity, &type, &subtype);
  return type;
}

// Reads the parameter set's block into the global block whose int part starts at
// `int_offset`; false when it cannot be read.
bool read_block(tag_t pset, const char* name, std::size_t int_offset) {
  zjhost::GlobalBlock& b = blk(name);
  const int one = 1;
  int error = 0;
  // Ints and reals share one block: the reals start at byte 0 and the ints at the given offset.
  int* ints = reinterpret_cast<int*>(b.data() + int_offset);
  double* reals = reinterpret_cast<double*>(b.data());
  // The offset also chooses the reader: 160 goes through et0742, anything else through et0741. A
  // new block layout needs a look at this test.
  if (int_offset == 160)
    et0742(&pset, &one, ints, reals, &error);
  else
    et0741(&pset, &one, ints, reals, &error);
  return error == 0;
}

void write_block(tag_t pset, const char* name) {
  zjhost::GlobalBlock& b = blk(name);
  const int one = 1;
  // The int part is fixed at byte 240, so this fits only blocks that were read with that offset.
  et0771(&pset, &one, reinterpret_cast<const int*>(b.data() + 240), reinterpret_cast<const double*>(b.data()));
}

// The operation's CAM geometry entity, made current in the item image; its item count.
int open_geometry(tag_t operation) {
  const int one = 1;
  int kind = 0, error = 0;
  tag_t geometry = NULL_TAG;
  et0133(&operation, &one, &kind, &geometry, &error);
  // Set on failure too, as null, so that the geometry of the previous operation does not stay
  // current.
  image().set_tag(mgeom::kGeometry, error == 0 ? geometry : NULL_TAG);
  if (error != 0 || geometry == NULL_TAG || !RM_is_rm_entity(geometry)) return 0;
  const int code = RM__record_type_codes[1278];
  return rm503(&geometry, &code, nullptr);
}

bool read_item(int item) {
  int error = 0;
  gmib31(&kClass, &item, &error);
  return error == 0;
}

void write_item(int item) {
  int error = 0;
  gmib61(&kClass, &item, &kWriteMode, &error);
}

// Deletes the items the host deletes for a cell or start item without entity.
void delete_all_marker() {
  const tag_t geometry = image().get_tag(mgeom::kGeometry);
  const int zero = 0;
  et1199(&geometry, &zero, &zero, &zero);
}

// The drive words of a contour item from `contup`.
void set_contour_words(zjhost::GlobalBlock& m, const zjhost::GlobalBlock& contup) {
  m.set_int(mgeom::kDrive1, contup.get_int(256));
  m.set_int(mgeom::kDrive2, contup.get_int(260));
  m.set_int(mgeom::kDrive3, contup.get_int(264));
  m.set_int(mgeom::kDrive4, contup.get_int(296));
}

void reorient_directions(zjhost::GlobalBlock& m, tag_t face, int u_flag, int v_flag) {
  // Works on the words already in the image, so set_contour_words has to run first. Only the first
  // and third drive words are mapped.
  int first = m.get_int(mgeom::kDrive1), second = m.get_int(mgeom::kDrive3);
  cam_reorient_direction_codes(&face, &first, &second, &u_flag, &v_flag);
  m.set_int(mgeom::kDrive1, first);
  m.set_int(mgeom::kDrive3, second);
}

bool is_contour_item(const zjhost::GlobalBlock& m) {
  const int kind = m.get_int(mgeom::kItemKind);
  return kind == 13 || kind == 3;
}

void convert_contour(tag_t pset, tag_t operation) {
  if (!read_block(pset, "contup", 240)) return;
  const zjhost::GlobalBlock& contup = blk("contup");
  zjhost::GlobalBlock& m = image();
  const int n = open_geometry(operation);
  if (n < 1) return;
  int u_flag = 0, v_flag = 0;
  // The flags are taken from the last item before the loop starts deleting, rewriting or adding
  // items. If it cannot be read, both stay 0.
  if (read_item(n)) {
    u_flag = m.get_int(mgeom::kUseFlagU);
    v_flag = m.get_int(mgeom::kUseFlagV);
  }
  const int method = contup.get_int(260);
  int deleted = 0;
  bool appended = false;
  // The count is fixed before the loop, so an item added by gmib01 below is not visited.
  for (int i = 1; i <= n; ++i) {
    // Items after a deleted one have moved down by the number deleted.
    int item = i - deleted;
    if (!read_item(item)) break;
    const tag_t entity = m.get_tag(mgeom::kEntity);
    if (entity == NULL_TAG) {
      const tag_t geometry = m.get_tag(mgeom::kGeometry);
      const int one = 1;
      et1199(&geometry, &kClass, &item, &one);
      // After item 2 is deleted, the old item 3 is item 2, and i = 3 then reads 3 - 1 = 2.
      ++deleted;
      continue;
    }
    if (!is_contour_item(m)) continue;
    const bool face = is_solid_face(entity);
    // Methods 2 and 5 rewrite each contour item in place. Method 4 leaves them alone and adds one
    // new item built from the first contour item that has an entity.
    if (method == 2 || method == 5) {
      m.set_int(mgeom::kDriveKind, 210);
      set_contour_words(m, contup);
      if (face) reorient_directions(m, entity, u_flag, v_flag);
      write_item(item);
    } else if (method == 4 && !appended) {
      appended = true;
      // Starts at 1, so the first int word of the source item is carried into the new one along
      // with its entity.
      for (int k = 1; k < mgeom::kIntCount; ++k) m.set_int(mgeom::kInts + 4 * static_cast<std::size_t>(k), 0);
      for (int k = 0; k < mgeom::kRealCount; ++k) m.set_real(mgeom::kReals + 8 * static_cast<std::size_t>(k), 0.0);
      m.set_int(mgeom::kDriveKind, 211);
      set_contour_words(m, contup);
      m.set_int(mgeom::kDrive5, u_flag);
      m.set_int(mgeom::kDrive6, v_flag);
      if (face) {
        reorient_directions(m, entity, u_flag, v_flag);
        // Kind 211 set above holds for other entities; a solid face gets 212 and mapped direction
        // codes.
        m.set_int(mgeom::kDriveKind, 212);
      }
      int error = 0;
      // Adds the image as a new item, where write_item would replace the one just read.
      gmib01(&kClass, &error);
    }
  }
}

// The PLM region's words kept from `plmp`.
struct Region {
  double start[2] = {0.0, 0.0};
  double end[2] = {0.0, 0.0};
  int corner = 0;
  int start_row = 0, start_column = 0, end_row = 0, end_column = 0;
  int rows = 0, columns = 0;
};

Region read_region() {
  const zjhost::GlobalBlock& plmp = blk("plmp");
  Region r;
  // The block keeps the end point (88, 96) ahead of the start point (104, 112).
  r.start[0] = plmp.get_real(104);
  r.start[1] = plmp.get_real(112);
  r.end[0] = plmp.get_real(88);
  r.end[1] = plmp.get_real(96);
  r.corner = plmp.get_int(276);
  r.start_row = plmp.get_int(280);
  r.start_column = plmp.get_int(284);
  r.end_row = plmp.get_int(288);
  r.end_column = plmp.get_int(292);
  r.rows = plmp.get_int(296);
  r.columns = plmp.get_int(300);
  return r;
}

// True when the geometry holds exactly rows x columns items (a grid of at least one cell).
bool grid_matches(const Region& r, int items) {
  if (r.rows < 1 || r.columns < 1) return false;
  // Multiplied in 64 bits, so large stored counts cannot wrap round to a match. A grid of 3 rows
  // and 4 columns needs exactly 12 items.
  return static_cast<std::int64_t>(r.rows) * r.columns == items;
}

void place_start(zjhost::GlobalBlock& m, const Region& r, int row, int column, bool* end_placed) {
  m.set_int(mgeom::kDrive1, 230);
  m.set_int(mgeom::kDrive3, r.corner);
  m.set_int(mgeom::kDrive4, r.rows);
  m.set_int(mgeom::kDrive5, r.columns);
  const tag_t entity = m.get_tag(mgeom::kEntity);
  if (!is_solid_face(entity)) {
    m.set_real(mgeom::kReal1, r.start[0]);
    m.set_real(mgeom::kReal2, r.start[1]);
    return;
  }
  int error = 0;
  // Start and end lie on the same face here, so they are mapped together as one box, and the end
  // words are filled in as well.
  if (row == r.end_row && column == r.end_column) {
    // The box order is first u, last u, first v, last v. That is why the start is read back from
    // mapped[0] and mapped[2], and the end from mapped[1] and mapped[3].
    const double box[4] = {r.start[0], r.end[0], r.start[1], r.end[1]};
    double mapped[4] = {box[0], box[1], box[2], box[3]};
    cam_reorient_box(&entity, box, mapped, &error);
    int corner = r.corner;
    cam_reorient_corner_code(&entity, &r.corner, &corner, &error);
    m.set_int(mgeom::kDrive3, corner);
    m.set_real(mgeom::kReal1, mapped[0]);
    m.set_real(mgeom::kReal2, mapped[2]);
    m.set_real(mgeom::kReal3, mapped[1]);
    m.set_real(mgeom::kReal4, mapped[3]);
    // The end counts as placed from here on. Without the flag the caller would go on to place_end
    // and map the end point a second time, on its own.
    m.set_int(mgeom::kDrive2, 230);
    *end_placed = true;
    return;
  }
  double point[2] = {r.start[0], r.start[1]};
  cam_reorient_point(&entity, r.start, point, &error);
  m.set_real(mgeom::kReal1, point[0]);
  m.set_real(mgeom::kReal2, point[1]);
  // In a grid with a single row or column the corner code is mapped as well; in a larger grid the
  // stored code set at the top stays.
  if (r.rows == 1 || r.columns == 1) {
    int corner = r.corner;
    cam_reorient_corner_code_strip(&entity, &r.corner, &corner, &error);
    m.set_int(mgeom::kDrive3, corner);
  }
}

void place_end(zjhost::GlobalBlock& m, const Region& r) {
  const tag_t entity = m.get_tag(mgeom::kEntity);
  double point[2] = {r.end[0], r.end[1]};
  // Other entities take the stored end point unchanged.
  if (is_solid_face(entity)) {
    int error = 0;
    cam_reorient_point(&entity, r.end, point, &error);
  }
  m.set_real(mgeom::kReal3, point[0]);
  m.set_real(mgeom::kReal4, point[1]);
  m.set_int(mgeom::kDrive2, 230);
}

void convert_plm(tag_t pset, tag_t operation) {
  if (!read_block(pset, "plmp", 240)) return;
  const Region r = read_region();
  const int items = open_geometry(operation);
  // A grid that does not match the item count would make the cell numbers below point at wrong
  // items, so the operation is left as it is.
  if (!grid_matches(r, items)) return;
  zjhost::GlobalBlock& m = image();
  bool start_placed = false, end_placed = false;
  for (int row = 1; row <= r.rows; ++row) {
    for (int column = 1; column <= r.columns; ++column) {
      // Cells are numbered row by row from 1: with 4 columns, row 2 and column 3 is item 7.
      const int item = (row - 1) * r.columns + column;
      m.set_int(mgeom::kItemKind, 1);
      if (!read_item(item)) return;
      // An empty cell met before both points are placed ends the conversion of this operation.
      if (m.get_tag(mgeom::kEntity) == NULL_TAG) {
        delete_all_marker();
        return;
      }
      if (row == r.start_row && column == r.start_column) {
        place_start(m, r, row, column, &end_placed);
        write_item(item);
        start_placed = true;
      }
      // Not an else branch: when one cell is both start and end and is no solid face, both parts
      // apply, and the start words are still in the image.
      if (row == r.end_row && column == r.end_column && !end_placed) {
        place_end(m, r);
        write_item(item);
        end_placed = true;
      }
      if (start_placed && end_placed) return;
    }
  }
}

void convert_zzsurf(tag_t pset, tag_t operation) {
  if (!read_block(pset, "zzsurp", 160)) return;
  const zjhost::GlobalBlock& zzsurp = blk("zzsurp");
  // Only the first item carries the start point, so any further items stay untouched.
  if (open_geometry(operation) < 1 || !read_item(1)) return;
  zjhost::GlobalBlock& m = image();
  const tag_t entity = m.get_tag(mgeom::kEntity);
  if (entity == NULL_TAG) {
    delete_all_marker();
    return;
  }
  m.set_int(mgeom::kDrive1, 240);
  const double start[2] = {zzsurp.get_real(0), zzsurp.get_real(8)};
  const int code = zzsurp.get_int(164);
  double point[2] = {start[0], start[1]};
  // Starts as the stored code, which is what an entity other than a solid face keeps.
  int mapped = code;
  if (is_solid_face(entity)) {
    int error = 0;
    cam_reorient_start_point(&entity, start, point, &code, &mapped, &error);
  }
  m.set_real(mgeom::kReal1, point[0]);
  m.set_real(mgeom::kReal2, point[1]);
  m.set_int(mgeom::kDrive2, mapped);
  write_item(1);
}

void convert_cavity(tag_t operation) {
  const int n = open_geometry(operation);
  zjhost::GlobalBlock& m = image();
  for (int i = 1; i <= n; ++i) {
    if (!read_item(i)) return;
    const tag_t entity = m.get_tag(mgeom::kEntity);
    // Only for faces of the old type where es7113 gives -1 is the first drive word negated, so 3
    // becomes -3. Running this twice would undo it.
    if (entity_type(entity) != kOldFaceType || es7113(&entity) != -1) continue;
    // Two's complement negation: the most negative word stays as it is.
    m.set_int(mgeom::kDrive1, static_cast<int>(0u - static_cast<unsigned>(m.get_int(mgeom::kDrive1))));
    write_item(i);
  }
}

tag_t pset_of_operation(tag_t operation, int* subtype) {
  const int one = 1;
  const tag_t pset = et0136(&operation, &one);
  // `subtype` is filled only when a parameter set is returned, so callers test the tag before
  // using it.
  if (pset == NULL_TAG || !RM_is_rm_entity(pset)) return NULL_TAG;
  int type = 0;
  rm515(&pset, &type, subtype);
  return pset;
}

template <class F>
void for_each_operation(F f) {
  const int type = kOperationType;
  int state = 0;
  tag_t operation = NULL_TAG;
  // `state` carries the position of the walk between the calls, and the next operation is asked
  // for after f has returned.
  for (rm610(&type, &operation, &state); operation != NULL_TAG; rm611(&operation, &state)) f(operation);
}

void convert_drive_geometry(tag_t operation) {
  int subtype = 0;
  const tag_t pset = pset_of_operation(operation, &subtype);
  if (pset == NULL_TAG) return;
  // The subtype is that of the parameter set, not of the operation entity.
  switch (subtype) {
    case 210:
    case 211: convert_contour(pset, operation); break;
    case 230: convert_plm(pset, operation); break;
    case 240: convert_zzsurf(pset, operation); break;
    case 260: convert_cavity(operation); break;
    default: break;
  }
}

}  // namespace

void cam_convert_drive_geometry_v10() { for_each_operation(convert_drive_geometry); }

void cam_fix_contour_geometry_v16() { for_each_operation(cam_fix_contour_geometry_of_oper); }

void cam_fix_contour_geometry_of_oper(tag_t operation) {
  int subtype = 0;
  const tag_t pset = pset_of_operation(operation, &subtype);
  if (pset == NULL_TAG) return;
  zjhost::GlobalBlock& m = image();
  if (subtype == 210 || subtype == 211) {
    if (!read_block(pset, "contup", 240)) return;
    const zjhost::GlobalBlock& contup = blk("contup");
    const int method = contup.get_int(260);
    // Method 4 is left out here. For 2 and 5 the drive words are copied again from the parameters,
    // without mapping directions and without deleting items that have no entity.
    if (method != 2 && method != 5) return;
    const int n = open_geometry(operation);
    for (int i = 1; i <= n; ++i) {
      if (!read_item(i)) return;
      if (!is_contour_item(m)) continue;
      m.set_int(mgeom::kDriveKind, 210);
      set_contour_words(m, contup);
      write_item(i);
    }
    return;
  }
  if (subtype != 230 || !read_block(pset, "plmp", 240)) return;
  zjhost::GlobalBlock& plmp = blk("plmp");
  Region r = read_region();
  if (!grid_matches(r, open_geometry(operation))) return;
  for (int row = 1; row <= r.rows; ++row) {
    for (int column = 1; column <= r.columns; ++column) {
      const int item = (row - 1) * r.columns + column;
      m.set_int(mgeom::kItemKind, 1);
      if (!read_item(item)) return;
      // Looks for a code only while start cell and corner are all zero. The first nonzero code
      // found is kept in r.corner, which ends the search for later items, and is written back to
      // the parameter set.
      if (r.start_row == 0 && r.start_column == 0 && r.corner == 0) {
        const double point[3] = {plmp.get_real(120), plmp.get_real(128), plmp.get_real(136)};
        // A face without a box of some width gives no code: the stored one stays.
        const int corner = cam_plm_corner_code_of_point(m.get_tag(mgeom::kEntity), point);
        if (corner != 0) {
          r.corner = corner;
          plmp.set_int(276, corner);
          write_block(pset, "plmp");
        }
      }
      if (row == r.start_row && column == r.start_column) {
        // Only the corner word changes; the start point and the other words go back as they were
        // read.
        m.set_int(mgeom::kDrive3, r.corner);
        write_item(item);
        return;
      }
    }
  }
}

// Gives a code from 1 to 8 for the part of the entity's parameter box the point falls in, or 0
// when an evaluator step fails or the box has no usable width.
int cam_plm_corner_code_of_point(tag_t entity, const double point[3]) {
  if (entity == NULL_TAG || !RM_is_rm_entity(entity)) return 0;
  const zjhost::GlobalBlock& acom = blk("acom");
  if (is_solid_face(entity) && es70sf5(&entity) == 0) {
    const double tolerance = acom.get_int(4988) == 1 ? 0.25 : 0.01;
    int error = 0;
    kfp000(&entity, &tolerance, &error);
  }
  int evaluator = 0, error = 0;
  evfs71(&entity, &evaluator, &error);
  if (error != 0) return 0;
  double box[4] = {0.0, 0.0, 0.0, 0.0};
  evfsp(&evaluator, box, &error);
  if (error != 0) return 0;
  const double tolerance = acom.get_real(1488);
  double uv[2] = {0.0, 0.0};
  em77c(&evaluator, point, &tolerance, uv, &error);
  if (error != 0) return 0;
  const double u_width = box[1] - box[0], v_width = box[3] - box[2];
  // Both widths are divisors below, so zero and non-finite values must be turned away first.
  if (!(std::isfinite(u_width) && std::isfinite(v_width) && u_width != 0.0 && v_width != 0.0)) return 0;
  // The position becomes a fraction of the box: u = 3 in a box from 2 to 6 gives 0.25.
  const double b = std::fabs(uv[0] - box[0]) / u_width;
  const double d = std::fabs(uv[1] - box[2]) / v_width;
  if (!std::isfinite(b) || !std::isfinite(d)) return 0;
  // The box is cut by its middle lines and diagonals into eight parts. For example (0.3, 0.1)
  // gives 1, (0.1, 0.3) gives 2, (0.8, 0.1) gives 3 and (0.9, 0.3) gives 4. The exact centre is
  // caught here and gives 1.
  if (b <= 0.5 && d <= 0.5) return b >= d ? 1 : 2;
  if (b >= 0.5 && d <= 0.5) return b + d <= 1.0 ? 3 : 4;
  // In the upper half (0.7, 0.9) gives 5 and (0.9, 0.7) gives 6. The last line takes what is left:
  // (0.3, 0.9) sums to 1.2 and gives 7, (0.1, 0.7) sums to 0.8 and gives 8.
  if (b >= 0.5 && d > 0.5) return b <= d ? 5 : 6;
  return b + d >= 1.0 ? 7 : 8;
}
