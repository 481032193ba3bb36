// Files of the host: halfword files, part-file streams, temporary files, machine
// representations and the field copies between them, plain and storage part files.
//
// Halfword files (the old numbered file routines, fm*):
//   - A file identifier is an int >= 1 naming a real file opened by CFI_open_file,
//     fm1000 or PFEDIT_open_storage_file. The routines take its address first and an
//     int status last: 0 success, negative an error (FM_STATUS_*); a read that meets
//     the end of the file delivers what exists and gives FM_STATUS_EOF (-23).
//   - Halfwords are read and written in the local byte order. A file written on a
//     machine of another byte order is not swapped by these routines: it is read
//     through a converted copy (the machine-representation service below).
//   - A 32-bit word is two halfwords, the high halfword first.
//   - Characters lie two to a halfword in file order. The character routines fm1100a
//     and fm1300a take a count of characters and consume whole halfwords ((n + 1) / 2);
//     fm1103 / fm1203 read or write exactly one byte.
//   - File-manager header: a part file starts with a header of 16 halfwords, then the
//     data. After fm1430 with 16 the routines address the data: fm1320 rewinds to the
//     first data halfword and fm1311 positions count halfwords from it; fm1311a,
//     fm1310a and the length of fm1440 item 6 always count halfwords from the start of
//     the file. Header words, numbered from 1 (fm1440 items 1, 13, 14):
//        1  a kept value (the file's part-file type),
//        9  the header length, 16, in the file's byte order (read raw by the plain
//           open's byte-order probe at absolute halfword 8: 16 local, 4096 swapped),
//       13  the machine representation that wrote the file (0: none named),
//       14  the format level (the file revision for a 16-bit part file),
//       16  1 for a storage part file, 0 for a plain one.
//     Header words are kept in the file's byte order; fm1440 reads them in either.
//   - A position of a 16-bit part file is a pair of halfwords, handed over as two
//     ints {hi, lo}: halfword offset ((hi & 0xFFFF) << 16) | (lo & 0xFFFF).
#pragma once
#include <cstdint>
#include <string>

#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------
constexpr int FM_STATUS_BAD_ARGUMENT = -21;   // a negative count, null buffer or unknown item
constexpr int FM_STATUS_BAD_ID = -22;         // the identifier names no open file
constexpr int FM_STATUS_EOF = -23;            // the end of the file was met
constexpr int FM_STATUS_NOT_WRITABLE = -24;   // a write to a file opened for reading
constexpr int FM_STATUS_IO = -25;             // the operating system refused a read or write
constexpr int FM_STATUS_BAD_HEADER = -26;     // no file-manager header where one is asked
constexpr int FM_STATUS_BAD_REPRESENTATION = -27;  // a machine representation the host does not know
constexpr int FM_STATUS_NO_MACHINE = -183;    // fm1440 item 13: the file names no machine

// Statuses of the temporary-file service (1020001 .. 1020188; callers map s to 1020000 - s).
constexpr int CFI_ERR_FIRST = 1020001;
constexpr int CFI_ERR_LAST = 1020188;
constexpr int CFI_ERR_GENERIC = 1020001;      // any other failure of the operating system
constexpr int CFI_ERR_NOT_FOUND = 1020002;    // no such file or directory
constexpr int CFI_ERR_ACCESS = 1020003;       // permission denied
constexpr int CFI_ERR_EXISTS = 1020004;       // a new file's name is taken (mode 3)
constexpr int CFI_ERR_NAME = 1020005;         // a bad or too long name
constexpr int CFI_ERR_TOO_MANY_FILES = 1020006;  // the open-file table is full
constexpr int CFI_ERR_NO_TEMP_DIR = 1020007;  // the temporary directory is not usable

// Host error raised by PFEDIT_open_storage_file when the file is not a storage part file.
constexpr int PFEDIT_ERR_NOT_STORAGE = 1021080;

// Open modes of CFI_open_file and fm1000.
constexpr int FM_MODE_READ = 1;     // existing file, read only
constexpr int FM_MODE_UPDATE = 2;   // existing file, read and write
constexpr int FM_MODE_CREATE = 3;   // new file, read and write (CFI_open_file: must not exist; fm1000: truncates)

