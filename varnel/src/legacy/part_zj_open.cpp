// The part-file open of the host's part loader: a storage part file, or a plain part
// file of 16-bit halfwords, converted to a temporary copy in the local machine
// representation when it was written on a machine of another number format.

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "core/pre_v10.h"
#include "support/support.h"
#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/part_zj_open";
constexpr int kOpenLine = 418;
constexpr int kAssertLine = 366;
constexpr int kStorageLine = 374;
constexpr int kPlainLine = 402;

// Header words of a plain part file (fm1440 after 16-word header access).
constexpr int kWordKept = 1;
constexpr int kWordMachine = 13;
constexpr int kWordLevel = 14;
// Absolute halfword of the byte-order probe of files older than level 11.
constexpr int kProbePosition = 8;

// Statuses 1020001 .. 1020188 of the file interface become -1 .. -188.
int map_cfi_status(int status) {
  if (status >= CFI_ERR_FIRST && status <= CFI_ERR_LAST) return 1020000 - status;
  return status;
}

void close_file(int fid) {
  const int mode = 0;
  int status = 0;
  fm1400(&fid, &mode, &status);
}

// On an error path: closes the file the stream reads and detaches it; failures are
// recorded, the caller's error goes on.
void give_up_file(int fid, Orv::Part::PartFileStream* stream) {
  if (fid >= 0) varnel::clean_up("fm1400", [fid] { close_file(fid); });
  varnel::clean_up("SetCfiStream", [stream] { stream->SetCfiStream(-1); }, true);
}

// Gives up the file the stream holds after a storage open whose conversion failed
// (the stream keeps the caller's reference).
void give_up_storage(Orv::Part::PartFileStream* stream) {
  if (varnel::clean_up("AddReference", [stream] { stream->AddReference(); })) {
    varnel::clean_up("PART_abort_part_file", [stream] { PART_abort_part_file(stream); });
    return;
  }
  // Without a reference of its own the stream stays; only its file goes.
  PFEDIT_storage_file_t storage = stream->Storage();
  if (storage != nullptr)
    varnel::clean_up("PFEDIT_close_storage_file", [storage] { PFEDIT_close_storage_file(storage, 0); });
  varnel::clean_up("SetStorage", [stream] { stream->SetStorage(nullptr); }, true);
  varnel::clean_up("SetCfiStream", [stream] { stream->SetCfiStream(-1); }, true);
}

}  // namespace

void part_open_storage_file(const char* name, int file_type, bool write, Orv::Part::PartFileStream* stream) {
  if (MACH__checking_level >= 1 && file_type != CFI_UDF_TYPE && !PART_is_part_file_type(file_type)) {
    ERROR_assertion_failed(kSourceFile, kAssertLine, "file_type == CFI_UDF_TYPE || PART_is_part_file_type(file_type)");
  }
  PFEDIT_storage_file_t storage = nullptr;
  try {
    storage = PFEDIT_open_storage_file(name, file_type, write ? 3 : 1);
    stream->SetStorage(storage);
    stream->SetCfiStream(PFEDIT_ask_storage_file_id(storage));
    stream->SetHeaderWord(file_type);
  } catch (...) {
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSourceFile, kStorageLine);
    if (storage != nullptr) {
      varnel::clean_up("PFEDIT_close_storage_file", [storage] { PFEDIT_close_storage_file(storage, 1); });
      varnel::clean_up("SetCfiStream", [stream] { stream->SetCfiStream(-1); }, true);
    }
    varnel::clean_up("SetStorage", [stream] { stream->SetStorage(nullptr); }, true);
    e.reThrow();
  }
}

namespace {

// The plain open after the file is open (P1's header access to P6). A failure status
// closes the file; the caller closes it when an error is raised. `handed` says when
// the file was handed to the conversion, after which the stream names what is open.
int plain_open_checks(int fid, int file_type, bool convert, PART_open_mode_t mode,
                      Orv::Part::PartFileStream* stream, bool* handed) {
  int status = 0;
  stream->SetCfiStream(fid);
  const int header_words = FM_HEADER_HALFWORDS;
  fm1430(&fid, &header_words, &status);
  if (status != 0) {
    close_file(fid);
    return status;
  }

  // P2: the kept word and the format level.
  int value = 0;
  int level = 0;
  const int kept_item = kWordKept;
  const int level_item = kWordLevel;
  fm1440(&fid, &kept_item, &value, &status);
  if (status == 0) {
    stream->SetHeaderWord(value);
    fm1440(&fid, &level_item, &level, &status);
  }
  if (status != 0) {
    close_file(fid);
    return status;
  }

  // P3, P4: the machine that wrote the file, when a conversion may be needed.
  int machine = 0;
  if (level < 16 || convert) {
    if (level >= 11) {
      const int machine_item = kWordMachine;
      fm1440(&fid, &machine_item, &machine, &status);
      if (status == FM_STATUS_NO_MACHINE) {
        machine = 0;
        status = 0;
      } else if (status != 0) {
        close_file(fid);
        return status;
      }
    } else if (mode == PART_OPEN_MODE_READ_FOREIGN) {
      machine = 2;
    } else {
      int here = 0;
      const int probe = kProbePosition;
      std::int16_t length = 0;
      const int one = 1;
      fm1310a(&fid, &here, &status);
      if (status == 0) fm1311a(&fid, &probe, &status);
      if (status == 0) fm1107(&fid, &one, &length, &status);
      if (status == 0) fm1311a(&fid, &here, &status);
      if (status != 0) {
        close_file(fid);
        return status;
      }
      if (length > 256) machine = 4;
    }
  }

  // P5: convert to a local copy; the stream then reads the copy. What is opened here
  // is a part file, so the whole file is copied: the reduced pattern-file walk would
  // drop its entities.
  if (machine != 0) {
    *handed = true;
    const int result = PART_convert_zj_partfile(stream, file_type, /*pattern=*/false, machine);
    if (result != 0) return result;
    fid = stream->CfiStream();
  }

  // P6: the data must start as a 16-bit part file: a count outside 13..268 and the magic.
  std::int16_t start[4] = {0, 0, 0, 0};
  const int four = 4;
  fm1320(&fid, &status);
  if (status == 0) fm1107(&fid, &four, start, &status);
  if (status != 0) {
    close_file(fid);
    return status;
  }
  if ((start[0] >= 13 && start[0] <= 268) || std::memcmp(start + 1, "ZJII", 4) != 0) {
    close_file(fid);
    return PART16_READ_FAILED;
  }
  fm1320(&fid, &status);
  if (status != 0) {
    close_file(fid);
    return status;
  }
  return 0;
}

}  // namespace

