// The 3D preview with Mesa's software OpenGL, on stock OpenArena models read from the PK3s:
//   scripts/xvfb.sh preview_bench --benchmark_counters_tabular=true
// ChooseModel: from choosing a model to its first frame drawn at 640x480 (the game file system
// open and the OpenGL context made, as they are before the choice; the shader scripts read with
// it or beforehand). LoadModel: the part of it without OpenGL. DrawFrame: one animated frame at 640x480 (frames per
// second as a counter). Both report the bytes the model holds (models and pictures). DrawFrame1600x1000: the same frame
// off screen at 1600x1000. PreviewWidget1600x1000: the preview as the screens show it, running, its picture 1600x1000
// in a window of its own, for 3 seconds: the frames it puts on the screen a second (give Xvfb a screen that large: -s
// "-screen 0 1920x1200x24"). Both give the processor time a frame takes in this process, the widget also the X server's
// (run under scripts/xvfb.sh, which names it).
#include "ProcessTime.h"
#include "player/PlayerAssembly.h"
#include "ui/Preview.h"
#include "ui/PreviewRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <iostream>
#include <map>
#include <memory>

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";
const char* const kModels[] = {"sarge", "major", "kyonshi", "smarine", "angelyss", "gargoyle"};

struct Gl {
    QOpenGLContext context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> target;

    bool make()
    {
        if (!context.create())
            return false;
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface))
            return false;
        target = std::make_unique<QOpenGLFramebufferObject>(QSize(640, 480), QOpenGLFramebufferObject::Depth);
        return target->bind();
    }
    // Waits until the picture is really drawn: software rendering is deferred until asked for.
    void finish() { context.functions()->glFinish(); }
    // The bench's own context and target current again (after a window's context was).
    void restore()
    {
        context.makeCurrent(&surface);
        target->bind();
    }
};

using fl::bench::processorSeconds;

// Processor seconds of the X server so far, when scripts/xvfb.sh says which process it is (0
// otherwise): it puts each frame on the screen.
double serverProcessorSeconds()
{
    const char* pid = std::getenv("XVFB_PID");
    std::ifstream stat(std::string("/proc/") + (pid ? pid : "self") + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    if (!pid || end == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; user time and system time are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14)
            ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

Gl* gl = nullptr;
const fl::GameFileSystem* game = nullptr;

void chooseModel(benchmark::State& state, const char* model, bool readShaders)
{
    const fl::ShaderIndex shaders = fl::readShaderIndex(*game);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const fl::ShaderIndex fresh = readShaders ? fl::readShaderIndex(*game) : fl::ShaderIndex();
        const auto assembly = fl::PlayerAssembly::load(*game, readShaders ? fresh : shaders, model);
        fl::ui::PreviewRenderer renderer;
        QString why;
        if (!renderer.initialise(why)) {
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        renderer.setImages(assembly.images());
        fl::PlayerMesh mesh;
        assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Idle, 0), mesh);
        renderer.draw(mesh, fl::fitCamera(mesh, 640.0f / 480.0f), 640, 480, Qt::black);
        gl->finish();
        renderer.release();
        bytes = assembly.bytesHeld();
    }
    state.counters["model_bytes"] = static_cast<double>(bytes);
}

// The part without OpenGL: the files read and decoded, the model put together.
void loadModel(benchmark::State& state, const char* model)
{
    const fl::ShaderIndex shaders = fl::readShaderIndex(*game);
    for (auto _ : state)
        benchmark::DoNotOptimize(fl::PlayerAssembly::load(*game, shaders, model));
}

// A picture picked on the image screen: the loaded model re-textured with it (as the screen does at
// each choice) against loading the model again with it.
void pickImage(benchmark::State& state, const char* model, bool reload)
{
    const fl::ShaderIndex shaders = fl::readShaderIndex(*game);
    const auto loaded = fl::PlayerAssembly::load(*game, shaders, model);
    fl::Image picture;
    picture.width = picture.height = 512;
    picture.rgba.assign(512u * 512u * 4u, 200);
    std::map<std::string, fl::Image> picked;
    for (const fl::BodyPart part : fl::kBodyParts)
        for (const auto& texture : loaded.textures(part))
            if (!texture.source.empty())
                picked.emplace(texture.source, picture);
    fl::PlayerOptions options;
    options.pickedImages = picked;
    for (auto _ : state) {
        if (reload)
            benchmark::DoNotOptimize(fl::PlayerAssembly::load(*game, shaders, model, options));
        else
            benchmark::DoNotOptimize(loaded.withPicked(shaders, picked));
    }
}

