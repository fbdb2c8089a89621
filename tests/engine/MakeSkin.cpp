// Makes a finished skin the way the wizard does: the .skin files from a model template, the icon,
// the bot files, the readme with its bot section, and a PK3 packed by the archiver it starts.
//   make_skin DATA_DIR TEMPLATE BASEQ3 WZZIP_DIR MODEL SKIN
// The model folder must hold fl_head.tga, fl_torso.tga, fl_lower.tga and icon_default.tga.
#include "base/Error.h"
#include "base/Platform.h"
#include "bots/BotEntry.h"
#include "bots/BotFiles.h"
#include "finish/Icon.h"
#include "finish/Packaging.h"
#include "finish/Readme.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"

#include <chrono>
#include <iostream>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::cerr << "usage: make_skin DATA_DIR TEMPLATE BASEQ3 WZZIP_DIR MODEL SKIN\n";
        return 2;
    }
    try {
        fl::WizardState state;
        state.StartPath = argv[1];
        state.ModelCfgPath = argv[2];
        state.Baseq3Path = argv[3];
        state.WinzipPath = argv[4];
        state.ModelName = argv[5];
        state.SkinName = argv[6];
        state.AuthorName = "Engine Check";
        state.Description = "A skin made to check the game loads what the wizard writes.";

        fl::LoadModelTemplate(state);
        const char* images[] = {"fl_head.tga", "fl_torso.tga", "fl_lower.tga"};
        for (std::size_t i = 0; i < 3; ++i)
            state.ImageFile[i] = images[i];
        const std::string models = fl::modelFolder(state);
        fl::WriteSkinFiles(state, models);
        fl::CopyIcon(state, models, "icon_default.tga");

        fl::BotValues values;
        for (std::size_t i = 0; i < 7; ++i)
            values[i] = fl::FormatBotValue(i == 3 ? 2 : 7, i == 3 ? 2 : 10);
        fl::WriteBotFiles(state, "male", values);
        fl::writeBotEntry(state);
        fl::WriteReadme(state, fl::readmeLines(state, fl::readmeDateTimeNow(), true, ""));
        fl::Process archiver = fl::PackageSkin(state, fl::ArchiveMode::SkinPk3, true, true);
        while (archiver.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!archiver.succeeded()) {
            std::cerr << "make_skin: the archiver failed:\n" << archiver.errorOutput();
            return 1;
        }
    } catch (const fl::Error& error) {
        std::cerr << "make_skin: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
