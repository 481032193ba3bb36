// Halfword files, temporary files, storage part files and part-file streams of the
// host, on real files.
#include "zjhost/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files_internal.h"
#include "system/named_hooks.h"
#include "zjhost/system.h"

namespace zjhost::files::detail {

// Gives numbered access to real files and builds storage files, temporary names and
// reference-counted streams on top of it. open_file puts an OpenFile in the shared State and
// close_file takes it out; in between, the fm routines find it by identifier and let read_bytes
// and write_bytes move its byte position. fm1430 should come before calls that count from
// data_start, since it decides whether a header precedes the data. Storage files and streams hold
// identifiers of the same table, so closing through them removes the entry there. A reset closes
// everything and deletes the recorded temporary files.
constexpr int kMaxOpenFiles = 256;
// Readers take a part file a few halfwords at a time: a file opened for reading is
// read ahead by this much, which saves most of the system's reads and the stream's
// work per call.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr long long kHeaderBytes = 2LL * FM_HEADER_HALFWORDS;

namespace {

// The shared tables behind all the routines below. Map nodes keep their address, so an OpenFile
// pointer from find stays valid while other files are opened or closed, until its own entry is
// erased.
struct State {
  std::map<int, OpenFile> files;
  int next_id = 1;
  std::set<PFEDIT_storage_file_t> storages;
  std::set<Orv::Part::PartFileStream*> streams;
  std::set<std::string> unique_names;  // names CFI_create_unique_filename gave
  std::set<std::string> temporaries;   // specs merged from them: removed at reset and exit
  unsigned long long unique_counter = 0;
  ~State() {
    for (auto& [id, f] : files) std::fclose(f.fp);
    for (const auto& t : temporaries) ::unlink(t.c_str());
  }
};

State& state() {
  static State s;
  return s;
}

// Brings the stdio stream to pos before a read (op 1) or a write (op 2). C requires a
// repositioning between reading and writing on an update stream, so a change of op seeks even when
// fp_pos already equals pos.
void sync(OpenFile& f, int op) {
  if (f.fp_pos != f.pos || (f.last_op != 0 && f.last_op != op)) {
    if (fseeko(f.fp, static_cast<off_t>(f.pos), SEEK_SET) != 0) {
      // No valid position is -1, so the next sync is bound to seek again.
      f.fp_pos = -1;
      return;
    }
    f.fp_pos = f.pos;
  }
  f.last_op = op;
}

}  // namespace

OpenFile* find(int fid) {
  auto& files = state().files;
  auto it = files.find(fid);
  return it == files.end() ? nullptr : &it->second;
}

namespace {

// Reads k bytes at the position of a file opened for reading (k within the file)
// through its read-ahead window; returns the bytes read, fewer on a failure.
std::size_t read_ahead(OpenFile& f, unsigned char* out, std::size_t k) {
  // pread takes its own offset, so the stdio position of the stream is neither used nor moved on
  // this path.
  const int fd = ::fileno(f.fp);
  std::size_t done = 0;
  while (done < k) {
    const long long end = f.window_start + static_cast<long long>(f.window_bytes);
    // The window covers window_start up to, but not including, end. With window_start 1000,
    // window_bytes 500 and pos 1400, a request for 200 bytes copies 100 here, and the next turn
    // refills the window at 1500.
    if (f.pos >= f.window_start && f.pos < end) {
      const std::size_t take = std::min(k - done, static_cast<std::size_t>(end - f.pos));
      std::memcpy(out + done, f.window.get() + (f.pos - f.window_start), take);
      f.pos += static_cast<long long>(take);
      done += take;
      continue;
    }
    // A read as large as the window goes straight to the caller's buffer.
    const bool direct = k - done >= kReadBufferBytes;
    if (!direct && !f.window) f.window = std::make_unique<unsigned char[]>(kReadBufferBytes);
    unsigned char* to = direct ? out + done : f.window.get();
    const ssize_t got = ::pread(fd, to, direct ? k - done : kReadBufferBytes, static_cast<off_t>(f.pos));
    if (got < 0 && errno == EINTR) continue;
    // The refill may have overwritten the buffer, so the old window is given up before the result
    // is tested. A failed read then leaves an empty window instead of stale bytes.
    if (!direct) f.window_bytes = 0;
    // Zero means the file is now shorter than the size recorded at opening. Returning here also
    // keeps the loop from spinning.
    if (got <= 0) return done;
    if (direct) {
      f.pos += got;
      done += static_cast<std::size_t>(got);
    } else {
      f.window_start = f.pos;
      f.window_bytes = static_cast<std::size_t>(got);
    }
  }
  return done;
}

}  // namespace

// Cuts the request to what is left and still delivers that part: with size 100, pos 90 and n 20 it
// reads 10 bytes, returns 10 and sets FM_STATUS_EOF. Writable files are read through stdio, not
// the window, so that bytes still in the stream's buffer are seen.
std::size_t read_bytes(OpenFile& f, void* out, std::size_t n, int* status) {
  *status = 0;
  long long avail = f.size - f.pos;
  if (avail < 0) avail = 0;
  std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(avail));
  if (k > 0 && !f.writable) {
    const std::size_t got = read_ahead(f, static_cast<unsigned char*>(out), k);
    if (got < k) {
      *status = FM_STATUS_IO;
      return got;
    }
  } else if (k > 0) {
    sync(f, 1);
    std::size_t got = std::fread(out, 1, k, f.fp);
    f.pos += static_cast<long long>(got);
    f.fp_pos = f.pos;
    if (got < k) {
      f.fp_pos = -1;
      *status = FM_STATUS_IO;
      return got;
    }
  }
  if (k < n) *status = FM_STATUS_EOF;
  return k;
}

