// The boundary pass of V10-era operations: old boundary member records become geometry
// items, boundary header records become header items, face items of milling
// operations are rebuilt through the boundary library, and pocket and cavity operations
// get their floor item and their user boundaries in the new form.
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "cam_records/bndml_convert.h"
#include "cam_records/mgeom_item.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Converts the boundary data of one operation, with the operation's subtype deciding the steps.
// Milling and lathe subtypes go through old members, then face items (milling only, when flagged),
// then headers, and end in the pocket pass; other subtypes go straight to the pocket pass, which
// acts on 110 and 260. The order matters because header conversion looks up header numbers through
// the members, and the pocket pass reads the first header item. The steps share the `mgeom` block
// as a staging image: values are put at byte offsets there, then a library call takes them from
// it. Parameters travel the same way through `millgp`, between pe3000 and pe4000.
constexpr const char* kSource = "varnel/no/ind/cam_oper_boundaries";
constexpr double kUnset = -939.0;

// Old records of CAM geometry entities.
constexpr int kMillMember = 343625443;
constexpr int kLatheMember = 342249155;
// One such record on a geometry makes convert_old_members leave that geometry alone, old records
// included.
constexpr int kMembersConverted = 402742913;
constexpr int kBoundaryHeader = 4536514;
constexpr int kUserBoundary = 338382595;

constexpr int kItemIndex = 1278;  // geometry items of the item routines

// The block must exist: the pointer is dereferenced without a check.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
zjhost::GlobalBlock& mgeom() { return blk(varnel::cam::mgeom::kBlock); }
int count_of(tag_t entity, int code) { return RM_is_rm_entity(entity) ? rm503(&entity, &code, nullptr) : 0; }
int items_of(tag_t geometry) { return count_of(geometry, RM__record_type_codes[kItemIndex]); }

// Subtype 110 is also handled by the pocket pass, while 260 is in neither list and so reaches that
// pass directly.
bool milling(int s) { return s == 110 || s == 210 || s == 211; }
bool lathe(int s) { return s == 310 || s == 320 || s == 330; }

// The operation's geometry of the kind, made current in `mgeom` (0 when none).
tag_t current_geometry(int kind) {
  int error = 0;
  tag_t geometry = NULL_TAG;
  gmi136(&kind, &error, &geometry);
  // A tag delivered together with an error is dropped, so callers have just NULL_TAG to test for.
  return error == 0 ? geometry : NULL_TAG;
}

// Reads up to `count` ints / reals / the tag of record `record` from item `item` on,
// within the record's length; the rest stays as it was.
struct RecordReader {
  tag_t entity;
  int code;
  // Counted from 1, as are the items within a record.
  int record;
  int length() const { return RM_ask_record_length(entity, code, record); }
  // With a length of 70, asking for 15 values from item 64 gives min(15, 7) = 7. With a length of
  // 60 the result is -3, and the readers skip the call.
  int fit(int item, int count) const { return std::min(count, length() - item + 1); }
  void ints(int item, int count, int* out) const {
    int n = fit(item, count);
    if (n > 0) rm422(&entity, &code, &record, &item, &n, out);
  }
  void reals(int item, int count, double* out) const {
    int n = fit(item, count);
    if (n > 0) rm423(&entity, &code, &record, &item, &n, out);
  }
  tag_t tag() const {
    tag_t t = NULL_TAG;
    if (length() >= 1) rm424(&entity, &code, &record, &t);
    return t;
  }
};

// Offsets are in bytes: two ints set at 440 land at 440 and 444.
void set_ints(std::size_t offset, const int* values, int count) {
  for (int k = 0; k < count; ++k) mgeom().set_int(offset + 4 * static_cast<std::size_t>(k), values[k]);
}
void set_reals(std::size_t offset, const double* values, int count) {
  for (int k = 0; k < count; ++k) mgeom().set_real(offset + 8 * static_cast<std::size_t>(k), values[k]);
}

