#include "host/install_layout.h"

#include <cctype>
#include <string>

// The installed folders relative to the executable's, from the build's
// install rules.
#ifndef INTRO_PLUGIN_DIR_FROM_BIN
#define INTRO_PLUGIN_DIR_FROM_BIN "../lib/birthday-intro"
#endif
#ifndef INTRO_DATA_DIR_FROM_BIN
#define INTRO_DATA_DIR_FROM_BIN "../share/birthday-intro"
#endif

namespace host {

namespace {

constexpr std::string_view module_name = "QUIBBART.MOD";

// Whether `folder` holds the module under any case of its name, as DOS
// would find it there.
bool holds_module(const std::filesystem::path& folder) {
  std::error_code fault;
  for (const auto& entry : std::filesystem::directory_iterator(folder, fault)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == module_name) return true;
  }
  return false;
}

}  // namespace

std::filesystem::path executable_folder() {
  std::error_code fault;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", fault);
  if (!fault) return self.parent_path();
  return std::filesystem::current_path(fault);
}

std::filesystem::path plugin_file(const std::filesystem::path& folder, std::string_view name) {
  const auto beside = folder / name;
  std::error_code fault;
  if (std::filesystem::exists(beside, fault)) return beside;
  const auto installed = (folder / INTRO_PLUGIN_DIR_FROM_BIN / name).lexically_normal();
  return std::filesystem::exists(installed, fault) ? installed : beside;
}

std::filesystem::path plugin_file(std::string_view name) {
  return plugin_file(executable_folder(), name);
}

std::filesystem::path default_drive_folder(const std::filesystem::path& folder) {
  if (holds_module(folder)) return folder;
  const auto installed = (folder / INTRO_DATA_DIR_FROM_BIN).lexically_normal();
  std::error_code fault;
  return std::filesystem::is_directory(installed, fault) ? installed : folder;
}

std::filesystem::path default_drive_folder() {
  return default_drive_folder(executable_folder());
}

}  // namespace host
