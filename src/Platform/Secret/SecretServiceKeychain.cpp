#include "Platform/Secret/SecretServiceKeychain.h"

#include "Platform/Log.h"
#include "Platform/RunLoop.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace fernlow::platform {

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {
        "app.wendle.wallpaper.Keychain",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The bus or the service itself is missing or does not answer: the cases in which the file stands in. A refusal by
// a running service (a dismissed prompt, a locked store) is a failure, never a reason to keep a secret in a file.
bool serviceAbsent(const GError* error) {
    if (!error) return false;
    if (error->domain == G_DBUS_ERROR) {
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               error->code == G_DBUS_ERROR_NO_REPLY || error->code == G_DBUS_ERROR_TIMEOUT ||
               error->code == G_DBUS_ERROR_SPAWN_FAILED || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
               error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_NOT_SUPPORTED ||
               error->code == G_DBUS_ERROR_DISCONNECTED || error->code == G_DBUS_ERROR_FILE_NOT_FOUND ||
               error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_ADDRESS_IN_USE ||
               error->code == G_DBUS_ERROR_BAD_ADDRESS;
    }
    // No session bus to start: in an X11 session without DBUS_SESSION_BUS_ADDRESS, GLib tries to start one with
    // dbus-launch, and where that is not installed the spawn fails.
    if (error->domain == G_SPAWN_ERROR) return true;
    // No session bus at all (no DBUS_SESSION_BUS_ADDRESS, a dead socket).
    return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED;
}

Error failure(const char* what, const GError* error) {
    return Error(std::string(what) + (error && error->message ? std::string(": ") + error->message : std::string()));
}

// The running service, or none (and the error) when it does not answer.
SecretService* connect(ErrorPtr& error) {
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    error.reset(raw);
    return service;
}

GHashTable* attributesOf(const KeychainItem& item) {
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    g_hash_table_insert(attributes, const_cast<char*>("service"), g_strdup(item.service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), g_strdup(item.account.c_str()));
    return attributes;
}

// What a search found: the unlocked item's bytes, none without an item, a failure for a refusal or a locked item.
Result<std::optional<std::string>> foundSecret(GList* found, const GError* error) {
    if (error) return failure("the secret service refused the search", error);
    if (!found) return std::optional<std::string>();
    auto* secretItem = static_cast<SecretItem*>(found->data);
    SecretValue* value = secret_item_get_locked(secretItem) ? nullptr : secret_item_get_secret(secretItem);
    if (!value) return Error("the saved item is locked");
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> text(std::string(bytes, length));
    secret_value_unref(value);
    return text;
}

std::string labelOf(const KeychainItem& item) { return "Fernlow sign-in (" + item.account + ")"; }

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::filesystem::path fallbackFolder)
    : fallback_(std::move(fallbackFolder)) {}

SecretServiceKeychain::~SecretServiceKeychain() { worker_.reset(); }

void SecretServiceKeychain::warnFallback() {
    if (warned_.exchange(true)) return;
    logWarning("keychain", "No secret service answers on the session bus; the sign-in is kept in a private file "
                           "under the data folder instead");
}

Result<std::optional<std::string>> SecretServiceKeychain::read(const KeychainItem& item) {
    ErrorPtr error;
    SecretService* service = connect(error);
    if (!service) {
        if (!serviceAbsent(error.get())) return failure("the secret service cannot be reached", error.get());
        warnFallback();
        return fallback_.read(item);
    }
    GHashTable* attributes = attributesOf(item);
    GError* raw = nullptr;
    // Without SECRET_SEARCH_UNLOCK a locked item comes back locked, and nothing prompts.
    GList* found = secret_service_search_sync(service, schema(), attributes, SECRET_SEARCH_LOAD_SECRETS, nullptr,
                                              &raw);
    g_hash_table_unref(attributes);
    error.reset(raw);
    Result<std::optional<std::string>> result = foundSecret(found, error.get());
    g_list_free_full(found, g_object_unref);
    g_object_unref(service);
    // An item left in the file while no service ran is still found after one came up.
    if (result && !result.value()) return fallback_.read(item);
    return result;
}

Result<void> SecretServiceKeychain::write(const KeychainItem& item, const std::string& bytes) {
    ErrorPtr error;
    SecretService* service = connect(error);
    if (!service) {
        if (!serviceAbsent(error.get())) return failure("the secret service cannot be reached", error.get());
        warnFallback();
        return fallback_.write(item, bytes);
    }
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
    GHashTable* attributes = attributesOf(item);
    GError* raw = nullptr;
    const std::string label = labelOf(item);
    const gboolean stored = secret_service_store_sync(service, schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), value, nullptr, &raw);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    g_object_unref(service);
    error.reset(raw);
    if (!stored || error) return failure("the secret service did not store the item", error.get());
    // The secret now lives in the service; a copy left in a file from an earlier run goes.
    (void)fallback_.remove(item);
    return {};
}