void drawFrame(benchmark::State& state, const char* model, int width, int height)
{
    const auto assembly = fl::PlayerAssembly::load(*game, fl::readShaderIndex(*game), model);
    fl::ui::PreviewRenderer renderer;
    QString why;
    if (!renderer.initialise(why)) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    renderer.setImages(assembly.images());
    fl::PlayerMesh mesh;
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Run, 0), mesh);
    const fl::PreviewCamera camera = fl::fitCamera(mesh, static_cast<float>(width) / static_cast<float>(height));
    QOpenGLFramebufferObject target(QSize(width, height), QOpenGLFramebufferObject::Depth);
    target.bind();
    int timeMs = 0;
    const double processor = processorSeconds();
    for (auto _ : state) {
        timeMs += 16;
        assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Run, timeMs), mesh);
        renderer.draw(mesh, camera, width, height, Qt::black);
        gl->finish();
    }
    state.counters["cpu_ms_frame"] = (processorSeconds() - processor) * 1000.0
                                     / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    renderer.release();
    gl->restore();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["model_bytes"] = static_cast<double>(assembly.bytesHeld());
    state.counters["mesh_bytes"] = static_cast<double>(mesh.vertices.capacity() * sizeof(float));
}

void previewWidget(benchmark::State& state, const char* model)
{
    const auto assembly =
        std::make_shared<const fl::PlayerAssembly>(fl::PlayerAssembly::load(*game, fl::readShaderIndex(*game), model));
    struct Restore {
        ~Restore() { gl->restore(); }
    } restore;
    fl::ui::Preview preview;
    preview.resize(1600, 1000);
    preview.show();
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    wait(200);
    if (!preview.drawing()) {
        state.SkipWithError(preview.emptyReason().toStdString().c_str());
        return;
    }
    // The picture itself 1600x1000: the window grows by the animation choice below it.
    preview.resize(1600, 2000 - preview.view()->height());
    preview.showModel(assembly);
    preview.setAnimation(fl::PreviewAnimation::Run);
    wait(500);
    long frames = 0;
    QObject::connect(preview.view(), &fl::ui::PreviewView::frameSwapped, [&frames] { ++frames; });
    double seconds = 0;
    const double processor = processorSeconds();
    const double server = serverProcessorSeconds();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        wait(3000);
        seconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["fps"] = static_cast<double>(frames) / seconds;
    state.counters["cpu_ms_frame"] =
        (processorSeconds() - processor) * 1000.0 / static_cast<double>(std::max(frames, 1L));
    state.counters["x_cpu_ms_frame"] =
        (serverProcessorSeconds() - server) * 1000.0 / static_cast<double>(std::max(frames, 1L));
    state.counters["width"] = preview.view()->width();
    state.counters["height"] = preview.view()->height();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Gl context;
    if (!std::filesystem::exists(kOpenArenaData + "/pak0.pk3") || !context.make()) {
        std::cerr << "needs OpenArena's data and OpenGL (run under scripts/xvfb.sh)\n";
        return 1;
    }
    gl = &context;
    const auto files = fl::GameFileSystem::open(kOpenArenaData, {"/tmp/preview-bench-home", "/"});
    game = &files;
    for (const char* model : kModels) {
        benchmark::RegisterBenchmark((std::string("ChooseModel/") + model).c_str(), chooseModel, model, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("LoadModel/") + model).c_str(), loadModel, model)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("ChooseModelReadingShaders/") + model).c_str(), chooseModel, model,
                                     true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("PickImageOnLoadedModel/") + model).c_str(), pickImage, model, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("PickImageReloadingModel/") + model).c_str(), pickImage, model, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Real time: the software renderer draws on threads of its own.
        benchmark::RegisterBenchmark((std::string("DrawFrame640x480/") + model).c_str(), drawFrame, model, 640, 480)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("DrawFrame1600x1000/") + model).c_str(), drawFrame, model, 1600, 1000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("PreviewWidget1600x1000/") + model).c_str(), previewWidget, model)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
