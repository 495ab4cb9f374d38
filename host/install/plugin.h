// Plugins next to the program (libintro_video.so, libintro_window.so): the
// libraries only some runs need, loaded when they are asked for.
#pragma once

#include <string>

namespace host {

// The address of `symbol` in the plugin `library` next to the program (or
// installed with it: host/install/install_layout.h), loaded once and kept; null with a one-line
// `error` for `what` (the feature that needs it).
void* plugin_entry(const char* library, const char* symbol, const char* what, std::string& error);

// Why the library at `path` cannot be loaded safely, in a few words, or an
// empty string when nothing is found wrong. The loader maps a library's
// segments from the file as its program headers place them, and a part of a
// mapping past the file's end faults the process when touched: a file cut
// short (a copy or a download broken off) is found here before that. What
// is not a library of this machine's kind at all is left to the loader,
// which says so.
std::string plugin_file_fault(const std::string& path);

// `linked` when the entry is linked into the program (a test's, a tool's:
// the plugin's declaration there is weak), else the plugin's.
template <typename Entry>
Entry linked_or_plugin(Entry linked, const char* library, const char* symbol, const char* what,
                       std::string& error) {
  if (linked) return linked;
  return reinterpret_cast<Entry>(plugin_entry(library, symbol, what, error));
}

}  // namespace host
