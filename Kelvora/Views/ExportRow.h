#pragma once

#include <QWidget>

#include "Core/InputRecord.h"
#include "Kelvora/Views/ExportSelection.h"
#include "Kelvora/Views/Theme.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace brantle {

class ApplicationIconProvider;

// One record of the export sheet: a tick with the application, the "含粘贴" tag, day and time,
// and the text, shortened until the user expands it.
class ExportRow final : public QWidget {
    Q_OBJECT
public:
    ExportRow(const InputRecord& record, bool checked, const QString& timeLabel, ApplicationIconProvider& icons,
              const ThemeColors& colors, QWidget* parent = nullptr);

    bool isChecked() const;
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void setDividerVisible(bool visible);

    QCheckBox* checkBox() const { return check_; }
    QLabel* pasteTag() const { return pasteTag_; }
    QLabel* dateLabel() const { return date_; }
    QLabel* textLabel() const { return text_; }
    // The text the row shows: the preview with "…", or the whole text.
    const QString& shownText() const { return shownText_; }
    // Only present when the text is shortened.
    QPushButton* expandButton() const { return expand_; }

Q_SIGNALS:
    void checkedChanged(bool checked);

private:
    void showText();

    std::string fullText_;
    QString shownText_;
    ExportPreview preview_;
    bool expanded_ = false;
    ThemeColors colors_;
    QCheckBox* check_;
    QLabel* pasteTag_;
    QLabel* date_;
    QLabel* text_;
    QPushButton* expand_ = nullptr;
    QFrame* divider_;
};

}  // namespace brantle
