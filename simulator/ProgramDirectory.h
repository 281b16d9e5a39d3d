#pragma once
// The program directory of the virtual cell: the robot-language source
// (.SRC) and data (.DAT) files below one root directory, read as editors
// write them, and changed only by splicing single lines so that every other
// byte of a file stays as it was.
//
//   @EDIT open                        header lines before DEFDAT
//   @REVISION 3
//   DEFDAT PROG PUBLIC
//   ;FOLD positions                   comment lines and folds
//   DECL E6POS XP1={X 10,Y 20, Z 0}
//   DECL GLOBAL INT COUNT=0, LIMIT=5
//   DECL CHAR NAME[12]
//   NAME[]="first"                    initial value of a character array
//   DECL REAL TOL[3]                  elements TOL[1] .. TOL[3]
//   TOL[1]=0.5
//   ;ENDFOLD
//   ENDDAT
//
// A header line begins with "@" followed by a word and free text ("@EDIT
// open", "@REVISION 3", "@KEEP = *"). Editors of the cell keep their notes
// there; the reader passes over them. In a data file they may only come
// before DEFDAT; in a source file they may stand anywhere.
//
// A file's module is its name without extension, under "/R1/" when the
// file lies in the directory R1 of the root ("R1/Program/prog.dat" is
// module "/R1/PROG", declaration place "/R1/PROG.DAT"). Declarations in
// $CONFIG.DAT and $GLOBAL.DAT, and those marked GLOBAL, are global; the
// others belong to their module. In source files only the declaration lines
// are read.
//
//   auto dir = ProgramDirectory::Open("cell/programs");
//   const ProgramDeclaration* d = dir.Find(u"/R1/PROG", u"XP1");   // type "E6POS"
//   dir.InsertDeclaration(u"/R1/PROG.DAT", u"DECL E6POS XP2={X 1}");
//
// Only files found when the directory was opened are ever written, each
// atomically (temporary file, then rename); a name that leads anywhere else
// is refused with Error(InvalidArgument) and nothing is touched.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OrvaForm/Text.h"

namespace OrvaForm {

// One declared variable as its file declares it.
struct ProgramDeclaration {
  Text name;   // as the controller names it; character arrays end in
               // "[]", elements of other arrays are "NAME[i]"
  Text type;   // upper case
  Text value;  // as written; "" when there is none
  bool hasValue = false;
  bool global = false;
  bool constant = false;
  std::size_t line = 0;  // 1-based line of the declaration
  // Where the value text lies in the file's bytes; without a value, where
  // "=value" would go (length 0).
  std::size_t valueOffset = 0;
  std::size_t valueLength = 0;
  // Where the line after the declaration starts; an array element without
  // a value line gets its "NAME[i]=value" line there.
  std::size_t nextLineOffset = 0;
};

struct ProgramFile {
  enum class Kind { Source, Data };
  std::filesystem::path path;  // below the root
  Text relative;               // path below the root, "/" separated, as on disk
  Text module;                 // "/R1/PROG"
  Text place;                  // "/R1/PROG.DAT"
  Kind kind = Kind::Data;
  bool systemFile = false;  // $CONFIG.DAT or $GLOBAL.DAT
  bool isPublic = false;    // DEFDAT ... PUBLIC
  Text listName;            // the name after DEFDAT or DEF
  std::vector<ProgramDeclaration> declarations;
};

class ProgramDirectory {
 public:
  // Reads every .SRC and .DAT file below root (names without regard to
  // case; symbolic links are not followed). Throws Error(FileError) when
  // root is no directory, Error(ParseError) "file:line: reason" for a file
  // that does not follow the format and for a variable declared twice.
  static ProgramDirectory Open(const std::filesystem::path& root);
  // Reads one file's text as it would be read from disk under the name
  // relative ("R1/PROG.DAT"); throws Error(ParseError) like Open.
  static ProgramFile ParseFile(std::string_view bytes, TextView relative);

  const std::filesystem::path& Root() const { return root_; }
  const std::vector<ProgramFile>& Files() const { return files_; }

  // The file a name denotes: a declaration place ("/R1/PROG.DAT"), a module
  // ("/R1/PROG", its data file), a path below the root ("R1/Program/x.dat")
  // or a Windows path ending in such a file ("C:\ORC\R1\Program\PROG.SRC",
  // the data file of the module). Null when the directory has none; throws
  // Error(InvalidArgument) for a name that climbs out with "..".
  const ProgramFile* FindFile(TextView name) const;
  // The declaration of name in module (module first, then global); null
  // when there is none. file receives the declaring file when given.
  const ProgramDeclaration* Find(TextView module, TextView name, const ProgramFile** file = nullptr) const;

  // Adds a declaration line before ENDDAT of a data file, in the file's own
  // line ends. Throws Error(InvalidArgument) for an unknown data file, a
  // line that is no single declaration, or a name the module declares
  // already; Error(FileError) when the file cannot be written. The file on
  // disk is unchanged on every failure.
  void InsertDeclaration(TextView dataFile, TextView declaration);
  // Writes a new value into the declaration of name in the file with the
  // declaration place place (the value text replaced, or "=value" added).
  // Throws like InsertDeclaration.
  void WriteValue(TextView place, TextView name, TextView value);

  // The variables one declaration line declares ("DECL INT A=1, B");
  // throws Error(InvalidArgument) for a line that is no declaration.
  static std::vector<ProgramDeclaration> ParseDeclarationLine(TextView line);

  // The module of a declaration place or path ("/R1/PROG.DAT" -> "/R1/PROG").
  static Text ModuleOf(TextView placeOrPath);

 private:
  ProgramFile* FindFileMutable(TextView name);
  // Reads the file again from disk and checks that it is still ours.
  std::string ReadCurrent(ProgramFile& file) const;
  void Replace(ProgramFile& file, const std::string& bytes);
  void CheckUnique() const;

  std::filesystem::path root_;
  std::vector<ProgramFile> files_;
};

}  // namespace OrvaForm