// The position moves by what fwrite accepted, and size can only grow. With size 40, writing 8
// bytes at 36 makes pos and size 44, while writing them at 0 leaves size at 40.
void write_bytes(OpenFile& f, const void* data, std::size_t n, int* status) {
  *status = 0;
  if (!f.writable) {
    *status = FM_STATUS_NOT_WRITABLE;
    return;
  }
  if (n == 0) return;
  sync(f, 2);
  std::size_t put = std::fwrite(data, 1, n, f.fp);
  f.pos += static_cast<long long>(put);
  f.fp_pos = f.pos;
  f.size = std::max(f.size, f.pos);
  if (put < n) {
    f.fp_pos = -1;
    *status = FM_STATUS_IO;
  }
}

}  // namespace zjhost::files::detail

using zjhost::files::detail::find;
using zjhost::files::detail::OpenFile;
using zjhost::files::detail::read_bytes;
using zjhost::files::detail::state;
using zjhost::files::detail::write_bytes;
using zjhost::files::detail::kHeaderBytes;
using zjhost::files::detail::kMaxOpenFiles;

namespace {

// The open file of *fid, or null with *status FM_STATUS_BAD_ID.
OpenFile* file_of(const int* fid, int* status) {
  OpenFile* f = fid ? find(*fid) : nullptr;
  if (!f && status) *status = FM_STATUS_BAD_ID;
  return f;
}

// Moves to a byte position; past the end of the file: unmoved, FM_STATUS_EOF.
void seek_to(OpenFile& f, long long offset, int* status) {
  if (offset < 0) {
    *status = FM_STATUS_BAD_ARGUMENT;
  } else if (offset > f.size) {
    *status = FM_STATUS_EOF;
  } else {
    // An offset equal to size is accepted, which is where appending starts.
    f.pos = offset;
    *status = 0;
  }
}

// Skips bytes; past the end: at the end, FM_STATUS_EOF.
void skip_bytes(OpenFile& f, long long n, int* status) {
  // Landing exactly on the end is still a success; one byte further gives FM_STATUS_EOF.
  if (f.pos + n > f.size) {
    f.pos = std::max(f.pos, f.size);
    *status = FM_STATUS_EOF;
  } else {
    f.pos += n;
    *status = 0;
  }
}

std::int16_t swap16(std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

// Reads the 16 header halfwords at the start of the file, leaving the position as it
// was; *swapped tells the header's byte order against the local one.
bool read_header(OpenFile& f, std::int16_t header[FM_HEADER_HALFWORDS], bool* swapped, int* status) {
  if (f.size < kHeaderBytes) {
    *status = FM_STATUS_BAD_HEADER;
    return false;
  }
  long long keep = f.pos;
  // read_bytes works at the current position, so it is set to the start for this read and put back
  // even when the read fails.
  f.pos = 0;
  read_bytes(f, header, static_cast<std::size_t>(kHeaderBytes), status);
  f.pos = keep;
  if (*status != 0) return false;
  // Halfword 8 holds the header's own length and so also shows the byte order. A length of 16 is
  // 0x0010; written in the other order it reads as 0x1000, or 4096, and swap16 turns it back into
  // 16. The array itself stays unswapped, so callers must swap each word they use.
  if (header[8] == FM_HEADER_HALFWORDS) {
    *swapped = false;
  } else if (swap16(header[8]) == FM_HEADER_HALFWORDS) {
    *swapped = true;
  } else {
    *status = FM_STATUS_BAD_HEADER;
    return false;
  }
  return true;
}

int map_errno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return CFI_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
    // open reports ELOOP for a symbolic link when O_NOFOLLOW is given, as it is in create mode.
    case ELOOP:
    case EISDIR:
    case EROFS:
      return CFI_ERR_ACCESS;
    case EEXIST:
      return CFI_ERR_EXISTS;
    case ENAMETOOLONG:
      return CFI_ERR_NAME;
    case EMFILE:
    case ENFILE:
      return CFI_ERR_TOO_MANY_FILES;
    default:
      return CFI_ERR_GENERIC;
  }
}

