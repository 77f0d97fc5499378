#include "Kelvora/Services/QtDesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "Kelvora/Services/AccessibilityBus.h"
#include "Kelvora/Services/DesktopEntry.h"
#include "Kelvora/Services/InstalledApplications.h"

namespace brantle {

namespace {

QString qtString(const std::string& text) { return QString::fromStdString(text); }

std::filesystem::path pathOf(const QString& file) { return std::filesystem::path(file.toStdString()); }

}  // namespace

QtDesktopServices::QtDesktopServices(Configuration configuration)
    : applicationID_(configuration.applicationID),
      settings_(configuration.configDirectory),
      autostart_(configuration.configDirectory, configuration.applicationID, configuration.programPath) {}

QString QtDesktopServices::standardConfigDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool QtDesktopServices::isAccessibilityTrusted() { return AccessibilityBus::isEnabled(); }

void QtDesktopServices::requestAccessibilityTrust() { AccessibilityBus::enable(); }

bool QtDesktopServices::isInputMonitoringGranted() {
    // Paste keys can be watched in an X11 session; Wayland keeps them from other programs.
    return qEnvironmentVariable("XDG_SESSION_TYPE") != QStringLiteral("wayland") &&
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

void QtDesktopServices::openPrivacySettings(PrivacyPane pane) {
    if (pane != PrivacyPane::accessibility) return;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (desktop.contains(QStringLiteral("GNOME"))) {
        QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")});
    } else if (desktop.contains(QStringLiteral("KDE"))) {
        QProcess::startDetached(QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")});
    }
}

bool QtDesktopServices::setClipboardText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    const QString value = qtString(text);
    clipboard->setText(value);
    return clipboard->text() == value;
}

std::optional<std::string> QtDesktopServices::clipboardText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return std::nullopt;
    const QString text = clipboard->text();
    if (text.isNull()) return std::nullopt;
    return text.toStdString();
}

std::optional<std::filesystem::path> QtDesktopServices::runSavePanel(const SavePanelRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), qtString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, qtString(request.prompt));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.selectFile(qtString(request.initialFileName));
    dialog.setDefaultSuffix(qtString(request.fileExtension));
    dialog.setNameFilter(QStringLiteral("*.") + qtString(request.fileExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return pathOf(dialog.selectedFiles().first());
}

void QtDesktopServices::runOpenApplicationPanel(const OpenApplicationPanelRequest& request,
                                                std::function<void(std::optional<std::filesystem::path>)> completion) {
    auto* dialog = new QFileDialog(QApplication::activeWindow(), qtString(request.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, qtString(request.prompt));
    dialog->setDirectory(QString::fromStdString(request.initialFolder.string()));
    dialog->setNameFilter(QStringLiteral("*.desktop"));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            completion(pathOf(files.first()));
        } else {
            completion(std::nullopt);
        }
    });
    dialog->open();
}

void QtDesktopServices::openURL(const std::string& url) { QDesktopServices::openUrl(QUrl(qtString(url))); }

void QtDesktopServices::openFolder(const std::filesystem::path& folder) {
    QDir().mkpath(QString::fromStdString(folder.string()));
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

std::optional<std::filesystem::path> QtDesktopServices::applicationLocation(const std::string& bundleID) {
    if (bundleID.empty()) return std::nullopt;
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                qtString(bundleID) + QStringLiteral(".desktop"));
    if (file.isEmpty()) return std::nullopt;
    return pathOf(file);
}

std::optional<ApplicationBundleInfo> QtDesktopServices::readApplicationBundle(const std::filesystem::path& location) {
    const QString path = QString::fromStdString(location.string());
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    if (!entry) return std::nullopt;
    ApplicationBundleInfo info;
    info.bundleID = desktopEntryID(path).toStdString();
    if (auto name = entry->localized(QStringLiteral("Name"), QLocale::system().name())) {
        info.displayName = name->toStdString();
    }
    if (auto name = entry->value(QStringLiteral("Name"))) info.bundleName = name->toStdString();
    return info;
}

std::vector<InstalledApplication> QtDesktopServices::installedApplications() {
    return brantle::installedApplications(
        applicationFolders(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation), QDir::homePath()),
        QLocale::system().name());
}

}  // namespace brantle
