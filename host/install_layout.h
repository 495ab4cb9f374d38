#pragma once
// Where the program finds what it ships with. In the build folder everything
// sits beside the executable; an installed program (PREFIX/bin/birthday-intro)
// keeps its plugins in PREFIX/lib/birthday-intro and the files DOS sees (the
// module, the DOS program) in PREFIX/share/birthday-intro. Both are found
// relative to the executable, so a moved prefix still works.
#include <filesystem>
#include <string_view>

namespace host {

// The folder of the running executable (symbolic links resolved).
std::filesystem::path executable_folder();

// A plugin by its file name: beside the executable when it is there (the
// build folder), otherwise in the installed plugin folder; where neither has
// it, the name beside the executable (for the message that it is missing).
std::filesystem::path plugin_file(std::string_view name);
std::filesystem::path plugin_file(const std::filesystem::path& executable_folder,
                                  std::string_view name);

// The folder DOS sees when no --drive is given: the executable's own when it
// holds the module (the build folder, or a copied program), otherwise the
// installed data folder where that exists, otherwise the executable's.
std::filesystem::path default_drive_folder();
std::filesystem::path default_drive_folder(const std::filesystem::path& executable_folder);

}  // namespace host