// Opens a real file; returns 0 and the identifier, or a CFI_ERR_* status.
// `truncate` (mode 3 only) replaces an existing file instead of refusing it.
int open_file(const char* name, int mode, bool truncate, int* fid) {
  *fid = -1;
  if (name == nullptr || name[0] == '\0') return CFI_ERR_NAME;
  auto& s = state();
  // The limit is tested before open, so a refused call neither creates nor empties a file.
  if (static_cast<int>(s.files.size()) >= kMaxOpenFiles) return CFI_ERR_TOO_MANY_FILES;
  int flags = 0;
  const char* how = "rb";
  switch (mode) {
    case FM_MODE_READ:
      flags = O_RDONLY;
      break;
    case FM_MODE_UPDATE:
      flags = O_RDWR;
      how = "r+b";
      break;
    case FM_MODE_CREATE:
      // O_EXCL makes open fail when the name exists, while O_TRUNC empties the existing file. The
      // stream mode stays r+b because these flags have already done the creating and emptying.
      flags = O_RDWR | O_CREAT | O_NOFOLLOW | (truncate ? O_TRUNC : O_EXCL);
      how = "r+b";
      break;
    default:
      return CFI_ERR_GENERIC;
  }
  int fd = ::open(name, flags | O_CLOEXEC, 0600);
  if (fd < 0) return map_errno(errno);
  struct stat st {};
  // A directory can be opened with O_RDONLY, so the type has to be checked. Asking the descriptor,
  // not the name, makes sure the answer is about the file that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return CFI_ERR_ACCESS;
  }
  std::FILE* fp = ::fdopen(fd, how);
  if (fp == nullptr) {
    // close may change errno, so the reason for the failure is saved first.
    int e = errno;
    ::close(fd);
    return map_errno(e);
  }
  OpenFile f;
  f.fp = fp;
  f.name = name;
  f.writable = mode != FM_MODE_READ;
  // The size is taken once, at opening, and raised by write_bytes. Bytes appended through another
  // identifier do not change it here.
  f.size = static_cast<long long>(st.st_size);
  f.fp_pos = 0;
  while (s.files.count(s.next_id) != 0 || s.next_id < 1) s.next_id = s.next_id < 1 ? 1 : s.next_id + 1;
  *fid = s.next_id++;
  // Numbers start at 1 and those still in the map are skipped, so neither 0 nor -1 is handed out
  // as an identifier. The entry now holds the FILE*, which must be closed before the entry is
  // erased.
  s.files.emplace(*fid, std::move(f));
  return 0;
}

// Closes a file; deletes it when asked. Returns 0 or a negative status.
int close_file(int fid, bool remove) {
  auto& files = state().files;
  auto it = files.find(fid);
  if (it == files.end()) return FM_STATUS_BAD_ID;
  // fclose flushes, so a late write failure shows up here as FM_STATUS_IO. The entry is erased all
  // the same, because the stream cannot be used after fclose even when that fails.
  int status = std::fclose(it->second.fp) == 0 ? 0 : FM_STATUS_IO;
  // The name belongs to the entry, so the file must be unlinked before the erase.
  if (remove) ::unlink(it->second.name.c_str());
  files.erase(it);
  return status;
}

