// orvaform tools: the robot-language text toolkit from the shell.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "Json.h"
#include "OrvaForm/CParser.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"

namespace orvaform_cli {
namespace {

using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::ToUtf8;

struct ToolsOptions {
  bool json = false;
};

// The parts 1 .. upper bound of a toolkit split result.
std::vector<Text> Parts(const OrvaForm::TextArray& parts) {
  std::vector<Text> out;
  // The loop starts at 1, so an element at index 0 is not passed on, and an upper bound below 1
  // gives an empty list.
  for (std::int32_t i = 1; i <= parts.UBound(); ++i) out.push_back(parts(i));
  return out;
}

// The checks answer "valid" or "invalid" themselves.
bool IsCheck(std::string_view what) { return what.substr(0, 6) == "check-"; }

// Writes an answer: a flag and a list of parts. Plain output is one part per
// line; the flag becomes the exit status.
int Answer(const ToolsOptions& o, std::string_view what, bool ok, const std::vector<Text>& parts) {
  // The JSON form carries the flag in "ok" and writes nothing to the error stream. The exit status
  // below is the same for both forms.
  if (o.json) {
    Json json{{"operation", std::string(what)}, {"ok", ok}, {"parts", TextArray(parts)}};
    std::cout << Dump(json) << '\n';
  } else {
    for (const auto& p : parts) std::cout << ToUtf8(p) << '\n';
    // A failed check has already printed "invalid" as its part, so the error line is kept for
    // operations whose text was read only in part.
    if (!ok && !IsCheck(what)) std::cerr << "orvaform tools " << what << ": the text could not be read completely\n";
  }
  return ok ? kExitClean : kExitMessages;
}

// A subcommand taking one text argument.
CLI::App* TextCommand(CLI::App& tools, const char* name, const char* help, std::string& text, const char* what) {
  // The option is bound to text by reference and filled when the command line is parsed, so the
  // string must still exist then. The callbacks of AddToolsCommand keep it alive through their
  // copies of the shared pointer.
  auto* sub = tools.add_subcommand(name, help);
  sub->add_option(what, text, "the text (UTF-8)")->required()->check(Utf8Text());
  return sub;
}

}  // namespace

void AddToolsCommand(CLI::App& app, int& status) {
  auto* tools = app.add_subcommand("tools", "the robot-language text toolkit");
  tools->require_subcommand(1);
  tools->fallthrough();
  auto options = std::make_shared<ToolsOptions>();
  tools->add_flag("--json", options->json, "write the answer as JSON");
  auto text = std::make_shared<std::string>();
  auto first = std::make_shared<std::string>(" ");
  auto next = std::make_shared<std::string>(" ");
  auto digits = std::make_shared<int>(2);
  const auto& tk = OrvaForm::SharedTools();

  TextCommand(*tools, "split-line", "split a program line into its words and bracketed groups", *text, "line")
      ->callback([=, &status] {
        OrvaForm::TextArray parts;
        bool ok = tk->DisambleLine(FromUtf8(*text), parts);
        status = Answer(*options, "split-line", ok, Parts(parts));
      });
  TextCommand(*tools, "split-aggregate", "split an aggregate (\"{X 1, Y 2}\") or its inside at its top-level commas",
              *text, "aggregate")
      ->callback([=, &status] {
        OrvaForm::TextArray parts;
        Text t = FromUtf8(*text);
        bool ok = tk->IsAggregat(t) ? tk->StripDownAggregat(t, parts) : tk->DisambleAggregat(t, parts);
        status = Answer(*options, "split-aggregate", ok, Parts(parts));
      });
  TextCommand(*tools, "read-aggregate", "read a structure value: its type and its components", *text, "aggregate")
      ->callback([=, &status] {
        auto value = OrvaForm::Create<OrvaForm::CStruct>();
        bool ok = value->Init(FromUtf8(*text));
        Text type;
        bool typed = value->GetType(type);
        if (options->json) {
          Json components = Json::array();
          for (const auto& [key, name] : value->Items()) {
            Text v;
            value->ShowVar(name, v);
            components.push_back(Json{{"name", Utf8(name)}, {"value", Utf8(v)}});
          }
          Json json{{"operation", "read-aggregate"},
                    {"ok", ok},
                    {"type", typed ? Json(Utf8(type)) : Json(nullptr)},
                    {"components", std::move(components)},
                    {"aggregate", Utf8(value->GetAggregat())}};
          std::cout << Dump(json) << '\n';
        } else {
          if (typed) std::cout << "type " << ToUtf8(type) << '\n';
          for (const auto& [key, name] : value->Items()) {
            Text v;
            value->ShowVar(name, v);
            std::cout << ToUtf8(name) << ' ' << ToUtf8(v) << '\n';
          }
          if (!ok) std::cerr << "orvaform tools read-aggregate: not a readable aggregate\n";
        }
        status = ok ? kExitClean : kExitMessages;
      });
  auto* tokenize = TextCommand(*tools, "tokenize", "split a text into tokens at separators", *text, "text");
  tokenize->add_option("--first", *first, "separator after the first token (default: one blank)")->check(Utf8Text());
  tokenize->add_option("--next", *next, "separator after the later tokens (default: the first one)")->check(Utf8Text());
  tokenize->callback([=, &status] {
    if (first->empty()) {
      std::cerr << "orvaform tools tokenize: --first must not be empty\n";
      status = kExitUnusable;
      return;
    }
    auto parser = OrvaForm::Create<OrvaForm::CParser>();
    std::vector<Text> parts;
    if (auto tokens = parser->Parse(FromUtf8(*text), FromUtf8(*first), FromUtf8(*next))) {
      for (const auto& [key, token] : *tokens) parts.push_back(token);
    }
    status = Answer(*options, "tokenize", true, parts);
  });
  TextCommand(*tools, "check-name", "is the text a valid robot-language name?", *text, "name")->callback([=, &status] {
    bool ok = false;
    try {
      ok = tk->IsValidMOXName(FromUtf8(*text));
    } catch (const OrvaForm::Error&) {
      ok = false;  // an empty name or an index beyond the 16-bit range
    }
    status = Answer(*options, "check-name", ok, {ok ? u"valid" : u"invalid"});
  });
  TextCommand(*tools, "check-comment", "may the text stand in a comment?", *text, "comment")->callback([=, &status] {
    bool ok = tk->IsValidMOXComment(FromUtf8(*text));
    status = Answer(*options, "check-comment", ok, {ok ? u"valid" : u"invalid"});
  });
  auto* round = TextCommand(*tools, "round", "round a number text", *text, "number");
  round->add_option("--digits", *digits, "decimals to keep (default 2)")->check(CLI::Range(0, 15));
  round->callback([=, &status] {
    Text rounded = tk->RoundMOXString(FromUtf8(*text), *digits);
    status = Answer(*options, "round", true, {rounded});
  });
  TextCommand(*tools, "trim-comment", "cut the comment off a program line", *text, "line")->callback([=, &status] {
    status = Answer(*options, "trim-comment", true, {tk->TrimLine(FromUtf8(*text))});
  });
}

}  // namespace orvaform_cli
