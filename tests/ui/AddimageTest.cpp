/*
 * Drives the image selection screen through its real controls, starting each time from model
 * selection with a skin name and Next. The ImageSelection fixture works on the example game's
 * walker model; its helpers set the model, open the screen and pick one file per prompt, and the
 * tests check prompts, the file list, messages and the skin files written after the last image.
 * Two fixtures over the installed game data check that the originals are read from its PK3s and
 * copied out for painting. The last test checks that the picked-image cache decodes a file once
 * per version of it.
 */
#include "ui/Wizard.h"

#include "base/Platform.h"

#include "check/CheckFixture.h"
#include "support/Run.h"
#include "ui/Preview.h"
#include "ui/ScreenPreview.h"

#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

using namespace fl;

namespace {

class ImageSelection : public test::Wizard {
protected:
    // Each test starts from the example game with the settings written for it, whose walker model
    // holds the five images the tests list.
    void SetUp() override
    {
        game = installExampleGame();
        model = joinPath(game, "models", "players", "walker");
        writeSettings(game);
    }

    // Opens model selection at walker and goes on with the skin name.
    void nextFromMainform(const std::string& skin)
    {
        // The model is set on the state directly instead of through the folder list; Command1 is
        // Next.
        screens.state().ModelName = "walker";
        screens.showMainform();
        control<QLineEdit>("Mainform", "Text1")->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
    }
    void openAddimage(const std::string& skin = "red")
    {
        nextFromMainform(skin);
        // A fatal assertion in a helper returns from the helper only, so the calling test goes on
        // after it.
        ASSERT_EQ(open(), QStringList{"Addimage"});
    }
    ui::FileList* files() { return control<ui::FileList>("Addimage", "File1"); }
    QString prompt() { return control<QLabel>("Addimage", "Label1")->text(); }
    // Sets the selection and presses Next, the step the user takes for each prompt.
    void choose(const char* file)
    {
        files()->setFileName(file);
        click("Addimage", "Command1");
    }

    std::string game;
    std::string model;
};

} // namespace

TEST_F(ImageSelection, ListsTheModelsImagesInAnyLetterCase)
{
    // A text file and a hidden image, neither of which may be listed.
    start.write("baseq3/models/players/walker/notes.txt", "");
    start.write("baseq3/models/players/walker/.hidden.tga", "");
    openAddimage();
    EXPECT_EQ(screen("Addimage")->windowTitle(), "Select image files");
    QStringList names;
    for (int i = 0; i < files()->count(); ++i)
        names << files()->item(i)->text();
    // The order shows that sorting ignores letter case: BLUE_HEAD.JPG comes between blue_body.jpg
    // and red_body.tga.
    EXPECT_EQ(names, (QStringList{"blue_body.jpg", "BLUE_HEAD.JPG", "red_body.tga", "red_head.tga", "red_icon.tga"}));
    // The screen opens with no file chosen.
    EXPECT_EQ(files()->fileName(), "");
}

TEST_F(ImageSelection, PromptsAsTheWorkedExampleAndWritesTheSkinFilesAfterTheLastImage)
{
    openAddimage();
    // Compared exactly, with two spaces before each count and, in the second prompt, no space
    // before "(File".
    EXPECT_EQ(prompt(), "This model requires 2 image files. Please select the image file for the walker models head "
                        "(File  1 of  2).");

    // Next without a selection does nothing.
    click("Addimage", "Command1");
    // Next with nothing chosen leaves the index at the first image.
    EXPECT_EQ(screens.state().ImageIndex, 0);
    EXPECT_EQ(prompt().left(19), "This model requires");
    EXPECT_TRUE(messages().empty());

    choose("red_head.tga");
    EXPECT_EQ(prompt(), "This model requires 2 image files. Please select the image file for the walker models body "
                        "and legs(File  2 of  2).");
    EXPECT_EQ(files()->fileName(), "") << "each prompt starts without a choice";
    choose("red_body.tga");

    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_EQ(screen("Final")->windowTitle(), "Skin creation complete");
    EXPECT_EQ(screens.state().ImageFile[0], "red_head.tga");
    EXPECT_EQ(screens.state().ImageFile[1], "red_body.tga");
    // Two images give three skin files: the head from the first image and the upper and lower
    // parts from the second.
    for (const char* skin : {"head_red.skin", "upper_red.skin", "lower_red.skin"})
        EXPECT_NE(test::slurp(joinPath(model, skin)), "<missing>") << skin;
    EXPECT_NE(test::slurp(joinPath(model, "head_red.skin")).find("models/players/walker/red_head.tga"),
              std::string::npos);
}