// Part-file types.
constexpr int FM_PART_FILE_TYPE = 2;
// Items of fm1440 beyond the header words.
constexpr int FM_ITEM_LENGTH = 6;    // the file length in halfwords (whole file)
constexpr int FM_ITEM_NAME = 10;     // the file name (char buffer overload)
// Capacity of a name buffer for fm1440 item 10 (a terminating NUL included).
constexpr int FM_NAME_SIZE = FSPEC_MAX_CHARS + 1;
// Halfwords of the file-manager header.
constexpr int FM_HEADER_HALFWORDS = 16;

// ---------------------------------------------------------------------------
// Halfword-file routines
// ---------------------------------------------------------------------------
// Rewind to the first (data) halfword.
ZJHOST_API void fm1320(const int* fid, int* status);
// Read n halfwords / n 32-bit words (high halfword first) / n characters (consumes (n + 1) / 2 halfwords).
ZJHOST_API void fm1107(const int* fid, const int* count, std::int16_t* buffer, int* status);
ZJHOST_API void fm1104(const int* fid, const int* count, int* buffer, int* status);
ZJHOST_API void fm1100a(const int* fid, const int* count, char* buffer, int* status);
// Skip n characters (whole halfwords, (n + 1) / 2) / n halfwords; past the end: at the end, -23.
ZJHOST_API void fm1300a(const int* fid, const int* count, int* status);
ZJHOST_API void fm1307(const int* fid, const int* count, int* status);
// Move to a data position {hi, lo} (see above); past the end: unmoved, -23.
ZJHOST_API void fm1311(const int* fid, const int* position, int* status);
// Move to / tell an absolute halfword position (from the start of the file).
ZJHOST_API void fm1311a(const int* fid, const int* position, int* status);
ZJHOST_API void fm1310a(const int* fid, int* position, int* status);
// Read one character (one byte).
ZJHOST_API void fm1103(const int* fid, char* c, int* status);
// Write one character (one byte); status 1 (the count written) on success.
ZJHOST_API void fm1203(const int* fid, const char* c, int* status);
// Write n halfwords / n 32-bit words (high halfword first).
ZJHOST_API void fm1207(const int* fid, const int* count, const std::int16_t* buffer, int* status);
ZJHOST_API void fm1201(const int* fid, const int* count, const int* words, int* status);
// Close; mode 1 also deletes the file.
ZJHOST_API void fm1400(const int* fid, const int* mode, int* status);
// Header access: 16 puts a 16-halfword file-manager header before the data (written
// fresh on an empty writable file, checked on any other); 0 returns to raw access.
ZJHOST_API void fm1430(const int* fid, const int* header_words, int* status);
// Item of the file: 1, 13, 14 (and the other header words 1..16) from the header;
// 6 the file length in halfwords. 13 gives FM_STATUS_NO_MACHINE when the word is 0.
ZJHOST_API void fm1440(const int* fid, const int* item, int* value, int* status);
// Item 10: the file's name, NUL-terminated, into `name` (at least FM_NAME_SIZE chars).
ZJHOST_API void fm1440(const int* fid, const int* item, char* name, int* status);
// Open by name (mode FM_MODE_*, file type); the identifier out, negative on failure
// (1020000 - the CFI_ERR_* status).
ZJHOST_API void fm1000(const char* name, const int* mode, const int* file_type, int* fid);
// A file specification turned into a host file name. Mode 2: the name part (after the
// last '/', '\\', ']' or ':'), blanks trimmed; any other mode: the whole name
// with blanks trimmed. Nothing is opened.
ZJHOST_API void fm1850(const FSPEC* specification, const int* mode, FSPEC* name);
// Name checks of the oldest write path (recorded; status 0).
ZJHOST_API void fm1830(const int* length, const int* mode, const char* name, int* status);
ZJHOST_API void fm1831(const int* length, const int* mode, const char* name, int* status);

// Byte copy and compare at byte offsets (from 0); cmbyt gives 0 when the bytes are equal.
ZJHOST_API void mcbyt(const void* from, const int* from_offset, void* to, const int* to_offset, const int* count);
ZJHOST_API int cmbyt(const void* a, const int* a_offset, const void* b, const int* b_offset, const int* count);

