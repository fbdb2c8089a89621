/*
 * Exercises the wizard's own widgets and message boxes on Qt's offscreen platform: twip
 * conversion, folder and file lists, the slider, radio grouping, caption fit at 96 DPI on each
 * screen, and the question and warning boxes. Tests without the Wizard fixture call
 * ensureApplication before building any widget, since Qt widgets need a QApplication. Modal boxes
 * are reached by a zero-delay timer queued before the blocking call, so the timer fires inside the
 * box's own event loop.
 */
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QApplication>

using namespace fl;

TEST(Twips, AreConvertedAtTheLogicalDpi)
{
    // 1440 twips make one inch, so at 96 dpi: 1440 gives 96 pixels, 15 gives 15*96/1440 = 1, 9765
    // gives 9765*96/1440 = 651, and at 144 dpi one inch is 144 pixels.
    EXPECT_EQ(ui::twipsToPixels(1440, 96), 96);
    EXPECT_EQ(ui::twipsToPixels(15, 96), 1);
    EXPECT_EQ(ui::twipsToPixels(9765, 96), 651);
    EXPECT_EQ(ui::twipsToPixels(1440, 144), 144);
}

class Toolkit : public test::Wizard {};

// Holds two upper-case and one lower-case name, one hidden dot folder, and a plain file that must
// not show up among the folders.
TEST_F(Toolkit, DirListShowsTheChainThenSubfoldersHiddenOnesIncludedSortedIgnoringCase)
{
    for (const char* folder : {"base/b", "base/A", "base/.q3a", "base/C"})
        start.make(folder);
    start.write("base/file", "");
    QWidget parent;
    ui::DirList list(&parent);
    QSignalSpy changes(&list, &ui::DirList::changed);
    const std::string base = joinPath(start.path(), "base");
    // Given in another case and with a trailing slash, the path still resolves to the folder as
    // stored on disk.
    list.setPath(joinPath(start.path(), "BASE/"));
    EXPECT_EQ(list.path(), base) << "the stored name, without the trailing separator";
    EXPECT_EQ(changes.count(), 1);
    list.setPath(base);
    EXPECT_EQ(changes.count(), 1) << "Change runs only when Path changes";

    // The top item is the root; descending by first child while that child has children of its own
    // stops at the base folder, whose children are leaves.
    QTreeWidgetItem* item = list.topLevelItem(0);
    EXPECT_EQ(item->text(0), "/");
    QStringList chain;
    while (item->childCount() > 0 && item->child(0)->childCount() > 0) {
        item = item->child(0);
        chain << item->text(0);
    }
    EXPECT_EQ(chain.join('/'), QString::fromStdString(base).mid(1));
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << item->child(i)->text(0);
    // Sorted ignoring case, so "A", "b", "C" interleave, and ".q3a" comes first.
    EXPECT_EQ(children, (QStringList{".q3a", "A", "b", "C"}));

    // Highlighting changes nothing; Enter and a double click open.
    list.setCurrentItem(item->child(1));
    EXPECT_EQ(list.path(), base);
    // Return opens the highlighted item, child(1), which is "A".
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.path(), joinPath(base, "A"));
    // Double-clicking "base" goes back up; the three changes are the first setPath, "A" and the
    // return to base.
    emit list.itemDoubleClicked(list.findItems("base", Qt::MatchExactly | Qt::MatchRecursive).front(), 0);
    EXPECT_EQ(list.path(), base);
    EXPECT_EQ(changes.count(), 3);

    // A missing folder throws and leaves the current path as it was.
    EXPECT_THROW(list.setPath(joinPath(base, "missing")), Error);
    EXPECT_EQ(list.path(), base);
}

TEST_F(Toolkit, FileListPatternsAndSelection)
{
    // Only e.png and f.pk3 fall outside the pattern; d.Jpg matches although no part is spelt that
    // way, and a.tga, matched by both *.tga and *.TGA, is listed once.
    for (const char* name : {"a.tga", "B.TGA", "c.jpg", "d.Jpg", "e.png", "f.pk3"})
        start.write(std::string("f/") + name, "");
    QWidget parent;
    ui::FileList list(&parent);
    list.setPath(joinPath(start.path(), "f"));
    // The part after "; " carries a leading space and must still match.
    list.setPattern("*.tga;*.jpg; *.TGA; *.JPG");
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    EXPECT_EQ(names, (QStringList{"a.tga", "B.TGA", "c.jpg", "d.Jpg"}));
    EXPECT_EQ(list.fileName(), "");
    list.setFileName("c.jpg");
    EXPECT_EQ(list.fileName(), "c.jpg");
    list.setFileName("");
    EXPECT_EQ(list.fileName(), "");
    EXPECT_THROW(list.setPath(joinPath(start.path(), "nothing")), Error);
}