// The item part of the image: ints to `ints_value`, reals to `reals_value`, no entity.
void clear_item(double reals_value) {
  zjhost::GlobalBlock& m = mgeom();
  // The ints go to 0 whatever the argument is; the caller chooses the filler of the reals alone.
  // Code that needs a value from the old image must read it before this runs.
  for (std::size_t k = 0; k < 12; ++k) {
    m.set_int(varnel::cam::mgeom::kInts + 4 * k, 0);
    m.set_real(varnel::cam::mgeom::kReals + 8 * k, reals_value);
  }
  m.set_tag(varnel::cam::mgeom::kEntity, NULL_TAG);
}

// Old member record `record` into the image: the milling layout (12 reals from item 2,
// 12 ints from 50, the flags word at 62, 15 reals from 64) or the lathe one (8, 34, 42, 43).
void load_old_member(tag_t geometry, int code, int record, bool mill) {
  zjhost::GlobalBlock& m = mgeom();
  // clear() wipes the whole block, including the geometry tag the image must still name, so the
  // tag is carried across it.
  const tag_t keep = m.get_tag(varnel::cam::mgeom::kGeometry);
  m.clear();
  m.set_tag(varnel::cam::mgeom::kGeometry, keep);
  const RecordReader r{geometry, code, record};
  const int n = mill ? 12 : 8;
  // The zeros matter: a record shorter than the layout leaves the tail of these arrays untouched,
  // and they are copied into the image regardless.
  int ints[12] = {}, flags = 0;
  double reals[12] = {}, boundary[15] = {};
  r.reals(2, n, reals);
  r.ints(mill ? 50 : 34, n, ints);
  r.ints(mill ? 62 : 42, 1, &flags);
  r.reals(mill ? 64 : 43, 15, boundary);
  m.set_tag(varnel::cam::mgeom::kEntity, r.tag());
  set_ints(varnel::cam::mgeom::kInts, ints, n);
  set_reals(varnel::cam::mgeom::kReals, reals, n);
  m.set_int(500, flags);
  // Fills bytes 0 to 119. The first two reals, at 0 and 8, are the range that convert_old_members
  // checks.
  set_reals(0, boundary, 15);
}

// Step 4: the old member records of the geometry as boundary members.
void convert_old_members(tag_t operation, tag_t geometry, bool mill) {
  const int code = mill ? kMillMember : kLatheMember;
  if (geometry == NULL_TAG || count_of(geometry, kMembersConverted) > 0) return;
  const int n = count_of(geometry, code);
  bool problem = false;
  for (int i = 1; i <= n; ++i) {
    load_old_member(geometry, code, i, mill);
    zjhost::GlobalBlock& m = mgeom();
    // Once a member has raised the flag the range check is not called again, but the remaining
    // members are still converted.
    if (!problem) {
      const double range[2] = {m.get_real(0), m.get_real(8)};
      const tag_t entity = m.get_tag(varnel::cam::mgeom::kEntity);
      int flag = 0;
      bndml_check_member_range(&operation, &geometry, &entity, range, &flag);
      problem = flag != 0;
    }
    // These words must be reset after the load and before the write below, since each load builds
    // the image afresh from the old record.
    m.set_int(452, 0);
    m.set_int(456, 0);
    m.set_int(460, 0);
    m.set_real(280, 0.0);
    m.set_real(288, 0.0);
    int error = 0;
    if (mill) {
      et1103(&error);
    } else {
      et1102(&error);
    }
  }
  // The old records go only after all of them have been read, so index i stays valid in the loop
  // above. Going from the last to the first keeps the lower indexes valid here too.
  for (int i = n; i >= 1; --i) rm310(&geometry, &code, &i);
}

