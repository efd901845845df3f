#include "Render/Bake/PlateCache.h"

#include "Render/Bake/Baker.h"
#include "Render/Gpu/BlitEncoder.h"
#include "Render/Gpu/GPU.h"
#include "Render/Bake/PlateCodec.h"
#include "Render/Bake/PlateFiles.h"

#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/RunLoop.h"
#include "Platform/StoreNotice.h"

#include <malloc.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace fernlow::render {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::mutex& rootLock() {
    static std::mutex lock;
    return lock;
}

std::optional<fs::path>& rootOverride() {
    static std::optional<fs::path> root;
    return root;
}

std::optional<fs::path> cacheRoot() {
    {
        std::lock_guard guard(rootLock());
        if (rootOverride()) return rootOverride();
    }
    fs::path root = platform::Paths::cache();
    if (root.empty()) return std::nullopt;
    return root;
}

// Far longer than any write of a plate group takes, even on a loaded machine.
constexpr std::chrono::minutes leftoverAge{10};

const char* const groupExtensions[] = {"plate", "field", "aux", "blades", "tree", "light"};

bool considered(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext.size() < 2) return false;
    return std::any_of(std::begin(groupExtensions), std::end(groupExtensions),
                       [&](const char* e) { return ext.substr(1) == e; });
}

fs::path named(const fs::path& folder, const std::string& base, const char* extension) {
    return folder / (base + extension);
}

// The stored bytes of one file, decompressed to exactly `length` bytes; a short, long or damaged file is a miss.
std::optional<Bytes> readExactly(const fs::path& file, std::size_t length) {
    const auto compressed = PlateFiles::read(file, ZSTD_compressBound(length) + 64);
    if (!compressed) return std::nullopt;
    return PlateCodec::decompressExactly(*compressed, length);
}

// Runs on io only. Each cause is logged once, and the user hears once that the cache cannot be written: every start
// bakes again until it can.
void reportFailedStore(const fs::path& folder, const platform::Error& error) {
    static std::set<platform::StoreNotice::Cause> logged;
    const platform::StoreNotice::Cause cause = platform::StoreNotice::causeOf(error.code);
    if (logged.insert(cause).second)
        platform::logError("render", "The plate cache in " + folder.string() + " could not be written (" +
                                         error.message + "); the meadow is baked again at the next start.");
    platform::StoreNotice::publish({platform::StoreNotice::Store::plateCache,
                                    platform::StoreNotice::Kind::cacheNotWritten, cause, folder, std::nullopt});
}

void postResult(platform::RunLoop* loop, const std::function<void(bool)>& done, bool ok) {
    if (!done) return;
    loop->post([done, ok] { done(ok); });
}

} // namespace

platform::SerialQueue& PlateCache::io() {
    static platform::SerialQueue queue("plate-cache");
    return queue;
}

void PlateCache::setRoot(std::optional<fs::path> root) {
    std::lock_guard guard(rootLock());
    rootOverride() = std::move(root);
}

std::string PlateCache::baseName(const BakeSettings& settings, const scene::Theme& theme, bool holdsLiveZone) {
    std::string name = "v" + std::to_string(version) + "-" + std::to_string(settings.width) + "x" +
                       std::to_string(settings.height) + "-p" + std::to_string(settings.passes) + "-s" +
                       std::to_string(settings.seed) + "-" + theme.id;
    if (theme.isFirstSnow()) name += "-light1";
    if (holdsLiveZone) name += "-whole";
    return name;
}

std::optional<fs::path> PlateCache::directory(const BakeSettings& settings) {
    const std::optional<fs::path> root = cacheRoot();
    if (!root) return std::nullopt;
    fs::path folder = *root / (settings.gallery ? "plates-gallery" : "plates");
    // A folder that cannot be made shows up as failing reads and writes, which the cache ignores anyway.
    (void)platform::Files::createDirectories(folder);
    return folder;
}

