#pragma once
// Technology packages: what a host (the program editor, the virtual pendant,
// a replay) calls on a package, and what the package may call back.
//
// A package offers commands; each command is an inline form the operator
// fills in, whose program line and fold code the host writes into the
// program. A package may also offer status keys. The host drives it from
// one thread, in this order:
//
//   Start(host)                  once, before anything else
//   Commands(), StatusKeys()     any time after Start; the host asks again
//                                after each call below (keys may change)
//   NewForm(cmd) | OpenForm(cmd, line)     a form is opened (the host also
//                                          makes new forms to check that a
//                                          line reads back and to show a
//                                          program line's display)
//     ValueChanged(form, answer, flags)    after each value list the host
//                                          handed to form.SetValue, before
//                                          the form is drawn again
//     CheckAccept(form)                    the operator accepts: a text
//                                          refuses, nothing lets it pass
//     FoldCode(form)                       after CheckAccept passed
//   KeyPressed(key)              a status key was pressed
//   CommandAnswered(answer)      a command the package started through
//                                PackageHost answered (or failed)
//   Stop()                       once, last; then the package is destroyed
//
//   class Gripper : public OrvaForm::TechPackage { ... };
//   ORVAFORM_PACKAGE(Gripper)          // a plug-in: the one export
//
// Ownership: the host owns the package and destroys it after Stop. Forms
// the package hands out are shared; the host drops every one of them before
// it calls Stop. The PackageHost reference given to Start stays valid until
// Stop returns. The package never keeps a form past the call it was given
// in, unless it made it.
//
// Failure: a call may throw (std::exception or OrvaForm::Error). The host
// then reports the package's name, the call and the message, closes the
// package's open form and disables the package: nothing of it is called
// again but Stop (whose failure is only reported). A refusal the operator
// should read (a value out of range, an accept the package does not allow)
// is no failure: it is the text CheckAccept answers or a message through
// PackageHost::ShowMessage.
//
// Plug-ins: a shared library (.so, .dll) with the single export
// ORVAFORM_PACKAGE writes. The host reads its PackageInfo and compares
// interfaceVersion with kPackageInterfaceVersion before it calls any of the
// plug-in's code; a plug-in built for another version is refused with a
// message naming both. Everything a plug-in reaches in the host goes through
// PackageHost, so a plug-in that carries its own copy of the library talks to
// the host's controller channel, not to a channel of its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaForm/Text.h"
#include "OrvaForm/Version.h"

namespace OrvaForm {

class CInlineForm;
class CMessageQueue;
class TechHandler;

// The version of this interface. It changes with every change of a class or
// structure in this header; a host loads only plug-ins built for its own.
inline constexpr std::uint32_t kPackageInterfaceVersion = 1;

// A command a package offers: one inline form.
struct PackageCommand {
  Text formKey;      // the form's key, as NewForm and OpenForm take it ("GRIPPER")
  Text keyword;      // the first word of its program lines ("GRIPPER")
  Text name;         // what the editor's menu shows ("Gripper")
  Text description;  // one short sentence
};

// A status key a package offers, as the host draws it now.
struct PackageKey {
  Text name;            // unique in the package, one word ("GRIP_OPEN")
  Text text;            // the caption
  Text bottom;          // the line below the caption ("" for none)
  std::string picture;  // SVG text; "" for none
  bool enabled = true;  // false draws the key greyed and ignores its presses
};

// The answer of a command a package started through PackageHost.
struct PackageAnswer {
  std::int32_t ticket = 0;  // what the starting call returned
  bool ok = false;          // true for an answer, false for a failure
  Text value;               // the variable's value (ShowVariable, WatchVariable), the
                            // answer's index as text (AskDialog); "" for SetVariable
  Text error;               // the controller's message when !ok
};

// How a message of a package is shown to the operator.
enum class PackageMessageKind {
  Info,         // in the message window until the next one replaces it
  Acknowledge,  // stays until the operator acknowledges it
};

// What a host offers a package. Every call is made on the host's thread
// (the one that calls the package); none of them calls the package back
// before it returns: answers arrive later through CommandAnswered.
class PackageHost {
 public:
  virtual ~PackageHost() = default;
  // The host object, message queue and application title a package hands
  // to the forms and folds it builds.
  virtual std::shared_ptr<TechHandler> Host() = 0;
  // The message queue the library's operator messages go through.
  virtual std::shared_ptr<CMessageQueue> Queue() = 0;
  // The application title the forms and folds raise their messages under.
  virtual Text AppTitle() = 0;
  // The value of a controller variable or expression now; nothing when the
  // controller has none (unknown name, no value).
  virtual std::optional<Text> ReadVariable(TextView name) = 0;
  // Commands through the controller channel. Each answers a ticket (> 0);
  // its answer (or failure) arrives through CommandAnswered with it;
  // SetVariable answers only when it fails. A command the channel cannot
  // start answers 0 and is reported by the host.
  virtual std::int32_t ShowVariable(TextView name) = 0;
  // Writes value into the variable name; answers only when that fails.
  virtual std::int32_t SetVariable(TextView name, TextView value) = 0;
  // Answers every change of the variable, the first at once.
  virtual std::int32_t WatchVariable(TextView name) = 0;
  // A dialog of up to 7 answers; the chosen one's index (0-based) arrives.
  virtual std::int32_t AskDialog(TextView text, const std::vector<Text>& answers) = 0;
  // A message to the operator, in the message window.
  virtual void ShowMessage(PackageMessageKind kind, TextView text) = 0;
};

// A technology package: the commands it adds to the program editor, their
// forms, its status keys and its answers to the operator, as a host calls
// them. The host owns the package and calls it on one thread only, in this
// order: Start; then Commands and StatusKeys; then, any number of times,
// NewForm or OpenForm followed by ValueChanged for each value list,
// CheckAccept and FoldCode on accept; KeyPressed and CommandAnswered in
// between; Stop last. A call that throws is reported by the host, which
// disables the package.
class TechPackage {
 public:
  virtual ~TechPackage() = default;