TEST_F(ImageSelection, ATemplateWithOneImageLineUsesTheSingleForm)
{
    // A template with a single image line ("#h1head"): the prompt drops the count and the
    // "requires" sentence.
    start.write("cfgfiles/walker.cfg", ":hdhead\r\n#h1head\r\n\r\nhdh1headmesh,models/players/walker/\r\n");
    openAddimage();
    EXPECT_EQ(prompt(), "Please select the image file for the walker models head");
    choose("BLUE_HEAD.JPG");
    EXPECT_EQ(open(), QStringList{"Final"});
    // The skin file is named after the skin, red, whatever image was picked for it.
    EXPECT_NE(test::slurp(joinPath(model, "head_red.skin")), "<missing>");
}

TEST_F(ImageSelection, BackReturnsToModelSelectionWithModelAndSkinNameKept)
{
    openAddimage("blue");
    choose("BLUE_HEAD.JPG");
    click("Addimage", "Command2");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(screens.state().ModelName, "walker");
    EXPECT_EQ(screens.state().SkinName, "blue");
    EXPECT_EQ(control<QLineEdit>("Mainform", "Text1")->text(), "blue");
    // Back after one of two images writes no skin file.
    EXPECT_EQ(test::slurp(joinPath(model, "head_blue.skin")), "<missing>");
}

TEST_F(ImageSelection, ARefusedTemplateIsShownAndModelSelectionReturns)
{
    // Seventeen image lines, one over the limit of 16 that the message names.
    std::string lines = ":hdhead\r\n";
    for (int i = 0; i < 17; ++i)
        lines += "#h1head\r\n";
    start.write("cfgfiles/walker.cfg", lines);
    nextFromMainform("red");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_EQ(messages()[0].text, "The model template cfgfiles/walker.cfg has more than 16 image lines.");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    // The refusal does not end the program.
    EXPECT_FALSE(ended);
}

TEST_F(ImageSelection, ATemplateWhosePartsCannotBeFileNamesIsRefusedAndNothingIsWritten)
{
    // Every .skin file under the start directory, sorted, so that two snapshots compare equal when
    // nothing was written.
    const auto skinFiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(start.path())) {
            if (entry.path().extension() == ".skin")
                found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto before = skinFiles();
    const std::string partRefusal =
        "The model template cfgfiles/walker.cfg has a part name that is not a plain file name: ";
    struct Case {
        std::string partLines;
        std::string message;
    };
    // Control characters are shown as '?'. The NUL case uses the length constructor, since a plain
    // literal would end at the NUL, 10 bytes; the escape case is split into two literals because
    // \x takes every following hex digit and "\x1bad" would be one character.
    const std::vector<Case> cases{
        {":hd../../../../elsewhere/pwn\r\n", partRefusal + "\"../../../../elsewhere/pwn\"."},
        {":hdsub/head\r\n", partRefusal + "\"sub/head\"."},
        {":hdsub\\head\r\n", partRefusal + "\"sub\\head\"."},
        {":hd..\r\n", partRefusal + "\"..\"."},
        {std::string(":hdhe\0ad\r\n", 10), partRefusal + "\"he?ad\"."},
        {":hdhe\tad\r\n", partRefusal + "\"he?ad\"."},
        {":hdhe\x1b"
         "ad\r\n",
         partRefusal + "\"he?ad\"."},
        // A good part after a bad one changes nothing.
        {":upupper\r\n:hd/etc/head\r\n", partRefusal + "\"/etc/head\"."},
        {"", "The model template cfgfiles/walker.cfg has no part lines (lines starting with \":\")."},
    };
    for (const Case& c : cases) {
        // The same image and mesh lines for every case, so only the part lines differ; the last
        // case has no ':' line at all.
        start.write("cfgfiles/walker.cfg", c.partLines + "#h1head\r\nhdh1headmesh,x/\r\nuph1torso,x/\r\n");
        messages().clear();
        nextFromMainform("red");
        // If the template was taken by mistake, the walk is finished and the screens closed, so
        // the next case starts from model selection again.
        if (screen("Addimage")) {
            ADD_FAILURE() << "template taken: " << c.message;
            choose("red_head.tga");
            screens.close("Final");
            settle();
        }
        ASSERT_EQ(messages().size(), 1u) << c.message;
        EXPECT_EQ(messages()[0].title, "File error");
        EXPECT_EQ(messages()[0].text, c.message);
        EXPECT_EQ(open(), QStringList{"Mainform"});
        // Nothing was written anywhere, not only in the model folder.
        EXPECT_EQ(skinFiles(), before) << c.message;
        // Closing model selection lets the next case open it afresh.
        screens.close("Mainform");
        settle();
    }
}

