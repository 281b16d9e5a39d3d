#pragma once
// Fixtures of the inline-form tests: parameters built in one line, and the
// virtual cell as the controller whose message window shows what the
// message queue sent.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Text.h"
#include "simulator/VirtualControl.h"

namespace OrvaForm::testing {

inline std::string U8(TextView text) { return ToUtf8(text); }
// Test texts are written with "\n" for the form's line end; the form writes CR.
inline std::string Lines(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

inline CParamPtr FreeParam(TextView key, TextView value, TextView shortName = u"", TextView unit = u"",
                           TextView shortCut = u"") {
  auto p = Create<CParam>();
  p->InitAsFree(key, value, u"", u"", shortName, shortCut, unit);
  return p;
}

inline CParamPtr StaticParam(TextView key, TextView value, TextView shortName = u"", TextView unit = u"") {
  auto p = Create<CParam>();
  p->InitAsStatic(key, value, u"", shortName, u"", unit);
  return p;
}

inline CParamPtr NumberParam(TextView key, std::int32_t value, TextView shortName = u"", TextView unit = u"") {
  auto p = Create<CParam>();
  p->InitAsNumber(key, value, Variant(), Variant(), 1, u"", u"", shortName, u"", unit);
  return p;
}

// A list parameter with items given as {value, display} pairs.
inline CParamPtr ListParam(TextView key, const std::vector<std::pair<Text, Text>>& items, std::int16_t pos = 1,
                           TextView shortName = u"", TextView unit = u"") {
  ListItemArray array(0, static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto item = Create<CListItem>();
    item->Init(items[i].first, items[i].second);
    array(static_cast<std::int32_t>(i + 1)) = item;
  }
  auto p = Create<CParam>();
  p->InitAsList(key, array, pos, u"", u"", shortName, u"", unit);
  return p;
}

// The field value of the form's parameter under key.
inline std::string ValueOf(const CInlineForm& form, TextView key) {
  const auto p = form.param(Variant(key), true);
  return p ? U8(p->GetValue()) : std::string("<none>");
}

struct QueuedMessage {
  std::string key;
  std::int32_t number;
  std::string params;  // the parameters joined by "|"
  std::string module;
  std::int32_t type;
};

// Installs the virtual cell for the lifetime of the object. Its events are
// not pumped, so every message sent stays in the window.
class MessageWindow {
 public:
  MessageWindow() : installation_(InstallVirtualCell()) {}
  ~MessageWindow() { UninstallVirtualCell(); }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // The messages shown, in the order sent.
  std::vector<QueuedMessage> Messages() const {
    std::vector<QueuedMessage> out;
    for (const auto& item : installation_->cell->MessageWindow()) {
      const auto& m = item.message;
      std::string params;
      for (std::int32_t p = m.params.LBound(); p <= m.params.UBound(); ++p) {
        if (p != m.params.LBound()) params += '|';
        params += ToUtf8(m.params(p));
      }
      out.push_back({ToUtf8(m.key), m.number, params, ToUtf8(m.module), m.type});
    }
    return out;
  }

  std::shared_ptr<CMessageQueue> queue = Create<CMessageQueue>();

 private:
  std::shared_ptr<VirtualCellInstallation> installation_;
};

}  // namespace OrvaForm::testing