// Step 5: the face items of a milling operation rebuilt through the boundary work.
void rebuild_face_items(int subtype, tag_t operation, tag_t pset) {
  const int kind2 = 2, item_class = 2;
  const tag_t geometry = current_geometry(kind2);
  const int items = items_of(geometry);
  // Without items the boundary work is never opened, and the flags at 1128 and 1144 stay as they
  // are.
  if (items <= 0) return;
  zjhost::GlobalBlock& millgp = blk("millgp");
  zjhost::GlobalBlock& m = mgeom();
  // A boundary flag other than 1 or 2 starts the boundary work with 0.
  const int flag = millgp.get_int(1144) == 1 ? 1 : 0, zero = 0;
  bnd000();
  // Ends the work begun by bnd000 if a call below throws. On the normal path the guard is released
  // first and bnd999 is called directly, so it runs once.
  varnel::ModeGuard work([] { bnd999(); });
  bndml_build_part_geometry(&subtype, &flag, &zero, &geometry, &items);
  m.set_tag(varnel::cam::mgeom::kGeometry, geometry);
  if (subtype == 110) {
    tag_t face = NULL_TAG;
    // Each item is read before et1199 gets it. As the loop runs downwards and overwrites `face`,
    // the kind-10 item with the lowest index supplies the face.
    for (int i = items; i >= 1; --i) {
      int error = 0;
      gmib31(&item_class, &i, &error);
      if (error == 0 && m.get_int(varnel::cam::mgeom::kItemKind) == 10) face = m.get_tag(varnel::cam::mgeom::kEntity);
      const int one = 1;
      et1199(&geometry, &item_class, &i, &one);
    }
    clear_item(0.0);
    m.set_int(varnel::cam::mgeom::kItemKind, 1);
    const int use = millgp.get_int(1052);
    // A face is used only if the parameter asks for one (1 or 3) and one was found above.
    // Otherwise the item is written as a plane, with the point from 416 and the normal from 392.
    if ((use == 1 || use == 3) && face != NULL_TAG) {
      m.set_tag(varnel::cam::mgeom::kEntity, face);
      m.set_int(444, 1);
    } else {
      m.set_int(444, 2);
      for (std::size_t k = 0; k < 3; ++k) {
        m.set_real(248 + 8 * k, millgp.get_real(416 + 8 * k));
        m.set_real(272 + 8 * k, millgp.get_real(392 + 8 * k));
      }
    }
    int error = 0;
    gmib01(&item_class, &error);
  } else {
    for (int i = items; i >= 1; --i) {
      int error = 0;
      gmib31(&item_class, &i, &error);
      const int kind = m.get_int(varnel::cam::mgeom::kItemKind);
      const int one = 1;
      // Other milling subtypes keep their items except kinds 14 to 16; an item that could not be
      // read is kept as well.
      if (error == 0 && kind >= 14 && kind <= 16) et1199(&geometry, &item_class, &i, &one);
    }
  }
  bndml_convert_members(&subtype, &operation);
  work.release();
  bnd999();
  // The word at 1128 is what sends an operation into this function, so it is zeroed before the set
  // is written back; a later pass then does not rebuild again.
  millgp.set_int(1128, 0);
  millgp.set_int(1144, 0);
  const int set = 2, write = 0;
  pe4000(&subtype, &set, &pset, &write);
}

// Step 6: the old boundary headers as header items of the member geometry.
void convert_headers(int subtype, int kind) {
  const tag_t geometry = current_geometry(kind);
  if (geometry == NULL_TAG) return;
  const int members = et11b0(&geometry);
  const int headers = count_of(geometry, kBoundaryHeader);
  if (members > 0 && headers > 0) {
    zjhost::GlobalBlock& m = mgeom();
    int last = 0;
    for (int i = 1; i <= members; ++i) {
      m.set_tag(varnel::cam::mgeom::kGeometry, geometry);
      int error = 0;
      gmib31(&kind, &i, &error);
      const int number = m.get_int(444);
      // Each header is converted once, at the first member that names it, and only in rising
      // order. With 2 headers and members naming 1, 1, 2, 3, the first and third members produce
      // items; the second repeats a number and the fourth is out of range.
      if (error != 0 || number <= last || number > headers) continue;
      const RecordReader r{geometry, kBoundaryHeader, number};
      int ints[5] = {};
      double reals[16] = {};
      r.ints(1, 5, ints);
      r.reals(6, 16, reals);
      set_ints(504, ints, 5);
      // Fills 120 to 247, directly after the 15 boundary reals of a member.
      set_reals(120, reals, 16);
      m.set_int(508, 0);
      // The image still holds the member read by gmib31; without this its item values would go
      // into the header item.
      clear_item(kUnset);
      int value = 0;
      // `last` is still 0 only for the first header converted. Headers 1 and 2 thus get kinds 1
      // and 2 for milling, 3 and 1 for subtype 310, and 1 and 1 for the other lathe subtypes.
      if (kind == 1) value = last == 0 ? 1 : 2;
      if (kind == 3) value = last == 0 && subtype == 310 ? 3 : 1;
      m.set_int(varnel::cam::mgeom::kItemKind, value);
      const int header_class = 10;
      gmib01(&header_class, &error);
      last = number;
    }
  }
  int code = kBoundaryHeader;
  // Runs even when no member named a header, so old headers do not outlive the pass.
  if (headers > 0) rm221(&geometry, &code);
}

