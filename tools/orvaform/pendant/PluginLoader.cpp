/*
 * Turns a plug-in file into a running package: Load copies the file, opens the copy, looks up the
 * exported PackageInfo, checks it and calls its create function. The Plugin is filled in step by
 * step, so a throw at any stage lets its destructor undo what was reached so far. The small
 * library functions hide the two system interfaces behind a void* handle, where null means not
 * loaded.
 */
#include "PluginLoader.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
void* OpenLibrary(const fs::path& file, std::string& problem) {
  HMODULE module = LoadLibraryW(file.wstring().c_str());
  if (!module) problem = "the system cannot load it (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }
#else
void* OpenLibrary(const fs::path& file, std::string& problem) {
  // RTLD_LOCAL: each plug-in keeps its own symbols, so two packages (or two
  // builds of one) never bind to each other's code.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read and may return null, so it is called once and the
    // result kept.
    const char* why = dlerror();
    problem = why ? why : "the system cannot load it";
  }
  return handle;
}
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void CloseLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

const char* PluginExtension() {
#if defined(_WIN32)
  return ".dll";
#else
  return ".so";
#endif
}

// The package's destructor is code inside the library, so the package must go before the library
// is closed. The copy is deleted last, as Windows refuses to delete a loaded DLL; a failed delete
// is ignored.
Plugin::~Plugin() {
  package_.reset();
  if (handle_) CloseLibrary(handle_);
  std::error_code ec;
  if (!copy_.empty()) fs::remove(copy_, ec);
}

std::unique_ptr<Plugin> PluginLoader::Load(const fs::path& file) {
  const std::string name = file.string();
  std::error_code ec;
  fs::create_directories(scratch_, ec);
  // The counter gives each load its own name, gripper.so becoming gripper.1.so and then
  // gripper.2.so; under a repeated name the system could hand back the library already loaded.
  const fs::path copy = scratch_ / (file.stem().string() + "." + std::to_string(++loaded_) + PluginExtension());
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) throw PluginError(name + ": cannot be copied for loading: " + ec.message());
  std::unique_ptr<Plugin> plugin(new Plugin());
  plugin->file_ = file;
  // Set before opening, so the copy of a file the system rejects is deleted too.
  plugin->copy_ = copy;
  std::string problem;
  plugin->handle_ = OpenLibrary(copy, problem);
  if (!plugin->handle_) throw PluginError(name + ": no plug-in that can be loaded: " + problem);
  const auto* info = static_cast<const OrvaForm::PackageInfo*>(
      FindSymbol(plugin->handle_, OrvaForm::kPackageInfoSymbol));
  if (!info) {
    throw PluginError(name + ": no technology package (it exports no " + OrvaForm::kPackageInfoSymbol +
                      "; write ORVAFORM_PACKAGE(YourClass) in one of its sources)");
  }
  if (info->interfaceVersion != OrvaForm::kPackageInterfaceVersion) {
    throw PluginError(name + ": built for package interface version " + std::to_string(info->interfaceVersion) +
                      ", this host speaks version " + std::to_string(OrvaForm::kPackageInterfaceVersion) +
                      "; build it again against this OrvaForm");
  }
  if (!info->create) throw PluginError(name + ": its package information names no way to make the package");
  try {
    plugin->package_.reset(info->create());
  } catch (const std::exception& e) {
    // The text is copied into a host exception, because unwinding from here unloads the library
    // the caught one may come from.
    throw PluginError(name + ": making the package failed: " + e.what());
  } catch (...) {
    throw PluginError(name + ": making the package failed");
  }
  if (!plugin->package_) throw PluginError(name + ": making the package gave none");
  return plugin;
}

}  // namespace orvaform_pendant
