#pragma once
// The message database: operator-language texts of message keys, per module.
//
// Operator messages name a module ("TPBASIS") and a key ("MsgParamNotFound");
// the database gives the text shown to the operator, with %1 .. %n standing
// for the message's parameters.
//
//   Text t = GetLanguageString(u"TPBASIS", u"MsgParamNotFound");
//   FormatMessageText(u"Parameter %1 not found in %2", {u"A", u"FOLD1"})
//       == u"Parameter A not found in FOLD1"
//
// The library's own database reads text files, one set per module:
//   DIR/MODULE.txt and DIR/MODULE.ANY.txt (any case),
//   UTF-8, one "Key = text" a line, "#" starts a comment line, blank lines
//   are skipped. Keys compare without regard to case; blanks around the key
//   and the text are dropped. Files are read in name order, MODULE.txt
//   first; a key defined twice keeps its last text.
// DIR is the directory named by the environment setting ORVAFORM_MESSAGES,
// else the messages directory of the source tree when it exists, else the
// installed one. A host plugs in its own database with SetMessageDatabase.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// What a message database offers. Implementations may throw OrvaForm::Error
// when their store fails; a key that is simply not there is no failure.
class IMessageDatabase {
 public:
  virtual ~IMessageDatabase() = default;
  // The text of key in module, or nothing when the module lacks the key.
  virtual std::optional<Text> Lookup(TextView module, TextView key) = 0;
};

// The database the library uses: the one a host set, else the file database.
std::shared_ptr<IMessageDatabase> MessageDatabase();
// Plugs in a host's database; null goes back to a fresh file database (which
// reads its files again, from the directory the settings name now).
void SetMessageDatabase(std::shared_ptr<IMessageDatabase> database);

// The file database over one directory (the library's default uses the
// directory described above). Files are read on the first lookup of their
// module; a missing directory or file simply has no texts.
std::shared_ptr<IMessageDatabase> CreateFileMessageDatabase(const std::string& utf8Directory);
// The directory the default file database reads, as the settings name it now.
std::string DefaultMessageDirectory();

// The text of key in module. A key the database lacks gives the key itself,
// so the operator still sees what was meant. A failing database throws
// OrvaForm::Error (other exceptions of a host's database become HostFailure).
Text GetLanguageString(TextView module, TextView key);

// The text of key in module with its placeholders filled (FormatMessageText).
// A key the database lacks gives the key followed by the parameters, so that
// nothing is lost: "MsgX: A, 10". A failing database throws.
Text GetMessageText(TextView module, TextView key, const std::vector<Text>& params = {});

// Fills %1 .. %n with the parameters (%1 is the first). A placeholder
// without parameter, and any other "%", stays as it is. A two-digit number
// (%10 ..) is read when that many parameters exist, else only its first digit.
Text FormatMessageText(TextView text, const std::vector<Text>& params);
// The same with the elements of an array, from its lower bound on.
Text FormatMessageText(TextView text, const TextArray& params);

}  // namespace OrvaForm
