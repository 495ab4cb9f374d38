#include "host/install/install_layout.h"

#include <sys/auxv.h>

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

// The folder the program was started in, taken before anything could
// change it, for a relative name it was started by.
const std::filesystem::path start_folder = [] {
  std::error_code fault;
  return std::filesystem::current_path(fault);
}();

// Whether `path` is there, or may be there but cannot be looked at (a folder
// on the way that this user may not search): then it is the path to name in
// a message, not another.
bool may_be_there(const std::filesystem::path& path, bool folder = false) {
  std::error_code fault;
  const bool found =
      folder ? std::filesystem::is_directory(path, fault) : std::filesystem::exists(path, fault);
  return found || (fault && fault != std::errc::no_such_file_or_directory &&
                   fault != std::errc::not_a_directory);
}

}  // namespace

std::filesystem::path executable_folder() {
  std::error_code fault;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", fault);
  if (!fault) return self.parent_path();
  // Without /proc: the name the program was started by, as the kernel was
  // given it, resolved from the folder it was started in.
  const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!name || *name == '\0') return {};
  const auto resolved = std::filesystem::canonical(start_folder / name, fault);
  if (fault || !std::filesystem::is_regular_file(resolved, fault)) return {};
  return resolved.parent_path();
}

std::filesystem::path plugin_file(const std::filesystem::path& folder, std::string_view name) {
  if (folder.empty()) return {};
  const auto beside = folder / name;
  std::error_code fault;
  if (std::filesystem::exists(beside, fault)) return beside;
  const auto installed = (folder / INTRO_PLUGIN_DIR_FROM_BIN / name).lexically_normal();
  return may_be_there(installed) ? installed : beside;
}

std::filesystem::path plugin_file(std::string_view name) {
  return plugin_file(executable_folder(), name);
}

std::filesystem::path default_drive_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  if (holds_module(folder)) return folder;
  const auto installed = (folder / INTRO_DATA_DIR_FROM_BIN).lexically_normal();
  return may_be_there(installed, true) ? installed : folder;
}

std::filesystem::path default_drive_folder() {
  return default_drive_folder(executable_folder());
}

}  // namespace host