// The copy comes from SM_alloc, includes the terminating zero and is not kept here, so it passes
// to the caller. Null means the allocation failed.
char* sm_copy(const std::string& text) {
  char* out = static_cast<char*>(SM_alloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

bool is_directory(const char* path) {
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Halfword-file routines
// ---------------------------------------------------------------------------
void fm1320(const int* fid, int* status) {
  if (auto st = zjhost::enter("fm1320", fid)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  // This is the first data byte: just after the header once fm1430 has accepted one, or byte 0
  // when it was told there is none.
  f->pos = f->data_start;
  // What was written is on disk from here on, so a second open by name sees it.
  if (f->writable && f->fp != nullptr && std::fflush(f->fp) != 0) {
    *status = FM_STATUS_IO;
    return;
  }
  *status = 0;
}

// The count is in halfwords, so 3 asks for 6 bytes. The bytes are stored as they lie in the file,
// without swapping. At the end of the file the buffer holds what was left, and the status is
// FM_STATUS_EOF.
void fm1107(const int* fid, const int* count, std::int16_t* buffer, int* status) {
  if (auto st = zjhost::enter("fm1107", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0 || (*count > 0 && buffer == nullptr)) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  read_bytes(*f, buffer, 2u * static_cast<std::size_t>(*count), status);
}

// Reads 32-bit words stored as two halfwords, high half first: halfwords 1 and 2 become
// 0x00010002, or 65538. Each halfword is taken in local byte order. The work goes through a chunk
// of 512 words, so a count of 1000 takes reads of 512 and 488.
void fm1104(const int* fid, const int* count, int* buffer, int* status) {
  if (auto st = zjhost::enter("fm1104", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0 || (*count > 0 && buffer == nullptr)) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  *status = 0;
  std::uint16_t chunk[2 * 512];
  int done = 0;
  while (done < *count && *status == 0) {
    int n = std::min(*count - done, 512);
    std::size_t got = read_bytes(*f, chunk, 4u * static_cast<std::size_t>(n), status);
    // Only whole words are delivered: 6 bytes got give one word, and the last two bytes are
    // consumed without being stored. A short read also sets the status, which ends the loop.
    int words = static_cast<int>(got / 4);
    for (int i = 0; i < words; ++i) {
      buffer[done + i] = static_cast<int>((static_cast<std::uint32_t>(chunk[2 * i]) << 16) | chunk[2 * i + 1]);
    }
    done += words;
  }
}

// Text takes up whole halfwords in the file. A count of 5 stores 5 characters and then skips one
// padding byte, so the next read starts on an even offset from here. If that padding byte is
// absent, the status is FM_STATUS_EOF although the text was read.
void fm1100a(const int* fid, const int* count, char* buffer, int* status) {
  if (auto st = zjhost::enter("fm1100a", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0 || (*count > 0 && buffer == nullptr)) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  std::size_t n = static_cast<std::size_t>(*count);
  read_bytes(*f, buffer, n, status);
  if (*status == 0 && (n % 2) == 1) skip_bytes(*f, 1, status);
}

void fm1300a(const int* fid, const int* count, int* status) {
  if (auto st = zjhost::enter("fm1300a", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // The count is in characters and is rounded up to halfwords like the reads of fm1100a: 5
  // characters skip 2 * (6 / 2) = 6 bytes.
  skip_bytes(*f, 2LL * ((static_cast<long long>(*count) + 1) / 2), status);
}

void fm1307(const int* fid, const int* count, int* status) {
  if (auto st = zjhost::enter("fm1307", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // Here the count is in halfwords, so 5 skips 10 bytes.
  skip_bytes(*f, 2LL * *count, status);
}

void fm1311(const int* fid, const int* position, int* status) {
  if (auto st = zjhost::enter("fm1311", fid)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (position == nullptr) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // The target comes as two 16-bit halves, high half first, counted in halfwords from data_start:
  // {1, 2} gives 65538, which is 131076 bytes into the data. The masks undo sign extension, so a
  // low half of -1 counts as 65535.
  long long halfword = (static_cast<long long>(position[0] & 0xFFFF) << 16) | (position[1] & 0xFFFF);
  seek_to(*f, f->data_start + 2 * halfword, status);
}

void fm1311a(const int* fid, const int* position, int* status) {
  if (auto st = zjhost::enter("fm1311a", fid, position)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (position == nullptr) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // This position counts from the start of the file, header included, unlike that of fm1311. It is
  // the form fm1310a returns, so the two can save and restore a place.
  seek_to(*f, 2LL * *position, status);
}

// Reports the position in halfwords from the start of the file: right after a 32-byte header it
// gives 16. An odd byte position is rounded down.
void fm1310a(const int* fid, int* position, int* status) {
  if (auto st = zjhost::enter("fm1310a", fid)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (position == nullptr) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  *position = static_cast<int>(f->pos / 2);
  *status = 0;
}

void fm1103(const int* fid, char* c, int* status) {
  if (auto st = zjhost::enter("fm1103", fid)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (c == nullptr) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // A single byte is read with no padding skipped, so the position may be odd afterwards.
  read_bytes(*f, c, 1, status);
}

void fm1203(const int* fid, const char* c, int* status) {
  if (auto st = zjhost::enter("fm1203", fid, c ? static_cast<int>(static_cast<unsigned char>(*c)) : -1)) {
    *status = *st;
    return;
  }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (c == nullptr) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  write_bytes(*f, c, 1, status);
  // Success is reported as 1 here, not as 0 as in fm1207 and fm1201, so a test for zero does not
  // fit this routine.
  if (*status == 0) *status = 1;
}

void fm1207(const int* fid, const int* count, const std::int16_t* buffer, int* status) {
  if (auto st = zjhost::enter("fm1207", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0 || (*count > 0 && buffer == nullptr)) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  write_bytes(*f, buffer, 2u * static_cast<std::size_t>(*count), status);
}

// The reverse of fm1104: each word is split into two halfwords, high half first, so 65538 is
// written as 1 and 2. The words are gathered in one buffer, so a single write_bytes call covers
// them all.
void fm1201(const int* fid, const int* count, const int* words, int* status) {
  if (auto st = zjhost::enter("fm1201", fid, count)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (count == nullptr || *count < 0 || (*count > 0 && words == nullptr)) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  std::vector<std::uint16_t> halves(2u * static_cast<std::size_t>(*count));
  for (int i = 0; i < *count; ++i) {
    auto u = static_cast<std::uint32_t>(words[i]);
    halves[2 * i] = static_cast<std::uint16_t>(u >> 16);
    halves[2 * i + 1] = static_cast<std::uint16_t>(u & 0xFFFF);
  }
  write_bytes(*f, halves.data(), halves.size() * 2, status);
}

// Mode 1 also deletes the file; a null mode just closes it. When enter hands back a status, the
// file stays open and only that status is reported. Status itself may be null.
void fm1400(const int* fid, const int* mode, int* status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  // A close that raises has still closed the file (see zjhost::releasing).
  std::exception_ptr error;
  try {
    if (auto st = zjhost::enter("fm1400", fid, mode)) { *status = *st; return; }
  } catch (...) {
    error = std::current_exception();
  }
  *status = fid == nullptr ? FM_STATUS_BAD_ID : close_file(*fid, mode != nullptr && *mode == 1);
  if (error) std::rethrow_exception(error);
}

void fm1430(const int* fid, const int* header_words, int* status) {
  if (auto st = zjhost::enter("fm1430", fid, header_words)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  // Only two layouts are accepted: no header, or one of exactly FM_HEADER_HALFWORDS.
  if (header_words == nullptr || (*header_words != 0 && *header_words != FM_HEADER_HALFWORDS)) {
    *status = FM_STATUS_BAD_ARGUMENT;
    return;
  }
  *status = 0;
  if (*header_words == 0) {
    f->data_start = 0;
    f->pos = 0;
    return;
  }
  // An empty writable file gets a fresh header. In other cases the header must already be there
  // and pass read_header, so a file with data is not overwritten.
  if (f->size == 0 && f->writable) {
    std::int16_t header[FM_HEADER_HALFWORDS] = {};
    header[0] = FM_PART_FILE_TYPE;
    header[8] = FM_HEADER_HALFWORDS;
    header[12] = MACH_REP_LOCAL;
    f->pos = 0;
    write_bytes(*f, header, sizeof header, status);
    if (*status != 0) return;
  } else {
    std::int16_t header[FM_HEADER_HALFWORDS];
    bool swapped = false;
    if (!read_header(*f, header, &swapped, status)) return;
  }
  f->data_start = kHeaderBytes;
  f->pos = kHeaderBytes;
}

// Items number the header halfwords from 1, so item 9 is header[8]. The length and name items are
// special: the length comes from the file size, and the name belongs to the overload that takes a
// character buffer.
void fm1440(const int* fid, const int* item, int* value, int* status) {
  if (auto st = zjhost::enter("fm1440", fid, item)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (item == nullptr || value == nullptr) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // The length is in halfwords, with the header counted and an odd last byte dropped. It is tested
  // before the range check and needs no valid header.
  if (*item == FM_ITEM_LENGTH) {
    *value = static_cast<int>(std::min<long long>(f->size / 2, 0x7FFFFFFF));
    *status = 0;
    return;
  }
  if (*item < 1 || *item > FM_HEADER_HALFWORDS || *item == FM_ITEM_NAME) {
    *status = FM_STATUS_BAD_ARGUMENT;
    return;
  }
  std::int16_t header[FM_HEADER_HALFWORDS];
  bool swapped = false;
  if (!read_header(*f, header, &swapped, status)) return;
  std::int16_t word = header[*item - 1];
  if (swapped) word = swap16(word);
  // Item 13 is the machine representation that fm1430 writes as header[12]. Zero there means none
  // was recorded and gets its own status, with *value left alone.
  if (*item == 13 && word == 0) {
    *status = FM_STATUS_NO_MACHINE;
    return;
  }
  *value = word;
  *status = 0;
}

void fm1440(const int* fid, const int* item, char* name, int* status) {
  if (auto st = zjhost::enter("fm1440", fid, item)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (item == nullptr || name == nullptr || *item != FM_ITEM_NAME) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // The extra one is for the terminating zero. A name that does not fit is refused, not cut short.
  if (f->name.size() + 1 > static_cast<std::size_t>(FM_NAME_SIZE)) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  std::memcpy(name, f->name.c_str(), f->name.size() + 1);
  *status = 0;
}

// One output carries both results: the identifier on success, or 1020000 minus the CFI_ERR status
// on failure. A status from enter is stored as it is. Create mode empties an existing file here,
// whereas CFI_open_file refuses it.
void fm1000(const char* name, const int* mode, const int* file_type, int* fid) {
  if (auto st = zjhost::enter("fm1000", name, mode, file_type)) { if (fid) *fid = *st; return; }
  if (fid == nullptr) return;
  if (mode == nullptr) { *fid = 1020000 - CFI_ERR_GENERIC; return; }
  int id = -1;
  int st = open_file(name, *mode, true, &id);
  *fid = st == 0 ? id : 1020000 - st;
}

// Trims blanks at both ends and, in mode 2, first drops everything up to the last separator. For
// the 7 characters "dir/ab " first becomes 4 and last 6, leaving "ab" with length 2. The result is
// counted by length and gets no terminating zero. A text that ends in a separator gives length 0
// in mode 2.
void fm1850(const FSPEC* specification, const int* mode, FSPEC* name) {
  zjhost::enter("fm1850", mode);
  if (name == nullptr) return;
  name->length = 0;
  if (specification == nullptr) return;
  int length = std::clamp(specification->length, 0, FSPEC_MAX_CHARS);
  int first = 0;
  if (mode != nullptr && *mode == 2) {
    for (int i = 0; i < length; ++i) {
      char c = specification->text[i];
      if (c == '/' || c == '\\' || c == ']' || c == ':') first = i + 1;
    }
  }
  int last = length;
  while (first < last && specification->text[first] == ' ') ++first;
  while (last > first && specification->text[last - 1] == ' ') --last;
  name->length = last - first;
  std::memcpy(name->text, specification->text + first, static_cast<std::size_t>(name->length));
}

void fm1830(const int* length, const int* mode, const char* name, int* status) {
  // The name is counted, not terminated, so a string is built from at most 4096 characters for the
  // journal entry. No file is touched: the status is what enter_j returns, or 0.
  std::string text = name && length ? std::string(name, static_cast<std::size_t>(std::clamp(*length, 0, 4096))) : "";
  int st = zjhost::enter_j("fm1830", length, mode, text).value_or(0);
  if (status) *status = st;
}

void fm1831(const int* length, const int* mode, const char* name, int* status) {
  std::string text = name && length ? std::string(name, static_cast<std::size_t>(std::clamp(*length, 0, 4096))) : "";
  int st = zjhost::enter_j("fm1831", length, mode, text).value_or(0);
  if (status) *status = st;
}

void mcbyt(const void* from, const int* from_offset, void* to, const int* to_offset, const int* count) {
  if (!from || !to || !from_offset || !to_offset || !count || *count <= 0) return;
  if (*from_offset < 0 || *to_offset < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "mcbyt: negative offset");
    return;
  }
  // memmove allows the two ranges to overlap, so bytes can be shifted within one buffer. Offsets
  // are 0-based bytes.
  std::memmove(static_cast<char*>(to) + *to_offset, static_cast<const char*>(from) + *from_offset,
               static_cast<std::size_t>(*count));
}

// Returns the sign convention of memcmp, with 0 for equal. Null arguments or a count of zero or
// less also give 0, while a negative offset gives 1, so that it does not pass for a match.
int cmbyt(const void* a, const int* a_offset, const void* b, const int* b_offset, const int* count) {
  if (!a || !b || !a_offset || !b_offset || !count || *count <= 0) return 0;
  if (*a_offset < 0 || *b_offset < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "cmbyt: negative offset");
    return 1;
  }
  return std::memcmp(static_cast<const char*>(a) + *a_offset, static_cast<const char*>(b) + *b_offset,
                     static_cast<std::size_t>(*count));
}

// ---------------------------------------------------------------------------
// Temporary files
// ---------------------------------------------------------------------------
int CFI_ask_temporary_directory(char** directory) {
  if (directory) *directory = nullptr;
  if (auto st = zjhost::enter("CFI_ask_temporary_directory")) return *st;
  if (directory == nullptr) return CFI_ERR_GENERIC;
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR counts only when it names an existing directory; otherwise /tmp is used. Trailing
  // slashes are then dropped, but a lone "/" is kept.
  std::string dir = (tmp && tmp[0] != '\0' && is_directory(tmp)) ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!is_directory(dir.c_str())) return CFI_ERR_NO_TEMP_DIR;
  *directory = sm_copy(dir);
  return *directory ? 0 : CFI_ERR_GENERIC;
}

int CFI_create_unique_filename(char** name) {
  if (name) *name = nullptr;
  if (auto st = zjhost::enter("CFI_create_unique_filename")) return *st;
  if (name == nullptr) return CFI_ERR_GENERIC;
  auto& s = state();
  static std::random_device device;
  char text[96];
  // The process id separates running processes, the counter separates calls within one, and the
  // random part separates runs that get the same process id.
  std::snprintf(text, sizeof text, "zj%ld_%llu_%08x", static_cast<long>(::getpid()), ++s.unique_counter,
                static_cast<unsigned>(device()));
  // No file is created here. Recording the name lets CFI_merge_filespec recognise it later and
  // mark the full path as temporary.
  s.unique_names.insert(text);
  *name = sm_copy(text);
  return *name ? 0 : CFI_ERR_GENERIC;
}

// Joins directory, name and an extension chosen by type: "/tmp", "a" and 98 give "/tmp/a.udf". An
// empty directory leaves the name relative, and type -1 adds no extension.
int CFI_merge_filespec(const char* directory, const char* name, int file_type, char** spec) {
  if (spec) *spec = nullptr;
  if (auto st = zjhost::enter("CFI_merge_filespec", directory, name, file_type)) return *st;
  if (spec == nullptr || directory == nullptr || name == nullptr || name[0] == '\0') return CFI_ERR_NAME;
  std::string n = name;
  // A slash or ".." anywhere in the name is refused, so the name cannot lead to another directory;
  // this also rules out a name such as "a..b".
  if (n.find('/') != std::string::npos || n.find("..") != std::string::npos) return CFI_ERR_NAME;
  const char* extension = file_type == FM_PART_FILE_TYPE ? ".prt" : file_type == 98 ? ".udf" : file_type == -1 ? "" : ".dat";
  std::string dir = directory;
  std::string merged = dir.empty() ? n + extension : (dir.back() == '/' ? dir : dir + "/") + n + extension;
  if (merged.size() >= 4096) return CFI_ERR_NAME;
  auto& s = state();
  // A path counts as temporary when its name came unchanged from CFI_create_unique_filename. It is
  // recorded even if the copy below fails, and even if no file is ever made there.
  if (s.unique_names.count(n) != 0) s.temporaries.insert(merged);
  *spec = sm_copy(merged);
  return *spec ? 0 : CFI_ERR_GENERIC;
}

int CFI_open_file(const char* spec, int mode, int file_type, int flag, int* fid) {
  if (fid) *fid = -1;
  if (auto st = zjhost::enter("CFI_open_file", spec, mode, file_type, flag)) return *st;
  if (fid == nullptr) return CFI_ERR_GENERIC;
  // False for truncate means create mode fails on an existing file. The file type and the flag go
  // to enter and do not affect the opening.
  return open_file(spec, mode, false, fid);
}

bool CFI_is_fms_prt_ticket_file(const char* name) {
  if (auto st = zjhost::enter("CFI_is_fms_prt_ticket_file", name)) return *st != 0;
  if (name == nullptr) return false;
  std::size_t n = std::strlen(name);
  // The test is on the last four characters and respects case; a name that is just ".tkt" also
  // counts.
  return n >= 4 && std::strcmp(name + n - 4, ".tkt") == 0;
}

bool CFI_is_storage_file(const char* name) {
  if (auto st = zjhost::enter("CFI_is_storage_file", name)) return *st != 0;
  int fid = -1;
  // The file is opened through the shared table for a moment, so a full table makes the answer
  // false as well. An identifier is used up by each successful opening.
  if (open_file(name, FM_MODE_READ, false, &fid) != 0) return false;
  std::int16_t header[FM_HEADER_HALFWORDS];
  bool swapped = false;
  int status = 0;
  bool storage = false;
  if (read_header(*find(fid), header, &swapped, &status)) {
    // The mark is 1 in the last header halfword, swapped first when the header has the other byte
    // order.
    storage = (swapped ? swap16(header[15]) : header[15]) == 1;
  }
  close_file(fid, false);
  return storage;
}

bool PART_is_part_file_type(int file_type) {
  if (auto st = zjhost::enter("PART_is_part_file_type", file_type)) return *st != 0;
  return file_type == FM_PART_FILE_TYPE;
}

int ZJMGR_download_files_from_uids(int count, const char* const* names, char** results) {
  std::string first = (count > 0 && names && names[0]) ? names[0] : "";
  if (auto st = zjhost::enter_j("ZJMGR_download_files_from_uids", count, first)) return *st;
  if (count < 1 || results == nullptr) return 1;
  std::string got = zjhost::answers().pop_text("ZJMGR_download_files_from_uids", "");
  if (got.empty()) return 1;
  // One answer is taken per call, whatever the count, and only the first result is written. The
  // other entries of results are left as the caller set them.
  results[0] = sm_copy(got);
  return results[0] ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Storage part files
// ---------------------------------------------------------------------------
struct PFEDIT_storage_file_s {
  int fid = -1;
  // Set for files opened with access 3. PFEDIT_close_storage_file deletes a file only when this is
  // set, so one opened for reading survives mode 1.
  bool created = false;
};

// Access 3 creates the file, or empties an existing one, and writes a header with the storage
// mark. Other values open it for reading and demand that mark. Failures are raised, not returned.
PFEDIT_storage_file_t PFEDIT_open_storage_file(const char* name, int file_type, int access) {
  if (auto st = zjhost::enter("PFEDIT_open_storage_file", name, file_type, access)) {
    ERROR_raise("host/files", __LINE__, *st, "Cannot open storage file");
  }
  bool write = access == 3;
  int fid = -1;
  int st = open_file(name, write ? FM_MODE_CREATE : FM_MODE_READ, write, &fid);
  // The lines below rely on ERROR_raise not returning: fid is still -1 here, and find would give
  // null for it.
  if (st != 0) ERROR_raise("host/files", __LINE__, PFEDIT_ERR_NOT_STORAGE, "%s is not a storage part file", name ? name : "");
  OpenFile* f = find(fid);
  int status = 0;
  if (write) {
    std::int16_t header[FM_HEADER_HALFWORDS] = {};
    header[0] = static_cast<std::int16_t>(file_type);
    header[8] = FM_HEADER_HALFWORDS;
    header[12] = MACH_REP_LOCAL;
    header[15] = 1;
    write_bytes(*f, header, sizeof header, &status);
  } else {
    std::int16_t header[FM_HEADER_HALFWORDS];
    bool swapped = false;
    if (read_header(*f, header, &swapped, &status) && (swapped ? swap16(header[15]) : header[15]) != 1) {
      status = FM_STATUS_BAD_HEADER;
    }
  }
  if (status != 0) {
    // The file is closed before the error is raised, since no storage object exists yet to hold
    // it. A file being written is also deleted, so no partial header is left behind.
    close_file(fid, write);
    ERROR_raise("host/files", __LINE__, PFEDIT_ERR_NOT_STORAGE, "%s is not a storage part file", name ? name : "");
  }
  f->data_start = kHeaderBytes;
  f->pos = kHeaderBytes;
  auto* storage = new PFEDIT_storage_file_s{fid, write};
  // Membership in this set is what makes a handle valid for PFEDIT_close_storage_file, and it lets
  // a reset delete handles still open.
  state().storages.insert(storage);
  return storage;
}

int PFEDIT_ask_storage_file_id(PFEDIT_storage_file_t file) {
  zjhost::enter("PFEDIT_ask_storage_file_id");
  return file ? file->fid : -1;
}

void PFEDIT_close_storage_file(PFEDIT_storage_file_t file, int mode) {
  zjhost::releasing("PFEDIT_close_storage_file", [file, mode] {
    if (file == nullptr) return;
    auto& s = state();
    // The erase compares the pointer without following it, so a handle that was already closed is
    // caught before file->fid is read.
    if (s.storages.erase(file) == 0) {
      zjhost::misuse(zjhost::kStrictBadArgument, "PFEDIT_close_storage_file: unknown storage file");
      return;
    }
    close_file(file->fid, mode == 1 && file->created);
    delete file;
  }, mode);
}

// ---------------------------------------------------------------------------
// Part-file streams
// ---------------------------------------------------------------------------
namespace Orv::Part {

void PartFileStream::AddReference() {
  zjhost::enter("Orv::Part::PartFileStream::AddReference");
  ++references_;
}

void PartFileStream::SetCfiStream(int fid) {
  zjhost::enter("Orv::Part::PartFileStream::SetCfiStream", fid);
  fid_ = fid;
}

void PartFileStream::SetStorage(PFEDIT_storage_file_t storage) {
  zjhost::enter("Orv::Part::PartFileStream::SetStorage", static_cast<const void*>(storage));
  storage_ = storage;
}

}  // namespace Orv::Part

namespace {

bool live_stream(const Orv::Part::PartFileStream* stream, const char* who) {
  auto& streams = state().streams;
  // The pointer is only looked up, not followed, so one to a deleted stream can be tested. The
  // const_cast is needed because the set holds non-const pointers.
  if (stream && streams.count(const_cast<Orv::Part::PartFileStream*>(stream)) != 0) return true;
  zjhost::misuse(zjhost::kStrictBadArgument, "%s: not a live part-file stream", who);
  return false;
}

// Drops one reference and deletes the stream when none is left, so the caller must not touch the
// stream afterwards. The file behind it is not closed here.
void release(Orv::Part::PartFileStream* stream) {
  if (--stream->references_ > 0) return;
  state().streams.erase(stream);
  delete stream;
}

}  // namespace

Orv::Part::PartFileStream* PART_create_stream() {
  zjhost::enter("PART_create_stream");
  auto* stream = new Orv::Part::PartFileStream();
  state().streams.insert(stream);
  return stream;
}

void PART_free_stream(Orv::Part::PartFileStream* stream) {
  // Frees one reference only; a file set with SetCfiStream stays open and has to be closed through
  // its identifier.
  zjhost::releasing("PART_free_stream", [stream] {
    if (live_stream(stream, "PART_free_stream")) release(stream);
  });
}

int PART_ask_file_id(const Orv::Part::PartFileStream* stream) {
  zjhost::enter("PART_ask_file_id");
  if (!live_stream(stream, "PART_ask_file_id")) return -1;
  return stream->fid_;
}

void PART_abort_part_file(Orv::Part::PartFileStream* stream) {
  zjhost::releasing("PART_abort_part_file", [stream] {
    if (!live_stream(stream, "PART_abort_part_file")) return;
    // When the storage object has the same identifier as the stream, the file must be closed
    // through the storage object, which also removes its handle. Closing both would act twice on
    // one identifier.
    if (stream->storage_ != nullptr && stream->storage_->fid == stream->fid_) {
      // The handle is moved to a local first because release may delete the stream. Clearing the
      // members matters when other references remain: those holders then see no storage and no
      // file.
      PFEDIT_storage_file_t storage = std::exchange(stream->storage_, nullptr);
      stream->fid_ = -1;
      release(stream);
      // Mode 0 leaves the file on disk, even if it was created by this process.
      PFEDIT_close_storage_file(storage, 0);
      return;
    }
    if (stream->fid_ >= 0) close_file(stream->fid_, false);
    stream->fid_ = -1;
    release(stream);
  });
}

// Jumps to a position derived from the first header halfword and reads a 32-bit value there. A
// value of zero or less is still stored but reported with status 1. On success the position is
// left just after the four bytes.
void PART_seek_to_pattern(const int* fid, const std::int16_t* header, int* pattern_value, int* status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  if (auto st = zjhost::enter("PART_seek_to_pattern", fid)) { *status = *st; return; }
  OpenFile* f = file_of(fid, status);
  if (!f) return;
  if (header == nullptr || pattern_value == nullptr || header[0] < 1) { *status = FM_STATUS_BAD_ARGUMENT; return; }
  // The distance is in halfwords, plus one: header[0] = 10 leads to 22 bytes after data_start.
  seek_to(*f, f->data_start + 2LL * (header[0] + 1), status);
  if (*status != 0) return;
  unsigned char bytes[4];
  read_bytes(*f, bytes, 4, status);
  if (*status != 0) return;
  std::int32_t value = 0;
  // The four bytes are decoded by the source representation, not by the local byte order. On
  // failure *pattern_value is left alone.
  if (!zjhost::files::decode_i32(zjhost::files::detail::source_rep(), bytes, &value)) {
    *status = FM_STATUS_BAD_REPRESENTATION;
    return;
  }
  *pattern_value = value;
  *status = value > 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Stand-in queries and reset
// ---------------------------------------------------------------------------
namespace zjhost::files {

int open_file_count() {
  // Adds the files of the table here to the word files and to those reported by the registered
  // counters.
  return static_cast<int>(state().files.size()) + detail::open_word_files() + detail::open_files_of_families();
}
bool is_open(int fid) { return find(fid) != nullptr; }
const char* file_name(int fid) {
  OpenFile* f = find(fid);
  return f ? f->name.c_str() : "";
}
int live_stream_count() { return static_cast<int>(state().streams.size()); }

}  // namespace zjhost::files

namespace {

void reset_files() {
  auto& s = state();
  // Streams and storage objects are deleted without closing their identifiers; the loop over files
  // below closes each stream once, whoever referred to it.
  for (auto* stream : s.streams) delete stream;
  s.streams.clear();
  for (auto* storage : s.storages) delete storage;
  s.storages.clear();
  for (auto& [id, f] : s.files) std::fclose(f.fp);
  s.files.clear();
  // Numbering starts again, so an identifier kept across a reset may name a different file. The
  // counter for unique names is not set back, so names made later in this process still differ.
  s.next_id = 1;
  // Unlinking comes after the files are closed. Paths at which no file was made simply fail, and
  // the result is ignored.
  for (const auto& t : s.temporaries) ::unlink(t.c_str());
  s.temporaries.clear();
  s.unique_names.clear();
}

struct RegisterFilesReset {
  RegisterFilesReset() {
    state();  // constructed before the hook can run, destroyed after it
    zjhost::register_reset_hook("files", reset_files);
  }
} register_files_reset;

}  // namespace

namespace {
// Set when the library loads (constant-initialised before any registration runs).
std::vector<int> (*bodies_hook)() = nullptr;
void (*work_set_hook)(const int*, bool) = nullptr;
// Built on first use, so other files can register during static initialisation in whatever order
// they run. It is not destroyed at exit.
zjhost::detail::NamedHooks<int (*)()>& open_file_counters() {
  static auto* counters = new zjhost::detail::NamedHooks<int (*)()>;  // registered at load
  return *counters;
}
}  // namespace

namespace zjhost::files::detail {
// The count function is called on each open_file_count, so it must report the number open at that
// moment.
void register_open_file_counter(const char* owner, int (*count)()) { open_file_counters().add(owner, count); }
void set_work_set_hook(void (*open_or_close)(const int* id, bool open)) { work_set_hook = open_or_close; }
void set_bodies_hook(std::vector<int> (*bodies)()) { bodies_hook = bodies; }
int open_files_of_families() {
  int n = 0;
  for (const auto& c : open_file_counters()) n += c.second();
  return n;
}
// Does nothing until a hook has been set, so callers need not test for one.
void open_or_close_work_set(const int* id, bool open) {
  if (work_set_hook != nullptr) work_set_hook(id, open);
}
}  // namespace zjhost::files::detail

void PSLOAD_for_all_bodies(Orv::PSLOAD_data* data, PSLOAD_body_fn fn, void* context) {
  if (zjhost::enter("PSLOAD_for_all_bodies", data ? data->part : 0u)) return;
  if (fn == nullptr) return;
  if (bodies_hook == nullptr) return;
  // The hook returns its list by value, so fn works through a fixed set of bodies even if it adds
  // or removes some. Without a hook or without fn, nothing is called.
  for (int body : bodies_hook()) fn(body, context);
}