  // The package's name: one word, unique among the host's packages.
  virtual Text Name() const = 0;
  // Called once, first. A throw refuses the package.
  virtual void Start(PackageHost& host) = 0;
  // The commands the package offers, in the order the editor lists them.
  virtual std::vector<PackageCommand> Commands() = 0;
  // The package's status keys, in the order they are shown; none by default.
  virtual std::vector<PackageKey> StatusKeys() { return {}; }

  // The form for a new program line of the command formKey (one of
  // Commands()). Throws when formKey is none of them.
  virtual std::shared_ptr<CInlineForm> NewForm(TextView formKey) = 0;
  // The form of an existing program line, with the line's values read in
  // (CInlineForm::SetParams). Throws OrvaForm::Error when the line cannot
  // be read.
  virtual std::shared_ptr<CInlineForm> OpenForm(TextView formKey, TextView programLine) = 0;
  // The host handed a value list to form.SetValue; answer is what SetValue
  // answered and callbackFlags what it collected (the flags of the changed
  // parameters). The package may change the form here (enable, limits, list
  // items, values); the host draws it again afterwards.
  virtual void ValueChanged(CInlineForm& form, const Text& answer, std::int32_t callbackFlags) {}
  // The operator accepts the form: nothing lets it pass, a text refuses it
  // and is shown to the operator; the form stays open.
  virtual std::optional<Text> CheckAccept(CInlineForm& form) { return std::nullopt; }
  // The lines the host writes below the program line (the folds' code).
  virtual std::vector<Text> FoldCode(CInlineForm& form) = 0;

  // A status key (one of StatusKeys()) was pressed.
  virtual void KeyPressed(TextView key) {}
  // A command started through PackageHost answered.
  virtual void CommandAnswered(const PackageAnswer& answer) {}
  // Called once, last.
  virtual void Stop() {}
};

// The code the fold foldKey of form writes, one text a line (the fold's
// line breaks split it), for FoldCode. Throws OrvaForm::Error when the form
// has no such fold or the fold cannot write its code.
std::vector<Text> FoldLines(CInlineForm& form, TextView foldKey, PackageHost& host);

// What a plug-in exports: read by the host before it runs any of the
// plug-in's code. The first member stays first in every version.
struct PackageInfo {
  std::uint32_t interfaceVersion;  // kPackageInterfaceVersion when it was built
  const char* libraryVersion;      // the OrvaForm version it was built with
  TechPackage* (*create)();        // a new package; the host deletes it
};

// The name of the one symbol a plug-in exports.
inline constexpr char kPackageInfoSymbol[] = "orvaform_package_info";

}  // namespace OrvaForm

#if defined(_WIN32)
#define ORVAFORM_PACKAGE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVAFORM_PACKAGE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

/// Makes a shared library a package plug-in of the class PackageClass (a
/// TechPackage with a default constructor). Write it once, in one source file.
#define ORVAFORM_PACKAGE(PackageClass)                                                         \
  namespace {                                                                                  \
  ::OrvaForm::TechPackage* OrvaFormCreatePackage() { return new PackageClass(); }              \
  }                                                                                            \
  ORVAFORM_PACKAGE_EXPORT const ::OrvaForm::PackageInfo orvaform_package_info;                 \
  const ::OrvaForm::PackageInfo orvaform_package_info = {::OrvaForm::kPackageInterfaceVersion, \
                                                         ORVAFORM_VERSION_STRING, &OrvaFormCreatePackage}
