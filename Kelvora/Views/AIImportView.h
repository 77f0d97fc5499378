#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvora/Views/ExportSelection.h"
#include "Kelvora/Views/Theme.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brantle {

class ApplicationIconProvider;
class ExportRow;
class MainLoop;
class RecorderController;

// What the records window was showing when the user asked to export.
struct ExportOpening {
    std::optional<std::string> day;
    std::string appID;
    std::string query;  // already trimmed by the window; used as it is from here on
};

// Texts of the export sheet.
// "已选 2 / 5 条" and, in the secondary colour beside it, "·  1,234 字".
QString exportSummary(size_t selected, size_t listed);
QString exportCharacters(size_t characters);
QString selectAllTitle(size_t selected, size_t listed);
QString copyOutcome(bool copied, size_t count);
std::optional<QString> saveOutcome(bool saved, size_t count, const std::optional<std::string>& lastError);
inline const QString kExportWarning = QStringLiteral("分享前，请检查是否含有敏感信息。");

// The sheet in which the user picks records to copy or save as Markdown. Works on the records
// it was given when it opened; later changes of the journal show up the next time it opens.
class AIImportView final : public QDialog {
    Q_OBJECT
public:
    struct Services {
        RecorderController& controller;
        ApplicationIconProvider& icons;
        MainLoop& loop;
    };

    AIImportView(Services services, RecordList records, RecordSearchIndex::Facts facts, ExportOpening opening,
                 const ThemeColors& colors, QWidget* parent = nullptr);
    ~AIImportView() override;

    const ExportSelection& selection() const { return selection_; }
    const std::optional<QString>& feedback() const { return feedback_; }

    // The user's moves, as the controls make them.
    void setStartDay(const std::string& key);
    void setEndDay(const std::string& key);
    void chooseApplication(const std::string& appID);
    void setQuery(const std::string& query);
    void setChecked(const Uuid& id, bool checked);
    void toggleAll();
    void copySelected();
    void saveSelected();

    QLineEdit* searchField() const { return search_; }
    QToolButton* clearSearchButton() const { return clearSearch_; }
    QToolButton* closeButton() const { return close_; }
    QDateEdit* startPicker() const { return start_; }
    QDateEdit* endPicker() const { return end_; }
    QComboBox* applicationPicker() const { return apps_; }
    QLabel* summary() const { return summary_; }
    QLabel* characters() const { return characters_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QLabel* emptyText() const { return empty_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* copyButton() const { return copy_; }
    QScrollArea* list() const { return list_; }
    // The rows built so far (rows are built as the list scrolls).
    std::vector<ExportRow*> rows() const { return rows_; }
    void setColors(const ThemeColors& colors);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void rebuildRows();
    void addRows(size_t count);
    void fillList();
    void showCounts();
    void showMessage();
    void setFeedback(std::optional<QString> feedback);
    QString timeLabel(const InputRecord& record) const;

    Services services_;
    ExportSelection selection_;
    ThemeColors colors_;
    std::optional<QString> feedback_;
    std::vector<ExportRow*> rows_;

    QLineEdit* search_;
    QToolButton* clearSearch_;
    QToolButton* close_;
    QDateEdit* start_;
    QDateEdit* end_;
    QComboBox* apps_;
    QLabel* summary_;
    QLabel* characters_;
    QPushButton* selectAll_;
    QScrollArea* list_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsColumn_;
    QLabel* empty_;
    QLabel* message_;
    QPushButton* save_;
    QPushButton* copy_;
};

}  // namespace brantle