// The open "USRSTR" work file of the user-boundary rebuild (0 when none).
int g_user_file = 0;

// Closes the "USRSTR" work file on every path; an error of the close reaches the caller
// on the normal path.
class UserFile {
 public:
  UserFile() { wf101("USRSTR", &file_); }
  ~UserFile() {
    if (file_ == 0) return;
    const int file = std::exchange(file_, 0);
    g_user_file = 0;
    varnel::clean_up("wf131", [file] { wf131(&file); });
  }
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;
  int id() const { return file_; }
  void close() {
    // The id is zeroed before the close, so if wf131 throws, the destructor does not close the
    // file a second time.
    const int file = std::exchange(file_, 0);
    g_user_file = 0;
    wf131(&file);
  }

 private:
  int file_ = 0;
};

// Step 3 of the pocket boundaries: the kind-4 user boundary through the work file.
// Gives the new boundary type; *mark when the operation's status is to be set.
int convert_user_boundary(int type, bool* mark) {
  UserFile file;
  if (file.id() == 0) return type;  // no work file: the old boundary stays as it is
  g_user_file = file.id();
  const int id = file.id(), two = 2, one = 1, four = 4;
  const int zeros[2] = {0, 0};
  // Two zero words open the file, which puts the first entry at byte 8, where the reader expects
  // it.
  wf222(&id, &two, zeros);
  const int kind4 = 4;
  const tag_t geometry = current_geometry(kind4);
  const int m = count_of(geometry, kUserBoundary);
  zjhost::GlobalBlock& b = mgeom();
  int taken = 0, greatest = INT_MIN;
  for (int k = 0; k < m; ++k) {
    // Record 1 is read every time because rm310 takes it away in each round, also when the record
    // is then passed over.
    const RecordReader r{geometry, kUserBoundary, 1};
    int ints[2] = {};
    double reals[10] = {};
    r.ints(42, 2, ints);
    r.reals(2, 10, reals);
    const tag_t tag = r.tag();
    set_ints(440, ints, 2);
    set_reals(248, reals, 10);
    b.set_tag(varnel::cam::mgeom::kEntity, tag);
    int code = kUserBoundary, first = 1;
    rm310(&geometry, &code, &first);
    // Type 3 keeps every record. For types 1 and 2 the second int must exceed all earlier ones: 1,
    // 2, 2, 1, 3 leaves the records with 1, 2 and 3.
    if (type != 3 && ints[1] <= greatest) continue;
    greatest = std::max(greatest, ints[1]);
    const int word = static_cast<int>(tag);
    wf222(&id, &one, &word);
    // Only the first four of the ten reals go to the file, making an entry of one int and four
    // doubles, 36 bytes.
    wf223(&id, &four, reals);
    ++taken;
  }
  // With no old records the geometry itself is logged for deletion and the type becomes 0; the
  // operation's status is not marked.
  if (m == 0) {
    if (geometry != NULL_TAG) UPDATE_log_entity_to_delete(geometry);
    file.close();
    return 0;
  }
  const int count_record[2] = {taken, 2};
  wf222(&id, &two, count_record);
  zjhost::GlobalBlock& millgp = blk("millgp");
  if (millgp.get_int(1012) == 0 || millgp.get_int(1012) == 6) {
    millgp.set_int(1012, 8);
    millgp.set_int(1184, 0);
  }
  const int three = 3;
  // Must come before the close, which resets `g_user_file` and would make the reader return at
  // once.
  cam_read_user_boundary_items(&three);
  file.close();
  *mark = true;
  return 3;
}

}  // namespace