TEST_F(ImageSelection, AFailedWriteIsReportedAndNextTriesAgain)
{
    openAddimage();
    choose("red_head.tga");
    // A folder where a .skin file should go makes the write fail.
    start.make("baseq3/models/players/walker/upper_red.skin");
    choose("red_body.tga");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_EQ(open(), QStringList{"Addimage"});
    // The wizard stays at the second image after the failed write.
    EXPECT_EQ(screens.state().ImageIndex, 1);

    std::filesystem::remove(joinPath(model, "upper_red.skin"));
    // Next without choosing again: the choice made before the failure is still set.
    click("Addimage", "Command1");
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_NE(test::slurp(joinPath(model, "upper_red.skin")), "<missing>");
}

namespace {

// The file list's entries in the order shown.
QStringList listed(ui::FileList* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

TEST_F(ImageSelection, APickedImageShowsWhatTheGameMakesOfItAndErrorsDoNotBlockNext)
{
    // Errors are headed by this text; an image with warnings only is introduced by "The game reads
    // this image, but:".
    const std::string errorsHead = "The game will not show this image as it is. You may still pick it and go on, "
                                   "but mend it first:";
    const struct {
        const char* file;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"good.tga", test::tgaBytes(2, 32, 64, 64), "The game reads this image as it is."},
        {"sixteen.tga", test::tgaBytes(2, 16, 64, 64),
         errorsHead
             + "\nError: the engine refuses this TGA "
               "(only 32 or 24 bit images supported (no colormaps); this one has 16 bits): the level stops loading "
               "\u2014 save it as an uncompressed or RLE true-colour TGA of 24 or 32 bits."},
        {"topleft.tga", test::tgaBytes(2, 24, 64, 64, true),
         errorsHead
             + "\nError: the TGA is saved with its top row "
               "first (origin at the top left), which the engine ignores: it draws the picture upside down \u2014 save "
               "it "
               "again with the origin at the bottom left (the TGA export's origin option)."},
        {"broken.tga", "this is no picture\n",
         errorsHead
             + "\nError: the file holds no picture the engine reads, not "
               "the TGA its name says: the engine cannot read it \u2014 save the picture as a real TGA file."},
        {"progressive.jpg", test::jpegBytes(64, 64, true),
         "The game reads this image, but:\nWarning: a progressive "
         "JPEG: the original Quake III cannot read it \u2014 save it as a baseline (not progressive) JPEG."},
        {"painted.png", test::pngBytes(64, 64),
         "The game reads this image, but:\nWarning: a PNG: ioquake3 and "
         "OpenArena read it, the original Quake III does not \u2014 save it as TGA for players of the original game."},
    };
    // All six images go into the model folder before the screen opens, so they are listed.
    for (const auto& c : cases)
        start.write(std::string("baseq3/models/players/walker/") + c.file, c.bytes);
    openAddimage();
    QLabel* shown = control<QLabel>("Addimage", "Label3");
    EXPECT_EQ(shown->text(), "") << "nothing is picked yet";
    for (const auto& c : cases) {
        files()->setFileName(c.file);
        // Picking a file alone, without Next, fills the label.
        EXPECT_EQ(shown->text().toStdString(), c.shown) << c.file;
        // The label is tall enough for its wrapped text at its width.
        EXPECT_LE(shown->heightForWidth(shown->width()), shown->height()) << c.file << " is clipped";
    }
    // Clearing the selection clears the label.
    files()->setFileName("");
    EXPECT_EQ(shown->text(), "");

    // The user may go on with an image the game refuses.
    choose("sixteen.tga");
    // Two images the game refuses still lead to the Finish screen, with no message on the way.
    choose("broken.tga");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_EQ(screens.state().ImageFile[0], "sixteen.tga");
    EXPECT_EQ(screens.state().ImageFile[1], "broken.tga");
}

TEST_F(ImageSelection, ListsEveryImageFormatTheGameReadsInAnyLetterCase)
{
    // Only the last extension counts and letter case is ignored: "e.jpeg.txt", "g.tga.bak", a bare
    // "jpeg" and the GIF are left out.
    for (const char* name : {"a.png", "b.PNG", "c.Jpeg", "d.JPEG", "e.jpeg.txt", "f.gif", "jpeg", "g.tga.bak", "h.pNg"})
        start.write(std::string("baseq3/models/players/walker/") + name, "");
    openAddimage();
    EXPECT_EQ(listed(files()), (QStringList{"a.png", "b.PNG", "blue_body.jpg", "BLUE_HEAD.JPG", "c.Jpeg", "d.JPEG",
                                            "h.pNg", "red_body.tga", "red_head.tga", "red_icon.tga"}));
}

TEST_F(ImageSelection, AnImageFromAnyFolderIsCopiedInAndChosenUnlessItsNameIsRefused)
{
    test::TempDir elsewhere;
    openAddimage();
    // Command4 brings in an image from another folder through the file dialog, here answered with
    // this path.
    const std::string paint = elsewhere.write("Paint.PNG", "painted bytes");
    chooser->answers = {paint};
    click("Addimage", "Command4");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(test::slurp(joinPath(model, "Paint.PNG")), "painted bytes");
    EXPECT_TRUE(listed(files()).contains("Paint.PNG"));
    EXPECT_EQ(files()->fileName(), "Paint.PNG");
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_NE(chooser->requests[0].filter.find("*.png"), std::string::npos);
    // The dialog is asked for image filters and opens in the model folder.
    EXPECT_EQ(chooser->requests[0].folder, model) << "the dialog opens where the skin's images are";

    struct Case {
        std::string file; // below elsewhere
        std::string title;
        std::string says;
    };
    // A blank, a comma or a non-ASCII name is refused as a name; a name that differs only in
    // letter case from an image in the model folder is refused as a file error.
    const std::vector<Case> refused{
        {"my head.tga", "Invalid file name", "blank"},
        {"head,2.tga", "Invalid file name", "comma"},
        {"t\xc3\xaate.tga", "Invalid file name", "plain ASCII"},
        // Taken in the model folder, in another letter case: never replaced.
        {"other/RED_HEAD.TGA", "File error", "holds a file named red_head.tga already"},
    };
    // The model's own red_head.tga, compared after the loop to show it was not replaced.
    const std::string redHead = test::slurp(joinPath(model, "red_head.tga"));
    for (const Case& c : refused) {
        messages().clear();
        chooser->answers = {elsewhere.write(c.file, "x")};
        click("Addimage", "Command4");
        ASSERT_EQ(messages().size(), 1u) << c.file;
        EXPECT_EQ(messages()[0].title, c.title) << c.file;
        EXPECT_NE(messages()[0].text.find(c.says), std::string::npos) << messages()[0].text;
        EXPECT_EQ(files()->fileName(), "Paint.PNG") << "the choice stays: " << c.file;
    }
    EXPECT_EQ(test::slurp(joinPath(model, "red_head.tga")), redHead);
    // Six: the model's five images and Paint.PNG; none of the refused files was copied in.
    EXPECT_EQ(listed(files()).size(), 6);

    // A cancelled dialog changes nothing.
    messages().clear();
    click("Addimage", "Command4");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Addimage"});

    choose("Paint.PNG");
    EXPECT_EQ(screens.state().ImageFile[0], "Paint.PNG");
}

TEST_F(ImageSelection, WithoutTheModelsOwnFilesThePromptSaysSoAndCopyingTellsIt)
{
    // The example model has no default skins and no .md3 files.
    openAddimage();
    // The example model gives no original, and the label says so.
    EXPECT_EQ(control<QLabel>("Addimage", "Label2")->text(), "Original: not found in the game");
    click("Addimage", "Command3");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "Copy originals");
    EXPECT_EQ(messages()[0].text, "The game has no originals for this model's images.");
    EXPECT_EQ(open(), QStringList{"Addimage"});
}