Result<void> SecretServiceKeychain::remove(const KeychainItem& item) {
    Result<void> fileRemoved = fallback_.remove(item);
    ErrorPtr error;
    SecretService* service = connect(error);
    if (!service) {
        if (!serviceAbsent(error.get())) return failure("the secret service cannot be reached", error.get());
        return fileRemoved;
    }
    GHashTable* attributes = attributesOf(item);
    GError* raw = nullptr;
    secret_service_clear_sync(service, schema(), attributes, nullptr, &raw);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    error.reset(raw);
    if (error) return failure("the secret service did not remove the item", error.get());
    return fileRemoved;
}

// Asynchronous calls ------------------------------------------------------------------------------------------------

// One call on its way through the service: made on the caller's thread, carried through libsecret's callbacks on the
// worker, and answered on the run loop of the caller.
struct SecretServiceKeychain::Call {
    enum class Kind { read, write, remove };

    Kind kind = Kind::read;
    KeychainItem item;
    std::string bytes;
    ReadDone readDone;
    Done done;
    RunLoop* loop = nullptr;
    SecretServiceKeychain* owner = nullptr;

    // On the worker.
    Worker* worker = nullptr;
    SecretService* service = nullptr;
    // A removal clears the private file first; its outcome is the answer unless the service fails.
    Result<void> fileRemoved;
};

