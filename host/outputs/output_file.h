// An output file that appears only when it is complete.
//
// A new file, or one that replaces a regular file, is written as an
// anonymous file in the target's folder (O_TMPFILE) and linked under its name
// at commit: nothing is visible before, nothing can be reached through a name
// planted beside the target, and nothing is left behind however the process
// ends, even killed. Two writers of one target each commit a whole file of
// their own; the last commit wins. Where the file system has no anonymous
// files (FAT, and some network and FUSE file systems, or where /proc is not
// there to link it through), a hidden temporary name of the program's own
// (.intro-XXXXXX), created exclusively, stands in for it and is removed when
// the write fails or is given up. The writer holds a lock on it while it
// lives; one killed leaves the file, which a later run removes
// (remove_abandoned_staging).
//
// A target that exists and is not a regular file (a device, a FIFO, a
// terminal), one of the process's own standard streams (/dev/stdout), and "-"
// for standard output are written in place and never replaced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class OutputFile {
 public:
  // How a new file is kept out of sight until it is committed.
  enum class Staging {
    anonymous,  // O_TMPFILE, with the hidden name where the file system has none
    named,      // the hidden name only
  };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the output; false with a one-line message on failure.
  bool open(const std::string& path, std::string& error, Staging staging = Staging::anonymous);
  bool is_open() const { return file_ != nullptr; }
  std::FILE* stream() { return file_; }
  // A name under which this process can open the file while it is written,
  // for libraries that open their files themselves.
  const std::string& writing_path() const { return writing_path_; }
  // Whether the output is written in place (not a regular file, or "-").
  bool in_place() const { return staging_ == Mode::in_place; }

  // Replaces `size` bytes at `offset`, counted from where this output began
  // (after flushing what the stream holds). False where the target cannot go
  // back: a pipe, a terminal, a device, a file open for appending.
  bool rewrite(uint64_t offset, const void* bytes, size_t size);

  // Sets aside room for the file's first `bytes` (a writer asks a step
  // ahead of what it has written): the writes then find their blocks
  // waiting, which costs the file system less for every page than finding
  // room as they come. Best effort (a file system without it, a full disk:
  // the writes find room as ever); commit gives back what the file did not
  // use.
  void reserve(uint64_t bytes);

  // To be called after writes: the first time the stream reports a fault,
  // `on_failure` (if set) is called, so that the run can end early.
  void check_writes();
  bool failed() const { return failed_; }
  void set_on_failure(void (*on_failure)()) { on_failure_ = on_failure; }

  // Completes the file under its name.
  bool commit(std::string& error);
  // Gives the output up: a staged file goes, a target written in place stays.
  void discard();

 private:
  enum class Mode { anonymous, named, in_place };

  std::string fault_text(const std::string& what) const;
  void release_lock();

  std::string path_;    // as the user gave it, for messages
  std::string target_;  // the name the file is committed under
  std::string writing_path_;
  std::string hidden_path_;  // Mode::named
  int lock_fd_ = -1;         // Mode::named: holds the hidden file's lock
  Mode staging_ = Mode::anonymous;
  std::FILE* file_ = nullptr;
  int64_t start_offset_ = -1;  // where the output began, or -1 if it cannot seek back
  bool failed_ = false;
  uint64_t reserved_bytes_ = 0;  // room set aside, given back past the end at commit
  int write_error_ = 0;          // the first failed write's errno
  void (*on_failure_)() = nullptr;
};

// The name earlier versions wrote an unfinished file under. A file of that
// name may be a user's own or an old leftover; new names avoid it.
std::string temporary_path_for(const std::string& path);

// Removes from `folder` the hidden files of staged outputs that no live run
// holds: those of runs that were killed before they could commit or remove
// them. Another user's, and those still held, stay.
void remove_abandoned_staging(const std::string& folder);

// The name `path` ends at once its symbolic links are followed, also where
// the last of them leads to nothing yet: an output through a link is made
// where the link leads, and the link kept.
std::string followed_links(const std::string& path);

// Whether `path` ("-", /dev/stdout, ...) names this process's standard output.
bool names_standard_output(const std::string& path);

// Whether an output can be written at `path`, found without creating
// anything under a name or opening the target (a FIFO's reader would see its
// end); false with a one-line message.
bool can_write_file(const std::string& path, std::string& error);

}  // namespace host
