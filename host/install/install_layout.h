#pragma once
// Where the program finds what it ships with. In the build folder everything
// sits beside the executable; an installed program (PREFIX/bin/birthday-intro)
// keeps its plugins in PREFIX/lib/birthday-intro and the files DOS sees (the
// module, the DOS program) in PREFIX/share/birthday-intro. Both are found
// relative to the executable, so a moved prefix still works.
#include <filesystem>
#include <string_view>

namespace host {

// The folder of the running executable (symbolic links resolved): from
// /proc, or where that is not mounted from the name the program was started
// by; empty where neither leads to it.
std::filesystem::path executable_folder();
// Why it may not be found, for a message.
constexpr const char* executable_folder_fault =
    "/proc is not mounted, and the name the program was started by does not lead to it";

// A plugin by its file name: beside the executable when it is there (the
// build folder), otherwise in the installed plugin folder; where neither has
// it, the name beside the executable (for the message that it is missing).
// Empty when the executable's folder is (unknown).
std::filesystem::path plugin_file(std::string_view name);
std::filesystem::path plugin_file(const std::filesystem::path& executable_folder,
                                  std::string_view name);

// The folder DOS sees when no --drive is given: the executable's own when it
// holds the module (the build folder, or a copied program), otherwise the
// installed data folder where that exists, otherwise the executable's;
// empty when the executable's folder is (unknown).
std::filesystem::path default_drive_folder();
std::filesystem::path default_drive_folder(const std::filesystem::path& executable_folder);

}  // namespace host