namespace {

// The installed game's data; the tests below skip when it is absent.
const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

// Sarge of Debian's OpenArena, nothing unpacked: the user's own game folder below a fresh home
// holds only the empty model folder; the textures are in the installation's PK3s.
class OriginalsOfOpenArena : public test::Wizard {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kOpenArenaData + "/pak0.pk3"))
            GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data)";
        game = ownOpenArena("sarge", test::kSargeWholeBody);
        model = joinPath(game, "models", "players", "sarge");
        ASSERT_TRUE(nameSkin("sarge", "red"));
    }

    // The archive entry's bytes as Info-ZIP unpacks it: not through our reader.
    static std::string unzipped(const std::string& pk3, const std::string& entry)
    {
        // The unzip program writes the entry to standard output; the status is checked without
        // stopping, so the output is returned either way.
        const auto unzip = test::runProgram({"unzip", "-p", pk3, entry});
        EXPECT_EQ(unzip.status, 0);
        return unzip.output;
    }

    std::string game;
    std::string model;
};

} // namespace

TEST_F(OriginalsOfOpenArena, ThePromptShowsTheOriginalsSizeAndTypeReadFromThePk3s)
{
    const std::string original = unzipped(kOpenArenaData + "/pak0.pk3", "models/players/grism/enkiskin.tga");
    ASSERT_GT(original.size(), 18u);
    // The size from the TGA header's bytes 12 to 15.
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned char>(original[at]) | static_cast<unsigned char>(original[at + 1]) << 8;
    };
    // The size read straight from the archive's image, independent of the wizard's reader, is then
    // compared with the label.
    const std::string size = std::to_string(word(12)) + "x" + std::to_string(word(14));
    EXPECT_EQ(size, "512x512");
    EXPECT_EQ(control<QLabel>("Addimage", "Label2")->text().toStdString(),
              "Original: enkiskin.tga, " + size + " TGA (in pak0.pk3)");
}

