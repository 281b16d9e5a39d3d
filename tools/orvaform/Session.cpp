#include "Session.h"

#include <algorithm>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/Object.h"

namespace orvaform_cli {

Session::Session(std::size_t historyLimit)
    : sim_(OrvaForm::InstallVirtualCell()),
      host_(std::make_shared<OrvaForm::VirtualHost>(sim_->cell)),
      queue_(OrvaForm::Create<OrvaForm::CMessageQueue>()) {
  // The messages a step raises must stay in the history for MessagesSince.
  sim_->cell->HistoryLimit(historyLimit);
  // Nothing reads the control's journal of calls; kept, it would only grow.
  sim_->behaviour->RecordCalls(false);
}

Session::~Session() {
  // An exception leaving a destructor would end the process, so a failing last pump is swallowed
  // and the cell is still removed.
  try {
    Pump();
  } catch (...) {
  }
  OrvaForm::UninstallVirtualCell();
}

void Session::Pump() const { sim_->pump->RunUntilIdle(); }

std::uint64_t Session::Mark() const { return sim_->cell->ShownCount(); }

std::vector<RaisedMessage> Session::MessagesSince(std::uint64_t mark, const SourcePlace& place) const {
  Pump();
  std::vector<RaisedMessage> out;
  const auto& history = sim_->cell->History();
  // The history keeps the latest items only: those shown since the mark
  // that it still holds are its last ones.
  const std::uint64_t shown = sim_->cell->ShownCount() - mark;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(shown, history.size()));
  for (std::size_t i = history.size() - kept; i < history.size(); ++i) {
    const auto& item = history[i];
    RaisedMessage m;
    m.place = place;
    m.key = item.message.key;
    m.module = item.message.module;
    m.type = item.message.type;
    for (std::int32_t p = item.message.params.LBound(); p <= item.message.params.UBound(); ++p) {
      m.parameters.push_back(item.message.params(p));
    }
    m.text = item.text;
    out.push_back(std::move(m));
  }
  return out;
}

std::string OneLine(OrvaForm::TextView text) {
  OrvaForm::Text out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF is taken as one pair: "a\r\nb" gives "a b", while "a\n\rb" gets two blanks.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u' ';
    } else {
      out += c;
    }
  }
  return OrvaForm::ToUtf8(out);
}

std::string DescribeMessage(const RaisedMessage& m) {
  std::string params;
  for (std::size_t i = 0; i < m.parameters.size(); ++i) {
    if (i) params += '|';
    params += OneLine(m.parameters[i]);
  }
  return m.place.Describe() + ": " + OneLine(m.key) + " (" + OneLine(m.module) + ") [" + params +
         "]: " + OneLine(m.text);
}

}  // namespace orvaform_cli
