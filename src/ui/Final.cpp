#include "ui/Final.h"

#include "ui/Bot.h"
#include "ui/Describe.h"
#include "ui/Pakchoice.h"
#include "ui/Screens.h"

#include "finish/Icon.h"
#include "finish/Packaging.h"
#include "finish/Readme.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace fl::ui {

Final::Final(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Skin creation complete"), 8250, 4890)
{
    Label1 = placeLabel(this, "Label1", QString(), 120, 90, 7935, 945);
    File1 = place<FileList>(this, "File1", 120, 1110, 2595, 3600);
    File1->setPattern("*.tga; *.TGA");
    placeLabel(this, "Label2",
               QStringLiteral("You can only generate the PK3 file if you have installed the Winzip Command "
                              "Interface as described in the readme.txt file."),
               2820, 1170, 5235, 525);
    auto* frame2 = place<QGroupBox>(this, "Frame2", 2820, 1890, 5265, 765, QStringLiteral("Create PK3 file"));
    Option1 = place<QRadioButton>(frame2, "Option1", 120, 390, 1185, 195, QStringLiteral("Create PK3"));
    Option2 = place<QRadioButton>(frame2, "Option2", 1410, 390, 1785, 195, QStringLiteral("Add to existing PK3"));
    Option3 = place<QRadioButton>(frame2, "Option3", 3330, 390, 1875, 195, QStringLiteral("Don't create PK3"));
    place<QGroupBox>(this, "Frame1", 2820, 2850, 5325, 765, QStringLiteral("Readme file"));
    // Check2 and Check4 sit over Frame1 but belong to the screen.
    Check2 = place<QCheckBox>(this, "Check2", 3090, 3240, 2235, 345, QStringLiteral("Generate Readme"));
    Check4 = place<QCheckBox>(this, "Check4", 4980, 3240, 2415, 345, QStringLiteral("Add extra description"));
    Check1 = place<QCheckBox>(this, "Check1", 3060, 3870, 2115, 345, QStringLiteral("Create a bot"));
    Check3 = place<QCheckBox>(this, "Check3", 6090, 3900, 1755, 315, QStringLiteral("Create another skin"));
    auto* command2 = place<QPushButton>(this, "Command2", 3540, 4440, 1395, 375, QStringLiteral("<< Back"));
    auto* command1 = place<QPushButton>(this, "Command1", 6510, 4350, 1185, 435, QStringLiteral("Create"));

    connect(Check1, &QCheckBox::clicked, this, &Final::createBotClicked);
    connect(command2, &QPushButton::clicked, this, &Final::back);
    connect(command1, &QPushButton::clicked, this, &Final::create);
}

void Final::load()
{
    Label1->setText(QStringLiteral("The .skin files have been created.  Please select the file you wish to use as "
                                   "your 64X64 TGA icon file from the list below:"));
    WizardState& s = state();
    // A model folder that cannot be listed leaves the list empty; Create then asks for an icon.
    guarded([&] { File1->setPath(modelFolder(s)); });
    File1->setFileName("");
    s.Description.clear();
    s.BotValuesWritten = false;
}

void Final::createBotClicked()
{
    // A bot always comes with a readme.
    if (Check1->isChecked())
        Check2->setChecked(true);
}

void Final::back()
{
    screens().showAddimage();
    unload();
}

void Final::create()
{
    createBotClicked();
    if (File1->fileName().empty()) {
        messages().warn(this, QStringLiteral("You have not selected an icon file."), QStringLiteral("No icon"));
        return;
    }
    // A failed step has been shown; the screen stays for another try, and what was done stays.
    if (!finishSkin())
        return;

    WizardState& s = state();
    if (Check3->isChecked()) {
        s.ModelName.clear();
        s.SkinName.clear();
        screens().showMainform();
    }
    unload();
}

bool Final::finishSkin()
{
    WizardState& s = state();
    if (!guarded([&] { CopyIcon(s, File1->path(), File1->fileName()); }))
        return false;

    // The bot screen's Cancel unchecks Check1, so it is read anew after it closes.
    if (Check1->isChecked() && !screens().create<bot>(Check1)->openModal())
        return false;

    if (Check2->isChecked()) {
        // The heading goes to disk first, so that a folder that cannot take the readme is reported
        // before the user types a description.
        const std::string date = readmeDateTimeNow();
        if (!guarded([&] { WriteReadme(s, readmeHeadingLines(s, date)); }))
            return false;
        if (Check4->isChecked())
            screens().create<Describe>(Check4)->openModal();
        if (!guarded([&] { WriteReadme(s, readmeLines(s, date, Check1->isChecked(), s.Description)); }))
            return false;
    }

    if (Option1->isChecked())
        return packageSkin(false);
    if (Option2->isChecked())
        return packageSkin(true);
    return true;
}

bool Final::packageSkin(bool addToExisting)
{
    WizardState& s = state();
    if (addToExisting) {
        if (!screens().create<pakchoice>()->openModal())
            return false;
        // Without an archive name the archiver would do nothing while the skin seemed packed.
        if (s.PakFile.empty()) {
            messages().warn(this, QStringLiteral("No PK3 file was chosen, so the skin was not added to an archive."),
                            QStringLiteral("No PK3 file"));
            return true;
        }
    }
    return guarded([&] { PackageSkin(s, addToExisting, Check1->isChecked(), Check2->isChecked()); });
}

} // namespace fl::ui
