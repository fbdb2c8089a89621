/*
 * Lays out controls from twips and implements three list controls that keep each file or folder
 * name's raw bytes in the item's Qt::UserRole data, apart from the text shown. DirList rebuilds
 * its whole tree on each setPath: the chain from the root down to path_, then that folder's disk
 * subfolders merged with the virtual ones, each marked missing or unusable from the two maps.
 * DriveList lists the volume roots and any added places, and emits changed() only when the user
 * picks a different entry. FileList shows the files of one folder that match its patterns and
 * gives back the selected name's bytes.
 */
#include "ui/Controls.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStylePainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <set>

namespace fl::ui {

int twipsToPixels(int twips, int dpi)
{
    // The result is rounded to the nearest pixel: 1440 twips at 96 DPI give 96 pixels, and 945
    // twips give 63.
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

void placeInTwips(QWidget* control, int left, int top, int width, int height)
{
    // A control with no parent is placed at its own logical DPI.
    const QWidget* reference = control->parentWidget() ? control->parentWidget() : control;
    const int dx = reference->logicalDpiX();
    const int dy = reference->logicalDpiY();
    const int x = twipsToPixels(left, dx);
    const int y = twipsToPixels(top, dy);
    // Width and height are differences of converted edges: left 420 and width 945 at 96 DPI give x
    // 28, right edge 91 and width 63, so rounding never opens gaps between adjacent controls.
    control->setGeometry(x, y, twipsToPixels(left + width, dx) - x, twipsToPixels(top + height, dy) - y);
}

void setForeColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QSlider* makeSlider(QWidget* parent, const char* name)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, 10);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

namespace {

// DriveList items keep a place's short label here; their Qt::UserRole holds the path bytes.
constexpr int kShortLabelRole = Qt::UserRole + 1;
const QColor kMissingColour{128, 128, 128};
// Lighter than a folder missing on disk, which it may also be.
const QColor kUnusableColour{185, 185, 185};

} // namespace

// ---- DirList

DirList::DirList(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setIndentation(10);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
    // The virtual map is still empty here, so the first listing shows only what is on disk.
    path_ = normalFolder(currentDirectory());
    fill(listFolder(path_, true));
}

void DirList::setPath(const std::string& path)
{
    const std::string folder = normalFolder(path);
    const bool onDisk = folderExists(folder);
    // The check comes before any state changes, so a failed open leaves path_ and the items as
    // they were; a virtual folder absent from disk opens with no disk subfolders.
    if (!onDisk && virtual_.count(folder) == 0)
        throw Error("Opening the folder", path, systemReason(ENOENT));
    auto subfolders = onDisk ? listFolder(folder, true) : std::vector<std::string>{};
    // Computed before path_ is overwritten; changed() is emitted only after fill, so listeners see
    // the new items, and reopening the same folder refreshes the list silently.
    const bool change = folder != path_;
    path_ = folder;
    fill(subfolders);
    if (change)
        emit changed();
}

void DirList::markIfMissing(QTreeWidgetItem* item, const std::string& folder) const
{
    const auto found = virtual_.find(folder);
    // Only virtual folders are tested against the disk; any other entry is never drawn as missing.
    if (found != virtual_.end() && !folderExists(folder))
        showAsMissing(item, found->second);
}

void DirList::markIfUnusable(QTreeWidgetItem* item, const std::string& folder) const
{
    const auto unusable = unusable_.find(folder);
    if (unusable != unusable_.end()) {
        item->setForeground(0, kUnusableColour);
        item->setToolTip(0, unusable->second);
        item->setData(0, kUnusableRole, true);
    }
}

void DirList::showAsMissing(QTreeWidgetItem* item, const QString& tooltip)
{
    QFont font = item->font(0);
    font.setItalic(true);
    item->setFont(0, font);
    item->setForeground(0, kMissingColour);
    item->setToolTip(0, tooltip);
    item->setData(0, kMissingRole, true);
}

void DirList::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter open the highlighted folder, as a double click does; every other key keeps
    // the tree's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openItem(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DirList::openItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    try {
        // The item's data holds the folder's bytes as stored by nameData; a failure goes to
        // reportError when one is set and is otherwise dropped, leaving the list unchanged.
        setPath(nameBytes(item->data(0, Qt::UserRole)));
    } catch (const Error& error) {
        if (reportError)
            reportError(error);
    }
}

