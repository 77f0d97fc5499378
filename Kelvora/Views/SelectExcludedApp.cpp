/*
 * Lets the user pick one installed application to exclude from recording. The dialog builds its
 * rows once from a filtered, sorted list; typing only hides or shows rows, and each row leads back
 * to its application through a stored index. chosen() decides what counts as a valid choice, and
 * the button, Enter or a double click in the list, and the final hand-over to the controller all
 * rely on it.
 */
#include "Kelvora/Views/SelectExcludedApp.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Kelvora/Views/MenuText.h"

namespace brantle {

namespace {

constexpr int kIdRole = Qt::UserRole;
// Holds a position in applications_, so that vector must not be reordered or shortened once the
// rows exist.
constexpr int kIndexRole = Qt::UserRole + 1;

// A plain substring test on the name, the id and each keyword, ignoring case; an empty query
// matches everything, which brings all rows back when the field is cleared.
bool matches(const InstalledApplication& app, const QString& query) {
    if (query.isEmpty()) return true;
    const auto contains = [&](const std::string& text) {
        return QString::fromStdString(text).contains(query, Qt::CaseInsensitive);
    };
    return contains(app.name) || contains(app.id) || std::any_of(app.keywords.begin(), app.keywords.end(), contains);
}

}  // namespace

ApplicationPicker::ApplicationPicker(std::vector<InstalledApplication> applications,
                                     const std::vector<AppIdentity>& excluded, const std::string& ownID,
                                     ApplicationIconProvider& icons, QWidget* parent)
    : QDialog(parent), applications_(std::move(applications)) {
    setWindowTitle(QStringLiteral("选择不记录的应用"));
    // Removal and sorting both come before the rows are made, since the stored indexes refer to
    // the final order.
    std::erase_if(applications_, [&](const InstalledApplication& app) { return app.id == ownID; });
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Names are compared by Chinese collation rather than by byte value, and applications with
    // equal names keep the order they came in.
    std::stable_sort(applications_.begin(), applications_.end(), [&](const auto& a, const auto& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("搜索应用"));
    search_->setAccessibleName(QStringLiteral("搜索应用"));
    search_->setClearButtonEnabled(true);
    list_ = new QListWidget(this);
    list_->setAccessibleName(QStringLiteral("已安装的应用"));
    list_->setIconSize(QSize(24, 24));
    list_->setUniformItemSizes(true);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (size_t index = 0; index < applications_.size(); ++index) {
        const InstalledApplication& app = applications_[index];
        const bool isExcluded = std::any_of(excluded.begin(), excluded.end(),
                                            [&](const AppIdentity& other) { return other.bundleID == app.id; });
        const QString name = QString::fromStdString(app.name);
        auto* item = new QListWidgetItem(isExcluded ? name + QStringLiteral("（已不记录）") : name, list_);
        item->setIcon(icons.pixmapFor(AppIdentity{app.name, app.id}, 24, secondary, devicePixelRatioF()));
        item->setData(kIdRole, QString::fromStdString(app.id));
        item->setData(kIndexRole, static_cast<qulonglong>(index));
        item->setToolTip(QString::fromStdString(app.id));
        // An application already excluded stays visible with its suffix but cannot be picked, so a
        // search for it explains why it is not on offer.
        if (isExcluded) item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    auto* empty = new QLabel(QStringLiteral("没有找到应用"), this);
    empty->setObjectName(QStringLiteral("secondaryText"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setVisible(false);

    // Neither button is a default: Enter in the search field must not add whatever happens to
    // be highlighted (a button box would make 添加 the default when the dialog shows).
    add_ = new QPushButton(QStringLiteral("添加"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* button : {add_, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(add_, &QPushButton::clicked, this, [this] {
        if (chosen()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(add_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(search_);
    column->addWidget(list_, 1);
    column->addWidget(empty);
    column->addLayout(buttons);
    resize(520, 560);

    // The rows must be filtered before they are scanned for a visible one. Excluded rows count as
    // shown, so a query matching only those leaves the notice hidden even though nothing can be
    // added.
    connect(search_, &QLineEdit::textChanged, this, [this, empty](const QString& query) {
        filter(query.trimmed());
        bool anyShown = false;
        for (int row = 0; row < list_->count() && !anyShown; ++row) anyShown = !list_->item(row)->isHidden();
        empty->setVisible(!anyShown);
    });
    connect(list_, &QListWidget::currentItemChanged, this, &ApplicationPicker::updateAddButton);
    connect(list_, &QListWidget::itemActivated, this, [this] {
        if (chosen()) accept();
    });
    updateAddButton();
    search_->setFocus();
}

// A current row that still matches is kept. Otherwise the first enabled match takes over: if A is
// excluded and B and C also match, B becomes current. With no such match firstShown stays null,
// which clears the current row and leaves chosen() empty.
void ApplicationPicker::filter(const QString& query) {
    QListWidgetItem* firstShown = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const auto index = static_cast<size_t>(item->data(kIndexRole).toULongLong());
        const bool shown = matches(applications_[index], query);
        item->setHidden(!shown);
        if (shown && !firstShown && (item->flags() & Qt::ItemIsEnabled)) firstShown = item;
    }
    // The best guess is highlighted, so Down and Enter in the list reach it quickly.
    if (!list_->currentItem() || list_->currentItem()->isHidden()) list_->setCurrentItem(firstShown);
    // Hiding a row does not itself signal a change of current item, so the button is brought up to
    // date once the rows have settled.
    updateAddButton();
}

void ApplicationPicker::updateAddButton() { add_->setEnabled(chosen().has_value()); }

// A current item alone is not enough, because it may be hidden by the filter or disabled as
// already excluded; both give no choice.
std::optional<AppIdentity> ApplicationPicker::chosen() const {
    const QListWidgetItem* item = list_->currentItem();
    if (!item || item->isHidden() || !(item->flags() & Qt::ItemIsEnabled)) return std::nullopt;
    const InstalledApplication& app = applications_[static_cast<size_t>(item->data(kIndexRole).toULongLong())];
    return AppIdentity{app.name, app.id};
}

void selectExcludedApp(const ViewContext& context, QWidget* parent) {
    auto* picker = new ApplicationPicker(context.desktop.installedApplications(), context.controller.excludedApps(),
                                         context.desktop.ownBundleID(), context.icons, parent);
    // open() returns at once, so the dialog has to free itself. Qt defers that deletion to the
    // event loop, which is why the accepted handler can still ask the picker for its choice.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    // The handler runs after this function has returned, so it captures the controller itself and
    // not the context parameter. The controller must outlive the dialog.
    RecorderController& controller = context.controller;
    QObject::connect(picker, &QDialog::accepted, picker, [picker, &controller] {
        if (const std::optional<AppIdentity> app = picker->chosen()) controller.excludeApps({*app});
    });
    picker->open();
}

}  // namespace brantle
