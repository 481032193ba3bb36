// The host's old FEM module as the stand-in keeps it: blocks, part state, FEM
// options, GFEM classes, the work sets and the paged data files.
#include "system/hand_out.h"
#include "files/files_internal.h"
#include "zjhost/fem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using Orv::OM::ClassId;

// Keeps the state of a FEM module in one FemState and serves it through short-named entry points:
// data words and flags by part, node coordinates, options, named work sets and files read in
// 512-byte blocks. Static initialisation registers the global blocks and the hooks. When a part
// has been read, take_master stores its master in "femcom" and, if there is one, loads the header
// of the ".qbx" file beside the part into "qbxhdr". The functions in zjhost::fem set up and
// inspect the same state. File numbers stand for open descriptors, which must be closed before
// their entries are dropped.
struct WorkSet {
  std::string name;
  std::vector<tag_t> members;
  bool open = false;
};

// Holds all that a reset has to drop. The descriptors in files are plain integers, so destroying
// or overwriting this struct closes nothing; reset_fem and close_file do that.
struct FemState {
  std::map<tag_t, unsigned> legacy;      // part -> legacy FEM data word
  std::map<tag_t, bool> gfem;            // part -> GFEM data
  std::map<tag_t, std::vector<double>> node_xyz;
  std::map<tag_t, std::vector<tag_t>> deletes_with;
  std::map<int, std::vector<int>> option_ints;
  // Takes the first value of an option as a double. fe011 fills this and option_ints together,
  // while set_option fills only this one.
  std::map<int, double> option_values;
  std::vector<WorkSet> work_sets;        // identifier = position + 1
  std::map<int, int> files;              // fid -> descriptor
  // Only counts up between resets, so the number of a closed file is not given to another file
  // until a reset starts again at 7000.
  int next_fid = 7000;
  // 0 means that no such file is open.
  int qbx_fid = 0;                       // the QBX data file loaded with the part read last
};

FemState& fem_state() {
  // Allocated once and not deleted, so no destructor runs at exit and code that runs late in
  // shutdown can still use the state.
  static auto* s = new FemState;
  return *s;
}

void reset_fem() {
  // Close first: the assignment below discards the only record of these descriptors.
  for (auto& f : fem_state().files) ::close(f.second);
  fem_state() = FemState{};
}

// Byte offset in femcom of the FEM master's tag (32-bit).
constexpr std::size_t kFemcomMaster = 1000;
constexpr int kTypeFemMaster = 34;

namespace qh = zjhost::fem::qbxhdr;

// The QBX data file of a part's file: the same folder and name, with the extension
// ".qbx" in place of the part file's own.
std::string qbx_file_of(const std::string& part_file) {
  const std::size_t slash = part_file.rfind('/');
  const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = part_file.rfind('.');
  // A dot counts as the start of an extension only after the first character of the file name.
  // "/d/x.prt" gives "/d/x.qbx", "/a.b/part" keeps its folder's dot and gives "/a.b/part.qbx", and
  // "/d/.prt" gives "/d/.prt.qbx".
  const std::size_t end = dot != std::string::npos && dot > leaf ? dot : part_file.size();
  return part_file.substr(0, end) + ".qbx";
}

// Callers rely on this not returning: the code after each check uses the values as already proved
// good.
[[noreturn]] void bad_qbx(const std::string& path, const std::string& why) {
  ERROR_raise(__FILE__, __LINE__, zjhost::fem::kBadQbxFile, "QBX data file %s: %s", path.c_str(), why.c_str());
}

// The header's values, checked against each other and against the file's pages.
struct QbxHeaderWords {
  long long highest = 0, entries = 0, index_count = 0;
  // Indexed by record kind 1 to 7; slot 0 is unused.
  long long first[8] = {}, count[8] = {};
  std::vector<long long> index_pages;
};

// Halfwords of the header before the index page addresses: "QBX1", then 17 values.
constexpr int kQbxFixedHalfwords = 2 + 2 * 17;

