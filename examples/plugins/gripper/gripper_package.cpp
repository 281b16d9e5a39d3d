// The gripper as a C++ technology package: what its form file alone cannot
// do.
//  - The tool list is filled from the tool frames the cell declares.
//  - The gripper kind sets the force limits and enables the dwell time
//    (the kind's parameter has callback flag 4: ValueChanged sees it).
//  - Accept is refused while the force lies above the chosen tool's limit
//    (GRIP_FORCE_LIMIT[tool] of the cell).
//  - The status key GRIP_ASK asks the cell whether the gripper is shut
//    (GRIPPER_SHUT) and shows the answer.
#include <algorithm>
#include <cmath>
#include <string>

#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/TechPackage.h"
#include "OrvaForm/Variant.h"

namespace {

using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::TextView;
using OrvaForm::ToUtf8;

constexpr std::int32_t kKindChanged = 4;  // the callback flag of KIND
constexpr int kToolFrames = 16;           // TOOL_FRAMES[1..16]

// What each gripper kind allows.
struct Kind {
  const char* value;
  std::int32_t minForce;
  std::int32_t maxForce;
  bool dwell;  // a dwell time after gripping
};
constexpr Kind kKinds[] = {
    {"FINGER", 10, 150, true},
    {"SUCTION", 0, 60, false},
    {"SOFT", 5, 30, true},
};

// The form; the tool items are put in where %TOOLS stands.
constexpr char kFormText[] = R"(# GRIPPER: opens or closes a gripper of the chosen tool and kind.
form GRIPPER
keyword GRIPPER
style LIKE_UP
separator ","
focus 2

param STATE
  name Gripper state
  callback 1
  field {LIST: ITEM[1] {ITEM: VALUE[] "OPEN", DISP[] "Open"}, ITEM[2] {ITEM: VALUE[] "CLOSE", DISP[] "Close"}, POS 2}

param TOOL
  name Tool
  short "T"
  callback 8
  field {LIST: %TOOLS, POS 1}

param KIND
  name Gripper kind
  callback 4
  field {LIST: ITEM[1] {ITEM: VALUE[] "FINGER", DISP[] "Finger"}, ITEM[2] {ITEM: VALUE[] "SUCTION", DISP[] "Suction"}, ITEM[3] {ITEM: VALUE[] "SOFT", DISP[] "Soft"}, POS 1}

param FORCE
  name Gripping force
  short "F="
  unit N
  callback 2
  field {NUMBER: MIN 10, MAX 150, STEP 5, DEFAULT 40}

param DWELL
  name Dwell time
  short "D="
  unit s
  field {REAL: DEFAULT 0.5, MIN 0, MAX 10, STEP 0.1, FORMAT[] "%.1f"}

fold CODE
  line GRIPPER_%STATE/(%TOOL/, %FORCE/)
)";

template <class Field>
std::shared_ptr<Field> FieldOf(OrvaForm::CInlineForm& form, const char16_t* key) {
  auto param = form.param(OrvaForm::Variant(Text(key)));
  auto field = param ? std::dynamic_pointer_cast<Field>(param->Value()) : nullptr;
  if (!field) throw OrvaForm::Error(OrvaForm::ErrorCode::ObjectRequired, u"the gripper form has no field " + Text(key));
  return field;
}

const Kind& KindOf(OrvaForm::CInlineForm& form) {
  const auto value = ToUtf8(FieldOf<OrvaForm::CListField>(form, u"KIND")->Value());
  for (const auto& kind : kKinds) {
    if (value == kind.value) return kind;
  }
  return kKinds[0];
}

class GripperPackage final : public OrvaForm::TechPackage {
 public:
  Text Name() const override { return u"gripper"; }

  void Start(OrvaForm::PackageHost& host) override { host_ = &host; }

  std::vector<OrvaForm::PackageCommand> Commands() override {
    return {{u"GRIPPER", u"GRIPPER", u"Gripper", u"Opens or closes the gripper of a tool"}};
  }

  std::vector<OrvaForm::PackageKey> StatusKeys() override {
    return {{u"GRIP_ASK", u"Closed?", closedAnswer_, {}, true}};
  }