void DirList::fill(const std::vector<std::string>& subfolders)
{
    // The tree is cleared and rebuilt item by item, so drawing waits until it is complete.
    setUpdatesEnabled(false);
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    std::vector<std::string> chain;
    // The loop climbs parentFolder until it returns empty text; after the reverse, the root comes
    // first and the open folder last.
    for (std::string p = path_; !p.empty(); p = parentFolder(p))
        chain.push_back(p);
    std::reverse(chain.begin(), chain.end());

    QTreeWidgetItem* parentItem = nullptr;
    for (const auto& folder : chain) {
        const auto pos = folder.find_last_of(kSeparator);
        // The root "/" keeps its full text; any other folder shows only the part after its last
        // separator.
        const std::string name = folder == "/" ? folder : folder.substr(pos + 1);
        // Each chain item is nested under the previous one, so parentItem ends at the open folder;
        // a non-empty path_ is needed for it to be non-null at the addChildren call.
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, qstr(name));
        item->setIcon(0, open);
        item->setData(0, Qt::UserRole, nameData(folder));
        markIfMissing(item, folder);
        markIfUnusable(item, folder);
        parentItem = item;
    }
    // The virtual folders below this one that the disk does not hold, among the others.
    struct Entry {
        std::string name;
        const QString* missingTooltip; // null for a folder on disk
    };
    std::vector<Entry> entries;
    entries.reserve(subfolders.size());
    std::set<std::string> known;
    for (const auto& name : subfolders) {
        entries.push_back({name, nullptr});
        // Folded names are collected only when virtual folders may be merged, so a virtual folder
        // differing from a disk folder only in letter case is not listed twice.
        if (!virtual_.empty())
            known.insert(foldCase(name));
    }
    bool added = false;
    for (const auto& [folder, tooltip] : virtual_) {
        // Only direct children of the open folder qualify; the size test skips the folder itself
        // and any shorter path.
        if (folder.size() <= path_.size() || parentFolder(folder) != path_)
            continue;
        std::string name = folder.substr(folder.find_last_of(kSeparator) + 1);
        // insert reports false for a name already seen, and that duplicate is skipped.
        if (known.insert(foldCase(name)).second) {
            entries.push_back({std::move(name), &tooltip});
            added = true;
        }
    }
    // Disk order stays as listed unless virtual entries were added; then everything is sorted by
    // folded name, with ties keeping their order.
    if (added) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return foldCase(a.name) < foldCase(b.name); });
    }
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<int>(entries.size()));
    for (const auto& entry : entries) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, qstr(entry.name));
        item->setIcon(0, closed);
        const std::string folder = joinPath(path_, entry.name);
        item->setData(0, Qt::UserRole, nameData(folder));
        if (entry.missingTooltip)
            showAsMissing(item, *entry.missingTooltip);
        markIfUnusable(item, folder);
        children.append(item);
    }
    parentItem->addChildren(children);
    expandAll();
    // The open folder becomes current and is scrolled to the top, with its subfolders below it.
    setCurrentItem(parentItem);
    scrollToItem(parentItem, QAbstractItemView::PositionAtTop);
    setUpdatesEnabled(true);
}

// ---- DriveList

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent)
{
    for (const auto& root : volumeRoots())
        addItem(qstr(root), nameData(root));
    showDriveOf(currentDirectory());
    // activated fires only on user picks; comparing with current_ keeps a re-pick of the same
    // entry silent, and showDriveOf updates current_ without emitting.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index == current_)
            return;
        current_ = index;
        emit changed();
    });
}

