#include "RenderTheme/ThemeRender.h"
#include "SceneBase/Theme.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// fernlow_make_posters OUT STAMP: the gallery's still pictures, "gallery-<theme id>.jpg" for every offered theme, drawn by
// the renderer itself so that a tile shows the meadow the user will get. Run during the build; a machine that cannot
// render headless keeps the painted posters and says so, since the program is whole without these pictures.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fputs("usage: fernlow_make_posters OUT STAMP\n", stderr);
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code error;
    fs::create_directories(out, error);
    const fs::path stamp = argv[2];
    const fs::path scratch = stamp.parent_path() / "posters.tmp";
    fs::create_directories(scratch, error);

    fernlow::tools::ThemeRenderOptions options;
    // The stage shows a poster at the window's width while its preview prepares; a tile needs far less. A few gallery
    // passes are what the main window's own preview bakes first, so the poster and the scene it stands for agree.
    options.width = 640;
    options.height = 360;
    options.passes = 3;
    options.gallery = true;
    options.out = scratch;
    for (const auto& theme : fernlow::scene::Theme::offered()) options.themes.push_back(theme.id);

    auto rendered = fernlow::tools::renderThemes(options);
    int status = 0;
    if (!rendered) {
        std::fprintf(stderr, "fernlow_make_posters: the gallery keeps its painted posters: %s\n",
                     rendered.error().message.c_str());
    } else {
        for (const auto& r : rendered.value()) {
            QImage picture(QString::fromStdString(r.frame.string()));
            const fs::path poster = out / ("gallery-" + r.theme + ".jpg");
            if (picture.isNull() || !picture.save(QString::fromStdString(poster.string()), "JPG", 88)) {
                std::fprintf(stderr, "fernlow_make_posters: could not write %s\n", poster.c_str());
                status = 1;
            }
        }
    }
    fs::remove_all(scratch, error);
    // The stamp tells the build the step ran, whether or not this machine could draw.
    std::ofstream(stamp) << (rendered ? "drawn\n" : "painted\n");
    return status;
}