  std::shared_ptr<OrvaForm::CInlineForm> NewForm(TextView formKey) override {
    if (formKey != u"GRIPPER") throw OrvaForm::Error(OrvaForm::ErrorCode::KeyNotFound, u"no form " + Text(formKey));
    std::string text = kFormText;
    text.replace(text.find("%TOOLS"), 6, ToolItems());
    OrvaForm::FormFileOptions options;
    options.host = host_->Host();
    options.queue = host_->Queue();
    options.appTitle = host_->AppTitle();
    options.check = false;
    auto file = OrvaForm::ReadFormText(text, "gripper (C++)", options);
    if (!file.Usable()) throw OrvaForm::Error(OrvaForm::ErrorCode::ParseError, file.diagnostics.front().Describe());
    file.form->GetFormated();
    ApplyKind(*file.form);
    return file.form;
  }

  std::shared_ptr<OrvaForm::CInlineForm> OpenForm(TextView formKey, TextView programLine) override {
    auto form = NewForm(formKey);
    form->SetParams(programLine);
    ApplyKind(*form);
    return form;
  }

  void ValueChanged(OrvaForm::CInlineForm& form, const Text&, std::int32_t callbackFlags) override {
    if (callbackFlags & kKindChanged) ApplyKind(form);
  }

  std::optional<Text> CheckAccept(OrvaForm::CInlineForm& form) override {
    const auto tool = ToUtf8(FieldOf<OrvaForm::CListField>(form, u"TOOL")->Value());
    const auto force = FieldOf<OrvaForm::CNumberField>(form, u"FORCE")->Value();
    const auto limit = host_->ReadVariable(FromUtf8("GRIP_FORCE_LIMIT[" + tool + "]"));
    if (!limit || OrvaForm::TrimBlanks(*limit).empty()) return std::nullopt;  // no limit for this tool
    double max = 0;
    try {
      max = std::stod(ToUtf8(*limit));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (force <= max) return std::nullopt;
    return FromUtf8("The gripping force of " + std::to_string(force) + " N is above the limit of tool " + tool + " (" +
                    std::to_string(static_cast<long>(std::lround(max))) + " N)");
  }

  std::vector<Text> FoldCode(OrvaForm::CInlineForm& form) override {
    auto lines = OrvaForm::FoldLines(form, u"CODE", *host_);
    if (KindOf(form).dwell) lines.push_back(u"WAIT SEC " + FieldOf<OrvaForm::CFloatField>(form, u"DWELL")->GetValue());
    return lines;
  }

  void KeyPressed(TextView key) override {
    if (key == u"GRIP_ASK") asked_ = host_->ShowVariable(u"GRIPPER_SHUT");
  }

  void CommandAnswered(const OrvaForm::PackageAnswer& answer) override {
    if (answer.ticket != asked_) return;
    closedAnswer_ = answer.ok ? answer.value : u"?";
    host_->ShowMessage(OrvaForm::PackageMessageKind::Info, answer.ok ? u"Gripper closed: " + answer.value
                                                                     : u"The gripper cannot be asked: " + answer.error);
  }

 private:
  // The list items of the tools the cell declares: every TOOL_FRAMES[n]
  // that has a value.
  std::string ToolItems() const {
    std::string items;
    int count = 0;
    for (int n = 1; n <= kToolFrames; ++n) {
      const auto frame = host_->ReadVariable(FromUtf8("TOOL_FRAMES[" + std::to_string(n) + "]"));
      if (!frame || OrvaForm::TrimBlanks(*frame).empty()) continue;  // declared, never given a value
      if (count) items += ", ";
      ++count;
      // A form with a fold reads its program lines back by the display
      // texts: the display is the tool's number.
      items += "ITEM[" + std::to_string(count) + "] {ITEM: VALUE[] \"" + std::to_string(n) + "\"}";
    }
    if (!count) throw OrvaForm::Error(OrvaForm::ErrorCode::InvalidArgument, u"the cell declares no tool frame");
    return items;
  }

  // The force limits and the dwell field of the chosen kind.
  static void ApplyKind(OrvaForm::CInlineForm& form) {
    const auto& kind = KindOf(form);
    auto force = FieldOf<OrvaForm::CNumberField>(form, u"FORCE");
    force->Min(kind.minForce);
    force->Max(kind.maxForce);
    force->Value(std::clamp(force->Value(), kind.minForce, kind.maxForce));
    form.param(OrvaForm::Variant(Text(u"DWELL")))->Enabled(kind.dwell);
  }

  OrvaForm::PackageHost* host_ = nullptr;
  std::int32_t asked_ = 0;
  Text closedAnswer_;
};

}  // namespace

ORVAFORM_PACKAGE(GripperPackage);