// Does nothing unless convert_user_boundary is running with its work file open.
void cam_read_user_boundary_items(const int* boundary_type) {
  (void)boundary_type;
  const int file = g_user_file;
  if (file == 0) return;
  const int kind = 4, one = 1, two = 2, four = 4, item_class = 4;
  tag_t geometry = current_geometry(kind);
  int error = 0;
  if (geometry == NULL_TAG) gmib00(&kind, &one, &geometry, &error);
  if (geometry == NULL_TAG) return;
  zjhost::GlobalBlock& m = mgeom();
  m.set_tag(varnel::cam::mgeom::kGeometry, geometry);
  // Done once for the whole file: each entry below replaces just the entity and the four reals
  // from 248 on.
  clear_item(kUnset);
  // The count record ends the file; the entries follow the first record of two words.
  int end = 0;
  wf242(&file, &end);
  // Three entries make a file of 8 + 3 * 36 + 8 = 124 bytes, so the count record sits at 116 and
  // the entries start at 8. A file under 16 bytes cannot hold both records and is left unread.
  const int at_count = end - 2 * static_cast<int>(sizeof(int)), at_entries = 2 * static_cast<int>(sizeof(int));
  if (at_count < at_entries) return;
  int count_record[2] = {};
  wf241(&file, &at_count);
  wf212(&file, &two, count_record);
  wf241(&file, &at_entries);
  const int entry_bytes = static_cast<int>(sizeof(int) + 4 * sizeof(double));
  // The entries that fit before the count record, (116 - 8) / 36 = 3 in that example, cap the
  // count, so a larger stored number cannot run the reads past them.
  const int count = std::min(count_record[0], (at_count - at_entries) / entry_bytes);
  for (int k = 0; k < count; ++k) {
    int word = 0;
    double reals[4] = {};
    wf212(&file, &one, &word);
    wf213(&file, &four, reals);
    m.set_tag(varnel::cam::mgeom::kEntity, static_cast<tag_t>(word));
    set_reals(248, reals, 4);
    gmib01(&item_class, &error);
  }
}

