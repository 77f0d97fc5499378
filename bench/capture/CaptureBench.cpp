#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "Platform/Capture/CaptureService.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"

namespace brantle {
namespace {

constexpr ProcessID kEditor = 100;
constexpr size_t kFieldLength = 1'000'000;

// Hands out a reading prepared beforehand, so the benchmark times what the capture service does
// with a reading and not how the platform produced it.
class PreparedReadPlatform : public ScriptedCapturePlatform {
  public:
    std::optional<std::u16string> prepared;

    FieldValue value(const Element& element) override {
        if (!prepared) return ScriptedCapturePlatform::value(element);
        std::u16string text = std::move(*prepared);
        prepared.reset();
        return text;
    }
};

// A field of 1,000,000 UTF-16 units of mixed Latin and CJK text with some emoji.
std::u16string largeField() {
    const std::u16string piece = u"Idle polling costs next to nothing. 空闲时几乎不花时间。👍\n";
    std::u16string text;
    while (text.size() + piece.size() <= kFieldLength) text += piece;
    text.append(kFieldLength - text.size(), u'x');
    return text;
}

// One 0.35 s poll while the focused field stays unchanged: focus check, one reading, the
// comparison with the last reading and the idle test.
void BM_IdlePollOfUnchangedMillionUnitField(benchmark::State& state) {
    const std::u16string text = largeField();
    ManualMainLoop loop(0.0);
    PreparedReadPlatform platform;
    platform.addApplication({kEditor, "org.gnome.TextEditor", "Text Editor", std::nullopt, true});
    ScriptedElement field;
    field.pid = kEditor;
    field.role = Role::textArea;
    field.text = text;
    platform.setElement("note", field);
    platform.setFrontmost(kEditor);
    platform.focus("note");

    CaptureService service(platform, loop);
    size_t mutations = 0;
    service.onMutations = [&](const std::vector<RecordMutation>& list) {
        mutations += list.size();
    };
    service.start();

    // The poll timer was started at 0, so its n-th tick falls due at exactly n * interval.
    double ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform.prepared = text;
        ticks += 1;
        state.ResumeTiming();
        loop.advanceTo(ticks * CaptureService::kPollInterval);
        if (platform.prepared) {
            state.SkipWithError("the poll did not read the field");
            break;
        }
    }
    if (mutations != 0) state.SkipWithError("an unchanged field produced mutations");
}
BENCHMARK(BM_IdlePollOfUnchangedMillionUnitField)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// For comparison: the scripted platform's own read, which the poll above leaves out.
void BM_ScriptedReadOfMillionUnitField(benchmark::State& state) {
    ScriptedCapturePlatform platform;
    ScriptedElement field;
    field.pid = kEditor;
    field.role = Role::textArea;
    field.text = largeField();
    platform.setElement("note", field);
    const Element note = ScriptedCapturePlatform::handle("note");
    for (auto _ : state) benchmark::DoNotOptimize(platform.value(note));
}
BENCHMARK(BM_ScriptedReadOfMillionUnitField)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brantle
