#include "host/outputs/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

namespace host {

namespace {

// What a path names before anything is written to it.
struct Target {
  enum class Kind { missing, regular, folder, standard_stream, other };
  Kind kind = Kind::missing;
  std::string commit_path;  // regular or missing: the name the file ends under
  int stream_fd = -1;       // standard_stream: 1 or 2
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string followed_links(const std::string& path) {
  std::filesystem::path at = path;
  // As many links as the kernel follows in one name.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code fault;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, fault))) break;
    const std::filesystem::path target = std::filesystem::read_symlink(at, fault);
    if (fault) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return at.string();
}

namespace {

// Truncating to its own size frees what a file holds past its end.
int give_back_reserve(int fd) {
  struct stat written;
  if (fstat(fd, &written) != 0 || ftruncate(fd, written.st_size) != 0) return errno;
  return 0;
}

Target classify(const std::string& path) {
  Target target;
  if (path == "-") {
    target.kind = Target::Kind::standard_stream;
    target.stream_fd = STDOUT_FILENO;
    return target;
  }
  target.commit_path = path;
  struct stat found;
  if (stat(path.c_str(), &found) != 0) {
    // Missing: any fault shows when opened. A link to a name where nothing
    // is yet stays a link: the file is made where it leads.
    target.commit_path = followed_links(path);
    return target;
  }
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (fstat(fd, &stream) == 0 && same_file(found, stream)) {
      target.kind = Target::Kind::standard_stream;
      target.stream_fd = fd;
      return target;
    }
  }
  if (S_ISDIR(found.st_mode)) {
    target.kind = Target::Kind::folder;
  } else if (S_ISREG(found.st_mode)) {
    target.kind = Target::Kind::regular;
    // A symbolic link to a file: the file is replaced and the link kept.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::error_code fault;
      const auto resolved = std::filesystem::canonical(path, fault);
      if (!fault) target.commit_path = resolved.string();
    }
  } else {
    target.kind = Target::Kind::other;
  }
  return target;
}

std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The file systems that have no anonymous files say so with one of these.
bool no_anonymous_files(int code) {
  return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

int open_anonymous(const std::string& folder) {
  return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// The process's file creation mask, read without changing it (umask() would
// leave it open to other threads for a moment).
mode_t creation_mask() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  unsigned mask = 022;
  if (status) {
    char line[128];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(status);
  }
  return static_cast<mode_t>(mask);
}

// The hidden names of staged files: the prefix and mkostemp's six letters.
constexpr std::string_view hidden_prefix = ".intro-";
constexpr size_t hidden_letters = 6;

bool is_hidden_name(std::string_view name) {
  if (name.size() != hidden_prefix.size() + hidden_letters || !name.starts_with(hidden_prefix)) {
    return false;
  }
  return std::all_of(name.begin() + hidden_prefix.size(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A hidden name of the program's own in `folder`, created exclusively, with
// the permissions an ordinary new file gets; -1 with errno set on failure.
// With `held`, the file is locked (flock) for as long as it is open, which
// tells a later run that a live one still writes it; a file that another
// run's clean-up took between its creation and the lock is let go, and
// another name made.
int open_hidden(const std::string& folder, std::string& hidden, bool held = false) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = folder + "/" + std::string(hidden_prefix) + "XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (held) {
      // Where the file system has no locks, no run removes another's files.
      const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
      struct stat opened, named;
      if ((!locked && errno == EWOULDBLOCK) ||
          (locked && (fstat(fd, &opened) != 0 || stat(name.c_str(), &named) != 0 ||
                      !same_file(opened, named)))) {
        close(fd);
        continue;
      }
    }
    fchmod(fd, 0666 & ~creation_mask());
    hidden = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string proc_fd_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Gives the anonymous file open as `fd` the name `target`, replacing a file
// already there in one step. Returns 0 or the error code.
int link_anonymous(int fd, const std::string& target) {
  const std::string source = proc_fd_path(fd);
  auto link_as = [&](const std::string& name) {
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                            : errno;
  };
  int code = link_as(target);
  if (code != EEXIST) return code;
  // linkat never replaces: link under a hidden name, then rename over.
  std::random_device entropy;
  const std::string folder = folder_of(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "/.intro-%08x%08x", entropy(), entropy());
    const std::string hidden = folder + name;
    code = link_as(hidden);
    if (code == EEXIST) continue;
    if (code != 0) return code;
    if (std::rename(hidden.c_str(), target.c_str()) == 0) return 0;
    code = errno;
    unlink(hidden.c_str());
    return code;
  }
  return code;
}

}  // namespace

std::string temporary_path_for(const std::string& path) {
  return path + ".partial";
}

OutputFile::~OutputFile() {
  discard();
}

std::string OutputFile::fault_text(const std::string& what) const {
  return "cannot write " + (path_ == "-" ? std::string("standard output") : path_) + ": " + what;
}

bool OutputFile::open(const std::string& path, std::string& error, Staging staging) {
  discard();
  path_ = path;
  failed_ = false;
  reserved_bytes_ = 0;
  write_error_ = 0;
  const Target target = classify(path);
  target_ = target.commit_path;
  int fd = -1;
  switch (target.kind) {
    case Target::Kind::folder:
      error = fault_text("it is a folder");
      return false;
    case Target::Kind::standard_stream:
      staging_ = Mode::in_place;
      fd = fcntl(target.stream_fd, F_DUPFD_CLOEXEC, 3);
      break;
    case Target::Kind::other:
      staging_ = Mode::in_place;
      fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      break;
    case Target::Kind::missing:
    case Target::Kind::regular: {
      const std::string folder = folder_of(target_);
      if (staging == Staging::anonymous) {
        staging_ = Mode::anonymous;
        fd = open_anonymous(folder);
        // The commit names the file through /proc; without it, the hidden name.
        if (fd >= 0 && access(proc_fd_path(fd).c_str(), F_OK) != 0) {
          close(fd);
          fd = -1;
          errno = EOPNOTSUPP;
        }
      }
      if (fd < 0 && (staging == Staging::named || no_anonymous_files(errno))) {
        staging_ = Mode::named;
        fd = open_hidden(folder, hidden_path_, true);
        // The lock stays with this descriptor until the file is renamed
        // or removed, past the stream's close.
        if (fd >= 0) lock_fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      }
      break;
    }
  }
  if (fd < 0) {
    error = fault_text(std::strerror(errno));
    return false;
  }
  start_offset_ = 0;
  if (staging_ == Mode::in_place) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const int flags = fcntl(fd, F_GETFL);
    start_offset_ = at < 0 || flags < 0 || (flags & O_APPEND) ? -1 : at;
  }
  writing_path_ = staging_ == Mode::named              ? hidden_path_
                  : target.kind == Target::Kind::other ? path
                                                       : proc_fd_path(fd);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    error = fault_text(std::strerror(errno));
    close(fd);
    if (staging_ == Mode::named) unlink(hidden_path_.c_str());
    release_lock();
    return false;
  }
  return true;
}

void OutputFile::release_lock() {
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

bool OutputFile::rewrite(uint64_t offset, const void* bytes, size_t size) {
  if (!file_ || start_offset_ < 0 || std::fflush(file_) != 0) return false;
  const auto at = static_cast<off_t>(static_cast<uint64_t>(start_offset_) + offset);
  return pwrite(fileno(file_), bytes, size, at) == static_cast<ssize_t>(size);
}

void OutputFile::check_writes() {
  if (failed_ || !file_ || !std::ferror(file_)) return;
  failed_ = true;
  write_error_ = errno != 0 ? errno : EIO;
  if (on_failure_) on_failure_();
}

void OutputFile::reserve(uint64_t bytes) {
  if (!file_ || staging_ == Mode::in_place || bytes <= reserved_bytes_) return;
  // Kept past the end: the file's size stays what has been written. Given
  // back at the commit even where it failed (a full disk keeps what it
  // managed to set aside).
  fallocate(fileno(file_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_bytes_),
            static_cast<off_t>(bytes - reserved_bytes_));
  reserved_bytes_ = bytes;
}

bool OutputFile::commit(std::string& error) {
  if (!file_) return false;
  int code = 0;
  if (std::fflush(file_) != 0) {
    code = errno != 0 ? errno : EIO;
  } else if (std::ferror(file_) || failed_) {
    code = write_error_ != 0 ? write_error_ : EIO;
  }
  if (code == 0 && reserved_bytes_ > 0) code = give_back_reserve(fileno(file_));
  if (code == 0 && staging_ == Mode::anonymous) code = link_anonymous(fileno(file_), target_);
  if (std::fclose(file_) != 0 && code == 0) code = errno;
  file_ = nullptr;
  if (staging_ == Mode::named) {
    if (code == 0 && std::rename(hidden_path_.c_str(), target_.c_str()) != 0) code = errno;
    if (code != 0) unlink(hidden_path_.c_str());
    release_lock();
  }
  if (code != 0) {
    error = fault_text(std::strerror(code));
    return false;
  }
  return true;
}

void OutputFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (staging_ == Mode::named) unlink(hidden_path_.c_str());
  release_lock();
}

void remove_abandoned_staging(const std::string& folder) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  const int at = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    if (!is_hidden_name(entry->d_name)) continue;
    const int fd =
        openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // Only a file of this user's that no one holds, and only while the name
    // is still that file's: a run lets go of its lock after the rename.
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
      unlinkat(at, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(listing);
}

bool names_standard_output(const std::string& path) {
  if (path.empty()) return false;
  const Target target = classify(path);
  return target.kind == Target::Kind::standard_stream && target.stream_fd == STDOUT_FILENO;
}

bool can_write_file(const std::string& path, std::string& error) {
  const Target target = classify(path);
  auto fault = [&](const char* what) {
    error = "cannot write " + path + ": " + what;
    return false;
  };
  switch (target.kind) {
    case Target::Kind::standard_stream:
      return true;
    case Target::Kind::folder:
      return fault("it is a folder");
    case Target::Kind::other:
      return access(path.c_str(), W_OK) == 0 || fault(std::strerror(errno));
    case Target::Kind::missing:
    case Target::Kind::regular:
      break;
  }
  const std::string folder = folder_of(target.commit_path);
  int fd = open_anonymous(folder);
  if (fd < 0 && no_anonymous_files(errno)) {
    std::string hidden;
    fd = open_hidden(folder, hidden);
    if (fd >= 0) unlink(hidden.c_str());
  }
  if (fd < 0) return fault(std::strerror(errno));
  close(fd);
  return true;
}

}  // namespace host
