#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Core/RecordExport.h"
#include "Platform/Controller/FakeDesktopServices.h"
#include "Platform/Controller/RecorderController.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"
#include "StoreTestSupport.h"

namespace brantle::testing {

inline constexpr Instant kControllerStart = 736257600.0;  // 2024-05-01 12:00:00 UTC
inline constexpr ProcessID kEditor = 100;

// A controller on a scripted desktop with the editor in front and its empty field "note"
// focused, a fake desktop whose settings say setup is done and recording was switched on, a
// temporary data directory, and the manual loop settling the store's worker before it moves.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() {
        platform.setOwnProcess(1, "org.brantle.Brantle");
        platform.addApplication({1, "org.brantle.Brantle", "Brantle", std::nullopt, true});
        platform.addApplication({kEditor, "org.gnome.TextEditor", "Text Editor", std::nullopt, true});
        ScriptedElement note;
        note.pid = kEditor;
        note.role = Role::textArea;
        note.text = u"";
        platform.setElement("note", note);
        platform.setFrontmost(kEditor);
        platform.focus("note");
        desktop.bools = {{"setupCompleted", true}, {"recordingConsentConfirmed", true}};
        // The controller's permission checks and the capture service's see one desktop.
        desktop.accessibilityProvider = [this] { return platform.isAccessibilityTrusted(); };
        desktop.inputMonitoringProvider = [this] { return platform.isInputMonitoringGranted(); };
        loop.setSettleHook([this] {
            if (controller) controller->waitForStorage();
        });
    }
    ~ControllerTest() override { controller.reset(); }

    RecorderController& make(std::vector<std::string> extraArguments = {}) {
        std::vector<std::string> arguments{"brantle"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        controller = std::make_unique<RecorderController>(arguments, dataDirectory,
                                                          RecorderController::Environment{loop, desktop, platform});
        controller->onChange = [this](ControllerProperty property) {
            if (property == ControllerProperty::status) statuses.push_back(controller->status());
        };
        return *controller;
    }
    // Makes and starts a controller, and lets the store load.
    RecorderController& started(std::vector<std::string> extraArguments = {}) {
        make(std::move(extraArguments)).start();
        settle();
        return *controller;
    }

    void settle() { loop.advanceBy(0.0); }
    void type(std::u16string text) { platform.setText("note", std::move(text)); }

    std::filesystem::path dayFile(const std::string& day) const { return dataDirectory / "Daily" / (day + ".md"); }
    // The records of a day's file as they are on disk now (empty when there is no file).
    std::vector<InputRecord> recordsOnDisk(const std::string& day) const {
        if (!std::filesystem::exists(dayFile(day))) return {};
        auto records = RecordExport::records(readFile(dayFile(day)));
        if (!records) throw std::runtime_error(records.error().message);
        return *records;
    }
    std::optional<bool> shutdownResult() {
        std::optional<bool> result;
        controller->shutdown([&](bool saved) { result = saved; });
        for (int i = 0; i < 10 && !result; ++i) settle();
        return result;
    }

    TemporaryFolder folder;
    std::filesystem::path dataDirectory = folder.path() / "data";
    ManualMainLoop loop{kControllerStart};
    ScriptedCapturePlatform platform;
    FakeDesktopServices desktop;
    std::unique_ptr<RecorderController> controller;
    std::vector<std::string> statuses;
};

}  // namespace brantle::testing
