#pragma once

#include <filesystem>

namespace fernlow::platform {

// The folders of the XDG base-directory layout, each already inside the bundle identifier's folder. Each call reads
// the environment afresh; nothing is created on disk.
struct Paths {
    static std::filesystem::path config();      // $XDG_CONFIG_HOME/app.wendle.wallpaper
    static std::filesystem::path cache();       // $XDG_CACHE_HOME/app.wendle.wallpaper
    static std::filesystem::path data();        // $XDG_DATA_HOME/app.wendle.wallpaper
    // The read-only resources (shader-free pictures, language tables, ready-made meadows): the "resources" folder
    // next to the executable when run from the build tree, else the install prefix's share/fernlow.
    static std::filesystem::path resources();

    // The user's home folder: $HOME when it is an absolute path, else the password database's entry.
    static std::filesystem::path home();
};

} // namespace fernlow::platform
