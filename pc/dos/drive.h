// The folder DOS sees as its current directory, as the host provides it.
// DOS asks only for plain names in that folder; the host maps them to files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace pc {

class DriveFile {
 public:
  virtual ~DriveFile() = default;
  virtual uint32_t size() const = 0;
  // Reads up to `count` bytes at `position`; returns how many were read.
  virtual size_t read(uint32_t position, uint8_t* destination, size_t count) = 0;
};

class Drive {
 public:
  virtual ~Drive() = default;
  // Opens the file of this upper-case 8.3 name, or nullptr if there is none.
  virtual std::unique_ptr<DriveFile> open(std::string_view dos_name) = 0;
};

}  // namespace pc
