// Model selection makes the template of a model that has none from the model's files, here found
// only in a PK3, and goes on to the image screen without a message.
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "game/Zips.h"
#include "skins/TemplateMaker.h"

#include <QLabel>
#include <QLineEdit>

using namespace fl;

namespace {

class TemplateOnDemand : public test::Wizard {
protected:
    void SetUp() override
    {
        game = installExampleGame();
        writeSettings(game);
        // The model's files only in a PK3; its folder as model selection leaves it at Next.
        test::writeZip(
            joinPath(game, "zz-pk3man.pk3"),
            {{"models/players/pk3man/head_default.skin", "h_head,models/players/pk3man/face.tga\r\n"},
             {"models/players/pk3man/upper_default.skin", "u_torso,models/players/pk3man/body.tga\r\ntag_head,\r\n"},
             {"models/players/pk3man/lower_default.skin", "l_legs,models/players/pk3man/body.tga\r\n"}});
        start.make("baseq3/models/players/pk3man");
    }

    void chooseAndGoOn(const std::string& model)
    {
        screens.showMainform();
        settle();
        ASSERT_EQ(open(), QStringList{"Mainform"});
        control<ui::DirList>("Mainform", "Dir1")->setPath(joinPath(game, "models", "players", model));
        control<QLineEdit>("Mainform", "Text1")->setText("red");
        click("Mainform", "Command1");
    }

    std::string game;
};

} // namespace

TEST_F(TemplateOnDemand, APk3OnlyModelWithoutTemplateGoesOnToItsImages)
{
    chooseAndGoOn("pk3man");
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(open(), QStringList{"Addimage"});
    EXPECT_EQ(control<QLabel>("Addimage", "Label1")->text(),
              "This model requires 2 image files. Please select the image file for the pk3man models head (replaces "
              "face.tga) (File  1 of  2).");

    const auto lines = readLines(joinPath(start.path(), "cfgfiles", "pk3man.cfg"));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(isProgramMade(lines, "pk3man"));
    EXPECT_NE(lines[0].find("in " + joinPath(game, "zz-pk3man.pk3")), std::string::npos) << lines[0];
}

TEST_F(TemplateOnDemand, APersonsTemplateIsUsedAsItIs)
{
    const std::vector<std::string> mine{":hehead", "#01the whole model", "he01h_head,models/players/pk3man/"};
    writeTextFile(joinPath(start.path(), "cfgfiles", "pk3man.cfg"), mine);
    chooseAndGoOn("pk3man");
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(open(), QStringList{"Addimage"});
    EXPECT_EQ(control<QLabel>("Addimage", "Label1")->text(),
              "Please select the image file for the pk3man models the whole model");
    EXPECT_EQ(readLines(joinPath(start.path(), "cfgfiles", "pk3man.cfg")), mine);
}