TEST_F(OriginalsOfOpenArena, CopyOriginalsWritesPrefixedCopiesEqualToTheGamesAndNeverOverwrites)
{
    click("Addimage", "Command3");
    // Where the copies went, so that the painter finds them.
    const std::string copy = joinPath(model, "red_enkiskin.tga");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], (ui::RecordedMessages::Message{
                                 "Copy originals", "Copied into " + model + ", to paint over: red_enkiskin.tga."}));
    messages().clear();
    EXPECT_EQ(test::slurp(copy), unzipped(kOpenArenaData + "/pak0.pk3", "models/players/grism/enkiskin.tga"));
    // The copy is listed at once and is the only image of the model.
    EXPECT_EQ(listed(control<ui::FileList>("Addimage", "File1")), QStringList{"red_enkiskin.tga"});

    // Painted over, then asked again: the painting stays and the user is told why.
    writeBytes(copy, "painted");
    click("Addimage", "Command3");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text,
              "Not copied, since a file of that name is there already (nothing is replaced): red_enkiskin.tga.");
    EXPECT_EQ(test::slurp(copy), "painted");
    // Nothing else was written into the game folder.
    std::vector<std::string> written;
    // Under the own game folder there are only the folders leading to the model and the one copy.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game))
        written.push_back(entry.path().string());
    EXPECT_EQ(written,
              (std::vector<std::string>{start.path() + "/home/.openarena/baseoa/models",
                                        start.path() + "/home/.openarena/baseoa/models/players", model, copy}));
}

namespace {

// Kyonshi's sleeve: the default skin names sleeve.tga, which the game has only as a shader of the
// model drawing torso.tga blended and two-sided.
class ShaderOriginalsOfOpenArena : public OriginalsOfOpenArena {
protected:
    // Replaces the base SetUp without calling it, so this fixture needs only the player models'
    // archive and its own template with one sleeve line.
    void SetUp() override
    {
        if (!std::filesystem::exists(kOpenArenaData + "/pak2-players.pk3"))
            GTEST_SKIP() << "OpenArena's player models are not installed";
        game = ownOpenArena("kyonshi", ":upupper\r\n#01sleeves\r\n\r\nup01u_sleeve,models/players/kyonshi/\r\n");
        model = joinPath(game, "models", "players", "kyonshi");
        ASSERT_TRUE(nameSkin("kyonshi", "red"));
    }
};

} // namespace