// ---------------------------------------------------------------------------
// Temporary files and file names (statuses CFI_ERR_*; 0 success)
// ---------------------------------------------------------------------------
// The temporary directory: $TMPDIR when set and a directory, else /tmp. Out: a string
// from SM_alloc (the caller frees it with SM_free).
ZJHOST_API int CFI_ask_temporary_directory(char** directory);
// A name no other call of this process gives (no directory part); SM_alloc'ed.
ZJHOST_API int CFI_create_unique_filename(char** name);
// directory + "/" + name + the file type's extension (".prt" for type 2, ".udf" for 98,
// none for -1, else ".dat"); an empty directory gives the name alone; a name holding
// '/' or "..", or an empty one, gives CFI_ERR_NAME. SM_alloc'ed.
ZJHOST_API int CFI_merge_filespec(const char* directory, const char* name, int file_type, char** spec);
// Opens a file (mode FM_MODE_*; `flag` is accepted and ignored); the identifier out.
ZJHOST_API int CFI_open_file(const char* spec, int mode, int file_type, int flag, int* fid);
// Whether the name is a PDM ticket file (name ending ".tkt").
ZJHOST_API bool CFI_is_fms_prt_ticket_file(const char* name);
// Whether the file is a storage part file (header word 16 is 1).
ZJHOST_API bool CFI_is_storage_file(const char* name);
// Whether the type is a part-file type (2).
ZJHOST_API bool PART_is_part_file_type(int file_type);
// Download of a PDM ticket's files (recorded): result 0 and, in results[0], an
// SM_alloc'ed name queued by a test under this function's name (text answer);
// result 1 when none is queued.
ZJHOST_API int ZJMGR_download_files_from_uids(int count, const char* const* names, char** results);

// ---------------------------------------------------------------------------
// Storage part files (the host's structured container): a file with a
// file-manager header whose word 16 is 1, its data a part file.
// ---------------------------------------------------------------------------
struct PFEDIT_storage_file_s;
using PFEDIT_storage_file_t = PFEDIT_storage_file_s*;
// Opens for reading (access 1) or creates for writing (access 3); raises host error
// PFEDIT_ERR_NOT_STORAGE when the file is missing or not a storage file (reading), or
// cannot be created. The file is opened with header access.
ZJHOST_API PFEDIT_storage_file_t PFEDIT_open_storage_file(const char* name, int file_type, int access);
// The halfword-file identifier of an open storage file (-1 for null).
ZJHOST_API int PFEDIT_ask_storage_file_id(PFEDIT_storage_file_t file);
// Closes it (mode 1 also deletes a file opened for writing); null does nothing.
ZJHOST_API void PFEDIT_close_storage_file(PFEDIT_storage_file_t file, int mode);

// ---------------------------------------------------------------------------
// Part-file streams and the part reader
// ---------------------------------------------------------------------------
// The host's tag file of a part being loaded (handed to RM_create_part).
struct TAG_file_s {
  unsigned id = 0;
};

namespace Orv::Part {

// A part file being read or written: a halfword file (or a storage file) and the
// words the part-file open keeps. Reference counted: PART_create_stream gives one
// reference; AddReference adds one; PART_abort_part_file and PART_free_stream each
// drop one, and the stream is deleted when none is left.
class ZJHOST_API PartFileStream {
 public:
  void AddReference();
  // Attaches the halfword file `fid` (-1 detaches; the old file is not closed).
  void SetCfiStream(int fid);
  // Attaches a storage file (null detaches; it is not closed).
  void SetStorage(PFEDIT_storage_file_t storage);
  PFEDIT_storage_file_t Storage() const { return storage_; }
  // The current file identifier, -1 when detached (the word at byte 20 of the host's stream).
  int CfiStream() const { return fid_; }
  // The file type after a plain open (word at byte 24).
  int PlainFileType() const { return plain_type_; }
  void SetPlainFileType(int type) { plain_type_ = type; }
  // Header word 1 during a plain open, the file type after a storage open (word at byte 28).
  int HeaderWord() const { return header_word_; }
  void SetHeaderWord(int value) { header_word_ = value; }
  // The file identifier of the oldest write path (word at byte 12) and its flag (byte 31).
  int WriteFileId() const { return write_fid_; }
  void SetWriteFileId(int fid) { write_fid_ = fid; }
  unsigned char WriteFlag() const { return write_flag_; }
  void SetWriteFlag(unsigned char flag) { write_flag_ = flag; }
  int References() const { return references_; }

