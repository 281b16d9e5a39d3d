// The child of the crash test: writes one file again and again through the
// library, until it is killed or has made the given number of writes.
//
//   crash_writer KIND DIR FIRST [WRITES]
//
// KIND is what is written:
//   touchup      the point XP1 of DIR/programs/R1/Program/prog.dat is touched
//                up, the robot standing in one of two poses by turns;
//   declaration  a declaration "DECL E6POS CRASHn=..." is inserted into that
//                data file, n one more than the file holds;
//   registry     the value "Build" of the key Software\Orvatek\Version in
//                DIR/settings.reg is set to 1 or 2 by turns;
//   pendant      the pendant opens the inline form of the first entry of
//                DIR/programs/R1/Program/pick.src, sets its force to 40 or
//                65 by turns and saves the program (Accept).
// FIRST (a whole number) picks the pose or value of the first write, so that
// consecutive children go on alternating. WRITES 0 or left out: no end.
// Exit status 0 after WRITES writes; 2 for a wrong call; 3 when a write was
// refused; 4 when the library failed.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "OrvaForm/CApiRegModul.h"
#include "CrashDeclarations.h"
#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"
#include "support/Portable.h"
#include "simulator/VirtualHost.h"
#ifdef ORVAFORM_CRASH_PENDANT
#include "pendant/PendantSession.h"
#endif

using namespace OrvaForm;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFile = "programs/R1/Program/prog.dat";

// One write of each kind; false when the library refused it.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual bool Write(long turn) = 0;
};

class TouchUpWriter : public Writer {
 public:
  explicit TouchUpWriter(const fs::path& dir) : cell_(std::make_shared<VirtualCell>()), host_(cell_) {
    host_.OpenProgramDirectory(dir / "programs");
  }
  bool Write(long turn) override {
    AxisPosition pose;
    pose.axes = turn % 2 == 0 ? std::array<double, 6>{10, -80, 95, 0, 20, 5}
                              : std::array<double, 6>{-15, -95, 85, 0, -10, 30};
    cell_->MoveAxes(pose);
    Text newPosition, oldPosition;
    bool touched = false;
    host_.TouchUpPoint(u"/R1/PROG/XP1", newPosition, oldPosition, u"$TOOL", u"$BASE", u"#ARM_TOOL", touched);
    return touched;
  }

 private:
  std::shared_ptr<VirtualCell> cell_;
  VirtualHost host_;
};

class DeclarationWriter : public Writer {
 public:
  explicit DeclarationWriter(const fs::path& dir) : dir_(dir), host_(std::make_shared<VirtualCell>()) {
    host_.OpenProgramDirectory(dir / "programs");
  }
  bool Write(long) override {
    const std::size_t count = testing::CountCrashDeclarations(platform::ReadFileBytes(dir_ / kDataFile));
    bool inserted = false;
    host_.InsertDeclaration(u"/R1/PROG.DAT", 2, FromUtf8(testing::CrashDeclaration(count + 1)), inserted);
    return inserted;
  }

 private:
  fs::path dir_;
  VirtualHost host_;
};

class RegistryWriter : public Writer {
 public:
  explicit RegistryWriter(const fs::path& dir) : setting_((dir / "settings.reg").string()) {
    OrvaForm::testing::SetSetting(kRegistryFileSetting, setting_);
  }
  bool Write(long turn) override {
    std::int32_t root = static_cast<std::int32_t>(0x80000002u);
    Text key = u"Software\\Orvatek\\Version";
    Text field = u"Build";
    Text value = turn % 2 == 0 ? u"1" : u"2";
    return registry_->SetDWord(root, key, field, value);
  }

 private:
  std::string setting_;
  std::shared_ptr<CApiRegModul> registry_ = Create<CApiRegModul>();
};

#ifdef ORVAFORM_CRASH_PENDANT
class PendantWriter : public Writer {
 public:
  explicit PendantWriter(const fs::path& dir)
      : session_([&dir] {
          orvaform_pendant::PendantOptions options;
          options.programs = dir / "programs";
          options.packages = fs::path(ORVAFORM_SOURCE_DIR) / "examples/packages";
          options.inPlace = true;
          return options;
        }()) {}
  bool Write(long turn) override {
    const auto formId = session_.OpenForm({{"program", "R1/Program/pick.src"}, {"entry", 2}})["formId"];
    session_.SetValue({{"formId", formId}, {"list", turn % 2 == 0 ? "%P 7:40" : "%P 7:65"}});
    session_.Accept({{"formId", formId}});
    session_.Pump();
    return true;
  }

 private:
  orvaform_pendant::PendantSession session_;
};
#endif

std::unique_ptr<Writer> MakeWriter(const std::string& kind, const fs::path& dir) {
#ifdef ORVAFORM_CRASH_PENDANT
  if (kind == "pendant") return std::make_unique<PendantWriter>(dir);
#endif
  if (kind == "touchup") return std::make_unique<TouchUpWriter>(dir);
  if (kind == "declaration") return std::make_unique<DeclarationWriter>(dir);
  if (kind == "registry") return std::make_unique<RegistryWriter>(dir);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: crash_writer touchup|declaration|registry|pendant DIR FIRST [WRITES]\n");
    return 2;
  }
  const long first = std::strtol(argv[3], nullptr, 10);
  const long writes = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
  try {
    auto writer = MakeWriter(argv[1], argv[2]);
    if (!writer) {
      std::fprintf(stderr, "crash_writer: unknown kind %s\n", argv[1]);
      return 2;
    }
    for (long turn = first; writes == 0 || turn < first + writes; ++turn) {
      if (!writer->Write(turn)) {
        std::fprintf(stderr, "crash_writer: %s write %ld was refused\n", argv[1], turn);
        return 3;
      }
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "crash_writer: %s\n", ToUtf8(e.Message()).c_str());
    return 4;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crash_writer: %s\n", e.what());
    return 4;
  }
  return 0;
}
