// The inline form's round trip over growing forms: the description, the
// program and display lines written, a value list with one item per
// parameter taken, and the program line read back; beside it the depth
// loop over the same description text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CParam.h"
#include "bench/bench_texts.h"
#include "bench/bench_allocations.h"

namespace OrvaForm::bench {
namespace {

Text Num(std::int64_t n) { return FromAscii(std::to_string(n)); }

// A function-style form of `count` parameters cycling through the field
// types, with short names and units on some of them.
CInlineFormPtr MixedForm(std::int32_t count) {
  auto form = Create<CInlineForm>();
  form->Init(u"SETVAL", u"SETVAL", u"", u"", 1, u",");
  form->Style(CILF_STYLE_LIKE_FUNCT);
  for (std::int32_t i = 1; i <= count; ++i) {
    const Text key = u"P" + Num(i);
    auto p = Create<CParam>();
    switch (i % 6) {
      case 0: p->InitAsFree(key, u"text" + Num(i), u"", u"Comment", u"C=", u"", u""); break;
      case 1: p->InitAsNumber(key, i, Variant(0), Variant(100000), 1, u"", u"", u"N=", u"", u"mm"); break;
      case 2: p->InitAsFloat(key, i + 0.25, Variant(), Variant(), 0.1, u"", u"", u"", u"", u"s"); break;
      case 3: p->InitAsName(key, u"PNT" + Num(i)); break;
      case 4: {
        ListItemArray items(0, 3);
        const char16_t* const values[] = {u"", u"ON", u"OFF", u"AUTO"};
        const char16_t* const disps[] = {u"", u"On", u"Off", u"Automatic"};
        for (std::int32_t k = 1; k <= 3; ++k) {
          items(k) = Create<CListItem>();
          items(k)->Init(values[k], disps[k]);
        }
        p->InitAsList(key, items, 1);
        break;
      }
      default: p->InitAsStatic(key, u"S" + Num(i)); break;
    }
    form->Add(p);
  }
  form->GetFormated();  // enters the style parameters
  return form;
}

// A value list with one item per parameter the caller added.
Text ValueList(const CInlineForm& form) {
  Text list = u"%P";
  bool first = true;
  std::int32_t n = 0;
  std::int32_t item = 0;
  for (std::int32_t field = 1; field <= 4 * form.Count() + 4; ++field) {
    const CParamPtr p = form.GetVisibleParamByIndex(Variant(field));
    if (!p || !p->Value() || p->Key().empty() || p->Key()[0] != u'P') continue;
    ++item;
    Text value;
    const Text type = p->Value()->TypeName();
    if (type == u"CListField") value = item % 2 ? u"OFF" : u"AUTO";
    else if (type == u"CNumberField") value = Num(item * 3);
    else if (type == u"CFloatField") value = Num(item) + u".5";
    else value = u"V" + Num(item);
    list += first ? u" " : u", ";
    first = false;
    list += Num(field) + u":" + value;
    ++n;
  }
  return list;
}

void BM_FormRoundTrip(benchmark::State& state) {
  const auto form = MixedForm(static_cast<std::int32_t>(state.range(0)));
  const Text valueList = ValueList(*form);
  const Text description = form->GetFormated();
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(form->GetFormated());
    const Text line = form->GetValue();
    benchmark::DoNotOptimize(form->GetDisplay());
    std::int32_t flags = 0;
    benchmark::DoNotOptimize(form->SetValue(valueList, flags));
    form->SetParams(line);
  }
  state.SetBytesProcessed(state.iterations() * BytesOf(description));
  state.counters["description_bytes"] = static_cast<double>(BytesOf(description));
}
BENCHMARK(BM_FormRoundTrip)->Arg(20)->Arg(200);

void BM_Baseline_FormDescription(benchmark::State& state) {
  const auto form = MixedForm(static_cast<std::int32_t>(state.range(0)));
  const Text description = form->GetFormated();
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(description.data());
    benchmark::DoNotOptimize(DepthLoop(description));
  }
  state.SetBytesProcessed(state.iterations() * BytesOf(description));
}
BENCHMARK(BM_Baseline_FormDescription)->Arg(20)->Arg(200);

}  // namespace
}  // namespace OrvaForm::bench
