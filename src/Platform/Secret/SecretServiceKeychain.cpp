#include "Platform/Secret/SecretServiceKeychain.h"

#include "Platform/Log.h"

#include <libsecret/secret.h>

#include <memory>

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

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::filesystem::path fallbackFolder)
    : fallback_(std::move(fallbackFolder)) {}

void SecretServiceKeychain::warnFallback() {
    if (warned_) return;
    warned_ = true;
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
    Result<std::optional<std::string>> result = std::optional<std::string>();
    if (error) {
        result = failure("the secret service refused the search", error.get());
    } else if (found) {
        auto* secretItem = static_cast<SecretItem*>(found->data);
        SecretValue* value = secret_item_get_locked(secretItem) ? nullptr : secret_item_get_secret(secretItem);
        if (!value) {
            result = Error("the saved item is locked");
        } else {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            result = std::optional<std::string>(std::string(bytes, length));
            secret_value_unref(value);
        }
    }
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
    const std::string label = "Fernlow sign-in (" + item.account + ")";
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

} // namespace fernlow::platform