  // Stand-in state (use the functions below to create and release streams).
  int references_ = 1;
  int fid_ = -1;
  int plain_type_ = 0;
  int header_word_ = 0;
  int write_fid_ = -1;
  unsigned char write_flag_ = 0;
  PFEDIT_storage_file_t storage_ = nullptr;
};

// The host's part reader handed to the pre-V10 entity reader: the stream it reads
// and the tag file of the part it loads.
class ZJHOST_API Reader {
 public:
  explicit Reader(PartFileStream* stream = nullptr) : stream_(stream) {}
  PartFileStream* Stream() const { return stream_; }
  TAG_file_s* TagFile() { return &tag_file_; }

 private:
  PartFileStream* stream_;
  TAG_file_s tag_file_{};
};

}  // namespace Orv::Part

ZJHOST_API Orv::Part::PartFileStream* PART_create_stream();
// Drops a reference (closing nothing); deletes the stream at none.
ZJHOST_API void PART_free_stream(Orv::Part::PartFileStream* stream);
ZJHOST_API int PART_ask_file_id(const Orv::Part::PartFileStream* stream);
// Closes the stream's file (fm1400 mode 0, or the storage file), sets its identifier
// to -1 and drops a reference (the stream is deleted at none: AddReference first to keep it).
ZJHOST_API void PART_abort_part_file(Orv::Part::PartFileStream* stream);
// Pattern files: header (L + 1 halfwords), the pattern value (32-bit, in the file's
// representation), the pattern data, the trailer. Moves the input to the pattern data
// (after the header counted by header[0], local order, and the value) and gives the
// value decoded in the current source representation; status 1 when the value is not
// above 0 (no pattern data), a negative file status on a failed read.
ZJHOST_API void PART_seek_to_pattern(const int* fid, const std::int16_t* header, int* pattern_value, int* status);

// ---------------------------------------------------------------------------
// Machine representations
//   1  little-endian, IEEE reals (the local representation)
//   2  big-endian, IEEE reals
//   4  big-endian, reals of the old format of the stand-in: IEEE bits with the two
//      32-bit halves of a double, and the two 16-bit halves of a single, swapped
// ---------------------------------------------------------------------------
constexpr int MACH_REP_LOCAL = 1;
constexpr int MACH_REP_BIG_ENDIAN = 2;
constexpr int MACH_REP_FOREIGN = 4;

ZJHOST_API void mach_ftn_get_source(int* rep);
ZJHOST_API void mach_ftn_set_source(const int* rep);
ZJHOST_API void mach_ftn_get_dest(int* rep);
ZJHOST_API void mach_ftn_set_dest(const int* rep);
ZJHOST_API void mach_ftn_local(int* rep);
// Switches conversion by source and destination; out non-zero when they differ.
ZJHOST_API void mach_ftn_set_conversion(int* conversion);
ZJHOST_API void mach_ftn_set_revision(const int* revision);
ZJHOST_API void mach_ftn_get_revision(int* revision);
// A halfword from the source byte order to the local one (swapped when they differ).
ZJHOST_API std::int16_t MACH_convert_short(std::int16_t value);
ZJHOST_API void MACH_convert_shorts(int count, std::int16_t* values);
// 0 little-endian, 1 big-endian.
ZJHOST_API int MACH_ask_local_byte_order();
// rep[0] the identifier, rep[1] the byte order, rep[2] the number format (1 IEEE), rep[3] 0.
ZJHOST_API void MACH_ask_local_representation(int* rep);

// Field copies from the file cvp1[0] (source representation) to the file cvp1[1]
// (destination representation); status 0, FM_STATUS_EOF at the end of the input
// (nothing written), another negative file status, or FM_STATUS_BAD_REPRESENTATION.
// Values given back are in local form.
ZJHOST_API void cvp501(int* status);                // 16-bit integer
ZJHOST_API void cvp505(int* value, int* status);    // 16-bit integer, value back (sign-extended)
ZJHOST_API void cvp502(int* status);                // one halfword of two characters, unchanged
ZJHOST_API void cvp503(int* value, int* status);    // 32-bit integer, value back
ZJHOST_API void cvp506(int* status);                // 32-bit value
ZJHOST_API void cvp507(float* value, int* status);  // 32-bit real, value back
ZJHOST_API void cvp504(int* status);                // 64-bit real
// One byte unchanged (fm1103 on the input, fm1203 on the output; a positive write status is success).
ZJHOST_API void cvp_copy_byte(int* status);

