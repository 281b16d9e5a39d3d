#pragma once
// CFold: a named group of program-line templates of an inline form. Its
// lines hold placeholders that GetFormated replaces by the values of the
// form's parameters.
//
//   auto fold = Create<CFold>();
//   fold->Key(u"F1");
//   fold->Add(u"%INLINEFORM  A=%A/,B=%B");   // keyword "SETVAL", A = 10, B = X1
//   fold->Add(u"R=%A//2");
//   fold->Add(u"%NOPE");                     // no parameter "NOPE"
//   Text code;
//   fold->GetFormated(form, code, queue, u"MyApp", host) == true;
//   code == u"SETVAL A=10,B=X1\rR=10/2\r;%NOPE?NOPE\r";
//
// Template syntax:
//   %NAME    the value of the parameter NAME (upper-cased; INLINEFORM is the
//            keyword "%V", TP is "%C", MODULE is "%M"); the name runs to the
//            next blank, "/", "%" or double quote, or to the end of the line.
//            A blank that ends a name is dropped.
//   /        ends a name without output; "//" gives "/", "/%" gives "%",
//            "/" before a double quote gives the double quote.
//   "        (not after "/") makes the whole line the comment ";" + line.
// An unknown name makes its line the comment ";" + line as stored + "?" +
// NAME and queues the operator message "ReferencedObjectUnknown".
// Every output line ends with one carriage return.

#include <memory>
#include <vector>

#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class CInlineForm;
class CMessageQueue;
class TechHandler;

// A named group of program-line templates of an inline form.
class CFold : public Object {
 public:
  CFold() = default;
  Text TypeName() const override { return u"CFold"; }

  // Appends a template line; returns an empty variant. Never fails.
  Variant Add(TextView strline);
  // Name of the fold; the form files the fold under it upper-cased.
  void Key(TextView value) { key_ = Text(value); }
  Text Key() const { return key_; }

  // Turns the lines into program code for InlineForm (its parameters and
  // its parent's). Unknown placeholders comment their line out and queue
  // one message each through MessageHandler (module AppTitle); the result
  // stays true. Any other failure (no form, a parameter without field, a
  // failing field or queue) gives strCode "" and false; nothing is thrown.
  bool GetFormated(const std::shared_ptr<CInlineForm>& InlineForm, Text& strCode,
                   const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle,
                   const std::shared_ptr<TechHandler>& TechHandler) const;

  // Number of template lines.
  std::int32_t LineCount() const { return static_cast<std::int32_t>(lines_.size()); }

 private:
  Text FormatLine(const CInlineForm& form, std::size_t lineIndex, const std::shared_ptr<CMessageQueue>& messageHandler,
                  TextView appTitle, const std::shared_ptr<TechHandler>& techHandler) const;
  bool ResolvePlaceholder(const CInlineForm& form, Text& out, Text& name, std::size_t lineIndex,
                          const std::shared_ptr<CMessageQueue>& messageHandler, TextView appTitle,
                          const std::shared_ptr<TechHandler>& techHandler) const;

  Text key_;
  std::vector<Text> lines_;
};

using CFoldPtr = std::shared_ptr<CFold>;

}  // namespace OrvaForm
