#pragma once
// A scratch copy of the program directory fixture, with a snapshot of every
// file for checks that a refused operation touched nothing.

#include <filesystem>
#include <map>
#include <string>

#include "EnvironmentTestSupport.h"

namespace OrvaForm::testing {

class ProgramCopy {
 public:
  ProgramCopy() { std::filesystem::copy(DataFile("programs"), Root(), std::filesystem::copy_options::recursive); }
  std::filesystem::path Root() const { return dir_ / "programs"; }
  std::filesystem::path File(const std::string& relative) const { return Root() / relative; }
  std::string Read(const std::string& relative) const { return ReadBytes(File(relative)); }
  // Every file below the scratch directory with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFiles(dir_.Path())) files[name] = ReadBytes(dir_.Path() / name);
    return files;
  }
  const ScratchDir& Scratch() const { return dir_; }

 private:
  ScratchDir dir_;
};

}  // namespace OrvaForm::testing