std::optional<Meadow> PlateCache::load(const GPU& gpu, const BakeSettings& settings, const scene::Theme& theme,
                                       const std::optional<fs::path>& bundledAt) {
    if (settings.width < 1 || settings.height < 1) return std::nullopt;
    const std::optional<fs::path> folder = bundledAt ? bundledAt : directory(settings);
    if (!folder) return std::nullopt;
    const bool holdsLiveZone = !Baker::leavesLiveZone(gpu);
    const std::string base = baseName(settings, theme, holdsLiveZone);
    const std::size_t w = static_cast<std::size_t>(settings.width);
    const std::size_t h = static_cast<std::size_t>(settings.height);
    const Baker::Size fieldSize = Baker::fieldSize(settings.width, settings.height);
    const std::size_t fw = static_cast<std::size_t>(fieldSize.width);
    const std::size_t fh = static_cast<std::size_t>(fieldSize.height);

    const std::optional<Bytes> plateBytes = readExactly(named(*folder, base, ".plate"), w * h * 4);
    if (!plateBytes) return std::nullopt;
    const std::optional<Bytes> fieldBytes = readExactly(named(*folder, base, ".field"), fw * fh * 8);
    if (!fieldBytes) return std::nullopt;

    // Everything the theme requires is read before any texture is made, so a miss costs no GPU memory.
    const std::optional<TreeBox> box = Baker::treeBox(settings, theme);
    std::optional<Bytes> treeBytes;
    if (box) {
        treeBytes = readExactly(named(*folder, base, ".tree"),
                                static_cast<std::size_t>(box->width) * static_cast<std::size_t>(box->height) * 4);
        if (!treeBytes) return std::nullopt;
    }
    std::optional<Bytes> lightBytes;
    if (theme.isFirstSnow()) {
        const std::size_t sw = (w + 1) / 2;
        const std::size_t sh = (h + 1) / 2;
        lightBytes = readExactly(named(*folder, base, ".light"), sw * sh * 2);
        if (!lightBytes) return std::nullopt;
    }
    std::optional<Bytes> bladeBytes;
    {
        const BakeUniforms::Grid grid = Baker::grid(settings);
        const std::size_t most = static_cast<std::size_t>(grid.bladeTheta) *
                                 static_cast<std::size_t>(grid.bladeRadial) * LiveBlades::stride;
        const fs::path bladesFile = named(*folder, base, ".blades");
        if (auto compressed = PlateFiles::read(bladesFile, ZSTD_compressBound(most) + 64)) {
            bladeBytes = PlateCodec::decompressAtMost(*compressed, most);
        }
        // A set stored without blades has no file; one whose file is there but does not read is damaged, and
        // taking it would show a meadow without its live blades for good.
        if (!bladeBytes && PlateFiles::exists(bladesFile)) return std::nullopt;
    }

    Meadow meadow;
    meadow.holdsLiveZone = holdsLiveZone;
    meadow.plate = Baker::makePlate(gpu, settings.width, settings.height);
    meadow.plate->replace(0, *plateBytes);
    meadow.field = Baker::makeField(gpu, settings.width, settings.height);
    meadow.field->replace(0, *fieldBytes);
    if (meadow.field->mipLevels() > 1) {
        if (std::shared_ptr<CommandBuffer> commands = gpu.queue().commandBuffer()) {
            if (std::unique_ptr<BlitEncoder> blit = commands->blitEncoder()) {
                blit->generateMipmaps(*meadow.field);
                blit->endEncoding();
            }
            commands->commit();
        }
    }
    if (!bundledAt) {
        for (const char* extension : {".plate", ".field", ".blades", ".tree"}) {
            PlateFiles::touch(named(*folder, base, extension));
        }
    }
    if (box) {
        std::shared_ptr<Texture> picture = Baker::makeTreePicture(gpu, *box);
        picture->replace(0, *treeBytes);
        meadow.tree = TreeLayer{std::move(picture), *box};
    }
    if (bladeBytes) meadow.blades = LiveBlades::make(gpu, std::move(*bladeBytes), settings, theme);
    if (lightBytes) {
        meadow.sunlight = Baker::makeSunlight(gpu, settings.width, settings.height);
        meadow.sunlight->replace(0, *lightBytes);
    }
    return meadow;
}

bool PlateCache::store(const Baker& baker, std::function<void(bool)> done, platform::RunLoop* loop) {
    if (!baker.isComplete() || !baker.isSound()) return false;
    store(baker.meadow(), baker.settings(), baker.theme(), std::move(done), loop);
    return true;
}