namespace zjhost::files {

// Ints of the block cvp1.
constexpr int kCvpInputId = 0;
constexpr int kCvpOutputId = 1;
// Int 0 of pfcom: the file identifier of the 16-bit readers.
constexpr int kPfcomFileId = 0;
// Byte offset of the pattern flag in the block patern.
constexpr int kPaternFlagOffset = 972;

// Number of files the halfword routines hold open (tests check that every path closes).
ZJHOST_API int open_file_count();
// Whether the identifier names an open file.
ZJHOST_API bool is_open(int fid);
// The name an open file was opened under ("" when none).
ZJHOST_API const char* file_name(int fid);
// Number of part-file streams alive.
ZJHOST_API int live_stream_count();

// Encodes / decodes fields in a representation (used by the field copies and the
// test builder). Integers: a 16-bit halfword in the representation's byte order; a
// 32-bit value as two such halfwords, the high one first. Reals: the bytes of the
// IEEE value in the representation's byte order (local: exactly the bytes of a local
// float or double), with the halves swapped in representation 4. Unknown
// representations give false.
ZJHOST_API bool rep_known(int rep);
ZJHOST_API int rep_byte_order(int rep);  // 0 little, 1 big, -1 unknown
ZJHOST_API bool encode_i16(int rep, std::int16_t v, unsigned char out[2]);
ZJHOST_API bool encode_i32(int rep, std::int32_t v, unsigned char out[4]);  // two halfwords, high first
ZJHOST_API bool encode_f32(int rep, float v, unsigned char out[4]);
ZJHOST_API bool encode_f64(int rep, double v, unsigned char out[8]);
ZJHOST_API bool decode_i16(int rep, const unsigned char in[2], std::int16_t* v);
ZJHOST_API bool decode_i32(int rep, const unsigned char in[4], std::int32_t* v);
ZJHOST_API bool decode_f32(int rep, const unsigned char in[4], float* v);
ZJHOST_API bool decode_f64(int rep, const unsigned char in[8], double* v);

}  // namespace zjhost::files

// ---------------------------------------------------------------------------
// File names of real files
// ---------------------------------------------------------------------------
// A file name made absolute (relative names join the current directory); the file
// need not exist. SM_alloc'ed; null for a null or empty name or one of 4096
// characters or more. The file type is accepted as given.
ZJHOST_API char* CFI_expand_filename(const char* name, int file_type);
// Whether the name is an existing regular file.
ZJHOST_API bool CFI_is_file(const char* name);
// 0 when the name is an existing directory, else CFI_ERR_NOT_FOUND.
ZJHOST_API int CFI_ask_directory_exist(const char* name);
// The services below (and CFI_ask_directory_exist) take "\" as a folder separator
// too, as the host does on every platform.
// 0 when the name is an existing regular file, else CFI_ERR_NOT_FOUND.
ZJHOST_API int CFI_ask_file_exist(const char* name);
// The name without its folders (after the last "/" or "\"), SM_alloc'ed into *name;
// CFI_ERR_NAME (null out) for a null name or one that ends in a separator or is empty.
ZJHOST_API int CFI_get_simple_name(const char* path, int file_type, char** name);
// Deletes a regular file: 0, or CFI_ERR_NOT_FOUND / CFI_ERR_ACCESS.
ZJHOST_API int CFI_delete_file(const char* name, int file_type);
// Deletes a folder with everything in it (recorded). Only an absolute folder strictly
// inside the temporary directory is deleted: any other name gives CFI_ERR_ACCESS and
// touches nothing; a folder that does not exist gives CFI_ERR_NOT_FOUND.
ZJHOST_API int CFI_delete_directory_recursively(const char* name);
namespace zjhost::files {
// A name with "\" taken as "/" and "." and ".." folded (the form the services use).
ZJHOST_API std::string native_name(const char* name);
}  // namespace zjhost::files

