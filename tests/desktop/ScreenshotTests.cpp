/*
 * Drives the app from screen to screen and grabs each window to an image, once under a light and
 * once under a dark palette. A pass sets the application palette, seeds the state in `desktop` and
 * `platform`, calls `launch()`, moves to a screen and hands the window to `save`, which does the
 * checks common to all images. `app.reset()` ends a run before the next launch, but the seeded
 * state and the palette outlive it, so the tests clear or restore them themselves.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <set>
#include <vector>

#include "DesktopTestSupport.h"
#include "Kelvora/Views/AIImportView.h"
#include "Kelvora/Views/EmptyState.h"
#include "Kelvora/Views/JournalStyle.h"
#include "Kelvora/Views/RecorderSettingsView.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/SelectExcludedApp.h"
#include "Kelvora/Views/Sidebar.h"

namespace brantle {
namespace {

using testing::DesktopTest;

// Renders the main screens in both appearances to PNG files in the build folder, for a person
// to look at. The test checks only that each image was written and is not blank.
class ScreenshotTest : public DesktopTest {
protected:
    static QPalette palette(Appearance appearance) {
        // The caller owns a style made by the factory. The palette is copied out by value, so the
        // style may go at the end of this function.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette light = fusion->standardPalette();
        return appearance == Appearance::dark ? darkDesktopPalette(light) : light;
    }
    // `sampleY` is the row checked for colours; a fifth of the way down unless given.
    void save(QWidget& window, const QString& name, int sampleY = -1) {
        // A run on a described screen (a laptop with larger text, a HiDPI one) keeps its images
        // apart and checks that each window fits that screen.
        const QString variant = qEnvironmentVariable("BRANTLE_SCREENSHOT_VARIANT");
        // With the variant "laptop" the images go to a "laptop" subfolder; unset or empty, they go
        // straight into the main folder.
        const QString imageFolder = QStringLiteral(BRANTLE_SCREENSHOT_DIR) + (variant.isEmpty() ? QString() : u'/' + variant);
        QDir().mkpath(imageFolder);
        window.show();
        settle();
        if (!variant.isEmpty()) {
            const QRect screen = window.screen()->availableGeometry();
            // The frame geometry includes the title bar and borders, and the available geometry
            // leaves out panels, so the whole window has to fit the usable area.
            EXPECT_LE(window.frameGeometry().width(), screen.width()) << name.toStdString();
            EXPECT_LE(window.frameGeometry().height(), screen.height()) << name.toStdString();
            EXPECT_LE(window.minimumSizeHint().height(), screen.height()) << name.toStdString();
        }
        const QImage image = window.grab().toImage();
        const QString path = imageFolder + u'/' + name + QStringLiteral(".png");
        // A failed assertion here leaves only `save`; the calling test carries on.
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_GT(image.width(), 500);
        // Not blank: rows across the window (a fifth of the way down and the middle, or the
        // given one) cross several colours.
        std::set<QRgb> colours;
        // `sampleY` is in window coordinates while the image is in device pixels, so it is scaled:
        // row 100 of a 700-high window is row 200 of a 1400-high image. It must lie inside the
        // window.
        const std::vector<int> rows = sampleY >= 0 ? std::vector<int>{sampleY * image.height() / window.height()}
                                                   : std::vector<int>{image.height() / 5, image.height() / 2};
        for (const int y : rows) {
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        }
        // The colours of all sampled rows are counted together, and at least four different ones
        // are needed.
        EXPECT_GT(colours.size(), 3u) << name.toStdString();
    }
};

TEST_F(ScreenshotTest, MainScreensInLightAndDark) {
    // QApplication takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new JournalStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(palette(appearance));
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        // The settings step below leaves its flags in place, and without this the dark pass would
        // start its setup screen with them set.
        desktop.bools.clear();
        platform.setAccessibilityTrusted(true);
        launch();
        save(app->recordsWindow(), QStringLiteral("setup") + suffix);
        app.reset();

        launch({"--demo"});
        save(app->recordsWindow(), QStringLiteral("records-demo") + suffix);
        app->recordsView().navigateTo(std::nullopt);
        save(app->recordsWindow(), QStringLiteral("records-all") + suffix);
        typeInto(app->recordsView().sidebar()->searchField(), QStringLiteral("照片"));
        save(app->recordsWindow(), QStringLiteral("search") + suffix);
        app->recordsView().showStatistics();
        save(app->recordsWindow(), QStringLiteral("statistics") + suffix);
        app->recordsView().navigateTo(std::nullopt);
        app->recordsView().openExport();
        // The sheet is dereferenced next, so a missing one has to end the test here.
        ASSERT_NE(app->recordsView().exportSheet(), nullptr);
        save(*app->recordsView().exportSheet(), QStringLiteral("export") + suffix);
        app.reset();

        desktop.bools = {{"setupCompleted", true}, {"recordingConsentConfirmed", true}};
        // The same application is among the installed ones below, so the picker opens with one of
        // them already excluded.
        desktop.data["excludedApps"] = R"([{"bundleID":"org.keepassxc.KeePassXC","name":"KeePassXC"}])";
        platform.setInputMonitoringGranted(false);
        launch();
        app->showSettings();
        save(*app->settingsWindow(), QStringLiteral("settings") + suffix);
        desktop.installed = {{"org.mozilla.firefox", "Firefox", {}, {}}, {"org.keepassxc.KeePassXC", "KeePassXC", {}, {}},
                             {"org.gnome.TextEditor", "文本编辑器", {}, {}}, {"org.gnome.Evolution", "Evolution", {}, {}}};
        // The click has to return with the picker still open; a picker that ran its own blocking
        // event loop would stop the test here.
        app->settingsWindow()->findChild<RecorderSettingsView*>()->addApplicationButton()->click();
        auto* picker = app->settingsWindow()->findChild<ApplicationPicker*>();
        ASSERT_NE(picker, nullptr);
        // The colours are checked along the first application's row.
        picker->show();
        settle();
        // The list must hold at least one item, and its row has a position only once the list is
        // laid out. The rectangle is in viewport coordinates, hence the mapping to the picker
        // below: a row centre at 20 in a viewport that starts at 120 gives 140.
        const QRect firstRow = picker->list()->visualItemRect(picker->list()->item(0));
        save(*picker, QStringLiteral("application-picker") + suffix,
             picker->list()->viewport()->mapTo(picker, firstRow.center()).y());
        picker->reject();
        // The installed applications and the stored exclusions are emptied so that the dark pass
        // starts without them.
        desktop.installed.clear();
        app.reset();
        desktop.data.clear();
    }
    QApplication::setPalette(palette(Appearance::light));
}

TEST_F(ScreenshotTest, EmptyStateAtTheMinimumAndDefaultSizesShowsItsWholeExplanation) {
    QApplication::setStyle(new JournalStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(palette(appearance));
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        launch();
        ThemedWindow& window = app->recordsWindow();
        // This pointer and the window reference belong to the running app and are good only until
        // `app.reset()` at the end of the pass.
        const QLabel* explanation = app->recordsView().emptyState()->explanation();
        for (const QSize size : {window.minimumSize(), QSize(1060, 740)}) {
            window.resize(size);
            fitToScreen(window);
            // The colours are checked along the explanation's line.
            window.show();
            // The explanation moves with each resize, and its position is worked out before `save`
            // is entered, so the layout has to be settled already.
            settle();
            // The name carries the requested size, whatever `fitToScreen` made of it.
            save(window, QStringLiteral("empty-%1x%2").arg(size.width()).arg(size.height()) + suffix,
                 explanation->mapTo(&window, explanation->rect().center()).y());
            ASSERT_TRUE(explanation->isVisible());
            EXPECT_EQ(explanation->text(), QStringLiteral("在支持的应用里输入文字后，可以回到这里查看。"));
            // The label is as tall as its text wrapped at the label's own width.
            const QRect needed = explanation->fontMetrics().boundingRect(
                explanation->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, explanation->text());
            // The needed rectangle can come out larger than the one passed in, which is how
            // cut-off text shows: three wrapped lines of 20 need 60, and a label 40 high fails.
            EXPECT_GE(explanation->contentsRect().height(), needed.height()) << size.width();
            EXPECT_GE(explanation->contentsRect().width(), needed.width()) << size.width();
        }
        app.reset();
    }
    // The palette belongs to the whole application, so a dark one would carry over into later
    // tests.
    QApplication::setPalette(palette(Appearance::light));
}

}  // namespace
}  // namespace brantle
