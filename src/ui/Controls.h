#pragma once

// The controls the screens are built from, on Qt Widgets: directory, drive and file lists, and
// small helpers for labels, sliders and the twips the screens are laid out in.

#include <QColor>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fl {
class Error;
}

class QLabel;
class QSlider;
class QWidget;

namespace fl::ui {

// Text of the logic (UTF-8) for Qt. File names need not be UTF-8: what this shows is for the eye
// only and never turns back into a name (the lists keep each name's bytes beside its text).
inline QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

// The bytes of a name, kept in an item's data, and back.
inline QVariant nameData(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string nameBytes(const QVariant& data)
{
    const QByteArray bytes = data.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Pixels for a length in twips (1440 per inch) at the widget's logical DPI.
int twipsToPixels(int twips, int dpi);

// Places a control from twips, relative to its parent, at the parent's logical DPI. Edges are
// converted rather than sizes, so that neighbouring controls keep meeting where they met.
void placeInTwips(QWidget* control, int left, int top, int width, int height);

// The label colours the screens use besides the default one.
inline const QColor kBlack{0, 0, 0};
inline const QColor kRed{255, 0, 0};
void setForeColor(QLabel* label, const QColor& color);
// A label that wraps at word boundaries and shows its text as plain text.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption);
// A horizontal slider from 0 to 10, moved in steps of 1 and pages of 5.
QSlider* makeSlider(QWidget* parent, const char* name);

// The chain of folders from the root down to the open folder, then that folder's subfolders,
// hidden ones included. Only opening a folder (double click, Enter) or setPath changes Path;
// highlighting an entry does not.
class DirList : public QTreeWidget {
    Q_OBJECT
public:
    // Opens at the current directory.
    explicit DirList(QWidget* parent);

    // The open folder, without a trailing separator except at the root.
    const std::string& path() const { return path_; }
    // Opens a folder (matched ignoring letter case). A missing folder throws fl::Error and leaves
    // the list as it was. Emits changed() when Path changes.
    void setPath(const std::string& path);

    // Told when a folder that the user opened cannot be read; the list then stays as it was.
    std::function<void(const fl::Error&)> reportError;

    // Folders listed and opened as if they existed, though they may be missing on disk (the
    // game's folders that only its PK3s hold), by full path, each with the tooltip its entry
    // shows while it is missing. Missing ones are drawn in grey italics. Applies from the next
    // opening of a folder.
    void setVirtualFolders(std::map<std::string, QString> folders) { virtual_ = std::move(folders); }
    // True when the entry is drawn as a folder missing on disk.
    static bool shownAsMissing(const QTreeWidgetItem* item) { return item->data(0, kMissingRole).toBool(); }

    // Folders that are listed and can be opened but are of no use, by full path, each with the
    // tooltip that says why; drawn greyed. Applies from the next opening of a folder.
    void setUnusableFolders(std::map<std::string, QString> folders) { unusable_ = std::move(folders); }
    static bool shownAsUnusable(const QTreeWidgetItem* item) { return item->data(0, kUnusableRole).toBool(); }

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The chain is always open: no expand arrows.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void openItem(QTreeWidgetItem* item);
    void fill(const std::vector<std::string>& subfolders);
    // Draws an entry as missing on disk when it is a virtual folder that is; greyed, with its
    // tooltip, when it is of no use.
    void markIfMissing(QTreeWidgetItem* item, const std::string& folder) const;
    void markIfUnusable(QTreeWidgetItem* item, const std::string& folder) const;
    static void showAsMissing(QTreeWidgetItem* item, const QString& tooltip);

    // Beside Qt::UserRole, which holds the folder's path.
    static constexpr int kMissingRole = Qt::UserRole + 1;
    static constexpr int kUnusableRole = Qt::UserRole + 2;

    std::string path_;
    std::map<std::string, QString> virtual_;
    std::map<std::string, QString> unusable_;
};

// Picks one of the platform layer's volumeRoots(), or a place added after them; opens at the
// root that holds the current directory.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent);

    std::string drive() const;
    // Shows the root or place that holds path (the longest one), without emitting changed().
    void showDriveOf(const std::string& path);
    // Adds a place below the roots: its entry in the open list says what it is (label), the
    // closed box shows shortLabel, which fits its width.
    void addPlace(const QString& label, const QString& shortLabel, const std::string& path);

signals:
    // The user picked another drive.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int current_ = -1;
};

// The files of one folder whose names match Pattern, ignoring letter case.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent);

    const std::string& path() const { return path_; }
    // Lists another folder; a missing one throws fl::Error and leaves the list as it was.
    void setPath(const std::string& path);
    // One or more wildcards (* and ?) separated by ";", blanks after a ";" allowed.
    void setPattern(const std::string& pattern);
    // The selected file's bare name as stored on disk, or empty text when none is selected.
    std::string fileName() const;
    // Selects the file stored under exactly these bytes; empty text clears the selection.
    void setFileName(const std::string& name);

protected:
    // A click on the list's empty part keeps the selection: the chosen file stays chosen.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void refill(const std::vector<std::string>& files);

    std::string path_;
    std::vector<std::string> patterns_;
};

} // namespace fl::ui
