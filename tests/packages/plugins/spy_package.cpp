// A package that writes each call the host makes into the file named by
// ORVAFORM_SPY_LOG, one a line. Built in variants:
//   SPY_GOOD         answers every call
//   SPY_THROWS       throws in ValueChanged
//   SPY_OLD_VERSION  says it was built for another interface version
//   SPY_SECOND       like SPY_GOOD, with another command (a rebuild)
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/TechPackage.h"

namespace {

using OrvaForm::Text;
using OrvaForm::TextView;
using OrvaForm::ToUtf8;

#if defined(SPY_SECOND)
constexpr char kKey[] = "SPYTWO";
#else
// The one text serves as command key, form name and keyword, so changing it changes the written
// line as well: SPY(5) here, SPYTWO(5) in the second variant.
constexpr char kKey[] = "SPY";
#endif

void Log(const std::string& line) {
  // The file is opened, appended to and closed for each line, so a line can be read as soon as the
  // call returns and survives the unloading of the plug-in. Without the variable nothing is
  // written.
  if (const char* file = std::getenv("ORVAFORM_SPY_LOG")) std::ofstream(file, std::ios::app) << line << '\n';
}

class SpyPackage final : public OrvaForm::TechPackage {
 public:
  SpyPackage() { Log("create"); }
  ~SpyPackage() override { Log("destroy"); }
  Text Name() const override { return u"spy"; }
  void Start(OrvaForm::PackageHost& host) override {
    // Borrowed, not owned. Build and KeyPressed go through this pointer, so Start has to come
    // before any form or key.
    host_ = &host;
    Log("Start");
  }
  std::vector<OrvaForm::PackageCommand> Commands() override {
    const Text key = OrvaForm::FromUtf8(kKey);
    return {{key, key, u"Spy", u"Writes down what the host calls"}};
  }
  // The key carries the last answer, which is empty until CommandAnswered has stored one.
  std::vector<OrvaForm::PackageKey> StatusKeys() override { return {{u"SPY_KEY", u"Spy", answer_, {}, true}}; }
  std::shared_ptr<OrvaForm::CInlineForm> NewForm(TextView formKey) override {
    Log("NewForm " + ToUtf8(formKey));
    return Build();
  }
  std::shared_ptr<OrvaForm::CInlineForm> OpenForm(TextView formKey, TextView line) override {
    Log("OpenForm " + ToUtf8(formKey) + " " + ToUtf8(line));
    auto form = Build();
    form->SetParams(line);
    return form;
  }
  void ValueChanged(OrvaForm::CInlineForm& form, const Text& answer, std::int32_t flags) override {
    // Logged before the throw, so the failing call still appears in the log.
    Log("ValueChanged " + std::to_string(flags));
#if defined(SPY_THROWS)
    throw std::runtime_error("the spy trips over its own value");
#endif
  }
  std::optional<Text> CheckAccept(OrvaForm::CInlineForm& form) override {
    Log("CheckAccept " + ToUtf8(form.GetValue()));
    // The search runs over the whole line, so 99 is refused while 9 and 7 pass.
    if (ToUtf8(form.GetValue()).find("99") != std::string::npos) return Text(u"99 is not taken");
    return std::nullopt;
  }
  std::vector<Text> FoldCode(OrvaForm::CInlineForm& form) override {
    Log("FoldCode");
    return {u"SPY_CODE()"};
  }
  void KeyPressed(TextView key) override {
    Log("KeyPressed " + ToUtf8(key));
    // The ticket is kept to recognise the answer, which arrives later in CommandAnswered.
    ticket_ = host_->ShowVariable(u"GRIPPER_SHUT");
  }
  void CommandAnswered(const OrvaForm::PackageAnswer& answer) override {
    Log("CommandAnswered " + std::string(answer.ticket == ticket_ ? "mine " : "other ") + ToUtf8(answer.value));
    answer_ = answer.value;
  }
  void Stop() override { Log("Stop"); }

 private:
  // Reads the form text anew for each call, so no two forms share their values.
  std::shared_ptr<OrvaForm::CInlineForm> Build() {
    const std::string text = std::string("form ") + kKey + "\nkeyword " + kKey +
                             "\nstyle LIKE_UP\nseparator \",\"\n\nparam COUNT\n  name Count\n  callback 2\n"
                             "  field {NUMBER: MIN 0, MAX 100, DEFAULT 5}\n";
    OrvaForm::FormFileOptions options;
    options.host = host_->Host();
    options.queue = host_->Queue();
    options.check = false;
    auto file = OrvaForm::ReadFormText(text, "spy", options);
    if (!file.Usable()) throw std::runtime_error("the spy's form cannot be built");
    return file.form;
  }

  OrvaForm::PackageHost* host_ = nullptr;
  std::int32_t ticket_ = 0;
  Text answer_;
};

}  // namespace

#if defined(SPY_OLD_VERSION)
namespace {
OrvaForm::TechPackage* MakeSpy() { return new SpyPackage(); }
}  // namespace
// The exporting declaration has to come first: a const object defined at namespace scope on its
// own has internal linkage, and the host could not find it by name.
ORVAFORM_PACKAGE_EXPORT const OrvaForm::PackageInfo orvaform_package_info;
const OrvaForm::PackageInfo orvaform_package_info = {OrvaForm::kPackageInterfaceVersion + 41, "0.0.1", &MakeSpy};
#else
ORVAFORM_PACKAGE(SpyPackage);
#endif
