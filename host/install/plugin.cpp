#include "host/install/plugin.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/install/install_layout.h"

namespace host {

namespace {

// The ELF kind this program is built as; another kind the loader refuses
// with a message of its own.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
using ElfHeader = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
constexpr unsigned char native_class = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char native_class = ELFCLASS32;
#endif

// Whether `count` bytes from `offset` lie inside a file of `size` bytes.
bool inside(uint64_t offset, uint64_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

bool read_at(int fd, uint64_t offset, void* bytes, size_t count) {
  return pread(fd, bytes, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

std::string cut_short(uint64_t size, const char* what) {
  return "it is cut short at " + std::to_string(size) + " bytes (" + what +
         " reaches past its end)";
}

}  // namespace

std::string plugin_file_fault(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};  // missing or unreadable: the loader names it
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat found;
  if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) return {};
  const auto size = static_cast<uint64_t>(found.st_size);
  ElfHeader header;
  if (!read_at(fd, 0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != native_class) {
    return {};  // not a library of this kind: the loader says what it is
  }
  if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 ||
      header.e_phnum == PN_XNUM) {
    return "its program headers are damaged";
  }
  const uint64_t headers_bytes = uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  if (!inside(header.e_phoff, headers_bytes, size))
    return cut_short(size, "its program header table");
  std::vector<ProgramHeader> segments(header.e_phnum);
  if (!read_at(fd, header.e_phoff, segments.data(), headers_bytes)) {
    return "its program headers cannot be read";
  }
  for (const ProgramHeader& segment : segments) {
    if (!inside(segment.p_offset, segment.p_filesz, size)) {
      return cut_short(size, segment.p_type == PT_LOAD ? "a loaded segment" : "a segment");
    }
  }
  // The section headers come last in the file: where they are cut, the
  // file is not whole, whatever the segments say.
  if (header.e_shnum != 0 &&
      !inside(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, size)) {
    return cut_short(size, "its section header table");
  }
  return {};
}

void* plugin_entry(const char* library, const char* symbol, const char* what, std::string& error) {
  // Beside the program, or in the folder it was installed with.
  const std::string path = plugin_file(library).string();
  const std::string prefix = std::string(what) + " needs " + library + " next to the program: ";
  if (path.empty()) {
    error = prefix + "the program's own folder cannot be found (" + executable_folder_fault + ")";
    return nullptr;
  }
  const std::string fault = plugin_file_fault(path);
  if (!fault.empty()) {
    error = prefix + path + " cannot be loaded: " + fault;
    return nullptr;
  }
  // A library already loaded is found again, not loaded twice.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = prefix + dlerror();
    return nullptr;
  }
  void* entry = dlsym(handle, symbol);
  if (!entry) error = std::string(library) + " has no " + symbol + " in it";
  return entry;
}

}  // namespace host
