// Reading a whole file or pipe into a string. (Copying a stream's buffer into a string
// stream would pass over storage refused on the way: the copy stops short and sets only
// the copy's failure, so that part of the text would pass for all of it.)
#pragma once
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <istream>
#include <string>

namespace varnel_convert {

// The most bytes an input of the run may hold (256 MiB): a pipe or a device that gives
// more (/dev/zero, which never ends) is refused once it has given that many, a file
// larger than that before the conversion runs.
constexpr std::size_t kMostInputBytes = std::size_t{256} << 20;

// The line's words for an input past kMostInputBytes.
inline std::string too_large_text() {
  return "it holds more than " + std::to_string(kMostInputBytes) + " bytes (256 MiB), the most an input may hold";
}

enum class ReadWhole { whole, failed, too_large };

// Appends everything `in` gives to `text`: `whole` once its end is met, `failed` when a
// read failed, `too_large` once it has given more than kMostInputBytes. Storage refused
// on the way leaves as std::bad_alloc.
inline ReadWhole read_whole(std::istream& in, std::string* text) {
  char block[1 << 16];
  std::size_t read = 0;
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    read += n;
    if (read > kMostInputBytes) return ReadWhole::too_large;
    text->append(block, n);
  }
  return in.bad() ? ReadWhole::failed : ReadWhole::whole;
}

// An input the host's own readers open by its name, held for them: a pipe or a device
// is read whole here, within kMostInputBytes, into a file in storage that they open by
// "/proc/self/fd/<n>"; a file is left to them by its own name.
class HeldInput {
 public:
  HeldInput() = default;
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;
  ~HeldInput() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Holds `path`: empty, or why it cannot be read ("cannot read <path>" goes before).
  std::string hold(const std::string& path) {
    name_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno);
    std::string text;
    switch (read_whole(in, &text)) {
      case ReadWhole::whole:
        break;
      case ReadWhole::failed:
        return "a read failed";
      case ReadWhole::too_large:
        return too_large_text();
    }
    fd_ = ::memfd_create("varnel-convert-input", MFD_CLOEXEC);
    if (fd_ < 0) return std::strerror(errno);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::strerror(n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
    name_ = "/proc/self/fd/" + std::to_string(fd_);
    return {};
  }

  // The name the host's readers open.
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace varnel_convert
