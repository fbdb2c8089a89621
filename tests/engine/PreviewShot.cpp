// Draws a player skin with the preview as the real client's test run shows it, for the comparison
// with the game: preview_shot GAME_FOLDER OWN_FOLDER MODEL SKIN OUT_PNG [ICON_TGA]
// With SKIN "rgb" it first writes that skin into OWN_FOLDER: every head surface pure red, every
// torso surface green, every leg surface blue (8x8 TGAs) -- colours no level is painted in, so the
// model's pixels can be told from the level's in the client's screenshot. ICON_TGA receives the
// icon rendered from the preview, at the size of the model's own icon. A first argument --yaw=DEG
// turns the camera round the model (180: from behind).
#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/Md3.h"
#include "game/formats/Tga.h"
#include "player/PlayerAssembly.h"
#include "ui/PreviewRenderer.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

fl::Image plain(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    fl::Image image;
    image.width = image.height = 8;
    for (int i = 0; i < 64; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

void writeRgbSkin(const fl::GameFileSystem& game, const std::string& own, const std::string& model)
{
    const std::string folder = "models/players/" + model + "/";
    for (const std::string& sub : {std::string("models"), std::string("models/players"), folder})
        if (!fl::folderExists(fl::joinPath(own, sub)))
            fl::createFolder(fl::joinPath(own, sub));
    const fl::Image colours[] = {plain(0, 0, 255), plain(0, 255, 0), plain(255, 0, 0)};
    for (const auto part : fl::kBodyParts) {
        const std::string name = fl::bodyPartName(part);
        const std::string image = folder + "rgb_" + name + ".tga";
        fl::writeBytes(fl::joinPath(own, image), fl::encodeTga(colours[static_cast<int>(part)]));
        const fl::Md3Model md3 = fl::readMd3(game.read(folder + name + ".md3"), folder + name + ".md3");
        std::vector<std::string> lines;
        for (const auto& surface : md3.surfaces)
            lines.push_back(surface.name + "," + image);
        fl::writeTextFile(fl::joinPath(own, folder + fl::skinFileName(name, "rgb")), lines);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    float yaw = 0;
    if (argc > 1 && std::string(argv[1]).rfind("--yaw=", 0) == 0) {
        yaw = std::stof(std::string(argv[1]).substr(6));
        --argc;
        ++argv;
    }
    if (argc < 6) {
        std::cerr << "preview_shot GAME_FOLDER OWN_FOLDER MODEL SKIN OUT_PNG [ICON_TGA]\n";
        return 1;
    }
    const std::string model = argv[3], skin = argv[4];
    try {
        if (skin == "rgb")
            writeRgbSkin(fl::GameFileSystem({argv[1]}), argv[2], model);
        const fl::GameFileSystem game({argv[2], argv[1]});
        fl::PlayerOptions options;
        options.skin = skin;
        const auto assembly = fl::PlayerAssembly::load(game, fl::readShaderIndex(game), model, options);
        for (const auto& line : assembly.undrawn())
            std::cerr << "not drawn as in the game: " << line << "\n";
        fl::PlayerMesh mesh;
        assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Idle, 0), mesh);
        // The client's test view: third person, 80 units in front, 8 above the eyes (26 above the
        // origin), level; cg_fov 90 across 640x480 gives 73.7 degrees up and down.
        fl::PreviewCamera camera;
        camera.target = {0, 0, 34};
        camera.distance = 80;
        camera.fovYDegrees = 73.74f;
        camera.yawDegrees = yaw;
        QString why;
        const QImage shot = fl::ui::renderPreviewImage(assembly, mesh, camera, QSize(640, 480), why);
        if (shot.isNull()) {
            std::cerr << "no preview: " << why.toStdString() << "\n";
            return 1;
        }
        shot.save(QString::fromStdString(argv[5]));
        if (argc > 6)
            fl::ui::writePreviewIcon(assembly, fl::modelIconSize(game, model, "default"), argv[6]);
    } catch (const fl::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
