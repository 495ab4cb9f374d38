// The host folder DOS sees as its current directory. Only plain names are
// asked for; each is matched, ignoring case, against the folder's own
// regular files, so no name reaches outside the folder. One name may be
// mapped to a file elsewhere (the module the user chose).
#pragma once

#include <filesystem>
#include <string>

#include "pc/dos/drive.h"

namespace host {

// Why the program could not read `path` as one of its files, in a few words
// ("no such file", "a folder, not a file", "cannot be read: ..."), or an
// empty string when it can: DOS reads only regular files the user may read.
std::string host_file_fault(const std::filesystem::path& path);

class DriveFolder : public pc::Drive {
 public:
  explicit DriveFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The file DOS opens under `dos_name` (upper case 8.3).
  void map(std::string dos_name, std::filesystem::path file);

  std::unique_ptr<pc::DriveFile> open(std::string_view dos_name) override;
  // The host file DOS finds under `dos_name` (upper case 8.3): the mapped
  // file, or the folder's entry of that name; empty where there is none.
  std::filesystem::path file_for(std::string_view dos_name) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::string mapped_name_;
  std::filesystem::path mapped_file_;
};

}  // namespace host
