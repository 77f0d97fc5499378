#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "Kelvora/App/KelvoraApp.h"
#include "Platform/Controller/FakeDesktopServices.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"
#include "StoreTestSupport.h"

class QWidget;

namespace brantle {

class RecordsView;

namespace testing {

inline constexpr Instant kDesktopStart = 736257600.0;  // 2024-05-01 12:00:00 UTC
inline constexpr ProcessID kEditor = 100;
inline constexpr ProcessID kMail = 200;

// The offscreen Qt application every widget test shares (created once per process).
void ensureApplication();

// The whole program on a scripted desktop: KelvoraApp with a manual loop, a fake desktop whose
// settings say setup is done, a temporary data folder, and two applications with a text field
// each ("note" in Text Editor, "mail" in Evolution).
class DesktopTest : public ::testing::Test {
protected:
    DesktopTest();
    ~DesktopTest() override;

    // Builds the program and opens its records window, as the program does at launch.
    KelvoraApp& launch(std::vector<std::string> extraArguments = {});
    RecordsView& view();
    // Lets posted work, the store's worker and Qt's queued events run.
    void settle();
    // Types `text` into a field of the scripted desktop and moves focus away, so one final
    // record is saved.
    void writeRecord(const std::string& field, std::u16string text);
    // Types into a widget like a keyboard would, one code point at a time (Chinese included).
    static void typeInto(QWidget* widget, const QString& text);

    TemporaryFolder folder;
    std::filesystem::path dataDirectory = folder.path() / "data";
    ManualMainLoop loop{kDesktopStart};
    ScriptedCapturePlatform platform;
    FakeDesktopServices desktop;
    // The desktop notifications the program showed: summary and body.
    std::vector<std::pair<QString, QString>> notifications;
    std::unique_ptr<KelvoraApp> app;
};

}  // namespace testing
}  // namespace brantle
