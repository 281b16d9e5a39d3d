#pragma once
// The host object of the virtual cell: the program editor's side of the
// controller, over a VirtualCell (whose variables the virtual control sees
// as well) and a program directory of robot-language files.
//
//   auto cell = std::make_shared<VirtualCell>();
//   auto host = std::make_shared<VirtualHost>(cell);
//   host->OpenProgramDirectory("cell/programs");   // declares every variable
//   Text value;  bool valid = false;
//   host->ReadVariable(u"/R1/PROG/XP1", value, u"", valid);        // the point
//   host->ReadVariable(u"GET_DECL_PLACE(\"XP1\") ", value, u"", valid);
//   bool written = false;
//   host->WriteVariable(u"$DATAPATH[]", u"\"/R1/PROG.SRC\"", written);
//
// Reads and writes go to the cell. Names may carry a module path in front
// ("/R1/PROG/XP1", "C:\ORC\R1\Program\PROG.SRC/XP1"); plain names resolve in
// the module of the current data path ("$DATAPATH[]"), then globally. The
// declaration query "GET_DECL_PLACE(\"name\")" answers the quoted
// declaration place ("/R1/$CONFIG.DAT", "/R1/PROG.DAT", "/R1/PROG.SRC"); for
// a variable of the data path's own module it answers the data path as it
// was written, the way the controller reports a place relative to it. A
// written variable of a data file keeps its new value in the file, and
// InsertDeclaration adds the line to the data file: each file is replaced
// atomically and only files of the program directory are written.
//
// Operations answer false in their out argument when the controller says
// no; they throw Error(HostFailure) when failing was asked for
// (FailOperations) and Error(InvalidArgument) for a file name that leads
// outside the program directory.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "OrvaForm/TechHandler.h"
#include "simulator/ProgramDirectory.h"
#include "simulator/VirtualCell.h"

namespace OrvaForm {

class VirtualHost : public TechHandler {
 public:
  // A host over cell, or over a new cell when cell is null; no program
  // directory yet.
  explicit VirtualHost(std::shared_ptr<VirtualCell> cell = nullptr);

  // Reads the program directory and declares its variables in the cell
  // (those of a directory opened before are removed). Throws
  // Error(FileError) or Error(ParseError) "file:line: reason"; then the
  // cell and the host keep what they had.
  void OpenProgramDirectory(const std::filesystem::path& root);
  // The program directory; null before one was opened.
  const ProgramDirectory* Programs() const { return programs_ ? &*programs_ : nullptr; }
  const std::shared_ptr<VirtualCell>& Cell() const { return cell_; }

  // The answer of IsInlineFormOpen.
  void SetInlineFormOpen(bool open) { inlineFormOpen_ = open; }
  // The codes NotifyHost received, in order (at most NotificationLimit of
  // them, the oldest dropped first: a host left running for weeks gets one
  // with every touch-up).
  const std::vector<std::int32_t>& Notifications() const { return notifications_; }
  // How many codes Notifications keeps (1000 at first; 0 keeps none).
  std::size_t NotificationLimit() const { return notificationLimit_; }
  void NotificationLimit(std::size_t limit);
  // Every operation fails with Error(HostFailure) while set.
  void FailOperations(bool fail) { failing_ = fail; }
  // The current data path without its quotes ("" when none is set).
  Text DataPath() const;

  void WriteVariable(TextView name, TextView value, bool& written) override;
  void ReadVariable(TextView expression, Text& value, TextView reserved, bool& valid) override;
  // Writes the robot's current position, in the given tool and base (each
  // a frame aggregate or the name of a frame variable; "" for the current
  // $TOOL and $BASE) and interpolation mode ("#FIXED_TOOL": an external tool), into
  // the point in the point's own type (an axis point gets the axis values),
  // and into its data file. touched is false, and nothing changes, for an
  // unknown point, a tool or base that names no frame, or a point that is
  // no position.
  void TouchUpPoint(TextView pointPath, Text& newPosition, Text& oldPosition, TextView tool, TextView base,
                    TextView ipoMode, bool& touched) override;
  void VariableExists(TextView name, bool& exists) override;
  // Adds the declaration to the data file (a place "/R1/PROG.DAT", a path
  // below the root, or the program file of the module) and to the cell;
  // inserted is false when the module has the variable already.
  void InsertDeclaration(TextView dataFile, std::int32_t mode, TextView declaration, bool& inserted) override;
  void IsInlineFormOpen(bool& open) override;
  void NotifyHost(std::int32_t code, Text& answer) override;

  Text TypeName() const override { return u"VirtualHost"; }

 private:
  struct Target {
    Text module;
    Text name;
  };
  // Splits "module/name"; a plain name gets the data path's module.
  Target Split(TextView name) const;
  void CheckHealthy() const;
  bool DeclarationPlace(TextView argument, Text& answer) const;
  // Keeps a written value in its data file; restores the cell on failure.
  void Persist(const Target& target, const Text& oldValue);
  void DeclareFile(VirtualCell& cell, const ProgramFile& file, std::vector<std::pair<Text, Text>>* declared) const;

  std::shared_ptr<VirtualCell> cell_;
  std::optional<ProgramDirectory> programs_;
  std::vector<std::pair<Text, Text>> declared_;  // (module, name) put into the cell by the directory
  std::vector<std::int32_t> notifications_;
  std::size_t notificationLimit_ = 1000;
  bool inlineFormOpen_ = false;
  bool failing_ = false;
};

}  // namespace OrvaForm