// ---------------------------------------------------------------------------
// Load data of an old part: what the loader hands the section readers with a
// stream channel. PSLOAD_for_all_bodies calls `fn` with each Kernix body of the
// part (the kernel's bodies, in creation order, taken before the first call so a
// body stripped meanwhile is still passed once).
// ---------------------------------------------------------------------------
namespace Orv {
class ZJHOST_API PSLOAD_data {
 public:
  tag_t part = NULL_TAG;
};
}  // namespace Orv
using PSLOAD_body_fn = void (*)(int body, void* context);
ZJHOST_API void PSLOAD_for_all_bodies(Orv::PSLOAD_data* data, PSLOAD_body_fn fn, void* context);

// ---------------------------------------------------------------------------
// Work files of the old routines: named lists of tags ("SRFFIL", "ELSCR   " ...)
// ---------------------------------------------------------------------------
// Opens the work file of that name, empty, and gives its identifier (>= 1).
// Opening a name that is open already is a misuse.
ZJHOST_API void wf101(const char* name, int* file);
// Appends a tag.
ZJHOST_API void wf224(const int* file, const tag_t* value);
// Entry `index` (1-based) of the work file; 0 past the end.
ZJHOST_API void wf214(const int* file, const int* index, tag_t* value);
// The number of entries.
ZJHOST_API void wf230(const int* file, int* count);
// Closes the work file; its entries and words are gone.
ZJHOST_API void wf131(const int* file);
// Closes the work file as wf131 does (the close of the region work file "SREIDF").
ZJHOST_API void wf130(const int* file);
// Words of a work file ("PEFILE"): ints and reals appended at its end and read back
// from a read position. The words lie on a temporary file, made at the first word
// written or position taken, counted by open_file_count() until the work file closes.
ZJHOST_API void wf222(const int* file, const int* count, const int* values);
ZJHOST_API void wf223(const int* file, const int* count, const double* values);
// Reading past the end gives zeros and is a misuse.
ZJHOST_API void wf212(const int* file, const int* count, int* values);
ZJHOST_API void wf213(const int* file, const int* count, double* values);
// wf242: for a work file, its current position (the end of its words, in bytes); for
// a work set of the old FEM module (fem.h, identifiers from 1), opens the set for
// filling. wf241: for a work file, sets the read position; for a work set, closes it.
ZJHOST_API void wf242(const int* id, int* position = nullptr);
ZJHOST_API void wf241(const int* id, const int* position = nullptr);
namespace zjhost::files {
// Work files open now.
ZJHOST_API int open_work_files();
}  // namespace zjhost::files

// ---------------------------------------------------------------------------
// Renaming files and checking folders (shading environment lists); "\" is a folder
// separator as for the file-name services above.
// ---------------------------------------------------------------------------
// Renames a regular file: 0, CFI_ERR_NOT_FOUND (no such file), CFI_ERR_EXISTS (the
// new name is taken and `replace` is 0: nothing is overwritten), CFI_ERR_NAME (a null
// or empty name), CFI_ERR_ACCESS (the system refused).
ZJHOST_API int CFI_rename_file(const char* from, int replace, const char* to);
// 0 when the folder is named by fewer than `max_length` characters and exists as a
// directory; CFI_ERR_NAME for a null, empty or too long name, else CFI_ERR_NOT_FOUND.
ZJHOST_API int CFI_validate_directory_specification(const char* folder, int max_length);

// ---------------------------------------------------------------------------
// Attribute work file 5 of the old attribute routines: string attributes written as
// records and created on an entity in one go
// ---------------------------------------------------------------------------
// The work-file identifier of attribute work file 5.
constexpr int kAttributeWorkFile = 5;
// Mode 1 opens attribute work file 5, empty (opening it while open is a misuse); its
// records are written with wf222 (ints) under the identifier kAttributeWorkFile, and
// wf130 ends the writing, the records staying. Mode 2 closes it and its records go
// (closing it while closed is a misuse). Other modes are a misuse.
ZJHOST_API void at033(const int* mode);
// Creates `count` string attributes on the entity from the first records of attribute
// work file 5 (ES_add_attribute). A record is a title and a value, each an int length
// followed by its characters two a word (in the word's first two bytes); a value ends
// at its first zero character. Fewer records than `count`, a negative length or a file
// that is not open is a misuse (nothing more is created).
ZJHOST_API void at041x(const tag_t* entity, const int* count);
