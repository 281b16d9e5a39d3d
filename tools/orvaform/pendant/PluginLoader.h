#pragma once
// Loads technology packages built as plug-ins (.so, .dll): a shared library
// whose one export is the PackageInfo that ORVAFORM_PACKAGE writes.
//
//   PluginLoader loader(scratchDir);
//   auto plugin = loader.Load("packages/gripper.so");   // throws PluginError
//   plugin->Package().Start(host);
//
// The file is copied into the scratch folder first and the copy is loaded,
// so a rebuild may replace the original while the pendant runs, and a
// rebuilt plug-in loads as new code even where the old one cannot be
// unloaded. The interface version is read and compared before any of the
// plug-in's code runs (only its static initialisers, which loading runs).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "OrvaForm/TechPackage.h"

namespace orvaform_pendant {

class PluginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A loaded plug-in and its package: the package goes first, the library
// after it.
class Plugin {
 public:
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  OrvaForm::TechPackage& Package() { return *package_; }
  const std::filesystem::path& File() const { return file_; }
  // Drops the package (its destructor runs); the library stays loaded.
  void DropPackage() { package_.reset(); }

 private:
  friend class PluginLoader;
  Plugin() = default;
  std::filesystem::path file_;  // the original
  std::filesystem::path copy_;  // the file loaded
  void* handle_ = nullptr;
  std::unique_ptr<OrvaForm::TechPackage> package_;
};

// The file name extension of plug-ins on this platform (".so", ".dll").
const char* PluginExtension();

class PluginLoader {
 public:
  explicit PluginLoader(std::filesystem::path scratch) : scratch_(std::move(scratch)) {}

  // Loads file and creates its package. Throws PluginError naming the file
  // when it cannot be loaded, exports no PackageInfo, was built for another
  // interface version (both versions named) or its package cannot be made.
  std::unique_ptr<Plugin> Load(const std::filesystem::path& file);

 private:
  std::filesystem::path scratch_;
  std::uint64_t loaded_ = 0;
};

}  // namespace orvaform_pendant