void cam_convert_pocket_boundaries(const int* subtype, const tag_t* operation) {
  const int s = *subtype;
  if (s != 110 && s != 260) return;
  varnel::StorageMark mark;
  try {
    const int one = 1, set = 7, read = 2, write = 0;
    const tag_t pset = et0136(operation, &one);
    pe3000(subtype, &set, &pset, &read);
    zjhost::GlobalBlock& millgp = blk("millgp");
    zjhost::GlobalBlock& m = mgeom();
    if (s == 110) {
      blk("edblkp").set_tag(0, *operation);
      const int kind2 = 2, kind1 = 1;
      tag_t floor = current_geometry(kind2);
      int error = 0;
      if (floor == NULL_TAG) gmib00(&kind2, &one, &floor, &error);
      // A floor that already has an item is left alone, such as one rebuild_face_items has just
      // written.
      if (floor != NULL_TAG && items_of(floor) == 0) {
        zjhost::GlobalBlock& millgt = blk("millgt");
        millgt.set_tag(24, NULL_TAG);
        const tag_t geometry = current_geometry(kind1);
        const int header_class = 10;
        if (geometry != NULL_TAG) {
          gmib31(&header_class, &one, &error);
          const tag_t face = error == 0 ? m.get_tag(varnel::cam::mgeom::kEntity) : NULL_TAG;
          if (face != NULL_TAG) {
            millgt.set_tag(24, face);
            double point[3], normal[3] = {};
            for (std::size_t k = 0; k < 3; ++k) point[k] = millgp.get_real(416 + 8 * k);
            int status = 0;
            pxnorm(&face, point, normal, &status);
            // Only status 1 replaces the stored normal; otherwise the one from the parameter set
            // stays in use.
            if (status == 1)
              for (std::size_t k = 0; k < 3; ++k) millgp.set_real(392 + 8 * k, normal[k]);
          }
        }
        const tag_t face = millgt.get_tag(24);
        clear_item(0.0);
        m.set_tag(varnel::cam::mgeom::kEntity, face);
        m.set_int(varnel::cam::mgeom::kItemKind, 1);
        millgp.set_int(1052, face != NULL_TAG ? 1 : 2);
        m.set_int(444, millgp.get_int(1052));
        double along = 0.0;
        for (std::size_t k = 0; k < 3; ++k) along += millgp.get_real(392 + 8 * k) * millgp.get_real(320 + 8 * k);
        // The normal is turned round when it points against the vector at 320. For (0, 0, -1)
        // against (0, 0, 1) the product is -1 and the normal becomes (0, 0, 1); a perpendicular
        // one, with product 0, stays. This must precede the copy into the item below.
        if (!(along > -EQ_ask_length_tolerance()))
          for (std::size_t k = 0; k < 3; ++k) millgp.set_real(392 + 8 * k, -millgp.get_real(392 + 8 * k));
        for (std::size_t k = 0; k < 3; ++k) {
          m.set_real(248 + 8 * k, millgp.get_real(416 + 8 * k));
          m.set_real(272 + 8 * k, millgp.get_real(392 + 8 * k));
        }
        m.set_tag(varnel::cam::mgeom::kGeometry, floor);
        gmib01(&kind2, &error);
      }
    }
    int type = 0;
    bndml_ask_boundary_flag(subtype, &type);
    bool mark_status = false;
    // Types outside 1 to 3 skip the conversion and are written back unchanged.
    if (type >= 1 && type <= 3) type = convert_user_boundary(type, &mark_status);
    bndml_set_boundary_flag(subtype, &type);
    if (s == 110) bndml_check_tool_axis(operation, subtype);
    bndml_check_floor_normal(operation, subtype);
    // Comes after the steps that alter `millgp`, such as the new normal, the word at 1052 and the
    // user boundary's word at 1012.
    pe4000(subtype, &set, &pset, &write);
    if (mark_status) {
      int values[3] = {}, error = 0;
      // The status ints are read first so that changing the first one sends the other two back as
      // read.
      et1158(operation, &one, values, &error);
      values[0] = 1;
      et1188(operation, &one, values);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void cam_convert_oper_boundaries(tag_t operation) {
  varnel::StorageMark mark;
  try {
    blk("edblkp").set_tag(0, operation);
    const int one = 1;
    int header[kOperationHeaderInts] = {}, error = 0;
    et0132(&operation, &one, header, &error);
    // A header that cannot be read gives subtype 0, which is neither milling nor lathe, and the
    // pocket pass returns at once for it.
    const int s = error == 0 ? header[2] : 0;
    const tag_t pset = et0136(&operation, &one);
    bool faces = false;
    if (milling(s)) {
      const int set = 2, read = 2;
      pe3000(&s, &set, &operation, &read);
      // Taken before any conversion, because rebuild_face_items zeroes this word.
      faces = blk("millgp").get_int(1128) == 1;
    } else if (!lathe(s)) {
      cam_convert_pocket_boundaries(&s, &operation);
      return;
    }
    if ((s == 210 || s == 211) && faces) {
      const tag_t geometry = current_geometry(1);
      if (count_of(geometry, kMillMember) > 0) {
        const int zero = 0;
        et1199(&geometry, &zero, &zero, &zero);
      }
      int code = kBoundaryHeader;
      // With the old headers gone, convert_headers finds none to turn into items for these
      // face-based operations.
      if (count_of(geometry, kBoundaryHeader) > 0) rm221(&geometry, &code);
    }
    const int kind = milling(s) ? 1 : 3;
    convert_old_members(operation, current_geometry(kind), milling(s));
    if (milling(s) && faces) rebuild_face_items(s, operation, pset);
    convert_headers(s, kind);
    cam_convert_pocket_boundaries(&s, &operation);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}