TEST(Slider, RunsFromZeroToTenInStepsOfOneAndPagesOfFive)
{
    test::ensureApplication();
    QWidget parent;
    QSlider* slider = ui::makeSlider(&parent, "Slider1");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 5);
}

TEST(OptionButtons, AFrameMakesAGroupWithNoneSelectedAtFirst)
{
    test::ensureApplication();
    QWidget parent;
    // Two radio buttons inside the frame form one group; the third sits directly on the parent and
    // forms another.
    auto* frame = ui::place<QGroupBox>(&parent, "Frame2", 0, 0, 5265, 765, QStringLiteral("Create PK3 file"));
    auto* a = ui::place<QRadioButton>(frame, "Option1", 120, 390, 1185, 195, QStringLiteral("Create PK3"));
    auto* b = ui::place<QRadioButton>(frame, "Option2", 1410, 390, 1785, 195, QStringLiteral("Add to existing PK3"));
    auto* other = ui::place<QRadioButton>(&parent, "Option9", 0, 900, 1185, 195, QStringLiteral("Elsewhere"));
    EXPECT_FALSE(a->isChecked() || b->isChecked() || other->isChecked());
    other->click();
    a->click();
    b->click();
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(other->isChecked()) << "another group is not touched";
}

namespace {

// Every caption on the screen fits its control at the screen's DPI.
void expectCaptionsFit(QWidget* screen)
{
    // Labels must wrap within their height and each single word must fit the width, since a word
    // cannot wrap; buttons need their text plus 8 pixels, check and radio boxes their size hint,
    // frames their title plus 16 pixels.
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        const QFontMetrics metrics(w->font());
        const QString name = w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name.toStdString();
            for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts))
                EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << name.toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width()) << name.toStdString();
            EXPECT_LE(metrics.height(), button->height()) << name.toStdString();
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << name.toStdString();
            EXPECT_LE(metrics.height(), w->height()) << name.toStdString();
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(metrics.horizontalAdvance(frame->title()) + 16, frame->width()) << name.toStdString();
        }
    }
}

} // namespace

TEST_F(Toolkit, EveryCaptionFitsAt96Dpi)
{
    const std::string game = installExampleGame();
    writeSettings(game);
    screens.showSetup();
    // The fit checks are only meaningful at this DPI.
    ASSERT_EQ(screen("Setup")->logicalDpiX(), 96);
    expectCaptionsFit(screen("Setup"));
    click("Setup", "Command1");
    expectCaptionsFit(screen("Mainform"));
    // The model name is set in the state as well as on Dir1 before going on.
    screens.state().ModelName = "walker";
    screen("Mainform")->findChild<ui::DirList*>("Dir1")->setPath(joinPath(game, "models", "players", "walker"));
    screen("Mainform")->findChild<QLineEdit*>("Text1")->setText("red");
    click("Mainform", "Command1");
    expectCaptionsFit(screen("Addimage"));
    screen("Addimage")->findChild<ui::FileList*>("File1")->setFileName("red_head.tga");
    // Addimage is measured again after Command1 with red_head.tga chosen.
    click("Addimage", "Command1");
    expectCaptionsFit(screen("Addimage"));
}

// The real question box: Return presses the choice asked for, not the first one; Escape closes it.
TEST(Questions, ReturnPressesTheChosenButtonAndEscapeNone)
{
    test::ensureApplication();
    // Each case gives the button index Return should press, the key sent and the expected answer;
    // Escape answers 2, the index of Cancel, even with 1 as the Return choice.
    const struct {
        int returnChoice;
        Qt::Key key;
        int answer;
    } cases[] = {{1, Qt::Key_Return, 1}, {0, Qt::Key_Return, 0}, {2, Qt::Key_Return, 2}, {1, Qt::Key_Escape, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.returnChoice) + " " + std::to_string(c.key));
        // Queued before ask, because ask blocks until the box closes; the zero-delay timer runs
        // inside the box's modal loop.
        QTimer::singleShot(0, [key = c.key] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, key);
        });
        ui::QtMessageBoxes boxes;
        EXPECT_EQ(boxes.ask(nullptr, "skin_red.pk3 is already in the game folder.", "PK3 file exists",
                            {"Replace", "Add", "Cancel"}, c.returnChoice),
                  c.answer);
    }
}

TEST(QtMessageBoxes, AWarningsTextCanBeSelectedToCopyAPath)
{
    test::ensureApplication();
    Qt::TextInteractionFlags flags;
    QString text;
    // Reads the flags and text while the box is open, then accepts it so warn returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        flags = box->textInteractionFlags();
        text = box->text();
        box->accept();
    });
    ui::QtMessageBoxes().warn(nullptr, QStringLiteral("The game folder is:\n\n/home/ann/.openarena/baseoa"),
                              QStringLiteral("Open the game folder"));
    EXPECT_EQ(text, "The game folder is:\n\n/home/ann/.openarena/baseoa");
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
}