// A thread with a GLib main context of its own: libsecret's asynchronous calls and their answers run there, one call
// at a time, so that calls end in the order they were made and nothing depends on the program's event loop.
class SecretServiceKeychain::Worker {
public:
    Worker()
        : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), cancel_(g_cancellable_new()) {
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }

    ~Worker() {
        {
            std::lock_guard guard(mutex_);
            closing_ = true;
            // Nobody waits for a read any more, but a write or removal asked for just before the end is the user's
            // data: it still goes to the store.
            std::erase_if(queue_, [](const std::unique_ptr<Call>& call) { return call->kind == Call::Kind::read; });
        }
        // A service that never answers must not hold the program up as it ends: after a short grace the call under
        // way is cancelled and the rest dropped. Calls end on the worker, since libsecret's callbacks must find it;
        // the last one quits the loop.
        GSource* grace = g_timeout_source_new(closingGraceMilliseconds);
        g_source_set_callback(grace, &Worker::giveUp, this, nullptr);
        g_source_attach(grace, context_);
        g_source_unref(grace);
        g_main_context_invoke(context_, &Worker::pump, this);
        thread_.join();
        g_object_unref(cancel_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void submit(std::unique_ptr<Call> call) {
        {
            std::lock_guard guard(mutex_);
            if (closing_) return;
            queue_.push_back(std::move(call));
        }
        g_main_context_invoke(context_, &Worker::pump, this);
    }

private:
    static constexpr guint closingGraceMilliseconds = 1500;

    // On the worker, once the grace at the end is over.
    static gboolean giveUp(gpointer data) {
        auto* self = static_cast<Worker*>(data);
        {
            std::lock_guard guard(self->mutex_);
            self->queue_.clear();
        }
        g_cancellable_cancel(self->cancel_);
        if (!self->busy_) g_main_loop_quit(self->loop_);
        return G_SOURCE_REMOVE;
    }

    // On the worker: starts the next call unless one is under way.
    static gboolean pump(gpointer data) {
        auto* self = static_cast<Worker*>(data);
        if (self->busy_) return G_SOURCE_REMOVE;
        std::unique_ptr<Call> next;
        {
            std::lock_guard guard(self->mutex_);
            if (self->queue_.empty()) {
                if (self->closing_) g_main_loop_quit(self->loop_);
                return G_SOURCE_REMOVE;
            }
            next = std::move(self->queue_.front());
            self->queue_.pop_front();
        }
        self->busy_ = true;
        next->worker = self;
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, self->cancel_, &Worker::connected, next.release());
        return G_SOURCE_REMOVE;
    }

    // The answer goes to the caller's run loop; the worker goes on with the next call.
    static void finish(Call* raw, Result<std::optional<std::string>> outcome) {
        std::unique_ptr<Call> call(raw);
        if (call->service) g_object_unref(call->service);
        if (call->kind == Call::Kind::read) {
            call->loop->post([done = std::move(call->readDone), outcome = std::move(outcome)]() mutable {
                if (done) done(std::move(outcome));
            });
        } else {
            Result<void> plain = outcome ? Result<void>() : Result<void>(outcome.error());
            call->loop->post([done = std::move(call->done), plain = std::move(plain)]() mutable {
                if (done) done(std::move(plain));
            });
        }
        Worker* worker = call->worker;
        call.reset();
        worker->busy_ = false;
        pump(worker);
    }

    static Result<std::optional<std::string>> plain(const Result<void>& result) {
        if (!result) return result.error();
        return std::optional<std::string>();
    }

    static void connected(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* raw = nullptr;
        call->service = secret_service_get_finish(result, &raw);
        ErrorPtr error(raw);
        SecretServiceKeychain& owner = *call->owner;
        if (call->kind == Call::Kind::remove) call->fileRemoved = owner.fallback_.remove(call->item);
        if (!call->service) {
            if (!serviceAbsent(error.get())) {
                finish(call, failure("the secret service cannot be reached", error.get()));
                return;
            }
            switch (call->kind) {
            case Call::Kind::read:
                owner.warnFallback();
                finish(call, owner.fallback_.read(call->item));
                return;
            case Call::Kind::write:
                owner.warnFallback();
                finish(call, plain(owner.fallback_.write(call->item, call->bytes)));
                return;
            case Call::Kind::remove: finish(call, plain(call->fileRemoved)); return;
            }
        }
        GHashTable* attributes = attributesOf(call->item);
        switch (call->kind) {
        case Call::Kind::read:
            // Without SECRET_SEARCH_UNLOCK a locked item comes back locked, and nothing prompts.
            secret_service_search(call->service, schema(), attributes, SECRET_SEARCH_LOAD_SECRETS,
                                  call->worker->cancel_, &Worker::searched, call);
            break;
        case Call::Kind::write: {
            SecretValue* value = secret_value_new(call->bytes.data(), static_cast<gssize>(call->bytes.size()),
                                                  "application/octet-stream");
            const std::string label = labelOf(call->item);
            // A locked collection prompts for as long as the user takes; only this worker waits for it.
            secret_service_store(call->service, schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                 call->worker->cancel_, &Worker::stored, call);
            secret_value_unref(value);
            break;
        }
        case Call::Kind::remove:
            secret_service_clear(call->service, schema(), attributes, call->worker->cancel_, &Worker::cleared, call);
            break;
        }
        g_hash_table_unref(attributes);
    }

    static void searched(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* raw = nullptr;
        GList* found = secret_service_search_finish(call->service, result, &raw);
        ErrorPtr error(raw);
        Result<std::optional<std::string>> outcome = foundSecret(found, error.get());
        g_list_free_full(found, g_object_unref);
        // An item left in the file while no service ran is still found after one came up.
        if (outcome && !outcome.value()) outcome = call->owner->fallback_.read(call->item);
        finish(call, std::move(outcome));
    }

    static void stored(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* raw = nullptr;
        const gboolean done = secret_service_store_finish(call->service, result, &raw);
        ErrorPtr error(raw);
        if (!done || error) {
            finish(call, failure("the secret service did not store the item", error.get()));
            return;
        }
        // The secret now lives in the service; a copy left in a file from an earlier run goes.
        (void)call->owner->fallback_.remove(call->item);
        finish(call, std::optional<std::string>());
    }

    static void cleared(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* raw = nullptr;
        secret_service_clear_finish(call->service, result, &raw);
        ErrorPtr error(raw);
        if (error) {
            finish(call, failure("the secret service did not remove the item", error.get()));
            return;
        }
        finish(call, plain(call->fileRemoved));
    }

    GMainContext* context_;
    GMainLoop* loop_;
    GCancellable* cancel_;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<std::unique_ptr<Call>> queue_;
    bool closing_ = false;
    // Touched only on the worker.
    bool busy_ = false;
};

void SecretServiceKeychain::readAsync(const KeychainItem& item, ReadDone done) {
    auto call = std::make_unique<Call>();
    call->kind = Call::Kind::read;
    call->item = item;
    call->readDone = std::move(done);
    call->loop = &RunLoop::main();
    call->owner = this;
    if (!worker_) worker_ = std::make_unique<Worker>();
    worker_->submit(std::move(call));
}

void SecretServiceKeychain::writeAsync(const KeychainItem& item, std::string bytes, Done done) {
    auto call = std::make_unique<Call>();
    call->kind = Call::Kind::write;
    call->item = item;
    call->bytes = std::move(bytes);
    call->done = std::move(done);
    call->loop = &RunLoop::main();
    call->owner = this;
    if (!worker_) worker_ = std::make_unique<Worker>();
    worker_->submit(std::move(call));
}

void SecretServiceKeychain::removeAsync(const KeychainItem& item, Done done) {
    auto call = std::make_unique<Call>();
    call->kind = Call::Kind::remove;
    call->item = item;
    call->done = std::move(done);
    call->loop = &RunLoop::main();
    call->owner = this;
    if (!worker_) worker_ = std::make_unique<Worker>();
    worker_->submit(std::move(call));
}

} // namespace fernlow::platform
