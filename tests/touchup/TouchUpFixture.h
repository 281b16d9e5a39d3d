#pragma once
// The virtual cell with the touch-up program directory, an installation
// directory with the tolerance configuration, the registry settings, and
// spies for the receivers and events of the touch-up classes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/CTouchCirc.h"
#include "OrvaForm/CTouchUp.h"
#include "OrvaForm/CTouchUpExtended.h"
#include "environment/EnvironmentTestSupport.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

namespace OrvaForm::testing {

inline constexpr char16_t kProgram[] = u"C:\\ORC\\R1\\Program\\prog.src";
inline constexpr char16_t kTool[] = u"TOOL_FRAMES[1]";
inline constexpr char16_t kBase[] = u"BASE_FRAMES[1]";
inline constexpr char16_t kAppTitle[] = u"OrvaTPArcTech";  // cause "TPArcTech"
inline constexpr char kDataFile[] = "R1/Program/prog.dat";
inline constexpr char kConfigFile[] = "HMI/Config/Save/CheckingPosCorrection.DLL.CheckingPosCorrection.Config.cfg";
// Where the fixture's robot stands in BASE_FRAMES[1] with TOOL_FRAMES[1].
inline constexpr char16_t kActual[] =
    u"{E6POS: X 120, Y 0, Z 895, A 0, B 0, C 180, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}";

class AnswerSpy : public ITouchUp {
 public:
  std::vector<CTouchUpAnswerPtr> answers;
  void AnswerObject(CTouchUpAnswerPtr& objAnswer) override { answers.push_back(objAnswer); }
};

class ExtendedSpy : public ITouchUp2 {
 public:
  bool touchUp = true;  // what TouchUp2 answers
  Text newPos;          // what TouchUp2 puts into the record
  std::vector<CTouchUpAnswerExtendedPtr> descriptions, answers;
  bool TouchUp2(CTouchUpAnswerExtendedPtr& objT2) override {
    descriptions.push_back(objT2);
    if (!newPos.empty()) objT2->NewPos(newPos);
    return touchUp;
  }
  void AnswerObject(CTouchUpAnswerExtendedPtr& objAnswer) override { answers.push_back(objAnswer); }
};

class EventSpy : public CTouchUpEvents, public CTouchUpExtendedEvents {
 public:
  int count = 0;
  void AnswerEvent() override { ++count; }
};

class CircSpy : public CTouchCircEvents, public CTouchCircExtendedEvents {
 public:
  int count = 0;
  CTouchUpPtr touchUp;  // held while its dialog is shown
  CTouchUpExtendedPtr extended;
  void AnswerEvent(CTouchUpPtr& objTouchUpDlg) override {
    ++count;
    touchUp = objTouchUpDlg;
  }
  void AnswerEvent(CTouchUpExtendedPtr& objTouchUpDlg) override {
    ++count;
    extended = objTouchUpDlg;
  }
};

class TouchUpFixture : public ::testing::Test {
 protected:
  TouchUpFixture() {
    std::filesystem::copy(DataFile("install"), Install(), std::filesystem::copy_options::recursive);
    UserLevel(10);
    Restart();
  }
  // A fresh cell, channel and host over a fresh copy of the programs.
  void Restart() {
    UninstallVirtualCell();
    std::filesystem::remove_all(Root());
    std::filesystem::copy(DataFile("programs"), Root(), std::filesystem::copy_options::recursive);
    sim_ = InstallVirtualCell();
    cell_ = sim_->cell;
    host_ = std::make_shared<VirtualHost>(cell_);
    host_->OpenProgramDirectory(Root());
  }
  ~TouchUpFixture() override { UninstallVirtualCell(); }

  std::filesystem::path Root() const { return scratch_ / "programs"; }
  std::filesystem::path Install() const { return scratch_ / "install"; }
  std::string Data() const { return ReadBytes(Root() / kDataFile); }
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFiles(Root())) files[name] = ReadBytes(Root() / name);
    return files;
  }

  // Writes the registry: the installation directory and the user level.
  void UserLevel(int level) {
    std::string install;  // in the file's quotes, "\" written twice
    for (char c : Install().string()) install += c == '\\' ? std::string("\\\\") : std::string(1, c);
    registry_.Load("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Orvatek\\Version]\n\"InstallationDir\"=\"" + install +
                   "\"\n\n[HKEY_CURRENT_USER\\Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode]\n" +
                   "\"ActUserMode\"=dword:" + Hex(level) + "\n");
  }
  static std::string Hex(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", value);
    return buf;
  }
  void Config(const std::optional<std::string>& content) {
    const auto file = Install() / kConfigFile;
    if (content) WriteBytes(file, *content);
    else std::filesystem::remove(file);
  }
  void Answer(int touchUpAnswer) {
    cell_->AddOperatorRule(u"answer " + FromAscii(std::to_string(touchUpAnswer)) + u" to DlgYouAreSureTouchUpPoint");
  }
  void Run() { sim_->pump->RunUntilIdle(); }

  // The items shown (also those gone again) with the key.
  std::vector<WindowItem> Shown(TextView key) const {
    std::vector<WindowItem> out;
    for (const WindowItem& item : cell_->History())
      if (EqualsNoCase(item.message.key, key)) out.push_back(item);
    return out;
  }
  std::vector<Text> ShownKeys() const {
    std::vector<Text> out;
    for (const WindowItem& item : cell_->History()) out.push_back(item.message.key);
    return out;
  }
  std::vector<Text> LogKeys() const {
    std::vector<Text> out;
    for (const LogEntry& e : cell_->Logbook()) out.push_back(e.key);
    return out;
  }
  Text Value(TextView name) const { return cell_->Value(u"/R1/PROG", name); }
  // The data file with the value of the declaration of name replaced.
  std::string WithValue(std::string bytes, const std::string& name, const std::string& value) const {
    const auto at = bytes.find(" " + name + "=");
    EXPECT_NE(at, std::string::npos) << name;
    const auto start = at + name.size() + 2;
    bytes.replace(start, bytes.find('\n', start) - start, value);
    return bytes;
  }

  ScratchDir scratch_;
  TestRegistry registry_{scratch_.Path() / "settings.reg"};
  std::shared_ptr<VirtualCellInstallation> sim_;
  std::shared_ptr<VirtualCell> cell_;
  std::shared_ptr<VirtualHost> host_;
};

}  // namespace OrvaForm::testing
