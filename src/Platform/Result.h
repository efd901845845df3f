#pragma once

#include "Platform/Error.h"
#include "Platform/Fatal.h"

#include <optional>
#include <source_location>
#include <utility>
#include <variant>

namespace fernlow::platform {

// A value, or the error that kept it from being made. Reading the value of a failed result (or the error of a
// successful one) is a programming error and stops the program, naming the caller.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value(std::source_location where = std::source_location::current()) & {
        if (!ok()) fatal("the value of a failed result was read: " + std::get<1>(state_).message, where);
        return std::get<0>(state_);
    }
    const T& value(std::source_location where = std::source_location::current()) const& {
        if (!ok()) fatal("the value of a failed result was read: " + std::get<1>(state_).message, where);
        return std::get<0>(state_);
    }
    T&& value(std::source_location where = std::source_location::current()) && {
        if (!ok()) fatal("the value of a failed result was read: " + std::get<1>(state_).message, where);
        return std::get<0>(std::move(state_));
    }

    const Error& error(std::source_location where = std::source_location::current()) const {
        if (ok()) fatal("the error of a successful result was read", where);
        return std::get<1>(state_);
    }

    T valueOr(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

private:
    std::variant<T, Error> state_;
};

// Success, or the error of a failed operation.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const Error& error(std::source_location where = std::source_location::current()) const {
        if (!error_) fatal("the error of a successful result was read", where);
        return *error_;
    }

private:
    std::optional<Error> error_;
};

} // namespace fernlow::platform
