#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::render {

// Every texture and buffer alive in the process, with the bytes its storage takes. On a software rasteriser these
// bytes are the process's own memory, so the ledger is how the benchmark says which objects hold the resident size;
// on a hardware GPU it is the video memory the program asks for. Objects of every context of the share group and of
// every thread are counted together. Any thread.
class GpuMemoryLedger {
public:
    enum class Kind { texture, buffer };

    // The objects of one kind and label, summed.
    struct Line {
        Kind kind = Kind::texture;
        std::string label;
        int count = 0;
        std::size_t bytes = 0;
    };

    static void add(const void* object, Kind kind, std::string_view label, std::size_t bytes);
    static void remove(const void* object);

    // Largest first; unlabelled objects are listed as "(no label)".
    static std::vector<Line> lines();
    static std::size_t totalBytes();
    static int objectCount();
};

} // namespace fernlow::render
