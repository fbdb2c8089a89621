// Every screen that can grow, opened at its design size and then made larger: the design's
// arrangement at the design size, the extra room for the lists, the preview and the summary's
// text, and nothing else moved out of place.
//
// With FL_SCREEN_GRABS naming a folder, each screen is saved there at both sizes, to look at.

#include "ui/Wizard.h"

#include "base/Platform.h"
#include "ui/Bot.h"
#include "ui/Describe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace fl;

namespace {

const QSize kExtra(360, 240);

// The screen's own controls (those it places, in frames and panels too) by name, with their places.
std::map<QString, QRect> places(const QWidget& screen)
{
    std::map<QString, QRect> found;
    for (QWidget* control : screen.findChildren<QWidget*>()) {
        const QWidget* parent = control->parentWidget();
        const bool placed = parent == &screen
                            || (parent && parent->parentWidget() == &screen
                                && (parent->inherits("QGroupBox") || parent->inherits("fl::ui::SkinPreviewPanel")));
        if (placed && !control->objectName().isEmpty() && !control->objectName().startsWith("qt_"))
            found[control->objectName()] = control->geometry();
    }
    return found;
}

void grab(QWidget& screen, const QString& name)
{
    const char* folder = std::getenv("FL_SCREEN_GRABS");
    if (!folder)
        return;
    QApplication::processEvents();
    screen.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

struct Growth {
    std::vector<QString> wider;  // controls that get wider
    std::vector<QString> taller; // controls that get taller
};

// Checks one open screen: it grows, the named controls take the room, every other control keeps
// its size, everything stays inside the window, and the design comes back at the design size.
void checkGrowth(ui::Screen& screen, const Growth& growth)
{
    SCOPED_TRACE(screen.objectName().toStdString());
    const QSize design = screen.size();
    EXPECT_EQ(screen.minimumSize(), design) << "never smaller than designed";
    const auto atDesign = places(screen);
    grab(screen, screen.objectName());

    screen.resize(design + kExtra);
    QApplication::processEvents();
    ASSERT_EQ(screen.size(), design + kExtra) << "the window can grow";
    grab(screen, screen.objectName() + QStringLiteral("-grown"));
    const auto grown = places(screen);
    const auto listed = [](const std::vector<QString>& names, const QString& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const auto& [name, before] : atDesign) {
        const QRect after = grown.at(name);
        const std::string what = name.toStdString();
        if (listed(growth.wider, name))
            EXPECT_GE(after.width() - before.width(), kExtra.width() / 3 - 1) << what;
        if (listed(growth.taller, name))
            EXPECT_EQ(after.height() - before.height(), kExtra.height()) << what;
        if (!listed(growth.wider, name) && !listed(growth.taller, name) && !name.startsWith("Frame")
            && !name.startsWith("Label"))
            EXPECT_EQ(after.size(), before.size()) << what << " keeps its size";
        const QWidget* control = screen.findChild<QWidget*>(name);
        const QRect inScreen(control->mapTo(&screen, QPoint(0, 0)), after.size());
        EXPECT_TRUE(screen.rect().contains(inScreen)) << what << " inside the window";
    }
    // Controls that did not overlap at the design size do not overlap grown.
    for (const auto& [a, aBefore] : atDesign) {
        for (const auto& [b, bBefore] : atDesign) {
            const QWidget* ca = screen.findChild<QWidget*>(a);
            const QWidget* cb = screen.findChild<QWidget*>(b);
            if (a >= b || ca->parentWidget() != cb->parentWidget() || aBefore.intersects(bBefore))
                continue;
            EXPECT_FALSE(grown.at(a).intersects(grown.at(b))) << a.toStdString() << " and " << b.toStdString();
        }
    }

    screen.resize(design);
    QApplication::processEvents();
    EXPECT_EQ(places(screen), atDesign) << "the design's arrangement at the design size";
}

class GrowingScreens : public test::Wizard {
protected:
    void SetUp() override
    {
        game = installExampleGame();
        installArchiverStub();
        writeSettings(game);
    }
    std::string game;
};

} // namespace

TEST_F(GrowingScreens, ListsPreviewAndSummaryTakeTheRoomOfALargerWindow)
{
    screens.showSetup();
    checkGrowth(*screen("Setup"), {{"Label1", "Frame1", "Drive1", "Dir1", "Frame2", "Drive2", "Dir2"},
                                   {"Frame1", "Dir1", "Frame2", "Dir2"}});
    click("Setup", "Command2");

    ASSERT_EQ(open(), QStringList{"Mainform"});
    checkGrowth(*screen("Mainform"), {{"Frame1", "Dir1"}, {"Frame1", "Dir1"}});
    control<ui::DirList>("Mainform", "Dir1")->setPath(joinPath(game, "models", "players", "walker"));
    control<QLineEdit>("Mainform", "Text1")->setText("red");
    click("Mainform", "Command1");

    ASSERT_EQ(open(), QStringList{"Addimage"});
    checkGrowth(*screen("Addimage"),
                {{"Label1", "File1", "SkinPreview", "Preview"}, {"File1", "Label3", "SkinPreview", "Preview"}});
    for (const char* image : {"red_head.tga", "red_body.tga"}) {
        control<ui::FileList>("Addimage", "File1")->setFileName(image);
        click("Addimage", "Command1");
    }

    ASSERT_EQ(open(), QStringList{"Final"});
    checkGrowth(*screen("Final"), {{"Label1", "File1", "Command3", "SkinPreview", "Preview"},
                                   {"File1", "Label3", "SkinPreview", "Preview"}});
    control<ui::FileList>("Final", "File1")->setFileName("red_icon.tga");
    control<QRadioButton>("Final", "Option2")->setChecked(true);

    closeSummaries = false;
    bool chooserSeen = false;
    bool summarySeen = false;
    whenShown("pakchoice", [&](ui::Screen& chooser) {
        checkGrowth(chooser, {{"Label1", "File1"}, {"File1"}});
        chooserSeen = true;
        test::press(chooser, "Command2");
    });
    whenShown("Summary", [&](ui::Screen& summary) {
        auto* text = test::child<QPlainTextEdit>(summary, "Text1");
        // The longest line, a path, is shown whole: wrapped, never behind a scrollbar.
        text->appendPlainText(QStringLiteral("    ") + QString(300, QLatin1Char('x')));
        QApplication::processEvents();
        EXPECT_FALSE(text->horizontalScrollBar()->isVisible());
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
        checkGrowth(summary, {{"Text1"}, {"Text1"}});
        summarySeen = true;
        test::press(summary, "Command1");
    });
    click("Final", "Command1");
    EXPECT_TRUE(chooserSeen);
    EXPECT_TRUE(summarySeen);
}

TEST_F(GrowingScreens, ScreensWithoutListsKeepTheirSize)
{
    for (const char* name : {"bot", "Describe"}) {
        ui::Screen* shown = nullptr;
        if (std::string(name) == "bot")
            shown = screens.create<ui::Bot>();
        else
            shown = screens.create<ui::Describe>();
        shown->open();
        EXPECT_EQ(shown->minimumSize(), shown->maximumSize()) << name;
        shown->close();
        settle();
    }
}
