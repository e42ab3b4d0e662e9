#pragma once
// Result of a routine that can fail: a value, or an error text that says what went wrong.

#include <optional>
#include <string>
#include <utility>

namespace nemrixlib {

template <typename T>
struct Result {
    T value{};
    std::optional<std::string> error;

    bool ok() const { return !error.has_value(); }

    static Result success(T v) { return Result{std::move(v), std::nullopt}; }
    static Result failure(std::string message) { return Result{T{}, std::move(message)}; }
};

// Success is std::nullopt; a failure carries its text.
using Error = std::optional<std::string>;

}  // namespace nemrixlib
