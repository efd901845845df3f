#include "Platform/Defaults.h"

#include "Platform/FileDefaults.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fernlow::platform {

namespace {

template <class T> std::optional<T> read(const Defaults& d, std::string_view key) {
    auto value = d.object(key);
    if (!value) return std::nullopt;
    if (const T* v = value->get<T>()) return *v;
    return std::nullopt;
}

std::atomic<Defaults*> installedStore{nullptr};
std::atomic<Defaults*> installedTouches{nullptr};

// The user's files opened so far: the settings and the touch ledger.
std::atomic<FileDefaults*> openedFiles[2] = {};

// A writer thread does not outlive exit(), so what it has not written yet is written here, on the exiting thread.
void writeWaiting() {
    for (auto& slot : openedFiles) {
        if (FileDefaults* store = slot.load(std::memory_order_acquire)) (void)store->save();
    }
}

// Never destroyed, so that code that runs during static destruction can still read its settings; what is waiting
// to be written at exit is written by writeWaiting().
Defaults* opened(std::filesystem::path location, StoreNotice::Store kind, std::atomic<FileDefaults*>& slot) {
    auto* store = new FileDefaults(std::move(location), kind);
    slot.store(store, std::memory_order_release);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(writeWaiting); });
    return store;
}

Defaults& userFile() {
    static Defaults* store = opened(FileDefaults::standardLocation(), StoreNotice::Store::settings, openedFiles[0]);
    return *store;
}

Defaults& ledgerFile() {
    static Defaults* store = opened(FileDefaults::touchesLocation(), StoreNotice::Store::touchLedger, openedFiles[1]);
    return *store;
}

} // namespace

std::optional<bool> Defaults::boolean(std::string_view key) const { return read<bool>(*this, key); }
std::optional<std::int64_t> Defaults::integer(std::string_view key) const { return read<std::int64_t>(*this, key); }

std::optional<double> Defaults::number(std::string_view key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (const double* v = value->get<double>()) return *v;
    if (const std::int64_t* v = value->get<std::int64_t>()) return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<std::string> Defaults::string(std::string_view key) const { return read<std::string>(*this, key); }
std::optional<Data> Defaults::data(std::string_view key) const { return read<Data>(*this, key); }
std::optional<DefaultsValue::Array> Defaults::array(std::string_view key) const {
    return read<DefaultsValue::Array>(*this, key);
}
std::optional<DefaultsValue::Dictionary> Defaults::dictionary(std::string_view key) const {
    return read<DefaultsValue::Dictionary>(*this, key);
}

Defaults& Defaults::standard() {
    if (Defaults* store = installedStore.load(std::memory_order_acquire)) return *store;
    // A function-local static is made exactly once even when two threads get here first together.
    return userFile();
}

void Defaults::setStandard(Defaults* store) { installedStore.store(store, std::memory_order_release); }

Defaults& Defaults::touches() {
    if (Defaults* store = installedTouches.load(std::memory_order_acquire)) return *store;
    if (Defaults* store = installedStore.load(std::memory_order_acquire)) return *store;
    return ledgerFile();
}

void Defaults::setTouches(Defaults* store) { installedTouches.store(store, std::memory_order_release); }

} // namespace fernlow::platform