int part_open_plain_file(const char* name, int file_type, bool convert, PART_open_mode_t mode,
                         Orv::Part::PartFileStream* stream) {
  // P1: open and set header access.
  stream->SetHeaderWord(0);
  stream->SetCfiStream(-1);
  int fid = -1;
  int status = map_cfi_status(CFI_open_file(name, FM_MODE_READ, file_type, 1, &fid));
  if (status != 0) return status;
  bool handed = false;
  try {
    return plain_open_checks(fid, file_type, convert, mode, stream, &handed);
  } catch (...) {
    // A service that raised leaves no file open: the one opened here, or (once the
    // conversion had it) the one the stream names, which is the copy or none.
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSourceFile, kPlainLine);
    give_up_file(handed ? stream->CfiStream() : fid, stream);
    e.reThrow();
  }
}

int part_open_plain_file_for_write(const char* name, int file_type, int* fid) {
  // The oldest release kept the name in a buffer of 256 characters: a longer name is
  // refused rather than cut.
  const std::size_t length = std::strlen(name);
  if (length >= 256) return -static_cast<int>(CFI_ERR_NAME - 1020000);
  const int name_length = static_cast<int>(length);
  int status = 0;
  if (file_type == CFI_UDF_TYPE) {
    const int check = 2;
    fm1831(&name_length, &check, name, &status);
  } else {
    const int check = 0;
    fm1830(&name_length, &check, name, &status);
  }
  if (status < 0) return status;
  const int create = FM_MODE_CREATE;
  fm1000(name, &create, &file_type, fid);
  if (*fid < 0) return *fid;
  const int header_words = FM_HEADER_HALFWORDS;
  fm1430(fid, &header_words, &status);
  return 0;
}

int PART_open_zj_partfile(const char* name, PART_open_mode_t mode, int file_type, bool convert,
                          Orv::Part::PartFileStream* stream) {
  if (zjhost::GlobalBlock* patern = zjhost::block("patern")) patern->set_int(zjhost::files::kPaternFlagOffset, 0);

  if (mode == PART_OPEN_MODE_WRITE) {
    part_open_storage_file(name, file_type, true, stream);
    return 0;
  }

  std::string path = name != nullptr ? name : "";
  const int type = file_type == 0 ? FM_PART_FILE_TYPE : file_type;
  bool storage_open = false;
  try {
    part_open_storage_file(path.c_str(), type, false, stream);
    storage_open = true;
  } catch (...) {
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSourceFile, kOpenLine);
    if (e.askCode() != PFEDIT_ERR_NOT_STORAGE) e.reThrow();
    if (CFI_is_fms_prt_ticket_file(path.c_str())) {
      const char* names[1] = {path.c_str()};
      char* results[1] = {nullptr};
      if (ZJMGR_download_files_from_uids(1, names, results) == 0 && results[0] != nullptr) path = results[0];
      if (results[0] != nullptr) SM_free(results[0]);
    }
  }

  if (storage_open) {
    if (!convert) return 0;
    int result = 0;
    try {
      int fid = stream->CfiStream();
      int machine = 0;
      int status = 0;
      const int machine_item = kWordMachine;
      fm1440(&fid, &machine_item, &machine, &status);
      result = status;
      // A storage part file is a part file too: copied whole (see the plain open).
      if (status == 0) result = PART_convert_zj_partfile(stream, file_type, /*pattern=*/false, machine);
    } catch (...) {
      Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
      e.AddFileAndLine(kSourceFile, kOpenLine);
      result = -1;
      give_up_storage(stream);
      e.reThrow();
    }
    if (result != 0) give_up_storage(stream);
    return result;
  }

  const int result = part_open_plain_file(path.c_str(), type, convert, mode, stream);
  if (result != 0) {
    stream->SetCfiStream(-1);
  } else {
    stream->SetPlainFileType(type);
  }
  return result;
}
