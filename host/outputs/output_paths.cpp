#include "host/outputs/output_paths.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "host/outputs/output_file.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// One output as the command line gave it, and what it names.
struct Output {
  std::string option;  // as the user wrote it, for messages
  std::string path;
  bool folder = false;  // --frames
  std::string name;     // absolute, with the symbolic links of its folders resolved
  bool exists = false;
  struct stat found {};
};

Output describe(std::string option, const std::string& path, bool folder) {
  Output output;
  output.option = std::move(option);
  output.path = path;
  output.folder = folder;
  if (path == "-") {
    output.name = "-";
    output.exists = fstat(STDOUT_FILENO, &output.found) == 0;
    return output;
  }
  std::error_code fault;
  const std::string followed = followed_links(path);
  const fs::path name = fs::weakly_canonical(fs::absolute(followed, fault), fault);
  output.name = (fault ? fs::absolute(followed, fault) : name).lexically_normal().string();
  while (output.name.size() > 1 && output.name.back() == '/') output.name.pop_back();
  output.exists = stat(path.c_str(), &output.found) == 0;
  return output;
}

// Any number of outputs may go to the null device.
bool is_null_device(const struct stat& found) {
  return S_ISCHR(found.st_mode) && found.st_rdev == makedev(1, 3);
}

bool same_file(const Output& a, const Output& b) {
  if (a.name == b.name) return true;
  return a.exists && b.exists && a.found.st_dev == b.found.st_dev &&
         a.found.st_ino == b.found.st_ino && !is_null_device(a.found);
}

// A name the frames folder's files take: frame numbers of at least six digits.
bool is_frame_file_name(const std::string& name) {
  const std::string extension = ".png";
  if (name.size() < 6 + extension.size() || !name.ends_with(extension)) return false;
  const std::string stem = name.substr(0, name.size() - extension.size());
  return std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (stem.size() == 6 || stem[0] != '0');
}

// Whether the file output `file` is one of the folder output's frames.
bool inside_frames(const Output& file, const Output& frames) {
  const fs::path name(file.name);
  return name.parent_path() == fs::path(frames.name) &&
         is_frame_file_name(name.filename().string());
}

bool check_frames_folder(const std::string& folder, std::string& error) {
  std::error_code fault;
  std::string probe_error;
  if (fs::exists(folder, fault)) {
    if (!fs::is_directory(folder, fault)) {
      error = "--frames " + folder + ": not a folder";
      return false;
    }
    if (!can_write_file((fs::path(folder) / "000000.png").string(), probe_error)) {
      error = "--frames " + folder +
              ": cannot write in the folder: " + probe_error.substr(probe_error.rfind(": ") + 2);
      return false;
    }
    return true;
  }
  // The folder is made just before the run; its parent must take it.
  if (!can_write_file(folder, probe_error)) {
    error = "--frames " + folder +
            ": cannot create the folder: " + probe_error.substr(probe_error.rfind(": ") + 2);
    return false;
  }
  return true;
}

}  // namespace

bool OutputRequest::takes_standard_output() const {
  std::vector<std::string> paths = {wav_path, trace_path, report_path};
  for (const ScreenshotFile& shot : screenshots) paths.push_back(shot.path);
  return std::any_of(paths.begin(), paths.end(), names_standard_output);
}

bool check_output_paths(const OutputRequest& asked, const std::vector<InputFile>& inputs,
                        std::string& error) {
  std::vector<Output> outputs;
  // `option`: the option with its value, as the user wrote it.
  auto add = [&](const std::string& option, const std::string& path, bool folder = false) {
    if (!path.empty()) outputs.push_back(describe(option, path, folder));
  };
  add("--wav " + asked.wav_path, asked.wav_path);
  add("--trace " + asked.trace_path, asked.trace_path);
  add("--report " + asked.report_path, asked.report_path);
  add("--video " + asked.video_path, asked.video_path);
  for (const ScreenshotFile& shot : asked.screenshots) {
    add("--screenshot " + std::to_string(shot.frame) + ":" + shot.path, shot.path);
  }
  add("--frames " + asked.frames_dir, asked.frames_dir, true);

  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const Output& a = outputs[i];
      const Output& b = outputs[j];
      const bool clash =
          same_file(a, b) || (b.folder && inside_frames(a, b)) || (a.folder && inside_frames(b, a));
      if (clash) {
        error = a.option + " and " + b.option + " would write the same file";
        return false;
      }
    }
  }
  for (const InputFile& input : inputs) {
    const Output read = describe(input.what, input.path, false);
    for (const Output& output : outputs) {
      if (output.folder ? inside_frames(read, output) : same_file(output, read)) {
        error = output.option + " would overwrite " + input.what + ", which the run reads";
        return false;
      }
    }
  }
  for (const Output& output : outputs) {
    if (output.folder) {
      if (!check_frames_folder(output.path, error)) return false;
    } else if (!can_write_file(output.path, error)) {
      return false;
    }
  }
  return true;
}

void remove_abandoned_staging(const OutputRequest& asked) {
  std::vector<std::string> paths = {asked.wav_path, asked.trace_path, asked.report_path,
                                    asked.video_path};
  for (const ScreenshotFile& shot : asked.screenshots) paths.push_back(shot.path);
  if (!asked.frames_dir.empty()) paths.push_back((fs::path(asked.frames_dir) / "x").string());
  std::vector<fs::path> folders;
  for (const std::string& path : paths) {
    if (path.empty() || path == "-") continue;
    std::error_code fault;
    const fs::path folder = fs::weakly_canonical(fs::absolute(path, fault), fault).parent_path();
    if (fault || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    remove_abandoned_staging(folder.string());
  }
}

bool create_frames_folder(const std::string& folder, std::string& error) {
  std::error_code fault;
  if (fs::is_directory(folder, fault)) return true;
  fs::create_directory(folder, fault);
  if (fault) {
    error = "--frames " + folder + ": cannot create the folder: " + fault.message();
    return false;
  }
  return true;
}

}  // namespace host
