#include "host/install/drive_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace host {

namespace {

class HostFile : public pc::DriveFile {
 public:
  HostFile(std::ifstream stream, uint32_t size) : stream_(std::move(stream)), size_(size) {}
  uint32_t size() const override { return size_; }
  size_t read(uint32_t position, uint8_t* destination, size_t count) override {
    if (position >= size_) return 0;
    count = std::min<size_t>(count, size_ - position);
    stream_.clear();
    stream_.seekg(position);
    stream_.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
    return static_cast<size_t>(stream_.gcount());
  }

 private:
  std::ifstream stream_;
  uint32_t size_;
};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::unique_ptr<pc::DriveFile> open_host_file(const std::filesystem::path& path) {
  std::error_code fault;
  if (!std::filesystem::is_regular_file(path, fault)) return nullptr;
  const auto size = std::filesystem::file_size(path, fault);
  if (fault) return nullptr;
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return nullptr;
  // DOS file sizes are 32-bit; a larger file shows its first 4 GB.
  const auto dos_size = static_cast<uint32_t>(std::min<uintmax_t>(size, 0xFFFFFFFFu));
  return std::make_unique<HostFile>(std::move(stream), dos_size);
}

}  // namespace

std::string host_file_fault(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code fault;
  const fs::file_status status = fs::status(path, fault);
  switch (status.type()) {
    case fs::file_type::regular:
      break;
    case fs::file_type::not_found:
      return "no such file";
    case fs::file_type::directory:
      return "a folder, not a file";
    case fs::file_type::fifo:
      return "a FIFO, not a file";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device, not a file";
    case fs::file_type::socket:
      return "a socket, not a file";
    default:
      return fault ? "cannot be read: " + fault.message() : "not a regular file";
  }
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::string("cannot be read: ") + std::strerror(errno);
  ::close(descriptor);
  return {};
}

void DriveFolder::map(std::string dos_name, std::filesystem::path file) {
  mapped_name_ = upper(std::move(dos_name));
  mapped_file_ = std::move(file);
}

std::filesystem::path DriveFolder::file_for(std::string_view dos_name) const {
  if (!mapped_name_.empty() && dos_name == mapped_name_) return mapped_file_;
  std::error_code fault;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, fault)) {
    if (upper(entry.path().filename().string()) == dos_name) return entry.path();
  }
  return {};
}

std::unique_ptr<pc::DriveFile> DriveFolder::open(std::string_view dos_name) {
  const std::filesystem::path file = file_for(dos_name);
  return file.empty() ? nullptr : open_host_file(file);
}

}  // namespace host