void DriveList::addPlace(const QString& label, const QString& shortLabel, const std::string& path)
{
    addItem(label, nameData(path));
    // count() - 1 is the entry just added.
    setItemData(count() - 1, shortLabel, kShortLabelRole);
    setItemData(count() - 1, label, Qt::ToolTipRole);
    // The open list is as wide as its longest entry, though the box is narrower.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 8);
}

void DriveList::paintEvent(QPaintEvent*)
{
    // As QComboBox draws itself, with a place's short label in the closed box.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Only added places carry a short label; for a volume root the data is invalid and the box
    // draws its usual text.
    const QVariant shortLabel = currentData(kShortLabelRole);
    if (shortLabel.isValid())
        option.currentText = shortLabel.toString();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

std::string DriveList::drive() const
{
    return nameBytes(currentData());
}

void DriveList::showDriveOf(const std::string& path)
{
    // The longest root that holds the path wins: a place under "/" beats "/" itself. With no match
    // the index is -1, the box shows nothing, and drive() returns an empty string.
    int best = -1;
    int bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const std::string root = nameBytes(itemData(i));
        if (isUnderFolder(path, root) && static_cast<int>(root.size()) > bestLength) {
            best = i;
            bestLength = static_cast<int>(root.size());
        }
    }
    current_ = best;
    setCurrentIndex(best);
}

// ---- FileList

FileList::FileList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Until setPattern is called, every file is listed.
    patterns_ = {"*"};
}

void FileList::setPath(const std::string& path)
{
    const std::string folder = normalFolder(path);
    // The folder is checked before path_ changes, so a failure leaves the list as it was.
    if (!folderExists(folder))
        throw Error("Opening the folder", path, systemReason(ENOENT));
    auto files = listFolder(folder, false);
    path_ = folder;
    refill(files);
}

void FileList::setPattern(const std::string& pattern)
{
    patterns_.clear();
    std::size_t start = 0;
    // The <= lets the text after the last ";" be taken; empty pieces are dropped, and only leading
    // blanks are trimmed: "*.tga; *.TGA" gives "*.tga" and "*.TGA".
    while (start <= pattern.size()) {
        std::size_t end = pattern.find(';', start);
        if (end == std::string::npos)
            end = pattern.size();
        std::string one = pattern.substr(start, end - start);
        one.erase(0, one.find_first_not_of(' '));
        if (!one.empty())
            patterns_.push_back(one);
        start = end + 1;
    }
    // The open folder is listed again under the new patterns; this can throw if the folder has
    // gone, after patterns_ have already changed.
    if (!path_.empty())
        setPath(path_);
}

void FileList::refill(const std::vector<std::string>& files)
{
    clear();
    for (const auto& name : files) {
        // Names beginning with "." are never listed, whatever the patterns.
        if (name.empty() || name.front() == '.')
            continue;
        if (std::any_of(patterns_.begin(), patterns_.end(),
                        [&](const std::string& p) { return matchesWildcard(p, name); })) {
            auto* item = new QListWidgetItem(qstr(name), this);
            item->setData(Qt::UserRole, nameData(name));
        }
    }
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Presses, releases and drags away from any item leave the selection as it is; everything else
    // gets the default behaviour.
    if (!index.isValid() && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    return QListWidget::selectionCommand(index, event);
}

std::string FileList::fileName() const
{
    const auto selected = selectedItems();
    // The list allows single selection only, so the front item is the one selected.
    return selected.isEmpty() ? std::string() : nameBytes(selected.front()->data(Qt::UserRole));
}

void FileList::setFileName(const std::string& name)
{
    // Both the selection and the current item are cleared, so fileName() returns empty afterwards.
    if (name.empty()) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    for (int i = 0; i < count(); ++i) {
        // Names are compared byte for byte, letter case included; a name not listed leaves the
        // selection unchanged.
        if (nameBytes(item(i)->data(Qt::UserRole)) == name) {
            setCurrentItem(item(i));
            return;
        }
    }
}

} // namespace fl::ui
