#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "Kelvora/Views/ViewContext.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace brantle {

// The installed applications by icon and name, searchable by name, id and keywords, for
// choosing one not to record. Applications already excluded are listed but cannot be chosen;
// the program itself is not listed.
class ApplicationPicker final : public QDialog {
    Q_OBJECT
public:
    ApplicationPicker(std::vector<InstalledApplication> applications, const std::vector<AppIdentity>& excluded,
                      const std::string& ownID, ApplicationIconProvider& icons, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    // The highlighted application, when it can be chosen.
    std::optional<AppIdentity> chosen() const;

private:
    void filter(const QString& query);
    void updateAddButton();

    std::vector<InstalledApplication> applications_;
    QLineEdit* search_;
    QListWidget* list_;
    QPushButton* add_;
};

// Opens the picker beside `parent` and excludes what the user adds. The dialog does not
// block; nothing happens when it is cancelled.
void selectExcludedApp(const ViewContext& context, QWidget* parent);

}  // namespace brantle