TEST_F(ShaderOriginalsOfOpenArena, TheShaderIsExplainedAndItsImageIsTheOriginal)
{
    const std::string label = control<QLabel>("Addimage", "Label2")->text().toStdString();
    // rfind at position 0 tests that the label's first line starts with the torso original; the
    // second line explains the shader.
    EXPECT_EQ(label.substr(0, label.find('\n')).rfind("Original: torso.tga, ", 0), 0u) << label;
    EXPECT_EQ(label.substr(label.find('\n') + 1),
              "sleeve: a shader of the model, drawing torso.tga blended and two-sided");
    click("Addimage", "Command3");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Copied into " + model + ", to paint over: red_torso.tga.");
    EXPECT_EQ(test::slurp(joinPath(model, "red_torso.tga")),
              unzipped(kOpenArenaData + "/pak2-players.pk3", "models/players/kyonshi/torso.tga"));
}

// The example game has no md3 (and the offscreen platform no OpenGL): the preview is one line
// saying why, right of the design's controls, and the screen works on to the Finish screen.
TEST_F(ImageSelection, ThePreviewSaysWhyItIsEmptyAndTheScreenWorksOn)
{
    openAddimage();
    auto* preview = screen("Addimage")->findChild<ui::Preview*>("Preview");
    ASSERT_NE(preview, nullptr);
    // Without a model file to draw, the preview has nothing, and its reason fits one line.
    EXPECT_FALSE(preview->drawing());
    EXPECT_TRUE(preview->emptyReason().startsWith("No preview: ")) << preview->emptyReason().toStdString();
    EXPECT_FALSE(preview->emptyReason().contains('\n'));
    const auto* column = control<QWidget>("Addimage", "Command4");
    const QRect shown(preview->mapTo(screen("Addimage"), QPoint(0, 0)), preview->size());
    // The preview's left edge lies at or right of the column of controls that Command4 belongs to,
    // and its right edge within the screen.
    EXPECT_GE(shown.left(), column->geometry().right());
    EXPECT_LE(shown.right(), screen("Addimage")->width());

    choose("red_head.tga");
    files()->setFileName("red_body.tga");
    choose("red_body.tga");
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_TRUE(messages().empty());
}

// The cache is shared, so decode counts are taken as differences from the count before.
TEST(PickedImages, EachFileIsDecodedOnceAtTheLargestTextureSideAndAgainWhenItChanges)
{
    // A 4096x4096 run-length TGA of 128-pixel runs, picked again and again as the selection moves.
    fl::test::TempDir folder;
    // An 18-byte TGA header: type 10 is run-length true colour, bytes 12 to 15 the width and
    // height low byte first, byte 16 the depth. Each packet 0xFF is one run of 128 pixels followed
    // by its 3 colour bytes, so side / 128 * side packets make side * side pixels; for 4096 that
    // is 131072 packets.
    const auto hugeTga = [](int side) {
        std::string bytes(18, '\0');
        bytes[2] = 10;
        bytes[12] = bytes[14] = static_cast<char>(side & 0xff);
        bytes[13] = bytes[15] = static_cast<char>(side >> 8);
        bytes[16] = 24;
        for (int i = 0; i < side / 128 * side; ++i)
            bytes += std::string{static_cast<char>(0xFF), 1, 2, 3};
        return bytes;
    };
    const std::string path = folder.write("paint.tga", hugeTga(4096));
    fl::ImageCache& cache = fl::ui::previewImages();
    // The count before the first read, since other tests may have decoded images into the same
    // cache.
    const std::size_t before = cache.decodes();
    const auto first = fl::ui::readPickedImage(path);
    EXPECT_EQ(first->width, fl::kMaxTextureSide);
    EXPECT_EQ(first->height, fl::kMaxTextureSide);
    // The same pointer comes back: the file was not decoded a second time.
    EXPECT_EQ(fl::ui::readPickedImage(path), first) << "the same picture, not decoded again";
    EXPECT_EQ(cache.decodes(), before + 1);
    // Writing the file again with a 256-pixel side makes it a changed file, so the next read
    // decodes it anew.
    folder.write("paint.tga", hugeTga(256));
    EXPECT_EQ(fl::ui::readPickedImage(path)->width, 256) << "a changed file is decoded again";
    EXPECT_EQ(cache.decodes(), before + 2);
}