void PlateCache::store(const Meadow& meadow, const BakeSettings& settings, const scene::Theme& theme,
                       std::function<void(bool)> done, platform::RunLoop* loop) {
    if (done && !loop) loop = &platform::RunLoop::main();
    // A draft looks like a finished set of its size and theme; kept, it would stand in for the finished one for good.
    if (meadow.draft) {
        postResult(loop, done, false);
        return;
    }
    std::optional<Bytes> blades;
    if (meadow.blades) blades = meadow.blades->data();
    std::optional<Bytes> light;
    if (meadow.sunlight) light = meadow.sunlight->read(0);
    std::optional<Bytes> tree;
    if (meadow.tree && meadow.tree->texture) tree = meadow.tree->texture->read(0);

    const std::optional<fs::path> folder = directory(settings);
    // A plate of another size than the settings say would be stored under a wrong name.
    if (!folder || !meadow.plate || !meadow.field || meadow.plate->width() != settings.width ||
        meadow.plate->height() != settings.height) {
        postResult(loop, done, false);
        return;
    }
    std::string base = baseName(settings, theme, meadow.holdsLiveZone);
    Bytes plate = meadow.plate->read(0);
    Bytes field = meadow.field->read(0);

    io().async([folder = *folder, base = std::move(base), plate = std::move(plate), field = std::move(field),
                light = std::move(light), blades = std::move(blades), tree = std::move(tree), done, loop]() mutable {
        std::optional<platform::Error> failed;
        auto write = [&](const Bytes& bytes, const char* extension) {
            const std::optional<Bytes> compressed = PlateCodec::compress(bytes);
            if (!compressed) {
                failed = platform::Error("the plate set could not be compressed");
                return false;
            }
            auto written = PlateFiles::writeAtomically(named(folder, base, extension), *compressed);
            if (!written) failed = written.error();
            return written.ok();
        };
        auto part = [&](const std::optional<Bytes>& bytes, const char* extension) {
            if (bytes) return write(*bytes, extension);
            // A part this set has not must not be taken from an older one of the same name.
            PlateFiles::remove(named(folder, base, extension));
            return true;
        };
        // A set is whole or absent: its ".plate" goes first and comes back last, so a load finds a plate only
        // once every other part of the same store is in place; a store cut short (a full disk, a kill) is a miss.
        PlateFiles::remove(named(folder, base, ".plate"));
        bool ok = part(light, ".light") && part(blades, ".blades") && part(tree, ".tree") && write(field, ".field") &&
                  write(plate, ".plate");
        if (!ok && failed) reportFailedStore(folder, *failed);
        if (ok) prune(folder, "v" + std::to_string(version) + "-");
        // The copies and the compressor's memory were freed on this thread, after the bake's own memory went
        // back; they would stay resident in its arena.
        plate = Bytes();
        field = Bytes();
        light.reset();
        blades.reset();
        tree.reset();
        malloc_trim(0);
        postResult(loop, done, ok);
    });
}

void PlateCache::prune(const fs::path& folder, std::string_view keepPrefix) {
    const std::optional<std::vector<PlateFiles::Entry>> entries = PlateFiles::list(folder);
    if (!entries) return;

    struct Group {
        fs::file_time_type newest = fs::file_time_type::min();
        std::vector<fs::path> files;
    };
    std::map<std::string, Group> groups;
    std::vector<std::string> names;
    for (const PlateFiles::Entry& entry : *entries) names.push_back(entry.path.filename().string());

    for (const PlateFiles::Entry& entry : *entries) {
        const std::string name = entry.path.filename().string();
        if (!considered(entry.path)) {
            // Leftovers of a writer that died mid-write, next to the files they were meant to replace. A young one
            // may be another program's write in progress (a second session of the same user, a preview), so only
            // those untouched for a while are taken.
            if (entry.modified && *entry.modified > fs::file_time_type::clock::now() - leftoverAge) continue;
            for (const std::string& other : names) {
                if (considered(other) && platform::Files::isTemporaryFor(name, other)) {
                    PlateFiles::remove(entry.path);
                    break;
                }
            }
            continue;
        }
        const std::string group = entry.path.stem().string();
        if (group.rfind(keepPrefix, 0) != 0) {
            PlateFiles::remove(entry.path);
            continue;
        }
        Group& g = groups[group];
        g.files.push_back(entry.path);
        if (entry.modified && *entry.modified > g.newest) g.newest = *entry.modified;
    }

    std::vector<std::pair<std::string, Group>> ordered(groups.begin(), groups.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second.newest > b.second.newest; });
    const std::size_t keep = scene::Theme::offered().size();
    for (std::size_t i = keep; i < ordered.size(); ++i) {
        for (const fs::path& file : ordered[i].second.files) PlateFiles::remove(file);
    }
}

} // namespace fernlow::render