// The order of the checks matters. The lambda reads without a bounds test, so each size check must
// come before the reads it covers, and the index page count must be in range before the header's
// length is worked out from it.
QbxHeaderWords parse_qbx_header(const std::string& path, const std::vector<unsigned char>& bytes, int pages) {
  const std::size_t size = bytes.size();
  auto value = [&](int n) {  // the n-th 32-bit value after the characters (from 0)
    // Value 0 starts at byte 4, after the four characters, and value 16 ends at byte 71. The high
    // byte comes first: 00 00 01 02 reads as 258.
    const std::size_t at = 4 + 4 * static_cast<std::size_t>(n);
    const std::uint32_t v = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                            (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    // Going through a signed 32-bit type turns FF FF FF FF into -1 instead of 4294967295, so the
    // tests for negative values below can catch it.
    return static_cast<long long>(static_cast<std::int32_t>(v));
  };
  // The size test comes first, so that memcmp does not read past a shorter buffer.
  if (size < 4 || std::memcmp(bytes.data(), "QBX1", 4) != 0)
    bad_qbx(path, "not a QBX data file (it does not start with \"QBX1\")");
  // 36 halfwords are 72 bytes, which covers the characters and the 17 fixed values read below.
  if (size < 2 * static_cast<std::size_t>(kQbxFixedHalfwords)) bad_qbx(path, "the file ends within its header");
  QbxHeaderWords h;
  h.highest = value(0);
  h.entries = value(1);
  h.index_count = value(2);
  if (h.index_count < 0 || h.index_count > qh::kMaxIndexPages)
    bad_qbx(path, std::to_string(h.index_count) + " index pages, where 0 to " + std::to_string(qh::kMaxIndexPages) +
                      " are read");
  // Each index page address takes two halfwords. With 3 index pages the header is 36 + 6 = 42
  // halfwords, or 84 bytes.
  const long long header_halfwords = kQbxFixedHalfwords + 2 * h.index_count;
  if (static_cast<long long>(size) < 2 * header_halfwords) bad_qbx(path, "the file ends within its header");
  // Integer division: only whole entries that fit in one page count.
  const long long per_page = qh::kPageHalfwords / qh::kEntryHalfwords;
  if (h.entries < 1 || h.entries > per_page)
    bad_qbx(path, std::to_string(h.entries) + " index entries per page, where an index page holds 1 to " +
                      std::to_string(per_page));
  // Each record up to the highest needs an index entry, so the limit is entries per page times
  // index pages. A highest record of 0 is accepted, even with no index pages.
  if (h.highest < 0 || h.highest > h.entries * h.index_count)
    bad_qbx(path, "the highest record " + std::to_string(h.highest) + " has no index entry (the " +
                      std::to_string(h.index_count) + " index pages hold " + std::to_string(h.entries * h.index_count) +
                      ")");
  for (int k = 1; k <= 7; ++k) {
    // Values 3 to 9 are the first records of kinds 1 to 7, and values 10 to 16 are their counts.
    // Kind 1 uses values 3 and 10, kind 7 uses 9 and 16.
    h.first[k] = value(2 + k);
    h.count[k] = value(9 + k);
    if (h.first[k] < 0 || h.first[k] > h.highest || h.count[k] < 0 || h.count[k] > h.highest)
      bad_qbx(path, "record kind " + std::to_string(k) + " names record " + std::to_string(h.first[k]) + " first and " +
                        std::to_string(h.count[k]) + " records, where the highest record is " +
                        std::to_string(h.highest));
  }
  const long long file_halfwords = static_cast<long long>(pages) * qh::kPageHalfwords;
  for (long long g = 0; g < h.index_count; ++g) {
    const long long a = value(17 + static_cast<int>(g));
    // Halfword addresses count from 1. With a 42-halfword header the lowest address accepted is
    // 43, and the last halfword of the page's entries may be the file's last but not beyond it.
    if (a <= header_halfwords || a + qh::kEntryHalfwords * h.entries - 1 > file_halfwords)
      bad_qbx(path, "index page " + std::to_string(g + 1) + " at halfword " + std::to_string(a) +
                        " lies outside the file after its header (halfwords " + std::to_string(header_halfwords + 1) +
                        " to " + std::to_string(file_halfwords) + ")");
    h.index_pages.push_back(a);
  }
  return h;
}

void forget_qbx() {
  zjhost::GlobalBlock& b = *zjhost::block("qbxhdr");
  // Read the counter before the block is cleared, because it has to survive the clearing.
  const int loads = b.get_int(qh::kLoads);
  // Closing also removes the entry from files, so a later reset does not close the descriptor a
  // second time.
  if (fem_state().qbx_fid != 0) zjhost::fem::close_file(fem_state().qbx_fid);
  fem_state().qbx_fid = 0;
  b.clear();
  // Each call moves the counter on by one. At the largest int it goes back to 1, which avoids
  // signed overflow and skips 0.
  b.set_int(qh::kLoads, loads == std::numeric_limits<int>::max() ? 1 : loads + 1);
}

// Loads the header state of the QBX data file beside the part's file into "qbxhdr";
// a missing file leaves the state empty.
void load_qbx(const std::string& part_file) {
  const std::string path = qbx_file_of(part_file);
  // Not blocking on a pipe of that name, not taking a terminal: only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A part without such a file is normal, so only this error is passed over; the others are
    // raised.
    if (errno == ENOENT) return;
    bad_qbx(path, std::string("cannot open it: ") + std::strerror(errno));
  }
  // Holds the descriptor until files takes it over. If an exception leaves the scope before that,
  // the destructor closes it.
  struct Owned {
    int fd;
    ~Owned() {
      if (fd >= 0) ::close(fd);
    }
  } owned{fd};
  struct stat st {};
  // Asks about the open descriptor and not the path, so the checks concern the very file that is
  // read below.
  if (::fstat(fd, &st) != 0) bad_qbx(path, std::string("cannot read it: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) bad_qbx(path, "not a regular file");
  const long long page_bytes = 2LL * qh::kPageHalfwords;
  // This limit comes before the page count is narrowed to int.
  if (st.st_size > static_cast<long long>(qh::kMaxPages) * page_bytes)
    bad_qbx(path, "larger than " + std::to_string(qh::kMaxPages) + " pages of " + std::to_string(page_bytes) +
                      " bytes");
  // Rounds up, so a partly filled last page counts as a page: one byte more than page_bytes gives
  // 2 pages.
  const int pages = static_cast<int>((st.st_size + page_bytes - 1) / page_bytes);
  // Reads no more than the longest header allowed, 72 bytes plus 4 for each of kMaxIndexPages,
  // however large the file is.
  const std::size_t want =
      std::min<std::size_t>(static_cast<std::size_t>(st.st_size), 2 * (kQbxFixedHalfwords + 2 * qh::kMaxIndexPages));
  std::vector<unsigned char> bytes(want);
  std::size_t got = 0;
  // pread may deliver less than asked for, so the loop goes on from got, and a read interrupted by
  // a signal is repeated.
  while (got < want) {
    const ssize_t n = ::pread(fd, bytes.data() + got, want - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) bad_qbx(path, std::string("cannot read it: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // If the file ended sooner than fstat reported, the buffer is cut to what was read, so the
  // parser's size checks see the true length.
  bytes.resize(got);
  // Parse before any shared state changes: a bad header is raised here while "qbxhdr" is still as
  // forget_qbx left it.
  const QbxHeaderWords h = parse_qbx_header(path, bytes, pages);
  const int fid = fem_state().next_fid++;
  fem_state().files[fid] = fd;
  // Given up only after the map has the descriptor. In the other order, a failed insertion would
  // leave it with no owner.
  owned.fd = -1;
  fem_state().qbx_fid = fid;
  zjhost::GlobalBlock& b = *zjhost::block("qbxhdr");
  b.set_int(qh::kFileId, fid);
  b.set_int(qh::kPages, pages);
  b.set_int(qh::kHighestRecord, static_cast<int>(h.highest));
  b.set_int(qh::kEntriesPerPage, static_cast<int>(h.entries));
  b.set_int(qh::kIndexPageCount, static_cast<int>(h.index_count));
  for (int k = 1; k <= 7; ++k) {
    // The seven values lie 4 bytes apart: kind 1 at offset 0 from kFirstRecord, kind 7 at offset
    // 24.
    b.set_int(qh::kFirstRecord + 4 * static_cast<std::size_t>(k - 1), static_cast<int>(h.first[k]));
    b.set_int(qh::kRecordCount + 4 * static_cast<std::size_t>(k - 1), static_cast<int>(h.count[k]));
  }
  for (std::size_t g = 0; g < h.index_pages.size(); ++g)
    b.set_int(qh::kIndexPages + 4 * g, static_cast<int>(h.index_pages[g]));
}

// What the FEM module takes from a part the host has read: its master, the first
// entity of record type 34 of the part, into femcom (0 when the part has none), and,
// for a part with a master read from a file, the header state of its QBX data file.
void take_master(tag_t part) {
  const std::vector<tag_t> masters = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), kTypeFemMaster);
  zjhost::block("femcom")->set_tag(kFemcomMaster, masters.empty() ? NULL_TAG : masters.front());
  // Runs for each part read, with or without a master, so nothing of the previous part's file
  // remains. It must come before load_qbx, which overwrites qbx_fid without closing the old file.
  forget_qbx();
  if (!masters.empty() && !zjhost::loader::part_file().empty()) load_qbx(zjhost::loader::part_file());
}

// The static object below runs this constructor at static initialisation. The blocks are
// registered before the hooks because take_master looks up "qbxhdr" and "femcom" by name.
struct RegisterFem {
  RegisterFem() {
    zjhost::register_block("qbxhdr", qh::kBytes);
    zjhost::register_block("femcom", zjhost::fem::kFemcomBytes);
    zjhost::register_block("abfem", zjhost::fem::kAbfemBytes);
    zjhost::register_reset_hook("fem", &reset_fem);
    zjhost::loader::register_part_read_hook("fem", &take_master);
  }
} register_fem;

tag_t work_part() { return CONTEXT_ask_work_part(); }

// A type of 0 means that the class is registered without an entity type, as the two property set
// classes below are.
ClassId gfem_class(const char* name, int type, int subtype) {
  ClassId id = zjhost::register_host_class(name, "Orv::RM_entity");
  if (type != 0) zjhost::rm::set_class_entity_type(id, type, subtype);
  return id;
}

// Identifiers count from 1: with three sets, 3 is the last one, while 0, 4 and a null pointer are
// reported as misuse and give null. Do not keep the pointer across wf100, since adding a set can
// move the vector's elements.
WorkSet* work_set_of(const int* id) {
  if (id == nullptr || *id < 1 || static_cast<std::size_t>(*id) > fem_state().work_sets.size()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "work set %d does not exist", id == nullptr ? 0 : *id);
    return nullptr;
  }
  return &fem_state().work_sets[static_cast<std::size_t>(*id) - 1];
}

// Returns -1 for a null pointer or an unknown file number, which fm1120 and fm1220 turn into
// status -1.
int descriptor_of(const int* fid) {
  if (fid == nullptr) return -1;
  auto it = fem_state().files.find(*fid);
  return it == fem_state().files.end() ? -1 : it->second;
}

}  // namespace

namespace Orv {
// The seven load classes share entity type 31 and differ by subtype, 1 to 7. The local coordinate
// systems below do the same with type 80.
OM::ClassId GFEM_load_forceClassId = gfem_class("Orv::GFEM_load_force", 31, 1);
OM::ClassId GFEM_load_momentClassId = gfem_class("Orv::GFEM_load_moment", 31, 2);
OM::ClassId GFEM_load_displacementClassId = gfem_class("Orv::GFEM_load_displacement", 31, 3);
OM::ClassId GFEM_load_rotationClassId = gfem_class("Orv::GFEM_load_rotation", 31, 4);
OM::ClassId GFEM_load_nodal_tempClassId = gfem_class("Orv::GFEM_load_nodal_temp", 31, 5);
OM::ClassId GFEM_load_edge_pressureClassId = gfem_class("Orv::GFEM_load_edge_pressure", 31, 6);
OM::ClassId GFEM_load_face_pressureClassId = gfem_class("Orv::GFEM_load_face_pressure", 31, 7);
OM::ClassId GFEM_local_csys_rectClassId = gfem_class("Orv::GFEM_local_csys_rect", 80, 1);
OM::ClassId GFEM_local_csys_cylClassId = gfem_class("Orv::GFEM_local_csys_cyl", 80, 2);
OM::ClassId GFEM_local_csys_spherClassId = gfem_class("Orv::GFEM_local_csys_spher", 80, 3);
// The five element forms share type 33 and subtype 0, so only the class tells them apart.
OM::ClassId GFEM_element_form_1ClassId = gfem_class("Orv::GFEM_element_form_1", 33, 0);
OM::ClassId GFEM_element_form_7ClassId = gfem_class("Orv::GFEM_element_form_7", 33, 0);
OM::ClassId GFEM_element_form_8ClassId = gfem_class("Orv::GFEM_element_form_8", 33, 0);
OM::ClassId GFEM_element_form_9ClassId = gfem_class("Orv::GFEM_element_form_9", 33, 0);
OM::ClassId GFEM_element_form_10ClassId = gfem_class("Orv::GFEM_element_form_10", 33, 0);
OM::ClassId GFEM_property_set_form_1ClassId = gfem_class("Orv::GFEM_property_set_form_1", 0, 0);
OM::ClassId GFEM_property_set_form_7ClassId = gfem_class("Orv::GFEM_property_set_form_7", 0, 0);
OM::ClassId VALIDATIONClassId = gfem_class("Orv::VALIDATION", 44, 0);
}  // namespace Orv

// Gives the work part's word both as the result and through data, which may be null. A part
// without an entry reads as 0. When enter supplies the answer, *data is not written.
unsigned es3480(unsigned* data) {
  if (auto st = zjhost::enter("es3480", data)) return static_cast<unsigned>(*st);
  auto it = fem_state().legacy.find(work_part());
  unsigned word = it == fem_state().legacy.end() ? 0u : it->second;
  if (data != nullptr) *data = word;
  return word;
}

void GFEM_validate_entity_array(int count, tag_t* tags) {
  if (zjhost::enter_j("GFEM_validate_entity_array", count, static_cast<const void*>(tags))) return;
}

logical GFEM_has_data() {
  if (auto st = zjhost::enter("GFEM_has_data")) return *st != 0;
  // Absent and false mean the same here: a part counts only if set_gfem_data stored true for it.
  auto it = fem_state().gfem.find(work_part());
  return it != fem_state().gfem.end() && it->second;
}

void es0039(const tag_t* entity, const int* value) {
  // The arguments arrive as pointers; a null one is passed on as 0 instead of being read.
  zjhost::enter_j("es0039", entity == nullptr ? 0u : *entity, value == nullptr ? 0 : *value);
}
void es0042(const int* value) { zjhost::enter_j("es0042", value == nullptr ? 0 : *value); }
void es0034(const int* value) { zjhost::enter_j("es0034", value == nullptr ? 0 : *value); }
void es010(const int* a, const int* b, const int* c, const int* d) {
  auto v = [](const int* p) { return p == nullptr ? 0 : *p; };
  zjhost::enter_j("es010", v(a), v(b), v(c), v(d));
}

// Coordinates given through set_node_coordinates take precedence over the node's own record. A
// node with neither yields (0, 0, 0).
void es3206(const tag_t* node, double* xyz) {
  if (zjhost::enter("es3206", node)) return;
  if (xyz == nullptr) return;
  // Set before the lookups, so each return below leaves defined values.
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  if (node == nullptr) return;
  auto it = fem_state().node_xyz.find(*node);
  if (it != fem_state().node_xyz.end()) {
    for (int i = 0; i < 3; ++i) xyz[i] = it->second[static_cast<std::size_t>(i)];
    return;
  }
  if (zjhost::rm::find_entity(*node) == nullptr) return;
  auto records = zjhost::rm::records(*node, 1526978);
  if (records.empty()) return;
  const auto& e = records.front().elements;
  // The coordinates are elements 11, 12 and 13 of the first record. A shorter record fills what it
  // has: with 13 elements x and y are set and z stays 0.
  for (std::size_t i = 0; i < 3 && 11 + i < e.size(); ++i) xyz[i] = e[11 + i].as_real();
}

// Lists the entity itself first, then those stored for it by set_deletes_with, so an entity with
// no stored list still gives a count of 1. All three pointers are needed; otherwise the result
// stays empty.
void es3276(const tag_t* entity, int* count, tag_t** entities) {
  if (count != nullptr) *count = 0;
  if (entities != nullptr) *entities = nullptr;
  if (zjhost::enter("es3276", entity)) return;
  if (entity == nullptr || count == nullptr || entities == nullptr) return;
  std::vector<tag_t> out{*entity};
  auto it = fem_state().deletes_with.find(*entity);
  if (it != fem_state().deletes_with.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  zjhost::detail::hand_out(std::vector<tag_t>(out.begin(), out.end()), count, entities);
}

void a406(const tag_t* entity) { zjhost::enter_j("a406", entity == nullptr ? 0u : *entity); }
void es3690(const tag_t* entity) { zjhost::enter_j("es3690", entity == nullptr ? 0u : *entity); }
void es3290(const tag_t* entity, const int* value) {
  zjhost::enter_j("es3290", entity == nullptr ? 0u : *entity, value == nullptr ? 0 : *value);
}
void es3393(const tag_t* entity, const int* value) {
  zjhost::enter_j("es3393", entity == nullptr ? 0u : *entity, value == nullptr ? 0 : *value);
}
void es8190(const tag_t* entity) { zjhost::enter_j("es8190", entity == nullptr ? 0u : *entity); }
void ff460b(const tag_t* entity) { zjhost::enter_j("ff460b", entity == nullptr ? 0u : *entity); }

void fe011(const int* option, const int* values) {
  if (zjhost::enter("fe011", option)) return;
  if (option == nullptr || values == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "fe011: null argument");
    return;
  }
  // Option 81 takes ten integers, so its caller must pass an array of ten; the other options read
  // one value.
  int n = *option == 81 ? 10 : 1;
  fem_state().option_ints[*option] = std::vector<int>(values, values + n);
  fem_state().option_values[*option] = values[0];
}

// Returns the value last stored by fe011 or set_option, or 0.0 if the option was not set. mode
// goes only to enter and does not affect the lookup.
double fe012(const int* option, const int* mode) {
  if (auto st = zjhost::enter("fe012", option, mode)) return *st;
  if (option == nullptr) return 0.0;
  auto it = fem_state().option_values.find(*option);
  return it == fem_state().option_values.end() ? 0.0 : it->second;
}

// Starts an empty, closed set. A name already in use keeps its place and therefore its identifier,
// and its members are dropped. Sets must not be erased from the vector, because the identifiers of
// later ones would shift.
void wf100(const char* name, const int* a, const int* b) {
  if (zjhost::enter("wf100", name, a, b)) return;
  std::string n = name == nullptr ? "" : name;
  for (auto& s : fem_state().work_sets)
    if (s.name == n) {
      s.members.clear();
      s.open = false;
      return;
    }
  fem_state().work_sets.push_back(WorkSet{n, {}, false});
}
void wf120(const char* name, int* id) {
  if (zjhost::enter("wf120", name)) return;
  if (id == nullptr) return;
  *id = 0;
  std::string n = name == nullptr ? "" : name;
  // Runs on after a match, which changes nothing because wf100 keeps the names unique. Without a
  // match *id stays 0, which work_set_of rejects.
  for (std::size_t i = 0; i < fem_state().work_sets.size(); ++i)
    if (fem_state().work_sets[i].name == n) *id = static_cast<int>(i + 1);
}
namespace {
// wf242 and wf241 open and close a work set through this.
const bool kWorkSetHook = (zjhost::files::detail::set_work_set_hook([](const int* id, bool open) {
                             // An unknown identifier is reported by work_set_of and changes
                             // nothing.
                             if (WorkSet* s = work_set_of(id)) s->open = open;
                           }),
                           true);
}  // namespace
void wf225(const int* id, const tag_t* entity) {
  if (zjhost::enter("wf225", id, entity)) return;
  // The identifier may belong to a work file instead; if that side takes the tag, the call is
  // done. This must come before work_set_of, which would report such an identifier as misuse.
  if (entity != nullptr && zjhost::files::detail::append_work_file_tag(id, *entity)) return;
  WorkSet* s = work_set_of(id);
  if (s == nullptr || entity == nullptr) return;
  // Adding needs an open set, and wf100 leaves a set closed, so the set must be opened between the
  // two calls.
  if (!s->open) {
    zjhost::misuse(zjhost::kStrictBadArgument, "wf225: work set %s is not open", s->name.c_str());
    return;
  }
  s->members.push_back(*entity);
}
void wf215(const int* id, const int* index, tag_t* entity) {
  if (zjhost::enter("wf215", id, index)) return;
  if (entity == nullptr) return;
  *entity = NULL_TAG;
  WorkSet* s = work_set_of(id);
  if (s == nullptr || index == nullptr) return;
  // The index counts from 1. One outside the set leaves NULL_TAG without a report, so a caller can
  // read upwards until it gets NULL_TAG. The set need not be open.
  if (*index >= 1 && static_cast<std::size_t>(*index) <= s->members.size())
    *entity = s->members[static_cast<std::size_t>(*index) - 1];
}

// Reads bytes from the start of a 512-byte block. Status 0 means all were read, -23 that the file
// ended first, -1 a bad argument and -2 a read error. Reading 512 bytes at block 2 of a 1100-byte
// file starts at byte 1024, gets 76 bytes, leaves the rest zero and gives -23.
void fm1120(const int* fid, const int* block, const int* bytes, void* buffer, int* status) {
  if (status == nullptr) return;
  if (auto st = zjhost::enter("fm1120", fid, block, bytes)) {
    *status = *st;
    return;
  }
  int fd = descriptor_of(fid);
  if (fd < 0 || block == nullptr || bytes == nullptr || *block < 0 || *bytes < 0 || buffer == nullptr) {
    *status = -1;
    return;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t want = static_cast<std::size_t>(*bytes);
  // Clears the buffer first, so the part beyond the end of the file reads as zeros.
  std::memset(out, 0, want);
  // The cast comes before the multiplication, so a large block number is not multiplied as an int.
  off_t at = static_cast<off_t>(*block) * 512;
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, out + got, want - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *status = -2;
      return;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  *status = got < want ? -23 : 0;
}

// The counterpart of fm1120, with the same block addressing and the same -1 and -2. The file
// behind qbx_fid is opened read-only, so writing to it gives -2.
void fm1220(const int* fid, const int* block, const int* bytes, const void* buffer, int* status) {
  if (status == nullptr) return;
  if (auto st = zjhost::enter("fm1220", fid, block, bytes)) {
    *status = *st;
    return;
  }
  int fd = descriptor_of(fid);
  if (fd < 0 || block == nullptr || bytes == nullptr || *block < 0 || *bytes < 0 || buffer == nullptr) {
    *status = -1;
    return;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t want = static_cast<std::size_t>(*bytes);
  off_t at = static_cast<off_t>(*block) * 512;
  std::size_t put = 0;
  while (put < want) {
    ssize_t n = ::pwrite(fd, in + put, want - put, at + static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure too; otherwise the loop could repeat without progress.
    if (n <= 0) {
      *status = -2;
      return;
    }
    put += static_cast<std::size_t>(n);
  }
  *status = 0;
}

namespace zjhost::fem {

void set_legacy_data(tag_t part, unsigned word) { fem_state().legacy[part] = word; }
void set_gfem_data(tag_t part, bool on) { fem_state().gfem[part] = on; }
unsigned legacy_data(tag_t part) {
  auto it = fem_state().legacy.find(part);
  return it == fem_state().legacy.end() ? 0u : it->second;
}
bool gfem_data(tag_t part) {
  auto it = fem_state().gfem.find(part);
  return it != fem_state().gfem.end() && it->second;
}
// Stores exactly three values, which es3206 relies on when it indexes the vector.
void set_node_coordinates(tag_t node, double x, double y, double z) { fem_state().node_xyz[node] = {x, y, z}; }
void set_deletes_with(tag_t entity, std::vector<tag_t> entities) { fem_state().deletes_with[entity] = std::move(entities); }
// Returns what fe011 stored, ten values for option 81 and one for others. An option set only
// through set_option gives an empty list.
std::vector<int> option_ints(int option) {
  auto it = fem_state().option_ints.find(option);
  return it == fem_state().option_ints.end() ? std::vector<int>{} : it->second;
}
void set_option(int option, double value) { fem_state().option_values[option] = value; }
// Returns a copy of the members. An unknown name and an empty set look the same.
std::vector<tag_t> work_set(const std::string& name) {
  for (const auto& s : fem_state().work_sets)
    if (s.name == name) return s.members;
  return {};
}
// With create, an existing file is cut to length zero; without it, the file must already exist. A
// failure returns -1 and uses up no file number. The mode 0600 matters only when a file is
// created.
int open_file(const std::string& path, bool create) {
  int fd = ::open(path.c_str(), create ? (O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDWR | O_CLOEXEC), 0600);
  if (fd < 0) return -1;
  int fid = fem_state().next_fid++;
  fem_state().files[fid] = fd;
  return fid;
}
// An unknown or already closed number is ignored, so forget_qbx may call this even if the file was
// closed earlier.
void close_file(int fid) {
  auto it = fem_state().files.find(fid);
  if (it == fem_state().files.end()) return;
  ::close(it->second);
  fem_state().files.erase(it);
}

}  // namespace zjhost::fem
void es0042(const tag_t* entity, const int* value) {
  zjhost::enter_j("es0042", entity == nullptr ? 0u : *entity, value == nullptr ? 0 : *value);
}
