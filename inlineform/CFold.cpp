/*
 * Turns the template lines of a fold into program code by replacing "%" placeholders with the
 * values of an inline form's parameters. GetFormated takes the lines in the order Add stored them,
 * and FormatLine scans each one character by character, handing a placeholder name to
 * ResolvePlaceholder once it is closed. That looks the name up in the form and, failing that, in
 * its parent. An unknown name turns its line into a comment while the other lines still come out,
 * whereas an exception discards the whole result.
 */
#include "OrvaForm/CFold.h"

#include <exception>

#include "OrvaForm/CField.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"

namespace OrvaForm {

namespace {

constexpr char16_t kPlaceholder = u'%';
constexpr char16_t kEscape = u'/';
constexpr char16_t kQuoteChar = u'"';
constexpr char16_t kBlankChar = u' ';

// The parameter key a placeholder name stands for.
Text PlaceholderKey(TextView name) {
  Text key = ToUpper(name);
  if (key == u"INLINEFORM") return Text(InlineFormat::kKeyKeyword);
  if (key == u"TP") return Text(InlineFormat::kKeyTp);
  if (key == u"MODULE") return Text(InlineFormat::kKeyModule);
  return key;
}

}  // namespace

Variant CFold::Add(TextView strline) {
  lines_.emplace_back(strline);
  return Variant::Empty();
}

bool CFold::GetFormated(const std::shared_ptr<CInlineForm>& InlineForm, Text& strCode,
                        const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle,
                        const std::shared_ptr<TechHandler>& TechHandler) const {
  strCode.clear();
  try {
    // A fold without lines needs no form and succeeds with an empty text.
    if (!lines_.empty() && !InlineForm) throw Error(ErrorCode::ObjectRequired, "the fold has no inline form");
    Text code;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      code += FormatLine(*InlineForm, k, MessageHandler, AppTitle, TechHandler);
      code += u'\r';
    }
    // The caller's text is filled only after every line has succeeded, so it never holds half a
    // fold.
    strCode = std::move(code);
    return true;
  } catch (const std::exception&) {
    strCode.clear();
    return false;
  }
}

// One template line as program code (without its line end).
Text CFold::FormatLine(const CInlineForm& form, std::size_t lineIndex,
                       const std::shared_ptr<CMessageQueue>& messageHandler, TextView appTitle,
                       const std::shared_ptr<TechHandler>& techHandler) const {
  Text line = lines_[lineIndex];
  SharedTools()->TrimMOXIString(line);
  Text out;
  Text name;
  bool escape = false;
  bool inPlaceholder = false;
  // Closes the open placeholder; false when its name is unknown (out is
  // then the comment line and the rest of the line is not scanned).
  auto resolve = [&] {
    inPlaceholder = false;
    return ResolvePlaceholder(form, out, name, lineIndex, messageHandler, appTitle, techHandler);
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == kEscape) {
      if (escape) {
        out += c;
        escape = false;
        continue;
      }
      // A "/" makes a following "%", "/" or quote literal and also ends an open placeholder;
      // before other characters it simply vanishes.
      escape = true;
      if (inPlaceholder && !resolve()) break;
    } else if (c == kPlaceholder) {
      if (escape) {
        out += c;
        escape = false;
        continue;
      }
      if (inPlaceholder && !resolve()) break;
      name.clear();
      inPlaceholder = true;
    } else if (c == kQuoteChar) {
      if (escape) {
        out += c;
        escape = false;
        continue;
      }
      out = u";" + line;
      break;
    } else if (c == kBlankChar) {
      escape = false;
      if (inPlaceholder) {
        // The blank that ends a name is swallowed: with A holding 5, "X %A Y" becomes "X 5Y",
        // while "X %A/ Y" keeps the blank and becomes "X 5 Y".
        if (!resolve()) break;
      } else {
        out += c;
      }
    } else {
      escape = false;
      if (inPlaceholder) {
        name += c;
        // No closing character follows a name that runs to the end of the line, so it is resolved
        // here.
        if (i + 1 == line.size() && !resolve()) break;
      } else {
        out += c;
      }
    }
  }
  return out;
}

bool CFold::ResolvePlaceholder(const CInlineForm& form, Text& out, Text& name, std::size_t lineIndex,
                               const std::shared_ptr<CMessageQueue>& messageHandler, TextView appTitle,
                               const std::shared_ptr<TechHandler>& techHandler) const {
  const Text key = PlaceholderKey(name);
  name.clear();
  if (const CParamPtr param = form.param(Variant(key), false)) {
    const auto field = param->Value();
    if (!field) throw Error(ErrorCode::ObjectRequired, u"the parameter " + key + u" has no field");
    out += field->GetValue();
    return true;
  }
  const Text upperKey = ToUpper(key_);
  const Text paramText = u"FOLD|" + upperKey + u"[?]=\"" + out + u"\"|PARAM|" + key;
  InlineFormat::ReportProblem(messageHandler, techHandler, InlineFormat::kMsgReferencedObjectUnknown, paramText,
                              appTitle);
  // Quotes the stored line rather than the partly built one, so its placeholders stay readable,
  // and names the missing key behind "?".
  out = u";" + lines_[lineIndex] + u"?" + key;
  return false;
}

}  // namespace OrvaForm
