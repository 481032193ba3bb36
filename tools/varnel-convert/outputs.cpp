#include "outputs.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>

namespace varnel_convert {

namespace {

// The temporary files a signal removes: fixed storage, set before the file is made
// and read by the handler, which may call only what is safe in a signal handler.
constexpr int kMostTemporaryFiles = 8;
char temporary_names[kMostTemporaryFiles][PATH_MAX];
volatile sig_atomic_t temporary_in_use[kMostTemporaryFiles];

// (SIGPIPE: a pipe or FIFO written whose reader has gone.)
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void remove_temporary_files_and_end(int signal_number) {
  for (int k = 0; k < kMostTemporaryFiles; ++k)
    if (temporary_in_use[k] != 0) ::unlink(temporary_names[k]);
  // End as the signal would have: its default action, once this handler returns and
  // the signal is no longer blocked.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Holds off the cleaned signals while the table of temporary files changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kCleanedSignals) sigaddset(&held, s);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The entry of the table holding `name`, or -1 (the signals held).
int entry_of(const std::string& name) {
  for (int k = 0; k < kMostTemporaryFiles; ++k)
    if (temporary_in_use[k] != 0 && name == temporary_names[k]) return k;
  return -1;
}

std::string errno_text(int error) { return std::strerror(error); }

// The whole of `text` into the open `fd`: 0, or the errno of the write that failed.
int write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A temporary file with the text, beside `file`, that keeps `file`'s mode and owner
// when it replaces one. Empty, or what went wrong after `head`.
std::string stage(const std::string& head, const std::string& file, const std::string& text, std::string* temp) {
  *temp = temp_name(file);
  if (temp->empty()) return head + errno_text(ENAMETOOLONG);
  const int fd = make_temporary_file(*temp);
  if (fd < 0) {
    const int error = errno;
    temp->clear();
    return head + errno_text(error);
  }
  // The mode a new file would get; an existing file keeps its own, and its owner.
  struct stat st {};
  mode_t mode = 0;
  const bool replaces = ::stat(file.c_str(), &st) == 0;
  if (replaces) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string error;
  if (const int failed = write_all(fd, text); failed != 0) error = head + errno_text(failed);
  // (The owner first: a change of owner may clear the mode's set-id bits. A user who
  // may not give the file its owner gives it its group if allowed, else keeps both.)
  if (error.empty() && replaces && ::fchown(fd, st.st_uid, st.st_gid) != 0 &&
      (errno != EPERM || (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM)))
    error = head + errno_text(errno);
  if (error.empty() && ::fchmod(fd, mode) != 0) error = head + errno_text(errno);
  if (error.empty() && ::fsync(fd) != 0) error = head + errno_text(errno);
  if (::close(fd) != 0 && error.empty()) error = head + errno_text(errno);
  if (!error.empty()) {
    remove_temporary_file(*temp);
    temp->clear();
  }
  return error;
}

}  // namespace

bool written_in_place(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string write_standard_output(const std::string& text) {
  // (A standard output the run was started without is held by /dev/null opened for
  // reading only: the write fails as on a closed one.)
  if (const int error = write_all(STDOUT_FILENO, text); error != 0) return errno_text(error);
  return {};
}

bool standard_output_writable() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags == -1) return false;
  if ((flags & O_ACCMODE) != O_RDONLY) return true;
  errno = EBADF;
  return false;
}

void hold_closed_standard_files() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

void remove_temporary_files_on_signals() {
  struct sigaction action {};
  action.sa_handler = remove_temporary_files_and_end;
  sigemptyset(&action.sa_mask);
  for (int s : kCleanedSignals) sigaddset(&action.sa_mask, s);
  for (int s : kCleanedSignals) {
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> link_chain(std::string path) {
  // The system's own bound on the links one name may pass through.
  constexpr int kMostLinks = 40;
  std::vector<std::string> chain;
  struct stat st {};
  for (int links = 0; links <= kMostLinks; ++links) {
    chain.push_back(path);
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return chain;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // (A link gone or changed since: the name is used as it is, and opening it tells.)
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return chain;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : folder_of(path) + "/" + target;
  }
  return {};
}

std::string link_target(const std::string& path) {
  const std::vector<std::string> chain = link_chain(path);
  return chain.empty() ? std::string() : chain.back();
}

std::string temp_name(const std::string& file, std::size_t most_bytes) {
  constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
  const std::size_t slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  std::string last = file.substr(folder.size());
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  std::size_t limit = most > static_cast<long>(kSuffix) ? static_cast<std::size_t>(most) : NAME_MAX;
  if (most_bytes != 0) {
    if (folder.size() + 1 + kSuffix > most_bytes) return {};
    limit = std::min(limit, most_bytes - folder.size());
  }
  if (last.size() + kSuffix > limit) last.resize(limit - kSuffix);
  return folder + last + ".XXXXXX";
}

int make_temporary_file(std::string& name) {
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const SignalsHeld held;
  int entry = -1;
  for (int k = 0; k < kMostTemporaryFiles && entry < 0; ++k)
    if (temporary_in_use[k] == 0) entry = k;
  if (entry < 0) {
    errno = EMFILE;
    return -1;
  }
  std::memcpy(temporary_names[entry], name.c_str(), name.size() + 1);
  const int fd = ::mkstemp(temporary_names[entry]);
  if (fd < 0) return -1;
  temporary_in_use[entry] = 1;
  name = temporary_names[entry];
  return fd;
}

void remove_temporary_file(const std::string& name) {
  const SignalsHeld held;
  const int entry = entry_of(name);
  if (entry < 0) return;
  ::unlink(temporary_names[entry]);
  temporary_in_use[entry] = 0;
}

void remove_temporary_files() {
  const SignalsHeld held;
  for (int k = 0; k < kMostTemporaryFiles; ++k)
    if (temporary_in_use[k] != 0) {
      ::unlink(temporary_names[k]);
      temporary_in_use[k] = 0;
    }
}

int rename_temporary_file(const std::string& name, const std::string& file) {
  const SignalsHeld held;
  if (std::rename(name.c_str(), file.c_str()) != 0) return errno;
  if (const int entry = entry_of(name); entry >= 0) temporary_in_use[entry] = 0;
  return 0;
}

std::string check_replaceable(const std::string& head, const std::string& file) {
  const std::string folder = folder_of(file);
  struct stat st {}, in {};
  if (::stat(folder.c_str(), &st) != 0) return head + "no folder " + folder + ": " + errno_text(errno);
  if (!S_ISDIR(st.st_mode)) return head + folder + " is not a folder";
  std::string probe = temp_name(file);
  const int fd = probe.empty() ? -1 : make_temporary_file(probe);
  if (fd < 0)
    return head + "no new file can be made in its folder " + folder + ": " +
           errno_text(probe.empty() ? ENAMETOOLONG : errno);
  ::close(fd);
  remove_temporary_file(probe);
  // A folder with the sticky bit (as the system's temporary folder has) lets only the
  // owner of a file, or of the folder, put another file in its place.
  const uid_t user = ::geteuid();
  if ((st.st_mode & S_ISVTX) != 0 && user != 0 && st.st_uid != user && ::lstat(file.c_str(), &in) == 0 &&
      in.st_uid != user)
    return head + "its folder " + folder + " lets only the file's owner replace it (the folder's sticky bit)";
  return {};
}

std::string write_outputs(const std::vector<Output>& outputs,
                          const std::function<std::string(const std::string&)>& clash) {
  struct Staged {
    const Output* output;
    std::string head;
    std::string file;    // the end of the name's chain of links
    std::string temp;    // empty: written in place
    std::string backup;  // a second name of the file replaced, beside it; empty: none kept
    bool existed = false;
    bool renamed = false;
  };
  std::vector<Staged> staged;
  auto give_up = [&staged](const std::string& why) {
    for (const Staged& s : staged) {
      if (!s.temp.empty()) remove_temporary_file(s.temp);
      if (!s.backup.empty()) remove_temporary_file(s.backup);
    }
    return why;
  };
  // Every file whole beside the file it replaces. (A refusal of storage on the way
  // leaves by an exception: remove_temporary_files removes what is made.)
  for (const Output& output : outputs) {
    Staged s{&output, "cannot write " + output.path + " (" + output.option + "): ", {}, {}, {}, false, false};
    if (!written_in_place(output.path)) {
      s.file = link_target(output.path);
      if (s.file.empty()) return give_up(s.head + "a loop of symbolic links");
      if (std::string why = stage(s.head, s.file, *output.text, &s.temp); !why.empty()) return give_up(why);
    }
    staged.push_back(std::move(s));
  }
  // Then the devices and pipes, which cannot be put back: a failure there still
  // leaves every file as it was.
  for (const Staged& s : staged) {
    if (!s.temp.empty()) continue;
    const int fd = ::open(s.output->path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int error = fd < 0 ? errno : write_all(fd, *s.output->text);
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return give_up(s.head + errno_text(error));
  }
  // The chains followed again: a link changed during the run leads the file where it
  // leads now (a link retargeted again and again is given up).
  constexpr int kMostTries = 3;
  for (Staged& s : staged) {
    if (s.temp.empty()) continue;
    for (int tries = 1;; ++tries) {
      const std::string now = link_target(s.output->path);
      if (now == s.file) break;
      if (now.empty()) return give_up(s.head + "a loop of symbolic links");
      if (tries == kMostTries)
        return give_up(s.head + "its symbolic link changed again and again while the file was written");
      remove_temporary_file(s.temp);
      s.temp.clear();
      s.file = now;
      if (std::string why = stage(s.head, s.file, *s.output->text, &s.temp); !why.empty()) return give_up(why);
    }
    if (std::string why = clash(s.file); !why.empty()) return give_up(s.head + why);
  }
  // Each file replaced is kept by a second name beside it until every file is in
  // place, to be put back when a later one cannot be. (A name is taken as a new file's
  // and then given to the old file; a file that cannot get a second name, a file
  // system without them, is renamed last.)
  for (Staged& s : staged) {
    if (s.temp.empty()) continue;
    struct stat st {};
    s.existed = ::lstat(s.file.c_str(), &st) == 0;
    if (!s.existed) continue;
    s.backup = temp_name(s.file);
    const int fd = s.backup.empty() ? -1 : make_temporary_file(s.backup);
    if (fd < 0) {
      s.backup.clear();
      continue;
    }
    ::close(fd);
    if (::unlink(s.backup.c_str()) != 0 || ::link(s.file.c_str(), s.backup.c_str()) != 0) {
      remove_temporary_file(s.backup);
      s.backup.clear();
    }
  }
  std::stable_partition(staged.begin(), staged.end(), [](const Staged& s) { return !s.existed || !s.backup.empty(); });
  // The renames, and putting back what a failed one leaves: no signal between the
  // first and the last, so that a run ended by one leaves every file as it was or
  // every file new.
  int failed = 0;
  const Staged* failing = nullptr;
  std::vector<const Staged*> not_put_back;
  not_put_back.reserve(staged.size());
  {
    const SignalsHeld held;
    for (Staged& s : staged) {
      if (s.temp.empty()) continue;
      if (const int error = rename_temporary_file(s.temp, s.file); error != 0) {
        failed = error;
        failing = &s;
        break;
      }
      s.temp.clear();
      s.renamed = true;
#ifdef VARNEL_CONVERT_FAULT_HOOKS
      // (Test builds: VARNEL_CONVERT_SIGNAL_AFTER_RENAME=n sends signal n once the
      // first file is in place; it comes once the last one is.)
      if (const char* sig = std::getenv("VARNEL_CONVERT_SIGNAL_AFTER_RENAME"); sig != nullptr) {
        ::unsetenv("VARNEL_CONVERT_SIGNAL_AFTER_RENAME");
        ::raise(std::atoi(sig));
      }
#endif
    }
    for (Staged& s : staged) {
      if (!s.renamed || failed == 0) continue;
      // (The old file by its second name back in its place; a file that was not there
      // goes again.)
      const bool back = !s.backup.empty()  ? rename_temporary_file(s.backup, s.file) == 0
                        : !s.existed       ? ::unlink(s.file.c_str()) == 0
                                           : false;
      if (back) s.backup.clear();
      else not_put_back.push_back(&s);
    }
    for (Staged& s : staged)
      if (!s.backup.empty()) {
        remove_temporary_file(s.backup);
        s.backup.clear();
      }
  }
  if (failing == nullptr) return {};
  std::string why = failing->head + errno_text(failed);
  for (const Staged* s : not_put_back)
    why += "; " + s->output->path + " (" + s->output->option + ") was replaced already and could not be put back";
  return give_up(why);
}

}  // namespace varnel_convert
